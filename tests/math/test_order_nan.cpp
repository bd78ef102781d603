// Quartiles, percentiles, medians and modes of values among which one is NaN (NaN, as every
// statistic of such values) or infinite (an ordinary value at its place in the order).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <span>
#include <string>
#include <vector>

#include "math/QYR_datatable.h"
#include "math/QYR_math1.h"
#include "math/QYR_math2.h"
#include "math/QYR_matrix.h"
#include "math/QYR_statis.h"
#include "math/QYR_vector.h"
#include "platform/SysUtils.h"
#include "tests/math/fill.h"

using namespace qyr;

namespace {

constexpr double kOrdNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kOrdInf = std::numeric_limits<double>::infinity();

// A routine that finds order statistics of a list of values: the 10th, 50th and 90th
// percentiles, or the three quartiles, or the mode.
struct TOrderRoutine {
  const char* name;
  std::function<std::vector<double>(const std::vector<double>&)> run;
  // The results of values sorted ascending (no NaN), by the routine's rule.
  std::function<std::vector<double>(const std::vector<double>&)> want;
};

// The rules of statistics.md, on sorted values s.
double OrdInterpolated(const std::vector<double>& s, double pos) {  // 0-based position
  const std::size_t k = static_cast<std::size_t>(pos);
  const double f = pos - static_cast<double>(k);
  return f == 0.0 ? s[k] : s[k] + (s[k + 1] - s[k]) * f;
}
std::vector<double> OrdLinear(const std::vector<double>& s) {  // position (n - 1) p
  const double n1 = static_cast<double>(s.size() - 1);
  return {OrdInterpolated(s, 10 * n1 / 100), OrdInterpolated(s, 50 * n1 / 100), OrdInterpolated(s, 90 * n1 / 100)};
}
std::vector<double> OrdQuartiles(const std::vector<double>& s) {
  const double n1 = static_cast<double>(s.size() + 1);
  return {OrdInterpolated(s, 0.25 * n1 - 1), OrdInterpolated(s, 0.5 * n1 - 1), OrdInterpolated(s, 0.75 * n1 - 1)};
}
std::vector<double> OrdNearest(const std::vector<double>& s) {  // round(n p), halves to even
  const double n = static_cast<double>(s.size());
  return {s[static_cast<std::size_t>(std::nearbyint(0.1 * n))], s[static_cast<std::size_t>(std::nearbyint(0.5 * n))],
          s[static_cast<std::size_t>(std::nearbyint(0.9 * n))]};
}

std::vector<double> OrdPercentiles(const std::function<double(double)>& at) { return {at(10), at(50), at(90)}; }

void OrdFillTable(TDataTable& T, const std::vector<double>& v) {
  T.Resize(1, static_cast<int32_t>(v.size()));
  for (std::size_t i = 0; i < v.size(); ++i) T.SetElem(1, static_cast<int32_t>(i + 1), v[i]);
}

// Every routine, the values as one vector, one column of a matrix or a table, a block of
// three columns, a layer or a time slot, or an array.
std::vector<TOrderRoutine> OrderRoutines() {
  return {
      {"TVector.Percentile",
       [](const std::vector<double>& v) {
         TVector x(nullptr);
         qyrtest::SetVec(x, v);
         return OrdPercentiles([&](double p) { return x.Percentile(p, 0, 0); });
       },
       OrdLinear},
      {"TVector.Quartiles",
       [](const std::vector<double>& v) {
         TVector x(nullptr);
         qyrtest::SetVec(x, v);
         std::vector<double> q(3);
         EXPECT_TRUE(x.Quartiles(0, 0, q[0], q[1], q[2]));
         return q;
       },
       OrdQuartiles},
      {"TVector.Mode",  // all values distinct: the smallest
       [](const std::vector<double>& v) {
         TVector x(nullptr);
         qyrtest::SetVec(x, v);
         return std::vector<double>{x.Mode(0, 0)};
       },
       [](const std::vector<double>& s) { return std::vector<double>{s[0]}; }},
      {"TMatrix.Percentile",
       [](const std::vector<double>& v) {
         TMatrix x(nullptr);
         x.Resize(3, static_cast<int32_t>(v.size() / 3));
         for (std::size_t i = 0; i < v.size(); ++i)
           x.SetVal(static_cast<int32_t>(i % 3 + 1), static_cast<int32_t>(i / 3 + 1), v[i]);
         return OrdPercentiles([&](double p) { return x.Percentile(p, 0, 0, 0, 0); });
       },
       OrdNearest},
      {"TMatrix.Quartiles",
       [](const std::vector<double>& v) {
         TMatrix x(nullptr);
         x.Resize(1, static_cast<int32_t>(v.size()));
         for (std::size_t i = 0; i < v.size(); ++i) x.SetVal(1, static_cast<int32_t>(i + 1), v[i]);
         std::vector<double> q(3);
         EXPECT_TRUE(x.Quartiles(0, 0, 0, 0, q[0], q[1], q[2]));
         return q;
       },
       OrdQuartiles},
      {"TMat3D.Percentile",
       [](const std::vector<double>& v) {
         TMat3D x(nullptr);
         x.Resize(1, 1, static_cast<int32_t>(v.size()));
         for (std::size_t i = 0; i < v.size(); ++i) x.SetVal(1, 1, static_cast<int32_t>(i + 1), v[i]);
         return OrdPercentiles([&](double p) { return x.Percentile(p, 0, 0, 0, 0, 0, 0); });
       },
       OrdNearest},
      {"TMat4D.Percentile",
       [](const std::vector<double>& v) {
         TMat4D x(nullptr);
         x.Resize(1, 1, 1, static_cast<int32_t>(v.size()));
         for (std::size_t i = 0; i < v.size(); ++i) x.SetVal(1, 1, 1, static_cast<int32_t>(i + 1), v[i]);
         return OrdPercentiles([&](double p) { return x.Percentile(p, 0, 0, 0, 0, 0, 0, 0, 0); });
       },
       OrdNearest},
      {"TDataTable.QuartilesOfNumCells",
       [](const std::vector<double>& v) {
         TDataTable t(nullptr);
         OrdFillTable(t, v);
         std::vector<double> q(3);
         int32_t n = 0;
         EXPECT_TRUE(t.QuartilesOfNumCells(1, 1, 1, t.NrOfRows(), q[0], q[1], q[2], n));
         EXPECT_EQ(n, static_cast<int32_t>(v.size()));
         return q;
       },
       OrdQuartiles},
      {"TDataTable.PercentileOfNumCells",
       [](const std::vector<double>& v) {
         TDataTable t(nullptr);
         OrdFillTable(t, v);
         int32_t n = 0;
         return OrdPercentiles([&](double p) { return t.PercentileOfNumCells(p, 1, 1, 1, t.NrOfRows(), n); });
       },
       OrdLinear},
      {"TDataTable.PercentileOfMarkedCells",
       [](const std::vector<double>& v) {
         TDataTable t(nullptr);
         OrdFillTable(t, v);
         for (int32_t r = 1; r <= t.NrOfRows(); ++r) t.SetCellState(1, r, csMarkA);
         int32_t n = 0;
         return OrdPercentiles(
             [&](double p) { return t.PercentileOfMarkedCells(p, 1, 1, 1, t.NrOfRows(), csMarkA, n); });
       },
       OrdLinear},
      {"PercentileOfArray",  // position round(p n)
       [](const std::vector<double>& v) {
         return OrdPercentiles([&](double p) {
           TDoubleArray a(v.begin(), v.end());
           double r = 0;
           EXPECT_EQ(PercentileOfArray(a, p, 0, static_cast<int32_t>(a.size()) - 1, r), 0);
           return r;
         });
       },
       OrdNearest},
      {"QuickSelect",
       [](const std::vector<double>& v) {
         std::vector<double> a = v;
         return std::vector<double>{QuickSelect(std::span<double>(a), 7, 0, static_cast<int32_t>(a.size()) - 1)};
       },
       [](const std::vector<double>& s) { return std::vector<double>{s[7]}; }},
  };
}

// 21 values of normal noise (distinct), and the positions (0-based) that hold a NaN.
const std::vector<double> kOrdValues = {0.31, -1.12, 0.84, -0.255,  1.73, -0.47, 0.06, -2.08, 0.52, 1.19, -0.83,
                                        0.97, -0.16, 0.44,  -1.61, 2.25, -0.69, 0.18, -0.39, 1.41, -0.92};
const std::vector<std::vector<std::size_t>> kOrdNaNPlaces = {{0}, {10}, {20}, {3, 11, 17}};

}  // namespace

