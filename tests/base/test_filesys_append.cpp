// Appending to a text file: the file is created only when it does not exist; a file that
// cannot be appended to raises EInOutError naming it and keeps its bytes, and so does one
// whose writing fails part-way.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cerrno>
#include <filesystem>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "base/QYR_filesys.h"
#include "tests/support/disk_faults.h"
#include "tests/support/test_files.h"

using namespace qyr;

namespace {

namespace fs = std::filesystem;

// Appends Line and tells what came of it: "" when it was appended, else the message.
std::string AppendOutcome(const std::string& Name, const std::string& Line) {
  try {
    AppendToTextFile(Name, Line);
    return "";
  } catch (const EInOutError& e) {
    return e.Message().empty() ? "raised" : e.Message();
  }
}

// Exit codes of the child that appends as another user.
constexpr int kRaised = 0, kAppended = 1, kOther = 2, kNoUser = 3;

}  // namespace

// A file the program may not write to, in a folder it may write in (where a new file could
// be renamed over it): the append raises and the file keeps its bytes.  A process run by
// root, whom permissions do not stop, appends as the user nobody in a child process.
TEST(AppendToTextFile, AFileThatMayNotBeWrittenIsRefusedAndKept) {
  QTemporaryDir dir;
  const fs::path root = fs::canonical(dir.path().toStdString());
  fs::permissions(root, fs::perms::all);  // anyone may create and rename files here
  const std::string name = (root / "log.txt").string();
  qyrtest::WriteText(name, "kept line\r\n");
  if (::geteuid() != 0) {
    fs::permissions(name, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const std::string outcome = AppendOutcome(name, "new line");
    EXPECT_NE(outcome.find(name), std::string::npos) << outcome;
  } else {
    fs::permissions(name, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                              fs::perms::others_read);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(kNoUser);
      const std::string outcome = AppendOutcome(name, "new line");
      ::_exit(outcome.empty() ? kAppended : outcome.find(name) != std::string::npos ? kRaised : kOther);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == kNoUser) GTEST_SKIP() << "this machine does not let root become the user nobody";
    EXPECT_EQ(WEXITSTATUS(status), kRaised) << "appended or raised without the name";
  }
  EXPECT_EQ(qyrtest::ReadAll(name), "kept line\r\n");
  EXPECT_EQ(fs::status(name).permissions() & fs::perms::owner_write,
            ::geteuid() == 0 ? fs::perms::owner_write : fs::perms::none);
  // Nothing else was left beside it.
  int files = 0;
  for (const fs::directory_entry& e : fs::directory_iterator(root)) files += e.is_regular_file();
  EXPECT_EQ(files, 1);
}

