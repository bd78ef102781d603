// Number texts, scanners and string routines of the string unit.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "base/QYR_stringl.h"
#include "tests/support/values.h"

using namespace qyr;

namespace {
using qyrtest::kNaN;
// Positive infinity, used with kNaN in the strff rows that check the texts for values that are not
// numbers.
constexpr double kInf = std::numeric_limits<double>::infinity();
}  // namespace

// Each row gives value x, width w, digit count d and the exact text. A positive d gives fixed
// notation padded with blanks to w. A negative w pads with zeros instead, so 12.5 with w -6 and d
// 1 gives "0012.5". d -2 gives the exponent form with two exponent digits and d -1 with four. The
// exponent form fills the width with mantissa digits after one leading blank. A value whose
// exponent does not fit, such as 1e150 with two digits, gives w stars.
TEST(Stringl, StrffTable) {
  struct Case { long double x; int w, d; const char* want; } cases[] = {
      {1234.5678L, 10, 2, "   1234.57"},
      {12.5L, -6, 1, "0012.5"},
      {123456.0L, 12, -2, " 1.23456E+05"},
      {1e150L, 10, -2, "**********"},
      {1e-150L, 10, -2, "**********"},
      {100.0L, 10, -2, " 1.000E+02"},
      {-5.5L, -8, 2, "-0005.50"},
      {100.0L, 12, -1, " 1.000E+0002"},
      {-0.00125L, 14, -1, "-1.25000E-0003"},
      {0.0L, 12, -1, " 0.000E+0000"},
      {1.5L, 3, -1, " 1.5E+0000"},      // at least two significant digits
      {1.5L, 0, -2, " 1.5E+00"},        // eight characters when the width is below 8
      {9.9996L, 10, -1, " 1.0E+0001"},  // rounding carries into the exponent
      {1e-300L, 12, -1, " 1.000E-0300"},
      {1e-300L, 8, 3, "   0.000"},
      {1e20L, 0, 0, "100000000000000000000"},
      {1e36L, 12, 2, " 1.000E+0036"},  // the fixed form hands over to the exponent form
      {-1e40L, 12, 0, "-1.000E+0040"},
      {3.0L, 1, 0, "3"},
      {-7.25L, 0, 1, "-7.2"},          // an exact half goes to the even neighbour
      {-7.35L, 0, 1, "-7.3"},          // 7.35 lies below the half in binary
      {0.125L, 0, 2, "0.12"},
      {0.375L, 0, 2, "0.38"},
      {2.5L, 0, 0, "2"},
      {3.5L, 0, 0, "4"},
      {1.005L, 0, 2, "1.00"},
      {1.0L + 0x1p-63L, 0, 20, "1.00000000000000000011"},  // an extended value beyond double
      {-(1.0L + 0x1p-56L), 26, -1, "-1.00000000000000001E+0000"},
      {0.999L, 5, 2, " 1.00"},
      // Negative zero and negative values that round to zero carry no minus sign.
      {-0.0L, 6, 2, "  0.00"},
      {-0.001L, 6, 2, "  0.00"},
      {-1e-300L, -6, 2, "000.00"},
      {-0.0L, 12, -1, " 0.000E+0000"},
      // Values that are not numbers.
      {kNaN, 6, 2, "   NAN"},
      {kInf, 8, 2, "     INF"},
      {-kInf, 8, -2, "    -INF"},
  };
  // x is printed as a double in the failure message, so rows that differ only beyond double
  // precision show the same number there.
  for (const auto& c : cases)
    EXPECT_EQ(strff(c.x, c.w, c.d), c.want) << "x=" << static_cast<double>(c.x) << " w=" << c.w << " d=" << c.d;
}

// A plus sign goes before zero, negative zero and positive values; negative values keep their
// minus. Width 3 for 5 with one decimal still gives "+5.0", so the text grows past a width that is
// too small. With zero padding (w -5) the plus comes before the zeros: "+05.0".
TEST(Stringl, StrffForcePlus) {
  struct Case { long double x; int w, d; const char* want; } cases[] = {
      {5, 4, 1, "+5.0"},   {5, 3, 1, "+5.0"},  {5, -5, 1, "+05.0"},  {0.5, 3, 1, "+0.5"},
      {-5, 6, 1, "  -5.0"}, {100, 12, -1, "+1.000E+0002"}, {0, 1, 0, "+0"}, {-0.0L, 4, 1, "+0.0"},
  };
  for (const auto& c : cases) EXPECT_EQ(strffForcePlus(c.x, c.w, c.d), c.want) << static_cast<double>(c.x);
}

