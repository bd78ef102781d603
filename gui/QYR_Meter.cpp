/*
 * Draws an analogue dial meter: a scale arc from FMinValue to FMaxValue (linear or logarithmic),
 * coloured bands split by a low and a high threshold, one or two needles, a caption, an anchor
 * cover and two limit lamps. TNeedleLayout holds one needle's look; its setters and Assign end in
 * Changed, and the meter watches both layouts and the caption font so that a change repaints it.
 * Value setters clamp, set the lamp flags, raise one range event and repaint; while the form loads
 * they store values unchecked and Loaded() repairs them. CalcMeterLayoutParams turns the size and
 * rims into the centre, radius and sweep angle that every value, angle and pixel conversion uses.
 * Paint builds the picture on an off-screen bitmap in a fixed order, copies it to the canvas at
 * the end, and stops as soon as an event call returns false.
 */
#include "gui/QYR_Meter.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "base/QYR_stringl.h"
#include "math/QYR_math1.h"
#include "platform/SysUtils.h"
#include "gui/internal/QYR_setters.h"

namespace qyr {

namespace {

// Degrees-to-radians factor; every angle is kept in degrees until it reaches sin or cos.
constexpr double kDeg = M_PI / 180.0;

bool Finite(double x) { return std::isfinite(x); }

// The error_code overload does not throw: an unreadable path gives false, the same as an empty
// name or a name that is not a regular file.
bool FileThere(const std::string& Name) {
  std::error_code ec;
  return !Name.empty() && std::filesystem::is_regular_file(Name, ec);
}

}  // namespace

// ================================================================ TNeedleLayout

#define QYR_NL_SETTER(Name, Field, Type) QYR_CHANGE_SETTER(TNeedleLayout, Name, Field, Type, Changed())
// Each needle-layout setter is given Changed() as its action, so a real change reaches the
// watchers.
QYR_NL_SETTER(SetColorBody, FColorFill, TColor)
QYR_NL_SETTER(SetColorOutline, FColorLine, TColor)
QYR_NL_SETTER(SetHeadSize, FSize1, int32_t)
QYR_NL_SETTER(SetThickness, FThickness, int32_t)
QYR_NL_SETTER(SetHeadMidLeng, FBackShift1, int32_t)
QYR_NL_SETTER(SetShadowDx, FShadowDx, int32_t)
QYR_NL_SETTER(SetShadowDy, FShadowDy, int32_t)
QYR_NL_SETTER(SetShadowColor, FShadowColor, TColor)
QYR_NL_SETTER(SetVisible, FVisible, bool)
#undef QYR_NL_SETTER

void TNeedleLayout::SetNeedleLength(int32_t Value) {
  // Percent of the dial radius (less 4 pixels, see DrawNeedle). The check comes after clamping, so
  // a repeated out-of-range value does not notify again.
  Value = std::clamp(Value, 0, 100);
  if (Value == FPctNeedleLeng) return;
  FPctNeedleLeng = Value;
  Changed();
}

// Degrees, clamped to 0..180.
void TNeedleLayout::SetArrowAngle1(int32_t Value) {
  Value = std::clamp(Value, 0, 180);
  if (Value == FAngle1) return;
  FAngle1 = Value;
  Changed();
}

void TNeedleLayout::Changed() { NotifyChange(this); }

// Copies fields directly rather than through the setters, so the clamps are not rerun and watchers
// get one notification instead of one per field. Any other source type goes to the base class.
void TNeedleLayout::Assign(const TPersistent* Source) {
  const auto* src = dynamic_cast<const TNeedleLayout*>(Source);
  if (!src) {
    TPersistent::Assign(Source);
    return;
  }
  FColorFill = src->FColorFill;
  FColorLine = src->FColorLine;
  FSize1 = src->FSize1;
  FThickness = src->FThickness;
  FPctNeedleLeng = src->FPctNeedleLeng;
  FAngle1 = src->FAngle1;
  FBackShift1 = src->FBackShift1;
  FShadowDx = src->FShadowDx;
  FShadowDy = src->FShadowDy;
  FShadowColor = src->FShadowColor;
  FVisible = src->FVisible;
  Changed();
}

// ================================================================ TMeter: set-up

TMeter::TMeter(TComponent* AOwner)
    : TGraphicControl(AOwner),
      AuxBGBmp(std::make_unique<TBitmap>(10, 10)),
      AuxACBmp(std::make_unique<TBitmap>(10, 10)),
      AuxACMaskBmp(std::make_unique<TBitmap>(10, 10)),
      FFontCaption(std::make_unique<TFont>()),
      FNeedleLayout(std::make_unique<TNeedleLayout>()),
      FNeedle2Layout(std::make_unique<TNeedleLayout>()) {
  // The caption font starts as a copy of the control's font. The second needle starts hidden, so
  // SetValue2 raises no range event until it is shown.
  FFontCaption->Assign(Font());
  FNeedle2Layout->SetVisible(false);
  // The meter watches its needle layouts and caption font apart from their OnChange, which
  // is the program's.
  FNeedleLayout->ChangeWatchers.Watch(this, [this](TObject* s) { StyleChanged(s); });
  FNeedle2Layout->ChangeWatchers.Watch(this, [this](TObject* s) { StyleChanged(s); });
  // A font change only needs a repaint; the layout does not depend on it.
  FFontCaption->ChangeWatchers.Watch(this, [this](TObject*) { Repaint(); });
  // Keeps the position and gives the default size of 297 by 209; TMeter::SetBounds also computes
  // the layout.
  SetBounds(Left(), Top(), 297, 209);
  CalcMeterLayoutParams();
}

// The unique_ptr members free the bitmaps, caption font and needle layouts.
TMeter::~TMeter() = default;

void TMeter::Loaded() {
  TGraphicControl::Loaded();
  // Values stored unchecked while loading: the range must be ordered and a logarithmic
  // scale needs positive ends.
  if (!Finite(FMinValue)) FMinValue = 0;
  // Example: min 5 and max 5 give max 6; for ends so large that adding 1 changes nothing, max
  // becomes the next representable number above min.
  if (!Finite(FMaxValue) || !(FMaxValue > FMinValue)) {
    FMaxValue = FMinValue + 1;
    if (!(FMaxValue > FMinValue)) FMaxValue = std::nextafter(FMinValue, HUGE_VAL);
  }
  // A log scale needs both ends above 1e-100, else log() of an end would be unusable.
  if (FLogarithmic && !(FMinValue > 1e-100 && FMaxValue > 1e-100)) FLogarithmic = false;
  if (std::isnan(FValue)) FValue = FMinValue;
  if (std::isnan(FValue2)) FValue2 = FMinValue;
  // The low threshold is clamped first, then the high one into [low, max], so min <= low <= high
  // <= max holds afterwards; NaN takes the nearest end.
  FLowThreshold = std::isnan(FLowThreshold) ? FMinValue : std::clamp(FLowThreshold, FMinValue, FMaxValue);
  FHighThreshold = std::isnan(FHighThreshold) ? FMaxValue : std::clamp(FHighThreshold, FLowThreshold, FMaxValue);
  FValue = std::clamp(FValue, FMinValue, FMaxValue);
  FValue2 = std::clamp(FValue2, FMinValue, FMaxValue);
  // Picture files are loaded only now, when their names are final.
  if (!FBakGndFName.empty()) LoadBackground();
  if (!FACoverFName.empty()) LoadAnchor();
  Repaint();
}

// A missing or unreadable file clears the name, which makes Paint fall back to the solid
// background colour. Loading into a temporary keeps the old bitmap when loading throws.
void TMeter::LoadBackground() {
  if (!FileThere(FBakGndFName)) {
    FBakGndFName.clear();
    return;
  }
  try {
    auto bmp = std::make_unique<TBitmap>();
    bmp->LoadFromFile(FBakGndFName);
    AuxBGBmp = std::move(bmp);
  } catch (const Exception&) {
    FBakGndFName.clear();
  }
}

// Both bitmaps are replaced only when both loads succeed; a failure clears the name and leaves the
// old bitmaps. The loaded mask copy is then overwritten by BuildAnchorMask.
void TMeter::LoadAnchor() {
  if (!FileThere(FACoverFName)) {
    FACoverFName.clear();
    return;
  }
  try {
    auto img = std::make_unique<TBitmap>();
    img->LoadFromFile(FACoverFName);
    auto mask = std::make_unique<TBitmap>();
    mask->LoadFromFile(FACoverFName);
    AuxACBmp = std::move(img);
    AuxACMaskBmp = std::move(mask);
  } catch (const Exception&) {
    FACoverFName.clear();
    return;
  }
  BuildAnchorMask();
}

// The mask is white where the anchor picture is black (those pixels stay transparent) and
// black elsewhere.
void TMeter::BuildAnchorMask() {
  const int32_t w = AuxACBmp->Width(), h = AuxACBmp->Height();
  auto mask = std::make_unique<TBitmap>(w, h);
  // 32-bit format gives 4 bytes per pixel, so bytes 4x..4x+2 are the colour channels of pixel x;
  // the fourth byte is not examined or written.
  mask->SetPixelFormat(TPixelFormat::pf32bit);
  // A converted copy is scanned so the anchor picture keeps its own pixel format.
  TBitmap src;
  src.Assign(AuxACBmp.get());
  src.SetPixelFormat(TPixelFormat::pf32bit);
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* s = src.ScanLine(y);
    uint8_t* d = mask->ScanLine(y);
    for (int32_t x = 0; x < w; ++x) {
      const bool black = s[4 * x] == 0 && s[4 * x + 1] == 0 && s[4 * x + 2] == 0;
      const uint8_t v = black ? 255 : 0;
      d[4 * x] = d[4 * x + 1] = d[4 * x + 2] = v;
    }
  }
  AuxACMaskBmp = std::move(mask);
}

