// Samples far from zero on the binary grid of tests/math/exact_sums.h, for the tests that
// hold the tests, regressions and fits against exact sums: every value is Offset + k / 2^20
// with an integer k, and Offset is a multiple of 2^-20 itself, so that the values are exact
// doubles (below 2^31), every sum of the k and of their products is an exact 128-bit
// integer, and whatever depends on the deviations from the mean alone is found from the k
// exactly.
#pragma once

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "tests/math/exact_sums.h"

namespace qyrtest {

constexpr double kGridStep = 1.0 / kGrid;  // 2^-20
constexpr long double kGridStep2 = 1.0L / kGrid2;

// The grid integer nearest to v / 2^-20.
inline int64_t GridOf(double v) { return std::llround(v * kGrid); }

// A source of normal deviates that every machine draws alike (Box-Muller over a 64-bit
// Mersenne twister with a fixed seed).
class TGridNormal {
 public:
  explicit TGridNormal(uint64_t Seed) : FGen(Seed) {}
  double Next() {
    const double a = 1.0 - Uniform(), b = Uniform();
    return std::sqrt(-2.0 * std::log(a)) * std::cos(6.283185307179586 * b);
  }
  double Uniform() { return static_cast<double>(FGen() >> 11) * 0x1p-53; }
  // n grid integers of values with mean Mean and deviation Sd, drifting by Drift from the
  // first to the last (in the units of the values).
  std::vector<int64_t> Sample(int n, double Mean, double Sd, double Drift = 0.0) {
    std::vector<int64_t> k(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) k[static_cast<std::size_t>(i)] = GridOf(Mean + Sd * Next() + Drift * i / n);
    return k;
  }

 private:
  std::mt19937_64 FGen;
};

// The value of grid integer k about Offset.
inline double GridValue(double Offset, int64_t k) { return Offset + static_cast<double>(k) * kGridStep; }

// Exact sums of grid integers: count, sum and sum of squares.
struct TGridSums {
  Int128 n = 0, s = 0, q = 0;
  void Add(Int128 k) {
    n += 1;
    s += k;
    q += k * k;
  }
  template <class C>
  static TGridSums Of(const C& ks) {
    TGridSums t;
    for (auto k : ks) t.Add(k);
    return t;
  }
  // n times the sum of squared deviations from the mean, in grid units squared: exact.
  Int128 NDev() const { return n * q - s * s; }
  // The sum of squared deviations from the mean, in the units of the values.
  long double Dev() const { return Ld(NDev()) / Ld(n) * kGridStep2; }
  // The mean's distance from the offset, in the units of the values.
  long double Mean() const { return Ld(s) / Ld(n) * kGridStep; }
};

}  // namespace qyrtest
