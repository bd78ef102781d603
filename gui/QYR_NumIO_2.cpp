/*
 * Self-drawn numeric entry control. TNumIO2 keeps its text in FInBuffer, with the caret and the
 * selection stored as indices into it, and edits them itself in CNKeyDown and the mouse handlers.
 * It paints the side texts, spin buttons, gauge and text box into an off-screen bitmap.
 * GetNioValue reads the number from the text by the input format, and SetNioValue writes a number
 * back, so changes of format, decimals or value go through a read and a rewrite. A timer with id 1
 * toggles FCaretVisib while the field has the focus. Platform events, OnPaint and OnChange may
 * free the field, so many paths hold a TAlive and stop once Gone() reports it; after an edit the
 * field repaints first and raises OnChange last.
 */
#include "gui/QYR_NumIO_2.h"

#include <algorithm>
#include <cmath>

#include "base/QYR_stringl.h"
#include "internal/QYR_scansep.h"
#include "gui/internal/QYR_setters.h"
#include "math/QYR_math1.h"
#include "platform/Clipbrd.h"
#include "platform/Forms.h"
#include "platform/SysUtils.h"

namespace qyr {

namespace {

// Colours stored with a high byte that is no system colour index draw as their RGB part.
TColor Drawable(TColor c) {
  const uint32_t u = static_cast<uint32_t>(c);
  // A value whose high byte is 0xFF passes unchanged; any other high byte is cleared, so
  // 0x12345678 draws as 0x00345678.
  if ((u & 0xFF000000u) == 0xFF000000u) return c;
  return static_cast<TColor>(u & 0x00FFFFFFu);
}

// Only a comma system separator gives the comma; every other system separator is written and
// searched as the point.
char SystemSeparator() { return FormatSettings().DecimalSeparator == ',' ? ',' : '.'; }

// Exact for every double: the number is an integer within 64 bits.
bool Fits64(double x) { return std::isfinite(x) && std::fabs(x) < 9.2e18; }

}  // namespace

TNumIO2::TNumIO2(TComponent* AOwner) : TCustomControl(AOwner) {
  // Keeps the position the owner gave and sets a 160 by 28 size; ApplyAutoSize or SetHeight may
  // change the height later.
  SetBounds(Left(), Top(), 160, 28);
  // An entry field: Tab reaches it, and it passes Tab on itself.
  SetTabStop(true);
  SetDlgCode(DLGC_WANTARROWS | DLGC_WANTTAB);
  // The caret timer starts at construction, so a field that gets no timer fails here with
  // EQYRNumIO2Error.
  UpdateTimer();
}

TNumIO2::~TNumIO2() {
  // FCaretTimerH is true only after SetTimer succeeded, so the destructor kills only a timer that
  // exists.
  if (FCaretTimerH) KillTimer(1);
}

void TNumIO2::CreateWnd() {
  TCustomControl::CreateWnd();
  // Paint draws nothing while FSuppressPaint is set; it is cleared only once the base class has
  // created the window.
  FSuppressPaint = false;
}

bool TNumIO2::RepaintNow() {
  // Returns false when a handler reached through the repaint freed the field; callers must then
  // touch no member and return at once.
  const TAlive alive(this);
  Repaint();  // OnPaint may free the field
  return !alive.Gone();
}

// Returns RaiseEvent's result unchanged; SpinButton passes it on, and MouseDown stops when that
// result is false.
bool TNumIO2::Changed() { return RaiseEvent(this, OnChange, this); }

// ================================================================ caret timer

void TNumIO2::UpdateTimer() {
  // Restarting the timer restarts the blink phase, so the caret shows at once after focus, a click
  // or leaving read-only.
  KillTimer(1);
  // The flag stays false until SetTimer succeeds, so a failed start leaves no timer for the
  // destructor to kill.
  FCaretTimerH = false;
  FCaretVisib = true;
  // SetTimer gets interval 500 under id 1, the only id TimerFired acts on.
  if (!SetTimer(1, 500)) throw EQYRNumIO2Error("Component \"" + Name() + "\": no timer available");
  FCaretTimerH = true;
  (void)RepaintNow();
}

void TNumIO2::TimerFired(uint32_t TimerID) {
  // Other timer ids are ignored.
  if (TimerID == 1) CaretTimerEvent();
}

void TNumIO2::CaretTimerEvent() {
  // The timer stops itself once the focus is gone: the caret is hidden and stays hidden until
  // SetFocus, Click or DoEnter restart it.
  if (Focused()) {
    FCaretVisib = !FCaretVisib;
  } else {
    KillTimer(1);
    FCaretTimerH = false;
    FCaretVisib = false;
  }
  (void)RepaintNow();
}

// Taking the focus raises OnEnter (and the former control's OnExit): a handler may free
// the field.
void TNumIO2::SetFocus() {
  const TAlive alive(this);
  TCustomControl::SetFocus();
  // Once the base SetFocus has run OnEnter/OnExit handlers, the field may no longer exist.
  if (alive.Gone()) return;
  // A read-only field gets no caret timer, so no caret blinks in it.
  if (!FReadOnly) UpdateTimer();
}

void TNumIO2::Click() {
  const TAlive alive(this);
  // The focus comes first, so the inherited Click (and OnClick) runs with the caret already
  // showing.
  SetFocus();
  if (alive.Gone()) return;
  if (!FReadOnly) UpdateTimer();
  if (alive.Gone()) return;
  // Reached only when the focus handlers and the timer restart left the field alive.
  TCustomControl::Click();
}

void TNumIO2::DoEnter() {
  const TAlive alive(this);
  // OnEnter runs inside the base DoEnter and may free the field.
  TCustomControl::DoEnter();
  if (alive.Gone()) return;
  if (!FReadOnly) UpdateTimer();
}

// ================================================================ value and text

bool TNumIO2::CheckValidity(const std::string& Instring) const {
  // Tests the whole text by the input format and the accepted separator; CNKeyDown calls it only
  // with online checking on, and SetNioText and CompleteFixPoint call it always.
  switch (FInputFormat) {
    case TInFormat::itExp:
      return IsValidDouble(Instring, true, FDecPSep);
    case TInFormat::itFloat:
      return IsValidFPNum(Instring, FDecPSep);
    case TInFormat::itFixPoint: {
      if (!IsValidFPNum(Instring, FDecPSep)) return false;
      // The separator the field accepts must stand FixPointDecPlaces from the end.
      size_t pos = std::string::npos;
      switch (FDecPSep) {
        case TDecPSep::dsDot: pos = Instring.find('.'); break;
        case TDecPSep::dsComma: pos = Instring.find(','); break;
        // With dsBoth the first point or comma counts as the separator.
        case TDecPSep::dsBoth: pos = Instring.find_first_of(".,"); break;
        case TDecPSep::dsSystem: pos = Instring.find(SystemSeparator()); break;
      }
      // p is the 1-based position of the separator, or 0 without one.
      const int64_t p = pos == std::string::npos ? 0 : static_cast<int64_t>(pos) + 1;
      // Exactly FDecP characters must follow the separator: with FDecP 2, "12.50" has p = 3 = 5 -
      // 2 and passes, while "12.5" gives 3 against 2 and fails.
      return p == static_cast<int64_t>(Instring.size()) - FDecP;
    }
    case TInFormat::itInt:
      return IsValidDecInt(Instring);
    case TInFormat::itHex:
      return IsValidHex(Instring);
    case TInFormat::itOct:
      return IsValidOct(Instring);
    case TInFormat::itBin:
      return IsValidBin(Instring);
    case TInFormat::itDynamic:
      // In itDynamic the empty text is invalid; the prefix is stripped before the hexadecimal,
      // binary or octal test.
      if (Instring.empty()) return false;
      switch (Instring[0]) {
        case '$': return IsValidHex(Instring.substr(1));
        case '%': return IsValidBin(Instring.substr(1));
        case '&': return IsValidOct(Instring.substr(1));
        default: return IsValidFPNum(Instring, FDecPSep);
      }
  }
  return false;
}

double TNumIO2::GetNioValue() const {
  // The number is read from the text as it stands, whatever the range; an unreadable text yields
  // what the scanners return.
  const std::string& s = FInBuffer;
  int32_t pos = 1;
  switch (FInputFormat) {
    case TInFormat::itExp:
    case TInFormat::itFloat:
    case TInFormat::itFixPoint:
      // Floating formats scan with ssEither, so the point and the comma both read as separator
      // whatever DecPSep is, and pos is not checked against the text's end.
      return ScanFPNum(s, true, ssEither, pos);
    case TInFormat::itInt: {
      // An empty or invalid decimal text reads 0.
      if (s.empty() || !IsValidDecInt(s)) return 0;
      int32_t v = 0;
      // A valid text that TryStrToInt rejects has too many digits: "99999999999" reads 2147483647
      // and "-99999999999" reads -2147483648.
      if (TryStrToInt(s, v)) return v;
      // Too many digits: the end of the 32-bit range on the number's side.
      return s[0] == '-' ? -2147483648.0 : 2147483647.0;
    }
    case TInFormat::itHex:
      return ScanHex(s, pos);
    case TInFormat::itOct:
      return ScanOctal(s, pos);
    case TInFormat::itBin:
      return ScanBin(s, pos);
    case TInFormat::itDynamic: {
      // The prefix character selects the scanner for the rest; with no prefix the whole text is
      // scanned as a decimal number with exponent.
      if (s.empty()) return 0;
      const std::string rest = s.substr(1);
      switch (s[0]) {
        case '$': return ScanHex(rest, pos);
        case '%': return ScanBin(rest, pos);
        case '&': return ScanOctal(rest, pos);
        default: return ScanFPNum(s, true, ssEither, pos);
      }
    }
  }
  return 0;
}

void TNumIO2::SetNioValue(double x) {
  std::string s;
  switch (FInputFormat) {
    case TInFormat::itExp:
      // A non-finite value leaves the text, caret and selection as they are.
      if (!std::isfinite(x)) return;
      s = strff(x, FSigDig + 6, -2);
      break;
    case TInFormat::itInt:
    case TInFormat::itDynamic:
      // itDynamic writes the rounded integer, so a fraction is dropped: 2.6 becomes "3".
      if (!Fits64(x)) return;  // NaN and values beyond 64 bits keep the text
      s = IntToStr(Round(x));
      break;
    case TInFormat::itHex:
    case TInFormat::itOct:
    case TInFormat::itBin: {
      if (!Fits64(x)) return;
      // The low 32 bits of the rounded value.
      const int32_t low = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(Round(x))));
      // Hexadecimal gets width 8, octal 11 and binary 32.
      if (FInputFormat == TInFormat::itHex) s = Hex(static_cast<uint32_t>(low), 8);
      else if (FInputFormat == TInFormat::itOct) s = Octal(low, 11);
      else s = Bin(low, 32);
      break;
    }
    case TInFormat::itFloat:
    case TInFormat::itFixPoint: {
      if (!std::isfinite(x)) return;
      // FDecP decimals are written, and both point and comma are turned into the separator the
      // field writes, so the text passes the itFixPoint check.
      s = strff(x, 1, FDecP);
      const char sep = WrittenDecSeparator(FDecPSep);
      for (char& ch : s)
        if (ch == '.' || ch == ',') ch = sep;
      break;
    }
  }
  // The written text is not checked and raises no OnChange; only the caret and selection are
  // clamped into the new length.
  FInBuffer = s;
  FCaretPos = std::min<int32_t>(FCaretPos, static_cast<int32_t>(FInBuffer.size()));
  FSelBegin = std::min<int32_t>(FSelBegin, static_cast<int32_t>(FInBuffer.size()));
  FSelEnd = std::min<int32_t>(FSelEnd, static_cast<int32_t>(FInBuffer.size()));
  (void)RepaintNow();
}

