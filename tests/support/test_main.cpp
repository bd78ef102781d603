// Shared main() of the test programs: a headless application object and a fixed seed,
// set again before every test so that a test sees the same numbers whether it runs alone
// or after others in one process (as the test scripts run them, in shards).
#include <gtest/gtest.h>
#include <QApplication>
#include <QCursor>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include "platform/Forms.h"
#include "platform/SysUtils.h"

namespace {
// A test that closed the main form or called Terminate leaves the application ending, as
// the program it stands for would end; modal forms then return at once.  Run starts the
// application afresh and returns when its main form is hidden.
void RestartApplication() {
  qyr::TForm form(nullptr);
  qyr::Application()->SetMainForm(&form);
  QTimer hide;  // stopped with the form, should Run return before it fires
  hide.setSingleShot(true);
  QObject::connect(&hide, &QTimer::timeout, [&form] { form.Hide(); });
  hide.start(0);
  qyr::Application()->Run();
  qyr::Application()->SetMainForm(nullptr);
}

// Every test starts as it would in a process of its own: the same seed, the pointer where
// a new process has it, no button held and no click that the next press could complete to
// a double click (the simulated mouse keeps these between tests), and an application that
// has not been told to end.
class TFreshStartEachTest : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override {
    qyr::SetRandSeed(20261213);
    QTestPrivate::qtestMouseButtons = Qt::NoButton;
    QTest::lastMouseTimestamp += QTest::mouseDoubleClickInterval;
    QCursor::setPos(0, 0);
    if (qyr::Application()->Terminated()) RestartApplication();
  }
};
}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  ::testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  qyr::SetRandSeed(20261213);
  ::testing::UnitTest::GetInstance()->listeners().Append(new TFreshStartEachTest);
  return RUN_ALL_TESTS();
}
