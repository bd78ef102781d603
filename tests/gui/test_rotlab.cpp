#include <algorithm>

#include "gui/QYR_RotLab.h"
#include "tests/gui/calsel_support.h"

using namespace qyr;
using calsel::FormFixture;

namespace {

struct Box {
  int l = 1 << 30, t = 1 << 30, r = -1, b = -1;
  bool Empty() const { return r < 0; }
};

// The box of the pixels inside the frame that differ from Bkg.
Box Ink(TRotLab* lab, TColor Bkg) {
  lab->Repaint();
  Box k;
  const QImage& img = lab->BackingImage();
  for (int y = 3; y < img.height() - 3; ++y)
    for (int x = 3; x < img.width() - 3; ++x)
      if (FromQRgb(img.pixel(x, y)) != Bkg) {
        k.l = std::min(k.l, x);
        k.t = std::min(k.t, y);
        k.r = std::max(k.r, x);
        k.b = std::max(k.b, y);
      }
  return k;
}

struct RotLabTest : FormFixture {
  TRotLab* Make() {
    auto* lab = Add<TRotLab>(10, 10, 200, 200);
    lab->SetColor(clWhite);
    lab->SetTransparent(false);
    lab->SetCaption("HHH");
    lab->Font()->SetColor(clBlack);
    lab->Font()->SetSize(20);
    lab->SetAntiAlias(false);
    lab->Font()->SetQuality(TFontQuality::fqNonAntialiased);
    // Created at its final size, the label centres its anchor only when asked or resized.
    EXPECT_EQ(lab->PosX(), 10);
    lab->AdjustAutoCenter();
    return lab;
  }
};

}  // namespace

TEST_F(RotLabTest, DefaultsAndTheCentredAnchor) {
  auto* lab = new TRotLab(form);
  EXPECT_EQ(lab->Width(), 200);
  EXPECT_EQ(lab->Height(), 200);
  EXPECT_EQ(lab->TextAngle(), 0);
  EXPECT_TRUE(lab->AutoCenter());
  EXPECT_TRUE(lab->AntiAlias());
  EXPECT_TRUE(lab->Transparent());
  EXPECT_EQ(lab->Color(), clBtnFace);
  EXPECT_EQ(lab->Alignment(), TAlignment::taCenter);
  EXPECT_EQ(lab->FrameStyle(), TFrameStyle::fsLowered);
  EXPECT_EQ(lab->Font()->Name(), "Arial");
  EXPECT_EQ(lab->Font()->Size(), 11);
  EXPECT_EQ(lab->PosX(), 10);
  lab->SetParent(form);
  lab->SetBounds(0, 0, 120, 80);
  EXPECT_EQ(lab->PosX(), 60);
  EXPECT_EQ(lab->PosY(), 40);
  // With AutoCenter a new anchor is refused and the centre kept.
  lab->SetPosX(5);
  lab->SetPosY(7);
  EXPECT_EQ(lab->PosX(), 60);
  EXPECT_EQ(lab->PosY(), 40);
  lab->SetAutoCenter(false);
  lab->SetPosX(5);
  EXPECT_EQ(lab->PosX(), 5);
  // Assign copies the placement and the look.
  auto* other = new TRotLab(form);
  other->SetTextAngle(45);
  other->SetFrameStyle(TFrameStyle::fsNone);
  other->SetAntiAlias(false);
  lab->Assign(other);
  EXPECT_EQ(lab->TextAngle(), 45);
  EXPECT_EQ(lab->FrameStyle(), TFrameStyle::fsNone);
  EXPECT_FALSE(lab->AntiAlias());
  EXPECT_TRUE(lab->AutoCenter());
}

