/*
 * Draws a palette as a colour bar over a value interval, with a TScale axis beside it, a caption,
 * a frame and an optional cross-hair line. Each picture is built in an off-screen bitmap in a
 * fixed order: the bar, then the embedded scale (which paints straight onto that bitmap's canvas),
 * then the caption, OnDataRendered, the cross-hair and the frame, and finally one copy to the
 * control's canvas. Setters store a value and repaint. The margin setters also pass the matching
 * margins on to the scale, so the scale's value-to-pixel mapping lines up with the bar's pixels.
 * Several steps fire events that may free the control, so TAlive guards end the call once it is
 * gone.
 */
#include "chart/QYR_ColorScale.h"

#include <algorithm>
#include <cmath>

#include "base/QYR_guards.h"

namespace qyr {

TColorScale::TColorScale(TComponent* AOwner)
    : TCustomControl(AOwner), FCrossHair(std::make_unique<TCrossHair>()), FBitmap(std::make_unique<TBitmap>()) {
  FColorArray = new TColorArray(this);
  // The scale watches its colour array and cross-hair apart from their OnChange, which the
  // program may assign.
  FColorArray->ChangeWatchers.Watch(this, [this](TObject* s) { SubObjectChanged(s); });
  FCrossHair->SetCrossHPosX(0);
  FCrossHair->SetCrossHPosY(0);
  FCrossHair->SetCrossHColor(clRed);
  FCrossHair->SetCrossHMode(TCrossHMode::chBoth);
  FCrossHair->SetCrossHLineType(TPenStyle::psDot);
  FCrossHair->SetCrossHLineWid(1);
  FCrossHair->ChangeWatchers.Watch(this, [this](TObject* s) { SubObjectChanged(s); });
  // The base SetBounds is called because the scale does not exist yet; the override would only
  // reach ArrangeScale, which returns while FScale is null.
  TCustomControl::SetBounds(0, 0, 300, 75);
  // The scale never paints on its own account; as an embedded, transparent control it draws on the
  // bitmap canvas at the origin, so Paint can lay the axis over the bar. sctXT and the range
  // -10..10 match the horizontal default and the FScaleRangeLow/High defaults.
  FScale = new TScale(this);
  FScale->SetSuppressPaint(true);
  FScale->SetEmbedded(true);
  FScale->SetTargetCanvas(FBitmap->Canvas(), 0, 0);
  FScale->SetName("ColorScale");
  FScale->SetBounds(0, 0, 300, 75);
  FScale->SetFrameStyle(TFrameStyle::fsNone);
  FScale->SetTransparent(true);
  FScale->SetScaleType(TScaleType::sctXT);
  FScale->SetRangeLow(-10);
  FScale->SetRangeHigh(10);
}

TColorScale::~TColorScale() {
  // The scale draws into the bitmap: it goes first.
  delete FScale;
  FScale = nullptr;
}

void TColorScale::SubObjectChanged(TObject*) { PaintNow(); }

void TColorScale::PaintNow() { Repaint(); }

// Sizes the scale to the whole control and sets only the scale margins that follow from the
// orientation. Vertical: the axis starts where the bar's right margin begins, e.g. width 300 and
// FMarginRight 16 give a scale left margin of 284, while the top and bottom margins match the
// bar's so values hit the same rows. Horizontal: the axis lies below the bar, e.g. height 75 and
// FMarginBottom 22 give a scale top margin of 53, while left and right match the bar's columns.
void TColorScale::ArrangeScale() {
  if (!FScale) return;
  // The scale's own OnCanResize and OnResize may free this colour scale, and the scale with it.
  const TAlive alive(this);
  if (Vertical()) {
    FScale->SetScaleType(TScaleType::sctYL);
    FScale->SetBounds(FScale->Left(), FScale->Top(), Width(), Height());
    if (alive.Gone()) return;
    FScale->SetMarginLeft(Width() - FMarginRight);
    FScale->SetMarginTop(FMarginTop);
    FScale->SetMarginBottom(FMarginBottom);
  } else {
    FScale->SetScaleType(TScaleType::sctXT);
    FScale->SetBounds(0, FScale->Top(), Width(), Height());
    if (alive.Gone()) return;
    FScale->SetMarginTop(Height() - FMarginBottom);
    FScale->SetMarginLeft(FMarginLeft);
    FScale->SetMarginRight(FMarginRight);
  }
}

// After the base class moves or resizes the control, the scale is refitted to the new size.
void TColorScale::SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) {
  const TAlive alive(this);
  TCustomControl::SetBounds(ALeft, ATop, AWidth, AHeight);
  if (alive.Gone()) return;  // OnCanResize or OnResize freed the colour scale
  ArrangeScale();
}

