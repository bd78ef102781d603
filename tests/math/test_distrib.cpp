// Distributions and special functions against reference values.
// Reference values computed with mpmath at 40 digits from the standard definitions
// (tests/data/math/stat_reference_values.py).  Tolerances follow the routines' stated
// accuracy: log-gamma is good to about 2e-10, so moderate parameters keep that bound;
// large ones are computed without it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "math/QYR_statis.h"
#include "math/QYR_vector.h"
#include "tests/math/distrib_reference.h"

using namespace qyr;

namespace {
// |got - want| <= rel * |want| + abs
::testing::AssertionResult Near(double got, double want, double rel, double abs = 0.0) {
  double tol = rel * std::fabs(want) + abs;
  if (std::fabs(got - want) <= tol) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "got " << got << ", want " << want << ", error "
                                       << std::fabs(got - want) << " > " << tol;
}
// Relative accuracy reached for large parameters: the results are as exact as the
// arguments allow (a change of x by one unit in the last place moves them by about
// sqrt(a) units).
constexpr double kLargeTol = 1e-12;
}  // namespace

TEST(SpecialFunctions, IncompleteGammaArgumentOrderAndValues) {
  // IncompleteGamma(x, a) = P(a, x): x first.
  const double cases[][3] = {
    {0.5, 0.5, 0.68268949213708589717},
    {3, 1, 0.95021293163213605702},
    {2, 5, 0.052653017343711156742},
    {12, 10, 0.75760783832948765132},
    {40, 50, 0.070335066659394954437},
    {0.10000000000000000555, 0.010000000000000000208, 0.98186468394901265605},
    {2.5, 30, 2.918888692992195252e-22},
    {100, 100, 0.51329879827914866486},
    {0.5, 3, 0.014387677966970686644},
    {7, 2.5, 0.98439058389973308527},
  };
  for (const auto& c : cases) EXPECT_TRUE(Near(IncompleteGamma(c[0], c[1]), c[2], 1e-7)) << c[0] << " " << c[1];
  EXPECT_EQ(IncompleteGamma(0.0, 2.0), 0.0);
  EXPECT_EQ(IncompleteGamma(1.0, 0.0), 0.0);
  for (double x : {0.1, 1.0, 4.0, 30.0}) EXPECT_TRUE(Near(IncompleteGamma(x, 1.0), 1.0 - std::exp(-x), 1e-8));
}

TEST(SpecialFunctions, IncompleteBetaArgumentOrderAndValues) {
  // IncompleteBeta(x, a, b) = I_x(a, b): x first.
  const double cases[][4] = {
    {0.2999999999999999889, 2, 3, 0.34829999999999998042},
    {0.9000000000000000222, 0.5, 0.5, 0.79516723530086657191},
    {0.010000000000000000208, 10, 2, 1.0900000000000002267e-19},
    {0.69999999999999995559, 20, 30, 0.99999405624741467779},
    {0.4500000000000000111, 50, 60, 0.46423529143060362867},
    {0.99899999999999999911, 3, 0.69999999999999995559, 0.98178517509046101571},
    {0.2000000000000000111, 1, 1, 0.2000000000000000111},
  };
  for (const auto& c : cases) EXPECT_TRUE(Near(IncompleteBeta(c[0], c[1], c[2]), c[3], 1e-7)) << c[0];
  for (double a : {0.5, 2.0, 7.0, 40.0}) EXPECT_TRUE(Near(IncompleteBeta(0.5, a, a), 0.5, 1e-8));
  EXPECT_EQ(IncompleteBeta(-0.1, 2, 3), 0.0);
  EXPECT_EQ(IncompleteBeta(1.1, 2, 3), 1.0);
  EXPECT_EQ(IncompleteBeta(0.0, 2, 3), 0.0);
  EXPECT_EQ(IncompleteBeta(1.0, 2, 3), 1.0);
}

TEST(SpecialFunctions, LargeParametersReachFullAccuracy) {
  // Near the mean, where the series and fractions need about sqrt(a) steps, up to 1e8
  // (tests/data/math/incomplete_functions_large_reference.py).
  const double gamma[][3] = {
      {10000.0, 10000.0, 0.50132980833995520038},
      {1000000.0, 1000000.0, 0.50013298076087259124},
      {100000000.0, 100000000.0, 0.50001329807601411987},
      {998000.0, 1000000.0, 0.022696114006736802806},
      {1003000.0, 1000000.0, 0.99863825935378240852},
      {100010000.0, 100000000.0, 0.84134474647179881357},
      {99970000.0, 100000000.0, 0.0013487164491615505918},
      {55.0, 50.0, 0.76779521949914366853},
      {500.0, 520.0, 0.19108748546730034954},
  };
  for (const auto& c : gamma)
    EXPECT_TRUE(Near(IncompleteGamma(c[0], c[1]), c[2], kLargeTol)) << "P(" << c[1] << ", " << c[0] << ")";
  const double beta[][4] = {
      {0.5005, 1000000.0, 1000000.0, 0.9213504224190753254},
      {0.4999, 100000000.0, 100000000.0, 0.0023388673096897892184},
      {0.30001, 30000000.0, 70000000.0, 0.58638112114512771608},
      {0.7, 100000.0, 43000.0, 0.71774870227502618265},
      {0.9999, 1000000.0, 2.5, 2.826455329672335404e-41},
      {0.25, 30.0, 80.0, 0.3045658255520423378},
  };
  for (const auto& c : beta)
    EXPECT_TRUE(Near(IncompleteBeta(c[0], c[1], c[2]), c[3], kLargeTol)) << "I_" << c[0] << "(" << c[1] << ", " << c[2] << ")";
  // I_0.5(a, a) = 1/2 exactly, for every a.
  for (double a : {1e4, 3e5, 1e6, 1e7, 1e8}) EXPECT_TRUE(Near(IncompleteBeta(0.5, a, a), 0.5, kLargeTol)) << a;
}

