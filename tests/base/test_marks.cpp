// Data-point marks, frames and the small drawing helpers.  The expected pixels are
// worked out here from the mark table: lines light the pixel nearest to the ideal line at
// every step along their longer axis and leave out their end pixel, boxes exclude their
// right and bottom coordinates.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "base/QYR_qyrbase.h"
#include "platform/Graphics.h"
#include "platform/Printers.h"

using namespace qyr;

namespace {

using Px = std::pair<int, int>;  // (x, y)
using PxSet = std::set<Px>;

// Canvas size and the centre where single marks are drawn; the table reaches at most 8 pixels from
// the centre (mark 37's vertical line), so every figure fits the 40 x 40 canvas.
constexpr int kW = 40, kH = 40, kX = 20, kY = 20;
// A colour distinct from white, so Inked counts every stroke and the pixel-by-pixel colour check
// can tell ink from background.
constexpr TColor kInk = 0x2040C0;

// A 32-bit bitmap filled white, so that any pixel that is not white afterwards was drawn by the
// code under test.
std::unique_ptr<TBitmap> White(int w = kW, int h = kH) {
  auto b = std::make_unique<TBitmap>();
  b->SetPixelFormat(TPixelFormat::pf32bit);
  b->SetSize(w, h);
  b->Canvas()->Brush()->SetColor(clWhite);
  b->Canvas()->FillRect(Rect(0, 0, w, h));
  return b;
}

// Collects every non-white pixel in the w x h area; comparing sets makes the checks independent of
// drawing order and of how often a pixel was painted.
PxSet Inked(const TCanvas* c, int w = kW, int h = kH) {
  PxSet s;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (c->Pixels(x, y) != clWhite) s.insert({x, y});
  return s;
}

// ---- the reference figures

void RefLine(PxSet& s, int x0, int y0, int x1, int y1) {
  // Steps n times along the longer axis; t runs 0..n-1, so the end pixel is left out and a
  // zero-length line lights nothing. Example (0,0) to (3,1): n = 3, y = lround(0), lround(1/3),
  // lround(2/3) gives (0,0), (1,0), (2,1).
  const int dx = x1 - x0, dy = y1 - y0;
  const int n = std::max(std::abs(dx), std::abs(dy));
  for (int t = 0; t < n; ++t) {
    // The marks' slanted lines never pass exactly between two pixels.
    const int x = x0 + static_cast<int>(std::lround(static_cast<double>(dx) * t / n));
    // Same rounding for y; with exact halves excluded, rounding direction does not matter.
    const int y = y0 + static_cast<int>(std::lround(static_cast<double>(dy) * t / n));
    s.insert({x, y});
  }
}

// Each segment drops its end pixel, but the next segment starts on it, so only the last vertex is
// missing; for a closed path the closing segment starts there and covers it.
void RefPath(PxSet& s, const std::vector<Px>& p, bool closed) {
  for (std::size_t i = 0; i + 1 < p.size(); ++i) RefLine(s, p[i].first, p[i].second, p[i + 1].first, p[i + 1].second);
  if (closed) RefLine(s, p.back().first, p.back().second, p[0].first, p[0].second);
}

// Half-open box [l, r) x [t, b); the outline is the first and last row and column inside it.
// Example RefBox(3, 2, 31, 26) covers x 3..30 and y 2..25.
void RefBox(PxSet& s, int l, int t, int r, int b, bool filled) {
  for (int y = t; y < b; ++y)
    for (int x = l; x < r; ++x)
      if (filled || y == t || y == b - 1 || x == l || x == r - 1) s.insert({x, y});
}

// A convex figure filled: every row from its leftmost to its rightmost outline pixel.
void FillRows(PxSet& s) {
  // First pass: per row, the smallest and largest x of the outline.
  std::map<int, std::pair<int, int>> rows;
  for (auto [x, y] : s) {
    auto it = rows.find(y);
    if (it == rows.end()) rows[y] = {x, x};
    else it->second = {std::min(it->second.first, x), std::max(it->second.second, x)};
  }
  // Filling only after the row map is complete means inserting into s cannot disturb the scan;
  // each span is inclusive of both ends.
  for (auto [y, span] : rows)
    for (int x = span.first; x <= span.second; ++x) s.insert({x, y});
}

// The outline goes into its own set f, so FillRows spans only this polygon and not pixels already
// in s from other strokes of the same mark.
void RefPolygon(PxSet& s, const std::vector<Px>& p, bool filled) {
  PxSet f;
  RefPath(f, p, true);
  if (filled) FillRows(f);
  s.insert(f.begin(), f.end());
}

// Row r (1..7) lands at y + r - 4, that is y-3..y+3; bit j lands at x + 3 - j, so bit 0 is column
// x+3 and bit 6 is column x-3. Bits above 6 are ignored.
void RefGlyph(PxSet& s, std::initializer_list<int> rows, int x, int y) {
  int r = 1;
  for (int bits : rows) {
    for (int j = 0; j <= 6; ++j)
      if (bits & (1 << j)) s.insert({x + 3 - j, y + r - 4});
    ++r;
  }
}

// The pixels of mark m at (x, y) on a screen canvas, from the mark table, or false for the
// marks with an ellipse (checked by their shape below).
bool ExpectedMark(int m, int x, int y, PxSet& s) {
  // Shorthand so the line-built marks below read as lists of strokes into s.
  auto L = [&](int a, int b, int c, int d) { RefLine(s, a, b, c, d); };
  switch (m) {
    case 0: s.insert({x, y}); return true;
    case 1: RefGlyph(s, {0x00, 0x00, 0x08, 0x1C, 0x08, 0x00, 0x00}, x, y); return true;
    case 2: RefGlyph(s, {0x00, 0x08, 0x08, 0x3E, 0x08, 0x08, 0x00}, x, y); return true;
    case 3: RefGlyph(s, {0x08, 0x08, 0x08, 0x7F, 0x08, 0x08, 0x08}, x, y); return true;
    case 4: RefGlyph(s, {0x00, 0x00, 0x14, 0x08, 0x14, 0x00, 0x00}, x, y); return true;
    case 5: RefGlyph(s, {0x00, 0x22, 0x14, 0x08, 0x14, 0x22, 0x00}, x, y); return true;
    case 6: RefGlyph(s, {0x41, 0x22, 0x14, 0x08, 0x14, 0x22, 0x41}, x, y); return true;
    case 18: RefGlyph(s, {0x55, 0x2A, 0x55, 0x2A, 0x55, 0x2A, 0x55}, x, y); return true;
    // k = 1..3 gives a filled square from x-k to x+k inclusive; the +1 undoes RefBox's excluded
    // right and bottom edges. Mark 9: k = 3, a 7 x 7 square.
    case 7: case 8: case 9: {
      const int k = m - 6;
      RefBox(s, x - k, y - k, x + k + 1, y + k + 1, true);
      return true;
    }
    // k = 1..3; the hollow square's outline from a closed path through its four corners.
    case 10: case 11: case 12: {
      const int k = m - 9;
      RefPath(s, {{x - k, y - k}, {x - k, y + k}, {x + k, y + k}, {x + k, y - k}}, true);
      return true;
    }
    // A hollow diamond of radius 3; mark 13 adds the centre pixel, mark 19 leaves it white.
    case 13: case 19:
      RefPath(s, {{x - 3, y}, {x, y + 3}, {x + 3, y}, {x, y - 3}}, true);
      if (m == 13) s.insert({x, y});
      return true;
    // k = 2 or 3; the same diamond outline, filled row by row.
    case 14: case 15: {
      const int k = m - 12;
      RefPolygon(s, {{x - k, y}, {x, y + k}, {x + k, y}, {x, y - k}}, true);
      return true;
    }
    // k = 3 or 4; two strokes from the centre towards larger y, each stopping one pixel short of
    // its end.
    case 20: case 21: {
      const int k = m - 17;
      L(x, y, x - k, y + k);
      L(x, y, x + k, y + k);
      return true;
    }
    // k = 3 or 4; the mirror of marks 20 and 21, towards smaller y.
    case 22: case 23: {
      const int k = m - 19;
      L(x, y, x - k, y - k);
      L(x, y, x + k, y - k);
      return true;
    }
    // Three parallel diagonals each way. Each end lies one step past the last lit pixel, e.g.
    // (x-3, y-3) to (x+4, y+4) has n = 7 and lights x-3..x+3.
    case 25:
      L(x - 3, y - 3, x + 4, y + 4);
      L(x - 3, y - 2, x + 3, y + 4);
      L(x - 2, y - 3, x + 4, y + 3);
      L(x - 3, y + 3, x + 4, y - 4);
      L(x - 3, y + 2, x + 3, y - 4);
      L(x - 2, y + 3, x + 4, y - 3);
      return true;
    case 29: case 30: case 31: case 32: {
      // Marks 29, 30 give k = 2, 3 filled; marks 31, 32 give k = 2, 3 hollow.
      const int k = m <= 30 ? m - 27 : m - 29;
      RefPolygon(s, {{x - k, y}, {x, y + k}, {x + k, y}}, m <= 30);
      return true;
    }
    // Each pair shares one outline, and the higher mark is the filled one (also for 35 to 47
    // below).
    case 33: case 34: RefPolygon(s, {{x - 4, y - 3}, {x, y + 4}, {x + 4, y - 3}}, m == 34); return true;
    case 35: case 36: RefPolygon(s, {{x - 4, y + 3}, {x, y - 4}, {x + 4, y + 3}}, m == 36); return true;
    // Horizontal stroke x-3..x+3 and vertical stroke from y to y-7, ends excluded.
    case 37: L(x - 3, y, x + 4, y); L(x, y, x, y - 8); return true;
    case 38: L(x - 3, y - 2, x + 4, y - 2); L(x - 3, y + 2, x + 4, y + 2); L(x, y - 2, x, y + 2); return true;
    case 40: case 41: RefPolygon(s, {{x + 3, y - 2}, {x - 2, y}, {x + 3, y + 2}}, m == 41); return true;
    case 42: case 43: RefPolygon(s, {{x + 4, y - 3}, {x - 3, y}, {x + 4, y + 3}}, m == 43); return true;
    case 44: case 45: RefPolygon(s, {{x - 3, y - 2}, {x + 2, y}, {x - 3, y + 2}}, m == 45); return true;
    case 46: case 47: RefPolygon(s, {{x - 4, y - 3}, {x + 3, y}, {x - 4, y + 3}}, m == 47); return true;
    // A hollow 7 x 7 box with a horizontal and a vertical stroke through the centre spanning it.
    case 48:
      RefBox(s, x - 3, y - 3, x + 4, y + 4, false);
      L(x - 3, y, x + 4, y);
      L(x, y - 3, x, y + 4);
      return true;
    // A hollow 5 x 5 box whose centre strokes reach two pixels beyond it, to x±4 and y±4.
    case 49:
      RefBox(s, x - 2, y - 2, x + 3, y + 3, false);
      L(x - 4, y, x + 5, y);
      L(x, y - 4, x, y + 5);
      return true;
    case 50:
      L(x - 4, y, x + 5, y);
      L(x, y - 4, x, y + 5);
      L(x - 3, y - 3, x + 4, y + 4);
      L(x - 3, y + 3, x + 4, y - 4);
      return true;
    case 51:
      L(x - 4, y, x + 5, y);
      L(x, y - 4, x, y + 5);
      L(x - 1, y - 3, x + 2, y - 3);
      L(x - 1, y + 3, x + 2, y + 3);
      L(x - 3, y - 1, x - 3, y + 2);
      L(x + 3, y - 1, x + 3, y + 2);
      return true;
    default: return false;  // 16, 17, 24, 26, 27, 28, 39
  }
}

}  // namespace

