// Controls: components with bounds, colour, font, cursor, mouse and keyboard handlers,
// hosted each by one QWidget and painted through a backing image.  Also the timers.
#pragma once

#include <utility>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Classes.h"
#include "platform/Export.h"
#include "platform/Graphics.h"
#include "platform/Types.h"

class QWidget;
class QImage;

// Defined and used by the implementation only (befriended below), so declared before
// the export region: it stays inside the library.
namespace qyr {
class TControlHost;
}  // namespace qyr

QYR_PUBLIC_BEGIN
namespace qyr {

// Calls an event handler through a copy of it, so that the handler may free the object
// whose member it is (a click handler that closes and frees its own control).
template <class Handler, class... Args>
void RaiseEvent(const Handler& handler, Args&&... args) {
  if (handler) {
    Handler h = handler;
    h(std::forward<Args>(args)...);
  }
}

class TWinControl;
class TWindowTimers;

// ---------------------------------------------------------------- vocabulary

using TModalResult = int32_t;
constexpr TModalResult mrNone = 0;
constexpr TModalResult mrOk = 1;
constexpr TModalResult mrCancel = 2;
constexpr TModalResult mrAbort = 3;
constexpr TModalResult mrRetry = 4;
constexpr TModalResult mrIgnore = 5;
constexpr TModalResult mrYes = 6;
constexpr TModalResult mrNo = 7;
constexpr TModalResult mrAll = 8;
constexpr TModalResult mrNoToAll = 9;
constexpr TModalResult mrYesToAll = 10;
constexpr TModalResult mrClose = 11;

using TCursor = int32_t;
constexpr TCursor crDefault = 0;
constexpr TCursor crNone = -1;
constexpr TCursor crArrow = -2;
constexpr TCursor crCross = -3;
constexpr TCursor crIBeam = -4;
constexpr TCursor crSizeNESW = -6;
constexpr TCursor crSizeNS = -7;
constexpr TCursor crSizeNWSE = -8;
constexpr TCursor crSizeWE = -9;
constexpr TCursor crUpArrow = -10;
constexpr TCursor crHourGlass = -11;
constexpr TCursor crDrag = -12;
constexpr TCursor crNoDrop = -13;
constexpr TCursor crHSplit = -14;
constexpr TCursor crVSplit = -15;
constexpr TCursor crMultiDrag = -16;
constexpr TCursor crSQLWait = -17;
constexpr TCursor crNo = -18;
constexpr TCursor crAppStart = -19;
constexpr TCursor crHelp = -20;
constexpr TCursor crHandPoint = -21;
constexpr TCursor crSizeAll = -22;
constexpr TCursor crSize = crSizeAll;

enum class TShiftStateItem { ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble };
using TShiftState = Set<TShiftStateItem>;
enum class TMouseButton { mbLeft, mbRight, mbMiddle };
enum class TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient, alCustom };

