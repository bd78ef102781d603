/*
 * Paints a rectangle as a run of solid colour bands between two colours, with optional grid lines
 * at the band borders and an optional frame. Each setter stores its value and invalidates the
 * control. The next Paint draws the whole face into an off-screen bitmap through DrawGradient and
 * copies that bitmap to the control. The first and last colours are kept twice: once as the pair
 * being drawn, and once as an unflipped pair, so SetColorFlipped can swap them back and forth
 * without losing either.
 */
#include "gui/QYR_gradfl.h"

#include <algorithm>

#include "platform/SysUtils.h"

namespace qyr {

// Starts at 121 by 121 pixels and keeps the position the base constructor gave.
TGradFill::TGradFill(TComponent* AOwner) : TGraphicControl(AOwner) { SetBounds(Left(), Top(), 121, 121); }

void TGradFill::SetNrColors(int32_t Value) {
  // Out-of-range counts are clamped rather than refused: 0 becomes 1 and 300 becomes 255.
  FNrColors = std::clamp(Value, 1, 255);
  Invalidate();
}

void TGradFill::SeTGradType(TGradType Value) {
  if (Value == FGradType) return;
  FGradType = Value;
  Invalidate();
}

void TGradFill::SetColorFirst(TColor Value) {
  FColorFirst = Value;
  // While flipped, the drawn first colour is the stored last one, so the edit goes to that slot;
  // unflipping later moves the colour to the end.
  if (FColorsFlipped) FColLastOrg = Value;
  else FColFirstOrg = Value;
  Invalidate();
}

void TGradFill::SetColorLast(TColor Value) {
  FColorLast = Value;
  if (FColorsFlipped) FColFirstOrg = Value;
  else FColLastOrg = Value;
  Invalidate();
}

void TGradFill::SetColorFlipped(bool Value) {
  FColorsFlipped = Value;
  // The drawn pair is rebuilt from the stored pair every time, so setting the same flag twice does
  // not swap the colours twice.
  FColorFirst = Value ? FColLastOrg : FColFirstOrg;
  FColorLast = Value ? FColFirstOrg : FColLastOrg;
  Invalidate();
}

void TGradFill::SetFrameStyle(TFrameStyle Value) {
  FFrameStyle = Value;
  Invalidate();
}

void TGradFill::SetGridMode(TGridMode Value) {
  FGridMode = Value;
  Invalidate();
}

void TGradFill::SetGridColor(TColor Value) {
  FGridColor = Value;
  Invalidate();
}

void TGradFill::DrawGradient(TBitmap& bmp) const {
  const int32_t w = bmp.Width(), h = bmp.Height();
  TCanvas* c = bmp.Canvas();
  const TColor first = ColorToRGB(FColorFirst), last = ColorToRGB(FColorLast);
  const int32_t r1 = GetRValue(first), g1 = GetGValue(first), b1 = GetBValue(first);
  // The channel differences may be negative; for example, red going from 255 to 0 gives dr = -255.
  const int32_t dr = GetRValue(last) - r1, dg = GetGValue(last) - g1, db = GetBValue(last) - b1;
  const int32_t n = FNrColors;
  const bool horiz = FGradType == TGradType::gtHoriz || FGradType == TGradType::gtMidBandHoriz;
  const bool midBand = FGradType == TGradType::gtMidBandHoriz || FGradType == TGradType::gtMidBandVert;
  const int32_t half = n / 2;
  c->Brush()->SetStyle(TBrushStyle::bsSolid);
  for (int32_t i = 0; i < n; ++i) {
    // Band edges come from MulDiv, so the end of band i is exactly the start of band i+1, and the
    // last band ends at h itself (MulDiv(n, h, n) = h).
    const TRect r = horiz ? TRect(0, MulDiv(i, h, n), w, MulDiv(i + 1, h, n))
                          : TRect(MulDiv(i, w, n), 0, MulDiv(i + 1, w, n), h);
    // The fraction of the way to the last colour as (num, den); a single band (plain or
    // mid-band) keeps the first colour.
    int32_t num = 0, den = 0;
    if (!midBand) {
      // In a plain gradient, band i is i/n of the way to the last colour, so n = 4 gives 0, 1/4,
      // 1/2 and 3/4, and the last band stops one step short of the last colour.
      if (n >= 2) num = i, den = n;
    } else if (half > 0) {
      // In the mid-band types, n = 5 with half = 2 gives the fractions 0/2, 1/2, 2/2, 1/2, 0/2,
      // while n = 4 gives 0/2, 1/2, 2/2, 0/2.
      num = i <= half ? i : n - i - 1;
      den = half;
    }
    auto channel = [&](int32_t base, int32_t d) {
      // A zero den (a single band) keeps the base channel, and the mask keeps the result within a
      // byte.
      return static_cast<uint8_t>((den > 0 ? base + MulDiv(num, d, den) : base) & 0xFF);
    };
    c->Brush()->SetColor(RGB(channel(r1, dr), channel(g1, dg), channel(b1, db)));
    c->FillRect(r);
  }
  if (FGridMode != TGridMode::gmNone) {
    c->Pen()->SetColor(FGridColor);
    c->Pen()->SetStyle(TPenStyle::psSolid);
    c->Pen()->SetWidth(1);
    c->Pen()->SetMode(TPenMode::pmCopy);
    // Lines go at the n-1 inner borders, computed like the band edges, whatever direction the
    // bands run.
    for (int32_t i = 1; i < n; ++i) {
      if (FGridMode == TGridMode::gmHoriz || FGridMode == TGridMode::gmBoth) {
        const int32_t y = MulDiv(i, h, n);
        c->MoveTo(0, y);
        c->LineTo(w, y);
      }
      if (FGridMode == TGridMode::gmVert || FGridMode == TGridMode::gmBoth) {
        const int32_t x = MulDiv(i, w, n);
        c->MoveTo(x, 0);
        c->LineTo(x, h);
      }
    }
  }
  // The frame is drawn last, on the outermost pixels and over both the bands and the grid.
  DrawFrame(c, FFrameStyle, 0, 0, w - 1, h - 1, TColor(0xFFFFFF), TColor(0xC0C0C0), TColor(0x808080), clBlack,
            clBlack);
}

void TGradFill::Paint() {
  // The face is built in a bitmap of the control's size and copied in one step, then OnPaint runs.
  TBitmap bmp(Width(), Height());
  DrawGradient(bmp);
  Canvas()->Draw(0, 0, &bmp);
  (void)RaiseEvent(this, OnPaint, this);
}

}  // namespace qyr
