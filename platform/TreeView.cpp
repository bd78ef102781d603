// The tree view: nodes, layout of the visible rows, painting, keys, mouse and editing.
#include "platform/TreeView.h"

#include <QScrollBar>
#include <QSignalBlocker>

#include <algorithm>

#include "platform/QtControls.h"
#include "platform/QtGraphics.h"
#include "platform/StdCtrls.h"
#include "platform/SysUtils.h"
#include "platform/internal/OwnedRollback.h"

namespace qyr {

namespace {
// Width in pixels that the vertical scroll bar takes from the right of the client area while it
// shows; ClientInsets and the bar's geometry both use it.
constexpr int32_t kTreeScrollBarSize = 16;
// Clamps v into [lo, hi]; lo is tested first, so the result is only meaningful when lo <= hi.
int32_t TreeClamp(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : (v > hi ? hi : v); }
// Counts Node itself as inside Ancestor, so NodeRemoved drops a reference to the removed node as
// well as to any node under it.
bool IsInside(const TTreeNode* Node, const TTreeNode* Ancestor) {
  for (const TTreeNode* n = Node; n; n = n->Parent())
    if (n == Ancestor) return true;
  return false;
}
// Counts N and every descendant, expanded or not; for a node with two children, one of which has a
// child of its own, this gives 4. Delete subtracts it from FCount.
int32_t SubtreeSize(const TTreeNode* N) {
  int32_t s = 1;
  for (int32_t i = 0; i < N->Count(); ++i) s += SubtreeSize(N->Item(i));
  return s;
}
// The rows the descendants of N make (those whose parents down from N are all expanded).
int32_t RowsBelow(const TTreeNode* N) {
  // A collapsed N hides everything under it, whatever its children's own state. N's own row is not
  // counted, so callers add 1 when N itself leaves; N expanded with a collapsed child A (two
  // children) and a child B gives 2.
  if (!N->Expanded()) return 0;
  int32_t s = 0;
  for (int32_t i = 0; i < N->Count(); ++i) s += 1 + RowsBelow(N->Item(i));
  return s;
}
}  // namespace

// The edit field that renames a node: Enter keeps the text, Escape drops it, leaving the
// field keeps it.
class TTreeEditField : public TEdit {
 public:
  TTreeEditField(TCustomTreeView* Tree) : TEdit(Tree), FTree(Tree) {}
  // Asks for every key, so that Enter and Escape reach KeyDown below and are not taken for dialog
  // navigation.
  uint32_t GetDlgCode() const override { return DLGC_WANTARROWS | DLGC_WANTCHARS | DLGC_WANTALLKEYS; }
  void KeyDown(Word& Key, TShiftState Shift) override {
    // Cleared first so that a flag left from an earlier Enter or Escape cannot eat a later
    // character.
    FSwallow = false;
    TEdit::KeyDown(Key, Shift);
    if (Key == VK_RETURN || Key == VK_ESCAPE) {
      bool cancel = Key == VK_ESCAPE;
      // Key is zeroed so no one else acts on it, and FSwallow makes KeyPress drop the character
      // ('\r' or 27) that follows this key, so it is not typed into the field.
      Key = 0;
      FSwallow = true;
      // Called last, because FinishEdit runs OnEdited and moves the focus, and either may free the
      // tree and this field.
      FTree->FinishEdit(cancel);
    }
  }
  void KeyPress(char& Key) override {
    // 27 is the Escape character; any other key after a finishing Enter or Escape goes to the base
    // as usual.
    if (FSwallow && (Key == '\r' || Key == 27)) {
      Key = 0;
      FSwallow = false;
      return;
    }
    TEdit::KeyPress(Key);
  }

 protected:
  void DoExit() override {
    // The base runs the field's exit handling, which may free this field, so nothing is touched
    // afterwards unless it is still alive.
    const TAlive alive(this);
    TEdit::DoExit();
    // A field already hidden by NodeRemoved or by an earlier finish does not finish again;
    // FinishEdit also returns at once while no node is edited or while it is finishing.
    if (!alive.Gone() && Visible()) FTree->FinishEdit(false);
  }

