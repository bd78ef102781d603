// Statistical tests: critical values, Kolmogorov-Smirnov and Lilliefors distributions,
// Wilcoxon and runs tests, percentiles.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "math/QYR_statis.h"

using namespace qyr;

TEST(DeanDixon, CriticalValuesMatchPublishedRows) {
  // Rows of the published tables of the Dixon ratios (r10, r11, r21, r22).
  struct Row { int n; double v[9]; } rows[] = {
      {3, {0.999, 0.998, 0.994, 0.988, 0.976, 0.941, 0.886, 0.782, 0.501}},
      {4, {0.964, 0.949, 0.921, 0.889, 0.847, 0.766, 0.679, 0.561, 0.324}},
      {7, {0.763, 0.731, 0.681, 0.636, 0.587, 0.507, 0.433, 0.344, 0.184}},
      {8, {0.799, 0.769, 0.724, 0.682, 0.633, 0.554, 0.480, 0.386, 0.211}},
      {11, {0.770, 0.746, 0.708, 0.674, 0.636, 0.575, 0.518, 0.445, 0.304}},
      {14, {0.732, 0.708, 0.672, 0.640, 0.603, 0.546, 0.491, 0.422, 0.287}},
      {30, {0.539, 0.517, 0.484, 0.456, 0.425, 0.376, 0.332, 0.278, 0.179}},
      {50, {0.460, 0.439, 0.410, 0.384, 0.355, 0.312, 0.272, 0.226, 0.143}},
      {100, {0.387, 0.368, 0.341, 0.317, 0.292, 0.253, 0.219, 0.179, 0.111}},
  };
  for (const auto& r : rows)
    for (int l = 0; l < 9; ++l)
      EXPECT_DOUBLE_EQ(DeanDixonCriticalValues(r.n, static_cast<TSignifLevelEx>(l)), r.v[l]) << r.n << " " << l;
  EXPECT_EQ(DeanDixonCriticalValues(2, TSignifLevelEx::Dot050), -1.0);
  EXPECT_EQ(DeanDixonCriticalValues(101, TSignifLevelEx::Dot050), -1.0);
  // Every row falls with the level and every column with n inside one ratio.
  for (int n = 3; n <= 100; ++n)
    for (int l = 1; l < 9; ++l)
      EXPECT_LT(DeanDixonCriticalValues(n, static_cast<TSignifLevelEx>(l)),
                DeanDixonCriticalValues(n, static_cast<TSignifLevelEx>(l - 1))) << n;
  for (int n = 15; n <= 100; ++n)
    EXPECT_LE(DeanDixonCriticalValues(n, TSignifLevelEx::Dot050), DeanDixonCriticalValues(n - 1, TSignifLevelEx::Dot050)) << n;
  EXPECT_DOUBLE_EQ(NumericSigLevel[static_cast<int>(TSignifLevelEx::Dot020)], 0.02);
}

TEST(Grubbs, CriticalValuesMatchPublishedTables) {
  // Published critical values of the Grubbs statistic (two-sided unless marked).
  struct { int n; double alpha; bool two; double want; } cases[] = {
      {3, 0.05, true, 1.1543},  {4, 0.05, true, 1.4812},  {5, 0.05, true, 1.7150},
      {10, 0.05, true, 2.2900}, {20, 0.05, true, 2.7082}, {50, 0.05, true, 3.1282},
      {100, 0.05, true, 3.3841}, {10, 0.01, true, 2.4821}, {3, 0.05, false, 1.1531},
      {10, 0.05, false, 2.1761},
  };
  for (const auto& c : cases) EXPECT_NEAR(GrubbsCriticalValues(c.n, c.alpha, c.two), c.want, 1e-4) << c.n;
  EXPECT_EQ(GrubbsCriticalValues(2, 0.05, true), -1.0);
  EXPECT_EQ(GrubbsCriticalValues(10, 0.0, true), -1.0);
  EXPECT_EQ(GrubbsCriticalValues(10, 1.0, true), -1.0);
}

