// nobrek: the surface, its two-colour coding seen from above, the colour range bar, the
// cell cursor, the frame modes, the pop-up menu and the text drawn after the data.
#include <QTest>
#include <QComboBox>
#include <QWidget>

#include <algorithm>
#include <cmath>

#include "demos/nobrek/uplot3d.h"
#include "gui/QYR_Colsel.h"
#include "gui/QYR_NumLab.h"
#include "math/QYR_matrix.h"
#include "platform/ExtCtrls.h"
#include "platform/StdCtrls.h"
#include "plot3d/QYR_plot3d.h"
#include "tests/demos/driver.h"

using namespace qyr;
using demotest::TDriver;

namespace {

// The surface as the program describes it.
double Z(int i, int j) {
  return 13 * std::exp(-0.04 * ((i - 20) * (i - 20) + (j - 20) * (j - 20))) + std::sin(0.5 * i) * std::cos(0.15 * j) +
         0.01 * (i - 20) * (j - 20) + 10 * std::exp(-0.02 * ((i - 13) * (i - 13) + (j - 24) * (j - 24))) - 1;
}

// Two-colour coding from fuchsia at -1 to yellow at 14, channel by channel.
TColor Coded(double v) {
  const double t = (std::clamp(v, -1.0, 14.0) + 1.0) / 15.0;
  auto ch = [&](int s) {
    const double a = (clFuchsia >> s) & 0xFF, b = (clYellow >> s) & 0xFF;
    return static_cast<uint32_t>(std::nearbyint(a + t * (b - a))) << s;
  };
  return static_cast<TColor>(ch(0) | ch(8) | ch(16));
}

struct Nobrek : ::testing::Test {
  void SetUp() override {
    form = new nobrek::TForm1(nullptr);
    d = std::make_unique<TDriver>(form);
    plot = form->Plot3D1;
  }
  void TearDown() override { d.reset(); }
  // Both angle bars at 0 (a view from above) and the mesh off.
  void FromAbove() {
    form->ScrBarAngleX->SetPosition(0);
    form->ScrBarAngleZ->SetPosition(0);
    d->Click(form->CBoxMesh);
    ASSERT_FALSE(plot->MeshVisible());
    ASSERT_EQ(plot->ViewAngleX(), 0);
    ASSERT_EQ(plot->ViewAngleZ(), 0);
  }
  // The screen centre of cell (i, j) in the view from above: the 40 nodes span -150..150.
  TPoint Centre(int i, int j) const {
    const double step = 300.0 / 39;
    return {static_cast<int32_t>(std::lround(step * (i - 20) + plot->Width() / 2)),
            static_cast<int32_t>(std::lround(step * (j - 20) + plot->Height() / 2))};
  }
  TColor CellPixel(int i, int j) const {
    const TPoint c = Centre(i, j);
    return d->Pixel(plot, c.X, c.Y);
  }
  nobrek::TForm1* form = nullptr;
  TPlot3D* plot = nullptr;
  std::unique_ptr<TDriver> d;
};

}  // namespace

TEST_F(Nobrek, StartsWithTheComputedSurfaceAndItsView) {
  ASSERT_EQ(plot->GridMat()->NrOfColumns(), 40);
  ASSERT_EQ(plot->GridMat()->NrOfRows(), 40);
  for (auto [i, j] : {std::pair{1, 1}, {20, 20}, {13, 24}, {40, 7}, {33, 40}})
    EXPECT_DOUBLE_EQ(plot->GridMat()->Elem(i, j), Z(i, j)) << i << "," << j;
  EXPECT_EQ(plot->ViewAngleX(), 66);
  EXPECT_EQ(plot->ViewAngleZ(), 135);
  EXPECT_EQ(plot->ColorScaleLow(), -1);
  EXPECT_EQ(plot->ColorScaleHigh(), 14);
  EXPECT_EQ(form->NLabX->Value(), 66);
  EXPECT_EQ(form->NLabMag->Value(), 1);
  EXPECT_FALSE(form->CselMid->Enabled());
  EXPECT_FALSE(form->LblColMid->Enabled());
}

TEST_F(Nobrek, SeenFromAboveEachCellHasItsTwoColourCode) {
  FromAbove();
  int checked = 0;
  for (int i = 4; i <= 36; i += 4)
    for (int j = 4; j <= 36; j += 4) {
      const double v = std::max({Z(i, j), Z(i + 1, j), Z(i + 1, j + 1), Z(i, j + 1)});
      EXPECT_EQ(CellPixel(i, j), Coded(v)) << "cell " << i << "," << j;
      ++checked;
    }
  EXPECT_EQ(checked, 81);
}

