// Drawing primitives and the data-point marks.
#include <QImage>

#include <algorithm>
#include <array>
#include <atomic>
#include <climits>
#include <cmath>
#include <functional>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "base/QYR_qyrbase.h"
#include "internal/QYR_markstamp.h"
#include "internal/QYR_pixelcolor.h"
#include "platform/Printers.h"

namespace qyr {

namespace {

// The printer's canvas draws vector strokes, and some marks look different there.
bool OnPrinter(const TCanvas* Canvas) { return IsPrinterCanvas(Canvas); }

void Line(TCanvas* c, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  c->MoveTo(x0, y0);
  c->LineTo(x1, y1);
}

// One pixel in the pen colour, through the pen mode.
void Dot(TCanvas* c, int32_t x, int32_t y) { Line(c, x, y, x + 1, y); }

// 7 x 7 glyphs, one byte per row from the top; bit 6 is the left column (x - 3), bit 0 the
// right one (x + 3).
constexpr std::array<uint8_t, 7> GlyphOf(int mark) {
  switch (mark) {
    case 1: return {0x00, 0x00, 0x08, 0x1C, 0x08, 0x00, 0x00};
    case 2: return {0x00, 0x08, 0x08, 0x3E, 0x08, 0x08, 0x00};
    case 3: return {0x08, 0x08, 0x08, 0x7F, 0x08, 0x08, 0x08};
    case 4: return {0x00, 0x00, 0x14, 0x08, 0x14, 0x00, 0x00};
    case 5: return {0x00, 0x22, 0x14, 0x08, 0x14, 0x22, 0x00};
    case 6: return {0x41, 0x22, 0x14, 0x08, 0x14, 0x22, 0x41};
    default: return {0x55, 0x2A, 0x55, 0x2A, 0x55, 0x2A, 0x55};  // 18
  }
}

// The set bits of each row in the pen colour; neighbouring pixels of a row are drawn as
// one stroke.
void DrawGlyph(TCanvas* c, int mark, int32_t x, int32_t y) {
  const auto glyph = GlyphOf(mark);
  for (int r = 1; r <= 7; ++r) {
    const uint8_t bits = glyph[static_cast<std::size_t>(r - 1)];
    if (bits == 0) continue;
    const int32_t yy = y + r - 4;
    int j = 6;
    while (j >= 0) {
      if (!(bits & (1u << j))) {
        --j;
        continue;
      }
      const int first = j;
      while (j >= 0 && (bits & (1u << j))) --j;
      // Columns first .. j+1 (bit numbers) are x+3-first .. x+3-(j+1).
      Line(c, x + 3 - first, yy, x + 3 - j, yy);
    }
  }
}

void OpenPolygon(TCanvas* c, const std::vector<TPoint>& pts) {
  c->Brush()->SetStyle(TBrushStyle::bsClear);
  c->Polygon(pts);
  c->Brush()->SetStyle(TBrushStyle::bsSolid);
}

void FilledPolygon(TCanvas* c, const std::vector<TPoint>& pts) {
  c->Brush()->SetColor(c->Pen()->Color());
  c->Polygon(pts);
}

void OpenEllipse(TCanvas* c, int32_t l, int32_t t, int32_t r, int32_t b) {
  c->Brush()->SetStyle(TBrushStyle::bsClear);
  c->Ellipse(l, t, r, b);
  c->Brush()->SetStyle(TBrushStyle::bsSolid);
}

void FilledEllipse(TCanvas* c, int32_t l, int32_t t, int32_t r, int32_t b) {
  c->Brush()->SetColor(c->Pen()->Color());
  c->Ellipse(l, t, r, b);
}

void OpenRectangle(TCanvas* c, int32_t l, int32_t t, int32_t r, int32_t b) {
  c->Brush()->SetStyle(TBrushStyle::bsClear);
  c->Rectangle(l, t, r, b);
  c->Brush()->SetStyle(TBrushStyle::bsSolid);
}

void DrawFigure(TCanvas* c, int mark, int32_t x, int32_t y) {
  switch (mark) {
    case 0:
      Dot(c, x, y);
      break;
    case 1: case 2: case 3:
      if (OnPrinter(c)) {
        const int32_t k = mark + 1;
        Line(c, x - k, y, x + k, y);
        Line(c, x, y - k, x, y + k);
      } else {
        DrawGlyph(c, mark, x, y);
      }
      break;
    case 4: case 5: case 6:
      if (OnPrinter(c)) {
        const int32_t k = mark - 2;
        Line(c, x - k, y - k, x + k, y + k);
        Line(c, x - k, y + k, x + k, y - k);
      } else {
        DrawGlyph(c, mark, x, y);
      }
      break;
    case 7: case 8: case 9: {
      const int32_t k = mark - 6;
      c->Brush()->SetColor(c->Pen()->Color());
      c->Rectangle(x - k, y - k, x + k + 1, y + k + 1);
      break;
    }
    case 10: case 11: case 12: {
      const int32_t k = mark - 9;
      c->Polyline({TPoint(x - k, y - k), TPoint(x - k, y + k), TPoint(x + k, y + k), TPoint(x + k, y - k),
                   TPoint(x - k, y - k)});
      break;
    }
    case 13: case 19:
      c->Polyline({TPoint(x - 3, y), TPoint(x, y + 3), TPoint(x + 3, y), TPoint(x, y - 3), TPoint(x - 3, y)});
      if (mark == 13) Dot(c, x, y);
      break;
    case 14: case 15: {
      const int32_t k = mark - 12;
      FilledPolygon(c, {TPoint(x - k, y), TPoint(x, y + k), TPoint(x + k, y), TPoint(x, y - k)});
      break;
    }
    case 16: case 17: {
      const int32_t k = mark - 14;
      OpenEllipse(c, x - k, y - k, x + k + 1, y + k + 1);
      break;
    }
    case 18:
      if (OnPrinter(c)) {
        // A line of no length draws nothing on a vector device: every set pixel of the
        // checkerboard is a dot of its own.
        for (int32_t r = 1; r <= 7; ++r)
          for (int32_t col = 1; col <= 7; ++col)
            if ((col % 2) == (r % 2)) c->SetPixels(x + col - 4, y + r - 4, c->Pen()->Color());
      } else {
        DrawGlyph(c, 18, x, y);
      }
      break;
    case 20: case 21: {
      const int32_t k = mark - 17;
      Line(c, x, y, x - k, y + k);
      Line(c, x, y, x + k, y + k);
      break;
    }
    case 22: case 23: {
      const int32_t k = mark - 19;
      Line(c, x, y, x - k, y - k);
      Line(c, x, y, x + k, y - k);
      break;
    }
    case 24:
      FilledEllipse(c, x - 3, y - 3, x + 4, y + 4);
      break;
    case 25: {
      const bool printer = OnPrinter(c);
      const int32_t e = printer ? 3 : 4;  // the screen strokes run one pixel further
      Line(c, x - 3, y - 3, x + e, y + e);
      Line(c, x - 3, y - 2, x + e - 1, y + e);
      Line(c, x - 2, y - 3, x + e, y + e - 1);
      Line(c, x - 3, y + 3, x + e, y - e);
      Line(c, x - 3, y + 2, x + e - 1, y - e);
      Line(c, x - 2, y + 3, x + e, y - e + 1);
      break;
    }
    case 26:
      FilledEllipse(c, x - 2, y - 2, x + 3, y + 3);
      break;
    case 27:
      OpenEllipse(c, x - 2, y - 2, x + 2, y + 2);
      break;
    case 28:
      FilledEllipse(c, x - 2, y - 2, x + 2, y + 2);
      break;
    case 29: case 30: {
      const int32_t k = mark - 27;
      FilledPolygon(c, {TPoint(x - k, y), TPoint(x, y + k), TPoint(x + k, y)});
      break;
    }
    case 31: case 32: {
      const int32_t k = mark - 29;
      OpenPolygon(c, {TPoint(x - k, y), TPoint(x, y + k), TPoint(x + k, y)});
      break;
    }
    case 33:
      OpenPolygon(c, {TPoint(x - 4, y - 3), TPoint(x, y + 4), TPoint(x + 4, y - 3)});
      break;
    case 34:
      FilledPolygon(c, {TPoint(x - 4, y - 3), TPoint(x, y + 4), TPoint(x + 4, y - 3)});
      break;
    case 35:
      OpenPolygon(c, {TPoint(x - 4, y + 3), TPoint(x, y - 4), TPoint(x + 4, y + 3)});
      break;
    case 36:
      FilledPolygon(c, {TPoint(x - 4, y + 3), TPoint(x, y - 4), TPoint(x + 4, y + 3)});
      break;
    case 37:
      Line(c, x - 3, y, x + 4, y);
      Line(c, x, y, x, y - 8);
      break;
    case 38:
      Line(c, x - 3, y - 2, x + 4, y - 2);
      Line(c, x - 3, y + 2, x + 4, y + 2);
      Line(c, x, y - 2, x, y + 2);
      break;
    case 39:
      OpenEllipse(c, x - 3, y - 3, x + 4, y + 4);
      Line(c, x - 3, y, x + 4, y);
      Line(c, x, y - 3, x, y + 4);
      break;
    case 40:
      OpenPolygon(c, {TPoint(x + 3, y - 2), TPoint(x - 2, y), TPoint(x + 3, y + 2)});
      break;
    case 41:
      FilledPolygon(c, {TPoint(x + 3, y - 2), TPoint(x - 2, y), TPoint(x + 3, y + 2)});
      break;
    case 42:
      OpenPolygon(c, {TPoint(x + 4, y - 3), TPoint(x - 3, y), TPoint(x + 4, y + 3)});
      break;
    case 43:
      FilledPolygon(c, {TPoint(x + 4, y - 3), TPoint(x - 3, y), TPoint(x + 4, y + 3)});
      break;
    case 44:
      OpenPolygon(c, {TPoint(x - 3, y - 2), TPoint(x + 2, y), TPoint(x - 3, y + 2)});
      break;
    case 45:
      FilledPolygon(c, {TPoint(x - 3, y - 2), TPoint(x + 2, y), TPoint(x - 3, y + 2)});
      break;
    case 46:
      OpenPolygon(c, {TPoint(x - 4, y - 3), TPoint(x + 3, y), TPoint(x - 4, y + 3)});
      break;
    case 47:
      FilledPolygon(c, {TPoint(x - 4, y - 3), TPoint(x + 3, y), TPoint(x - 4, y + 3)});
      break;
    case 48:
      OpenRectangle(c, x - 3, y - 3, x + 4, y + 4);
      Line(c, x - 3, y, x + 4, y);
      Line(c, x, y - 3, x, y + 4);
      break;
    case 49:
      OpenRectangle(c, x - 2, y - 2, x + 3, y + 3);
      Line(c, x - 4, y, x + 5, y);
      Line(c, x, y - 4, x, y + 5);
      break;
    case 50:
      c->Brush()->SetStyle(TBrushStyle::bsSolid);
      Line(c, x - 4, y, x + 5, y);
      Line(c, x, y - 4, x, y + 5);
      Line(c, x - 3, y - 3, x + 4, y + 4);
      Line(c, x - 3, y + 3, x + 4, y - 4);
      break;
    default:  // 51
      c->Brush()->SetStyle(TBrushStyle::bsSolid);
      Line(c, x - 4, y, x + 5, y);
      Line(c, x, y - 4, x, y + 5);
      Line(c, x - 1, y - 3, x + 2, y - 3);
      Line(c, x - 1, y + 3, x + 2, y + 3);
      Line(c, x - 3, y - 1, x - 3, y + 2);
      Line(c, x + 3, y - 1, x + 3, y + 2);
      break;
  }
}

void DrawCharacterMark(TCanvas* c, uint8_t MarkType, int32_t x, int32_t y) {
  const uint8_t code = MarkType >= 200 && MarkType <= 209 ? static_cast<uint8_t>(MarkType - 152) : MarkType;
  const std::string ch = Cp1252ToUtf8(code);
  c->Font()->SetColor(c->Pen()->Color());
  c->Brush()->SetStyle(TBrushStyle::bsClear);
  const int32_t w = c->TextWidth(ch);
  const int32_t h = c->TextHeight(ch);
  c->TextOut(x - w / 2, y - h / 2, ch);
}

}  // namespace

void DrawRectangle(TCanvas* Canvas, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  TCanvasBatch batch(Canvas);
  Canvas->MoveTo(x1, y1);
  Canvas->LineTo(x1, y2);
  Canvas->LineTo(x2, y2);
  Canvas->LineTo(x2, y1);
  Canvas->LineTo(x1, y1);
}

void DrawFrame(TCanvas* Canvas, TFrameStyle FrameStyle, int32_t Left, int32_t Top, int32_t Right, int32_t Bottom,
               TColor ColorHighlight, TColor ColorLight, TColor ColorShadow, TColor ColorDkShadow, TColor ColorLine) {
  TColor a, b, c, d;
  switch (FrameStyle) {
    case TFrameStyle::fsSimple:
      Canvas->Pen()->SetColor(ColorLine);
      DrawRectangle(Canvas, Left, Top, Right, Bottom);
      return;
    case TFrameStyle::fsLowered: a = ColorShadow; b = ColorHighlight; c = ColorDkShadow; d = ColorLight; break;
    case TFrameStyle::fsRaised: a = ColorHighlight; b = ColorDkShadow; c = ColorLight; d = ColorShadow; break;
    case TFrameStyle::fsEmbossed: a = ColorHighlight; b = ColorShadow; c = ColorShadow; d = ColorHighlight; break;
    case TFrameStyle::fsEngraved: a = ColorShadow; b = ColorHighlight; c = ColorHighlight; d = ColorShadow; break;
    default: return;  // fsNone and values outside the enumeration draw nothing
  }
  TCanvasBatch batch(Canvas);
  TPen* pen = Canvas->Pen();
  // Outer bevel: A over the left and top edges, B over the right and bottom edges.
  pen->SetColor(a);
  Canvas->MoveTo(Left, Bottom);
  Canvas->LineTo(Left, Top);
  Canvas->LineTo(Right + 1, Top);
  Canvas->MoveTo(Right, Top + 1);
  pen->SetColor(b);
  Canvas->LineTo(Right, Bottom);
  Canvas->LineTo(Left - 1, Bottom);
  // Inner bevel: C top-left, D bottom-right.
  pen->SetColor(c);
  Canvas->MoveTo(Left + 1, Bottom - 1);
  Canvas->LineTo(Left + 1, Top + 1);
  Canvas->LineTo(Right, Top + 1);
  Canvas->MoveTo(Right - 1, Top + 2);
  pen->SetColor(d);
  Canvas->LineTo(Right - 1, Bottom - 1);
  Canvas->LineTo(Left, Bottom - 1);
}

void DrawMarkOnCanvas(TCanvas* Canvas, uint8_t MarkType, int32_t x, int32_t y) {
  TCanvasBatch batch(Canvas);
  if (MarkType >= MarkCount) {
    DrawCharacterMark(Canvas, MarkType, x, y);
    return;
  }
  TBrush* brush = Canvas->Brush();
  const TColor savedBrush = brush->Color();
  DrawFigure(Canvas, MarkType, x, y);
  // Only a filled figure changed the colour; setting an unchanged colour would turn a
  // clear brush solid.
  if (brush->Color() != savedBrush) brush->SetColor(savedBrush);
}

// ---------------------------------------------------------------- mark stamps

namespace detail {

// The pixels a drawn mark sets, as runs along image rows from the image pixel where the mark's
// figure starts (its origin, see TMarkStampTable), with where it leaves the pen and brush.
struct TMarkStamp {
  struct TRun {
    int16_t Y, X, Len;
    bool Pen;  // the pen's colour, else the brush's
    bool operator==(const TRun&) const = default;
  };
  bool Usable = false;
  bool MovesPen = false;
  TPoint PenEnd;  // where the mark leaves the pen (units from its position) when it moves it
  TBrushStyle BrushAfter = TBrushStyle::bsSolid;
  int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;  // the box of the runs, right and bottom outside
  std::vector<TRun> Runs;
};

// Where the edges of the target picture cut a mark: per side the edge's image pixel
// counted from the mark's origin, or kNoCut.
constexpr int32_t kNoCut = INT32_MIN;
struct TMarkCuts {
  int32_t Left = kNoCut, Top = kNoCut, Right = kNoCut, Bottom = kNoCut;
};

// The stamps of one pixel ratio N / D, D a power of two up to 8.  A mark at X lies in the
// image's pixels at X * N / D: with X = Q * D + M (0 <= M < D) at Q * N + M * N / D.  Every
// coordinate of its figure is a multiple of half a unit, exact at this ratio in floating
// point and in the painter's fixed point, so two marks of the same M (the phase) give the
// same pixels from their origins Q * N, whole pixels apart.  (At a fractional ratio the
// outline of a small circle can run through the middle of a pixel, which the painter's
// rounding of the curve then decides after the circle's place; its stamp holds it as drawn
// at one place.)  A stamp is kept per code, brush style (solid or clear) and phase in X
// and Y, made when first asked for and checked against a second drawing elsewhere.
//
// At a ratio of a whole number of pixels per unit no edge of a figure passes through the
// middle of a pixel, and a mark the picture's edge cuts gives the pixels of its stamp
// inside the picture.  At other ratios an edge can, and the painter's cut at the picture's
// edge decides such pixels its own way, after the mark's place and the picture's size: a
// mark near one edge takes a stamp of its own (CutStamps), made by drawing it on a picture
// of the target's size at its place across the edge and with its phase along it, when two
// such places along the edge give the same pixels; a mark near two edges is drawn by the
// canvas.
struct TMarkStampTable {
  int32_t N = 1, D = 1, Shift = 0;
  bool Whole = true;  // a whole number of pixels per unit
  std::unique_ptr<std::atomic<const TMarkStamp*>[]> Slots;
  std::vector<std::unique_ptr<TMarkStamp>> Made;
  struct TCutKeyHash {
    size_t operator()(const std::array<int32_t, 8>& K) const {
      uint64_t h = 0x9E3779B97F4A7C15ull;
      for (int32_t v : K) h = (h ^ static_cast<uint32_t>(v)) * 0x100000001B3ull;
      return static_cast<size_t>(h ^ (h >> 29));
    }
  };
  std::unordered_map<std::array<int32_t, 8>, std::unique_ptr<TMarkStamp>, TCutKeyHash> CutStamps;
  const TMarkStamp& Get(uint8_t Code, bool Solid, int32_t Mx, int32_t My);
  const TMarkStamp* GetCut(uint8_t Code, bool Solid, int32_t X, int32_t Y, const TMarkCuts& Cuts, int W, int H);
};

namespace {

// Stamps are made under this lock; the stamps of whole marks are read without it.
std::mutex& StampLock() {
  static std::mutex m;
  return m;
}

// N / D for a ratio whose stamps can be kept (at most 8 pixels per unit); false for others,
// such as 4/3, which is not exact in floating point.
bool StampRatio(double Ratio, int32_t& N, int32_t& D) {
  for (int32_t d = 1; d <= 8; d *= 2) {
    const double n = Ratio * d;  // exact: d is a power of two
    if (n >= 1 && n <= 8 * d && n == std::floor(n)) {
      N = static_cast<int32_t>(n);
      D = d;
      return true;
    }
  }
  return false;
}

// The tables of the ratios met so far; a program meets one or two, and past a few more no
// new one is made (its marks are drawn one by one).
TMarkStampTable* StampTable(int32_t N, int32_t D) {
  constexpr size_t kMaxRatios = 8;
  static std::vector<std::unique_ptr<TMarkStampTable>> tables;
  const std::lock_guard<std::mutex> lock(StampLock());
  for (const auto& t : tables)
    if (t->N == N && t->D == D) return t.get();
  if (tables.size() >= kMaxRatios) return nullptr;
  auto t = std::make_unique<TMarkStampTable>();
  t->N = N;
  t->D = D;
  while ((1 << t->Shift) < D) ++t->Shift;
  t->Whole = N % D == 0;
  const size_t count = static_cast<size_t>(MarkCount) * 2 * static_cast<size_t>(D) * static_cast<size_t>(D);
  t->Slots = std::make_unique<std::atomic<const TMarkStamp*>[]>(count);
  for (size_t i = 0; i < count; ++i) t->Slots[i].store(nullptr, std::memory_order_relaxed);
  tables.push_back(std::move(t));
  return tables.back().get();
}

// Units: the usual place of a mark on a stamp's picture, the shift of the second drawing
// and the reach of the picture beyond the place (all multiples of 8, so whole pixels).
constexpr int32_t kStampAt = 16, kStampShift = 8, kStampReach = 24;

// Where a drawing for a stamp puts the mark along one axis: its unit position and the
// picture's size and cut edges in image pixels.
struct TStampAxis {
  int32_t At = 0;
  int Size = 0;
  bool CutLow = false, CutHigh = false;
};

// One drawing of mark Code for a stamp at the table's ratio, with a solid one-pixel pen
// copying its colour and a solid or clear brush, its pixels read as runs from the mark's
// origin.  Only the part of the picture within kStampReach of the origin is prepared and
// read.  An edge of the picture the mark may reach stands for an edge of the target
// picture (cut); the mark reaching another edge or the end of that part is too large.
// False when the drawing cannot stand for the mark: the mark changes the pen or brush in
// another way, sets a pixel in a colour other than the pen's and the brush's, or is too
// large.
bool DrawForStamp(const TMarkStampTable& T, uint8_t Code, bool Solid, const TStampAxis& Ax, const TStampAxis& Ay,
                  TMarkStamp& St) {
  const TColor bg = RGB(1, 2, 3), pen = RGB(10, 20, 30), brush = RGB(100, 110, 120);
  const uint32_t bgPixel = PixelOfColor(bg), penPixel = PixelOfColor(pen), brushPixel = PixelOfColor(brush);
  QImage img(Ax.Size, Ay.Size, QImage::Format_RGB32);
  if (img.isNull()) return false;
  img.setDevicePixelRatio(static_cast<double>(T.N) / T.D);
  const int32_t ox = (Ax.At >> T.Shift) * T.N, oy = (Ay.At >> T.Shift) * T.N;
  const int reach = kStampReach / T.D * T.N;
  const int left = std::max(ox - reach, 0), right = std::min(ox + reach, Ax.Size);
  const int top = std::max(oy - reach, 0), bottom = std::min(oy + reach, Ay.Size);
  if (left >= right || top >= bottom) return false;
  for (int py = top; py < bottom; ++py) {
    auto* row = reinterpret_cast<uint32_t*>(img.scanLine(py));
    std::fill(row + left, row + right, bgPixel);
  }
  {
    TDeviceCanvas dc(&img);
    TCanvas* c = &dc;
    c->Pen()->SetColor(pen);
    c->Pen()->SetStyle(TPenStyle::psSolid);
    c->Pen()->SetWidth(1);
    c->Pen()->SetMode(TPenMode::pmCopy);
    c->Brush()->SetColor(brush);
    c->Brush()->SetStyle(Solid ? TBrushStyle::bsSolid : TBrushStyle::bsClear);
    // The pen starts far away, to tell a mark that leaves it alone.
    const TPoint away(Ax.At - 1000, Ay.At - 1000);
    c->MoveTo(away.X, away.Y);
    DrawMarkOnCanvas(c, Code, Ax.At, Ay.At);
    const TBrushStyle after = c->Brush()->Style();
    if (c->Pen()->Color() != pen || c->Pen()->Style() != TPenStyle::psSolid || c->Pen()->Width() != 1 ||
        c->Pen()->Mode() != TPenMode::pmCopy || c->Brush()->Color() != brush ||
        (after != TBrushStyle::bsSolid && after != TBrushStyle::bsClear))
      return false;
    St.BrushAfter = after;
    St.MovesPen = !(c->PenPos() == away);
    if (St.MovesPen) St.PenEnd = TPoint(c->PenPos().X - Ax.At, c->PenPos().Y - Ay.At);
  }
  const bool leftOk = left == 0 && Ax.CutLow, rightOk = right == Ax.Size && Ax.CutHigh;
  const bool topOk = top == 0 && Ay.CutLow, bottomOk = bottom == Ay.Size && Ay.CutHigh;
  for (int py = top; py < bottom; ++py) {
    const auto* row = reinterpret_cast<const uint32_t*>(img.constScanLine(py));
    for (int px = left; px < right;) {
      const uint32_t v = row[px];
      if (v == bgPixel) {
        ++px;
        continue;
      }
      if (v != penPixel && v != brushPixel) return false;
      int end = px + 1;
      while (end < right && row[end] == v) ++end;
      if ((px == left && !leftOk) || (end == right && !rightOk) || (py == top && !topOk) ||
          (py == bottom - 1 && !bottomOk))
        return false;
      St.Runs.push_back({static_cast<int16_t>(py - oy), static_cast<int16_t>(px - ox), static_cast<int16_t>(end - px),
                         v == penPixel});
      px = end;
    }
  }
  return true;
}

// Two drawings of a mark, the second kStampShift units further along every axis that may
// move, give one stamp when they agree; an unusable one otherwise.
TMarkStamp StampOf(const TMarkStampTable& T, uint8_t Code, bool Solid,
                   const std::function<void(int32_t, TStampAxis&, TStampAxis&)>& Place) {
  TMarkStamp st, again;
  TStampAxis ax, ay;
  Place(0, ax, ay);
  if (!DrawForStamp(T, Code, Solid, ax, ay, st)) return TMarkStamp();
  Place(kStampShift, ax, ay);
  if (!DrawForStamp(T, Code, Solid, ax, ay, again) || st.Runs != again.Runs || st.MovesPen != again.MovesPen ||
      !(st.PenEnd == again.PenEnd) || st.BrushAfter != again.BrushAfter)
    return TMarkStamp();
  if (!st.Runs.empty()) {
    st.Left = st.Top = INT32_MAX;
    st.Right = st.Bottom = INT32_MIN;
    for (const auto& r : st.Runs) {
      st.Left = std::min<int32_t>(st.Left, r.X);
      st.Right = std::max<int32_t>(st.Right, r.X + r.Len);
      st.Top = std::min<int32_t>(st.Top, r.Y);
      st.Bottom = std::max<int32_t>(st.Bottom, r.Y + 1);
    }
  }
  st.Usable = true;
  return st;
}

// The picture's pixels for Units units (a multiple of 8).
int PixelsOf(const TMarkStampTable& T, int32_t Units) { return Units / T.D * T.N; }

// A mark of phase M along one axis where nothing cuts it: at its usual place, on a
// picture of Size image pixels (0: just large enough).
void PlaceWhole(const TMarkStampTable& T, int32_t M, int32_t Shift, int Size, TStampAxis& A) {
  A.At = kStampAt + Shift + M;
  A.Size = Size > 0 ? Size : PixelsOf(T, kStampAt + Shift + kStampReach);
  A.CutLow = A.CutHigh = false;
}

}  // namespace

const TMarkStamp& TMarkStampTable::Get(uint8_t Code, bool Solid, int32_t Mx, int32_t My) {
  std::atomic<const TMarkStamp*>& slot =
      Slots[((static_cast<size_t>(Code) * 2 + (Solid ? 1 : 0)) * static_cast<size_t>(D) + static_cast<size_t>(My)) *
                static_cast<size_t>(D) +
            static_cast<size_t>(Mx)];
  if (const TMarkStamp* s = slot.load(std::memory_order_acquire)) return *s;
  const std::lock_guard<std::mutex> lock(StampLock());
  if (const TMarkStamp* s = slot.load(std::memory_order_relaxed)) return *s;
  Made.push_back(std::make_unique<TMarkStamp>(StampOf(*this, Code, Solid, [&](int32_t s, TStampAxis& ax, TStampAxis& ay) {
    PlaceWhole(*this, Mx, s, 0, ax);
    PlaceWhole(*this, My, s, 0, ay);
  })));
  slot.store(Made.back().get(), std::memory_order_release);
  return *Made.back();
}

const TMarkStamp* TMarkStampTable::GetCut(uint8_t Code, bool Solid, int32_t X, int32_t Y, const TMarkCuts& Cuts, int W,
                                          int H) {
  constexpr size_t kMaxCut = size_t{1} << 13;
  // One axis is cut: there the mark stands where it stands, on a picture of the target's
  // size (the painter's cut depends on both); along the other it has its phase.
  const bool alongY = Cuts.Left == kNoCut && Cuts.Right == kNoCut;
  TStampAxis cut;
  cut.At = alongY ? Y : X;
  cut.Size = alongY ? H : W;
  cut.CutLow = (alongY ? Cuts.Top : Cuts.Left) != kNoCut;
  cut.CutHigh = (alongY ? Cuts.Bottom : Cuts.Right) != kNoCut;
  const int32_t phase = (alongY ? X : Y) & (D - 1);
  const int across = alongY ? W : H;
  const std::array<int32_t, 8> key{Code, Solid, alongY, cut.At, cut.Size, cut.CutLow + 2 * cut.CutHigh, phase, across};
  const std::lock_guard<std::mutex> lock(StampLock());
  if (auto it = CutStamps.find(key); it != CutStamps.end()) return it->second.get();
  if (CutStamps.size() >= kMaxCut) return nullptr;
  auto st = std::make_unique<TMarkStamp>(StampOf(*this, Code, Solid, [&](int32_t s, TStampAxis& ax, TStampAxis& ay) {
    (alongY ? ay : ax) = cut;
    PlaceWhole(*this, phase, s, across, alongY ? ax : ay);
  }));
  return CutStamps.emplace(key, std::move(st)).first->second.get();
}

TMarkStamper::TMarkStamper(TCanvas* Canvas) : FCanvas(Canvas) {
  if (!Canvas || !Canvas->IsRaster() || IsPrinterCanvas(Canvas)) return;
  QPaintDevice* dev = Canvas->Device();
  if (!dev || dev->devType() != QInternal::Image) return;
  auto* img = static_cast<QImage*>(dev);
  int32_t n, d;
  if (img->isNull() || !StampRatio(img->devicePixelRatio(), n, d)) return;
  FTable = StampTable(n, d);
  if (FTable) FImage = img;
}

bool TMarkStamper::Draw(uint8_t Code, int32_t X, int32_t Y) {
  TCanvas* c = FCanvas;
  const TPen* pen = c->Pen();
  const TBrushStyle style = c->Brush()->Style();
  // The canvas still draws on the picture the stamper was made for (a handler of an event
  // between two marks may have changed that).
  const QImage* img = FImage && c->Device() == static_cast<QPaintDevice*>(FImage) ? FImage : nullptr;
  if (!img || Code >= MarkCount || pen->Width() != 1 || pen->Style() != TPenStyle::psSolid ||
      pen->Mode() != TPenMode::pmCopy || (style != TBrushStyle::bsSolid && style != TBrushStyle::bsClear) ||
      c->Mapped() || c->Clipping() || img->isNull() ||
      (img->format() != QImage::Format_RGB32 && img->format() != QImage::Format_ARGB32_Premultiplied) ||
      img->devicePixelRatio() * FTable->D != FTable->N) {
    DrawMarkOnCanvas(c, Code, X, Y);
    return false;
  }
  TMarkStampTable& t = *FTable;
  const bool solid = style == TBrushStyle::bsSolid;
  const TMarkStamp* st = &t.Get(Code, solid, X & (t.D - 1), Y & (t.D - 1));
  if (!st->Usable) {
    DrawMarkOnCanvas(c, Code, X, Y);
    return false;
  }
  const int64_t ox = int64_t{X >> t.Shift} * t.N, oy = int64_t{Y >> t.Shift} * t.N;
  const int64_t w = img->width(), h = img->height();
  // At a fractional ratio a mark whose pixels come within this margin of the picture's edge
  // may have its outline cut by it (image pixels).
  const int64_t m = t.Whole ? 0 : 2;
  const bool inside =
      ox + st->Left - m >= 0 && oy + st->Top - m >= 0 && ox + st->Right + m <= w && oy + st->Bottom + m <= h;
  const bool outside =
      ox + st->Right + m <= 0 || oy + st->Bottom + m <= 0 || ox + st->Left - m >= w || oy + st->Top - m >= h;
  if (!inside && !outside && !t.Whole) {
    TMarkCuts cuts;
    if (ox + st->Left - m < 0) cuts.Left = static_cast<int32_t>(-ox);
    if (ox + st->Right + m > w) cuts.Right = static_cast<int32_t>(w - ox);
    if (oy + st->Top - m < 0) cuts.Top = static_cast<int32_t>(-oy);
    if (oy + st->Bottom + m > h) cuts.Bottom = static_cast<int32_t>(h - oy);
    // A mark in a corner, or in a picture narrower than itself, is cut on both axes.
    const bool cutX = cuts.Left != kNoCut || cuts.Right != kNoCut, cutY = cuts.Top != kNoCut || cuts.Bottom != kNoCut;
    st = cutX != cutY ? t.GetCut(Code, solid, X, Y, cuts, static_cast<int>(w), static_cast<int>(h)) : nullptr;
    if (!st || !st->Usable) {
      DrawMarkOnCanvas(c, Code, X, Y);
      return false;
    }
  }
  if (!outside) {
    uchar* bits = FImage->bits();
    const qsizetype bpl = FImage->bytesPerLine();
    const uint32_t value[2] = {PixelOfColor(c->Brush()->Color()), PixelOfColor(pen->Color())};
    for (const TMarkStamp::TRun& r : st->Runs) {
      const int64_t y = oy + r.Y;
      int64_t x0 = ox + r.X, x1 = x0 + r.Len;
      if (!inside) {
        if (y < 0 || y >= h) continue;
        x0 = std::max<int64_t>(x0, 0);
        x1 = std::min<int64_t>(x1, w);
        if (x0 >= x1) continue;
      }
      auto* row = reinterpret_cast<uint32_t*>(bits + y * bpl);
      std::fill(row + x0, row + x1, value[r.Pen ? 1 : 0]);
    }
  }
  if (st->BrushAfter != style) c->Brush()->SetStyle(st->BrushAfter);
  if (st->MovesPen) c->SetPenPos(TPoint(X + st->PenEnd.X, Y + st->PenEnd.Y));
  return true;
}

}  // namespace detail

std::unique_ptr<TBitmap> CreateMarkAsBitmap(uint8_t MarkType, TColor MarkColor, TColor BkgColor, int32_t Size) {
  Size = std::clamp(Size, 0, 255);
  const int32_t side = 2 * Size + 7;
  auto bmp = std::make_unique<TBitmap>(side, side);
  TCanvas* c = bmp->Canvas();
  c->Pen()->SetColor(BkgColor);
  c->Brush()->SetColor(BkgColor);
  c->Brush()->SetStyle(TBrushStyle::bsSolid);
  c->Rectangle(0, 0, side, side);
  c->Pen()->SetColor(MarkColor);
  DrawMarkOnCanvas(c, MarkType, Size + 3, Size + 3);
  return bmp;
}

void PrintBitmap(const TBitmap* Bitmap, int32_t X, int32_t Y) {
  if (!Bitmap || Bitmap->Empty()) return;
  TCanvas* c = Printer()->Canvas();
  const TCopyMode saved = c->CopyMode();
  c->SetCopyMode(cmSrcCopy);
  c->StretchDraw(Rect(X, Y, X + Bitmap->Width(), Y + Bitmap->Height()), Bitmap);
  c->SetCopyMode(saved);
}

void SetCanvasFontSizeScaled(TCanvas* Canvas, int32_t Size) {
  // The font's height follows its own resolution: the screen's on a screen canvas, the
  // printer's on the printer canvas, so the point size holds on paper.
  Canvas->Font()->SetSize(Size);
}

bool FontIsTrueType(const std::string& FontName) {
  if (!FontInstalled(FontName)) throw EQYRError("FontIsTrueType: the font \"" + FontName + "\" is not installed");
  return FontIsScalable(FontName);
}

}  // namespace qyr
