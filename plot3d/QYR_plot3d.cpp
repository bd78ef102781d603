// The surface plot control: data, properties, view transform and mouse handling.
#include "plot3d/QYR_plot3d.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace qyr {

namespace {

// An angle in degrees brought into 0..360: above 360 the fraction of a turn, below 0 that
// fraction plus a turn.
double ReduceAngle(double a) {
  // For example, 450 gives Frac(1.25) * 360 = 90. Exactly 360 and exactly 0 are returned
  // unchanged.
  if (a > 360.0) return Frac(a / 360.0) * 360.0;
  if (a < 0.0) return Frac(a / 360.0) * 360.0 + 360.0;
  return a;
}

// One step of a mouse turn: at most one turn out of 0..360.
double WrapOnce(double a) {
  // For example, 370 gives 10 and -20 gives 340. MouseMove keeps X within 0..W and the anchor
  // angle within 0..360, so its sums lie in -360..720 and one step is enough.
  if (a > 360.0) return a - 360.0;
  if (a < 0.0) return a + 360.0;
  return a;
}

}  // namespace

// Painting stays suppressed while the members are set up. The matrices have no owner and the
// destructor deletes them. The 650 x 500 bounds give the centre 325, 250, and the final
// DataChanged, run with suppression off, sets the cube corners and sizes the buffers.
TPlot3D::TPlot3D(TComponent* AOwner) : TCustomControl(AOwner), FBitmap(std::make_unique<TBitmap>()) {
  FSuppressPaint = true;
  SetControlStyle(ControlStyle() + TControlStyleItem::csOpaque);
  FGridMat = new TMatrix(nullptr);
  FScrX = new TIntMatrix(nullptr);
  FScrY = new TIntMatrix(nullptr);
  FOrder = new TIntMatrix(nullptr);
  FColorArray = new TColorArray(nullptr);
  FGridMat->ChangeWatchers.Watch(this, [this](TObject*) { DataChanged(); });
  TCustomControl::SetBounds(0, 0, 650, 500);
  FCentX = Width() / 2;
  FCentY = Height() / 2;
  // The Z mapping and rotation matrix exist before any paint can use them.
  CalcZMapping();
  CalcRotMatrix();
  FSuppressPaint = false;
  DataChanged();
}

// FBitmap is freed by its unique_ptr; the raw matrices are freed here.
TPlot3D::~TPlot3D() {
  delete FColorArray;
  delete FGridMat;
  delete FScrX;
  delete FScrY;
  delete FOrder;
}

void TPlot3D::PaintNow() {
  if (FSuppressPaint) return;
  Repaint();
}

// A rotation about Z by A followed by a tilt about X by B: rows 0 and 1 give screen x and y, row 2
// the depth. Angles 0, 0 give the identity, and FViewAngleY takes no part.
void TPlot3D::CalcRotMatrix() {
  const double A = FViewAngleZ * std::numbers::pi / 180.0;
  const double B = FViewAngleX * std::numbers::pi / 180.0;
  const double ca = std::cos(A), sa = std::sin(A), cb = std::cos(B), sb = std::sin(B);
  FRotMat[0][0] = ca;
  FRotMat[0][1] = -sa;
  FRotMat[0][2] = 0.0;
  FRotMat[1][0] = cb * sa;
  FRotMat[1][1] = cb * ca;
  FRotMat[1][2] = -sb;
  FRotMat[2][0] = sb * sa;
  FRotMat[2][1] = sb * ca;
  FRotMat[2][2] = cb;
  // Entries below 1e-6 become exactly 0, so cos 90°, about 6e-17, gives a clean 0.
  for (auto& row : FRotMat)
    for (double& v : row)
      if (std::fabs(v) < 1e-6) v = 0.0;
}

