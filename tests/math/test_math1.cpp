// Elementary routines of the math unit: scalar functions, ranges, plane geometry,
// polynomials, interpolation tables, bits and bytes, ExChange.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <numbers>
#include <string>

#include "math/QYR_math1.h"
#include "tests/support/exception_message.h"
#include "tests/support/values.h"

using namespace qyr;

namespace {
using qyrtest::kPi;
}  // namespace

TEST(Math1Scalar, LogarithmsAndTangentsRaiseMathError) {
  EXPECT_DOUBLE_EQ(lg(1000.0), 3.0);
  EXPECT_DOUBLE_EQ(ld(1024.0), 10.0);
  EXPECT_NEAR(lg(2.0), 0.30102999566398120, 1e-16);
  EXPECT_EQ(MessageOf<EMathError>([] { lg(0.0); }), "logarithm: invalid argument");
  EXPECT_EQ(MessageOf<EMathError>([] { ld(-1.0); }), "logarithm: invalid argument");
  EXPECT_EQ(MessageOf<EMathError>([] { cot(0.0); }), "cotangens overflow");
  // cos x is never exactly 0 for a double x, so tg of pi/2 is huge but finite.
  EXPECT_GT(std::fabs(tg(kPi / 2)), 1e15);
  EXPECT_NEAR(tg(0.5), std::tan(0.5), 1e-15);
  EXPECT_NEAR(cot(0.5), 1.0 / std::tan(0.5), 1e-15);
  // The math unit's exceptions are library errors, the logarithm's are not.
  EXPECT_THROW(Factorial(-1), EQYRError);
  // The EQYRError handler comes first, so an exception that is both a library error and an
  // EMathError lands there and records a failure; only a plain EMathError reaches the second,
  // empty handler.
  try {
    lg(-5);
  } catch (const EQYRError&) {
    ADD_FAILURE() << "lg raised a library error";
  } catch (const EMathError&) {
  }
}

// The tolerance is relative to each function's size. For sinh it is floored at an absolute 1e-14
// so that x = 0, where sinh is 0, needs no exact match. cosh is at least 1, and tanh stays below 1
// in magnitude, so a fixed 1e-15 suffices there.
TEST(Math1Scalar, HyperbolicFunctions) {
  for (double x : {-3.0, -0.5, 0.0, 0.25, 2.0, 10.0}) {
    EXPECT_NEAR(qyr::sinh(x), std::sinh(x), 1e-14 * std::max(1.0, std::fabs(std::sinh(x)))) << x;
    EXPECT_NEAR(qyr::cosh(x), std::cosh(x), 1e-14 * std::cosh(x)) << x;
    EXPECT_NEAR(tgh(x), std::tanh(x), 1e-15) << x;
  }
}

TEST(Math1Scalar, Factorial) {
  EXPECT_EQ(Factorial(0), 1.0L);
  EXPECT_EQ(Factorial(1), 1.0L);
  EXPECT_EQ(Factorial(10), 3628800.0L);
  // 170! is the largest factorial a double can hold. 1000! is about 4e2567, so these checks assume
  // a long double with a wider exponent range.
  const long double f170 = Factorial(170);
  EXPECT_TRUE(std::isfinite(f170));
  EXPECT_NEAR(static_cast<double>(f170 / 7.257415615307998967e306L), 1.0, 1e-15);
  const long double f1000 = Factorial(1000);
  EXPECT_TRUE(std::isfinite(f1000));
  // ln(1000!) = 5912.128178488163 (mpmath loggamma(1001) at 40 digits).
  EXPECT_NEAR(static_cast<double>(std::log(f1000)), 5912.128178488163, 1e-9);
  // Every value is the product 2 * 3 * ... * n formed in that order in extended precision.
  long double product = 1.0L;
  // ASSERT_EQ compares exactly, so Factorial must multiply in this same ascending order; another
  // order could round differently in the last bit.
  for (int32_t n = 2; n <= 1000; ++n) {
    product *= static_cast<long double>(n);
    ASSERT_EQ(Factorial(n), product) << n;
  }
  // The accepted arguments are therefore 0 through 1000.
  EXPECT_EQ(MessageOf<EQYRMath1Error>([] { Factorial(-1); }), "Factorial: negative argument");
  EXPECT_EQ(MessageOf<EQYRMath1Error>([] { Factorial(1001); }), "Factorial: argument too big");
}