// FormatData keeps fixed notation only while it can show the value. 0.05 with two decimals stays
// "0.05", but 0.005 turns into " 5.0000000E-03". 999999999 fits width 9 and stays fixed, while 1e9
// at width 8 and 1.5 with nine decimals at width 8 switch to the exponent form with seven
// decimals.
TEST(Stringl, FormatDataAndSignificantDigits) {
  struct Case { double x; int w, d; const char* want; } fd[] = {
      {0.05, 8, 2, "    0.05"},        {0.005, 8, 2, " 5.0000000E-03"}, {1e9, 8, 0, " 1.0000000E+09"},
      {0, 8, 2, "    0.00"},           {123.456, 10, 3, "   123.456"},   {1.5, 8, 9, " 1.5000000E+00"},
      {999999999, 9, 0, "999999999"},  {-0.99999999, 12, 8, " -0.99999999"},
  };
  for (const auto& c : fd) EXPECT_EQ(FormatData(c.x, c.w, c.d), c.want) << c.x;

  // n is the number of significant digits. 3.14159 gives "3.14" and 0.000123456 gives "0.000123",
  // but 1234.5678 with n 3 gives "1235", because integer digits are never cut. 123456789 at width
  // 8 and 1.23456e-8 switch to the exponent form. Zero shows n-1 decimals: "0.00".
  struct SCase { double x; int w, n; const char* want; } sd[] = {
      {1234.5678, 10, 3, "      1235"}, {3.14159, 8, 3, "    3.14"},  {0.000123456, 10, 3, "  0.000123"},
      {1.23456e-8, 10, 3, " 1.235E-08"}, {123456789, 8, 3, " 1.23E+08"}, {0, 6, 3, "  0.00"},
      {-2.5, 6, 2, "  -2.5"},
  };
  for (const auto& c : sd) EXPECT_EQ(SigDigStr(c.x, c.w, c.n), c.want) << c.x;
  // A true fourth argument drops the padding, so the text is "3.14" and not "    3.14".
  EXPECT_EQ(SigDigStr(3.14159, 8, 3, true), "3.14");
  EXPECT_EQ(SigDigStr(3.14159, 8, 3, false), "    3.14");

  // The second argument counts significant digits. A fixed result has no padding ("3.142"), while
  // an exponent result keeps one leading blank (" 1.234E+03", " 5.00E-02"). Zero with 5 digits
  // gives four decimals.
  EXPECT_EQ(AutoFormatData(3.14159265, 4), "3.142");
  EXPECT_EQ(AutoFormatData(1234.5, 4), " 1.234E+03");  // exact half, even neighbour
  EXPECT_EQ(AutoFormatData(0.05, 3), " 5.00E-02");
  EXPECT_EQ(AutoFormatData(0, 5), "0.0000");
  EXPECT_EQ(AutoFormatData(2.5, 1), "2.5");  // NSig clamped to 2
  EXPECT_EQ(AutoFormatData(-0.5, 3), "-0.50");  // Trunc(log10 0.5) is 0
}

// Styles 0 to 8 index the two tables. Styles 3 and 4 both use "0" for false, and style 8 gives the
// same texts as style 0.
TEST(Stringl, BoolTimeAndHexTexts) {
  const char* t[] = {"TRUE", "T", ".T.", "1", "-1", "FF", "YES", "GOOD", "TRUE"};
  const char* f[] = {"FALSE", "F", ".F.", "0", "0", "00", "NO", "BAD", "FALSE"};
  for (int s = 0; s <= 8; ++s) {
    EXPECT_EQ(BoolToStr(true, s), t[s]);
    EXPECT_EQ(BoolToStr(false, s), f[s]);
  }
  EXPECT_EQ(BinString(true, "on", "off"), "on");
  EXPECT_EQ(BinString(false, "on", "off"), "off");

  // Each row gives seconds and a format number. 3723 s is 1 h 2 min 3 s and comes out as " 1h02"
  // in format 2, " 1h02'03\"" in format 3 and "01:02" in format 4. Format 5 uses a 12-hour clock:
  // 0 gives "12:00a", 43200 gives "12:00p" and 46800 gives " 1:00p". Hours do not wrap at 24, so
  // 360000 s gives "100:00:00". A negative time or NaN gives "00:00:00", and format 9 gives an
  // empty text.
  struct Case { double s; int f; const char* want; } ts[] = {
      {3725.5, 0, "01:02:05.50"}, {-3, 1, "00:00:00"},  {43200, 5, "12:00p"},  {46800, 5, " 1:00p"},
      {0, 5, "12:00a"},           {3723, 2, " 1h02"},   {3723, 3, " 1h02'03\""}, {3723, 4, "01:02"},
      {3723, 9, ""},              {360000, 1, "100:00:00"}, {kNaN, 1, "00:00:00"},
  };
  for (const auto& c : ts) EXPECT_EQ(TimeString(c.s, static_cast<uint8_t>(c.f)), c.want) << c.s << "/" << c.f;

  // The second argument is the number of digits. 0 gives as few as needed, 10 is capped at eight
  // for a 32-bit value, 2 keeps only the low digits of 0x1A2, and 4 pads it with a zero.
  EXPECT_EQ(Hex(255, 0), "F");
  EXPECT_EQ(Hex(0xFFFFFFFFu, 10), "FFFFFFFF");
  EXPECT_EQ(Hex(0x1A2, 2), "A2");
  EXPECT_EQ(Hex(0x1A2, 4), "01A2");
}