 private:
  TCustomTreeView* FTree;
  bool FSwallow = false;
};

// ---------------------------------------------------------------- TTreeNode

TTreeNode::~TTreeNode() {
  // A node owns its children, so this frees the whole subtree without touching the tree's counts;
  // TTreeNodes::Delete updates them before it deletes a node.
  for (TTreeNode* c : FChildren) delete c;
}

// A node reaches its tree through the TTreeNodes that owns it.
TCustomTreeView* TTreeNode::TreeView() const { return FOwner->Owner(); }

// Each of these setters repaints even when the value is unchanged and never changes the layout:
// the row list does not depend on text, images or the flag.
void TTreeNode::SetText(const std::string& Value) {
  FText = Value;
  TreeView()->Invalidate();
}

void TTreeNode::SetImageIndex(int32_t Value) {
  FImageIndex = Value;
  TreeView()->Invalidate();
}

void TTreeNode::SetSelectedIndex(int32_t Value) {
  FSelectedIndex = Value;
  TreeView()->Invalidate();
}

void TTreeNode::SetHasChildren(bool Value) {
  FHasChildren = Value;
  TreeView()->Invalidate();
}

// Goes through the tree, so that OnExpanding, OnCollapsing and OnExpanded run and the row count
// stays right; whether it succeeded is not reported.
void TTreeNode::SetExpanded(bool Value) {
  if (Value) TreeView()->ExpandNode(this);
  else TreeView()->CollapseNode(this);
}

bool TTreeNode::Selected() const { return TreeView()->Selected() == this; }

// Passing false deselects only when this node is the selection; otherwise nothing happens.
void TTreeNode::SetSelected(bool Value) {
  if (Value) TreeView()->SetSelected(this);
  else if (Selected()) TreeView()->SetSelected(nullptr);
}

TTreeNode* TTreeNode::Item(int32_t Index) const {
  // Out-of-range indexes raise EListError instead of reading past the children.
  if (Index < 0 || Index >= Count()) throw EListError("Tree view index out of range (" + std::to_string(Index) + ")");
  return FChildren[static_cast<size_t>(Index)];
}

// Roots have no parent, so their sibling list is the owner's FRoots.
const std::vector<TTreeNode*>& TTreeNode::Siblings() const { return FParent ? FParent->FChildren : FOwner->FRoots; }

// FPosition is only a hint that inserts and erases of siblings can make stale. The search goes
// outward from it, right then left, and stores back what it finds: with hint 5 and the node now at
// 3 it checks 5, then 6 and 4, then 7 and 3. It returns the list size when the node is not in its
// siblings, which Delete tests for.
size_t TTreeNode::Position() const {
  const auto& sib = Siblings();
  const size_t n = sib.size();
  // Keeps the hint inside the list; an empty list gives p = 0 and the loop does not run.
  const size_t p = std::min(FPosition, n > 0 ? n - 1 : 0);
  for (size_t d = 0; d < n; ++d) {
    if (p + d < n && sib[p + d] == this) return FPosition = p + d;
    // d > 0 stops p from being checked twice, and d <= p keeps p - d from wrapping below zero.
    if (d > 0 && d <= p && sib[p - d] == this) return FPosition = p - d;
  }
  return n;
}

int32_t TTreeNode::Index() const { return static_cast<int32_t>(Position()); }

int32_t TTreeNode::Level() const {
  int32_t l = 0;
  for (TTreeNode* p = FParent; p; p = p->FParent) ++l;
  return l;
}

// Walks every node in preorder, collapsed or not, so the cost grows with the node's place; -1
// means the node is not reached from the first node.
int32_t TTreeNode::AbsoluteIndex() const {
  int32_t i = 0;
  for (TTreeNode* n = FOwner->GetFirstNode(); n; n = n->GetNext(), ++i)
    if (n == this) return i;
  return -1;
}

TTreeNode* TTreeNode::GetNextSibling() const {
  const auto& sib = Siblings();
  const size_t p = Position();
  // A node missing from its siblings (Position equal to the size) has neither a next nor a
  // previous sibling.
  return p + 1 < sib.size() ? sib[p + 1] : nullptr;
}

TTreeNode* TTreeNode::GetPrevSibling() const {
  const auto& sib = Siblings();
  const size_t p = Position();
  return p == 0 || p >= sib.size() ? nullptr : sib[p - 1];
}

// Preorder step that ignores expansion: the first child, else the next sibling of this node or of
// the nearest ancestor that has one.
TTreeNode* TTreeNode::GetNext() const {
  if (!FChildren.empty()) return FChildren.front();
  for (const TTreeNode* n = this; n; n = n->FParent)
    if (TTreeNode* s = n->GetNextSibling()) return s;
  return nullptr;
}

// The tree's handlers (OnExpanding, OnExpanded, OnCollapsing ...) may delete nodes or free
// the tree: a node that went is not touched again.
void TTreeNode::Expand(bool Recurse) {
  // OnExpanding or OnExpanded may delete this node; alive tells the loop to stop.
  const TAlive alive(this);
  TreeView()->ExpandNode(this);
  if (!Recurse) return;
  // The size is read on every pass, as OnExpanding may just have filled the children; they are
  // expanded even when this node's own expansion was refused.
  for (size_t i = 0; !alive.Gone() && i < FChildren.size(); ++i) FChildren[i]->Expand(true);
}

void TTreeNode::Collapse(bool Recurse) {
  // Children collapse first, deepest first, so that when this node collapses its subtree is closed
  // and each step's row count change is correct.
  const TAlive alive(this);
  if (Recurse)
    for (size_t i = 0; i < FChildren.size(); ++i) {
      FChildren[i]->Collapse(true);
      // A child's OnCollapsing may have deleted this node; nothing more is done then.
      if (alive.Gone()) return;
    }
  TreeView()->CollapseNode(this);
}

// Only the ancestors count, not scrolling: a node is visible when it has a row, so a root always
// is.
bool TTreeNode::IsVisible() const {
  for (TTreeNode* p = FParent; p; p = p->FParent)
    if (!p->FExpanded) return false;
  return true;
}

// Ancestors are expanded from the root down, so each ExpandNode sees a parent already in the rows
// and adds its rows to the count; a refusal or a deletion of this node stops the walk before
// scrolling.
void TTreeNode::MakeVisible() {
  const TAlive alive(this);
  std::vector<TTreeNode*> chain;
  for (TTreeNode* p = FParent; p; p = p->FParent) chain.push_back(p);
  for (auto it = chain.rbegin(); it != chain.rend(); ++it)
    if (!TreeView()->ExpandNode(*it) || alive.Gone()) return;
  // RowOf rebuilds the row list that the expansions above invalidated.
  TreeView()->ScrollInView(TreeView()->RowOf(this));
}

// Goes through the owner so the counts, the selection and the edit state are updated before the
// node is freed.
void TTreeNode::Delete() { FOwner->Delete(this); }

void TTreeNode::DeleteChildren() {
  while (!FChildren.empty()) FOwner->Delete(FChildren.back());
  // Delete clears these flags only when a child is removed, so clearing them here also covers a
  // node that had no children but claimed to.
  FHasChildren = false;
  FExpanded = false;
  TreeView()->StructureChanged();
}

// Gives an empty rectangle for a node without a row (RowOf gives -1, below FTopRow) or one
// scrolled out; the partly shown row just after the last whole one still counts. With ItemHeight
// 18, FTopRow 2 and row 5, y is 54.
TRect TTreeNode::DisplayRect(bool TextOnly) const {
  TCustomTreeView* t = TreeView();
  int32_t row = t->RowOf(this);
  if (row < t->FTopRow || row > t->FTopRow + t->VisibleRows()) return TRect();
  int32_t ih = t->ItemHeight(), y = (row - t->FTopRow) * ih;
  if (!TextOnly) return TRect(0, y, t->ClientWidth(), y + ih);
  int32_t x = t->TextLeft(this);
  // The 4 extra pixels match the selection width that Paint uses for the text.
  return TRect(x, y, x + t->Canvas()->TextWidth(FText) + 4, y + ih);
}

// True only when editing really started on this node: BeginEdit may refuse (read-only, another
// edit open, OnEditing), and handlers may delete the node.
bool TTreeNode::EditText() {
  const TAlive alive(this);
  TreeView()->BeginEdit(this);
  return !alive.Gone() && TreeView()->FEditNode == this;
}

void TTreeNode::EndEdit(bool Cancel) {
  // A call on a node that is not the one being edited does nothing.
  if (TreeView()->FEditNode == this) TreeView()->FinishEdit(Cancel);
}

// ---------------------------------------------------------------- TTreeNodes

TTreeNodes::~TTreeNodes() {
  // Each root frees its own subtree; no events run and no counts are kept.
  for (TTreeNode* n : FRoots) delete n;
}

// Indexes count all nodes in preorder, collapsed or not, so the lookup walks Index steps; it
// relies on FCount matching the nodes.
TTreeNode* TTreeNodes::Item(int32_t Index) const {
  if (Index < 0 || Index >= FCount) throw EListError("Tree view index out of range (" + std::to_string(Index) + ")");
  TTreeNode* n = GetFirstNode();
  for (int32_t i = 0; i < Index && n; ++i) n = n->GetNext();
  return n;
}

// Every insertion comes here. With text sorting, Pos is ignored: upper_bound places the node after
// any siblings whose text compares equal, which assumes the siblings are already sorted (AlphaSort
// makes them so when sorting is switched on). Siblings "a" and "c" with new text "b" give position
// 1.
TTreeNode* TTreeNodes::InsertNode(TTreeNode* Parent, size_t Pos, const std::string& S, void* Ptr) {
  auto& sib = SiblingsOf(Parent);
  TSortType st = FOwner->SortType();
  if (st == TSortType::stText || st == TSortType::stBoth) {
    Pos = static_cast<size_t>(std::upper_bound(sib.begin(), sib.end(), S, [](const std::string& a, const TTreeNode* b) {
                                return CompareText(a, b->Text()) < 0;
                              }) -
                              sib.begin());
  }
  auto* n = new TTreeNode(this);
  n->FParent = Parent;
  n->FText = S;
  n->FData = Ptr;
  // Pos past the end appends; the final index also becomes the node's position hint.
  n->FPosition = std::min(Pos, sib.size());
  sib.insert(sib.begin() + static_cast<std::ptrdiff_t>(n->FPosition), n);
  ++FCount;
  // A new node adds a row only when it shows: a root always, a child only when its parent is
  // expanded and itself in the rows.
  if (!Parent || (Parent->FExpanded && Parent->IsVisible())) ++FOwner->FRowCount;
  // Within BeginUpdate this only marks the rows stale; layout waits for the last EndUpdate.
  FOwner->StructureChanged();
  return n;
}

TTreeNode* TTreeNodes::Add(TTreeNode* Sibling, const std::string& S) { return AddObject(Sibling, S, nullptr); }

TTreeNode* TTreeNodes::AddObject(TTreeNode* Sibling, const std::string& S, void* Ptr) {
  // Adds at the end of Sibling's list; no Sibling means the end of the roots.
  TTreeNode* p = Sibling ? Sibling->FParent : nullptr;
  return InsertNode(p, SiblingsOf(p).size(), S, Ptr);
}

TTreeNode* TTreeNodes::AddFirst(TTreeNode* Sibling, const std::string& S) {
  return InsertNode(Sibling ? Sibling->FParent : nullptr, 0, S, nullptr);
}

TTreeNode* TTreeNodes::Insert(TTreeNode* Sibling, const std::string& S) {
  if (!Sibling) return Add(nullptr, S);
  // Inserts before Sibling by taking its index, unless text sorting chooses the place.
  return InsertNode(Sibling->FParent, static_cast<size_t>(Sibling->Index()), S, nullptr);
}

TTreeNode* TTreeNodes::AddChild(TTreeNode* Parent, const std::string& S) { return AddChildObject(Parent, S, nullptr); }

TTreeNode* TTreeNodes::AddChildObject(TTreeNode* Parent, const std::string& S, void* Ptr) {
  return InsertNode(Parent, SiblingsOf(Parent).size(), S, Ptr);
}

TTreeNode* TTreeNodes::AddChildFirst(TTreeNode* Parent, const std::string& S) { return InsertNode(Parent, 0, S, nullptr); }

void TTreeNodes::Delete(TTreeNode* Node) {
  if (!Node) return;
  // Order matters: NodeRemoved clears references while the parent chain is intact, the counts are
  // taken from the subtree before it is unlinked, and the node is freed last.
  auto& sib = SiblingsOf(Node->FParent);
  const size_t at = Node->Position();
  // A node not found among its siblings is already unlinked and is left alone.
  if (at == sib.size()) return;
  FOwner->NodeRemoved(Node);
  FCount -= SubtreeSize(Node);
  // A visible node takes its own row and those of its expanded descendants.
  if (Node->IsVisible()) FOwner->FRowCount -= 1 + RowsBelow(Node);
  sib.erase(sib.begin() + static_cast<std::ptrdiff_t>(at));
  // A parent left without children loses its button and its expanded state, so a later child must
  // be expanded afresh.
  if (Node->FParent && Node->FParent->FChildren.empty()) {
    Node->FParent->FHasChildren = false;
    Node->FParent->FExpanded = false;
  }
  delete Node;
  FOwner->StructureChanged();
}

void TTreeNodes::Clear() {
  // The update makes the layout happen once, at EndUpdate, instead of after each root.
  BeginUpdate();
  while (!FRoots.empty()) Delete(FRoots.back());
  EndUpdate();
}

void TTreeNodes::BeginUpdate() { ++FUpdateCount; }

void TTreeNodes::EndUpdate() {
  // Only the outermost EndUpdate lays out, and an unmatched EndUpdate is ignored.
  if (FUpdateCount > 0 && --FUpdateCount == 0) FOwner->StructureChanged();
}

// ---------------------------------------------------------------- TCustomTreeView

TCustomTreeView::TCustomTreeView(TComponent* AOwner) : TCustomControl(AOwner), FItems(std::make_unique<TTreeNodes>(this)) {
  SetControlStyle({TControlStyleItem::csCaptureMouse, TControlStyleItem::csClickEvents, TControlStyleItem::csDoubleClicks});
  SetColor(clWindow);
  SetTabStop(true);
  // A plain Qt child of the widget that UpdateScrollBar positions and shows only when rows
  // overflow; it takes no focus, so keys stay with the tree.
  FBar = new QScrollBar(Qt::Vertical, Widget());
  FBar->setFocusPolicy(Qt::NoFocus);
  FBar->hide();
  // Dragging the bar sets the top row directly and repaints; UpdateScrollBar blocks the bar's
  // signals so its own setValue does not come back here.
  QObject::connect(FBar, &QScrollBar::valueChanged, SignalReceiver(), [this](int v) {
    CallFromQt(this, [&] {
      FTopRow = v;
      Invalidate();
    });
  });
  TCustomControl::SetBorderStyle(TBorderStyle::bsSingle);
  SetBounds(0, 0, 121, 97);
}

TCustomTreeView::~TCustomTreeView() {
  // The edit node is dropped before the nodes are freed, so nothing later follows it to a freed
  // node.
  FEditNode = nullptr;
  FItems.reset();
}

void TCustomTreeView::SetBorderStyle(TBorderStyle Value) {
  TCustomControl::SetBorderStyle(Value);
  UpdateScrollBar();
}

TRect TCustomTreeView::ClientInsets() const {
  TRect r = TCustomControl::ClientInsets();
  // The client area loses the bar's width on the right while it shows.
  if (FBarVisible) r.Right += kTreeScrollBarSize;
  return r;
}

void TCustomTreeView::SetImages(TImageList* Value) {
  if (Value == FImages) return;
  if (FImages) FImages->RemoveFreeNotification(this);
  FImages = Value;
  // Registered so that Notification clears FImages when the image list is destroyed.
  if (FImages) FImages->FreeNotification(this);
  Invalidate();
}

void TCustomTreeView::Notification(TComponent* AComponent, TOperation Operation) {
  TCustomControl::Notification(AComponent, Operation);
  if (Operation == TOperation::opRemove && AComponent == FImages) {
    FImages = nullptr;
    Invalidate();
  }
}

// Display flags only repaint; none changes the row list, though ShowRoot moves each node's column.
#define QYR_TREE_SETTER(Name, Field)                \
  void TCustomTreeView::Set##Name(bool Value) {     \
    if (Value == Field) return;                     \
    Field = Value;                                  \
    Invalidate();                                   \
  }
