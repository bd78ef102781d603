// The contour plot: pivot grid and settings, estimation and when it runs again, the
// surface, dots and masked pivots in the chart bitmap, labels, the colour legend and the
// render event.
#include <gtest/gtest.h>

#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "internal/QYR_cpudispatch.h"
#include "chart/QYR_ColorScale.h"
#include "chart/QYR_vexa.h"
#include "platform/Forms.h"
#include "platform/Graphics.h"
#include "platform/TextFile.h"
#include "tests/support/values.h"
#include "tests/support/ink.h"

using namespace qyr;

namespace {

using qyrtest::kNaN;

using qyrtest::Pix;

struct Contour : ::testing::Test {
  void SetUp() override {
    form = new TForm(nullptr);
    form->SetBounds(0, 0, 700, 500);
    p = new TContourPlot(form);
    p->SetName("Contour1");
    p->SetParent(form);
    p->SetBounds(0, 0, 280, 200);
    form->Show();
  }
  void TearDown() override { delete form; }
  // Counts calls of the handler, which answers z = f(x, y).
  void Answer(std::function<double(double, double)> f) {
    p->OnEstimateZVal = [this, f](TObject*, double x, double y, int32_t, int32_t, double& z, uint8_t&) {
      ++calls;
      z = f(x, y);
    };
  }
  // Bitmap position of a world point of layer 1.
  std::pair<int, int> At(double x, double y) const {
    int32_t px, py;
    p->WorldToPixel(x, y, px, py);
    return {px - p->MarginLeft(), py - p->MarginTop()};
  }
  TColor Palette(int32_t k) const { return p->ColorArray()->GetColorElem(k); }
  // The value colour of z by the rule: colour 1 at or below IsoLow, else element round(q).
  TColor ValueColour(double z) const {
    const int32_t n = p->ColorArray()->Size();
    if (std::isnan(z) || z <= p->IsoLow()) return Palette(1);
    double q = (z - p->IsoLow()) / (p->IsoHigh() - p->IsoLow()) * n;
    if (q > n) q = n;
    return Palette(std::max(1, static_cast<int32_t>(std::nearbyint(q))));
  }
  const TBitmap* Bmp() const { return p->ChartBitmap(); }
  int W() const { return Bmp()->Width(); }
  int H() const { return Bmp()->Height(); }
  // Greys from black to white, one step per element: the element of a pixel is its red part.
  void GreyPalette(int32_t n) {
    p->ColorArray()->SetSize(n);
    const TColor g[] = {clBlack, 0xEFEFEF};
    p->ColorArray()->FillByInterpolation(0, g);
  }

  TForm* form = nullptr;
  TContourPlot* p = nullptr;
  int calls = 0;
};

const TColor kStandard[16] = {clBlack, clMaroon, clGreen, clOlive, clNavy, clPurple, clTeal, clGray,
                              clSilver, clRed, clLime, clYellow, clBlue, clFuchsia, clAqua, clWhite};

}  // namespace

// ================================================================ model

TEST_F(Contour, NewPlot) {
  EXPECT_EQ(p->NumPivotsX(), 44);
  EXPECT_EQ(p->NumPivotsY(), 30);
  EXPECT_EQ(p->PivotResolution(), 220);
  EXPECT_EQ(p->PlotMode(), TContourPlotMode::cpmColorSurface);
  EXPECT_EQ(p->IsoLow(), -1.0);
  EXPECT_EQ(p->IsoHigh(), 1.0);
  EXPECT_EQ(p->IsoDist(), 0.1);
  EXPECT_TRUE(p->Enabled());
  EXPECT_EQ(p->AttachedColorScale(), nullptr);
  EXPECT_EQ(p->GridStyle(), GridStyleType::gsPoints);
  EXPECT_EQ(p->ScaleX()->RangeLow(), -5.2);
  EXPECT_EQ(p->ScaleX()->RangeHigh(), 5.2);
  EXPECT_EQ(p->ScaleY()->RangeLow(), -5.2);
  EXPECT_EQ(p->ScaleY()->RangeHigh(), 5.2);
  EXPECT_EQ(p->MarginLeft(), 50);
  EXPECT_EQ(p->MarginRight(), 20);
  EXPECT_EQ(p->MarginTop(), 20);
  EXPECT_EQ(p->MarginBottom(), 40);
  for (int n = 1; n <= MaxLayers; ++n) {
    EXPECT_EQ(p->GetScalePropsX(n)->Visible(), n == 1) << n;
    EXPECT_EQ(p->GetScalePropsY(n)->Visible(), n == 1) << n;
  }
  EXPECT_EQ(p->CrossHair(), p->CrossHair1());
  ASSERT_EQ(p->MaskColors()->Size(), 255);
  for (int k = 1; k <= 16; ++k) EXPECT_EQ(p->MaskColors()->GetColorElem(k), kStandard[k - 1]) << k;
  EXPECT_EQ(p->MaskColors()->GetColorElem(255), clWhite);
  EXPECT_EQ(p->ColorArray()->Size(), 1000);
}

TEST_F(Contour, PivotCounts) {
  // PivotResolution follows the chart area's aspect: the longer side gets value div 5 + 1.
  struct Case { int w, h, res, nx, ny; } cases[] = {
      {290, 212, 100, 21, 15},   // area 220 x 152: round(20 * 152 / 220) + 1
      {222, 280, 100, 15, 21},   // area 152 x 220
      {290, 212, 1, 3, 2},       // clamped to 10: 3 and round(2 * 152 / 220) + 1 = 1 + 1
      {290, 212, 9000, 1001, 692},  // clamped to 5000: beyond the 1000 of the counts' setters
  };
  for (auto c : cases) {
    p->SetBounds(0, 0, c.w, c.h);
    p->SetPivotResolution(c.res);
    EXPECT_EQ(p->NumPivotsX(), c.nx) << c.w << " " << c.res;
    EXPECT_EQ(p->NumPivotsY(), c.ny) << c.w << " " << c.res;
  }
  p->SetBounds(0, 0, 290, 212);
  p->SetPivotResolution(100);
  EXPECT_EQ(p->PivotResolution(), 105);
  // No usable area: both counts are value div 5 + 1 (no division by the area).
  p->SetMarginLeft(1000);
  p->SetPivotResolution(100);
  EXPECT_EQ(p->NumPivotsX(), 21);
  EXPECT_EQ(p->NumPivotsY(), 21);

  // The counts' setters clamp to 2..1000 and start a fresh mask.
  p->SetMarginLeft(50);
  p->OnEstimateZVal = [](TObject*, double, double, int32_t, int32_t, double& z, uint8_t& m) {
    z = 1;
    m = 3;
  };
  p->Recalculate();
  EXPECT_EQ(p->MaskByte(2, 2), 3);
  p->OnEstimateZVal = nullptr;  // without a handler every z is 0 and the masks stay
  struct Set { int value, want; } sets[] = {{1, 2}, {5000, 1000}, {-7, 2}, {17, 17}};
  for (auto s : sets) {
    p->SetNumPivotsX(s.value);
    EXPECT_EQ(p->NumPivotsX(), s.want);
    p->SetNumPivotsY(s.value);
    EXPECT_EQ(p->NumPivotsY(), s.want);
    EXPECT_EQ(p->MaskByte(1, 1), 0);
    EXPECT_EQ(p->MaskByte(2, 2), 0);
    EXPECT_EQ(p->ZValue(2, 2), 0.0);
  }
}

TEST_F(Contour, IsoBoundsStayInOrder) {
  struct Step { bool low; double value, wantLow, wantHigh; } steps[] = {
      {true, 3, 3, 4},      {false, -5, -6, -5},        {true, -2, -2, -1},
      {false, 7, -2, 7},    {true, kNaN, -2, 7},        {false, HUGE_VAL, -2, 7},
      {true, -2, -2, 7},
  };
  for (auto s : steps) {
    if (s.low)
      p->SetIsoLow(s.value);
    else
      p->SetIsoHigh(s.value);
    EXPECT_EQ(p->IsoLow(), s.wantLow) << s.low << " " << s.value;
    EXPECT_EQ(p->IsoHigh(), s.wantHigh) << s.low << " " << s.value;
  }
  // Huge bounds still keep IsoHigh above IsoLow.
  p->SetIsoLow(1e300);
  EXPECT_GT(p->IsoHigh(), p->IsoLow());
}

