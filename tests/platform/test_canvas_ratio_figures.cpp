// Level and upright figures on images of several pixels per unit written straight into the
// rows: fills, frames, rectangles and the level and upright segments of lines give the
// pixels the painter gives them, at every position within a pixel, at every size, over the
// picture's edges and far beyond them; what the rows cannot draw is left to the painter.
#include <gtest/gtest.h>

#include <QImage>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/Graphics.h"
#include "tests/platform/canvas_ratio_support.h"

using namespace qyr;
using namespace qyr::test;

namespace {

// The ratios of the screens users have, whole, fractional and neither (1.1 and 4/3, which no
// record serves).
const std::vector<double>& FigureRatios() {
  static const std::vector<double> r{1.0, 1.1, 1.25, 4.0 / 3.0, 1.5, 1.75, 2.0, 2.5, 3.0};
  return r;
}

std::string BoxName(const TRect& B) {
  return "(" + std::to_string(B.Left) + ", " + std::to_string(B.Top) + ", " + std::to_string(B.Right) + ", " +
         std::to_string(B.Bottom) + ")";
}

// Boxes on a 40 x 30 target: every position within the period of the ratios measured (8
// units) with sizes from none to five units, each way; boxes given right to left and bottom
// to top; boxes over each edge of the picture, far beyond it and around it.
std::vector<TRect> Boxes() {
  std::vector<TRect> r;
  const int32_t sizes[] = {0, 1, 2, 3, 5};
  for (int32_t x = 0; x < 8; ++x)
    for (int32_t w : sizes) {
      const int32_t y = (x * 5 + 3) % 8;
      for (int32_t h : sizes) r.emplace_back(8 + x, 8 + y, 8 + x + w, 8 + y + h);
      r.emplace_back(3 + x, 2 + (7 - x), 3 + x + w, 2 + (7 - x) + w + 1);
    }
  for (int32_t k = 0; k < 8; ++k) r.emplace_back(20 + k, 15 + 3 * k % 8, 14 + k, 11 + k % 3);
  const TRect edges[] = {
      TRect(-3, 4, 6, 9),      TRect(35, 4, 43, 9),    TRect(4, -2, 9, 3),     TRect(4, 27, 9, 34),
      TRect(-1, -1, 41, 31),   TRect(0, 0, 40, 30),    TRect(39, 29, 40, 30),  TRect(40, 30, 45, 35),
      TRect(-5, -5, 0, 0),     TRect(-30000, 5, 30000, 9), TRect(5, -30000, 9, 30000),
      TRect(-30000, -30000, 30000, 30000), TRect(-1000000, 3, 1000000, 8), TRect(3, -1000000, 7, 1000000),
      TRect(-2000000000, -2000000000, 2000000000, 2000000000), TRect(INT32_MIN, 2, INT32_MAX, 6),
      TRect(1048570, 4, 1048580, 9), TRect(-1048580, -1048580, 1048580, 1048580)};
  r.insert(r.end(), std::begin(edges), std::end(edges));
  return r;
}

}  // namespace

// Fills with a solid brush go through the rows; a patterned brush and a clear one stay as
// they were (the painter's hatch, nothing).
TEST(CanvasRatioFigures, FillsAreThePaintersPixels) {
  for (double r : FigureRatios())
    for (const TRect& b : Boxes())
      for (TBrushStyle bs : {TBrushStyle::bsSolid, TBrushStyle::bsClear, TBrushStyle::bsCross}) {
        if (bs != TBrushStyle::bsSolid && (int64_t{b.Right} - b.Left) % 2) continue;  // fewer of the refused ones
        if (!ExpectSameAsPainter(r, TPixelFormat::pf32bit, "FillRect " + BoxName(b), [&](TCanvas* c) {
              c->Brush()->SetColor(clTeal);
              c->Brush()->SetStyle(bs);
              c->FillRect(b);
            }))
          return;
      }
}

// Frames with a solid brush and with a clear one (which frames in its colour) go through
// the rows; a patterned one stays with the painter.
TEST(CanvasRatioFigures, FramesAreThePaintersPixels) {
  for (double r : FigureRatios())
    for (const TRect& b : Boxes())
      for (TBrushStyle bs : {TBrushStyle::bsSolid, TBrushStyle::bsClear, TBrushStyle::bsDiagCross}) {
        if (bs == TBrushStyle::bsDiagCross && (int64_t{b.Right} - b.Left) % 2) continue;
        if (!ExpectSameAsPainter(r, TPixelFormat::pf32bit, "FrameRect " + BoxName(b), [&](TCanvas* c) {
              c->Brush()->SetColor(clPurple);
              c->Brush()->SetStyle(bs);
              c->FrameRect(b);
            }))
          return;
      }
}

