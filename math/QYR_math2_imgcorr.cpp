// Correlation of two areas of two bitmaps.
#include <string>

#include "base/QYR_qyrcolors.h"
#include "math/QYR_math2.h"
#include "platform/Graphics.h"
#include "platform/Types.h"

namespace qyr {

// Correlates, pixel by pixel, one colour channel or derived quantity of an area of Img1 with the
// same-sized area of Img2, and throws EQYRMath2Error when the widths differ or an area leaves its
// image.
double CalcImgCorrelation(TBitmap* Img1, TBitmap* Img2, TRect Area1, TRect Area2, TImgCompareMode Mode) {
  if (Area1.Right - Area1.Left != Area2.Right - Area2.Left)
    throw EQYRMath2Error("image ranges to compare are not of equal size");
  // Area2 enters only through its width and top-left corner: each pixel (c, r) of Area1 is paired
  // with (c + dx, r + dy).
  const int32_t dx = Area2.Left - Area1.Left, dy = Area2.Top - Area1.Top;
  // Pixels outside an image have no colour: such areas are refused instead of reading
  // the canvas's "no pixel" value as white.
  auto inside = [](const TBitmap* img, int32_t l, int32_t t, int32_t r, int32_t b) {
    // Bounds are inclusive, so Right must be below Width; an area with Left > Right or Top >
    // Bottom is refused too.
    return l >= 0 && t >= 0 && r < img->Width() && b < img->Height() && l <= r && t <= b;
  };
  if (!inside(Img1, Area1.Left, Area1.Top, Area1.Right, Area1.Bottom) ||
      !inside(Img2, Area1.Left + dx, Area1.Top + dy, Area1.Right + dx, Area1.Bottom + dy))
    throw EQYRMath2Error("image ranges to compare lie outside the images");
  TCurveFit fit(nullptr);
  auto value = [Mode](TColor c) -> double {
    // The low byte is taken as red, the next as green and the third as blue.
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
  // Both loops include Right and Bottom: Left 2 to Right 4 gives three columns.
  for (int32_t c = Area1.Left; c <= Area1.Right; ++c)
    for (int32_t r = Area1.Top; r <= Area1.Bottom; ++r)
      fit.EnterStatValue(value(c1->Pixels(c, r)), value(c2->Pixels(c + dx, r + dy)));
  int32_t n;
  double mx, my, sx, sy, md, sd, rxy;
  // Only rxy is returned; the other statistics are discarded.
  fit.CalcStatistics(n, mx, my, sx, sy, md, sd, rxy);
  return rxy;
}

}  // namespace qyr
