// The grid driven through simulated keys and mouse: the current cell, the top row, the
// selection and the events, SelectCell's veto, the in-place editor (commit, cancel, pick
// list), column sizing, and the pixels of a small grid at positions computed from its
// widths and heights.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>
#include <QWidget>

#include "platform/Forms.h"
#include "platform/Grids.h"
#include "platform/QtGraphics.h"

using namespace qyr;

namespace {

struct Grid : testing::Test {
  void SetUp() override {
    form = new TForm(nullptr);
    form->SetBounds(100, 100, 500, 400);
    form->Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form->Widget()));
    form->Widget()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form->Widget()));
  }
  void TearDown() override { delete form; }
  template <class G = TStringGrid>
  G* Add(int w, int h) {
    auto* g = new G(form);
    g->SetParent(form);
    g->SetBounds(10, 10, w, h);
    g->SetFocus();
    QTest::qWait(1);
    return g;
  }
  static void Key(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
    QWidget* w = QApplication::focusWidget();
    ASSERT_NE(w, nullptr);
    QTest::keyClick(w, k, m);
  }
  static void Type(const char* s) { QTest::keyClicks(QApplication::focusWidget(), s); }
  // Mouse events at client coordinates of a grid (border of 2 pixels).
  static void Mouse(TCustomGrid* g, QEvent::Type t, int x, int y, Qt::KeyboardModifiers m = Qt::NoModifier) {
    QPoint p(x + 2, y + 2);
    Qt::MouseButtons held = t == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(t, p, g->Widget()->mapToGlobal(p), Qt::LeftButton, held, m);
    QApplication::sendEvent(g->Widget(), &e);
  }
  static void Click(TCustomGrid* g, int x, int y, Qt::KeyboardModifiers m = Qt::NoModifier) {
    Mouse(g, QEvent::MouseButtonPress, x, y, m);
    Mouse(g, QEvent::MouseButtonRelease, x, y, m);
  }
  TForm* form = nullptr;
};

TGridRect GR(int l, int t, int r, int b) { return TGridRect(l, t, r, b); }

}  // namespace

