// The geographic database's files: byte layout, opening, lazy index writing and damaged
// files.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "geodb_test_util.h"

using namespace qyr;
using namespace gdbtest;

namespace {

// A summary record built from the field table: offset, size, field.
Bytes SumRec(int32_t id, const std::string& name, float alt, uint8_t cls, int32_t tag, int32_t blobOfs, double date,
             int32_t state, float latLo, float latHi, float longLo, float longHi, uint8_t kind, int32_t numPts,
             bool closed) {
  Bytes b(120, 0);
  I32(b, 0, id);
  b[4] = static_cast<uint8_t>(name.size());
  for (int i = 0; i < 59; ++i) b[5 + i] = i < static_cast<int>(name.size()) ? static_cast<uint8_t>(name[i]) : ' ';
  F32(b, 64, alt);
  b[68] = cls;
  I32(b, 72, tag);
  I32(b, 76, blobOfs);
  F64(b, 80, date);
  I32(b, 88, state);
  F32(b, 92, latLo);
  F32(b, 96, latHi);
  F32(b, 100, longLo);
  F32(b, 104, longHi);
  b[108] = kind;
  I32(b, 112, numPts);
  b[116] = closed ? 1 : 0;
  return b;
}

Bytes SysRec(int32_t highest, const std::string& descr, int32_t rev) {
  Bytes b(260, 0);
  I32(b, 0, highest);
  I32(b, 4, 4);
  b[8] = static_cast<uint8_t>(descr.size());
  std::memcpy(&b[9], descr.data(), descr.size());
  I32(b, 72, rev);
  return b;
}

Bytes IdIndex(std::initializer_list<std::pair<int32_t, int32_t>> recs) {
  Bytes b;
  for (auto [id, ix] : recs) {
    Bytes r(8, 0);
    I32(r, 0, id);
    I32(r, 4, ix);
    b.insert(b.end(), r.begin(), r.end());
  }
  return b;
}

Bytes LLIndex(std::initializer_list<std::pair<float, int32_t>> recs) {
  Bytes b;
  for (auto [v, ix] : recs) {
    Bytes r(8, 0);
    F32(r, 0, v);
    I32(r, 4, ix);
    b.insert(b.end(), r.begin(), r.end());
  }
  return b;
}

void Append(Bytes& a, const Bytes& b) { a.insert(a.end(), b.begin(), b.end()); }

}  // namespace

TEST_F(GeoDBTest, NewDatabaseIsSevenFilesWithAnEmptySetAndTheSystemRecord) {
  TGeoDB db(nullptr);
  EXPECT_EQ(db.DBName(), "");
  db.SetDBName(Base());
  EXPECT_EQ(db.DBName(), Base());
  auto files = Snapshot();
  for (int i = 0; i < 7; ++i) {
    SCOPED_TRACE(kExt[i]);
    ASSERT_TRUE(std::filesystem::exists(File(kExt[i])));
    if (i == 1)
      EXPECT_EQ(files[i], SysRec(0, "", 0));
    else
      EXPECT_TRUE(files[i].empty());
  }
  EXPECT_EQ(db.NumEntries(), 0);
  EXPECT_EQ(db.DBVersion(), 4);
  EXPECT_EQ(TGeoDB::ReadSystemInformation(Base()).DBVersion, 4);
}