// Maps the Z range onto -150..150: for a range of 0..10, FZFact = 30 and FZOffset = -150, so z =
// 10 maps to 150. A zero or non-finite span gives factor 0.
void TPlot3D::CalcZMapping() {
  const double span = FRange[2][1] - FRange[2][0];
  FZFact = std::isfinite(span) && span != 0.0 ? 300.0 / span : 0.0;
  FZOffset = -150.0 - FRange[2][0] * FZFact;
  if (!std::isfinite(FZOffset)) FZOffset = 0.0;
}

// The screen and order buffers get one entry per node; FCellDrawn gets one cleared flag per cell.
// For example, 5 x 4 nodes give 12 cells, and a single column gives 0.
void TPlot3D::ResizeBuffers() {
  const int32_t nc = FGridMat->NrOfColumns(), nr = FGridMat->NrOfRows();
  FScrX->Resize(nc, nr);
  FScrY->Resize(nc, nr);
  FOrder->Resize(nc, nr);
  FCellDrawn.assign(static_cast<std::size_t>(std::max(nc - 1, 0)) * static_cast<std::size_t>(std::max(nr - 1, 0)), 0);
}

// The corners are ±150 per axis, chosen by the bits of k as in CornerDepth. The buffers are
// resized, which clears every cell flag, only when the grid's shape changed.
void TPlot3D::DataChanged() {
  if (FSuppressPaint) return;
  for (int k = 0; k < 8; ++k) {
    FCorners[k][0] = (k & 4) ? 150.0 : -150.0;
    FCorners[k][1] = (k & 2) ? 150.0 : -150.0;
    FCorners[k][2] = (k & 1) ? 150.0 : -150.0;
  }
  const int32_t nc = FGridMat->NrOfColumns(), nr = FGridMat->NrOfRows();
  // A mismatch of FCellDrawn alone also triggers the resize, keeping the invariant that CellAtPos
  // checks.
  if (nc != FScrX->NrOfColumns() || nr != FScrX->NrOfRows() ||
      FCellDrawn.size() != static_cast<std::size_t>(std::max(nc - 1, 0)) * static_cast<std::size_t>(std::max(nr - 1, 0)))
    ResizeBuffers();
}

// Switching suppression on paints nothing; switching it off takes up pending data first and then
// repaints.
void TPlot3D::SetSuppressPaint(bool Value) {
  if (Value == FSuppressPaint) return;
  FSuppressPaint = Value;
  if (!Value) {
    DataChanged();
    PaintNow();
  }
}

// ---------------------------------------------------------------- view

void TPlot3D::SetViewAngleX(double Value) {
  // Non-finite values are ignored. The comparison comes after reduction, so setting 370 when the
  // angle is 10 repaints nothing.
  if (!std::isfinite(Value)) return;
  Value = ReduceAngle(Value);
  if (Value == FViewAngleX) return;
  FViewAngleX = Value;
  CalcRotMatrix();
  PaintNow();
}

void TPlot3D::SetViewAngleZ(double Value) {
  if (!std::isfinite(Value)) return;
  Value = ReduceAngle(Value);
  if (Value == FViewAngleZ) return;
  FViewAngleZ = Value;
  CalcRotMatrix();
  PaintNow();
}

void TPlot3D::SetMagnification(double Value) {
  // NaN is ignored; an infinity clamps to 0.1 or 5.
  if (std::isnan(Value)) return;
  FMagnification = std::clamp(Value, 0.1, 5.0);
  PaintNow();
}

void TPlot3D::SetScaleFactX(double Value) {
  if (!std::isfinite(Value)) return;
  // Any finite factor is accepted, including zero and negative values.
  FScaleFact[0] = Value;
  PaintNow();
}

void TPlot3D::SetScaleFactY(double Value) {
  if (!std::isfinite(Value)) return;
  FScaleFact[1] = Value;
  PaintNow();
}

void TPlot3D::SetScaleFactZ(double Value) {
  if (!std::isfinite(Value)) return;
  FScaleFact[2] = Value;
  PaintNow();
}

