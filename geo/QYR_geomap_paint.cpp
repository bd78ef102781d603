// The calibrated map control: composition of its picture (image, graticule and grid,
// calibration markers, landmarks with captions, highlight, frame) and the landmark symbols.
#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <list>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "geo/QYR_geomap.h"
#include "geo/internal/QYR_geomap_stretch.h"
#include "geo/internal/QYR_geomap_symbolstamps.h"
#include "internal/QYR_liveguards.h"
#include "math/QYR_dorwin.h"
#include "math/QYR_math1.h"
#include "math/QYR_math2.h"

namespace qyr {

namespace {

constexpr double kPaintPi = 3.14159265358979323846;
// More lines than this of one family are never drawn: a spacing far below the extent
// would otherwise keep a paint busy for hours.
constexpr int32_t kMaxGratLines = 20000;

bool Fits(double v) { return std::isfinite(v) && v >= -2147483648.0 && v <= 2147483647.0; }

// A control coordinate for a polyline: far-away values are held at a distance the canvas
// still clips cheaply.
int32_t Held(double v) {
  if (!(v == v)) return 0;
  return Round32(std::clamp(v, -1.0e8, 1.0e8));
}

int32_t RoundDeg(double v) { return Fits(v) ? Round32(v) : 0; }

void Line(TCanvas* C, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  C->MoveTo(x1, y1);
  C->LineTo(x2, y2);
}

void SquareOutline(TCanvas* C, int32_t x, int32_t y, int32_t S) {
  C->Polyline(
      {TPoint{x - S, y - S}, TPoint{x + S, y - S}, TPoint{x + S, y + S}, TPoint{x - S, y + S}, TPoint{x - S, y - S}});
}

}  // namespace

// ---------------------------------------------------------------- symbols

namespace {

// The corners of a symbol that follow its direction, relative to its origin: those of a
// triangle; the far end of an arrow's shaft and the ends of its head.  They are rounded
// where they lie, so that a symbol may take other corners one unit further on (a corner
// half-way between two units rounds to the even one, and the sum of a place and an
// offset may round an offset just short of a half to it).
struct TSymbolShape {
  TPoint P[3] = {};
  bool operator==(const TSymbolShape&) const = default;
};

// Whether the symbol has corners that follow its direction.
inline bool HasShape(TLandMarkElement Element) {
  return Element == TLandMarkElement::lmTriangle || Element == TLandMarkElement::lmArrowFrom ||
         Element == TLandMarkElement::lmArrowTo;
}

// The shape of the symbol at (x, y) (held, as Size and Length).
TSymbolShape ShapeAt(int32_t x, int32_t y, TLandMarkElement Element, int32_t S, int32_t Direction, int32_t Length) {
  TSymbolShape shape;
  const double th = Direction * kPaintPi / 180.0;
  const double d20 = 20.0 * kPaintPi / 180.0;
  const TPoint o{x, y};
  const auto rel = [&o](TPoint P) { return TPoint{P.X - o.X, P.Y - o.Y}; };
  switch (Element) {
    case TLandMarkElement::lmTriangle: {
      auto V = [&](double a) { return TPoint{RoundDeg(x + S * std::sin(a)), RoundDeg(y - S * std::cos(a))}; };
      const double t120 = 120.0 * kPaintPi / 180.0;
      shape.P[0] = rel(V(th));
      shape.P[1] = rel(V(th + t120));
      shape.P[2] = rel(V(th - t120));
      break;
    }
    case TLandMarkElement::lmArrowFrom: {
      const TPoint T{RoundDeg(x + Length * std::sin(th)), RoundDeg(y - Length * std::cos(th))};
      shape.P[0] = rel(T);
      shape.P[1] = rel(TPoint{T.X - RoundDeg(S * std::sin(th + d20)), T.Y + RoundDeg(S * std::cos(th + d20))});
      shape.P[2] = rel(TPoint{T.X - RoundDeg(S * std::sin(th - d20)), T.Y + RoundDeg(S * std::cos(th - d20))});
      break;
    }
    case TLandMarkElement::lmArrowTo:
      shape.P[0] = rel(TPoint{RoundDeg(x + Length * std::sin(th)), RoundDeg(y - Length * std::cos(th))});
      shape.P[1] = TPoint{RoundDeg(S * std::sin(th + d20)), -RoundDeg(S * std::cos(th + d20))};
      shape.P[2] = TPoint{RoundDeg(S * std::sin(th - d20)), -RoundDeg(S * std::cos(th - d20))};
      break;
    default: break;
  }
  return shape;
}

// Draws the symbol of shape Shape at (x, y) (held, as S).
void DrawShape(TCanvas* Canvas, int32_t x, int32_t y, TLandMarkElement Element, TColor FGColor, TColor BGColor,
               int32_t S, const TSymbolShape& Shape, bool Transparent) {
  TCanvasBatch batch(Canvas);
  TPen* pen = Canvas->Pen();
  TBrush* brush = Canvas->Brush();
  const auto at = [x, y](TPoint P) { return TPoint{x + P.X, y + P.Y}; };
  switch (Element) {
    case TLandMarkElement::lmPlus:
      if (!Transparent) {
        pen->SetColor(BGColor);
        for (int dx = -1; dx <= 1; ++dx)
          for (int dy = -1; dy <= 1; ++dy) {
            Line(Canvas, x + dx, y + dy - S, x + dx, y + dy + S + 1);
            Line(Canvas, x + dx - S, y + dy, x + dx + S + 1, y + dy);
          }
      }
      pen->SetColor(FGColor);
      Line(Canvas, x, y - S, x, y + S + 1);
      Line(Canvas, x - S, y, x + S + 1, y);
      break;
    case TLandMarkElement::lmSquare:
    case TLandMarkElement::lmCrossBox:
      if (Transparent) {
        pen->SetColor(FGColor);
        SquareOutline(Canvas, x, y, S);
        if (Element == TLandMarkElement::lmCrossBox) {
          Line(Canvas, x - S, y - S, x + S, y + S);
          Line(Canvas, x - S, y + S, x + S, y - S);
        }
      } else {
        pen->SetColor(BGColor);
        SquareOutline(Canvas, x, y, S);
        pen->SetColor(FGColor);
        brush->SetColor(BGColor);
        brush->SetStyle(TBrushStyle::bsSolid);
        Canvas->Rectangle(x - S + 1, y - S + 1, x + S, y + S);
        if (Element == TLandMarkElement::lmCrossBox) {
          Line(Canvas, x - S + 1, y + S - 1, x + S, y - S);
          Line(Canvas, x + S - 1, y + S - 1, x - S, y - S);
        }
      }
      break;
    case TLandMarkElement::lmTriangle: {
      pen->SetColor(FGColor);
      brush->SetColor(BGColor);
      const TPoint a = at(Shape.P[0]), b = at(Shape.P[1]), c = at(Shape.P[2]);
      if (Transparent)
        Canvas->Polyline({a, b, c, a});
      else
        Canvas->Polygon({a, b, c});
      break;
    }
    case TLandMarkElement::lmCircle:
      pen->SetColor(FGColor);
      brush->SetColor(BGColor);
      if (Transparent) brush->SetStyle(TBrushStyle::bsClear);
      Canvas->Ellipse(x - S, y - S, x + S, y + S);
      break;
    case TLandMarkElement::lmArrowFrom: {
      pen->SetColor(FGColor);
      brush->SetColor(BGColor);
      const TPoint T = at(Shape.P[0]), hp = at(Shape.P[1]), hm = at(Shape.P[2]);
      Line(Canvas, x, y, T.X, T.Y);
      if (Transparent) {
        Line(Canvas, T.X, T.Y, hp.X, hp.Y);
        Line(Canvas, T.X, T.Y, hm.X, hm.Y);
      } else {
        Canvas->Polygon({T, hp, hm});
      }
      break;
    }
    case TLandMarkElement::lmArrowTo: {
      pen->SetColor(FGColor);
      brush->SetColor(BGColor);
      const TPoint Q = at(Shape.P[0]), hp = at(Shape.P[1]), hm = at(Shape.P[2]);
      Line(Canvas, Q.X, Q.Y, x, y);
      if (Transparent) {
        Line(Canvas, x, y, hp.X, hp.Y);
        Line(Canvas, x, y, hm.X, hm.Y);
      } else {
        Canvas->Polygon({TPoint{x, y}, hp, hm});
      }
      break;
    }
    case TLandMarkElement::lmSpade: {
      pen->SetColor(FGColor);
      brush->SetColor(BGColor);
      TPoint a{x, y - S}, b{x + S, y}, c{x, y + S}, d{x - S, y};
      if (Transparent)
        Canvas->Polyline({a, b, c, d, a});
      else
        Canvas->Polygon({a, b, c, d});
      break;
    }
    case TLandMarkElement::lmCross:
      if (!Transparent) {
        pen->SetColor(BGColor);
        for (int dx = -1; dx <= 1; ++dx)
          for (int dy = -1; dy <= 1; ++dy) {
            Line(Canvas, x + S + dx, y + dy - S, x - S + dx - 1, y + dy + S + 1);
            Line(Canvas, x - S + dx, y + dy - S, x + S + dx + 1, y + dy + S + 1);
          }
      }
      pen->SetColor(FGColor);
      Line(Canvas, x - S, y - S, x + S + 1, y + S + 1);
      Line(Canvas, x - S, y + S, x + S + 1, y - S - 1);
      break;
    case TLandMarkElement::lmUserDef: break;
    default:
      pen->SetColor(FGColor);
      Line(Canvas, x - 4, y, x + 5, y);
      Line(Canvas, x, y - 4, x, y + 5);
      break;
  }
}

void DrawSymbol(TCanvas* Canvas, int32_t x, int32_t y, TLandMarkElement Element, TColor FGColor, TColor BGColor,
                int32_t Size, int32_t Direction, int32_t Length, bool Transparent) {
  // A landmark document may give any integer: a position or an extent beyond any canvas
  // is held where the sums stay within the integer range.
  x = Held(x);
  y = Held(y);
  const int32_t S = Held(Size);
  DrawShape(Canvas, x, y, Element, FGColor, BGColor, S,
            HasShape(Element) ? ShapeAt(x, y, Element, S, Direction, Held(Length)) : TSymbolShape{}, Transparent);
}

// The reach of a symbol's drawing in units about its origin, with room for the halo of the
// plus and the cross and for the pen.
int64_t SymbolReach(const detail::TSymbolLook& S, int32_t PenWidth) {
  const bool arrow = S.Element == TLandMarkElement::lmArrowFrom || S.Element == TLandMarkElement::lmArrowTo;
  return std::max<int64_t>({std::llabs(int64_t{S.Size}), arrow ? std::llabs(int64_t{S.Length}) : 0, 5}) + 3 + PenWidth;
}

}  // namespace

// ---------------------------------------------------------------- symbol stamps

namespace detail {

namespace {

std::atomic<TSymbolStamping> gSymbolStamping{TSymbolStamping::ssKept};

// The memory of an entry besides its pixels and runs: the stamp, its key twice (in the list
// and in the index) and the nodes that hold them.
constexpr std::size_t kEntryBytes = sizeof(TCanvasStamp) + 320;
// Stamps serve symbols within this many units of the picture's origin.
constexpr int32_t kFarPlace = 1 << 24;
// Symbols met once are remembered by the hash of their key, up to this many (then the
// memory starts afresh).
constexpr std::size_t kMaxSeen = 4 * TSymbolStampCache::kMaxStamps;

// The memory a stamp of S is taken to hold on a picture of Ratio pixels per unit and Bits
// bits: the pixels its figures cover (their areas, and their lines as wide as the pen, with
// the halo of the plus and the cross), with a margin for their edges, and three runs of
// pixels per row.
std::size_t EstimatedBytes(const TSymbolLook& S, int32_t PenWidth, double Ratio, int32_t Bits) {
  const double s = std::fabs(static_cast<double>(Held(S.Size))), len = std::fabs(static_cast<double>(Held(S.Length)));
  const double pw = std::max(PenWidth, 1), halo = S.Transparent ? pw : pw + 2, root2 = std::sqrt(2.0);
  const auto line = [pw](double L) { return (L + pw) * pw; };
  const double box = (2 * s + 1) * (2 * s + 1);
  double area = 0, rows = 2 * s + 1;  // square units, units
  using enum TLandMarkElement;
  switch (S.Element) {
    case lmPlus:
      area = 2 * (2 * s + 3) * halo;
      rows = 2 * s + 3;
      break;
    case lmCross:
      area = 2 * (2 * s + 3) * root2 * halo;
      rows = 2 * s + 3;
      break;
    case lmSquare:
    case lmCrossBox:
      area = S.Transparent ? 4 * line(2 * s) : box;
      if (S.Element == lmCrossBox) area += 2 * line(2 * root2 * s);
      break;
    case lmTriangle: area = S.Transparent ? 3 * line(std::sqrt(3.0) * s) : box; break;
    case lmCircle: area = S.Transparent ? line(2 * kPaintPi * s) : box; break;
    case lmArrowFrom:
    case lmArrowTo:
      area = line(len) + (S.Transparent ? 2 * line(s) : s * s + 3 * line(s));
      rows = std::fabs(len * std::cos(S.Direction * kPaintPi / 180.0)) + 2 * s + 1;
      break;
    case lmSpade: area = S.Transparent ? 4 * line(root2 * s) : box / 2 + 4 * line(root2 * s); break;
    case lmUserDef: area = rows = 0; break;
    default:
      area = 2 * line(9);
      rows = 9;
      break;
  }
  const double rowPixels = (rows + pw) * Ratio + 2;
  const double pixels = 1.25 * area * Ratio * Ratio + 2 * rowPixels;
  const double bytes = pixels * ((Bits + 7) / 8) + rowPixels * 3 * 8 + static_cast<double>(kEntryBytes);
  return static_cast<std::size_t>(std::min(bytes, 1e15));
}

}  // namespace

void SetSymbolStamping(TSymbolStamping Value) { gSymbolStamping.store(Value, std::memory_order_relaxed); }
TSymbolStamping SymbolStamping() { return gSymbolStamping.load(std::memory_order_relaxed); }

struct TSymbolStampCache::TImpl {
  // What a stamp depends on: the symbol (its direction and length as the shape they give
  // it there), the settings of the pen and brush other than their colours, the kind of
  // picture and the phase.
  struct TKey {
    TLandMarkElement Element;
    TColor FGColor, BGColor;
    int32_t Size;
    bool Transparent;
    TSymbolShape Shape;
    double Ratio;
    int32_t Bits;
    int32_t PenWidth;
    TPenStyle PenStyle;
    TBrushStyle BrushStyle;
    int32_t PhaseX, PhaseY;
    bool operator==(const TKey&) const = default;
  };
  struct THash {
    std::size_t operator()(const TKey& K) const noexcept {
      uint64_t h = 0x9E3779B97F4A7C15ull;
      const auto mix = [&h](uint64_t v) {
        h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
        h *= 0xFF51AFD7ED558CCDull;
      };
      const auto pair = [](int64_t A, int64_t B) {
        return (static_cast<uint64_t>(A) << 32) ^ static_cast<uint32_t>(B);
      };
      mix(pair((int64_t{static_cast<uint8_t>(K.Element)} << 8) | int64_t{K.Transparent}, K.Size));
      mix(pair(static_cast<uint32_t>(K.FGColor), static_cast<uint32_t>(K.BGColor)));
      for (const TPoint& P : K.Shape.P) mix(pair(P.X, P.Y));
      mix(std::bit_cast<uint64_t>(K.Ratio));
      mix(pair(K.Bits, K.PenWidth));
      mix(pair((static_cast<uint8_t>(K.PenStyle) << 8) | static_cast<uint8_t>(K.BrushStyle), 0));
      mix(pair(K.PhaseX, K.PhaseY));
      return static_cast<std::size_t>(h ^ (h >> 29));
    }
  };
  struct TEntry {
    TKey Key;
    TCanvasStamp Stamp;
    uint64_t Used = 0;  // the paint it was last used in
    std::size_t Bytes = 0;
  };

