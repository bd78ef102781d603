// fenwist: the two curves on their layers in their scales' colours, panning one or both
// layers, the axis layouts, the grid and "Reset Zoom".
#include <algorithm>
#include <cmath>
#include <memory>

#include "chart/QYR_vexa.h"
#include "demos/fenwist/mainfrm.h"
#include "platform/ExtCtrls.h"
#include "platform/StdCtrls.h"
#include "tests/demos/driver.h"

using namespace qyr;
using demotest::TDriver;

namespace {

// One layer's X and Y scale ranges, low and high, as Range reads them from the chart.
struct TRange {
  double XLow, XHigh, YLow, YHigh;
};

// The form is handed to the driver at SetUp, and TearDown drops the driver, so each test starts
// from a freshly built form.
struct Fenwist : ::testing::Test {
  void SetUp() override {
    form = new fenwist::TForm1(nullptr);
    d = std::make_unique<TDriver>(form);
    vx = form->VX1;
  }
  void TearDown() override { d.reset(); }

  TRange Range(int Layer) const {
    return {vx->GetScalePropsX(Layer)->RangeLow(), vx->GetScalePropsX(Layer)->RangeHigh(),
            vx->GetScalePropsY(Layer)->RangeLow(), vx->GetScalePropsY(Layer)->RangeHigh()};
  }
  // Cw and Ch are the chart area's size: the control's size less both margins and the shadow. For
  // example, a width of 600 with margins of 50 and 20 and a shadow of 3 gives 527.
  int Cw() const { return vx->Width() - vx->MarginLeft() - vx->MarginRight() - vx->ShadowWidth(); }
  int Ch() const { return vx->Height() - vx->MarginTop() - vx->MarginBottom() - vx->ShadowWidth(); }
  // A left-button drag inside the chart area by (Dx, Dy) pixels.
  void Pan(int Dx, int Dy) {
    // The drag starts at the centre of the chart area, so that small drags in any direction stay
    // inside it.
    const TPoint from(vx->MarginLeft() + Cw() / 2, vx->MarginTop() + Ch() / 2), to(from.X + Dx, from.Y + Dy);
    vx->MouseMove({}, from.X, from.Y);  // no button: a drag still in progress ends
    d->Press(vx, from);
    d->Move(vx, from);
    d->Move(vx, to);
    d->Release(vx, to);
  }
  // A pan by (Dx, Dy) pixels moves a linear range opposite in X and along in Y.
  void ExpectPanned(const TRange& Before, int Layer, int Dx, int Dy) const {
    const TRange r = Range(Layer);
    // The shift is the range's width times the fraction of the area dragged. With X at 0..10, Cw
    // 500 and Dx 20, sx is 0.4 and X becomes -0.4..9.6, while Y moves by +sy.
    const double sx = (Before.XHigh - Before.XLow) * Dx / Cw(), sy = (Before.YHigh - Before.YLow) * Dy / Ch();
    EXPECT_NEAR(r.XLow, Before.XLow - sx, 1e-9) << Layer;
    EXPECT_NEAR(r.XHigh, Before.XHigh - sx, 1e-9) << Layer;
    EXPECT_NEAR(r.YLow, Before.YLow + sy, 1e-9) << Layer;
    EXPECT_NEAR(r.YHigh, Before.YHigh + sy, 1e-9) << Layer;
  }
  // Exact equality: a layer the mouse does not affect keeps its ranges unchanged.
  static void ExpectSame(const TRange& A, const TRange& B) {
    EXPECT_DOUBLE_EQ(A.XLow, B.XLow);
    EXPECT_DOUBLE_EQ(A.XHigh, B.XHigh);
    EXPECT_DOUBLE_EQ(A.YLow, B.YLow);
    EXPECT_DOUBLE_EQ(A.YHigh, B.YHigh);
  }
  // Pixels of colour C in the control's picture within the rectangle.
  int Count(TColor C, int X0, int Y0, int X1, int Y1) const {
    // The rectangle is half-open, so X1 and Y1 are left out, and it is clipped to the picture.
    // Each pixel is read through the driver.
    const QImage& img = vx->BackingImage();
    int n = 0;
    for (int y = std::max(0, Y0); y < std::min(img.height(), Y1); ++y)
      for (int x = std::max(0, X0); x < std::min(img.width(), X1); ++x) n += d->Pixel(vx, x, y) == C;
    return n;
  }
  fenwist::TForm1* form = nullptr;
  TVexa* vx = nullptr;
  std::unique_ptr<TDriver> d;
};

// The colour of the second Y scale, and of every layer 2 item, as the first test checks.
constexpr TColor kLayer2Color = 0x0000E1;

}  // namespace