// A 5 x 20 grid of 64 x 24 cells in a 330 x 200 frame: both scroll bars show, the client
// area is 310 x 180, so the rows below the fixed one take 155 pixels: 6 whole rows of 25.
TEST_F(Grid, KeysMoveTheCurrentCellTheTopRowAndTheSelection) {
  auto* g = Add(330, 200);
  g->SetRowCount(20);
  ASSERT_EQ(g->ClientWidth(), 330 - 4 - 16);
  ASSERT_EQ(g->ClientHeight(), 200 - 4 - 16);
  const int visibleRows = (g->ClientHeight() - 25) / 25;     // 6
  const int maxTop = 20 - visibleRows;                        // 14
  const int page = visibleRows - 1;                           // 5
  const int visibleCols = (g->ClientWidth() - 65) / 65;       // 3
  EXPECT_EQ(g->VisibleRowCount(), visibleRows);
  EXPECT_EQ(g->VisibleColCount(), visibleCols);
  int selects = 0, topLefts = 0;
  g->OnSelectCell = [&](TObject*, int32_t, int32_t, bool&) { ++selects; };
  g->OnTopLeftChanged = [&](TObject*) { ++topLefts; };
  struct Step {
    Qt::Key K;
    Qt::KeyboardModifiers M;
    int Col, Row, Top, Left;
    TGridRect Sel;
  };
  struct Case {
    const char* Name;
    TGridOptions Extra;
    std::vector<Step> Steps;
  };
  const auto N = Qt::NoModifier;
  const auto S = Qt::ShiftModifier;
  const auto C = Qt::ControlModifier;
  Case cases[] = {
      {"down and up",
       {},
       {{Qt::Key_Down, N, 1, 2, 1, 1, GR(1, 2, 1, 2)},
        {Qt::Key_Up, N, 1, 1, 1, 1, GR(1, 1, 1, 1)},
        {Qt::Key_Up, N, 1, 1, 1, 1, GR(1, 1, 1, 1)}}},
      {"paging clamps the top row",
       {},
       {{Qt::Key_PageDown, N, 1, 1 + page, 1 + page, 1, GR(1, 1 + page, 1, 1 + page)},
        {Qt::Key_PageDown, N, 1, 1 + 2 * page, 1 + 2 * page, 1, GR(1, 11, 1, 11)},
        {Qt::Key_PageDown, N, 1, 1 + 3 * page, maxTop, 1, GR(1, 16, 1, 16)},
        {Qt::Key_PageUp, N, 1, 1 + 2 * page, maxTop - page, 1, GR(1, 11, 1, 11)}}},
      {"ctrl+end and ctrl+home",
       {},
       {{Qt::Key_End, C, 4, 19, maxTop, 4 - visibleCols + 1, GR(4, 19, 4, 19)},
        {Qt::Key_Home, C, 1, 1, 1, 1, GR(1, 1, 1, 1)},
        {Qt::Key_End, N, 4, 1, 1, 4 - visibleCols + 1, GR(4, 1, 4, 1)},
        {Qt::Key_Home, N, 1, 1, 1, 1, GR(1, 1, 1, 1)}}},
      {"scrolling into view one row at a time",
       {},
       {{Qt::Key_Down, N, 1, 2, 1, 1, GR(1, 2, 1, 2)}, {Qt::Key_Down, N, 1, 3, 1, 1, GR(1, 3, 1, 3)},
        {Qt::Key_Down, N, 1, 4, 1, 1, GR(1, 4, 1, 4)}, {Qt::Key_Down, N, 1, 5, 1, 1, GR(1, 5, 1, 5)},
        {Qt::Key_Down, N, 1, 6, 1, 1, GR(1, 6, 1, 6)}, {Qt::Key_Down, N, 1, 7, 2, 1, GR(1, 7, 1, 7)},
        {Qt::Key_Down, C, 1, 7, 3, 1, GR(1, 7, 1, 7)}}},
      {"shift extends the range",
       {TGridOption::goRangeSelect},
       {{Qt::Key_Down, S, 1, 2, 1, 1, GR(1, 1, 1, 2)},
        {Qt::Key_Right, S, 2, 2, 1, 1, GR(1, 1, 2, 2)},
        {Qt::Key_Down, N, 2, 3, 1, 1, GR(2, 3, 2, 3)}}},
      {"tab wraps with goTabs",
       {TGridOption::goTabs},
       {{Qt::Key_End, N, 4, 1, 1, 2, GR(4, 1, 4, 1)},
        {Qt::Key_Tab, N, 1, 2, 1, 1, GR(1, 2, 1, 2)},
        {Qt::Key_Backtab, S, 4, 1, 1, 2, GR(4, 1, 4, 1)}}},
      {"row select scrolls sideways",
       {TGridOption::goRowSelect},
       {{Qt::Key_Down, N, 1, 2, 1, 1, GR(1, 2, 4, 2)},
        {Qt::Key_Right, N, 1, 2, 1, 2, GR(1, 2, 4, 2)},
        {Qt::Key_End, N, 1, 19, maxTop, 2, GR(1, 19, 4, 19)}}},
  };
  TGridOptions base = g->Options();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    g->SetOptions(base + c.Extra);
    g->SetLeftCol(1);
    g->SetTopRow(1);
    g->SetCol(1);
    g->SetRow(1);
    g->SetFocus();
    for (const Step& s : c.Steps) {
      int before = selects;
      bool moves = true;
      Key(s.K, s.M);
      EXPECT_EQ(g->Col(), s.Col);
      EXPECT_EQ(g->Row(), s.Row);
      EXPECT_EQ(g->TopRow(), s.Top);
      EXPECT_EQ(g->LeftCol(), s.Left);
      EXPECT_EQ(g->Selection(), s.Sel);
      (void)moves;
      EXPECT_GE(selects, before);
    }
  }
  EXPECT_GT(topLefts, 0);
}

TEST_F(Grid, SelectCellVetoesAMoveAndEventsComeInOrder) {
  auto* g = Add(330, 200);
  std::vector<std::string> log;
  g->OnSelectCell = [&](TObject*, int32_t c, int32_t r, bool& can) {
    log.push_back("select " + std::to_string(c) + "," + std::to_string(r));
    can = c != 3;
  };
  g->OnClick = [&](TObject*) { log.push_back("click"); };
  g->OnTopLeftChanged = [&](TObject*) { log.push_back("topleft"); };
  Key(Qt::Key_Right);
  Key(Qt::Key_Right);  // refused: column 3
  EXPECT_EQ(g->Col(), 2);
  EXPECT_EQ(g->Selection(), GR(2, 1, 2, 1));
  EXPECT_EQ(log, (std::vector<std::string>{"select 2,1", "click", "select 3,1", "click"}));
  // A click on a refused cell changes nothing either; the mouse selects other cells.
  log.clear();
  Click(g, 65 * 3 + 10, 25 + 5);
  EXPECT_EQ(g->Col(), 2);
  Click(g, 65 * 4 + 10, 25 * 2 + 5);
  EXPECT_EQ(g->Col(), 4);
  EXPECT_EQ(g->Row(), 2);
  EXPECT_EQ(log, (std::vector<std::string>{"select 3,1", "click", "select 4,2", "click"}));
  // Setting Col and Row by program asks too; an index outside the grid raises.
  g->SetCol(3);
  EXPECT_EQ(g->Col(), 4);
  EXPECT_THROW(g->SetRow(5), EInvalidGridOperation);
}

