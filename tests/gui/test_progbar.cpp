/*
 * Tests TProgBar, a bar drawn over a track inside a raised outer frame and a lowered inner frame.
 * The fixture shows a default 300 x 28 bar named bar, whose track runs from x = 4 to 295. At
 * repaints before reading the backing image. The tests cover frames, directions with their
 * gradient mappings, grid lines, extreme values, setter limits, the value text, the auto-increment
 * timer and Assign.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QTest>
#include <QWidget>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <limits>

#include "base/QYR_qyrcolors.h"
#include "base/QYR_stringl.h"
#include "gui/QYR_ProgBar.h"
#include "platform/Forms.h"
#include "platform/QtGraphics.h"
#include "tests/support/test_files.h"

using namespace qyr;

namespace {

// The default ColorMin, which fills a bar drawn without a gradient.
constexpr TColor kBlue = TColor(0xFF0000);

struct BarFixture : testing::Test {
  void SetUp() override {
    form = new TForm(nullptr);
    form->SetBounds(50, 50, 400, 300);
    bar = new TProgBar(form);
    bar->SetName("bar");
    bar->SetParent(form);
    form->Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form->Widget()));
  }
  // Resets the window timer limit that RefusedTimerRaises lowers, so later tests can still start
  // timers.
  void TearDown() override {
    SetWindowTimerLimit(-1);
    delete form;
  }
  TColor At(int x, int y) {
    bar->Repaint();
    return FromQRgb(bar->BackingImage().pixel(x, y));
  }
  TForm* form = nullptr;
  TProgBar* bar = nullptr;
};

}  // namespace

TEST_F(BarFixture, DefaultBarCoversTwentyNinePixelsInColorMin) {
  EXPECT_EQ(bar->Width(), 300);
  EXPECT_EQ(bar->Height(), 28);
  EXPECT_EQ(bar->ColorMin(), kBlue);
  EXPECT_EQ(bar->ColorMax(), TColor(0x0000FF));
  // Track from x = 4 to 295; the bar covers Round(292 * 0.1) = 29 pixels.  Row 5 lies
  // above the value text.
  EXPECT_EQ(At(4, 5), kBlue);
  EXPECT_EQ(At(4 + 28, 5), kBlue);
  EXPECT_EQ(At(4 + 29, 5), clSilver);
  EXPECT_EQ(At(290, 20), clSilver);
  EXPECT_EQ(bar->BarLength(), 29);

  // A range given with min above max is swapped.
  bar->SetRange(100, 0);
  EXPECT_EQ(bar->Min(), 0);
  EXPECT_EQ(bar->Max(), 100);
}

TEST_F(BarFixture, FramesPutTheMarginColourOnTwoCorners) {
  bar->SetTextVisible(false);
  bar->SetColorMargin(TColor(0x123456));
  const int W = 300, H = 28;
  // Outer frame raised: gray outline, white inside at top left, black at bottom right.
  EXPECT_EQ(At(0, 0), clGray);
  EXPECT_EQ(At(W - 1, H - 1), clGray);
  EXPECT_EQ(At(1, 1), clWhite);
  EXPECT_EQ(At(W - 2, H - 2), clBlack);
  EXPECT_EQ(At(0, H - 1), TColor(0x123456));
  EXPECT_EQ(At(W - 1, 0), TColor(0x123456));
  // Inner frame lowered round the track (4, 4)-(296, 24): its box is (2, 2)-(298, 26).
  EXPECT_EQ(At(2, 2), clGray);
  EXPECT_EQ(At(3, 3), clBlack);
  EXPECT_EQ(At(W - 4, H - 4), clWhite);
  EXPECT_EQ(At(2, H - 3), TColor(0x123456));
  EXPECT_EQ(At(W - 3, 2), TColor(0x123456));
  // The flat styles leave the corners alone.
  bar->SetFrameStyleOuter(TFrameStyle::fsSimple);
  EXPECT_EQ(At(0, H - 1), clGray);
  bar->SetFrameStyleOuter(TFrameStyle::fsNone);
  EXPECT_EQ(At(0, 0), TColor(0x123456));
  // Embossed: white outline of (0, 0)-(W - 1, H - 1), the gray one below it shifted.
  bar->SetFrameStyleOuter(TFrameStyle::fsEmbossed);
  EXPECT_EQ(At(0, 0), clWhite);
  EXPECT_EQ(At(1, 1), clGray);
  EXPECT_EQ(At(W - 1, 0), TColor(0x123456));
  bar->SetColorScheme(TColorScheme::csSystem);
  EXPECT_EQ(At(1, 1), ColorToRGB(clBtnShadow));
}

// Vertical bars are 40 x 208 and horizontal ones 300 x 28. So the track T is 200 or 292 pixels,
// and at value 50 the bar length L is 100 or 146.
TEST_F(BarFixture, EveryDirectionAndMappingAtBothEndsOfTheBar) {
  bar->SetTextVisible(false);
  bar->SetShowColorGradient(true);
  bar->SetValue(50);
  for (TDirection dir : {TDirection::dirUpward, TDirection::dirDownward, TDirection::dirLeftward,
                         TDirection::dirRightward}) {
    const bool vertical = dir == TDirection::dirUpward || dir == TDirection::dirDownward;
    if (vertical) bar->SetBounds(0, 0, 40, 208);
    else bar->SetBounds(0, 0, 300, 28);
    bar->SetDirection(dir);
    const int W = bar->Width(), H = bar->Height();
    const int T = vertical ? H - 8 : W - 8;
    const int L = static_cast<int>(Round(T * 0.5));
    // The pixel d steps from the bar's origin end, in the middle of the track.
    auto pixel = [&](int d) {
      switch (dir) {
        case TDirection::dirUpward: return At(W / 2, H - 4 - 1 - d);
        case TDirection::dirDownward: return At(W / 2, 4 + d);
        case TDirection::dirLeftward: return At(W - 4 - 1 - d, H / 2);
        default: return At(4 + d, H / 2);
      }
    };
    for (TColorMapping m : {TColorMapping::cgmCover, TColorMapping::cgmStretch, TColorMapping::cgmMove}) {
      bar->SetColorMapMode(m);
      // Gives the gradient index expected at step d. cgmCover spreads the 1024 entries over the
      // whole track, and cgmStretch spreads them over the bar alone. cgmMove shifts the cover
      // indices so that the tip at d = L - 1 lands on 1023. For T = 292 and L = 146, cgmStretch at
      // d = 145 gives Round(145 * 1023 / 146) = 1016.
      auto entry = [&](int d) -> int {
        switch (m) {
          case TColorMapping::cgmCover: return static_cast<int>(Round(d * 1023.0 / T));
          case TColorMapping::cgmStretch: return static_cast<int>(Round(d * 1023.0 / L));
          default: return static_cast<int>(Round(d * 1023.0 / T) - Round((L - 1) * 1023.0 / T) + 1023);
        }
      };
      const std::string where = std::to_string(static_cast<int>(dir)) + "/" + std::to_string(static_cast<int>(m));
      EXPECT_EQ(pixel(0), bar->GetBarColorElem(entry(0))) << where;
      EXPECT_EQ(pixel(L - 1), bar->GetBarColorElem(entry(L - 1))) << where;
      // The first step past the bar is track background.
      EXPECT_EQ(pixel(L), clSilver) << where;
    }
    // cgmMove shows the last entry at the tip; at Max nearly the whole gradient lies on
    // the track.
    bar->SetValue(100);
    // At value 100 the bar fills the track, and cgmMove starts at a small index. For T = 292 it is
    // 1023 - Round(291 * 1023 / 292) = 1023 - 1019 = 4, within the bound 1023 / 292 + 1 = 4.
    const int first = static_cast<int>(-Round((T - 1) * 1023.0 / T) + 1023);
    EXPECT_LE(first, 1023 / T + 1);
    EXPECT_EQ(pixel(0), bar->GetBarColorElem(first));
    // The tip shows entry 1023, the default ColorMax.
    EXPECT_EQ(pixel(T - 1), TColor(0x0000FF));
    bar->SetValue(50);
  }
}

// Value 50 gives Round(292 * 0.5) = 146 pixels, so the bar covers x = 4 to 149. Grid lines start
// at x = 4 and repeat every 10 pixels up to 144, with the bar colour between them.
TEST_F(BarFixture, GridLinesRunFromTheOriginEveryGridDist) {
  bar->SetTextVisible(false);
  bar->SetGridDist(10);
  bar->SetColorGrid(TColor(0x00FF00));
  bar->SetValue(50);  // 146 pixels
  EXPECT_EQ(At(4, 12), TColor(0x00FF00));
  EXPECT_EQ(At(14, 12), TColor(0x00FF00));
  EXPECT_EQ(At(144, 12), TColor(0x00FF00));
  EXPECT_EQ(At(15, 12), kBlue);
  EXPECT_EQ(At(154, 12), clSilver);  // beyond the bar
  // A distance of 1 leaves x = 14 in the bar colour.
  bar->SetGridDist(1);
  EXPECT_EQ(At(14, 12), kBlue);
}

TEST_F(BarFixture, GradientEndsInterpolateInOneThousandTwentyFourSteps) {
  bar->SetColorMax(clBlack);
  bar->SetColorMin(clWhite);
  // Entry 511 is the ColorMin-to-ColorMax interpolation at 511 / 1023, which from white to black
  // is a grey of 127 or 128.
  const TColor mid = bar->GetBarColorElem(511);
  EXPECT_EQ(mid, InterpolateColor(clWhite, clBlack, 511 / 1023.0));
  EXPECT_EQ(GetRValue(mid), GetGValue(mid));
  EXPECT_EQ(GetGValue(mid), GetBValue(mid));
  EXPECT_GE(GetRValue(mid), 127);
  EXPECT_LE(GetRValue(mid), 128);
  EXPECT_EQ(bar->GetBarColorElem(0), clWhite);
  EXPECT_EQ(bar->GetBarColorElem(1023), clBlack);
  bar->SetBarColorElem(5, clRed);
  EXPECT_EQ(bar->GetBarColorElem(5), clRed);
  // Indices outside 0 .. 1023 raise EQYRProgBar at either end.
  EXPECT_THROW(bar->GetBarColorElem(1024), EQYRProgBar);
  EXPECT_THROW(bar->SetBarColorElem(-1, clRed), EQYRProgBar);
}

// With the range 5 to 5, the value 5 counts as a full bar of 292 pixels, and any value below it as
// empty.
TEST_F(BarFixture, EmptyRangeAndValuesFarOutsideDrawSafely) {
  bar->SetTextVisible(false);
  bar->SetRange(5, 5);
  bar->SetValue(5);
  EXPECT_EQ(bar->BarLength(), 292);
  EXPECT_EQ(At(295, 12), kBlue);
  bar->SetValue(4.9);
  EXPECT_EQ(bar->BarLength(), 0);
  EXPECT_EQ(At(4, 12), clSilver);

  bar->SetRange(0, 100);
  bar->SetShowColorGradient(true);
  for (TColorMapping m : {TColorMapping::cgmCover, TColorMapping::cgmStretch, TColorMapping::cgmMove}) {
    bar->SetColorMapMode(m);
    bar->SetValue(1e300);  // drawn past the track, up to the control's width
    EXPECT_EQ(bar->BarLength(), 300);
    // Drawing a bar that long must finish; the pixel read only forces the repaint.
    At(0, 0);
    bar->SetValue(-1e300);
    // A large negative value gives a negative length, and nothing is drawn on the track.
    EXPECT_EQ(bar->BarLength(), -300);
    EXPECT_EQ(At(4, 12), clSilver);
  }
  // NaN gives length 0, and infinity gives the control's width, like the large finite values.
  bar->SetValue(std::numeric_limits<double>::quiet_NaN());
  EXPECT_EQ(bar->BarLength(), 0);
  EXPECT_EQ(At(4, 12), clSilver);
  bar->SetValue(std::numeric_limits<double>::infinity());
  EXPECT_EQ(bar->BarLength(), 300);
}

// Out-of-range values are clamped or ignored: a step of 0 gives 1, too-short intervals give 10,
// decimal places stay within -2 .. 10, the angle is at most 360, and the text position stays
// within the 300 x 28 control.
TEST_F(BarFixture, SettersClampAndIgnore) {
  bar->SetAutoIncStep(0);
  EXPECT_EQ(bar->AutoIncStep(), 1);
  bar->SetRepeatInterval(5);
  EXPECT_EQ(bar->RepeatInterval(), 10);
  bar->SetStartInterval(-3);
  EXPECT_EQ(bar->StartInterval(), 10);
  bar->SetTextDecPlaces(-7);
  EXPECT_EQ(bar->TextDecPlaces(), -2);
  bar->SetTextDecPlaces(11);
  EXPECT_EQ(bar->TextDecPlaces(), 10);
  bar->SetTextAngle(400);
  EXPECT_EQ(bar->TextAngle(), 360);
  bar->SetTextPosX(1000);
  EXPECT_EQ(bar->TextPosX(), 300);
  bar->SetTextPosY(-4);
  EXPECT_EQ(bar->TextPosY(), 0);
}

TEST_F(BarFixture, ValueTextFollowsDecimalsAndTheEvent) {
  bar->SetValue(12.5);
  EXPECT_EQ(bar->ValueText(), strff(12.5, 1, 0));
  // Negative decimal places select exponent formats: -1 passes -2 to strff and yields a text with
  // E, and -2 passes -1.
  bar->SetTextDecPlaces(-1);
  EXPECT_EQ(bar->ValueText(), strff(12.5, 1, -2));
  EXPECT_NE(bar->ValueText().find('E'), std::string::npos);
  bar->SetTextDecPlaces(-2);
  EXPECT_EQ(bar->ValueText(), strff(12.5, 1, -1));
  bar->SetTextDecPlaces(2);
  EXPECT_EQ(bar->ValueText(), "12.50");

  // The text is drawn centred on its anchor, turned with TextAngle.
  bar->SetBounds(0, 0, 200, 200);
  bar->SetColorBackGnd(clWhite);
  bar->SetValue(-1);  // no bar
  bar->OnShowValue = [](TObject*, std::string& t) { t = "WWWWWWWW"; };
  bar->SetTextPosX(100);
  bar->SetTextPosY(100);
  for (int angle : {0, 90}) {
    bar->SetTextAngle(angle);
    bar->Repaint();
    const QImage& img = bar->BackingImage();
    int x0 = 999, x1 = -1, y0 = 999, y1 = -1;
    for (int y = 6; y < 194; ++y)
      for (int x = 6; x < 194; ++x)
        if (FromQRgb(img.pixel(x, y)) != clWhite) {
          x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
        }
    ASSERT_GE(x1, 0) << angle;
    if (angle == 0) EXPECT_GT(x1 - x0, 2 * (y1 - y0));
    else EXPECT_GT(y1 - y0, 2 * (x1 - x0));
    EXPECT_NEAR((x0 + x1) / 2.0, 100, 4) << angle;
    EXPECT_NEAR((y0 + y1) / 2.0, 100, 4) << angle;
  }
  bar->SetTextVisible(false);
  bar->Repaint();
  EXPECT_EQ(At(100, 100), clWhite);
}

// Each tick adds AutoIncStep to Value and raises OnAutoInc with the bar as sender. So after done
// ticks the value has grown by 2.5 * done, and no tick arrives in the 40 ms after
// SetAutoInc(false).
TEST_F(BarFixture, AutoIncrementStepsOnItsTimer) {
  int steps = 0;
  bar->SetStartInterval(10);
  bar->SetRepeatInterval(10);
  bar->SetAutoIncStep(2.5);
  bar->SetOnAutoInc([&](TObject* s) {
    EXPECT_EQ(s, bar);
    ++steps;
  });
  const double before = bar->Value();
  bar->SetAutoInc(true);
  ASSERT_TRUE(QTest::qWaitFor([&] { return steps >= 3; }, 5000));
  bar->SetAutoInc(false);
  const int done = steps;
  EXPECT_DOUBLE_EQ(bar->Value(), before + 2.5 * done);
  QTest::qWait(40);
  EXPECT_EQ(steps, done);  // stopped
}

TEST_F(BarFixture, RefusedTimerRaises) {
  // Capping the limit at the current count leaves no timer for the bar, and the error message
  // names the component.
  SetWindowTimerLimit(ActiveWindowTimerCount());
  try {
    bar->SetAutoInc(true);
    FAIL() << "no exception";
  } catch (const EQYRProgBar& e) {
    EXPECT_STREQ(e.what(), "Component \"bar\": no timer available");
  }
}

// A path that cannot be loaded leaves BackGroundImg unchanged. The file is deleted after Assign,
// yet the copy still paints the green picture, so Assign copies the picture itself, not only its
// path. Assigning a font raises Exception.
TEST_F(BarFixture, AssignCopiesSettingsAndThePicture) {
  const std::string file = qyrtest::TempPath("progbar_bg.bmp");
  {
    TBitmap pic(8, 8);
    pic.Canvas()->Brush()->SetColor(TColor(0x00FF00));
    pic.Canvas()->FillRect(Rect(0, 0, 8, 8));
    pic.SaveToFile(file);
  }
  bar->SetTextVisible(false);
  bar->SetValue(0);
  bar->SetBackGroundImg(file);
  EXPECT_EQ(bar->BackGroundImg(), file);
  bar->SetBackGroundImg(file + ".missing");
  EXPECT_EQ(bar->BackGroundImg(), file);
  EXPECT_EQ(At(150, 12), TColor(0x00FF00));

  auto* other = new TProgBar(form);
  other->SetParent(form);
  other->SetTop(100);
  bar->SetDirection(TDirection::dirLeftward);
  bar->SetColorMin(clRed);
  bar->SetMarginLeft(7);
  other->Assign(bar);
  std::filesystem::remove(file);
  EXPECT_EQ(other->Direction(), TDirection::dirLeftward);
  EXPECT_EQ(other->ColorMin(), clRed);
  EXPECT_EQ(other->MarginLeft(), 7);
  EXPECT_EQ(other->BackGroundImg(), file);
  other->Repaint();
  EXPECT_EQ(FromQRgb(other->BackingImage().pixel(150, 12)), TColor(0x00FF00));
  EXPECT_FALSE(other->TextVisible());
  EXPECT_THROW(other->Assign(form->Font()), Exception);
}
