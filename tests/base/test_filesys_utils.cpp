// File and directory utilities on scratch trees in temporary folders.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/QYR_filesys.h"
#include "platform/Classes.h"
#include "tests/support/shared_links.h"

using namespace qyr;
namespace fs = std::filesystem;

namespace {

void Put(const std::string& name, const std::string& data) {
  fs::create_directories(fs::path(name).parent_path());
  std::ofstream(name, std::ios::binary) << data;
}

std::string Get(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string Pattern(std::size_t n) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
  return s;
}

// Names in a folder (not recursive), sorted.
std::vector<std::string> Names(const std::string& dir) {
  std::vector<std::string> v;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec)) v.push_back(e.path().filename().string());
  std::sort(v.begin(), v.end());
  return v;
}

// Sets an environment variable for the life of the object.
class EnvOverride {
 public:
  EnvOverride(const char* name, const std::string& value) : FName(name) {
    if (const char* old = std::getenv(name)) FOld = old, FHadOld = true;
    setenv(name, value.c_str(), 1);
  }
  ~EnvOverride() {
    if (FHadOld)
      setenv(FName.c_str(), FOld.c_str(), 1);
    else
      unsetenv(FName.c_str());
  }

 private:
  std::string FName, FOld;
  bool FHadOld = false;
};

class FileSysUtils : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(FTemp.isValid());
    Root = FTemp.path().toStdString();
  }
  std::string P(const std::string& rel) const { return Root + "/" + rel; }

  QTemporaryDir FTemp;
  std::string Root;
};

// Progress records of the copy callbacks (plain functions, so kept globally).
std::vector<std::pair<int64_t, int64_t>> gFileCalls;
int64_t gAbortAt = -1;
void RecordFileCopy(int64_t copied, int64_t size) {
  gFileCalls.emplace_back(copied, size);
  if (gAbortAt >= 0 && copied >= gAbortAt) AbortAnyFileCopying();
}

struct TreeCall {
  int64_t Copied, Size;
  std::string Name;
  int32_t Count;
};
std::vector<TreeCall> gTreeCalls;
int32_t gTreeAbortAfter = -1;
void RecordTreeCopy(int64_t copied, int64_t size, const std::string& name, int32_t count) {
  gTreeCalls.push_back({copied, size, name, count});
  if (gTreeAbortAfter >= 0 && count >= gTreeAbortAfter) AbortAnyFileCopying();
}

std::vector<std::pair<std::string, int32_t>> gScanCalls;
void RecordScan(const std::string& dir, int32_t count) { gScanCalls.emplace_back(dir, count); }

}  // namespace

// ---------------------------------------------------------------- names and paths