TEST_F(Grid, MouseClicksAndDragsSelectRanges) {
  auto* g = Add(330, 200);
  g->SetRowCount(20);
  g->SetOptions(g->Options() + TGridOption::goRangeSelect);
  // Cell (c, r) starts at 65 c, 25 r in client coordinates.
  EXPECT_EQ(g->CellRect(2, 3), TRect(130, 75, 194, 99));
  EXPECT_EQ(g->MouseCoord(130, 75), (TGridCoord{2, 3}));
  EXPECT_EQ(g->MouseCoord(194, 99), (TGridCoord{2, 3}));  // the lines belong to the cell before
  EXPECT_EQ(g->MouseCoord(195, 100), (TGridCoord{3, 4}));
  EXPECT_EQ(g->MouseCoord(400, 10), (TGridCoord{-1, -1}));
  Click(g, 140, 80);
  EXPECT_EQ(g->Selection(), GR(2, 3, 2, 3));
  Click(g, 200, 130, Qt::ShiftModifier);
  EXPECT_EQ(g->Selection(), GR(2, 3, 3, 5));
  EXPECT_EQ(g->Col(), 3);
  // A drag from (1, 1) to (2, 2); past the bottom edge it scrolls one row per move.
  Mouse(g, QEvent::MouseButtonPress, 70, 30);
  Mouse(g, QEvent::MouseMove, 140, 55);
  EXPECT_EQ(g->Selection(), GR(1, 1, 2, 2));
  Mouse(g, QEvent::MouseMove, 140, 179);
  EXPECT_EQ(g->Row(), 7);
  EXPECT_EQ(g->TopRow(), 2);
  Mouse(g, QEvent::MouseButtonRelease, 140, 179);
  EXPECT_EQ(g->Selection(), GR(1, 1, 2, 7));
  EXPECT_EQ(g->GridState(), TGridState::gsNormal);
  // A wheel step towards the user moves the current row down.
  int row = g->Row();
  QWheelEvent w(QPointF(50, 50), g->Widget()->mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, -120), Qt::NoButton,
                Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(g->Widget(), &w);
  EXPECT_EQ(g->Row(), row + 1);
}

TEST_F(Grid, GeometryAndItsErrors) {
  auto* g = Add(330, 200);
  g->SetColWidths(2, 100);
  g->SetRowHeights(3, 40);
  EXPECT_EQ(g->CellRect(3, 4), TRect(65 + 65 + 101, 25 * 3 + 41, 65 * 2 + 101 + 64, 25 * 3 + 41 + 24));
  // Setting the default resets every width or height.
  g->SetDefaultColWidth(50);
  EXPECT_EQ(g->ColWidths(2), 50);
  EXPECT_EQ(g->RowHeights(3), 40);
  g->SetDefaultRowHeight(20);
  EXPECT_EQ(g->RowHeights(3), 20);
  EXPECT_EQ(g->GridWidth(), 5 * 51);
  EXPECT_EQ(g->GridHeight(), 5 * 21);
  // Without lines the cells touch.
  g->SetOptions(g->Options() - TGridOption::goVertLine);
  EXPECT_EQ(g->CellRect(2, 1), TRect(100, 21, 150, 41));
  try {
    g->SetFixedCols(5);
    FAIL();
  } catch (const EInvalidGridOperation& e) {
    EXPECT_STREQ(e.what(), "Fixed column count must be less than column count");
  }
  try {
    g->SetFixedRows(7);
    FAIL();
  } catch (const EInvalidGridOperation& e) {
    EXPECT_STREQ(e.what(), "Fixed row count must be less than row count");
  }
  EXPECT_THROW(g->SetColWidths(5, 10), EInvalidGridOperation);
  // A smaller column count takes the fixed columns and the current cell with it.
  g->SetCol(4);
  g->SetColCount(3);
  EXPECT_EQ(g->Col(), 2);
  g->SetColCount(1);
  EXPECT_EQ(g->FixedCols(), 0);
  // A million rows: the last page is reached in a step, and only what shows is measured.
  g->SetColCount(5);
  g->SetFixedCols(1);
  g->SetRowCount(1000000);
  g->SetDefaultRowHeight(24);
  g->SetFocus();
  Key(Qt::Key_End, Qt::ControlModifier);
  EXPECT_EQ(g->Row(), 999999);
  EXPECT_EQ(g->TopRow(), 999999 - g->VisibleRowCount() + 1);
  EXPECT_EQ(g->CellRect(1, 999999).Bottom, 25 + 25 * g->VisibleRowCount() - 1);
  // Without a height table a grid keeps nothing per row: a billion rows cost nothing.
  g->SetRowCount(1000000000);
  Key(Qt::Key_End, Qt::ControlModifier);
  EXPECT_EQ(g->Row(), 999999999);
  Key(Qt::Key_PageUp);
  EXPECT_EQ(g->Row(), 999999999 - (g->VisibleRowCount() - 1));
  g->Repaint();
}

