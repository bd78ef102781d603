// Screens of several pixel ratios at once: a test process starts itself again on the
// offscreen platform with one screen per ratio, side by side, to run one child test
// (skipped in any other run) that shows a form on each screen.  The child checks what it
// draws itself; the parent reports its failures.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>

#include <cstdlib>
#include <filesystem>
#include <span>
#include <string>

#include "tests/support/ratio_screen_layout.h"
#include "tests/support/test_files.h"

namespace qyrtest {

// The pixel ratios of the screens (see ratio_screen_layout.h).
inline const auto& ScreenRatios() { return qyr::screens::kRatios; }

// True in the child process; a child test skips itself otherwise.
inline bool InRatioScreensChild() { return std::getenv("QYR_RATIO_SCREENS") != nullptr; }

// In the child: the left edge of the screen of pixel ratio R (a form placed there draws at
// that ratio), or -1 when there is none.
inline int RatioScreenLeft(double R) {
  const QScreen* s = qyr::screens::ScreenOf(R);
  return s ? s->geometry().left() : -1;
}

// Runs the child test Name (Suite.Test) of this program on screens of the pixel ratios
// Ratios (those of ScreenRatios() unless given).
inline void RunOnRatioScreens(const std::string& Name, std::span<const double> Ratios = ScreenRatios()) {
  const std::string config = TempPath("ratio_screens.json");
  const std::string platform = qyr::screens::WriteConfig(config, Ratios);
  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", QString::fromStdString(platform));
  env.remove("QT_SCALE_FACTOR");
  env.insert("QYR_RATIO_SCREENS", "1");
  // The child runs its one test whatever shard of the suite the parent runs.
  for (const char* v : {"GTEST_SHARD_INDEX", "GTEST_TOTAL_SHARDS", "GTEST_SHARD_STATUS_FILE"}) env.remove(v);
  child.setProcessEnvironment(env);
  child.setProcessChannelMode(QProcess::MergedChannels);
  child.start(QCoreApplication::applicationFilePath(), {QString::fromStdString("--gtest_filter=" + Name)});
  const bool done = child.waitForFinished(300000);
  const std::string output = child.readAll().toStdString();
  EXPECT_TRUE(done && child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0) << output;
  // A child that found no such test, or skipped it, has checked nothing.
  EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
  EXPECT_EQ(output.find("SKIPPED"), std::string::npos) << output;
  std::filesystem::remove(config);
}

}  // namespace qyrtest
