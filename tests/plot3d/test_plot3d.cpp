// Surface plot: setter rules, view transform, cube and cell pixels, colour coding, scales,
// mouse actions and the cell under the mouse.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QTest>
#include <QWheelEvent>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <numbers>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/Forms.h"
#include "platform/QtGraphics.h"
#include "plot3d/QYR_plot3d.h"
#include "tests/support/freed_by_handler.h"

using namespace qyr;

namespace {

struct Plot : ::testing::Test {
  void SetUp() override {
    form = new TForm(nullptr);
    form->SetBounds(0, 0, 700, 560);
    p = new TPlot3D(form);
    p->SetParent(form);
    form->Show();
  }
  void TearDown() override { delete form; }
  TColor Px(int x, int y) const { return FromQRgb(p->BackingImage().pixel(x, y)); }
  QWidget* W() const { return p->Widget(); }
  // A plain view: no cube, no scales, the identity rotation.
  void Plain() {
    p->SetBoundBoxStyle(TBoundingBox::bbNone);
    p->SetVisibleXCoords(false);
    p->SetVisibleYCoords(false);
    p->SetVisibleZCoords(false);
    p->SetViewAngleX(0);
    p->SetViewAngleZ(0);
  }
  // The grid's values, row by row (rows j = 1..NR, columns i = 1..NC).
  void Fill(int nc, int nr, std::initializer_list<double> v) {
    p->SetSuppressPaint(true);
    p->GridMat()->Resize(nc, nr);
    auto it = v.begin();
    for (int j = 1; j <= nr; ++j)
      for (int i = 1; i <= nc; ++i) p->GridMat()->SetVal(i, j, *it++);
    p->SetSuppressPaint(false);
  }
  // The screen centre of cell (i, j) of an nc x nr grid in the identity view.
  TPoint CellCentre(int i, int j, int nc, int nr) const {
    const double dx = 300.0 / (nc - 1), dy = 300.0 / (nr - 1);
    const double x = dx * (i + 0.5 - nc / 2.0 - 0.5), y = dy * (j + 0.5 - nr / 2.0 - 0.5);
    return {static_cast<int32_t>(std::lround(x * p->Magnification() + p->CentX())),
            static_cast<int32_t>(std::lround(y * p->Magnification() + p->CentY()))};
  }
  TForm* form = nullptr;
  TPlot3D* p = nullptr;
};

// The colour coding as the control documents it, channel by channel.
TColor Mix(TColor a, TColor b, double f) {
  auto ch = [&](int s) {
    const double x = ((a >> s) & 0xFF) + f * (static_cast<double>((b >> s) & 0xFF) - ((a >> s) & 0xFF));
    return static_cast<uint32_t>(std::nearbyint(x)) << s;
  };
  return static_cast<TColor>(ch(0) | ch(8) | ch(16));
}

}  // namespace

TEST_F(Plot, SetterRules) {
  struct AngleCase {
    double in, out;
  };
  for (AngleCase c : {AngleCase{370, 10}, {-30, 330}, {720, 0}, {360, 360}, {45.5, 45.5}}) {
    p->SetViewAngleX(c.in);
    EXPECT_NEAR(p->ViewAngleX(), c.out, 1e-9) << c.in;
    p->SetViewAngleZ(c.in);
    EXPECT_NEAR(p->ViewAngleZ(), c.out, 1e-9) << c.in;
  }
  p->SetViewAngleX(NAN);
  EXPECT_NEAR(p->ViewAngleX(), 45.5, 1e-9);
  p->SetMagnification(0.05);
  EXPECT_EQ(p->Magnification(), 0.1);
  p->SetMagnification(7);
  EXPECT_EQ(p->Magnification(), 5.0);
  p->SetRangeZLow(p->RangeZHigh());
  EXPECT_EQ(p->RangeZLow(), 0.0);
  p->SetRangeXHigh(p->RangeXLow());
  EXPECT_EQ(p->RangeXHigh(), 0.0);
  // Bounds far beyond the resolution of 1 still end up distinct.
  p->SetRangeYHigh(1e16);
  p->SetRangeYLow(1e16);
  EXPECT_LT(p->RangeYLow(), p->RangeYHigh());
  p->SetRangeYLow(-1);
  p->SetRangeYHigh(1);
  p->SetColorScaleLow(100);
  EXPECT_EQ(p->ColorScaleLow(), 0.0);
  p->SetColorScaleLow(150);
  EXPECT_EQ(p->ColorScaleLow(), 0.0);
  p->SetColorScaleHigh(0);
  EXPECT_EQ(p->ColorScaleHigh(), 100.0);
  EXPECT_EQ(p->CentX(), 325);
  p->SetCentX(10);
  EXPECT_EQ(p->CentX(), 325);
  p->SetAutoCenter(false);
  p->SetCentX(-5000);
  EXPECT_EQ(p->CentX(), -650);
  p->SetCentY(5000);
  EXPECT_EQ(p->CentY(), 1000);
  p->SetAutoCenter(true);
  EXPECT_EQ(p->CentX(), 325);
  EXPECT_EQ(p->CentY(), 250);
  // Each case sets a value through its setter and reads back what the control keeps.
  TPlot3D* q = p;
  struct IntCase {
    std::function<void(int32_t)> set;
    std::function<int32_t()> get;
    int32_t in, out;
  };
  const auto minTickX = [q](int32_t v) { q->SetMinTickX(v); };
  const auto getMinTickX = [q] { return q->MinTickX(); };
  const auto minTickY = [q](int32_t v) { q->SetMinTickY(v); };
  const auto getMinTickY = [q] { return q->MinTickY(); };
  const auto decPlaceZ = [q](int32_t v) { q->SetDecPlaceZ(v); };
  const auto getDecPlaceZ = [q] { return q->DecPlaceZ(); };
  const auto decPlaceX = [q](int32_t v) { q->SetDecPlaceX(v); };
  const auto getDecPlaceX = [q] { return q->DecPlaceX(); };
  const IntCase intCases[] = {
      {minTickX, getMinTickX, 1, 2},     {minTickX, getMinTickX, 50, 20},   {minTickY, getMinTickY, 7, 7},
      {decPlaceZ, getDecPlaceZ, -5, -2}, {decPlaceZ, getDecPlaceZ, 20, 12}, {decPlaceX, getDecPlaceX, 3, 3},
  };
  for (const auto& c : intCases) {
    c.set(c.in);
    EXPECT_EQ(c.get(), c.out) << c.in;
  }
  // Resizing with AutoCenter keeps the centre in the middle.
  p->SetBounds(0, 0, 400, 300);
  EXPECT_EQ(p->CentX(), 200);
  EXPECT_EQ(p->CentY(), 150);
  p->ResetView();
  EXPECT_EQ(p->ViewAngleX(), 66.0);
  EXPECT_EQ(p->ViewAngleZ(), 135.0);
}

