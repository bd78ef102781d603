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

class QObject;
class QWidget;
class QImage;
class QPainter;

// Defined and used by the implementation only (befriended below), so declared before
// the export region: it stays inside the library.
namespace qyr {
class TControlHost;
class TNativeBridge;
class TDragManager;
}  // namespace qyr

QYR_PUBLIC_BEGIN
namespace qyr {

QYR_DECLARE_EXCEPTION(EInvalidOperation, Exception);

class TWinControl;
template <class W>
class TNativeHost;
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

// Dialog codes: the keys a focused control claims for itself.  Without the claim, Tab and
// the arrow keys move the focus and Enter and Escape press the form's default and cancel
// buttons.
constexpr uint32_t DLGC_WANTARROWS = 0x0001;
constexpr uint32_t DLGC_WANTTAB = 0x0002;
constexpr uint32_t DLGC_WANTALLKEYS = 0x0004;
constexpr uint32_t DLGC_WANTCHARS = 0x0080;

// Control style flags.
enum class TControlStyleItem {
  csAcceptsControls, csCaptureMouse, csDesignInteractive, csClickEvents, csFramed, csSetCaption, csOpaque,
  csDoubleClicks, csFixedWidth, csFixedHeight, csNoDesignVisible, csReplicatable, csNoStdEvents,
  csDisplayDragImage, csReflector, csActionClient, csMenuEvents, csNeedsBorderPaint, csParentBackground
};
using TControlStyle = Set<TControlStyleItem>;

// The kind of a control as assistive technology and test tools see it.
enum class TAccessibleRole {
  arGraphic, arGroup, arButton, arEdit, arCheckBox, arRadioButton, arComboBox, arList, arTable, arTree, arLabel
};

enum class TAnchorKind { akLeft, akTop, akRight, akBottom };
using TAnchors = Set<TAnchorKind>;
enum class TBorderStyle { bsNone, bsSingle };
enum class TBevelCut { bvNone, bvLowered, bvRaised, bvSpace };
enum class TBevelKind { bkNone, bkTile, bkSoft, bkFlat };
enum class TBevelEdge { beLeft, beTop, beRight, beBottom };
using TBevelEdges = Set<TBevelEdge>;
enum class TBiDiMode { bdLeftToRight, bdRightToLeft, bdRightToLeftNoAlign, bdRightToLeftReadingOnly };
enum class TStyleElement { seFont, seClient, seBorder };
using TStyleElements = Set<TStyleElement>;
enum class TTextLayout { tlTop, tlCenter, tlBottom };

enum class TDragMode { dmManual, dmAutomatic };
enum class TDragState { dsDragEnter, dsDragLeave, dsDragMove };
enum class TDragKind { dkDrag, dkDock };

class TControl;
class TPopupMenu;

// The object that travels with a drag; the default drag object of a control names it.
class TDragObject : public TObject {
 public:
  TDragObject() = default;
  explicit TDragObject(TControl* AControl) : FControl(AControl) {}
  TControl* Control() const { return FControl; }
  // The control or object that OnDragOver and OnDragDrop see as Source.
  virtual TObject* Source() const;
  bool Cancelling() const { return FCancelling; }
  bool Dropped() const { return FDropped; }

 private:
  friend class TDragManager;
  TControl* FControl = nullptr;
  bool FCancelling = false;
  bool FDropped = false;
};

using TDragOverEvent = std::function<void(TObject* Sender, TObject* Source, int32_t X, int32_t Y, TDragState State, bool& Accept)>;
using TDragDropEvent = std::function<void(TObject* Sender, TObject* Source, int32_t X, int32_t Y)>;
using TStartDragEvent = std::function<void(TObject* Sender, TDragObject*& DragObject)>;
using TEndDragEvent = std::function<void(TObject* Sender, TObject* Target, int32_t X, int32_t Y)>;
using TContextPopupEvent = std::function<void(TObject* Sender, TPoint MousePos, bool& Handled)>;
using TMouseWheelUpDownEvent = std::function<void(TObject* Sender, TShiftState Shift, TPoint MousePos, bool& Handled)>;
using TCanResizeEvent = std::function<void(TObject* Sender, int32_t& NewWidth, int32_t& NewHeight, bool& Resize)>;
using TConstrainedResizeEvent =
    std::function<void(TObject* Sender, int32_t& MinWidth, int32_t& MinHeight, int32_t& MaxWidth, int32_t& MaxHeight)>;

// The smallest and largest size of a control; 0 means no limit.  The control watches its
// constraints' ChangeWatchers (see TChangeNotifier); OnChange is the program's.
class TSizeConstraints : public TPersistent, public TChangeNotifier {
 public:
  int32_t MinWidth() const { return FMinWidth; }
  int32_t MinHeight() const { return FMinHeight; }
  int32_t MaxWidth() const { return FMaxWidth; }
  int32_t MaxHeight() const { return FMaxHeight; }
  void SetMinWidth(int32_t Value);
  void SetMinHeight(int32_t Value);
  void SetMaxWidth(int32_t Value);
  void SetMaxHeight(int32_t Value);
  void Assign(const TPersistent* Source) override;

