// Reading numbers typed into the table editor's cells and heading editor.
#pragma once

#include <charconv>
#include <cmath>
#include <string>

namespace qyr::ntabed {

// The whole text as a finite number with a point as decimal separator, whatever the
// locale (an optional leading "+" is allowed).
inline bool ToNumber(const std::string& s, double& v) {
  const char* b = s.data();
  const char* e = b + s.size();
  if (b != e && *b == '+') {
    ++b;
    if (b != e && *b == '-') return false;
  }
  if (b == e) return false;
  double x = 0;
  const auto res = std::from_chars(b, e, x, std::chars_format::general);
  if (res.ec != std::errc() || res.ptr != e || !std::isfinite(x)) return false;
  v = x;
  return true;
}

}  // namespace qyr::ntabed
