// Pixels that depend only on the call that draws them: a dashed or dotted figure whatever was
// drawn before it (with or without the painter, in or outside a batch, with fast drawing on
// or off), and a region left out of the clip inside a batch as outside one, where its edges
// fall on the middle of a pixel.
#include <gtest/gtest.h>

#include <QImage>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Graphics.h"
#include "tests/platform/canvas_ratio_support.h"

using namespace qyr;

namespace {

using THistoryStep = std::function<void(TCanvas*)>;

// A white 32-bit picture of W x H units at Ratio.
std::unique_ptr<TBitmap> HistoryPicture(int32_t W, int32_t H, double Ratio) {
  auto b = std::make_unique<TBitmap>();
  b->SetPixelFormat(TPixelFormat::pf32bit);
  b->SetPixelRatio(Ratio);
  b->SetSize(W, H);
  b->Canvas()->Brush()->SetColor(clWhite);
  b->Canvas()->FillRect(Rect(0, 0, W, H));
  return b;
}

// A picture with the pixels of Source that no painter has drawn on yet.
std::unique_ptr<TBitmap> UntouchedCopy(TBitmap& Source, int32_t W, int32_t H, double Ratio) {
  auto b = std::make_unique<TBitmap>();
  b->SetPixelFormat(TPixelFormat::pf32bit);
  b->SetPixelRatio(Ratio);
  b->SetSize(W, H);
  const QImage& from = Source.Image();
  QImage& to = b->Image();
  EXPECT_EQ(from.size(), to.size());
  for (int y = 0; y < to.height(); ++y)
    std::memcpy(to.scanLine(y), from.constScanLine(y), static_cast<size_t>(to.bytesPerLine()));
  return b;
}

// The smallest case: a wide polyline above the picture, a solid one-unit rectangle (written
// into the rows with fast drawing on, drawn by the painter with it off) and a dashed
// rectangle of a clear brush, whose outline is a single dash that closes at its top left
// corner.
void DashedAfterPolyline(TCanvas* c) {
  c->Pen()->SetWidth(3);
  c->Pen()->SetColor(clSilver);
  c->Polyline({Point(14, -32), Point(10, -23)});
  c->Pen()->SetWidth(1);
  c->Pen()->SetColor(clBlack);
  c->Brush()->SetColor(clYellow);
  c->Rectangle(7, 19, 10, 32);
  c->Pen()->SetStyle(TPenStyle::psDash);
  c->Pen()->SetColor(clGray);
  c->Brush()->SetStyle(TBrushStyle::bsClear);
  c->Rectangle(16, 22, 19, 28);
}

// How many image pixels of unit (X, Y) are not of Colour.
int OtherPixelsOfUnit(const QImage& Img, double Ratio, int32_t X, int32_t Y, TColor Colour) {
  int n = 0;
  for (int y = static_cast<int>(std::floor(Y * Ratio)); y < static_cast<int>(std::floor((Y + 1) * Ratio)); ++y)
    for (int x = static_cast<int>(std::floor(X * Ratio)); x < static_cast<int>(std::floor((X + 1) * Ratio)); ++x)
      n += FromQRgb(Img.pixel(x, y)) != Colour;
  return n;
}

}  // namespace

// The outline of a dashed rectangle whose one dash runs all the way round has the corner
// where it closes, after a wide polyline drawn before it and whether the solid rectangle
// between them went to the painter or not.
TEST(CanvasHistory, DashedRectangleAfterAWidePolylineHasItsCorners) {
  for (double ratio : {1.0, 2.0, 3.0}) {
    SCOPED_TRACE("ratio " + std::to_string(ratio));
    QImage fast, painter;
    for (bool on : {true, false}) {
      std::optional<test::TPainterOnly> off;
      if (!on) off.emplace();
      auto b = HistoryPicture(17, 23, ratio);
      DashedAfterPolyline(b->Canvas());
      (on ? fast : painter) = b->Image().copy();
    }
    EXPECT_TRUE(fast == painter) << test::DifferingPixels(fast, painter);
    // The corner where the outline closes, the only unit of it on the picture.
    for (const QImage* img : {&fast, &painter})
      EXPECT_EQ(OtherPixelsOfUnit(*img, ratio, 16, 22, clGray), 0) << (img == &fast ? "" : "fast drawing off");
  }
}