// TAlive records whether the meter is freed during the base call, so nothing of it is touched
// afterwards.
void TMeter::SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) {
  const TAlive alive(this);
  TGraphicControl::SetBounds(ALeft, ATop, AWidth, AHeight);  // OnResize may free the meter
  if (alive.Gone()) return;
  if (FNeedleLayout) CalcMeterLayoutParams();
}

// The sender is ignored: a change to either needle layout just repaints.
void TMeter::StyleChanged(TObject*) { Repaint(); }

// ================================================================ layout and conversions

void TMeter::CalcMeterLayoutParams() {
  // Example with all rims 0 and mlCirc180 at 297 by 209: R = min(148 - 8, 209 - 16) = 140, centre
  // (148, 201). W / 2 is integer division. The radius set here stays in force for a layout no case
  // names.
  const int32_t W = Width(), H = Height();
  const int32_t RB = FBRim, RS = FSRim, RT = FTRim;
  double R = H - RB - RT - 16;
  FMeterCenterX = W / 2;
  FMeterCenterY = H - RB - 8;
  FMeterAngle = 90;
  switch (FMeterLayout) {
    case TMeterLayout::mlCirc90:
      FMeterAngle = 90;
      // A 90-degree sweep centred on the top reaches R*sin(45°) to each side, so the width limit
      // is divided by sin 45°, i.e. times 1.414.
      R = std::min<double>(H - RB - RT - 16, (W / 2.0 - RS - 8) * 1.414);
      break;
    case TMeterLayout::mlCirc120:
      FMeterAngle = 120;
      // Half of 120 degrees is 60; 1 / sin 60° = 1.1547.
      R = std::min<double>(H - RB - RT - 16, (W / 2.0 - RS - 8) * 1.1547);
      break;
    case TMeterLayout::mlCirc180:
      FMeterAngle = 180;
      // A half circle needs R to each side and R upwards from a centre near the bottom rim.
      R = std::min<double>(W / 2 - RS - 8, H - RT - RB - 16);
      break;
    case TMeterLayout::mlCirc270:
      FMeterAngle = 270;
      // Beyond 180 degrees the arc dips below the centre by R*sin(45°), so the height holds 1.7071
      // R and the centre moves up to R below the top rim plus 8.
      R = std::min<double>(W / 2 - RS - 8, (H - RT - RB - 16) / 1.7071);
      FMeterCenterY = static_cast<int32_t>(Round(RT + 8 + R));
      break;
    case TMeterLayout::mlCirc300:
      FMeterAngle = 300;
      // For 300 degrees the dip is R*sin(60°), so the height holds 1.866 R.
      R = std::min<double>(W / 2 - RS - 8, (H - RT - RB - 16) / 1.866);
      FMeterCenterY = static_cast<int32_t>(Round(RT + 8 + R));
      break;
    case TMeterLayout::mlCirc360:
      FMeterAngle = 360;
      // A full circle needs 2R of height.
      R = std::min<double>(W / 2 - RS - 8, (H - RT - RB - 16) / 2.0);
      FMeterCenterY = static_cast<int32_t>(Round(RT + 8 + R));
      break;
  }
  FMeterRadius = R;
}

