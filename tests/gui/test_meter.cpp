#include <gtest/gtest.h>

#include <QImage>
#include <QTest>
#include <QWidget>

#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "gui/QYR_Meter.h"
#include "platform/Forms.h"
#include "platform/QtGraphics.h"
#include "tests/support/ink.h"
#include "tests/support/test_files.h"

using namespace qyr;

namespace {

constexpr TMeterLayout kLayouts[] = {TMeterLayout::mlCirc90,  TMeterLayout::mlCirc120, TMeterLayout::mlCirc180,
                                     TMeterLayout::mlCirc270, TMeterLayout::mlCirc300, TMeterLayout::mlCirc360};

struct MeterFixture : testing::Test {
  void SetUp() override {
    form = new TForm(nullptr);
    form->SetBounds(50, 50, 400, 300);
    meter = new TMeter(form);
    meter->SetName("meter");
    meter->SetParent(form);
    form->Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form->Widget()));
  }
  void TearDown() override { delete form; }
  TColor At(int x, int y) {
    meter->Repaint();
    return FromQRgb(meter->BackingImage().pixel(x, y));
  }
  TForm* form = nullptr;
  TMeter* meter = nullptr;
};

}  // namespace

TEST_F(MeterFixture, LayoutGeometryOnTheDefaultSize) {
  EXPECT_EQ(meter->Width(), 297);
  EXPECT_EQ(meter->Height(), 209);
  // mlCirc90: min(209 - 10 - 8 - 16, (297 / 2 - 18) * 1.414), pivot near the bottom.
  EXPECT_DOUBLE_EQ(meter->ScaleRadius(), 175);
  EXPECT_EQ(meter->OriginX(), 148);
  EXPECT_EQ(meter->OriginY(), 191);
  meter->SetMeterLayout(TMeterLayout::mlCirc180);
  EXPECT_DOUBLE_EQ(meter->ScaleRadius(), 130);
  EXPECT_EQ(meter->OriginX(), 148);
  EXPECT_EQ(meter->OriginY(), 191);
  meter->SetMeterLayout(TMeterLayout::mlCirc360);
  EXPECT_DOUBLE_EQ(meter->ScaleRadius(), 87.5);
  EXPECT_EQ(meter->OriginY(), 104);  // Round(103.5) goes to the even neighbour
  meter->SetMeterLayout(TMeterLayout::mlCirc270);
  EXPECT_DOUBLE_EQ(meter->ScaleRadius(), std::min(130.0, 175 / 1.7071));
  meter->SetMeterLayout(TMeterLayout::mlCirc120);
  EXPECT_DOUBLE_EQ(meter->ScaleRadius(), std::min(175.0, (148.5 - 18) * 1.1547));
  // Rims change the geometry only with the next layout or size change.
  meter->SetRimTop(30);
  EXPECT_DOUBLE_EQ(meter->ScaleRadius(), std::min(175.0, (148.5 - 18) * 1.1547));
  meter->SetBounds(0, 0, 297, 209);
  EXPECT_DOUBLE_EQ(meter->ScaleRadius(), std::min(209.0 - 10 - 30 - 16, (148.5 - 18) * 1.1547));
  meter->SetMeterLayout(TMeterLayout::mlCirc90);
  EXPECT_DOUBLE_EQ(meter->ScaleRadius(), 209 - 10 - 30 - 16);
}