// The bar writes a band 15 wide ending at position / 10 however far it jumps (the plot
// refuses a high bound at or below its low one, so the order of the writes matters).
TEST_F(Nobrek, ColourRangeBarAlwaysGivesTheFullBand) {
  TScrollBar* bar = form->ScrBarColorHigh;
  // Steps well below 150 positions, as a user drags the thumb.
  for (int p = 130; p >= 0; p -= 10) bar->SetPosition(p);
  EXPECT_EQ(plot->ColorScaleLow(), -15);
  EXPECT_EQ(plot->ColorScaleHigh(), 0);
  for (int p = 10; p <= 200; p += 10) bar->SetPosition(p);
  EXPECT_EQ(plot->ColorScaleLow(), 5);
  EXPECT_EQ(plot->ColorScaleHigh(), 20);
  bar->SetPosition(0);
  EXPECT_EQ(plot->ColorScaleLow(), -15);
  EXPECT_EQ(plot->ColorScaleHigh(), 0);
  bar->SetPosition(200);
  EXPECT_EQ(plot->ColorScaleLow(), 5);
  EXPECT_EQ(plot->ColorScaleHigh(), 20);
}

// The bars set the view; a turn or a zoom with the mouse and "Reset" move the read-outs
// and the bars to the view (the bars to the nearest whole position), and the plot keeps
// the view the mouse gave it.
TEST_F(Nobrek, BarsSetTheViewAndFollowTheMouseAndReset) {
  form->ScrBarMagnif->SetPosition(5);
  EXPECT_DOUBLE_EQ(plot->Magnification(), 0.1);
  EXPECT_DOUBLE_EQ(form->NLabMag->Value(), 0.05);
  form->ScrBarMagnif->SetPosition(100);
  form->ScrBarSclZ->SetPosition(150);
  EXPECT_DOUBLE_EQ(plot->ScaleFactZ(), 1.5);

  d->Drag(plot, TPoint(200, 200), TPoint(263, 171));
  const double ax = plot->ViewAngleX(), az = plot->ViewAngleZ();
  EXPECT_NE(az, 135);
  EXPECT_NE(ax, 66);
  EXPECT_EQ(form->NLabX->Value(), ax);
  EXPECT_EQ(form->NLabZ->Value(), az);
  EXPECT_EQ(form->ScrBarAngleX->Position(), std::lround(ax));
  EXPECT_EQ(form->ScrBarAngleZ->Position(), std::lround(az));
  // Moving the bars did not round the view.
  EXPECT_EQ(plot->ViewAngleX(), ax);
  EXPECT_EQ(plot->ViewAngleZ(), az);

  d->PopupChoice(plot, "Zoom");
  d->Drag(plot, TPoint(200, 200), TPoint(200, 120));
  const double mag = plot->Magnification();
  EXPECT_GT(mag, 1);
  EXPECT_EQ(form->NLabMag->Value(), mag);
  EXPECT_EQ(form->ScrBarMagnif->Position(), std::lround(mag * 100));
  EXPECT_EQ(plot->Magnification(), mag);

  d->Click(form->SBReset);
  EXPECT_EQ(plot->ViewAngleX(), 66);
  EXPECT_EQ(plot->ViewAngleZ(), 135);
  EXPECT_EQ(plot->Magnification(), 1);
  EXPECT_EQ(plot->ScaleFactZ(), 1);
  EXPECT_EQ(form->NLabX->Value(), 66);
  EXPECT_EQ(form->NLabZ->Value(), 135);
  EXPECT_EQ(form->NLabMag->Value(), 1);
  EXPECT_EQ(form->ScrBarAngleX->Position(), 66);
  EXPECT_EQ(form->ScrBarAngleZ->Position(), 135);
  EXPECT_EQ(form->ScrBarMagnif->Position(), 100);
  EXPECT_EQ(form->ScrBarSclZ->Position(), 100);
  // The bars still set the view.
  form->ScrBarAngleZ->SetPosition(200);
  EXPECT_EQ(plot->ViewAngleZ(), 200);
  EXPECT_EQ(form->NLabZ->Value(), 200);
}

TEST_F(Nobrek, CellCursorPaintsTheRowAndColumnUnderTheMouse) {
  FromAbove();
  d->Click(form->CBoxGridCursor);
  d->Move(plot, Centre(10, 20));
  EXPECT_FALSE(form->NLabCellX->Empty());
  EXPECT_EQ(form->NLabCellX->Value(), 10);
  EXPECT_EQ(form->NLabCellY->Value(), 20);
  for (int k = 2; k <= 38; k += 6) {
    EXPECT_EQ(CellPixel(10, k), clBlue) << "column cell " << k;
    EXPECT_EQ(CellPixel(k, 20), clBlue) << "row cell " << k;
    EXPECT_NE(CellPixel(11, k == 20 ? 21 : k), clBlue) << k;
  }
  // Off the surface: the plot reports cell (0, 0), which lights no cell.
  d->Move(plot, TPoint(3, 3));
  EXPECT_TRUE(form->NLabCellX->Empty());
  EXPECT_TRUE(form->NLabCellY->Empty());
  for (int k = 2; k <= 38; k += 6) {
    EXPECT_NE(CellPixel(10, k), clBlue);
    EXPECT_NE(CellPixel(k, 20), clBlue);
  }
}

