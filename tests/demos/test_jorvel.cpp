// jorvel: three charts on one item list; the overview's cross-hairs and the detail
// charts' ranges follow each other; the noise bar; the charts freed in any order.
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "chart/QYR_vexa.h"
#include "demos/jorvel/ushared.h"
#include "platform/Graphics.h"
#include "platform/StdCtrls.h"
#include "tests/demos/driver.h"

using namespace qyr;
using demotest::TDriver;

namespace {

// The signal without noise, from its formula: point 1 is cos(0.081) sin(0.06) + 0.001.
double Clean(int i) {
  if (i == 1) return std::cos(0.081) * std::sin(0.06) + 0.001;
  return std::cos(0.081 * i) * std::sin(0.06 * i) + 5 * std::exp(-std::pow(0.01 * (i - 350), 2)) +
         7 * std::exp(-std::pow(0.021 * (i - 700), 2));
}

struct Jorvel : ::testing::Test {
  void SetUp() override {
    form = new jorvel::TFrmShared(nullptr);
    d = std::make_unique<TDriver>(form);
    v1 = form->Vexa1;
    v2 = form->Vexa2;
    v3 = form->Vexa3;
    // Count the events, passing them on to the form's handlers.
    auto zp2 = v2->OnZoomPan, zp3 = v3->OnZoomPan;
    auto chm = v1->OnCrossHairMove;
    v2->OnZoomPan = [this, zp2](TObject* s) { ++zoomPan2, zp2(s); };
    v3->OnZoomPan = [this, zp3](TObject* s) { ++zoomPan3, zp3(s); };
    v1->OnCrossHairMove = [this, chm](TObject* s, TCrossHair* c) { ++crossHairMoves, chm(s, c); };
  }
  void TearDown() override { d.reset(); }

  TPoint Map(TVexa* V, double x, double y) const {
    int32_t px, py;
    V->WorldToPixel(1, x, y, px, py);
    return TPoint(px, py);
  }
  double WorldX(TVexa* V, TPoint p) const {
    double x, y;
    V->PixelToWorld(1, p.X, p.Y, x, y);
    return x;
  }
  int ChartWidth(TVexa* V) const { return V->Width() - V->MarginLeft() - V->MarginRight() - V->ShadowWidth(); }
  // Presses the left button at the first point, moves through the others and releases.
  void DragPath(TVexa* V, std::initializer_list<TPoint> Path) {
    d->Move(V, *Path.begin());
    d->Press(V, *Path.begin());
    for (auto it = Path.begin() + 1; it != Path.end(); ++it) d->Move(V, *it);
    d->Release(V, *(Path.end() - 1));
    TDriver::Wait(0);
  }
  // Checks that all three charts show the signal with noise in [0, Amp) over the clean
  // one (Amp 0: exactly the clean signal).
  void CheckSignal(double Amp) {
    for (TVexa* v : {v1, v2, v3}) {
      SCOPED_TRACE(v->Name());
      ASSERT_EQ(v->NumItems(), 1000);
      EXPECT_EQ(v->KindCount(8), 1);
      EXPECT_EQ(v->KindCount(3), 999);
      int outside = 0;
      for (int i = 0; i < 1000; ++i) {
        TChartItem it;
        v->GetItem(i, it);
        ASSERT_EQ(it.Kind, i == 0 ? 8 : 3);
        ASSERT_EQ(it.X, i + 1);
        const double noise = it.Y - Clean(i + 1);
        if (Amp == 0 ? std::fabs(noise) > 1e-12 : (noise < -1e-12 || noise >= Amp)) ++outside;
      }
      EXPECT_EQ(outside, 0);
    }
  }
  bool ColourNear(TVexa* V, TPoint P, TColor C) const {
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx)
        if (V->ChartBitmap()->Canvas()->Pixels(P.X + dx - V->MarginLeft(), P.Y + dy - V->MarginTop()) == C) return true;
    return false;
  }

  jorvel::TFrmShared* form = nullptr;
  TVexa *v1 = nullptr, *v2 = nullptr, *v3 = nullptr;
  std::unique_ptr<TDriver> d;
  int zoomPan2 = 0, zoomPan3 = 0, crossHairMoves = 0;
};

}  // namespace

