// The 16 x 16 glyphs of the demonstration programs' buttons, drawn by code.  The
// bottom-left pixel is the background, which the buttons show as transparent.
#pragma once

#include <cstdint>
#include <memory>

namespace qyr {
class TBitmap;
}

namespace qyr::demos {

enum class TGlyphKind { gkExit, gkPrint, gkReset, gkRotate, gkOpen, gkSave, gkRun, gkOK, gkCancel };

constexpr int kGlyphSize = 16;
// The background colour of every glyph (olive, used in none of the pictures).
constexpr int32_t kGlyphBackground = 0x008080;

std::unique_ptr<TBitmap> MakeGlyph(TGlyphKind Kind);

}  // namespace qyr::demos