TEST_F(Nobrek, ThreeColourModelAndFrameModes) {
  d->Click(form->CBox3colmod);
  EXPECT_EQ(plot->ColorCodingMode(), TColorCodingMode::ccmThreeColors);
  EXPECT_TRUE(form->CselMid->Enabled());
  EXPECT_TRUE(form->LblColMid->Enabled());
  EXPECT_EQ(form->CselMid->Color(), clWhite);
  d->Click(form->CBox3colmod);
  EXPECT_EQ(plot->ColorCodingMode(), TColorCodingMode::ccmTwoColors);
  EXPECT_FALSE(form->CselMid->Enabled());
  EXPECT_EQ(form->CselMid->Color(), clBtnFace);

  auto count = [&](TColor c) {
    const QImage& img = plot->BackingImage();
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) n += FromQRgb(img.pixel(x, y)) == c;
    return n;
  };
  d->Click(form->RGFrameMode->Buttons(1));
  EXPECT_EQ(plot->BoundBoxStyle(), TBoundingBox::bbFrame);
  EXPECT_GT(count(0xE0E0E0), 50);
  EXPECT_GT(count(0x505050), 50);
  d->Click(form->RGFrameMode->Buttons(2));
  EXPECT_EQ(plot->BoundBoxStyle(), TBoundingBox::bbFaces);
  EXPECT_EQ(plot->ColorCubeFrame(), 0x404040);
  EXPECT_EQ(plot->ColorCubeHidLin(), 0xB0B0B0);
  EXPECT_GT(count(0x404040), 50);
  EXPECT_EQ(count(0xE0E0E0), 0);
  d->Click(form->RGFrameMode->Buttons(0));
  EXPECT_EQ(plot->BoundBoxStyle(), TBoundingBox::bbNone);
}

TEST_F(Nobrek, PopupItemsSetTheMouseAction) {
  const struct {
    const char* Caption;
    TMouseActMode Mode;
  } cases[] = {{"Pan", TMouseActMode::maPan},
               {"Zoom", TMouseActMode::maZoom},
               {"Rotate and Zoom", TMouseActMode::maRotAndZoom},
               {"Rot X Only", TMouseActMode::maRotXOnly},
               {"Rot Z Only", TMouseActMode::maRotZOnly},
               {"Rotate", TMouseActMode::maRotate}};
  for (const auto& c : cases) {
    d->PopupChoice(plot, c.Caption);
    EXPECT_EQ(plot->MouseAction(), c.Mode) << c.Caption;
  }
}

TEST_F(Nobrek, TextDrawnAfterTheDataAndSelectors) {
  // The text is white on navy: its glyphs' pixels are white or nearly (smoothed edges).
  int white = 0;
  for (int y = 50; y < 66; ++y)
    for (int x = 50; x < 120; ++x) {
      const TColor c = d->Pixel(plot, x, y);
      white += (c & 0xFF) >= 0xC0 && ((c >> 8) & 0xFF) >= 0xC0 && ((c >> 16) & 0xFF) >= 0xC0;
    }
  EXPECT_GT(white, 20);
  // No white before the text's left edge on its first rows.
  for (int y = 50; y < 52; ++y)
    for (int x = 40; x < 50; ++x) EXPECT_NE(d->Pixel(plot, x, y), clWhite);

  // The next colour of the mesh selector, chosen with the keyboard.
  QWidget* host = form->CSelGrid->Widget();
  QWidget* combo = qobject_cast<QComboBox*>(host) ? host : host->findChild<QComboBox*>();
  ASSERT_NE(combo, nullptr);
  combo->setFocus();
  QTest::keyClick(combo, Qt::Key_Down);
  TDriver::Wait(0);
  EXPECT_NE(form->CSelGrid->SelColor(), clMaroon);
  EXPECT_EQ(plot->ColorMesh(), form->CSelGrid->SelColor());
  d->Click(form->CBoxYCoords);
  EXPECT_TRUE(plot->VisibleXCoords());
  EXPECT_FALSE(plot->VisibleYCoords());
  EXPECT_TRUE(plot->VisibleZCoords());
}

TEST_F(Nobrek, ExitClosesTheForm) {
  d->Click(form->BButExit);
  EXPECT_FALSE(form->Visible());
}
