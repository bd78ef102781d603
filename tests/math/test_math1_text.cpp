// Number and angle texts of the math unit.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>

#include "math/QYR_math1.h"
#include "tests/support/exception_message.h"

using namespace qyr;

namespace {
const std::string kDeg = "\xC2\xB0";
}  // namespace

// Digits beyond the asked count are cut from the left (12345 with 3 gives "345"), shorter numbers
// are zero-padded after the sign, and a count of 0 writes the number in full.
TEST(Math1Text, FixedDigitCounts) {
  EXPECT_EQ(Decimal(-42, 5), "-00042");
  EXPECT_EQ(Decimal(12345, 3), "345");
  EXPECT_EQ(Decimal(7, 0), "7");
  EXPECT_EQ(Decimal(0, 0), "0");
  EXPECT_EQ(Decimal(-2147483647 - 1, 10), "-2147483648");
  EXPECT_EQ(Octal(8, 0), "0");
  EXPECT_EQ(Octal(8, 3), "010");
  // Octal and Bin write negative numbers as their 32-bit pattern, and a digit count above that
  // width adds nothing.
  EXPECT_EQ(Octal(-1, 11), "37777777777");
  EXPECT_EQ(Octal(-1, 20), "37777777777");
  EXPECT_EQ(Bin(-1, 40), std::string(32, '1'));
  EXPECT_EQ(Bin(5, 0), "1");
  EXPECT_EQ(Bin(5, 6), "000101");
  EXPECT_EQ(Hex(0x1A2, 2), "A2");  // the string unit's Hex, offered by this unit too
}

TEST(Math1Text, EngineeringNotation) {
  // A positive d asks for significant digits; a negative d uses the prefix letter as the decimal
  // point ("4k7"). Values past the largest prefix stay in it ("1000T"), values below the smallest
  // use it with leading zeros, and a rounding up to 1000 stays "1000".
  struct Case { double v; int32_t d; const char* want; } cases[] = {
      {4700, 2, "4.7k"},      {4700, -2, "4k7"},   {0.00012, 3, "120u"}, {1234567, 4, "1.235M"},
      {-0.5, 2, "-500m"},     {0, 3, "0.00"},      {1e15, 1, "1000T"},   {1e-20, 2, "0.010a"},
      {47, 2, "47"},          {4.7, 2, "4.7"},     {2.2e-9, -2, "2n2"},  {1, 1, "1"},
      {999.96, 3, "1000"},  {0, -3, "0.00"},     {123, 20, "123.000000"}};
  for (const auto& c : cases) EXPECT_EQ(EEngStr(c.v, c.d), c.want) << c.v << " " << c.d;
  // NaN still gives some text.
  EXPECT_FALSE(EEngStr(std::nan(""), 3).empty());
}

TEST(Math1Text, NormalisedExponentForm) {
  // The mantissa lies in [0.1, 1) and the text is right-aligned in the width: 1234.5 gives
  // 0.123E+04 in 12 characters.
  EXPECT_EQ(MakeEFormat(1234.5, 12, 3), "   0.123E+04");
  EXPECT_EQ(MakeEFormat(-0.00125, 8, 3), "-0.125E-02");
  EXPECT_EQ(MakeEFormat(0.0, 8, 2), " 0.00E+00");
  EXPECT_EQ(MakeEFormat(1.0, 3, 1), " 0.10E+01");       // width at least 8, digits at least 2
  EXPECT_EQ(MakeEFormat(5e-10, 14, 4), "    0.5000E-09");
  EXPECT_EQ(MakeEFormat(9.99e98, 8, 3), " 0.999E+99");
  // A three-digit exponent is written in full and makes the text longer.
  EXPECT_EQ(MakeEFormat(1e150, 8, 2), " 0.10E+151");    // three exponent digits written whole
}

