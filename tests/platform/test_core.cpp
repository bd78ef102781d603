// Object model, sets, rounding, dates, text helpers and the random generator.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "platform/Classes.h"
#include "platform/NumberText.h"
#include "platform/SysUtils.h"
#include "platform/Variants.h"
#include "tests/support/exception_message.h"
#include "tests/support/settings_guards.h"

using namespace qyr;

namespace {

enum class TColorKind { ckRed, ckGreen, ckBlue };

class TCoreProbe : public TComponent {
 public:
  using TComponent::TComponent;
  TComponent* Peer = nullptr;
  int LoadedCalls = 0;
  static inline int Destroyed = 0;
  ~TCoreProbe() override { ++Destroyed; }
  void SetPeer(TComponent* p) {
    Peer = p;
    if (p) p->FreeNotification(this);
  }
  void Loaded() override {
    TComponent::Loaded();
    ++LoadedCalls;
  }

 protected:
  void Notification(TComponent* c, TOperation op) override {
    TComponent::Notification(c, op);
    if (op == TOperation::opRemove && c == Peer) Peer = nullptr;
  }
};

class TPoint3 : public TPersistent {
 public:
  int x = 0;
  void Assign(const TPersistent* s) override {
    if (auto* p = dynamic_cast<const TPoint3*>(s)) {
      x = p->x;
      return;
    }
    TPersistent::Assign(s);
  }
};
class TOther : public TPersistent {};

}  // namespace

// Tears down an owner tree and checks two things: the owner frees its children, and
// free-notifications clear the pointers other components hold to a destroyed one.
TEST(Components, OwnerFreesChildrenAndNotificationDropsReferences) {
  // Destroyed is static and shared by every TCoreProbe in the process, so other tests raise it
  // too; it must be reset before counting here.
  TCoreProbe::Destroyed = 0;
  auto* form = new TCoreProbe(nullptr);
  auto* a = new TCoreProbe(form);
  auto* b = new TCoreProbe(form);
  auto* outsider = new TCoreProbe(nullptr);
  a->SetName("Chart1");
  // The owner finds "CHART1" as a, so names are matched without regard to case; that is why
  // "chart1" clashes with "Chart1".
  EXPECT_THROW(b->SetName("chart1"), EComponentError);  // names are unique per owner
  a->SetPeer(b);
  outsider->SetPeer(a);
  EXPECT_EQ(form->ComponentCount(), 2);
  EXPECT_EQ(form->FindComponent("CHART1"), a);

  // b's destructor reaches a through the base Notification; a registered for it through SetPeer,
  // and the override then sets Peer to null. b also leaves form's component list, which is why the
  // count drops from 2 to 1.
  delete b;  // a pointed at b
  EXPECT_EQ(a->Peer, nullptr);
  EXPECT_EQ(form->ComponentCount(), 1);

  // Three destructions are expected, form, a and b; outsider is deleted only after the count is
  // checked.
  delete form;  // frees a too; outsider pointed at a
  EXPECT_EQ(outsider->Peer, nullptr);
  EXPECT_EQ(TCoreProbe::Destroyed, 3);
  delete outsider;
}

// The list of distinct pointers: a null pointer is never an entry, whatever holes the
// removals left (a short list searches, a long one keeps an index).
TEST(PointerList, ANullPointerIsNeverAnEntry) {
  // The two lengths take the list down both of the lookup paths named in the comment above.
  for (int n : {3, 40}) {
    SCOPED_TRACE(n);
    std::vector<int> values(static_cast<std::size_t>(n));
    TPointerList<int> list;
    for (int& v : values) list.Add(&v);
    ASSERT_TRUE(list.Remove(&values[1]));  // a hole inside the list
    const std::size_t count = list.Count();
    EXPECT_FALSE(list.Remove(nullptr));
    EXPECT_FALSE(list.Contains(nullptr));
    EXPECT_EQ(list.IndexOf(nullptr), -1);
    // Null is refused by Add and by Insert at the front, so Count, Items and indexing must all
    // still match the list from before these calls.
    list.Add(nullptr);
    list.Insert(0, nullptr);
    EXPECT_EQ(list.Count(), count);
    EXPECT_FALSE(list.Empty());
    EXPECT_EQ(list.Items().size(), count);
    EXPECT_EQ(list[0], &values[0]);
    // Entry 1 holds values[2]: the removal of values[1] shifted later entries down, and the
    // refused null at index 0 shifted nothing.
    EXPECT_EQ(list[1], &values[2]);
    // This also removes values[1] a second time; the return value is ignored, so the loop only
    // needs the list to end up empty.
    for (int& v : values) list.Remove(&v);
    EXPECT_TRUE(list.Empty());
  }
}