int32_t TNumIO2::GetNioIntValue() const {
  // Half-integer bounds admit only values whose rounding fits: 2147483647.4 rounds to 2147483647,
  // 2147483647.5 throws. A NaN fails both tests and throws too.
  const double v = GetNioValue();
  // The range is tested before rounding, so that no value reaches the conversion that
  // cannot be converted.
  if (!(v < 2147483647.5 && v >= -2147483648.5))
    throw EQYRNumIO2Error("Component \"" + Name() + "\": integer overflow");
  return static_cast<int32_t>(Round(v));
}

bool TNumIO2::OutOfRange() const {
  const double v = GetNioValue();
  // A NaN value is never out of range, since both comparisons are false.
  return v < FMinimum || v > FMaximum;
}

void TNumIO2::SetNioText(const std::string& s) {
  // A non-empty text that fails the format check is dropped silently; the field still repaints.
  if (s.empty() || CheckValidity(s)) {
    FInBuffer = s;
    // An accepted text puts caret and selection at the start.
    FCaretPos = FSelBegin = FSelEnd = 0;
  }
  RepaintNow();
}

void TNumIO2::SetSelBegin(int32_t n) {
  // The index is clamped into the text, and the caret follows the new selection start.
  n = std::clamp<int32_t>(n, 0, static_cast<int32_t>(FInBuffer.size()));
  FSelBegin = n;
  FCaretPos = n;
  // The end is pushed forward so that FSelBegin <= FSelEnd holds.
  if (FSelEnd < n) FSelEnd = n;
  RepaintNow();
}

void TNumIO2::SetSelEnd(int32_t n) {
  n = std::clamp<int32_t>(n, 0, static_cast<int32_t>(FInBuffer.size()));
  FSelEnd = n;
  FCaretPos = n;
  // The start is pulled back so that FSelBegin <= FSelEnd holds.
  if (FSelBegin > n) FSelBegin = n;
  RepaintNow();
}

// ================================================================ settings

