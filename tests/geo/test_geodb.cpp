// The geographic database component: items, their payloads, progress, refusals and the
// maintenance operations.
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <limits>
#include <numeric>
#include <set>

#include "tests/support/exception_message.h"
#include "tests/support/irregular_files.h"
#include "geodb_test_util.h"
#include "math/QYR_math1.h"

using namespace qyr;
using namespace gdbtest;

namespace {

// Every text field comes from the caption, so two calls with the same caption give equal meta
// information and different captions give unequal ones, which is what the equality checks on
// read-back rely on.
TMetaInfo Meta(const std::string& caption) {
  TMetaInfo m;
  m.Keywords = "k " + caption;
  m.Caption = caption;
  m.Descriptor = "d";
  m.Comment = "c";
  return m;
}

// Byte i is (i * 7 + i / 251) cut to 8 bits, so the pattern does not simply repeat every 256
// bytes: for example i = 2 gives 14, and i = 251 gives 1757 + 1 = 1758, which is 222 after the
// cut.
Bytes Pattern(std::size_t n) {
  Bytes b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(i * 7 + i / 251);
  return b;
}

// Each test gets its own component with no owner, named "GDB" (the name that appears in every
// expected error message) and opened on the fixture's base path, whose files the tests reach
// through File(extension).
class GeoDBItems : public GeoDBTest {
 protected:
  TGeoDB db{nullptr};
  void SetUp() override {
    db.SetName("GDB");
    db.SetDBName(Base());
  }
  // Returns the item number of the new town; every field other than the position and the name is
  // zero.
  int AddTownAt(float lat, float lon, const std::string& name = "t") { return db.AddTown(name, 0, 0, {lat, lon}, 0, 0, 0); }
};

}  // namespace

TEST_F(GeoDBItems, EdgeCasesOfTheIndexesAndItems) {
  // Closest positions: empty index, then LatLow 10, 20, 30.
  EXPECT_EQ(db.GetClosestLatLowIx(5), 1);
  // On an empty index a closest-position query gives 1 and an identifier search gives 0, meaning
  // not found.
  EXPECT_EQ(db.GetClosestItemIDIx(5), 1);
  EXPECT_EQ(db.SearchForItemID(1), 0);
  // The towns are added out of latitude order, so identifiers 1, 2 and 3 sit at LatLow positions
  // 2, 3 and 1.
  AddTownAt(20, 0);
  AddTownAt(30, 0);
  AddTownAt(10, 0);
  // Each key maps to the first position whose key is not smaller (lower bound). 35 gives 4, one
  // past the last entry, and 20.0000001 gives 3 because the stored float 20 is smaller than that
  // double.
  struct {
    double key;
    int pos;
  } closest[] = {{5, 1}, {15, 2}, {35, 4}, {10, 1}, {30, 3}, {20.0000001, 3}};
  for (auto c : closest) EXPECT_EQ(db.GetClosestLatLowIx(c.key), c.pos) << c.key;
  EXPECT_EQ(db.GetClosestLatHighIx(25), 3);
  // All three longitudes are 0, so -1 lands before them and 1 lands past them at 4. An equal key
  // may give any of the equal positions, not necessarily the first.
  EXPECT_EQ(db.GetClosestLongLowIx(-1), 1);
  EXPECT_EQ(db.GetClosestLongLowIx(0), 2);  // one of the equal keys
  EXPECT_EQ(db.GetClosestLongHighIx(1), 4);
  // Identifiers 0 and 4 were never handed out, so both searches give 0.
  EXPECT_EQ(db.SearchForItemID(4), 0);
  EXPECT_EQ(db.SearchForItemID(0), 0);
  EXPECT_EQ(db.SearchForItemID(2), 2);

  // Deleting item 2 of 5: the former item 5 takes number 2.
  AddTownAt(40, 0);
  AddTownAt(50, 0);
  // Items now hold latitudes 20, 30, 10, 40 and 50. Deleting number 2 moves the last item
  // (identifier 5, latitude 50) into slot 2, so the LatLow order 10, 20, 40, 50 ends with a
  // reference to item 2.
  db.DeleteData(2);
  ASSERT_EQ(db.NumEntries(), 4);
  EXPECT_EQ(db.SearchForItemID(5), 2);
  EXPECT_EQ(db.SearchForItemID(2), 0);
  EXPECT_EQ(db.SumData(2).LatLow, 50.0f);
  EXPECT_EQ(db.IxLatLow(4).index, 2);
  // The summary file shrinks with the item count, at 120 bytes per record as this check expects.
  EXPECT_EQ(ReadFile(File(".qyrgds")).size(), 4u * 120);
  // Deleting the last item re-points nothing; out-of-range numbers are ignored.
  db.DeleteData(4);
  db.DeleteData(0);
  db.DeleteData(9);
  ASSERT_EQ(db.NumEntries(), 3);
  // After the moves, every remaining identifier is still found at the item number that holds it.
  for (int k = 1; k <= 3; ++k) EXPECT_EQ(db.SearchForItemID(db.SumData(k).ItemId), k);
  EXPECT_EQ(db.HighestID(), 5);

  // A 70-character name is stored cut to 59.
  const int n70 = db.AddTown(std::string(60, 'x') + "0123456789", 0, 0, {1, 1}, 0, 0, 0);
  EXPECT_EQ(db.SumData(n70).Name, std::string(59, 'x'));
  // The box of a polygon comes from its points, an empty polygon's is inverted.
  const int pol = db.AddLake("L", Poly({{5, -3}, {-2, 7}}), 0, 0, 0, 0, 0, 0, 0, 0, 0);
  const TgdbData pl = db.SumData(pol);
  EXPECT_EQ((std::array{pl.LatLow, pl.LatHigh, pl.LongLow, pl.LongHigh}), (std::array{-2.0f, 5.0f, -3.0f, 7.0f}));
  EXPECT_TRUE(pl.Closed);
  const int emp = db.AddRoad("R", TgdbPolygon(), 0, 0, 1, 2, 3, 4, 0, 0, 0);
  const TgdbData pe = db.SumData(emp);
  // With no points the box stays at its starting extremes, low above high, and no position test
  // can fall inside it.
  EXPECT_EQ((std::array{pe.LatLow, pe.LatHigh, pe.LongLow, pe.LongHigh}), (std::array{90.0f, -90.0f, 180.0f, -180.0f}));
  EXPECT_EQ(pe.NumPoints, 0);
  // The target is filled beforehand so the check proves that a successful read clears it rather
  // than appending to it.
  TgdbPolygon got = Poly({{9, 9}});
  EXPECT_TRUE(db.RetrievePolygon(emp, got));
  EXPECT_TRUE(got.empty());
  // Item 0 reads item 1; a town is no polygon.
  const int riv = db.AddRiver("r", Poly({{1, 2}}), 0, 0, 0, 0, 0, 0, 0, 0, 0);
  EXPECT_FALSE(db.SumData(riv).Closed);
  // At this point item 1 is a town, so reading number 0 as a polygon fails.
  EXPECT_FALSE(db.RetrievePolygon(0, got));
  // The river was the last item, so the delete moves it into slot 1, and number 0 now reads its
  // points.
  db.DeleteData(1);  // now the river is item 1
  ASSERT_EQ(db.SumData(1).ItemKind, TgdbItem::gitRiver);
  EXPECT_TRUE(db.RetrievePolygon(0, got));
  EXPECT_EQ(got, Poly({{1, 2}}));
  EXPECT_FALSE(db.RetrievePolygon(db.NumEntries() + 1, got));

  // The town: a one-point box, no payload.
  const int town = db.AddTown("T", 0, 0, {47.5f, 8.25f}, 0, 0, 0);
  const TgdbData td = db.SumData(town);
  EXPECT_EQ((std::array{td.LatLow, td.LatHigh, td.LongLow, td.LongHigh}), (std::array{47.5f, 47.5f, 8.25f, 8.25f}));
  // A BlobOffset of -1 marks an item with no payload in the data file.
  EXPECT_EQ(td.BlobOffset, -1);
  EXPECT_EQ(ExtractLocation(td), (TSCoords{47.5f, 8.25f}));
  EXPECT_FALSE(db.RetrievePolygon(town, got));

  // Hemisphere texts.
  struct {
    double v;
    bool lat;
    std::string text;
  } geo[] = {{-33.5, true, DegreeToStr(33.5, TDegreeFormat::dfDeg, 1) + " S"},
             {95, true, DegreeToStr(90, TDegreeFormat::dfDeg, 1) + " N"},
             {0, false, DegreeToStr(0, TDegreeFormat::dfDeg, 1) + " E"},
             {-200, false, DegreeToStr(180, TDegreeFormat::dfDeg, 1) + " W"},
             {12.25, false, DegreeToStr(12.25, TDegreeFormat::dfDegMin, 1) + " E"}};
  for (const auto& g : geo) {
    // Only the 12.25 entry was built with the degree-minute format, so the same format is picked
    // for it here.
    const TDegreeFormat f = g.v == 12.25 ? TDegreeFormat::dfDegMin : TDegreeFormat::dfDeg;
    EXPECT_EQ(g.lat ? GeoLatitude(g.v, f, 1) : GeoLongitude(g.v, f, 1), g.text) << g.v;
  }
  // The numeric format with two decimals prints the magnitude with a fixed 2 digits before the
  // hemisphere letter.
  EXPECT_EQ(GeoLatitude(-33.5, TDegreeFormat::dfNumeric, 2), "33.50 S");
}

