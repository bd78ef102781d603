#include <gtest/gtest.h>

#include <QImage>
#include <QTest>
#include <QWidget>

#include "gui/QYR_picres.h"
#include "gui/QYR_sevenseg.h"
#include "platform/Forms.h"
#include "platform/QtGraphics.h"

using namespace qyr;

namespace {

constexpr TColor kBack = TColor(0x333333);

struct SevenSegFixture : testing::Test {
  void SetUp() override {
    form = new TForm(nullptr);
    form->SetBounds(50, 50, 400, 200);
    seg = new TSevenSeg(form);
    seg->SetParent(form);
    form->Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form->Widget()));
  }
  void TearDown() override { delete form; }
  TColor At(int x, int y) { return FromQRgb(seg->BackingImage().pixel(x, y)); }
  // The pixel of position j that shows master point (mx, my), with the defaults
  // (margin 8, pitch a = 50, glyph 48 x 60 scaled from 312 x 432).
  TColor Master(int j, int mx, int my) { return At(8 + 50 * j + mx * 48 / 312, 8 + my * 60 / 432); }
  // True when every pixel of the rectangle is the background.
  bool Blank(int l, int t, int r, int b) {
    for (int y = t; y < b; ++y)
      for (int x = l; x < r; ++x)
        if (At(x, y) != kBack) return false;
    return true;
  }
  TForm* form = nullptr;
  TSevenSeg* seg = nullptr;
};

// Centres of the seven segments and the point in the master image (picture position plus
// half the picture size).
struct Pt { int x, y; };
constexpr Pt kSeg[8] = {{194, 19}, {71, 118}, {278, 118}, {157, 216}, {34, 315}, {241, 315}, {120, 413}, {288, 413}};

}  // namespace

TEST_F(SevenSegFixture, MinusOneFiveLightsItsSegmentsAndLeavesGapsBlank) {
  seg->SetCaption("-1.5");
  seg->Repaint();
  struct Expect { int pos; const char* lit; } table[] = {{0, "4"}, {1, "368"}, {2, "12467"}};
  for (const auto& e : table)
    for (int k = 1; k <= 8; ++k) {
      const bool lit = std::string(e.lit).find(char('0' + k)) != std::string::npos;
      const TColor c = Master(e.pos, kSeg[k - 1].x, kSeg[k - 1].y);
      EXPECT_EQ(c, lit ? clRed : kBack) << "position " << e.pos << " segment " << k;
    }
  // The fourth position and the gaps between glyphs show the background only.
  EXPECT_TRUE(Blank(8 + 150, 8, 8 + 200, 68));
  for (int j = 0; j < 4; ++j) EXPECT_TRUE(Blank(8 + 50 * j + 48, 8, 8 + 50 * j + 50, 68)) << j;
}

TEST_F(SevenSegFixture, CaptionParsingTable) {
  struct Case { const char* caption; int digits; std::vector<int> blank; std::vector<int> point; } cases[] = {
      {"8.8.8.8.", 4, {}, {0, 1, 2, 3}},
      {".", 4, {0, 1, 2, 3}, {0}},                    // a lone point takes a position of its own
      {"12:34", 5, {}, {}},                           // a time needs five positions
      {"aG f", 4, {1, 2}, {}},                        // a looks like A; G and blank leave gaps
      {"1,2", 4, {2, 3}, {0}},                        // a comma is a point
      {"12345", 4, {}, {}},                           // the fifth character is not shown
  };
  for (const auto& c : cases) {
    seg->SetNumDigits(c.digits);
    seg->SetCaption(c.caption);
    seg->Repaint();
    const int a = (216 - 16) / c.digits, g = a - 2;
    for (int j = 0; j < c.digits; ++j) {
      const bool blank = std::find(c.blank.begin(), c.blank.end(), j) != c.blank.end();
      const bool point = std::find(c.point.begin(), c.point.end(), j) != c.point.end();
      // A blank position has nothing but maybe its point in the lower right sixth.
      EXPECT_EQ(Blank(8 + a * j, 8, 8 + a * j + g, 8 + 60 * 5 / 6), blank) << c.caption << " " << j;
      EXPECT_EQ(At(8 + a * j + 288 * g / 312, 8 + 413 * 60 / 432) == clRed, point) << c.caption << " " << j;
    }
  }
  // The lower-case a shows the same pixels as A.
  seg->SetNumDigits(4);
  seg->SetCaption("a");
  seg->Repaint();
  QImage lower = seg->BackingImage().copy();
  seg->SetCaption("A");
  seg->Repaint();
  EXPECT_EQ(lower, seg->BackingImage());
}

TEST_F(SevenSegFixture, DegreeSignIsOneUtf8CharacterAndItsRingHasNoWhiteHole) {
  seg->SetCaption("1\xC2\xB0");
  seg->Repaint();
  // The ring's left side at picture point (25, 69), placed at (57, 120).
  EXPECT_EQ(Master(1, 57 + 25, 120 + 69), clRed);
  // Inside the ring the background shows, not the pictures' white.
  EXPECT_EQ(Master(1, 57 + 80, 120 + 69), kBack);
  EXPECT_TRUE(Blank(8 + 100, 8, 8 + 148, 68));
}

