// Mean and variance of values whose sums of squares overflow.  The statistics routines
// keep their usual sums; only when those sums are not finite although every value is,
// the values are visited again scaled by the largest magnitude, so that a variance beyond
// the double range comes out as +infinity (not NaN) and the mean stays finite.
#pragma once

#include <algorithm>
#include <cmath>

namespace qyr::meanvarimpl {

// True when the usual sums cannot be trusted: a sum is not finite while no value is
// infinite or NaN (the values are visited only when a sum is not finite).
template <class Visit>
bool Overflowed(double Sum, double SumSq, const Visit& visit) {
  if (std::isfinite(Sum) && std::isfinite(SumSq)) return false;
  bool finite = true;
  visit([&](double v) { finite = finite && std::isfinite(v); });
  return finite;
}

// Visit(f) calls f(v) for every value (N of them, N >= 1).  Mean and Variance (with the
// divisor N - 1; 1 for N <= 2, as the callers define it) are computed from values scaled
// by their largest magnitude.
template <class Visit>
void ScaledMeanVar(const Visit& visit, double N, double& Mean, double& Variance) {
  double scale = 0.0;
  visit([&](double v) { scale = std::max(scale, std::fabs(v)); });
  if (scale == 0.0) scale = 1.0;
  double s = 0.0, q = 0.0;
  visit([&](double v) { s += v / scale; });
  const double m = s / N;  // the mean of the scaled values, at most 1 in magnitude
  visit([&](double v) {
    const double d = v / scale - m;
    q += d * d;
  });
  Mean = m * scale;
  if (N <= 2.0) {
    Variance = 1.0;
    return;
  }
  // The product overflows to +infinity when the variance is beyond the double range.
  Variance = q / (N - 1.0) * scale * scale;
}

}  // namespace qyr::meanvarimpl
