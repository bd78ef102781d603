// The distributions far out in their tails, and at arguments that are not numbers or
// are infinite.  The references are computed here in extended precision from finite
// sums and series (tests/math/distrib_reference.h) or closed forms.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "math/QYR_statis.h"
#include "tests/math/distrib_reference.h"

using namespace qyr;
using qyrtest::FisherUpper;
using qyrtest::LD;
using qyrtest::StudentUpper;

namespace {
constexpr double kTailNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kTailInf = std::numeric_limits<double>::infinity();

// |got - want| <= rel |want|, with the relative error in the message.
::testing::AssertionResult TailNear(double got, LD want, double rel) {
  const LD err = std::fabs(static_cast<LD>(got) - want) / std::fabs(want);
  if (err <= rel) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "got " << got << ", want " << static_cast<double>(want) << ", relative error "
                                       << static_cast<double>(err) << " > " << rel;
}

// P(a, y), the regularized lower incomplete gamma function, for a = h2 / 2 and small y:
// y^a e^-y / Gamma(a + 1) sum_n y^n / ((a + 1) ... (a + n)), Gamma(a + 1) as the product
// of the half-integers or integers below a + 1 (times sqrt(pi) for half-integers).
LD TailGammaLower(LD y, int h2) {
  const LD a = h2 / 2.0L;
  LD g = h2 % 2 == 0 ? 1.0L : std::sqrt(3.14159265358979323846264L);
  for (LD k = h2 % 2 == 0 ? 1.0L : 0.5L; k <= a; k += 1.0L) g *= k;
  LD term = 1.0L, sum = 1.0L;
  for (int n = 1; n < 400 && term > 1e-22L * sum; ++n) sum += term *= y / (a + n);
  return std::exp(a * std::log(y) - y) / g * sum;
}

// Whether x is the quantile of the tail probability p to within rel, for a tail P given
// in extended precision: the error of x is that of P over the slope |d ln P / d ln x|,
// taken here as a difference quotient.
template <class Tail>
::testing::AssertionResult QuantileNear(double x, double p, Tail P, double rel) {
  const LD px = P(static_cast<LD>(x)), h = 1e-7L;
  const LD slope = std::fabs(std::log(P(x * (1.0L + h)) / px)) / std::log1p(h);
  const LD err = std::fabs(px - p) / p / slope;
  if (err <= rel) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "quantile " << x << " has the tail " << static_cast<double>(px)
                                       << ", relative error " << static_cast<double>(err) << " > " << rel;
}
}  // namespace

