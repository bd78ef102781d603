// Canvas pixel rules, colours, fonts and pictures.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QSvgGenerator>
#include <QImage>
#include <QImageWriter>
#include <QTemporaryDir>

#include <filesystem>
#include <memory>

#include "platform/Graphics.h"
#include "platform/QtGraphics.h"

using namespace qyr;

namespace {

// A white 32-bit bitmap of the given size.
std::unique_ptr<TBitmap> WhiteBitmap(int w, int h) {
  auto b = std::make_unique<TBitmap>();
  b->SetPixelFormat(TPixelFormat::pf32bit);
  b->SetSize(w, h);
  b->Canvas()->Brush()->SetColor(clWhite);
  b->Canvas()->FillRect(Rect(0, 0, w, h));
  return b;
}

int CountColor(TCanvas* c, int w, int h, TColor col) {
  int n = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) n += c->Pixels(x, y) == col;
  return n;
}

}  // namespace

TEST(Colors, ConversionsAndNames) {
  EXPECT_EQ(ColorToRGB(clRed), 0x0000FF);
  EXPECT_EQ(ColorToRGB(clBtnFace), RGB(240, 240, 240));
  EXPECT_EQ(ColorToRGB(clWindow), clWhite);
  EXPECT_EQ(ColorToRGB(clNone), clNone);
  EXPECT_EQ(static_cast<uint32_t>(clBtnFace), 0xFF00000Fu);
  EXPECT_EQ(RGB(1, 2, 3), 0x030201);
  EXPECT_EQ(GetRValue(0x030201), 1);
  EXPECT_EQ(GetGValue(0x030201), 2);
  EXPECT_EQ(GetBValue(0x030201), 3);
  struct {
    TColor c;
    const char* s;
  } table[] = {{clRed, "clRed"},         {clBtnFace, "clBtnFace"}, {clNone, "clNone"},
               {clDefault, "clDefault"}, {0x123456, "$00123456"}, {clMoneyGreen, "clMoneyGreen"}};
  for (const auto& t : table) {
    EXPECT_EQ(ColorToString(t.c), t.s);
    EXPECT_EQ(StringToColor(t.s), t.c);
  }
  EXPECT_EQ(StringToColor("clred"), clRed);
  EXPECT_EQ(StringToColor("255"), 255);
  EXPECT_THROW(StringToColor("reddish"), EConvertError);
}

TEST(Graphics, BrushPenFontObjects) {
  TBrush b;
  b.SetStyle(TBrushStyle::bsClear);
  int changes = 0;
  b.OnChange = [&](TObject*) { ++changes; };
  b.SetColor(clRed);
  EXPECT_EQ(b.Style(), TBrushStyle::bsSolid);  // a colour makes a clear brush solid
  EXPECT_EQ(changes, 1);

  TFont f;
  f.SetSize(10);
  EXPECT_EQ(f.Height(), -13);
  EXPECT_EQ(f.Size(), 10);
  TFont printerFont;
  printerFont.SetPixelsPerInch(600);
  printerFont.Assign(&f);  // point size kept at another resolution
  EXPECT_EQ(printerFont.Size(), 10);
  EXPECT_EQ(printerFont.Height(), -83);
  EXPECT_EQ(SubstituteFontName("Arial"), "DejaVu Sans");
  EXPECT_EQ(SubstituteFontName("Courier New"), "DejaVu Sans Mono");
  EXPECT_EQ(SubstituteFontName("Times New Roman"), "DejaVu Serif");
  EXPECT_EQ(SubstituteFontName("DejaVu Sans"), "DejaVu Sans");
  EXPECT_TRUE(FontInstalled("Arial"));  // drawn as DejaVu Sans, which the project installs
  EXPECT_TRUE(FontIsScalable("Courier New"));
  EXPECT_FALSE(FontInstalled("No Such Font Family"));
  EXPECT_FALSE(FontIsScalable("No Such Font Family"));
  TPen p;
  EXPECT_THROW(p.Assign(&f), EConvertError);
}

// A line in each of the eight directions: the start pixel is drawn, the end pixel not.
TEST(Canvas, LinesKeepStartDropEnd) {
  const int dirs[8][2] = {{1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}};
  for (const auto& d : dirs) {
    for (int steep = 0; steep < 2; ++steep) {
      auto b = WhiteBitmap(40, 40);
      TCanvas* c = b->Canvas();
      c->Pen()->SetColor(clBlack);
      int ex = 20 + d[0] * (steep && d[0] && d[1] ? 7 : 10), ey = 20 + d[1] * 10;
      c->MoveTo(20, 20);
      c->LineTo(ex, ey);
      SCOPED_TRACE(testing::Message() << "to " << ex << "," << ey);
      EXPECT_EQ(c->Pixels(20, 20), clBlack);
      EXPECT_EQ(c->Pixels(ex, ey), clWhite);
      int len = std::max(std::abs(ex - 20), std::abs(ey - 20));
      EXPECT_EQ(CountColor(c, 40, 40, clBlack), len);  // one pixel per major step
      EXPECT_EQ(c->PenPos(), Point(ex, ey));
    }
  }
}

TEST(Canvas, PolylineClosedPathCoversCorners) {
  auto b = WhiteBitmap(20, 20);
  TCanvas* c = b->Canvas();
  c->Polyline({Point(2, 2), Point(10, 2), Point(10, 8), Point(2, 8), Point(2, 2)});
  for (auto p : {Point(2, 2), Point(10, 2), Point(10, 8), Point(2, 8)}) EXPECT_EQ(c->Pixels(p.X, p.Y), clBlack);
  EXPECT_EQ(CountColor(c, 20, 20, clBlack), 2 * 8 + 2 * 6);
}

