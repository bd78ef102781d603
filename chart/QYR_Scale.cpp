/*
 * Maps values to pixels along an axis and formats tick labels. CalcScaleFactors turns the range,
 * the margins and the control's size into a factor and an offset, linear or on natural logarithms,
 * which ValueToPixel and PixelToValue apply. Setters that change one of these inputs recalculate
 * them and then call UpdateScale. UpdateScale paints straight onto a target canvas when one is
 * set, repaints its own window when opaque or embedded, and otherwise only invalidates. The free
 * functions build label texts: numbers, user tick texts, inscripts, elapsed times and date-time
 * patterns.
 */
#include "chart/QYR_Scale.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "base/QYR_guards.h"
#include "internal/QYR_liveguards.h"
#include "math/QYR_math1.h"
#include "platform/Printers.h"
#include "platform/SysUtils.h"

namespace qyr {

namespace {

// Capacity of FTickList; RecordTick drops positions beyond it.
constexpr int32_t kTickListSize = 250;

bool Finite(double v) { return std::isfinite(v); }

// The integer nearest to v (halves to even) for a v known to be finite and within
// the 32-bit range.
int32_t RoundIn32(double v) {
  v = std::nearbyint(v);
  return static_cast<int32_t>(v);
}

// A pixel coordinate from a double that may lie anywhere: clamped before conversion.
int32_t SafePixel(double p) {
  // NaN has no pixel and maps to 0; everything else is clamped to ±2147483647, so 1e12 gives
  // 2147483647 and the conversion cannot overflow.
  if (std::isnan(p)) return 0;
  p = std::clamp(p, -2147483647.0, 2147483647.0);
  return RoundIn32(p);
}

// Length / (To - From): pixels per value unit.  From near -max to near +max the span itself
// overflows; its half does not.
double LengthPerSpan(double Length, double From, double To) {
  // Example: From -1.7e308 and To 1.7e308 give an infinite span; halved, 0.85e308 - (-0.85e308) =
  // 1.7e308 stays finite and yields the same factor.
  const double span = To - From;
  if (std::isfinite(span)) return Length / span;
  return (0.5 * Length) / (0.5 * To - 0.5 * From);
}

}  // namespace

// ================================================================ label texts

void FormatScaleValue(int32_t Width, int32_t Decimals, std::string& Text, double Value) {
  // -0.0 compares equal to 0.0, so this replaces it with +0.0.
  if (Value == 0.0) Value = 0.0;  // no "-0"
  // The digits are the same in every locale; the separator is the one of the number
  // settings, which a program may set.
  const char sep = FormatSettings().DecimalSeparator;
  // Negative Decimals select the scientific form: to_chars writes 1234.5 as 1.2e+03, which becomes
  // " 1.2E+03"; 0.00012 becomes " 1.2E-04".
  if (Decimals < 0) {
    // Sign character, two significant digits, 'E', sign and exponent digits.
    if (!Finite(Value)) {
      Text.assign(8, '*');
      return;
    }
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(Value), std::chars_format::scientific, 1);
    const std::string s(buf, r.ptr);  // "d.de+NN"
    const auto e = s.find('e');
    std::string mant = s.substr(0, e);
    std::replace(mant.begin(), mant.end(), '.', sep);
    const char esign = s[e + 1];
    const int exp = std::atoi(s.c_str() + e + 2);
    // Three-digit exponents do not fit the two exponent places and give eight asterisks, the same
    // length as a normal result.
    if (exp >= 100) {
      Text.assign(8, '*');
      return;
    }
    // The text is padded on the left to Width + 6 characters: with Width 4 the 8-character text
    // gets two spaces, with Width 2 it gets none.
    Text = std::string(1, Value < 0 ? '-' : ' ') + mant + "E" + esign + static_cast<char>('0' + exp / 10) +
           static_cast<char>('0' + exp % 10);
    while (static_cast<int32_t>(Text.size()) < Width + 2 + 4) Text.insert(Text.begin(), ' ');
    return;
  }
  if (!Finite(Value)) {
    Text = std::isnan(Value) ? "Nan" : (Value > 0 ? "+Inf" : "-Inf");
    return;
  }
  std::vector<char> buf(static_cast<std::size_t>(Decimals) + 320);  // 309 integer digits at most
  const auto r = std::to_chars(buf.data(), buf.data() + buf.size(), Value, std::chars_format::fixed, Decimals);
  Text.assign(buf.data(), r.ptr);
  std::replace(Text.begin(), Text.end(), '.', sep);
  // Fixed form, e.g. 3.14159 with 2 decimals and Width 6 gives "  3.14", with the point replaced
  // by the current separator.
  if (static_cast<int32_t>(Text.size()) < Width)
    Text.insert(Text.begin(), static_cast<std::size_t>(Width) - Text.size(), ' ');
}