// Also checks the ends, since values stored while loading are not yet checked.
bool TMeter::LogScale() const { return FLogarithmic && FMinValue > 0 && FMaxValue > 0; }

// The range may be unordered while a form loads: no std::clamp here.
double TMeter::ClampToRange(double v) const {
  if (v < FMinValue) return FMinValue;
  if (v > FMaxValue) return FMaxValue;
  return v;
}

// Position of v along the scale from 0 at the minimum to 1 at the maximum. Linear example: range
// 0..100, v 25 gives (12.5 - 0) / (50 - 0) = 0.25. Log example: range 1..1000, v 10 gives ln 10 /
// ln 1000 = 1/3. A non-positive v on a log scale uses the linear formula.
double TMeter::ScaleFraction(double v) const {
  double f;
  if (LogScale() && v > 0) {
    f = (std::log(v) - std::log(FMinValue)) / (std::log(FMaxValue) - std::log(FMinValue));
  } else {
    // Halved so that no difference of finite values overflows.
    f = (v * 0.5 - FMinValue * 0.5) / (FMaxValue * 0.5 - FMinValue * 0.5);
  }
  // A zero-width range gives 0/0; NaN maps to the start of the scale.
  if (std::isnan(f)) return 0;
  return std::clamp(f, 0.0, 1.0);
}

// Angle in degrees counter-clockwise from the positive x axis: the minimum sits at 90 + A/2 and
// the maximum at 90 - A/2. With A = 180 the minimum is at 180 (left), the middle at 90 (up) and
// the maximum at 0 (right).
double TMeter::PlotAngle(double v) const {
  const double A = FMeterAngle;
  return A / 2 + 90 - A * ScaleFraction(ClampToRange(v));
}

// Needle angle in the convention ConvertToPixelCoords expects: 180 - A/2 at the minimum, rising by
// A to the maximum. With A = 180 it runs from 90 to 270.
double TMeter::CalcNeedleAngle(double value) const {
  const double A = FMeterAngle;
  return 180 - (A / 2 - A * ScaleFraction(ClampToRange(value)));
}

void TMeter::ConvertToPixelCoords(double value, double pctradius, int32_t& X, int32_t& Y) const {
  // Turning by -90 - angle brings it back to screen directions: with A = 180 the minimum gives
  // -180° (left), the middle -270° (up), the maximum -360° (right).
  const double t = (-90 - CalcNeedleAngle(value)) * kDeg;
  const double r = pctradius / 100 * FMeterRadius;
  // Clamping before the cast keeps huge results inside the int32_t range.
  X = static_cast<int32_t>(Round(std::clamp(std::cos(t) * r + FMeterCenterX, -2e9, 2e9)));
  Y = static_cast<int32_t>(Round(std::clamp(FMeterCenterY - std::sin(t) * r, -2e9, 2e9)));
}

bool TMeter::ConvertPixelToValue(int32_t XPos, int32_t YPos, double& MeterValue) const {
  // The angle is shifted by 90 degrees and wrapped into [0, 360), the same convention as
  // CalcNeedleAngle.
  double d = AngleToXAxis(static_cast<double>(XPos) - FMeterCenterX, static_cast<double>(YPos) - FMeterCenterY) / kDeg - 90;
  if (d < 0) d += 360;
  const double A = FMeterAngle;
  const double lo = 180 - A / 2;
  // Points outside the sweep [180 - A/2, 180 + A/2] give false with a value of 0.
  if (d < lo || d > 180 + A / 2) {
    MeterValue = 0;
    return false;
  }
  // The fraction is mapped back linearly, or exponentially between the log ends on a log scale.
  const double frac = (d - lo) / A;
  if (LogScale())
    MeterValue = std::exp((std::log(FMaxValue) - std::log(FMinValue)) * frac + std::log(FMinValue));
  else
    MeterValue = FMinValue + frac * (FMaxValue - FMinValue);
  return true;
}

// -2 asks for automatic decimals from the span d. Spans of a million or more (or non-finite) and
// of 1e-4 or less give -1; 100 or more gives 0. Otherwise 2 - round(ln d / 2.5): d = 50 gives 0, d
// = 10 gives 1, d = 1 gives 2, d = 0.01 gives 4.
int32_t TMeter::CalcM(int32_t DecPlaces, double Value1, double Value2) {
  if (DecPlaces != -2) return DecPlaces;
  const double d = std::fabs(Value1 - Value2);
  if (!(d < 1000000) || d <= 0.0001) return -1;
  if (d >= 100) return 0;
  return 2 - static_cast<int32_t>(Round(std::log(d) / 2.5));
}

// ================================================================ values and events

bool TMeter::DoUnderFlowEvent() { return RaiseEvent(this, OnUnderFlow, this); }
bool TMeter::DoOverFlowEvent() { return RaiseEvent(this, OnOverFlow, this); }
bool TMeter::DoNormalRangeEvent() { return RaiseEvent(this, OnNormalRange, this); }

// A null event just repaints. Otherwise the repaint runs only if the handler left the meter alive.
// Repaint also runs through errors.Call, so a throwing handler does not stop the repaint.
void TMeter::RangeEventAndRepaint(TRangeEvent Event) {
  THandlerErrors errors;
  if (!Event || RaiseRangeEvent(Event, errors)) errors.Call([&] { Repaint(); });
  errors.Rethrow();  // the first exception, once
}

// Returns false when the handler freed the meter, so the caller skips the repaint.
bool TMeter::RaiseRangeEvent(TRangeEvent Event, THandlerErrors& Errors) {
  const TAlive alive(this);
  Errors.Call([&] { (this->*Event)(); });
  return !alive.Gone();
}

// Example with thresholds 20 and 80: 80 and above overflow and light FOFL, 20 and below underflow
// and light FUFL, values in between are normal. Callers clear both flags first, so one lamp at
// most stays lit.
TMeter::TRangeEvent TMeter::RangeOf(double v) {
  if (v >= FHighThreshold) {
    FOFL = true;
    return &TMeter::DoOverFlowEvent;
  }
  if (v > FLowThreshold) return &TMeter::DoNormalRangeEvent;
  FUFL = true;
  return &TMeter::DoUnderFlowEvent;
}