TEST(Canvas, BoxesExcludeRightAndBottom) {
  for (int kind = 0; kind < 3; ++kind) {
    auto b = WhiteBitmap(30, 30);
    TCanvas* c = b->Canvas();
    c->Pen()->SetColor(clBlack);
    c->Brush()->SetColor(clRed);
    if (kind == 0) c->Rectangle(5, 5, 15, 12);
    if (kind == 1) c->Ellipse(5, 5, 15, 12);
    if (kind == 2) c->FillRect(Rect(5, 5, 15, 12));
    SCOPED_TRACE(kind);
    int minX = 99, maxX = -1, minY = 99, maxY = -1;
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 30; ++x)
        if (c->Pixels(x, y) != clWhite) {
          minX = std::min(minX, x);
          maxX = std::max(maxX, x);
          minY = std::min(minY, y);
          maxY = std::max(maxY, y);
        }
    EXPECT_EQ(minX, 5);
    EXPECT_EQ(maxX, 14);
    EXPECT_EQ(minY, 5);
    EXPECT_EQ(maxY, 11);
  }
  // Rectangle: outline in the pen colour, interior in the brush colour.
  auto b = WhiteBitmap(30, 30);
  TCanvas* c = b->Canvas();
  c->Brush()->SetColor(clRed);
  c->Rectangle(5, 5, 15, 12);
  EXPECT_EQ(c->Pixels(14, 11), clBlack);
  EXPECT_EQ(c->Pixels(6, 6), clRed);
  EXPECT_EQ(CountColor(c, 30, 30, clRed), 8 * 5);
  // FrameRect draws the border in the brush colour.
  c->Brush()->SetColor(clBlue);
  c->FrameRect(Rect(20, 20, 25, 24));
  EXPECT_EQ(CountColor(c, 30, 30, clBlue), 2 * 5 + 2 * 2);
}

// Ellipses, round rectangles and full pies and chords of every small size touch all four
// sides of their box and stay inside it, with and without a pen.
TEST(Canvas, RoundFiguresFillTheirBoxExactly) {
  for (int kind = 0; kind < 4; ++kind)
  for (int pen = 0; pen < 2; ++pen)
    for (int w = 1; w <= 24; ++w)
      for (int h = 1; h <= 24; ++h) {
        auto b = WhiteBitmap(32, 32);
        TCanvas* c = b->Canvas();
        c->Pen()->SetStyle(pen ? TPenStyle::psSolid : TPenStyle::psClear);
        c->Brush()->SetColor(clRed);
        SCOPED_TRACE(kind);
        if (kind == 0) c->Ellipse(3, 4, 3 + w, 4 + h);
        if (kind == 1) c->RoundRect(3, 4, 3 + w, 4 + h, 7, 5);
        if (kind == 2) c->Pie(3, 4, 3 + w, 4 + h, 30, 5, 30, 5);  // equal rays: the whole ellipse
        if (kind == 3) c->Chord(3, 4, 3 + w, 4 + h, 0, 0, 0, 0);
        int minX = 99, maxX = -1, minY = 99, maxY = -1;
        for (int y = 0; y < 32; ++y)
          for (int x = 0; x < 32; ++x)
            if (c->Pixels(x, y) != clWhite) {
              minX = std::min(minX, x);
              maxX = std::max(maxX, x);
              minY = std::min(minY, y);
              maxY = std::max(maxY, y);
            }
        if (!pen && (w < 3 || h < 3)) continue;  // a pen-less ellipse is one pixel smaller
        int ew = pen ? w : w - 1, eh = pen ? h : h - 1;
        ASSERT_EQ(minX, 3) << w << "x" << h << " pen " << pen;
        ASSERT_EQ(minY, 4) << w << "x" << h;
        ASSERT_EQ(maxX, 3 + ew - 1) << w << "x" << h;
        ASSERT_EQ(maxY, 4 + eh - 1) << w << "x" << h;
      }
}

// Figures reaching far outside the image cost time and memory by the part that shows.
TEST(Canvas, HugeFiguresAreClippedNotTraced) {
  auto b = WhiteBitmap(50, 50);
  TCanvas* c = b->Canvas();
  c->MoveTo(5, 5);
  c->LineTo(1000000000, 500000000);
  EXPECT_EQ(c->Pixels(5, 5), clBlack);
  EXPECT_EQ(CountColor(c, 50, 50, clBlack), 45);  // one pixel per column from 5 to 49
  EXPECT_EQ(c->Pixels(25, 15), clBlack);  // on the line's course: y = 5 + (x - 5) / 2
  EXPECT_EQ(c->Pixels(49, 27), clBlack);
  // Axis-parallel segments between the extreme coordinates.
  c->MoveTo(INT32_MIN, 40);
  c->LineTo(INT32_MAX, 40);
  c->LineTo(INT32_MAX, INT32_MIN);
  c->MoveTo(45, INT32_MAX);
  c->LineTo(45, INT32_MIN);
  // Row 40 and column 45, which meets row 40 at (45, 40) and the first line at (45, 25).
  EXPECT_EQ(CountColor(c, 50, 50, clBlack), 45 + 50 + 48);
  // A rectangle and a frame around the whole coordinate range: only the interior shows.
  auto r = WhiteBitmap(50, 50);
  r->Canvas()->Brush()->SetColor(clBlue);
  r->Canvas()->Rectangle(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX);
  EXPECT_EQ(CountColor(r->Canvas(), 50, 50, clBlue), 50 * 50);
  r->Canvas()->Brush()->SetColor(clRed);
  r->Canvas()->FrameRect(Rect(INT32_MIN, 10, INT32_MAX, 20));  // only its top and bottom rows show
  EXPECT_EQ(CountColor(r->Canvas(), 50, 50, clRed), 2 * 50);
  r->Canvas()->FillRect(Rect(-5, INT32_MIN, 3, INT32_MAX));
  EXPECT_EQ(CountColor(r->Canvas(), 50, 50, clRed), 2 * 50 + 3 * 50 - 2 * 3);
  c->Brush()->SetColor(clRed);
  c->Ellipse(-1000000000, -1000000000, 1000000000, 1000000000);  // the image lies inside
  EXPECT_EQ(CountColor(c, 50, 50, clRed), 50 * 50);
  c->Pie(-1000000000, -1000000000, 1000000000, 1000000000, 1000000000, 0, 0, -1000000000);
  EXPECT_EQ(c->Pixels(25, 25), clRed);
}

