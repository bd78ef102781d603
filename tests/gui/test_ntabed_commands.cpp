// The table editor's popup menus, their commands and the heading and comment editors,
// driven through the mouse with the menus answered by the modal hook.
#include <charconv>
#include <clocale>
#include <cmath>
#include <fstream>
#include <sstream>

#include "base/QYR_stringl.h"
#include "gui/QYR_picres.h"
#include "ntabed_support.h"
#include "platform/Clipbrd.h"
#include "platform/Dialogs.h"
#include "platform/Menus.h"
#include "platform/SysUtils.h"
#include "tests/support/test_files.h"

using namespace qyr;
using qyr_test::TabEd;

namespace {

// Answers every popup menu: records it and picks the item at the caption path (none:
// closes the menu without a choice).
struct MenuHook {
  // Caption path followed from the root items of each popup, one caption per menu level; it stays
  // in force for every later popup until Pick changes it.
  std::vector<std::string> path;
  // Every popup the hook answered, in opening order; tests compare its size to tell whether a
  // press opened a menu at all.
  std::vector<TPopupMenu*> menus;
  // Screen position each popup was requested at, kept parallel to menus.
  std::vector<TPoint> where;
  // Runs while the menu is still open, before any item is chosen, so a test can look at the
  // editor's picture at that moment.
  std::function<void(TPopupMenu*)> whileOpen;
  // The hook that was installed before this one; the destructor puts it back.
  TModalHook old;
  MenuHook() {
    // The lambda captures this, so the MenuHook must stay alive and in place while any popup can
    // open in its scope. Any modal request other than a popup menu is cancelled.
    old = SetModalHook([this](TModalRequest& r) {
      if (r.Kind != TModalKind::mkPopupMenu) return mrCancel;
      auto* m = static_cast<TPopupMenu*>(r.Sender);
      menus.push_back(m);
      where.push_back(r.PopupPos);
      if (whileOpen) whileOpen(m);
      TMenuItem* it = m->Items();
      // Each caption goes down one level, e.g. {"Mark as type A", "Range"} finds the top item and
      // then its child. Once a caption is not found, the pointer stays null for the rest of the
      // path.
      for (const auto& c : path) it = it ? it->Find(c) : nullptr;
      // An empty path or an unfound caption cancels, so the menu closes and no command runs.
      if (path.empty() || !it) return mrCancel;
      r.MenuItem = it;
      return mrOk;
    });
  }
  // Restores the earlier hook, so one test's answers do not reach the next test.
  ~MenuHook() { SetModalHook(old); }
  void Pick(std::vector<std::string> p) { path = std::move(p); }
};

// Coordinates are grid coordinates, which count the heading rows and columns.
void RightClickCell(TNTabEd* g, int gc, int gr) { TabEd::ClickCell(g, gc, gr, Qt::RightButton); }

// Adds data-coordinate helpers to the TabEd fixture, which supplies ed, ClickCell, Type and Key.
struct Cmd : TabEd {
  // Selects a data block (data coordinates).
  void SelectData(int c0, int r0, int c1, int r1) {
    // Data coordinates start at 1; the editor's offsets turn them into grid coordinates, so tests
    // stay independent of how many heading columns are shown.
    ed->SetSelection(TGridRect{c0 + ed->ColOffset(), r0 + ed->RowOffset(), c1 + ed->ColOffset(), r1 + ed->RowOffset()});
  }
  // Right-clicks a data cell inside the current selection and picks the item path.
  void DataMenu(MenuHook& h, std::vector<std::string> path, int gc = -1, int gr = -1) {
    // The selection is read first so that, by default, the press falls on its top-left cell and
    // the command acts on the selected block.
    const TGridRect s = ed->Selection();
    // The path must be set before the click, because the hook reads it while the menu is open
    // during the press.
    h.Pick(std::move(path));
    RightClickCell(ed, gc < 0 ? s.Left : gc, gr < 0 ? s.Top : gr);
  }
};

// A number written with a point, whatever the locale.
bool TextToFloat(const std::string& t, double& v) {
  // std::from_chars accepts neither a leading '+' nor spaces, so one '+' is skipped here and
  // callers trim the text. It always reads a point, never the locale's separator.
  const char* b = t.data() + (!t.empty() && t[0] == '+' ? 1 : 0);
  const auto res = std::from_chars(b, t.data() + t.size(), v);
  // The whole text must be used: "1.5x" fails because parsing stops at the 'x'.
  return res.ec == std::errc() && res.ptr == t.data() + t.size();
}

}  // namespace

