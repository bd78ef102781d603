// Opening addresses and starting programs: through the modal hook, and for real with a
// script of the test's own (never through a shell).
#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QFile>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QThread>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>

#include "platform/Services.h"
#include "tests/support/settings_guards.h"

using namespace qyr;

namespace {

void WriteFile(const std::string& name, const std::string& text, std::filesystem::perms perms) {
  std::ofstream(name) << text;
  std::filesystem::permissions(name, perms);
}

std::string ReadWhenThere(const std::string& name) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < until) {
    std::ifstream f(name);
    std::string s((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    if (s.find("END") != std::string::npos) return s;
    QThread::msleep(10);
  }
  return {};
}

}  // namespace

TEST(Services, RequestsGoThroughTheHook) {
  std::vector<TModalRequest> seen;
  TModalResult reply = mrOk;
  int32_t error = 0;
  qyrtest::ScopedHook h([&](TModalRequest& r) {
    seen.push_back(r);
    r.ErrorNumber = error;
    return reply;
  });
  EXPECT_TRUE(OpenURL("https://example.org/a b"));
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].Kind, TModalKind::mkOpenURL);
  EXPECT_EQ(seen[0].Text, "https://example.org/a b");
  int32_t err = -1;
  EXPECT_TRUE(StartProgram("viewer", {"a b", "$(touch x);ls"}, err));
  EXPECT_EQ(err, 0);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[1].Kind, TModalKind::mkStartProgram);
  EXPECT_EQ(seen[1].Text, "viewer");
  EXPECT_EQ(seen[1].Files, (std::vector<std::string>{"a b", "$(touch x);ls"}));
  reply = mrAbort;
  error = ENOENT;
  EXPECT_FALSE(StartProgram("viewer", {}, err));
  EXPECT_EQ(err, ENOENT);
  EXPECT_FALSE(OpenURL("mailto:someone@example.org"));
}

// The desktop's handler for a scheme receives the address (a handler of the test's own).
TEST(Services, OpenURLReachesTheSchemesHandler) {
  qyrtest::ScopedHook none(TModalHook{});
  QTextBrowser receiver;
  QDesktopServices::setUrlHandler("https", &receiver, "setSource");
  EXPECT_TRUE(OpenURL("HTTPS://example.org/page"));
  QDesktopServices::unsetUrlHandler("https");
  EXPECT_EQ(receiver.source().toString().toStdString(), "https://example.org/page");
  EXPECT_FALSE(OpenURL(""));
}

// Arguments reach the program as they are: no shell reads them.  A program that cannot
// start gives the system's error number.
TEST(Services, StartProgramPassesArgumentsLiterallyAndReportsErrors) {
  qyrtest::ScopedHook none(TModalHook{});
  QTemporaryDir dir;
  const std::string d = dir.path().toStdString();
  const std::string out = d + "/args.txt";
  using P = std::filesystem::perms;
  const P exec = P::owner_all | P::group_read | P::group_exec;
  WriteFile(d + "/record", "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]\\n' \"$a\"; done > \"" + out +
                               ".part\"\necho END >> \"" + out + ".part\"\nmv \"" + out + ".part\" \"" + out + "\"\n",
            exec);
  WriteFile(d + "/notes.txt", "plain text\n", P::owner_read | P::owner_write);
  WriteFile(d + "/garbage", std::string("\x7f" "ELF-not-really", 15), exec);
  std::filesystem::create_directory(d + "/folder");
  int32_t err = -1;
  ASSERT_TRUE(StartProgram(d + "/record", {"a b", "$(touch " + d + "/x);ls", "", "'q'"}, err));
  EXPECT_EQ(err, 0);
  EXPECT_EQ(ReadWhenThere(out), "[a b]\n[$(touch " + d + "/x);ls]\n[]\n['q']\nEND\n");
  EXPECT_FALSE(std::filesystem::exists(d + "/x"));
  struct {
    std::string program;
    int32_t error;
  } failures[] = {
      {d + "/missing", ENOENT},
      {d + "/notes.txt", EACCES},  // not executable (also for the super-user: no execute bit)
      {d + "/folder", EACCES},
      {"qyr-no-such-program-on-path", ENOENT},
      {"", ENOENT},
      {d + "/garbage", ENOEXEC},  // executable bit, but no program the system can load
  };
  for (const auto& f : failures) {
    SCOPED_TRACE(f.program);
    err = 0;
    EXPECT_FALSE(StartProgram(f.program, {"x"}, err));
    EXPECT_EQ(err, f.error);
  }
}

// Command lines split as program parameters: blanks separate, double quotes group, and
// shell syntax stays literal text.
TEST(Services, SplitCommandLineKeepsShellSyntaxLiteral) {
  struct {
    const char* line;
    std::vector<std::string> args;
  } cases[] = {
      {"", {}},
      {"   ", {}},
      {"a  b", {"a", "b"}},
      {"\"a b\" $(touch x);ls", {"a b", "$(touch", "x);ls"}},
      {"x\"y z\"w", {"xy zw"}},
      {"'q' `id` | > <", {"'q'", "`id`", "|", ">", "<"}},
      {"\"a \"\"\" b\"", {"a \" b"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(SplitCommandLine(c.line), c.args);
  }
}
