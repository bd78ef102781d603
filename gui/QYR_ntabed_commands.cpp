// The table editor's popup menus, the mouse handling that opens them and their commands:
// marking, clearing, copy and paste, reading numbers out of clipboard text, selecting,
// inserting and deleting, column decimals, and the heading and comment editors.
#include <algorithm>
#include <cmath>
#include <string>

#include "base/QYR_guards.h"
#include "base/QYR_stringl.h"
#include "gui/QYR_ntabed.h"
#include "gui/QYR_picres.h"
#include "internal/QYR_scansep.h"
#include "platform/Clipbrd.h"
#include "platform/Forms.h"
#include "platform/NumberText.h"
#include "platform/SysUtils.h"

namespace qyr {

namespace {

// Builds two popup menus once, a data menu of twelve items whose first four each carry four scope
// sub-items and a heading menu of five items, then routes mouse presses to them. A press on a data
// cell opens the data menu, a press on the top-left corner opens the comment editor, and a press
// on a heading cell opens the heading menu with its select, insert and delete items rebound to
// columns or rows. Commands read FPressedCell, set by the press that opened the menu, and
// DataSelection, the grid selection moved into table coordinates, and most wrap their table
// changes in EditTable. Copy fills FDataCopy and sets FDataCopyAvail for Paste, while
// FNameEdActive and FCommentMMActive make MouseDown ignore or redirect presses. After each call
// that may free the editor, a TAlive check ends the work.
constexpr int32_t kDataItems = 12;
constexpr int32_t kHeadItems = 5;
// Data items are cut to kDataCaptionLen; heading items and the scope sub-items are cut to
// kSubCaptionLen.
constexpr std::size_t kDataCaptionLen = 25;
constexpr std::size_t kSubCaptionLen = 20;

// The position is the item index: bit i of FPopupDMask enables item i, and other code reaches
// Paste as index 7 and Data Read-Only as index 8 by number.
const char* const kDataCaptions[kDataItems] = {
    "Mark as type A", "Mark as type B", "Unmark type A",  "Unmark type B",          "Unmark All", "Clear",
    "Copy",           "Paste",          "Data Read-Only", "Extract from Clipboard", "Select All", "Toggle Empty State"};
// Bits 0..4 of FPopupHMask enable these items; MouseDown renames and rebinds items 2..4 on each
// press, for a column or a row.
const char* const kHeadCaptions[kHeadItems] = {"Edit Heading", "Change Precision", "Select..", "Insert..", "Delete.."};
// The scope sub-items under each of the first four data items, in the order range, column, row,
// all, which matches the handler table in BuildMenus.
const char* const kSubCaptions[4] = {"Range", "Column", "Row", "All"};

// Characters that may begin a number for ScanFPNum; any other character is stepped over one at a
// time.
bool IsNumberStart(char ch) { return ch == '+' || ch == '-' || ch == '.' || (ch >= '0' && ch <= '9'); }

// Reads the numbers of a clipboard text and hands each to Out(col, row, value), 0-based
// within the block.  Lines end at LF, CR LF or CR.  Rows count from the first line holding
// a number.  In a text holding TABs a number's column is the count of TABs before it on
// its line (an empty or non-numeric cell keeps its place); otherwise the numbers of a line
// are counted.  Anything that is not a number is skipped, and so is the character that
// ends a number.  Returns true when at least one number was read.
template <class F>
bool ScanClipText(const std::string& t, F&& Out) {
  // Decided once for the whole text: one TAB anywhere places every line's numbers by TAB count, so
  // on a line with no TAB all of them get column 0.
  const bool tabs = t.find('\t') != std::string::npos;
  const std::size_t n = t.size();
  // line counts every line, empty ones included; first is the line of the first number, so a
  // number's row is line - first, and -1 means no number yet.
  int64_t line = 0, first = -1;
  std::size_t i = 0;
  for (;;) {
    std::size_t e = i;
    while (e < n && t[e] != '\n' && t[e] != '\r') ++e;
    const std::size_t len = e - i;
    // ScanFPNum counts positions in 32 bits: a longer line is not read.
    if (len > 0 && len < static_cast<std::size_t>(INT32_MAX) - 2) {
      // ScanFPNum reads from this copy of the line alone, with 1-based positions.
      const std::string s = t.substr(i, len);
      int64_t count = 0, tabsBefore = 0;
      std::size_t p = 0;
      while (p < len) {
        const char ch = s[p];
        if (ch == '\t') {
          ++tabsBefore;
          ++p;
          continue;
        }
        if (!IsNumberStart(ch)) {
          ++p;
          continue;
        }
        // 1-based start of the number; after the call ix is taken as the 1-based position of the
        // character that ended it.
        int32_t ix = static_cast<int32_t>(p) + 1;
        const double x = ScanFPNum(s, true, ssEither, ix);
        // Rows count from here, so leading lines without numbers add no empty rows.
        if (first < 0) first = line;
        // Without TABs the column is the count of numbers read so far on the line, e.g. "1 2 3"
        // gives columns 0, 1, 2; with TABs "\t\t5" puts 5 in column 2.
        Out(tabs ? tabsBefore : count, line - first, x);
        ++count;
        std::size_t next = static_cast<std::size_t>(ix) - 1;  // on the character that ended it
        // If ScanFPNum did not move past p, step one character so the loop cannot stall; otherwise
        // skip the ending character, counting it when it is a TAB, so "1\t2" puts 2 in column 1.
        if (next <= p)
          next = p + 1;
        else if (next < len) {
          if (s[next] == '\t') ++tabsBefore;
          ++next;
        }
        p = next;
      }
    }
    // A text ending in a line break makes one more pass over an empty last line, which reads
    // nothing.
    if (e >= n) break;
    // CR LF counts as one break, so CR LF text gains no empty lines; a lone CR or a lone LF each
    // count as one.
    i = e + (t[e] == '\r' && e + 1 < n && t[e + 1] == '\n' ? 2 : 1);
    ++line;
  }
  return first >= 0;
}

// Counts from ScanClipText are 64-bit and never negative; any count above INT32_MAX becomes
// INT32_MAX.
int32_t Clamp32(int64_t v) { return static_cast<int32_t>(std::min<int64_t>(v, INT32_MAX)); }

}  // namespace

// ---------------------------------------------------------------- menus

void TNTabEd::BuildMenus() {
  // Each item is created with no owner, named, given its caption and handler, and added under
  // parent; the lambda returns it so sub-items can be hung below.
  auto item = [](TMenuItem* parent, const std::string& name, const std::string& caption, TNotifyEvent click) {
    auto* it = new TMenuItem(nullptr);
    it->SetName(name);
    it->SetCaption(caption);
    it->OnClick = std::move(click);
    parent->Add(it);
    return it;
  };
  // Both menus are created with the editor as owner, and their item order fixes the indices used
  // by the masks and by MouseDown.
  FPopupD = new TPopupMenu(this);
  FPopupD->SetName("PopupDTAction");
  FPopupD->SetAlignment(TPopupAlignment::paLeft);
  FPopupD->SetAutoPopup(true);
  TMenuItem* root = FPopupD->Items();
  // Row i holds the range, column, row and all handlers of data item i (mark A, mark B, unmark A,
  // unmark B); the order must match kSubCaptions and subNames.
  const TNotifyEvent sub[4][4] = {
      {[this](TObject* s) { PopupMenuClickMarkARange(s); }, [this](TObject* s) { PopupMenuClickMarkAColumn(s); },
       [this](TObject* s) { PopupMenuClickMarkARow(s); }, [this](TObject* s) { PopupMenuClickMarkAAll(s); }},
      {[this](TObject* s) { PopupMenuClickMarkBRange(s); }, [this](TObject* s) { PopupMenuClickMarkBColumn(s); },
       [this](TObject* s) { PopupMenuClickMarkBRow(s); }, [this](TObject* s) { PopupMenuClickMarkBAll(s); }},
      {[this](TObject* s) { PopupMenuClickUnMarkARange(s); }, [this](TObject* s) { PopupMenuClickUnMarkAColumn(s); },
       [this](TObject* s) { PopupMenuClickUnMarkARow(s); }, [this](TObject* s) { PopupMenuClickUnMarkAAll(s); }},
      {[this](TObject* s) { PopupMenuClickUnMarkBRange(s); }, [this](TObject* s) { PopupMenuClickUnMarkBColumn(s); },
       [this](TObject* s) { PopupMenuClickUnMarkBRow(s); }, [this](TObject* s) { PopupMenuClickUnMarkBAll(s); }}};
  const char* const subNames[4] = {"M1It", "M2It", "U1It", "U2It"};
  // The four mark and unmark items have no handler of their own, only their sub-items; the rest
  // follow the order of kDataCaptions.
  const TNotifyEvent act[kDataItems] = {nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        [this](TObject* s) { PopupMenuClickUnMarkAll(s); },
                                        [this](TObject* s) { PopupMenuClickClear(s); },
                                        [this](TObject* s) { PopupMenuClickCopy(s); },
                                        [this](TObject* s) { PopupMenuClickPaste(s); },
                                        [this](TObject* s) { PopupMenuClickEdit(s); },
                                        [this](TObject* s) { PopupMenuClickExtClip(s); },
                                        [this](TObject* s) { PopupMenuClickSelAll(s); },
                                        [this](TObject* s) { PopupMenuClickEmptyCells(s); }};
  for (int32_t i = 0; i < kDataItems; ++i) {
    // Names run DIt1..DIt12, and the sub-items under the first item run M1It1..M1It4.
    TMenuItem* it = item(root, "DIt" + std::to_string(i + 1), kDataCaptions[i], act[i]);
    if (i < 4)
      for (int32_t k = 0; k < 4; ++k) item(it, subNames[i] + std::to_string(k + 1), kSubCaptions[k], sub[i][k]);
  }
  root->Items(7)->SetEnabled(false);  // Paste: nothing copied yet
  // Before each showing, PopupMenuDLoadPopup enables Paste once a copy exists.
  FPopupD->OnPopup = [this](TObject* s) { PopupMenuDLoadPopup(s); };

  FPopupH = new TPopupMenu(this);
  FPopupH->SetName("PopupHTAction");
  FPopupH->SetAlignment(TPopupAlignment::paLeft);
  FPopupH->SetAutoPopup(true);
  const TNotifyEvent hact[kHeadItems] = {
      [this](TObject* s) { PopupMenuClickChangeID(s); }, [this](TObject* s) { PopupMenuClickPrecision(s); },
      [this](TObject* s) { PopupMenuClickSelectCol(s); }, [this](TObject* s) { PopupMenuClickInsertCol(s); },
      [this](TObject* s) { PopupMenuClickDeleteCol(s); }};
  // Names run HIt1..HIt5; items 2..4 start with the column commands until MouseDown rebinds them.
  for (int32_t i = 0; i < kHeadItems; ++i)
    item(FPopupH->Items(), "HIt" + std::to_string(i + 1), kHeadCaptions[i], hact[i]);
  // The frame around the heading cell goes when the menu closes, before its command runs.
  FPopupH->OnClose = [this](TObject*) {
    // Inverting a second time erases the frame; emptying the rect afterwards makes a later close
    // do nothing.
    if (FHeadMark.Width() > 0 && FHeadMark.Height() > 0) {
      InvertHeadMark();
      FHeadMark = TRect(0, 0, 0, 0);
      UpdateScreen();
    }
  };
}

// Bit i enables data item i, e.g. 0x80 enables only Paste; an unchanged value returns early, so
// ChangedSetup is signalled only on a real change.
void TNTabEd::SetPopupDMask(int32_t Value) {
  if (Value == FPopupDMask) return;
  FPopupDMask = Value;
  for (int32_t i = 0; i < kDataItems; ++i) FPopupD->Items()->Items(i)->SetEnabled(((Value >> i) & 1) != 0);
  ChangedSetup();
}

// Bit i enables heading item i, e.g. 2 is Change Precision, 8 Insert and 16 Delete; MouseDown
// applies these bits again on each press.
void TNTabEd::SetPopupHMask(int32_t Value) {
  if (Value == FPopupHMask) return;
  FPopupHMask = Value;
  for (int32_t i = 0; i < kHeadItems; ++i) FPopupH->Items()->Items(i)->SetEnabled(((Value >> i) & 1) != 0);
  ChangedSetup();
}

// ix is 1-based; outside 1..12 nothing happens.
void TNTabEd::SetPopupDCaption(int32_t ix, const TDTNameStr& text) {
  if (ix < 1 || ix > kDataItems) return;
  FPopupD->Items()->Items(ix - 1)->SetCaption(Utf8Truncate(text, kDataCaptionLen));
}

void TNTabEd::SetPopupHCaption(int32_t ix, const TDTNameStr& text) {
  if (ix < 1 || ix > kHeadItems) return;
  FPopupH->Items()->Items(ix - 1)->SetCaption(Utf8Truncate(text, kSubCaptionLen));
}

// Sets sub-caption ix under both mark items, A and B, so the two stay equal.
void TNTabEd::SetPopupMCaption(int32_t ix, const TDTNameStr& text) {
  if (ix < 1 || ix > 4) return;
  for (int32_t m = 0; m < 2; ++m)
    FPopupD->Items()->Items(m)->Items(ix - 1)->SetCaption(Utf8Truncate(text, kSubCaptionLen));
}

// Sets sub-caption ix under both unmark items, A and B, so the two stay equal.
void TNTabEd::SetPopupUCaption(int32_t ix, const TDTNameStr& text) {
  if (ix < 1 || ix > 4) return;
  for (int32_t m = 2; m < 4; ++m)
    FPopupD->Items()->Items(m)->Items(ix - 1)->SetCaption(Utf8Truncate(text, kSubCaptionLen));
}

// An index out of range gives an empty name; a caption is cut to DTNameLength.
TDTNameStr TNTabEd::GetPopupDCaption(int32_t ix) const {
  if (ix < 1 || ix > kDataItems) return TDTNameStr();
  return Utf8Truncate(FPopupD->Items()->Items(ix - 1)->Caption(), DTNameLength);
}

TDTNameStr TNTabEd::GetPopupHCaption(int32_t ix) const {
  if (ix < 1 || ix > kHeadItems) return TDTNameStr();
  return Utf8Truncate(FPopupH->Items()->Items(ix - 1)->Caption(), DTNameLength);
}

// Reads only the mark A item, which the setter keeps equal to mark B.
TDTNameStr TNTabEd::GetPopupMCaption(int32_t ix) const {
  if (ix < 1 || ix > 4) return TDTNameStr();
  return FPopupD->Items()->Items(0)->Items(ix - 1)->Caption();
}

TDTNameStr TNTabEd::GetPopupUCaption(int32_t ix) const {
  if (ix < 1 || ix > 4) return TDTNameStr();
  return FPopupD->Items()->Items(2)->Items(ix - 1)->Caption();
}

// Paste is touched only once a copy exists and its mask bit 7 is set; it is then enabled exactly
// when the editor is not read-only.
void TNTabEd::PopupMenuDLoadPopup(TObject*) {
  if (FDataCopyAvail && ((FPopupDMask >> 7) & 1) != 0) FPopupD->Items()->Items(7)->SetEnabled(!FReadOnly);
}

// ---------------------------------------------------------------- mouse

// The grid's handling of the press (the program's OnMouseDown among it), the selection
// event and the menu's event may each free the editor: the press then ends there.
void TNTabEd::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  // Presses on the grid are ignored while the heading editor is open.
  if (FNameEdActive && !FCommentMMActive) return;
  // alive reports whether a call made after this point freed the editor.
  const TAlive alive(this);
  // While the comment memo is open, a press on the top-left cell closes it and discards the typed
  // text; other presses only reach the grid.
  if (FCommentMMActive) {
    TCustomGrid::MouseDown(Button, Shift, X, Y);
    if (alive.Gone()) return;
    FPressedCell = MouseCoord(X, Y);
    if (FPressedCell.X == 0 && FPressedCell.Y == 0) CloseCommentEditor(false);
    return;
  }
  // FLastPress is the last press inside the grid, so a second press on the same cell starts
  // in-place editing below, and a press on another cell ends editing first.
  FPrevCell = MouseCoord(FLastPress.X, FLastPress.Y);
  FPressedCell = MouseCoord(X, Y);
  if (!(FPrevCell == FPressedCell)) SetEditing(false);
  if (alive.Gone()) return;
  TCustomGrid::MouseDown(Button, Shift, X, Y);
  if (alive.Gone()) return;
  Invalidate();
  // Presses on the outer edge or outside the grid leave FLastPress unchanged and open no menu.
  if (!(X > 0 && X < GridWidth() && Y > 0 && Y < GridHeight())) return;
  FLastPress = TPoint(X, Y);
  // A false result from TellSelectionMoved ends the press with no menu and no editing.
  if (!TellSelectionMoved()) return;
  const TGridCoord cell = FPressedCell;
  // The editor's own menus open only on a right press, when no PopupMenu is set on the control and
  // FBlockIntPopup is off.
  const bool menusAllowed = Button == TMouseButton::mbRight && !PopupMenu() && !FBlockIntPopup;
  // A data cell lies past the heading columns and the heading rows.
  if (cell.X > FColOffset && cell.Y > FRowOffset) {
    if (FPrevCell == cell && !FReadOnly) SetEditing(true);
    if (alive.Gone()) return;
    if (menusAllowed) {
      // Item 8 (Data Read-Only) shows a checked box while the editor is read-only.
      const auto box = LoadGuiPicture(FReadOnly ? "CHECKEDBOX" : "EMPTYBOX");
      FPopupD->Items()->Items(8)->SetBitmap(box.get());
      // A false result from OnBeforePopup cancels the menu.
      if (!RaiseEvent(this, OnBeforePopup, this, FPopupD)) return;
      // The menu opens 10 px right of and 20 px above the press, in screen coordinates.
      const TPoint at = ClientToScreen(TPoint(X + 10, Y - 20));
      FPopupD->Popup(at.X, at.Y);
    } else if (Button == TMouseButton::mbLeft) {
      DrawCorner();
    }
    return;
  }
  if (cell.X == 0 && cell.Y == 0) {
    if (Button == TMouseButton::mbRight && !FBlockIntPopup && !PopupMenu() && FCommEdAllowed) OpenCommentEditor();
    return;
  }
  // Column headings are rows 0..FRowOffset over data columns, and row headings are columns
  // 0..FColOffset beside data rows; e.g. with both offsets 1, cell (3,0) is a column heading and
  // (1,4) a row heading.
  const bool colHead = cell.X > FColOffset && cell.Y <= FRowOffset;
  const bool rowHead = cell.Y > FRowOffset && cell.X <= FColOffset;
  if (!(colHead || rowHead) || !menusAllowed) return;
  TMenuItem* items = FPopupH->Items();
  // Precision exists only for columns: when its mask bit is set it is enabled for column headings
  // and disabled for row headings, and when the bit is clear it keeps its state.
  if (FPopupHMask & 2) items->Items(1)->SetEnabled(colHead);
  items->Items(2)->SetEnabled((FPopupHMask & 4) != 0);
  // Insert and Delete also need write access.
  items->Items(3)->SetEnabled((FPopupHMask & 8) != 0 && !FReadOnly);
  items->Items(4)->SetEnabled((FPopupHMask & 16) != 0 && !FReadOnly);
  // The same three items serve both columns and rows, so their captions and handlers are set again
  // on every press.
  if (colHead) {
    items->Items(2)->SetCaption("Select Column");
    items->Items(2)->OnClick = [this](TObject* Sender) { PopupMenuClickSelectCol(Sender); };
    items->Items(3)->SetCaption("Insert Column");
    items->Items(3)->OnClick = [this](TObject* Sender) { PopupMenuClickInsertCol(Sender); };
    items->Items(4)->SetCaption("Delete Column");
    items->Items(4)->OnClick = [this](TObject* Sender) { PopupMenuClickDeleteCol(Sender); };
  } else {
    items->Items(2)->SetCaption("Select Row");
    items->Items(2)->OnClick = [this](TObject* Sender) { PopupMenuClickSelectRow(Sender); };
    items->Items(3)->SetCaption("Insert Row");
    items->Items(3)->OnClick = [this](TObject* Sender) { PopupMenuClickInsertRow(Sender); };
    items->Items(4)->SetCaption("Delete Row");
    items->Items(4)->OnClick = [this](TObject* Sender) { PopupMenuClickDeleteRow(Sender); };
  }
  OpenHeadMenu(true);
}