TEST_F(Contour, PivotsSpanTheVisibleRange) {
  std::map<std::pair<int, int>, std::pair<double, double>> seen;
  p->OnEstimateZVal = [&](TObject* s, double x, double y, int32_t i, int32_t j, double& z, uint8_t& m) {
    EXPECT_EQ(s, p);
    EXPECT_EQ(z, 0.0);
    EXPECT_EQ(m, 0);
    seen[{i, j}] = {x, y};
  };
  auto check = [&](const std::function<void()>& act, double xlo, double ylo, double xhi, double yhi) {
    seen.clear();
    act();
    const int nx = p->NumPivotsX(), ny = p->NumPivotsY();
    ASSERT_EQ(seen.size(), static_cast<size_t>(nx * ny));
    const auto first = seen[std::make_pair(1, 1)], last = seen[std::make_pair(nx, ny)];
    const auto inner = seen[std::make_pair(2, 3)];
    EXPECT_EQ(first.first, xlo);
    EXPECT_EQ(first.second, ylo);
    EXPECT_NEAR(last.first, xhi, 1e-12 * std::fabs(xhi - xlo));
    EXPECT_NEAR(last.second, yhi, 1e-12 * std::fabs(yhi - ylo));
    EXPECT_NEAR(inner.first, xlo + (xhi - xlo) / (nx - 1), 1e-12);
    EXPECT_NEAR(inner.second, ylo + 2 * (yhi - ylo) / (ny - 1), 1e-12);
  };
  check([&] { p->Recalculate(); }, -5.2, -5.2, 5.2, 5.2);
  check([&] { p->SetRange(1, -3, 2, 4); }, 1, -3, 2, 4);  // a zoom
  p->SetNumPivotsX(7);
  p->SetNumPivotsY(5);
  // Through the chart's own operation, which tells the plot nothing.
  check([&] { p->TCustomVexa::SetRange(1, 10, 20, 30, 40); }, 10, 20, 30, 40);
  check([&] { p->SetRange(5, 0, -5, 1); }, 5, 0, -5, 1);  // a reversed X axis
}

TEST_F(Contour, EstimatesOnlyWhenSomethingChanged) {
  Answer([](double x, double) { return x; });
  p->Paint();
  const int full = p->NumPivotsX() * p->NumPivotsY();
  EXPECT_EQ(calls, full);
  // Nothing changed: the kept surface is shown.
  calls = 0;
  p->Paint();
  p->CrossHair()->SetCrossHMode(TCrossHMode::chBoth);  // a cross-hair moves: repaint only
  p->CrossHair()->SetCrossHPosX(1.5);
  p->SetEnabled(false);  // repaints without asking again
  p->SetEnabled(true);
  EXPECT_EQ(calls, 0);

  // Everything that changes what the surface shows asks again, once per pivot.
  struct Step { const char* what; std::function<void()> act; } steps[] = {
      {"Recalculate", [&] { p->Recalculate(); }},
      {"range through the axis settings", [&] { p->ScaleX()->SetRangeLow(-4); }},
      {"range through the chart", [&] { p->TCustomVexa::SetRange(1, -1, -1, 1, 1); }},
      {"size", [&] { p->SetBounds(0, 0, 300, 220); }},
      {"margin", [&] { p->SetMarginLeft(60); }},
      {"IsoDist", [&] { p->SetIsoDist(0.2); }},
      {"IsoLow", [&] { p->SetIsoLow(-2); }},
      {"plot mode", [&] { p->SetPlotMode(TContourPlotMode::cpmDots); }},
      {"palette", [&] { p->ColorArray()->SetColorElem(5, clRed); }},
      {"text label", [&] { p->TextLabel(3)->SetTxtLblCaption("x"); }},
      {"chart colour", [&] { p->SetChartColor(clYellow); }},
      {"paint released", [&] {
         p->SetSuppressPaint(true);
         p->SetSuppressPaint(false);
       }},
  };
  for (auto& s : steps) {
    calls = 0;
    s.act();
    p->Paint();  // a second paint finds nothing new
    EXPECT_EQ(calls, p->NumPivotsX() * p->NumPivotsY()) << s.what;
  }
  calls = 0;
  p->SetNumPivotsX(10);
  EXPECT_EQ(calls, 10 * p->NumPivotsY());
  // The plot's own handlers leave the chart's events to the application.
  EXPECT_FALSE(static_cast<bool>(p->OnZoomPan));
  EXPECT_FALSE(static_cast<bool>(p->OnResize));
}

TEST_F(Contour, DisabledGivesZerosAndKeepsMasks) {
  p->SetNumPivotsX(6);
  p->SetNumPivotsY(4);
  p->OnEstimateZVal = [&](TObject*, double, double, int32_t i, int32_t j, double& z, uint8_t& m) {
    ++calls;
    z = i * 10 + j;
    if (i == 2) m = 9;
  };
  p->Recalculate();
  EXPECT_EQ(p->ZValue(3, 4), 34);
  EXPECT_EQ(p->LargestZ(), 64);
  EXPECT_EQ(p->SmallestZ(), 11);
  p->SetEnabled(false);
  calls = 0;
  p->Recalculate();
  EXPECT_EQ(calls, 0);
  for (int i = 1; i <= 6; ++i)
    for (int j = 1; j <= 4; ++j) {
      EXPECT_EQ(p->ZValue(i, j), 0.0);
      EXPECT_EQ(p->MaskByte(i, j), i == 2 ? 9 : 0);
    }
  EXPECT_EQ(p->LargestZ(), 0.0);
  EXPECT_EQ(p->SmallestZ(), 0.0);
  // A handler that leaves Mask alone keeps the pivot's mask.
  p->SetEnabled(true);
  Answer([](double, double) { return 1.0; });
  p->Recalculate();
  EXPECT_EQ(p->MaskByte(2, 3), 9);
  EXPECT_EQ(p->MaskByte(3, 3), 0);
}

TEST_F(Contour, ProgressRisesTo100) {
  std::vector<int> seen;
  p->OnProgress = [&](TObject* s, int32_t pc) {
    EXPECT_EQ(s, p);
    seen.push_back(pc);
  };
  Answer([](double x, double y) { return x * y; });
  for (auto mode : {TContourPlotMode::cpmColorSurface, TContourPlotMode::cpmColorSurfNoIp}) {
    seen.clear();
    p->SetPlotMode(mode);
    p->Paint();
    ASSERT_FALSE(seen.empty());
    EXPECT_GE(seen.front(), 0);
    EXPECT_EQ(seen.back(), 100);
    for (size_t k = 1; k < seen.size(); ++k) EXPECT_LE(seen[k - 1], seen[k]) << k;
    // Three stages: estimation up to 30, cells up to 80, masks up to 100.
    EXPECT_EQ(seen.size(), static_cast<size_t>(3 * 44 - (mode == TContourPlotMode::cpmColorSurface ? 1 : 0)));
  }
}

TEST_F(Contour, AssignCopiesTheModel) {
  auto* q = new TContourPlot(form);
  q->SetParent(form);
  q->SetBounds(300, 0, 280, 200);
  TColorScale* cs = new TColorScale(form);
  p->SetPlotMode(TContourPlotMode::cpmDots);
  p->SetNumPivotsX(5);
  p->SetNumPivotsY(6);
  p->SetIsoLow(-3);
  p->SetIsoHigh(2);
  p->SetIsoDist(0.5);
  p->SetAttachedColorScale(cs);
  p->SetEnabled(false);
  p->ColorArray()->SetColorElem(1, clRed);
  p->OnEstimateZVal = [](TObject*, double, double, int32_t i, int32_t j, double& z, uint8_t& m) {
    z = i - j;
    m = i == j ? 4 : 0;
  };
  p->SetEnabled(true);
  p->Recalculate();
  q->Assign(p);
  EXPECT_EQ(q->PlotMode(), TContourPlotMode::cpmDots);
  EXPECT_EQ(q->NumPivotsX(), 5);
  EXPECT_EQ(q->NumPivotsY(), 6);
  EXPECT_EQ(q->IsoLow(), -3);
  EXPECT_EQ(q->IsoHigh(), 2);
  EXPECT_EQ(q->IsoDist(), 0.5);
  EXPECT_EQ(q->ZValue(5, 2), 3);
  EXPECT_EQ(q->MaskByte(3, 3), 4);
  EXPECT_EQ(q->LargestZ(), 4);
  EXPECT_EQ(q->SmallestZ(), -5);
  EXPECT_EQ(q->AttachedColorScale(), cs);
  EXPECT_TRUE(static_cast<bool>(q->OnEstimateZVal));
  EXPECT_NE(q->ColorArray()->GetColorElem(1), clRed);  // palettes are not copied
  // Not Enabled either.
  p->SetEnabled(false);
  q->Assign(p);
  EXPECT_TRUE(q->Enabled());
  // The copy watches the colour scale too.
  delete cs;
  EXPECT_EQ(p->AttachedColorScale(), nullptr);
  EXPECT_EQ(q->AttachedColorScale(), nullptr);
  // A plain chart copies only the chart's settings.
  TVexa v(form);
  v.SetChartColor(clAqua);
  q->Assign(&v);
  EXPECT_EQ(q->ChartColor(), clAqua);
  EXPECT_EQ(q->NumPivotsX(), 5);
}

