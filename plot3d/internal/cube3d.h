// The bounding cube of the 3-D displays: corner k has +1 in X when bit 2 of k is set, in
// Y when bit 1 is set and in Z when bit 0 is set, else -1.
#pragma once

#include <cstdint>

#include "platform/Graphics.h"

namespace qyr::cube3d {

// The three corners joined to corner k by an edge.
inline constexpr int Neighbours[8][3] = {{1, 2, 4}, {0, 3, 5}, {0, 3, 6}, {1, 2, 7},
                                         {0, 5, 6}, {1, 4, 7}, {2, 4, 7}, {3, 5, 6}};

// The three faces through corner k, each with its four corners in drawing order.
inline constexpr int Faces[8][3][4] = {
    {{0, 1, 3, 2}, {0, 4, 5, 1}, {2, 6, 4, 0}}, {{1, 5, 7, 3}, {0, 4, 5, 1}, {0, 1, 3, 2}},
    {{2, 3, 7, 6}, {2, 6, 4, 0}, {0, 1, 3, 2}}, {{1, 5, 7, 3}, {2, 3, 7, 6}, {0, 1, 3, 2}},
    {{0, 4, 5, 1}, {4, 5, 7, 6}, {2, 6, 4, 0}}, {{1, 5, 7, 3}, {0, 4, 5, 1}, {4, 5, 7, 6}},
    {{2, 3, 7, 6}, {2, 6, 4, 0}, {4, 5, 7, 6}}, {{1, 5, 7, 3}, {4, 5, 7, 6}, {2, 3, 7, 6}}};

// The shade of a face: per channel, the channel of Low plus G / Scale of the matching byte
// of the 32-bit difference High - Low, each channel kept to its own byte.
inline TColor FaceColor(TColor Low, TColor High, int32_t G, int32_t Scale) {
  const uint32_t lo = static_cast<uint32_t>(Low);
  const uint32_t d = static_cast<uint32_t>(High) - lo;
  uint32_t out = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    const uint32_t ch = (((d >> shift) & 0xFFu) * static_cast<uint32_t>(G) / static_cast<uint32_t>(Scale) +
                         ((lo >> shift) & 0xFFu)) & 0xFFu;
    out |= ch << shift;
  }
  return static_cast<TColor>(out);
}

}  // namespace qyr::cube3d
