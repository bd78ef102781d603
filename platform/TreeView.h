// The tree view: a self-drawn outline of nodes with expand buttons, lines, pictures from
// an image list, a vertical scroll bar and an edit field for renaming nodes.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Classes.h"
#include "platform/Controls.h"
#include "platform/ImgList.h"
#include "platform/Export.h"

// The field that renames a node belongs to the implementation (befriended below): declared
// before the export region, it stays inside the library.
namespace qyr {
class TTreeEditField;
}  // namespace qyr

class QScrollBar;

QYR_PUBLIC_BEGIN
namespace qyr {

class TCustomTreeView;
class TTreeNodes;

// One node: a text, a pointer of the program's (Data), pictures and children.
class TTreeNode : public TPersistent {
 public:
  TTreeNode(const TTreeNode&) = delete;
  TTreeNode& operator=(const TTreeNode&) = delete;
  ~TTreeNode() override;

  const std::string& Text() const { return FText; }
  void SetText(const std::string& Value);
  void* Data() const { return FData; }
  void SetData(void* Value) { FData = Value; }
  int32_t ImageIndex() const { return FImageIndex; }
  void SetImageIndex(int32_t Value);
  int32_t SelectedIndex() const { return FSelectedIndex; }
  void SetSelectedIndex(int32_t Value);
  // True when the node has children, or a program said it has (it then shows a button
  // before its children are added, for filling them at the first expansion).
  bool HasChildren() const { return FHasChildren || !FChildren.empty(); }
  void SetHasChildren(bool Value);
  bool Expanded() const { return FExpanded; }
  void SetExpanded(bool Value);
  bool Selected() const;
  void SetSelected(bool Value);
  TTreeNode* Parent() const { return FParent; }
  TTreeNodes* Owner() const { return FOwner; }
  TCustomTreeView* TreeView() const;
  int32_t Count() const { return static_cast<int32_t>(FChildren.size()); }
  TTreeNode* Item(int32_t Index) const;
  // The position among the siblings, the depth (0 for top-level nodes) and the position
  // in the whole tree, parents before children.
  int32_t Index() const;
  int32_t Level() const;
  int32_t AbsoluteIndex() const;
  TTreeNode* GetFirstChild() const { return FChildren.empty() ? nullptr : FChildren.front(); }
  TTreeNode* GetLastChild() const { return FChildren.empty() ? nullptr : FChildren.back(); }
  TTreeNode* GetNextSibling() const;
  TTreeNode* GetPrevSibling() const;
  // The next node in the whole tree, parents before children.
  TTreeNode* GetNext() const;
  // Expand asks OnExpanding (which may fill the children or refuse); Collapse asks
  // OnCollapsing.  Recurse does the same for every node below.
  void Expand(bool Recurse);
  void Collapse(bool Recurse);
  // Expands the parents and scrolls the node into view.
  void MakeVisible();
  // True when every parent is expanded.
  bool IsVisible() const;
  // Frees the node with its children.
  void Delete();
  void DeleteChildren();
  // The node's row (or only its text with TextOnly) in client coordinates; empty when it
  // does not show.
  TRect DisplayRect(bool TextOnly) const;
  // Opens the edit field over the node's text (asks OnEditing); EndEdit closes it.
  bool EditText();
  void EndEdit(bool Cancel);

