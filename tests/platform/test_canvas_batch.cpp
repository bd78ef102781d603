// Batches of canvas calls, direct one-pixel writes, raster operations on transparent
// images, the font resolved once per change and additive text widths.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "platform/Graphics.h"
#include "platform/QtGraphics.h"
#include "tests/platform/canvas_ratio_support.h"

using namespace qyr;

namespace {

enum class Target { Rgb32, Transparent, Bgr24 };

// A bitmap with a background of many colours (and, for the transparent kind, alphas from 0
// to 255 with the colours premultiplied).
std::unique_ptr<TBitmap> Background(Target t, int w, int h) {
  auto b = std::make_unique<TBitmap>();
  if (t == Target::Transparent) {
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        int a = (x * 37 + y * 11) % 5 == 0 ? 0 : ((x * 13 + y * 7) & 0xFF);
        img.setPixel(x, y, qPremultiply(qRgba((x * 5) & 0xFF, (y * 9) & 0xFF, (x * y) & 0xFF, a)));
      }
    b->SetImage(img);
    EXPECT_EQ(b->Image().format(), QImage::Format_ARGB32_Premultiplied);
    return b;
  }
  b->SetPixelFormat(t == Target::Rgb32 ? TPixelFormat::pf32bit : TPixelFormat::pf24bit);
  b->SetSize(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b->Canvas()->SetPixels(x, y, RGB((x * 5) & 0xFF, (y * 9) & 0xFF, (x * y) & 0xFF));
  return b;
}

// Every drawing call of the canvas, with clip and mapping changes in between.
void Scene(TCanvas* c, TPenMode mode, int variant) {
  c->Pen()->SetMode(mode);
  c->Pen()->SetColor(RGB(200, 40, 90));
  c->Pen()->SetWidth(variant == 2 ? 3 : 1);
  c->Pen()->SetStyle(variant == 1 ? TPenStyle::psDashDot : TPenStyle::psSolid);
  c->Brush()->SetColor(RGB(20, 180, 60));
  c->Brush()->SetStyle(variant == 1 ? TBrushStyle::bsSolid : variant == 2 ? TBrushStyle::bsDiagCross : TBrushStyle::bsClear);
  if (variant == 2) c->Brush()->SetColor(clNavy);
  c->Font()->SetName("Arial");
  c->Font()->SetSize(9);
  c->Font()->SetColor(clMaroon);
  c->MoveTo(3, 3);
  c->LineTo(90, 3);
  c->LineTo(90, 60);
  c->LineTo(5, 71);
  c->LineTo(60, 9);
  c->Polyline({Point(10, 80), Point(40, 95), Point(70, 80), Point(10, 80)});
  c->Polygon({Point(100, 10), Point(140, 30), Point(110, 50), Point(130, 5)});
  c->PolyBezier({Point(10, 100), Point(40, 60), Point(80, 140), Point(110, 100)});
  c->Rectangle(20, 20, 50, 45);
  c->Rectangle(52, 20, 54, 40);
  c->Ellipse(100, 60, 141, 91);
  c->RoundRect(60, 95, 100, 118, 10, 8);
  c->Arc(5, 100, 45, 130, 40, 100, 5, 130);
  c->Chord(100, 95, 140, 125, 140, 95, 100, 125);
  c->Pie(110, 20, 150, 60, 150, 40, 130, 20);
  c->FillRect(Rect(70, 50, 85, 58));
  c->FrameRect(Rect(60, 60, 75, 75));
  c->DrawFocusRect(Rect(30, 50, 60, 70));
  c->TextOut(12, 30, "Batch 1");
  c->SetClipRect(Rect(15, 15, 120, 100));
  c->MoveTo(0, 0);
  c->LineTo(150, 120);
  c->Ellipse(10, 10, 70, 50);
  c->TextOut(80, 70, "clipped");
  c->ExcludeClipRect(Rect(40, 40, 60, 60));
  c->Rectangle(30, 30, 80, 80);
  c->ResetClip();
  c->Font()->SetOrientation(900);
  c->Font()->SetSize(11);
  c->TextOut(140, 110, "Up");
  c->Font()->SetOrientation(0);
  c->Font()->SetStyle(TFontStyles{TFontStyle::fsBold});
  c->TextRect(Rect(70, 100, 110, 115), 72, 101, "TextRect cut");
  TRect r = Rect(5, 40, 60, 70);
  std::string s = "Word wrapped text in a box";
  c->TextRect(r, s, TTextFormat{TTextFormats::tfWordBreak, TTextFormats::tfCenter});
  c->SetPixels(145, 5, clRed);
  TBitmap small(8, 6);
  small.Canvas()->Brush()->SetColor(clYellow);
  small.Canvas()->FillRect(Rect(0, 0, 8, 6));
  small.Canvas()->SetPixels(2, 2, clBlue);
  c->SetCopyMode(variant == 1 ? cmSrcInvert : cmSrcCopy);
  c->Draw(120, 100, &small);
  c->StretchDraw(Rect(130, 70, 150, 85), &small);
  c->CopyRect(Rect(0, 110, 20, 120), c, Rect(100, 60, 120, 70));
  c->SetCopyMode(cmSrcCopy);
  c->SetMappingIsotropic(Point(0, 0), TSize{100, 100}, Point(10, 10), TSize{50, 50});
  c->Rectangle(0, 0, 40, 40);
  c->MoveTo(0, 40);
  c->LineTo(40, 0);
  c->SetClipRect(Rect(0, 0, 30, 30));
  c->Ellipse(0, 0, 60, 60);
  c->ResetClip();
  c->ResetMapping();
  c->Brush()->SetColor(clAqua);
  c->FloodFill(148, 118, c->Pixels(148, 118), TFillStyle::fsSurface);
  c->LineTo(7, 7);
}

QImage Draw(Target t, TPenMode mode, int variant, bool batched) {
  auto b = Background(t, 152, 122);
  if (batched) {
    TCanvasBatch batch(b->Canvas());
    EXPECT_TRUE(b->Canvas()->InBatch());
    Scene(b->Canvas(), mode, variant);
  } else {
    Scene(b->Canvas(), mode, variant);
  }
  EXPECT_FALSE(b->Canvas()->InBatch());
  return b->Image().copy();
}

constexpr TPenMode kModes[] = {TPenMode::pmBlack, TPenMode::pmWhite, TPenMode::pmNop, TPenMode::pmNot,
                               TPenMode::pmCopy, TPenMode::pmNotCopy, TPenMode::pmMergePenNot,
                               TPenMode::pmMaskPenNot, TPenMode::pmMergeNotPen, TPenMode::pmMaskNotPen,
                               TPenMode::pmMerge, TPenMode::pmNotMerge, TPenMode::pmMask, TPenMode::pmNotMask,
                               TPenMode::pmXor, TPenMode::pmNotXor};

}  // namespace

