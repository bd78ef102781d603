// Where an axis draws its ticks and labels at the limits: labels wider than the margin
// beside a vertical axis stay whole inside the control, the last label of a horizontal
// axis ends 2 pixels before the right edge as drawn at every pixel ratio, and ticks stand
// where their values are on ranges whose span is no double (the chart's and the colour
// scale's mapping too).
#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "chart/QYR_ColorScale.h"
#include "chart/QYR_Scale.h"
#include "chart/QYR_vexa.h"
#include "platform/Forms.h"
#include "platform/QtGraphics.h"
#include "platform/SysUtils.h"

using namespace qyr;

namespace {

// The device pixels of a picture other than Background in the rectangle of units
// [X0, X1) x [Y0, Y1): the leftmost and rightmost column.
struct TTextInk {
  int Left = 1 << 30, Right = -1;
  bool Any() const { return Right >= 0; }
  int Width() const { return Right - Left + 1; }
};
TTextInk TextInkIn(const QImage& Im, double R, int X0, int Y0, int X1, int Y1, QRgb Background = 0xFFFFFF) {
  TTextInk ink;
  const int y0 = std::max(0, static_cast<int>(Y0 * R)), y1 = std::min(Im.height(), static_cast<int>(std::ceil(Y1 * R)));
  const int x0 = std::max(0, static_cast<int>(X0 * R)), x1 = std::min(Im.width(), static_cast<int>(std::ceil(X1 * R)));
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x)
      if ((Im.pixel(x, y) & 0xFFFFFF) != Background) {
        ink.Left = std::min(ink.Left, x);
        ink.Right = std::max(ink.Right, x);
      }
  return ink;
}

// The ink of Text drawn alone in Font at a pixel ratio R on Background (its whole width).
TTextInk FreeTextInk(const TFont* Font, double R, const std::string& Text, TColor Background = clWhite) {
  TBitmap bmp(400, 40, R);
  TCanvas* c = bmp.Canvas();
  c->Brush()->SetColor(Background);
  c->FillRect(Rect(0, 0, 400, 40));
  c->Font()->Assign(Font);
  c->Brush()->SetStyle(TBrushStyle::bsClear);
  c->TextOut(20, 5, Text);
  return TextInkIn(bmp.Image(), R, 0, 0, 400, 40, ColorToRGB(Background) & 0xFFFFFF);
}

// A transparent scale of W x H units drawn into a white picture of R pixels per unit at
// (Left, 0): only its labels show (ticks and base line white), in black.  Each label's
// value and text are recorded; Relabel (when set) replaces a label's text.
struct TScaleLabels {
  TBitmap Bmp;
  std::unique_ptr<TScale> S = std::make_unique<TScale>(nullptr);
  std::vector<double> At;
  std::vector<std::string> Texts;
  std::function<std::string(double V, const std::string& T)> Relabel;

  TScaleLabels(TScaleType Type, int W, int H, double R, int Left = 0) : Bmp(Left + W, H, R) {
    S->SetScaleType(Type);
    S->SetBounds(0, 0, W, H);
    S->SetTargetCanvas(Bmp.Canvas(), Left, 0);
    S->SetEmbedded(true);
    S->SetTransparent(true);
    S->SetShowBaseLine(false);
    S->SetColorScale(clWhite);
    S->OnBeforeTickLabel = [this](TObject*, TScaleType, double v, std::string& t) {
      if (Relabel) t = Relabel(v, t);
      if (t.empty()) return;
      At.push_back(v);
      Texts.push_back(t);
    };
  }
  void Draw() {
    At.clear();
    Texts.clear();
    S->ForcePaint();
  }
};

// A chart of W x H units on a form on the screen.
struct TLabelsChart {
  TForm Form{nullptr};
  TVexa* Chart = new TVexa(&Form);
  TLabelsChart(int W, int H) {
    Form.SetBounds(10, 10, 400, 300);
    Chart->SetParent(&Form);
    Chart->SetBounds(0, 0, W, H);
    Form.Show();
  }
};

}  // namespace