// ================================================================ pixels

TEST_F(Contour, ConstantSurfaceColours) {
  struct Case { double z; int32_t element; } cases[] = {
      {-7, 1}, {-1, 1}, {kNaN, 1}, {1, 1000}, {50, 1000}, {HUGE_VAL, 1000}, {0, 500}, {-0.5, 250},
  };
  for (auto c : cases) {
    Answer([&](double, double) { return c.z; });
    p->Recalculate();
    const TColor want = Palette(c.element);
    int wrong = 0;
    for (int y = 1; y < H() - 1; ++y)
      for (int x = 1; x < W() - 1; ++x) wrong += Pix(Bmp(), x, y) != want;
    EXPECT_EQ(wrong, 0) << c.z;
    // The frame of the chart area is drawn over it.
    EXPECT_EQ(Pix(Bmp(), 0, 0), clBlack);
    EXPECT_EQ(Pix(Bmp(), W() - 1, H() - 1), clBlack);
  }
}

TEST_F(Contour, ColoursRiseWithZ) {
  GreyPalette(256);
  p->SetIsoLow(-5.2);
  p->SetIsoHigh(5.2);
  Answer([](double x, double) { return x; });
  p->Recalculate();
  for (int y : {5, H() / 2, H() - 5}) {
    int last = -1;
    for (int x = 1; x < W() - 1; ++x) {
      const int red = Pix(Bmp(), x, y) & 0xFF;
      EXPECT_GE(red, last) << x << "," << y;
      last = red;
    }
    EXPECT_LT(Pix(Bmp(), 1, y) & 0xFF, 10);
    EXPECT_GT(Pix(Bmp(), W() - 2, y) & 0xFF, 230);
  }
}

TEST_F(Contour, CellIsSplitIntoSubRectangles) {
  // Chart area 210 x 160: 71 pivot columns make cells 3 pixels wide, 5 pivot rows 40 high.
  p->SetBounds(0, 0, 280, 220);
  p->SetNumPivotsX(71);
  p->SetNumPivotsY(5);
  GreyPalette(240);  // one grey per element
  p->SetIsoLow(-6);
  p->SetIsoHigh(-1.5);
  Answer([](double x, double y) { return 3 * x + y; });
  p->Recalculate();
  const double dx = 10.4 / 70, dy = 10.4 / 4;
  const int i = 30, j = 2;
  const double x0 = -5.2 + (i - 1) * dx, y0 = -5.2 + (j - 1) * dy;
  const double z00 = 3 * x0 + y0, z10 = 3 * (x0 + dx) + y0, z01 = 3 * x0 + y0 + dy, z11 = 3 * (x0 + dx) + y0 + dy;
  const int c0 = At(x0, y0).first;
  ASSERT_EQ(At(x0 + dx, y0).first - c0, 3);
  std::set<TColor> seen;
  for (int a = 0; a < 3; ++a)
    for (int b = 0; b < 5; ++b) {
      const double s = a / 3.0, t = b / 5.0;
      const double z = (1 - t) * (z00 + (z10 - z00) * s) + t * (z01 + (z11 - z01) * s);
      const int rLow = At(x0, y0 + t * dy).second, rHigh = At(x0, y0 + (b + 1) / 5.0 * dy).second;
      const int row = (rLow + rHigh) / 2;
      EXPECT_EQ(Pix(Bmp(), c0 + a, row), ValueColour(z)) << a << "," << b;
      seen.insert(Pix(Bmp(), c0 + a, row));
    }
  EXPECT_EQ(seen.size(), 15u);
}

TEST_F(Contour, SurfaceWithoutMasksMatchesTheCellByCellFill) {
  // Without masked pivots each pixel is written once; with one masked corner pivot every
  // cell is filled in full in turn.  Both give the same picture outside that pivot's mask.
  uint8_t corner = 0;
  for (auto [nx, ny] : {std::pair{23, 17}, std::pair{300, 250}, std::pair{211, 141}}) {
    p->SetNumPivotsX(nx);
    p->SetNumPivotsY(ny);
    for (bool reversed : {false, true}) {
      p->SetRange(reversed ? 5.2 : -5.2, -5.2, reversed ? -5.2 : 5.2, 5.2);
      corner = 0;
      p->OnEstimateZVal = [&](TObject*, double x, double y, int32_t i, int32_t j, double& z, uint8_t& m) {
        z = std::sin(x) * std::cos(y) + 0.02 * x * y;
        m = i == 1 && j == 1 ? corner : 0;
      };
      p->Recalculate();
      TBitmap own;
      own.Assign(p->ChartBitmap());
      corner = 12;
      p->Recalculate();
      const double dx = (p->ScaleX()->RangeHigh() - p->ScaleX()->RangeLow()) / (nx - 1);
      const double dy = 10.4 / (ny - 1);
      const double x1 = p->ScaleX()->RangeLow(), y1 = -5.2;
      auto a = At(x1 - dx / 2, y1 - dy / 2), b = At(x1 + dx / 2, y1 + dy / 2);
      int differ = 0;
      for (int y = 0; y < H(); ++y)
        for (int x = 0; x < W(); ++x) {
          if (x >= std::min(a.first, b.first) && x <= std::max(a.first, b.first) && y >= std::min(a.second, b.second) &&
              y <= std::max(a.second, b.second))
            continue;
          differ += Pix(Bmp(), x, y) != Pix(&own, x, y);
        }
      EXPECT_EQ(differ, 0) << nx << " x " << ny << (reversed ? " reversed" : "");
    }
  }
}

TEST_F(Contour, VectorAndPortableColumnsAgree) {
  // Colours and extremes are taken column by column, with vector code where the processor
  // has it: both kinds of code give the same pixels and the same extremes, signs of zero
  // included, for columns shorter than a vector, of odd length and for awkward values.
  // A palette of 4 over 0..8 puts z = 1, 3, 5, 7 on exact halves (0.5 .. 3.5).
  const double inf = HUGE_VAL, tiny = 4.9e-324;
  const std::vector<double> values[] = {
      {1, 3, 5, 7, 0, 8, 8.000001, 2.5, kNaN, -inf, inf, tiny, -tiny, 1e308, -1e308, 4, 6.0000001},
      {-0.0, 0.0, -3, -0.0, -1},      // largest a zero: the first of them
      {0.0, -0.0, 2, 0.0},            // smallest a zero
      {kNaN, kNaN, kNaN},             // no number at all
      {-2, -0.0, -5, 0.0, -7, 0.0, -1, -0.0, -9},
  };
  p->ColorArray()->SetSize(4);
  for (int k = 0; k <= 4; ++k) p->ColorArray()->SetColorElem(k, 0x102030 * (k + 1));
  p->SetIsoLow(0);
  p->SetIsoHigh(8);
  for (auto [nx, ny] : {std::pair{23, 17}, std::pair{7, 3}, std::pair{9, 8}, std::pair{2, 2}}) {
    p->SetNumPivotsX(nx);
    p->SetNumPivotsY(ny);
    for (const std::vector<double>& v : values) {
      // By value: a later setter paints with this handler after the loop moved on.
      p->OnEstimateZVal = [v, rows = ny](TObject*, double, double, int32_t i, int32_t j, double& z, uint8_t&) {
        z = v[static_cast<size_t>((i - 1) * rows + j - 1) % v.size()];
      };
      struct Result {
        TBitmap bmp;
        double largest, smallest;
      } r[2];
      for (int portable = 0; portable < 2; ++portable) {
        const bool old = dispatch::SetPortableOnly(portable == 1);
        p->Recalculate();
        dispatch::SetPortableOnly(old);
        r[portable].bmp.Assign(p->ChartBitmap());
        r[portable].largest = p->LargestZ();
        r[portable].smallest = p->SmallestZ();
      }
      const std::string what = std::to_string(nx) + " x " + std::to_string(ny) + ", " + std::to_string(v.size());
      int differ = 0;
      for (int y = 0; y < H(); ++y)
        for (int x = 0; x < W(); ++x) differ += Pix(&r[0].bmp, x, y) != Pix(&r[1].bmp, x, y);
      EXPECT_EQ(differ, 0) << what;
      for (auto [a, b] : {std::pair{r[0].largest, r[1].largest}, std::pair{r[0].smallest, r[1].smallest}}) {
        EXPECT_EQ(a, b) << what;
        EXPECT_EQ(std::signbit(a), std::signbit(b)) << what;
      }
    }
  }
  // The extremes as the plain fold gives them: first zero kept, NaN never taken.
  p->SetNumPivotsX(2);
  p->SetNumPivotsY(5);
  for (const auto& [v, largest, smallest] :
       {std::tuple{values[1], -0.0, -3.0}, std::tuple{values[2], 2.0, 0.0}, std::tuple{values[3], -1.7e308, 1.7e308}}) {
    p->OnEstimateZVal = [w = v](TObject*, double, double, int32_t i, int32_t j, double& z, uint8_t&) {
      z = w[static_cast<size_t>((i - 1) * 5 + j - 1) % w.size()];
    };
    p->Recalculate();
    EXPECT_EQ(p->LargestZ(), largest);
    EXPECT_EQ(std::signbit(p->LargestZ()), std::signbit(largest));
    EXPECT_EQ(p->SmallestZ(), smallest);
    EXPECT_EQ(std::signbit(p->SmallestZ()), std::signbit(smallest));
  }
}

