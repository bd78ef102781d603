// Data-point marks written straight into a picture: for the controls that draw many marks
// (the chart, the rotating point display).  Defined and exported by the base package.
#pragma once

#include <cstdint>

#include "platform/Export.h"
#include "platform/Graphics.h"

class QImage;

namespace qyr::detail {

struct TMarkStampTable;

// Draws marks on a canvas as DrawMarkOnCanvas does, giving the same pixels.  On a canvas
// that draws on a 32-bit picture, unmapped, unclipped and not the printer's, at a pixel
// ratio of k/8 (1, 1.25, 1.5, 2, 3 and the like), a drawn mark (code below MarkCount) with a
// solid one-pixel pen copying its colour and a solid or clear brush is written from its
// stamp: the pixels DrawMarkOnCanvas gives it, found once per code, brush style, ratio and
// position within a pixel by drawing it on a small picture, and checked against a second
// drawing elsewhere.  (At a fractional ratio, where DrawMarkOnCanvas itself decides a pixel
// of an outline through the pixel's middle after the mark's place, the stamp has it as at
// one place.)  Every other mark is drawn by DrawMarkOnCanvas.  The canvas is left with the
// pen position and brush DrawMarkOnCanvas leaves.
class QYR_API TMarkStamper {
 public:
  explicit TMarkStamper(TCanvas* Canvas);
  // True when the mark was written from its stamp.
  bool Draw(uint8_t Code, int32_t X, int32_t Y);

 private:
  TCanvas* FCanvas;
  QImage* FImage = nullptr;           // the picture, where stamps may be written
  TMarkStampTable* FTable = nullptr;  // the stamps of its pixel ratio
};

}  // namespace qyr::detail