TEST(SpecialFunctions, InfiniteArgumentsGiveTheLimits) {
  EXPECT_EQ(nDistriIntegral(std::numeric_limits<double>::infinity()), 1.0);
  EXPECT_EQ(nDistriIntegral(-std::numeric_limits<double>::infinity()), 0.0);
  for (double a : {0.5, 3.0, 1e6}) EXPECT_EQ(IncompleteGamma(std::numeric_limits<double>::infinity(), a), 1.0) << a;
}

TEST(SpecialFunctions, LnGammaErfLnBeta) {
  const double lg[][2] = {
    {0.10000000000000000555, 2.252712651734205902},
    {0.5, 0.57236494292470008707},
    {1.5, -0.12078223763524522235},
    {3.7000000000000001776, 1.4280723266653881292},
    {10, 12.801827480081469611},
    {100, 359.13420536957539878},
    {1000, 5905.2204232091812118},
  };
  for (const auto& c : lg) EXPECT_TRUE(Near(LnGamma(c[0]), c[1], 1e-10, 3e-10)) << c[0];
  EXPECT_NEAR(LnGamma(1.0), 0.0, 1e-9);
  EXPECT_NEAR(LnGamma(2.0), 0.0, 1e-9);
  EXPECT_EQ(LnGamma(0.0), 0.0);
  EXPECT_EQ(LnGamma(-3.0), 0.0);
  const double erf[][2] = {
    {0.10000000000000000555, 0.1124629160182848984},
    {0.5, 0.52049987781304653768},
    {1, 0.84270079294971486934},
    {2, 0.99532226501895273416},
    {3.5, 0.99999925690162765859},
  };
  for (const auto& c : erf) {
    EXPECT_TRUE(Near(Erf(c[0]), c[1], 1e-8)) << c[0];
    EXPECT_EQ(Erf(-c[0]), -Erf(c[0]));
    EXPECT_NEAR(ErfApprox(c[0]), c[1], 1.3e-7) << c[0];
    EXPECT_NEAR(ErfApprox(-c[0]), -c[1], 1.3e-7) << c[0];
  }
  EXPECT_NEAR(ErfApprox(0.0), 0.0, 2e-7);
  // ln B(2.5, 4) itself (mpmath), no longer the sum of three LnGamma series, which is 6.5e-11 off.
  EXPECT_TRUE(Near(LnBeta(2.5, 4.0), -3.5861197201561671, 1e-15));
  EXPECT_TRUE(Near(LnBeta(2.5, 4.0), LnGamma(2.5) + LnGamma(4.0) - LnGamma(6.5), 1e-10));
  EXPECT_EQ(LnBeta(-1.0, 2.0), 0.0);
}

TEST(NormalDistribution, IntegralIncludingFarTail) {
  const double cases[][2] = {
    {-37, 5.7255712225245768227e-300},
    {-20, 2.7536241186062336951e-89},
    {-8, 6.2209605742717841235e-16},
    {-3, 0.0013498980316300945267},
    {-1, 0.15865525393145705141},
    {0.2999999999999999889, 0.61791142218895263307},
    {2, 0.9772498680518207928},
    {5, 0.99999971334842812081},
  };
  for (const auto& c : cases) EXPECT_TRUE(Near(nDistriIntegral(c[0]), c[1], 1e-8)) << c[0];
  EXPECT_DOUBLE_EQ(nDistriIntegral(0.0), 0.5);
  EXPECT_NEAR(nDistriDensity(1.0), 0.24197072451914337, 1e-16);
}