TEST_F(Cmd, MenusAreBuiltWithTheirNamesCaptionsAndMasks) {
  MenuHook h;
  TPopupMenu* data = nullptr;
  // Fires just before any internal popup opens, with the editor as sender; the test keeps the menu
  // to compare it with the one the hook saw.
  ed->OnBeforePopup = [&](TObject* s, TPopupMenu* m) {
    EXPECT_EQ(s, ed);
    data = m;
  };
  RightClickCell(ed, 2, 1);
  ASSERT_EQ(h.menus.size(), 1u);
  ASSERT_EQ(h.menus[0], data);
  EXPECT_EQ(data->Name(), "PopupDTAction");
  ASSERT_EQ(data->Items()->Count(), 12);
  const char* caps[] = {"Mark as type A", "Mark as type B",
                        "Unmark type A",  "Unmark type B",
                        "Unmark All",     "Clear",
                        "Copy",           "Paste",
                        "Data Read-Only", "Extract from Clipboard",
                        "Select All",     "Toggle Empty State"};
  for (int i = 0; i < 12; ++i) {
    TMenuItem* it = data->Items()->Items(i);
    EXPECT_EQ(it->Caption(), caps[i]);
    // Item names run DIt1..DIt12, and the caption getter counts from 1 while Items counts from 0.
    EXPECT_EQ(it->Name(), "DIt" + std::to_string(i + 1));
    EXPECT_EQ(it->Enabled(), i != 7) << i;  // Paste waits for a copy
    EXPECT_EQ(ed->GetPopupDCaption(i + 1), caps[i]);
  }
  // Submenu items carry their own names: the fourth child of "Unmark type A" is U1It4.
  EXPECT_EQ(data->Items()->Items(2)->Items(3)->Name(), "U1It4");
  EXPECT_EQ(data->Items()->Items(1)->Items(0)->Caption(), "Range");
  // The menu opens 10 right of and 20 above the press (client (x, y) + 2 for the border).
  const TRect r = ed->CellRect(2, 1);
  // The press lands 5 pixels inside the cell's corner, so for a cell at client (50, 30) the menu
  // is expected at client (65, 15), mapped to the screen.
  EXPECT_EQ(h.where[0], ed->ClientToScreen(TPoint(r.Left + 5 + 10, r.Top + 5 - 20)));
  // Item 9 shows the empty box while the data are editable.
  auto box = LoadGuiPicture("EMPTYBOX");
  TBitmap* pic = data->Items()->Items(8)->Bitmap();
  ASSERT_NE(pic, nullptr);
  // Only the pixel at (8, 8) is compared here; the read-only test further down compares the whole
  // 16 by 16 picture.
  EXPECT_EQ(pic->Canvas()->Pixels(8, 8), box->Canvas()->Pixels(8, 8));
  // Masks and captions.
  int setup = 0;
  ed->OnChangeSetup = [&](TObject*) { ++setup; };
  // Bit i of the mask enables item i: 0x5 sets bits 0 and 2, so only "Mark as type A" and "Unmark
  // type A" stay enabled. Setting the mask fires OnChangeSetup once.
  ed->SetPopupDMask(0x5);
  EXPECT_EQ(setup, 1);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(data->Items()->Items(i)->Enabled(), i == 0 || i == 2) << i;
  // Data item captions are cut to 25 characters.
  ed->SetPopupDCaption(3, std::string(40, 'x'));
  EXPECT_EQ(ed->GetPopupDCaption(3).size(), 25u);
  // Index 13 lies beyond the twelve items: the setter changes nothing and the getter returns an
  // empty string.
  ed->SetPopupDCaption(13, "none");
  EXPECT_EQ(ed->GetPopupDCaption(13), "");
  // One M caption is shared by the same entry of both mark submenus, so the second child of "Mark
  // as type A" and of "Mark as type B" both change.
  ed->SetPopupMCaption(2, "Spalte");
  EXPECT_EQ(data->Items()->Items(0)->Items(1)->Caption(), "Spalte");
  EXPECT_EQ(data->Items()->Items(1)->Items(1)->Caption(), "Spalte");
  // U captions are cut to 20 characters, in the getter and in the submenu item alike.
  ed->SetPopupUCaption(4, std::string(30, 'y'));
  EXPECT_EQ(ed->GetPopupUCaption(4).size(), 20u);
  EXPECT_EQ(data->Items()->Items(3)->Items(3)->Caption().size(), 20u);
  EXPECT_EQ(ed->GetPopupMCaption(5), "");
  ed->SetPopupHCaption(1, "Name");
  EXPECT_EQ(ed->GetPopupHCaption(1), "Name");
}

