// Forms, the application object, the screen and its cursors.
#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QEventLoop>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QMenuBar>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <map>

#include "platform/Dialogs.h"
#include "platform/Forms.h"
#include "platform/Menus.h"
#include "platform/QtControls.h"
#include "platform/QtGraphics.h"
#include "platform/Rollback.h"
#include "platform/internal/OwnedRollback.h"

namespace qyr {

// ---------------------------------------------------------------- cursors

namespace {

// Registry of cursor images added through TScreen::SetCursors, keyed by cursor index. It is a
// function-local static, so it exists on first use. QtCursorOf looks here first, so an image
// registered under a built-in index replaces that built-in shape.
std::map<TCursor, QCursor>& CustomCursors() {
  static std::map<TCursor, QCursor> m;
  return m;
}

// A registered image wins; otherwise the index maps to a Qt shape. Several indexes share one shape
// (crHourGlass and crSQLWait both give the wait cursor). Every unlisted index, crDefault included,
// gives the plain arrow.
QCursor QtCursorOf(TCursor c) {
  auto it = CustomCursors().find(c);
  if (it != CustomCursors().end()) return it->second;
  switch (c) {
    case crNone: return QCursor(Qt::BlankCursor);
    case crCross: return QCursor(Qt::CrossCursor);
    case crIBeam: return QCursor(Qt::IBeamCursor);
    case crSizeNESW: return QCursor(Qt::SizeBDiagCursor);
    case crSizeNS: return QCursor(Qt::SizeVerCursor);
    case crSizeNWSE: return QCursor(Qt::SizeFDiagCursor);
    case crSizeWE: return QCursor(Qt::SizeHorCursor);
    case crUpArrow: return QCursor(Qt::UpArrowCursor);
    case crHourGlass:
    case crSQLWait: return QCursor(Qt::WaitCursor);
    case crDrag:
    case crMultiDrag: return QCursor(Qt::DragCopyCursor);
    case crNoDrop:
    case crNo: return QCursor(Qt::ForbiddenCursor);
    case crHSplit: return QCursor(Qt::SplitHCursor);
    case crVSplit: return QCursor(Qt::SplitVCursor);
    case crAppStart: return QCursor(Qt::BusyCursor);
    case crHelp: return QCursor(Qt::WhatsThisCursor);
    case crHandPoint: return QCursor(Qt::PointingHandCursor);
    case crSizeAll: return QCursor(Qt::SizeAllCursor);
    default: return QCursor(Qt::ArrowCursor);
  }
}

}  // namespace

// A null widget is ignored. crDefault unsets the widget's own cursor, so under Qt's rules it shows
// its parent's cursor again instead of forcing an arrow.
void ApplyCursorToWidget(QWidget* Widget, TCursor Cursor) {
  if (!Widget) return;
  if (Cursor == crDefault)
    Widget->unsetCursor();
  else
    Widget->setCursor(QtCursorOf(Cursor));
}

// ---------------------------------------------------------------- TForm

namespace {
// The number of ShowModal loops running now.
int32_t& ModalLoopDepth() {
  // Raised and lowered by ShowModal around its exec, so QuitRunLoop can tell the modal loops apart
  // from any other loop on the thread.
  static int32_t depth = 0;
  return depth;
}
}  // namespace

// A form starts hidden at 320x240 and is added to the screen's form list, which is what
// Screen()->Forms and ActiveForm search. The destructor removes it again.
TForm::TForm(TComponent* AOwner) : TCustomControl(AOwner) {
  FParentFont = false;
  FControlStyle += TControlStyleItem::csAcceptsControls;
  SetBounds(0, 0, 320, 240);
  FVisible = false;
  Screen()->FForms.push_back(this);
  // The window follows the constraints (keyed apart from the control's own watch, which
  // applies them to the form's size).
  Constraints()->ChangeWatchers.Watch(&FFormBorderStyle, [this](TObject*) { ApplySizeLimits(); });
}

// FDestroyNotified makes OnDestroy fire at most once, whether this runs first from outside or from
// the destructor.
void TForm::BeforeDestruction() {
  if (FDestroyNotified) return;
  FDestroyNotified = true;
  CallReported(this, [this] { (void)RaiseEvent(this, OnDestroy, this); });
}

// The order matters. A running modal loop is given mrCancel and quit, the main form also ends the
// application loop, and OnDestroy still sees a whole form. Only then is the menu unhooked, so it
// keeps no pointer to this form.
TForm::~TForm() {
  Destroying();
  if (FModal) FModalResult = mrCancel;
  EndLoops();
  BeforeDestruction();
  if (FMenu) {
    FMenu->FForm = nullptr;
    FMenu->RemoveFreeNotification(this);
    FMenu = nullptr;
  }
  auto& forms = Screen()->FForms;
  forms.erase(std::remove(forms.begin(), forms.end(), this), forms.end());
}

// Quits this form's ShowModal loop if one runs, and the application's loop if this is the main
// form. Hiding and destroying both reach here.
void TForm::EndLoops() {
  if (FModalLoop) FModalLoop->quit();
  if (Application()->MainForm() == this) Application()->QuitRunLoop();
}

void TForm::Loaded() {
  TCustomControl::Loaded();
  // FCreated keeps OnCreate to a single call even if Loaded runs again.
  if (!FCreated) {
    FCreated = true;
    (void)RaiseEvent(this, OnCreate, this);
  }
}

void TForm::TextChanged() {
  // The window title mirrors the caption.
  Widget()->setWindowTitle(ToQString(FText));
  TCustomControl::TextChanged();
}

void TForm::SetVisible(bool Value) {
  // Returns early only when both the flag and the widget already agree, so a flag that drifted
  // from the real window is still corrected.
  if (Value == FVisible && Widget()->isVisible() == Value) return;
  FVisible = Value;
  if (Parent()) {
    // A form placed inside another control is an ordinary child. The flag is put back to its
    // previous value before TCustomControl::SetVisible takes over.
    FVisible = !Value;
    TCustomControl::SetVisible(Value);
    return;
  }
  // Showing and hiding raise handlers (OnResize, OnEnter and OnExit as the focus moves,
  // OnShow, OnHide): any may free the form.
  const TAlive alive(this);
  if (Value) {
    ApplyPosition();
    if (alive.Gone()) return;
    CreateHandle();
    if (alive.Gone()) return;
    // A fixed frame keeps the size the form has now, not the one it had when the border
    // style was set.
    ApplySizeLimits();
    // Left and Top place the window's frame, so that the caption shows where the form asks
    // (the window manager keeps the frame's corner there); Width and Height stay the size
    // of what the form draws.
    QWidget* w = Widget();
    const QPoint at(FLeft, FTop);
    w->resize(FWidth, FHeight);
    if (alive.Gone()) return;
    w->move(at);
    w->show();
    if (alive.Gone()) return;
    // The frame becomes known while the window is shown: its corner goes where asked, and
    // the bounds keep the place the program gave (Qt may have reported another meanwhile).
    if (QWindow* win = w->windowHandle(); win && w->frameGeometry().topLeft() != at) win->setFramePosition(at);
    // Bounds that Qt reported during the move are put back to the place the program asked for.
    if (FLeft != at.x() || FTop != at.y()) SetBounds(at.x(), at.y(), FWidth, FHeight);
    if (alive.Gone()) return;
    // The pending control is forgotten before it is focused, so ActiveControl no longer returns
    // it. It is focused only if CanFocus allows it.
    if (TWinControl* c = FRequestedControl) {
      FRequestedControl->RemoveFreeNotification(this);
      FRequestedControl = nullptr;
      if (c->CanFocus()) c->SetFocus();
      if (alive.Gone()) return;
    }
    DoShow();
  } else {
    Widget()->hide();
    if (alive.Gone()) return;
    DoHide();
    if (alive.Gone()) return;
    // Hiding a modal form ends its ShowModal, and hiding the main form ends Application()->Run.
    EndLoops();
  }
}

void TForm::Show() { SetVisible(true); }

void TForm::DoShow() { (void)RaiseEvent(this, OnShow, this); }
void TForm::DoHide() { (void)RaiseEvent(this, OnHide, this); }

// Worked example: a 1920x1080 primary screen at 0,0 and a 320x240 form give Left (1920-320)/2=800
// and Top (1080-240)/2=420. The other form is used only if it exists, is not this form and is
// visible; otherwise the primary screen is used. Other positions keep the bounds.
void TForm::ApplyPosition() {
  if (Parent()) return;
  QRect area;
  auto centreOn = [&](const QRect& r) { SetBounds(r.x() + (r.width() - FWidth) / 2, r.y() + (r.height() - FHeight) / 2, FWidth, FHeight); };
  switch (FPosition) {
    case TPosition::poScreenCenter:
    case TPosition::poDesktopCenter:
      if (QScreen* s = QGuiApplication::primaryScreen()) centreOn(s->geometry());
      break;
    case TPosition::poMainFormCenter:
    case TPosition::poOwnerFormCenter: {
      // For poOwnerFormCenter an owner that is not a form counts as none, and the screen is used.
      TForm* other = FPosition == TPosition::poMainFormCenter ? Application()->MainForm() : dynamic_cast<TForm*>(Owner());
      if (other && other != this && other->Visible())
        centreOn(QRect(other->Left(), other->Top(), other->Width(), other->Height()));
      else if (QScreen* s = QGuiApplication::primaryScreen())
        centreOn(s->geometry());
      break;
    }
    default: break;
  }
}

// Builds the window flags from the border style and icons. bsDialog and the two tool styles
// replace the plain window flag instead of adding to it.
void TForm::UpdateWindowFlags() {
  if (Parent()) return;
  Qt::WindowFlags f = Qt::Window;
  switch (FFormBorderStyle) {
    case TFormBorderStyle::bsNone: f |= Qt::FramelessWindowHint; break;
    case TFormBorderStyle::bsDialog: f = Qt::Dialog; break;
    case TFormBorderStyle::bsToolWindow:
    case TFormBorderStyle::bsSizeToolWin: f = Qt::Tool; break;
    default: break;
  }
  if (FFormBorderStyle != TFormBorderStyle::bsNone) {
    // CustomizeWindowHint means only the hints added below appear. So without biSystemMenu the
    // window has no close, minimise, maximise or help button.
    f |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (FBorderIcons.Contains(TBorderIcon::biSystemMenu)) {
      f |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
      // Minimise and maximise are offered only for bsSizeable and bsSingle. The help button does
      // not depend on the style.
      bool sizeable = FFormBorderStyle == TFormBorderStyle::bsSizeable || FFormBorderStyle == TFormBorderStyle::bsSingle;
      if (sizeable && FBorderIcons.Contains(TBorderIcon::biMinimize)) f |= Qt::WindowMinimizeButtonHint;
      if (sizeable && FBorderIcons.Contains(TBorderIcon::biMaximize)) f |= Qt::WindowMaximizeButtonHint;
      if (FBorderIcons.Contains(TBorderIcon::biHelp)) f |= Qt::WindowContextHelpButtonHint;
    }
  }
  // Qt hides a window whose flags change, so the visibility is saved and restored.
  bool vis = Widget()->isVisible();
  Widget()->setWindowFlags(f);
  ApplySizeLimits();
  if (vis) Widget()->show();
}

void TForm::ApplySizeLimits() {
  if (Parent()) return;
  // These three styles fix the window at the form's current size. Other styles take the
  // constraints, where a maximum of 0 means no limit.
  if (FFormBorderStyle == TFormBorderStyle::bsSingle || FFormBorderStyle == TFormBorderStyle::bsDialog ||
      FFormBorderStyle == TFormBorderStyle::bsToolWindow) {
    Widget()->setFixedSize(FWidth, FHeight);
    return;
  }
  const TSizeConstraints* k = Constraints();
  Widget()->setMinimumSize(k->MinWidth(), k->MinHeight());
  Widget()->setMaximumSize(k->MaxWidth() > 0 ? k->MaxWidth() : QWIDGETSIZE_MAX,
                           k->MaxHeight() > 0 ? k->MaxHeight() : QWIDGETSIZE_MAX);
}

// Both setters rebuild the flags at once, which also reapplies the size limits.
void TForm::SetBorderStyle(TFormBorderStyle Value) {
  FFormBorderStyle = Value;
  UpdateWindowFlags();
}

void TForm::SetBorderIcons(TBorderIcons Value) {
  FBorderIcons = Value;
  UpdateWindowFlags();
}

void TForm::SetMenu(TMainMenu* Value) {
  // Setting the same menu again does nothing. A menu that belongs to another form is taken from it
  // first, which removes that form's menu bar.
  if (Value == FMenu) return;
  if (FMenu) {
    FMenu->FForm = nullptr;
    FMenu->RemoveFreeNotification(this);
  }
  if (Value && Value->FForm && Value->FForm != this) Value->FForm->SetMenu(nullptr);
  FMenu = Value;
  if (Value) {
    Value->FForm = this;
    Value->FreeNotification(this);
    // The Qt menu bar is made once, on the first menu. Its triggered signal reaches the matching
    // menu item's Click through CallFromQt. The connection uses SignalReceiver as context, so Qt
    // drops it when that object goes.
    if (!FMenuBar) {
      FMenuBar = new QMenuBar(Widget());
      QObject::connect(FMenuBar, &QMenuBar::triggered, SignalReceiver(), [](QAction* a) {
        if (TMenuItem* it = MenuItemOfAction(a)) CallFromQt(it, [&] { it->Click(); });
      });
    }
  } else if (FMenuBar) {
    // Without a menu the bar is deleted, so ClientInsets no longer reserves room for it.
    delete FMenuBar;
    FMenuBar = nullptr;
  }
  MenuChanged();
}

// Rebuilds the bar's entries and stretches it across the form at its preferred height.
// NonClientChanged follows because the client area's top depends on that height.
void TForm::MenuChanged() {
  if (FMenuBar && FMenu) {
    FillQtMenuBar(FMenuBar, FMenu->Items());
    FMenuBar->setGeometry(0, 0, FWidth, FMenuBar->sizeHint().height());
    FMenuBar->show();
  }
  NonClientChanged();
}

TRect TForm::ClientInsets() const {
  TRect r = TCustomControl::ClientInsets();
  // For example, a bar whose preferred height is 22 moves the client area down 22 pixels more than
  // the base insets.
  if (FMenuBar && FMenu) r.Top += FMenuBar->sizeHint().height();
  return r;
}

void TForm::Notification(TComponent* AComponent, TOperation Operation) {
  TCustomControl::Notification(AComponent, Operation);
  // A freed menu is dropped through SetMenu, which also deletes the bar. A freed pending control
  // is simply forgotten.
  if (Operation == TOperation::opRemove && AComponent == FMenu) SetMenu(nullptr);
  if (Operation == TOperation::opRemove && AComponent == FRequestedControl) FRequestedControl = nullptr;
}

bool TForm::IsShortCut(Word Key, TShiftState Shift) { return FMenu && FMenu->IsShortCut(Key, Shift); }

bool TForm::DialogKey(Word Key, TShiftState Shift) {
  // Any Alt combination goes to the base class untouched.
  if (Shift.Contains(TShiftStateItem::ssAlt)) return TCustomControl::DialogKey(Key, Shift);
  TWinControl* cur = ActiveControl();
  switch (Key) {
    case VK_TAB:
      // Ctrl+Tab falls through to the base class. Tab moves forward and Shift+Tab backward among
      // the form's tab stops.
      if (Shift.Contains(TShiftStateItem::ssCtrl)) break;
      {
        const TRollback byTab(FocusMovedByTab(), true);
        SelectNext(cur, !Shift.Contains(TShiftStateItem::ssShift), true);
      }
      return true;
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN: {
      // Among the controls of the same parent, as in a group of radio buttons.
      TWinControl* parent = cur && cur->Parent() ? cur->Parent() : this;
      // The arrow keys are consumed even when no next control is found. FocusMovedByArrow is true
      // only while SetFocus runs, so focus handlers can tell an arrow move from other moves.
      if (TWinControl* next = parent->FindNextControl(cur, Key == VK_RIGHT || Key == VK_DOWN, false, true)) {
        FocusMovedByArrow() = true;
        next->SetFocus();
        FocusMovedByArrow() = false;
      }
      return true;
    }
    default: break;
  }
  return TCustomControl::DialogKey(Key, Shift);
}

TWinControl* TForm::ActiveControl() const {
  // The focused widget counts only if it maps to a control inside this form other than the form
  // itself. A control found there that is not a windowed control yields nullptr.
  TControl* c = ControlOfWidget(QApplication::focusWidget());
  if (c && c != this && ContainsControl(c)) return dynamic_cast<TWinControl*>(c);
  // An inactive form remembers the control that will get the focus back.
  if (FRequestedControl) return FRequestedControl;
  return FFocusedControl;
}

void TForm::SetActiveControl(TWinControl* Value) {
  // Any earlier request is dropped before the new one is handled. Passing nullptr only clears it.
  if (Value && !ContainsControl(Value)) throw EInvalidOperation("The active control must be on the form");
  if (FRequestedControl) FRequestedControl->RemoveFreeNotification(this);
  FRequestedControl = nullptr;
  if (!Value) return;
  if (Widget()->isVisible()) {
    Value->SetFocus();
    return;
  }
  // A hidden form focuses it when it is shown.
  FRequestedControl = Value;
  // A free notification is registered so Notification clears the request if the control is freed
  // before the form shows.
  Value->FreeNotification(this);
}

void TForm::SetModalResult(TModalResult Value) {
  // Any result other than mrNone ends a running ShowModal loop, and ShowModal returns that result.
  FModalResult = Value;
  if (Value != mrNone && FModalLoop) FModalLoop->quit();
}

TModalResult TForm::ShowModal() {
  // A form that is already modal, or already shown as a top-level window, is refused.
  if (FModal || (FVisible && !Parent())) throw EInvalidOperation("Cannot make a visible window modal");
  FModalResult = mrNone;
  // A form freed while it is shown (by a handler of its own or of anything running
  // meanwhile) ends with mrCancel.
  const TAlive alive(this);
  // With a modal hook installed, the hook shows the form instead of the local loop, and FModal is
  // set for the hook's run. A ModalResult set on the form meanwhile takes precedence over the
  // hook's return value.
  if (ModalHook()) {
    TModalRequest r;
    r.Kind = TModalKind::mkForm;
    r.Sender = this;
    r.Form = this;
    r.Caption = Caption();
    // The hook may free the form (and throw).
    const detail::TOwnedRollback<bool> modal(this, FModal, true);
    TModalResult res = ModalHook()(r);
    if (alive.Gone()) return mrCancel;
    if (FModalResult == mrNone) FModalResult = res;
    return FModalResult;
  }
  FModal = true;
  Widget()->setWindowModality(Qt::ApplicationModal);
  QEventLoop loop;
  FModalLoop = &loop;
  // Showing runs OnShow and other handlers, which may already set a result or close the form. The
  // loop then never starts.
  SetVisible(true);
  if (alive.Gone()) return mrCancel;
  // The loop ends when ModalResult is set, the form closes or goes away, or the
  // application terminates.
  if (FModalResult == mrNone && Widget()->isVisible() && !Application()->Terminated()) {
    ++ModalLoopDepth();
    loop.exec();
    --ModalLoopDepth();
  }
  if (alive.Gone()) return mrCancel;
  // Cleared before hiding, so EndLoops during the hide has no loop left to quit. A result still at
  // mrNone (the form was closed or hidden) becomes mrCancel.
  FModalLoop = nullptr;
  if (FModalResult == mrNone) FModalResult = mrCancel;
  FModal = false;
  // The result is taken before hiding because OnHide may free the form. If it does, the taken
  // value is returned.
  const TModalResult result = FModalResult;
  // Hidden first: Qt keeps its list of modal windows by the modality they were shown with.
  SetVisible(false);
  if (alive.Gone()) return result;
  Widget()->setWindowModality(Qt::NonModal);
  return FModalResult;
}

bool TForm::CloseQuery() {
  // The answer starts as true, so a form without OnCloseQuery may close.
  bool can = true;
  // A form freed by the handler is not to be closed any more.
  if (!RaiseEvent(this, OnCloseQuery, this, can)) return false;
  return can;
}

void TForm::Close() {
  const TAlive alive(this);
  if (!CloseQuery() || alive.Gone()) return;
  // OnClose may change the default caHide, and caNone cancels the close.
  TCloseAction action = TCloseAction::caHide;
  if (!RaiseEvent(this, OnClose, this, action)) return;
  if (action == TCloseAction::caNone) return;
  // A modal form is not hidden here, whatever the action. Its loop ends with mrCancel unless a
  // result was set, and ShowModal then hides it.
  if (FModal) {
    if (FModalResult == mrNone) FModalResult = mrCancel;
    if (FModalLoop) FModalLoop->quit();
    return;
  }
  if (action == TCloseAction::caMinimize) {
    Widget()->showMinimized();
    return;
  }
  // Checked before hiding, because the hide may free the form. Closing the main form terminates
  // the application.
  const bool main = Application()->MainForm() == this;
  SetVisible(false);
  if (main) Application()->Terminate();
  if (alive.Gone()) return;
  // caFree frees the form only after the current events are done, through Release.
  if (action == TCloseAction::caFree) Release();
}

bool TForm::HostCloseQuery() {
  // The window system's close button: run Close; the widget stays as Close left it (a
  // form that a handler freed lets its window go).
  const TAlive alive(this);
  Close();
  // True means the window may close: the form is gone or Close hid it. A refused, minimised or
  // modal close leaves the form visible, so false is returned.
  return alive.Gone() || !FVisible;
}

void TForm::HostActivated(bool Active) { (void)RaiseEvent(this, Active ? OnActivate : OnDeactivate, this); }

void TForm::Release() {
  // Freed once the events under way are done, unless it went meanwhile.
  const QPointer<QObject> alive(SignalReceiver());
  TForm* self = this;
  QTimer::singleShot(0, [alive, self] {
    if (alive) delete self;
  });
}

// ---------------------------------------------------------------- queued calls

void QueueCall(std::function<void()> Call) {
  // An empty call, or no Qt application object, is dropped without notice. Otherwise the call runs
  // on the next pass of the event loop, tied to the application object.
  if (!Call || !QCoreApplication::instance()) return;
  QTimer::singleShot(0, QCoreApplication::instance(), std::move(Call));
}

// ---------------------------------------------------------------- TApplication

TApplication::TApplication() : TComponent(nullptr) {
  // The title starts as Qt's application name, or empty if no application object exists yet.
  FTitle = QCoreApplication::instance() ? FromQString(QCoreApplication::applicationName()) : std::string();
}

void TApplication::SetMainForm(TForm* Value) {
  // The free notification lets Notification learn when the main form is destroyed.
  if (FMainForm) FMainForm->RemoveFreeNotification(this);
  FMainForm = Value;
  if (Value) Value->FreeNotification(this);
}

void TApplication::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  // Losing the main form counts as Terminate: the flag is set and the loop ends.
  if (Operation == TOperation::opRemove && AComponent == FMainForm) {
    FMainForm = nullptr;
    FTerminated = true;
    QuitRunLoop();
  }
}