// A vertical axis whose labels are wider than the room beside its base line: each label is
// drawn whole, at least 2 units inside the control's edge (the minus signs of negative
// values and the first letters of month names show).  Labels right of the axis that do not
// fit between the base line and the edge even so keep their beginning right of the base
// line (a chart's area lies left of it).
TEST(ScaleLabels, VerticalLabelsWiderThanTheMarginStayWholeInsideTheControl) {
  struct TCase {
    const char* Name;
    TScaleType Type;
    TFigType Kind;
    double Lo, Hi;
    int Room;  // from the base line to the edge the labels face
    int Left;  // where the control stands on the picture
    std::string First;
  } cases[] = {
      {"numbers left of the axis", TScaleType::sctYR, TFigType::ftNum, -5e6, -4e6, 30, 0, "-5.0E+06"},
      {"months left of the axis", TScaleType::sctYR, TFigType::ftDateTime, EncodeDate(2026, 3, 10),
       EncodeDate(2026, 7, 20), 30, 0, "Apr-2026"},
      {"numbers into a target at an offset", TScaleType::sctYR, TFigType::ftNum, -5e6, -4e6, 30, 60, "-5.0E+06"},
      {"numbers right of the axis", TScaleType::sctYL, TFigType::ftNum, -5e6, -4e6, 50, 0, "-5.0E+06"},
      {"numbers right of the axis, no room", TScaleType::sctYL, TFigType::ftNum, -5e6, -4e6, 20, 0, "-5.0E+06"},
  };
  const int W = 120, H = 300;
  for (double r : {1.0, 1.25, 2.0})
    for (const TCase& c : cases) {
      SCOPED_TRACE(testing::Message() << c.Name << " at " << r);
      TScaleLabels f(c.Type, W, H, r, c.Left);
      const bool left = c.Type == TScaleType::sctYR;
      if (left)
        f.S->SetMarginRight(W - c.Room - 1);
      else
        f.S->SetMarginLeft(W - c.Room);
      const int base = c.Left + (left ? c.Room : W - c.Room);
      f.S->SetRangeLow(c.Lo);
      f.S->SetRangeHigh(c.Hi);
      f.S->SetLabelType(c.Kind);
      f.Draw();
      ASSERT_GE(f.Texts.size(), 2u);
      EXPECT_EQ(f.Texts.front(), c.First);
      const int h = f.Bmp.Canvas()->TextHeight("0");
      for (size_t i = 0; i < f.Texts.size(); ++i) {
        const int p = f.S->ValueToPixel(f.At[i]);
        const TTextInk ink = TextInkIn(f.Bmp.Image(), r, 0, p - h, c.Left + W + 10, p + h);
        const TTextInk whole = FreeTextInk(f.S->Font(), r, f.Texts[i]);
        ASSERT_TRUE(ink.Any()) << f.Texts[i];
        if (!left && whole.Width() / r > c.Room - 4) {
          // Too wide for its side: it begins 2 units right of the base line.
          EXPECT_NEAR(ink.Left / r, base + 2, 1) << f.Texts[i];
          continue;
        }
        // All of it: as wide as the text drawn alone (a pixel more or less where the
        // text falls elsewhere on a pixel at a fractional ratio).
        EXPECT_NEAR(ink.Width(), whole.Width(), r == std::floor(r) ? 0 : 1) << f.Texts[i];
        // Inside the control (a text starting 2 units in: its first glyph may reach further
        // left), ending 2 units before the right edge.
        EXPECT_GE(ink.Left / r, c.Left) << f.Texts[i];
        EXPECT_LE(std::floor(ink.Right / r), c.Left + W - 3) << f.Texts[i];
      }
    }
}