TEST_F(Fenwist, DrawsTwoCurvesOnTheirLayersInTheirScalesColours) {
  EXPECT_EQ(form->Caption(), "Dual Vexa Layers");
  EXPECT_EQ(vx->Scale1Y()->ColorScale(), clNavy);
  EXPECT_EQ(vx->Scale2Y()->ColorScale(), kLayer2Color);
  ASSERT_EQ(vx->NumItems(), 982);
  int perLayer[3] = {0, 0, 0};
  for (int k = 0; k < vx->NumItems(); ++k) {
    TChartItem it;
    vx->GetItem(k, it);
    ASSERT_TRUE(it.Layer == 1 || it.Layer == 2) << k;
    // perLayer is indexed by the layer number, 1 or 2, so slot 0 stays unused. i counts the items
    // within that layer.
    const int i = perLayer[it.Layer]++;
    // The first item of each layer has kind 8; the rest have kind 3.
    EXPECT_EQ(it.Kind, i == 0 ? 8 : 3) << k;
    EXPECT_EQ(it.Color, it.Layer == 1 ? clNavy : kLayer2Color) << k;
    // The expected curves. For layer 1 at i = 5, x is 1.0 and y is sin(1)·e^0.05, about 0.885.
    const double x = it.Layer == 1 ? 0.2 * i : std::cos(0.058 * i);
    const double y = it.Layer == 1 ? std::sin(0.2 * i) * std::exp(i / 100.0) : std::sin(0.02 * i);
    EXPECT_NEAR(it.X, x, 1e-12) << k;
    EXPECT_NEAR(it.Y, y, 1e-12) << k;
  }
  EXPECT_EQ(perLayer[1], 491);
  EXPECT_EQ(perLayer[2], 491);
  // Both curves are drawn: pixels of both colours inside the chart area.
  const int l = vx->MarginLeft(), t = vx->MarginTop();
  // The counts start one pixel inside the margins, so the area's first column and row are left
  // out.
  EXPECT_GT(Count(clNavy, l + 1, t + 1, l + Cw(), t + Ch()), 200);
  EXPECT_GT(Count(kLayer2Color, l + 1, t + 1, l + Cw(), t + Ch()), 200);
  // At start, only layer 1 follows the mouse; the panning test relies on this.
  EXPECT_TRUE(vx->MouseAffectsLayer(1));
  EXPECT_FALSE(vx->MouseAffectsLayer(2));
}

TEST_F(Fenwist, PanningMovesOnlyTheLayersTheMouseAffects) {
  TRange r1 = Range(1), r2 = Range(2);
  Pan(20, 10);
  ExpectPanned(r1, 1, 20, 10);
  ExpectSame(Range(2), r2);
  // This turns layer 2 on as well, so the next pan moves both layers.
  d->Click(form->CBoxMouseAffectsLayer2);
  ASSERT_TRUE(vx->MouseAffectsLayer(2));
  r1 = Range(1);
  r2 = Range(2);
  Pan(-30, 15);
  ExpectPanned(r1, 1, -30, 15);
  ExpectPanned(r2, 2, -30, 15);
  // With layer 1 turned off, only layer 2 moves.
  d->Click(form->CBoxMouseAffectsLayer1);
  ASSERT_FALSE(vx->MouseAffectsLayer(1));
  r1 = Range(1);
  r2 = Range(2);
  Pan(12, -8);
  ExpectSame(Range(1), r1);
  ExpectPanned(r2, 2, 12, -8);
  // "Zoom" zooms by a window; "Pan" comes back.
  d->Click(form->RGMouseAction->Buttons(1));
  EXPECT_EQ(vx->MouseAction(), TMouseActMode::maZoomWindPos);
  d->Click(form->RGMouseAction->Buttons(0));
  EXPECT_EQ(vx->MouseAction(), TMouseActMode::maPan);
}