TEST(Components, LoadedAllFinishesChildrenAndClearsLoading) {
  TCoreProbe form(nullptr);
  auto* a = new TCoreProbe(&form);
  // Marks form and its owned child as loading; LoadedAll must clear the flag on both and call
  // Loaded exactly once on each.
  BeginLoadingAll(&form);
  EXPECT_TRUE(a->IsLoading());
  LoadedAll(&form);
  EXPECT_FALSE(a->IsLoading());
  EXPECT_FALSE(form.IsLoading());
  EXPECT_EQ(a->LoadedCalls, 1);
  EXPECT_EQ(form.LoadedCalls, 1);
}

TEST(Persistent, AssignBetweenUnrelatedClassesRaisesConvertError) {
  TPoint3 p, q;
  q.x = 7;
  p.Assign(&q);
  EXPECT_EQ(p.x, 7);
  TOther o;
  try {
    // TOther is not a TPoint3, so Assign falls through to TPersistent::Assign, which must throw
    // EConvertError naming both classes.
    p.Assign(&o);
    FAIL() << "no exception";
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "Cannot assign a TOther to a TPoint3");
  }
}

TEST(Sets, UnionDifferenceIntersection) {
  Set<TColorKind> a{TColorKind::ckRed, TColorKind::ckBlue};
  Set<TColorKind> b{TColorKind::ckBlue};
  EXPECT_TRUE(a.Contains(TColorKind::ckRed));
  // Here - is difference, * is intersection, <= is subset and + adds one member.
  EXPECT_FALSE((a - b).Contains(TColorKind::ckBlue));
  EXPECT_EQ((a * b), b);
  EXPECT_TRUE(b <= a);
  EXPECT_FALSE(a <= b);
  EXPECT_EQ((a + TColorKind::ckGreen).Count(), 3u);
}

TEST(Rounding, HalvesToEvenTruncTowardZeroFracKeepsSign) {
  // Round takes halves to the even neighbour (2.5 gives 2, -1.5 gives -2), while Trunc drops the
  // fraction toward zero (-7.9 gives -7).
  struct Case { double x; int64_t round, trunc; } cases[] = {
      {0.5, 0, 0}, {1.5, 2, 1}, {2.5, 2, 2}, {-0.5, 0, 0}, {-1.5, -2, -1}, {-2.5, -2, -2}, {2.4999, 2, 2}, {-7.9, -8, -7}};
  for (auto c : cases) {
    EXPECT_EQ(Round(c.x), c.round) << c.x;
    EXPECT_EQ(Trunc(c.x), c.trunc) << c.x;
  }
  EXPECT_DOUBLE_EQ(Frac(-1.25), -0.25);
  // Frac keeps the sign of its argument and Int truncates toward zero, so -1.75 gives -1, not -2.
  EXPECT_DOUBLE_EQ(Int(-1.75), -1.0);
  EXPECT_THROW(Round(std::nan("")), EInvalidOp);
  EXPECT_THROW(Trunc(1e300), EInvalidOp);
  EXPECT_THROW(Round32(3e9), EInvalidOp);
  // INT32_MIN itself must be accepted, while 3e9 is above INT32_MAX and must be refused.
  EXPECT_EQ(Round32(-2147483648.0), INT32_MIN);
  // The refused value is told in the shortest form that reads back, in every locale.
  for (const char* locale : {"", "de_DE.UTF-8"}) {
    // When the German locale is not installed, guard.Name() is null and the test runs under the
    // default locale; the message must still use a dot and the short exponent form.
    const qyrtest::CLocaleGuard guard({locale});
    EXPECT_EQ(MessageOf<EInvalidOp>([] { (void)Round32(2.5e9); }),
              "Invalid floating point operation: 2.5e+09 cannot be converted to an integer")
        << (guard.Name() ? guard.Name() : "(German locale missing)");
    EXPECT_EQ(MessageOf<EInvalidOp>([] { (void)Trunc(-1.5e300); }),
              "Invalid floating point operation: -1.5e+300 cannot be converted to an integer");
  }
}

