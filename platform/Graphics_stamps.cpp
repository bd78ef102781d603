// Stamps of drawings (TCanvasStamp): a drawing's pixels recorded per phase within a pixel
// and set again straight into a picture's rows.
#include <QImage>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "platform/Graphics.h"

namespace qyr {

namespace {

// A drawing whose pixels come within this distance of a picture's edge (image pixels) may
// be cut by the painter otherwise than its stamp has it.
constexpr uint8_t kEdgeMargin = 2;

// The bits per pixel of a picture whose rows stamps write, 0 for any other.  32-bit
// pictures with and without alpha take the same opaque pixels.
int32_t BitsOf(const QImage& Img) {
  switch (Img.format()) {
    case QImage::Format_RGB555: return 15;
    case QImage::Format_RGB16: return 16;
    case QImage::Format_BGR888: return 24;
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32_Premultiplied: return 32;
    default: return 0;
  }
}

int BytesOf(int32_t Bits) { return (Bits + 7) / 8; }

// The pixel the painter stores for an opaque colour in a picture of Bits bits: each channel
// cut to the bits it has.
inline uint32_t PixelOf(int32_t Bits, TColor Color) {
  // System colours resolved; a plain colour (the usual) is its own RGB value.
  const auto c = static_cast<uint32_t>((static_cast<uint32_t>(Color) & 0xFF000000u) == 0 ? Color : ColorToRGB(Color));
  const uint32_t r = c & 0xFF, g = (c >> 8) & 0xFF, b = (c >> 16) & 0xFF;
  switch (Bits) {
    case 15: return ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3);
    case 16: return ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3);
    case 24: return (r << 16) | (g << 8) | b;
    default: return 0xFF000000u | (r << 16) | (g << 8) | b;
  }
}

// Pixel X of a row, and Count pixels from X set to a pixel value (24-bit pictures hold their
// bytes blue first).
uint32_t ReadPixel(const uchar* Row, int32_t Bits, int64_t X) {
  switch (Bits) {
    case 15:
    case 16: return reinterpret_cast<const uint16_t*>(Row)[X];
    case 24: {
      const uchar* p = Row + 3 * X;
      return (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | p[0];
    }
    default: return reinterpret_cast<const uint32_t*>(Row)[X];
  }
}

void FillPixels(uchar* Row, int32_t Bits, int64_t X, int64_t Count, uint32_t Value) {
  switch (Bits) {
    case 15:
    case 16: {
      auto* p = reinterpret_cast<uint16_t*>(Row) + X;
      std::fill(p, p + Count, static_cast<uint16_t>(Value));
      return;
    }
    case 24:
      for (uchar *p = Row + 3 * X, *e = p + 3 * Count; p < e; p += 3) {
        p[0] = static_cast<uchar>(Value);
        p[1] = static_cast<uchar>(Value >> 8);
        p[2] = static_cast<uchar>(Value >> 16);
      }
      return;
    default: {
      auto* p = reinterpret_cast<uint32_t*>(Row) + X;
      std::fill(p, p + Count, Value);
    }
  }
}

// The two drawings of a recording: over a black and a white background, each with pen and
// brush colours of its own (whole in every kind of picture, and unlike the backgrounds and
// one another), so that a pixel tells which colour set it.
struct TRecordInks {
  TColor Ground, Pen, Brush;
};
constexpr TRecordInks kRecordInks[2] = {{clBlack, RGB(0xA0, 0x40, 0x20), RGB(0x20, 0x80, 0xC0)},
                                        {clWhite, RGB(0x40, 0xC0, 0x60), RGB(0xC0, 0x20, 0x80)}};

// Where the two drawings of a recording stand along one axis, in the scratch pictures: the
// drawing's coordinate (units) and the pixel of its period in each, the pictures' pixels,
// and the part of them read, relative to the period's pixel ([Lo, Hi)), whose first and
// last pixel the drawing must leave alone unless they lie on the picture's edge (CutLo,
// CutHi: an edge of the target's picture).
struct TRecordAxis {
  int32_t At[2] = {0, 0};
  int64_t Origin[2] = {0, 0};
  int64_t Size = 0;
  int64_t Lo = 0, Hi = 0;
  bool CutLo = false, CutHi = false;
};

// A free axis: the drawing at its phase, on small pictures, the second drawing at least
// eight units further (at the same place when OnePlace).
TRecordAxis FreeAxis(int32_t Phase, int32_t Reach, int32_t Shift, int64_t PeriodPixels, bool OnePlace) {
  const int32_t q = 1 << Shift;
  const int32_t base = (Reach + 1 + q - 1) >> Shift << Shift, step = OnePlace ? 0 : (8 + q - 1) >> Shift << Shift;
  const int32_t units = 2 * base + q + step;
  TRecordAxis a;
  a.Size = (units >> Shift) * PeriodPixels;
  for (int k = 0; k < 2; ++k) {
    a.At[k] = base + k * step + Phase;
    a.Origin[k] = ((base + k * step) >> Shift) * PeriodPixels;
  }
  a.Lo = -a.Origin[0];
  a.Hi = a.Size - a.Origin[1];
  return a;
}

// A held axis: the drawing at its coordinate on a picture of the target's pixels along it,
// both times; only the part within its reach is read.  False when that part lies outside.
bool HeldAxis(int32_t At, int64_t Size, int32_t Reach, int32_t Shift, int64_t PeriodPixels, TRecordAxis& A) {
  const int32_t q = 1 << Shift;
  const int64_t origin = int64_t{At >> Shift} * PeriodPixels;
  const int64_t reach = ((int64_t{Reach} + 1 + q - 1) >> Shift) * PeriodPixels;
  A.Size = Size;
  A.At[0] = A.At[1] = At;
  A.Origin[0] = A.Origin[1] = origin;
  A.Lo = std::max(-origin, -reach);
  A.Hi = std::min(Size - origin, reach + PeriodPixels);
  A.CutLo = A.Lo == -origin;
  A.CutHi = A.Hi == Size - origin;
  return A.Lo < A.Hi;
}

// The settings a drawing leaves on its canvas.
struct TLeft {
  TColor PenColor, BrushColor;
  int32_t PenWidth;
  TPenStyle PenStyle;
  TPenMode PenMode;
  TBrushStyle BrushStyle;
  TPoint PenPos;
};

}  // namespace