// Frames the pressed heading cell (inverted, so a second call takes the frame away) and
// opens the heading menu below it.  The menu's OnClose takes the frame away.
void TNTabEd::OpenHeadMenu(bool Notify) {
  const TAlive alive(this);
  Update();  // paint what is pending first, so the frame lies on the current picture
  if (alive.Gone()) return;
  // FPressedCell must be the heading cell; the rect is kept so OnClose can invert it back.
  FHeadMark = CellRect(FPressedCell.X, FPressedCell.Y);
  if (FHeadMark.Width() > 0 && FHeadMark.Height() > 0) {
    InvertHeadMark();
    UpdateScreen();
  }
  // Notify is false when QueueHeadMenu reopens the menu, so a reopening does not raise
  // OnBeforePopup.
  if (Notify && !RaiseEvent(this, OnBeforePopup, this, FPopupH)) return;
  // The menu opens 20 px right of and 20 px below the cell's top-left corner.
  const TPoint at = ClientToScreen(TPoint(FHeadMark.Left + 20, FHeadMark.Top + 20));
  FPopupH->Popup(at.X, at.Y);
}

// pmNot draws the outline by inverting pixels and bsClear leaves the inside untouched; the pen
// mode and brush style are restored so later drawing is unaffected.
void TNTabEd::InvertHeadMark() {
  TCanvas* c = Canvas();
  const TPenMode mode = c->Pen()->Mode();
  const TBrushStyle brush = c->Brush()->Style();
  c->Pen()->SetMode(TPenMode::pmNot);
  c->Brush()->SetStyle(TBrushStyle::bsClear);
  c->Rectangle(FHeadMark);
  c->Pen()->SetMode(mode);
  c->Brush()->SetStyle(brush);
}