TEST(Marks, EachFigureLightsThePixelsOfTheTable) {
  // Marks without a table entry are skipped here and checked by shape in the next test.
  for (int m = 0; m < MarkCount; ++m) {
    PxSet want;
    if (!ExpectedMark(m, kX, kY, want)) continue;
    auto bmp = White();
    bmp->Canvas()->Pen()->SetColor(kInk);
    DrawMarkOnCanvas(bmp->Canvas(), static_cast<uint8_t>(m), kX, kY);
    // Set equality catches both missing and extra pixels; the loop below also requires the exact
    // ink colour, so no pixel may be blended or take the brush colour.
    EXPECT_EQ(Inked(bmp->Canvas()), want) << "mark " << m;
    for (auto [x, y] : want) ASSERT_EQ(bmp->Canvas()->Pixels(x, y), kInk) << "mark " << m;
  }
}

// The figures with an ellipse: the ellipse touches all four sides of its box and nothing
// outside, is symmetric about the box centre, is hollow or filled, and the lines of mark
// 39 cross it.
TEST(Marks, EllipseFiguresFillTheirBoxes) {
  // Box bounds relative to the centre, half-open like RefBox; marks 27 and 28 get a 4 x 4 box, the
  // others 5 x 5 or 7 x 7.
  struct Case { int mark, l, t, r, b; bool filled; } cases[] = {
      {16, -2, -2, 3, 3, false}, {17, -3, -3, 4, 4, false}, {24, -3, -3, 4, 4, true},
      {26, -2, -2, 3, 3, true},  {27, -2, -2, 2, 2, false}, {28, -2, -2, 2, 2, true},
      {39, -3, -3, 4, 4, false},
  };
  for (const auto& c : cases) {
    auto bmp = White();
    bmp->Canvas()->Pen()->SetColor(kInk);
    DrawMarkOnCanvas(bmp->Canvas(), static_cast<uint8_t>(c.mark), kX, kY);
    const PxSet got = Inked(bmp->Canvas());
    // Made inclusive. Example mark 16: l = t = 18, r = b = 22.
    const int l = kX + c.l, t = kY + c.t, r = kX + c.r - 1, b = kY + c.b - 1;  // inclusive
    bool left = false, right = false, top = false, bottom = false;
    for (auto [x, y] : got) {
      EXPECT_TRUE(x >= l && x <= r && y >= t && y <= b) << "mark " << c.mark << " at " << x << "," << y;
      left |= x == l;
      right |= x == r;
      top |= y == t;
      bottom |= y == b;
      // Mirroring x about the box centre is l + r - x, and y likewise; every inked pixel must have
      // both mirror images.
      EXPECT_TRUE(got.count({l + r - x, y}) && got.count({x, t + b - y})) << "mark " << c.mark << " asymmetric";
    }
    EXPECT_TRUE(left && right && top && bottom) << "mark " << c.mark;
    // The corners of the box stay free.
    EXPECT_FALSE(got.count({l, t}) || got.count({r, b})) << "mark " << c.mark;
    // Integer halves; for the 4-pixel boxes (18..21) this gives 19, one of the two middle pixels.
    const int cx = (l + r) / 2, cy = (t + b) / 2;
    // Mark 39's strokes pass through the centre, so hollowness cannot be read there; instead every
    // pixel of both strokes must be inked, other pixels being allowed.
    if (c.mark == 39) {
      PxSet lines;
      RefLine(lines, kX - 3, kY, kX + 4, kY);
      RefLine(lines, kX, kY - 3, kX, kY + 4);
      for (const auto& p : lines) EXPECT_TRUE(got.count(p)) << "mark 39 line pixel " << p.first << "," << p.second;
    } else {
      // A hollow ellipse leaves the centre white, a filled one inks it.
      EXPECT_EQ(got.count({cx, cy}) == 1, c.filled) << "mark " << c.mark;
    }
  }
}