TEST_F(GeoDBItems, EqualKeysKeepEveryIndexAscending) {
  const float lats[] = {5, 5, 3, 5, 3, 7, 5};
  // The longitudes are the negated latitudes, so the LongHigh index runs in the opposite item
  // order from LatLow and both orders get tested with repeated keys.
  for (float l : lats) AddTownAt(l, -l);
  for (int i = 1; i < db.NumEntries(); ++i) {
    EXPECT_LE(db.IxLatLow(i).LLValue, db.IxLatLow(i + 1).LLValue);
    EXPECT_LE(db.IxLongHigh(i).LLValue, db.IxLongHigh(i + 1).LLValue);
  }
  // Whichever of the four equal entries is returned, its key must be the searched value.
  const int p = db.GetClosestLatLowIx(5);
  EXPECT_EQ(db.IxLatLow(p).LLValue, 5.0f);
  // NaN keys go behind every number and never break the order.
  AddTownAt(std::nanf(""), 1);
  AddTownAt(1, 1);
  EXPECT_EQ(db.IxLatLow(1).LLValue, 1.0f);
  EXPECT_TRUE(std::isnan(db.IxLatLow(db.NumEntries()).LLValue));
  EXPECT_EQ(db.GetClosestLatLowIx(6), db.NumEntries() - 1);
}

// A polygon reads back exactly as stored, whatever its length and with NaN points and
// zeros of either sign among them; once a point that makes an edge of its box changes in
// the data file, it reads as False.
TEST_F(GeoDBItems, PolygonsReadBackOnlyWithThePointsThatMadeTheirBox) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The pool holds both zeros, a NaN and values at and near the latitude and longitude limits.
  const float pool[] = {0.0f, -0.0f, nan, 12.5f, -7.25f, 89.0f, -90.0f, 3.0f, 179.5f, -0.0f, 45.0f};
  std::vector<std::pair<int, TgdbPolygon>> stored;
  // Polygons of 0 to 11 points are stored. Since 7 and 5 share no factor with 11, each polygon
  // takes distinct pool entries for its latitudes and for its longitudes.
  for (int n = 0; n <= 11; ++n) {
    TgdbPolygon p;
    for (int j = 0; j < n; ++j) p.push_back({pool[(j * 7 + n) % 11], pool[(j * 5 + 2 * n) % 11]});
    stored.emplace_back(db.AddRoute("r", p, 0, 0, 0, 0, 0, 0, 0, 0, 0), p);
  }
  // Raw bytes are compared because == on coordinates would fail on any NaN and would treat 0.0 and
  // -0.0 as the same value.
  const auto sameBytes = [](const TgdbPolygon& a, const TgdbPolygon& b) {
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(TSCoords)) == 0);
  };
  for (const auto& [k, p] : stored) {
    TgdbPolygon got;
    ASSERT_TRUE(db.RetrievePolygon(k, got)) << p.size() << " points";
    EXPECT_TRUE(sameBytes(got, p)) << p.size() << " points";
  }
  // The southernmost point of each polygon that has one moved 1 degree further south.
  Bytes data = ReadFile(File(".qyrgdd"));
  std::set<int> moved;
  for (const auto& [k, p] : stored) {
    const TgdbData d = db.SumData(k);
    for (std::size_t j = 0; j < p.size(); ++j)
      if (p[j].Latit == d.LatLow) {
        F32(data, static_cast<std::size_t>(d.BlobOffset) + 8 * j, d.LatLow - 1);
        moved.insert(k);
        break;
      }
  }
  WriteFile(File(".qyrgdd"), data);
  EXPECT_GE(moved.size(), 10u);
  // A second component reads the patched files afresh, so nothing kept in memory by db can hide
  // the change.
  TGeoDB other(nullptr);
  other.SetDBName(Base());
  for (const auto& [k, p] : stored) {
    TgdbPolygon got;
    // A read succeeds exactly for the polygons that were left unchanged.
    EXPECT_EQ(other.RetrievePolygon(k, got), moved.count(k) == 0) << p.size() << " points";
  }
}