TEST_F(SevenSegFixture, SettersHoldTheirRanges) {
  seg->SetMargin(100);
  EXPECT_EQ(seg->Margin(), 37);
  seg->SetNumDigits(0);
  EXPECT_EQ(seg->NumDigits(), 4);
  seg->SetNumDigits(33);
  EXPECT_EQ(seg->NumDigits(), 4);
  seg->SetNumDigits(32);
  EXPECT_EQ(seg->NumDigits(), 32);
  seg->SetInterDigDist(300);
  EXPECT_EQ(seg->InterDigDist(), 255);
}

TEST_F(SevenSegFixture, GlyphsWithoutRoomPaintBackgroundAndFrameOnly) {
  struct Case { int w, h, gap, margin; } cases[] = {
      {216, 76, 50, 8},   // a = 50: glyph width 0
      {216, 76, 80, 8},   // negative glyph width
      {216, 14, 2, 8},    // margin 8 on 14 rows: no cache height
      {10, 76, 2, 8},     // narrower than the margins
  };
  for (const auto& c : cases) {
    seg->SetBounds(0, 0, c.w, c.h);
    seg->SetInterDigDist(c.gap);
    seg->SetMargin(c.margin);
    seg->SetCaption("88");
    seg->Repaint();
    const QImage& img = seg->BackingImage();
    for (int y = 2; y < c.h - 2; ++y)
      for (int x = 2; x < c.w - 2; ++x) ASSERT_EQ(FromQRgb(img.pixel(x, y)), kBack) << c.w << "x" << c.h << " " << c.gap;
    EXPECT_EQ(FromQRgb(img.pixel(0, 0)), TColor(0x808080));  // the lowered frame
    seg->SetInterDigDist(2);
    seg->SetCaption("");
  }
}

TEST_F(SevenSegFixture, ColoursRebuildTheCacheAndWhiteStaysDistinctFromTheBackground) {
  seg->SetCaption("8");
  seg->SetColorText(clWhite);
  seg->SetColorBackGnd(clWhite);
  seg->Repaint();
  EXPECT_EQ(Master(0, kSeg[3].x, kSeg[3].y), TColor(0xFEFEFE));
  EXPECT_EQ(Master(0, 5, 5), clWhite);
  seg->SetColorText(clLime);
  seg->SetColorBackGnd(clNavy);
  seg->Repaint();
  EXPECT_EQ(Master(0, kSeg[3].x, kSeg[3].y), clLime);
  EXPECT_EQ(Master(0, 5, 5), clNavy);
  // Resizing rebuilds the glyphs for the new size.
  seg->SetBounds(0, 0, 116, 76);  // a = 25, g = 23
  seg->Repaint();
  EXPECT_EQ(At(8 + kSeg[3].x * 23 / 312, 8 + kSeg[3].y * 60 / 432), clLime);
  EXPECT_EQ(seg->ImageCache()->Width(), 21 * 23);
}

TEST(SevenSegArtwork, SegmentPicturesAreOneColourShapesHoldingTheirFillPoints) {
  struct Case { const char* name; int w, h; std::vector<Pt> fill; } cases[] = {
      {"SEGVERT", 68, 190, {{34, 95}}},     {"SEGHORZ", 200, 38, {{100, 19}}},
      {"SEGDOT", 38, 38, {{19, 19}}},       {"SEGPLUS", 200, 190, {{100, 95}}},
      {"SEGCOLON", 68, 190, {{18, 172}, {50, 18}}}, {"SEGDEG", 160, 138, {{25, 69}}}};
  for (const auto& c : cases) {
    auto pic = LoadGuiPicture(c.name);
    ASSERT_EQ(pic->Width(), c.w) << c.name;
    ASSERT_EQ(pic->Height(), c.h) << c.name;
    TCanvas* cv = pic->Canvas();
    cv->Brush()->SetColor(clRed);
    for (const auto& p : c.fill) {
      ASSERT_EQ(cv->Pixels(p.x, p.y), clBlack) << c.name;
      cv->FloodFill(p.x, p.y, clBlack, TFillStyle::fsSurface);
    }
    // The fills reached the whole shape: only white and the fill colour remain.
    for (int y = 0; y < c.h; ++y)
      for (int x = 0; x < c.w; ++x) {
        const TColor p = cv->Pixels(x, y);
        ASSERT_TRUE(p == clWhite || p == clRed) << c.name << " " << x << "," << y;
        // The plus stays inside the columns that fit the master image.
        if (std::string(c.name) == "SEGPLUS" && x >= 190) {
          ASSERT_EQ(p, clWhite);
        }
      }
  }
}

TEST_F(SevenSegFixture, AssignCopiesSettingsAndKeepsOwnBitmaps) {
  seg->SetCaption("12");
  seg->SetColorText(clBlue);
  seg->SetMargin(4);
  auto* other = new TSevenSeg(form);
  other->SetParent(form);
  other->SetBounds(0, 100, 216, 76);
  other->Assign(seg);
  EXPECT_EQ(other->Caption(), "12");
  EXPECT_EQ(other->ColorText(), clBlue);
  EXPECT_EQ(other->Margin(), 4);
  EXPECT_NE(other->DigitImage(), seg->DigitImage());
  other->Repaint();
  seg->Repaint();
  EXPECT_EQ(other->BackingImage(), seg->BackingImage());
}
