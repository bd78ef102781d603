// Hyperlink label: hover fonts, addresses to the desktop's handlers, programs started
// without a shell, and the errors of both.
#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QThread>
#include <QWidget>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>

#include "chart/QYR_urllab.h"
#include "platform/Forms.h"
#include "platform/Services.h"

using namespace qyr;

namespace {

using P = std::filesystem::perms;

void WriteFile(const std::string& name, const std::string& text, P perms) {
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

struct UrlLab : ::testing::Test {
  void SetUp() override {
    old = SetModalHook(TModalHook{});
    form = new TForm(nullptr);
    form->SetBounds(0, 0, 300, 120);
    lab = new TUrlLab(form);
    lab->SetName("Link");
    lab->SetParent(form);
    lab->SetBounds(10, 10, 150, 20);
    lab->SetCaption("visit us");
    form->Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form->Widget()));
  }
  void TearDown() override {
    delete form;
    SetModalHook(old);
  }
  void ClickLabel() {
    QTest::mouseClick(lab->Widget(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
  }
  void Enter() {
    QEnterEvent e(QPointF(5, 5), QPointF(15, 15), QPointF(15, 15));
    QCoreApplication::sendEvent(lab->Widget(), &e);
  }
  void Leave() {
    QEvent e(QEvent::Leave);
    QCoreApplication::sendEvent(lab->Widget(), &e);
  }
  // The message of the exception a click raises (empty when none).
  std::string ClickError() {
    try {
      lab->Click();
    } catch (const EQYRURLLabError& e) {
      return e.Message();
    }
    return {};
  }
  TModalHook old;
  TForm* form = nullptr;
  TUrlLab* lab = nullptr;
};

}  // namespace

TEST_F(UrlLab, DefaultsAndTrimmedSettings) {
  EXPECT_EQ(lab->URL(), "");
  EXPECT_EQ(lab->TaskParams(), "");
  EXPECT_FALSE(lab->ShowAccelChar());
  EXPECT_EQ(lab->FontActive()->Size(), lab->Font()->Size());
  EXPECT_EQ(lab->FontActive()->Name(), lab->Font()->Name());
  lab->SetURL("   /usr/bin/viewer  ");
  EXPECT_EQ(lab->URL(), "/usr/bin/viewer");
  lab->SetTaskParams("  -a  b ");
  EXPECT_EQ(lab->TaskParams(), "-a  b");
}

// Hovering shows FontActive; leaving shows the normal font: a copy of Font taken when the
// label is loaded, the default font for a label made at run time.  A disabled label keeps
// its font.
TEST_F(UrlLab, HoverSwitchesFonts) {
  int enters = 0, leaves = 0;
  lab->OnMouseEnter = [&](TObject*) { ++enters; };
  lab->OnMouseLeave = [&](TObject*) { ++leaves; };
  lab->Font()->SetSize(14);
  lab->Font()->SetColor(clGreen);
  TFont active;
  active.SetColor(clBlue);
  active.SetStyle(TFontStyles{TFontStyle::fsUnderline});
  active.SetSize(11);
  lab->SetFontActive(&active);
  Enter();
  EXPECT_EQ(enters, 1);
  EXPECT_EQ(lab->Font()->Color(), clBlue);
  EXPECT_TRUE(lab->Font()->Style().Contains(TFontStyle::fsUnderline));
  Leave();
  EXPECT_EQ(leaves, 1);
  const TFont def;
  EXPECT_EQ(lab->Font()->Color(), def.Color());
  EXPECT_EQ(lab->Font()->Size(), def.Size());

  // Loaded: the font of the form becomes the normal font.
  lab->Font()->SetSize(14);
  lab->Font()->SetColor(clGreen);
  lab->Loaded();
  Enter();
  Leave();
  EXPECT_EQ(lab->Font()->Color(), clGreen);
  EXPECT_EQ(lab->Font()->Size(), 14);

  lab->SetEnabled(false);
  Enter();
  EXPECT_EQ(enters, 3);
  EXPECT_EQ(lab->Font()->Color(), clGreen);
  Leave();
  EXPECT_EQ(lab->Font()->Color(), clGreen);
}

// Addresses go to the desktop's handler for their scheme, whatever the case of the scheme;
// the cursor is back after the click and OnClick follows.
TEST_F(UrlLab, AddressesReachTheirHandlers) {
  int clicks = 0;
  lab->OnClick = [&](TObject*) { ++clicks; };
  lab->SetCursor(crHandPoint);
  struct {
    const char* scheme;
    const char* url;
    const char* seen;
  } cases[] = {
      {"https", "HTTPS://example.org", "https://example.org"},
      {"http", "Http://example.org/a", "http://example.org/a"},
      {"mailto", "MAILTO:someone@example.org", "mailto:someone@example.org"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    QTextBrowser receiver;
    QDesktopServices::setUrlHandler(c.scheme, &receiver, "setSource");
    lab->SetURL(c.url);
    ClickLabel();
    QDesktopServices::unsetUrlHandler(c.scheme);
    EXPECT_EQ(receiver.source().toString().toStdString(), c.seen);
    EXPECT_EQ(lab->Cursor(), crHandPoint);
  }
  EXPECT_EQ(clicks, 3);
  // Empty: nothing is opened, OnClick still fires.
  lab->SetURL("");
  EXPECT_EQ(ClickError(), "");
  EXPECT_EQ(clicks, 4);
}

// A program starts with its parameters as literal words: nothing is read by a shell.
// Documents, folders and unknown schemes are refused; a program that cannot start gives the
// system's error number; no OnClick after an error.
TEST_F(UrlLab, ProgramsStartWithoutAShell) {
  int clicks = 0;
  lab->OnClick = [&](TObject*) { ++clicks; };
  QTemporaryDir dir;
  const std::string d = dir.path().toStdString();
  const std::string out = d + "/args.txt";
  const P exec = P::owner_all | P::group_read | P::group_exec;
  WriteFile(d + "/record", "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]\\n' \"$a\"; done > \"" + out +
                               ".part\"\necho END >> \"" + out + ".part\"\nmv \"" + out + ".part\" \"" + out + "\"\n",
            exec);
  WriteFile(d + "/notes.txt", "plain text\n", exec);
  WriteFile(d + "/plain", "#!/bin/sh\necho x\n", P::owner_read | P::owner_write);
  std::filesystem::create_directory(d + "/folder");

  lab->SetURL("  " + d + "/record  ");
  lab->SetTaskParams("\"a b\" $(touch " + d + "/x);ls");
  ClickLabel();
  EXPECT_EQ(ReadWhenThere(out), "[a b]\n[$(touch]\n[" + d + "/x);ls]\nEND\n");
  EXPECT_FALSE(std::filesystem::exists(d + "/x"));
  EXPECT_EQ(clicks, 1);

  const std::string invalid = "Component \"Link\": URL of URLLab is invalid";
  struct {
    std::string url;
    std::string message;
  } cases[] = {
      {d + "/notes.txt", invalid},
      {d + "/folder", invalid},
      {"ftp://example.org", invalid},
      {"javascript:alert(1)", invalid},
      {d + "/missing", "Component \"Link\": Cannot start executable (errnum=" + std::to_string(ENOENT) + ")"},
      {d + "/plain", "Component \"Link\": Cannot start executable (errnum=" + std::to_string(EACCES) + ")"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    lab->SetURL(c.url);
    EXPECT_EQ(ClickError(), c.message);
  }
  EXPECT_EQ(clicks, 1);
}