TEST_F(GeoDBItems, ReplacingKeepsIdentifierAndNumberAndAppendsThePayload) {
  AddTownAt(1, 1, "a");
  const int r = db.AddRiver("r", Poly({{1, 1}, {2, 2}}), 0, 0, 0, 0, 0, 0, 0, 0, 0);
  AddTownAt(3, 3, "c");
  // The data file size before the replace is where the new payload is expected to begin.
  const auto size0 = ReadFile(File(".qyrgdd")).size();
  // The river is turned into a route with three points. The 24 new bytes are appended, the old
  // points stay behind in the file, and the identifier, the item number and HighestID are kept.
  db.ReplaceRoute(r, "route", Poly({{-10, 4}, {6, 5}, {0, 0}}), 12.5, 3, 0, 0, 0, 0, 99, 4, 8);
  const TgdbData d = db.SumData(r);
  EXPECT_EQ(d.ItemId, 2);
  EXPECT_EQ(d.ItemKind, TgdbItem::gitRoute);
  EXPECT_EQ(d.Name, "route");
  EXPECT_EQ(d.LatLow, -10.0f);
  EXPECT_EQ(d.Tag, 8);
  EXPECT_EQ(d.BlobOffset, static_cast<int32_t>(size0));
  EXPECT_EQ(ReadFile(File(".qyrgdd")).size(), size0 + 24);
  EXPECT_EQ(db.HighestID(), 3);
  // The new box starts at latitude -10, lower than any other item, so the route now comes first in
  // the LatLow index.
  EXPECT_EQ(db.IxLatLow(1).index, r);
  TgdbPolygon p;
  ASSERT_TRUE(db.RetrievePolygon(r, p));
  EXPECT_EQ(p, Poly({{-10, 4}, {6, 5}, {0, 0}}));
  // A town replaced by a BLOB and back.
  const Bytes b = Pattern(10);
  // A town is replaced by a BLOB and keeps identifier 1.
  db.ReplaceBLOB(1, "blob", 0, 0, 1, 2, 3, 4, 0, 0, 0, Meta("m"), b.data(), 10);
  EXPECT_EQ(db.SumData(1).ItemKind, TgdbItem::gitBLOB);
  EXPECT_EQ(db.SumData(1).ItemId, 1);
  // Replacing the BLOB by a town again drops the payload reference (offset -1). Latitude -70 puts
  // the town back at the front of the LatLow index.
  db.ReplaceTown(1, "a2", 0, 0, {-70, 7}, 0, 0, 0);
  EXPECT_EQ(db.IxLatLow(1).index, 1);
  EXPECT_EQ(db.SumData(1).BlobOffset, -1);
  // Out of range: nothing.
  const auto files = Snapshot();
  // Numbers 0 and 4 are outside the three items, and neither replace may touch any file.
  db.ReplaceTown(0, "x", 0, 0, {0, 0}, 0, 0, 0);
  db.ReplaceTown(4, "x", 0, 0, {0, 0}, 0, 0, 0);
  EXPECT_EQ(Snapshot(), files);
}

// A BLOB's source or a database whose data file is a pipe no one writes to, an endless
// device or a folder: refused at once with the file named, nothing stored.
TEST_F(GeoDBItems, NamesThatAreNoRegularFilesAreRefusedAtOnce) {
  QTemporaryDir irregulars;
  // ASSERT_FALSE(names.empty()) guarantees at least one name, a pipe, before the loop runs.
  const std::vector<qyrtest::TIrregularName> names = qyrtest::IrregularNames(irregulars.path().toStdString());
  ASSERT_FALSE(names.empty()) << "no pipe could be made";
  AddTownAt(10, 20);
  const auto files = Snapshot();
  for (const qyrtest::TIrregularName& n : names) {
    SCOPED_TRACE(n.What);
    std::string message = "<nothing raised>";
    // The call must return within kRefusalSeconds, so an open that blocks on a pipe with no writer
    // fails the test instead of hanging it.
    qyrtest::CallWithin(qyrtest::kRefusalSeconds, "AddBLOB of " + n.What, [&] {
      try {
        (void)db.AddBLOB(n.Path, 0, 0, 0, 0, 0, 0, 0, 0, 0, Meta("s"));
      } catch (const EInOutError& e) {
        message = e.Message();
      }
    });
    // The refusal message must name the path inside double quotes.
    EXPECT_NE(message.find("\"" + n.Path + "\""), std::string::npos) << message;
    EXPECT_EQ(db.NumEntries(), 1);
    EXPECT_EQ(Snapshot(), files);
  }
  // The system record of a database whose data file is a pipe.
  const std::string pipeDB = irregulars.filePath("pipedb").toStdString();
  // The data file of this database is a named pipe with no writer, which reading the system record
  // must refuse.
  ASSERT_EQ(mkfifo((pipeDB + ".qyrgdd").c_str(), 0600), 0);
  std::string message = "<nothing raised>";
  qyrtest::CallWithin(qyrtest::kRefusalSeconds, "ReadSystemInformation of a pipe", [&] {
    try {
      (void)TGeoDB::ReadSystemInformation(pipeDB);
    } catch (const EInOutError& e) {
      message = e.Message();
    }
  });
  // The message names the data file with its .qyrgdd extension.
  EXPECT_NE(message.find("pipedb.qyrgdd\""), std::string::npos) << message;
}

