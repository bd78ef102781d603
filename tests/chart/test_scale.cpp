// Axis scale: mapping, setter rules, tick walks and label texts, and the pixels drawn.
#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <clocale>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "chart/QYR_Scale.h"
#include "platform/Forms.h"
#include "platform/QtGraphics.h"
#include "tests/support/settings_guards.h"

using namespace qyr;

namespace {

// A scale drawn into a bitmap of its own size through the owner's path.
struct Fixture {
  std::unique_ptr<TScale> S;
  TBitmap Bmp{400, 400};
  std::vector<std::string> Labels;
  std::vector<double> LabelPos;
  std::vector<double> Reported;
  explicit Fixture(TScaleType type = TScaleType::sctXB) {
    S = std::make_unique<TScale>(nullptr);
    S->SetScaleType(type);
    S->SetTargetCanvas(Bmp.Canvas(), 0, 0);
    S->SetEmbedded(true);
    S->OnBeforeTickLabel = [this](TObject*, TScaleType, double v, std::string& t) {
      Labels.push_back(t);
      LabelPos.push_back(v);
    };
    S->OnScaleTickDrawn = [this](TObject*, TCanvas*, TScaleType, double v, int32_t, int32_t) { Reported.push_back(v); };
  }
  void Draw() {
    Labels.clear();
    LabelPos.clear();
    Reported.clear();
    S->ForcePaint();
  }
  TColor Px(int x, int y) const { return Bmp.Canvas()->Pixels(x, y); }
};

}  // namespace

TEST(Scale, MappingOfBothOrientations) {
  TScale s(nullptr);
  EXPECT_EQ(s.ValueToPixel(0), 20);
  EXPECT_EQ(s.ValueToPixel(100), 379);
  EXPECT_EQ(s.ValueToPixel(1e300), 2147483647);
  EXPECT_EQ(s.ValueToPixel(-1e300), -2147483647);
  EXPECT_EQ(s.ValueToPixel(std::nan("")), 0);
  EXPECT_NEAR(s.PixelToValue(s.ValueToPixel(37.3)), 37.3, 0.5 / s.ScaleFactor());
  s.SetScaleType(TScaleType::sctYL);
  s.SetHeight(300);
  EXPECT_EQ(s.ValueToPixel(0), 300 - 20 - 1);
  EXPECT_EQ(s.ValueToPixel(100), 20);
  s.SetHeight(40);  // no usable length
  EXPECT_EQ(s.ValueToPixel(0), 20);
  EXPECT_EQ(s.ValueToPixel(77), 20);
  EXPECT_EQ(s.PixelToValue(5), s.RangeLow());
}

TEST(Scale, SetterRules) {
  TScale s(nullptr);
  s.SetRangeHigh(0);  // equal to RangeLow
  EXPECT_EQ(s.RangeLow(), 1);
  EXPECT_EQ(s.RangeHigh(), 0);
  s.SetRangeLow(std::nan(""));
  s.SetRangeHigh(INFINITY);
  EXPECT_EQ(s.RangeLow(), 1);
  EXPECT_EQ(s.RangeHigh(), 0);
  // DecPlaces is clamped to -3..12; MinTicks keeps 0 and clamps every other value to 2..10.
  struct { int in, dec, mt; } cases[] = {{20, 12, 10}, {-5, -3, 2}, {1, 1, 2}, {0, 0, 0}, {15, 12, 10}, {7, 7, 7}};
  for (auto c : cases) {
    s.SetDecPlaces(c.in);
    s.SetMinTicks(c.in);
    EXPECT_EQ(s.DecPlaces(), c.dec) << c.in;
    EXPECT_EQ(s.MinTicks(), c.mt) << c.in;
  }
  s.SetMarginLeft(-4);
  EXPECT_EQ(s.MarginLeft(), 0);
  s.SetLabelType(TFigType::ftTime);
  EXPECT_EQ(s.DecPlaces(), 4);
}