// The chart's left axis with values of seven digits below zero, its labels wider than the
// room left of the ticks: they begin 2 units inside the control, whole, left of the chart
// area.
TEST(ScaleLabels, ChartShowsNegativeSevenDigitValuesWhole) {
  TLabelsChart shown(300, 220);
  TVexa* v = shown.Chart;
  TScalePropsVert* py = v->GetScalePropsY(1);
  py->SetColorScale(v->WindColor());  // ticks and base line unseen: the labels only
  const TTextInk sample = FreeTextInk(py->Font(), 1.0, "-5.0E+06", v->WindColor());
  const int margin = sample.Width() + 6;  // the labels' widths and 2 units fit; their gap does not
  v->SetMarginLeft(margin);
  std::vector<std::pair<double, std::string>> labels;
  v->OnBeforeTickLabel = [&](TObject*, TScaleType t, double at, std::string& s) {
    if (t == TScaleType::sctYR) labels.emplace_back(at, s);
  };
  v->SetRange(1, 0, -5e6, 10, -4e6);
  labels.clear();
  v->Repaint();
  ASSERT_GE(labels.size(), 2u);
  const TBitmap* whole = v->WholeBitmap();
  ASSERT_EQ(whole->PixelRatio(), 1.0);
  const QRgb window = ColorToRGB(v->WindColor()) & 0xFFFFFF;
  const int h = whole->Canvas()->TextHeight("0");
  for (const auto& [at, text] : labels) {
    EXPECT_EQ(text.front(), '-') << text;
    const int p = v->ScaleY(1)->ValueToPixel(at);
    // The label's cell, centred on its tick (the X axis's labels begin below it).
    const TTextInk ink = TextInkIn(whole->Image(), 1.0, 0, p - h / 2, margin, p - h / 2 + h, window);
    const TTextInk free = FreeTextInk(py->Font(), 1.0, text, v->WindColor());
    EXPECT_EQ(ink.Left, 2 + free.Left - 20) << text;  // the text starts at x = 2
    EXPECT_EQ(ink.Width(), free.Width()) << text;
  }
}

// The last label of a horizontal axis whose last tick stands 4 units from the right edge
// ends 2 units before the edge as it is drawn, at every pixel ratio: texts of an odd width,
// texts whose glyphs are drawn wider than their advance, in two fonts.
TEST(ScaleLabels, LastHorizontalLabelEndsTwoUnitsBeforeTheEdgeAsDrawn) {
  const int W = 300, H = 60;
  for (double r : {1.0, 1.1, 1.25, 1.5, 1.75, 2.0, 2.5, 3.0})
    for (bool serif : {false, true})
      for (const char* text : {"1.0", "10", "WWW", "May-2026", "-5.0E+06", "Wolf"}) {
        SCOPED_TRACE(testing::Message() << text << " at " << r << (serif ? " serif bold" : ""));
        TScaleLabels f(TScaleType::sctXB, W, H, r);
        if (serif) {
          f.S->Font()->SetName("Times New Roman");
          f.S->Font()->SetSize(11);
          f.S->Font()->SetStyle(TFontStyles{TFontStyle::fsBold});
        }
        f.S->SetMarginLeft(20);
        f.S->SetMarginRight(4);  // the last tick at W - 5
        f.S->SetRangeLow(0);
        f.S->SetRangeHigh(100);
        f.Relabel = [&](double v, const std::string&) { return v == 100 ? std::string(text) : std::string(); };
        f.Draw();
        ASSERT_EQ(f.Texts.size(), 1u);
        ASSERT_EQ(f.S->ValueToPixel(100), W - 5);
        const TTextInk ink = TextInkIn(f.Bmp.Image(), r, 0, 0, W, H);
        const TTextInk whole = FreeTextInk(f.S->Font(), r, text);
        ASSERT_TRUE(ink.Any());
        EXPECT_NEAR(ink.Width(), whole.Width(), r == std::floor(r) ? 0 : 1);
        // Its last pixel lies in unit W - 3 or before, and the label stands against the
        // edge (no further than its own text cell needs).
        const int lastUnit = static_cast<int>(std::floor(ink.Right / r + 1e-9));
        EXPECT_LE(lastUnit, W - 3);
        EXPECT_GE(lastUnit, W - 6);
      }
}

