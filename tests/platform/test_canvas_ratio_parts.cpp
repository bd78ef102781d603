// Parts of pictures and text on images of several pixels per unit, at the ratios of the
// screens users have: whatever the canvas draws without the painter (a part read where it
// lies, rows copied or enlarged) comes out exactly as the painter alone draws it, for parts
// and boxes of every width and height parity, of 15, 16, 24 and 32 bits, and for captions
// drawn through the canvas.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Graphics.h"
#include "platform/StdCtrls.h"
#include "tests/platform/canvas_ratio_support.h"

using namespace qyr;
using namespace qyr::test;

namespace {

std::string RectName(const TRect& R) {
  return "(" + std::to_string(R.Left) + ", " + std::to_string(R.Top) + ", " + std::to_string(R.Right) + ", " +
         std::to_string(R.Bottom) + ")";
}

std::string FormatName(TPixelFormat F) { return F == TPixelFormat::pf16bit ? "16" : RowsBitsOf(F); }

// Parts of each width and height parity at places of each parity, and their targets: the
// same size (drawn as they are), a unit or two larger or smaller (stretched).
struct TPart {
  TRect From;
  TPoint To;
};

std::vector<TPart> Parts() {
  std::vector<TPart> r;
  const TPoint sizes[] = {TPoint(6, 4), TPoint(6, 5), TPoint(7, 4), TPoint(7, 5)};
  const TPoint places[] = {TPoint(1, 1), TPoint(2, 3)};
  const TPoint targets[] = {TPoint(1, 1), TPoint(4, 2)};
  for (const TPoint& s : sizes)
    for (const TPoint& p : places)
      for (const TPoint& t : targets) r.push_back({TRect(p.X, p.Y, p.X + s.X, p.Y + s.Y), t});
  return r;
}

}  // namespace

// CopyRect of parts between pictures of one format, from a picture of the canvas's own ratio
// and from a plain one, at the same size and stretched by a unit or two each way.
TEST(CanvasRatioParts, PartsOfEveryParityAreThePaintersPixels) {
  struct TFormats {
    TPixelFormat From, To;
  };
  const TFormats formats[] = {{TPixelFormat::pf32bit, TPixelFormat::pf32bit},
                              {TPixelFormat::pf24bit, TPixelFormat::pf24bit},
                              {TPixelFormat::pf16bit, TPixelFormat::pf16bit},
                              {TPixelFormat::pf15bit, TPixelFormat::pf15bit},
                              {TPixelFormat::pf15bit, TPixelFormat::pf32bit}};
  const TPoint stretches[] = {TPoint(0, 0), TPoint(1, 1), TPoint(-1, 0), TPoint(0, 2), TPoint(2, -1)};
  for (double r : kRowRatios)
    for (const TFormats& f : formats)
      for (double sourceRatio : {r, 1.0}) {
        if (sourceRatio == 1.0 && r == 1.0) continue;
        auto src = Speckled(20, 15, sourceRatio, f.From, 7);
        const std::string kind = FormatName(f.From) + " to " + FormatName(f.To) + " bits from ratio " +
                                 std::to_string(sourceRatio) + ", ";
        for (const TPart& p : Parts())
          for (const TPoint& s : stretches) {
            const TRect to(p.To.X, p.To.Y, p.To.X + p.From.Width() + s.X, p.To.Y + p.From.Height() + s.Y);
            if (!ExpectSameAsPainter(r, f.To, kind + "CopyRect " + RectName(p.From) + " to " + RectName(to),
                                     [&](TCanvas* c) { c->CopyRect(to, src->Canvas(), p.From); }))
              return;
          }
      }
}

// Whole pictures of each parity drawn at their size and stretched by a unit or two, flipped
// and reaching over the target's edge.
TEST(CanvasRatioParts, WholePicturesOfEveryParityAreThePaintersPixels) {
  const TPoint sizes[] = {TPoint(6, 4), TPoint(7, 5), TPoint(6, 5), TPoint(7, 4)};
  const TPixelFormat formats[] = {TPixelFormat::pf32bit, TPixelFormat::pf24bit, TPixelFormat::pf16bit,
                                  TPixelFormat::pf15bit};
  for (double r : kRowRatios)
    for (TPixelFormat f : formats)
      for (const TPoint& size : sizes) {
        auto same = Speckled(size.X, size.Y, r, f, 5);
        auto plain = Speckled(size.X, size.Y, 1.0, f, 9);
        const std::string kind = FormatName(f) + " bits, " + std::to_string(size.X) + " x " + std::to_string(size.Y);
        for (const TBitmap* pic : {same.get(), plain.get()})
          for (const TRect& to : {TRect(1, 1, 1 + size.X, 1 + size.Y), TRect(2, 3, 3 + size.X, 5 + size.Y),
                                  TRect(3, 2, 2 + size.X, 3 + size.Y), TRect(9, 7, 9 - size.X, 7 + size.Y),
                                  TRect(36, 27, 36 + size.X, 27 + size.Y)})
            if (!ExpectSameAsPainter(r, f, kind + " at ratio " + std::to_string(pic->PixelRatio()) + " into " +
                                               RectName(to),
                                     [&](TCanvas* c) {
                                       c->SetStretchBltMode(TStretchMode::smColorOnColor);
                                       c->StretchDraw(to, pic);
                                     }))
              return;
      }
}

// Captions through the canvas (the layer of DrawTextOnCanvas, TextOut and TextRect) in boxes
// of each parity, aligned every way, on targets of 32 and 24 bits.
TEST(CanvasRatioParts, TextIsThePaintersPixels) {
  struct TCaption {
    const char* Text;
    uint32_t Flags;
  };
  const TCaption captions[] = {{"Exit", DT_SINGLELINE | DT_LEFT | DT_VCENTER},
                               {"Mouse affects layer 1", DT_SINGLELINE | DT_CENTER | DT_VCENTER},
                               {"&Options", DT_SINGLELINE | DT_RIGHT | DT_BOTTOM},
                               {"A caption that wraps onto lines", DT_WORDBREAK}};
  const TRect boxes[] = {TRect(1, 1, 38, 18), TRect(2, 3, 41, 20), TRect(3, 2, 64, 21), TRect(4, 5, 66, 40)};
  for (double r : kRowRatios)
    for (TPixelFormat f : {TPixelFormat::pf32bit, TPixelFormat::pf24bit})
      for (const TCaption& cap : captions)
        for (const TRect& box : boxes)
          if (!ExpectSameAsPainter(
                  r, f, std::string(cap.Text) + " in " + RectName(box) + ", " + FormatName(f) + " bits",
                  [&](TCanvas* c) {
                    c->Font()->SetColor(clNavy);
                    TRect b = box;
                    DrawTextOnCanvas(c, cap.Text, b, cap.Flags);
                    c->Brush()->SetStyle(TBrushStyle::bsClear);
                    c->TextOut(box.Left + 1, box.Bottom - 3, cap.Text);
                    c->Brush()->SetStyle(TBrushStyle::bsSolid);
                    c->Brush()->SetColor(clYellow);
                    c->TextRect(TRect(box.Left, box.Top + 20, box.Right, box.Top + 35), box.Left + 2, box.Top + 21,
                                cap.Text);
                  },
                  TPoint(70, 60)))
            return;
}