 private:
  friend class TTreeNodes;
  friend class TCustomTreeView;
  explicit TTreeNode(TTreeNodes* AOwner) : FOwner(AOwner) {}
  const std::vector<TTreeNode*>& Siblings() const;
  // The place among the siblings (their count when the node is not among them).
  size_t Position() const;
  TTreeNodes* FOwner;
  TTreeNode* FParent = nullptr;
  std::vector<TTreeNode*> FChildren;
  // Where Position last found the node: it looks there first, then ever further around.
  mutable size_t FPosition = 0;
  std::string FText;
  void* FData = nullptr;
  int32_t FImageIndex = -1;
  int32_t FSelectedIndex = -1;
  bool FHasChildren = false;
  bool FExpanded = false;
};

// The nodes of a tree view.  Item(i) and Count walk the whole tree, parents before
// children.
class TTreeNodes : public TPersistent {
 public:
  explicit TTreeNodes(TCustomTreeView* AOwner) : FOwner(AOwner) {}
  ~TTreeNodes() override;
  TTreeNodes(const TTreeNodes&) = delete;
  TTreeNodes& operator=(const TTreeNodes&) = delete;
  TCustomTreeView* Owner() const { return FOwner; }
  int32_t Count() const { return FCount; }
  TTreeNode* Item(int32_t Index) const;
  TTreeNode* GetFirstNode() const { return FRoots.empty() ? nullptr : FRoots.front(); }
  // A node after the last sibling of Sibling (a top-level node when Sibling is nullptr).
  TTreeNode* Add(TTreeNode* Sibling, const std::string& S);
  TTreeNode* AddObject(TTreeNode* Sibling, const std::string& S, void* Ptr);
  // A node before the first sibling of Sibling.
  TTreeNode* AddFirst(TTreeNode* Sibling, const std::string& S);
  // A node before Sibling.
  TTreeNode* Insert(TTreeNode* Sibling, const std::string& S);
  // The last (or first) child of Parent (a top-level node when Parent is nullptr).
  TTreeNode* AddChild(TTreeNode* Parent, const std::string& S);
  TTreeNode* AddChildObject(TTreeNode* Parent, const std::string& S, void* Ptr);
  TTreeNode* AddChildFirst(TTreeNode* Parent, const std::string& S);
  void Delete(TTreeNode* Node);
  void Clear();
  // Between BeginUpdate and EndUpdate the tree neither lays out nor paints.
  void BeginUpdate();
  void EndUpdate();

 private:
  friend class TTreeNode;
  friend class TCustomTreeView;
  TTreeNode* InsertNode(TTreeNode* Parent, size_t Pos, const std::string& S, void* Ptr);
  std::vector<TTreeNode*>& SiblingsOf(TTreeNode* Parent) { return Parent ? Parent->FChildren : FRoots; }
  void Removed(TTreeNode* Node);
  TCustomTreeView* FOwner;
  std::vector<TTreeNode*> FRoots;
  int32_t FCount = 0;
  int32_t FUpdateCount = 0;
};

enum class TSortType { stNone, stData, stText, stBoth };

using TTVChangedEvent = std::function<void(TObject* Sender, TTreeNode* Node)>;
using TTVChangingEvent = std::function<void(TObject* Sender, TTreeNode* Node, bool& AllowChange)>;
using TTVExpandingEvent = std::function<void(TObject* Sender, TTreeNode* Node, bool& AllowExpansion)>;
using TTVCollapsingEvent = std::function<void(TObject* Sender, TTreeNode* Node, bool& AllowCollapse)>;
using TTVExpandedEvent = std::function<void(TObject* Sender, TTreeNode* Node)>;
using TTVEditingEvent = std::function<void(TObject* Sender, TTreeNode* Node, bool& AllowEdit)>;
using TTVEditedEvent = std::function<void(TObject* Sender, TTreeNode* Node, std::string& S)>;

// Keys: Up, Down, Home, End, Page Up and Page Down move the selection; Right expands or
// goes to the first child, Left collapses or goes to the parent; + and - (keypad) expand
// and collapse, * expands everything below; F2 edits.  A click on a button expands or
// collapses, a click on a row selects it, a double click expands or collapses.
class TCustomTreeView : public TCustomControl {
 public:
  TAccessibleRole AccessibleRole() const override { return TAccessibleRole::arTree; }
  explicit TCustomTreeView(TComponent* AOwner);
  ~TCustomTreeView() override;

  TTreeNodes* Items() const { return FItems.get(); }
  TTreeNode* Selected() const { return FSelected; }
  // Selects a node as a click would (OnChanging may refuse, OnChange follows).
  void SetSelected(TTreeNode* Value);
  // The first row that shows.
  TTreeNode* TopItem() const;
  void SetTopItem(TTreeNode* Value);
  TImageList* Images() const { return FImages; }
  void SetImages(TImageList* Value);
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool Value) { FReadOnly = Value; }
  bool ShowLines() const { return FShowLines; }
  void SetShowLines(bool Value);
  bool ShowRoot() const { return FShowRoot; }
  void SetShowRoot(bool Value);
  bool ShowButtons() const { return FShowButtons; }
  void SetShowButtons(bool Value);
  bool HideSelection() const { return FHideSelection; }
  void SetHideSelection(bool Value);
  bool RowSelect() const { return FRowSelect; }
  void SetRowSelect(bool Value);
  bool HotTrack() const { return FHotTrack; }
  void SetHotTrack(bool Value);
  int32_t Indent() const { return FIndent; }
  void SetIndent(int32_t Value);
  // stText and stBoth keep the siblings sorted by text (ignoring case); stNone and stData
  // keep the order in which nodes were added.
  TSortType SortType() const { return FSortType; }
  void SetSortType(TSortType Value);
  // Sorts the top-level nodes and every node's children by text.
  void AlphaSort();
  int32_t ItemHeight() const;
  // The node whose row lies at a client point (nullptr outside the rows).
  TTreeNode* GetNodeAt(int32_t X, int32_t Y) const;
  bool IsEditing() const { return FEditNode != nullptr; }
  void FullExpand();
  void FullCollapse();
  void SetBorderStyle(TBorderStyle Value) override;

