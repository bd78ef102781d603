// The figures of the chart's mouse (rubber band, zoom windows, selection rectangle) on screens
// of fractional and whole pixel ratios, with the program repainting while the band is drawn:
// after the band ends the control shows what a chart never dragged shows, fast drawing on
// and off.
#include <gtest/gtest.h>

#include <QImage>
#include <QTest>

#include <array>

#include "chart/QYR_vexa.h"
#include "chart/QYR_vexa_contour.h"
#include "platform/Forms.h"
#include "tests/support/ratio_screens.h"

using namespace qyr;

namespace {

constexpr std::array<double, 3> kBandRatios{1.1, 1.75, 2.0};

// How the program repaints while the band is drawn: Redraw with AutoRedraw on (which puts
// the chart area alone on the screen) or off (a whole paint).
enum class TBandPaint { Redraw, RedrawNotAuto };
// How the band ends: released with an area (the action's result follows), released without
// one (nothing follows, no paint), or cancelled with the right button.
enum class TBandEnd { Release, ReleaseFlat, Cancel };

// A chart (or a contour plot, whose chart area holds one pixel per unit) with marks, on the
// screen of Ratio, showing 0..10 on both axes; a shadow makes the area's right and bottom
// neighbours differ from its left and top ones.
struct TBandChart {
  TForm Form{nullptr};
  TCustomVexa* Chart;

  TBandChart(double Ratio, bool Contour) {
    Form.SetBounds(qyrtest::RatioScreenLeft(Ratio) + 10, 10, 330, 240);
    if (Contour) {
      auto* p = new TContourPlot(&Form);
      p->OnEstimateZVal = [](TObject*, double x, double y, int32_t, int32_t, double& z, uint8_t&) { z = x - y; };
      Chart = p;
    } else {
      auto* v = new TVexa(&Form);
      for (int i = 0; i < 12; ++i) v->AddMark(i * 0.9, 10 - i * 0.8, static_cast<uint8_t>(i % 6));
      Chart = v;
    }
    Chart->SetParent(&Form);
    Chart->SetBounds(3, 3, 283, 187);
    Chart->SetShadowWidth(3);
    Form.Show();
    Reset();
  }
  void Reset() {
    Chart->SetMouseAction(TMouseActMode::maNone);
    Chart->SetAutoRedraw(true);
    Chart->SetRange(1, 0, 0, 10, 10);
  }
  QImage Shown() const { return Chart->BackingImage().copy(); }
};

// The chart area's edges in control pixels (both inclusive).
struct TArea {
  int Left, Top, Right, Bottom;
};
TArea AreaOf(const TCustomVexa* C) {
  return {C->MarginLeft(), C->MarginTop(), C->Width() - C->MarginRight() - C->ShadowWidth(),
          C->Height() - C->MarginBottom() - C->ShadowWidth()};
}

}  // namespace