// ix is a 1-based position and ends just after the last character read. "  -42abc" gives -42 with
// ix on the 'a' at 6. Text that starts with no digit returns 0 and leaves ix unchanged.
// "4294967297" wraps to 1, since it is 2^32 + 1, and a start past the end returns 0.
TEST(Stringl, IntegerScanners) {
  struct Case { const char* s; int ix; int32_t want; int ixAfter; } dec[] = {
      {"  -42abc", 1, -42, 6}, {"", 1, 0, 1},   {"12", 1, 12, 3},  {"+7", 1, 7, 3},
      {"4294967297", 1, 1, 11}, {"abc", 1, 0, 1}, {"a 5", 2, 5, 4}, {"   ", 1, 0, 3},
      {"-0", 1, 0, 3},          {"-2147483648", 1, INT32_MIN, 12}, {"7", 5, 0, 5},
  };
  for (const auto& c : dec) {
    int32_t ix = c.ix;
    EXPECT_EQ(ScanDecimal(c.s, ix), c.want) << c.s;
    EXPECT_EQ(ix, c.ixAfter) << c.s;
  }
  // A leading '$' is allowed and blanks are skipped. A letter before the '$' stops at once ("x$1f"
  // gives 0 and ix 1), while "1$2" stops at the '$'. "FFFFFFFF" fills all 32 bits and reads back
  // as -1.
  struct HCase { const char* s; int32_t want; int ixAfter; } hex[] = {
      {"$1f", 31, 4}, {"x$1f", 0, 1}, {"  ff zz", 255, 5}, {"1$2", 1, 2}, {"FFFFFFFF", -1, 9},
  };
  for (const auto& c : hex) {
    int32_t ix = 1;
    EXPECT_EQ(ScanHex(c.s, ix), c.want) << c.s;
    EXPECT_EQ(ix, c.ixAfter) << c.s;
  }
}

// sep picks the decimal separators accepted. With 1 the comma stops the scan ("1,5e3" gives 1, ix
// 2). With 3 both comma and point work ("1,5e3" gives 1500, "-.5" gives -0.5), and with 0 neither
// does ("12.5" gives 12). Too large a value is clamped to ±1.7e308 ("1.8e308" too), too small a
// value gives 0, and 4.9e-324 is kept. An 'E' with no digits after it is still passed over: "1E"
// leaves ix at 3.
TEST(Stringl, FloatScanner) {
  struct Case { const char* s; bool exp; int sep; double want; int ixAfter; } cases[] = {
      {"1,5e3", true, 3, 1500, 6},
      {"1,5e3", true, 1, 1, 2},
      {"e5", true, 1, 0, 1},
      {"1e9999", true, 1, 1.7e308, 7},
      {"-1e9999", true, 1, -1.7e308, 8},
      {"1e-9999", true, 1, 0, 8},
      {"1.8e308", true, 1, 1.7e308, 8},
      {"4.9e-324", true, 1, 4.9e-324, 9},
      {"5.", true, 1, 5, 3},
      {".5", true, 1, 0.5, 3},
      {"  -2.5E-3xyz", true, 1, -0.0025, 10},
      {"1e5", false, 1, 1, 2},
      {"abc", true, 1, 0, 1},
      {"-", true, 1, 0, 2},
      {"1.2.3", true, 1, 0, 4},
      {"1E", true, 1, 1, 3},
      {"1E+x", true, 1, 1, 4},
      {"12.5", true, 0, 12, 3},  // no decimal separator accepted
      {"+3", true, 1, 3, 3},
      {"1 2", true, 1, 1, 2},
      {"-0", true, 1, 0, 3},  // negative zero reads as zero
      {"-0.0E-0", true, 1, 0, 8},
      {".", true, 1, 0, 2},
      {"-.5", true, 3, -0.5, 4},
  };
  // EXPECT_DOUBLE_EQ allows a few units in the last place. The exact clamp value is checked with
  // EXPECT_EQ below.
  for (const auto& c : cases) {
    int32_t ix = 1;
    double v = ScanFPNum(c.s, c.exp, c.sep, ix);
    EXPECT_DOUBLE_EQ(v, c.want) << c.s;
    EXPECT_EQ(ix, c.ixAfter) << c.s;
  }
  // Exponents beyond 4200 are read but their further digits are dropped.
  int32_t ix = 1;
  // Every exponent digit is consumed, because ix stops on the trailing blank at 14, yet the value
  // is only the clamp 1.7e308.
  EXPECT_EQ(ScanFPNum("0.1e123456789 ", true, 1, ix), 1.7e308);
  EXPECT_EQ(ix, 14);
  // Formatting and scanning round-trip at 17 significant digits.
  for (double x : {1.0 / 3.0, -2.718281828459045, 6.02214076e23, 1.602176634e-19}) {
    // Width 26 with the four-digit exponent form gives enough digits for the text to read back to
    // the same double; EXPECT_EQ checks this exactly.
    std::string t = strff(x, 26, -1);
    ix = 1;
    EXPECT_EQ(ScanFPNum(t, true, 1, ix), x) << t;
  }
}