TEST_F(Plot, RotationMatrixFollowsTheAngles) {
  p->SetViewAngleX(0);
  p->SetViewAngleZ(0);
  for (int r = 1; r <= 3; ++r)
    for (int c = 1; c <= 3; ++c) EXPECT_EQ(p->RotMat(r, c), r == c ? 1.0 : 0.0);
  p->SetViewAngleX(30);
  p->SetViewAngleZ(90);
  const double b = std::numbers::pi / 6;
  // cos 90 is below 1e-6 and becomes exactly 0.
  EXPECT_EQ(p->RotMat(1, 1), 0.0);
  EXPECT_DOUBLE_EQ(p->RotMat(1, 2), -1.0);
  EXPECT_DOUBLE_EQ(p->RotMat(2, 1), std::cos(b));
  EXPECT_EQ(p->RotMat(2, 2), 0.0);
  EXPECT_DOUBLE_EQ(p->RotMat(2, 3), -std::sin(b));
  EXPECT_DOUBLE_EQ(p->RotMat(3, 1), std::sin(b));
  EXPECT_DOUBLE_EQ(p->RotMat(3, 3), std::cos(b));
}

TEST_F(Plot, IdentityViewPutsTheCubeAroundTheCentre) {
  p->SetVisibleXCoords(false);
  p->SetVisibleYCoords(false);
  p->SetVisibleZCoords(false);
  p->SetFrameStyle(TFrameStyle::fsNone);
  p->SetColorCubeFaceHigh(0xD0E8F0);
  p->SetColorCubeFrame(0x0000C0);
  p->SetColorCubeHidLin(0x00C000);
  for (double mag : {1.0, 0.5}) {
    p->SetMagnification(mag);
    p->SetViewAngleX(0);
    p->SetViewAngleZ(0);
    const int cx = p->CentX(), cy = p->CentY(), h = static_cast<int>(150 * mag);
    // The top face (Z = +150) covers the square; the back edges at corner 0 are hidden
    // lines, the edges at corner 7 the front frame.
    EXPECT_EQ(Px(cx, cy), 0xD0E8F0) << mag;
    EXPECT_EQ(Px(cx - h, cy), 0x00C000) << mag;
    EXPECT_EQ(Px(cx, cy - h), 0x00C000) << mag;
    EXPECT_EQ(Px(cx + h, cy), 0x0000C0) << mag;
    EXPECT_EQ(Px(cx, cy + h), 0x0000C0) << mag;
    EXPECT_EQ(Px(cx - h - 2, cy), ColorToRGB(clWhite)) << mag;
    EXPECT_EQ(Px(cx, cy + h + 2), ColorToRGB(clWhite)) << mag;
  }
}

TEST_F(Plot, TiltedCubeFacesAreShadedByTheirDepth) {
  p->SetVisibleXCoords(false);
  p->SetVisibleYCoords(false);
  p->SetVisibleZCoords(false);
  // Channels that overflow their byte must not carry into the next channel.
  const TColor lo = 0x1010F0, hi = 0x30F010;
  p->SetColorCubeFaceLow(lo);
  p->SetColorCubeFaceHigh(hi);
  p->SetViewAngleZ(0);
  p->SetViewAngleX(60);
  const uint32_t d = static_cast<uint32_t>(hi) - static_cast<uint32_t>(lo);
  auto shade = [&](int g) {
    uint32_t out = 0;
    for (int s = 0; s <= 16; s += 8)
      out |= ((((d >> s) & 0xFF) * g / 200 + ((static_cast<uint32_t>(lo) >> s) & 0xFF)) & 0xFF) << s;
    return static_cast<TColor>(out);
  };
  // Row 3 of the matrix is (0, sin 60, cos 60): the Y+ face has the depth sum 4 sin 60,
  // the Z+ face 4 cos 60.
  const int gy = static_cast<int>(std::nearbyint(50 * 4 * std::sin(std::numbers::pi / 3)));
  const int gz = static_cast<int>(std::nearbyint(50 * 4 * 0.5));
  const int cx = p->CentX(), cy = p->CentY();
  // Y+ face: screen y from 75 - 130 to 75 + 130; Z+ face: -75 - 130 .. 75 - 130.
  EXPECT_EQ(Px(cx, cy + 75), shade(gy));
  EXPECT_EQ(Px(cx, cy - 130), shade(gz));
}

