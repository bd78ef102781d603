// Controls hosted by QWidgets, painting through backing images, native widgets, drag and
// drop, and timers.
#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QCoreApplication>
#include <QChildEvent>
#include <QCloseEvent>
#include <QCursor>
#include <QPalette>
#include <QEnterEvent>
#include <QFocusEvent>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QResizeEvent>
#include <QTimer>
#include <QWheelEvent>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>

#include "platform/Forms.h"
#include "platform/Menus.h"
#include "platform/QtControls.h"
#include "platform/QtGraphics.h"
#include "platform/Rollback.h"
#include "platform/internal/LiveControls.h"
#include "platform/internal/OwnedRollback.h"

namespace qyr {

namespace {

TShiftState ShiftOfImpl(Qt::KeyboardModifiers mods, Qt::MouseButtons buttons) {
  TShiftState s;
  if (mods & Qt::ShiftModifier) s += TShiftStateItem::ssShift;
  if (mods & Qt::AltModifier) s += TShiftStateItem::ssAlt;
  if (mods & Qt::ControlModifier) s += TShiftStateItem::ssCtrl;
  if (buttons & Qt::LeftButton) s += TShiftStateItem::ssLeft;
  if (buttons & Qt::RightButton) s += TShiftStateItem::ssRight;
  if (buttons & Qt::MiddleButton) s += TShiftStateItem::ssMiddle;
  return s;
}

bool ButtonOfImpl(Qt::MouseButton b, TMouseButton& out) {
  switch (b) {
    case Qt::LeftButton: out = TMouseButton::mbLeft; return true;
    case Qt::RightButton: out = TMouseButton::mbRight; return true;
    case Qt::MiddleButton: out = TMouseButton::mbMiddle; return true;
    default: return false;
  }
}

// The virtual-key code of a Qt key (0 when there is none).
Word VirtualKeyOfImpl(int key, Qt::KeyboardModifiers mods) {
  if (key >= Qt::Key_A && key <= Qt::Key_Z) return static_cast<Word>('A' + (key - Qt::Key_A));
  if (key >= Qt::Key_0 && key <= Qt::Key_9) {
    if (mods & Qt::KeypadModifier) return static_cast<Word>(VK_NUMPAD0 + (key - Qt::Key_0));
    return static_cast<Word>('0' + (key - Qt::Key_0));
  }
  if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return static_cast<Word>(VK_F1 + (key - Qt::Key_F1));
  switch (key) {
    case Qt::Key_Backspace: return VK_BACK;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return VK_TAB;
    case Qt::Key_Clear: return VK_CLEAR;
    case Qt::Key_Return:
    case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Shift: return VK_SHIFT;
    case Qt::Key_Control: return VK_CONTROL;
    case Qt::Key_Alt: return VK_MENU;
    case Qt::Key_Pause: return VK_PAUSE;
    case Qt::Key_CapsLock: return VK_CAPITAL;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Space: return VK_SPACE;
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    case Qt::Key_End: return VK_END;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_Print: return VK_SNAPSHOT;
    case Qt::Key_Insert: return VK_INSERT;
    case Qt::Key_Delete: return VK_DELETE;
    case Qt::Key_Help: return VK_HELP;
    case Qt::Key_Meta: return VK_LWIN;
    case Qt::Key_Menu: return VK_APPS;
    case Qt::Key_NumLock: return VK_NUMLOCK;
    case Qt::Key_ScrollLock: return VK_SCROLL;
    case Qt::Key_Asterisk: return (mods & Qt::KeypadModifier) ? VK_MULTIPLY : Word('8');
    case Qt::Key_Plus: return (mods & Qt::KeypadModifier) ? VK_ADD : VK_OEM_PLUS;
    case Qt::Key_Minus: return (mods & Qt::KeypadModifier) ? VK_SUBTRACT : VK_OEM_MINUS;
    case Qt::Key_Period: return (mods & Qt::KeypadModifier) ? VK_DECIMAL : VK_OEM_PERIOD;
    case Qt::Key_Slash: return (mods & Qt::KeypadModifier) ? VK_DIVIDE : VK_OEM_2;
    case Qt::Key_Semicolon:
    case Qt::Key_Colon: return VK_OEM_1;
    case Qt::Key_Equal: return VK_OEM_PLUS;
    case Qt::Key_Comma:
    case Qt::Key_Less: return VK_OEM_COMMA;
    case Qt::Key_Underscore: return VK_OEM_MINUS;
    case Qt::Key_Greater: return VK_OEM_PERIOD;
    case Qt::Key_Question: return VK_OEM_2;
    case Qt::Key_QuoteLeft:
    case Qt::Key_AsciiTilde: return VK_OEM_3;
    case Qt::Key_BracketLeft:
    case Qt::Key_BraceLeft: return VK_OEM_4;
    case Qt::Key_Backslash:
    case Qt::Key_Bar: return VK_OEM_5;
    case Qt::Key_BracketRight:
    case Qt::Key_BraceRight: return VK_OEM_6;
    case Qt::Key_Apostrophe:
    case Qt::Key_QuoteDbl: return VK_OEM_7;
    // Shifted digits of a US keyboard report their digit key.
    case Qt::Key_Exclam: return '1';
    case Qt::Key_At: return '2';
    case Qt::Key_NumberSign: return '3';
    case Qt::Key_Dollar: return '4';
    case Qt::Key_Percent: return '5';
    case Qt::Key_AsciiCircum: return '6';
    case Qt::Key_Ampersand: return '7';
    case Qt::Key_ParenLeft: return '9';
    case Qt::Key_ParenRight: return '0';
    default: return 0;
  }
}

}  // namespace

TShiftState ShiftOf(Qt::KeyboardModifiers Mods, Qt::MouseButtons Buttons) { return ShiftOfImpl(Mods, Buttons); }
bool ButtonOf(Qt::MouseButton B, TMouseButton& Out) { return ButtonOfImpl(B, Out); }
Word VirtualKeyOf(int Key, Qt::KeyboardModifiers Mods) { return VirtualKeyOfImpl(Key, Mods); }

int QtKeyOf(Word Key) {
  if (Key >= 'A' && Key <= 'Z') return Qt::Key_A + (Key - 'A');
  if (Key >= '0' && Key <= '9') return Qt::Key_0 + (Key - '0');
  if (Key >= VK_NUMPAD0 && Key <= VK_NUMPAD9) return Qt::Key_0 + (Key - VK_NUMPAD0);
  if (Key >= VK_F1 && Key <= VK_F12) return Qt::Key_F1 + (Key - VK_F1);
  switch (Key) {
    case VK_BACK: return Qt::Key_Backspace;
    case VK_TAB: return Qt::Key_Tab;
    case VK_RETURN: return Qt::Key_Return;
    case VK_ESCAPE: return Qt::Key_Escape;
    case VK_SPACE: return Qt::Key_Space;
    case VK_PRIOR: return Qt::Key_PageUp;
    case VK_NEXT: return Qt::Key_PageDown;
    case VK_END: return Qt::Key_End;
    case VK_HOME: return Qt::Key_Home;
    case VK_LEFT: return Qt::Key_Left;
    case VK_UP: return Qt::Key_Up;
    case VK_RIGHT: return Qt::Key_Right;
    case VK_DOWN: return Qt::Key_Down;
    case VK_INSERT: return Qt::Key_Insert;
    case VK_DELETE: return Qt::Key_Delete;
    case VK_APPS: return Qt::Key_Menu;
    case VK_ADD: return Qt::Key_Plus;
    case VK_SUBTRACT: return Qt::Key_Minus;
    case VK_MULTIPLY: return Qt::Key_Asterisk;
    case VK_DIVIDE: return Qt::Key_Slash;
    case VK_OEM_PLUS: return Qt::Key_Equal;
    case VK_OEM_MINUS: return Qt::Key_Minus;
    case VK_OEM_COMMA: return Qt::Key_Comma;
    case VK_OEM_PERIOD: return Qt::Key_Period;
    default: return 0;
  }
}

int32_t& QtDispatchDepth() {
  static int32_t depth = 0;
  return depth;
}


bool& FocusMovedByArrow() {
  static bool flag = false;
  return flag;
}

bool& FocusMovedByTab() {
  static bool flag = false;
  return flag;
}

void ReportQtHandlerException(TObject* Sender) { Application()->HandleException(Sender); }

namespace {

template <class F>
void Guarded(TObject* Sender, F&& f) {
  CallFromQt(Sender, std::forward<F>(f));
}

// The dialog-code bit that claims a key (0: the key is no dialog key).
uint32_t DialogMaskOf(Word Key) {
  switch (Key) {
    case VK_TAB: return DLGC_WANTTAB;
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN: return DLGC_WANTARROWS;
    case VK_RETURN:
    case VK_EXECUTE:
    case VK_ESCAPE:
    case VK_CANCEL: return DLGC_WANTALLKEYS;
    default: return 0;
  }
}

// The form whose KeyPreview sees the keys of Control (nullptr when none does).
TForm* PreviewFormOf(TControl* Control) {
  TForm* f = GetParentForm(Control);
  return f && f->KeyPreview() && f != Control ? f : nullptr;
}

// What the key handling did with a key.
enum class TKeyUse {
  kuNone,      // the control and its widget go on with the key
  kuKeyDown,   // a handler set the key to 0: the widget does not see it, its characters still come
  kuConsumed,  // a shortcut or dialog key used it: no characters follow
};

// A key went down on Control: menu shortcuts, dialog keys the control does not claim,
// the form's preview and the control's KeyDown, in that order.  A handler that frees the
// control (or its form) ends the key there: it counts as used.
TKeyUse DeliverKeyDown(TWinControl* C, Word Key, TShiftState Shift) {
  if (Key == 0) return TKeyUse::kuNone;
  const TAlive alive(C);
  for (TControl* c = C; c; c = c->Parent())
    if (c->PopupMenu() && c->PopupMenu()->IsShortCut(Key, Shift)) return TKeyUse::kuConsumed;
  TForm* form = GetParentForm(C);
  if (form && form->IsShortCut(Key, Shift)) return TKeyUse::kuConsumed;
  bool alnum = (Key >= 'A' && Key <= 'Z') || (Key >= '0' && Key <= '9');
  if (alnum && form && Shift.Contains(TShiftStateItem::ssAlt) && form->DialogChar(static_cast<char>(Key)))
    return TKeyUse::kuConsumed;
  if (alive.Gone()) return TKeyUse::kuConsumed;
  uint32_t mask = DialogMaskOf(Key);
  bool plain = !Shift.Contains(TShiftStateItem::ssAlt);
  if (mask != 0 && plain && !(C->GetDlgCode() & mask) && form && form->DialogKey(Key, Shift)) return TKeyUse::kuConsumed;
  if (alive.Gone()) return TKeyUse::kuConsumed;
  if (TForm* preview = PreviewFormOf(C)) {
    preview->KeyDown(Key, Shift);
    if (alive.Gone()) return TKeyUse::kuConsumed;
    if (Key == 0) return TKeyUse::kuKeyDown;
  }
  C->KeyDown(Key, Shift);
  if (alive.Gone()) return TKeyUse::kuConsumed;
  if (Key == 0) return TKeyUse::kuKeyDown;
  if (Key == VK_APPS || (Key == VK_F10 && Shift.Contains(TShiftStateItem::ssShift))) {
    bool handled = false;
    for (TControl* c = C; c && !handled; c = c->Parent()) {
      c->DoContextPopup(TPoint(-1, -1), handled);
      if (alive.Gone()) return TKeyUse::kuConsumed;
    }
    if (handled) return TKeyUse::kuConsumed;
  }
  return TKeyUse::kuNone;
}

// Typed characters: the preview form's and the control's KeyPress, each may change or
// swallow (set to 0) the character.  Returns the characters left (none once a handler
// freed the control).
QByteArray DeliverKeyPress(TWinControl* C, const QByteArray& Text) {
  const TAlive alive(C);
  QByteArray out;
  for (char ch : Text) {
    if (TForm* preview = PreviewFormOf(C)) {
      preview->KeyPress(ch);
      if (alive.Gone()) return QByteArray();
      if (ch == 0) continue;
    }
    C->KeyPress(ch);
    if (alive.Gone()) return QByteArray();
    if (ch != 0) out.append(ch);
  }
  return out;
}

// True when the key was used (set to 0) or a handler freed the control.
bool DeliverKeyUp(TWinControl* C, Word Key, TShiftState Shift) {
  if (Key == 0) return false;
  const TAlive alive(C);
  if (TForm* preview = PreviewFormOf(C)) {
    preview->KeyUp(Key, Shift);
    if (Key == 0 || alive.Gone()) return true;
  }
  C->KeyUp(Key, Shift);
  return Key == 0 || alive.Gone();
}

// The focus went into Control: the control that had it before (on the same form) gets
// DoExit, then Control gets DoEnter.
void FocusEntered(TWinControl* C) {
  TForm* form = GetParentForm(C);
  if (!form) {
    C->DoEnter();
    return;
  }
  TWinControl* prev = form->FocusedControl();
  // The focus came back to the control that had it (its window active again, or the form
  // enabled again): no OnEnter, but the control shows the focus again.
  if (prev == C) {
    C->Invalidate();
    return;
  }
  form->SetFocusedControl(C);
  if (prev) {
    const TAlive alive(C);  // the form goes with it
    prev->DoExit();
    if (alive.Gone() || form->FocusedControl() != C) return;  // freed, or the handler moved the focus on
  }
  C->DoEnter();
}

// Opens the context menu of Control at Pos (client coordinates); a control that does
// not handle it passes the request to its parent.
void ContextPopupChain(TControl* C, TPoint Pos) {
  bool handled = false;
  while (C && !handled) {
    C->DoContextPopup(Pos, handled);  // a handler that frees C answers handled
    if (handled || !C->Parent()) break;
    Pos = C->ClientToParent(Pos);
    C = C->Parent();
  }
}

bool HasContextMenu(const TControl* C) {
  for (; C; C = C->Parent())
    if (C->PopupMenu() || C->OnContextPopup) return true;
  return false;
}

// Tab outside a form that the control does not claim moves the focus along Qt's chain.
bool QtMovesFocus(TControl* C, const QKeyEvent* K) {
  auto* w = dynamic_cast<TWinControl*>(C);
  if (!w || GetParentForm(w)) return false;
  if (K->key() != Qt::Key_Tab && K->key() != Qt::Key_Backtab) return false;
  if (K->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) return false;
  return !(w->GetDlgCode() & DLGC_WANTTAB);
}

}  // namespace

// ---------------------------------------------------------------- drag manager

// The one drag in progress: started by BeginDrag, moved by the mouse, ended by the
// release (drop), Escape or EndDrag.
class TDragManager {
 public:
  static TDragManager& Get() {
    static TDragManager m;
    return m;
  }
  bool Active() const { return FSource != nullptr; }
  bool Started() const { return FStarted; }
  TControl* Source() const { return FSource; }

