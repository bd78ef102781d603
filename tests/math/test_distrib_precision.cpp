// The special functions and distributions over their whole ranges against values
// computed with mpmath at 50 digits for the exact doubles they receive
// (tests/data/math/distrib_precision_reference.py): the shapes and degrees of freedom
// from 1e-300 to the largest doubles, the tails down to the smallest doubles, and
// arguments beyond 1e77 and 1e154, where squares overflow.  A reference below the
// smallest denormal double is 0.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>

#include "math/QYR_math1.h"
#include "math/QYR_statis.h"

namespace {

// |got - want| <= rel |want|, a denormal want to within a few of the smallest denormals.
::testing::AssertionResult RefNear(double got, double want, double rel) {
  const double tol = std::fmax(rel * std::fabs(want), 1e-322);
  if (std::fabs(got - want) <= tol) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "got " << got << ", want " << want << ", relative error "
                                       << std::fabs(got - want) / std::fabs(want);
}

}  // namespace

TEST(SpecialFunctionReference, IncompleteGammaAtEveryShape) {
  // Shapes from 1e13 on used to stop at the step bound of the series (P(1e13, 1e13) was
  // 0.499218, P(a, a) 1 from a = 1e50), and x from 1.34e154 on gave NaN.
  const double cases[][3] = {
      {1e-300, 1e-300, 1.0},
      {1e-10, 0.5, 1.1283791670578999555e-5},
      {0.5, 0.001, 9.9943993334352925011e-1},
      {3.0, 1.0, 9.5021293163213605702e-1},
      {2.0, 5.0, 5.2653017343711156742e-2},
      {40.0, 50.0, 7.0335066659394954437e-2},
      {2.5, 30.0, 2.918888692992195252e-22},
      {0.1, 0.01, 9.8186468394901265605e-1},
      {19.0, 19.5, 4.8465547316770677208e-1},
      {21.0, 20.0, 6.1573722773565783939e-1},
      {15.0, 25.0, 1.1164780271550283577e-2},
      {140.0, 100.0, 9.9983894282528744414e-1},
      {700.0, 1000.0, 1.0158583345333216375e-26},
      {1300.0, 1000.0, 9.9999999999999999813e-1},
      {20000.0, 30000.0, 0.0},
      {500000.0, 490000.0, 1.0},
      {997000.0, 1000000.0, 1.3381041673135996923e-3},
      {100030000.0, 100000000.0, 9.9864891989839804238e-1},
      {1000007000000.0, 1000000000000.0, 9.9999999999872004129e-1},
      {10000000000000.0, 10000000000000.0, 5.0000004205220870034e-1},
      {100000000000000.0, 100000000000000.0, 5.0000001329807601338e-1},
      {9.999999999e+19, 1e+20, 1.5865508048690386708e-1},
      {1.0000000003e+20, 1e+20, 9.9865010423629272483e-1},
      {1e+50, 1e+50, 5.0e-1},
      {1.0000000000000003e+50, 1e+50, 1.0},
      {1.0000000000000016e+30, 1e+30, 9.3920237805153189975e-1},
      {9.999999999998e+25, 1e+26, 2.2764347568808390745e-2},
      {1e+100, 1e+100, 5.0e-1},
      {1e+300, 1e+300, 5.0e-1},
      {9e+307, 9e+307, 5.0e-1},
      {1.34e+154, 0.5, 1.0},
      {1e+200, 3.0, 1.0},
      {1e+300, 10000000000.0, 1.0},
      {1e+300, 1e+299, 1.0},
      {20000.0, 10000.0, 1.0},
      {3500.0, 10000.0, 0.0},
      {760.0, 500.0, 1.0},
      {20.0, 1073741823.5, 0.0},
      {1073741823.5, 1073741823.5, 5.0000405825073747134e-1},
      {1073941823.5, 1073741823.5, 9.9999999947999907853e-1},
  };
  for (const auto& c : cases)
    EXPECT_TRUE(RefNear(qyr::IncompleteGamma(c[0], c[1]), c[2], 2e-13)) << "P(" << c[1] << ", " << c[0] << ")";
}

