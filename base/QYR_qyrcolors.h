// Colour tools of the base library: colour-space conversions.
#pragma once

#include <cstdint>

#include "platform/Export.h"

QYR_PUBLIC_BEGIN
namespace qyr {

// Hue in degrees (0..360, -1 when undefined for a gray), saturation and intensity in
// 0..1 of the channel values R, G, B (0..255).
void RGBtoHSI(int32_t R, int32_t G, int32_t B, double& Hue, double& Sat, double& Intens);
// The gray level of a colour: Round(0.3 R + 0.59 G + 0.11 B), halves to even.
int32_t RGBtoGray(int32_t R, int32_t G, int32_t B);

}  // namespace qyr
QYR_PUBLIC_END