TEST(OrderStatistics, ValuesWithANaNHaveNoOrder) {
  std::vector<double> sorted = kOrdValues;
  std::sort(sorted.begin(), sorted.end());
  for (const TOrderRoutine& r : OrderRoutines()) {
    // Without a NaN: the values the routine's rule gives.
    const std::vector<double> want = r.want(sorted), got = r.run(kOrdValues);
    for (std::size_t i = 0; i < want.size(); ++i) EXPECT_DOUBLE_EQ(got[i], want[i]) << r.name << " " << i;
    for (const std::vector<std::size_t>& places : kOrdNaNPlaces) {
      std::vector<double> v = kOrdValues;
      for (std::size_t p : places) v[p] = kOrdNaN;
      for (double x : r.run(v)) EXPECT_TRUE(std::isnan(x)) << r.name << ", NaN at " << places[0] << ": " << x;
    }
  }
  // The sampled percentiles see their sample: 400 NaN among 1000 values leave none out of
  // 999 draws, also where 600 zeros would give 0 without selecting.
  SetRandSeed(20261216);
  TMatrix m(nullptr);
  m.Resize(1, 1000);
  TMat3D m3(nullptr);
  m3.Resize(1, 1, 1000);
  TMat4D m4(nullptr);
  m4.Resize(1, 1, 1000, 1);
  for (int32_t i = 1; i <= 1000; ++i) {
    const double v = i <= 400 ? kOrdNaN : 0.0;
    m.SetVal(1, i, v);
    m3.SetVal(1, 1, i, v);
    m4.SetVal(1, 1, i, 1, v);
  }
  for (double p : {10.0, 50.0, 90.0}) {
    EXPECT_TRUE(std::isnan(m.Percentile(p, 0, 0, 0, 0, 999))) << p;
    EXPECT_TRUE(std::isnan(m3.Percentile(p, 0, 0, 0, 0, 0, 0, 999))) << p;
    EXPECT_TRUE(std::isnan(m4.Percentile(p, 0, 0, 0, 0, 0, 0, 0, 0, 999))) << p;
  }
}

