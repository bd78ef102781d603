/*
 * Checks Format, which builds text from a format string and a list of typed arguments, and MulDiv,
 * which multiplies and then divides 32-bit integers. Each table pairs a call with the exact text
 * or number it must give. A '*' in the width or the precision takes the next argument, so
 * Format("%*.*f", {1, 2, v}) prints v with width 1 and two decimals. A wrong argument type, a
 * missing argument or a malformed format raises EConvertError. The decimal separator comes from
 * the settings, which a guard changes for the rest of its test.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

#include "platform/SysUtils.h"
#include "tests/support/settings_guards.h"

using namespace qyr;

TEST(Format, IntegersPadToThePrecisionAndHexIsUpperCase) {
  // A precision longer than the digits pads with zeros after the sign, and a shorter one cuts
  // nothing; the hex of a negative value is its two's complement at the argument's own width, 8 or
  // 16 digits.
  struct Case { std::string got, want; } cases[] = {
      {Format("%d", {int32_t(42)}), "42"},
      {Format("%*.*d", {1, 5, int32_t(42)}), "00042"},
      {Format("%*.*d", {1, 5, int32_t(-42)}), "-00042"},
      {Format("%.2d", {int32_t(12345)}), "12345"},
      {Format("%5d|%-5d|", {int32_t(42), int32_t(-7)}), "   42|-7   |"},
      {Format("%d", {int64_t(-9223372036854775807LL - 1)}), "-9223372036854775808"},
      {Format("%x", {int32_t(255)}), "FF"},
      {Format("%*.*x", {1, 4, int64_t(255)}), "00FF"},
      {Format("%x", {int32_t(-1)}), "FFFFFFFF"},
      {Format("%x", {int64_t(-1)}), "FFFFFFFFFFFFFFFF"},
      {Format("a%%b%d", {int32_t(0)}), "a%b0"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(Format, FixedRoundsHalvesAwayFromZeroAndDropsTheSignOfZero) {
  // 0.125 is exact in binary, so it is a true half and rounds away from zero either way; -0.001
  // rounds to zero and prints no minus.
  struct Case { const char* fmt; double v; const char* want; } cases[] = {
      {"%*.*f", 3.14159, "3.14"},  // width 1, precision 2 below
      {"%*.*f", -1.0, "-1.00"},
      {"%*.*f", 0.125, "0.13"},
      {"%*.*f", -0.125, "-0.13"},
      {"%*.*f", -0.001, "0.00"},
      {"%*.*f", 99.995, "100.00"},  // 99.995000000000000995 in binary
      {"%*.*f", 9.995, "9.99"},     // 9.9949999999999992184 in binary
      {"%*.*f", 1e20, "100000000000000000000.00"},
  };
  for (const auto& c : cases) EXPECT_EQ(Format(c.fmt, {1, 2, c.v}), c.want) << c.v;
  EXPECT_EQ(Format("%.0f", {2.5}), "3");
  EXPECT_EQ(Format("%f", {1.0}), "1.00");  // two decimals by default
  EXPECT_EQ(Format("%8.3f|", {-2.0}), "  -2.000|");
  qyrtest::SeparatorGuard comma(',');
  EXPECT_EQ(Format("%.1f", {1.25}), "1,3");
}

TEST(Format, ScientificCountsAllDigitsAndWritesThreeExponentDigits) {
  // The precision counts every digit, the leading one included: 9.99 at two digits rounds to 10,
  // which carries into the exponent as 1.0E+001.
  struct Case { int prec; double v; const char* want; } cases[] = {
      {3, 1234.5, "1.23E+003"},
      {2, -0.000123, "-1.2E-004"},
      {2, 9.99, "1.0E+001"},
      {1, 5.0, "5E+000"},
      {4, 0.0, "0.000E+000"},
      {3, 1e-300, "1.00E-300"},
  };
  for (const auto& c : cases) EXPECT_EQ(Format("%*.*e", {1, c.prec, c.v}), c.want) << c.v;
  EXPECT_EQ(Format("%e", {1.0}), "1.00000000000000E+000");  // 15 digits by default
}

TEST(Format, GeneralIsFixedWhileTheIntegerDigitsFitThePrecision) {
  // 999.6 at three digits rounds to 1000, which has four integer digits, so it goes to the
  // scientific form, with trailing zeros dropped and no plus sign on the exponent.
  struct Case { int prec; double v; const char* want; } cases[] = {
      {3, 3.14159, "3.14"},
      {3, 100.0, "100"},
      {3, 1234.5, "1.23E003"},
      {3, 999.6, "1E003"},      // rounding adds an integer digit
      {5, 0.00001, "0.00001"},
      {5, 0.0000099, "9.9E-006"},
      {15, 2.5, "2.5"},
      {15, -0.1, "-0.1"},
      {15, 0.0, "0"},
      {15, 123456789012345.0, "123456789012345"},
      {15, 1e15, "1E015"},
  };
  for (const auto& c : cases) EXPECT_EQ(Format("%*.*g", {1, c.prec, c.v}), c.want) << c.v;
  EXPECT_EQ(Format("%g", {1.0 / 3}), "0.333333333333333");
}

TEST(Format, SpecialValuesAndErrors) {
  EXPECT_EQ(Format("%f", {std::nan("")}), "NAN");
  EXPECT_EQ(Format("%e", {std::numeric_limits<double>::infinity()}), "INF");
  EXPECT_EQ(Format("%g", {-std::numeric_limits<double>::infinity()}), "-INF");
  EXPECT_THROW(Format("%d", {1.5}), EConvertError);
  EXPECT_THROW(Format("%f", {int32_t(1)}), EConvertError);
  EXPECT_THROW(Format("%d %d", {int32_t(1)}), EConvertError);
  EXPECT_THROW(Format("%q", {int32_t(1)}), EConvertError);
  EXPECT_THROW(Format("%*d", {2.0, int32_t(1)}), EConvertError);
  EXPECT_THROW(Format("abc%", {}), EConvertError);
}

TEST(MulDiv, RoundsHalvesAwayFromZeroAndReportsFailureAsMinusOne) {
  // A zero divisor or a quotient beyond 32 bits gives -1, while the product itself may pass 32
  // bits: INT32_MAX times INT32_MAX over INT32_MAX gives INT32_MAX.
  struct Case { int32_t a, b, c, want; } cases[] = {
      {1, 121, 16, 8},  // 7.5625
      {7, 1, 2, 4},
      {-7, 1, 2, -4},
      {7, 1, -2, -4},
      {5, 3, -1, -15},
      {0, 5, 0, -1},
      {INT32_MAX, 2, 1, -1},
      {INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX},
      {INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN},
      {-1, 1, 3, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.want) << c.a << "*" << c.b << "/" << c.c;
}
