// TCurveFit: sums, statistics, straight line, parabola, polynomials, circle, linearised
// fits and splines.  Reference values computed with mpmath at 40 digits from the normal
// equations and the algebraic (Kasa) circle fit (tests/data/math/stat_reference_fits.py).
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <functional>
#include <limits>
#include <cmath>
#include <string>
#include <unistd.h>
#include <vector>

#include "math/QYR_math2.h"
#include "math/QYR_vector.h"
#include "platform/Classes.h"

using namespace qyr;

namespace {
const std::vector<double> kXs = {0.0, 0.5, 1.1, 1.9, 2.4, 3.3, 4.0, 4.2, 5.5, 6.1};
const std::vector<double> kYs = {1.2, 0.8, 1.9, 3.7, 3.1, 6.8, 9.5, 10.1, 19.8, 24.0};

void Enter(TCurveFit& f, const std::vector<double>& x, const std::vector<double>& y) {
  for (std::size_t i = 0; i < x.size(); ++i) f.EnterStatValue(x[i], y[i]);
}

std::vector<long double> Sums(const TCurveFit& f) {
  return {f.sumx, f.sumy, f.sumxq, f.sumyq, f.sumDiff, f.SumDiffq, f.sumxy, f.sumx2y, f.sumxy2, f.sumx3, f.sumy3,
          f.sumx4, f.sumy4, f.sum1byy, f.sum1byxy, f.sum1byyq, f.sumxbyy, f.sumybyx, f.sum1byx, f.sum1byxq,
          f.sumlnx, f.sumlnxlny, f.sumlnxq, f.sumylny, f.sumylnx, f.sumxlnx, f.sumlnxbyy, f.sumlnybyx, f.sumlny,
          f.sumlnyq, f.sumxlny, f.sumxqlny, f.sumyqlnx};
}
}  // namespace

TEST(CurveFit, StatisticsAndStraightLine) {
  TCurveFit f(nullptr);
  f.EnterStatValue(1, 2);
  f.EnterStatValue(2, 4);
  int32_t n;
  double mx, my, sx, sy, md, sd, r;
  f.CalcStatistics(n, mx, my, sx, sy, md, sd, r);
  EXPECT_EQ(n, 2);
  EXPECT_EQ(sx, 0.0);  // fewer than three points
  EXPECT_EQ(r, 0.0);
  EXPECT_DOUBLE_EQ(mx, 1.5);
  EXPECT_EQ(f.EnterStatValue(3, 6), 3);
  f.CalcStatistics(n, mx, my, sx, sy, md, sd, r);
  EXPECT_DOUBLE_EQ(sx, 1.0);
  EXPECT_DOUBLE_EQ(sy, 2.0);
  EXPECT_DOUBLE_EQ(md, -2.0);
  EXPECT_DOUBLE_EQ(r, 1.0);
  double k, d, q;
  f.CalcLinFit(k, d, q);
  EXPECT_DOUBLE_EQ(k, 2.0);
  EXPECT_NEAR(d, 0.0, 1e-15);
  EXPECT_DOUBLE_EQ(q, 1.0);
  EXPECT_EQ(f.MinX(), 1.0);
  EXPECT_EQ(f.MaxY(), 6.0);
  EXPECT_EQ(f.DataY(3), 6.0);
  EXPECT_EQ(f.DataY(4), 0.0);
  EXPECT_EQ(f.DataX(0), 0.0);
  // against the normal equations
  TCurveFit g(nullptr);
  Enter(g, kXs, kYs);
  g.CalcLinFit(k, d, q);
  EXPECT_NEAR(d, -2.4337345041322314911, 1e-12);
  EXPECT_NEAR(k, 3.6288739669421488578, 1e-12);
  EXPECT_NEAR(q, g.GetRxy() * g.GetRxy(), 1e-12);
  // all x equal: nothing to fit
  TCurveFit h(nullptr);
  Enter(h, {2, 2, 2}, {1, 5, 3});
  h.CalcLinFit(k, d, q);
  EXPECT_EQ(k, 0.0);
  EXPECT_EQ(d, 0.0);
  EXPECT_EQ(q, 0.0);
  TCurveFit e(nullptr);
  e.EnterStatValue(1, 1);
  try {
    e.CalcLinFit(k, d, q);
    ADD_FAILURE();
  } catch (const EQYRMath2Error& x) {
    EXPECT_EQ(x.Message(), "CalcLinFit: not enough data points");
  }
}