TEST_F(MeterFixture, PixelAndValueConversionsAgreeOnEveryLayout) {
  for (bool logarithmic : {false, true}) {
    meter->SetMeterMaxValue(logarithmic ? 1000 : 50);
    meter->SetMeterMinValue(logarithmic ? 1 : -20);
    meter->SetLogarithmic(logarithmic);
    ASSERT_EQ(meter->Logarithmic(), logarithmic);
    for (TMeterLayout layout : kLayouts) {
      meter->SetMeterLayout(layout);
      const double A = meter->MeterAngle();
      // One pixel at the scale radius, as a fraction of the scale.
      const double onePixel = 1.0 / meter->ScaleRadius() / (A * M_PI / 180);
      for (double f = 0.02; f < 0.99; f += 0.06) {
        const double lo = meter->MeterMinValue(), hi = meter->MeterMaxValue();
        const double v = logarithmic ? lo * std::pow(hi / lo, f) : lo + f * (hi - lo);
        int32_t x = 0, y = 0;
        meter->ConvertToPixelCoords(v, 100, x, y);
        double back = -1;
        ASSERT_TRUE(meter->ConvertPixelToValue(x, y, back)) << static_cast<int>(layout) << " " << f;
        const double fBack = logarithmic ? std::log(back / lo) / std::log(hi / lo) : (back - lo) / (hi - lo);
        EXPECT_NEAR(fBack, f, onePixel) << static_cast<int>(layout) << " " << f;
      }
    }
  }
  // Straight above the pivot: the middle of the scale; below it on a 90-degree meter:
  // outside.
  meter->SetLogarithmic(false);
  meter->SetMeterMinValue(-20);
  meter->SetMeterMaxValue(50);
  meter->SetMeterLayout(TMeterLayout::mlCirc90);
  double v = -1;
  EXPECT_TRUE(meter->ConvertPixelToValue(meter->OriginX(), meter->OriginY() - 50, v));
  EXPECT_DOUBLE_EQ(v, -20 + 0.5 * 70);
  EXPECT_FALSE(meter->ConvertPixelToValue(meter->OriginX(), meter->OriginY() + 10, v));
  EXPECT_EQ(v, 0);
  // The dial angle runs clockwise from six o'clock.
  EXPECT_DOUBLE_EQ(meter->CalcNeedleAngle(-20), 135);
  EXPECT_DOUBLE_EQ(meter->CalcNeedleAngle(50), 225);
  EXPECT_DOUBLE_EQ(meter->CalcNeedleAngle(1e9), 225);
}

TEST(MeterCalcM, DecimalsOfTheLabels) {
  struct Case { int32_t dp; double a, b; int32_t want; } cases[] = {
      {3, 0, 1, 3},       {0, 0, 1, 0},        {-2, 0, 50, 0},      {-2, 0, 1, 2},
      {-2, 0, 100, 0},    {-2, 0, 99, 0},      {-2, 0, 10, 1},      {-2, 0, 0.01, 4},
      {-2, 0, 1e6, -1},   {-2, 5, 5, -1},      {-2, 0, 0.0001, -1}, {-2, 3, 2, 2},
  };
  for (const auto& c : cases) {
    const int32_t expected = c.want;
    EXPECT_EQ(TMeter::CalcM(c.dp, c.a, c.b), expected) << c.dp << " " << c.a << " " << c.b;
  }
  // The rule itself for a span below 100: 2 - Round(ln d / 2.5).
  EXPECT_EQ(TMeter::CalcM(-2, 0, 10), 2 - static_cast<int>(Round(std::log(10.0) / 2.5)));
}

TEST_F(MeterFixture, ValuesThresholdsAndTheirEvents) {
  int over = 0, under = 0, normal = 0;
  meter->OnOverFlow = [&](TObject*) { ++over; };
  meter->OnUnderFlow = [&](TObject*) { ++under; };
  meter->OnNormalRange = [&](TObject*) { ++normal; };
  meter->SetValue(2);
  EXPECT_EQ(meter->Value(), 1);
  EXPECT_EQ(over, 1);
  EXPECT_TRUE(meter->OverflowLit());
  meter->SetValue(1);
  EXPECT_EQ(over, 1);
  meter->SetThresholdLow(0.2);
  meter->SetThresholdHigh(0.8);
  meter->SetValue(0.5);
  EXPECT_EQ(normal, 1);
  EXPECT_FALSE(meter->OverflowLit());
  meter->SetValue(0.2);
  EXPECT_EQ(under, 1);
  EXPECT_TRUE(meter->UnderflowLit());
  // Moving the threshold below the value puts the low lamp out.
  meter->SetThresholdLow(0.1);
  EXPECT_FALSE(meter->UnderflowLit());
  meter->SetThresholdLow(0.3);
  EXPECT_TRUE(meter->UnderflowLit());
  EXPECT_EQ(under, 2);
  meter->SetThresholdHigh(0.1);  // drags the low threshold down with it
  EXPECT_EQ(meter->ThresholdLow(), 0.1);
  EXPECT_TRUE(meter->OverflowLit());

  // An invisible main needle raises no range event.
  meter->NeedleLayout()->SetVisible(false);
  const int before = over + under + normal;
  meter->SetValue(0.9);
  meter->SetValue(0.0);
  EXPECT_EQ(over + under + normal, before);
  meter->NeedleLayout()->SetVisible(true);

  // The second needle shares the lamps only while it is visible.
  meter->SetValueSec(0.95);
  EXPECT_EQ(meter->ValueSec(), 0.95);
  EXPECT_EQ(over + under + normal, before);
  meter->NeedleLayoutSec()->SetVisible(true);
  meter->SetValueSec(0.05);
  EXPECT_EQ(under, 3);
  EXPECT_TRUE(meter->UnderflowLit());
}