// Marks drawn inside a caller's batch give the same picture as marks drawn one by one.
TEST(Marks, SamePixelsInsideABatch) {
  // Both canvases get the same pen and a yellow brush, so filled figures differ from the
  // background and any difference can only come from the batch.
  auto one = White(200, 60), batched = White(200, 60);
  for (auto* b : {one.get(), batched.get()}) {
    b->Canvas()->Pen()->SetColor(kInk);
    b->Canvas()->Brush()->SetColor(clYellow);
  }
  {
    // The batch lives only in this block, so it is destroyed before the images are compared.
    TCanvasBatch batch(batched->Canvas());
    // Marks are laid out 13 per row, 14 pixels apart.
    for (int m = 0; m < MarkCount; ++m) DrawMarkOnCanvas(batched->Canvas(), static_cast<uint8_t>(m), 8 + (m % 13) * 14, 10 + (m / 13) * 14);
    DrawFrame(batched->Canvas(), TFrameStyle::fsRaised, 1, 1, 198, 58, clWhite, clSilver, clGray, clBlack, clBlack);
  }
  for (int m = 0; m < MarkCount; ++m) DrawMarkOnCanvas(one->Canvas(), static_cast<uint8_t>(m), 8 + (m % 13) * 14, 10 + (m / 13) * 14);
  DrawFrame(one->Canvas(), TFrameStyle::fsRaised, 1, 1, 198, 58, clWhite, clSilver, clGray, clBlack, clBlack);
  // The whole images must be equal, not just their ink sets.
  EXPECT_TRUE(one->Image() == batched->Image());
  // Guards against both images being equally blank.
  EXPECT_FALSE(Inked(one->Canvas(), 200, 60).empty());
}