 private:
  void Changed();
  int32_t FMinWidth = 0, FMinHeight = 0, FMaxWidth = 0, FMaxHeight = 0;
};

// Wheel turns are counted in steps of this many units.
constexpr int32_t WHEEL_DELTA = 120;

// ---------------------------------------------------------------- TControl

// A visible component.  Every control has its own hosting widget.  Self-drawn controls
// own a backing image: Canvas draws into it, Paint() renders into it, and the widget's
// paint event copies it to the screen.  Repaint() paints synchronously; Invalidate()
// paints at the next paint event.  Drawing outside Paint() (rubber bands) goes into the
// image and is shown by UpdateScreen(), which does not call Paint().  Nothing is painted
// before the control is in a window that exists (see TWinControl::HandleAllocated).
class TControl : public TComponent {
 public:
  explicit TControl(TComponent* AOwner);
  ~TControl() override;

  // The QWidget that hosts the control.  Its objectName is the control's Name and its
  // accessible role follows AccessibleRole.
  //
  // A control without a parent control may be used as an ordinary Qt widget: its widget
  // may be added to a QLayout, a QSplitter, a QScrollArea, made a QMainWindow's central
  // widget or shown as a window of its own.  When Qt shows it there, the control gets
  // its window (CreateWnd runs as in a form) and paints; the geometry Qt gives the
  // widget becomes the control's bounds (Width, Height and ClientWidth read it back,
  // OnResize fires, the anchors and alignment of its children follow); the widget's
  // sizeHint is the size the program last gave the control (its default size until
  // then) and its minimumSizeHint comes from Constraints (the full size in a direction
  // marked csFixedWidth/csFixedHeight, which Qt then keeps fixed); it takes part in Qt's
  // Tab chain.  Outside a form, Tab that the control does not claim (DLGC_WANTTAB)
  // moves the focus the Qt way.
  //
  // A program may read the widget's properties, grab it, send it events (QTest), watch
  // it with an event filter, find it with findChild, and place, show, hide, resize and
  // reparent it through Qt while the control has no parent control.  Inside a parent
  // control the control's own setters (SetBounds, SetVisible, SetParent) are the way:
  // Qt-side changes there are overwritten.  A program never paints on the widget,
  // changes its focus policy or deletes children it did not add.
  //
  // Qt may destroy the widget (delete, or with a Qt parent that goes): the control loses
  // its window as after DestroyWnd and gets a fresh widget (Widget() returns it from then
  // on, so no program keeps the old pointer) that holds its child controls and its
  // native widget.  A control with a parent control stays in it, hidden (Visible
  // false); one without stays alone with a widget that has no parent.  Either way it
  // may be used again or deleted.  Deleting the control deletes its widget (it leaves
  // any Qt layout); Qt never deletes the control, so the program (or the control's
  // owner) does, before or after the Qt container.
  //
  // The event loop may be Application()->Run() or QApplication::exec(): closing the main
  // form ends either (see TApplication).  Events are single std::function slots:
  // assigning one replaces the handler that was there; to add to it, copy the old slot
  // and call it from the new one.
  QWidget* Widget() const;
  void SetName(const std::string& NewName) override;

