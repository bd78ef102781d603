// Controls hosted by QWidgets, painting through backing images, and timers.
#include <QApplication>
#include <QCoreApplication>
#include <QCloseEvent>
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
#include <map>

#include "platform/Forms.h"
#include "platform/QtGraphics.h"

namespace qyr {

namespace {

TShiftState ShiftOf(Qt::KeyboardModifiers mods, Qt::MouseButtons buttons) {
  TShiftState s;
  if (mods & Qt::ShiftModifier) s += TShiftStateItem::ssShift;
  if (mods & Qt::AltModifier) s += TShiftStateItem::ssAlt;
  if (mods & Qt::ControlModifier) s += TShiftStateItem::ssCtrl;
  if (buttons & Qt::LeftButton) s += TShiftStateItem::ssLeft;
  if (buttons & Qt::RightButton) s += TShiftStateItem::ssRight;
  if (buttons & Qt::MiddleButton) s += TShiftStateItem::ssMiddle;
  return s;
}

bool ButtonOf(Qt::MouseButton b, TMouseButton& out) {
  switch (b) {
    case Qt::LeftButton: out = TMouseButton::mbLeft; return true;
    case Qt::RightButton: out = TMouseButton::mbRight; return true;
    case Qt::MiddleButton: out = TMouseButton::mbMiddle; return true;
    default: return false;
  }
}

// The virtual-key code of a Qt key (0 when there is none).
Word VirtualKeyOf(int key, Qt::KeyboardModifiers mods) {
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

// Runs a handler called from the event loop; exceptions go to the application object
// (they must not unwind through Qt).
template <class F>
void Guarded(TObject* Sender, F&& f) {
  try {
    f();
  } catch (...) {
    Application()->HandleException(Sender);
  }
}

}  // namespace

// ---------------------------------------------------------------- host widget

class TControlHost : public QWidget {
 public:
  explicit TControlHost(TControl* c) : QWidget(nullptr), c_(c) {
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
  }
  TControl* Control() const { return c_; }
  void Detach() { c_ = nullptr; }