TEST(NormalDistribution, QuantileTerminatesAndIsAccurateInTheTails) {
  // p <= 1e-10 used to loop for ever: the lower tail is now evaluated directly.
  const double cases[][2] = {
    {1.0000000000000000251e-300, -37.047096299361199237},
    {9.9999999999999994515e-21, -9.2623400897984075796},
    {1.0000000000000000364e-10, -6.3613409024040561991},
    {0.000010000000000000000818, -4.2648907939228246102},
    {0.025000000000000001388, -1.9599639845400542118},
    {0.2999999999999999889, -0.52440051270804081597},
    {0.5, 0.0},
    {0.9749999999999999778, 1.9599639845400538556},
    {0.99999999999900002212, 7.0344869100478352057},
  };
  for (const auto& c : cases) EXPECT_TRUE(Near(nDistriQuantile(c[0]), c[1], 1e-8, 1e-9)) << c[0];
  EXPECT_NEAR(nDistriQuantile(0.975), 1.959964, 1e-6);
  for (double p : {0.0, 1.0, -0.5, 2.0}) EXPECT_EQ(nDistriQuantile(p), 0.0);
  // Denormal probabilities still finish.
  EXPECT_LT(nDistriQuantile(1e-320), -37.5);
  EXPECT_TRUE(Near(ConfidenceInterval(0.05, 2.0, 16), 1.959963984540054 * 2.0 / 4.0, 1e-8));
  EXPECT_THROW(ConfidenceInterval(0.05, 2.0, 0), EQYRStatisError);
}

TEST(StudentT, IntegralQuantileDensity) {
  const double integ[][3] = {
    {2.0, 5, 0.94903026058507082188},
    {-3.5, 3, 0.019740518809641399973},
    {0.69999999999999995559, 30, 0.755339778250164233},
    {-10, 1, 0.031725517430553569515},
    {1.5, 2, 0.86380343755449946028},
    {-25, 4, 7.5987628816578692088e-6},
    {0.0010000000000000000208, 7, 0.50038499137750057813},
  };
  for (const auto& c : integ) EXPECT_TRUE(Near(tDistriIntegral(c[0], int(c[1])), c[2], 1e-7)) << c[0] << " " << c[1];
  const double quant[][3] = {
    {0.9749999999999999778, 10, 2.2281388519862742245},
    {0.99499999999999999556, 3, 5.8409093097333554113},
    {9.9999999999999995475e-7, 4, -41.577854150450975198},
    {0.9000000000000000222, 1, 3.0776835371752541331},
    {0.2000000000000000111, 2, -1.0606601717798212253},
    {0.5999999999999999778, 25, 0.25605968482715141824},
    {0.050000000000000002776, 120, -1.6576508993552356218},
  };
  for (const auto& c : quant) EXPECT_TRUE(Near(tDistriQuantile(c[0], int(c[1])), c[2], 2e-7)) << c[0] << " " << c[1];
  const double dens[][3] = {
    {0.5, 3, 0.31318091100882861984},
    {-2.0, 10, 0.061145766321218175852},
    {4.0, 1, 0.018724110951987686561},
  };
  for (const auto& c : dens) EXPECT_TRUE(Near(tDistriDensity(c[0], int(c[1])), c[2], 1e-8)) << c[0];
  EXPECT_EQ(tDistriQuantile(0.0, 5), 0.0);
  EXPECT_EQ(tDistriQuantile(1.0, 5), 0.0);
  EXPECT_THROW(tDistriIntegral(1.0, 0), EQYRStatisError);
  EXPECT_THROW(tDistriQuantile(0.5, -2), EQYRStatisError);
}

using qyrtest::FisherUpper;
using qyrtest::LD;
using qyrtest::StudentDensity;
using qyrtest::StudentUpper;

TEST(StudentT, ExactAtEveryDegreeOfFreedom) {
  // From 2000 degrees of freedom on, the incomplete beta function was summed as a series
  // that ran out of steps (9.5e-7 off at 100000, 1e-7 relative at 2e9), and where x came
  // close to 1 the continued fraction lost the digits of 1 - x.
  const struct {
    double t;
    int64_t v;
  } cases[] = {{2.0, 100000}, {-2.0, 100000}, {8.0, 100000},  {-30.0, 100000}, {0.3, 100000}, {-1.5, 1000000},
               {3.0, 1000000}, {-8.5, 1000000}, {2.5, 2000},   {-0.1, 1000000}, {-37.0, 2000},  {5.0, 30000}};
  for (const auto& c : cases) {
    const LD upper = StudentUpper(std::fabs(c.t), c.v);
    const double want = static_cast<double>(c.t > 0 ? 1.0L - upper : upper);
    EXPECT_TRUE(Near(tDistriIntegral(c.t, static_cast<int32_t>(c.v)), want, 1e-12)) << c.t << " " << c.v;
    EXPECT_TRUE(Near(tDistriDensity(c.t, static_cast<int32_t>(c.v)), static_cast<double>(StudentDensity(c.t, c.v)),
                     1e-12))
        << c.t << " " << c.v;
  }
  // Quantiles: the exact tail at the returned t is the probability asked for.
  for (int64_t v : {100000, 1000000})
    for (double p : {0.975, 1e-10, 0.6, 1e-300, 0.02}) {
      const double t = tDistriQuantile(p, static_cast<int32_t>(v));
      const LD tail = StudentUpper(std::fabs(t), v);
      EXPECT_TRUE(Near(static_cast<double>(tail), std::min(p, 1.0 - p), 1e-9)) << v << " " << p << " " << t;
    }
  // Beyond the normal quantile, as every t quantile of a finite number of degrees of
  // freedom (it was 1.959961662 at 100000 degrees of freedom).
  EXPECT_GT(tDistriQuantile(0.975, 100000), nDistriQuantile(0.975));
  // At the largest degrees of freedom, the expansion about the normal distribution:
  // P(T <= x) = Phi(x) - phi(x) (x^3 + x) / 4v and the density phi(x) (1 + (x^4 - 2x^2 -
  // 1) / 4v), both with errors of order 1/v^2.
  const LD v = 2147483647.0L;
  for (double x : {-8.0, -3.0, -1.0, 0.5, 2.0}) {
    const LD phi = std::exp(-0.5L * x * x) / std::sqrt(2.0L * 3.14159265358979323846264L);
    const LD Phi = 0.5L * std::erfc(-x / std::sqrt(2.0L));
    const LD X = x;
    EXPECT_TRUE(Near(tDistriIntegral(x, INT32_MAX), static_cast<double>(Phi - phi * (X * X * X + X) / (4 * v)), 1e-12))
        << x;
    EXPECT_TRUE(Near(tDistriDensity(x, INT32_MAX), static_cast<double>(phi * (1 + (X * X * X * X - 2 * X * X - 1) / (4 * v))),
                     1e-12))
        << x;
  }
}