TEST(SpecialFunctionReference, IncompleteBetaAtEveryShape) {
  // Shapes from 1e16 on used to stop at the step bound of the series (I_0.5(1e16, 1e16)
  // was 0.7397, I_0.5(1e100, 1e100) 1).  Where 1 - x is exact the upper side is checked
  // too, as I_(1-x)(b, a).
  const double cases[][5] = {
      {0.3, 2.0, 3.0, 3.4829999999999998042e-1, 6.5170000000000001958e-1},
      {1e-10, 0.5, 0.5, 6.3661977237819168421e-6, 9.9999363380227621808e-1},
      {0.999, 3.0, 0.7, 9.8178517509046101571e-1, 1.8214824909538984286e-2},
      {0.45, 50.0, 60.0, 4.6423529143060362867e-1, 5.3576470856939637133e-1},
      {0.2, 0.001, 2.0, 9.9919057002345435162e-1, 8.0942997654564837723e-4},
      {0.9, 5.0, 0.0001, 5.9058218191218929608e-5, 9.9994094178180878107e-1},
      {0.4, 200.0, 300.0, 5.0242861631993199569e-1, 4.9757138368006800431e-1},
      {0.25, 600.0, 600.0, 2.4999984203514497614e-77, 1.0},
      {0.5005, 1000000.0, 1000000.0, 9.213504224190753254e-1, 7.8649577580924674602e-2},
      {0.4999, 100000000.0, 100000000.0, 2.3388673096897892184e-3, 9.9766113269031021078e-1},
      {0.5, 1e+16, 1e+16, 5.0e-1, 5.0e-1},
      {0.500000002, 1e+16, 1e+16, 7.1419618275973807149e-1, 2.8580381724026192851e-1},
      {0.49999999994, 1e+20, 1e+20, 4.4842997613081617851e-2, 9.5515700238691838215e-1},
      {0.5, 1e+20, 1e+20, 5.0e-1, 5.0e-1},
      {0.3, 3000000000000000.0, 7000000000000000.0, 5.0000000019423167507e-1, 4.9999999980576832493e-1},
      {0.30000001, 3000000000000000.0, 7000000000000000.0, 9.8545183359388844193e-1, 1.4548166406111558071e-2},
      {0.5, 1e+100, 1e+100, 5.0e-1, 5.0e-1},
      {0.7, 100000.0, 43000.0, 7.1774870227502618265e-1, 2.8225129772497381735e-1},
      {0.01, 1000000.0, 10000000000.0, 1.0, 0.0},
      {0.00010003, 100000000.0, 1000000000000.0, 9.9996832876820345643e-1, 3.167123179654357254e-5},
      {0.9999, 1000000.0, 2.5, 2.826455329672335404e-41, 1.0},
      {0.36, 2000.0, 3000.0, 2.5057483682881201485e-9, 9.9999999749425163171e-1},
      {0.25, 30.0, 80.0, 3.045658255520423378e-1, 6.954341744479576622e-1},
      {0.5, 1e+300, 1e+300, 5.0e-1, 5.0e-1},
      {0.4, 1500.0, 2000.0, 2.9534718402574402758e-4, 9.9970465281597425597e-1},
      {0.6, 50000.0, 50000.0, 1.0, 0.0},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(RefNear(qyr::IncompleteBeta(c[0], c[1], c[2]), c[3], 2e-13))
        << "I_" << c[0] << "(" << c[1] << ", " << c[2] << ")";
    const double y = 1.0 - c[0];
    if (1.0 - y == c[0]) {
      EXPECT_TRUE(RefNear(qyr::IncompleteBeta(y, c[2], c[1]), c[4], 2e-13))
          << "I_" << y << "(" << c[2] << ", " << c[1] << ")";
    }
  }
}

