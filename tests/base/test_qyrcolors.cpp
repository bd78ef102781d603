// Colour-space conversions.
#include <gtest/gtest.h>

#include "base/QYR_qyrcolors.h"

using namespace qyr;

TEST(Colors, RGBtoHSITable) {
  struct Case { int r, g, b; double hue, sat, intens; } cases[] = {
      {0, 0, 0, 0, 0, 0},                 // black: no hue, no saturation
      {128, 128, 128, -1, 0, 128 / 255.0}, // a gray: hue undefined
      {255, 0, 0, 0, 1, 1},
      {0, 255, 0, 120, 1, 1},
      {0, 0, 255, 240, 1, 1},
      {255, 0, 255, 300, 1, 1},           // red and blue share the maximum: red decides
      {255, 255, 0, 60, 1, 1},            // red and green share the maximum: red decides
      {255, 0, 128, 360 - 60 * 128 / 255.0, 1, 1},  // negative hue wraps
      {100, 50, 25, 20, 0.75, 100 / 255.0},
  };
  for (auto c : cases) {
    double h, s, i;
    RGBtoHSI(c.r, c.g, c.b, h, s, i);
    EXPECT_NEAR(h, c.hue, 1e-12) << c.r << "," << c.g << "," << c.b;
    EXPECT_NEAR(s, c.sat, 1e-12);
    EXPECT_NEAR(i, c.intens, 1e-12);
  }
}

TEST(Colors, RGBtoGrayWeightsAndRounding) {
  EXPECT_EQ(RGBtoGray(255, 255, 255), 255);
  EXPECT_EQ(RGBtoGray(0, 0, 0), 0);
  EXPECT_EQ(RGBtoGray(100, 0, 0), 30);
  EXPECT_EQ(RGBtoGray(0, 100, 0), 59);
  EXPECT_EQ(RGBtoGray(0, 0, 100), 11);
  EXPECT_EQ(RGBtoGray(5, 0, 0), 2);  // 1.5 rounds to the even neighbour
}