  void Begin(TControl* Source, bool Immediate, int32_t Threshold) {
    if (FSource) return;
    FSource = Source;
    FStarted = false;
    FThreshold = Threshold < 0 ? 5 : Threshold;
    FStartPos = QCursor::pos();
    FTarget = nullptr;
    FObject = nullptr;
    if (Immediate) Start();
  }
  void Start() {
    if (FStarted || !FSource) return;
    FStarted = true;
    TDragObject* obj = nullptr;
    FSource->DoStartDrag(obj);
    if (!FSource) return;
    FOwnObject.reset();
    if (!obj) {
      FOwnObject = std::make_unique<TDragObject>(FSource);
      obj = FOwnObject.get();
    }
    FObject = obj;
    if (QWidget* w = FSource->Widget()) {
      w->grabMouse();
      ApplyCursorToWidget(w, FSource->DragCursor());
    }
  }
  // The mouse moved to Global (screen coordinates) while a button is held.
  void Move(QPoint Global) {
    if (!FSource) return;
    if (!FStarted) {
      if ((Global - FStartPos).manhattanLength() < FThreshold) return;
      Start();
      if (!FSource) return;
    }
    TControl* t = TargetAt(Global);
    if (t != FTarget) {
      if (FTarget) {
        Over(FTarget, Global, TDragState::dsDragLeave);
        if (!FSource) return;
        t = TargetAt(Global);  // the handler may have freed the next target
      }
      FTarget = t;
      if (FTarget) FAccepted = Over(FTarget, Global, TDragState::dsDragEnter);
    } else if (FTarget) {
      FAccepted = Over(FTarget, Global, TDragState::dsDragMove);
    }
    if (FSource && FSource->Widget())
      ApplyCursorToWidget(FSource->Widget(), FTarget && FAccepted ? FSource->DragCursor() : crNoDrop);
  }
  // Ends the drag at Global: a drop when the target accepts, else a cancel.  Every
  // handler on the way may free the source or the target: what is freed is left alone.
  void Finish(QPoint Global, bool Drop) {
    if (!FSource) return;
    TControl* src = FSource;
    bool started = FStarted;
    TControl* target = started ? TargetAt(Global) : nullptr;
    bool accept = false;
    const TAlive srcAlive(src);
    std::optional<TAlive> targetAlive;
    if (target) targetAlive.emplace(target);
    auto targetLive = [&] { return target && !targetAlive->Gone(); };
    if (started && target) {
      if (target != FTarget && FTarget) Over(FTarget, Global, TDragState::dsDragLeave);
      FTarget = targetLive() ? target : nullptr;
      if (FTarget) accept = Drop && Over(target, Global, TDragState::dsDragMove);
      if (FTarget) Over(FTarget, Global, TDragState::dsDragLeave);
    }
    // A source freed meanwhile was forgotten (with its drag object).
    TObject* source = FObject ? FObject->Source() : (srcAlive.Gone() ? nullptr : src);
    FSource = nullptr;
    FTarget = nullptr;
    FStarted = false;
    if (!srcAlive.Gone()) {
      if (QWidget* w = src->Widget()) {
        w->releaseMouse();
        ApplyCursorToWidget(w, src->Cursor());
      }
    }
    if (!started) return;
    TPoint p(0, 0);
    TObject* dropTarget = nullptr;
    std::unique_ptr<TDragObject> own = std::move(FOwnObject);
    TDragObject* object = FObject;
    FObject = nullptr;
    if (accept && targetLive()) {
      QPoint l = target->Widget()->mapFromGlobal(Global);
      TPoint o = target->ClientOrigin();
      p = TPoint(l.x() - o.X, l.y() - o.Y);
      if (object) object->FDropped = true;
      dropTarget = target;
      target->DragDrop(source, p.X, p.Y);
      if (!targetLive()) dropTarget = nullptr;
    } else if (object) {
      object->FCancelling = true;
    }
    if (!srcAlive.Gone()) src->DoEndDrag(dropTarget, p.X, p.Y);
  }
  // A control goes away: a drag it takes part in forgets it.
  void Forget(TControl* C) {
    if (FTarget == C) FTarget = nullptr;
    if (FSource == C) {
      FSource = nullptr;
      FStarted = false;
      FObject = nullptr;
      FOwnObject.reset();
    }
  }

 private:
  bool Over(TControl* T, QPoint Global, TDragState State) {
    QPoint l = T->Widget()->mapFromGlobal(Global);
    TPoint o = T->ClientOrigin();
    bool accept = false;
    TObject* source = FObject ? FObject->Source() : FSource;
    T->DragOver(source, l.x() - o.X, l.y() - o.Y, State, accept);
    return accept;
  }
  // The enabled control under a screen point (the innermost one).
  static TControl* TargetAt(QPoint Global) {
    const auto tops = QApplication::topLevelWidgets();
    for (QWidget* top : tops) {
      if (!top->isVisible()) continue;
      QPoint l = top->mapFromGlobal(Global);
      if (!top->rect().contains(l)) continue;
      QWidget* w = top->childAt(l);
      TControl* c = ControlOfWidget(w ? w : top);
      while (c && (!c->Enabled() || !c->Visible())) c = c->Parent();
      if (c) return c;
    }
    return nullptr;
  }
  TControl* FSource = nullptr;
  TControl* FTarget = nullptr;
  TDragObject* FObject = nullptr;
  std::unique_ptr<TDragObject> FOwnObject;
  bool FStarted = false;
  bool FAccepted = false;
  int32_t FThreshold = 5;
  QPoint FStartPos;
};

TObject* TDragObject::Source() const { return FControl; }

// ---------------------------------------------------------------- host widget

class TControlHost : public QWidget {
 public:
  explicit TControlHost(TControl* c) : QWidget(nullptr), c_(c) {
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
  }
  // Qt destroying the widget (directly or with its Qt parent) leaves the control a
  // fresh widget; the control deleting it has detached it first.
  ~TControlHost() override {
    if (TControl* c = c_) {
      c_ = nullptr;
      c->HostDestroyed(this);
    }
  }
  TControl* Control() const { return c_; }
  void Detach() { c_ = nullptr; }
  QSize sizeHint() const override {
    if (!c_) return QWidget::sizeHint();
    return QSize(c_->FPreferredSize.cx, c_->FPreferredSize.cy);
  }
  QSize minimumSizeHint() const override {
    if (!c_) return QWidget::minimumSizeHint();
    TControlStyle st = c_->ControlStyle();
    TSizeConstraints* k = c_->Constraints();
    // A layout may squeeze the control down to its constraints, never below its text.
    TSize text = c_->MinTextSize();
    return QSize(st.Contains(TControlStyleItem::csFixedWidth) ? c_->FPreferredSize.cx : std::max(k->MinWidth(), text.cx),
                 st.Contains(TControlStyleItem::csFixedHeight) ? c_->FPreferredSize.cy
                                                               : std::max(k->MinHeight(), text.cy));
  }
  // Tab (or Shift+Tab) along Qt's focus chain of the window.
  bool MoveFocus(bool Next) { return focusNextPrevChild(Next); }
  // A window's activation gives the focus back to the widget of the window that had it;
  // where none had it (or that one is hidden), Qt gives it to the first control of the
  // focus chain.  That pick is no move by the program or the user: the window notes the
  // latest one, as long as the focus has not been moved since.
  struct TActivationPick {
    uint32_t Count = 0;  // the picks so far
    bool Valid = false;  // the latest, with no move since
    QPointer<QWidget> From, To;
  };
  const TActivationPick& Pick() const { return pick_; }
  // Widget, of a window or inside one, took the focus for Reason.
  static void NoteFocusIn(const QWidget* Widget, Qt::FocusReason Reason) {
    auto* top = dynamic_cast<TControlHost*>(Widget->window());
    if (!top || Reason == Qt::PopupFocusReason) return;
    if (Reason != Qt::ActiveWindowFocusReason) {
      top->pick_.Valid = false;
    } else if (top->picking_) {
      ++top->pick_.Count;
      top->pick_.Valid = true;
      top->pick_.From = top->pickFrom_;
      top->pick_.To = top->focusWidget();
    }
    top->picking_ = false;
  }