TEST_F(Plot, CellsTakeTheColourOfTheirCoding) {
  Plain();
  p->SetMeshVisible(false);
  const TColor lo = 0x102030, mid = 0x80FF00, hi = 0x00C0FF;
  p->SetColorLow(lo);
  p->SetColorMid(mid);
  p->SetColorHigh(hi);
  p->SetColorScaleLow(-50);
  p->SetColorScaleHigh(150);
  // One row of four cells; node values chosen so that maximum and mean differ, one cell
  // is above the scale and one below.
  const double row[5] = {10, 50, -120, 250, 70};
  Fill(5, 2, {row[0], row[1], row[2], row[3], row[4], row[0], row[1], row[2], row[3], row[4]});
  auto t = [](double v) { return (std::clamp(v, -50.0, 150.0) + 50.0) / 200.0; };
  for (bool avg : {false, true}) {
    p->SetColorCodeAvg(avg);
    for (auto mode : {TColorCodingMode::ccmTwoColors, TColorCodingMode::ccmThreeColors, TColorCodingMode::ccmColorArray}) {
      p->SetColorCodingMode(mode);
      if (mode == TColorCodingMode::ccmColorArray) {
        p->ColorArray()->SetSize(40);
        for (int k = 1; k <= 40; ++k) p->ColorArray()->SetColorElem(k, RGB(static_cast<uint8_t>(5 * k), 7, 9));
        p->Repaint();
      }
      for (int i = 1; i <= 4; ++i) {
        const double v = avg ? (row[i - 1] + row[i]) / 2.0 : std::max(row[i - 1], row[i]);
        const double f = t(v);
        TColor want;
        if (mode == TColorCodingMode::ccmTwoColors)
          want = Mix(lo, hi, f);
        else if (mode == TColorCodingMode::ccmThreeColors)
          want = f < 0.5 ? Mix(lo, mid, 2 * f) : Mix(mid, hi, 2 * (f - 0.5));
        else
          want = RGB(static_cast<uint8_t>(5 * std::max(1.0, std::nearbyint(f * 40))), 7, 9);
        const TPoint c = CellCentre(i, 1, 5, 2);
        EXPECT_EQ(Px(c.X, c.Y), want) << "cell " << i << " avg " << avg << " mode " << static_cast<int>(mode);
      }
    }
  }
  // t = 0.5 exactly gives the middle colour.
  p->SetColorCodingMode(TColorCodingMode::ccmThreeColors);
  EXPECT_EQ(p->CellColor(50), mid);
  EXPECT_EQ(p->CellColor(-1000), lo);
  EXPECT_EQ(p->CellColor(1e300), hi);
}

TEST_F(Plot, MeshKindsDrawTheirLines) {
  Plain();
  p->SetColorMesh(0x0000FF);
  p->SetColorScaleLow(0);
  p->SetColorScaleHigh(1);
  Fill(3, 3, {0, 0, 0, 0, 0, 0, 0, 0, 0});
  const TColor cell = p->CellColor(0);
  const int cx = p->CentX(), cy = p->CentY();
  // Nodes at cx + 150 (i - 2), cy + 150 (j - 2).  Cell (1, 1): x cx-150..cx, y cy-150..cy.
  struct Case {
    TMeshKind kind;
    bool left, top, diag;  // the left edge P1-P4, the top edge P1-P2, the diagonal P1-P3
  };
  for (Case k : {Case{TMeshKind::mkWaterfallHorz, true, false, false}, {TMeshKind::mkWaterfallVert, false, true, false},
                 {TMeshKind::mkWaterfallDiag, false, false, true}, {TMeshKind::mkMesh, true, true, false}}) {
    p->SetMeshKind(k.kind);
    EXPECT_EQ(Px(cx - 150, cy - 75), k.left ? 0x0000FF : cell) << static_cast<int>(k.kind);
    EXPECT_EQ(Px(cx - 75, cy - 150), k.top ? 0x0000FF : cell) << static_cast<int>(k.kind);
    EXPECT_EQ(Px(cx - 75, cy - 75), k.diag ? 0x0000FF : cell) << static_cast<int>(k.kind);
  }
  p->SetMeshKind(TMeshKind::mkGrid);
  EXPECT_EQ(Px(cx - 150, cy - 150), 0x0000FF);
  EXPECT_EQ(Px(cx - 149, cy - 150), cell);
  // Without the mesh the outline takes the cell colour.
  p->SetMeshKind(TMeshKind::mkMesh);
  p->SetMeshVisible(false);
  EXPECT_EQ(Px(cx - 150, cy - 75), cell);
}

TEST_F(Plot, LaterCellsCoverEarlierOnesInTheDrawingOrder) {
  Plain();
  // Seen edge-on (X angle 90) the two cells of a 2 x 3 grid cover the same rectangle.
  p->SetViewAngleX(90);
  p->SetViewAngleZ(0);
  p->SetRangeZLow(-1);
  p->SetRangeZHigh(1);
  p->OnBeforeRenderPolygon = [](TObject*, TCanvas*, bool&, int32_t, int32_t j, TQuad, TColor& c) {
    c = j == 1 ? 0x0000FF : 0x00FF00;
  };
  Fill(2, 3, {-1, -1, 0, 0, -1, -1});
  const int cx = p->CentX(), cy = p->CentY();
  // Rows ascend here: row 2 is drawn last.
  EXPECT_EQ(Px(cx, cy + 75), 0x00FF00);
  int32_t i = 0, j = 0;
  EXPECT_TRUE(p->CellAtPos(cx, cy + 75, i, j));
  EXPECT_EQ(j, 2);
  // Turned by 180 degrees about Z the rows descend: row 1 comes last.
  p->SetViewAngleZ(180);
  EXPECT_EQ(Px(cx, cy + 75), 0x0000FF);
}

TEST_F(Plot, HandledCellsLeaveHoles) {
  Plain();
  p->SetColorBakGnd(0xABCDEF);
  p->OnBeforeRenderPolygon = [](TObject*, TCanvas*, bool& handled, int32_t i, int32_t j, TQuad, TColor&) {
    handled = i == 2 && j == 1;
  };
  Fill(3, 3, {0, 0, 0, 0, 0, 0, 0, 0, 0});
  const TPoint hole = CellCentre(2, 1, 3, 3), kept = CellCentre(1, 1, 3, 3);
  EXPECT_EQ(Px(hole.X, hole.Y), 0xABCDEF);
  EXPECT_EQ(Px(kept.X, kept.Y), p->CellColor(0));
}