void TNumIO2::Assign(const TPersistent* Source) {
  // Any other source is left to the base class.
  const auto* src = dynamic_cast<const TNumIO2*>(Source);
  if (!src) {
    TCustomControl::Assign(Source);
    return;
  }
  FLeftSpace = src->FLeftSpace;
  FTextBoxWidth = src->FTextBoxWidth;
  FDecP = src->FDecP;
  FSigDig = src->FSigDig;
  FLeftText = src->FLeftText;
  FRightText = src->FRightText;
  FFrameStyle = src->FFrameStyle;
  FAlignment = src->FAlignment;
  FLTAlignment = src->FLTAlignment;
  FRTAlignment = src->FRTAlignment;
  FColorBoxBG = src->FColorBoxBG;
  FColorBoxText = src->FColorBoxText;
  FColorOutBG = src->FColorOutBG;
  FColorOutText = src->FColorOutText;
  FColBlackLine = src->FColBlackLine;
  FColGrayLine = src->FColGrayLine;
  FColWhiteLine = src->FColWhiteLine;
  FColorScheme = src->FColorScheme;
  FInputFormat = src->FInputFormat;
  // Text, caret, selection and the Shift/Ctrl state are copied too; the spin button and gauge
  // settings are not among the copied fields.
  FInBuffer = src->FInBuffer;
  FCaretPos = src->FCaretPos;
  FCaretVisib = src->FCaretVisib;
  FMouseAreaCode = src->FMouseAreaCode;
  FColorWarnBG = src->FColorWarnBG;
  FColorWarnTxt = src->FColorWarnTxt;
  FSelBegin = src->FSelBegin;
  FSelEnd = src->FSelEnd;
  FDecPSep = src->FDecPSep;
  FKeyShifted = src->FKeyShifted;
  FKeyCntrl = src->FKeyCntrl;
  FHideSel = src->FHideSel;
  FMaximum = src->FMaximum;
  FMinimum = src->FMinimum;
  FOnlineCheck = src->FOnlineCheck;
  FBeep = src->FBeep;
  FReadOnly = src->FReadOnly;
  FAutoSize = src->FAutoSize;
  // The copy repaints but raises no OnChange.
  RepaintNow();
}

void TNumIO2::AssignTo(TPersistent* Dest) const {
  if (auto* d = dynamic_cast<TNumIO2*>(Dest)) d->Assign(this);
  else TCustomControl::AssignTo(Dest);
}

void TNumIO2::SetEnabled(bool Value) {
  const TAlive alive(this);
  // Only the repaint is skipped when the field was freed.
  TCustomControl::SetEnabled(Value);  // a focused control that loses the focus raises OnExit
  if (alive.Gone()) return;
  RepaintNow();
}

void TNumIO2::SetHeight(int32_t Value) {
  // The height is at least 18, and the spin buttons are shrunk before the resize so that they fit.
  Value = std::max(Value, 18);
  if (FButHeight > Value) FButHeight = Value;
  const TAlive alive(this);
  // Any OnResize handler runs inside SetBounds.
  SetBounds(Left(), Top(), Width(), Value);  // OnResize may free the field
  if (alive.Gone()) return;
  (void)RepaintNow();
}

// Each line below builds a setter from QYR_CHANGE_SETTER from class, setter name, field and
// parameter type, with RepaintNow() handed over as the step that follows.
#define QYR_NIO_SETTER(Name, Field, Type) QYR_CHANGE_SETTER(TNumIO2, Name, Field, Type, RepaintNow())
QYR_NIO_SETTER(SetButColor, FButColor, TColor)
QYR_NIO_SETTER(SetBut3D, FBut3D, bool)
QYR_NIO_SETTER(SetButVis, FButVisible, bool)
QYR_NIO_SETTER(SetButIncrement, FButIncrem, double)
QYR_NIO_SETTER(SetGaugeVisib, FGaugeVisib, bool)
QYR_NIO_SETTER(SetGaugeFrameStyle, FGaugeFrameSt, TFrameStyle)
QYR_NIO_SETTER(SetGaugeColor, FGaugeColor, TColor)
QYR_NIO_SETTER(SetGaugeColorBg, FGaugeColorBg, TColor)
QYR_NIO_SETTER(SetGaugeColorFrm, FGaugeColorFrm, TColor)
QYR_NIO_SETTER(SetTextBoxWidth, FTextBoxWidth, int32_t)
QYR_NIO_SETTER(SetFrameStyle, FFrameStyle, TFrameStyle)
QYR_NIO_SETTER(SetAlignment, FAlignment, TAlignment)
QYR_NIO_SETTER(SetLTAlignment, FLTAlignment, TAlignment)
QYR_NIO_SETTER(SetRTAlignment, FRTAlignment, TAlignment)
QYR_NIO_SETTER(SetHideSel, FHideSel, bool)
QYR_NIO_SETTER(SetLeftText, FLeftText, const std::string&)
QYR_NIO_SETTER(SetRightText, FRightText, const std::string&)
QYR_NIO_SETTER(SetColorBoxText, FColorBoxText, TColor)
QYR_NIO_SETTER(SetColorOutText, FColorOutText, TColor)
QYR_NIO_SETTER(SetColorBoxBG, FColorBoxBG, TColor)
QYR_NIO_SETTER(SetColorOutBG, FColorOutBG, TColor)
#undef QYR_NIO_SETTER

void TNumIO2::SetAutoSize(bool Value) {
  if (Value == FAutoSize) return;
  FAutoSize = Value;
  // ApplyAutoSize may resize the field and run OnResize; false means the field is gone.
  if (!ApplyAutoSize()) return;
  (void)RepaintNow();
}

void TNumIO2::FontChanged() {
  // The base FontChanged runs only after the height has followed the new font and the field still
  // exists.
  if (!ApplyAutoSize()) return;
  TCustomControl::FontChanged();
}

// With AutoSize the height follows the font: the height of "E0" plus 6.  False when
// OnResize freed the field.
bool TNumIO2::ApplyAutoSize() {
  if (!FAutoSize) return true;
  // A 1x1 bitmap's canvas measures the field's font without touching the control's own canvas.
  TBitmap probe(1, 1);
  probe.Canvas()->Font()->Assign(Font());
  // For text height 16 the field becomes 22 high; for text height 10, 16 is raised to the minimum
  // 18.
  const int32_t h = std::max(18, probe.Canvas()->TextHeight("E0") + 6);
  if (h == Height()) return true;
  // The spin buttons never stay taller than the new height.
  if (FButHeight > h) FButHeight = h;
  const TAlive alive(this);
  SetBounds(Left(), Top(), Width(), h);
  return !alive.Gone();
}

void TNumIO2::SetButWidth(int32_t Value) {
  // The button width is kept in 8..50; an equal value causes no repaint.
  Value = std::clamp(Value, 8, 50);
  if (Value == FButWidth) return;
  FButWidth = Value;
  RepaintNow();
}

void TNumIO2::SetButHeight(int32_t Value) {
  // The button height is at least 18 and at most the field height; in a field under 18 high the
  // field height wins.
  Value = std::min(std::max(Value, 18), Height());
  if (Value == FButHeight) return;
  FButHeight = Value;
  RepaintNow();
}

void TNumIO2::SetButSpace(int32_t Value) {
  Value = std::clamp(Value, 0, 50);
  if (Value == FButSpace) return;
  FButSpace = Value;
  RepaintNow();
}

void TNumIO2::SetGaugeHeight(int32_t Value) {
  // The gauge leaves 18 rows for the text above it and its top margin: height 30 and margin 2
  // allow at most 10. The lower bound 3 is applied last, so it wins in a field too low for that.
  Value = std::max(std::min(Value, Height() - FGaugeTopMarg - 18), 3);
  if (Value == FGaugeHeight) return;
  FGaugeHeight = Value;
  RepaintNow();
}