TEST_F(GeoDBTest, FilesHoldTheRecordsFieldByFieldAtTheirOffsets) {
  TGeoDB db(nullptr);
  db.SetDBName(Base() + ".qyrgds");
  db.SetDescription("Alpine lakes");
  db.SetRevision(17);
  ASSERT_EQ(db.AddTown("Bergdorf", 45000.25, 7, {47.5f, 8.25f}, 408.5f, 3, -5), 1);
  ASSERT_EQ(db.AddCity("Aarau", Poly({{46.5f, 7.0f}, {46.0f, 7.5f}, {47.0f, 6.5f}}), true, 45001.5, 2, 0, 0, 0, 0, 500.0f,
                       9, 11),
            2);
  TMetaInfo mi;
  mi.Keywords = "kw";
  mi.Caption = "cap";
  mi.FilePath = "/x/y";
  mi.Descriptor = "desc";
  mi.Comment = "note";
  const uint8_t blob[5] = {1, 2, 3, 4, 250};
  ASSERT_EQ(db.AddBLOB("picture", 45002.0, 1, 10.0f, 11.0f, -12.0f, 13.0f, 1.0f, 200, 77, mi, blob, 5), 3);

  Bytes sum;
  Append(sum, SumRec(1, "Bergdorf", 408.5f, 3, -5, -1, 45000.25, 7, 47.5f, 47.5f, 8.25f, 8.25f, 1, 0, false));
  Append(sum, SumRec(2, "Aarau", 500.0f, 9, 11, 260, 45001.5, 2, 46.0f, 47.0f, 6.5f, 7.5f, 2, 3, true));
  Append(sum, SumRec(3, "picture", 1.0f, 200, 77, 260 + 24, 45002.0, 1, 10.0f, 11.0f, -12.0f, 13.0f, 7, 5, false));

  Bytes data = SysRec(3, "Alpine lakes", 17);
  for (float v : {46.5f, 7.0f, 46.0f, 7.5f, 47.0f, 6.5f}) {
    Bytes f(4);
    F32(f, 0, v);
    Append(data, f);
  }
  Bytes meta(1024, 0);
  auto putStr = [&](std::size_t at, const std::string& s) {
    meta[at] = static_cast<uint8_t>(s.size());
    std::memcpy(&meta[at + 1], s.data(), s.size());
  };
  putStr(0, "kw");
  putStr(256, "cap");
  putStr(384, "/x/y");
  putStr(512, "desc");
  putStr(768, "note");
  Append(data, meta);
  Append(data, Bytes(blob, blob + 5));

  auto files = Snapshot();
  EXPECT_EQ(files[0], sum);
  EXPECT_EQ(files[1], data);
  EXPECT_EQ(files[2], IdIndex({{1, 0}, {2, 1}, {3, 2}}));
  EXPECT_EQ(files[3], LLIndex({{10.0f, 2}, {46.0f, 1}, {47.5f, 0}}));
  EXPECT_EQ(files[4], LLIndex({{11.0f, 2}, {47.0f, 1}, {47.5f, 0}}));
  EXPECT_EQ(files[5], LLIndex({{-12.0f, 2}, {6.5f, 1}, {8.25f, 0}}));
  EXPECT_EQ(files[6], LLIndex({{7.5f, 1}, {8.25f, 0}, {13.0f, 2}}));

  // The same files read back by another component.
  TGeoDB other(nullptr);
  other.SetDBName(Base());
  ASSERT_EQ(other.NumEntries(), 3);
  EXPECT_EQ(other.Description(), "Alpine lakes");
  EXPECT_EQ(other.Revision(), 17);
  EXPECT_EQ(other.HighestID(), 3);
  const TgdbData t = other.SumData(1);
  EXPECT_EQ(t.Name, "Bergdorf");
  EXPECT_EQ(t.Date, 45000.25);
  EXPECT_EQ(t.Tag, -5);
  EXPECT_EQ(other.SumData(3).ClassFlag, 200);
  EXPECT_EQ(other.IxLongHigh(3).index, 3);
  EXPECT_EQ(Snapshot(), files);  // opening a sound database writes nothing
}

TEST_F(GeoDBTest, BaseNameIsCutAtTheFirstDotOfTheFileName) {
  std::filesystem::create_directory(Path("maps.v2"));
  TGeoDB db(nullptr);
  db.SetDBName(Path("maps.v2/world.data.qyrgds"));
  EXPECT_EQ(db.DBName(), Path("maps.v2/world"));
  for (const char* e : kExt) EXPECT_TRUE(std::filesystem::exists(Path(std::string("maps.v2/world") + e))) << e;
  db.SetDBName("");
  EXPECT_EQ(db.DBName(), "");
  EXPECT_EQ(db.AddTown("x", 0, 0, {1, 2}, 0, 0, 0), -1);
}

