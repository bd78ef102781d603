// Correlation of two areas of two bitmaps.
#include <algorithm>
#include <string>

#include "math/QYR_math2.h"
#include "platform/Graphics.h"
#include "platform/Types.h"

// The hue, saturation and intensity and the gray value come from the colour unit once it
// is part of the base package; until then the two conversions are defined here.
#if __has_include("base/QYR_qyrcolors.h")
#include "base/QYR_qyrcolors.h"
#define QYR_IMGCORR_LOCAL_COLORS 0
#else
#define QYR_IMGCORR_LOCAL_COLORS 1
#endif

namespace qyr {

#if QYR_IMGCORR_LOCAL_COLORS
namespace {
// Hue (degrees, -1 for gray), saturation and intensity of an RGB colour; the maximum is
// the first of equal largest channels in the order R, G, B.
void RGBtoHSI(int32_t R, int32_t G, int32_t B, double& Hue, double& Sat, double& Intens) {
  int32_t mx = R, which = 0;
  if (G > mx) {
    mx = G;
    which = 1;
  }
  if (B > mx) {
    mx = B;
    which = 2;
  }
  const int32_t mn = std::min({R, G, B});
  Intens = mx / 255.0;
  if (mx == 0) {
    Sat = 0.0;
    Hue = 0.0;
    return;
  }
  Sat = static_cast<double>(mx - mn) / mx;
  if (Sat == 0.0) {
    Hue = -1.0;
    return;
  }
  const double d = mx - mn;
  Hue = which == 0 ? (G - B) / d : (which == 1 ? 2.0 + (B - R) / d : 4.0 + (R - G) / d);
  Hue *= 60.0;
  if (Hue < 0.0) Hue += 360.0;
}

// Gray value of an RGB colour.
int32_t RGBtoGray(int32_t R, int32_t G, int32_t B) { return Round32(0.3 * R + 0.59 * G + 0.11 * B); }
}  // namespace
#endif

double CalcImgCorrelation(TBitmap* Img1, TBitmap* Img2, TRect Area1, TRect Area2, TImgCompareMode Mode) {
  if (Area1.Right - Area1.Left != Area2.Right - Area2.Left)
    throw EQYRMath2Error("image ranges to compare are not of equal size");
  const int32_t dx = Area2.Left - Area1.Left, dy = Area2.Top - Area1.Top;
  // Pixels outside an image have no colour: such areas are refused instead of reading
  // the canvas's "no pixel" value as white.
  auto inside = [](const TBitmap* img, int32_t l, int32_t t, int32_t r, int32_t b) {
    return l >= 0 && t >= 0 && r < img->Width() && b < img->Height() && l <= r && t <= b;
  };
  if (!inside(Img1, Area1.Left, Area1.Top, Area1.Right, Area1.Bottom) ||
      !inside(Img2, Area1.Left + dx, Area1.Top + dy, Area1.Right + dx, Area1.Bottom + dy))
    throw EQYRMath2Error("image ranges to compare lie outside the images");
  TCurveFit fit(nullptr);
  auto value = [Mode](TColor c) -> double {
    int32_t r = c & 0xFF, g = (c >> 8) & 0xFF, b = (c >> 16) & 0xFF;
    double hue, sat, intens;
    switch (Mode) {
      case TImgCompareMode::icmRed: return r;
      case TImgCompareMode::icmBlue: return b;
      case TImgCompareMode::icmGreen: return g;
      case TImgCompareMode::icmHue: RGBtoHSI(r, g, b, hue, sat, intens); return hue;
      case TImgCompareMode::icmLightness: RGBtoHSI(r, g, b, hue, sat, intens); return intens;
      case TImgCompareMode::icmSaturation: RGBtoHSI(r, g, b, hue, sat, intens); return sat;
      default: return RGBtoGray(r, g, b);
    }
  };
  TCanvas* c1 = Img1->Canvas();
  TCanvas* c2 = Img2->Canvas();
  for (int32_t c = Area1.Left; c <= Area1.Right; ++c)
    for (int32_t r = Area1.Top; r <= Area1.Bottom; ++r)
      fit.EnterStatValue(value(c1->Pixels(c, r)), value(c2->Pixels(c + dx, r + dy)));
  int32_t n;
  double mx, my, sx, sy, md, sd, rxy;
  fit.CalcStatistics(n, mx, my, sx, sy, md, sd, rxy);
  return rxy;
}

}  // namespace qyr
