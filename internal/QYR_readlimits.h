// Limits every reader applies to the counts it finds in its input, so that a damaged or
// hostile file costs time and memory in proportion to its size (see docs/fuzzing.md).
#pragma once

#include <cstdint>
#include <initializer_list>

namespace qyr::readlimits {

// Formats that leave out empty or zero cells may announce more cells than their text
// holds.  So many cells are always granted; beyond them every announced cell must be paid
// for by one byte of input.  Writers of such formats write their empty cells explicitly
// when a table would otherwise exceed this.
constexpr int64_t FreeCells = int64_t{1} << 18;

// The product of counts (each 0 or more); -1 when it exceeds 2^62 or a count is negative.
inline int64_t Product(std::initializer_list<int64_t> Counts) {
  int64_t p = 1;
  for (int64_t c : Counts) {
    if (c < 0) return -1;
    if (c != 0 && p > (int64_t{1} << 62) / c) return -1;
    p *= c;
  }
  return p;
}

// True when Count items of at least ItemBytes bytes each fit into BytesLeft bytes.
inline bool Fits(int64_t Count, int64_t BytesLeft, int64_t ItemBytes = 1) {
  return Count >= 0 && BytesLeft >= 0 && ItemBytes > 0 && Count <= BytesLeft / ItemBytes;
}

// True when a table of Cells cells (Product of its counts) may be built from an input of
// InputBytes bytes in a format that leaves out empty cells.
inline bool CellsJustified(int64_t Cells, int64_t InputBytes) {
  return Cells >= 0 && InputBytes >= 0 && Cells <= FreeCells + InputBytes;
}

}  // namespace qyr::readlimits