TEST_F(Cmd, CopyGivesThePartTextAndExtractPutsEveryNumberInItsCell) {
  ed->SetElem(1, 1, 1.5);
  ed->SetElem(2, 1, 2);
  ed->SetElem(1, 2, 3);
  ed->SetIsEmpty(2, 2, true);
  // One decimal for every column, so 2 is copied as "2.0".
  for (int c = 1; c <= 3; ++c) ed->SetDecPlaces(c, 1);
  // Without full precision the text follows the shown decimals. Cells are separated by tabs, each
  // line ends in CR LF, an empty cell is written "####", and numbers carry a leading space.
  ed->SetClipboardUseFullPrec(false);
  SelectData(1, 1, 2, 2);
  MenuHook h;
  DataMenu(h, {"Copy"});
  EXPECT_EQ(Clipboard()->AsText(), " 1.5\t2.0\r\n 3.0\t####\r\n");
  // Full precision: exponent form of each value.
  ed->SetClipboardUseFullPrec(true);
  // Full precision writes each value as strff(v, 22, -1), the exponent form, whatever the decimals
  // are set to.
  DataMenu(h, {"Copy"});
  EXPECT_EQ(Clipboard()->AsText(),
            " " + strff(1.5, 22, -1) + "\t" + strff(2, 22, -1) + "\r\n " + strff(3, 22, -1) + "\t####\r\n");
  // Extract elsewhere: the non-number keeps its place, states stay.
  ed->SetElemMarkedA(3, 4, true);
  ed->SetElem(3, 4, 77);
  SelectData(2, 3, 2, 3);
  int pasted = 0;
  ed->OnPaste = [&](TObject*) { ++pasted; };
  DataMenu(h, {"Extract from Clipboard"});
  // OnPaste fires once for the whole extract.
  EXPECT_EQ(pasted, 1);
  EXPECT_EQ(ed->Elem(2, 3), 1.5);
  EXPECT_EQ(ed->Elem(3, 3), 2.0);
  EXPECT_EQ(ed->Elem(2, 4), 3.0);
  EXPECT_EQ(ed->Elem(3, 4), 77.0);
  EXPECT_EQ(ed->CellState(3, 4), csMarkA);
  // A cell written by an extract keeps a state of 0.
  EXPECT_EQ(ed->CellState(2, 3), 0);
  // The selection becomes the written block, data (2..3, 3..4), given here in grid coordinates.
  EXPECT_EQ(ed->Selection(), (TGridRect{2 + 1, 3, 3 + 1, 4}));
  int nc = 0, nr = 0;
  // The clipboard text still reads as 2 columns by 2 rows.
  EXPECT_TRUE(ed->GetClipMatrixSize(nc, nr));
  EXPECT_EQ(nc, 2);
  EXPECT_EQ(nr, 2);
}

TEST_F(Cmd, ExtractReadsLineEndsTabColumnsAndCommas) {
  struct Case {
    const char* text;
    // What GetClipMatrixSize must report for the text.
    int cols, rows;                                   // GetClipMatrixSize
    // Every cell that must change, with its value; any other cell must keep the -1 it was filled
    // with.
    std::vector<std::tuple<int, int, double>> cells;  // written (data coordinates from 1, 1)
  } cases[] = {
      {"1 2 3\r\n4 5 6\r\n", 3, 2, {{1, 1, 1}, {2, 1, 2}, {3, 1, 3}, {1, 2, 4}, {2, 2, 5}, {3, 2, 6}}},
      {"1\t2\n3\t4\n", 2, 2, {{1, 1, 1}, {2, 1, 2}, {1, 2, 3}, {2, 2, 4}}},
      {"1\r2\r", 1, 2, {{1, 1, 1}, {1, 2, 2}}},
      {"1,5\t-2e1", 2, 1, {{1, 1, 1.5}, {2, 1, -20}}},
      {"1\t\t3\n\t5\t6", 3, 2, {{1, 1, 1}, {3, 1, 3}, {2, 2, 5}, {3, 2, 6}}},
      {" 1\t####\t3\r\n", 3, 1, {{1, 1, 1}, {3, 1, 3}}},
      {"7", 1, 1, {{1, 1, 7}}},
      {"1 2 3", 3, 1, {{1, 1, 1}, {2, 1, 2}, {3, 1, 3}}},
      {"name\n\n1 2 3 4 5\n", 5, 1, {{1, 1, 1}, {2, 1, 2}, {3, 1, 3}}},  // beyond the last column: dropped
  };
  for (const auto& c : cases) {
    // -1 marks untouched cells, so the written cells can be counted afterwards.
    ed->Fill(-1);
    Clipboard()->SetAsText(c.text);
    int nc = 0, nr = 0;
    EXPECT_TRUE(ed->GetClipMatrixSize(nc, nr)) << c.text;
    EXPECT_EQ(nc, c.cols) << c.text;
    EXPECT_EQ(nr, c.rows) << c.text;
    SelectData(1, 1, 1, 1);
    // Calls the extract handler directly instead of going through the menu; it writes from the
    // selected cell, data (1, 1).
    ed->PopupMenuClickExtClip(ed);
    for (const auto& [col, row, v] : c.cells) EXPECT_EQ(ed->Elem(col, row), v) << c.text << " " << col << "," << row;
    int written = 0;
    // Counts changed cells over the whole 3 by 4 data. Because the count must equal the list size,
    // a comma read as a decimal ("1,5" gives 1.5), an empty tab field, a "####" field, a text line
    // or a blank line must each write nothing, while the empty field and "####" still take up a
    // column.
    for (int col = 1; col <= 3; ++col)
      for (int row = 1; row <= 4; ++row) written += ed->Elem(col, row) != -1;
    EXPECT_EQ(written, static_cast<int>(c.cells.size())) << c.text;
  }
  // No number, or no text: nothing.
  Clipboard()->SetAsText("no numbers here");
  // Preset to 9 to show that a failing call still resets the size to 1 by 1.
  int nc = 9, nr = 9;
  EXPECT_FALSE(ed->GetClipMatrixSize(nc, nr));
  EXPECT_EQ(nc, 1);
  EXPECT_EQ(nr, 1);
  // An empty clipboard also fails, and extracting from it fires no OnPaste.
  Clipboard()->Clear();
  EXPECT_FALSE(ed->GetClipMatrixSize(nc, nr));
  int pasted = 0;
  ed->OnPaste = [&](TObject*) { ++pasted; };
  ed->PopupMenuClickExtClip(ed);
  EXPECT_EQ(pasted, 0);
}