// NumberedPos returns the 1-based position of the n-th match counted from start, or 0. "bc" in
// "abcabc" has its 2nd match at 5 and no 3rd. A start of 3 makes the match at 5 the first. The
// last argument true ignores case, so "BC" is found only then. Matches do not overlap ("aa" in
// "aaaa" has its 2nd at 3), and n 0 returns 0.
TEST(Stringl, SearchingAndCounting) {
  EXPECT_EQ(NumberedPos("bc", "abcabc", 1, 2, false), 5);
  EXPECT_EQ(NumberedPos("bc", "abcabc", 1, 3, false), 0);
  EXPECT_EQ(NumberedPos("bc", "abcabc", 3, 1, false), 5);
  EXPECT_EQ(NumberedPos("BC", "abcabc", 0, 1, true), 2);
  EXPECT_EQ(NumberedPos("BC", "abcabc", 1, 1, false), 0);
  EXPECT_EQ(NumberedPos("aa", "aaaa", 1, 2, false), 3);  // no overlap
  EXPECT_EQ(NumberedPos("a", "aaa", 1, 0, false), 0);
  // Matches are taken from the left without overlap, so "aa" in "aaa" ends at 1, not 2. No match
  // gives 0.
  EXPECT_EQ(PosLast("ab", "abab"), 3);
  EXPECT_EQ(PosLast(".", "a.b.c"), 4);
  EXPECT_EQ(PosLast("aa", "aaa"), 1);
  EXPECT_EQ(PosLast("x", "abc"), 0);
  // StringIx returns the 1-based index of the first equal entry, so a duplicate "b" gives 2, and 0
  // when none is equal. The plain form respects case, and passing false ignores it.
  EXPECT_EQ(StringIx("b", {"a", "b", "b"}), 2);
  EXPECT_EQ(StringIx("B", {"a", "b"}), 0);
  EXPECT_EQ(StringIx("B", false, {"a", "b"}), 2);
  // Here true means case counts: "AB" in "abAbab" gives 0 with true and 3 with false. Matches do
  // not overlap, so "aa" in "aaaaa" counts 2.
  EXPECT_EQ(CountStringInString("aa", "aaaaa", true), 2);
  EXPECT_EQ(CountStringInString("AB", "abAbab", false), 3);
  EXPECT_EQ(CountStringInString("AB", "abAbab", true), 0);
  EXPECT_EQ(CountCharInString('a', "aAbA", false), 3);
  EXPECT_EQ(CountCharInString('a', "aAbA", true), 1);
  EXPECT_EQ(CountWords("hello world"), 1);
  EXPECT_EQ(CountWords("hello world."), 2);
  EXPECT_EQ(CountWords("a b c "), 0);
  EXPECT_EQ(CountWords("tab\tis no separator;"), 3);  // "tab<TAB>is" is one word
  // Positions are 1-based and 0 means only blanks. TestAllChar is false on an empty text.
  // IsAbbreviation accepts capitals with a lowercase ending as in "ABCs", but not a digit.
  EXPECT_EQ(FindFirstNonBlank("  x"), 3);
  EXPECT_EQ(FindFirstNonBlank("   "), 0);
  EXPECT_TRUE(TestAllChar("---", '-'));
  EXPECT_FALSE(TestAllChar("", '-'));
  EXPECT_FALSE(TestAllChar("--+", '-'));
  EXPECT_TRUE(IsAbbreviation("NATO"));
  EXPECT_TRUE(IsAbbreviation("ABCs"));
  EXPECT_FALSE(IsAbbreviation("Abc"));
  EXPECT_FALSE(IsAbbreviation("AB12"));
  // A set is written as "//" class names, and any characters after a name are members too. "//dig"
  // covers digits, "//31dwn" codes up to 31 (so the tab), "//128up" codes from 128 (so ü), and
  // "//ucxyz" upper case plus x, y and z. StringContainsOtherThan is true when some character lies
  // outside the set, here the blank.
  EXPECT_FALSE(StringContains("abc", "//dig"));
  EXPECT_TRUE(StringContains("ab1", "//dig"));
  EXPECT_TRUE(StringContains("x\ty", "//31dwn"));
  EXPECT_TRUE(StringContains("Grüße", "//128up"));
  EXPECT_TRUE(StringContains("aBc", "//ucxyz"));
  EXPECT_FALSE(StringContainsOtherThan("abc123", "//lc//dig"));
  EXPECT_TRUE(StringContainsOtherThan("abc 123", "//lc//dig"));
  // Case is ignored for letters beyond ASCII as well, such as Ä and ä.
  EXPECT_TRUE(EqualAnsiStrings("Straße ÄRGER", "straße ärger"));
  EXPECT_FALSE(EqualAnsiStrings("abc", "abd"));
}

