// Colour scale: the bar's columns and rows, setter rules and the cross-hair drag.
#include <gtest/gtest.h>

#include <QImage>
#include <QTest>
#include <QWidget>
#include <cmath>

#include "chart/QYR_ColorScale.h"
#include "platform/Forms.h"
#include "platform/QtGraphics.h"

using namespace qyr;

namespace {

struct Hosted : ::testing::Test {
  void SetUp() override {
    form = new TForm(nullptr);
    form->SetBounds(0, 0, 400, 300);
    cs = new TColorScale(form);
    cs->SetParent(form);
    cs->SetBounds(0, 0, 300, 75);
    form->Show();
    // A palette whose element i is the colour RGB(i, 0, 0) for i = 1..200.
    cs->ColorArray()->SetSize(200);
    for (int i = 1; i <= 200; ++i) cs->ColorArray()->SetColorElem(i, RGB(static_cast<uint8_t>(i), 0, 0));
    cs->SetCaption("");
    cs->CrossHair()->SetCrossHMode(TCrossHMode::chOff);
    cs->SetColorLow(-5);
    cs->SetColorHigh(5);
  }
  void TearDown() override { delete form; }
  TColor Px(int x, int y) const { return FromQRgb(cs->BackingImage().pixel(x, y)); }
  TForm* form = nullptr;
  TColorScale* cs = nullptr;
};

}  // namespace

TEST_F(Hosted, ColumnsCarryThePaletteOverTheColourInterval) {
  const int y = 20;  // inside the bar (MarginTop 8 .. Height - MarginBottom 53)
  EXPECT_EQ(cs->Scale()->ValueToPixel(-5), 83);
  EXPECT_EQ(cs->Scale()->ValueToPixel(5), 216);
  EXPECT_EQ(Px(82, y), ColorToRGB(clSilver));
  EXPECT_EQ(Px(217, y), ColorToRGB(clSilver));
  for (int x = 83; x <= 216; ++x) {
    const double r = std::nearbyint((x - 83.0) / (216.0 - 83.0) * 200.0);
    const int idx = static_cast<int>(std::clamp(r, 1.0, 200.0));
    ASSERT_EQ(Px(x, y), RGB(static_cast<uint8_t>(idx), 0, 0)) << x;
  }
  // One value: one column in the middle colour; with ExtendColors the ends take 1 and Size.
  cs->SetColorLow(0);
  cs->SetColorHigh(0);
  const int c = cs->Scale()->ValueToPixel(0);
  EXPECT_EQ(Px(c, y), RGB(100, 0, 0));
  EXPECT_EQ(Px(c - 1, y), ColorToRGB(clSilver));
  EXPECT_EQ(Px(c + 1, y), ColorToRGB(clSilver));
  cs->SetExtendColors(true);
  EXPECT_EQ(Px(c - 30, y), RGB(1, 0, 0));
  EXPECT_EQ(Px(c + 30, y), RGB(200, 0, 0));
}

TEST_F(Hosted, VerticalBarRunsUpwards) {
  cs->SetBounds(0, 0, 75, 300);
  cs->SetOrientation(TColScaleOrientation::csoVertical);
  const int lo = cs->Scale()->ValueToPixel(-5), hi = cs->Scale()->ValueToPixel(5);
  EXPECT_GT(lo, hi);
  EXPECT_EQ(Px(30, lo), RGB(1, 0, 0));
  EXPECT_EQ(Px(30, hi), RGB(200, 0, 0));
  EXPECT_EQ(Px(30, lo + 1), ColorToRGB(clSilver));
}

