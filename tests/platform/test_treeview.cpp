// The tree view driven by keys and clicks: children filled lazily from OnExpanding, the
// events in order with their vetoes, editing a node's text, the nodes' order, sorting,
// and the pixels of buttons and pictures at positions computed from Indent and the row
// height.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTest>

#include <set>
#include <stdexcept>

#include "platform/Forms.h"
#include "platform/QtGraphics.h"
#include "platform/TreeView.h"

using namespace qyr;

namespace {

struct Tree : testing::Test {
  void SetUp() override {
    form = new TForm(nullptr);
    form->SetBounds(100, 100, 400, 300);
    form->Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form->Widget()));
    form->Widget()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form->Widget()));
    tree = new TTreeView(form);
    tree->SetParent(form);
    tree->SetBounds(10, 10, 200, 150);
    tree->SetFocus();
    QTest::qWait(1);
  }
  void TearDown() override { delete form; }
  static void Key(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
    QTest::keyClick(QApplication::focusWidget(), k, m);
  }
  // A click at client coordinates (the border is 2 pixels).
  void Click(int x, int y, bool dbl = false) {
    QPoint p(x + 2, y + 2);
    QWidget* w = tree->Widget();
    auto send = [&](QEvent::Type t, Qt::MouseButtons held) {
      QMouseEvent e(t, p, w->mapToGlobal(p), Qt::LeftButton, held, Qt::NoModifier);
      QApplication::sendEvent(w, &e);
    };
    send(QEvent::MouseButtonPress, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, Qt::NoButton);
    if (dbl) {
      send(QEvent::MouseButtonDblClick, Qt::LeftButton);
      send(QEvent::MouseButtonRelease, Qt::NoButton);
    }
  }
  // The middle of row `row`, at the node's text or its button.
  int Mid(int row) const { return row * tree->ItemHeight() + tree->ItemHeight() / 2; }
  int ButtonX(int level) const { return level * tree->Indent() + tree->Indent() / 2; }
  int TextX(int level) const { return (level + 1) * tree->Indent() + 4; }
  QScrollBar* Bar() const { return tree->Widget()->findChild<QScrollBar*>(); }
  // The rows as the nodes give them (each node whose parents are all expanded, parents
  // first), checking on the way that every node knows its place among its siblings.
  std::vector<TTreeNode*> RowsOfNodes() const {
    std::vector<TTreeNode*> rows;
    auto walk = [&](TTreeNode* n, auto& self) -> void {
      for (int32_t i = 0; n; n = n->GetNextSibling(), ++i) {
        EXPECT_EQ(n->Index(), i);
        if (i > 0) {
          EXPECT_EQ(n->GetPrevSibling()->GetNextSibling(), n);
        }
        rows.push_back(n);
        if (n->Expanded()) self(n->GetFirstChild(), self);
      }
    };
    walk(tree->Items()->GetFirstNode(), walk);
    return rows;
  }
  // The scroll bar and the rows shown agree with the nodes.
  void ExpectRowsOfNodes() const {
    const std::vector<TTreeNode*> rows = RowsOfNodes();
    const int n = static_cast<int>(rows.size()), ih = tree->ItemHeight();
    const int page = std::max(1, tree->ClientHeight() / ih);
    EXPECT_EQ(!Bar()->isHidden(), n > page);
    EXPECT_EQ(Bar()->maximum(), std::max(0, n - page));
    const auto top = std::find(rows.begin(), rows.end(), tree->TopItem());
    ASSERT_EQ(top == rows.end(), n == 0);
    EXPECT_EQ(top - rows.begin(), Bar()->value());
    for (int i = 0; i < page && top + i < rows.end(); ++i) EXPECT_EQ(tree->GetNodeAt(30, i * ih + 1), top[i]);
  }
  TForm* form = nullptr;
  TTreeView* tree = nullptr;
};

using Log = std::vector<std::string>;

}  // namespace