TEST(Canvas, XorFigureDrawnTwiceRestoresPixels) {
  auto b = WhiteBitmap(60, 60);
  TCanvas* c = b->Canvas();
  // A background with several colours.
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 60; ++x) c->SetPixels(x, y, RGB(x * 4, y * 4, (x * y) & 0xFF));
  QImage before = b->Image().copy();
  c->Pen()->SetMode(TPenMode::pmXor);
  c->Pen()->SetColor(clWhite);
  c->Brush()->SetStyle(TBrushStyle::bsClear);
  for (int pass = 0; pass < 2; ++pass) {
    c->Rectangle(3, 4, 40, 30);
    c->MoveTo(0, 59);
    c->LineTo(59, 7);
    c->Polyline({Point(10, 10), Point(50, 20), Point(20, 50), Point(10, 10)});
    c->Ellipse(5, 5, 55, 45);
    c->DrawFocusRect(Rect(8, 8, 30, 30));
    c->Pie(2, 2, 40, 30, 40, 10, 2, 2);
    c->Chord(10, 12, 58, 50, 58, 12, 10, 50);
    c->Arc(0, 0, 60, 60, 0, 60, 60, 0);
    c->RoundRect(4, 30, 50, 58, 12, 9);
    if (pass == 0) {
      EXPECT_NE(b->Image(), before);
    }
  }
  EXPECT_EQ(b->Image(), before);
  // Not-XOR and invert behave the same way.
  for (TPenMode m : {TPenMode::pmNotXor, TPenMode::pmNot}) {
    c->Pen()->SetMode(m);
    c->Rectangle(1, 1, 50, 50);
    c->Rectangle(1, 1, 50, 50);
    EXPECT_EQ(b->Image(), before);
  }
}

TEST(Canvas, DashedPenOverSolidBrushFillsGaps) {
  auto b = WhiteBitmap(60, 10);
  TCanvas* c = b->Canvas();
  c->Pen()->SetStyle(TPenStyle::psDash);
  c->Pen()->SetColor(clBlack);
  c->Brush()->SetColor(clYellow);
  c->MoveTo(0, 5);
  c->LineTo(48, 5);
  // 18 on, 6 off: pixels 18..23 and 42..47 are gaps in the background colour.
  for (int x = 0; x < 48; ++x) EXPECT_EQ(c->Pixels(x, 5), (x % 24) < 18 ? clBlack : clYellow) << x;
  EXPECT_EQ(c->Pixels(48, 5), clWhite);
  // With a clear brush the gaps stay as they were.
  c->Brush()->SetStyle(TBrushStyle::bsClear);
  c->MoveTo(0, 7);
  c->LineTo(48, 7);
  EXPECT_EQ(c->Pixels(20, 7), clWhite);
  EXPECT_EQ(c->Pixels(2, 7), clBlack);
}

TEST(Canvas, TextAnchoredTopLeftAndMeasured) {
  auto b = WhiteBitmap(200, 80);
  TCanvas* c = b->Canvas();
  c->Font()->SetName("Arial");
  c->Font()->SetSize(12);
  c->Font()->SetColor(clBlack);
  c->Brush()->SetColor(clAqua);
  const std::string text = "HgHg";
  TSize ext = c->TextExtent(text);
  EXPECT_GT(ext.cx, 20);
  EXPECT_GT(ext.cy, 12);
  EXPECT_EQ(c->TextWidth(text), ext.cx);
  c->TextOut(30, 20, text);
  // The opaque text cell covers exactly (30, 20) .. (30 + cx, 20 + cy).
  EXPECT_NE(c->Pixels(30, 20), clWhite);
  EXPECT_NE(c->Pixels(30 + ext.cx - 1, 20 + ext.cy - 1), clWhite);
  EXPECT_EQ(c->Pixels(29, 20), clWhite);
  EXPECT_EQ(c->Pixels(30, 19), clWhite);
  EXPECT_EQ(c->Pixels(30 + ext.cx, 20), clWhite);
  EXPECT_EQ(c->Pixels(30, 20 + ext.cy), clWhite);
  EXPECT_EQ(c->PenPos(), Point(30 + ext.cx, 20));
  // Dark glyph pixels start near the top of the cell ("H" reaches the ascent line).
  int firstDark = -1;
  for (int y = 20; y < 20 + ext.cy && firstDark < 0; ++y)
    for (int x = 30; x < 30 + ext.cx; ++x)
      if (GetRValue(c->Pixels(x, y)) < 100) {
        firstDark = y;
        break;
      }
  EXPECT_GE(firstDark, 20);
  EXPECT_LT(firstDark, 20 + ext.cy / 2);
  // Transparent text leaves the background.
  c->Brush()->SetStyle(TBrushStyle::bsClear);
  c->TextOut(30, 50, "i");
  EXPECT_EQ(c->Pixels(30, 50), clWhite);
}

