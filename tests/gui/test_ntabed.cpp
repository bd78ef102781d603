#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QTest>
#include <QWidget>
#include <string>

#include "gui/QYR_ntabed.h"
#include "gui/QYR_picres.h"
#include "math/QYR_datatable.h"
#include "ntabed_support.h"
#include "platform/Forms.h"
#include "platform/QtGraphics.h"
#include "platform/StdCtrls.h"

using namespace qyr;
using qyr_test::TabEd;

TEST_F(TabEd, NewEditorHoldsThreeByFourZerosWithItsDefaults) {
  ASSERT_EQ(ed->NrOfColumns(), 3);
  ASSERT_EQ(ed->NrOfRows(), 4);
  for (int c = 1; c <= 3; ++c) {
    EXPECT_EQ(ed->ColName(c), "C-" + std::to_string(c));
    EXPECT_EQ(ed->DecPlaces(c), 3);
    for (int r = 1; r <= 4; ++r) EXPECT_EQ(ed->Elem(c, r), 0.0);
  }
  for (int r = 1; r <= 4; ++r) EXPECT_EQ(ed->RowName(r), "R-" + std::to_string(r));
  EXPECT_TRUE(ed->AttribRowVisible());
  EXPECT_FALSE(ed->AttribColVisible());
  EXPECT_EQ(ed->ColCount(), 5);
  EXPECT_EQ(ed->RowCount(), 5);
  EXPECT_EQ(ed->FixedCols(), 2);
  EXPECT_EQ(ed->FixedRows(), 1);
  EXPECT_EQ(ed->GetColWidths(0), 80);
  EXPECT_EQ(ed->GetColWidths(-1), 32);
  EXPECT_FALSE(ed->Options().Contains(TGridOption::goEditing));
  EXPECT_EQ(ed->NomEditDropDownCount(), 8);
  EXPECT_EQ(ed->NumWidth(), 1);
  // Indices outside the table read as 0 or empty and are not written.
  EXPECT_EQ(ed->ColName(4), "");
  EXPECT_EQ(ed->DecPlaces(0), 0);
  ed->SetElem(9, 9, 5);
  EXPECT_EQ(ed->Elem(9, 9), 0.0);
}

TEST_F(TabEd, DecimalsAreHeldToTheirRangeAndNumWidthRefusalsStillNotify) {
  int layout = 0;
  ed->OnLayoutChanged = [&](TObject*) { ++layout; };
  struct Case {
    int col, dp, expect;
  } cases[] = {{1, -5, -1}, {1, 12, 10}, {2, 0, 0}, {3, 7, 7}};
  for (const auto& c : cases) {
    ed->SetDecPlaces(c.col, c.dp);
    EXPECT_EQ(ed->DecPlaces(c.col), c.expect) << c.dp;
  }
  EXPECT_EQ(layout, 4);
  ed->SetDecPlaces(0, 2);  // outside: nothing
  EXPECT_EQ(layout, 4);
  ed->SetNumWidth(0);
  ed->SetNumWidth(21);
  EXPECT_EQ(ed->NumWidth(), 1);
  EXPECT_EQ(layout, 6);
  ed->SetNumWidth(8);
  EXPECT_EQ(ed->NumWidth(), 8);
}

