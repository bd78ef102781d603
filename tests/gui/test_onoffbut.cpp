/*
 * Tests TOnOffBut, a button that shows one of four pictures for its on/off and enabled/disabled
 * state. The pictures are cut from a sheet whose quarters hold on and off side by side, with
 * enabled above disabled. The fixture places 100 x 50 buttons on a form and reads their backing
 * image after each repaint. Add makes further buttons on the same form, so they can share a group.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QTest>
#include <QWidget>

#include "gui/QYR_onoffbut.h"
#include "gui/QYR_picres.h"
#include "platform/Forms.h"
#include "platform/QtGraphics.h"

using namespace qyr;

namespace {

struct OnOffFixture : testing::Test {
  void SetUp() override {
    form = new TForm(nullptr);
    form->SetBounds(50, 50, 400, 200);
    but = Add(0, 0);
    form->Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form->Widget()));
  }
  void TearDown() override { delete form; }
  // Every added button has the same 100 x 50 size, so the spaces of a centred button follow from
  // that size and the picture size.
  TOnOffBut* Add(int x, int y) {
    auto* b = new TOnOffBut(form);
    b->SetParent(form);
    b->SetBounds(x, y, 100, 50);
    return b;
  }
  static TColor At(TOnOffBut* b, int x, int y) {
    b->Repaint();
    return FromQRgb(b->BackingImage().pixel(x, y));
  }
  static void Click(TOnOffBut* b, int x, int y) {
    QTest::mouseClick(b->Widget(), Qt::LeftButton, Qt::NoModifier, QPoint(x, y));
  }
  // Clicks the middle of the picture.
  static void ClickPicture(TOnOffBut* b) {
    // Aims at the centre of the picture; for a centred 16 x 16 check box this is (42 + 8, 17 + 8).
    Click(b, b->LeftSpace() + b->GlyphWidth() / 2, b->TopSpace() + b->GlyphHeight() / 2);
  }
  TForm* form = nullptr;
  TOnOffBut* but = nullptr;
};

// The quarter of a sheet: column 0 on, 1 off; row 0 enabled, 1 disabled.
TColor SheetPixel(const TBitmap& sheet, int col, int row, int x, int y) {
  return sheet.Canvas()->Pixels(col * (sheet.Width() / 2) + x, row * (sheet.Height() / 2) + y);
}

}  // namespace

TEST(OnOffArtwork, SheetsHaveTheirSizesFlatColoursAndFourDistinctPictures) {
  struct Case { TOnOffButStyle style; int w, h; } cases[] = {
      {TOnOffButStyle::oobsCheckbox, 32, 32},      {TOnOffButStyle::oobsRadioBut, 28, 28},
      {TOnOffButStyle::oobsSlideTB, 36, 60},       {TOnOffButStyle::oobsSlideLR, 60, 36},
      {TOnOffButStyle::oobsColSlideTB, 36, 60},    {TOnOffButStyle::oobsColSlideLR, 60, 36},
      {TOnOffButStyle::oobsLedRedGreen, 28, 28},   {TOnOffButStyle::oobsArrowTopRgt, 50, 50},
      {TOnOffButStyle::oobsArrowUpDown, 50, 50},   {TOnOffButStyle::oobsArrowLeftRight, 50, 50},
      {TOnOffButStyle::oobsTrafficLPed, 62, 62},   {TOnOffButStyle::oobsBeveledLed, 34, 34},
      {TOnOffButStyle::oobsSmileyYellow, 36, 36},  {TOnOffButStyle::oobsSmileyRedGrn, 36, 36},
      {TOnOffButStyle::oobsBulb, 78, 98},          {TOnOffButStyle::oobsButLamp, 98, 48},
      {TOnOffButStyle::oobsHDLeft, 96, 32},        {TOnOffButStyle::oobsHDRight, 96, 32},
      {TOnOffButStyle::oobsUser1, 48, 48},         {TOnOffButStyle::oobsUser2, 48, 48},
      {TOnOffButStyle::oobsUser3, 48, 48},         {TOnOffButStyle::oobsUser4, 48, 48},
      {TOnOffButStyle::oobsUser5, 48, 48}};
  // For every style, the sheet must have its listed size. Across the top-left quarter, the on
  // picture must differ somewhere from the off picture and from the disabled picture, and the key
  // colour must appear at least once.
  for (const auto& c : cases) {
    const std::string name = OnOffButSheetName(c.style);
    auto sheet = LoadGuiPicture(name);
    ASSERT_EQ(sheet->Width(), c.w) << name;
    ASSERT_EQ(sheet->Height(), c.h) << name;
    const int w = c.w / 2, h = c.h / 2;
    int keys = 0, differOnOff = 0, differEnabled = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const TColor on = SheetPixel(*sheet, 0, 0, x, y), off = SheetPixel(*sheet, 1, 0, x, y);
        differOnOff += on != off;
        differEnabled += on != SheetPixel(*sheet, 0, 1, x, y);
        // Transparent pixels are exactly the key colour, never a blend near it, and the
        // disabled pictures are transparent where the enabled ones are.
        for (int col = 0; col < 2; ++col) {
          const TColor p = SheetPixel(*sheet, col, 0, x, y);
          keys += p == OnOffKeyColor;
          // d sums the channel distances from the triple below. A pixel must sit exactly on it or
          // more than 24 away from it.
          const int d = std::abs(GetRValue(p) - 0xEB) + std::abs(GetGValue(p) - 0xBE) + std::abs(GetBValue(p) - 0xEB);
          EXPECT_TRUE(d == 0 || d > 24) << name << " " << x << "," << y;
          EXPECT_EQ(p == OnOffKeyColor, SheetPixel(*sheet, col, 1, x, y) == OnOffKeyColor) << name;
        }
      }
    EXPECT_GT(keys, 0) << name;
    EXPECT_GT(differOnOff, 0) << name;
    EXPECT_GT(differEnabled, 0) << name;
  }
  // An unknown sheet name raises EQYRError.
  EXPECT_THROW(LoadGuiPicture("NOSUCH"), EQYRError);
}

// Centred in 100 x 50, a 16 x 16 picture gives LeftSpace (100 - 16) / 2 = 42 and TopSpace (50 -
// 16) / 2 = 17. Its pixels start one further, at (43, 18).
TEST_F(OnOffFixture, CentredCheckBoxShowsTheSheetQuarterOfItsState) {
  but->SetButStyle(TOnOffButStyle::oobsCheckbox);
  EXPECT_EQ(but->GlyphWidth(), 16);
  EXPECT_EQ(but->LeftSpace(), 42);
  EXPECT_EQ(but->TopSpace(), 17);
  auto sheet = LoadGuiPicture("CHECKBOX");
  const TColor face = ColorToRGB(clBtnFace);
  struct State { bool on, enabled; int col, row; } states[] = {
      {true, true, 0, 0}, {false, true, 1, 0}, {true, false, 0, 1}, {false, false, 1, 1}};
  // Each of the four states must copy its sheet quarter pixel by pixel, and key-colour pixels show
  // the button face instead.
  for (const auto& s : states) {
    but->SetOnOff(s.on);
    but->SetEnabled(s.enabled);
    but->Repaint();
    const QImage& img = but->BackingImage();
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) {
        const TColor want = SheetPixel(*sheet, s.col, s.row, x, y);
        ASSERT_EQ(FromQRgb(img.pixel(43 + x, 18 + y)), want == OnOffKeyColor ? face : want)
            << s.on << s.enabled << " at " << x << "," << y;
      }
    // Left of and above the picture lies the background.
    EXPECT_EQ(FromQRgb(img.pixel(42, 30)), face);
    EXPECT_EQ(FromQRgb(img.pixel(50, 17)), face);
  }
}

// Buttons start on. The first three form group 1, and the fourth is alone in group 2, which no
// switch in group 1 may touch.
TEST_F(OnOffFixture, GroupKeepsOneButtonOnWhenAllOffIsRefused) {
  TOnOffBut* second = Add(110, 0);
  TOnOffBut* third = Add(220, 0);
  TOnOffBut* other = Add(0, 60);  // another group
  for (TOnOffBut* b : {but, second, third}) b->SetGroupIndex(1);
  other->SetGroupIndex(2);
  // All start on; switching the second on by the mouse turns the others of group 1 off.
  second->SetOnOff(false);
  ClickPicture(second);
  EXPECT_TRUE(second->OnOff());
  EXPECT_FALSE(but->OnOff());
  EXPECT_FALSE(third->OnOff());
  EXPECT_TRUE(other->OnOff());
  // AllowAllOff set on one member reaches the others.
  third->SetAllowAllOff(false);
  EXPECT_FALSE(but->AllowAllOff());
  EXPECT_FALSE(second->AllowAllOff());
  EXPECT_TRUE(other->AllowAllOff());
  // The button that is on stays on, by mouse and by program; another click moves it.
  int clicks = 0;
  second->OnClick = [&](TObject*) { ++clicks; };
  ClickPicture(second);
  EXPECT_TRUE(second->OnOff());
  EXPECT_EQ(clicks, 1);
  second->SetOnOff(false);
  EXPECT_TRUE(second->OnOff());
  ClickPicture(third);
  EXPECT_TRUE(third->OnOff());
  EXPECT_FALSE(second->OnOff());
  EXPECT_FALSE(but->OnOff());
}

TEST_F(OnOffFixture, FocusedPressOutsideThePictureChangesNothing) {
  // Point (2, 2), the picture's left edge and the column just past its right edge all lie outside
  // the picture. Only the picture's middle toggles the button and counts a click.
  int clicks = 0;
  but->OnClick = [&](TObject*) { ++clicks; };
  // The picture's edges themselves lie outside (the test is strict on both sides).
  for (QPoint p : {QPoint(2, 2), QPoint(but->LeftSpace(), but->TopSpace() + 5),
                   QPoint(but->LeftSpace() + but->GlyphWidth(), but->TopSpace() + 5)}) {
    Click(but, p.x(), p.y());
    EXPECT_TRUE(but->OnOff());
  }
  EXPECT_EQ(clicks, 0);
  ClickPicture(but);
  EXPECT_FALSE(but->OnOff());
  EXPECT_EQ(clicks, 1);
  // oomaPlain toggles on a press anywhere, so the click at (2, 2) turns the button back on.
  // oomaNone leaves the state alone even on the picture. Between them, the two modes add one click
  // to the count.
  but->SetMouseAction(TOOButMouseAction::oomaPlain);
  Click(but, 2, 2);
  EXPECT_TRUE(but->OnOff());
  but->SetMouseAction(TOOButMouseAction::oomaNone);
  ClickPicture(but);
  EXPECT_TRUE(but->OnOff());
  EXPECT_EQ(clicks, 2);
}

// In oobmSpeedBut mode, the button is on only between press and release and raises one OnClick.
// Neither the press, the release nor SetOnOff(true) turns the latched member off. AllowAllOff set
// on the latched member still reaches this button through the shared group.
TEST_F(OnOffFixture, SpeedButtonIsOnWhilePressedAndLeavesItsGroupAlone) {
  TOnOffBut* latched = Add(110, 0);
  but->SetButMode(TOOButMode::oobmSpeedBut);
  but->SetGroupIndex(3);
  latched->SetGroupIndex(3);
  latched->SetAllowAllOff(false);
  EXPECT_FALSE(but->AllowAllOff());
  EXPECT_FALSE(but->OnOff());
  EXPECT_TRUE(latched->OnOff());
  int clicks = 0;
  but->OnClick = [&](TObject*) { ++clicks; };
  const QPoint p(but->LeftSpace() + 5, but->TopSpace() + 5);
  QTest::mousePress(but->Widget(), Qt::LeftButton, Qt::NoModifier, p);
  EXPECT_TRUE(but->OnOff());
  EXPECT_TRUE(latched->OnOff());
  QTest::mouseRelease(but->Widget(), Qt::LeftButton, Qt::NoModifier, p);
  EXPECT_FALSE(but->OnOff());
  EXPECT_TRUE(latched->OnOff());
  EXPECT_EQ(clicks, 1);
  but->SetOnOff(true);  // by program: no broadcast either
  EXPECT_TRUE(latched->OnOff());
}

TEST_F(OnOffFixture, DisabledCaptionsAreEngraved) {
  but->SetBounds(0, 0, 200, 50);
  but->Font()->SetQuality(TFontQuality::fqNonAntialiased);
  but->SetLeftText("Wlan");
  but->SetColorText(clBlack);
  // The caption lies left of the picture, inside the frame.
  auto count = [&](TColor c) {
    // Counts pixels of colour c in the caption area, which runs from (3, 3) up to the picture's
    // left space, inside the frame.
    int n = 0;
    const QImage& img = but->BackingImage();
    for (int y = 3; y < 47; ++y)
      for (int x = 3; x < but->LeftSpace(); ++x) n += FromQRgb(img.pixel(x, y)) == c;
    return n;
  };
  but->Repaint();
  EXPECT_GT(count(clBlack), 10);
  EXPECT_EQ(count(clGray), 0);
  but->SetEnabled(false);
  but->Repaint();
  // When disabled, the caption loses its own colour and is drawn in clGray, together with a white
  // copy.
  EXPECT_EQ(count(clBlack), 0);
  ASSERT_GT(count(clGray), 10);
  EXPECT_GT(count(clWhite), 0);
  // Every white caption pixel is a grey pixel's copy one down and right, or hidden by grey.
  const QImage& img = but->BackingImage();
  for (int y = 3; y < 47; ++y)
    for (int x = 3; x < but->LeftSpace(); ++x)
      if (FromQRgb(img.pixel(x, y)) == clWhite) {
        const TColor up = FromQRgb(img.pixel(x - 1, y - 1));
        EXPECT_TRUE(up == clGray || up == clWhite) << x << "," << y;
      }
}

// With AutoCenter off, the user picture stays at (36, 19). The built-in user sheet gives 20 x 20
// pictures, and a sheet passed to SetUserGlyph replaces it, its quarter size becoming the glyph
// size.
TEST_F(OnOffFixture, UserStyleTakesTheSizeOfItsPictures) {
  but->SetAutoCenter(false);
  but->SetButStyle(TOnOffButStyle::oobsUser);
  EXPECT_EQ(but->GlyphWidth(), 20);
  EXPECT_EQ(but->GlyphHeight(), 20);
  // The circle of the on picture: ellipse (5, 5)-(15, 15) in the 20 x 20 picture at (36, 19).
  EXPECT_EQ(At(but, 36 + 10, 19 + 5), clBlack);
  EXPECT_EQ(At(but, 36 + 10, 19 + 10), clWhite);
  // A user sheet of 30 x 30 gives 15 x 15 pictures, top-left quarter for on/enabled.
  TBitmap sheet(30, 30);
  sheet.SetPixelFormat(TPixelFormat::pf32bit);
  const TColor quarter[2][2] = {{clRed, clBlue}, {clLime, clYellow}};  // [on, off][enabled, disabled]
  for (int c = 0; c < 2; ++c)
    for (int r = 0; r < 2; ++r) {
      sheet.Canvas()->Brush()->SetColor(quarter[c][r]);
      sheet.Canvas()->FillRect(Bounds(15 * c, 15 * r, 15, 15));
    }
  but->SetUserGlyph(&sheet);
  EXPECT_EQ(but->GlyphWidth(), 15);
  // (36 + 14, 19 + 14) is the last pixel of the 15 x 15 picture, and the next column already shows
  // the face.
  EXPECT_EQ(At(but, 36 + 14, 19 + 14), clRed);
  EXPECT_EQ(At(but, 36 + 15, 19 + 7), ColorToRGB(clBtnFace));
  but->SetOnOff(false);
  EXPECT_EQ(At(but, 40, 25), clLime);
  but->SetEnabled(false);
  EXPECT_EQ(At(but, 40, 25), clYellow);
  TBitmap tiny(1, 1);
  // A 1 x 1 sheet cannot be split into quarters and is refused with EQYRError.
  EXPECT_THROW(but->SetUserGlyph(&tiny), EQYRError);
}

// The default picture is 30 x 18, so centring in 100 x 50 gives LeftSpace 35 and any set value is
// ignored. Without centring, values beyond the size clamp to it, and a negative value keeps the
// last one. Centring again at 140 x 80 gives 55 and 31.
TEST_F(OnOffFixture, SpacesAreHeldAndIgnoredWhileCentred) {
  but->SetLeftSpace(10);
  EXPECT_EQ(but->LeftSpace(), 35);  // centred: the value is ignored
  but->SetAutoCenter(false);
  but->SetTopSpace(1000);
  EXPECT_EQ(but->TopSpace(), 50);
  but->SetLeftSpace(1000);
  EXPECT_EQ(but->LeftSpace(), 100);
  but->SetLeftSpace(-3);
  EXPECT_EQ(but->LeftSpace(), 100);
  // Resizing a centred button centres it again.
  but->SetAutoCenter(true);
  but->SetBounds(0, 0, 140, 80);
  EXPECT_EQ(but->LeftSpace(), (140 - 30) / 2);
  EXPECT_EQ(but->TopSpace(), (80 - 18) / 2);
}

TEST_F(OnOffFixture, TransparentButtonShowsOnlyCaptionPictureAndFrame) {
  but->SetButStyle(TOnOffButStyle::oobsRadioBut);  // 14 x 14 at (43 + 1, 18 + 1)
  but->SetTransparent(true);
  but->Repaint();
  const QImage& img = but->BackingImage();
  auto sheet = LoadGuiPicture("RADIOBUT");
  // Background and key-colour pixels stay clear; picture and frame are opaque.
  EXPECT_EQ(qAlpha(img.pixel(20, 25)), 0);
  EXPECT_EQ(qAlpha(img.pixel(0, 0)), 255);
  int clear = 0, opaque = 0;
  // Inside the picture, alpha follows the sheet exactly: key pixels are clear, and every other
  // pixel is opaque in the sheet's colour.
  for (int y = 0; y < 14; ++y)
    for (int x = 0; x < 14; ++x) {
      const QRgb p = img.pixel(44 + x, 19 + y);
      const TColor want = SheetPixel(*sheet, 0, 0, x, y);
      if (want == OnOffKeyColor) {
        EXPECT_EQ(qAlpha(p), 0);
        ++clear;
      } else {
        EXPECT_EQ(qAlpha(p), 255);
        EXPECT_EQ(FromQRgb(p), want);
        ++opaque;
      }
    }
  EXPECT_GT(clear, 0);
  EXPECT_GT(opaque, 0);
}

TEST_F(OnOffFixture, TransparentCaptionKeepsItsSmoothEdges) {
  // A red caption on a transparent button: its inner pixels are opaque red, its edge
  // pixels red with a partial cover, and nothing of it is another colour.
  but->SetButStyle(TOnOffButStyle::oobsRadioBut);
  but->SetLeftSpace(60);
  but->SetLeftText("Wg");
  but->Font()->SetHeight(-20);
  but->SetColorText(clRed);
  but->SetTransparent(true);
  but->Repaint();
  const QImage& img = but->BackingImage();
  int opaque = 0, edge = 0;
  for (int y = 2; y < 48; ++y)
    for (int x = 2; x < but->LeftSpace(); ++x) {
      const QRgb p = img.pixel(x, y);
      const int a = qAlpha(p);
      if (a == 0) continue;
      // Red equal to alpha, with no green or blue, means each edge pixel stores red scaled by its
      // cover, with no other colour mixed in.
      EXPECT_EQ(qRed(p), a) << x << "," << y;
      EXPECT_EQ(qGreen(p), 0) << x << "," << y;
      EXPECT_EQ(qBlue(p), 0) << x << "," << y;
      ++(a == 255 ? opaque : edge);
    }
  EXPECT_GT(opaque, 10);
  EXPECT_GT(edge, 10);
}

// Assign gives the copy its own picture bitmaps (a different pointer) with the same pixels, and
// the 78 x 98 bulb sheet gives a glyph width of 39. Assigning from a bitmap raises EConvertError.
TEST_F(OnOffFixture, AssignCopiesSettingsAndPictures) {
  but->SetButStyle(TOnOffButStyle::oobsBulb);
  but->SetLeftText("L");
  but->SetOnOff(false);
  TOnOffBut* copy = Add(110, 0);
  copy->Assign(but);
  EXPECT_EQ(copy->ButtonStyle(), TOnOffButStyle::oobsBulb);
  EXPECT_EQ(copy->LeftText(), "L");
  EXPECT_FALSE(copy->OnOff());
  EXPECT_EQ(copy->GlyphWidth(), 39);
  EXPECT_NE(copy->Glyph(true, true), but->Glyph(true, true));
  EXPECT_EQ(copy->Glyph(false, true)->Canvas()->Pixels(19, 20), but->Glyph(false, true)->Canvas()->Pixels(19, 20));
  TBitmap bmp;
  EXPECT_THROW(copy->Assign(&bmp), EConvertError);
}
