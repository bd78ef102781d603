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

QYR_PUBLIC_BEGIN
namespace qyr {

enum class TCloseAction { caNone, caHide, caFree, caMinimize };
using TCloseEvent = std::function<void(TObject* Sender, TCloseAction& Action)>;
using TCloseQueryEvent = std::function<void(TObject* Sender, bool& CanClose)>;
enum class TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };

// A top-level window.  Forms are built in code: the constructor of a form class creates
// the controls, sets their values and binds the handlers, then calls LoadedAll(this);
// Loaded() raises OnCreate once.
class TForm : public TCustomControl {
 public:
  explicit TForm(TComponent* AOwner);
  ~TForm() override;

  void SetCaption(const std::string& Value) override;
  void SetVisible(bool Value) override;
  void Show();
  void Hide() { SetVisible(false); }
  // Runs the form modally through the modal hook (or a local event loop when no hook is
  // installed) and returns its ModalResult.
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
  TFormBorderStyle BorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TFormBorderStyle Value);
  bool KeyPreview() const { return FKeyPreview; }
  void SetKeyPreview(bool Value) { FKeyPreview = Value; }
  TWinControl* ActiveControl() const;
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
  virtual bool CloseQuery();
  virtual void DoShow();
  virtual void DoHide();

 private:
  bool FModal = false;
  bool FCreated = false;
  bool FDestroyNotified = false;
  bool FKeyPreview = false;
  TModalResult FModalResult = mrNone;
  TFormBorderStyle FBorderStyle = TFormBorderStyle::bsSizeable;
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
  // Terminate is called.
  void Run();
  void Terminate();
  bool Terminated() const { return FTerminated; }
  // Handles pending window-system events (paint, input, timers) and returns.
  void ProcessMessages();
  // Reports the exception being handled: OnException when set, otherwise an error
  // message through the modal hook.  Call it inside a catch block.
  void HandleException(TObject* Sender);
  void ShowException(const std::exception& E);
  // A message box with MB_* flags; returns an ID* value.
  int32_t MessageBox(const std::string& Text, const std::string& Caption, uint32_t Flags = MB_OK);
  std::string ExeName() const;

  TExceptionEvent OnException;

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  std::string FTitle;
  TForm* FMainForm = nullptr;
  bool FTerminated = false;
};

TApplication* Application();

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

// Sounds the system bell.
void MessageBeep(uint32_t Type = 0);

}  // namespace qyr
QYR_PUBLIC_END