TEST(Canvas, RotatedTextTurnsAboutTopLeft) {
  auto b = WhiteBitmap(100, 100);
  TCanvas* c = b->Canvas();
  c->Font()->SetSize(14);
  c->Font()->SetColor(clBlack);
  c->Font()->SetOrientation(900);  // upward
  c->Brush()->SetColor(clRed);
  c->TextOut(40, 90, "HHHH");
  TSize e = c->TextExtent("HHHH");
  // The cell lies above and to the right of the anchor.
  EXPECT_EQ(c->Pixels(40 + e.cy / 2, 90 - e.cx / 2) == clWhite, false);
  EXPECT_EQ(c->Pixels(39 - 2, 90 - e.cx / 2), clWhite);
  EXPECT_EQ(c->Pixels(41, 92), clWhite);
}

TEST(Canvas, FloodFillStopsAtBorder) {
  auto b = WhiteBitmap(40, 40);
  TCanvas* c = b->Canvas();
  c->Pen()->SetColor(clBlue);
  c->Brush()->SetStyle(TBrushStyle::bsClear);
  c->Rectangle(5, 5, 20, 20);
  c->Brush()->SetColor(clRed);
  c->FloodFill(10, 10, clBlue, TFillStyle::fsBorder);
  EXPECT_EQ(CountColor(c, 40, 40, clRed), 13 * 13);
  EXPECT_EQ(c->Pixels(4, 4), clWhite);
  EXPECT_EQ(c->Pixels(25, 25), clWhite);
  // Surface fill replaces the connected white area outside the box.
  c->Brush()->SetColor(clGreen);
  c->FloodFill(0, 0, clWhite, TFillStyle::fsSurface);
  EXPECT_EQ(CountColor(c, 40, 40, clWhite), 0);
  EXPECT_EQ(CountColor(c, 40, 40, clRed), 13 * 13);
}

TEST(Canvas, PolygonFillModesAndClip) {
  // A pentagram: alternate mode leaves the centre empty, winding mode fills it.
  std::vector<TPoint> star{Point(50, 5), Point(79, 95), Point(3, 39), Point(97, 39), Point(21, 95)};
  for (int mode = 0; mode < 2; ++mode) {
    auto b = WhiteBitmap(100, 100);
    TCanvas* c = b->Canvas();
    c->Pen()->SetStyle(TPenStyle::psClear);
    c->Brush()->SetColor(clBlack);
    c->SetPolyFillMode(mode ? TFillMode::fmWinding : TFillMode::fmAlternate);
    c->Polygon(star);
    EXPECT_EQ(c->Pixels(50, 55), mode ? clBlack : clWhite);
    EXPECT_EQ(c->Pixels(50, 20), clBlack);
  }
  auto b = WhiteBitmap(50, 50);
  TCanvas* c = b->Canvas();
  c->SetClipRect(Rect(10, 10, 20, 20));
  EXPECT_EQ(c->ClipRect(), Rect(10, 10, 20, 20));
  c->Brush()->SetColor(clRed);
  c->FillRect(Rect(0, 0, 50, 50));
  c->SetPixels(5, 5, clBlue);
  EXPECT_EQ(CountColor(c, 50, 50, clRed), 100);
  EXPECT_EQ(c->Pixels(5, 5), clWhite);
  // Lines and ellipses keep to the clip rectangle too.
  c->Pen()->SetColor(clBlue);
  c->MoveTo(0, 0);
  c->LineTo(49, 37);
  c->Brush()->SetStyle(TBrushStyle::bsClear);
  c->Ellipse(0, 0, 50, 50);
  for (int y = 0; y < 50; ++y)
    for (int x = 0; x < 50; ++x)
      if (x < 10 || x >= 20 || y < 10 || y >= 20) {
        ASSERT_EQ(c->Pixels(x, y), clWhite) << x << "," << y;
      }
  EXPECT_EQ(c->Pixels(15, 11), clBlue);  // the line passes through the clip box
  c->ExcludeClipRect(Rect(10, 10, 15, 20));
  EXPECT_EQ(c->ClipRect(), Rect(15, 10, 20, 20));
  c->ResetClip();
  EXPECT_EQ(c->ClipRect(), Rect(0, 0, 50, 50));
  EXPECT_EQ(c->Pixels(-1, 0), -1);
}

TEST(Canvas, CopyModesAndStretch) {
  auto src = WhiteBitmap(4, 4);
  src->Canvas()->SetPixels(0, 0, clBlack);
  src->Canvas()->SetPixels(3, 3, 0x0F0F0F);
  auto dst = WhiteBitmap(20, 20);
  TCanvas* c = dst->Canvas();
  c->Brush()->SetColor(0x00FF00);
  c->FillRect(Rect(0, 0, 20, 20));
  c->Draw(1, 1, src.get());
  EXPECT_EQ(c->Pixels(1, 1), clBlack);
  EXPECT_EQ(c->Pixels(2, 1), clWhite);
  EXPECT_EQ(c->Pixels(5, 5), 0x00FF00);
  // Source AND destination.
  c->SetCopyMode(cmSrcAnd);
  c->Draw(10, 10, src.get());
  EXPECT_EQ(c->Pixels(11, 10), 0x00FF00);
  EXPECT_EQ(c->Pixels(13, 13), 0x000F00);
  // XOR copy twice restores.
  QImage before = dst->Image().copy();
  c->SetCopyMode(cmSrcInvert);
  c->Draw(3, 3, src.get());
  c->Draw(3, 3, src.get());
  EXPECT_EQ(dst->Image(), before);
  // Colour-on-colour stretching picks pixels: a 2x enlargement doubles each pixel.
  c->SetCopyMode(cmSrcCopy);
  c->SetStretchBltMode(TStretchMode::smColorOnColor);
  c->StretchDraw(Rect(0, 0, 8, 8), src.get());
  EXPECT_EQ(c->Pixels(0, 0), clBlack);
  EXPECT_EQ(c->Pixels(1, 1), clBlack);
  EXPECT_EQ(c->Pixels(2, 2), clWhite);
  // Halftone averages: the black pixel bleeds into its neighbours.
  auto checker = WhiteBitmap(2, 2);
  checker->Canvas()->SetPixels(0, 0, clBlack);
  checker->Canvas()->SetPixels(1, 1, clBlack);
  c->SetStretchBltMode(TStretchMode::smHalftone);
  c->StretchDraw(Rect(0, 0, 1, 1), checker.get());
  uint8_t r = GetRValue(c->Pixels(0, 0));
  EXPECT_GT(r, 60);
  EXPECT_LT(r, 200);
  // CopyRect between canvases.
  auto other = WhiteBitmap(10, 10);
  other->Canvas()->CopyRect(Rect(0, 0, 4, 4), src->Canvas(), Rect(0, 0, 4, 4));
  EXPECT_EQ(other->Canvas()->Pixels(0, 0), clBlack);
  EXPECT_EQ(other->Canvas()->Pixels(3, 3), 0x0F0F0F);
}

