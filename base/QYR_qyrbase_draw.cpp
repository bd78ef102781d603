// Drawing primitives and the data-point marks.
#include <algorithm>
#include <array>
#include <atomic>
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

namespace {

// Units about its point within which every drawn mark lies, with one to spare.
constexpr int32_t kMarkReach = 10;

// Stamps are made under this lock; those of marks away from the edges are read without it.
std::mutex& StampLock() {
  static std::mutex m;
  return m;
}

// The key of a stamp held across an edge: the mark, the axis held, its coordinate there and
// the picture's pixels along it, and the phase along the other axis.
using THeldKey = std::array<int32_t, 6>;
struct THeldKeyHash {
  size_t operator()(const THeldKey& K) const {
    uint64_t h = 0x9E3779B97F4A7C15ull;
    for (int32_t v : K) h = (h ^ static_cast<uint32_t>(v)) * 0x100000001B3ull;
    return static_cast<size_t>(h ^ (h >> 29));
  }
};

}  // namespace

// The stamps of one pixel ratio whose phases repeat within 8 units: one per code, brush
// style (solid or clear) and phase in X and Y, recorded when first asked for; and, at a
// fractional ratio, those of marks beside an edge, holding their coordinate across it (a
// bounded number, as a picture's edges give few such places).
struct TMarkStampTable {
  double Ratio = 1;
  int32_t Shift = 0;  // the period is 1 << Shift units
  std::unique_ptr<std::atomic<const TCanvasStamp*>[]> Slots;
  std::vector<std::unique_ptr<TCanvasStamp>> Made;
  std::unordered_map<THeldKey, std::unique_ptr<TCanvasStamp>, THeldKeyHash> Held;

  // The stamp of mark Code at (X, Y) of C, or null when C cannot take one of this table.
  const TCanvasStamp* Get(TCanvas& C, uint8_t Code, bool Solid, int32_t X, int32_t Y) {
    const size_t q = size_t{1} << Shift;
    std::atomic<const TCanvasStamp*>& slot =
        Slots[((size_t{Code} * 2 + (Solid ? 1 : 0)) * q + (static_cast<size_t>(Y) & (q - 1))) * q +
              (static_cast<size_t>(X) & (q - 1))];
    if (const TCanvasStamp* s = slot.load(std::memory_order_acquire)) return s;
    return Make(C, Code, X, Y, slot);
  }
  // The stamp of the mark holding its coordinate along Hold.
  const TCanvasStamp* GetHeld(TCanvas& C, uint8_t Code, bool Solid, TCanvasStamp::THold Hold, int32_t X, int32_t Y);

 private:
  // A new stamp of the mark on C, when C can take stamps of this table (under the lock).
  std::unique_ptr<TCanvasStamp> Record(TCanvas& C, uint8_t Code, int32_t X, int32_t Y, TCanvasStamp::THold Hold) const;
  // The stamp for an empty slot (the canvas's brush has the slot's style), made under the lock.
  const TCanvasStamp* Make(TCanvas& C, uint8_t Code, int32_t X, int32_t Y, std::atomic<const TCanvasStamp*>& Slot);
};

namespace {

// The tables of the ratios met so far; a program meets one or two, and past a few more no
// new one is made (its marks are drawn one by one).  Ratios whose phases take more than 8
// units, or of more than 8 pixels per unit, have none.
TMarkStampTable* StampTable(double Ratio) {
  constexpr size_t kMaxRatios = 8;
  const int32_t q = TCanvasStamp::Period(Ratio);
  if (q == 0 || q > 8 || Ratio > 8) return nullptr;
  static std::vector<std::unique_ptr<TMarkStampTable>> tables;
  const std::lock_guard<std::mutex> lock(StampLock());
  for (const auto& t : tables)
    if (t->Ratio == Ratio) return t.get();
  if (tables.size() >= kMaxRatios) return nullptr;
  auto t = std::make_unique<TMarkStampTable>();
  t->Ratio = Ratio;
  while ((1 << t->Shift) < q) ++t->Shift;
  const size_t count = static_cast<size_t>(MarkCount) * 2 * static_cast<size_t>(q) * static_cast<size_t>(q);
  t->Slots = std::make_unique<std::atomic<const TCanvasStamp*>[]>(count);
  for (size_t i = 0; i < count; ++i) t->Slots[i].store(nullptr, std::memory_order_relaxed);
  tables.push_back(std::move(t));
  return tables.back().get();
}

}  // namespace

