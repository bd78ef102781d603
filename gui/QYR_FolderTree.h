// A read-only tree of the folders of the file system, read as nodes are expanded.  The
// root node is "/"; a node's path is the texts from the root down, each followed by "/".
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "base/QYR_qyrbase.h"
#include "platform/Export.h"
#include "platform/TreeView.h"

QYR_PUBLIC_BEGIN
namespace qyr {

class TFolderTree : public TCustomTreeView {
 public:
  // The data value of a node whose subfolders have been read.
  static constexpr uintptr_t LoadedMark = 0xA5F016ED;
  // The text of the placeholder child of a node that has subfolders not yet read.
  static constexpr const char* PlaceholderText = "Child";

  explicit TFolderTree(TComponent* AOwner);
  ~TFolderTree() override;

  void Loaded() override;

  // The path of the selected node, with a trailing "/".
  const std::string& Directory() const { return FDirectory; }
  TColor GetColor() const { return Color(); }
  // Also remembered as the colour shown while the tree is enabled.
  void SetColor(TColor Value);
  void SetEnabled(bool Value) override;
  // Stored only: there are no window themes here.
  bool OldTreeStyle() const { return FUseOldStyle; }
  void SetOldTreeStyle(bool Value) { FUseOldStyle = Value; }

  // Selects "/" in a new tree.
  void Reset();
  // Rebuilds the tree and selects the folder Path (exactly as written); false when it does
  // not exist or is not reached from the root.
  bool SelectPath(const std::string& Path);
  // Selects Directory anew (re-reading the disk), or its nearest existing parent.
  bool RefreshTree();
  // Creates FolderName ("/" or "\" separate levels) below the selected folder and selects it.
  bool MakeSubFolder(const std::string& FolderName);
  // Removes the selected folder when it is empty (not the root, not a link).
  bool RemoveSelectedFolder();
  // Appends the sorted subfolder names of Path (or of a node's folder) to DirList; true
  // when DirList then holds any name.
  bool GetSubDirs(const std::string& Path, TStringList* DirList) const;
  bool GetSubDirs(const TTreeNode* Node, TStringList* DirList) const;
  // The path of a node (with a trailing "/").
  std::string PathOfNode(const TTreeNode* Node) const;

  TNotifyEvent OnDirChanged;

 protected:
  void CreateWnd() override;
  void Change(TTreeNode* Node) override;
  void BuildMainTree();
  // The subfolders of Path, sorted (stable, by lower-cased name), each with whether it
  // has subfolders itself.
  static std::vector<std::pair<std::string, bool>> LoadDirNamesAndSort(std::string Path);
  void ProcessExpanding(TObject* Sender, TTreeNode* Node, bool& AllowExpansion);
  void DirHasChanged();

 private:
  std::string FDirectory;
  bool FUseOldStyle = true;
  TColor FColorBak = clWindow;
};

}  // namespace qyr
QYR_PUBLIC_END
