// The writers that replace a file through a temporary file, given a symbolic link: the
// new content goes into the file the link leads to (through relative links and chains of
// them; a link to a missing file makes that file) and the link stays as it was, except
// another user's link in a folder that users share, which is refused.  A name
// of any length the file system takes is saved, and the file keeps its permission bits,
// and its owner and group where the process may set them.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <filesystem>
#include <functional>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/Classes.h"
#include "platform/TextFile.h"
#include "tests/support/shared_links.h"
#include "tests/support/test_files.h"

using namespace qyr;

namespace {

namespace fs = std::filesystem;

const struct {
  const char* What;
  std::function<void(const std::string&)> Write;
} kReplacingWriters[] = {
    {"text file",
     [](const std::string& Name) {
       TTextFile f(Name);
       f.Rewrite();
       f.WriteLn("new");
       f.CloseFile();
     }},
    {"file stream",
     [](const std::string& Name) {
       TFileStream s(Name, fmCreate);
       s.WriteBuffer("new\r\n", 5);
       s.Commit();
     }},
    {"file stream left to its destructor",
     [](const std::string& Name) {
       TFileStream s(Name, fmCreate);
       s.WriteBuffer("new\r\n", 5);
     }},
    {"WriteFileAtomically", [](const std::string& Name) { WriteFileAtomically(Name, "new\r\n"); }},
    {"string list",
     [](const std::string& Name) {
       TStringList l;
       l.Add("new");
       l.SaveToFile(Name);
     }},
    {"memory stream",
     [](const std::string& Name) {
       TMemoryStream m;
       m.WriteBuffer("new\r\n", 5);
       m.SaveToFile(Name);
     }},
};

int EntriesBeside(const fs::path& Folder) {
  int n = 0;
  for ([[maybe_unused]] const fs::directory_entry& e : fs::directory_iterator(Folder)) ++n;
  return n;
}

}  // namespace

TEST(FileWriters, ALinkIsSavedThroughAndStaysALink) {
  QTemporaryDir dir;
  const fs::path root = fs::canonical(dir.path().toStdString());
  const fs::path a = root / "a", b = root / "b";
  const struct {
    const char* What;
    const char* Link;     // in a; the name saved
    const char* Text;     // the link's text
    const char* Chained;  // in b: a second link, with its text ("" none)
    const char* ChainText;
    const char* File;  // the file that receives the content, from the root
    bool FileThere;
  } cases[] = {
      {"an absolute link", "data.txt", "<root>/b/real.txt", "", "", "b/real.txt", true},
      {"a relative link", "data.txt", "../b/real.txt", "", "", "b/real.txt", true},
      {"a link beside its file", "data.txt", "real.txt", "", "", "a/real.txt", true},
      {"a chain of two relative links", "data.txt", "../b/mid.txt", "mid.txt", "../a/real.txt", "a/real.txt", true},
      {"a link to a missing file", "data.txt", "../b/real.txt", "", "", "b/real.txt", false},
      {"a chain ending at a missing file", "data.txt", "../b/mid.txt", "mid.txt", "real.txt", "b/real.txt", false},
  };
  const auto expand = [&](std::string Text) {
    if (Text.rfind("<root>", 0) == 0) Text = root.string() + Text.substr(6);
    return Text;
  };
  for (const auto& w : kReplacingWriters)
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(w.What) + ", " + c.What);
      fs::remove_all(a);
      fs::remove_all(b);
      fs::create_directories(a);
      fs::create_directories(b);
      const fs::path file = root / c.File;
      if (c.FileThere) {
        qyrtest::WriteText(file.string(), "old\r\n");
        fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
      }
      fs::create_symlink(expand(c.Text), a / c.Link);
      if (*c.Chained) fs::create_symlink(c.ChainText, b / c.Chained);
      const int before = EntriesBeside(a) + EntriesBeside(b);
      w.Write((a / c.Link).string());
      EXPECT_TRUE(fs::is_symlink(a / c.Link));
      EXPECT_EQ(fs::read_symlink(a / c.Link).string(), expand(c.Text));
      if (*c.Chained) {
        EXPECT_TRUE(fs::is_symlink(b / c.Chained));
      }
      EXPECT_EQ(qyrtest::ReadAll(file.string()), "new\r\n");
      EXPECT_EQ(qyrtest::ReadAll((a / c.Link).string()), "new\r\n");
      if (c.FileThere) {
        EXPECT_EQ(fs::status(file).permissions(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
      }
      // Nothing beside: the file made, no temporary file.
      EXPECT_EQ(EntriesBeside(a) + EntriesBeside(b), before + (c.FileThere ? 0 : 1));
    }
}

