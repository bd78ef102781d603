// Axis scale parameters and 1-2-5 rounding.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>

#include "math/QYR_math1.h"

using namespace qyr;

namespace {
struct ScaleResult {
  long double first, dist;
  Word sub;
};
ScaleResult Scale(int32_t n, long double lo, long double hi) {
  ScaleResult r{-999, -999, 999};
  CalcScalePars(n, lo, hi, r.first, r.dist, r.sub);
  return r;
}

// Walks the ticks as a chart axis does and counts them; fails instead of hanging.
int CountTicks(long double lo, long double hi, const ScaleResult& r, int limit = 100000) {
  if (r.dist == 0) return 0;
  const long double s = hi >= lo ? 1 : -1;
  int n = 0;
  for (long double t = r.first; s * (t - hi) <= 0.001L * std::fabs(r.dist); t += r.dist) {
    if (++n > limit) return -1;
    const long double next = t + r.dist;
    if (next == t) return -2;  // the step does not advance
  }
  return n;
}
}  // namespace

TEST(Math1Scale, CalcScaleParsTable) {
  struct Case { int32_t n; long double lo, hi, first, dist; Word sub; } cases[] = {
      {3, 0, 100, 0, 20, 4},
      {5, 0, 10, 0, 1, 5},        // ratio exactly 2: step 1
      {4, 0, 20, 0, 2, 4},        // ratio exactly 5: step 2
      {10, 0, 1, 0, 0.1L, 5},     // ratio a power of ten
      {4, 0.05L, 0.95L, 0.2L, 0.2L, 4},
      {5, 10, 0, 10, -1, 5},      // reversed: counting downward from the low end
      {5, -7.3L, 12, -6, 2, 4},
      {7, 5, 5, 5, 0, 1},
      {0, 2.5L, 30, 3, 1, 1},
      {0, 2.5L, 8, 3, 1, 5},
      {3, 1000, 4000, 1000, 1000, 5},
      {2, -1e-6L, 1e-6L, -1e-6L, 1e-6L, 5},
      {5, 0, 0.3L, 0, 0.05L, 5},  // ratio 0.06: mantissa 5
      {6, 0, 0.3L, 0, 0.02L, 4},  // ratio 0.05 (5 times a power of ten): step 2
  };
  for (const auto& c : cases) {
    const ScaleResult r = Scale(c.n, c.lo, c.hi);
    const long double tol = 1e-15L * std::fabs(c.dist == 0 ? 1 : c.dist);
    EXPECT_NEAR(static_cast<double>(r.dist), static_cast<double>(c.dist), static_cast<double>(tol))
        << c.n << " " << static_cast<double>(c.lo) << ".." << static_cast<double>(c.hi);
    EXPECT_NEAR(static_cast<double>(r.first), static_cast<double>(c.first), static_cast<double>(tol) + 1e-300)
        << c.n << " " << static_cast<double>(c.lo) << ".." << static_cast<double>(c.hi);
    EXPECT_EQ(r.sub, c.sub) << c.n << " " << static_cast<double>(c.lo) << ".." << static_cast<double>(c.hi);
  }
}

TEST(Math1Scale, StepsAreExactDecimalMultiples) {
  // The step is 1, 2 or 5 times a power of ten, as exactly as extended precision holds it.
  EXPECT_EQ(Scale(5, -7.3L, 12).dist, 2.0L);
  EXPECT_EQ(Scale(3, 0, 100).dist, 20.0L);
  EXPECT_EQ(Scale(3, 0, 3e20L).dist, 1e20L);
  EXPECT_EQ(Scale(4, 0, 0.95L).dist, 0.2L);
}

