// The curve fit's statistics and fits, the polynomial fit, the multiple regression and the
// nearest-neighbour quadratic estimate on data far from zero, against exact sums over the
// same doubles (tests/math/grid_data.h) and against least squares solved in extended
// precision on centred data: offsets up to 10^9, drifting data, equal values, few points
// and NaN; and at the ends of the double range, against the same points at scale 1.  Fits
// are judged by their fitted values, in standard deviations of y.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "math/QYR_math2.h"
#include "math/QYR_matrix.h"
#include "math/QYR_vector.h"
#include "tests/math/fill.h"
#include "tests/math/grid_data.h"

using namespace qyr;
using qyrtest::Int128;
using qyrtest::Ld;
using qyrtest::TGridSums;

namespace {

using LDV = std::vector<long double>;
const double kFitNaN = std::numeric_limits<double>::quiet_NaN();

// The inverse of the symmetric positive definite matrix a by Gauss-Jordan elimination with
// partial pivoting, in extended precision.
std::vector<LDV> FitsInverse(std::vector<LDV> a) {
  const std::size_t m = a.size();
  for (std::size_t i = 0; i < m; ++i) {
    a[i].resize(2 * m, 0.0L);
    a[i][m + i] = 1;
  }
  for (std::size_t c = 0; c < m; ++c) {
    std::size_t p = c;
    for (std::size_t r = c + 1; r < m; ++r)
      if (std::fabs(a[r][c]) > std::fabs(a[p][c])) p = r;
    std::swap(a[c], a[p]);
    const long double d = a[c][c];
    for (long double& v : a[c]) v /= d;
    for (std::size_t r = 0; r < m; ++r) {
      if (r == c) continue;
      const long double f = a[r][c];
      for (std::size_t j = 0; j < 2 * m; ++j) a[r][j] -= f * a[c][j];
    }
  }
  for (LDV& row : a) row.erase(row.begin(), row.begin() + static_cast<std::ptrdiff_t>(m));
  return a;
}

// (R^T R)^-1 of the rows R.
std::vector<LDV> FitsNormalInverse(const std::vector<LDV>& rows) {
  const std::size_t m = rows.front().size();
  std::vector<LDV> a(m, LDV(m, 0.0L));
  for (const LDV& r : rows)
    for (std::size_t i = 0; i < m; ++i)
      for (std::size_t j = 0; j < m; ++j) a[i][j] += r[i] * r[j];
  return FitsInverse(a);
}

// Least squares y = rows * beta from the normal equations, in extended precision; the
// columns of the rows are centred and scaled by the callers, so that the equations are
// well conditioned.
LDV FitsLeastSquares(const std::vector<LDV>& rows, const LDV& y) {
  const std::vector<LDV> inv = FitsNormalInverse(rows);
  const std::size_t m = inv.size();
  LDV rhs(m, 0.0L), beta(m, 0.0L);
  for (std::size_t r = 0; r < rows.size(); ++r)
    for (std::size_t i = 0; i < m; ++i) rhs[i] += rows[r][i] * y[r];
  for (std::size_t i = 0; i < m; ++i)
    for (std::size_t j = 0; j < m; ++j) beta[i] += inv[i][j] * rhs[j];
  return beta;
}

long double FitsMean(const LDV& v) {
  long double s = 0;
  for (long double x : v) s += x;
  return s / v.size();
}

long double FitsStdDev(const LDV& v) {
  const long double m = FitsMean(v);
  long double q = 0;
  for (long double x : v) q += (x - m) * (x - m);
  return std::sqrt(q / (v.size() - 1));
}

// The largest distance of Got from Want, in standard deviations of Y.
double FittedError(const LDV& Got, const LDV& Want, const LDV& Y) {
  long double e = 0;
  for (std::size_t i = 0; i < Got.size(); ++i) e = std::max(e, std::fabs(Got[i] - Want[i]));
  return static_cast<double>(e / FitsStdDev(Y));
}

// What the coefficients' own rounding alone may change in a fitted value sum_j c_j x_j,
// in standard deviations of Y: two units in the last place of each term, at the worst
// point.  Raw powers or predictors far from zero make terms far larger than the values.
double CoefficientRounding(const std::vector<LDV>& Terms, const LDV& Y) {
  long double worst = 0;
  for (const LDV& t : Terms) {
    long double s = 0;
    for (long double v : t) s += std::fabs(v);
    worst = std::max(worst, s);
  }
  return static_cast<double>(4 * 0x1p-53L * worst / FitsStdDev(Y));
}

// The squared correlation of fitted values and targets, in extended precision.
long double FitsR2(const LDV& t, const LDV& y) {
  const long double mt = FitsMean(t), my = FitsMean(y);
  long double stt = 0, syy = 0, sty = 0;
  for (std::size_t i = 0; i < t.size(); ++i) {
    stt += (t[i] - mt) * (t[i] - mt);
    syy += (y[i] - my) * (y[i] - my);
    sty += (t[i] - mt) * (y[i] - my);
  }
  return sty * sty / (stt * syy);
}

// Offsets far from zero for the statistics; the third drifts by 10^6.
struct TFitOffsetCase {
  double offset, drift;
};
const TFitOffsetCase kFitOffsetCases[] = {{0.0, 0.0}, {1e4, 0.0}, {1e6, 1e6}, {1e8, 0.0}, {1e9, 0.0}};

}  // namespace