TEST(Canvas, TransparentBitmapDraw) {
  auto src = WhiteBitmap(3, 3);
  src->Canvas()->SetPixels(1, 1, clRed);
  src->SetTransparent(true);  // bottom-left pixel (white) is the transparent colour
  EXPECT_EQ(src->TransparentColor(), clWhite);
  auto dst = WhiteBitmap(5, 5);
  dst->Canvas()->Brush()->SetColor(clBlue);
  dst->Canvas()->FillRect(Rect(0, 0, 5, 5));
  dst->Canvas()->Draw(0, 0, src.get());
  EXPECT_EQ(dst->Canvas()->Pixels(1, 1), clRed);
  EXPECT_EQ(dst->Canvas()->Pixels(0, 0), clBlue);
}

TEST(Bitmap, RoundTripsThroughFilesAndStreams) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::string base = dir.path().toStdString();
  struct {
    TPixelFormat pf;
    const char* ext;
    bool exact;
  } cases[] = {{TPixelFormat::pf24bit, ".bmp", true},  {TPixelFormat::pf32bit, ".bmp", true},
               {TPixelFormat::pf24bit, ".png", true},  {TPixelFormat::pf4bit, ".bmp", true},
               {TPixelFormat::pf8bit, ".bmp", true},   {TPixelFormat::pf15bit, ".bmp", true},
               {TPixelFormat::pf1bit, ".bmp", true},   {TPixelFormat::pf24bit, ".jpg", false}};
  for (const auto& t : cases) {
    SCOPED_TRACE(testing::Message() << static_cast<int>(t.pf) << t.ext);
    TBitmap b;
    b.SetPixelFormat(t.pf);
    b.SetSize(13, 7);  // odd width: rows need padding
    TCanvas* c = b.Canvas();
    c->Brush()->SetColor(clWhite);
    c->FillRect(Rect(0, 0, 13, 7));
    c->Pen()->SetColor(t.pf == TPixelFormat::pf1bit ? clBlack : clRed);
    c->MoveTo(0, 0);
    c->LineTo(12, 6);
    c->SetPixels(12, 0, clBlack);
    std::string fn = base + "/pic" + std::to_string(static_cast<int>(t.pf)) + t.ext;
    b.SaveToFile(fn);
    TBitmap r;
    r.LoadFromFile(fn);
    EXPECT_EQ(r.Width(), 13);
    EXPECT_EQ(r.Height(), 7);
    if (t.ext == std::string(".bmp")) {
      EXPECT_EQ(r.PixelFormat(), t.pf);
    }
    for (int y = 0; y < 7; ++y)
      for (int x = 0; x < 13; ++x) {
        TColor a = b.Canvas()->Pixels(x, y), e = r.Canvas()->Pixels(x, y);
        if (t.exact)
          ASSERT_EQ(a, e) << x << "," << y;
        else
          ASSERT_NEAR(GetRValue(a) + GetGValue(a) + GetBValue(a), GetRValue(e) + GetGValue(e) + GetBValue(e), 150);
      }
  }
  // Streams carry a BMP and leave the position behind it.
  TBitmap b(5, 4);
  b.Canvas()->SetPixels(2, 2, clGreen);
  TMemoryStream ms;
  b.SaveToStream(&ms);
  int64_t len = ms.Size();
  ms.WriteBuffer("tail", 4);
  ms.SetPosition(0);
  TBitmap r;
  r.LoadFromStream(&ms);
  EXPECT_EQ(ms.Position(), len);
  EXPECT_EQ(r.Canvas()->Pixels(2, 2), clGreen);
}

TEST(Bitmap, ScanLineLayout) {
  TBitmap b;
  b.SetPixelFormat(TPixelFormat::pf24bit);
  b.SetSize(4, 2);
  b.Canvas()->SetPixels(1, 1, RGB(10, 20, 30));
  const uint8_t* row = b.ScanLine(1);
  EXPECT_EQ(row[3], 30);  // blue first
  EXPECT_EQ(row[4], 20);
  EXPECT_EQ(row[5], 10);
  b.SetPixelFormat(TPixelFormat::pf32bit);
  row = b.ScanLine(1);
  EXPECT_EQ(row[4], 30);
  EXPECT_EQ(row[6], 10);
  b.SetPixelFormat(TPixelFormat::pf15bit);
  uint16_t v = reinterpret_cast<const uint16_t*>(b.ScanLine(1))[1];
  EXPECT_EQ(v, ((10 >> 3) << 10) | ((20 >> 3) << 5) | (30 >> 3));
  EXPECT_THROW(b.ScanLine(2), EInvalidGraphicOperation);
  b.SetPixelFormat(TPixelFormat::pf8bit);
  EXPECT_THROW(b.ScanLine(0), EInvalidGraphicOperation);
}