 protected:
  void paintEvent(QPaintEvent*) override {
    if (!c_) return;
    Guarded(c_, [&] {
      if (c_->FNeedsPaint) c_->PaintControl();
    });
    QPainter p(this);
    p.drawImage(0, 0, *c_->FBacking);
  }
  void mousePressEvent(QMouseEvent* e) override {
    TMouseButton b;
    if (!c_ || !ButtonOf(e->button(), b)) return;
    QPoint pos = e->position().toPoint();
    TShiftState s = ShiftOf(e->modifiers(), e->buttons());
    Guarded(c_, [&] {
      if (b == TMouseButton::mbLeft) c_->FClicked = true;
      c_->MouseDown(b, s, pos.x(), pos.y());
    });
  }
  void mouseDoubleClickEvent(QMouseEvent* e) override {
    TMouseButton b;
    if (!c_ || !ButtonOf(e->button(), b)) return;
    QPoint pos = e->position().toPoint();
    TShiftState s = ShiftOf(e->modifiers(), e->buttons() | e->button()) + TShiftStateItem::ssDouble;
    QPointer<QWidget> guard(this);
    Guarded(c_, [&] {
      if (b == TMouseButton::mbLeft) c_->DblClick();
      if (guard && c_) c_->MouseDown(b, s, pos.x(), pos.y());
    });
  }
  void mouseMoveEvent(QMouseEvent* e) override {
    if (!c_) return;
    QPoint pos = e->position().toPoint();
    TShiftState s = ShiftOf(e->modifiers(), e->buttons());
    Guarded(c_, [&] { c_->MouseMove(s, pos.x(), pos.y()); });
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    TMouseButton b;
    if (!c_ || !ButtonOf(e->button(), b)) return;
    QPoint pos = e->position().toPoint();
    TShiftState s = ShiftOf(e->modifiers(), e->buttons());
    QPointer<QWidget> guard(this);
    Guarded(c_, [&] {
      // A click is a left press and release inside the control.
      if (b == TMouseButton::mbLeft && c_->FClicked) {
        c_->FClicked = false;
        if (rect().contains(pos)) c_->Click();
      }
      if (guard && c_) c_->MouseUp(b, s, pos.x(), pos.y());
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
    if (c_) Guarded(c_, [&] { c_->MouseEnter(); });
  }
  void leaveEvent(QEvent*) override {
    if (c_) Guarded(c_, [&] { c_->MouseLeave(); });
  }
  void keyPressEvent(QKeyEvent* e) override {
    if (!c_) return;
    TShiftState s = ShiftOf(e->modifiers(), QApplication::mouseButtons());
    Word key = VirtualKeyOf(e->key(), e->modifiers());
    QByteArray text = e->text().toUtf8();
    QPointer<QWidget> guard(this);
    TForm* preview = PreviewForm();
    Guarded(c_, [&] {
      if (key != 0) {
        // A form with KeyPreview sees the key first and may swallow it (Key = 0).
        if (preview) preview->KeyDown(key, s);
        if (key != 0 && guard && c_) c_->KeyDown(key, s);
      }
      for (char ch : text) {
        if (preview && guard) preview->KeyPress(ch);
        if (ch == 0 || !guard || !c_) break;
        c_->KeyPress(ch);
      }
    });
  }
  // The form that previews the keys of this control, if any.
  TForm* PreviewForm() const {
    for (TControl* p = c_ ? c_->Parent() : nullptr; p; p = p->Parent())
      if (auto f = dynamic_cast<TForm*>(p)) return f->KeyPreview() ? f : nullptr;
    return nullptr;
  }
  void keyReleaseEvent(QKeyEvent* e) override {
    if (!c_) return;
    TShiftState s = ShiftOf(e->modifiers(), QApplication::mouseButtons());
    Word key = VirtualKeyOf(e->key(), e->modifiers());
    TForm* preview = PreviewForm();
    QPointer<QWidget> guard(this);
    if (key != 0) Guarded(c_, [&] {
        if (preview) preview->KeyUp(key, s);
        if (key != 0 && guard && c_) c_->KeyUp(key, s);
      });
  }
  void focusInEvent(QFocusEvent*) override {
    if (auto w = dynamic_cast<TWinControl*>(c_)) Guarded(c_, [&] { w->DoEnter(); });
  }
  void focusOutEvent(QFocusEvent*) override {
    if (auto w = dynamic_cast<TWinControl*>(c_)) Guarded(c_, [&] { w->DoExit(); });
  }
  bool event(QEvent* e) override {
    if (c_ && isWindow() && (e->type() == QEvent::WindowActivate || e->type() == QEvent::WindowDeactivate)) {
      bool on = e->type() == QEvent::WindowActivate;
      Guarded(c_, [&] { c_->HostActivated(on); });
    }
    // A deferred deletion deletes this widget inside QObject::event: touch nothing after it.
    if (e->type() == QEvent::DeferredDelete) return QWidget::event(e);
    ++dispatching_;
    bool r = QWidget::event(e);
    --dispatching_;
    return r;
  }

 public:
  // True while one of this widget's event handlers runs: the widget must then be deleted
  // later, not at once.
  bool Dispatching() const { return dispatching_ > 0; }

 protected:
  void closeEvent(QCloseEvent* e) override {
    bool accept = true;
    if (c_) Guarded(c_, [&] { accept = c_->HostCloseQuery(); });
    e->setAccepted(accept);
  }
  void resizeEvent(QResizeEvent* e) override {
    if (c_ && isWindow()) c_->HostGeometryChanged(c_->FLeft, c_->FTop, e->size().width(), e->size().height());
  }
  void moveEvent(QMoveEvent*) override {
    if (c_ && isWindow()) c_->HostGeometryChanged(x(), y(), c_->FWidth, c_->FHeight);
  }

 private:
  TControl* c_;
  int dispatching_ = 0;
};

// ---------------------------------------------------------------- TControl

TControl::TControl(TComponent* AOwner)
    : TComponent(AOwner), FFont(std::make_unique<TFont>()), FBacking(std::make_unique<QImage>()),
      FCanvas(std::make_unique<TCanvas>()) {
  if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
    throw EComponentError("Controls need an application object (QApplication)");
  FHost = new TControlHost(this);
  FCanvas->SetImage(FBacking.get());
  FFont->OnChange = [this](TObject*) { FontChanged(); };
}

TControl::~TControl() {
  Destroying();
  FTimers.reset();
  SetParent(nullptr);
  if (FHost) {
    FHost->Detach();
    if (FHost->Dispatching()) {
      // Destroyed from one of its own event handlers (a click that frees the form):
      // the widget goes once Qt has returned from that handler.
      FHost->hide();
      FHost->setParent(nullptr);
      FHost->deleteLater();
    } else {
      delete FHost;
    }
    FHost = nullptr;
  }
}

QWidget* TControl::Widget() const { return FHost; }
QImage& TControl::BackingImage() const { return *FBacking; }

void TControl::HostGeometryChanged(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) {
  if (ALeft == FLeft && ATop == FTop && AWidth == FWidth && AHeight == FHeight) return;
  SetBounds(ALeft, ATop, AWidth, AHeight);
}

void TControl::SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) {
  AWidth = std::max(0, AWidth);
  AHeight = std::max(0, AHeight);
  bool sized = AWidth != FWidth || AHeight != FHeight;
  bool moved = ALeft != FLeft || ATop != FTop;
  if (!sized && !moved) return;
  FLeft = ALeft;
  FTop = ATop;
  FWidth = AWidth;
  FHeight = AHeight;
  if (FHost) {
    if (FHost->isWindow()) {
      if (FHost->pos() != QPoint(ALeft, ATop)) FHost->move(ALeft, ATop);
      if (FHost->size() != QSize(AWidth, AHeight)) FHost->resize(AWidth, AHeight);
    } else {
      FHost->setGeometry(ALeft, ATop, AWidth, AHeight);
    }
  }
  if (sized) {
    ResizeBacking();
    FNeedsPaint = true;
    Resize();
    if (FHost) FHost->update();
  }
  if (FParent && FAlign != TAlign::alNone) RequestAlign();
}

void TControl::ResizeBacking() {
  if (FBacking->width() == FWidth && FBacking->height() == FHeight) return;
  if (FWidth == 0 || FHeight == 0) {
    *FBacking = QImage();
    return;
  }
  QImage img(FWidth, FHeight, FTransparentBackground ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
  img.setDotsPerMeterX(3780);
  img.setDotsPerMeterY(3780);
  if (FTransparentBackground)
    img.fill(Qt::transparent);
  else
    img.fill(ToQColor(FColor));
  if (!FBacking->isNull()) {
    QPainter p(&img);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(0, 0, *FBacking);
  }
  *FBacking = std::move(img);
}

void TControl::SetTransparentBackground(bool Value) {
  if (Value == FTransparentBackground) return;
  FTransparentBackground = Value;
  FHost->setAttribute(Qt::WA_OpaquePaintEvent, !Value);
  if (!FBacking->isNull()) {
    *FBacking = FBacking->convertToFormat(Value ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    if (Value) FBacking->fill(Qt::transparent);
  }
  Invalidate();
}

void TControl::Resize() {
  RaiseEvent(OnResize, this);
}

TPoint TControl::ClientToScreen(TPoint P) const {
  QPoint g = FHost->mapToGlobal(QPoint(P.X, P.Y));
  return TPoint(g.x(), g.y());
}

TPoint TControl::ScreenToClient(TPoint P) const {
  QPoint l = FHost->mapFromGlobal(QPoint(P.X, P.Y));
  return TPoint(l.x(), l.y());
}

bool TControl::Showing() const { return FHost && FHost->isVisible(); }

void TControl::SetVisible(bool Value) {
  if (Value == FVisible) return;
  FVisible = Value;
  if (FParent) {
    FHost->setVisible(Value);
    if (FAlign != TAlign::alNone) RequestAlign();
  }
}

void TControl::SetEnabled(bool Value) {
  if (Value == FEnabled) return;
  FEnabled = Value;
  FHost->setEnabled(Value);
  Invalidate();
}

void TControl::SetParent(TWinControl* AParent) {
  if (AParent == FParent) return;
  if (AParent == this) throw EComponentError("A control cannot be its own parent");
  TWinControl* old = FParent;
  if (old) {
    FParent = nullptr;
    old->FControls.erase(std::remove(old->FControls.begin(), old->FControls.end(), this), old->FControls.end());
    if (auto w = dynamic_cast<TWinControl*>(this))
      old->FTabList.erase(std::remove(old->FTabList.begin(), old->FTabList.end(), w), old->FTabList.end());
    if (FHost) {
      FHost->hide();
      FHost->setParent(nullptr);
    }
    if (FAlign != TAlign::alNone && !old->IsDestroying()) old->AlignControls();
  }
  FParent = AParent;
  if (AParent) {
    AParent->FControls.push_back(this);
    if (auto w = dynamic_cast<TWinControl*>(this)) AParent->FTabList.push_back(w);
    FHost->setParent(AParent->FHost);
    FHost->setGeometry(FLeft, FTop, FWidth, FHeight);
    FHost->setVisible(FVisible);
    if (FAlign != TAlign::alNone) AParent->AlignControls();
    AParent->UpdateTabOrder();
  }
}

void TControl::RequestAlign() {
  if (FParent) FParent->AlignControls();
}

void TControl::SetColor(TColor Value) {
  if (Value == FColor) return;
  FColor = Value;
  Invalidate();
}

void TControl::FontChanged() { Invalidate(); }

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
  FShowHint = Value;
  FHost->setToolTip(FShowHint ? ToQString(FHint) : QString());
}

void TControl::SetAlign(TAlign Value) {
  if (Value == FAlign) return;
  FAlign = Value;
  RequestAlign();
}

void TControl::SetCaption(const std::string& Value) {
  if (Value == FText) return;
  FText = Value;
  Invalidate();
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

void TControl::Invalidate() {
  FNeedsPaint = true;
  if (FHost) FHost->update();
}

void TControl::PaintControl() {
  if (FPainting) return;
  FPainting = true;
  struct Reset {
    bool& f;
    ~Reset() { f = false; }
  } reset{FPainting};
  ResizeBacking();
  FNeedsPaint = false;
  if (!FBacking->isNull()) Paint();
}

void TControl::Repaint() {
  PaintControl();
  if (FHost) FHost->update();
}

void TControl::Update() {
  if (FNeedsPaint) PaintControl();
  if (FHost) FHost->update();
}

void TControl::UpdateScreen() {
  if (FHost) FHost->update();
}

void TControl::Paint() {
  if (FTransparentBackground) {
    FBacking->fill(Qt::transparent);
    return;
  }
  FCanvas->Brush()->SetColor(FColor);
  FCanvas->Brush()->SetStyle(TBrushStyle::bsSolid);
  FCanvas->FillRect(ClientRect());
}

void TControl::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  RaiseEvent(OnMouseDown, this, Button, Shift, X, Y);
}
void TControl::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
  RaiseEvent(OnMouseMove, this, Shift, X, Y);
}
void TControl::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  RaiseEvent(OnMouseUp, this, Button, Shift, X, Y);
}
void TControl::Click() {
  RaiseEvent(OnClick, this);
}
void TControl::DblClick() {
  RaiseEvent(OnDblClick, this);
}
bool TControl::DoMouseWheel(TShiftState Shift, int32_t WheelDelta, TPoint MousePos) {
  bool handled = false;
  RaiseEvent(OnMouseWheel, this, Shift, WheelDelta, MousePos, handled);
  return handled;
}
void TControl::MouseEnter() {
  RaiseEvent(OnMouseEnter, this);
}
void TControl::MouseLeave() {
  RaiseEvent(OnMouseLeave, this);
}
void TControl::KeyDown(Word&, TShiftState) {}
void TControl::KeyUp(Word&, TShiftState) {}
void TControl::KeyPress(char&) {}
void TControl::TimerFired(uint32_t) {}

bool TControl::SetTimer(uint32_t TimerID, uint32_t Elapse) {
  if (!FTimers) FTimers = std::make_unique<TWindowTimers>([this](uint32_t id) { TimerFired(id); });
  return FTimers->SetTimer(TimerID, Elapse);
}

bool TControl::KillTimer(uint32_t TimerID) { return FTimers && FTimers->KillTimer(TimerID); }

// ---------------------------------------------------------------- TGraphicControl

TGraphicControl::TGraphicControl(TComponent* AOwner) : TControl(AOwner) {}

void TGraphicControl::Paint() {
  TControl::Paint();
  RaiseEvent(OnPaint, this);
}

// ---------------------------------------------------------------- TWinControl

TWinControl::TWinControl(TComponent* AOwner) : TControl(AOwner) { Widget()->setFocusPolicy(Qt::ClickFocus); }

TWinControl::~TWinControl() {
  Destroying();
  // Children outlive their parent's widget only detached from it.
  while (!FControls.empty()) FControls.back()->SetParent(nullptr);
}

TControl* TWinControl::Controls(int32_t Index) const {
  if (Index < 0 || Index >= ControlCount()) throw EListError("Control index out of bounds (" + IntToStr(Index) + ")");
  return FControls[static_cast<size_t>(Index)];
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

void TWinControl::SetFocus() {
  QWidget* w = Widget();
  if (QWidget* win = w->window(); win && win->isVisible()) win->activateWindow();
  w->setFocus(Qt::OtherFocusReason);
}

bool TWinControl::Focused() const { return Widget()->hasFocus(); }

bool TWinControl::CanFocus() const {
  for (const TControl* c = this; c; c = c->Parent())
    if (!c->Visible() || !c->Enabled()) return false;
  return true;
}

void TWinControl::SetTabStop(bool Value) {
  FTabStop = Value;
  Widget()->setFocusPolicy(Value ? Qt::StrongFocus : Qt::ClickFocus);
}

int32_t TWinControl::TabOrder() const {
  if (!Parent()) return -1;
  const auto& l = Parent()->FTabList;
  auto it = std::find(l.begin(), l.end(), this);
  return it == l.end() ? -1 : static_cast<int32_t>(it - l.begin());
}

void TWinControl::SetTabOrder(int32_t Value) {
  if (!Parent()) return;
  auto& l = Parent()->FTabList;
  l.erase(std::remove(l.begin(), l.end(), this), l.end());
  Value = std::clamp<int32_t>(Value, 0, static_cast<int32_t>(l.size()));
  l.insert(l.begin() + Value, this);
  Parent()->UpdateTabOrder();
}

void TWinControl::UpdateTabOrder() {
  for (size_t i = 1; i < FTabList.size(); ++i) QWidget::setTabOrder(FTabList[i - 1]->Widget(), FTabList[i]->Widget());
}

void TWinControl::AlignControls() {
  if (FAligning || IsDestroying()) return;
  FAligning = true;
  struct Reset {
    bool& f;
    ~Reset() { f = false; }
  } reset{FAligning};
  TRect r = ClientRect();
  auto pick = [&](TAlign a) {
    std::vector<TControl*> v;
    for (TControl* c : FControls)
      if (c->Align() == a && c->Visible()) v.push_back(c);
    return v;
  };
  auto tops = pick(TAlign::alTop);
  std::stable_sort(tops.begin(), tops.end(), [](TControl* a, TControl* b) { return a->Top() < b->Top(); });
  for (TControl* c : tops) {
    c->SetBounds(r.Left, r.Top, r.Width(), c->Height());
    r.Top += c->Height();
  }
  auto bottoms = pick(TAlign::alBottom);
  std::stable_sort(bottoms.begin(), bottoms.end(),
                   [](TControl* a, TControl* b) { return a->Top() + a->Height() > b->Top() + b->Height(); });
  for (TControl* c : bottoms) {
    c->SetBounds(r.Left, r.Bottom - c->Height(), r.Width(), c->Height());
    r.Bottom -= c->Height();
  }
  auto lefts = pick(TAlign::alLeft);
  std::stable_sort(lefts.begin(), lefts.end(), [](TControl* a, TControl* b) { return a->Left() < b->Left(); });
  for (TControl* c : lefts) {
    c->SetBounds(r.Left, r.Top, c->Width(), std::max(0, r.Height()));
    r.Left += c->Width();
  }
  auto rights = pick(TAlign::alRight);
  std::stable_sort(rights.begin(), rights.end(),
                   [](TControl* a, TControl* b) { return a->Left() + a->Width() > b->Left() + b->Width(); });
  for (TControl* c : rights) {
    c->SetBounds(r.Right - c->Width(), r.Top, c->Width(), std::max(0, r.Height()));
    r.Right -= c->Width();
  }
  for (TControl* c : pick(TAlign::alClient)) c->SetBounds(r.Left, r.Top, std::max(0, r.Width()), std::max(0, r.Height()));
}

void TWinControl::Resize() {
  AlignControls();
  TControl::Resize();
}

void TWinControl::KeyDown(Word& Key, TShiftState Shift) {
  RaiseEvent(OnKeyDown, this, Key, Shift);
}
void TWinControl::KeyUp(Word& Key, TShiftState Shift) {
  RaiseEvent(OnKeyUp, this, Key, Shift);
}
void TWinControl::KeyPress(char& Key) {
  RaiseEvent(OnKeyPress, this, Key);
}
void TWinControl::DoEnter() {
  RaiseEvent(OnEnter, this);
}
void TWinControl::DoExit() {
  RaiseEvent(OnExit, this);
}

// ---------------------------------------------------------------- TCustomControl

TCustomControl::TCustomControl(TComponent* AOwner) : TWinControl(AOwner) {}

void TCustomControl::Paint() {
  TControl::Paint();
  RaiseEvent(OnPaint, this);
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
  std::function<void(uint32_t)> OnTimer;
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

TWindowTimers::TWindowTimers(std::function<void(uint32_t TimerID)> OnTimer) : FImpl(std::make_shared<Impl>()) {
  FImpl->OnTimer = std::move(OnTimer);
}

TWindowTimers::~TWindowTimers() {
  FImpl->OnTimer = nullptr;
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
    ++impl->Firing;
    try {
      if (impl->OnTimer) {
        auto cb = impl->OnTimer;
        cb(TimerID);
      }
    } catch (...) {
      Application()->HandleException(nullptr);
    }
    --impl->Firing;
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

// ---------------------------------------------------------------- TTimer

struct TTimer::Impl {
  QTimer Timer;
};

TTimer::TTimer(TComponent* AOwner) : TComponent(AOwner), FImpl(std::make_unique<Impl>()) {
  QObject::connect(&FImpl->Timer, &QTimer::timeout, [this] {
    try {
      RaiseEvent(OnTimer, this);
    } catch (...) {
      Application()->HandleException(this);
    }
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