TEST(DistributionArguments, NotANumbersAndInfinities) {
  // Every routine of the distributions: NaN in each argument gives NaN (quantiles of a NaN
  // probability used to give 0, which for t is the median, and the incomplete beta
  // function of a NaN parameter 0); infinities and arguments outside the range give the
  // limits and the defined values.
  const double nan = kTailNaN, inf = kTailInf;
  const struct {
    const char* call;
    double got, want;  // want NaN: the result must be NaN
  } cases[] = {
#define QYR_TAIL_CASE(call, want) {#call, call, want}
      QYR_TAIL_CASE(nDistriDensity(nan), nan),
      QYR_TAIL_CASE(nDistriDensity(inf), 0.0),
      QYR_TAIL_CASE(nDistriIntegral(nan), nan),
      QYR_TAIL_CASE(nDistriIntegral(-inf), 0.0),
      QYR_TAIL_CASE(nDistriIntegral(inf), 1.0),
      QYR_TAIL_CASE(nDistriQuantile(nan), nan),
      QYR_TAIL_CASE(nDistriQuantile(0.0), 0.0),
      QYR_TAIL_CASE(nDistriQuantile(1.0), 0.0),
      QYR_TAIL_CASE(nDistriQuantile(-inf), 0.0),
      QYR_TAIL_CASE(nDistriQuantile(inf), 0.0),
      QYR_TAIL_CASE(Erf(nan), nan),
      QYR_TAIL_CASE(Erf(-inf), -1.0),
      QYR_TAIL_CASE(ErfApprox(nan), nan),
      QYR_TAIL_CASE(ErfApprox(inf), 1.0),
      QYR_TAIL_CASE(IncompleteGamma(nan, 2.0), nan),
      QYR_TAIL_CASE(IncompleteGamma(1.0, nan), nan),
      QYR_TAIL_CASE(IncompleteGamma(inf, 2.0), 1.0),
      QYR_TAIL_CASE(IncompleteGamma(1.0, inf), 0.0),
      QYR_TAIL_CASE(IncompleteGamma(inf, inf), nan),
      QYR_TAIL_CASE(IncompleteGamma(-1.0, 2.0), 0.0),
      QYR_TAIL_CASE(IncompleteGamma(1.0, -2.0), 0.0),
      QYR_TAIL_CASE(LnGamma(nan), nan),
      QYR_TAIL_CASE(LnGamma(inf), inf),
      QYR_TAIL_CASE(LnGamma(-2.5), 0.0),
      QYR_TAIL_CASE(LnBeta(nan, 2.0), nan),
      QYR_TAIL_CASE(LnBeta(2.0, nan), nan),
      QYR_TAIL_CASE(LnBeta(inf, 2.0), -inf),
      QYR_TAIL_CASE(LnBeta(-1.0, 2.0), 0.0),
      QYR_TAIL_CASE(IncompleteBeta(nan, 2.0, 3.0), nan),
      QYR_TAIL_CASE(IncompleteBeta(0.3, nan, 3.0), nan),
      QYR_TAIL_CASE(IncompleteBeta(0.3, 2.0, nan), nan),
      QYR_TAIL_CASE(IncompleteBeta(0.3, inf, 3.0), 0.0),
      QYR_TAIL_CASE(IncompleteBeta(0.3, 2.0, inf), 1.0),
      QYR_TAIL_CASE(IncompleteBeta(0.3, inf, inf), nan),
      QYR_TAIL_CASE(IncompleteBeta(-inf, 2.0, 3.0), 0.0),
      QYR_TAIL_CASE(IncompleteBeta(inf, 2.0, 3.0), 1.0),
      QYR_TAIL_CASE(IncompleteBeta(-0.5, 2.0, 3.0), 0.0),
      QYR_TAIL_CASE(WeibullDensity(nan, 2.0, 1.0), nan),
      QYR_TAIL_CASE(WeibullDensity(1.0, nan, 1.0), nan),
      QYR_TAIL_CASE(WeibullDensity(1.0, 2.0, nan), nan),
      QYR_TAIL_CASE(WeibullDensity(inf, 2.0, 1.0), 0.0),
      QYR_TAIL_CASE(WeibullDensity(1e300, 2.5, 1.0), 0.0),
      QYR_TAIL_CASE(WeibullDensity(-1.0, 2.0, 1.0), 0.0),
      QYR_TAIL_CASE(HyperGeoDistriDensity(nan, 10, 4, 2), nan),
      QYR_TAIL_CASE(FisherTransform(nan), nan),
      QYR_TAIL_CASE(FisherTransformInv(nan), nan),
      QYR_TAIL_CASE(FisherTransformInv(inf), 1.0),
      QYR_TAIL_CASE(ConfidenceInterval(nan, 2.0, 16), nan),
      QYR_TAIL_CASE(ConfidenceInterval(0.05, nan, 16), nan),
      QYR_TAIL_CASE(tDistriDensity(nan, 5), nan),
      QYR_TAIL_CASE(tDistriDensity(-inf, 5), 0.0),
      QYR_TAIL_CASE(tDistriIntegral(nan, 5), nan),
      QYR_TAIL_CASE(tDistriIntegral(-inf, 5), 0.0),
      QYR_TAIL_CASE(tDistriIntegral(inf, 5), 1.0),
      QYR_TAIL_CASE(tDistriIntegralReal(nan, 3.5), nan),
      QYR_TAIL_CASE(tDistriIntegralReal(1.5, nan), nan),
      QYR_TAIL_CASE(tDistriIntegralReal(1.5, inf), nDistriIntegral(1.5)),
      QYR_TAIL_CASE(tDistriIntegralReal(-40.0, inf), nDistriIntegral(-40.0)),
      QYR_TAIL_CASE(tDistriQuantile(nan, 1), nan),
      QYR_TAIL_CASE(tDistriQuantile(nan, 2), nan),
      QYR_TAIL_CASE(tDistriQuantile(nan, 7), nan),
      QYR_TAIL_CASE(tDistriQuantile(nan, 100000), nan),
      QYR_TAIL_CASE(tDistriQuantile(0.5, 1), 0.0),
      QYR_TAIL_CASE(tDistriQuantile(-inf, 7), 0.0),
      QYR_TAIL_CASE(tDistriQuantile(inf, 7), 0.0),
      QYR_TAIL_CASE(Chi2DistriDensity(nan, 3), nan),
      QYR_TAIL_CASE(Chi2DistriDensity(inf, 3), 0.0),
      QYR_TAIL_CASE(chi2DistriIntegral(nan, 3), nan),
      QYR_TAIL_CASE(chi2DistriIntegral(inf, 3), 1.0),
      QYR_TAIL_CASE(chi2DistriQuantile(nan, 3), nan),
      QYR_TAIL_CASE(chi2DistriQuantile(2.0, 3), 0.0),
      QYR_TAIL_CASE(FDistriDensity(nan, 3, 4), nan),
      QYR_TAIL_CASE(FDistriDensity(inf, 3, 4), 0.0),
      QYR_TAIL_CASE(FDistriIntegral(nan, 3, 4), nan),
      QYR_TAIL_CASE(FDistriIntegral(inf, 3, 4), 1.0),
      QYR_TAIL_CASE(FDistriIntegral(1e308, 2, 1), 1.0),
      QYR_TAIL_CASE(FDistriQuantile(nan, 3, 4), nan),
      QYR_TAIL_CASE(FDistriQuantile(-1.0, 3, 4), 0.0),
      QYR_TAIL_CASE(UDistriQuantile(3, 4, nan), nan),
      QYR_TAIL_CASE(UDistriQuantile(3000, 3000, nan), nan),
      QYR_TAIL_CASE(UDistriQuantile(3, 4, -inf), 0.0),
      QYR_TAIL_CASE(UDistriQuantile(3, 4, inf), 12.0),
#undef QYR_TAIL_CASE
  };
  for (const auto& c : cases) {
    if (std::isnan(c.want))
      EXPECT_TRUE(std::isnan(c.got)) << c.call << " = " << c.got;
    else
      EXPECT_EQ(c.got, c.want) << c.call;
  }
  // Degrees of freedom below 1 still raise, whatever the other argument.
  EXPECT_THROW(tDistriIntegralReal(nan, 0.5), EQYRStatisError);
  EXPECT_THROW(tDistriQuantile(nan, 0), EQYRStatisError);
  EXPECT_THROW(FDistriQuantile(nan, 3, 0), EQYRStatisError);
  EXPECT_THROW(FisherTransform(-1.0), EQYRStatisError);
}

