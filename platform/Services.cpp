// Opening addresses and starting programs, through the modal hook.
#include <QGuiApplication>
#include <QDesktopServices>
#include <QProcess>
#include <QUrl>

#include <cerrno>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/QtGraphics.h"
#include "platform/Services.h"

namespace qyr {

namespace {

// Why Path cannot be executed: 0 when it can, else the error number execve would give.
int ExecError(const std::string& Path) {
  struct stat st {};
  if (::stat(Path.c_str(), &st) != 0) return errno;
  if (!S_ISREG(st.st_mode)) return EACCES;
  if (::access(Path.c_str(), X_OK) != 0) return errno;
  return 0;
}

// The file a program name stands for, found as the system's program search finds it: a
// name with "/" as it is, any other along PATH.  Error is 0 when Found can be executed.
void ResolveProgram(const std::string& Program, std::string& Found, int& Error) {
  Found.clear();
  if (Program.empty()) {
    Error = ENOENT;
    return;
  }
  if (Program.find('/') != std::string::npos) {
    Found = Program;
    Error = ExecError(Program);
    return;
  }
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
  Error = ENOENT;
  size_t start = 0;
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    std::string dir = dirs.substr(start, end - start);
    std::string candidate = (dir.empty() ? std::string(".") : dir) + "/" + Program;
    int e = ExecError(candidate);
    if (e == 0) {
      Found = candidate;
      Error = 0;
      return;
    }
    // As the search does: a file that is there but cannot be run is reported over one
    // that is missing.
    if (e == EACCES) Error = EACCES;
    start = end + 1;
  }
}

// The error number named at the end of a start failure's message, EIO when none is.
int ErrnoOfMessage(const QString& Message) {
  for (int e = 1; e < 134; ++e) {
    const char* text = std::strerror(e);
    if (text && *text && Message.endsWith(QString::fromLocal8Bit(text))) return e;
  }
  return EIO;
}

}  // namespace

TModalResult RunServiceRequest(TModalRequest& Request) {
  Request.ErrorNumber = 0;
  if (Request.Kind == TModalKind::mkOpenURL) {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
      throw EComponentError("No application object: cannot open an address");
    QUrl url(ToQString(Request.Text), QUrl::TolerantMode);
    if (!url.isValid() || url.scheme().isEmpty()) return mrCancel;
    return QDesktopServices::openUrl(url) ? mrOk : mrCancel;
  }
  if (Request.Kind == TModalKind::mkStartProgram) {
    std::string exe;
    int err = 0;
    ResolveProgram(Request.Text, exe, err);
    if (err != 0) {
      Request.ErrorNumber = err;
      return mrAbort;
    }
    QStringList args;
    for (const auto& a : Request.Files) args << ToQString(a);
    QProcess p;
    p.setProgram(ToQString(exe));
    p.setArguments(args);
    p.setStandardInputFile(QProcess::nullDevice());
    if (p.startDetached()) return mrOk;
    Request.ErrorNumber = ErrnoOfMessage(p.errorString());
    return mrAbort;
  }
  return mrNone;
}

bool OpenURL(const std::string& URL) {
  TModalRequest r;
  r.Kind = TModalKind::mkOpenURL;
  r.Caption = "Open";
  r.Text = URL;
  return RunModal(r) == mrOk;
}

bool StartProgram(const std::string& Program, const std::vector<std::string>& Arguments, int32_t& Error) {
  TModalRequest r;
  r.Kind = TModalKind::mkStartProgram;
  r.Caption = "Start";
  r.Text = Program;
  r.Files = Arguments;
  Error = 0;
  if (RunModal(r) == mrOk) return true;
  Error = r.ErrorNumber;
  return false;
}

std::vector<std::string> SplitCommandLine(const std::string& CommandLine) {
  std::vector<std::string> r;
  for (const QString& a : QProcess::splitCommand(ToQString(CommandLine))) r.push_back(FromQString(a));
  return r;
}

}  // namespace qyr
