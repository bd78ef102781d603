// What a crash leaves behind: the files as they are right after each step of a change (and
// as a child process killed there leaves them) are opened, and the database must hold its
// content from before or from after the change.  Also data files that lost or gained a
// byte, and journals that do not fit the files.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <optional>
#include <tuple>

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

TDiskState CrashDisk(const std::string& Step) {
  TDiskState s{Step, {}};
  for (const char* e : kCrashFiles) {
    const std::string name = gCrashBase + e;
    if (std::filesystem::exists(name))
      s.Files.emplace_back(ReadFile(name));
    else
      s.Files.emplace_back();
  }
  return s;
}

void CrashRecordState(const char* Step) { gCrashStates.push_back(CrashDisk(Step)); }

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
  // Record k (from 1) of a summary file's bytes, 120 bytes a record.
  static Bytes SummaryRecord(const Bytes& Summary, std::size_t k) {
    return Bytes(Summary.begin() + static_cast<std::ptrdiff_t>((k - 1) * 120),
                 Summary.begin() + static_cast<std::ptrdiff_t>(k * 120));
  }
  // The first Count records of a summary with AtK as record 2.
  static Bytes SummaryWith(const Bytes& Summary, std::size_t Count, const Bytes& AtK) {
    Bytes b(Summary.begin(), Summary.begin() + 120);
    b.insert(b.end(), AtK.begin(), AtK.end());
    b.insert(b.end(), Summary.begin() + 240, Summary.begin() + static_cast<std::ptrdiff_t>(Count * 120));
    return b;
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

// A span of deletions under LazyWrite, with changes of other kinds among them, keeps one
// journal file: the disk after every step of the span (as a killed program leaves it) opens
// as the database after some of the span's changes, in their order, with no journal left.
TEST_F(GeoDBCrash, SpansOfDeletionsUnderLazyWriteOpenAfterEachStepAsAfterSomeChanges) {
  const NoDiskWaits fast;
  Build();
  const std::vector<Bytes> start = Snapshot();
  const std::vector<std::function<void(TGeoDB&)>> changes = {
      [](TGeoDB& db) { db.DeleteData(2); },
      [](TGeoDB& db) { db.DeleteData(db.NumEntries()); },
      [](TGeoDB& db) { db.DeleteData(1); },
      [](TGeoDB& db) { db.AddTown("between", 45060, 0, {4, 4}, 0, 1, 0); },
      [](TGeoDB& db) { db.DeleteData(3); },
      [](TGeoDB& db) { db.ReplaceTown(2, "replaced", 45061, 0, {5, 5}, 0, 1, 0); },
      [](TGeoDB& db) { db.DeleteData(1); },
      [](TGeoDB& db) { db.SetDescription("described"); },
      [](TGeoDB& db) { db.DeleteData(db.NumEntries()); },
  };
  for (const bool packFirst : {false, true}) {
    SCOPED_TRACE(packFirst ? "after a garbage collection in the span" : "");
    Restore(start);
    gCrashBase = Base();
    gCrashStates.clear();
    std::vector<std::vector<std::string>> contents;
    {
      TGeoDB db(nullptr);
      db.SetDBName(Base());
      db.SetLazyWrite(true);
      gdbimpl::SetStepHook(&CrashRecordState);
      contents.push_back(CrashContent(db));
      if (packFirst) {
        db.DeleteData(1);
        db.GarbageCollection();
        contents.push_back(CrashContent(db));
      }
      for (const auto& change : changes) {
        change(db);
        contents.push_back(CrashContent(db));
      }
      EXPECT_TRUE(std::filesystem::exists(File(".qyrgdj")));
    }
    gdbimpl::SetStepHook(nullptr);
    EXPECT_FALSE(std::filesystem::exists(File(".qyrgdj")));
    const std::vector<TDiskState> states = std::move(gCrashStates);
    ASSERT_GT(states.size(), 15u);
    std::size_t reached = 0;
    for (const TDiskState& state : states) {
      SCOPED_TRACE("stopped after \"" + state.Step + "\"");
      CrashPutState(state);
      TGeoDB db(nullptr);
      ASSERT_NO_THROW(db.SetDBName(Base()));
      const std::vector<std::string> now = CrashContent(db);
      // The changes are made in their order: a later state never shows fewer of them.
      const auto at = std::find(contents.begin() + static_cast<std::ptrdiff_t>(reached), contents.end(), now);
      ASSERT_NE(at, contents.end());
      reached = static_cast<std::size_t>(at - contents.begin());
      CrashExpectSoundIndexes(db);
      EXPECT_FALSE(std::filesystem::exists(File(".qyrgdj")));
    }
    EXPECT_EQ(reached, contents.size() - 1);
  }
}

// A program killed for real: a child process dies between the two renames of a garbage
// collection, and between the two writes of a deletion (also one that waits for the disk
// at no step, under LazyWrite).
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
      {"delete: last record moved",
       [](TGeoDB& db) {
         db.SetLazyWrite(true);
         db.DeleteData(2);
       },
       deleted},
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

// The files that differ between two states of the disk, by their extensions.
std::string CrashFilesThatDiffer(const TDiskState& A, const TDiskState& B) {
  std::string r;
  for (std::size_t i = 0; i < A.Files.size(); ++i)
    if (A.Files[i] != B.Files[i]) r += std::string(r.empty() ? "" : " ") + kCrashFiles[i];
  return r;
}

// Makes the change on the database in place, recording the disk after every step, and
// gives the state right after Step; the files stay as the change leaves them.
TDiskState CrashStateAfter(const std::string& Base, const std::function<void(TGeoDB&)>& Change, const char* Step) {
  gCrashBase = Base;
  gCrashStates.clear();
  gdbimpl::SetStepHook(&CrashRecordState);
  {
    TGeoDB db(nullptr);
    db.SetDBName(Base);
    Change(db);
  }
  gdbimpl::SetStepHook(nullptr);
  for (const TDiskState& s : gCrashStates)
    if (s.Step == Step) return s;
  ADD_FAILURE() << "no step \"" << Step << "\"";
  return CrashDisk(Step);
}

// Opening is refused with a message that names the journal and the file that disagrees
// (its extension given), and every file stays byte for byte as it was.
void CrashExpectRefused(const std::string& Base, const std::string& Disagrees, const std::string& Why) {
  gCrashBase = Base;
  const TDiskState was = CrashDisk("before");
  TGeoDB db(nullptr);
  const std::string m = MessageOf<EInOutError>([&] { db.SetDBName(Base); });
  EXPECT_NE(m.find("Cannot read file \"" + Base + Disagrees + "\". " + Why), std::string::npos) << m;
  EXPECT_NE(m.find("while \"" + Base + ".qyrgdj\" is there"), std::string::npos) << m;
  EXPECT_EQ(db.DBName(), "");
  EXPECT_EQ(CrashFilesThatDiffer(was, CrashDisk("after")), "");
}

// The journal in a state of the disk, as text.
std::string CrashJournalText(const TDiskState& S) {
  EXPECT_TRUE(S.Files[7].has_value()) << S.Step;
  return S.Files[7] ? std::string(S.Files[7]->begin(), S.Files[7]->end()) : std::string();
}

}  // namespace