TEST(Dates, EncodeDecodeRoundTripAndWeekday) {
  EXPECT_DOUBLE_EQ(EncodeDate(1899, 12, 30), 0.0);
  // Day 0 is 1899-12-30, so 1900-01-01 is two days later.
  EXPECT_DOUBLE_EQ(EncodeDate(1900, 1, 1), 2.0);
  EXPECT_DOUBLE_EQ(EncodeDate(2000, 3, 1), 36586.0);
  EXPECT_EQ(DayOfWeek(EncodeDate(2026, 12, 13)), 1);  // a Sunday
  EXPECT_EQ(DayOfWeek(0.0), 7);                         // 1899-12-30 was a Saturday
  // Every month of sample years is encoded at its last day and decoded back, which covers leap
  // Februaries (2000, 2024, 1600) and the century non-leap 1900. The date is packed as yyyymmdd so
  // one comparison checks all three fields.
  for (int y : {1, 1600, 1899, 1900, 2000, 2024, 9999})
    for (int m = 1; m <= 12; ++m) {
      int d = DaysInAMonth(y, m);
      int yy, mm, dd;
      DecodeDate(EncodeDate(y, m, d), yy, mm, dd);
      EXPECT_EQ(yy * 10000 + mm * 100 + dd, y * 10000 + m * 100 + d);
    }
  int y, m, d;
  // The integer part of -1.25 is -1, one day before day 0, which gives 1899-12-29.
  DecodeDate(-1.25, y, m, d);  // the integer part is the day
  EXPECT_EQ(y * 10000 + m * 100 + d, 18991229);
  EXPECT_THROW(EncodeDate(2023, 2, 29), EConvertError);
  EXPECT_TRUE(IsLeapYear(2000));
  EXPECT_FALSE(IsLeapYear(1900));
  int h, mi, s, ms;
  DecodeTime(EncodeTime(23, 59, 58, 999), h, mi, s, ms);
  EXPECT_EQ(h * 10000000 + mi * 100000 + s * 1000 + ms, 235958999);
}

TEST(Dates, DecodeKeepsToTheCalendarRange) {
  // Day numbers of 0001-01-01 and 9999-12-31 and just beyond; a fraction never moves the day.
  struct Case { double date; int ymd; } cases[] = {
      {-693593.0, 10101},    {-693593.75, 10101},   {-693594.0, 0},   {-693594.5, 0}, {-1e12, 0},
      {2958465.0, 99991231}, {2958465.99, 99991231}, {2958466.0, 0},   {1e300, 0},     {std::nan(""), 0}};
  for (const auto& c : cases) {
    // The fields start at -1 so that an unwritten result packs to -10101 and fails; an
    // out-of-range or NaN date must set all three fields to 0.
    int y = -1, m = -1, d = -1;
    DecodeDate(c.date, y, m, d);
    EXPECT_EQ(y * 10000 + m * 100 + d, c.ymd) << c.date;
  }
  EXPECT_DOUBLE_EQ(EncodeDate(1, 1, 1), -693593.0);
  EXPECT_DOUBLE_EQ(EncodeDate(9999, 12, 31), 2958465.0);
}

