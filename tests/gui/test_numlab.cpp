/*
 * Tests TNumLab, a control that shows a number in a framed box between a left text and a right
 * text. The plain tests build labels with no parent and read the formatted text through
 * TTestNumLab. The fixture tests put the label on a shown form, repaint it and read pixels of its
 * backing image in the label's own coordinates. The table test sets all five inputs for every
 * case, so no row depends on the row before it.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QTest>
#include <QWidget>

#include <algorithm>
#include <limits>
#include <string>

#include "gui/QYR_NumLab.h"
#include "math/QYR_math1.h"
#include "platform/Forms.h"
#include "platform/QtGraphics.h"
#include "platform/SysUtils.h"

using namespace qyr;

namespace {

// Opens the text of the number to the tests.
class TTestNumLab : public TNumLab {
 public:
  using TNumLab::TNumLab;
  // Gives NumberText a small bitmap canvas that carries the label's font, so the width that
  // decides between the number and the overflow indicator is measured in that font.
  std::string Shown() {
    TBitmap bmp(4, 4);
    bmp.Canvas()->SetFont(Font());
    return NumberText(bmp.Canvas());
  }
  // Measures s with the same font as Shown, so a test can size the box from a text's width.
  int32_t WidthOf(const std::string& s) {
    TBitmap bmp(4, 4);
    bmp.Canvas()->SetFont(Font());
    return bmp.Canvas()->TextWidth(s);
  }
};

struct NumLabFixture : testing::Test {
  // The label sits at (10, 10) on a form filled with 0x00FF00. SetUp waits until the window is
  // exposed, so the later repaints and grabs act on a visible window.
  void SetUp() override {
    form = new TForm(nullptr);
    form->SetBounds(40, 40, 260, 80);
    form->SetColor(TColor(0x00FF00));
    lab = new TTestNumLab(form);
    lab->SetParent(form);
    lab->SetBounds(10, 10, 200, 28);
    form->Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form->Widget()));
  }
  void TearDown() override { delete form; }
  // Repaints before returning the image, so each read sees the current settings, and a held
  // reference is redrawn by the next call.
  QImage& Img() {
    lab->Repaint();
    return lab->BackingImage();
  }
  TColor At(int x, int y) { return FromQRgb(Img().pixel(x, y)); }
  // The first and last columns of the box holding a pixel of colour C (-1 when none).
  std::pair<int, int> Columns(TColor C, int x0, int x1) {
    QImage& img = Img();
    int lo = -1, hi = -1;
    // Scans each column from top to bottom and stops at its first match, so lo is the first and hi
    // the last column in [x0, x1) that holds C. If C appears only in columns 7 and 9, the result
    // is {7, 9}.
    for (int x = x0; x < x1; ++x)
      for (int y = 0; y < img.height(); ++y)
        if (FromQRgb(img.pixel(x, y)) == C) {
          if (lo < 0) lo = x;
          hi = x;
          break;
        }
    return {lo, hi};
  }
  TForm* form = nullptr;
  TTestNumLab* lab = nullptr;
};

}  // namespace

TEST(NumLab, Defaults) {
  TNumLab l(nullptr);
  EXPECT_EQ(l.Width(), 160);
  EXPECT_EQ(l.Height(), 28);
  EXPECT_EQ(l.LeftSpace(), 35);
  EXPECT_EQ(l.LabelWidth(), 80);
  EXPECT_EQ(l.Precision(), 2);
  EXPECT_EQ(l.FrameStyle(), TFrameStyle::fsLowered);
  EXPECT_EQ(l.StateText(), "undefined");
  EXPECT_EQ(l.Alignment(), TAlignment::taCenter);
  EXPECT_EQ(l.LeftTextAlignment(), TAlignment::taRightJustify);
  EXPECT_EQ(l.RightTextAlignment(), TAlignment::taLeftJustify);
  EXPECT_EQ(l.OverflowIndicator(), "*********");
  EXPECT_EQ(l.DisplayType(), TDisplay::dtFixP);
  EXPECT_EQ(l.DTFormat(), "mmm-dd, yyyy");
  EXPECT_EQ(l.ColorLabBakG(), clBtnFace);
  EXPECT_EQ(l.ColorOutText(), clBlack);
  EXPECT_EQ(l.ColorScheme(), TColorScheme::csBWG);
}

TEST(NumLab, SettersClampAndIgnore) {
  TNumLab l(nullptr);
  // A negative space is ignored, not clamped, so the value stays 35.
  l.SetLeftSpace(-4);
  EXPECT_EQ(l.LeftSpace(), 35);
  l.SetLeftSpace(500);  // at most the width
  EXPECT_EQ(l.LeftSpace(), 160);
  // A negative precision leaves it at 2, and a larger value is capped at 15.
  l.SetDecP(-1);
  EXPECT_EQ(l.Precision(), 2);
  l.SetDecP(20);
  EXPECT_EQ(l.Precision(), 15);
}

TEST(NumLab, DisplayTypesAsTables) {
  TTestNumLab l(nullptr);
  l.SetLabWidth(1000);  // wide enough for every text
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::string ind = "*********";
  // Each row sets display type, precision, value, comma flag and plus-sign flag, and gives the
  // exact text expected.
  struct Case {
    TDisplay t;
    int32_t p;
    double v;
    bool comma, plus;
    std::string text;
  } cases[] = {
      {TDisplay::dtFixP, 2, 3.14159, false, false, "3.14"},
      {TDisplay::dtFixP, 2, 3.14159, true, false, "3,14"},
      {TDisplay::dtFixP, 2, 3.14159, false, true, "+3.14"},
      {TDisplay::dtFixP, 2, -1, false, true, "-1.00"},
      {TDisplay::dtFixP, 2, 0, false, true, "0.00"},
      {TDisplay::dtFixP, 0, 2.5, false, false, "3"},  // Format rounds halves away from zero
      {TDisplay::dtFixP, 2, nan, false, false, "NAN"},
      {TDisplay::dtFloat, 4, 1234.5, false, false, "1235"},
      {TDisplay::dtFloat, 4, 12345, false, false, "1.235E004"},
      {TDisplay::dtFloat, 6, 0.25, true, true, "+0,25"},
      {TDisplay::dtExp, 3, 1234.5, false, false, "1.23E+003"},
      {TDisplay::dtExp, 2, -0.00015, true, false, "-1,5E-004"},
      {TDisplay::dtHex, 4, 255, false, true, "00FF"},  // no plus sign for hexadecimal
      {TDisplay::dtHex, 4, 0x12345, false, false, "2345"},
      {TDisplay::dtHex, 8, -1, false, false, "FFFFFFFF"},
      {TDisplay::dtHex, 8, 4294967295.0, false, false, "FFFFFFFF"},
      {TDisplay::dtHex, 12, 255, false, false, "000000FF"},
      {TDisplay::dtHex, 4, 5e9, false, false, ind},
      {TDisplay::dtHex, 4, -2147483649.0, false, false, ind},
      {TDisplay::dtHex, 4, nan, false, false, ind},
      {TDisplay::dtHex, 0, 255, false, false, ""},
      {TDisplay::dtZeroInt, 5, 42, false, false, "00042"},
      {TDisplay::dtZeroInt, 5, -42, false, true, "-00042"},
      {TDisplay::dtZeroInt, 5, 42, false, true, "+00042"},
      {TDisplay::dtZeroInt, 5, 3e9, false, true, ind},  // the indicator gets no sign
      {TDisplay::dtZeroInt, 1, 2147483647.5, false, false, ind},  // rounds to 2^31
      {TDisplay::dtInt, 2, 2.5, false, false, "2"},  // halves to even
      {TDisplay::dtInt, 2, 3.5, false, false, "4"},
      {TDisplay::dtInt, 2, -1e15, false, false, "-1000000000000000"},
      {TDisplay::dtInt, 2, 1e19, false, false, ind},
      {TDisplay::dtInt, 2, -1e19, false, false, ind},
      {TDisplay::dtInt, 2, nan, false, false, ind},
      {TDisplay::dtBin, 4, 5, false, true, "0101"},
      {TDisplay::dtBin, 40, -1, false, false, std::string(15, '1')},  // Precision stops at 15
      {TDisplay::dtBin, 4, 5e9, false, false, ind},
      {TDisplay::dtOct, 4, 8, false, true, "+0010"},
      {TDisplay::dtOct, 15, 8, false, false, "00000000010"},
      {TDisplay::dtDeg, 1, 12.5, true, false, DegreeToStr(12.5, TDegreeFormat::dfDeg, 1).replace(2, 1, ",")},
      {TDisplay::dtEEngNoDP, 2, 4700, false, false, EEngStr(4700, -2)},
      {TDisplay::dtDateTime, 2, EncodeDate(2024, 3, 5), true, true, "Mar-05, 2024"},
      {TDisplay::dtDateTime, 2, 1e9, false, false, ind},
      {TDisplay::dtDateTime, 2, nan, false, false, ind},
      {TDisplay::dtState, 2, 1, false, true, "undefined"},
  };
  // The five setters run in the same order for each row, and a failure prints type, precision and
  // value to identify the row. In dtHex, precision 4 keeps only the low digits (0x12345 gives
  // 2345), no more than eight digits appear (12 gives 000000FF), values outside -2^31 .. 2^32 - 1
  // give the indicator, and precision 0 gives an empty text.
  for (const auto& c : cases) {
    l.SetDisplayType(c.t);
    l.SetDecP(c.p);
    // Zero gets no plus sign even when one is forced (0.00). dtOct and dtZeroInt add the sign, and
    // dtBin leaves it out.
    l.SetLabValue(c.v);
    l.SetFComma(c.comma);
    l.SetFPlusSign(c.plus);
    EXPECT_EQ(l.Shown(), c.text) << static_cast<int>(c.t) << " " << c.p << " " << c.v;
  }
}

TEST(NumLab, TextsWiderThanTheBoxShowTheIndicatorExceptTheState) {
  TTestNumLab l(nullptr);
  l.SetDisplayType(TDisplay::dtFloat);
  l.SetDecP(15);
  l.SetLabValue(1.0 / 3.0);
  const std::string t = "0.333333333333333";
  l.SetLabWidth(l.WidthOf(t) + 6);  // just fits
  EXPECT_EQ(l.Shown(), t);
  // One pixel less than the fitting width already switches to the indicator, so the box needs the
  // text's width plus 6.
  l.SetLabWidth(l.WidthOf(t) + 5);
  EXPECT_EQ(l.Shown(), "*********");
  // The handler's text is measured too.
  l.SetLabWidth(80);
  l.SetDecP(2);
  // The width check measures the handler's output: the long prefix pushes the fixed-point text
  // past 80 pixels, so the indicator replaces it.
  l.OnBeforeDisplay = [](TObject*, std::string& s) { s = "a text far too long for the box " + s; };
  EXPECT_EQ(l.Shown(), "*********");
  l.SetDisplayType(TDisplay::dtState);
  EXPECT_EQ(l.Shown(), "a text far too long for the box undefined");
  l.OnBeforeDisplay = [](TObject*, std::string& s) { s = "<" + s + ">"; };
  l.SetDisplayType(TDisplay::dtFixP);
  // Back in dtFixP with precision 2, the value 1/3 becomes 0.33 before the handler wraps it, and
  // the short result fits.
  EXPECT_EQ(l.Shown(), "<0.33>");
}

// The last three checks show that b keeps its own defaults for the comma flag, the plus-sign flag
// and the date format, although a set all three.
TEST(NumLab, AssignCopiesAllButCommaPlusSignDateFormatAndEvent) {
  TNumLab a(nullptr), b(nullptr);
  a.SetLeftSpace(50);
  a.SetLabWidth(60);
  a.SetDecP(4);
  a.SetLeftText("x");
  a.SetRightText("m");
  a.SetEmpty(true);
  a.SetFrameStyle(TFrameStyle::fsRaised);
  a.SetAlignment(TAlignment::taLeftJustify);
  a.SetLabValue(7);
  a.SetColorLabBakG(clYellow);
  a.SetColorScheme(TColorScheme::csSystem);
  a.SetDisplayType(TDisplay::dtHex);
  a.SetFComma(true);
  a.SetFPlusSign(true);
  a.SetDtFormat("yyyy");
  b.Assign(&a);
  EXPECT_EQ(b.LeftSpace(), 50);
  EXPECT_EQ(b.LabelWidth(), 60);
  EXPECT_EQ(b.Precision(), 4);
  EXPECT_EQ(b.LeftText(), "x");
  EXPECT_EQ(b.RightText(), "m");
  EXPECT_TRUE(b.Empty());
  EXPECT_EQ(b.FrameStyle(), TFrameStyle::fsRaised);
  EXPECT_EQ(b.Alignment(), TAlignment::taLeftJustify);
  EXPECT_EQ(b.Value(), 7);
  EXPECT_EQ(b.ColorLabBakG(), clYellow);
  EXPECT_EQ(b.ColorScheme(), TColorScheme::csSystem);
  EXPECT_EQ(b.DisplayType(), TDisplay::dtHex);
  EXPECT_FALSE(b.Comma());
  EXPECT_FALSE(b.ForcePlusSign());
  EXPECT_EQ(b.DTFormat(), "mmm-dd, yyyy");
}

// The outside area is 0xFF0000 and the box 0x00FFFF, and Empty keeps number ink off the sampled
// pixels. For each LeftSpace, column ls stays outside, the frame's left edges lie at ls + 1 and ls
// + 2, its right edges at r - 1 and r, and r + 1 is outside again. With ls = 50 and width 80,
// these are columns 51, 52, 129 and 130.
TEST_F(NumLabFixture, TheFrameStartsOneRightOfTheLeftSpace) {
  lab->SetColorOutBakG(TColor(0xFF0000));
  lab->SetColorLabBakG(TColor(0x00FFFF));
  lab->SetEmpty(true);
  const int h = lab->Height();
  for (int ls : {35, 50}) {
    lab->SetLeftSpace(ls);
    const int r = ls + lab->LabelWidth();  // the frame's right column
    // fsLowered: outer shadow top-left, outer highlight bottom-right, inner dark
    // shadow top-left, inner light bottom-right.
    EXPECT_EQ(At(ls, 10), TColor(0xFF0000)) << ls;
    EXPECT_EQ(At(ls + 1, 10), TColor(0x808080)) << ls;
    EXPECT_EQ(At(ls + 30, 0), TColor(0x808080)) << ls;
    EXPECT_EQ(At(ls + 2, 10), clBlack) << ls;
    EXPECT_EQ(At(ls + 30, 1), clBlack) << ls;
    EXPECT_EQ(At(r, 10), TColor(0xFFFFFF)) << ls;
    EXPECT_EQ(At(ls + 30, h - 2), TColor(0xFFFFFF)) << ls;
    EXPECT_EQ(At(r - 1, 10), TColor(0xC0C0C0)) << ls;
    EXPECT_EQ(At(ls + 30, h - 3), TColor(0xC0C0C0)) << ls;
    EXPECT_EQ(At(r + 1, 10), TColor(0xFF0000)) << ls;
    EXPECT_EQ(At(ls + 30, h - 1), TColor(0xFF0000)) << ls;
    // The box is filled in its own colour.
    EXPECT_EQ(At(ls + 3, 2), TColor(0x00FFFF)) << ls;
    EXPECT_EQ(At(r - 2, h - 4), TColor(0x00FFFF)) << ls;
  }
  // Without a frame the box still has its colour, up to its outline.
  lab->SetFrameStyle(TFrameStyle::fsNone);
  // Without a frame, the fill reaches row 0 and column ls + 1, while column ls still belongs to
  // the outside.
  EXPECT_EQ(At(lab->LeftSpace() + 1, 0), TColor(0x00FFFF));
  EXPECT_EQ(At(lab->LeftSpace(), 0), TColor(0xFF0000));
}

// With a bold 12-point font, 15 decimals of 1/3 do not fit, so the indicator is shown. Its cell
// starts at ls + 4 when left-justified, ends at ls + lw - 2 when right-justified, and starts at ls
// + (lw - w) / 2 + 2 when centred. For lw = 80 and w = 60, the centred cell starts at ls + 12.
TEST_F(NumLabFixture, TheIndicatorIsPlacedByItsOwnWidth) {
  lab->Font()->SetSize(12);
  lab->Font()->SetStyle(TFontStyles{TFontStyle::fsBold});
  lab->Font()->SetQuality(TFontQuality::fqNonAntialiased);
  lab->SetHeight(34);
  lab->SetColorLabText(TColor(0x0000FF));
  lab->SetDisplayType(TDisplay::dtFloat);
  lab->SetDecP(15);
  lab->SetLabValue(1.0 / 3.0);
  const int ls = lab->LeftSpace(), lw = lab->LabelWidth();
  ASSERT_EQ(lab->Shown(), "*********");
  const int w = lab->WidthOf("*********");
  ASSERT_LT(w, lw - 6);
  struct Case { TAlignment a; int x; } cases[] = {
      {TAlignment::taLeftJustify, ls + 4},
      {TAlignment::taRightJustify, ls + lw - w - 2},
      {TAlignment::taCenter, ls + (lw - w) / 2 + 2},
  };
  for (const auto& c : cases) {
    lab->SetAlignment(c.a);
    auto [lo, hi] = Columns(TColor(0x0000FF), ls, ls + lw);
    ASSERT_GE(lo, 0);
    // The ink lies in the text's cell and fills most of it.
    EXPECT_GE(lo, c.x) << static_cast<int>(c.a);
    EXPECT_LE(lo, c.x + 3) << static_cast<int>(c.a);
    EXPECT_LT(hi, c.x + w) << static_cast<int>(c.a);
    EXPECT_GE(hi, c.x + w - 4) << static_cast<int>(c.a);
  }
}

TEST_F(NumLabFixture, DisabledTextsAreEmbossedAndTheNumberGray) {
  lab->Font()->SetSize(14);
  lab->Font()->SetStyle(TFontStyles{TFontStyle::fsBold});
  lab->Font()->SetQuality(TFontQuality::fqNonAntialiased);
  lab->SetHeight(34);
  lab->SetLeftSpace(60);
  lab->SetLeftText("HM");
  lab->SetRightText("HM");
  lab->SetColorOutText(TColor(0xFF0000));
  lab->SetColorLabText(TColor(0x0000FF));
  lab->SetColorOutBakG(TColor(0x00FF00));
  lab->SetLabValue(11);
  const int ls = lab->LeftSpace(), lw = lab->LabelWidth();
  // clBtnShadow is resolved to RGB because the image holds plain colours, not system colour codes.
  const TColor shadow = ColorToRGB(clBtnShadow);
  auto has = [&](TColor c, int x0, int x1) { return Columns(c, x0, x1).first >= 0; };
  EXPECT_TRUE(has(TColor(0xFF0000), 0, ls));
  EXPECT_TRUE(has(TColor(0xFF0000), ls + lw + 1, lab->Width()));
  EXPECT_TRUE(has(TColor(0x0000FF), ls + 3, ls + lw - 1));
  // When disabled, each outer text is drawn in the shadow colour with a white copy one column
  // further right, and the number is drawn in the shadow colour instead of its own.
  lab->SetEnabled(false);
  EXPECT_FALSE(lab->Enabled());
  for (auto [x0, x1] : {std::pair<int, int>{0, ls}, std::pair<int, int>{ls + lw + 1, lab->Width()}}) {
    EXPECT_FALSE(has(TColor(0xFF0000), x0, x1));
    auto [wl, wh] = Columns(clWhite, x0, x1);
    auto [sl, sh] = Columns(shadow, x0, x1);
    ASSERT_GE(wl, 0);
    ASSERT_GE(sl, 0);
    EXPECT_EQ(wh, sh + 1);  // the white copy one pixel to the right
  }
  EXPECT_FALSE(has(TColor(0x0000FF), ls + 3, ls + lw - 1));
  EXPECT_TRUE(has(shadow, ls + 3, ls + lw - 1));
}

TEST_F(NumLabFixture, TransparentLabelShowsTheParentWhereItIsWhite) {
  lab->SetColorLabBakG(TColor(0x80FFFF));
  lab->SetFrameStyle(TFrameStyle::fsRaised);
  lab->SetEmpty(true);
  lab->SetTransparent(true);
  EXPECT_TRUE(lab->TransparentBackground());
  QImage& img = Img();
  const int ls = lab->LeftSpace(), lw = lab->LabelWidth(), h = lab->Height();
  // Outside the box: transparent; the raised frame's white outer edge too, its dark
  // outer edge stays.
  EXPECT_EQ(qAlpha(img.pixel(5, 5)), 0);
  EXPECT_EQ(qAlpha(img.pixel(ls + lw + 20, 5)), 0);
  // Column ls + 1 is the raised frame's outer top-left edge and is cleared. Column ls + lw is its
  // outer bottom-right edge and stays opaque.
  EXPECT_EQ(qAlpha(img.pixel(ls + 1, 10)), 0);
  EXPECT_EQ(qAlpha(img.pixel(ls + lw, 10)), 255);
  EXPECT_EQ(FromQRgb(img.pixel(ls + lw, 10)), clBlack);
  // The box is opaque in its colour.
  EXPECT_EQ(qAlpha(img.pixel(ls + 20, 10)), 255);
  EXPECT_EQ(FromQRgb(img.pixel(ls + 20, 10)), TColor(0x80FFFF));
  // On the screen the form's colour shows beside the box.
  form->Repaint();
  QImage grab = form->Widget()->grab().toImage();
  const TPoint o = lab->ClientToParent(TPoint(5, 5));
  EXPECT_EQ(FromQRgb(grab.pixel(o.X, o.Y)), TColor(0x00FF00));
  (void)h;
}

// MouseAreaCode is 0 up to column ls, 1 from ls + 1 through ls + lw, and 2 to the right of that.
// With ls = 35 and lw = 80, columns 35, 36, 115 and 116 give 0, 1, 1 and 2. Every move also
// reaches OnMouseMove.
TEST_F(NumLabFixture, MouseAreaCodeFollowsTheMouse) {
  const int ls = lab->LeftSpace(), lw = lab->LabelWidth();
  int moves = 0;
  lab->OnMouseMove = [&](TObject*, TShiftState, int32_t, int32_t) { ++moves; };
  struct Case { int x, code; } cases[] = {{ls, 0}, {ls + 1, 1}, {ls + lw, 1}, {ls + lw + 1, 2}, {2, 0}};
  for (const auto& c : cases) {
    QTest::mouseMove(lab->Widget(), QPoint(c.x, 10));
    QTest::qWait(5);
    EXPECT_EQ(lab->MouseAreaCode(), c.code) << c.x;
  }
  EXPECT_GE(moves, 5);
}

// The label is never shown, so only minimumSizeHint is checked. It must leave room for the space,
// the box and the right text, measured with the label's font on a 1 x 1 probe bitmap.
TEST(NumLab, TheMinimumSizeKeepsTheBoxAndTheRightText) {
  TNumLab lab(nullptr);
  lab.SetRightText("mV");
  TBitmap probe(1, 1);
  probe.Canvas()->SetFont(lab.Font());
  const QSize m = lab.Widget()->minimumSizeHint();  // 0 x 0: a Qt layout squeezed it away
  EXPECT_GE(m.width(), lab.LeftSpace() + lab.LabelWidth() + probe.Canvas()->TextWidth("mV"));
  EXPECT_GE(m.height(), probe.Canvas()->TextHeight("mV"));
}
