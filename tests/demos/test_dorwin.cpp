// dorwin: the three lines through the control points, their intersections, the angle bar,
// dragging the control points with the mouse and lines that miss the chart area.
#include <QTest>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "chart/QYR_vexa.h"
#include "demos/dorwin/mainfrm.h"
#include "gui/QYR_NumLab.h"
#include "math/QYR_dorwin.h"
#include "platform/Graphics.h"
#include "platform/StdCtrls.h"
#include "tests/demos/driver.h"

using namespace qyr;
using demotest::TDriver;

namespace {

struct TVec {
  double X, Y;
};

// A line as a point and a direction.
struct TRay {
  TVec P, D;
};

// The crossing of two lines; nothing for parallel ones.
std::optional<TVec> Cross(const TRay& a, const TRay& b) {
  const double det = a.D.X * b.D.Y - a.D.Y * b.D.X;
  if (std::fabs(det) < 1e-15) return std::nullopt;
  const double t = ((b.P.X - a.P.X) * b.D.Y - (b.P.Y - a.P.Y) * b.D.X) / det;
  return TVec{a.P.X + t * a.D.X, a.P.Y + t * a.D.Y};
}

// The piece of a line inside the box [xlo, xhi] x [ylo, yhi] (parametric clipping).
std::optional<std::pair<TVec, TVec>> Clip(const TRay& r, double xlo, double ylo, double xhi, double yhi) {
  double t0 = -1e300, t1 = 1e300;
  auto slab = [&](double p, double d, double lo, double hi) {
    if (std::fabs(d) < 1e-300) return lo <= p && p <= hi;
    double a = (lo - p) / d, b = (hi - p) / d;
    if (a > b) std::swap(a, b);
    t0 = std::max(t0, a);
    t1 = std::min(t1, b);
    return t0 <= t1;
  };
  if (!slab(r.P.X, r.D.X, xlo, xhi) || !slab(r.P.Y, r.D.Y, ylo, yhi)) return std::nullopt;
  return std::pair{TVec{r.P.X + t0 * r.D.X, r.P.Y + t0 * r.D.Y}, TVec{r.P.X + t1 * r.D.X, r.P.Y + t1 * r.D.Y}};
}

struct Dorwin : ::testing::Test {
  void SetUp() override {
    form = new dorwin::TForm1(nullptr);
    d = std::make_unique<TDriver>(form);
    vx = form->VX1;
  }
  void TearDown() override { d.reset(); }

  TVec P(int k) const {
    const TPointDouble& p = k == 1 ? form->P1 : k == 2 ? form->P2 : k == 3 ? form->P3 : form->P4;
    return {p.X, p.Y};
  }
  // The three lines as the program defines them, from the control points and the bar.
  TRay Line(int n) const {
    const TVec p1 = P(1), p2 = P(2);
    const TVec dir1{p2.X - p1.X, p2.Y - p1.Y};
    if (n == 1) return {p1, dir1};
    if (n == 2) return {P(3), {-dir1.Y, dir1.X}};
    const double a = form->SBarAngle->Position() / 1000.0;
    return {P(4), {std::cos(a), std::sin(a)}};
  }
  TPoint Map(TVec w) const {
    int32_t px, py;
    vx->WorldToPixel(1, w.X, w.Y, px, py);
    return TPoint(px, py);
  }
  TVec World(TPoint p) const {
    TVec w{};
    vx->PixelToWorld(1, p.X, p.Y, w.X, w.Y);
    return w;
  }
  std::vector<TChartItem> Items() const {
    std::vector<TChartItem> v(static_cast<size_t>(vx->NumItems()));
    for (int i = 0; i < vx->NumItems(); ++i) vx->GetItem(i, v[static_cast<size_t>(i)]);
    return v;
  }
  const TChartItem* Text(const std::string& s) const {
    for (const TChartItem& it : items)
      if (it.Kind == 7 && it.Text.Str() == s) return &it;
    return nullptr;
  }
  // Whether a pixel of this colour lies within one pixel of control position P.
  bool ColourNear(TPoint P, TColor C) const {
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx)
        if (vx->ChartBitmap()->Canvas()->Pixels(P.X + dx - vx->MarginLeft(), P.Y + dy - vx->MarginTop()) == C)
          return true;
    return false;
  }
  // Presses the left button at From, moves through the points and releases at the last.
  void DragPath(std::initializer_list<TPoint> Path) {
    const TPoint from = *Path.begin();
    d->Move(vx, from);
    d->Press(vx, from);
    TPoint last = from;
    for (auto it = Path.begin() + 1; it != Path.end(); ++it) {
      d->Move(vx, *it);
      last = *it;
    }
    d->Release(vx, last);
    TDriver::Wait(0);
  }