TEST(Bitmap, OversizePictureRefusedBeforeDecoding) {
  QTemporaryDir dir;
  const std::string fn = dir.path().toStdString() + "/big.png";
  {
    QImage img(3000, 2000, QImage::Format_Mono);  // small file, 6 million pixels
    img.fill(0);
    ASSERT_TRUE(img.save(QString::fromStdString(fn)));
  }
  EXPECT_EQ(ReadPictureSize(fn), (TSize{3000, 2000}));
  TBitmap b;
  try {
    b.LoadFromFile(fn, 5000000);
    FAIL() << "no exception";
  } catch (const EInvalidGraphic& e) {
    EXPECT_NE(e.Message().find("3000 x 2000"), std::string::npos) << e.Message();
    EXPECT_NE(e.Message().find("5000000"), std::string::npos);
  }
  EXPECT_TRUE(b.Empty());
  int64_t old = PictureSizeLimit();
  SetPictureSizeLimit(1000000);
  EXPECT_THROW(b.LoadFromFile(fn), EInvalidGraphic);
  SetPictureSizeLimit(old);
  b.LoadFromFile(fn);
  EXPECT_EQ(b.Width(), 3000);
  // A PNG whose header announces 20000 x 20000 pixels and whose pixel data is garbage:
  // it is refused for its size, which shows that nothing was decoded.
  auto crc32 = [](const std::string& d) {
    uint32_t c = 0xFFFFFFFFu;
    for (unsigned char ch : d) {
      c ^= ch;
      for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    }
    return c ^ 0xFFFFFFFFu;
  };
  auto be32 = [](uint32_t v) {
    std::string r(4, '\0');
    for (int i = 0; i < 4; ++i) r[i] = static_cast<char>((v >> (24 - 8 * i)) & 0xFF);
    return r;
  };
  std::string ihdr = "IHDR" + be32(20000) + be32(20000) + std::string("\x08\x02\x00\x00\x00", 5);
  std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + be32(13) + ihdr + be32(crc32(ihdr));
  png += be32(2) + "IDATxx" + be32(crc32("IDATxx"));  // not even valid compressed data
  png += be32(0) + "IEND" + be32(crc32("IEND"));
  const std::string huge = dir.path().toStdString() + "/huge.png";
  WriteFileAtomically(huge, png);
  EXPECT_EQ(ReadPictureSize(huge), (TSize{20000, 20000}));
  try {
    b.LoadFromFile(huge);
    FAIL() << "no exception";
  } catch (const EInvalidGraphic& e) {
    EXPECT_NE(e.Message().find("too large: 20000 x 20000"), std::string::npos) << e.Message();
  }
  EXPECT_EQ(b.Width(), 3000);  // the bitmap keeps its picture
  TMemoryStream hs;
  hs.WriteBuffer(png.data(), static_cast<int64_t>(png.size()));
  hs.SetPosition(0);
  try {
    b.LoadFromStream(&hs);
    FAIL() << "no exception";
  } catch (const EInvalidGraphic& e) {
    EXPECT_NE(e.Message().find("too large"), std::string::npos) << e.Message();
  }
  EXPECT_THROW(b.LoadFromFile(dir.path().toStdString() + "/missing.bmp"), EInOutError);
  WriteFileAtomically(dir.path().toStdString() + "/junk.bmp", "not a picture");
  EXPECT_THROW(b.LoadFromFile(dir.path().toStdString() + "/junk.bmp"), EInvalidGraphic);
}

TEST(Pictures, JpegAndPictureHolder) {
  QTemporaryDir dir;
  const std::string fn = dir.path().toStdString() + "/p.jpg";
  TBitmap b(16, 16);
  b.Canvas()->Brush()->SetColor(clRed);
  b.Canvas()->FillRect(Rect(0, 0, 16, 16));
  TJPEGImage j;
  j.Assign(&b);
  j.SetCompressionQuality(95);
  j.SaveToFile(fn);
  TPicture pic;
  pic.LoadFromFile(fn);
  ASSERT_NE(dynamic_cast<TJPEGImage*>(pic.Graphic()), nullptr);
  EXPECT_EQ(pic.Width(), 16);
  TBitmap* pb = pic.Bitmap();
  TColor c = pb->Canvas()->Pixels(8, 8);
  EXPECT_GT(GetRValue(c), 230);
  EXPECT_LT(GetBValue(c), 30);
  EXPECT_THROW(pic.LoadFromFile(dir.path().toStdString() + "/p.xyz"), EInvalidGraphic);
}

TEST(Canvas, DrawsOnOtherPaintDevices) {
  // An SVG generator is a vector device: figures become plain vector elements.
  QByteArray svg;
  QBuffer buf(&svg);
  buf.open(QIODevice::WriteOnly);
  QSvgGenerator gen;
  gen.setOutputDevice(&buf);
  gen.setSize(QSize(100, 100));
  {
    TDeviceCanvas dc(&gen);
    EXPECT_FALSE(dc.IsRaster());
    dc.Pen()->SetColor(clRed);
    dc.MoveTo(10, 10);
    dc.LineTo(90, 50);
    dc.Pen()->SetMode(TPenMode::pmXor);  // raster operations do not apply on vector devices
    dc.Rectangle(20, 20, 40, 40);
    EXPECT_EQ(dc.Pixels(15, 15), -1);
  }
  EXPECT_NE(svg.indexOf("<svg"), -1);
  EXPECT_NE(svg.indexOf("#ff0000"), -1);
  // On an image it is a raster canvas.
  QImage img(10, 10, QImage::Format_RGB32);
  img.fill(Qt::white);
  TDeviceCanvas ic(&img);
  EXPECT_TRUE(ic.IsRaster());
  ic.MoveTo(0, 0);
  ic.LineTo(5, 0);
  EXPECT_EQ(ic.Pixels(4, 0), clBlack);
  EXPECT_EQ(ic.Pixels(5, 0), clWhite);
}