 protected:
  TPoint Client(QPointF p) const {
    TPoint o = c_->ClientOrigin();
    QPoint q = p.toPoint();
    return TPoint(q.x() - o.X, q.y() - o.Y);
  }
  void paintEvent(QPaintEvent*) override {
    if (!c_) return;
    // A window moved to a screen of another resolution paints its picture afresh.
    if (const double r = c_->BackingPixelRatio(); c_->FSelfDrawn && r != 0 && r != devicePixelRatioF())
      c_->FNeedsPaint = true;
    // Qt asks for the picture (also of a control not shown, as grab does): it is painted.
    Guarded(c_, [&] {
      if (c_->FSelfDrawn && c_->FNeedsPaint) c_->PaintBacking();
    });
    if (!c_) return;
    QPainter p(this);
    TPoint o = c_->ClientOrigin();
    if (c_->FSelfDrawn) {
      c_->MakeBacking();
      p.drawImage(o.X, o.Y, *c_->FBacking);
    } else if (!c_->FTransparentBackground) {
      p.fillRect(rect(), ToQColor(c_->Color()));
    }
    c_->PaintNonClient(p);
    PaintFocusFrame(p);
  }
  // The dotted frame of a self-drawn control that has the focus and does not show it
  // itself: every other pixel of the frame inverted, so that it shows on any colours.
  void PaintFocusFrame(QPainter& p) {
    auto* w = dynamic_cast<TWinControl*>(c_);
    if (!w || !hasFocus()) return;
    TRect r = w->FocusFrame();
    if (r.Right - r.Left < 2 || r.Bottom - r.Top < 2) return;
    TPoint o = c_->ClientOrigin();
    r = TRect(r.Left + o.X, r.Top + o.Y, r.Right + o.X, r.Bottom + o.Y);
    p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    p.setPen(Qt::white);
    for (int32_t x = r.Left; x < r.Right; x += 2) {
      p.drawPoint(x, r.Top);
      p.drawPoint(x, r.Bottom - 1);
    }
    for (int32_t y = r.Top + 2; y < r.Bottom - 1; y += 2) {
      p.drawPoint(r.Left, y);
      p.drawPoint(r.Right - 1, y);
    }
  }
  void mousePressEvent(QMouseEvent* e) override {
    TMouseButton b;
    if (!c_ || !ButtonOf(e->button(), b)) return;
    TPoint pos = Client(e->position());
    TShiftState s = ShiftOf(e->modifiers(), e->buttons());
    Guarded(c_, [&] {
      if (b == TMouseButton::mbLeft) c_->FClicked = true;
      c_->MouseDown(b, s, pos.X, pos.Y);
      if (c_ && b == TMouseButton::mbLeft && c_->DragMode() == TDragMode::dmAutomatic && !TDragManager::Get().Active())
        c_->BeginDrag(false);
    });
  }
  void mouseDoubleClickEvent(QMouseEvent* e) override {
    TMouseButton b;
    if (!c_ || !ButtonOf(e->button(), b)) return;
    if (!c_->ControlStyle().Contains(TControlStyleItem::csDoubleClicks)) {
      mousePressEvent(e);
      return;
    }
    TPoint pos = Client(e->position());
    TShiftState s = ShiftOf(e->modifiers(), e->buttons() | e->button()) + TShiftStateItem::ssDouble;
    Guarded(c_, [&] {
      if (b == TMouseButton::mbLeft) c_->DblClick();
      if (c_) c_->MouseDown(b, s, pos.X, pos.Y);
    });
  }
  void mouseMoveEvent(QMouseEvent* e) override {
    if (!c_) return;
    auto& dm = TDragManager::Get();
    if (dm.Active() && dm.Source() == c_) {
      Guarded(c_, [&] { dm.Move(e->globalPosition().toPoint()); });
      if (!dm.Started()) {
        // Below the threshold the control still sees its moves.
      } else {
        return;
      }
    }
    if (!c_) return;
    TPoint pos = Client(e->position());
    TShiftState s = ShiftOf(e->modifiers(), e->buttons());
    Guarded(c_, [&] { c_->MouseMove(s, pos.X, pos.Y); });
    if (c_) HeldLeaveCheck(e, pos);
  }
  // Qt holds the leave event back while the held button grabs the mouse: a move out of
  // the client area with the left button down gives MouseLeave at once (and a move back
  // in MouseEnter), and the late leave of the released grab is then not given again.
  void HeldLeaveCheck(QMouseEvent* e, TPoint pos) {
    bool inside = c_->ClientRect().Contains(pos);
    if ((e->buttons() & Qt::LeftButton) && !inside && !heldLeft_) {
      heldLeft_ = true;
      Guarded(c_, [&] { c_->MouseLeave(); });
    } else if (heldLeft_ && inside) {
      heldLeft_ = false;
      Guarded(c_, [&] { c_->MouseEnter(); });
    }
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    TMouseButton b;
    if (!c_ || !ButtonOf(e->button(), b)) return;
    auto& dm = TDragManager::Get();
    if (dm.Active() && dm.Source() == c_ && dm.Started()) {
      c_->FClicked = false;
      Guarded(c_, [&] { dm.Finish(e->globalPosition().toPoint(), true); });
      return;
    }
    if (dm.Active() && dm.Source() == c_) Guarded(c_, [&] { dm.Finish(e->globalPosition().toPoint(), false); });
    if (!c_) return;
    TPoint pos = Client(e->position());
    TShiftState s = ShiftOf(e->modifiers(), e->buttons());
    Guarded(c_, [&] {
      // A click is a left press and release inside the control.
      if (b == TMouseButton::mbLeft && c_->FClicked) {
        c_->FClicked = false;
        if (rect().contains(e->position().toPoint()) && c_->ControlStyle().Contains(TControlStyleItem::csClickEvents))
          c_->Click();
      }
      if (c_) c_->MouseUp(b, s, pos.X, pos.Y);
      if (c_ && b == TMouseButton::mbRight && rect().contains(e->position().toPoint())) ContextPopupChain(c_, pos);
    });
  }
  void wheelEvent(QWheelEvent* e) override {
    if (!c_) return;
    QPoint g = e->globalPosition().toPoint();
    bool handled = false;
    Guarded(c_, [&] {
      handled = c_->DoMouseWheel(ShiftOf(e->modifiers(), e->buttons()), e->angleDelta().y(), TPoint(g.x(), g.y()));
    });
    e->setAccepted(handled);
  }
  void enterEvent(QEnterEvent*) override {
    if (heldLeft_) {
      heldLeft_ = false;
      return;
    }
    if (c_) Guarded(c_, [&] { c_->MouseEnter(); });
  }
  void leaveEvent(QEvent*) override {
    if (heldLeft_) {
      heldLeft_ = false;
      return;
    }
    if (c_) Guarded(c_, [&] { c_->MouseLeave(); });
  }
  void keyPressEvent(QKeyEvent* e) override {
    auto* w = dynamic_cast<TWinControl*>(c_);
    if (!w) return;
    TShiftState s = ShiftOf(e->modifiers(), QApplication::mouseButtons());
    if (e->key() == Qt::Key_Backtab) s += TShiftStateItem::ssShift;  // Shift+Tab
    Word key = VirtualKeyOf(e->key(), e->modifiers());
    QByteArray text = e->text().toUtf8();
    auto& dm = TDragManager::Get();
    if (key == VK_ESCAPE && dm.Active() && dm.Started()) {
      Guarded(c_, [&] { dm.Finish(QCursor::pos(), false); });
      return;
    }
    Guarded(c_, [&] {
      if (DeliverKeyDown(w, key, s) == TKeyUse::kuConsumed) return;
      DeliverKeyPress(w, text);
    });
  }
  void keyReleaseEvent(QKeyEvent* e) override {
    auto* w = dynamic_cast<TWinControl*>(c_);
    if (!w) return;
    TShiftState s = ShiftOf(e->modifiers(), QApplication::mouseButtons());
    Word key = VirtualKeyOf(e->key(), e->modifiers());
    Guarded(c_, [&] { DeliverKeyUp(w, key, s); });
  }
  void focusInEvent(QFocusEvent* e) override {
    NoteFocusIn(this, e->reason());
    if (auto w = dynamic_cast<TWinControl*>(c_); w && w->FocusFrame().Width() > 0) update();
    if (e->reason() == Qt::PopupFocusReason) return;
    if (auto w = dynamic_cast<TWinControl*>(c_)) Guarded(c_, [&] { FocusEntered(w); });
  }
  void focusOutEvent(QFocusEvent* e) override {
    if (auto w = dynamic_cast<TWinControl*>(c_); w && w->FocusFrame().Width() > 0) update();
    if (e->reason() == Qt::PopupFocusReason || e->reason() == Qt::ActiveWindowFocusReason) return;
    // On a form the next control's focus-in reports the exit; a control without a form
    // reports it here.
    if (auto w = dynamic_cast<TWinControl*>(c_); w && !GetParentForm(w)) Guarded(c_, [&] { w->DoExit(); });
  }
  bool event(QEvent* e) override {
    if (c_ && isWindow() && (e->type() == QEvent::WindowActivate || e->type() == QEvent::WindowDeactivate)) {
      bool on = e->type() == QEvent::WindowActivate;
      Guarded(c_, [&] { c_->HostActivated(on); });
      // Qt gives the focus after every window has its activation (and OnActivate ran).
      QWidget* f = focusWidget();
      picking_ = on && (!f || !f->isVisible());
      pickFrom_ = f;
    }
    // A deferred deletion deletes this widget inside QObject::event: touch nothing after it.
    if (e->type() == QEvent::DeferredDelete) return QWidget::event(e);
    if (e->type() == QEvent::Polish && c_) c_->UpdateSizePolicy();
    // Tab reaches the control's key handling, which decides whether it moves the focus.
    // Outside a form Qt moves it, unless the control claims Tab.
    if (e->type() == QEvent::KeyPress && c_) {
      auto* k = static_cast<QKeyEvent*>(e);
      if ((k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) && !QtMovesFocus(c_, k)) {
        ++QtDispatchDepth();
        keyPressEvent(k);
        --QtDispatchDepth();
        return true;
      }
    }
    ++QtDispatchDepth();
    bool r = QWidget::event(e);
    --QtDispatchDepth();
    return r;
  }

 protected:
  void closeEvent(QCloseEvent* e) override {
    bool accept = true;
    if (c_) Guarded(c_, [&] { accept = c_->HostCloseQuery(); });
    e->setAccepted(accept);
  }
  // A window, or a widget Qt places (no parent control), reports its geometry to the
  // control.  Both events report the whole geometry the widget has now: Qt places a
  // hidden widget at once but sends the move and the resize only when it shows it, one
  // after the other, and a move taken with the control's old size would put that size
  // back on the widget before its resize is sent.
  bool PlacedByQt() const { return c_ && (isWindow() || !c_->FParent); }
  void ReportGeometry() {
    if (PlacedByQt() && !c_->FPlacingHost) Guarded(c_, [&] { c_->HostGeometryChanged(x(), y(), width(), height()); });
  }
  void resizeEvent(QResizeEvent*) override { ReportGeometry(); }
  void moveEvent(QMoveEvent*) override { ReportGeometry(); }
  // Forms create their windows themselves when shown.
  void showEvent(QShowEvent*) override {
    if (c_ && !c_->FParent && !dynamic_cast<TForm*>(c_)) Guarded(c_, [&] { c_->HostShownByQt(); });
  }

 private:
  TControl* c_;
  bool heldLeft_ = false;
  // Activated: Qt picks the control that gets the focus, from pickFrom_.
  bool picking_ = false;
  QPointer<QWidget> pickFrom_;
  TActivationPick pick_;
};

TControl* ControlOfWidget(const QWidget* Widget) {
  for (const QWidget* w = Widget; w; w = w->parentWidget())
    if (auto h = dynamic_cast<const TControlHost*>(w)) return h->Control();
  return nullptr;
}

// ---------------------------------------------------------------- native widgets

// Passes the events of a native widget (and of the widgets inside it) through the
// handlers of the control that hosts it.
class TNativeBridge : public QObject {
 public:
  TNativeBridge(TWinControl* c, QWidget* host) : QObject(host), c_(c), host_(host) {}
  void Detach() { c_ = nullptr; }
  void Rehost(QWidget* host) {
    setParent(host);
    host_ = host;
  }
  void Watch(QWidget* w) {
    w->installEventFilter(this);
    for (QObject* o : w->children())
      if (auto* cw = qobject_cast<QWidget*>(o)) Watch(cw);
  }
  bool Forwarding() const { return forwarding_; }

 protected:
  bool eventFilter(QObject* obj, QEvent* e) override {
    auto* w = qobject_cast<QWidget*>(obj);
    if (!c_ || !w || forwarding_) return false;
    if (e->type() == QEvent::ChildAdded) {
      if (auto* cw = qobject_cast<QWidget*>(static_cast<QChildEvent*>(e)->child())) Watch(cw);
      return false;
    }
    // Popups of the widget (a combo box's list) are windows of their own.
    if (w->window() != host_->window()) return false;
    ++QtDispatchDepth();
    bool r = Handle(w, e);
    --QtDispatchDepth();
    return r;
  }

