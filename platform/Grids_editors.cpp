// The in-place editors of the grid: the edit field over the current cell and the field
// with an ellipsis button or a drop-down pick list.
#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QScreen>

#include <algorithm>

#include "platform/Forms.h"
#include "platform/Grids.h"
#include "platform/QtControls.h"
#include "platform/QtGraphics.h"

namespace qyr {

namespace {

// The cast is unchecked, so W must be a QLineEdit; every caller in this file passes Edit().
QLineEdit* LineEditOf(QWidget* W) { return static_cast<QLineEdit*>(W); }

// A mask in the classic notation turned into Qt's: the element letters differ (0 is a
// required digit there, 9 here ...).  Literal positions are recorded so that EditText can
// leave them out when the mask says the literals are not saved.
struct MaskInfo {
  // Qt's input mask string, ending in ';' and the blank character; empty when the classic mask is
  // empty.
  std::string QtMask;
  // False only when the second field of the classic mask begins with '0'.
  bool SaveLiterals = true;
  // Elements and literals push one entry each, while '!', '>' and '<' push none, so an index here
  // matches a character position of the masked text.
  std::vector<bool> Literal;  // per character position of the text
};

// Example: "!99/99/0000;1;_" splits into "!99/99/0000", "1" and "_"; '!' is dropped, each 9
// becomes 0 and each 0 becomes 9, and '/' stays a literal, giving QtMask "00/00/9999;_" and
// Literal false,false,true,false,false,true,false,false,false,false. An empty mask keeps the
// defaults, and an empty QtMask clears Qt's input mask.
MaskInfo TranslateMask(const std::string& M) {
  MaskInfo info;
  if (M.empty()) return info;
  // The fields: mask ; save literals ; blank character (unescaped semicolons).
  std::vector<std::string> fields(1);
  // An escaped character keeps its backslash so that the element loop below reads it as a literal;
  // only the first two unescaped semicolons split, so any later one stays in the third field.
  for (size_t i = 0; i < M.size(); ++i) {
    if (M[i] == '\\' && i + 1 < M.size()) {
      fields.back() += M[i];
      fields.back() += M[++i];
    } else if (M[i] == ';' && fields.size() < 3) {
      fields.emplace_back();
    } else {
      fields.back() += M[i];
    }
  }
  // Only the first character of a field counts, and an empty field keeps the default.
  if (fields.size() >= 2 && !fields[1].empty()) info.SaveLiterals = fields[1][0] != '0';
  char blank = '_';
  if (fields.size() >= 3 && !fields[2].empty()) blank = fields[2][0];
  // Characters Qt reads as elements or meta characters; a literal that is one of them gets a
  // backslash in front.
  const std::string qtSpecial = "AaNnXx90Dd#HhBb><!\\;{}[]";
  std::string q;
  const std::string& m = fields[0];
  for (size_t i = 0; i < m.size(); ++i) {
    char c = m[i];
    auto literal = [&](char l) {
      if (qtSpecial.find(l) != std::string::npos) q += '\\';
      q += l;
      info.Literal.push_back(true);
    };
    switch (c) {
      // '!' has no counterpart in Qt's notation and is dropped without a Literal entry.
      case '!': break;
      // '><' (and '<>' below) turns case folding off, which Qt writes as '!'.
      case '>':
        if (i + 1 < m.size() && m[i + 1] == '<') {
          q += '!';
          ++i;
        } else {
          q += '>';
        }
        break;
      case '<':
        if (i + 1 < m.size() && m[i + 1] == '>') {
          q += '!';
          ++i;
        } else {
          q += '<';
        }
        break;
      // A backslash at the very end of the mask is dropped.
      case '\\':
        if (i + 1 < m.size()) literal(m[++i]);
        break;
      // The classic 0 is a required digit and becomes Qt's 9; the classic 9 is optional and
      // becomes Qt's 0.
      case '0': q += '9'; info.Literal.push_back(false); break;
      case '9': q += '0'; info.Literal.push_back(false); break;
      case 'L': q += 'A'; info.Literal.push_back(false); break;
      case 'l': q += 'a'; info.Literal.push_back(false); break;
      case 'A': q += 'N'; info.Literal.push_back(false); break;
      case 'a': q += 'n'; info.Literal.push_back(false); break;
      case 'C': q += 'X'; info.Literal.push_back(false); break;
      case 'c': q += 'x'; info.Literal.push_back(false); break;
      case '#': q += '#'; info.Literal.push_back(false); break;
      // '_' stands for a literal space.
      case '_': literal(' '); break;
      default: literal(c); break;
    }
  }
  // Qt takes the blank character after a semicolon at the end of the mask.
  q += ';';
  q += blank;
  info.QtMask = q;
  return info;
}

}  // namespace

// ---------------------------------------------------------------- TInplaceEdit

TInplaceEdit::TInplaceEdit(TComponent* AOwner) : TCustomEdit(AOwner) {
  SetBorderStyle(TBorderStyle::bsNone);
  SetTabStop(false);
  SetAutoSelect(false);
  // FGrid stays null when the owner is not a grid; the key and update methods then act as a plain
  // edit field or do nothing.
  if (auto* g = dynamic_cast<TCustomGrid*>(AOwner)) FGrid = g;
}

void TInplaceEdit::SetEditMask(const std::string& Value) {
  // An unchanged mask is not handed to Qt again, so cells sharing one mask do not set it over and
  // over.
  if (Value == FEditMask) return;
  FEditMask = Value;
  LineEditOf(Edit())->setInputMask(ToQString(TranslateMask(Value).QtMask));
}

// The mask is translated again on each call. Characters are walked as QString units to match the
// Literal positions; positions past the recorded mask are kept. Example: mask "99/99;0;_" and text
// "12/34" give "1234".
std::string TInplaceEdit::EditText() const {
  std::string t = Text();
  if (FEditMask.empty()) return t;
  MaskInfo info = TranslateMask(FEditMask);
  if (info.SaveLiterals) return t;
  QString q = ToQString(t), out;
  for (qsizetype i = 0; i < q.size(); ++i)
    if (i >= static_cast<qsizetype>(info.Literal.size()) || !info.Literal[static_cast<size_t>(i)]) out += q[i];
  return FromQString(out);
}

void TInplaceEdit::Deselect() {
  QLineEdit* e = LineEditOf(Edit());
  e->deselect();
  e->setCursorPosition(static_cast<int>(e->text().size()));
}

// An empty rectangle means the cell does not show: the field is hidden, and a focused field first
// passes the focus to the grid.
void TInplaceEdit::Move(const TRect& R) {
  // The focus moving and the bounds set raise handlers that may free the grid, and this
  // editor with it.
  const TAlive alive(this);
  if (R.Right <= R.Left || R.Bottom <= R.Top) {
    if (Visible()) {
      if (Focused() && FGrid) FGrid->SetFocus();
      if (alive.Gone()) return;
      SetVisible(false);
    }
    return;
  }
  SetBounds(R.Left, R.Top, R.Width(), R.Height());
  if (alive.Gone()) return;
  BoundsChanged();
  if (alive.Gone()) return;
  if (!Visible()) SetVisible(true);
  if (alive.Gone()) return;
  BringToFront();
}

// Exact comparison of the bounds, grid lines not included.
bool TInplaceEdit::PosEqual(const TRect& R) const { return BoundsRect() == R; }

void TInplaceEdit::UpdateLoc(const TRect& R) { Move(R); }

void TInplaceEdit::BoundsChanged() {}

// The mask is set before the text so that the text goes into a field that already has the cell's
// mask; clearing Modified afterwards lets UpdateText tell an untouched field from an edited one.
void TInplaceEdit::UpdateContents() {
  if (!FGrid) return;
  // The grid's OnGetEditMask and OnGetEditText may free the grid, and this editor with it.
  const TAlive alive(this);
  int32_t c = FGrid->Col(), r = FGrid->Row();
  const std::string mask = FGrid->GetEditMask(c, r);
  if (alive.Gone()) return;
  SetEditMask(mask);
  const std::string text = FGrid->GetEditText(c, r);
  if (alive.Gone()) return;
  SetText(text);
  if (alive.Gone()) return;
  // A mask fixes the length itself.
  SetMaxLength(FEditMask.empty() ? FGrid->GetEditLimit() : 0);
  SetModified(false);
}

uint32_t TInplaceEdit::GetDlgCode() const {
  // These flags make arrows, characters and all other keys come to KeyDown rather than to dialog
  // navigation; Tab only with goTabs.
  uint32_t r = DLGC_WANTARROWS | DLGC_WANTCHARS | DLGC_WANTALLKEYS;
  if (FGrid && FGrid->Options().Contains(TGridOption::goTabs)) r |= DLGC_WANTTAB;
  return r;
}

void TInplaceEdit::KeyDown(Word& Key, TShiftState Shift) {
  // The flag is cleared on every key so that only the character following a key that set it is
  // swallowed.
  FSwallowChar = false;
  if (!FGrid) {
    TCustomEdit::KeyDown(Key, Shift);
    return;
  }
  auto sendToGrid = [&] {
    FGrid->KeyDown(Key, Shift);
    // Zeroing Key keeps the field from also acting on a key the grid has handled.
    Key = 0;
  };
  QLineEdit* e = LineEditOf(Edit());
  int len = static_cast<int>(e->text().size());
  int selStart = e->hasSelectedText() ? e->selectionStart() : e->cursorPosition();
  int selStop = e->hasSelectedText() ? e->selectionEnd() : selStart;
  // leftSide: caret at 0 with no selection, or all text selected; rightSide: caret at the end, or
  // all selected. Example: text "abc", caret 3, no selection gives selStart = selStop = 3, so
  // rightSide is true and leftSide false.
  bool leftSide = selStart == 0 && (selStop == 0 || selStop == len);
  bool rightSide = (selStart == 0 || selStart == len) && selStop == len;
  // With goAlwaysShowEditor, Left, Right, Home and End at the ends of the text (or with Ctrl
  // anywhere) move the current cell instead of the caret.
  bool forward = FGrid->Options().Contains(TGridOption::goAlwaysShowEditor);
  bool ctrl = Shift.Contains(TShiftStateItem::ssCtrl);
  switch (Key) {
    case VK_UP:
    case VK_DOWN:
    case VK_PRIOR:
    case VK_NEXT:
    case VK_ESCAPE: sendToGrid(); break;
    case VK_INSERT:
      // Only a bare Insert goes to the grid; Shift+Insert and Ctrl+Insert stay with the field for
      // the clipboard.
      if (Shift.Empty()) sendToGrid();
      break;
    case VK_LEFT:
    case VK_HOME:
      if (forward && (ctrl || leftSide)) sendToGrid();
      break;
    case VK_RIGHT:
    case VK_END:
      if (forward && (ctrl || rightSide)) sendToGrid();
      break;
    case VK_TAB:
      if (!Shift.Contains(TShiftStateItem::ssAlt)) sendToGrid();
      break;
    case VK_DELETE:
      // Delete is dropped when the grid allows no changes.
      if (!FGrid->CanEditModify()) Key = 0;
      break;
    default: break;
  }
  if (Key != 0) {
    // The grid's OnKeyDown hears the editor's keys; freeing the grid frees the editor too.
    if (!RaiseEvent(FGrid, FGrid->OnKeyDown, FGrid, Key, Shift)) return;
    if (Key != 0) TCustomEdit::KeyDown(Key, Shift);
  }
}

void TInplaceEdit::KeyPress(char& Key) {
  if (FSwallowChar && (Key == '\r' || Key == 27)) {
    FSwallowChar = false;
    Key = 0;
    return;
  }
  if (!FGrid) {
    TCustomEdit::KeyPress(Key);
    return;
  }
  QLineEdit* e = LineEditOf(Edit());
  // Taken before the grid's KeyPress runs, since that handler may change the field.
  bool allSelected = e->hasSelectedText() && e->selectionStart() == 0 && e->selectedText().size() == e->text().size();
  const TAlive alive(this);
  FGrid->KeyPress(Key);
  if (alive.Gone()) return;
  unsigned char u = static_cast<unsigned char>(Key);
  // Printable ASCII the grid refuses is dropped with a beep; bytes from 128 up (parts of UTF-8
  // characters) skip this test.
  if (u >= 32 && u < 128 && !FGrid->CanEditAcceptKey(Key)) {
    Key = 0;
    MessageBeep(0);
  }
  switch (Key) {
    // Tab and Escape never reach the field as characters.
    case 9:
    case 27: Key = 0; break;
    // Enter toggles between selecting all and deselecting.
    case '\r':
      if (Visible()) {
        if (allSelected) Deselect();
        else SelectAll();
      }
      Key = 0;
      break;
    // Backspace (8), Ctrl+V (22) and Ctrl+X (24) change the text, so they are blocked when the
    // grid allows no changes.
    case 8:
    case 22:
    case 24:
      if (!FGrid->CanEditModify()) Key = 0;
      break;
    default:
      if (u >= 32 && !FGrid->CanEditModify()) Key = 0;
      break;
  }
  if (Key != 0) TCustomEdit::KeyPress(Key);
}

void TInplaceEdit::DoExit() {
  const TAlive alive(this);
  TCustomEdit::DoExit();
  // A hidden field, or one without a grid, has nothing to store.
  if (alive.Gone() || !FGrid || !Visible()) return;
  // The focus gone to the grid leaves the editor as it is (a press on the grid, the grid
  // closing the editor), unless Tab took it there (the grid is the only other control of the
  // form, or the one before the editor): the text is stored then, as on the way to any other
  // control, rather than left in an open editor without the focus.
  if (FGrid->Focused() && !FocusMovedByTab()) return;
  // With goAlwaysShowEditor the field stays open and only its text is stored; otherwise the grid's
  // HideEditor is called.
  if (FGrid->Options().Contains(TGridOption::goAlwaysShowEditor)) FGrid->UpdateText();
  else FGrid->HideEditor();
}

// ---------------------------------------------------------------- TInplaceEditList

TInplaceEditList::TInplaceEditList(TComponent* AOwner) : TInplaceEdit(AOwner), FPickList(std::make_unique<TStringList>()) {}

TInplaceEditList::~TInplaceEditList() {
  // The list is a top-level widget created without a Qt parent, so it is freed here.
  if (!FList) return;
  // Freed from the list's own click: Qt is still inside the list's functions.
  FList->hide();
  if (QtDispatchDepth() > 0)
    FList->deleteLater();
  else
    delete FList;
}

// An open list is closed without taking an item, since only esPickList shows one; the backing and
// layout are redone because ClientInsets depends on the style.
void TInplaceEditList::SetEditStyle(TEditStyle Value) {
  if (Value == FEditStyle) return;
  if (FListVisible) CloseUp(false);
  FEditStyle = Value;
  ResizeBacking();
  LayoutNative();
  if (Widget()) Widget()->update();
}

void TInplaceEditList::SetButtonWidth(int32_t Value) {
  // A negative width becomes 0, which reserves no space and makes PaintNonClient skip the button.
  FButtonWidth = std::max(0, Value);
  ResizeBacking();
  LayoutNative();
  if (Widget()) Widget()->update();
}

TRect TInplaceEditList::ClientInsets() const {
  TRect r = TInplaceEdit::ClientInsets();
  // The button takes FButtonWidth from the right of the client area, so the text never runs under
  // it.
  if (FEditStyle != TEditStyle::esSimple) r.Right += FButtonWidth;
  return r;
}

void TInplaceEditList::PaintNonClient(QPainter& P) {
  TInplaceEdit::PaintNonClient(P);
  if (FEditStyle == TEditStyle::esSimple || FButtonWidth <= 0) return;
  TRect ins = TInplaceEdit::ClientInsets();
  // Example: FWidth 100, insets of 1 on each side, FButtonWidth 16 and FHeight 24 give QRect(83,
  // 1, 16, 22).
  QRect b(FWidth - ins.Right - FButtonWidth, ins.Top, FButtonWidth, std::max(0, FHeight - ins.Top - ins.Bottom));
  P.fillRect(b, ToQColor(clBtnFace));
  // A raised face: light top and left edges, dark bottom and right edges.
  P.fillRect(QRect(b.left(), b.top(), b.width(), 1), ToQColor(clBtnHighlight));
  P.fillRect(QRect(b.left(), b.top(), 1, b.height()), ToQColor(clBtnHighlight));
  // QRect's bottom() and right() are the last row and column inside the rectangle, so the dark
  // edges lie within the button.
  P.fillRect(QRect(b.left(), b.bottom(), b.width(), 1), ToQColor(cl3DDkShadow));
  P.fillRect(QRect(b.right(), b.top(), 1, b.height()), ToQColor(cl3DDkShadow));
  QColor ink = ToQColor(clBtnText);
  int cx = b.left() + b.width() / 2, cy = b.top() + b.height() / 2;
  if (FEditStyle == TEditStyle::esEllipsis) {
    // Three 2x2 dots 3 pixels apart, their left edges at cx-4, cx-1 and cx+2.
    for (int k = -1; k <= 1; ++k) P.fillRect(QRect(cx + 3 * k - 1, cy, 2, 2), ink);
  } else {
    // A down arrow: rows 7, 5, 3 and 1 pixels wide.
    for (int k = 0; k < 4; ++k) P.fillRect(QRect(cx - 3 + k, cy - 2 + k, 7 - 2 * k, 1), ink);
  }
}

void TInplaceEditList::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  // X at or past ClientWidth lies on the button, which ClientInsets reserves on the right; the
  // press still reaches the base MouseDown unless it freed the editor.
  if (Button == TMouseButton::mbLeft && FEditStyle != TEditStyle::esSimple && X >= ClientWidth()) {
    const TAlive alive(this);
    if (FEditStyle == TEditStyle::esEllipsis) {
      DoEditButtonClick();
    } else if (FListVisible) {
      CloseUp(false);
    } else {
      DropDown();
    }
    if (alive.Gone()) return;
  }
  TInplaceEdit::MouseDown(Button, Shift, X, Y);
}