TEST_F(MeterFixture, RangeSettersKeepMaxAboveMin) {
  meter->SetValue(0.5);
  meter->SetValueSec(0.5);
  meter->SetMeterMaxValue(-5);
  EXPECT_EQ(meter->MeterMinValue(), -6);
  EXPECT_EQ(meter->MeterMaxValue(), -5);
  EXPECT_EQ(meter->Value(), -5);
  EXPECT_EQ(meter->ValueSec(), -5);
  EXPECT_EQ(meter->ThresholdLow(), -5);
  EXPECT_EQ(meter->ThresholdHigh(), -5);
  meter->SetMeterMinValue(10);
  EXPECT_EQ(meter->MeterMaxValue(), 11);
  EXPECT_EQ(meter->Value(), 10);

  // NaN and infinite ends are ignored; so is NaN as a value or a threshold.
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = HUGE_VAL;
  for (double bad : {nan, inf, -inf}) {
    meter->SetMeterMinValue(bad);
    meter->SetMeterMaxValue(bad);
  }
  EXPECT_EQ(meter->MeterMinValue(), 10);
  EXPECT_EQ(meter->MeterMaxValue(), 11);
  meter->SetValue(nan);
  meter->SetValueSec(nan);
  meter->SetThresholdLow(nan);
  meter->SetThresholdHigh(nan);
  EXPECT_EQ(meter->Value(), 10);
  EXPECT_EQ(meter->ThresholdLow(), 10);
  EXPECT_EQ(meter->ThresholdHigh(), 10);
  meter->SetValue(inf);
  EXPECT_EQ(meter->Value(), 11);

  // Beyond 2^53, value + 1 is the value itself: the next double keeps Max above Min.
  meter->SetMeterMinValue(1e300);
  EXPECT_GT(meter->MeterMaxValue(), 1e300);
  meter->SetValue(inf);
  meter->SetMeterMaxValue(-1e300);
  EXPECT_LT(meter->MeterMinValue(), -1e300);
  meter->SetValue(-1e300);
  // The widest range still gives a finite needle angle and draws.
  meter->SetMeterMinValue(-1.7e308);
  meter->SetMeterMaxValue(1.7e308);
  meter->SetValue(1.7e308);
  EXPECT_DOUBLE_EQ(meter->CalcNeedleAngle(1.7e308), 225);
  meter->Repaint();

  // Logarithmic scales refuse ends at or below zero.
  meter->SetMeterMinValue(0);
  meter->SetMeterMaxValue(100);
  meter->SetLogarithmic(true);
  EXPECT_FALSE(meter->Logarithmic());
  meter->SetMeterMinValue(1);
  meter->SetLogarithmic(true);
  EXPECT_TRUE(meter->Logarithmic());
  meter->SetMeterMinValue(0);
  EXPECT_EQ(meter->MeterMinValue(), 1);
  meter->SetMeterMaxValue(0.5);  // below the minimum: min = 0.5 / 10 on a logarithmic scale
  EXPECT_DOUBLE_EQ(meter->MeterMinValue(), 0.05);
}

TEST_F(MeterFixture, SettersClamp) {
  meter->SetMeterDecPlaces(9);
  EXPECT_EQ(meter->MeterDecPlaces(), 4);
  meter->SetMeterDecPlaces(-2);
  EXPECT_EQ(meter->MeterDecPlaces(), -2);
  meter->SetMeterDecPlaces(-1);
  EXPECT_EQ(meter->MeterDecPlaces(), 0);
  meter->SetMeterNrTicks(1);
  EXPECT_EQ(meter->MeterNrTicks(), 2);
  meter->SetMeterNrTicks(50);
  EXPECT_EQ(meter->MeterNrTicks(), 21);
  meter->SetScaleBkWidth(150);
  EXPECT_EQ(meter->ScaleBkWidth(), 100);
  meter->NeedleLayout()->SetPercentNeedleLength(120);
  EXPECT_EQ(meter->NeedleLayout()->PercentNeedleLength(), 100);
  meter->NeedleLayout()->SetHeadAngle(-3);
  EXPECT_EQ(meter->NeedleLayout()->HeadAngle(), 0);
  // Copying a layout copies every setting.
  TNeedleLayout other;
  other.SetColorBody(clRed);
  other.SetShadowDx(4);
  other.SetVisible(true);
  meter->SetNeedleLayoutSec(&other);
  EXPECT_EQ(meter->NeedleLayoutSec()->ColorBody(), clRed);
  EXPECT_EQ(meter->NeedleLayoutSec()->ShadowDx(), 4);
  EXPECT_TRUE(meter->NeedleLayoutSec()->Visible());
}