TEST_F(Jorvel, StartsWithTwoDetailWindowsOnTheOverviewsItems) {
  EXPECT_EQ(form->Caption(), "Demo showing the data sharing capabilities of Vexa");
  EXPECT_EQ(form->Width(), 749);
  EXPECT_EQ(form->Height(), 640);
  EXPECT_EQ(form->SBNoise->Position(), 100);
  EXPECT_EQ(v2->UseDataOf(), v1);
  EXPECT_EQ(v3->UseDataOf(), v1);
  EXPECT_EQ(v1->NumDataUsers(), 2);
  EXPECT_EQ(v1->MouseAction(), TMouseActMode::maDragCrossH);
  EXPECT_EQ(v2->MouseAction(), TMouseActMode::maPanHoriz);
  EXPECT_EQ(v3->MouseAction(), TMouseActMode::maPanHoriz);
  const struct {
    double X;
    TColor Color;
  } hairs[4] = {{200, 0x4456BF}, {400, 0x4456BF}, {650, 0x5F7B44}, {800, 0x5F7B44}};
  for (int i = 1; i <= 4; ++i) {
    EXPECT_EQ(v1->CrossHair(i)->PosX(), hairs[i - 1].X);
    EXPECT_EQ(v1->CrossHair(i)->Color(), hairs[i - 1].Color);
    EXPECT_EQ(v1->CrossHair(i)->Mode(), TCrossHMode::chVert);
    EXPECT_EQ(v1->CrossHair(i)->Layer(), 1);
  }
  const struct {
    TVexa* V;
    double XLow, XHigh;
  } ranges[] = {{v1, 0, 1000}, {v2, 200, 400}, {v3, 650, 800}};
  for (const auto& r : ranges) {
    SCOPED_TRACE(r.V->Name());
    EXPECT_EQ(r.V->Scale1X()->RangeLow(), r.XLow);
    EXPECT_EQ(r.V->Scale1X()->RangeHigh(), r.XHigh);
    EXPECT_EQ(r.V->Scale1Y()->RangeLow(), -2);
    EXPECT_EQ(r.V->Scale1Y()->RangeHigh(), 10);
  }
  CheckSignal(2.0);
  // The curve passes through its points in each chart that shows them; the cross-hairs
  // stand in the overview.
  TChartItem it;
  for (const auto& [v, i] : {std::pair{v1, 500}, std::pair{v2, 299}, std::pair{v3, 699}}) {
    v->GetItem(i, it);
    EXPECT_TRUE(ColourNear(v, Map(v, it.X, it.Y), clBlack)) << v->Name() << " " << i;
  }
  const TPoint ch = Map(v1, 650, 5);
  EXPECT_EQ(d->Pixel(v1, ch.X, ch.Y + 40), TColor(0x5F7B44));
}

TEST_F(Jorvel, DraggingACrossHairSetsTheDetailRange) {
  const int y = Map(v1, 0, 2).Y;
  const TPoint at200 = Map(v1, 200, 2), at300(Map(v1, 300, 2).X, y);
  DragPath(v1, {at200, TPoint(at200.X + 1, y), at300});
  const double x300 = WorldX(v1, at300);
  EXPECT_EQ(v1->CrossHair1()->PosX(), x300);
  EXPECT_EQ(v2->Scale1X()->RangeLow(), x300);
  EXPECT_EQ(v2->Scale1X()->RangeHigh(), 400);
  EXPECT_NEAR(x300, 300, 1000.0 / ChartWidth(v1));
  EXPECT_EQ(v3->Scale1X()->RangeLow(), 650);
  EXPECT_EQ(crossHairMoves, 1);
  EXPECT_EQ(zoomPan2, 0);
  EXPECT_EQ(zoomPan3, 0);

  // Cross-hair 4 dragged left of cross-hair 3: the right chart's range runs backwards.
  const TPoint at800 = Map(v1, 800, 2), at600(Map(v1, 600, 2).X, y);
  DragPath(v1, {at800, TPoint(at800.X - 1, y), at600});
  EXPECT_EQ(v3->Scale1X()->RangeLow(), 650);
  EXPECT_EQ(v3->Scale1X()->RangeHigh(), WorldX(v1, at600));
  EXPECT_GT(v3->Scale1X()->RangeLow(), v3->Scale1X()->RangeHigh());

  // Cross-hairs 2 and 1 on one pixel: a zero span, which the chart widens a little.
  const TPoint at400 = Map(v1, 400, 2), at350(Map(v1, 350, 2).X, y);
  DragPath(v1, {at400, TPoint(at400.X + 1, y), at350});
  const TPoint ch1 = Map(v1, v1->CrossHair1()->PosX(), 2);
  DragPath(v1, {ch1, TPoint(ch1.X - 1, y), at350});
  const double x350 = WorldX(v1, at350);
  ASSERT_EQ(v1->CrossHair1()->PosX(), x350);
  ASSERT_EQ(v1->CrossHair2()->PosX(), x350);
  EXPECT_LT(v2->Scale1X()->RangeLow(), v2->Scale1X()->RangeHigh());
  EXPECT_NEAR(v2->Scale1X()->RangeLow(), x350, 1e-9);
  EXPECT_NEAR(v2->Scale1X()->RangeHigh(), x350, 1e-9);
  EXPECT_EQ(zoomPan2 + zoomPan3, 0);
}

