// Everything modal: message boxes, input boxes, file, colour, font and printer dialogs,
// and modal forms all go through one replaceable modal hook, so that tests and scripts
// can answer them without a person.  Without a hook the real Qt dialogs are shown.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Classes.h"
#include "platform/Controls.h"
#include "platform/Export.h"
#include "platform/Graphics.h"

QYR_PUBLIC_BEGIN
namespace qyr {

class TForm;
class TMenuItem;

enum class TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
enum class TMsgDlgBtn { mbYes, mbNo, mbOK, mbCancel, mbAbort, mbRetry, mbIgnore, mbAll, mbNoToAll, mbYesToAll, mbHelp, mbClose };
using TMsgDlgButtons = Set<TMsgDlgBtn>;
inline const TMsgDlgButtons mbYesNo{TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo};
inline const TMsgDlgButtons mbYesNoCancel{TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo, TMsgDlgBtn::mbCancel};
inline const TMsgDlgButtons mbYesAllNoAllCancel{TMsgDlgBtn::mbYes, TMsgDlgBtn::mbYesToAll, TMsgDlgBtn::mbNo,
                                                TMsgDlgBtn::mbNoToAll, TMsgDlgBtn::mbCancel};
inline const TMsgDlgButtons mbOKCancel{TMsgDlgBtn::mbOK, TMsgDlgBtn::mbCancel};
inline const TMsgDlgButtons mbAbortRetryIgnore{TMsgDlgBtn::mbAbort, TMsgDlgBtn::mbRetry, TMsgDlgBtn::mbIgnore};
inline const TMsgDlgButtons mbAbortIgnore{TMsgDlgBtn::mbAbort, TMsgDlgBtn::mbIgnore};

enum class TOpenOption {
  ofReadOnly, ofOverwritePrompt, ofHideReadOnly, ofNoChangeDir, ofShowHelp, ofNoValidate, ofAllowMultiSelect,
  ofExtensionDifferent, ofPathMustExist, ofFileMustExist, ofCreatePrompt, ofShareAware, ofNoReadOnlyReturn,
  ofNoTestFileCreate, ofNoNetworkButton, ofNoLongNames, ofOldStyleDialog, ofNoDereferenceLinks,
  ofEnableIncludeNotify, ofEnableSizing, ofDontAddToRecent, ofForceShowHidden
};
using TOpenOptions = Set<TOpenOption>;
enum class TColorDialogOption { cdFullOpen, cdPreventFullOpen, cdShowHelp, cdSolidColor, cdAnyColor };
using TColorDialogOptions = Set<TColorDialogOption>;
enum class TFontDialogOption {
  fdAnsiOnly, fdTrueTypeOnly, fdEffects, fdFixedPitchOnly, fdForceFontExist, fdNoFaceSel, fdNoOEMFonts,
  fdNoSimulations, fdNoSizeSel, fdNoStyleSel, fdNoVectorFonts, fdShowHelp, fdWysiwyg, fdLimitSize, fdScalableOnly,
  fdApplyButton
};
using TFontDialogOptions = Set<TFontDialogOption>;
enum class TPrintRange { prAllPages, prSelection, prPageNums };
enum class TPrintDialogOption { poPrintToFile, poPageNums, poSelection, poWarning, poHelp, poDisablePrintToFile };
using TPrintDialogOptions = Set<TPrintDialogOption>;

// What the modal hook is asked to show.
enum class TModalKind {
  mkMessage, mkInput, mkOpenFile, mkSaveFile, mkColor, mkFont, mkForm, mkPrint, mkPrinterSetup, mkOpenURL,
  mkStartProgram, mkPopupMenu
};

// One modal request.  The "in/out" fields carry the dialog's values in and the answer
// back: a hook that accepts sets them and returns mrOk (or the button pressed).
struct TModalRequest {
  TModalKind Kind = TModalKind::mkMessage;
  TComponent* Sender = nullptr;  // the dialog component or form, when there is one
  std::string Caption;
  std::string Text;  // message or prompt
  TMsgDlgType DlgType = TMsgDlgType::mtCustom;
  TMsgDlgButtons Buttons;
  int32_t HelpCtx = 0;
  // Input boxes: the text (in/out).
  std::string Value;
  // File dialogs (in/out): FileName, Files (multiple selection), FilterIndex (1-based).
  std::string FileName;
  std::vector<std::string> Files;
  std::string Filter;
  int32_t FilterIndex = 1;
  std::string InitialDir;
  std::string DefaultExt;
  TOpenOptions Options;
  // Colour dialog (in/out).
  TColor Color = clBlack;
  // Font dialog: the font to edit (in/out).
  TFont* Font = nullptr;
  // Modal forms.
  TForm* Form = nullptr;
  // Popup menus: the menu (Sender), where it opens (screen coordinates, in) and the item
  // chosen (out; nullptr when the menu was closed without a choice).
  TPoint PopupPos;
  TMenuItem* MenuItem = nullptr;
  // Printer dialog (in/out); the file printed to goes in FileName (empty: a system printer).
  int32_t Copies = 1;
  int32_t FromPage = 0, ToPage = 0, MinPage = 0, MaxPage = 0;
  TPrintRange PrintRange = TPrintRange::prAllPages;
  // File dialogs with a type-change handler: a hook that picks another file type while the
  // dialog is up sets FilterIndex (and FileName to the name typed so far) and calls
  // TypeChange; the handler may rewrite FileName, the name in the dialog's edit field.
  std::function<void()> TypeChange;
  // The dialog's extended error number (0: none); a hook may set it to report a failure.
  int32_t ErrorNumber = 0;
  // Opening an address (mkOpenURL) or starting a program (mkStartProgram): the address or
  // the program in Text, the arguments in Files.  A hook answers mrOk for success; for a
  // program that failed to start it sets ErrorNumber to the system's error number.
};

using TModalHook = std::function<TModalResult(TModalRequest& Request)>;

// Installs the hook (an empty function removes it); returns the previous one.
TModalHook SetModalHook(TModalHook Hook);
const TModalHook& ModalHook();
// Passes the request to the hook, or shows the real dialog when no hook is installed.
TModalResult RunModal(TModalRequest& Request);

// Message dialogs.  The caption is "Warning", "Error", "Information" or "Confirmation"
// by type, the application title for mtCustom.
TModalResult MessageDlg(const std::string& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int32_t HelpCtx = 0);
void ShowMessage(const std::string& Msg);
// Asks for a text; true (and Value changed) when the user accepted.
bool InputQuery(const std::string& ACaption, const std::string& APrompt, std::string& Value);
std::string InputBox(const std::string& ACaption, const std::string& APrompt, const std::string& ADefault);

class TCommonDialog : public TComponent {
 public:
  explicit TCommonDialog(TComponent* AOwner) : TComponent(AOwner) {}
  // Shows the dialog; true when the user accepted.
  virtual bool Execute() = 0;
  int32_t HelpContext() const { return FHelpContext; }
  void SetHelpContext(int32_t Value) { FHelpContext = Value; }
  TNotifyEvent OnShow;
  TNotifyEvent OnClose;

