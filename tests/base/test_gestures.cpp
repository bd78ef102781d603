// The gestures the chart and the map share: a drag anchored on its first move and ended by
// a move without the button, and a band whose XOR figure follows the mouse without leaving
// a trace of the ends it passed.
#include <gtest/gtest.h>

#include <vector>

#include "internal/QYR_gestures.h"

using namespace qyr;
using qyr::detail::DrawXorFigure;
using qyr::detail::MoveBandEnd;
using qyr::detail::TDragMove;
using qyr::detail::TrackDrag;

namespace {

constexpr int kSize = 24;
constexpr TColor kBack = TColor(0x336699);

std::vector<TColor> PixelsOf(const TBitmap& b) {
  std::vector<TColor> p;
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) p.push_back(b.Canvas()->Pixels(x, y));
  return p;
}

void Paint(TBitmap& b) {
  b.SetSize(kSize, kSize);
  b.Canvas()->Brush()->SetColor(kBack);
  b.Canvas()->FillRect(Rect(0, 0, kSize, kSize));
}

void Band(TCanvas* C, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  DrawXorFigure(C, true, [&](TCanvas* c) { c->Rectangle(x1, y1, x2, y2); });
}

}  // namespace

TEST(Gestures, DragAnchorsOnTheFirstMoveAndEndsWithoutTheButton) {
  const TShiftState up{}, down{TShiftStateItem::ssLeft};
  // Presses, moves, a release in between (the cancelled drag) and a new press.
  const struct {
    TShiftState Shift;
    TDragMove Move;
  } moves[] = {{up, TDragMove::dmNone},   {down, TDragMove::dmAnchor}, {down, TDragMove::dmStep},
               {down, TDragMove::dmStep}, {up, TDragMove::dmNone},     {down, TDragMove::dmAnchor}};
  bool dragging = false;
  for (const auto& m : moves) EXPECT_EQ(TrackDrag(dragging, m.Shift), m.Move);
}

TEST(Gestures, BandLeavesOnlyTheFigureToItsLastEnd) {
  TBitmap b, expected, before;
  Paint(b);
  Paint(expected);
  Paint(before);
  // Nothing on the picture at the start: the first move only draws.
  int32_t ex = 0, ey = 0;
  bool shown = false;
  for (const TPoint p : {TPoint(12, 15), TPoint(20, 3), TPoint(5, 21), TPoint(17, 17)}) {
    MoveBandEnd(
        4, 6, ex, ey, p.X, p.Y,
        [&](int32_t x1, int32_t y1, int32_t x2, int32_t y2) { Band(b.Canvas(), x1, y1, x2, y2); }, shown);
    shown = true;
  }
  EXPECT_EQ(ex, 17);
  EXPECT_EQ(ey, 17);
  Band(expected.Canvas(), 4, 6, 17, 17);
  EXPECT_EQ(PixelsOf(b), PixelsOf(expected));
  EXPECT_NE(PixelsOf(b), PixelsOf(before));
  // Drawn once more, the figure goes and the picture is as before; the canvas copies again.
  Band(b.Canvas(), 4, 6, ex, ey);
  EXPECT_EQ(PixelsOf(b), PixelsOf(before));
  EXPECT_EQ(b.Canvas()->Pen()->Mode(), TPenMode::pmCopy);
  EXPECT_EQ(b.Canvas()->Pen()->Style(), TPenStyle::psSolid);
  EXPECT_EQ(b.Canvas()->Brush()->Style(), TBrushStyle::bsSolid);
}