TEST_F(Cmd, PasteWritesValuesAndStatesAndSelectsTheBlock) {
  ed->SetElem(1, 1, 5);
  // The copied block holds a value (5) and a state (undefined with mark B); both travel with a
  // paste.
  ed->SetCellState(2, 1, csUndefined | csMarkB);
  SelectData(1, 1, 2, 1);
  MenuHook h;
  DataMenu(h, {"Copy"});
  // Paste is enabled from now on while the data are editable.
  h.Pick({});
  RightClickCell(ed, 3, 3);
  EXPECT_TRUE(h.menus.back()->Items()->Items(7)->Enabled());
  // Read-only data disable Paste even though something has been copied.
  ed->SetDataReadOnly(true);
  RightClickCell(ed, 3, 3);
  EXPECT_FALSE(h.menus.back()->Items()->Items(7)->Enabled());
  ed->SetDataReadOnly(false);
  int changes = 0, states = 0, pasted = 0;
  ed->OnChange = [&](TObject*) { ++changes; };
  ed->OnCellStateChanged = [&](TObject*) { ++states; };
  ed->OnPaste = [&](TObject*) { ++pasted; };
  // The 1 by 2 copy pasted at data (2, 4) writes 5 there and the copied state onto (3, 4).
  SelectData(2, 4, 2, 4);
  DataMenu(h, {"Paste"});
  EXPECT_EQ(ed->Elem(2, 4), 5.0);
  EXPECT_EQ(ed->CellState(3, 4), csUndefined | csMarkB);
  // One OnChange, one OnCellStateChanged and one OnPaste for the whole block, not one per cell.
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(states, 1);
  EXPECT_EQ(pasted, 1);
  EXPECT_EQ(ed->Selection(), (TGridRect{3, 4, 4, 4}));
  // At the last column the cell beyond the table is dropped.
  SelectData(3, 1, 3, 1);
  DataMenu(h, {"Paste"});
  EXPECT_EQ(ed->Elem(3, 1), 5.0);
  EXPECT_EQ(ed->Selection(), (TGridRect{4, 1, 4, 1}));
}

TEST_F(Cmd, MarkingCommandsChangeOnlyTheMarkBits) {
  struct Case {
    std::vector<std::string> path;
    uint8_t bit;
    bool set;
    // Data rectangle that the command must change; the selection is always data (2..3, 2..3).
    int c0, r0, c1, r1;  // cells changed (data coordinates)
  } cases[] = {
      {{"Mark as type A", "Range"}, csMarkA, true, 2, 2, 3, 3},
      {{"Mark as type B", "Column"}, csMarkB, true, 2, 1, 3, 4},
      {{"Mark as type A", "Row"}, csMarkA, true, 1, 2, 3, 3},
      {{"Mark as type B", "All"}, csMarkB, true, 1, 1, 3, 4},
      {{"Unmark type A", "Range"}, csMarkA, false, 2, 2, 3, 3},
      {{"Unmark type B", "Column"}, csMarkB, false, 2, 1, 3, 4},
      {{"Unmark type A", "Row"}, csMarkA, false, 1, 2, 3, 3},
      {{"Unmark type B", "All"}, csMarkB, false, 1, 1, 3, 4},
  };
  MenuHook h;
  int states = 0;
  ed->OnCellStateChanged = [&](TObject*) { ++states; };
  for (const auto& k : cases) {
    // Every cell starts with its own low bits and both marks or none.
    for (int c = 1; c <= 3; ++c)
      for (int r = 1; r <= 4; ++r)
        ed->Data->SetCellState(c, r, static_cast<uint8_t>(((c + r) % 4) | (k.set ? 0 : csMarkA | csMarkB)));
    states = 0;
    SelectData(2, 2, 3, 3);
    DataMenu(h, k.path);
    // One state event per command, however many cells change.
    EXPECT_EQ(states, 1) << k.path[0];
    for (int c = 1; c <= 3; ++c)
      for (int r = 1; r <= 4; ++r) {
        uint8_t want = static_cast<uint8_t>(((c + r) % 4) | (k.set ? 0 : csMarkA | csMarkB));
        // Inside the rectangle only the case's bit changes: Column covers all four rows of columns
        // 2..3, Row all three columns of rows 2..3, All every cell.
        if (c >= k.c0 && c <= k.c1 && r >= k.r0 && r <= k.r1) want = k.set ? (want | k.bit) : (want & ~k.bit);
        EXPECT_EQ(ed->CellState(c, r), want) << k.path[0] << "/" << k.path[1] << " " << c << "," << r;
      }
  }
  // After the last case, cell (1, 1) holds 2 | csMarkA; Unmark All clears the remaining mark and
  // leaves the low bits 2.
  DataMenu(h, {"Unmark All"});
  EXPECT_FALSE(ed->IfAnyMarked());
  EXPECT_EQ(ed->CellState(1, 1), 2);
}