void TNumIO2::SetGaugeWidth(int32_t Value) {
  // At least 10 and at most what the left margin leaves of the width; the upper bound is applied
  // last.
  Value = std::min(std::max(Value, 10), Width() - FGaugeLeftMarg);
  if (Value == FGaugeWidth) return;
  FGaugeWidth = Value;
  RepaintNow();
}

void TNumIO2::SetGaugeLeftMarg(int32_t Value) {
  // The gauge must end inside the field; the margin is never negative.
  Value = std::max(std::min(Value, Width() - FGaugeWidth), 0);
  if (Value == FGaugeLeftMarg) return;
  FGaugeLeftMarg = Value;
  RepaintNow();
}

void TNumIO2::SetGaugeTopMarg(int32_t Value) {
  // Like SetGaugeHeight, 18 rows stay free above the gauge strip.
  Value = std::max(std::min(Value, Height() - FGaugeHeight - 18), 0);
  if (Value == FGaugeTopMarg) return;
  FGaugeTopMarg = Value;
  RepaintNow();
}

void TNumIO2::SetLeftSpace(int32_t Value) {
  // A negative value is ignored; a larger one is capped at the field width.
  if (Value == FLeftSpace || Value < 0) return;
  FLeftSpace = std::min(Value, Width());
  RepaintNow();
}

void TNumIO2::SetColorWarnBG(TColor Value) {
  // No equality test: each call repaints.
  FColorWarnBG = Value;
  RepaintNow();
}

void TNumIO2::SetColorWarnBoxText(TColor Value) {
  FColorWarnTxt = Value;
  RepaintNow();
}

void TNumIO2::SetColorScheme(TColorScheme Value) {
  if (Value == FColorScheme) return;
  FColorScheme = Value;
  // The gray and white lines come from the scheme; the black line is always clBlack.
  const TSchemeLines lines = SchemeLineColors(Value);
  FColGrayLine = lines.Gray;
  FColWhiteLine = lines.White;
  FColBlackLine = clBlack;
  RepaintNow();
}

void TNumIO2::SetDecP(int32_t Value) {
  // Zero or negative counts are ignored and values over 15 become 15, so 20 with FDecP 15 causes a
  // rewrite with the same count.
  if (Value == FDecP || Value <= 0) return;
  FDecP = std::min(Value, 15);
  // The text is rewritten from its value so that the decimals match the new count, which the
  // itFixPoint check demands.
  SetNioValue(GetNioValue());
}

void TNumIO2::SetSigDig(int32_t Value) {
  if (Value == FSigDig || Value <= 0) return;
  FSigDig = std::min(Value, 15);
  SetNioValue(GetNioValue());
}

void TNumIO2::SetInFormatType(TInFormat Value) {
  if (Value == FInputFormat) return;
  // The value is read by the old format before switching and written by the new one: 255 in itInt
  // becomes the hexadecimal form of 255.
  const double v = GetNioValue();
  FInputFormat = Value;
  SetNioValue(v);
}

void TNumIO2::SetDecSep(TDecPSep Value) {
  if (Value == FDecPSep) return;
  // dsSystem resolves to the system separator at the time of the call.
  auto charOf = [](TDecPSep d) { return d == TDecPSep::dsComma ? ',' : d == TDecPSep::dsDot ? '.' : SystemSeparator(); };
  // Changing to dsBoth leaves the text as it is, since both characters are then accepted.
  if (Value != TDecPSep::dsBoth) {
    const char now = charOf(Value);
    if (FDecPSep == TDecPSep::dsBoth) {
      // Leaving dsBoth turns every point and comma into the new separator; otherwise only the old
      // character is replaced, as "3,25" becomes "3.25" from dsComma to dsDot.
      FInBuffer = ReplaceCharInString(ReplaceCharInString(FInBuffer, '.', now), ',', now);
    } else {
      const char old = charOf(FDecPSep);
      if (old != now) FInBuffer = ReplaceCharInString(FInBuffer, old, now);
    }
  }
  FDecPSep = Value;
  RepaintNow();
}

void TNumIO2::SetRangeLow(double x) {
  FMinimum = x;
  // A low end above the high end pulls the high end up with it: range 0..10 and SetRangeLow(20)
  // give 20..20.
  if (FMaximum < x) FMaximum = x;
  RepaintNow();
}

void TNumIO2::SetRangeHigh(double x) {
  FMaximum = x;
  // A high end below the low end pulls the low end down with it.
  if (FMinimum > x) FMinimum = x;
  RepaintNow();
}

void TNumIO2::SetReadonly(bool Value) {
  if (Value == FReadOnly) return;
  FReadOnly = Value;
  // Becoming read-only stops the blinking and hides the caret; becoming writable restarts the
  // timer, which throws when no timer is available.
  if (Value) {
    KillTimer(1);
    FCaretTimerH = false;
    FCaretVisib = false;
    RepaintNow();
  } else {
    UpdateTimer();
  }
}

// ================================================================ keys

void TNumIO2::KeyDown(Word& Key, TShiftState Shift) {
  const TAlive alive(this);
  // A key set to 0 by the handler counts as swallowed and is not processed.
  TCustomControl::KeyDown(Key, Shift);  // OnKeyDown first; it may swallow the key, or free the field
  if (alive.Gone() || Key == 0) return;
  // The flags follow the shift state of this key; the Shift or Control key itself does not clear
  // its own flag.
  FKeyShifted = FKeyShifted || Shift.Contains(TShiftStateItem::ssShift);
  FKeyCntrl = FKeyCntrl || Shift.Contains(TShiftStateItem::ssCtrl);
  if (!Shift.Contains(TShiftStateItem::ssShift) && Key != VK_SHIFT) FKeyShifted = false;
  if (!Shift.Contains(TShiftStateItem::ssCtrl) && Key != VK_CONTROL) FKeyCntrl = false;
  // The key is then edited by CNKeyDown with the flags just updated.
  CNKeyDown(Key);
}

void TNumIO2::KeyUp(Word& Key, TShiftState Shift) {
  const TAlive alive(this);
  TCustomControl::KeyUp(Key, Shift);  // OnKeyUp may free the field
  if (alive.Gone()) return;
  // A swallowed key does not reach CNKeyUp.
  if (Key != 0) CNKeyUp(Key);
}

void TNumIO2::CNKeyUp(Word Key) {
  // Releasing Shift or Control clears its flag, so a later key is not taken as shifted.
  if (Key == VK_SHIFT) FKeyShifted = false;
  if (Key == VK_CONTROL) FKeyCntrl = false;
}

void TNumIO2::DeleteSelection() {
  // An empty selection leaves text and caret unchanged.
  if (FSelEnd <= FSelBegin) return;
  // A field emptied this way stays empty (its value reads 0): writing "0" here would put
  // the next typed digit in front of it.
  FInBuffer.erase(static_cast<size_t>(FSelBegin), static_cast<size_t>(FSelEnd - FSelBegin));
  // The caret lands where the selection began, and the selection becomes empty there.
  FCaretPos = FSelBegin;
  FSelEnd = FSelBegin;
}

