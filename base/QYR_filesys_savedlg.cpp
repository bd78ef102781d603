// The universal save dialog.
#include <filesystem>
#include <system_error>
#include <vector>

#include "base/QYR_filesys.h"
#include "base/QYR_streams.h"
#include "base/QYR_stringl.h"
#include "internal/QYR_scansep.h"

namespace qyr {

namespace {

// The folder part of a file name: everything up to and including the last separator.
std::string FolderPart(const std::string& FileName) {
  // Both separators count, so "C:\docs\out.txt" gives "C:\docs\" and a bare "out.txt" gives an
  // empty string, which IsForbiddenDir never treats as forbidden.
  const std::size_t p = FileName.find_last_of("/\\");
  return p == std::string::npos ? std::string() : FileName.substr(0, p + 1);
}

// The folder names of a path, "." dropped and ".." taken back, ASCII case folded; a
// leading separator is kept as the first entry "/".
std::vector<std::string> PathComponents(const std::string& Path) {
  std::vector<std::string> parts;
  // The root marker keeps "/a" and "a" apart when IsForbiddenDir compares component by component.
  if (!Path.empty() && (Path[0] == '/' || Path[0] == '\\')) parts.emplace_back("/");
  std::string cur;
  auto flush = [&] {
    if (cur == "..") {
      // Above the root stays the root; a relative path keeps its leading "..".
      if (!parts.empty() && parts.back() != "/" && parts.back() != "..") parts.pop_back();
      else if (parts.empty() || parts.back() == "..") parts.emplace_back("..");
    } else if (!cur.empty() && cur != ".") {
      // Folding here lets "/Data/Sys" and "/data/sys" compare equal. As an example, "a/../../b"
      // gives "..", "b": the first ".." removes "a", and the second has nothing to remove, so it
      // is kept.
      parts.push_back(LowerCase(cur));
    }
    cur.clear();
  };
  for (char c : Path) {
    if (c == '/' || c == '\\') flush();
    else cur.push_back(c);
  }
  flush();
  return parts;
}

}  // namespace

TUnivSaveDialog::TUnivSaveDialog(TComponent* AOwner) : TCommonDialog(AOwner) {}

TUnivSaveDialog::~TUnivSaveDialog() = default;

void TUnivSaveDialog::Fail(const std::string& Reason) const {
  throw EQYRFileSysError("Component \"" + Name() + "\": " + Reason);
}

std::string TUnivSaveDialog::ExtractParamAsString(const std::string& ParName) const {
  return ScanForXMLAttrib(FParams, ParName);
}

std::string TUnivSaveDialog::RequiredParam(const std::string& ParName) const {
  std::string v = ExtractParamAsString(ParName);
  // An attribute that is present but empty counts as missing and throws through Fail.
  if (v.empty()) Fail(ParName + " is not specified in property Parameters");
  return v;
}

int32_t TUnivSaveDialog::ExtractParamAsInt(const std::string& ParName) const {
  int32_t ix = 1;
  // The numeric readers share RequiredParam, so a missing parameter throws instead of yielding
  // zero.
  return ScanDecimal(RequiredParam(ParName), ix);
}

double TUnivSaveDialog::ExtractParamAsDouble(const std::string& ParName) const {
  int32_t ix = 1;
  return ScanFPNum(RequiredParam(ParName), true, ssEither, ix);
}

bool TUnivSaveDialog::IsForbiddenDir(const std::string& Path) const {
  if (Path.empty()) return false;
  const std::vector<std::string> forbidden = PathComponents(FForbiddenDir);
  if (forbidden.empty()) return false;
  const std::vector<std::string> path = PathComponents(Path);
  // Only a path at least as deep as the forbidden folder can lie inside it. "/data/sys/x/" against
  // "/Data/Sys" matches; "/data/system/" does not.
  if (path.size() < forbidden.size()) return false;
  for (std::size_t i = 0; i < forbidden.size(); ++i)
    if (path[i] != forbidden[i]) return false;
  return true;
}

// The name typed in the dialog gets the extension of the file type just chosen.  A
// mask list ("*.htm;*.html") gives its first mask's extension; "*.*" changes nothing.
void TUnivSaveDialog::SaveDiagTypeChange(TObject* Sender) {
  auto* dlg = dynamic_cast<TFileSaveDialog*>(Sender);
  if (!dlg) return;
  const int32_t ix = dlg->FileTypeIndex();
  // FileTypeIndex is 1-based, hence the range check and the ix - 1 below.
  if (ix < 1 || ix > dlg->FileTypes()->Count()) return;
  std::string mask = dlg->FileTypes()->Items(ix - 1).FileMask;
  mask = mask.substr(0, mask.find(';'));
  // Dropping the first character turns "*.html" into ".html".
  const std::string ext = mask.empty() ? std::string() : mask.substr(1);
  if (ext == ".*") return;
  const std::string name = dlg->FileName();
  if (name.empty()) return;
  // "C:\docs\report.txt" with the mask "*.htm" becomes "report.htm". The folder is removed from
  // the name shown in the dialog.
  dlg->SetFileName(StripExtension(StripPath(name)) + ext);
}

TModalResult TUnivSaveDialog::RunStandardDialog() {
  // A fresh dialog is built for every run and released before returning.
  FSDiag = std::make_unique<TFileSaveDialog>(nullptr);
  // One file type per pair of tokens; a last token without its mask is left out.
  TOpenStringArray tokens;
  Tokenize(ExtractParamAsString("filter"), "|", tokens);
  for (std::size_t i = 0; i + 1 < tokens.size(); i += 2) FSDiag->FileTypes()->Add(tokens[i], tokens[i + 1]);
  FSDiag->SetTitle(ExtractParamAsString("caption"));
  FSDiag->SetDefaultFolder(ExtractParamAsString("initialdir"));
  FSDiag->SetFileTypeIndex(FFilterIndex);
  FSDiag->SetFileName(FFileName);
  FSDiag->OnTypeChange = [this](TObject* Sender) { SaveDiagTypeChange(Sender); };
  const bool accepted = FSDiag->Execute();
  // A refusal with error number 0 is an ordinary cancel. Only a nonzero number throws, and the
  // dialog is freed first.
  if (!accepted && FSDiag->ErrorNumber() != 0) {
    const int32_t err = FSDiag->ErrorNumber();
    FSDiag.reset();
    Fail("Error in standard dialog (errnum = $" + Hex(static_cast<uint32_t>(err), 4) + ").");
  }
  // Name and type index are kept even on cancel, so the next run starts from them.
  FFileName = FSDiag->FileName();
  FFilterIndex = FSDiag->FileTypeIndex();
  FSDiag.reset();
  return accepted ? mrOk : mrCancel;
}

bool TUnivSaveDialog::Execute() {
  for (;;) {
    TModalResult userAction = mrCancel;
    if (FUseStdDiag) {
      userAction = RunStandardDialog();
      const std::string ext = ExtractParamAsString("ext");
      // The forced extension replaces whatever was typed: "out.txt" with ext "csv" becomes
      // "out.csv".
      if (!ext.empty() && !FFileName.empty()) FFileName = StripExtension(FFileName) + "." + ext;
    } else {
      if (!OnFileSelect) Fail("File select dialog is not assigned");
      OnFileSelect(this, FParams, userAction, FFileName);
    }
    if (userAction != mrOk) return false;

    const std::string folder = FolderPart(FFileName);
    if (IsForbiddenDir(folder)) {
      // Without an OnForbiddenDir handler, the reply stays mrYes, so a forbidden folder is
      // accepted.
      TModalResult reply = mrYes;
      if (OnForbiddenDir) OnForbiddenDir(this, folder, reply);
      if (reply == mrCancel) return false;
      if (reply != mrYes) continue;  // choose again
    }

    bool exists = false;
    if (FUseStdDiag) {
      std::error_code ec;
      // A failed existence check leaves ec set and exists false, so the name is accepted without
      // asking about overwriting.
      exists = std::filesystem::exists(FFileName, ec);
    } else if (OnFileCheck) {
      OnFileCheck(this, FFileName, exists);
    }
    if (!exists) return true;
    if (!OnOverwrite) Fail("Overwrite dialog is not assigned");
    TModalResult reply = mrNo;
    OnOverwrite(this, FFileName, reply);
    if (reply == mrYes) return true;
    if (reply == mrCancel) return false;
    // mrNo falls through and the loop asks for a name again. Any other reply throws.
    if (reply != mrNo) Fail("Invalid reply argument from overwrite dialog");
  }
}

}  // namespace qyr