TEST(FitsOffset, CurveFitStatisticsAgreeWithExactSums) {
  const int n = 20000;
  for (const TFitOffsetCase& c : kFitOffsetCases) {
    // y correlated with x; x - y, the predictions' errors, far smaller than either.
    qyrtest::TGridNormal gen(77);
    const std::vector<int64_t> kx = gen.Sample(n, 0.0, 1.0, c.drift);
    std::vector<int64_t> ky(kx.size()), kd(kx.size());
    for (std::size_t i = 0; i < kx.size(); ++i) {
      ky[i] = kx[i] + qyrtest::GridOf(0.01 * gen.Next() + 0.003);
      kd[i] = kx[i] - ky[i];
    }
    TCurveFit f(nullptr);
    for (std::size_t i = 0; i < kx.size(); ++i)
      f.EnterStatValue(qyrtest::GridValue(c.offset, kx[i]), qyrtest::GridValue(c.offset, ky[i]));
    const TGridSums sx = TGridSums::Of(kx), sy = TGridSums::Of(ky), sd = TGridSums::Of(kd);
    Int128 sxy = 0;
    for (std::size_t i = 0; i < kx.size(); ++i) sxy += Int128(kx[i]) * ky[i];
    const long double r = Ld(n * sxy - sx.s * sy.s) / std::sqrt(Ld(sx.NDev())) / std::sqrt(Ld(sy.NDev()));
    const std::string where = "offset " + std::to_string(c.offset);
    int32_t num;
    double mx, my, stx, sty, md, std_, rxy;
    f.CalcStatistics(num, mx, my, stx, sty, md, std_, rxy);
    EXPECT_NEAR(static_cast<double>((mx - c.offset - sx.Mean()) / std::max(1.0, c.offset + c.drift)), 0.0, 1e-15)
        << where;
    EXPECT_NEAR(static_cast<double>((md - sd.Mean()) / sd.Mean()), 0.0, 1e-9) << where;
    for (const auto& [got, want] : {std::pair{stx, sx}, std::pair{sty, sy}, std::pair{std_, sd}}) {
      const long double s = std::sqrt(want.Dev() / (n - 1));
      EXPECT_NEAR(static_cast<double>((got - s) / s), 0.0, 1e-9) << where;
    }
    EXPECT_NEAR(rxy, static_cast<double>(r), 1e-9) << where;
    // The analysis of variance of the predictions y of the observations x.
    int32_t dfreg, dfres, dftot;
    double SSE, SSR, SST, MSE, MSR, F;
    f.CalcAnovaReg(1, true, dfreg, dfres, dftot, SSE, SSR, SST, MSE, MSR, F);
    // SSE = sum (x - y)^2, SSR = sum (y - mean x)^2, SST = sum (x - mean x)^2: exact.
    Int128 sdd = 0;
    for (int64_t d : kd) sdd += Int128(d) * d;
    const long double sse = Ld(sdd) * qyrtest::kGridStep2;
    const long double ssr = Ld(n * sy.q - 2 * sx.s * sy.s + sx.s * sx.s) / n * qyrtest::kGridStep2;
    EXPECT_NEAR(static_cast<double>((SSE - sse) / sse), 0.0, 1e-9) << where;
    EXPECT_NEAR(static_cast<double>((SSR - ssr) / ssr), 0.0, 1e-9) << where;
    EXPECT_NEAR(static_cast<double>((SST - sx.Dev()) / sx.Dev()), 0.0, 1e-9) << where;
  }
}

