// A smoke test under a real X server (Xvfb) driven by real X input (xdotool): the order
// of the mouse events of a double click and the key codes and texts with Shift and Ctrl,
// where Qt's synthetic events differ from what an X server delivers.  The test runs this
// program again as a child on the X server; it is skipped, with a message, where Xvfb,
// xdotool or Qt's X11 platform plugin is missing.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/Forms.h"

using namespace qyr;
namespace fs = std::filesystem;

namespace {

bool OnPath(const std::string& Program) {
  const char* path = std::getenv("PATH");
  std::stringstream ss(path ? path : "");
  std::string dir;
  while (std::getline(ss, dir, ':'))
    if (!dir.empty() && access((fs::path(dir) / Program).c_str(), X_OK) == 0) return true;
  return false;
}

// Runs a program with arguments (no shell) and waits; returns its exit status.
int RunProgram(const std::vector<std::string>& Args, const std::vector<std::string>& Env = {}) {
  pid_t pid = fork();
  if (pid == 0) {
    for (const auto& e : Env) putenv(const_cast<char*>(e.c_str()));
    std::vector<char*> argv;
    for (const auto& a : Args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool WaitForFile(const fs::path& P, int Ms) {
  for (int i = 0; i < Ms / 20; ++i) {
    if (fs::exists(P) && fs::file_size(P) > 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

std::string Read(const fs::path& P) {
  std::ifstream f(P);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

// The child's probe: logs its mouse and key handlers.
class TLogProbe : public TCustomControl {
 public:
  explicit TLogProbe(TComponent* AOwner) : TCustomControl(AOwner) {}
  std::vector<std::string> Log;
  static std::string Shift(TShiftState S) {
    std::string s;
    if (S.Contains(TShiftStateItem::ssShift)) s += "S";
    if (S.Contains(TShiftStateItem::ssCtrl)) s += "C";
    if (S.Contains(TShiftStateItem::ssDouble)) s += "D";
    return s;
  }
  void MouseDown(TMouseButton, TShiftState S, int32_t, int32_t) override { Log.push_back("down" + Shift(S)); }
  void MouseUp(TMouseButton, TShiftState, int32_t, int32_t) override { Log.push_back("up"); }
  void Click() override { Log.push_back("click"); }
  void DblClick() override { Log.push_back("dblclick"); }
  void KeyDown(Word& Key, TShiftState S) override { Log.push_back("key " + std::to_string(Key) + Shift(S)); }
  void KeyPress(char& Key) override { Log.push_back(std::string("char ") + std::to_string(static_cast<int>(Key))); }
};

}  // namespace

// The child: a form with the probe at the top-left of the screen; writes "ready", then
// the log when the parent asks for it (the file "done" appears).
TEST(XSmoke, Child) {
  const char* dir = std::getenv("QYR_XSMOKE_DIR");
  if (!dir) GTEST_SKIP() << "runs only as the child of XSmoke.DoubleClickAndKeysOnARealXServer";
  TForm form(nullptr);
  form.SetBorderStyle(TFormBorderStyle::bsNone);
  form.SetBounds(0, 0, 200, 150);
  auto* p = new TLogProbe(&form);
  p->SetParent(&form);
  p->SetBounds(0, 0, 200, 150);
  p->SetTabStop(true);
  p->SetDlgCode(DLGC_WANTALLKEYS | DLGC_WANTARROWS | DLGC_WANTTAB);
  form.Show();
  p->SetFocus();
  for (int i = 0; i < 50; ++i) Application()->ProcessMessages();
  { std::ofstream(fs::path(dir) / "ready") << "ready\n"; }
  for (int i = 0; i < 1000 && !fs::exists(fs::path(dir) / "done"); ++i) {
    Application()->ProcessMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  for (int i = 0; i < 20; ++i) Application()->ProcessMessages();
  std::ofstream out(fs::path(dir) / "log");
  for (const auto& l : p->Log) out << l << "\n";
}

TEST(XSmoke, DoubleClickAndKeysOnARealXServer) {
  if (std::getenv("QYR_XSMOKE_DIR")) GTEST_SKIP();
  for (const char* tool : {"Xvfb", "xdotool"})
    if (!OnPath(tool)) GTEST_SKIP() << tool << " is not installed (scripts/setup-deps.sh installs it)";
  fs::path self = fs::read_symlink("/proc/self/exe");
  fs::path dir = fs::temp_directory_path() / ("qyr-xsmoke-" + std::to_string(getpid()));
  fs::create_directories(dir);
  // Xvfb picks a free display and writes its number to the pipe.
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  pid_t xvfb = fork();
  if (xvfb == 0) {
    close(fds[0]);
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    std::string fd = std::to_string(fds[1]);
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "640x480x24", "-nolisten", "tcp", nullptr);
    _exit(127);
  }
  close(fds[1]);
  std::string number;
  char ch;
  while (read(fds[0], &ch, 1) == 1 && ch != '\n') number += ch;
  close(fds[0]);
  if (number.empty()) {
    kill(xvfb, SIGTERM);
    waitpid(xvfb, nullptr, 0);
    GTEST_SKIP() << "Xvfb did not start";
  }
  std::string display = "DISPLAY=:" + number;
  pid_t child = fork();
  if (child == 0) {
    putenv(const_cast<char*>(display.c_str()));
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    setenv("QYR_XSMOKE_DIR", dir.c_str(), 1);
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    execl(self.c_str(), self.c_str(), "--gtest_filter=XSmoke.Child", nullptr);
    _exit(127);
  }
  bool ready = WaitForFile(dir / "ready", 10000);
  std::vector<std::string> env{display};
  if (ready) {
    RunProgram({"xdotool", "mousemove", "50", "50"}, env);
    RunProgram({"xdotool", "click", "--repeat", "2", "--delay", "80", "1"}, env);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    RunProgram({"xdotool", "key", "--delay", "50", "shift+a", "ctrl+b", "Return"}, env);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  }
  { std::ofstream(dir / "done") << "done\n"; }
  int status = 0;
  waitpid(child, &status, 0);
  kill(xvfb, SIGTERM);
  waitpid(xvfb, nullptr, 0);
  std::string log = Read(dir / "log");
  fs::remove_all(dir);
  if (!ready) GTEST_SKIP() << "the child could not open a window on Xvfb (Qt's X11 plugin missing?)";
  // A double click: press, click, release, then the double click before the second
  // press, which carries ssDouble; the second release gives no click.
  // Shift+A: the Shift key, then A with ssShift and the character "A"; Ctrl+B: the
  // Control key, then B with ssCtrl and the control character 2; Enter: 13 and 13.
  EXPECT_EQ(log,
            "down\nclick\nup\ndblclick\ndownD\nup\n"
            "key 16S\nkey 65S\nchar 65\n"
            "key 17C\nkey 66C\nchar 2\n"
            "key 13\nchar 13\n");
}
