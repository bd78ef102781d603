// The mouse gestures the chart and the map control share: a drag with the left button
// that takes its anchor on the first move and follows the mouse on the later ones
// (panning, zoom drags), and a band drawn with the XOR pen from its anchor to the mouse
// (rubber line, zoom window, selection rectangle), which one more drawing of the same
// figure takes off the picture again.
#pragma once

#include <algorithm>
#include <cstdint>

#include "platform/Controls.h"
#include "platform/Graphics.h"

namespace qyr::detail {

// What a mouse move is to a drag with the left button.
enum class TDragMove {
  dmNone,    // the button is up: no drag (one under way has ended)
  dmAnchor,  // the first move with the button down: the drag takes its anchor here
  dmStep,    // a later move: the drag follows the mouse from its anchor
};

// Dragging tells whether the drag has its anchor; the control keeps it between moves.
inline TDragMove TrackDrag(bool& Dragging, TShiftState Shift) {
  if (!Shift.Contains(TShiftStateItem::ssLeft)) {
    Dragging = false;
    return TDragMove::dmNone;
  }
  if (!Dragging) {
    Dragging = true;
    return TDragMove::dmAnchor;
  }
  return TDragMove::dmStep;
}

// V held inside Lo..Hi; Lo when Hi is below it (a control smaller than its margins).
inline int32_t ClampToSpan(int32_t V, int32_t Lo, int32_t Hi) { return std::clamp(V, Lo, std::max(Lo, Hi)); }

// Draws Figure(C) with the XOR pen (white, one pixel, solid or dotted, no fill), so that
// drawing it twice leaves the picture as it was; the canvas then copies again, with a
// solid pen and brush.  Putting the picture on the screen is the caller's.
template <class F>
void DrawXorFigure(TCanvas* C, bool Dotted, F&& Figure) {
  C->Pen()->SetMode(TPenMode::pmXor);
  C->Pen()->SetColor(clWhite);
  C->Pen()->SetWidth(1);
  C->Pen()->SetStyle(Dotted ? TPenStyle::psDot : TPenStyle::psSolid);
  C->Brush()->SetStyle(TBrushStyle::bsClear);
  Figure(C);
  C->Pen()->SetMode(TPenMode::pmCopy);
  C->Pen()->SetStyle(TPenStyle::psSolid);
  C->Brush()->SetStyle(TBrushStyle::bsSolid);
}

// Moves the free end of a band from (EndX, EndY) to (X, Y): Figure(anchor x, y, end x, y)
// draws the band with the XOR pen, once to take off the figure drawn last (unless Shown
// is false: none is on the picture), once to the new end, which is kept for the next move.
template <class F>
void MoveBandEnd(int32_t AnchorX, int32_t AnchorY, int32_t& EndX, int32_t& EndY, int32_t X, int32_t Y, F&& Figure,
                 bool Shown = true) {
  if (Shown) Figure(AnchorX, AnchorY, EndX, EndY);
  Figure(AnchorX, AnchorY, X, Y);
  EndX = X;
  EndY = Y;
}

}  // namespace qyr::detail