  int32_t Left() const { return FLeft; }
  int32_t Top() const { return FTop; }
  int32_t Width() const { return FWidth; }
  int32_t Height() const { return FHeight; }
  void SetLeft(int32_t Value) { SetBounds(Value, FTop, FWidth, FHeight); }
  void SetTop(int32_t Value) { SetBounds(FLeft, Value, FWidth, FHeight); }
  void SetWidth(int32_t Value) { SetBounds(FLeft, FTop, Value, FHeight); }
  void SetHeight(int32_t Value) { SetBounds(FLeft, FTop, FWidth, Value); }
  // Moves and sizes the control.  The size passes CanResize (OnCanResize) and the
  // Constraints first.
  virtual void SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight);
  TRect BoundsRect() const { return Bounds(FLeft, FTop, FWidth, FHeight); }
  void SetBoundsRect(const TRect& R) { SetBounds(R.Left, R.Top, R.Width(), R.Height()); }
  // The client area in client coordinates: the bounds less borders, bevels and menus.
  TRect ClientRect() const { return Rect(0, 0, ClientWidth(), ClientHeight()); }
  int32_t ClientWidth() const;
  int32_t ClientHeight() const;
  void SetClientWidth(int32_t Value);
  void SetClientHeight(int32_t Value);
  // The top-left corner of the client area inside the bounds.
  TPoint ClientOrigin() const;
  TPoint ClientToScreen(TPoint P) const;
  TPoint ScreenToClient(TPoint P) const;
  TPoint ClientToParent(TPoint P) const;

  bool Visible() const { return FVisible; }
  virtual void SetVisible(bool Value);
  void Show() { SetVisible(true); }
  void Hide() { SetVisible(false); }
  // Visible and every parent visible (and the top-level window shown).
  bool Showing() const;
  bool Enabled() const { return FEnabled; }
  // Disabling a windowed control (a form, a panel) takes the focus from the control inside
  // it that has it; enabling it again gives the focus back to that control, when it is
  // still there and may take it, unless the program or the user moved the focus meanwhile.
  // The focus moves within the control's window only: while another window is active, the
  // control gets the focus when its window is activated.
  virtual void SetEnabled(bool Value);
  TWinControl* Parent() const { return FParent; }
  virtual void SetParent(TWinControl* AParent);
  TColor Color() const { return FColor; }
  // Setting the colour ends ParentColor.
  void SetColor(TColor Value);
  bool ParentColor() const { return FParentColor; }
  void SetParentColor(bool Value);
  TFont* Font() const { return FFont.get(); }
  // Setting the font (or changing it through Font()) ends ParentFont.
  void SetFont(const TFont* Value) { FFont->Assign(Value); }
  // While true the control uses its parent's font and follows its changes.
  bool ParentFont() const { return FParentFont; }
  void SetParentFont(bool Value);
  TCursor Cursor() const { return FCursor; }
  void SetCursor(TCursor Value);
  TCursor DragCursor() const { return FDragCursor; }
  void SetDragCursor(TCursor Value) { FDragCursor = Value; }
  const std::string& Hint() const { return FHint; }
  void SetHint(const std::string& Value);
  bool ShowHint() const { return FShowHint; }
  // Setting ShowHint ends ParentShowHint.
  void SetShowHint(bool Value);
  bool ParentShowHint() const { return FParentShowHint; }
  void SetParentShowHint(bool Value);
  TAlign Align() const { return FAlign; }
  void SetAlign(TAlign Value);
  // The edges of the parent's client area the control keeps its distance to when the
  // parent is resized ([akLeft, akTop] by default).
  TAnchors Anchors() const { return FAnchors; }
  void SetAnchors(TAnchors Value);
  TSizeConstraints* Constraints() const { return FConstraints.get(); }
  const std::string& Caption() const { return FText; }
  virtual void SetCaption(const std::string& Value) { SetText(Value); }
  virtual std::string Text() const { return FText; }
  virtual void SetText(const std::string& Value);
  TControlStyle ControlStyle() const { return FControlStyle; }
  void SetControlStyle(TControlStyle Value);
  // What the control is to screen readers and test tools.
  virtual TAccessibleRole AccessibleRole() const;
  // The smallest size that keeps the control's text readable (0 x 0 for a control that
  // shows no text of its own); Qt's layouts see it in the widget's minimumSizeHint.
  virtual TSize MinTextSize() const;
  TPopupMenu* PopupMenu() const { return FPopupMenu; }
  void SetPopupMenu(TPopupMenu* Value);
  bool MouseCapture() const;
  void SetMouseCapture(bool Value);
  void BringToFront();
  void SendToBack();
  // Stored settings that change nothing on this platform (no visual styles, no
  // right-to-left layout, no help system, painting is always double-buffered).
  TStyleElements StyleElements() const { return FStyleElements; }
  void SetStyleElements(TStyleElements Value) { FStyleElements = Value; }
  TBiDiMode BiDiMode() const { return FBiDiMode; }
  void SetBiDiMode(TBiDiMode Value) { FBiDiMode = Value; }
  bool ParentBiDiMode() const { return FParentBiDiMode; }
  void SetParentBiDiMode(bool Value) { FParentBiDiMode = Value; }
  int32_t HelpContext() const { return FHelpContext; }
  void SetHelpContext(int32_t Value) { FHelpContext = Value; }