TEST(Stringl, StringContainsComparesCharactersNotBytes) {
  // UTF-8 characters that share their lead byte are different characters; code points
  // above 255 are neither in a set nor found.
  struct Case {
    const char* s;
    const char* set;
    // contains is the expected result of StringContains, otherThan that of
    // StringContainsOtherThan.
    bool contains, otherThan;
  };
  const Case cases[] = {
      {"\u00f6", "\u00e4", false, true},          // ö is not ä (both start with C3)
      {"x\u00e4y", "\u00e4", true, true},
      {"\u20ac", "//128up", false, false},         // € (U+20AC) is above 255: not found at all
      {"\u00e9", "//128up", true, false},          // é is U+00E9
      {"\u20ac", "\u20ac", false, false},         // nor is it in a set
      {"a\u20acb", "ab", true, false},
      {"\u00ff", "\u00ff//dig", true, false},
      {"\x80", "//128up", true, false},             // a stray byte stands for its own code
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StringContains(c.s, c.set), c.contains) << c.s << " in " << c.set;
    EXPECT_EQ(StringContainsOtherThan(c.s, c.set), c.otherThan) << c.s << " other than " << c.set;
  }
}

// IsUmlaut takes a UTF-8 text or a single character. ß counts, é does not.
TEST(Stringl, CharacterClasses) {
  EXPECT_TRUE(IsDigit('7'));
  EXPECT_FALSE(IsDigit('a'));
  EXPECT_TRUE(IsLetter('z'));
  EXPECT_FALSE(IsLetter('1'));
  EXPECT_TRUE(IsDigitLetter('Q'));
  EXPECT_FALSE(IsDigitLetter('_'));
  EXPECT_TRUE(IsHexChar('f'));
  EXPECT_FALSE(IsHexChar('g'));
  EXPECT_TRUE(IsUmlaut("ß"));
  EXPECT_TRUE(IsUmlaut(U'Ü'));
  EXPECT_FALSE(IsUmlaut("é"));
  EXPECT_FALSE(IsUmlaut('u'));
  // The word separators, and the tab is not one of them.
  for (int c : {0, 10, 13, 32, 34, 35, 37, 39, 40, 47, 58, 62, 91, 92, 93, 123, 125})
    EXPECT_TRUE(WordSeps.Contains(static_cast<uint8_t>(c))) << c;
  // Codes that are not separators include tab (9), '!', '$', '&', digits, '?', '@', letters, '^',
  // '_', '|', '~' and a code above 127 such as 200.
  for (int c : {9, 33, 36, 38, 48, 63, 64, 65, 94, 95, 124, 126, 200})
    EXPECT_FALSE(WordSeps.Contains(static_cast<uint8_t>(c))) << c;
}