// A text that reads as no finite number (letters, "nan", an infinity, a number beyond the
// range) keeps the value and makes the cell undefined: a number cell never holds a NaN.
TEST_F(TabEd, CommitsInNumericAndNominalColumns) {
  ed->Data->SetMScaleType(2, TMScaleType::stNominal);
  ed->Data->SetNominalID(2, 1, "low");
  ed->Data->SetNominalID(2, 2, "high");
  ed->SetElemMarkedA(1, 1, true);
  struct Case {
    int col;
    const char* text;
    double value;
    uint8_t state;
    const char* shown;
  } cases[] = {
      {1, "1,5", 1.5, 0, "1.500"}, {1, " 1.5 ", 1.5, 0, "1.500"}, {1, "abc", 1.5, 1, "-nan-"},
      {1, "nan", 1.5, 1, "-nan-"}, {1, "-inf", 1.5, 1, "-nan-"},  {1, "1e999", 1.5, 1, "-nan-"},
      {2, "HIGH", 2, 0, "high"},   {2, "7", 7, 0, "Nominal:7"},   {2, "x", 7, 1, "-nan-"},
      {2, "low", 1, 0, "low"},
  };
  std::vector<std::string> log;
  ed->OnSetEditText = [&](TObject*, int32_t c, int32_t r, const std::string& v) {
    log.push_back(std::to_string(c) + "," + std::to_string(r) + "=" + v);
  };
  for (const auto& c : cases) {
    // Through the grid's editor: select the cell, type, Enter.
    ed->SetCol(c.col + ed->ColOffset());
    ed->SetRow(1 + ed->RowOffset());
    ed->SetOptions(ed->Options() + TGridOption::goEditing);
    Key(Qt::Key_F2);
    ASSERT_TRUE(ed->EditorMode());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
    Type(c.text);
    Key(Qt::Key_Return);
    EXPECT_EQ(ed->Elem(c.col, 1), c.value) << c.text;
    EXPECT_EQ(ed->CellState(c.col, 1), c.state) << c.text;
    std::string shown = "?";
    ed->OnBeforeRenderCell = [&](TObject*, int32_t col, int32_t row, std::string& t, TColor&, TColor&, TFontStyles&) {
      if (col == c.col && row == 1) shown = t;
    };
    ed->Repaint();
    ed->OnBeforeRenderCell = nullptr;
    EXPECT_EQ(shown, c.shown) << c.text;
  }
  // Committing replaces the whole state byte: the mark of cell (1, 1) is gone.
  EXPECT_FALSE(ed->GetElemMarkedA(1, 1));
  ASSERT_EQ(log.size(), std::size(cases));
  EXPECT_EQ(log[0], "2,1=1,5");
  // The pick list of the nominal column holds its identifiers in order.
  TStringList items;
  ed->ColumnsGetPickListItems(2 + ed->ColOffset(), &items);
  ASSERT_EQ(items.Count(), 2);
  EXPECT_EQ(items.Get(0), "low");
  EXPECT_EQ(items.Get(1), "high");
}

TEST_F(TabEd, FirstClickSelectsSecondEditsEnterAdvancesEscapeCancels) {
  ed->SetElem(1, 2, 4.25);
  ClickCell(ed, 2, 2);
  EXPECT_EQ(ed->Col(), 2);
  EXPECT_EQ(ed->Row(), 2);
  EXPECT_FALSE(ed->EditorMode());
  EXPECT_EQ(ed->PressedCell(), (TGridCoord{2, 2}));
  ClickCell(ed, 2, 2);
  ASSERT_TRUE(ed->EditorMode());
  EXPECT_EQ(ed->InplaceEditor()->Text(), "4.250");
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
  Type("9");
  Key(Qt::Key_Return);
  EXPECT_EQ(ed->Elem(1, 2), 9.0);
  EXPECT_EQ(ed->Row(), 3);  // moved down
  EXPECT_EQ(ed->Col(), 2);
  ed->SetAutoAdvanceDir(TOrientation::orHoriz);
  ed->SetFocus();
  Type("5");  // a typed character opens the editor and goes to it
  ASSERT_TRUE(ed->EditorMode());
  EXPECT_EQ(ed->InplaceEditor()->Text(), "5");
  Key(Qt::Key_Escape);
  EXPECT_FALSE(ed->EditorMode());
  EXPECT_EQ(ed->Elem(1, 3), 0.0);
  EXPECT_FALSE(ed->Options().Contains(TGridOption::goEditing));
  // Read-only data never edit.
  ed->SetDataReadOnly(true);
  ClickCell(ed, 3, 3);
  ClickCell(ed, 3, 3);
  EXPECT_FALSE(ed->EditorMode());
  EXPECT_FALSE(ed->Options().Contains(TGridOption::goEditing));
}

TEST_F(TabEd, TwoEditorsKeepTheirOwnPresses) {
  auto* other = Add();
  other->SetBounds(10, 320, 300, 70);
  ClickCell(ed, 2, 1);
  ClickCell(other, 3, 1);
  ClickCell(ed, 2, 1);  // second press on the same cell of this editor: edits
  EXPECT_TRUE(ed->EditorMode());
  EXPECT_EQ(other->PressedCell(), (TGridCoord{3, 1}));
  EXPECT_EQ(ed->PreviousCell(), (TGridCoord{2, 1}));
}