TEST(Scale, LogarithmicRequestsAndAFlatMapping) {
  // Created at run time: the loading flag stays set, so 0..100 accepts Logarithmic, but
  // the mapping stays linear and so does the walk.
  Fixture f;
  f.S->SetLogarithmic(true);
  EXPECT_TRUE(f.S->Logarithmic());
  EXPECT_EQ(f.S->ValueToPixel(100), 379);
  EXPECT_EQ(f.S->ValueToPixel(50), 200);  // 199.5, halves to even
  f.Draw();  // must end
  EXPECT_EQ(f.Labels, (std::vector<std::string>{"0", "20", "40", "60", "80", "100"}));
  // After Loaded, a range with zero refuses the request.
  TScale s(nullptr);
  s.Loaded();
  s.SetLogarithmic(true);
  EXPECT_FALSE(s.Logarithmic());
  s.SetRangeLow(1);
  s.SetRangeHigh(1000);
  s.SetLogarithmic(true);
  EXPECT_TRUE(s.Logarithmic());
  EXPECT_EQ(s.ValueToPixel(1), 20);
  EXPECT_EQ(s.ValueToPixel(1000), 379);
  EXPECT_EQ(s.ValueToPixel(0), 0);
  EXPECT_EQ(s.ValueToPixel(std::nan("")), 0);
}

TEST(Scale, FormatScaleValue) {
  struct { int dec; double v; const char* text; } cases[] = {
      {-1, 2e5, " 2.0E+05"}, {-1, -1.5e-3, "-1.5E-03"}, {-1, 1e120, "********"}, {2, 0.5, "0.50"},
      {0, 20, "20"}, {3, -1.25, "-1.250"}};
  for (auto c : cases) {
    std::string t;
    FormatScaleValue(1, c.dec, t, c.v);
    EXPECT_EQ(t, c.text) << c.v;
  }
  EXPECT_EQ(ExtractUserTickText("A|B|C", 5), "C");
  EXPECT_EQ(ExtractUserTickText("A|B|C|", 5), "");
  EXPECT_EQ(ApplyScaleInscript("20", "$"), "$20");
  EXPECT_EQ(ApplyScaleInscript("20", "& m"), "20 m");
  EXPECT_EQ(ApplyScaleInscript("", "$"), "");
  EXPECT_EQ(FormatElapsedTime(1200, false), " 00:20:00");
  EXPECT_EQ(FormatElapsedTime(-3.5, true), "-00:00:03.500");
  EXPECT_EQ(FormatElapsedTime(1e30, false), "");
}

TEST(Scale, LabelTextsOfTheWalks) {
  struct Case {
    double lo, hi;
    int minTicks, dec;
    bool log;
    TFigType type;
    const char* user;
    const char* inscript;
    std::vector<std::string> labels;
  } cases[] = {
      {0, 100, 3, -2, false, TFigType::ftNum, "", "", {"0", "20", "40", "60", "80", "100"}},
      {0, 100, 3, -2, false, TFigType::ftNum, "", "$", {"$0", "$20", "$40", "$60", "$80", "$100"}},
      {0, 100, 3, -2, false, TFigType::ftNum, "", "& m", {"0 m", "20 m", "40 m", "60 m", "80 m", "100 m"}},
      {0, 100, 3, -2, false, TFigType::ftUserText, "A|B|C", "", {"A", "B", "C", "C", "C", "C"}},
      {0, 2, 3, 0, false, TFigType::ftNum, "", "", {"0", "1", "2"}},  // ticks every 0.5
      {0, 0.5, 3, -2, false, TFigType::ftNum, "", "", {"0.00", "0.10", "0.20", "0.30", "0.40", "0.50"}},
      {1, 1000, 3, -2, true, TFigType::ftNum, "", "", {"1", "10", "100", "1000"}},
      {1, 1000, 4, -2, true, TFigType::ftNum, "", "",
       {"1", "2", "5", "10", "20", "50", "100", "200", "500", "1000"}},
      {0.01, 100, 3, -2, true, TFigType::ftNum, "", "", {"0.01", "0.1", "1", "10", "100"}},
      {0.01, 100, 3, -3, true, TFigType::ftNum, "", "", {"-2", "-1", "0", "1", "2"}},
  };
  for (const auto& c : cases) {
    Fixture f;
    f.S->SetRangeLow(c.lo);
    f.S->SetRangeHigh(c.hi);
    f.S->SetMinTicks(c.minTicks);
    f.S->SetDecPlaces(c.dec);
    f.S->SetLabelType(c.type);
    f.S->SetUserTickText(c.user);
    f.S->SetScaleInscript(c.inscript);
    f.S->SetLogarithmic(c.log);
    f.Draw();
    std::vector<std::string> shown;
    for (const auto& t : f.Labels)
      if (!t.empty()) shown.push_back(t);
    EXPECT_EQ(shown, c.labels) << c.lo << ".." << c.hi << " " << c.minTicks << " " << c.dec;
  }
  Fixture f;
  f.S->SetRangeHigh(1e6);
  f.Draw();
  ASSERT_GE(f.Labels.size(), 2u);
  EXPECT_EQ(f.Labels[1], " 2.0E+05");
}