TEST(SpecialFunctionReference, LnBetaWithoutCancellation) {
  // From a + b of about 1e6 three log-gammas of size b ln b used to cancel:
  // LnBeta(1, 1e20) was 0, LnBeta(1e4, 1e20) -524288.
  const double cases[][3] = {
      {2.5, 4.0, -3.5861197201561673681},
      {0.5, 0.5, 1.1447298858494001741},
      {1e-300, 2.0, 6.9077552789821370518e+2},
      {0.001, 1000.0, 6.900271629687954933},
      {1.0, 1000000000000000.0, -3.453877639491068526e+1},
      {1.0, 1e+20, -4.605170185988091368e+1},
      {10000.0, 1e+20, -3.7841730110236676003e+5},
      {3.0, 1e+100, -6.9008238071765375994e+2},
      {10000.0, 1e+100, -2.2204853754976033069e+6},
      {1e+100, 1e+100, -1.3862943611198906409e+100},
      {1e+300, 1e+300, -1.3862943611198906916e+300},
      {100000.0, 1000000.0, -3.3510449695243038364e+5},
      {30.0, 40.0, -4.8301749095916125196e+1},
      {15.0, 500.0, -6.8235899192501743544e+1},
      {100000000.0, 300000000.0, -2.2493406599508414176e+8},
      {0.5, 1e+300, -3.4481539900618215254e+2},
      {19.5, 20.5, -2.7939172777151564025e+1},
      {7.0, 10000000.0, -1.0624742044469768252e+2},
      {1e-07, 50.0, 1.6118095203037794124e+1},
      {3e-06, 10000000000.0, 1.2716827460103782204e+1},
      {9.9e-06, 25.0, 1.1522938418916379772e+1},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(RefNear(qyr::LnBeta(c[0], c[1]), c[2], 1e-14)) << c[0] << " " << c[1];
    EXPECT_EQ(qyr::LnBeta(c[1], c[0]), qyr::LnBeta(c[0], c[1]));
  }
}

TEST(SpecialFunctionReference, LnGammaBelowAndAboveItsSeries) {
  // The published series serves from 1e-5 to 20 (good to about 2e-10); below and above,
  // the expansions at 0 and Stirling's series give ln Gamma to the last digits.
  const double cases[][2] = {
      {1e-300, 6.9077552789821370518e+2},   {1e-07, 1.6118095593236761568e+1},
      {9.9e-06, 1.1522970086469256933e+1},  {0.5, 5.7236494292470008707e-1},
      {19.9, 3.9043088581236206232e+1},     {20.0, 3.9339884187199494036e+1},
      {150.5, 6.0251395487058541195e+2},    {10000000000.0, 2.2025850928881058147e+11},
      {1e+300, 6.8977552789821374147e+302},
  };
  for (const auto& c : cases) {
    const bool series = c[0] >= 1e-5 && c[0] < 20.0;
    EXPECT_TRUE(RefNear(qyr::LnGamma(c[0]), c[1], series ? 1e-10 : 1e-15)) << c[0];
  }
}