// Virtual-key codes.  Letters and digits are their upper-case ASCII codes.
constexpr Word VK_LBUTTON = 0x01;
constexpr Word VK_RBUTTON = 0x02;
constexpr Word VK_CANCEL = 0x03;
constexpr Word VK_MBUTTON = 0x04;
constexpr Word VK_BACK = 0x08;
constexpr Word VK_TAB = 0x09;
constexpr Word VK_CLEAR = 0x0C;
constexpr Word VK_RETURN = 0x0D;
constexpr Word VK_SHIFT = 0x10;
constexpr Word VK_CONTROL = 0x11;
constexpr Word VK_MENU = 0x12;
constexpr Word VK_PAUSE = 0x13;
constexpr Word VK_CAPITAL = 0x14;
constexpr Word VK_ESCAPE = 0x1B;
constexpr Word VK_SPACE = 0x20;
constexpr Word VK_PRIOR = 0x21;
constexpr Word VK_NEXT = 0x22;
constexpr Word VK_END = 0x23;
constexpr Word VK_HOME = 0x24;
constexpr Word VK_LEFT = 0x25;
constexpr Word VK_UP = 0x26;
constexpr Word VK_RIGHT = 0x27;
constexpr Word VK_DOWN = 0x28;
constexpr Word VK_SELECT = 0x29;
constexpr Word VK_PRINT = 0x2A;
constexpr Word VK_EXECUTE = 0x2B;
constexpr Word VK_SNAPSHOT = 0x2C;
constexpr Word VK_INSERT = 0x2D;
constexpr Word VK_DELETE = 0x2E;
constexpr Word VK_HELP = 0x2F;
constexpr Word VK_LWIN = 0x5B;
constexpr Word VK_RWIN = 0x5C;
constexpr Word VK_APPS = 0x5D;
constexpr Word VK_NUMPAD0 = 0x60;
constexpr Word VK_NUMPAD1 = 0x61;
constexpr Word VK_NUMPAD2 = 0x62;
constexpr Word VK_NUMPAD3 = 0x63;
constexpr Word VK_NUMPAD4 = 0x64;
constexpr Word VK_NUMPAD5 = 0x65;
constexpr Word VK_NUMPAD6 = 0x66;
constexpr Word VK_NUMPAD7 = 0x67;
constexpr Word VK_NUMPAD8 = 0x68;
constexpr Word VK_NUMPAD9 = 0x69;
constexpr Word VK_MULTIPLY = 0x6A;
constexpr Word VK_ADD = 0x6B;
constexpr Word VK_SEPARATOR = 0x6C;
constexpr Word VK_SUBTRACT = 0x6D;
constexpr Word VK_DECIMAL = 0x6E;
constexpr Word VK_DIVIDE = 0x6F;
constexpr Word VK_F1 = 0x70;
constexpr Word VK_F2 = 0x71;
constexpr Word VK_F3 = 0x72;
constexpr Word VK_F4 = 0x73;
constexpr Word VK_F5 = 0x74;
constexpr Word VK_F6 = 0x75;
constexpr Word VK_F7 = 0x76;
constexpr Word VK_F8 = 0x77;
constexpr Word VK_F9 = 0x78;
constexpr Word VK_F10 = 0x79;
constexpr Word VK_F11 = 0x7A;
constexpr Word VK_F12 = 0x7B;
constexpr Word VK_NUMLOCK = 0x90;
constexpr Word VK_SCROLL = 0x91;
constexpr Word VK_OEM_1 = 0xBA;       // ;
constexpr Word VK_OEM_PLUS = 0xBB;    // =
constexpr Word VK_OEM_COMMA = 0xBC;   // ,
constexpr Word VK_OEM_MINUS = 0xBD;   // -
constexpr Word VK_OEM_PERIOD = 0xBE;  // .
constexpr Word VK_OEM_2 = 0xBF;       // /
constexpr Word VK_OEM_3 = 0xC0;       // `
constexpr Word VK_OEM_4 = 0xDB;       // [
constexpr Word VK_OEM_5 = 0xDC;       // backslash
constexpr Word VK_OEM_6 = 0xDD;       // ]
constexpr Word VK_OEM_7 = 0xDE;       // '

using TMouseEvent = std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y)>;
using TMouseMoveEvent = std::function<void(TObject* Sender, TShiftState Shift, int32_t X, int32_t Y)>;
using TKeyEvent = std::function<void(TObject* Sender, Word& Key, TShiftState Shift)>;
using TKeyPressEvent = std::function<void(TObject* Sender, char& Key)>;
using TMouseWheelEvent =
    std::function<void(TObject* Sender, TShiftState Shift, int32_t WheelDelta, TPoint MousePos, bool& Handled)>;

// The QCursor of a cursor number is made by the screen (Forms.cpp); declared here so that
// controls can use it.
void ApplyCursorToWidget(QWidget* Widget, TCursor Cursor);

// ---------------------------------------------------------------- TControl

// A visible component.  Every control has its own hosting widget and its own backing
// image: Canvas draws into the image, Paint() renders into it, and the widget's paint
// event copies it to the screen.  Repaint() paints synchronously; Invalidate() paints at
// the next paint event.  Drawing outside Paint() (rubber bands) goes into the image and
// is shown by UpdateScreen(), which does not call Paint().
class TControl : public TComponent {
 public:
  explicit TControl(TComponent* AOwner);
  ~TControl() override;

  QWidget* Widget() const;