TEST_F(GeoDBItems, BlobsFromMemoryStreamsAndFilesReadBackEqual) {
  const Bytes data = Pattern(40000);
  const int m = db.AddBLOB("mem", 1.0, 0, 0, 0, 0, 0, 0, 0, 0, Meta("one"), data.data(), 40000);
  TMemoryStream src;
  src.WriteBuffer(data.data(), 1234);
  // The stream holds the first 1234 pattern bytes, and exactly those are expected back.
  const int s = db.AddBLOB("stream", 1.0, 0, 0, 0, 0, 0, 0, 0, 0, Meta("two"), src);
  WriteFile(Path("source file.dat"), Pattern(777));
  // A BLOB taken from a file is named after the file's last path part. A stored name given with a
  // folder part keeps only the part after the last slash.
  const int f = db.AddBLOB(Path("source file.dat"), 1.0, 0, 0, 0, 0, 0, 0, 0, 0, Meta("three"));
  const int g = db.AddBLOB(Path("source file.dat"), "sub/Stored Name", 1.0, 0, 0, 0, 0, 0, 0, 0, 0, Meta("four"));
  // The third string is recorded as the meta information's FilePath instead of the source's real
  // path.
  const int h = db.AddBLOB(Path("source file.dat"), "x", "/original/place", 1.0, 0, 0, 0, 0, 0, 0, 0, 0, Meta("five"));
  EXPECT_EQ(db.SumData(m).Size(), 40000);
  EXPECT_EQ(db.SumData(s).Size(), 1234);
  EXPECT_EQ(db.SumData(f).Name, "source file.dat");
  EXPECT_EQ(db.SumData(g).Name, "Stored Name");
  // The date of a file's BLOB is the file's modification time (to the second).
  EXPECT_NEAR(db.SumData(f).Date, Now(), 1.0 / 24);
  // The date 1.0 passed in is not what gets stored for a BLOB read from a file.
  EXPECT_NE(db.SumData(f).Date, 1.0);

  TMetaInfo mi;
  TMemoryStream out;
  ASSERT_TRUE(db.RetrieveBLOB(m, mi, out));
  EXPECT_EQ(out.Bytes(), data);
  EXPECT_EQ(mi, Meta("one"));
  ASSERT_TRUE(db.RetrieveBLOB(s, mi, out));
  EXPECT_EQ(out.Bytes(), Bytes(data.begin(), data.begin() + 1234));
  ASSERT_TRUE(db.RetrieveBLOB(f, mi, out));
  EXPECT_EQ(out.Bytes(), Pattern(777));
  EXPECT_EQ(mi.FilePath, Path("source file.dat"));
  EXPECT_EQ(mi.Caption, "three");
  ASSERT_TRUE(db.GetMetaInfo(h, mi));
  EXPECT_EQ(mi.FilePath, "/original/place");
  EXPECT_EQ(mi.Caption, "five");

  // Into a buffer: too small raises, exact fits.
  Bytes buf(101);
  const int b101 = db.AddBLOB("b101", 0, 0, 0, 0, 0, 0, 0, 0, 0, Meta("x"), data.data(), 101);
  // A 101-byte BLOB does not fit a buffer declared as 100 bytes, so the call raises instead of
  // writing a partial copy.
  EXPECT_EQ(MessageOf<EQYRGeoDBError>([&] { db.RetrieveBLOB(b101, mi, buf.data(), 100); }),
            "Component \"GDB\": RetrieveBLOB: BLOB to be retrieved is larger than SizeOfBlobData.");
  ASSERT_TRUE(db.RetrieveBLOB(b101, mi, buf.data(), 101));
  EXPECT_EQ(buf, Bytes(data.begin(), data.begin() + 101));
  // Other items are no BLOBs; the stream stays as it was.
  const int t = AddTownAt(1, 1);
  // The stream is given a known size so the checks can show that a failed retrieve leaves it
  // untouched.
  out.SetSize(3);
  EXPECT_FALSE(db.RetrieveBLOB(t, mi, out));
  EXPECT_EQ(out.Size(), 3);
  EXPECT_FALSE(db.RetrieveBLOB(t, mi, buf.data(), 101));
  // Retrieving number 0 into a file gives False here.
  EXPECT_FALSE(db.RetrieveBLOB(0, Path("o"), mi));
  EXPECT_FALSE(db.GetMetaInfo(t, mi));
  EXPECT_FALSE(db.UpdateMetaInfo(t, mi));

  // A BLOB source path beyond 127 bytes is read in full and kept cut in the meta information.
  const std::string longDir = Path(std::string(120, 'd'));
  std::filesystem::create_directory(longDir);
  WriteFile(longDir + "/f.bin", Pattern(5));
  const int lf = db.AddBLOB(longDir + "/f.bin", 0, 0, 0, 0, 0, 0, 0, 0, 0, Meta("l"));
  ASSERT_TRUE(db.RetrieveBLOB(lf, mi, out));
  EXPECT_EQ(out.Bytes(), Pattern(5));
  // The data is read through the full path, but only its first 127 bytes are stored as FilePath.
  EXPECT_EQ(mi.FilePath, (longDir + "/f.bin").substr(0, 127));

  // Meta information rewritten in place.
  TMetaInfo nm = Meta("renamed");
  nm.FilePath = "p";
  const auto size = ReadFile(File(".qyrgdd")).size();
  ASSERT_TRUE(db.UpdateMetaInfo(m, nm));
  // A rewrite in place leaves the data file's size unchanged, and the BLOB's bytes still read back
  // whole.
  EXPECT_EQ(ReadFile(File(".qyrgdd")).size(), size);
  ASSERT_TRUE(db.RetrieveBLOB(m, mi, out));
  EXPECT_EQ(mi, nm);
  EXPECT_EQ(out.Bytes(), data);
}

TEST_F(GeoDBItems, RetrieveBlobToAFolderOrFile) {
  const Bytes data = Pattern(20000);
  // The stored name contains a space, a colon and a question mark, and each becomes an underscore
  // in the written file name ("my_map__v1_.png").
  const int a = db.AddBLOB("my map: v1?.png", 0, 0, 0, 0, 0, 0, 0, 0, 0, Meta("a"), data.data(), 20000);
  const int dots = db.AddBLOB("..", 0, 0, 0, 0, 0, 0, 0, 0, 0, Meta("b"), data.data(), 3);
  const int none = db.AddBLOB("", 0, 0, 0, 0, 0, 0, 0, 0, 0, Meta("c"), data.data(), 3);
  const int dot = db.AddBLOB(".", 0, 0, 0, 0, 0, 0, 0, 0, 0, Meta("d"), data.data(), 3);
  std::filesystem::create_directory(Path("out"));
  TMetaInfo mi;
  // A target that ends in either a slash or a backslash is taken as a folder, and the stored name
  // supplies the file name.
  for (const char* sep : {"/", "\\"}) {
    SCOPED_TRACE(sep);
    std::filesystem::remove_all(Path("out"));
    std::filesystem::create_directory(Path("out"));
    ASSERT_TRUE(db.RetrieveBLOB(a, Path("out") + sep, mi));
    EXPECT_EQ(ReadFile(Path("out/my_map__v1_.png")), data);
    EXPECT_EQ(mi.Caption, "a");
    // Stored names "..", "" and "." cannot become a file in the folder and are refused.
    for (int bad : {dots, none, dot})
      EXPECT_EQ(MessageOf<EQYRGeoDBError>([&] { db.RetrieveBLOB(bad, Path("out") + sep, mi); }),
                "Component \"GDB\": RetrieveBLOB: invalid filename.");
    // Only the one valid file is in the folder, so none of the refused retrieves wrote anything.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Path("out")), std::filesystem::directory_iterator()), 1);
  }
  // A named target is replaced as a whole; one that cannot be created leaves nothing.
  WriteFile(Path("target"), Bytes(50000, 9));
  ASSERT_TRUE(db.RetrieveBLOB(a, Path("target"), mi));
  EXPECT_EQ(ReadFile(Path("target")), data);
  // A target whose folders do not exist raises EInOutError, and none of those folders gets
  // created.
  EXPECT_THROW(db.RetrieveBLOB(a, Path("no/such/dir/file"), mi), EInOutError);
  EXPECT_FALSE(std::filesystem::exists(Path("no")));
}