// XOR drawing applied twice must restore every pixel; it also checks that the mark code leaves the
// caller's brush colour and solid style in place.
TEST(Marks, XorTwiceRestoresAndBrushIsKept) {
  for (int m = 0; m < MarkCount; ++m) {
    auto bmp = White();
    TCanvas* c = bmp->Canvas();
    c->Pen()->SetColor(kInk);
    c->Pen()->SetMode(TPenMode::pmXor);
    c->Brush()->SetColor(clBlue);
    DrawMarkOnCanvas(c, static_cast<uint8_t>(m), kX, kY);
    // A figure that painted any pixel twice under XOR would cancel there; at least some ink must
    // remain after one draw.
    EXPECT_FALSE(Inked(c).empty()) << "mark " << m;
    EXPECT_EQ(c->Brush()->Color(), clBlue) << "mark " << m;
    EXPECT_EQ(c->Brush()->Style(), TBrushStyle::bsSolid) << "mark " << m;
    DrawMarkOnCanvas(c, static_cast<uint8_t>(m), kX, kY);
    EXPECT_TRUE(Inked(c).empty()) << "mark " << m << " leaves pixels after two xor draws";
  }
  // A clear brush stays clear under a figure that does not use the brush; an open figure
  // leaves it solid.
  auto bmp = White();
  // A fresh white canvas whose brush colour is the white left by White().
  TCanvas* c = bmp->Canvas();
  c->Brush()->SetStyle(TBrushStyle::bsClear);
  DrawMarkOnCanvas(c, 12, kX, kY);
  EXPECT_EQ(c->Brush()->Style(), TBrushStyle::bsClear);
  // Mark 31 is hollow in the table, yet afterwards the brush must be solid again with its earlier
  // colour.
  DrawMarkOnCanvas(c, 31, kX, kY);
  EXPECT_EQ(c->Brush()->Style(), TBrushStyle::bsSolid);
  EXPECT_EQ(c->Brush()->Color(), clWhite);
}