TEST(SpecialFunctionReference, ErfAndTheNormalDistribution) {
  // Erf from |x| = 1.16e77 and nDistriIntegral from |x| = 1.64e77 used to give NaN.
  const double erf[][2] = {
      {1e-300, 1.1283791670955126022e-300},
      {1e-10, 1.128379167095512615e-10},
      {0.1, 1.124629160182848984e-1},
      {0.5, 5.2049987781304653768e-1},
      {0.9, 7.9690821242283213966e-1},
      {1.5, 9.6610514647531072707e-1},
      {2.5, 9.9959304798255504106e-1},
      {3.5, 9.9999925690162765859e-1},
      {5.0, 9.9999999999846254021e-1},
      {6.0, 9.9999999999999997848e-1},
      {27.0, 1.0},
      {1.16e+77, 1.0},
      {1e+200, 1.0},
      {1.34e+154, 1.0},
  };
  for (const auto& c : erf) {
    EXPECT_TRUE(RefNear(qyr::Erf(c[0]), c[1], 1e-15)) << c[0];
    EXPECT_EQ(qyr::Erf(-c[0]), -qyr::Erf(c[0])) << c[0];
  }
  const double phi[][2] = {
      {-1e+300, 0.0},
      {-1.9e+154, 0.0},
      {-1.64e+77, 0.0},
      {-38.4, 6.6015998543267680242e-323},
      {-37.0, 5.7255712225245768227e-300},
      {-20.0, 2.7536241186062336951e-89},
      {-9.5, 1.0494515075362607493e-21},
      {-8.0, 6.2209605742717841235e-16},
      {-3.0, 1.3498980316300945267e-3},
      {-1.0, 1.5865525393145705141e-1},
      {-1e-10, 4.9999999996010577196e-1},
      {0.3, 6.1791142218895263307e-1},
      {2.0, 9.772498680518207928e-1},
      {5.0, 9.9999971334842812081e-1},
      {8.3, 9.9999999999999994794e-1},
      {9.0, 9.9999999999999999989e-1},
      {1.64e+77, 1.0},
  };
  // The rounding of x / sqrt(2) costs up to 2 x^2 / 2 units in the last place where it
  // is not corrected (|x| below 9.9).
  for (const auto& c : phi) EXPECT_TRUE(RefNear(qyr::nDistriIntegral(c[0]), c[1], 2e-14)) << c[0];
  const double quant[][2] = {
      {1e-320, -3.8269125343032651018e+1}, {1e-300, -3.7047096299361199237e+1},
      {1e-100, -2.1273453560965324294e+1}, {1e-20, -9.2623400897984075796},
      {1e-10, -6.3613409024040561991},     {1e-05, -4.2648907939228246102},
      {0.02425, -1.9729610513118848376},   {0.075, -1.4395314709384559349},
      {0.3, -5.2440051270804081597e-1},    {0.5, 0.0},
      {0.7, 5.2440051270804065631e-1},     {0.925, 1.4395314709384562291},
      {0.975, 1.9599639845400538556},      {0.9999999999, 6.3613408896974218642},
  };
  for (const auto& c : quant) {
    const double x = qyr::nDistriQuantile(c[0]);
    EXPECT_TRUE(RefNear(x, c[1], 1e-15)) << c[0];
    // and back, p -> x -> p, to within what the rounding of x allows (|d ln p / d ln x| is
    // about x^2 in the tail)
    if (c[0] < 0.5) {
      EXPECT_TRUE(RefNear(qyr::nDistriIntegral(x), c[0], 3e-16 * (2.0 + x * x))) << c[0];
    }
  }
}

TEST(SpecialFunctionReference, ChiSquaredAtEveryDegreeOfFreedom) {
  // The density lost digits from about 40 degrees of freedom (4.6e-6 relative at
  // 2^31 - 1), and the distribution function gave NaN from x = 2.7e154.
  const struct {
    double x;
    int32_t df;
    double p;
  } integ[] = {
      {3.84, 1, 9.4995647875129489681e-1},
      {1e-300, 1, 7.9788456080286536588e-151},
      {20.0, 10, 9.7074731192303892733e-1},
      {150.0, 100, 9.9909606795764599091e-1},
      {0.0001, 2, 4.9998750020833075315e-5},
      {2.7e+154, 3, 1.0},
      {1e+300, 1000, 1.0},
      {60.0, 120, 9.2518688049150570568e-7},
      {1100.0, 1000, 9.8538559187370480595e-1},
      {950.0, 1000, 1.308759342543115741e-1},
      {2147683647.0, 2147483647, 9.9886215161847799487e-1},
      {2147183647.0, 2147483647, 2.3490120848310393121e-6},
      {10015000.0, 10000000, 9.9959968289848176435e-1},
      {40.0, 2147483647, 0.0},
  };
  for (const auto& c : integ)
    EXPECT_TRUE(RefNear(qyr::chi2DistriIntegral(c.x, c.df), c.p, 2e-13)) << c.x << " " << c.df;
  const struct {
    double x;
    int32_t df;
    double d;
  } dens[] = {
      {1.5, 1, 1.5386632280545525957e-1},
      {1e-300, 1, 3.9894228040143267294e+149},
      {3.0, 4, 1.673476201113223717e-1},
      {12.0, 9, 5.6375218287528850646e-2},
      {38.0, 40, 4.5561566234206145696e-2},
      {9998000.0, 10000000, 8.0732181644374141658e-5},
      {100030000.0, 100000000, 2.9737030804446498188e-6},
      {2147483647.0, 2147483647, 6.0873761057030741868e-6},
      {2147573647.0, 2147483647, 2.3708237423387919407e-6},
      {1400.0, 1, 1.0512565523214444744e-306},
      {1000.0, 1200, 8.1400286619373847776e-7},
      {0.5, 80, 6.3164293845154386026e-71},
  };
  for (const auto& c : dens) EXPECT_TRUE(RefNear(qyr::Chi2DistriDensity(c.x, c.df), c.d, 1e-13)) << c.x << " " << c.df;
}