TEST_F(GeoDBTest, NamesAreCutAtACharacterBoundaryAndEightBitNamesRead) {
  TGeoDB db(nullptr);
  db.SetDBName(Base());
  // 29 two-byte characters and one more: the 59-byte field takes 29 of them.
  std::string umlauts;
  for (int i = 0; i < 30; ++i) umlauts += "\xC3\xBC";
  db.AddTown(umlauts, 0, 0, {1, 1}, 0, 0, 0);
  EXPECT_EQ(db.SumData(1).Name, umlauts.substr(0, 58));
  EXPECT_EQ(ReadFile(File(".qyrgds"))[4], 58);

  // A record written by an 8-bit program: Windows-1252 bytes, a length byte of 255.
  Bytes sum = ReadFile(File(".qyrgds"));
  sum[4] = 255;
  std::string cp = "M\xFCnchen";
  std::memset(&sum[5], 'a', 59);
  std::memcpy(&sum[5], cp.data(), cp.size());
  WriteFile(File(".qyrgds"), sum);
  TGeoDB other(nullptr);
  other.SetDBName(Base());
  // 60 bytes in UTF-8: cut to the field as it is read.
  EXPECT_EQ(other.SumData(1).Name, "M\xC3\xBCnchen" + std::string(58 - 7, 'a'));
  // The name in full is still found, as it is cut for the search too.
  EXPECT_EQ(other.SearchData("M\xC3\xBCnchen" + std::string(59 - 7, 'a')), 1);
  EXPECT_EQ(other.SearchData("m\xC3\xBCnchen" + std::string(59 - 7, 'A'), TgdbItem::gitTown, 1, 0), 1);
}

// An 8-bit name whose UTF-8 form is longer than the field reads back the same after every
// operation that writes its record again, and after reopening.
TEST_F(GeoDBTest, EightBitNamesReadTheSameAfterRewrites) {
  {
    TGeoDB db(nullptr);
    db.SetDBName(Base());
    db.AddTown("town", 0, 0, {1, 1}, 0, 0, 0);
    const char blob[] = "payload";
    db.AddBLOB("blob", 0, 0, 0, 1, 0, 1, 0, 0, 0, TMetaInfo(), blob, 7);
    db.DeleteData(2);  // leaves a payload for the garbage collection to remove
  }
  Bytes sum = ReadFile(File(".qyrgds"));
  sum[4] = 59;
  std::memset(&sum[5], 0xE9, 59);  // 59 times e acute in Windows-1252: 118 bytes in UTF-8
  WriteFile(File(".qyrgds"), sum);
  std::string cut;
  for (int i = 0; i < 29; ++i) cut += "\xC3\xA9";
  TGeoDB db(nullptr);
  db.SetDBName(Base());
  EXPECT_EQ(db.SumData(1).Name, cut);
  db.UpdateBasicData(1, db.SumData(1));
  EXPECT_EQ(db.SumData(1).Name, cut);
  db.GarbageCollection();
  EXPECT_EQ(db.SumData(1).Name, cut);
  TGeoDB again(nullptr);
  again.SetDBName(Base());
  EXPECT_EQ(again.SumData(1).Name, cut);
  EXPECT_EQ(again.SearchData(cut), 1);
}