  // Checks the chart against the lines computed from the control points: the visible
  // piece of each line that crosses the chart area, in its colour, the grey
  // intersections, the control points and the coordinates of I1.
  void CheckChart() {
    items = Items();
    const double xlo = vx->Scale1X()->RangeLow(), xhi = vx->Scale1X()->RangeHigh();
    const double ylo = vx->Scale1Y()->RangeLow(), yhi = vx->Scale1Y()->RangeHigh();
    size_t at = 0;
    const TColor colours[3] = {0xFF0000, 0xFF0000, 0x0000FF};
    for (int n = 1; n <= 3; ++n) {
      SCOPED_TRACE("line " + std::to_string(n));
      const auto piece = Clip(Line(n), xlo, ylo, xhi, yhi);
      if (!piece) continue;
      ASSERT_LT(at + 1, items.size());
      const TChartItem& a = items[at];
      const TChartItem& b = items[at + 1];
      at += 2;
      EXPECT_EQ(a.Kind, 8);
      EXPECT_EQ(b.Kind, 3);
      EXPECT_EQ(a.Color, colours[n - 1]);
      EXPECT_EQ(b.Color, colours[n - 1]);
      const auto [e1, e2] = *piece;
      const bool same = std::hypot(a.X - e1.X, a.Y - e1.Y) < 1e-9 && std::hypot(b.X - e2.X, b.Y - e2.Y) < 1e-9;
      const bool swapped = std::hypot(a.X - e2.X, a.Y - e2.Y) < 1e-9 && std::hypot(b.X - e1.X, b.Y - e1.Y) < 1e-9;
      EXPECT_TRUE(same || swapped) << a.X << "," << a.Y << " - " << b.X << "," << b.Y;
    }
    // No further line items.
    EXPECT_EQ(
        std::count_if(items.begin(), items.end(), [](const TChartItem& it) { return it.Kind == 8 || it.Kind == 3; }),
        static_cast<long>(at));

    const struct {
      const char* Name;
      int A, B;
    } crossings[] = {{"  I1", 1, 2}, {"  I3", 1, 3}, {"  I2", 2, 3}};
    for (const auto& c : crossings) {
      SCOPED_TRACE(c.Name);
      const auto x = Cross(Line(c.A), Line(c.B));
      const TChartItem* t = Text(c.Name);
      ASSERT_EQ(t != nullptr, x.has_value());
      if (!x) continue;
      EXPECT_NEAR(t->X, x->X, 1e-9);
      EXPECT_NEAR(t->Y, x->Y, 1e-9);
      EXPECT_EQ(t->Color, TColor(0x808080));
      EXPECT_EQ(t->Param1, 10);
      // The mark of type 12 just before the text.
      const TChartItem& m = *(t - 1);
      EXPECT_EQ(m.Kind, 1);
      EXPECT_EQ(m.Mark, 12);
      EXPECT_EQ(m.X, t->X);
      EXPECT_EQ(m.Y, t->Y);
    }
    const auto i1 = Cross(Line(1), Line(2));
    ASSERT_TRUE(i1);
    EXPECT_NEAR(form->NLabX->Value(), i1->X, 1e-9);
    EXPECT_NEAR(form->NLabY->Value(), i1->Y, 1e-9);

    // The control points: a mark of type 9 and the name, class 99, tagged 1 .. 4.
    for (int k = 1; k <= 4; ++k) {
      SCOPED_TRACE(k);
      const TChartItem* t = Text("  P" + std::to_string(k));
      ASSERT_NE(t, nullptr);
      const TChartItem& m = *(t - 1);
      const TColor c = k <= 3 ? TColor(0xFF0000) : TColor(0x0000FF);
      for (const TChartItem* it : {&m, t}) {
        EXPECT_EQ(it->ItemClass, dorwin::kControlPointClass);
        EXPECT_EQ(it->Tag, k);
        EXPECT_EQ(it->Color, c);
        EXPECT_EQ(it->X, P(k).X);
        EXPECT_EQ(it->Y, P(k).Y);
      }
      EXPECT_EQ(m.Kind, 1);
      EXPECT_EQ(m.Mark, 9);
      EXPECT_EQ(t->Mark, static_cast<uint8_t>(TAlignment::taLeftJustify));
    }
    // Every other item has class 0 and tag 0.
    for (const TChartItem& it : items)
      if (it.ItemClass != dorwin::kControlPointClass) {
        EXPECT_EQ(it.ItemClass, 0);
        EXPECT_EQ(it.Tag, 0);
      }
  }

  dorwin::TForm1* form = nullptr;
  TVexa* vx = nullptr;
  std::unique_ptr<TDriver> d;
  std::vector<TChartItem> items;
};

}  // namespace

