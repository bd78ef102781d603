// What a crash leaves behind: the files as they are right after each step of a change (and
// as a child process killed there leaves them) are opened, and the database must hold its
// content from before or from after the change.  Also data files that lost or gained a
// byte, and journals that do not fit the files.
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <optional>

#include "geodb_test_util.h"
#include "tests/support/exception_message.h"

using namespace qyr;
using namespace gdbtest;

namespace {

// Everything a user reads of the database, item by item, except where the payloads lie in
// the data file (a garbage collection moves them) and HighestID (an add raises it first).
std::vector<std::string> CrashContent(TGeoDB& db) {
  std::vector<std::string> r;
  auto bits = [](float v) {
    uint32_t u;
    std::memcpy(&u, &v, 4);
    return std::to_string(u);
  };
  for (int32_t k = 1; k <= db.NumEntries(); ++k) {
    const TgdbData d = db.SumData(k);
    std::string s = std::to_string(d.ItemId) + " " + d.Name + " kind " +
                    std::to_string(static_cast<int>(d.ItemKind)) + " class " + std::to_string(d.ClassFlag) +
                    " tag " + std::to_string(d.Tag) + " state " + std::to_string(d.StateFlag) + " date " +
                    std::to_string(d.Date) + " alt " + bits(d.Altitude) + " box " + bits(d.LatLow) + " " +
                    bits(d.LatHigh) + " " + bits(d.LongLow) + " " + bits(d.LongHigh) + " n " +
                    std::to_string(d.NumPoints) + (d.Closed ? " closed" : " open");
    TgdbPolygon p;
    if (db.RetrievePolygon(k, p)) {
      s += " points";
      for (const TSCoords& c : p) s += " " + bits(c.Latit) + "/" + bits(c.Longit);
    }
    TMetaInfo mi;
    TMemoryStream ms;
    if (db.RetrieveBLOB(k, mi, ms))
      s += " blob " + mi.Caption + " " + mi.Keywords + " " +
           std::string(reinterpret_cast<const char*>(ms.Memory()), ms.Bytes().size());
    r.push_back(std::move(s));
  }
  return r;
}

// Every item under its identifier, and each coordinate index holding every item once in
// ascending order of its key.
void CrashExpectSoundIndexes(TGeoDB& db) {
  const int32_t n = db.NumEntries();
  for (int32_t k = 1; k <= n; ++k) EXPECT_EQ(db.SearchForItemID(db.SumData(k).ItemId), k);
  for (int e = 1; e <= 4; ++e) {
    std::vector<int> seen(static_cast<std::size_t>(n) + 1, 0);
    float last = -INFINITY;
    for (int32_t i = 1; i <= n; ++i) {
      const TIxLLRec r = e == 1 ? db.IxLatLow(i) : e == 2 ? db.IxLatHigh(i) : e == 3 ? db.IxLongLow(i) : db.IxLongHigh(i);
      EXPECT_LE(last, r.LLValue) << "index " << e << " position " << i;
      last = r.LLValue;
      ASSERT_GE(r.index, 1);
      ASSERT_LE(r.index, n);
      ++seen[static_cast<std::size_t>(r.index)];
      const TgdbData d = db.SumData(r.index);
      EXPECT_EQ(r.LLValue, e == 1 ? d.LatLow : e == 2 ? d.LatHigh : e == 3 ? d.LongLow : d.LongHigh);
    }
    for (int32_t k = 1; k <= n; ++k) EXPECT_EQ(seen[static_cast<std::size_t>(k)], 1) << "index " << e << " item " << k;
  }
}

// Writes a file as a new one: a file truncated and written again is brought to the disk
// by some file systems when it is closed, which would make the test wait for the disk.
void CrashPutFile(const std::string& Name, const Bytes& B) {
  std::filesystem::remove(Name);
  WriteFile(Name, B);
}

// The files a change may write: the seven of the database, the journal and the two new
// files of a garbage collection.
const char* const kCrashFiles[10] = {".qyrgds", ".qyrgdd", ".qyrgi0", ".qyrgi1", ".qyrgi2",
                                     ".qyrgi3", ".qyrgi4", ".qyrgdj", ".qyrgdd.new", ".qyrgds.new"};

// What the disk holds after one step of a change: what a crash right then would leave.
struct TDiskState {
  std::string Step;
  std::vector<std::optional<Bytes>> Files;  // by kCrashFiles; empty: not there
};

std::string gCrashBase;
std::vector<TDiskState> gCrashStates;

void CrashRecordState(const char* Step) {
  TDiskState s{Step, {}};
  for (const char* e : kCrashFiles) {
    const std::string name = gCrashBase + e;
    if (std::filesystem::exists(name))
      s.Files.emplace_back(ReadFile(name));
    else
      s.Files.emplace_back();
  }
  gCrashStates.push_back(std::move(s));
}

void CrashPutState(const TDiskState& S) {
  for (std::size_t i = 0; i < S.Files.size(); ++i) {
    const std::string name = gCrashBase + kCrashFiles[i];
    if (S.Files[i])
      CrashPutFile(name, *S.Files[i]);
    else
      std::filesystem::remove(name);
  }
}

// A child process that opens the database, makes the change and dies right after the
// step named Step, as a killed program does; true when it died there.
const char* gCrashKillAt = nullptr;
constexpr int kCrashKilled = 40;

void CrashKillHere(const char* Step) {
  if (std::strcmp(Step, gCrashKillAt) == 0) _exit(kCrashKilled);
}

bool CrashKilledChild(const std::string& Base, const char* Step, const std::function<void(TGeoDB&)>& Change) {
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    try {
      TGeoDB db(nullptr);
      db.SetDBName(Base);
      gCrashKillAt = Step;
      gdbimpl::SetStepHook(&CrashKillHere);
      Change(db);
    } catch (...) {  // the parent sees the failure by the exit code
      _exit(1);
    }
    _exit(0);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == kCrashKilled;
}

class GeoDBCrash : public GeoDBTest {
 protected:
  // Four towns, a river, a BLOB, a lake and a road; the river replaced and the last town
  // deleted, so that the data file holds a payload no item refers to and a garbage
  // collection moves the others.  Items: 1 to 3 towns, 4 the road, 5 the river, 6 the
  // BLOB, 7 the lake; the river's new points end the data file.
  void Build() {
    TGeoDB db(nullptr);
    db.SetDBName(Base());
    db.SetDescription("crash");
    for (int i = 0; i < 4; ++i) db.AddTown("town " + std::to_string(i), 45000 + i, i, {float(i), float(-i)}, 0, 1, i);
    db.AddRiver("river", Poly({{1, 1}, {2, 3}, {0.5f, 4}}), 45010, 0, 0, 0, 0, 0, 0, 2, 0);
    TMetaInfo mi;
    mi.Caption = "caption";
    mi.Keywords = "words";
    const char blob[] = "the data of the BLOB";
    db.AddBLOB("blob", 45011, 0, 1, 2, 3, 4, 0, 3, 0, mi, blob, static_cast<int32_t>(sizeof blob));
    db.AddLake("lake", Poly({{10, 10}, {11, 12}, {12, 10}, {10.5f, 9}}), 45012, 0, 0, 0, 0, 0, 0, 4, 0);
    db.AddRoad("road", Poly({{-5, 7}, {-6, 8}}), 45013, 0, 0, 0, 0, 0, 0, 5, 0);
    db.ReplaceRiver(5, "river 2", Poly({{20, 21}, {22, 23}}), 45014, 0, 0, 0, 0, 0, 0, 2, 0);
    db.DeleteData(4);
  }
  void Restore(const std::vector<Bytes>& Files) {
    for (int i = 0; i < 7; ++i) CrashPutFile(File(kExt[i]), Files[static_cast<std::size_t>(i)]);
    for (const char* e : {".qyrgdj", ".qyrgdd.new", ".qyrgds.new"}) std::filesystem::remove(File(e));
  }
  std::vector<std::string> Open() {
    TGeoDB db(nullptr);
    db.SetDBName(Base());
    return CrashContent(db);
  }
};

}  // namespace