// Setter body for plain properties: an unchanged value returns at once, otherwise it is stored and
// the control repainted. The macro supplies its own final semicolon.
#define QYR_STORE_PAINT(field, value) \
  if ((value) == field) return;       \
  field = (value);                    \
  PaintNow();

void TColorScale::SetCaption(const std::string& Value) { QYR_STORE_PAINT(FCaption, Value) }
void TColorScale::SetCaptionStyle(TFontStyles Value) { QYR_STORE_PAINT(FCaptionStyle, Value) }
void TColorScale::SetCaptionColor(TColor Value) { QYR_STORE_PAINT(FCaptionColor, Value) }
void TColorScale::SetCaptionPosX(int32_t Value) { QYR_STORE_PAINT(FCaptionPosX, Value) }
void TColorScale::SetCaptionPosY(int32_t Value) { QYR_STORE_PAINT(FCaptionPosY, Value) }
void TColorScale::SetCaptionSize(int32_t Value) { QYR_STORE_PAINT(FCaptionSize, Value) }
void TColorScale::SetFrameStyle(TFrameStyle Value) { QYR_STORE_PAINT(FFrameStyle, Value) }
void TColorScale::SetFramedColorScale(bool Value) { QYR_STORE_PAINT(FFramedColorScale, Value) }
void TColorScale::SetExtendColors(bool Value) { QYR_STORE_PAINT(FExtendColors, Value) }
void TColorScale::SetColorSclBkgd(TColor Value) { QYR_STORE_PAINT(FColorSclBkgd, Value) }
void TColorScale::SetColorOfScale(TColor Value) { QYR_STORE_PAINT(FColorOfScale, Value) }
#undef QYR_STORE_PAINT

// csSystem takes the system's button colours for the frame; every other scheme uses the fixed grey
// 0x808080 and white. The dark frame colour is left as it is.
void TColorScale::SetColorScheme(TColorScheme Value) {
  if (Value == FColorScheme) return;
  FColorScheme = Value;
  if (Value == TColorScheme::csSystem) {
    FColorFrameShadow = clBtnShadow;
    FColorFrameHighlight = clBtnHighlight;
  } else {
    FColorFrameShadow = 0x808080;
    FColorFrameHighlight = 0xFFFFFF;
  }
  PaintNow();
}

// Assign copies the settings into the cross-hair this control owns; the pointer Value itself is
// not stored.
void TColorScale::SetCrossHair(const TCrossHair* Value) {
  FCrossHair->Assign(Value);
  PaintNow();
}

// Non-finite values are ignored. The cached low end is read back from the scale after the scale
// has applied the value, rather than copied from Value.
void TColorScale::SetScaleRangeLow(double Value) {
  if (!std::isfinite(Value)) return;
  FScale->SetRangeLow(Value);
  FScaleRangeLow = FScale->RangeLow();
  PaintNow();
}

void TColorScale::SetScaleRangeHigh(double Value) {
  if (!std::isfinite(Value)) return;
  FScale->SetRangeHigh(Value);
  FScaleRangeHigh = FScale->RangeHigh();
  PaintNow();
}

// The colour interval never inverts: a low end above the high end drags the high end along, e.g.
// low -10, high 10 and SetColorLow(15) give 15..15.
void TColorScale::SetColorLow(double Value) {
  if (!std::isfinite(Value)) return;
  FColorLow = Value;
  if (FColorLow > FColorHigh) FColorHigh = Value;
  PaintNow();
}

// Mirror of SetColorLow: SetColorHigh(-20) with low -10 gives -20..-20.
void TColorScale::SetColorHigh(double Value) {
  if (!std::isfinite(Value)) return;
  FColorHigh = Value;
  if (FColorHigh < FColorLow) FColorLow = Value;
  PaintNow();
}