TEST(FitsOffset, CurveFitStatisticsOfFewEqualFarAndUndefinedPoints) {
  // Three points about 10^8: x = 0.25, 1.5, 3, y = 2, 1, 0.5 (plus 10^8).
  TCurveFit f(nullptr);
  const double xs[] = {0.25, 1.5, 3.0}, ys[] = {2.0, 1.0, 0.5};
  for (int i = 0; i < 3; ++i) f.EnterStatValue(1e8 + xs[i], 1e8 + ys[i]);
  const double mx = 4.75 / 3, sxx = (0.25 - mx) * (0.25 - mx) + (1.5 - mx) * (1.5 - mx) + (3 - mx) * (3 - mx);
  EXPECT_NEAR(f.StdDevX(), std::sqrt(sxx / 2), 1e-15);
  // Equal x far from zero: no deviation at all, and no correlation.
  TCurveFit e(nullptr);
  for (double y : {1.0, 4.0, 2.0, 8.0}) e.EnterStatValue(1e8 + 0.3, y);
  EXPECT_EQ(e.StdDevX(), 0.0);
  EXPECT_EQ(e.CorrCoeff(), 0.0);
  EXPECT_EQ(e.MeanX(), 1e8 + 0.3);
  // A first point far from the others, then removed: the sums are taken again about the
  // points that stay.
  TCurveFit g(nullptr);
  g.EnterStatValue(0.0, 0.0);
  qyrtest::TGridNormal gen(5);
  const std::vector<int64_t> k = gen.Sample(1000, 0.0, 1.0);
  for (int64_t v : k) g.EnterStatValue(qyrtest::GridValue(1e8, v), qyrtest::GridValue(1e8, -v));
  const TGridSums s = TGridSums::Of(k);
  g.RemoveStatValue(1);
  const long double want = std::sqrt(s.Dev() / 999);
  EXPECT_NEAR(static_cast<double>((g.StdDevX() - want) / want), 0.0, 1e-12);
  EXPECT_NEAR(g.CorrCoeff(), -1.0, 1e-15);
  EXPECT_NEAR(static_cast<double>(g.MeanY() - (1e8 - s.Mean())), 0.0, 1e-7);
  // A first point far from 10^5 others that stays: the sums are taken again about the
  // point nearest the means, not about the first point again.
  {
    qyrtest::TGridNormal gen6(6);
    std::vector<int64_t> kx = gen6.Sample(100000, 0.0, 1.0), ky = gen6.Sample(100000, 0.0, 1.0);
    kx.front() = -(int64_t{1000000000} << 20);  // x = 0 among x about 10^9
    TCurveFit big(nullptr);
    for (std::size_t i = 0; i < kx.size(); ++i)
      big.EnterStatValue(qyrtest::GridValue(1e9, kx[i]), qyrtest::GridValue(0.0, kx[i] + ky[i]));
    std::vector<int64_t> kxy(kx.size());
    for (std::size_t i = 0; i < kx.size(); ++i) kxy[i] = kx[i] + ky[i];
    const TGridSums sx = TGridSums::Of(kx), sy = TGridSums::Of(kxy);
    const long double wx = std::sqrt(sx.Dev() / (kx.size() - 1)), wy = std::sqrt(sy.Dev() / (kx.size() - 1));
    EXPECT_NEAR(static_cast<double>((big.StdDevX() - wx) / wx), 0.0, 1e-11);
    EXPECT_NEAR(static_cast<double>((big.StdDevY() - wy) / wy), 0.0, 1e-11);
    // The correlation, from the exact sum of products.
    Int128 cxy = 0;
    for (std::size_t i = 0; i < kx.size(); ++i) cxy += Int128{kx[i]} * kxy[i];
    const Int128 nc = sx.n * cxy - sx.s * sy.s;  // n times the sum of products, exact
    EXPECT_NEAR(big.CorrCoeff(), static_cast<double>(Ld(nc) / std::sqrt(Ld(sx.NDev()) * Ld(sy.NDev()))), 1e-11);
  }
  // Exchanged, x and y exchange their statistics; exchanged back, they are as they were.
  const double gsy = g.StdDevY(), gmx = g.MeanX(), gmd = g.MeanDiff();
  g.FlipXY();
  EXPECT_EQ(g.StdDevX(), gsy);
  EXPECT_EQ(g.MeanY(), gmx);
  EXPECT_EQ(g.MeanDiff(), -gmd);
  g.FlipXY();
  EXPECT_EQ(g.MeanX(), gmx);
  // A NaN point makes every statistic NaN; removed, it leaves the others as they were.
  g.EnterStatValue(kFitNaN, 1e8);
  EXPECT_TRUE(std::isnan(g.MeanX()));
  EXPECT_TRUE(std::isnan(g.StdDevX()));
  EXPECT_TRUE(std::isnan(g.CorrCoeff()));
  EXPECT_FALSE(std::isnan(g.StdDevY()));
  g.RemoveStatValue(g.NumData());
  EXPECT_NEAR(static_cast<double>((g.StdDevX() - want) / want), 0.0, 1e-12);
  // So also for fewer than three points (whose deviations and correlation are 0) and
  // fewer than four (skewness and kurtosis 0).
  for (int points = 1; points <= 3; ++points) {
    TCurveFit few(nullptr);
    few.EnterStatValue(1e8, kFitNaN);
    for (int i = 1; i < points; ++i) few.EnterStatValue(1e8 + i, i);
    int32_t nd;
    double fmx, fmy, sx, sy, md, sd, r;
    few.CalcStatistics(nd, fmx, fmy, sx, sy, md, sd, r);
    EXPECT_FALSE(std::isnan(sx)) << points;
    for (double v : {sy, sd, r, few.StdDevY(), few.StdDevDiff(), few.CorrCoeff(), few.SkewnessY(), few.KurtosisY()})
      EXPECT_TRUE(std::isnan(v)) << points << " points: " << v;
  }
  // x on both sides of 0, the first point far off and removed: the sums are taken again,
  // the reciprocals' about a shift near their own mean (the x nearest the mean of x is
  // small, its reciprocal far from the others).
  qyrtest::TGridNormal gen15(15);
  TCurveFit h(nullptr);
  h.EnterStatValue(1e6, 0.0);
  LDV x, y, P;
  for (int i = 0; i < 400; ++i) {
    const double u = 4 * gen15.Uniform() + 1e-3, xi = qyrtest::GridValue(0.0, qyrtest::GridOf(i % 2 ? u : -u));
    const double yi = 4 - 3 / xi + 1e-6 * gen15.Next();
    h.EnterStatValue(xi, yi);
    x.push_back(xi);
    y.push_back(yi);
    P.push_back(1 / static_cast<long double>(xi));
  }
  h.RemoveStatValue(1);
  const long double mp = FitsMean(P), mean = FitsMean(y);
  long double spp = 0, spy = 0;
  for (std::size_t i = 0; i < x.size(); ++i) {
    spp += (P[i] - mp) * (P[i] - mp);
    spy += (P[i] - mp) * (y[i] - mean);
  }
  const long double b = spy / spp, a = mean - b * mp;
  double k0, k1, q;
  h.CalcHyperbolFit(k0, k1, q);
  LDV got, line;
  for (long double xi : x) {
    got.push_back(k0 + k1 / xi);
    line.push_back(a + b / xi);
  }
  EXPECT_LT(FittedError(got, line, y), 1e-9) << k0 << " " << k1;
}

namespace {

// A linearised model: y from x, the transform of the predictor and the response, and the
// model's value from the fit's coefficients.
struct TLinearisedCase {
  const char* name;
  double offset, spread;                                                    // x = offset + spread * uniform
  std::function<long double(long double, double)> y;                        // from x and a normal deviate
  std::function<long double(long double)> p, r;                             // predictor and response transforms
  std::function<long double(long double, long double, long double)> model;  // (k0, k1, x)
  void (TCurveFit::*fit)(double&, double&, double&) const;
  bool expA;  // the fit's k0 is exp(a)
};

}  // namespace

