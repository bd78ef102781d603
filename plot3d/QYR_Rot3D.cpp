// The rotating point display: point list, view, preparation of the display and mouse.
#include "plot3d/QYR_Rot3D.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <numbers>

namespace qyr {

namespace {

// The sixteen fixed entries that open the colour table; PrepareDisplay resets the count to 16 each
// time, so data colours fill entries 16..31 after these.
constexpr TColor kFixedColors[16] = {0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080,
                                     0x808000, 0x808080, 0xC0C0C0, 0x0000FF, 0x00FF00, 0x00FFFF,
                                     0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF};

// Element types kept in bits 5..6 of an element flag; a record of any other kind gets type 0.
constexpr uint8_t kTypeMove = 1, kTypeLineTo = 2, kTypeMark = 3;

// round(v) of a scaled coordinate, kept within the coordinate limit; a value that is no
// number gives 0.
int32_t ScaledCoord(double v) {
  // Clamping before nearbyint keeps the cast in range, and an infinity becomes the limit; in the
  // default rounding mode a half goes to the even neighbour (2.5 gives 2).
  if (std::isnan(v)) return 0;
  const double r = std::nearbyint(std::clamp(v, -static_cast<double>(kRot3DCoordLimit), static_cast<double>(kRot3DCoordLimit)));
  return static_cast<int32_t>(r);
}

// The rotation entries are sines and cosines, so they stay within -1000..1000; cos 60° gives 500.
int32_t Thousandths(double v) { return static_cast<int32_t>(std::nearbyint(1000.0 * v)); }

bool HasPlace(double x, double y, double z) { return std::isfinite(x) && std::isfinite(y) && std::isfinite(z); }

// (v - origin) x factor, also where the difference alone exceeds the range of a double.
double FromOrigin(double v, double origin, double factor) {
  // The difference overflows when, for example, v is 1e308 and origin is -1e308; halving both
  // first gives a finite 1e308, which is scaled and doubled back (an infinite result is left to
  // ScaledCoord's clamp).
  const double d = v - origin;
  if (std::isfinite(d)) return d * factor;
  return ((v * 0.5 - origin * 0.5) * factor) * 2.0;
}

// The extremes and the mean of the points that have a place, per axis, without overflow:
// the sum is taken of the values scaled by a power of two (which is exact) that keeps it
// within the range of a double whatever the values.
struct TRot3DExtent {
  // Starting at the opposite infinities lets the first Take set both; with Count 0 they stay so,
  // and callers test Count before using them.
  double Min[3] = {INFINITY, INFINITY, INFINITY}, Max[3] = {-INFINITY, -INFINITY, -INFINITY};
  std::size_t Count = 0;  // points with a place
  double Sum[3] = {0, 0, 0};
  int Exp[3] = {0, 0, 0};

