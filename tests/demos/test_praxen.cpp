// praxen: the contour plot's surface colours at its pivots, the functions, the colour maps,
// the iso bars and their labels, the plot types, panning and "Zoom 1:1", the pivot
// resolutions and the progress bar.
#include <QApplication>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <set>

#include "base/QYR_qyrcolors.h"
#include "chart/QYR_ColorScale.h"
#include "chart/QYR_vexa.h"
#include "demos/praxen/mainfrm.h"
#include "gui/QYR_NumLab.h"
#include "gui/QYR_ProgBar.h"
#include "platform/ExtCtrls.h"
#include "platform/StdCtrls.h"
#include "tests/demos/driver.h"

using namespace qyr;
using demotest::TDriver;

namespace {

struct Praxen : ::testing::Test {
  void SetUp() override {
    form = new praxen::TForm1(nullptr);
    d = std::make_unique<TDriver>(form);
    cp = form->CP1;
  }
  void TearDown() override { d.reset(); }

  double XLow() const { return cp->ScaleX()->RangeLow(); }
  double XHigh() const { return cp->ScaleX()->RangeHigh(); }
  double YLow() const { return cp->ScaleY()->RangeLow(); }
  double YHigh() const { return cp->ScaleY()->RangeHigh(); }
  // The chart area's width and height (cw, ch).
  int Cw() const { return cp->Width() - cp->MarginLeft() - cp->MarginRight() - cp->ShadowWidth(); }
  int Ch() const { return cp->Height() - cp->MarginTop() - cp->MarginBottom() - cp->ShadowWidth(); }
  // The surface pixel at world point (x, y).
  TColor SurfaceAt(double x, double y) const {
    int32_t px, py;
    cp->WorldToPixel(x, y, px, py);
    return cp->ChartBitmap()->Canvas()->Pixels(px - cp->MarginLeft(), py - cp->MarginTop());
  }
  // The palette colour of a value: colour 1 at or below IsoLow, else element
  // round((z - IsoLow) / (IsoHigh - IsoLow) * n) (halves to even) at most n, 0 read as 1.
  TColor ValueColor(double z) const {
    const TColorArray* a = cp->ColorArray();
    const int n = a->Size();
    int k = 1;
    if (z > cp->IsoLow()) {
      const double q = std::min((z - cp->IsoLow()) / (cp->IsoHigh() - cp->IsoLow()) * n, double(n));
      k = std::max(1, static_cast<int>(std::nearbyint(q)));
    }
    return a->GetColorElem(k);
  }
  // Pivot counts for a resolution: the longer side of the chart area gets v div 5 + 1,
  // the other round(v / 5 * short / long) + 1.
  void ExpectPivots(int v) const {
    const double a = cp->Width() - cp->MarginLeft() - cp->MarginRight();
    const double b = cp->Height() - cp->MarginTop() - cp->MarginBottom();
    if (a < b) {
      EXPECT_EQ(cp->NumPivotsY(), v / 5 + 1);
      EXPECT_EQ(cp->NumPivotsX(), static_cast<int>(std::nearbyint(v / 5.0 * a / b)) + 1);
    } else {
      EXPECT_EQ(cp->NumPivotsX(), v / 5 + 1);
      EXPECT_EQ(cp->NumPivotsY(), static_cast<int>(std::nearbyint(v / 5.0 * b / a)) + 1);
    }
    EXPECT_EQ(cp->PivotResolution(), 5 * (v / 5 + 1));
  }
  void ExpectProgressDone() const { EXPECT_EQ(form->PBar1->Value(), 100); }
  void Choose(TRadioGroup* g, int Index) {
    d->Click(g->Buttons(Index));
    ASSERT_EQ(g->ItemIndex(), Index);
  }
  praxen::TForm1* form = nullptr;
  TContourPlot* cp = nullptr;
  std::unique_ptr<TDriver> d;
};

}  // namespace