TEST_F(Jorvel, PanningADetailChartMovesItsCrossHairs) {
  // A drag of dx pixels to the left moves the range by 150 dx / cw units (about 50).
  const int cw = ChartWidth(v3);
  const int dx = static_cast<int>(std::lround(50.0 * cw / 150));
  const double shift = 150.0 * dx / cw;
  const TPoint a = Map(v3, 760, 4), a1(a.X, a.Y + 1), b(a.X - dx, a.Y + 1);
  crossHairMoves = 0;
  DragPath(v3, {a, a1});
  EXPECT_EQ(zoomPan3, 0);  // the first move with the button held only starts the drag
  DragPath(v3, {a1, TPoint(a1.X, a1.Y + 1), TPoint(b.X, a1.Y + 1)});
  EXPECT_EQ(zoomPan3, 1);
  EXPECT_EQ(crossHairMoves, 0);
  EXPECT_NEAR(v3->Scale1X()->RangeLow(), 650 + shift, 1e-9);
  EXPECT_NEAR(v3->Scale1X()->RangeHigh(), 800 + shift, 1e-9);
  EXPECT_NEAR(shift, 50, 150.0 / cw);
  EXPECT_EQ(v1->CrossHair3()->PosX(), v3->Scale1X()->RangeLow());
  EXPECT_EQ(v1->CrossHair4()->PosX(), v3->Scale1X()->RangeHigh());
  // The y range and the other pair stay.
  EXPECT_EQ(v3->Scale1Y()->RangeLow(), -2);
  EXPECT_EQ(v3->Scale1Y()->RangeHigh(), 10);
  EXPECT_EQ(v1->CrossHair1()->PosX(), 200);
  EXPECT_EQ(v1->CrossHair2()->PosX(), 400);
  EXPECT_EQ(v2->Scale1X()->RangeLow(), 200);
  // The overview shows cross-hair 3 at its new place.
  const TPoint ch = Map(v1, v1->CrossHair3()->PosX(), 5);
  EXPECT_EQ(d->Pixel(v1, ch.X, ch.Y + 40), TColor(0x5F7B44));

  // The left chart likewise, to the right.
  DragPath(v2, {Map(v2, 300, 4), Map(v2, 301, 4), Map(v2, 250, 4)});
  EXPECT_EQ(zoomPan2, 1);
  EXPECT_EQ(crossHairMoves, 0);
  EXPECT_EQ(v1->CrossHair1()->PosX(), v2->Scale1X()->RangeLow());
  EXPECT_EQ(v1->CrossHair2()->PosX(), v2->Scale1X()->RangeHigh());
  EXPECT_GT(v2->Scale1X()->RangeLow(), 200);
  EXPECT_NEAR(v2->Scale1X()->RangeHigh() - v2->Scale1X()->RangeLow(), 200, 1e-9);
}

TEST_F(Jorvel, TheNoiseBarRedrawsAllThree) {
  form->SBNoise->SetPosition(0);
  CheckSignal(0);
  form->SBNoise->SetPosition(300);
  CheckSignal(6.0);
  // Pure noise differs from point to point.
  TChartItem a, b;
  v1->GetItem(500, a);
  form->SBNoise->SetPosition(299);
  v1->GetItem(500, b);
  EXPECT_NE(a.Y, b.Y);
}

// The charts go in any order: the users keep copies of the items when the owner goes, and
// the owner keeps its list when users go; closing the form frees the rest.
TEST(JorvelLifetime, ChartsFreedInAnyOrder) {
  const std::vector<std::vector<int>> orders = {{1, 2, 3}, {2, 1, 3}, {3, 2}};
  for (const auto& order : orders) {
    SCOPED_TRACE(::testing::PrintToString(order));
    auto* form = new jorvel::TFrmShared(nullptr);
    TDriver d(form);
    TVexa* charts[4] = {nullptr, form->Vexa1, form->Vexa2, form->Vexa3};
    bool gone[4] = {};
    for (int k : order) {
      delete charts[k];
      gone[k] = true;
      for (int j = 1; j <= 3; ++j) {
        if (gone[j]) continue;
        EXPECT_EQ(charts[j]->NumItems(), 1000) << j;
        TChartItem it;
        charts[j]->GetItem(999, it);
        EXPECT_EQ(it.X, 1000) << j;
        if (j > 1) {
          EXPECT_EQ(charts[j]->UseDataOf(), gone[1] ? nullptr : charts[1]) << j;
        }
      }
      if (!gone[1]) {
        EXPECT_EQ(charts[1]->NumDataUsers(), (gone[2] ? 0 : 1) + (gone[3] ? 0 : 1));
      }
    }
    // The form's pointers to freed charts are not used again: the form closes.
    form->Vexa1 = form->Vexa2 = form->Vexa3 = nullptr;
  }
}