TEST_F(Plot, NodesThatAreNoNumbersOrBeyondTheScreenAreLeftOut) {
  Plain();
  p->SetColorBakGnd(0xABCDEF);
  p->SetRangeZLow(-1e300);
  p->SetRangeZHigh(1e308);  // the span overflows: the Z mapping stays finite
  for (double bad : {NAN, INFINITY, -INFINITY}) {
    Fill(3, 2, {0, 0, bad, 0, 0, bad});
    const TPoint ok = CellCentre(1, 1, 3, 2), gone = CellCentre(2, 1, 3, 2);
    EXPECT_EQ(Px(ok.X, ok.Y), p->CellColor(0));
    EXPECT_EQ(Px(gone.X, gone.Y), 0xABCDEF);
    int32_t i = 0, j = 0;
    EXPECT_FALSE(p->CellAtPos(gone.X, gone.Y, i, j));
  }
  // A scale factor that throws the nodes beyond any screen.
  p->SetRangeZLow(-1);
  p->SetRangeZHigh(1);
  Fill(3, 2, {0, 0, 0, 0, 0, 0});
  p->SetViewAngleX(90);
  p->SetScaleFactZ(1e300);
  Fill(3, 2, {0, 0, 1, 0, 0, 1});
  const TPoint gone = CellCentre(2, 1, 3, 2);
  EXPECT_EQ(Px(gone.X, p->CentY()), 0xABCDEF);
}

TEST_F(Plot, HugeRangesEndTheirScales) {
  int labels[3] = {0, 0, 0};
  p->OnBeforeDrawScaleLabel = [&](TObject*, TCanvas*, TP3ScaleKind k, std::string& s, int32_t, int32_t) {
    ++labels[static_cast<int>(k)];
    EXPECT_LE(s.size(), 14u);
  };
  struct Case {
    double lo, hi;
  };
  for (Case c : {Case{1e16, 1e16}, {-1e308, 1e308}, {1e300, -1e300}, {5e15, 5e15 + 4}}) {
    labels[0] = labels[1] = labels[2] = 0;
    p->SetSuppressPaint(true);
    p->SetRangeXLow(c.lo);
    p->SetRangeXHigh(c.hi);
    p->SetRangeZLow(c.lo);
    p->SetRangeZHigh(c.hi);
    p->SetSuppressPaint(false);
    EXPECT_GE(labels[0], 1) << c.lo;
    EXPECT_LE(labels[0], 1000) << c.lo;
    EXPECT_LE(labels[2], 1000) << c.lo;
  }
}

TEST_F(Plot, ScaleLabelsSitOnTheirTicks) {
  p->SetViewAngleX(0);
  p->SetViewAngleZ(0);
  p->SetVisibleYCoords(false);
  p->SetVisibleZCoords(false);
  std::vector<std::pair<std::string, TPoint>> got;
  p->OnBeforeDrawScaleLabel = [&](TObject*, TCanvas*, TP3ScaleKind k, std::string& s, int32_t x, int32_t y) {
    EXPECT_EQ(k, TP3ScaleKind::skX);
    got.push_back({s, TPoint{x, y}});
  };
  p->Repaint();
  // The X scale runs along the edge from corner 2 (-150, +150) to corner 6 (+150, +150);
  // 3 intervals over -1..1 give the step 0.5.
  const int cx = p->CentX(), cy = p->CentY();
  const std::vector<std::pair<std::string, TPoint>> want = {{"-1.0", {cx - 150, cy + 150}},
                                                            {"-0.5", {cx - 75, cy + 150}},
                                                            {"0.0", {cx, cy + 150}},
                                                            {"0.5", {cx + 75, cy + 150}},
                                                            {"1.0", {cx + 150, cy + 150}}};
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t k = 0; k < want.size(); ++k) {
    EXPECT_EQ(got[k].first, want[k].first);
    EXPECT_EQ(got[k].second, want[k].second) << k;
  }
  // The tick mark runs 8 pixels down from the edge in the axis colour.
  EXPECT_EQ(Px(cx - 75, cy + 150 + 5), ColorToRGB(p->ColorXCoords()));
  // Long labels are cut to 14 characters.
  p->SetSuppressPaint(true);
  p->SetDecPlaceX(12);
  p->SetRangeXHigh(123457.5);
  p->SetRangeXLow(123456.5);
  got.clear();
  p->SetSuppressPaint(false);
  ASSERT_FALSE(got.empty());
  for (auto& g : got) EXPECT_EQ(g.first.size(), 14u) << g.first;
  EXPECT_EQ(got[0].first.substr(0, 7), "123456.");
}

// Seen from above, the Z axis stands end-on and its ticks fall on one point: the labels
// that would overlap the first are left out, the ticks stay.  The picture equals one in
// which the handler emptied every label after the first, and differs from one without
// any label.
TEST_F(Plot, OverlappingScaleLabelsAreLeftOut) {
  p->SetBoundBoxStyle(TBoundingBox::bbNone);
  p->SetVisibleXCoords(false);
  p->SetVisibleYCoords(false);
  p->SetCaptionZ("");
  p->SetViewAngleX(0);
  p->SetViewAngleZ(0);
  int keep = -1;  // labels kept by the handler (-1: all)
  int seen = 0;
  std::set<std::pair<int32_t, int32_t>> ticks;
  p->OnBeforeDrawScaleLabel = [&](TObject*, TCanvas*, TP3ScaleKind k, std::string& s, int32_t x, int32_t y) {
    EXPECT_EQ(k, TP3ScaleKind::skZ);
    ticks.insert({x, y});
    if (keep >= 0 && seen >= keep) s.clear();
    ++seen;
  };
  auto picture = [&](int Keep) {
    keep = Keep;
    seen = 0;
    p->Repaint();
    return p->BackingImage().copy();
  };
  const QImage all = picture(-1);
  ASSERT_GE(seen, 3);
  ASSERT_EQ(ticks.size(), 1u) << "the ticks do not fall on one point";
  EXPECT_TRUE(all == picture(1));
  EXPECT_FALSE(all == picture(0));
}

