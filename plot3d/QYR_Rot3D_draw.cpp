// The rotating point display: drawing, nearest element, clipboard, files and printer.
#include <algorithm>
#include <cmath>

#include "base/QYR_filesys.h"
#include "internal/QYR_liveguards.h"
#include "internal/QYR_markstamp.h"
#include "platform/Clipbrd.h"
#include "platform/Printers.h"
#include "plot3d/QYR_Rot3D.h"
#include "plot3d/internal/cube3d.h"

namespace qyr {

namespace {

// The draw type sits in bits 5..6 of an element's flag; DrawDisplay skips any element whose type
// is not one of these three, for example 0.
constexpr uint8_t kDrawTypeMove = 1, kDrawTypeLineTo = 2, kDrawTypeMark = 3;
// Every projected coordinate is clamped to ±30000, so a point far outside the view still gives the
// canvas a coordinate of bounded size.
constexpr int32_t kScreenLimit = 30000;
// Pixels per inch of the screen the display is laid out for.
constexpr int32_t kScreenPPI = 96;

// Text sizes are screen sizes: on a printer the mapping enlarges the picture's screen
// pixels to the printer's, so a font given in points takes its height at the screen's
// resolution, not at the device's (which the mapping would enlarge a second time).
int32_t ScreenFontHeight(int32_t Size) { return -MulDiv(Size, kScreenPPI, 72); }

// For example, 45000 becomes 30000 and -40000 becomes -30000; values inside the range pass
// unchanged.
int32_t ClampScreen(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, -kScreenLimit, kScreenLimit)); }

// Rounds to the nearest integer under the current rounding mode. It returns 0 for NaN or for a
// result outside the int32 range, so the cast below never receives an out-of-range value.
int32_t RoundInt(double v) {
  const double r = std::nearbyint(v);
  if (!(r >= -2147483648.0 && r <= 2147483647.0)) return 0;
  return static_cast<int32_t>(r);
}

// The character of a mark code of 52 and above: the digits for 200..209, else the
// character with that code (Latin-1), as UTF-8.
std::string MarkChar(uint8_t code) {
  // For example, code 203 gives "3".
  if (code >= 200 && code <= 209) return std::string(1, static_cast<char>('0' + (code - 200)));
  // Codes below 0x80 are the same single byte in UTF-8, for example 65 gives "A".
  if (code < 0x80) return std::string(1, static_cast<char>(code));
  // Two-byte UTF-8 takes the top two bits into the lead byte and the low six into the trail byte:
  // 233 gives 0xC3 (0xC0|3) then 0xA9 (0x80|41).
  return std::string{static_cast<char>(0xC0 | (code >> 6)), static_cast<char>(0x80 | (code & 0x3F))};
}

}  // namespace

// FRotMat holds integer entries scaled by FMagDiv, so each row's dot product is divided by FMagDiv
// (truncating toward zero) and then shifted by the centre. Row 2, the depth, plays no part here.
// The products are taken in 64 bits before the clamp.
TPoint TRot3D::ProjectInt(int64_t x, int64_t y, int64_t z) const {
  const int64_t D = FMagDiv;
  const int64_t sx = (FRotMat[0][0] * x + FRotMat[0][1] * y + FRotMat[0][2] * z) / D + FCentX;
  const int64_t sy = (FRotMat[1][0] * x + FRotMat[1][1] * y + FRotMat[1][2] * z) / D + FCentY;
  return TPoint{ClampScreen(sx), ClampScreen(sy)};
}

// The bits of k choose each sign: bit 2 for X, bit 1 for Y and bit 0 for Z, so k = 5 gives (+1,
// -1, +1) dotted with the depth row.
int32_t TRot3D::CornerDepth(int k) const {
  const int32_t sx = (k & 4) ? 1 : -1, sy = (k & 2) ? 1 : -1, sz = (k & 1) ? 1 : -1;
  return sx * FRotMat[2][0] + sy * FRotMat[2][1] + sz * FRotMat[2][2];
}

// An index outside the element buffers gives (0, 0) instead of throwing.
TPoint TRot3D::ElementPos(int32_t Index) const {
  if (Index < 0 || static_cast<std::size_t>(Index) >= FElemX.size()) return TPoint{0, 0};
  const auto i = static_cast<std::size_t>(Index);
  return ProjectInt(FElemX[i], FElemY[i], FElemZ[i]);
}

