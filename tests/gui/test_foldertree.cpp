/*
 * Tests a folder tree control against a real directory tree that each test builds under the system
 * temp directory. That tree holds a mixed-case pair "Data"/"data", an empty "beta", a "files"
 * folder holding only a file, and a hidden folder with a child. The fixture puts the tree on a
 * FormFixture form and counts OnDirChanged events. It reads a node's children back by matching
 * PathOfNode, so tests can compare what the tree lists with what is on disk. Selection, lazy
 * expansion until RefreshTree, folder creation and removal, and the disabled colour are checked.
 */
#include <filesystem>
#include <fstream>

#include "gui/QYR_FolderTree.h"
#include "platform/SysUtils.h"
#include "tests/gui/calsel_support.h"

using namespace qyr;
using calsel::FormFixture;
namespace fs = std::filesystem;

namespace {

struct FolderTreeTest : FormFixture {
  void SetUp() override {
    FormFixture::SetUp();
    // The process id and test name keep concurrent processes and consecutive tests out of each
    // other's folders, and remove_all clears anything left by an earlier run.
    root = fs::temp_directory_path() / ("qyr-foldertree-" + std::to_string(::getpid()) + "-" +
                                        testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root);
    fs::create_directories(root / "Data" / "inner");
    fs::create_directories(root / "data");
    fs::create_directories(root / "files");
    fs::create_directories(root / "beta");
    // ".hidden" gets a child so it would even have an expand button if listed; the tests expect it
    // not to appear at all.
    fs::create_directories(root / ".hidden" / "x");
    std::ofstream(root / "files" / "a.txt") << "x";
    // The trailing slash matches the form the tree reports, e.g. Directory() gives base + "Data/"
    // after selecting base + "Data".
    base = root.string() + "/";
    tree = Add<TFolderTree>(10, 10, 300, 380);
    tree->OnDirChanged = [this](TObject*) { ++dirChanges; };
  }
  void TearDown() override {
    FormFixture::TearDown();
    fs::remove_all(root);
  }
  // The children's texts of the node of a path, lower-cased: "Data" and "data" sort as
  // equals and keep the order the folder listing gave them.
  std::vector<std::string> Children(const std::string& Path) {
    auto names = RawChildren(Path);
    for (auto& n : names) n = LowerCase(n);
    return names;
  }
  // The first node whose PathOfNode equals Path exactly is used, so Path needs the trailing slash;
  // a missing node yields one "<no node>" entry, which no expected list contains.
  std::vector<std::string> RawChildren(const std::string& Path) {
    for (int32_t i = 0; i < tree->Items()->Count(); ++i) {
      TTreeNode* n = tree->Items()->Item(i);
      if (tree->PathOfNode(n) == Path) {
        std::vector<std::string> names;
        for (int32_t k = 0; k < n->Count(); ++k) names.push_back(n->Item(k)->Text());
        return names;
      }
    }
    return {"<no node>"};
  }
  fs::path root;
  std::string base;
  TFolderTree* tree = nullptr;
  int dirChanges = 0;
};

}  // namespace

TEST_F(FolderTreeTest, ResetSelectsTheRootAndSelectPathKeepsTheCase) {
  ASSERT_NE(tree->Items()->GetFirstNode(), nullptr);
  EXPECT_EQ(tree->Items()->GetFirstNode()->Text(), "/");
  EXPECT_EQ(tree->Directory(), "/");
  EXPECT_TRUE(tree->ReadOnly());
  ASSERT_TRUE(tree->SelectPath(base + "Data"));
  EXPECT_EQ(tree->Directory(), base + "Data/");
  EXPECT_EQ(tree->Selected()->Text(), "Data");
  EXPECT_GE(dirChanges, 1);
  ASSERT_TRUE(tree->SelectPath(base + "data/"));
  EXPECT_EQ(tree->Directory(), base + "data/");
  // "DATA" matches neither folder's exact case, and each failed selection leaves Directory() at
  // the last good one.
  EXPECT_FALSE(tree->SelectPath(base + "DATA"));
  EXPECT_FALSE(tree->SelectPath(base + "missing"));
  EXPECT_FALSE(tree->SelectPath("relative/path"));
  EXPECT_EQ(tree->Directory(), base + "data/");
  // Sorted by lower-cased name, stable; hidden folders left out; "files" has no button.
  tree->SelectPath(base);
  EXPECT_EQ(Children(base), (std::vector<std::string>{"beta", "data", "data", "files"}));
  // "Data" has a subfolder but is not expanded yet, so it holds only the placeholder child; the
  // empty "data" holds none.
  EXPECT_EQ(RawChildren(base + "Data/"), std::vector<std::string>{TFolderTree::PlaceholderText});
  EXPECT_TRUE(RawChildren(base + "data/").empty());
  EXPECT_TRUE(Children(base + "files/").empty());
  TStringList list;
  list.Add("keep");
  // GetSubDirs appends to the list: "keep" plus the four listed folders makes 5. It returns false
  // both for a folder without subfolders and for one that does not exist.
  EXPECT_TRUE(tree->GetSubDirs(base, &list));
  EXPECT_EQ(list.Count(), 5);
  EXPECT_EQ(list.Strings(0), "keep");
  TStringList none;
  EXPECT_FALSE(tree->GetSubDirs(base + "files", &none));
  EXPECT_FALSE(tree->GetSubDirs(base + "nowhere", &none));
  tree->Reset();
  EXPECT_EQ(tree->Directory(), "/");
}