void TMeter::SetValue(double Value) {
  if (std::isnan(Value)) return;
  // While loading, the raw value is kept and Loaded() clamps it.
  if (IsLoading()) {
    FValue = Value;
    return;
  }
  // Compared before clamping: sending the same out-of-range value again differs from the clamped
  // stored value and raises the event again.
  if (Value == FValue) return;
  FValue = std::clamp(Value, FMinValue, FMaxValue);
  FOFL = FUFL = false;
  // With the main needle hidden both lamps go off and no range event is raised, only a repaint.
  RangeEventAndRepaint(FNeedleLayout->Visible() ? RangeOf(FValue) : nullptr);
}

void TMeter::SetValue2(double Value) {
  if (std::isnan(Value)) return;
  if (IsLoading()) {
    FValue2 = Value;
    return;
  }
  if (Value == FValue2) return;
  FValue2 = std::clamp(Value, FMinValue, FMaxValue);
  // An invisible second needle leaves the lamps to the main needle.
  if (!FNeedle2Layout->Visible()) return;
  // A visible second needle resets the lamps from its own value, replacing the state the main
  // needle set.
  FOFL = FUFL = false;
  RangeEventAndRepaint(RangeOf(FValue2));
}

void TMeter::SetMinValue(double Value) {
  if (!Finite(Value)) return;
  // On a log scale an end of 1e-100 or less is refused outright.
  if (FLogarithmic && Value < 1e-100) return;
  if (IsLoading()) {
    FMinValue = Value;
    return;
  }
  if (Value == FMinValue) return;
  FMinValue = Value;
  // Example: max 40 and new min 50 make max 51.
  if (FMaxValue <= Value) {
    FMaxValue = Value + 1;
    // Beyond 2^53 adding 1 changes nothing: take the next number up.
    if (!(FMaxValue > Value)) FMaxValue = std::nextafter(Value, HUGE_VAL);
  }
  // The values and thresholds are raised to the new minimum without raising any range event.
  FValue = std::max(FValue, Value);
  FValue2 = std::max(FValue2, Value);
  FLowThreshold = std::max(FLowThreshold, Value);
  FHighThreshold = std::max(FHighThreshold, Value);
  Repaint();
}

void TMeter::SetMaxValue(double Value) {
  if (!Finite(Value)) return;
  if (FLogarithmic && Value < 1e-100) return;
  if (IsLoading()) {
    FMaxValue = Value;
    return;
  }
  if (Value == FMaxValue) return;
  FMaxValue = Value;
  // Example: min 10 and new max 5 make min 4; on a log scale a new max of 0.5 would give -0.5, so
  // min becomes 0.05 instead.
  if (Value <= FMinValue) {
    FMinValue = Value - 1;
    if (FLogarithmic && FMinValue <= 0) FMinValue = Value / 10;
    // When subtracting 1 loses to rounding, the next number below is taken.
    if (!(FMinValue < Value)) FMinValue = std::nextafter(Value, -HUGE_VAL);
  }
  FValue = std::min(FValue, Value);
  FValue2 = std::min(FValue2, Value);
  FLowThreshold = std::min(FLowThreshold, Value);
  FHighThreshold = std::min(FHighThreshold, Value);
  Repaint();
}

void TMeter::SetLowThreshold(double Value) {
  if (std::isnan(Value)) return;
  if (IsLoading()) {
    FLowThreshold = Value;
    return;
  }
  if (Value == FLowThreshold) return;
  // The high threshold is pushed up if needed, keeping low <= high.
  FLowThreshold = std::clamp(Value, FMinValue, FMaxValue);
  if (FHighThreshold < FLowThreshold) FHighThreshold = FLowThreshold;
  // The low lamp follows the main value alone; FOFL keeps its state, and only the underflow event
  // can be raised here.
  FUFL = FValue <= FLowThreshold;
  RangeEventAndRepaint(FUFL ? &TMeter::DoUnderFlowEvent : nullptr);
}

void TMeter::SetHighThreshold(double Value) {
  if (std::isnan(Value)) return;
  if (IsLoading()) {
    FHighThreshold = Value;
    return;
  }
  if (Value == FHighThreshold) return;
  // Mirrors SetLowThreshold: the low threshold is pushed down if needed, and only the overflow
  // event can be raised.
  FHighThreshold = std::clamp(Value, FMinValue, FMaxValue);
  if (FLowThreshold > FHighThreshold) FLowThreshold = FHighThreshold;
  FOFL = FValue >= FHighThreshold;
  RangeEventAndRepaint(FOFL ? &TMeter::DoOverFlowEvent : nullptr);
}

void TMeter::SetLogarithmic(bool Value) {
  if (IsLoading()) {
    FLogarithmic = Value;
    return;
  }
  if (Value == FLogarithmic) return;
  // A request for a log scale with an end at or below 1e-100 leaves it off; as the request is
  // compared with the stored flag, asking again after fixing the range retries.
  FLogarithmic = Value && FMinValue > 1e-100 && FMaxValue > 1e-100;
  Repaint();
}

// ================================================================ other settings

void TMeter::SetMeterLayout(TMeterLayout Value) {
  if (Value == FMeterLayout) return;
  FMeterLayout = Value;
  // Paint and every conversion read the centre, radius and angle, so they are recomputed before
  // the repaint.
  CalcMeterLayoutParams();
  Repaint();
}

void TMeter::SetDecPlaces(int32_t Value) {
  // -2 stays as the automatic mode CalcM understands; any other value is kept to 0..4 decimals.
  if (Value != -2) Value = std::clamp(Value, 0, 4);
  if (Value == FDecPlaces) return;
  FDecPlaces = Value;
  Repaint();
}

void TMeter::SetNrTicks(int32_t Value) {
  // The tick count handed to CalcScalePars in DrawScale.
  Value = std::clamp(Value, 2, 21);
  if (Value == FNrTicks) return;
  FNrTicks = Value;
  Repaint();
}

void TMeter::SetScaleBkWidth(double Value) {
  if (std::isnan(Value)) return;
  // Percent of the radius covered by the coloured band ring; see step 2 of Paint.
  FScaleBakWidth = std::clamp(Value, 0.0, 100.0);
  Repaint();
}