TEST_F(TabEd, ResizingKeepsGridAndDecimalsInStepAndNotifiesSetupOnce) {
  int setup = 0;
  ed->OnChangeSetup = [&](TObject*) { ++setup; };
  ed->SetDecPlaces(3, 5);
  ed->SetNrCols(6);
  EXPECT_EQ(setup, 1);
  EXPECT_EQ(ed->ColCount(), 6 + 2);
  for (int c = 4; c <= 6; ++c) EXPECT_EQ(ed->DecPlaces(c), 5);
  ed->SetNrRows(10);
  EXPECT_EQ(setup, 2);
  EXPECT_EQ(ed->RowCount(), 11);
  ed->Redimension(2, 3);
  EXPECT_EQ(setup, 3);
  EXPECT_EQ(ed->ColCount(), 4);
  EXPECT_EQ(ed->RowCount(), 4);
  // A resize by other code reaches the grid too.
  ed->Data->Resize(4, 2);
  EXPECT_EQ(ed->ColCount(), 6);
  EXPECT_EQ(ed->DecPlaces(4), 3);
  // Removal never goes below one row or column.
  ed->Redimension(1, 1);
  ed->RemoveRow(1);
  ed->RemoveColumn(1);
  EXPECT_EQ(ed->NrOfRows(), 1);
  EXPECT_EQ(ed->NrOfColumns(), 1);
  // A table that had no column gives new columns 3 decimals.
  ed->Data->Resize(0, 1);
  ed->SetNrCols(2);
  EXPECT_EQ(ed->DecPlaces(2), 3);
}

TEST_F(TabEd, InsertAndRemoveColumnsMoveDecimalsWithTheirColumns) {
  ed->SetDecPlaces(1, 1);
  ed->SetDecPlaces(2, 2);
  ed->SetDecPlaces(3, 4);
  ed->InsertColumn(2);
  ASSERT_EQ(ed->NrOfColumns(), 4);
  EXPECT_EQ(ed->DecPlaces(1), 1);
  EXPECT_EQ(ed->DecPlaces(3), 2);
  EXPECT_EQ(ed->DecPlaces(4), 4);
  ed->RemoveColumn(1);
  EXPECT_EQ(ed->DecPlaces(2), 2);
  EXPECT_EQ(ed->DecPlaces(3), 4);
  ed->InsertColumn(9);  // outside: nothing
  EXPECT_EQ(ed->NrOfColumns(), 3);
}

TEST_F(TabEd, AttributeColumnAndRowSwitchKeepWidths) {
  ed->SetColWidths(1, 50);
  ed->SetColWidths(2, 70);
  ed->SetColWidths(3, 90);
  int layout = 0;
  ed->OnLayoutChanged = [&](TObject*) { ++layout; };
  ed->SetRowAttVis(false);
  EXPECT_EQ(layout, 1);
  EXPECT_EQ(ed->ColOffset(), 0);
  EXPECT_EQ(ed->FixedCols(), 1);
  EXPECT_EQ(ed->ColCount(), 4);
  EXPECT_EQ(ed->GetColWidths(1), 50);
  EXPECT_EQ(ed->GetColWidths(3), 90);
  EXPECT_EQ(ed->GetColWidths(-1), 0);
  ed->SetRowAttVis(false);  // unchanged: nothing
  EXPECT_EQ(layout, 1);
  ed->SetRowAttVis(true);
  EXPECT_EQ(ed->GetColWidths(2), 70);
  EXPECT_EQ(ed->GetColWidths(-1), 32);
  ed->SetRowHeight(0, 30);
  ed->SetColAttVis(true);
  EXPECT_EQ(ed->RowOffset(), 1);
  EXPECT_EQ(ed->FixedRows(), 2);
  EXPECT_EQ(ed->RowHeights(1), 30);
  EXPECT_EQ(ed->RowCount(), 6);
}

TEST_F(TabEd, SuppressionGatesNotificationsAndAttributesAreHeld) {
  int changes = 0, heads = 0, attribs = 0;
  ed->OnChange = [&](TObject*) { ++changes; };
  ed->OnHeadingChanged = [&](TObject*) { ++heads; };
  ed->OnAttributeChanged = [&](TObject*) { ++attribs; };
  ed->SetSuppressPaint(true);
  ed->SetElem(1, 1, 3);
  EXPECT_EQ(ed->Elem(1, 1), 3.0);
  EXPECT_EQ(changes, 0);
  ed->SetSuppressPaint(false);
  ed->SetElem(1, 1, 4);
  EXPECT_EQ(changes, 1);
  ed->SetColName(1, std::string(80, 'x'));
  EXPECT_EQ(ed->ColName(1).size(), 50u);
  EXPECT_EQ(heads, 1);
  ed->SetColName(7, "no");
  EXPECT_EQ(heads, 1);
  ed->SetRowAttrib(2, 200);
  EXPECT_EQ(ed->RowAttrib(2), 200);
  EXPECT_EQ(attribs, 1);
  ed->SetComment("a\tb\nc");
  EXPECT_EQ(ed->Comment(), "abc");
}