// The disk after every step of a change, opened as the next program would open it: the
// database holds its content from before or from after the change, its indexes agree, no
// journal is left, and it takes more changes.
TEST_F(GeoDBCrash, ChangesStoppedAtEveryStepOpenAsBeforeOrAfter) {
  struct TCase {
    const char* What;
    bool Lazy;
    std::function<void(TGeoDB&)> Change;
  } cases[] = {
      {"add a polygon", false,
       [](TGeoDB& db) { db.AddCity("new city", Poly({{30, 30}, {31, 32}}), true, 45020, 0, 0, 0, 0, 0, 0, 6, 0); }},
      {"add a BLOB", false,
       [](TGeoDB& db) {
         const Bytes data(40000, 7);
         db.AddBLOB("big", 45021, 0, 0, 1, 0, 1, 0, 7, 0, TMetaInfo(), data.data(), 40000);
       }},
      {"add a town, indexes held back", true, [](TGeoDB& db) { db.AddTown("late", 45022, 0, {-9, 9}, 0, 8, 0); }},
      {"replace a polygon", false,
       [](TGeoDB& db) { db.ReplaceLake(7, "lake 2", Poly({{40, 40}, {41, 41}, {40, 42}}), 45023, 0, 0, 0, 0, 0, 0, 4, 0); }},
      {"replace the BLOB by a town", false, [](TGeoDB& db) { db.ReplaceTown(6, "was a BLOB", 45024, 0, {3, 3}, 0, 9, 0); }},
      {"delete an item in the middle", false, [](TGeoDB& db) { db.DeleteData(2); }},
      {"delete an item, indexes held back", true, [](TGeoDB& db) { db.DeleteData(4); }},
      {"delete the last item", false, [](TGeoDB& db) { db.DeleteData(db.NumEntries()); }},
      {"garbage collection", false, [](TGeoDB& db) { db.GarbageCollection(); }},
      {"garbage collection, indexes held back", true, [](TGeoDB& db) { db.GarbageCollection(); }},
  };
  const NoDiskWaits fast;
  Build();
  gCrashBase = Base();
  const std::vector<Bytes> start = Snapshot();
  const std::vector<std::string> before = Open();
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    Restore(start);
    gCrashStates.clear();
    gdbimpl::SetStepHook(&CrashRecordState);
    {
      TGeoDB db(nullptr);
      db.SetDBName(Base());
      db.SetLazyWrite(c.Lazy);
      c.Change(db);
    }
    gdbimpl::SetStepHook(nullptr);
    const std::vector<TDiskState> states = std::move(gCrashStates);
    const std::vector<std::string> after = Open();
    const bool pack = std::string(c.What).find("garbage") != std::string::npos;
    if (pack) {
      // The same content, the payloads moved together.
      ASSERT_EQ(after, before);
      ASSERT_LT(ReadFile(File(".qyrgdd")).size(), start[1].size());
    } else {
      ASSERT_NE(after, before);
    }
    ASSERT_GE(states.size(), 3u);
    bool sawAfter = false;
    for (const TDiskState& state : states) {
      SCOPED_TRACE("stopped after \"" + state.Step + "\"");
      CrashPutState(state);
      TGeoDB db(nullptr);
      ASSERT_NO_THROW(db.SetDBName(Base()));
      const std::vector<std::string> now = CrashContent(db);
      if (now != before) {
        EXPECT_EQ(now, after);
        sawAfter = true;
      }
      CrashExpectSoundIndexes(db);
      EXPECT_FALSE(std::filesystem::exists(File(".qyrgdj")));
      // The database goes on: an item added now is there when it is opened again, behind
      // the others.
      ASSERT_EQ(db.AddTown("afterwards", 45030, 0, {7, 7}, 0, 0, 0), static_cast<int32_t>(now.size()) + 1);
      db.SetDBName("");
      TGeoDB again(nullptr);
      again.SetDBName(Base());
      std::vector<std::string> reread = CrashContent(again);
      ASSERT_EQ(reread.size(), now.size() + 1);
      EXPECT_NE(reread.back().find("afterwards"), std::string::npos);
      reread.pop_back();
      EXPECT_EQ(reread, now);
    }
    if (!pack) {
      EXPECT_TRUE(sawAfter);
    }
  }
}