// The files of the database restored from a backup beside the journal of a change that a
// crash stopped: opening refuses, naming the journal and the file that is not the one the
// journal was written for, and changes nothing.  A deletion's journal knows the summary by
// its records; a garbage collection's knows the data file and the summary before and after
// by their sizes and CRC-32.
TEST_F(GeoDBCrash, RestoredBackupsBesideAJournalAreRefused) {
  const NoDiskWaits fast;
  Build();
  const std::vector<Bytes> start = Snapshot();
  const auto deleteSecond = [](TGeoDB& db) { db.DeleteData(2); };
  const auto pack = [](TGeoDB& db) { db.GarbageCollection(); };
  const auto rename = [](int32_t k) {
    return [k](TGeoDB& db) {
      TgdbData d = db.SumData(k);
      d.Name = "renamed";
      db.UpdateBasicData(k, d);
    };
  };
  const std::vector<std::pair<const char*, const char*>> deletionSteps = {{"delete: journal written", ".qyrgds"},
                                                                          {"delete: last record moved", ".qyrgds"},
                                                                          {"delete: summary cut", ".qyrgds"}};
  struct TCase {
    const char* What;
    std::function<void(TGeoDB&)> BeforeBackup, AfterBackup, Change;
    // The steps at which the change stops, each with the file that disagrees.
    std::vector<std::pair<const char*, const char*>> Steps;
  } cases[] = {
      {"deletion, the last item a town added after the backup", nullptr,
       [](TGeoDB& db) {
         db.AddTown("late town", 45040, 0, {5, 5}, 0, 1, 0);
       },
       deleteSecond, deletionSteps},
      {"deletion, the last item a BLOB added after the backup", nullptr,
       [](TGeoDB& db) {
         TMetaInfo mi;
         mi.Caption = "late";
         const char data[] = "a BLOB added after the backup";
         db.AddBLOB("late blob", 45041, 0, 1, 2, 3, 4, 0, 3, 0, mi, data, static_cast<int32_t>(sizeof data));
       },
       deleteSecond, deletionSteps},
      {"deletion, the last item a polygon added after the backup", nullptr,
       [](TGeoDB& db) {
         db.AddLake("late lake", Poly({{1, 1}, {2, 2}, {1, 3}}), 45042, 0, 0, 0, 0, 0, 0, 4, 0);
       },
       deleteSecond, deletionSteps},
      {"deletion, a backup of as many items, one renamed since",
       [](TGeoDB& db) {
         db.AddTown("late town", 45040, 0, {5, 5}, 0, 1, 0);
       },
       rename(5), deleteSecond, deletionSteps},
      {"deletion of the last item, a backup from before another was renamed",
       nullptr,
       rename(3),
       [](TGeoDB& db) { db.DeleteData(db.NumEntries()); },
       {{"delete: journal written", ".qyrgds"}, {"delete: summary cut", ".qyrgds"}}},
      {"garbage collection, a backup from before a deletion",
       nullptr,
       [](TGeoDB& db) { db.DeleteData(3); },
       pack,
       {{"pack: journal written", ".qyrgds"},
        {"pack: data file renamed", ".qyrgdd"},
        {"pack: summary renamed", ".qyrgdd"}}},
      {"garbage collection, a backup from before the description changed",
       nullptr,
       [](TGeoDB& db) { db.SetDescription("changed"); },
       pack,
       {{"pack: journal written", ".qyrgdd"},
        {"pack: data file renamed", ".qyrgdd"},
        {"pack: summary renamed", ".qyrgdd"}}},
  };
  for (const TCase& c : cases) {
    for (const auto& [step, disagrees] : c.Steps) {
      SCOPED_TRACE(std::string(c.What) + ", stopped after \"" + step + "\"");
      Restore(start);
      if (c.BeforeBackup) {
        TGeoDB db(nullptr);
        db.SetDBName(Base());
        c.BeforeBackup(db);
      }
      const std::vector<Bytes> backup = Snapshot();
      {
        TGeoDB db(nullptr);
        db.SetDBName(Base());
        c.AfterBackup(db);
      }
      const TDiskState stopped = CrashStateAfter(Base(), c.Change, step);
      gCrashBase = Base();
      CrashPutState(stopped);
      {
        // Without the backup the files are the journal's and open.
        TGeoDB db(nullptr);
        ASSERT_NO_THROW(db.SetDBName(Base()));
      }
      CrashPutState(stopped);
      for (int i = 0; i < 7; ++i) CrashPutFile(File(kExt[i]), backup[static_cast<std::size_t>(i)]);
      CrashExpectRefused(Base(), disagrees, "It is ");
    }
  }
}