// The extended colours end where the bar ends: inside the frame, the pixel past its last
// row (vertical) or column (horizontal) keeps the background.
TEST_F(Hosted, ExtendedColoursStayInsideTheFrame) {
  cs->SetExtendColors(true);
  cs->SetFramedColorScale(true);
  cs->SetColorSclBkgd(clWhite);
  cs->SetColorOfScale(clBlack);
  for (bool vertical : {false, true}) {
    SCOPED_TRACE(vertical ? "vertical" : "horizontal");
    cs->SetOrientation(vertical ? TColScaleOrientation::csoVertical : TColScaleOrientation::csoHorizontal);
    cs->SetBounds(0, 0, vertical ? 75 : 300, vertical ? 300 : 75);
    cs->Repaint();
    const int W = cs->Width(), H = cs->Height();
    const int L = cs->MarginLeft(), T = cs->MarginTop(), R = W - cs->MarginRight(), B = H - cs->MarginBottom();
    const int mid = vertical ? (L + R) / 2 : (T + B) / 2;
    if (vertical) {
      // The frame's bottom edge is row B - 1; the lowest colour fills the rows above it.
      EXPECT_EQ(Px(mid, B - 2), RGB(1, 0, 0));
      EXPECT_EQ(Px(mid, B - 1), ColorToRGB(clBlack));
      EXPECT_EQ(Px(mid, B), ColorToRGB(clWhite));
      EXPECT_EQ(Px(mid, T + 1), RGB(200, 0, 0));
    } else {
      // The frame's right edge is column R - 1; the highest colour fills the columns before it.
      EXPECT_EQ(Px(R - 2, mid), RGB(200, 0, 0));
      EXPECT_EQ(Px(R - 1, mid), ColorToRGB(clBlack));
      EXPECT_EQ(Px(R, mid), ColorToRGB(clWhite));
      EXPECT_EQ(Px(L + 1, mid), RGB(1, 0, 0));
    }
  }
}

TEST_F(Hosted, SetterRules) {
  cs->SetColorLow(20);  // above ColorHigh 5
  EXPECT_EQ(cs->ColorHigh(), 20);
  cs->SetColorHigh(-30);
  EXPECT_EQ(cs->ColorLow(), -30);
  cs->SetColorLow(NAN);
  cs->SetColorHigh(INFINITY);
  EXPECT_EQ(cs->ColorLow(), -30);
  EXPECT_EQ(cs->ColorHigh(), -30);
  cs->SetMarginTop(100);
  EXPECT_EQ(cs->MarginTop(), 52);
  cs->SetScaleRangeLow(10);  // equal to the scale's RangeHigh
  EXPECT_EQ(cs->Scale()->RangeHigh(), 11);
  EXPECT_EQ(cs->ScaleRangeHigh(), 10);
  TColorScale other(nullptr);
  other.SetFrameStyle(TFrameStyle::fsRaised);
  other.SetMarginLeft(3);
  cs->Assign(&other);
  EXPECT_EQ(cs->FrameStyle(), TFrameStyle::fsRaised);
  EXPECT_EQ(cs->MarginLeft(), 16);
  EXPECT_EQ(cs->MarginTop(), 52);
}

TEST_F(Hosted, DraggingTheCrossHair) {
  cs->CrossHair()->SetCrossHMode(TCrossHMode::chBoth);
  cs->SetMouseAction(TMouseActMode::maDragCrossH);
  int moves = 0;
  cs->OnCrossHairMove = [&](TObject*) { ++moves; };
  QWidget* w = cs->Widget();
  QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, QPoint(150, 30));
  QTest::mouseMove(w, QPoint(160, 30));  // arms the drag only
  EXPECT_EQ(moves, 0);
  EXPECT_EQ(cs->CrossHair()->PosX(), 0);
  QTest::mouseMove(w, QPoint(200, 30));
  EXPECT_EQ(moves, 1);
  EXPECT_NEAR(cs->CrossHair()->PosX(), cs->Scale()->PixelToValue(200), 1e-12);
  // The line is drawn at the mapped pixel (dotted: its first pixel is set).
  EXPECT_EQ(Px(cs->Scale()->ValueToPixel(cs->CrossHair()->PosX()), 9), clRed);
  QTest::mouseMove(w, QPoint(299, 30));  // beyond the bar
  EXPECT_EQ(moves, 2);
  EXPECT_EQ(cs->CrossHair()->PosX(), cs->Scale()->RangeHigh());
  QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, QPoint(299, 30));
}