TEST(Dates, ClockOverrideFixesNow) {
  // The override returns noon of 2030-06-01, so Date must give its integer part and Time must give
  // 0.5, which formats as 12:00.
  SetClockOverride([] { return EncodeDate(2030, 6, 1) + 0.5; });
  EXPECT_DOUBLE_EQ(Date(), EncodeDate(2030, 6, 1));
  EXPECT_DOUBLE_EQ(Time(), 0.5);
  EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn", Now()), "2030-06-01 12:00");
  // Passing nullptr restores the real clock, and the check after it confirms that the override is
  // no longer in effect.
  SetClockOverride(nullptr);
  EXPECT_GT(Now(), EncodeDate(2020, 1, 1));
}

TEST(Text, LegacyBytesDecodeAsWindows1252) {
  EXPECT_EQ(DecodeLegacyText("caf\xC3\xA9"), "caf\xC3\xA9");         // valid UTF-8 stays
  EXPECT_EQ(DecodeLegacyText("caf\xE9"), "caf\xC3\xA9");             // é in Windows-1252
  EXPECT_EQ(DecodeLegacyText("\x80 5"), "\xE2\x82\xAC 5");           // euro sign
  EXPECT_EQ(Utf8ToCp1252("\xE2\x82\xAC\xC3\xA9"), "\x80\xE9");
  // Cutting to two bytes would split the two-byte character, so only "J" is kept.
  EXPECT_EQ(Utf8Truncate("J\xC3\xA4n", 2), "J");                     // never splits ä
  EXPECT_EQ(Utf8Length("J\xC3\xA4n"), 3u);
  EXPECT_EQ(UpperCase("abc\xC3\xA4"), "ABC\xC3\xA4");                // ASCII-only folding
  EXPECT_EQ(AnsiUpperCase("abc\xC3\xA4"), "ABC\xC3\x84");            // locale-aware folding
  // Pos is 1-based ("cd" begins at the third character). Copy counts from 1 too, so start 5 begins
  // at "e", and the count is clipped at the end of the text.
  EXPECT_EQ(Copy("abcdef", 0, 3), "abc");
  EXPECT_EQ(Copy("abcdef", 5, 10), "ef");
  EXPECT_EQ(Pos("cd", "abcdef"), 3);
  // A leading $ marks hexadecimal; 3000000000 does not fit in 32 bits and must be refused.
  EXPECT_EQ(StrToInt("$FF"), 255);
  EXPECT_THROW(StrToInt("12a"), EConvertError);
  EXPECT_THROW(StrToInt("3000000000"), EConvertError);
}

TEST(Text, EveryWindows1252ByteRoundTrips) {
  // All bytes 1..255 together are not UTF-8, so they decode as Windows-1252 and encode back
  // to themselves, the five bytes without a character of their own included.
  std::string bytes;
  // Byte 0 is left out because it would end the text early when the text is treated as a C string.
  for (int b = 1; b < 256; ++b) bytes += static_cast<char>(b);
  std::string utf8 = DecodeLegacyText(bytes);
  ASSERT_TRUE(IsValidUtf8(utf8));
  EXPECT_EQ(Utf8ToCp1252(utf8), bytes);
  // The C1 controls that Windows-1252 puts other characters on have no byte.
  EXPECT_EQ(Utf8ToCp1252("\xC2\x80\xC2\x81\xC2\x9F"), "?\x81?");
  EXPECT_EQ(Utf8ToCp1252("\xE4\xB8\xAD"), "?");  // no Windows-1252 form
}