  // Drag and drop between the controls of the program.
  TDragMode DragMode() const { return FDragMode; }
  void SetDragMode(TDragMode Value) { FDragMode = Value; }
  TDragKind DragKind() const { return FDragKind; }
  void SetDragKind(TDragKind Value) { FDragKind = Value; }
  // Starts dragging this control: at once, or after the mouse moved Threshold pixels
  // (the platform's threshold of 5 when negative).
  void BeginDrag(bool Immediate, int32_t Threshold = -1);
  // Ends the drag this control started: drops on the current target or cancels.
  void EndDrag(bool Drop);
  bool Dragging() const;

  // Painting.
  void Invalidate();
  void Repaint();
  void Refresh() { Repaint(); }
  void Update();
  // Shows what was drawn into the backing image outside Paint().
  void UpdateScreen();
  // The backing image (its size follows the client size).
  QImage& BackingImage() const;
  // Pixels of the screen per unit of the control's coordinates: the backing image holds that
  // many pixels per unit (1 on an ordinary screen).
  double PixelRatio() const;
  // A transparent control keeps a premultiplied ARGB backing image that starts fully
  // transparent, so that its parent shows through where Paint() draws nothing.
  bool TransparentBackground() const { return FTransparentBackground; }
  void SetTransparentBackground(bool Value);

  // Timers of this control, numbered by the caller: SetTimer (re)starts timer TimerID
  // with the period Elapse in milliseconds and returns false when no timer is available;
  // each period calls TimerFired(TimerID).
  bool SetTimer(uint32_t TimerID, uint32_t Elapse);
  bool KillTimer(uint32_t TimerID);
  // The period timer TimerID runs with, 0 while it does not run.
  uint32_t TimerPeriod(uint32_t TimerID) const;
  // Runs one period of a running timer at once, as the timer does (tests step timers
  // without the clock).
  void FireTimer(uint32_t TimerID);

  TMouseEvent OnMouseDown;
  TMouseMoveEvent OnMouseMove;
  TMouseEvent OnMouseUp;
  TNotifyEvent OnClick;
  TNotifyEvent OnDblClick;
  TMouseWheelEvent OnMouseWheel;
  TMouseWheelUpDownEvent OnMouseWheelUp;
  TMouseWheelUpDownEvent OnMouseWheelDown;
  TNotifyEvent OnMouseEnter;
  TNotifyEvent OnMouseLeave;
  TNotifyEvent OnResize;
  TCanResizeEvent OnCanResize;
  TConstrainedResizeEvent OnConstrainedResize;
  TContextPopupEvent OnContextPopup;
  TDragOverEvent OnDragOver;
  TDragDropEvent OnDragDrop;
  TStartDragEvent OnStartDrag;
  TEndDragEvent OnEndDrag;