QYR_TREE_SETTER(ShowLines, FShowLines)
QYR_TREE_SETTER(ShowRoot, FShowRoot)
QYR_TREE_SETTER(ShowButtons, FShowButtons)
QYR_TREE_SETTER(HideSelection, FHideSelection)
QYR_TREE_SETTER(RowSelect, FRowSelect)
QYR_TREE_SETTER(HotTrack, FHotTrack)
#undef QYR_TREE_SETTER

void TCustomTreeView::SetIndent(int32_t Value) {
  // Negative indents become 0.
  FIndent = std::max(0, Value);
  Invalidate();
}

void TCustomTreeView::SetSortType(TSortType Value) {
  if (Value == FSortType) return;
  FSortType = Value;
  // Switching to a text sort sorts at once; switching away keeps the present order.
  if (Value == TSortType::stText || Value == TSortType::stBoth) AlphaSort();
}

void TCustomTreeView::AlphaSort() {
  // Recursive through the self parameter. The stable sort keeps siblings with equal text in their
  // order, and rewriting FPosition makes every position hint exact.
  auto sortList = [](std::vector<TTreeNode*>& v, auto& self) -> void {
    std::stable_sort(v.begin(), v.end(), [](const TTreeNode* a, const TTreeNode* b) { return CompareText(a->Text(), b->Text()) < 0; });
    for (size_t i = 0; i < v.size(); ++i) v[i]->FPosition = i;
    for (TTreeNode* n : v) self(n->FChildren, self);
  };
  sortList(FItems->FRoots, sortList);
  StructureChanged();
}