 protected:
  TModalResult Run(TModalRequest& R);
  int32_t FHelpContext = 0;
};

// File open dialog.  Filter is "Description|pattern|Description|pattern..." with patterns
// separated by ";" ("Text files (*.txt)|*.txt|All files|*.*").
// The dialog opens in the folder of the file chosen last, or of a FileName given with its
// folder, else in InitialDir, else in the user's documents.  It offers FileName there only
// when the name fits: a file of the chosen type that exists there (for opening), or any
// name of that type (for saving); a mask ("*.bmp") is offered as it is.
// While the dialog is shown (in OnTypeChange), FileName is the name in the dialog's edit
// field, which SetFileName rewrites, and FilterIndex the file type just chosen.
class TOpenDialog : public TCommonDialog {
 public:
  explicit TOpenDialog(TComponent* AOwner);
  ~TOpenDialog() override;
  const std::string& FileName() const { return FShowing ? FShowing->FileName : FFileName; }
  void SetFileName(const std::string& Value);
  TStrings* Files() const { return FFiles.get(); }
  const std::string& Filter() const { return FFilter; }
  void SetFilter(const std::string& Value) { FFilter = Value; }
  int32_t FilterIndex() const { return FShowing ? FShowing->FilterIndex : FFilterIndex; }
  void SetFilterIndex(int32_t Value) { FFilterIndex = Value; }
  const std::string& InitialDir() const { return FInitialDir; }
  void SetInitialDir(const std::string& Value) { FInitialDir = Value; }
  const std::string& DefaultExt() const { return FDefaultExt; }
  void SetDefaultExt(const std::string& Value);
  TOpenOptions Options() const { return FOptions; }
  void SetOptions(TOpenOptions Value) { FOptions = Value; }
  const std::string& Title() const { return FTitle; }
  void SetTitle(const std::string& Value) { FTitle = Value; }
  bool Execute() override;
  // Raised when the user picks another file type.
  TNotifyEvent OnTypeChange;

