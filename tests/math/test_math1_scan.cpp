// Validators and radix scanners of numeric texts, and the date-time scanner.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "math/QYR_math1.h"
#include "platform/DateWindow.h"

using namespace qyr;

TEST(Math1Validators, IsValidDouble) {
  // Each case holds the text, whether exponents are allowed, the separator mode and the expected
  // verdict.
  struct Case { const char* s; bool exp; TDecPSep sep; bool valid; } cases[] = {
      {"  12.5e-3", true, TDecPSep::dsDot, true},
      {"1.5abc", true, TDecPSep::dsDot, true},
      {"3 apples", true, TDecPSep::dsDot, true},
      {"1e", true, TDecPSep::dsDot, true},
      {"1e+", true, TDecPSep::dsDot, true},
      {".", true, TDecPSep::dsDot, true},
      {"-.", true, TDecPSep::dsDot, true},
      {"-", true, TDecPSep::dsDot, false},
      {"e5", true, TDecPSep::dsDot, false},
      {"+-1", true, TDecPSep::dsDot, false},
      {"", true, TDecPSep::dsDot, false},
      {"   ", true, TDecPSep::dsDot, false},
      {"1e4201", true, TDecPSep::dsDot, false},
      {"1e4200", true, TDecPSep::dsDot, true},
      {"1e-004200", true, TDecPSep::dsDot, true},
      {"1,5", true, TDecPSep::dsDot, true},  // the number 1 ends at the comma
      {",5", true, TDecPSep::dsDot, false},
      {",5", true, TDecPSep::dsComma, true},
      {"1.5", true, TDecPSep::dsComma, true},  // 1 ends at the point
      {".5", true, TDecPSep::dsBoth, true},
      {"1.5.", true, TDecPSep::dsDot, false},  // a second separator after the fraction
      {"1..5", true, TDecPSep::dsDot, false},
      {"1e5", false, TDecPSep::dsDot, true},    // without exponents the E ends the number
      {"1.e5", false, TDecPSep::dsDot, true},
      {"1e5.", true, TDecPSep::dsDot, true},    // after the exponent digits anything ends it
      {"1ee", true, TDecPSep::dsDot, false},
      {"1e 5", true, TDecPSep::dsDot, false},
      {"- 1", true, TDecPSep::dsDot, false},
      {"12E+07x", true, TDecPSep::dsDot, true},
  };
  // The verdicts show that only a leading number must form. Leading blanks are skipped, trailing
  // text ends the number, and an unfinished exponent such as 1e+ still passes. A lone sign, empty
  // or blank text, an exponent above 4200, and a second separator after the fraction all fail.
  // Quotes in the message keep blanks visible.
  for (const auto& c : cases) EXPECT_EQ(IsValidDouble(c.s, c.exp, c.sep), c.valid) << "'" << c.s << "'";

  // The system separator: the comma when the system uses it, else the point (also for a
  // third character, as the numeric fields convert).
  const char saved = FormatSettings().DecimalSeparator;
  // An apostrophe is neither comma nor point, so dsSystem falls back to the point.
  FormatSettings().DecimalSeparator = '\'';
  EXPECT_TRUE(IsValidFPNum("1.5", TDecPSep::dsSystem));
  EXPECT_FALSE(IsValidFPNum("1,5", TDecPSep::dsSystem));
  EXPECT_FALSE(IsValidDouble(",5", true, TDecPSep::dsSystem));
  FormatSettings().DecimalSeparator = ',';
  EXPECT_TRUE(IsValidDouble(",5", true, TDecPSep::dsSystem));
  EXPECT_FALSE(IsValidFPNum("1.5", TDecPSep::dsSystem));
  FormatSettings().DecimalSeparator = '.';
  EXPECT_FALSE(IsValidDouble(",5", true, TDecPSep::dsSystem));
  EXPECT_TRUE(IsValidFPNum("1.5", TDecPSep::dsSystem));
  // Restoring the shared setting keeps later tests independent of this one.
  FormatSettings().DecimalSeparator = saved;
}