// The last argument true ignores case, so "X" is replaced too, and the inserted text is not
// searched again. An empty pattern leaves the text as it is.
TEST(Stringl, ChangingAndReducing) {
  EXPECT_EQ(ReplaceCharInString("a.b.c", '.', ','), "a,b,c");
  EXPECT_EQ(ReplaceStringInString("aXbxc", "x", "xx", true), "axxbxxc");  // replacement not searched again
  EXPECT_EQ(ReplaceStringInString("aXbxc", "x", "-", false), "aXb-c");
  EXPECT_EQ(ReplaceStringInString("abc", "", "-", false), "abc");
  EXPECT_EQ(RemoveCharInString("a-b-c", '-'), "abc");
  EXPECT_EQ(RemoveControlChars("a\tb\r\nc"), "abc");
  EXPECT_EQ(StripLTBlanks("   "), "");
  EXPECT_EQ(StripLTBlanks("  a b  "), "a b");
  // An all-blank text keeps one blank with StripLeadingBlanks and StripTrailingBlanks but becomes
  // empty with StripLTBlanks. StripTrailingChars likewise leaves one 'x' of "xxx" while
  // StripLeadingChars removes all three.
  EXPECT_EQ(StripLeadingBlanks("   "), " ");
  EXPECT_EQ(StripLeadingBlanks("  ab "), "ab ");
  EXPECT_EQ(StripTrailingBlanks("   "), " ");
  EXPECT_EQ(StripTrailingBlanks(" ab  "), " ab");
  EXPECT_EQ(StripLeadingChars('x', "xxx"), "");
  EXPECT_EQ(StripTrailingChars('x', "xxx"), "x");
  // An empty text stays empty instead of gaining the character.
  EXPECT_EQ(EnsureTrailingBkSlash(""), "");
  EXPECT_EQ(EnsureTrailingBkSlash("dir"), "dir\\");
  EXPECT_EQ(EnsureTrailingBkSlash("dir\\"), "dir\\");
  EXPECT_EQ(EnsureTrailingChar('/', "a"), "a/");
  EXPECT_EQ(EnsureLeadingChar('/', "a"), "/a");
  EXPECT_EQ(EnsureLeadingChar('/', ""), "");
  // A count of 0 still gives one character, and counts above 255 are capped at 255.
  EXPECT_EQ(MultiChar(' ', 0), " ");
  EXPECT_EQ(MultiChar('-', 300), std::string(255, '-'));
  // LeftString pads on the right or cuts to the width. RightString pads on the left but, when
  // cutting, keeps the leftmost characters. CenterString puts the odd blank on the right.
  EXPECT_EQ(LeftString("abc", 5), "abc  ");
  EXPECT_EQ(LeftString("abcdef", 3), "abc");
  EXPECT_EQ(RightString("abc", 5), "  abc");
  EXPECT_EQ(RightString("abcdef", 3), "abc");
  EXPECT_EQ(CenterString("ab", 7), "  ab   ");
  EXPECT_EQ(CenterString("abcdef", 3), "abc");
  EXPECT_EQ(LeftString("aé", 2), "a ");  // a UTF-8 character is not cut in two
  // A cut text ends in "..", and those dots count toward the width.
  EXPECT_EQ(AbbrevString("abcdef", 4), "ab..");
  EXPECT_EQ(AbbrevString("abcd", 4), "abcd");
  EXPECT_EQ(ReverseString("abc"), "cba");
  EXPECT_EQ(ReverseString("aäb"), "bäa");
  // Case is swapped for umlauts too, and digits stay as they are.
  EXPECT_EQ(ChangeCase("aBc1Äö"), "AbC1äÖ");
  // The first letter after a blank or '-' is made upper case and the rest of each word is left
  // alone, so "wORLD" stays as it is.
  EXPECT_EQ(CapitalizeString("hello wORLD-x"), "Hello WORLD-X");
  EXPECT_EQ(CapitalizeString("zürich bern"), "Zürich Bern");
  // Each character outside a-z, A-Z and 0-9 becomes one '_', and a two-byte ä also becomes a
  // single '_'.
  EXPECT_EQ(ReduceStringToAZ09("a-b c9ä"), "a_b_c9_");
  EXPECT_EQ(ReduceStringToFN83CompliantChars("a b\"*+,/:;<=>?[\\]|~{}x.Tx"), "a_b_______________~{}x.Tx");
  EXPECT_EQ(ReduceStringToFN83CompliantChars("#$%&'()-@^_`!é"), "#$%&'()-@^_`!_");
  // The added letter follows the case of the next letter ("Äpfel" gives "Ae", "ÄPFEL" gives "AE"),
  // and a lone Ö gives "OE". ß becomes "ss" and µ becomes "u".
  EXPECT_EQ(ExpandDiphthongs("Äpfel"), "Aepfel");
  EXPECT_EQ(ExpandDiphthongs("ÄPFEL"), "AEPFEL");
  EXPECT_EQ(ExpandDiphthongs("Grüße µm Ö"), "Gruesse um OE");
  // "\#" with two hex digits stands for that character, and a doubled backslash gives one
  // backslash. A reference with too few digits stays literal.
  EXPECT_EQ(ProcessHexChars("a\\#41b\\\\c\\#e9"), "aAb\\cé");
  EXPECT_EQ(ProcessHexChars("\\#4"), "\\#4");
}