// A program killed for real: a child process dies between the two renames of a garbage
// collection, and between the two writes of a deletion.
TEST_F(GeoDBCrash, ProgramKilledInTheMiddleOfAChange) {
  const NoDiskWaits fast;
  Build();
  const std::vector<Bytes> start = Snapshot();
  const std::vector<std::string> before = Open();
  std::vector<std::string> deleted = before;
  deleted[1] = deleted.back();
  deleted.pop_back();
  struct TCase {
    const char* Step;
    std::function<void(TGeoDB&)> Change;
    const std::vector<std::string>& Content;
  } cases[] = {
      {"pack: data file renamed", [](TGeoDB& db) { db.GarbageCollection(); }, before},
      {"delete: last record moved", [](TGeoDB& db) { db.DeleteData(2); }, deleted},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Step);
    Restore(start);
    ASSERT_TRUE(CrashKilledChild(Base(), c.Step, c.Change));
    EXPECT_TRUE(std::filesystem::exists(File(".qyrgdj")));
    EXPECT_EQ(Open(), c.Content);
    EXPECT_FALSE(std::filesystem::exists(File(".qyrgdj")));
  }
}

// A data file that lost or gained a byte somewhere.  Where the last payload ends the file,
// a lost byte leaves it too short for what the summary claims, and the database is
// refused.  Otherwise it opens, and a polygon behind the place answers False rather than
// points that are not its own (they do not give its box back); items in front of the place
// read as before.  (A BLOB's bytes carry no such check.)
TEST_F(GeoDBCrash, DataFileThatLostOrGainedAByteAnswersNoWrongPoints) {
  Build();
  struct TRef {
    bool Polygon = false;
    TgdbPolygon Points;
    bool Blob = false;
    std::string Data;
    int64_t Start = 0, End = 0;  // where the payload lies in the data file
  };
  const auto reference = [&] {
    TGeoDB db(nullptr);
    db.SetDBName(Base());
    std::vector<TRef> r(static_cast<std::size_t>(db.NumEntries()));
    for (int32_t k = 1; k <= db.NumEntries(); ++k) {
      TRef& x = r[static_cast<std::size_t>(k - 1)];
      x.Polygon = db.RetrievePolygon(k, x.Points);
      TMetaInfo mi;
      TMemoryStream ms;
      x.Blob = db.RetrieveBLOB(k, mi, ms);
      x.Data = mi.Caption + std::string(reinterpret_cast<const char*>(ms.Memory()), ms.Bytes().size());
      const TgdbData d = db.SumData(k);
      x.Start = d.BlobOffset;
      x.End = d.BlobOffset + (x.Polygon ? 8 * int64_t(d.NumPoints) : 1024 + int64_t(d.NumPoints));
    }
    return r;
  };
  for (const bool tailUnused : {false, true}) {
    SCOPED_TRACE(tailUnused ? "payloads no item refers to at the end" : "the last payload ends the file");
    if (tailUnused) {
      // Item 5, the replaced river, holds the last payload.
      TGeoDB db(nullptr);
      db.SetDBName(Base());
      ASSERT_EQ(db.SumData(5).Name, "river 2");
      db.DeleteData(5);
    }
    const std::vector<TRef> ref = reference();
    int polygons = 0;
    for (const TRef& x : ref) polygons += x.Polygon;
    ASSERT_EQ(polygons, 3 - tailUnused);
    const Bytes data = ReadFile(File(".qyrgdd"));
    // Places in the system record, in the unused payload at its end and at the first, a
    // middle and the last byte of every payload.
    std::vector<std::size_t> places = {0, 100, 259, 270};
    for (const TRef& x : ref)
      if (x.Polygon || x.Blob) {
        const auto from = static_cast<std::size_t>(x.Start), to = static_cast<std::size_t>(x.End);
        places.insert(places.end(), {from, (from + to) / 2, to - 1});
      }
    places.push_back(data.size() - 1);
    int refused = 0, tries = 0, wrongNone = 0;
    for (const bool gained : {false, true}) {
      for (const std::size_t at : places) {
        SCOPED_TRACE((gained ? "a byte added at " : "a byte removed at ") + std::to_string(at));
        Bytes d = data;
        if (gained)
          d.insert(d.begin() + static_cast<std::ptrdiff_t>(at), 0x5A);
        else
          d.erase(d.begin() + static_cast<std::ptrdiff_t>(at));
        CrashPutFile(File(".qyrgdd"), d);
        ++tries;
        TGeoDB db(nullptr);
        try {
          db.SetDBName(Base());
        } catch (const EInOutError& e) {
          EXPECT_NE(e.Message().find("db.qyrgdd"), std::string::npos) << e.Message();
          ++refused;
          continue;
        }
        ASSERT_EQ(db.NumEntries(), static_cast<int32_t>(ref.size()));
        for (int32_t k = 1; k <= db.NumEntries(); ++k) {
          const TRef& x = ref[static_cast<std::size_t>(k - 1)];
          TgdbPolygon p;
          if (db.RetrievePolygon(k, p)) {
            EXPECT_TRUE(x.Polygon) << k;
            EXPECT_EQ(p, x.Points) << k;
          } else if (x.Polygon && x.End <= static_cast<int64_t>(at)) {
            ADD_FAILURE() << "item " << k << " in front of the place does not read";
          } else if (x.Polygon) {
            ++wrongNone;
          }
          if (x.Blob && x.End <= static_cast<int64_t>(at)) {
            TMetaInfo mi;
            TMemoryStream ms;
            ASSERT_TRUE(db.RetrieveBLOB(k, mi, ms));
            EXPECT_EQ(mi.Caption + std::string(reinterpret_cast<const char*>(ms.Memory()), ms.Bytes().size()),
                      x.Data);
          }
        }
      }
    }
    WriteFile(File(".qyrgdd"), data);
    if (!tailUnused) {
      // Every lost byte is seen; a gained one never shortens what the summary claims.
      EXPECT_EQ(refused, tries / 2);
    } else {
      EXPECT_EQ(refused, 0);
    }
    // Polygons behind the place were read and refused.
    EXPECT_GT(wrongNone, 0);
  }
}