// The top margin is capped so at least one row remains between the margins, e.g. height 75 and
// bottom 22 allow 52 at most. The early return compares the uncapped value. A horizontal scale's
// top margin depends only on the bottom margin, so it is not touched here.
void TColorScale::SetMarginTop(int32_t Value) {
  if (Value == FMarginTop) return;
  FMarginTop = std::min(Value, Height() - FMarginBottom - 1);
  if (Vertical()) FScale->SetMarginTop(FMarginTop);
  PaintNow();
}

// Vertical: the scale's bottom margin equals the bar's. Horizontal: the axis is moved to start
// where the bar ends, at Height() - FMarginBottom.
void TColorScale::SetMarginBottom(int32_t Value) {
  if (Value == FMarginBottom) return;
  FMarginBottom = std::min(Value, Height() - FMarginTop - 1);
  if (Vertical())
    FScale->SetMarginBottom(FMarginBottom);
  else
    FScale->SetMarginTop(Height() - FMarginBottom);
  PaintNow();
}

// Capped like SetMarginTop, using width and the right margin. A vertical scale's left margin
// depends only on the right margin, so only a horizontal scale receives this value.
void TColorScale::SetMarginLeft(int32_t Value) {
  if (Value == FMarginLeft) return;
  FMarginLeft = std::min(Value, Width() - FMarginRight - 1);
  if (!Vertical()) FScale->SetMarginLeft(FMarginLeft);
  PaintNow();
}

// Vertical: the axis starts at Width() - FMarginRight, next to the bar. Horizontal: the scale's
// right margin equals the bar's.
void TColorScale::SetMarginRight(int32_t Value) {
  if (Value == FMarginRight) return;
  FMarginRight = std::min(Value, Width() - FMarginLeft - 1);
  if (Vertical())
    FScale->SetMarginLeft(Width() - FMarginRight);
  else
    FScale->SetMarginRight(FMarginRight);
  PaintNow();
}

// The orientation is stored before ArrangeScale, which reads it through Vertical().
void TColorScale::SetOrientation(TColScaleOrientation Value) {
  if (Value == FOrientation) return;
  FOrientation = Value;
  const TAlive alive(this);
  ArrangeScale();
  if (!alive.Gone()) PaintNow();
}

// Only the frame style, the frame colours, the colour scheme and OnDataRendered are taken from
// another colour scale; the palette, ranges, margins and caption stay as they are. Any other
// source goes to the base class.
void TColorScale::Assign(const TPersistent* Source) {
  auto* s = dynamic_cast<const TColorScale*>(Source);
  if (!s) {
    TCustomControl::Assign(Source);
    return;
  }
  FFrameStyle = s->FFrameStyle;
  FColorFrameDark = s->FColorFrameDark;
  FColorFrameShadow = s->FColorFrameShadow;
  FColorFrameHighlight = s->FColorFrameHighlight;
  FColorScheme = s->FColorScheme;
  OnDataRendered = s->OnDataRendered;
  PaintNow();
}

// A colour scale as target copies through its own Assign; other targets are left to the base
// class.
void TColorScale::AssignTo(TPersistent* Dest) const {
  if (auto* d = dynamic_cast<TColorScale*>(Dest)) {
    d->Assign(this);
    return;
  }
  TCustomControl::AssignTo(Dest);
}