TEST(CanvasBatch, EveryPrimitiveInEveryPenModeGivesTheSameImage) {
  for (Target t : {Target::Rgb32, Target::Transparent, Target::Bgr24})
    for (TPenMode m : kModes)
      for (int variant = 0; variant < 3; ++variant) {
        SCOPED_TRACE(testing::Message() << "target " << static_cast<int>(t) << " mode " << static_cast<int>(m)
                                        << " variant " << variant);
        QImage plain = Draw(t, m, variant, false);
        QImage batched = Draw(t, m, variant, true);
        ASSERT_EQ(plain, batched);
      }
}

// Every clip set, changed and taken away inside a batch restricts as it does outside one: a
// clip after a call drawn without one (the painter's clip switched off and on again), an
// empty one, rectangles left out, clips under a mapping and the text boxes' and masks' own
// clips within them.  Each sequence ends by filling the whole picture; drawn with and
// without a batch, at whole and fractional ratios, with fast drawing on and off, the
// pixels are the same, and what the clip leaves out keeps the background.
TEST(CanvasBatch, EveryClipRestrictsAsWithoutABatch) {
  using TStep = std::function<void(TCanvas*)>;
  const auto clip = [](TRect R) -> TStep { return [R](TCanvas* c) { c->SetClipRect(R); }; };
  const auto exclude = [](TRect R) -> TStep { return [R](TCanvas* c) { c->ExcludeClipRect(R); }; };
  const TStep reset = [](TCanvas* c) { c->ResetClip(); };
  // Drawn by the painter (a wide pen, text), left of x = 16.
  const TStep figure = [](TCanvas* c) {
    c->Pen()->SetWidth(3);
    c->Pen()->SetColor(clBlue);
    c->Brush()->SetStyle(TBrushStyle::bsClear);
    c->Ellipse(2, 2, 14, 12);
    c->Pen()->SetWidth(1);
    c->Font()->SetColor(clGreen);
    c->TextOut(1, 14, "A");
  };
  const TStep boxedText = [](TCanvas* c) {
    c->Brush()->SetStyle(TBrushStyle::bsSolid);
    c->Brush()->SetColor(clYellow);
    c->TextRect(Rect(2, 16, 12, 24), 1, 15, "Box");
  };
  // A transparent picture through a raster operation: the painter clips to its mask too.
  const TStep masked = [](TCanvas* c) {
    TBitmap pic(6, 6);
    pic.Canvas()->Brush()->SetColor(clWhite);
    pic.Canvas()->FillRect(Rect(0, 0, 6, 6));
    pic.Canvas()->Brush()->SetColor(clFuchsia);
    pic.Canvas()->FillRect(Rect(1, 1, 4, 5));
    pic.SetTransparentColor(clWhite);
    pic.SetTransparent(true);
    c->SetCopyMode(cmSrcInvert);
    c->Draw(4, 20, &pic);
    c->SetCopyMode(cmSrcCopy);
  };
  // The whole picture filled with a solid brush (an opaque background for the painter) or
  // a hatched one (a transparent background).
  TBrushStyle coverStyle = TBrushStyle::bsSolid;
  const TStep cover = [&coverStyle](TCanvas* c) {
    c->Brush()->SetStyle(coverStyle);
    c->Brush()->SetColor(clRed);
    c->FillRect(Rect(0, 0, 40, 30));
  };
  // Logical coordinates twice the units.
  const TStep halve = [](TCanvas* c) { c->SetMappingIsotropic(Point(0, 0), TSize{100, 100}, Point(0, 0), TSize{50, 50}); };
  const TStep unmap = [](TCanvas* c) { c->ResetMapping(); };
  const TStep coverMapped = [&coverStyle](TCanvas* c) {
    c->Brush()->SetStyle(coverStyle);
    c->Brush()->SetColor(clRed);
    c->FillRect(Rect(0, 0, 80, 60));
  };
  const TRect hole = Rect(22, 8, 34, 20);  // even units: on pixel edges at 1.5 and 2.5
  struct TSequence {
    const char* Name;
    std::vector<TStep> Steps;
    std::vector<TRect> Kept;  // units whose pixels keep the background
    TRect Covered;            // units that take the fill (empty: not checked)
  };
  const TSequence sequences[] = {
      {"an empty clip after a clipped and an unclipped call",
       {clip(Rect(20, 2, 38, 12)), figure, reset, figure, clip(Rect(25, 20, 25, 28)), cover},
       {Rect(16, 0, 40, 30)},
       TRect()},
      {"a rectangle left out after an unclipped call",
       {clip(Rect(0, 0, 40, 30)), figure, reset, figure, exclude(hole), cover},
       {hole},
       Rect(36, 0, 40, 30)},
      {"an empty clip as the first call", {clip(Rect(10, 10, 10, 20)), cover}, {Rect(0, 0, 40, 30)}, TRect()},
      {"an empty clip first, then taken away", {clip(Rect(10, 10, 10, 20)), cover, reset, cover}, {}, Rect(0, 0, 40, 30)},
      {"a rectangle left out, then the clip taken away", {exclude(hole), figure, reset, cover}, {}, Rect(0, 0, 40, 30)},
      {"several rectangles left out after an unclipped call",
       {clip(Rect(18, 0, 40, 30)), exclude(Rect(20, 2, 26, 8)), figure, reset, figure, clip(Rect(18, 0, 40, 30)),
        exclude(Rect(20, 2, 26, 8)), exclude(Rect(30, 16, 38, 28)), cover},
       {Rect(20, 2, 26, 8), Rect(30, 16, 38, 28), Rect(16, 0, 18, 30)},
       Rect(26, 0, 40, 2)},
      {"clips changed while one is set",
       {clip(Rect(20, 0, 40, 30)), figure, clip(Rect(22, 2, 30, 10)), exclude(Rect(24, 4, 28, 8)), cover,
        clip(Rect(4, 4, 4, 4)), cover},
       {Rect(24, 4, 28, 8), Rect(30, 12, 40, 30), Rect(16, 0, 22, 30)},
       Rect(22, 2, 30, 4)},
      {"clips under a mapping, taken away and set again",
       {halve, clip(Rect(40, 0, 80, 60)), figure, reset, figure, exclude(Rect(44, 16, 68, 40)), coverMapped, unmap,
        figure},
       {hole},
       Rect(36, 0, 40, 30)},
      {"text boxes and masks clipped within the clip",
       {clip(Rect(0, 0, 40, 30)), boxedText, masked, reset, boxedText, masked, exclude(hole), boxedText, masked,
        exclude(Rect(2, 0, 40, 2)), cover, clip(Rect(0, 0, 0, 30)), masked, boxedText},
       {hole, Rect(2, 0, 40, 2)},
       Rect(36, 4, 40, 30)},
  };
  for (double ratio : {1.0, 1.5, 2.5})
    for (TPixelFormat format : {TPixelFormat::pf32bit, TPixelFormat::pf15bit})
      for (bool fast : {true, false})
        for (TBrushStyle style : {TBrushStyle::bsSolid, TBrushStyle::bsDiagCross}) {
        std::optional<test::TPainterOnly> painter;
        if (!fast) painter.emplace();
        coverStyle = style;
        const bool solid = style == TBrushStyle::bsSolid;
        for (const TSequence& q : sequences) {
          SCOPED_TRACE(std::string(q.Name) + " at ratio " + std::to_string(ratio) + " on " + test::RowsBitsOf(format) +
                       " bits" + (fast ? "" : ", fast drawing off") + (solid ? "" : ", hatched"));
          const auto draw = [&](bool batched) {
            auto b = test::Speckled(40, 30, ratio, format, 31);
            std::optional<TCanvasBatch> batch;
            if (batched) batch.emplace(b->Canvas());
            for (const TStep& step : q.Steps) step(b->Canvas());
            return b->Image().copy();
          };
          const QImage plain = draw(false), batched = draw(true);
          EXPECT_TRUE(plain == batched) << test::DifferingPixels(plain, batched);
          const QImage background = test::Speckled(40, 30, ratio, format, 31)->Image();
          const auto pixels = [ratio](const TRect& R, const std::function<void(int, int)>& Each) {
            for (int y = static_cast<int>(std::ceil(R.Top * ratio)); y < static_cast<int>(std::floor(R.Bottom * ratio)); ++y)
              for (int x = static_cast<int>(std::ceil(R.Left * ratio)); x < static_cast<int>(std::floor(R.Right * ratio));
                   ++x)
                Each(x, y);
          };
          for (const QImage* img : {&plain, &batched}) {
            int changed = 0, covered = 0, uncovered = 0;
            for (const TRect& k : q.Kept)
              pixels(k, [&](int x, int y) { changed += img->pixel(x, y) != background.pixel(x, y); });
            pixels(q.Covered, [&](int x, int y) { ++((img->pixel(x, y) & 0xFFFFFFu) == 0xFF0000u ? covered : uncovered); });
            const char* where = img == &plain ? "without a batch" : "in a batch";
            EXPECT_EQ(changed, 0) << where;
            // A hatched brush covers some of the pixels.
            if (solid) {
              EXPECT_EQ(uncovered, 0) << where;
            }
            if (q.Covered.Width() > 0) {
              EXPECT_GT(covered, 0) << where;
            }
          }
        }
      }
}