void TMeter::SetScaleBkVis(bool Value) {
  FScaleBkVis = Value;
  Repaint();
}

void TMeter::SetScaleVis(bool Value) {
  FScaleVis = Value;
  Repaint();
}

void TMeter::SetBGFillMode(TBkgFill Value) {
  FBGFillMode = Value;
  Repaint();
}

void TMeter::SetUnitLabel(const std::string& Value) {
  FCaption = Value;
  Repaint();
}

// These setters are given Repaint() as their action.
#define QYR_MT_SETTER(Name, Field, Type) QYR_CHANGE_SETTER(TMeter, Name, Field, Type, Repaint())
QYR_MT_SETTER(SetFrameStyle, FFrameStyle, TFrameStyle)
QYR_MT_SETTER(SetColorBakG, FColorBakG, TColor)
QYR_MT_SETTER(SetColorCover, FColorCover, TColor)
QYR_MT_SETTER(SetColorScale, FColorScale, TColor)
QYR_MT_SETTER(SetColorBakgLow, FColorBakGLow, TColor)
QYR_MT_SETTER(SetColorBakgNorm, FColorBakGNorm, TColor)
QYR_MT_SETTER(SetColorBakgHigh, FColorBakGHigh, TColor)
QYR_MT_SETTER(SetBRim, FBRim, int32_t)
QYR_MT_SETTER(SetSRim, FSRim, int32_t)
QYR_MT_SETTER(SetTRim, FTRim, int32_t)
QYR_MT_SETTER(SetSizeAnchor, FSizeAnchor, int32_t)
QYR_MT_SETTER(SetAnchorCovrd, FAnchorCovrd, bool)
QYR_MT_SETTER(SetShortTicks, FShortTicks, bool)
QYR_MT_SETTER(SetScaleLine, FScaleLine, bool)
QYR_MT_SETTER(SetLimWatHighOn, FLimWatHighOn, bool)
QYR_MT_SETTER(SetLimWatLowOn, FLimWatLowOn, bool)
QYR_MT_SETTER(SetLimWatActCol, FLimWatActCol, TColor)
QYR_MT_SETTER(SetLimWatPsvCol, FLimWatPsvCol, TColor)
#undef QYR_MT_SETTER

void TMeter::SetColorScheme(TColorScheme Value) {
  if (Value == FColorScheme) return;
  FColorScheme = Value;
  // The scheme also sets the two line colours used for every bevel, frame and dial edge.
  const TSchemeLines lines = SchemeLineColors(Value);
  FColGrayLine = lines.Gray;
  FColWhiteLine = lines.White;
  Repaint();
}

// Copies into the meter's own objects; Value is not kept.
void TMeter::SetFontCaption(const TFont* Value) { FFontCaption->Assign(Value); }

void TMeter::SetNeedleLayout(const TNeedleLayout* Value) { FNeedleLayout->Assign(Value); }

void TMeter::SetNeedle2Layout(const TNeedleLayout* Value) { FNeedle2Layout->Assign(Value); }

// A bad file name is cleared by LoadBackground, and the repaint then shows the solid colour.
void TMeter::SetBakGndFname(const std::string& Value) {
  FBakGndFName = Value;
  LoadBackground();
  Repaint();
}

void TMeter::SetACoverFname(const std::string& Value) {
  FACoverFName = Value;
  LoadAnchor();
  Repaint();
}

void TMeter::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
  const TAlive alive(this);
  TGraphicControl::MouseMove(Shift, X, Y);  // OnMouseMove may free the meter
  if (alive.Gone()) return;
  MouseMoveInMeter(Shift, X, Y);
}

// Outside the sweep the handler gets within false and a value of 0.
void TMeter::MouseMoveInMeter(TShiftState Shift, int32_t X, int32_t Y) {
  double v = 0;
  const bool within = ConvertPixelToValue(X, Y, v);
  (void)RaiseEvent(this, OnMouseMoveInMeter, this, within, Shift, v);
}

// ================================================================ drawing

TPoint TMeter::PolarPoint(double p, double d) const {
  // p is in degrees counter-clockwise from the positive x axis; y is subtracted because screen y
  // grows downwards. Example: p 90, d 100 gives (cx, cy - 100).
  const double a = p * kDeg;
  return TPoint(static_cast<int32_t>(Round(FMeterCenterX + std::cos(a) * d)),
                static_cast<int32_t>(Round(FMeterCenterY - std::sin(a) * d)));
}

// A radial line at the value's angle from radius r1 in to r2.
void TMeter::DrawTick(TCanvas* c, double v, double r1, double r2) {
  const double p = PlotAngle(v);
  const TPoint a = PolarPoint(p, r1), b = PolarPoint(p, r2);
  c->MoveTo(a.X, a.Y);
  c->LineTo(b.X, b.Y);
}

bool TMeter::DrawScaleLabel(TCanvas* c, double v, int32_t dp, double gw, double gh, TFirstLabel& First) {
  const double p = PlotAngle(v) * kDeg;
  const double R = FMeterRadius;
  // The label centre is pulled in from the rim by gw horizontally and gh vertically (half the
  // widest label plus 15), so labels sit inside the ticks.
  const double lx = FMeterCenterX + std::cos(p) * (R - gw), ly = FMeterCenterY - std::sin(p) * (R - gh);
  const TPoint centre(static_cast<int32_t>(Round(lx)), static_cast<int32_t>(Round(ly)));
  // In the 360-degree layout the minimum and maximum fall on the same angle; a label landing on
  // the first label's centre is skipped instead of overwriting it.
  if (First.Drawn && centre == First.At) return true;
  std::string text = strff(v, 1, dp);
  int32_t x = static_cast<int32_t>(Round(lx - c->TextWidth(text) / 2.0));
  int32_t y = static_cast<int32_t>(Round(ly - c->TextHeight(text) / 2.0));
  // The handler may change the text; false ends the drawing.
  if (!RaiseEvent(this, OnBeforeDrawScaleLabel, this, c, text, x, y)) return false;
  if (text.empty()) return true;
  // The position is recomputed from the text the handler left, so the label stays centred on its
  // point.
  x = static_cast<int32_t>(Round(lx - c->TextWidth(text) / 2.0));
  y = static_cast<int32_t>(Round(ly - c->TextHeight(text) / 2.0));
  c->Brush()->SetStyle(TBrushStyle::bsClear);
  c->TextOut(x, y, text);
  // Only a label actually drawn becomes the first one.
  if (!First.Drawn) First = TFirstLabel{true, centre};
  return true;
}