TEST(CurveFit, ParabolaPolynomialsAndAnova) {
  TCurveFit f(nullptr);
  Enter(f, {-1, 0, 1, 2}, {1, 0, 1, 4});
  double k0, k1, k2, q;
  f.CalcParabolFit(k0, k1, k2, q);
  EXPECT_NEAR(k0, 0.0, 1e-14);
  EXPECT_NEAR(k1, 0.0, 1e-14);
  EXPECT_NEAR(k2, 1.0, 1e-14);
  EXPECT_NEAR(q, 1.0, 1e-14);
  TCurveFit two(nullptr);
  Enter(two, {1, 2}, {1, 2});
  EXPECT_THROW(two.CalcParabolFit(k0, k1, k2, q), EQYRMath2Error);

  TCurveFit g(nullptr);
  Enter(g, kXs, kYs);
  const double c3[] = {1.0380994977120013706, 0.34009458168777643157, 0.20844108625524929316,
                       0.059464526971204972398};
  std::array<double, 4> k{};
  bool ns = true;
  ASSERT_TRUE(g.CalcPolyFit(3, k, q, ns));
  EXPECT_FALSE(ns);
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(k[static_cast<std::size_t>(i)], c3[i], 1e-11) << i;
  EXPECT_NEAR(q, 0.9957390111327680137, 1e-13);
  // centred: the same polynomial, written in powers of (x - XShift)
  double shift = 0.0;
  ASSERT_TRUE(g.CalcCenteredPolyFit(3, k, shift, q, ns));
  EXPECT_NEAR(shift, 2.9, 1e-14);  // mean of x
  for (double x : {-1.0, 0.7, 3.0, 6.5}) {
    double u = x - shift;
    double want = c3[0] + x * (c3[1] + x * (c3[2] + x * c3[3]));
    EXPECT_NEAR(k[0] + u * (k[1] + u * (k[2] + u * k[3])), want, 1e-10) << x;
  }
  EXPECT_NEAR(q, 0.9957390111327680137, 1e-12);
  shift = 1.0;  // a given shift is kept
  ASSERT_TRUE(g.CalcCenteredPolyFit(2, k, shift, q, ns));
  EXPECT_EQ(shift, 1.0);
  std::array<double, 2> small{};
  EXPECT_THROW(g.CalcPolyFit(3, small, q, ns), EQYRMath2Error);

  // analysis of variance of perfect predictions
  TCurveFit a(nullptr);
  Enter(a, {1, 2, 3, 4}, {1, 2, 3, 4});
  int32_t dfreg, dfres, dftot;
  double SSE, SSR, SST, MSE, MSR, F;
  a.CalcAnovaReg(1, true, dfreg, dfres, dftot, SSE, SSR, SST, MSE, MSR, F);
  EXPECT_EQ(dfreg, 1);
  EXPECT_EQ(dfres, 2);
  EXPECT_EQ(dftot, 3);
  EXPECT_EQ(SSE, 0.0);
  EXPECT_EQ(MSE, 0.0);
  EXPECT_DOUBLE_EQ(SSR, 5.0);
  EXPECT_DOUBLE_EQ(SST, 5.0);
  EXPECT_EQ(F, 1e10);
  a.CalcAnovaReg(3, true, dfreg, dfres, dftot, SSE, SSR, SST, MSE, MSR, F);  // dfres = 0
  EXPECT_EQ(MSE, 0.0);
}