TEST_F(Tree, LazyChildrenAndTheEventsInOrder) {
  Log log;
  int fills = 0;
  tree->OnExpanding = [&](TObject*, TTreeNode* n, bool& allow) {
    log.push_back("expanding " + n->Text());
    if (n->Text() == "B") allow = false;
    if (n->Text() == "A" && n->Count() == 0) {
      ++fills;
      tree->Items()->AddChild(n, "A1")->SetHasChildren(true);
      tree->Items()->AddChild(n, "A2");
    }
  };
  tree->OnExpanded = [&](TObject*, TTreeNode* n) { log.push_back("expanded " + n->Text()); };
  tree->OnCollapsing = [&](TObject*, TTreeNode* n, bool&) { log.push_back("collapsing " + n->Text()); };
  tree->OnChanging = [&](TObject*, TTreeNode* n, bool&) { log.push_back("changing " + (n ? n->Text() : "-")); };
  tree->OnChange = [&](TObject*, TTreeNode* n) { log.push_back("change " + (n ? n->Text() : "-")); };
  TTreeNode* a = tree->Items()->Add(nullptr, "A");
  a->SetHasChildren(true);
  TTreeNode* b = tree->Items()->Add(nullptr, "B");
  b->SetHasChildren(true);
  TTreeNode* c = tree->Items()->Add(nullptr, "C");
  c->SetHasChildren(true);  // its handler finds nothing
  struct Step {
    std::function<void()> Do;
    Log Want;
    std::string Selected;
  };
  Step steps[] = {
      {[&] { Click(TextX(0), Mid(0)); }, {"changing A", "change A"}, "A"},
      {[&] { Key(Qt::Key_Right); }, {"expanding A", "expanded A"}, "A"},
      {[&] { Key(Qt::Key_Right); }, {"changing A1", "change A1"}, "A1"},
      {[&] { Key(Qt::Key_Down); }, {"changing A2", "change A2"}, "A2"},
      {[&] { Key(Qt::Key_Left); }, {"changing A", "change A"}, "A"},
      {[&] { Key(Qt::Key_Left); }, {"collapsing A"}, "A"},
      // The button expands without selecting; the handler does not fill twice.
      {[&] { Click(ButtonX(0), Mid(0)); }, {"expanding A", "expanded A"}, "A"},
      {[&] { Key(Qt::Key_Down); }, {"changing A1", "change A1"}, "A1"},
      // Collapsing the parent of the selected node selects the parent.
      {[&] { Click(ButtonX(0), Mid(0)); }, {"collapsing A", "changing A", "change A"}, "A"},
      // B refuses; C finds no children and loses its button.
      {[&] { Key(Qt::Key_Down); Key(Qt::Key_Right); }, {"changing B", "change B", "expanding B"}, "B"},
      {[&] { Key(Qt::Key_End); Key(Qt::Key_Plus, Qt::KeypadModifier); }, {"changing C", "change C", "expanding C"}, "C"},
      // A double click on A expands it; Home goes back to it.
      {[&] { Click(TextX(0), Mid(0), true); }, {"changing A", "change A", "expanding A", "expanded A"}, "A"},
      {[&] { Key(Qt::Key_End); Key(Qt::Key_Home); }, {"changing C", "change C", "changing A", "change A"}, "A"},
  };
  int i = 0;
  for (const Step& s : steps) {
    SCOPED_TRACE(i++);
    log.clear();
    s.Do();
    EXPECT_EQ(log, s.Want);
    ASSERT_NE(tree->Selected(), nullptr);
    EXPECT_EQ(tree->Selected()->Text(), s.Selected);
  }
  EXPECT_EQ(fills, 1);
  EXPECT_TRUE(a->Expanded());
  EXPECT_FALSE(b->Expanded());
  EXPECT_FALSE(c->HasChildren());
  // A refused change keeps the selection.
  tree->OnChanging = [](TObject*, TTreeNode*, bool& allow) { allow = false; };
  log.clear();
  Key(Qt::Key_Down);
  EXPECT_EQ(tree->Selected(), a);
  EXPECT_EQ(log, Log{});
}