TEST_F(Plot, MouseDragsChangeTheViewByTheActionsRules) {
  Plain();
  const double Wd = p->Width(), H = p->Height();
  struct Case {
    TMouseActMode mode;
    Qt::MouseButton button;
  };
  int zoomPans = 0;
  p->OnZoomPan = [&](TObject*) { ++zoomPans; };
  for (Case k : {Case{TMouseActMode::maRotate, Qt::LeftButton}, {TMouseActMode::maRotXOnly, Qt::LeftButton},
                 {TMouseActMode::maRotZOnly, Qt::LeftButton}, {TMouseActMode::maZoom, Qt::LeftButton},
                 {TMouseActMode::maPan, Qt::LeftButton}, {TMouseActMode::maRotAndZoom, Qt::LeftButton},
                 {TMouseActMode::maRotAndZoom, Qt::RightButton}, {TMouseActMode::maNone, Qt::LeftButton}}) {
    p->SetAutoCenter(false);
    p->SetCentX(300);
    p->SetCentY(240);
    p->SetViewAngleX(20);
    p->SetViewAngleZ(30);
    p->SetMagnification(1.0);
    p->SetMouseAction(k.mode);
    zoomPans = 0;
    QTest::mouseMove(W(), QPoint(200, 200));  // the anchor
    QTest::mousePress(W(), k.button, Qt::NoModifier, QPoint(200, 200));
    QTest::mouseMove(W(), QPoint(250, 170));
    double ax = 20, az = 30, mag = 1.0;
    int cx = 300, cy = 240;
    switch (k.mode) {
      case TMouseActMode::maRotate:
        az = (200 - 250) * 360.0 / Wd + 30;
        ax = (200 - 170) * 360.0 / H + 20;
        break;
      case TMouseActMode::maRotXOnly:
        ax = (170 - 200) * 360.0 / H + 20 + 360;
        break;
      case TMouseActMode::maRotZOnly:
        az = (200 - 250) * 360.0 / Wd + 30;
        break;
      case TMouseActMode::maZoom:
        mag = 1.0 + 4.9 * 30 / H / 2;
        break;
      case TMouseActMode::maPan:
        cx = 350;
        cy = 210;
        break;
      case TMouseActMode::maRotAndZoom:
        if (k.button == Qt::LeftButton) {
          az = (200 - 250) * 360.0 / Wd + 30;
          ax = (200 - 170) * 360.0 / H + 20;
        } else {
          mag = 1.0 + 4.9 * 30 / H / 2;
        }
        break;
      default:
        break;
    }
    const std::string what = std::to_string(static_cast<int>(k.mode)) + "/" + std::to_string(k.button);
    EXPECT_NEAR(p->ViewAngleX(), ax, 1e-9) << what;
    EXPECT_NEAR(p->ViewAngleZ(), az, 1e-9) << what;
    EXPECT_NEAR(p->Magnification(), mag, 1e-12) << what;
    EXPECT_EQ(p->CentX(), cx) << what;
    EXPECT_EQ(p->CentY(), cy) << what;
    const bool zp = k.mode == TMouseActMode::maZoom || k.mode == TMouseActMode::maPan ||
                    (k.mode == TMouseActMode::maRotAndZoom && k.button == Qt::RightButton);
    EXPECT_EQ(zoomPans, zp ? 1 : 0) << what;
    // Moves outside the control change nothing.
    const double sx = p->ViewAngleX(), sz = p->ViewAngleZ(), sm = p->Magnification();
    QTest::mouseMove(W(), QPoint(static_cast<int>(Wd) + 5, 170));
    QTest::mouseMove(W(), QPoint(250, -3));
    EXPECT_EQ(p->ViewAngleX(), sx) << what;
    EXPECT_EQ(p->ViewAngleZ(), sz) << what;
    EXPECT_EQ(p->Magnification(), sm) << what;
    QTest::mouseRelease(W(), k.button, Qt::NoModifier, QPoint(250, 170));
  }
}