int32_t TCustomTreeView::ItemHeight() const {
  // Text height measured on "Wg" for ascent and descent plus 4, raised to fit images plus 2, and
  // at least 1 so that divisions by it are safe; text 14 and images 16 give 18.
  int32_t h = Canvas()->TextHeight("Wg") + 4;
  if (FImages) h = std::max(h, FImages->Height() + 2);
  return std::max(1, h);
}

void TCustomTreeView::FontChanged() {
  const TAlive alive(this);
  TCustomControl::FontChanged();  // the children follow: their handlers may free the tree
  if (alive.Gone()) return;
  UpdateScrollBar();
}

// ---------------------------------------------------------------- layout

void TCustomTreeView::StructureChanged() {
  // Always marks the rows stale, even during an update, so that the next query rebuilds them.
  FRowsValid = false;
  if (FItems && FItems->FUpdateCount > 0) return;
  UpdateScrollBar();
  Invalidate();
}

void TCustomTreeView::Rebuild() {
  // The rows are rebuilt lazily: every node whose ancestors are all expanded, in preorder.
  if (FRowsValid) return;
  FRows.clear();
  auto add = [&](const std::vector<TTreeNode*>& v, auto& self) -> void {
    for (TTreeNode* n : v) {
      FRows.push_back(n);
      if (n->FExpanded) self(n->FChildren, self);
    }
  };
  if (FItems) add(FItems->FRoots, add);
  FRowsValid = true;
}