  int32_t Left() const { return FLeft; }
  int32_t Top() const { return FTop; }
  int32_t Width() const { return FWidth; }
  int32_t Height() const { return FHeight; }
  void SetLeft(int32_t Value) { SetBounds(Value, FTop, FWidth, FHeight); }
  void SetTop(int32_t Value) { SetBounds(FLeft, Value, FWidth, FHeight); }
  void SetWidth(int32_t Value) { SetBounds(FLeft, FTop, Value, FHeight); }
  void SetHeight(int32_t Value) { SetBounds(FLeft, FTop, FWidth, Value); }
  virtual void SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight);
  TRect BoundsRect() const { return Bounds(FLeft, FTop, FWidth, FHeight); }
  void SetBoundsRect(const TRect& R) { SetBounds(R.Left, R.Top, R.Width(), R.Height()); }
  TRect ClientRect() const { return Rect(0, 0, ClientWidth(), ClientHeight()); }
  int32_t ClientWidth() const { return FWidth; }
  int32_t ClientHeight() const { return FHeight; }
  void SetClientWidth(int32_t Value) { SetWidth(Value); }
  void SetClientHeight(int32_t Value) { SetHeight(Value); }
  TPoint ClientToScreen(TPoint P) const;
  TPoint ScreenToClient(TPoint P) const;

  bool Visible() const { return FVisible; }
  virtual void SetVisible(bool Value);
  void Show() { SetVisible(true); }
  void Hide() { SetVisible(false); }
  // Visible and every parent visible (and the top-level window shown).
  bool Showing() const;
  bool Enabled() const { return FEnabled; }
  virtual void SetEnabled(bool Value);
  TWinControl* Parent() const { return FParent; }
  virtual void SetParent(TWinControl* AParent);
  TColor Color() const { return FColor; }
  virtual void SetColor(TColor Value);
  TFont* Font() const { return FFont.get(); }
  void SetFont(const TFont* Value) { FFont->Assign(Value); }
  TCursor Cursor() const { return FCursor; }
  void SetCursor(TCursor Value);
  const std::string& Hint() const { return FHint; }
  void SetHint(const std::string& Value);
  bool ShowHint() const { return FShowHint; }
  void SetShowHint(bool Value);
  TAlign Align() const { return FAlign; }
  void SetAlign(TAlign Value);
  const std::string& Caption() const { return FText; }
  virtual void SetCaption(const std::string& Value);
  const std::string& Text() const { return FText; }
  void SetText(const std::string& Value) { SetCaption(Value); }
  bool MouseCapture() const;
  void SetMouseCapture(bool Value);
  void BringToFront();
  void SendToBack();

  // Painting.
  void Invalidate();
  void Repaint();
  void Refresh() { Repaint(); }
  void Update();
  // Shows what was drawn into the backing image outside Paint().
  void UpdateScreen();
  // The backing image (its size follows the control's size).
  QImage& BackingImage() const;
  // A transparent control keeps a premultiplied ARGB backing image that starts fully
  // transparent, so that its parent shows through where Paint() draws nothing.
  bool TransparentBackground() const { return FTransparentBackground; }
  void SetTransparentBackground(bool Value);

  // Timers of this control, numbered by the caller: SetTimer (re)starts timer TimerID
  // with the period Elapse in milliseconds and returns false when no timer is available;
  // each period calls TimerFired(TimerID).
  bool SetTimer(uint32_t TimerID, uint32_t Elapse);
  bool KillTimer(uint32_t TimerID);

  TMouseEvent OnMouseDown;
  TMouseMoveEvent OnMouseMove;
  TMouseEvent OnMouseUp;
  TNotifyEvent OnClick;
  TNotifyEvent OnDblClick;
  TMouseWheelEvent OnMouseWheel;
  TNotifyEvent OnMouseEnter;
  TNotifyEvent OnMouseLeave;
  TNotifyEvent OnResize;

  // Mouse and keyboard handlers.  The defaults raise the matching events; components
  // override them (and call the inherited handler to keep the events).
  virtual void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
  virtual void MouseMove(TShiftState Shift, int32_t X, int32_t Y);
  virtual void MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
  virtual void Click();
  virtual void DblClick();
  // Returns true when the wheel turn was handled.
  virtual bool DoMouseWheel(TShiftState Shift, int32_t WheelDelta, TPoint MousePos);
  virtual void MouseEnter();
  virtual void MouseLeave();
  virtual void KeyDown(Word& Key, TShiftState Shift);
  virtual void KeyUp(Word& Key, TShiftState Shift);
  virtual void KeyPress(char& Key);

 protected:
  friend class TControlHost;
  friend class TWinControl;
  // Called after the size changed; raises OnResize.
  virtual void Resize();
  // Renders the control into its backing image.  The default fills it with Color.
  virtual void Paint();
  virtual void TimerFired(uint32_t TimerID);
  // The canvas on the backing image (exposed by the controls that draw).
  TCanvas* ControlCanvas() const { return FCanvas.get(); }
  virtual void FontChanged();
  void PaintControl();
  // Asked when the user closes a top-level window; false keeps it open.
  virtual bool HostCloseQuery() { return true; }
  // The top-level window of this control became active (true) or inactive (false).
  virtual void HostActivated(bool) {}

  // Keeps the bounds in step when the window system moved or resized a top-level window.
  void HostGeometryChanged(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight);
  void RequestAlign();

  int32_t FLeft = 0, FTop = 0, FWidth = 0, FHeight = 0;
  bool FVisible = true;
  bool FEnabled = true;
  TWinControl* FParent = nullptr;
  TColor FColor = clBtnFace;
  std::unique_ptr<TFont> FFont;
  TCursor FCursor = crDefault;
  std::string FHint;
  bool FShowHint = false;
  TAlign FAlign = TAlign::alNone;
  std::string FText;
  bool FNeedsPaint = true;
  bool FPainting = false;
  bool FClicked = false;
  bool FTransparentBackground = false;

 private:
  void ResizeBacking();
  TControlHost* FHost = nullptr;
  std::unique_ptr<QImage> FBacking;
  std::unique_ptr<TCanvas> FCanvas;
  std::unique_ptr<TWindowTimers> FTimers;
};