int32_t TCanvasStamp::Period(double Ratio) {
  if (!(Ratio > 0) || std::floor(Ratio * 64) != Ratio * 64) return 0;
  for (int32_t q = 1; q <= 64; q *= 2)
    if (std::floor(Ratio * q) == Ratio * q) return q;
  return 0;
}

int32_t TCanvasStamp::PixelBits(const TCanvas& Canvas) {
  const QImage* img = Canvas.Image();
  return img && !img->isNull() && !Canvas.Mapped() && !Canvas.Clipping() ? BitsOf(*img) : 0;
}

TSize TCanvasStamp::PicturePixels(const TCanvas& Canvas) {
  const QImage* img = Canvas.Image();
  return img ? TSize{img->width(), img->height()} : TSize{};
}

bool TCanvasStamp::Record(const TCanvas& Like, int32_t X, int32_t Y, int32_t Reach, const TDrawing& Draw) {
  return Record(Like, X, Y, Reach, Draw, TRecording{});
}

bool TCanvasStamp::Record(const TCanvas& Like, int32_t X, int32_t Y, int32_t Reach, const TDrawing& Draw,
                          const TRecording& How) {
  *this = TCanvasStamp();
  const THold Hold = How.Hold;
  const QImage* img = Like.Image();
  const int32_t bits = PixelBits(Like);
  if (!FastDrawing() || bits == 0 || Reach < 0 || Reach > 64 || Hold == (hoX | hoY)) return false;
  const TBrushStyle bs = Like.Brush()->Style();
  if (Like.Pen()->Mode() != TPenMode::pmCopy || (bs != TBrushStyle::bsSolid && bs != TBrushStyle::bsClear))
    return false;
  const double r = img->devicePixelRatio();
  const int32_t q = Period(r);
  if (q == 0) return false;
  int32_t shift = 0;
  while ((1 << shift) < q) ++shift;
  const auto periodPixels = static_cast<int64_t>(r * q);
  TRecordAxis ax, ay;
  if (Hold & hoX) {
    if (!HeldAxis(X, img->width(), Reach, shift, periodPixels, ax)) return false;
  } else {
    ax = FreeAxis(X & (q - 1), Reach, shift, periodPixels, How.OnePlace);
  }
  if (Hold & hoY) {
    if (!HeldAxis(Y, img->height(), Reach, shift, periodPixels, ay)) return false;
  } else {
    ay = FreeAxis(Y & (q - 1), Reach, shift, periodPixels, How.OnePlace);
  }
  // The runs keep their place in 16 bits.
  if (ax.Size > INT_MAX || ay.Size > INT_MAX || std::max({-ax.Lo, ax.Hi, -ay.Lo, ay.Hi}) > INT16_MAX) return false;

  // A pen position no drawing gives: still there afterwards, the drawing left it alone.
  const TPoint unmoved{INT32_MIN, INT32_MIN};
  QImage scratch[2];
  TLeft after[2];
  uint32_t ground[2], pen[2], brush[2];
  for (int k = 0; k < 2; ++k) {
    const TRecordInks& ink = kRecordInks[k];
    ground[k] = PixelOf(bits, ink.Ground);
    pen[k] = PixelOf(bits, ink.Pen);
    brush[k] = PixelOf(bits, ink.Brush);
    QImage& s = scratch[k];
    s = QImage(static_cast<int>(ax.Size), static_cast<int>(ay.Size), img->format());
    if (s.isNull()) return false;
    s.setDevicePixelRatio(r);
    // Only the part read is prepared.
    for (int64_t y = ay.Origin[k] + ay.Lo; y < ay.Origin[k] + ay.Hi; ++y)
      FillPixels(s.scanLine(static_cast<int>(y)), bits, ax.Origin[k] + ax.Lo, ax.Hi - ax.Lo, ground[k]);
    TDeviceCanvas dc(&s);
    TCanvas* c = &dc;
    c->Pen()->Assign(Like.Pen());
    c->Pen()->SetColor(ink.Pen);
    c->Brush()->Assign(Like.Brush());
    c->Brush()->SetColor(ink.Brush);
    c->Brush()->SetStyle(bs);
    c->Font()->Assign(Like.Font());
    c->SetPolyFillMode(Like.PolyFillMode());
    c->SetPenPos(unmoved);
    Draw(c, ax.At[k], ay.At[k]);
    const TPoint pos = c->PenPos();
    after[k] = {c->Pen()->Color(),
               c->Brush()->Color(),
               c->Pen()->Width(),
               c->Pen()->Style(),
               c->Pen()->Mode(),
               c->Brush()->Style(),
               pos == unmoved ? unmoved : TPoint{pos.X - ax.At[k], pos.Y - ay.At[k]}};
    if (s.format() != img->format()) return false;
  }

  // The settings left: the same after both drawings, the colours told apart as the pixels are.
  const TLeft& a = after[0];
  const TLeft& b = after[1];
  if (a.PenWidth != b.PenWidth || a.PenStyle != b.PenStyle || a.PenMode != TPenMode::pmCopy ||
      b.PenMode != TPenMode::pmCopy || a.BrushStyle != b.BrushStyle || !(a.PenPos == b.PenPos))
    return false;
  const auto colorAfter = [](TColor A, TColor B, TColorAfter& To) {
    if (A == B) {
      To = {inOwn, A};
    } else if (A == kRecordInks[0].Pen && B == kRecordInks[1].Pen) {
      To = {inPen, clBlack};
    } else if (A == kRecordInks[0].Brush && B == kRecordInks[1].Brush) {
      To = {inBrush, clBlack};
    } else {
      return false;
    }
    return true;
  };
  if (!colorAfter(a.PenColor, b.PenColor, FPenColor) || !colorAfter(a.BrushColor, b.BrushColor, FBrushColor))
    return false;

  // The pixels: the same ink at the same place from each drawing's origin.
  const int bpp = BytesOf(bits);
  int32_t left = INT32_MAX, top = INT32_MAX, right = INT32_MIN, bottom = INT32_MIN;
  for (int64_t y = ay.Lo; y < ay.Hi; ++y) {
    const uchar* r0 = scratch[0].constScanLine(static_cast<int>(ay.Origin[0] + y));
    const uchar* r1 = scratch[1].constScanLine(static_cast<int>(ay.Origin[1] + y));
    const bool edgeRow = (y == ay.Lo && !ay.CutLo) || (y == ay.Hi - 1 && !ay.CutHi);
    int64_t run = 0;
    TInk runInk = inOwn;
    bool inRun = false;
    for (int64_t x = ax.Lo; x <= ax.Hi; ++x) {
      bool covered = false;
      TInk ink = inOwn;
      if (x < ax.Hi) {
        const uint32_t v0 = ReadPixel(r0, bits, ax.Origin[0] + x), v1 = ReadPixel(r1, bits, ax.Origin[1] + x);
        if (v0 != ground[0] || v1 != ground[1]) {
          covered = true;
          if (v0 == v1)
            ink = inOwn;
          else if (v0 == pen[0] && v1 == pen[1])
            ink = inPen;
          else if (v0 == brush[0] && v1 == brush[1])
            ink = inBrush;
          else
            return false;  // combined with what lay under it, or another pixel at the second place
          // Pixels along the edge of the part read: the drawing reaches beyond Reach.
          if (edgeRow || (x == ax.Lo && !ax.CutLo) || (x == ax.Hi - 1 && !ax.CutHi)) return false;
        }
      }
      if (inRun && covered && ink == runInk) continue;
      if (inRun) {
        const TRun sp{static_cast<int16_t>(run), static_cast<int16_t>(y), static_cast<int16_t>(x - run), runInk};
        if (runInk == inOwn)
          FBytes.insert(FBytes.end(), r0 + (ax.Origin[0] + run) * bpp, r0 + (ax.Origin[0] + x) * bpp);
        FRuns.push_back(sp);
        left = std::min<int32_t>(left, sp.X);
        right = std::max<int32_t>(right, sp.X + sp.Count);
        top = std::min<int32_t>(top, sp.Y);
        bottom = std::max<int32_t>(bottom, sp.Y + 1);
        inRun = false;
      }
      if (covered) {
        inRun = true;
        run = x;
        runInk = ink;
      }
    }
  }
  if (FRuns.empty()) {
    FLeft = FTop = FRight = FBottom = 0;
  } else {
    FLeft = static_cast<int16_t>(left);
    FTop = static_cast<int16_t>(top);
    FRight = static_cast<int16_t>(right);
    FBottom = static_cast<int16_t>(bottom);
  }
  FPlainRuns = bits == 32 && FBytes.empty();
  FMovesPen = !(a.PenPos == unmoved);
  if (FMovesPen) FPenPos = a.PenPos;
  FPenWidth = a.PenWidth;
  FPenStyle = a.PenStyle;
  FBrushStyle = a.BrushStyle;
  FKeepsColors = FPenColor.From == inPen && FBrushColor.From == inBrush;
  FKeepsPen = FPenWidth == Like.Pen()->Width() && FPenStyle == Like.Pen()->Style();
  FLeavesAlone = FKeepsColors && FKeepsPen && FBrushStyle == bs && !FMovesPen;
  FRatio = r;
  FBits = static_cast<uint8_t>(bits);
  FShift = static_cast<uint8_t>(shift);
  FPeriodPixels = static_cast<int32_t>(periodPixels);
  FHold = Hold;
  FAtX = Hold & hoX ? X : X & (q - 1);
  FAtY = Hold & hoY ? Y : Y & (q - 1);
  FExtentX = img->width();
  FExtentY = img->height();
  // Within a few pixels of an edge on a free axis the painter may cut the drawing otherwise,
  // unless the caller knows it cuts it as the stamp at this whole ratio.
  const bool cutWhole = How.CutWhole && r == std::floor(r);
  FMarginX = cutWhole || (Hold & hoX) ? 0 : kEdgeMargin;
  FMarginY = cutWhole || (Hold & hoY) ? 0 : kEdgeMargin;
  FRecorded = true;
  return true;
}