TEST_F(Contour, SurfaceFollowsPaletteChangedAfterTheEstimation) {
  // The estimation takes the value colours of the palette and iso range of its time; the
  // surface rendered later takes those of its own time.
  Answer([](double, double) { return 0.5; });
  p->Recalculate();
  EXPECT_EQ(Pix(Bmp(), W() / 2, H() / 2), Palette(750));
  p->SetSuppressPaint(true);
  p->EstimateGrid();
  p->SetIsoHigh(3);  // q = 1.5 / 4 x 1000
  TBitmap b;
  b.SetPixelFormat(TPixelFormat::pf32bit);
  b.SetSize(W(), H());
  p->RenderSurface(&b, 0, 0);
  EXPECT_EQ(Pix(&b, W() / 2, H() / 2), Palette(375));
  p->EstimateGrid();
  p->ColorArray()->SetColorElem(375, 0x123456);
  p->RenderSurface(&b, 0, 0);
  EXPECT_EQ(Pix(&b, W() / 2, H() / 2), TColor(0x123456));
}

TEST_F(Contour, OnePivotOneColourClippedAtTheEdges) {
  p->SetNumPivotsX(5);
  p->SetNumPivotsY(4);
  p->SetPlotMode(TContourPlotMode::cpmColorSurfNoIp);
  p->ColorArray()->SetSize(20);
  for (int k = 1; k <= 20; ++k) p->ColorArray()->SetColorElem(k, 0x010101 * (k * 10));
  p->SetIsoLow(0);
  p->SetIsoHigh(20);
  p->OnEstimateZVal = [](TObject*, double, double, int32_t i, int32_t j, double& z, uint8_t&) { z = i * 4 + j - 1; };
  p->Recalculate();
  const double dx = 10.4 / 4, dy = 10.4 / 3;
  for (int i = 1; i <= 5; ++i)
    for (int j = 1; j <= 4; ++j) {
      const double x = -5.2 + (i - 1) * dx, y = -5.2 + (j - 1) * dy;
      auto lo = At(x - dx / 2, y + dy / 2), hi = At(x + dx / 2, y - dy / 2);
      // The rectangle around the pivot, clipped to the bitmap, less the frame lines.
      const int l = std::max(lo.first, 1), r = std::min(hi.first, W() - 2);
      const int t = std::max(lo.second, 1), b = std::min(hi.second, H() - 2);
      const TColor want = ValueColour(i * 4 + j - 1);
      for (int py : {t + 1, b - 1})
        for (int px : {l + 1, r - 1}) EXPECT_EQ(Pix(Bmp(), px, py), want) << i << "," << j;
    }
  // The corner pixels belong to the outer pivots.
  EXPECT_EQ(Pix(Bmp(), 1, 1), ValueColour(1 * 4 + 4 - 1));
  EXPECT_EQ(Pix(Bmp(), W() - 2, H() - 2), ValueColour(5 * 4 + 1 - 1));
}

TEST_F(Contour, IsoDotsLieOnTheLevels) {
  // IsoLow -1, IsoHigh 1, IsoDist 0.1: 20 levels, -1.0 to 0.9; z = y.
  p->SetPlotMode(TContourPlotMode::cpmDots);
  p->SetRange(-1, -1.05, 1, 1.05);
  p->SetNumPivotsX(6);
  p->SetNumPivotsY(8);
  Answer([](double, double y) { return y; });
  p->Recalculate();
  std::map<int, TColor> levelRow;
  for (int k = 0; k < 20; ++k) {
    const double q = -1 + k * 0.1;
    const int32_t e = std::clamp(static_cast<int32_t>(std::nearbyint((q + 1) * 1000 / 2)), 1, 1000);
    levelRow[At(0, q).second] = Palette(e);
  }
  ASSERT_EQ(levelRow.size(), 20u);
  std::set<int> rows;
  int dots = 0;
  for (int y = 1; y < H() - 1; ++y)
    for (int x = 1; x < W() - 1; ++x) {
      const TColor c = Pix(Bmp(), x, y);
      if (c == clWhite) continue;
      ++dots;
      rows.insert(y);
      ASSERT_TRUE(levelRow.count(y)) << "a dot off the levels at " << x << "," << y;
      EXPECT_EQ(c, levelRow[y]) << x << "," << y;
    }
  EXPECT_EQ(rows.size(), 20u);
  // Five vertical sample lines in each of the 5 cell columns cross every level once; the
  // first line lies under the frame.
  EXPECT_EQ(dots, 20 * (5 * 5 - 1));

  // Monochrome dots take colour 1.
  p->SetPlotMode(TContourPlotMode::cpmMonoDots);
  p->Paint();
  for (int y = 1; y < H() - 1; ++y)
    for (int x = 1; x < W() - 1; ++x)
      if (Pix(Bmp(), x, y) != clWhite) {
        EXPECT_EQ(Pix(Bmp(), x, y), Palette(1));
      }

  // Pivot rows exactly on the levels: a level equal to a corner value gives no dot.
  p->SetPlotMode(TContourPlotMode::cpmDots);
  p->SetRange(-1, -1, 1, 1);
  p->SetNumPivotsY(21);
  p->Paint();
  int any = 0;
  for (int y = 1; y < H() - 1; ++y)
    for (int x = 1; x < W() - 1; ++x) any += Pix(Bmp(), x, y) != clWhite;
  EXPECT_EQ(any, 0);
}