bool TMeter::DrawScale(TCanvas* c, int32_t, int32_t) {
  const double R = FMeterRadius;
  const int32_t cx = FMeterCenterX, cy = FMeterCenterY;
  c->Pen()->SetColor(FColorScale);
  c->Brush()->SetStyle(TBrushStyle::bsClear);
  if (FScaleLine) {
    const int32_t r = static_cast<int32_t>(Round(R));
    // The arc spans the whole sweep, from the maximum's end to the minimum's end.
    const TPoint from = PolarPoint(90 - FMeterAngle / 2.0, R), to = PolarPoint(90 + FMeterAngle / 2.0, R);
    c->Arc(cx - r, cy - r, cx + r + 1, cy + r + 1, from.X, from.Y, to.X, to.Y);
  }
  // Starting values in case CalcScalePars sets nothing; the check below stops on a zero step or no
  // subdivisions.
  long double t0 = 0, dt = 1;
  Word n = 1;
  CalcScalePars(FNrTicks, FMinValue, FMaxValue, t0, dt, n);
  if (!(dt > 0) || n == 0) return true;
  // Major marks lie at t0 + k*dt, minor marks every dt / n. Minor marks start one major step below
  // t0 so those before the first major mark are drawn too.
  const double ds = static_cast<double>(dt) / n;
  constexpr int32_t kMaxMarks = 5000;  // a guard; a scale has a few hundred marks at most
  if (FShortTicks) {
    for (int32_t i = 0; i < kMaxMarks; ++i) {
      const double v = static_cast<double>(t0 - dt) + i * ds;
      if (v > FMaxValue + 0.001 * ds) break;
      const double q = (v - static_cast<double>(t0)) / static_cast<double>(dt);
      // Skipped where a major mark will be drawn and below the minimum. Example t0 0, dt 10, n 5:
      // minor marks at 2, 4, 6, 8, then 12 and on; 0 and 10 are skipped.
      if (std::fabs(q - std::trunc(q)) <= 1e-5 || std::fabs(q - std::trunc(q)) >= 1 - 1e-5 || v < FMinValue) continue;
      DrawTick(c, v, R, R - 4);
    }
  }
  const int32_t dp = CalcM(FDecPlaces, FMaxValue, FMinValue);
  c->Font()->SetColor(FColorScale);
  const std::string maxText = strff(FMaxValue, 1, dp);
  // Label clearance is sized from the maximum's label.
  const double gw = c->TextWidth(maxText) / 2.0 + 15, gh = c->TextHeight(maxText) / 2.0 + 15;
  TFirstLabel first;
  // Less than one decade on a log scale uses the linear marks.
  if (!LogScale() || std::fabs(std::log10(FMaxValue / FMinValue)) < 1) {
    for (int32_t k = 0; k < kMaxMarks; ++k) {
      const double v = static_cast<double>(t0 + k * dt);
      if (v > FMaxValue + 0.001 * static_cast<double>(dt)) break;
      DrawTick(c, v, R, R - 8);
      if (!DrawScaleLabel(c, v, dp, gw, gh, first)) return false;
    }
  } else {
    constexpr double q = 0.999999999;
    const int32_t e = IntNeg(std::log10(q * FMinValue));
    // One pass per decade: marks at 1..9 times 10^k inside the range (with q as tolerance), labels
    // at 1, 2 and 5. Example range 1..1000: marks 1..9, 10..90, 100..900 and 1000; labels 1, 2, 5,
    // 10, 20, 50, 100, 200, 500, 1000. The loop stops once the next decade begins above the
    // maximum.
    for (int32_t k = e; k < e + 700; ++k) {
      const double m = std::pow(10.0, k);
      for (int32_t j = 1; j <= 9; ++j) {
        const double v = j * m;
        if (v / q > FMinValue && v * q < FMaxValue) {
          DrawTick(c, v, R, R - 8);
          if ((j == 1 || j == 2 || j == 5) && !DrawScaleLabel(c, v, dp, gw, gh, first)) return false;
        }
      }
      if (q * std::pow(10.0, k + 1) > FMaxValue) break;
    }
  }
  return true;
}

void TMeter::DrawNeedle(TCanvas* c, double p, const TNeedleLayout& L, int32_t dx, int32_t dy, TColor line,
                        TColor fill) {
  // The needle length is a percent of the radius less 4 pixels.
  const double l = L.PercentNeedleLength() / 100.0 * (FMeterRadius - 4);
  const TPoint tip = PolarPoint(p, l);
  // The tip and centre are moved by (-dx, -dy), which is how the shadow copy is offset.
  const double Tx = tip.X - dx, Ty = tip.Y - dy;
  const double cx = FMeterCenterX - dx, cy = FMeterCenterY - dy;
  const double pr = p * kDeg, h2 = L.HeadAngle() / 2.0 * kDeg;
  const double hs = L.HeadSize(), back = L.HeadMidLeng();
  const double e = std::sin(pr) * L.Thickness() / 2.0, cc = std::cos(pr) * L.Thickness() / 2.0;
  auto pt = [](double x, double y) { return TPoint(static_cast<int32_t>(Round(x)), static_cast<int32_t>(Round(y))); };
  // Seven points: the two head barbs around the tip, then the shaft of width Thickness from
  // HeadMidLeng behind the tip down to the centre and back.
  const std::vector<TPoint> poly = {
      pt(Tx - std::cos(pr + h2) * hs, std::sin(pr + h2) * hs + Ty),
      pt(Tx, Ty),
      pt(Tx - std::cos(pr - h2) * hs, std::sin(pr - h2) * hs + Ty),
      pt(Tx - e - std::cos(pr) * back, std::sin(pr) * back + Ty - cc),
      pt(cx - e, cy - cc),
      pt(cx + e, cy + cc),
      pt(Tx + e - std::cos(pr) * back, std::sin(pr) * back + Ty + cc),
  };
  c->Pen()->SetColor(line);
  c->Brush()->SetStyle(TBrushStyle::bsSolid);
  c->Brush()->SetColor(fill);
  c->Polygon(poly);
}