// With AutoCenter on, Value is ignored and both centres are recomputed from the size. Otherwise it
// is clamped to -Width..2*Width, for example -650..1300 for a width of 650.
void TPlot3D::SetCentX(int32_t Value) {
  if (FAutoCenter) {
    FCentX = Width() / 2;
    FCentY = Height() / 2;
    return;
  }
  if (Value == FCentX) return;
  FCentX = std::clamp(Value, -Width(), 2 * Width());
  PaintNow();
}

void TPlot3D::SetCentY(int32_t Value) {
  if (FAutoCenter) {
    FCentX = Width() / 2;
    FCentY = Height() / 2;
    return;
  }
  if (Value == FCentY) return;
  FCentY = std::clamp(Value, -Height(), 2 * Height());
  PaintNow();
}

// Only sets the centres; no repaint follows.
void TPlot3D::SetAutoCenter(bool Value) {
  FAutoCenter = Value;
  if (Value) {
    FCentX = Width() / 2;
    FCentY = Height() / 2;
  }
}

// The centre is set before the inherited Resize runs.
void TPlot3D::Resize() {
  if (FAutoCenter) {
    FCentX = Width() / 2;
    FCentY = Height() / 2;
  }
  TCustomControl::Resize();
}

// AutoCenter is left as it is.
void TPlot3D::ResetView() {
  FCentX = Width() / 2;
  FCentY = Height() / 2;
  FScaleFact = {1.0, 1.0, 1.0};
  FViewAngleX = 66.0;
  FViewAngleY = 0.0;
  FViewAngleZ = 135.0;
  FMagnification = 1.0;
  CalcRotMatrix();
  PaintNow();
}

// ---------------------------------------------------------------- axes

void TPlot3D::SetRange(int ax, int hi, double Value) {
  // Equal bounds are never stored: setting high to 5 while low is 5 stores 6. For 1e20, adding 1
  // changes nothing, so nextafter takes the next double up. No order check is made, so low may
  // exceed high.
  if (!std::isfinite(Value)) return;
  const double other = FRange[ax][1 - hi];
  if (Value == other) {
    // Moved by 1 away from the opposite bound; where 1 is below the resolution of the
    // value, by the smallest step that keeps the bounds apart.
    double moved = hi ? Value + 1.0 : Value - 1.0;
    if (moved == Value || !std::isfinite(moved))
      moved = std::nextafter(Value, hi ? INFINITY : -INFINITY);
    if (!std::isfinite(moved)) return;
    Value = moved;
  }
  FRange[ax][hi] = Value;
  // The Z mapping is recomputed whichever axis changed.
  CalcZMapping();
  PaintNow();
}

void TPlot3D::SetMinTick(int ax, int32_t Value) {
  // The clamp to 2..20 comes before the comparison, so 25 when the value is already 20 does not
  // repaint.
  Value = std::clamp(Value, 2, 20);
  if (Value == FMinTick[ax]) return;
  FMinTick[ax] = Value;
  PaintNow();
}

void TPlot3D::SetDecPlace(int ax, int32_t Value) {
  // This repaints even when the value is unchanged.
  FDecPlace[ax] = std::clamp(Value, -2, 12);
  PaintNow();
}

void TPlot3D::SetLabDist(int ax, int32_t Value) {
  if (Value == FLabDist[ax]) return;
  FLabDist[ax] = Value;
  PaintNow();
}

void TPlot3D::SetAxCaption(int ax, const std::string& Value) {
  if (Value == FCaption[ax]) return;
  FCaption[ax] = Value;
  PaintNow();
}

void TPlot3D::SetVisibleCoords(int ax, bool Value) {
  FVisibleCoords[ax] = Value;
  PaintNow();
}

// ---------------------------------------------------------------- surface and colours

void TPlot3D::StoreColor(TColor& Field, TColor Value) {
  // This repaints even when the colour is unchanged.
  Field = Value;
  PaintNow();
}

void TPlot3D::SetBoundBoxStyle(TBoundingBox Value) {
  if (Value == FBoundBoxStyle) return;
  FBoundBoxStyle = Value;
  PaintNow();
}