// Ranges whose span (High - Low) is no double: every tick is drawn where its value lies,
// on horizontal and vertical axes in both directions.
TEST(ScaleLabels, TicksStandWhereTheirValuesAreOnTheWidestRanges) {
  struct TRange {
    double Lo, Hi;
  } ranges[] = {{-1e308, 1e308}, {1e308, -1e308}, {-DBL_MAX, DBL_MAX}, {-1.7e308, 1e300}, {-5e307, 1.5e308}};
  for (TScaleType type : {TScaleType::sctXB, TScaleType::sctYL})
    for (const TRange& g : ranges) {
      SCOPED_TRACE(testing::Message() << g.Lo << ".." << g.Hi << (type == TScaleType::sctXB ? " across" : " up"));
      TScaleLabels f(type, 300, 300, 1.0);
      f.S->SetColorScale(clBlack);
      f.S->SetShortTicks(false);
      f.S->SetRangeLow(g.Lo);
      f.S->SetRangeHigh(g.Hi);
      f.Draw();
      ASSERT_GE(f.S->NumTicks(), 3);
      const bool hor = type == TScaleType::sctXB;
      // The axis runs from RangeLow at its first pixel to RangeHigh at its last: 20 .. 279
      // across, 279 .. 20 upwards.
      const double from = hor ? 20 : 279, to = hor ? 279 : 20;
      const int base = hor ? 300 - 20 - 1 : 20;
      int before = -1;
      for (int k = 1; k <= f.S->NumTicks(); ++k) {
        const double v = f.S->GetTickPos(k);
        const double share = (0.5 * v - 0.5 * g.Lo) / (0.5 * g.Hi - 0.5 * g.Lo);
        const int expected = static_cast<int>(std::lround(from + share * (to - from)));
        const int p = f.S->ValueToPixel(v);
        EXPECT_NEAR(p, expected, 1) << "tick " << k << " at " << v;
        EXPECT_NE(p, before) << "tick " << k;
        before = p;
        // The tick itself, a unit away from the base line.
        const TColor c = hor ? f.Bmp.Canvas()->Pixels(p, base - 2) : f.Bmp.Canvas()->Pixels(base + 2, p);
        EXPECT_EQ(c, clBlack) << "tick " << k << " at pixel " << p;
      }
    }
}

// The chart maps data over those ranges, and a colour scale spreads its palette over them.
TEST(ScaleLabels, ChartAndColourScaleMapTheWidestRanges) {
  TLabelsChart shown(280, 200);
  TVexa* v = shown.Chart;
  v->SetRange(1, -1e308, -DBL_MAX, 1e308, DBL_MAX);
  // Chart area 50..260 across, 160..20 upwards.
  int x = 0, y = 0;
  for (double f : {-1.0, -0.5, 0.0, 0.5, 1.0}) {
    v->WorldToPixel(1, f * 1e308, f * DBL_MAX, x, y);
    EXPECT_EQ(x, std::nearbyint(155 + f * 105)) << f;
    EXPECT_EQ(y, std::nearbyint(90 - f * 70)) << f;
  }
  // The axes' ticks follow: the middle one (zero) at the middle of the area.
  const TScale* sx = v->ScaleX(1);
  EXPECT_EQ(sx->ValueToPixel(0), 155);
  EXPECT_EQ(sx->ValueToPixel(-1e308), 50);
  EXPECT_EQ(sx->ValueToPixel(1e308), 260);

  auto* cs = new TColorScale(&shown.Form);
  cs->SetParent(&shown.Form);
  cs->SetBounds(0, 210, 300, 75);
  cs->ColorArray()->SetSize(200);
  for (int i = 1; i <= 200; ++i) cs->ColorArray()->SetColorElem(i, RGB(static_cast<uint8_t>(i), 0, 0));
  cs->CrossHair()->SetCrossHMode(TCrossHMode::chOff);
  cs->SetScaleRangeLow(-DBL_MAX);
  cs->SetScaleRangeHigh(DBL_MAX);
  cs->SetColorLow(-1e308);
  cs->SetColorHigh(1e308);
  cs->Repaint();
  const TScale* s = cs->Scale();
  const int lo = s->MarginLeft(), hi = s->Width() - s->MarginRight() - 1;
  const int a = s->ValueToPixel(-1e308), b = s->ValueToPixel(1e308);
  EXPECT_NEAR(a, lo + (hi - lo) * (0.5 - 0.5e308 / DBL_MAX), 1);
  EXPECT_NEAR(b, lo + (hi - lo) * (0.5 + 0.5e308 / DBL_MAX), 1);
  // The palette from its first colour to its last between them.
  const int row = 20;
  const QImage& im = cs->BackingImage();
  for (int col = a; col <= b; ++col) {
    const double q = std::nearbyint((col - a) / static_cast<double>(b - a) * 200.0);
    const auto idx = static_cast<uint8_t>(std::clamp(q, 1.0, 200.0));
    ASSERT_EQ(FromQRgb(im.pixel(col, row)), RGB(idx, 0, 0)) << col;
  }
}