// The dots of a grid whose corners lie on levels, a hair beside them, far from them, at
// -0, subnormal or NaN, against the rule applied level by level: every level strictly
// between the ends of a sample line is a dot, a later dot over an earlier one.
TEST_F(Contour, IsoDotsMatchTheRuleLevelByLevel) {
  struct Iso {
    double Low, High, Dist;
  };
  const Iso isos[] = {{-1, 1, 0.1}, {0, 3, 0.25}, {-7.3, 2.9, 0.37}, {-1e-300, 1e-300, 1e-301}};
  const int32_t nx = 37, ny = 29;
  p->SetRange(-2, -1.5, 2, 1.5);
  p->SetNumPivotsX(nx);
  p->SetNumPivotsY(ny);
  for (const TContourPlotMode mode : {TContourPlotMode::cpmDots, TContourPlotMode::cpmMonoDots})
    for (const Iso& iso : isos) {
      p->SetPlotMode(mode);
      p->SetIsoHigh(iso.High);
      p->SetIsoLow(iso.Low);
      p->SetIsoDist(iso.Dist);
      const int64_t L = std::llround((iso.High - iso.Low) / iso.Dist);
      auto level = [&](int64_t k) { return iso.Low + static_cast<double>(k) * iso.Dist; };
      // z of every pivot, from a fixed sequence of kinds.
      std::vector<double> z(static_cast<size_t>(nx) * ny);
      uint32_t seed = 12345;
      auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 8) & 0xFFFF; };
      for (double& v : z) {
        const double on = level(static_cast<int64_t>(next() % static_cast<uint32_t>(L + 2)) - 1);
        switch (next() % 8) {
          case 0: v = on; break;
          case 1: v = std::nextafter(on, HUGE_VAL); break;
          case 2: v = std::nextafter(on, -HUGE_VAL); break;
          case 3: v = -0.0; break;
          case 4: v = 4.9e-324 * (next() % 5); break;
          case 5: v = next() % 97 == 0 ? kNaN : on + iso.Dist * 0.5; break;
          default: v = iso.Low - iso.Dist + (iso.High - iso.Low + 2 * iso.Dist) * (next() / 65535.0); break;
        }
      }
      // The right half in blocks of 3 x 3 pivots that stay within one band between two
      // levels, or touch its ends: cells without a dot, or with dots only at their edges.
      const double fractions[] = {0, 0.3, 0.5, 0.9999999999, 1};
      for (int32_t i = nx / 2; i <= nx; ++i)
        for (int32_t j = 1; j <= ny; ++j) {
          const int64_t band = ((i / 3) * 7 + (j / 3) * 3) % (L + 1) - 1;
          const double f = fractions[next() % 5];
          double v = level(band) + f * iso.Dist;
          if (next() % 4 == 0) v = std::nextafter(v, next() % 2 ? HUGE_VAL : -HUGE_VAL);
          z[static_cast<size_t>(i - 1) * ny + static_cast<size_t>(j - 1)] = v;
        }
      // By value: the next settings paint with this handler once z is gone.
      p->OnEstimateZVal = [z, ny](TObject*, double, double, int32_t i, int32_t j, double& v, uint8_t&) {
        v = z[static_cast<size_t>(i - 1) * ny + static_cast<size_t>(j - 1)];
      };
      p->Recalculate();

      std::vector<TColor> ref(static_cast<size_t>(W()) * H(), clWhite);
      const int32_t n = p->ColorArray()->Size();
      auto colour = [&](double Q) {
        if (mode == TContourPlotMode::cpmMonoDots) return Palette(1);
        const double e = std::nearbyint((Q - iso.Low) * n / (iso.High - iso.Low));
        return Palette(e < 1 ? 1 : e > n ? n : static_cast<int32_t>(e));
      };
      auto put = [&](double wx, double wy, TColor c) {
        const auto [x, y] = At(wx, wy);
        if (x >= 0 && x < W() && y >= 0 && y < H()) ref[static_cast<size_t>(y) * W() + x] = c;
      };
      const double dx = 4.0 / (nx - 1), dy = 3.0 / (ny - 1);
      auto Z = [&](int32_t i, int32_t j) { return z[static_cast<size_t>(i - 1) * ny + static_cast<size_t>(j - 1)]; };
      for (int32_t i = 1; i < nx; ++i)
        for (int32_t j = 1; j < ny; ++j) {
          const double x = -2 + (i - 1) * dx, y = -1.5 + (j - 1) * dy;
          const double z00 = Z(i, j), z10 = Z(i + 1, j), z01 = Z(i, j + 1), z11 = Z(i + 1, j + 1);
          for (int k = 0; k <= 4; ++k) {
            const double s = k / 5.0, zb = z00 + (z10 - z00) * s, zt = z01 + (z11 - z01) * s;
            for (int64_t q = 0; q < L; ++q)
              if (std::min(zb, zt) < level(q) && level(q) < std::max(zb, zt))
                put(x + s * dx, y + dy * (level(q) - zb) / (zt - zb), colour(level(q)));
          }
          for (int k = 0; k <= 5; ++k) {
            const double t = k / 5.0, zl = z00 + (z01 - z00) * t, zr = z10 + (z11 - z10) * t;
            for (int64_t q = 0; q < L; ++q)
              if (std::min(zl, zr) < level(q) && level(q) < std::max(zl, zr))
                put(x + dx * (level(q) - zl) / (zr - zl), y + t * dy, colour(level(q)));
          }
        }
      int dots = 0, wrong = 0;
      for (int y = 1; y < H() - 1; ++y)
        for (int x = 1; x < W() - 1; ++x) {
          const TColor want = ref[static_cast<size_t>(y) * W() + x];
          dots += want != clWhite;
          if (Pix(Bmp(), x, y) != want && ++wrong <= 5)
            ADD_FAILURE() << "level " << iso.Dist << " at " << x << "," << y << ": " << Pix(Bmp(), x, y) << " != " << want;
        }
      EXPECT_EQ(wrong, 0);
      EXPECT_GT(dots, 200) << iso.Dist;
    }
}

TEST_F(Contour, IsoDistWithoutLevelsOrWithVeryMany) {
  p->SetPlotMode(TContourPlotMode::cpmDots);
  Answer([](double x, double y) { return x + y; });
  for (double d : {0.0, -1.0, kNaN, HUGE_VAL}) {
    p->SetIsoDist(d);
    p->Paint();
    int any = 0;
    for (int y = 1; y < H() - 1; ++y)
      for (int x = 1; x < W() - 1; ++x) any += Pix(Bmp(), x, y) != clWhite;
    EXPECT_EQ(any, 0) << d;
  }
  // 2e12 levels: every crossing pixel gets one dot, the paint does not stall.
  p->SetIsoDist(1e-12);
  p->Paint();
  int dots = 0;
  for (int y = 1; y < H() - 1; ++y)
    for (int x = 1; x < W() - 1; ++x) dots += Pix(Bmp(), x, y) != clWhite;
  EXPECT_GT(dots, 1000);
}

TEST_F(Contour, MaskedPivots) {
  p->SetNumPivotsX(13);
  p->SetNumPivotsY(9);
  auto mask = [](int i, int j) { return static_cast<uint8_t>((i * 7 + j) % 16 + 1); };
  p->OnEstimateZVal = [&](TObject*, double, double, int32_t i, int32_t j, double& z, uint8_t& m) {
    z = 0.3;
    m = mask(i, j);
  };
  p->Recalculate();
  // Every pivot is a rectangle in its mask colour: the canvas draws the same picture.
  TBitmap ref(W(), H());
  ref.SetPixelFormat(TPixelFormat::pf32bit);
  TCanvas* C = ref.Canvas();
  C->Brush()->SetColor(clWhite);
  C->Pen()->SetColor(clWhite);
  C->Rectangle(0, 0, W(), H());
  const double dx = 10.4 / 12, dy = 10.4 / 8;
  for (int i = 1; i <= 13; ++i)
    for (int j = 1; j <= 9; ++j) {
      const double x = -5.2 + (i - 1) * dx, y = -5.2 + (j - 1) * dy;
      auto a = At(x - dx / 2, y - dy / 2), b = At(x + dx / 2, y + dy / 2);
      const TColor c = kStandard[mask(i, j) - 1];
      C->Pen()->SetColor(c);
      C->Brush()->SetColor(c);
      C->Rectangle(std::min(a.first, b.first), std::min(a.second, b.second), std::max(a.first, b.first) + 1,
                   std::max(a.second, b.second) + 1);
    }
  C->Pen()->SetColor(clBlack);
  C->Polyline({TPoint(0, 0), TPoint(W() - 1, 0), TPoint(W() - 1, H() - 1), TPoint(0, H() - 1), TPoint(0, 0)});
  int differ = 0;
  for (int y = 0; y < H(); ++y)
    for (int x = 0; x < W(); ++x) differ += Pix(Bmp(), x, y) != Pix(&ref, x, y);
  EXPECT_EQ(differ, 0);
  // An inner pivot's centre shows its standard colour.
  auto c = At(-5.2 + 4 * dx, -5.2 + 3 * dy);
  EXPECT_EQ(Pix(Bmp(), c.first, c.second), kStandard[mask(5, 4) - 1]);

  // A cell with one unmasked corner is drawn, its masked corners covered by their masks.
  p->OnEstimateZVal = [&](TObject*, double, double, int32_t i, int32_t j, double& z, uint8_t& m) {
    z = 0.3;
    m = (i == 6 && j == 5) ? 0 : 10;
  };
  p->Recalculate();
  const auto centre = At(-5.2 + 5 * dx, -5.2 + 4 * dy);
  EXPECT_EQ(Pix(Bmp(), centre.first, centre.second), ValueColour(0.3));
  const auto corner = At(-5.2 + 4 * dx, -5.2 + 3 * dy);
  EXPECT_EQ(Pix(Bmp(), corner.first, corner.second), clRed);
}

