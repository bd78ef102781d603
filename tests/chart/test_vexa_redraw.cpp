// Redraw on screens of fractional pixel ratios, where the control's picture and its chart
// area fall inside pixels: the control shows after Redraw what a paint of the whole control
// shows (pixels do not depend on which paint put them there), for charts and contour plots
// of several sizes and margins, with a cross-hair, fast drawing on and off.
#include <gtest/gtest.h>

#include <QImage>

#include <array>
#include <string>

#include "chart/QYR_vexa.h"
#include "chart/QYR_vexa_contour.h"
#include "platform/Forms.h"
#include "tests/support/ratio_screens.h"

using namespace qyr;

namespace {

constexpr std::array<double, 5> kRedrawRatios{1.1, 1.25, 1.5, 1.75, 2.5};

// A chart's size, margins and shadow: the control's edges and the chart area's fall on pixel
// edges at some of the ratios and inside pixels at others, across and down apart.
struct TRedrawLayout {
  int32_t Width, Height, MarginLeft, MarginTop, MarginRight, MarginBottom, Shadow;
};
constexpr TRedrawLayout kRedrawLayouts[] = {
    {283, 187, 45, 20, 20, 40, 3}, {290, 216, 41, 17, 11, 27, 0}, {277, 205, 45, 19, 13, 31, 4},
    {301, 199, 50, 23, 17, 35, 2}, {260, 190, 47, 21, 15, 33, 1}, {320, 183, 52, 16, 9, 29, 5},
};

// The mark I of the charts.
void AddMarkOf(TVexa* V, int I) { V->AddMark(I * 0.7, 10 - I * 0.6, static_cast<uint8_t>(I % 6)); }

// A chart with Marks marks (a contour plot of x - y) and a cross-hair, showing 0..10 on both
// axes on a form on the screen of Ratio, painted whole once.
struct TRedrawChart {
  TForm Form{nullptr};
  TCustomVexa* Chart;

  TRedrawChart(double Ratio, const TRedrawLayout& L, bool Contour, int Marks) {
    Form.SetBounds(qyrtest::RatioScreenLeft(Ratio) + 10, 10, L.Width + 20, L.Height + 20);
    if (Contour) {
      auto* p = new TContourPlot(&Form);
      p->OnEstimateZVal = [](TObject*, double x, double y, int32_t, int32_t, double& z, uint8_t&) { z = x - y; };
      Chart = p;
    } else {
      auto* v = new TVexa(&Form);
      for (int i = 0; i < Marks; ++i) AddMarkOf(v, i);
      Chart = v;
    }
    Chart->SetParent(&Form);
    Chart->SetSuppressPaint(true);
    Chart->SetBounds(7, 3, L.Width, L.Height);
    Chart->SetMarginLeft(L.MarginLeft);
    Chart->SetMarginTop(L.MarginTop);
    Chart->SetMarginRight(L.MarginRight);
    Chart->SetMarginBottom(L.MarginBottom);
    Chart->SetShadowWidth(L.Shadow);
    TCrossHair* c = Chart->CrossHair(1);
    c->SetCrossHColor(clBlue);
    c->SetCrossHMode(TCrossHMode::chBoth);
    c->SetPos(4.3, 6.1);
    Form.Show();
    Chart->SetAutoRedraw(true);
    Chart->SetRange(1, 0, 0, 10, 10);
    Chart->SetSuppressPaint(false);
  }

  QImage Shown() const { return Chart->BackingImage().copy(); }
};

}  // namespace

// Run by the test below on the screens of those ratios.
TEST(VexaRedraw, OnEachScreen) {
  if (!qyrtest::InRatioScreensChild()) GTEST_SKIP() << "runs only as the child of the test below";
  const bool fastBefore = FastDrawing();
  for (double r : kRedrawRatios) {
    ASSERT_GE(qyrtest::RatioScreenLeft(r), 0);
    for (const TRedrawLayout& L : kRedrawLayouts)
      for (bool contour : {false, true})
        for (bool fast : {true, false}) {
          SCOPED_TRACE(testing::Message() << "ratio " << r << ", " << L.Width << " x " << L.Height << " margins "
                                          << L.MarginLeft << " " << L.MarginTop << " " << L.MarginRight << " "
                                          << L.MarginBottom << (contour ? ", contour" : ", chart")
                                          << (fast ? ", fast" : ", painter"));
          SetFastDrawing(fast);
          TRedrawChart redrawn(r, L, contour, 12);
          ASSERT_NEAR(redrawn.Chart->PixelRatio(), r, 1e-4);  // 1.1 comes as a float
          TCustomVexa* v = redrawn.Chart;
          const TBitmap* whole = v->WholeBitmap();
          const QImage wholeBefore = whole->Image().copy();
          // More marks, and a blot over the chart area on the screen: Redraw puts the area
          // anew over all of it.
          if (!contour)
            for (int i = 12; i < 16; ++i) AddMarkOf(static_cast<TVexa*>(v), i);
          TCanvas* c = v->Canvas();
          c->Brush()->SetStyle(TBrushStyle::bsSolid);
          c->Brush()->SetColor(clRed);
          c->FillRect(Rect(v->MarginLeft(), v->MarginTop(), v->Width() - v->MarginRight() - v->ShadowWidth() + 1,
                           v->Height() - v->MarginBottom() - v->ShadowWidth() + 1));
          v->Redraw();
          const QImage once = redrawn.Shown();
          // The whole picture stays that of the last paint.
          EXPECT_TRUE(whole->Image() == wholeBefore);
          v->Redraw();
          EXPECT_TRUE(redrawn.Shown() == once);
          // A chart painted whole with the marks, never redrawn.
          const TRedrawChart painted(r, L, contour, contour ? 0 : 16);
          const QImage fresh = painted.Shown();
          ASSERT_EQ(once.size(), fresh.size());
          EXPECT_TRUE(once == fresh);
          // Where a difference lies (the first few pixels).
          int reported = 0;
          for (int y = 0; y < fresh.height() && reported < 4; ++y)
            for (int x = 0; x < fresh.width() && reported < 4; ++x)
              if (once.pixel(x, y) != fresh.pixel(x, y)) {
                ADD_FAILURE() << "device pixel " << x << ", " << y << ": " << std::hex << once.pixel(x, y)
                              << " after Redraw, " << fresh.pixel(x, y) << " painted whole";
                ++reported;
              }
        }
  }
  SetFastDrawing(fastBefore);
}

TEST(VexaRedraw, ShowsThePictureOfAWholePaintAtFractionalRatios) {
  qyrtest::RunOnRatioScreens("VexaRedraw.OnEachScreen", kRedrawRatios);
}