TEST_F(Dorwin, StartsWithThreeLinesAndTheirIntersections) {
  EXPECT_EQ(form->Caption(), "Using TDorwin to calculate the intersections of lines");
  EXPECT_EQ(form->ClientWidth(), 863);
  EXPECT_EQ(form->ClientHeight(), 617);
  EXPECT_EQ(form->Memo1->Lines()->Count(), 12);
  EXPECT_EQ(form->Memo1->Lines()->Strings(10), "The blue lines are perpenticular ");
  EXPECT_EQ(form->SBarAngle->Min(), -3142);
  EXPECT_EQ(form->SBarAngle->Max(), 3142);
  EXPECT_EQ(form->SBarAngle->Position(), 1000);
  // 1 rad in degrees, shown with two decimals: 57.30.
  EXPECT_NEAR(form->NLabDist->Value(), 180 / std::numbers::pi, 1e-12);
  EXPECT_EQ(form->NLabDist->Precision(), 2);
  EXPECT_EQ(form->NLabDist->DisplayType(), TDisplay::dtFixP);
  EXPECT_EQ(form->NLabX->Precision(), 3);
  // The chart is isometric: one world unit has the same length in pixels along both axes.
  const TPoint o = Map({0, 0}), ex = Map({1, 0}), ey = Map({0, 1});
  EXPECT_NEAR(ex.X - o.X, o.Y - ey.Y, 1.0);
  EXPECT_DOUBLE_EQ(vx->Scale1X()->RangeLow(), -1);
  EXPECT_DOUBLE_EQ(vx->Scale1X()->RangeHigh(), 1);

  const TVec start[4] = {{-0.5, -0.5}, {0.5, -0.3}, {0.3, 0.1}, {0, 0}};
  for (int k = 1; k <= 4; ++k) {
    EXPECT_EQ(P(k).X, start[k - 1].X);
    EXPECT_EQ(P(k).Y, start[k - 1].Y);
  }
  // I1 is the foot of the perpendicular from P3 onto the line P1 P2.
  const double t = (0.8 * 1.0 + 0.6 * 0.2) / (1.0 * 1.0 + 0.2 * 0.2);
  EXPECT_NEAR(form->NLabX->Value(), -0.5 + t * 1.0, 1e-12);
  EXPECT_NEAR(form->NLabY->Value(), -0.5 + t * 0.2, 1e-12);
  CheckChart();
  EXPECT_EQ(items.size(), 6u + 3 * 2 + 4 * 2);

  // Pixels: the red line beside P4, a blue line between P1 and P2, the background away
  // from both.
  const double a = 1.0;
  EXPECT_TRUE(ColourNear(Map({0.15 * std::cos(a), 0.15 * std::sin(a)}), TColor(0x0000FF)));
  EXPECT_TRUE(ColourNear(Map({-0.2, -0.44}), TColor(0xFF0000)));
  const TPoint off = Map({0.15 * std::cos(a) + 0.05, 0.15 * std::sin(a) - 0.05});
  EXPECT_FALSE(ColourNear(off, TColor(0x0000FF)));
  EXPECT_FALSE(ColourNear(off, TColor(0xFF0000)));
}

TEST_F(Dorwin, DraggingControlPoints) {
  const double a1 = form->L1->ParA(), b1 = form->L1->ParB(), c1 = form->L1->ParC();
  const double a2 = form->L2->ParA(), b2 = form->L2->ParB();
  // P3: L2 moves in parallel through its new place, L1 stays.
  const TPoint p3 = Map(P(3));
  const TPoint to3(p3.X + 40, p3.Y - 30);
  DragPath({p3, TPoint(p3.X + 1, p3.Y), to3});
  const TVec w3 = World(to3);
  EXPECT_EQ(P(3).X, w3.X);
  EXPECT_EQ(P(3).Y, w3.Y);
  EXPECT_EQ(form->L1->ParA(), a1);
  EXPECT_EQ(form->L1->ParB(), b1);
  EXPECT_EQ(form->L1->ParC(), c1);
  EXPECT_EQ(form->L2->ParA(), a2);
  EXPECT_EQ(form->L2->ParB(), b2);
  EXPECT_NEAR(form->L2->ParA() * w3.X + form->L2->ParB() * w3.Y + form->L2->ParC(), 0, 1e-12);
  CheckChart();

  // P1 and P2: L1 follows them, L2 stays perpendicular to it through P3.
  for (int k : {1, 2}) {
    SCOPED_TRACE(k);
    const TPoint from = Map(P(k));
    const TPoint to(from.X - 25, from.Y - 60);
    DragPath({from, TPoint(from.X, from.Y - 1), to});
    const TVec w = World(to);
    EXPECT_EQ(P(k).X, w.X);
    EXPECT_EQ(P(k).Y, w.Y);
    const TDorwin* l1 = form->L1;
    const TDorwin* l2 = form->L2;
    EXPECT_NEAR(l1->ParA() * P(1).X + l1->ParB() * P(1).Y + l1->ParC(), 0, 1e-12);
    EXPECT_NEAR(l1->ParA() * P(2).X + l1->ParB() * P(2).Y + l1->ParC(), 0, 1e-12);
    EXPECT_NEAR(l1->ParA() * l2->ParA() + l1->ParB() * l2->ParB(), 0, 1e-12);
    EXPECT_NEAR(l2->ParA() * P(3).X + l2->ParB() * P(3).Y + l2->ParC(), 0, 1e-12);
    CheckChart();
  }
  EXPECT_EQ(P(3).X, w3.X);

  // Moving without the button moves nothing.
  const TVec before = P(4);
  d->Move(vx, Map(P(4)));
  d->Move(vx, TPoint(Map(P(4)).X + 30, Map(P(4)).Y));
  EXPECT_EQ(P(4).X, before.X);
  EXPECT_EQ(P(4).Y, before.Y);
}