// Inside a batch the image may be read, copied, written row by row or resized between
// calls; each change is seen by the next call, and no copy is drawn on.
TEST(CanvasBatch, PixelAccessCopiesAndResizingBetweenCalls) {
  auto b = Background(Target::Rgb32, 40, 30);
  TCanvas* c = b->Canvas();
  TCanvasBatch batch(c);
  c->Brush()->SetColor(clRed);
  c->FillRect(Rect(0, 0, 10, 10));
  EXPECT_EQ(c->Pixels(5, 5), clRed);
  QImage shared = b->Image();  // shares the pixels until one side writes
  c->Brush()->SetColor(clBlue);
  c->FillRect(Rect(0, 0, 10, 10));
  EXPECT_EQ(c->Pixels(5, 5), clBlue);
  EXPECT_EQ(FromQRgb(shared.pixel(5, 5)), clRed);  // the copy was not drawn on
  uint8_t* row = b->ScanLine(20);
  row[4 * 30] = 0x11;  // blue byte of pixel (30, 20)
  row[4 * 30 + 1] = 0x22;
  row[4 * 30 + 2] = 0x33;
  c->Brush()->SetColor(clLime);
  c->FillRect(Rect(31, 20, 35, 21));
  EXPECT_EQ(c->Pixels(30, 20), RGB(0x33, 0x22, 0x11));
  EXPECT_EQ(c->Pixels(31, 20), clLime);
  b->SetSize(300, 200);  // a new image under the canvas
  c->FillRect(Rect(250, 150, 300, 200));
  EXPECT_EQ(c->Pixels(299, 199), clLime);
  EXPECT_EQ(c->Pixels(5, 5), clBlue);
  b->SetSize(20, 20);
  c->MoveTo(0, 19);
  c->LineTo(19, 0);
  c->Ellipse(0, 0, 20, 20);
  EXPECT_EQ(c->Pixels(0, 19), clBlack);
  // Nested batches: the painter stays until the outermost ends.
  {
    TCanvasBatch inner(c);
    c->Rectangle(2, 2, 8, 8);
  }
  EXPECT_TRUE(c->InBatch());
  EXPECT_EQ(c->Pixels(2, 2), clBlack);
}