TEST_F(Praxen, StartsWithTheSaddleInSpectrumColoursAndAVerticalScaleAtTheRight) {
  EXPECT_EQ(form->Caption(), "Application of TContourPlot");
  EXPECT_EQ(form->Width(), 750);
  EXPECT_EQ(form->Height(), 600);
  EXPECT_EQ(cp->PlotMode(), TContourPlotMode::cpmColorSurface);
  EXPECT_EQ(cp->AttachedColorScale(), form->ColScl);
  EXPECT_DOUBLE_EQ(XLow(), -5.2);
  EXPECT_DOUBLE_EQ(XHigh(), 20);
  EXPECT_DOUBLE_EQ(YLow(), -5.2);
  EXPECT_DOUBLE_EQ(YHigh(), 5.2);
  EXPECT_DOUBLE_EQ(cp->IsoLow(), -10);
  EXPECT_DOUBLE_EQ(cp->IsoHigh(), 10);
  ExpectPivots(60);
  ExpectProgressDone();
  // The surface at every inner pivot (the outer ones lie on the frame) has the colour of x * y.
  const int nx = cp->NumPivotsX(), ny = cp->NumPivotsY();
  const double dx = (XHigh() - XLow()) / (nx - 1), dy = (YHigh() - YLow()) / (ny - 1);
  for (int i = 2; i < nx; ++i)
    for (int j = 2; j < ny; ++j) {
      const double x = XLow() + (i - 1) * dx, y = YLow() + (j - 1) * dy;
      ASSERT_NEAR(cp->ZValue(i, j), x * y, 1e-9);
      EXPECT_EQ(SurfaceAt(x, y), ValueColor(x * y)) << i << "," << j;
    }
  // The two ends of the ramp: far below IsoLow and far above IsoHigh.
  const TColorArray* a = cp->ColorArray();
  EXPECT_EQ(a->GetColorElem(1), TColor(0x400020));
  EXPECT_EQ(a->GetColorElem(a->Size()), TColor(0x000040));
  EXPECT_EQ(SurfaceAt(5, 5), TColor(0x000040));
  EXPECT_EQ(SurfaceAt(5, -5), TColor(0x400020));
  // The colour scale stands upright right of the plot and shows the plot's colours.
  TColorScale* cs = form->ColScl;
  EXPECT_EQ(cs->Orientation(), TColScaleOrientation::csoVertical);
  EXPECT_TRUE(cs->Visible());
  EXPECT_GE(cs->ClientToScreen(TPoint(0, 0)).X, cp->ClientToScreen(TPoint(cp->Width(), 0)).X);
  EXPECT_DOUBLE_EQ(cs->ColorLow(), -10);
  EXPECT_DOUBLE_EQ(cs->ColorHigh(), 10);
  EXPECT_EQ(cs->ColorArray()->GetColorElem(1), a->GetColorElem(1));
  const int bx = cs->MarginLeft() + (cs->Width() - cs->MarginLeft() - cs->MarginRight()) / 2;
  const int top = cs->MarginTop() + 4, bottom = cs->Height() - cs->MarginBottom() - 4;
  EXPECT_NE(d->Pixel(cs, bx, top), d->Pixel(cs, bx, bottom));
  EXPECT_EQ(d->Pixel(cs, bx - 3, top + 20), d->Pixel(cs, bx + 3, top + 20));
}

TEST_F(Praxen, FunctionsGiveTheirValuesAtTheTablesPoints) {
  const double pi = std::numbers::pi;
  const struct {
    int Function;
    double X, Y, Z;
  } cases[] = {
      {0, 2, 3, 6},
      {0, -4, 5, -20},
      {1, 0, 0, 10},
      {1, 5, 5, 10 * std::exp(-5.0)},  // about 0.0674
      {2, pi / 1.7, 0, 10},
      {2, 0, 1, 0},
      {2, pi / 1.7, pi / 0.8, -10},
      {3, 2, 4, 3},  // the dip of depth 5 below the saddle's 8
      {3, 0, 0, -5 * std::exp(-0.2)},
      {3, 12, -3, -36 - 5 * std::exp(-0.01 * (100 + 49))},
  };
  for (const auto& c : cases)
    EXPECT_NEAR(praxen::FunctionValue(c.Function, c.X, c.Y), c.Z, 1e-12) << c.Function << " " << c.X << "," << c.Y;
  EXPECT_NEAR(praxen::FunctionValue(1, 5, 5), 0.0674, 5e-5);
  // Over the plot's range the saddle with the dip stays within the saddle's values.
  for (double x = -5.2; x <= 20; x += 0.4)
    for (double y = -5.2; y <= 5.2; y += 0.4) {
      const double z = praxen::FunctionValue(3, x, y);
      EXPECT_LE(z, x * y);
      EXPECT_GE(z, x * y - 5);
    }
  // Each item recalculates the plot with its function, and the bar ends at 100.
  for (int f = 0; f < 4; ++f) {
    SCOPED_TRACE(f);
    Choose(form->RGFunction, f);
    ExpectProgressDone();
    const int nx = cp->NumPivotsX(), ny = cp->NumPivotsY();
    const double dx = (XHigh() - XLow()) / (nx - 1), dy = (YHigh() - YLow()) / (ny - 1);
    for (int i = 1; i <= nx; i += 3)
      for (int j = 1; j <= ny; j += 2) {
        const double x = XLow() + (i - 1) * dx, y = YLow() + (j - 1) * dy;
        EXPECT_NEAR(cp->ZValue(i, j), praxen::FunctionValue(f, x, y), 1e-9);
      }
  }
}