TEST(Marks, CharacterMarksAreCentredText) {
  // Each case pairs a mark code with the text it must show.
  struct Case { uint8_t mark; const char* text; } cases[] = {{200, "0"}, {209, "9"}, {52, "4"}, {65, "A"}};
  for (const auto& cs : cases) {
    auto bmp = White(60, 60);
    TCanvas* c = bmp->Canvas();
    c->Font()->SetName("DejaVu Sans");
    c->Font()->SetSize(14);
    c->Pen()->SetColor(kInk);
    DrawMarkOnCanvas(c, cs.mark, 30, 30);
    // The text takes its colour from the pen, and the brush is left clear.
    EXPECT_EQ(c->Font()->Color(), kInk);
    EXPECT_EQ(c->Brush()->Style(), TBrushStyle::bsClear);  // left so
    // The same text written with its cell's top-left corner half a cell up and left.
    auto ref = White(60, 60);
    TCanvas* rc = ref->Canvas();
    // The reference copies the font, so width, height and glyph shapes match exactly.
    rc->Font()->Assign(c->Font());
    rc->Brush()->SetStyle(TBrushStyle::bsClear);
    const int w = rc->TextWidth(cs.text), h = rc->TextHeight(cs.text);
    // The text cell's top-left corner is shifted by half its size, with integer halving, as the
    // exact set comparison below requires.
    rc->TextOut(30 - w / 2, 30 - h / 2, cs.text);
    const PxSet got = Inked(c, 60, 60);
    EXPECT_FALSE(got.empty());
    EXPECT_EQ(got, Inked(rc, 60, 60)) << cs.text;
    // The ink lies around the point: its horizontal centre within a few pixels of it.
    int lo = 60, hi = 0;
    for (auto [x, y] : got) lo = std::min(lo, x), hi = std::max(hi, x);
    // Side bearings offset the ink from its cell, so the centre of the inked columns is only
    // required to lie within 3 pixels of the point.
    EXPECT_NEAR((lo + hi) / 2.0, 30.0, 3.0) << cs.text;
  }
}

