// Complex numbers in rectangular and polar form.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "math/QYR_complex.h"

using namespace qyr;

namespace {
// With the default tolerance of 0, both parts must match exactly after conversion to double.
void ExpectCpx(const TComplex& z, long double re, long double im, long double tol = 0) {
  EXPECT_NEAR(static_cast<double>(z.re), static_cast<double>(re), static_cast<double>(tol));
  EXPECT_NEAR(static_cast<double>(z.im), static_cast<double>(im), static_cast<double>(tol));
}
}  // namespace

TEST(Complex, StartupConstantsAndArithmetic) {
  EXPECT_EQ(CpxNearZero, 1e-15L);
  ExpectCpx(COMPLEX_0, 0, 0);
  ExpectCpx(COMPLEX_1, 1, 0);
  const TComplex a = Cpx(2, 3), b = Cpx(-1, 0.5L);
  ExpectCpx(CpxAdd(a, b), 1, 3.5L);
  ExpectCpx(CpxSub(a, b), 3, 2.5L);
  ExpectCpx(CpxNeg(a), -2, -3);
  ExpectCpx(CpxConj(a), 2, -3);
  ExpectCpx(CpxMult(Cpx(0, 1), Cpx(0, 1)), -1, 0);
  // (2 + 3i)(-1 + 0.5i) = -2 + i - 3i + 1.5i^2, which is -3.5 - 2i.
  ExpectCpx(CpxMult(a, b), -2 - 1.5L, 1 - 3);
  EXPECT_EQ(CpxAbs(Cpx(3, 4)), 5.0L);
  EXPECT_EQ(CpxAbsSqr(Cpx(3, 4)), 25.0L);
  // Extended precision throughout: 1 + 2^-60 survives an addition.
  const long double tiny = std::ldexp(1.0L, -60);
  EXPECT_NE(CpxAdd(COMPLEX_1, Cpx(tiny, 0)).re, 1.0L);
}

TEST(Complex, Division) {
  // (1 + i) / i = 1 - i.
  ExpectCpx(CpxDiv(Cpx(1, 1), Cpx(0, 1)), 1, -1);
  const TComplex q = CpxDiv(Cpx(2, 3), Cpx(-1, 0.5L));
  const TComplex back = CpxMult(q, Cpx(-1, 0.5L));
  ExpectCpx(back, 2, 3, 1e-17L);
  try {
    CpxDiv(Cpx(1, 0), Cpx(0, 0));
    ADD_FAILURE() << "no exception";
  } catch (const EQYRComplexError& e) {
    EXPECT_EQ(e.Message(), "CpxDiv: division by zero");
  }
  // A divisor so small that its squared modulus vanishes is refused as well, as is a
  // quotient that overflows.
  EXPECT_THROW(CpxDiv(Cpx(1, 0), Cpx(1e-3000L, 0)), EQYRComplexError);
  // The quotient, 1e5000, overflows.
  EXPECT_THROW(CpxDiv(Cpx(1e4900L, 0), Cpx(1e-100L, 0)), EQYRComplexError);
  // The zero divisor can also be caught as EQYRError.
  EXPECT_THROW(CpxDiv(Cpx(1, 0), Cpx(0, 0)), EQYRError);
}

TEST(Complex, Comparisons) {
  // A difference of 1e-16 lies within CpxNearZero (1e-15), while 2e-15 lies outside it.
  EXPECT_TRUE(CpxIsNearEqual(Cpx(1, 0), Cpx(1 + 1e-16L, 0)));
  EXPECT_FALSE(CpxIsEqual(Cpx(1, 0), Cpx(1 + 1e-16L, 0)));
  EXPECT_TRUE(CpxIsEqual(Cpx(1, -2), Cpx(1, -2)));
  EXPECT_FALSE(CpxIsNearEqual(Cpx(1, 0), Cpx(1, 2e-15L)));
  EXPECT_TRUE(CpxIsZero(Cpx(1e-16L, -1e-16L)));
  EXPECT_FALSE(CpxIsZero(Cpx(1e-14L, 0)));
  const long double saved = CpxNearZero;
  CpxNearZero = 1e-13L;  // the host program may change the tolerance
  EXPECT_TRUE(CpxIsZero(Cpx(1e-14L, 0)));
  CpxNearZero = saved;
}

TEST(Complex, PolarForm) {
  const long double pi = std::numbers::pi_v<long double>;
  // -1 maps to angle pi, and -2i maps to -pi/2.
  TComplexPolar p = ConvertRectToPolar(Cpx(-1, 0));
  EXPECT_EQ(p.r, 1.0L);
  EXPECT_NEAR(static_cast<double>(p.phi), static_cast<double>(pi), 1e-18);
  p = ConvertRectToPolar(Cpx(0, -2));
  EXPECT_EQ(p.r, 2.0L);
  EXPECT_NEAR(static_cast<double>(p.phi), static_cast<double>(-pi / 2), 1e-18);
  for (const TComplex z : {Cpx(-1, 0), Cpx(0, -2), Cpx(3, 4), Cpx(-0.25L, 7)}) {
    // Converting to polar and back must return each value to within 1e-17.
    const TComplex back = ConvertPolarToRect(ConvertRectToPolar(z));
    ExpectCpx(back, z.re, z.im, 1e-17L);
  }
}