TEST(FisherF, ExactAtLargeDegreesOfFreedom) {
  // F(2, v): P(F > f) = (1 + 2f/v)^(-v/2), density (1 + 2f/v)^(-v/2 - 1).
  for (int64_t v : {299997, 1000000, 2147483647})
    for (double f : {0.5, 1.0, 3.0, 20.0, 80.0}) {
      const LD r = std::log1p(2.0L * f / v);
      const LD upper = std::exp(-0.5L * v * r), dens = std::exp((-0.5L * v - 1) * r);
      EXPECT_TRUE(Near(FDistriIntegral(f, 2, static_cast<int32_t>(v)), static_cast<double>(1 - upper), 1e-12)) << v << " " << f;
      // The upper tail, exactly, through the exchanged degrees of freedom.
      EXPECT_TRUE(Near(FDistriIntegral(1.0 / f, static_cast<int32_t>(v), 2), static_cast<double>(upper), 1e-11)) << v << " " << f;
      EXPECT_TRUE(Near(FDistriDensity(f, 2, static_cast<int32_t>(v)), static_cast<double>(dens), 1e-12)) << v << " " << f;
    }
  // Its quantile in closed form: f = (v/2) (q^(-2/v) - 1) for the upper tail q.
  for (double q : {0.5, 0.05, 1e-12}) {
    const int64_t v = 299997;
    const double p = 1.0 - q;  // the upper tail that p leaves is 1 - p, exactly
    const double want = static_cast<double>(0.5L * v * std::expm1(-2.0L / v * std::log(static_cast<LD>(1.0 - p))));
    EXPECT_TRUE(Near(FDistriQuantile(p, 2, static_cast<int32_t>(v)), want, 1e-9)) << q;
  }
  // Other even numerators, and both degrees of freedom large.
  const struct {
    double f;
    int64_t d1, d2;
    double tol;
  } cases[] = {{2.0, 10, 1000000, 1e-12}, {0.3, 10, 1000000, 1e-12}, {1.004, 1000000, 1000000, 1e-9},
               {0.99, 1000000, 1000000, 1e-9}, {1.2, 20000, 1000000, 1e-9}, {4.0, 40, 300000, 1e-12}};
  for (const auto& c : cases) {
    const double upper = static_cast<double>(FisherUpper(c.f, c.d1, c.d2));
    EXPECT_TRUE(Near(1.0 - FDistriIntegral(c.f, static_cast<int32_t>(c.d1), static_cast<int32_t>(c.d2)), upper,
                     c.tol + 1e-16 / upper))
        << c.f << " " << c.d1 << " " << c.d2;
    EXPECT_TRUE(Near(FDistriIntegral(1.0 / c.f, static_cast<int32_t>(c.d2), static_cast<int32_t>(c.d1)), upper, c.tol))
        << c.f << " " << c.d1 << " " << c.d2;
  }
}