void TPlot3D::SetMeshKind(TMeshKind Value) {
  if (Value == FMeshKind) return;
  FMeshKind = Value;
  PaintNow();
}

void TPlot3D::SetMeshVisible(bool Value) {
  if (Value == FMeshVisible) return;
  FMeshVisible = Value;
  PaintNow();
}

void TPlot3D::SetColorCodingMode(TColorCodingMode Value) {
  if (Value == FColorCodingMode) return;
  FColorCodingMode = Value;
  PaintNow();
}

void TPlot3D::SetColorCodeAvg(bool Value) {
  if (Value == FColorCodeAvg) return;
  FColorCodeAvg = Value;
  PaintNow();
}

void TPlot3D::SetColorScaleLow(double Value) {
  // Low must stay strictly below high. To move the scale from 0..100 to 200..300, set high first,
  // then low.
  if (!std::isfinite(Value) || !(Value < FColorScaleHigh)) return;
  FColorScaleLow = Value;
  PaintNow();
}

void TPlot3D::SetColorScaleHigh(double Value) {
  if (!std::isfinite(Value) || !(Value > FColorScaleLow)) return;
  FColorScaleHigh = Value;
  PaintNow();
}

void TPlot3D::SetFrameStyle(TFrameStyle Value) {
  if (Value == FFrameStyle) return;
  FFrameStyle = Value;
  PaintNow();
}

void TPlot3D::SetColorScheme(TColorScheme Value) {
  // No equality check, so every call repaints.
  FColorScheme = Value;
  PaintNow();
}

// The value's position in the scale gives t in 0..1: with a scale of 0..100, the value 25 gives t
// = 0.25. In ccmThreeColors that t mixes low toward mid with factor 0.5.
TColor TPlot3D::CellColor(double Value) const {
  const double lo = FColorScaleLow, hi = FColorScaleHigh;
  // std::clamp passes NaN through; the check below turns the resulting NaN t into 0, so NaN gets
  // the low colour.
  const double v = std::clamp(Value, lo, hi);
  double t = (v - lo) / (hi - lo);
  if (!std::isfinite(t)) t = 0.0;
  t = std::clamp(t, 0.0, 1.0);
  // Each RGB channel is interpolated, rounded and clamped: channel values 0 and 255 at f = 0.5
  // give 127.5, which rounds to 128.
  auto mix = [](TColor a, TColor b, double f) {
    const TColor ca = ColorToRGB(a), cb = ColorToRGB(b);
    auto ch = [&](int shift) {
      const double x = ((ca >> shift) & 0xFF) + f * (static_cast<double>((cb >> shift) & 0xFF) - ((ca >> shift) & 0xFF));
      return static_cast<uint32_t>(std::clamp(std::nearbyint(x), 0.0, 255.0)) << shift;
    };
    return static_cast<TColor>(ch(0) | ch(8) | ch(16));
  };
  switch (FColorCodingMode) {
    case TColorCodingMode::ccmTwoColors:
      return mix(FColorLow, FColorHigh, t);
    case TColorCodingMode::ccmThreeColors:
      return t < 0.5 ? mix(FColorLow, FColorMid, 2.0 * t) : mix(FColorMid, FColorHigh, 2.0 * (t - 0.5));
    case TColorCodingMode::ccmColorArray: {
      // For example, with a palette of 10, t = 0.04 rounds to 0 and is raised to 1, while t = 1
      // gives 10.
      const double ix = std::nearbyint(t * FColorArray->Size());
      return FColorArray->GetColorElem(static_cast<int32_t>(std::max(ix, 1.0)));
    }
  }
  // Reached only for a mode value outside the three listed.
  return FColorLow;
}

// ---------------------------------------------------------------- mouse