TEST(FitsOffset, LinearisedFitsAgreeWithExtendedPrecision) {
  auto id = [](long double v) { return v; };
  auto ln = [](long double v) { return std::log(v); };
  auto inv = [](long double v) { return 1 / v; };
  // Narrow ranges far from zero, where the transformed values share most of their digits,
  // and noise small enough that the fits are sharp.
  const TLinearisedCase cases[] = {
      {"exponential", 1e8, 1e3,
       [](long double x, double z) { return 2 * std::exp(5e-6L * (x - 1e8L)) * (1 + 1e-5L * z); }, id, ln,
       [](long double k0, long double k1, long double x) { return k0 * std::exp(k1 * x); },
       &TCurveFit::CalcExponentialFit, true},
      {"logarithmic", 1e6, 10, [](long double x, double z) { return 1.5L + 2 * std::log(x) + 1e-7L * z; }, ln, id,
       [](long double k0, long double k1, long double x) { return k0 + k1 * std::log(x); }, &TCurveFit::CalcLogFit,
       false},
      {"power", 1e6, 10, [](long double x, double z) { return 3 * std::pow(x, 1.7L) * (1 + 1e-7L * z); }, ln, ln,
       [](long double k0, long double k1, long double x) { return k0 * std::pow(x, k1); }, &TCurveFit::CalcPowerFit,
       true},
      {"reciprocal linear", 1e8, 1e3,
       [](long double x, double z) { return (1 + 0.001L * z) / (2 + 1e-3L * (x - 1e8L)); }, id, inv,
       [](long double k0, long double k1, long double x) { return 1 / (k0 + k1 * x); }, &TCurveFit::CalcReciLinFit,
       false},
      {"reciprocal logarithmic", 1e6, 10,
       [](long double x, double z) { return (1 + 1e-7L * z) / (2 + 0.5L * std::log(x)); }, ln, inv,
       [](long double k0, long double k1, long double x) { return 1 / (k0 + k1 * std::log(x)); },
       &TCurveFit::CalcReciLogFit, false},
      {"hyperbolic", 1e6, 10, [](long double x, double z) { return 4 - 3e6L / x + 1e-7L * z; }, inv, id,
       [](long double k0, long double k1, long double x) { return k0 + k1 / x; }, &TCurveFit::CalcHyperbolFit, false},
      {"reciprocal hyperbolic", 1e6, 10,
       [](long double x, double z) { return x / (0.2L * x + 1.5e6L) * (1 + 1e-7L * z); }, inv, inv,
       [](long double k0, long double k1, long double x) { return x / (k0 * x + k1); }, &TCurveFit::CalcReciHyperbolFit,
       false},
  };
  const int n = 2000;
  for (const TLinearisedCase& c : cases) {
    qyrtest::TGridNormal gen(31);
    TCurveFit f(nullptr);
    LDV x(n), y(n), P(n), R(n);
    for (int i = 0; i < n; ++i) {
      const double xi = qyrtest::GridValue(c.offset, qyrtest::GridOf(c.spread * gen.Uniform()));
      const double yi = static_cast<double>(c.y(xi, gen.Next()));
      f.EnterStatValue(xi, yi);
      x[static_cast<std::size_t>(i)] = xi;
      y[static_cast<std::size_t>(i)] = yi;
      P[static_cast<std::size_t>(i)] = c.p(xi);
      R[static_cast<std::size_t>(i)] = c.r(yi);
    }
    // The line of R on P in extended precision, about the means.
    const long double mp = FitsMean(P), mr = FitsMean(R);
    long double spp = 0, spr = 0;
    for (int i = 0; i < n; ++i) {
      spp += (P[static_cast<std::size_t>(i)] - mp) * (P[static_cast<std::size_t>(i)] - mp);
      spr += (P[static_cast<std::size_t>(i)] - mp) * (R[static_cast<std::size_t>(i)] - mr);
    }
    const long double b = spr / spp, a = mr - b * mp;
    double k0, k1, q;
    (f.*c.fit)(k0, k1, q);
    LDV got(n), want(n), line(n);
    for (int i = 0; i < n; ++i) {
      const long double xi = x[static_cast<std::size_t>(i)];
      got[static_cast<std::size_t>(i)] = c.model(k0, k1, xi);
      want[static_cast<std::size_t>(i)] = c.model(c.expA ? std::exp(a) : a, b, xi);
      line[static_cast<std::size_t>(i)] = a + b * P[static_cast<std::size_t>(i)];
    }
    EXPECT_LT(FittedError(got, want, y), 1e-9) << c.name << " k0 " << k0 << " k1 " << k1;
    EXPECT_NEAR(q, static_cast<double>(FitsR2(line, R)), 1e-9) << c.name;
  }
  // y of about 5 rising by a fifth over 10^6 +- 100: the line through ln y meets x = 0 at
  // about -1000 (ln x: -2000 for the power fit), and k0 = e^-1000 is no double.  The fits
  // refuse rather than give k0 = 0, a curve at 0 far from every point.
  qyrtest::TGridNormal gen(32);
  TCurveFit far(nullptr);
  for (int i = 0; i < 500; ++i) {
    const double u = gen.Uniform();
    far.EnterStatValue(qyrtest::GridValue(1e6, qyrtest::GridOf(200 * u - 100)), 5 + u + 0.01 * gen.Next());
  }
  double k0 = 0, k1 = 0, q = 0;
  EXPECT_THROW(far.CalcExponentialFit(k0, k1, q), EQYRMath2Error) << k0 << " " << k1;
  EXPECT_THROW(far.CalcPowerFit(k0, k1, q), EQYRMath2Error) << k0 << " " << k1;
}