TEST(ChiSquared, IntegralQuantileDensity) {
  const double integ[][3] = {
    {3.8399999999999998579, 1, 0.94995647875129489681},
    {20, 10, 0.97074731192303892733},
    {0.5, 3, 0.081108588345324140636},
    {150, 100, 0.99909606795764599091},
    {0.00010000000000000000479, 2, 0.000049998750020833075315},
  };
  for (const auto& c : integ) EXPECT_TRUE(Near(chi2DistriIntegral(c[0], int(c[1])), c[2], 1e-7)) << c[0];
  const double quant[][3] = {
    {0.94999999999999995559, 1, 3.8414588206941244691},
    {0.010000000000000000208, 5, 0.55429807672827714553},
    {0.99899999999999999911, 20, 45.31474661812585865},
    {1.0000000000000000209e-8, 2, 2.0000000100000001085e-8},
    {0.5, 60, 59.334666276442462732},
  };
  for (const auto& c : quant) EXPECT_TRUE(Near(chi2DistriQuantile(c[0], int(c[1])), c[2], 2e-7)) << c[0];
  const double dens[][3] = {
    {1.5, 1, 0.15386632280545525957},
    {3.0, 4, 0.1673476201113223717},
    {12.0, 9, 0.056375218287528850646},
  };
  for (const auto& c : dens) EXPECT_TRUE(Near(Chi2DistriDensity(c[0], int(c[1])), c[2], 1e-8)) << c[0];
  EXPECT_EQ(chi2DistriIntegral(-1.0, 3), 0.0);
  EXPECT_EQ(Chi2DistriDensity(-1.0, 3), 0.0);
  EXPECT_EQ(Chi2DistriDensity(0.0, 2), 0.5);
  EXPECT_THROW(chi2DistriQuantile(0.5, 0), EQYRStatisError);
}

TEST(FisherF, IntegralQuantileDensity) {
  const double integ[][4] = {
    {3.0, 2, 10, 0.904632568359375},
    {0.5, 5, 7, 0.23141567027208428324},
    {4.2000000000000001776, 1, 30, 0.95074388823073084633},
    {1.0, 20, 20, 0.5},
    {12, 3, 40, 0.99999034554168062708},
  };
  for (const auto& c : integ) EXPECT_TRUE(Near(FDistriIntegral(c[0], int(c[1]), int(c[2])), c[3], 1e-7)) << c[0];
  const double quant[][4] = {
    {0.94999999999999995559, 3, 12, 3.4902948194976045164},
    {0.010000000000000000208, 4, 4, 0.062589875726450750692},
    {0.99899999999999999911, 10, 2, 999.39991995997381389},
    {0.5, 1, 1, 1.0},
  };
  for (const auto& c : quant) EXPECT_TRUE(Near(FDistriQuantile(c[0], int(c[1]), int(c[2])), c[3], 2e-7)) << c[0];
  const double dens[][4] = {
    {0.80000000000000004441, 3, 12, 0.5011898729957264421},
    {2.5, 5, 2, 0.095173714675187514426},
  };
  for (const auto& c : dens) EXPECT_TRUE(Near(FDistriDensity(c[0], int(c[1]), int(c[2])), c[3], 1e-8)) << c[0];
  EXPECT_EQ(FDistriIntegral(0.0, 3, 4), 0.0);
  EXPECT_THROW(FDistriIntegral(1.0, 3, 0), EQYRStatisError);
}

TEST(MannWhitneyU, ExactDistribution) {
  const double cases[][5] = {
    {5, 7, 5, 0.023989898989898989899, 0.0088383838383838383838},
    {10, 12, 30, 0.025162144357190796819, 0.0038769280255348366803},
    {4, 4, 8, 0.55714285714285714286, 0.11428571428571428571},
    {3, 9, 0, 0.0045454545454545454545, 0.0045454545454545454545},
    {20, 25, 150, 0.010987334179044638199, 0.00067364138901367194984},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(Near(UDistriIntegral(int(c[0]), int(c[1]), int(c[2])), c[3], 1e-12)) << c[0] << " " << c[1];
    EXPECT_TRUE(Near(UDistriDensity(int(c[0]), int(c[1]), int(c[2])), c[4], 1e-12)) << c[0] << " " << c[1];
    // symmetric in the two sample sizes
    EXPECT_TRUE(Near(UDistriIntegral(int(c[1]), int(c[0]), int(c[2])), c[3], 1e-12));
  }
  const double quant[][4] = {
    {8, 9, 0.050000000000000002776, 19},
    {5, 7, 0.5, 17},
    {10, 12, 0.98999999999999999112, 95},
  };
  for (const auto& c : quant) EXPECT_EQ(UDistriQuantile(int(c[0]), int(c[1]), c[2]), c[3]) << c[0] << " " << c[1];
  EXPECT_EQ(UDistriIntegral(3, 4, -1), 0.0);
  EXPECT_EQ(UDistriIntegral(3, 4, 12), 1.0);
  EXPECT_EQ(UDistriDensity(3, 4, 13), 0.0);
  EXPECT_EQ(UDistriQuantile(3, 4, 1.0), 12.0);
  EXPECT_THROW(UDistriIntegral(0, 4, 1), EQYRStatisError);
  // Large samples switch to the normal approximation; it stays close to the exact sums.
  double exact = UDistriIntegral(150, 150, 10000);
  EXPECT_NEAR(exact, nDistriIntegral((10000.5 - 11250.0) / std::sqrt(150.0 * 150.0 * 301.0 / 12.0)), 2e-3);
  EXPECT_GT(UDistriIntegral(400, 400, 80000), 0.5);
}