void TInplaceEditList::DoEditButtonClick() { (void)RaiseEvent(this, OnEditButtonClick, this); }

// FPickList is not cleared here or in DropDown, so the handler alone decides what the list holds.
void TInplaceEditList::DoGetPickListItems() {
  if (FGrid) (void)RaiseEvent(this, OnGetPickListItems, FGrid->Col(), FGrid->Row(), FPickList.get());
}

// -1 whenever the list is closed, even if a row is still current in the hidden widget.
int32_t TInplaceEditList::ItemIndex() const { return FList && FListVisible ? FList->currentRow() : -1; }

void TInplaceEditList::SetItemIndex(int32_t Value) {
  if (FList) FList->setCurrentRow(Value);
}

void TInplaceEditList::DropDown() {
  if (FListVisible || FEditStyle != TEditStyle::esPickList) return;
  const TAlive alive(this);
  // The handler runs before the list is built, so the items it leaves are the ones shown.
  DoGetPickListItems();
  if (alive.Gone()) return;
  if (!FList) {
    FList = new QListWidget(nullptr);
    // The list never takes the focus, so keys keep reaching the field, whose KeyDown moves, takes
    // or closes it.
    FList->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
    FList->setAttribute(Qt::WA_ShowWithoutActivating);
    FList->setFocusPolicy(Qt::NoFocus);
    QObject::connect(FList, &QListWidget::itemClicked, SignalReceiver(), [this](QListWidgetItem*) {
      CallFromQt(this, [&] { CloseUp(true); });
    });
  }
  FList->clear();
  for (int32_t i = 0; i < FPickList->Count(); ++i) FList->addItem(ToQString(FPickList->Get(i)));
  FList->setFont(ToQFont(*Font()));
  // Row height from the first row's hint, or the field's height when there is none.
  int rowH = FList->sizeHintForRow(0) > 0 ? FList->sizeHintForRow(0) : FHeight;
  // Between 1 and DropDownRows rows: 20 items with DropDownRows 8 show 8, no items still show 1.
  int rows = std::max(1, std::min(FDropDownRows, FPickList->Count()));
  // The list opens just below the field, as wide as the field but at least 40 pixels.
  QPoint g = Widget()->mapToGlobal(QPoint(0, FHeight));
  FList->setGeometry(g.x(), g.y(), std::max<int>(FWidth, 40), rows * rowH + 2 * FList->frameWidth());
  FList->setCurrentRow(FPickList->IndexOf(Text()));
  FList->show();
  FListVisible = true;
}