TEST(CurveFit, CircleFit) {
  TCurveFit f(nullptr);
  for (double a : {0.0, 1.0, 2.0, 3.5, 5.0}) f.EnterStatValue(2 + 5 * std::cos(a), 3 + 5 * std::sin(a));
  double r, dx, dy;
  f.CalcCircleFit(r, dx, dy);
  EXPECT_NEAR(dx, 2.0, 1e-12);
  EXPECT_NEAR(dy, 3.0, 1e-12);
  EXPECT_NEAR(r, 5.0, 1e-12);
  // scattered points against the algebraic least-squares fit
  TCurveFit g(nullptr);
  Enter(g, {7.1, 4.0, -1.2, -2.9, 0.4, 5.8, 3.3}, {3.2, 7.9, 6.6, 1.1, -1.8, -0.7, -2.1});
  g.CalcCircleFit(r, dx, dy);
  EXPECT_NEAR(dx, 2.0879189304559609068, 1e-12);
  EXPECT_NEAR(dy, 2.9307705546307170241, 1e-12);
  EXPECT_NEAR(r, 5.1411024675337119141, 1e-12);
  TCurveFit c(nullptr);
  Enter(c, {1, 2, 3}, {1, 2, 3});
  try {
    c.CalcCircleFit(r, dx, dy);
    ADD_FAILURE();
  } catch (const EQYRMath2Error& e) {
    EXPECT_EQ(e.Message(), "CalcCircleFit: radius is infinite");
  }
  TCurveFit t(nullptr);
  Enter(t, {1, 2}, {1, 0});
  EXPECT_THROW(t.CalcCircleFit(r, dx, dy), EQYRMath2Error);
}

TEST(CurveFit, RemoveFlipAndGrowth) {
  TCurveFit f(nullptr), ref(nullptr);
  for (int i = 1; i <= 600; ++i) {
    double x = 0.01 * i + 0.5, y = std::sin(0.1 * i) + 2.0;
    f.EnterStatValue(x, y);
    if (i != 300) ref.EnterStatValue(x, y);
  }
  double x301 = f.DataX(301), y600 = f.DataY(600);
  f.RemoveStatValue(300);
  EXPECT_EQ(f.NumData(), 599);
  EXPECT_EQ(f.DataX(300), x301);
  EXPECT_EQ(f.DataY(599), y600);
  std::vector<long double> a = Sums(f), b = Sums(ref);
  for (std::size_t i = 0; i < a.size(); ++i) EXPECT_NEAR(static_cast<double>(a[i]), static_cast<double>(b[i]), 1e-9 * (1 + std::fabs(static_cast<double>(b[i])))) << i;
  f.RemoveStatValue(0);
  f.RemoveStatValue(700);
  EXPECT_EQ(f.NumData(), 599);

  // flipping twice restores everything; the indicators follow the sums
  TCurveFit g(nullptr);
  Enter(g, {-1, 2, 3}, {4, 5, 7});
  std::vector<long double> before = Sums(g);
  g.FlipXY();
  EXPECT_EQ(g.DataX(1), 4.0);
  EXPECT_EQ(g.MinY(), -1.0);
  EXPECT_TRUE(g.ErrIndic().Contains(TCurveFitError::cfeYLE0));
  EXPECT_FALSE(g.ErrIndic().Contains(TCurveFitError::cfeXLE0));
  double k0, k1, q;
  g.CalcLogFit(k0, k1, q);  // ln of the new x values (4, 5, 7) are all in the sums
  EXPECT_THROW(g.CalcExponentialFit(k0, k1, q), EQYRMath2Error);
  g.FlipXY();
  EXPECT_EQ(Sums(g), before);
  EXPECT_EQ(g.DataX(1), -1.0);
  EXPECT_TRUE(g.ErrIndic().Contains(TCurveFitError::cfeXLE0));

  // more than the first 1000 rows
  TCurveFit big(nullptr);
  for (int i = 1; i <= 2500; ++i) big.EnterStatValue(i, -i);
  EXPECT_EQ(big.DataX(2500), 2500.0);
  EXPECT_EQ(big.DataY(1001), -1001.0);
  big.Init();
  EXPECT_EQ(big.NumData(), 0);
  EXPECT_EQ(big.sumx, 0.0L);
  EXPECT_EQ(big.DataX(1), 0.0);
}

TEST(CurveFit, ShapeStatisticsAndQuartiles) {
  TCurveFit f(nullptr);
  Enter(f, kXs, kYs);
  TVector v(nullptr);
  v.Resize(10);
  for (int i = 1; i <= 10; ++i) v.SetVal(i, kYs[static_cast<std::size_t>(i - 1)]);
  double s, k;
  v.SkewKurtSample(1, 10, s, k);
  EXPECT_DOUBLE_EQ(f.SkewnessY(), s);
  EXPECT_NEAR(f.KurtosisY(), k, 1e-12);
  double q1, q2, q3, r1, r2, r3;
  ASSERT_TRUE(f.QuartilesY(q1, q2, q3));
  v.Quartiles(1, 10, r1, r2, r3);
  EXPECT_EQ(q2, r2);
  TCurveFit e(nullptr);
  EXPECT_FALSE(e.QuartilesX(q1, q2, q3));
  EXPECT_EQ(e.MeanX(), 0.0);
}

