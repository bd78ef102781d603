// The launcher (its sixteen rows and how it starts a program, the starter replaced) and
// each built program run with --screenshot.
#include <QImageReader>
#include <QProcess>
#include <QTemporaryDir>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <memory>

#include "demos/brunol/mainfrm.h"
#include "demos/dorwin/mainfrm.h"
#include "demos/fenwist/mainfrm.h"
#include "demos/haldric/frmmain.h"
#include "demos/jorvel/ushared.h"
#include "demos/kestral/mainfrm.h"
#include "demos/launcher/QYR_launcher.h"
#include "demos/lumvar/umainfrm.h"
#include "demos/munsey/mainfrm.h"
#include "demos/nobrek/uplot3d.h"
#include "demos/orsival/Rot3data.h"
#include "demos/pentrix/mainfrm.h"
#include "demos/praxen/mainfrm.h"
#include "demos/quiba/frmquiba.h"
#include "demos/skelmor/mainfrm.h"
#include "demos/tolbric/mainform.h"
#include "demos/vardel/ukohonen.h"
#include "platform/Services.h"
#include "platform/StdCtrls.h"
#include "tests/demos/driver.h"

using namespace qyr;
using demotest::TDriver;

namespace {

// One row per launcher entry, in top-to-bottom order: the program name shown on the button and the
// label's text; index i matches Buttons[i], Labels[i] and StartDemo(i), so StartDemo(13) is
// "nobrek" and StartDemo(0) is "vardel".
const char* const kOrder[16][2] = {
    {"vardel", "Kohonen map"},        {"munsey", "box plot"},
    {"tolbric", "geographic map"},    {"praxen", "contour plot"},
    {"quiba", "Fourier spectrum"},    {"dorwin", "line intersections"},
    {"skelmor", "wavelets"},          {"brunol", "Smith chart"},
    {"fenwist", "two chart layers"},  {"haldric", "convex hull"},
    {"jorvel", "charts sharing data"}, {"kestral", "filled polygons"},
    {"lumvar", "Fourier synthesis"},  {"nobrek", "3-D surface"},
    {"orsival", "3-D rotation"},      {"pentrix", "3-D surface with a hole"}};

}  // namespace

TEST(Launcher, RowsStartTheSixteenProgramsBesideIt) {
  // The folder name holds a space; the expected paths below show it joined with a slash and kept
  // whole in the request's text.
  auto* form = new demos::launcher::TLauncherForm(nullptr, "/opt/qyr demos/bin");
  TDriver d(form);
  std::vector<std::string> started;
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(form->Buttons[i]->Caption(), kOrder[i][0]);
    EXPECT_EQ(form->Labels[i]->Caption(), kOrder[i][1]);
    // The button's top lies above its label's bottom, so each button shares its label's row; the
    // next check makes the rows run downward.
    EXPECT_LT(form->Buttons[i]->Top(), form->Labels[i]->Top() + form->Labels[i]->Height());
    if (i > 0) {
      EXPECT_GT(form->Buttons[i]->Top(), form->Buttons[i - 1]->Top());
    }
    // Registered before each click: the handler stands in for the starter, records the program
    // path it is asked to run, checks that no files are passed, and answers mrOk as a successful
    // start.
    d.Expect(TModalKind::mkStartProgram, [&](TModalRequest& R) {
      started.push_back(R.Text);
      EXPECT_TRUE(R.Files.empty());
      return mrOk;
    });
    d.Click(form->Buttons[i]);
  }
  // Each of the sixteen clicks must give exactly one start request, in row order.
  ASSERT_EQ(started.size(), 16u);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(started[i], std::string("/opt/qyr demos/bin/") + kOrder[i][0]);
}