TEST_F(GeoDBItems, ProgressFollowsTheDocumentedSteps) {
  // The helper records every percentage the component reports while attached.
  Progress pr;
  pr.Attach(db);
  const Bytes data = Pattern(40000);
  const int b = db.AddBLOB("b", 0, 0, 0, 0, 0, 0, 0, 0, 0, Meta("m"), data.data(), 40000);
  const int z = db.AddBLOB("z", 0, 0, 0, 0, 0, 0, 0, 0, 0, Meta("m"), data.data(), 0);
  WriteFile(Path("src"), data);
  const int f = db.AddBLOB(Path("src"), 0, 0, 0, 0, 0, 0, 0, 0, 0, Meta("m"));
  const int p = db.AddBorder("p", Poly({{1, 1}, {2, 2}, {3, 3}, {4, 4}}), true, 0, 0, 0, 0, 0, 0, 0, 0, 0);
  const int t = AddTownAt(1, 1);
  TgdbPolygon poly;
  TMetaInfo mi;
  TMemoryStream ms;
  Bytes buf(40000);
  using V = std::vector<int32_t>;
  struct {
    const char* what;
    std::function<void()> run;
    V expected;
  } cases[] = {
      {"BLOB from memory", [&] { db.AddBLOB("b", 0, 0, 0, 0, 0, 0, 0, 0, 0, Meta("m"), data.data(), 40000); },
       V{0, 41, 82, 100}},
      {"BLOB from a file", [&] { db.AddBLOB(Path("src"), 0, 0, 0, 0, 0, 0, 0, 0, 0, Meta("m")); },
       V{0, 41, 82, 100, 100}},
      {"polygon added", [&] { db.AddBorder("p", Poly({{1, 1}, {2, 2}, {3, 3}, {4, 4}}), true, 0, 0, 0, 0, 0, 0, 0, 0, 0); },
       V{0, 0, 25, 50, 75, 100}},
      {"town added", [&] { AddTownAt(2, 2); }, V{0, 100}},
      {"town replaced", [&] { db.ReplaceTown(t, "x", 0, 0, {3, 3}, 0, 0, 0); }, V{0, 100}},
      {"polygon read", [&] { db.RetrievePolygon(p, poly); }, V{0, 25, 50, 75, 100, 100}},
      {"town read as polygon", [&] { db.RetrievePolygon(t, poly); }, V{0, 100}},
      {"BLOB into memory", [&] { db.RetrieveBLOB(b, mi, buf.data(), 40000); }, V{0, 41, 82, 100, 100}},
      {"BLOB into a stream", [&] { db.RetrieveBLOB(f, mi, ms); }, V{0, 41, 82, 100, 100}},
      {"BLOB into a file", [&] { db.RetrieveBLOB(b, Path("o"), mi); }, V{0, 41, 82, 100, 100}},
      {"empty BLOB", [&] { db.RetrieveBLOB(z, mi, ms); }, V{0, 100}},
      {"no BLOB into a stream", [&] { db.RetrieveBLOB(t, mi, ms); }, V{0, 100}},
      {"no BLOB into a file", [&] { db.RetrieveBLOB(t, Path("o"), mi); }, V{}},
  };
  for (const auto& c : cases) {
    pr.seen.clear();
    c.run();
    EXPECT_EQ(pr.seen, c.expected) << c.what;
  }
  // A polygon of 250 points reports every third point read.
  TgdbPolygon big(250);
  const int bp = db.AddRiver("big", big, 0, 0, 0, 0, 0, 0, 0, 0, 0);
  pr.seen.clear();
  db.RetrievePolygon(bp, poly);
  // There is one report at the start (0), one at every third point from 3 to 249 (83 reports), and
  // the final 100.
  ASSERT_EQ(pr.seen.size(), 2u + 250 / 3);
  EXPECT_EQ(pr.seen[1], 1);    // Round(3 * 100 / 250)
  EXPECT_EQ(pr.seen[2], 2);    // Round(6 * 100 / 250) = Round(2.4)
  EXPECT_EQ(pr.seen[5], 6);    // Round(15 * 100 / 250)
  // Switched off: silence.
  db.SetOnPercDoneEnabled(false);
  pr.seen.clear();
  db.RetrievePolygon(p, poly);
  db.AddBLOB("b", 0, 0, 0, 0, 0, 0, 0, 0, 0, Meta("m"), data.data(), 40000);
  EXPECT_TRUE(pr.seen.empty());
}