TEST_F(TabEd, MarksCountAndBulkOperationsNotifyOnce) {
  int states = 0;
  ed->OnCellStateChanged = [&](TObject*) { ++states; };
  ed->SetIsEmpty(1, 1, true);
  ed->SetElemMarkedA(2, 2, true);
  ed->SetElemMarkedB(2, 2, true);
  ed->SetElemMarkedB(3, 4, true);
  EXPECT_EQ(states, 4);
  EXPECT_TRUE(ed->IfRowMarked(2));
  EXPECT_FALSE(ed->IfRowMarked(1));
  EXPECT_FALSE(ed->IfRowMarked(9));
  EXPECT_TRUE(ed->IfColumnMarked(3));
  EXPECT_TRUE(ed->IfAnyMarked());
  EXPECT_EQ(ed->NrOfMarkedDataA(), 1);
  EXPECT_EQ(ed->NrOfMarkedDataB(), 2);
  EXPECT_FALSE(ed->IsNumber(1, 1));
  EXPECT_TRUE(ed->IsEmpty(1, 1));
  states = 0;
  ed->MarkAllElemsA();
  EXPECT_EQ(states, 1);
  EXPECT_EQ(ed->NrOfMarkedDataA(), 12);
  EXPECT_EQ(ed->CellState(1, 1), csEmpty | csMarkA);  // other bits stay
  ed->UnMarkAllElems();
  EXPECT_EQ(states, 2);
  EXPECT_FALSE(ed->IfAnyMarked());
  EXPECT_EQ(ed->CellState(1, 1), csEmpty);
}

TEST_F(TabEd, CellsDrawTheirMarkAndSelectionColoursAndTexts) {
  ed->SetElem(1, 1, 2.5);
  ed->SetElemMarkedA(1, 1, true);
  ed->SetElemMarkedB(2, 1, true);
  ed->SetElemMarkedA(3, 1, true);
  ed->SetElemMarkedB(3, 1, true);
  EXPECT_TRUE(CellHasColour(ed, 2, 1, ed->ColorMarkedA()));
  EXPECT_TRUE(CellHasColour(ed, 3, 1, ed->ColorMarkedB()));
  EXPECT_TRUE(CellHasColour(ed, 4, 1, ed->ColorMarkedBoth()));
  EXPECT_FALSE(CellHasColour(ed, 2, 2, ed->ColorMarkedA()));
  // A selected block: its background and text colours.
  ed->SetSelection(TGridRect{2, 3, 3, 4});
  EXPECT_TRUE(CellHasColour(ed, 3, 4, ed->ColorRangeSelBG()));
  EXPECT_FALSE(CellHasColour(ed, 4, 4, ed->ColorRangeSelBG()));
  // The renderer hook sees data coordinates and may change the colours.
  std::vector<std::pair<int, int>> seen;
  TColor fgSel = clNone, fgA = clNone;
  bool boldA = false;
  ed->OnBeforeRenderCell = [&](TObject*, int32_t c, int32_t r, std::string& t, TColor& fg, TColor& bg,
                               TFontStyles& st) {
    seen.emplace_back(c, r);
    if (c == 1 && r == 3) fgSel = fg;
    if (c == 1 && r == 1) {
      fgA = fg;
      boldA = st.Contains(TFontStyle::fsBold);
      EXPECT_EQ(t, "2.500");
    }
    if (c == 3 && r == 2) {
      bg = clLime;
      t = "";
    }
  };
  EXPECT_TRUE(CellHasColour(ed, 4, 2, clLime));
  EXPECT_NE(std::find(seen.begin(), seen.end(), std::make_pair(1, 1)), seen.end());
  EXPECT_EQ(fgSel, ed->ColorRangeSelFG());
  EXPECT_EQ(fgA, ed->ColorMarkedA());
  EXPECT_TRUE(boldA);
  // Heading cells take the fixed colour; the selected column's heading is drawn in
  // ColorSelected.
  EXPECT_TRUE(CellHasColour(ed, 2, 0, ed->ColorSelected()));
}