int32_t TCustomTreeView::RowOf(const TTreeNode* Node) const {
  // The row cache is rebuilt from const queries too; the search is linear and -1 means the node
  // has no row.
  const_cast<TCustomTreeView*>(this)->Rebuild();
  auto it = std::find(FRows.begin(), FRows.end(), Node);
  return it == FRows.end() ? -1 : static_cast<int32_t>(it - FRows.begin());
}

// Whole rows only, at least one: height 100 with rows of 18 gives 5.
int32_t TCustomTreeView::VisibleRows() const { return std::max(1, ClientHeight() / ItemHeight()); }

// With ShowRoot off, roots get column -1, so they draw no lines or buttons and their text starts
// at x = 0.
int32_t TCustomTreeView::ColumnOf(const TTreeNode* Node) const { return Node->Level() - (FShowRoot ? 0 : 1); }

int32_t TCustomTreeView::TextLeft(const TTreeNode* Node) const {
  // One indent per column plus one for the lines and button: indent 19 at column 1 gives 38, and
  // images 16 wide add 19 for 57.
  int32_t x = (ColumnOf(Node) + 1) * FIndent;
  if (FImages) x += FImages->Width() + 3;
  return x;
}

void TCustomTreeView::UpdateScrollBar() {
  if (!FBar) return;
  // Uses the running FRowCount, as FRows may be stale at this point.
  const int32_t n = FRowCount;
  TRect b = TCustomControl::ClientInsets();
  int32_t h = std::max(0, FHeight - b.Top - b.Bottom);
  // Decided on the height within the border alone, which the bar does not change.
  bool need = n > std::max(1, h / ItemHeight());
  if (need != FBarVisible) {
    FBarVisible = need;
    // Showing or hiding the bar changes the client width, so the backing is resized and a full
    // repaint flagged.
    ResizeBacking();
    FNeedsPaint = true;
  }
  int32_t vis = VisibleRows();
  // The top row may go at most far enough for the last row to reach the bottom: 30 rows with 5
  // visible allow a top of 25.
  int32_t maxTop = std::max(0, n - vis);
  FTopRow = TreeClamp(FTopRow, 0, maxTop);
  // Keeps setValue from re-entering the valueChanged handler.
  QSignalBlocker block(FBar);
  FBar->setRange(0, maxTop);
  FBar->setPageStep(vis);
  FBar->setValue(FTopRow);
  if (FBarVisible) {
    FBar->setGeometry(FWidth - b.Right - kTreeScrollBarSize, b.Top, kTreeScrollBarSize, h);
    FBar->show();
  } else {
    FBar->hide();
  }
}

void TCustomTreeView::Resize() {
  UpdateScrollBar();
  TCustomControl::Resize();
}

// Scrolls only when the row is outside the window, and then just far enough: top 0, 5 rows visible
// and row 7 give top 3. UpdateScrollBar then clamps the result.
void TCustomTreeView::ScrollInView(int32_t Row) {
  if (Row < 0) return;
  int32_t vis = VisibleRows();
  if (Row < FTopRow) FTopRow = Row;
  else if (Row >= FTopRow + vis) FTopRow = Row - vis + 1;
  UpdateScrollBar();
  Invalidate();
}

TTreeNode* TCustomTreeView::TopItem() const {
  const_cast<TCustomTreeView*>(this)->Rebuild();
  // No item when the top row is past the rows, as in an empty tree.
  return FTopRow < static_cast<int32_t>(FRows.size()) ? FRows[static_cast<size_t>(FTopRow)] : nullptr;
}

void TCustomTreeView::SetTopItem(TTreeNode* Value) {
  int32_t r = RowOf(Value);
  // A null or hidden node leaves the view as it is; the clamp may keep a node near the end from
  // reaching the top.
  if (r < 0) return;
  FTopRow = r;
  UpdateScrollBar();
  Invalidate();
}

TTreeNode* TCustomTreeView::GetNodeAt(int32_t X, int32_t Y) const {
  // Any x within the client width hits the row's node; y below the last row gives none.
  if (X < 0 || Y < 0 || X >= ClientWidth()) return nullptr;
  const_cast<TCustomTreeView*>(this)->Rebuild();
  int32_t row = FTopRow + Y / ItemHeight();
  return row < static_cast<int32_t>(FRows.size()) ? FRows[static_cast<size_t>(row)] : nullptr;
}

// ---------------------------------------------------------------- expanding and selecting

// The askers answer no when the handler freed the tree (or the node asked about).
bool TCustomTreeView::CanExpand(TTreeNode* Node) {
  bool allow = true;
  const TAlive node(Node);
  // allow starts true, so a tree without OnExpanding allows it.
  return RaiseEvent(this, OnExpanding, this, Node, allow) && !node.Gone() && allow;
}

void TCustomTreeView::Expand(TTreeNode* Node) { (void)RaiseEvent(this, OnExpanded, this, Node); }

bool TCustomTreeView::CanCollapse(TTreeNode* Node) {
  bool allow = true;
  const TAlive node(Node);
  return RaiseEvent(this, OnCollapsing, this, Node, allow) && !node.Gone() && allow;
}

bool TCustomTreeView::CanChange(TTreeNode* Node) {
  bool allow = true;
  // A null node cannot be watched, so only the tree's survival is checked.
  if (!Node) return RaiseEvent(this, OnChanging, this, Node, allow) && allow;
  const TAlive node(Node);
  return RaiseEvent(this, OnChanging, this, Node, allow) && !node.Gone() && allow;
}

void TCustomTreeView::Change(TTreeNode* Node) { (void)RaiseEvent(this, OnChange, this, Node); }