// Splits Text at each '|' and returns field n, counted from 1. An n below 1 gives the first field
// and an n past the end gives the last, e.g. "a|b|c" with n 5 gives "c". An empty Text has one
// empty field.
std::string ExtractUserTickText(const std::string& Text, int32_t n) {
  std::vector<std::string> fields;
  std::string cur;
  for (char c : Text) {
    if (c == '|') {
      fields.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  fields.push_back(cur);
  if (n < 1) n = 1;
  return fields[static_cast<std::size_t>(std::min<int64_t>(n, static_cast<int64_t>(fields.size())) - 1)];
}

// Places Number into Inscript at its first '&', e.g. "& kg" with "5" gives "5 kg"; without '&' the
// inscript becomes a prefix. An empty Number stays empty, so an inscript never appears alone.
std::string ApplyScaleInscript(const std::string& Number, const std::string& Inscript) {
  if (Number.empty()) return Number;
  auto amp = Inscript.find('&');
  if (amp == std::string::npos) return Inscript + Number;
  return Inscript.substr(0, amp) + Number + Inscript.substr(amp + 1);
}

// Writes a sign column (' ' or '-'), hours of any count, and two-digit minutes and seconds, e.g.
// 3725.4 gives " 01:02:05", or " 01:02:05.400" with millis. Non-finite input gives an empty text.
std::string FormatElapsedTime(double Seconds, bool WithMillis) {
  if (!Finite(Seconds)) return {};
  double a = std::fabs(Seconds);
  double whole = std::floor(a);
  if (whole / 3600.0 >= 9.2e18) return {};
  auto total = static_cast<uint64_t>(whole);
  uint64_t h = total / 3600, m = (total / 60) % 60, s = total % 60;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%c%02llu:%02llu:%02llu", Seconds < 0 ? '-' : ' ', static_cast<unsigned long long>(h),
                static_cast<unsigned long long>(m), static_cast<unsigned long long>(s));
  std::string r = buf;
  if (WithMillis) {
    // Milliseconds are rounded but capped at 999, since 59.9996 s would round to 1000 and seconds
    // are not carried.
    auto ms = static_cast<int>(std::nearbyint((a - whole) * 1000.0));
    if (ms > 999) ms = 999;
    std::snprintf(buf, sizeof buf, ".%03d", ms);
    r += buf;
  }
  return r;
}

// Value counts days; its fraction is the time of day. Tokens are matched at each position longest
// first ("hh" before "h", "mmm" before "mm", "yyyy" before "yy"). Text in double quotes is copied
// as it is, an unclosed quote taking the rest, and any other character is copied too. "mm" is
// always the month; minutes are "nn". Days outside the accepted range, or a year 0 from
// DecodeDate, give an empty text.
std::string FormatScaleDateTime(const std::string& Pattern, double Value) {
  if (!Finite(Value)) return {};
  // Values within 1e-8 of zero count as zero, so a tiny negative value does not fall to the day
  // before.
  if (std::fabs(Value) < 1e-8) Value = 0.0;
  double day = std::floor(Value);
  if (day < -693594.0 || day > 2958465.0) return {};
  double t = Value - day;
  // Rounding may reach a full day, e.g. a fraction of 0.9999999999 gives 86400000 ms, which then
  // becomes 00:00 of the next day.
  auto msOfDay = static_cast<int64_t>(std::nearbyint(t * 86400000.0));
  if (msOfDay >= 86400000) {
    msOfDay -= 86400000;
    day += 1.0;
  }
  int y = 0, mo = 0, d = 0;
  DecodeDate(day, y, mo, d);
  if (y == 0) return {};
  int hh = static_cast<int>(msOfDay / 3600000), nn = static_cast<int>(msOfDay / 60000 % 60),
      ss = static_cast<int>(msOfDay / 1000 % 60), zz = static_cast<int>(msOfDay % 1000);
  // "am/pm" anywhere in the pattern switches all hours to 1..12, e.g. 13:05 with "hh:nn am/pm"
  // gives "01:05 pm", and 00:30 gives 12:30 am.
  bool ampm = Pattern.find("am/pm") != std::string::npos;
  int hshown = hh;
  if (ampm) {
    hshown = hh % 12;
    if (hshown == 0) hshown = 12;
  }
  std::string r;
  char buf[32];
  std::size_t i = 0;
  auto starts = [&](const char* tok) { return Pattern.compare(i, std::strlen(tok), tok) == 0; };
  while (i < Pattern.size()) {
    if (Pattern[i] == '"') {
      auto j = Pattern.find('"', i + 1);
      if (j == std::string::npos) j = Pattern.size();
      r += Pattern.substr(i + 1, j - i - 1);
      i = j + 1;
    } else if (starts("am/pm")) {
      r += hh < 12 ? "am" : "pm";
      i += 5;
    } else if (starts("hh")) {
      std::snprintf(buf, sizeof buf, "%02d", hshown);
      r += buf;
      i += 2;
    } else if (starts("h")) {
      r += std::to_string(hshown);
      i += 1;
    } else if (starts("nn")) {
      std::snprintf(buf, sizeof buf, "%02d", nn);
      r += buf;
      i += 2;
    } else if (starts("ss")) {
      std::snprintf(buf, sizeof buf, "%02d", ss);
      r += buf;
      i += 2;
    } else if (starts("zz")) {
      // Milliseconds are written without leading zeros.
      r += std::to_string(zz);
      i += 2;
    } else if (starts("dd")) {
      std::snprintf(buf, sizeof buf, "%02d", d);
      r += buf;
      i += 2;
    } else if (starts("mmm")) {
      r += std::string(MonthShort(TLanguage::lgEnglish, mo));
      i += 3;
    } else if (starts("mm")) {
      std::snprintf(buf, sizeof buf, "%02d", mo);
      r += buf;
      i += 2;
    } else if (starts("yyyy")) {
      std::snprintf(buf, sizeof buf, "%04d", y);
      r += buf;
      i += 4;
    } else if (starts("yy")) {
      std::snprintf(buf, sizeof buf, "%02d", y % 100);
      r += buf;
      i += 2;
    } else {
      r += Pattern[i];
      i += 1;
    }
  }
  return r;
}

// ================================================================ TScale: model

TScale::TScale(TComponent* AOwner) : TCustomControl(AOwner), FDateFormat(std::make_unique<TDTLabel>()) {
  // The base SetBounds sets the size without the override's recalculation and UpdateScale while
  // the members are still being set up.
  TCustomControl::SetBounds(0, 0, 400, 400);
  FDateFormat->SetTimeFormat(TTimeFormat::tfHHMMSS);
  FDateFormat->SetDateSeparator('-');
  FDateFormat->SetTimeSeparator(':');
  FDateFormat->SetYearLength(TYearLength::ylYYYY);
  FDateFormat->SetMonthName(true);
  FDateFormat->SetDateForTime(TDateForTime::dtOnePerDay);
  FDateFormat->SetDAteOrder(TDateOrder::doDDMMYY);
  // The scale watches its date format apart from its OnChange, which the program may assign.
  FDateFormat->ChangeWatchers.Watch(this, [this](TObject* Sender) { DateFormatChanged(Sender); });
  // The tick list always holds kTickListSize slots; FNumTicks tells how many are in use.
  FTickList.assign(kTickListSize, 0.0);
  CalcScaleFactors();
}

TScale::~TScale() = default;

void TScale::DateFormatChanged(TObject*) { UpdateScale(); }

// Derives pixel = value * FFactor + FOffset, or ln(value) in place of value when logarithmic; L is
// the usable length between the margins less one pixel. Example: width 300, margins 16 and 16 and
// range -10..10 give L 267, factor 13.35 and offset 149.5, so -10 maps to 16 and 10 to 283, the
// last column inside the right margin. Vertical scales put RangeHigh at the top margin. Nothing
// changes while loading or for an empty range.
void TScale::CalcScaleFactors() {
  if (IsLoading() || FRangeHigh == FRangeLow) return;
  const bool hor = Horizontal();
  const double L = hor ? static_cast<double>(Width()) - FMarginLeft - FMarginRight - 1
                       : static_cast<double>(Height()) - FMarginTop - FMarginBottom - 1;
  // With no room left, every value maps to the middle of the control.
  if (L <= 0) {
    FFactor = 0.0;
    FOffset = (hor ? Width() : Height()) / 2;
    FLogFactors = FLogarithmic;
    return;
  }
  if (!FLogarithmic) {
    if (hor) {
      FFactor = LengthPerSpan(L, FRangeLow, FRangeHigh);
      FOffset = FMarginLeft - FRangeLow * FFactor;
    } else {
      FFactor = LengthPerSpan(L, FRangeHigh, FRangeLow);
      FOffset = FMarginTop - FRangeHigh * FFactor;
    }
    FLogFactors = false;
    return;
  }
  // Logarithms need two positive ends; otherwise the previous factors and FLogFactors stay as they
  // are.
  if (FRangeLow <= 0 || FRangeHigh <= 0) return;  // keeps the former mapping
  if (hor) {
    FFactor = L / (std::log(FRangeHigh) - std::log(FRangeLow));
    FOffset = FMarginLeft - std::log(FRangeLow) * FFactor;
  } else {
    FFactor = L / (std::log(FRangeLow) - std::log(FRangeHigh));
    FOffset = FMarginTop - std::log(FRangeHigh) * FFactor;
  }
  FLogFactors = true;
}

int32_t TScale::ValueToPixel(double Value) const {
  double p;
  if (LogMapping()) {
    // In the log mapping, zero, negative and tiny values land at 0 when the range ascends, and at
    // the control's width otherwise.
    if (Value > 1e-100)
      p = std::log(Value) * FFactor + FOffset;
    else
      p = FRangeHigh >= FRangeLow ? 0.0 : static_cast<double>(Width());
  } else {
    p = FFactor * Value + FOffset;
  }
  return SafePixel(p);
}

double TScale::PixelToValue(int32_t Pixel) const {
  // A zero factor (no room) maps every pixel back to RangeLow.
  if (FFactor == 0.0) return FRangeLow;
  double v = (Pixel - FOffset) / FFactor;
  return LogMapping() ? std::exp(v) : v;
}

double TScale::GetTickPos(int32_t Index) const {
  // Ticks are counted from 1; indices outside 1..FNumTicks give 0.
  if (Index < 1 || Index > FNumTicks) return 0.0;
  return FTickList[static_cast<std::size_t>(Index - 1)];
}

void TScale::RecordTick(double Pos) {
  if (FNumTicks < kTickListSize) {
    ++FNumTicks;
    FTickList[static_cast<std::size_t>(FNumTicks - 1)] = Pos;
  }
}

void TScale::SetSuppressPaint(bool Value) {
  if (Value == FSuppressPaint) return;
  FSuppressPaint = Value;
  // Turning suppression off repaints at once.
  if (!Value) UpdateScale();
}

void TScale::ForcePaint() {
  // The paint's handlers may free the scale.
  const detail::TOwnedRollback restore(this, FSuppressPaint, false);
  UpdateScale();
}

void TScale::SetTargetCanvas(TCanvas* Canvas, int32_t X, int32_t Y) {
  FTargetCanvas = Canvas;
  FTargetX = X;
  FTargetY = Y;
}

void TScale::SetEmbedded(bool Value) {
  if (Value == FEmbedded) return;
  FEmbedded = Value;
  UpdateScale();
}

void TScale::UpdateScale() {
  // Embedded or opaque scales draw now; a transparent scale with its own window only invalidates
  // and is drawn on the platform's next paint.
  if (!FTransparent || FEmbedded) {
    // An owner's canvas is drawn on at once; the own window through the platform, which
    // sizes the backing image first.
    if (FTargetCanvas)
      Paint();
    else
      Repaint();
  } else {
    Invalidate();
  }
}

void TScale::CreateWnd() {
  TCustomControl::CreateWnd();
  // Once the window exists, the scale may paint.
  FSuppressPaint = false;
}

// Factors skipped while loading are computed once the loaded values are in place; clearing
// FLoadingFlag ends the leniency of SetLogarithmic.
void TScale::Loaded() {
  TCustomControl::Loaded();
  CalcScaleFactors();
  FLoadingFlag = false;
  UpdateScale();
}

void TScale::SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) {
  const TAlive alive(this);
  TCustomControl::SetBounds(ALeft, ATop, AWidth, AHeight);
  if (alive.Gone()) return;  // OnCanResize or OnResize freed the scale
  // A new size changes the usable length, so the factors are recomputed.
  CalcScaleFactors();
  UpdateScale();
}