namespace {
// Unsigned integers of 576 bits, added and subtracted modulo 2^576: enough for the counts
// of the Mann-Whitney statistic of samples of 200 and 200 (C(400, 200) < 2^400), whose
// exact values come out of the modular arithmetic however the steps go below zero, and
// for their products with the 53-bit numerator and the power of two of a double.
struct TBig {
  static constexpr int kLimbs = 9;
  uint64_t w[kLimbs] = {};
  TBig& operator+=(const TBig& b) {
    unsigned carry = 0;
    for (int k = 0; k < kLimbs; ++k) {
      const unsigned __int128 t = static_cast<unsigned __int128>(w[k]) + b.w[k] + carry;
      w[k] = static_cast<uint64_t>(t);
      carry = static_cast<unsigned>(t >> 64);
    }
    return *this;
  }
  TBig& operator-=(const TBig& b) {
    unsigned borrow = 0;
    for (int k = 0; k < kLimbs; ++k) {
      const uint64_t t = w[k] - b.w[k] - borrow;
      borrow = (w[k] < b.w[k] || (w[k] == b.w[k] && borrow)) ? 1 : 0;
      w[k] = t;
    }
    return *this;
  }
  // *this * m
  TBig Times(uint64_t m) const {
    TBig r;
    unsigned __int128 carry = 0;
    for (int k = 0; k < kLimbs; ++k) {
      carry += static_cast<unsigned __int128>(w[k]) * m;
      r.w[k] = static_cast<uint64_t>(carry);
      carry >>= 64;
    }
    return r;
  }
  // *this * 2^bits
  TBig Shifted(int bits) const {
    TBig r;
    const int q = bits / 64, s = bits % 64;
    for (int k = kLimbs - 1; k >= q; --k)
      r.w[k] = (w[k - q] << s) | (s != 0 && k - q >= 1 ? w[k - q - 1] >> (64 - s) : 0);
    return r;
  }
  bool operator<(const TBig& b) const {
    for (int k = kLimbs - 1; k >= 0; --k)
      if (w[k] != b.w[k]) return w[k] < b.w[k];
    return false;
  }
  long double Value() const {
    long double v = 0.0L;
    for (int k = kLimbs - 1; k >= 0; --k) v = v * 18446744073709551616.0L + static_cast<long double>(w[k]);
    return v;
  }
};

// Exact null distribution of U for samples of m and n values: the counts of U = 0..L/2
// (the coefficients of the Gaussian binomial coefficient prod (1 - q^(n+i)) / (1 - q^i),
// taken in exact integers), their running sums and the number of arrangements.
struct TExactU {
  int64_t L;
  std::vector<TBig> count, below;  // below[u] = number of arrangements with U <= u
  TBig total;
  TExactU(int m, int n) : L(int64_t{m} * n) {
    const int64_t J = L / 2;
    count.assign(static_cast<std::size_t>(J + 1), TBig{});
    count[0].w[0] = 1;
    for (int64_t i = 1; i <= m; ++i) {
      for (int64_t j = J; j >= n + i; --j) count[j] -= count[j - n - i];
      for (int64_t j = i; j <= J; ++j) count[j] += count[j - i];
    }
    below = count;
    for (int64_t j = 1; j <= J; ++j) below[j] += below[j - 1];
    // The distribution is symmetric: total = 2 P(U < L/2) + P(U = L/2) (L even).
    total = below[J];
    total += below[J];
    if (L % 2 == 0) total -= count[J];
  }
  long double Density(int64_t u) const { return count[std::min(u, L - u)].Value() / total.Value(); }
  // The number of arrangements with U <= u.
  TBig Below(int64_t u) const {
    if (u >= L) return total;
    if (2 * u <= L) return below[u];
    TBig b = total;
    b -= below[L - u - 1];
    return b;
  }
  long double Integral(int64_t u) const { return Below(u).Value() / total.Value(); }
  // The smallest u with P(U <= u) >= p, exactly: with p = m / 2^e (m an integer of 53
  // bits), Below(u) 2^e >= m total.
  int64_t Quantile(double p) const {
    int ex;
    const double f = std::frexp(p, &ex);
    const uint64_t m = static_cast<uint64_t>(std::ldexp(f, 53));
    const TBig need = total.Times(m);
    int64_t lo = 0, hi = L;  // the answer lies in lo..hi
    while (lo < hi) {
      const int64_t mid = lo + (hi - lo) / 2;
      if (Below(mid).Shifted(53 - ex) < need)
        lo = mid + 1;
      else
        hi = mid;
    }
    return lo;
  }
};

// The exact distributions of 200 and 200 and of 40 and 60 values, made once.
const TExactU& ExactU200x200() {
  static const TExactU e(200, 200);
  return e;
}
const TExactU& ExactU40x60() {
  static const TExactU e(40, 60);
  return e;
}
}  // namespace

