// The hyperlink label: fonts while hovered, and what a click opens or starts.
#include "chart/QYR_urllab.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sys/stat.h>

#include "base/QYR_stringl.h"
#include "platform/Forms.h"
#include "platform/Services.h"
#include "platform/SysUtils.h"

namespace qyr {

namespace {

bool StartsWith(const std::string& S, const char* Prefix) { return S.rfind(Prefix, 0) == 0; }

// The file a program name stands for: a name with "/" as it is, any other the first file of
// that name along PATH; empty when there is none.
std::string LocateProgram(const std::string& Name) {
  struct stat st {};
  if (Name.find('/') != std::string::npos) return Name;
  const char* path = std::getenv("PATH");
  const std::string dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
  size_t start = 0;
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    const std::string dir = dirs.substr(start, end - start);
    const std::string candidate = (dir.empty() ? std::string(".") : dir) + "/" + Name;
    if (::stat(candidate.c_str(), &st) == 0) return candidate;
    start = end + 1;
  }
  return {};
}

// Whether an existing path names a program: a regular file that begins as a binary
// executable or as a script with an interpreter line.  A missing file passes here (its
// start reports the system's error); a directory or a document does not.
bool NamesProgram(const std::string& Path) {
  if (Path.empty()) return true;
  struct stat st {};
  if (::stat(Path.c_str(), &st) != 0) return true;
  if (!S_ISREG(st.st_mode)) return false;
  std::ifstream f(Path, std::ios::binary);
  if (!f) return true;  // unreadable: the start tells why
  char head[4] = {};
  f.read(head, 4);
  const std::streamsize n = f.gcount();
  if (n >= 4 && head[0] == '\x7f' && head[1] == 'E' && head[2] == 'L' && head[3] == 'F') return true;
  return n >= 2 && head[0] == '#' && head[1] == '!';
}

// Whether Text begins with a scheme ("ftp:", "javascript:" ...): then it is an address, not a
// file name.
bool HasScheme(const std::string& Text) {
  const size_t colon = Text.find(':');
  if (colon == std::string::npos || colon < 2) return false;
  if (!IsAsciiLetter(Text[0])) return false;
  for (size_t i = 1; i < colon; ++i) {
    const char c = Text[i];
    if (!IsAsciiLetterOrDigit(c) && c != '+' && c != '-' && c != '.') return false;
  }
  return true;
}

}  // namespace

TUrlLab::TUrlLab(TComponent* AOwner)
    : TCustomLabel(AOwner), FFontActive(std::make_unique<TFont>()), FFontNormal(std::make_unique<TFont>()) {
  FFontActive->Assign(Font());
  SetShowAccelChar(false);
}

TUrlLab::~TUrlLab() = default;

void TUrlLab::Loaded() {
  TCustomLabel::Loaded();
  FFontNormal->Assign(Font());
}

void TUrlLab::SetURL(const std::string& Value) {
  FURL = StripLTBlanks(Value);
  if (Visible()) Invalidate();
}

void TUrlLab::SetTaskParams(const std::string& Value) {
  FTaskParams = StripLTBlanks(Value);
  if (Visible()) Invalidate();
}

void TUrlLab::SetFontActive(const TFont* Value) {
  FFontActive->Assign(Value);
  if (Visible()) Invalidate();
}

void TUrlLab::MouseEnter() {
  const TAlive alive(this);
  TCustomLabel::MouseEnter();
  if (!alive.Gone() && Enabled()) Font()->Assign(FFontActive.get());  // unless OnMouseEnter freed the label
}

void TUrlLab::MouseLeave() {
  const TAlive alive(this);
  TCustomLabel::MouseLeave();
  if (!alive.Gone() && Enabled()) Font()->Assign(FFontNormal.get());  // unless OnMouseLeave freed the label
}

bool TUrlLab::OpenAddress() {
  const TCursor old = Cursor();
  SetCursor(crAppStart);
  // The events processed meanwhile may free the label: then the address is not opened.
  const TAlive alive(this);
  bool opened = false;
  try {
    Application()->ProcessMessages();
    if (alive.Gone()) return false;
    opened = OpenURL(FURL);
  } catch (...) {  // any failure: the cursor is put back, then it goes on
    if (!alive.Gone()) SetCursor(old);
    throw;
  }
  SetCursor(old);
  // No program to open the address (no browser installed, say): the click must not end
  // in silence.
  if (!opened) throw EQYRURLLabError("Component \"" + Name() + "\": Cannot open \"" + FURL + "\"");
  return true;
}

void TUrlLab::StartExecutable() {
  if (HasScheme(FURL) || !NamesProgram(LocateProgram(FURL)))
    throw EQYRURLLabError("Component \"" + Name() + "\": URL of URLLab is invalid");
  int32_t err = 0;
  if (!StartProgram(FURL, SplitCommandLine(FTaskParams), err))
    throw EQYRURLLabError("Component \"" + Name() + "\": Cannot start executable (errnum=" + IntToStr(err) + ")");
}

void TUrlLab::Click() {
  if (!FURL.empty()) {
    const std::string low = LowerCase(FURL);
    if (StartsWith(low, "http://") || StartsWith(low, "https://") || StartsWith(low, "mailto:")) {
      if (!OpenAddress()) return;  // freed while the address was opened: no OnClick
    } else {
      StartExecutable();
    }
  }
  TCustomLabel::Click();
}

}  // namespace qyr