// Fits and PlaceOn go inline into Stamp and SetPixels, which every stamped mark or figure
// passes through.
[[gnu::always_inline]] inline bool TCanvasStamp::Fits(const TCanvas& Canvas, const QImage* Img) const {
  return Img && !Canvas.Mapped() && !Canvas.Clipping() && !Img->isNull() && Img->devicePixelRatio() == FRatio &&
         BitsOf(*Img) == FBits && (!(FHold & hoX) || Img->width() == FExtentX) &&
         (!(FHold & hoY) || Img->height() == FExtentY);
}

[[gnu::always_inline]] inline bool TCanvasStamp::PlaceOn(const TCanvas& Canvas, int32_t X, int32_t Y, TPlace& At,
                                                         THold* NearEdges) const {
  if (!FRecorded || !FastDrawing()) return false;
  const int32_t mask = (1 << FShift) - 1;
  if ((FHold & hoX ? X : X & mask) != FAtX || (FHold & hoY ? Y : Y & mask) != FAtY) return false;
  // The picture, when it is like the recorded one.
  QImage* img = Canvas.Image();
  if (!Fits(Canvas, img)) return false;
  const int64_t w = img->width(), h = img->height();
  const int64_t ox = int64_t{X >> FShift} * FPeriodPixels, oy = int64_t{Y >> FShift} * FPeriodPixels;
  // The pixels with the margins about them.
  const int64_t left = ox + FLeft - FMarginX, right = ox + FRight + FMarginX;
  const int64_t top = oy + FTop - FMarginY, bottom = oy + FBottom + FMarginY;
  At = {img, w, h, ox, oy, FRuns.empty(), false};
  if (left >= 0 && top >= 0 && right <= w && bottom <= h) {
    At.Inside = true;
    return true;
  }
  At.Outside = At.Outside || right <= 0 || bottom <= 0 || left >= w || top >= h;
  if (At.Outside) return true;
  const THold near = (FMarginX > 0 && (left < 0 || right > w) ? hoX : hoNone) |
                     (FMarginY > 0 && (top < 0 || bottom > h) ? hoY : hoNone);
  if (near == hoNone) return true;
  if (NearEdges) *NearEdges = near;
  return false;
}