TEST(Text, FloatTextsByTheirRules) {
  const double inf = std::numeric_limits<double>::infinity();
  const TFloatRules P = frPlain, B = frBlanksAround, C = frDecimalComma, F = frFiniteOnly, S = frSingleRange,
                    U = frUnderflowToZero;
  struct {
    const char* text;
    TFloatRules rules;
    bool ok;
    double value;
  } cases[] = {
      {"2.5", P, true, 2.5},         {"+2.5", P, true, 2.5},      {"-.5", P, true, -0.5},
      {"1.", P, true, 1},            {"1E-3", P, true, 0.001},     {"1e-310", P, true, 1e-310},
      {"", P, false, 0},             {"+", P, false, 0},           {".", P, false, 0},
      {"1e", P, false, 0},           {"1e+", P, false, 0},         {"0x10", P, false, 0},
      {"1x", P, false, 0},           {"+-1", P, false, 0},         {"++1", P, false, 0},
      {"--1", P, false, 0},          {"+-1", B | C | F, false, 0}, {" 1", P, false, 0},
      {"1 ", P, false, 0},           {" 1\t", B, true, 1},         {" \t ", B, false, 0},
      {"1,5", P, false, 0},          {"1,5", C, true, 1.5},        {"1,2,3", C, false, 0},
      {"1.2,3", C, false, 0},        {"inf", P, true, inf},        {"-Infinity", P, true, -inf},
      {"inf", F, false, 0},          {"NaN", F, false, 0},         {"1e400", P, false, 0},
      {"1e400", U, false, 0},        {"-123.4e307", U, false, 0},  {"1e-400", P, false, 0},
      {"1e-400", U, true, 0},        {"0.000e-999", U, true, 0},   {"123456e-330", U, true, 0},
      {"3.5e38", P, true, 3.5e38},   {"3.5e38", S, false, 0},      {"-3.5e38", S, false, 0},
      {"3.4e38", S, true, 3.4e38},   {" -2,5e1 ", B | C | F | S, true, -25},
      {"+inf", P, true, inf},        {"+INFINITY", F, false, 0},   {"+-inf", P, false, 0},
      {"infinit", P, false, 0},      {"nan(", P, false, 0},        {"nan(1 2)", P, false, 0},
  };
  for (const auto& c : cases) {
    // The value starts at -7 so the test can tell a refused text apart: it must leave the value
    // untouched, even when the text parsed partway.
    double v = -7.0;
    EXPECT_EQ(TryStrToFloat(c.text, v, c.rules), c.ok) << '"' << c.text << "\" rules " << c.rules;
    if (c.ok)
      EXPECT_EQ(v, c.value) << c.text;
    else
      EXPECT_EQ(v, -7.0) << c.text << ": a refused text leaves the value as it was";
  }
  double v = 0;
  // With the default rules a NaN text is accepted, while frFiniteOnly refuses it.
  ASSERT_TRUE(TryStrToFloat("nan", v));
  EXPECT_TRUE(std::isnan(v));
  // With frUnderflowToZero the underflow gives a zero that keeps its sign, so signbit tells it
  // from +0; an overflow such as 1e400 is still refused.
  ASSERT_TRUE(TryStrToFloat("-1e-400", v, frUnderflowToZero));
  EXPECT_TRUE(v == 0 && std::signbit(v));
}