TEST(FitsOffset, GaussHoerlAndCircleFitsAgreeWithExtendedPrecision) {
  const int n = 2000;
  for (double offset : {1e4, 1e6}) {
    // A bell about offset + 0.3, of width 0.8.
    qyrtest::TGridNormal gen(8);
    TCurveFit g(nullptr);
    LDV x(n), y(n);
    std::vector<LDV> rows;
    LDV ly;
    for (int i = 0; i < n; ++i) {
      const double xi = qyrtest::GridValue(offset, qyrtest::GridOf(6 * gen.Uniform() - 3));
      const long double u = xi - offset - 0.3L;
      const double yi = static_cast<double>(7 * std::exp(-u * u / (2 * 0.64L)) * (1 + 0.001L * gen.Next()));
      g.EnterStatValue(xi, yi);
      x[static_cast<std::size_t>(i)] = xi;
      y[static_cast<std::size_t>(i)] = yi;
      const long double t = xi - offset;  // exact
      rows.push_back({1, t, t * t});
      ly.push_back(std::log(static_cast<long double>(yi)));
    }
    const LDV beta = FitsLeastSquares(rows, ly);
    double k0, k1, k2, q;
    g.CalcGaussFit(k0, k1, k2, q);
    LDV got(n), want(n);
    for (int i = 0; i < n; ++i) {
      const long double xi = x[static_cast<std::size_t>(i)], t = xi - offset;
      got[static_cast<std::size_t>(i)] =
          k0 * std::exp(-(xi - k1) * (xi - k1) / (2 * static_cast<long double>(k2) * k2));
      want[static_cast<std::size_t>(i)] = std::exp(beta[0] + beta[1] * t + beta[2] * t * t);
    }
    EXPECT_LT(FittedError(got, want, y), 1e-9) << "Gauss, offset " << offset;
  }
  {
    // Hoerl: y = 2 1.0001^x x^-0.6 over x from 10^4 to 1.01 10^4.
    qyrtest::TGridNormal gen(9);
    TCurveFit h(nullptr);
    LDV x(n), y(n), ly(n);
    std::vector<LDV> rows;
    for (int i = 0; i < n; ++i) {
      const double xi = qyrtest::GridValue(1e4, qyrtest::GridOf(100 * gen.Uniform()));
      const long double X = xi;
      const double yi = static_cast<double>(2 * std::pow(1.0001L, X) * std::pow(X, -0.6L) * (1 + 1e-6L * gen.Next()));
      h.EnterStatValue(xi, yi);
      x[static_cast<std::size_t>(i)] = xi;
      y[static_cast<std::size_t>(i)] = yi;
      ly[static_cast<std::size_t>(i)] = std::log(static_cast<long double>(yi));
      rows.push_back({1, (X - 1.005e4L) / 1e2L, std::log(X / 1.005e4L) * 100});
    }
    const LDV beta = FitsLeastSquares(rows, ly);
    double k0, k1, k2, q;
    h.CalcHoerlFit(k0, k1, k2, q);
    LDV got(n), want(n);
    for (int i = 0; i < n; ++i) {
      const long double X = x[static_cast<std::size_t>(i)];
      got[static_cast<std::size_t>(i)] =
          k0 * std::pow(static_cast<long double>(k1), X) * std::pow(X, static_cast<long double>(k2));
      want[static_cast<std::size_t>(i)] =
          std::exp(beta[0] + beta[1] * (X - 1.005e4L) / 1e2L + beta[2] * std::log(X / 1.005e4L) * 100);
    }
    // The fit to 1e-9, beside what the rounding of k0, k1 and k2 allows: ln y = ln k0 +
    // x ln k1 + k2 ln x changes by about x units in the last place of k1.
    std::vector<LDV> terms(n);
    for (int i = 0; i < n; ++i) {
      const long double X = x[static_cast<std::size_t>(i)];
      terms[static_cast<std::size_t>(i)] = {want[static_cast<std::size_t>(i)] * (1 + X + std::fabs(k2 * std::log(X)))};
    }
    EXPECT_LT(FittedError(got, want, y), 1e-9 + CoefficientRounding(terms, y)) << "Hoerl";
  }
  for (double offset : {1e4, 1e8}) {
    // A circle of radius 2 about (offset + 0.4, offset - 0.7), the points scattered by 0.01:
    // the algebraic fit u^2 + v^2 + D u + E v + F = 0 in extended precision.
    qyrtest::TGridNormal gen(10);
    TCurveFit f(nullptr);
    std::vector<LDV> rows;
    LDV rhs;
    for (int i = 0; i < 500; ++i) {
      const double a = 6.283185307179586 * gen.Uniform(), rad = 2 + 0.01 * gen.Next();
      const int64_t ku = qyrtest::GridOf(0.4 + rad * std::cos(a)), kv = qyrtest::GridOf(-0.7 + rad * std::sin(a));
      f.EnterStatValue(qyrtest::GridValue(offset, ku), qyrtest::GridValue(offset, kv));
      const long double u = ku * qyrtest::kGridStep, v = kv * qyrtest::kGridStep;
      rows.push_back({u, v, 1});
      rhs.push_back(-(u * u + v * v));
    }
    const LDV d = FitsLeastSquares(rows, rhs);
    const long double cx = -d[0] / 2, cy = -d[1] / 2, r = std::sqrt(cx * cx + cy * cy - d[2]);
    double R, dx, dy;
    f.CalcCircleFit(R, dx, dy);
    // The centre to 1e-9 of the radius, or to its own last digit far from zero.
    const double tol = 1e-9 + static_cast<double>(std::nextafter(offset, 2 * offset) - offset) / 2;
    EXPECT_NEAR(static_cast<double>((dx - offset - cx) / r), 0.0, tol) << offset;
    EXPECT_NEAR(static_cast<double>((dy - offset - cy) / r), 0.0, tol) << offset;
    EXPECT_NEAR(static_cast<double>((R - r) / r), 0.0, 1e-9) << offset;
  }
}

TEST(FitsOffset, PolynomialFitAgreesWithExtendedPrecision) {
  struct TCase {
    double offset, step;  // x = offset + step * k, k = 0..n - 1, on the grid
    int n, degree;
    std::array<double, 4> c;  // y = sum c_j t^j + noise, t = (x - offset) / (step n)
  };
  const TCase cases[] = {
      {1.7e9, 60.0, 1000, 1, {3.0, 1.0, 0, 0}},   // Unix time in seconds, a minute apart
      {1e4, 0.125, 800, 2, {1.0, -2.0, 3.0, 0}},  // x about 10^4
      {1e4, 0.125, 800, 3, {1.0, -2.0, 3.0, 0.5}},
      {1e8, 1.0, 1000, 2, {0.5, 1.0, -4.0, 0}},
  };
  for (const TCase& c : cases) {
    qyrtest::TGridNormal gen(12);
    TCurveFit f(nullptr);
    LDV x, y, t;
    std::vector<LDV> rows;
    const long double h = c.step * c.n;
    for (int k = 0; k < c.n; ++k) {
      const double xi = c.offset + c.step * k;
      const long double ti = (xi - c.offset) / h - 0.5L;
      const double yi = static_cast<double>(c.c[0] + ti * (c.c[1] + ti * (c.c[2] + ti * c.c[3])) + 0.01L * gen.Next());
      f.EnterStatValue(xi, yi);
      x.push_back(xi);
      y.push_back(yi);
      LDV row(static_cast<std::size_t>(c.degree) + 1);
      for (int j = 0; j <= c.degree; ++j) row[static_cast<std::size_t>(j)] = std::pow(ti, j);
      rows.push_back(row);
    }
    const LDV beta = FitsLeastSquares(rows, y);
    std::array<double, 4> k{};
    double q;
    bool ns = true;
    EXPECT_TRUE(f.CalcPolyFit(static_cast<uint8_t>(c.degree), k, q, ns));
    EXPECT_FALSE(ns) << c.offset << " degree " << c.degree;
    LDV got, want;
    std::vector<LDV> terms;
    for (std::size_t i = 0; i < x.size(); ++i) {
      long double g = 0, w = 0;
      LDV term;
      for (int j = c.degree; j >= 0; --j) {
        g = g * x[i] + k[static_cast<std::size_t>(j)];
        w = w * rows[i][1] + beta[static_cast<std::size_t>(j)];
        term.push_back(k[static_cast<std::size_t>(j)] * std::pow(x[i], j));
      }
      got.push_back(g);
      want.push_back(w);
      terms.push_back(term);
    }
    // The fit to 1e-9, beside what the rounding of the coefficients of raw powers allows.
    EXPECT_LT(FittedError(got, want, y), 1e-9 + CoefficientRounding(terms, y)) << c.offset << " degree " << c.degree;
    EXPECT_NEAR(q, static_cast<double>(FitsR2(want, y)), 1e-9) << c.offset << " degree " << c.degree;
  }
  // All x equal: a degenerate design, whose fit is the mean of y.
  TCurveFit e(nullptr);
  for (double y : {1.0, 2.0, 6.0, 3.0}) e.EnterStatValue(1e8 + 0.5, y);
  std::array<double, 3> k{};
  double q;
  bool ns = false;
  e.CalcPolyFit(2, k, q, ns);
  EXPECT_TRUE(ns);
  EXPECT_NEAR(k[0], 3.0, 1e-12);
  EXPECT_EQ(k[1], 0.0);
  EXPECT_EQ(k[2], 0.0);
  // A NaN point: no fit.
  e.EnterStatValue(kFitNaN, 1.0);
  EXPECT_FALSE(e.CalcPolyFit(2, k, q, ns));
  EXPECT_TRUE(std::isnan(k[0]) && std::isnan(k[2]) && std::isnan(q));
  double shift = 0.0;
  EXPECT_FALSE(e.CalcCenteredPolyFit(2, k, shift, q, ns));
  EXPECT_TRUE(std::isnan(k[1]));
}

