// Two programs on one database, each a process of its own: a change made on files that
// another program changed since they were read is refused and loses nothing; while one
// program's change runs, the others wait for it (or give up, saying so) and never take its
// journal for one that a crash left; a program that only reads goes on reading.
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <optional>

#include "geodb_test_util.h"
#include "tests/support/exception_message.h"

using namespace qyr;
using namespace gdbtest;

namespace {

// What a user reads of the database: every item's identifier, name, kind and state, and its
// points or its BLOB.
std::vector<std::string> TwoContent(TGeoDB& db) {
  std::vector<std::string> r;
  for (int32_t k = 1; k <= db.NumEntries(); ++k) {
    const TgdbData d = db.SumData(k);
    std::string s = std::to_string(d.ItemId) + " " + d.Name + " kind " + std::to_string(int(d.ItemKind)) + " state " +
                    std::to_string(d.StateFlag);
    TgdbPolygon p;
    if (db.RetrievePolygon(k, p))
      for (const TSCoords& c : p) s += " " + std::to_string(c.Latit) + "/" + std::to_string(c.Longit);
    TMetaInfo mi;
    TMemoryStream ms;
    if (db.RetrieveBLOB(k, mi, ms))
      s += " blob " + mi.Caption + " " + std::string(reinterpret_cast<const char*>(ms.Memory()), ms.Bytes().size());
    r.push_back(std::move(s));
  }
  return r;
}

std::string TwoJoined(const std::vector<std::string>& Lines) {
  std::string r;
  for (const std::string& l : Lines) r += l + "\n";
  return r;
}

// The child's side of a stop: the step it stops after, and the pipes to tell the parent and
// to wait for it.
const char* gTwoStopAt = nullptr;
int gTwoStopped = -1, gTwoGo = -1;

void TwoStopHere(const char* Step) {
  if (!gTwoStopAt || std::strcmp(Step, gTwoStopAt) != 0) return;
  gTwoStopAt = nullptr;
  char c = 1;
  if (::write(gTwoStopped, &c, 1) != 1) _exit(3);
  if (::read(gTwoGo, &c, 1) != 1) _exit(3);
}

// A second program: a child process that runs Work and answers what it returns, or
// "refused: " and the message of the library's exception that stopped it.  With StopAt it
// stops right after that step of its work (a step the database's writers report, or one the
// work reports itself by calling TwoStopHere) until the parent lets it go on.
class TwoChild {
 public:
  explicit TwoChild(const std::function<std::string()>& Work, const char* StopAt = nullptr) {
    int stopped[2], go[2], result[2];
    if (::pipe(stopped) != 0 || ::pipe(go) != 0 || ::pipe(result) != 0) std::abort();
    std::fflush(nullptr);
    FPid = ::fork();
    if (FPid == 0) {
      ::close(stopped[0]);
      ::close(go[1]);
      ::close(result[0]);
      gTwoStopped = stopped[1];
      gTwoGo = go[0];
      gTwoStopAt = StopAt;
      gdbimpl::SetStepHook(StopAt ? &TwoStopHere : nullptr);
      std::string r;
      try {
        r = Work();
      } catch (const qyr::Exception& e) {
        r = "refused: " + e.Message();
      } catch (...) {  // anything else is a failure the parent sees in the answer
        r = "failed";
      }
      for (std::size_t at = 0; at < r.size();) {
        const ssize_t n = ::write(result[1], r.data() + at, r.size() - at);
        if (n <= 0) _exit(2);
        at += static_cast<std::size_t>(n);
      }
      _exit(0);
    }
    ::close(stopped[1]);
    ::close(go[0]);
    ::close(result[1]);
    FStopped = stopped[0];
    FGo = go[1];
    FResult = result[0];
  }
  ~TwoChild() {
    if (FPid > 0) Kill();
    for (int h : {FStopped, FGo, FResult}) ::close(h);
  }
  TwoChild(const TwoChild&) = delete;
  TwoChild& operator=(const TwoChild&) = delete;

  // True once the child stopped at its step; false when it ended without reaching it.
  bool Stopped() {
    char c;
    FWaiting = ::read(FStopped, &c, 1) == 1;
    return FWaiting;
  }
  // Lets a stopped child go on, waits for its end and gives its answer.
  std::string Finish() {
    if (FWaiting) {
      const char c = 1;
      if (::write(FGo, &c, 1) != 1) ADD_FAILURE() << "the child is gone";
      FWaiting = false;
    }
    std::string r;
    char buf[4096];
    for (ssize_t n; (n = ::read(FResult, buf, sizeof buf)) > 0;) r.append(buf, static_cast<std::size_t>(n));
    int status = 0;
    ::waitpid(FPid, &status, 0);
    FPid = -1;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    return r;
  }
  // Kills the child wherever it is, as a killed program ends.
  void Kill() {
    ::kill(FPid, SIGKILL);
    int status = 0;
    ::waitpid(FPid, &status, 0);
    FPid = -1;
    FWaiting = false;
  }