TEST(FarTails, LowerTailOfFisherF) {
  // The lower tail from its own side: it kept only about 1e-17 absolute, as if taken as
  // one minus the upper tail (0 at 1e-30 for 1 and 40 degrees of freedom, 8e-8 and
  // 1.7e-5 relative at 1e-10).  The reference is the upper tail of F with the degrees of
  // freedom exchanged at 1/x, a finite sum for an even number of them.  At 1e-305 with
  // 1 and 100000 the argument of the incomplete beta function lies below the normal
  // doubles.
  const struct {
    double x;
    int32_t d1, d2;
  } cases[] = {{1e-30, 1, 40},   {1e-10, 2, 40},    {1e-10, 40, 100000}, {1e-300, 1, 1000}, {1e-100, 5, 40},
               {1e-30, 10, 100}, {1e-305, 1, 100000}, {1e-10, 41, 1000}, {1e-3, 100, 40},  {0.2, 40, 100}};
  for (const auto& c : cases)
    EXPECT_TRUE(TailNear(FDistriIntegral(c.x, c.d1, c.d2), FisherUpper(1.0L / c.x, c.d2, c.d1), 1e-12))
        << c.x << " " << c.d1 << " " << c.d2;
}

TEST(FarTails, StudentTAndChiSquared) {
  // Student's t far out: 2e-5 relative off at -1e6 with 41 degrees of freedom, and 0 at
  // -1e300 with 1 (x^2 overflowed) where the tail is 1 / (pi 1e300).  Below 40 degrees of
  // freedom LnGamma bounds the accuracy to about 1e-10.
  const struct {
    double x;
    int64_t v;
  } cases[] = {{-1e6, 41},  {-1e300, 1}, {-1e200, 1},  {-1e150, 2}, {-1e4, 60}, {-1e7, 40},
               {-1e3, 100}, {-30.0, 101}, {-1e100, 3}, {-1e20, 15}, {-40.0, 1000}};
  for (const auto& c : cases)
    EXPECT_TRUE(TailNear(tDistriIntegral(c.x, static_cast<int32_t>(c.v)), StudentUpper(-c.x, c.v),
                         c.v < 40 ? 1e-10 : 1e-12))
        << c.x << " " << c.v;
  // Real degrees of freedom beyond x^2 = 1e308: the leading term z^a / (a B(a, 1/2)) / 2
  // of the series, a = 0.75, z = 1.5 / (1.5 + x^2); the next is z times smaller.
  {
    const LD a = 0.75L, z = 1.5L / (1.5L + 1e400L);
    const LD B = std::tgamma(a) * std::tgamma(0.5L) / std::tgamma(a + 0.5L);
    EXPECT_TRUE(TailNear(tDistriIntegralReal(-1e200, 1.5), 0.5L * std::pow(z, a) / (a * B), 1e-10));
  }
  // At 1e20 and 1e300 degrees of freedom, the normal distribution (the difference is of
  // the order 1/v); 1e300 came out 5 % off at -8.
  for (double v : {1e20, 1e300})
    for (double x : {-37.0, -30.0, -8.0, -1.0, 0.5, 3.0})
      EXPECT_TRUE(TailNear(tDistriIntegralReal(x, v), 0.5L * std::erfc(-static_cast<LD>(x) / std::sqrt(2.0L)), 1e-12))
          << x << " " << v;
  // The lower tail of chi-squared at 40 degrees of freedom and more: x^h e^-x / Gamma(h)
  // was formed as exp(h log1p(x/h - 1)), which lost x (8e-4 relative at 1e-10 with 50
  // degrees of freedom).
  const struct {
    double x;
    int df;
  } chi2[] = {{1e-10, 40}, {1e-10, 50}, {1e-3, 50}, {1.0, 50}, {30.0, 50}, {1e-3, 100}, {1.0, 101}, {30.0, 101}};
  for (const auto& c : chi2)
    EXPECT_TRUE(TailNear(chi2DistriIntegral(c.x, c.df), TailGammaLower(c.x / 2.0L, c.df), 1e-12)) << c.x << " " << c.df;
}