std::unique_ptr<TCanvasStamp> TMarkStampTable::Record(TCanvas& C, uint8_t Code, int32_t X, int32_t Y,
                                                      TCanvasStamp::THold Hold) const {
  if (TCanvasStamp::PixelBits(C) != 32 || C.Ratio() != Ratio) return nullptr;
  auto st = std::make_unique<TCanvasStamp>();
  // At a whole ratio the picture's edges cut every drawn mark as they cut its stamp (the
  // mark stamps' test cuts each at every place across every edge).
  (void)st->Record(C, X, Y, kMarkReach, [Code](TCanvas* c, int32_t x, int32_t y) { DrawMarkOnCanvas(c, Code, x, y); },
                   {.Hold = Hold, .CutWhole = true});
  return st;
}

const TCanvasStamp* TMarkStampTable::Make(TCanvas& C, uint8_t Code, int32_t X, int32_t Y,
                                          std::atomic<const TCanvasStamp*>& Slot) {
  const std::lock_guard<std::mutex> lock(StampLock());
  if (const TCanvasStamp* s = Slot.load(std::memory_order_relaxed)) return s;
  auto st = Record(C, Code, X, Y, TCanvasStamp::hoNone);
  if (!st) return nullptr;
  Made.push_back(std::move(st));
  Slot.store(Made.back().get(), std::memory_order_release);
  return Made.back().get();
}

const TCanvasStamp* TMarkStampTable::GetHeld(TCanvas& C, uint8_t Code, bool Solid, TCanvasStamp::THold Hold, int32_t X,
                                             int32_t Y) {
  constexpr size_t kMaxHeld = size_t{1} << 13;
  const bool heldX = Hold == TCanvasStamp::hoX;
  const int32_t mask = (1 << Shift) - 1;
  const TSize pixels = TCanvasStamp::PicturePixels(C);
  const THeldKey key{Code, Solid, heldX, heldX ? X : Y, heldX ? pixels.cx : pixels.cy, heldX ? Y & mask : X & mask};
  const std::lock_guard<std::mutex> lock(StampLock());
  if (auto it = Held.find(key); it != Held.end()) return it->second.get();
  if (Held.size() >= kMaxHeld) return nullptr;
  auto st = Record(C, Code, X, Y, Hold);
  if (!st) return nullptr;
  return Held.emplace(key, std::move(st)).first->second.get();
}

TMarkStamper::TMarkStamper(TCanvas* Canvas) : FCanvas(Canvas) {
  // With fast drawing off nothing is recorded (a slot keeps what it is given).
  if (FastDrawing() && Canvas && Canvas->IsRaster() && !IsPrinterCanvas(Canvas)) FTable = StampTable(Canvas->Ratio());
}

bool TMarkStamper::Draw(uint8_t Code, int32_t X, int32_t Y) {
  TCanvas* c = FCanvas;
  const TPen* pen = c->Pen();
  const TBrushStyle style = c->Brush()->Style();
  if (FTable && Code < MarkCount && pen->Width() == 1 && pen->Style() == TPenStyle::psSolid &&
      pen->Mode() == TPenMode::pmCopy && (style == TBrushStyle::bsSolid || style == TBrushStyle::bsClear)) {
    const bool solid = style == TBrushStyle::bsSolid;
    // A stamp is recorded only on, and written only into, an unmapped, unclipped picture of
    // the table's kind: it refuses a canvas that no longer draws on one.
    const TCanvasStamp* st = FTable->Get(*c, Code, solid, X, Y);
    TCanvasStamp::THold near = TCanvasStamp::hoNone;
    if (st && st->Stamp(c, X, Y, &near)) return true;
    // Beside one edge of the picture, a stamp holding the coordinate across it.
    if (near == TCanvasStamp::hoX || near == TCanvasStamp::hoY) {
      st = FTable->GetHeld(*c, Code, solid, near, X, Y);
      if (st && st->Stamp(c, X, Y)) return true;
    }
  }
  DrawMarkOnCanvas(c, Code, X, Y);
  return false;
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