TEST(CurveFit, LinearisedFitsRecoverExactModels) {
  struct Case {
    const char* name;
    double (*model)(double);
    void (TCurveFit::*fit)(double&, double&, double&) const;
    double k0, k1;
  } cases[] = {
      {"exp", [](double x) { return 2.5 * std::exp(0.3 * x); }, &TCurveFit::CalcExponentialFit, 2.5, 0.3},
      {"log", [](double x) { return 1.5 + 2.0 * std::log(x); }, &TCurveFit::CalcLogFit, 1.5, 2.0},
      {"power", [](double x) { return 3.0 * std::pow(x, 1.7); }, &TCurveFit::CalcPowerFit, 3.0, 1.7},
      {"recilin", [](double x) { return 1.0 / (0.5 + 0.25 * x); }, &TCurveFit::CalcReciLinFit, 0.5, 0.25},
      {"recilog", [](double x) { return 1.0 / (2.0 + 0.5 * std::log(x)); }, &TCurveFit::CalcReciLogFit, 2.0, 0.5},
      {"hyperbol", [](double x) { return 4.0 - 3.0 / x; }, &TCurveFit::CalcHyperbolFit, 4.0, -3.0},
      {"recihyp", [](double x) { return x / (0.2 * x + 1.5); }, &TCurveFit::CalcReciHyperbolFit, 0.2, 1.5},
  };
  for (const auto& c : cases) {
    TCurveFit f(nullptr);
    for (double x = 0.5; x < 6.0; x += 0.5) f.EnterStatValue(x, c.model(x));
    double k0, k1, q;
    (f.*c.fit)(k0, k1, q);
    EXPECT_NEAR(k0, c.k0, 1e-10) << c.name;
    EXPECT_NEAR(k1, c.k1, 1e-10) << c.name;
    EXPECT_NEAR(q, 1.0, 1e-12) << c.name;
  }
  TCurveFit g(nullptr);
  for (double x = -2.0; x <= 4.0; x += 0.5) g.EnterStatValue(x, 7.0 * std::exp(-(x - 1.2) * (x - 1.2) / (2 * 0.8 * 0.8)));
  double k0, k1, k2, q;
  g.CalcGaussFit(k0, k1, k2, q);
  EXPECT_NEAR(k0, 7.0, 1e-9);
  EXPECT_NEAR(k1, 1.2, 1e-10);
  EXPECT_NEAR(k2, 0.8, 1e-10);
  TCurveFit h(nullptr);
  for (double x = 0.5; x <= 5.0; x += 0.25) h.EnterStatValue(x, 2.0 * std::pow(1.3, x) * std::pow(x, -0.6));
  h.CalcHoerlFit(k0, k1, k2, q);
  EXPECT_NEAR(k0, 2.0, 1e-10);
  EXPECT_NEAR(k1, 1.3, 1e-10);
  EXPECT_NEAR(k2, -0.6, 1e-10);
  EXPECT_NEAR(q, 1.0, 1e-12);
  // points kept out of the sums make the fits refuse
  TCurveFit z(nullptr);
  Enter(z, {0, 1, 2}, {1, -1, 2});
  EXPECT_THROW(z.CalcLogFit(k0, k1, q), EQYRMath2Error);
  EXPECT_THROW(z.CalcPowerFit(k0, k1, q), EQYRMath2Error);
  EXPECT_THROW(z.CalcHyperbolFit(k0, k1, q), EQYRMath2Error);
  EXPECT_THROW(z.CalcGaussFit(k0, k1, k2, q), EQYRMath2Error);
  // each refusal names its fit and leaves the outputs at 0
  struct Refusal {
    void (TCurveFit::*fit)(double&, double&, double&) const;
    const char* message;
  } refusals[] = {
      {&TCurveFit::CalcExponentialFit, "CalcExponentialFit: y values must be positive"},
      {&TCurveFit::CalcLogFit, "CalcLogFit: x values must be positive"},
      {&TCurveFit::CalcPowerFit, "CalcPowerFit: x and y values must be positive"},
      {&TCurveFit::CalcReciLogFit, "CalcReciLogFit: x values must be positive and y values not 0"},
      {&TCurveFit::CalcHyperbolFit, "CalcHyperbolFit: x values must not be 0"},
      {&TCurveFit::CalcReciHyperbolFit, "CalcReciHyperbolFit: x and y values must not be 0"},
  };
  for (const auto& r : refusals) {
    k0 = k1 = q = 9.0;
    try {
      (z.*r.fit)(k0, k1, q);
      ADD_FAILURE() << r.message;
    } catch (const EQYRMath2Error& e) {
      EXPECT_EQ(e.Message(), r.message);
    }
    EXPECT_EQ(k0, 0.0);
    EXPECT_EQ(k1, 0.0);
    EXPECT_EQ(q, 0.0);
  }
  TCurveFit y0(nullptr);
  Enter(y0, {1, 2, 3}, {1, 0, 2});
  EXPECT_THROW(y0.CalcReciLinFit(k0, k1, q), EQYRMath2Error);
  // data that do not determine a line: the routine's name in the message
  TCurveFit same(nullptr);
  Enter(same, {2, 2, 2}, {1, 3, 5});
  try {
    same.CalcLogFit(k0, k1, q);
    ADD_FAILURE();
  } catch (const EQYRMath2Error& e) {
    EXPECT_EQ(e.Message(), "CalcLogFit: the data do not determine the fit");
  }
  TCurveFit u(nullptr);
  Enter(u, {1, 2, 3}, {std::exp(1.0), std::exp(4.0), std::exp(9.0)});  // ln y convex: no bell
  EXPECT_THROW(u.CalcGaussFit(k0, k1, k2, q), EQYRMath2Error);
}