TEST_F(Plot, MouseActionHandlerOverridesTheNewView) {
  Plain();
  p->OnMouseAction = [](TObject*, int32_t&, int32_t&, double& rx, double& rz, double& mag, TShiftState) {
    rx = 42;
    rz = 400;  // brought into 0..360
    mag = 9;   // limited to 5
  };
  QTest::mouseMove(W(), QPoint(100, 100));
  QTest::mousePress(W(), Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
  QTest::mouseMove(W(), QPoint(120, 110));
  EXPECT_EQ(p->ViewAngleX(), 42);
  EXPECT_NEAR(p->ViewAngleZ(), 40, 1e-9);
  EXPECT_EQ(p->Magnification(), 5.0);
  QTest::mouseRelease(W(), Qt::LeftButton, Qt::NoModifier, QPoint(120, 110));
  // A control without area ignores the mouse actions.
  p->SetBounds(0, 0, 0, 0);
  p->MouseMove(TShiftState{TShiftStateItem::ssLeft}, 0, 0);
  EXPECT_EQ(p->ViewAngleX(), 42);
}

TEST_F(Plot, TheMouseReportsTheCellUnderIt) {
  Plain();
  bool over = true;
  int32_t ci = -1, cj = -1, calls = 0;
  p->OnMouseMoveOverPlot = [&](TObject*, bool o, TShiftState, int32_t i, int32_t j) {
    over = o;
    ci = i;
    cj = j;
    ++calls;
  };
  // Before the first drawing of the new grid no cell is known.
  p->GridMat()->Resize(4, 3);
  QTest::mouseMove(W(), QPoint(p->CentX(), p->CentY()));
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(over);
  p->Repaint();
  for (int j = 1; j <= 2; ++j)
    for (int i = 1; i <= 3; ++i) {
      const TPoint c = CellCentre(i, j, 4, 3);
      QTest::mouseMove(W(), QPoint(c.X, c.Y));
      EXPECT_TRUE(over);
      EXPECT_EQ(ci, i);
      EXPECT_EQ(cj, j);
    }
  QTest::mouseMove(W(), QPoint(5, 5));
  EXPECT_FALSE(over);
  EXPECT_EQ(ci, 0);
  EXPECT_EQ(cj, 0);
  // Cells collapsed onto one point contain no point.
  p->SetScaleFactX(0);
  p->SetScaleFactY(0);
  int32_t i = 0, j = 0;
  EXPECT_FALSE(p->CellAtPos(p->CentX(), p->CentY(), i, j));
}

TEST_F(Plot, GridsWithoutCellsStillDrawCubeAndScales) {
  p->SetViewAngleX(0);
  p->SetViewAngleZ(0);
  int labels = 0;
  p->OnBeforeDrawScaleLabel = [&](TObject*, TCanvas*, TP3ScaleKind, std::string&, int32_t, int32_t) { ++labels; };
  bool rendered = false;
  p->OnDataRendered = [&](TObject*, TCanvas*) { rendered = true; };
  Fill(1, 5, {1, 2, 3, 4, 5});
  EXPECT_TRUE(rendered);
  EXPECT_GT(labels, 3);
  EXPECT_EQ(Px(p->CentX(), p->CentY()), ColorToRGB(p->ColorCubeFaceHigh()));
}

TEST_F(Plot, WheelTurnsReachTheUpAndDownEvents) {
  int up = 0, down = 0;
  bool handleAll = false;
  p->OnMouseWheel = [&](TObject*, TShiftState, int32_t, TPoint, bool& Handled) { Handled = handleAll; };
  p->OnMouseWheelUp = [&](TObject*, TShiftState, TPoint, bool& Handled) {
    ++up;
    Handled = true;
  };
  p->OnMouseWheelDown = [&](TObject*, TShiftState, TPoint, bool& Handled) {
    ++down;
    Handled = true;
  };
  auto turn = [&](int delta) {
    const QPointF at(100, 100);
    QWheelEvent e(at, W()->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(W(), &e);
  };
  turn(120);
  turn(-240);
  EXPECT_EQ(up, 1);
  EXPECT_EQ(down, 2);
  // A turn that OnMouseWheel handles goes no further.
  handleAll = true;
  turn(120);
  EXPECT_EQ(up, 1);
}

TEST_F(Plot, TakesUpTheGridWhateverTheProgramAssignsToItsEvent) {
  Plain();
  p->GridMat()->Resize(4, 3);
  p->Repaint();
  int32_t i = 0, j = 0;
  const TPoint c = CellCentre(1, 1, 4, 3);
  ASSERT_TRUE(p->CellAtPos(c.X, c.Y, i, j));
  int programHeard = 0;
  p->GridMat()->OnChange = [&](TObject*) { ++programHeard; };
  // A new grid drops the cells drawn for the old one until it is drawn itself.
  p->GridMat()->Resize(5, 4);
  EXPECT_GE(programHeard, 1);
  EXPECT_FALSE(p->CellAtPos(c.X, c.Y, i, j));
}

namespace {

// The pixels of an image that differ from another of the same size.
std::vector<std::pair<int, int>> PlotInkDiff(const QImage& a, const QImage& b) {
  std::vector<std::pair<int, int>> d;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x)
      if (a.pixel(x, y) != b.pixel(x, y)) d.push_back({x, y});
  return d;
}

}  // namespace

// In a control too small for the cube at magnification 1 (a 520 x 400 tab) the cube and its
// scales shrink to fit, in every view, and no axis caption is drawn over a tick label.
TEST_F(Plot, CubeAndCaptionsFitASmallControlInEveryView) {
  p->SetBounds(0, 0, 520, 400);
  p->SetFrameStyle(TFrameStyle::fsNone);
  p->SetRangeXLow(-1.2);
  p->SetRangeXHigh(1.2);
  p->SetRangeYLow(-1);
  p->SetRangeYHigh(120);
  p->SetRangeZLow(-7);
  p->SetRangeZHigh(15);
  p->SetDecPlaceX(1);
  p->SetDecPlaceY(0);
  p->SetDecPlaceZ(2);
  p->SetCaptionX("Axis X");
  p->SetCaptionY("Axis Y");
  p->SetCaptionZ("Axis Z");
  const TColor bg = ColorToRGB(p->ColorBakGnd());
  bool blankLabels = false;
  p->OnBeforeDrawScaleLabel = [&](TObject*, TCanvas*, TP3ScaleKind, std::string& Text, int32_t, int32_t) {
    if (blankLabels) Text.clear();
  };
  const std::pair<double, double> views[] = {{66, 135}, {36, 135}, {36, 45}, {120, 300}, {15, 210}, {80, 10}};
  for (const auto& [ax, az] : views) {
    SCOPED_TRACE("view " + std::to_string(ax) + ", " + std::to_string(az));
    p->SetViewAngleX(ax);
    p->SetViewAngleZ(az);
    p->Repaint();
    // Nothing reaches the edges of the control.
    const QImage all = p->BackingImage().copy();
    int touching = 0;
    for (int x = 0; x < 520; ++x) touching += (Px(x, 0) != bg) + (Px(x, 399) != bg);
    for (int y = 0; y < 400; ++y) touching += (Px(0, y) != bg) + (Px(519, y) != bg);
    EXPECT_EQ(touching, 0);
    // The captions' ink, and the labels' ink grown by a pixel, never meet.
    const char* captions[3] = {"Axis X", "Axis Y", "Axis Z"};
    auto paintCaptions = [&](bool X, bool Y, bool Z) {
      p->SetCaptionX(X ? captions[0] : "");
      p->SetCaptionY(Y ? captions[1] : "");
      p->SetCaptionZ(Z ? captions[2] : "");
      p->Repaint();
      return p->BackingImage().copy();
    };
    const QImage withLabels = paintCaptions(false, false, false);
    blankLabels = true;
    const QImage bare = paintCaptions(false, false, false);
    blankLabels = false;
    std::set<std::pair<int, int>> labels;
    for (const auto& [x, y] : PlotInkDiff(withLabels, bare))
      for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy) labels.insert({x + dx, y + dy});
    EXPECT_FALSE(labels.empty());
    for (int axis = 0; axis < 3; ++axis) {
      const auto captionInk = PlotInkDiff(all, paintCaptions(axis != 0, axis != 1, axis != 2));
      EXPECT_FALSE(captionInk.empty()) << captions[axis];
      int clashes = 0;
      for (const auto& px : captionInk) clashes += labels.count(px) > 0;
      EXPECT_EQ(clashes, 0) << captions[axis];
    }
    paintCaptions(true, true, true);
  }
}