namespace {

// The journal of deleting item k of n whose last record is Last, as the writers make it.
std::string CrashDeleteJournal(int k, int n, const Bytes& Last) {
  std::string s = "qyr geographic database journal\ndelete " + std::to_string(k) + " " + std::to_string(n) + " ";
  char hex[3];
  for (uint8_t b : Last) {
    std::snprintf(hex, sizeof hex, "%02x", b);
    s += hex;
  }
  return s + "\nend\n";
}

}  // namespace

// A journal left by a change that stopped is read before anything else.  One that was not
// written in full goes (its change had not begun); one that does not fit the files, or is
// none, is refused with a message naming the file, and the files stay as they are.
TEST_F(GeoDBCrash, JournalsThatDoNotFitTheFiles) {
  Build();
  const std::vector<Bytes> start = Snapshot();
  const std::vector<std::string> before = Open();
  const Bytes& sum = start[0];
  const int n = static_cast<int>(sum.size() / 120);
  const auto record = [&](int k) { return Bytes(sum.begin() + (k - 1) * 120, sum.begin() + k * 120); };
  const std::string valid = CrashDeleteJournal(2, n, record(n));
  struct TCase {
    const char* What;
    std::string Journal;
    int Entries;            // the items after opening; -1: refused
    const char* Message;    // a part of the refusal's message
  } cases[] = {
      {"empty", "", n, nullptr},
      {"cut before its last line", valid.substr(0, valid.size() - 4), n, nullptr},
      {"cut in the record", valid.substr(0, 100), n, nullptr},
      {"a deletion whose files are complete already", CrashDeleteJournal(3, n + 1, record(3)), n, nullptr},
      {"a pack whose files are in place", "qyr geographic database journal\npack\nend\n", n, nullptr},
      {"not a journal", "a file of another program whose last line happens to be\nend\n", -1,
       "db.qyrgdj\". It is not the journal"},
      {"an unknown change", "qyr geographic database journal\nsort\nend\n", -1, "It is not the journal"},
      {"an item number beyond the count", CrashDeleteJournal(n + 1, n, record(n)), -1, "It is not the journal"},
      {"a record that is not the last", CrashDeleteJournal(2, n, record(1)), -1, "db.qyrgds\". It does not agree"},
      {"more records than the file holds", CrashDeleteJournal(2, n + 2, record(n)), -1, "does not agree"},
      {"longer than a journal", std::string(5000, 'x') + "\nend\n", -1, "It is not the journal"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    Restore(start);
    CrashPutFile(File(".qyrgdj"), Bytes(c.Journal.begin(), c.Journal.end()));
    TGeoDB db(nullptr);
    if (c.Entries < 0) {
      const std::string m = MessageOf<EInOutError>([&] { db.SetDBName(Base()); });
      EXPECT_NE(m.find(c.Message), std::string::npos) << m;
      EXPECT_EQ(db.DBName(), "");
      EXPECT_EQ(Snapshot(), start);
      EXPECT_TRUE(std::filesystem::exists(File(".qyrgdj")));
      continue;
    }
    db.SetDBName(Base());
    EXPECT_EQ(CrashContent(db), before);
    EXPECT_FALSE(std::filesystem::exists(File(".qyrgdj")));
  }
  // A valid journal completes its deletion: the last item takes number 2.
  Restore(start);
  WriteFile(File(".qyrgdj"), Bytes(valid.begin(), valid.end()));
  TGeoDB db(nullptr);
  db.SetDBName(Base());
  ASSERT_EQ(db.NumEntries(), n - 1);
  EXPECT_EQ(CrashContent(db)[1], before[static_cast<std::size_t>(n - 1)]);
  EXPECT_EQ(ReadFile(File(".qyrgds")).size(), static_cast<std::size_t>(n - 1) * 120);
}

// A change that fails after its journal is written: the component lets the database go
// (what memory holds no longer matches the files), and opening it again completes the
// change.  Here the summary cannot be renamed into place, as a folder took its name.
TEST_F(GeoDBCrash, FailureAfterTheJournalClosesAndTheNextOpeningCompletes) {
  const NoDiskWaits fast;
  Build();
  const std::vector<std::string> before = Open();
  const auto dataSize = std::filesystem::file_size(File(".qyrgdd"));
  gCrashBase = Base();
  gdbimpl::SetStepHook([](const char* Step) {
    if (std::strcmp(Step, "pack: journal written") != 0) return;
    std::filesystem::remove(gCrashBase + ".qyrgds");
    std::filesystem::create_directory(gCrashBase + ".qyrgds");
  });
  TGeoDB db(nullptr);
  db.SetDBName(Base());
  const std::string m = MessageOf<EInOutError>([&] { db.GarbageCollection(); });
  gdbimpl::SetStepHook(nullptr);
  EXPECT_NE(m.find("db.qyrgds\""), std::string::npos) << m;
  EXPECT_NE(m.find("The database is closed; opening it again completes the change that \"" + File(".qyrgdj")),
            std::string::npos)
      << m;
  EXPECT_EQ(db.DBName(), "");
  EXPECT_EQ(db.NumEntries(), 0);
  EXPECT_TRUE(std::filesystem::exists(File(".qyrgdj")));
  std::filesystem::remove(File(".qyrgds"));
  EXPECT_EQ(Open(), before);
  EXPECT_LT(std::filesystem::file_size(File(".qyrgdd")), dataSize);
  EXPECT_FALSE(std::filesystem::exists(File(".qyrgdj")));
}

// A deletion moves records by their place in the summary file: when another component
// has added to the file meanwhile, it is refused and nothing changes.
TEST_F(GeoDBCrash, DeletionRefusedWhenTheSummaryChangedBehindIt) {
  Build();
  TGeoDB db(nullptr);
  db.SetDBName(Base());
  {
    TGeoDB other(nullptr);
    other.SetDBName(Base());
    other.AddTown("other", 0, 0, {1, 1}, 0, 0, 0);
  }
  const std::vector<Bytes> files = Snapshot();
  const std::string m = MessageOf<EInOutError>([&] { db.DeleteData(2); });
  EXPECT_NE(m.find("db.qyrgds\". It no longer holds the 7 records"), std::string::npos) << m;
  EXPECT_EQ(Snapshot(), files);
  EXPECT_FALSE(std::filesystem::exists(File(".qyrgdj")));
  EXPECT_EQ(db.NumEntries(), 7);
  EXPECT_EQ(db.SearchData("town 1"), 2);
}