TEST(CurveFit, Splines) {
  // A clamped spline reproduces a cubic; a natural one passes through its knots.
  auto f3 = [](double x) { return x * x * x - 2 * x + 1; };
  TCurveFit f(nullptr);
  for (double x : {-2.0, -1.0, 0.5, 1.0, 2.5, 3.0}) f.EnterStatValue(x, f3(x));
  f.SetSplineNatural1(false);
  f.SetSplineNaturalN(false);
  f.SetSplineDerivY1(3 * 4 - 2);
  f.SetSplineDerivYN(3 * 9 - 2);
  for (double x : {-1.7, 0.0, 0.8, 2.2, 3.0}) EXPECT_NEAR(f.CubicSpline(x), f3(x), 1e-12) << x;
  f.SetSplineNatural1(true);
  EXPECT_NEAR(f.CubicSpline(0.5), f3(0.5), 1e-14);
  EXPECT_GT(std::fabs(f.CubicSpline(-1.5) - f3(-1.5)), 1e-3);  // the natural end differs
  f.EnterStatValue(0.5, f3(0.5) + 2.0);  // equal x values are averaged
  EXPECT_NEAR(f.CubicSpline(0.5), f3(0.5) + 1.0, 1e-14);
  TCurveFit one(nullptr);
  one.EnterStatValue(1, 1);
  EXPECT_THROW(one.CubicSpline(1.0), EQYRMath2Error);
  // A knot needs a place on the axis: an x that is NaN or infinite is refused.
  for (double bad : {std::numeric_limits<double>::quiet_NaN(), -HUGE_VAL}) {
    TCurveFit h(nullptr);
    Enter(h, {0.0, 1.0, bad, 3.0}, {1.0, 2.0, 0.0, 4.0});
    double q = 0.0;
    bool ok = true;
    EXPECT_THROW(h.CubicSpline(1.5), EQYRMath2Error);
    EXPECT_THROW(h.SmoothedSpline(1.5, q, ok), EQYRMath2Error);
  }

  // smoothing spline: 0 interpolates, a factor near 1 approaches the regression line
  TCurveFit g(nullptr);
  Enter(g, kXs, kYs);
  double fq;
  bool valid;
  g.SetSplineSmoothingFactor(0.0);
  for (std::size_t i = 0; i < kXs.size(); ++i) EXPECT_NEAR(g.SmoothedSpline(kXs[i], fq, valid), kYs[i], 1e-9);
  EXPECT_TRUE(valid);
  EXPECT_NEAR(fq, 1.0, 1e-12);
  g.SetSplineSmoothingFactor(0.999999);
  double k, d, lq;
  g.CalcLinFit(k, d, lq);
  for (double x : {0.0, 2.0, 6.1}) EXPECT_NEAR(g.SmoothedSpline(x, fq, valid), k * x + d, 1e-3) << x;
  EXPECT_NEAR(fq, lq, 1e-4);
  g.SetSplineSmoothingFactor(0.5);
  g.SmoothedSpline(1.0, fq, valid);
  EXPECT_GT(fq, lq);
  EXPECT_LT(fq, 1.0);
  TCurveFit two(nullptr);
  Enter(two, {1, 2}, {1, 2});
  EXPECT_EQ(two.SmoothedSpline(1.5, fq, valid), 0.0);
  EXPECT_FALSE(valid);
  std::vector<double> x = {1, 2, 3}, y = {1, 0, 1}, w = {1, 1, 1}, a(3), b(3), c(3), dd(3);
  EXPECT_THROW(PenalizedCubicSpline(0, 1, 0.0, x, y, w, a, b, c, dd), EQYRMath2Error);
  EXPECT_THROW(PenalizedCubicSpline(0, 3, 0.0, x, y, w, a, b, c, dd), EQYRMath2Error);
  w[1] = 0.0;
  EXPECT_THROW(PenalizedCubicSpline(0, 2, 0.0, x, y, w, a, b, c, dd), EQYRMath2Error);
  w[1] = 1.0;
  x[2] = 2.0;
  EXPECT_THROW(PenalizedCubicSpline(0, 2, 0.0, x, y, w, a, b, c, dd), EQYRMath2Error);
}