TEST(FarTails, QuantilesAtTheSmallestProbabilities) {
  // The quantiles solve in ln x against ln P, along which the tails are nearly straight:
  // at 1e-300 they came out far off (t with 3 degrees of freedom -3.5e51 for -1e100,
  // chi-squared with 3 1.45e-124 for 2.4e-200).  Each is checked against the exact tail
  // at the quantile returned.
  for (int v : {3, 4, 5, 7, 10, 30, 41, 60, 100})
    for (double p : {1e-300, 1e-100, 1e-20, 1e-5}) {
      const double t = tDistriQuantile(p, v);
      ASSERT_LT(t, 0.0) << v << " " << p;
      EXPECT_TRUE(QuantileNear(-t, p, [v](LD x) { return StudentUpper(x, v); }, v < 40 ? 1e-10 : 1e-12))
          << v << " " << p;
    }
  // Chi-squared with 2 degrees of freedom: x = -2 ln(1 - p), in both tails.
  for (double p : {1e-300, 1e-100, 1e-10, 0.3, 0.9, 1.0 - 0x1p-40})
    EXPECT_TRUE(TailNear(chi2DistriQuantile(p, 2), -2.0L * std::log1p(-static_cast<LD>(p)), 1e-13)) << p;
  for (int df : {3, 10, 50, 100})
    for (double p : {1e-300, 1e-100, 1e-10})
      EXPECT_TRUE(QuantileNear(chi2DistriQuantile(p, df), p, [df](LD x) { return TailGammaLower(x / 2, df); }, 1e-12))
          << df << " " << p;
  // Quantiles below the smallest double are 0: with one degree of freedom the quantile
  // of 1e-300 is pi/2 1e-600.
  EXPECT_EQ(chi2DistriQuantile(1e-300, 1), 0.0);
  EXPECT_EQ(FDistriQuantile(1e-300, 1, 8), 0.0);
  // F: the lower tail at 1/x with the degrees of freedom exchanged, the upper at x (the
  // upper tail 1 - p is exact for p near 1).
  const struct {
    int32_t d1, d2;
  } lower[] = {{3, 8}, {10, 8}, {100, 8}, {5, 40}}, upper[] = {{4, 1}, {4, 7}, {10, 3}, {40, 5}, {100, 41}};
  for (const auto& c : lower)
    for (double p : {1e-300, 1e-100, 1e-10})
      EXPECT_TRUE(QuantileNear(FDistriQuantile(p, c.d1, c.d2), p,
                               [c](LD x) { return FisherUpper(1.0L / x, c.d2, c.d1); },
                               c.d1 + c.d2 < 40 ? 1e-10 : 1e-12))
          << c.d1 << " " << c.d2 << " " << p;
  for (const auto& c : upper)
    for (double p : {1.0 - 0x1p-50, 1.0 - 1e-10, 0.999})
      EXPECT_TRUE(QuantileNear(FDistriQuantile(p, c.d1, c.d2), 1.0 - p,
                               [c](LD x) { return FisherUpper(x, c.d1, c.d2); }, c.d1 + c.d2 < 40 ? 1e-10 : 1e-12))
          << c.d1 << " " << c.d2 << " " << p;
}