TEST_F(TabEd, AutoColWidthAndFonts) {
  ed->SetElem(2, 1, 123456.789);
  const int w = ed->AutoColWidth(2, false, 0);
  EXPECT_EQ(ed->GetColWidths(2), w);
  EXPECT_GT(w, ed->Canvas()->TextWidth("123456") + 8);
  EXPECT_EQ(ed->AutoColWidth(9, true, 0), 8);
  const int h = ed->AutoRowHeight(1, 3);
  EXPECT_GE(h, 8);
  EXPECT_EQ(ed->RowHeights(1), h);
}

TEST_F(TabEd, AttachedExternalTableIsLeftToItsOwnerAndItsLossIsSurvived) {
  auto* ext = new TDataTable(nullptr);
  ext->Resize(5, 7);
  ext->SetElem(5, 7, 42);
  ed->AssignAnotherDataMatrix(ext);
  EXPECT_EQ(ed->Data, ext);
  EXPECT_EQ(ed->ColCount(), 5 + 2);
  EXPECT_EQ(ed->RowCount(), 8);
  EXPECT_EQ(ed->DecPlaces(5), 3);
  EXPECT_EQ(ed->Elem(5, 7), 42.0);
  int changes = 0;
  ed->OnChange = [&](TObject*) { ++changes; };
  ext->SetElem(1, 1, 2);
  EXPECT_EQ(changes, 1);
  delete ext;  // the editor goes on with a table of its own
  ASSERT_NE(ed->Data, nullptr);
  EXPECT_NE(ed->Data, ext);
  ed->SetElem(1, 1, 3);
  EXPECT_EQ(ed->Elem(1, 1), 3.0);
  ed->Repaint();
  // An editor freed while a table is attached leaves the table alive and unhooked.
  auto* ext2 = new TDataTable(nullptr);
  ext2->Resize(2, 2);
  auto* e2 = Add();
  e2->AssignAnotherDataMatrix(ext2);
  delete e2;
  ext2->SetElem(1, 1, 5);
  ext2->Resize(3, 3);
  EXPECT_EQ(ext2->GetElem(1, 1), 5.0);
  delete ext2;
}

TEST_F(TabEd, TheProgramsTableHandlersRunAfterTheEditorsAndComeBack) {
  auto* ext = new TDataTable(nullptr);
  ext->Resize(2, 2);
  std::vector<std::string> log;
  ext->OnChange = [&](TObject* s) { log.push_back(s == ext ? "change" : "?"); };
  ext->OnChangeSetup = [&](TObject*) { log.push_back("setup"); };
  ext->OnResize = [&](TObject*, int32_t, int32_t, int32_t nc, int32_t nr) {
    log.push_back("resize " + std::to_string(nc) + "x" + std::to_string(nr));
  };
  ed->AssignAnotherDataMatrix(ext);
  int edChanges = 0;
  ed->OnChange = [&](TObject*) { ++edChanges; };
  ext->SetElem(1, 1, 2);
  EXPECT_EQ(edChanges, 1);  // the editor still reacts
  EXPECT_EQ(log, (std::vector<std::string>{"change"}));
  ext->Resize(4, 3);
  EXPECT_EQ(ed->ColCount(), 4 + 2);  // the grid follows the table
  EXPECT_EQ(log.back(), "resize 4x3");
  // A bulk command holds the table's change back and hooks it again, chain and all.
  ed->PopupMenuClickClear(nullptr);
  log.clear();
  const int before = edChanges;
  ext->SetElem(2, 2, 7);
  EXPECT_EQ(log, (std::vector<std::string>{"change"}));
  EXPECT_EQ(edChanges, before + 1);
  // Letting go of the table gives the program's handlers back.
  auto* other = new TDataTable(nullptr);
  ed->AssignAnotherDataMatrix(other);
  log.clear();
  const int seen = edChanges;
  ext->SetElem(1, 1, 3);
  ext->Resize(2, 2);
  EXPECT_EQ(edChanges, seen);
  EXPECT_EQ(log, (std::vector<std::string>{"change", "resize 2x2"}));
  // A handler the program set while the table was attached stays when the editor lets go.
  ed->AssignAnotherDataMatrix(ext);
  int mine = 0;
  ext->OnChange = [&](TObject*) { ++mine; };
  ed->AssignAnotherDataMatrix(other);
  ext->SetElem(1, 1, 4);
  EXPECT_EQ(mine, 1);
  delete other;
  delete ext;
}