TEST_F(Contour, NoInterpolationWithSomeMasksMatchesTheCanvas) {
  // One rectangle per pivot in turn, skipping pivots whose cell has four masked corners,
  // then every masked pivot's rectangle: the canvas draws the same picture, also with a
  // reversed axis and with pivots narrower than a pixel.
  for (auto [nx, ny] : {std::pair{13, 9}, std::pair{400, 7}}) {
    for (bool reversed : {false, true}) {
      p->SetNumPivotsX(nx);
      p->SetNumPivotsY(ny);
      p->SetPlotMode(TContourPlotMode::cpmColorSurfNoIp);
      p->SetRange(reversed ? 5.2 : -5.2, -5.2, reversed ? -5.2 : 5.2, 5.2);
      auto zOf = [](int i, int j) { return ((i * 5 + j * 3) % 11) * 0.2 - 1.0; };
      auto mask = [](int i, int j) { return static_cast<uint8_t>((i + j) % 3 == 0 || (i > 3 && i < 7 && j > 2 && j < 6) ? (i * 7 + j) % 16 + 1 : 0); };
      p->OnEstimateZVal = [&](TObject*, double, double, int32_t i, int32_t j, double& z, uint8_t& m) {
        z = zOf(i, j);
        m = mask(i, j);
      };
      p->Recalculate();
      TBitmap ref(W(), H());
      ref.SetPixelFormat(TPixelFormat::pf32bit);
      TCanvas* C = ref.Canvas();
      C->Brush()->SetColor(clWhite);
      C->Pen()->SetColor(clWhite);
      C->Rectangle(0, 0, W(), H());
      const double x0 = p->ScaleX()->RangeLow();
      const double dx = (p->ScaleX()->RangeHigh() - x0) / (nx - 1), dy = 10.4 / (ny - 1);
      auto rect = [&](int i, int j, TColor c) {
        const double x = x0 + (i - 1) * dx, y = -5.2 + (j - 1) * dy;
        auto a = At(x - dx / 2, y - dy / 2), b = At(x + dx / 2, y + dy / 2);
        C->Pen()->SetColor(c);
        C->Brush()->SetColor(c);
        C->Rectangle(std::min(a.first, b.first), std::min(a.second, b.second), std::max(a.first, b.first) + 1,
                     std::max(a.second, b.second) + 1);
      };
      for (int i = 1; i <= nx; ++i)
        for (int j = 1; j <= ny; ++j)
          if (!(i < nx && j < ny && mask(i, j) && mask(i + 1, j) && mask(i, j + 1) && mask(i + 1, j + 1)))
            rect(i, j, ValueColour(zOf(i, j)));
      for (int i = 1; i <= nx; ++i)
        for (int j = 1; j <= ny; ++j)
          if (mask(i, j)) rect(i, j, kStandard[mask(i, j) - 1]);
      C->Pen()->SetColor(clBlack);
      C->Polyline({TPoint(0, 0), TPoint(W() - 1, 0), TPoint(W() - 1, H() - 1), TPoint(0, H() - 1), TPoint(0, 0)});
      int differ = 0;
      for (int y = 0; y < H(); ++y)
        for (int x = 0; x < W(); ++x) differ += Pix(Bmp(), x, y) != Pix(&ref, x, y);
      EXPECT_EQ(differ, 0) << nx << " x " << ny << (reversed ? " reversed" : "");
    }
  }
}

TEST_F(Contour, ReversedAxisIsMirrored) {
  // Four bands of colour along x: cells whose pivots share a colour are uniform.
  p->ColorArray()->SetSize(4);
  const TColor bands[4] = {clRed, clLime, clBlue, clYellow};
  for (int k = 1; k <= 4; ++k) p->ColorArray()->SetColorElem(k, bands[k - 1]);
  p->SetIsoLow(-5.2);
  p->SetIsoHigh(5.2);
  p->SetNumPivotsX(11);
  p->SetNumPivotsY(6);
  Answer([](double x, double) { return x; });
  p->Recalculate();
  TBitmap normal;
  normal.Assign(p->ChartBitmap());
  std::vector<std::pair<int, int>> atNormal;
  const double dx = 10.4 / 10, dy = 10.4 / 5;
  for (int i = 1; i <= 10; ++i)
    for (int j = 1; j <= 5; ++j) atNormal.push_back(At(-5.2 + (i - 0.5) * dx, -5.2 + (j - 0.5) * dy));
  p->SetRange(5.2, -5.2, -5.2, 5.2);
  int white = 0;
  for (int y = 1; y < H() - 1; ++y)
    for (int x = 1; x < W() - 1; ++x) white += Pix(Bmp(), x, y) == clWhite;
  EXPECT_EQ(white, 0);  // the whole area is covered
  int uniform = 0;
  for (int i = 1; i <= 10; ++i) {
    const double x0 = -5.2 + (i - 1) * dx;
    if (ValueColour(x0) != ValueColour(x0 + dx)) continue;
    ++uniform;
    for (int j = 1; j <= 5; ++j) {
      const auto n = atNormal[static_cast<size_t>((i - 1) * 5 + j - 1)];
      const auto r = At(-5.2 + (i - 0.5) * dx, -5.2 + (j - 0.5) * dy);
      EXPECT_NEAR(r.first, W() - 1 - n.first, 1);
      EXPECT_EQ(r.second, n.second);
      EXPECT_EQ(Pix(Bmp(), r.first, r.second), Pix(&normal, n.first, n.second)) << i << "," << j;
    }
  }
  EXPECT_GE(uniform, 4);
  // The left edge shows the high end now.
  EXPECT_EQ(Pix(Bmp(), 2, H() / 2), clYellow);
  EXPECT_EQ(Pix(&normal, 2, H() / 2), clRed);
}

TEST_F(Contour, NothingIsWrittenOutsideTheChartArea) {
  p->SetPlotMode(TContourPlotMode::cpmColorSurfNoIp);
  p->OnEstimateZVal = [](TObject*, double x, double, int32_t i, int32_t, double& z, uint8_t& m) {
    z = x;
    m = i % 3 == 0 ? 5 : 0;
  };
  const int cw = p->Width() - 70, ch = p->Height() - 60;
  for (auto mode : {TContourPlotMode::cpmColorSurfNoIp, TContourPlotMode::cpmColorSurface,
                    TContourPlotMode::cpmDots}) {
    for (double far : {0.0, 1e6}) {
      p->SetPlotMode(mode);
      // A deep zoom far from the origin: pivots round onto wild pixels.
      if (far != 0) p->SetRange(far, far, far + 3e-10, far + 3e-10);
      TBitmap big(cw + 100, ch + 80);
      big.SetPixelFormat(TPixelFormat::pf32bit);
      big.Canvas()->Brush()->SetColor(clFuchsia);
      big.Canvas()->FillRect(Rect(0, 0, big.Width(), big.Height()));
      p->Recalculate();
      p->RenderItems(&big, 30, 20, false, false);
      int outside = 0;
      for (int y = 0; y < big.Height(); ++y)
        for (int x = 0; x < big.Width(); ++x) {
          const bool inside = x >= 30 && x <= 30 + cw && y >= 20 && y <= 20 + ch;
          if (!inside) outside += Pix(&big, x, y) != clFuchsia;
        }
      EXPECT_EQ(outside, 0) << static_cast<int>(mode) << " " << far;
    }
    p->SetRange(-5.2, -5.2, 5.2, 5.2);
  }
}

// ================================================================ labels, legend, events