// Every styled figure after each kind of earlier call: the same pixels with fast drawing on
// and off, in a batch and without one, and as on a picture with the same pixels that no
// painter has drawn on before.  The earlier calls are drawn by the painter (a wide pen, text,
// a styled pen, shapes far outside the picture) or written into the rows (solid one-unit
// boxes and lines), also after a wide polyline.
TEST(CanvasHistory, StyledFiguresDoNotDependOnEarlierCalls) {
  const THistoryStep widePolyline = [](TCanvas* c) {
    c->Pen()->SetWidth(3);
    c->Pen()->SetColor(clSilver);
    c->Polyline({Point(3, -30), Point(1, -20), Point(8, -12)});
  };
  const THistoryStep solidRectangle = [](TCanvas* c) {
    c->Pen()->SetColor(clNavy);
    c->Brush()->SetColor(clAqua);
    c->Rectangle(1, 1, 4, 6);
  };
  const THistoryStep farRectangle = [](TCanvas* c) {
    c->Pen()->SetColor(clNavy);
    c->Brush()->SetColor(clAqua);
    c->Rectangle(-400, -400, -390, -396);
  };
  const struct {
    const char* Name;
    std::vector<THistoryStep> Steps;
  } histories[] = {
      {"nothing", {}},
      {"a wide polyline", {widePolyline}},
      {"a wide polyline far outside", {[](TCanvas* c) {
         c->Pen()->SetWidth(4);
         c->Polyline({Point(-900, 5), Point(-700, 9), Point(-800, 40)});
       }}},
      {"a wide polyline, then a solid rectangle", {widePolyline, solidRectangle}},
      {"a wide polyline, then a solid rectangle far outside", {widePolyline, farRectangle}},
      {"a wide polyline, then a line and a fill",
       {widePolyline,
        [](TCanvas* c) {
          c->Pen()->SetColor(clGreen);
          c->MoveTo(1, 1);
          c->LineTo(9, 1);
          c->Brush()->SetColor(clLime);
          c->FillRect(Rect(1, 3, 5, 5));
        }}},
      {"a wide polyline, then text",
       {widePolyline,
        [](TCanvas* c) {
          c->Brush()->SetColor(clWhite);
          c->Font()->SetColor(clMaroon);
          c->TextOut(0, 0, "Ab");
        }}},
      {"a wide ellipse and a wide polygon", {[](TCanvas* c) {
         c->Pen()->SetWidth(2);
         c->Brush()->SetColor(clYellow);
         c->Ellipse(1, 1, 7, 6);
         c->Polygon({Point(1, 8), Point(6, 9), Point(2, 12)});
       }}},
      {"a wide polyline, then a solid ellipse and polygon",
       {widePolyline,
        [](TCanvas* c) {
          c->Pen()->SetColor(clPurple);
          c->Brush()->SetStyle(TBrushStyle::bsClear);
          c->Ellipse(1, 1, 6, 5);
          c->Polygon({Point(1, 8), Point(6, 9), Point(2, 12)});
        }}},
      {"a dotted rectangle, then a wide polyline",
       {[](TCanvas* c) {
          c->Pen()->SetStyle(TPenStyle::psDot);
          c->Brush()->SetStyle(TBrushStyle::bsClear);
          c->Rectangle(1, 1, 5, 4);
          c->Pen()->SetStyle(TPenStyle::psSolid);
        },
        widePolyline}},
  };
  const struct {
    const char* Name;
    TPenStyle Style;
    bool SolidBrush;
    THistoryStep Draw;
  } figures[] = {
      {"a dashed rectangle one unit across", TPenStyle::psDash, false, [](TCanvas* c) { c->Rectangle(12, 3, 13, 11); }},
      {"a dashed rectangle", TPenStyle::psDash, false, [](TCanvas* c) { c->Rectangle(12, 3, 16, 7); }},
      {"a dotted rectangle on a solid brush", TPenStyle::psDot, true, [](TCanvas* c) { c->Rectangle(12, 3, 14, 5); }},
      {"a dotted polygon", TPenStyle::psDot, false,
       [](TCanvas* c) {
         c->Polygon({Point(12, 3), Point(13, 3), Point(12, 4)});
       }},
      {"a dotted polygon of two points", TPenStyle::psDot, false,
       [](TCanvas* c) {
         c->Polygon({Point(12, 3), Point(13, 4)});
       }},
      {"a dotted rectangle one unit across", TPenStyle::psDot, false, [](TCanvas* c) { c->Rectangle(12, 3, 13, 5); }},
      {"a dashed polygon", TPenStyle::psDash, false,
       [](TCanvas* c) {
         c->Polygon({Point(12, 3), Point(16, 4), Point(13, 8)});
       }},
      {"a dash-dot ellipse", TPenStyle::psDashDot, false, [](TCanvas* c) { c->Ellipse(12, 3, 16, 6); }},
      {"a dotted round rectangle", TPenStyle::psDot, false, [](TCanvas* c) { c->RoundRect(12, 3, 15, 6, 2, 2); }},
      {"a dashed circle as an arc", TPenStyle::psDash, false, [](TCanvas* c) { c->Arc(12, 3, 16, 7, 16, 5, 16, 5); }},
      {"a dotted pie", TPenStyle::psDot, false, [](TCanvas* c) { c->Pie(12, 3, 15, 6, 15, 4, 13, 3); }},
      {"an alternating chord", TPenStyle::psAlternate, false, [](TCanvas* c) { c->Chord(12, 3, 15, 6, 15, 3, 12, 6); }},
  };
  const auto figure = [](TCanvas* c, const auto& F) {
    c->Pen()->SetWidth(1);
    c->Pen()->SetStyle(F.Style);
    c->Pen()->SetColor(clGray);
    c->Brush()->SetColor(clYellow);
    if (!F.SolidBrush) c->Brush()->SetStyle(TBrushStyle::bsClear);
    F.Draw(c);
  };
  constexpr int32_t kW = 20, kH = 14;
  for (double ratio : {1.0, 1.25, 1.5, 2.0, 3.0})
    for (const auto& h : histories)
      for (const auto& f : figures) {
        SCOPED_TRACE(std::string(f.Name) + " after " + h.Name + " at ratio " + std::to_string(ratio));
        std::optional<QImage> first;
        for (bool fast : {true, false})
          for (bool batched : {false, true}) {
            std::optional<test::TPainterOnly> off;
            if (!fast) off.emplace();
            auto b = HistoryPicture(kW, kH, ratio);
            std::optional<TCanvasBatch> batch;
            if (batched) batch.emplace(b->Canvas());
            for (const THistoryStep& step : h.Steps) step(b->Canvas());
            auto untouched = UntouchedCopy(*b, kW, kH, ratio);
            figure(b->Canvas(), f);
            batch.reset();
            figure(untouched->Canvas(), f);
            const QImage got = b->Image().copy(), expected = untouched->Image().copy();
            const std::string how =
                std::string(fast ? "" : "fast drawing off, ") + (batched ? "in a batch" : "no batch");
            EXPECT_TRUE(got == expected) << how << ": " << test::DifferingPixels(got, expected);
            if (!first)
              first = got;
            else
              EXPECT_TRUE(got == *first) << how << " against fast drawing without a batch: "
                                         << test::DifferingPixels(got, *first);
          }
      }
}