TEST_F(GeoDBTest, LazyWriteDefersTheIndexFilesAndSortsOnceBeforeUse) {
  auto db = std::make_unique<TGeoDB>(nullptr);
  db->SetDBName(Base());
  db->SetLazyWrite(true);
  const float lats[] = {30, 10, 20, 10, 50, 40};
  for (int i = 0; i < 6; ++i) db->AddTown("t" + std::to_string(i), 0, 0, {lats[i], -lats[i]}, 0, 0, 0);
  auto files = Snapshot();
  for (int i = 2; i < 7; ++i) EXPECT_TRUE(files[i].empty()) << kExt[i];
  EXPECT_EQ(files[0].size(), 6u * 120);
  // Searches see the records in order.
  EXPECT_EQ(db->GetClosestLatLowIx(15), 3);
  EXPECT_EQ(db->IxLatLow(6).LLValue, 50.0f);
  EXPECT_EQ(db->IxLongHigh(1).LLValue, -50.0f);
  EXPECT_EQ(db->SearchForItemID(5), 5);
  db->AddTown("late", 0, 0, {5, 5}, 0, 0, 0);
  EXPECT_EQ(db->IxLatLow(1).index, 7);
  EXPECT_TRUE(ReadFile(File(".qyrgi1")).empty());
  db->SetLazyWrite(true);  // unchanged: nothing happens
  EXPECT_TRUE(ReadFile(File(".qyrgi1")).empty());
  db->SetLazyWrite(false);
  EXPECT_EQ(ReadFile(File(".qyrgi1")).size(), 7u * 8);
  EXPECT_EQ(GetI32(ReadFile(File(".qyrgi1")), 4), 6);  // the smallest latitude is item 7

  // Closing and destroying save as well.
  db->SetLazyWrite(true);
  db->AddTown("eight", 0, 0, {1, 1}, 0, 0, 0);
  db->SetDBName("");
  EXPECT_FALSE(db->LazyWrite());
  EXPECT_EQ(ReadFile(File(".qyrgi0")).size(), 8u * 8);
  db->SetDBName(Base());
  db->SetLazyWrite(true);
  db->AddTown("nine", 0, 0, {1, 1}, 0, 0, 0);
  db.reset();
  EXPECT_EQ(ReadFile(File(".qyrgi3")).size(), 9u * 8);
}

TEST_F(GeoDBTest, AnInterruptedBulkLoadIsRepairedWhenOpened) {
  TGeoDB loader(nullptr);
  loader.SetDBName(Base());
  loader.AddTown("before", 0, 0, {1, 1}, 0, 0, 0);
  loader.SetLazyWrite(true);
  for (int i = 0; i < 20; ++i) loader.AddTown("bulk", 0, 0, {float(20 - i), float(i)}, 0, 0, 0);
  loader.ReplaceTown(1, "moved", 0, 0, {-5, 99}, 0, 0, 0);
  loader.DeleteData(3);
  // Another component opens the files while the loader's indexes are not written.
  TGeoDB reader(nullptr);
  reader.SetDBName(Base());
  ASSERT_EQ(reader.NumEntries(), 20);
  for (int k = 1; k <= 20; ++k) EXPECT_EQ(reader.SearchForItemID(reader.SumData(k).ItemId), k);
  EXPECT_EQ(reader.IxLatLow(1).index, 1);
  EXPECT_EQ(reader.IxLongHigh(20).LLValue, 99.0f);
  EXPECT_EQ(ReadFile(File(".qyrgi2")).size(), 20u * 8);  // saved by the repair
}

namespace {

// A database "d/db" of three items (a river, a BLOB of three bytes, a town) to damage.
class GeoDBDamage : public GeoDBTest {
 protected:
  void Build() {
    std::filesystem::remove_all(Path("d"));
    std::filesystem::create_directory(Path("d"));
    TGeoDB db(nullptr);
    db.SetDBName(Path("d/db"));
    db.AddRiver("r", Poly({{1, 2}, {3, 4}}), 0, 0, 0, 0, 0, 0, 0, 0, 0);
    const uint8_t b[3] = {1, 2, 3};
    db.AddBLOB("b", 0, 0, 0, 0, 0, 0, 0, 0, 0, TMetaInfo(), b, 3);
    db.AddTown("t", 0, 0, {5, 6}, 0, 0, 0);
  }
  void Patch(const char* ext, const std::function<void(Bytes&)>& f) {
    const std::string n = Path(std::string("d/db") + ext);
    Bytes b = ReadFile(n);
    f(b);
    WriteFile(n, b);
  }
};

}  // namespace