 private:
  TPoint Client(QWidget* w, QPointF p) const {
    QPoint h = w->mapTo(host_, p.toPoint());
    TPoint o = c_->ClientOrigin();
    return TPoint(h.x() - o.X, h.y() - o.Y);
  }
  bool Handle(QWidget* w, QEvent* e) {
    QPointer<QObject> alive(host_);
    auto gone = [&] { return !c_ || !alive; };
    switch (e->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonDblClick:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseMove: {
        auto* m = static_cast<QMouseEvent*>(e);
        TPoint p = Client(w, m->position());
        TMouseButton b = TMouseButton::mbLeft;
        bool hasButton = ButtonOf(m->button(), b);
        TShiftState s = ShiftOf(m->modifiers(), m->buttons());
        Guarded(c_, [&] {
          if (e->type() == QEvent::MouseMove) {
            c_->MouseMove(s, p.X, p.Y);
          } else if (e->type() == QEvent::MouseButtonPress && hasButton) {
            c_->MouseDown(b, s, p.X, p.Y);
          } else if (e->type() == QEvent::MouseButtonDblClick && hasButton) {
            if (b == TMouseButton::mbLeft) c_->DblClick();
            if (c_) c_->MouseDown(b, s + TShiftStateItem::ssDouble + TShiftStateItem::ssLeft, p.X, p.Y);
          } else if (e->type() == QEvent::MouseButtonRelease && hasButton) {
            c_->MouseUp(b, s, p.X, p.Y);
            if (c_ && b == TMouseButton::mbRight && HasContextMenu(c_)) ContextPopupChain(c_, p);
          }
        });
        return gone();
      }
      case QEvent::ContextMenu:
        // The library's popup menu replaces the widget's own one.
        return gone() || HasContextMenu(c_);
      case QEvent::KeyPress: {
        auto* k = static_cast<QKeyEvent*>(e);
        if (QtMovesFocus(c_, k)) return false;
        TShiftState s = ShiftOf(k->modifiers(), QApplication::mouseButtons());
        if (k->key() == Qt::Key_Backtab) s += TShiftStateItem::ssShift;  // Shift+Tab
        Word key = VirtualKeyOf(k->key(), k->modifiers());
        QByteArray text = k->text().toUtf8();
        TKeyUse use = TKeyUse::kuNone;
        QByteArray left;
        Guarded(c_, [&] {
          use = DeliverKeyDown(c_, key, s);
          if (use != TKeyUse::kuConsumed) left = DeliverKeyPress(c_, text);
        });
        if (use == TKeyUse::kuConsumed || gone()) return true;
        if (use == TKeyUse::kuNone && left == text) return false;
        // Characters swallowed in KeyPress take their key with them (Enter, Tab and
        // Backspace act through their characters).
        if (left.isEmpty() && (use == TKeyUse::kuKeyDown || !text.isEmpty())) return true;
        // The widget sees the key with the characters left, or only the characters when
        // its key was swallowed.
        QKeyEvent changed(k->type(), use == TKeyUse::kuKeyDown ? int(Qt::Key_unknown) : k->key(),
                          use == TKeyUse::kuKeyDown ? Qt::NoModifier : k->modifiers(), QString::fromUtf8(left),
                          k->isAutoRepeat(), k->count());
        const TRollback forwarding(forwarding_, true);
        QCoreApplication::sendEvent(w, &changed);
        return true;
      }
      case QEvent::KeyRelease: {
        auto* k = static_cast<QKeyEvent*>(e);
        TShiftState s = ShiftOf(k->modifiers(), QApplication::mouseButtons());
        Word key = VirtualKeyOf(k->key(), k->modifiers());
        bool used = false;
        Guarded(c_, [&] { used = DeliverKeyUp(c_, key, s); });
        return used || gone();
      }
      case QEvent::FocusIn: {
        auto* f = static_cast<QFocusEvent*>(e);
        // Qt's styles draw the focus mark of a widget (a combo box's frame, the current
        // tab) only in a window the keyboard moved the focus in; a control shows it
        // whichever way the focus came.
        w->window()->setAttribute(Qt::WA_KeyboardFocusChange);
        TControlHost::NoteFocusIn(w, f->reason());
        if (f->reason() != Qt::PopupFocusReason) Guarded(c_, [&] { FocusEntered(c_); });
        return false;
      }
      case QEvent::FocusOut: {
        auto* f = static_cast<QFocusEvent*>(e);
        if (f->reason() != Qt::PopupFocusReason && f->reason() != Qt::ActiveWindowFocusReason && !GetParentForm(c_))
          Guarded(c_, [&] { c_->DoExit(); });
        return false;
      }
      case QEvent::Wheel: {
        auto* wh = static_cast<QWheelEvent*>(e);
        QPoint g = wh->globalPosition().toPoint();
        bool handled = false;
        Guarded(c_, [&] {
          handled = c_->DoMouseWheel(ShiftOf(wh->modifiers(), wh->buttons()), wh->angleDelta().y(), TPoint(g.x(), g.y()));
        });
        return handled || gone();
      }
      default: return false;
    }
  }
  TWinControl* c_;
  QWidget* host_;
  bool forwarding_ = false;
};

// ---------------------------------------------------------------- TSizeConstraints

void TSizeConstraints::SetMinWidth(int32_t Value) {
  if (Value == FMinWidth) return;
  FMinWidth = std::max(0, Value);
  if (FMaxWidth > 0 && FMaxWidth < FMinWidth) FMaxWidth = FMinWidth;
  Changed();
}
void TSizeConstraints::SetMinHeight(int32_t Value) {
  if (Value == FMinHeight) return;
  FMinHeight = std::max(0, Value);
  if (FMaxHeight > 0 && FMaxHeight < FMinHeight) FMaxHeight = FMinHeight;
  Changed();
}
void TSizeConstraints::SetMaxWidth(int32_t Value) {
  if (Value == FMaxWidth) return;
  FMaxWidth = std::max(0, Value);
  if (FMaxWidth > 0 && FMinWidth > FMaxWidth) FMinWidth = FMaxWidth;
  Changed();
}
void TSizeConstraints::SetMaxHeight(int32_t Value) {
  if (Value == FMaxHeight) return;
  FMaxHeight = std::max(0, Value);
  if (FMaxHeight > 0 && FMinHeight > FMaxHeight) FMinHeight = FMaxHeight;
  Changed();
}
void TSizeConstraints::Assign(const TPersistent* Source) {
  if (auto s = dynamic_cast<const TSizeConstraints*>(Source)) {
    FMinWidth = s->FMinWidth;
    FMinHeight = s->FMinHeight;
    FMaxWidth = s->FMaxWidth;
    FMaxHeight = s->FMaxHeight;
    Changed();
    return;
  }
  TPersistent::Assign(Source);
}
void TSizeConstraints::Changed() { NotifyChange(this); }

// ---------------------------------------------------------------- TControl

namespace {

// The size W x H within the control's constraints, which OnConstrainedResize may adjust.
// False when the handler freed the control.
[[nodiscard]] bool Constrain(TControl* C, int32_t& W, int32_t& H) {
  const TSizeConstraints* k = C->Constraints();
  int32_t minW = k->MinWidth(), minH = k->MinHeight();
  int32_t maxW = k->MaxWidth(), maxH = k->MaxHeight();
  if (!RaiseEvent(C, C->OnConstrainedResize, C, minW, minH, maxW, maxH)) return false;
  if (maxW > 0) W = std::min(W, maxW);
  if (maxH > 0) H = std::min(H, maxH);
  W = std::max({W, minW, 0});
  H = std::max({H, minH, 0});
  return true;
}

QAccessible::Role QtRoleOf(TAccessibleRole Role) {
  switch (Role) {
    case TAccessibleRole::arGroup: return QAccessible::Grouping;
    case TAccessibleRole::arButton: return QAccessible::Button;
    case TAccessibleRole::arEdit: return QAccessible::EditableText;
    case TAccessibleRole::arCheckBox: return QAccessible::CheckBox;
    case TAccessibleRole::arRadioButton: return QAccessible::RadioButton;
    case TAccessibleRole::arComboBox: return QAccessible::ComboBox;
    case TAccessibleRole::arList: return QAccessible::List;
    case TAccessibleRole::arTable: return QAccessible::Table;
    case TAccessibleRole::arTree: return QAccessible::Tree;
    case TAccessibleRole::arLabel: return QAccessible::StaticText;
    case TAccessibleRole::arGraphic: break;
  }
  return QAccessible::Graphic;
}

// Screen readers and test tools see the widget of a control with the control's role.
QAccessibleInterface* ControlAccessible(const QString&, QObject* Object) {
  auto* host = dynamic_cast<TControlHost*>(Object);
  if (!host || !host->Control()) return nullptr;
  return new QAccessibleWidget(host, QtRoleOf(host->Control()->AccessibleRole()));
}

}  // namespace

TControl::TControl(TComponent* AOwner)
    : TComponent(AOwner), FFont(std::make_unique<TFont>()), FBacking(std::make_unique<QImage>()),
      FCanvas(std::make_unique<TCanvas>()), FConstraints(std::make_unique<TSizeConstraints>()) {
  if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
    throw EComponentError("Controls need an application object (QApplication)");
  static const bool accessible = (QAccessible::installFactory(&ControlAccessible), true);
  (void)accessible;
  FHost = new TControlHost(this);
  FCanvas->SetImage(FBacking.get());
  // The control owns its font and constraints and watches them apart from their OnChange,
  // which is the program's.
  FFont->ChangeWatchers.Watch(this, [this](TObject*) {
    if (!FSettingParentFont) FParentFont = false;
    FontChanged();
  });
  // New constraints take effect on the present size at once (last: OnResize may free the
  // control).
  FConstraints->ChangeWatchers.Watch(this, [this](TObject*) {
    int32_t w = FWidth, h = FHeight;
    if (!Constrain(this, w, h)) return;
    UpdateSizePolicy();
    SetBounds(FLeft, FTop, w, h);
  });
}

TControl::~TControl() {
  Destroying();
  // No more events reach a control that is going away, nor signals of its Qt widgets.
  FSignalReceiver.reset();
  if (FHost) FHost->Detach();
  TDragManager::Get().Forget(this);
  for (int32_t i = 0; i < Screen()->FormCount(); ++i)
    if (Screen()->Forms(i)->FocusedControl() == this) Screen()->Forms(i)->SetFocusedControl(nullptr);
  FTimers.reset();
  SetParent(nullptr);
  // The popup menu hears of this control going (its free notice), as everyone it told.
  if (FHost) {
    FHost->Detach();
    if (QtDispatchDepth() > 0) {
      // Destroyed from an event handler (a click that frees the form): Qt may still be
      // inside a function of this widget (or painting the window), so it stays in its
      // place, hidden, and goes once Qt has returned.
      FHost->hide();
      FHost->deleteLater();
    } else {
      delete FHost;
    }
    FHost = nullptr;
  }
}

QWidget* TControl::Widget() const { return FHost; }

QObject* TControl::SignalReceiver() const {
  if (!FSignalReceiver) FSignalReceiver = std::make_unique<QObject>();
  return FSignalReceiver.get();
}

void TControl::SetName(const std::string& NewName) {
  TComponent::SetName(NewName);
  if (FHost) FHost->setObjectName(ToQString(Name()));
  UpdateAccessibleName();
}

TAccessibleRole TControl::AccessibleRole() const {
  return FControlStyle.Contains(TControlStyleItem::csAcceptsControls) ? TAccessibleRole::arGroup
                                                                       : TAccessibleRole::arGraphic;
}

TSize TControl::MinTextSize() const { return TSize{0, 0}; }

void TControl::UpdateAccessibleName() {
  if (!FHost) return;
  TAccessibleRole r = AccessibleRole();
  bool captioned = r == TAccessibleRole::arButton || r == TAccessibleRole::arCheckBox ||
                   r == TAccessibleRole::arRadioButton || r == TAccessibleRole::arLabel;
  QString name = ToQString(captioned && !FText.empty() ? StripHotkey(FText) : Name());
  FHost->setAccessibleName(name);
  if (auto w = dynamic_cast<TWinControl*>(this); w && w->FNative) w->FNative->setAccessibleName(name);
}

void TControl::SetControlStyle(TControlStyle Value) {
  FControlStyle = Value;
  UpdateSizePolicy();
}

void TControl::UpdateSizePolicy() {
  if (!FHost) return;
  auto policy = [&](TControlStyleItem Fixed) {
    return FControlStyle.Contains(Fixed) ? QSizePolicy::Fixed : QSizePolicy::Preferred;
  };
  QSizePolicy p(policy(TControlStyleItem::csFixedWidth), policy(TControlStyleItem::csFixedHeight));
  if (FHost->sizePolicy() != p) FHost->setSizePolicy(p);
  FHost->updateGeometry();
}

void TControl::HostShownByQt() {
  const TAlive alive(this);
  FQtHosted = true;
  if (auto w = dynamic_cast<TWinControl*>(this)) w->CreateHandle();
  if (alive.Gone()) return;
  HostGeometryChanged(FHost->x(), FHost->y(), FHost->width(), FHost->height());
  if (alive.Gone()) return;
  Invalidate();
}

bool TControl::InQtContainer() const { return !FParent && FHost && FHost->parentWidget(); }

void TControl::HostDestroyed(TControlHost* Old) {
  auto* fresh = new TControlHost(this);
  fresh->setObjectName(Old->objectName());
  fresh->setAccessibleName(Old->accessibleName());
  fresh->setToolTip(Old->toolTip());
  if (Old->testAttribute(Qt::WA_SetCursor)) fresh->setCursor(Old->cursor());
  fresh->setAttribute(Qt::WA_OpaquePaintEvent, Old->testAttribute(Qt::WA_OpaquePaintEvent));
  fresh->setFocusPolicy(Old->focusPolicy());
  fresh->setSizePolicy(Old->sizePolicy());
  fresh->setEnabled(FEnabled);
  if (Old->isWindow()) {
    fresh->setWindowFlags(Old->windowFlags());
    fresh->setWindowTitle(Old->windowTitle());
    fresh->setMinimumSize(Old->minimumSize());
    fresh->setMaximumSize(Old->maximumSize());
  }
  // The child widgets (child controls, the native widget, the menu bar) and helper
  // objects move to the fresh widget before Qt deletes the old one's children.
  QWidget* proxy = Old->focusProxy();
  const QObjectList kids = Old->children();
  for (QObject* o : kids) {
    if (auto* w = qobject_cast<QWidget*>(o)) {
      bool hidden = w->isHidden();
      w->setParent(fresh, w->windowFlags());
      if (!hidden) w->show();
    } else {
      o->setParent(fresh);
    }
  }
  if (proxy) fresh->setFocusProxy(proxy);
  FHost = fresh;
  auto* self = dynamic_cast<TWinControl*>(this);
  if (self && self->FBridge) self->FBridge->Rehost(fresh);
  FQtHosted = false;
  // The window is gone, as after DestroyWnd: a control inside a parent control stays there
  // hidden; a form is hidden.
  const bool window = Old->isWindow();
  Guarded(this, [&] {
    const TAlive alive(this);
    if (FParent) {
      fresh->setParent(FParent->FHost);
      fresh->hide();
      UpdateHostGeometry();
    }
    if (self) self->DestroyHandle();
    if (!alive.Gone() && FVisible && (FParent || window)) SetVisible(false);
  });
}
QImage& TControl::BackingImage() const {
  FBackingReached = true;
  MakeBacking();
  return *FBacking;
}

TCanvas* TControl::ControlCanvas() const {
  FBackingReached = true;
  MakeBacking();
  return FCanvas.get();
}

void TControl::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation == TOperation::opRemove && AComponent == FPopupMenu) FPopupMenu = nullptr;
}

void TControl::HostGeometryChanged(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) {
  if (ALeft == FLeft && ATop == FTop && AWidth == FWidth && AHeight == FHeight) return;
  const TAlive alive(this);
  {
    // A size from Qt is no size the program asked for: the widget's sizeHint stays.
    // A handler may free the control (and throw): the flag is put back only while it lives.
    const detail::TOwnedRollback<bool> sizing(this, FQtSizing, true);
    SetBounds(ALeft, ATop, AWidth, AHeight);
  }
  // A control that kept another size (its constraints, OnCanResize, a smallest size of its
  // own) has its widget in a Qt container show exactly its bounds.
  if (!alive.Gone() && FHost && !FHost->isWindow() && FHost->geometry() != QRect(FLeft, FTop, FWidth, FHeight))
    UpdateHostGeometry();
}

bool TControl::CanResize(int32_t& NewWidth, int32_t& NewHeight) {
  bool resize = true;
  // A handler that frees the control is asked no more: the size stays (the caller checks).
  if (!RaiseEvent(this, OnCanResize, this, NewWidth, NewHeight, resize)) return false;
  return resize;
}