TEST_F(Contour, TextLabels) {
  Answer([](double, double) { return 5.0; });
  TTextLabel* a = p->TextLabel(1);
  a->SetTxtLblMode(TTxtLblMode::tlBox);
  a->SetTxtLblVisible(true);
  a->SetTxtLblCaption("W");
  a->SetTxtLblColorBkg(clLime);
  a->SetTxtLblScreenPos(TTxtLblAttachMode::tlamBoth);
  a->SetTxtLblPosX(0);
  a->SetTxtLblPosY(0);
  a->SetTxtLblLayer(2);  // another layer: still placed through layer 1
  p->TCustomVexa::SetRange(2, 100, 100, 200, 200);
  p->SetRange(-1, -1, 3, 3);
  p->Paint();
  const auto o = At(0, 0);
  // Centred and bottom aligned: the box reaches from the origin's row up; its fill left of the text.
  const int w = Bmp()->Canvas()->TextWidth("W");
  EXPECT_EQ(Pix(Bmp(), o.first - w / 2 - 2, o.second - 1), clLime);
  EXPECT_EQ(Pix(Bmp(), o.first - w / 2 - 4, o.second - 1), clBlack);  // its border
  EXPECT_EQ(Pix(Bmp(), o.first, o.second + 6), ValueColour(5.0));

  // A label whose layer lies outside 1..16 (as a file may hold) is not drawn.
  QTemporaryDir dir;
  const std::string name = dir.filePath("label.xml").toStdString();
  {
    TTextFile f(name);
    f.Rewrite();
    f.WriteLn(
        "<custtextlbl sig=\"Korvantix\" vers=\"1.0\" id=\"L\">\r\n"
        "<posxy x= 2.000E+0000 y= 2.000E+0000 />\r\n<caption>M</caption>\r\n"
        "<colors brd=$000000 bg=$FF0000 shdw=$808080 />\r\n<layer val=20 />\r\n<visible val=1 />\r\n"
        "<attachmode val=tlamBoth />\r\n<style val=tlBox />\r\n</custtextlbl>");
    f.CloseFile();
  }
  TTextFile f(name);
  f.Reset();
  ASSERT_TRUE(p->TextLabel(2)->ReadFromOpenXMLFile(f, "L"));
  f.CloseFile();
  ASSERT_EQ(p->TextLabel(2)->Layer(), 20);
  p->TextLabel(2)->SetTxtLblMode(TTxtLblMode::tlBox);  // the reader leaves the style as it was
  p->Paint();
  int blue = 0;
  for (int y = 0; y < H(); ++y)
    for (int x = 0; x < W(); ++x) blue += Pix(Bmp(), x, y) == clBlue;
  EXPECT_EQ(blue, 0);
  // Its twin on layer 1 is.
  p->TextLabel(2)->SetTxtLblLayer(1);
  p->Paint();
  for (int y = 0; y < H(); ++y)
    for (int x = 0; x < W(); ++x) blue += Pix(Bmp(), x, y) == clBlue;
  EXPECT_GT(blue, 0);
}

TEST_F(Contour, RenderEventDrawsOnAFreshCopy) {
  Answer([](double x, double) { return x / 5; });
  int mx = 40, my = 30, events = 0;
  p->OnDataRendered = [&](TObject* s, TCanvas* C, int32_t Top, int32_t Left) {
    EXPECT_EQ(s, p);
    EXPECT_EQ(Top, p->MarginTop());
    EXPECT_EQ(Left, p->MarginLeft());
    ++events;
    C->Brush()->SetColor(clFuchsia);
    C->FillRect(Rect(mx - 1, my - 1, mx + 2, my + 2));
  };
  p->Paint();
  const TColor under = ValueColour(([&] {
    double x, y;
    p->PixelToWorld(1, mx + p->MarginLeft(), 0, x, y);
    return x / 5;
  })());
  EXPECT_EQ(Pix(Bmp(), mx, my), clFuchsia);
  calls = 0;
  for (int step = 0; step < 5; ++step) {
    mx += 20;
    p->Paint();
  }
  EXPECT_EQ(events, 6);
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(Pix(Bmp(), mx, my), clFuchsia);
  // No trail: the first marker's place shows the surface again.
  EXPECT_NE(Pix(Bmp(), 40, my), clFuchsia);
  EXPECT_NE(Pix(Bmp(), 60, my), clFuchsia);
  (void)under;
}

TEST_F(Contour, AttachedColorScale) {
  auto* cs = new TColorScale(form);
  cs->SetParent(form);
  cs->SetBounds(0, 300, 300, 60);
  p->SetAttachedColorScale(cs);
  const double low = cs->ColorLow();
  EXPECT_EQ(p->AttachedColorScale(), cs);
  EXPECT_EQ(cs->ColorLow(), low);  // attaching copies nothing
  p->UpdateColorScale();           // as the program does after attaching
  EXPECT_EQ(cs->ColorLow(), p->IsoLow());
  EXPECT_EQ(cs->ColorHigh(), p->IsoHigh());
  p->SetIsoLow(-3);
  EXPECT_EQ(cs->ColorLow(), -3);
  EXPECT_EQ(cs->ColorHigh(), 1);
  p->SetIsoHigh(7);
  EXPECT_EQ(cs->ColorHigh(), 7);
  // The numbers along the bar stay the colour scale's own.
  EXPECT_EQ(cs->ScaleRangeLow(), -10);
  EXPECT_EQ(cs->ScaleRangeHigh(), 10);
  p->ColorArray()->SetColorElem(17, clRed);
  EXPECT_EQ(cs->ColorArray()->GetColorElem(17), clRed);
  const TColor g[] = {clBlue, clYellow};
  p->ColorArray()->FillByInterpolation(0, g);
  EXPECT_EQ(cs->ColorArray()->GetColorElem(1), p->ColorArray()->GetColorElem(1));
  EXPECT_EQ(cs->ColorArray()->GetColorElem(500), p->ColorArray()->GetColorElem(500));
  EXPECT_EQ(cs->ColorArray()->GetColorElem(cs->ColorArray()->Size()),
            p->ColorArray()->GetColorElem(cs->ColorArray()->Size()));
  // Freeing the colour scale detaches it; the plot goes on working.
  delete cs;
  EXPECT_EQ(p->AttachedColorScale(), nullptr);
  p->SetIsoLow(-1);
  p->ColorArray()->SetColorElem(3, clLime);
  Answer([](double, double) { return 0.0; });
  p->Recalculate();
  EXPECT_GT(calls, 0);
}

// ================================================================ the mouse

namespace {

struct ContourMouse : Contour {
  void SetUp() override {
    Contour::SetUp();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form->Widget()));
    Answer([](double x, double y) { return (x + y) / 8; });
    p->Paint();
    calls = 0;
  }
  QWidget* Wd() const { return p->Widget(); }
  void Press(int x, int y) { QTest::mousePress(Wd(), Qt::LeftButton, {}, QPoint(x, y)); }
  void Release(int x, int y) { QTest::mouseRelease(Wd(), Qt::LeftButton, {}, QPoint(x, y)); }
  void Move(int x, int y) { QTest::mouseMove(Wd(), QPoint(x, y)); }
};

}  // namespace

TEST_F(ContourMouse, CrossHairDragRepaintsWithoutEstimating) {
  p->CrossHair()->SetCrossHMode(TCrossHMode::chBoth);
  p->CrossHair()->SetCrossHColor(clFuchsia);
  p->SetMouseAction(TMouseActMode::maDragCrossH);
  calls = 0;
  Press(100, 80);
  Move(100, 80);
  Move(150, 100);
  Move(170, 110);
  Release(170, 110);
  EXPECT_EQ(calls, 0);
  double wx, wy;
  p->PixelToWorld(1, 170, 110, wx, wy);
  EXPECT_DOUBLE_EQ(p->CrossHair()->PosX(), wx);
  EXPECT_DOUBLE_EQ(p->CrossHair()->PosY(), wy);
  // The cross-hair is drawn over the kept surface, on screen and in the control's picture.
  const QImage shot = p->BackingImage().copy();
  EXPECT_EQ(shot.pixel(170, 60) & 0xFFFFFF, 0xFF00FFu);
  EXPECT_EQ(shot.pixel(100, 110) & 0xFFFFFF, 0xFF00FFu);
  EXPECT_NE(shot.pixel(100, 80) & 0xFFFFFF, 0xFF00FFu);  // the earlier place shows the surface
}

