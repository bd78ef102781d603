// The map view on a screen of two pixels per unit: the landmarks, their captions and the
// message of an empty view come out at the screen's resolution, in the places they have on
// an ordinary screen, over the map's picture.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QPixmap>
#include <QWidget>

#include <tuple>
#include <vector>

#include "geo/QYR_geomap.h"
#include "platform/Clipbrd.h"
#include "platform/Forms.h"
#include "tests/support/fine_screen.h"

using namespace qyr;

namespace {

struct TMapsForm {
  TForm Form{nullptr};
  TGeoMap* Empty = new TGeoMap(&Form);
  TGeoMap* Marked = new TGeoMap(&Form);

  TMapsForm() {
    Form.SetBounds(0, 0, 620, 260);
    Empty->SetParent(&Form);
    Empty->SetBounds(10, 10, 290, 240);
    Marked->SetParent(&Form);
    Marked->SetBounds(320, 10, 290, 240);
    // A map of 1000 x 1000 pixels, twice enlarged: map pixel (x, y) is at 41 - y / 1000
    // degrees latitude and 10 + x / 1000 longitude.
    Marked->CreateEmptyMapInMemory(40.0, 10.0, 41.0, 11.0, 1, 1, 1000, 1000, false, nullptr);
    Marked->SetSuppressPaint(true);
    Marked->SetMagnification(2.0);
    Marked->SetTopLeft(TPoint{100, 200});
    for (auto [x, y, text] : {std::tuple{150, 250, "Tower gy"}, std::tuple{200, 290, "Well Qj"}}) {
      Marked->AddLandMark(41.0 - y / 1000.0, 10.0 + x / 1000.0, 0, TLandMarkElement::lmCircle, 0, "", 0, 0, clRed,
                          clBlack, 6, false, 0, 0);
      TLandMark L = Marked->GetLandMarkData(Marked->NumLandMarks());
      L.Caption.Text = text;
      L.Caption.Size = 10;
      L.Caption.FGColor = clBlack;
      L.Caption.Transparent = true;
      L.Caption.HAlignment = TAlignment::taCenter;
      L.Caption.VAlignment = TVerticalAlignment::vaTop;
      L.Caption.dy = 8;
      Marked->SetLandMarkData(Marked->NumLandMarks(), L);
    }
    Marked->SetSuppressPaint(false);
    Form.Show();
    QCoreApplication::processEvents();
  }

  std::vector<qyrtest::TFineArea> Areas() {
    QWidget* w = Form.Widget();
    return {{"empty view", qyrtest::AreaIn(w, Empty->Widget()).adjusted(3, 3, -3, -3), 20, 80},
            {"landmarks", qyrtest::AreaIn(w, Marked->Widget()).adjusted(3, 3, -3, -3), 20, 80}};
  }
};

}  // namespace

// Run by the test below in a process of two pixels per unit.
TEST(GeoMapFine, ShowOnTheFineScreen) {
  if (!qyrtest::InFineChild()) GTEST_SKIP() << "runs only as the child of the test below";
  TMapsForm f;
  ASSERT_TRUE(qyrtest::SaveFinePicture(f.Form.Widget()));
  // The copy for the clipboard has one pixel per unit, inside its black outline.
  f.Marked->CopyToClipboard();
  TBitmap clip;
  clip.Assign(Clipboard());
  EXPECT_EQ(clip.Image().size(), QSize(290, 240));
  EXPECT_EQ(clip.Canvas()->Pixels(1, 1), TColor(clBlack));
  EXPECT_EQ(clip.Canvas()->Pixels(150, 5), TColor(clWhite));
}

TEST(GeoMapFine, OnAScreenOfTwoPixelsPerUnitWhatIsDrawnOverTheMapIsFiner) {
  qyrtest::ExpectFineForm<TMapsForm>("GeoMapFine.ShowOnTheFineScreen");
}