// Change Precision opens the heading menu again once the menu it came from has closed and
// the command has returned: from the event loop, never nested inside the command.
void TNTabEd::QueueHeadMenu() {
  // At most one reopening is pending at a time.
  if (FHeadMenuQueued) return;
  FHeadMenuQueued = true;
  // If FAlive has expired by the time the queued call runs, the call returns without touching the
  // editor.
  const std::weak_ptr<bool> alive = FAlive;
  QueueCall([this, alive] {
    if (alive.expired()) return;
    FHeadMenuQueued = false;
    const TGridCoord cell = FPressedCell;
    // No reopening while an editor is open, or when the pressed cell is no longer a column
    // heading, e.g. after the column count shrank.
    if (FNameEdActive || FCommentMMActive ||
        !(cell.X > FColOffset && cell.X < ColCount() && cell.Y >= 0 && cell.Y <= FRowOffset))
      return;
    OpenHeadMenu(false);
  });
}

// ---------------------------------------------------------------- selection helpers

TGridRect TNTabEd::DataSelection() const {
  // Moves grid coordinates into table coordinates, where data starts at 1; e.g. with FColOffset =
  // 1, grid column 3 becomes table column 2.
  const TGridRect s = Selection();
  return TGridRect{s.Left - FColOffset, s.Top - FRowOffset, s.Right - FColOffset, s.Bottom - FRowOffset};
}