void TScale::MouseMove(TShiftState Shift, int32_t X, int32_t Y) { TCustomControl::MouseMove(Shift, X, Y); }

// The mapping factors are copied as they are, not recomputed, so the target maps like the source
// until its next recalculation.
void TScale::Assign(const TPersistent* Source) {
  auto* s = dynamic_cast<const TScale*>(Source);
  if (!s) {
    TCustomControl::Assign(Source);
    return;
  }
  FFrameStyle = s->FFrameStyle;
  FColorBackGnd = s->FColorBackGnd;
  FColorScale = s->FColorScale;
  FColorFrameDark = s->FColorFrameDark;
  FColorFrameShadow = s->FColorFrameShadow;
  FColorFrameHighlight = s->FColorFrameHighlight;
  FColorScheme = s->FColorScheme;
  OnScaleTickDrawn = s->OnScaleTickDrawn;
  OnBeforeTickLabel = s->OnBeforeTickLabel;
  FLogarithmic = s->FLogarithmic;
  FLogFactors = s->FLogFactors;
  FFactor = s->FFactor;
  FOffset = s->FOffset;
  FRangeHigh = s->FRangeHigh;
  FRangeLow = s->FRangeLow;
  FShortTicks = s->FShortTicks;
  FNumTicks = s->FNumTicks;
  FMinTicks = s->FMinTicks;
  FDecPlaces = s->FDecPlaces;
  FShowBaseLine = s->FShowBaseLine;
  SetTransparentBackground(s->FTransparent);
  FTransparent = s->FTransparent;
  FLabelType = s->FLabelType;
  const TAlive alive(this);
  FDateFormat->Assign(s->FDateFormat.get());  // repaints: a paint handler may free the scale
  if (alive.Gone()) return;
  FMarginTop = s->FMarginTop;
  FMarginBottom = s->FMarginBottom;
  FMarginLeft = s->FMarginLeft;
  FMarginRight = s->FMarginRight;
  FCaptionPosX = s->FCaptionPosX;
  FCaptionPosY = s->FCaptionPosY;
  FUserTickText = s->FUserTickText;
  FScaleInscript = s->FScaleInscript;
  FTickList = s->FTickList;
  // A source list of another length is cut or padded to kTickListSize, the size RecordTick relies
  // on.
  FTickList.resize(kTickListSize, 0.0);
  FCaption = s->FCaption;
  FCaptionAnchor = s->FCaptionAnchor;
  FCaptionAlignment = s->FCaptionAlignment;
  // The target draws on the same canvas as the source, at the same position.
  FTargetCanvas = s->FTargetCanvas;
  FTargetX = s->FTargetX;
  FTargetY = s->FTargetY;
  FScaleType = s->FScaleType;
  FSuppressPaint = s->FSuppressPaint;
  UpdateScale();
}