void TPlot3D::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
  // The inherited MouseMove may run OnMouseMove, which can free the plot.
  const TAlive alive(this);
  TCustomControl::MouseMove(Shift, X, Y);
  if (alive.Gone()) return;  // OnMouseMove freed the plot
  const bool left = Shift.Contains(TShiftStateItem::ssLeft);
  const bool right = Shift.Contains(TShiftStateItem::ssRight);
  // A drag is measured from the state at the last move made with no button held.
  if (!left && !right) {
    FAnchorX = X;
    FAnchorY = Y;
    FAnchorCentX = FCentX;
    FAnchorCentY = FCentY;
    FAnchorMag = FMagnification;
    FAnchorAngleX = FViewAngleX;
    FAnchorAngleZ = FViewAngleZ;
  }
  const int32_t W = Width(), H = Height();
  // A handler of the action that throws does not keep the plot from showing the new view
  // or OnMouseMoveOverPlot from following the mouse; its exception goes on after them.
  THandlerErrors errors;
  // A control without area has no scale for the mouse: it ignores the actions.
  if (W > 0 && H > 0 && X >= 0 && X <= W && Y >= 0 && Y <= H) {
    // The handler sees the new values and may change them before they take effect.
    auto apply = [&](int32_t cx, int32_t cy, double ax, double az, double mag, bool zoomPan) {
      // OnMouseAction receives the values by reference and may change them. A non-finite angle or
      // a NaN magnification then keeps the old value, and OnZoomPan runs only for zoom and pan.
      // The centre is stored without the clamp of SetCentX.
      if (alive.Gone()) return;  // a paint of the step before freed the plot
      if (!RaiseEvent(this, OnMouseAction, this, cx, cy, ax, az, mag, Shift)) return;
      FCentX = cx;
      FCentY = cy;
      if (std::isfinite(ax)) FViewAngleX = ReduceAngle(ax);
      if (std::isfinite(az)) FViewAngleZ = ReduceAngle(az);
      if (!std::isnan(mag)) FMagnification = std::clamp(mag, 0.1, 5.0);
      FViewAngleY = 0.0;
      CalcRotMatrix();
      if (zoomPan) errors.Call([&] { (void)RaiseEvent(this, OnZoomPan, this); });
      if (!alive.Gone()) PaintNow();
    };
    auto rotate = [&]() {
      // Dragging across the full width turns one full turn: with W = 650, moving 65 pixels left
      // adds 36° to the Z angle. Moving up increases the X angle.
      const double az = WrapOnce((FAnchorX - X) * 360.0 / W + FAnchorAngleZ);
      const double ax = WrapOnce((FAnchorY - Y) * 360.0 / H + FAnchorAngleX);
      apply(FCentX, FCentY, ax, az, FMagnification, false);
    };
    auto zoom = [&]() {
      // Dragging over the full height upward adds 4.9 / 2 = 2.45 to the magnification: with H =
      // 500, 100 pixels up adds 0.49.
      const double d = (5.0 - 0.1) * (FAnchorY - Y) / H / 2.0;
      apply(FCentX, FCentY, FViewAngleX, FViewAngleZ, std::clamp(FAnchorMag + d, 0.1, 5.0), true);
    };
    errors.Call([&] {
      switch (FMouseAction) {
        case TMouseActMode::maRotate:
          if (left) rotate();
          break;
        case TMouseActMode::maRotXOnly:
          // Here a downward drag increases the X angle, the opposite sense to maRotate.
          if (left)
            apply(FCentX, FCentY, WrapOnce((Y - FAnchorY) * 360.0 / H + FAnchorAngleX), FViewAngleZ, FMagnification,
                  false);
          break;
        case TMouseActMode::maRotZOnly:
          if (left)
            apply(FCentX, FCentY, FViewAngleX, WrapOnce((FAnchorX - X) * 360.0 / W + FAnchorAngleZ), FMagnification,
                  false);
          break;
        case TMouseActMode::maZoom:
          if (left) zoom();
          break;
        case TMouseActMode::maPan:
          // The centre moves by the mouse's offset from the anchor.
          if (left)
            apply(FAnchorCentX + X - FAnchorX, FAnchorCentY + Y - FAnchorY, FViewAngleX, FViewAngleZ, FMagnification,
                  true);
          break;
        case TMouseActMode::maRotAndZoom:
          // With both buttons held, rotation is applied before zoom, each in its own apply.
          if (left) rotate();
          if (right) zoom();
          break;
        default: break;
      }
    });
  }
  // After the plot is freed, no member may be touched; only the collected exceptions go on.
  if (alive.Gone()) {  // a handler of the action or of the paint freed the plot
    errors.Rethrow();
    return;
  }
  int32_t cx = 0, cy = 0;
  // The cell is looked up even when the mouse is outside the control; the check inside reports
  // false there.
  const bool over = CellAtPos(X, Y, cx, cy);
  errors.Call([&] { (void)RaiseEvent(this, OnMouseMoveOverPlot, this, over, Shift, cx, cy); });
  errors.Rethrow();
}