namespace {

// Every label of an axis has the decimal separator of the number settings, the zero of a
// wide axis and the trimmed logarithmic labels included, whatever the C library's locale.
void ExpectLabelsWithSeparator(char Sep) {
  SCOPED_TRACE(std::string("separator ") + Sep);
  const std::string sep(1, Sep);
  std::string t;
  FormatScaleValue(1, 3, t, -1.25);
  EXPECT_EQ(t, "-1" + sep + "250");
  FormatScaleValue(8, 1, t, 2.5);
  EXPECT_EQ(t, "     2" + sep + "5");
  FormatScaleValue(1, -1, t, 2e5);
  EXPECT_EQ(t, " 2" + sep + "0E+05");

  // A linear axis wider than 100000 with one decimal: its zero is written apart.
  Fixture lin;
  lin.S->SetRangeLow(-500000);
  lin.S->SetRangeHigh(500000);
  lin.S->SetDecPlaces(1);
  lin.Draw();
  ASSERT_GE(lin.Labels.size(), 3u);
  EXPECT_NE(std::find(lin.LabelPos.begin(), lin.LabelPos.end(), 0.0), lin.LabelPos.end());
  for (std::size_t i = 0; i < lin.Labels.size(); ++i)
    EXPECT_EQ(lin.Labels[i], std::to_string(std::llround(lin.LabelPos[i])) + sep + "0") << lin.LabelPos[i];

  // A logarithmic axis trims its zeros after either separator: ten stays ten.
  Fixture log;
  log.S->SetRangeLow(0.01);
  log.S->SetRangeHigh(100);
  log.S->SetDecPlaces(-2);
  log.S->SetLogarithmic(true);
  log.Draw();
  EXPECT_EQ(log.Labels, (std::vector<std::string>{"0" + sep + "01", "0" + sep + "1", "1", "10", "100"}));
}

}  // namespace

TEST(Scale, LabelsTakeTheSeparatorOfTheNumberSettings) {
  for (char sep : {',', '.'}) {
    qyrtest::SeparatorGuard guard(sep);
    ExpectLabelsWithSeparator(sep);
  }
}

// The C library's own number conventions (which a Qt program takes from the session) do
// not reach the labels.
TEST(Scale, LabelsDoNotFollowTheCLocale) {
  const qyrtest::CLocaleGuard locale({"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8"});
  if (!locale.Name()) GTEST_SKIP() << "no German or French locale is installed on this machine";
  ASSERT_EQ(std::localeconv()->decimal_point[0], ',') << locale.Name();
  for (char sep : {'.', ','}) {
    qyrtest::SeparatorGuard guard(sep);
    ExpectLabelsWithSeparator(sep);
  }
}

