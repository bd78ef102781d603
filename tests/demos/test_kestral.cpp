// kestral: the chirp, the polygon below or on top of it, and the polygon following a pan.
#include <algorithm>
#include <cmath>
#include <vector>
#include <memory>

#include "chart/QYR_vexa.h"
#include "demos/kestral/mainfrm.h"
#include "platform/ExtCtrls.h"
#include "platform/StdCtrls.h"
#include "tests/demos/driver.h"

using namespace qyr;
using demotest::TDriver;

namespace {

constexpr TColor kYellow = 0x00FFFF;

struct Kestral : ::testing::Test {
  void SetUp() override {
    form = new kestral::TForm1(nullptr);
    d = std::make_unique<TDriver>(form);
    vx = form->Vexa1;
  }
  void TearDown() override { d.reset(); }

  TPoint Map(double x, double y) const {
    int32_t px, py;
    vx->WorldToPixel(1, x, y, px, py);
    return TPoint(px, py);
  }
  TColor At(TPoint P) const { return d->Pixel(vx, P.X, P.Y); }
  static double CurveY(int i) { return std::sin(i * i / 10000.0) * (1000 - i) / 200.0; }
  // Whether (x, y) lies inside the polygon at least Margin pixels from each of its edges.
  bool DeepInside(double x, double y, double Margin) const {
    const auto& c = kestral::PolygonCorners;
    bool in = false;
    const TPoint p = Map(x, y);
    for (size_t k = 0, j = c.size() - 1; k < c.size(); j = k++) {
      if ((c[k].Y > y) != (c[j].Y > y) && x < (c[j].X - c[k].X) * (y - c[k].Y) / (c[j].Y - c[k].Y) + c[k].X) in = !in;
      const TPoint a = Map(c[j].X, c[j].Y), b = Map(c[k].X, c[k].Y);
      const double ex = b.X - a.X, ey = b.Y - a.Y;
      const double t = std::clamp(((p.X - a.X) * ex + (p.Y - a.Y) * ey) / (ex * ex + ey * ey), 0.0, 1.0);
      if (std::hypot(p.X - a.X - t * ex, p.Y - a.Y - t * ey) < Margin) return false;
    }
    return in;
  }
  kestral::TForm1* form = nullptr;
  TVexa* vx = nullptr;
  std::unique_ptr<TDriver> d;
};

}  // namespace

TEST_F(Kestral, TheCurveShowsOverThePolygonOnlyBelowTheChart) {
  EXPECT_EQ(form->Caption(), "Example to draw filled polygons in Vexa");
  ASSERT_EQ(vx->NumItems(), 1000);
  TChartItem it;
  vx->GetItem(0, it);
  EXPECT_EQ(it.Kind, 8);
  EXPECT_EQ(it.X, -10);
  vx->GetItem(500, it);
  EXPECT_EQ(it.Kind, 3);
  EXPECT_EQ(it.Color, clBlue);
  EXPECT_NEAR(it.X, 0, 1e-12);
  EXPECT_NEAR(it.Y, CurveY(500), 1e-12);
  // Vertices of the chirp well inside the polygon.
  std::vector<TPoint> inside;
  for (int i = 1; i <= 999; ++i)
    if (DeepInside(i / 50.0 - 10, CurveY(i), 4)) inside.push_back(Map(i / 50.0 - 10, CurveY(i)));
  ASSERT_GT(inside.size(), 20u);
  // Below the chart: the curve's blue shows over the yellow polygon.
  ASSERT_EQ(form->RGzPos->ItemIndex(), 0);
  for (const TPoint& p : inside) EXPECT_EQ(At(p), clBlue) << p.X << "," << p.Y;
  EXPECT_EQ(At(Map(-1.5, -3.5)), kYellow);  // the polygon off the curve
  // On top of the chart: the polygon hides the curve.
  d->Click(form->RGzPos->Buttons(1));
  for (const TPoint& p : inside) EXPECT_EQ(At(p), kYellow) << p.X << "," << p.Y;
  d->Click(form->RGzPos->Buttons(0));
  for (const TPoint& p : inside) EXPECT_EQ(At(p), clBlue) << p.X << "," << p.Y;
}

TEST_F(Kestral, ThePolygonFollowsPanAndZoom) {
  d->Click(form->RGzPos->Buttons(1));
  const TPoint from(vx->MarginLeft() + 40, vx->MarginTop() + 40), to(from.X + 37, from.Y + 23);
  vx->MouseMove({}, from.X, from.Y);  // no button: a drag still in progress ends
  d->Press(vx, from);
  d->Move(vx, from);
  d->Move(vx, to);
  d->Release(vx, to);
  d->Wait(0);
  ASSERT_NE(vx->Scale1X()->RangeLow(), -10);
  for (const auto& c : kestral::PolygonCorners) EXPECT_EQ(At(Map(c.X, c.Y)), clBlack) << c.X << "," << c.Y;
  EXPECT_EQ(At(Map(-1.5, -3.5)), kYellow);
  // "Zoom" drags the zoom; the polygon scales with the axes.
  d->Click(form->RadioGroup1->Buttons(1));
  ASSERT_EQ(vx->MouseAction(), TMouseActMode::maZoomDrag);
  const double span = vx->Scale1X()->RangeHigh() - vx->Scale1X()->RangeLow();
  vx->MouseMove({}, from.X, from.Y);  // no button: a drag still in progress ends
  d->Press(vx, from);
  d->Move(vx, from);
  d->Move(vx, TPoint(from.X + 60, from.Y));
  d->Release(vx, TPoint(from.X + 60, from.Y));
  d->Wait(0);
  EXPECT_LT(vx->Scale1X()->RangeHigh() - vx->Scale1X()->RangeLow(), span);
  for (const auto& c : kestral::PolygonCorners) {
    const TPoint p = Map(c.X, c.Y);
    if (vx->InChartArea(p.X, p.Y)) {
      EXPECT_EQ(At(p), clBlack) << c.X << "," << c.Y;
    }
  }
  d->Click(form->RadioGroup1->Buttons(0));
  EXPECT_EQ(vx->MouseAction(), TMouseActMode::maPan);
}