TEST(MannWhitneyU, ExactAtTwoHundredAndInTheFarTail) {
  // Samples of 200 and 200 used to come out 3e-5 too low everywhere (a normalisation
  // spoiled by rounding noise), and the far tail of 40 and 60 at 1e-17 where the exact
  // value is 1 / C(100, 40) = 7.27e-29.
  const TExactU &big = ExactU200x200(), &small = ExactU40x60();
  const struct {
    int m, n;
    const TExactU* ref;
    int u;
  } cases[] = {{200, 200, &big, 20000}, {200, 200, &big, 19000}, {200, 200, &big, 5000}, {200, 200, &big, 0},
               {200, 200, &big, 23000}, {200, 200, &big, 39990}, {40, 60, &small, 2400}, {60, 40, &small, 0},
               {40, 60, &small, 1},     {40, 60, &small, 700},   {40, 60, &small, 1300}, {60, 40, &small, 2399}};
  for (const auto& c : cases) {
    EXPECT_TRUE(Near(UDistriDensity(c.m, c.n, c.u), static_cast<double>(c.ref->Density(c.u)), 1e-12))
        << c.m << " " << c.n << " " << c.u;
    EXPECT_TRUE(Near(UDistriIntegral(c.m, c.n, c.u), static_cast<double>(c.ref->Integral(c.u)), 1e-12))
        << c.m << " " << c.n << " " << c.u;
  }
  // The test's p at U = 19900: the even numbers 0..398 against the odd ones 1..399.
  TVector a(nullptr), b(nullptr);
  a.Resize(200);
  b.Resize(200);
  for (int32_t i = 1; i <= 200; ++i) {
    a.SetVal(i, 2.0 * (i - 1));
    b.SetVal(i, 2.0 * i - 1.0);
  }
  double pTest = 0.0;
  EXPECT_EQ(PerformMannWhitneyUTest(&a, &b, true, pTest), 19900.0);
  EXPECT_TRUE(Near(pTest, static_cast<double>(2 * big.Integral(19900)), 1e-12));
}

TEST(MannWhitneyU, QuantileIsTheSmallestUWhoseTailReachesP) {
  // Against exact integer arithmetic.  Close to 1 the quantile used to compare P(U <= u)
  // with p (1 - 1e-12): at p = 1 - 1e-13 it came out 2119 for samples of 40 and 60 and
  // 27974 for 200 and 200, far below.  It now compares the upper tail with 1 - p.  With
  // an odd n1 n2 the middle value has P(U <= u) = 1/2 exactly, and p = 1/2 gives it.
  const TExactU odd(31, 33);
  const struct {
    int m, n;
    const TExactU* ref;
  } sizes[] = {{40, 60, &ExactU40x60()}, {60, 40, &ExactU40x60()}, {31, 33, &odd}};
  for (const auto& c : sizes)
    for (double p : {1e-20, 1e-13, 0.025, 0.5, 0.6, 0.975, 1.0 - 1e-9, 1.0 - 1e-13, 1.0 - 0x1p-52})
      EXPECT_EQ(UDistriQuantile(c.m, c.n, p), static_cast<double>(c.ref->Quantile(p))) << c.m << " " << c.n << " " << p;
  for (double p : {1e-20, 0.5, 0.975, 1.0 - 1e-13})
    EXPECT_EQ(UDistriQuantile(200, 200, p), static_cast<double>(ExactU200x200().Quantile(p))) << p;
  EXPECT_EQ(UDistriQuantile(31, 33, 0.5), 511.0);
  // Large samples use the normal approximation with continuity correction, searched the
  // same way: the smallest u with Phi((u + 0.5 - mu) / sigma) >= p, the upper side by
  // the complementary error function (it was 80 steps low at 1 - 1e-15).
  for (double p : {1e-13, 0.3, 0.975, 1.0 - 1e-13, 1.0 - 1e-15}) {
    const long double mu = 0.5L * 1500 * 1500, sigma = std::sqrt(1500.0L * 1500 * 3001 / 12);
    auto reaches = [&](long double u) {
      const long double z = (u + 0.5L - mu) / (sigma * std::sqrt(2.0L));
      return p <= 0.5 ? 0.5L * std::erfc(-z) >= p : 0.5L * std::erfc(z) <= static_cast<long double>(1.0 - p);
    };
    long double u = std::round(mu + sigma * nDistriQuantile(p));
    while (reaches(u - 1)) u -= 1;
    while (!reaches(u)) u += 1;
    EXPECT_EQ(UDistriQuantile(1500, 1500, p), static_cast<double>(u)) << p;
  }
}

