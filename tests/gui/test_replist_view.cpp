/*
 * Drives a TReportListView inside a real, shown and active TForm and checks it through gtest: row
 * and column bookkeeping, mouse and key handling, pixel-level drawing, filtering, the modal row
 * editor, and re-entrant OnChange handlers. The View fixture builds the form and view fresh in
 * SetUp and tears them down in TearDown. Mouse events are built in client coordinates and shifted
 * by kInset before being sent straight to the view's widget. Drawing checks read the view's
 * backing image, so each one follows a Render. Row-editor tests install a modal hook so the editor
 * form can be driven in place of a real modal loop.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QTest>
#include <QWidget>

#include <algorithm>
#include <functional>
#include <vector>

#include "gui/QYR_NumIO.h"
#include "gui/QYR_replist.h"
#include "platform/ComCtrls.h"
#include "platform/Dialogs.h"
#include "platform/ExtCtrls.h"
#include "platform/Forms.h"
#include "platform/QtGraphics.h"
#include "platform/StdCtrls.h"
#include "tests/support/ink.h"

using namespace qyr;

namespace {

// Mouse adds this to every coordinate, so tests can pass client coordinates taken straight from
// CellRect or Cell.
constexpr int kInset = 2;  // the grid's border, in widget coordinates

// Fixture shared by every TEST_F here; each test gets a new form and view.
struct View : testing::Test {
  void SetUp() override {
    form = new TForm(nullptr);
    form->SetBounds(100, 100, 640, 480);
    form->Show();
    // The window must be exposed and active before the view takes focus; the key-click tests
    // depend on the view being the focus widget.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form->Widget()));
    form->Widget()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form->Widget()));
    // The view is created with the form as its owner and is not deleted on its own; TearDown
    // deletes only the form.
    v = new TReportListView(form);
    v->SetParent(form);
    v->SetBounds(10, 10, 560, 400);
    v->SetFocus();
    // qWait runs the event loop briefly so pending show, resize and focus events are handled
    // before the test body starts.
    QTest::qWait(1);
  }
  void TearDown() override {
    // Clears any hook a row-editor test left behind after a failed assertion, so it cannot catch
    // modal forms in a later test.
    SetModalHook(nullptr);
    delete form;
  }
  // The button is always the left one; the held-buttons state is empty only for a release, so
  // press, move and double-click events report the left button as down. sendEvent delivers
  // synchronously, so the view has handled the event when this returns.
  static void Mouse(TReportListView* g, QEvent::Type t, int x, int y, Qt::KeyboardModifiers m = Qt::NoModifier) {
    QPoint p(x + kInset, y + kInset);
    Qt::MouseButtons held = t == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(Qt::LeftButton);
    QMouseEvent e(t, p, g->Widget()->mapToGlobal(p), Qt::LeftButton, held, m);
    QApplication::sendEvent(g->Widget(), &e);
  }
  // A press and a release at the same point with the same modifiers and no double-click event, so
  // two Clicks in a row count as two single clicks.
  static void Click(TReportListView* g, int x, int y, Qt::KeyboardModifiers m = Qt::NoModifier) {
    Mouse(g, QEvent::MouseButtonPress, x, y, m);
    Mouse(g, QEvent::MouseButtonRelease, x, y, m);
  }
  // The rectangle of data cell (c, r) in client coordinates.
  TRect Cell(int c, int r) const { return v->CellRect(c - 1, r + v->CountHeadRows() - 1); }
  // The backing image holds the client area.
  TColor Pixel(int x, int y) const { return FromQRgb(v->BackingImage().pixel(x, y)); }
  // Pixel reads the backing image right after this call, so the tests rely on Repaint having
  // updated it before it returns.
  void Render() { v->Repaint(); }
  // A table of three columns and Rows rows: names "a1".."aN" in column 1, and so on.
  void Table(int rows) {
    v->SetNrOfColumns(3);
    v->SetNrOfRows(rows);
    // Column c gets the letter 'a' + c - 1 followed by the row number; for example, column 2 of
    // row 3 holds "b3". Later tests use these known contents.
    for (int r = 1; r <= rows; ++r)
      for (int c = 1; c <= 3; ++c) v->SetElem(c, r, std::string(1, static_cast<char>('a' + c - 1)) + std::to_string(r));
  }
  // Both are recreated in every SetUp.
  TForm* form = nullptr;
  TReportListView* v = nullptr;
};

}  // namespace

// ---------------------------------------------------------------- construction and sizes

TEST_F(View, NewViewHasFiveColumnsFourEmptyRowsAndOneHeaderRow) {
  // A view starts with five columns named "C-1".."C-5", four empty data rows and one column-header
  // row; RowCount counts grid rows, so it is 4 + 1.
  EXPECT_EQ(v->NrOfColumns(), 5);
  EXPECT_EQ(v->NrOfRows(), 4);
  for (int c = 1; c <= 5; ++c) EXPECT_EQ(v->GetColName(c), "C-" + std::to_string(c));
  for (int r = 1; r <= 4; ++r) EXPECT_EQ(v->GetElem(1, r), "");
  EXPECT_EQ(v->CountHeadRows(), 1);
  EXPECT_EQ(v->FixedRows(), 1);
  EXPECT_EQ(v->RowCount(), 5);
  EXPECT_EQ(v->CommonHeader(), "QYR Report Listview");
  EXPECT_FALSE(v->CommonHeaderVisible());
  // Cell(2, 1) asks CellRect for grid column 1 and grid row 1, given one header row, while
  // MouseCell answers in data numbering, so the same spot comes back as {2, 1}.
  EXPECT_EQ(v->MouseCell(Cell(2, 1).Left + 3, Cell(2, 1).Top + 3), (TGridCoord{2, 1}));
  // y = 3 lies in the single header row, which MouseCell reports as row -1, while the column is
  // still counted from 1.
  EXPECT_EQ(v->MouseCell(Cell(1, 1).Left + 3, 3), (TGridCoord{1, -1}));
}

// Header rows always have their header's height and data rows the default height, also
// with no or one data row.
TEST_F(View, HeaderRowsKeepTheirHeightsWhateverTheRowCount) {
  // Both heights are set before the loop so that every case, with either header hidden or shown,
  // checks them.
  v->SetCommonHeaderHeight(30);
  v->SetColumnHeadersHeight(17);
  struct Case {
    bool com, col;
    int rows;
  };
  for (const Case k : {Case{true, true, 0}, Case{true, true, 1}, Case{true, true, 5}, Case{true, false, 0},
                       Case{false, true, 1}, Case{false, true, 0}, Case{false, false, 1}, Case{true, false, 3}}) {
    v->SetCommonHeaderVisible(k.com);
    v->SetColumnHeadersVisible(k.col);
    v->SetNrOfRows(k.rows);
    // h counts the visible header rows: 0, 1 or 2.
    const int h = (k.com ? 1 : 0) + (k.col ? 1 : 0);
    SCOPED_TRACE(testing::Message() << k.com << k.col << k.rows);
    // At least one row follows the headers; for example, both headers and 0 data rows give h = 2
    // and RowCount 3, the extra row being a data-height placeholder.
    EXPECT_EQ(v->RowCount(), std::max(h + k.rows, h + 1));
    EXPECT_EQ(v->FixedRows(), h);
    int g = 0;
    if (k.com) {
      EXPECT_EQ(v->RowHeights(g++), 30);
    }
    if (k.col) {
      EXPECT_EQ(v->RowHeights(g++), 17);
    }
    // Every row after the headers, the placeholder included, has DefaultRowHeight.
    for (; g < v->RowCount(); ++g) EXPECT_EQ(v->RowHeights(g), v->DefaultRowHeight());
  }
  v->SetCommonHeaderHeight(200);
  // Heights above the range are clamped: 200 reads back as 127, and 3 below reads back as 8.
  EXPECT_EQ(v->CommonHeaderHeight(), 127);
  v->SetCommonHeaderHeight(3);
  EXPECT_EQ(v->CommonHeaderHeight(), 8);
}

TEST_F(View, OperationsAtTheirLimits) {
  Table(4);
  // {3, 2, 1, 1} names column 1 twice, so the call returns false and the order stays as it was,
  // with position 1 still showing column 1.
  EXPECT_FALSE(v->SetColumnOrder({3, 2, 1, 1}));
  EXPECT_EQ(v->GetColOrder(1), 1);
  // 9 lies outside the three columns, so the call returns false.
  EXPECT_FALSE(v->SetColumnOrder({3, 9, 1}));
  EXPECT_EQ(v->GetColOrder(1), 3);
  EXPECT_EQ(v->GetColOrder(2), 2);
  EXPECT_TRUE(v->SetColumnOrder({1, 2, 3}));
  // Column 0 and column 4 both lie outside 1..3; the test expects 9 from DetermineMaxColWidth
  // either way.
  EXPECT_EQ(v->DetermineMaxColWidth(0, true), 9);
  EXPECT_EQ(v->DetermineMaxColWidth(4, false), 9);

  // The sort comes first so that the insert can be shown to clear the sort columns back to -1.
  v->Sort(1, 2, true);
  // Row 0 is refused: InsertRow returns 0 and the row count stays 4.
  EXPECT_EQ(v->InsertRow(0), 0);
  EXPECT_EQ(v->NrOfRows(), 4);
  EXPECT_EQ(v->LastSortColumn(), -1);
  EXPECT_EQ(v->SecondarySortColumn(), -1);
  // Inserting at 2 leaves an empty row 2 and moves "a2" down to row 3.
  EXPECT_EQ(v->InsertRow(2), 2);
  EXPECT_EQ(v->GetElem(1, 2), "");
  EXPECT_EQ(v->GetElem(1, 3), "a2");
  // An index past the end appends: five data rows become six, and the grid then holds 6 + 1 header
  // row = 7 rows.
  EXPECT_EQ(v->InsertRow(99), 6);
  EXPECT_EQ(v->RowCount(), 7);

  // Row 2 is both selected and disabled, and row 4 is selected too.
  v->SetRowSelect(2, true);
  v->SetRowEnabled(2, false);
  v->SetRowSelect(4, true);
  EXPECT_EQ(v->FirstSelectedRow(), 0);
  // The disabled row 2 still counts as selected; NumEnabledRows leaves only row 2 out of six.
  EXPECT_EQ(v->NumSelectedRows(), 2);
  EXPECT_EQ(v->NumEnabledRows(), 5);

  // Six data rows minus one gives 5, plus the header row gives 6.
  v->RemoveRow(1);
  EXPECT_EQ(v->NrOfRows(), 5);
  EXPECT_EQ(v->RowCount(), 6);
  // With no data rows left, the grid still keeps the header row and one placeholder row, as in the
  // header-height test.
  v->SetNrOfRows(1);
  v->RemoveRow(1);
  EXPECT_EQ(v->NrOfRows(), 0);
  EXPECT_EQ(v->RowCount(), 2);
}

// Bulk operations write only the bytes that change and notify once.
TEST_F(View, BulkOperationsRaiseOnChangeOnce) {
  Table(50);
  int changes = 0, selections = 0;
  v->OnChange = [&](TObject*) { ++changes; };
  v->OnSelectedChange = [&](TObject*) { ++selections; };
  // One OnChange and one OnSelectedChange cover all 50 rows.
  v->SelectAllRows();
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(selections, 1);
  EXPECT_EQ(v->NumSelectedRows(), 50);
  changes = 0;
  v->SelectAllRows();  // nothing changes
  EXPECT_EQ(changes, 0);
  // Fill writes every cell yet raises a single change.
  v->Fill("x");
  EXPECT_EQ(changes, 1);
  changes = 0;
  // Sort by column 1 with -1 as the secondary column; false sorts descending, which matches the
  // LastSortOrder seen after the first header click below.
  v->Sort(1, -1, false);
  EXPECT_EQ(changes, 1);
}

// ---------------------------------------------------------------- mouse and keys

TEST_F(View, HeaderClicksSortDescendingThenAscendingAndKeepTheRecord) {
  Table(5);
  v->SetElem(1, 2, "zz");  // row 2 holds the greatest key
  // Clicking the data cell makes row 4, which holds "a4", the current row.
  Click(v, Cell(1, 4).Left + 20, Cell(1, 4).Top + 5);  // row 4 ("a4") becomes current
  ASSERT_EQ(v->Row(), 4);
  // Grid column 0 and grid row 0 are the header cell of data column 1.
  const TRect hd = v->CellRect(0, 0);
  // The first click on a header sorts descending, so "zz" goes to the top and "a1" to the bottom.
  Click(v, hd.Left + 20, hd.Top + 5);
  EXPECT_EQ(v->LastSortColumn(), 1);
  EXPECT_FALSE(v->LastSortOrder());
  EXPECT_EQ(v->GetElem(1, 1), "zz");
  EXPECT_EQ(v->GetElem(1, 5), "a1");
  // The current row follows its record, so after the sort it still holds "a4".
  EXPECT_EQ(v->GetElem(1, v->Row()), "a4");
  // A second click on the same header turns the order to ascending.
  Click(v, hd.Left + 20, hd.Top + 5);
  EXPECT_TRUE(v->LastSortOrder());
  EXPECT_EQ(v->GetElem(1, 1), "a1");
  EXPECT_EQ(v->GetElem(1, 5), "zz");
  EXPECT_EQ(v->GetElem(1, v->Row()), "a4");
  // Within 4 pixels of the cell's edge a click does not sort.
  Click(v, hd.Right - 3, hd.Top + 5);
  EXPECT_TRUE(v->LastSortOrder());
}

TEST_F(View, CheckClicksAndTheirEvents) {
  Table(3);
  v->SetColCheckMode(2, TCheckMode::cmBox);
  v->SetColCheckMode(3, TCheckMode::cmRadio);
  std::vector<std::string> log;
  // The expected log shows the before-handler receiving the new state, 1, and the after-handler
  // receiving 0, with column and row in data numbering, while the cell ends up checked.
  v->OnBeforeCheckedChange = [&](TObject*, bool& s, int c, int r) {
    log.push_back("before " + std::to_string(s) + " " + std::to_string(c) + "," + std::to_string(r));
  };
  v->OnCheckedChange = [&](TObject*, bool& s, int c, int r) {
    log.push_back("after " + std::to_string(s) + " " + std::to_string(c) + "," + std::to_string(r));
  };
  // Left + 8 lies on the box; Left + 30 below is past it.
  Click(v, Cell(2, 2).Left + 8, Cell(2, 2).Top + 8);
  EXPECT_TRUE(v->GetElemChecked(2, 2));
  EXPECT_EQ(log, (std::vector<std::string>{"before 1 2,2", "after 0 2,2"}));
  log.clear();
  // Right of the box the click only selects.
  Click(v, Cell(2, 2).Left + 30, Cell(2, 2).Top + 8);
  EXPECT_TRUE(v->GetElemChecked(2, 2));
  EXPECT_TRUE(log.empty());
  // A handler may turn the new state round.
  v->OnBeforeCheckedChange = [&](TObject*, bool& s, int, int) { s = false; };
  Click(v, Cell(2, 3).Left + 8, Cell(2, 3).Top + 8);
  EXPECT_FALSE(v->GetElemChecked(2, 3));
  // The raw stored string keeps a mark character ahead of the text, a space here because the cell
  // is unchecked; GetElem returns only the text "b3".
  EXPECT_EQ(v->FRLData->Strings->GetString(2, 3), " b3");
  v->OnBeforeCheckedChange = nullptr;
  // A checked radio cell stays checked, and the column keeps one mark.
  Click(v, Cell(3, 1).Left + 8, Cell(3, 1).Top + 8);
  Click(v, Cell(3, 1).Left + 8, Cell(3, 1).Top + 8);
  EXPECT_TRUE(v->GetElemChecked(3, 1));
  // Checking row 3 moves the column's only mark there from row 1.
  Click(v, Cell(3, 3).Left + 8, Cell(3, 3).Top + 8);
  EXPECT_EQ(v->CountCheckedElemsInCol(3), 1);
  EXPECT_EQ(v->FirstCheckedElemInCol(3), 3);
  // Read-only marks and disabled rows take no click.
  v->SetCheckMarksReadOnly(true);
  Click(v, Cell(2, 1).Left + 8, Cell(2, 1).Top + 8);
  EXPECT_FALSE(v->GetElemChecked(2, 1));
  v->SetCheckMarksReadOnly(false);
  v->SetRowEnabled(1, false);
  Click(v, Cell(2, 1).Left + 8, Cell(2, 1).Top + 8);
  EXPECT_FALSE(v->GetElemChecked(2, 1));
}

TEST_F(View, ShiftClickCopiesTheAnchorsAttributeByte) {
  Table(6);
  // Uses select mode 2; the arrow-key test uses mode 0, in which a plain click selects nothing.
  v->SetRowSelectMode(2);
  v->SetRowEnabled(2, false);
  v->SetRowSelect(2, true);
  // The raw attribute byte of row 2, now selected and disabled, is kept as the value a shift-click
  // must copy.
  const uint8_t anchor = v->FRLData->Strings->GetRowAttrib(2);
  ASSERT_EQ(anchor, 128 + 64);
  // A click on the disabled row 2 makes it the anchor (Ctrl toggles its selection).
  Click(v, Cell(1, 2).Left + 20, Cell(1, 2).Top + 5, Qt::ControlModifier);
  Click(v, Cell(1, 2).Left + 20, Cell(1, 2).Top + 5, Qt::ControlModifier);
  ASSERT_EQ(v->FRLData->Strings->GetRowAttrib(2), anchor);
  // A Shift-click on row 5 copies the anchor's whole byte to rows 2 through 5, disabled state
  // included, while rows 1 and 6 stay at 0.
  Click(v, Cell(1, 5).Left + 20, Cell(1, 5).Top + 5, Qt::ShiftModifier);
  for (int r = 1; r <= 6; ++r) EXPECT_EQ(v->FRLData->Strings->GetRowAttrib(r), r >= 2 && r <= 5 ? anchor : 0) << r;
  // Without Ctrl a click selects the row alone.
  Click(v, Cell(1, 6).Left + 20, Cell(1, 6).Top + 5);
  EXPECT_EQ(v->NumSelectedRows(), 1);
  EXPECT_TRUE(v->GetRowSelect(6));
}

TEST_F(View, ArrowKeysSelectTheCurrentRow) {
  Table(6);
  // In mode 0 the click only moves the current row; it selects nothing.
  v->SetRowSelectMode(0);
  Click(v, Cell(1, 2).Left + 20, Cell(1, 2).Top + 5);
  EXPECT_EQ(v->NumSelectedRows(), 0);
  int sel = 0;
  // The counter is installed after the click so that only the three key presses are counted.
  v->OnSelectedChange = [&](TObject*) { ++sel; };
  // Down moves the current row from 2 to 3 and selects that row alone.
  QTest::keyClick(v->Widget(), Qt::Key_Down);
  EXPECT_EQ(v->FirstSelectedRow(), 3);
  EXPECT_EQ(v->NumSelectedRows(), 1);
  QTest::keyClick(v->Widget(), Qt::Key_End);
  EXPECT_EQ(v->FirstSelectedRow(), 6);
  QTest::keyClick(v->Widget(), Qt::Key_Up);
  EXPECT_EQ(v->FirstSelectedRow(), 5);
  EXPECT_EQ(v->NumSelectedRows(), 1);
  // Each of the three keys raised exactly one OnSelectedChange.
  EXPECT_EQ(sel, 3);
}

TEST_F(View, DoubleClicksAtHeaderEdgesFitTheColumnLeftOfTheEdge) {
  Table(3);
  v->SetElem(1, 1, "a rather long text in the first column");
  v->SetElem(2, 1, "another long text in the second column");
  int dbl = 0;
  v->OnDblClick = [&](TObject*) { ++dbl; };
  // The fit widths are measured before any double-click, so each one can be compared with the
  // width afterwards.
  const int w1 = v->DetermineMaxColWidth(1, true), w2 = v->DetermineMaxColWidth(2, true);
  // If column 1 already had its fit width, the later check on column 1 would prove nothing.
  ASSERT_NE(w1, v->GetColWidths(1));
  // Sends events in the order Qt delivers for a real double-click: move, press, release,
  // double-click, release.
  auto dblAt = [&](int x, int y) {
    Mouse(v, QEvent::MouseMove, x, y);
    Mouse(v, QEvent::MouseButtonPress, x, y);
    Mouse(v, QEvent::MouseButtonRelease, x, y);
    Mouse(v, QEvent::MouseButtonDblClick, x, y);
    Mouse(v, QEvent::MouseButtonRelease, x, y);
  };
  // Grid column 1 in grid row 0 is the header cell of data column 2.
  TRect hd = v->CellRect(1, 0);
  // Two pixels inside the right edge counts as that edge, so column 2, the column left of it, is
  // fitted and column 1 stays as it was.
  dblAt(hd.Right - 2, hd.Top + 5);  // right edge of column 2
  EXPECT_EQ(v->GetColWidths(2), w2);
  EXPECT_NE(v->GetColWidths(1), w1);
  // The rectangle is read again because fitting column 2 changed its width.
  hd = v->CellRect(1, 0);
  // The left edge of column 2 is the right edge of column 1, so column 1 is fitted.
  dblAt(hd.Left + 2, hd.Top + 5);  // left edge of column 2: column 1
  EXPECT_EQ(v->GetColWidths(1), w1);
  // Double-clicks on header edges raise no OnDblClick; only the one in a data cell does.
  EXPECT_EQ(dbl, 0);
  dblAt(Cell(1, 2).Left + 20, Cell(1, 2).Top + 5);
  EXPECT_EQ(dbl, 1);
}

// ---------------------------------------------------------------- drawing

TEST_F(View, RowBandsFollowThePattern) {
  v->SetNrOfRows(6);
  v->SetRowSelectMode(0);
  const TColor shaded = v->ColorBkgdShaded(), normal = v->ColorBkgdNormal();
  struct Case {
    int pattern;
    std::vector<TColor> rows;
  };
  for (const Case& k : {Case{2, {shaded, shaded, normal, normal, shaded, shaded}},
                        Case{1, {shaded, normal, shaded, normal, shaded, normal}},
                        Case{0, {normal, normal, normal, normal, normal, normal}}}) {
    // Pattern 2 shades rows in pairs, 1 shades every other row, and 0 shades none; the expected
    // vectors list rows 1..6.
    v->SetRowColPattern(k.pattern);
    Render();
    for (int r = 1; r <= 6; ++r) {
      const TRect c = Cell(3, r);
      // The sample sits 30 pixels in and at mid-height of an empty cell, away from grid lines.
      EXPECT_EQ(Pixel(c.Left + 30, c.Top + c.Height() / 2), k.rows[static_cast<std::size_t>(r - 1)])
          << k.pattern << " row " << r;
    }
  }
  // A disabled row, a selected row and a highlighted column.
  v->SetRowEnabled(2, false);
  v->SetRowSelect(3, true);
  // Column 4 of the default five; it is sampled in row 1, which is neither disabled nor selected.
  v->SetHighLightColumn(4);
  Render();
  EXPECT_EQ(Pixel(Cell(3, 2).Left + 30, Cell(3, 2).Top + 10), v->ColorDisabledBkgd());
  EXPECT_EQ(Pixel(Cell(3, 3).Left + 30, Cell(3, 3).Top + 10), v->ColorSelectedRow());
  EXPECT_EQ(Pixel(Cell(4, 1).Left + 30, Cell(4, 1).Top + 10), v->ColorHigh());
}

TEST_F(View, TickAndRadioDotAtTheirPlaces) {
  v->SetNrOfRows(2);
  v->SetRowSelectMode(0);
  v->SetRowColPattern(0);
  v->SetColCheckMode(1, TCheckMode::cmBox);
  v->SetColCheckMode(2, TCheckMode::cmRadio);
  v->SetElem(1, 1, "x");
  v->SetElem(2, 1, "y");
  v->SetElemChecked(1, 1, true);
  v->SetElemChecked(2, 1, true);
  v->SetElem(1, 2, "x");
  Render();
  const TColor ink = v->ColorText(), bg = v->ColorBkgdNormal();
  TRect b = Cell(1, 1);
  // L and T locate the box cell of row 1; the offsets below are measured from its top-left corner.
  const int L = b.Left, T = b.Top;
  // The tick's strokes are three pixels thick, so each stroke is sampled on three consecutive
  // rows.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(Pixel(L + 7, T + 9 + i), ink) << i;   // on (L+6,T+8+i)-(L+9,T+11+i)
    EXPECT_EQ(Pixel(L + 10, T + 9 + i), ink) << i;  // on (L+8,T+10+i)-(L+13,T+5+i)
  }
  EXPECT_EQ(Pixel(L + 12, T + 12), bg);  // inside the box, off the tick
  // Left + 4 lies on the box's frame, which is drawn even when the box is unchecked, as row 2
  // checks.
  EXPECT_NE(Pixel(L + 4, T + 9), bg);    // the box's outline
  // An unchecked box is empty.
  const TRect b2 = Cell(1, 2);
  EXPECT_EQ(Pixel(b2.Left + 7, b2.Top + 9), bg);
  EXPECT_NE(Pixel(b2.Left + 4, b2.Top + 9), bg);
  const TRect r = Cell(2, 1);
  // The radio dot is a solid block 5 pixels wide and 3 tall, with one more pixel above and one
  // below at its centre column.
  for (int x = 7; x < 12; ++x)
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Pixel(r.Left + x, r.Top + 8 + i), ink) << x << "," << i;
  EXPECT_EQ(Pixel(r.Left + 9, r.Top + 7), ink);
  EXPECT_EQ(Pixel(r.Left + 9, r.Top + 11), ink);
  EXPECT_EQ(Pixel(r.Left + 6, r.Top + 9), bg);  // inside the circle, off the dot
  // A cell that holds only its mark: an empty box, or nothing at all.
  v->SetElem(2, 2, "");
  // The raw string becomes just the mark character with no text, so the cell holds only its radio
  // mark.
  v->FRLData->Strings->SetString(2, 2, " ");
  Render();
  // The empty radio outline is drawn by default; SetShowEmptyCheckBoxes(false) removes it.
  EXPECT_NE(Pixel(Cell(2, 2).Left + 4, Cell(2, 2).Top + 9), bg);
  v->SetShowEmptyCheckBoxes(false);
  Render();
  EXPECT_EQ(Pixel(Cell(2, 2).Left + 4, Cell(2, 2).Top + 9), bg);
}

TEST_F(View, SortTrianglesPointUpAfterAscendingAndDownAfterDescending) {
  v->SetNrOfRows(2);
  // The canvas gets the view's font so that TextWidth and TextHeight measure the header text as it
  // is drawn.
  TCanvas* cv = v->Canvas();
  cv->Font()->Assign(v->Font());
  const std::string name = v->GetColName(2);
  const int tw = cv->TextWidth(name), th = cv->TextHeight(name);
  const TRect hd = v->CellRect(1, 0);
  // The triangle sits to the right of the header text, clamped inside the cell; for example, tw =
  // 20 in a 100-pixel header gives x0 = Left + 34, and y0 is the text's vertical middle.
  const int x0 = hd.Left + 4 + std::min(tw + 10, hd.Width() - 11), y0 = hd.Top + 2 + th / 2;
  // The header's background colour, sampled before any sort and away from its text, for comparing
  // against the triangle's empty corner.
  const TColor face = FromQRgb(v->BackingImage().pixel(hd.Left + 40, hd.Bottom - 4));
  // Ascending: the white base lies below the point and the grey left flank runs up to it.
  v->Sort(2, -1, true);
  Render();
  EXPECT_EQ(Pixel(x0, y0 + 3), clWhite);  // base below
  EXPECT_EQ(Pixel(x0 - 2, y0), clGray);   // left flank grey
  EXPECT_EQ(Pixel(x0 + 2, y0 - 3), face);
  // Descending turns the triangle over: a grey base above and a white right flank.
  v->Sort(2, -1, false);
  Render();
  EXPECT_EQ(Pixel(x0 + 2, y0 - 3), clGray);  // base above
  EXPECT_EQ(Pixel(x0 + 2, y0), clWhite);     // right flank white
  EXPECT_NE(Pixel(x0 + 2, y0 + 3), clWhite);
  // Other columns carry no triangle.
  const TRect other = v->CellRect(2, 0);
  // The sample uses column 2's text width, measured at the same offset in column 3's header.
  EXPECT_NE(Pixel(other.Left + 4 + tw + 10, y0 - 3), clGray);
}

TEST_F(View, InterRowIndicatorLiesOnTheRowBoundary) {
  Table(4);
  v->SetRowSelectMode(0);
  // Height of the single header row, where data rows begin.
  const int head = v->RowHeights(0);
  for (int p : {1, 3, 5}) {
    v->SetInterRowIndicatorPos(p);
    Render();
    // Position p lies on the top edge of data row p; for example, p = 1 with TopRow 1 gives y =
    // head, and p = 5 with four rows gives the bottom of row 4.
    const int y = head + (p - v->TopRow()) * v->DefaultRowHeight();
    EXPECT_EQ(Pixel(200, y), clRed) << p;
    EXPECT_EQ(Pixel(200, y + 1), clRed) << p;  // width 3
    EXPECT_NE(Pixel(200, y + 4), clRed) << p;
  }
  // Position 0 turns the indicator off, checked here at the boundary after the last row.
  v->SetInterRowIndicatorPos(0);
  Render();
  EXPECT_NE(Pixel(200, head + 4 * v->DefaultRowHeight()), clRed);
}

TEST_F(View, PasswordColumnShowsStars) {
  Table(2);
  v->SetRowSelectMode(0);
  v->SetRowColPattern(0);
  // Column 2 row 1 holds the literal text "******" as the picture every password cell must match.
  v->SetElem(2, 1, "******");
  v->SetElem(2, 2, "secret text");
  v->SetColumnIsPwd(1, true);
  v->SetElem(1, 1, "anything");
  v->SetElem(1, 2, "x");
  Render();
  // Every password cell looks like the text "******".
  auto same = [&](TRect a, TRect b) {
    for (int y = 0; y < a.Height(); ++y)
      for (int x = 0; x < std::min(a.Width(), b.Width()) - 6; ++x)
        if (Pixel(a.Left + x, a.Top + y) != Pixel(b.Left + x, b.Top + y)) return false;
    return true;
  };
  EXPECT_TRUE(same(Cell(1, 1), Cell(2, 1)));
  // "x" shows the same six stars as "anything", so the drawn cell does not reveal the text's
  // length.
  EXPECT_TRUE(same(Cell(1, 2), Cell(2, 1)));
  // A real text must differ from the reference, showing the comparison can fail.
  EXPECT_FALSE(same(Cell(2, 2), Cell(2, 1)));
}

TEST_F(View, LongTextsAreCutWithAnEllipsis) {
  Table(2);
  v->SetRowSelectMode(0);
  v->SetRowColPattern(0);
  v->SetElem(1, 1, std::string(60, 'w') + "END");
  // Column 2 is right-justified, so its text is cut at the front.
  v->SetColAlignment(2, TAlignment::taRightJustify);
  v->SetElem(2, 1, "B" + std::string(60, 'w') + "END");
  std::string shown1, shown2;
  // The text the hook sees is the full one; the cut happens after it.
  Render();
  TCanvas* cv = v->Canvas();
  cv->Font()->Assign(v->Font());
  const std::string t = std::string(60, 'w') + "END";
  // tw is the width of 62 of the 63 characters.
  const int tw = cv->TextWidth(t.substr(1));
  // avail is the column width less 9 pixels.
  const int avail = v->GetColWidths(1) - 9;
  // n estimates how many characters fit, less 4 for the ellipsis; for example, avail = 100 and tw
  // = 620 give 100 / 620 * 63 - 4 = 6.16, rounded to 6.
  const int n = static_cast<int>(std::lround(static_cast<double>(avail) / tw * static_cast<double>(t.size()) - 4));
  // Render the expected texts into the second row and compare the pictures.
  v->SetColAlignment(1, TAlignment::taLeftJustify);
  // The left-justified cut keeps the first n characters followed by "...".
  v->SetElem(1, 2, t.substr(0, static_cast<std::size_t>(n)) + "...");
  // The right-justified cut keeps the leading "B", then "...", then the last n of the 63
  // characters; substr(63 - n) takes those last n.
  v->SetElem(2, 2, "B..." + std::string("wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwEND").substr(
                              static_cast<std::size_t>(63 - n)));
  Render();
  auto same = [&](TRect a, TRect b) {
    for (int y = 0; y < a.Height(); ++y)
      for (int x = 0; x < a.Width(); ++x)
        if (Pixel(a.Left + x, a.Top + y) != Pixel(b.Left + x, b.Top + y)) return false;
    return true;
  };
  // n below 40 shows that the 63-character text really was cut.
  ASSERT_LT(n, 40);
  EXPECT_TRUE(same(Cell(1, 1), Cell(1, 2)));
  EXPECT_TRUE(same(Cell(2, 1), Cell(2, 2)));
}

TEST_F(View, EmptyTableShowsItsMessageCentred) {
  v->SetNrOfRows(0);
  // "|" splits the message into the two lines listed below.
  v->SetEmptyMessage("No data|at all");
  v->SetColorEmptyMsg(clRed);
  Render();
  TCanvas* cv = v->Canvas();
  cv->Font()->Assign(v->Font());
  // h is the height of one text line, measured on the whole message.
  const int h = cv->TextHeight("No data|at all");
  // s is the first pixel row below the header.
  const int s = v->RowHeights(0) + 1;
  const int ch = v->ClientHeight();
  const std::string lines[2] = {"No data", "at all"};
  for (int i = 0; i < 2; ++i) {
    // Centres the two lines in the area below the header; for example, s = 20, ch = 400 and h = 16
    // give y = 184 for the first line and 200 for the second.
    const int y = s + ((ch - s) + h) / 2 + h * (i - 2) - 2;
    const int w = cv->TextWidth(lines[i]);
    const int x = (v->ClientWidth() - w) / 2;
    // Ink (red, or blended with the background at the glyphs' edges) only inside the line.
    const TColor bg = Pixel(2, y);
    int red = 0, ink = 0, outside = 0;
    // Scans each line's box plus 10 pixels on either side; any non-background pixel in those
    // margins counts as outside.
    for (int yy = y; yy < y + h; ++yy)
      for (int xx = x - 10; xx < x + w + 10; ++xx) {
        const bool inside = xx >= x && xx < x + w;
        const TColor p = Pixel(xx, yy);
        if (qyrtest::IsInk(p, clRed)) ++red;
        if (p != bg) (inside ? ink : outside)++;
      }
    EXPECT_GT(red, 3) << i;
    EXPECT_GT(ink, 20) << i;
    EXPECT_EQ(outside, 0) << i;
  }
}

// ---------------------------------------------------------------- filter

TEST_F(View, FilterMovesMatchesToTheFrontSortedAndSelectsThemAlone) {
  Table(6);
  const std::vector<std::string> words = {"red apple", "green pear", "red cherry", "blue plum", "green apple",
                                          "ripe apple"};
  for (int r = 1; r <= 6; ++r) v->SetElem(2, r, words[static_cast<std::size_t>(r - 1)]);
  struct Case {
    std::string expr;
    TFilterMode mode;
    std::vector<std::string> front;  // sorted by column 2, descending
  };
  for (const Case& k :
       {Case{"APPLE", TFilterMode::fmSimple, {"ripe apple", "red apple", "green apple"}},
        Case{"apple AND NOT red", TFilterMode::fmBoolean, {"ripe apple", "green apple"}},
        Case{"plum OR cherry", TFilterMode::fmBoolean, {"red cherry", "blue plum"}},
        Case{"^gr[e]+n", TFilterMode::fmGrep, {"green pear", "green apple"}}}) {
    // Each case starts from the unsorted list, so the previous case's order does not carry over.
    v->UnSort();
    // Searches column 2 and sorts the matches by column 2; the last flag false gives the
    // descending fronts listed, and the later call's true gives ascending.
    v->FilterAndSort(k.expr, {2}, true, k.mode, 2, false);
    SCOPED_TRACE(k.expr);
    // Filtering removes no rows; it only moves the matches to the front.
    EXPECT_EQ(v->NrOfRows(), 6);
    for (std::size_t i = 0; i < k.front.size(); ++i) EXPECT_EQ(v->GetElem(2, static_cast<int>(i) + 1), k.front[i]);
    EXPECT_EQ(v->NumSelectedRows(), static_cast<int>(k.front.size()));
    // Exactly the matching rows are selected, and every other row is not.
    for (int r = 1; r <= 6; ++r) EXPECT_EQ(v->GetRowSelect(r), r <= static_cast<int>(k.front.size()));
  }
  // The handler's verdict combines with the own match.
  v->UnSort();
  // The handler marks row 4 ("blue plum") as found and ORs this with the view's own match, so
  // "green pear" still counts.
  v->OnBeforeFilter = [](TObject*, int row, bool& found, TLogicOp& op) {
    found = row == 4;
    op = TLogicOp::loOR;
  };
  v->FilterAndSort("pear", {2}, true, TFilterMode::fmSimple, 2, true);
  // Ascending order puts "blue plum" ahead of "green pear".
  EXPECT_EQ(v->GetElem(2, 1), "blue plum");
  EXPECT_EQ(v->GetElem(2, 2), "green pear");
  EXPECT_EQ(v->NumSelectedRows(), 2);
}

// ---------------------------------------------------------------- the row editor

namespace {

// Runs the row editor with a hook that shows the form and hands it to Drive.
int32_t RunEditor(TReportListView* v, int Row, const std::function<void(TForm*)>& Drive) {
  // The hook stands in for the modal loop: it shows the editor form, lets Drive act on it, hides
  // it, and turns an unset result into mrCancel, as a closed window would.
  SetModalHook([&](TModalRequest& r) -> TModalResult {
    TForm* f = r.Form;
    f->Show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(f->Widget()));
    Drive(f);
    f->Hide();
    return f->ModalResult() == mrNone ? mrCancel : f->ModalResult();
  });
  // The last two arguments are the form's position; the hook is removed right after, so the
  // reference capture of Drive never outlives the call.
  const int32_t res = v->EditRowEntries(Row, 200, 150);
  SetModalHook(nullptr);
  return res;
}

void ClickButton(TForm* f, const char* Name) {
  auto* b = dynamic_cast<TSpeedButton*>(f->FindComponent(Name));
  ASSERT_NE(b, nullptr);
  // Screen point 20, 10 inside the button.
  const TPoint at = b->ClientToScreen(TPoint{20, 10});
  // widgetAt returns the widget really on screen at that point, so the click goes through Qt's hit
  // testing and fails if the button is covered or not shown.
  QWidget* w = QApplication::widgetAt(QPoint(at.X, at.Y));
  ASSERT_NE(w, nullptr);
  QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, w->mapFromGlobal(QPoint(at.X, at.Y)));
}

}  // namespace

TEST_F(View, RowEditorBuildsItsFieldsFromTheFormats) {
  v->SetNrOfColumns(3);
  v->SetNrOfRows(2);
  // The expectations below show what each format yields: a three-item drop-down list 120 wide
  // showing 4 entries, a date picker with format "dd.MM.yyyy" 100 wide, and a disabled edit
  // holding "fixed".
  v->SetColumnFormat(1, "[l:4][120]red|green|blue");
  v->SetColumnFormat(2, "[ddd.MM.yyyy][100]");
  v->SetColumnFormat(3, "[#s][80]fixed");
  v->SetElem(1, 1, "green");
  bool ran = false;
  const int32_t res = RunEditor(v, 1, [&](TForm* f) {
    ran = true;
    EXPECT_EQ(f->Caption(), "Editing Row 1");
    auto* cb = dynamic_cast<TComboBox*>(f->FindComponent("runtime_rlre_CBox1"));
    auto* dp = dynamic_cast<TDateTimePicker*>(f->FindComponent("runtime_rlre_DtPick2"));
    auto* ed = dynamic_cast<TEdit*>(f->FindComponent("runtime_rlre_Edit3"));
    auto* lab = dynamic_cast<TLabel*>(f->FindComponent("runtime_rlre_Label2"));
    ASSERT_TRUE(cb && dp && ed && lab);
    EXPECT_EQ(cb->Items()->Count(), 3);
    EXPECT_EQ(cb->DropDownCount(), 4);
    EXPECT_EQ(cb->Style(), TComboBoxStyle::csDropDownList);
    // "green" is item 1 of red|green|blue.
    EXPECT_EQ(cb->ItemIndex(), 1);
    EXPECT_EQ(cb->Width(), 120);
    EXPECT_EQ(dp->Format(), "dd.MM.yyyy");
    EXPECT_EQ(dp->Width(), 100);
    EXPECT_FALSE(ed->Enabled());
    EXPECT_EQ(ed->Color(), TColor(0xE0E0E0));
    EXPECT_EQ(ed->Text(), "fixed");
    TCanvas* fc = f->Canvas();
    int W = 0;
    for (int c = 1; c <= 3; ++c) W = std::max(W, fc->TextWidth(v->GetColName(c)));
    // The form width is the widest column name, plus the widest field, 120, plus 36.
    EXPECT_EQ(f->Width(), W + 120 + 36);
    EXPECT_EQ(f->Height(), 158);
    EXPECT_EQ(cb->Left(), W + 20);
    EXPECT_EQ(cb->Top(), 45);
    // Written as 45 + 50 - 22: one step of 50 below the first field's top, less 22.
    EXPECT_EQ(lab->Top(), 45 + 50 - 22);
    EXPECT_EQ(lab->Width(), W + 8);
    ClickButton(f, "runtime_rlre_Cancel");
  });
  EXPECT_TRUE(ran);
  // The row stays unchanged after Cancel, and the editor's fields are removed.
  EXPECT_EQ(res, mrCancel);
  // The fields are gone, the row unchanged.
  EXPECT_EQ(v->GetElem(1, 1), "green");
  EXPECT_EQ(v->GetElem(2, 1), "");
  EXPECT_EQ(v->GetElem(3, 1), "");
}

TEST_F(View, RowEditorEnterCommitsAndCancelKeepsTheRow) {
  v->SetNrOfColumns(3);
  v->SetNrOfRows(12);
  // For row 12 this field starts at "012" although the cell is empty, and a commit writes that
  // text back.
  v->SetColumnFormat(2, "[i][60]rix3");
  v->SetColumnFormat(3, "[c][90]one|two");
  v->SetElem(1, 12, "old");
  // Cancel keeps the row.
  EXPECT_EQ(RunEditor(v, 12,
                      [&](TForm* f) {
                        auto* ed = dynamic_cast<TEdit*>(f->FindComponent("runtime_rlre_Edit1"));
                        ASSERT_NE(ed, nullptr);
                        // Column 1 has no format, so it becomes a text field of the default width
                        // 200.
                        EXPECT_EQ(ed->Width(), 200);  // no format: a text field 200 wide
                        ed->SetFocus();
                        // End and then "er" append to "old", which Cancel then discards.
                        QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
                        QTest::keyClicks(QApplication::focusWidget(), "er");
                        ClickButton(f, "runtime_rlre_Cancel");
                      }),
            mrCancel);
  EXPECT_EQ(v->GetElem(1, 12), "old");
  EXPECT_EQ(v->GetElem(2, 12), "");
  // Escape in a field cancels as the Cancel button does.
  EXPECT_EQ(RunEditor(v, 12,
                      [&](TForm* f) {
                        auto* ed = dynamic_cast<TEdit*>(f->FindComponent("runtime_rlre_Edit1"));
                        ASSERT_NE(ed, nullptr);
                        ed->SetFocus();
                        QTest::keyClicks(QApplication::focusWidget(), "er");
                        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
                        // Escape alone sets the form's result to mrCancel before the hook returns.
                        EXPECT_EQ(f->ModalResult(), mrCancel);
                      }),
            mrCancel);
  EXPECT_EQ(v->GetElem(1, 12), "old");
  // Enter in a field commits everything.
  EXPECT_EQ(RunEditor(v, 12,
                      [&](TForm* f) {
                        auto* ni = dynamic_cast<TNumIO*>(f->FindComponent("runtime_rlre_NumIO2"));
                        ASSERT_NE(ni, nullptr);
                        EXPECT_EQ(ni->Text(), "012");
                        auto* ed = dynamic_cast<TEdit*>(f->FindComponent("runtime_rlre_Edit1"));
                        ed->SetFocus();
                        QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
                        QTest::keyClicks(QApplication::focusWidget(), "er");
                        // Return in a field commits every field, so "older", "012" and the empty
                        // combo of column 3 are all written.
                        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
                      }),
            mrOk);
  EXPECT_EQ(v->GetElem(1, 12), "older");
  EXPECT_EQ(v->GetElem(2, 12), "012");
  EXPECT_EQ(v->GetElem(3, 12), "");
  // OK writes what the fields hold.
  EXPECT_EQ(RunEditor(v, 12,
                      [&](TForm* f) {
                        auto* cb = dynamic_cast<TComboBox*>(f->FindComponent("runtime_rlre_CBox3"));
                        ASSERT_NE(cb, nullptr);
                        // Item 1 of "one|two" is "two"; column 1 keeps the "older" from the
                        // previous commit.
                        cb->SetItemIndex(1);
                        ClickButton(f, "runtime_rlre_OK");
                      }),
            mrOk);
  EXPECT_EQ(v->GetElem(3, 12), "two");
  EXPECT_EQ(v->GetElem(1, 12), "older");
}

TEST_F(View, RowEditorKeepsUntouchedDatesAndWritesChangedOnesReadably) {
  v->SetNrOfColumns(4);
  v->SetNrOfRows(3);
  v->SetColumnFormat(1, "[dmm:ss][200]");  // wide enough for both buttons
  v->SetColumnFormat(2, "[ddd MMM yyyy][100]");
  v->SetColumnFormat(3, "[ddd.MM.yyyy][100]");
  v->SetColumnFormat(4, "[ddd.MM.yyyy][100]");
  v->SetElem(1, 1, "07:45");
  v->SetElem(2, 1, "05 Mar 2021");
  v->SetElem(3, 1, "");
  v->SetElem(4, 1, "garbage");
  // OK with untouched fields writes each cell back exactly as it was, even unparsable text such as
  // "garbage".
  EXPECT_EQ(RunEditor(v, 1, [&](TForm* f) { ClickButton(f, "runtime_rlre_OK"); }), mrOk);
  EXPECT_EQ(v->GetElem(1, 1), "07:45");
  EXPECT_EQ(v->GetElem(2, 1), "05 Mar 2021");
  EXPECT_EQ(v->GetElem(3, 1), "");
  EXPECT_EQ(v->GetElem(4, 1), "garbage");
  // A changed picker writes its own text, which reads back.
  EXPECT_EQ(RunEditor(v, 1,
                      [&](TForm* f) {
                        auto* p1 = dynamic_cast<TDateTimePicker*>(f->FindComponent("runtime_rlre_DtPick1"));
                        auto* p2 = dynamic_cast<TDateTimePicker*>(f->FindComponent("runtime_rlre_DtPick2"));
                        auto* p3 = dynamic_cast<TDateTimePicker*>(f->FindComponent("runtime_rlre_DtPick3"));
                        ASSERT_TRUE(p1 && p2 && p3);
                        // The "mm:ss" format shows minutes and seconds, so 8 minutes 45 seconds is
                        // written as "08:45".
                        p1->SetDateTime(EncodeTime(0, 8, 45, 0));
                        p2->SetDateTime(EncodeDate(2022, 11, 5));
                        // 29 February 2024, a leap day, is written back in the picker's own
                        // "dd.MM.yyyy" form.
                        p3->SetDateTime(EncodeDate(2024, 2, 29));
                        ClickButton(f, "runtime_rlre_OK");
                      }),
            mrOk);
  EXPECT_EQ(v->GetElem(1, 1), "08:45");
  EXPECT_EQ(v->GetElem(2, 1), "05 Nov 2022");
  EXPECT_EQ(v->GetElem(3, 1), "29.02.2024");
  // Picker 4 was left untouched, so its "garbage" survives.
  EXPECT_EQ(v->GetElem(4, 1), "garbage");
}

TEST_F(View, RowEditorMasksPasswordsAndBoundsCounts) {
  v->SetNrOfColumns(2);
  v->SetNrOfRows(2);
  v->SetColumnIsPwd(1, true);
  v->SetElem(1, 1, "hidden");
  // The count in this format is far larger than any field; the editor must still bound the field's
  // text to at most 300 characters.
  v->SetColumnFormat(2, "[e]rix999999999");
  EXPECT_EQ(RunEditor(v, 2,
                      [&](TForm* f) {
                        auto* ed = dynamic_cast<TEdit*>(f->FindComponent("runtime_rlre_Edit1"));
                        auto* ni = dynamic_cast<TNumIO*>(f->FindComponent("runtime_rlre_NumIO2"));
                        ASSERT_TRUE(ed && ni);
                        // The password column's field masks its text with '*'.
                        EXPECT_EQ(ed->PasswordChar(), '*');
                        EXPECT_LE(ni->Text().size(), 300u);
                        ClickButton(f, "runtime_rlre_Cancel");
                      }),
            mrCancel);
}

TEST_F(View, RowEditorHoldsFieldWidthsOfADocumentToTheirLimit) {
  // The widths come from the document's column formats: one far beyond any screen once
  // made the form's width sums overflow.
  const std::string doc =
      "<replist sig=\"Korvantix\" vers=\"1.0\" id=\"\">\n<numcols>3</numcols>\n<numrows>1</numrows>\n"
      "<colformat c=1>[s][2147483647]abc</colformat>\n<colformat c=2>[s][32767]</colformat>\n"
      "<colformat c=3>[s][0]</colformat>\n</replist>\n";
  ASSERT_TRUE(v->ReadFromXMLString(doc, ""));
  std::vector<int32_t> widths;
  std::string text;
  // This hook never shows the form; it only records each edit's width and text, using -1 for a
  // missing edit.
  SetModalHook([&](TModalRequest& r) -> TModalResult {
    for (int c = 1; c <= 3; ++c) {
      auto* ed = dynamic_cast<TEdit*>(r.Form->FindComponent("runtime_rlre_Edit" + std::to_string(c)));
      widths.push_back(ed ? ed->Width() : -1);
      if (ed && c == 1) text = ed->Text();
    }
    return mrCancel;
  });
  EXPECT_EQ(v->EditRowEntries(1, 0, 0), mrCancel);
  SetModalHook(nullptr);
  // 2147483647 and 32767 both end at 32767, and a width of 0 falls back to 200, the same width as
  // a field without a format.
  EXPECT_EQ(widths, (std::vector<int32_t>{32767, 32767, 200}));
  EXPECT_EQ(text, "abc");
}

TEST_F(View, RowEditorFillsAContainerForm) {
  v->SetNrOfColumns(2);
  v->SetNrOfRows(1);
  v->SetElem(1, 1, "x");
  // The container is owned by the fixture's form, and the keep edit in it must survive the editor.
  TForm* box = new TForm(form);
  box->SetCaption("container");
  box->SetBounds(0, 0, 100, 50);
  auto* keep = new TEdit(box);
  keep->SetName("keep");
  keep->SetParent(box);
  SetModalHook([&](TModalRequest& r) -> TModalResult {
    EXPECT_EQ(r.Form, box);
    // In container mode the editor clears the container's caption and adds no OK button.
    EXPECT_EQ(box->Caption(), "");
    auto* ed = dynamic_cast<TEdit*>(box->FindComponent("runtime_rlre_Edit1"));
    EXPECT_NE(ed, nullptr);
    if (ed) {
      int W = 0;
      for (int c = 1; c <= 2; ++c) W = std::max(W, box->Canvas()->TextWidth(v->GetColName(c)));
      // The x offset of 5 passed below is added to the usual W + 20 field position, and the y
      // offset of 7 becomes the first field's top.
      EXPECT_EQ(ed->Left(), W + 5 + 20);
      EXPECT_EQ(ed->Top(), 7);
      ed->SetText("y");
    }
    EXPECT_EQ(box->FindComponent("runtime_rlre_OK"), nullptr);
    // The result is set on the container itself, as the commit depends on it.
    box->SetModalResult(mrOk);
    return mrOk;
  });
  EXPECT_EQ(v->EditRowEntries(1, box, 5, 7), mrOk);
  SetModalHook(nullptr);
  EXPECT_EQ(v->GetElem(1, 1), "y");
  // Only the editor's own fields are removed afterwards; "keep" stays.
  EXPECT_EQ(box->FindComponent("runtime_rlre_Edit1"), nullptr);
  EXPECT_EQ(box->FindComponent("keep"), keep);
  // The container grows to hold the two fields.
  EXPECT_GE(box->Height(), 2 * 25 + 38);
}

// ---------------------------------------------------------------- an Assign from OnChange

// A program that assigns another list to the view from the view's own OnChange, whatever
// raised it: the change that raised it stops, and the view goes on hearing its list and
// showing it (the other list, never shown, had its painting suppressed: no setting the
// view takes over).
TEST_F(View, AnAssignInsideOnChangeKeepsTheViewHearingItsList) {
  struct TCase {
    const char* Name;
    std::function<void(View&)> Change;
  };
  // Each case raises OnChange in its own way: a cell write, a row click, an insert, a removal, or
  // a header sort.
  const TCase cases[] = {
      {"a cell", [](View& f) { f.v->SetElem(2, 2, "x"); }},
      {"a click on a row", [](View& f) { Click(f.v, f.Cell(1, 3).Left + 3, f.Cell(1, 3).Top + 3); }},
      {"a row inserted", [](View& f) { f.v->InsertRow(2); }},
      {"a row removed", [](View& f) { f.v->RemoveRow(2); }},
      {"a sort by the column header", [](View& f) { Click(f.v, f.Cell(1, 0).Left + 20, f.Cell(1, 0).Top + 5); }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    v->OnChange = nullptr;
    Table(5);
    // Owned by the form and deleted at the end of each loop pass.
    auto* other = new TReportListView(form);
    other->SetNrOfColumns(3);
    other->SetNrOfRows(2);
    other->SetElem(1, 1, "other");
    int changes = 0;
    bool assigned = false;
    TNotifyEvent onChange;
    // The handler captures itself by reference so it can reinstall itself; the assigned flag makes
    // the Assign happen only once.
    onChange = [&](TObject*) {
      ++changes;
      if (assigned) return;
      assigned = true;
      v->Assign(other);
      // Without this, v would raise the handler it took over from other, as the second half of the
      // case shows.
      v->OnChange = onChange;  // the Assign took the other list's handler
    };
    v->OnChange = onChange;
    // The other view's own handler, which the Assign hands over: it then hears this view.
    std::vector<TObject*> heardByOthers;
    other->OnChange = [&](TObject* Sender) { heardByOthers.push_back(Sender); };
    c.Change(*this);
    ASSERT_TRUE(assigned);
    // After the Assign the view shows other's two rows.
    EXPECT_EQ(v->NrOfRows(), 2);
    EXPECT_EQ(v->GetElem(1, 1), "other");
    const int before = changes;
    v->SetElem(1, 2, "heard");
    // A later change is heard exactly once, so the view still listens to its new list.
    EXPECT_EQ(changes, before + 1);
    EXPECT_FALSE(v->SuppressPaint());
    // Without the handler set again, the view raises the one it took over.
    v->OnChange = nullptr;
    Table(5);
    assigned = false;
    // This handler does not reinstall itself, so v keeps the handler it takes over from other.
    onChange = [&](TObject*) {
      if (assigned) return;
      assigned = true;
      v->Assign(other);
    };
    v->OnChange = onChange;
    c.Change(*this);
    ASSERT_TRUE(assigned);
    heardByOthers.clear();
    v->SetElem(1, 2, "heard again");
    // The handler taken over from other now reports v as the sender.
    EXPECT_EQ(heardByOthers, std::vector<TObject*>{v});
    delete other;
  }
}

// A handler that writes what a cell or a column setting already holds hears nothing more
// (it would otherwise hear itself without end).
TEST_F(View, SettersGivenTheHeldValueTellNobody) {
  Table(3);
  v->SetColCheckMode(2, TCheckMode::cmBox);
  // The held values that the writes below repeat: a checked mark in column 2 and the name "name"
  // on column 1.
  v->SetElemChecked(2, 1, true);
  v->SetColName(1, "name");
  // Each entry writes exactly what is already held, the check column's text included, because it
  // keeps its mark.
  const std::function<void()> writes[] = {
      [&] { v->SetElem(1, 1, "a1"); },
      [&] { v->SetElem(2, 1, "b1"); },  // a check column keeps its mark
      [&] { v->SetElemChecked(2, 1, true); },
      [&] { v->SetColName(1, "name"); },
      [&] { v->SetColumnFormat(1, ""); },
      [&] { v->SetColCheckMode(2, TCheckMode::cmBox); },
      [&] { v->SetCommonHeaderHeight(v->CommonHeaderHeight()); },
      [&] { v->SetColorText(v->ColorText()); },
  };
  for (const auto& write : writes) {
    int depth = 0, deepest = 0;
    // Both change events get the same handler; it runs the write again while depth stays below 5,
    // so an echo would recurse to at most that depth.
    v->OnChange = v->OnChangeSetup = [&](TObject*) {
      deepest = std::max(deepest, ++depth);
      if (depth < 5) write();
      --depth;
    };
    // One real change starts the chain; deepest staying at 1 shows that the handler's own write
    // raised nothing.
    v->SetElem(3, 3, v->GetElem(3, 3) + "+");  // one change
    EXPECT_EQ(deepest, 1);
  }
}