TEST(Math1Scale, ReversedRangeWithoutIntervalCountCountsDownward) {
  // With no interval count a reversed range still gets a step in its own direction and a
  // first tick at or below the low end.
  const ScaleResult r = Scale(0, 10.5L, 2);
  EXPECT_EQ(r.dist, -1.0L);
  EXPECT_EQ(r.first, 10.0L);
  EXPECT_EQ(r.sub, 5);
  EXPECT_EQ(CountTicks(10.5L, 2, r), 9);  // 10, 9, ..., 2
  const ScaleResult r2 = Scale(0, -2.5L, -30);
  EXPECT_EQ(r2.dist, -1.0L);
  EXPECT_EQ(r2.first, -3.0L);
  EXPECT_EQ(r2.sub, 1);
}

TEST(Math1Scale, EveryTickLoopEnds) {
  struct Case { int32_t n; long double lo, hi; } cases[] = {
      {5, 1e30L, 1e30L + 1e18L},                 // tiny span far from zero
      {10, 1e18L, std::nextafter(1e18L, 2e18L)},  // a span of one unit in the last place
      {0, 1e25L, 1e25L + 1e7L},                  // step 1 cannot advance at this magnitude
      {0, -1e25L, -1e25L - 1e7L},
      {4, -1e300L, 1e300L},
      {3, 1e-300L, 3e-300L},
      {-4, 0, 10},                                // a negative count is taken as its magnitude
      {1000, 0, 1},
      {5, 100, -100},
      {5, 1e4000L, 2e4000L},
  };
  for (const auto& c : cases) {
    const ScaleResult r = Scale(c.n, c.lo, c.hi);
    ASSERT_NE(r.dist, 0.0L);
    EXPECT_TRUE(std::isfinite(r.first));
    EXPECT_EQ(std::signbit(r.dist), c.hi < c.lo) << static_cast<double>(c.lo);
    // The step advances from the first tick, and the loop ends within the range.
    EXPECT_NE(r.first + r.dist, r.first);
    // (A range narrower than the step may hold no tick at all.)
    const int ticks = CountTicks(c.lo, c.hi, r);
    EXPECT_GE(ticks, 0) << c.n << " " << static_cast<double>(c.lo);
    // The first tick lies at or beyond the low end (within 0.1 % of a step).
    const long double dir = c.hi > c.lo ? 1 : -1;
    EXPECT_LE(dir * (c.lo - r.first), 0.001L * std::fabs(r.dist)) << static_cast<double>(c.lo);
  }
  EXPECT_EQ(Scale(-4, 0, 10).dist, Scale(4, 0, 10).dist);
}

TEST(Math1Scale, NoNumbersGiveNoTicks) {
  const long double inf = std::numeric_limits<long double>::infinity();
  const long double nan = std::numeric_limits<long double>::quiet_NaN();
  EXPECT_EQ(Scale(5, 0, inf).dist, 0.0L);
  EXPECT_EQ(Scale(5, nan, 1).dist, 0.0L);
  EXPECT_EQ(Scale(5, -LDBL_MAX, LDBL_MAX).dist, 0.0L);  // the span itself overflows
}

TEST(Math1Scale, Round125) {
  struct Case { double x, r; } cases[] = {{0.14, 0.1}, {0.16, 0.2}, {2.9, 2},   {3.1, 5},     {7.9, 5},
                                         {9, 10},     {-3.1, -5},  {1000, 1000}, {0, 0},      {1e-5, 1e-5},
                                         {1.49, 1}, {250, 200},  {-9e20, -1e21}};
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(Round125(c.x), c.r) << c.x;
}

TEST(Math1Scale, RoundPosAndNeg125) {
  struct Case { double x, pos, neg; } cases[] = {
      {1.01, 2, 1}, {3.3, 5, 2},   {-3, -2, -5}, {1.99, 2, 1},  {-1.01, -1, -2}, {5.5, 10, 5},
      {100, 100, 100}, {0, 0, 0},  {7e-7, 1e-6, 5e-7}, {1e-3, 1e-3, 1e-3}};
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(RoundPos125(c.x), c.pos) << c.x;
    EXPECT_DOUBLE_EQ(RoundNeg125(c.x), c.neg) << c.x;
  }
}