TEST_F(Grid, ColumnsSizeByDraggingTheFixedRowSeparatorAndRowsMove) {
  auto* g = Add(330, 200);
  g->SetOptions(g->Options() + TGridOption::goColSizing + TGridOption::goRowMoving);
  for (int r = 0; r < 5; ++r) g->SetCells(0, r, "r" + std::to_string(r));
  g->SetCells(2, 3, "x");
  // The line right of column 1 is at x = 65 + 64.
  Mouse(g, QEvent::MouseButtonPress, 129, 10);
  EXPECT_EQ(g->GridState(), TGridState::gsColSizing);
  Mouse(g, QEvent::MouseMove, 150, 10);
  Mouse(g, QEvent::MouseButtonRelease, 150, 10);
  EXPECT_EQ(g->ColWidths(1), 150 - 65);
  // Below the fixed row the separator is an ordinary cell.
  Click(g, 150 + 5, 30);
  EXPECT_EQ(g->ColWidths(2), 64);
  // Dragging the fixed cell of row 3 to row 1 moves the row with its cells.
  std::vector<std::string> log;
  g->OnRowMoved = [&](TObject*, int32_t f, int32_t t) { log.push_back(std::to_string(f) + ">" + std::to_string(t)); };
  Mouse(g, QEvent::MouseButtonPress, 10, 25 * 3 + 5);
  Mouse(g, QEvent::MouseButtonRelease, 10, 25 + 5);
  EXPECT_EQ(log, (std::vector<std::string>{"3>1"}));
  EXPECT_EQ(g->Cells(0, 1), "r3");
  EXPECT_EQ(g->Cells(0, 2), "r1");
  EXPECT_EQ(g->Cells(2, 1), "x");
  EXPECT_EQ(g->Cells(2, 3), "");
}

TEST_F(Grid, StringGridCellsColumnsRowsAndObjects) {
  auto* g = Add(330, 200);
  TObject o;
  g->SetCells(1, 2, "a");
  g->SetObjects(1, 2, &o);
  EXPECT_EQ(g->Cols(1)->Get(2), "a");
  EXPECT_EQ(g->Rows(2)->Get(1), "a");
  EXPECT_EQ(g->Rows(2)->Objects(1), &o);
  EXPECT_EQ(g->Rows(2)->Count(), 5);
  EXPECT_EQ(g->Rows(2)->Add("b"), 0);  // the first empty item
  EXPECT_EQ(g->Cells(0, 2), "b");
  EXPECT_THROW(g->Rows(2)->Insert(0, "c"), EInvalidGridOperation);
  TStringList l;
  l.SetCommaText("1,2,3,4,5,6,7");
  g->SetCols(3, &l);  // only as many items as there are rows
  EXPECT_EQ(g->Cells(3, 4), "5");
  EXPECT_THROW(g->SetCells(5, 0, "x"), EInvalidGridOperation);
  EXPECT_EQ(g->Cells(7, 7), "");
  // A smaller grid drops the cells outside; growing again finds them empty.
  g->SetRowCount(3);
  g->SetRowCount(5);
  EXPECT_EQ(g->Cells(3, 4), "");
  EXPECT_EQ(g->Cells(3, 2), "3");
  g->MoveColumn(3, 1);
  EXPECT_EQ(g->Cells(1, 2), "3");
  EXPECT_EQ(g->Cells(2, 2), "a");
}

