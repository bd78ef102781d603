// Text labels as the chart, its mouse and the contour plot place them, and as the chart and
// the contour plot measure and draw them.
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

// A text label's coordinates: those of an axis it is attached to along come from the data
// (DataX, DataY), the others stay.
template <class T>
void AttachedCoords(TTxtLblAttachMode Mode, T& X, T& Y, T DataX, T DataY) {
  if (Mode == TTxtLblAttachMode::tlamXOnly || Mode == TTxtLblAttachMode::tlamBoth) X = DataX;
  if (Mode == TTxtLblAttachMode::tlamYOnly || Mode == TTxtLblAttachMode::tlamBoth) Y = DataY;
}

// Where a label is anchored in control pixels: its position rounded, with the coordinates
// it is attached to taken from its position as data of the given layer.
void LabelAnchor(const TCustomVexa& Chart, const TTextLabel* Lbl, int32_t Layer, int32_t& X, int32_t& Y);

// Gives the canvas the label's font, pen and brush and measures its caption.
TLabelText PrepareTextLabel(TCanvas* C, const TTextLabel* Lbl);

// Draws the label's frame as its mode asks, and its lines, each placed by the label's
// alignment: (X, Y) is the left end of the baseline box under the last line.
void DrawTextLabelBody(TCanvas* C, const TTextLabel* Lbl, const TLabelText& T, int32_t X, int32_t Y);

}  // namespace qyr::detail
