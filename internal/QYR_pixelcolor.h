// A colour as a pixel of the canvas's 32-bit images, for the controls that write pixel rows
// directly (the packing of the images, as the canvas's own pixel writers have it from Qt).
#pragma once

#include <cstdint>

#include "platform/Graphics.h"

namespace qyr {

// The 0xRRGGBB value of a colour (system colours resolved), without an alpha byte.
inline uint32_t RgbOfColor(TColor Color) {
  const uint32_t c = static_cast<uint32_t>(ColorToRGB(Color));
  return ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
}

// The opaque 32-bit pixel (0xFFRRGGBB) of a colour.
inline uint32_t PixelOfColor(TColor Color) { return 0xFF000000u | RgbOfColor(Color); }

}  // namespace qyr