TEST_F(Dorwin, ADragFarFromEveryPointMovesTheNearest) {
  // Near the top-left corner of the chart area, far from the four points.
  const TPoint far(vx->MarginLeft() + 12, vx->MarginTop() + 9);
  const TPoint to(far.X + 1, far.Y);
  int nearest = 0;
  double best = 1e300;
  for (int k = 1; k <= 4; ++k) {
    const TPoint p = Map(P(k));
    const double dd = std::pow(p.X - to.X, 2) + std::pow(p.Y - to.Y, 2);
    EXPECT_GT(dd, 100.0 * 100.0) << k;
    if (dd < best) best = dd, nearest = k;
  }
  TVec old[5];
  for (int k = 1; k <= 4; ++k) old[k] = P(k);
  DragPath({far, to});
  const TVec w = World(to);
  for (int k = 1; k <= 4; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(P(k).X, k == nearest ? w.X : old[k].X);
    EXPECT_EQ(P(k).Y, k == nearest ? w.Y : old[k].Y);
  }
  CheckChart();
}

TEST_F(Dorwin, TheRedLineParallelToL1HasNoI3) {
  // P1 and P2 on one pixel row give L1 the direction 0.
  const TPoint p1 = Map(P(1)), p2 = Map(P(2));
  DragPath({p1, TPoint(p1.X + 1, p1.Y), TPoint(p1.X + 10, p1.Y)});
  DragPath({p2, TPoint(p2.X, p2.Y + 1), TPoint(p2.X, p1.Y)});
  ASSERT_EQ(P(1).Y, P(2).Y);
  ASSERT_NE(P(1).X, P(2).X);

  form->SBarAngle->SetPosition(0);
  EXPECT_EQ(form->NLabDist->Value(), 0);
  CheckChart();
  EXPECT_EQ(Text("  I3"), nullptr);
  EXPECT_NE(Text("  I1"), nullptr);
  EXPECT_NE(Text("  I2"), nullptr);
  // A thousandth of a radian off, the lines cross again (far outside the chart).
  form->SBarAngle->SetPosition(1);
  EXPECT_NEAR(form->NLabDist->Value(), 0.001 / std::numbers::pi * 180, 1e-12);
  CheckChart();
  EXPECT_NE(Text("  I3"), nullptr);
  form->SBarAngle->SetPosition(-3142);
  EXPECT_NEAR(form->NLabDist->Value(), -3.142 / std::numbers::pi * 180, 1e-12);
  CheckChart();
}

// A line that misses the chart area adds no items, not the end points of another line.
TEST_F(Dorwin, ALineMissingTheChartAddsNothing) {
  vx->SetRange(1, 5, 0, 7, 1);
  const double xlo = vx->Scale1X()->RangeLow(), xhi = vx->Scale1X()->RangeHigh();
  const double ylo = vx->Scale1Y()->RangeLow(), yhi = vx->Scale1Y()->RangeHigh();
  form->SBarAngle->SetPosition(900);
  // Of the three lines only L1 (y = 0.2 x - 0.4) reaches the area x 5 .. 7.
  ASSERT_TRUE(Clip(Line(1), xlo, ylo, xhi, yhi));
  ASSERT_FALSE(Clip(Line(2), xlo, ylo, xhi, yhi));
  ASSERT_FALSE(Clip(Line(3), xlo, ylo, xhi, yhi));
  CheckChart();
  EXPECT_EQ(vx->KindCount(8), 1);
  EXPECT_EQ(vx->KindCount(3), 1);
  // Nothing visible: only the intersections and the control points.
  vx->SetRange(1, 50, 0, 52, 1);
  form->SBarAngle->SetPosition(901);
  CheckChart();
  EXPECT_EQ(vx->KindCount(8), 0);
  EXPECT_EQ(vx->KindCount(3), 0);
  EXPECT_EQ(vx->NumItems(), 3 * 2 + 4 * 2);
}