void TNumIO2::CompleteFixPoint() {
  // The first digit of a fixed-point number typed into an empty field (or after a lone
  // sign) brings the separator and the decimals with it, so that an emptied field takes
  // digits: no fixed-point text without them passes the check.
  if (FInputFormat != TInFormat::itFixPoint) return;
  // With FDecP 2 and the comma, "5" becomes "5,00" and "-5" becomes "-5,00"; the caret stays after
  // the digit, in front of the separator.
  const std::string completed = FInBuffer + WrittenDecSeparator(FDecPSep) + std::string(static_cast<size_t>(FDecP), '0');
  // The completion is kept only when it passes the format check; otherwise the typed digit stands
  // alone.
  if (CheckValidity(completed)) FInBuffer = completed;
}

void TNumIO2::CNKeyDown(Word Key) {
  // Every rejected or unknown key beeps only when FBeep is set.
  auto beep = [this] {
    if (FBeep) MessageBeep();
  };
  if (Key == VK_SHIFT) {
    FKeyShifted = true;
    return;
  }
  if (Key == VK_CONTROL) {
    FKeyCntrl = true;
    return;
  }
  // A read-only field still lets Ctrl+C through; every other key except Shift and Control, which
  // were handled above, ends here.
  if (FReadOnly && !(FKeyCntrl && Key == 'C')) return;
  // Text and caret are saved so that a text that fails the online check can be put back.
  const std::string oldText = FInBuffer;
  const int32_t oldCaret = FCaretPos;
  const int32_t len = static_cast<int32_t>(FInBuffer.size());
  FSelBegin = std::clamp(FSelBegin, 0, len);
  // The end is clamped between the start and the length, so the substr, erase and insert calls
  // below stay inside the text.
  FSelEnd = std::clamp(FSelEnd, FSelBegin, len);
  FCaretPos = std::clamp(FCaretPos, 0, len);
  // Set also by keys that changed nothing; whether the text really changed is decided by
  // comparison at the end.
  bool edited = false;  // the key may have changed the text
  if (FKeyCntrl) {
    switch (Key) {
      case 'C':
        if (FSelEnd > FSelBegin) Clipboard()->SetAsText(FInBuffer.substr(FSelBegin, FSelEnd - FSelBegin));
        break;
      case 'V':
        if (Clipboard()->HasFormat(CF_TEXT)) {
          const std::string t = Clipboard()->AsText();
          // Pasting inserts at the caret without removing the selection; the pasted text is
          // checked only with online checking.
          FInBuffer.insert(static_cast<size_t>(FCaretPos), t);
          FCaretPos += static_cast<int32_t>(t.size());
          edited = true;
        }
        break;
      case 'X':
        if (FSelEnd > FSelBegin) {
          Clipboard()->SetAsText(FInBuffer.substr(FSelBegin, FSelEnd - FSelBegin));
          DeleteSelection();
          edited = true;
        }
        break;
      default:
        // Any other Ctrl key only beeps.
        beep();
    }
  } else {
    char ch = 0;
    // Key codes of letters are upper-case, so only A..F become characters: the hexadecimal digits
    // and the E of an exponent.
    if ((Key >= '0' && Key <= '9') || (Key >= 'A' && Key <= 'F')) ch = static_cast<char>(Key);
    else if (Key >= VK_NUMPAD0 && Key <= VK_NUMPAD9) ch = static_cast<char>('0' + (Key - VK_NUMPAD0));
    else if (Key == VK_ADD || Key == VK_OEM_PLUS) ch = '+';
    else if (Key == VK_SUBTRACT || Key == VK_OEM_MINUS) ch = '-';
    else if (Key == VK_DECIMAL || Key == VK_OEM_COMMA) ch = ',';
    else if (Key == VK_OEM_PERIOD) ch = '.';
    if (ch != 0 && FKeyShifted) {
      // With Shift held, 4, 5 and 6 type the radix prefixes "$", "%" and "&" that itDynamic reads.
      if (ch == '4') ch = '$';
      else if (ch == '5') ch = '%';
      else if (ch == '6') ch = '&';
    }
    switch (Key) {
      case VK_BACK:
        if (FSelEnd > FSelBegin) {
          DeleteSelection();
        } else if (FCaretPos > 0) {
          // Backspace deletes the selection when there is one, else the character before the
          // caret.
          FInBuffer.erase(static_cast<size_t>(FCaretPos - 1), 1);
          --FCaretPos;
        }
        edited = true;
        break;
      case VK_TAB: {
        // Tab goes on to the next control, Shift+Tab back to the previous one (whose
        // OnEnter, or this field's OnExit, may free the field).
        const TAlive alive(this);
        // With Shift held, the focus moves back.
        MoveFocusOn(!FKeyShifted);
        if (alive.Gone()) return;
        break;
      }
      case VK_END: FCaretPos = static_cast<int32_t>(FInBuffer.size()); break;
      case VK_HOME: FCaretPos = 0; break;
      case VK_LEFT:
      // Up and Down move the caret like Left and Right; the spin buttons react to the mouse only.
      case VK_UP:
        if (FCaretPos > 0) --FCaretPos;
        break;
      case VK_RIGHT:
      case VK_DOWN:
        if (FCaretPos < static_cast<int32_t>(FInBuffer.size())) ++FCaretPos;
        break;
      case VK_DELETE:
        if (FSelEnd > FSelBegin) DeleteSelection();
        else if (FCaretPos < static_cast<int32_t>(FInBuffer.size())) FInBuffer.erase(static_cast<size_t>(FCaretPos), 1);
        edited = true;
        break;
      default:
        if (ch != 0) {
          DeleteSelection();
          // Measured after the selection is gone, so typing over a whole selected text also counts
          // as typing into an empty field.
          const bool intoEmpty = FInBuffer.empty() || FInBuffer == "-" || FInBuffer == "+";
          FInBuffer.insert(static_cast<size_t>(FCaretPos), 1, ch);
          ++FCaretPos;
          edited = true;
          if (intoEmpty && ch >= '0' && ch <= '9') CompleteFixPoint();
        } else {
          beep();
        }
    }
  }
  bool changed = FInBuffer != oldText;
  // A sign alone, and in itDynamic a radix prefix alone, is a number being typed.
  const bool started = FInBuffer == "-" || FInBuffer == "+" ||
                       (FInputFormat == TInFormat::itDynamic && (FInBuffer == "$" || FInBuffer == "%" || FInBuffer == "&"));
  // Only edits are checked, and only with online checking; the empty text, a lone sign and a lone
  // prefix pass unchecked.
  if (edited && FOnlineCheck && !FInBuffer.empty() && !started && !CheckValidity(FInBuffer)) {
    // A rejected key brings back the old text and caret and counts as no change, so no OnChange
    // follows.
    FInBuffer = oldText;
    FCaretPos = oldCaret;
    changed = false;
    beep();
  }
  const int32_t n = static_cast<int32_t>(FInBuffer.size());
  FCaretPos = std::clamp(FCaretPos, 0, n);
  // The caret stands among the decimals: with "12,50" and FDecP 2 the bound is 2, so caret 3
  // selects the "5" and typing 7 gives "12,70". Caret 2, in front of the separator, selects
  // nothing.
  if (FInputFormat == TInFormat::itFixPoint && n - FDecP - 1 < FCaretPos) {
    // Inside the decimals the next character is selected, so that typing overwrites it.
    FSelBegin = FCaretPos;
    // At the end of the text the selection is empty.
    FSelEnd = std::min(FCaretPos + 1, n);
  } else {
    FSelEnd = std::clamp(FSelEnd, 0, n);
    // Every other key leaves no selection: it collapses onto its end.
    FSelBegin = FSelEnd;
  }
  // After each key the caret shows at once.
  FCaretVisib = true;
  // The field shows the new text first and tells of it last: OnChange may free it.
  if (!RepaintNow()) return;
  // A key that left the text unchanged raises no OnChange.
  if (changed) (void)Changed();
}

