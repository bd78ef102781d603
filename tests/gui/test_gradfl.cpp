/*
 * Tests a gradient fill control by repainting it on a shown form and reading pixels from its
 * backing image. By default it is 121 by 121 pixels and shows 16 bands stepping from 0x000080
 * towards 0x00FFFF. Band() gives the expected colour of band i of n by hand with MulDiv, so
 * rounding in the control is checked against the same integer scaling. The tests cover the band
 * count's clamping, the mid-band fills, flipping the colours, grid lines under the frame, the
 * OnPaint event, and DrawGradient onto a separate bitmap.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QTest>
#include <QWidget>

#include "gui/QYR_gradfl.h"
#include "platform/Forms.h"
#include "platform/QtGraphics.h"

using namespace qyr;

namespace {

struct GradFixture : testing::Test {
  void SetUp() override {
    form = new TForm(nullptr);
    form->SetBounds(50, 50, 300, 200);
    grad = new TGradFill(form);
    grad->SetParent(form);
    form->Show();
    // The backing image is read only once the form is exposed on screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form->Widget()));
  }
  void TearDown() override { delete form; }
  // Repainting first makes any setting changed just before the read show up in the pixels.
  TColor At(int x, int y) {
    grad->Repaint();
    return FromQRgb(grad->BackingImage().pixel(x, y));
  }
  TForm* form = nullptr;
  TGradFill* grad = nullptr;
};

// Colour of a plain gradient's band i of n between $000080 and $00FFFF, by hand.
TColor Band(int i, int n) { return RGB(0x80 + MulDiv(i, 0x7F, n), MulDiv(i, 0xFF, n), 0); }

}  // namespace

TEST_F(GradFixture, DefaultsShowSixteenBandsFromMaroonTowardsYellow) {
  EXPECT_EQ(grad->Width(), 121);
  EXPECT_EQ(grad->Height(), 121);
  // Band 0 covers rows 0..7 (121 / 16 = 7.56 rounds to 8), band 1 rows 8..14.
  for (int y : {0, 7}) EXPECT_EQ(At(60, y), TColor(0x000080)) << y;
  // Band 1 of 16: red 0x80 + MulDiv(1, 127, 16) = 128 + 8 = 136, green MulDiv(1, 255, 16) = 16.
  EXPECT_EQ(At(0, 8), RGB(136, 16, 0));
  EXPECT_EQ(At(120, 14), Band(1, 16));
  // The last band (rows 113..120) stops short of the last colour.
  EXPECT_EQ(At(60, 113), RGB(247, 239, 0));
  EXPECT_EQ(At(60, 120), Band(15, 16));
  EXPECT_EQ(At(60, 112), Band(14, 16));
}

TEST_F(GradFixture, BandCountIsClampedAndOneBandShowsTheFirstColour) {
  // Counts at or below zero are stored as 1 and those above 255 as 255.
  struct Case { int32_t set, stored; } cases[] = {{0, 1}, {-5, 1}, {300, 255}, {7, 7}};
  for (const auto& c : cases) {
    grad->SetNrColors(c.set);
    EXPECT_EQ(grad->NrColors(), c.stored);
  }
  for (TGradType t : {TGradType::gtHoriz, TGradType::gtVert, TGradType::gtMidBandHoriz, TGradType::gtMidBandVert}) {
    grad->SetNrColors(1);
    grad->SetFillType(t);
    // One mid band must not wrap the first colour's channels by a -1 step.
    EXPECT_EQ(At(60, 60), TColor(0x000080)) << static_cast<int>(t);
    EXPECT_EQ(At(120, 120), TColor(0x000080)) << static_cast<int>(t);
  }
}

TEST_F(GradFixture, MidBandVerticalPeaksInTheMiddleBand) {
  grad->SetFillType(TGradType::gtMidBandVert);
  // Band 8 spans columns 61..67; band 9 starts at column 68 and falls back by 6 / 8.
  EXPECT_EQ(At(61, 10), TColor(0x00FFFF));
  EXPECT_EQ(At(67, 100), TColor(0x00FFFF));
  // Left of the middle band lies band 7, seven steps of eight from the first colour.
  EXPECT_EQ(At(60, 10), RGB(0x80 + MulDiv(7, 0x7F, 8), MulDiv(7, 0xFF, 8), 0));
  EXPECT_EQ(At(68, 10), RGB(0x80 + MulDiv(6, 0x7F, 8), MulDiv(6, 0xFF, 8), 0));
  EXPECT_EQ(At(0, 60), TColor(0x000080));
  EXPECT_EQ(At(120, 60), TColor(0x000080));
}

TEST_F(GradFixture, FlippingExchangesTheColoursAndSettersFollowTheFlip) {
  grad->SetNrColors(2);
  grad->SetColorFlipped(true);
  EXPECT_EQ(grad->ColorFirst(), TColor(0x00FFFF));
  EXPECT_EQ(grad->ColorLast(), TColor(0x000080));
  EXPECT_EQ(At(60, 0), TColor(0x00FFFF));
  // While flipped, the first colour set is the set last colour once flipped back.
  grad->SetColorFirst(clLime);
  EXPECT_EQ(At(60, 0), clLime);
  grad->SetColorFlipped(false);
  // Flipping back exchanges the ends again, so the lime set while flipped ends up as the last
  // colour.
  EXPECT_EQ(grad->ColorFirst(), TColor(0x000080));
  EXPECT_EQ(grad->ColorLast(), clLime);
  EXPECT_EQ(At(60, 0), TColor(0x000080));
}

TEST_F(GradFixture, GridLinesLieOnTheBandBordersUnderTheFrame) {
  grad->SetNrColors(4);
  grad->SetGridColor(clBlue);
  struct Case { TGridMode mode; bool rows, cols; } cases[] = {
      {TGridMode::gmNone, false, false},
      {TGridMode::gmHoriz, true, false},
      {TGridMode::gmVert, false, true},
      {TGridMode::gmBoth, true, true},
  };
  for (const auto& c : cases) {
    grad->SetGridMode(c.mode);
    EXPECT_EQ(grad->GridMode(), c.mode);
    // Borders at 30 (30.25), 61 (60.5) and 91 (90.75).
    for (int p : {30, 61, 91}) {
      EXPECT_EQ(At(5, p) == clBlue, c.rows) << static_cast<int>(c.mode) << " row " << p;
      EXPECT_EQ(At(p, 5) == clBlue, c.cols) << static_cast<int>(c.mode) << " column " << p;
    }
    // A pixel just before the first border stays off the grid in every mode.
    EXPECT_NE(At(5, 29), clBlue);
    EXPECT_NE(At(29, 5), clBlue);
  }
  grad->SetFrameStyle(TFrameStyle::fsSimple);
  EXPECT_EQ(At(0, 30), clBlack);    // the frame is drawn over the grid
  EXPECT_EQ(At(120, 61), clBlack);
  // Inside the frame, the grid line at row 30 is still drawn.
  EXPECT_EQ(At(5, 30), clBlue);
}

TEST_F(GradFixture, PaintRaisesOnPaintAndDrawGradientUsesTheBitmapSize) {
  int paints = 0;
  grad->OnPaint = [&](TObject* s) {
    EXPECT_EQ(s, grad);
    ++paints;
  };
  grad->Repaint();
  EXPECT_EQ(paints, 1);
  // DrawGradient sizes its bands from the 10 by 40 bitmap: four bands of 10 rows, so row 9 is band
  // 0 and row 10 band 1.
  TBitmap bmp(10, 40);
  grad->SetNrColors(4);
  grad->DrawGradient(bmp);
  EXPECT_EQ(bmp.Canvas()->Pixels(9, 9), TColor(0x000080));
  EXPECT_EQ(bmp.Canvas()->Pixels(9, 10), Band(1, 4));
  EXPECT_EQ(bmp.Canvas()->Pixels(0, 39), Band(3, 4));
}