// Links that go round in a circle are refused, naming the file; nothing is written.
TEST(FileWriters, LinksInACircleAreRefused) {
  QTemporaryDir dir;
  const fs::path root = fs::canonical(dir.path().toStdString());
  fs::create_symlink("two", root / "one");
  fs::create_symlink("one", root / "two");
  for (const auto& w : kReplacingWriters) {
    SCOPED_TRACE(w.What);
    try {
      w.Write((root / "one").string());
      ADD_FAILURE() << "written";
    } catch (const EInOutError& e) {
      EXPECT_NE(e.Message().find((root / "one").string()), std::string::npos) << e.Message();
    }
    EXPECT_EQ(EntriesBeside(root), 2);
  }
}

// Names of 243 to 255 bytes, the longest the file system takes: saved anew and over an
// old file, with nothing left beside.
TEST(FileWriters, NamesUpToTheLongestAreSaved) {
  QTemporaryDir dir;
  const fs::path root = fs::canonical(dir.path().toStdString());
  for (const auto& w : kReplacingWriters)
    for (const std::size_t length : {243u, 244u, 250u, 255u}) {
      SCOPED_TRACE(testing::Message() << w.What << ", " << length << " bytes");
      const std::string name = (root / (std::string(length - 4, 'n') + ".txt")).string();
      fs::remove(name);
      w.Write(name);
      EXPECT_EQ(qyrtest::ReadAll(name), "new\r\n");
      qyrtest::WriteText(name, "old\r\n");
      w.Write(name);
      EXPECT_EQ(qyrtest::ReadAll(name), "new\r\n");
      EXPECT_EQ(EntriesBeside(root), 1);
      fs::remove(name);
    }
}

// Another user's file saved by root keeps its owner and group, and its set-group bit,
// through a link as well.
TEST(FileWriters, AnotherUsersFileKeepsItsOwnerWhenRootSavesIt) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root may give a file to another user";
  QTemporaryDir dir;
  const fs::path root = fs::canonical(dir.path().toStdString());
  const std::string file = (root / "theirs.txt").string(), link = (root / "link.txt").string();
  fs::create_symlink("theirs.txt", link);
  for (const auto& w : kReplacingWriters)
    for (const std::string& name : {file, link}) {
      SCOPED_TRACE(std::string(w.What) + (name == link ? ", through a link" : ""));
      qyrtest::WriteText(file, "old\r\n");
      ASSERT_EQ(::chown(file.c_str(), 65534, 65534), 0);
      ASSERT_EQ(::chmod(file.c_str(), 02640), 0);
      w.Write(name);
      struct stat st {};
      ASSERT_EQ(::stat(file.c_str(), &st), 0);
      EXPECT_EQ(st.st_uid, 65534u);
      EXPECT_EQ(st.st_gid, 65534u);
      EXPECT_EQ(st.st_mode & 07777, 02640u);
      EXPECT_EQ(qyrtest::ReadAll(file), "new\r\n");
      EXPECT_TRUE(fs::is_symlink(link));
    }
}

// In a folder every user may write to that has the sticky bit (the temporary folder), a
// link is followed only when it is the saver's own or the folder owner's, at every step
// of a chain; another user's link is refused naming it, and nothing is changed.
TEST(FileWriters, AnotherUsersLinkInASharedFolderIsNotFollowed) {
  QTemporaryDir dir;
  const fs::path root = fs::canonical(dir.path().toStdString());
  if (!qyrtest::MayGiveLinksAway(root)) GTEST_SKIP() << qyrtest::kNoLinksOfOthers;
  for (const auto& w : kReplacingWriters) {
    SCOPED_TRACE(w.What);
    qyrtest::CheckSharedLinkCases(
        root, {[&](const std::string& Name) { return qyrtest::RefusalOf<EInOutError>([&] { w.Write(Name); }); },
               [](const std::string& Content) { return Content == "new\r\n"; }});
  }
}