TEST(CurveFitRanks, KendallKruskalSpearman) {
  struct Case { std::vector<double> x, y; double tau, rho; } cases[] = {
      {{1, 2, 3}, {1, 2, 3}, 1.0, 1.0},
      {{1, 2, 3}, {3, 2, 1}, -1.0, -1.0},
      {{1, 1, 2}, {1, 2, 3}, 2.0 / std::sqrt(6.0), 0.8660254037844386},
  };
  for (const auto& c : cases) {
    TCurveFit f(nullptr);
    Enter(f, c.x, c.y);
    double p;
    EXPECT_NEAR(f.KendallsTau(p), c.tau, 1e-15);
    EXPECT_NEAR(f.SpearmanRankCorr(), c.rho, 1e-15);
  }
  TCurveFit g(nullptr);
  Enter(g, {1, 2, 3}, {1, 2, 3});
  EXPECT_EQ(g.KruskalGamma(), 1.0);
  // Ties in both variables.  Reference: tau-b = (C - D) / sqrt((n0 - n1)(n0 - n2)),
  // Spearman = Pearson correlation of the mid-ranks, p = erfc(|z| / sqrt 2) with
  // z = tau / sqrt((4n + 10) / (9n(n - 1))), all from their standard definitions.
  TCurveFit h(nullptr);
  Enter(h, {3.1, 1.2, 4.4, 1.2, 5.0, 2.7, 3.1, 6.3, 0.4, 2.7, 3.1, 5.9},
        {2.0, 1.1, 3.9, 0.7, 4.4, 2.0, 2.5, 5.1, 1.8, 2.0, 3.3, 4.4});
  double p;
  EXPECT_NEAR(h.KendallsTau(p), 0.8780778006580402, 1e-14);
  EXPECT_NEAR(p, 7.067730597435444e-05, 2e-7);  // ErfApprox is good to about 1.2e-7
  EXPECT_NEAR(h.KruskalGamma(), (56.0 - 2.0) / (56.0 + 2.0), 1e-15);  // 56 concordant, 2 discordant
  EXPECT_NEAR(h.SpearmanRankCorr(), 0.9554382380568773, 1e-14);
  // the counts follow changes of the points
  h.RemoveStatValue(12);
  h.EnterStatValue(5.9, -10.0);
  EXPECT_LT(h.KruskalGamma(), 54.0 / 58.0);
  // every pair tied
  TCurveFit t(nullptr);
  Enter(t, {2, 2, 2}, {1, 1, 1});
  EXPECT_EQ(t.KendallsTau(p), 0.0);
  EXPECT_EQ(p, 0.0);
  EXPECT_EQ(t.KruskalGamma(), 0.0);
  EXPECT_EQ(t.SpearmanRankCorr(), 0.0);
  TCurveFit two(nullptr);
  Enter(two, {1, 2}, {2, 1});
  EXPECT_EQ(two.SpearmanRankCorr(), 0.0);
}