// Text widths add up: the width of a text is the sum of the widths of its characters, so
// caret positions built from prefix widths never drift from where the text is drawn.
TEST(CanvasText, WidthsAddUp) {
  TBitmap b(10, 10);
  TCanvas* c = b.Canvas();
  const std::string texts[] = {"abcd", "AVAWAY To", "fiflffi office", "Wavy, ticked: 1,234.5 m/s", "iiiiWWWW",
                               "\xC2\xB5m\xC2\xB2 \xC3\x98 T\xC3\xA4V"};
  for (const char* name : {"Arial", "Courier New", "Times New Roman"})
    for (int size : {7, 8, 9, 10, 11, 12, 14, 17, 20, 26})
      for (bool bold : {false, true}) {
        c->Font()->SetName(name);
        c->Font()->SetSize(size);
        c->Font()->SetStyle(bold ? TFontStyles{TFontStyle::fsBold} : TFontStyles{});
        for (const std::string& t : texts) {
          int sum = 0;
          // Characters of one or two bytes (the texts hold no longer ones).
          for (size_t i = 0; i < t.size();) {
            const size_t n = static_cast<unsigned char>(t[i]) < 0x80 ? 1 : 2;
            EXPECT_EQ(c->TextWidth(t.substr(0, i)), sum) << name << " " << size << " " << t << " prefix " << i;
            sum += c->TextWidth(t.substr(i, n));
            i += n;
          }
          ASSERT_EQ(c->TextWidth(t), sum) << name << " " << size << (bold ? " bold " : " ") << t;
          // ... and equals the advance of the text as Qt lays it out when drawing it.
          EXPECT_EQ(QFontMetrics(c->QtFont(), &b.Image()).horizontalAdvance(QString::fromStdString(t)), sum) << t;
        }
      }
}