void TControl::SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) {
  const TAlive alive(this);
  AWidth = std::max(0, AWidth);
  AHeight = std::max(0, AHeight);
  if (AWidth != FWidth || AHeight != FHeight) {
    int32_t w = AWidth, h = AHeight;
    const bool resize = CanResize(w, h);
    if (alive.Gone()) return;
    if (!resize) {
      w = FWidth;
      h = FHeight;
    }
    if (!Constrain(this, w, h)) return;
    AWidth = w;
    AHeight = h;
  }
  if (!FQtSizing && (FPreferredSize.cx != AWidth || FPreferredSize.cy != AHeight)) {
    FPreferredSize = TSize{AWidth, AHeight};
    if (!FParent && FHost) FHost->updateGeometry();
  }
  bool sized = AWidth != FWidth || AHeight != FHeight;
  bool moved = ALeft != FLeft || ATop != FTop;
  if (!sized && !moved) return;
  FLeft = ALeft;
  FTop = ATop;
  FWidth = AWidth;
  FHeight = AHeight;
  UpdateHostGeometry();
  if (!FParent || !FParent->FAligning) UpdateAnchorRules();
  if (sized) {
    ResizeBacking();
    FNeedsPaint = true;
    if (auto w = dynamic_cast<TWinControl*>(this)) w->LayoutNative();
    Resize();
    if (alive.Gone()) return;
    if (FHost) FHost->update();
  }
  if (FParent && FAlign != TAlign::alNone) RequestAlign();
}

void TControl::UpdateHostGeometry() {
  if (!FHost) return;
  // The move and resize events this sends echo the bounds (a window is moved and resized
  // in two steps): the widget does not report them back.
  const detail::TOwnedRollback<bool> placing(this, FPlacingHost, true);
  if (FHost->isWindow()) {
    if (FHost->pos() != QPoint(FLeft, FTop)) FHost->move(FLeft, FTop);
    if (FHost->size() != QSize(FWidth, FHeight)) FHost->resize(FWidth, FHeight);
  } else {
    TPoint o = FParent ? FParent->ClientOrigin() : TPoint();
    FHost->setGeometry(FLeft + o.X, FTop + o.Y, FWidth, FHeight);
  }
}

void TControl::UpdateAnchorRules() {
  if (!FParent) {
    FAnchorsValid = false;
    return;
  }
  TRect pr = FParent->ClientRect();
  FAnchorRules = TRect(FLeft, FTop, pr.Width() - (FLeft + FWidth), pr.Height() - (FTop + FHeight));
  FAnchorParentSize = TSize{pr.Width(), pr.Height()};
  FAnchorsValid = true;
}

void TControl::SetAnchors(TAnchors Value) {
  FAnchors = Value;
  UpdateAnchorRules();
}

int32_t TControl::ClientWidth() const {
  TRect i = ClientInsets();
  return std::max(0, FWidth - i.Left - i.Right);
}
int32_t TControl::ClientHeight() const {
  TRect i = ClientInsets();
  return std::max(0, FHeight - i.Top - i.Bottom);
}
void TControl::SetClientWidth(int32_t Value) {
  TRect i = ClientInsets();
  SetWidth(Value + i.Left + i.Right);
}
void TControl::SetClientHeight(int32_t Value) {
  TRect i = ClientInsets();
  SetHeight(Value + i.Top + i.Bottom);
}
TPoint TControl::ClientOrigin() const {
  TRect i = ClientInsets();
  return TPoint(i.Left, i.Top);
}

double TControl::PixelRatio() const {
  // The screen's pixels per unit, as Qt gives it for the widget (a whole or fractional
  // number; 1 on an ordinary screen and off the screen).
  const double r = FHost ? FHost->devicePixelRatioF() : 1.0;
  return r > 0 && std::isfinite(r) ? r : 1.0;
}

namespace {
// A backing image of W x H pixels at Ratio, all transparent or all of the colour Fill.
QImage NewBacking(int32_t W, int32_t H, double Ratio, bool Transparent, QRgb Fill) {
  QImage img(W, H, Transparent ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
  img.setDevicePixelRatio(Ratio);
  img.setDotsPerMeterX(3780);
  img.setDotsPerMeterY(3780);
  if (Transparent)
    img.fill(Qt::transparent);
  else
    img.fill(QColor::fromRgba(Fill));
  return img;
}
}  // namespace

double TControl::BackingPixelRatio() const {
  if (FPendingBacking) return FPendingBacking->Ratio;
  return FBacking->isNull() ? 0.0 : FBacking->devicePixelRatio();
}

void TControl::MakeBacking() const {
  if (!FPendingBacking) return;
  const TPendingBacking b = *FPendingBacking;
  FPendingBacking.reset();
  *FBacking = NewBacking(b.Width, b.Height, b.Ratio, b.Transparent, b.Fill);
}

void TControl::ResizeBacking() {
  FCanvas->ReleasePainter();
  int32_t w = FSelfDrawn ? ClientWidth() : 0, h = FSelfDrawn ? ClientHeight() : 0;
  // On a high-resolution screen the backing holds the screen's pixels: the canvas counts
  // in units and its painter draws at the finer resolution.
  const double ratio = PixelRatio();
  const int pw = ratio == 1.0 ? w : static_cast<int>(std::ceil(w * ratio));
  const int ph = ratio == 1.0 ? h : static_cast<int>(std::ceil(h * ratio));
  if (FPendingBacking) {
    if (FPendingBacking->Width == pw && FPendingBacking->Height == ph && FPendingBacking->Ratio == ratio) return;
  } else if (FBacking->width() == pw && FBacking->height() == ph && FBacking->devicePixelRatio() == ratio) {
    return;
  }
  if (w == 0 || h == 0) {
    FPendingBacking.reset();
    *FBacking = QImage();
    return;
  }
  const QRgb fill = FTransparentBackground ? 0 : ToQColor(FColor).rgba();
  // An image that waits takes the new size as long as its fill stays: the image of one fill
  // that keeps the picture of another of that fill is all of it.  Another fill makes it first.
  if (FPendingBacking && (FPendingBacking->Transparent != FTransparentBackground || FPendingBacking->Fill != fill))
    MakeBacking();
  if (FPendingBacking || (FBacking->isNull() && !FBackingReached)) {
    FPendingBacking = std::make_unique<TPendingBacking>(TPendingBacking{pw, ph, ratio, FTransparentBackground, fill});
    return;
  }
  QImage img = NewBacking(pw, ph, ratio, FTransparentBackground, fill);
  if (!FBacking->isNull()) {
    QPainter p(&img);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(0, 0, *FBacking);
  }
  *FBacking = std::move(img);
}

void TControl::SetSelfDrawn(bool Value) {
  FSelfDrawn = Value;
  ResizeBacking();
}

void TControl::SetTransparentBackground(bool Value) {
  if (Value == FTransparentBackground) return;
  FCanvas->ReleasePainter();
  FTransparentBackground = Value;
  FHost->setAttribute(Qt::WA_OpaquePaintEvent, !Value);
  if (FPendingBacking && Value) {
    FPendingBacking->Transparent = true;  // what the conversion below would fill it with
    FPendingBacking->Fill = 0;
  } else if (MakeBacking(); !FBacking->isNull()) {
    *FBacking = FBacking->convertToFormat(Value ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    if (Value) FBacking->fill(Qt::transparent);
  }
  Invalidate();
}

void TControl::Resize() { (void)RaiseEvent(this, OnResize, this); }

TPoint TControl::ClientToScreen(TPoint P) const {
  TPoint o = ClientOrigin();
  QPoint g = FHost->mapToGlobal(QPoint(P.X + o.X, P.Y + o.Y));
  return TPoint(g.x(), g.y());
}

TPoint TControl::ScreenToClient(TPoint P) const {
  TPoint o = ClientOrigin();
  QPoint l = FHost->mapFromGlobal(QPoint(P.X, P.Y));
  return TPoint(l.x() - o.X, l.y() - o.Y);
}

TPoint TControl::ClientToParent(TPoint P) const {
  TPoint o = ClientOrigin();
  return TPoint(P.X + o.X + FLeft, P.Y + o.Y + FTop);
}

bool TControl::Showing() const { return FHost && FHost->isVisible(); }

void TControl::SetVisible(bool Value) {
  if (Value == FVisible) return;
  const TAlive alive(this);
  FVisible = Value;
  if (FParent) {
    FHost->setVisible(Value);  // the focus may move: its handlers run
    if (alive.Gone()) return;
    if (Value) {
      if (auto w = dynamic_cast<TWinControl*>(this); w && FParent->HandleAllocated()) w->CreateHandle();
      if (alive.Gone()) return;
      Invalidate();
    }
    if (FAlign != TAlign::alNone) RequestAlign();
    if (alive.Gone()) return;
  }
  VisibleChanged();
}

void TControl::VisibleChanged() {}

void TControl::SetEnabled(bool Value) {
  if (Value == FEnabled) return;
  auto* self = dynamic_cast<TWinControl*>(this);
  // Qt takes the focus from a disabled widget and never brings it back.
  if (self && !Value) self->KeepFocus();
  FEnabled = Value;
  FHost->setEnabled(Value);
  if (self && !Value) self->NoteWhereFocusWent();
  const TAlive alive(this);
  EnabledChanged();
  if (self && Value && !alive.Gone()) self->GiveFocusBack();
}

void TControl::EnabledChanged() { Invalidate(); }

void TControl::SetParent(TWinControl* AParent) {
  if (AParent == FParent) return;
  if (AParent == this) throw EInvalidOperation("A control cannot be its own parent");
  if (AParent) {
    if (auto self = dynamic_cast<TWinControl*>(this); self && self->ContainsControl(AParent))
      throw EInvalidOperation("A control cannot be placed inside one of its own children");
    if (AParent->IsDestroying()) throw EInvalidOperation("Cannot place a control on a control being destroyed");
  }
  // Leaving the old parent and joining the new one raise handlers (of this control and
  // of the siblings the parents place anew): any of them may free the control.
  const TAlive alive(this);
  TWinControl* old = FParent;
  if (old) {
    const TAlive oldAlive(old);
    const bool aligned = FAlign != TAlign::alNone;
    FParent = nullptr;
    old->RemoveChild(this);
    if (!IsDestroying())
      if (auto w = dynamic_cast<TWinControl*>(this)) w->DestroyHandle();
    if (alive && FHost) {
      // Hiding a widget that holds the focus moves the focus at once: this control's
      // OnExit, or the next control's OnEnter, runs here and may free this control.
      FHost->hide();
      // A control being destroyed leaves its widget where it is: the widget leaves its
      // parent as it is deleted (or, while Qt paints, later; see ~TControl).  Taking it
      // out first would have Qt walk the focus chain of the whole window.
      if (alive && !IsDestroying()) FHost->setParent(nullptr);
    }
    if (aligned && oldAlive && !old->IsDestroying()) old->AlignControls();
    if (alive.Gone()) return;
  }
  FParent = AParent;
  FAnchorsValid = false;
  if (AParent) {
    FQtHosted = false;
    auto* w = dynamic_cast<TWinControl*>(this);
    AParent->AddChild(this, w != nullptr);
    FHost->setParent(AParent->FHost);  // a widget that held the focus gives it up: handlers run
    if (alive.Gone()) return;
    UpdateHostGeometry();
    FHost->setVisible(FVisible);
    if (alive.Gone()) return;
    if (FParentFont) ParentFontChanged();
    if (alive.Gone()) return;
    if (FParentColor) ParentColorChanged();
    if (alive.Gone()) return;
    if (FParentShowHint) ParentShowHintChanged();
    UpdateAnchorRules();
    if (FAlign != TAlign::alNone) AParent->AlignControls();
    if (alive.Gone() || FParent != AParent) return;
    AParent->UpdateTabOrder();
    if (w && FVisible && AParent->HandleAllocated()) w->CreateHandle();
    if (alive.Gone()) return;
    Invalidate();
  }
}

void TControl::RequestAlign() {
  if (FParent) FParent->AlignControls();
}

void TControl::SetColor(TColor Value) {
  if (Value == FColor) return;
  FColor = Value;
  FParentColor = false;
  ColorChanged();
}

void TControl::ColorChanged() {
  if (FSelfDrawn && !FTransparentBackground && !CanPaint()) {
    if (FPendingBacking) {
      FPendingBacking->Fill = ToQColor(FColor).rgba();
    } else if (!FBacking->isNull()) {
      FCanvas->ReleasePainter();
      FBacking->fill(ToQColor(FColor));
    }
  }
  ApplyFontToWidgets();
  Invalidate();
}

void TControl::SetParentColor(bool Value) {
  if (Value == FParentColor) return;
  FParentColor = Value;
  if (Value) ParentColorChanged();
}

void TControl::ParentColorChanged() {
  if (!FParentColor || !FParent) return;
  if (FColor != FParent->Color()) {
    FColor = FParent->Color();
    ColorChanged();
  }
}

void TControl::SetParentFont(bool Value) {
  if (Value == FParentFont) return;
  FParentFont = Value;
  if (Value) ParentFontChanged();
}

void TControl::ParentFontChanged() {
  if (!FParentFont || !FParent) return;
  const detail::TOwnedRollback<bool> setting(this, FSettingParentFont, true);
  FFont->Assign(FParent->Font());  // the font's notice reaches FontChanged, which may free
}

void TControl::FontChanged() {
  ApplyFontToWidgets();
  Invalidate();
}

void TControl::ApplyFontToWidgets() {}

void TControl::SetCursor(TCursor Value) {
  if (Value == FCursor) return;
  FCursor = Value;
  ApplyCursorToWidget(FHost, Value);
}

void TControl::SetHint(const std::string& Value) {
  FHint = Value;
  FHost->setToolTip(FShowHint ? ToQString(Value) : QString());
}

void TControl::SetShowHint(bool Value) {
  FParentShowHint = false;
  if (Value == FShowHint) return;
  FShowHint = Value;
  FHost->setToolTip(FShowHint ? ToQString(FHint) : QString());
  if (auto w = dynamic_cast<TWinControl*>(this))
    for (int32_t i = 0; i < w->ControlCount(); ++i) w->Controls(i)->ParentShowHintChanged();
}

void TControl::SetParentShowHint(bool Value) {
  if (Value == FParentShowHint) return;
  FParentShowHint = Value;
  if (Value) ParentShowHintChanged();
}

void TControl::ParentShowHintChanged() {
  if (!FParentShowHint || !FParent) return;
  bool v = FParent->ShowHint();
  if (v != FShowHint) {
    SetShowHint(v);
    FParentShowHint = true;
  }
}

void TControl::SetAlign(TAlign Value) {
  if (Value == FAlign) return;
  FAlign = Value;
  RequestAlign();
}

void TControl::SetText(const std::string& Value) {
  if (Value == FText) return;
  FText = Value;
  UpdateAccessibleName();
  TextChanged();
}

void TControl::TextChanged() { Invalidate(); }

void TControl::SetPopupMenu(TPopupMenu* Value) {
  if (Value == FPopupMenu) return;
  // The link of free notices stays while the menu still names this control as the one
  // that asked for it last.
  if (FPopupMenu && FPopupMenu->PopupComponent() != this) FPopupMenu->RemoveFreeNotification(this);
  FPopupMenu = Value;
  if (Value) Value->FreeNotification(this);
}

bool TControl::MouseCapture() const { return QWidget::mouseGrabber() == FHost; }

void TControl::SetMouseCapture(bool Value) {
  if (Value)
    FHost->grabMouse();
  else if (QWidget::mouseGrabber() == FHost)
    FHost->releaseMouse();
}

void TControl::BringToFront() { FHost->raise(); }
void TControl::SendToBack() { FHost->lower(); }

void TControl::BeginDrag(bool Immediate, int32_t Threshold) { TDragManager::Get().Begin(this, Immediate, Threshold); }

void TControl::EndDrag(bool Drop) {
  auto& dm = TDragManager::Get();
  if (dm.Source() == this) dm.Finish(QCursor::pos(), Drop);
}

bool TControl::Dragging() const { return TDragManager::Get().Source() == this; }

void TControl::DragOver(TObject* Source, int32_t X, int32_t Y, TDragState State, bool& Accept) {
  Accept = static_cast<bool>(OnDragOver);
  (void)RaiseEvent(this, OnDragOver, this, Source, X, Y, State, Accept);
}
void TControl::DragDrop(TObject* Source, int32_t X, int32_t Y) { (void)RaiseEvent(this, OnDragDrop, this, Source, X, Y); }
void TControl::DoStartDrag(TDragObject*& DragObject) { (void)RaiseEvent(this, OnStartDrag, this, DragObject); }
void TControl::DoEndDrag(TObject* Target, int32_t X, int32_t Y) { (void)RaiseEvent(this, OnEndDrag, this, Target, X, Y); }

void TControl::DoContextPopup(TPoint MousePos, bool& Handled) {
  if (!RaiseEvent(this, OnContextPopup, this, MousePos, Handled)) {
    Handled = true;  // the control is gone: nobody asks further
    return;
  }
  if (Handled || !FPopupMenu || !FPopupMenu->AutoPopup()) return;
  TPoint p = MousePos;
  if (p.X == -1 && p.Y == -1) p = TPoint(ClientWidth() / 2, ClientHeight() / 2);
  TPoint g = ClientToScreen(p);
  FPopupMenu->SetPopupComponent(this);
  Handled = true;
  FPopupMenu->Popup(g.X, g.Y);
}

void TControl::Invalidate() {
  FNeedsPaint = true;
  if (FHost) FHost->update();
}

bool TControl::CanPaint() const { return FVisible && (FParent ? FParent->HandleAllocated() : FQtHosted); }

void TControl::PaintControl() {
  if (FPainting || !FSelfDrawn) return;
  if (!CanPaint()) {
    FNeedsPaint = true;
    return;
  }
  PaintBacking();
}

void TControl::PaintBacking() {
  if (FPainting || !FSelfDrawn) return;
  // Paint raises OnPaint, whose handler may free the control (and throw).
  const detail::TOwnedRollback<bool> painting(this, FPainting, true);
  ResizeBacking();
  MakeBacking();
  FNeedsPaint = false;
  if (FBacking->isNull()) return;
  {
    // One painter serves all the drawing of a paint (the batch leaves a canvas that
    // OnPaint freed alone).
    const TCanvasBatch batch(FCanvas.get());
    Paint();
  }
}

void TControl::Repaint() {
  const TAlive alive(this);
  PaintControl();
  if (alive.Gone()) return;
  if (FHost) FHost->update();
}

void TControl::Update() {
  const TAlive alive(this);
  if (FNeedsPaint) PaintControl();
  if (alive.Gone()) return;
  if (FHost) FHost->update();
}

void TControl::UpdateScreen() {
  if (FHost) FHost->update();
}

void TControl::Paint() {
  MakeBacking();
  if (FTransparentBackground) {
    FCanvas->ReleasePainter();
    FBacking->fill(Qt::transparent);
    return;
  }
  FCanvas->Brush()->SetColor(FColor);
  FCanvas->Brush()->SetStyle(TBrushStyle::bsSolid);
  FCanvas->FillRect(ClientRect());
}

void TControl::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  (void)RaiseEvent(this, OnMouseDown, this, Button, Shift, X, Y);
}
void TControl::MouseMove(TShiftState Shift, int32_t X, int32_t Y) { (void)RaiseEvent(this, OnMouseMove, this, Shift, X, Y); }
void TControl::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  (void)RaiseEvent(this, OnMouseUp, this, Button, Shift, X, Y);
}
void TControl::Click() { (void)RaiseEvent(this, OnClick, this); }
void TControl::DblClick() { (void)RaiseEvent(this, OnDblClick, this); }
bool TControl::DoMouseWheel(TShiftState Shift, int32_t WheelDelta, TPoint MousePos) {
  bool handled = false;
  // A handler that frees the control used the turn: nothing goes on to the parent.
  if (!RaiseEvent(this, OnMouseWheel, this, Shift, WheelDelta, MousePos, handled)) return true;
  if (handled) return true;
  // Full steps only; the remainder waits for the next turn in the same direction.
  const TAlive alive(this);
  if ((FWheelAccumulator < 0) != (WheelDelta < 0)) FWheelAccumulator = 0;
  FWheelAccumulator += WheelDelta;
  while (std::abs(FWheelAccumulator) >= WHEEL_DELTA) {
    bool down = FWheelAccumulator < 0;
    FWheelAccumulator += down ? WHEEL_DELTA : -WHEEL_DELTA;
    const bool used = down ? DoMouseWheelDown(Shift, MousePos) : DoMouseWheelUp(Shift, MousePos);
    if (alive.Gone()) return true;
    handled = used || handled;
  }
  return handled;
}
bool TControl::DoMouseWheelDown(TShiftState Shift, TPoint MousePos) {
  bool handled = false;
  if (!RaiseEvent(this, OnMouseWheelDown, this, Shift, MousePos, handled)) return true;
  return handled;
}
bool TControl::DoMouseWheelUp(TShiftState Shift, TPoint MousePos) {
  bool handled = false;
  if (!RaiseEvent(this, OnMouseWheelUp, this, Shift, MousePos, handled)) return true;
  return handled;
}
void TControl::MouseEnter() { (void)RaiseEvent(this, OnMouseEnter, this); }
void TControl::MouseLeave() { (void)RaiseEvent(this, OnMouseLeave, this); }
void TControl::KeyDown(Word&, TShiftState) {}
void TControl::KeyUp(Word&, TShiftState) {}
void TControl::KeyPress(char&) {}
void TControl::TimerFired(uint32_t) {}

