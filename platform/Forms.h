// Forms, the application object and the screen.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Controls.h"
#include "platform/Export.h"

class QImage;
class QEventLoop;
class QMenuBar;

QYR_PUBLIC_BEGIN
namespace qyr {

enum class TCloseAction { caNone, caHide, caFree, caMinimize };
using TCloseEvent = std::function<void(TObject* Sender, TCloseAction& Action)>;
using TCloseQueryEvent = std::function<void(TObject* Sender, bool& CanClose)>;
enum class TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
// Where a form appears when it is shown.
enum class TPosition {
  poDesigned, poDefault, poDefaultPosOnly, poDefaultSizeOnly, poScreenCenter, poDesktopCenter, poMainFormCenter,
  poOwnerFormCenter
};
enum class TBorderIcon { biSystemMenu, biMinimize, biMaximize, biHelp };
using TBorderIcons = Set<TBorderIcon>;

class TMainMenu;

// A top-level window.  Forms are built in code: the constructor of a form class creates
// the controls, sets their values and binds the handlers, then calls LoadedAll(this);
// Loaded() raises OnCreate once.
class TForm : public TCustomControl {
 public:
  explicit TForm(TComponent* AOwner);
  ~TForm() override;

  void SetVisible(bool Value) override;
  void Show();
  void Hide() { SetVisible(false); }
  // Runs the form modally through the modal hook (or a local event loop when no hook is
  // installed) and returns its ModalResult.  A visible form cannot be made modal
  // (EInvalidOperation).
  TModalResult ShowModal();
  bool Modal() const { return FModal; }
  TModalResult ModalResult() const { return FModalResult; }
  // Setting a result other than mrNone ends a modal run.
  void SetModalResult(TModalResult Value);
  // Asks OnCloseQuery, then OnClose decides: hide (the default), free, or stay.  Closing
  // the main form ends the application's run.
  void Close();
  // Frees the form once control is back in the event loop.
  void Release();
  // The window's frame (hides the frame of the client area that other controls have).
  TFormBorderStyle BorderStyle() const { return FFormBorderStyle; }
  void SetBorderStyle(TFormBorderStyle Value);
  TBorderIcons BorderIcons() const { return FBorderIcons; }
  void SetBorderIcons(TBorderIcons Value);
  TPosition Position() const { return FPosition; }
  void SetPosition(TPosition Value) { FPosition = Value; }
  // The menu bar; the client area starts below it.
  TMainMenu* Menu() const { return FMenu; }
  void SetMenu(TMainMenu* Value);
  // The menu changed: rebuilds the bar.
  void MenuChanged();
  // Runs the menu item with this shortcut (the main menu's); true when there was one.
  virtual bool IsShortCut(Word Key, TShiftState Shift);
  // Tab and Shift+Tab move the focus along the tab order, the arrow keys among the
  // controls of the same parent; other keys go to the children (buttons answer Enter
  // and Escape).
  bool DialogKey(Word Key, TShiftState Shift) override;
  // The control that holds (or last held) the focus on this form.
  TWinControl* FocusedControl() const { return FFocusedControl; }
  void SetFocusedControl(TWinControl* Value) { FFocusedControl = Value; }
  bool KeyPreview() const { return FKeyPreview; }
  void SetKeyPreview(bool Value) { FKeyPreview = Value; }
  // The control with the focus (for an inactive form: the one that gets it back).
  TWinControl* ActiveControl() const;
  // Focuses the control now, or when the form is shown.
  void SetActiveControl(TWinControl* Value);
  void Loaded() override;
  // Raises OnDestroy once.  The destructor calls it when nothing did before; a derived
  // form whose OnDestroy handler uses its own members calls it first in its destructor.
  void BeforeDestruction();

  TNotifyEvent OnCreate;
  TNotifyEvent OnDestroy;
  TNotifyEvent OnShow;
  TNotifyEvent OnHide;
  TCloseEvent OnClose;
  TCloseQueryEvent OnCloseQuery;
  TNotifyEvent OnActivate;
  TNotifyEvent OnDeactivate;

 protected:
  bool HostCloseQuery() override;
  void HostActivated(bool Active) override;
  void TextChanged() override;
  TRect ClientInsets() const override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  // Places the form by Position before it is shown.
  void ApplyPosition();
  void UpdateWindowFlags();
  // The window's size limits: a fixed frame keeps the form's size, a sizeable window takes
  // the form's Constraints as its smallest and largest size, so that the window manager
  // does not let the user shrink it below them.
  void ApplySizeLimits();
  // Ends a modal run or the application's run that waits for this form.
  void EndLoops();
  virtual bool CloseQuery();
  virtual void DoShow();
  virtual void DoHide();