TEST(CurveFitRanks, OrderAloneCountsAndNaNGivesNaN) {
  // The rank statistics depend on the order of the values alone: values times 1e-200
  // (whose differences' products underflow), times 1e200, and with the largest and
  // smallest values made infinite (equal infinities tied) give what the values give,
  // with few points (every pair compared) and with many (sorting and merge counting).
  for (int n : {12, 90}) {
    std::vector<double> x, y;
    for (int i = 0; i < n; ++i) {
      x.push_back((i * 37) % 11);  // ties among the x
      y.push_back((i * 53) % 17 + 0.5 * ((i * 37) % 11));
    }
    const auto stats = [](const std::vector<double>& a, const std::vector<double>& b) {
      TCurveFit f(nullptr);
      Enter(f, a, b);
      double p = 0;
      const double tau = f.KendallsTau(p);
      return std::array<double, 4>{tau, p, f.KruskalGamma(), f.SpearmanRankCorr()};
    };
    const std::array<double, 4> want = stats(x, y);
    const double inf = std::numeric_limits<double>::infinity();
    const auto mapped = [](std::vector<double> v, const std::function<double(double)>& m) {
      for (double& e : v) e = m(e);
      return v;
    };
    // Each case: the maps of x and of y, and those of the values whose order they keep.
    struct TMapCase {
      const char* what;
      std::function<double(double)> mx, my, rx, ry;
    };
    const auto same = [](double v) { return v; };
    const TMapCase cases[] = {
        {"times 1e-200", [](double v) { return v * 1e-200; }, [](double v) { return v * 1e-200; }, same, same},
        {"times 1e200", [](double v) { return v * 1e200; }, [](double v) { return v * 1e200; }, same, same},
        {"ends infinite", [inf](double v) { return v >= 10 ? inf : v <= 0 ? -inf : v; },
         [inf](double v) { return v >= 18 ? inf : v; }, same, [](double v) { return v >= 18 ? 18.0 : v; }},
    };
    for (const TMapCase& c : cases) {
      const std::array<double, 4> got = stats(mapped(x, c.mx), mapped(y, c.my));
      const std::array<double, 4> ref = stats(mapped(x, c.rx), mapped(y, c.ry));
      for (int k = 0; k < 4; ++k) EXPECT_EQ(got[k], ref[k]) << c.what << ", n " << n << ", statistic " << k;
    }
    // A NaN among the x or the y: every rank statistic is NaN; the point removed, the
    // others give what they gave.
    for (bool inX : {true, false}) {
      TCurveFit f(nullptr);
      Enter(f, x, y);
      f.EnterStatValue(inX ? std::numeric_limits<double>::quiet_NaN() : 3.0,
                       inX ? 3.0 : std::numeric_limits<double>::quiet_NaN());
      double p = 0;
      const double tau = f.KendallsTau(p);
      for (double v : {tau, p, f.KruskalGamma(), f.SpearmanRankCorr()})
        EXPECT_TRUE(std::isnan(v)) << "n " << n << (inX ? " x" : " y") << ": " << v;
      f.RemoveStatValue(f.NumData());
      EXPECT_EQ(f.KendallsTau(p), want[0]);
      EXPECT_EQ(f.SpearmanRankCorr(), want[3]);
    }
  }
  // So also of two points, whose statistics are otherwise 0.
  TCurveFit two(nullptr);
  Enter(two, {1, std::numeric_limits<double>::quiet_NaN()}, {2, 1});
  double p = 0;
  const double tau = two.KendallsTau(p);
  for (double v : {tau, p, two.KruskalGamma(), two.SpearmanRankCorr()}) EXPECT_TRUE(std::isnan(v)) << v;
}

