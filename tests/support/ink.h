// Text ink in a picture: a glyph's pixels are the text colour where the glyph covers them
// whole and a blend with the background at its smoothed edges.
#pragma once

#include <cstdint>
#include <cstdlib>

#include "platform/Graphics.h"

namespace qyrtest {

// True when every channel of Pixel lies within 64 of the ink colour's.
inline bool IsInk(qyr::TColor Pixel, qyr::TColor Ink) {
  for (int s = 0; s < 24; s += 8)
    if (std::abs(int((uint32_t(Pixel) >> s) & 0xFF) - int((uint32_t(Ink) >> s) & 0xFF)) > 64) return false;
  return true;
}

// The colour of the picture's pixel (x, y).
inline qyr::TColor Pix(const qyr::TBitmap* b, int x, int y) { return b->Canvas()->Pixels(x, y); }

}  // namespace qyrtest