TEST_F(GeoDBItems, RefusedAddsChangeNothing) {
  AddTownAt(1, 1);
  db.AddBLOB("b", 0, 0, 0, 0, 0, 0, 0, 0, 0, Meta("m"), Pattern(10).data(), 10);
  // The files, the highest identifier and the item count captured here must survive every refused
  // call below.
  const auto files = Snapshot();
  const int highest = db.HighestID();
  struct {
    const char* what;
    std::function<void()> run;
    std::string message;  // empty: EInOutError
  } cases[] = {
      {"missing BLOB source", [&] { db.AddBLOB(Path("missing"), 0, 0, 0, 0, 0, 0, 0, 0, 0, Meta("m")); }, ""},
      {"missing source, own name", [&] { db.AddBLOB(Path("missing"), "n", "o", 0, 0, 0, 0, 0, 0, 0, 0, 0, Meta("m")); },
       ""},
      {"missing source via AddData",
       [&] {
         TMetaInfo m = Meta("m");
         m.FilePath = Path("missing");
         // The generic AddData path with a BLOB kind and a FilePath naming a missing file is
         // refused like the direct AddBLOB calls.
         db.AddData("n", {}, false, TgdbItem::gitBLOB, 0, 0, 0, 0, 0, 0, 0, 0, 0, m, nullptr, 0, true);
       },
       ""},
      {"folder as BLOB source", [&] { db.AddBLOB(Path(""), 0, 0, 0, 0, 0, 0, 0, 0, 0, Meta("m")); }, ""},
      {"missing source for a replace", [&] { db.ReplaceBLOB(1, Path("missing"), 0, 0, 0, 0, 0, 0, 0, 0, 0, Meta("m")); },
       ""},
      {"negative BLOB size",
       [&] { db.AddBLOB("n", 0, 0, 0, 0, 0, 0, 0, 0, 0, Meta("m"), Pattern(1).data(), -1); },
       "Component \"GDB\": AddData: invalid BLOB data."},
      {"BLOB data missing",
       [&] { db.AddBLOB("n", 0, 0, 0, 0, 0, 0, 0, 0, 0, Meta("m"), nullptr, 5); },
       "Component \"GDB\": AddData: invalid BLOB data."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Cases without a message expect the file-level EInOutError. The others expect the component's
    // own error with the exact text.
    if (c.message.empty())
      EXPECT_THROW(c.run(), EInOutError);
    else
      EXPECT_EQ(MessageOf<EQYRGeoDBError>(c.run), c.message);
    // A refusal must leave every file as it was, hand out no identifier and add no item.
    EXPECT_EQ(Snapshot(), files);
    EXPECT_EQ(db.HighestID(), highest);
    EXPECT_EQ(db.NumEntries(), 2);
  }
}

// An add or replace that fails after it began to write (here a failure right after each of
// its steps) takes the files back to what they held, and the component reads every item as
// before: the items' records, points and BLOBs, and the identifier it hands out next.
TEST_F(GeoDBItems, AStoreThatFailsMidwayTakesTheFilesAndTheViewBack) {
  const int town = AddTownAt(1, 1);
  const int river = db.AddRiver("river", Poly({{1, 2}, {3, 4}}), 0, 0, 0, 0, 0, 0, 0, 0, 0);
  const int blob = db.AddBLOB("b", 0, 0, 0, 0, 0, 0, 0, 0, 0, Meta("m"), Pattern(10).data(), 10);
  // Each item is summed up as one string holding its identifier, name, payload offset, any points
  // and any BLOB caption and size, so a changed item, point or payload shows as a changed string.
  const auto view = [&] {
    std::vector<std::string> r;
    for (int32_t k = 1; k <= db.NumEntries(); ++k) {
      const TgdbData d = db.SumData(k);
      std::string s = std::to_string(d.ItemId) + " " + d.Name + " " + std::to_string(d.BlobOffset);
      TgdbPolygon p;
      if (db.RetrievePolygon(k, p))
        for (const TSCoords& c : p) s += " " + std::to_string(c.Latit) + "/" + std::to_string(c.Longit);
      TMetaInfo mi;
      TMemoryStream ms;
      if (db.RetrieveBLOB(k, mi, ms)) s += " blob " + mi.Caption + " " + std::to_string(ms.Bytes().size());
      r.push_back(std::move(s));
    }
    return r;
  };
  struct TCase {
    // Step names are matched against the names the component passes to the step hook, and several
    // operations share the same step name.
    const char* Step;  // the failure comes right after it
    std::function<void()> Do;
  };
  const TCase cases[] = {
      {"add: system record written", [&] { AddTownAt(5, 5); }},
      {"add: summary record written", [&] { AddTownAt(5, 5); }},
      {"add: payload written", [&] { db.AddRoad("road", Poly({{5, 5}, {6, 6}}), 0, 0, 0, 0, 0, 0, 0, 0, 0); }},
      {"add: summary record written", [&] { db.AddRoad("road", Poly({{5, 5}, {6, 6}}), 0, 0, 0, 0, 0, 0, 0, 0, 0); }},
      {"replace: summary record written", [&] { db.ReplaceTown(town, "moved", 0, 0, {7, 7}, 0, 0, 0); }},
      {"replace: payload written",
       [&] { db.ReplaceRiver(river, "river", Poly({{8, 8}, {9, 9}}), 0, 0, 0, 0, 0, 0, 0, 0, 0); }},
      {"replace: summary record written",
       [&] { db.ReplaceRiver(river, "river", Poly({{8, 8}, {9, 9}}), 0, 0, 0, 0, 0, 0, 0, 0, 0); }},
      {"replace: summary record written",
       [&] { db.ReplaceBLOB(blob, "b", 0, 0, 0, 0, 0, 0, 0, 0, 0, Meta("n"), Pattern(20).data(), 20); }},
  };
  // Static, so the hook lambda can read it without a capture, while each loop pass sets it to the
  // step that must fail.
  static const char* failAt = nullptr;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Step);
    const auto files = Snapshot();
    const std::vector<std::string> was = view();
    const int highest = db.HighestID();
    failAt = c.Step;
    gdbimpl::SetStepHook([](const char* Step) {
      // The hook raises only at the named step, letting the earlier steps of the operation write
      // first.
      if (failAt && std::strcmp(Step, failAt) == 0) throw EInOutError("Cannot write file. Injected failure");
    });
    EXPECT_EQ(MessageOf<EInOutError>(c.Do), "Cannot write file. Injected failure");
    // The hook is removed before the checks, so the snapshot and the view read without injected
    // failures.
    gdbimpl::SetStepHook(nullptr);
    EXPECT_EQ(Snapshot(), files);
    EXPECT_EQ(view(), was);
    EXPECT_EQ(db.HighestID(), highest);
  }
  // The next add gets number 4 and the identifier right after item 3's, so no failed add used up
  // an identifier.
  EXPECT_EQ(AddTownAt(5, 5), 4);
  EXPECT_EQ(db.SumData(4).ItemId, db.SumData(3).ItemId + 1);
}