TEST_F(MeterFixture, TooSmallMeterLeavesTheBackingAlone) {
  meter->SetBounds(0, 0, 40, 30);
  ASSERT_LE(meter->ScaleRadius(), 0);
  meter->BackingImage().fill(QColor(1, 2, 3));
  EXPECT_EQ(At(20, 15), RGB(1, 2, 3));
  EXPECT_EQ(At(0, 0), RGB(1, 2, 3));
}

TEST_F(MeterFixture, LampsShowTheirStateAtTheirSquares) {
  const int W = 297, RS = 10, RT = 8;
  meter->SetValue(1);  // >= ThresholdHigh: overflow
  // High lamp (W - RS - 18, RT + 8)-(W - RS - 8, RT + 18), low lamp (RS + 8, RT + 8)-...
  EXPECT_EQ(At(W - RS - 18 + 5, RT + 8 + 5), TColor(0x0000FF));
  EXPECT_EQ(At(W - RS - 18, RT + 8), clBlack);
  EXPECT_EQ(At(W - RS - 9, RT + 17), clBlack);
  EXPECT_EQ(At(RS + 8 + 5, RT + 8 + 5), TColor(0x808080));
  EXPECT_EQ(At(RS + 8, RT + 8), clBlack);
  meter->SetValue(0);
  EXPECT_EQ(At(W - RS - 18 + 5, RT + 8 + 5), TColor(0x808080));
  EXPECT_EQ(At(RS + 8 + 5, RT + 8 + 5), TColor(0x0000FF));
  meter->SetLimWatchLowOn(false);
  EXPECT_EQ(At(RS + 8 + 5, RT + 8 + 5), TColor(0xFFFFFF));
  // The cover rim and the raised outer frame.
  EXPECT_EQ(At(3, 100), ColorToRGB(clBtnFace));
  EXPECT_EQ(At(0, 100), clWhite);
  EXPECT_EQ(At(W - 1, 100), TColor(0x808080));
}

TEST_F(MeterFixture, NeedleShadowAndTheNeedleEvent) {
  meter->SetValue(0.5);  // straight up
  const int cx = meter->OriginX(), y = meter->OriginY() - 60;
  EXPECT_EQ(At(cx, y), clBlack);
  EXPECT_EQ(At(cx - 3, y), TColor(0xFFFFFF));
  meter->NeedleLayout()->SetShadowDx(3);
  EXPECT_EQ(At(cx - 3, y), TColor(0x808080));
  EXPECT_EQ(At(cx, y), clBlack);
  EXPECT_EQ(At(cx + 3, y), TColor(0xFFFFFF));
  // A thick needle: body between two outlines.
  meter->NeedleLayout()->SetShadowDx(0);
  meter->NeedleLayout()->SetThickness(8);
  EXPECT_EQ(At(cx, y), TColor(0xC0C0C0));
  EXPECT_EQ(At(cx - 4, y), clBlack);
  EXPECT_EQ(At(cx + 4, y), clBlack);
  // The head: its barbs open HeadAngle / 2 degrees to each side of the shaft.
  meter->NeedleLayout()->SetThickness(0);
  const double l = meter->ScaleRadius() - 4;
  const int tipY = meter->OriginY() - static_cast<int>(Round(l));
  const double half = 15 * M_PI / 180;
  const int barbX = cx + static_cast<int>(Round(std::sin(half) * 20));
  const int barbY = tipY + static_cast<int>(Round(std::cos(half) * 20));
  EXPECT_EQ(At(barbX, barbY), clBlack);
  EXPECT_EQ(At(cx, tipY), clBlack);
  // A handler that claims the needles suppresses both.
  meter->OnBeforeDrawNeedle = [](TObject*, TCanvas*, bool& drawn) { drawn = true; };
  EXPECT_EQ(At(cx, y), TColor(0xFFFFFF));
}