bool TControl::SetTimer(uint32_t TimerID, uint32_t Elapse) {
  if (!FTimers) FTimers = std::make_unique<TWindowTimers>([this](uint32_t id) { TimerFired(id); }, this);
  return FTimers->SetTimer(TimerID, Elapse);
}

bool TControl::KillTimer(uint32_t TimerID) { return FTimers && FTimers->KillTimer(TimerID); }

uint32_t TControl::TimerPeriod(uint32_t TimerID) const { return FTimers ? FTimers->Period(TimerID) : 0; }

void TControl::FireTimer(uint32_t TimerID) {
  if (FTimers && FTimers->Active(TimerID)) CallReported(this, [&] { TimerFired(TimerID); });
}

// ---------------------------------------------------------------- TGraphicControl

TGraphicControl::TGraphicControl(TComponent* AOwner) : TControl(AOwner) {}

void TGraphicControl::Paint() {
  TControl::Paint();
  (void)RaiseEvent(this, OnPaint, this);
}

// ---------------------------------------------------------------- TWinControl

struct TWinControl::TKeptFocus {
  TWinControl* Control;
  // The control's signal receiver: empty once the control is gone.
  QPointer<QObject> Alive;
  // The widget of the window that the disabling left the focus on (none: no widget), and
  // the count of the window's activation picks then.  The focus comes back only while it
  // is still there: where the program or the user put it meanwhile, it stays.
  QPointer<QWidget> Left;
  uint32_t Picks = 0;
};

TWinControl::TWinControl(TComponent* AOwner) : TControl(AOwner) { Widget()->setFocusPolicy(Qt::NoFocus); }

TWinControl::~TWinControl() {
  Destroying();
  // No more events reach a control that is going away, nor signals of its Qt widgets.
  FSignalReceiver.reset();
  if (FBridge) FBridge->Detach();
  if (Widget()) static_cast<TControlHost*>(Widget())->Detach();
  // The children go with their parent, the first made first (Qt takes a widget off the
  // front of its parent's list at once); each tells its owner.  A child's destructor may
  // take others with it.
  {
    const detail::TLiveControls kids(FControls.Items());
    for (size_t i = 0; i < kids.Count(); ++i)
      if (TControl* c = kids.Live(i)) delete c;
  }
  while (!FControls.Empty()) delete FControls.Back();
  SetParent(nullptr);
  FHandleAllocated = false;
}

TControl* TWinControl::Controls(int32_t Index) const {
  if (Index < 0 || Index >= ControlCount()) throw EListError("Control index out of bounds (" + IntToStr(Index) + ")");
  return FControls[static_cast<size_t>(Index)];
}

void TWinControl::AddChild(TControl* AControl, bool Windowed) {
  FControls.Add(AControl);
  if (Windowed) FTabList.Add(AControl);
}

void TWinControl::RemoveChild(TControl* AControl) {
  FControls.Remove(AControl);
  FTabList.Remove(AControl);
}

bool TWinControl::ContainsControl(const TControl* Control) const {
  for (const TControl* c = Control; c; c = c->Parent())
    if (c == this) return true;
  return false;
}

void TWinControl::InsertControl(TControl* AControl) {
  if (AControl) AControl->SetParent(this);
}

void TWinControl::RemoveControl(TControl* AControl) {
  if (AControl && AControl->Parent() == this) AControl->SetParent(nullptr);
}

TControl* TWinControl::ControlAtPos(TPoint Pos, bool AllowDisabled) const {
  const std::vector<TControl*>& kids = FControls.Items();
  for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
    TControl* c = *it;
    if (c->Visible() && (AllowDisabled || c->Enabled()) && c->BoundsRect().Contains(Pos)) return c;
  }
  return nullptr;
}

void TWinControl::HandleNeeded() {
  if (FHandleAllocated) return;
  if (FParent) {
    FParent->HandleNeeded();
  } else if (GetParentForm(this) != this && !Widget()->parentWidget()) {
    throw EInvalidOperation("Control \"" + Name() + "\" has no parent window");
  }
  CreateHandle();
}

void TWinControl::CreateHandle() {
  if (FHandleAllocated) return;
  const TAlive alive(this);
  FHandleAllocated = true;
  CreateWnd();
  if (alive.Gone() || !FHandleAllocated) return;
  UpdateChildHandles();
}

void TWinControl::UpdateChildHandles() {
  const TAlive alive(this);
  const detail::TLiveControls kids(FControls.Items());
  for (size_t i = 0; i < kids.Count(); ++i) {
    TControl* c = kids.Live(i);
    if (!c) continue;
    if (auto w = dynamic_cast<TWinControl*>(c); w && w->Visible()) {
      w->CreateHandle();
      if (alive.Gone()) return;
      if (!(c = kids.Live(i))) continue;
    }
    c->FNeedsPaint = true;
  }
  Invalidate();
}

void TWinControl::DestroyHandle() {
  if (!FHandleAllocated) return;
  for (TControl* c : FControls.Items())
    if (auto w = dynamic_cast<TWinControl*>(c)) w->DestroyHandle();
  DestroyWnd();
  FHandleAllocated = false;
}

void TWinControl::CreateWnd() {}
void TWinControl::DestroyWnd() {}