TEST(Math1Validators, IsValidFPNum) {
  struct Case { const char* s; TDecPSep sep; bool valid; } cases[] = {
      {"-", TDecPSep::dsDot, true},     {".", TDecPSep::dsDot, true},     {"12.", TDecPSep::dsDot, true},
      {"-.", TDecPSep::dsDot, true},    {"-12.50", TDecPSep::dsDot, true}, {"1.2.3", TDecPSep::dsDot, false},
      {" 1", TDecPSep::dsDot, false},   {"1e3", TDecPSep::dsDot, false},  {"+-1", TDecPSep::dsDot, false},
      {"1.5", TDecPSep::dsComma, false}, {"1,5", TDecPSep::dsComma, true}, {"1,5", TDecPSep::dsBoth, true},
      {"", TDecPSep::dsDot, false},     {"1-", TDecPSep::dsDot, false},   {".5.", TDecPSep::dsBoth, false},
  };
  // Unlike IsValidDouble, the whole text must match. A leading blank, an exponent, a trailing sign
  // or a second separator fails, while partial forms such as -, . and 12. pass.
  for (const auto& c : cases) EXPECT_EQ(IsValidFPNum(c.s, c.sep), c.valid) << "'" << c.s << "'";
}

TEST(Math1Validators, RadixAndIntegerTexts) {
  // No prefix such as $ is accepted, both letter cases count, and empty text fails for every
  // radix.
  EXPECT_TRUE(IsValidHex("09afAF"));
  EXPECT_FALSE(IsValidHex("$ff"));
  EXPECT_FALSE(IsValidHex("fg"));
  EXPECT_FALSE(IsValidHex(""));
  EXPECT_TRUE(IsValidOct("01234567"));
  EXPECT_FALSE(IsValidOct("8"));
  EXPECT_FALSE(IsValidOct(""));
  EXPECT_TRUE(IsValidBin("0101"));
  EXPECT_FALSE(IsValidBin("012"));
  EXPECT_FALSE(IsValidBin(""));
  struct Case { const char* s; bool valid; } ints[] = {{"+", false}, {"-", false}, {"-0", true}, {"007", true},
                                                       {"5", true},  {"", false},  {"1-", false}, {"+12", true},
                                                       {" 1", false}, {"1.0", false}};
  // A sign needs at least one digit after it. Leading zeros are accepted.
  for (const auto& c : ints) EXPECT_EQ(IsValidDecInt(c.s), c.valid) << "'" << c.s << "'";
}

TEST(Math1Scanners, ScanBinAndOctal) {
  // Positions are 1-based and passed by reference. After a scan, pos points at the first character
  // not used.
  int32_t pos = 1;
  // The leading blanks are skipped, 101 is 5, and the scan stops at the x in position 6.
  EXPECT_EQ(ScanBin("  101x", pos), 5);
  EXPECT_EQ(pos, 6);
  pos = 1;
  // On empty text the result is 0 and pos does not move.
  EXPECT_EQ(ScanBin("", pos), 0);
  EXPECT_EQ(pos, 1);
  pos = 1;
  EXPECT_EQ(ScanBin("1101", pos), 13);
  EXPECT_EQ(pos, 5);
  pos = 3;
  EXPECT_EQ(ScanBin("  ", pos), 0);  // a blank in the last position is not skipped
  EXPECT_EQ(pos, 3);
  pos = 1;
  EXPECT_EQ(ScanBin(std::string(33, '1'), pos), -1);  // 32-bit arithmetic wraps
  pos = 1;
  EXPECT_EQ(ScanOctal(" 17 ", pos), 15);
  EXPECT_EQ(pos, 4);
  pos = 2;
  // Scanning begins at pos. 7·8 + 7 = 63, and the 8 in position 4, not an octal digit, ends the
  // scan.
  EXPECT_EQ(ScanOctal("x778", pos), 63);
  EXPECT_EQ(pos, 4);
  pos = 1;
  // The minus is not a digit, so pos stays on it.
  EXPECT_EQ(ScanOctal("-7", pos), 0);  // no sign
  EXPECT_EQ(pos, 1);
  // The scanners of the string unit are offered here as well.
  pos = 1;
  // ScanDecimal takes a sign, and pos ends on the a in position 6.
  EXPECT_EQ(ScanDecimal("  -42abc", pos), -42);
  EXPECT_EQ(pos, 6);
  pos = 1;
  // A leading $ marks hex, so 1f is 31.
  EXPECT_EQ(ScanHex("$1f", pos), 31);
  pos = 1;
  // The comma serves as separator and the exponent is read: 1.5·10³ = 1500.
  EXPECT_EQ(ScanFPNum("1,5e3", true, 3, pos), 1500.0);
}

