/*
 * A label that draws its caption rotated by TextAngle around an anchor point in client pixels.
 * Each setter stores a value only when it changes and then calls RepaintLabel, which calls
 * Invalidate when the label is transparent and Repaint otherwise. The resize handler set in the
 * constructor moves the anchor to the centre while AutoCenter is on. DoDrawText turns the anchor
 * into the text's start point, and Paint draws the frame after the base paint.
 */
#include "gui/QYR_RotLab.h"

#include <cmath>
#include <numbers>

#include "platform/SysUtils.h"

namespace qyr {

TRotLab::TRotLab(TComponent* AOwner) : TCustomLabel(AOwner) {
  SetAutoSize(false);
  Font()->SetName("Arial");
  Font()->SetSize(11);
  SetBounds(Left(), Top(), 200, 200);
  // Only this handler re-centres the anchor after a size change.
  OnResize = [this](TObject* Sender) { ProcessResize(Sender); };
}

void TRotLab::AssignTo(TPersistent* Dest) const {
  if (auto* d = dynamic_cast<TRotLab*>(Dest)) {
    d->Assign(this);
    return;
  }
  TCustomLabel::AssignTo(Dest);
}

void TRotLab::Assign(const TPersistent* Source) {
  if (auto* s = dynamic_cast<const TRotLab*>(Source)) {
    FAutoCenter = s->FAutoCenter;
    FFrameStyle = s->FFrameStyle;
    FTextAngle = s->FTextAngle;
    FTextPosX = s->FTextPosX;
    FTextPosY = s->FTextPosY;
    FAntiAlias = s->FAntiAlias;
    Invalidate();
    return;
  }
  TCustomLabel::Assign(Source);
}

void TRotLab::RepaintLabel() {
  if (FTransparent)
    Invalidate();
  else
    Repaint();
}

void TRotLab::AdjustAutoCenter() {
  FTextPosX = Width() / 2;
  FTextPosY = Height() / 2;
}

void TRotLab::ProcessResize(TObject*) {
  // A label in a parent control or in a Qt container centres.
  if ((Parent() || InQtContainer()) && FAutoCenter) {
    AdjustAutoCenter();
    RepaintLabel();
  }
}

void TRotLab::SetAutoCenter(bool Value) {
  if (Value == FAutoCenter) return;
  FAutoCenter = Value;
  if (Value) AdjustAutoCenter();
  RepaintLabel();
}

void TRotLab::SetTextPosX(int32_t Value) {
  if (Value == FTextPosX) return;
  // With AutoCenter on, Value is dropped and the anchor is re-centred instead.
  if (FAutoCenter)
    AdjustAutoCenter();
  else
    FTextPosX = Value;
  RepaintLabel();
}

void TRotLab::SetTextPosY(int32_t Value) {
  if (Value == FTextPosY) return;
  if (FAutoCenter)
    AdjustAutoCenter();
  else
    FTextPosY = Value;
  RepaintLabel();
}

void TRotLab::SetTextAngle(int32_t Value) {
  if (Value == FTextAngle) return;
  FTextAngle = Value;
  RepaintLabel();
}

void TRotLab::SetFrameStyle(TFrameStyle Value) {
  if (Value == FFrameStyle) return;
  FFrameStyle = Value;
  RepaintLabel();
}

void TRotLab::SetAntiAlias(bool Value) {
  if (Value == FAntiAlias) return;
  FAntiAlias = Value;
  RepaintLabel();
}

void TRotLab::SetAlignment(TAlignment Value) {
  if (Value == FAlignment) return;
  FAlignment = Value;
  RepaintLabel();
}

void TRotLab::SetTransparent(bool Value) {
  if (Value == FTransparent) return;
  FTransparent = Value;
  TCustomLabel::SetTransparent(Value);
  RepaintLabel();
}

void TRotLab::SetColor(TColor Value) {
  if (Value == FBgColor) return;
  FBgColor = Value;
  TCustomLabel::SetColor(FBgColor);
  RepaintLabel();
}

void TRotLab::DoDrawText(TRect&, uint32_t Flags) {
  // A DT_CALCRECT call only measures, so nothing is drawn and Rect stays as passed.
  if (Flags & DT_CALCRECT) return;
  TCanvas* c = Canvas();
  c->SetFont(Font());
  // Orientation is given in tenths of a degree, so 45 becomes 450.
  c->Font()->SetOrientation(FTextAngle * 10);
  c->Font()->SetQuality(FAntiAlias ? TFontQuality::fqAntialiased : TFontQuality::fqDefault);
  c->Brush()->SetStyle(TBrushStyle::bsClear);
  const std::string text = Caption();
  const int32_t w = c->TextWidth(text) / 2;
  const int32_t h = c->TextHeight(text) / 2;
  // Example for the centre case: angle 90, half width 20, half height 5 gives sa 1 and ca 0. Then
  // x moves left by 5 and y moves down by 20, which places the start of the upward-running text
  // below the anchor.
  const double a = FTextAngle / 180.0 * std::numbers::pi;
  const double sa = std::sin(a), ca = std::cos(a);
  int32_t x = FTextPosX, y = FTextPosY;
  switch (FAlignment) {
    case TAlignment::taLeftJustify:
      x -= Round32(h * sa);
      y -= Round32(h * ca);
      break;
    case TAlignment::taRightJustify:
      x -= Round32(2 * w * ca + h * sa);
      y += Round32(2 * w * sa - h * ca);
      break;
    case TAlignment::taCenter:
      x -= Round32(w * ca + h * sa);
      y += Round32(w * sa - h * ca);
      break;
  }
  if (Enabled()) {
    c->TextOut(x, y, text);
  } else {
    // A disabled caption is drawn twice: a highlight copy one pixel down and right, then a shadow
    // copy on top of it.
    c->Font()->SetColor(clBtnHighlight);
    c->TextOut(x + 1, y + 1, text);
    c->Font()->SetColor(clBtnShadow);
    c->TextOut(x, y, text);
  }
}

void TRotLab::Paint() {
  if (!Visible()) return;
  TCustomLabel::Paint();
  // The frame is drawn after the caption, so it covers the caption where they meet.
  DrawFrame(Canvas(), FFrameStyle, 0, 0, Width() - 1, Height() - 1, TColor(0xFFFFFF), TColor(0xC0C0C0),
            TColor(0x808080), TColor(0x000000), TColor(0x000000));
}

}  // namespace qyr
