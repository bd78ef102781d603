// Shared main() of the test programs: a headless application object and a fixed seed.
#include <gtest/gtest.h>
#include <QApplication>
#include <cstdlib>
#include "platform/SysUtils.h"

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  ::testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  qyr::SetRandSeed(20261213);
  return RUN_ALL_TESTS();
}
