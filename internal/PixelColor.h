// A colour as a pixel of the canvas's 32-bit images: the packing the canvas's own pixel
// writers and every control writing pixel rows directly share.
#pragma once

#include <cstdint>

#include "platform/Export.h"
#include "platform/Graphics.h"

QYR_PUBLIC_BEGIN
namespace qyr {

// The 0xRRGGBB value of a colour (system colours resolved), without an alpha byte.
inline uint32_t RgbOfColor(TColor Color) {
  const uint32_t c = static_cast<uint32_t>(ColorToRGB(Color));
  return ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
}

// The opaque 32-bit pixel (0xFFRRGGBB) of a colour.
inline uint32_t PixelOfColor(TColor Color) { return 0xFF000000u | RgbOfColor(Color); }

}  // namespace qyr
QYR_PUBLIC_END