// msColumn widens the rows to 1..GetNrRows over the selected columns, msRow widens the columns to
// 1..GetNrCols, msAll does both, and msRange keeps the selection; the lambda then sets or clears
// only Bit in each state, e.g. unmarking csMarkA leaves csMarkB as it is.
void TNTabEd::MarkCells(uint8_t Bit, bool Value, TMarkScope Scope) {
  const TGridRect d = DataSelection();
  int32_t c0 = d.Left, c1 = d.Right, r0 = d.Top, r1 = d.Bottom;
  if (Scope == TMarkScope::msColumn || Scope == TMarkScope::msAll) {
    r0 = 1;
    r1 = GetNrRows();
  }
  if (Scope == TMarkScope::msRow || Scope == TMarkScope::msAll) {
    c0 = 1;
    c1 = GetNrCols();
  }
  RestateCells(c0, r0, c1, r1, [=](uint8_t s) { return Value ? (s | Bit) : (s & ~Bit); });
}

// ---------------------------------------------------------------- marking

void TNTabEd::PopupMenuClickMarkARange(TObject*) { MarkCells(csMarkA, true, TMarkScope::msRange); }
void TNTabEd::PopupMenuClickMarkAColumn(TObject*) { MarkCells(csMarkA, true, TMarkScope::msColumn); }
void TNTabEd::PopupMenuClickMarkARow(TObject*) { MarkCells(csMarkA, true, TMarkScope::msRow); }
void TNTabEd::PopupMenuClickMarkAAll(TObject*) { MarkCells(csMarkA, true, TMarkScope::msAll); }
void TNTabEd::PopupMenuClickMarkBRange(TObject*) { MarkCells(csMarkB, true, TMarkScope::msRange); }
void TNTabEd::PopupMenuClickMarkBColumn(TObject*) { MarkCells(csMarkB, true, TMarkScope::msColumn); }
void TNTabEd::PopupMenuClickMarkBRow(TObject*) { MarkCells(csMarkB, true, TMarkScope::msRow); }
void TNTabEd::PopupMenuClickMarkBAll(TObject*) { MarkCells(csMarkB, true, TMarkScope::msAll); }
void TNTabEd::PopupMenuClickUnMarkARange(TObject*) { MarkCells(csMarkA, false, TMarkScope::msRange); }
void TNTabEd::PopupMenuClickUnMarkAColumn(TObject*) { MarkCells(csMarkA, false, TMarkScope::msColumn); }
void TNTabEd::PopupMenuClickUnMarkARow(TObject*) { MarkCells(csMarkA, false, TMarkScope::msRow); }
void TNTabEd::PopupMenuClickUnMarkAAll(TObject*) { MarkCells(csMarkA, false, TMarkScope::msAll); }
void TNTabEd::PopupMenuClickUnMarkBRange(TObject*) { MarkCells(csMarkB, false, TMarkScope::msRange); }
void TNTabEd::PopupMenuClickUnMarkBColumn(TObject*) { MarkCells(csMarkB, false, TMarkScope::msColumn); }
void TNTabEd::PopupMenuClickUnMarkBRow(TObject*) { MarkCells(csMarkB, false, TMarkScope::msRow); }
void TNTabEd::PopupMenuClickUnMarkBAll(TObject*) { MarkCells(csMarkB, false, TMarkScope::msAll); }