  // Fills Min, Max and Count only; the sums need a second pass once the extremes give the scale.
  void Take(double x, double y, double z) {
    if (!HasPlace(x, y, z)) return;
    const double p[3] = {x, y, z};
    for (int a = 0; a < 3; ++a) {
      Min[a] = std::min(Min[a], p[a]);
      Max[a] = std::max(Max[a], p[a]);
    }
    ++Count;
  }
  // Before the sums: the scale of axis a from its largest magnitude.
  void BeginSum(int a) {
    // ilogb(m) is the exponent e with 2^e <= m < 2^(e+1), so each scaled value is below 2 in
    // magnitude; for m = 1000, e = 9 and 1000 becomes about 1.95.
    const double m = std::max(std::fabs(Min[a]), std::fabs(Max[a]));
    Exp[a] = m > 0 ? std::ilogb(m) : 0;
    Sum[a] = 0;
  }
  void Add(double x, double y, double z) {
    if (!HasPlace(x, y, z)) return;
    Sum[0] += std::ldexp(x, -Exp[0]);
    Sum[1] += std::ldexp(y, -Exp[1]);
    Sum[2] += std::ldexp(z, -Exp[2]);
  }
  // Needs Count > 0; the quotient is scaled back by the same power of two.
  double Mean(int a) const { return std::ldexp(Sum[a] / static_cast<double>(Count), Exp[a]); }
};

}  // namespace

// The default 450 x 300 bounds give the centre 225, 150; the corners and the matrix are made here
// so the first paint has them.
TRot3D::TRot3D(TComponent* AOwner) : TCustomControl(AOwner), FBitmap(std::make_unique<TBitmap>()) {
  SetControlStyle(ControlStyle() + TControlStyleItem::csOpaque);
  TCustomControl::SetBounds(0, 0, 450, 300);
  FCentX = Width() / 2;
  FCentY = Height() / 2;
  FAnchorCentX = FCentX;
  FAnchorCentY = FCentY;
  std::copy(std::begin(kFixedColors), std::end(kFixedColors), FColorTab.begin());
  // One element in each buffer until the first PrepareDisplay replaces them.
  FElemX.resize(1);
  FElemY.resize(1);
  FElemZ.resize(1);
  FElemFlag.resize(1);
  FElemMark.resize(1);
  FElemWidth.resize(1);
  FElemSource.resize(1);
  MakeCorners();
  CalcRotMatrix();
}

TRot3D::~TRot3D() = default;

void TRot3D::PaintNow() { Repaint(); }

// ---------------------------------------------------------------- data

void TRot3D::SetAllocSize(int32_t Value) {
  // A value outside 1..1000000 is ignored and the former size stays.
  if (Value >= 1 && Value <= 1000000) FAllocSize = Value;
}

void TRot3D::ClearData() {
  // A negative width or height gives an empty bitmap rather than a failure.
  FBitmap->SetSize(std::max(Width(), 0), std::max(Height(), 0));
  TCanvas* c = FBitmap->Canvas();
  c->Brush()->SetStyle(TBrushStyle::bsSolid);
  c->Brush()->SetColor(FColorChart);
  c->FillRect(Rect(0, 0, FBitmap->Width(), FBitmap->Height()));
  // shrink_to_fit gives the memory back; the prepared elements stay as they are.
  FItems.clear();
  FItems.shrink_to_fit();
}

void TRot3D::AddPoint(uint8_t Mark, double X, double Y, double Z) {
  // With AllocSize 1000 the capacity goes 1000, 2000, 4000: once the list exceeds AllocSize it
  // doubles.
  if (FItems.size() == FItems.capacity()) {
    // Grows by AllocSize records, and at least by the size of the list, so that adding
    // many points takes time in proportion to their number.
    const std::size_t step = std::max<std::size_t>(static_cast<std::size_t>(FAllocSize), FItems.size());
    FItems.reserve(FItems.size() + step);
  }
  TRot3DItem it;
  it.X = X;
  it.Y = Y;
  it.Z = Z;
  // The colour is the one set by SetDataColor when the point is added.
  it.Color = FDataColor;
  it.Reserved = 0;
  it.Kind = 1;
  it.Mark = Mark;
  FItems.push_back(it);
}

void TRot3D::GetDataItem(int32_t Index, TRot3DItem& Item) const {
  // On an empty list the message reads out of range 0..-1.
  if (Index < 0 || static_cast<std::size_t>(Index) >= FItems.size())
    throw EQYRRot3DError("Component \"" + Name() + "\": data item index " + std::to_string(Index) +
                         " out of range 0.." + std::to_string(static_cast<int64_t>(FItems.size()) - 1));
  Item = FItems[static_cast<std::size_t>(Index)];
}

void TRot3D::SetDataItem(int32_t Index, const TRot3DItem& Item) {
  if (Index < 0 || static_cast<std::size_t>(Index) >= FItems.size())
    throw EQYRRot3DError("Component \"" + Name() + "\": data item index " + std::to_string(Index) +
                         " out of range 0.." + std::to_string(static_cast<int64_t>(FItems.size()) - 1));
  // A record of kind 0 or 5 is ignored without error and the old record stays.
  if (Item.Kind == 0 || Item.Kind == 5) return;
  FItems[static_cast<std::size_t>(Index)] = Item;
}

void TRot3D::PrepareDisplay() {
  // 1. The extremes of the points and the number of display elements.  A point with a
  // coordinate that is no number (NaN or infinite) has no place: it counts neither for the
  // mean nor for the spans, and is not drawn.
  TRot3DExtent ext;
  // One element per record, two for kind 3; records of kinds 1, 3, 2 give n = 4.
  std::size_t n = 0;
  for (const TRot3DItem& it : FItems) {
    ext.Take(it.X, it.Y, it.Z);
    ++n;
    if (it.Kind == 3) {
      ext.Take(it.X2, it.Y2, it.Z2);
      ++n;
    }
  }
  // 2.
  if (n == 0) return;
  // 3. The mean of the first points over the elements with a place; with no such point the
  // origin stays.
  if (FAutoOrigin && ext.Count > 0) {
    for (int a = 0; a < 3; ++a) ext.BeginSum(a);
    for (const TRot3DItem& it : FItems) ext.Add(it.X, it.Y, it.Z);
    for (int a = 0; a < 3; ++a) FOrigin[a] = ext.Mean(a);
  }
  // 4. New buffers first, so that a failure leaves the display as it was.
  std::vector<int32_t> ex, ey, ez, src;
  std::vector<uint8_t> flag, mark, width;
  try {
    // Element indices and ElementCount are 32-bit, so a larger count is treated as a memory
    // failure.
    if (n > static_cast<std::size_t>(INT32_MAX)) throw std::bad_alloc();
    ex.resize(n);
    ey.resize(n);
    ez.resize(n);
    src.resize(n);
    flag.resize(n);
    mark.resize(n);
    width.resize(n);
  } catch (const std::bad_alloc&) {
    // FOrigin may already have been changed in step 3 when this is thrown.
    throw EQYRRot3DError("Component \"" + Name() + "\": insufficient memory");
  }
  // 5. Scale factors.
  if (FAutoScale) {
    for (int a = 0; a < 3; ++a) {
      // Half the span, which does not overflow.
      const double half = ext.Count > 0 ? ext.Max[a] / 2 - ext.Min[a] / 2 : 0.0;
      FScaleFact[a] = half > 0.5e-30 ? 500.0 / half : 1.0;
    }
    if (FIsoMetric) {
      // The smallest factor lets the widest axis fit, the others being drawn smaller.
      const double f = std::min({FScaleFact[0], FScaleFact[1], FScaleFact[2]});
      FScaleFact[0] = FScaleFact[1] = FScaleFact[2] = f;
    }
  } else if (FIsoMetric) {
    // Without AutoScale, isometric copies the X factor to Y and Z.
    FScaleFact[1] = FScaleFact[2] = FScaleFact[0];
  }
  // 6.
  for (int a = 0; a < 3; ++a) {
    // The bounds are in scaled units; 0 when no point has a place.
    FBoundsHi[a] = ext.Count > 0 ? ScaledCoord(FromOrigin(ext.Max[a], FOrigin[a], FScaleFact[a])) : 0;
    FBoundsLo[a] = ext.Count > 0 ? ScaledCoord(FromOrigin(ext.Min[a], FOrigin[a], FScaleFact[a])) : 0;
  }
  // 7. The elements.
  FColorsUsed = 16;
  std::size_t e = 0;
  for (std::size_t i = 0; i < FItems.size(); ++i) {
    const TRot3DItem& it = FItems[i];
    int ci = -1;
    // No break: with duplicate table entries the last match is used.
    for (int k = 0; k < FColorsUsed; ++k)
      if (FColorTab[static_cast<std::size_t>(k)] == it.Color) ci = k;
    if (ci < 0) {
      if (FColorsUsed < 32) {
        ci = FColorsUsed++;
        FColorTab[static_cast<std::size_t>(ci)] = it.Color;
      } else {
        // With the table full, every further colour shares entry 31.
        ci = 31;
      }
    }
    // Each call fills slot e and records i, so every element leads back to its record.
    auto put = [&](double x, double y, double z, uint8_t type, uint8_t mk, uint8_t wd) {
      ex[e] = ScaledCoord(FromOrigin(x, FOrigin[0], FScaleFact[0]));
      ey[e] = ScaledCoord(FromOrigin(y, FOrigin[1], FScaleFact[1]));
      ez[e] = ScaledCoord(FromOrigin(z, FOrigin[2], FScaleFact[2]));
      src[e] = static_cast<int32_t>(i);
      // Type 2 with colour index 5 gives (2 << 5) | 5 = 69; a point with no place adds 0x80.
      const uint8_t placeless = HasPlace(x, y, z) ? 0 : kPlaceless;
      flag[e] = static_cast<uint8_t>(placeless | (type << 5) | (ci & 31));
      mark[e] = mk;
      width[e] = wd;
      ++e;
    };
    // The record's Mark goes to the mark buffer for kind 1 and to the width buffer for kinds 2 and
    // 3.
    switch (it.Kind) {
      case 1:
        put(it.X, it.Y, it.Z, kTypeMark, it.Mark, 0);
        break;
      case 2:
        put(it.X, it.Y, it.Z, kTypeLineTo, 0, it.Mark);
        break;
      case 3:
        // Kind 3 is a move to the first point then a line to the second, so it never joins the
        // previous pen position.
        put(it.X, it.Y, it.Z, kTypeMove, 0, 0);
        put(it.X2, it.Y2, it.Z2, kTypeLineTo, 0, it.Mark);
        break;
      case 4:
        put(it.X, it.Y, it.Z, kTypeMove, 0, 0);
        break;
      // Kind 0 and any unknown kind give an element of type 0.
      default:
        put(it.X, it.Y, it.Z, 0, 0, 0);
        break;
    }
  }
  // The swaps come after every element is filled; the old buffers are freed when the locals end.
  FElemX.swap(ex);
  FElemY.swap(ey);
  FElemZ.swap(ez);
  FElemSource.swap(src);
  FElemFlag.swap(flag);
  FElemMark.swap(mark);
  FElemWidth.swap(width);
  // 8.
  PaintNow();
}

// ---------------------------------------------------------------- view

void TRot3D::CalcRotMatrix() {
  // The choice follows MouseRot3Axes, which also decides which angles a drag changes.
  if (FMouseRot3Axes)
    CalcRotMatrixXYZ();
  else
    CalcRotMatrixXZ();
}

void TRot3D::CalcRotMatrixXZ() {
  // Degrees to radians; a and b swap the first two columns for right-handed axes, and the X row
  // has no Z part here.
  const double X = FViewAngle[0] * std::numbers::pi / 180.0, Z = FViewAngle[2] * std::numbers::pi / 180.0;
  const int a = FAxDir == TAxDir::adLeftHanded ? 0 : 1, b = 1 - a;
  FRotMat[0][a] = Thousandths(std::cos(Z));
  FRotMat[0][b] = Thousandths(-std::sin(Z));
  FRotMat[0][2] = 0;
  FRotMat[1][a] = Thousandths(std::cos(X) * std::sin(Z));
  FRotMat[1][b] = Thousandths(std::cos(Z) * std::cos(X));
  FRotMat[1][2] = Thousandths(-std::sin(X));
  FRotMat[2][a] = Thousandths(std::sin(X) * std::sin(Z));
  FRotMat[2][b] = Thousandths(std::sin(X) * std::cos(Z));
  FRotMat[2][2] = Thousandths(std::cos(X));
}

void TRot3D::CalcRotMatrixXYZ() {
  const double X = FViewAngle[0] * std::numbers::pi / 180.0, Y = FViewAngle[1] * std::numbers::pi / 180.0,
               Z = FViewAngle[2] * std::numbers::pi / 180.0;
  const double sx = std::sin(X), cx = std::cos(X), sy = std::sin(Y), cy = std::cos(Y), sz = std::sin(Z),
               cz = std::cos(Z);
  const int a = FAxDir == TAxDir::adLeftHanded ? 0 : 1, b = 1 - a;
  FRotMat[0][a] = Thousandths(cy * cz);
  FRotMat[0][b] = Thousandths(sx * sy * cz - cx * sz);
  FRotMat[0][2] = Thousandths(cx * sy * cz + sx * sz);
  FRotMat[1][a] = Thousandths(cy * sz);
  FRotMat[1][b] = Thousandths(sx * sy * sz + cx * cz);
  FRotMat[1][2] = Thousandths(cx * sy * sz - sx * cz);
  FRotMat[2][a] = Thousandths(-sy);
  FRotMat[2][b] = Thousandths(sx * cy);
  FRotMat[2][2] = Thousandths(cx * cy);
}

void TRot3D::SetViewAngle(int ax, double Value) {
  // The anchor angle moves too, so a drag that follows starts from the new angle.
  if (!std::isfinite(Value) || Value == FViewAngle[ax]) return;
  FViewAngle[ax] = Value;
  FAnchorAngle[ax] = Value;
  CalcRotMatrix();
  PaintNow();
}

void TRot3D::SetViewAngles(double AngleX, double AngleY, double AngleZ) {
  if (!std::isfinite(AngleX) || !std::isfinite(AngleY) || !std::isfinite(AngleZ)) return;
  if (AngleX == FViewAngle[0] && AngleY == FViewAngle[1] && AngleZ == FViewAngle[2]) return;
  FViewAngle[0] = FAnchorAngle[0] = AngleX;
  FViewAngle[1] = FAnchorAngle[1] = AngleY;
  FViewAngle[2] = FAnchorAngle[2] = AngleZ;
  CalcRotMatrix();
  PaintNow();
}

void TRot3D::SetMagnification(double Value) {
  if (std::isnan(Value)) return;
  // The divisor stays within 800..40000; 0.8 gives 5000, the default.
  Value = std::clamp(Value, 0.1, 5.0);
  FMagDiv = static_cast<int32_t>(std::nearbyint(4000.0 / Value));
  PaintNow();
}

void TRot3D::SetCentX(int32_t Value) {
  // The test is against the unclamped value, then the centre is held within 0..Width.
  if (Value == FCentX) return;
  FCentX = std::clamp(Value, 0, std::max(Width(), 0));
  PaintNow();
}

void TRot3D::SetCentY(int32_t Value) {
  if (Value == FCentY) return;
  FCentY = std::clamp(Value, 0, std::max(Height(), 0));
  PaintNow();
}

void TRot3D::SetOrigin(int ax, double Value) {
  // No PrepareDisplay here; with AutoOrigin on and a point with a place, the next PrepareDisplay
  // replaces this value.
  if (!std::isfinite(Value) || Value == FOrigin[ax]) return;
  FOrigin[ax] = Value;
  PaintNow();
}

void TRot3D::SetAutoOrigin(bool Value) {
  if (Value == FAutoOrigin) return;
  FAutoOrigin = Value;
  // With an empty list PrepareDisplay returns at once and nothing is repainted.
  PrepareDisplay();
}

void TRot3D::SetAutoScale(bool Value) {
  if (Value == FAutoScale) return;
  FAutoScale = Value;
  PrepareDisplay();
}

void TRot3D::SetIsoMetric(bool Value) {
  if (Value == FIsoMetric) return;
  FIsoMetric = Value;
  PrepareDisplay();
}

void TRot3D::MakeCorners() {
  for (int k = 0; k < 8; ++k) {
    // Bit 2 of k picks the X sign, bit 1 Y, bit 0 Z; k = 5 gives (+, -, +).
    FCorners[k][0] = (k & 4) ? FCubeHalf : -FCubeHalf;
    FCorners[k][1] = (k & 2) ? FCubeHalf : -FCubeHalf;
    FCorners[k][2] = (k & 1) ? FCubeHalf : -FCubeHalf;
  }
}

void TRot3D::SetBoundBoxStyle(TBoundingBox Value) {
  if (Value == FBoundBoxStyle) return;
  FBoundBoxStyle = Value;
  PaintNow();
}

void TRot3D::SetBoundBoxSize(int32_t Value) {
  // Odd sizes lose one: 801 gives half 400 and size 800.
  if (Value == 2 * FCubeHalf) return;
  FCubeHalf = std::clamp(Value, 0, 4000) / 2;
  MakeCorners();
  PaintNow();
}

void TRot3D::SetAxSize(int32_t Value) {
  if (Value == FAxSize) return;
  FAxSize = std::clamp(Value, 0, 4000);
  PaintNow();
}

void TRot3D::SetAxDir(TAxDir Value) {
  if (Value == FAxDir) return;
  FAxDir = Value;
  CalcRotMatrix();
  PaintNow();
}

void TRot3D::SetAxName(int ax, const std::string& Value) {
  if (Value == FAxName[ax]) return;
  FAxName[ax] = Value;
  PaintNow();
}

void TRot3D::SetShowAxes(bool Value) {
  if (Value == FShowAxes) return;
  FShowAxes = Value;
  PaintNow();
}

void TRot3D::SetMouseRot3Axes(bool Value) {
  if (Value == FMouseRot3Axes) return;
  FMouseRot3Axes = Value;
  CalcRotMatrix();
  PaintNow();
}

void TRot3D::StoreColor(TColor& Field, TColor Value) {
  Field = Value;
  PaintNow();
}

void TRot3D::SetColorScheme(TColorScheme Value) {
  if (Value == FColorScheme) return;
  FColorScheme = Value;
  PaintNow();
}

void TRot3D::SetFrameStyle(TFrameStyle Value) {
  if (Value == FFrameStyle) return;
  FFrameStyle = Value;
  PaintNow();
}

void TRot3D::SetTextFontStyle(TFontStyles Value) {
  FTextFontStyle = Value;
  PaintNow();
}

void TRot3D::SetTextMarkSize(uint8_t Value) {
  FTextMarkSize = Value;
  PaintNow();
}

// ---------------------------------------------------------------- mouse

void TRot3D::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
  // The check must be made before the base call, whose handler may free this control.
  const TAlive alive(this);
  TCustomControl::MouseMove(Shift, X, Y);
  if (alive.Gone()) return;  // OnMouseMove freed the display
  const bool left = Shift.Contains(TShiftStateItem::ssLeft);
  const bool right = Shift.Contains(TShiftStateItem::ssRight);
  // With no button down, every move resets the anchor, so a drag measures from where the button
  // went down.
  if (!left && !right) {
    FAnchorX = X;
    FAnchorY = Y;
    FAnchorCentX = FCentX;
    FAnchorCentY = FCentY;
    FAnchorMag = 4000.0 / FMagDiv;
    for (int a = 0; a < 3; ++a) FAnchorAngle[a] = FViewAngle[a];
    return;
  }
  const int32_t W = Width(), H = Height();
  // A control without area has no scale for the mouse: it ignores the actions.
  if (W <= 0 || H <= 0 || X < 0 || X > W || Y < 0 || Y > H) return;
  // The mouse turns the view from the anchor, which stays where the drag began.
  auto rotate = [&]() {
    if (FMouseRot3Axes) {
      // With W = 450, moving 45 pixels left adds 36°; the H term adds a whole turn, which does not
      // change the view.
      FViewAngle[0] = (FAnchorX - X) * 360.0 / W + FAnchorAngle[0];
      FViewAngle[1] = (H + Y - FAnchorY) * 360.0 / H + FAnchorAngle[1];
    } else {
      FViewAngle[2] = (FAnchorX - X) * 360.0 / W + FAnchorAngle[2];
      FViewAngle[0] = (H + Y - FAnchorY) * 360.0 / H + FAnchorAngle[0];
    }
    CalcRotMatrix();
    PaintNow();
  };
  auto zoom = [&]() {
    // A full-height drag up changes the magnification by 4.9, clamped to 0.1..5; from 0.8 with H =
    // 300, 60 pixels up gives 1.78 and divisor 2247.
    const double d = std::clamp((5.0 - 0.1) * (FAnchorY - Y) / H, 0.1 - FAnchorMag, 5.0 - FAnchorMag);
    FMagDiv = static_cast<int32_t>(std::nearbyint(4000.0 / std::clamp(FAnchorMag + d, 0.1, 5.0)));
    PaintNow();
  };
  switch (FMouseAction) {
    case TMouseActMode::maRotate:
      if (left) rotate();
      break;
    case TMouseActMode::maZoom:
      if (left) zoom();
      break;
    case TMouseActMode::maPan:
      if (left) {
        // Unlike SetCentX, panning does not clamp the centre to the control.
        FCentX = FAnchorCentX + X - FAnchorX;
        FCentY = FAnchorCentY + Y - FAnchorY;
        PaintNow();
      }
      break;
    case TMouseActMode::maRotAndZoom:
      if (left) rotate();
      // After rotate's paint, zooming only while the control still lives.
      if (right && !alive.Gone()) zoom();  // the paint's handlers may free the display
      break;
    default:
      break;
  }
}

}  // namespace qyr