namespace {
void LineScene(TCanvas* c, TPenMode mode, TPenStyle style, bool solidBrush, bool clip) {
  c->Pen()->SetMode(mode);
  c->Pen()->SetStyle(style);
  c->Pen()->SetColor(RGB(30, 200, 140));
  c->Brush()->SetColor(RGB(250, 10, 70));
  if (!solidBrush) c->Brush()->SetStyle(TBrushStyle::bsClear);
  if (clip) {
    c->SetClipRect(Rect(5, 4, 70, 50));
    c->ExcludeClipRect(Rect(30, 20, 40, 30));
  }
  c->MoveTo(2, 2);
  for (TPoint p : {Point(77, 2), Point(77, 57), Point(3, 40), Point(60, 5), Point(60, 50), Point(10, 50), Point(10, 1)})
    c->LineTo(p.X, p.Y);
  c->Polyline({Point(-20, 30), Point(100, 31), Point(40, -10), Point(41, 90), Point(-5, -5)});
  c->Rectangle(15, 12, 45, 33);
  c->MoveTo(79, 59);
  c->LineTo(79, 59);  // empty: nothing drawn
  c->ResetClip();
}
}  // namespace

// One-pixel lines written straight into a 32-bit image give the bytes the painter gives
// (which draws them on images of other formats): every pen mode, styled pens with their
// gaps, clip regions.
TEST(CanvasDirect, OnePixelLinesMatchThePainter) {
  for (TPenMode m : kModes)
    for (TPenStyle st : {TPenStyle::psSolid, TPenStyle::psDash, TPenStyle::psDot, TPenStyle::psAlternate})
      for (int variant = 0; variant < 4; ++variant) {
        auto direct = Background(Target::Rgb32, 80, 60), painted = Background(Target::Bgr24, 80, 60);
        LineScene(direct->Canvas(), m, st, variant & 1, variant & 2);
        LineScene(painted->Canvas(), m, st, variant & 1, variant & 2);
        QImage a = direct->Image().convertToFormat(QImage::Format_RGB32);
        QImage b = painted->Image().convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(a, b) << "mode " << static_cast<int>(m) << " style " << static_cast<int>(st) << " variant " << variant;
      }
}