// The decimal integers of the library's files: a sign (one), digits, nothing else.
TEST(Text, DecimalIntegerTexts) {
  struct {
    const char* text;
    int64_t min, max;
    bool ok;
    int64_t value;
  } cases[] = {
      {"42", INT64_MIN, INT64_MAX, true, 42},
      {"+42", INT64_MIN, INT64_MAX, true, 42},
      {"-0042", INT64_MIN, INT64_MAX, true, -42},
      {"-9223372036854775808", INT64_MIN, INT64_MAX, true, INT64_MIN},
      {"9223372036854775807", INT64_MIN, INT64_MAX, true, INT64_MAX},
      {"9223372036854775808", INT64_MIN, INT64_MAX, false, 0},
      {"2147483648", INT32_MIN, INT32_MAX, false, 0},
      {"-2147483648", INT32_MIN, INT32_MAX, true, INT32_MIN},
      {"+-1", INT64_MIN, INT64_MAX, false, 0},
      {"-+1", INT64_MIN, INT64_MAX, false, 0},
      {"", INT64_MIN, INT64_MAX, false, 0},
      {"-", INT64_MIN, INT64_MAX, false, 0},
      {" 1", INT64_MIN, INT64_MAX, false, 0},
      {"1 ", INT64_MIN, INT64_MAX, false, 0},
      {"0x10", INT64_MIN, INT64_MAX, false, 0},
      {"$10", INT64_MIN, INT64_MAX, false, 0},
      {"1.0", INT64_MIN, INT64_MAX, false, 0},
  };
  for (const auto& c : cases) {
    int64_t v = -7;
    EXPECT_EQ(TryStrToDecimal(c.text, v, c.min, c.max), c.ok) << '"' << c.text << '"';
    // Like TryStrToFloat, a refused text must leave the value at the -7 sentinel.
    EXPECT_EQ(v, c.ok ? c.value : -7) << c.text;
  }
  // The program's own integers keep their forms.
  int32_t i = 0;
  // TryStrToInt is looser than TryStrToDecimal: it accepts surrounding blanks and the $
  // hexadecimal prefix ($1F is 31).
  EXPECT_TRUE(TryStrToInt(" $1F ", i));
  EXPECT_EQ(i, 31);
  EXPECT_FALSE(TryStrToInt("+-1", i));
}

TEST(RandomGenerator, SameSeedSameSequenceAndRanges) {
  SetRandSeed(42);
  double a[5];
  for (double& x : a) x = Random();
  // Re-seeding with the same value must repeat the same sequence exactly.
  SetRandSeed(42);
  for (double x : a) EXPECT_EQ(Random(), x);
  int counts[7] = {};
  for (int i = 0; i < 70000; ++i) {
    int32_t r = Random(7);
    ASSERT_GE(r, 0);
    ASSERT_LT(r, 7);
    ++counts[r];
  }
  // Each of the 7 buckets expects 10000 of the 70000 draws; one standard deviation is about
  // sqrt(70000 * 1/7 * 6/7), roughly 93, so a tolerance of 500 is more than five of them.
  for (int c : counts) EXPECT_NEAR(c, 10000, 500);
  // A range of zero must give 0 and not fail.
  EXPECT_EQ(Random(0), 0);
  for (int i = 0; i < 1000; ++i) {
    double x = Random();
    ASSERT_GE(x, 0.0);
    ASSERT_LT(x, 1.0);
  }
  EXPECT_LT(SystemRandom(10), 10u);
}

TEST(Variants, ConversionsAndErrors) {
  EXPECT_EQ(Variant(int32_t(5)).AsString(), "5");
  EXPECT_DOUBLE_EQ(Variant("2.5").AsDouble(), 2.5);
  EXPECT_EQ(Variant(2.5).AsString(), "2.5");
  EXPECT_TRUE(Variant::Null().IsNull());
  EXPECT_EQ(VarToStr(Variant::Null()), "");
  EXPECT_THROW(Variant("x").AsDouble(), EVariantError);
  EXPECT_DOUBLE_EQ(Variant(" +2.5\t").AsDouble(), 2.5);
  EXPECT_THROW(Variant("+-2.5").AsDouble(), EVariantError);
  EXPECT_THROW(Variant::Null().AsDouble(), EVariantError);
  // Integer conversions round number texts and refuse what does not fit.
  EXPECT_EQ(Variant("42").AsInt64(), 42);
  // Number texts are converted to integers by rounding half to even, as Round does: 2.5 gives 2
  // and 3.5 gives 4. Values out of the int64 range throw.
  EXPECT_EQ(Variant("2.5").AsInt64(), 2);
  EXPECT_EQ(Variant(3.5).AsInt64(), 4);
  EXPECT_THROW(Variant("1e300").AsInt64(), EVariantError);
  EXPECT_THROW(Variant(std::numeric_limits<double>::infinity()).AsInt64(), EVariantError);
}
