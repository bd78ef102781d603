// The item renderer, the text labels and the cross-hairs.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cmath>
#include <limits>
#include <vector>

#include "chart/QYR_vexa.h"
#include "chart/internal/QYR_vexa_labels.h"
#include "platform/Printers.h"

namespace qyr {

namespace {

constexpr double kPi = 3.14159265358979323846;
// Mapped points are clipped to this box (control pixels) before they become integers.
constexpr double kClipLimit = 30000.0;

// Rounds a pixel value known to be finite, limited to +-1e9 first.
int32_t RoundPix(double v) {
  if (std::isnan(v)) return 0;
  return static_cast<int32_t>(std::nearbyint(std::clamp(v, -1e9, 1e9)));
}

// Liang-Barsky: cuts the segment (x0, y0)-(x1, y1) to the box; false when nothing is left.
// StartMoved and EndMoved tell which end was cut.
bool ClipSegment(double& x0, double& y0, double& x1, double& y1, double lo, double hi, bool& StartMoved,
                 bool& EndMoved) {
  StartMoved = EndMoved = false;
  const double dx = x1 - x0, dy = y1 - y0;
  double t0 = 0, t1 = 1;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {x0 - lo, hi - x0, y0 - lo, hi - y0};
  for (int i = 0; i < 4; ++i) {
    if (p[i] == 0) {
      if (q[i] < 0) return false;
      continue;
    }
    const double r = q[i] / p[i];
    if (p[i] < 0) {
      if (r > t1) return false;
      if (r > t0) t0 = r;
    } else {
      if (r < t0) return false;
      if (r < t1) t1 = r;
    }
  }
  if (t1 < 1) {
    x1 = x0 + t1 * dx;
    y1 = y0 + t1 * dy;
    EndMoved = true;
  }
  if (t0 > 0) {
    x0 = x0 + t0 * dx;
    y0 = y0 + t0 * dy;
    StartMoved = true;
  }
  return true;
}

bool InRange(double v, double a, double b) { return (v >= a && v <= b) || (v >= b && v <= a); }
// The interval [lo, hi] meets the range between a and b (either orientation).
bool Overlaps(double lo, double hi, double a, double b) {
  return hi >= std::min(a, b) && lo <= std::max(a, b);
}

bool UsesSecondPoint(uint8_t k) {
  return k == 2 || k == 4 || k == 5 || k == 6 || k == 9 || k == 14 || k == 15 || k == 16 || k == 17;
}


// The pixels a drawn mark (codes below MarkCount) sets with a solid one-pixel pen in copy
// mode, found once per code and brush style by drawing it on a scratch bitmap: the
// renderer writes them straight into a 32-bit bitmap, the same bytes DrawMarkOnCanvas gives.
struct TMarkStamp {
  bool Ready = false;
  bool Usable = false;
  bool BrushSolidAfter = false;  // the mark left a clear brush solid
  TPoint PenEnd;                 // where the mark left the pen, relative to its centre
  std::vector<std::pair<int8_t, int8_t>> Pen, Brush;
};

const TMarkStamp& MarkStamp(uint8_t Code, bool BrushSolid) {
  static std::array<std::array<TMarkStamp, 2>, MarkCount> stamps;
  TMarkStamp& st = stamps[Code][BrushSolid ? 1 : 0];
  if (st.Ready) return st;
  st.Ready = true;
  constexpr int32_t kSide = 41, kMid = 20;
  const TColor bg = RGB(1, 2, 3), pen = RGB(10, 20, 30), brush = RGB(100, 110, 120);
  TBitmap b(kSide, kSide);
  b.SetPixelFormat(TPixelFormat::pf32bit);
  TCanvas* c = b.Canvas();
  c->Brush()->SetColor(bg);
  c->Brush()->SetStyle(TBrushStyle::bsSolid);
  c->FillRect(Rect(0, 0, kSide, kSide));
  c->Pen()->SetColor(pen);
  c->Pen()->SetStyle(TPenStyle::psSolid);
  c->Pen()->SetWidth(1);
  c->Pen()->SetMode(TPenMode::pmCopy);
  c->Brush()->SetColor(brush);
  c->Brush()->SetStyle(BrushSolid ? TBrushStyle::bsSolid : TBrushStyle::bsClear);
  c->MoveTo(kMid, kMid);
  DrawMarkOnCanvas(c, Code, kMid, kMid);
  const TBrushStyle after = c->Brush()->Style();
  if (c->Pen()->Color() != pen || c->Pen()->Style() != TPenStyle::psSolid || c->Pen()->Width() != 1 ||
      c->Pen()->Mode() != TPenMode::pmCopy || c->Brush()->Color() != brush ||
      (after != TBrushStyle::bsSolid && after != TBrushStyle::bsClear))
    return st;
  st.BrushSolidAfter = after == TBrushStyle::bsSolid;
  st.PenEnd = TPoint(c->PenPos().X - kMid, c->PenPos().Y - kMid);
  for (int32_t y = 0; y < kSide; ++y)
    for (int32_t x = 0; x < kSide; ++x) {
      const TColor v = c->Pixels(x, y);
      if (v == bg) continue;
      if (x == 0 || y == 0 || x == kSide - 1 || y == kSide - 1) return st;  // too large
      const std::pair<int8_t, int8_t> d(static_cast<int8_t>(x - kMid), static_cast<int8_t>(y - kMid));
      if (v == pen)
        st.Pen.push_back(d);
      else if (v == brush)
        st.Brush.push_back(d);
      else
        return st;
    }
  st.Usable = true;
  return st;
}

inline uint32_t PixelOfColour(TColor Color) {
  const uint32_t c = static_cast<uint32_t>(ColorToRGB(Color));
  return 0xFF000000u | ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
}

// Draws a mark as DrawMarkOnCanvas would; a drawn mark on a plain 32-bit bitmap is written
// directly from its stamp.
void DrawMark(TBitmap* Bitmap, bool Direct, uint8_t Code, int32_t x, int32_t y) {
  TCanvas* C = Bitmap->Canvas();
  if (!Direct || Code >= MarkCount || C->Pen()->Width() != 1 || C->Pen()->Style() != TPenStyle::psSolid ||
      C->Pen()->Mode() != TPenMode::pmCopy) {
    DrawMarkOnCanvas(C, Code, x, y);
    return;
  }
  const bool solid = C->Brush()->Style() == TBrushStyle::bsSolid;
  if (!solid && C->Brush()->Style() != TBrushStyle::bsClear) {
    DrawMarkOnCanvas(C, Code, x, y);
    return;
  }
  const TMarkStamp& st = MarkStamp(Code, solid);
  if (!st.Usable) {
    DrawMarkOnCanvas(C, Code, x, y);
    return;
  }
  const int32_t w = Bitmap->Width(), h = Bitmap->Height();
  if (w > 0 && h > 0) {
    uint8_t* base = Bitmap->ScanLine(0);
    const ptrdiff_t bpl = h > 1 ? Bitmap->ScanLine(1) - base : 0;
    auto put = [&](const std::vector<std::pair<int8_t, int8_t>>& pts, uint32_t v) {
      for (auto [dx, dy] : pts) {
        const int64_t px = int64_t{x} + dx, py = int64_t{y} + dy;
        if (px < 0 || py < 0 || px >= w || py >= h) continue;
        reinterpret_cast<uint32_t*>(base + py * bpl)[px] = v;
      }
    };
    put(st.Brush, PixelOfColour(C->Brush()->Color()));
    put(st.Pen, PixelOfColour(C->Pen()->Color()));
  }
  if (st.BrushSolidAfter) C->Brush()->SetStyle(TBrushStyle::bsSolid);
  C->SetPenPos(TPoint(x + st.PenEnd.X, y + st.PenEnd.Y));
}
}  // namespace

void TCustomVexa::RenderItems(TBitmap* Bitmap, int32_t OffsetX, int32_t OffsetY, bool BlackWhite, bool SkipGrid) {
  if (!Bitmap) return;
  TCanvas* C = Bitmap->Canvas();
  TCanvasBatch batch(C);
  const bool printer = IsPrinterCanvas(C);
  const int32_t W = Width(), H = Height();
  const int32_t d = FMinDupMarkDist;
  // 1. occupancy grid of mark codes (-1: empty)
  std::vector<int16_t> occ;
  const int64_t gw = int64_t{W} + 2 * d, gh = int64_t{H} + 2 * d;
  if (FAvoidDuplicateMarks && gw > 0 && gh > 0) occ.assign(static_cast<size_t>(gw * gh), -1);
  // 2. the event before rendering
  {
    const TColor bc = C->Brush()->Color(), pc = C->Pen()->Color();
    RaiseEvent(OnBeforeRenderData, this, C, FMarginTop - OffsetY, FMarginLeft - OffsetX);
    C->Brush()->SetColor(bc);
    C->Pen()->SetColor(pc);
  }
  // 3. grid
  if (FGridStyle != GridStyleType::gsNone && !SkipGrid) DrawGrid(C, OffsetX, OffsetY);
  // 4. rendering state
  const int32_t dx = OffsetX - FMarginLeft, dy = OffsetY - FMarginTop;
  int32_t rWidth = std::max<int32_t>(FLineWidth, 1);
  TColor rPen = FChartColor, rBrush = FChartColor, rFont = FChartColor;
  TPenStyle rStyle = TPenStyle::psSolid;
  C->Pen()->SetWidth(rWidth);
  C->Pen()->SetColor(rPen);
  C->Pen()->SetStyle(rStyle);
  C->Pen()->SetMode(TPenMode::pmCopy);
  C->Brush()->SetColor(rBrush);
  // Text items and character marks start from the chart's font, not from whatever the
  // canvas drew last.
  C->Font()->Assign(Font());
  C->Font()->SetColor(rFont);
  auto penColor = [&](TColor c) {
    if (c != rPen) C->Pen()->SetColor(rPen = c);
  };
  auto penStyle = [&](TPenStyle s) {
    if (s != rStyle) C->Pen()->SetStyle(rStyle = s);
  };
  auto brushColor = [&](TColor c) {
    if (c != rBrush) C->Brush()->SetColor(rBrush = c);
  };
  auto fontColor = [&](TColor c) {
    if (c != rFont) C->Font()->SetColor(rFont = c);
  };

  // Polyline buffer (bitmap pixels) and positions (control pixels, unrounded).
  std::vector<TPoint> buf;
  buf.reserve(201);
  double lastX = FMarginLeft, lastY = FMarginTop;  // the point the next line-to starts from
  double penX = lastX, penY = lastY;               // the pen position
  auto shifted = [&](double x, double y) { return TPoint(RoundPix(x) + dx, RoundPix(y) + dy); };
  auto flush = [&]() {
    if (buf.empty()) return;
    if (buf.size() >= 2) C->Polyline(buf);
    buf.clear();
    if (std::isfinite(lastX)) {
      penX = lastX;
      penY = lastY;
    }
  };
  auto addPoint = [&](TPoint start, TPoint p) {
    if (buf.empty()) buf.push_back(start);
    buf.push_back(p);
    if (buf.size() == 200) {
      C->Polyline(buf);
      buf.clear();
      buf.push_back(p);
    }
  };
  // A straight line between control points, clipped in floating point.
  auto lineF = [&](double x0, double y0, double x1, double y1) {
    bool sm, em;
    if (!ClipSegment(x0, y0, x1, y1, -kClipLimit, kClipLimit, sm, em)) return;
    const TPoint a = shifted(x0, y0), b = shifted(x1, y1);
    C->MoveTo(a.X, a.Y);
    C->LineTo(b.X, b.Y);
  };
  auto mapF = [&](int32_t layer, double x, double y, double& px, double& py) { WorldToPixelF(layer, x, y, px, py); };
  // A mapped point clipped to the limits, in bitmap pixels.
  auto mapClip = [&](int32_t layer, double x, double y) {
    int32_t px, py;
    WorldToPixel(layer, x, y, px, py);
    ClipCoords(px, py);
    return TPoint(px + dx, py + dy);
  };
  // A box with both corner pixels covered; a box on one pixel is that pixel.
  auto boxOrPixel = [&](TPoint a, TPoint b, TColor c, auto&& draw) {
    if (a.X == b.X && a.Y == b.Y) {
      C->SetPixels(a.X, a.Y, c);
      return;
    }
    draw(std::min(a.X, b.X), std::min(a.Y, b.Y), std::max(a.X, b.X) + 1, std::max(a.Y, b.Y) + 1);
  };
  auto textFont = [&](int32_t size) {
    C->Font()->SetStyle(FTextFontStyle);
    if (printer)
      SetCanvasFontSizeScaled(C, size);
    else if (size > 0)
      C->Font()->SetSize(size);
  };
  const TColor bwFill = 0xC0C0C0;
  // Drawn marks go straight into a plain 32-bit bitmap.
  const bool directMarks = !printer && C->IsRaster() && !C->Mapped() && !C->Clipping() &&
                           Bitmap->PixelFormat() == TPixelFormat::pf32bit && !Bitmap->Empty();

  // 5. the items
  for (int32_t i = 0; i < FList->NumItems; ++i) {
    const TChartItem& it = FList->Items[static_cast<size_t>(i)];
    if (!FClassVisible[it.ItemClass]) continue;
    if (it.Layer < 1 || it.Layer > MaxLayers || !FLayers[it.Layer].Visible) continue;
    const uint8_t kind = it.Kind;
    if (kind == 0 || kind == 10 || kind == 11 || kind > 17) continue;
    const bool nanFirst = std::isnan(it.X) || std::isnan(it.Y);
    if (kind == 3 && nanFirst) {
      // A line-to without a position breaks the curve; the next one starts anew.
      flush();
      lastX = lastY = std::numeric_limits<double>::quiet_NaN();
      continue;
    }
    if (nanFirst || (UsesSecondPoint(kind) && (std::isnan(it.X2) || std::isnan(it.Y2)))) continue;
    const TColor c = BlackWhite ? clBlack : it.Color;
    const TColor fill = BlackWhite ? bwFill : it.FillColor;
    const int32_t lw = std::max(it.LineWidth, 1);
    if (lw != rWidth) {
      flush();
      C->Pen()->SetWidth(rWidth = lw);
    }
    if (kind != 3) flush();
    if (kind != 8 && kind != 12 && kind != 3) penStyle(it.PenStyle);
    const int32_t layer = it.Layer;
    const TScaleProps* lx = FLayers[layer].PropsX.get();
    const TScaleProps* ly = FLayers[layer].PropsY.get();
    switch (kind) {
      case 1:
      case 17: {
        if (kind == 1) {
          if (!InRange(it.X, lx->RangeLow(), lx->RangeHigh()) || !InRange(it.Y, ly->RangeLow(), ly->RangeHigh()))
            break;
        } else {
          const double lo1 = std::fabs(it.X2), hi1 = std::fabs(it.Y2);
          const bool horizBar = it.Param1 != 0;
          const double xlo = horizBar ? it.X - lo1 : it.X, xhi = horizBar ? it.X + hi1 : it.X;
          const double ylo = horizBar ? it.Y : it.Y - lo1, yhi = horizBar ? it.Y : it.Y + hi1;
          if (!Overlaps(xlo, xhi, lx->RangeLow(), lx->RangeHigh()) ||
              !Overlaps(ylo, yhi, ly->RangeLow(), ly->RangeHigh()))
            break;
        }
        penColor(c);
        if (printer && it.Mark >= MarkCount) SetCanvasFontSizeScaled(C, it.Param1);
        const TPoint p = mapClip(layer, it.X, it.Y);
        if (kind == 1) {
          if (!occ.empty()) {
            const int64_t gx = int64_t{p.X} + d, gy = int64_t{p.Y} + d;
            if (gx >= 0 && gy >= 0 && gx < gw && gy < gh) {
              if (occ[static_cast<size_t>(gy * gw + gx)] == it.Mark) break;
              for (int64_t yy = std::max<int64_t>(gy - d, 0); yy <= std::min<int64_t>(gy + d, gh - 1); ++yy)
                for (int64_t xx = std::max<int64_t>(gx - d, 0); xx <= std::min<int64_t>(gx + d, gw - 1); ++xx)
                  occ[static_cast<size_t>(yy * gw + xx)] = it.Mark;
            }
          }
        } else {
          brushColor(fill);
          double px, py;
          mapF(layer, it.X, it.Y, px, py);
          const double lo1 = std::fabs(it.X2), hi1 = std::fabs(it.Y2);
          double ax, ay, bx, by;
          if (it.Param1 != 0) {
            mapF(layer, it.X - lo1, it.Y, ax, ay);
            mapF(layer, it.X + hi1, it.Y, bx, by);
            lineF(px, py, ax, ay);
            lineF(ax, ay - 3, ax, ay + 4);
            lineF(px, py, bx, by);
            lineF(bx, by - 3, bx, by + 4);
          } else {
            mapF(layer, it.X, it.Y - lo1, ax, ay);
            mapF(layer, it.X, it.Y + hi1, bx, by);
            lineF(px, py, ax, ay);
            lineF(ax - 3, ay, ax + 4, ay);
            lineF(px, py, bx, by);
            lineF(bx - 3, by, bx + 4, by);
          }
        }
        DrawMark(Bitmap, directMarks, it.Mark, p.X, p.Y);
        break;
      }
      case 2: {
        penColor(c);
        brushColor(fill);
        double x0, y0, x1, y1;
        mapF(layer, it.X, it.Y, x0, y0);
        mapF(layer, it.X2, it.Y2, x1, y1);
        if (RoundPix(x0) == RoundPix(x1) && RoundPix(y0) == RoundPix(y1)) {
          if (std::fabs(x0) <= kClipLimit && std::fabs(y0) <= kClipLimit) {
            const TPoint p = shifted(x0, y0);
            C->SetPixels(p.X, p.Y, c);
          }
        } else {
          lineF(x0, y0, x1, y1);
        }
        penX = x1;
        penY = y1;
        break;
      }
      case 3: {
        if (c != rPen || it.PenStyle != rStyle || fill != rBrush) {
          flush();
          penColor(c);
          penStyle(it.PenStyle);
          brushColor(fill);
        }
        double px, py;
        mapF(layer, it.X, it.Y, px, py);
        if (!std::isfinite(lastX)) {
          // after a break: this point starts the next run
          lastX = penX = px;
          lastY = penY = py;
          break;
        }
        double ax = lastX, ay = lastY, bx = px, by = py;
        bool sm, em;
        if (!ClipSegment(ax, ay, bx, by, -kClipLimit, kClipLimit, sm, em)) {
          flush();
          lastX = px;
          lastY = py;
          break;
        }
        if (sm) flush();  // the line comes back into the drawable area: a new run
        addPoint(shifted(ax, ay), shifted(bx, by));
        lastX = px;
        lastY = py;
        break;
      }
      case 4:
      case 16: {
        penColor(c);
        brushColor(fill);
        if (it.Hollow)
          C->Brush()->SetStyle(TBrushStyle::bsClear);
        else
          C->Brush()->SetStyle(TBrushStyle::bsSolid);
        TPoint a, b;
        if (kind == 4) {
          a = mapClip(layer, it.X, it.Y);
          b = mapClip(layer, it.X2, it.Y2);
        } else {
          int32_t px, py;
          WorldToPixel(layer, it.X, it.Y, px, py);
          const int64_t hx = RoundPix(it.X2), hy = RoundPix(it.Y2);
          int32_t x1 = static_cast<int32_t>(std::clamp<int64_t>(px - hx, INT32_MIN, INT32_MAX));
          int32_t y1 = static_cast<int32_t>(std::clamp<int64_t>(py - hy, INT32_MIN, INT32_MAX));
          int32_t x2 = static_cast<int32_t>(std::clamp<int64_t>(px + hx, INT32_MIN, INT32_MAX));
          int32_t y2 = static_cast<int32_t>(std::clamp<int64_t>(py + hy, INT32_MIN, INT32_MAX));
          ClipCoords(x1, y1);
          ClipCoords(x2, y2);
          a = TPoint(x1 + dx, y1 + dy);
          b = TPoint(x2 + dx, y2 + dy);
        }
        boxOrPixel(a, b, c, [&](int32_t l, int32_t t, int32_t r, int32_t bt) { C->Rectangle(l, t, r, bt); });
        break;
      }
      case 5: {
        const TColor k = fill;
        penColor(k);
        brushColor(k);
        C->Brush()->SetStyle(TBrushStyle::bsSolid);
        TPoint a = mapClip(layer, it.X, it.Y), b = mapClip(layer, it.X2, it.Y2);
        const int32_t x1 = std::min(a.X, b.X), x2 = std::max(a.X, b.X);
        const int32_t y1 = std::max(a.Y, b.Y), y2 = std::min(a.Y, b.Y);
        if (x1 == x2 && y1 == y2) {
          C->SetPixels(x1, y1, k);
          break;
        }
        C->Rectangle(x1, y2, x2 + 1, y1 + 1);
        auto path = [&](TColor col, std::initializer_list<TPoint> pts) {
          penColor(col);
          C->Polyline(std::vector<TPoint>(pts));
        };
        TColor f1 = it.FrameColor1, f2 = it.FrameColor2;
        switch (it.FrameStyle) {
          case TFrameStyle::fsRaised: std::swap(f1, f2); [[fallthrough]];
          case TFrameStyle::fsLowered:
            path(f1, {TPoint(x1, y1), TPoint(x1, y2), TPoint(x2, y2)});
            path(f2, {TPoint(x2, y2), TPoint(x2, y1), TPoint(x1, y1)});
            break;
          case TFrameStyle::fsEngraved: std::swap(f1, f2); [[fallthrough]];
          case TFrameStyle::fsEmbossed:
            path(f1, {TPoint(x1 + 1, y1), TPoint(x1 + 1, y2 + 1), TPoint(x2, y2 + 1), TPoint(x2, y1),
                      TPoint(x1 + 1, y1)});
            path(f2, {TPoint(x1, y1 - 1), TPoint(x1, y2), TPoint(x2 - 1, y2), TPoint(x2 - 1, y1 - 1),
                      TPoint(x1, y1 - 1)});
            break;
          default: break;
        }
        break;
      }
      case 6: {
        penColor(c);
        brushColor(fill);
        TPoint a = mapClip(layer, it.X, it.Y), b = mapClip(layer, it.X2, it.Y2);
        int32_t x1 = std::min(a.X, b.X), x2 = std::max(a.X, b.X);
        const int32_t y1 = std::min(a.Y, b.Y), y2 = std::max(a.Y, b.Y);
        if (x1 == x2 && y1 == y2) {
          C->SetPixels(x1, y1, c);
          break;
        }
        const double ang = it.Param1 * kPi / 180.0;
        const int32_t ddx = RoundPix(std::cos(ang) * it.Param2), ddy = RoundPix(-std::sin(ang) * it.Param2);
        const int32_t fx1 = x1, fx2 = x2;
        if (it.Param1 > 90) std::swap(x1, x2);
        C->Polygon({TPoint(x1, y1), TPoint(x1 + ddx, y1 + ddy), TPoint(x2 + ddx, y1 + ddy), TPoint(x2, y1)});
        C->Polygon({TPoint(x2 + ddx, y1 + ddy), TPoint(x2, y1), TPoint(x2, y2), TPoint(x2 + ddx, y2 + ddy)});
        C->Rectangle(fx1, y1, fx2 + 1, y2 + 1);
        break;
      }
      case 7:
      case 15: {
        fontColor(c);
        textFont(it.Param1);
        brushColor(FTextBkColor);
        C->Brush()->SetStyle(FTextBkStyle == TTextBkg::tbSolid ? TBrushStyle::bsSolid : TBrushStyle::bsClear);
        TPoint p;
        if (kind == 7) {
          p = mapClip(layer, it.X, it.Y);
        } else {
          int32_t px, py;
          WorldToPixel(layer, it.X, it.Y, px, py);
          int64_t qx = int64_t{px} + RoundPix(it.X2), qy = int64_t{py} + RoundPix(it.Y2);
          px = static_cast<int32_t>(std::clamp<int64_t>(qx, -30000, 30000));
          py = static_cast<int32_t>(std::clamp<int64_t>(qy, -30000, 30000));
          p = TPoint(px + dx, py + dy);
        }
        const std::string text = it.Text.Str();
        int32_t x = p.X, y = p.Y - C->TextHeight(text) / 2;
        if (it.Mark == 1)
          x -= C->TextWidth(text);
        else if (it.Mark == 2)
          x -= C->TextWidth(text) / 2;
        C->TextOut(x, y, text);
        break;
      }
      case 8: {
        double px, py;
        mapF(layer, it.X, it.Y, px, py);
        lastX = penX = px;
        lastY = penY = py;
        break;
      }
      case 9: {
        penColor(c);
        brushColor(fill);
        C->Brush()->SetStyle(it.Hollow ? TBrushStyle::bsClear : TBrushStyle::bsSolid);
        double ax, ay, bx, by;
        mapF(layer, it.X - it.X2, it.Y + it.Y2, ax, ay);
        mapF(layer, it.X + it.X2, it.Y - it.Y2, bx, by);
        // The ellipse's own box (not clipped: clipping would change its shape).
        const TPoint a = shifted(ax, ay), b = shifted(bx, by);
        boxOrPixel(a, b, c, [&](int32_t l, int32_t t, int32_t r, int32_t bt) { C->Ellipse(l, t, r, bt); });
        break;
      }
      case 12: {
        const double nx = RoundPix(penX) + double{static_cast<double>(RoundPix(it.X))};
        const double ny = RoundPix(penY) + double{static_cast<double>(RoundPix(it.Y))};
        lastX = penX = nx;
        lastY = penY = ny;
        break;
      }
      case 13: {
        const double sx = RoundPix(penX), sy = RoundPix(penY);
        const double nx = sx + RoundPix(it.X), ny = sy + RoundPix(it.Y);
        penColor(c);
        brushColor(fill);
        lineF(sx, sy, nx, ny);
        if (std::fabs(nx) <= kClipLimit && std::fabs(ny) <= kClipLimit) {
          const TPoint p = shifted(nx, ny);
          C->SetPixels(p.X, p.Y, c);
        }
        penX = nx;
        penY = ny;
        break;
      }
      case 14: {
        penColor(c);
        brushColor(fill);
        C->Brush()->SetStyle(it.Hollow ? TBrushStyle::bsClear : TBrushStyle::bsSolid);
        double fx1, fy1, fx2, fy2;
        mapF(layer, it.X, it.Y, fx1, fy1);
        mapF(layer, it.X2, it.Y2, fx2, fy2);
        const double x1 = RoundPix(fx1), y1 = RoundPix(fy1), x2 = RoundPix(fx2), y2 = RoundPix(fy2);
        lineF(fx1, fy1, fx2, fy2);
        penX = fx2;
        penY = fy2;
        if (it.Param1 < 1) break;
        const double h = it.Param1;
        double th;
        if (x1 == x2)
          th = (y2 - y1 < 1) ? 2 * kPi : kPi;
        else
          th = std::atan((y2 - y1) / (x2 - x1)) + (x2 < x1 ? 3 * kPi / 2 : kPi / 2);
        const double w = 20 * kPi / 180;
        const double w1x = x2 - std::sin(th + w) * h, w1y = y2 + std::cos(th + w) * h;
        const double w2x = x2 - std::sin(th - w) * h, w2y = y2 + std::cos(th - w) * h;
        if (it.Hollow) {
          lineF(x2, y2, std::nearbyint(w1x), std::nearbyint(w1y));
          lineF(x2, y2, std::nearbyint(w2x), std::nearbyint(w2y));
        } else {
          auto pt = [&](double x, double y) {
            int32_t ix = RoundPix(x), iy = RoundPix(y);
            ClipCoords(ix, iy);
            return TPoint(ix + dx, iy + dy);
          };
          C->Polygon({pt(x2, y2), pt(w1x, w1y), pt(w2x, w2y)});
        }
        break;
      }
      default: break;
    }
  }
  // 6.
  flush();
  C->Pen()->SetWidth(1);
  // 7. text labels, label 1 on top
  DrawTextLabels(C, OffsetX, OffsetY);
  // 8.
  RaiseEvent(OnDataRendered, this, C, FMarginTop - OffsetY, FMarginLeft - OffsetX);
  // 9. frame of the chart area
  const int32_t cw = ChartWidth(), ch = ChartHeight();
  C->Pen()->SetColor(FChartFrameColor);
  C->Pen()->SetStyle(TPenStyle::psSolid);
  C->Pen()->SetWidth(1);
  C->Polyline({TPoint(OffsetX, OffsetY), TPoint(OffsetX + cw, OffsetY), TPoint(OffsetX + cw, OffsetY + ch),
               TPoint(OffsetX, OffsetY + ch), TPoint(OffsetX, OffsetY)});
}

void TCustomVexa::DrawTextLabels(TCanvas* C, int32_t OffsetX, int32_t OffsetY) {
  const int32_t dx = OffsetX - FMarginLeft, dy = OffsetY - FMarginTop;
  for (int32_t i = NumTextLabels; i >= 1; --i) {
    const TTextLabel* lbl = FTextLabels[static_cast<size_t>(i - 1)].get();
    if (lbl->Mode() == TTxtLblMode::tlOff || !lbl->Visible() || !LayerVisible(lbl->Layer())) continue;
    int32_t mx = 0, my = 0;
    WorldToPixel(lbl->Layer(), lbl->PosX(), lbl->PosY(), mx, my);
    int32_t x = RoundPix(lbl->PosX()), y = RoundPix(lbl->PosY());
    switch (lbl->AttachToData()) {
      case TTxtLblAttachMode::tlamNone: break;
      case TTxtLblAttachMode::tlamXOnly: x = mx; break;
      case TTxtLblAttachMode::tlamYOnly: y = my; break;
      case TTxtLblAttachMode::tlamBoth: x = mx; y = my; break;
    }
    x = static_cast<int32_t>(std::clamp<int64_t>(int64_t{x} + dx, -1000000000, 1000000000));
    y = static_cast<int32_t>(std::clamp<int64_t>(int64_t{y} + dy, -1000000000, 1000000000));
    const detail::TLabelText text = detail::PrepareTextLabel(C, lbl);
    const int32_t n = static_cast<int32_t>(text.Lines.size());
    const int32_t w = text.Width, h = text.LineHeight;
    switch (lbl->VerticalAlignment()) {
      case TVerticalAlignment::vaTop: y += h * n; break;
      case TVerticalAlignment::vaCenter: y += (h * n) / 2; break;
      case TVerticalAlignment::vaBottom: break;
    }
    if (lbl->Alignment() == TAlignment::taRightJustify)
      x -= w;
    else if (lbl->Alignment() == TAlignment::taCenter)
      x -= w / 2;
    detail::DrawTextLabelBody(C, lbl, text, x, y);
  }
}

void TCustomVexa::DrawCrossHairs(int32_t OffsetX, int32_t OffsetY, TBitmap* Bitmap) {
  if (!Bitmap) return;
  bool any = false;
  for (const auto& ch : FCrossHair) any = any || ch->Mode() != TCrossHMode::chOff;
  if (!any) return;
  TCanvas* C = Bitmap->Canvas();
  TCanvasBatch batch(C);
  const TColor pc = C->Pen()->Color();
  const int32_t pw = C->Pen()->Width();
  const TPenStyle ps = C->Pen()->Style();
  const TBrushStyle bs = C->Brush()->Style();
  const int32_t W = Width(), H = Height(), a = OffsetX, b = OffsetY;
  const int32_t right = W - FMarginRight - FShadowWidth, bottom = H - FMarginBottom - FShadowWidth;
  for (const auto& ch : FCrossHair) {
    const TCrossHMode m = ch->Mode();
    if (m == TCrossHMode::chOff) continue;
    int32_t px, py;
    WorldToPixel(ch->Layer(), ch->PosX(), ch->PosY(), px, py);
    const int32_t d = ch->LineWid() / 2;
    C->Pen()->SetColor(ch->Color());
    C->Pen()->SetWidth(ch->LineWid());
    C->Pen()->SetStyle(ch->LineType());
    C->Brush()->SetColor(FChartColor);
    const bool inY = FMarginTop + d < py && py < bottom - d;
    const bool inX = FMarginLeft + d < px && px < right - d;
    auto line = [&](int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
      C->MoveTo(x0 - a, y0 - b);
      C->LineTo(x1 - a, y1 - b);
    };
    if ((m == TCrossHMode::chHoriz || m == TCrossHMode::chBoth) && inY) line(FMarginLeft + d + 1, py, right - d, py);
    if ((m == TCrossHMode::chVert || m == TCrossHMode::chBoth) && inX) line(px, FMarginTop + d + 1, px, bottom - d);
    if (m == TCrossHMode::chCrossBox && inX && inY) {
      line(px - 13, py, px + 14, py);
      line(px, py - 13, px, py + 14);
      C->Brush()->SetStyle(TBrushStyle::bsClear);
      C->Pen()->SetStyle(TPenStyle::psSolid);
      C->Pen()->SetColor(clWhite);
      C->Rectangle(px - 3 - a, py - 3 - b, px + 4 - a, py + 4 - b);
      C->Pen()->SetColor(clBlack);
      C->Rectangle(px - 2 - a, py - 2 - b, px + 3 - a, py + 3 - b);
    }
    if (m == TCrossHMode::chBox && inX && inY) {
      C->Brush()->SetStyle(TBrushStyle::bsClear);
      C->Rectangle(px - 4 - a, py - 4 - b, px + 5 - a, py + 5 - b);
    }
  }
  C->Pen()->SetColor(pc);
  C->Pen()->SetWidth(pw);
  C->Pen()->SetStyle(ps);
  C->Brush()->SetStyle(bs);
}

void TCustomVexa::DrawBitmapWithCrossHairs(int32_t OffsetX, int32_t OffsetY, TCanvas* Canvas, TBitmap* Bitmap) {
  DrawCrossHairs(OffsetX, OffsetY, Bitmap);
  if (Canvas && Bitmap) Canvas->Draw(OffsetX, OffsetY, Bitmap);
}

namespace detail {

TLabelText PrepareTextLabel(TCanvas* C, const TTextLabel* Lbl) {
  C->Font()->Assign(Lbl->Font());
  C->Pen()->SetColor(Lbl->ColorBorder());
  C->Pen()->SetStyle(TPenStyle::psSolid);
  C->Brush()->SetColor(Lbl->ColorBkg());
  C->Brush()->SetStyle(Lbl->Transparent() ? TBrushStyle::bsClear : TBrushStyle::bsSolid);
  const std::string& cap = Lbl->Caption();
  TLabelText t;
  for (size_t s = 0;;) {
    const size_t e = cap.find('\n', s);
    t.Lines.push_back(cap.substr(s, e == std::string::npos ? std::string::npos : e - s));
    if (e == std::string::npos) break;
    s = e + 1;
  }
  for (const auto& l : t.Lines) t.Width = std::max(t.Width, C->TextWidth(l));
  if (t.Width == 0) t.Width = C->TextWidth(cap);
  t.LineHeight = C->TextHeight(cap);
  return t;
}

void DrawTextLabelBody(TCanvas* C, const TTextLabel* Lbl, const TLabelText& T, int32_t X, int32_t Y) {
  const int32_t n = static_cast<int32_t>(T.Lines.size()), w = T.Width, h = T.LineHeight;
  const TRect box(X - 4, Y - h * n - 2, X + w + 4, Y + 2);
  switch (Lbl->Mode()) {
    case TTxtLblMode::tlsimple:
    case TTxtLblMode::tlUnderline:
      if (!Lbl->Transparent()) {
        C->Pen()->SetColor(Lbl->ColorBkg());
        C->Rectangle(box);
        C->Pen()->SetColor(Lbl->ColorBorder());
      }
      if (Lbl->Mode() == TTxtLblMode::tlUnderline) {
        C->MoveTo(X, Y);
        C->LineTo(X + w, Y);
      }
      break;
    case TTxtLblMode::tlBox: C->Rectangle(box); break;
    case TTxtLblMode::tlShadow:
      C->Pen()->SetColor(Lbl->ColorShadow());
      C->Brush()->SetColor(Lbl->ColorShadow());
      C->Rectangle(box.Left + Lbl->ShadowDx(), box.Top + Lbl->ShadowDy(), box.Right + Lbl->ShadowDx(),
                   box.Bottom + Lbl->ShadowDy());
      C->Pen()->SetColor(Lbl->ColorBorder());
      C->Brush()->SetColor(Lbl->ColorBkg());
      C->Rectangle(box);
      break;
    default: break;
  }
  if (n == 1) {
    C->TextOut(X, Y - h, T.Lines[0]);
    return;
  }
  for (int32_t k = 0; k < n; ++k) {
    const std::string& txt = T.Lines[static_cast<size_t>(k)];
    const int32_t lw = C->TextWidth(txt);
    int32_t lx = X;
    if (Lbl->Alignment() == TAlignment::taRightJustify)
      lx += w - lw;
    else if (Lbl->Alignment() == TAlignment::taCenter)
      lx += (w - lw) / 2;
    C->TextOut(lx, Y - h * (n - k), txt);
  }
}

}  // namespace detail
}  // namespace qyr