  // Most recently used first.
  std::list<TEntry> Entries;
  std::unordered_map<TKey, std::list<TEntry>::iterator, THash> Index;
  std::unordered_set<std::size_t> Seen;
  std::size_t Bytes = 0;
  uint64_t Paint = 0;

  void Clear() {
    Index.clear();
    Entries.clear();
    Seen.clear();
    Bytes = 0;
  }

  // Room for one more stamp of Need bytes, made from the stamps used longest ago that no
  // recent paint used; false when there is none.
  bool MakeRoom(std::size_t Need) {
    if (Need > kMaxBytes) return false;
    while (!Entries.empty() && (Entries.size() >= kMaxStamps || Bytes + Need > kMaxBytes)) {
      const TEntry& last = Entries.back();
      if (Paint - last.Used < kKeptPaints) return false;
      Bytes -= last.Bytes;
      Index.erase(last.Key);
      Entries.pop_back();
    }
    return true;
  }

  // Sets S's pixels at (X, Y) from its stamp; false when no stamp serves there (nothing is
  // drawn then).
  bool Stamp(TCanvas* C, int32_t X, int32_t Y, const TSymbolLook& S) {
    const TSymbolStamping mode = SymbolStamping();
    // Stamps hold drawings in copy mode only; on a plain picture the figures' lines go
    // straight into the rows.
    if (mode == TSymbolStamping::ssFigures || !C->IsRaster() || C->Pen()->Mode() != TPenMode::pmCopy) return false;
    const double ratio = C->Ratio();
    if (ratio == 1.0) return false;
    const int32_t q = TCanvasStamp::Period(ratio);
    const int32_t bits = q == 0 ? 0 : TCanvasStamp::PixelBits(*C);
    if (bits == 0) return false;
    const int32_t penWidth = C->Pen()->Width();
    const int64_t reach = SymbolReach(S, penWidth);
    // (A place far beyond any picture is held by the figures.)
    if (reach > 64 || std::llabs(int64_t{X}) > kFarPlace || std::llabs(int64_t{Y}) > kFarPlace) return false;
    // Symbols that differ only in a direction or length that gives them the same shape
    // there share their stamps.
    const int32_t size = Held(S.Size);
    const TKey key{S.Element,
                   S.FGColor,
                   S.BGColor,
                   size,
                   S.Transparent,
                   HasShape(S.Element) ? ShapeAt(X, Y, S.Element, size, S.Direction, Held(S.Length)) : TSymbolShape{},
                   ratio,
                   bits,
                   penWidth,
                   C->Pen()->Style(),
                   C->Brush()->Style(),
                   X & (q - 1),
                   Y & (q - 1)};
    const std::size_t hash = THash{}(key);
    if (const auto found = Index.find(key); found != Index.end()) {
      TEntry& e = *found->second;
      e.Used = Paint;
      Entries.splice(Entries.begin(), Entries, found->second);
      return e.Stamp.Recorded() && e.Stamp.Stamp(C, X, Y);
    }
    std::size_t bytes = kEntryBytes;
    if (mode == TSymbolStamping::ssKept) {
      // A symbol met for the first time is drawn; met again, it is recorded when there is
      // room.
      if (Seen.insert(hash).second) {
        if (Seen.size() > kMaxSeen) Seen.clear();
        return false;
      }
      bytes = EstimatedBytes(S, penWidth, ratio, bits);
      if (!MakeRoom(bytes)) return false;
      Seen.erase(hash);
    }
    Entries.emplace_front();
    TEntry& e = Entries.front();
    e.Key = key;
    e.Used = Paint;
    Index.emplace(key, Entries.begin());
    // The recording draws the shape of this place wherever it draws.
    if (!e.Stamp.Record(*C, X, Y, static_cast<int32_t>(reach), [&key](TCanvas* c, int32_t x, int32_t y) {
          DrawShape(c, x, y, key.Element, key.FGColor, key.BGColor, key.Size, key.Shape, key.Transparent);
        }))
      bytes = kEntryBytes;  // held as refused, so that the symbol is not tried again
    e.Bytes = bytes;
    Bytes += bytes;
    return e.Stamp.Recorded() && e.Stamp.Stamp(C, X, Y);
  }
};

TSymbolStampCache::TSymbolStampCache() : F(std::make_unique<TImpl>()) {}
TSymbolStampCache::~TSymbolStampCache() = default;

void TSymbolStampCache::BeginPaint() {
  ++F->Paint;
  if (SymbolStamping() != TSymbolStamping::ssKept) F->Clear();
}

void TSymbolStampCache::Draw(TCanvas* Canvas, int32_t X, int32_t Y, const TSymbolLook& S) {
  if (!F->Stamp(Canvas, X, Y, S))
    DrawSymbol(Canvas, X, Y, S.Element, S.FGColor, S.BGColor, S.Size, S.Direction, S.Length, S.Transparent);
}

std::size_t TSymbolStampCache::Count() const { return F->Entries.size(); }
std::size_t TSymbolStampCache::Bytes() const { return F->Bytes; }

}  // namespace detail

void DrawLandMarkSymbolOnCanvas(TCanvas* Canvas, int32_t x, int32_t y, TLandMarkElement Element, TColor FGColor,
                                TColor BGColor, int32_t Size, int32_t Direction, int32_t Length, bool Transparent) {
  if (!Canvas) return;
  DrawSymbol(Canvas, x, y, Element, FGColor, BGColor, Size, Direction, Length, Transparent);
}

// ---------------------------------------------------------------- painting

// The frame lies within this many pixels of the control's edges (two bevels of one pixel).
constexpr int32_t kFrameBand = 2;

void TGeoMap::Paint() {
  if (FSuppressPaint) return;
  if (PaintPicture()) RestoreMouseFigures();
}

bool TGeoMap::PaintPicture() {
  const int32_t W = ClientWidth(), H = ClientHeight();
  TCanvas* C = Canvas();
  // When only the frame is expected over the image, the image step writes the screen's
  // rows itself, in the same pass over the map image as the picture's rows (a second pass
  // widening the picture would read it all again).  Handlers may draw anything, even
  // through the picture's rows, and a shown graticule usually draws: both take the plain
  // road, composing first and widening the whole picture after.  Landmarks are noticed
  // when they draw (ComposeInto); after a composition that drew over the image the next
  // paint takes the plain road too.
  FScreenDone = TRect();
  {
    // The drawing handlers may free the control: nothing of it is touched then.
    const bool rows = W == Width() && H == Height() && !OnBeforeRenderData && !OnDataRendered && !OnDrawLandmark &&
                      (FShowGrat == TShowGrat::sgNone || FCalibModel == TCalibModel::cmUndefined) && !FDrawnOverImage;
    const detail::TOwnedRollback<TCanvas*> screen(this, FScreenRows, rows ? C : nullptr);
    if (!ConstructInternalMapImg()) return false;
  }
  C->SetCopyMode(cmSrcCopy);
  // The screen's rows straight from the picture's rows when both allow it (a 1:1 copy,
  // 15 bits widened into 32); through the canvas otherwise.
  const TBitmap* pic = AuxBmp.get();
  if (pic->PixelFormat() == TPixelFormat::pf15bit && pic->PixelRatio() == 1.0 && W > 0 && H > 0 && W <= pic->Width() &&
      H <= pic->Height()) {
    const uint8_t* rows = pic->ScanLine(0);
    const std::ptrdiff_t stride = pic->Height() > 1 ? pic->ScanLine(1) - rows : 0;
    auto picRow = [rows, stride](int32_t Y) { return reinterpret_cast<const uint16_t*>(rows + stride * Y); };
    const TRect done = FScreenDone;
    // Written with the image: what remains are the rows and columns beside it and the
    // frame's band along the edges.
    if (done.Width() > 0 && done.Height() > 0 && C->WriteRows32(TRect(0, 0, W, H), [&](int32_t Y, uint32_t* Row) {
          const uint16_t* src = picRow(Y);
          const int32_t l = std::max(done.Left, kFrameBand), r = std::min(done.Right, W - kFrameBand);
          if (Y < std::max(done.Top, kFrameBand) || Y >= std::min(done.Bottom, H - kFrameBand) || r <= l) {
            detail::Widen15To32(src, Row, W);
            return;
          }
          detail::Widen15To32(src, Row, l);
          detail::Widen15To32(src + r, Row + r, W - r);
        }))
      return true;
    if (C->WriteRows32(TRect(0, 0, W, H), [&](int32_t Y, uint32_t* Row) { detail::Widen15To32(picRow(Y), Row, W); }))
      return true;
  }
  C->CopyRect(TRect(0, 0, W, H), AuxBmp->Canvas(), TRect(0, 0, W, H));
  return true;
}

bool TGeoMap::ConstructInternalMapImg() {
  const int32_t W = Width(), H = Height();
  if (W <= 0 || H <= 0) return true;
  // The picture is as fine as the screen, so that what is drawn over the map comes out at
  // the screen's resolution; it grows with the control and is never made smaller.
  AuxBmp->SetPixelRatio(Canvas()->Ratio());
  if (AuxBmp->Width() < W || AuxBmp->Height() < H)
    AuxBmp->SetSize(std::max(AuxBmp->Width(), W), std::max(AuxBmp->Height(), H));
  return ComposeInto(AuxBmp->Canvas(), W, H, true);
}

bool TGeoMap::MapToControl(int32_t x, int32_t y, TPoint& P) const {
  const double fx = (static_cast<double>(x) - FTopLeft.X) * FMagnify;
  const double fy = (static_cast<double>(y) - FTopLeft.Y) * FMagnify;
  if (!Fits(fx) || !Fits(fy)) return false;
  P = TPoint{Round32(fx), Round32(fy)};
  return true;
}

bool TGeoMap::ComposeInto(TCanvas* C, int32_t W, int32_t H, bool UseCache) {
  // C may be the control's own picture, which goes with the control when a handler frees
  // it: the batch and the watch below end only on a canvas that still exists.
  const detail::TLiveBatch batch(C);
  C->Pen()->SetStyle(TPenStyle::psSolid);
  C->Pen()->SetMode(TPenMode::pmCopy);
  C->Pen()->SetWidth(1);
  C->SetCopyMode(cmSrcCopy);
  if (ComponentState().Contains(TComponentStateItem::csDesigning) || FMapImgName.empty()) {
    C->Brush()->SetStyle(TBrushStyle::bsSolid);
    C->Brush()->SetColor(FColorBakGnd);
    C->Pen()->SetColor(FColorBakGnd);
    C->Rectangle(0, 0, W, H);
    C->Font()->SetColor(FFrameColor);
    C->TextOut(10, 10, FEmptyMsg);
  } else if (Visible()) {
    DrawMapImage(C, W, H, UseCache);
    // The screen's rows written with the image are stale once anything is drawn over it:
    // the first change of the control's picture from here to the frame forgets them, and
    // is remembered for the next paint (an application's own OnChanging handler still
    // runs).
    struct TWatch {
      TCanvas* C;
      TNotifyEvent Saved;
      TAlive CanvasAlive;
      TWatch(TCanvas* Canvas, TNotifyEvent Old) : C(Canvas), Saved(std::move(Old)), CanvasAlive(Canvas) {}
      ~TWatch() {
        if (!CanvasAlive.Gone()) C->OnChanging = Saved;
      }
    } watch(C, C->OnChanging);
    if (C == AuxBmp->Canvas()) {
      FDrawnOverImage = false;
      C->OnChanging = [this, saved = watch.Saved](TObject* Sender) {
        FScreenDone = TRect();
        FDrawnOverImage = true;
        (void)RaiseEvent(this, saved, Sender);
      };
    }
    if (!RaiseEvent(this, OnBeforeRenderData, this, C)) return false;
    if (FShowGrat != TShowGrat::sgNone) DrawGraticule(C, W, H);
    if (!DrawLandMarks(C, W, H)) return false;
  }
  C->Pen()->SetStyle(TPenStyle::psSolid);
  C->Pen()->SetMode(TPenMode::pmCopy);
  DrawFrame(C, FFrameStyle, 0, 0, W - 1, H - 1, FColWhiteLine, 0xC0C0C0, FColGrayLine, FColBlackLine, 0x000000);
  return true;
}

// ---------------------------------------------------------------- stretching

// Copies the part of Src between (L, T) and (R, B) (in Src's pixels, possibly beyond its
// edges) stretched onto (0, 0, W, H) of Dst; the parts beyond the source keep what is
// there, or, with Fill, are filled with the canvas's brush (the picture is then written
// once: the brush never covers what the image covers).
// Screen and ScreenDone as for StretchInto15.
static void StretchPart(TBitmap* Dst, TCanvas* C, TBitmap* Src, double L, double T, double R, double B, int32_t W,
                        int32_t H, bool Smooth, bool Fill, TCanvas* Screen = nullptr, TRect* ScreenDone = nullptr) {
  auto fillAll = [&] {
    if (Fill) C->FillRect(TRect(0, 0, W, H));
  };
  if (!(R > L) || !(B > T) || Src->Empty()) return fillAll();
  const double sx = W / (R - L), sy = H / (B - T);
  const double cl = std::max(L, 0.0), ct = std::max(T, 0.0);
  const double cr = std::min(R, static_cast<double>(Src->Width())),
               cb = std::min(B, static_cast<double>(Src->Height()));
  if (!(cr > cl) || !(cb > ct)) return fillAll();
  const int32_t dl = Round32((cl - L) * sx), dt = Round32((ct - T) * sy);
  const int32_t dr = Round32((cr - L) * sx), db = Round32((cb - T) * sy);
  if (dr <= dl || db <= dt) return fillAll();
  auto fillBeside = [&] {
    if (!Fill) return;
    if (dt > 0) C->FillRect(TRect(0, 0, W, dt));
    if (db < H) C->FillRect(TRect(0, db, W, H));
    if (dl > 0) C->FillRect(TRect(0, dt, dl, db));
    if (dr < W) C->FillRect(TRect(dr, dt, W, db));
  };
  // The rows of both pictures directly when they allow it (one pixel per unit); the canvas
  // otherwise.
  if (Dst && Dst->PixelFormat() == TPixelFormat::pf15bit && Dst->PixelRatio() == 1.0 &&
      detail::MapPixelBytes(Src->PixelFormat()) != 0) {
    fillBeside();
    detail::StretchInto15(Dst, dl, dt, dr, db, Src, cl, ct, cr, cb, Smooth, Screen, ScreenDone);
    return;
  }
  // On a picture the image covers every pixel of its rectangle when its edges fall on
  // pixel edges: the brush is needed only beside it.
  const double ratio = C->Ratio();
  const auto onEdge = [ratio](int32_t v) { return v * ratio == std::floor(v * ratio); };
  if (C->IsRaster() && onEdge(dl) && onEdge(dt) && onEdge(dr) && onEdge(db))
    fillBeside();
  else
    fillAll();
  C->SetStretchBltMode(Smooth ? TStretchMode::smHalftone : TStretchMode::smColorOnColor);
  C->CopyRect(
      TRect(dl, dt, dr, db), Src->Canvas(),
      TRect(static_cast<int32_t>(cl), static_cast<int32_t>(ct), static_cast<int32_t>(cr), static_cast<int32_t>(cb)));
}

void TGeoMap::DrawMapImage(TCanvas* C, int32_t W, int32_t H, bool UseCache) {
  C->Brush()->SetStyle(TBrushStyle::bsSolid);
  C->Brush()->SetColor(FColorBakGnd);
  if (UseCache && (FCacheMag != FMagnify || FCacheAA != FAntiAlias) && FMagnify < FCacheMagLimit) {
    const int32_t cw = Round32(GrafBmp->Width() * FMagnify), ch = Round32(GrafBmp->Height() * FMagnify);
    FCacheMag = 0.0;
    FImgCache->SetSize(0, 0);
    if (cw > 0 && ch > 0) {
      FImgCache->SetSize(cw, ch);
      TCanvas* cc = FImgCache->Canvas();
      cc->SetCopyMode(cmSrcCopy);
      StretchPart(FImgCache.get(), cc, GrafBmp.get(), 0, 0, GrafBmp->Width(), GrafBmp->Height(), cw, ch, FAntiAlias,
                  false);
      FCacheMag = FMagnify;
      FCacheAA = FAntiAlias;
    }
  }
  // Dst is the bitmap behind C when the picture is drawn into one of the control's own
  // bitmaps (the rows are then written directly).
  TBitmap* dst = C == AuxBmp->Canvas() ? AuxBmp.get() : FComposeTarget;
  // The screen's rows come with the image only into the control's own picture.
  TCanvas* screen = dst == AuxBmp.get() ? FScreenRows : nullptr;
  if (!UseCache || FCacheMag != FMagnify) {
    StretchPart(dst, C, GrafBmp.get(), FTopLeft.X, FTopLeft.Y, std::nearbyint(W / FMagnify + FTopLeft.X),
                std::nearbyint(H / FMagnify + FTopLeft.Y), W, H, FAntiAlias, true, screen, &FScreenDone);
  } else {
    const double x0 = std::nearbyint(FMagnify * FTopLeft.X), y0 = std::nearbyint(FMagnify * FTopLeft.Y);
    StretchPart(dst, C, FImgCache.get(), x0, y0, x0 + W, y0 + H, W, H, false, true, screen, &FScreenDone);
  }
}

void TGeoMap::DrawCalibMarker(TCanvas* C, int32_t x, int32_t y) {
  TPen* pen = C->Pen();
  auto diamond = [&](int32_t d) {
    C->Polyline({TPoint{x - d, y}, TPoint{x, y - d}, TPoint{x + d, y}, TPoint{x, y + d}, TPoint{x - d, y}});
  };
  pen->SetColor(FColorGratPoints);
  Line(C, x - 8, y, x + 8, y);
  Line(C, x, y - 8, x, y + 8);
  diamond(8);
  pen->SetColor(clWhite);
  diamond(9);
  pen->SetColor(FColorGratPoints);
  diamond(10);
}

void TGeoMap::DrawGraticule(TCanvas* C, int32_t W, int32_t H) {
  const bool lines = FShowGrat == TShowGrat::sgLines || FShowGrat == TShowGrat::sgPointsAndLines;
  const bool points = FShowGrat == TShowGrat::sgPoints || FShowGrat == TShowGrat::sgPointsAndLines;
  const bool grid = FShowGrat == TShowGrat::sgUTMGrid || FShowGrat == TShowGrat::sgPointsAndUTMGrid;
  // A map pixel as a control point of a polyline.
  auto ctl = [&](double x, double y) {
    return TPoint{Held((x - FTopLeft.X) * FMagnify), Held((y - FTopLeft.Y) * FMagnify)};
  };
  auto marker = [&](int32_t x, int32_t y) {
    TPoint P;
    if (MapToControl(x, y, P)) DrawCalibMarker(C, P.X, P.Y);
  };

  if (FCalibModel == TCalibModel::cmParabolicIp) {
    for (int32_t i = 1; i <= FCalibData.NumCalLines; ++i) {
      const TCalibLine& L = FCalibData.CalLines[i];
      if (lines) {
        C->Pen()->SetColor(FColorGratLine);
        TCurveFit fit(nullptr);
        fit.Init();
        const bool parallel = L.LineType == TGratLineKind::gtlParallel;
        for (int32_t k = 1; k <= L.NumPoints; ++k) {
          const TPoint& p = L.CalPoints[k];
          if (parallel)
            fit.EnterStatValue(p.X, p.Y);
          else
            fit.EnterStatValue(p.Y, p.X);
        }
        double k0 = 0, k1 = 0, k2 = 0, q = 0;
        bool fitted = true;
        try {
          fit.CalcParabolFit(k0, k1, k2, q);
        } catch (const EQYRError&) {
          // Fewer than three points give no parabola: the line is left out of the picture.
          fitted = false;
        }
        if (fitted) {
          std::vector<TPoint> pts;
          const double start = parallel ? FTopLeft.X : FTopLeft.Y;
          const double end = start + (parallel ? W : H) / FMagnify;
          for (double v = start;; v += 1.0) {
            const double w = k0 + k1 * v + k2 * v * v;
            const double r = std::isfinite(w) ? std::nearbyint(w) : 0.0;
            pts.push_back(parallel ? ctl(v, r) : ctl(r, v));
            if (!(v < end)) break;
          }
          if (pts.size() >= 2) C->Polyline(pts);
        }
      }
      if (points)
        for (int32_t k = 1; k <= L.NumPoints; ++k) marker(L.CalPoints[k].X, L.CalPoints[k].Y);
    }
    return;
  }
  if (FCalibModel == TCalibModel::cmUndefined) return;

  const int32_t minQuads = FCalibModel == TCalibModel::cmBiquadraticPn ? 5 : 2;
  const bool enough = FCalibData.NumCalQuads > minQuads;
  const TCornerArray& K = FCalibData.Corners;
  using enum TCorners;
  if (lines && enough) {
    const double LatLow = std::min(K[gcoBottomLeft].Latit, K[gcoBottomRight].Latit);
    const double LatHigh = std::max(K[gcoTopLeft].Latit, K[gcoTopRight].Latit);
    const double LongLow = std::min(K[gcoTopLeft].Longit, K[gcoBottomLeft].Longit);
    const double LongHigh = std::max(K[gcoTopRight].Longit, K[gcoBottomRight].Longit);
    // The spacing of the lines of one family, 0 when none can be drawn.
    auto spacing = [&](double extent) {
      if (FGratLineDist > 0.0) return FGratLineDist;
      double B = 1.0, r = std::fabs(extent);
      if (!(r > 0.0) || !std::isfinite(r)) return 0.0;
      while (r < 1.0) {
        B *= 10.0;
        r *= 10.0;
      }
      return 1.0 / B;
    };
    int32_t nPar = 10, nMer = 10;
    if (FCalibModel == TCalibModel::cmBiquadraticPn || FCalibModel == TCalibModel::cmMillerCylindrical ||
        FCalibModel == TCalibModel::cmConicConformal)
      nPar = nMer = 100;
    if (FCalibModel == TCalibModel::cmConicConformal) nMer = 1;
    C->Pen()->SetColor(FColorGratLine);
    auto family = [&](double low, double high, double otherLow, double otherHigh, int32_t n, bool parallels) {
      const double d = spacing(high - low);
      if (!(d > 0.0)) return;
      const double B = 1.0 / d;
      double v = std::trunc(low * B) / B;
      std::vector<TPoint> pts;
      for (int32_t count = 0; v < high && count < kMaxGratLines; ++count, v += d) {
        pts.clear();
        for (int32_t i = 0; i <= n; ++i) {
          const double o = otherLow + i * (otherHigh - otherLow) / n;
          int32_t x = 0, y = 0;
          if (parallels)
            CalcPixelCoords(v, o, x, y);
          else
            CalcPixelCoords(o, v, x, y);
          pts.push_back(ctl(x, y));
        }
        C->Polyline(pts);
      }
    };
    family(LatLow, LatHigh, LongLow, LongHigh, nPar, true);
    family(LongLow, LongHigh, LatLow, LatHigh, nMer, false);
  }
  if (FCalibModel == TCalibModel::cmUTM && grid && enough) {
    C->Pen()->SetColor(FColorGratLine);
    double N[4], E[4];
    for (int c = 0; c < 4; ++c) {
      int32_t zone;
      LatLongToUTM(K.Items[static_cast<std::size_t>(c)].Latit, K.Items[static_cast<std::size_t>(c)].Longit,
                   FCalibData.Ellipsoid, zone, E[c], N[c]);
    }
    const int tl = static_cast<int>(gcoTopLeft), bl = static_cast<int>(gcoBottomLeft),
              br = static_cast<int>(gcoBottomRight);
    double d = FUTMGridDist >= 1 ? FUTMGridDist : std::max(1.0, Round125(std::fabs(N[tl] - N[bl]) / 10.0));
    TDorwin line(nullptr);
    const double boxR = MapImgWidth() * FMagnify, boxB = MapImgHeight() * FMagnify;
    auto draw = [&](double x0, double y0, double x1, double y1) {
      TPoint a = ctl(x0, y0), b = ctl(x1, y1);
      if (!line.LineFrom2Points(a.X, a.Y, b.X, b.Y)) return;
      double cx1 = 0, cy1 = 0, cx2 = 0, cy2 = 0;
      if (!line.ClipBox(0.0, 0.0, boxR, boxB, cx1, cy1, cx2, cy2)) return;
      Line(C, Held(cx1), Held(cy1), Held(cx2), Held(cy2));
    };
    if (std::isfinite(d) && std::isfinite(N[bl]) && std::isfinite(E[bl])) {
      int32_t count = 0;
      for (double n = std::trunc(N[bl] / d) * d; n < N[tl] + d && count < kMaxGratLines; n += d, ++count) {
        auto y0 = CalcUTMyFromNorthingX(n, 0), y1 = CalcUTMyFromNorthingX(n, FMapImgWidth);
        if (y0 && y1) draw(0, *y0, FMapImgWidth, *y1);
      }
      count = 0;
      for (double e = std::trunc(E[bl] / d) * d; e < E[br] && count < kMaxGratLines; e += d, ++count) {
        auto x0 = CalcUTMxFromEastingY(e, 0), x1 = CalcUTMxFromEastingY(e, FMapImgHeight);
        if (x0 && x1) draw(*x0, 0, *x1, FMapImgHeight);
      }
    }
  }
  if (points || (FCalibModel == TCalibModel::cmUTM && FShowGrat == TShowGrat::sgPointsAndUTMGrid))
    for (int32_t i = 1; i <= FCalibData.NumCalQuads; ++i)
      marker(FCalibData.CalQuads[i].MapX, FCalibData.CalQuads[i].MapY);
}

void TGeoMap::DrawLandMarkCaption(TCanvas* C, TPoint P, const TLMTextProperties& T) {
  C->Brush()->SetColor(T.BGColor);
  TFont* f = C->Font();
  f->SetColor(T.FGColor);
  f->SetSize(T.Size);
  f->SetStyle(T.FontStyles);
  f->SetName(T.FontName);
  C->Brush()->SetStyle(T.Transparent ? TBrushStyle::bsClear : TBrushStyle::bsSolid);
  // Tenths of a degree; whole turns are dropped first, so that any direction fits.
  f->SetOrientation((T.Direction % 360) * 10);
  f->SetQuality(T.Direction != 0 ? TFontQuality::fqAntialiased : TFontQuality::fqDefault);
  const int32_t hw = C->TextWidth(T.Text) / 2, hh = C->TextHeight(T.Text) / 2;
  const double th = T.Direction * kPaintPi / 180.0;
  const int a = T.HAlignment == TAlignment::taCenter ? 1 : T.HAlignment == TAlignment::taRightJustify ? 2 : 0;
  const int b = T.VAlignment == TVerticalAlignment::vaCenter ? 1 : T.VAlignment == TVerticalAlignment::vaBottom ? 2 : 0;
  const double ox = -a * double(hw) * std::cos(th) - b * double(hh) * std::sin(th);
  const double oy = a * double(hw) * std::sin(th) - b * double(hh) * std::cos(th);
  C->TextOut(Held(P.X + static_cast<double>(T.dx) + std::nearbyint(ox)),
             Held(P.Y + static_cast<double>(T.dy) + std::nearbyint(oy)), T.Text);
}

bool TGeoMap::DrawLandMarks(TCanvas* C, int32_t W, int32_t H) {
  double p = 1.0;
  if (FNumLandMarks > FLMRandSampleLimit) {
    // The visible area as a quadrilateral of positions.
    TCornerArray view;
    const TPoint corners[4] = {TPoint{0, 0}, TPoint{0, H}, TPoint{W, H}, TPoint{W, 0}};
    for (int c = 0; c < 4; ++c) {
      const TPoint m{Held(corners[c].X / FMagnify + FTopLeft.X), Held(corners[c].Y / FMagnify + FTopLeft.Y)};
      bool valid;
      view.Items[static_cast<std::size_t>(c)].Latit = CalcLatitude(m.X, m.Y, valid);
      view.Items[static_cast<std::size_t>(c)].Longit = CalcLongitude(m.X, m.Y, valid);
    }
    int64_t count = 0;
    for (int32_t i = 0; i < FNumLandMarks; ++i) {
      const TLandMark& L = FLandMarks[static_cast<std::size_t>(i)];
      if (FLMClassVisible[L.ClassFlag] && PositionInMap(L.Latitude, L.Longitude, view)) ++count;
    }
    if (count > FLMRandSampleLimit) p = static_cast<double>(FLMRandSampleLimit) / static_cast<double>(count);
  }
  // On a picture of several pixels per unit, symbols seen before are stamped.  A handler
  // (of a drawing event or of the canvas's notices) may free the control: the stamps stay
  // for the call that draws from them, and nothing of the control is touched after.
  const TAlive alive(this);
  if (!FSymbolStamps) FSymbolStamps = std::make_shared<detail::TSymbolStampCache>();
  const std::shared_ptr<detail::TSymbolStampCache> stamps = FSymbolStamps;
  stamps->BeginPaint();
  // (On a plain picture, or a device's, every symbol is drawn figure by figure.)
  const bool figures = !C->IsRaster() || C->Ratio() == 1.0;
  for (int32_t i = 0; i < FNumLandMarks; ++i) {
    // A handler may change the landmarks: the entry is copied before it is handed out.
    if (i >= FNumLandMarks) break;
    const TLandMark& L = FLandMarks[static_cast<std::size_t>(i)];
    if (!FLMClassVisible[L.ClassFlag]) continue;
    if (!BRandom(p)) continue;
    int32_t x, y;
    TPoint P;
    if (!CalcPixelCoords(L.Latitude, L.Longitude, x, y) || !MapToControl(x, y, P)) continue;
    bool handled = false;
    if (OnDrawLandmark) {
      const TLandMark copy = L;
      if (!RaiseEvent(this, OnDrawLandmark, this, handled, C, P, copy)) return false;
      if (i >= FNumLandMarks) break;
    }
    if (handled || !(P.X > 0 && P.X < W && P.Y > 0 && P.Y < H)) continue;
    const TSymbolProperties& S = FLandMarks[static_cast<std::size_t>(i)].SymbolProps;
    if (figures)
      DrawSymbol(C, P.X, P.Y, S.Kind, S.FGColor, S.BGColor, S.Size, S.Direction, S.Length, S.Transparent);
    else
      stamps->Draw(C, P.X, P.Y, {S.Kind, S.FGColor, S.BGColor, S.Size, S.Direction, S.Length, S.Transparent});
    if (alive.Gone()) return false;
    if (i >= FNumLandMarks) break;
    const TLandMark& M = FLandMarks[static_cast<std::size_t>(i)];
    if (!M.Caption.Text.empty()) {
      DrawLandMarkCaption(C, P, M.Caption);
      if (alive.Gone()) return false;
    }
  }
  if (!RaiseEvent(this, OnDataRendered, this, C)) return false;
  if (FHighLM >= 1 && FHighLM <= FNumLandMarks) {
    const TLandMark L = FLandMarks[static_cast<std::size_t>(FHighLM - 1)];
    int32_t x, y;
    TPoint P;
    if (FLMClassVisible[L.ClassFlag] && CalcPixelCoords(L.Latitude, L.Longitude, x, y) && MapToControl(x, y, P)) {
      bool handled = false;
      if (!RaiseEvent(this, OnDrawLandmark, this, handled, C, P, L)) return false;
      if (!handled && P.X > 0 && P.X < W && P.Y > 0 && P.Y < H) {
        const TSymbolProperties& S = L.SymbolProps;
        stamps->Draw(C, P.X, P.Y, {S.Kind, FHighLMColFG, FHighLMColBG, S.Size, S.Direction, S.Length, FHighLMTrans});
      }
    }
  }
  return true;
}

}  // namespace qyr
