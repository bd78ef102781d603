// The settings objects of the chart: axis settings, joint layers, background settings, and
// the item text.
#include <algorithm>
#include <cmath>
#include <typeinfo>

#include "base/QYR_guards.h"
#include "chart/QYR_vexa.h"

namespace qyr {

void TItemText::Assign(std::string_view S, int32_t MaxLen) {
  // Caps the copy at MaxLen clamped to 0..17 bytes and at the length of S, so a negative MaxLen
  // copies nothing and MaxLen 40 copies at most 17 bytes.
  size_t n = std::min<size_t>(S.size(), static_cast<size_t>(std::clamp(MaxLen, 0, 17)));
  // Never end inside a UTF-8 sequence: drop continuation bytes and the lead byte before them.
  if (n < S.size()) {
    while (n > 0 && (static_cast<uint8_t>(S[n]) & 0xC0) == 0x80) --n;
  }
  // The loop above stops on the lead byte, which stays outside n. For example, with 20 bytes,
  // MaxLen 17 and a two-byte character at bytes 16 and 17, S[17] is a continuation byte, so n
  // falls to 16, S[16] is the lead, and 16 bytes are kept.
  Len = static_cast<uint8_t>(n);
  // Zeroes the whole buffer first so no bytes of earlier, longer text remain past Len.
  std::fill(std::begin(Chars), std::end(Chars), '\0');
  std::copy_n(S.data(), n, Chars);
}

namespace {

// Gives Field the value, true when that changed it: a setter given the value held tells no
// one.
template <class T>
bool Store(T& Field, const T& Value) {
  // Uses operator== of T, so a double field holding NaN never compares equal and is always
  // reported as changed.
  if (Field == Value) return false;
  Field = Value;
  return true;
}

}  // namespace

// Clamps both coordinates in place to -30000..30000; X = 40000 becomes 30000.
void ClipCoords(int32_t& X, int32_t& Y) {
  X = std::clamp(X, -30000, 30000);
  Y = std::clamp(Y, -30000, 30000);
}

// ================================================================ TScaleProps

TScaleProps::TScaleProps() : FDateFormat(std::make_unique<TDTLabel>()), FFont(std::make_unique<TFont>()) {
  // Default date labels: time with seconds, '-' between date parts and ':' between time parts,
  // four-digit years, month names, one date per day, and day-month-year order.
  FDateFormat->SetTimeFormat(TTimeFormat::tfHHMMSS);
  FDateFormat->SetDateSeparator('-');
  FDateFormat->SetTimeSeparator(':');
  FDateFormat->SetYearLength(TYearLength::ylYYYY);
  FDateFormat->SetMonthName(true);
  FDateFormat->SetDateForTime(TDateForTime::dtOnePerDay);
  FDateFormat->SetDAteOrder(TDateOrder::doDDMMYY);
  // The settings watch their font apart from its OnChange, which is the program's.
  FFont->ChangeWatchers.Watch(this, [this](TObject* s) { FontChanged(s); });
}

TScaleProps::~TScaleProps() = default;

// The setters ignore the result of NotifyChange; it is passed on to callers of Changed.
bool TScaleProps::Changed() { return NotifyChange(this); }
// Any change to the font counts as a change to these settings, whichever font field moved.
void TScaleProps::FontChanged(TObject*) { Changed(); }

void TScaleProps::SetCaption(const std::string& Value) {
  if (Store(FCaption, Value)) Changed();
}
void TScaleProps::SetCaptionPosX(int32_t Value) {
  if (Store(FCaptionPosX, Value)) Changed();
}
void TScaleProps::SetCaptionPosY(int32_t Value) {
  if (Store(FCaptionPosY, Value)) Changed();
}
void TScaleProps::SetCaptionAlignment(TAlignment Value) {
  if (Store(FCaptionAlignment, Value)) Changed();
}
void TScaleProps::SetCaptionAnchor(TScaleUnitAnchor Value) {
  if (Store(FCaptionAnchor, Value)) Changed();
}
void TScaleProps::SetColorScale(TColor Value) {
  if (Store(FColorScale, Value)) Changed();
}
void TScaleProps::SetMinTicks(int32_t Value) {
  if (Store(FMinTicks, Value)) Changed();
}
void TScaleProps::SetShortTicks(bool Value) {
  if (Store(FShortTicks, Value)) Changed();
}
void TScaleProps::SetScaleInscript(const std::string& Value) {
  if (Store(FScaleInscript, Value)) Changed();
}
void TScaleProps::SetUserTickText(const std::string& Value) {
  if (Store(FUserTickText, Value)) Changed();
}
void TScaleProps::SetVisible(bool Value) {
  if (Store(FVisible, Value)) Changed();
}

// The font's notice tells these settings' watchers and OnChange (see FontChanged).
void TScaleProps::SetFont(const TFont* Value) {
  // A null font is ignored. No Changed call is needed here because the font's watcher runs
  // FontChanged.
  if (Value) FFont->Assign(Value);
}

// The date format tells its own watchers and OnChange first, whose handlers may free the
// chart that holds these settings.
void TScaleProps::SetDateFormat(const TDTLabel* Value) {
  if (!Value) return;
  // TAlive records whether this object is destroyed while the date format's handlers run, so
  // Changed is skipped once the settings are gone.
  const TAlive alive(this);
  FDateFormat->Assign(Value);
  if (!alive.Gone()) Changed();
}

void TScaleProps::SetDecPlaces(int32_t Value) {
  // Clamps to -3..12 before comparing, so 15 stores 12, and a second call with 20 sends no notice.
  if (Store(FDecPlaces, std::clamp(Value, -3, 12))) Changed();
}

void TScaleProps::SetLogarithmic(bool Value) {
  const bool was = FLogarithmic;
  // Switching off is always taken, and while loading any value is taken as is. Switching on
  // otherwise needs both range ends at or above 1e-100 and a label type other than date-time; if
  // not, the request is dropped, so a range starting at 0 stays linear.
  if (!Value || FLoadingFlag)
    FLogarithmic = Value;
  else if (FRangeLow >= 1e-100 && FRangeHigh >= 1e-100 && FLabelType != TFigType::ftDateTime)
    FLogarithmic = true;
  if (FLogarithmic != was) Changed();
}

void TScaleProps::SetLabelType(TFigType Value) {
  // Snapshots all three fields, since date-time labels force the axis linear and time labels force
  // 4 decimal places, and one notice covers whichever of them moved.
  const TFigType type = FLabelType;
  const bool log = FLogarithmic;
  const int32_t dec = FDecPlaces;
  FLabelType = Value;
  if (Value == TFigType::ftDateTime) FLogarithmic = false;
  if (Value == TFigType::ftTime) FDecPlaces = 4;
  if (FLabelType != type || FLogarithmic != log || FDecPlaces != dec) Changed();
}

void TScaleProps::SetMinRange(double Value) {
  // The negated test also rejects NaN, along with zero, negative and tiny values; infinities are
  // rejected by isfinite.
  if (!(Value > 1e-100) || !std::isfinite(Value)) return;
  FMinRange = Value;
  // A span narrower than the new minimum is recentred. Low 0, high 1 and Value 4 give mid 0.5 and
  // a range of -1.5..2.5. A new minimum alone sends no notice.
  if (std::fabs(FRangeHigh - FRangeLow) < Value) {
    const double mid = (FRangeHigh + FRangeLow) / 2;
    FRangeLow = mid - Value / 2;
    FRangeHigh = mid + Value / 2;
    Changed();
  }
}

void TScaleProps::SetRangeLow(double Value) {
  const double low = FRangeLow, high = FRangeHigh;
  if (std::isfinite(Value)) {
    // A low closer to high than FMinRange moves high to keep the minimum span. With MinRange 1,
    // high 5 and Value 4.5, the range becomes 4.5..5.5.
    if (std::fabs(FRangeHigh - Value) < FMinRange) {
      FRangeLow = Value;
      FRangeHigh = Value + FMinRange;
    } else if (!(FLogarithmic && Value < 1e-100)) {
      FRangeLow = Value;
    }
  }
  // Compares both ends with their values on entry, so a rejected or equal value sends no notice.
  if (FRangeLow != low || FRangeHigh != high) Changed();
}

void TScaleProps::SetRangeHigh(double Value) {
  const double low = FRangeLow, high = FRangeHigh;
  if (std::isfinite(Value)) {
    // Mirrors SetRangeLow: a high too near low pulls low down to Value - FMinRange.
    if (std::fabs(FRangeLow - Value) < FMinRange) {
      FRangeHigh = Value;
      FRangeLow = Value - FMinRange;
    } else if (!(FLogarithmic && Value < 1e-100)) {
      FRangeHigh = Value;
    }
  }
  if (FRangeLow != low || FRangeHigh != high) Changed();
}

void TScaleProps::StoreRange(double Low, double High) {
  // Sets both ends directly, with no minimum-span or logarithmic checks and no notice.
  FRangeLow = Low;
  FRangeHigh = High;
}

// Only sctXB and sctXT count as horizontal; every other type uses FYPos.
static bool IsHorizontalType(TScaleType t) { return t == TScaleType::sctXB || t == TScaleType::sctXT; }

int32_t TScaleProps::ScalePos() const { return IsHorizontalType(FScaleType) ? FXPos : FYPos; }

void TScaleProps::SetScalePos(int32_t Value) {
  // Store is given a reference to whichever position field matches the current scale type.
  if (Store(IsHorizontalType(FScaleType) ? FXPos : FYPos, Value)) Changed();
}

void TScaleProps::SetScaleType(TScaleType Value) {
  if (Store(FScaleType, Value)) Changed();
}

void TScaleProps::Assign(const TPersistent* Source) {
  // Sources that are not TScaleProps go to the base class.
  auto* s = dynamic_cast<const TScaleProps*>(Source);
  if (!s) {
    TPersistent::Assign(Source);
    return;
  }
  FCaption = s->FCaption;
  FCaptionPosX = s->FCaptionPosX;
  FCaptionPosY = s->FCaptionPosY;
  FCaptionAlignment = s->FCaptionAlignment;
  FCaptionAnchor = s->FCaptionAnchor;
  FColorScale = s->FColorScale;
  FDecPlaces = s->FDecPlaces;
  {
    // Mutes the font for the copy so its notice does not reach FontChanged while this object is
    // half copied.
    const TChangeMute mute(*FFont);
    FFont->Assign(s->FFont.get());
  }
  FLogarithmic = s->FLogarithmic;
  FLabelType = s->FLabelType;
  FMinTicks = s->FMinTicks;
  FMinRange = s->FMinRange;
  FRangeLow = s->FRangeLow;
  FRangeHigh = s->FRangeHigh;
  FShortTicks = s->FShortTicks;
  FScaleInscript = s->FScaleInscript;
  FUserTickText = s->FUserTickText;
  FVisible = s->FVisible;
  FScaleType = s->FScaleType;
  FXPos = s->FXPos;
  FYPos = s->FYPos;
  FLoadingFlag = s->FLoadingFlag;
  // Last: the date format tells its watchers, whose handlers may free these settings; they
  // are whole by then.
  FDateFormat->Assign(s->FDateFormat.get());
}

// Copies only into an object of exactly this dynamic type. Other subclasses and unrelated types
// fall through to the base class.
void TScaleProps::AssignTo(TPersistent* Dest) const {
  if (auto* d = dynamic_cast<TScaleProps*>(Dest); d && typeid(*d) == typeid(*this)) {
    d->Assign(this);
    return;
  }
  TPersistent::AssignTo(Dest);
}

void TScalePropsHoriz::SetScaleLocation(TScaleLocationHoriz Value) {
  // Storing the location sends no notice of its own; only a change of scale type does.
  FScaleLocation = Value;
  SetScaleType(Value == TScaleLocationHoriz::slTop ? TScaleType::sctXB : TScaleType::sctXT);
}

void TScalePropsVert::SetScaleLocation(TScaleLocationVert Value) {
  FScaleLocation = Value;
  SetScaleType(Value == TScaleLocationVert::slLeft ? TScaleType::sctYR : TScaleType::sctYL);
}

// ================================================================ TJointLayers

TJointLayers::TJointLayers(TCustomVexa* Chart) : FChart(Chart) {
  // Every layer starts out controlling itself on both axes. Slot 0 is filled too.
  for (int32_t i = 0; i <= MaxLayers; ++i) FX[i] = FY[i] = i;
}

int32_t TJointLayers::GetXControlledBy(int32_t Layer) const {
  // Out-of-range layers report 0, which callers must clamp or skip.
  return Layer >= 1 && Layer <= MaxLayers ? FX[Layer] : 0;
}
int32_t TJointLayers::GetYControlledBy(int32_t Layer) const {
  return Layer >= 1 && Layer <= MaxLayers ? FY[Layer] : 0;
}
void TJointLayers::SetXControlledBy(int32_t Layer, int32_t Dest) { SetControlledBy(true, Layer, Dest); }
void TJointLayers::SetYControlledBy(int32_t Layer, int32_t Dest) { SetControlledBy(false, Layer, Dest); }

void TJointLayers::SetControlledBy(bool IsX, int32_t Layer, int32_t Dest) {
  // An out-of-range Dest throws before Layer is checked, while an out-of-range Layer is silently
  // ignored.
  if (Dest < 1 || Dest > MaxLayers)
    throw EQYRVexaError("Destination layer " + std::to_string(Dest) + " is out of range");
  if (Layer < 1 || Layer > MaxLayers) return;
  auto& c = IsX ? FX : FY;
  // Joining a layer to itself unjoins it, with no range update and no notice.
  if (Dest == Layer) {
    c[Layer] = Layer;
    return;
  }
  // Dest must still control itself, so joins never form chains.
  if (c[Dest] != Dest) throw EQYRVexaError("Destination layer " + std::to_string(Dest) + " is already joined");
  std::string list;
  // Collects the layers that Layer already controls, for example "3, 5". A controller cannot
  // itself be joined to another layer.
  for (int32_t i = 1; i <= MaxLayers; ++i)
    if (i != Layer && c[i] == Layer) list += (list.empty() ? "" : ", ") + std::to_string(i);
  if (!list.empty())
    throw EQYRVexaError("Layer " + std::to_string(Layer) + " is joined by other layers (" + list + ")");
  c[Layer] = Dest;
  if (FChart) {
    // On the joined axis the range is taken from Dest; the other axis keeps Layer's own range.
    const TScaleProps* dx = IsX ? static_cast<TScaleProps*>(FChart->GetScalePropsX(Dest)) : FChart->GetScalePropsX(Layer);
    const TScaleProps* dy = IsX ? static_cast<TScaleProps*>(FChart->GetScalePropsY(Layer)) : FChart->GetScalePropsY(Dest);
    FChart->SetLayerRange(Layer, false, false, dx->RangeLow(), dy->RangeLow(), dx->RangeHigh(), dy->RangeHigh());
  }
  Changed();
}

void TJointLayers::Changed() { NotifyChange(this); }

void TJointLayers::Assign(const TPersistent* Source) {
  if (auto* s = dynamic_cast<const TJointLayers*>(Source)) {
    // Copies the join tables only; the layer ranges are not synced and no notice is sent.
    FX = s->FX;
    FY = s->FY;
    return;
  }
  TPersistent::Assign(Source);
}

void TJointLayers::AssignTo(TPersistent* Dest) const {
  if (auto* d = dynamic_cast<TJointLayers*>(Dest)) {
    d->Assign(this);
    return;
  }
  TPersistent::AssignTo(Dest);
}

// ================================================================ TBakGndImg

namespace {
std::string FilePart(const std::string& S) {
  // Keeps the text after the last '/', '\\' or ':'. "C:\img\a.png" gives "a.png", and a name with
  // no separator is returned whole.
  auto p = S.find_last_of("/\\:");
  return p == std::string::npos ? S : S.substr(p + 1);
}
}  // namespace

void TBakGndImg::Changed() { NotifyChange(this); }

void TBakGndImg::SetName(const std::string& Value) {
  // Without FIncludePath the stripped name is the one that is compared and stored.
  if (Store(FName, FIncludePath ? Value : FilePart(Value))) Changed();
}
void TBakGndImg::SetIncludePath(bool Value) {
  if (Value == FIncludePath) return;
  FIncludePath = Value;
  // Turning the path off strips the stored name; turning it back on cannot restore the path.
  if (!Value) FName = FilePart(FName);
  Changed();
}
void TBakGndImg::SetFillMode(TBkgFill Value) {
  if (Store(FFillMode, Value)) Changed();
}
void TBakGndImg::SetAreaMode(TBGAreaMode Value) {
  if (Store(FAreaMode, Value)) Changed();
}
void TBakGndImg::SetAreaColor(TColor Value) {
  if (Store(FAreaColor, Value)) Changed();
}
void TBakGndImg::SetAreaLeft(double Value) {
  if (Store(FAreaLeft, Value)) Changed();
}
void TBakGndImg::SetAreaRight(double Value) {
  if (Store(FAreaRight, Value)) Changed();
}
void TBakGndImg::SetAreaTop(double Value) {
  if (Store(FAreaTop, Value)) Changed();
}
void TBakGndImg::SetAreaBottom(double Value) {
  if (Store(FAreaBottom, Value)) Changed();
}

void TBakGndImg::Assign(const TPersistent* Source) {
  if (auto* s = dynamic_cast<const TBakGndImg*>(Source)) {
    // Copies every field without a notice.
    FName = s->FName;
    FIncludePath = s->FIncludePath;
    FFillMode = s->FFillMode;
    FAreaMode = s->FAreaMode;
    FAreaColor = s->FAreaColor;
    FAreaLeft = s->FAreaLeft;
    FAreaRight = s->FAreaRight;
    FAreaTop = s->FAreaTop;
    FAreaBottom = s->FAreaBottom;
    return;
  }
  TPersistent::Assign(Source);
}

void TBakGndImg::AssignTo(TPersistent* Dest) const {
  if (auto* d = dynamic_cast<TBakGndImg*>(Dest)) {
    d->Assign(this);
    return;
  }
  TPersistent::AssignTo(Dest);
}

}  // namespace qyr