TEST_F(RotLabTest, CentredTextSitsOnTheAnchorAndHalfATurnMirrorsIt) {
  auto* lab = Make();
  ASSERT_EQ(lab->PosX(), 100);
  TCanvas* c = lab->Canvas();
  c->SetFont(lab->Font());
  const int w = c->TextWidth("HHH") / 2, h = c->TextHeight("HHH") / 2;
  Box k = Ink(lab, clWhite);
  ASSERT_FALSE(k.Empty());
  // The symmetric glyphs are centred on the anchor within a pixel, inside the text cell.
  EXPECT_LE(std::abs(k.l + k.r - 200), 2) << k.l << " " << k.r;
  EXPECT_GE(k.l, 100 - w);
  EXPECT_LE(k.r, 100 + w);
  EXPECT_GE(k.t, 100 - h);
  EXPECT_LE(k.b, 100 + h);
  lab->SetTextAngle(180);
  Box m = Ink(lab, clWhite);
  ASSERT_FALSE(m.Empty());
  EXPECT_LE(std::abs(m.l - (200 - k.r)), 1);
  EXPECT_LE(std::abs(m.r - (200 - k.l)), 1);
  EXPECT_LE(std::abs(m.t - (200 - k.b)), 1);
  EXPECT_LE(std::abs(m.b - (200 - k.t)), 1);
}

TEST_F(RotLabTest, QuarterTurnLeftJustifiedRunsUpFromTheAnchor) {
  auto* lab = Make();
  lab->SetAlignment(TAlignment::taLeftJustify);
  lab->SetTextAngle(90);
  TCanvas* c = lab->Canvas();
  c->SetFont(lab->Font());
  const int w2 = c->TextWidth("HHH"), h = c->TextHeight("HHH") / 2;
  Box k = Ink(lab, clWhite);
  ASSERT_FALSE(k.Empty());
  EXPECT_LE(k.b, 100);
  EXPECT_GE(k.t, 100 - w2);
  EXPECT_GT(k.b - k.t, w2 / 2);
  EXPECT_GE(k.l, 100 - h);
  EXPECT_LE(k.r, 100 + h);
  // Right-justified the text ends at the anchor: it lies below it.
  lab->SetAlignment(TAlignment::taRightJustify);
  Box r = Ink(lab, clWhite);
  EXPECT_GE(r.t, 100);
  EXPECT_LE(r.b, 100 + w2);
}

TEST_F(RotLabTest, DisabledTextIsEngravedAndTheFrameIsDrawn) {
  auto* lab = Make();
  lab->SetColor(clYellow);  // the light copy is white
  lab->SetEnabled(false);
  lab->Repaint();
  const TColor shadow = ColorToRGB(clBtnShadow), light = ColorToRGB(clBtnHighlight);
  // Boxes of the pixels in exactly the shadow and the light colour (edges may be smoothed).
  Box sb, lb;
  const QImage& img = lab->BackingImage();
  for (int y = 3; y < 196; ++y)
    for (int x = 3; x < 196; ++x) {
      const TColor p = FromQRgb(img.pixel(x, y));
      Box* b = p == shadow ? &sb : p == light ? &lb : nullptr;
      if (!b) continue;
      b->l = std::min(b->l, x);
      b->t = std::min(b->t, y);
      b->r = std::max(b->r, x);
      b->b = std::max(b->b, y);
    }
  ASSERT_FALSE(sb.Empty());
  ASSERT_FALSE(lb.Empty());
  // The light copy lies one pixel right of and below the shadow, which covers the rest.
  EXPECT_EQ(lb.r, sb.r + 1);
  EXPECT_EQ(lb.b, sb.b + 1);
  EXPECT_GE(lb.l, sb.l);
  EXPECT_GE(lb.t, sb.t);
  EXPECT_LE(std::abs(sb.l + sb.r - 200), 2);
  lab->SetFrameStyle(TFrameStyle::fsSimple);
  lab->Repaint();
  EXPECT_EQ(calsel::Pixel(lab, 0, 100), TColor(0x000000));
  EXPECT_EQ(calsel::Pixel(lab, 199, 100), TColor(0x000000));
}