TEST_F(Grid, InplaceEditorCommitsWithEnterAndCancelsWithEscape) {
  auto* g = Add(330, 200);
  g->SetOptions(g->Options() + TGridOption::goEditing);
  g->SetCells(1, 1, "old");
  std::vector<std::string> log;
  g->OnSetEditText = [&](TObject*, int32_t c, int32_t r, const std::string& v) {
    log.push_back(std::to_string(c) + "," + std::to_string(r) + "=" + v);
  };
  g->OnGetEditText = [&](TObject*, int32_t, int32_t, std::string& v) { v += "!"; };
  Key(Qt::Key_F2);
  ASSERT_TRUE(g->EditorMode());
  TInplaceEdit* e = g->InplaceEditor();
  ASSERT_NE(e, nullptr);
  EXPECT_TRUE(e->Visible());
  EXPECT_EQ(e->BoundsRect(), g->CellRect(1, 1));
  EXPECT_EQ(e->Text(), "old!");
  EXPECT_TRUE(e->Focused());
  // F2 puts the caret behind the text; typing adds to it.
  Type("new");
  EXPECT_EQ(e->Text(), "old!new");
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
  Type("new");
  Key(Qt::Key_Return);
  EXPECT_FALSE(g->EditorMode());
  EXPECT_FALSE(e->Visible());
  EXPECT_TRUE(g->Focused());
  EXPECT_EQ(g->Cells(1, 1), "new");
  EXPECT_EQ(log, (std::vector<std::string>{"1,1=new"}));
  // Escape keeps the cell as it was and stores nothing.
  g->OnGetEditText = nullptr;
  Key(Qt::Key_F2);
  Type("zz");
  Key(Qt::Key_Escape);
  EXPECT_FALSE(e->Visible());
  EXPECT_EQ(g->Cells(1, 1), "new");
  EXPECT_EQ(log.size(), 1u);
  // Typing on the grid opens the editor with that character; Down stores and moves on.
  Type("q");
  EXPECT_TRUE(e->Visible());
  EXPECT_EQ(e->Text(), "q");
  {
    // A two-byte character goes in whole.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Adiaeresis, Qt::NoModifier, QString::fromUtf8("\xC3\xA4"));
    QApplication::sendEvent(QApplication::focusWidget(), &press);
  }
  Key(Qt::Key_Down);
  EXPECT_EQ(g->Cells(1, 1), "q\xC3\xA4");
  EXPECT_EQ(g->Row(), 2);
  EXPECT_FALSE(e->Visible());
  // Enter on a cell opens the editor; a click on the current cell does too.
  Key(Qt::Key_Return);
  EXPECT_TRUE(e->Visible());
  Key(Qt::Key_Return);
  EXPECT_FALSE(e->Visible());
  Click(g, 70, 55);
  EXPECT_TRUE(e->Visible());
  // Without goEditing nothing opens.
  Key(Qt::Key_Escape);
  g->SetOptions(g->Options() - TGridOption::goEditing);
  Type("w");
  Key(Qt::Key_F2);
  EXPECT_FALSE(e->Visible());
}

namespace {
// A grid whose second column picks from a list and whose third has an ellipsis button.
class PickGrid : public TStringGrid {
 public:
  using TStringGrid::TStringGrid;
  int Ellipsis = 0;

 protected:
  TEditStyle GetEditStyle(int32_t ACol, int32_t) override {
    return ACol == 2 ? TEditStyle::esPickList : ACol == 3 ? TEditStyle::esEllipsis : TEditStyle::esSimple;
  }
  TInplaceEdit* CreateEditor() override {
    auto* e = new TInplaceEditList(this);
    e->SetDropDownRows(2);
    e->OnGetPickListItems = [](int32_t, int32_t, TStrings* Items) { Items->SetCommaText("red,green,blue"); };
    e->OnEditButtonClick = [this](TObject*) { ++Ellipsis; };
    return e;
  }
};
}  // namespace

TEST_F(Grid, PickListIsChosenWithTheKeyboard) {
  auto* g = Add<PickGrid>(330, 200);
  g->SetOptions(g->Options() + TGridOption::goEditing);
  g->SetCol(2);
  Key(Qt::Key_F2);
  auto* e = dynamic_cast<TInplaceEditList*>(g->InplaceEditor());
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->EditStyle(), TEditStyle::esPickList);
  // The button takes its width from the field.
  EXPECT_EQ(e->ClientWidth(), g->CellRect(2, 1).Width() - e->ButtonWidth());
  Key(Qt::Key_Down, Qt::AltModifier);
  ASSERT_TRUE(e->ListVisible());
  EXPECT_EQ(e->PickList()->Count(), 3);
  EXPECT_EQ(e->ItemIndex(), -1);
  Key(Qt::Key_Down);
  Key(Qt::Key_Down);
  EXPECT_EQ(e->ItemIndex(), 1);
  Key(Qt::Key_Return);
  EXPECT_FALSE(e->ListVisible());
  EXPECT_TRUE(e->Visible());  // the editor stays open
  EXPECT_EQ(e->Text(), "green");
  EXPECT_EQ(g->Cells(2, 1), "green");
  // Escape closes the list without taking its item, then the editor.
  Key(Qt::Key_Down, Qt::AltModifier);
  EXPECT_EQ(e->ItemIndex(), 1);
  Key(Qt::Key_Up);
  Key(Qt::Key_Escape);
  EXPECT_FALSE(e->ListVisible());
  EXPECT_TRUE(e->Visible());
  EXPECT_EQ(g->Cells(2, 1), "green");
  Key(Qt::Key_Escape);
  EXPECT_FALSE(e->Visible());
  // A click on the button opens the list; the ellipsis column's button raises its event.
  Key(Qt::Key_F2);
  QPoint b(e->Width() - 4, e->Height() / 2);
  QTest::mouseClick(e->Widget(), Qt::LeftButton, Qt::NoModifier, b);
  EXPECT_TRUE(e->ListVisible());
  Key(Qt::Key_Escape);
  Key(Qt::Key_Escape);
  Key(Qt::Key_Right);
  Key(Qt::Key_F2);
  EXPECT_EQ(e->EditStyle(), TEditStyle::esEllipsis);
  QTest::mouseClick(e->Widget(), Qt::LeftButton, Qt::NoModifier, b);
  Key(Qt::Key_Return, Qt::ControlModifier);
  EXPECT_EQ(g->Ellipsis, 2);
  EXPECT_TRUE(e->Visible());
}

