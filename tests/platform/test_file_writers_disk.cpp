// The writers that replace a file through a temporary file: the new file reaches the disk
// before it is renamed over the target and the folder after it; a failure of any call up
// to the rename raises EInOutError naming the file and leaves the target byte for byte,
// with nothing beside it; a writer left to its destructor never raises and then keeps the
// old file when finishing it fails.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/Classes.h"
#include "platform/TextFile.h"
#include "tests/support/disk_faults.h"
#include "tests/support/test_files.h"

using namespace qyr;

namespace {

namespace fs = std::filesystem;

int EntriesIn(const fs::path& Folder) {
  int n = 0;
  for ([[maybe_unused]] const fs::directory_entry& e : fs::directory_iterator(Folder)) ++n;
  return n;
}

}  // namespace

TEST(FileWriters, NewFileReachesTheDiskBeforeTheRenameAndAFailureKeepsTheTarget) {
  QTemporaryDir dir;
  const fs::path root = fs::canonical(dir.path().toStdString());
  const std::string target = (root / "data.txt").string();
  const struct {
    const char* What;
    std::function<void()> Write;
  } writers[] = {
      {"text file",
       [&] {
         TTextFile f(target);
         f.Rewrite();
         f.WriteLn("new");
         f.CloseFile();
       }},
      {"file stream",
       [&] {
         TFileStream s(target, fmCreate);
         s.WriteBuffer("new\r\n", 5);
         s.Commit();
       }},
      {"WriteFileAtomically", [&] { WriteFileAtomically(target, "new\r\n"); }},
      {"string list",
       [&] {
         TStringList l;
         l.Add("new");
         l.SaveToFile(target);
       }},
      {"memory stream",
       [&] {
         TMemoryStream m;
         m.WriteBuffer("new\r\n", 5);
         m.SaveToFile(target);
       }},
  };
  for (const auto& w : writers) {
    SCOPED_TRACE(w.What);
    qyrtest::WriteText(target, "old\r\n");
    std::vector<qyrtest::TDiskCall> calls;
    {
      qyrtest::TDiskFaults faults(root.string());
      w.Write();
      calls = faults.Calls();
    }
    ASSERT_EQ(qyrtest::ReadAll(target), "new\r\n");
    ASSERT_EQ(EntriesIn(root), 1);
    // The temporary file is brought to the disk, renamed over the target, and the folder
    // is brought to the disk.
    std::size_t syncFile = 0, rename = 0, syncFolder = 0;
    for (std::size_t i = 0; i < calls.size(); ++i) {
      const qyrtest::TDiskCall& c = calls[i];
      if (c.What == "fsync" && c.Path.find("/.qyr") != std::string::npos) syncFile = i + 1;
      if (c.What == "rename" && c.Path == target) rename = i + 1;
      if (c.What == "fsync" && c.Path == root.string()) syncFolder = i + 1;
    }
    std::string all;
    for (const qyrtest::TDiskCall& c : calls) all += c.Text() + "\n";
    ASSERT_GT(syncFile, 0u) << all;
    ASSERT_GT(rename, syncFile) << all;
    ASSERT_GT(syncFolder, rename) << all;

    for (std::size_t n = 1; n <= calls.size(); ++n) {
      SCOPED_TRACE(calls[n - 1].Text());
      qyrtest::WriteText(target, "old\r\n");
      std::string message = "<none>";
      {
        qyrtest::TDiskFaults faults(root.string());
        faults.FailCall(static_cast<int>(n), EIO);
        try {
          w.Write();
        } catch (const EInOutError& e) {
          message = e.Message();
        }
      }
      if (n > rename) {
        // The new file is in place: bringing the folder to the disk is not reported.
        EXPECT_EQ(message, "<none>");
        EXPECT_EQ(qyrtest::ReadAll(target), "new\r\n");
      } else {
        EXPECT_NE(message.find(target), std::string::npos) << message;
        EXPECT_EQ(qyrtest::ReadAll(target), "old\r\n");
      }
      EXPECT_EQ(EntriesIn(root), 1);
    }
  }
}

// A created file stream left to its destructor and a text file not closed: finishing them
// fails (bringing the file to the disk, renaming it); the destructor raises nothing, the
// target keeps its bytes and no temporary file stays.
TEST(FileWriters, AFailureOnlyTheDestructorMeetsRaisesNothingAndKeepsTheTarget) {
  QTemporaryDir dir;
  const fs::path root = fs::canonical(dir.path().toStdString());
  const std::string target = (root / "data.txt").string();
  for (const char* failing : {"fsync", "rename"})
    for (const bool stream : {true, false}) {
      SCOPED_TRACE(testing::Message() << (stream ? "file stream" : "text file") << ", " << failing << " fails");
      qyrtest::WriteText(target, "old\r\n");
      {
        qyrtest::TDiskFaults faults(root.string());
        faults.FailEvery(failing, EIO);
        EXPECT_NO_THROW({
          if (stream) {
            TFileStream s(target, fmCreate);
            s.WriteBuffer("new\r\n", 5);
          } else {
            TTextFile f(target);
            f.Rewrite();
            f.WriteLn("new");
          }
        });
      }
      EXPECT_EQ(qyrtest::ReadAll(target), "old\r\n");
      EXPECT_EQ(EntriesIn(root), 1);
    }
}
