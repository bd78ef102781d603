// Shared main() of the test programs: a headless application object and a fixed seed,
// set again before every test so that a test sees the same numbers whether it runs alone
// (as ctest runs it) or after others in one process (as the sanitizer build runs them).
#include <gtest/gtest.h>
#include <QApplication>
#include <cstdlib>
#include "platform/SysUtils.h"

namespace {
class TSeedEachTest : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override { qyr::SetRandSeed(20261213); }
};
}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  ::testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  qyr::SetRandSeed(20261213);
  ::testing::UnitTest::GetInstance()->listeners().Append(new TSeedEachTest);
  return RUN_ALL_TESTS();
}
