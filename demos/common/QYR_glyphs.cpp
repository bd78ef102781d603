// The buttons' glyphs.
#include "demos/common/QYR_glyphs.h"

#include <cstdint>
#include <vector>

#include "platform/Graphics.h"

namespace qyr::demos {

namespace {

// Sets the end pixel as well, so each segment covers both of its end points whatever LineTo does
// with its last point.
void Line(TCanvas* c, TColor Color, int X1, int Y1, int X2, int Y2) {
  c->Pen()->SetColor(Color);
  c->MoveTo(X1, Y1);
  c->LineTo(X2, Y2);
  c->SetPixels(X2, Y2, Color);
}

// Draws a rectangle with a Pen outline and a Fill inside, spanning L, T to R, B.
void Box(TCanvas* c, TColor Pen, TColor Fill, int L, int T, int R, int B) {
  c->Pen()->SetColor(Pen);
  c->Brush()->SetColor(Fill);
  c->Rectangle(L, T, R, B);
}

}  // namespace

// The whole bitmap is filled with kGlyphBackground first. Each pixel a glyph leaves untouched, the
// bottom-left one included, therefore reads as transparent on a button. The caller owns the
// returned bitmap.
std::unique_ptr<TBitmap> MakeGlyph(TGlyphKind Kind) {
  auto bmp = std::make_unique<TBitmap>(kGlyphSize, kGlyphSize);
  TCanvas* c = bmp->Canvas();
  c->Brush()->SetColor(kGlyphBackground);
  c->FillRect(Rect(0, 0, kGlyphSize, kGlyphSize));
  // Every Line and Box below draws with this one-pixel pen.
  c->Pen()->SetWidth(1);
  switch (Kind) {
    case TGlyphKind::gkExit:
      // An open door with an arrow leaving it.
      Box(c, clBlack, 0x2060A0, 2, 1, 9, 15);
      c->SetPixels(7, 8, clYellow);
      // Two rows, y 7 and 8, make the arrow's shaft two pixels thick. The two short lines below
      // join it at x 14 as the head.
      for (int d = 0; d < 2; ++d) Line(c, clRed, 8, 7 + d, 14, 7 + d);
      Line(c, clRed, 12, 5, 14, 7);
      Line(c, clRed, 12, 10, 14, 8);
      break;
    case TGlyphKind::gkPrint:
      // A printer with a sheet.
      Box(c, clBlack, clWhite, 4, 1, 12, 7);
      Box(c, clBlack, clSilver, 1, 6, 15, 12);
      Box(c, clBlack, clWhite, 4, 10, 12, 15);
      c->SetPixels(12, 8, clLime);
      Line(c, clGray, 5, 3, 10, 3);
      Line(c, clGray, 5, 12, 10, 12);
      break;
    case TGlyphKind::gkReset:
      // A circular arrow back to the start.
      c->Pen()->SetColor(clNavy);
      c->Brush()->SetStyle(TBrushStyle::bsClear);
      // The arc runs between (2, 8) and (8, 2). The two lines below put the arrow head on its (2,
      // 8) end.
      c->Arc(2, 2, 14, 14, 2, 8, 8, 2);
      Line(c, clNavy, 2, 8, 0, 6);
      Line(c, clNavy, 2, 8, 4, 6);
      break;
    case TGlyphKind::gkRotate:
      // A cube's outline with a turning arrow above it.
      Box(c, clMaroon, clWhite, 3, 6, 11, 14);
      Line(c, clMaroon, 3, 6, 6, 3);
      Line(c, clMaroon, 10, 6, 13, 3);
      Line(c, clMaroon, 6, 3, 13, 3);
      Line(c, clMaroon, 13, 3, 13, 10);
      Line(c, clMaroon, 10, 13, 13, 10);
      Line(c, clBlue, 1, 1, 5, 1);
      Line(c, clBlue, 3, 0, 5, 1);
      break;
    case TGlyphKind::gkOpen:
      // An open folder.
      Box(c, clBlack, 0x40C0E0, 1, 4, 13, 14);
      Line(c, clBlack, 1, 4, 3, 2);
      Line(c, clBlack, 3, 2, 6, 2);
      Line(c, clBlack, 3, 14, 6, 8);
      Line(c, clBlack, 6, 8, 15, 8);
      Line(c, clBlack, 15, 8, 13, 13);
      break;
    case TGlyphKind::gkSave:
      // A diskette.
      Box(c, clBlack, clNavy, 1, 1, 15, 15);
      Box(c, clBlack, clWhite, 4, 1, 12, 7);
      Box(c, clBlack, clSilver, 4, 10, 12, 15);
      break;
    case TGlyphKind::gkRun:
      // A green arrow head pointing right.
      c->Pen()->SetColor(clGreen);
      c->Brush()->SetColor(clLime);
      {
        // The three corners of the arrow head: its point at (13, 8) and its base on x 4.
        const std::vector<TPoint> tri = {{4, 2}, {13, 8}, {4, 14}};
        c->Polygon(tri);
      }
      break;
    case TGlyphKind::gkOK:
      // A green tick.
      for (int d = 0; d < 2; ++d) {
        Line(c, clGreen, 2, 8 + d, 6, 12 + d);
        Line(c, clGreen, 6, 12 + d, 14, 4 + d);
      }
      break;
    case TGlyphKind::gkCancel:
      // A red cross.
      for (int d = 0; d < 2; ++d) {
        // Here the second pass shifts right by one pixel instead of down.
        Line(c, clRed, 3 + d, 3, 13 + d, 13);
        Line(c, clRed, 13 + d, 3, 3 + d, 13);
      }
      break;
  }
  return bmp;
}

}  // namespace qyr::demos