  // Mouse and keyboard handlers.  The defaults raise the matching events; components
  // override them (and call the inherited handler to keep the events).
  virtual void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
  virtual void MouseMove(TShiftState Shift, int32_t X, int32_t Y);
  virtual void MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
  virtual void Click();
  virtual void DblClick();
  // Raises OnMouseWheel; when that leaves the turn unhandled, every full step of
  // WHEEL_DELTA calls DoMouseWheelDown (towards the user) or DoMouseWheelUp.  Returns
  // true when the turn was handled; an unhandled turn goes on to the parent.
  virtual bool DoMouseWheel(TShiftState Shift, int32_t WheelDelta, TPoint MousePos);
  virtual bool DoMouseWheelDown(TShiftState Shift, TPoint MousePos);
  virtual bool DoMouseWheelUp(TShiftState Shift, TPoint MousePos);
  virtual void MouseEnter();
  virtual void MouseLeave();
  virtual void KeyDown(Word& Key, TShiftState Shift);
  virtual void KeyUp(Word& Key, TShiftState Shift);
  virtual void KeyPress(char& Key);
  // An accelerator key (Alt and a letter or digit, the "&" character of a caption):
  // true when this control used it.  Windowed controls ask their children.
  virtual bool DialogChar(char Key);
  // The context menu was asked for at MousePos (client coordinates; -1,-1 from the
  // keyboard): raises OnContextPopup and, unless handled, shows PopupMenu.
  virtual void DoContextPopup(TPoint MousePos, bool& Handled);
  virtual void DragOver(TObject* Source, int32_t X, int32_t Y, TDragState State, bool& Accept);
  virtual void DragDrop(TObject* Source, int32_t X, int32_t Y);
  virtual void DoStartDrag(TDragObject*& DragObject);
  virtual void DoEndDrag(TObject* Target, int32_t X, int32_t Y);

 protected:
  friend class TControlHost;
  friend class TWinControl;
  friend class TNativeBridge;
  friend class TDragManager;
  friend class TForm;
  // Called after the size changed; raises OnResize.
  virtual void Resize();
  // Asked before a size change; raises OnCanResize.  False keeps the old size.
  virtual bool CanResize(int32_t& NewWidth, int32_t& NewHeight);
  // Renders the control into its backing image.  The default fills it with Color.
  virtual void Paint();
  virtual void TimerFired(uint32_t TimerID);
  // The canvas on the backing image (exposed by the controls that draw).
  TCanvas* ControlCanvas() const;
  // Notifications.  The defaults repaint and pass the change on to the children that
  // follow their parent.
  virtual void FontChanged();             // the control's font changed
  virtual void ColorChanged();            // the control's colour changed
  virtual void ParentFontChanged();       // the parent's font changed
  virtual void ParentColorChanged();      // the parent's colour changed
  virtual void ParentShowHintChanged();   // the parent's ShowHint changed
  virtual void EnabledChanged();
  virtual void VisibleChanged();
  virtual void TextChanged();
  // Space taken from the bounds around the client area (borders, bevels, menu bar).
  virtual TRect ClientInsets() const { return TRect(); }
  // True when Paint may run: the control is visible and its window exists.
  virtual bool CanPaint() const;
  void PaintControl();
  // Paints the backing image now, whether or not the control is on the screen.
  void PaintBacking();
  // Asked when the user closes a top-level window; false keeps it open.
  virtual bool HostCloseQuery() { return true; }
  // The top-level window of this control became active (true) or inactive (false).
  virtual void HostActivated(bool) {}
  // Draws what lies outside the client area (borders, bevels) onto the widget.
  virtual void PaintNonClient(QPainter&) {}

  // Keeps the bounds in step when the window system moved or resized a top-level window.
  void HostGeometryChanged(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight);
  // Qt shows the widget of a control that has no parent control (in a Qt layout or
  // window): it gets its window.
  void HostShownByQt();
  // The control has no parent control and its widget sits in a Qt container (a layout,
  // splitter, scroll area or main window), which places it as a parent control would.
  bool InQtContainer() const;
  // Qt destroys the widget: a fresh one takes its place.
  void HostDestroyed(TControlHost* Old);
  // The accessible name: the caption for captioned kinds, else the Name.
  void UpdateAccessibleName();
  // The size and size policy Qt layouts see.
  void UpdateSizePolicy();
  void RequestAlign();
  // Places the hosting widget at the bounds (inside the parent's client area).
  void UpdateHostGeometry();
  // The Qt object that receives the signals of the control's Qt widgets: connections made
  // with it as their context end when the control goes, also while Qt still emits (its
  // widgets may outlive it a little), and a QPointer to it tells deferred work whether the
  // control is still there.
  QObject* SignalReceiver() const;
  // Gives the backing image the client size.
  void ResizeBacking();
  // Self-drawn controls have a backing image; controls that wrap a native widget do not.
  void SetSelfDrawn(bool Value);
  bool SelfDrawn() const { return FSelfDrawn; }
  // Records the distances the anchors keep (called when the bounds are set by hand).
  void UpdateAnchorRules();
  void Notification(TComponent* AComponent, TOperation Operation) override;
  // Applies the font as Qt sees it to the hosting widget and its native widget.
  virtual void ApplyFontToWidgets();