TRect TNumIO2::FocusFrame() const {
  // The focus frame lies inside the text box, above the gauge strip.
  return Rect(FLeftSpace + 2, 2, FLeftSpace + FTextBoxWidth, Height() - GaugeStrip() - 3);
}

TSize TNumIO2::MinTextSize() const {
  TBitmap probe(1, 1);
  TCanvas* c = probe.Canvas();
  c->Font()->Assign(Font());
  int32_t w = FLeftSpace + FTextBoxWidth + 2;
  // Buttons add their spacing, width and one pixel; the left text takes no width of its own, since
  // it lies in FLeftSpace.
  if (FButVisible) w += FButSpace + FButWidth + 1;
  if (!FRightText.empty()) w += c->TextWidth(FRightText) + 13;
  const int32_t line = std::max(18, c->TextHeight("E0") + 6);
  // The height is the text line or the button height, whichever is larger, plus the gauge strip.
  return TSize{w, std::max(line, FButVisible ? FButHeight : 0) + GaugeStrip()};
}

// ================================================================ mouse

int32_t TNumIO2::GaugeStrip() const { return FGaugeVisib ? FGaugeHeight + FGaugeTopMarg + 1 : 0; }

double TNumIO2::GaugeValueAt(int32_t x) const {
  // Linear from the gauge's left edge: range 0..100, left margin 10 and width 200 map x 110 to 50.
  double v = FMinimum + static_cast<double>(x - FGaugeLeftMarg) / FGaugeWidth * (FMaximum - FMinimum);
  if (!ButtonPivots.empty()) {
    size_t best = 0;
    // With pivots the value snaps to the nearest one; on a tie the first one found is kept.
    for (size_t i = 1; i < ButtonPivots.size(); ++i)
      if (std::fabs(ButtonPivots[i] - v) < std::fabs(ButtonPivots[best] - v)) best = i;
    v = ButtonPivots[best];
  }
  // The result never leaves the range, whatever the pivots or x.
  return std::clamp(v, FMinimum, FMaximum);
}

bool TNumIO2::ApplyGauge(int32_t x) {
  // The flag lets MouseUp raise OnChange once per click or drag.
  FValueChanged = true;
  const TAlive alive(this);
  // SetNioValue raises no OnChange itself.
  SetNioValue(GaugeValueAt(x));
  return !alive.Gone();
}

bool TNumIO2::SpinButton(bool up) {
  const double f = GetNioValue();
  double v;
  if (ButtonPivots.empty()) {
    // Without pivots one step of FButIncrem is taken and clamped: value 9.5, increment 1 and
    // maximum 10 give 10.
    v = std::clamp(up ? f + FButIncrem : f - FButIncrem, FMinimum, FMaximum);
  } else {
    // One unit of the last kept decimal is the tolerance for "standing on" a pivot.
    const double eps = std::pow(10.0, -FDecP);
    size_t k = 0;
    for (size_t i = 1; i < ButtonPivots.size(); ++i)
      if (std::fabs(ButtonPivots[i] - f) < std::fabs(ButtonPivots[k] - f)) k = i;
    // From the nearest pivot, up goes on to the next one only when the value is at or above that
    // pivot: with pivots 0, 5, 10 and FDecP 2, value 4 goes to 5 and value 5 goes to 10.
    if (up) v = (ButtonPivots[k] - eps <= f && k + 1 < ButtonPivots.size()) ? ButtonPivots[k + 1] : ButtonPivots[k];
    else v = (ButtonPivots[k] + eps >= f && k > 0) ? ButtonPivots[k - 1] : ButtonPivots[k];
  }
  const TAlive alive(this);
  SetNioValue(v);
  if (alive.Gone()) return false;
  // The value set by a button raises OnChange at once, unlike the gauge, which waits for MouseUp.
  return Changed();
}

// The mouse handlers: every handler reached (the platform's mouse events, OnPaint,
// OnChange, OnGaugeChange) may free the field, which then stops.
void TNumIO2::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  const TAlive alive(this);
  TCustomControl::MouseDown(Button, Shift, X, Y);
  if (alive.Gone()) return;
  // Any click shows the caret at once unless the field is read-only.
  if (!FReadOnly) FCaretVisib = true;
  const int32_t G = GaugeStrip(), H = Height();
  // A click in the text row places the caret and clears the selection; a click in the gauge strip
  // within the gauge columns sets the value.
  if (Y > 0 && Y < H - G) {
    FCaretPos = FSelBegin = FSelEnd = XCoordsToCharPos(X);
  } else if (FGaugeVisib && X >= FGaugeLeftMarg && X <= FGaugeLeftMarg + FGaugeWidth) {
    if (!ApplyGauge(X)) return;
  }
  const int32_t bx = FLeftSpace + FTextBoxWidth + FButSpace;
  // The upper half of the button column counts up, the lower half down; a false result means the
  // field is gone.
  if (FButVisible && X > bx && X < bx + FButWidth && Y > 0 && Y < FButHeight && !SpinButton(Y <= FButHeight / 2))
    return;
  (void)RepaintNow();
}

void TNumIO2::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
  const TAlive alive(this);
  TCustomControl::MouseMove(Shift, X, Y);
  if (alive.Gone()) return;
  // The mouse area is 0 over the left text, 1 over the text box and 2 to its right.
  FMouseAreaCode = 0;
  if (X > FLeftSpace) FMouseAreaCode = 1;
  if (X > FLeftSpace + FTextBoxWidth) FMouseAreaCode = 2;
  if (!Shift.Contains(TShiftStateItem::ssLeft)) return;
  const int32_t G = GaugeStrip();
  if (Y > 0 && Y < Height() - G) {
    const int32_t n = XCoordsToCharPos(X);
    // Dragging to the right of the selection start moves the end; anything else moves the start,
    // and the caret follows the mouse.
    if (n > FSelBegin) FSelEnd = n;
    else FSelBegin = n;
    FCaretPos = n;
    (void)RepaintNow();
  } else if (FGaugeVisib && X >= FGaugeLeftMarg - 1 && X <= FGaugeLeftMarg + FGaugeWidth + 1) {
    // OnGaugeChange follows each move with the new value; OnChange waits for MouseUp.
    if (!ApplyGauge(std::clamp(X, FGaugeLeftMarg, FGaugeLeftMarg + FGaugeWidth))) return;
    (void)RaiseEvent(this, OnGaugeChange, this, Shift, GetNioValue());
  }
}

