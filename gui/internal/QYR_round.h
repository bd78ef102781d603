// Rounding a displayed value to a whole number, as the numeric controls show it in the
// integer notations (hexadecimal, octal, binary, integer).
#pragma once

#include <cmath>
#include <cstdint>

namespace qyr::detail {

// x rounded to the nearest integer, halves to the even neighbour; false for NaN and for
// values outside the 64-bit range.
inline bool RoundToInt64(double x, int64_t& r) {
  if (!(x >= -9223372036854775808.0 && x < 9223372036854775808.0)) return false;
  double f = std::floor(x);
  const double d = x - f;
  if (d > 0.5 || (d == 0.5 && std::fmod(f, 2.0) != 0.0)) f += 1.0;
  if (!(f < 9223372036854775808.0)) return false;
  r = static_cast<int64_t>(f);
  return true;
}

}  // namespace qyr::detail