TEST_F(Cmd, ClearToggleEmptyReadOnlyAndSelections) {
  ed->Fill(4);
  ed->SetCellState(2, 2, csUndefined | csMarkA);
  int changes = 0, pasted = 0, states = 0;
  ed->OnChange = [&](TObject*) { ++changes; };
  ed->OnPaste = [&](TObject*) { ++pasted; };
  ed->OnCellStateChanged = [&](TObject*) { ++states; };
  SelectData(2, 2, 3, 2);
  MenuHook h;
  // Clear zeroes the values and states of data (2..3, 2) only and fires OnChange, OnPaste and
  // OnCellStateChanged once each.
  DataMenu(h, {"Clear"});
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(pasted, 1);
  EXPECT_EQ(states, 1);
  EXPECT_EQ(ed->Elem(2, 2), 0.0);
  EXPECT_EQ(ed->CellState(2, 2), 0);
  EXPECT_EQ(ed->Elem(3, 2), 0.0);
  EXPECT_EQ(ed->Elem(1, 2), 4.0);
  // Mark B is set so the toggle can be seen to keep the other bits.
  ed->SetCellState(3, 2, csMarkB);
  // Toggle flips csEmpty in every selected cell: (2, 2) goes from 0 to csEmpty and (3, 2) from
  // csMarkB to csEmpty | csMarkB; a second toggle takes the flag off again.
  DataMenu(h, {"Toggle Empty State"});
  EXPECT_EQ(ed->CellState(2, 2), csEmpty);
  EXPECT_EQ(ed->CellState(3, 2), csEmpty | csMarkB);
  DataMenu(h, {"Toggle Empty State"});
  EXPECT_EQ(ed->CellState(3, 2), csMarkB);
  // Read-only through the menu; item 9 then shows the checked box.
  DataMenu(h, {"Data Read-Only"});
  EXPECT_TRUE(ed->DataReadOnly());
  h.Pick({});
  RightClickCell(ed, 2, 2);
  auto box = LoadGuiPicture("CHECKEDBOX");
  const TBitmap* pic = h.menus.back()->Items()->Items(8)->Bitmap();
  ASSERT_NE(pic, nullptr);
  // The whole 16 by 16 picture must match the checked box.
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) ASSERT_EQ(pic->Canvas()->Pixels(x, y), box->Canvas()->Pixels(x, y));
  DataMenu(h, {"Data Read-Only"});
  EXPECT_FALSE(ed->DataReadOnly());
  DataMenu(h, {"Select All"});
  // Select All covers every data cell, given in grid coordinates.
  EXPECT_EQ(ed->Selection(), (TGridRect{2, 1, 4, 4}));
  // The heading menu selects the pressed column or row.
  h.Pick({"Select Column"});
  // Grid row 0 is the column heading, so this press selects that column over all rows.
  RightClickCell(ed, 3, 0);
  EXPECT_EQ(ed->Selection(), (TGridRect{3, 1, 3, 4}));
  h.Pick({"Select Row"});
  // Grid column 0 is the row heading, so this press selects that row over all columns.
  RightClickCell(ed, 0, 2);
  EXPECT_EQ(ed->Selection(), (TGridRect{2, 2, 4, 2}));
}

TEST_F(Cmd, HeadingMenuInsertsDeletesAndFollowsItsMask) {
  MenuHook h;
  TPopupMenu* head = nullptr;
  // Set on every popup, so head always points at the latest menu opened.
  ed->OnBeforePopup = [&](TObject*, TPopupMenu* m) { head = m; };
  h.Pick({"Insert Column"});
  // Inserting at this heading adds an empty column named "(...)" as data column 2; the former
  // column 2 keeps its name "C-2" and moves to 3.
  RightClickCell(ed, 3, 0);
  ASSERT_NE(head, nullptr);
  EXPECT_EQ(head->Name(), "PopupHTAction");
  EXPECT_EQ(ed->NrOfColumns(), 4);
  EXPECT_EQ(ed->ColName(2), "(...)");
  EXPECT_EQ(ed->ColName(3), "C-2");
  // Opens 20 right of and below the cell's corner.
  const TRect r = ed->CellRect(3, 0);
  // Unlike the data menu, the heading menu is placed from the cell's corner, not from the press.
  EXPECT_EQ(h.where.back(), ed->ClientToScreen(TPoint(r.Left + 20, r.Top + 20)));
  h.Pick({"Insert Row"});
  RightClickCell(ed, 0, 1);
  EXPECT_EQ(ed->NrOfRows(), 5);
  EXPECT_EQ(ed->RowName(1), "(...)");
  int setup = 0;
  ed->OnChangeSetup = [&](TObject*) { ++setup; };
  h.Pick({"Delete Row"});
  // Rows below the deleted one move up by one, while the inserted row keeps its place.
  RightClickCell(ed, 0, 2);
  EXPECT_EQ(ed->NrOfRows(), 4);
  EXPECT_EQ(ed->RowName(1), "(...)");
  EXPECT_EQ(ed->RowName(2), "R-2");
  // At least once: the setup event may fire more than once per command.
  EXPECT_GE(setup, 1);
  // On a row heading "Change Precision" is disabled; read-only data disable insert and
  // delete; the mask rules all items.
  h.Pick({});
  RightClickCell(ed, 0, 2);
  EXPECT_FALSE(head->Items()->Items(1)->Enabled());
  // The caption of item 3 follows the heading pressed: "Insert Row" on a row heading, "Delete
  // Column" on a column heading.
  EXPECT_EQ(head->Items()->Items(3)->Caption(), "Insert Row");
  ed->SetDataReadOnly(true);
  RightClickCell(ed, 2, 0);
  EXPECT_TRUE(head->Items()->Items(1)->Enabled());
  EXPECT_FALSE(head->Items()->Items(3)->Enabled());
  EXPECT_FALSE(head->Items()->Items(4)->Enabled());
  EXPECT_EQ(head->Items()->Items(4)->Caption(), "Delete Column");
  ed->SetDataReadOnly(false);
  // Mask 0x1 leaves only item 0 enabled; read-only data are no longer set here, so the mask alone
  // disables items 1 to 4.
  ed->SetPopupHMask(0x1);
  RightClickCell(ed, 2, 0);
  for (int i = 1; i < 5; ++i) EXPECT_FALSE(head->Items()->Items(i)->Enabled()) << i;
  EXPECT_TRUE(head->Items()->Items(0)->Enabled());
  // The cells where the heading rows and columns cross open nothing.
  const auto n = h.menus.size();
  // A press where the headings cross records no new menu.
  RightClickCell(ed, 1, 0);
  EXPECT_EQ(h.menus.size(), n);
}