// A control with a Canvas and OnPaint that has no children.
class TGraphicControl : public TControl {
 public:
  explicit TGraphicControl(TComponent* AOwner);
  TCanvas* Canvas() const { return ControlCanvas(); }
  TNotifyEvent OnPaint;

 protected:
  // Fills with Color, then raises OnPaint.
  void Paint() override;
};

// ---------------------------------------------------------------- TWinControl

class TWinControl : public TControl {
 public:
  explicit TWinControl(TComponent* AOwner);
  ~TWinControl() override;

  int32_t ControlCount() const { return static_cast<int32_t>(FControls.size()); }
  TControl* Controls(int32_t Index) const;
  bool ContainsControl(const TControl* Control) const;
  void InsertControl(TControl* AControl);
  void RemoveControl(TControl* AControl);

  void SetFocus();
  bool Focused() const;
  virtual bool CanFocus() const;
  bool TabStop() const { return FTabStop; }
  void SetTabStop(bool Value);
  int32_t TabOrder() const;
  void SetTabOrder(int32_t Value);
  bool HandleAllocated() const { return true; }
  // Places the children with an alignment inside the client area.
  virtual void AlignControls();

  TNotifyEvent OnEnter;
  TNotifyEvent OnExit;
  TKeyEvent OnKeyDown;
  TKeyEvent OnKeyUp;
  TKeyPressEvent OnKeyPress;

  void KeyDown(Word& Key, TShiftState Shift) override;
  void KeyUp(Word& Key, TShiftState Shift) override;
  void KeyPress(char& Key) override;
  virtual void DoEnter();
  virtual void DoExit();

 protected:
  friend class TControl;
  void Resize() override;
  void UpdateTabOrder();

 private:
  std::vector<TControl*> FControls;
  std::vector<TWinControl*> FTabList;
  bool FTabStop = false;
  bool FAligning = false;
};

// A windowed control with a Canvas and OnPaint: the base of the self-drawn components.
class TCustomControl : public TWinControl {
 public:
  explicit TCustomControl(TComponent* AOwner);
  TCanvas* Canvas() const { return ControlCanvas(); }
  TNotifyEvent OnPaint;

 protected:
  // Fills with Color, then raises OnPaint.
  void Paint() override;
};

// ---------------------------------------------------------------- timers

// A set of numbered timers owned by one object, firing through one callback on the GUI
// thread (the stand-in for window timers).  SetTimer returns false when no timer is
// available: without an application object, or when the platform's timer limit is
// reached.
class TWindowTimers {
 public:
  explicit TWindowTimers(std::function<void(uint32_t TimerID)> OnTimer);
  ~TWindowTimers();
  TWindowTimers(const TWindowTimers&) = delete;
  TWindowTimers& operator=(const TWindowTimers&) = delete;
  bool SetTimer(uint32_t TimerID, uint32_t Elapse);
  bool KillTimer(uint32_t TimerID);
  bool Active(uint32_t TimerID) const;

 private:
  struct Impl;
  std::shared_ptr<Impl> FImpl;
};

// The number of window timers that may run at once (-1: no limit, the default).  Tests
// lower it to see how components handle a refused timer.
void SetWindowTimerLimit(int32_t MaxTimers);
int32_t WindowTimerLimit();
int32_t ActiveWindowTimerCount();

// The timer component: OnTimer every Interval milliseconds while Enabled and Interval > 0.
class TTimer : public TComponent {
 public:
  explicit TTimer(TComponent* AOwner);
  ~TTimer() override;
  uint32_t Interval() const { return FInterval; }
  void SetInterval(uint32_t Value);
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool Value);
  TNotifyEvent OnTimer;

 private:
  void UpdateTimer();
  struct Impl;
  std::unique_ptr<Impl> FImpl;
  uint32_t FInterval = 1000;
  bool FEnabled = true;
};

}  // namespace qyr
QYR_PUBLIC_END