TEST_F(Grid, EditMaskAndLimitComeFromTheGrid) {
  struct MaskGrid : TStringGrid {
    using TStringGrid::TStringGrid;
    std::string GetEditMask(int32_t ACol, int32_t) override { return ACol == 1 ? "00/00;0;_" : ""; }
    int32_t GetEditLimit() override { return Col() == 2 ? 4 : 0; }
  };
  auto* g = Add<MaskGrid>(330, 200);
  g->SetOptions(g->Options() + TGridOption::goEditing);
  Key(Qt::Key_F2);
  TInplaceEdit* e = g->InplaceEditor();
  ASSERT_TRUE(e && e->Visible());
  EXPECT_EQ(e->EditMask(), "00/00;0;_");
  Key(Qt::Key_Home);
  Type("12x34");
  Key(Qt::Key_Return);
  EXPECT_EQ(g->Cells(1, 1), "1234");  // the literal "/" is not stored, the letter not taken
  // The next column has no mask and takes at most 4 bytes.
  Key(Qt::Key_Right);
  Key(Qt::Key_F2);
  EXPECT_EQ(e->EditMask(), "");
  EXPECT_EQ(e->MaxLength(), 4);
  Type("abcdef");
  Key(Qt::Key_Return);
  EXPECT_EQ(g->Cells(2, 1), "abcd");
}

// A 3 x 3 grid of 30 x 20 cells without border or scroll bars: cell (c, r) covers
// x = 31 c .. 31 c + 29 and y = 21 r .. 21 r + 19; its lines lie at x = 31 c + 30 and
// y = 21 r + 20.
TEST_F(Grid, PixelsOfFixedCellsLinesAndTheSelection) {
  auto* g = Add(110, 80);
  g->SetBorderStyle(TBorderStyle::bsNone);
  g->SetScrollBars(TScrollStyle::ssNone);
  g->SetColCount(3);
  g->SetRowCount(3);
  g->SetDefaultColWidth(30);
  g->SetDefaultRowHeight(20);
  g->SetSelection(GR(1, 1, 2, 2));  // anchor (1, 1), current (2, 2)
  g->SetFocus();
  QTest::qWait(1);
  ASSERT_TRUE(g->Focused());
  g->Repaint();
  auto px = [&](int x, int y) { return FromQRgb(g->BackingImage().pixel(x, y)); };
  auto X = [](int c) { return 31 * c; };
  auto Y = [](int r) { return 21 * r; };
  // Fixed cells: face colour inside, a raised frame, black lines.
  EXPECT_EQ(px(X(0) + 10, Y(0) + 10), ColorToRGB(clBtnFace));
  EXPECT_EQ(px(X(1) + 10, Y(0)), ColorToRGB(clBtnHighlight));
  EXPECT_EQ(px(X(1), Y(0) + 10), ColorToRGB(clBtnHighlight));
  EXPECT_EQ(px(X(1) + 29, Y(0) + 10), ColorToRGB(clBtnShadow));
  EXPECT_EQ(px(X(1) + 10, Y(0) + 19), ColorToRGB(clBtnShadow));
  EXPECT_EQ(px(X(1) + 30, Y(0) + 10), ColorToRGB(clBlack));
  EXPECT_EQ(px(X(0) + 10, Y(0) + 20), ColorToRGB(clBlack));
  EXPECT_EQ(px(X(0) + 30, Y(2) + 10), ColorToRGB(clBlack));  // fixed column, line right of it
  // Scrolled cells: silver lines; the selected cell (1, 2) in highlight; the focused cell
  // (2, 2) in the window colour with a dotted focus frame.
  EXPECT_EQ(px(X(1) + 30, Y(1) + 10), ColorToRGB(clSilver));
  EXPECT_EQ(px(X(1) + 10, Y(1) + 20), ColorToRGB(clSilver));
  EXPECT_EQ(px(X(1) + 10, Y(1) + 10), ColorToRGB(clHighlight));
  EXPECT_EQ(px(X(2) + 10, Y(1) + 10), ColorToRGB(clHighlight));
  EXPECT_EQ(px(X(1) + 10, Y(2) + 10), ColorToRGB(clHighlight));
  EXPECT_EQ(px(X(2) + 10, Y(2) + 10), ColorToRGB(clWindow));
  EXPECT_NE(px(X(2), Y(2)), ColorToRGB(clWindow));
  // Right of and below the grid: the control's colour.
  EXPECT_EQ(px(X(3) + 5, 10), ColorToRGB(clWindow));
  EXPECT_EQ(px(10, Y(3) + 5), ColorToRGB(clWindow));
  // With goDrawFocusSelected the focused cell is highlighted as well.
  g->SetOptions(g->Options() + TGridOption::goDrawFocusSelected);
  g->Repaint();
  EXPECT_EQ(px(X(2) + 10, Y(2) + 10), ColorToRGB(clHighlight));
  // Only the cells that show are drawn: DrawCell for a 3 x 3 grid is 9 calls.
  int calls = 0;
  g->OnDrawCell = [&](TObject*, int32_t, int32_t, TRect, TGridDrawState) { ++calls; };
  g->Repaint();
  EXPECT_EQ(calls, 9);
  g->SetRowCount(100000);
  calls = 0;
  g->Repaint();
  EXPECT_EQ(calls, 3 * ((80 + 20) / 21));  // rows up to the one cut by the bottom edge
}