TEST(Math1Scalar, MinMaxSignumAndIntegerParts) {
  EXPECT_EQ(Min(2, 1), 1);
  EXPECT_EQ(Max(2, 1), 2);
  // Equal values: the first argument (visible on signed zeros).
  EXPECT_TRUE(std::signbit(Min(-0.0, 0.0)));
  EXPECT_FALSE(std::signbit(Max(0.0, -0.0)));
  // Zero counts as positive, so only values below zero, however tiny, give -1.
  EXPECT_EQ(Signum(0.0), 1);
  EXPECT_EQ(Signum(-1e-300), -1);
  EXPECT_EQ(Signum(5), 1);
  // The table shows IntPos rounding up and IntNeg rounding down: 2.1 gives 3 and 2, -2.5 gives -2
  // and -3, and whole numbers map to themselves.
  struct Case { double x; int pos, neg; } cases[] = {
      {-0.5, 0, -1}, {2.0, 2, 2}, {2.1, 3, 2}, {-2.5, -2, -3}, {2.5, 3, 2}, {-2.0, -2, -2}, {0.0, 0, 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(IntPos(c.x), c.pos) << c.x;
    EXPECT_EQ(IntNeg(c.x), c.neg) << c.x;
  }
}

TEST(Math1Ranges, BoundsInEitherOrder) {
  // The two limits may come in either order, and both are included.
  EXPECT_TRUE(WithinBounds(10, 10, 0));
  EXPECT_TRUE(WithinBounds(0, 10, 0));
  EXPECT_FALSE(WithinBounds(10.0001, 0, 10));
  EXPECT_EQ(ConfineValue(5.0, 10.0, 0.0), 5.0);
  EXPECT_EQ(ConfineValue(-1.0, 10.0, 0.0), 0.0);
  EXPECT_EQ(ConfineValue(11.0f, 10.0f, 0.0f), 10.0f);
  EXPECT_EQ(ConfineValue(int32_t(-1), int32_t(10), int32_t(0)), 0);
  EXPECT_EQ(ConfineValue(int32_t(42), int32_t(10), int32_t(0)), 10);

  const TRectDouble r{10, 5, 0, 0};  // unordered corners
  EXPECT_TRUE(WithinRect({10, 5}, r));
  EXPECT_TRUE(WithinRect({0, 0}, r));
  EXPECT_FALSE(WithinRect({-0.1, 2}, r));
  TPointDouble p{12, 3};
  // The return value tells whether the point was moved: (12,3) is pulled to x = 10, and the second
  // call finds it already inside and returns false.
  EXPECT_TRUE(ConfinePointToRect(p, r));
  EXPECT_EQ(p, (TPointDouble{10, 3}));
  EXPECT_FALSE(ConfinePointToRect(p, r));
  p = {-1, -1};
  EXPECT_TRUE(ConfinePointToRect(p, r));
  EXPECT_EQ(p, (TPointDouble{0, 0}));
}

TEST(Math1Geometry, DistFromRect) {
  const TRect r(10, 20, 30, 40);
  // The cases read the rectangle as x 10..30 and y 20..40. Beside an edge the result is the
  // straight gap; past a corner it is the Euclidean distance, e.g. 3 and 4 off gives 5.
  struct Case { TPoint p; int d; } cases[] = {
      {{10, 25}, 0},   // on the left edge, vertically inside
      {{15, 25}, 0},   // inside
      {{15, 17}, 3},   // above
      {{15, 45}, 5},   // below
      {{4, 25}, 6},    // left
      {{37, 30}, 7},   // right
      {{33, 44}, 5},   // 3 right of and 4 below the bottom-right corner
      {{7, 16}, 5},    // corner region top-left (3, 4)
      {{10, 10}, 10},  // straight above the corner, not strictly inside the x span
  };
  for (const auto& c : cases) EXPECT_EQ(DistFromRect(c.p, r), c.d) << c.p.X << "," << c.p.Y;
}

TEST(Math1Geometry, DistancesAndAngles) {
  EXPECT_DOUBLE_EQ(EuclideanDistance(TPointDouble{0, 0}, TPointDouble{3, 4}), 5.0);
  EXPECT_DOUBLE_EQ(EuclideanDistance(1, 1, 4, -3), 5.0);
  // Results lie in [0, 2pi), so directions below the x axis come out as 5pi/4 or 7pi/4, not
  // negative. The zero vector yields 3pi/2, the same as straight down.
  struct Case { double dx, dy, angle; } cases[] = {
      {0, 0, 3 * kPi / 2}, {-1, 0, kPi},        {1, -1, 7 * kPi / 4}, {0, 2, kPi / 2},
      {0, -2, 3 * kPi / 2}, {1, 1, kPi / 4},    {-1, 1, 3 * kPi / 4}, {-1, -1, 5 * kPi / 4},
      {1, 0, 0},
  };
  for (const auto& c : cases) {
    const double a = AngleToXAxis(c.dx, c.dy);
    EXPECT_NEAR(a, c.angle, 1e-15) << c.dx << "," << c.dy;
    EXPECT_GE(a, 0.0);
    EXPECT_LT(a, 2 * kPi);
  }
}

TEST(Math1Geometry, CanonicalAngles) {
  // Angles already within [-180, 180] pass unchanged, both ends included; others shift by whole
  // turns, e.g. 725 becomes 5 and 190 becomes -170.
  struct Case { double in, out; } deg[] = {{540, 180}, {-190, 170}, {360, 0}, {-180, -180},
                                           {180, 180}, {725, 5},    {-725, -5}, {190, -170}};
  for (const auto& c : deg) EXPECT_NEAR(CanonicalAngleDegrees(c.in), c.out, 1e-12) << c.in;
  EXPECT_NEAR(CanonicalAngleRadians(2 * kPi), 0.0, 1e-15);
  EXPECT_NEAR(CanonicalAngleRadians(-kPi), -kPi, 1e-15);
  EXPECT_NEAR(CanonicalAngleRadians(kPi), kPi, 1e-15);
  EXPECT_NEAR(CanonicalAngleRadians(7.0), 7.0 - 2 * kPi, 1e-14);
  // -20 plus three turns is about -1.15, inside the radian range.
  EXPECT_NEAR(CanonicalAngleRadians(-20.0), -20.0 + 6 * kPi, 1e-13);
}

TEST(Math1Polynomial, OrdersAndCentre) {
  const TDoubleArray c{1, -2, 3};  // 1 - 2x + 3x^2
  // The order picks how many coefficients are used. At x = 5, order 1 gives 1 - 10 = -9, and order
  // 2 adds 3 * 25 for 66. The centred form with centre 2 at 7 evaluates at 7 - 2 = 5, so it also
  // gives 66.
  EXPECT_EQ(Polynomial(c, 0, 5.0), 1.0);
  EXPECT_EQ(Polynomial(c, 1, 5.0), -9.0);
  EXPECT_EQ(Polynomial(c, 2, 5.0), 66.0);
  EXPECT_EQ(CenteredPolynomial(c, 2, 2.0, 7.0), 66.0);
  EXPECT_EQ(MessageOf<EQYRMath1Error>([&] { Polynomial(c, 3, 1.0); }), "Polynomial: invalid order of polynomial");
  EXPECT_EQ(MessageOf<EQYRMath1Error>([&] { CenteredPolynomial(c, -1, 0, 1.0); }),
            "Polynomial: invalid order of polynomial");
}

TEST(Math1Interpolation, XYTable) {
  // The first inner array holds the x pivots and the second the matching y values. At x = 2,
  // halfway between 1 and 3, y runs from 20 toward 0 and gives 10.
  const TDouble2DArray t{{0, 1, 3}, {10, 20, 0}};
  EXPECT_EQ(InterpolXYTable(0, t), 10);
  EXPECT_EQ(InterpolXYTable(1, t), 20);
  EXPECT_EQ(InterpolXYTable(3, t), 0);
  EXPECT_DOUBLE_EQ(InterpolXYTable(0.5, t), 15);
  EXPECT_DOUBLE_EQ(InterpolXYTable(2, t), 10);
  // Outside the pivots the nearest segment is extended: slope 10 from the first segment gives 0 at
  // -1, and slope -10 from the last gives -10 at 4.
  EXPECT_DOUBLE_EQ(InterpolXYTable(-1, t), 0);   // extrapolated through rows 0 and 1
  EXPECT_DOUBLE_EQ(InterpolXYTable(4, t), -10);  // through the last two rows
  // The messages count pivots as rows and the two arrays as columns. So one pivot per array, or
  // three arrays, is refused.
  EXPECT_EQ(MessageOf<EQYRMath1Error>([] { InterpolXYTable(0, TDouble2DArray{{1}, {2}}); }),
            "InterpolXYTable: pivot array must contain at least 2 rows");
  EXPECT_EQ(MessageOf<EQYRMath1Error>([] { InterpolXYTable(0, TDouble2DArray{{1, 2}, {2, 3}, {4, 5}}); }),
            "InterpolXYTable: pivot array must contain 2 columns");
}

TEST(Math1Interpolation, EquidistantTable) {
  const TDoubleArray t{1, 2, 3};
  // The three values are spread evenly from x = 10 (value 1) down to x = 0 (value 3). Beyond the
  // ends the line is extended: slope -0.2 per unit gives 0.6 at 12 and 4 at -5.
  struct Case { double x, y; } cases[] = {{0, 3}, {10, 1}, {5, 2}, {-5, 4}, {2.5, 2.5}, {12, 0.6}};
  for (const auto& c : cases) EXPECT_NEAR(InterpolTable(c.x, 10, 0, t), c.y, 1e-12) << c.x;
  const TIntArray ti{0, 10, 40};
  // Pivots fall every 0.5 on 0..1. At 0.75, halfway from 10 to 40, the value is 25; at 1.5 the
  // last segment's rise of 30 per pivot continues to 70.
  EXPECT_DOUBLE_EQ(InterpolTable(0.75, 0, 1, ti), 25);
  EXPECT_DOUBLE_EQ(InterpolTable(1.5, 0, 1, ti), 70);
  EXPECT_EQ(MessageOf<EQYRMath1Error>([] { InterpolTable(0, 0, 1, TDoubleArray{1}); }),
            "InterpolTable: pivot array must contain at least 2 values");
  EXPECT_EQ(MessageOf<EQYRMath1Error>([] { InterpolTable(0, 1, 1, TIntArray{1, 2}); }),
            "InterpolTable: specified range of pivot array is zero");
  // At the centre the result is the mean of the four values, 15. At (0, 1) it returns the second
  // value exactly.
  EXPECT_DOUBLE_EQ(InterpolZofXYRect(0, 10, 20, 30, 0.5, 0.5), 15);
  EXPECT_DOUBLE_EQ(InterpolZofXYRect(1, 2, 3, 4, 0, 1), 2);
}

TEST(Math1Bits, BitRoutines) {
  // Zero counts as a power of two here.
  EXPECT_TRUE(CheckPowerOfTwo(0));
  EXPECT_TRUE(CheckPowerOfTwo(0x80000000u));
  EXPECT_FALSE(CheckPowerOfTwo(6));
  // Eight bits are reversed, so 0xA2 (10100010) becomes 0x45 (01000101).
  EXPECT_EQ(BitReversal(1), 128);
  EXPECT_EQ(BitReversal(0xF0), 0x0F);
  EXPECT_EQ(BitReversal(0xA2), 0x45);
  // DecodeBit gives 1 shifted by the index for 0 through 7 and 0 outside that range.
  EXPECT_EQ(DecodeBit(0), 1);
  EXPECT_EQ(DecodeBit(7), 128);
  EXPECT_EQ(DecodeBit(8), 0);
  EXPECT_EQ(DecodeBit(-1), 0);
  EXPECT_EQ(DecodeLong(31), INT32_MIN);
  EXPECT_EQ(DecodeLong(32), 0);
  // EncodeLong returns the index of the lowest set bit: 8 gives 3, -2 gives 1. Zero gives 31, the
  // same as INT32_MIN.
  EXPECT_EQ(EncodeLong(0), 31);
  EXPECT_EQ(EncodeLong(8), 3);
  EXPECT_EQ(EncodeLong(INT32_MIN), 31);
  EXPECT_EQ(EncodeLong(-2), 1);
  EXPECT_EQ(CountBits(0), 0);
  EXPECT_EQ(CountBits(0xFF), 8);
  EXPECT_EQ(CountBits(0x29), 3);
  // Each value is XORed with itself shifted right by one: 0xFFFF ^ 0x7FFF = 0x8000.
  EXPECT_EQ(GrayCode(2), 3);
  EXPECT_EQ(GrayCode(0xFFFF), 0x8000);
}

TEST(Math1Bits, ConvertEndian) {
  EXPECT_EQ(ConvertEndian(Word(0x1234)), 0x3412);
  EXPECT_EQ(ConvertEndian(int32_t(0x12345678)), 0x78563412);
  // Reversing the bytes twice must give back the original value exactly.
  const double d = ConvertEndian(ConvertEndian(1.5));
  EXPECT_EQ(d, 1.5);
  uint64_t bits;
  const double swapped = ConvertEndian(1.0);  // 3FF0000000000000 reversed
  std::memcpy(&bits, &swapped, 8);
  EXPECT_EQ(bits, 0x000000000000F03Full);
  const float sf = ConvertEndian(1.0f);  // 3F800000 reversed
  uint32_t fb;
  std::memcpy(&fb, &sf, 4);
  EXPECT_EQ(fb, 0x0000803Fu);
}

TEST(Math1Exchange, AllOverloads) {
  int32_t i1 = 1, i2 = 2;
  ExChange(i1, i2);
  EXPECT_EQ(i1, 2);
  double d1 = 1.5, d2 = -3;
  ExChange(d1, d2);
  EXPECT_EQ(d1, -3);
  EXPECT_EQ(d2, 1.5);
  std::string s1 = "a", s2 = "bcd";
  ExChange(s1, s2);
  EXPECT_EQ(s1, "bcd");
  long double e1 = 1, e2 = 2;
  ExChange(e1, e2);
  EXPECT_EQ(e1, 2.0L);
  Int64 l1 = 1LL << 40, l2 = -1;
  ExChange(l1, l2);
  EXPECT_EQ(l2, 1LL << 40);
  bool b1 = true, b2 = false;
  ExChange(b1, b2);
  EXPECT_FALSE(b1);
  char buf1[5] = "abcd", buf2[5] = "wxyz";
  // Only the first 3 bytes are swapped; the fourth character and the terminators stay where they
  // were.
  ExChange(buf1, buf2, 3);
  EXPECT_STREQ(buf1, "wxyd");
  EXPECT_STREQ(buf2, "abcz");
}