// ================================================================ ScanDateTime

namespace {
struct ClockGuard {
  // While the guard lives, every clock read returns the fixed time.
  explicit ClockGuard(TDateTime now) {
    SetClockOverride([now] { return now; });
  }
  // Clearing the override on destruction keeps the fixed time out of later tests.
  ~ClockGuard() { SetClockOverride(nullptr); }
};

TDateTime DT(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
  // A date serial plus the day fraction of the time.
  return EncodeDate(y, mo, d) + EncodeTime(h, mi, s, 0);
}
}  // namespace

TEST(Math1DateTime, FieldsAndLiterals) {
  // A now in 2026 maps the two-digit year 24 to 2024 below.
  ClockGuard clock(DT(2026, 12, 13, 19, 0, 0));
  const TLanguage en = TLanguage::lgEnglish;
  // Error codes are 0 for success and -1 for literal text that does not match, which is
  // case-sensitive, as 2024t10 shows. -2 marks an unsupported pattern (yyy, sss) and -3 a field
  // text that cannot be read (20a4, Marsch, the English Mar in German). Month names ignore case,
  // 12 am is hour 0, and a single t accepts p. Time-only formats give a bare time with day 0.
  struct Case { const char* in; const char* fmt; TLanguage lg; double want; int32_t err; } cases[] = {
      {"2024-03-05 14:07:09", "yyyy-MM-dd HH:mm:ss", en, DT(2024, 3, 5, 14, 7, 9), 0},
      {"14:07", "HH:mm", en, EncodeTime(14, 7, 0, 0), 0},
      {"07:30 pm", "hh:mm tt", en, EncodeTime(19, 30, 0, 0), 0},
      {"12:15 am", "hh:mm tt", en, EncodeTime(0, 15, 0, 0), 0},
      {"12:15 pm", "hh:mm tt", en, EncodeTime(12, 15, 0, 0), 0},
      {"7:30", "h:mm", en, EncodeTime(7, 30, 0, 0), 0},
      {"7:30p", "h:mmt", en, EncodeTime(19, 30, 0, 0), 0},
      {"5 March 2024", "d MMMM yyyy", en, DT(2024, 3, 5), 0},
      {"5 march 2024", "d MMMM yyyy", en, DT(2024, 3, 5), 0},
      {"5 Marsch 2024", "d MMMM yyyy", en, 0, -3},
      {"2024-03-05T10", "yyyy-MM-dd'T'HH", en, DT(2024, 3, 5, 10), 0},
      {"2024t10", "yyyy'T'HH", en, 0, -1},
      {"2024x05", "yyyy-MM", en, 0, -1},
      {"20a4", "yyyy", en, 0, -3},
      {"2024", "yyy", en, 0, -2},
      {"14h", "HH'h'", en, EncodeTime(14, 0, 0, 0), 0},
      {"2024-03-05 extra", "yyyy-MM-dd", en, DT(2024, 3, 5), 0},
      {"Tue, 5 Mar 2024", "ddd, d MMM yyyy", en, DT(2024, 3, 5), 0},
      {"Tuesday 05.03.24", "dddd dd.MM.yy", en, DT(2024, 3, 5), 0},
      {"Dienstag, 5. März 2024", "dddd, d. MMMM yyyy", TLanguage::lgGerman, DT(2024, 3, 5), 0},
      {"5 mär 2024", "d MMM yyyy", TLanguage::lgGerman, DT(2024, 3, 5), 0},
      {"5 Mar 2024", "d MMM yyyy", TLanguage::lgGerman, 0, -3},
      {"it's 9", "'it''s' H", en, EncodeTime(9, 0, 0, 0), 0},
      {"3/4/2024", "M/d/yyyy", en, DT(2024, 3, 4), 0},
      {"x/4/2024", "M/d/yyyy", en, 0, -1},  // no number: the letter is taken as literal text
      {"20240305", "yyyyMMdd", en, DT(2024, 3, 5), 0},
      {"31.12.1850 23:59", "dd.MM.yyyy HH:mm", en, DT(1850, 12, 31) - EncodeTime(23, 59, 0, 0), 0},
      {"1 2 3", "H m sss", en, 0, -2},
  };
  // For 1850, before serial zero, the day number is negative and the expected value subtracts the
  // time from it.
  for (const auto& c : cases) {
    // err starts at 99, so a scan that never sets it fails the check.
    int32_t err = 99;
    const double got = ScanDateTime(c.in, c.fmt, c.lg, err);
    EXPECT_EQ(err, c.err) << c.in << " / " << c.fmt;
    // The tolerance of 1e-9 day is under a tenth of a millisecond.
    EXPECT_NEAR(got, c.want, 1e-9) << c.in << " / " << c.fmt;
  }
}