namespace {

// A rectangle's pen and brush.
struct TRectangleStyle {
  const char* Name;
  TPenStyle Pen;
  int32_t Width;
  TPenMode Mode;
  TBrushStyle Brush;
  bool Every;  // drawn in every box (the others in some)
};

const TRectangleStyle kRectangleStyles[] = {
    {"solid pen, solid brush", TPenStyle::psSolid, 1, TPenMode::pmCopy, TBrushStyle::bsSolid, true},
    {"solid pen, clear brush", TPenStyle::psSolid, 1, TPenMode::pmCopy, TBrushStyle::bsClear, true},
    {"clear pen, solid brush", TPenStyle::psClear, 1, TPenMode::pmCopy, TBrushStyle::bsSolid, true},
    {"inside-frame pen, solid brush", TPenStyle::psInsideFrame, 1, TPenMode::pmCopy, TBrushStyle::bsSolid, false},
    {"clear pen, clear brush", TPenStyle::psClear, 1, TPenMode::pmCopy, TBrushStyle::bsClear, false},
    // Left to the painter.
    {"dotted pen", TPenStyle::psDot, 1, TPenMode::pmCopy, TBrushStyle::bsSolid, false},
    {"two-unit pen", TPenStyle::psSolid, 2, TPenMode::pmCopy, TBrushStyle::bsSolid, false},
    {"exclusive-or pen", TPenStyle::psSolid, 1, TPenMode::pmXor, TBrushStyle::bsSolid, false},
    {"exclusive-or, no pen", TPenStyle::psClear, 1, TPenMode::pmXor, TBrushStyle::bsSolid, false},
    {"hatched brush", TPenStyle::psSolid, 1, TPenMode::pmCopy, TBrushStyle::bsBDiagonal, false},
    {"no operation", TPenStyle::psSolid, 1, TPenMode::pmNop, TBrushStyle::bsSolid, false},
};

}  // namespace

// Rectangles of a one-unit pen (or none) that copies its colour, with a solid or clear brush,
// go through the rows; every other pen and brush stays with the painter.  Each gives the
// painter's pixels, and a rectangle of one unit across with a pen too (the painter's flat
// outline).
TEST(CanvasRatioFigures, RectanglesAreThePaintersPixels) {
  const std::vector<TRect> boxes = Boxes();
  for (double r : FigureRatios())
    for (const TRectangleStyle& s : kRectangleStyles)
      for (size_t i = 0; i < boxes.size(); ++i) {
        if (!s.Every && i % 5 != 0 && i + 20 < boxes.size()) continue;
        const TRect& b = boxes[i];
        if (!ExpectSameAsPainter(r, TPixelFormat::pf32bit, std::string("Rectangle ") + s.Name + " " + BoxName(b),
                                 [&](TCanvas* c) {
                                   c->Pen()->SetColor(clNavy);
                                   c->Pen()->SetStyle(s.Pen);
                                   c->Pen()->SetWidth(s.Width);
                                   c->Pen()->SetMode(s.Mode);
                                   c->Brush()->SetColor(clYellow);
                                   c->Brush()->SetStyle(s.Brush);
                                   c->Rectangle(b);
                                 }))
          return;
      }
}