TEST_F(Fenwist, LayoutsPutTheSecondScalesOnTheSidesTheyName) {
  const int w = vx->Width(), h = vx->Height();
  // Each case is a layout button and the sides on which layer 2's colour must, or must not, appear
  // outside the chart area.
  const struct {
    int Item;
    bool Y2Left, Y2Right, X2Bottom, X2Top;
  } cases[] = {{1, false, true, false, false},
               {2, false, true, true, true},  // X2 at the top: counted there, not at the bottom
               {0, true, false, true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Item);
    d->Click(form->RGLayout->Buttons(c.Item));
    // Lets the layout's new margins and the repaint take effect before pixels are counted.
    d->Wait(0);
    // The layouts set the margins too: the chart area as it is now.
    const int l = vx->MarginLeft(), t = vx->MarginTop();
    const int r = w - vx->MarginRight() - vx->ShadowWidth(), b = h - vx->MarginBottom() - vx->ShadowWidth();
    // Each strip stops one or two pixels short of the chart area, so the area's border is not
    // counted.
    EXPECT_EQ(Count(kLayer2Color, 0, t, l - 1, b) > 0, c.Y2Left);
    EXPECT_EQ(Count(kLayer2Color, r + 2, t, w, b) > 0, c.Y2Right);
    EXPECT_EQ(Count(kLayer2Color, l, 0, r, t - 1) > 0, c.X2Top);
    if (c.Item != 2) {
      EXPECT_EQ(Count(kLayer2Color, l, b + 2, r, h) > 0, c.X2Bottom);
    }
    // Layer 1's scales stay left and bottom.
    EXPECT_GT(Count(clNavy, 0, t, l - 1, b), 0);
    EXPECT_GT(Count(clNavy, l, b + 2, r, h), 0);
  }
}

TEST_F(Fenwist, GridFollowsTheChosenLayer) {
  // Buttons 2 and 1 give dotted grids on layers 2 and 1; button 0 removes the grid and leaves
  // layer 1 active.
  d->Click(form->RGGrid->Buttons(2));
  EXPECT_EQ(vx->GridStyle(), GridStyleType::gsDotLines);
  EXPECT_EQ(vx->ActiveLayer(), 2);
  d->Click(form->RGGrid->Buttons(1));
  EXPECT_EQ(vx->GridStyle(), GridStyleType::gsDotLines);
  EXPECT_EQ(vx->ActiveLayer(), 1);
  d->Click(form->RGGrid->Buttons(0));
  EXPECT_EQ(vx->GridStyle(), GridStyleType::gsNone);
  EXPECT_EQ(vx->ActiveLayer(), 1);
}

TEST_F(Fenwist, ResetZoomFitsEachLayerToItsDataWithFifteenPercentMargins) {
  // Both layers are panned and then zoomed to a window first, so Reset Zoom has something to undo.
  d->Click(form->CBoxMouseAffectsLayer2);
  Pan(40, -25);
  d->Click(form->RGMouseAction->Buttons(1));
  // The zoom window is 120 by 90 pixels, starting 30 pixels in from the chart area's top left
  // corner.
  const TPoint a(vx->MarginLeft() + 30, vx->MarginTop() + 30), e(a.X + 120, a.Y + 90);
  vx->MouseMove({}, a.X, a.Y);
  d->Press(vx, a);
  d->Move(vx, e);
  d->Release(vx, e);
  d->Click(form->BButZoom11);
  for (int layer = 1; layer <= 2; ++layer) {
    SCOPED_TRACE(layer);
    // The sentinels make the first item of the layer set both the low and the high.
    double xlo = 1e300, xhi = -1e300, ylo = 1e300, yhi = -1e300;
    for (int k = 0; k < vx->NumItems(); ++k) {
      TChartItem it;
      vx->GetItem(k, it);
      if (it.Layer != layer) continue;
      xlo = std::min(xlo, it.X), xhi = std::max(xhi, it.X);
      ylo = std::min(ylo, it.Y), yhi = std::max(yhi, it.Y);
    }
    // The margin is 15 percent of the data's span on each side. Layer 1's x runs 0.2·i for i up to
    // 490, that is 0..98, so mx is 14.7 and X is expected at -14.7..112.7.
    const double mx = 0.15 * (xhi - xlo), my = 0.15 * (yhi - ylo);
    const TRange r = Range(layer);
    EXPECT_NEAR(r.XLow, xlo - mx, 1e-9);
    EXPECT_NEAR(r.XHigh, xhi + mx, 1e-9);
    EXPECT_NEAR(r.YLow, ylo - my, 1e-9);
    EXPECT_NEAR(r.YHigh, yhi + my, 1e-9);
  }
}

// Exit leaves the form hidden.
TEST_F(Fenwist, ExitClosesTheForm) {
  d->Click(form->BButExit);
  EXPECT_FALSE(form->Visible());
}