TEST_F(FolderTreeTest, ExpansionReadsTheDiskOnceUntilRefresh) {
  ASSERT_TRUE(tree->SelectPath(base));
  TTreeNode* node = tree->Selected();
  // LoadedMark in Data marks a node whose children were read, so collapsing and expanding again
  // reuses them and "later" appears only after RefreshTree.
  EXPECT_EQ(node->Data(), reinterpret_cast<void*>(TFolderTree::LoadedMark));
  fs::create_directories(root / "later");
  node->Collapse(false);
  node->Expand(false);
  EXPECT_EQ(Children(base), (std::vector<std::string>{"beta", "data", "data", "files"}));
  EXPECT_TRUE(tree->RefreshTree());
  EXPECT_EQ(Children(base), (std::vector<std::string>{"beta", "data", "data", "files", "later"}));
  // A selected folder removed behind the tree's back: the refresh falls back to its parent.
  ASSERT_TRUE(tree->SelectPath(base + "beta"));
  fs::remove(root / "beta");
  dirChanges = 0;
  EXPECT_TRUE(tree->RefreshTree());
  EXPECT_EQ(tree->Directory(), base);
  EXPECT_EQ(dirChanges, 1);
}

TEST_F(FolderTreeTest, MakeSubFolderCreatesLevelsAndRefusesEscapes) {
  ASSERT_TRUE(tree->SelectPath(base + "beta"));
  // Both levels are created and the deepest becomes the selection.
  ASSERT_TRUE(tree->MakeSubFolder("a/b"));
  EXPECT_TRUE(fs::is_directory(root / "beta" / "a" / "b"));
  EXPECT_EQ(tree->Directory(), base + "beta/a/b/");
  ASSERT_TRUE(tree->SelectPath(base + "beta"));
  // Backslashes count as separators, and leading and trailing ones are dropped.
  ASSERT_TRUE(tree->MakeSubFolder("\\c\\d\\"));
  EXPECT_TRUE(fs::is_directory(root / "beta" / "c" / "d"));
  ASSERT_TRUE(tree->SelectPath(base + "beta"));
  for (const char* bad :
       {"x|y", "x<y", "x>y", "x\"y", "tab\there", "..", "../escape", "a/../../escape", "a/./b", "a//b", "", "/"}) {
    EXPECT_FALSE(tree->MakeSubFolder(bad)) << bad;
    EXPECT_EQ(tree->Directory(), base + "beta/") << bad;
  }
  EXPECT_FALSE(fs::exists(root / "escape"));
  EXPECT_FALSE(fs::exists(root / "beta" / "x|y"));
}

TEST_F(FolderTreeTest, RemoveSelectedFolderOnlyRemovesEmptyFolders) {
  tree->Reset();
  EXPECT_FALSE(tree->RemoveSelectedFolder());  // the root
  ASSERT_TRUE(tree->SelectPath(base + "Data"));
  EXPECT_FALSE(tree->RemoveSelectedFolder());  // not empty
  EXPECT_TRUE(fs::exists(root / "Data"));
  EXPECT_EQ(tree->Directory(), base + "Data/");
  // The link's target is empty, yet removal is refused and both link and target stay.
  fs::create_directory_symlink(root / "beta", root / "link");
  ASSERT_TRUE(tree->SelectPath(base + "link"));
  EXPECT_FALSE(tree->RemoveSelectedFolder());
  EXPECT_TRUE(fs::is_symlink(root / "link"));
  EXPECT_TRUE(fs::exists(root / "beta"));
  // Only "data" goes, not "Data", and the selection moves to the parent.
  ASSERT_TRUE(tree->SelectPath(base + "data"));
  EXPECT_TRUE(tree->RemoveSelectedFolder());
  EXPECT_FALSE(fs::exists(root / "data"));
  EXPECT_TRUE(fs::exists(root / "Data"));
  EXPECT_EQ(tree->Directory(), base);
}

TEST_F(FolderTreeTest, ColourFollowsTheEnabledState) {
  tree->SetColor(clYellow);
  tree->SetEnabled(false);
  EXPECT_EQ(tree->Color(), clBtnFace);
  tree->SetEnabled(true);
  EXPECT_EQ(tree->Color(), clYellow);
  tree->SetOldTreeStyle(false);
  EXPECT_FALSE(tree->OldTreeStyle());
}