// Level and upright segments of a solid one-unit pen that copies its colour go through the
// rows, from every position within a pixel, in both directions, of every length from none;
// over the edges and far beyond them.  Slanted segments in the same path stay with the
// painter; styled, wide and combining pens too.
TEST(CanvasRatioFigures, LevelAndUprightLinesAreThePaintersPixels) {
  std::vector<std::vector<TPoint>> paths;
  for (int32_t x = 0; x < 8; ++x)
    for (int32_t d = -6; d <= 6; ++d) {
      const int32_t y = (3 * x + 2) % 8 + 10;
      paths.push_back({TPoint(10 + x, y), TPoint(10 + x + d, y)});
      paths.push_back({TPoint(y, 10 + x), TPoint(y, 10 + x + d)});
    }
  // Paths of several segments, closed by hand, mixed with slanted segments.
  paths.push_back({TPoint(3, 3), TPoint(12, 3), TPoint(12, 9), TPoint(3, 9), TPoint(3, 3)});
  paths.push_back({TPoint(5, 20), TPoint(9, 20), TPoint(14, 26), TPoint(14, 12), TPoint(21, 5), TPoint(29, 5)});
  paths.push_back({TPoint(30, 2), TPoint(30, 2), TPoint(30, 8), TPoint(30, 8), TPoint(36, 8)});
  // Over the edges, far beyond them, and across the whole range of coordinates.
  paths.push_back({TPoint(-4, 5), TPoint(44, 5), TPoint(44, -3), TPoint(39, -3), TPoint(39, 33)});
  paths.push_back({TPoint(0, 0), TPoint(40, 0), TPoint(40, 30), TPoint(0, 30), TPoint(0, 0)});
  paths.push_back({TPoint(-30000, 12), TPoint(30000, 12), TPoint(30000, 13), TPoint(-30000, 13)});
  paths.push_back({TPoint(17, -1000000), TPoint(17, 1000000)});
  paths.push_back({TPoint(INT32_MIN, 7), TPoint(INT32_MAX, 7)});
  paths.push_back({TPoint(-1048576, 9), TPoint(1048576, 9), TPoint(1048576, 10), TPoint(1048577, 10)});
  struct TLineStyle {
    const char* Name;
    TPenStyle Pen;
    int32_t Width;
    TPenMode Mode;
  };
  const TLineStyle styles[] = {{"solid", TPenStyle::psSolid, 1, TPenMode::pmCopy},
                               {"inside-frame", TPenStyle::psInsideFrame, 1, TPenMode::pmCopy},
                               {"dashed", TPenStyle::psDash, 1, TPenMode::pmCopy},
                               {"two-unit", TPenStyle::psSolid, 2, TPenMode::pmCopy},
                               {"not-exclusive-or", TPenStyle::psSolid, 1, TPenMode::pmNotXor},
                               {"clear", TPenStyle::psClear, 1, TPenMode::pmCopy}};
  for (double r : FigureRatios())
    for (const TLineStyle& s : styles)
      for (size_t i = 0; i < paths.size(); ++i) {
        if (s.Mode != TPenMode::pmCopy && i % 7 != 0 && i + 10 < paths.size()) continue;
        const auto& path = paths[i];
        const auto style = [&](TCanvas* c) {
          c->Pen()->SetColor(clMaroon);
          c->Pen()->SetStyle(s.Pen);
          c->Pen()->SetWidth(s.Width);
          c->Pen()->SetMode(s.Mode);
          c->Brush()->SetColor(clLime);
        };
        const std::string name = std::string(s.Name) + " path " + std::to_string(i);
        if (!ExpectSameAsPainter(r, TPixelFormat::pf32bit, "Polyline, " + name, [&](TCanvas* c) {
              style(c);
              c->Polyline(path);
            }))
          return;
        if (!ExpectSameAsPainter(r, TPixelFormat::pf32bit, "LineTo, " + name, [&](TCanvas* c) {
              style(c);
              c->MoveTo(path[0].X, path[0].Y);
              for (size_t k = 1; k < path.size(); ++k) c->LineTo(path[k].X, path[k].Y);
            }))
          return;
      }
}