// A zoom whose OnZoomPan throws: the plot takes the new magnification and shows it (the
// square of a one-cell surface reaches further from the centre), and the exception
// reaches the application once.
TEST_F(Plot, ThrowingZoomPanLeavesTheNewPicture) {
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form->Widget()));
  Plain();
  p->SetMeshVisible(false);
  p->SetColorBakGnd(0xABCDEF);
  Fill(2, 2, {0, 0, 0, 0});  // one cell, 300 units wide at magnification 1
  ASSERT_EQ(p->Magnification(), 1.0);
  const int cx = p->CentX(), cy = p->CentY();
  const TColor cell = Px(cx, cy);
  ASSERT_NE(Px(cx + 200, cy), cell);  // outside the cell at magnification 1
  const qyrtest::TReportedErrors reported("zoom refused");
  int zooms = 0;
  qyrtest::ThrowFrom(p->OnZoomPan, zooms, "zoom refused");
  p->SetMouseAction(TMouseActMode::maZoom);
  // The anchor at y 300 (a move without a button), then 100 pixels up: a magnification of
  // 1 + 4.9 * 100 / 500 / 2 = 1.49, which takes the cell past cx + 200.
  QTest::mouseMove(W(), QPoint(cx - 25, 300));
  QTest::mouseMove(W(), QPoint(cx, 300));
  QTest::mousePress(W(), Qt::LeftButton, {}, QPoint(cx, 300));
  QTest::mouseMove(W(), QPoint(cx, 200));
  QTest::mouseRelease(W(), Qt::LeftButton, {}, QPoint(cx, 200));
  EXPECT_EQ(zooms, 1);
  EXPECT_EQ(reported.Count(), 1);
  EXPECT_NEAR(p->Magnification(), 1.49, 1e-9);
  EXPECT_EQ(Px(cx + 200, cy), cell);
  EXPECT_EQ(Px(cx, cy), cell);
}

// Ranges up to the largest doubles, whose spans exceed the range of a double: every tick
// sits along the X edge where its value is, and its label reads that value.
TEST_F(Plot, TicksOfRangesBeyondTheSpanOfADoubleSitWhereTheirValuesAre) {
  p->SetViewAngleX(0);
  p->SetViewAngleZ(0);
  p->SetVisibleYCoords(false);
  p->SetVisibleZCoords(false);
  p->SetDecPlaceX(-2);
  std::vector<std::pair<std::string, TPoint>> got;
  p->OnBeforeDrawScaleLabel = [&](TObject*, TCanvas*, TP3ScaleKind, std::string& s, int32_t x, int32_t y) {
    got.push_back({s, TPoint{x, y}});
  };
  constexpr double kMax = std::numeric_limits<double>::max();
  // Three intervals give the steps 5e307, 1e308 and 5e307.
  struct Case {
    double lo, hi;
    std::size_t ticks;
  };
  for (const Case c : {Case{-1e308, 1e308, 5},
                       {1e308, -1e308, 5},
                       {-kMax, kMax, 3},
                       {kMax, -kMax, 3},
                       {0, kMax, 4},
                       {kMax, 0, 4},
                       {-1, 1, 5}}) {
    SCOPED_TRACE(std::to_string(c.lo) + " .. " + std::to_string(c.hi));
    p->SetSuppressPaint(true);
    p->SetRangeXLow(c.lo);
    p->SetRangeXHigh(c.hi);
    p->SetRangeXLow(c.lo);
    got.clear();
    p->SetSuppressPaint(false);
    ASSERT_EQ(got.size(), c.ticks);
    // The scale runs from the low value at the left end of the front edge to the right end.
    const double vs = p->ViewScale();
    const int32_t lx = p->CentX() - static_cast<int32_t>(std::lround(150 * vs));
    const int32_t hx = p->CentX() + static_cast<int32_t>(std::lround(150 * vs));
    const int32_t y = p->CentY() + static_cast<int32_t>(std::lround(150 * vs));
    std::set<std::string> texts;
    for (std::size_t k = 0; k < got.size(); ++k) {
      const auto& [text, at] = got[k];
      const long double value = std::strtod(text.c_str(), nullptr);
      const long double f = (value - c.lo) / (static_cast<long double>(c.hi) - c.lo);
      EXPECT_NEAR(at.X, lx + std::lround(f * (hx - lx)), 1) << text;
      EXPECT_EQ(at.Y, y) << text;
      EXPECT_EQ(Px(at.X, at.Y + 4), ColorToRGB(p->ColorXCoords())) << text;
      if (k > 0) {
        EXPECT_GT(at.X, got[k - 1].second.X) << text;
      }
      texts.insert(text);
    }
    EXPECT_EQ(texts.size(), got.size());
  }
}