// The printer's canvas is pointed at an image, so that its vector strokes can be seen.
class PrinterCanvasMarks : public ::testing::Test {
 protected:
  // The printer canvas is pointed at a fresh white RGB32 image through an active painter; the pen
  // is set explicitly so each test starts from the same width, mode and style.
  void SetUp() override {
    img_ = QImage(kW, kH, QImage::Format_RGB32);
    img_.fill(Qt::white);
    painter_.begin(&img_);
    c_ = Printer()->Canvas();
    c_->SetDevice(&img_, &painter_);
    c_->Pen()->SetColor(kInk);
    c_->Pen()->SetWidth(1);
    c_->Pen()->SetMode(TPenMode::pmCopy);
    c_->Pen()->SetStyle(TPenStyle::psSolid);
  }
  // The target is cleared before the painter ends, so the canvas is not left pointing at img_ and
  // painter_, which go away with the fixture.
  void TearDown() override {
    c_->ClearTarget();
    painter_.end();
  }
  PxSet Ink() const {
    PxSet s;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x)
        if (img_.pixel(x, y) != qRgb(255, 255, 255)) s.insert({x, y});
    return s;
  }
  // Members are destroyed in reverse order, so painter_ goes before the image it paints on.
  QImage img_;
  QPainter painter_;
  TCanvas* c_ = nullptr;
};

TEST_F(PrinterCanvasMarks, CrossesAreStrokesLongerThanTheGlyphs) {
  // Each pixel must be inked on the printer and absent from the screen glyph of the same mark,
  // proving the printer strokes reach further.
  struct Case { int mark; Px only; } cases[] = {
      {1, {kX - 2, kY}}, {2, {kX, kY - 3}}, {3, {kX - 4, kY}},  // arms of 2, 3, 4
      {4, {kX - 2, kY - 2}}, {5, {kX - 3, kY + 3}}, {6, {kX - 4, kY + 4}},
  };
  for (const auto& cs : cases) {
    // The image is reused, so it is cleared before each case.
    img_.fill(Qt::white);
    DrawMarkOnCanvas(c_, static_cast<uint8_t>(cs.mark), kX, kY);
    const PxSet ink = Ink();
    EXPECT_TRUE(ink.count(cs.only)) << "mark " << cs.mark;
    PxSet glyph;
    ExpectedMark(cs.mark, kX, kY, glyph);
    EXPECT_FALSE(glyph.count(cs.only)) << "mark " << cs.mark;
  }
}

TEST_F(PrinterCanvasMarks, CheckerboardIsTwentyFiveDots) {
  DrawMarkOnCanvas(c_, 18, kX, kY);
  PxSet want;
  // Dots where row and column parity agree: four odd rows of 4 and three even rows of 3 make 25.
  for (int r = 1; r <= 7; ++r)
    for (int col = 1; col <= 7; ++col)
      if (col % 2 == r % 2) want.insert({kX + col - 4, kY + r - 4});
  ASSERT_EQ(want.size(), 25u);
  EXPECT_EQ(Ink(), want);
}

// ---------------------------------------------------------------- frames

namespace {

// The strokes of a frame replayed on a map of colours: horizontal and vertical lines only,
// the end pixel left out.
struct StrokeMap {
  // Later strokes overwrite earlier ones, as painting does, so each pixel keeps the colour of the
  // last stroke over it.
  std::map<Px, TColor> px;
  int x = 0, y = 0;
  TColor pen = 0;
  void MoveTo(int a, int b) { x = a, y = b; }
  // Uses RefLine, so the end pixel is left out, and the current point moves to the end like a
  // canvas pen.
  void LineTo(int a, int b) {
    PxSet s;
    RefLine(s, x, y, a, b);
    for (const auto& p : s) px[p] = pen;
    x = a, y = b;
  }
};

}  // namespace