TEST(OrderStatistics, MovingMedianOfWindowsWithANaN) {
  // Width 5: centres 3..19, the two places at either end repeat the first and the last.
  for (const std::vector<std::size_t>& places : kOrdNaNPlaces) {
    std::vector<double> v = kOrdValues;
    for (std::size_t p : places) v[p] = kOrdNaN;
    TVector src(nullptr), dst(nullptr);
    qyrtest::SetVec(src, v);
    dst.Resize(21);
    MovingMedianSmooth(&src, 1, 21, &dst, 5);
    for (int32_t e = 1; e <= 21; ++e) {
      const std::size_t c = static_cast<std::size_t>(std::clamp(e, 3, 19) - 1);  // 0-based centre
      std::vector<double> w(v.begin() + static_cast<std::ptrdiff_t>(c - 2), v.begin() + static_cast<std::ptrdiff_t>(c + 3));
      const std::string at = "NaN at " + std::to_string(places[0]) + ", element " + std::to_string(e);
      if (std::any_of(w.begin(), w.end(), [](double x) { return std::isnan(x); })) {
        EXPECT_TRUE(std::isnan(dst.GetVal(e))) << at << ": " << dst.GetVal(e);
      } else {
        std::sort(w.begin(), w.end());
        EXPECT_EQ(dst.GetVal(e), w[2]) << at;
      }
    }
  }
}

TEST(OrderStatistics, InfinitiesStandInTheirPlaces) {
  // A position that falls on a value gives it, whatever its neighbour; between a finite
  // value and an infinity lies the infinity, between -1.5e308 and 1.5e308 their mean.
  struct Case {
    std::vector<double> v;
    double prob, want;
  };
  const Case cases[] = {
      {{1, 2, 3, 4, kOrdInf}, 75, 4},           {{1, 2, 3, 4, kOrdInf}, 90, kOrdInf},
      {{1, 2, 3, 4, kOrdInf}, 100, kOrdInf},    {{-kOrdInf, 1, 2}, 25, -kOrdInf},
      {{-kOrdInf, -kOrdInf, 1}, 25, -kOrdInf},  {{-kOrdInf, 1, 2}, 50, 1},
      {{-1.5e308, 1.5e308}, 50, 0},             {{-1.5e308, 1.5e308}, 25, -0.75e308},
  };
  for (const Case& c : cases) {
    TVector x(nullptr);
    qyrtest::SetVec(x, c.v);
    TDataTable t(nullptr);
    OrdFillTable(t, c.v);
    int32_t n = 0;
    const std::string at = std::to_string(c.v.size()) + " values, " + std::to_string(c.prob);
    EXPECT_DOUBLE_EQ(x.Percentile(c.prob, 0, 0), c.want) << "TVector " << at;
    EXPECT_DOUBLE_EQ(t.PercentileOfNumCells(c.prob, 1, 1, 1, t.NrOfRows(), n), c.want) << "TDataTable " << at;
  }
  // Quartiles of 1, 2, +infinity at the positions 1, 2 and 3.
  const std::vector<double> v = {kOrdInf, 1, 2};
  TVector x(nullptr);
  qyrtest::SetVec(x, v);
  TMatrix m(nullptr);
  m.Resize(1, 3);
  for (int32_t i = 1; i <= 3; ++i) m.SetVal(1, i, v[static_cast<std::size_t>(i - 1)]);
  TDataTable t(nullptr);
  OrdFillTable(t, v);
  double q[3][3];
  int32_t n = 0;
  x.Quartiles(0, 0, q[0][0], q[0][1], q[0][2]);
  m.Quartiles(0, 0, 0, 0, q[1][0], q[1][1], q[1][2]);
  t.QuartilesOfNumCells(1, 1, 1, 3, q[2][0], q[2][1], q[2][2], n);
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(q[k][0], 1.0) << k;
    EXPECT_EQ(q[k][1], 2.0) << k;
    EXPECT_EQ(q[k][2], kOrdInf) << k;
  }
  EXPECT_EQ(m.Percentile(100, 0, 0, 0, 0), kOrdInf);
  EXPECT_EQ(m.Percentile(40, 0, 0, 0, 0), 2.0);  // position round(1.2)
}