// A control without area draws nothing; the bitmap reaches the screen only when RenderBitmap
// finished.
void TRot3D::Paint() {
  const int32_t W = Width(), H = Height();
  if (W <= 0 || H <= 0) return;
  // The picture on the screen holds the screen's pixels per unit; copies and files keep one.
  FBitmap->SetPixelRatio(PixelRatio());
  if (RenderBitmap(true)) Canvas()->Draw(0, 0, FBitmap.get());
}

// The bitmap is at least 1 x 1. It returns false when a render handler freed the display; the
// caller must then touch no member.
bool TRot3D::RenderBitmap(bool WithFrame) {
  const int32_t W = std::max(Width(), 1), H = std::max(Height(), 1);
  FBitmap->SetSize(W, H);
  TCanvas* c = FBitmap->Canvas();
  // The render events may free the display, and the bitmap with it.
  const detail::TLiveBatch batch(c);
  c->Pen()->SetMode(TPenMode::pmCopy);
  c->Pen()->SetStyle(TPenStyle::psSolid);
  c->Pen()->SetWidth(1);
  c->Brush()->SetStyle(TBrushStyle::bsSolid);
  c->Brush()->SetColor(FColorChart);
  // The whole area is filled first so nothing of the previous picture shows through.
  c->FillRect(Rect(0, 0, W, H));
  if (!DrawDisplay(c, false)) return false;
  if (WithFrame) {
    c->Brush()->SetStyle(TBrushStyle::bsClear);
    DrawFrame(c, FFrameStyle, 0, 0, W - 1, H - 1, clWhite, 0xC0C0C0, 0x808080, clBlack, FColorFrame);
  }
  return true;
}

