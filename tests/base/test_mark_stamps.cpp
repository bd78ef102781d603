// Marks written from their stamps against DrawMarkOnCanvas: the same pixels, pen position
// and brush for every drawn mark at the pixel ratios screens commonly have, at every
// position within an image pixel and across every edge of the picture; everything a stamp
// cannot stand for drawn by DrawMarkOnCanvas.
#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "base/QYR_qyrbase.h"
#include "internal/QYR_markstamp.h"
#include "platform/Graphics.h"

using namespace qyr;

namespace {

constexpr TColor kStampInk = 0x2040C0, kStampFill = 0x30A050;

struct TStampPos {
  int32_t X, Y;
};

// A white picture of W x H units at Ratio pixels per unit.
std::unique_ptr<TBitmap> StampPicture(int32_t W, int32_t H, double Ratio) {
  auto b = std::make_unique<TBitmap>(W, H, Ratio);
  b->SetPixelFormat(TPixelFormat::pf32bit);
  b->Canvas()->Brush()->SetColor(clWhite);
  b->Canvas()->FillRect(Rect(0, 0, W, H));
  return b;
}

// The pen and brush before each mark: solid one-pixel ink copying, the brush solid or
// clear, the pen somewhere else.
void StampStart(TCanvas* C, bool Solid) {
  C->Pen()->SetColor(kStampInk);
  C->Pen()->SetStyle(TPenStyle::psSolid);
  C->Pen()->SetWidth(1);
  C->Pen()->SetMode(TPenMode::pmCopy);
  C->Brush()->SetColor(kStampFill);
  C->Brush()->SetStyle(Solid ? TBrushStyle::bsSolid : TBrushStyle::bsClear);
  C->MoveTo(-77, 55);
}

bool StampInk(const QImage& I, int X, int Y) {
  return X >= 0 && Y >= 0 && X < I.width() && Y < I.height() && I.pixel(X, Y) != 0xFFFFFFFFu;
}

// A pixel on a figure's outline: a neighbour of it differs from it in ink.
bool OnOutline(const QImage& I, int X, int Y) {
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx)
      if (StampInk(I, X + dx, Y + dy) != StampInk(I, X, Y)) return true;
  return false;
}

// True when DrawMarkOnCanvas gives the mark at (X, Y) on a picture of W x H units other
// pixels (from its origin) than at another place of the same phase where the picture's
// edges cut it the same way: whole image pixels away along an axis on which its ink keeps
// clear of the edges at both places, anywhere in the picture.  Then the canvas's picture of the mark
// depends on its place, and no stamp can match it everywhere.
bool CanvasPictureMoves(double Ratio, int32_t W, int32_t H, uint8_t Code, bool Solid, int32_t X, int32_t Y) {
  constexpr int kClear = 3;  // image pixels
  auto b = StampPicture(W, H, Ratio);
  QImage& img = b->Image();
  const int win = static_cast<int>(32 * Ratio);
  struct TDrawn {
    QImage Window;
    QRect Ink;
  };
  auto picture = [&](int32_t x, int32_t y) {
    b->Canvas()->ReleasePainter();
    img.fill(Qt::white);  // the image's last row and column too, which a part of a unit holds
    StampStart(b->Canvas(), Solid);
    DrawMarkOnCanvas(b->Canvas(), Code, x, y);
    // The mark's ink lies in the window around it.
    TDrawn d;
    const int ox = static_cast<int>(std::floor((x - 16) * Ratio)), oy = static_cast<int>(std::floor((y - 16) * Ratio));
    for (int py = oy; py < oy + win; ++py)
      for (int px = ox; px < ox + win; ++px)
        if (StampInk(img, px, py)) d.Ink |= QRect(px, py, 1, 1);
    d.Window = img.copy(ox, oy, win, win);
    return d;
  };
  // The units between places of the same phase.
  int32_t step = 1;
  while (Ratio * step != std::floor(Ratio * step)) step *= 2;
  auto clearX = [&](const QRect& r) { return r.left() >= kClear && r.right() < img.width() - kClear; };
  auto clearY = [&](const QRect& r) { return r.top() >= kClear && r.bottom() < img.height() - kClear; };
  const TDrawn first = picture(X, Y);
  // Every place of the same phase in the picture, the mark's own included.
  auto from = [&](int32_t Pos) { return std::min(0, -(Pos / step)); };
  auto to = [&](int32_t Pos, int32_t Size) { return std::max(0, (Size - 1 - Pos) / step); };
  for (int32_t i = from(X); i <= to(X, W); ++i)
    for (int32_t j = from(Y); j <= to(Y, H); ++j) {
      if ((i == 0 && j == 0) || (i != 0 && !clearX(first.Ink)) || (j != 0 && !clearY(first.Ink))) continue;
      const TDrawn other = picture(X + step * i, Y + step * j);
      if (other.Ink.isEmpty() || (i != 0 && !clearX(other.Ink)) || (j != 0 && !clearY(other.Ink))) continue;
      if (other.Window != first.Window) return true;
    }
  return false;
}