void TScale::AssignTo(TPersistent* Dest) const {
  auto* d = dynamic_cast<TScale*>(Dest);
  if (d) {
    d->Assign(this);
    return;
  }
  TCustomControl::AssignTo(Dest);
}

// ---- setters

void TScale::SetFrameStyle(TFrameStyle Value) {
  if (Value == FFrameStyle) return;
  FFrameStyle = Value;
  UpdateScale();
}
void TScale::SetColorScale(TColor Value) {
  if (Value == FColorScale) return;
  FColorScale = Value;
  UpdateScale();
}
void TScale::SetColorBackGnd(TColor Value) {
  if (Value == FColorBackGnd) return;
  FColorBackGnd = Value;
  UpdateScale();
}
// csBWG uses the fixed grey 0x808080 and white for the frame; every other scheme uses the system's
// button colours.
void TScale::SetColorScheme(TColorScheme Value) {
  if (Value == FColorScheme) return;
  FColorScheme = Value;
  if (Value == TColorScheme::csBWG) {
    FColorFrameShadow = 0x808080;
    FColorFrameHighlight = 0xFFFFFF;
  } else {
    FColorFrameShadow = clBtnShadow;
    FColorFrameHighlight = clBtnHighlight;
  }
  UpdateScale();
}
// Turning the log mapping off always succeeds. Turning it on is accepted while loading, or when
// both range ends are at least 1e-100 and the labels are not date-time; otherwise the flag keeps
// its value. In every case the factors are recomputed and the scale repainted.
void TScale::SetLogarithmic(bool Value) {
  if (!Value)
    FLogarithmic = false;
  else if (FLoadingFlag || (FRangeLow >= 1e-100 && FRangeHigh >= 1e-100 && FLabelType != TFigType::ftDateTime))
    FLogarithmic = true;
  CalcScaleFactors();
  UpdateScale();
}
// The ends are never equal: setting the high end to the low end's value moves the low end to Value
// + 1, e.g. low 5 and SetRangeHigh(5) leave the low end at 6.
void TScale::SetRangeHigh(double Value) {
  if (!Finite(Value)) return;
  FRangeHigh = Value;
  if (Value == FRangeLow) FRangeLow = Value + 1.0;
  CalcScaleFactors();
  UpdateScale();
}
// Mirror of SetRangeHigh: the high end moves to Value + 1 when the two ends meet.
void TScale::SetRangeLow(double Value) {
  if (!Finite(Value)) return;
  FRangeLow = Value;
  if (Value == FRangeHigh) FRangeHigh = Value + 1.0;
  CalcScaleFactors();
  UpdateScale();
}
void TScale::SetShortTicks(bool Value) {
  if (Value == FShortTicks) return;
  FShortTicks = Value;
  UpdateScale();
}
// 0 is kept; any other count is limited to 2..10, e.g. 1 becomes 2 and 15 becomes 10.
void TScale::SetMinTicks(int32_t Value) {
  FMinTicks = Value == 0 ? 0 : std::clamp(Value, 2, 10);
  UpdateScale();
}
// Limited to -3..12. Negative values are modes: -2 and -3 ask CalcAutoDecPlaces for a count, and a
// negative count selects FormatScaleValue's scientific form.
void TScale::SetDecPlaces(int32_t Value) {
  FDecPlaces = std::clamp(Value, -3, 12);
  CalcScaleFactors();
  UpdateScale();
}
void TScale::SetShowBaseLine(bool Value) {
  FShowBaseLine = Value;
  UpdateScale();
}
void TScale::SetTransparent(bool Value) {
  FTransparent = Value;
  SetTransparentBackground(Value);
  UpdateScale();
}
// Date-time labels rule out the logarithmic mapping; time labels set four decimal places.
void TScale::SetLabelType(TFigType Value) {
  FLabelType = Value;
  if (Value == TFigType::ftDateTime) {
    FLogarithmic = false;
    CalcScaleFactors();
  }
  if (Value == TFigType::ftTime) FDecPlaces = 4;
  UpdateScale();
}
void TScale::SetDateFormat(const TDTLabel* Value) {
  FDateFormat->Assign(Value);
  UpdateScale();
}
void TScale::SetMarginTop(int32_t Value) {
  // Negative margins become 0.
  FMarginTop = std::max(Value, 0);
  CalcScaleFactors();
  UpdateScale();
}
void TScale::SetMarginBottom(int32_t Value) {
  FMarginBottom = std::max(Value, 0);
  CalcScaleFactors();
  UpdateScale();
}
void TScale::SetMarginLeft(int32_t Value) {
  FMarginLeft = std::max(Value, 0);
  CalcScaleFactors();
  UpdateScale();
}
void TScale::SetMarginRight(int32_t Value) {
  FMarginRight = std::max(Value, 0);
  CalcScaleFactors();
  UpdateScale();
}
void TScale::SetCaptionPosX(int32_t Value) {
  FCaptionPosX = Value;
  UpdateScale();
}
void TScale::SetCaptionPosY(int32_t Value) {
  FCaptionPosY = Value;
  UpdateScale();
}
void TScale::SetCaptionAlignment(TAlignment Value) {
  FCaptionAlignment = Value;
  UpdateScale();
}
void TScale::SetCaptionAnchor(TScaleUnitAnchor Value) {
  FCaptionAnchor = Value;
  UpdateScale();
}
void TScale::SetUserTickText(const std::string& Value) {
  FUserTickText = Value;
  UpdateScale();
}
void TScale::SetScaleInscript(const std::string& Value) {
  FScaleInscript = Value;
  UpdateScale();
}
void TScale::SetCaption(const std::string& Value) {
  FCaption = Value;
  UpdateScale();
}
void TScale::SetScaleType(TScaleType Value) {
  if (Value == FScaleType) return;
  // A changed type recomputes the factors before repainting.
  FScaleType = Value;
  CalcScaleFactors();
  UpdateScale();
}