// The bars show only when the cells do not fit; the vertical one counts rows.  Without
// goThumbTracking the view follows the thumb when it is let go.
TEST_F(Grid, ScrollBarsShowWhenNeededAndFollowTheThumb) {
  auto* g = Add(330, 200);
  auto bars = g->Widget()->findChildren<QScrollBar*>();
  ASSERT_EQ(bars.size(), 2);
  QScrollBar* v = bars[0]->orientation() == Qt::Vertical ? bars[0] : bars[1];
  QScrollBar* h = v == bars[0] ? bars[1] : bars[0];
  EXPECT_FALSE(v->isVisible());  // 5 x 5 cells of 65 x 25 fit into 326 x 196
  EXPECT_FALSE(h->isVisible());
  EXPECT_EQ(g->ClientWidth(), 326);
  g->SetRowCount(100);
  EXPECT_TRUE(v->isVisible());
  EXPECT_TRUE(h->isVisible());  // the vertical bar took the room the last column needed
  EXPECT_EQ(g->ClientWidth(), 310);
  const int visibleRows = (g->ClientHeight() - 25) / 25;
  EXPECT_EQ(v->minimum(), 1);
  EXPECT_EQ(v->maximum(), 100 - visibleRows);
  EXPECT_EQ(v->pageStep(), visibleRows);
  int topLefts = 0;
  g->OnTopLeftChanged = [&](TObject*) { ++topLefts; };
  v->setSliderDown(true);
  v->setSliderPosition(40);
  EXPECT_EQ(g->TopRow(), 1);
  v->setSliderDown(false);
  EXPECT_EQ(g->TopRow(), 40);
  EXPECT_EQ(topLefts, 1);
  g->SetOptions(g->Options() + TGridOption::goThumbTracking);
  v->setSliderDown(true);
  v->setSliderPosition(50);
  EXPECT_EQ(g->TopRow(), 50);
  v->setSliderDown(false);
  // Keys move the bar with the view; fewer rows bring the view back and hide the bar.
  g->SetRow(50);
  Key(Qt::Key_PageDown);
  EXPECT_EQ(v->value(), g->TopRow());
  g->SetRowCount(4);
  EXPECT_EQ(g->TopRow(), 1);
  EXPECT_FALSE(v->isVisible());
}

// A program may park the selection outside the cells (a list that selects nothing): the
// grid paints no selected cell, opens no editor, and the next key comes back inside.
TEST_F(Grid, SelectionOutsideTheCells) {
  auto* g = Add(330, 200);
  g->SetOptions(g->Options() + TGridOption::goEditing);
  g->SetSelection(GR(6, 6, 6, 6));
  EXPECT_EQ(g->Selection(), GR(6, 6, 6, 6));
  int selected = 0;
  g->OnDrawCell = [&](TObject*, int32_t, int32_t, TRect, TGridDrawState s) {
    if (s.Contains(TGridDrawStateItem::gdSelected) || s.Contains(TGridDrawStateItem::gdFocused)) ++selected;
  };
  g->Repaint();
  EXPECT_EQ(selected, 0);
  Key(Qt::Key_F2);
  EXPECT_TRUE(g->InplaceEditor() == nullptr || !g->InplaceEditor()->Visible());
  Key(Qt::Key_Up);
  EXPECT_EQ(g->Col(), 4);
  EXPECT_EQ(g->Row(), 4);
}