// Draws Code at every position on a picture of W x H units both ways and compares the
// pictures and, after each mark, the pen position and brush.  At a whole ratio every mark
// comes from a stamp and the pictures are the same.  At any other every mark well inside
// comes from a stamp (those near an edge are counted), and a mark's pixels differ only
// where the canvas's own picture of it moves with its place, and then in at most eight
// pixels of its outline.
void ExpectStampsAsCanvas(double Ratio, int32_t W, int32_t H, uint8_t Code, bool Solid,
                          const std::vector<TStampPos>& At, int& EdgeStamped, int& EdgeMarks) {
  const bool whole = Ratio == std::floor(Ratio);
  auto stamps = StampPicture(W, H, Ratio), canvas = StampPicture(W, H, Ratio);
  detail::TMarkStamper stamper(stamps->Canvas());
  TCanvas* s = stamps->Canvas();
  TCanvas* c = canvas->Canvas();
  for (const TStampPos& p : At) {
    StampStart(s, Solid);
    StampStart(c, Solid);
    const bool stamped = stamper.Draw(Code, p.X, p.Y);
    DrawMarkOnCanvas(c, Code, p.X, p.Y);
    if (whole || (p.X >= 9 && p.Y >= 9 && p.X <= W - 10 && p.Y <= H - 10)) {
      ASSERT_TRUE(stamped) << "at " << p.X << ", " << p.Y;
    } else {
      EdgeStamped += stamped;
      ++EdgeMarks;
    }
    ASSERT_TRUE(s->PenPos() == c->PenPos()) << "at " << p.X << ", " << p.Y;
    ASSERT_EQ(s->Brush()->Style(), c->Brush()->Style()) << "at " << p.X << ", " << p.Y;
    ASSERT_EQ(s->Brush()->Color(), c->Brush()->Color()) << "at " << p.X << ", " << p.Y;
  }
  const QImage& a = stamps->Image();
  const QImage& b = canvas->Image();
  if (a == b) return;
  ASSERT_FALSE(whole);
  // The differing pixels, each counted for the mark nearest to it.
  std::vector<int> differing(At.size());
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      if (a.pixel(x, y) == b.pixel(x, y)) continue;
      ASSERT_TRUE(OnOutline(a, x, y) && OnOutline(b, x, y)) << "image pixel " << x << ", " << y;
      size_t nearest = 0;
      double dist = 1e9;
      for (size_t m = 0; m < At.size(); ++m) {
        const double d = std::max(std::fabs(x / Ratio - At[m].X), std::fabs(y / Ratio - At[m].Y));
        if (d < dist) dist = d, nearest = m;
      }
      ++differing[nearest];
    }
  for (size_t m = 0; m < At.size(); ++m) {
    if (differing[m] == 0) continue;
    EXPECT_LE(differing[m], 8) << "at " << At[m].X << ", " << At[m].Y;
    EXPECT_TRUE(CanvasPictureMoves(Ratio, W, H, Code, Solid, At[m].X, At[m].Y)) << "at " << At[m].X << ", " << At[m].Y;
  }
}

class MarkStamps : public ::testing::TestWithParam<double> {};

// Every drawn mark, brush solid and clear: the positions run through all eight phases a
// unit can have within the image pixels in each direction, across the left and right
// edges (a mark at every unit from wholly outside to well inside), the top and bottom
// edges and the four corners, on pictures whose width and height leave each remainder of
// the image's pixels.
TEST_P(MarkStamps, EveryDrawnMarkGivesTheCanvasPixelsAtEveryPhaseAndEdge) {
  const double ratio = GetParam();
  // Marks across an edge, their spacing along it.
  constexpr int32_t kCross = 24, kStep = 15;
  int edgeStamped = 0, edgeMarks = 0;
  for (int32_t k = 0; k < 4; ++k) {
    const int32_t side = 60 + k, length = 12 + kStep * kCross;
    std::vector<TStampPos> columns, rows, corners;
    for (int32_t i = 0; i < kCross; ++i) {
      const int32_t along = 10 + kStep * i;
      columns.push_back({i - 9, along});
      columns.push_back({side - 14 + i, along});
      columns.push_back({28 + i % 8, along});
      rows.push_back({along, i - 9});
      rows.push_back({along, side - 14 + i});
      rows.push_back({along, 28 + (i * 3) % 8});
    }
    for (int32_t d : {-3, 0, 2, 5}) {
      corners.push_back({d, d});
      corners.push_back({side - 1 - d, d});
      corners.push_back({d, side - 1 - d});
      corners.push_back({side - 1 - d, side - 1 - d});
    }
    for (int code = 0; code < MarkCount; ++code)
      for (bool solid : {true, false}) {
        SCOPED_TRACE("ratio " + std::to_string(ratio) + ", side " + std::to_string(side) + ", code " +
                     std::to_string(code) + (solid ? ", solid brush" : ", clear brush"));
        const auto mark = static_cast<uint8_t>(code);
        ExpectStampsAsCanvas(ratio, side, length, mark, solid, columns, edgeStamped, edgeMarks);
        ExpectStampsAsCanvas(ratio, length, side, mark, solid, rows, edgeStamped, edgeMarks);
        ExpectStampsAsCanvas(ratio, side, side, mark, solid, corners, edgeStamped, edgeMarks);
        if (HasFatalFailure()) return;
      }
  }
  // Near the edges at a fractional ratio most marks come from stamps too (those near two
  // edges, and those whose picture moves along the edge, from the canvas).
  EXPECT_GE(2 * edgeStamped, edgeMarks);
}

