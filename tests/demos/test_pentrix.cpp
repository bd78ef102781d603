// pentrix: the surface, the hole the per-cell handler cuts, and the turning timer.
#include <QImage>

#include <cmath>

#include "demos/pentrix/mainfrm.h"
#include "math/QYR_matrix.h"
#include "platform/Controls.h"
#include "plot3d/QYR_plot3d.h"
#include "tests/demos/driver.h"

using namespace qyr;
using demotest::TDriver;

namespace {

// Fixture for the pentrix form. SetUp hands the new form to a TDriver and keeps its Plot3D1 as
// plot. TearDown releases only the driver.
struct Pentrix : ::testing::Test {
  void SetUp() override {
    form = new pentrix::TForm1(nullptr);
    d = std::make_unique<TDriver>(form);
    plot = form->Plot3D1;
  }
  void TearDown() override { d.reset(); }
  // The screen centre of cell (i, j) seen from above: the 30 nodes span -150..150.
  QPoint Centre(int i, int j) const {
    // Thirty nodes across 300 units leave 29 gaps, so step is about 10.34. Cell 15 lands on the
    // plot's middle, and cell 6 lands 9 steps (about 93 pixels) left of or above it.
    const double step = 300.0 / 29;
    return {static_cast<int>(std::lround(step * (i - 15) + plot->Width() / 2)),
            static_cast<int>(std::lround(step * (j - 15) + plot->Height() / 2))};
  }
  pentrix::TForm1* form = nullptr;
  TPlot3D* plot = nullptr;
  std::unique_ptr<TDriver> d;
};

}  // namespace

TEST_F(Pentrix, SurfaceAndColours) {
  ASSERT_EQ(plot->GridMat()->NrOfColumns(), 30);
  ASSERT_EQ(plot->GridMat()->NrOfRows(), 30);
  // GridMat is indexed from 1. The corner (30, 30) must hold sin(0.01 * 30 * 30) = sin(9).
  for (auto [i, j] : {std::pair{1, 1}, {7, 9}, {30, 30}, {12, 25}})
    EXPECT_DOUBLE_EQ(plot->GridMat()->Elem(i, j), std::sin(0.01 * i * j)) << i << "," << j;
  EXPECT_EQ(plot->ColorLow(), clFuchsia);
  EXPECT_EQ(plot->ColorHigh(), clBlue);
  EXPECT_EQ(plot->ColorScaleLow(), 0);
  EXPECT_EQ(plot->ColorScaleHigh(), 1);
  EXPECT_TRUE(form->Timer1->Enabled());
  EXPECT_EQ(form->Timer1->Interval(), 100u);
}

TEST_F(Pentrix, TheHandlerCutsAHoleOfNineByNineCells) {
  // The timer is stopped so the view cannot turn between the two captures. Both angles at 0 give
  // the top-down view that Centre assumes.
  form->Timer1->SetEnabled(false);
  plot->SetViewAngleX(0);
  plot->SetViewAngleZ(0);
  const QImage with = plot->BackingImage().copy();
  // Removing the per-cell handler and repainting gives a reference image. Pixels that differ from
  // it were changed by the handler.
  plot->OnBeforeRenderPolygon = nullptr;
  plot->Repaint();
  const QImage without = plot->BackingImage().copy();
  for (int i = 3; i <= 17; ++i)
    for (int j = 3; j <= 17; ++j) {
      const QPoint c = Centre(i, j);
      // Cells 6 through 14 make 9 per side. The ring of cells 3..5 and 15..17 around them must
      // look the same with or without the handler.
      const bool hole = i >= 6 && i <= 14 && j >= 6 && j <= 14;
      if (hole)
        EXPECT_NE(with.pixel(c), without.pixel(c)) << "cell " << i << "," << j;
      else
        EXPECT_EQ(with.pixel(c), without.pixel(c)) << "cell " << i << "," << j;
    }
}

TEST_F(Pentrix, TimerTurnsTheViewWhileShownOnly) {
  plot->SetViewAngleZ(0);
  // Calling the handler directly from 0 must give 359: one tick takes one degree off ViewAngleZ
  // and wraps below zero.
  form->Timer1Timer(form->Timer1);
  EXPECT_EQ(plot->ViewAngleZ(), 359);

  // Ticks arrive while the form is shown, and a rotation drag works meanwhile.
  TDriver::Wait(350);
  // With a 100 ms interval, 350 ms lets roughly three ticks arrive.
  EXPECT_LT(plot->ViewAngleZ(), 359);
  const double ax = plot->ViewAngleX();
  d->Drag(plot, TPoint(300, 300), TPoint(300, 250));
  EXPECT_NE(plot->ViewAngleX(), ax);

  d->Close();
  // Closing the form disables the timer, so ViewAngleZ must then stay put through a 300 ms wait.
  EXPECT_FALSE(form->Timer1->Enabled());
  const double z = plot->ViewAngleZ();
  TDriver::Wait(300);
  EXPECT_EQ(plot->ViewAngleZ(), z);
}