TEST(Scale, TinyTickIsReportedAsZero) {
  Fixture f;
  f.S->SetRangeLow(-1e-17);
  f.S->SetRangeHigh(1);
  f.Draw();
  ASSERT_FALSE(f.Labels.empty());
  EXPECT_EQ(f.Labels[0], "0.00");
  EXPECT_EQ(f.LabelPos[0], 0.0);
}

TEST(Scale, AutomaticDecimals) {
  struct { double span; const char* second; } cases[] = {{1, "0.10"}, {10, "1.0"}, {50, "10"}, {0.01, "0.0010"}, {0.5, "0.10"}};
  for (auto c : cases) {
    Fixture f;
    f.S->SetRangeHigh(c.span);
    f.S->SetMinTicks(5);
    f.Draw();
    ASSERT_GE(f.Labels.size(), 2u) << c.span;
    EXPECT_EQ(f.Labels[1], c.second) << c.span;
  }
}

TEST(Scale, ElapsedTimeLabels) {
  Fixture f;
  f.S->SetRangeHigh(3600);
  f.S->SetLabelType(TFigType::ftTime);
  f.Draw();
  EXPECT_EQ(f.Labels, (std::vector<std::string>{" 00:00:00", " 00:20:00", " 00:40:00", " 01:00:00"}));
}

TEST(Scale, PixelsOfAHorizontalScale) {
  Fixture f;
  f.S->SetTransparent(false);
  f.S->SetColorBackGnd(clWhite);
  f.S->SetFrameStyle(TFrameStyle::fsNone);
  f.Draw();
  const int base = 400 - 20 - 1;
  // Labelled ticks 7 pixels up, short ones 4, at the mapped positions.
  for (int x : {20, 92, 164, 235, 307, 379}) {
    EXPECT_EQ(f.Px(x, base - 6), clBlack) << x;
    EXPECT_EQ(f.Px(x, base - 7), clWhite) << x;
  }
  const int shortX = f.S->ValueToPixel(5);
  EXPECT_EQ(f.Px(shortX, base - 3), clBlack);
  EXPECT_EQ(f.Px(shortX, base - 4), clWhite);
  EXPECT_EQ(f.Px(200, base), clBlack);   // base line
  EXPECT_EQ(f.Px(19, base), clWhite);
  EXPECT_EQ(f.Px(380, base), clWhite);
  // Every recorded tick lies in the range in walk order.
  EXPECT_EQ(f.S->NumTicks(), 21);
  EXPECT_EQ(f.S->GetTickPos(0), 0);
  EXPECT_EQ(f.S->GetTickPos(f.S->NumTicks() + 1), 0);
}

TEST(Scale, TransparentVerticalIntoATarget) {
  TBitmap bmp(600, 600);
  bmp.Canvas()->Brush()->SetColor(clWhite);
  bmp.Canvas()->FillRect(Rect(0, 0, 600, 600));
  TScale s(nullptr);
  s.SetTransparent(true);
  s.SetScaleType(TScaleType::sctYR);
  s.SetTargetCanvas(bmp.Canvas(), 100, 50);
  s.SetEmbedded(true);
  s.ForcePaint();
  const int x = 100 + 400 - 20 - 1;
  EXPECT_EQ(bmp.Canvas()->Pixels(x, 20), clBlack);
  EXPECT_EQ(bmp.Canvas()->Pixels(x, 379), clBlack);
  EXPECT_EQ(bmp.Canvas()->Pixels(x, 19), clWhite);
  EXPECT_EQ(bmp.Canvas()->Pixels(x, 380), clWhite);
}