// The steps run in painter's order, so each step covers the earlier ones: back faces, axes, hidden
// edges, data, front edges, axis names. BlackWhite draws every element in black. The result is
// false as soon as an event handler freed the display.
bool TRot3D::DrawDisplay(TCanvas* c, bool BlackWhite) {
  const int32_t D = FMagDiv;
  // 1.
  if (!RaiseEvent(this, OnBeforeRenderData, this, c)) return false;
  c->Pen()->SetStyle(TPenStyle::psSolid);
  c->Pen()->SetWidth(1);
  const bool cube = FBoundBoxStyle != TBoundingBox::bbNone;
  // kmin is the corner with the least depth. Without a box it stays 0 and every cube step is
  // skipped.
  int kmin = 0;
  if (cube)
    for (int k = 1; k < 8; ++k)
      if (CornerDepth(k) < CornerDepth(kmin)) kmin = k;
  // 7 - k flips all three bits, giving the diagonally opposite corner: kmin 2 (010) gives kmax 5
  // (101).
  const int kmax = 7 - kmin;
  TPoint corner[8];
  for (int k = 0; k < 8; ++k) corner[k] = ProjectInt(FCorners[k][0], FCorners[k][1], FCorners[k][2]);

  // 2. Faces through kmin.
  if (cube) {
    c->Pen()->SetColor(FColorCubeFrame);
    for (int f = 0; f < 3; ++f) {
      const auto& face = cube3d::Faces[kmin][f];
      int32_t sum = 0;
      for (int q = 0; q < 4; ++q) sum += CornerDepth(face[q]);
      // The face's four corner depths are summed and scaled to 0..400, the full scale passed to
      // FaceColor. For example, a sum of -1200 gives G = 120, and any positive sum gives 0.
      const int32_t G = std::clamp(-sum / 10, 0, 400);
      c->Brush()->SetColor(cube3d::FaceColor(FColorCubeFaceLow, FColorCubeFaceHigh, G, 400));
      // bbFrame draws only the outlines of the faces; the other box styles fill them.
      c->Brush()->SetStyle(FBoundBoxStyle == TBoundingBox::bbFrame ? TBrushStyle::bsClear : TBrushStyle::bsSolid);
      c->Polygon({corner[face[0]], corner[face[1]], corner[face[2]], corner[face[3]]});
    }
  }
  // 3. Axes: Z, Y, X.
  auto axisPoint = [&](int col, int64_t t) {
    // Gives the point at distance t along axis col: column col of the rotation, scaled by t and
    // shifted by the centre.
    return TPoint{ClampScreen(t * FRotMat[0][col] / D + FCentX), ClampScreen(t * FRotMat[1][col] / D + FCentY)};
  };
  if (FShowAxes) {
    // The part of an axis inside the cube takes the hidden-line colour and the part outside takes
    // the frame colour. When FAxSize <= FCubeHalf the second segment has zero length.
    const int32_t l = std::min(FAxSize, FCubeHalf);
    for (int col = 2; col >= 0; --col) {
      const TPoint a = axisPoint(col, l), b = axisPoint(col, FAxSize);
      c->Pen()->SetColor(FColorCubeHidLin);
      c->MoveTo(FCentX, FCentY);
      c->LineTo(a.X, a.Y);
      c->Pen()->SetColor(FColorCubeFrame);
      c->LineTo(b.X, b.Y);
    }
  }
  // 4. Hidden edges from kmax.
  if (cube) {
    c->Pen()->SetColor(FColorCubeHidLin);
    // The edges at the far corner are drawn before the data, so the data covers them.
    for (int n : cube3d::Neighbours[kmax]) {
      c->MoveTo(corner[kmax].X, corner[kmax].Y);
      c->LineTo(corner[n].X, corner[n].Y);
    }
  }
  // 5. The elements in buffer order.
  c->Brush()->SetStyle(TBrushStyle::bsSolid);
  auto colourOf = [&](std::size_t e) {
    return BlackWhite ? clBlack : FColorTab[FElemFlag[e] & 31u];
  };
  const std::size_t n = FElemX.size();
  // The variable last tracks the colour now set on the pen, so SetColor runs only when the colour
  // changes.
  TColor last = n > 0 ? colourOf(0) : clBlack;
  c->Pen()->SetColor(last);
  c->Brush()->SetColor(last);
  detail::TMarkStamper marks(c);
  // A point without place leaves out the lines to and from it: the next line starts anew.
  bool penLifted = false;
  for (std::size_t e = 0; e < n; ++e) {
    // Bits 0..4 of the flag index the 32-entry FColorTab; bits 5..6 hold the draw type.
    const uint8_t type = static_cast<uint8_t>((FElemFlag[e] >> 5) & 3u);
    if (type != kDrawTypeMove && type != kDrawTypeLineTo && type != kDrawTypeMark) continue;
    // A placeless move or line-to lifts the pen; a placeless mark leaves the line sequence alone.
    if (FElemFlag[e] & kPlaceless) {
      if (type != kDrawTypeMark) penLifted = true;
      continue;
    }
    const TColor colour = colourOf(e);
    const TPoint p = ProjectInt(FElemX[e], FElemY[e], FElemZ[e]);
    // For example, Move A, LineTo B (placeless), LineTo C draws no segment at all: C only becomes
    // the new start.
    if (type == kDrawTypeMove || (type == kDrawTypeLineTo && penLifted)) {
      c->MoveTo(p.X, p.Y);
      penLifted = false;
    } else if (type == kDrawTypeLineTo) {
      if (colour != last) {
        c->Pen()->SetColor(colour);
        last = colour;
      }
      // The width stays set per line until step 6 resets it to 1.
      c->Pen()->SetWidth(FElemWidth[e]);
      c->LineTo(p.X, p.Y);
    } else {
      if (colour != last) {
        c->Pen()->SetColor(colour);
        c->Brush()->SetColor(colour);
        last = colour;
      }
      const uint8_t code = FElemMark[e];
      // Codes below MarkCount are stamped shapes; higher codes are drawn as characters through
      // MarkChar.
      if (code < MarkCount) {
        // Mark 0 is the single pixel under the point.
        if (code == 0)
          c->SetPixels(p.X, p.Y, colour);
        else
          marks.Draw(code, p.X, p.Y);
        if (OnLblRequest) {
          std::string text;
          int32_t dx = 0, dy = 0;
          TAlignment ha = TAlignment::taCenter;
          TVerticalAlignment va = TVerticalAlignment::vaCenter;
          // False means the handler freed the display, so the method returns without touching any
          // member.
          if (!RaiseEvent(this, OnLblRequest, this, static_cast<int32_t>(e), text, dx, dy, ha, va, c->Font()))
            return false;
          if (!text.empty()) {
            c->Brush()->SetStyle(TBrushStyle::bsClear);
            int32_t x = p.X + dx, y = p.Y + dy;
            const TSize ext = c->TextExtent(text);
            // For example, text 40 wide with taCenter starts 20 to the left of p.X + dx;
            // taLeftJustify leaves x as it is.
            if (ha == TAlignment::taRightJustify)
              x -= ext.cx;
            else if (ha == TAlignment::taCenter)
              x -= ext.cx / 2;
            if (va == TVerticalAlignment::vaCenter)
              y -= ext.cy / 2;
            else if (va == TVerticalAlignment::vaBottom)
              y -= ext.cy;
            c->TextOut(x, y, text);
            // The next mark's fill relies on a solid brush of the current colour, which the
            // label's clear brush replaced.
            c->Brush()->SetStyle(TBrushStyle::bsSolid);
            c->Brush()->SetColor(last);
          }
        }
      } else {
        const std::string ch = MarkChar(code);
        // The canvas font is not restored after this; step 8 assigns the whole font again.
        c->Font()->SetName(Font()->Name());
        c->Font()->SetStyle(FTextFontStyle);
        c->Font()->SetHeight(ScreenFontHeight(FTextMarkSize));
        c->Font()->SetColor(colour);
        c->Brush()->SetStyle(TBrushStyle::bsClear);
        const TSize ext = c->TextExtent(ch);
        c->TextOut(p.X - ext.cx / 2, p.Y - ext.cy / 2, ch);
        c->Brush()->SetStyle(TBrushStyle::bsSolid);
      }
    }
  }
  // 6.
  c->Pen()->SetWidth(1);
  // 7. Front edges from kmin.
  if (cube) {
    // The edges at the near corner are drawn last, over the data.
    c->Pen()->SetColor(FColorCubeFrame);
    for (int k : cube3d::Neighbours[kmin]) {
      c->MoveTo(corner[kmin].X, corner[kmin].Y);
      c->LineTo(corner[k].X, corner[k].Y);
    }
  }
  // 8. Axis names.
  if (FShowAxes) {
    // Assign undoes any font change made by the character marks or the label handlers; the height
    // then uses the screen-based value.
    c->Font()->Assign(Font());
    c->Font()->SetHeight(ScreenFontHeight(Font()->Size()));
    c->Brush()->SetStyle(TBrushStyle::bsClear);
    for (int col = 2; col >= 0; --col) {
      // Each name is centred 50 units beyond the end of its axis.
      const TPoint p = axisPoint(col, static_cast<int64_t>(FAxSize) + 50);
      const TSize ext = c->TextExtent(FAxName[col]);
      c->TextOut(p.X - ext.cx / 2, p.Y - ext.cy / 2, FAxName[col]);
    }
  }
  // 9.
  return RaiseEvent(this, OnDataRendered, this, c);
}

