// Data far from zero whose sums are known exactly, and the routines that compute means,
// variances and correlations from them, for the tests of the statistics.
//
// The values lie on a grid of 2^-20 (or of 1) about an offset: value (c, r) =
// Offset + D[c][r] / 2^20 with D an integer, so that every sum of the grid integers and of
// their products is an exact 128-bit integer, and the deviations from the mean do not
// depend on the offset.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "math/QYR_datatable.h"
#include "math/QYR_math1.h"
#include "math/QYR_matrix.h"
#include "math/QYR_vector.h"

namespace qyrtest {

using Int128 = __int128;
constexpr double kGrid = 1048576.0;               // 2^20
constexpr long double kGrid2 = 1099511627776.0L;  // 2^40
constexpr int kGridCols = 3;

inline long double Ld(Int128 v) { return static_cast<long double>(v); }

// Three columns of standard normal noise about Offset, the first two correlated at 0.44,
// the third drifting by Drift from the first row to the last, on a grid of Unit (2^-20,
// or 1 for integers): value (c, r) = Offset + D[c][r] Unit.
struct TGridData {
  double offset;
  std::array<std::vector<int64_t>, kGridCols> d;
  double unit = 1.0 / kGrid;
  int32_t Rows() const { return static_cast<int32_t>(d[0].size()); }
  double Value(int c, int32_t r) const { return offset + static_cast<double>(d[c][r]) * unit; }
  std::vector<double> Column(int c) const {
    std::vector<double> v(d[c].size());
    for (std::size_t r = 0; r < v.size(); ++r) v[r] = Value(c, static_cast<int32_t>(r));
    return v;
  }
};

// Spread is the standard deviation of the noise.
inline TGridData MakeGridData(double Offset, double Drift, int32_t Rows, double Spread = 1.0, double Unit = 1.0 / kGrid,
                              uint64_t Seed = 20261215) {
  TGridData t{Offset, {}, Unit};
  std::mt19937_64 gen(Seed);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  auto normal = [&] {
    const double a = 1.0 - u(gen), b = u(gen);
    return std::sqrt(-2.0 * std::log(a)) * std::cos(6.283185307179586 * b);
  };
  for (auto& col : t.d) col.resize(static_cast<std::size_t>(Rows));
  for (int32_t r = 0; r < Rows; ++r) {
    const double z1 = normal(), z2 = normal(), z3 = normal();
    const double v[kGridCols] = {z1, 0.44 * z1 + std::sqrt(1.0 - 0.44 * 0.44) * z2, z3 + Drift * r / Rows};
    for (int c = 0; c < kGridCols; ++c) t.d[c][static_cast<std::size_t>(r)] = std::llround(v[c] * Spread / Unit);
  }
  return t;
}

// Exact sums of the grid integers of columns i and j.
struct TExact {
  Int128 n = 0, si = 0, sj = 0, sij = 0, sdiff = 0;
  TExact(const TGridData& t, int i, int j) {
    n = t.Rows();
    for (std::size_t r = 0; r < t.d[0].size(); ++r) {
      const Int128 a = t.d[i][r], b = t.d[j][r];
      si += a;
      sj += b;
      sij += a * b;
      sdiff += (a - b) * (a - b);
    }
  }
  // n (n - 1) times the covariance, in grid units squared: exact.
  Int128 Comoment() const { return n * sij - si * sj; }
};

// The exact mean of column c.
inline long double ExactMean(const TGridData& t, int c) {
  const TExact e(t, c, c);
  return t.offset + Ld(e.si) / Ld(e.n) * t.unit;
}

// The exact covariance (divisor n - 1; divisor n when Population) of columns i and j.
inline long double ExactCovariance(const TGridData& t, int i, int j, bool Population = false) {
  const TExact e(t, i, j);
  const long double u = t.unit;
  return Ld(e.Comoment()) / (Ld(e.n) * (Population ? Ld(e.n) : Ld(e.n) - 1)) * u * u;
}

// The exact correlation of columns i and j.
inline long double ExactCorrelation(const TGridData& t, int i, int j) {
  if (i == j) return 1.0L;
  return Ld(TExact(t, i, j).Comoment()) / std::sqrt(Ld(TExact(t, i, i).Comoment())) /
         std::sqrt(Ld(TExact(t, j, j).Comoment()));
}

// Skewness and excess kurtosis of column c as the library defines them (the central
// moments with divisor n over the powers of the deviation with divisor n - 1): the
// deviations from the exact mean, in grid units, summed in extended precision.
inline void ExactSkewKurt(const TGridData& t, int c, long double& Skewness, long double& Kurtosis) {
  const TExact e(t, c, c);
  const long double n = Ld(e.n);
  long double m2 = 0, m3 = 0, m4 = 0;
  for (int64_t a : t.d[c]) {
    // n times the deviation is an exact integer.
    const long double d = Ld(e.n * a - e.si) / n;
    m2 += d * d;
    m3 += d * d * d;
    m4 += d * d * d * d;
  }
  const long double s = std::sqrt(Ld(e.Comoment()) / n / (n - 1));
  Skewness = m3 / n / (s * s * s);
  Kurtosis = m4 / n / (s * s * s * s) - 3;
}

// The cases of data far from zero: offsets up to 10^9, a drifting column.
struct TOffsetCase {
  double offset, drift;
  int32_t rows;
};
inline const std::vector<TOffsetCase>& OffsetCases() {
  static const std::vector<TOffsetCase> cases = {
      {0.0, 0.0, 100000}, {1e4, 0.0, 100000}, {1e6, 1e6, 100000}, {1e8, 0.0, 100000}, {1e9, 0.0, 1000000},
  };
  return cases;
}

// A routine that finds the mean and variance of a list of values.
struct TMeanVarRoutine {
  const char* name;
  std::function<void(const std::vector<double>&, double&, double&)> run;
};

// Every routine of the math package that computes a mean and a variance (divisor n - 1,
// 1 below three values).
inline std::vector<TMeanVarRoutine> MeanVarRoutines() {
  using namespace qyr;
  return {
      {"TVector",
       [](const std::vector<double>& v, double& m, double& s2) {
         TVector x(nullptr);
         x.Resize(static_cast<int32_t>(v.size()));
         for (std::size_t i = 0; i < v.size(); ++i) x.SetVal(static_cast<int32_t>(i + 1), v[i]);
         x.MeanVar(0, 0, m, s2);
       }},
      {"TMatrix",
       [](const std::vector<double>& v, double& m, double& s2) {
         TMatrix x(nullptr);
         x.Resize(1, static_cast<int32_t>(v.size()));
         for (std::size_t i = 0; i < v.size(); ++i) x.SetVal(1, static_cast<int32_t>(i + 1), v[i]);
         x.MeanVar(0, 0, 0, 0, m, s2);
       }},
      {"TMatrix row",
       [](const std::vector<double>& v, double& m, double& s2) {
         TMatrix x(nullptr);
         x.Resize(static_cast<int32_t>(v.size()), 2);
         for (std::size_t i = 0; i < v.size(); ++i) x.SetVal(static_cast<int32_t>(i + 1), 2, v[i]);
         x.MeanVar(0, 2, 0, 2, m, s2);
       }},
      {"TMat4D",
       [](const std::vector<double>& v, double& m, double& s2) {
         TMat4D x(nullptr);
         x.Resize(static_cast<int32_t>(v.size()), 1, 1, 1);
         for (std::size_t i = 0; i < v.size(); ++i) x.SetVal(static_cast<int32_t>(i + 1), 1, 1, 1, v[i]);
         x.MeanVar(0, 0, 0, 0, 0, 0, 0, 0, m, s2);
       }},
      {"TMat4D time slots",
       [](const std::vector<double>& v, double& m, double& s2) {
         TMat4D x(nullptr);
         x.Resize(1, 1, 1, static_cast<int32_t>(v.size()));
         for (std::size_t i = 0; i < v.size(); ++i) x.SetVal(1, 1, 1, static_cast<int32_t>(i + 1), v[i]);
         x.MeanVar(0, 0, 0, 0, 0, 0, 0, 0, m, s2);
       }},
      {"TDataTable",
       [](const std::vector<double>& v, double& m, double& s2) {
         TDataTable x(nullptr);
         x.Resize(1, static_cast<int32_t>(v.size()));
         for (std::size_t i = 0; i < v.size(); ++i) x.SetElem(1, static_cast<int32_t>(i + 1), v[i]);
         x.MeanVarOfNumCells(0, 0, 0, 0, m, s2);
       }},
      {"MeanVarOfArray",
       [](const std::vector<double>& v, double& m, double& s2) {
         MeanVarOfArray(v, 0, static_cast<int32_t>(v.size()) - 1, m, s2);
       }},
      {"MeanVarOfArray 2-D",
       [](const std::vector<double>& v, double& m, double& s2) {
         const TDouble2DArray a = {v};
         MeanVarOfArray(a, 0, 0, 0, static_cast<int32_t>(v.size()) - 1, m, s2);
       }},
  };
}

}  // namespace qyrtest