TEST_F(MeterFixture, LogarithmicLabelsAndEmptiedLabelsKeepTheirTicks) {
  meter->SetMeterMaxValue(1000);
  meter->SetMeterMinValue(1);
  meter->SetLogarithmic(true);
  meter->SetMeterDecPlaces(0);
  std::vector<std::string> labels;
  meter->OnBeforeDrawScaleLabel = [&](TObject*, TCanvas*, std::string& t, int32_t, int32_t) { labels.push_back(t); };
  meter->Repaint();
  EXPECT_EQ(labels, (std::vector<std::string>{"1", "2", "5", "10", "20", "50", "100", "200", "500", "1000"}));

  // Linear 0..1 with ticks 0, 0.2 ... 1: empty the label of 0.4.
  meter->SetLogarithmic(false);
  meter->SetMeterMinValue(0);
  meter->SetMeterMaxValue(1);
  meter->SetMeterDecPlaces(1);
  meter->SetValue(0);
  TPoint where{-1, -1};
  meter->OnBeforeDrawScaleLabel = [&](TObject*, TCanvas*, std::string& t, int32_t x, int32_t y) {
    if (t == "0.4") {
      t.clear();
      where = TPoint(x, y);
    }
  };
  meter->Repaint();
  ASSERT_GE(where.X, 0);
  // The major tick from R to R - 8 at the plot angle 45 + 90 - 90 * 0.4 degrees.
  const double p = (135 - 90 * 0.4) * M_PI / 180, d = 175 - 4;
  const int tx = meter->OriginX() + static_cast<int>(Round(std::cos(p) * d));
  const int ty = meter->OriginY() - static_cast<int>(Round(std::sin(p) * d));
  meter->Repaint();
  const QImage& img = meter->BackingImage();
  int tick = 0;
  for (int x = tx - 1; x <= tx + 1; ++x) tick += FromQRgb(img.pixel(x, ty)) == TColor(0x800000);
  EXPECT_GE(tick, 1);
  int navy = 0;
  for (int y = where.Y; y < where.Y + 14; ++y)
    for (int x = where.X; x < where.X + 20; ++x) navy += qyrtest::IsInk(FromQRgb(img.pixel(x, y)), TColor(0x800000));
  EXPECT_EQ(navy, 0);
  meter->OnBeforeDrawScaleLabel = nullptr;
  meter->Repaint();
  for (int y = where.Y; y < where.Y + 14; ++y)
    for (int x = where.X; x < where.X + 20; ++x) navy += qyrtest::IsInk(FromQRgb(img.pixel(x, y)), TColor(0x800000));
  EXPECT_GT(navy, 0);
}

TEST_F(MeterFixture, AnchorPictureKeepsItsBlackPixelsTransparent) {
  // A picture loads at its pixel size whatever its name ("@2x" included).
  for (const char* name : {"qyr_meter_anchor.bmp", "qyr_meter_anchor@2x.png"}) {
    SCOPED_TRACE(name);
    const std::string file = qyrtest::TempPath(name);
    {
      TBitmap pic(9, 9);
      pic.SetPixelFormat(TPixelFormat::pf24bit);
      pic.Canvas()->Brush()->SetColor(clBlack);
      pic.Canvas()->FillRect(Rect(0, 0, 9, 9));
      pic.Canvas()->Brush()->SetColor(TColor(0x00FF00));
      pic.Canvas()->FillRect(Rect(3, 3, 6, 6));
      pic.SaveToFile(file);
    }
    meter->SetAnchorImage(file);
    std::filesystem::remove(file);
    EXPECT_EQ(meter->AnchorImage(), file);
    const int cx = meter->OriginX(), cy = meter->OriginY();
    EXPECT_EQ(At(cx, cy), TColor(0x00FF00));
    EXPECT_EQ(At(cx + 3, cy - 3), TColor(0xFFFFFF));  // black in the picture: the dial shows
    meter->SetAnchorImage("/nonexistent/anchor.bmp");
    EXPECT_EQ(meter->AnchorImage(), "");
    EXPECT_EQ(At(cx, cy), ColorToRGB(clBtnFace));  // the drawn cover again
  }
}