// On a transparent image the raster operations treat alpha as Qt's own do: exclusive-or,
// not-exclusive-or, inversion and the two masks keep a pixel's alpha, the others make it
// opaque.  Reference: the painter's raster operation over the same row.
TEST(CanvasDirect, TransparentPixelsTakeThePaintersRasterOperations) {
  const QPainter::CompositionMode ops[] = {
      QPainter::RasterOp_ClearDestination, QPainter::RasterOp_SetDestination, QPainter::CompositionMode_Destination,
      QPainter::RasterOp_NotDestination, QPainter::CompositionMode_SourceOver, QPainter::RasterOp_NotSource,
      QPainter::RasterOp_SourceOrNotDestination, QPainter::RasterOp_SourceAndNotDestination,
      QPainter::RasterOp_NotSourceOrDestination, QPainter::RasterOp_NotSourceAndDestination,
      QPainter::RasterOp_SourceOrDestination, QPainter::RasterOp_NotSourceAndNotDestination,
      QPainter::RasterOp_SourceAndDestination, QPainter::RasterOp_NotSourceOrNotDestination,
      QPainter::RasterOp_SourceXorDestination, QPainter::RasterOp_NotSourceXorDestination};
  for (size_t i = 0; i < std::size(kModes); ++i) {
    auto b = Background(Target::Transparent, 60, 8);
    QImage expected = b->Image().copy();
    {
      QPainter p(&expected);
      p.setCompositionMode(ops[i]);
      p.fillRect(QRect(4, 3, 50, 1), QColor(30, 200, 140));  // the pixels of the line below
    }
    TCanvas* c = b->Canvas();
    c->Pen()->SetMode(kModes[i]);
    c->Pen()->SetColor(RGB(30, 200, 140));
    c->MoveTo(4, 3);
    c->LineTo(54, 3);
    ASSERT_EQ(b->Image(), expected) << "mode " << i;
    // A diagonal line takes the same operation pixel by pixel.
    auto d = Background(Target::Transparent, 60, 8);
    QImage before = d->Image().copy();
    d->Canvas()->Pen()->SetMode(kModes[i]);
    d->Canvas()->Pen()->SetColor(RGB(30, 200, 140));
    d->Canvas()->MoveTo(4, 0);
    d->Canvas()->LineTo(12, 8);
    for (int k = 0; k < 8; ++k) {
      QImage one = before.copy(4 + k, k, 1, 1);
      {
        QPainter p(&one);
        p.setCompositionMode(ops[i]);
        p.fillRect(QRect(0, 0, 1, 1), QColor(30, 200, 140));
      }
      ASSERT_EQ(d->Image().pixel(4 + k, k), one.pixel(0, 0)) << "mode " << i << " pixel " << k;
    }
  }
}