void TNumIO2::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  const TAlive alive(this);
  TCustomControl::MouseUp(Button, Shift, X, Y);
  if (alive.Gone()) return;
  if (FValueChanged) {
    // The flag is cleared before OnChange, so it is raised only once per drag even if the handler
    // frees the field.
    FValueChanged = false;
    (void)Changed();
  }
}

// ================================================================ character positions

int32_t TNumIO2::CharPosToXCoords(int32_t n) const {
  TCanvas* c = Canvas();
  // The font is copied onto the control's canvas so that the widths match those Paint measures on
  // the bitmap.
  c->Font()->Assign(Font());
  n = std::clamp<int32_t>(n, 0, static_cast<int32_t>(FInBuffer.size()));
  const int32_t part = c->TextWidth(FInBuffer.substr(0, static_cast<size_t>(n)));
  const int32_t w = c->TextWidth(FInBuffer);
  switch (FAlignment) {
    // The offsets are those Paint uses to place the number in each alignment; a change in one must
    // be made in the other.
    case TAlignment::taLeftJustify: return part + FLeftSpace + 4;
    case TAlignment::taRightJustify: return part + FLeftSpace + FTextBoxWidth - w - 2;
    default: return part + FLeftSpace + (FTextBoxWidth - w) / 2 + 2;
  }
}

int32_t TNumIO2::XCoordsToCharPos(int32_t x) const {
  if (FInBuffer.empty()) return 0;
  TCanvas* c = Canvas();
  c->Font()->Assign(Font());
  const int32_t len = static_cast<int32_t>(FInBuffer.size());
  const int32_t w = c->TextWidth(FInBuffer);
  // All characters are taken as equally wide, at their average width.
  const int32_t a = w / len;
  if (a <= 0) return 0;  // characters narrower than a pixel
  int32_t cpos;
  switch (FAlignment) {
    case TAlignment::taLeftJustify: cpos = x - FLeftSpace - 3; break;
    case TAlignment::taRightJustify: cpos = x + w - FLeftSpace - FTextBoxWidth + 3; break;
    default: cpos = x - FLeftSpace - (FTextBoxWidth - w) / 2 - 1; break;
  }
  cpos = std::clamp(cpos, 0, w);
  // Halfway into a character rounds to the next position: text "1234" 28 wide, left-justified with
  // FLeftSpace 0 and x 14 gives offset 11 and position (11 + 3) / 7 = 2.
  return std::min((cpos + a / 2) / a, len);
}

// ================================================================ drawing

void TNumIO2::DrawSideText(TCanvas* c, const std::string& s, int32_t x, int32_t y) const {
  c->Brush()->SetStyle(TBrushStyle::bsClear);
  // A disabled field draws a white copy one pixel down and right, then the gray text over it.
  if (!Enabled()) {
    c->Font()->SetColor(clWhite);
    c->TextOut(x + 1, y + 1, s);
    c->Font()->SetColor(clGray);
  } else {
    c->Font()->SetColor(FColorOutText);
  }
  c->TextOut(x, y, s);
}

void TNumIO2::DrawBoxFrame(TCanvas* c, TFrameStyle Style, int32_t l, int32_t t, int32_t r, int32_t b,
                           TColor fill) const {
  // The box covers columns l..r-1 and rows t..b-1.
  TPen* pen = c->Pen();
  // Top and left sides take the first colour, bottom and right sides the second; in moves the ring
  // inwards by that many pixels.
  auto ring = [&](TColor topLeft, TColor bottomRight, int32_t in) {
    pen->SetColor(topLeft);
    c->MoveTo(l + in, b - 1 - in);
    c->LineTo(l + in, t + in);
    c->LineTo(r - in, t + in);
    pen->SetColor(bottomRight);
    c->MoveTo(l + in + 1, b - 1 - in);
    c->LineTo(r - 1 - in, b - 1 - in);
    c->LineTo(r - 1 - in, t + in);
  };
  switch (Style) {
    // Without a frame the border is painted in the fill, so no earlier line stays visible.
    case TFrameStyle::fsNone: ring(fill, fill, 0); break;
    case TFrameStyle::fsSimple: ring(FColGrayLine, FColGrayLine, 0); break;
    case TFrameStyle::fsLowered:
      // The 3D styles draw an outer and an inner ring; lowered and raised differ only in which
      // side of the inner ring is dark.
      ring(FColGrayLine, FColGrayLine, 0);
      ring(FColBlackLine, FColWhiteLine, 1);
      break;
    case TFrameStyle::fsRaised:
      ring(FColGrayLine, FColGrayLine, 0);
      ring(FColWhiteLine, FColBlackLine, 1);
      break;
    case TFrameStyle::fsEmbossed:
      ring(FColWhiteLine, FColWhiteLine, 0);
      ring(FColGrayLine, FColGrayLine, 1);
      break;
    case TFrameStyle::fsEngraved:
      ring(FColGrayLine, FColGrayLine, 0);
      ring(FColWhiteLine, FColWhiteLine, 1);
      break;
  }
}