TEST(Math1Text, Strf) {
  // A negative third argument selects exponent form; text that cannot fit the width is replaced by
  // stars, as the 1e150 case shows.
  EXPECT_EQ(strf(12345.678, 9, -2), " 1.23E+04");
  EXPECT_EQ(strf(1e150, 9, -2), "*********");
  EXPECT_EQ(strf(12345.678, 12, -1), " 1.235E+0004");
  EXPECT_EQ(strf(3.14159, 7, 3), "  3.142");
  // Fixed form is written in full even when wider than the width.
  EXPECT_EQ(strf(-2.5, 1, 0), "-2");
  EXPECT_EQ(strf(2.5, -6, 1), "   2.5");  // no zero padding
}

TEST(Math1Text, RomanNumerals) {
  // Only 1 to 29999 are written, with each thousand as an M; anything else gives an empty text.
  EXPECT_EQ(Roman(1994), "MCMXCIV");
  EXPECT_EQ(Roman(0), "");
  EXPECT_EQ(Roman(-5), "");
  EXPECT_EQ(Roman(30000), "");
  EXPECT_EQ(Roman(29999), std::string(29, 'M') + "CMXCIX");
  EXPECT_EQ(Roman(4), "IV");
  EXPECT_EQ(Roman(3888), "MMMDCCCLXXXVIII");
}

TEST(Math1Text, StrToIntDefault) {
  // Returns the default for non-digits, empty text, values beyond 32 bits and trailing characters;
  // a leading + or - is accepted.
  EXPECT_EQ(StrToIntDefault("abc", 7), 7);
  EXPECT_EQ(StrToIntDefault("", 7), 7);
  EXPECT_EQ(StrToIntDefault("-123", 7), -123);
  EXPECT_EQ(StrToIntDefault("+5", 7), 5);
  EXPECT_EQ(StrToIntDefault("99999999999", 7), 7);
  EXPECT_EQ(StrToIntDefault("12x", 7), 7);
}

TEST(Math1Text, FloatingPointBytesInHex) {
  // The hex text has two digits per byte, so the 10-byte extended value gives 20 digits; the
  // readers also accept lowercase.
  EXPECT_EQ(FPNumToHex(1.0), "3FF0000000000000");
  EXPECT_EQ(FPNumToHex(1.0f), "3F800000");
  EXPECT_EQ(FPNumToHex(1.0L), "3FFF8000000000000000");
  EXPECT_EQ(FPNumToHex(-2.5), "C004000000000000");
  EXPECT_EQ(HexToDouble("3ff0000000000000"), 1.0);
  EXPECT_EQ(HexToSingle("C0200000"), -2.5f);
  EXPECT_EQ(HexToExtended("4000C000000000000000"), 3.0L);
  for (double x : {0.1, -1e-310, 6.02214076e23, -0.0}) {
    const double back = HexToDouble(FPNumToHex(x));
    // Compared with memcmp so that -0.0 and the subnormal must come back bit for bit; == would
    // count -0.0 and 0.0 as equal.
    EXPECT_EQ(std::memcmp(&back, &x, 8), 0) << x;
  }
  const long double e = 1.0L / 3.0L;
  EXPECT_EQ(HexToExtended(FPNumToHex(e)), e);
  // Text of the wrong length or with a non-hex character raises EQYRError naming the function and
  // quoting the text.
  EXPECT_EQ(MessageOf<EQYRError>([] { HexToDouble("3FF000000000000"); }),
            "HexToDouble: invalid hex string \"3FF000000000000\"");
  EXPECT_EQ(MessageOf<EQYRError>([] { HexToDouble("3FF000000000000G"); }),
            "HexToDouble: invalid hex string \"3FF000000000000G\"");
  EXPECT_EQ(MessageOf<EQYRError>([] { HexToExtended("12"); }), "HexToExtended: invalid hex string \"12\"");
  EXPECT_EQ(MessageOf<EQYRError>([] { HexToSingle("3F80 000"); }), "HexToSingle: invalid hex string \"3F80 000\"");
}

