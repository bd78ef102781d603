// The modal hook and the dialogs that go through it.
#include <QApplication>
#include <QColorDialog>
#include <QDir>
#include <QFileDialog>
#include <QFontDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>

#include <filesystem>

#include "platform/Dialogs.h"
#include "platform/Forms.h"
#include "platform/Printers.h"
#include "platform/QtGraphics.h"
#include "platform/Rollback.h"
#include "platform/Services.h"
#include "platform/internal/OwnedRollback.h"

namespace qyr {

namespace {

// A function-local static is built at first use; SetModalHook, ModalHook and RunModal all share
// this one slot.
TModalHook& HookSlot() {
  static TModalHook hook;
  return hook;
}

// A file name whose last part holds a wildcard: a mask of names, not a file.
bool IsFileMask(const std::string& Name) {
  return std::filesystem::path(Name).filename().string().find_first_of("*?") != std::string::npos;
}

// Whether the file name matches a pattern of entry Index (1-based) of a filter
// "Description|*.a;*.b|Description|*.c"; letters match in either case.  A filter without
// that entry lets every name through.
bool MatchesFilterEntry(const std::string& Filter, int32_t Index, const std::string& Name) {
  const QStringList parts = ToQString(Filter).split(QLatin1Char('|'));
  // Entry Index's patterns sit at odd positions: with "Text|*.txt|All|*.*", Index 1 reads part 1
  // ("*.txt") and Index 2 reads part 3 ("*.*"), while Index 3 gives 5, which is past the end, so
  // every name passes.
  const qsizetype at = 2 * static_cast<qsizetype>(Index) - 1;
  if (Index < 1 || at >= parts.size()) return true;
  const QString name = ToQString(std::filesystem::path(Name).filename().string());
  for (const QString& pattern : parts[at].split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
    // "*.*" becomes "*" so names without a dot also match; the wildcard expression must match the
    // whole file name.
    const QString p = pattern.trimmed() == QStringLiteral("*.*") ? QStringLiteral("*") : pattern.trimmed();
    const QRegularExpression re(QRegularExpression::wildcardToRegularExpression(p),
                                QRegularExpression::CaseInsensitiveOption);
    if (re.match(name).hasMatch()) return true;
  }
  return false;
}

struct ButtonInfo {
  TMsgDlgBtn Btn;
  QMessageBox::StandardButton Std;
  TModalResult Result;
};
// The order of this table is the order in which buttons are added and searched. mbAll and
// mbYesToAll both use QMessageBox::YesToAll, and mbHelp answers mrNone.
constexpr ButtonInfo kButtons[] = {
    {TMsgDlgBtn::mbYes, QMessageBox::Yes, mrYes},          {TMsgDlgBtn::mbNo, QMessageBox::No, mrNo},
    {TMsgDlgBtn::mbOK, QMessageBox::Ok, mrOk},             {TMsgDlgBtn::mbCancel, QMessageBox::Cancel, mrCancel},
    {TMsgDlgBtn::mbAbort, QMessageBox::Abort, mrAbort},    {TMsgDlgBtn::mbRetry, QMessageBox::Retry, mrRetry},
    {TMsgDlgBtn::mbIgnore, QMessageBox::Ignore, mrIgnore}, {TMsgDlgBtn::mbAll, QMessageBox::YesToAll, mrAll},
    {TMsgDlgBtn::mbNoToAll, QMessageBox::NoToAll, mrNoToAll},
    {TMsgDlgBtn::mbYesToAll, QMessageBox::YesToAll, mrYesToAll},
    {TMsgDlgBtn::mbHelp, QMessageBox::Help, mrNone},       {TMsgDlgBtn::mbClose, QMessageBox::Close, mrClose},
};

TModalResult ShowQtMessage(TModalRequest& R) {
  QMessageBox box;
  switch (R.DlgType) {
    case TMsgDlgType::mtWarning: box.setIcon(QMessageBox::Warning); break;
    case TMsgDlgType::mtError: box.setIcon(QMessageBox::Critical); break;
    case TMsgDlgType::mtInformation: box.setIcon(QMessageBox::Information); break;
    case TMsgDlgType::mtConfirmation: box.setIcon(QMessageBox::Question); break;
    default: box.setIcon(QMessageBox::NoIcon);
  }
  box.setWindowTitle(ToQString(R.Caption));
  box.setText(ToQString(R.Text));
  // Each added button is paired with its result, because the button pointer from clickedButton is
  // the only way to tell which one was pressed.
  std::vector<std::pair<QAbstractButton*, TModalResult>> map;
  bool any = false;
  for (const auto& b : kButtons) {
    if (!R.Buttons.Contains(b.Btn)) continue;
    // mbAll and mbYesToAll share Qt's button; mbAll gets its own text.
    QAbstractButton* qb = b.Btn == TMsgDlgBtn::mbAll ? box.addButton("All", QMessageBox::YesRole)
                                                     : static_cast<QAbstractButton*>(box.addButton(b.Std));
    map.emplace_back(qb, b.Result);
    any = true;
  }
  // A request with no known buttons still gets an Ok button, which answers mrOk, so the box can be
  // closed.
  if (!any) map.emplace_back(box.addButton(QMessageBox::Ok), mrOk);
  box.exec();
  for (const auto& [qb, r] : map)
    if (box.clickedButton() == qb) return r;
  // Reached when the click matches no mapped button: the answer is mrCancel only when Cancel was
  // offered.
  return R.Buttons.Contains(TMsgDlgBtn::mbCancel) ? mrCancel : mrNone;
}

// Each case reads its inputs from R, writes its results back into R and returns mrOk, or mrCancel
// when the user backs out.
TModalResult ShowQtDialog(TModalRequest& R) {
  switch (R.Kind) {
    case TModalKind::mkMessage: return ShowQtMessage(R);
    case TModalKind::mkInput: {
      bool ok = false;
      QString s = QInputDialog::getText(nullptr, ToQString(R.Caption), ToQString(R.Text), QLineEdit::Normal,
                                        ToQString(R.Value), &ok);
      // On cancel R.Value keeps what it held.
      if (!ok) return mrCancel;
      R.Value = FromQString(s);
      return mrOk;
    }
    case TModalKind::mkOpenFile:
    case TModalKind::mkSaveFile: {
      QFileDialog d(nullptr, ToQString(R.Caption));
      R.ErrorNumber = 0;
      // Qt's own dialog: its edit field is the one the type-change handler reads and
      // rewrites, and its filters match names in either case (the filters show the
      // patterns as written, "*.xml" lists "DATA.XML" too).
      d.setOption(QFileDialog::DontUseNativeDialog);
      // Clearing the CaseSensitive bit makes the listing ignore letter case.
      d.setFilter(d.filter() & ~QDir::CaseSensitive);
      // The "Description|patterns" filter is turned into Qt's form and split into one name filter
      // per entry.
      d.setNameFilters(ToQString(QtFileFilter(R.Filter)).split(";;", Qt::SkipEmptyParts));
      QStringList filters = d.nameFilters();
      // FilterIndex is 1-based; when it is out of range, Qt's default selection is left as it is.
      if (R.FilterIndex >= 1 && R.FilterIndex <= filters.size()) d.selectNameFilter(filters[R.FilterIndex - 1]);
      const std::filesystem::path given(R.FileName);
      std::string dir = R.InitialDir;
      // The folder is chosen in this order: InitialDir, then the folder of the given name, then
      // documents, then home.
      if (dir.empty()) dir = given.parent_path().string();
      // Without a folder the dialog opens in the user's documents, not wherever the
      // program was started.
      if (dir.empty()) {
        const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        dir = FromQString(!docs.isEmpty() && QDir(docs).exists() ? docs : QDir::homePath());
      }
      if (!dir.empty()) d.setDirectory(ToQString(dir));
      const QString name = ToQString(given.filename().string());
      if (IsFileMask(R.FileName)) {
        // A mask as the name ("*.bmp") lists the files it matches, as typing it would.
        QString shown;
        // Finds a filter that lists the mask as a whole pattern set off by "(" or a space on each
        // side, so "*.bmp" finds "Bitmaps (*.bmp *.dib)". The loop does not stop, so the last such
        // filter wins.
        for (const QString& f : filters)
          if (QRegularExpression(QStringLiteral("[( ]") + QRegularExpression::escape(name) + QStringLiteral("[ )]"),
                                 QRegularExpression::CaseInsensitiveOption)
                  .match(f)
                  .hasMatch())
            shown = f;
        // When no filter lists the mask, "*.bmp (*.bmp)" is put first; the index read back after
        // the dialog counts this entry too.
        if (shown.isEmpty()) {
          shown = name + " (" + name + ")";
          filters.prepend(shown);
          d.setNameFilters(filters);
        }
        d.selectNameFilter(shown);
      } else if (!name.isEmpty()) {
        d.selectFile(name);
      }
      // Qt appends this suffix to a typed name that has none.
      if (!R.DefaultExt.empty()) d.setDefaultSuffix(ToQString(R.DefaultExt));
      if (R.Kind == TModalKind::mkSaveFile) {
        d.setAcceptMode(QFileDialog::AcceptSave);
        d.setFileMode(QFileDialog::AnyFile);
        // Qt asks before overwriting by default, so the question is switched off unless
        // ofOverwritePrompt is set.
        if (!R.Options.Contains(TOpenOption::ofOverwritePrompt)) d.setOption(QFileDialog::DontConfirmOverwrite);
      } else {
        d.setAcceptMode(QFileDialog::AcceptOpen);
        d.setFileMode(R.Options.Contains(TOpenOption::ofAllowMultiSelect) ? QFileDialog::ExistingFiles
                                                                          : QFileDialog::ExistingFile);
      }
      if (R.TypeChange) {
        // The handler holds R and d by reference; both live until exec returns.
        QObject::connect(&d, &QFileDialog::filterSelected, &d, [&R, &d](const QString& Filter) {
          // indexOf gives -1 for an unknown filter, which becomes 0 and is ignored.
          const int32_t index = static_cast<int32_t>(d.nameFilters().indexOf(Filter)) + 1;
          if (index < 1) return;
          // The edit is looked up by its object name; when it is not found, the handler sees an
          // empty FileName.
          auto* edit = d.findChild<QLineEdit*>("fileNameEdit");
          R.FilterIndex = index;
          // R.FileName is filled before the handler runs, so the handler can read it and, through
          // the component's SetFileName, which writes into the live request, change it.
          R.FileName = edit ? FromQString(edit->text()) : std::string();
          const std::string typed = R.FileName;
          // Through a copy: the handler may free the dialog component, which takes its
          // handler off the request.
          const auto typeChange = R.TypeChange;
          typeChange();
          // Only a name the handler changed is written back, so text the user typed is otherwise
          // left alone.
          if (R.FileName != typed) {
            if (edit)
              edit->setText(ToQString(R.FileName));
            else
              d.selectFile(ToQString(R.FileName));
          }
        });
      }
      if (d.exec() != QDialog::Accepted) return mrCancel;
      R.Files.clear();
      for (const QString& f : d.selectedFiles()) R.Files.push_back(FromQString(f));
      // FileName becomes the first selected file; FilterIndex is 1-based and becomes 0 when the
      // chosen filter is not in the list.
      R.FileName = R.Files.empty() ? std::string() : R.Files.front();
      R.FilterIndex = static_cast<int32_t>(d.nameFilters().indexOf(d.selectedNameFilter())) + 1;
      return mrOk;
    }
    case TModalKind::mkColor: {
      QColor c = QColorDialog::getColor(ToQColor(R.Color), nullptr, ToQString(R.Caption));
      if (!c.isValid()) return mrCancel;
      R.Color = FromQColor(c);
      return mrOk;
    }
    case TModalKind::mkFont: {
      // With no font to edit, the request is cancelled without showing anything.
      if (!R.Font) return mrCancel;
      bool ok = false;
      QFont f = QFontDialog::getFont(&ok, ToQFont(*R.Font), nullptr, ToQString(R.Caption));
      if (!ok) return mrCancel;
      FromQFont(f, *R.Font);
      return mrOk;
    }
    case TModalKind::mkPrint: {
      // The shared printer object carries the output file into the dialog and carries the user's
      // choices out of it.
      QPrinter* qp = Printer()->QtPrinter();
      if (!R.FileName.empty()) qp->setOutputFileName(ToQString(R.FileName));
      QPrintDialog d(qp);
      d.setMinMax(R.MinPage, R.MaxPage);
      // The from/to pages are preset only when FromPage is positive.
      if (R.FromPage > 0) d.setFromTo(R.FromPage, R.ToPage);
      if (d.exec() != QDialog::Accepted) return mrCancel;
      // Where the user sent the output: a file, or the system printer chosen.
      if (qp->outputFormat() == QPrinter::PdfFormat && !qp->outputFileName().isEmpty()) {
        R.FileName = FromQString(qp->outputFileName());
      } else {
        R.FileName.clear();
        // The chosen printer is looked up by name; a name not in the list leaves the printer index
        // unchanged.
        const int32_t index = Printer()->Printers().IndexOf(FromQString(qp->printerName()));
        if (index >= 0) Printer()->SetPrinterIndex(index);
      }
      R.Copies = Printer()->QtPrinter()->copyCount();
      R.FromPage = d.fromPage();
      R.ToPage = d.toPage();
      // Page range and selection are kept; any other choice counts as all pages.
      R.PrintRange = d.printRange() == QAbstractPrintDialog::PageRange ? TPrintRange::prPageNums
                     : d.printRange() == QAbstractPrintDialog::Selection ? TPrintRange::prSelection
                                                                          : TPrintRange::prAllPages;
      return mrOk;
    }
    case TModalKind::mkPrinterSetup: {
      QPageSetupDialog d(Printer()->QtPrinter());
      return d.exec() == QDialog::Accepted ? mrOk : mrCancel;
    }
    case TModalKind::mkForm: return mrCancel;  // forms run their own loop
    case TModalKind::mkOpenURL:
    case TModalKind::mkStartProgram: return RunServiceRequest(R);
    case TModalKind::mkPopupMenu: return mrCancel;  // menus show themselves
  }
  // Reached only for a Kind outside the enum.
  return mrNone;
}

std::string DlgCaption(TMsgDlgType t) {
  switch (t) {
    case TMsgDlgType::mtWarning: return "Warning";
    case TMsgDlgType::mtError: return "Error";
    case TMsgDlgType::mtInformation: return "Information";
    case TMsgDlgType::mtConfirmation: return "Confirmation";
    // mtCustom and any other type take the application title as the caption.
    default: return Application()->Title();
  }
}

}  // namespace

// The previous hook is returned so that a caller such as a test can put it back.
TModalHook SetModalHook(TModalHook Hook) {
  TModalHook old = std::move(HookSlot());
  HookSlot() = std::move(Hook);
  return old;
}

const TModalHook& ModalHook() { return HookSlot(); }

// The order matters. A hook answers every kind, including URL and program requests. Those two then
// run without any GUI. Every other kind needs a QApplication, and a bare QCoreApplication throws.
TModalResult RunModal(TModalRequest& Request) {
  if (HookSlot()) return HookSlot()(Request);
  if (Request.Kind == TModalKind::mkOpenURL || Request.Kind == TModalKind::mkStartProgram)
    return RunServiceRequest(Request);
  if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
    throw EComponentError("No application object: cannot show a modal dialog");
  return ShowQtDialog(Request);
}

TModalResult MessageDlg(const std::string& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int32_t HelpCtx) {
  TModalRequest r;
  r.Kind = TModalKind::mkMessage;
  r.Caption = DlgCaption(DlgType);
  r.Text = Msg;
  r.DlgType = DlgType;
  r.Buttons = Buttons;
  r.HelpCtx = HelpCtx;
  return RunModal(r);
}

void ShowMessage(const std::string& Msg) {
  TModalRequest r;
  r.Kind = TModalKind::mkMessage;
  r.Caption = Application()->Title();
  r.Text = Msg;
  r.DlgType = TMsgDlgType::mtCustom;
  r.Buttons = TMsgDlgButtons{TMsgDlgBtn::mbOK};
  RunModal(r);
}

bool InputQuery(const std::string& ACaption, const std::string& APrompt, std::string& Value) {
  TModalRequest r;
  r.Kind = TModalKind::mkInput;
  r.Caption = ACaption;
  r.Text = APrompt;
  r.Value = Value;
  r.Buttons = mbOKCancel;
  // On any answer other than mrOk, Value is left untouched.
  if (RunModal(r) != mrOk) return false;
  Value = r.Value;
  return true;
}

std::string InputBox(const std::string& ACaption, const std::string& APrompt, const std::string& ADefault) {
  // The default is what comes back on cancel, since v changes only on mrOk.
  std::string v = ADefault;
  InputQuery(ACaption, APrompt, v);
  return v;
}

std::string QtFileFilter(const std::string& Filter) {
  // "Text files|*.txt;*.asc|All|*.*" -> "Text files (*.txt *.asc);;All (*)"
  std::vector<std::string> parts;
  std::string cur;
  for (char c : Filter) {
    if (c == '|') {
      parts.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  parts.push_back(cur);
  std::string out;
  // Parts are taken in pairs. A trailing description with no patterns is dropped: "A|*.a|B" gives
  // "A (*.a)", and an empty filter gives an empty string.
  for (size_t i = 0; i + 1 < parts.size(); i += 2) {
    std::string pats;
    std::string p;
    auto flush = [&] {
      std::string t = Trim(p);
      if (t == "*.*") t = "*";
      // Patterns that are empty after trimming, as in "*.a;;*.b", are skipped.
      if (!t.empty()) pats += (pats.empty() ? "" : " ") + t;
      p.clear();
    };
    for (char c : parts[i + 1]) {
      if (c == ';')
        flush();
      else
        p += c;
    }
    flush();
    if (!out.empty()) out += ";;";
    out += parts[i] + " (" + pats + ")";
  }
  return out;
}

// ---------------------------------------------------------------- dialog components

TModalResult TCommonDialog::Run(TModalRequest& R) {
  // A dialog component freed by a handler (OnShow, one that runs while the dialog shows,
  // OnClose) ends with mrCancel.
  const TAlive alive(this);
  // Every dialog component's request carries the component as its sender and its help context.
  R.Sender = this;
  R.HelpCtx = FHelpContext;
  // A false result from RaiseEvent ends the run with mrCancel before anything is shown.
  if (!RaiseEvent(this, OnShow, this)) return mrCancel;
  TModalResult res = RunModal(R);
  // Liveness is checked before OnClose is raised, because the dialog or the hook may have freed
  // this component.
  if (alive.Gone()) return mrCancel;
  if (!RaiseEvent(this, OnClose, this)) return mrCancel;
  return res;
}

TOpenDialog::TOpenDialog(TComponent* AOwner) : TCommonDialog(AOwner), FFiles(std::make_unique<TStringList>()) {}
// Freed while it shows: the request keeps no handler of it.
TOpenDialog::~TOpenDialog() {
  if (FShowing) FShowing->TypeChange = nullptr;
}

void TOpenDialog::SetFileName(const std::string& Value) {
  // While the dialog shows, the name goes to the live request, so a type-change handler's change
  // reaches the dialog's edit field.
  if (FShowing)
    FShowing->FileName = Value;
  else
    FFileName = Value;
}

void TOpenDialog::SetDefaultExt(const std::string& Value) {
  // A leading dot is dropped, ".txt" becoming "txt", because "." is added back when a name is
  // completed.
  FDefaultExt = (!Value.empty() && Value[0] == '.') ? Value.substr(1) : Value;
}

bool TOpenDialog::Execute() {
  TModalRequest r;
  r.Kind = Kind();
  r.Caption = FTitle.empty() ? (Kind() == TModalKind::mkSaveFile ? "Save As" : "Open") : FTitle;
  // The dialog opens in the folder of the file chosen last (or of a name the program gave
  // with its folder), else in InitialDir.  The name is offered only where it fits that
  // folder and the file type: an existing file of the type for opening, a name of the type
  // for saving; a mask stays as it is.  A name from another folder or of another type
  // would be chosen by a mere Enter.
  const std::filesystem::path given(FFileName);
  // With "/data/a.txt" the folder is "/data". A bare "a.txt" uses the folder of the last choice,
  // then InitialDir.
  std::string folder = given.has_parent_path() ? given.parent_path().string() : FLastFolder;
  if (folder.empty()) folder = FInitialDir;
  std::string offered;
  if (IsFileMask(FFileName)) {
    offered = FFileName;
  } else if (given.has_filename() && MatchesFilterEntry(FFilter, FFilterIndex, FFileName)) {
    const std::filesystem::path inFolder = folder.empty() ? given.filename() : std::filesystem::path(folder) / given.filename();
    std::error_code ec;
    // For opening, only an existing regular file is offered; the error_code form keeps a failed
    // check from throwing.
    if (Kind() == TModalKind::mkSaveFile || std::filesystem::is_regular_file(inFolder, ec)) offered = inFolder.string();
  }
  r.FileName = offered;
  r.Filter = FFilter;
  r.FilterIndex = FFilterIndex;
  r.InitialDir = folder;
  r.DefaultExt = FDefaultExt;
  r.Options = FOptions;
  // The type-change hook is set only when OnTypeChange is assigned; TFileSaveDialog always sets
  // it.
  if (OnTypeChange) r.TypeChange = [this] { (void)RaiseEvent(this, OnTypeChange, this); };
  const TAlive alive(this);
  TModalResult res;
  {
    // The dialog (or the hook) may free this component (and throw).
    const detail::TOwnedRollback<TModalRequest*> showing(this, FShowing, &r);
    // Run goes inside the block so that the request stays reachable through FShowing for as long
    // as the dialog shows.
    res = Run(r);
    if (alive.Gone()) return false;
  }
  if (res != mrOk) return false;
  // A hook may fill only Files, so the first of them stands in for an empty FileName.
  std::string name = r.FileName.empty() && !r.Files.empty() ? r.Files.front() : r.FileName;
  // A mask left as the name chose no file.
  if (name.empty() || IsFileMask(name)) return false;
  // A name without extension gets the default extension.
  if (!FDefaultExt.empty() && std::filesystem::path(name).extension().empty()) name += "." + FDefaultExt;
  FFileName = name;
  // The next Execute opens in this folder unless FFileName names a folder of its own.
  FLastFolder = std::filesystem::path(name).parent_path().string();
  FFiles->Clear();
  // When only FileName came back, the list holds that single name.
  if (r.Files.empty())
    FFiles->Add(name);
  else
    for (const auto& f : r.Files) FFiles->Add(f);
  FFilterIndex = r.FilterIndex;
  return true;
}

bool TSaveDialog::Execute() {
  // Whether a hook is installed is read before the dialog runs, and that decides whether the
  // overwrite question is asked here.
  bool hooked = static_cast<bool>(ModalHook());
  std::string before = FFileName;
  if (!TOpenDialog::Execute()) return false;
  // The real dialog confirms an overwrite itself; an answering hook is asked separately.
  if (hooked && FOptions.Contains(TOpenOption::ofOverwritePrompt) && std::filesystem::exists(FFileName)) {
    const TAlive alive(this);
    // MessageDlg goes through RunModal, so the installed hook answers this question too.
    const TModalResult answer =
        MessageDlg(FFileName + " already exists.\nDo you want to replace it?", TMsgDlgType::mtWarning, mbYesNo);
    if (alive.Gone()) return false;
    if (answer != mrYes) {
      // When the answer is not Yes, the previous name is restored and the call fails.
      FFileName = before;
      return false;
    }
  }
  return true;
}

// ---------------------------------------------------------------- TFileSaveDialog

TFileTypeItem& TFileTypeItems::Add() {
  // Items are held by unique_ptr, so references returned by Add stay valid as the vector grows.
  FItems.push_back(std::make_unique<TFileTypeItem>());
  return *FItems.back();
}

TFileTypeItem& TFileTypeItems::Add(const std::string& DisplayName, const std::string& FileMask) {
  TFileTypeItem& t = Add();
  t.DisplayName = DisplayName;
  t.FileMask = FileMask;
  return t;
}

TFileTypeItem& TFileTypeItems::Items(int32_t Index) {
  // Indices are checked, and a bad one throws EListError naming the index.
  if (Index < 0 || Index >= Count()) throw EListError("List index out of bounds (" + IntToStr(Index) + ")");
  return *FItems[static_cast<size_t>(Index)];
}

const TFileTypeItem& TFileTypeItems::Items(int32_t Index) const {
  return const_cast<TFileTypeItems*>(this)->Items(Index);
}

// Freed while it shows: the request keeps no handler of it.
TFileSaveDialog::~TFileSaveDialog() {
  if (FShowing) FShowing->TypeChange = nullptr;
}

void TFileSaveDialog::SetFileName(const std::string& Value) {
  if (FShowing)
    FShowing->FileName = Value;
  else
    FFileName = Value;
}

bool TFileSaveDialog::Execute() {
  TModalRequest r;
  r.Kind = TModalKind::mkSaveFile;
  r.Caption = FTitle.empty() ? "Save As" : FTitle;
  r.FileName = FFileName;
  for (int32_t i = 0; i < FFileTypes.Count(); ++i) {
    const TFileTypeItem& t = FFileTypes.Items(i);
    // Builds the filter entries in order: ("Text","*.txt") and ("All","*.*") give
    // "Text|*.txt|All|*.*".
    r.Filter += (i ? "|" : "") + t.DisplayName + "|" + t.FileMask;
  }
  r.FilterIndex = FFileTypeIndex;
  r.InitialDir = FDefaultFolder;
  r.TypeChange = [this] { (void)RaiseEvent(this, OnTypeChange, this); };
  // The error number is reset before showing and copied back afterwards even when the dialog is
  // cancelled.
  FErrorNumber = 0;
  const TAlive alive(this);
  TModalResult res;
  {
    // The dialog (or the hook) may free this component (and throw).
    const detail::TOwnedRollback<TModalRequest*> showing(this, FShowing, &r);
    res = Run(r);
    if (alive.Gone()) return false;
  }
  FErrorNumber = r.ErrorNumber;
  if (res != mrOk) return false;
  std::string name = r.FileName.empty() && !r.Files.empty() ? r.Files.front() : r.FileName;
  // A mask left as the name chose no file.
  if (name.empty() || IsFileMask(name)) return false;
  // Unlike TOpenDialog, no default extension is added here.
  FFileName = name;
  FFileTypeIndex = r.FilterIndex;
  return true;
}

TColorDialog::TColorDialog(TComponent* AOwner) : TCommonDialog(AOwner), FCustomColors(std::make_unique<TStringList>()) {}
TColorDialog::~TColorDialog() = default;

bool TColorDialog::Execute() {
  TModalRequest r;
  r.Kind = TModalKind::mkColor;
  r.Caption = "Color";
  // The colour is written back only on mrOk.
  r.Color = FColor;
  if (Run(r) != mrOk) return false;
  FColor = r.Color;
  return true;
}

TFontDialog::TFontDialog(TComponent* AOwner) : TCommonDialog(AOwner), FFont(std::make_unique<TFont>()) {}
TFontDialog::~TFontDialog() = default;

bool TFontDialog::Execute() {
  // The dialog edits a copy, so FFont changes only when the user confirms.
  TFont work;
  work.Assign(FFont.get());
  TModalRequest r;
  r.Kind = TModalKind::mkFont;
  r.Caption = "Font";
  r.Font = &work;
  if (Run(r) != mrOk) return false;
  FFont->Assign(&work);
  return true;
}

bool TPrintDialog::Execute() {
  TModalRequest r;
  r.Kind = TModalKind::mkPrint;
  r.Caption = "Print";
  r.Copies = FCopies;
  r.FromPage = FFromPage;
  r.ToPage = FToPage;
  r.MinPage = FMinPage;
  r.MaxPage = FMaxPage;
  r.PrintRange = FPrintRange;
  // The current output file is offered only when printing to a file; it is written back only if
  // the user changed it.
  const std::string target = Printer()->PrintsToFile() ? Printer()->OutputFileName() : std::string();
  r.FileName = target;
  if (Run(r) != mrOk) return false;
  if (r.FileName != target) Printer()->SetOutputFileName(r.FileName);
  SetCopies(r.Copies);
  FFromPage = r.FromPage;
  FToPage = r.ToPage;
  FPrintRange = r.PrintRange;
  // The printer takes FCopies as SetCopies stored it.
  Printer()->SetCopies(FCopies);
  return true;
}

bool TPrinterSetupDialog::Execute() {
  TModalRequest r;
  r.Kind = TModalKind::mkPrinterSetup;
  r.Caption = "Print Setup";
  // The setup dialog changes the printer directly, so only the answer is passed on.
  return Run(r) == mrOk;
}

}  // namespace qyr