TEST(Counting, BinomialCoefficientsAreExactOrRaise) {
  EXPECT_EQ(BinomCoeff(5, 2), 10);
  EXPECT_EQ(BinomCoeff(2, 5), 0);
  EXPECT_EQ(BinomCoeff(-1, 0), 0);
  EXPECT_EQ(BinomCoeff(7, 0), 1);
  // C(34, 17) = 2333606220 does not fit: it used to come back wrong without notice.
  EXPECT_EQ(BinomCoeff(33, 16), 1166803110);
  EXPECT_EQ(BinomCoeff(30, 15), 155117520);
  EXPECT_EQ(BinomCoeff(2147483647, 1), 2147483647);
  EXPECT_THROW(BinomCoeff(34, 17), EQYRStatisError);
  EXPECT_THROW(BinomCoeff(100, 50), EQYRStatisError);
  EXPECT_EQ(LnBinomCoeff(2, 5), -1.0);
  EXPECT_TRUE(Near(LnBinomCoeff(34, 17), std::log(2333606220.0), 1e-10));
}

TEST(FurtherDensities, WeibullHypergeometricFisher) {
  const double w[] = {
    0.63966862392809504582,
    0.21568860999799034843,
  };
  EXPECT_TRUE(Near(WeibullDensity(1.3, 2.5, 1.1), w[0], 1e-13));
  EXPECT_TRUE(Near(HyperGeoDistriDensity(0.3, 50, 10, 4), w[1], 1e-8));
  EXPECT_EQ(WeibullDensity(0.0, 2.0, 1.0), 0.0);
  EXPECT_EQ(WeibullDensity(1.0, 2.0, 0.0), 0.0);
  EXPECT_TRUE(Near(HyperGeoDistriDensity(0.5, 10, 4, 2), 100.0 / 210.0, 1e-8));
  EXPECT_EQ(HyperGeoDistriDensity(0.5, 10, 4, 6), 0.0);
  EXPECT_EQ(HyperGeoDistriDensity(0.9, 10, 4, 0), 0.0);  // at least 4 + 9 - 10 = 3 successes
  struct { double p; int npop, ns; const char* msg; } bad[] = {
      {-0.1, 10, 4, "HyperGeoDistriDensity: probability p must be between 0.0 and 1.0"},
      {0.5, 0, 4, "HyperGeoDistriDensity: npop must be greater than 0"},
      {0.5, 10, 11, "HyperGeoDistriDensity: nsample must not be greater than npop"},
      {0.5, 10, 0, "HyperGeoDistriDensity: nsample must not be less than 1"},
      {2.0, 0, 0, "HyperGeoDistriDensity: probability p must be between 0.0 and 1.0"},
  };
  for (const auto& b : bad) {
    try {
      HyperGeoDistriDensity(b.p, b.npop, b.ns, 1);
      ADD_FAILURE() << b.msg;
    } catch (const EQYRStatisError& e) {
      EXPECT_EQ(e.Message(), b.msg);
    }
  }
  EXPECT_NEAR(FisherTransform(0.5), 0.5493061, 1e-7);
  for (double r : {-0.99, -0.3, 0.0, 0.42, 0.999}) EXPECT_NEAR(FisherTransformInv(FisherTransform(r)), r, 1e-14);
  EXPECT_THROW(FisherTransform(1.0), EQYRStatisError);
  EXPECT_THROW(FisherTransform(-1.5), EQYRStatisError);
  // Large arguments used to give NaN (infinity over infinity).
  EXPECT_EQ(FisherTransformInv(400.0), 1.0);
  EXPECT_EQ(FisherTransformInv(-400.0), -1.0);
  EXPECT_EQ(CalcFishQ(1, 1, 0, 0), 0.0);
  EXPECT_DOUBLE_EQ(CalcFishQ(2, 0, 0, 0), 4e6);
  EXPECT_DOUBLE_EQ(CalcFishQ(3, 1, 1, 1), 2.0);
}

TEST(Quantiles, RoundTripsOverTheWholeRange) {
  // Each quantile is the inverse of its distribution function, far into both tails.
  for (int e = -300; e <= -1; e += 7)
    for (double m : {1.0, 3.7}) {
      double p = m * std::pow(10.0, e);
      EXPECT_TRUE(Near(nDistriIntegral(nDistriQuantile(p)), p, 1e-9)) << p;
      double q = 1.0 - p;  // upper probabilities as close to 1 as doubles allow
      if (q < 1.0) {
        EXPECT_TRUE(Near(1.0 - nDistriIntegral(nDistriQuantile(q)), 1.0 - q, 1e-7)) << q;
      }
    }
  for (int df : {1, 2, 3, 7, 30, 200})
    for (double p : {1e-12, 1e-6, 0.01, 0.3, 0.5, 0.8, 0.999, 1 - 1e-9}) {
      EXPECT_TRUE(Near(tDistriIntegral(tDistriQuantile(p, df), df), p, 1e-8, 1e-15)) << df << " " << p;
      EXPECT_TRUE(Near(chi2DistriIntegral(chi2DistriQuantile(p, df), df), p, 1e-8, 1e-15)) << df << " " << p;
      EXPECT_TRUE(Near(FDistriIntegral(FDistriQuantile(p, df, 9), df, 9), p, 1e-8, 1e-15)) << df << " " << p;
    }
}
