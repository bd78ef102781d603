// Text labels as the chart and the contour plot draw them: both place a label their own
// way, then measure and draw it alike.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "chart/QYR_vexa.h"

namespace qyr::detail {

// A label's caption cut into lines, the widest line's width and the height of a line.
struct TLabelText {
  std::vector<std::string> Lines;
  int32_t Width = 0;
  int32_t LineHeight = 0;
};

// Gives the canvas the label's font, pen and brush and measures its caption.
TLabelText PrepareTextLabel(TCanvas* C, const TTextLabel* Lbl);

// Draws the label's frame as its mode asks, and its lines, each placed by the label's
// alignment: (X, Y) is the left end of the baseline box under the last line.
void DrawTextLabelBody(TCanvas* C, const TTextLabel* Lbl, const TLabelText& T, int32_t X, int32_t Y);

}  // namespace qyr::detail