TEST(Frames, BevelsAndSimpleOutline) {
  // Five distinct colours, so each pixel shows which role painted it.
  const TColor hi = RGB(1, 1, 1), lt = RGB(2, 2, 2), sh = RGB(3, 3, 3), dk = RGB(4, 4, 4), ln = RGB(5, 5, 5);
  // a and b are the outer bevel's top-left and bottom-right colours; c and d the inner bevel's,
  // one pixel in.
  struct Case { TFrameStyle style; TColor a, b, c, d; } cases[] = {
      {TFrameStyle::fsLowered, sh, hi, dk, lt},
      {TFrameStyle::fsRaised, hi, dk, lt, sh},
      {TFrameStyle::fsEmbossed, hi, sh, sh, hi},
      {TFrameStyle::fsEngraved, sh, hi, hi, sh},
  };
  const int L = 5, T = 4, R = 30, B = 20;
  for (const auto& cs : cases) {
    auto bmp = White();
    DrawFrame(bmp->Canvas(), cs.style, L, T, R, B, hi, lt, sh, dk, ln);
    StrokeMap m;
    m.pen = cs.a;
    // The top edge runs to R+1 so that (R, T) is included; the right edge then starts at T+1 and
    // keeps a there.
    m.MoveTo(L, B);
    m.LineTo(L, T);
    m.LineTo(R + 1, T);
    m.MoveTo(R, T + 1);
    m.pen = cs.b;
    m.LineTo(R, B);
    // Running to L-1 includes (L, B), overwriting a with b.
    m.LineTo(L - 1, B);
    m.pen = cs.c;
    m.MoveTo(L + 1, B - 1);
    m.LineTo(L + 1, T + 1);
    m.LineTo(R, T + 1);
    // The inner bottom edge stops short of (L, B-1), which keeps a from the outer left edge, while
    // (L+1, B-1) is overwritten with d.
    m.MoveTo(R - 1, T + 2);
    m.pen = cs.d;
    m.LineTo(R - 1, B - 1);
    m.LineTo(L, B - 1);
    // Every pixel of the canvas is checked, so stray ink anywhere fails.
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        auto it = m.px.find({x, y});
        ASSERT_EQ(bmp->Canvas()->Pixels(x, y), it == m.px.end() ? clWhite : it->second)
            << xmlFrameStyle[static_cast<int>(cs.style)] << " at " << x << "," << y;
      }
    // The outer bevel's colours meet at the corners: A top-left, B on the other three.
    EXPECT_EQ(bmp->Canvas()->Pixels(L, T), cs.a);
    EXPECT_EQ(bmp->Canvas()->Pixels(R, T), cs.a);
    EXPECT_EQ(bmp->Canvas()->Pixels(R, B), cs.b);
    EXPECT_EQ(bmp->Canvas()->Pixels(L, B), cs.b);
    // The pen is left with the last colour used.
    EXPECT_EQ(bmp->Canvas()->Pen()->Color(), cs.d);
  }

  auto bmp = White();
  DrawFrame(bmp->Canvas(), TFrameStyle::fsSimple, L, T, R, B, hi, lt, sh, dk, ln);
  PxSet want;
  // The simple outline is a closed path through the inclusive corners, all in the line colour.
  RefPath(want, {{L, T}, {L, B}, {R, B}, {R, T}}, true);
  EXPECT_EQ(Inked(bmp->Canvas()), want);
  for (const auto& p : want) EXPECT_EQ(bmp->Canvas()->Pixels(p.first, p.second), ln);
  EXPECT_EQ(bmp->Canvas()->Pen()->Color(), ln);

  auto none = White();
  none->Canvas()->Pen()->SetColor(clRed);
  DrawFrame(none->Canvas(), TFrameStyle::fsNone, L, T, R, B, hi, lt, sh, dk, ln);
  // An out-of-range style, like fsNone, draws nothing and leaves the caller's pen colour.
  DrawFrame(none->Canvas(), static_cast<TFrameStyle>(17), L, T, R, B, hi, lt, sh, dk, ln);
  EXPECT_TRUE(Inked(none->Canvas()).empty());
  EXPECT_EQ(none->Canvas()->Pen()->Color(), clRed);
}

TEST(Frames, DrawRectangleCoversAllFourCorners) {
  auto bmp = White();
  bmp->Canvas()->Pen()->SetColor(kInk);
  DrawRectangle(bmp->Canvas(), 30, 25, 3, 2);  // corners given in any order
  PxSet want;
  // Corners 3..30 and 2..25 inclusive, whatever the argument order; RefBox excludes its right and
  // bottom, hence 31 and 26.
  RefBox(want, 3, 2, 31, 26, false);
  EXPECT_EQ(Inked(bmp->Canvas()), want);
}