void TInplaceEditList::CloseUp(bool Accept) {
  if (!FListVisible) return;
  // The row is read before the list hides.
  int32_t idx = FList->currentRow();
  FList->hide();
  FListVisible = false;
  // Taking an item sets the text, marks it modified and hands it to the grid's UpdateText at once.
  if (Accept && idx >= 0 && idx < FPickList->Count()) {
    const TAlive alive(this);
    SetText(FPickList->Get(idx));
    if (alive.Gone()) return;
    SetModified(true);
    SelectAll();
    if (FGrid) FGrid->UpdateText();
  }
}

// Any open list is closed before the cell is reloaded; the edit style is asked last, so the button
// follows the new current cell.
void TInplaceEditList::UpdateContents() {
  if (FListVisible) CloseUp(false);
  const TAlive alive(this);
  TInplaceEdit::UpdateContents();
  if (alive.Gone()) return;
  if (FGrid) SetEditStyle(FGrid->GetEditStyle(FGrid->Col(), FGrid->Row()));
}

void TInplaceEditList::KeyDown(Word& Key, TShiftState Shift) {
  FSwallowChar = false;
  const TAlive alive(this);
  // Only Ctrl+Enter with no other modifier presses the ellipsis; FSwallowChar then eats the Enter
  // character that follows.
  if (FEditStyle == TEditStyle::esEllipsis && Key == VK_RETURN && Shift == TShiftState{TShiftStateItem::ssCtrl}) {
    Key = 0;
    FSwallowChar = true;
    DoEditButtonClick();
    return;
  }
  if (FEditStyle == TEditStyle::esPickList) {
    bool alt = Shift.Contains(TShiftStateItem::ssAlt);
    // Alt+Down or Alt+Up opens the list, or closes it taking the current item.
    if ((Key == VK_DOWN || Key == VK_UP) && alt) {
      Key = 0;
      if (FListVisible) CloseUp(true);
      else DropDown();
      return;
    }
    if (FListVisible && !alt) {
      // A page moves one row less than DropDownRows, at least 1: DropDownRows 8 pages by 7.
      int32_t n = FList->count(), cur = FList->currentRow(), page = std::max(1, FDropDownRows - 1);
      switch (Key) {
        case VK_RETURN:
        case VK_ESCAPE: {
          const bool accept = Key == VK_RETURN;
          Key = 0;
          FSwallowChar = true;
          CloseUp(accept);
          return;
        }
        case VK_DOWN: FList->setCurrentRow(std::min(n - 1, cur + 1)); Key = 0; return;
        case VK_UP: FList->setCurrentRow(std::max(0, cur - 1)); Key = 0; return;
        case VK_NEXT: FList->setCurrentRow(std::min(n - 1, cur + page)); Key = 0; return;
        case VK_PRIOR: FList->setCurrentRow(std::max(0, cur - page)); Key = 0; return;
        default: break;
      }
    }
  }
  bool swallow = FSwallowChar;
  TInplaceEdit::KeyDown(Key, Shift);
  if (alive.Gone()) return;
  FSwallowChar = FSwallowChar || swallow;
}

void TInplaceEditList::KeyPress(char& Key) { TInplaceEdit::KeyPress(Key); }

void TInplaceEditList::DoExit() {
  // The list is closed without taking an item before the field stores its text or is hidden.
  CloseUp(false);
  TInplaceEdit::DoExit();
}

}  // namespace qyr