TEST(Math1Angles, DegreeToStr) {
  using DF = TDegreeFormat;
  // Minutes and seconds are right-aligned in a fixed-width field. The sign stands before the
  // degrees even at 0°, rounding carries into the degrees (12.999999999 gives 13° 0.0'), dfDeg
  // keeps at most 8 decimals, and a negative count acts like 0.
  struct Case { double a; DF f; int32_t d; std::string want; } cases[] = {
      {12.5, DF::dfDegMin, 1, "12" + kDeg + " 30.0'"},
      {12.5, DF::dfDegMin, 0, "12" + kDeg + "  30'"},
      {12.5125, DF::dfDegMinSec, 1, "12" + kDeg + " 30' 45.0\""},
      {-0.5, DF::dfDegMin, 0, "-0" + kDeg + "  30'"},
      {-12.5125, DF::dfDegMinSec, 0, "-12" + kDeg + " 30'  45\""},
      {12.25, DF::dfDeg, 2, "12.25" + kDeg},
      {12.26, DF::dfNumeric, 1, "12.3"},
      {12.999999999, DF::dfDegMin, 1, "13" + kDeg + "  0.0'"},
      {7.0, DF::dfDegMinSec, 2, "7" + kDeg + "  0'  0.00\""},
      {45.1, DF::dfDeg, 12, "45.10000000" + kDeg},  // at most 8 decimals
      {0.0, DF::dfDegMin, -3, "0" + kDeg + "   0'"},
  };
  for (const auto& c : cases) EXPECT_EQ(DegreeToStr(c.a, c.f, c.d), c.want) << c.a;
}

TEST(Math1Angles, ConvertDegrees) {
  using DF = TDegreeFormat;
  double d = -12.5125, m = 0, s = 0;
  // Works in place: the sign stays on the degrees and the minutes and seconds come out as positive
  // magnitudes.
  ConvertDegrees(d, m, s, DF::dfDeg, DF::dfDegMinSec);
  EXPECT_EQ(d, -12);
  EXPECT_NEAR(m, 30, 1e-9);
  EXPECT_NEAR(s, 45, 1e-9);
  // Back again: the sign of the degrees applies to the minutes and seconds.
  ConvertDegrees(d, m, s, DF::dfDegMinSec, DF::dfDeg);
  EXPECT_NEAR(d, -12.5125, 1e-12);
  EXPECT_EQ(m, 0);
  EXPECT_EQ(s, 0);

  // -0.0 degrees with 30' gives -0.5, so the sign of a zero is kept. From dfDegMinSec only whole
  // minutes count: 3 + 15/60 + 36/3600 = 3.26. With the same format on both sides, the fields that
  // format lacks are zeroed, while dfNumeric on either side leaves all three values alone.
  struct Case { double d, m, s; DF from, to; double wd, wm, ws; } cases[] = {
      {-12, 30, 0, DF::dfDegMin, DF::dfDeg, -12.5, 0, 0},
      {12, 30, 0, DF::dfDegMin, DF::dfDeg, 12.5, 0, 0},
      {-0.0, 30, 0, DF::dfDegMin, DF::dfDeg, -0.5, 0, 0},  // "-0 deg 30'"
      {-3, 15.9, 36, DF::dfDegMinSec, DF::dfDeg, -3.26, 0, 0},  // only whole minutes count
      {-3, 15, 30, DF::dfDegMinSec, DF::dfDegMin, -3, 15.5, 0},
      {-3, 15.5, 9, DF::dfDegMin, DF::dfDegMinSec, -3, 15, 30},
      {-3.75, 9, 9, DF::dfDeg, DF::dfDegMin, -3, 45, 0},
      {2.5, 9, 9, DF::dfDeg, DF::dfDeg, 2.5, 0, 0},
      {2.5, 9, 9, DF::dfDegMin, DF::dfDegMin, 2.5, 9, 0},
      {2.5, 9, 9, DF::dfDegMinSec, DF::dfDegMinSec, 2.5, 9, 9},
      {2.5, 9, 9, DF::dfNumeric, DF::dfDeg, 2.5, 9, 9},
      {2.5, 60, 60, DF::dfDegMinSec, DF::dfNumeric, 2.5, 60, 60},
  };
  for (const auto& c : cases) {
    double dd = c.d, mm = c.m, ss = c.s;
    ConvertDegrees(dd, mm, ss, c.from, c.to);
    EXPECT_NEAR(dd, c.wd, 1e-12) << c.d << " " << c.m << " " << c.s;
    EXPECT_NEAR(mm, c.wm, 1e-12) << c.d << " " << c.m << " " << c.s;
    EXPECT_NEAR(ss, c.ws, 1e-9) << c.d << " " << c.m << " " << c.s;
  }
  double a = 1, b = 61, c = 0;
  // Minutes above 59 raise "invalid range of minutes"; negative seconds raise the seconds message.
  EXPECT_EQ(MessageOf<EQYRMath1Error>([&] { ConvertDegrees(a, b, c, DF::dfDegMin, DF::dfDeg); }),
            "ConvertDegrees: invalid range of minutes");
  b = 0;
  c = -1;
  EXPECT_EQ(MessageOf<EQYRMath1Error>([&] { ConvertDegrees(a, b, c, DF::dfDegMinSec, DF::dfDeg); }),
            "ConvertDegrees: invalid range of seconds");
}

