/*
 * Shows the folders under "/" as a tree read from disk only on demand: a folder with subfolders
 * gets a placeholder child so that it can expand, and ProcessExpanding swaps that child for the
 * sorted listing and tags the node with LoadedMark so that later expansions keep it. FDirectory
 * follows the selected node's path, and OnDirChanged is raised when it changes. SelectPath
 * rebuilds the tree and expands it along a path; RefreshTree, MakeSubFolder and
 * RemoveSelectedFolder end in it. Event handlers may free the control, so each step after one
 * checks a TAlive guard.
 */
#include "gui/QYR_FolderTree.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "platform/Forms.h"
#include "platform/SysUtils.h"

namespace fs = std::filesystem;

namespace qyr {

namespace {

void* Mark() { return reinterpret_cast<void*>(TFolderTree::LoadedMark); }

bool IsFolder(const fs::path& p) {
  std::error_code ec;
  return fs::is_directory(p, ec);
}

// The folder above Path ("/a/b/" gives "/a/"; "/" has none and gives "").
std::string ParentOf(std::string Path) {
  while (Path.size() > 1 && Path.back() == '/') Path.pop_back();
  // Trailing slashes are gone here, so a path without any slash, such as "a", also gives "".
  const auto pos = Path.find_last_of('/');
  if (Path == "/" || pos == std::string::npos) return "";
  return Path.substr(0, pos + 1);
}

}  // namespace

TFolderTree::TFolderTree(TComponent* AOwner) : TCustomTreeView(AOwner) {
  SetReadOnly(true);
  SetDoubleBuffered(true);
  OnExpanding = [this](TObject* Sender, TTreeNode* Node, bool& Allow) { ProcessExpanding(Sender, Node, Allow); };
}

TFolderTree::~TFolderTree() = default;

void TFolderTree::Loaded() {
  TCustomTreeView::Loaded();
  // A colour of 0 (black) is shown as white; FColorBak keeps the enabled colour that SetEnabled
  // restores.
  if (Color() == 0) TControl::SetColor(clWhite);
  FColorBak = Color();
  FullCollapse();
}

void TFolderTree::SetColor(TColor Value) {
  FColorBak = Value;
  TControl::SetColor(Value);
}

void TFolderTree::SetEnabled(bool Value) {
  TControl::SetColor(Value ? FColorBak : clBtnFace);
  TCustomTreeView::SetEnabled(Value);
}

void TFolderTree::CreateWnd() {
  TCustomTreeView::CreateWnd();
  Reset();
}

void TFolderTree::DirHasChanged() { (void)RaiseEvent(this, OnDirChanged, this); }

std::string TFolderTree::PathOfNode(const TTreeNode* Node) const {
  if (!Node) return "";
  std::vector<const TTreeNode*> chain;
  for (const TTreeNode* n = Node; n; n = n->Parent()) chain.push_back(n);
  std::string path = "/";
  // rbegin() + 1 skips the root, whose "/" starts the path: a node b under a gives "/a/b/", the
  // root gives "/", and every path ends in a slash.
  for (auto it = chain.rbegin() + 1; it != chain.rend(); ++it) path += (*it)->Text() + "/";
  return path;
}

void TFolderTree::BuildMainTree() {
  Items()->Clear();
  TTreeNode* root = Items()->Add(nullptr, "/");
  // The placeholder gives the root an expand button; the root carries no LoadedMark, so its first
  // expansion lists "/".
  Items()->AddChild(root, PlaceholderText);
}

// The tree's changes raise the tree view's events and the folder tree's own (OnClick,
// OnDirChanged): a handler may free the tree, which then stops.
void TFolderTree::Reset() {
  const TAlive alive(this);
  const std::string old = FDirectory;
  FDirectory = "/";
  BuildMainTree();
  if (alive.Gone()) return;
  if (TTreeNode* root = Items()->GetFirstNode()) root->SetSelected(true);
  if (alive.Gone()) return;
  FullCollapse();
  if (alive.Gone()) return;
  if (old != FDirectory) DirHasChanged();
}

std::vector<std::pair<std::string, bool>> TFolderTree::LoadDirNamesAndSort(std::string Path) {
  std::vector<std::pair<std::string, bool>> list;
  if (Path.empty() || Path.back() != '/') Path += '/';
  std::error_code ec;
  for (fs::directory_iterator it(Path, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    // Hidden names (leading dot) are skipped, here and in the subfolder check.
    if (name.empty() || name[0] == '.') continue;
    std::error_code e2;
    if (!it->is_directory(e2)) continue;  // links to folders count as folders
    bool hasSub = false;
    std::error_code e3;
    // Only whether one visible subfolder exists matters, to decide on a placeholder.
    for (fs::directory_iterator sub(it->path(), e3), send; !e3 && sub != send; sub.increment(e3)) {
      const std::string sn = sub->path().filename().string();
      std::error_code e4;
      if (!sn.empty() && sn[0] != '.' && sub->is_directory(e4)) {
        hasSub = true;
        break;
      }
    }
    list.emplace_back(name, hasSub);
  }
  // Sorted by lower-case name; being stable, names equal but for case keep the listing's order.
  std::stable_sort(list.begin(), list.end(),
                   [](const auto& a, const auto& b) { return LowerCase(a.first) < LowerCase(b.first); });
  return list;
}

void TFolderTree::ProcessExpanding(TObject*, TTreeNode* Node, bool& AllowExpansion) {
  AllowExpansion = true;
  if (ComponentState().Contains(TComponentStateItem::csDesigning) || !Node) return;
  Screen()->SetCursor(crHourGlass);
  // The destructor resets the cursor on every way out.
  const struct TRestore {
    ~TRestore() { Screen()->SetCursor(crDefault); }
  } restore;
  if (Node->Data() != Mark()) {
    const auto names = LoadDirNamesAndSort(PathOfNode(Node));
    const TAlive alive(this);
    Items()->BeginUpdate();
    Node->DeleteChildren();  // a selected child going moves the selection, which is heard
    if (alive.Gone()) return;
    // An empty listing leaves the node unmarked, so a later expansion reads the folder again.
    if (!names.empty()) {
      Node->SetData(Mark());
      for (const auto& [name, hasSub] : names) {
        TTreeNode* child = Items()->AddChild(Node, name);
        if (hasSub) Items()->AddChild(child, PlaceholderText);
      }
    }
    Items()->EndUpdate();
  }
}

void TFolderTree::Change(TTreeNode* Node) {
  // OnClick comes first; if its handler freed the tree, nothing more happens.
  if (!RaiseEvent(this, OnClick, this)) return;
  const std::string old = FDirectory;
  // Set before the base call, so OnChange already sees the new directory.
  FDirectory = PathOfNode(Selected());
  const TAlive alive(this);
  TCustomTreeView::Change(Node);  // OnChange may free the tree
  if (alive.Gone()) return;
  if (old != FDirectory) DirHasChanged();
}

bool TFolderTree::SelectPath(const std::string& Path) {
  std::string path = Path;
  if (path.empty() || path.back() != '/') path += '/';
  if (path[0] != '/' || !IsFolder(path)) return false;
  const TAlive alive(this);
  BuildMainTree();
  if (alive.Gone()) return false;
  TTreeNode* found = nullptr;
  size_t pos = 0;
  while (pos < path.size()) {
    const size_t next = path.find('/', pos);
    // For "/a/b/" the prefixes are "/", "/a/" and "/a/b/", each matched against the full paths of
    // the children.
    const std::string prefix = path.substr(0, next + 1);
    pos = next + 1;
    if (prefix.size() > 1 && prefix[prefix.size() - 2] == '/') continue;  // "//" in the path
    TTreeNode* node = nullptr;
    const TTreeNode* parent = found;
    // The node of this prefix is a child of the last node found (the root for "/").
    if (!parent) {
      node = Items()->GetFirstNode();
    } else {
      for (int32_t i = 0; i < parent->Count() && !node; ++i)
        if (PathOfNode(parent->Item(i)) == prefix) node = parent->Item(i);
    }
    if (!node) return false;
    // Expanding loads the children through ProcessExpanding, so the next prefix can be found among
    // them; hidden folders are never listed, so a path through one fails.
    node->Expand(false);  // the expanding events may free the tree
    if (alive.Gone()) return false;
    found = node;
  }
  if (!found) return false;
  found->SetSelected(true);
  if (alive.Gone()) return false;
  if (CanFocus()) SetFocus();
  return true;
}

bool TFolderTree::RefreshTree() {
  const TAlive alive(this);
  const std::string start = FDirectory;
  bool ok = SelectPath(FDirectory);
  // Climbs towards the root while selecting fails: for a removed "/a/b/" it tries "/a/", then "/".
  while (!ok && !alive.Gone() && !FDirectory.empty()) {
    FDirectory = ParentOf(FDirectory);
    ok = SelectPath(FDirectory);
  }
  if (alive.Gone()) return false;
  if (FDirectory != start) DirHasChanged();
  return ok;
}

bool TFolderTree::MakeSubFolder(const std::string& FolderName) {
  if (!Selected()) return false;
  for (unsigned char ch : FolderName)
    if (ch < 32 || ch == '"' || ch == '<' || ch == '>' || ch == '|') return false;
  std::string name = FolderName;
  std::replace(name.begin(), name.end(), '\\', '/');
  const auto first = name.find_first_not_of('/');
  if (first == std::string::npos) return false;
  // Backslashes became slashes and outer slashes are trimmed: "\a\b\" gives "a/b".
  name = name.substr(first, name.find_last_not_of('/') - first + 1);
  // Every level must be a name of its own, so that nothing is made outside the folder.
  size_t pos = 0;
  while (pos <= name.size()) {
    size_t next = name.find('/', pos);
    if (next == std::string::npos) next = name.size();
    const std::string part = name.substr(pos, next - pos);
    if (part.empty() || part == "." || part == "..") return false;
    pos = next + 1;
  }
  // create_directories makes every level: "/home/" selected with "a/b" gives "/home/a/b/".
  const std::string target = PathOfNode(Selected()) + name + "/";
  std::error_code ec;
  fs::create_directories(target, ec);
  if (ec || !IsFolder(target)) return false;
  return SelectPath(target);
}

bool TFolderTree::RemoveSelectedFolder() {
  TTreeNode* node = Selected();
  if (!node || !node->Parent()) return false;
  std::string path = PathOfNode(node);
  // Without the trailing slash, is_symlink examines a link itself and not the folder it points to.
  path.pop_back();
  std::error_code ec;
  if (fs::is_symlink(path, ec)) return false;
  // Only an empty real folder is removed; the root has no parent and was refused above.
  if (!fs::is_directory(fs::symlink_status(path, ec)) || !fs::is_empty(path, ec) || ec) return false;
  if (!fs::remove(path, ec) || ec) return false;
  // The parent's path is taken before the rebuild; the folder is already removed, so true is
  // returned even when reselecting fails.
  SelectPath(PathOfNode(node->Parent()));
  return true;
}

bool TFolderTree::GetSubDirs(const std::string& Path, TStringList* DirList) const {
  if (!DirList || !IsFolder(Path)) return false;
  for (const auto& entry : LoadDirNamesAndSort(Path)) DirList->Add(entry.first);
  // DirList is appended to, not cleared, so names it held before also count for the result.
  return DirList->Count() > 0;
}

bool TFolderTree::GetSubDirs(const TTreeNode* Node, TStringList* DirList) const {
  return GetSubDirs(PathOfNode(Node), DirList);
}

}  // namespace qyr