bool TWinControl::CanPaint() const { return FVisible && FHandleAllocated; }

void TWinControl::KeepFocus() {
  FKeptFocus.reset();
  QWidget* w = Widget();
  if (!w) return;
  auto* c = dynamic_cast<TWinControl*>(ControlOfWidget(w->window()->focusWidget()));
  if (!c || c == this || !ContainsControl(c)) return;
  FKeptFocus.reset(new TKeptFocus{c, c->SignalReceiver(), nullptr, 0});
}

void TWinControl::NoteWhereFocusWent() {
  if (!FKeptFocus) return;
  QWidget* win = Widget()->window();
  FKeptFocus->Left = win->focusWidget();
  if (auto* top = dynamic_cast<TControlHost*>(win)) FKeptFocus->Picks = top->Pick().Count;
}

bool TWinControl::FocusStillLeft(const TKeptFocus& Kept) const {
  QWidget* win = Widget()->window();
  QWidget* now = win->focusWidget();
  if (now == Kept.Left) return true;
  // The window, activated meanwhile, gave the focus from there to its first control.
  auto* top = dynamic_cast<TControlHost*>(win);
  if (!top) return false;
  const TControlHost::TActivationPick& pick = top->Pick();
  return pick.Valid && pick.Count != Kept.Picks && pick.From == Kept.Left && pick.To == now;
}

void TWinControl::GiveFocusBack() {
  std::unique_ptr<TKeptFocus> kept = std::move(FKeptFocus);
  if (!kept || !kept->Alive) return;
  TWinControl* c = kept->Control;
  if (c == this || !ContainsControl(c)) return;
  if (!FocusStillLeft(*kept)) return;
  // A container around the control that is still disabled (inside this one or around it)
  // gives the focus back when it is enabled.
  TWinControl* blocked = nullptr;
  for (TWinControl* p = c->Parent(); p; p = p->Parent())
    if (!p->Enabled()) blocked = p;
  if (blocked) {
    if (!blocked->FKeptFocus) blocked->FKeptFocus = std::move(kept);
    return;
  }
  if (!c->CanFocus()) return;
  // Without activating the window: in a window that is not active Qt only notes the
  // control that gets the focus when the window is activated.
  QWidget* target = c->FNative ? c->FNative : c->Widget();
  if (target->window()->focusWidget() != target) target->setFocus(Qt::OtherFocusReason);
}

void TWinControl::SetFocus() {
  QWidget* w = FNative ? FNative : Widget();
  if (QWidget* win = w->window(); win && win->isVisible()) win->activateWindow();
  w->setFocus(Qt::OtherFocusReason);
}

bool TWinControl::Focused() const {
  QWidget* f = QApplication::focusWidget();
  return f && (f == Widget() || (FNative && (f == FNative || FNative->isAncestorOf(f))));
}

bool TWinControl::CanFocus() const {
  for (const TControl* c = this; c; c = c->Parent())
    if (!c->Visible() || !c->Enabled()) return false;
  return true;
}

void TWinControl::SetTabStop(bool Value) {
  FTabStop = Value;
  UpdateFocusPolicy();
}

void TWinControl::SetClickFocus(bool Value) {
  FClickFocus = Value;
  UpdateFocusPolicy();
}

void TWinControl::UpdateFocusPolicy() {
  Qt::FocusPolicy p = FTabStop ? Qt::StrongFocus : (FClickFocus ? Qt::ClickFocus : Qt::NoFocus);
  // The widget of a native control carries the policy too, though its focus proxy takes
  // the focus: QWidget::setTabOrder ignores a widget without a policy and orders the
  // proxy of one that has it.
  if (FNative) FNative->setFocusPolicy(p);
  Widget()->setFocusPolicy(p);
}

int32_t TWinControl::TabOrder() const {
  if (!Parent()) return -1;
  return static_cast<int32_t>(Parent()->FTabList.IndexOf(this));
}

void TWinControl::SetTabOrder(int32_t Value) {
  if (!Parent()) return;
  auto& l = Parent()->FTabList;
  l.Remove(this);
  Value = std::clamp<int32_t>(Value, 0, static_cast<int32_t>(l.Count()));
  l.Insert(static_cast<size_t>(Value), this);
  Parent()->UpdateTabOrder();
}

void TWinControl::UpdateTabOrder() {
  const std::vector<TControl*>& l = FTabList.Items();
  for (size_t i = 1; i < l.size(); ++i) {
    QWidget* a = static_cast<TWinControl*>(l[i - 1])->Widget();
    QWidget* b = static_cast<TWinControl*>(l[i])->Widget();
    QWidget::setTabOrder(a, b);
  }
}

std::vector<TWinControl*> TWinControl::GetTabOrderList() const {
  std::vector<TWinControl*> out;
  for (TControl* c : FTabList.Items()) {
    auto* w = static_cast<TWinControl*>(c);
    out.push_back(w);
    auto sub = w->GetTabOrderList();
    out.insert(out.end(), sub.begin(), sub.end());
  }
  return out;
}

TWinControl* TWinControl::FindNextControl(TWinControl* CurControl, bool GoForward, bool CheckTabStop,
                                          bool CheckParent) const {
  std::vector<TWinControl*> list = GetTabOrderList();
  if (list.empty()) return nullptr;
  int n = static_cast<int>(list.size());
  auto it = std::find(list.begin(), list.end(), CurControl);
  int start = it == list.end() ? (GoForward ? n - 1 : 0) : static_cast<int>(it - list.begin());
  int i = start;
  for (int step = 0; step < n; ++step) {
    i = GoForward ? (i + 1) % n : (i - 1 + n) % n;
    TWinControl* c = list[static_cast<size_t>(i)];
    if (c == CurControl) break;
    if (!c->CanFocus()) continue;
    if (CheckTabStop && !c->TabStop()) continue;
    if (CheckParent && c->Parent() != this) continue;
    if (!c->TakesFocus()) continue;
    return c;
  }
  return nullptr;
}

void TWinControl::SelectNext(TWinControl* CurControl, bool GoForward, bool CheckTabStop) {
  if (TWinControl* c = FindNextControl(CurControl, GoForward, CheckTabStop, false)) c->SetFocus();
}

TSize TWinControl::MinTextSize() const {
  if (!FNative) return TControl::MinTextSize();
  const QSize m = FNative->minimumSizeHint();
  const TRect in = ClientInsets();
  return TSize{std::max(0, m.width()) + in.Left + in.Right, std::max(0, m.height()) + in.Top + in.Bottom};
}

void TWinControl::MoveFocusOn(bool GoForward) {
  if (TForm* f = GetParentForm(this)) {
    f->SelectNext(this, GoForward, true);
    return;
  }
  static_cast<TControlHost*>(Widget())->MoveFocus(GoForward);
}

bool TWinControl::DialogKey(Word Key, TShiftState Shift) {
  const TAlive alive(this);
  const detail::TLiveControls kids(FControls.Items());
  for (size_t i = 0; i < kids.Count(); ++i) {
    auto* w = dynamic_cast<TWinControl*>(kids.Live(i));
    if (w && w->Visible() && w->DialogKey(Key, Shift)) return true;
    if (alive.Gone()) return true;  // a handler freed this control: the key was used
  }
  return false;
}

bool TControl::DialogChar(char) { return false; }

bool TWinControl::DialogChar(char Key) {
  const TAlive alive(this);
  const detail::TLiveControls kids(FControls.Items());
  for (size_t i = 0; i < kids.Count(); ++i) {
    TControl* c = kids.Live(i);
    if (c && c->Visible() && c->Enabled() && c->DialogChar(Key)) return true;
    if (alive.Gone()) return true;
  }
  return false;
}

TRect TWinControl::ClientInsets() const {
  int32_t d = 0;
  if (FBorderStyle == TBorderStyle::bsSingle) d += 2;
  TRect r(d, d, d, d);
  if (FBevelKind != TBevelKind::bkNone) {
    int32_t b = (FBevelInner != TBevelCut::bvNone ? FBevelWidth : 0) + (FBevelOuter != TBevelCut::bvNone ? FBevelWidth : 0);
    if (FBevelKind == TBevelKind::bkFlat || FBevelKind == TBevelKind::bkSoft || FBevelKind == TBevelKind::bkTile)
      b = std::max(b, 1);
    if (FBevelEdges.Contains(TBevelEdge::beLeft)) r.Left += b;
    if (FBevelEdges.Contains(TBevelEdge::beTop)) r.Top += b;
    if (FBevelEdges.Contains(TBevelEdge::beRight)) r.Right += b;
    if (FBevelEdges.Contains(TBevelEdge::beBottom)) r.Bottom += b;
  }
  r.Left += FBorderWidth;
  r.Top += FBorderWidth;
  r.Right += FBorderWidth;
  r.Bottom += FBorderWidth;
  return r;
}

namespace {
void Edge(QPainter& P, QRect& R, TColor TopLeft, TColor BottomRight, int32_t Width, TBevelEdges Edges) {
  for (int32_t k = 0; k < Width; ++k) {
    QColor tl = ToQColor(TopLeft), br = ToQColor(BottomRight);
    if (Edges.Contains(TBevelEdge::beTop)) P.fillRect(QRect(R.left(), R.top(), R.width(), 1), tl);
    if (Edges.Contains(TBevelEdge::beLeft)) P.fillRect(QRect(R.left(), R.top(), 1, R.height()), tl);
    if (Edges.Contains(TBevelEdge::beBottom)) P.fillRect(QRect(R.left(), R.bottom(), R.width(), 1), br);
    if (Edges.Contains(TBevelEdge::beRight)) P.fillRect(QRect(R.right(), R.top(), 1, R.height()), br);
    R.adjust(Edges.Contains(TBevelEdge::beLeft) ? 1 : 0, Edges.Contains(TBevelEdge::beTop) ? 1 : 0,
             Edges.Contains(TBevelEdge::beRight) ? -1 : 0, Edges.Contains(TBevelEdge::beBottom) ? -1 : 0);
  }
}
}  // namespace

void TWinControl::PaintNonClient(QPainter& P) {
  QRect r(0, 0, FWidth, FHeight);
  TBevelEdges all{TBevelEdge::beLeft, TBevelEdge::beTop, TBevelEdge::beRight, TBevelEdge::beBottom};
  if (FBorderStyle == TBorderStyle::bsSingle) {
    Edge(P, r, clBtnShadow, clBtnHighlight, 1, all);
    Edge(P, r, cl3DDkShadow, cl3DLight, 1, all);
  }
  if (FBevelKind != TBevelKind::bkNone) {
    auto cut = [&](TBevelCut c) {
      if (c == TBevelCut::bvNone) return;
      if (FBevelKind == TBevelKind::bkFlat) {
        Edge(P, r, clBtnShadow, clBtnShadow, FBevelWidth, FBevelEdges);
      } else if (c == TBevelCut::bvLowered) {
        Edge(P, r, clBtnShadow, clBtnHighlight, FBevelWidth, FBevelEdges);
      } else if (c == TBevelCut::bvRaised) {
        Edge(P, r, clBtnHighlight, clBtnShadow, FBevelWidth, FBevelEdges);
      } else {
        Edge(P, r, FColor, FColor, FBevelWidth, FBevelEdges);
      }
    };
    cut(FBevelOuter);
    cut(FBevelInner);
  }
  if (FBorderWidth > 0) Edge(P, r, FColor, FColor, FBorderWidth, all);
}

void TWinControl::NonClientChanged() {
  ResizeBacking();
  LayoutNative();
  for (TControl* c : FControls.Items()) c->UpdateHostGeometry();
  const TAlive alive(this);
  AlignControls();
  if (alive.Gone()) return;
  Invalidate();
}

void TWinControl::SetBorderStyle(TBorderStyle Value) {
  if (Value == FBorderStyle) return;
  FBorderStyle = Value;
  const TAlive alive(this);
  SetBounds(FLeft, FTop, FWidth, FHeight);
  if (alive.Gone()) return;
  NonClientChanged();
}

#define QYR_NONCLIENT_SETTER(Name, Type, Field) \
  void TWinControl::Set##Name(Type Value) {     \
    if (Value == Field) return;                 \
    Field = Value;                              \
    NonClientChanged();                         \
  }
QYR_NONCLIENT_SETTER(BevelKind, TBevelKind, FBevelKind)
QYR_NONCLIENT_SETTER(BevelInner, TBevelCut, FBevelInner)
QYR_NONCLIENT_SETTER(BevelOuter, TBevelCut, FBevelOuter)
QYR_NONCLIENT_SETTER(BevelEdges, TBevelEdges, FBevelEdges)
#undef QYR_NONCLIENT_SETTER

void TWinControl::SetBorderWidth(int32_t Value) {
  Value = std::max(0, Value);
  if (Value == FBorderWidth) return;
  FBorderWidth = Value;
  NonClientChanged();
}

void TWinControl::SetBevelWidth(int32_t Value) {
  Value = std::max(1, Value);
  if (Value == FBevelWidth) return;
  FBevelWidth = Value;
  NonClientChanged();
}