TEST(CurveFitRanks, CircularMeans) {
  TCurveFit f(nullptr);
  Enter(f, {350, 10}, {90, 180});
  double m = f.MeanAngleX();
  EXPECT_TRUE(std::fabs(m) < 1e-12 || std::fabs(m - 360.0) < 1e-12) << m;
  EXPECT_NEAR(f.MeanAngleY(), 135.0, 1e-12);
  struct { std::vector<double> a; double want; } cases[] = {
      {{10, 20, 30}, 20.0}, {{170, 200}, 185.0}, {{260, 300}, 280.0}, {{-30, -10}, 340.0}, {{90, 90}, 90.0}};
  for (const auto& c : cases) {
    TCurveFit g(nullptr);
    Enter(g, c.a, c.a);
    EXPECT_NEAR(g.CalcMeanDegrees(1), c.want, 1e-12) << c.want;
  }
  TCurveFit e(nullptr);
  EXPECT_THROW(e.MeanAngleX(), EQYRMath2Error);
  Enter(e, {0, 180}, {0, 0});
  EXPECT_THROW(e.MeanAngleX(), EQYRMath2Error);
  EXPECT_THROW(e.CalcMeanDegrees(3), EQYRMath2Error);
}

TEST(CurveFitAsc, Export) {
  auto dir = std::filesystem::temp_directory_path() / (std::string("qyr_stat_asc_export") + "_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::string f = (dir / "pts.asc").string();
  TCurveFit c(nullptr);
  Enter(c, {1, -2.5, 3.14159}, {2, 0.125, 1e5});  // 0.125 rounds half to even
  EXPECT_EQ(c.ExportAsASC(f, "", 2), "");
  std::string text = ReadWholeFile(f);
  EXPECT_EQ(text, "Exported by QYR TCurveFit component: " + f + "\r\n" +
                      "2\t;nr. of columns\r\n3\t;nr. of rows\r\nFALSE TRUE FALSE\t;row attributes, column names, row "
                      "names\r\nx   y\r\n1.00\t2.00\r\n-2.50\t0.12\r\n3.14\t100000.00\r\n");
  // a comment with line ends stays on the title line
  EXPECT_EQ(c.ExportAsASC(f, "first\nsecond\rthird", 1), "");
  text = ReadWholeFile(f);
  EXPECT_EQ(text.substr(0, text.find("\r\n")), "first second third");
  // a file that cannot be created: the message, nothing raised
  std::string msg = c.ExportAsASC((dir / "no_such_dir" / "x.asc").string(), "t", 2);
  EXPECT_FALSE(msg.empty());
  std::filesystem::remove_all(dir);
}

TEST(CurveFit, PolyFitStopsWhenAborted) {
  TCurveFit g(nullptr);
  Enter(g, kXs, kYs);
  std::array<double, 4> k{};
  double q;
  bool ns;
  AbortMathProc = true;  // a flag left set by an earlier run is cleared at the start
  EXPECT_TRUE(g.CalcPolyFit(3, k, q, ns));
  static int ticks = 0;
  ticks = 0;
  MathFeedBackProc = [](double) {
    ++ticks;
    AbortMathProc = true;  // the host asks to stop during the decomposition
  };
  EXPECT_FALSE(g.CalcPolyFit(3, k, q, ns));
  double shift = 0.0;
  EXPECT_FALSE(g.CalcCenteredPolyFit(3, k, shift, q, ns));
  MathFeedBackProc = nullptr;
  AbortMathProc = false;
  EXPECT_GT(ticks, 0);
}

TEST(CurveFitRanks, LargeSamplesCountPairsLikeTheDefinition) {
  // More than 64 points use the sorting method; it counts as the pair loop does.
  SetRandSeed(321);
  for (int n : {65, 300, 1001}) {
    TCurveFit f(nullptr);
    std::vector<double> x, y;
    for (int i = 0; i < n; ++i) {
      x.push_back(Random(12));  // many ties in x, in y and in both
      y.push_back(Random(9) + 0.5 * Random(2));
      f.EnterStatValue(x.back(), y.back());
    }
    long long C = 0, D = 0, T1 = 0, T2 = 0;
    for (int i = 0; i < n; ++i)
      for (int j = i + 1; j < n; ++j) {
        double dx = x[i] - x[j], dy = y[i] - y[j];
        if (dx * dy > 0) ++C;
        else if (dx * dy < 0) ++D;
        else if (dx != 0) ++T1;
        else if (dy != 0) ++T2;
      }
    double p;
    double tau = f.KendallsTau(p);
    EXPECT_NEAR(tau, (C - D) / std::sqrt(double(C + D + T1) * double(C + D + T2)), 1e-14) << n;
    EXPECT_NEAR(f.KruskalGamma(), double(C - D) / double(C + D), 1e-14) << n;
  }
}