TEST_F(Tree, NodesOrderDeletionAndSorting) {
  TTreeNodes* items = tree->Items();
  TTreeNode* r1 = items->Add(nullptr, "r1");
  TTreeNode* c1 = items->AddChild(r1, "c1");
  int tag = 7;
  TTreeNode* c2 = items->AddChildObject(r1, "c2", &tag);
  TTreeNode* r2 = items->Add(r1, "r2");
  items->AddChildFirst(r1, "c0");
  items->Insert(r2, "r1b");
  Log order;
  for (int i = 0; i < items->Count(); ++i) order.push_back(items->Item(i)->Text());
  EXPECT_EQ(order, (Log{"r1", "c0", "c1", "c2", "r1b", "r2"}));
  EXPECT_EQ(c2->Data(), &tag);
  EXPECT_EQ(c2->AbsoluteIndex(), 3);
  EXPECT_EQ(c2->Index(), 2);
  EXPECT_EQ(c2->Level(), 1);
  EXPECT_EQ(c2->Parent(), r1);
  EXPECT_EQ(r1->GetFirstChild()->Text(), "c0");
  EXPECT_EQ(c1->GetNextSibling(), c2);
  EXPECT_EQ(r1->Item(1), c1);
  EXPECT_THROW(items->Item(6), EListError);
  // Deleting the selected node leaves no selection; deleting the last child removes the
  // parent's button.
  tree->SetSelected(c1);
  c1->Delete();
  EXPECT_EQ(tree->Selected(), nullptr);
  EXPECT_EQ(items->Count(), 5);
  r1->DeleteChildren();
  EXPECT_FALSE(r1->HasChildren());
  EXPECT_EQ(items->Count(), 3);
  items->Clear();
  EXPECT_EQ(items->Count(), 0);
  // Sorted by text, ignoring case, at every level.
  tree->SetSortType(TSortType::stText);
  for (const char* s : {"b", "C", "a"}) items->Add(nullptr, s);
  TTreeNode* a = items->GetFirstNode();
  for (const char* s : {"z", "Y"}) items->AddChild(a, s);
  order.clear();
  for (int i = 0; i < items->Count(); ++i) order.push_back(items->Item(i)->Text());
  EXPECT_EQ(order, (Log{"a", "Y", "z", "b", "C"}));
}

TEST_F(Tree, EditingANodeAsksAndReportsTheText) {
  TTreeNode* n = tree->Items()->Add(nullptr, "old");
  tree->Items()->Add(nullptr, "other");
  Log log;
  tree->OnEditing = [&](TObject*, TTreeNode* x, bool& allow) {
    log.push_back("editing " + x->Text());
    allow = x->Text() != "other";
  };
  tree->OnEdited = [&](TObject*, TTreeNode*, std::string& s) {
    log.push_back("edited " + s);
    s += "!";
  };
  tree->SetSelected(n);
  Key(Qt::Key_F2);
  ASSERT_TRUE(tree->IsEditing());
  QTest::keyClicks(QApplication::focusWidget(), "new");
  Key(Qt::Key_Return);
  EXPECT_FALSE(tree->IsEditing());
  EXPECT_EQ(n->Text(), "new!");
  EXPECT_TRUE(tree->Focused());
  // Escape drops the text; a refused node and a read-only tree do not edit.
  Key(Qt::Key_F2);
  QTest::keyClicks(QApplication::focusWidget(), "zz");
  Key(Qt::Key_Escape);
  EXPECT_EQ(n->Text(), "new!");
  Key(Qt::Key_Down);
  Key(Qt::Key_F2);
  EXPECT_FALSE(tree->IsEditing());
  tree->SetReadOnly(true);
  Key(Qt::Key_Up);
  Key(Qt::Key_F2);
  EXPECT_FALSE(tree->IsEditing());
  EXPECT_EQ(log, (Log{"editing old", "edited new", "editing new!", "editing other"}));
}