TEST(Math1DateTime, InvalidValuesRaiseConversionErrors) {
  int32_t err;
  // These texts match their formats but hold impossible values (no month, month 13, April 31, hour
  // 24), so they throw instead of setting err.
  EXPECT_THROW(ScanDateTime("2024T10", "yyyy'T'HH", TLanguage::lgEnglish, err), EConvertError);  // no month
  EXPECT_THROW(ScanDateTime("2024-13-01", "yyyy-MM-dd", TLanguage::lgEnglish, err), EConvertError);
  EXPECT_THROW(ScanDateTime("2024-04-31", "yyyy-MM-dd", TLanguage::lgEnglish, err), EConvertError);
  EXPECT_THROW(ScanDateTime("24:00", "HH:mm", TLanguage::lgEnglish, err), EConvertError);
}

TEST(Math1DateTime, TwoDigitYearsFollowTheClockAndTheWindow) {
  // The window is a global value, so it is saved here and restored at the end.
  const uint16_t savedWindow = TwoDigitYearCenturyWindow;
  TwoDigitYearCenturyWindow = 50;
  int32_t err;
  auto year = [&](const char* yy) {
    int y, m, d;
    // Only the year part is compared.
    DecodeDate(ScanDateTime(std::string(yy) + "-01-01", "yy-MM-dd", TLanguage::lgEnglish, err), y, m, d);
    return y;
  };
  {
    ClockGuard clock(DT(2026, 6, 1));
    // A window of 50 around 2026 spans 1976 to 2075, so 75 is the last year mapped forward and 76
    // the first mapped back.
    EXPECT_EQ(year("75"), 2075);
    EXPECT_EQ(year("76"), 1976);
    EXPECT_EQ(year("99"), 1999);
    EXPECT_EQ(year("00"), 2000);
  }
  {
    // Another "now" moves the window with it.
    ClockGuard clock(DT(2090, 6, 1));
    // Around 2090 the span is 2040 to 2139, so 00 becomes 2100.
    EXPECT_EQ(year("39"), 2139);
    EXPECT_EQ(year("40"), 2040);
    EXPECT_EQ(year("00"), 2100);
  }
  {
    ClockGuard clock(DT(2026, 6, 1));
    TwoDigitYearCenturyWindow = 0;  // no window: the century of the base year
    // With window 0 every two-digit year lands in 20yy, even 75, which lies ahead of now.
    EXPECT_EQ(year("75"), 2075);
    EXPECT_EQ(year("05"), 2005);
  }
  TwoDigitYearCenturyWindow = savedWindow;
}