// Kind 5 matches every element. The result is the FElemSource of the nearest drawn element, with
// Dist in screen pixels. With no match the result is -1 and Dist is sqrt(1.7e308), about 1.3e154.
int32_t TRot3D::FindClosestItem(int32_t X, int32_t Y, uint8_t Kind, double& Dist) const {
  double best = 1.7e308;
  int32_t result = -1;
  for (std::size_t e = 0; e < FElemX.size(); ++e) {
    if (FElemFlag[e] & kPlaceless) continue;  // not drawn, so not found
    const int32_t src = FElemSource[e];
    if (Kind != 5) {
      // Elements of records no longer in the list have no kind to compare.
      if (src < 0 || static_cast<std::size_t>(src) >= FItems.size() || FItems[static_cast<std::size_t>(src)].Kind != Kind)
        continue;
    }
    const TPoint p = ProjectInt(FElemX[e], FElemY[e], FElemZ[e]);
    const double dx = static_cast<double>(p.X) - X, dy = static_cast<double>(p.Y) - Y;
    const double d2 = dx * dx + dy * dy;
    // The strict comparison keeps the earliest element on a tie.
    if (d2 < best) {
      best = d2;
      result = src;
    }
  }
  Dist = std::sqrt(best);
  return result;
}

void TRot3D::CopyToClipboard(bool WithFrame) {
  // One pixel per unit for the copy; Paint sets the screen ratio again on the next paint.
  FBitmap->SetPixelRatio(1.0);
  if (RenderBitmap(WithFrame)) Clipboard()->Assign(FBitmap.get());
}

void TRot3D::CopyToBMP(const std::string& FileName, bool WithFrame) {
  FBitmap->SetPixelRatio(1.0);
  // Any extension of FileName is replaced by .bmp.
  if (RenderBitmap(WithFrame)) FBitmap->SaveToFile(StripExtension(FileName) + ".bmp");
}