TEST_F(Tree, ButtonsLinesAndPicturesAtTheirPixels) {
  auto* images = new TImageList(form);
  TBitmap red(16, 16);
  red.Canvas()->Brush()->SetColor(clRed);
  red.Canvas()->FillRect(TRect(0, 0, 16, 16));
  red.Canvas()->Brush()->SetColor(clLime);
  red.Canvas()->FillRect(TRect(0, 0, 4, 4));  // transparent corner
  EXPECT_EQ(images->AddMasked(&red, clLime), 0);
  tree->SetImages(images);
  TTreeNode* a = tree->Items()->Add(nullptr, "A");
  tree->Items()->AddChild(a, "A1");
  tree->Items()->Add(nullptr, "B");
  tree->OnGetImageIndex = [](TObject*, TTreeNode* n) { n->SetImageIndex(n->Text() == "B" ? 0 : -1); };
  tree->SetSelected(nullptr);
  tree->Repaint();
  auto px = [&](int x, int y) { return FromQRgb(tree->BackingImage().pixel(x, y)); };
  const int ih = tree->ItemHeight();
  EXPECT_EQ(ih, std::max(tree->Canvas()->TextHeight("Wg") + 4, 16 + 2));
  // A collapsed button: a grey 9 x 9 box around the line's x with a black plus.
  int xc = ButtonX(0), ym = Mid(0);
  EXPECT_EQ(px(xc - 4, ym), ColorToRGB(clGray));
  EXPECT_EQ(px(xc + 4, ym), ColorToRGB(clGray));
  EXPECT_EQ(px(xc - 2, ym), ColorToRGB(clBlack));
  EXPECT_EQ(px(xc, ym - 2), ColorToRGB(clBlack));
  EXPECT_EQ(px(xc - 3, ym - 3), ColorToRGB(clWindow));
  a->Expand(false);
  tree->Repaint();
  EXPECT_EQ(px(xc, ym - 2), ColorToRGB(clWindow));  // a minus now
  // Row 2 is B: its picture right of the button column, transparent in its corner.
  int iy = 2 * ih + (ih - 16) / 2, ix = tree->Indent();
  EXPECT_EQ(px(ix + 8, iy + 8), ColorToRGB(clRed));
  EXPECT_EQ(px(ix + 1, iy + 1), ColorToRGB(clWindow));
  // The dotted line joins A and B below A's button (pixels where x + y is even).
  int yy = Mid(1) + ((xc + Mid(1)) & 1);
  EXPECT_EQ(px(xc, yy), ColorToRGB(clGray));
  EXPECT_EQ(px(xc, yy + 1), ColorToRGB(clWindow));
  // The selected node's text is highlighted while the tree has the focus.
  tree->SetSelected(a);
  tree->Repaint();
  int tx = tree->Indent() + 16 + 3;  // the text box starts behind the picture
  EXPECT_EQ(px(tx + 1, 2), ColorToRGB(clHighlight));
  // Freeing the image list clears the tree's reference.
  delete images;
  EXPECT_EQ(tree->Images(), nullptr);
  tree->Repaint();
}

// Whatever changes the nodes, the rows, their scroll range and the rows shown follow from
// the nodes at once.
TEST_F(Tree, RowsAndScrollRangeFollowEveryChange) {
  TTreeNodes* items = tree->Items();
  std::vector<TTreeNode*> roots;
  TTreeNode *kid = nullptr, *grandkid = nullptr;
  struct Step {
    const char* Name;
    std::function<void()> Do;
  } steps[] = {
      {"roots one at a time",
       [&] {
         for (int i = 0; i < 30; ++i) roots.push_back(items->Add(nullptr, "r" + std::to_string(i)));
       }},
      {"children of a closed node",
       [&] {
         for (int i = 0; i < 5; ++i) kid = items->AddChild(roots[3], "k" + std::to_string(i));
       }},
      {"the node opened", [&] { roots[3]->Expand(false); }},
      {"a child of an open node", [&] { items->AddChildFirst(roots[3], "k-first"); }},
      {"a grandchild under a closed child", [&] { grandkid = items->AddChild(kid, "g"); }},
      {"the child opened", [&] { kid->Expand(false); }},
      {"nodes before the first",
       [&] {
         items->Insert(items->GetFirstNode(), "first");
         items->AddFirst(roots[0], "very first");
       }},
      {"scrolled to the end", [&] { tree->SetTopItem(roots.back()); }},
      {"the node closed", [&] { roots[3]->Collapse(false); }},
      {"a hidden node deleted", [&] { grandkid->Delete(); }},
      {"an open node with open children deleted",
       [&] {
         items->AddChild(kid, "g2");
         kid->Expand(false);
         roots[3]->Expand(false);
         kid->Delete();
       }},
      {"a shown node deleted", [&] { roots[3]->Delete(); }},
      {"children deleted",
       [&] {
         items->AddChild(roots[5], "x");
         roots[5]->Expand(false);
         roots[5]->DeleteChildren();
       }},
      {"sorted", [&] { tree->SetSortType(TSortType::stText); }},
      {"a batch",
       [&] {
         items->BeginUpdate();
         for (int i = 0; i < 10; ++i) items->AddChild(roots[7], "b" + std::to_string(i));
         roots[7]->Expand(false);
         items->EndUpdate();
       }},
      {"everything opened", [&] { tree->FullExpand(); }},
      {"everything closed", [&] { tree->FullCollapse(); }},
      {"the roots deleted from the first",
       [&] {
         while (items->GetFirstNode() && items->GetFirstNode()->Text() != "r20") items->GetFirstNode()->Delete();
       }},
      {"cleared", [&] { items->Clear(); }},
  };
  for (const Step& st : steps) {
    SCOPED_TRACE(st.Name);
    st.Do();
    ExpectRowsOfNodes();
  }
}