TEST(FitsOffset, MultipleRegressionAgreesWithExtendedPrecision) {
  struct TCase {
    const char* name;
    std::vector<double> offset, sd, drift, b;  // per predictor; b[0] the intercept
  };
  const TCase cases[] = {
      {"one predictor at 10^8", {1e8}, {1.0}, {0.0}, {5.0, 0.5}},
      {"predictors at 10^8 and 10^4", {1e8, 1e4}, {1.0, 0.5}, {0.0, 0.0}, {5.0, 0.5, -2.0}},
      {"a predictor of size 1e-15", {0.0}, {1e-15}, {0.0}, {1.0, 5e14}},
      {"three predictors, one drifting", {1e6, 0.0, 1e9}, {1e3, 1.0, 2.0}, {1e6, 0.0, 0.0}, {-3.0, 1e-3, 0.25, 4.0}},
      {"predictors of sizes 1, 1e-15 and 100",
       {1e9, 0.0, 1e4},
       {1.0, 1e-15, 100.0},
       {0.0, 0.0, 0.0},
       {2.0, 1.0, 1e14, 0.01}},
  };
  const int n = 500;
  for (const TCase& c : cases) {
    const std::size_t p = c.offset.size();
    qyrtest::TGridNormal gen(21);
    TMatrix X(nullptr);
    TVector Y(nullptr), b(nullptr), db(nullptr);
    X.Resize(static_cast<int32_t>(p), n);
    Y.Resize(n);
    std::vector<LDV> cols(p, LDV(n));
    LDV y(n);
    for (int r = 0; r < n; ++r) {
      long double yr = c.b[0];
      for (std::size_t j = 0; j < p; ++j) {
        const double z = c.sd[j] * gen.Next() + c.drift[j] * r / n;
        const double v = c.sd[j] >= 1e-3 ? qyrtest::GridValue(c.offset[j], qyrtest::GridOf(z)) : z;
        X.SetVal(static_cast<int32_t>(j + 1), r + 1, v);
        cols[j][static_cast<std::size_t>(r)] = v;
        yr += static_cast<long double>(c.b[j + 1]) * (v - static_cast<long double>(c.offset[j]));
      }
      yr += 0.1L * gen.Next();
      Y.SetVal(r + 1, static_cast<double>(yr));
      y[static_cast<std::size_t>(r)] = static_cast<double>(yr);
    }
    // Least squares on the predictors centred and scaled, in extended precision, with the
    // standard errors from sigma^2 (Z^T Z)^-1.
    LDV mean(p), scale(p);
    for (std::size_t j = 0; j < p; ++j) {
      mean[j] = FitsMean(cols[j]);
      scale[j] = FitsStdDev(cols[j]);
    }
    std::vector<LDV> rows(n, LDV(p + 1));
    for (int r = 0; r < n; ++r) {
      rows[static_cast<std::size_t>(r)][0] = 1;
      for (std::size_t j = 0; j < p; ++j)
        rows[static_cast<std::size_t>(r)][j + 1] = (cols[j][static_cast<std::size_t>(r)] - mean[j]) / scale[j];
    }
    const LDV beta = FitsLeastSquares(rows, y);
    const std::vector<LDV> inv = FitsNormalInverse(rows);
    // The multiple regression, and the ridge regression without a penalty, which is the
    // same least-squares fit.
    for (const char* routine : {"MultiLinReg", "RidgeReg"}) {
      const std::string name = std::string(routine) + " " + c.name;
      bool ns = true;
      if (routine[0] == 'M')
        MultiLinReg(&X, &Y, &b, &db, ns);
      else
        RidgeReg(&X, &Y, 0.0, &b, &db, ns);
      EXPECT_FALSE(ns) << name;
      LDV got(n), want(n);
      std::vector<LDV> terms(n);
      long double rss = 0;
      for (int r = 0; r < n; ++r) {
        long double g = b.GetVal(1), w = beta[0];
        LDV& term = terms[static_cast<std::size_t>(r)];
        term.push_back(g);
        for (std::size_t j = 0; j < p; ++j) {
          term.push_back(static_cast<long double>(b.GetVal(static_cast<int32_t>(j + 2))) *
                         cols[j][static_cast<std::size_t>(r)]);
          g += term.back();
          w += beta[j + 1] * rows[static_cast<std::size_t>(r)][j + 1];
        }
        got[static_cast<std::size_t>(r)] = g;
        want[static_cast<std::size_t>(r)] = w;
        rss += (y[static_cast<std::size_t>(r)] - w) * (y[static_cast<std::size_t>(r)] - w);
      }
      // The fit to 1e-9, beside what the rounding of the coefficients of predictors far from
      // zero allows.
      EXPECT_LT(FittedError(got, want, y), 1e-9 + CoefficientRounding(terms, y)) << name;
      // The slopes are beta_j / scale_j, the intercept beta_0 - sum beta_j mean_j / scale_j:
      // g^T (Z^T Z)^-1 g sigma^2 with g the weights of the betas in each.
      const long double s2 = rss / (n - static_cast<long double>(p) - 1);
      for (std::size_t k = 0; k <= p; ++k) {
        LDV g(p + 1, 0.0L);
        if (k == 0) {
          g[0] = 1;
          for (std::size_t j = 0; j < p; ++j) g[j + 1] = -mean[j] / scale[j];
        } else {
          g[k] = 1 / scale[k - 1];
        }
        long double v = 0;
        for (std::size_t i = 0; i <= p; ++i)
          for (std::size_t j = 0; j <= p; ++j) v += g[i] * inv[i][j] * g[j];
        const long double se = std::sqrt(s2 * v);
        EXPECT_NEAR(static_cast<double>((db.GetVal(static_cast<int32_t>(k + 1)) - se) / se), 0.0, 1e-9)
            << name << " coefficient " << k;
      }
    }
  }
  // A design that is singular: a column twice another, far from zero.
  TMatrix X(nullptr);
  TVector Y(nullptr), b(nullptr), db(nullptr);
  qyrtest::SetRows(X, {{1e8 + 1, 2e8 + 2}, {1e8 + 2, 2e8 + 4}, {1e8 + 4, 2e8 + 8}, {1e8 + 7, 2e8 + 14}});
  qyrtest::SetVec(Y, {1.0, 2.0, 2.5, 4.0});
  bool ns = false;
  MultiLinReg(&X, &Y, &b, &db, ns);
  EXPECT_TRUE(ns);
  // A NaN or infinite value is refused.
  for (double bad : {kFitNaN, HUGE_VAL}) {
    qyrtest::SetVec(Y, {1.0, 2.0, bad, 4.0});
    try {
      MultiLinReg(&X, &Y, &b, &db, ns);
      ADD_FAILURE() << "no exception";
    } catch (const EQYRMath2Error& e) {
      EXPECT_EQ(e.Message(), "MultiLinReg: a value is not a finite number");
    }
  }
}