// Damage that the files themselves show: the database opens, and the reads that would
// leave the data file answer False.  Damage that can make other items read wrong (a data
// file shorter than the payloads the summary claims) is refused.
TEST_F(GeoDBDamage, DamagedFilesOpenAndReadWithoutLeavingTheFile) {
  struct Case {
    const char* what;
    std::function<void()> damage;
    int entries;   // -1: refused, naming the data file
    bool polygon;  // item 1 still reads
    bool blob;     // item 2 still reads
  } cases[] = {
      {"summary cut behind its second record", [&] { Patch(".qyrgds", [](Bytes& b) { b.resize(2 * 120); }); }, 2, true,
       true},
      {"identifier index one record short", [&] { Patch(".qyrgi0", [](Bytes& b) { b.resize(16); }); }, 3, true, true},
      {"coordinate index pointing past the end", [&] { Patch(".qyrgi3", [](Bytes& b) { I32(b, 4, 1000000); }); }, 3,
       true, true},
      {"coordinate index out of order",
       [&] { Patch(".qyrgi1", [](Bytes& b) { std::swap_ranges(b.begin(), b.begin() + 8, b.begin() + 8); }); }, 3, true,
       true},
      {"index with a stale key", [&] { Patch(".qyrgi4", [](Bytes& b) { F32(b, 0, -1000.0f); }); }, 3, true, true},
      {"polygon offset past the end", [&] { Patch(".qyrgds", [](Bytes& b) { I32(b, 76, 1 << 30); }); }, -1, false, true},
      {"polygon offset inside the system record", [&] { Patch(".qyrgds", [](Bytes& b) { I32(b, 76, 8); }); }, 3, false,
       true},
      {"point count near 2^31", [&] { Patch(".qyrgds", [](Bytes& b) { I32(b, 112, 0x7FFFFFF0); }); }, -1, false, true},
      {"negative point count", [&] { Patch(".qyrgds", [](Bytes& b) { I32(b, 112, -2); }); }, 3, false, true},
      {"BLOB size near 2^31", [&] { Patch(".qyrgds", [](Bytes& b) { I32(b, 120 + 112, 0x7FFFFFFF); }); }, -1, true,
       false},
      {"negative BLOB size", [&] { Patch(".qyrgds", [](Bytes& b) { I32(b, 120 + 112, -1); }); }, 3, true, false},
      {"data file cut inside the BLOB", [&] { Patch(".qyrgdd", [](Bytes& b) { b.resize(b.size() - 1); }); }, -1, true,
       false},
      {"polygon points changed", [&] { Patch(".qyrgdd", [](Bytes& b) { F32(b, 260, 9.5f); }); }, 3, false, true},
  };
  const NoDiskWaits fast;  // a garbage collection for every case
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Build();
    c.damage();
    TGeoDB db(nullptr);
    if (c.entries < 0) {
      const Bytes data = ReadFile(Path("d/db.qyrgdd"));
      try {
        db.SetDBName(Path("d/db"));
        ADD_FAILURE() << "opened";
      } catch (const EInOutError& e) {
        EXPECT_NE(e.Message().find("d/db.qyrgdd\". The file ends before the payload of item"), std::string::npos)
            << e.Message();
      }
      EXPECT_EQ(db.DBName(), "");
      EXPECT_EQ(ReadFile(Path("d/db.qyrgdd")), data);
      continue;
    }
    db.SetDBName(Path("d/db"));
    ASSERT_EQ(db.NumEntries(), c.entries);
    for (int k = 1; k <= c.entries; ++k) EXPECT_EQ(db.SearchForItemID(db.SumData(k).ItemId), k);
    for (int i = 1; i <= c.entries; ++i) EXPECT_GE(db.IxLongLow(i).index, 1);
    TgdbPolygon p;
    EXPECT_EQ(db.RetrievePolygon(1, p), c.polygon);
    if (c.polygon) {
      EXPECT_EQ(p, Poly({{1, 2}, {3, 4}}));
    }
    TMetaInfo mi;
    uint8_t buf[8] = {};
    EXPECT_EQ(db.RetrieveBLOB(2, mi, buf, 8), c.blob);
    TMemoryStream ms;
    EXPECT_EQ(db.RetrieveBLOB(2, mi, ms), c.blob);
    EXPECT_EQ(ms.Size(), c.blob ? 3 : 0);
    EXPECT_EQ(db.RetrieveBLOB(2, Path("out.bin"), mi), c.blob);
    EXPECT_EQ(std::filesystem::exists(Path("out.bin")), c.blob);
    std::filesystem::remove(Path("out.bin"));
    // New items still go behind everything that is there.
    const int n = db.AddTown("new", 0, 0, {0, 0}, 0, 0, 0);
    EXPECT_EQ(db.SearchForItemID(db.SumData(n).ItemId), n);
    // Garbage collection refuses a payload outside the data file, or leaves a database
    // that opens again with every item.
    try {
      db.GarbageCollection();
    } catch (const EInOutError&) {
    }
    TGeoDB again(nullptr);
    EXPECT_NO_THROW(again.SetDBName(Path("d/db")));
    EXPECT_EQ(again.NumEntries(), n);
  }
}