// FullExpand and FullCollapse raise every node's events in order, as opening and closing
// the nodes one by one does, and lay the tree out once, at the end: meanwhile the handlers
// find the scroll range of before.
TEST_F(Tree, FullExpandAndCollapseLayTheTreeOutOnce) {
  TTreeNodes* items = tree->Items();
  for (int r = 0; r < 20; ++r) {
    TTreeNode* root = items->Add(nullptr, "r" + std::to_string(r));
    for (int c = 0; c < 2; ++c) items->AddChild(items->AddChild(root, root->Text() + "c" + std::to_string(c)), "leaf");
  }
  Log log, want;
  std::set<int> ranges;  // the scroll ranges the handlers find
  tree->OnExpanding = [&](TObject*, TTreeNode* n, bool&) { log.push_back("expanding " + n->Text()); };
  tree->OnExpanded = [&](TObject*, TTreeNode* n) {
    log.push_back("expanded " + n->Text());
    ranges.insert(Bar()->maximum());
  };
  tree->OnCollapsing = [&](TObject*, TTreeNode* n, bool&) {
    log.push_back("collapsing " + n->Text());
    ranges.insert(Bar()->maximum());
  };
  const int page = tree->ClientHeight() / tree->ItemHeight();
  tree->FullExpand();
  for (int r = 0; r < 20; ++r) {
    const std::string root = "r" + std::to_string(r);
    for (const std::string& n : {root, root + "c0", root + "c1"}) {
      want.push_back("expanding " + n);
      want.push_back("expanded " + n);
    }
  }
  EXPECT_EQ(log, want);
  EXPECT_EQ(ranges, std::set<int>{20 - page});
  ExpectRowsOfNodes();
  log.clear();
  want.clear();
  ranges.clear();
  tree->FullCollapse();
  for (int r = 0; r < 20; ++r) {
    const std::string root = "r" + std::to_string(r);
    for (const std::string& n : {root + "c0", root + "c1", root}) want.push_back("collapsing " + n);
  }
  EXPECT_EQ(log, want);
  EXPECT_EQ(ranges, std::set<int>{100 - page});
  ExpectRowsOfNodes();
}

// A handler that throws ends FullExpand with the tree laid out as its nodes stand; one that
// frees the tree ends it there.
TEST_F(Tree, FullExpandAndCollapseStopWhereAHandlerThrowsOrFreesTheTree) {
  for (int r = 0; r < 12; ++r) tree->Items()->AddChild(tree->Items()->Add(nullptr, "r" + std::to_string(r)), "c");
  tree->OnExpanded = [](TObject*, TTreeNode* n) {
    if (n->Text() == "r6") throw std::runtime_error("no more");
  };
  EXPECT_THROW(tree->FullExpand(), std::runtime_error);
  EXPECT_TRUE(tree->Items()->Item(12)->Expanded());  // r6
  EXPECT_FALSE(tree->Items()->Item(14)->Expanded());
  ExpectRowsOfNodes();
  tree->OnExpanded = nullptr;
  tree->OnCollapsing = [&](TObject*, TTreeNode* n, bool&) {
    if (n->Text() == "r3") delete tree;
  };
  tree->FullCollapse();
  EXPECT_EQ(form->ControlCount(), 0);
  tree = new TTreeView(form);
  tree->SetParent(form);
  for (int r = 0; r < 3; ++r) tree->Items()->AddChild(tree->Items()->Add(nullptr, "r" + std::to_string(r)), "c");
  tree->OnExpanding = [&](TObject*, TTreeNode* n, bool&) {
    if (n->Text() == "r1") delete tree;
  };
  tree->FullExpand();
  EXPECT_EQ(form->ControlCount(), 0);
}