void TMeter::DrawAnchor(TCanvas* c, int32_t W, int32_t H) {
  const int32_t RB = FBRim, RS = FSRim, RT = FTRim;
  const int32_t cx = FMeterCenterX, cy = FMeterCenterY, s = FSizeAnchor;
  // The sunken edge of the dial opening.
  c->Pen()->SetColor(FColWhiteLine);
  // White on the bottom and right, grey on the top and left, so the dial opening looks sunken.
  c->MoveTo(RS - 1, H - RB);
  c->LineTo(W - RS, H - RB);
  c->LineTo(W - RS, RT);
  c->Pen()->SetColor(FColGrayLine);
  c->LineTo(RS - 1, RT);
  c->LineTo(RS - 1, H - RB);
  if (!FAnchorCovrd) return;
  if (!FACoverFName.empty()) {
    // The anchor picture is centred on the meter centre.
    const int32_t x = cx - AuxACBmp->Width() / 2, y = cy - AuxACBmp->Height() / 2;
    const TCopyMode old = c->CopyMode();
    // AND with the mask keeps the background where the mask is white and clears the rest; OR with
    // the picture then adds its colours, while its black pixels add nothing, so those stay
    // transparent.
    c->SetCopyMode(cmSrcAnd);
    c->Draw(x, y, AuxACMaskBmp.get());
    c->SetCopyMode(cmSrcPaint);
    c->Draw(x, y, AuxACBmp.get());
    c->SetCopyMode(old);
    return;
  }
  c->Pen()->SetColor(FColorCover);
  c->Brush()->SetStyle(TBrushStyle::bsSolid);
  c->Brush()->SetColor(FColorCover);
  // In the layouts beyond 180 degrees the centre lies inside the dial, so the anchor is a whole
  // disc.
  if (FMeterLayout == TMeterLayout::mlCirc270 || FMeterLayout == TMeterLayout::mlCirc300 ||
      FMeterLayout == TMeterLayout::mlCirc360) {
    c->Ellipse(cx - s, cy - s, cx + s + 1, cy + s + 1);
    // Raised look: light on the upper left, shadow on the lower right.
    c->Pen()->SetColor(FColWhiteLine);
    c->Arc(cx - s, cy - s, cx + s + 1, cy + s + 1, cx + s, cy - s, cx - s, cy + s);
    c->Pen()->SetColor(FColGrayLine);
    c->Arc(cx - s, cy - s, cx + s + 1, cy + s + 1, cx - s, cy + s, cx + s, cy - s);
  } else {
    // An upper half disc standing on a block that joins the bottom rim.
    c->Pie(cx - s, cy - s, cx + s + 1, cy + s + 1, cx + s, cy, cx - s, cy);
    c->Rectangle(cx - s, cy, cx + s + 1, H - RB + 1);
    c->Pen()->SetColor(FColWhiteLine);
    c->Arc(cx - s, cy - s, cx + s + 1, cy + s + 1, cx, cy - s, cx - s, cy);
    c->MoveTo(cx - s, cy);
    c->LineTo(cx - s, H - RB);
    c->Pen()->SetColor(FColGrayLine);
    c->Arc(cx - s, cy - s, cx + s + 1, cy + s + 1, cx + s, cy, cx, cy - s);
    c->MoveTo(cx + s, cy);
    c->LineTo(cx + s, H - RB);
  }
}

// A 10 by 10 lamp with a white upper-left and grey lower-right bevel; lit shows the active colour.
void TMeter::DrawLamp(TCanvas* c, int32_t l, int32_t t, bool lit) {
  c->Pen()->SetColor(clBlack);
  c->Brush()->SetStyle(TBrushStyle::bsSolid);
  c->Brush()->SetColor(lit ? FLimWatActCol : FLimWatPsvCol);
  c->Rectangle(l, t, l + 10, t + 10);
  c->Pen()->SetColor(clWhite);
  c->MoveTo(l + 1, t + 8);
  c->LineTo(l + 1, t + 1);
  c->LineTo(l + 8, t + 1);
  c->Pen()->SetColor(clGray);
  c->MoveTo(l + 2, t + 8);
  c->LineTo(l + 8, t + 8);
  c->LineTo(l + 8, t + 1);
  c->SetPixels(l + 1, t + 8, clSilver);
  c->SetPixels(l + 8, t + 1, clSilver);
}

void TMeter::DrawOuterFrame(TCanvas* c, int32_t W, int32_t H) {
  // Draws the top-left colour on the left and top edges and the other colour on the right and
  // bottom edges.
  auto lines = [&](TColor topLeft, TColor bottomRight) {
    c->Pen()->SetColor(topLeft);
    c->MoveTo(0, H - 1);
    c->LineTo(0, 0);
    c->LineTo(W - 1, 0);
    c->Pen()->SetColor(bottomRight);
    c->LineTo(W - 1, H - 1);
    c->LineTo(-1, H - 1);
  };
  // Two nested outlines, one pixel apart, in opposite colours.
  auto etched = [&](TColor outer, TColor inner) {
    c->Pen()->SetColor(outer);
    DrawRectangle(c, 0, 0, W - 2, H - 2);
    c->Pen()->SetColor(inner);
    c->MoveTo(1, H - 2);
    c->LineTo(1, 1);
    c->LineTo(W - 2, 1);
    c->MoveTo(W - 1, 0);
    c->LineTo(W - 1, H - 1);
    c->LineTo(-1, H - 1);
  };
  switch (FFrameStyle) {
    case TFrameStyle::fsNone: break;
    case TFrameStyle::fsSimple:
      c->Pen()->SetColor(FColorBakG);
      DrawRectangle(c, 0, 0, W - 1, H - 1);
      break;
    case TFrameStyle::fsLowered: lines(FColGrayLine, FColWhiteLine); break;
    case TFrameStyle::fsRaised: lines(FColWhiteLine, FColGrayLine); break;
    case TFrameStyle::fsEmbossed: etched(FColWhiteLine, FColGrayLine); break;
    case TFrameStyle::fsEngraved: etched(FColGrayLine, FColWhiteLine); break;
  }
}