// Rectangles left out of the clip with their edges on the middle of a pixel (at 1.1 the
// units 5, 15 and 25 fall on 5.5, 16.5 and 27.5 pixels), inside a batch whose painter an
// earlier call opened, with or without a background (a solid or a clear brush) and with a
// clip of its own: the pixels those calls give without a batch, for text and figures.  What
// the clip leaves out keeps the picture's pixels; the rest away from the box is drawn.
TEST(CanvasHistory, RectanglesLeftOutOfTheClipInABatchAsWithout) {
  const struct {
    const char* Name;
    THistoryStep Draw;
  } openers[] = {
      {"nothing", [](TCanvas*) {}},
      {"a wide ellipse on a solid brush",
       [](TCanvas* c) {
         c->Pen()->SetWidth(3);
         c->Brush()->SetColor(clAqua);
         c->Ellipse(30, 20, 38, 28);
         c->Pen()->SetWidth(1);
       }},
      {"text on a solid brush",
       [](TCanvas* c) {
         c->Brush()->SetColor(clAqua);
         c->TextOut(30, 20, "x");
       }},
      {"a polygon with a clear brush",
       [](TCanvas* c) {
         c->Brush()->SetStyle(TBrushStyle::bsClear);
         c->Polygon({Point(30, 20), Point(38, 22), Point(33, 28)});
       }},
      {"a clipped polygon on a solid brush",
       [](TCanvas* c) {
         c->SetClipRect(Rect(28, 18, 40, 30));
         c->Brush()->SetColor(clAqua);
         c->Polygon({Point(30, 20), Point(38, 22), Point(33, 28)});
         c->ResetClip();
       }},
  };
  const struct {
    const char* Name;
    THistoryStep Draw;
  } drawings[] = {
      {"a fill",
       [](TCanvas* c) {
         c->Brush()->SetColor(clRed);
         c->FillRect(Rect(0, 0, 40, 30));
       }},
      {"text on a solid brush",
       [](TCanvas* c) {
         c->Brush()->SetColor(clRed);
         c->Font()->SetSize(16);
         c->Font()->SetColor(clBlue);
         c->TextOut(0, 0, "WWWWW");
         c->TextOut(0, 12, "MMMMM");
       }},
      {"text with a clear brush",
       [](TCanvas* c) {
         c->Brush()->SetStyle(TBrushStyle::bsClear);
         c->Font()->SetSize(16);
         c->Font()->SetColor(clBlue);
         c->TextOut(0, 0, "WWWWW");
         c->TextOut(0, 12, "MMMMM");
       }},
      {"shapes",
       [](TCanvas* c) {
         c->Pen()->SetColor(clBlue);
         c->Brush()->SetColor(clRed);
         c->Rectangle(0, 0, 40, 30);
         c->Pen()->SetWidth(2);
         c->Ellipse(2, 2, 38, 28);
         c->Pen()->SetWidth(1);
         c->Brush()->SetStyle(TBrushStyle::bsDiagCross);
         c->Polygon({Point(0, 29), Point(20, 0), Point(39, 29)});
       }},
  };
  // Boxes whose left, right, top or bottom edges fall on half pixels at one of the ratios.
  const TRect boxes[] = {Rect(5, 4, 15, 15), Rect(5, 5, 15, 16), Rect(15, 5, 25, 15), Rect(2, 2, 6, 6),
                         Rect(6, 6, 14, 10), Rect(3, 3, 5, 21),  Rect(1, 7, 39, 9),   Rect(10, 2, 11, 25)};
  for (double ratio : {1.1, 1.25, 1.5, 1.75}) {
    const QImage background = test::Speckled(40, 30, ratio, TPixelFormat::pf32bit, 17)->Image();
    for (bool ownClip : {false, true})
      for (const auto& o : openers)
        for (const auto& d : drawings)
          for (const TRect& box : boxes) {
            SCOPED_TRACE(std::string(d.Name) + " after " + o.Name + " at ratio " + std::to_string(ratio) +
                         (ownClip ? " within a clip" : "") + ", box (" + std::to_string(box.Left) + ", " +
                         std::to_string(box.Top) + ", " + std::to_string(box.Right) + ", " +
                         std::to_string(box.Bottom) + ")");
            const auto draw = [&](bool batched) {
              auto b = test::Speckled(40, 30, ratio, TPixelFormat::pf32bit, 17);
              std::optional<TCanvasBatch> batch;
              if (batched) batch.emplace(b->Canvas());
              o.Draw(b->Canvas());
              if (ownClip) b->Canvas()->SetClipRect(Rect(0, 0, 40, 29));
              b->Canvas()->ExcludeClipRect(box);
              d.Draw(b->Canvas());
              batch.reset();
              return b->Image().copy();
            };
            const QImage plain = draw(false), batched = draw(true);
            ASSERT_TRUE(plain == batched) << test::DifferingPixels(plain, batched);
            // The box's pixels keep the background, a fill covers the pixels a unit away from it.
            int kept = 0, changed = 0, covered = 0, uncovered = 0;
            for (int y = 0; y < plain.height(); ++y)
              for (int x = 0; x < plain.width(); ++x) {
                const double ux = (x + 0.5) / ratio, uy = (y + 0.5) / ratio;
                if (ux > box.Left + 0.5 && ux < box.Right - 0.5 && uy > box.Top + 0.5 && uy < box.Bottom - 0.5) {
                  ++(plain.pixel(x, y) == background.pixel(x, y) ? kept : changed);
                } else if (uy < 28.5 &&
                           (ux < box.Left - 1 || ux > box.Right + 1 || uy < box.Top - 1 || uy > box.Bottom + 1)) {
                  ++((plain.pixel(x, y) & 0xFFFFFFu) == 0xFF0000u ? covered : uncovered);
                }
              }
            EXPECT_EQ(changed, 0) << kept << " pixels of the box kept";
            if (std::string(d.Name) == "a fill") {
              EXPECT_EQ(uncovered, 0) << covered << " pixels covered";
            }
          }
  }
}