// A summary file that lost or gained bytes, or a record whose kind byte changed, would be
// read as items that are not in the database: it is refused, and a component that opens it
// keeps the database it had open.  A summary cut at a record boundary holds fewer items.
TEST_F(GeoDBDamage, SummaryFilesCutOrChanged) {
  struct TCase {
    const char* What;
    std::function<void(Bytes&)> Damage;
    int Entries;  // -1: refused
  } cases[] = {
      {"the whole file", [](Bytes&) {}, 3},
      {"cut behind its first record", [](Bytes& b) { b.resize(120); }, 1},
      {"an empty file", [](Bytes& b) { b.clear(); }, 0},
      {"cut inside its last record", [](Bytes& b) { b.resize(2 * 120 + 50); }, -1},
      {"one byte short", [](Bytes& b) { b.pop_back(); }, -1},
      {"a byte removed from the first record", [](Bytes& b) { b.erase(b.begin() + 30); }, -1},
      {"a byte added", [](Bytes& b) { b.insert(b.begin() + 200, 7); }, -1},
      {"an unknown item kind", [](Bytes& b) { b[108] = 200; }, -1},
      {"the river made a town", [](Bytes& b) { b[108] = 1; }, -1},
      {"the town made a city", [](Bytes& b) { b[240 + 108] = 2; }, -1},
      {"the BLOB made a closed line", [](Bytes& b) { b[120 + 116] = 1; }, -1},
      // A deletion stopped between its two writes by an older version: one item twice.
      {"the last record written over the first", [](Bytes& b) { std::copy(b.begin() + 240, b.end(), b.begin()); },
       -1},
      {"the BLOB's offset moved into the river's points", [](Bytes& b) { I32(b, 120 + 76, 268); }, -1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    Build();
    Patch(".qyrgds", c.Damage);
    const Bytes damaged = ReadFile(Path("d/db.qyrgds"));
    for (const char* e : kExt) std::filesystem::remove(File(e));
    TGeoDB db(nullptr);
    db.SetDBName(Base());
    db.AddTown("kept", 0, 0, {1, 1}, 0, 0, 0);
    if (c.Entries >= 0) {
      db.SetDBName(Path("d/db"));
      ASSERT_EQ(db.NumEntries(), c.Entries);
      for (int k = 1; k <= c.Entries; ++k) EXPECT_EQ(db.SumData(k).Name, std::string(1, "rbt"[k - 1]));
      continue;
    }
    try {
      db.SetDBName(Path("d/db"));
      ADD_FAILURE() << "opened";
    } catch (const EInOutError& e) {
      EXPECT_NE(e.Message().find("db.qyrgds"), std::string::npos) << e.Message();
    }
    EXPECT_EQ(db.DBName(), Base());
    ASSERT_EQ(db.NumEntries(), 1);
    EXPECT_EQ(db.SumData(1).Name, "kept");
    EXPECT_EQ(ReadFile(Path("d/db.qyrgds")), damaged);
  }
}

TEST_F(GeoDBTest, DataFileShorterThanItsSystemRecordIsRefused) {
  {
    TGeoDB db(nullptr);
    db.SetDBName(Base());
    db.AddTown("a", 0, 0, {1, 1}, 0, 0, 0);
  }
  WriteFile(File(".qyrgdd"), Bytes(100, 0));
  TGeoDB db(nullptr);
  EXPECT_THROW(db.SetDBName(Base()), EInOutError);
  EXPECT_EQ(db.DBName(), "");
  EXPECT_EQ(db.NumEntries(), 0);
  EXPECT_THROW(TGeoDB::ReadSystemInformation(Base()), EInOutError);
  EXPECT_THROW(TGeoDB::ReadSystemInformation(Path("nothing")), EInOutError);
}

TEST_F(GeoDBTest, SystemRecordThatLagsBehindTheItemsHandsOutNoIdentifierTwice) {
  {
    TGeoDB db(nullptr);
    db.SetDBName(Base());
    for (int i = 0; i < 3; ++i) db.AddTown("a", 0, 0, {1, 1}, 0, 0, 0);
  }
  Bytes d = ReadFile(File(".qyrgdd"));
  I32(d, 0, 1);
  WriteFile(File(".qyrgdd"), d);
  TGeoDB db(nullptr);
  db.SetDBName(Base());
  EXPECT_EQ(db.SumData(db.AddTown("b", 0, 0, {1, 1}, 0, 0, 0)).ItemId, 4);
}

TEST_F(GeoDBTest, RecalcIndexesRebuildsAndSavesAllFive) {
  TGeoDB db(nullptr);
  db.SetDBName(Base());
  db.AddTown("a", 0, 0, {3, 30}, 0, 0, 0);
  db.AddTown("b", 0, 0, {1, 10}, 0, 0, 0);
  db.AddTown("c", 0, 0, {2, 20}, 0, 0, 0);
  const auto good = Snapshot();
  for (int i = 2; i < 7; ++i) WriteFile(File(kExt[i]), Bytes());
  db.RecalcIndexes();
  EXPECT_EQ(Snapshot(), good);
}

// A rename or a renumbering whose summary file cannot be written leaves the search by name
// as it was: the item is found under its former name and number only.
TEST_F(GeoDBTest, FailedRewritesLeaveTheNameIndexAsItWas) {
  TGeoDB db(nullptr);
  db.SetDBName(Base());
  db.AddTown("alpha", 0, 0, {1, 1}, 0, 0, 0);
  db.AddTown("beta", 0, 0, {2, 2}, 0, 0, 0);
  db.AddTown("gamma", 0, 0, {3, 3}, 0, 0, 0);
  // The summary file becomes a folder: no program can open it for writing.
  std::filesystem::remove(File(".qyrgds"));
  std::filesystem::create_directory(File(".qyrgds"));
  TgdbData d = db.SumData(2);
  d.Name = "renamed";
  EXPECT_ANY_THROW(db.UpdateBasicData(2, d));
  EXPECT_ANY_THROW(db.DeleteData(1));
  EXPECT_EQ(db.NumEntries(), 3);
  EXPECT_EQ(db.SearchData("renamed"), 0);
  EXPECT_EQ(db.SearchData("BETA"), 2);
  EXPECT_EQ(db.SearchData("gamma"), 3);
  EXPECT_EQ(db.SearchData("alpha"), 1);
  EXPECT_EQ(db.SumData(2).Name, "beta");
  std::filesystem::remove(File(".qyrgds"));
  db.SetDBName("");
}
