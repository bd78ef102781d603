/*
 * ConvertNumText parses a text under an input format and separator setting into a double and
 * returns whether the whole text is valid. The table shows that a refused text still writes the
 * value read before the first bad character, e.g. "fg" in hex gives 15. Blanks and a lone sign are
 * accepted as 0, while trailing characters, such as the space in " 1 ", make the text invalid. The
 * second test pins dsSystem to the system separator through SeparatorGuard.
 */
#include <gtest/gtest.h>

#include "gui/QYR_NumIO.h"
#include "platform/SysUtils.h"
#include "tests/support/settings_guards.h"

using namespace qyr;

TEST(ConvertNumText, TextsOfEveryFormat) {
  struct Case { const char* s; TInFormat f; TDecPSep sep; bool ok; double v; } cases[] = {
      {"   ", TInFormat::itExp, TDecPSep::dsDot, true, 0},
      {" 1 ", TInFormat::itExp, TDecPSep::dsDot, false, 0},
      {"  2.5", TInFormat::itExp, TDecPSep::dsDot, true, 2.5},
      {"1e", TInFormat::itExp, TDecPSep::dsDot, true, 1},
      {"1E-", TInFormat::itExp, TDecPSep::dsDot, true, 1},
      {"-", TInFormat::itExp, TDecPSep::dsDot, true, 0},
      {"2E3", TInFormat::itExp, TDecPSep::dsDot, true, 2000},
      {"-1.5e+2", TInFormat::itExp, TDecPSep::dsDot, true, -150},
      {"1x", TInFormat::itExp, TDecPSep::dsDot, false, 1},
      {"1e3", TInFormat::itFloat, TDecPSep::dsDot, false, 1},
      {"3,5", TInFormat::itFloat, TDecPSep::dsComma, true, 3.5},
      {"3.5", TInFormat::itFloat, TDecPSep::dsComma, false, 3},
      {"3.5", TInFormat::itFixPoint, TDecPSep::dsBoth, true, 3.5},
      {"3,5", TInFormat::itFixPoint, TDecPSep::dsBoth, true, 3.5},
      {"-42", TInFormat::itInt, TDecPSep::dsDot, true, -42},
      {"4.2", TInFormat::itInt, TDecPSep::dsDot, false, 4},
      {"ff", TInFormat::itHex, TDecPSep::dsDot, true, 255},
      {"$FF", TInFormat::itHex, TDecPSep::dsDot, true, 255},
      {"fg", TInFormat::itHex, TDecPSep::dsDot, false, 15},
      {"&17", TInFormat::itOct, TDecPSep::dsDot, true, 15},
      {"18", TInFormat::itOct, TDecPSep::dsDot, false, 1},
      {"%101", TInFormat::itBin, TDecPSep::dsDot, true, 5},
      {"$ff", TInFormat::itDynamic, TDecPSep::dsDot, true, 255},
      {"%101", TInFormat::itDynamic, TDecPSep::dsDot, true, 5},
      {"&17", TInFormat::itDynamic, TDecPSep::dsDot, true, 15},
      {"12", TInFormat::itDynamic, TDecPSep::dsDot, true, 12},
      {"1.5e1", TInFormat::itDynamic, TDecPSep::dsDot, true, 15},
  };
  for (const auto& c : cases) {
    // 99 marks whether the call wrote the value at all; every case in the table expects it to be
    // overwritten.
    double v = 99;
    EXPECT_EQ(ConvertNumText(c.s, c.f, c.sep, v), c.ok) << "'" << c.s << "'";
    EXPECT_DOUBLE_EQ(v, c.v) << "'" << c.s << "'";
  }
  double v = 99;
  EXPECT_FALSE(ConvertNumText("", TInFormat::itExp, TDecPSep::dsDot, v));
  // An empty text is refused and leaves the value untouched, unlike blanks, which give 0.
  EXPECT_EQ(v, 99);  // an empty text leaves the value alone
}

TEST(ConvertNumText, SystemSeparatorIsTheCommaOnlyForTheComma) {
  double v = 0;
  {
    // For this block the system separator is a comma, so dsSystem accepts "3,5" and refuses "3.5".
    qyrtest::SeparatorGuard g(',');
    EXPECT_TRUE(ConvertNumText("3,5", TInFormat::itFloat, TDecPSep::dsSystem, v));
    EXPECT_EQ(v, 3.5);
    EXPECT_FALSE(ConvertNumText("3.5", TInFormat::itFloat, TDecPSep::dsSystem, v));
  }
  // A system separator of dot or apostrophe both make dsSystem read a dot.
  for (char sep : {'.', '\''}) {
    qyrtest::SeparatorGuard g(sep);
    EXPECT_TRUE(ConvertNumText("3.5", TInFormat::itFloat, TDecPSep::dsSystem, v)) << sep;
    EXPECT_EQ(v, 3.5);
    EXPECT_FALSE(ConvertNumText("3,5", TInFormat::itFloat, TDecPSep::dsSystem, v)) << sep;
  }
}