// Run by the test below on the screens of those ratios.
TEST(VexaBands, OnEachScreen) {
  if (!qyrtest::InRatioScreensChild()) GTEST_SKIP() << "runs only as the child of the test below";
  const bool fastBefore = FastDrawing();
  for (double r : kBandRatios) {
    ASSERT_GE(qyrtest::RatioScreenLeft(r), 0);
    for (bool contour : {false, true})
      for (bool fast : {true, false}) {
        if (contour && !fast) continue;  // the chart's own figures, drawn as above
        SetFastDrawing(fast);
        TBandChart dragged(r, contour), never(r, contour);
        ASSERT_NEAR(dragged.Chart->PixelRatio(), r, 1e-4);  // 1.1 comes as a float
        TCustomVexa* v = dragged.Chart;
        QWidget* w = v->Widget();
        const TArea a = AreaOf(v);
        const int cx = (a.Left + a.Right) / 2, cy = (a.Top + a.Bottom) / 2;
        // The band is pulled out over the area's sides and corners (it stops at the edges),
        // with a Redraw at each place.
        const std::array<QPoint, 3> pulls{QPoint(a.Right + 30, cy), QPoint(-5, -5),
                                          QPoint(v->Width() + 9, v->Height() + 9)};
        for (auto act : {TMouseActMode::maRubberBand, TMouseActMode::maZoomWind, TMouseActMode::maZoomWindPos,
                         TMouseActMode::maSelectRect})
          for (auto paint : {TBandPaint::Redraw, TBandPaint::RedrawNotAuto})
            for (auto end : {TBandEnd::Release, TBandEnd::ReleaseFlat, TBandEnd::Cancel}) {
              // A band released with an area ends with a whole paint whatever came before.
              if (end == TBandEnd::Release && paint != TBandPaint::Redraw) continue;
              SCOPED_TRACE(testing::Message() << "ratio " << r << (contour ? " contour" : " chart")
                                              << (fast ? " fast" : " painter") << " action "
                                              << static_cast<int>(act) << " paint " << static_cast<int>(paint)
                                              << " end " << static_cast<int>(end));
              dragged.Reset();
              v->SetMouseAction(act);
              v->SetAutoRedraw(paint != TBandPaint::RedrawNotAuto);
              // A cancelled band starts on the area's top left corner, on its edges.
              const QPoint start = end == TBandEnd::Cancel ? QPoint(a.Left, a.Top) : QPoint(cx, cy);
              v->MouseMove({}, start.x(), start.y());
              QTest::mousePress(w, Qt::LeftButton, {}, start);
              QTest::mouseMove(w, start);
              for (const QPoint& p : pulls) {
                QTest::mouseMove(w, p);
                v->Redraw();
              }
              const QPoint stop = end == TBandEnd::ReleaseFlat ? QPoint(start.x() + 40, start.y())
                                                               : QPoint(start.x() + 40, start.y() + 30);
              QTest::mouseMove(w, stop);
              const QImage during = dragged.Shown();
              if (end == TBandEnd::Cancel) {
                QTest::mousePress(w, Qt::RightButton, {}, stop);
                QTest::mouseRelease(w, Qt::RightButton, {}, stop);
              }
              QTest::mouseRelease(w, Qt::LeftButton, {}, stop);
              // The chart never dragged nor redrawn, painted at the ranges the band left: a
              // band with an area ends with a paint, the others leave the paint of the program
              // on the screen, which shows what a paint shows.
              const TScaleProps* x = v->GetScalePropsX(1);
              const TScaleProps* y = v->GetScalePropsY(1);
              never.Chart->SetRange(1, x->RangeLow(), y->RangeLow(), x->RangeHigh(), y->RangeHigh());
              const QImage after = dragged.Shown(), fresh = never.Shown();
              ASSERT_EQ(after.size(), fresh.size());
              EXPECT_NE(during, fresh);  // the band was on the screen
              // Where bands lay: on the area's edges half way along them and beside them
              // outside (the window colour and the shadow), and on the last figure's top edge.
              const double d = v->PixelRatio();
              for (const QPoint& p : {QPoint(a.Right, cy), QPoint(cx, a.Bottom), QPoint(a.Left, cy), QPoint(cx, a.Top),
                                      QPoint(a.Right + 1, cy), QPoint(cx, a.Bottom + 1), QPoint(a.Left - 1, cy),
                                      QPoint(cx, a.Top - 1), QPoint(start.x() + 20, start.y())}) {
                const int px = static_cast<int>(p.x() * d), py = static_cast<int>(p.y() * d);
                for (int dy = -1; dy <= 1; ++dy)
                  for (int dx = -1; dx <= 1; ++dx)
                    EXPECT_EQ(after.pixel(px + dx, py + dy), fresh.pixel(px + dx, py + dy))
                        << "at device pixel " << px + dx << ", " << py + dy;
              }
              ASSERT_TRUE(after == fresh);
            }
      }
  }
  SetFastDrawing(fastBefore);
}

TEST(VexaBands, NoBandFigureOutlastsItsDragWhateverThePaintsMeanwhile) {
  qyrtest::RunOnRatioScreens("VexaBands.OnEachScreen", kBandRatios);
}