void TColorScale::Paint() {
  if (!Visible() && !IsDesigning()) return;
  const int32_t W = Width(), H = Height();
  if (W <= 0 || H <= 0) return;
  // The bitmap follows the control's size on every paint.
  FBitmap->SetSize(W, H);
  TCanvas* c = FBitmap->Canvas();
  {
    TCanvasBatch batch(c);
    c->Pen()->SetColor(FColorSclBkgd);
    c->Pen()->SetStyle(TPenStyle::psSolid);
    c->Pen()->SetWidth(1);
    c->Brush()->SetColor(FColorSclBkgd);
    c->Brush()->SetStyle(TBrushStyle::bsSolid);
    c->FillRect(Rect(0, 0, W, H));
    const int32_t size = FColorArray->Size();
    // Picks the palette element for pixel i: its position between the pixel of ColorLow (cpx) and
    // that of ColorHigh (dpx), scaled to the palette size, rounded and kept in 1..size. Example:
    // size 64, cpx 16, dpx 280, i 148 give 132/264*64 = 32, so element 32; i = cpx gives 0, which
    // is raised to 1. When the clamped ends b and e coincide, the middle element size/2 is used.
    // The upper bound is at least 1, so the clamp bounds never cross.
    auto colour = [&](int32_t b, int32_t e, int32_t cpx, int32_t dpx, int32_t i) {
      int32_t idx;
      if (b == e)
        idx = size / 2;
      else {
        double r = std::nearbyint(static_cast<double>(i - cpx) / (dpx - cpx) * size);
        idx = static_cast<int32_t>(std::clamp(r, 1.0, static_cast<double>(std::max(size, 1))));
      }
      return FColorArray->GetColorElem(idx);
    };
    // Both ends of the colour interval are placed through the scale's own mapping, so the bar
    // lines up with the axis ticks.
    const int32_t cpx = FScale->ValueToPixel(FColorLow), dpx = FScale->ValueToPixel(FColorHigh);
    // Horizontal: one vertical line per column, from the low end to the high end, both clamped
    // into the bar between the left and right margins.
    if (!Vertical()) {
      const int32_t b = std::clamp(cpx, FMarginLeft, W - FMarginRight - 1);
      const int32_t e = std::clamp(dpx, FMarginLeft, W - FMarginRight - 1);
      for (int32_t x = b; x <= e; ++x) {
        c->Pen()->SetColor(colour(b, e, cpx, dpx, x));
        c->MoveTo(x, FMarginTop);
        c->LineTo(x, H - FMarginBottom);
      }
      // With ExtendColors, the parts of the bar beyond the colour interval take the first palette
      // colour on the low side and the last on the high side.
      if (FExtendColors) {
        if (FMarginLeft < b) {
          c->Pen()->SetColor(FColorArray->GetColorElem(1));
          for (int32_t x = FMarginLeft; x <= b; ++x) { c->MoveTo(x, FMarginTop); c->LineTo(x, H - FMarginBottom); }
        }
        // The bar ends at its last column, inside the frame.
        if (e < W - FMarginRight) {
          c->Pen()->SetColor(FColorArray->GetColorElem(size));
          for (int32_t x = e; x < W - FMarginRight; ++x) { c->MoveTo(x, FMarginTop); c->LineTo(x, H - FMarginBottom); }
        }
      }
    } else {
      // The loop runs from row b towards smaller y until row e, so the low end's row must lie
      // below the high end's.
      const int32_t b = std::clamp(cpx, FMarginTop, H - FMarginBottom - 1);
      const int32_t e = std::clamp(dpx, FMarginTop, H - FMarginBottom - 1);
      for (int32_t y = b; y >= e; --y) {
        c->Pen()->SetColor(colour(b, e, cpx, dpx, y));
        c->MoveTo(FMarginLeft, y);
        c->LineTo(W - FMarginRight, y);
      }
      if (FExtendColors) {
        // The bar ends at its last row, inside the frame.
        if (b < H - FMarginBottom) {
          c->Pen()->SetColor(FColorArray->GetColorElem(1));
          for (int32_t y = b; y < H - FMarginBottom; ++y) { c->MoveTo(FMarginLeft, y); c->LineTo(W - FMarginRight, y); }
        }
        if (FMarginTop < e) {
          c->Pen()->SetColor(FColorArray->GetColorElem(size));
          for (int32_t y = FMarginTop; y <= e; ++y) { c->MoveTo(FMarginLeft, y); c->LineTo(W - FMarginRight, y); }
        }
      }
    }
    // The inner frame uses the axis colour and a clear brush, so the bar inside it stays visible.
    if (FFramedColorScale) {
      c->Pen()->SetColor(FColorOfScale);
      c->Brush()->SetStyle(TBrushStyle::bsClear);
      if (!Vertical())
        c->Rectangle(FMarginLeft, FMarginTop, W - FMarginRight, H - FMarginBottom + 1);
      else
        c->Rectangle(FMarginLeft, FMarginTop, W - FMarginRight + 1, H - FMarginBottom);
    }
  }
  // The scale's paint events and OnDataRendered may free the colour scale (and with it the
  // scale and the bitmap): then nothing of them is touched any more.
  const TAlive alive(this);
  // The scale takes the control's font and the axis colour, then draws its axis onto the bitmap
  // now, over the bar, despite its paint suppression.
  FScale->SetFont(Font());
  FScale->SetColorScale(FColorOfScale);
  FScale->ForcePaint();
  if (alive.Gone()) return;
  {
    TCanvasBatch batch(c);
    // The caption comes after the scale so the axis cannot cover it; it uses the control's font
    // with its own size, style and colour, and has no background box.
    if (!FCaption.empty()) {
      c->Font()->Assign(Font());
      c->Font()->SetSize(FCaptionSize);
      c->Font()->SetStyle(FCaptionStyle);
      c->Font()->SetColor(FCaptionColor);
      c->Brush()->SetStyle(TBrushStyle::bsClear);
      c->TextOut(FCaptionPosX, FCaptionPosY, FCaption);
    }
  }
  // Handlers draw on the bitmap canvas after the bar, axis and caption. When RaiseEvent returns
  // false, the paint ends here, before the cross-hair, the frame and the copy to the screen.
  if (!RaiseEvent(this, OnDataRendered, this, c)) return;
  {
    TCanvasBatch batch(c);
    // The cross-hair is one line across the bar, at PosX (horizontal) or PosY (vertical), placed
    // by the scale's mapping. It is inset by half the line width plus one pixel at its start, so
    // width 3 starts at FMarginTop + 2. Pen width and style are reset to 1 and solid afterwards.
    if (FCrossHair->Mode() != TCrossHMode::chOff) {
      const int32_t lw = FCrossHair->LineWid();
      c->Pen()->SetColor(FCrossHair->Color());
      c->Pen()->SetWidth(lw);
      c->Pen()->SetStyle(FCrossHair->LineType());
      c->Brush()->SetStyle(TBrushStyle::bsClear);
      if (!Vertical()) {
        const int32_t p = FScale->ValueToPixel(FCrossHair->PosX());
        c->MoveTo(p, FMarginTop + 1 + lw / 2);
        c->LineTo(p, H - FMarginBottom - lw / 2);
      } else {
        const int32_t p = FScale->ValueToPixel(FCrossHair->PosY());
        c->MoveTo(FMarginLeft + 1 + lw / 2, p);
        c->LineTo(W - FMarginRight - lw / 2, p);
      }
      c->Pen()->SetWidth(1);
      c->Pen()->SetStyle(TPenStyle::psSolid);
    }
    // The frame takes the colour scheme's colours.
    DrawFrame(c, FFrameStyle, 0, 0, W - 1, H - 1, FColorFrameHighlight, clSilver, FColorFrameShadow, FColorFrameDark,
              FColorFrameDark);
  }
  // The finished picture reaches the control's canvas in one draw.
  Canvas()->Draw(0, 0, FBitmap.get());
}