  int32_t FLeft = 0, FTop = 0, FWidth = 0, FHeight = 0;
  bool FVisible = true;
  bool FEnabled = true;
  TWinControl* FParent = nullptr;
  TColor FColor = clBtnFace;
  std::unique_ptr<TFont> FFont;
  TCursor FCursor = crDefault;
  TCursor FDragCursor = crDrag;
  std::string FHint;
  bool FShowHint = false;
  bool FParentFont = true;
  bool FParentColor = false;
  bool FParentShowHint = true;
  TAlign FAlign = TAlign::alNone;
  TAnchors FAnchors{TAnchorKind::akLeft, TAnchorKind::akTop};
  std::string FText;
  TControlStyle FControlStyle{TControlStyleItem::csCaptureMouse, TControlStyleItem::csClickEvents,
                              TControlStyleItem::csSetCaption, TControlStyleItem::csDoubleClicks};
  TPopupMenu* FPopupMenu = nullptr;
  TDragMode FDragMode = TDragMode::dmManual;
  TDragKind FDragKind = TDragKind::dkDrag;
  TStyleElements FStyleElements{TStyleElement::seFont, TStyleElement::seClient, TStyleElement::seBorder};
  TBiDiMode FBiDiMode = TBiDiMode::bdLeftToRight;
  bool FParentBiDiMode = true;
  int32_t FHelpContext = 0;
  int32_t FWheelAccumulator = 0;
  bool FNeedsPaint = true;
  bool FPainting = false;
  bool FClicked = false;
  bool FTransparentBackground = false;
  bool FSettingParentFont = false;
  // Anchor rules: the distances to the parent's client edges and the parent's client
  // size when they were taken.
  TRect FAnchorRules;
  TSize FAnchorParentSize;
  bool FAnchorsValid = false;
  // The size the program last gave the control (the widget's sizeHint).
  TSize FPreferredSize;
  // Qt shows the widget outside a parent control, and is resizing it now.
  bool FQtHosted = false;
  bool FQtSizing = false;
  // The control is placing its widget at its bounds now.
  bool FPlacingHost = false;

 private:
  TControlHost* FHost = nullptr;
  mutable std::unique_ptr<QObject> FSignalReceiver;
  std::unique_ptr<QImage> FBacking;
  // A backing image that nobody outside the control has reached yet is made when it is
  // first needed (a paint, the canvas, the image): until then its size, ratio and fill wait
  // here, and a control that only ever draws onto another's canvas never makes one.
  struct TPendingBacking {
    int32_t Width = 0, Height = 0;  // in the screen's pixels
    double Ratio = 1.0;
    bool Transparent = false;
    uint32_t Fill = 0;  // the colour's ARGB value
  };
  mutable std::unique_ptr<TPendingBacking> FPendingBacking;
  mutable bool FBackingReached = false;
  // Makes the waiting backing image, if any.
  void MakeBacking() const;
  // The pixel ratio of the backing image (0 for none).
  double BackingPixelRatio() const;
  std::unique_ptr<TCanvas> FCanvas;
  std::unique_ptr<TWindowTimers> FTimers;
  std::unique_ptr<TSizeConstraints> FConstraints;
  bool FSelfDrawn = true;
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
  // Destroys the child controls (their owners are told), then leaves the parent.
  ~TWinControl() override;

  int32_t ControlCount() const { return static_cast<int32_t>(FControls.Count()); }
  TControl* Controls(int32_t Index) const;
  bool ContainsControl(const TControl* Control) const;
  void InsertControl(TControl* AControl);
  void RemoveControl(TControl* AControl);
  // The child control at a point of the client area (visible ones; the topmost first).
  TControl* ControlAtPos(TPoint Pos, bool AllowDisabled = false) const;