bool TCustomTreeView::CanEdit(TTreeNode* Node) {
  bool allow = true;
  const TAlive node(Node);
  return RaiseEvent(this, OnEditing, this, Node, allow) && !node.Gone() && allow;
}

void TCustomTreeView::Edit(TTreeNode* Node, std::string& S) { (void)RaiseEvent(this, OnEdited, this, Node, S); }

void TCustomTreeView::GetImageIndex(TTreeNode* Node) { (void)RaiseEvent(this, OnGetImageIndex, this, Node); }

// False also when a handler freed the tree or the node: the caller stops.
bool TCustomTreeView::ExpandNode(TTreeNode* Node) {
  if (!Node) return false;
  // An expanded node counts as success, which lets MakeVisible go on past it.
  if (Node->FExpanded) return true;
  // Nodes without children, or not marked as having them, are refused without any event.
  if (!Node->HasChildren()) return false;
  if (!CanExpand(Node)) return false;
  // The handler may have filled the children, or found there are none.
  if (Node->FChildren.empty()) {
    // The button goes, so the node is not offered for expanding again.
    Node->FHasChildren = false;
    StructureChanged();
    return false;
  }
  Node->FExpanded = true;
  // FExpanded is set first so RowsBelow counts the new rows; a node without a row adds none.
  if (Node->IsVisible()) FRowCount += RowsBelow(Node);
  StructureChanged();
  const TAlive node(Node);
  // OnExpanded runs after the layout is updated.
  Expand(Node);
  return !node.Gone();
}

bool TCustomTreeView::CollapseNode(TTreeNode* Node) {
  // A null or already collapsed node counts as success.
  if (!Node || !Node->FExpanded) return true;
  if (!CanCollapse(Node)) return false;
  // Rows are taken off before FExpanded is cleared, since RowsBelow gives 0 for a collapsed node.
  if (Node->IsVisible()) FRowCount -= RowsBelow(Node);
  Node->FExpanded = false;
  StructureChanged();
  // A selection hidden by the collapse moves to the collapsed node; OnChanging may refuse, and
  // true is returned either way.
  if (FSelected && FSelected != Node && IsInside(FSelected, Node)) SetSelected(Node);
  return true;
}

namespace {
// An update of the tree's nodes for a scope (a handler may free the tree, or throw): the
// nodes change without a layout, and the tree is laid out once when the scope ends.
class TNodesUpdate {
 public:
  // Watches the tree, since a handler may free it before the scope ends.
  explicit TNodesUpdate(TCustomTreeView* Tree) : FTree(Tree), FNodes(Tree->Items()) { FNodes->BeginUpdate(); }
  ~TNodesUpdate() {
    if (!FTree.Gone()) FNodes->EndUpdate();  // lays out only: no handler runs
  }
  TNodesUpdate(const TNodesUpdate&) = delete;
  TNodesUpdate& operator=(const TNodesUpdate&) = delete;

 private:
  TAlive FTree;
  TTreeNodes* FNodes;
};
}  // namespace

// Every node opens (or closes) with its events as one by one would, and the tree is laid
// out once at the end.
void TCustomTreeView::FullExpand() {
  const TAlive alive(this);
  const TNodesUpdate update(this);
  // The roots' size is read on every pass, as handlers may add or remove roots.
  for (size_t i = 0; !alive.Gone() && i < FItems->FRoots.size(); ++i) FItems->FRoots[i]->Expand(true);
}

void TCustomTreeView::FullCollapse() {
  const TAlive alive(this);
  const TNodesUpdate update(this);
  for (size_t i = 0; !alive.Gone() && i < FItems->FRoots.size(); ++i) FItems->FRoots[i]->Collapse(true);
}

void TCustomTreeView::SetSelected(TTreeNode* Value) {
  // Reselecting the same node raises no events.
  if (Value == FSelected) return;
  if (!CanChange(Value)) return;
  const TAlive alive(this);
  // The selection is set before MakeVisible, so handlers run during expanding already see the new
  // node.
  FSelected = Value;
  if (Value) {
    const TAlive node(Value);
    Value->MakeVisible();  // expanding raises the tree's events
    if (alive.Gone()) return;
    // OnChange gets null when expanding deleted the node.
    if (node.Gone()) Value = nullptr;
  }
  Invalidate();
  Change(Value);
}

void TCustomTreeView::NodeRemoved(TTreeNode* Node) {
  // Called before the node is unlinked: editing ends without OnEdited, and the selection and hot
  // node are dropped without OnChange when they lie in the removed subtree.
  if (FEditNode && IsInside(FEditNode, Node)) {
    FEditNode = nullptr;
    if (FEdit) FEdit->SetVisible(false);
  }
  if (FSelected && IsInside(FSelected, Node)) FSelected = nullptr;
  if (FHot && IsInside(FHot, Node)) FHot = nullptr;
  FRowsValid = false;
}

// ---------------------------------------------------------------- editing

void TCustomTreeView::BeginEdit(TTreeNode* Node) {
  // One edit at a time; a null node or a read-only tree starts none.
  if (!Node || FReadOnly || FEditNode) return;
  if (!CanEdit(Node)) return;
  const TAlive alive(this), node(Node);
  // The node is shown first, so that DisplayRect gives a real rectangle for the field.
  Node->MakeVisible();
  if (alive.Gone() || node.Gone()) return;
  // Created once and reused, and kept hidden until it is placed.
  if (!FEdit) {
    FEdit = new TTreeEditField(this);
    FEdit->SetVisible(false);
    FEdit->SetParent(this);
    FEdit->SetBorderStyle(TBorderStyle::bsNone);
  }
  // Set before showing and focusing the field, so that an exit during them finds the node being
  // edited.
  FEditNode = Node;
  TRect r = Node->DisplayRect(true);
  FEdit->SetText(Node->Text());
  // The field is 20 pixels wider than the text and at least 60 wide, and as high as a row.
  FEdit->SetBounds(r.Left, r.Top, std::max<int32_t>(r.Width() + 20, 60), r.Height());
  FEdit->SetVisible(true);
  if (alive.Gone()) return;
  FEdit->SetFocus();  // the tree's OnExit runs
  if (alive.Gone()) return;
  FEdit->SelectAll();
}