void TWinControl::AlignControls() {
  if (FAligning || IsDestroying()) return;
  const TAlive alive(this);
  const detail::TOwnedRollback<bool> aligning(this, FAligning, true);
  TRect r = ClientRect();
  AdjustClientRect(r);
  // A child's handlers (OnResize, OnCanResize ...) may free it, a sibling or this control
  // while it is placed: each child is looked at only while it is there.
  const detail::TLiveControls kids(FControls.Items());
  // Places the visible children aligned to A in the order Before gives: Place sets the
  // bounds of one in r, Take takes the room it got from r.  False when this control went.
  auto place = [&](TAlign A, auto Before, auto Place, auto Take) {
    std::vector<size_t> v;
    for (size_t i = 0; i < kids.Count(); ++i)
      if (TControl* c = kids.Live(i); c && c->Align() == A && c->Visible()) v.push_back(i);
    std::stable_sort(v.begin(), v.end(), [&](size_t x, size_t y) { return Before(kids.Live(x), kids.Live(y)); });
    for (size_t i : v) {
      TControl* c = kids.Live(i);
      if (!c) continue;
      Place(c);
      if (alive.Gone()) return false;
      if ((c = kids.Live(i))) Take(c);
    }
    return true;
  };
  const bool placed =
      place(
          TAlign::alTop, [](TControl* a, TControl* b) { return a->Top() < b->Top(); },
          [&](TControl* c) { c->SetBounds(r.Left, r.Top, r.Width(), c->Height()); },
          [&](TControl* c) { r.Top += c->Height(); }) &&
      place(
          TAlign::alBottom, [](TControl* a, TControl* b) { return a->Top() + a->Height() > b->Top() + b->Height(); },
          [&](TControl* c) { c->SetBounds(r.Left, r.Bottom - c->Height(), r.Width(), c->Height()); },
          [&](TControl* c) { r.Bottom -= c->Height(); }) &&
      place(
          TAlign::alLeft, [](TControl* a, TControl* b) { return a->Left() < b->Left(); },
          [&](TControl* c) { c->SetBounds(r.Left, r.Top, c->Width(), std::max(0, r.Height())); },
          [&](TControl* c) { r.Left += c->Width(); }) &&
      place(
          TAlign::alRight, [](TControl* a, TControl* b) { return a->Left() + a->Width() > b->Left() + b->Width(); },
          [&](TControl* c) { c->SetBounds(r.Right - c->Width(), r.Top, c->Width(), std::max(0, r.Height())); },
          [&](TControl* c) { r.Right -= c->Width(); }) &&
      place(
          TAlign::alClient, [](TControl*, TControl*) { return false; },
          [&](TControl* c) { c->SetBounds(r.Left, r.Top, std::max(0, r.Width()), std::max(0, r.Height())); },
          [](TControl*) {});
  if (placed) AnchorControls();
}

void TWinControl::AdjustClientRect(TRect&) const {}

void TWinControl::AnchorControls() {
  TRect pr = ClientRect();
  int32_t nw = pr.Width(), nh = pr.Height();
  using A = TAnchorKind;
  // A child's handlers may free it, a sibling or this control while it is placed.
  const TAlive alive(this);
  const detail::TLiveControls kids(FControls.Items());
  for (size_t i = 0; i < kids.Count(); ++i) {
    TControl* c = kids.Live(i);
    if (!c || c->Align() != TAlign::alNone || !c->FAnchorsValid) continue;
    TAnchors a = c->Anchors();
    if (a == TAnchors{A::akLeft, A::akTop}) continue;
    const TRect& rule = c->FAnchorRules;
    TSize os = c->FAnchorParentSize;
    int32_t l = c->Left(), t = c->Top(), w = c->Width(), h = c->Height();
    bool al = a.Contains(A::akLeft), ar = a.Contains(A::akRight);
    if (al && ar) {
      l = rule.Left;
      w = nw - rule.Left - rule.Right;
    } else if (ar) {
      l = nw - rule.Right - w;
    } else if (!al && os.cx > 0) {
      int64_t centre = rule.Left + w / 2;
      l = static_cast<int32_t>(centre * nw / os.cx) - w / 2;
    } else {
      l = rule.Left;
    }
    bool at = a.Contains(A::akTop), ab = a.Contains(A::akBottom);
    if (at && ab) {
      t = rule.Top;
      h = nh - rule.Top - rule.Bottom;
    } else if (ab) {
      t = nh - rule.Bottom - h;
    } else if (!at && os.cy > 0) {
      int64_t centre = rule.Top + h / 2;
      t = static_cast<int32_t>(centre * nh / os.cy) - h / 2;
    } else {
      t = rule.Top;
    }
    c->SetBounds(l, t, std::max(0, w), std::max(0, h));
    if (alive.Gone()) return;
  }
}

void TWinControl::Resize() {
  const TAlive alive(this);
  AlignControls();
  if (alive.Gone()) return;
  TControl::Resize();
}

void TWinControl::FontChanged() {
  TControl::FontChanged();
  PassOnToChildren(&TControl::ParentFontChanged);
}

void TWinControl::ParentFontChanged() { TControl::ParentFontChanged(); }

void TWinControl::ColorChanged() {
  TControl::ColorChanged();
  PassOnToChildren(&TControl::ParentColorChanged);
}

void TWinControl::PassOnToChildren(void (TControl::*Notice)()) {
  // A child's handlers may free it, a sibling or this control (a label sized to the new
  // font that frees itself in OnResize).
  const TAlive alive(this);
  const detail::TLiveControls kids(FControls.Items());
  for (size_t i = 0; i < kids.Count(); ++i) {
    if (TControl* c = kids.Live(i)) (c->*Notice)();
    if (alive.Gone()) return;
  }
}

void TWinControl::ParentColorChanged() { TControl::ParentColorChanged(); }

void TWinControl::ParentShowHintChanged() { TControl::ParentShowHintChanged(); }

void TWinControl::AttachNative(QWidget* Native) {
  FNative = Native;
  SetSelfDrawn(false);
  Native->setParent(Widget());
  Widget()->setFocusProxy(Native);
  Widget()->setFocusPolicy(Qt::NoFocus);
  FClickFocus = true;
  UpdateFocusPolicy();
  Native->setMouseTracking(true);
  FBridge = new TNativeBridge(this, Widget());
  FBridge->Watch(Native);
  ApplyFontToWidgets();
  LayoutNative();
  Native->show();
}

void TWinControl::LayoutNative() {
  if (!FNative) return;
  TPoint o = ClientOrigin();
  FNative->setGeometry(o.X, o.Y, ClientWidth(), ClientHeight());
}

void TWinControl::ApplyFontToWidgets() {
  if (!FNative) return;
  FNative->setFont(ToQFont(*Font()));
  QPalette pal = FNative->palette();
  pal.setColor(QPalette::Text, ToQColor(Font()->Color()));
  pal.setColor(QPalette::WindowText, ToQColor(Font()->Color()));
  pal.setColor(QPalette::ButtonText, ToQColor(Font()->Color()));
  pal.setColor(QPalette::Base, ToQColor(Color()));
  FNative->setPalette(pal);
}

void TWinControl::KeyDown(Word& Key, TShiftState Shift) { (void)RaiseEvent(this, OnKeyDown, this, Key, Shift); }
void TWinControl::KeyUp(Word& Key, TShiftState Shift) { (void)RaiseEvent(this, OnKeyUp, this, Key, Shift); }
void TWinControl::KeyPress(char& Key) { (void)RaiseEvent(this, OnKeyPress, this, Key); }
void TWinControl::DoEnter() { (void)RaiseEvent(this, OnEnter, this); }
void TWinControl::DoExit() { (void)RaiseEvent(this, OnExit, this); }

// ---------------------------------------------------------------- TCustomControl

TCustomControl::TCustomControl(TComponent* AOwner) : TWinControl(AOwner) {}

void TCustomControl::Paint() {
  TControl::Paint();
  (void)RaiseEvent(this, OnPaint, this);
}

// ---------------------------------------------------------------- helpers

TForm* GetParentForm(const TControl* Control) {
  for (const TControl* c = Control; c; c = c->Parent())
    if (auto f = dynamic_cast<const TForm*>(c)) return const_cast<TForm*>(f);
  return nullptr;
}

void Frame3D(TCanvas* Canvas, TRect& Rect, TColor TopColor, TColor BottomColor, int32_t Width) {
  Canvas->Pen()->SetWidth(1);
  Canvas->Pen()->SetStyle(TPenStyle::psSolid);
  Canvas->Pen()->SetMode(TPenMode::pmCopy);
  Rect.Right -= 1;
  Rect.Bottom -= 1;
  for (int32_t k = 0; k < Width; ++k) {
    Canvas->Pen()->SetColor(TopColor);
    Canvas->MoveTo(Rect.Left, Rect.Bottom);
    Canvas->LineTo(Rect.Left, Rect.Top);
    Canvas->LineTo(Rect.Right, Rect.Top);
    Canvas->Pen()->SetColor(BottomColor);
    Canvas->LineTo(Rect.Right, Rect.Bottom);
    Canvas->LineTo(Rect.Left - 1, Rect.Bottom);
    Rect.Left += 1;
    Rect.Top += 1;
    Rect.Right -= 1;
    Rect.Bottom -= 1;
  }
  Rect.Right += 1;
  Rect.Bottom += 1;
}

// ---------------------------------------------------------------- window timers

namespace {
int32_t gTimerLimit = -1;
int32_t gActiveTimers = 0;
}  // namespace

void SetWindowTimerLimit(int32_t MaxTimers) { gTimerLimit = MaxTimers < 0 ? -1 : MaxTimers; }
int32_t WindowTimerLimit() { return gTimerLimit; }
int32_t ActiveWindowTimerCount() { return gActiveTimers; }

struct TWindowTimers::Impl {
  std::function<void(uint32_t)> Fired;
  TObject* Sender = nullptr;  // named with the timer's exceptions
  std::map<uint32_t, QTimer*> Timers;
  int Firing = 0;

  void Remove(QTimer* t) {
    t->stop();
    QObject::disconnect(t, nullptr, nullptr, nullptr);
    --gActiveTimers;
    if (Firing)
      t->deleteLater();
    else
      delete t;
  }
};

TWindowTimers::TWindowTimers(std::function<void(uint32_t TimerID)> OnTimer, TObject* Sender)
    : FImpl(std::make_shared<Impl>()) {
  FImpl->Fired = std::move(OnTimer);
  FImpl->Sender = Sender;
}

TWindowTimers::~TWindowTimers() {
  FImpl->Fired = nullptr;
  FImpl->Sender = nullptr;
  for (auto& [id, t] : FImpl->Timers) FImpl->Remove(t);
  FImpl->Timers.clear();
}

bool TWindowTimers::SetTimer(uint32_t TimerID, uint32_t Elapse) {
  if (!QCoreApplication::instance()) return false;
  int ms = static_cast<int>(std::clamp<uint32_t>(Elapse, 10, 0x7FFFFFFF));
  auto it = FImpl->Timers.find(TimerID);
  if (it != FImpl->Timers.end()) {
    it->second->start(ms);
    return true;
  }
  if (gTimerLimit >= 0 && gActiveTimers >= gTimerLimit) return false;
  auto* t = new QTimer();
  // The slot keeps the state alive while it runs, even when the callback destroys the owner.
  std::shared_ptr<Impl> impl = FImpl;
  QObject::connect(t, &QTimer::timeout, [impl, TimerID] {
    const TRollback firing(impl->Firing, impl->Firing + 1);
    CallReported(impl->Sender, [&] {
      // Through a copy: the callback may free the owner, and the timers with it.
      if (const auto fired = impl->Fired) fired(TimerID);
    });
  });
  FImpl->Timers[TimerID] = t;
  ++gActiveTimers;
  t->start(ms);
  return true;
}

bool TWindowTimers::KillTimer(uint32_t TimerID) {
  auto it = FImpl->Timers.find(TimerID);
  if (it == FImpl->Timers.end()) return false;
  QTimer* t = it->second;
  FImpl->Timers.erase(it);
  FImpl->Remove(t);
  return true;
}

bool TWindowTimers::Active(uint32_t TimerID) const { return FImpl->Timers.count(TimerID) != 0; }

uint32_t TWindowTimers::Period(uint32_t TimerID) const {
  auto it = FImpl->Timers.find(TimerID);
  return it == FImpl->Timers.end() || !it->second->isActive() ? 0 : static_cast<uint32_t>(it->second->interval());
}

// ---------------------------------------------------------------- TTimer

struct TTimer::Impl {
  QTimer Timer;
};

TTimer::TTimer(TComponent* AOwner) : TComponent(AOwner), FImpl(std::make_unique<Impl>()) {
  QObject::connect(&FImpl->Timer, &QTimer::timeout, [this] {
    CallReported(this, [this] { (void)RaiseEvent(this, OnTimer, this); });
  });
  UpdateTimer();
}

TTimer::~TTimer() {
  Destroying();
  FImpl->Timer.stop();
}

void TTimer::SetInterval(uint32_t Value) {
  if (Value == FInterval) return;
  FInterval = Value;
  UpdateTimer();
}

void TTimer::SetEnabled(bool Value) {
  if (Value == FEnabled) return;
  FEnabled = Value;
  UpdateTimer();
}

void TTimer::UpdateTimer() {
  FImpl->Timer.stop();
  if (FEnabled && FInterval > 0 && !IsDesigning())
    FImpl->Timer.start(static_cast<int>(std::min<uint32_t>(FInterval, 0x7FFFFFFF)));
}

}  // namespace qyr