TEST(SpecialFunctionReference, FisherFAtEveryDegreeOfFreedom) {
  // FDistriDensity(1e-300, 3, 7) was 0: z^1.5 underflowed before the division by x.
  const struct {
    double x;
    int32_t df1, df2;
    double v;
  } dens[] =
      {
          {1e-300, 3, 7, 2.286256297101059485e-150},
          {0.8, 3, 12, 5.011898729957264421e-1},
          {2.5, 5, 2, 9.5173714675187514426e-2},
          {1e-200, 1, 5, 3.7960668982249443459e+99},
          {1e+250, 4, 6, 0.0},
          {1.01, 100000, 100000, 1.811636624889840465e+1},
          {0.99, 2147483647, 3000000, 5.3463772597877075475e-31},
          {3.0, 40, 60, 2.7535143825551331217e-4},
      },
    integ[] = {
        {3.0, 2, 10, 9.04632568359375e-1},
        {0.5, 5, 7, 2.3141567027208428324e-1},
        {12.0, 3, 40, 9.9999034554168062708e-1},
        {1.0, 20, 20, 5.0e-1},
        {1.02, 1000, 1000, 6.2286962377038231694e-1},
        {0.9, 300, 700, 1.4496076619362719164e-1},
        {1.001, 2147483647, 2147483647, 1.0},
        {0.99, 100000000, 300000000, 0.0},
        {5.0, 1, 1, 7.3227952719876998925e-1},
        {1e-100, 4, 9, 2.4444444444444445422e-200},
    };
  for (const auto& c : dens)
    EXPECT_TRUE(RefNear(qyr::FDistriDensity(c.x, c.df1, c.df2), c.v, 1e-13)) << c.x << " " << c.df1 << " " << c.df2;
  for (const auto& c : integ)
    EXPECT_TRUE(RefNear(qyr::FDistriIntegral(c.x, c.df1, c.df2), c.v, 2e-13)) << c.x << " " << c.df1 << " " << c.df2;
}

TEST(SpecialFunctionReference, QuantilesInvertTheirDistributions) {
  // p -> x -> p for chi-squared, F and t from 1 to 2^31 - 1 degrees of freedom, down to
  // p = 1e-300: the lower tail to within the rounding of x (|d ln P / d ln x| times 1e-15,
  // bounded here by 1e-9), the upper half through 1 - p, which is exact there.
  const int32_t dfs[] = {1, 3, 40, 1000, 1000000, 2147483647};
  const double ps[] = {1e-300, 1e-10, 0.01, 0.3, 0.5, 0.99, 1.0 - 1e-10};
  for (int32_t df : dfs)
    for (int32_t df2 : {4, 1000, 2147483647})
      for (double p : ps) {
        const double tol = 1e-9 * p + 1e-15;
        const double c = qyr::chi2DistriQuantile(p, df);
        if (c > 0.0 && df2 == 4) {
          EXPECT_NEAR(qyr::chi2DistriIntegral(c, df), p, tol) << "chi2 " << df << " " << p;
        }
        const double f = qyr::FDistriQuantile(p, df, df2);
        if (f > 0.0) {
          EXPECT_NEAR(qyr::FDistriIntegral(f, df, df2), p, tol) << "F " << df << " " << df2 << " " << p;
        }
        if (df2 == 4) {
          EXPECT_NEAR(qyr::tDistriIntegral(qyr::tDistriQuantile(p, df), df), p, tol) << "t " << df << " " << p;
        }
      }
}
