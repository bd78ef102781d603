// Number and angle texts: fixed digit counts, engineering and exponent forms, Roman
// numerals, the bytes of floating-point values in hexadecimal, and angles in degrees,
// minutes and seconds.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/QYR_univconst.h"
#include "internal/QYR_scansep.h"
#include "math/QYR_math1.h"

namespace qyr {

namespace {

const char kHexDigits[] = "0123456789ABCDEF";
// The sign is two UTF-8 bytes, so ScanDegrees advances the position by 2 after matching it.
const char kDegreeSign[] = "\xC2\xB0";  // U+00B0

// The fixed form F(x, w, d) and the exponent form E(x, w) of the string unit.
std::string F(long double x, int32_t w, int32_t d) { return strff(x, w, d); }
std::string E(long double x, int32_t w) { return strff(x, w, -1); }

// The Roman numeral table, largest value first.
struct RomanEntry {
  int32_t value;
  const char* letters;
};
// Greedy subtraction needs the largest value first, and the subtractive pairs (CM, XC, IV...) make
// 1994 come out as M CM XC IV rather than using four equal letters.
const std::array<RomanEntry, 13> kRoman{{{1000, "M"},
                                         {900, "CM"},
                                         {500, "D"},
                                         {400, "CD"},
                                         {100, "C"},
                                         {90, "XC"},
                                         {50, "L"},
                                         {40, "XL"},
                                         {10, "X"},
                                         {9, "IX"},
                                         {5, "V"},
                                         {4, "IV"},
                                         {1, "I"}}};

// SI prefixes of the engineering groups -6..4 (group 0 has none).
const char* const kSIPrefix[11] = {"a", "f", "p", "n", "u", "m", "", "k", "M", "G", "T"};

// The angle steps of RoundDegrees; minutes and seconds use the first nine.
const int32_t kAngleSteps[12] = {1, 2, 3, 5, 10, 15, 20, 30, 60, 90, 180, 360};

// Rounds to n decimals with halves away from zero.
long double RoundAway(long double x, int n) {
  const long double p = std::pow(10.0L, n);
  // Rounds the magnitude and restores the sign afterwards, so halves move away from zero on both
  // sides: -1.25 with n = 1 gives 12.5 + 0.5 = 13, then -1.3.
  const long double r = std::floor(std::fabs(x) * p + 0.5L) / p;
  return x < 0 ? -r : r;
}

long double SnapToInteger(long double x) {
  const long double r = std::nearbyint(x);
  // Removes the residue left by dividing by 60 or 3600, so that 29.999999999999 minutes is taken
  // as 30 and not truncated to 29; values farther than 3e-12 from an integer stay as they are.
  return std::fabs(x - r) < 3e-12L ? r : x;
}

template <class T>
std::string BytesToHex(const T& value, std::size_t n) {
  // Zero-filled and as large as T, while n may be smaller than sizeof(T); only the first n bytes
  // of the object are written out.
  unsigned char b[sizeof(T)] = {};
  std::memcpy(b, &value, sizeof(T));
  std::string s;
  s.reserve(2 * n);
  // The `i-- > 0` form counts an unsigned index from n - 1 down to 0 without wrapping.
  for (std::size_t i = n; i-- > 0;) {  // most significant byte first
    s += kHexDigits[b[i] >> 4];
    s += kHexDigits[b[i] & 15];
  }
  return s;
}

template <class T>
T HexToBytes(const std::string& text, std::size_t n, const char* routine) {
  auto fail = [&]() { throw EQYRError(std::string(routine) + ": invalid hex string \"" + text + "\""); };
  // Exactly two hex digits per byte are required, for example 16 for a double.
  if (text.size() != 2 * n) fail();
  unsigned char b[sizeof(T)] = {};
  for (std::size_t i = 0; i < 2 * n; ++i) {
    // Upper-casing lets lower-case a-f through.
    const char c = UpCase(text[i]);
    int v;
    if (c >= '0' && c <= '9') v = c - '0';
    else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
    else fail();
    const std::size_t byte = n - 1 - i / 2;  // the first pair is the most significant byte
    // The even character of a pair is the high nibble and the odd one the low nibble; OR works
    // because the buffer starts at zero.
    b[byte] = static_cast<unsigned char>(b[byte] | (i % 2 == 0 ? v << 4 : v));
  }
  // Bytes beyond n, the padding of a long double, stay zero.
  T value;
  std::memcpy(&value, b, sizeof(T));
  return value;
}

}  // namespace

// ---------------------------------------------------------------- fixed digit counts

std::string Decimal(int32_t value, Byte digits) {
  // A digit count of 0 is treated as 1. Digits above n are dropped, so Decimal(1234, 2) gives
  // "34", and Decimal(-7, 3) gives "-007".
  const int n = digits == 0 ? 1 : digits;
  // Widens to 64 bits before negating, so that the magnitude 2147483648 of the lowest int32 fits.
  uint64_t a = value < 0 ? static_cast<uint64_t>(-static_cast<int64_t>(value)) : static_cast<uint64_t>(value);
  std::string s(static_cast<std::size_t>(n), '0');
  for (int i = n - 1; i >= 0 && a > 0; --i, a /= 10) s[static_cast<std::size_t>(i)] = static_cast<char>('0' + a % 10);
  return value < 0 ? "-" + s : s;
}

namespace {
// The lowest digits digits of the value's 32-bit pattern in base 2^bits, leading zeros
// kept; digits limited to 1..maxDigits (0 counts as 1).
std::string PowerOfTwoDigits(int32_t value, Byte digits, unsigned bits, int maxDigits) {
  // 11 octal digits (33 bits) and 32 binary digits cover the whole 32-bit pattern.
  const int n = digits == 0 ? 1 : std::min<int>(digits, maxDigits);
  const uint32_t mask = (1u << bits) - 1u;
  // Negative values show their two's-complement pattern: Octal(-1, 11) gives "37777777777".
  uint32_t a = static_cast<uint32_t>(value);
  std::string s(static_cast<std::size_t>(n), '0');
  for (int i = n - 1; i >= 0; --i, a >>= bits) s[static_cast<std::size_t>(i)] = static_cast<char>('0' + (a & mask));
  return s;
}
}  // namespace

std::string Octal(int32_t value, Byte digits) { return PowerOfTwoDigits(value, digits, 3, 11); }

std::string Bin(int32_t value, Byte digits) { return PowerOfTwoDigits(value, digits, 1, 32); }

// ---------------------------------------------------------------- engineering and exponent forms

std::string EEngStr(double value, int32_t digits) {
  const int32_t n = std::clamp(digits, -9, 9);
  // Digit counts of 2 or more give n - 1 decimals and -1..1 give none. Counts of -2 or less give a
  // negative b, which later puts the prefix in place of the decimal point.
  const int32_t b = n >= 2 ? n - 1 : (n >= -1 ? 0 : n + 1);
  const int32_t ab = b < 0 ? -b : b;
  // Zero and non-finite values have no logarithm, so they bypass the group logic.
  if (value == 0.0 || !std::isfinite(value)) return strff(value, 1, ab);
  const bool negative = value < 0.0;
  const double v = std::fabs(value);
  const int32_t e = IntNeg(lg(v));
  // The group of three decades is clamped to -6..4, so g + 6 always indexes kSIPrefix.
  const int32_t g = std::clamp(IntNeg(lg(v) / 3.0), -6, 4);
  // With e the decimal exponent of v, the scaled mantissa has e - 3g + 1 integer digits, so ab +
  // 3g - e decimals keep ab + 1 significant digits. For example, 12345 with digits 3 gives g = 1
  // and 1 decimal: "12.3k".
  const int32_t dec = std::max(0, ab + 3 * g - e);
  const long double scale = std::exp(static_cast<long double>(3 * g) * uc_ln10);
  std::string t = strff(static_cast<long double>(v) / scale, 1, dec);
  if (g != 0) {
    const char* prefix = kSIPrefix[g + 6];
    const std::size_t dot = t.find('.');
    // A negative b turns "4.7" with group k into "4k7"; otherwise the prefix is appended.
    if (b < 0 && dot != std::string::npos) t.replace(dot, 1, prefix);
    else t += prefix;
  }
  return negative ? "-" + t : t;
}

std::string MakeEFormat(double value, int32_t width, int32_t digits) {
  width = std::clamp(width, 8, 40);
  digits = std::clamp(digits, 2, 15);
  // Width digits + 8 gives the layout described below, with digits significant figures in d.ddd
  // form.
  const std::string t = E(value, digits + 8);
  // t: sign position, one digit, ".", digits-1 decimals, "E", exponent sign, 4 digits.
  const std::size_t ePos = t.find('E');
  // Without an 'E' past the mantissa, the text is passed through unchanged.
  if (ePos == std::string::npos || ePos < 3) return t;  // no number (infinite or undefined)
  const int32_t exponent = std::atoi(t.c_str() + ePos + 1);
  // Moving from d.ddd to 0.dddd raises the exponent by one. Zero keeps its exponent. 123.4 with 4
  // digits becomes " 0.1234E+03".
  const int32_t x = value != 0.0 ? exponent + 1 : exponent;
  const int32_t ax = x < 0 ? -x : x;
  std::string r;
  // Position 0 holds the blank or the minus sign.
  r += t[0];
  r += "0.";
  r += t[1];
  r.append(t, 3, ePos - 3);
  r += 'E';
  r += x < 0 ? '-' : '+';
  // The exponent always has at least two digits.
  if (ax < 10) r += '0';
  r += std::to_string(ax);
  // Only pads on the left; a longer result is never cut to width.
  if (static_cast<int32_t>(r.size()) < width) r.insert(0, static_cast<std::size_t>(width) - r.size(), ' ');
  return r;
}

std::string strf(double value, int32_t width, int32_t decimals) {
  // A negative width counts by its magnitude.
  const int32_t w = width < 0 ? -width : width;
  // -2 goes to strff unchanged, while any other negative count selects the exponent form.
  if (decimals == -2) return strff(value, w, -2);
  if (decimals < 0) return E(value, w);
  return F(value, w, decimals);
}

std::string Roman(int32_t value) {
  // Values outside 1..29999 give an empty text; large values repeat M, so 29999 starts with 29
  // M's.
  if (value < 1 || value > 29999) return {};
  std::string s;
  for (const auto& r : kRoman)
    while (value >= r.value) {
      s += r.letters;
      value -= r.value;
    }
  return s;
}

int32_t StrToIntDefault(const std::string& text, int32_t def) {
  // An empty text returns def without trying to parse.
  if (text.empty()) return def;
  int32_t v;
  return TryStrToInt(text, v) ? v : def;
}

// ---------------------------------------------------------------- floating-point bytes

std::string FPNumToHex(double value) { return BytesToHex(value, 8); }
std::string FPNumToHex(long double value) { return BytesToHex(value, 10); }
std::string FPNumToHex(float value) { return BytesToHex(value, 4); }

double HexToDouble(const std::string& text) { return HexToBytes<double>(text, 8, "HexToDouble"); }
long double HexToExtended(const std::string& text) { return HexToBytes<long double>(text, 10, "HexToExtended"); }
float HexToSingle(const std::string& text) { return HexToBytes<float>(text, 4, "HexToSingle"); }

// ---------------------------------------------------------------- angles

std::string DegreeToStr(double angle, TDegreeFormat format, int32_t decimals) {
  const int32_t n = std::clamp(decimals, 0, 8);
  switch (format) {
    case TDegreeFormat::dfDeg:
      return F(angle, 1, n) + kDegreeSign;
    case TDegreeFormat::dfNumeric:
      return F(angle, 1, n);
    case TDegreeFormat::dfDegMin:
    case TDegreeFormat::dfDegMinSec: {
      if (!std::isfinite(angle)) return F(angle, 1, n);
      const bool withSeconds = format == TDegreeFormat::dfDegMinSec;
      const long double unit = withSeconds ? 3600.0L : 60.0L;
      // Rounds in the smallest printed unit (minutes or seconds) before converting back. For
      // 10.5083333 with seconds and 0 decimals, 37830 seconds gives 10° 30' 30".
      const long double d = SnapToInteger(RoundAway(static_cast<long double>(angle) * unit, n) / unit);
      const long double deg = std::trunc(d);
      // F would print 0 without sign for angles between -1 and 0, so "-0" is written explicitly:
      // -0.5 gives "-0° 30'".
      std::string s = (deg == 0 && d < 0) ? std::string("-0") : F(deg, 1, 0);
      s += kDegreeSign;
      s += ' ';
      // Minutes and seconds come from the magnitude, so only the degrees carry the sign.
      const long double fr = std::fabs(d) - std::trunc(std::fabs(d));
      // Width n + 3 fits two integer digits, the point and n decimals.
      if (!withSeconds) return s + F(fr * 60.0L, n + 3, n) + "'";
      // Snapping before truncation keeps 59.9999999999 minutes from splitting into 59 minutes plus
      // about 60 seconds.
      const long double r = SnapToInteger(fr * 60.0L);
      s += F(std::trunc(r), 2, 0) + "' ";
      s += F((r - std::trunc(r)) * 60.0L, n + 3, n) + "\"";
      return s;
    }
  }
  return {};
}

void ConvertDegrees(double& degrees, double& minutes, double& seconds, TDegreeFormat source, TDegreeFormat target) {
  // The negated comparisons also reject NaN.
  if (!(minutes >= 0.0 && minutes <= 60.0)) throw EQYRMath1Error("ConvertDegrees: invalid range of minutes");
  if (!(seconds >= 0.0 && seconds <= 60.0)) throw EQYRMath1Error("ConvertDegrees: invalid range of seconds");
  using DF = TDegreeFormat;
  // A numeric format on either side leaves all three values untouched, though the ranges are still
  // checked.
  if (source == DF::dfNumeric || target == DF::dfNumeric) return;
  // The sign of the angle is held by the degrees (a negative zero included: -0 deg 30'
  // is -0.5); it applies to the minutes and seconds as well.
  const double sign = std::signbit(degrees) ? -1.0 : 1.0;
  const double deg = std::trunc(degrees);
  const double frac60 = std::fabs(degrees - std::trunc(degrees)) * 60.0;
  switch (target) {
    case DF::dfDeg:
      if (source == DF::dfDegMin) degrees = deg + sign * (minutes / 60.0);
      else if (source == DF::dfDegMinSec) degrees = deg + sign * (std::trunc(minutes) / 60.0 + seconds / 3600.0);
      // Cleared for any source, a dfDeg source included.
      minutes = 0.0;
      seconds = 0.0;
      break;
    case DF::dfDegMin:
      if (source == DF::dfDeg) {
        minutes = frac60;
        degrees = deg;
      } else if (source == DF::dfDegMinSec) {
        // The degrees keep their value; only the seconds move into the minutes.
        minutes = minutes + seconds / 60.0;
      }
      seconds = 0.0;
      break;
    case DF::dfDegMinSec:
      if (source == DF::dfDeg) {
        degrees = deg;
        minutes = std::trunc(frac60);
        // For example, 10.5125 degrees gives frac60 of about 30.75, so 30 minutes and about 45
        // seconds.
        seconds = (frac60 - std::trunc(frac60)) * 60.0;
      } else if (source == DF::dfDegMin) {
        seconds = (minutes - std::trunc(minutes)) * 60.0;
        minutes = std::trunc(minutes);
      }
      break;
    default:
      break;
  }
}

void RoundDegrees(int32_t& degrees, int32_t& minutes, int32_t& seconds, bool up) {
  // Any negative part sets all three to zero.
  if (degrees < 0 || minutes < 0 || seconds < 0) {
    degrees = minutes = seconds = 0;
    return;
  }
  minutes = std::min(minutes, 59);
  seconds = std::min(seconds, 59);
  // The total angle in degrees, so every finer part takes part in the rounding of a coarser one.
  const double x = degrees + minutes / 60.0 + seconds / 3600.0;
  // The smallest step >= v (up) or the largest step <= v (down) of the first count steps.
  auto pick = [&](double v, int count) {
    if (up) {
      for (int i = 0; i < count; ++i)
        if (kAngleSteps[i] >= v) return kAngleSteps[i];
      // A value above every step of the range takes the largest step, 360 or 60.
      return kAngleSteps[count - 1];
    }
    // Rounding down below the first step still gives 1.
    int r = kAngleSteps[0];
    for (int i = 0; i < count; ++i)
      if (kAngleSteps[i] <= v) r = kAngleSteps[i];
    return r;
  };
  // The largest nonzero part picks the unit; when all three are zero nothing changes.
  if (degrees >= 1) {
    minutes = 0;
    seconds = 0;
    degrees = pick(x, 12);
  } else if (minutes >= 1) {
    seconds = 0;
    const int32_t m = pick(x * 60.0, 9);
    // Rounding up 40 minutes reaches step 60, which becomes 1 degree 0 minutes.
    if (m == 60) {
      degrees = 1;
      minutes = 0;
    } else {
      minutes = m;
    }
  } else if (seconds >= 1) {
    const int32_t s = pick(x * 3600.0, 9);
    if (s == 60) {
      minutes = 1;
      seconds = 0;
    } else {
      seconds = s;
    }
  }
}

double ScanDegrees(const std::string& Instring, int32_t& Pos, bool AllowComma, int32_t& ErrCode) {
  ErrCode = 0;
  const int32_t len = static_cast<int32_t>(Instring.size());
  const int32_t sep = AllowComma ? ssEither : ssPoint;
  auto skipBlanks = [&]() {
    while (Pos <= len && Instring[static_cast<std::size_t>(Pos - 1)] == ' ') ++Pos;
  };
  auto at = [&](const char* mark) {
    const std::size_t m = std::strlen(mark);
    // Checks the bounds before comparing, so a mark at the end of the text fails instead of
    // reading past it.
    return Pos >= 1 && static_cast<std::size_t>(Pos - 1) + m <= Instring.size() &&
           Instring.compare(static_cast<std::size_t>(Pos - 1), m, mark) == 0;
  };
  // One number; false when no digit was read.
  auto number = [&](double& v) {
    skipBlanks();
    const int32_t start = Pos;
    v = ScanFPNum(Instring, false, sep, Pos);
    // ScanFPNum advances Pos. A lone sign or point contains no digit, so it counts as no number
    // and Pos is restored.
    for (int32_t i = start; i < Pos; ++i)
      if (Instring[static_cast<std::size_t>(i - 1)] >= '0' && Instring[static_cast<std::size_t>(i - 1)] <= '9')
        return true;
    Pos = start;
    return false;
  };
  if (Pos < 1) Pos = 1;
  const int32_t start = Pos;
  skipBlanks();
  const bool negative = Pos <= len && Instring[static_cast<std::size_t>(Pos - 1)] == '-';
  double deg = 0, min = 0, sec = 0;
  if (!number(deg)) {
    ErrCode = -1;
    Pos = start;
    return 0.0;
  }
  deg = std::fabs(deg);
  skipBlanks();
  if (at(kDegreeSign)) {
    Pos += 2;
    const int32_t afterDeg = Pos;
    // Minutes are read only after a degree sign, and seconds only after a minute mark. A missing
    // number returns Pos to just past the mark, so the mark itself is consumed.
    if (number(min)) {
      skipBlanks();
      if (at("'")) {
        ++Pos;
        const int32_t afterMin = Pos;
        if (number(sec)) {
          skipBlanks();
          // The seconds mark is optional and may be " or ''.
          if (at("\"")) ++Pos;
          else if (at("''")) Pos += 2;
        } else {
          Pos = afterMin;
        }
      }
    } else {
      Pos = afterDeg;
    }
  }
  // Checked after parsing; the error also returns Pos to where scanning began.
  if (min > 60.0 || sec > 60.0 || min < 0.0 || sec < 0.0) {
    ErrCode = -2;
    Pos = start;
    return 0.0;
  }
  // "12° 30' 36\"" gives 12 + 0.5 + 0.01 = 12.51.
  const double v = deg + min / 60.0 + sec / 3600.0;
  return negative ? -v : v;
}

}  // namespace qyr