TEST(Launcher, AMissingProgramIsReported) {
  // The temporary folder exists but is empty, so no program can be found in it.
  QTemporaryDir empty;
  auto* form = new demos::launcher::TLauncherForm(nullptr, empty.path().toStdString());
  TDriver d(form);
  // The real starter, on a folder without programs.
  d.Expect(TModalKind::mkStartProgram, [](TModalRequest& R) { return RunServiceRequest(R); });
  std::string text;
  // The next message is answered with mrOk, and its text is stored in text for the checks below.
  d.ExpectMessage(mrOk, &text);
  // Row 13 is "nobrek"; false means it did not start, and the message must quote the name and say
  // "not built".
  EXPECT_FALSE(form->StartDemo(13));
  EXPECT_NE(text.find("\"nobrek\""), std::string::npos) << text;
  EXPECT_NE(text.find("not built"), std::string::npos) << text;
  // A program that does not start for another reason says why.
  d.Expect(TModalKind::mkStartProgram, [](TModalRequest& R) {
    // EACCES is a permission error: the starter fails with mrCancel for a reason other than a
    // missing file, and the message must still name the program of row 0.
    R.ErrorNumber = EACCES;
    return mrCancel;
  });
  d.ExpectMessage(mrOk, &text);
  EXPECT_FALSE(form->StartDemo(0));
  EXPECT_NE(text.find("\"vardel\""), std::string::npos) << text;
}

// Each built program, run with --screenshot offscreen, ends with status 0 and writes the
// picture of its main form.
TEST(Screenshots, EachProgramWritesItsFormsPicture) {
  // Each name is paired with a factory for its main form, built in this process only to learn the
  // size the screenshot must have.
  const struct {
    const char* Name;
    std::function<TForm*()> Make;
  } programs[] = {
      {"munsey", [] { return new munsey::TForm1(nullptr); }},
      {"nobrek", [] { return new nobrek::TForm1(nullptr); }},
      {"orsival", [] { return new orsival::TForm1(nullptr); }},
      {"pentrix", [] { return new pentrix::TForm1(nullptr); }},
      {"tolbric", [] { return new tolbric::TFrmMap(nullptr); }},
      {"vardel", [] { return new vardel::TFrmSOM(nullptr); }},
      {"quiba", [] { return new quiba::TForm1(nullptr); }},
      {"lumvar", [] { return new lumvar::TForm1(nullptr); }},
      {"skelmor", [] { return new skelmor::TForm1(nullptr); }},
      {"praxen", [] { return new praxen::TForm1(nullptr); }},
      {"brunol", [] { return new brunol::TForm1(nullptr); }},
      {"fenwist", [] { return new fenwist::TForm1(nullptr); }},
      {"kestral", [] { return new kestral::TForm1(nullptr); }},
      {"dorwin", [] { return new dorwin::TForm1(nullptr); }},
      {"haldric", [] { return new haldric::TForm1(nullptr); }},
      {"jorvel", [] { return new jorvel::TFrmShared(nullptr); }},
      {"qyr-demos", [] { return new demos::launcher::TLauncherForm(nullptr, "."); }},
  };
  QTemporaryDir dir;
  for (const auto& p : programs) {
    // The unique_ptr frees the form at the end of each pass.
    std::unique_ptr<TForm> f(p.Make());
    const std::string png = dir.filePath(QString(p.Name) + ".png").toStdString();
    QProcess proc;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The offscreen platform lets each child process draw its form without a display.
    env.insert("QT_QPA_PLATFORM", "offscreen");
    proc.setProcessEnvironment(env);
    proc.start(QString(QYR_DEMO_BIN_DIR) + "/" + p.Name, {"--screenshot", QString::fromStdString(png)});
    // A program that hangs for 60 seconds stops the test here.
    ASSERT_TRUE(proc.waitForFinished(60000)) << p.Name;
    EXPECT_EQ(proc.exitStatus(), QProcess::NormalExit) << p.Name;
    EXPECT_EQ(proc.exitCode(), 0) << p.Name << ": " << proc.readAllStandardError().toStdString();
    QImageReader reader(QString::fromStdString(png));
    // QImageReader::size reads the picture's dimensions from its header; they must equal the
    // form's width and height.
    EXPECT_EQ(reader.size(), QSize(f->Width(), f->Height())) << p.Name;
  }
  // A wrong command line is refused.
  QProcess proc;
  // --screenshot without a file name is a wrong command line, which must end with exit code 2.
  proc.start(QString(QYR_DEMO_BIN_DIR) + "/pentrix", {"--screenshot"});
  ASSERT_TRUE(proc.waitForFinished(60000));
  EXPECT_EQ(proc.exitCode(), 2);
}