TEST(FileNames, Table) {
  struct Case {
    std::string got, want;
  } cases[] = {
      {StripExtension("C:\\my.dir\\name.tar.gz"), "C:\\my.dir\\name"},
      {StripExtension("/home/u/my.dir/name.tar.gz"), "/home/u/my.dir/name"},
      {StripExtension("/home/u/.bashrc"), "/home/u/.bashrc"},
      {StripExtension("/home/u/.config.bak"), "/home/u/.config"},
      {StripExtension("noext"), "noext"},
      {StripPath("/a/b/c.txt"), "c.txt"},
      {StripPath("C:\\a\\c.txt"), "c.txt"},
      {StripPath("c.txt"), "c.txt"},
      {ParentDir("c:\\a\\b\\"), "c:\\a\\"},
      {ParentDir("/a/b/c"), "/a/b/"},
      {ParentDir("/a"), "/"},
      {ParentDir("file.txt"), ""},
      {InsertBeforeFileExt("_1", "data.csv"), "data_1.csv"},
      {InsertBeforeFileExt("_1", "data"), "data_1"},
      {InsertBeforeFileExt("_1", "/x.y/data.tar.gz"), "/x.y/data_1.tar.gz"},
      {EnsureDefaultFileExt("report", "txt"), "report.txt"},
      {EnsureDefaultFileExt("report", ".txt"), "report.txt"},
      {EnsureDefaultFileExt("report.dat", "txt"), "report.dat"},
      {EnsureDefaultFileExt("report", ""), "report"},
      {EnsureDefaultFileExt("/a.b/report", "txt"), "/a.b/report.txt"},
      {AbridgeFilePath("C:\\aaaa\\bbbb\\cccc\\file.txt", 23), "C:\\..\\..\\cccc\\file.txt"},
      {AbridgeFilePath("C:\\aaaa\\bbbb\\cccc\\file.txt", 20), "C:\\..\\..\\..\\file.txt"},
      {AbridgeFilePath("C:\\aaaa\\bbbb\\cccc\\file.txt", 100), "C:\\aaaa\\bbbb\\cccc\\file.txt"},
      {AbridgeFilePath("/home/user/projects/file.txt", 25), "/../../projects/file.txt"},
      {AbridgeFilePath("/home/user/projects/file.txt", 20), "/../../../file.txt"},
      {AbridgeFilePath("file.txt", 2), "file.txt"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want);

  EXPECT_TRUE(IsRootDir("c:\\"));
  EXPECT_TRUE(IsRootDir(" C:/ "));
  EXPECT_TRUE(IsRootDir("/"));
  EXPECT_FALSE(IsRootDir("c:"));
  EXPECT_FALSE(IsRootDir("c:\\x"));
  EXPECT_FALSE(IsRootDir("/home"));
  EXPECT_FALSE(IsRootDir(""));

  EXPECT_EQ(ExtractDrive("d:\\x"), 3);
  EXPECT_EQ(ExtractDrive("A:"), 0);
  EXPECT_EQ(ExtractDrive("Z:/"), 25);
  EXPECT_EQ(ExtractDrive("1:"), 0);
  EXPECT_EQ(ExtractDrive("\\\\server\\x"), -1);
  EXPECT_EQ(ExtractDrive("/home"), -1);
  EXPECT_EQ(ExtractDrive("d"), -1);

  EXPECT_TRUE(IsDOS83Path("C:\\DOCS\\README.TXT"));
  EXPECT_TRUE(IsDOS83Path("/usr/lib/x.so"));
  EXPECT_FALSE(IsDOS83Path("C:\\Documents\\x"));
  EXPECT_FALSE(IsDOS83Path("C:\\DOCS\\READ ME.TXT"));
  EXPECT_FALSE(IsDOS83Path("LONGNAME12.TXT"));
  EXPECT_TRUE(IsDOS83Path("~$@{}'`^.#!&"));
  EXPECT_FALSE(IsDOS83Path("~$@{}'`^#.!&"));  // the first segment with its dot has 10 characters
}

TEST_F(FileSysUtils, DOSToWinPathGivesTheFullName) {
  Put(P("dir/file.txt"), "x");
  const std::string saved = fs::current_path().string();
  fs::current_path(Root);
  EXPECT_EQ(DOSToWinPath("dir/../dir/./file.txt"), fs::current_path().string() + "/dir/file.txt");
  EXPECT_EQ(DOSToWinPath("missing/x"), fs::current_path().string() + "/missing/x");
  fs::current_path(saved);
  EXPECT_EQ(DOSToWinPath(P("dir/")), P("dir"));
  EXPECT_EQ(DOSToWinPath("/"), "/");
}

// ---------------------------------------------------------------- copying one file

TEST_F(FileSysUtils, FileCopyReportsProgressAndKeepsTheDate) {
  const std::string data = Pattern(20000);
  Put(P("src/data.bin"), data);
  fs::last_write_time(P("src/data.bin"), fs::file_time_type::clock::now() - std::chrono::hours(50));
  chmod(P("src/data.bin").c_str(), 0444);

  gFileCalls.clear();
  gAbortAt = -1;
  EXPECT_EQ(FileCopyFeedBk(P("src/data.bin"), P("copy.bin"), true, RecordFileCopy), fcOK);
  EXPECT_EQ(Get(P("copy.bin")), data);
  ASSERT_GE(gFileCalls.size(), 3u);
  EXPECT_EQ(gFileCalls.front(), std::make_pair(int64_t{0}, int64_t{20000}));
  EXPECT_EQ(gFileCalls.back(), std::make_pair(int64_t{20000}, int64_t{20000}));
  EXPECT_EQ(fs::last_write_time(P("copy.bin")), fs::last_write_time(P("src/data.bin")));
  // The attributes come along without the read-only flag.
  struct stat st {};
  ASSERT_EQ(stat(P("copy.bin").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);

  // Into an existing folder: under the source's name.
  fs::create_directories(P("target"));
  EXPECT_EQ(FileCopyFeedBk(P("src/data.bin"), P("target"), false, nullptr), fcOK);
  EXPECT_EQ(Get(P("target/data.bin")), data);
  ASSERT_EQ(stat(P("target/data.bin").c_str(), &st), 0);
  EXPECT_TRUE(st.st_mode & S_IWUSR);
  // Nothing else is left in the folder (no temporary files).
  EXPECT_EQ(Names(P("target")), std::vector<std::string>{"data.bin"});

  // Replacing an existing target.
  Put(P("target/old.bin"), "old content");
  EXPECT_EQ(FileCopyFeedBk(P("src/data.bin"), P("target/old.bin"), false, nullptr), fcOK);
  EXPECT_EQ(Get(P("target/old.bin")), data);

  // A replaced target keeps its permissions when the source's are not copied.
  Put(P("target/private.bin"), "old");
  chmod(P("target/private.bin").c_str(), 0600);
  EXPECT_EQ(FileCopyFeedBk(P("src/data.bin"), P("target/private.bin"), false, nullptr), fcOK);
  ASSERT_EQ(stat(P("target/private.bin").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // A link as the target: the copy goes to the file it points to and the link stays.
  Put(P("linked/real.bin"), "old");
  fs::create_symlink(P("linked/real.bin"), P("target/link.bin"));
  EXPECT_EQ(FileCopyFeedBk(P("src/data.bin"), P("target/link.bin"), false, nullptr), fcOK);
  EXPECT_TRUE(fs::is_symlink(P("target/link.bin")));
  EXPECT_EQ(Get(P("linked/real.bin")), data);
  EXPECT_EQ(Names(P("linked")), std::vector<std::string>{"real.bin"});

  // A name of the longest length a folder entry may have.
  const std::string longName(255, 'n');
  EXPECT_EQ(FileCopyFeedBk(P("src/data.bin"), P(longName), false, nullptr), fcOK);
  EXPECT_EQ(Get(P(longName)), data);

  // An empty file.
  Put(P("empty"), "");
  gFileCalls.clear();
  EXPECT_EQ(FileCopyFeedBk(P("empty"), P("empty2"), false, RecordFileCopy), fcOK);
  EXPECT_TRUE(fs::exists(P("empty2")));
  EXPECT_EQ(gFileCalls.back(), std::make_pair(int64_t{0}, int64_t{0}));
}

// A link as the target is followed as the savers follow one: in a folder every user may
// write to that has the sticky bit, not another user's link (unless it is the folder
// owner's); the copy then reports that it made no target and changes nothing.  A link to
// a missing file is never followed by a copy, so those cases are left out.
TEST_F(FileSysUtils, FileCopyThroughAnotherUsersLinkInASharedFolderIsRefused) {
  const fs::path root = fs::canonical(Root);
  if (!qyrtest::MayGiveLinksAway(root)) GTEST_SKIP() << qyrtest::kNoLinksOfOthers;
  Put((root / "src.txt").string(), "new\r\n");
  qyrtest::TSharedLinkWriter copy{[&](const std::string& Name) {
                                    const int32_t r = FileCopyFeedBk((root / "src.txt").string(), Name, false, nullptr);
                                    EXPECT_TRUE(r == fcOK || r == fcDestNotCreated) << r;
                                    return r == fcOK ? std::string() : "result " + std::to_string(r);
                                  },
                                  [](const std::string& Content) { return Content == "new\r\n"; }};
  copy.NamesTheLink = false;
  copy.FollowsMissingFile = false;
  qyrtest::CheckSharedLinkCases(root, copy);
}

TEST_F(FileSysUtils, FileCopyFailures) {
  Put(P("a.txt"), "abc");
  EXPECT_THROW(FileCopyFeedBk(P("missing.txt"), P("b.txt"), false, nullptr), EInOutError);
  EXPECT_THROW(FileCopyFeedBk(Root, P("b.txt"), false, nullptr), EInOutError);  // a folder is no file
  EXPECT_EQ(FileCopyFeedBk(P("a.txt"), P("no/such/dir/b.txt"), false, nullptr), fcDestNotCreated);
  EXPECT_EQ(FileCopyFeedBk(P("a.txt"), "", false, nullptr), fcDestNotCreated);

  // A source that exists but cannot be read fails in the size step, before any callback,
  // and leaves no target.  Permission bits do not stop the super-user; a write-only
  // kernel setting stops everyone.
  std::string unreadable = P("locked.txt");
  if (geteuid() == 0) {
    unreadable = "/proc/sys/vm/compact_memory";
    const int fd = open(unreadable.c_str(), O_RDONLY);
    if (fd >= 0) close(fd);
    if (fd >= 0 || !fs::is_regular_file(unreadable)) GTEST_SKIP() << "no unreadable file at hand";
  } else {
    Put(unreadable, "secret");
    chmod(unreadable.c_str(), 0);
  }
  gFileCalls.clear();
  EXPECT_THROW(FileCopyFeedBk(unreadable, P("copy.txt"), false, RecordFileCopy), EInOutError);
  EXPECT_TRUE(gFileCalls.empty());
  EXPECT_FALSE(fs::exists(P("copy.txt")));
  // In a tree the same file stops the copy with the same error.
  if (geteuid() != 0) {
    Put(P("tree/a.txt"), "a");
    fs::rename(unreadable, P("tree/locked.txt"));
    EXPECT_THROW(CopyFileTree(P("tree"), P("tree2"), false, nullptr), EInOutError);
  }
}

TEST_F(FileSysUtils, FileCopyOntoItselfIsRefused) {
  const std::string data = Pattern(30000);
  Put(P("dir/self.bin"), data);
  fs::create_symlink(P("dir/self.bin"), P("alias.bin"));
  fs::create_hard_link(P("dir/self.bin"), P("hard.bin"));
  for (const std::string& dest : {P("dir/self.bin"), P("dir/../dir/self.bin"), P("dir"), P("alias.bin"), P("hard.bin")}) {
    EXPECT_EQ(FileCopyFeedBk(P("dir/self.bin"), dest, true, nullptr), fcSameFile) << dest;
    EXPECT_EQ(Get(P("dir/self.bin")), data) << dest;
  }
  EXPECT_EQ(Names(P("dir")), std::vector<std::string>{"self.bin"});
}

TEST_F(FileSysUtils, AbortedCopyLeavesNoPartialTarget) {
  const std::string data = Pattern(100000);
  Put(P("big.bin"), data);
  gFileCalls.clear();
  gAbortAt = 16384;
  EXPECT_EQ(FileCopyFeedBk(P("big.bin"), P("out/big.bin"), false, RecordFileCopy), fcDestNotCreated);
  fs::create_directories(P("out"));
  gFileCalls.clear();
  EXPECT_EQ(FileCopyFeedBk(P("big.bin"), P("out/big.bin"), false, RecordFileCopy), fcAborted);
  EXPECT_FALSE(fs::exists(P("out/big.bin")));
  EXPECT_TRUE(Names(P("out")).empty());
  EXPECT_LT(gFileCalls.back().first, 100000);

  // An older target survives an aborted copy unchanged.
  Put(P("out/big.bin"), "previous");
  EXPECT_EQ(FileCopyFeedBk(P("big.bin"), P("out/big.bin"), false, RecordFileCopy), fcAborted);
  EXPECT_EQ(Get(P("out/big.bin")), "previous");
  EXPECT_EQ(Names(P("out")), std::vector<std::string>{"big.bin"});

  // The next copy starts with the flag cleared.
  gAbortAt = -1;
  EXPECT_EQ(FileCopyFeedBk(P("big.bin"), P("out/big.bin"), false, RecordFileCopy), fcOK);
  EXPECT_EQ(Get(P("out/big.bin")), data);
}

TEST_F(FileSysUtils, SizesAbove2GiB) {
  // A sparse file of 3 GiB: its size passes through GetFileSize and the callbacks intact.
  const int64_t big = int64_t{3} << 30;
  Put(P("sparse.bin"), "");
  fs::resize_file(P("sparse.bin"), static_cast<std::uintmax_t>(big));
  EXPECT_EQ(GetFileSize(P("sparse.bin")), big);
  gFileCalls.clear();
  gAbortAt = 0;  // stop after the first block
  EXPECT_EQ(FileCopyFeedBk(P("sparse.bin"), P("sparse2.bin"), false, RecordFileCopy), fcAborted);
  gAbortAt = -1;
  ASSERT_FALSE(gFileCalls.empty());
  EXPECT_EQ(gFileCalls.front().second, big);
  EXPECT_FALSE(fs::exists(P("sparse2.bin")));
  EXPECT_EQ(GetFileSize(P("missing")), -1);
  EXPECT_EQ(GetFileSize(P("sparse2.bin")), -1);
}

// ---------------------------------------------------------------- trees

TEST_F(FileSysUtils, CopyFileTreeKeepsLinksAsLinks) {
  Put(P("src/a.txt"), "A");
  Put(P("src/sub/b.txt"), Pattern(9000));
  Put(P("src/sub/deeper/c.bin"), "C");
  Put(P("outside/secret.txt"), "secret");
  fs::create_symlink(P("outside/secret.txt"), P("src/link_out"));
  fs::create_directory_symlink(P("outside"), P("src/sub/linkdir"));

  gTreeCalls.clear();
  gTreeAbortAfter = -1;
  CopyFileTree(P("src"), P("dst/"), false, RecordTreeCopy);
  EXPECT_EQ(Get(P("dst/a.txt")), "A");
  EXPECT_EQ(Get(P("dst/sub/b.txt")), Pattern(9000));
  EXPECT_EQ(Get(P("dst/sub/deeper/c.bin")), "C");
  ASSERT_TRUE(fs::is_symlink(P("dst/link_out")));
  EXPECT_EQ(fs::read_symlink(P("dst/link_out")), fs::path(P("outside/secret.txt")));
  ASSERT_TRUE(fs::is_symlink(P("dst/sub/linkdir")));
  // The content behind the links was not copied.
  for (const auto& e : fs::recursive_directory_iterator(P("dst")))
    EXPECT_NE(e.path().filename(), "secret.txt") << e.path();
  ASSERT_FALSE(gTreeCalls.empty());
  EXPECT_EQ(gTreeCalls.back().Count, 5);  // three files and two links
  // Every file's last report gives its full size under its destination name.
  bool sawB = false;
  for (const auto& c : gTreeCalls)
    if (c.Name == P("dst/sub/b.txt") && c.Copied == 9000 && c.Size == 9000) sawB = true;
  EXPECT_TRUE(sawB);
}

TEST_F(FileSysUtils, CopyFileTreeRefusesItselfAndItsInside) {
  Put(P("src/a.txt"), "A");
  Put(P("src/sub/b.txt"), "B");
  // The same folder under another spelling: nothing happens.
  CopyFileTree(P("src"), P("src/sub/.."), false, nullptr);
  EXPECT_EQ(Names(P("src")), (std::vector<std::string>{"a.txt", "sub"}));
  fs::create_directory_symlink(P("src"), P("alias"));
  CopyFileTree(P("src"), P("alias"), false, nullptr);
  EXPECT_EQ(Names(P("src")), (std::vector<std::string>{"a.txt", "sub"}));
  // Into its own subfolder: refused before anything is created.
  EXPECT_THROW(CopyFileTree(P("src"), P("src/sub/inner"), false, nullptr), EQYRFileSysError);
  EXPECT_THROW(CopyFileTree(P("alias"), P("src/copy"), false, nullptr), EQYRFileSysError);
  EXPECT_FALSE(fs::exists(P("src/sub/inner")));
  EXPECT_FALSE(fs::exists(P("src/copy")));
  EXPECT_THROW(CopyFileTree(P("missing"), P("x"), false, nullptr), EQYRFileSysError);
  // A folder whose name differs only in case is another folder on Linux.
  CopyFileTree(P("src"), P("SRC"), false, nullptr);
  EXPECT_EQ(Get(P("SRC/sub/b.txt")), "B");
}

TEST_F(FileSysUtils, CopyFileTreeStopsOnAbort) {
  for (int i = 0; i < 6; ++i) Put(P("src/f" + std::to_string(i) + ".bin"), Pattern(20000));
  gTreeCalls.clear();
  gTreeAbortAfter = 2;
  CopyFileTree(P("src"), P("dst"), false, RecordTreeCopy);
  gTreeAbortAfter = -1;
  // The second file is stopped in the middle and leaves nothing; no file after it starts.
  std::vector<std::string> copied = Names(P("dst"));
  EXPECT_EQ(copied.size(), 1u);
  for (const auto& n : copied) EXPECT_EQ(Get(P("dst/" + n)), Pattern(20000));
  EXPECT_EQ(gTreeCalls.back().Count, 2);
}

TEST_F(FileSysUtils, DelDirTreeDoesNotFollowLinks) {
  Put(P("tree/a.txt"), "a");
  Put(P("tree/sub/b.txt"), "b");
  Put(P("tree/sub/deep/c.txt"), "c");
  Put(P("outside/keep.txt"), "keep");
  fs::create_directory_symlink(P("outside"), P("tree/sub/linkdir"));
  fs::create_symlink(P("outside/keep.txt"), P("tree/linkfile"));
  EXPECT_EQ(DelDirTree(P("tree")), "");
  EXPECT_FALSE(fs::exists(P("tree")));
  EXPECT_EQ(Get(P("outside/keep.txt")), "keep");
  EXPECT_EQ(DelDirTree(""), "");
  EXPECT_EQ(DelDirTree(P("missing")), P("missing/"));

  // A link to a folder given as the tree is refused; the folder keeps its files.
  fs::create_directory_symlink(P("outside"), P("linktree"));
  EXPECT_EQ(DelDirTree(P("linktree")), P("linktree/"));
  EXPECT_EQ(Get(P("outside/keep.txt")), "keep");
}

TEST_F(FileSysUtils, DelDirTreeRefusesRootsAndHome) {
  // The home folder itself (pointed elsewhere for the test) is refused.
  Put(P("home/important.txt"), "x");
  {
    EnvOverride home("HOME", P("home"));
    ASSERT_EQ(QDir::homePath().toStdString(), P("home"));
    EXPECT_EQ(DelDirTree(P("home")), P("home/"));
    EXPECT_EQ(DelDirTree(P("home/")), P("home/"));
  }
  EXPECT_EQ(Get(P("home/important.txt")), "x");
  // A tree that holds the home folder: the home folder stays and is reported as the name
  // that was not deleted.
  Put(P("users/other/o.txt"), "o");
  Put(P("users/me/notes.txt"), "mine");
  Put(P("users/z.txt"), "z");
  {
    EnvOverride home("HOME", P("users/me"));
    EXPECT_EQ(DelDirTree(P("users")), P("users/me/"));
  }
  EXPECT_EQ(Get(P("users/me/notes.txt")), "mine");
  // A mount point: the root of another file system is never entered.
  struct stat procRoot {};
  if (stat("/proc/self", &procRoot) == 0) {
    EXPECT_EQ(DelDirTree("/proc"), "/proc/");
  }
}

TEST_F(FileSysUtils, DeleteFilesAndTrash) {
  Put(P("d/a.txt"), "a");
  Put(P("d/B.TXT"), "b");
  Put(P("d/.hidden.txt"), "h");
  Put(P("d/c.dat"), "c");
  fs::create_directories(P("d/folder.txt"));
  Put(P("outside/o.txt"), "o");
  fs::create_directory_symlink(P("outside"), P("d/dirlink.txt"));
  EXPECT_EQ(DeleteFiles(P("d/*.txt")), 2);
  EXPECT_EQ(Names(P("d")), (std::vector<std::string>{".hidden.txt", "c.dat", "dirlink.txt", "folder.txt"}));
  EXPECT_EQ(DeleteFiles(P("d/*.none")), 0);

  // The trash of the desktop, set up in the scratch folder for the test.
  fs::create_directories(P("xdg"));
  EnvOverride data("XDG_DATA_HOME", P("xdg"));
  Put(P("d/t1.log"), "1");
  Put(P("d/t2.LOG"), "2");
  EXPECT_EQ(MoveToRecycleBin(P("d/*.log")), 2);
  EXPECT_FALSE(fs::exists(P("d/t1.log")));
  EXPECT_EQ(Get(P("xdg/Trash/files/t1.log")), "1");
  EXPECT_EQ(Get(P("xdg/Trash/files/t2.LOG")), "2");
  EXPECT_EQ(MoveToRecycleBin(P("d/*.log")), 0);
}

TEST_F(FileSysUtils, SetAllFilenameCaseOnACaseSensitiveFileSystem) {
  Put(P("m/Mixed.TXT"), "1");
  Put(P("m/SubDir/Inner.Txt"), "2");
  Put(P("m/other.dat"), "3");
  SetAllFilenameCase(P("m/*"), false);
  EXPECT_EQ(Names(P("m")), (std::vector<std::string>{"mixed.txt", "other.dat", "subdir"}));
  EXPECT_EQ(Get(P("m/subdir/inner.txt")), "2");

  // Upper-case mask, lower-case names: matched without regard to case; the folder part of
  // the path keeps its case.
  SetAllFilenameCase(P("m/*.TXT"), true);
  EXPECT_EQ(Names(P("m")), (std::vector<std::string>{"MIXED.TXT", "other.dat", "subdir"}));

  // Two names that differ only in case: nothing is overwritten.
  Put(P("c/a.txt"), "lower");
  Put(P("c/A.TXT"), "upper");
  EXPECT_THROW(SetAllFilenameCase(P("c/*"), true), EInOutError);
  EXPECT_EQ(Get(P("c/a.txt")), "lower");
  EXPECT_EQ(Get(P("c/A.TXT")), "upper");
}

TEST_F(FileSysUtils, FolderTests) {
  fs::create_directories(P("empty"));
  Put(P("full/x"), "x");
  EXPECT_TRUE(DirExists(P("empty")));
  EXPECT_FALSE(DirExists(P("full/x")));
  EXPECT_FALSE(DirExists(P("missing")));
  EXPECT_FALSE(DirExists(""));
  EXPECT_TRUE(DirEmpty(P("empty")));
  EXPECT_TRUE(DirEmpty(P("empty/")));
  EXPECT_FALSE(DirEmpty(P("full")));
  EXPECT_TRUE(DirEmpty(P("missing")));
}

TEST_F(FileSysUtils, DirIsReadOnlyProbesWithoutTouchingFiles) {
  // A file with the classic probe name survives the test.
  Put(P("w/$%$LO%$.$$$"), "keep me");
  EXPECT_FALSE(DirIsReadOnly(P("w")));
  EXPECT_FALSE(DirIsReadOnly(P("w/")));
  EXPECT_EQ(Get(P("w/$%$LO%$.$$$")), "keep me");
  EXPECT_EQ(Names(P("w")), std::vector<std::string>{"$%$LO%$.$$$"});
  EXPECT_TRUE(DirIsReadOnly(P("missing")));
  // /proc takes no new files, not even from the super-user.
  if (DirExists("/proc/self")) {
    EXPECT_TRUE(DirIsReadOnly("/proc"));
  }
}

TEST_F(FileSysUtils, DirIsReadOnlyHonoursPermissions) {
  if (geteuid() == 0) GTEST_SKIP() << "permission bits do not stop the super-user";
  fs::create_directories(P("ro"));
  chmod(P("ro").c_str(), 0555);
  EXPECT_TRUE(DirIsReadOnly(P("ro")));
  chmod(P("ro").c_str(), 0755);
  EXPECT_FALSE(DirIsReadOnly(P("ro")));
}

TEST_F(FileSysUtils, ReadOnlyFolders) {
  Put(P("src.txt"), "data");
  // A file system that takes no new files: no target and no temporary file appear.
  if (DirExists("/proc/self")) {
    EXPECT_EQ(FileCopyFeedBk(P("src.txt"), "/proc/qyr_copy.txt", false, nullptr), fcDestNotCreated);
    EXPECT_EQ(FileCopyFeedBk(P("src.txt"), "/proc", false, nullptr), fcDestNotCreated);
  }
  if (geteuid() == 0) GTEST_SKIP() << "permission bits do not stop the super-user";
  // A folder whose permission bits forbid writing.
  Put(P("ro/old.txt"), "old");
  Put(P("tree/ro/inner.txt"), "inner");
  Put(P("tree/a.txt"), "a");
  chmod(P("ro").c_str(), 0555);
  chmod(P("tree/ro").c_str(), 0555);
  EXPECT_EQ(FileCopyFeedBk(P("src.txt"), P("ro/new.txt"), false, nullptr), fcDestNotCreated);
  EXPECT_EQ(FileCopyFeedBk(P("src.txt"), P("ro/old.txt"), false, nullptr), fcDestNotCreated);
  EXPECT_EQ(Names(P("ro")), std::vector<std::string>{"old.txt"});
  EXPECT_EQ(Get(P("ro/old.txt")), "old");
  // DelDirTree stops at the first entry it cannot delete and names it.
  EXPECT_EQ(DelDirTree(P("tree/ro")), P("tree/ro/inner.txt"));
  EXPECT_EQ(Get(P("tree/ro/inner.txt")), "inner");
  chmod(P("ro").c_str(), 0755);
  chmod(P("tree/ro").c_str(), 0755);
}

TEST_F(FileSysUtils, SearchesAndScans) {
  Put(P("s/top.txt"), "t");
  Put(P("s/Other.TXT"), "o");
  Put(P("s/skip.dat"), "d");
  Put(P("s/a/one.txt"), "1");
  Put(P("s/a/b/Target.Log"), "x");
  Put(P("outside/two.txt"), "2");
  fs::create_directory_symlink(P("outside"), P("s/a/link"));

  EXPECT_EQ(FileDetect(P("s/target.log")), P("s/a/b/Target.Log"));
  EXPECT_EQ(FileDetect(P("s/top.txt")), P("s/top.txt"));
  EXPECT_EQ(FileDetect(P("s/two.txt")), "");  // not through the link
  EXPECT_EQ(FileDetect(P("s/none")), "");

  TStringList list;
  list.Add("kept");
  gScanCalls.clear();
  ScanFilesToStrList(P("s/*.txt"), true, &list, RecordScan);
  std::vector<std::string> got;
  for (int i = 0; i < list.Count(); ++i) got.push_back(list[i]);
  std::sort(got.begin(), got.end());
  std::vector<std::string> want = {"kept", P("s/Other.TXT"), P("s/a/one.txt"), P("s/top.txt")};
  std::sort(want.begin(), want.end());
  EXPECT_EQ(got, want);
  std::set<std::string> folders;
  for (const auto& c : gScanCalls) folders.insert(c.first);
  EXPECT_EQ(folders, (std::set<std::string>{P("s/"), P("s/a/"), P("s/a/b/")}));
  EXPECT_EQ(gScanCalls.front(), std::make_pair(P("s/"), 0));

  EXPECT_EQ(CountFiles(P("s/*.txt"), true, nullptr), 3);
  EXPECT_EQ(CountFiles(P("s/*.txt"), false, nullptr), 2);
  EXPECT_EQ(CountFiles(P("s/*.*"), true, nullptr), 5);
  EXPECT_EQ(CountFiles(P("s/t?p.*"), false, nullptr), 1);
  ScanFilesToStrList(P("s/*"), true, nullptr, RecordScan);  // no list: nothing happens
}

// ---------------------------------------------------------------- drives and the system

TEST(FileSysSystem, Drives) {
  TStringList list;
  list.Add("stale");
  BuildDriveList(&list);
  ASSERT_GT(list.Count(), 0);
  EXPECT_EQ(list.IndexOf("stale"), -1);
  for (int i = 1; i < list.Count(); ++i) EXPECT_LT(list[i - 1], list[i]);
  int rootIx = list.IndexOf("/");
  if (rootIx >= 0 && rootIx <= 25) {
    int t = GetDiskDriveType(static_cast<uint8_t>(rootIx));
    EXPECT_GE(t, 2);
    EXPECT_LE(t, 6);
    EXPECT_GE(DiskFreeExtended(static_cast<uint8_t>(rootIx)), 0);
  }
  EXPECT_EQ(GetDiskDriveType(26), 0);
  if (list.Count() < 26) {
    EXPECT_EQ(GetDiskDriveType(static_cast<uint8_t>(list.Count())), 1);
    EXPECT_EQ(DiskFreeExtended(static_cast<uint8_t>(list.Count())), -1);
    EXPECT_TRUE(DiskIsReadOnly(static_cast<uint8_t>(list.Count())));
  }
}

TEST(FileSysSystem, FoldersAndEnvironment) {
  QTemporaryDir tmp;
  ASSERT_TRUE(tmp.isValid());
  {
    EnvOverride t("TMPDIR", tmp.path().toStdString() + "/");
    EXPECT_EQ(GetTempDir(), fs::canonical(tmp.path().toStdString()).string());
  }
  EXPECT_FALSE(GetSystemDir().empty());
  EXPECT_FALSE(GetWindowsDir().empty());
  {
    EnvOverride c("XDG_CONFIG_DIRS", "/opt/qyr/xdg:/etc/xdg");
    EXPECT_EQ(GetSystemDir(), "/opt/qyr/xdg");
  }

  EnvOverride a("QYR_Test_Var", "mixed");
  EXPECT_EQ(GetEnviroVar("QYR_Test_Var"), "mixed");
  EXPECT_EQ(GetEnviroVar("qyr_test_var"), "mixed");
  {
    EnvOverride b("QYR_TEST_VAR", "upper");
    EXPECT_EQ(GetEnviroVar("QYR_TEST_VAR"), "upper");  // the exact name wins
    EXPECT_EQ(GetEnviroVar("QYR_Test_Var"), "mixed");
  }
  EXPECT_EQ(GetEnviroVar("QYR_NO_SUCH_VARIABLE_XYZ"), "");
  EXPECT_EQ(GetEnviroVar(""), "");
}

TEST(FileSysSystem, ProgramOfAFileType) {
  QTemporaryDir tmp;
  ASSERT_TRUE(tmp.isValid());
  const std::string base = tmp.path().toStdString();
  EnvOverride cfg("XDG_CONFIG_HOME", base + "/config");
  EnvOverride dirs("XDG_CONFIG_DIRS", base + "/sysconfig");
  EnvOverride data("XDG_DATA_HOME", base + "/data");
  // The system folders stay in the list: they hold the MIME database.
  EnvOverride datadirs("XDG_DATA_DIRS", base + "/sysdata:/usr/local/share:/usr/share");
  EnvOverride desktop("XDG_CURRENT_DESKTOP", "Test");

  // No default application: the MIME type's name (unless the system names one).
  bool systemDefaults = false;
  for (const char* f : {"/usr/local/share/applications/mimeapps.list", "/usr/local/share/applications/defaults.list",
                        "/usr/share/applications/mimeapps.list", "/usr/share/applications/defaults.list"})
    systemDefaults |= fs::exists(f);
  if (!systemDefaults) {
    EXPECT_EQ(GetProgAssoc("txt"), "text/plain");
  }
  EXPECT_EQ(GetProgAssoc("qyrnosuchext"), "");
  EXPECT_EQ(GetProgAssoc(""), "");

  Put(base + "/config/mimeapps.list", "[Added Associations]\ntext/plain=other.desktop;\n\n"
                                      "[Default Applications]\ntext/plain=missing.desktop;qyr-editor.desktop;\n");
  Put(base + "/data/applications/qyr-editor.desktop",
      "[Desktop Entry]\nType=Application\nName=Editor\nExec=qyr-editor --new %F\n");
  EXPECT_EQ(GetProgAssoc("txt"), "qyr-editor --new %F");
  EXPECT_EQ(GetProgAssoc(".txt"), "qyr-editor --new %F");

  // A desktop-specific list comes first.
  Put(base + "/config/test-mimeapps.list", "[Default Applications]\ntext/plain=viewer.desktop\n");
  Put(base + "/sysdata/applications/viewer.desktop", "[Desktop Entry]\nExec=viewer %u\n");
  EXPECT_EQ(GetProgAssoc("txt"), "viewer %u");
}

TEST(FileSysSystem, Passwords) {
  auto isVowel = [](char c) { return std::string_view("aeiouy").find(c) != std::string_view::npos; };
  auto isConsonant = [](char c) { return std::string_view("bcdfghjklmnpqrstvwxz").find(c) != std::string_view::npos; };
  auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
  for (int len = -5; len <= 20; ++len) {
    const std::string p = InventPassword(len);
    const int want = std::clamp(len, 4, 14);
    ASSERT_EQ(static_cast<int>(p.size()), want) << len;
    // Letters alternate consonant and vowel, ending in a vowel; two digits follow the
    // sixth letter, or the letters when there are six or fewer.
    std::string letters = p;
    const std::size_t digitsAt = want - 2 > 6 ? 6 : static_cast<std::size_t>(want - 2);
    EXPECT_TRUE(isDigit(p[digitsAt]) && isDigit(p[digitsAt + 1])) << p;
    letters.erase(digitsAt, 2);
    for (std::size_t i = 0; i < letters.size(); ++i) {
      bool vowelHere = (letters.size() - i) % 2 == 1;
      EXPECT_TRUE(vowelHere ? isVowel(letters[i]) : isConsonant(letters[i])) << p;
    }
  }
  // InventPassword(9): a vowel, three consonant-vowel pairs, the digits after the sixth letter.
  const std::string nine = InventPassword(9);
  EXPECT_TRUE(isVowel(nine[0]) && isConsonant(nine[1]) && isVowel(nine[2]) && isDigit(nine[6]) && isDigit(nine[7]) &&
              isVowel(nine[8]))
      << nine;

  const std::string allowed = "aeiouybcdfghjklmnpqrstvwxzAEIOUYBCDFGHJKLMNPQRSTVWXZ0123456789_!$%#=";
  bool sawUpper = false, sawSpecial = false;
  for (int i = 0; i < 200; ++i) {
    const std::string p = InventPassword(14, true, true);
    ASSERT_EQ(p.size(), 14u);
    EXPECT_EQ(p.find_first_not_of(allowed), std::string::npos) << p;
    sawUpper |= std::any_of(p.begin(), p.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
    sawSpecial |= p.find_first_of("_!$%#=") != std::string::npos;
  }
  EXPECT_TRUE(sawUpper);
  EXPECT_TRUE(sawSpecial);
  const std::string plain = InventPassword(10, false, false);
  EXPECT_EQ(plain.find_first_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ_!$%#="), std::string::npos);

  // Passwords come from the operating system's source: the seeded generator neither
  // decides them nor moves.
  SetRandSeed(77);
  const std::string p1 = InventPassword(14, true, true);
  EXPECT_EQ(RandSeed(), 77);
  SetRandSeed(77);
  const std::string p2 = InventPassword(14, true, true);
  EXPECT_NE(p1, p2);
}