TEST(Math1Angles, RoundDegrees) {
  // up picks rounding up or down to a step that grows with the angle: 7° goes up to 10° and 7°30'
  // down to 5°, while 40" goes up to 1' or down to 30". Results are capped at 360°, and negative
  // minutes give zero.
  struct Case { int32_t d, m, s; bool up; int32_t wd, wm, ws; } cases[] = {
      {0, 35, 0, true, 1, 0, 0},     {0, 35, 0, false, 0, 30, 0},  {7, 0, 0, true, 10, 0, 0},
      {400, 0, 0, false, 360, 0, 0}, {2, -1, 0, true, 0, 0, 0},    {400, 0, 0, true, 360, 0, 0},
      {7, 30, 0, false, 5, 0, 0},    {0, 0, 40, true, 0, 1, 0},    {0, 0, 40, false, 0, 0, 30},
      {0, 0, 0, true, 0, 0, 0},      {0, 4, 10, true, 0, 5, 0},    {0, 75, 0, false, 0, 30, 0},
      {1, 0, 0, false, 1, 0, 0},     {0, 0, 7, true, 0, 0, 10},
  };
  for (const auto& c : cases) {
    int32_t d = c.d, m = c.m, s = c.s;
    RoundDegrees(d, m, s, c.up);
    EXPECT_EQ(d, c.wd) << c.d << " " << c.m << " " << c.s << " " << c.up;
    EXPECT_EQ(m, c.wm) << c.d << " " << c.m << " " << c.s << " " << c.up;
    EXPECT_EQ(s, c.ws) << c.d << " " << c.m << " " << c.s << " " << c.up;
  }
}

TEST(Math1Angles, ScanDegreesReadsWhatDegreeToStrWrites) {
  using DF = TDegreeFormat;
  for (double a : {12.5125, -0.5, -33.25, 0.0, 179.999722222}) {
    for (DF f : {DF::dfDeg, DF::dfDegMin, DF::dfDegMinSec, DF::dfNumeric}) {
      const std::string t = DegreeToStr(a, f, 4);
      int32_t pos = 1, err = -9;
      // pos is 1-based and advanced past what was read; err is 0 on success.
      const double back = ScanDegrees(t, pos, false, err);
      EXPECT_EQ(err, 0) << t;
      // The tolerance allows for the fourth-decimal rounding of whichever part comes last.
      EXPECT_NEAR(back, a, 5.1e-5) << t;  // four decimals of the last part
      EXPECT_EQ(pos, static_cast<int32_t>(t.size()) + 1) << t;
    }
  }
  int32_t pos = 1, err;
  // With the third argument true, a comma counts as the decimal point, and reading stops before
  // the trailing text.
  EXPECT_NEAR(ScanDegrees("12,5" + kDeg + " x", pos, true, err), 12.5, 1e-15);
  EXPECT_EQ(pos, 7);
  pos = 1;
  // Text without a number gives err -1 and leaves pos where it was.
  EXPECT_EQ(ScanDegrees("abc", pos, false, err), 0);
  EXPECT_EQ(err, -1);
  EXPECT_EQ(pos, 1);
  pos = 1;
  // 75 minutes is out of range and gives err -2 with the result 0.
  EXPECT_EQ(ScanDegrees("10" + kDeg + " 75'", pos, false, err), 0);
  EXPECT_EQ(err, -2);
}