// "Gray" has 10 steps from black to white: the grey values k * 255 / 10, k = 0 .. 10.
TEST_F(Praxen, GrayShowsAGreyScaleOfTenSteps) {
  Choose(form->RGColorMap, 0);
  ExpectProgressDone();
  EXPECT_EQ(cp->ColorArray()->GetColorElem(1), clBlack);
  EXPECT_EQ(cp->ColorArray()->GetColorElem(cp->ColorArray()->Size()), clWhite);
  std::set<TColor> shades;
  const TBitmap* b = cp->ChartBitmap();
  for (int y = 2; y < b->Height() - 2; y += 3)
    for (int x = 2; x < b->Width() - 2; x += 3) {
      const TColor c = b->Canvas()->Pixels(x, y);
      const int r = c & 0xFF, g = (c >> 8) & 0xFF, bl = (c >> 16) & 0xFF;
      ASSERT_TRUE(r == g && g == bl) << std::hex << c << " at " << std::dec << x << "," << y;
      const double k = r / 25.5;
      EXPECT_NEAR(k, std::round(k), 0.05) << r;
      shades.insert(c);
    }
  EXPECT_LE(shades.size(), 11u);
  EXPECT_GE(shades.size(), 8u);  // the saddle spans the whole ramp
  EXPECT_TRUE(shades.count(clBlack));
  EXPECT_TRUE(shades.count(clWhite));
  // Every item of the map can be chosen again; "Spectrum" gives back the design's colours.
  for (int k : {1, 2, 3, 4}) {
    Choose(form->RGColorMap, k);
    ExpectProgressDone();
  }
  EXPECT_EQ(SurfaceAt(5, 5), TColor(0x000040));
}

TEST_F(Praxen, IsoBarsSetTheBoundsAndBothLabelsFollowThePlot) {
  form->SBarIsoHigh->SetPosition(55);
  EXPECT_DOUBLE_EQ(cp->IsoHigh(), 5.5);
  EXPECT_DOUBLE_EQ(form->NLabHighCol->Value(), 5.5);
  EXPECT_DOUBLE_EQ(form->ColScl->ColorHigh(), 5.5);
  ExpectProgressDone();
  // The low bar pushed above the high bound moves it to IsoLow + 1: both labels show it.
  form->SBarIsoStart->SetPosition(80);
  EXPECT_DOUBLE_EQ(cp->IsoLow(), 8);
  EXPECT_DOUBLE_EQ(cp->IsoHigh(), 9);
  EXPECT_DOUBLE_EQ(form->NLabLowCol->Value(), 8);
  EXPECT_DOUBLE_EQ(form->NLabHighCol->Value(), 9);
  // The high bar pulled below the low bound moves it to IsoHigh - 1.
  form->SBarIsoHigh->SetPosition(-150);
  EXPECT_DOUBLE_EQ(cp->IsoHigh(), -15);
  EXPECT_DOUBLE_EQ(cp->IsoLow(), -16);
  EXPECT_DOUBLE_EQ(form->NLabLowCol->Value(), -16);
  EXPECT_DOUBLE_EQ(form->NLabHighCol->Value(), -15);
  // The iso distance bar.
  form->SBarIsoDist->SetPosition(125);
  EXPECT_DOUBLE_EQ(cp->IsoDist(), 1.25);
  EXPECT_DOUBLE_EQ(form->NLabIsoDist->Value(), 1.25);
}

TEST_F(Praxen, PlotTypesShowAndHideTheIsoControlsAndTheColourScale) {
  EXPECT_FALSE(form->SBarIsoDist->Visible());
  EXPECT_FALSE(form->NLabIsoDist->Visible());
  const struct {
    int Item;
    TContourPlotMode Mode;
    bool Iso, Scale;
  } cases[] = {{0, TContourPlotMode::cpmDots, true, true},
               {1, TContourPlotMode::cpmMonoDots, true, false},
               {2, TContourPlotMode::cpmColorSurface, false, true},
               {1, TContourPlotMode::cpmMonoDots, true, false},
               {0, TContourPlotMode::cpmDots, true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Item);
    Choose(form->RadioGroup1, c.Item);
    EXPECT_EQ(cp->PlotMode(), c.Mode);
    EXPECT_EQ(form->SBarIsoDist->Visible(), c.Iso);
    EXPECT_EQ(form->NLabIsoDist->Visible(), c.Iso);
    EXPECT_EQ(form->ColScl->Visible(), c.Scale);
    ExpectProgressDone();
  }
}