// Figures through the rows and figures through the painter mixed in one batch (whose
// painter stays open on the rows the others write), on pictures of 15 and 24 bits (which
// stay with the painter) and on a premultiplied picture with transparent pixels (whose
// written pixels become opaque, as the painter's are).
TEST(CanvasRatioFigures, MixedDrawingsInBatchesAndOtherFormats) {
  const auto draw = [](TCanvas* c) {
    TCanvasBatch batch(c);
    c->Pen()->SetColor(clRed);
    c->Brush()->SetColor(clBlue);
    c->Rectangle(3, 3, 15, 11);
    c->Ellipse(5, 5, 20, 18);
    c->MoveTo(2, 20);
    c->LineTo(30, 20);
    c->LineTo(35, 27);
    c->Brush()->SetColor(clGreen);
    c->FillRect(TRect(10, 8, 25, 14));
    c->TextOut(12, 12, "Ab");
    c->Pen()->SetColor(clFuchsia);
    c->Brush()->SetStyle(TBrushStyle::bsClear);
    c->Rectangle(20, 2, 38, 25);
    c->Polygon({TPoint(25, 5), TPoint(33, 9), TPoint(28, 16)});
    c->FrameRect(TRect(1, 1, 39, 29));
  };
  for (double r : FigureRatios())
    for (TPixelFormat f : {TPixelFormat::pf32bit, TPixelFormat::pf24bit, TPixelFormat::pf15bit})
      ExpectSameAsPainter(r, f, "mixed drawing on " + RowsBitsOf(f) + " bits", draw);
  for (double r : FigureRatios()) {
    SCOPED_TRACE("premultiplied at ratio " + std::to_string(r));
    QImage pictures[2];
    for (int painter = 0; painter < 2; ++painter) {
      QImage img(static_cast<int>(std::ceil(40 * r)), static_cast<int>(std::ceil(30 * r)),
                 QImage::Format_ARGB32_Premultiplied);
      img.setDevicePixelRatio(r);
      for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) img.setPixel(x, y, (x + y) % 3 ? qRgba(0, 0, 0, 0) : qRgba(9, 20, 30, 128));
      TCanvas c;
      c.SetImage(&img);
      if (painter) c.SetClipRect(TRect(-5, -5, 50, 40));
      draw(&c);
      c.ClearTarget();
      pictures[painter] = img;
    }
    EXPECT_TRUE(pictures[0] == pictures[1]);
  }
}

namespace {

// A small figure drawn with its origin at (X, Y).
struct TSmallFigure {
  std::string Name;
  std::function<void(TCanvas*, int32_t X, int32_t Y)> Draw;
  bool Exact = true;  // the records give the painter's pixels exactly
};

std::vector<TSmallFigure> SmallFigures() {
  std::vector<TSmallFigure> r;
  const TPoint deltas[] = {TPoint(5, 2),   TPoint(-5, 2),  TPoint(2, 5),  TPoint(2, -5), TPoint(-7, -3),
                           TPoint(1, 1),   TPoint(-1, 1),  TPoint(12, 11), TPoint(3, -1), TPoint(30, 7),
                           TPoint(-31, 2), TPoint(40, 3)};
  for (const TPoint& d : deltas)
    r.push_back({"line by " + std::to_string(d.X) + ", " + std::to_string(d.Y), [d](TCanvas* C, int32_t X, int32_t Y) {
                   C->MoveTo(X, Y);
                   C->LineTo(X + d.X, Y + d.Y);
                 }});
  r.push_back({"polyline", [](TCanvas* C, int32_t X, int32_t Y) {
                 C->Polyline({TPoint(X, Y), TPoint(X + 4, Y + 1), TPoint(X + 4, Y + 6), TPoint(X - 2, Y + 9)});
               }});
  const TPoint sizes[] = {TPoint(1, 1), TPoint(2, 2), TPoint(3, 3), TPoint(2, 5),   TPoint(7, 4),
                          TPoint(8, 8), TPoint(11, 6), TPoint(30, 20), TPoint(33, 5)};
  for (const TPoint& s : sizes)
    r.push_back({"ellipse " + std::to_string(s.X) + " x " + std::to_string(s.Y),
                 [s](TCanvas* C, int32_t X, int32_t Y) { C->Ellipse(X, Y, X + s.X, Y + s.Y); }, false});
  const std::vector<std::vector<TPoint>> polygons = {
      {TPoint(0, 0), TPoint(6, 2), TPoint(1, 5)},
      {TPoint(0, 0), TPoint(-5, -2), TPoint(-2, -5)},
      {TPoint(0, 0), TPoint(5, 0), TPoint(7, -3), TPoint(2, -3)},
      {TPoint(0, 0), TPoint(3, -3), TPoint(3, 5), TPoint(0, 8)},
      {TPoint(0, 0), TPoint(9, 1), TPoint(0, 2), TPoint(9, 3)},  // crossing itself: the fill mode shows
      {TPoint(0, 0), TPoint(31, 1), TPoint(2, 4)},
      {TPoint(0, 0), TPoint(4, 4), TPoint(0, 0)},
  };
  for (size_t k = 0; k < polygons.size(); ++k)
    r.push_back({"polygon " + std::to_string(k), [p = polygons[k]](TCanvas* C, int32_t X, int32_t Y) {
                   std::vector<TPoint> pts;
                   for (const TPoint& q : p) pts.emplace_back(X + q.X, Y + q.Y);
                   C->Polygon(pts);
                 }, false});
  return r;
}

// Draw through the rows (with records) and through the painter on a target of Size units:
// the pixels the records give may differ from the painter's only on the edges of figures
// (the painter's pixels of a round figure change by one pixel of its edge here and there with
// its place in the picture), and only a few of them (MaxDiffering).  True when they hold.
bool ExpectNearPainter(double Ratio, const std::string& What, const std::function<void(TCanvas*)>& Draw, TPoint Size,
                       int MaxDiffering) {
  SCOPED_TRACE(What + " at ratio " + std::to_string(Ratio));
  const TOutcome rows = DrawOnTarget(Ratio, TPixelFormat::pf32bit, false, Draw, Size);
  const TOutcome painter = DrawOnTarget(Ratio, TPixelFormat::pf32bit, true, Draw, Size);
  const QImage& a = rows.Image;
  const QImage& b = painter.Image;
  const QImage ground = Speckled(Size.X, Size.Y, Ratio, TPixelFormat::pf32bit, 99)->Image();
  EXPECT_EQ(rows.Changes, painter.Changes);
  int differing = 0, inside = 0;
  for (int y = 0; y < b.height(); ++y)
    for (int x = 0; x < b.width(); ++x) {
      if (a.pixel(x, y) == b.pixel(x, y)) continue;
      ++differing;
      // An edge pixel: the painter gave a neighbour another colour, and the rows gave this
      // pixel the colour of a neighbour or left it as it was.
      bool edge = false, neighbours = a.pixel(x, y) == ground.pixel(x, y);
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
          if (!b.valid(x + dx, y + dy) || (dx == 0 && dy == 0)) continue;
          edge = edge || b.pixel(x + dx, y + dy) != b.pixel(x, y);
          neighbours = neighbours || b.pixel(x + dx, y + dy) == a.pixel(x, y);
        }
      if (!edge || !neighbours) ++inside;
    }
  EXPECT_EQ(inside, 0) << "pixels differing inside a figure";
  EXPECT_LE(differing, MaxDiffering);
  return inside == 0 && differing <= MaxDiffering && rows.Changes == painter.Changes;
}

}  // namespace

