// The tree view driven by keys and clicks: children filled lazily from OnExpanding, the
// events in order with their vetoes, editing a node's text, the nodes' order, sorting,
// and the pixels of buttons and pictures at positions computed from Indent and the row
// height.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QTest>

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