void TRot3D::CopyToWMF(const std::string& FileName, bool WithFrame) {
  const int32_t W = std::max(Width(), 0), H = std::max(Height(), 0);
  TMetafile mf;
  mf.SetWidth(W + 1);
  mf.SetHeight(H + 1);
  {
    TMetafileCanvas c(&mf);
    FBitmap->SetSize(W + 1, H + 1);
    c.Pen()->SetStyle(TPenStyle::psSolid);
    c.Pen()->SetColor(FColorChart);
    c.Brush()->SetStyle(TBrushStyle::bsSolid);
    c.Brush()->SetColor(FColorChart);
    c.FillRect(Rect(0, 0, W + 1, H + 1));
    // The clip converts screen pixels to the canvas's resolution: at 192 ppi with W = 399, the
    // clip width is 192 * 400 / 96 = 800.
    c.SetClipRect(Rect(0, 0, RoundInt(c.PixelsPerInchX() * (W + 1.0) / kScreenPPI),
                       RoundInt(c.PixelsPerInchY() * (H + 1.0) / kScreenPPI)));
    // Returning here ends the canvas block and skips the save.
    if (!DrawDisplay(&c, false)) return;  // a render handler freed the display
    if (WithFrame) {
      c.Brush()->SetStyle(TBrushStyle::bsClear);
      c.Pen()->SetWidth(1);
      DrawFrame(&c, FFrameStyle, 0, 0, W - 1, H - 1, clWhite, 0xC0C0C0, 0x808080, clBlack, FColorFrame);
    }
    c.ResetClip();
  }
  // The canvas block has closed above, so the drawing is complete before SaveToFile.
  mf.SaveToFile(StripExtension(FileName) + ".svg");
}

// The mapping makes 96 picture units cover Scale inches on paper. For example, W = 480, 600 ppi
// and Scale 1 give a width of 3000 device pixels; on a 5100-wide page left = 1050, and top is half
// an inch, 300.
void TRot3D::PrintIt(bool BlackWhite, bool WithFrame, double Scale) {
  if (!std::isfinite(Scale) || Scale <= 0.0)
    throw EQYRRot3DError("Component \"" + Name() + "\": invalid print scale");
  TPrinter* pr = Printer();
  pr->SetTitle(Name());
  const int32_t W = Width(), H = Height();
  TPrintJob job(pr);
  TCanvas* c = pr->Canvas();
  const int32_t lpx = pr->PixelsPerInchX(), lpy = pr->PixelsPerInchY();
  // When the picture is wider than the page, max keeps it at the left edge instead of a negative
  // offset.
  const int32_t left = std::max(0, (pr->PhysicalWidth() - RoundInt(lpx * Scale * W / kScreenPPI)) / 2);
  const int32_t top = lpy / 2;
  c->SetMappingIsotropic(TPoint{0, 0}, TSize{kScreenPPI, kScreenPPI}, TPoint{left, top},
                         TSize{RoundInt(Scale * lpx), RoundInt(Scale * lpy)});
  // The clipping rectangle is set in the picture's own coordinates: (Width - 1) x
  // (Height - 1) screen pixels make that many device pixels at the scale.
  c->SetClipRect(Rect(0, 0, W - 1, H - 1));
  c->Pen()->SetStyle(TPenStyle::psSolid);
  c->Pen()->SetMode(TPenMode::pmCopy);
  c->Pen()->SetWidth(1);
  // Black-and-white prints on white whatever the chart colour.
  const TColor bg = BlackWhite ? clWhite : FColorChart;
  c->Pen()->SetColor(bg);
  c->Brush()->SetStyle(TBrushStyle::bsSolid);
  c->Brush()->SetColor(bg);
  c->FillRect(Rect(0, 0, W, H));
  if (!DrawDisplay(c, BlackWhite)) return;  // a render handler freed the display
  if (WithFrame) {
    c->Brush()->SetStyle(TBrushStyle::bsClear);
    c->Pen()->SetWidth(1);
    const TColor fc = BlackWhite ? clBlack : FColorFrame;
    if (BlackWhite)
      DrawFrame(c, FFrameStyle, 0, 0, W, H, clBlack, clBlack, clBlack, clBlack, clBlack);
    else
      DrawFrame(c, FFrameStyle, 0, 0, W, H, clWhite, 0xC0C0C0, 0x808080, clBlack, fc);
  }
  // The clip and mapping are undone before the job ends, so the canvas goes back to device units.
  c->ResetClip();
  c->ResetMapping();
  job.End();
}

}  // namespace qyr