// A tree changed node by node outside BeginUpdate shows what a tree given the same changes
// inside BeginUpdate and EndUpdate (laid out anew as a whole) shows: the same picture, the
// same scroll bar and the same top row.  FullExpand and FullCollapse give what opening or
// closing every node one by one gives.
TEST_F(Tree, ChangesNodeByNodeShowWhatTheWholeLayoutShows) {
  auto* batch = new TTreeView(form);
  batch->SetParent(form);
  batch->SetBounds(tree->Left() + tree->Width() + 5, tree->Top(), tree->Width(), tree->Height());
  // Every node of T, parents first.
  auto allNodes = [](TTreeView* T) {
    std::vector<TTreeNode*> v;
    for (TTreeNode* n = T->Items()->GetFirstNode(); n; n = n->GetNext()) v.push_back(n);
    return v;
  };
  auto root = [](TTreeView* T, int Index) {
    TTreeNode* n = T->Items()->GetFirstNode();
    for (int i = 0; i < Index; ++i) n = n->GetNextSibling();
    return n;
  };
  auto fullExpand = [&](TTreeView* T) {
    if (T == tree) return T->FullExpand();
    for (TTreeNode* n : allNodes(T)) n->Expand(false);
  };
  auto fullCollapse = [&](TTreeView* T) {
    if (T == tree) return T->FullCollapse();
    const std::vector<TTreeNode*> nodes = allNodes(T);
    for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) (*it)->Collapse(false);
  };
  struct Step {
    const char* Name;
    std::function<void(TTreeView*)> Do;
  } steps[] = {
      {"roots",
       [](TTreeView* T) {
         for (int i = 0; i < 25; ++i) T->Items()->Add(nullptr, "root " + std::to_string(i));
       }},
      {"children and grandchildren",
       [&](TTreeView* T) {
         for (int r : {0, 4, 9, 24})
           for (int c = 0; c < 3; ++c) {
             TTreeNode* kid = T->Items()->AddChild(root(T, r), "kid " + std::to_string(c));
             T->Items()->AddChild(kid, "grandkid");
             T->Items()->AddChild(kid, "gone")->Delete();  // a node come and gone leaves nothing
           }
       }},
      {"fully expanded", fullExpand},
      {"scrolled down", [&](TTreeView* T) { T->SetTopItem(root(T, 4)); }},
      {"nodes added above the top row",
       [&](TTreeView* T) {
         T->Items()->AddFirst(root(T, 0), "first");
         T->Items()->AddChildFirst(root(T, 1), "kid first");
       }},
      {"a node closed above the top row", [&](TTreeView* T) { root(T, 1)->Collapse(false); }},
      {"fully collapsed", fullCollapse},
      {"expanded again, scrolled and roots deleted",
       [&](TTreeView* T) {
         fullExpand(T);
         T->SetTopItem(root(T, 2));
         for (int i = 0; i < 6; ++i) root(T, 0)->Delete();
       }},
  };
  for (const Step& st : steps) {
    SCOPED_TRACE(st.Name);
    st.Do(tree);
    batch->Items()->BeginUpdate();
    st.Do(batch);
    batch->Items()->EndUpdate();
    QImage pictures[2];
    std::string tops[2];
    int k = 0;
    for (TTreeView* t : {tree, batch}) {
      t->Repaint();
      pictures[k] = t->BackingImage().copy();
      tops[k++] = t->TopItem() ? t->TopItem()->Text() : "";
    }
    const QScrollBar* bars[2] = {tree->Widget()->findChild<QScrollBar*>(), batch->Widget()->findChild<QScrollBar*>()};
    EXPECT_EQ(bars[0]->isHidden(), bars[1]->isHidden());
    EXPECT_EQ(bars[0]->maximum(), bars[1]->maximum());
    EXPECT_EQ(bars[0]->value(), bars[1]->value());
    EXPECT_EQ(tops[0], tops[1]);
    EXPECT_TRUE(pictures[0] == pictures[1]);
    ExpectRowsOfNodes();
  }
}