TEST_F(Cmd, ChangePrecisionReopensTheMenuAfterItClosedAndRestoresThePicture) {
  ed->SetDecPlaces(2, 0);
  ed->Repaint();
  // Copied, because the backing image changes with every later repaint.
  const QImage before = ed->BackingImage().copy();
  const TRect cell = ed->CellRect(3, 0);
  MenuHook h;
  std::vector<bool> framed;
  h.whileOpen = [&](TPopupMenu*) {
    const QImage& img = ed->BackingImage();
    // The cell counts as framed when its pixel at (Left, Top + 3) is the exact inverse of the
    // picture before; alpha is masked off.
    framed.push_back(img.pixel(cell.Left, cell.Top + 3) != before.pixel(cell.Left, cell.Top + 3) &&
                     (img.pixel(cell.Left, cell.Top + 3) & 0xFFFFFF) ==
                         (~before.pixel(cell.Left, cell.Top + 3) & 0xFFFFFF));
  };
  int layout = 0;
  ed->OnLayoutChanged = [&](TObject*) { ++layout; };
  h.Pick({"Change Precision"});
  RightClickCell(ed, 3, 0);
  // One choice takes the decimals of column 2 from 0 to -1 and fires OnLayoutChanged twice.
  EXPECT_EQ(ed->DecPlaces(2), -1);
  EXPECT_EQ(layout, 2);
  // The menu opens again only from the event loop, not inside the command.
  ASSERT_EQ(h.menus.size(), 1u);
  h.Pick({"Change Precision"});
  QApplication::processEvents();
  ASSERT_EQ(h.menus.size(), 2u);
  // The second choice takes the decimals from -1 to 10.
  EXPECT_EQ(ed->DecPlaces(2), 10);
  h.Pick({});
  // A third menu opens, is closed without a choice, and no fourth one follows.
  QApplication::processEvents();
  ASSERT_EQ(h.menus.size(), 3u);
  QApplication::processEvents();
  EXPECT_EQ(h.menus.size(), 3u);  // a menu closed without a choice ends it
  // Every menu opened during the sequence saw the framed cell.
  for (bool f : framed) EXPECT_TRUE(f);
  // The frame is gone: the picture is the plain one of the new decimals.
  const QImage after = ed->BackingImage().copy();
  ed->Repaint();
  // A fresh repaint changes nothing, so no frame is left in the picture.
  EXPECT_EQ(after, ed->BackingImage());
  // Closing without a choice restores the picture exactly.
  ed->SetDecPlaces(2, 3);
  ed->Repaint();
  const QImage plain = ed->BackingImage().copy();
  RightClickCell(ed, 3, 0);
  // Closing the first menu without a choice leaves the picture as before.
  EXPECT_EQ(ed->BackingImage(), plain);
}