// A grid between two edit fields: Tab moves from cell to cell and on past the last cell,
// Shift+Tab back and out before the first, Ctrl+Tab (Ctrl+Shift+Tab) always leaves, Tab
// in row selection too; an open editor's text is stored on the way out.  The current
// cell stays where it was.
TEST_F(Grid, TabLeavesTheGridPastItsEndsAndCtrlTabAlways) {
  auto* before = new TEdit(form);
  before->SetParent(form);
  before->SetBounds(10, 10, 100, 22);
  auto* g = new TStringGrid(form);
  g->SetParent(form);
  g->SetBounds(10, 40, 340, 150);
  g->SetOptions(g->Options() + TGridOption::goTabs + TGridOption::goEditing);
  auto* after = new TEdit(form);
  after->SetParent(form);
  after->SetBounds(10, 200, 100, 22);
  g->SetFocus();
  QTest::qWait(1);
  ASSERT_TRUE(g->Focused());
  const auto N = Qt::NoModifier, S = Qt::ShiftModifier, C = Qt::ControlModifier;
  struct Step {
    Qt::Key K;
    Qt::KeyboardModifiers M;
    TWinControl* Focus;
    int Col, Row;
  };
  const Step steps[] = {
      {Qt::Key_Tab, N, g, 2, 1},        {Qt::Key_Backtab, S, g, 1, 1},
      {Qt::Key_Backtab, S, before, 1, 1},  // before the first cell
      {Qt::Key_Tab, N, g, 1, 1},        {Qt::Key_Tab, C, after, 1, 1},
      {Qt::Key_Backtab, S, g, 1, 1},    {Qt::Key_Backtab, C | S, before, 1, 1},
      {Qt::Key_Tab, N, g, 1, 1},        {Qt::Key_End, C, g, 4, 4},
      {Qt::Key_Backtab, S, g, 3, 4},    {Qt::Key_Tab, N, g, 4, 4},
      {Qt::Key_Tab, N, after, 4, 4},  // past the last cell
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(testing::Message() << "key " << s.K << " to " << s.Col << "," << s.Row);
    Key(s.K, s.M);
    EXPECT_TRUE(s.Focus->Focused());
    EXPECT_EQ(g->Col(), s.Col);
    EXPECT_EQ(g->Row(), s.Row);
  }
  // Typing in the last cell opens the editor, whose Tab goes to the grid: the text is
  // stored and the focus leaves.
  Key(Qt::Key_Backtab, S);
  ASSERT_TRUE(g->Focused());
  Type("x");
  ASSERT_TRUE(g->InplaceEditor() && g->InplaceEditor()->Visible());
  Type("y");
  Key(Qt::Key_Tab);
  EXPECT_TRUE(after->Focused());
  EXPECT_EQ(g->Cells(4, 4), "xy");
  // In row selection Tab moves no cell: it leaves at once, either way.
  g->SetOptions(g->Options() + TGridOption::goRowSelect);
  g->SetFocus();
  QTest::qWait(1);
  g->SetRow(2);
  Key(Qt::Key_Tab);
  EXPECT_TRUE(after->Focused());
  Key(Qt::Key_Backtab, S);
  ASSERT_TRUE(g->Focused());
  Key(Qt::Key_Backtab, S);
  EXPECT_TRUE(before->Focused());
  EXPECT_EQ(g->Row(), 2);
}

// A grid alone on its form has nowhere to go: Tab past the last cell wraps to the first.
TEST_F(Grid, TabWrapsInAGridWithNoOtherControl) {
  auto* g = Add(330, 200);
  g->SetOptions(g->Options() + TGridOption::goTabs);
  Key(Qt::Key_End, Qt::ControlModifier);
  Key(Qt::Key_Tab);
  EXPECT_TRUE(g->Focused());
  EXPECT_EQ(g->Col(), 1);
  EXPECT_EQ(g->Row(), 1);
  Key(Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_EQ(g->Col(), 4);
  EXPECT_EQ(g->Row(), 4);
}

// A grid put on a form before the form is first shown draws its bars like any scroll bar
// of the same size, range and position: the picture of the whole form shows them whole.
TEST(GridOnHiddenForm, BarsDrawLikeFreshScrollBars) {
  TForm form(nullptr);
  form.SetBounds(0, 0, 360, 200);
  auto* g = new TStringGrid(&form);
  g->SetParent(&form);
  g->SetBounds(8, 8, 344, 184);
  g->SetRowCount(30);
  g->SetColCount(8);
  g->SetColWidths(0, 32);
  g->SetColWidths(1, 80);
  g->SetDefaultRowHeight(20);
  for (int r = 0; r < 30; ++r) g->SetCells(1, r, "Sample");
  g->SetSelection(TGridRect(1, 2, 2, 4));
  form.Show();
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
  const QImage shot = form.Widget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
  for (QScrollBar* bar : g->Widget()->findChildren<QScrollBar*>()) {
    ASSERT_TRUE(bar->isVisible());
    QScrollBar fresh(bar->orientation());
    fresh.setRange(bar->minimum(), bar->maximum());
    fresh.setPageStep(bar->pageStep());
    fresh.setValue(bar->value());
    fresh.resize(bar->size());
    const QImage want = fresh.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QPoint at = bar->mapTo(form.Widget(), QPoint(0, 0));
    const QImage got = shot.copy(QRect(at, bar->size()));
    EXPECT_EQ(got, want) << (bar->orientation() == Qt::Vertical ? "vertical" : "horizontal") << " bar at "
                         << at.x() << "," << at.y() << " size " << bar->width() << "x" << bar->height();
  }
}