namespace {

// A tick label as the scales document its place: the tick at At, the box of its text.
struct TPlotTickLabel {
  TP3ScaleKind Kind;
  TPoint At, End;
  TRect Box;
};

// The box of a label of the X or Y scale for the tick at P, at the view angles VX, VZ.
TRect PlotLabelBox(TCanvas* c, TP3ScaleKind Kind, const std::string& Text, TPoint P, double VX, double VZ, TPoint& T) {
  const bool up = (VX > 90 && VX <= 180) || VX > 270;
  T = TPoint{P.X, P.Y + (up ? -8 : 8)};
  const int32_t tw = c->TextWidth(Text), w = tw / 2, h = c->TextHeight("0");
  const int32_t K = VX > 180 ? -1 : 1;
  const double a = VZ * std::numbers::pi / 180;
  int32_t left;
  if (Kind == TP3ScaleKind::skX) {
    const auto e = static_cast<int32_t>(std::lround(std::sin(a) * w));
    left = (VZ <= 90 || VZ > 270) ? T.X - w - K * e : T.X - w + K * e;
  } else {
    const auto e = static_cast<int32_t>(std::lround(std::cos(a) * w));
    left = VZ > 180 ? T.X - w - K * e : T.X - w + K * e;
  }
  return Bounds(left, T.Y + (up ? -h : 0), tw, c->TextHeight(Text));
}

bool PlotBoxesMeet(const TRect& a, const TRect& b) {
  return a.Left < b.Right && b.Left < a.Right && a.Top < b.Bottom && b.Top < a.Bottom;
}

}  // namespace

// The X and Y scales both start at the cube's near bottom corner and hang a label from its
// tick.  Whatever the view, a label that would overprint one drawn before, of its own
// scale or of the other, is left out: the X scale's labels are drawn, and each Y label is
// drawn exactly when its box meets none drawn before.  The boxes are placed here as the
// scales document them, and a label is seen by the ink of its colour in its box (red X,
// blue Y; the ticks left aside).
TEST_F(Plot, LabelsOfTheTwoScalesAtTheirSharedCornerDoNotOverprint) {
  p->SetVisibleZCoords(false);
  p->SetCaptionX("");
  p->SetCaptionY("");
  p->SetColorXCoords(0x0000FF);
  p->SetColorYCoords(0xFF0000);
  std::vector<TPlotTickLabel> labels;
  p->OnBeforeDrawScaleLabel = [&](TObject*, TCanvas* c, TP3ScaleKind k, std::string& s, int32_t x, int32_t y) {
    TPlotTickLabel l{k, {x, y}, {}, {}};
    l.Box = PlotLabelBox(c, k, s, l.At, p->ViewAngleX(), p->ViewAngleZ(), l.End);
    labels.push_back(l);
  };
  // Ink of the X (red) or Y (blue) colour inside the box of l, without its first row (the
  // end of a tick that points down), the scale's tick marks, and the boxes of Beside.
  auto ink = [&](const TPlotTickLabel& l, const std::vector<const TPlotTickLabel*>& Beside) {
    const QImage& img = p->BackingImage();
    int n = 0;
    for (int y = l.Box.Top + 1; y < l.Box.Bottom; ++y)
      for (int x = l.Box.Left; x < l.Box.Right; ++x) {
        if (x < 0 || y < 0 || x >= img.width() || y >= img.height()) continue;
        const bool tick = std::any_of(labels.begin(), labels.end(), [&](const TPlotTickLabel& o) {
          return o.Kind == l.Kind && x == o.At.X && y >= std::min(o.At.Y, o.End.Y) && y <= std::max(o.At.Y, o.End.Y);
        });
        const bool beside = std::any_of(Beside.begin(), Beside.end(), [&](const TPlotTickLabel* o) {
          return x >= o->Box.Left && x < o->Box.Right && y >= o->Box.Top && y < o->Box.Bottom;
        });
        if (tick || beside) continue;
        const QRgb c = img.pixel(x, y);
        const int own = l.Kind == TP3ScaleKind::skX ? qRed(c) : qBlue(c);
        const int other = std::max(qGreen(c), l.Kind == TP3ScaleKind::skX ? qBlue(c) : qRed(c));
        n += own - other >= 96;
      }
    return n;
  };
  // Returns the number of Y labels left out for an X label.
  auto check = [&](double VX, double VZ) {
    SCOPED_TRACE("view " + std::to_string(VX) + ", " + std::to_string(VZ) + " at " + std::to_string(p->Width()) +
                 " x " + std::to_string(p->Height()));
    p->SetSuppressPaint(true);
    p->SetViewAngleX(VX);
    p->SetViewAngleZ(VZ);
    labels.clear();
    p->SetSuppressPaint(false);
    // The labels drawn by the rule, in drawing order; and those left out for a label of
    // the other scale alone.
    std::vector<const TPlotTickLabel*> drawn, leftForOther;
    for (const TPlotTickLabel& l : labels) {
      const auto meets = [&](bool Own) {
        return std::any_of(drawn.begin(), drawn.end(), [&](const TPlotTickLabel* d) {
          return (d->Kind == l.Kind) == Own && PlotBoxesMeet(l.Box, d->Box);
        });
      };
      if (!meets(true) && !meets(false))
        drawn.push_back(&l);
      else if (!meets(true))
        leftForOther.push_back(&l);
    }
    for (const TPlotTickLabel* l : drawn)
      EXPECT_GE(ink(*l, {}), 3) << "a label missing at " << l->At.X << ", " << l->At.Y;
    for (const TPlotTickLabel* l : leftForOther) {
      EXPECT_EQ(l->Kind, TP3ScaleKind::skY);
      std::vector<const TPlotTickLabel*> ownDrawn;
      for (const TPlotTickLabel* d : drawn)
        if (d->Kind == l->Kind) ownDrawn.push_back(d);
      EXPECT_EQ(ink(*l, ownDrawn), 0) << "a label overprinting another scale's at " << l->At.X << ", " << l->At.Y;
    }
    return leftForOther.size();
  };
  for (const auto& [w, h] : {std::pair{650, 500}, {400, 300}}) {
    p->SetBounds(0, 0, w, h);
    for (const auto& [vx, vz] : {std::pair{60.0, 15.0}, {66.0, 135.0}}) EXPECT_GE(check(vx, vz), 1u);
  }
  for (int vx = 0; vx < 360; vx += 30)
    for (int vz = 0; vz < 360; vz += 30) check(vx + 5, vz + 10);
}