void TCustomTreeView::FinishEdit(bool Cancel) {
  // FFinishing stops re-entry: moving the focus back to the tree makes the field's DoExit call
  // FinishEdit again.
  if (!FEditNode || FFinishing) return;
  const TAlive alive(this);
  // OnEdited and OnEnter may free the tree (and throw).
  const detail::TOwnedRollback<bool> finishing(this, FFinishing, true);
  TTreeNode* node = FEditNode;
  // Cleared before OnEdited, so EndEdit from a handler does nothing.
  FEditNode = nullptr;
  if (!Cancel) {
    // Read before the handler, which may change s to alter what is stored.
    std::string s = FEdit->Text();
    const TAlive edited(node);
    Edit(node, s);
    if (alive.Gone()) return;
    // The text is kept only when the node still exists and has a row.
    if (!edited.Gone() && FItems->Count() > 0 && RowOf(node) >= 0) node->SetText(s);
  }
  // The focus returns to the tree only when the field has it; a finish caused by leaving the field
  // leaves the focus where it went.
  if (FEdit->Focused()) SetFocus();  // the tree's OnEnter runs
  if (alive.Gone()) return;
  FEdit->SetVisible(false);
  Invalidate();
}

// ---------------------------------------------------------------- painting

void TCustomTreeView::Paint() {
  Rebuild();
  TCanvas* c = Canvas();
  c->SetFont(Font());
  c->Brush()->SetStyle(TBrushStyle::bsSolid);
  c->Brush()->SetColor(Color());
  c->FillRect(ClientRect());
  int32_t ih = ItemHeight(), n = static_cast<int32_t>(FRows.size());
  // The tree counts as active while its edit field has the focus, so the selection keeps its
  // highlight during editing.
  bool active = Focused() || (FEdit && FEdit->Focused());
  auto dot = [&](int32_t x, int32_t y) {
    // Dotted lines come from drawing only the pixels whose x + y is even.
    if (((x + y) & 1) == 0) c->FillRect(TRect(x, y, x + 1, y + 1));
  };
  const TAlive alive(this);
  for (int32_t row = FTopRow; row < n && (row - FTopRow) * ih < ClientHeight(); ++row) {
    TTreeNode* node = FRows[static_cast<size_t>(row)];
    // OnGetImageIndex runs for each painted row and may change nodes or free the tree.
    GetImageIndex(node);
    if (alive.Gone()) return;
    // The handler changed the nodes: they are painted afresh next time.
    if (!FRowsValid) {
      Invalidate();
      return;
    }
    int32_t y = (row - FTopRow) * ih, ymid = y + ih / 2;
    int32_t col = ColumnOf(node);
    // Centre of the node's column, where its connector and button go: indent 19 at column 1 gives
    // 28.
    int32_t xc = col * FIndent + FIndent / 2;
    bool selected = node == FSelected;
    bool showSel = selected && (active || !FHideSelection);
    int32_t tx = TextLeft(node), tw = c->TextWidth(node->Text()) + 4;
    if (showSel && FRowSelect) {
      c->Brush()->SetColor(active ? clHighlight : clBtnFace);
      c->FillRect(TRect(0, y, ClientWidth(), y + ih));
    }
    if (FShowLines && col >= 0) {
      c->Brush()->SetColor(clGray);
      for (int32_t x = xc; x < (col + 1) * FIndent; ++x) dot(x, ymid);
      // The first root's line starts at the middle of its row, and a last sibling's line stops at
      // the middle.
      bool first = !node->Parent() && !node->GetPrevSibling();
      for (int32_t yy = first ? ymid : y; yy < (node->GetNextSibling() ? y + ih : ymid + 1); ++yy) dot(xc, yy);
      // Every ancestor that has a later sibling carries its vertical line through this row.
      for (TTreeNode* a = node->Parent(); a; a = a->Parent()) {
        int32_t ac = ColumnOf(a);
        if (ac < 0 || !a->GetNextSibling()) continue;
        for (int32_t yy = y; yy < y + ih; ++yy) dot(ac * FIndent + FIndent / 2, yy);
      }
    }
    if (FShowButtons && col >= 0 && node->HasChildren()) {
      // A 9-pixel box round the centre: the minus is always drawn, and the vertical bar that makes
      // a plus only while the node is collapsed.
      TRect box(xc - 4, ymid - 4, xc + 5, ymid + 5);
      c->Brush()->SetColor(clWindow);
      c->FillRect(box);
      c->Brush()->SetColor(clGray);
      c->FrameRect(box);
      c->Brush()->SetColor(clBlack);
      c->FillRect(TRect(xc - 2, ymid, xc + 3, ymid + 1));
      if (!node->FExpanded) c->FillRect(TRect(xc, ymid - 2, xc + 1, ymid + 3));
    }
    if (FImages) {
      // SelectedIndex is used only for the selected node and when it is not negative.
      int32_t idx = selected && node->SelectedIndex() >= 0 ? node->SelectedIndex() : node->ImageIndex();
      FImages->Draw(c, (col + 1) * FIndent, y + (ih - FImages->Height()) / 2, idx, Enabled());
    }
    TColor text = Enabled() ? Font()->Color() : clGrayText;
    if (showSel) {
      c->Brush()->SetColor(active ? clHighlight : clBtnFace);
      if (!FRowSelect) c->FillRect(TRect(tx, y, tx + tw, y + ih));
      if (active) text = clHighlightText;
    }
    c->Brush()->SetStyle(TBrushStyle::bsClear);
    c->Font()->SetColor(text);
    TFontStyles st = Font()->Style();
    // The hot node is underlined, and coloured as well unless it shows as selected.
    if (FHotTrack && node == FHot) {
      if (!showSel) c->Font()->SetColor(clHighlight);
      c->Font()->SetStyle(st + TFontStyle::fsUnderline);
    }
    c->TextOut(tx + 2, y + (ih - c->TextHeight(node->Text())) / 2, node->Text());
    // The style is restored because the canvas font is used again for the next row.
    c->Font()->SetStyle(st);
    c->Brush()->SetStyle(TBrushStyle::bsSolid);
    if (selected && active) c->DrawFocusRect(FRowSelect ? TRect(0, y, ClientWidth(), y + ih) : TRect(tx, y, tx + tw, y + ih));
  }
}

