// LineTo on 32-bit images writes its pixels directly: the bytes must be those of the same
// segment drawn as a path, and the pixels those of the painter's path on a 24-bit image.
#include <gtest/gtest.h>

#include <QImage>
#include <cstring>
#include <random>
#include <vector>

#include "platform/Graphics.h"
#include "platform/QtGraphics.h"

using namespace qyr;

namespace {

// One combination of pen style, pen mode and brush style; each entry is applied alike to all three
// bitmaps of a round.
struct Pen {
  TPenStyle Style;
  TPenMode Mode;
  TBrushStyle Brush;
};

void PreparePen(TCanvas* c, const Pen& p) {
  c->Pen()->SetColor(RGB(200, 30, 90));
  c->Pen()->SetStyle(p.Style);
  c->Pen()->SetMode(p.Mode);
  c->Pen()->SetWidth(1);
  c->Brush()->SetColor(RGB(10, 220, 40));
  c->Brush()->SetStyle(p.Brush);
}

// Gives each pixel a colour that depends on its position, so xor and not modes, whose result
// depends on what lies beneath, differ from pixel to pixel.
void Fill(TBitmap& b) {
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x)
      b.Canvas()->SetPixels(x, y, RGB(static_cast<uint8_t>(x * 3), static_cast<uint8_t>(y * 5), 77));
}

}  // namespace

TEST(CanvasLineDirect, SameBytesAsThePathAndThePainter) {
  const Pen pens[] = {{TPenStyle::psSolid, TPenMode::pmCopy, TBrushStyle::bsSolid},
                      {TPenStyle::psDash, TPenMode::pmCopy, TBrushStyle::bsSolid},
                      {TPenStyle::psDot, TPenMode::pmCopy, TBrushStyle::bsClear},
                      {TPenStyle::psSolid, TPenMode::pmXor, TBrushStyle::bsSolid},
                      {TPenStyle::psDashDot, TPenMode::pmNot, TBrushStyle::bsSolid}};
  std::mt19937 rng(3);
  // Coordinates run from -30 to 90 across the 64-pixel width, and y is shifted by 20 to -50..70
  // across the 48-pixel height, so segments cross every edge.
  std::uniform_int_distribution<int> u(-30, 90);
  for (const Pen& pen : pens) {
    TBitmap line(64, 48), path(64, 48), painter(64, 48);
    line.SetPixelFormat(TPixelFormat::pf32bit);
    path.SetPixelFormat(TPixelFormat::pf32bit);
    // The painter's reference is 24-bit, so it is compared through Pixels colours below, not
    // through bytes.
    painter.SetPixelFormat(TPixelFormat::pf24bit);
    for (TBitmap* b : {&line, &path, &painter}) {
      Fill(*b);
      PreparePen(b->Canvas(), pen);
    }
    {
      // The batch covers only the direct-writing bitmap, so LineTo is checked while a batch is
      // open; it closes at the brace, before any image is read.
      TCanvasBatch batch(line.Canvas());
      for (int i = 0; i < 60; ++i) {
        // Every seventh segment is upright (same X) and every fifth is level (same Y); i = 0 and i
        // = 35 are both, which gives a segment of zero length.
        const TPoint a(u(rng), u(rng) - 20), b(i % 7 == 0 ? a.X : u(rng), i % 5 == 0 ? a.Y : u(rng) - 20);
        line.Canvas()->MoveTo(a.X, a.Y);
        line.Canvas()->LineTo(b.X, b.Y);
        path.Canvas()->Polyline({a, b});
        painter.Canvas()->MoveTo(a.X, a.Y);
        painter.Canvas()->LineTo(b.X, b.Y);
      }
    }
    const QImage& a = line.Image();
    const QImage& b = path.Image();
    ASSERT_EQ(a.sizeInBytes(), b.sizeInBytes());
    // The message names the pen style and mode as numbers.
    EXPECT_EQ(0, std::memcmp(a.constBits(), b.constBits(), static_cast<size_t>(a.sizeInBytes())))
        << static_cast<int>(pen.Style) << "/" << static_cast<int>(pen.Mode);
    for (int y = 0; y < 48; ++y)
      for (int x = 0; x < 64; ++x)
        ASSERT_EQ(line.Canvas()->Pixels(x, y), painter.Canvas()->Pixels(x, y))
            << x << "," << y << " pen " << static_cast<int>(pen.Style) << "/" << static_cast<int>(pen.Mode);
  }
  // A clip region is honoured as on the path.
  TBitmap c1(32, 32), c2(32, 32);
  for (TBitmap* b : {&c1, &c2}) {
    b->SetPixelFormat(TPixelFormat::pf32bit);
    Fill(*b);
    PreparePen(b->Canvas(), pens[0]);
    // The rectangle (5, 5, 20, 20) cuts the segment from (0, 0) to (31, 25) at both ends.
    b->Canvas()->SetClipRect(Rect(5, 5, 20, 20));
  }
  c1.Canvas()->MoveTo(0, 0);
  c1.Canvas()->LineTo(31, 25);
  c2.Canvas()->Polyline({TPoint(0, 0), TPoint(31, 25)});
  EXPECT_EQ(0, std::memcmp(c1.Image().constBits(), c2.Image().constBits(), static_cast<size_t>(c1.Image().sizeInBytes())));
}