TEST_F(GeoDBItems, DataFileNeverGrowsBeyondWhatTheOffsetHolds) {
  AddTownAt(1, 1);
  // A sparse data file just below 2^31 - 1 bytes.
  const int64_t limit = 2147483647;
  // The file is made sparse, leaving just 20 bytes of room below the limit.
  ASSERT_EQ(::truncate(File(".qyrgdd").c_str(), limit - 20), 0);
  const auto size = std::filesystem::file_size(File(".qyrgdd"));
  // Three points take 24 bytes, which would pass the limit by 4 bytes.
  const TgdbPolygon three = Poly({{1, 1}, {2, 2}, {3, 3}});  // 24 bytes: one too many
  EXPECT_EQ(MessageOf<EQYRGeoDBError>([&] { db.AddRiver("r", three, 0, 0, 0, 0, 0, 0, 0, 0, 0); }),
            "Component \"GDB\": AddData: data file would grow beyond 2147483647 bytes.");
  EXPECT_EQ(MessageOf<EQYRGeoDBError>([&] { db.ReplaceRiver(1, "r", three, 0, 0, 0, 0, 0, 0, 0, 0, 0); }),
            "Component \"GDB\": ReplaceData: data file would grow beyond 2147483647 bytes.");
  // Even a one-byte BLOB is refused at this size.
  EXPECT_THROW(db.AddBLOB("b", 0, 0, 0, 0, 0, 0, 0, 0, 0, Meta("m"), Pattern(1).data(), 1), EQYRGeoDBError);
  // None of the three refusals changed the file or added an item.
  EXPECT_EQ(std::filesystem::file_size(File(".qyrgdd")), size);
  EXPECT_EQ(db.NumEntries(), 1);
  // Exactly up to the limit fits, with the last possible offset.
  const int r = db.AddRiver("r", Poly({{1, 1}, {2, 2}}), 0, 0, 0, 0, 0, 0, 0, 0, 0);
  EXPECT_EQ(db.SumData(r).BlobOffset, limit - 20);
  EXPECT_EQ(std::filesystem::file_size(File(".qyrgdd")), static_cast<uintmax_t>(limit - 4));
  TgdbPolygon p;
  ASSERT_TRUE(db.RetrievePolygon(r, p));
  EXPECT_EQ(p, Poly({{1, 1}, {2, 2}}));
  EXPECT_EQ(AddTownAt(2, 2), 3);  // towns need no payload
}

TEST_F(GeoDBItems, SystemRecordErrorsAndDescription) {
  // The description is cut to its first 60 characters.
  db.SetDescription(std::string(70, 'd'));
  EXPECT_EQ(db.Description(), std::string(60, 'd'));
  db.SetRevision(-3);
  // The revision and description are read back through the static system-record reader, showing
  // both were written to the file. A negative revision is kept as it is.
  EXPECT_EQ(TGeoDB::ReadSystemInformation(Base()).Revision, -3);
  EXPECT_EQ(TGeoDB::ReadSystemInformation(Base()).Description, std::string(60, 'd'));
  std::filesystem::remove(File(".qyrgdd"));
  // The data file is replaced by a folder, so every write that opens it fails with "cannot open
  // database".
  std::filesystem::create_directory(File(".qyrgdd"));  // cannot be opened as a file
  EXPECT_EQ(MessageOf<EQYRGeoDBError>([&] { AddTownAt(1, 1); }), "Component \"GDB\": AddData: cannot open database.");
  EXPECT_EQ(MessageOf<EQYRGeoDBError>([&] { db.SetDescription("x"); }),
            "Component \"GDB\": SetDescription: cannot open database.");
  EXPECT_EQ(MessageOf<EQYRGeoDBError>([&] { db.SetRevision(4); }),
            "Component \"GDB\": SetRevision: cannot open database.");
  // The failed setters leave the values held in memory untouched.
  EXPECT_EQ(db.Description(), std::string(60, 'd'));
  EXPECT_EQ(db.Revision(), -3);
  EXPECT_EQ(db.NumEntries(), 0);

  // A component never given a database name ignores the setters and reports revision 0, an empty
  // description and DBVersion 4.
  TGeoDB closed(nullptr);
  closed.SetRevision(5);
  closed.SetDescription("x");
  EXPECT_EQ(closed.Revision(), 0);
  EXPECT_EQ(closed.Description(), "");
  EXPECT_EQ(closed.DBVersion(), 4);
  // Reads of an empty database give cleared records.
  EXPECT_EQ(closed.SumData(1).ItemKind, TgdbItem::gitUndefined);
  EXPECT_EQ(closed.SumData(1).BlobOffset, -1);
  EXPECT_EQ(closed.IxItemID(1).ItemID, 0);
  EXPECT_EQ(closed.IxLatHigh(3).index, 0);
  TgdbPolygon p;
  TMetaInfo mi;
  EXPECT_FALSE(closed.RetrievePolygon(1, p));
  EXPECT_FALSE(closed.RetrieveBLOB(1, "x", mi));
  // Adding to it gives -1 instead of an item number, and searching finds nothing.
  EXPECT_EQ(closed.AddBLOB("b", 0, 0, 0, 0, 0, 0, 0, 0, 0, mi, nullptr, 0), -1);
  EXPECT_EQ(closed.SearchData("b"), 0);
}

TEST_F(GeoDBItems, SearchByNameKindAndClass) {
  // The town's class is the sixth argument and the river's the tenth, so the items' classes are 2,
  // 3, 3, 4 and 4.
  db.AddTown("Basel", 0, 0, {1, 1}, 0, 2, 0);
  db.AddRiver("Rhein", Poly({{1, 1}}), 0, 0, 0, 0, 0, 0, 0, 3, 0);
  db.AddTown("RHEIN", 0, 0, {1, 1}, 0, 3, 0);
  db.AddTown("rhein", 0, 0, {1, 1}, 0, 4, 0);
  db.AddTown(std::string(59, 'q'), 0, 0, {1, 1}, 0, 4, 0);
  struct {
    std::string name;
    // The short form matches names regardless of case and returns the first match, so "rhein"
    // finds the river at 2.
    int kind;  // -1: the short form
    int start;
    int cls;
    int found;
  } cases[] = {
      {"rhein", -1, 0, 0, 2},
      {"BASEL", -1, 0, 0, 1},
      {"Bern", -1, 0, 0, 0},
      {"rhein", int(TgdbItem::gitTown), 1, 3, 3},
      {"rhein", int(TgdbItem::gitTown), 4, 3, 0},
      {"rhein", int(TgdbItem::gitTown), -5, 4, 4},
      {"rhein", int(TgdbItem::gitRiver), 1, 4, 0},
      {std::string(70, 'q'), -1, 0, 0, 5},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.kind < 0 ? db.SearchData(c.name) : db.SearchData(c.name, TgdbItem(c.kind), c.start, uint8_t(c.cls)),
              c.found)
        << c.name << " " << c.kind << " " << c.start;
}