TEST(Canvas, ArcsRunCounterClockwiseAndHatchesAnchorAtTheOrigin) {
  // A pie from the ray toward the right (3 o'clock) to the ray upward (12 o'clock) fills
  // the upper right quarter only.
  auto b = WhiteBitmap(60, 60);
  TCanvas* c = b->Canvas();
  c->Brush()->SetColor(clRed);
  c->Pie(10, 10, 50, 50, 50, 30, 30, 10);
  EXPECT_EQ(c->Pixels(38, 22), clRed);
  EXPECT_EQ(c->Pixels(22, 22), clWhite);
  EXPECT_EQ(c->Pixels(38, 38), clWhite);
  EXPECT_EQ(c->Pixels(22, 38), clWhite);
  // Start and end swapped: the other three quarters.
  auto b2 = WhiteBitmap(60, 60);
  b2->Canvas()->Brush()->SetColor(clRed);
  b2->Canvas()->Pie(10, 10, 50, 50, 30, 10, 50, 30);
  EXPECT_EQ(b2->Canvas()->Pixels(38, 22), clWhite);
  EXPECT_EQ(b2->Canvas()->Pixels(22, 22), clRed);
  EXPECT_EQ(b2->Canvas()->Pixels(38, 38), clRed);

  // The same hatch filled through two boxes meets seamlessly: the pattern belongs to the
  // device, not to the box.
  auto h1 = WhiteBitmap(32, 32), h2 = WhiteBitmap(32, 32);
  for (auto* bm : {h1.get(), h2.get()}) {
    bm->Canvas()->Brush()->SetColor(clBlack);
    bm->Canvas()->Brush()->SetStyle(TBrushStyle::bsDiagCross);
  }
  h1->Canvas()->FillRect(Rect(0, 0, 32, 32));
  h2->Canvas()->FillRect(Rect(0, 0, 13, 32));
  h2->Canvas()->FillRect(Rect(13, 0, 32, 32));
  EXPECT_EQ(h1->Image(), h2->Image());
  EXPECT_GT(CountColor(h1->Canvas(), 32, 32, clBlack), 0);
  EXPECT_GT(CountColor(h1->Canvas(), 32, 32, clWhite), 0);  // a hatch leaves the gaps alone

  // Wide pens are solid and centred on the line.
  auto w = WhiteBitmap(40, 40);
  w->Canvas()->Pen()->SetWidth(5);
  w->Canvas()->Pen()->SetStyle(TPenStyle::psDash);
  w->Canvas()->MoveTo(5, 20);
  w->Canvas()->LineTo(35, 20);
  for (int x = 8; x < 32; ++x) EXPECT_EQ(w->Canvas()->Pixels(x, 20), clBlack) << x;
  EXPECT_EQ(w->Canvas()->Pixels(20, 18), clBlack);
  EXPECT_EQ(w->Canvas()->Pixels(20, 22), clBlack);
  EXPECT_EQ(w->Canvas()->Pixels(20, 24), clWhite);
}

TEST(Canvas, TextRectClipsAndFormats) {
  auto b = WhiteBitmap(120, 40);
  TCanvas* c = b->Canvas();
  c->Font()->SetSize(12);
  c->Brush()->SetColor(clYellow);
  c->TextRect(Rect(10, 10, 30, 30), 12, 12, "WWWWWWWWWW");
  EXPECT_EQ(c->Pixels(10, 10), clYellow);  // the whole box takes the background
  EXPECT_EQ(c->Pixels(10, 29), clYellow);
  for (int y = 0; y < 40; ++y)
    for (int x = 30; x < 120; ++x) ASSERT_EQ(c->Pixels(x, y), clWhite) << x << "," << y;
  // Centred single line: the text's ink is balanced around the middle of the box.
  auto b2 = WhiteBitmap(200, 40);
  TCanvas* c2 = b2->Canvas();
  c2->Font()->SetSize(12);
  c2->Brush()->SetStyle(TBrushStyle::bsClear);
  TRect r = Rect(0, 0, 200, 40);
  std::string t = "IIII";
  c2->TextRect(r, t, {TTextFormats::tfCenter, TTextFormats::tfSingleLine, TTextFormats::tfVerticalCenter});
  int minX = 999, maxX = -1;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 200; ++x)
      if (GetRValue(c2->Pixels(x, y)) < 128) {
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
      }
  ASSERT_GE(maxX, 0);
  EXPECT_NEAR((minX + maxX) / 2.0, 100, 4);
  // tfCalcRect measures without drawing.
  TRect calc = Rect(0, 0, 10, 10);
  QImage before = b2->Image().copy();
  c2->TextRect(calc, t, {TTextFormats::tfCalcRect, TTextFormats::tfSingleLine});
  EXPECT_EQ(calc.Width(), c2->TextWidth(t));
  EXPECT_EQ(calc.Height(), c2->TextHeight(t));
  EXPECT_EQ(b2->Image(), before);
}

TEST(Canvas, IsotropicMappingScalesBothAxesAlike) {
  auto b = WhiteBitmap(100, 100);
  TCanvas* c = b->Canvas();
  // 96 logical units become 192 (x) or 288 (y) pixels: the smaller factor, 2, wins.
  c->SetMappingIsotropic(Point(0, 0), TSize{96, 96}, Point(10, 5), TSize{192, 288});
  EXPECT_TRUE(c->Mapped());
  c->Pen()->SetStyle(TPenStyle::psClear);
  c->Brush()->SetColor(clRed);
  c->Rectangle(0, 0, 11, 11);  // pen-less: 10 x 10 logical = 20 x 20 pixels at (10, 5)
  EXPECT_EQ(c->Pixels(10, 5), clRed);
  EXPECT_EQ(c->Pixels(29, 24), clRed);
  EXPECT_EQ(c->Pixels(30, 24), clWhite);
  EXPECT_EQ(c->Pixels(9, 5), clWhite);
  c->ResetMapping();
  c->Rectangle(50, 50, 53, 53);
  EXPECT_EQ(c->Pixels(51, 51), clRed);
  EXPECT_EQ(c->Pixels(52, 52), clWhite);
  EXPECT_THROW(c->SetMappingIsotropic(Point(0, 0), TSize{0, 1}, Point(0, 0), TSize{1, 1}), EInvalidGraphicOperation);
}

