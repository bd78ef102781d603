// The surface plot on a screen of two pixels per unit is drawn at the screen's resolution.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QPixmap>
#include <QWidget>

#include <cmath>

#include "platform/Forms.h"
#include "plot3d/QYR_plot3d.h"
#include "tests/support/fine_screen.h"

using namespace qyr;

namespace {

// A form with a plot of a small bumpy surface, shown; returns what Qt shows of the plot.
QImage ShownSurface(bool Save) {
  TForm form(nullptr);
  form.SetBounds(0, 0, 420, 320);
  auto* p = new TPlot3D(&form);
  p->SetParent(&form);
  p->SetBounds(0, 0, 400, 300);
  p->SetSuppressPaint(true);
  p->GridMat()->Resize(6, 5);
  for (int j = 1; j <= 5; ++j)
    for (int i = 1; i <= 6; ++i) p->GridMat()->SetVal(i, j, std::sin(i * 0.9) * std::cos(j * 0.7));
  p->SetSuppressPaint(false);
  form.Show();
  QCoreApplication::processEvents();
  if (Save) {
    EXPECT_TRUE(qyrtest::SaveFinePicture(p->Widget()));
  }
  return p->Widget()->grab().toImage();
}

}  // namespace

// Run by the test below in a process of two pixels per unit.
TEST(Plot3DFine, ShowOnTheFineScreen) {
  if (!qyrtest::InFineChild()) GTEST_SKIP() << "runs only as the child of the test below";
  ShownSurface(true);
}

TEST(Plot3DFine, OnAScreenOfTwoPixelsPerUnitTheSurfaceIsDrawnFiner) {
  const QImage fine = qyrtest::FinePicture("Plot3DFine.ShowOnTheFineScreen");
  const QImage plain = ShownSurface(false);
  ASSERT_EQ(plain.size(), QSize(400, 300));
  qyrtest::ExpectFinerPictureOfTheSame(fine, plain, 100, 90);
}