// Removes every mark at once, then repaints at once and reports the changed cell states.
void TNTabEd::PopupMenuClickUnMarkAll(TObject*) {
  const TAlive alive(this);
  Data->UnmarkAllCells();
  if (alive.Gone()) return;
  PaintNow();
  ChangedCellStates();
}

// ---------------------------------------------------------------- clear, empty, copy, paste

// Clear and Toggle Empty State change the selected cells through the table's setters and
// tell the table's change once at the end (see EditTable).
void TNTabEd::PopupMenuClickClear(TObject*) {
  const TGridRect d = DataSelection();
  const TAlive alive(this);
  if (!EditTable([&] {
        // Bounds are held to 1..GetNrCols and 1..GetNrRows, so heading cells in the selection are
        // skipped.
        for (int32_t c = std::max(d.Left, 1); c <= std::min(d.Right, GetNrCols()); ++c)
          for (int32_t r = std::max(d.Top, 1); r <= std::min(d.Bottom, GetNrRows()); ++r) {
            Data->SetElem(c, r, 0);
            // The lambda returns at once if a setter freed the editor.
            if (alive.Gone()) return true;
            Data->SetCellState(c, r, 0);
            if (alive.Gone()) return true;
          }
        return true;
      }))
    return;
  // ChangedCellStates follows only when RaiseEvent returns true.
  if (RaiseEvent(this, OnPaste, this)) ChangedCellStates();
}