TEST(Scale, OpaqueIsCopiedWholeWithItsFrame) {
  TBitmap bmp(600, 600);
  bmp.Canvas()->Brush()->SetColor(clWhite);
  bmp.Canvas()->FillRect(Rect(0, 0, 600, 600));
  TScale s(nullptr);
  s.SetBounds(0, 0, 200, 80);
  s.SetTargetCanvas(bmp.Canvas(), 100, 50);
  s.SetEmbedded(true);
  s.ForcePaint();
  EXPECT_EQ(bmp.Canvas()->Pixels(100, 50), 0x808080);  // fsLowered: shadow top-left
  EXPECT_EQ(bmp.Canvas()->Pixels(299, 129), 0xFFFFFF);
  EXPECT_EQ(bmp.Canvas()->Pixels(150, 60), ColorToRGB(clBtnFace));
  EXPECT_EQ(bmp.Canvas()->Pixels(99, 49), clWhite);
  EXPECT_EQ(bmp.Canvas()->Pixels(300, 130), clWhite);
}

TEST(Scale, InvalidDateTimeRange) {
  Fixture f;
  f.S->SetLabelType(TFigType::ftDateTime);
  f.S->SetRangeLow(100);
  f.S->SetRangeHigh(50);
  f.Draw();
  EXPECT_TRUE(f.Labels.empty());
  EXPECT_EQ(f.S->NumTicks(), 0);
}

TEST(Scale, DateWalks) {
  Fixture f;
  f.S->SetLabelType(TFigType::ftDateTime);
  const double d0 = EncodeDate(2024, 3, 1);
  f.S->SetRangeLow(d0);
  f.S->SetRangeHigh(d0 + 1);
  f.S->SetMinTicks(4);
  f.S->SetShortTicks(false);
  f.Draw();
  std::vector<double> hours;
  for (double v : f.LabelPos) hours.push_back(std::round((v - d0) * 24 * 1000) / 1000);
  // time labels and date lines alternate; every 6 hours
  ASSERT_FALSE(f.Labels.empty());
  EXPECT_EQ(f.Labels[0], "00:00");
  EXPECT_EQ(f.Labels[1], "01-Mar-2024");
  std::vector<std::string> times;
  for (std::size_t i = 0; i < f.Labels.size(); ++i)
    if (f.Labels[i].find(':') != std::string::npos) times.push_back(f.Labels[i]);
  EXPECT_EQ(times, (std::vector<std::string>{"00:00", "06:00", "12:00", "18:00", "00:00"}));
  // Years: year 999 shows "999".
  Fixture y;
  y.S->SetLabelType(TFigType::ftDateTime);
  y.S->SetRangeLow(EncodeDate(990, 1, 1));
  y.S->SetRangeHigh(EncodeDate(1010, 1, 1));
  y.S->SetMinTicks(10);
  y.S->SetShortTicks(false);
  y.Draw();
  EXPECT_NE(std::find(y.Labels.begin(), y.Labels.end(), "999"), y.Labels.end());
  // Beyond 9999 the years walk ends at 31 December 9999.
  Fixture z;
  z.S->SetLabelType(TFigType::ftDateTime);
  z.S->SetRangeLow(2900000);
  z.S->SetRangeHigh(3000000);
  z.Draw();
  ASSERT_GT(z.S->NumTicks(), 0);
  EXPECT_LE(z.S->GetTickPos(z.S->NumTicks()), EncodeDate(9999, 12, 31));
}