  void SetFocus();
  bool Focused() const;
  virtual bool CanFocus() const;
  bool TabStop() const { return FTabStop; }
  // A control with a tab stop takes the focus with Tab and with a click.
  void SetTabStop(bool Value);
  // True when the control takes the focus at all (a tab stop, or a click that focuses it).
  bool TakesFocus() const { return FTabStop || FClickFocus; }
  int32_t TabOrder() const;
  void SetTabOrder(int32_t Value);
  // The windowed controls inside this one in tab order (depth first).
  std::vector<TWinControl*> GetTabOrderList() const;
  // The control after (or before) CurControl in the tab order that can take the focus
  // (and has a tab stop when CheckTabStop); nullptr when there is none.
  TWinControl* FindNextControl(TWinControl* CurControl, bool GoForward, bool CheckTabStop, bool CheckParent) const;
  // Moves the focus to the next control in the tab order, wrapping around.
  void SelectNext(TWinControl* CurControl, bool GoForward, bool CheckTabStop);
  // Moves the focus on from this control, as Tab (GoForward) or Shift+Tab do: along the
  // form's tab order, or along Qt's chain of a window that Qt built.  For controls that
  // claim Tab and pass it on.
  void MoveFocusOn(bool GoForward);
  // Places the children with an alignment inside the client area, then the children
  // with anchors.
  virtual void AlignControls();
  // The part of the client area that aligned children fill (all of it by default).
  virtual void AdjustClientRect(TRect& Rect) const;

  // The window life cycle.  A windowed control has no window until it is shown in a
  // window (or HandleNeeded asks for one): then CreateWnd runs once, before its children
  // get theirs.  Leaving the parent (or being destroyed) runs DestroyWnd, children first.
  bool HandleAllocated() const { return FHandleAllocated; }
  // Creates the window now; raises EInvalidOperation when there is no parent window.
  void HandleNeeded();

  // The keys this control claims (DLGC_* flags); stored by SetDlgCode, or computed by
  // a control that overrides GetDlgCode.
  virtual uint32_t GetDlgCode() const { return FDlgCode; }
  void SetDlgCode(uint32_t Value) { FDlgCode = Value; }
  // Where the platform draws a dotted focus frame while a self-drawn control that does
  // not show the focus itself has it (client coordinates; empty: no frame, the default).
  virtual TRect FocusFrame() const { return TRect(); }
  // A native widget's own minimum (an edit field's line of text) with the borders.
  TSize MinTextSize() const override;

  // A frame around the client area.
  TBorderStyle BorderStyle() const { return FBorderStyle; }
  virtual void SetBorderStyle(TBorderStyle Value);
  int32_t BorderWidth() const { return FBorderWidth; }
  void SetBorderWidth(int32_t Value);
  TBevelKind BevelKind() const { return FBevelKind; }
  void SetBevelKind(TBevelKind Value);
  TBevelCut BevelInner() const { return FBevelInner; }
  void SetBevelInner(TBevelCut Value);
  TBevelCut BevelOuter() const { return FBevelOuter; }
  void SetBevelOuter(TBevelCut Value);
  TBevelEdges BevelEdges() const { return FBevelEdges; }
  void SetBevelEdges(TBevelEdges Value);
  int32_t BevelWidth() const { return FBevelWidth; }
  void SetBevelWidth(int32_t Value);
  bool Ctl3D() const { return FCtl3D; }
  void SetCtl3D(bool Value) { FCtl3D = Value; }
  bool ParentCtl3D() const { return FParentCtl3D; }
  void SetParentCtl3D(bool Value) { FParentCtl3D = Value; }
  bool DoubleBuffered() const { return FDoubleBuffered; }
  void SetDoubleBuffered(bool Value) { FDoubleBuffered = Value; }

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
  // A dialog key (Tab, an arrow, Enter, Escape) the focused control did not claim:
  // returns true when this control used it.  The form moves the focus; buttons answer
  // Enter and Escape.  The default asks the children.
  virtual bool DialogKey(Word Key, TShiftState Shift);
  bool DialogChar(char Key) override;

