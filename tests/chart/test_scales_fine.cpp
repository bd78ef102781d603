// The scale and the colour scale on a screen of two pixels per unit: labels and colours
// come out at the screen's resolution, in the places they have on an ordinary screen.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QPixmap>
#include <QWidget>

#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "chart/QYR_ColorScale.h"
#include "chart/QYR_Scale.h"
#include "platform/Forms.h"
#include "tests/support/fine_screen.h"

using namespace qyr;

namespace {

struct TScalesForm {
  TForm Form{nullptr};
  TScale* Scale = new TScale(&Form);
  TColorScale* Across = new TColorScale(&Form);
  TColorScale* Upright = new TColorScale(&Form);

  TScalesForm() {
    Form.SetBounds(0, 0, 520, 330);
    Scale->SetParent(&Form);
    Scale->SetBounds(10, 10, 320, 70);
    Scale->SetRangeLow(0);
    Scale->SetRangeHigh(100);
    Scale->SetCaption("distance gy");
    Across->SetParent(&Form);
    Across->SetBounds(10, 90, 320, 75);
    // As praxen shows it: upright, framed, the end colours beyond the range.
    Upright->SetParent(&Form);
    Upright->SetBounds(350, 10, 146, 300);
    Upright->SetOrientation(TColScaleOrientation::csoVertical);
    Upright->SetColorLow(-10);
    Upright->SetColorHigh(10);
    Upright->SetScaleRangeLow(-10);
    Upright->SetScaleRangeHigh(10);
    Upright->SetExtendColors(true);
    Upright->SetFramedColorScale(true);
    Form.Show();
    QCoreApplication::processEvents();
  }

  QRect Area(TControl* C) { return QRect(C->Widget()->mapTo(Form.Widget(), QPoint()), C->Widget()->size()); }
};

}  // namespace

// Run by the test below in a process of two pixels per unit.
TEST(ScalesFine, ShowOnTheFineScreen) {
  if (!qyrtest::InFineChild()) GTEST_SKIP() << "runs only as the child of the test below";
  TScalesForm f;
  ASSERT_TRUE(qyrtest::SaveFinePicture(f.Form.Widget()));
}

TEST(ScalesFine, OnAScreenOfTwoPixelsPerUnitLabelsAndColoursAreDrawnFiner) {
  const QImage fine = qyrtest::FinePicture("ScalesFine.ShowOnTheFineScreen");
  TScalesForm f;
  const QImage plain = f.Form.Widget()->grab().toImage();
  ASSERT_FALSE(fine.isNull());
  // A colour scale's middle pixels show the colours half a unit on, most of them the next
  // ones: few units keep their plain colour.
  for (auto [name, c, same] : {std::tuple<const char*, TControl*, int>{"scale", f.Scale, 50},
                               {"colour scale", f.Across, 20}, {"upright colour scale", f.Upright, 20}}) {
    SCOPED_TRACE(name);
    qyrtest::ExpectFinerPictureOfTheSame(fine, plain, 20, same, f.Area(c));
    qyrtest::ExpectSameInkBox(fine, plain, f.Area(c));
  }
  // The labels alone: the strip above the horizontal scale's ticks (its tick marks are
  // lines one unit wide, two pixels on this screen).
  const QRect labels = f.Area(f.Scale).adjusted(2, 20, -2, -26);
  qyrtest::ExpectFinerPictureOfTheSame(fine, plain, 20, 50, labels);
}