TEST(Metafile, RecordsAndSavesSvg) {
  QTemporaryDir dir;
  const std::string fn = dir.path().toStdString() + "/m.svg";
  TMetafile m;
  m.SetWidth(120);
  m.SetHeight(80);
  {
    TMetafileCanvas mc(&m);
    EXPECT_FALSE(mc.IsRaster());
    mc.Brush()->SetColor(clRed);
    mc.Rectangle(10, 10, 60, 40);
    mc.MoveTo(0, 0);
    mc.LineTo(100, 70);
    mc.Font()->SetColor(clBlue);
    mc.TextOut(5, 50, "Hello");
  }
  EXPECT_FALSE(m.Empty());
  m.SaveToFile(fn);
  std::string svg = ReadWholeFile(fn);
  EXPECT_NE(svg.find("<svg"), std::string::npos);
  EXPECT_NE(svg.find("Hello"), std::string::npos);
  // Played back into a bitmap the figure appears at its place.
  TBitmap b;
  b.Assign(&m);
  EXPECT_EQ(b.Width(), 120);
  EXPECT_EQ(b.Canvas()->Pixels(30, 25), clRed);
  // Loading the SVG gives a drawable picture of the same size.
  TMetafile l;
  l.LoadFromFile(fn);
  EXPECT_EQ(l.Width(), 120);
  EXPECT_EQ(l.Height(), 80);
  TBitmap b2;
  b2.Assign(&l);
  EXPECT_EQ(b2.Canvas()->Pixels(30, 25), clRed);
}

// A canvas shows a bitmap's picture without a copy: both keep their own pixels once either
// is written, and the bitmap takes the picture the canvas showed before back only while the
// canvas still shows its own and no one else holds the former one.
TEST(CanvasWhole, ShownPicturesStayApartAndFormerOnesComeBack) {
  const auto bitmap = [](TColor Colour, int32_t W = 20) {
    auto b = std::make_unique<TBitmap>();
    b->SetPixelFormat(TPixelFormat::pf32bit);
    b->SetSize(W, 10);
    b->Canvas()->Brush()->SetColor(Colour);
    b->Canvas()->FillRect(Rect(0, 0, W, 10));
    return b;
  };
  auto screen = bitmap(clWhite), picture = bitmap(clRed);
  int changes = 0;
  screen->Canvas()->OnChange = [&changes](TObject*) { ++changes; };
  ASSERT_TRUE(screen->Canvas()->DrawWhole(picture.get()));
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(screen->Image().constBits(), picture->Image().constBits());
  // Written, the picture no longer changes what the canvas shows.
  picture->Canvas()->Brush()->SetColor(clBlue);
  picture->Canvas()->FillRect(Rect(0, 0, 5, 5));
  EXPECT_EQ(screen->Canvas()->Pixels(2, 2), clRed);
  EXPECT_EQ(picture->Canvas()->Pixels(2, 2), clBlue);
  // Its own picture no longer shown, the bitmap keeps it.
  EXPECT_FALSE(picture->TakeFormer());
  EXPECT_EQ(picture->Canvas()->Pixels(2, 2), clBlue);

  // Shown again: the bitmap takes back the white picture the canvas showed before, the
  // canvas shows the red and blue one; writing either leaves the other alone.
  screen->Canvas()->Brush()->SetColor(clWhite);
  screen->Canvas()->FillRect(Rect(0, 0, 20, 10));
  ASSERT_TRUE(screen->Canvas()->DrawWhole(picture.get()));
  ASSERT_TRUE(picture->TakeFormer());
  EXPECT_EQ(picture->Canvas()->Pixels(2, 2), clWhite);
  EXPECT_EQ(screen->Canvas()->Pixels(2, 2), clBlue);
  EXPECT_NE(screen->Image().constBits(), picture->Image().constBits());
  picture->Canvas()->Brush()->SetColor(clGreen);
  picture->Canvas()->FillRect(Rect(0, 0, 20, 10));
  EXPECT_EQ(screen->Canvas()->Pixels(2, 2), clBlue);

  // The former picture held elsewhere too stays where it is.
  const QImage held = screen->Image();
  ASSERT_TRUE(screen->Canvas()->DrawWhole(picture.get()));
  EXPECT_FALSE(picture->TakeFormer());
  EXPECT_EQ(held.pixel(2, 2) & 0xFFFFFFu, 0x0000FFu);
  EXPECT_EQ(picture->Canvas()->Pixels(2, 2), clGreen);

  // Pictures of another size, and canvases that do not copy pictures as they are, draw
  // nothing this way.
  auto narrow = bitmap(clYellow, 19);
  EXPECT_FALSE(screen->Canvas()->DrawWhole(narrow.get()));
  screen->Canvas()->SetCopyMode(cmSrcInvert);
  EXPECT_FALSE(screen->Canvas()->DrawWhole(picture.get()));
  screen->Canvas()->SetCopyMode(cmSrcCopy);
  screen->Canvas()->SetClipRect(Rect(0, 0, 20, 10));
  EXPECT_FALSE(screen->Canvas()->DrawWhole(picture.get()));
  EXPECT_EQ(screen->Canvas()->Pixels(2, 2), clGreen);
  screen->Canvas()->OnChange = nullptr;
}
