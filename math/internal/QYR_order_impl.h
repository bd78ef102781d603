// Order statistics of sorted values, as the vectors, the matrices and the data table find
// them: the quartiles at the positions (n + 1) p and the percentiles interpolated at the
// 0-based position (n - 1) p; and the rule for values that are not numbers.
//
// A NaN has no place in the order of the values: a routine that returns an order
// statistic (a quartile, percentile, median or mode) of values among which one is NaN
// returns NaN.  An infinity is an ordinary value: it sorts first or last and stands at its
// position; a value interpolated between it and a finite neighbour is that infinity, and
// one interpolated between two equal infinities that infinity (between -infinity and
// +infinity, NaN).
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace qyr::orderimpl {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Whether one of the values [First, Last) is NaN (never for integers).
template <class It>
bool HoldsNaN(It First, It Last) {
  bool nan = false;  // without an early exit, so that the loop runs in vector registers
  for (; First != Last; ++First) nan |= *First != *First;
  return nan;
}

// The value at the fraction F (0 <= F < 1) of the way from A to B (A <= B): A itself where
// F is 0 or B equals A, so that an infinity beside the position gives no NaN, and without
// overflow between finite values.
inline double Between(double A, double B, double F) {
  if (F == 0.0 || A == B) return A;
  if (std::isinf(A)) return std::isinf(B) ? kNaN : A;
  const double d = B - A;
  if (std::isinf(d) && std::isfinite(B)) return A * (1.0 - F) + B * F;  // from below -1e308 to above 1e308
  return A + d * F;
}

// Quartile P (0.25, 0.5 or 0.75) of N >= 1 sorted values At(1), ..., At(N): at the position
// (N + 1) P, with k its integer part and f its fraction, x(k) + (x(k + 1) - x(k)) f; a
// position below 1 gives x(1), one at or above N gives x(N).
template <class At>
double QuartileOfSorted(int64_t N, const At& At1, double P) {
  if (N == 1) return At1(1);
  const double pos = static_cast<double>(N + 1) * P;
  int64_t k = static_cast<int64_t>(pos);
  double f = pos - static_cast<double>(k);
  if (k == 0) {
    k = 1;
    f = 0.0;
  }
  if (k >= N) return At1(N);
  return Between(At1(k), At1(k + 1), f);
}

// The percentile Prob (0..100) of N >= 1 sorted values At(0), ..., At(N - 1), interpolated
// at the 0-based position (N - 1) Prob / 100; 100 gives the largest value.
template <class At>
double PercentileOfSorted(int64_t N, const At& At0, double Prob) {
  if (N == 1) return At0(0);
  if (Prob >= 100.0) return At0(N - 1);
  const double pos = Prob * static_cast<double>(N - 1) / 100.0;
  const int64_t k = static_cast<int64_t>(pos);
  if (k >= N - 1) return At0(N - 1);
  return Between(At0(k), At0(k + 1), pos - static_cast<double>(k));
}

}  // namespace qyr::orderimpl