// The position is 1-based. Position 6 inside "two" returns that word with first 5 and last 7, both
// inclusive. On a separator, such as the comma at 8, the separator comes back alone. Position 0
// gives an empty text with first 0.
TEST(Stringl, ExtractingAndSplitting) {
  int32_t f = -1, l = -1;
  EXPECT_EQ(ExtractWordFromString("one two,three", 6, f, l), "two");
  EXPECT_EQ(f, 5);
  EXPECT_EQ(l, 7);
  EXPECT_EQ(ExtractWordFromString("one two,three", 8, f, l), ",");
  EXPECT_EQ(f, 8);
  EXPECT_EQ(l, 8);
  EXPECT_EQ(ExtractWordFromString("one", 0, f, l), "");
  EXPECT_EQ(f, 0);
  EXPECT_EQ(ExtractWordFromString("one two", 7), "two");

  // Fields count from 0. An empty field comes back empty, and an index that is negative or past
  // the last field gives "".
  EXPECT_EQ(ExtractSubString("a,b,c", 1, ","), "b");
  EXPECT_EQ(ExtractSubString("a,,c", 1, ","), "");
  EXPECT_EQ(ExtractSubString("a,b,c", 3, ","), "");
  EXPECT_EQ(ExtractSubString("a,b,c", -1, ","), "");
  EXPECT_EQ(ExtractSubString("aXbxc", 2, "x"), "c");  // delimiter matched without regard to case

  // Tokenize returns the count and keeps empty fields. With the escape character, "\;" keeps the
  // delimiter and a doubled escape gives one backslash. An empty delimiter gives one token.
  TOpenStringArray tok;
  EXPECT_EQ(Tokenize("a;b;;c", ";", tok), 4);
  EXPECT_EQ(tok, (TOpenStringArray{"a", "b", "", "c"}));
  EXPECT_EQ(Tokenize("a\\;b;c", ";", '\\', tok), 2);
  EXPECT_EQ(tok, (TOpenStringArray{"a;b", "c"}));
  EXPECT_EQ(Tokenize("a\\\\b;c", ";", '\\', tok), 2);
  EXPECT_EQ(tok[0], "a\\b");
  EXPECT_EQ(Tokenize("abc", "", tok), 1);
  std::string many;
  for (int i = 1; i <= 150; ++i) many += (i > 1 ? ";" : "") + std::to_string(i);
  // At most 100 tokens are made; the 100th holds the rest of the text unsplit, starting
  // "100;101;".
  EXPECT_EQ(Tokenize(many, ";", tok), 100);
  EXPECT_EQ(tok[98], "99");
  EXPECT_EQ(tok[99].substr(0, 8), "100;101;");

  // Fields count from 1, and a quoted field may hold the delimiter. A doubled quote inside gives
  // one quote. An empty field returns "", while index 0 or a missing field returns the default
  // "x".
  EXPECT_EQ(ExtractParam("a,\"b,c\",d", 2, ',', '"', "x"), "b,c");
  EXPECT_EQ(ExtractParam("a,\"say \"\"hi\"\"\"", 2, ',', '"', "x"), "say \"hi\"");
  EXPECT_EQ(ExtractParam("a,,c", 2, ',', '"', "x"), "");
  EXPECT_EQ(ExtractParam("a,b", 3, ',', '"', "x"), "x");
  EXPECT_EQ(ExtractParam("a,b", 0, ',', '"', "x"), "x");
}

TEST(Stringl, ReadLnString) {
  const std::string s = "ab\r\ncd";
  // In modes 0, 1 and 4 CR LF ends one line. In mode 2 the CR and the LF each end a line, which
  // yields an empty line. Mode 7 breaks nothing and drops the line-end characters, giving "abcd".
  struct Case { int mode; std::vector<std::string> lines; } cases[] = {
      {4, {"ab", "cd"}}, {2, {"ab", "", "cd"}}, {0, {"ab", "cd"}}, {1, {"ab", "cd"}}, {7, {"abcd"}},
  };
  for (const auto& c : cases) {
    int32_t ix = 1;
    bool eos = false;
    std::vector<std::string> got;
    while (!eos) got.push_back(ReadLnString(s, ix, eos, c.mode));
    EXPECT_EQ(got, c.lines) << "mode " << c.mode;
  }
  int32_t ix = 1;
  bool eos = false;
  EXPECT_EQ(ReadLnString("a\tb\n\r", ix, eos, 3), "ab");  // LF then CR ends in mode 3; tabs dropped
  EXPECT_TRUE(eos);
}

TEST(Stringl, UuencodingRoundTrip) {
  // An encoded line ends with CR LF, and an empty input gives an empty text.
  EXPECT_EQ(UUEncodeStr("Cat"), "#0V%T\r\n");
  EXPECT_EQ(UUEncodeStr(""), "");
  std::string all;
  for (int i = 0; i < 256; ++i) all.push_back(static_cast<char>(i));
  // All 256 byte values twice, 512 bytes in all, need several lines and still round-trip.
  all += all;
  std::string enc = UUEncodeStr(all);
  EXPECT_EQ(UUDecodeStr(enc), all);
  // The decoder skips the "begin" and "end" lines and the "`" line between them.
  EXPECT_EQ(UUDecodeStr("begin 644 x\n#0V%T\n`\nend\n"), "Cat");
  // A malformed line throws EQYRStringlError instead of returning partial data.
  EXPECT_THROW(UUDecodeStr("#0V\n"), EQYRStringlError);
  EXPECT_THROW(UUDecodeStr("#0V%\x7f\n"), EQYRStringlError);
}

TEST(Stringl, TextLineCoords) {
  int32_t line = 0, col = 0;
  TextLineCoords("ab\r\ncd\nef", 8, line, col);
  EXPECT_EQ(line, 3);
  EXPECT_EQ(col, 1);
  TextLineCoords("ab\r\ncd\nef", 6, line, col);
  EXPECT_EQ(line, 2);
  EXPECT_EQ(col, 2);
  TextLineCoords("a\rb", 3, line, col);
  EXPECT_EQ(line, 2);
  EXPECT_EQ(col, 1);
  TextLineCoords("abc", 99, line, col);
  EXPECT_EQ(line, 1);
  EXPECT_EQ(col, 4);
}