// Small slanted and round figures drawn again at the same places within a pixel come from
// their records: drawn at every phase three times, in two colours, with and without a brush,
// and over the picture's edges, they give the painter's pixels (lines exactly, round figures
// but for a pixel of an edge here and there); a dashed pen stays with the painter.
TEST(CanvasRatioFigures, RecordedFiguresAreThePaintersPixels) {
  struct TStyle {
    const char* Name;
    TPenStyle Pen;
    TBrushStyle Brush;
    TFillMode Fill;
  };
  const TStyle styles[] = {{"solid pen and brush", TPenStyle::psSolid, TBrushStyle::bsSolid, TFillMode::fmAlternate},
                           {"clear brush", TPenStyle::psSolid, TBrushStyle::bsClear, TFillMode::fmWinding},
                           {"clear pen", TPenStyle::psClear, TBrushStyle::bsSolid, TFillMode::fmWinding},
                           {"dashed pen", TPenStyle::psDash, TBrushStyle::bsSolid, TFillMode::fmAlternate}};
  for (double r : FigureRatios())
    for (const TSmallFigure& f : SmallFigures())
      for (const TStyle& s : styles)
        if (!ExpectNearPainter(
                r, f.Name + ", " + s.Name,
                [&](TCanvas* c) {
                  c->Pen()->SetStyle(s.Pen);
                  c->Brush()->SetStyle(s.Brush);
                  c->SetPolyFillMode(s.Fill);
                  for (int32_t k = 0; k < 3; ++k) {
                    c->Pen()->SetColor(k == 1 ? clRed : clNavy);
                    if (s.Brush == TBrushStyle::bsSolid) c->Brush()->SetColor(k == 1 ? clAqua : clOlive);
                    for (int32_t py = 0; py < 4; ++py)
                      for (int32_t px = 0; px < 4; ++px) f.Draw(c, 14 + px + 8 * k, 12 + py + 8 * k);
                  }
                  // Over each edge, and a figure seen only there.
                  f.Draw(c, -2, 20);
                  f.Draw(c, 58, 40);
                  f.Draw(c, 30, -3);
                  f.Draw(c, 20, 58);
                },
                TPoint(60, 60), f.Exact ? 0 : 4))
          return;
}