void TMeter::Paint() {
  const double R = FMeterRadius;
  // A zero radius has nothing to draw. Every early return below skips the final copy, so no
  // half-finished picture is shown.
  if (!(R > 0) || IsLoading()) return;  // Loaded() paints once the values are checked
  const int32_t W = Width(), H = Height();
  const int32_t RB = FBRim, RS = FSRim, RT = FTRim;
  const int32_t cx = FMeterCenterX, cy = FMeterCenterY;
  // Drawing goes to this bitmap and reaches the screen in one copy at the end.
  TBitmap bmp(W, H);
  {
    TCanvas* c = bmp.Canvas();
    TCanvasBatch batch(c);
    c->Pen()->SetStyle(TPenStyle::psSolid);
    c->Pen()->SetWidth(1);
    c->Pen()->SetMode(TPenMode::pmCopy);
    // 1. background
    c->Font()->Assign(Font());
    if (FBakGndFName.empty()) {
      c->Brush()->SetStyle(TBrushStyle::bsSolid);
      c->Brush()->SetColor(FColorBakG);
      c->FillRect(Rect(0, 0, W, H));
    } else {
      switch (FBGFillMode) {
        case TBkgFill::bfSimple:
          c->Pen()->SetColor(clBlack);
          c->Brush()->SetStyle(TBrushStyle::bsSolid);
          c->Brush()->SetColor(clWhite);
          c->Rectangle(0, 0, W, H);
          c->Draw(0, 0, AuxBGBmp.get());
          break;
        case TBkgFill::bfStretch:
          c->StretchDraw(Rect(0, 0, W, H), AuxBGBmp.get());
          break;
        case TBkgFill::bfTile: {
          // At least 1, so an empty picture does not divide by zero; the loops run ceil(W / iw) by
          // ceil(H / ih) times.
          const int32_t iw = std::max(1, AuxBGBmp->Width()), ih = std::max(1, AuxBGBmp->Height());
          for (int32_t col = 0; col < (W - 1) / iw + 1; ++col)
            for (int32_t row = 0; row < (H - 1) / ih + 1; ++row) c->Draw(col * iw, row * ih, AuxBGBmp.get());
          break;
        }
      }
    }
    // 2. scale bands
    if (FScaleBkVis) {
      // The bands are pies of radius R + 4; an inner disc in the background colour then leaves
      // only a ring. Example: width 20 and R 100 give a ring from 80 to 104.
      const int32_t r = static_cast<int32_t>(Round(R + 4));
      auto band = [&](double from, double to, TColor col) {
        // PlotAngle falls as the value rises, so each pie goes from the higher value's point to
        // the lower one's.
        const double pa = PlotAngle(from), pb = PlotAngle(to);  // pa >= pb
        // An empty band, such as a low threshold equal to the minimum, is not drawn.
        if (std::fabs(pa - pb) * kDeg <= 1e-6) return;
        const TPoint s = PolarPoint(pb, r), e = PolarPoint(pa, r);
        c->Pen()->SetColor(col);
        c->Brush()->SetStyle(TBrushStyle::bsSolid);
        c->Brush()->SetColor(col);
        c->Pie(cx - r, cy - r, cx + r + 1, cy + r + 1, s.X, s.Y, e.X, e.Y);
      };
      band(FMinValue, FLowThreshold, FColorBakGLow);
      band(FLowThreshold, FHighThreshold, FColorBakGNorm);
      band(FHighThreshold, FMaxValue, FColorBakGHigh);
      const int32_t ri = static_cast<int32_t>(Round((100 - FScaleBakWidth) * R / 100));
      c->Pen()->SetColor(FColorBakG);
      c->Brush()->SetColor(FColorBakG);
      c->Ellipse(cx - ri, cy - ri, cx + ri + 1, cy + ri + 1);
    }
    // 3. scale (a label's handler may free the meter: nothing more of it is touched then)
    if (FScaleVis && !DrawScale(c, W, H)) return;
    // 4. caption
    if (!FCaption.empty()) {
      c->Font()->Assign(FFontCaption.get());
      c->Brush()->SetStyle(TBrushStyle::bsClear);
      const int32_t tw = c->TextWidth(FCaption), th = c->TextHeight(FCaption);
      // The caption is centred a third of the radius above the centre.
      c->TextOut(cx - tw / 2, cy - static_cast<int32_t>(Round(R / 3)) - th / 2, FCaption);
      c->Font()->Assign(Font());
    }
    // 5. needles
    bool needleDrawn = false;
    // A handler that draws the needles itself sets needleDrawn to true.
    if (!RaiseEvent(this, OnBeforeDrawNeedle, this, c, needleDrawn)) return;
    if (!needleDrawn) {
      auto needle = [&](double v, const TNeedleLayout& L) {
        const double p = PlotAngle(v);
        if (L.ShadowDx() != 0 || L.ShadowDy() != 0)
          DrawNeedle(c, p, L, L.ShadowDx(), L.ShadowDy(), L.ShadowColor(), L.ShadowColor());
        DrawNeedle(c, p, L, 0, 0, L.ColorOutline(), L.ColorBody());
      };
      // The second needle goes first so the main needle lies on top; each shadow is drawn before
      // its needle.
      if (FNeedle2Layout->Visible()) needle(FValue2, *FNeedle2Layout);
      needle(FValue, *FNeedleLayout);
    }
    // 6. cover rim
    c->Pen()->SetColor(FColorCover);
    c->Brush()->SetStyle(TBrushStyle::bsSolid);
    c->Brush()->SetColor(FColorCover);
    // The rim is painted over the needles, so needles and bands stop at the dial opening.
    c->Rectangle(0, 0, RS - 1, H);
    c->Rectangle(0, 0, W, RT);
    c->Rectangle(W - RS, 0, W, H);
    c->Rectangle(0, H - RB, W, H);
    // 7. dial edge and anchor
    DrawAnchor(c, W, H);
    // 8. lamps
    if (FLimWatHighOn) DrawLamp(c, W - RS - 18, RT + 8, FOFL);
    if (FLimWatLowOn) DrawLamp(c, RS + 8, RT + 8, FUFL);
    // 9.
    if (!RaiseEvent(this, OnMeterRendered, this, c)) return;
    // 10. outer frame
    c->Pen()->SetColor(clBlack);
    c->Pen()->SetStyle(TPenStyle::psSolid);
    DrawOuterFrame(c, W, H);
  }
  Canvas()->Draw(0, 0, &bmp);
}

}  // namespace qyr
