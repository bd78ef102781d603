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

// Bevels of four colours around a box, as controls draw their frames: lines that meet at
// corners, each drawn over the one before, in a batch and without.
TEST(CanvasRatioParts, BevelsAreThePaintersPixels) {
  const auto bevel = [](TCanvas* C, int32_t Left, int32_t Top, int32_t Right, int32_t Bottom) {
    const TColor colours[] = {clGray, clWhite, clBlack, clSilver};
    C->Pen()->SetColor(colours[0]);
    C->MoveTo(Left, Bottom);
    C->LineTo(Left, Top);
    C->LineTo(Right + 1, Top);
    C->MoveTo(Right, Top + 1);
    C->Pen()->SetColor(colours[1]);
    C->LineTo(Right, Bottom);
    C->LineTo(Left - 1, Bottom);
    C->Pen()->SetColor(colours[2]);
    C->MoveTo(Left + 1, Bottom - 1);
    C->LineTo(Left + 1, Top + 1);
    C->LineTo(Right, Top + 1);
    C->MoveTo(Right - 1, Top + 2);
    C->Pen()->SetColor(colours[3]);
    C->LineTo(Right - 1, Bottom - 1);
    C->LineTo(Left, Bottom - 1);
  };
  for (double r : kRowRatios)
    for (const bool batched : {false, true})
      if (auto glyphs = Speckled(20, 15, r, TPixelFormat::pf32bit, 3); glyphs)
      for (const TRect& b : {TRect(0, 0, 20, 15), TRect(1, 2, 22, 16), TRect(3, 3, 38, 28), TRect(0, 0, 39, 29), TRect(0, 0, 215, 75)})
        if (!ExpectSameAsPainter(r, TPixelFormat::pf32bit,
                                 std::string("bevel ") + RectName(b) + (batched ? " in a batch" : ""),
                                 [&](TCanvas* c) {
                                   std::optional<TCanvasBatch> batch;
                                   if (batched) batch.emplace(c);
                                   c->Brush()->SetColor(clMaroon);
                                   c->FillRect(b);
                                   c->CopyRect(TRect(5, 4, 12, 11), glyphs->Canvas(), TRect(1, 1, 8, 8));
                                   bevel(c, b.Left, b.Top, b.Right, b.Bottom);
                                 },
                                 TPoint(b.Right + 1, b.Bottom + 1)))
          return;
}

// Level and upright lines, rectangles and frames of every length up to a few hundred units,
// from places on and off the pixel edges and either way: the painter breaks the tie of a
// pixel whose middle lies exactly on the end of a long level line one way or the other with
// its length.
TEST(CanvasRatioParts, LongLevelFiguresAreThePaintersPixels) {
  std::vector<int32_t> lengths;
  for (int32_t l = 1; l <= 40; ++l) lengths.push_back(l);
  for (int32_t l : {98, 103, 107, 196, 197, 206, 214, 237, 239, 249, 253, 392, 394, 412, 417}) lengths.push_back(l);
  for (int32_t l = 41; l <= 420; l += 29) lengths.push_back(l);
  for (double r : {1.25, 1.5, 1.75, 2.5})
    for (int32_t x0 = 8; x0 < 12; ++x0)
      for (int32_t l : lengths) {
        const std::string at = " of " + std::to_string(l) + " from " + std::to_string(x0);
        const auto expect = [&](const std::string& What, const std::function<void(TCanvas*)>& Draw) {
          return ExpectSameAsPainter(r, TPixelFormat::pf32bit, What + at, Draw, TPoint(440, 12));
        };
        if (!expect("a line rightwards", [&](TCanvas* c) {
              c->MoveTo(x0, 1);
              c->LineTo(x0 + l, 1);
            }) ||
            !expect("a line leftwards", [&](TCanvas* c) {
              c->MoveTo(x0 + l, 3);
              c->LineTo(x0, 3);
            }) ||
            !expect("a rectangle", [&](TCanvas* c) {
              c->Brush()->SetColor(clYellow);
              c->Rectangle(x0, 5, x0 + l, 8);
            }) ||
            !expect("a frame", [&](TCanvas* c) {
              c->Brush()->SetColor(clBlue);
              c->FrameRect(TRect(x0, 8, x0 + l, 11));
            }))
          return;
      }
  for (double r : {1.25, 1.5, 1.75})
    for (int32_t y0 = 8; y0 < 12; ++y0)
      for (int32_t l : {49, 98, 196, 239, 392, 417})
        if (!ExpectSameAsPainter(
                r, TPixelFormat::pf32bit, "upright lines of " + std::to_string(l),
                [&](TCanvas* c) {
                  c->MoveTo(1, y0);
                  c->LineTo(1, y0 + l);
                  c->MoveTo(3, y0 + l);
                  c->LineTo(3, y0);
                  c->Rectangle(5, y0, 8, y0 + l);
                },
                TPoint(12, 440)))
          return;
}