// Among the drawn cells that contain the point, the one with the largest FOrder value is chosen.
bool TPlot3D::CellAtPos(int32_t X, int32_t Y, int32_t& CellX, int32_t& CellY) const {
  CellX = 0;
  CellY = 0;
  const int32_t nc = FScrX->NrOfColumns(), nr = FScrX->NrOfRows();
  if (FCellDrawn.size() != static_cast<std::size_t>(std::max(nc - 1, 0)) * static_cast<std::size_t>(std::max(nr - 1, 0)))
    return false;
  // Every stored corner lies within the projection limit, so a point beyond it is in no
  // cell, and the products below stay far inside 64 bits.
  if (std::abs(static_cast<int64_t>(X)) > kPlotCoordLimit || std::abs(static_cast<int64_t>(Y)) > kPlotCoordLimit)
    return false;
  bool found = false;
  int32_t best = 0;
  const int64_t mx = X, my = Y;
  for (int32_t j = 1; j < nr; ++j) {
    for (int32_t i = 1; i < nc; ++i) {
      // The cell flags are row-major, (nc - 1) per row.
      if (!FCellDrawn[static_cast<std::size_t>(j - 1) * (nc - 1) + (i - 1)]) continue;
      const int64_t px[4] = {FScrX->GetVal(i, j), FScrX->GetVal(i + 1, j), FScrX->GetVal(i + 1, j + 1), FScrX->GetVal(i, j + 1)};
      const int64_t py[4] = {FScrY->GetVal(i, j), FScrY->GetVal(i + 1, j), FScrY->GetVal(i + 1, j + 1), FScrY->GetVal(i, j + 1)};
      // A cell without area (all corners on one line) contains no point.
      int64_t area = 0;
      // This sum is twice the signed shoelace area of the quad.
      for (int k = 0; k < 4; ++k) area += px[k] * py[(k + 1) % 4] - px[(k + 1) % 4] * py[k];
      if (area == 0) continue;
      // Edges P1->P4, P4->P3, P3->P2, P2->P1.
      static constexpr int from[4] = {0, 3, 2, 1}, to[4] = {3, 2, 1, 0};
      int sum = 0;
      for (int e = 0; e < 4; ++e) {
        const int64_t x1 = px[from[e]], y1 = py[from[e]], x2 = px[to[e]], y2 = py[to[e]];
        // The sign of the cross product gives the side of the edge, and a point on the edge counts
        // as +1. A sum of four ±1 values is even, so |sum| > 2 means all four agree, whichever way
        // the quad winds.
        const int64_t cross = (x2 - x1) * (my - y1) - (y2 - y1) * (mx - x1);
        sum += cross < 0 ? -1 : 1;
      }
      if (std::abs(sum) > 2) {
        const int32_t order = FOrder->GetVal(i, j);
        // On a tie in order, the cell found first in row-major order stays.
        if (!found || order > best) {
          found = true;
          best = order;
          CellX = i;
          CellY = j;
        }
      }
    }
  }
  return found;
}

}  // namespace qyr