TEST(Scale, WalksEndOnHugeAndTinySteps) {
  // Every recorded tick lies in the range (a first tick may lie 0.1 % of a step outside),
  // each after the one before: a step too small to move a double draws no run of equal
  // ticks.  0..1e308 with three intervals has the step 2e307 and four short ticks to a
  // step, so its ticks are the 21 multiples of 5e306; -1e308..1e308 has the step 5e307
  // with five short ticks to a step, and its ticks run to the far end although the
  // distance of its last tick from the first is no double.
  struct { double lo, hi; int ticks; double first, step; } cases[] = {
      {1e16, 1e16 + 4, -1, 0, 0}, {0, 1e308, 21, 0, 5e306}, {-1e308, 1e308, 21, -1e308, 1e307},
      {1, 1 + 1e-15, -1, 0, 0}};
  for (auto c : cases) {
    Fixture f;
    f.S->SetRangeLow(c.lo);
    f.S->SetRangeHigh(c.hi);
    f.Draw();
    EXPECT_LE(f.S->NumTicks(), 250);
    const double tol = (0.5 * c.hi - 0.5 * c.lo) * 2e-3;
    for (int k = 1; k <= f.S->NumTicks(); ++k) {
      const double v = f.S->GetTickPos(k);
      EXPECT_GE(v, c.lo - tol) << c.lo << ".." << c.hi << " tick " << k;
      EXPECT_LE(v, c.hi + tol) << c.lo << ".." << c.hi << " tick " << k;
      if (k > 1) {
        EXPECT_GT(v, f.S->GetTickPos(k - 1)) << c.lo << ".." << c.hi << " tick " << k;
      }
    }
    if (c.ticks < 0) continue;
    ASSERT_EQ(f.S->NumTicks(), c.ticks) << c.lo << ".." << c.hi;
    for (int k = 1; k <= c.ticks; ++k)
      EXPECT_NEAR(f.S->GetTickPos(k), std::fma(k - 1, c.step, c.first), c.step * 1e-12) << c.lo << ".." << c.hi << " tick " << k;
  }

  // The labels of the widest range stand at their own values: only the middle one is
  // zero, and exponents of three digits show as stars.
  Fixture f;
  f.S->SetRangeLow(-1e308);
  f.S->SetRangeHigh(1e308);
  f.Draw();
  const std::vector<double> at = {-1e308, -5e307, 0, 5e307, 1e308};
  ASSERT_EQ(f.LabelPos.size(), at.size());
  for (std::size_t i = 0; i < at.size(); ++i) {
    EXPECT_NEAR(f.LabelPos[i], at[i], 1e295) << i;
    EXPECT_EQ(f.Labels[i], at[i] == 0 ? "0.0" : "********") << i;
  }
}

TEST(Scale, RandomRangesKeepTicksInOrderAndInRange) {
  SetRandSeed(7);
  for (int i = 0; i < 200; ++i) {
    Fixture f(i % 2 ? TScaleType::sctXB : TScaleType::sctYL);
    bool log = i % 3 == 0;
    double a = log ? std::pow(10.0, Random() * 6 - 3) : (Random() - 0.5) * std::pow(10.0, Random() * 8 - 4);
    double b = log ? std::pow(10.0, Random() * 6 - 3) : (Random() - 0.5) * std::pow(10.0, Random() * 8 - 4);
    if (a == b) continue;
    f.S->SetRangeLow(a);
    f.S->SetRangeHigh(b);
    f.S->SetShortTicks(false);
    f.S->SetMinTicks(2 + i % 9);
    if (log) f.S->SetLogarithmic(true);
    f.Draw();
    const double lo = std::min(a, b), hi = std::max(a, b), tol = (hi - lo) * 1e-3;  // a first tick may lie 0.1 % of a step outside
    EXPECT_LE(f.S->NumTicks(), 250);
    for (int k = 1; k <= f.S->NumTicks(); ++k) {
      double v = f.S->GetTickPos(k);
      EXPECT_GE(v, lo - tol) << a << ".." << b;
      EXPECT_LE(v, hi + tol) << a << ".." << b;
      // Logarithmic walks over a decade or more go upwards, the others from RangeLow to
      // RangeHigh.
      const bool upwards = log && std::fabs(std::log10(b / a)) >= 1;
      if (k > 1) {
        EXPECT_GE((v - f.S->GetTickPos(k - 1)) * (upwards ? 1 : b - a), 0) << a << ".." << b << " " << k;
      }
    }
    double v = lo + (hi - lo) * Random();
    double back = f.S->PixelToValue(f.S->ValueToPixel(v));
    EXPECT_NEAR(f.S->ValueToPixel(back), f.S->ValueToPixel(v), 0.5);
  }
}