TEST(CanvasDirect, XorTwiceOnATransparentBitmapLeavesItTransparent) {
  QImage clear(64, 48, QImage::Format_ARGB32_Premultiplied);
  clear.fill(Qt::transparent);
  for (TPenMode m : {TPenMode::pmXor, TPenMode::pmNotXor, TPenMode::pmNot})
    for (bool batched : {false, true}) {
      TBitmap b;
      b.SetImage(clear);
      TCanvas* c = b.Canvas();
      TCanvasBatch batch(batched ? c : nullptr);
      c->Pen()->SetMode(m);
      c->Pen()->SetColor(clYellow);
      c->Brush()->SetStyle(TBrushStyle::bsClear);
      for (int pass = 0; pass < 2; ++pass) {
        c->MoveTo(0, 0);
        c->LineTo(63, 40);
        c->LineTo(63, 2);
        c->Polyline({Point(5, 40), Point(30, 5), Point(50, 45)});
        c->Rectangle(8, 8, 40, 30);
        c->Ellipse(20, 4, 60, 44);
        c->Pie(2, 2, 30, 30, 30, 16, 16, 2);
        c->DrawFocusRect(Rect(10, 30, 50, 46));
        if (pass == 0) {
          EXPECT_NE(b.Image(), clear);
        }
      }
      EXPECT_EQ(b.Image(), clear) << "mode " << static_cast<int>(m) << (batched ? " batched" : "");
    }
  // A copy pen paints opaque pixels of its colour.
  TBitmap b;
  b.SetImage(clear);
  b.Canvas()->Pen()->SetColor(clRed);
  b.Canvas()->MoveTo(0, 5);
  b.Canvas()->LineTo(10, 15);
  EXPECT_EQ(b.Image().pixel(3, 8), qRgba(255, 0, 0, 255));
  EXPECT_EQ(b.Image().pixel(3, 9), 0u);
}

// The font is resolved once per change: every change of the canvas's font reaches the
// next measurement, as on a canvas whose font was set only once.
TEST(CanvasText, EveryFontChangeReachesTheNextCall) {
  TBitmap b(200, 40);
  TCanvas* c = b.Canvas();
  const std::string text = "Measure Wm";
  std::function<void(TFont*)> changes[] = {
      [](TFont* f) { f->SetSize(14); },
      [](TFont* f) { f->SetStyle(TFontStyles{TFontStyle::fsBold}); },
      [](TFont* f) { f->SetStyle(TFontStyles{TFontStyle::fsItalic}); },
      [](TFont* f) { f->SetName("Courier New"); },
      [](TFont* f) { f->SetHeight(30); },  // a cell height
      [](TFont* f) { f->SetHeight(0); },
      [](TFont* f) { f->SetName("Times New Roman"); },
      [](TFont* f) {
        TFont g;
        g.SetSize(20);
        f->Assign(&g);
      },
  };
  c->TextWidth(text);
  for (auto& change : changes) {
    const TSize before = c->TextExtent(text);
    change(c->Font());
    TBitmap fresh(200, 40);
    fresh.Canvas()->SetFont(c->Font());
    const TSize after = c->TextExtent(text);
    EXPECT_EQ(after, fresh.Canvas()->TextExtent(text));
    EXPECT_NE(after, before);
    // The same font drawn batched and unbatched.
    fresh.Canvas()->TextOut(2, 2, text);
    {
      TCanvasBatch batch(c);
      c->Brush()->SetColor(clWhite);
      c->FillRect(Rect(0, 0, 200, 40));
      c->TextOut(2, 2, text);
    }
    EXPECT_EQ(b.Image(), fresh.Image());
  }
}