void TNTabEd::PopupMenuClickEmptyCells(TObject*) {
  const TGridRect d = DataSelection();
  const TAlive alive(this);
  if (!EditTable([&] {
        for (int32_t c = std::max(d.Left, 1); c <= std::min(d.Right, GetNrCols()); ++c)
          for (int32_t r = std::max(d.Top, 1); r <= std::min(d.Bottom, GetNrRows()); ++r) {
            // XOR flips csEmpty in each cell on its own, so in a mixed selection empty cells
            // become filled and filled cells become empty.
            Data->SetCellState(c, r, Data->GetCellState(c, r) ^ csEmpty);
            if (alive.Gone()) return true;
          }
        return true;
      }))
    return;
  ChangedCellStates();
}

void TNTabEd::PopupMenuClickCopy(TObject*) {
  const TGridRect d = DataSelection();
  // E.g. a selection over columns 2..4 and rows 1..2 gives w = 3 and h = 2.
  const int32_t w = d.Right - d.Left + 1, h = d.Bottom - d.Top + 1;
  if (w < 1 || h < 1) return;
  // FDataCopy keeps values and states 1-based for Paste, apart from later changes to the table.
  FDataCopy->Resize(w, h);
  std::string text;
  for (int32_t r = d.Top; r <= d.Bottom; ++r) {
    // Each line starts with a space and separates cells by TAB, so ScanClipText reads the text
    // back with column = TAB count.
    char sep = ' ';
    for (int32_t c = d.Left; c <= d.Right; ++c) {
      const double v = Data->GetElem(c, r);
      const uint8_t st = Data->GetCellState(c, r);
      FDataCopy->SetElem(c - d.Left + 1, r - d.Top + 1, v);
      FDataCopy->SetCellState(c - d.Left + 1, r - d.Top + 1, st);
      text += sep;
      // Undefined or empty cells are written as ####, which ScanClipText skips while the TABs keep
      // the other cells in place.
      if (st & (csUndefined | csEmpty))
        text += "####";
      else if (FClipUseFullPrec)
        text += strff(v, 22, -1);
      else
        text += strff(v, 1, GetDecPlaces(c));
      sep = '\t';
    }
    text += "\r\n";
  }
  Clipboard()->SetAsText(text);
  // From now on PopupMenuDLoadPopup enables Paste.
  FDataCopyAvail = true;
}

void TNTabEd::PopupMenuClickPaste(TObject*) {
  if (!FDataCopyAvail) return;
  const TGridRect d = DataSelection();
  // The whole copied block goes in with its top-left at the selection's top-left.
  const int32_t w = FDataCopy->NrOfColumns(), h = FDataCopy->NrOfRows();
  const TAlive alive(this);
  if (!EditTable([&] {
        for (int32_t c = 1; c <= w; ++c)
          for (int32_t r = 1; r <= h; ++r) {
            const int32_t tc = d.Left + c - 1, tr = d.Top + r - 1;
            Data->SetElem(tc, tr, FDataCopy->GetElem(c, r));
            if (alive.Gone()) return true;
            Data->SetCellState(tc, tr, FDataCopy->GetCellState(c, r));
            if (alive.Gone()) return true;
          }
        return true;
      }))
    return;
  // The selection then grows to the pasted size, held to the last grid column and row; e.g. a 3x2
  // copy pasted at grid (2,2) selects (2,2)-(4,3).
  if (!ChangedCellStates() || !RaiseEvent(this, OnPaste, this)) return;
  const TGridRect s = Selection();
  SetSelection(
      TGridRect{s.Left, s.Top, std::min(s.Left + w - 1, ColCount() - 1), std::min(s.Top + h - 1, RowCount() - 1)});
}