void TApplication::Run() {
  if (!QCoreApplication::instance()) throw EComponentError("No application object");
  // Without a main form Run returns at once. It also returns without a loop if the main form's
  // OnShow terminated, freed or hid it.
  if (!FMainForm) return;
  FTerminated = false;
  FMainForm->Show();
  if (FTerminated || !FMainForm || !FMainForm->Visible()) return;
  // The loop ends when Terminate is called or the main form is hidden or destroyed.
  QEventLoop loop;
  // FRunLoop lets QuitRunLoop end exactly this loop.
  FRunLoop = &loop;
  loop.exec();
  FRunLoop = nullptr;
}

void TApplication::QuitRunLoop() {
  if (FRunLoop) {
    FRunLoop->quit();
    return;
  }
  // A program that runs Qt's own loop (QApplication::exec) ends it the same way.  Only
  // a loop other than the modal forms' ones is ended: Qt would otherwise refuse every
  // later loop until the next exec.
  if (QThread::currentThread()->loopLevel() > ModalLoopDepth()) QCoreApplication::exit(0);
}

void TApplication::Terminate() {
  FTerminated = true;
  QuitRunLoop();
}

void TApplication::ProcessMessages() {
  // Handles only the events already pending and returns. Without an application object it does
  // nothing.
  if (QCoreApplication::instance()) QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void TApplication::HandleMessage() {
  if (!QCoreApplication::instance()) throw EComponentError("No application object");
  // Waits for events if none are pending, so it blocks until something arrives.
  QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

void TApplication::ShowException(const std::exception& E) {
  std::string msg = E.what();
  // A full stop is added unless the text ends in one or a newline: "Disk full" becomes "Disk
  // full.". An empty message stays empty.
  if (!msg.empty() && msg.back() != '.' && msg.back() != '\n') msg += '.';
  TModalRequest r;
  r.Kind = TModalKind::mkMessage;
  r.Caption = FTitle;
  r.Text = msg;
  r.DlgType = TMsgDlgType::mtError;
  r.Buttons = TMsgDlgButtons{TMsgDlgBtn::mbOK};
  try {
    RunModal(r);
  } catch (...) {  // any failure to show it: standard error is left
    // Nothing can show the message (no application object): standard error is left.
    std::fprintf(stderr, "%s\n", msg.c_str());
  }
}

void TApplication::HandleException(TObject* Sender) {
  // Must be called from inside a catch block. With no exception in flight it does nothing.
  std::exception_ptr p = std::current_exception();
  if (!p) return;
  try {
    std::rethrow_exception(p);
  } catch (const std::exception& e) {
    // An OnException handler replaces the default error dialog entirely.
    if (OnException)
      (void)RaiseEvent(this, OnException, Sender, e);
    else
      ShowException(e);
  } catch (...) {  // an exception of no known class is still shown, as "Unknown exception"
    Exception e("Unknown exception");
    if (OnException)
      (void)RaiseEvent(this, OnException, Sender, e);
    else
      ShowException(e);
  }
}

int32_t TApplication::MessageBox(const std::string& Text, const std::string& Caption, uint32_t Flags) {
  TModalRequest r;
  r.Kind = TModalKind::mkMessage;
  r.Caption = Caption;
  r.Text = Text;
  // The icon bits and the button bits are read from separate fields of Flags. For example,
  // MB_YESNO with MB_ICONQUESTION gives a confirmation with Yes and No. Unknown values fall back
  // to a custom type and a single OK button.
  switch (Flags & 0xF0) {
    case MB_ICONHAND: r.DlgType = TMsgDlgType::mtError; break;
    case MB_ICONQUESTION: r.DlgType = TMsgDlgType::mtConfirmation; break;
    case MB_ICONEXCLAMATION: r.DlgType = TMsgDlgType::mtWarning; break;
    case MB_ICONASTERISK: r.DlgType = TMsgDlgType::mtInformation; break;
    default: r.DlgType = TMsgDlgType::mtCustom;
  }
  using B = TMsgDlgBtn;
  switch (Flags & 0x0F) {
    case MB_OKCANCEL: r.Buttons = {B::mbOK, B::mbCancel}; break;
    case MB_ABORTRETRYIGNORE: r.Buttons = {B::mbAbort, B::mbRetry, B::mbIgnore}; break;
    case MB_YESNOCANCEL: r.Buttons = {B::mbYes, B::mbNo, B::mbCancel}; break;
    case MB_YESNO: r.Buttons = {B::mbYes, B::mbNo}; break;
    case MB_RETRYCANCEL: r.Buttons = {B::mbRetry, B::mbCancel}; break;
    default: r.Buttons = {B::mbOK};
  }
  return RunModal(r);
}

std::string TApplication::ExeName() const {
  return QCoreApplication::instance() ? FromQString(QCoreApplication::applicationFilePath()) : std::string();
}

TApplication* Application() {
  // Created on the first call.
  static TApplication* app = new TApplication();  // lives until the process ends
  return app;
}

// ---------------------------------------------------------------- TScreen

TScreen::TScreen() : TComponent(nullptr) {}
TScreen::~TScreen() = default;

void TScreen::SetCursor(TCursor Value) {
  // A change to the same value does nothing. Without a GUI application only the field is stored.
  if (Value == FCursor) return;
  TCursor old = FCursor;
  FCursor = Value;
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return;
  if (Value == crDefault) {
    while (QGuiApplication::overrideCursor()) QGuiApplication::restoreOverrideCursor();
  } else if (old == crDefault) {
    // Only one override level is pushed; later changes replace it in place.
    QGuiApplication::setOverrideCursor(QtCursorOf(Value));
  } else {
    QGuiApplication::changeOverrideCursor(QtCursorOf(Value));
  }
}

void TScreen::SetCursors(TCursor Index, const QImage& Image, int32_t HotX, int32_t HotY) {
  // A null image removes the registration for that index.
  if (Image.isNull()) {
    CustomCursors().erase(Index);
    return;
  }
  CustomCursors()[Index] = QCursor(QPixmap::fromImage(Image), HotX, HotY);
  // If this index is showing now, the new image is shown at once.
  if (Index == FCursor && FCursor != crDefault && QGuiApplication::overrideCursor())
    QGuiApplication::changeOverrideCursor(CustomCursors()[Index]);
}

void TScreen::SetCursors(TCursor Index, const TBitmap& Image, int32_t HotX, int32_t HotY) {
  // Converted to 32-bit ARGB so each scanline can be read as QRgb values.
  QImage img = Image.Image().convertToFormat(QImage::Format_ARGB32);
  if (Image.Transparent()) {
    QRgb key = ToQColor(Image.TransparentColor()).rgb() & 0xFFFFFFu;
    for (int y = 0; y < img.height(); ++y) {
      QRgb* line = reinterpret_cast<QRgb*>(img.scanLine(y));
      for (int x = 0; x < img.width(); ++x)
        if ((line[x] & 0xFFFFFFu) == key) line[x] = 0;
    }
  }
  SetCursors(Index, img, HotX, HotY);
}

// Indexes up to 0 always count as present. Higher indexes need an image registered through
// SetCursors.
bool TScreen::HasCursor(TCursor Index) const { return Index <= 0 || CustomCursors().count(Index) != 0; }

int32_t TScreen::Width() const {
  QScreen* s = QGuiApplication::primaryScreen();
  // Both sizes come from the primary screen's geometry, and both are 0 when there is no screen.
  return s ? s->geometry().width() : 0;
}

int32_t TScreen::Height() const {
  QScreen* s = QGuiApplication::primaryScreen();
  return s ? s->geometry().height() : 0;
}

const TStringList& TScreen::Fonts() {
  // The list is built and sorted on the first call only, so fonts installed later are not listed.
  if (!FFonts) {
    FFonts = std::make_unique<TStringList>();
    for (const QString& f : QFontDatabase::families()) FFonts->Add(FromQString(f));
    FFonts->SetSorted(true);
  }
  return *FFonts;
}

TForm* TScreen::Forms(int32_t Index) const {
  // Throws EListError for an index outside 0..FormCount()-1.
  if (Index < 0 || Index >= FormCount()) throw EListError("Form index out of bounds (" + IntToStr(Index) + ")");
  return FForms[static_cast<size_t>(Index)];
}

TForm* TScreen::ActiveForm() const {
  QWidget* a = QApplication::activeWindow();
  // Returns the form whose widget is Qt's active window, or nullptr when none is or the active
  // window belongs to no form.
  for (TForm* f : FForms)
    if (f->Widget() == a) return f;
  return nullptr;
}

TScreen* Screen() {
  static TScreen* s = new TScreen();  // lives until the process ends
  return s;
}

namespace {
TBeepHook& BeepHook() {
  static TBeepHook hook;
  return hook;
}
}  // namespace

void SetBeepHook(TBeepHook Hook) { BeepHook() = std::move(Hook); }

void MessageBeep(uint32_t Type) {
  if (BeepHook()) {
    // An installed hook replaces the system beep. Without a hook, the beep sounds only under a
    // QApplication.
    BeepHook()(Type);
    return;
  }
  if (qobject_cast<QApplication*>(QCoreApplication::instance())) QApplication::beep();
}

}  // namespace qyr