TEST(KolmogorovSmirnov, PValueAgainstExactDistribution) {
  // P(D >= d), exact rational evaluation of Durbin's matrix formula.
  const double cases[][3] = {
{5, 0.5, 0.112},
    {10, 0.27400000000000002132, 0.3715203845434957247},
    {20, 0.2000000000000000111, 0.35272017362341604739},
    {50, 0.14999999999999999445, 0.19026366518248134174},
    {30, 0.050000000000000002776, 0.99999277964164725993},
    {8, 0.9000000000000000222, 2.0e-8},
  };
  for (const auto& c : cases) EXPECT_NEAR(KSPValue(int(c[0]), c[1]), c[2], 1e-12 + 1e-10 * c[2]) << c[0] << " " << c[1];
  EXPECT_NEAR(KSPValue(100, 0.3), 2.0 * std::exp(-2.047261 * 9.0), 1e-20);
  EXPECT_NEAR(KSPValue(100, 0.3), 1.99e-8, 0.01e-8);
  EXPECT_EQ(KSPValue(12, 0.0), 1.0);
  // One value: D = max(U, 1 - U) >= 0.5, so P(D >= d) is 1 up to 0.5 and 2 (1 - d) above.
  EXPECT_NEAR(KSPValue(1, 0.3), 1.0, 1e-12);
  EXPECT_NEAR(KSPValue(1, 0.8), 0.4, 1e-12);
}

TEST(KolmogorovSmirnov, CriticalValuesAndQuantile) {
  EXPECT_DOUBLE_EQ(KolmogSmir1SampleTestStat(25, TSignifLevel::Dot05), 1.358 / 5.0);
  EXPECT_DOUBLE_EQ(KolmogSmir1SampleTestStat(10, TSignifLevel::Dot01), 0.490);
  EXPECT_EQ(KolmogSmir1SampleTestStat(10, static_cast<TSignifLevel>(7)), -1.0);
  EXPECT_EQ(KolmogSmir1SampleTestStat(0, TSignifLevel::Dot05), -1.0);
  // The quantile solves KSPValue(n, d) = level to 1e-4 and agrees with the table.
  const double alpha[5] = {0.20, 0.15, 0.10, 0.05, 0.01};
  for (int n : {1, 2, 5, 10, 20, 35, 80, 150}) {
    for (int l = 0; l < 5; ++l) {
      auto lv = static_cast<TSignifLevel>(l);
      double d = KSQuantile(n, lv);
      EXPECT_NEAR(KSPValue(n, d), alpha[l], 1.01e-4) << n << " " << l;
      EXPECT_NEAR(d, KolmogSmir1SampleTestStat(n, lv), n <= 20 ? 4e-3 : 0.012) << n << " " << l;
    }
  }
}

TEST(Lilliefors, PValueAndQuantile) {
  EXPECT_EQ(LillieforsPValue(5, 0.3), -1.0);
  EXPECT_EQ(LillieforsPValue(20, 1e-6), 1.0);
  // exp(-7.01256 D^2 (n + 2.78019) + 2.99587 D sqrt(n + 2.78019) - 0.122119 + 0.974598 / sqrt(n)
  // + 1.67997 / n) for n = 20, D = 0.2, evaluated with mpmath.
  EXPECT_NEAR(LillieforsPValue(20, 0.2), 0.0350731894448068684, 1e-15);
  // Beyond 100 values D is scaled to n = 100.
  EXPECT_NEAR(LillieforsPValue(400, 0.05), LillieforsPValue(100, 0.05 * std::pow(4.0, 0.49)), 1e-15);
  // Published critical value for n = 20 at the 5 % level: 0.190 (0.192 by later simulation).
  EXPECT_NEAR(LillieforsQuantile(20, 0.05), 0.191, 0.003);
  EXPECT_NEAR(LillieforsPValue(20, LillieforsQuantile(20, 0.05)), 0.05, 0.005);
}