 protected:
  friend class TControl;
  friend class TControlHost;
  friend class TNativeBridge;
  template <class W>
  friend class TNativeHost;
  void Resize() override;
  void UpdateTabOrder();
  // The window was created / is about to go.  Overrides call the inherited version.
  virtual void CreateWnd();
  virtual void DestroyWnd();
  void CreateHandle();
  void DestroyHandle();
  // Creates the windows of the visible children once this control has one.
  void UpdateChildHandles();
  TRect ClientInsets() const override;
  bool CanPaint() const override;
  void PaintNonClient(QPainter& P) override;
  void ParentFontChanged() override;
  void FontChanged() override;
  void ColorChanged() override;
  void ParentColorChanged() override;
  void ParentShowHintChanged() override;
  // Places the children with anchors after the client area changed size.
  void AnchorControls();
  // Calls Notice on every child (ParentFontChanged, ParentColorChanged).
  void PassOnToChildren(void (TControl::*Notice)());
  // Wraps a native Qt widget: it fills the client area, gets the focus for the control
  // and passes its mouse, key, focus and wheel events through the control's handlers.
  // The control owns the widget.  See QtControls.h for the typed host.
  void AttachNative(QWidget* Native);
  QWidget* NativeWidget() const { return FNative; }
  void ApplyFontToWidgets() override;
  // Lets a click focus the control even without a tab stop (edit fields, buttons).
  void SetClickFocus(bool Value);
  void UpdateFocusPolicy();
  // The lists of children (and of the windowed ones in tab order).
  void AddChild(TControl* AControl, bool Windowed);
  void RemoveChild(TControl* AControl);
  // Places the native widget (the client area by default).
  virtual void LayoutNative();
  // The frame around the client area changed: the backing, the native widget and the
  // children follow, then the control is painted.
  void NonClientChanged();

 private:
  TPointerList<TControl> FControls;
  TPointerList<TControl> FTabList;
  bool FTabStop = false;
  bool FClickFocus = false;
  bool FAligning = false;
  bool FHandleAllocated = false;
  uint32_t FDlgCode = 0;
  TBorderStyle FBorderStyle = TBorderStyle::bsNone;
  int32_t FBorderWidth = 0;
  TBevelKind FBevelKind = TBevelKind::bkNone;
  TBevelCut FBevelInner = TBevelCut::bvRaised;
  TBevelCut FBevelOuter = TBevelCut::bvLowered;
  TBevelEdges FBevelEdges{TBevelEdge::beLeft, TBevelEdge::beTop, TBevelEdge::beRight, TBevelEdge::beBottom};
  int32_t FBevelWidth = 1;
  bool FCtl3D = true;
  bool FParentCtl3D = true;
  bool FDoubleBuffered = false;
  QWidget* FNative = nullptr;
  TNativeBridge* FBridge = nullptr;
  // The control inside that had the focus when this one was disabled.
  struct TKeptFocus;
  std::unique_ptr<TKeptFocus> FKeptFocus;
  void KeepFocus();
  void NoteWhereFocusWent();
  bool FocusStillLeft(const TKeptFocus& Kept) const;
  void GiveFocusBack();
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

// The form a control is on (the top-level form of its parent chain), or nullptr.
class TForm;
TForm* GetParentForm(const TControl* Control);

// Draws a 3-D frame of Width pixels just inside Rect (top and left edges in TopColor,
// bottom and right in BottomColor) and shrinks Rect by it.
void Frame3D(TCanvas* Canvas, TRect& Rect, TColor TopColor, TColor BottomColor, int32_t Width);

// ---------------------------------------------------------------- timers

// A set of numbered timers owned by one object, firing through one callback on the GUI
// thread (the stand-in for window timers); an exception of the callback goes to the
// application object, naming Sender.  SetTimer returns false when no timer is
// available: without an application object, or when the platform's timer limit is
// reached.
class TWindowTimers {
 public:
  explicit TWindowTimers(std::function<void(uint32_t TimerID)> OnTimer, TObject* Sender = nullptr);
  ~TWindowTimers();
  TWindowTimers(const TWindowTimers&) = delete;
  TWindowTimers& operator=(const TWindowTimers&) = delete;
  bool SetTimer(uint32_t TimerID, uint32_t Elapse);
  bool KillTimer(uint32_t TimerID);
  bool Active(uint32_t TimerID) const;
  // The period of a running timer in milliseconds (0 when it does not run).
  uint32_t Period(uint32_t TimerID) const;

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