// A file at the journal's name that is no journal the library wrote is refused and kept,
// and so is a journal of this library whose text was changed; only a beginning of a
// journal, which a crash while it was written leaves, is removed (its change had not
// begun).  Every file stays as it was when the opening refuses.
TEST_F(GeoDBCrash, AFileAtTheJournalsNameThatIsNoJournalIsKept) {
  const NoDiskWaits fast;
  Build();
  const std::vector<Bytes> start = Snapshot();
  const std::vector<std::string> before = Open();
  const std::string del = CrashJournalText(CrashStateAfter(
      Base(), [](TGeoDB& db) { db.DeleteData(2); }, "delete: journal written"));
  Restore(start);
  // The new files beside the old ones, which are as they were.
  const TDiskState packBegun = CrashStateAfter(
      Base(), [](TGeoDB& db) { db.GarbageCollection(); }, "pack: journal written");
  const std::string pack = CrashJournalText(packBegun);
  ASSERT_EQ(del.rfind("qyr geographic database journal 2\ndelete 0000000002 of 0000000007\nothers ", 0), 0u) << del;
  ASSERT_EQ(pack.rfind("qyr geographic database journal 2\npack\ndata ", 0), 0u) << pack;
  const auto changed = [](std::string s, const std::string& What, const std::string& By) {
    const std::size_t at = s.find(What);
    EXPECT_NE(at, std::string::npos) << What;
    return at == std::string::npos ? s : s.replace(at, What.size(), By);
  };
  const std::string deletedField = del.substr(del.find("deleted ") + 8, 240);
  const std::string othersField = del.substr(del.find("others ") + 7, 16);
  const char* const notOurs = "It is not the journal of an unfinished change of the database";
  struct TCase {
    const char* What;
    std::string Journal;
    const char* Disagrees;  // nullptr: removed, the database opens as before
    const char* Why;
    bool BesideNewFiles = false;  // a garbage collection's new files are there
  } cases[] = {
      {"a text of another program", "hello, not a journal", ".qyrgdj", notOurs},
      {"a text whose last line is \"end\"", "hello, not a journal\nend\n", ".qyrgdj", notOurs},
      {"zero bytes", std::string(64, '\0'), ".qyrgdj", notOurs},
      {"longer than a journal", std::string(5000, 'x'), ".qyrgdj", notOurs},
      {"an unknown change", "qyr geographic database journal 2\nsort\nend\n", ".qyrgdj", notOurs},
      {"a journal with a character that is no hexadecimal digit",
       changed(del, deletedField, "g" + deletedField.substr(1)), ".qyrgdj", notOurs},
      {"a journal with a capital hexadecimal digit", changed(del, othersField, "A" + othersField.substr(1)), ".qyrgdj",
       notOurs},
      {"a journal with a byte behind its end", del + "\n", ".qyrgdj", notOurs},
      {"a journal with a line taken out", changed(del, "others " + othersField + "\n", ""), ".qyrgdj", notOurs},
      {"a journal deleting an item beyond the count", changed(del, "delete 0000000002", "delete 0000000009"), ".qyrgdj",
       notOurs},
      {"a journal of another summary", changed(del, othersField, std::string(16, '0')), ".qyrgds",
       "It is not the summary"},
      {"a journal of another deleted record", changed(del, deletedField, std::string(240, '0')), ".qyrgds",
       "It is not the summary"},
      {"a journal of another data file", changed(pack, "\ndata ", "\ndata 1"), ".qyrgdd", "It is not the data file",
       true},
      {"a journal of another new summary", changed(pack, "\nnew summary ", "\nnew summary 1"), ".qyrgds.new",
       "It is not the new summary file", true},
      {"empty", "", nullptr, nullptr},
      {"a deletion's journal cut after one byte", del.substr(0, 1), nullptr, nullptr},
      {"a deletion's journal cut after its first line", del.substr(0, 34), nullptr, nullptr},
      {"a deletion's journal cut in the number of items", del.substr(0, del.find(" of ") + 8), nullptr, nullptr},
      {"a deletion's journal cut in a record", del.substr(0, del.find("deleted ") + 100), nullptr, nullptr},
      {"a deletion's journal without its last byte", del.substr(0, del.size() - 1), nullptr, nullptr},
      {"a garbage collection's journal cut in a size", pack.substr(0, pack.find("data ") + 6), nullptr, nullptr, true},
      {"a garbage collection's journal without its last byte", pack.substr(0, pack.size() - 1), nullptr, nullptr, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    Restore(start);
    if (c.BesideNewFiles) CrashPutState(packBegun);
    CrashPutFile(File(".qyrgdj"), Bytes(c.Journal.begin(), c.Journal.end()));
    if (c.Disagrees) {
      CrashExpectRefused(Base(), c.Disagrees, c.Why);
      continue;
    }
    EXPECT_EQ(Open(), before);
    EXPECT_FALSE(std::filesystem::exists(File(".qyrgdj")));
    EXPECT_EQ(Snapshot(), start);
  }
}

// What a deletion's two writes leave, and what a power loss may leave of them (the second
// write reaches the disk only after the first): the deletion is completed on each; a
// summary that they cannot leave is refused.
TEST_F(GeoDBCrash, DeletionJournalCompletesTheStatesItsWritesLeave) {
  const NoDiskWaits fast;
  Build();
  const std::vector<Bytes> start = Snapshot();
  const std::vector<std::string> before = Open();
  const TDiskState begun = CrashStateAfter(
      Base(), [](TGeoDB& db) { db.DeleteData(2); }, "delete: journal written");
  const std::vector<std::string> after = Open();
  ASSERT_NE(after, before);
  const Bytes& sum = *begun.Files[0];
  const std::size_t n = sum.size() / 120;
  const auto record = [&](std::size_t k) { return SummaryRecord(sum, k); };
  const auto with = [&](std::size_t Count, const Bytes& AtK) { return SummaryWith(sum, Count, AtK); };
  const Bytes last = record(n);
  Bytes torn = record(2);
  for (std::size_t i = 0; i < 60; ++i) torn[i] = last[i];
  Bytes lastChanged = sum;
  lastChanged[sum.size() - 50] ^= 1;
  Bytes longer = sum;
  longer.insert(longer.end(), sum.begin(), sum.begin() + 120);
  struct TCase {
    const char* What;
    Bytes Summary;
    bool Completes;
  } cases[] = {
      {"nothing written", sum, true},
      {"the last record over the deleted one", with(n, last), true},
      {"the deleted record partly overwritten", with(n, torn), true},
      {"the summary cut", with(n - 1, last), true},
      {"the summary cut without the last record moved", with(n - 1, record(2)), false},
      {"another record in the deleted one's place", with(n, record(1)), false},
      {"the last record changed", lastChanged, false},
      {"a record more", longer, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    gCrashBase = Base();
    CrashPutState(begun);
    CrashPutFile(File(".qyrgds"), c.Summary);
    if (!c.Completes) {
      CrashExpectRefused(Base(), ".qyrgds", "It ");
      continue;
    }
    EXPECT_EQ(Open(), after);
    EXPECT_FALSE(std::filesystem::exists(File(".qyrgdj")));
  }
}

// A deletion's journal names the summary as the component knows it from what it read and
// wrote: after every kind of change the component made before, the journal of its next
// deletion fits the files, and opening completes that deletion.
TEST_F(GeoDBCrash, DeletionJournalFitsTheFilesAfterEveryKindOfChange) {
  const NoDiskWaits fast;
  Build();
  const std::vector<Bytes> start = Snapshot();
  TMetaInfo mi;
  mi.Caption = "changed";
  struct TCase {
    const char* What;
    bool Lazy;
    std::function<void(TGeoDB&)> Change;
  } cases[] = {
      {"nothing", false, [](TGeoDB&) {}},
      {"adds of every kind", false,
       [&](TGeoDB& db) {
         db.AddTown("t", 45050, 0, {1, 2}, 0, 0, 0);
         db.AddRoute("r", Poly({{1, 1}, {3, 3}}), 45050, 0, 0, 0, 0, 0, 0, 0, 0);
         db.AddBLOB("b", 45050, 0, 0, 1, 0, 1, 0, 0, 0, mi, "xyz", 3);
       }},
      {"adds, indexes held back", true,
       [](TGeoDB& db) {
         for (int i = 0; i < 5; ++i) db.AddTown("t", 45050, 0, {float(i), 2}, 0, 0, 0);
       }},
      {"replacing a polygon by a town and a town by a BLOB", false,
       [&](TGeoDB& db) {
         db.ReplaceTown(5, "was a river", 45051, 0, {3, 3}, 0, 0, 0);
         db.ReplaceBLOB(1, "was a town", 45051, 0, 0, 1, 0, 1, 0, 0, 0, mi, "abc", 3);
       }},
      {"UpdateBasicData and UpdateMetaInfo", false,
       [&](TGeoDB& db) {
         TgdbData d = db.SumData(3);
         d.Name = "updated";
         db.UpdateBasicData(3, d);
         db.UpdateMetaInfo(6, mi);
         db.SetDescription("described");
       }},
      {"deletions", false,
       [](TGeoDB& db) {
         db.DeleteData(1);
         db.DeleteData(db.NumEntries());
       }},
      {"deletions, indexes held back", true,
       [](TGeoDB& db) {
         db.DeleteData(3);
         db.DeleteData(1);
       }},
      {"a garbage collection", false, [](TGeoDB& db) { db.GarbageCollection(); }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    Restore(start);
    gCrashBase = Base();
    std::vector<std::string> after;
    {
      TGeoDB db(nullptr);
      db.SetDBName(Base());
      db.SetLazyWrite(c.Lazy);
      c.Change(db);
      gCrashStates.clear();
      gdbimpl::SetStepHook(&CrashRecordState);
      db.DeleteData(2);
      gdbimpl::SetStepHook(nullptr);
      after = CrashContent(db);
    }
    const auto begun = std::find_if(gCrashStates.begin(), gCrashStates.end(),
                                    [](const TDiskState& S) { return S.Step == "delete: journal written"; });
    ASSERT_NE(begun, gCrashStates.end());
    CrashPutState(*begun);
    EXPECT_EQ(Open(), after);
    EXPECT_FALSE(std::filesystem::exists(File(".qyrgdj")));
  }
}

namespace {

// The journal of deleting item k of n whose last record is Last, as the earlier version of
// the library wrote it.
std::string CrashEarlierDeleteJournal(std::size_t k, std::size_t n, const Bytes& Last) {
  std::string s = "qyr geographic database journal\ndelete " + std::to_string(k) + " " + std::to_string(n) + " ";
  char hex[3];
  for (uint8_t b : Last) {
    std::snprintf(hex, sizeof hex, "%02x", b);
    s += hex;
  }
  return s + "\nend\n";
}

}  // namespace

// Journals of the earlier version of the library, which record nothing about the files:
// they are taken up only where the files show how far the change went without a doubt.
// A deletion whose last record stands twice loses it at the end; one that finished, or
// had not begun, leaves the files as they are.  A garbage collection with both new files
// beside the old ones had renamed nothing (the old files stay), one with neither had
// renamed both.  Anything else is refused: a summary of one record less without the last
// record at the deleted place (as a restored backup is), the new summary alone beside
// the old files.
TEST_F(GeoDBCrash, JournalsOfTheEarlierVersion) {
  const NoDiskWaits fast;
  Build();
  const std::vector<Bytes> start = Snapshot();
  const std::vector<std::string> before = Open();
  const Bytes& sum = start[0];
  const std::size_t n = sum.size() / 120;
  const auto record = [&](std::size_t k) { return SummaryRecord(sum, k); };
  const auto with = [&](std::size_t Count, const Bytes& AtK) { return SummaryWith(sum, Count, AtK); };
  std::vector<std::string> deleted = before;
  deleted[1] = deleted.back();
  deleted.pop_back();
  std::vector<std::string> lastDeleted = before;
  lastDeleted.pop_back();
  Bytes lastChanged = sum;
  lastChanged[sum.size() - 50] ^= 1;
  // The disk right after the journal of a garbage collection was written, after its first
  // rename and after its second, with the journal the earlier version wrote.
  std::vector<TDiskState> packs;
  for (const char* step : {"pack: journal written", "pack: data file renamed", "pack: summary renamed"}) {
    Restore(start);
    packs.push_back(CrashStateAfter(
        Base(), [](TGeoDB& db) { db.GarbageCollection(); }, step));
    const std::string j = "qyr geographic database journal\npack\nend\n";
    packs.back().Files[7] = Bytes(j.begin(), j.end());
  }
  struct TCase {
    const char* What;
    Bytes Summary;
    const std::vector<std::string>* Content;  // nullptr: refused
    const char* Why;
  } cases[] = {
      {"a deletion with the last record twice", with(n, record(n)), &deleted, nullptr},
      {"a deletion that had not begun", sum, &before, nullptr},
      {"a deletion that finished", with(n - 1, record(n)), &deleted, nullptr},
      {"a deletion with the summary of one record less and another record in place", with(n - 1, record(2)), nullptr,
       "It does not show how far the unfinished deletion"},
      {"a deletion with another last record", lastChanged, nullptr, "It is not the summary file"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    Restore(start);
    CrashPutFile(File(".qyrgds"), c.Summary);
    const std::string j = CrashEarlierDeleteJournal(2, n, record(n));
    CrashPutFile(File(".qyrgdj"), Bytes(j.begin(), j.end()));
    if (!c.Content) {
      CrashExpectRefused(Base(), ".qyrgds", c.Why);
      continue;
    }
    EXPECT_EQ(Open(), *c.Content);
    EXPECT_FALSE(std::filesystem::exists(File(".qyrgdj")));
  }
  {
    SCOPED_TRACE("a deletion of the last item that finished");
    Restore(start);
    CrashPutFile(File(".qyrgds"), with(n - 1, record(2)));
    const std::string j = CrashEarlierDeleteJournal(n, n, record(n));
    CrashPutFile(File(".qyrgdj"), Bytes(j.begin(), j.end()));
    EXPECT_EQ(Open(), lastDeleted);
    EXPECT_FALSE(std::filesystem::exists(File(".qyrgdj")));
  }
  gCrashBase = Base();
  for (const auto& [what, state, opens] :
       {std::tuple{"a garbage collection that had renamed nothing", &packs[0], true},
        std::tuple{"a garbage collection between its renames", &packs[1], false},
        std::tuple{"a garbage collection that renamed both files", &packs[2], true}}) {
    SCOPED_TRACE(what);
    CrashPutState(*state);
    if (!opens) {
      CrashExpectRefused(Base(), ".qyrgdd", "Nothing shows that it is the new data file");
      continue;
    }
    const TDiskState was = CrashDisk("before");
    EXPECT_EQ(Open(), before);
    // Only the journal went.
    const TDiskState now = CrashDisk("after");
    EXPECT_EQ(CrashFilesThatDiffer(was, now), ".qyrgdj");
  }
}

// While LazyWrite is set a deletion waits for the disk at no step (a killed program's
// files are sound by the order of the writes alone); switching LazyWrite off, and closing
// the database while it is set, bring the summary, the data file and the folder to the
// disk, once.  With LazyWrite off each deletion waits: the journal and its entry in the
// folder before the change, the summary after each of its two writes, the folder after the
// journal went.
TEST_F(GeoDBCrash, DeletionsWaitForTheDiskOnceLazyWriteEnds) {
  const NoDiskWaits fast;
  Build();
  static std::vector<std::string> steps;
  gdbimpl::SetStepHook([](const char* Step) { steps.emplace_back(Step); });
  const auto waits = [] {
    std::string r;
    for (const std::string& s : steps)
      if (s.find("brought to the disk") != std::string::npos) r += s.substr(0, s.find(' ')) + " ";
    steps.clear();
    return r;
  };
  {
    TGeoDB db(nullptr);
    db.SetDBName(Base());
    steps.clear();
    db.SetLazyWrite(true);
    db.DeleteData(2);
    db.DeleteData(db.NumEntries());
    db.DeleteData(1);
    EXPECT_EQ(waits(), "");
    db.SetLazyWrite(false);
    EXPECT_EQ(waits(), "file file folder ");
    db.DeleteData(2);
    EXPECT_EQ(waits(), "file folder file file folder ");
    db.SetLazyWrite(true);
    db.DeleteData(1);
    EXPECT_EQ(waits(), "");
    db.SetDBName("");
    EXPECT_EQ(waits(), "file file folder ");
  }
  gdbimpl::SetStepHook(nullptr);
  TGeoDB db(nullptr);
  db.SetDBName(Base());
  EXPECT_EQ(db.NumEntries(), 2);
  CrashExpectSoundIndexes(db);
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
// has added to the file meanwhile, it is refused and nothing changes.  (Programs of this
// library see it by the lock file's stamp; the count of records is checked as well, for
// programs that do not raise it.)
TEST_F(GeoDBCrash, DeletionRefusedWhenTheSummaryChangedBehindIt) {
  Build();
  const std::vector<Bytes> start = Snapshot();
  struct TCase {
    const char* What;
    std::function<void()> Change;
    std::string Message;
  } cases[] = {
      {"another component added a town",
       [&] {
         TGeoDB other(nullptr);
         other.SetDBName(Base());
         other.AddTown("other", 0, 0, {1, 1}, 0, 0, 0);
       },
       "Cannot change the database \"" + Base() + "\": another program changed it"},
      {"a record was appended without the lock",
       [&] {
         Bytes sum = ReadFile(File(".qyrgds"));
         sum.insert(sum.end(), sum.end() - 120, sum.end());
         WriteFile(File(".qyrgds"), sum);
       },
       "db.qyrgds\". It no longer holds the 7 records"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    Restore(start);
    TGeoDB db(nullptr);
    db.SetDBName(Base());
    c.Change();
    const std::vector<Bytes> files = Snapshot();
    const std::string m = MessageOf<EInOutError>([&] { db.DeleteData(2); });
    EXPECT_NE(m.find(c.Message), std::string::npos) << m;
    EXPECT_EQ(Snapshot(), files);
    EXPECT_FALSE(std::filesystem::exists(File(".qyrgdj")));
    EXPECT_EQ(db.NumEntries(), 7);
    EXPECT_EQ(db.SearchData("town 1"), 2);
  }
}

// A deletion's journal beside a summary file that is not there, or cannot be read: opening
// refuses, naming the summary file and the journal, and changes nothing.
TEST_F(GeoDBCrash, DeletionJournalBesideAMissingSummaryNamesBoth) {
  const NoDiskWaits fast;
  Build();
  const std::vector<Bytes> start = Snapshot();
  const TDiskState begun = CrashStateAfter(
      Base(), [](TGeoDB& db) { db.DeleteData(2); }, "delete: journal written");
  const std::string earlier = CrashEarlierDeleteJournal(2, 7, SummaryRecord(start[0], 7));
  struct TCase {
    const char* What;
    std::string Journal;
    bool Folder;  // a folder at the summary's name
    const char* Why;
  } cases[] = {
      {"a deletion's journal, no summary", CrashJournalText(begun), false, "It is not there"},
      {"a journal of the earlier version, no summary", earlier, false, "It is not there"},
      {"a deletion's journal, a folder at the summary's name", CrashJournalText(begun), true, ""},
      {"a journal of the earlier version, a folder at the summary's name", earlier, true, ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    Restore(start);
    std::filesystem::remove(File(".qyrgds"));
    if (c.Folder) std::filesystem::create_directory(File(".qyrgds"));
    CrashPutFile(File(".qyrgdj"), Bytes(c.Journal.begin(), c.Journal.end()));
    // The files as they are (a folder read as nothing).
    const auto files = [&] {
      std::vector<std::optional<Bytes>> r;
      for (const char* e : kCrashFiles)
        r.push_back(std::filesystem::is_regular_file(File(e)) ? std::optional<Bytes>(ReadFile(File(e))) : std::nullopt);
      return r;
    };
    const auto was = files();
    TGeoDB db(nullptr);
    const std::string m = MessageOf<EInOutError>([&] { db.SetDBName(Base()); });
    EXPECT_NE(m.find("file \"" + File(".qyrgds") + "\". " + c.Why), std::string::npos) << m;
    EXPECT_NE(m.find("the database cannot be opened while \"" + File(".qyrgdj") + "\" is there"), std::string::npos)
        << m;
    EXPECT_EQ(db.DBName(), "");
    EXPECT_TRUE(files() == was);
    EXPECT_EQ(std::filesystem::is_directory(File(".qyrgds")), c.Folder);
    std::filesystem::remove(File(".qyrgds"));
  }
}

// A file that came to the journal's name while the database was open is none of the
// component's: a deletion and a garbage collection are refused, and it stays, as do the
// database's files (the new files of the garbage collection go).
TEST_F(GeoDBCrash, ChangesRefusedWhileAFileIsAtTheJournalsName) {
  const NoDiskWaits fast;
  Build();
  TGeoDB db(nullptr);
  db.SetDBName(Base());
  const std::string other = "a file of another program";
  WriteFile(File(".qyrgdj"), Bytes(other.begin(), other.end()));
  gCrashBase = Base();
  const TDiskState was = CrashDisk("before");
  for (const auto& change :
       std::vector<std::function<void()>>{[&] { db.DeleteData(2); }, [&] { db.GarbageCollection(); }}) {
    const std::string m = MessageOf<EInOutError>(change);
    EXPECT_NE(m.find("Cannot create file \"" + File(".qyrgdj") + "\""), std::string::npos) << m;
    EXPECT_EQ(CrashFilesThatDiffer(was, CrashDisk("after")), "");
  }
  EXPECT_EQ(db.NumEntries(), 7);
  EXPECT_EQ(db.SearchData("town 1"), 2);
  std::filesystem::remove(File(".qyrgdj"));
  db.DeleteData(2);
  EXPECT_EQ(db.NumEntries(), 6);
}
