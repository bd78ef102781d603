// The scale and the colour scale on a screen of two pixels per unit: labels and colours
// come out at the screen's resolution, in the places they have on an ordinary screen.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QPixmap>
#include <QWidget>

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

  // A colour scale's middle pixels show the colours half a unit on, most of them the next
  // ones: few units keep their plain colour.  The scale's labels also alone: the strip
  // above its ticks (tick marks are lines one unit wide, two pixels on this screen).
  std::vector<qyrtest::TFineArea> Areas() {
    QWidget* w = Form.Widget();
    return {{"scale", qyrtest::AreaIn(w, Scale->Widget())},
            {"scale's labels", qyrtest::AreaIn(w, Scale->Widget()).adjusted(2, 20, -2, -26)},
            {"colour scale", qyrtest::AreaIn(w, Across->Widget()), 20, 20},
            {"upright colour scale", qyrtest::AreaIn(w, Upright->Widget()), 20, 20}};
  }
};

}  // namespace

// Run by the test below in a process of two pixels per unit.
TEST(ScalesFine, ShowOnTheFineScreen) { qyrtest::SaveFineForm<TScalesForm>(); }

TEST(ScalesFine, OnAScreenOfTwoPixelsPerUnitLabelsAndColoursAreDrawnFiner) {
  qyrtest::ExpectFineForm<TScalesForm>("ScalesFine.ShowOnTheFineScreen");
}