// Both sizes stay 1 and false is returned when the clipboard holds no text or no number; otherwise
// the sizes are the largest column and row seen, e.g. "1\t2\r\n3" gives 2 columns and 2 rows.
bool TNTabEd::GetClipMatrixSize(int32_t& NCols, int32_t& NRows) const {
  NCols = 1;
  NRows = 1;
  if (!Clipboard()->HasFormat(CF_TEXT)) return false;
  const std::string t = Clipboard()->AsText();
  int64_t cols = 0, rows = 0;
  const bool any = ScanClipText(t, [&](int64_t c, int64_t r, double) {
    cols = std::max(cols, c + 1);
    rows = std::max(rows, r + 1);
  });
  if (!any) return false;
  NCols = Clamp32(cols);
  NRows = Clamp32(rows);
  return true;
}

void TNTabEd::PopupMenuClickExtClip(TObject*) {
  if (!Clipboard()->HasFormat(CF_TEXT)) return;
  const std::string t = Clipboard()->AsText();
  if (t.empty()) return;
  const TGridRect d = DataSelection();
  // Numbers that fall outside the table are dropped; the table does not grow for them.
  const int64_t nc = GetNrCols(), nr = GetNrRows();
  int64_t lastC = -1, lastR = -1;
  const TAlive alive(this);
  if (!EditTable([&] {
        ScanClipText(t, [&](int64_t c, int64_t r, double x) {
          // Clipboard column c and row r land at the selection's top-left plus c and r, in table
          // coordinates; only values are written and cell states stay as they were.
          const int64_t tc = d.Left + c, tr = d.Top + r;
          if (alive.Gone() || tc < 1 || tc > nc || tr < 1 || tr > nr) return;
          Data->SetElem(static_cast<int32_t>(tc), static_cast<int32_t>(tr), x);
          // lastC and lastR track the furthest column and row written, and -1 means nothing was
          // written.
          lastC = std::max(lastC, tc);
          lastR = std::max(lastR, tr);
        });
        return true;
      }))
    return;
  if (!RaiseEvent(this, OnPaste, this)) return;
  // The selection then runs from its own top-left to the furthest cell written, moved back into
  // grid coordinates.
  if (lastC >= 0) {
    const TGridRect s = Selection();
    SetSelection(
        TGridRect{s.Left, s.Top, static_cast<int32_t>(lastC) + FColOffset, static_cast<int32_t>(lastR) + FRowOffset});
  }
}

// ---------------------------------------------------------------- read-only and selecting

void TNTabEd::PopupMenuClickEdit(TObject*) {
  // Switches read-only on or off and reports the change in setup.
  const TAlive alive(this);
  SetDataReadOnly(!FReadOnly);
  if (!alive.Gone()) ChangedSetup();
}

// Selects every data cell and leaves the heading rows and columns out.
void TNTabEd::PopupMenuClickSelAll(TObject*) { SelectBlock(TGridRect{FColOffset + 1, FRowOffset + 1, ColCount() - 1, RowCount() - 1}); }

void TNTabEd::PopupMenuClickSelectCol(TObject*) {
  const int32_t c = FPressedCell.X;
  // Only a data column's heading selects anything.
  if (c <= FColOffset || c >= ColCount()) return;
  SelectBlock(TGridRect{c, FRowOffset + 1, c, RowCount() - 1});
}

void TNTabEd::PopupMenuClickSelectRow(TObject*) {
  const int32_t r = FPressedCell.Y;
  if (r <= FRowOffset || r >= RowCount()) return;
  SelectBlock(TGridRect{FColOffset + 1, r, ColCount() - 1, r});
}

// Sets the selection, repaints at once and reports it, stopping if setting the selection freed the
// editor.
void TNTabEd::SelectBlock(const TGridRect& Block) {
  const TAlive alive(this);
  SetSelection(Block);
  if (alive.Gone()) return;
  PaintNow();
  ChangedSelection();
}

// ---------------------------------------------------------------- insert and delete

// Insert and Delete tell the table's change once (see EditTable); the inserted column or
// row is named "(...)".
void TNTabEd::PopupMenuClickInsertCol(TObject*) {
  const int32_t c = FPressedCell.X - FColOffset;
  // c must lie in 1..GetNrCols, so a press outside the data columns inserts nothing.
  if (c < 1 || c > GetNrCols()) return;
  const TAlive alive(this);
  EditTable([&] {
    InsertColumn(c);
    if (!alive.Gone()) Data->SetColName(c, "(...)");
    return true;
  });
}

void TNTabEd::PopupMenuClickInsertRow(TObject*) {
  const int32_t r = FPressedCell.Y - FRowOffset;
  if (r < 1 || r > GetNrRows()) return;
  const TAlive alive(this);
  EditTable([&] {
    InsertRow(r);
    if (!alive.Gone()) Data->SetRowName(r, "(...)");
    return true;
  });
}

void TNTabEd::PopupMenuClickDeleteCol(TObject*) {
  const TAlive alive(this);
  // Deletes the table column under the pressed heading and reports the change in setup.
  RemoveColumn(FPressedCell.X - FColOffset);
  if (!alive.Gone()) ChangedSetup();
}

void TNTabEd::PopupMenuClickDeleteRow(TObject*) {
  const TAlive alive(this);
  // Deletes the table row under the pressed heading and reports the change in setup.
  RemoveRow(FPressedCell.Y - FRowOffset);
  if (!alive.Gone()) ChangedSetup();
}

// ---------------------------------------------------------------- precision