TEST_F(TabEd, SortsMoveDecimalsWithColumnsWhenHeadingsMove) {
  ed->SetElem(1, 1, 3);
  ed->SetElem(2, 1, 1);
  ed->SetElem(3, 1, 2);
  ed->SetDecPlaces(1, 1);
  ed->SetDecPlaces(2, 2);
  ed->SetDecPlaces(3, 4);
  ed->SortCols(1, true, 0, 0, 0, 0, true);
  EXPECT_EQ(ed->Elem(1, 1), 1.0);
  EXPECT_EQ(ed->ColName(1), "C-2");
  EXPECT_EQ(ed->DecPlaces(1), 2);
  EXPECT_EQ(ed->DecPlaces(3), 1);
  EXPECT_EQ(ed->FindColIndex("C-1"), 3);
  ed->SortCols(1, false, 0, 0, 0, 0, false);  // values only: decimals stay
  EXPECT_EQ(ed->Elem(1, 1), 3.0);
  EXPECT_EQ(ed->DecPlaces(1), 2);
  auto other = std::make_unique<TDataTable>(nullptr);
  other->Resize(3, 4);
  other->SetCellState(2, 2, csMarkB);
  EXPECT_TRUE(ed->CopyCellStatesFrom(other.get()));
  EXPECT_TRUE(ed->GetElemMarkedB(2, 2));
  ed->Clear();
  EXPECT_EQ(ed->ColName(1), "C-1");
  EXPECT_EQ(ed->DecPlaces(1), 3);
}

TEST(TabEdPictures, MenuCheckBoxesAreSixteenSquareAndDifferOnlyByTheTick) {
  auto on = LoadGuiPicture("CHECKEDBOX");
  auto off = LoadGuiPicture("EMPTYBOX");
  ASSERT_EQ(on->Width(), 16);
  ASSERT_EQ(on->Height(), 16);
  ASSERT_EQ(off->Width(), 16);
  ASSERT_EQ(off->Height(), 16);
  int black = 0, differ = 0;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      const TColor a = on->Canvas()->Pixels(x, y), b = off->Canvas()->Pixels(x, y);
      if (a != b) {
        ++differ;
        EXPECT_TRUE(x > 2 && x < 13 && y > 2 && y < 13) << x << "," << y;  // inside the box
      }
      if (b == clBlack) ++black;
    }
  EXPECT_GT(differ, 10);
  EXPECT_EQ(black, 0);
  EXPECT_EQ(off->Canvas()->Pixels(8, 8), clWhite);
  const auto names = GuiPictureNames();
  EXPECT_NE(std::find(names.begin(), names.end(), "CHECKEDBOX"), names.end());
  EXPECT_NE(std::find(names.begin(), names.end(), "EMPTYBOX"), names.end());
}

// Tab (and Shift+Tab) while a cell's editor is open, its text typed and not yet entered:
// the text is stored in the cell as Enter would store it, whether the key takes the focus
// on to another control of the form or back to the editor's own grid (the editor alone on
// its form; Shift+Tab, whose previous control is the grid).  The editor is not left open
// without the focus, where the next key typed would replace the text.
TEST_F(TabEd, TabStoresTheTypedTextOfAnOpenEditor) {
  for (const bool alone : {true, false}) {
    for (const bool back : {false, true}) {
      SCOPED_TRACE(std::string(alone ? "the editor alone on its form" : "with another control") +
                   (back ? ", Shift+Tab" : ", Tab"));
      TEdit* other = nullptr;
      if (!alone) {
        other = new TEdit(form);
        other->SetParent(form);
        other->SetBounds(10, 330, 100, 24);
      }
      ed->SetFocus();
      QTest::qWait(1);
      ClickCell(ed, 2, 2);
      ClickCell(ed, 2, 2);
      ASSERT_TRUE(ed->EditorMode());
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
      Type("75");
      ASSERT_EQ(ed->InplaceEditor()->Text(), "75");
      if (back)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
      else
        Key(Qt::Key_Tab);
      QApplication::processEvents();
      EXPECT_EQ(ed->Elem(1, 2), 75.0);
      EXPECT_EQ(ed->GetCellState(1, 2), 0);
      const bool editorOpen = ed->EditorMode() && ed->InplaceEditor()->Visible();
      EXPECT_TRUE(!editorOpen || ed->InplaceEditor()->Focused()) << "the editor is open without the focus";
      if (other && !back) {
        EXPECT_TRUE(other->Focused());
      }
      delete other;
      ed->SetElem(1, 2, 0);
    }
  }
}