TEST_F(MeterFixture, MouseMoveReportsTheValueUnderTheMouse) {
  bool within = false;
  double value = -1;
  meter->OnMouseMoveInMeter = [&](TObject*, bool w, TShiftState, double v) {
    within = w;
    value = v;
  };
  QTest::mouseMove(meter->Widget(), QPoint(meter->OriginX(), meter->OriginY() - 80));
  ASSERT_TRUE(QTest::qWaitFor([&] { return value >= 0; }, 2000));
  EXPECT_TRUE(within);
  EXPECT_DOUBLE_EQ(value, 0.5);
}

TEST_F(MeterFixture, LoadingStoresUncheckedAndLoadedClamps) {
  meter->BeginLoading();
  meter->SetMeterMaxValue(10);
  meter->SetValue(50);
  meter->SetLogarithmic(true);
  EXPECT_EQ(meter->Value(), 50);
  EXPECT_TRUE(meter->Logarithmic());
  meter->SetBackGroundImg("/nonexistent/dial.bmp");
  meter->Loaded();
  EXPECT_EQ(meter->Value(), 10);
  EXPECT_EQ(meter->BackGroundImg(), "");
  EXPECT_FALSE(meter->Logarithmic());  // the minimum 0 allows no logarithmic scale
}

TEST_F(MeterFixture, AFullCircleDrawsOneLabelWhereItsEndsMeet) {
  struct Case {
    TMeterLayout layout;
    double min, max;
    bool log;
    std::vector<std::string> labels;
  } cases[] = {
      {TMeterLayout::mlCirc360, 0, 100, false, {"0", "20", "40", "60", "80"}},
      {TMeterLayout::mlCirc360, 1, 1000, true, {"1", "2", "5", "10", "20", "50", "100", "200", "500"}},
      {TMeterLayout::mlCirc300, 0, 100, false, {"0", "20", "40", "60", "80", "100"}},
  };
  meter->SetMeterDecPlaces(0);
  std::vector<std::string> labels;
  meter->OnBeforeDrawScaleLabel = [&](TObject*, TCanvas*, std::string& t, int32_t, int32_t) { labels.push_back(t); };
  for (const auto& c : cases) {
    meter->SetMeterLayout(c.layout);
    meter->SetLogarithmic(false);
    meter->SetMeterMaxValue(c.max);
    meter->SetMeterMinValue(c.min);
    meter->SetLogarithmic(c.log);
    labels.clear();
    meter->Repaint();
    EXPECT_EQ(labels, c.labels) << static_cast<int>(c.layout);
  }
  // The label at the bottom of the 0..100 circle reads "0": nothing of a wider text there.
  meter->OnBeforeDrawScaleLabel = nullptr;
  meter->SetLogarithmic(false);
  meter->SetMeterLayout(TMeterLayout::mlCirc360);
  meter->SetMeterMaxValue(100);
  meter->SetMeterMinValue(0);
  meter->SetValue(50);  // the needle points up, away from the label
  TBitmap probe(1, 1);
  probe.Canvas()->Font()->Assign(meter->Font());
  const int w0 = probe.Canvas()->TextWidth("0"), w100 = probe.Canvas()->TextWidth("100");
  const int th = probe.Canvas()->TextHeight("100");
  const int cx = meter->OriginX();
  const int cy = meter->OriginY() + static_cast<int>(Round(meter->ScaleRadius() - (th / 2.0 + 15)));
  meter->Repaint();
  const QImage& img = meter->BackingImage();
  const QRgb dial = img.pixel(cx, cy - th);  // clear dial above the label
  int inside = 0, outside = 0;
  for (int y = cy - th / 2; y <= cy + th / 2; ++y)
    for (int x = cx - w100 / 2 - 1; x <= cx + w100 / 2 + 1; ++x) {
      if (img.pixel(x, y) == dial) continue;
      (std::abs(x - cx) <= w0 / 2 + 1 ? inside : outside) += 1;
    }
  EXPECT_GT(inside, 0);
  EXPECT_EQ(outside, 0);
}

TEST_F(MeterFixture, RepaintsOnNeedleChangesWhateverTheProgramAssigns) {
  int paints = 0;
  meter->OnBeforeDrawNeedle = [&](TObject*, TCanvas*, bool&) { ++paints; };
  const struct {
    const char* Name;
    TNeedleLayout* Layout;
  } layouts[] = {{"needle", meter->NeedleLayout()}, {"second needle", meter->NeedleLayoutSec()}};
  for (const auto& l : layouts) {
    SCOPED_TRACE(l.Name);
    int programHeard = 0;
    l.Layout->OnChange = [&](TObject*) { ++programHeard; };
    const int before = paints;
    l.Layout->SetThickness(l.Layout->Thickness() + 2);
    EXPECT_EQ(programHeard, 1);
    EXPECT_GT(paints, before);
  }
}