// The return value is an index into tags, and tag names are matched without regard to case, so
// Caption closes with CAPTION. 2 comes back for the XML header and again at the end of the text,
// when ix lies one past the last character. The comment is skipped, a closing "/" is left out of
// att, and content keeps any markup inside the element.
TEST(Stringl, TagsInStrings) {
  const std::string doc =
      "<?xml version=\"1.0\"?>\r\n<!-- a > b -->\r\n<posxy x= 1.000E+0002 y=-5 />\r\n"
      "<Caption>Hello <b>world</b></CAPTION>\r\n";
  const std::vector<std::string> tags = {"posxy", "caption", "dummy"};
  int32_t ix = 1;
  std::string att, content;
  EXPECT_EQ(ReadNextTagInString(doc, ix, tags, att, content), 2);  // the XML header
  EXPECT_EQ(att, "version=\"1.0\"?");
  EXPECT_EQ(content, "");
  EXPECT_EQ(ReadNextTagInString(doc, ix, tags, att, content), 0);
  EXPECT_EQ(att, "x= 1.000E+0002 y=-5");
  EXPECT_EQ(ReadNextTagInString(doc, ix, tags, att, content), 1);
  EXPECT_EQ(content, "Hello <b>world</b>");
  EXPECT_EQ(ReadNextTagInString(doc, ix, tags, att, content), 2);
  EXPECT_EQ(ix, static_cast<int32_t>(doc.size()) + 1);

  // tagPos is the 1-based position of the '<', and ix moves just past the '>'. The closing "</A>"
  // matches "a" and sets isEnd. At the end the result is 2 and tagPos 0.
  int32_t tagPos = 0;
  bool isEnd = true;
  ix = 1;
  const std::string s = "x<a k=1><b/></A>";
  EXPECT_EQ(DetectNextTagInString(s, ix, tagPos, {"a", "b", "?"}, att, isEnd), 0);
  EXPECT_EQ(tagPos, 2);
  EXPECT_EQ(att, "k=1");
  EXPECT_FALSE(isEnd);
  EXPECT_EQ(ix, 9);
  EXPECT_EQ(DetectNextTagInString(s, ix, tagPos, {"a", "b", "?"}, att, isEnd), 1);
  EXPECT_EQ(tagPos, 9);
  EXPECT_EQ(DetectNextTagInString(s, ix, tagPos, {"a", "b", "?"}, att, isEnd), 0);
  EXPECT_TRUE(isEnd);
  EXPECT_EQ(DetectNextTagInString(s, ix, tagPos, {"a", "b", "?"}, att, isEnd), 2);
  EXPECT_EQ(tagPos, 0);
}

namespace {
// Feeds a text to the quoted-name parser; returns the names completed, and the name left
// unfinished as the last entry when the text ends inside a name.
std::vector<std::string> FeedNames(const std::string& text, TQuotedStrState& st) {
  std::vector<std::string> names;
  std::string name;
  // Every text starts from vsStart, so no state from the case before carries over.
  st = TQuotedStrState::vsStart;
  for (char c : text) {
    if (ParseQuotedName(c, '"', name, st)) {
      names.push_back(name);
      name.clear();
    }
  }
  // A name that is still open when the text ends is kept as the last entry.
  if (!name.empty()) names.push_back(name);
  return names;
}
}  // namespace

TEST(Stringl, ParseQuotedName) {
  TQuotedStrState st;
  // Blanks, tab, CR and LF end a bare name. A quoted name keeps blanks and line breaks. A quote
  // inside a bare name joins the quoted part to it ("ab\"c d\"" gives "abc d"), and two quotes in
  // a row give a name of one quote.
  struct Case { std::string text; std::vector<std::string> names; } cases[] = {
      {"  abc ", {"abc"}},
      {"\"two words\" ", {"two words"}},
      {"ab\"c d\" ", {"abc d"}},
      {"\"\" ", {"\""}},
      {"\"\n", {""}},
      {"a\tb\r\nc ", {"a", "b", "c"}},
      {"\"line\r\nend\" x ", {"line\r\nend", "x"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FeedNames(c.text, st), c.names);
    // Every text ends on a separator, so the parser is back in vsStart afterwards.
    EXPECT_EQ(st, TQuotedStrState::vsStart);
  }
  // An opening quote followed by a line end completes an empty name.
  std::string name;
  st = TQuotedStrState::vsStart;
  EXPECT_FALSE(ParseQuotedName('"', '"', name, st));
  EXPECT_TRUE(ParseQuotedName('\n', '"', name, st));
  EXPECT_EQ(name, "");
  // A call in state vsEnd only resets the state.
  st = TQuotedStrState::vsEnd;
  EXPECT_FALSE(ParseQuotedName('x', '"', name, st));
  EXPECT_EQ(st, TQuotedStrState::vsStart);
  EXPECT_EQ(name, "");
}