TEST_F(Cmd, HeadingEditorStoresNamesAndHeldAttributes) {
  // With attributes shown, presses on grid row 1 edit column attributes and on grid column 1 row
  // attributes, as the checks below show.
  ed->SetColAttVis(true);
  MenuHook h;
  struct Case {
    int gc, gr;
    const char* typed;
    bool enter;
  } cases[] = {
      {3, 1, "300", true},  {4, 1, "-7", true},    {2, 1, "1,5", true},  {2, 1, "abc", true},
      {3, 0, "Temp", true}, {0, 3, "Zeile", true}, {1, 3, " 12 ", true}, {3, 0, "Lost", false},
  };
  int heads = 0;
  ed->OnHeadingChanged = [&](TObject*) { ++heads; };
  for (const auto& k : cases) {
    h.Pick({"Edit Heading"});
    RightClickCell(ed, k.gc, k.gr);
    ASSERT_TRUE(ed->NameEdActive()) << k.typed;
    // The press is ignored while the heading editor is open.
    ClickCell(ed, 3, 3);
    EXPECT_TRUE(ed->NameEdActive());
    // Ctrl+A selects the old text, so the typed text replaces it.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
    Type(k.typed);
    Key(k.enter ? Qt::Key_Return : Qt::Key_Escape);
    EXPECT_FALSE(ed->NameEdActive());
  }
  // "300" is held at 255 and "-7" at 0.
  EXPECT_EQ(ed->ColAttrib(2), 255);
  EXPECT_EQ(ed->ColAttrib(3), 0);
  EXPECT_EQ(ed->ColAttrib(1), 2);  // 1.5 rounds to even; "abc" changed nothing
  EXPECT_EQ(ed->ColName(2), "Temp");
  EXPECT_EQ(ed->RowName(2), "Zeile");
  // Spaces around " 12 " are dropped before the number is stored.
  EXPECT_EQ(ed->RowAttrib(2), 12);
  // Six events: eight cases, less "abc", which changed nothing, and "Lost", which Escape threw
  // away.
  EXPECT_EQ(heads, 6);
}

TEST_F(Cmd, CommentEditorFromTheCornerCell) {
  ed->SetComment("old");
  MenuHook h;
  int changes = 0;
  ed->OnChange = [&](TObject*) { ++changes; };
  // A right press on the corner cell opens the comment editor at once, with no menu.
  RightClickCell(ed, 0, 0);
  ASSERT_TRUE(ed->CommentEdActive());
  EXPECT_TRUE(h.menus.empty());
  EXPECT_TRUE(CellHasColour(ed, 0, 0, clTeal));
  EXPECT_EQ(QApplication::focusWidget()->metaObject()->className(), std::string("QPlainTextEdit"));
  // Ctrl+End puts the cursor after the old text, so the typed words are appended.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_End, Qt::ControlModifier);
  Type(" and new");
  // In this editor Return commits the comment rather than starting a new line.
  Key(Qt::Key_Return);
  EXPECT_FALSE(ed->CommentEdActive());
  EXPECT_EQ(ed->Comment(), "old and new");
  EXPECT_EQ(changes, 1);
  EXPECT_FALSE(CellHasColour(ed, 0, 0, clTeal));
  // Escape, and a press on the corner cell, discard the text.
  RightClickCell(ed, 0, 0);
  Type("xyz");
  Key(Qt::Key_Escape);
  EXPECT_EQ(ed->Comment(), "old and new");
  RightClickCell(ed, 0, 0);
  Type("xyz");
  // A press on the corner cell while editing closes the editor and drops the typed text.
  ClickCell(ed, 0, 0);
  EXPECT_FALSE(ed->CommentEdActive());
  EXPECT_EQ(ed->Comment(), "old and new");
  // Blocked popups, a program's own menu, or comments not allowed: nothing opens.
  ed->SetCommentEditingAllowed(false);
  RightClickCell(ed, 0, 0);
  EXPECT_FALSE(ed->CommentEdActive());
  ed->SetCommentEditingAllowed(true);
  // With internal popups blocked, no press opens the comment editor or any internal menu.
  ed->SetBlockInternalPopup(true);
  RightClickCell(ed, 0, 0);
  RightClickCell(ed, 2, 2);
  RightClickCell(ed, 2, 0);
  EXPECT_FALSE(ed->CommentEdActive());
  EXPECT_TRUE(h.menus.empty());
  ed->SetBlockInternalPopup(false);
  // The form owns the menu. Once it is set, it opens in place of every internal menu, even on the
  // corner cell.
  auto* own = new TPopupMenu(form);
  ed->SetPopupMenu(own);
  RightClickCell(ed, 2, 2);
  RightClickCell(ed, 0, 0);
  EXPECT_FALSE(ed->CommentEdActive());
  for (TPopupMenu* m : h.menus) EXPECT_EQ(m, own);
}

TEST_F(Cmd, CommitsReadAPointWhateverTheDecimalSeparator) {
  // Saved so the separator can be restored after the loop; only EXPECTs follow, so the restore is
  // always reached.
  const char saved = FormatSettings().DecimalSeparator;
  FormatSettings().DecimalSeparator = ',';
  const std::string oldLocale = std::setlocale(LC_NUMERIC, nullptr);
  // The German locale may be missing; its result only labels the failure message.
  const bool german = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") || std::setlocale(LC_NUMERIC, "de_DE");
  for (const char* t : {"1.5", "1,5"}) {
    ed->SetCol(2);
    ed->SetRow(1);
    // goEditing lets F2 open the cell editor on grid (2, 1), which is data (1, 1).
    ed->SetOptions(ed->Options() + TGridOption::goEditing);
    Key(Qt::Key_F2);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
    Type(t);
    Key(Qt::Key_Return);
    EXPECT_EQ(ed->Elem(1, 1), 1.5) << t << (german ? " (German numbers)" : "");
    // Reset so the second spelling is checked against a fresh cell.
    ed->SetElem(1, 1, 0);
  }
  std::setlocale(LC_NUMERIC, oldLocale.c_str());
  FormatSettings().DecimalSeparator = saved;
}

