// Pixels that depend only on the call that draws them: a dashed or dotted figure whatever was
// drawn before it (with or without the painter, in or outside a batch, with fast drawing on
// or off).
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