TEST_F(GeoDBItems, UpdateBasicDataKeepsIdentityAndPayload) {
  const int r = db.AddRiver("r", Poly({{1, 2}, {3, 4}}), 7, 1, 0, 0, 0, 0, 10, 1, 1);
  const int t = AddTownAt(5, 5);
  // Every field is changed, including those the component is expected to keep.
  TgdbData u = db.SumData(r);
  u.Name = "renamed";
  u.Altitude = 20;
  u.ClassFlag = 9;
  u.Tag = 99;
  u.Date = 3.5;
  u.StateFlag = 4;
  u.ItemId = 1000;
  u.ItemKind = TgdbItem::gitTown;
  u.BlobOffset = 5;
  u.NumPoints = 1;
  u.LatLow = -50;
  // The name, altitude, class, tag, date and state take the new values. The identifier, kind,
  // point count and box of a polygon item keep theirs (LatLow stays 1).
  db.UpdateBasicData(r, u);
  const TgdbData d = db.SumData(r);
  EXPECT_EQ(d.Name, "renamed");
  EXPECT_EQ(d.Tag, 99);
  EXPECT_EQ(d.Date, 3.5);
  EXPECT_EQ(d.ItemId, 1);
  EXPECT_EQ(d.ItemKind, TgdbItem::gitRiver);
  EXPECT_EQ(d.NumPoints, 2);
  EXPECT_EQ(d.LatLow, 1.0f);
  EXPECT_EQ(db.SearchForItemID(1), r);
  // A town moves; its indexes follow and are saved.
  TgdbData tu = db.SumData(t);
  // For a town the box does follow the update. Latitude -60 moves it to the front of the LatLow
  // index.
  tu.LatLow = tu.LatHigh = -60;
  db.UpdateBasicData(t, tu);
  EXPECT_EQ(db.IxLatLow(1).index, t);
  // A fresh component sees the change, so both the record and the index were saved.
  TGeoDB other(nullptr);
  other.SetDBName(Base());
  EXPECT_EQ(other.SumData(r).Name, "renamed");
  EXPECT_EQ(other.IxLatLow(1).index, t);
  // The first index file holds the two items at 8 bytes each.
  EXPECT_EQ(ReadFile(File(".qyrgi1")).size(), 16u);
}

TEST_F(GeoDBItems, GarbageCollectionKeepsOnlyReferencedPayloads) {
  const Bytes data = Pattern(30000);
  const int b = db.AddBLOB("b", 0, 0, 0, 0, 0, 0, 0, 0, 0, Meta("m"), data.data(), 30000);
  const int p = db.AddCity("c", Poly({{1, 1}, {2, 2}}), true, 0, 0, 0, 0, 0, 0, 0, 0, 0);
  const int t = AddTownAt(3, 3);
  // The replaces leave the city's first points and the 30000-byte BLOB as unreferenced payload.
  // The deleted river leaves its point behind as well.
  db.ReplaceCity(p, "c2", Poly({{5, 5}, {6, 6}, {7, 7}}), false, 0, 0, 0, 0, 0, 0, 0, 0, 0);
  db.ReplaceBLOB(b, "b2", 0, 0, 0, 0, 0, 0, 0, 0, 0, Meta("m2"), data.data(), 100);
  const int gone = db.AddRiver("gone", Poly({{9, 9}}), 0, 0, 0, 0, 0, 0, 0, 0, 0);
  db.DeleteData(gone);
  db.SetDescription("kept");
  Progress pr;
  pr.Attach(db);
  db.GarbageCollection();
  // Garbage collection reports 0, then one step per item of three (33, 67, 100), and a final 100.
  EXPECT_EQ(pr.seen, (std::vector<int32_t>{0, 33, 67, 100, 100}));
  // After garbage collection the data file holds only the 100 kept BLOB bytes and the city's three
  // points (24 bytes) on top of the fixed part.
  EXPECT_EQ(ReadFile(File(".qyrgdd")).size(), 260u + 1024 + 100 + 24);
  TgdbPolygon poly;
  ASSERT_TRUE(db.RetrievePolygon(p, poly));
  EXPECT_EQ(poly, Poly({{5, 5}, {6, 6}, {7, 7}}));
  TMetaInfo mi;
  TMemoryStream ms;
  ASSERT_TRUE(db.RetrieveBLOB(b, mi, ms));
  EXPECT_EQ(ms.Bytes(), Bytes(data.begin(), data.begin() + 100));
  EXPECT_EQ(mi, Meta("m2"));
  // The town still has no payload.
  EXPECT_EQ(db.SumData(t).BlobOffset, -1);
  // The files agree with memory.
  TGeoDB other(nullptr);
  other.SetDBName(Base());
  EXPECT_EQ(other.Description(), "kept");
  ASSERT_TRUE(other.RetrievePolygon(p, poly));
  EXPECT_EQ(poly.size(), 3u);
  // A second component reading the files sees the same description, points and offsets as db.
  for (int k = 1; k <= 3; ++k) EXPECT_EQ(other.SumData(k).BlobOffset, db.SumData(k).BlobOffset);
  // A payload outside the file (cut by another program) stops it before anything changes.
  other.SetDBName(Base());
  Bytes cut = ReadFile(File(".qyrgdd"));
  // Removing the last byte leaves the last payload running past the end of the file.
  cut.resize(cut.size() - 1);
  WriteFile(File(".qyrgdd"), cut);
  const auto files = Snapshot();
  // The overrun is found before anything is written, so every file stays as it was.
  EXPECT_THROW(other.GarbageCollection(), EInOutError);
  EXPECT_EQ(Snapshot(), files);
  // The seven files and the lock file; no new file is left.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path().toStdString()),
                          std::filesystem::directory_iterator()),
            8);
  // The lock file is still there after the collection.
  EXPECT_TRUE(std::filesystem::exists(File(".qyrgdl")));
}

TEST_F(GeoDBItems, ExportDataDebugListsRecordsAndIndexes) {
  db.SetDescription("Listing");
  AddTownAt(47.5f, 8.25f, "Bergdorf");
  db.AddRiver("Aare", Poly({{1, 2}}), 0, 0, 0, 0, 0, 0, 0, 0, 0);
  // The listing is written to a text file and checked for fragments of the expected content.
  db.ExportDataDebug(Path("list.txt"));
  const Bytes b = ReadFile(Path("list.txt"));
  const std::string s(b.begin(), b.end());
  // Items are listed as number, identifier, kind and quoted name, then the box, offset, point
  // count and closed or open. The four indexes are numbered 1 to 4, from LatLow to LongHigh.
  for (const char* part : {"Description: Listing", "NumEntries: 2", "HighestID: 2", "1; 1; Town; \"Bergdorf\"",
                           "47.5; 47.5; 8.25; 8.25; -1; 0; open", "2; 2; River; \"Aare\"", "Index 1 (LatLow)",
                           "Index 4 (LongHigh)"})
    EXPECT_NE(s.find(part), std::string::npos) << part;
}
