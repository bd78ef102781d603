// The calibrated map control: composition of its picture (image, graticule and grid,
// calibration markers, landmarks with captions, highlight, frame) and the landmark symbols.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "geo/QYR_geomap.h"
#include "math/QYR_dorwin.h"
#include "math/QYR_math1.h"
#include "math/QYR_math2.h"

namespace qyr {

namespace {

constexpr double kPi = 3.14159265358979323846;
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

void DrawLandMarkSymbolOnCanvas(TCanvas* Canvas, int32_t x, int32_t y, TLandMarkElement Element, TColor FGColor,
                                TColor BGColor, int32_t Size, int32_t Direction, int32_t Length, bool Transparent) {
  if (!Canvas) return;
  TCanvasBatch batch(Canvas);
  TPen* pen = Canvas->Pen();
  TBrush* brush = Canvas->Brush();
  const int32_t S = Size;
  const double th = Direction * kPi / 180.0;
  const double d20 = 20.0 * kPi / 180.0;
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
      auto V = [&](double a) { return TPoint{RoundDeg(x + S * std::sin(a)), RoundDeg(y - S * std::cos(a))}; };
      const double t120 = 120.0 * kPi / 180.0;
      TPoint a = V(th), b = V(th + t120), c = V(th - t120);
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
      TPoint T{RoundDeg(x + Length * std::sin(th)), RoundDeg(y - Length * std::cos(th))};
      Line(Canvas, x, y, T.X, T.Y);
      TPoint hp{T.X - RoundDeg(S * std::sin(th + d20)), T.Y + RoundDeg(S * std::cos(th + d20))};
      TPoint hm{T.X - RoundDeg(S * std::sin(th - d20)), T.Y + RoundDeg(S * std::cos(th - d20))};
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
      TPoint Q{RoundDeg(x + Length * std::sin(th)), RoundDeg(y - Length * std::cos(th))};
      Line(Canvas, Q.X, Q.Y, x, y);
      TPoint hp{x + RoundDeg(S * std::sin(th + d20)), y - RoundDeg(S * std::cos(th + d20))};
      TPoint hm{x + RoundDeg(S * std::sin(th - d20)), y - RoundDeg(S * std::cos(th - d20))};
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

// ---------------------------------------------------------------- painting

void TGeoMap::Paint() {
  if (FSuppressPaint) return;
  ConstructInternalMapImg();
  const int32_t W = ClientWidth(), H = ClientHeight();
  TCanvas* C = Canvas();
  C->SetCopyMode(cmSrcCopy);
  C->CopyRect(TRect(0, 0, W, H), AuxBmp->Canvas(), TRect(0, 0, W, H));
}

void TGeoMap::ConstructInternalMapImg() {
  const int32_t W = Width(), H = Height();
  if (W <= 0 || H <= 0) return;
  // The picture grows with the control and is never made smaller.
  if (AuxBmp->Width() < W || AuxBmp->Height() < H)
    AuxBmp->SetSize(std::max(AuxBmp->Width(), W), std::max(AuxBmp->Height(), H));
  ComposeInto(AuxBmp->Canvas(), W, H, true);
}

bool TGeoMap::MapToControl(int32_t x, int32_t y, TPoint& P) const {
  const double fx = (static_cast<double>(x) - FTopLeft.X) * FMagnify;
  const double fy = (static_cast<double>(y) - FTopLeft.Y) * FMagnify;
  if (!Fits(fx) || !Fits(fy)) return false;
  P = TPoint{Round32(fx), Round32(fy)};
  return true;
}

void TGeoMap::ComposeInto(TCanvas* C, int32_t W, int32_t H, bool UseCache) {
  TCanvasBatch batch(C);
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
    RaiseEvent(OnBeforeRenderData, this, C);
    if (FShowGrat != TShowGrat::sgNone) DrawGraticule(C, W, H);
    DrawLandMarks(C, W, H);
  }
  C->Pen()->SetStyle(TPenStyle::psSolid);
  C->Pen()->SetMode(TPenMode::pmCopy);
  DrawFrame(C, FFrameStyle, 0, 0, W - 1, H - 1, FColWhiteLine, 0xC0C0C0, FColGrayLine, FColBlackLine, 0x000000);
}

// ---------------------------------------------------------------- stretching

namespace {

// For each destination index, the source indices and weights that make it: the nearest
// pixel, or (smooth) two pixels weighted linearly when enlarging and the average over
// the covered area when reducing.
struct TContribs {
  std::vector<int32_t> Start;  // n + 1 offsets into Index and Weight
  std::vector<int32_t> Index;
  std::vector<float> Weight;
};

TContribs Contributions(int32_t n, double s0, double s1, int32_t srcSize, bool smooth) {
  TContribs c;
  c.Start.reserve(static_cast<std::size_t>(n) + 1);
  const double k = (s1 - s0) / n;
  auto clampIx = [srcSize](int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, 0, srcSize - 1)); };
  for (int32_t i = 0; i < n; ++i) {
    c.Start.push_back(static_cast<int32_t>(c.Index.size()));
    if (!smooth) {
      c.Index.push_back(clampIx(static_cast<int64_t>(std::floor(s0 + (i + 0.5) * k))));
      c.Weight.push_back(1.0f);
    } else if (k <= 1.0) {
      const double f = s0 + (i + 0.5) * k - 0.5;
      const double x0 = std::floor(f);
      const float t = static_cast<float>(f - x0);
      c.Index.push_back(clampIx(static_cast<int64_t>(x0)));
      c.Weight.push_back(1.0f - t);
      c.Index.push_back(clampIx(static_cast<int64_t>(x0) + 1));
      c.Weight.push_back(t);
    } else {
      const double a = s0 + i * k, b = a + k;
      for (int64_t j = static_cast<int64_t>(std::floor(a)); j < b; ++j) {
        const double w = std::min(b, static_cast<double>(j + 1)) - std::max(a, static_cast<double>(j));
        if (w <= 0.0) continue;
        c.Index.push_back(clampIx(j));
        c.Weight.push_back(static_cast<float>(w / k));
      }
    }
  }
  c.Start.push_back(static_cast<int32_t>(c.Index.size()));
  return c;
}

int BytesOf(TPixelFormat f) {
  switch (f) {
    case TPixelFormat::pf15bit: return 2;
    case TPixelFormat::pf24bit: return 3;
    case TPixelFormat::pf32bit: return 4;
    default: return 0;
  }
}

// A colour of 24 bits (blue, green, red in that order) in 15 bits.
inline uint16_t Pack15(const uint8_t* p) {
  return static_cast<uint16_t>(((p[2] & 0xF8u) << 7) | ((p[1] & 0xF8u) << 2) | (p[0] >> 3));
}

// Weights of a stretch in fixed point: every destination index takes weights summing to
// kOne exactly (the last one takes the rounding remainder).
constexpr int32_t kOne = 256;

struct TFixedContribs {
  std::vector<int32_t> Start;
  std::vector<int32_t> Index;
  std::vector<int32_t> Weight;
  int32_t MaxTaps = 0;
};

TFixedContribs Fixed(const TContribs& c) {
  TFixedContribs f;
  f.Start = c.Start;
  f.Index = c.Index;
  f.Weight.resize(c.Weight.size());
  for (std::size_t i = 0; i + 1 < c.Start.size(); ++i) {
    const int32_t a = c.Start[i], b = c.Start[i + 1];
    f.MaxTaps = std::max(f.MaxTaps, b - a);
    int32_t sum = 0;
    for (int32_t j = a; j < b; ++j) {
      const int32_t w = static_cast<int32_t>(std::lround(c.Weight[static_cast<std::size_t>(j)] * kOne));
      f.Weight[static_cast<std::size_t>(j)] = w;
      sum += w;
    }
    if (b > a) f.Weight[static_cast<std::size_t>(b - 1)] += kOne - sum;
  }
  return f;
}

// Reads pixel x of a 15, 24 or 32-bit row into 8-bit blue, green and red.
inline void ReadPixel(const uint8_t* row, int32_t x, int bytes, int32_t& b, int32_t& g, int32_t& r) {
  if (bytes == 2) {
    const uint16_t v = reinterpret_cast<const uint16_t*>(row)[x];
    const int32_t r5 = (v >> 10) & 0x1F, g5 = (v >> 5) & 0x1F, b5 = v & 0x1F;
    r = (r5 << 3) | (r5 >> 2);
    g = (g5 << 3) | (g5 >> 2);
    b = (b5 << 3) | (b5 >> 2);
    return;
  }
  const uint8_t* p = row + static_cast<std::ptrdiff_t>(x) * bytes;
  b = p[0];
  g = p[1];
  r = p[2];
}

// One source row filtered horizontally: blue, green, red per destination column, each
// the weighted sum of the source pixels times kOne.
template <int Bytes>
void FilterRow(const uint8_t* row, const TFixedContribs& cx, int32_t n, int32_t* out) {
  const int32_t* start = cx.Start.data();
  const int32_t* index = cx.Index.data();
  const int32_t* weight = cx.Weight.data();
  for (int32_t x = 0; x < n; ++x) {
    int32_t b = 0, g = 0, r = 0;
    for (int32_t i = start[x]; i < start[x + 1]; ++i) {
      int32_t pb, pg, pr;
      ReadPixel(row, index[i], Bytes, pb, pg, pr);
      const int32_t w = weight[i];
      b += w * pb;
      g += w * pg;
      r += w * pr;
    }
    out[3 * x] = b;
    out[3 * x + 1] = g;
    out[3 * x + 2] = r;
  }
}

// Stretches the source rectangle (s0x, s0y)-(s1x, s1y) of Src onto the destination
// rectangle (dl, dt)-(dr, db) of the 15-bit bitmap Dst straight through the rows of both:
// the columns and rows of the source are mapped once per stretch, every source row is
// filtered horizontally once, and the destination rows are written directly.  False
// when a format has no row access.
bool DirectStretch(TBitmap* Dst, int32_t dl, int32_t dt, int32_t dr, int32_t db, const TBitmap* Src, double s0x,
                   double s0y, double s1x, double s1y, bool smooth) {
  const int sb = BytesOf(Src->PixelFormat());
  if (Dst->PixelFormat() != TPixelFormat::pf15bit || sb == 0) return false;
  dl = std::max(dl, 0);
  dt = std::max(dt, 0);
  dr = std::min(dr, Dst->Width());
  db = std::min(db, Dst->Height());
  if (dr <= dl || db <= dt) return true;
  const int32_t n = dr - dl, m = db - dt;
  // One source pixel on one picture pixel needs no averaging: the smooth result is the
  // nearest pixel.
  if (smooth && s1x - s0x == n && s1y - s0y == m && s0x == std::floor(s0x) && s0y == std::floor(s0y))
    smooth = false;
  const TContribs cx = Contributions(n, s0x, s1x, Src->Width(), smooth);
  const TContribs cy = Contributions(m, s0y, s1y, Src->Height(), smooth);
  // The rows of both pictures, fetched once (each fetch of a row checks the bitmap).
  std::vector<uint16_t*> outRows(static_cast<std::size_t>(m));
  for (int32_t y = 0; y < m; ++y) outRows[static_cast<std::size_t>(y)] = reinterpret_cast<uint16_t*>(Dst->ScanLine(dt + y)) + dl;
  const uint8_t* srcBase = Src->ScanLine(0);
  const std::ptrdiff_t srcStride = Src->Height() > 1 ? Src->ScanLine(1) - srcBase : 0;
  auto srcRow = [&](int32_t r) { return srcBase + srcStride * r; };
  if (!smooth) {
    const int32_t* ix = cx.Index.data();
    // Consecutive source columns (a 1:1 copy of the columns).
    const bool run = ix[n - 1] - ix[0] == n - 1;
    for (int32_t y = 0; y < m; ++y) {
      const uint8_t* row = srcRow(cy.Index[static_cast<std::size_t>(cy.Start[static_cast<std::size_t>(y)])]);
      uint16_t* out = outRows[static_cast<std::size_t>(y)];
      if (sb == 2 && run) {
        std::memcpy(out, row + static_cast<std::ptrdiff_t>(ix[0]) * 2, static_cast<std::size_t>(n) * 2);
      } else if (sb == 3 && run) {
        const uint8_t* p = row + static_cast<std::ptrdiff_t>(ix[0]) * 3;
        for (int32_t x = 0; x < n; ++x) out[x] = Pack15(p + 3 * x);
      } else if (sb == 3) {
        for (int32_t x = 0; x < n; ++x) out[x] = Pack15(row + static_cast<std::ptrdiff_t>(ix[x]) * 3);
      } else if (sb == 4) {
        for (int32_t x = 0; x < n; ++x) out[x] = Pack15(row + static_cast<std::ptrdiff_t>(ix[x]) * 4);
      } else {
        const auto* r16 = reinterpret_cast<const uint16_t*>(row);
        for (int32_t x = 0; x < n; ++x) out[x] = r16[ix[x]] & 0x7FFF;
      }
    }
    return true;
  }
  const TFixedContribs fx = Fixed(cx), fy = Fixed(cy);
  // The horizontally filtered source rows, in a ring of as many slots as a destination
  // row needs (rows are visited in order, so each is filtered once).
  const int32_t slots = std::max(fy.MaxTaps, 1) + 1;
  std::vector<int32_t> ring(static_cast<std::size_t>(slots) * n * 3);
  std::vector<int32_t> tag(static_cast<std::size_t>(slots), -1);
  auto filtered = [&](int32_t r) -> const int32_t* {
    const std::size_t s = static_cast<std::size_t>(r % slots);
    int32_t* buf = ring.data() + s * static_cast<std::size_t>(n) * 3;
    if (tag[s] != r) {
      const uint8_t* row = srcRow(r);
      switch (sb) {
        case 2: FilterRow<2>(row, fx, n, buf); break;
        case 3: FilterRow<3>(row, fx, n, buf); break;
        default: FilterRow<4>(row, fx, n, buf); break;
      }
      tag[s] = r;
    }
    return buf;
  };
  std::vector<int32_t> acc(static_cast<std::size_t>(n) * 3);
  constexpr int32_t kHalf = kOne * kOne / 2;
  for (int32_t y = 0; y < m; ++y) {
    const int32_t j0 = fy.Start[static_cast<std::size_t>(y)], j1 = fy.Start[static_cast<std::size_t>(y + 1)];
    std::fill(acc.begin(), acc.end(), kHalf);
    for (int32_t j = j0; j < j1; ++j) {
      const int32_t* h = filtered(fy.Index[static_cast<std::size_t>(j)]);
      const int32_t w = fy.Weight[static_cast<std::size_t>(j)];
      int32_t* a = acc.data();
      for (int32_t k = 0; k < 3 * n; ++k) a[k] += w * h[k];
    }
    uint16_t* out = outRows[static_cast<std::size_t>(y)];
    const int32_t* a = acc.data();
    for (int32_t x = 0; x < n; ++x) {
      auto ch = [](int32_t v) { return static_cast<uint32_t>(std::clamp(v >> 16, 0, 255)); };
      const uint32_t b = ch(a[3 * x]), g = ch(a[3 * x + 1]), r = ch(a[3 * x + 2]);
      out[x] = static_cast<uint16_t>(((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));
    }
  }
  return true;
}

}  // namespace

// Copies the part of Src between (L, T) and (R, B) (in Src's pixels, possibly beyond its
// edges) stretched onto (0, 0, W, H) of Dst; the parts beyond the source keep what is
// there, or, with Fill, are filled with the canvas's brush (the picture is then written
// once: the brush never covers what the image covers).
static void StretchPart(TBitmap* Dst, TCanvas* C, TBitmap* Src, double L, double T, double R, double B, int32_t W,
                        int32_t H, bool Smooth, bool Fill) {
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
  // The rows of both pictures directly when they allow it; the canvas otherwise.
  if (Dst && Dst->PixelFormat() == TPixelFormat::pf15bit && BytesOf(Src->PixelFormat()) != 0) {
    if (Fill) {
      if (dt > 0) C->FillRect(TRect(0, 0, W, dt));
      if (db < H) C->FillRect(TRect(0, db, W, H));
      if (dl > 0) C->FillRect(TRect(0, dt, dl, db));
      if (dr < W) C->FillRect(TRect(dr, dt, W, db));
    }
    DirectStretch(Dst, dl, dt, dr, db, Src, cl, ct, cr, cb, Smooth);
    return;
  }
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
  if (!UseCache || FCacheMag != FMagnify) {
    StretchPart(dst, C, GrafBmp.get(), FTopLeft.X, FTopLeft.Y, std::nearbyint(W / FMagnify + FTopLeft.X),
                std::nearbyint(H / FMagnify + FTopLeft.Y), W, H, FAntiAlias, true);
  } else {
    const double x0 = std::nearbyint(FMagnify * FTopLeft.X), y0 = std::nearbyint(FMagnify * FTopLeft.Y);
    StretchPart(dst, C, FImgCache.get(), x0, y0, x0 + W, y0 + H, W, H, false, true);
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
  f->SetOrientation(T.Direction * 10);
  f->SetQuality(T.Direction != 0 ? TFontQuality::fqAntialiased : TFontQuality::fqDefault);
  const int32_t hw = C->TextWidth(T.Text) / 2, hh = C->TextHeight(T.Text) / 2;
  const double th = T.Direction * kPi / 180.0;
  const int a = T.HAlignment == TAlignment::taCenter ? 1 : T.HAlignment == TAlignment::taRightJustify ? 2 : 0;
  const int b = T.VAlignment == TVerticalAlignment::vaCenter ? 1 : T.VAlignment == TVerticalAlignment::vaBottom ? 2 : 0;
  const double ox = -a * hw * std::cos(th) - b * hh * std::sin(th);
  const double oy = a * hw * std::sin(th) - b * hh * std::cos(th);
  C->TextOut(Held(P.X + static_cast<double>(T.dx) + std::nearbyint(ox)),
             Held(P.Y + static_cast<double>(T.dy) + std::nearbyint(oy)), T.Text);
}

void TGeoMap::DrawLandMarks(TCanvas* C, int32_t W, int32_t H) {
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
      RaiseEvent(OnDrawLandmark, this, handled, C, P, copy);
      if (i >= FNumLandMarks) break;
    }
    if (handled || !(P.X > 0 && P.X < W && P.Y > 0 && P.Y < H)) continue;
    const TLandMark& M = FLandMarks[static_cast<std::size_t>(i)];
    const TSymbolProperties& S = M.SymbolProps;
    DrawLandMarkSymbolOnCanvas(C, P.X, P.Y, S.Kind, S.FGColor, S.BGColor, S.Size, S.Direction, S.Length, S.Transparent);
    if (!M.Caption.Text.empty()) DrawLandMarkCaption(C, P, M.Caption);
  }
  RaiseEvent(OnDataRendered, this, C);
  if (FHighLM >= 1 && FHighLM <= FNumLandMarks) {
    const TLandMark L = FLandMarks[static_cast<std::size_t>(FHighLM - 1)];
    int32_t x, y;
    TPoint P;
    if (FLMClassVisible[L.ClassFlag] && CalcPixelCoords(L.Latitude, L.Longitude, x, y) && MapToControl(x, y, P)) {
      bool handled = false;
      RaiseEvent(OnDrawLandmark, this, handled, C, P, L);
      if (!handled && P.X > 0 && P.X < W && P.Y > 0 && P.Y < H) {
        const TSymbolProperties& S = L.SymbolProps;
        DrawLandMarkSymbolOnCanvas(C, P.X, P.Y, S.Kind, FHighLMColFG, FHighLMColBG, S.Size, S.Direction, S.Length,
                                   FHighLMTrans);
      }
    }
  }
}

}  // namespace qyr
