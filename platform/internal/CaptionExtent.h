// The room a control's caption needs, shared by the controls that show one.
#pragma once

#include <algorithm>
#include <string>

#include "platform/Controls.h"
#include "platform/Graphics.h"
#include "platform/StdCtrls.h"

namespace qyr::detail {

// The extent of a one-line caption (its accelerator mark left out) in a control's font.
inline TSize CaptionExtent(const TControl* C, const std::string& Caption) {
  if (Caption.empty()) return TSize{0, 0};
  TBitmap probe(1, 1);
  probe.Canvas()->SetFont(C->Font());
  TRect r(0, 0, 0, 0);
  DrawTextOnCanvas(probe.Canvas(), Caption, r, DT_CALCRECT | DT_SINGLELINE);
  return TSize{r.Width(), r.Height()};
}

// A button's caption beside or above its glyph (GlyphWidth 0: none), with PadX and PadY
// around them for the bevels and the focus frame.
inline TSize GlyphButtonMinSize(TSize Text, int32_t GlyphWidth, int32_t GlyphHeight, bool Horizontal,
                                int32_t Spacing, int32_t PadX, int32_t PadY) {
  if (Text.cx == 0 && GlyphWidth == 0) return Text;
  const int32_t gap = GlyphWidth > 0 && Text.cx > 0 ? Spacing : 0;
  if (Horizontal) return TSize{GlyphWidth + gap + Text.cx + PadX, std::max(GlyphHeight, Text.cy) + PadY};
  return TSize{std::max(GlyphWidth, Text.cx) + PadX, GlyphHeight + gap + Text.cy + PadY};
}

}  // namespace qyr::detail