namespace {

// The dark pixels of a rectangle of a white bitmap: leftmost, rightmost, top and bottom.
struct Ink {
  int Left = 1 << 30, Right = -1, Top = 1 << 30, Bottom = -1;
};
Ink FindInk(const TBitmap& bmp, int x0, int y0, int x1, int y1) {
  Ink r;
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x)
      if (bmp.Canvas()->Pixels(x, y) != clWhite) {
        r.Left = std::min(r.Left, x);
        r.Right = std::max(r.Right, x);
        r.Top = std::min(r.Top, y);
        r.Bottom = std::max(r.Bottom, y);
      }
  return r;
}

}  // namespace

TEST(Scale, HorizontalLabelsStayInsideAndAboveTheTicks) {
  Fixture f;
  f.S->SetBounds(0, 0, 400, 100);
  f.S->SetColorBackGnd(clWhite);
  f.S->SetFrameStyle(TFrameStyle::fsNone);
  f.S->SetMarginLeft(3);
  f.S->SetMarginRight(4);  // last tick at Width - 5
  f.S->SetScaleInscript("&~~~~~~");
  f.Draw();
  const int base = 100 - 20 - 1;
  const int h = f.Bmp.Canvas()->TextHeight("0~~~~~~");
  EXPECT_EQ(f.S->ValueToPixel(0), 3);
  EXPECT_EQ(f.S->ValueToPixel(100), 395);
  const Ink ink = FindInk(f.Bmp, 0, 0, 399, base - 8);
  EXPECT_GE(ink.Left, 2);
  EXPECT_LE(ink.Left, 4);
  EXPECT_LE(ink.Right, 398);  // the text cell ends at Width - 2
  EXPECT_GE(ink.Right, 394);
  EXPECT_GE(ink.Top, base - h - 7);
  EXPECT_LT(ink.Bottom, base - 7);
}

TEST(Scale, CaptionAnchoredAtTheRightEnd) {
  Fixture f;
  f.S->SetBounds(0, 0, 400, 100);
  f.S->SetColorBackGnd(clWhite);
  f.S->SetFrameStyle(TFrameStyle::fsNone);
  f.S->SetLabelType(TFigType::ftNoFigs);
  f.S->SetShowBaseLine(false);
  f.S->SetScaleType(TScaleType::sctXT);  // ticks point down from the base line at y = 20
  f.S->SetCaption("HH");
  f.S->SetCaptionAnchor(TScaleUnitAnchor::uaSclBotRgt);
  f.S->SetCaptionAlignment(TAlignment::taRightJustify);
  f.S->SetCaptionPosX(-10);
  f.S->SetCaptionPosY(30);
  f.Draw();
  const int end = 400 - 20 - 10;  // Width - MarginRight + CaptionPosX
  const Ink ink = FindInk(f.Bmp, 0, 20 + 30, 399, 99);
  EXPECT_LT(ink.Right, end);
  EXPECT_GE(ink.Right, end - 3);
  EXPECT_GT(ink.Left, end - f.Bmp.Canvas()->TextWidth("HH") - 1);
}

TEST(Scale, TickLengthsOfVerticalScales) {
  struct { bool log; int shortLen; } cases[] = {{false, 4}, {true, 6}};
  for (auto c : cases) {
    Fixture f(TScaleType::sctYL);
    f.S->SetColorBackGnd(clWhite);
    f.S->SetFrameStyle(TFrameStyle::fsNone);
    f.S->SetLabelType(TFigType::ftNoFigs);
    f.S->SetRangeLow(c.log ? 1 : 0);
    f.S->SetRangeHigh(c.log ? 100 : 100);
    f.S->SetMinTicks(c.log ? 5 : 3);
    f.S->SetLogarithmic(c.log);
    f.Draw();
    const int y = f.S->ValueToPixel(c.log ? 3 : 5);  // a short tick
    EXPECT_EQ(f.Px(20 + c.shortLen - 1, y), clBlack) << c.log;
    EXPECT_EQ(f.Px(20 + c.shortLen, y), clWhite) << c.log;
    const int yl = f.S->ValueToPixel(c.log ? 10 : 20);  // a labelled tick
    EXPECT_EQ(f.Px(25, yl), clBlack) << c.log;
    EXPECT_EQ(f.Px(26, yl), clWhite) << c.log;
  }
}

