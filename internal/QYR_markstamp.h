// Data-point marks written straight into a picture: for the controls that draw many marks
// (the chart, the rotating point display).  Defined and exported by the base package.
#pragma once

#include <cstdint>

#include "platform/Export.h"
#include "platform/Graphics.h"

namespace qyr::detail {

struct TMarkStampTable;

// Draws marks on a canvas as DrawMarkOnCanvas does, giving the same pixels.  On a canvas
// that draws on a 32-bit picture, unmapped, unclipped and not the printer's, at a pixel
// ratio of k/8 up to 8 (1, 1.25, 1.5, 2, 3 and the like), a drawn mark (code below
// MarkCount) with a solid one-pixel pen copying its colour and a solid or clear brush is
// written from its stamp (TCanvasStamp): the pixels DrawMarkOnCanvas gives it, recorded
// once per code, brush style, ratio and position within a pixel, in the pen's and the
// brush's colours whatever they are.  (At a fractional ratio, where DrawMarkOnCanvas itself
// decides a pixel of an outline through the pixel's middle after the mark's place, the
// stamp has it as at one place.)  A mark beside one edge of the picture at a fractional
// ratio takes a stamp that holds its coordinate across that edge; one near two edges is
// drawn by DrawMarkOnCanvas, as is every other mark.  The canvas is left with the pen
// position and brush DrawMarkOnCanvas leaves.
class QYR_API TMarkStamper {
 public:
  explicit TMarkStamper(TCanvas* Canvas);
  // True when the mark was written from its stamp.
  bool Draw(uint8_t Code, int32_t X, int32_t Y);

 private:
  TCanvas* FCanvas;
  TMarkStampTable* FTable = nullptr;  // the stamps of the canvas's pixel ratio
};

}  // namespace qyr::detail