// A range event whose handler throws: the meter still shows its new state (the needle and
// the lamp), and the exception reaches the caller once.  Read from the backing image
// without repainting, as the screen shows it.
TEST_F(MeterFixture, AThrowingRangeEventLeavesTheNewValueShown) {
  const int W = 297, RS = 10, RT = 8;
  // A point of the needle while it stands straight up.
  const TPoint up(meter->OriginX(), meter->OriginY() - 60);
  const TPoint highLamp(W - RS - 18 + 5, RT + 8 + 5), lowLamp(RS + 8 + 5, RT + 8 + 5);
  auto shown = [&](TPoint p) { return FromQRgb(meter->BackingImage().pixel(p.X, p.Y)); };
  struct TCase {
    const char* Name;
    bool SecondNeedle;  // the change moves the second needle
    std::function<void(TMeter*)> Change;
    TPoint Lamp;
    bool NeedleMoves;
  };
  const TCase cases[] = {
      {"SetValue", false, [](TMeter* m) { m->SetValue(1); }, highLamp, true},
      {"SetValue2", true, [](TMeter* m) { m->SetValue2(0); }, lowLamp, true},
      {"SetThresholdHigh", false, [](TMeter* m) { m->SetThresholdHigh(0.4); }, highLamp, false},
      {"SetThresholdLow", false, [](TMeter* m) { m->SetThresholdLow(0.6); }, lowLamp, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    meter->OnOverFlow = meter->OnUnderFlow = nullptr;
    meter->SetThresholdLow(0.2);
    meter->SetThresholdHigh(0.8);
    // The needle the case moves stands straight up, the other one leans to the left.
    meter->NeedleLayoutSec()->SetVisible(false);
    meter->SetValue2(c.SecondNeedle ? 0.5 : 0.3);
    meter->NeedleLayoutSec()->SetVisible(c.SecondNeedle);
    meter->SetValue(c.SecondNeedle ? 0.3 : 0.5);
    meter->Repaint();
    ASSERT_EQ(shown(up), clBlack);
    ASSERT_EQ(shown(c.Lamp), TColor(0x808080));
    int raised = 0;
    meter->OnOverFlow = meter->OnUnderFlow = [&](TObject*) {
      ++raised;
      throw EQYRError("alarm");
    };
    EXPECT_THROW(c.Change(meter), EQYRError);
    EXPECT_EQ(raised, 1);
    EXPECT_EQ(shown(c.Lamp), TColor(0x0000FF));
    EXPECT_EQ(shown(up), c.NeedleMoves ? TColor(0xFFFFFF) : clBlack);
  }
}

// The same alarm raised from a timer (a control's timer here; a program's timer calls
// SetValue the same way): the application hears the exception once, and the meter shows
// the value the timer set.
TEST_F(MeterFixture, AThrowingAlarmFromATimerLeavesTheNewValueShown) {
  struct TTicker : TGraphicControl {
    using TGraphicControl::TGraphicControl;
    std::function<void()> Tick;
    void TimerFired(uint32_t) override { Tick(); }
  };
  auto* ticker = new TTicker(form);
  ticker->Tick = [this] { meter->SetValue(1); };
  ASSERT_TRUE(ticker->SetTimer(1, 100000));
  meter->SetValue(0.5);
  meter->OnOverFlow = [](TObject*) { throw EQYRError("alarm"); };
  std::vector<std::string> reported;
  const TExceptionEvent old = Application()->OnException;
  Application()->OnException = [&](TObject*, const std::exception& e) { reported.push_back(e.what()); };
  ticker->FireTimer(1);
  Application()->OnException = old;
  EXPECT_EQ(reported, std::vector<std::string>{"alarm"});
  const int cx = meter->OriginX(), up = meter->OriginY() - 60;
  EXPECT_EQ(FromQRgb(meter->BackingImage().pixel(cx, up)), TColor(0xFFFFFF));  // the old needle is gone
  EXPECT_EQ(FromQRgb(meter->BackingImage().pixel(297 - 10 - 18 + 5, 8 + 8 + 5)), TColor(0x0000FF));
}