 private:
  pid_t FPid = -1;
  int FStopped = -1, FGo = -1, FResult = -1;
  bool FWaiting = false;
};

// The files a change may write: the seven of the database, the journal and the two new
// files of a garbage collection.
const char* const kTwoFiles[10] = {".qyrgds", ".qyrgdd", ".qyrgi0", ".qyrgi1", ".qyrgi2",
                                   ".qyrgi3", ".qyrgi4", ".qyrgdj", ".qyrgdd.new", ".qyrgds.new"};

class GeoDBTwo : public GeoDBTest {
 protected:
  void SetUp() override {
    // Nothing here stops the computer; and a program that finds the lock held gives up at
    // once, unless a test lets it wait.
    gdbimpl::SetSyncToDisk(false);
    gdbimpl::SetLockWait(0);
  }
  void TearDown() override {
    gdbimpl::SetStepHook(nullptr);
    gdbimpl::SetLockWait(10000);
    gdbimpl::SetSyncToDisk(true);
  }
  // Four towns, a river whose first points no item refers to any more (a garbage
  // collection moves the payloads), a BLOB and a lake.
  void Build() {
    TGeoDB db(nullptr);
    db.SetDBName(Base());
    for (int i = 1; i <= 4; ++i) db.AddTown("town " + std::to_string(i), 45000, i, {float(i), float(i)}, 0, 1, 0);
    db.AddRiver("river", Poly({{1, 1}, {2, 3}}), 45001, 0, 0, 0, 0, 0, 0, 2, 0);
    TMetaInfo mi;
    mi.Caption = "caption";
    db.AddBLOB("blob", 45002, 0, 1, 2, 3, 4, 0, 3, 0, mi, "the BLOB's data", 15);
    db.AddLake("lake", Poly({{10, 10}, {11, 12}, {12, 10}}), 45003, 0, 0, 0, 0, 0, 0, 4, 0);
    db.ReplaceRiver(5, "river", Poly({{20, 21}, {22, 23}, {21, 25}}), 45004, 0, 0, 0, 0, 0, 0, 2, 0);
  }
  void Restore(const std::vector<Bytes>& Files) {
    for (int i = 0; i < 7; ++i) {
      std::filesystem::remove(File(kExt[i]));
      WriteFile(File(kExt[i]), Files[static_cast<std::size_t>(i)]);
    }
    for (const char* e : {".qyrgdj", ".qyrgdd.new", ".qyrgds.new"}) std::filesystem::remove(File(e));
  }
  // The ten files a change may write, each with its content or as not there.
  std::vector<std::optional<Bytes>> Disk() const {
    std::vector<std::optional<Bytes>> r;
    for (const char* e : kTwoFiles)
      r.push_back(std::filesystem::exists(File(e)) ? std::optional<Bytes>(ReadFile(File(e))) : std::nullopt);
    return r;
  }
  std::vector<std::string> Content() {
    TGeoDB db(nullptr);
    db.SetDBName(Base());
    return TwoContent(db);
  }
  // Every item under its identifier, each coordinate index holding every item once.
  void ExpectSound() {
    TGeoDB db(nullptr);
    db.SetDBName(Base());
    for (int32_t k = 1; k <= db.NumEntries(); ++k) EXPECT_EQ(db.SearchForItemID(db.SumData(k).ItemId), k);
    std::vector<int> seen(static_cast<std::size_t>(db.NumEntries()) + 1, 0);
    for (int32_t i = 1; i <= db.NumEntries(); ++i) ++seen[static_cast<std::size_t>(db.IxLatLow(i).index)];
    for (int32_t k = 1; k <= db.NumEntries(); ++k) EXPECT_EQ(seen[static_cast<std::size_t>(k)], 1) << k;
  }
  std::string Changed() const { return "Cannot change the database \"" + Base() + "\": another program changed it"; }
  std::string Changing(const char* What) const {
    return std::string("Cannot ") + What + " the database \"" + Base() + "\": another program is changing it";
  }
};

// A change of each kind, made by a program on a database that it opened and that another
// program changed since: it is refused with the library's exception, which names the
// database and says so, and changes no file.  Nothing that either program was told was done
// is lost: opened again, the database holds what the other program saw after its change,
// this program's earlier changes included (also those that LazyWrite held back).
TEST_F(GeoDBTwo, AChangeOnFilesAnotherProgramChangedIsRefusedAndLosesNothing) {
  Build();
  const std::vector<Bytes> start = Snapshot();
  TMetaInfo mi;
  mi.Caption = "changed";
  struct TChange {
    const char* What;
    std::function<void(TGeoDB&)> Do;
  };
  const TChange theirs[] = {
      {"adds a town", [](TGeoDB& db) { db.AddTown("their town", 45010, 0, {5, 5}, 0, 1, 0); }},
      {"deletes an item", [](TGeoDB& db) { db.DeleteData(2); }},
      {"collects garbage", [](TGeoDB& db) { db.GarbageCollection(); }},
      {"renames an item",
       [](TGeoDB& db) {
         TgdbData d = db.SumData(1);
         d.Name = "theirs";
         db.UpdateBasicData(1, d);
       }},
      {"deletes two items under LazyWrite",
       [](TGeoDB& db) {
         db.SetLazyWrite(true);
         db.DeleteData(1);
         db.DeleteData(3);
       }},
      {"changes the description", [](TGeoDB& db) { db.SetDescription("theirs"); }},
  };
  struct TOurs {
    const char* What;
    std::function<void(TGeoDB&)> Before;  // made before the other program's change
    std::function<void(TGeoDB&)> Do;      // refused
  };
  const TOurs ours[] = {
      {"adding a town", nullptr, [](TGeoDB& db) { db.AddTown("our town", 45020, 0, {6, 6}, 0, 1, 0); }},
      {"adding a river under LazyWrite after an add",
       [](TGeoDB& db) {
         db.SetLazyWrite(true);
         db.AddTown("our first town", 45020, 0, {6, 6}, 0, 1, 0);
       },
       [](TGeoDB& db) { db.AddRiver("our river", Poly({{7, 7}, {8, 8}}), 45021, 0, 0, 0, 0, 0, 0, 2, 0); }},
      {"replacing an item", nullptr, [](TGeoDB& db) { db.ReplaceTown(4, "replaced", 45022, 0, {9, 9}, 0, 1, 0); }},
      {"UpdateBasicData",
       nullptr,
       [](TGeoDB& db) {
         TgdbData d = db.SumData(3);
         d.Name = "ours";
         db.UpdateBasicData(3, d);
       }},
      {"UpdateMetaInfo", nullptr, [&](TGeoDB& db) { db.UpdateMetaInfo(6, mi); }},
      {"deleting an item", nullptr, [](TGeoDB& db) { db.DeleteData(3); }},
      {"deleting the last item", nullptr, [](TGeoDB& db) { db.DeleteData(db.NumEntries()); }},
      {"deleting under LazyWrite after a deletion",
       [](TGeoDB& db) {
         db.SetLazyWrite(true);
         db.DeleteData(4);
       },
       [](TGeoDB& db) { db.DeleteData(1); }},
      {"setting the description", nullptr, [](TGeoDB& db) { db.SetDescription("ours"); }},
      {"setting the revision", nullptr, [](TGeoDB& db) { db.SetRevision(7); }},
      {"collecting garbage", nullptr, [](TGeoDB& db) { db.GarbageCollection(); }},
      {"rebuilding the indexes", nullptr, [](TGeoDB& db) { db.RecalcIndexes(); }},
      {"saving an index", nullptr, [](TGeoDB& db) { db.SaveIndex(3); }},
  };
  for (const TChange& t : theirs) {
    for (const TOurs& o : ours) {
      SCOPED_TRACE(std::string("another program ") + t.What + ", then " + o.What);
      Restore(start);
      TGeoDB db(nullptr);
      db.SetDBName(Base());
      if (o.Before) o.Before(db);
      const std::string seen = TwoChild([&] {
                                 TGeoDB other(nullptr);
                                 other.SetDBName(Base());
                                 t.Do(other);
                                 other.SetDBName("");
                                 TGeoDB again(nullptr);
                                 again.SetDBName(Base());
                                 return TwoJoined(TwoContent(again));
                               }).Finish();
      ASSERT_EQ(seen.find("refused"), std::string::npos) << seen;
      const auto disk = Disk();
      const int32_t n = db.NumEntries();
      const std::string m = MessageOf<EInOutError>([&] { o.Do(db); });
      EXPECT_NE(m.find(Changed()), std::string::npos) << m;
      EXPECT_TRUE(Disk() == disk);
      EXPECT_EQ(db.NumEntries(), n);
      db.SetDBName("");
      EXPECT_TRUE(Disk() == disk);
      EXPECT_EQ(TwoJoined(Content()), seen);
      EXPECT_FALSE(std::filesystem::exists(File(".qyrgdj")));
      // Opened again, the program's changes go through.
      db.SetDBName(Base());
      EXPECT_NO_THROW(o.Do(db));
    }
  }
}

// A program stopped right after each step of a change, holding the lock: another program
// does not open the database (it would wait a while, here not at all, and then refuses,
// saying that another program is changing it) and changes no file, the journal of the
// running change included; its changes on the database it opened before are refused the
// same way.  Once the change is complete they are refused because the files changed, and
// the database opens with that change made.
TEST_F(GeoDBTwo, AChangeInProgressKeepsOtherProgramsOut) {
  Build();
  const std::vector<Bytes> start = Snapshot();
  struct TCase {
    const char* What;
    std::function<void(TGeoDB&)> Do;
    std::vector<const char*> Steps;
  } cases[] = {
      {"adding a town",
       [](TGeoDB& db) { db.AddTown("their town", 45010, 0, {5, 5}, 0, 1, 0); },
       {"add: system record written", "add: summary record written", "index saved"}},
      {"adding a polygon",
       [](TGeoDB& db) { db.AddRoad("their road", Poly({{1, 2}, {3, 4}}), 45011, 0, 0, 0, 0, 0, 0, 1, 0); },
       {"add: payload written"}},
      {"replacing an item",
       [](TGeoDB& db) { db.ReplaceLake(7, "their lake", Poly({{5, 5}, {6, 6}, {5, 7}}), 45012, 0, 0, 0, 0, 0, 0, 4, 0); },
       {"replace: payload written", "replace: summary record written"}},
      {"deleting an item",
       [](TGeoDB& db) { db.DeleteData(2); },
       {"delete: journal written", "delete: last record moved", "delete: summary cut", "delete: journal removed"}},
      {"deleting under LazyWrite",
       [](TGeoDB& db) {
         db.SetLazyWrite(true);
         db.DeleteData(2);
       },
       {"delete: journal written", "delete: last record moved", "delete: summary cut"}},
      {"collecting garbage",
       [](TGeoDB& db) { db.GarbageCollection(); },
       {"pack: new summary written", "pack: journal written", "pack: data file renamed", "pack: summary renamed",
        "pack: journal removed"}},
  };
  for (const TCase& c : cases) {
    for (const char* step : c.Steps) {
      SCOPED_TRACE(std::string(c.What) + ", stopped after \"" + step + "\"");
      Restore(start);
      TGeoDB mine(nullptr);
      mine.SetDBName(Base());
      TwoChild child(
          [&] {
            TGeoDB other(nullptr);
            other.SetDBName(Base());
            c.Do(other);
            other.SetDBName("");
            TGeoDB again(nullptr);
            again.SetDBName(Base());
            return TwoJoined(TwoContent(again));
          },
          step);
      ASSERT_TRUE(child.Stopped());
      const auto disk = Disk();
      {
        TGeoDB opening(nullptr);
        const std::string m = MessageOf<EInOutError>([&] { opening.SetDBName(Base()); });
        EXPECT_NE(m.find(Changing("open")), std::string::npos) << m;
        EXPECT_EQ(opening.DBName(), "");
      }
      std::string m = MessageOf<EInOutError>([&] { mine.AddTown("mine", 45020, 0, {6, 6}, 0, 1, 0); });
      EXPECT_NE(m.find(Changing("change")), std::string::npos) << m;
      m = MessageOf<EInOutError>([&] { mine.DeleteData(1); });
      EXPECT_NE(m.find(Changing("change")), std::string::npos) << m;
      EXPECT_TRUE(Disk() == disk);
      const std::string seen = child.Finish();
      ASSERT_EQ(seen.find("refused"), std::string::npos) << seen;
      m = MessageOf<EInOutError>([&] { mine.DeleteData(1); });
      EXPECT_NE(m.find(Changed()), std::string::npos) << m;
      EXPECT_EQ(TwoJoined(Content()), seen);
      EXPECT_FALSE(std::filesystem::exists(File(".qyrgdj")));
      ExpectSound();
    }
  }
}

// Opening waits for a change in progress and then reads its result: one program is stopped
// in the middle of a deletion; another, opening meanwhile, waits (it reports that it does)
// until the first has finished, and then reads the database with the deletion made.
TEST_F(GeoDBTwo, OpeningWaitsForAChangeToEnd) {
  Build();
  const auto content = [](const char* Base) {
    TGeoDB db(nullptr);
    db.SetDBName(Base);
    return TwoJoined(TwoContent(db));
  };
  TwoChild deleting(
      [&] {
        TGeoDB db(nullptr);
        db.SetDBName(Base());
        db.DeleteData(2);
        db.SetDBName("");
        return content(Base().c_str());
      },
      "delete: last record moved");
  ASSERT_TRUE(deleting.Stopped());
  TwoChild opening(
      [&] {
        gdbimpl::SetLockWait(600000);
        return content(Base().c_str());
      },
      "waiting for another program's change");
  ASSERT_TRUE(opening.Stopped());
  const std::string deleted = deleting.Finish();
  ASSERT_EQ(deleted.find("refused"), std::string::npos) << deleted;
  EXPECT_EQ(opening.Finish(), deleted);
  EXPECT_EQ(TwoJoined(Content()), deleted);
}

// The journal that deletions keep while LazyWrite is set, between two deletions of a running
// program: another program opens the database with the deletions made and leaves that
// journal alone; a change it makes then goes through, and the first program's next change is
// refused.  Killed there instead, the first program leaves the journal, which the next
// opening completes (nothing is left to do) and removes.
TEST_F(GeoDBTwo, AJournalKeptByARunningProgramIsLeftAlone) {
  Build();
  const std::vector<Bytes> start = Snapshot();
  for (const bool killed : {false, true}) {
    SCOPED_TRACE(killed ? "the first program killed between its deletions" : "both programs change");
    Restore(start);
    TwoChild first(
        [&] {
          TGeoDB db(nullptr);
          db.SetDBName(Base());
          db.SetLazyWrite(true);
          db.DeleteData(2);
          TwoStopHere("between deletions");
          db.DeleteData(1);
          return std::string("deleted again");
        },
        "between deletions");
    ASSERT_TRUE(first.Stopped());
    ASSERT_TRUE(std::filesystem::exists(File(".qyrgdj")));
    const Bytes journal = ReadFile(File(".qyrgdj"));
    if (killed) {
      first.Kill();
      const std::vector<std::string> after = Content();
      EXPECT_EQ(after.size(), 6u);
      EXPECT_FALSE(std::filesystem::exists(File(".qyrgdj")));
      ExpectSound();
      continue;
    }
    TGeoDB second(nullptr);
    second.SetDBName(Base());
    EXPECT_EQ(second.NumEntries(), 6);
    EXPECT_EQ(ReadFile(File(".qyrgdj")), journal);
    const std::vector<std::string> afterFirst = TwoContent(second);
    second.DeleteData(1);
    std::vector<std::string> expected = afterFirst;
    expected[0] = expected.back();
    expected.pop_back();
    const std::string answer = first.Finish();
    EXPECT_NE(answer.find(Changed()), std::string::npos) << answer;
    second.SetDBName("");
    EXPECT_EQ(Content(), expected);
    EXPECT_FALSE(std::filesystem::exists(File(".qyrgdj")));
    ExpectSound();
  }
}

// A program that only reads goes on reading what it opened while another program adds,
// deletes and collects garbage (which puts a new data file in place of the one it reads).
TEST_F(GeoDBTwo, AProgramThatOnlyReadsGoesOnReading) {
  Build();
  TGeoDB reader(nullptr);
  reader.SetDBName(Base());
  const std::vector<std::string> before = TwoContent(reader);
  // Read once before the other program's changes and once after, whatever was cached.
  for (int pass = 0; pass < 2; ++pass) {
    const std::string answer = TwoChild([&] {
                                 TGeoDB db(nullptr);
                                 db.SetDBName(Base());
                                 db.AddTown("new town", 45030, 0, {3, 3}, 0, 1, 0);
                                 db.DeleteData(1);
                                 db.GarbageCollection();
                                 db.AddBLOB("new blob", 45031, 0, 0, 1, 0, 1, 0, 3, 0, TMetaInfo(), "abc", 3);
                                 return std::string("done");
                               }).Finish();
    ASSERT_EQ(answer, "done");
    EXPECT_EQ(TwoContent(reader), before);
  }
  const std::vector<std::string> now = Content();
  EXPECT_EQ(now.size(), before.size() + 2);
}

// Puts something at Name that is no file: a FIFO, a socket or a folder.
void MakeNonFile(const std::string& Name, char Kind) {
  std::filesystem::remove_all(Name);
  if (Kind == 'p') {
    ASSERT_EQ(::mkfifo(Name.c_str(), 0666), 0) << std::strerror(errno);
  } else if (Kind == 's') {
    const int h = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(h, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    ASSERT_LT(Name.size(), sizeof a.sun_path);
    std::memcpy(a.sun_path, Name.c_str(), Name.size() + 1);
    ASSERT_EQ(::bind(h, reinterpret_cast<const sockaddr*>(&a), sizeof a), 0) << std::strerror(errno);
    ::close(h);  // the socket file stays
  } else {
    std::filesystem::create_directory(Name);
  }
}

// Whatever anyone does to the lock file between a program's operations, the program goes
// on: a change is made when the stamp it knows is still there, and is otherwise refused
// with the library's exception, which says why, changing no file; what the program changed
// before is kept, and opened again (with a sound lock file) the database takes changes.
TEST_F(GeoDBTwo, OutsideChangesToTheLockFileCrashNothingAndLoseNothing) {
  Build();
  const std::vector<Bytes> start = Snapshot();
  const std::string lock = File(".qyrgdl");
  const std::string lost = "its lock file \"" + lock + "\" was cut, removed or replaced";
  struct TOutside {
    const char* What;
    std::function<void()> Do;
    std::string Says;  // empty: the change is made
  };
  const TOutside outside[] = {
      {"cut to 0 bytes", [&] { std::filesystem::resize_file(lock, 0); }, lost},
      {"cut into the stamp", [&] { std::filesystem::resize_file(lock, 5); }, lost},
      {"cut behind the stamp", [&] { std::filesystem::resize_file(lock, 12); }, ""},
      {"grown", [&] { std::filesystem::resize_file(lock, 4096); }, ""},
      {"removed", [&] { std::filesystem::remove(lock); }, lost},
      {"replaced by a copy",
       [&] {
         std::filesystem::copy_file(lock, lock + ".copy");
         std::filesystem::rename(lock + ".copy", lock);
       },
       lost},
      {"replaced by a FIFO", [&] { MakeNonFile(lock, 'p'); }, "It is a FIFO (a named pipe), not a file"},
      {"replaced by a socket", [&] { MakeNonFile(lock, 's'); }, "It is a socket, not a file"},
      {"replaced by a folder", [&] { MakeNonFile(lock, 'd'); }, "It is a folder, not a file"},
  };
  struct TOurs {
    const char* What;
    std::function<void(TGeoDB&)> Before;
    std::function<void(TGeoDB&)> Do;
  };
  const TOurs ours[] = {
      {"adding a town", nullptr, [](TGeoDB& db) { db.AddTown("our town", 45020, 0, {6, 6}, 0, 1, 0); }},
      {"deleting under LazyWrite after an add",
       [](TGeoDB& db) {
         db.SetLazyWrite(true);
         db.AddTown("our first town", 45020, 0, {6, 6}, 0, 1, 0);
       },
       [](TGeoDB& db) { db.DeleteData(2); }},
      {"collecting garbage", nullptr, [](TGeoDB& db) { db.GarbageCollection(); }},
  };
  for (const TOutside& t : outside) {
    for (const TOurs& o : ours) {
      SCOPED_TRACE(std::string("the lock file ") + t.What + ", then " + o.What);
      Restore(start);
      std::filesystem::remove_all(lock);
      std::vector<std::string> expected;
      {
        TGeoDB db(nullptr);
        db.SetDBName(Base());
        if (o.Before) o.Before(db);
        t.Do();
        if (t.Says.empty()) {
          EXPECT_NO_THROW(o.Do(db));
        } else {
          const auto disk = Disk();
          const std::vector<std::string> before = TwoContent(db);
          // A refused change writes nothing, into the lock file neither (a file cut short
          // stays so).
          const bool lockIsFile = std::filesystem::is_regular_file(std::filesystem::symlink_status(lock));
          const Bytes lockBytes = lockIsFile ? ReadFile(lock) : Bytes();
          const std::string m = MessageOf<EInOutError>([&] { o.Do(db); });
          EXPECT_NE(m.find(t.Says), std::string::npos) << m;
          EXPECT_NE(m.find(lock), std::string::npos) << m;
          EXPECT_TRUE(Disk() == disk);
          if (lockIsFile) {
            EXPECT_EQ(ReadFile(lock), lockBytes);
          }
          EXPECT_EQ(TwoContent(db), before);
          // Refused again: the lock file put back does not tell what happened meanwhile.
          std::filesystem::remove_all(lock);
          EXPECT_THROW(o.Do(db), EInOutError);
          EXPECT_TRUE(Disk() == disk);
        }
        expected = TwoContent(db);
        EXPECT_NO_THROW(db.SetDBName(""));
      }
      std::filesystem::remove_all(lock);
      EXPECT_EQ(Content(), expected);
      ExpectSound();
      TGeoDB db(nullptr);
      db.SetDBName(Base());
      EXPECT_NO_THROW(o.Do(db));
    }
  }
}

// Something that is no file at the lock file's name: the database opens and reads, and a
// change is refused with a message that says what is there, changing nothing.
TEST_F(GeoDBTwo, ALockFileThatIsNoFileIsRefusedSayingWhatItIs) {
  Build();
  const std::string lock = File(".qyrgdl");
  const std::pair<char, const char*> kinds[] = {
      {'p', "It is a FIFO (a named pipe), not a file"},
      {'s', "It is a socket, not a file"},
      {'d', "It is a folder, not a file"},
  };
  for (const auto& [kind, says] : kinds) {
    SCOPED_TRACE(says);
    MakeNonFile(lock, kind);
    const std::vector<Bytes> files = Snapshot();
    TGeoDB db(nullptr);
    db.SetDBName(Base());
    EXPECT_EQ(db.NumEntries(), 7);
    const std::string m = MessageOf<EInOutError>([&] { db.AddTown("our town", 45020, 0, {6, 6}, 0, 1, 0); });
    EXPECT_EQ(m, "Cannot create file \"" + lock + "\". " + says);
    EXPECT_EQ(Snapshot(), files);
  }
  std::filesystem::remove_all(lock);
}

// A symbolic link at the lock file's name, put there before the database was opened or
// after: it is never followed.  The file or folder it points to stays as it was (a file
// that a link to nowhere names is not made), and so do the database's files; a change is
// refused saying that a link is there.  Indexes that LazyWrite held back are not saved
// when it ends.  Once the link is gone, the database opened again takes changes.
TEST_F(GeoDBTwo, ALinkAtTheLockFilesNameIsNeverFollowed) {
  Build();
  const std::vector<Bytes> start = Snapshot();
  const std::string lock = File(".qyrgdl");
  const std::string link = "It is a symbolic link, not a file";
  struct TTarget {
    const char* What;
    std::function<std::string()> Make;  // makes what the link points to, answers its name
  };
  const TTarget targets[] = {
      {"a short file",
       [&] {
         WriteFile(Path("secret"), {'a', 'b', 'c'});
         std::filesystem::permissions(Path("secret"),
                                      std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
         return Path("secret");
       }},
      {"a long file",
       [&] {
         WriteFile(Path("long"), Bytes(64, 'x'));
         return Path("long");
       }},
      {"the lock file itself under another name",
       [&] {
         std::filesystem::rename(lock, Path("moved"));
         return Path("moved");
       }},
      {"nothing", [&] { return Path("nowhere"); }},
      {"a folder",
       [&] {
         std::filesystem::create_directory(Path("folder"));
         return Path("folder");
       }},
  };
  struct TMoment {
    const char* What;
    bool BeforeOpening;
    std::function<void(TGeoDB&)> Before;  // made before the link is put there
    std::function<void(TGeoDB&)> Do;
    const char* Says;  // the refusal's beginning; none: nothing is raised
  };
  const TMoment moments[] = {
      {"put there before opening, then adding a town", true, nullptr,
       [](TGeoDB& db) { db.AddTown("our town", 45020, 0, {6, 6}, 0, 1, 0); }, "Cannot create file"},
      {"put there after opening, then adding a town", false, nullptr,
       [](TGeoDB& db) { db.AddTown("our town", 45020, 0, {6, 6}, 0, 1, 0); }, "Cannot open file"},
      {"put there after an add under LazyWrite, then adding a town (and closing)", false,
       [](TGeoDB& db) {
         db.SetLazyWrite(true);
         db.AddTown("our town", 45020, 0, {6, 6}, 0, 1, 0);
       },
       [](TGeoDB& db) { db.AddTown("our second town", 45021, 0, {6, 7}, 0, 1, 0); }, "Cannot open file"},
      {"put there after an add under LazyWrite, then switching it off", false,
       [](TGeoDB& db) {
         db.SetLazyWrite(true);
         db.AddTown("our town", 45020, 0, {6, 6}, 0, 1, 0);
       },
       [](TGeoDB& db) { db.SetLazyWrite(false); }, nullptr},
  };
  for (const TTarget& t : targets) {
    for (const TMoment& o : moments) {
      SCOPED_TRACE(std::string("a link to ") + t.What + " " + o.What);
      Restore(start);
      std::filesystem::remove_all(lock);
      for (const char* n : {"secret", "long", "moved", "nowhere", "folder"}) std::filesystem::remove_all(Path(n));
      {  // a lock file with a stamp, as a program leaves it
        TGeoDB made(nullptr);
        made.SetDBName(Base());
      }
      TGeoDB db(nullptr);
      std::string target;
      bool targetThere = false;
      Bytes targetBytes;
      const auto putLink = [&] {
        target = t.Make();
        std::filesystem::remove(lock);
        std::filesystem::create_symlink(target, lock);
        targetThere = std::filesystem::exists(std::filesystem::symlink_status(target));
        if (std::filesystem::is_regular_file(target)) targetBytes = ReadFile(target);
      };
      if (o.BeforeOpening) putLink();
      db.SetDBName(Base());
      EXPECT_EQ(db.NumEntries(), 7);
      if (o.Before) o.Before(db);
      if (!o.BeforeOpening) putLink();
      const auto disk = Disk();
      if (o.Says) {
        const std::string m = MessageOf<EInOutError>([&] { o.Do(db); });
        EXPECT_EQ(m, std::string(o.Says) + " \"" + lock + "\". " + link);
        // And every later change, saying the same.
        EXPECT_EQ(MessageOf<EInOutError>([&] { db.SetDescription("ours"); }),
                  "Cannot create file \"" + lock + "\". " + link);
      } else {
        EXPECT_NO_THROW(o.Do(db));
      }
      EXPECT_TRUE(Disk() == disk);
      EXPECT_EQ(std::filesystem::exists(std::filesystem::symlink_status(target)), targetThere);
      if (std::filesystem::is_regular_file(target)) {
        EXPECT_EQ(ReadFile(target), targetBytes);
      }
      if (std::filesystem::is_directory(target)) {
        EXPECT_TRUE(std::filesystem::is_empty(target));
      }
      EXPECT_TRUE(std::filesystem::is_symlink(lock));
      EXPECT_EQ(std::filesystem::read_symlink(lock), target);
      db.SetDBName("");
      EXPECT_TRUE(Disk() == disk);
      std::filesystem::remove(lock);
      ExpectSound();
      db.SetDBName(Base());
      EXPECT_NO_THROW(db.AddTown("later town", 45030, 0, {7, 7}, 0, 1, 0));
    }
  }
  for (const char* n : {"secret", "long", "moved", "nowhere", "folder"}) std::filesystem::remove_all(Path(n));
}

// A program whose lock file was briefly replaced (by something that is no file, or a link)
// has its next change refused.  Meanwhile another program opens the database, with a lock
// file of its own, and adds two items; then the old lock file is put back, holding the
// stamp the first program knows.  The first program's changes stay refused until it opens
// the database again, and the other program's items are kept.
TEST_F(GeoDBTwo, AProgramThatLostItsLockFileTakesNoChangeUntilItOpensAgain) {
  Build();
  const std::vector<Bytes> start = Snapshot();
  const std::string lock = File(".qyrgdl"), kept = Path("kept.qyrgdl");
  const std::string lost =
      "Cannot change the database \"" + Base() + "\": its lock file \"" + lock + "\" was cut, removed or replaced";
  struct TMeanwhile {
    const char* What;
    std::function<void()> Put;
  };
  const TMeanwhile meanwhile[] = {
      {"a folder", [&] { MakeNonFile(lock, 'd'); }},
      {"a FIFO", [&] { MakeNonFile(lock, 'p'); }},
      {"a socket", [&] { MakeNonFile(lock, 's'); }},
      {"a link to nowhere", [&] { std::filesystem::create_symlink(Path("nowhere"), lock); }},
      {"a link to the old lock file", [&] { std::filesystem::create_symlink(kept, lock); }},
  };
  struct TOurs {
    const char* What;
    std::function<void(TGeoDB&)> Do;
  };
  const TOurs ours[] = {
      {"adding a town", [](TGeoDB& db) { db.AddTown("our town", 45020, 0, {6, 6}, 0, 1, 0); }},
      {"deleting an item", [](TGeoDB& db) { db.DeleteData(2); }},
      {"collecting garbage", [](TGeoDB& db) { db.GarbageCollection(); }},
      {"setting the description", [](TGeoDB& db) { db.SetDescription("ours"); }},
  };
  for (const TMeanwhile& t : meanwhile) {
    for (const TOurs& o : ours) {
      SCOPED_TRACE(std::string("the lock file replaced by ") + t.What + ", then " + o.What);
      Restore(start);
      std::filesystem::remove_all(lock);
      TGeoDB db(nullptr);
      db.SetDBName(Base());
      std::filesystem::rename(lock, kept);
      t.Put();
      EXPECT_THROW(db.AddTown("refused town", 45020, 0, {6, 6}, 0, 1, 0), EInOutError);
      std::filesystem::remove_all(lock);
      {
        TGeoDB other(nullptr);
        other.SetDBName(Base());
        other.AddTown("their first town", 45010, 0, {5, 5}, 0, 1, 0);
        other.AddTown("their second town", 45011, 0, {5, 6}, 0, 1, 0);
      }
      const std::vector<std::string> theirs = Content();
      ASSERT_EQ(theirs.size(), 9u);
      std::filesystem::rename(kept, lock);
      const Bytes lockBytes = ReadFile(lock);
      const auto disk = Disk();
      const std::string m = MessageOf<EInOutError>([&] { o.Do(db); });
      EXPECT_EQ(m.rfind(lost, 0), 0u) << m;
      EXPECT_THROW(o.Do(db), EInOutError);
      EXPECT_TRUE(Disk() == disk);
      EXPECT_EQ(ReadFile(lock), lockBytes);
      EXPECT_EQ(Content(), theirs);
      // Opened again, it sees the other program's items and takes changes.
      db.SetDBName(Base());
      EXPECT_EQ(TwoContent(db), theirs);
      EXPECT_NO_THROW(o.Do(db));
      db.SetDBName("");
      const std::vector<std::string> now = Content();
      for (const std::string& item : {theirs[7], theirs[8]})
        EXPECT_NE(std::find(now.begin(), now.end(), item), now.end()) << item;
      ExpectSound();
    }
  }
}

// A change that is refused, or fails before it writes, changes no file of the database:
// the files, the lock file's stamp and a journal that deletions kept under LazyWrite all
// stay, and the program's view too, so that another program that opened the database goes
// on changing it.
TEST_F(GeoDBTwo, AChangeThatFailsBeforeItWritesChangesNothing) {
  Build();
  const std::vector<Bytes> start = Snapshot();
  const std::string lock = File(".qyrgdl"), journal = File(".qyrgdj"), aside = Path("aside");
  // A folder at the name of one of the database's files, the file kept aside meanwhile.
  const auto folderAt = [&](const char* Ext) {
    return [&, Ext] {
      std::filesystem::rename(File(Ext), aside);
      std::filesystem::create_directory(File(Ext));
    };
  };
  const auto fileBack = [&](const char* Ext) {
    return [&, Ext] {
      std::filesystem::remove(File(Ext));
      std::filesystem::rename(aside, File(Ext));
    };
  };
  const auto fileAtJournal = [&] { WriteFile(journal, {'x'}); };
  const auto noJournal = [&] { std::filesystem::remove(journal); };
  Bytes dataBytes;
  TMetaInfo mi;
  mi.Caption = "ours";
  struct TCase {
    const char* What;
    std::function<void()> Put;   // makes the change fail
    std::function<void()> Undo;  // takes back what Put did
    std::function<void(TGeoDB&)> Do;
    const char* Says;  // part of the refusal
    bool Keeping;      // also tried while the program keeps the journal of its deletions
  };
  const TCase cases[] = {
      {"collecting garbage, a payload cut off the data file",
       [&] {
         dataBytes = ReadFile(File(".qyrgdd"));
         std::filesystem::resize_file(File(".qyrgdd"), dataBytes.size() - 1);
       },
       [&] { WriteFile(File(".qyrgdd"), dataBytes); }, [](TGeoDB& db) { db.GarbageCollection(); },
       "lies outside the file", true},
      {"collecting garbage, a folder at the new data file's name",
       [&] { std::filesystem::create_directory(File(".qyrgdd.new")); },
       [&] { std::filesystem::remove(File(".qyrgdd.new")); }, [](TGeoDB& db) { db.GarbageCollection(); },
       ".qyrgdd.new", true},
      {"collecting garbage, a folder at the new summary's name",
       [&] { std::filesystem::create_directory(File(".qyrgds.new")); },
       [&] { std::filesystem::remove(File(".qyrgds.new")); }, [](TGeoDB& db) { db.GarbageCollection(); },
       ".qyrgds.new", true},
      {"collecting garbage, a file at the journal's name", fileAtJournal, noJournal,
       [](TGeoDB& db) { db.GarbageCollection(); }, ".qyrgdj\". File exists", false},
      {"deleting an item, a file at the journal's name", fileAtJournal, noJournal,
       [](TGeoDB& db) { db.DeleteData(3); }, ".qyrgdj\". File exists", false},
      {"setting the description, a folder at the data file's name", folderAt(".qyrgdd"), fileBack(".qyrgdd"),
       [](TGeoDB& db) { db.SetDescription("ours"); }, "SetDescription: cannot open database.", true},
      {"UpdateMetaInfo, a folder at the data file's name", folderAt(".qyrgdd"), fileBack(".qyrgdd"),
       [&](TGeoDB& db) { db.UpdateMetaInfo(db.SearchData("blob"), mi); }, ".qyrgdd", true},
      {"UpdateBasicData, a folder at the summary's name", folderAt(".qyrgds"), fileBack(".qyrgds"),
       [](TGeoDB& db) {
         TgdbData d = db.SumData(1);
         d.Name = "ours";
         db.UpdateBasicData(1, d);
       },
       ".qyrgds", true},
      // (Under LazyWrite adding and replacing write to the summary they keep open.)
      {"replacing an item, a folder at the summary's name", folderAt(".qyrgds"), fileBack(".qyrgds"),
       [](TGeoDB& db) { db.ReplaceTown(1, "replaced", 45022, 0, {9, 9}, 0, 1, 0); }, ".qyrgds", false},
      {"adding a town, a folder at the summary's name", folderAt(".qyrgds"), fileBack(".qyrgds"),
       [](TGeoDB& db) { db.AddTown("our town", 45020, 0, {6, 6}, 0, 1, 0); }, ".qyrgds", false},
      {"adding a river, a folder at the summary's name", folderAt(".qyrgds"), fileBack(".qyrgds"),
       [](TGeoDB& db) { db.AddRiver("our river", Poly({{7, 7}, {8, 8}}), 45021, 0, 0, 0, 0, 0, 0, 2, 0); }, ".qyrgds",
       false},
  };
  for (const TCase& c : cases) {
    for (const bool keeping : {false, true}) {
      if (keeping && !c.Keeping) continue;
      SCOPED_TRACE(std::string(c.What) + (keeping ? ", deletions' journal kept" : ""));
      Restore(start);
      std::filesystem::remove_all(lock);
      for (const char* e : {".qyrgdd.new", ".qyrgds.new"}) std::filesystem::remove_all(File(e));
      TGeoDB db(nullptr);
      db.SetDBName(Base());
      if (keeping) {
        db.SetLazyWrite(true);
        db.DeleteData(2);
        ASSERT_TRUE(std::filesystem::exists(journal));
      }
      TGeoDB other(nullptr);
      other.SetDBName(Base());
      const std::vector<Bytes> files = Snapshot();
      const Bytes lockBytes = ReadFile(lock);
      const Bytes journalBytes = keeping ? ReadFile(journal) : Bytes();
      const std::vector<std::string> view = TwoContent(db);
      const std::string description = db.Description();
      c.Put();
      const std::string m = MessageOf<qyr::Exception>([&] { c.Do(db); });
      EXPECT_NE(m.find(c.Says), std::string::npos) << m;
      c.Undo();
      EXPECT_EQ(Snapshot(), files);
      EXPECT_EQ(ReadFile(lock), lockBytes);
      EXPECT_EQ(std::filesystem::exists(journal), keeping);
      if (keeping) {
        EXPECT_EQ(ReadFile(journal), journalBytes);
      }
      for (const char* e : {".qyrgdd.new", ".qyrgds.new"}) EXPECT_FALSE(std::filesystem::exists(File(e))) << e;
      EXPECT_EQ(TwoContent(db), view);
      EXPECT_EQ(db.Description(), description);
      // The other program's change goes through: nothing told it that the files changed.
      EXPECT_NO_THROW(other.AddTown("their town", 45010, 0, {5, 5}, 0, 1, 0));
      EXPECT_FALSE(std::filesystem::exists(journal));
    }
  }
}

// Rebuilding and saving the indexes change nothing that another program reads back: it
// reads the index files only when it opens the database, and they hold what the summary
// holds.  The stamp stays, and a program that opened the database before goes on changing
// it; opened again, the database finds every item through its indexes.
TEST_F(GeoDBTwo, SavingTheIndexesLeavesOtherProgramsGoingOn) {
  Build();
  const std::vector<Bytes> start = Snapshot();
  const std::string lock = File(".qyrgdl");
  struct TStep {
    const char* What;
    std::function<void(TGeoDB&)> Do;
  };
  const TStep saves[] = {
      {"rebuilding the indexes", [](TGeoDB& db) { db.RecalcIndexes(); }},
      {"saving the identifier index", [](TGeoDB& db) { db.SaveIndex(0); }},
      {"saving a coordinate index", [](TGeoDB& db) { db.SaveIndex(4); }},
  };
  const TStep theirs[] = {
      {"adds a town", [](TGeoDB& db) { db.AddTown("their town", 45010, 0, {5, 5}, 0, 1, 0); }},
      {"deletes an item", [](TGeoDB& db) { db.DeleteData(2); }},
      {"adds a town under LazyWrite",
       [](TGeoDB& db) {
         db.SetLazyWrite(true);
         db.AddTown("their town", 45010, 0, {5, 5}, 0, 1, 0);
         db.SetLazyWrite(false);
       }},
  };
  for (const TStep& s : saves) {
    for (const TStep& t : theirs) {
      SCOPED_TRACE(std::string(s.What) + ", then another program " + t.What);
      Restore(start);
      std::filesystem::remove_all(lock);
      TGeoDB mine(nullptr), other(nullptr);
      mine.SetDBName(Base());
      other.SetDBName(Base());
      const Bytes lockBytes = ReadFile(lock);
      s.Do(mine);
      EXPECT_EQ(ReadFile(lock), lockBytes);
      EXPECT_NO_THROW(t.Do(other));
      const std::vector<std::string> seen = TwoContent(other);
      other.SetDBName("");
      mine.SetDBName("");
      EXPECT_EQ(Content(), seen);
      ExpectSound();
    }
  }
}

}  // namespace