 private:
  bool FModal = false;
  bool FCreated = false;
  bool FDestroyNotified = false;
  bool FKeyPreview = false;
  TModalResult FModalResult = mrNone;
  TFormBorderStyle FFormBorderStyle = TFormBorderStyle::bsSizeable;
  TBorderIcons FBorderIcons{TBorderIcon::biSystemMenu, TBorderIcon::biMinimize, TBorderIcon::biMaximize};
  TPosition FPosition = TPosition::poDesigned;
  TMainMenu* FMenu = nullptr;
  QMenuBar* FMenuBar = nullptr;
  TWinControl* FFocusedControl = nullptr;
  TWinControl* FRequestedControl = nullptr;
  QEventLoop* FModalLoop = nullptr;
};

// Standard flags and results of MessageBox.
constexpr uint32_t MB_OK = 0x00;
constexpr uint32_t MB_OKCANCEL = 0x01;
constexpr uint32_t MB_ABORTRETRYIGNORE = 0x02;
constexpr uint32_t MB_YESNOCANCEL = 0x03;
constexpr uint32_t MB_YESNO = 0x04;
constexpr uint32_t MB_RETRYCANCEL = 0x05;
constexpr uint32_t MB_ICONHAND = 0x10;
constexpr uint32_t MB_ICONERROR = 0x10;
constexpr uint32_t MB_ICONSTOP = 0x10;
constexpr uint32_t MB_ICONQUESTION = 0x20;
constexpr uint32_t MB_ICONEXCLAMATION = 0x30;
constexpr uint32_t MB_ICONWARNING = 0x30;
constexpr uint32_t MB_ICONASTERISK = 0x40;
constexpr uint32_t MB_ICONINFORMATION = 0x40;
constexpr int32_t IDOK = 1;
constexpr int32_t IDCANCEL = 2;
constexpr int32_t IDABORT = 3;
constexpr int32_t IDRETRY = 4;
constexpr int32_t IDIGNORE = 5;
constexpr int32_t IDYES = 6;
constexpr int32_t IDNO = 7;

using TExceptionEvent = std::function<void(TObject* Sender, const std::exception& E)>;

class TApplication : public TComponent {
 public:
  TApplication();
  const std::string& Title() const { return FTitle; }
  void SetTitle(const std::string& Value) { FTitle = Value; }
  TForm* MainForm() const { return FMainForm; }
  void SetMainForm(TForm* Value);
  // Shows the main form and runs the event loop until the main form closes or
  // Terminate is called.  A program may instead show its main form and run Qt's own
  // loop (QApplication::exec): closing, hiding or destroying the main form, or
  // Terminate, ends that loop the same way (exec returns 0).  Close keeps its steps
  // (OnCloseQuery, OnClose and its action) either way.
  void Run();
  void Terminate();
  bool Terminated() const { return FTerminated; }
  // Handles pending window-system events (paint, input, timers) and returns.
  void ProcessMessages();
  // Waits for the next window-system event and handles it (with any others pending):
  // a loop waiting for the user this way uses no processor time.  EComponentError
  // without an application object.
  void HandleMessage();
  // Reports the exception being handled: OnException when set, otherwise an error
  // message through the modal hook.  Call it inside a catch block.
  void HandleException(TObject* Sender);
  void ShowException(const std::exception& E);
  // A message box with MB_* flags; returns an ID* value.
  int32_t MessageBox(const std::string& Text, const std::string& Caption, uint32_t Flags = MB_OK);
  std::string ExeName() const;

  // The exceptions of handlers that Qt's events and timers run come here, with the control
  // whose handler threw as Sender (nullptr when that handler freed it).
  TExceptionEvent OnException;

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  friend class TForm;
  // Ends Run's event loop when it is waiting.
  void QuitRunLoop();
  std::string FTitle;
  TForm* FMainForm = nullptr;
  bool FTerminated = false;
  QEventLoop* FRunLoop = nullptr;
};

TApplication* Application();

// Runs Call from the event loop once the events being handled now are done (never from
// inside this call).  Without an application object nothing runs.  The caller makes sure
// that whatever Call uses still exists then.
void QueueCall(std::function<void()> Call);

class TScreen : public TComponent {
 public:
  TScreen();
  ~TScreen() override;
  // The application-wide cursor; crDefault lets every control show its own.
  TCursor Cursor() const { return FCursor; }
  void SetCursor(TCursor Value);
  // Registers a custom cursor (positive numbers are free for programs) from a picture
  // with its hot spot; the screen keeps a copy.
  void SetCursors(TCursor Index, const QImage& Image, int32_t HotX, int32_t HotY);
  void SetCursors(TCursor Index, const TBitmap& Image, int32_t HotX, int32_t HotY);
  bool HasCursor(TCursor Index) const;
  int32_t Width() const;
  int32_t Height() const;
  int32_t PixelsPerInch() const { return 96; }
  // Families of the installed fonts.
  const TStringList& Fonts();
  int32_t FormCount() const { return static_cast<int32_t>(FForms.size()); }
  TForm* Forms(int32_t Index) const;
  TForm* ActiveForm() const;

 private:
  friend class TForm;
  TCursor FCursor = crDefault;
  std::vector<TForm*> FForms;
  std::unique_ptr<TStringList> FFonts;
};

TScreen* Screen();

// Sounds the system bell, or calls the beep hook when one is set.
void MessageBeep(uint32_t Type = 0);
// Tests set a hook that receives every MessageBeep instead of the bell; an empty function
// returns to the bell.
using TBeepHook = std::function<void(uint32_t Type)>;
void SetBeepHook(TBeepHook Hook);

}  // namespace qyr
QYR_PUBLIC_END