void TNumIO2::Paint() {
  if (FSuppressPaint) return;
  TCanvas* cv = Canvas();
  const int32_t W = Width(), H = Height();
  if (W <= 0 || H <= 0) return;
  const int32_t G = GaugeStrip();
  const int32_t LS = FLeftSpace, TBW = FTextBoxWidth;
  const bool enabled = Enabled();
  // Everything is drawn into a bitmap the size of the field, which is copied onto the screen in
  // one step.
  TBitmap bmp(W, H);
  {
    TCanvas* c = bmp.Canvas();
    TCanvasBatch batch(c);
    c->Font()->Assign(Font());
    c->Pen()->SetStyle(TPenStyle::psSolid);
    c->Pen()->SetWidth(1);
    c->Pen()->SetMode(TPenMode::pmCopy);
    // The height of this sample string sets the text row, so that ty centres every text in the
    // height above the gauge strip.
    const int32_t th = c->TextHeight("(8g]}\xC3\x9C\xC3\x84\xC2\xA7");
    const int32_t ty = (H - G - th) / 2;
    // background
    c->Brush()->SetStyle(TBrushStyle::bsSolid);
    c->Brush()->SetColor(FColorOutBG);
    c->FillRect(Rect(0, 0, W, H));
    // left text
    if (!FLeftText.empty()) {
      const int32_t w = c->TextWidth(FLeftText);
      // Left-justified starts 7 pixels in, right-justified ends 5 pixels before the text box, and
      // centred sits in the middle of FLeftSpace.
      const int32_t x = FLTAlignment == TAlignment::taLeftJustify    ? 7
                        : FLTAlignment == TAlignment::taRightJustify ? LS - w - 5
                                                                     : (LS - w) / 2;
      DrawSideText(c, FLeftText, x, ty);
    }
    // spin buttons
    const int32_t bw = FButVisible ? FButWidth + FButSpace : 0;
    if (FButVisible) {
      // hb is half the button height; with an odd FButHeight, such as 19, the buttons cover 2 * 9
      // = 18 rows.
      const int32_t bx = LS + TBW + FButSpace, hb = FButHeight / 2;
      c->Pen()->SetColor(FColGrayLine);
      c->Brush()->SetStyle(TBrushStyle::bsSolid);
      c->Brush()->SetColor(FButColor);
      c->Rectangle(bx, 0, bx + FButWidth + 1, 2 * hb);
      c->MoveTo(bx, hb - 1);
      c->LineTo(bx + FButWidth + 1, hb - 1);
      if (FBut3D) {
        for (int32_t half = 0; half < 2; ++half) {
          const int32_t top = half == 0 ? 1 : hb, bottom = half == 0 ? hb - 2 : 2 * hb - 2;
          c->Pen()->SetColor(FColWhiteLine);
          c->MoveTo(bx + 1, bottom);
          c->LineTo(bx + 1, top);
          c->LineTo(bx + FButWidth, top);
          c->Pen()->SetColor(FColBlackLine);
          c->MoveTo(bx + 2, bottom);
          c->LineTo(bx + FButWidth - 1, bottom);
          c->LineTo(bx + FButWidth - 1, top);
        }
      }
      c->Pen()->SetColor(enabled ? clBlack : clGray);
      const int32_t xc = bx + FButWidth / 2;
      const int32_t up = (hb - 1) / 2, down = hb + (hb - 1) / 2;
      for (int32_t i = 0; i < 3; ++i) {
        const int32_t len = 2 + 2 * i;
        c->MoveTo(xc - len / 2, up - 1 + i);
        c->LineTo(xc + len / 2, up - 1 + i);
        c->MoveTo(xc - len / 2, down + 1 - i);
        c->LineTo(xc + len / 2, down + 1 - i);
      }
    }
    // right text
    if (!FRightText.empty()) {
      const int32_t w = c->TextWidth(FRightText);
      const int32_t x0 = LS + bw + TBW;
      // Left-justified starts 7 pixels after the buttons, right-justified ends 6 pixels before the
      // field's edge, and centred sits between the two.
      const int32_t x = FRTAlignment == TAlignment::taLeftJustify    ? x0 + 7
                        : FRTAlignment == TAlignment::taRightJustify ? W - w - 6
                                                                     : x0 + (W - x0 - w) / 2;
      DrawSideText(c, FRightText, x, ty);
    }
    // The value is read once and used for the gauge and for the warning colours.
    const double value = GetNioValue();
    // gauge
    if (FGaugeVisib) {
      const int32_t gy = H - G + FGaugeTopMarg;
      const TColor frame = FGaugeFrameSt == TFrameStyle::fsNone ? FGaugeColorBg : FGaugeColorFrm;
      c->Pen()->SetColor(frame);
      c->Brush()->SetStyle(TBrushStyle::bsSolid);
      c->Brush()->SetColor(FGaugeColorBg);
      c->Rectangle(FGaugeLeftMarg, gy, FGaugeLeftMarg + FGaugeWidth, gy + FGaugeHeight);
      // An empty range fills the whole bar and a NaN fills none; range 0..100, value 25 and width
      // 200 give 50 filled columns.
      double f = FMaximum == FMinimum ? 1.0 : (value - FMinimum) / (FMaximum - FMinimum);
      if (std::isnan(f)) f = 0;
      f = std::clamp(f, 0.0, 1.0);
      const int32_t n = static_cast<int32_t>(Round(FGaugeWidth * f));
      c->Brush()->SetColor(enabled ? FGaugeColor : clGray);
      c->FillRect(Rect(FGaugeLeftMarg, gy, FGaugeLeftMarg + n, gy + FGaugeHeight));
      if (FGaugeFrameSt == TFrameStyle::fsSimple) {
        c->Pen()->SetColor(FGaugeColorFrm);
        DrawRectangle(c, FGaugeLeftMarg, gy, FGaugeLeftMarg + FGaugeWidth - 1, gy + FGaugeHeight - 1);
      } else if (FGaugeFrameSt != TFrameStyle::fsNone) {
        DrawBoxFrame(c, FGaugeFrameSt, FGaugeLeftMarg, gy, FGaugeLeftMarg + FGaugeWidth, gy + FGaugeHeight, frame);
      }
    }
    // text box
    const bool out = value < FMinimum || value > FMaximum;
    // Out of range, the warning colours replace the box colours; a disabled field is always silver
    // with gray text.
    const TColor fill = !enabled ? clSilver : Drawable(out ? FColorWarnBG : FColorBoxBG);
    const bool threeD = FFrameStyle != TFrameStyle::fsNone && FFrameStyle != TFrameStyle::fsSimple;
    // The 3D frames end one row higher than fill and frame in the other styles.
    const int32_t boxBottom = threeD ? H - G - 1 : H - G;
    c->Brush()->SetStyle(TBrushStyle::bsSolid);
    c->Brush()->SetColor(fill);
    c->FillRect(Rect(LS, 0, LS + TBW + 2, boxBottom));
    DrawBoxFrame(c, FFrameStyle, LS, 0, LS + TBW + 2, boxBottom, fill);
    // the number
    const int32_t w = c->TextWidth(FInBuffer);
    const int32_t x = FAlignment == TAlignment::taLeftJustify    ? LS + 4
                      : FAlignment == TAlignment::taRightJustify ? LS + TBW - w - 2
                                                                 : LS + (TBW - w) / 2 + 2;
    // The clip keeps a long number from painting over the frame and the buttons.
    c->SetClipRect(Rect(LS + 3, 0, LS + TBW - 1, H - G));
    c->Brush()->SetStyle(TBrushStyle::bsClear);
    c->Font()->SetColor(!enabled ? clGray : Drawable(out ? FColorWarnTxt : FColorBoxText));
    c->TextOut(x, ty, FInBuffer);
    c->ResetClip();
    // caret and selection
    auto xOf = [&](int32_t n) {
      n = std::clamp<int32_t>(n, 0, static_cast<int32_t>(FInBuffer.size()));
      return x + c->TextWidth(FInBuffer.substr(0, static_cast<size_t>(n)));
    };
    if (FCaretVisib && !FReadOnly) {
      const int32_t cx = xOf(FCaretPos);
      // The caret is drawn only inside the text box, and never in a read-only field.
      if (cx > LS && cx < LS + TBW + 2) {
        c->Pen()->SetColor(clBlack);
        c->MoveTo(cx, 3);
        c->LineTo(cx, H - G - 3);
      }
    }
    // The selection shows when the field has the focus or HideSel is off; it is marked by
    // inverting the pixels of its rectangle.
    if (FSelBegin < FSelEnd && (Focused() || !FHideSel)) {
      const int32_t x1 = std::max(xOf(FSelBegin), LS + 2), x2 = std::min(xOf(FSelEnd), LS + TBW);
      if (x2 > x1) {
        const TRect r(x1, 3, x2, H - G - 3);
        c->SetCopyMode(cmDstInvert);
        c->CopyRect(r, c, r);
        c->SetCopyMode(cmSrcCopy);
      }
    }
  }
  // OnPaint is raised only after the bitmap has been copied onto the screen.
  cv->Draw(0, 0, &bmp);
  (void)RaiseEvent(this, OnPaint, this);
}

}  // namespace qyr