TEST_F(Praxen, PanningMovesTheRangeAndZoomOneToOneRestoresIt) {
  const double xlo = XLow(), xhi = XHigh(), ylo = YLow(), yhi = YHigh();
  const TPoint from(cp->MarginLeft() + Cw() / 2, cp->MarginTop() + Ch() / 2);
  cp->MouseMove({}, from.X, from.Y);  // no button: a drag still in progress ends
  d->Press(cp, from);
  d->Move(cp, from);
  d->Move(cp, TPoint(from.X + 20, from.Y + 20));
  d->Release(cp, TPoint(from.X + 20, from.Y + 20));
  const double sx = (xhi - xlo) * 20 / Cw(), sy = (yhi - ylo) * 20 / Ch();
  EXPECT_NEAR(XLow(), xlo - sx, 1e-9);
  EXPECT_NEAR(XHigh(), xhi - sx, 1e-9);
  EXPECT_NEAR(YLow(), ylo + sy, 1e-9);
  EXPECT_NEAR(YHigh(), yhi + sy, 1e-9);
  d->Wait(0);
  ExpectProgressDone();
  d->Click(form->SpeedButton1);
  EXPECT_DOUBLE_EQ(XLow(), -5);
  EXPECT_DOUBLE_EQ(XHigh(), 5);
  EXPECT_DOUBLE_EQ(YLow(), -5);
  EXPECT_DOUBLE_EQ(YHigh(), 5);
  ExpectProgressDone();
  // The pivot grid follows: its corners lie on the new range.
  const int nx = cp->NumPivotsX(), ny = cp->NumPivotsY();
  EXPECT_NEAR(cp->ZValue(1, 1), 25, 1e-9);
  EXPECT_NEAR(cp->ZValue(nx, 1), -25, 1e-9);
  EXPECT_NEAR(cp->ZValue(nx, ny), 25, 1e-9);
}

TEST_F(Praxen, MouseActionsAndPivotResolutions) {
  const struct {
    int Item;
    TMouseActMode Mode;
    TCrossHMode Cross;
  } actions[] = {{3, TMouseActMode::maDragCrossH, TCrossHMode::chBoth},
                 {1, TMouseActMode::maZoomWindPos, TCrossHMode::chOff},
                 {2, TMouseActMode::maZoomDrag, TCrossHMode::chOff},
                 {0, TMouseActMode::maPan, TCrossHMode::chOff}};
  for (const auto& a : actions) {
    SCOPED_TRACE(a.Item);
    Choose(form->RGMouseAction, a.Item);
    EXPECT_EQ(cp->MouseAction(), a.Mode);
    EXPECT_EQ(cp->CrossHair()->Mode(), a.Cross);
  }
  const int res[] = {10, 20, 50, 100, 200, 500, 1000, 2000};
  for (int k : {0, 7, 3, 1, 5, 2, 6, 4}) {
    SCOPED_TRACE(res[k]);
    Choose(form->RGPivotNum, k);
    ExpectPivots(res[k]);
    ExpectProgressDone();
    form->PBar1->SetPBarValue(0);
  }
}

namespace {

// Tab walks the settings in the form's order, from "Mouse Action" on, and every stop shows
// that it has the focus: each control's picture changes when the focus comes.
TEST_F(Praxen, TabWalksTheFormsOrderAndEveryStopShows) {
  form->SelectNext(nullptr, true, true);
  TDriver::Wait(0);
  // Radio buttons stand for their group.
  auto stop = [this] {
    TControl* c = form->ActiveControl();
    if (c && dynamic_cast<TRadioButton*>(c)) c = c->Parent();
    return c;
  };
  const std::vector<TControl*> expected = {form->RGMouseAction, form->RadioGroup1,  form->RGPivotNum,
                                           form->RGColorMap,    form->RGFunction,   form->BButExit,
                                           form->SBarIsoHigh,   form->SBarIsoStart, form->RGMouseAction};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    ASSERT_EQ(stop(), expected[i]) << i << ": " << (stop() ? stop()->Name() : "none");
    TWinControl* focused = form->ActiveControl();
    const QImage with = focused->Widget()->grab().toImage();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    TDriver::Wait(0);
    EXPECT_NE(focused->Widget()->grab().toImage(), with) << focused->Name() << " shows no focus";
  }
}

}  // namespace

TEST_F(Praxen, ExitClosesTheForm) {
  d->Click(form->BButExit);
  EXPECT_FALSE(form->Visible());
}