TEST_F(ContourMouse, PanEstimatesOncePerPivotAndStep) {
  p->SetMouseAction(TMouseActMode::maPan);
  int zoomPans = 0;
  p->OnZoomPan = [&](TObject*) { ++zoomPans; };  // the application's own handler
  const int pivots = p->NumPivotsX() * p->NumPivotsY();
  Press(100, 80);
  Move(100, 80);
  calls = 0;
  Move(121, 80);  // 21 of 210 pixels: a tenth of the span
  EXPECT_EQ(calls, pivots);
  EXPECT_NEAR(p->ScaleX()->RangeLow(), -5.2 - 1.04, 1e-9);
  calls = 0;
  Move(121, 94);  // 14 of 140 pixels down: a tenth up
  EXPECT_EQ(calls, pivots);
  Release(121, 94);
  EXPECT_NEAR(p->ScaleY()->RangeLow(), -5.2 + 1.04, 1e-9);
  EXPECT_GE(zoomPans, 2);
  // The surface follows: a plot set to the panned range shows the same picture.
  auto* q = new TContourPlot(form);
  q->SetParent(form);
  q->SetBounds(300, 0, 280, 200);
  q->OnEstimateZVal = p->OnEstimateZVal;
  q->SetRange(p->ScaleX()->RangeLow(), p->ScaleY()->RangeLow(), p->ScaleX()->RangeHigh(), p->ScaleY()->RangeHigh());
  q->Paint();
  int differ = 0;
  for (int y = 0; y < H(); ++y)
    for (int x = 0; x < W(); ++x) differ += Pix(Bmp(), x, y) != Pix(q->ChartBitmap(), x, y);
  EXPECT_EQ(differ, 0);
}

TEST_F(ContourMouse, RenderEventMarkerFollowingTheMouseLeavesNoTrail) {
  int mx = -100, my = -100;
  p->OnDataRendered = [&](TObject*, TCanvas* C, int32_t Top, int32_t Left) {
    C->Brush()->SetColor(clFuchsia);
    C->FillRect(Rect(mx - Left - 2, my - Top - 2, mx - Left + 3, my - Top + 3));
  };
  p->OnMouseMove = [&](TObject*, TShiftState, int32_t X, int32_t Y) {
    mx = X;
    my = Y;
    p->Paint();
  };
  for (int x = 80; x <= 200; x += 30) Move(x, 90);
  EXPECT_EQ(calls, 0);
  const QImage shot = p->BackingImage().copy();
  EXPECT_EQ(shot.pixel(200, 90) & 0xFFFFFF, 0xFF00FFu);
  for (int x = 80; x < 200; x += 30) EXPECT_NE(shot.pixel(x, 90) & 0xFFFFFF, 0xFF00FFu) << x;
  int marked = 0;
  for (int y = 0; y < H(); ++y)
    for (int x = 0; x < W(); ++x) marked += Pix(Bmp(), x, y) == clFuchsia;
  EXPECT_EQ(marked, 25);
}

// ================================================================ ranges wider than the doubles

TEST_F(Contour, ValueColoursOfRangesWiderThanTheDoubles) {
  // X range and iso range alike, from an ordinary one to ranges whose span is no double;
  // z = x over 6 pivot columns: q = (z - IsoLow) / (IsoHigh - IsoLow) x 4 is 0, 0.8, 1.6,
  // 2.4, 3.2 and 4, the elements 1, 1, 2, 2, 3 and 4.  The handler is asked at pivots
  // spread evenly over the range, and both kinds of column code give those colours.
  struct TWide {
    double Low, High;
  } ranges[] = {{0, 10}, {-1e308, 1e308}, {-1.7e308, 1.7e308}, {-DBL_MAX, DBL_MAX}, {-1.5e308, 1e308}, {1e307, 1.7e308}};
  const int32_t elements[] = {1, 1, 2, 2, 3, 4};
  p->SetPlotMode(TContourPlotMode::cpmColorSurfNoIp);
  p->SetNumPivotsX(6);
  p->SetNumPivotsY(2);
  p->ColorArray()->SetSize(4);
  for (int k = 0; k <= 4; ++k) p->ColorArray()->SetColorElem(k, 0x102030 * (k + 1));
  std::map<int32_t, double> asked;
  p->OnEstimateZVal = [&](TObject*, double x, double, int32_t i, int32_t, double& z, uint8_t&) {
    asked[i] = x;
    z = x;
  };
  for (const TWide& r : ranges) {
    SCOPED_TRACE(testing::Message() << r.Low << " .. " << r.High);
    p->SetIsoLow(-DBL_MAX);
    p->SetIsoHigh(r.High);
    p->SetIsoLow(r.Low);
    p->SetRange(r.Low, -1, r.High, 1);
    for (int portable = 0; portable < 2; ++portable) {
      const bool old = dispatch::SetPortableOnly(portable == 1);
      asked.clear();
      p->Recalculate();
      dispatch::SetPortableOnly(old);
      ASSERT_EQ(asked.size(), 6u);
      for (int32_t i = 1; i <= 6; ++i) {
        const long double span = static_cast<long double>(r.High) - r.Low;
        const long double want = r.Low + span * (i - 1) / 5;
        EXPECT_LE(std::fabs(asked[i] - want), 1e-12L * span) << "pivot " << i << " at " << asked[i];
        // The pivot's own rectangle, inside the frame.
        const int x = std::clamp(At(asked[i], 0).first, 2, W() - 3);
        EXPECT_EQ(Pix(Bmp(), x, H() / 2), Palette(elements[i - 1])) << "pivot " << i << (portable ? ", portable" : "");
      }
    }
  }
}

TEST_F(Contour, SurfaceBetweenPivotsWhoseDifferenceIsNoDouble) {
  // Two pivot columns, z = -1.7e308 and 1.7e308, and the same iso range: the interpolated
  // surface runs through the palette of 4 between them, not at its top.  A sub-cell shows
  // the z of its left end: at the left edge, in the middle and at the right edge 0, 0.4 and
  // 0.8 of the way (q = 0, 1.6 and 3.2).
  p->SetPlotMode(TContourPlotMode::cpmColorSurface);
  p->SetNumPivotsX(2);
  p->SetNumPivotsY(2);
  p->ColorArray()->SetSize(4);
  for (int k = 0; k <= 4; ++k) p->ColorArray()->SetColorElem(k, 0x102030 * (k + 1));
  p->SetIsoLow(-1.7e308);
  p->SetIsoHigh(1.7e308);
  p->OnEstimateZVal = [](TObject*, double, double, int32_t i, int32_t, double& z, uint8_t&) {
    z = i == 1 ? -1.7e308 : 1.7e308;
  };
  p->Recalculate();
  EXPECT_EQ(Pix(Bmp(), W() / 2, H() / 2), Palette(2));
  EXPECT_EQ(Pix(Bmp(), 2, H() / 2), Palette(1));
  EXPECT_EQ(Pix(Bmp(), W() - 3, H() / 2), Palette(3));
}

TEST_F(Contour, IsoDotsOfRangesWiderThanTheDoubles) {
  // IsoLow -1e308, IsoHigh 1e308, IsoDist 5e307: the 4 levels -1e308, -5e307, 0 and 5e307
  // in the elements 1, 1, 2 and 3 of a palette of 4; z = x over the same X range.  With two
  // pivot columns the pivot step itself is no double.
  const double big = 1e308;
  for (const int32_t pivotsX : {8, 2}) {  // no level on a pivot: the dots lie between pivots
    SCOPED_TRACE(pivotsX);
    p->SetPlotMode(TContourPlotMode::cpmDots);
    p->SetRange(-big, -1, big, 1);
    p->SetNumPivotsX(pivotsX);
    p->SetNumPivotsY(4);
    p->ColorArray()->SetSize(4);
    for (int k = 0; k <= 4; ++k) p->ColorArray()->SetColorElem(k, 0x102030 * (k + 1));
    p->SetIsoLow(-big);
    p->SetIsoHigh(big);
    p->SetIsoDist(big / 2);
    Answer([](double x, double) { return x; });
    p->Recalculate();
    std::map<int, TColor> levelColumn{{At(-big / 2, 0).first, Palette(1)}, {At(0, 0).first, Palette(2)},
                                      {At(big / 2, 0).first, Palette(3)}};
    std::map<int, int> dots;
    for (int y = 1; y < H() - 1; ++y)
      for (int x = 2; x < W() - 1; ++x) {
        const TColor c = Pix(Bmp(), x, y);
        if (c == clWhite) continue;
        ASSERT_TRUE(levelColumn.count(x)) << "a dot off the levels at " << x << "," << y;
        EXPECT_EQ(c, levelColumn[x]) << x << "," << y;
        ++dots[x];
      }
    for (const auto& [column, colour] : levelColumn) EXPECT_GT(dots[column], 10) << "level column " << column;
  }
}