void TCanvasStamp::Write(const TPlace& At, TColor Pen, TColor Brush) const {
  if (At.Outside) return;
  uchar* bits = At.Image->bits();
  const qsizetype bpl = At.Image->bytesPerLine();
  const int64_t w = At.Width, h = At.Height, ox = At.X, oy = At.Y;
  const uint32_t value[2] = {PixelOf(FBits, Brush), PixelOf(FBits, Pen)};
  if (FPlainRuns && At.Inside) {
    // The usual case (a mark): whole runs of the pen's and the brush's colours.
    uchar* origin = bits + oy * bpl + ox * 4;
    for (const TRun& r : FRuns) {
      auto* p = reinterpret_cast<uint32_t*>(origin + r.Y * bpl) + r.X;
      std::fill(p, p + r.Count, value[r.Ink]);
    }
    return;
  }
  const int bpp = BytesOf(FBits);
  const uint8_t* own = FBytes.data();
  for (const TRun& r : FRuns) {
    const uint8_t* ownRun = own;
    if (r.Ink == inOwn) own += static_cast<size_t>(r.Count) * bpp;
    const int64_t y = oy + r.Y;
    if (y < 0 || y >= h) continue;
    const int64_t x0 = std::max<int64_t>(ox + r.X, 0), x1 = std::min<int64_t>(ox + r.X + r.Count, w);
    if (x0 >= x1) continue;
    uchar* row = bits + y * bpl;
    if (r.Ink == inOwn)
      std::memcpy(row + x0 * bpp, ownRun + (x0 - ox - r.X) * bpp, static_cast<size_t>(x1 - x0) * bpp);
    else
      FillPixels(row, FBits, x0, x1 - x0, value[r.Ink]);
  }
}