void TCustomTreeView::DoEnter() {
  // Selection colours depend on the focus, so entering or leaving repaints.
  Invalidate();
  TCustomControl::DoEnter();
}

void TCustomTreeView::DoExit() {
  Invalidate();
  TCustomControl::DoExit();
}

// ---------------------------------------------------------------- keys and mouse

void TCustomTreeView::KeyDown(Word& Key, TShiftState Shift) {
  const TAlive alive(this);
  TCustomControl::KeyDown(Key, Shift);
  // A handler may have freed the tree or consumed the key.
  if (alive.Gone() || Key == 0) return;
  Rebuild();
  int32_t n = static_cast<int32_t>(FRows.size());
  if (n == 0) return;
  // -1 when nothing is selected or the selection has no row.
  int32_t cur = FSelected ? RowOf(FSelected) : -1;
  // A page moves one row less than fits, so one row stays in sight: 5 visible rows give 4.
  int32_t page = std::max(1, VisibleRows() - 1);
  // -2 means the key does not move the selection; moves past either end are clamped below.
  int32_t to = -2;
  TTreeNode* s = FSelected;
  switch (Key) {
    case VK_UP: to = cur < 0 ? 0 : cur - 1; break;
    case VK_DOWN: to = cur + 1; break;
    case VK_HOME: to = 0; break;
    case VK_END: to = n - 1; break;
    case VK_PRIOR: to = cur < 0 ? 0 : cur - page; break;
    case VK_NEXT: to = cur < 0 ? 0 : cur + page; break;
    case VK_RIGHT:
      if (s && s->HasChildren()) {
        if (!s->FExpanded) ExpandNode(s);
        else if (s->GetFirstChild()) SetSelected(s->GetFirstChild());
      }
      break;
    case VK_LEFT:
      if (s && s->FExpanded) CollapseNode(s);
      else if (s && s->Parent()) SetSelected(s->Parent());
      break;
    case VK_ADD:
      if (s) ExpandNode(s);
      break;
    case VK_SUBTRACT:
      if (s) CollapseNode(s);
      break;
    case VK_MULTIPLY:
      if (s) s->Expand(true);
      break;
    case VK_F2:
      if (s) BeginEdit(s);
      break;
    // Keys the tree does not handle are left for others.
    default: return;
  }
  if (alive.Gone()) return;
  if (to != -2) {
    // Handlers run by the key may have changed the rows.
    Rebuild();
    to = TreeClamp(to, 0, static_cast<int32_t>(FRows.size()) - 1);
    SetSelected(FRows[static_cast<size_t>(to)]);
  }
  // A handled key is consumed.
  Key = 0;
}

void TCustomTreeView::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  const TAlive alive(this);
  // The focus moves first; its handlers may free the tree.
  if (CanFocus() && !Focused()) SetFocus();  // OnEnter and OnExit run
  if (alive.Gone()) return;
  // The second press of a double click is left to DblClick, which toggles the selected node.
  if (Button == TMouseButton::mbLeft && !Shift.Contains(TShiftStateItem::ssDouble)) {
    if (TTreeNode* node = GetNodeAt(X, Y)) {
      int32_t col = ColumnOf(node);
      int32_t xc = col * FIndent + FIndent / 2;
      // A press within 5 pixels of the button centre toggles the node without selecting it.
      if (FShowButtons && col >= 0 && node->HasChildren() && X >= xc - 5 && X <= xc + 5) {
        if (node->FExpanded) CollapseNode(node);
        else ExpandNode(node);
      } else if (col < 0 || X > xc + 5) {
        SetSelected(node);
      }
      if (alive.Gone()) return;
    }
  }
  TCustomControl::MouseDown(Button, Shift, X, Y);
}

void TCustomTreeView::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
  if (FHotTrack) {
    TTreeNode* h = GetNodeAt(X, Y);
    // Repaints only when the hot node changes.
    if (h != FHot) {
      FHot = h;
      Invalidate();
    }
  }
  TCustomControl::MouseMove(Shift, X, Y);
}

void TCustomTreeView::DblClick() {
  const TAlive alive(this);
  TCustomControl::DblClick();
  if (alive.Gone()) return;
  if (FSelected && FSelected->HasChildren()) {
    if (FSelected->FExpanded) CollapseNode(FSelected);
    else ExpandNode(FSelected);
  }
}

bool TCustomTreeView::DoMouseWheelDown(TShiftState Shift, TPoint MousePos) {
  // Scrolls three rows only when no handler took the wheel; UpdateScrollBar clamps the top at the
  // end.
  if (!TCustomControl::DoMouseWheelDown(Shift, MousePos)) {
    FTopRow += 3;
    UpdateScrollBar();
    Invalidate();
  }
  return true;
}

bool TCustomTreeView::DoMouseWheelUp(TShiftState Shift, TPoint MousePos) {
  if (!TCustomControl::DoMouseWheelUp(Shift, MousePos)) {
    // The top is clamped at 0 here; the wheel is reported handled either way.
    FTopRow = std::max(0, FTopRow - 3);
    UpdateScrollBar();
    Invalidate();
  }
  return true;
}

}  // namespace qyr