// ---------------------------------------------------------------- mark bitmaps, printing, fonts

TEST(MarkBitmap, SideAndCentredMark) {
  // The listed pairs fit side = 7 + 2 * size, with size held to 0..255: 5 gives 17, 255 and 300
  // give 517, and negative sizes give 7.
  struct Case { int size, side; } cases[] = {{-5, 7}, {0, 7}, {5, 17}, {255, 517}, {300, 517}};
  for (const auto& cs : cases) {
    auto bmp = CreateMarkAsBitmap(9, clRed, clYellow, cs.size);
    ASSERT_EQ(bmp->Width(), cs.side);
    ASSERT_EQ(bmp->Height(), cs.side);
    // Example side 17: mid = 8, and the square covers 5..11.
    const int mid = cs.side / 2;
    TCanvas* c = bmp->Canvas();
    // Mark 9 is a filled 7 x 7 square around the centre; the rest is background.
    for (int y : {0, mid - 4, mid - 3, mid, mid + 3, mid + 4, cs.side - 1})
      for (int x : {0, mid - 4, mid - 3, mid, mid + 3, mid + 4, cs.side - 1}) {
        // For side 7, mid - 4 is -1, which is skipped.
        if (x < 0 || y < 0 || x >= cs.side || y >= cs.side) continue;
        const bool in = std::abs(x - mid) <= 3 && std::abs(y - mid) <= 3;
        EXPECT_EQ(c->Pixels(x, y), in ? clRed : clYellow) << cs.size << " at " << x << "," << y;
      }
  }
}

TEST(PrintBitmapToPdf, ImageKeepsTheBitmapsSize) {
  QTemporaryDir dir;
  const std::string pdf = dir.filePath("bitmap.pdf").toStdString();
  auto bmp = White(37, 23);
  bmp->Canvas()->Pen()->SetColor(clRed);
  DrawMarkOnCanvas(bmp->Canvas(), 9, 10, 10);
  TPrinter* p = Printer();
  p->SetOutputFileName(pdf);
  p->BeginDoc();
  // The 37 x 23 bitmap is printed into the PDF.
  PrintBitmap(bmp.get(), 200, 300);
  p->EndDoc();
  // Cleared so later printer use does not write into this temporary file.
  p->SetOutputFileName("");
  std::ifstream f(pdf, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  const std::string bytes = ss.str();
  ASSERT_FALSE(bytes.empty());
  const std::size_t w = bytes.find("/Width 37");
  ASSERT_NE(w, std::string::npos);
  // The height key may come before or after the width key in the image dictionary, but no more
  // than 200 bytes before it.
  const std::size_t h = bytes.find("/Height 23", w > 200 ? w - 200 : 0);
  EXPECT_NE(h, std::string::npos);
}

TEST(CanvasFonts, ScaledSizeKeepsPointsAtTheFontsResolution) {
  auto bmp = White();
  TCanvas* screen = bmp->Canvas();
  SetCanvasFontSizeScaled(screen, 12);
  EXPECT_EQ(screen->Font()->Size(), 12);
  // The pixel height is negative: 12 * 96 / 72 = 16.
  EXPECT_EQ(screen->Font()->Height(), -16);  // 12 pt at 96 pixels per inch
  TCanvas paper;
  paper.Font()->SetPixelsPerInch(600);
  SetCanvasFontSizeScaled(&paper, 12);
  EXPECT_EQ(paper.Font()->Size(), 12);
  // 12 * 600 / 72 = 100; the canvas keeps its own resolution.
  EXPECT_EQ(paper.Font()->Height(), -100);  // 12 pt at 600 pixels per inch
  EXPECT_EQ(paper.Font()->PixelsPerInch(), 600);
}

TEST(CanvasFonts, FontIsTrueType) {
  EXPECT_TRUE(FontIsTrueType("DejaVu Sans"));
  EXPECT_TRUE(FontIsTrueType("Arial"));  // drawn with DejaVu Sans
  // An unknown family must throw an EQYRError naming it; any other exception type leaves the test
  // and fails it.
  try {
    FontIsTrueType("No Such Font Family 4711");
    FAIL() << "no exception";
  } catch (const EQYRError& e) {
    EXPECT_NE(std::string(e.Message()).find("No Such Font Family 4711"), std::string::npos);
  }
}