TEST(FitsOffset, NeighbourQuadraticAgreesWithExtendedPrecision) {
  // Two features about 10^2, 10^4 and 10^8, the targets a quadratic surface with noise;
  // the estimate at a probe is the constant of the least-squares quadratic in the
  // features' distances from the probe over its K nearest rows.
  for (double offset : {1e2, 1e4, 1e8}) {
    qyrtest::TGridNormal gen(41);
    const int n = 400, K = 30;
    TMatrix D(nullptr);
    TVector obs(nullptr), probe(nullptr);
    D.Resize(2, n);
    obs.Resize(n);
    std::vector<std::array<double, 2>> f(n);
    for (int r = 0; r < n; ++r) {
      for (int j = 0; j < 2; ++j) {
        f[static_cast<std::size_t>(r)][static_cast<std::size_t>(j)] =
            qyrtest::GridValue(offset, qyrtest::GridOf(10 * gen.Uniform()));
        D.SetVal(j + 1, r + 1, f[static_cast<std::size_t>(r)][static_cast<std::size_t>(j)]);
      }
      const long double a = f[static_cast<std::size_t>(r)][0] - offset, b = f[static_cast<std::size_t>(r)][1] - offset;
      obs.SetVal(r + 1,
                 static_cast<double>(1 + 0.3L * a - 0.2L * b + 0.05L * a * a - 0.02L * a * b + 0.1L * gen.Next()));
    }
    const double pr[2] = {offset + 4.375, offset + 6.25};
    qyrtest::SetVec(probe, {pr[0], pr[1]});
    // The K nearest rows (no ties among random distances) and their local quadratic.
    std::vector<std::pair<long double, int>> dist;
    for (int r = 0; r < n; ++r) {
      const long double da = f[static_cast<std::size_t>(r)][0] - static_cast<long double>(pr[0]);
      const long double db = f[static_cast<std::size_t>(r)][1] - static_cast<long double>(pr[1]);
      dist.push_back({da * da + db * db, r});
    }
    std::sort(dist.begin(), dist.end());
    std::vector<LDV> rows;
    LDV y;
    for (int i = 0; i < K; ++i) {
      const int r = dist[static_cast<std::size_t>(i)].second;
      const long double a = f[static_cast<std::size_t>(r)][0] - static_cast<long double>(pr[0]);
      const long double b = f[static_cast<std::size_t>(r)][1] - static_cast<long double>(pr[1]);
      rows.push_back({1, a, b, a * a, b * b, a * b});
      y.push_back(obs.GetVal(r + 1));
    }
    const LDV beta = FitsLeastSquares(rows, y);
    double est = 0, md = 0;
    EstimateByKNN(&D, &obs, K, TKnnWMode::kwmBiQuad, 1.0, &probe, est, md);
    EXPECT_NEAR(static_cast<double>((est - beta[0]) / FitsStdDev(y)), 0.0, 1e-9) << offset;
  }
  // A probe with a NaN gives NaN.
  TMatrix D(nullptr);
  qyrtest::SetRows(D, {{0.0}, {1.0}, {2.0}, {3.0}});
  TVector obs(nullptr), probe(nullptr);
  qyrtest::SetVec(obs, {1, 2, 6, 5});
  qyrtest::SetVec(probe, {kFitNaN});
  for (TKnnWMode m :
       {TKnnWMode::kwmGauss, TKnnWMode::kwmAverage, TKnnWMode::kwmMedian, TKnnWMode::kwmLinear, TKnnWMode::kwmBiQuad}) {
    double est = 0, md = 0;
    EstimateByKNN(&D, &obs, 3, m, 1.0, &probe, est, md);
    EXPECT_TRUE(std::isnan(est));
    EXPECT_TRUE(std::isnan(md));
  }
}