TEST(Wilcoxon, SignedRankCriticalValues) {
  EXPECT_EQ(WilcoxonSRQuantile(7, 0.05, true), -1);
  EXPECT_EQ(WilcoxonSRQuantile(20, 0.3, true), -1);
  EXPECT_EQ(WilcoxonSRQuantile(20, 0.0001, true), -1);
  // Rows with three points: the parabola passes through them.
  struct { int n; double alpha; int want; } cases[] = {{8, 0.10, 5}, {8, 0.05, 3}, {8, 0.02, 1}};
  for (const auto& c : cases) EXPECT_EQ(WilcoxonSRQuantile(c.n, c.alpha, true), c.want) << c.n << " " << c.alpha;
  // Larger rows: the least-squares parabola in ln(level) through the rows of the exact
  // table (largest T with P(T+ <= T) <= level / 2), solved here by the normal equations.
  struct Row { int n; double T[5]; } rows[] = {{30, {151, 137, 120, 109, 78}}, {100, {2045, 1955, 1850, 1779, 1578}}};
  const double lv[5] = {0.10, 0.05, 0.02, 0.01, 0.001};
  for (const auto& r : rows) {
    double A[3][4] = {};
    for (int i = 0; i < 5; ++i) {
      double L = std::log(lv[i]), b[3] = {1.0, L, L * L};
      for (int a = 0; a < 3; ++a) {
        for (int c = 0; c < 3; ++c) A[a][c] += b[a] * b[c];
        A[a][3] += b[a] * r.T[i];
      }
    }
    for (int k = 0; k < 3; ++k)  // Gauss-Jordan
      for (int a = 0; a < 3; ++a)
        if (a != k) {
          double f = A[a][k] / A[k][k];
          for (int c = 0; c < 4; ++c) A[a][c] -= f * A[k][c];
        }
    for (double alpha : {0.10, 0.05, 0.03, 0.01, 0.002}) {
      double L = std::log(alpha);
      double want = A[0][3] / A[0][0] + A[1][3] / A[1][1] * L + A[2][3] / A[2][2] * L * L;
      EXPECT_EQ(WilcoxonSRQuantile(r.n, alpha, true), std::nearbyint(want)) << r.n << " " << alpha;
    }
  }
  // One-sided alpha equals two-sided 2 alpha.
  EXPECT_EQ(WilcoxonSRQuantile(30, 0.025, false), 137);
  // n = 200: normal approximation, 200*201/4 - 1.959964 sqrt(200*201*401/24) = 8443.696.
  EXPECT_EQ(WilcoxonSRQuantile(200, 0.05, true), 8444);
}

TEST(Wilcoxon, CriticalValuesOfManyDifferencesHoldTheirSize) {
  // Beyond about 92700 differences the critical value leaves the 32-bit range; it used to
  // come back wrapped (326353541 for a million differences at 0.05, a negative number at
  // 0.001).  The normal quantiles are the textbook ones; n (n + 1) / 4 and the deviation
  // are formed in extended precision.
  const long double z05 = -1.959963984540054L, z001 = -3.290526731491926L, z20 = -1.281551565544601L;
  const struct {
    int32_t n;
    double alpha;
    bool twoSided;
    long double z;
  } cases[] = {{1000000, 0.05, true, z05},   {1000000, 0.001, true, z001}, {1000000, 0.025, false, z05},
               {1000000, 0.2, true, z20},    {92700, 0.05, true, z05},      {92800, 0.001, true, z001},
               {100000, 0.0005, false, z001}, {150, 0.05, true, z05}};
  for (const auto& c : cases) {
    const long double n = c.n;
    const long double want =
        std::nearbyint(n * (n + 1) / 4 + c.z * std::sqrt(n * (n + 1) * (2 * n + 1) / 24));
    const int64_t got = WilcoxonSRQuantile(c.n, c.alpha, c.twoSided);
    EXPECT_EQ(static_cast<long double>(got), want) << c.n << " " << c.alpha;
  }
  EXPECT_GT(WilcoxonSRQuantile(1000000, 0.001, true), int64_t{INT32_MAX});
  EXPECT_EQ(WilcoxonSRQuantile(1000001, 0.05, true), -1);
}

namespace {
// P(runs <= r) by enumerating every arrangement of n1 ones and n2 zeros.
double BruteRuns(int n1, int n2, int r) {
  int n = n1 + n2, hit = 0, all = 0;
  for (unsigned m = 0; m < (1u << n); ++m) {
    if (__builtin_popcount(m) != n1) continue;
    int runs = 1;
    for (int i = 1; i < n; ++i) runs += ((m >> i) & 1u) != ((m >> (i - 1)) & 1u);
    ++all;
    hit += runs <= r;
  }
  return double(hit) / all;
}
}  // namespace