 protected:
  virtual TModalKind Kind() const { return TModalKind::mkOpenFile; }
  TModalRequest* FShowing = nullptr;
  std::string FFileName;
  std::unique_ptr<TStringList> FFiles;
  std::string FFilter;
  int32_t FFilterIndex = 1;
  std::string FInitialDir;
  std::string FLastFolder;  // of the file chosen last
  std::string FDefaultExt;
  TOpenOptions FOptions{TOpenOption::ofHideReadOnly, TOpenOption::ofEnableSizing};
  std::string FTitle;
};

// File save dialog.  With ofOverwritePrompt an existing file must be confirmed (through
// the modal hook as a confirmation message when a hook answers the dialog).
class TSaveDialog : public TOpenDialog {
 public:
  explicit TSaveDialog(TComponent* AOwner) : TOpenDialog(AOwner) {}
  bool Execute() override;

 protected:
  TModalKind Kind() const override { return TModalKind::mkSaveFile; }
};

// One file type of TFileSaveDialog: a name shown to the user and a mask ("*.txt", or
// several separated by ";").
struct TFileTypeItem {
  std::string DisplayName;
  std::string FileMask;
};

class TFileTypeItems {
 public:
  TFileTypeItem& Add();
  TFileTypeItem& Add(const std::string& DisplayName, const std::string& FileMask);
  int32_t Count() const { return static_cast<int32_t>(FItems.size()); }
  // 0-based.
  TFileTypeItem& Items(int32_t Index);
  const TFileTypeItem& Items(int32_t Index) const;
  void Clear() { FItems.clear(); }

 private:
  std::vector<std::unique_ptr<TFileTypeItem>> FItems;
};

// The file-save dialog with file types.  It never asks about an existing file: the program
// decides (the dialog shows no overwrite question).  While the dialog is shown (in
// OnTypeChange) FileName is the name in its edit field, which SetFileName rewrites, and
// FileTypeIndex the type just chosen.  After Execute, ErrorNumber is the dialog's extended
// error number: 0 unless the dialog failed.
class TFileSaveDialog : public TCommonDialog {
 public:
  explicit TFileSaveDialog(TComponent* AOwner) : TCommonDialog(AOwner) {}
  ~TFileSaveDialog() override;
  TFileTypeItems* FileTypes() { return &FFileTypes; }
  const TFileTypeItems* FileTypes() const { return &FFileTypes; }
  // 1-based.
  int32_t FileTypeIndex() const { return FShowing ? FShowing->FilterIndex : FFileTypeIndex; }
  void SetFileTypeIndex(int32_t Value) { FFileTypeIndex = Value; }
  const std::string& Title() const { return FTitle; }
  void SetTitle(const std::string& Value) { FTitle = Value; }
  const std::string& DefaultFolder() const { return FDefaultFolder; }
  void SetDefaultFolder(const std::string& Value) { FDefaultFolder = Value; }
  const std::string& FileName() const { return FShowing ? FShowing->FileName : FFileName; }
  void SetFileName(const std::string& Value);
  int32_t ErrorNumber() const { return FErrorNumber; }
  // True when the user chose a name (then in FileName, the chosen type in FileTypeIndex).
  bool Execute() override;
  TNotifyEvent OnTypeChange;