TEST(Scale, WindowReleasesPaintingButEmbeddedScalesStaySuppressed) {
  TForm form(nullptr);
  form.SetBounds(0, 0, 500, 500);
  auto* s = new TScale(&form);
  s->SetParent(&form);
  EXPECT_TRUE(s->SuppressPaint());
  form.Show();
  EXPECT_FALSE(s->SuppressPaint());
  s->SetColorBackGnd(clWhite);
  EXPECT_EQ(FromQRgb(s->BackingImage().pixel(200, 379)), clBlack);  // the base line
  // An invisible embedded scale never draws, not even through ForcePaint.
  TBitmap bmp(400, 400);
  bmp.Canvas()->Brush()->SetColor(clWhite);
  bmp.Canvas()->FillRect(Rect(0, 0, 400, 400));
  TScale e(nullptr);
  e.SetEmbedded(true);
  e.SetTargetCanvas(bmp.Canvas(), 0, 0);
  e.SetVisible(false);
  e.ForcePaint();
  EXPECT_TRUE(e.SuppressPaint());
  EXPECT_EQ(bmp.Canvas()->Pixels(200, 379), clWhite);
  e.SetVisible(true);
  e.ForcePaint();
  EXPECT_EQ(bmp.Canvas()->Pixels(200, 379), clBlack);
}

TEST(Scale, DayAndMonthTicksFallOnCalendarDates) {
  struct Case {
    double lo, hi;
    int minTicks;
    std::vector<double> ticks;
    std::vector<std::string> labels;
  } cases[] = {
      {EncodeDate(2024, 3, 1), EncodeDate(2024, 3, 15), 3,
       {EncodeDate(2024, 3, 1), EncodeDate(2024, 3, 4), EncodeDate(2024, 3, 7), EncodeDate(2024, 3, 10),
        EncodeDate(2024, 3, 13)},
       {"01-Mar-2024", "04-Mar-2024", "07-Mar-2024", "10-Mar-2024", "13-Mar-2024"}},
      {EncodeDate(2024, 1, 15), EncodeDate(2024, 12, 31), 4,
       {EncodeDate(2024, 3, 1), EncodeDate(2024, 5, 1), EncodeDate(2024, 7, 1), EncodeDate(2024, 9, 1),
        EncodeDate(2024, 11, 1)},
       {"Mar-2024", "May-2024", "Jul-2024", "Sep-2024", "Nov-2024"}},
      {EncodeDate(2001, 6, 1), EncodeDate(2041, 6, 1), 4,
       {EncodeDate(2010, 1, 1), EncodeDate(2020, 1, 1), EncodeDate(2030, 1, 1), EncodeDate(2040, 1, 1)},
       {"2010", "2020", "2030", "2040"}},
  };
  for (const auto& c : cases) {
    Fixture f;
    f.S->SetLabelType(TFigType::ftDateTime);
    f.S->SetRangeLow(c.lo);
    f.S->SetRangeHigh(c.hi);
    f.S->SetMinTicks(c.minTicks);
    f.S->SetShortTicks(false);
    f.Draw();
    EXPECT_EQ(f.LabelPos, c.ticks) << c.labels[0];
    EXPECT_EQ(f.Labels, c.labels);
  }
  // Without a year part a month tick shows the month alone.
  Fixture f;
  f.S->SetLabelType(TFigType::ftDateTime);
  f.S->DateFormat()->SetYearLength(TYearLength::ylNone);
  f.S->SetRangeLow(EncodeDate(2024, 1, 15));
  f.S->SetRangeHigh(EncodeDate(2024, 12, 31));
  f.S->SetMinTicks(4);
  f.S->SetShortTicks(false);
  f.Draw();
  ASSERT_FALSE(f.Labels.empty());
  EXPECT_EQ(f.Labels[0], "Mar");
}