void TNTabEd::PopupMenuClickPrecision(TObject*) {
  const int32_t c = FPressedCell.X - FColOffset;
  if (c < 1 || c > GetNrCols()) return;
  const int32_t d = GetDecPlaces(c);
  const TAlive alive(this);
  // Each click lowers the decimals by one and -1 wraps to 10, e.g. 2, 1, 0, -1, 10, 9; the menu
  // then reopens so the user can click again.
  SetDecPlaces(c, d == -1 ? 10 : d - 1);
  if (alive.Gone()) return;
  QueueHeadMenu();
  ChangedLayout();
}

// ---------------------------------------------------------------- heading editor

void TNTabEd::PopupMenuClickChangeID(TObject*) {
  const TGridCoord cell = FPressedCell;
  // In a column heading, row 0 holds the name and the other heading rows hold a numeric attribute
  // shown as text; row headings work the same way with column 0.
  const bool colHead = cell.X > FColOffset && cell.X < ColCount() && cell.Y >= 0 && cell.Y <= FRowOffset;
  const bool rowHead = cell.Y > FRowOffset && cell.Y < RowCount() && cell.X >= 0 && cell.X <= FColOffset;
  if (!FNameEd || !(colHead || rowHead)) return;
  std::string text;
  if (colHead) {
    const int32_t c = cell.X - FColOffset;
    text = cell.Y == 0 ? GetColName(c) : std::to_string(GetColAttrib(c));
  } else {
    const int32_t r = cell.Y - FRowOffset;
    text = cell.X == 0 ? GetRowName(r) : std::to_string(GetRowAttrib(r));
  }
  const TRect R = CellRect(cell.X, cell.Y);
  FNameEdCell = cell;
  const TAlive alive(this);
  // The editor opens 30 px right of the cell's left edge and 5 px below it, keeping its size.
  FNameEd->SetBounds(R.Left + 30, R.Bottom + 5, FNameEd->Width(), FNameEd->Height());
  FNameEd->SetText(text);
  FNameEd->Show();
  FNameEd->SetFocus();
  // FNameEdActive makes MouseDown ignore presses until Enter or Esc closes the editor.
  if (!alive.Gone()) FNameEdActive = true;
}

void TNTabEd::NameEdKeyPress(TObject*, char& Key) {
  // Enter applies and Esc discards; both are swallowed by setting Key to 0, and the text is cut to
  // 255 characters first.
  if (Key != '\r' && Key != 27) return;
  const bool apply = Key == '\r';
  Key = 0;
  const std::string text = FNameEd->Text().substr(0, 255);
  const TAlive alive(this);
  FNameEd->Hide();
  if (alive.Gone()) return;
  FNameEdActive = false;
  Invalidate();
  if (!apply) return;
  const TGridCoord cell = FNameEdCell;
  // Uses FNameEdCell, saved when the editor opened, with the same split into name and attribute as
  // PopupMenuClickChangeID.
  const bool colHead = cell.X > FColOffset && cell.Y <= FRowOffset;
  const bool isName = colHead ? cell.Y == 0 : cell.X == 0;
  if (isName) {
    if (colHead)
      Data->SetColName(cell.X - FColOffset, Utf8Truncate(text, DTNameLength));
    else
      Data->SetRowName(cell.Y - FRowOffset, Utf8Truncate(text, DTNameLength));
    if (alive.Gone()) return;
    PaintNow();
    ChangedHeading();
    return;
  }
  // An attribute: a number (comma or point), held to 0..255 and rounded.
  double v = 0;
  // Text that is not a finite number leaves the attribute unchanged; the editor is already closed
  // by then.
  if (!TryStrToFloat(StripLTBlanks(text), v, frDecimalComma | frFiniteOnly)) return;
  // E.g. "12,6" gives 12.6 and then 13, -4 gives 0, and 300 gives 255.
  const auto a = static_cast<uint8_t>(std::nearbyint(std::clamp(v, 0.0, 255.0)));
  if (colHead)
    SetColAttrib(cell.X - FColOffset, a);
  else
    SetRowAttrib(cell.Y - FRowOffset, a);
  if (!alive.Gone()) ChangedHeading();
}

// ---------------------------------------------------------------- comment editor

void TNTabEd::OpenCommentEditor() {
  // The memo covers the top rows right of column 0, 80 px high and at least 1 px wide;
  // FCommentMMActive makes MouseDown send presses to it.
  if (!FCommentMM) return;
  FCommentMMActive = true;
  InvalidateCell(0, 0);
  const int32_t w0 = TCustomGrid::ColWidths(0);
  FCommentMM->SetBounds(w0, 0, std::max(Width() - w0 - 20, 1), 80);
  FCommentMM->SetText(GetComment());
  FCommentMM->SetColor(clTeal);
  FCommentMM->Font()->SetColor(clWhite);
  FCommentMM->Show();
  FCommentMM->SetFocus();
}

// Apply is false for Esc and for a press on the corner cell, which then discards the memo's text.
void TNTabEd::CloseCommentEditor(bool Apply) {
  const TAlive alive(this);
  FCommentMM->Hide();
  if (alive.Gone()) return;
  FCommentMMActive = false;
  if (Apply) SetComment(FCommentMM->Text());
  if (!alive.Gone()) InvalidateCell(0, 0);
}

void TNTabEd::CommentMemoKeyPress(TObject*, char& Key) {
  // Enter closes the memo and applies its text, and Esc discards it; both keys are swallowed, so
  // Enter never reaches the memo.
  if (Key != '\r' && Key != 27) return;
  const bool apply = Key == '\r';
  Key = 0;
  CloseCommentEditor(apply);
}

}  // namespace qyr