  TTVExpandingEvent OnExpanding;
  TTVExpandedEvent OnExpanded;
  TTVCollapsingEvent OnCollapsing;
  TTVChangedEvent OnChange;
  TTVChangingEvent OnChanging;
  TTVEditingEvent OnEditing;
  TTVEditedEvent OnEdited;
  TTVExpandedEvent OnGetImageIndex;

  uint32_t GetDlgCode() const override { return DLGC_WANTARROWS | DLGC_WANTCHARS; }
  void KeyDown(Word& Key, TShiftState Shift) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseMove(TShiftState Shift, int32_t X, int32_t Y) override;
  void DblClick() override;
  bool DoMouseWheelDown(TShiftState Shift, TPoint MousePos) override;
  bool DoMouseWheelUp(TShiftState Shift, TPoint MousePos) override;

 protected:
  friend class TTreeNode;
  friend class TTreeNodes;
  friend class TTreeEditField;
  // Hooks around the events; overrides call the inherited version to keep the events.
  virtual bool CanExpand(TTreeNode* Node);
  virtual void Expand(TTreeNode* Node);
  virtual bool CanCollapse(TTreeNode* Node);
  virtual bool CanChange(TTreeNode* Node);
  virtual void Change(TTreeNode* Node);
  virtual bool CanEdit(TTreeNode* Node);
  virtual void Edit(TTreeNode* Node, std::string& S);
  virtual void GetImageIndex(TTreeNode* Node);
  void Paint() override;
  void Resize() override;
  TRect ClientInsets() const override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void FontChanged() override;
  void DoExit() override;
  void DoEnter() override;

 private:
  void StructureChanged();
  void Rebuild();
  void UpdateScrollBar();
  void ScrollInView(int32_t Row);
  int32_t RowOf(const TTreeNode* Node) const;
  int32_t VisibleRows() const;
  // Columns from the left: the button of a node lies in column Level - (ShowRoot ? 0 : 1).
  int32_t ColumnOf(const TTreeNode* Node) const;
  int32_t TextLeft(const TTreeNode* Node) const;
  bool ExpandNode(TTreeNode* Node);
  bool CollapseNode(TTreeNode* Node);
  void NodeRemoved(TTreeNode* Node);
  void BeginEdit(TTreeNode* Node);
  void FinishEdit(bool Cancel);
  std::unique_ptr<TTreeNodes> FItems;
  TTreeNode* FSelected = nullptr;
  TTreeNode* FHot = nullptr;
  TImageList* FImages = nullptr;
  bool FReadOnly = false, FShowLines = true, FShowRoot = true, FShowButtons = true;
  bool FHideSelection = true, FRowSelect = false, FHotTrack = false;
  int32_t FIndent = 19;
  TSortType FSortType = TSortType::stNone;
  // The nodes whose parents are all expanded, in the order they show, made again when
  // asked for after a change.  Their number is kept up to date through every change.
  std::vector<TTreeNode*> FRows;
  bool FRowsValid = false;
  int32_t FRowCount = 0;
  int32_t FTopRow = 0;
  QScrollBar* FBar = nullptr;
  bool FBarVisible = false;
  TTreeNode* FEditNode = nullptr;
  TTreeEditField* FEdit = nullptr;
  bool FFinishing = false;
};

class TTreeView : public TCustomTreeView {
 public:
  using TCustomTreeView::TCustomTreeView;
};

}  // namespace qyr
QYR_PUBLIC_END