TEST(Runs, ExactDistribution) {
  for (auto [n1, n2] : {std::pair{3, 3}, {4, 7}, {6, 5}, {1, 8}, {9, 9}})
    for (int r = 0; r <= n1 + n2; ++r) EXPECT_NEAR(ExactRunsTest(n1, n2, r), BruteRuns(n1, n2, r), 1e-14) << n1 << n2 << r;
  // Sizes whose binomial coefficients exceed 32 bits (the runs test allows 25 + 25).
  EXPECT_NEAR(ExactRunsTest(25, 25, 51), 1.0, 1e-13);
  EXPECT_NEAR(ExactRunsTest(25, 25, 26) + ExactRunsTest(25, 25, 25), 1.0, 1e-13);  // symmetric about 26
  EXPECT_EQ(ExactRunsTest(5, 5, 1), 0.0);
}

TEST(Percentile, CodesAndRange) {
  TDoubleArray d = {9, 1, 8, 2, 7, 3, 6, 4, 5, 0};
  double p = 1.0;
  EXPECT_EQ(PercentileOfArray(d, 101, 5, 2, p), -2);  // prob wins over the index codes
  EXPECT_EQ(p, 0.0);
  EXPECT_EQ(PercentileOfArray(d, 50, 5, 2, p), -3);
  EXPECT_EQ(PercentileOfArray(d, 50, -1, 12, p), -1);
  EXPECT_EQ(PercentileOfArray(d, 50, 0, 10, p), -1);
  EXPECT_EQ(PercentileOfArray(d, 50, 11, 10, p), -3);
  EXPECT_EQ(PercentileOfArray(d, -0.5, 0, 3, p), -2);
  EXPECT_EQ(PercentileOfArray(d, 50, 0, 9, p), 0);
  EXPECT_EQ(p, 5.0);  // position round(0.5 * 10) = 5 of 0..9
  EXPECT_EQ(PercentileOfArray(d, 100, 0, 9, p), 0);
  EXPECT_EQ(p, 9.0);
  EXPECT_EQ(PercentileOfArray(d, 0, 0, 9, p), 0);
  EXPECT_EQ(p, 0.0);
  // A lower index above 0: the range 4..7 only; it used to select from the wrong positions.
  d = {100, 100, 100, 100, 40, 10, 30, 20, -5, -5};
  EXPECT_EQ(PercentileOfArray(d, 0, 4, 7, p), 0);
  EXPECT_EQ(p, 10.0);
  d = {100, 100, 100, 100, 40, 10, 30, 20, -5, -5};
  EXPECT_EQ(PercentileOfArray(d, 50, 4, 7, p), 0);
  EXPECT_EQ(p, 30.0);
  d = {100, 100, 100, 100, 40, 10, 30, 20, -5, -5};
  EXPECT_EQ(PercentileOfArray(d, 100, 4, 7, p), 0);
  EXPECT_EQ(p, 40.0);
  EXPECT_EQ(d[0], 100.0);  // outside the range nothing moves
  EXPECT_EQ(d[9], -5.0);
}

TEST(ShapiroWilk, OrderStatisticIntegrand) {
  // Integrating over x gives the expected order statistics: E[max of 2] = 1/sqrt(pi),
  // E[max of 3] = 3 / (2 sqrt(pi)); the i-th and (n+1-i)-th are opposite.
  auto integ = [](int i, int n) {
    double h = 1e-3, s = 0.0;
    for (double x = -12.0; x < 12.0; x += h) s += ShapiroWilkIntegral(x + 0.5 * h, i, n);
    return s * h;
  };
  EXPECT_NEAR(integ(2, 2), 0.5641895835477563, 1e-9);
  EXPECT_NEAR(integ(3, 3), 0.8462843753216345, 1e-9);
  EXPECT_NEAR(integ(2, 3), 0.0, 1e-12);
  EXPECT_NEAR(integ(1, 10) + integ(10, 10), 0.0, 1e-9);
  EXPECT_EQ(ShapiroWilkIntegral(0.5, 0, 4), 0.0);
  EXPECT_EQ(ShapiroWilkIntegral(0.5, 5, 4), 0.0);
}