// A sheet program read our copied text (tests/data/gui/ntabed_copy.txt) and wrote what it
// found, text cells quoted; and it wrote a sheet as tab-separated text with decimal commas
// (scripts/ntabed_sheet_fixtures.sh).
TEST_F(Cmd, SpreadsheetExchange) {
  ed->Redimension(3, 3);
  // Mixed signs, tiny and huge exponents and 1/3 test the full-precision text.
  const double vals[3][3] = {{1.5, -2.25e-7, 123456.789}, {0, 3.0e12, -0.1}, {42, 7.5, 1.0 / 3}};
  for (int r = 1; r <= 3; ++r)
    for (int c = 1; c <= 3; ++c) ed->SetElem(c, r, vals[r - 1][c - 1]);
  ed->SetIsEmpty(2, 3, true);
  // The empty cell and the undefined cell are not numbers, so both copy as "####".
  ed->SetCellState(3, 1, csUndefined);
  SelectData(1, 1, 3, 3);
  ed->PopupMenuClickCopy(ed);
  const std::string copied = Clipboard()->AsText();
  // The copied text must match the stored file byte for byte.
  ASSERT_EQ(copied, qyrtest::ReadAll(std::string(QYR_TEST_DATA_DIR) + "/gui/ntabed_copy.txt"));
  // Every number reads back as that number, "####" as text.
  std::istringstream sheet(qyrtest::ReadAll(std::string(QYR_TEST_DATA_DIR) + "/gui/ntabed_copy_read.txt"));
  std::istringstream ours(copied);
  std::string line, mine;
  int r = 0;
  while (std::getline(sheet, line)) {
    ++r;
    ASSERT_TRUE(std::getline(ours, mine));
    std::istringstream fields(line), myFields(mine);
    std::string f, m;
    int c = 0;
    while (std::getline(fields, f, '\t')) {
      ++c;
      ASSERT_TRUE(std::getline(myFields, m, '\t'));
      // IsNumber decides what the sheet must have read: text "s:####" for non-numbers, "f:" and a
      // value for numbers.
      if (!ed->IsNumber(c, r)) {
        EXPECT_EQ(f, "s:####") << c << "," << r;
        continue;
      }
      ASSERT_EQ(f.substr(0, 2), "f:") << c << "," << r << ": " << f;
      double v = 0, w = 0;
      ASSERT_TRUE(TextToFloat(f.substr(2), v));
      // Our field starts with a space, so it is trimmed before parsing.
      ASSERT_TRUE(TextToFloat(Trim(m), w));
      EXPECT_EQ(v, w) << c << "," << r;
      // The sheet must read exactly our value, and that value must be within 1e-13 of the original
      // relative to its size; for 0 the allowed difference is 0.
      EXPECT_NEAR(v, vals[r - 1][c - 1], std::fabs(vals[r - 1][c - 1]) * 1e-13) << c << "," << r;
    }
    EXPECT_EQ(c, 3);
  }
  EXPECT_EQ(r, 3);
  // The sheet's text (LF lines, an empty cell, decimal commas) extracts into its cells.
  Clipboard()->SetAsText(qyrtest::ReadAll(std::string(QYR_TEST_DATA_DIR) + "/gui/ntabed_sheet.txt"));
  // -1 shows which cells the extract left alone; the empty sheet cell keeps it in want.
  ed->Fill(-1);
  SelectData(1, 1, 1, 1);
  ed->PopupMenuClickExtClip(ed);
  int nc = 0, nr = 0;
  EXPECT_TRUE(ed->GetClipMatrixSize(nc, nr));
  EXPECT_EQ(nc, 3);
  EXPECT_EQ(nr, 3);
  const double want[3][3] = {{1.5, 2, -3.25}, {4, -1, 6.125}, {-1, 8, 9.75}};  // -1: left as it was
  for (int rr = 1; rr <= 3; ++rr)
    for (int cc = 1; cc <= 3; ++cc) EXPECT_EQ(ed->Elem(cc, rr), want[rr - 1][cc - 1]) << cc << "," << rr;
}

TEST_F(Cmd, EnterMovesRightWithHorizontalAdvance) {
  ed->SetAutoAdvanceDir(TOrientation::orHoriz);
  ClickCell(ed, 2, 2);
  // The first click selects the cell; only the second opens the editor.
  ClickCell(ed, 2, 2);  // the second click edits
  ASSERT_TRUE(ed->EditorMode());
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
  Type("8");
  Key(Qt::Key_Return);
  EXPECT_EQ(ed->Elem(1, 2), 8.0);
  // After Return the current cell moves one column right, from grid column 2 to 3, and stays on
  // the same row.
  EXPECT_EQ(ed->Col(), 3);
  EXPECT_EQ(ed->Row(), 2);
}
