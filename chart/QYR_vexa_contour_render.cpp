// The contour plot's renderer: colour surface, one colour per pivot, iso dots, masked
// pivots, text labels and the frame.  Surface, dots and masks go straight into the
// pixel rows of the 32-bit chart bitmap, clipped to the chart area inside the bitmap.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "chart/QYR_vexa.h"
#include "chart/QYR_vexa_contour.h"
#include "chart/internal/QYR_vexa_contour_kernels.h"
#include "chart/internal/QYR_vexa_item_renderer.h"
#include "chart/internal/QYR_vexa_labels.h"
#include "chart/internal/QYR_vexa_spans.h"
#include "internal/QYR_liveguards.h"
#include "internal/QYR_pixelcolor.h"
#include "platform/Controls.h"

namespace qyr {

namespace {


// The largest number of iso levels considered (level numbers stay exact doubles).
constexpr double kMaxLevels = 9007199254740992.0;  // 2^53

// Copies a block of 32-bit pixels between two bitmaps, clipped to both.
void CopyPixels(TBitmap* Src, int32_t SX, int32_t SY, TBitmap* Dst, int32_t DX, int32_t DY, int32_t W, int32_t H) {
  if (SX < 0) { DX -= SX; W += SX; SX = 0; }
  if (SY < 0) { DY -= SY; H += SY; SY = 0; }
  if (DX < 0) { SX -= DX; W += DX; DX = 0; }
  if (DY < 0) { SY -= DY; H += DY; DY = 0; }
  W = std::min({W, Src->Width() - SX, Dst->Width() - DX});
  H = std::min({H, Src->Height() - SY, Dst->Height() - DY});
  if (W <= 0 || H <= 0) return;
  for (int32_t r = 0; r < H; ++r)
    std::memcpy(Dst->ScanLine(DY + r) + 4 * static_cast<size_t>(DX), Src->ScanLine(SY + r) + 4 * static_cast<size_t>(SX),
                4 * static_cast<size_t>(W));
}


// For every pixel along one axis of the chart area (ClipLo..ClipHi), the first and last of
// the ranges Lo[k]..Hi[k] (either way round, k = 1..n) that hold it, 0 for none.  Ranges
// whose ends rise (or fall) with k hold each pixel in one run of k.
void CoverRanges(const std::vector<int64_t>& Lo, const std::vector<int64_t>& Hi, int32_t n, int64_t ClipLo,
                 int64_t ClipHi, std::vector<int32_t>& First, std::vector<int32_t>& Last) {
  const size_t len = static_cast<size_t>(ClipHi - ClipLo + 1);
  First.assign(len, 0);
  Last.assign(len, 0);
  for (int32_t k = 1; k <= n; ++k) {
    const int64_t a = std::max(std::min(Lo[static_cast<size_t>(k)], Hi[static_cast<size_t>(k)]), ClipLo);
    const int64_t b = std::min(std::max(Lo[static_cast<size_t>(k)], Hi[static_cast<size_t>(k)]), ClipHi);
    for (int64_t v = a; v <= b; ++v) {
      const size_t at = static_cast<size_t>(v - ClipLo);
      if (First[at] == 0 || k < First[at]) First[at] = k;
      if (k > Last[at]) Last[at] = k;
    }
  }
}

// Writes the pixel rows Y0..Y1 - 1 (counted from the area's top) as painting the rectangle
// of every pivot (i, j) in turn, i after i and j after j, first in one layer (Under), then
// in another (Over), would leave them: per pixel the last pivot that covers it and that
// Over (i, j, pixel) draws, else the last that Under draws.  Each pixel is written once.
// HasOver false: Over draws nothing (no pivot is masked) and Under draws every pivot.
template <bool HasOver, class TOver, class TUnder>
void PaintCovered(uint8_t* Base, int64_t Stride, int64_t L, int64_t Top, const std::vector<int32_t>& XFirst,
                  const std::vector<int32_t>& XLast, const std::vector<int32_t>& YFirst, const std::vector<int32_t>& YLast,
                  size_t Y0, size_t Y1, TOver Over, TUnder Under) {
  const size_t w = XFirst.size();
  if constexpr (!HasOver) {
    // Without masks the last pivot that covers a pixel gives its colour.  The rows go in
    // bands of a few: along a band each pixel column reads neighbouring pivots of one
    // pivot column, which then stay at hand for the whole band.
    constexpr size_t kBand = 8;
    for (size_t b0 = Y0; b0 < Y1; b0 += kBand) {
      uint32_t* rowOf[kBand];
      int32_t jOf[kBand];
      size_t nb = 0;
      for (size_t yy = b0; yy < std::min(Y1, b0 + kBand); ++yy) {
        if (YFirst[yy] == 0) continue;
        rowOf[nb] = reinterpret_cast<uint32_t*>(Base + (Top + static_cast<int64_t>(yy)) * Stride) + L;
        jOf[nb] = YLast[yy];
        ++nb;
      }
      for (size_t x = 0; x < w; ++x) {
        if (XFirst[x] == 0) continue;
        const int32_t ib = XLast[x];
        for (size_t r = 0; r < nb; ++r) {
          uint32_t px;
          (void)Under(ib, jOf[r], px);
          rowOf[r][x] = px;
        }
      }
    }
    (void)Over;
    return;
  }
  for (size_t yy = Y0; yy < Y1; ++yy) {
    const int32_t ja = YFirst[yy], jb = YLast[yy];
    if (ja == 0) continue;
    uint32_t* row = reinterpret_cast<uint32_t*>(Base + (Top + static_cast<int64_t>(yy)) * Stride) + L;
    for (size_t x = 0; x < w; ++x) {
      const int32_t ia = XFirst[x];
      if (ia == 0) continue;
      uint32_t px;
      // Most often the last pivot that covers the pixel decides at once.
      const int32_t ib = XLast[x];
      if (Over(ib, jb, px)) {
        row[x] = px;
        continue;
      }
      for (int32_t i = ib; i >= ia; --i)
        for (int32_t j = jb; j >= ja; --j)
          if (Over(i, j, px)) {
            row[x] = px;
            goto written;
          }
      for (int32_t i = ib; i >= ia; --i)
        for (int32_t j = jb; j >= ja; --j)
          if (Under(i, j, px)) {
            row[x] = px;
            goto written;
          }
    written:;
    }
  }
}

// Paints the rows 0..H - 1 in bands of a few (Paint(y0, y1)) and calls Stage(i) for
// i = 1..N as soon as the first H * i / N rows are done (all of them when H is 0).  A
// Stage that answers false ends the work (and RowsInStages answers false).
template <class TPaint, class TStage>
bool RowsInStages(size_t H, int32_t N, TPaint Paint, TStage Stage) {
  constexpr size_t kBand = 8;
  int32_t i = 1;
  auto upTo = [&](size_t Done) {
    for (; i <= N && H * static_cast<size_t>(i) / static_cast<size_t>(N) <= Done; ++i)
      if (!Stage(i)) return false;
    return true;
  };
  if (!upTo(0)) return false;
  for (size_t y0 = 0; y0 < H; y0 += kBand) {
    const size_t y1 = std::min(H, y0 + kBand);
    Paint(y0, y1);
    if (!upTo(y1)) return false;
  }
  return true;
}
}  // namespace

// ================================================================ pixel target

void TContourPlot::TPixelTarget::Fill(int64_t c0, int64_t r0, int64_t c1, int64_t r1, uint32_t Pixel) const {
  if (c0 > c1) std::swap(c0, c1);
  if (r0 > r1) std::swap(r0, r1);
  c0 = std::max(c0, L);
  c1 = std::min(c1, R);
  r0 = std::max(r0, T);
  r1 = std::min(r1, B);
  if (c0 > c1 || r0 > r1) return;
  for (int64_t r = r0; r <= r1; ++r) {
    uint32_t* row = reinterpret_cast<uint32_t*>(Base + r * Stride);
    std::fill(row + c0, row + c1 + 1, Pixel);
  }
}

void TContourPlot::TPixelTarget::Put(int64_t c, int64_t r, uint32_t Pixel) const {
  if (c < L || c > R || r < T || r > B) return;
  reinterpret_cast<uint32_t*>(Base + r * Stride)[c] = Pixel;
}

TContourPlot::TPixelTarget TContourPlot::PixelTarget(TBitmap* Bitmap, int32_t X, int32_t Y) const {
  TPixelTarget t;
  const int32_t bw = Bitmap->Width(), bh = Bitmap->Height();
  if (bw < 1 || bh < 1) return t;
  // The chart area inside the bitmap: its column 0 lies at X, its row 0 at Y.
  t.L = std::max<int64_t>(0, X);
  t.T = std::max<int64_t>(0, Y);
  t.R = std::min<int64_t>(bw - 1, int64_t{X} + std::max(0, ChartWidth()));
  t.B = std::min<int64_t>(bh - 1, int64_t{Y} + std::max(0, ChartHeight()));
  if (t.L > t.R || t.T > t.B) {
    t.R = t.L - 1;
    return t;
  }
  t.Base = Bitmap->ScanLine(0);
  t.Stride = bh > 1 ? Bitmap->ScanLine(1) - t.Base : 0;
  return t;
}

// ================================================================ colours

namespace {

// The palette element of a value: 1 at or below Low (and for NaN), else round(q) of
// q = (z * Scale - Low) / Span * n, at most n (see TValueColours).
// Base + Step (V - A) / (B - A): where V lies on a pivot step from Base whose ends hold A
// and B, also where the product, the difference or the step (Half its half) is no double.
double PlaceOnStep(double Base, double Step, double Half, double V, double A, double B) {
  const double p = Step * (V - A) / (B - A);
  return std::isfinite(p) ? Base + p : detail::StepPoint(Base, detail::SpanFraction(V, A, B), Step, Half);
}

inline int32_t ValueElement(double z, const detail::TValueColours& C) {
  const int32_t n = C.N;
  z *= C.Scale;
  if (std::isnan(z) || z <= C.Low || n < 1) return 1;
  const double q = (z - C.Low) / C.Span * n;
  if (!(q < n)) return n;
  // q lies in (0, n): adding and taking away 2^52 rounds it to the nearest integer, ties
  // to even, as nearbyint does in the default rounding mode, without a library call.
  return std::max(1, static_cast<int32_t>((q + 4503599627370496.0) - 4503599627370496.0));
}

}  // namespace

int32_t TContourPlot::ValueColorIndex(double z) const {
  return ValueElement(z, detail::ValueColoursOf(FIsoLow, FIsoHigh, FColorArray->Size(), nullptr));
}

int32_t TContourPlot::LevelColorIndex(double Q) const {
  const int32_t n = FColorArray->Size();
  // Iso ranges whose span (or a level's distance times n) is no double take the level's
  // place in halves.
  const double span = FIsoHigh - FIsoLow, d = (Q - FIsoLow) * n;
  const double v = std::isfinite(span) && std::isfinite(d) ? d / span : detail::SpanFraction(Q, FIsoLow, FIsoHigh) * n;
  if (n < 1 || !(v >= 0.5)) return 1;
  if (!(v < n)) return n;
  return std::clamp(Round32(v), 1, n);
}

// Pivot I of NumPivotsX from the X range's low end to its high end, J likewise.
double TContourPlot::PivotX(int32_t I) const {
  const TScaleProps* x = GetScalePropsX(1);
  return detail::SpanPoint(x->RangeLow(), x->RangeHigh(), I - 1, FNumPivotsX - 1);
}

double TContourPlot::PivotY(int32_t J) const {
  const TScaleProps* y = GetScalePropsY(1);
  return detail::SpanPoint(y->RangeLow(), y->RangeHigh(), J - 1, FNumPivotsY - 1);
}

// ================================================================ the renderer

void TContourPlot::RenderItems(TBitmap* Bitmap, int32_t OffsetX, int32_t OffsetY, bool, bool) {
  if (!Bitmap || FZ.empty()) return;
  if (Bitmap->PixelFormat() != TPixelFormat::pf32bit) Bitmap->SetPixelFormat(TPixelFormat::pf32bit);
  const int32_t sw = ChartWidth() + 1, sh = ChartHeight() + 1;
  if (NeedsRecalculation()) FRecalculate = true;
  // OnEstimateZVal, OnProgress and OnDataRendered may free the plot, and with it the bitmap
  // it draws into: then nothing of either is touched any more.
  if (FRecalculate) {
    if (!EstimateGrid() || !RenderSurface(Bitmap, OffsetX, OffsetY)) return;
    RenderTextLabels(Bitmap->Canvas(), OffsetX, OffsetY);
    // Kept apart, so that what OnDataRendered draws does not stay for the next paint.
    FSurfaceBmp->SetSize(std::max(0, sw), std::max(0, sh));
    CopyPixels(Bitmap, OffsetX, OffsetY, FSurfaceBmp.get(), 0, 0, sw, sh);
    FLastKey = CurrentKey();
    FHasSurface = true;
    FRecalculate = false;
  } else {
    CopyPixels(FSurfaceBmp.get(), 0, 0, Bitmap, OffsetX, OffsetY, sw, sh);
  }
  TCanvas* C = Bitmap->Canvas();
  const detail::TLiveBatch batch(C);
  if (!RaiseEvent(this, OnDataRendered, this, C, FMarginTop - OffsetY, FMarginLeft - OffsetX)) return;
  const int32_t w = Width() - FMarginLeft - FMarginRight - FShadowWidth;
  const int32_t h = Height() - FMarginTop - FMarginBottom - FShadowWidth;
  C->Pen()->SetColor(FChartFrameColor);
  C->Pen()->SetStyle(TPenStyle::psSolid);
  C->Pen()->SetMode(TPenMode::pmCopy);
  C->Pen()->SetWidth(1);
  C->Polyline({TPoint(OffsetX, OffsetY), TPoint(OffsetX + w, OffsetY), TPoint(OffsetX + w, OffsetY + h),
               TPoint(OffsetX, OffsetY + h), TPoint(OffsetX, OffsetY)});
}

void TContourPlot::PalettePixels(std::vector<uint32_t>& Out) const {
  const int32_t n = std::max(FColorArray->Size(), 1);
  Out.resize(static_cast<size_t>(n) + 1);
  for (int32_t k = 0; k <= n; ++k) Out[static_cast<size_t>(k)] = PixelOfColor(FColorArray->GetColorElem(k));
}

bool TContourPlot::RenderSurface(TBitmap* Bitmap, int32_t X, int32_t Y) {
  if (!Bitmap) return true;
  detail::ContourCleanVectorState();
  if (Bitmap->PixelFormat() != TPixelFormat::pf32bit) Bitmap->SetPixelFormat(TPixelFormat::pf32bit);
  const int32_t nx = FNumPivotsX, ny = FNumPivotsY;
  const double xlo = GetScalePropsX(1)->RangeLow(), xhi = GetScalePropsX(1)->RangeHigh();
  const double ylo = GetScalePropsY(1)->RangeLow(), yhi = GetScalePropsY(1)->RangeHigh();
  FDx = detail::SpanStep(xlo, xhi, nx - 1);
  FDy = detail::SpanStep(ylo, yhi, ny - 1);
  FHalfDx = detail::HalfSpan(xlo, xhi) / (nx - 1);
  FHalfDy = detail::HalfSpan(ylo, yhi) / (ny - 1);
  FOffsetX = X;
  FOffsetY = Y;
  // Pixel column of every pivot column, pixel row of every pivot row, value colour of
  // every pivot: each mapped once.
  FPivCol.assign(static_cast<size_t>(nx) + 2, 0);
  FPivRow.assign(static_cast<size_t>(ny) + 2, 0);
  for (int32_t i = 1; i <= nx; ++i) {
    int32_t px, py;
    TCustomVexa::WorldToPixel(1, PivotX(i), ylo, px, py);
    FPivCol[static_cast<size_t>(i)] = int64_t{px} - FMarginLeft + X;
  }
  for (int32_t j = 1; j <= ny; ++j) {
    int32_t px, py;
    TCustomVexa::WorldToPixel(1, xlo, PivotY(j), px, py);
    FPivRow[static_cast<size_t>(j)] = int64_t{py} - FMarginTop + Y;
  }
  PalettePixels(FPalPixel);
  FMaskPixel.resize(256);
  for (int32_t k = 0; k < 256; ++k) FMaskPixel[static_cast<size_t>(k)] = PixelOfColor(FMaskColors->GetColorElem(k));
  // The estimation took the value colour of every pivot; they are taken again only when
  // the grid, the palette or the iso range changed since.
  if (!FPixFresh || FPixLow != FIsoLow || FPixHigh != FIsoHigh || FPixPal != FPalPixel ||
      FPivPixel.size() != FZ.size()) {
    FPivPixel.resize(FZ.size());
    const detail::TValueColours colours =
        detail::ValueColoursOf(FIsoLow, FIsoHigh, FColorArray->Size(), FPalPixel.data());
    detail::ContourValuePixels(FZ.data(), FZ.size(), colours, FPivPixel.data());
    FPixPal = FPalPixel;
    FPixLow = FIsoLow;
    FPixHigh = FIsoHigh;
    FPixFresh = true;
  }
  // Without masked pivots every cell is drawn, and each pixel can be written once: by the
  // cell that the full fill of every cell in turn would leave on top.
  const bool anyMask = std::any_of(FM.begin(), FM.end(), [](uint8_t m) { return m != 0; });

  const TPixelTarget T = PixelTarget(Bitmap, X, Y);
  const bool writable = T.Base != nullptr;
  const int32_t e = FPlotMode == TContourPlotMode::cpmColorSurfNoIp ? 0 : 1;
  if (FPlotMode == TContourPlotMode::cpmColorSurfNoIp || anyMask) MapHalfCells();
  if (FPlotMode == TContourPlotMode::cpmColorSurfNoIp) {
    // Each pivot's rectangle, the masked ones on top, every pixel written once.
    if (writable) {
      CoverRanges(FHalfLo, FHalfHi, nx, T.L, T.R, FCoverX[0], FCoverX[1]);
      CoverRanges(FHalfTop, FHalfBot, ny, T.T, T.B, FCoverY[0], FCoverY[1]);
    }
    const uint8_t* masks = FM.data();
    const uint32_t* pix = FPivPixel.data();
    const uint32_t* maskPix = FMaskPixel.data();
    const size_t step = static_cast<size_t>(ny);
    const size_t h = writable ? static_cast<size_t>(T.B - T.T + 1) : 0;
    auto surface = [pix, step](int32_t pi, int32_t pj, uint32_t& px) {
      px = pix[static_cast<size_t>(pi - 1) * step + static_cast<size_t>(pj - 1)];
      return true;
    };
    // The masks lie above the whole surface.  A pivot whose cell has four masked corners
    // is not drawn, but its own mask covers its whole rectangle then: the surface under
    // the masks needs no such test.
    auto masked = [masks, maskPix, step](int32_t pi, int32_t pj, uint32_t& px) {
      const uint8_t m = masks[static_cast<size_t>(pi - 1) * step + static_cast<size_t>(pj - 1)];
      px = maskPix[m];
      return m != 0;
    };
    const bool alive = RowsInStages(
        h, nx,
        [&](size_t y0, size_t y1) {
          if (anyMask)
            PaintCovered<true>(T.Base, T.Stride, T.L, T.T, FCoverX[0], FCoverX[1], FCoverY[0], FCoverY[1], y0, y1, masked,
                               surface);
          else
            PaintCovered<false>(T.Base, T.Stride, T.L, T.T, FCoverX[0], FCoverX[1], FCoverY[0], FCoverY[1], y0, y1,
                                [](int32_t, int32_t, uint32_t&) { return false; }, surface);
        },
        [&](int32_t i) { return Progress(Round32(i * 50.0 / nx) + 30); });
    if (!alive) return false;
    for (int32_t i = 1; i <= nx; ++i)
      if (!Progress(Round32(i * 20.0 / nx) + 80)) return false;
    return true;
  }
  if (FPlotMode == TContourPlotMode::cpmColorSurface && !anyMask) {
    if (writable) {
      if (!RenderOwnCells(T)) return false;
    } else {
      for (int32_t i = 1; i <= nx - 1; ++i)
        if (!Progress(Round32(i * 50.0 / nx) + 30)) return false;
    }
    return DrawMasks(T);
  }
  CountIsoLevels();
  for (int32_t i = 1; i <= nx - e; ++i) {
    if (!Progress(Round32(i * 50.0 / nx) + 30)) return false;
    if (!writable) continue;
    for (int32_t j = 1; j <= ny - e; ++j) {
      if (anyMask) {
        // Positions outside the grid read 0.
        if (i < nx && j < ny && FM[Pivot(i, j)] != 0 && FM[Pivot(i + 1, j)] != 0 && FM[Pivot(i, j + 1)] != 0 &&
            FM[Pivot(i + 1, j + 1)] != 0)
          continue;
      }
      switch (FPlotMode) {
        case TContourPlotMode::cpmColorSurface: FillCell(T, i, j, !anyMask); break;
        case TContourPlotMode::cpmDots:
        case TContourPlotMode::cpmMonoDots: DrawIsoDots(T, i, j); break;
        case TContourPlotMode::cpmColorSurfNoIp: break;  // painted above
      }
    }
  }
  return DrawMasks(T);
}

bool TContourPlot::RenderOwnCells(const TPixelTarget& T) {
  // Every cell is drawn: each pixel is written once, by the cell whose fill would stay on
  // top when every cell were filled in full in turn (cells of a later column, then of a
  // later row, cover the shared edge).  The own pixels of a cell, per column and per row:
  const int32_t nx = FNumPivotsX, ny = FNumPivotsY;
  struct TSpan {
    int64_t Lo, Hi;  // own pixels, clipped (Lo > Hi: none)
    bool Small;      // the cell is at most one pixel wide along this axis
  };
  auto spans = [](const std::vector<int64_t>& Piv, int32_t n, int64_t ClipLo, int64_t ClipHi) {
    std::vector<TSpan> v(static_cast<size_t>(n) + 1);
    for (int32_t k = 1; k < n; ++k) {
      const int64_t a = Piv[static_cast<size_t>(k)], b = Piv[static_cast<size_t>(k) + 1];
      int64_t lo = std::min(a, b), hi = std::max(a, b);
      if (k + 1 < n) {
        if (a == b) {
          lo = 1;
          hi = 0;
        } else if (b > a) {
          --hi;
        } else {
          ++lo;
        }
      }
      v[static_cast<size_t>(k)] = {std::max(lo, ClipLo), std::min(hi, ClipHi), std::llabs(b - a) <= 1};
    }
    return v;
  };
  const std::vector<TSpan> cols = spans(FPivCol, nx, T.L, T.R), rows = spans(FPivRow, ny, T.T, T.B);
  // The owning cell of every pixel column and row (own spans do not overlap), so that the
  // bitmap is written row after row: per column the offset of its cell's pivot column in
  // the pivot pixels (or none) and whether the cell is at most one pixel wide.
  constexpr size_t kNone = ~size_t{0};
  const size_t w = static_cast<size_t>(T.R - T.L + 1), h = static_cast<size_t>(T.B - T.T + 1);
  FColOff.assign(w, kNone);
  FColSmall.assign(w, 0);
  FRowCell.assign(h, 0);
  for (int32_t i = 1; i <= nx - 1; ++i) {
    const TSpan& c = cols[static_cast<size_t>(i)];
    for (int64_t x = c.Lo; x <= c.Hi; ++x) {
      FColOff[static_cast<size_t>(x - T.L)] = Pivot(i, 1);
      FColSmall[static_cast<size_t>(x - T.L)] = c.Small ? 1 : 0;
    }
  }
  for (int32_t j = 1; j <= ny - 1; ++j) {
    const TSpan& r = rows[static_cast<size_t>(j)];
    for (int64_t y = r.Lo; y <= r.Hi; ++y) FRowCell[static_cast<size_t>(y - T.T)] = j;
  }
  const uint32_t* pix = FPivPixel.data();
  const size_t* colOff = FColOff.data();
  const uint8_t* colSmall = FColSmall.data();
  const size_t step = static_cast<size_t>(ny);  // from a pivot to the one of the next column
  // A cell at most one pixel wide and high, or of one colour, gets its first pivot's
  // colour in all its own pixels; the others are filled cell by cell further down.  The
  // rows go in bands of a few: along a band each pixel column reads a few neighbouring
  // pivots of one pivot column, which then stay at hand for the whole band.
  constexpr size_t kBand = 8;
  auto paintBand = [&](size_t y0, size_t y1) {
    uint32_t* rowOf[kBand];
    const uint32_t* baseOf[kBand];
    bool smallOf[kBand];
    size_t nb = 0;
    for (size_t yy = y0; yy < y1; ++yy) {
      const int32_t j = FRowCell[yy];
      if (j == 0) continue;
      rowOf[nb] = reinterpret_cast<uint32_t*>(T.Base + (T.T + static_cast<int64_t>(yy)) * T.Stride) + T.L;
      baseOf[nb] = pix + (j - 1);
      smallOf[nb] = rows[static_cast<size_t>(j)].Small;
      ++nb;
    }
    for (size_t x = 0; x < w; ++x) {
      const size_t k = colOff[x];
      if (k == kNone) continue;
      const bool cSmall = colSmall[x] != 0;
      for (size_t r = 0; r < nb; ++r) {
        const uint32_t* q = baseOf[r] + k;
        const uint32_t p00 = q[0];
        if ((smallOf[r] && cSmall) || (p00 == q[1] && p00 == q[step] && p00 == q[step + 1])) rowOf[r][x] = p00;
      }
    }
  };
  // The progress of as many stages as there are cell columns, stage i done with the
  // first h * i / (nx - 1) rows.
  int32_t stage = 1;
  auto progressUpTo = [&](size_t Done) {
    for (; stage <= nx - 1 && h * static_cast<size_t>(stage) / static_cast<size_t>(nx - 1) <= Done; ++stage)
      if (!Progress(Round32(stage * 50.0 / nx) + 30)) return false;
    return true;
  };
  if (!progressUpTo(0)) return false;
  for (size_t y0 = 0; y0 < h; y0 += kBand) {
    const size_t y1 = std::min(h, y0 + kBand);
    paintBand(y0, y1);
    if (!progressUpTo(y1)) return false;
  }
  // Cells wider or higher than one pixel with corners of more than one colour.
  FBigRows.clear();
  for (int32_t j = 1; j <= ny - 1; ++j) {
    const TSpan& r = rows[static_cast<size_t>(j)];
    if (r.Lo <= r.Hi && !r.Small) FBigRows.push_back(j);
  }
  for (int32_t i = 1; i <= nx - 1; ++i) {
    const TSpan& c = cols[static_cast<size_t>(i)];
    if (c.Lo > c.Hi) continue;
    const uint32_t* col = pix + Pivot(i, 1);
    const uint32_t* next = pix + Pivot(i + 1, 1);
    auto fill = [&](int32_t j) {
      const uint32_t p00 = col[j - 1];
      if (!(p00 == col[j] && p00 == next[j - 1] && p00 == next[j])) FillCell(T, i, j, true);
    };
    if (c.Small) {
      for (int32_t j : FBigRows) fill(j);
    } else {
      for (int32_t j = 1; j <= ny - 1; ++j) {
        const TSpan& r = rows[static_cast<size_t>(j)];
        if (r.Lo <= r.Hi) fill(j);
      }
    }
  }
  return true;
}

void TContourPlot::FillCell(const TPixelTarget& Target, int32_t i, int32_t j, bool OwnOnly) {
  const uint32_t p00 = FPivPixel[Pivot(i, j)], p10 = FPivPixel[Pivot(i + 1, j)];
  const uint32_t p01 = FPivPixel[Pivot(i, j + 1)], p11 = FPivPixel[Pivot(i + 1, j + 1)];
  const int64_t c0 = FPivCol[static_cast<size_t>(i)], c1 = FPivCol[static_cast<size_t>(i) + 1];
  const int64_t r0 = FPivRow[static_cast<size_t>(j)], r1 = FPivRow[static_cast<size_t>(j) + 1];
  TPixelTarget T = Target;
  if (OwnOnly) {
    // The cell's own pixels: the column of pivot i + 1 and the row of pivot j + 1 belong to
    // the cells after it, unless it is the last cell of its row or column.
    const bool lastI = i + 1 == FNumPivotsX, lastJ = j + 1 == FNumPivotsY;
    int64_t cl = std::min(c0, c1), cr = std::max(c0, c1), rt = std::min(r0, r1), rb2 = std::max(r0, r1);
    if (!lastI && c0 != c1) (c1 > c0 ? cr : cl) += c1 > c0 ? -1 : 1;
    if (!lastJ && r0 != r1) (r1 > r0 ? rb2 : rt) += r1 > r0 ? -1 : 1;
    if (!lastI && c0 == c1) return;  // the next cell writes this column again
    if (!lastJ && r0 == r1) return;
    T.L = std::max(T.L, cl);
    T.R = std::min(T.R, cr);
    T.T = std::max(T.T, rt);
    T.B = std::min(T.B, rb2);
    if (T.L > T.R || T.T > T.B) return;
    if (T.L == T.R && T.T == T.B) {
      // One pixel: the colour of the sub-rectangle that covers it last.
      if ((p00 == p10 && p00 == p01 && p00 == p11) || (std::llabs(c1 - c0) <= 1 && std::llabs(r1 - r0) <= 1)) {
        reinterpret_cast<uint32_t*>(T.Base + T.T * T.Stride)[T.L] = p00;
        return;
      }
    }
  }
  if (p00 == p10 && p00 == p01 && p00 == p11) {
    T.Fill(c0, r0, c1, r1, p00);
    return;
  }
  const int32_t nsx = static_cast<int32_t>(std::clamp<int64_t>(std::min<int64_t>(5, std::llabs(c1 - c0)), 1, 5));
  const int32_t nsy = static_cast<int32_t>(std::clamp<int64_t>(std::min<int64_t>(5, std::llabs(r1 - r0)), 1, 5));
  const double x = PivotX(i), y = PivotY(j);
  // Boundaries of the sub-rectangles: the pivots' own columns and rows at the ends.
  int64_t cb[6], rb[6];
  cb[0] = c0;
  cb[nsx] = c1;
  for (int32_t a = 1; a < nsx; ++a) {
    int32_t px, py;
    TCustomVexa::WorldToPixel(1, detail::StepPoint(x, static_cast<double>(a) / nsx, FDx, FHalfDx), y, px, py);
    cb[a] = int64_t{px} - FMarginLeft + FOffsetX;
  }
  rb[0] = r0;
  rb[nsy] = r1;
  for (int32_t b = 1; b < nsy; ++b) {
    int32_t px, py;
    TCustomVexa::WorldToPixel(1, x, detail::StepPoint(y, static_cast<double>(b) / nsy, FDy, FHalfDy), px, py);
    rb[b] = int64_t{py} - FMarginTop + FOffsetY;
  }
  const double z00 = FZ[Pivot(i, j)], z10 = FZ[Pivot(i + 1, j)];
  const double z01 = FZ[Pivot(i, j + 1)], z11 = FZ[Pivot(i + 1, j + 1)];
  for (int32_t a = 0; a < nsx; ++a) {
    const double s = static_cast<double>(a) / nsx;
    const double zb = detail::Lerp(z00, z10, s), zt = detail::Lerp(z01, z11, s);
    for (int32_t b = 0; b < nsy; ++b) {
      const double t = static_cast<double>(b) / nsy;
      const double z = (1 - t) * zb + t * zt;
      const uint32_t v = a == 0 && b == 0 ? p00 : FPalPixel[static_cast<size_t>(ValueColorIndex(z))];
      T.Fill(cb[a], rb[b], cb[a + 1], rb[b + 1], v);
    }
  }
}

bool TContourPlot::BetweenTwoLevels(double z00, double z10, double z01, double z11, int64_t L) const {
  // Every value on a sample line is interpolated from the corners: it lies between their
  // least and greatest, give or take a few units of rounding, which the margin covers.
  if (!(std::isfinite(z00) && std::isfinite(z10) && std::isfinite(z01) && std::isfinite(z11))) return false;
  const double least = std::min(std::min(z00, z10), std::min(z01, z11));
  const double most = std::max(std::max(z00, z10), std::max(z01, z11));
  const double margin =
      8 * std::numeric_limits<double>::epsilon() * std::max(std::fabs(least), std::fabs(most)) +
      8 * std::numeric_limits<double>::denorm_min();
  const double lo = least - margin, hi = most + margin;
  // Levels grow with their number, so none lies strictly between lo and hi when all lie
  // at or below lo, or at or above hi, or when two neighbours enclose [lo, hi].
  if (!(hi > IsoLevel(0)) || !(lo < IsoLevel(L - 1))) return true;
  // The band of lo, estimated (rounding may put it one off) and then made exact.
  const double g = (lo - FIsoLow) * FPerIsoDist;
  if (!(g >= 0 && g < static_cast<double>(L - 1))) return false;
  int64_t k = static_cast<int64_t>(g);
  if (k > 0 && IsoLevel(k) > lo) --k;
  if (k < L - 2 && !(IsoLevel(k + 1) > lo)) ++k;
  return IsoLevel(k) <= lo && IsoLevel(k + 1) >= hi;
}

void TContourPlot::CountIsoLevels() {
  FLevelCount = 0;
  FPerIsoDist = 0;
  if (!(FIsoDist > 0) || !std::isfinite(FIsoDist)) return;
  // Counted in halves where the iso range's span is no double.
  const double span = FIsoHigh - FIsoLow;
  const double levels =
      std::nearbyint(std::isfinite(span) ? span / FIsoDist : detail::HalfSpan(FIsoLow, FIsoHigh) / FIsoDist * 2);
  if (!(levels >= 1)) return;
  FLevelCount = static_cast<int64_t>(std::min(levels, kMaxLevels));
  FPerIsoDist = 1 / FIsoDist;
}

void TContourPlot::DrawIsoDots(const TPixelTarget& T, int32_t i, int32_t j) {
  const int64_t L = FLevelCount;
  if (L < 1) return;
  // The level numbers strictly between lo and hi (first > last when there is none).
  auto crossing = [&](double lo, double hi, int64_t& first, int64_t& last) {
    first = 1;
    last = 0;
    if (!(lo < hi)) return;
    auto firstAbove = [&](double v) {  // smallest k in 0..L with IsoLevel(k) > v (L: none)
      double g = std::floor((v - FIsoLow) / FIsoDist) + 1;
      int64_t k = g <= 0 ? 0 : g >= static_cast<double>(L) ? L : static_cast<int64_t>(g);
      for (int32_t tries = 0; tries < 4; ++tries) {
        if (k > 0 && IsoLevel(k - 1) > v)
          --k;
        else if (k < L && !(IsoLevel(k) > v))
          ++k;
        else
          return k;
      }
      int64_t a = 0, b = L;  // the estimate was off by more: search
      while (a < b) {
        const int64_t m = a + (b - a) / 2;
        if (IsoLevel(m) > v)
          b = m;
        else
          a = m + 1;
      }
      return a;
    };
    first = firstAbove(lo);
    // Largest k with IsoLevel(k) < hi: one before the first level at or above hi.
    int64_t k = firstAbove(hi);
    while (k > first && !(IsoLevel(k - 1) < hi)) --k;
    last = std::min(k, L) - 1;
  };
  const uint32_t mono = PixelOfColor(FColorArray->GetColorElem(1));
  const bool isMono = FPlotMode == TContourPlotMode::cpmMonoDots;
  auto colourOf = [&](int64_t k) {
    return isMono ? mono : PixelOfColor(FColorArray->GetColorElem(LevelColorIndex(IsoLevel(k))));
  };
  // Dots of the levels first..last along a line; Pix(k) gives the dot's pixel.  Levels that
  // fall on one pixel give it one dot, in the colour of the last of them.
  auto dots = [&](int64_t first, int64_t last, auto Pix) {
    int64_t k = first;
    while (k <= last) {
      const auto p = Pix(k);
      int64_t lastSame = k;
      if (k < last && Pix(k + 1) == p) {
        int64_t a = k + 1, step = 2;  // a: known on p
        while (a + step <= last && Pix(a + step) == p) {
          a += step;
          step *= 2;
        }
        int64_t b = std::min(a + step, last + 1);  // b: beyond p or past the end
        while (b - a > 1) {
          const int64_t m = a + (b - a) / 2;
          if (Pix(m) == p)
            a = m;
          else
            b = m;
        }
        lastSame = a;
      }
      T.Put(p.first, p.second, colourOf(lastSame));
      k = lastSame + 1;
    }
  };
  const double z00 = FZ[Pivot(i, j)], z10 = FZ[Pivot(i + 1, j)];
  const double z01 = FZ[Pivot(i, j + 1)], z11 = FZ[Pivot(i + 1, j + 1)];
  if (BetweenTwoLevels(z00, z10, z01, z11, L)) return;
  const double x = PivotX(i), y = PivotY(j);
  auto pixel = [&](double wx, double wy) {
    int32_t px, py;
    TCustomVexa::WorldToPixel(1, wx, wy, px, py);
    return std::pair<int64_t, int64_t>(int64_t{px} - FMarginLeft + FOffsetX, int64_t{py} - FMarginTop + FOffsetY);
  };
  for (int32_t k = 0; k <= 4; ++k) {
    const double s = k / 5.0;
    const double zb = detail::Lerp(z00, z10, s), zt = detail::Lerp(z01, z11, s);
    int64_t first, last;
    crossing(std::min(zb, zt), std::max(zb, zt), first, last);
    if (first > last) continue;
    const double wx = detail::StepPoint(x, s, FDx, FHalfDx);
    dots(first, last, [&](int64_t q) { return pixel(wx, PlaceOnStep(y, FDy, FHalfDy, IsoLevel(q), zb, zt)); });
  }
  for (int32_t k = 0; k <= 5; ++k) {
    const double t = k / 5.0;
    const double zl = detail::Lerp(z00, z01, t), zr = detail::Lerp(z10, z11, t);
    int64_t first, last;
    crossing(std::min(zl, zr), std::max(zl, zr), first, last);
    if (first > last) continue;
    const double wy = detail::StepPoint(y, t, FDy, FHalfDy);
    dots(first, last, [&](int64_t q) { return pixel(PlaceOnStep(x, FDx, FHalfDx, IsoLevel(q), zl, zr), wy); });
  }
}

void TContourPlot::MapHalfCells() {
  // The pixels half a pivot step either side of every pivot column and row.
  const int32_t nx = FNumPivotsX, ny = FNumPivotsY;
  const double xlo = GetScalePropsX(1)->RangeLow(), ylo = GetScalePropsY(1)->RangeLow();
  FHalfLo.resize(static_cast<size_t>(nx) + 1);
  FHalfHi.resize(static_cast<size_t>(nx) + 1);
  FHalfTop.resize(static_cast<size_t>(ny) + 1);
  FHalfBot.resize(static_cast<size_t>(ny) + 1);
  for (int32_t i = 1; i <= nx; ++i) {
    const double x = PivotX(i);
    int32_t a, b, c, d;
    TCustomVexa::WorldToPixel(1, x - FHalfDx, ylo, a, b);
    TCustomVexa::WorldToPixel(1, x + FHalfDx, ylo, c, d);
    FHalfLo[static_cast<size_t>(i)] = int64_t{a} - FMarginLeft + FOffsetX;
    FHalfHi[static_cast<size_t>(i)] = int64_t{c} - FMarginLeft + FOffsetX;
  }
  for (int32_t j = 1; j <= ny; ++j) {
    const double y = PivotY(j);
    int32_t a, b, c, d;
    TCustomVexa::WorldToPixel(1, xlo, y - FHalfDy, a, b);
    TCustomVexa::WorldToPixel(1, xlo, y + FHalfDy, c, d);
    FHalfTop[static_cast<size_t>(j)] = int64_t{b} - FMarginTop + FOffsetY;
    FHalfBot[static_cast<size_t>(j)] = int64_t{d} - FMarginTop + FOffsetY;
  }
}

bool TContourPlot::DrawMasks(const TPixelTarget& T) {
  // Every masked pivot's rectangle in its mask colour, a later pivot above an earlier one;
  // each pixel written once, row after row.
  const int32_t nx = FNumPivotsX, ny = FNumPivotsY;
  const bool any = T.Base && std::any_of(FM.begin(), FM.end(), [](uint8_t m) { return m != 0; });
  if (any) {
    MapHalfCells();
    CoverRanges(FHalfLo, FHalfHi, nx, T.L, T.R, FCoverX[0], FCoverX[1]);
    CoverRanges(FHalfTop, FHalfBot, ny, T.T, T.B, FCoverY[0], FCoverY[1]);
  }
  const uint8_t* masks = FM.data();
  const uint32_t* maskPix = FMaskPixel.data();
  const size_t step = static_cast<size_t>(ny);
  auto masked = [masks, maskPix, step](int32_t pi, int32_t pj, uint32_t& px) {
    const uint8_t m = masks[static_cast<size_t>(pi - 1) * step + static_cast<size_t>(pj - 1)];
    px = maskPix[m];
    return m != 0;
  };
  const size_t h = any ? static_cast<size_t>(T.B - T.T + 1) : 0;
  for (int32_t i = 1; i <= nx; ++i) {
    if (any)
      PaintCovered<true>(T.Base, T.Stride, T.L, T.T, FCoverX[0], FCoverX[1], FCoverY[0], FCoverY[1],
                         h * static_cast<size_t>(i - 1) / static_cast<size_t>(nx), h * static_cast<size_t>(i) / static_cast<size_t>(nx),
                         masked, [](int32_t, int32_t, uint32_t&) { return false; });
    if (!Progress(Round32(i * 20.0 / nx) + 80)) return false;
  }
  return true;
}

// ================================================================ text labels

void TContourPlot::RenderTextLabels(TCanvas* C, int32_t X, int32_t Y) {
  if (!C) return;
  TCanvasBatch batch(C);
  C->Pen()->SetWidth(1);
  C->Pen()->SetMode(TPenMode::pmCopy);
  for (int32_t n = NumTextLabels; n >= 1; --n) {
    const TTextLabel* lbl = FTextLabels[static_cast<size_t>(n - 1)].get();
    // A layer outside 1..16 (as a file may hold) names no layer: the label is not drawn.
    if (lbl->Mode() == TTxtLblMode::tlOff || !lbl->Visible() || lbl->Layer() < 1 || lbl->Layer() > MaxLayers ||
        !LayerVisible(lbl->Layer()))
      continue;
    int32_t ax = 0, ay = 0;
    detail::LabelAnchor(*this, lbl, 1, ax, ay);
    int64_t x = int64_t{X} + ax, y = int64_t{Y} + ay;
    const detail::TLabelText text = detail::PrepareTextLabel(C, lbl);
    const int32_t w = text.Width, lh = text.LineHeight;
    switch (lbl->VerticalAlignment()) {
      case TVerticalAlignment::vaTop: y += lh; break;
      case TVerticalAlignment::vaCenter: y += lh / 2; break;
      case TVerticalAlignment::vaBottom: break;
    }
    if (lbl->Alignment() == TAlignment::taRightJustify)
      x -= w;
    else if (lbl->Alignment() == TAlignment::taCenter)
      x -= w / 2;
    const int32_t xp = static_cast<int32_t>(std::clamp<int64_t>(x - FMarginLeft, -1000000000, 1000000000));
    const int32_t yp = static_cast<int32_t>(std::clamp<int64_t>(y - FMarginTop, -1000000000, 1000000000));
    detail::DrawTextLabelBody(C, lbl, text, xp, yp);
  }
}

}  // namespace qyr
