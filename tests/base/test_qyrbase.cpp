// Name tables, constants, enumeration names and the progress hooks.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "base/QYR_qyrbase.h"
#include "base/QYR_univconst.h"

using namespace qyr;

TEST(NameTables, SpotChecks) {
  using L = TLanguage;
  // Month and weekday indexes are 1-based. An unknown language yields a numbered placeholder and
  // an out-of-range index an empty string; the trailing space in "février " is part of the
  // expected text.
  struct Case { std::string_view got, want; } cases[] = {
      {MonthShort(L::lgGerman, 1), "Jän"},       {MonthShort(L::lgFrench, 6), "juin"},
      {MonthShort(L::lgUnknown, 12), "M12"},     {MonthLong(L::lgFrench, 2), "février "},
      {MonthLong(L::lgSpanish, 5), "mai"},       {MonthLong(L::lgGerman, 1), "Jänner"},
      {WeekDayShort(L::lgEnglish, 1), "Mon"},    {WeekDayShort(L::lgSpanish, 3), "mie"},
      {WeekDayLong(L::lgSpanish, 6), "sábado"},  {WeekDayLong(L::lgGerman, 7), "Sonntag"},
      {NumWords(L::lgFrench, 1), "celui"},       {NumWords(L::lgUnknown, 7), "N07"},
      {NumWords(L::lgGerman, 12), "zwölf"},      {NumWords(L::lgEnglish, 0), "zero"},
      {LanguageID(L::lgGerman, L::lgFrench), "französisch"},
      {LanguageID(L::lgEnglish, L::lgSpanish), "Spanish"},
      {LanguageID(L::lgSpanish, L::lgSpanish), "español"},
      {LanguageID(L::lgUnknown, L::lgEnglish), "???"},
      {ISO639_2Char[2], "de"},                   {ISO639_3Char[3], "fre"},
      {HTMLLat1Entities[160], "&nbsp;"},         {HTMLLat1Entities[255], "&yuml;"},
      {HTMLLat1Entities[215], "&times;"},        {HTMLLat1Entities[159], ""},
      {MonthShort(L::lgEnglish, 13), ""},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
}

// Enumeration name tables are indexed by the enumerator's value, and XmlEnumValue matches names
// regardless of case but rejects unknown ones.
TEST(NameTables, EnumerationNamesFollowDeclarationOrder) {
  EXPECT_EQ(xmlVarKind[static_cast<int>(TVarKind::Bool)], "bool");
  EXPECT_EQ(XmlEnumName(xmlFrameStyle, TFrameStyle::fsEngraved), "fsEngraved");
  EXPECT_EQ(XmlEnumName(xmlMouseActMode, TMouseActMode::maZoomPanColors), "maZoomPanColors");
  EXPECT_EQ(xmlMouseActMode.size(), 19u);
  EXPECT_EQ(XmlEnumName(xmlTxtLblMode, TTxtLblMode::tlsimple), "tlsimple");
  TCrossHMode m{};
  EXPECT_TRUE(XmlEnumValue(xmlCrossHMode, "CHCROSSBOX", m));
  EXPECT_EQ(m, TCrossHMode::chCrossBox);
  EXPECT_FALSE(XmlEnumValue(xmlCrossHMode, "chNothing", m));
  EXPECT_EQ(xmlAlignment[2], "taCenter");
  EXPECT_EQ(xmlFontStyle[3], "fsStrikeOut");
}

TEST(Constants, ValuesAndLnFactorial) {
  EXPECT_DOUBLE_EQ(static_cast<double>(uc_e), std::exp(1.0));
  EXPECT_DOUBLE_EQ(static_cast<double>(uc_sqrt2pi), std::sqrt(2 * M_PI));
  EXPECT_DOUBLE_EQ(static_cast<double>(uc_lnPi), std::log(M_PI));
  EXPECT_DOUBLE_EQ(static_cast<double>(uc_GoldenR), (1 + std::sqrt(5.0)) / 2);
  EXPECT_NEAR(static_cast<double>(uc_ln2 * uc_lg2 / uc_lge / uc_ln2), static_cast<double>(uc_lg2 / uc_lge), 1e-16);
  EXPECT_EQ(static_cast<double>(uc_MaxDouble), 1.7e308);
  // The extended limits are usable numbers: the smallest is not flushed to zero, the
  // largest is finite, and the logarithm constants belong to them.
  EXPECT_GT(uc_MinExtended, 0.0L);
  // A value this small exists only when long double has the extended exponent range.
  EXPECT_LT(uc_MinExtended, 1e-4950L);
  EXPECT_TRUE(std::isfinite(uc_MaxExtended));
  const long double limits[][2] = {{uc_MaxExtended, uc_lnMaxExtended}, {uc_MaxReal, uc_lnMaxReal},
                                   {uc_MinReal, uc_lnMinReal},         {uc_MaxSingle, uc_lnMaxSingle},
                                   {uc_MinSingle, uc_lnMinSingle}};
  // Each logarithm constant must match the log of its limit.
  for (const auto& l : limits) EXPECT_NEAR(static_cast<double>(std::log(l[0])), static_cast<double>(l[1]), 1e-9);
  EXPECT_EQ(uc_LnFactorial[0], 0.0);
  EXPECT_EQ(uc_LnFactorial[1], 0.0);
  EXPECT_NEAR(uc_LnFactorial[2], 0.693147180559945, 1e-15);
  EXPECT_NEAR(uc_LnFactorial[10], 15.1044125730755, 1e-12);
  EXPECT_NEAR(uc_LnFactorial[1000], 5912.12817848816, 1e-10);
  // Consecutive entries differ by ln n, so every table entry up to 1000 is checked, not just the
  // spot values.
  for (int n = 1; n <= 1000; ++n)
    ASSERT_NEAR(uc_LnFactorial[n] - uc_LnFactorial[n - 1], std::log(n), 1e-11) << n;
}

namespace {
// Counts passed to the hook; the third call asks the running loop to stop.
std::vector<double> gSeen;
void Hook(double count) {
  gSeen.push_back(count);
  if (gSeen.size() == 3) AbortMathProc = true;
}
}  // namespace

// Expects the globals in their start state, so it relies on no earlier test leaving a hook or the
// abort flag set; both are reset at the end.
TEST(ProgressHooks, StartStateAndHookSeesRunningCount) {
  EXPECT_FALSE(AbortMathProc);
  EXPECT_EQ(MathFeedBackProc, nullptr);
  double start = ProcStat;
  ProgressStep();
  // ProgressStep raises ProcStat by one even without a hook.
  EXPECT_EQ(ProcStat, start + 1);
  MathFeedBackProc = Hook;
  gSeen.clear();
  int steps = 0;
  while (!AbortMathProc && steps < 10) {
    ProgressStep();
    ++steps;
  }
  EXPECT_EQ(steps, 3);
  // The hook sees the count after its increment; one step came before, so the first value is start
  // + 2.
  EXPECT_EQ(gSeen, (std::vector<double>{start + 2, start + 3, start + 4}));
  MathFeedBackProc = nullptr;
  AbortMathProc = false;
}

TEST(Exceptions, EveryLibraryErrorIsAnException) {
  try {
    // EQYRError must be catchable as the base Exception, with its message kept unchanged.
    throw EQYRError("Component \"X\": failure");
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Component \"X\": failure");
  }
}