// The automatic modes -2 and -3 choose decimals from the range span r: -1 (scientific) when r >=
// 1e6 or r <= 1e-4, 0 from 100 on, and otherwise 2 - round(ln r / 2.5). Examples: r 20 gives ln 20
// / 2.5 = 1.2, so 1 decimal; r 1 gives 2; r 0.01 gives 4. Other settings are returned as they are.
int32_t TScale::CalcAutoDecPlaces() const {
  if (FDecPlaces != -2 && FDecPlaces != -3) return FDecPlaces;
  double r = std::fabs(FRangeHigh - FRangeLow);
  if (r >= 1000000.0 || r <= 0.0001) return -1;
  if (r >= 100.0) return 0;
  return 2 - static_cast<int32_t>(std::nearbyint(std::log(r) / 2.5));
}

// For logarithmic scales only -2 is automatic. A span of 1e6 or more, or of 1e-4 or less, gives
// -1; a lower end of 1 or more needs no decimals; below that the count is 1 - round(log10
// |Lower|), e.g. Lower 0.01 gives 3 and Lower 0.5 gives 1.
int32_t TScale::CalcLogAutoDecPlaces(double Upper, double Lower) const {
  if (FDecPlaces != -2) return FDecPlaces;
  if (Upper - Lower >= 1000000.0 || Upper - Lower <= 0.0001) return -1;
  if (Lower >= 1.0) return 0;
  return 1 - static_cast<int32_t>(std::nearbyint(std::log10(std::fabs(Lower))));
}

}  // namespace qyr
