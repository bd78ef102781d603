#include "base/QYR_qyrcolors.h"

#include <algorithm>

#include "platform/Types.h"

namespace qyr {

void RGBtoHSI(int32_t R, int32_t G, int32_t B, double& Hue, double& Sat, double& Intens) {
  const int32_t mx = std::max({R, G, B});
  const int32_t mn = std::min({R, G, B});
  Intens = mx / 255.0;
  if (mx == 0) {
    Sat = 0.0;
    Hue = 0.0;
    return;
  }
  Sat = static_cast<double>(mx - mn) / mx;
  if (Sat == 0.0) {
    Hue = -1.0;  // a gray has no hue
    return;
  }
  const double d = mx - mn;
  // The first of equal maxima in the order R, G, B decides the sector.
  if (R == mx) Hue = (G - B) / d;
  else if (G == mx) Hue = 2.0 + (B - R) / d;
  else Hue = 4.0 + (R - G) / d;
  Hue *= 60.0;
  if (Hue < 0.0) Hue += 360.0;
}

int32_t RGBtoGray(int32_t R, int32_t G, int32_t B) { return Round32(0.3 * R + 0.59 * G + 0.11 * B); }

}  // namespace qyr