INSTANTIATE_TEST_SUITE_P(Ratios, MarkStamps, ::testing::Values(1.0, 1.25, 1.5, 2.0, 3.0),
                         [](const ::testing::TestParamInfo<double>& i) {
                           return "Ratio" + std::to_string(static_cast<int>(i.param * 100));
                         });

// What a stamp cannot stand for is drawn by DrawMarkOnCanvas, with the same result: other
// pens, brushes and modes, a clipped or mapped canvas, character marks, a picture of
// another format or of a ratio that is no multiple of an eighth or above eight.
TEST(MarkStampFallback, MarksAStampCannotStandForAreDrawnByTheCanvas) {
  struct TCase {
    std::string Name;
    double Ratio;
    uint8_t Code;
    std::function<void(TBitmap&)> Set;
  };
  const std::vector<TCase> cases = {
      {"wide pen", 2, 17, [](TBitmap& b) { b.Canvas()->Pen()->SetWidth(2); }},
      {"dashed pen", 1.5, 12, [](TBitmap& b) { b.Canvas()->Pen()->SetStyle(TPenStyle::psDot); }},
      {"exclusive-or pen", 1, 6, [](TBitmap& b) { b.Canvas()->Pen()->SetMode(TPenMode::pmXor); }},
      {"hatched brush", 2, 9, [](TBitmap& b) { b.Canvas()->Brush()->SetStyle(TBrushStyle::bsCross); }},
      {"clipped canvas", 2, 24, [](TBitmap& b) { b.Canvas()->SetClipRect(Rect(0, 0, 21, 19)); }},
      {"mapped canvas", 1.25, 33,
       [](TBitmap& b) {
         b.Canvas()->SetMappingIsotropic(TPoint(0, 0), TSize{2, 2}, TPoint(0, 0), TSize{3, 3});
       }},
      {"character mark", 2, 65, [](TBitmap&) {}},
      {"24-bit picture", 2, 14, [](TBitmap& b) { b.SetPixelFormat(TPixelFormat::pf24bit); }},
      {"ratio of thirds", 4.0 / 3, 15, [](TBitmap&) {}},
      {"ratio above eight", 9, 5, [](TBitmap&) {}},
  };
  for (const TCase& t : cases) {
    SCOPED_TRACE(t.Name);
    auto stamps = StampPicture(40, 40, t.Ratio), canvas = StampPicture(40, 40, t.Ratio);
    for (TBitmap* b : {stamps.get(), canvas.get()}) {
      StampStart(b->Canvas(), true);
      t.Set(*b);
    }
    detail::TMarkStamper stamper(stamps->Canvas());
    EXPECT_FALSE(stamper.Draw(t.Code, 20, 19));
    DrawMarkOnCanvas(canvas->Canvas(), t.Code, 20, 19);
    EXPECT_TRUE(stamps->Image() == canvas->Image());
    EXPECT_TRUE(stamps->Canvas()->PenPos() == canvas->Canvas()->PenPos());
    // The canvas drew the mark.
    EXPECT_FALSE(stamps->Image() == StampPicture(40, 40, t.Ratio)->Image());
  }
}

// A mark that leaves the pen where it was (a filled box) leaves it there from its stamp too,
// and a hollow figure drawn with a clear brush leaves it solid, as the canvas does.
TEST(MarkStampFallback, PenAndBrushAsTheCanvasLeavesThem) {
  auto b = StampPicture(40, 40, 2);
  detail::TMarkStamper stamper(b->Canvas());
  StampStart(b->Canvas(), true);
  ASSERT_TRUE(stamper.Draw(8, 20, 20));
  EXPECT_TRUE(b->Canvas()->PenPos() == TPoint(-77, 55));
  StampStart(b->Canvas(), false);
  ASSERT_TRUE(stamper.Draw(33, 20, 20));
  EXPECT_EQ(b->Canvas()->Brush()->Style(), TBrushStyle::bsSolid);
  ASSERT_TRUE(stamper.Draw(21, 20, 20));
  EXPECT_TRUE(b->Canvas()->PenPos() == TPoint(24, 24));
}

// A canvas without a picture takes no stamp.
TEST(MarkStampFallback, NoPictureNoStamp) {
  TBitmap empty;
  detail::TMarkStamper stamper(empty.Canvas());
  EXPECT_FALSE(stamper.Draw(9, 3, 3));
}

}  // namespace
