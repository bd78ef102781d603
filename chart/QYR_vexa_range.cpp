// The data range of a layer and the fitting of the layers' ranges to their data.
#include <algorithm>
#include <cmath>
#include <limits>

#include "chart/QYR_vexa.h"
#include "chart/internal/QYR_vexa_spans.h"
#include "internal/QYR_liveguards.h"

namespace qyr {

namespace {

// The extremes of one axis while the items are scanned.
struct TSpan {
  // Starts empty (+inf, -inf), so the first Take sets both ends.
  double Low = std::numeric_limits<double>::infinity(), High = -std::numeric_limits<double>::infinity();
  void Take(double v) {
    if (v < Low) Low = v;
    if (v > High) High = v;
  }
};

// Widens a span by Margin percent (a factor on a logarithmic axis), then to at least
// MinSpan percent of its centre.
void Widen(double& Low, double& High, bool Logarithmic, double Margin, double MinSpan) {
  if (Logarithmic) {
    // Margin scales the log ratio. For 10..1000 with Margin 10, f = 100^0.1 ≈ 1.585, giving about
    // 6.31..1585. When Low is 0 or less, log(High) stands in for the ratio.
    const double L = Low <= 0 ? std::log(High) : std::log(High / Low);
    const double f = std::exp(Margin / 100 * L);
    if (std::isfinite(f) && f > 0) {
      High *= f;
      Low /= f;
    }
  } else {
    detail::WidenInsideDoubles(Low, High, Margin / 100);
  }
  // e is MinSpan percent of the midpoint. A span narrower than e grows by e on each side. With a
  // midpoint at or below zero, e is never positive, so nothing is added.
  const double e = MinSpan * detail::MidPoint(Low, High) / 100;
  if (e > std::fabs(High - Low)) {
    Low -= e;
    High += e;
  }
}

void OpenZeroSpan(double& Low, double& High) {
  // Opens a zero-width span by 1 on each side, so 5..5 becomes 4..6.
  if (Low == High) {
    Low -= 1;
    High += 1;
  }
}

}  // namespace

void TCustomVexa::DataRange(int32_t Layer, double Margin, double MinSpan, double& XLow, double& YLow, double& XHigh,
                            double& YHigh) const {
  TSpan x, y;
  bool any = false;
  auto point = [&](double px, double py) {
    // A point with any non-finite coordinate is dropped from both axes.
    if (!std::isfinite(px) || !std::isfinite(py)) return;
    x.Take(px);
    y.Take(py);
    any = true;
  };
  const TChartItem* it = FList->Items.data();
  for (int32_t i = 0; i < FList->NumItems; ++i, ++it) {
    if (it->Layer != Layer) continue;
    const uint8_t k = it->Kind;
    switch (k) {
      case ikMark: case ikLineTo: case ikText: case ikMoveTo: case ikTextOffset: case ikErrorBar:
        point(it->X, it->Y);
        break;
      case ikLine: case ikRectangle: case ikBevelRect: case ikBar3D: case ikArrow:
        point(it->X, it->Y);
        point(it->X2, it->Y2);
        break;
      case ikEllipse: {
        // For ellipses, X2 and Y2 are half-axes, and their sign is ignored.
        const double dx = std::fabs(it->X2), dy = std::fabs(it->Y2);
        point(it->X - dx, it->Y - dy);
        point(it->X + dx, it->Y + dy);
        break;
      }
      default: break;  // pixel moves, lines and rectangles place nothing in world units
    }
  }
  // A layer with no usable items yields 0..0 on both axes.
  if (!any) {
    XLow = YLow = XHigh = YHigh = 0;
    return;
  }
  // Layer is clamped only to pick the axis settings, so Layer 0 uses layer 1's logarithmic flags.
  const int32_t l = std::clamp(Layer, 1, MaxLayers);
  Widen(x.Low, x.High, FLayers[l].PropsX->Logarithmic(), Margin, MinSpan);
  Widen(y.Low, y.High, FLayers[l].PropsY->Logarithmic(), Margin, MinSpan);
  XLow = x.Low;
  XHigh = x.High;
  YLow = y.Low;
  YHigh = y.High;
}

void TCustomVexa::AutoRangeOne(int32_t Layer, bool OnlyY, double Margin, double MinSpan) {
  double xlo, ylo, xhi, yhi;
  DataRange(Layer, Margin, MinSpan, xlo, ylo, xhi, yhi);
  OpenZeroSpan(xlo, xhi);
  OpenZeroSpan(ylo, yhi);
  // OnlyY keeps the layer's current X range.
  if (OnlyY) {
    xlo = FLayers[Layer].PropsX->RangeLow();
    xhi = FLayers[Layer].PropsX->RangeHigh();
  } else if (FIsometric) {
    // Isometric charts recentre Y on a half span derived from the X range. This happens only if
    // both results are finite.
    const double half = IsometricHalfSpan(xlo, xhi), c = detail::MidPoint(ylo, yhi);
    if (std::isfinite(c - half) && std::isfinite(c + half)) {
      ylo = c - half;
      yhi = c + half;
    }
  }
  SetRangeJoined(Layer, true, false, xlo, ylo, xhi, yhi);
}

void TCustomVexa::AutoRangeLayers(bool OnlyY, double Margin, double MinSpan) {
  std::array<double, MaxLayers + 1> xlo{}, xhi{}, ylo{}, yhi{};
  // Raw data extents with no margin, so merging joined layers compares plain data.
  for (int32_t n = 1; n <= MaxLayers; ++n) DataRange(n, 0, 0, xlo[n], ylo[n], xhi[n], yhi[n]);
  // A visible layer whose range another layer controls widens the controller's range.
  for (int32_t j = 1; j <= MaxLayers; ++j) {
    if (!FLayers[j].Visible) continue;
    const int32_t kx = FJointLayers->GetXControlledBy(j), ky = FJointLayers->GetYControlledBy(j);
    if (!OnlyY && kx != j && kx >= 1 && kx <= MaxLayers) {
      xlo[kx] = std::min(xlo[kx], xlo[j]);
      xhi[kx] = std::max(xhi[kx], xhi[j]);
    }
    if (ky != j && ky >= 1 && ky <= MaxLayers) {
      ylo[ky] = std::min(ylo[ky], ylo[j]);
      yhi[ky] = std::max(yhi[ky], yhi[j]);
    }
  }
  for (int32_t n = 1; n <= MaxLayers; ++n) {
    OpenZeroSpan(xlo[n], xhi[n]);
    OpenZeroSpan(ylo[n], yhi[n]);
    // The margin and MinSpan are applied only when Margin is positive, after the joined layers
    // have been merged.
    if (Margin > 0) {
      Widen(xlo[n], xhi[n], FLayers[n].PropsX->Logarithmic(), Margin, MinSpan);
      Widen(ylo[n], yhi[n], FLayers[n].PropsY->Logarithmic(), Margin, MinSpan);
    }
  }
  for (int32_t n = 1; n <= MaxLayers; ++n) {
    // Each layer takes its controllers' merged ranges, so joined layers end up identical on the
    // joined axis.
    const int32_t kx = std::clamp(FJointLayers->GetXControlledBy(n), 1, MaxLayers);
    const int32_t ky = std::clamp(FJointLayers->GetYControlledBy(n), 1, MaxLayers);
    const TScaleProps* px = FLayers[n].PropsX.get();
    if (OnlyY)
      SetLayerRange(n, false, true, px->RangeLow(), ylo[ky], px->RangeHigh(), yhi[ky]);
    else
      SetLayerRange(n, false, true, xlo[kx], ylo[ky], xhi[kx], yhi[ky]);
  }
}

void TCustomVexa::AutoRange(int32_t Layer, double Margin, double MinSpan) {
  // Layer 0 fits every layer. TOwnedRollback holds FSuppressPaint true and restores it when the
  // block ends.
  if (Layer < 0 || Layer > MaxLayers) return;
  const TAlive alive(this);
  {
    // One repaint at the end.  A handler reached meanwhile may free the chart.
    const detail::TOwnedRollback restore(this, FSuppressPaint, true);
    if (Layer == 0)
      AutoRangeLayers(false, Margin, MinSpan);
    else
      AutoRangeOne(Layer, false, Margin, MinSpan);
  }
  // Repaints once, unless a handler freed the chart during the fit.
  if (!alive.Gone()) RedrawRule();
}

void TCustomVexa::AutoRangeY(int32_t Layer, double Margin, double MinSpan) {
  if (Layer < 0 || Layer > MaxLayers) return;
  const TAlive alive(this);
  {
    const detail::TOwnedRollback restore(this, FSuppressPaint, true);
    if (Layer == 0) {
      AutoRangeLayers(true, Margin, MinSpan);
    } else {
      // Isometric mode is switched off first because it ties Y to X. Its handlers may free the
      // chart, hence the check that follows.
      SetIsometric(false);
      if (alive.Gone()) return;
      AutoRangeOne(Layer, true, Margin, MinSpan);
    }
  }
  if (!alive.Gone()) RedrawRule();
}

}  // namespace qyr
