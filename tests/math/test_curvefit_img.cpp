// Image correlation of the curve-fit section.
#include <gtest/gtest.h>

#include <cmath>

#include "math/QYR_math2.h"
#include "platform/Graphics.h"

using namespace qyr;

TEST(ImageCorrelation, ChannelsShiftsAndErrors) {
  TBitmap a(20, 12), b(30, 20);
  for (int x = 0; x < 20; ++x)
    for (int y = 0; y < 12; ++y) {
      TColor c = (x * 12) | ((y * 20) << 8) | (((x * y) % 256) << 16);
      a.Canvas()->SetPixels(x, y, c);
      b.Canvas()->SetPixels(x + 5, y + 3, c);  // the same picture, shifted
    }
  TRect A(2, 1, 15, 10), B(7, 4, 20, 13);
  for (TImgCompareMode m : {TImgCompareMode::icmRed, TImgCompareMode::icmGreen, TImgCompareMode::icmBlue,
                            TImgCompareMode::icmHue, TImgCompareMode::icmLightness,
                            TImgCompareMode::icmSaturation, TImgCompareMode::icmGrayValues}) {
    EXPECT_NEAR(CalcImgCorrelation(&a, &a, A, A, m), 1.0, 1e-12) << static_cast<int>(m);
    EXPECT_NEAR(CalcImgCorrelation(&a, &b, A, B, m), 1.0, 1e-12) << static_cast<int>(m);
  }
  // red against green: red grows along x only, green along y only
  TBitmap g(20, 12);
  for (int x = 0; x < 20; ++x)
    for (int y = 0; y < 12; ++y) g.Canvas()->SetPixels(x, y, (y * 20) | ((x * 12) << 8));
  EXPECT_NEAR(CalcImgCorrelation(&a, &g, A, A, TImgCompareMode::icmGreen), 0.0, 1e-12);
  EXPECT_NEAR(CalcImgCorrelation(&a, &g, A, A, TImgCompareMode::icmRed), 0.0, 1e-12);
  // a single pixel: fewer than three points
  EXPECT_EQ(CalcImgCorrelation(&a, &a, TRect(3, 3, 3, 3), TRect(3, 3, 3, 3), TImgCompareMode::icmRed), 0.0);
  try {
    CalcImgCorrelation(&a, &b, TRect(0, 0, 5, 5), TRect(0, 0, 6, 5), TImgCompareMode::icmRed);
    ADD_FAILURE();
  } catch (const EQYRMath2Error& e) {
    EXPECT_EQ(e.Message(), "image ranges to compare are not of equal size");
  }
  EXPECT_THROW(CalcImgCorrelation(&a, &a, TRect(10, 0, 25, 5), TRect(10, 0, 25, 5), TImgCompareMode::icmRed),
               EQYRMath2Error);
}

// The derived quantities follow their definitions: a brighter or darker copy keeps hue and
// saturation and scales the intensity; rotating the channels R -> G -> B -> R turns the hue
// by 120 degrees; the gray value weighs the channels 0.3, 0.59 and 0.11.
TEST(ImageCorrelation, HueSaturationIntensityAndGray) {
  TBitmap p(16, 16), half(16, 16), rot(16, 16), gray(16, 16);
  for (int x = 0; x < 16; ++x)
    for (int y = 0; y < 16; ++y) {
      // even channels, red the largest and blue the smallest: the hue stays in 0..60 and
      // the rotated one in 120..180
      int r = 254 - 2 * y, g = 2 * ((x * 7 + y * 3) % 60), b = 2 * (x % 4);
      if (b > g) b = g;
      p.Canvas()->SetPixels(x, y, r | (g << 8) | (b << 16));
      half.Canvas()->SetPixels(x, y, (r / 2) | ((g / 2) << 8) | ((b / 2) << 16));
      rot.Canvas()->SetPixels(x, y, b | (r << 8) | (g << 16));
      int v = static_cast<int>(std::lround(0.3 * r + 0.59 * g + 0.11 * b));
      gray.Canvas()->SetPixels(x, y, v | (v << 8) | (v << 16));
    }
  TRect A(0, 0, 15, 15);
  for (TImgCompareMode m : {TImgCompareMode::icmHue, TImgCompareMode::icmSaturation, TImgCompareMode::icmLightness})
    EXPECT_NEAR(CalcImgCorrelation(&p, &half, A, A, m), 1.0, 1e-12) << static_cast<int>(m);
  EXPECT_NEAR(CalcImgCorrelation(&p, &rot, A, A, TImgCompareMode::icmHue), 1.0, 1e-12);
  EXPECT_NEAR(CalcImgCorrelation(&p, &rot, A, A, TImgCompareMode::icmSaturation), 1.0, 1e-12);
  EXPECT_NEAR(CalcImgCorrelation(&p, &rot, A, A, TImgCompareMode::icmLightness), 1.0, 1e-12);
  // gray: only rounding separates the two (other channel weights fall far below)
  EXPECT_NEAR(CalcImgCorrelation(&p, &gray, A, A, TImgCompareMode::icmGrayValues), 1.0, 1e-4);
  EXPECT_LT(CalcImgCorrelation(&p, &gray, A, A, TImgCompareMode::icmRed), 0.99);
}
