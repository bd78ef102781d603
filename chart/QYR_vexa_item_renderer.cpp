// The item renderer: one method per item kind, sharing the state of one RenderItems call.
#include "chart/internal/QYR_vexa_item_renderer.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "platform/Printers.h"

namespace qyr::detail {

namespace {

constexpr double kPi = 3.14159265358979323846;
// Mapped points are clipped to this box (control pixels) before they become integers.
constexpr double kClipLimit = 30000.0;
// Below 2^51 adding and taking away 1.5 * 2^52 rounds to the nearest integer, halves to the
// even one, as nearbyint does in the default rounding mode, without a library call.
constexpr double kRounder = 6755399441055744.0;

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

// The fill of every figure in black-and-white mode.
constexpr TColor kBlackWhiteFill = 0xC0C0C0;

bool InRange(double v, double a, double b) { return (v >= a && v <= b) || (v >= b && v <= a); }
// The interval [lo, hi] meets the range between a and b (either orientation).
bool Overlaps(double lo, double hi, double a, double b) {
  return hi >= std::min(a, b) && lo <= std::max(a, b);
}

}  // namespace

int32_t RoundPixel(double V) {
  if (std::isnan(V)) return 0;
  const double r = (std::clamp(V, -1e9, 1e9) + kRounder) - kRounder;
  return static_cast<int32_t>(r);
}

TItemRenderer::TItemRenderer(const TCustomVexa& Chart, TBitmap* Bitmap, int32_t OffsetX, int32_t OffsetY,
                             bool BlackWhite)
    : FChart(Chart), FC(Bitmap->Canvas()), FPrinter(IsPrinterCanvas(FC)), FBlackWhite(BlackWhite), FMarks(FC),
      FDx(OffsetX - Chart.MarginLeft()), FDy(OffsetY - Chart.MarginTop()),
      FLastX(Chart.MarginLeft()), FLastY(Chart.MarginTop()), FPenX(FLastX), FPenY(FLastY) {
  const int32_t d = Chart.MinDupMarkDist();
  FGridD = d;
  FGridW = int64_t{Chart.Width()} + 2 * d;
  FGridH = int64_t{Chart.Height()} + 2 * d;
  if (Chart.AvoidDuplicateMarks() && FGridW > 0 && FGridH > 0) FOcc.assign(static_cast<size_t>(FGridW * FGridH), -1);
  FBuf.reserve(201);
}

void TItemRenderer::Start() {
  // Texts that cannot reach the picture are not laid out: on an image, where the picture's
  // size is the drawable area.
  FTextArea = FC->IsRaster() && !FC->Mapped() && !FPrinter ? TRect(0, 0, FC->DeviceWidth(), FC->DeviceHeight())
                                                           : TRect(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX);
  FWidth = std::max<int32_t>(FChart.LineWidth(), 1);
  FPen = FBrush = FFont = FChart.ChartColor();
  FStyle = TPenStyle::psSolid;
  FC->Pen()->SetWidth(FWidth);
  FC->Pen()->SetColor(FPen);
  FC->Pen()->SetStyle(FStyle);
  FC->Pen()->SetMode(TPenMode::pmCopy);
  FC->Brush()->SetColor(FBrush);
  // Text items and character marks start from the chart's font, not from whatever the
  // canvas drew last.
  FC->Font()->Assign(FChart.Font());
  FC->Font()->SetColor(FFont);
}

void TItemRenderer::PenColor(TColor C) {
  if (C != FPen) FC->Pen()->SetColor(FPen = C);
}
void TItemRenderer::PenStyle(TPenStyle S) {
  if (S != FStyle) FC->Pen()->SetStyle(FStyle = S);
}
void TItemRenderer::BrushColor(TColor C) {
  if (C != FBrush) FC->Brush()->SetColor(FBrush = C);
}
void TItemRenderer::FontColor(TColor C) {
  if (C != FFont) FC->Font()->SetColor(FFont = C);
}

void TItemRenderer::Flush() {
  if (FBuf.empty()) return;
  CloseColumn();
  if (FBuf.size() >= 2) FC->Polyline(FBuf);
  FBuf.clear();
  if (std::isfinite(FLastX)) {
    FPenX = FLastX;
    FPenY = FLastY;
  }
}

// Adds the end of a segment; a new run begins at the segment's start (control pixels).
void TItemRenderer::AddPoint(double StartX, double StartY, TPoint P) {
  if (FBuf.empty()) {
    // A new run: the pen cannot change before it ends.
    const TPen* pen = FC->Pen();
    FReduce = FC->IsRaster() && !FC->Mapped() && pen->Width() == 1 && pen->Style() == TPenStyle::psSolid &&
              pen->Mode() == TPenMode::pmCopy;
    FColumnOpen = false;
    PushPoint(Shifted(StartX, StartY));
  }
  PushPoint(P);
}

// A point of the polyline.  Each segment is drawn without its end pixel, by Bresenham's walk;
// segments inside one pixel column are vertical runs.  A path through the points
// p0 .. pk of one column lights, in that column, every pixel between the lowest and the
// highest point, except pk's when pk is lower or higher than every point before it; the
// segments into and out of the column are the same whatever happens inside it.  The path
// p0, the first lowest, the first highest (these two in the order they came), pk lights
// exactly the same pixels, and with one colour copied pixels drawn twice stay as drawn once.
void TItemRenderer::PushPoint(TPoint P) {
  if (!FReduce) {
    BufferPoint(P);
    return;
  }
  if (FColumnOpen && P.X == FColumnLast.X) {
    ++FColumnCount;
    if (P.Y < FColumnLow.Y) {
      FColumnLow = P;
      FColumnLowAt = FColumnCount;
    }
    if (P.Y > FColumnHigh.Y) {
      FColumnHigh = P;
      FColumnHighAt = FColumnCount;
    }
    FColumnLast = P;
    return;
  }
  CloseColumn();
  BufferPoint(P);
  FColumnOpen = true;
  FColumnLow = FColumnHigh = FColumnLast = P;
  FColumnLowAt = FColumnHighAt = FColumnCount = 0;
}

// Puts the pending column's lowest, highest and last point into the buffer (its first is there).
void TItemRenderer::CloseColumn() {
  if (!FColumnOpen) return;
  FColumnOpen = false;
  if (FColumnCount == 0) return;
  const bool lowFirst = FColumnLowAt <= FColumnHighAt;
  const TPoint a = lowFirst ? FColumnLow : FColumnHigh, b = lowFirst ? FColumnHigh : FColumnLow;
  const int64_t aAt = lowFirst ? FColumnLowAt : FColumnHighAt, bAt = lowFirst ? FColumnHighAt : FColumnLowAt;
  if (aAt > 0 && aAt < FColumnCount) BufferPoint(a);
  if (bAt > aAt && bAt < FColumnCount) BufferPoint(b);
  BufferPoint(FColumnLast);
}

// The buffer holds up to 200 points; a full buffer is drawn and its last point starts the next.
void TItemRenderer::BufferPoint(TPoint P) {
  FBuf.push_back(P);
  if (FBuf.size() == 200) {
    FC->Polyline(FBuf);
    FBuf.clear();
    FBuf.push_back(P);
  }
}

TPoint TItemRenderer::Shifted(double X, double Y) const { return TPoint(RoundPixel(X) + FDx, RoundPixel(Y) + FDy); }

// A straight line between control points, clipped in floating point.
void TItemRenderer::LineF(double X0, double Y0, double X1, double Y1) {
  bool sm, em;
  if (!ClipSegment(X0, Y0, X1, Y1, -kClipLimit, kClipLimit, sm, em)) return;
  const TPoint a = Shifted(X0, Y0), b = Shifted(X1, Y1);
  FC->MoveTo(a.X, a.Y);
  FC->LineTo(b.X, b.Y);
}

void TItemRenderer::MapF(int32_t Layer, double X, double Y, double& PX, double& PY) const {
  FChart.WorldToPixelF(Layer, X, Y, PX, PY);
}

// A mapped point clipped to the limits, in bitmap pixels.
TPoint TItemRenderer::MapClip(int32_t Layer, double X, double Y) const {
  int32_t px, py;
  FChart.WorldToPixel(Layer, X, Y, px, py);
  ClipCoords(px, py);
  return TPoint(px + FDx, py + FDy);
}

// A box with both corner pixels covered; a box on one pixel is that pixel.
void TItemRenderer::BoxOrPixel(TPoint A, TPoint B, bool AsEllipse) {
  if (A.X == B.X && A.Y == B.Y) {
    FC->SetPixels(A.X, A.Y, FItemColor);
    return;
  }
  const int32_t l = std::min(A.X, B.X), t = std::min(A.Y, B.Y), r = std::max(A.X, B.X) + 1,
                b = std::max(A.Y, B.Y) + 1;
  if (AsEllipse)
    FC->Ellipse(l, t, r, b);
  else
    FC->Rectangle(l, t, r, b);
}

void TItemRenderer::BreakCurve() {
  Flush();
  FLastX = FLastY = std::numeric_limits<double>::quiet_NaN();
}

void TItemRenderer::BeginItem(const TChartItem& It) {
  FItemColor = FBlackWhite ? clBlack : It.Color;
  FItemFill = FBlackWhite ? kBlackWhiteFill : It.FillColor;
  const int32_t lw = std::max(It.LineWidth, 1);
  if (lw != FWidth) {
    Flush();
    FC->Pen()->SetWidth(FWidth = lw);
  }
  if (It.Kind != ikLineTo) Flush();
  if (It.Kind != ikMoveTo && It.Kind != ikMoveBy && It.Kind != ikLineTo) PenStyle(It.PenStyle);
}

// What a mark and a mark with an error bar do first: the pen colour, and on the printer
// the size of a character mark.
void TItemRenderer::StartMark(const TChartItem& It) {
  PenColor(FItemColor);
  if (FPrinter && It.Mark >= MarkCount) SetCanvasFontSizeScaled(FC, It.Param1);
}

void TItemRenderer::Mark(const TChartItem& It) {
  const TScaleProps* lx = FChart.GetScalePropsX(It.Layer);
  const TScaleProps* ly = FChart.GetScalePropsY(It.Layer);
  if (!InRange(It.X, lx->RangeLow(), lx->RangeHigh()) || !InRange(It.Y, ly->RangeLow(), ly->RangeHigh())) return;
  StartMark(It);
  const TPoint p = MapClip(It.Layer, It.X, It.Y);
  if (!FOcc.empty()) {
    const int64_t d = FGridD, gx = int64_t{p.X} + d, gy = int64_t{p.Y} + d;
    if (gx >= 0 && gy >= 0 && gx < FGridW && gy < FGridH) {
      if (FOcc[static_cast<size_t>(gy * FGridW + gx)] == It.Mark) return;
      for (int64_t yy = std::max<int64_t>(gy - d, 0); yy <= std::min<int64_t>(gy + d, FGridH - 1); ++yy)
        for (int64_t xx = std::max<int64_t>(gx - d, 0); xx <= std::min<int64_t>(gx + d, FGridW - 1); ++xx)
          FOcc[static_cast<size_t>(yy * FGridW + xx)] = It.Mark;
    }
  }
  FMarks.Draw(It.Mark, p.X, p.Y);
}

void TItemRenderer::ErrorBar(const TChartItem& It) {
  const TScaleProps* lx = FChart.GetScalePropsX(It.Layer);
  const TScaleProps* ly = FChart.GetScalePropsY(It.Layer);
  const double lo = std::fabs(It.X2), hi = std::fabs(It.Y2);
  const bool horizBar = It.Param1 != 0;
  const double xlo = horizBar ? It.X - lo : It.X, xhi = horizBar ? It.X + hi : It.X;
  const double ylo = horizBar ? It.Y : It.Y - lo, yhi = horizBar ? It.Y : It.Y + hi;
  if (!Overlaps(xlo, xhi, lx->RangeLow(), lx->RangeHigh()) || !Overlaps(ylo, yhi, ly->RangeLow(), ly->RangeHigh()))
    return;
  StartMark(It);
  const int32_t layer = It.Layer;
  const TPoint p = MapClip(layer, It.X, It.Y);
  BrushColor(FItemFill);
  double px, py;
  MapF(layer, It.X, It.Y, px, py);
  double ax, ay, bx, by;
  if (horizBar) {
    MapF(layer, It.X - lo, It.Y, ax, ay);
    MapF(layer, It.X + hi, It.Y, bx, by);
    LineF(px, py, ax, ay);
    LineF(ax, ay - 3, ax, ay + 4);
    LineF(px, py, bx, by);
    LineF(bx, by - 3, bx, by + 4);
  } else {
    MapF(layer, It.X, It.Y - lo, ax, ay);
    MapF(layer, It.X, It.Y + hi, bx, by);
    LineF(px, py, ax, ay);
    LineF(ax - 3, ay, ax + 4, ay);
    LineF(px, py, bx, by);
    LineF(bx - 3, by, bx + 4, by);
  }
  FMarks.Draw(It.Mark, p.X, p.Y);
}

void TItemRenderer::Line(const TChartItem& It) {
  const TColor c = FItemColor;
  PenColor(c);
  BrushColor(FItemFill);
  double x0, y0, x1, y1;
  MapF(It.Layer, It.X, It.Y, x0, y0);
  MapF(It.Layer, It.X2, It.Y2, x1, y1);
  if (RoundPixel(x0) == RoundPixel(x1) && RoundPixel(y0) == RoundPixel(y1)) {
    if (std::fabs(x0) <= kClipLimit && std::fabs(y0) <= kClipLimit) {
      const TPoint p = Shifted(x0, y0);
      FC->SetPixels(p.X, p.Y, c);
    }
  } else {
    LineF(x0, y0, x1, y1);
  }
  FPenX = x1;
  FPenY = y1;
}

void TItemRenderer::LineTo(const TChartItem& It) {
  TakeLinePen(It);
  double px, py;
  MapF(It.Layer, It.X, It.Y, px, py);
  LineToPixel(px, py);
}

// A line-to item's colours and style; a change ends the pending polyline.
void TItemRenderer::TakeLinePen(const TChartItem& It) {
  if (FItemColor != FPen || It.PenStyle != FStyle || FItemFill != FBrush) {
    Flush();
    PenColor(FItemColor);
    PenStyle(It.PenStyle);
    BrushColor(FItemFill);
  }
}

namespace {

// One axis of the chart's map in doubles: pixel = v * F + O, v being the value or its
// natural logarithm.  The chart maps in long doubles; the estimate stands in for that only
// where it must round to the same pixel and lies inside the clip box.
struct TAxisEstimate {
  double F, O;
  bool Log;
  // The estimate and the long double result differ by a few units in the last place of the
  // terms v * F and O at most; where the estimate lies inside the clip box, v * F is below
  // the limit plus |O|, so this bound is well above that difference.
  double Tol;
  TAxisEstimate(long double Factor, long double Offset, bool IsLog)
      : F(static_cast<double>(Factor)), O(static_cast<double>(Offset)), Log(IsLog),
        Tol((kClipLimit + 2 * std::fabs(O)) * 0x1p-46 + 1e-300) {}
  bool Pixel(double V, double& P, int32_t& I) const {
    double v = V;
    if (Log) {
      if (!(V > 1e-100)) return false;
      v = std::log(V);
    }
    const double d = v * F + O;
    if (!(std::fabs(d) + Tol <= kClipLimit)) return false;  // NaN too
    const double r = (d + kRounder) - kRounder;
    if (std::fabs(std::fabs(d - r) - 0.5) <= Tol) return false;  // too near a half
    P = d;
    I = static_cast<int32_t>(r);
    return true;
  }
  // Values A..B around V, whose estimate is sure of pixel I, that are all sure of pixel I:
  // the estimate grows (or falls) with the value, so the ends being sure of I is enough.
  // Where no wider range checks out, an end stays at V; on a logarithmic axis A > B.
  void Span(double V, int32_t I, double& A, double& B) const {
    A = 1;
    B = 0;
    if (Log) return;
    A = B = V;
    const double m = 4 * Tol + std::fabs(static_cast<double>(I)) * 0x1p-50;
    const double lo = (I - 0.5 + m - O) / F, hi = (I + 0.5 - m - O) / F;
    double p;
    int32_t i;
    for (const double e : {lo, hi}) {
      if (!Pixel(e, p, i) || i != I) continue;
      if (e < A) A = e;
      if (e > B) B = e;
    }
  }
};

}  // namespace

void TItemRenderer::LineToRun(const TChartItem& It, const double* XY, int32_t Count) {
  long double fx, ox, fy, oy;
  bool lx, ly;
  FChart.PixelMap(It.Layer, false, fx, ox, lx);
  FChart.PixelMap(It.Layer, true, fy, oy, ly);
  const TAxisEstimate ex(fx, ox, lx), ey(fy, oy, ly);
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  bool begun = false;
  // FLastX, FLastY may hold estimates of the previous point (WX, WY): inside the clip box
  // and rounding as the exact positions do, which is all a segment inside the box needs.
  bool approx = false;
  double wx = 0, wy = 0;
  // While inColumn, the open pixel column of the reduction and the last point are kept in
  // these locals instead of the members: a point in the same column only updates them.
  bool inColumn = false;
  TPoint low, high, last;
  int64_t lowAt = 0, highAt = 0, count = 0;
  double lastX = 0, lastY = 0;
  // The values of the column's lowest and highest point where known (NaN where not): on a
  // straight axis a value between them maps between them, and such a point changes only the
  // last point, whose pixel is worked out when it is needed (pending).
  double lowValue = 0, highValue = 0;
  bool pending = false;
  // The values of X known to lie in the open column (spanLow..spanHigh); the X pixel of the
  // last point, when it came by that test alone, is worked out when the column closes.
  double spanLow = 1, spanHigh = 0;
  bool pendingX = false;
  const int32_t layer = It.Layer;
  auto settle = [&] {
    if (pendingX) {
      pendingX = false;
      int32_t ix;
      double qy;
      if (!ex.Pixel(wx, lastX, ix)) MapF(layer, wx, wy, lastX, qy);
    }
    if (!pending) return;
    pending = false;
    int32_t iy;
    if (!ey.Pixel(wy, lastY, iy)) {
      double qx;
      MapF(layer, wx, wy, qx, lastY);
      iy = RoundPixel(lastY);
    }
    last.Y = iy + FDy;
  };
  auto leaveColumn = [&] {
    if (!inColumn) return;
    settle();
    inColumn = false;
    FColumnLow = low;
    FColumnHigh = high;
    FColumnLast = last;
    FColumnLowAt = lowAt;
    FColumnHighAt = highAt;
    FColumnCount = count;
    FLastX = lastX;
    FLastY = lastY;
  };
  for (int32_t k = 0; k < Count; ++k) {
    const double X = XY[2 * k], Y = XY[2 * k + 1];
    if (std::isnan(X) || std::isnan(Y)) {
      leaveColumn();
      BreakCurve();
      approx = false;
      continue;
    }
    double px = 0, py;
    int32_t ix = 0, iy;
    // X inside the open column's span puts the point in that column; its X pixel is left
    // to the column's close
    const bool inSpan = inColumn && X >= spanLow && X <= spanHigh;
    const bool sureX = inSpan || ex.Pixel(X, px, ix);
    const bool here = inSpan || (sureX && inColumn && ix + FDx == last.X);
    if (here && ((Y >= lowValue && Y <= highValue) || (Y <= lowValue && Y >= highValue))) {
      ++count;
      pending = true;
      pendingX = inSpan;
      lastX = px;
      wx = X;
      wy = Y;
      continue;
    }
    const bool sure = sureX && ey.Pixel(Y, py, iy);
    if (sure && here) {
      const TPoint p(last.X, iy + FDy);
      pending = false;
      pendingX = inSpan;
      ++count;
      if (p.Y < low.Y) {
        low = p;
        lowAt = count;
        lowValue = ey.Log ? kNaN : Y;
      }
      if (p.Y > high.Y) {
        high = p;
        highAt = count;
        highValue = ey.Log ? kNaN : Y;
      }
      last = p;
      lastX = px;
      lastY = py;
      wx = X;
      wy = Y;
      continue;
    }
    leaveColumn();
    if (!begun) {
      BeginItem(It);
      TakeLinePen(It);
      begun = true;
    }
    if (sure && std::isfinite(FLastX) &&
        (approx || (std::fabs(FLastX) <= kClipLimit && std::fabs(FLastY) <= kClipLimit))) {
      AddPoint(FLastX, FLastY, TPoint(ix + FDx, iy + FDy));
      FLastX = px;
      FLastY = py;
      approx = true;
      if (FReduce && FColumnOpen && !FBuf.empty()) {
        inColumn = true;
        low = FColumnLow;
        high = FColumnHigh;
        last = FColumnLast;
        lowAt = FColumnLowAt;
        highAt = FColumnHighAt;
        count = FColumnCount;
        lastX = FLastX;
        lastY = FLastY;
        pendingX = false;
        // a column opened by this point has it as its lowest and highest
        lowValue = highValue = count == 0 && !ey.Log ? Y : kNaN;
        ex.Span(X, ix, spanLow, spanHigh);
      }
    } else if (sure && !std::isfinite(FLastX)) {
      FLastX = FPenX = px;
      FLastY = FPenY = py;
      approx = true;
    } else {
      // cutting at the box needs the exact positions
      if (approx) MapF(It.Layer, wx, wy, FLastX, FLastY);
      approx = false;
      MapF(It.Layer, X, Y, px, py);
      LineToPixel(px, py);
    }
    wx = X;
    wy = Y;
  }
  leaveColumn();
  if (approx) MapF(It.Layer, wx, wy, FLastX, FLastY);
}

// The line from the last point to the mapped point (PX, PY).
void TItemRenderer::LineToPixel(double px, double py) {
  if (!std::isfinite(FLastX)) {
    // after a break: this point starts the next run
    FLastX = FPenX = px;
    FLastY = FPenY = py;
    return;
  }
  double ax = FLastX, ay = FLastY, bx = px, by = py;
  bool sm = false, em;
  // A segment inside the box needs no cutting (the common case, and the cut divides).
  const bool inside = std::fabs(ax) <= kClipLimit && std::fabs(ay) <= kClipLimit && std::fabs(bx) <= kClipLimit &&
                      std::fabs(by) <= kClipLimit;
  if (!inside && !ClipSegment(ax, ay, bx, by, -kClipLimit, kClipLimit, sm, em)) {
    Flush();
    FLastX = px;
    FLastY = py;
    return;
  }
  if (sm) Flush();  // the line comes back into the drawable area: a new run
  AddPoint(ax, ay, Shifted(bx, by));
  FLastX = px;
  FLastY = py;
}

// Pen and brush of the outlined figures: the brush is clear for a hollow one.
void TItemRenderer::FigurePenAndBrush(const TChartItem& It) {
  PenColor(FItemColor);
  BrushColor(FItemFill);
  FC->Brush()->SetStyle(It.Hollow ? TBrushStyle::bsClear : TBrushStyle::bsSolid);
}

void TItemRenderer::Rectangle(const TChartItem& It) {
  FigurePenAndBrush(It);
  BoxOrPixel(MapClip(It.Layer, It.X, It.Y), MapClip(It.Layer, It.X2, It.Y2), false);
}

void TItemRenderer::PixelRectangle(const TChartItem& It) {
  FigurePenAndBrush(It);
  int32_t px, py;
  FChart.WorldToPixel(It.Layer, It.X, It.Y, px, py);
  const int64_t hx = RoundPixel(It.X2), hy = RoundPixel(It.Y2);
  int32_t x1 = static_cast<int32_t>(std::clamp<int64_t>(px - hx, INT32_MIN, INT32_MAX));
  int32_t y1 = static_cast<int32_t>(std::clamp<int64_t>(py - hy, INT32_MIN, INT32_MAX));
  int32_t x2 = static_cast<int32_t>(std::clamp<int64_t>(px + hx, INT32_MIN, INT32_MAX));
  int32_t y2 = static_cast<int32_t>(std::clamp<int64_t>(py + hy, INT32_MIN, INT32_MAX));
  ClipCoords(x1, y1);
  ClipCoords(x2, y2);
  BoxOrPixel(TPoint(x1 + FDx, y1 + FDy), TPoint(x2 + FDx, y2 + FDy), false);
}

void TItemRenderer::BevelledRectangle(const TChartItem& It) {
  const TColor k = FItemFill;
  PenColor(k);
  BrushColor(k);
  FC->Brush()->SetStyle(TBrushStyle::bsSolid);
  const TPoint a = MapClip(It.Layer, It.X, It.Y), b = MapClip(It.Layer, It.X2, It.Y2);
  const int32_t x1 = std::min(a.X, b.X), x2 = std::max(a.X, b.X);
  const int32_t y1 = std::max(a.Y, b.Y), y2 = std::min(a.Y, b.Y);
  if (x1 == x2 && y1 == y2) {
    FC->SetPixels(x1, y1, k);
    return;
  }
  FC->Rectangle(x1, y2, x2 + 1, y1 + 1);
  auto path = [&](TColor col, std::initializer_list<TPoint> pts) {
    PenColor(col);
    FC->Polyline(std::vector<TPoint>(pts));
  };
  TColor f1 = It.FrameColor1, f2 = It.FrameColor2;
  switch (It.FrameStyle) {
    case TFrameStyle::fsRaised: std::swap(f1, f2); [[fallthrough]];
    case TFrameStyle::fsLowered:
      path(f1, {TPoint(x1, y1), TPoint(x1, y2), TPoint(x2, y2)});
      path(f2, {TPoint(x2, y2), TPoint(x2, y1), TPoint(x1, y1)});
      break;
    case TFrameStyle::fsEngraved: std::swap(f1, f2); [[fallthrough]];
    case TFrameStyle::fsEmbossed:
      path(f1, {TPoint(x1 + 1, y1), TPoint(x1 + 1, y2 + 1), TPoint(x2, y2 + 1), TPoint(x2, y1), TPoint(x1 + 1, y1)});
      path(f2, {TPoint(x1, y1 - 1), TPoint(x1, y2), TPoint(x2 - 1, y2), TPoint(x2 - 1, y1 - 1), TPoint(x1, y1 - 1)});
      break;
    default: break;
  }
}

void TItemRenderer::Bar3D(const TChartItem& It) {
  const TColor c = FItemColor;
  PenColor(c);
  BrushColor(FItemFill);
  const TPoint a = MapClip(It.Layer, It.X, It.Y), b = MapClip(It.Layer, It.X2, It.Y2);
  int32_t x1 = std::min(a.X, b.X), x2 = std::max(a.X, b.X);
  const int32_t y1 = std::min(a.Y, b.Y), y2 = std::max(a.Y, b.Y);
  if (x1 == x2 && y1 == y2) {
    FC->SetPixels(x1, y1, c);
    return;
  }
  const double ang = It.Param1 * kPi / 180.0;
  const int32_t ddx = RoundPixel(std::cos(ang) * It.Param2), ddy = RoundPixel(-std::sin(ang) * It.Param2);
  const int32_t fx1 = x1, fx2 = x2;
  if (It.Param1 > 90) std::swap(x1, x2);
  FC->Polygon({TPoint(x1, y1), TPoint(x1 + ddx, y1 + ddy), TPoint(x2 + ddx, y1 + ddy), TPoint(x2, y1)});
  FC->Polygon({TPoint(x2 + ddx, y1 + ddy), TPoint(x2, y1), TPoint(x2, y2), TPoint(x2 + ddx, y2 + ddy)});
  FC->Rectangle(fx1, y1, fx2 + 1, y2 + 1);
}

void TItemRenderer::Text(const TChartItem& It) {
  FontColor(FItemColor);
  FC->Font()->SetStyle(FChart.TextFontStyle());
  if (FPrinter)
    SetCanvasFontSizeScaled(FC, It.Param1);
  else if (It.Param1 > 0)
    FC->Font()->SetSize(It.Param1);
  BrushColor(FChart.TextBkColor());
  FC->Brush()->SetStyle(FChart.TextBkStyle() == TTextBkg::tbSolid ? TBrushStyle::bsSolid : TBrushStyle::bsClear);
  TPoint p;
  if (It.Kind == ikText) {
    p = MapClip(It.Layer, It.X, It.Y);
  } else {
    int32_t px, py;
    FChart.WorldToPixel(It.Layer, It.X, It.Y, px, py);
    const int64_t qx = int64_t{px} + RoundPixel(It.X2), qy = int64_t{py} + RoundPixel(It.Y2);
    px = static_cast<int32_t>(std::clamp<int64_t>(qx, -30000, 30000));
    py = static_cast<int32_t>(std::clamp<int64_t>(qy, -30000, 30000));
    p = TPoint(px + FDx, py + FDy);
  }
  const std::string text = It.Text.Str();
  const int32_t h = FC->TextHeight(text);
  if (TextOutside(p, text, h)) return;
  int32_t x = p.X;
  const int32_t y = p.Y - h / 2;
  if (It.Mark == 1)
    x -= FC->TextWidth(text);
  else if (It.Mark == 2)
    x -= FC->TextWidth(text) / 2;
  FC->TextOut(x, y, text);
}

// True when no pixel of Text anchored at P (a line of height H) can fall inside the text
// area, found without laying the text out.  A text of printable ASCII characters is as wide
// as its characters' advances (which the canvas keeps in a table); any other text is taken
// as at most two line heights wide per byte.  Aligned left, right or in the middle, turned
// or level, its cell lies within its width and a line height and a half of P, and its ink
// within another line height.
bool TItemRenderer::TextOutside(TPoint P, const std::string& Text, int32_t H) const {
  const bool ascii = std::all_of(Text.begin(), Text.end(), [](char ch) { return ch >= 0x20 && ch < 0x7F; });
  const int64_t h = std::max(H, 1);
  const int64_t w = ascii ? FC->TextWidth(Text) : static_cast<int64_t>(Text.size()) * 2 * h;
  const int64_t reach = 2 * w + 3 * h;
  return int64_t{P.X} + reach < FTextArea.Left || int64_t{P.X} - reach >= FTextArea.Right ||
         int64_t{P.Y} + reach < FTextArea.Top || int64_t{P.Y} - reach >= FTextArea.Bottom;
}

void TItemRenderer::MoveTo(const TChartItem& It) {
  double px, py;
  MapF(It.Layer, It.X, It.Y, px, py);
  FLastX = FPenX = px;
  FLastY = FPenY = py;
}

void TItemRenderer::Ellipse(const TChartItem& It) {
  FigurePenAndBrush(It);
  double ax, ay, bx, by;
  MapF(It.Layer, It.X - It.X2, It.Y + It.Y2, ax, ay);
  MapF(It.Layer, It.X + It.X2, It.Y - It.Y2, bx, by);
  // The ellipse's own box (not clipped: clipping would change its shape).
  BoxOrPixel(Shifted(ax, ay), Shifted(bx, by), true);
}

void TItemRenderer::MoveBy(const TChartItem& It) {
  const double nx = RoundPixel(FPenX) + static_cast<double>(RoundPixel(It.X));
  const double ny = RoundPixel(FPenY) + static_cast<double>(RoundPixel(It.Y));
  FLastX = FPenX = nx;
  FLastY = FPenY = ny;
}

void TItemRenderer::LineBy(const TChartItem& It) {
  const double sx = RoundPixel(FPenX), sy = RoundPixel(FPenY);
  const double nx = sx + RoundPixel(It.X), ny = sy + RoundPixel(It.Y);
  const TColor c = FItemColor;
  PenColor(c);
  BrushColor(FItemFill);
  LineF(sx, sy, nx, ny);
  if (std::fabs(nx) <= kClipLimit && std::fabs(ny) <= kClipLimit) {
    const TPoint p = Shifted(nx, ny);
    FC->SetPixels(p.X, p.Y, c);
  }
  FPenX = nx;
  FPenY = ny;
}

void TItemRenderer::Arrow(const TChartItem& It) {
  FigurePenAndBrush(It);
  double fx1, fy1, fx2, fy2;
  MapF(It.Layer, It.X, It.Y, fx1, fy1);
  MapF(It.Layer, It.X2, It.Y2, fx2, fy2);
  const double x1 = RoundPixel(fx1), y1 = RoundPixel(fy1), x2 = RoundPixel(fx2), y2 = RoundPixel(fy2);
  LineF(fx1, fy1, fx2, fy2);
  FPenX = fx2;
  FPenY = fy2;
  if (It.Param1 < 1) return;
  const double h = It.Param1;
  double th;
  if (x1 == x2)
    th = (y2 - y1 < 1) ? 2 * kPi : kPi;
  else
    th = std::atan((y2 - y1) / (x2 - x1)) + (x2 < x1 ? 3 * kPi / 2 : kPi / 2);
  const double w = 20 * kPi / 180;
  const double w1x = x2 - std::sin(th + w) * h, w1y = y2 + std::cos(th + w) * h;
  const double w2x = x2 - std::sin(th - w) * h, w2y = y2 + std::cos(th - w) * h;
  if (It.Hollow) {
    LineF(x2, y2, std::nearbyint(w1x), std::nearbyint(w1y));
    LineF(x2, y2, std::nearbyint(w2x), std::nearbyint(w2y));
  } else {
    auto pt = [&](double x, double y) {
      int32_t ix = RoundPixel(x), iy = RoundPixel(y);
      ClipCoords(ix, iy);
      return TPoint(ix + FDx, iy + FDy);
    };
    FC->Polygon({pt(x2, y2), pt(w1x, w1y), pt(w2x, w2y)});
  }
}

void TItemRenderer::Finish() {
  Flush();
  FC->Pen()->SetWidth(1);
}

}  // namespace qyr::detail
