// Means, variances and covariances of values far from zero, and of values whose sums of
// squares overflow.
//
// The means, variances and covariances of the vectors, matrices, arrays and data table sum
// their values about a shift: a value close to them (the first value of the range, or a
// mean found before), subtracted from each before it is added.
// The mean and the sums of squared deviations then follow from the sums of the distances
// (s, q and, for pairs, the sum of products p) without the loss of digits that raw sums
// of squares suffer far from zero: mean = shift + s / n, deviations q - s² / n and
// p - sx sy / n.  Shifted by a mean, s is the rounding of that mean alone, so the
// correction also takes out what the mean lost in rounding.
//
// Only when those sums are not finite although every value is, the values are visited
// again scaled by the largest magnitude, so that a variance beyond the double range comes
// out as +infinity (not NaN) and the mean stays finite.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace qyr::meanvarimpl {

// Sums of the distances of values from Shift.
struct TShiftedSums {
  double Shift = 0.0;
  double S = 0.0;  // sum of the distances
  double Q = 0.0;  // sum of their squares
  void Add(double v) {
    const double d = v - Shift;
    S += d;
    Q += d * d;
  }
};

// The sum of the distances of p[0..n - 1] from Shift, in four independent chains.
inline double SumAbout(const double* p, std::ptrdiff_t n, double Shift) {
  double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
  std::ptrdiff_t k = 0;
  for (; k + 4 <= n; k += 4) {
    s0 += p[k] - Shift;
    s1 += p[k + 1] - Shift;
    s2 += p[k + 2] - Shift;
    s3 += p[k + 3] - Shift;
  }
  for (; k < n; ++k) s0 += p[k] - Shift;
  return (s0 + s1) + (s2 + s3);
}

// The sum of the products of the deviations from the means of n pairs, from the sums of
// their distances from any shifts (Sx, Sy) and of their products (Sxy); with Sx = Sy and
// Sxy the sum of squares, the sum of squared deviations.
inline double DeviationProducts(double N, double Sx, double Sy, double Sxy) { return Sxy - Sx * Sy / N; }

// Mean and variance of N >= 1 values from their sums about Shift: the variance with the
// divisor N - 1, 1 below three values (as the callers define it), never negative (NaN
// stays NaN).
inline void MeanVarAbout(double N, double Shift, double S, double Q, double& Mean, double& Variance) {
  Mean = Shift + S / N;
  if (N < 3.0) {
    Variance = 1.0;
    return;
  }
  const double dev = DeviationProducts(N, S, S, Q);
  Variance = dev < 0.0 ? 0.0 : dev / (N - 1.0);
}
inline void MeanVarAbout(double N, const TShiftedSums& Sums, double& Mean, double& Variance) {
  MeanVarAbout(N, Sums.Shift, Sums.S, Sums.Q, Mean, Variance);
}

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