// What cannot be appended to, whoever runs the test, and failures while appending: each
// raises EInOutError naming the file and leaves what was there as it was (a file created
// by the append is removed again).  A file that does not exist is created.
TEST(AppendToTextFile, OnlyAMissingFileIsCreatedAndAFailureKeepsTheFile) {
  QTemporaryDir dir;
  const fs::path root = fs::canonical(dir.path().toStdString());
  const std::string name = (root / "log.txt").string();
  enum TFault { None, FolderInPlace, NoFolder, OpenFails, FirstWriteFails, HalfThenFails, CloseFails };
  const struct {
    const char* What;
    bool Exists;
    TFault Fault;
    const char* After;  // the file's bytes afterwards; nullptr: no file
  } cases[] = {
      {"a file there", true, None, "old\r\nadded\r\n"},
      {"no file", false, None, "added\r\n"},
      {"a folder in the file's place", true, FolderInPlace, "<folder>"},
      {"no folder for the file", false, NoFolder, nullptr},
      {"the opening refused", true, OpenFails, "old\r\n"},
      {"the creation refused", false, OpenFails, nullptr},
      {"the disk full at once", true, FirstWriteFails, "old\r\n"},
      {"the disk full at once, new file", false, FirstWriteFails, nullptr},
      {"the disk full half-way", true, HalfThenFails, "old\r\n"},
      {"the disk full half-way, new file", false, HalfThenFails, nullptr},
      {"the close failing", true, CloseFails, "old\r\n"},
      {"the close failing, new file", false, CloseFails, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    fs::remove_all(name);
    std::string target = name;
    if (c.Exists && c.Fault == FolderInPlace) fs::create_directory(name);
    else if (c.Exists) qyrtest::WriteText(name, "old\r\n");
    if (c.Fault == NoFolder) target = (root / "missing" / "log.txt").string();
    std::string outcome;
    {
      // The calls: the opening (for a new file, the one that finds none and the one that
      // creates it), the write, the close.
      const int open = c.Exists ? 1 : 2, write = open + 1;
      qyrtest::TDiskFaults faults(root.string());
      switch (c.Fault) {
        case OpenFails:
          faults.FailCall(open, EACCES);
          break;
        case FirstWriteFails:
          faults.FailCall(write, ENOSPC);
          break;
        case HalfThenFails:
          faults.ShortenCall(write);
          faults.FailCall(write + 1, ENOSPC);
          break;
        case CloseFails:
          faults.FailCall(write + 1, EIO);
          break;
        default:
          break;
      }
      outcome = AppendOutcome(target, "added");
      if (c.Fault == OpenFails || c.Fault == FirstWriteFails || c.Fault == HalfThenFails || c.Fault == CloseFails) {
        EXPECT_TRUE(faults.Failed());
      }
    }
    if (c.Fault == None) {
      EXPECT_EQ(outcome, "");
    } else {
      EXPECT_NE(outcome.find(target), std::string::npos) << outcome;
    }
    if (!c.After) {
      EXPECT_FALSE(fs::exists(name));
    } else if (std::string(c.After) == "<folder>") {
      EXPECT_TRUE(fs::is_directory(name));
    } else {
      EXPECT_EQ(qyrtest::ReadAll(name), c.After);
    }
    // Nothing else was left in the folder.
    int entries = 0;
    for ([[maybe_unused]] const fs::directory_entry& e : fs::directory_iterator(root)) ++entries;
    EXPECT_EQ(entries, c.After ? 1 : 0);
  }
}

// Another program appends to the same file while an append fails: only the bytes this
// append wrote are taken back, and only while they are still the end of the file; what
// the other program added, and anything below it, stays.  A file the failing append made
// and the other one wrote to is kept.
TEST(AppendToTextFile, AFailureTakesBackOnlyItsOwnBytesWhileTheyAreTheLast) {
  QTemporaryDir dir;
  const fs::path root = fs::canonical(dir.path().toStdString());
  const std::string name = (root / "log.txt").string();
  const auto other = [&] {
    const int fd = ::open(name.c_str(), O_WRONLY | O_APPEND | O_CREAT, 0666);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "other\r\n", 7), 7);
    ::close(fd);
  };
  // The calls for a file that is there: 1 the opening, 2 the first write, 3 the second
  // write after a short one, or the close.  For a new file each comes one later.
  const struct {
    const char* What;
    bool Exists;
    int OtherBefore;  // the call the other program appends before
    bool Short;       // the first write gives half its bytes
    int Fails;        // the call that fails
    const char* After;
  } cases[] = {
      {"the other first, then the disk full", true, 2, false, 2, "old\r\nother\r\n"},
      {"half written, the other, then the disk full", true, 3, true, 3, "old\r\naddother\r\n"},
      {"the other first, half written, then the disk full", true, 2, true, 3, "old\r\nother\r\n"},
      {"all written, the other, then the close failing", true, 3, false, 3, "old\r\nadded\r\nother\r\n"},
      {"the other first, all written, then the close failing", true, 2, false, 3, "old\r\nother\r\n"},
      {"a new file, the other, then the disk full", false, 3, false, 3, "other\r\n"},
      {"a new file, half written, the other, then the disk full", false, 4, true, 4, "addother\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    fs::remove_all(name);
    if (c.Exists) qyrtest::WriteText(name, "old\r\n");
    std::string outcome;
    {
      qyrtest::TDiskFaults faults(root.string());
      faults.BeforeCall(c.OtherBefore, other);
      if (c.Short) faults.ShortenCall(c.Exists ? 2 : 3);
      faults.FailCall(c.Fails, c.Fails == (c.Exists ? 3 : 4) && !c.Short ? EIO : ENOSPC);
      outcome = AppendOutcome(name, "added");
      EXPECT_TRUE(faults.Failed());
    }
    EXPECT_NE(outcome.find(name), std::string::npos) << outcome;
    EXPECT_EQ(qyrtest::ReadAll(name), c.After);
  }
}