 private:
  TFileTypeItems FFileTypes;
  int32_t FFileTypeIndex = 1;
  std::string FTitle;
  std::string FDefaultFolder;
  std::string FFileName;
  int32_t FErrorNumber = 0;
  TModalRequest* FShowing = nullptr;
};

class TColorDialog : public TCommonDialog {
 public:
  explicit TColorDialog(TComponent* AOwner);
  ~TColorDialog() override;
  TColor Color() const { return FColor; }
  void SetColor(TColor Value) { FColor = Value; }
  TColorDialogOptions Options() const { return FOptions; }
  void SetOptions(TColorDialogOptions Value) { FOptions = Value; }
  // "ColorA=BBGGRR" ... lines, as the original dialog keeps them.
  TStrings* CustomColors() const { return FCustomColors.get(); }
  bool Execute() override;

 private:
  TColor FColor = clBlack;
  TColorDialogOptions FOptions;
  std::unique_ptr<TStringList> FCustomColors;
};

class TFontDialog : public TCommonDialog {
 public:
  explicit TFontDialog(TComponent* AOwner);
  ~TFontDialog() override;
  TFont* Font() const { return FFont.get(); }
  void SetFont(const TFont* Value) { FFont->Assign(Value); }
  TFontDialogOptions Options() const { return FOptions; }
  void SetOptions(TFontDialogOptions Value) { FOptions = Value; }
  bool Execute() override;

 private:
  std::unique_ptr<TFont> FFont;
  TFontDialogOptions FOptions{TFontDialogOption::fdEffects};
};

// Printer dialog for Printer(): copies, the page range and where the output goes (a system
// printer or the file chosen in the dialog, which becomes Printer()'s OutputFileName).
class TPrintDialog : public TCommonDialog {
 public:
  explicit TPrintDialog(TComponent* AOwner) : TCommonDialog(AOwner) {}
  int32_t Copies() const { return FCopies; }
  void SetCopies(int32_t Value) { FCopies = Value < 1 ? 1 : Value; }
  int32_t FromPage() const { return FFromPage; }
  void SetFromPage(int32_t Value) { FFromPage = Value; }
  int32_t ToPage() const { return FToPage; }
  void SetToPage(int32_t Value) { FToPage = Value; }
  int32_t MinPage() const { return FMinPage; }
  void SetMinPage(int32_t Value) { FMinPage = Value; }
  int32_t MaxPage() const { return FMaxPage; }
  void SetMaxPage(int32_t Value) { FMaxPage = Value; }
  TPrintRange PrintRange() const { return FPrintRange; }
  void SetPrintRange(TPrintRange Value) { FPrintRange = Value; }
  TPrintDialogOptions Options() const { return FOptions; }
  void SetOptions(TPrintDialogOptions Value) { FOptions = Value; }
  bool Execute() override;

 private:
  int32_t FCopies = 1;
  int32_t FFromPage = 0, FToPage = 0, FMinPage = 0, FMaxPage = 0;
  TPrintRange FPrintRange = TPrintRange::prAllPages;
  TPrintDialogOptions FOptions;
};

// Page set-up of Printer() (orientation).
class TPrinterSetupDialog : public TCommonDialog {
 public:
  explicit TPrinterSetupDialog(TComponent* AOwner) : TCommonDialog(AOwner) {}
  bool Execute() override;
};

// Qt file-dialog filter ("Text (*.txt);;All (*)") of a "Description|pattern" filter.
std::string QtFileFilter(const std::string& Filter);

}  // namespace qyr
QYR_PUBLIC_END