bool TCanvasStamp::Stamp(TCanvas* Canvas, int32_t X, int32_t Y, THold* NearEdges) const {
  if (NearEdges) *NearEdges = hoNone;
  TPlace at;
  if (!Canvas || !PlaceOn(*Canvas, X, Y, at, NearEdges)) return false;
  // The colours of the pen's and the brush's pixels, and those left, as the canvas has them now.
  TPen* pen = Canvas->Pen();
  TBrush* brush = Canvas->Brush();
  const TColor penBefore = pen->Color(), brushBefore = brush->Color();
  if (!at.Outside) {
    // A handler of the notice may free the canvas (nothing more is done), or change its picture.
    if (Canvas->OnChanging) {
      if (!Canvas->Changing()) return true;
      if (Canvas->Image() != at.Image || !Fits(*Canvas, at.Image) || at.Image->width() != at.Width ||
          at.Image->height() != at.Height)
        return false;
    }
    Write(at, penBefore, brushBefore);
  }
  if (!FLeavesAlone) {
    if (!FKeepsColors) {
      const auto after = [&](const TColorAfter& C) {
        return C.From == inPen ? penBefore : C.From == inBrush ? brushBefore : C.Color;
      };
      const TColor penAfter = after(FPenColor), brushAfter = after(FBrushColor);
      if (pen->Color() != penAfter) pen->SetColor(penAfter);
      // A colour given to the brush makes it solid: the style comes after it.
      if (brush->Color() != brushAfter) brush->SetColor(brushAfter);
    }
    if (!FKeepsPen) {
      if (pen->Width() != FPenWidth) pen->SetWidth(FPenWidth);
      if (pen->Style() != FPenStyle) pen->SetStyle(FPenStyle);
    }
    if (brush->Style() != FBrushStyle) brush->SetStyle(FBrushStyle);
    if (FMovesPen) Canvas->SetPenPos(TPoint{X + FPenPos.X, Y + FPenPos.Y});
  }
  if (!at.Outside && Canvas->OnChange) Canvas->Changed();
  return true;
}

bool TCanvasStamp::SetPixels(TCanvas& Canvas, int32_t X, int32_t Y) const {
  TPlace at;
  if (!PlaceOn(Canvas, X, Y, at, nullptr)) return false;
  Write(at, Canvas.Pen()->Color(), Canvas.Brush()->Color());
  return true;
}

}  // namespace qyr