void TColorScale::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
  const TAlive alive(this);
  TCustomControl::MouseMove(Shift, X, Y);
  if (alive.Gone()) return;  // OnMouseMove freed the colour scale
  // Dragging needs the left button and a visible cross-hair. The first move with the button down
  // only sets FDragging; from the next move on, the cross-hair follows the pointer. Any move
  // without the button ends the drag.
  if (FMouseAction == TMouseActMode::maDragCrossH) {
    if (Shift.Contains(TShiftStateItem::ssLeft) && FCrossHair->Mode() != TCrossHMode::chOff) {
      if (FDragging) {
        // The pointer's value is clamped into the scale range, whose ends may come in either
        // order, e.g. range 10..-10 and value 12 give 10.
        double v = FScale->PixelToValue(Vertical() ? Y : X);
        const double lo = std::min(FScale->RangeLow(), FScale->RangeHigh());
        const double hi = std::max(FScale->RangeLow(), FScale->RangeHigh());
        v = std::clamp(v, lo, hi);
        {
          // SetPos runs under TChangeMute; the single PaintNow below then redraws the control.
          const TChangeMute mute(*FCrossHair);
          FCrossHair->SetPos(v, v);
        }
        PaintNow();
        // OnCrossHairMove may free the control; in that case FDragging is not touched.
        if (alive.Gone() || !RaiseEvent(this, OnCrossHairMove, this)) return;
      }
      FDragging = true;
    } else {
      FDragging = false;
    }
  }
  // Every move reports the value under the pointer along the axis, and whether the pointer lies
  // within the margins, edges included: width 300 with margins 16 counts X from 16 to 284 as
  // inside.
  const double v = FScale->PixelToValue(Vertical() ? Y : X);
  const bool in = FMarginLeft <= X && X <= Width() - FMarginRight && FMarginTop <= Y && Y <= Height() - FMarginBottom;
  (void)RaiseEvent(this, OnMouseMoveInScale, this, in, Shift, v);
}

}  // namespace qyr
