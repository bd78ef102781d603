// Image correlation of the curve-fit section.
#include <gtest/gtest.h>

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