TEST(FitsOffset, ExtremeScalesKeepTheirDigits) {
  // The same points in units of 2^-531 (about 1e-160) and 2^511 (about 1e154): the
  // statistics, the circle and the regression scale with the unit exactly as far as the
  // double range lets them.
  qyrtest::TGridNormal gen(6);
  const std::vector<int64_t> kx = gen.Sample(300, 0.0, 1.0);
  std::vector<int64_t> ky(kx.size());
  for (std::size_t i = 0; i < kx.size(); ++i) ky[i] = kx[i] / 2 + qyrtest::GridOf(gen.Next());
  struct TResult {
    double sx, sy, r, mx;
    double R, dx, dy;
    double b0, b1, db1;
  };
  auto run = [&](double unit) {
    TCurveFit f(nullptr);
    TMatrix X(nullptr);
    TVector Y(nullptr), b(nullptr), db(nullptr);
    X.Resize(1, static_cast<int32_t>(kx.size()));
    Y.Resize(static_cast<int32_t>(kx.size()));
    for (std::size_t i = 0; i < kx.size(); ++i) {
      const double x = qyrtest::GridValue(0.0, kx[i]) * unit, y = qyrtest::GridValue(0.0, ky[i]) * unit;
      f.EnterStatValue(x, y);
      X.SetVal(1, static_cast<int32_t>(i + 1), x);
      Y.SetVal(static_cast<int32_t>(i + 1), y);
    }
    TResult r{};
    r.sx = f.StdDevX() / unit;
    r.sy = f.StdDevY() / unit;
    r.r = f.CorrCoeff();
    r.mx = f.MeanX() / unit;
    f.CalcCircleFit(r.R, r.dx, r.dy);
    r.R /= unit;
    r.dx /= unit;
    r.dy /= unit;
    bool ns = true;
    MultiLinReg(&X, &Y, &b, &db, ns);
    EXPECT_FALSE(ns) << unit;
    r.b0 = b.GetVal(1) / unit;
    r.b1 = b.GetVal(2);
    r.db1 = db.GetVal(2);
    return r;
  };
  const TResult one = run(1.0);
  for (double unit : {0x1p-531, 0x1p511}) {
    const TResult r = run(unit);
    for (const auto& [got, want] : {std::pair{r.sx, one.sx}, std::pair{r.sy, one.sy}, std::pair{r.mx, one.mx},
                                    std::pair{r.R, one.R}, std::pair{r.dx, one.dx}, std::pair{r.dy, one.dy},
                                    std::pair{r.b0, one.b0}, std::pair{r.b1, one.b1}, std::pair{r.db1, one.db1}})
      EXPECT_NEAR(got, want, 1e-12 * std::max(1.0, std::fabs(want))) << unit;
    EXPECT_NEAR(r.r, one.r, 1e-14) << unit;
  }
}

TEST(FitsOffset, PolynomialFitsAtExtremeScales) {
  // A cubic and a parabola with noise, x and y times 1.2e154 and times 1e-160: the
  // powers of the deviations of x (the cube of 1.2e154, the square of 1e-160) and the
  // variance of x leave the double range, the coefficients do not.  Coefficient c is that of the points at
  // scale 1 times the scale of y over the scale of x to the power c; the fit quality and
  // the shift do not change otherwise.
  qyrtest::TGridNormal gen(21);
  std::vector<double> xs, ys;
  for (int i = 0; i < 200; ++i) {
    const double x = 2.0 + i / 32.0;
    xs.push_back(x);
    ys.push_back(1.5 - 2.0 * x + 0.75 * x * x - 0.125 * x * x * x + 0.01 * gen.Next());
  }
  struct TCase {
    double sx, sy;
    int degree;
  };
  const TCase cases[] = {{1.2e154, 1.2e154, 3}, {1e-160, 1e-160, 2}, {1.2e154, 1.0, 2}, {1.0, 1e-160, 3}};
  struct TFit {
    std::array<double, 4> centred{}, raw{};
    double shift = 0.0, q = 0.0, qRaw = 0.0;
    bool ok = false, okRaw = false, ns = true, nsRaw = true;
  };
  const auto fit = [&](double sx, double sy, int degree) {
    TCurveFit f(nullptr);
    for (std::size_t i = 0; i < xs.size(); ++i) f.EnterStatValue(xs[i] * sx, ys[i] * sy);
    TFit r;
    const auto d = static_cast<uint8_t>(degree);
    r.ok = f.CalcCenteredPolyFit(d, r.centred, r.shift, r.q, r.ns);
    r.okRaw = f.CalcPolyFit(d, r.raw, r.qRaw, r.nsRaw);
    return r;
  };
  for (const TCase& c : cases) {
    const TFit one = fit(1.0, 1.0, c.degree), got = fit(c.sx, c.sy, c.degree);
    std::ostringstream where;
    where << "scales " << c.sx << ", " << c.sy << " degree " << c.degree;
    const std::string at = where.str();
    ASSERT_TRUE(one.ok && one.okRaw) << at;
    EXPECT_TRUE(got.ok) << at;
    EXPECT_TRUE(got.okRaw) << at;
    EXPECT_FALSE(got.ns) << at;
    EXPECT_FALSE(got.nsRaw) << at;
    EXPECT_NEAR(got.shift / c.sx, one.shift, 1e-12 * one.shift) << at;
    EXPECT_NEAR(got.q, one.q, 1e-9) << at;
    EXPECT_NEAR(got.qRaw, one.qRaw, 1e-9) << at;
    for (int j = 0; j <= c.degree; ++j) {
      // In extended precision, whose range holds the powers of the scales.
      const long double back = std::pow(static_cast<long double>(c.sx), j) / c.sy;
      const double kc = static_cast<double>(got.centred[static_cast<std::size_t>(j)] * back);
      const double kr = static_cast<double>(got.raw[static_cast<std::size_t>(j)] * back);
      const double wc = one.centred[static_cast<std::size_t>(j)], wr = one.raw[static_cast<std::size_t>(j)];
      EXPECT_NEAR(kc, wc, 1e-9 * std::max(1.0, std::fabs(wc))) << at << " centred coefficient " << j;
      EXPECT_NEAR(kr, wr, 1e-9 * std::max(1.0, std::fabs(wr))) << at << " coefficient " << j;
    }
  }
}
