// Number texts, scanners and string routines of the string unit.
#include "base/QYR_stringl.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>

#include "base/internal/QYR_stringl_tagcore.h"
#include "base/QYR_univconst.h"
#include "internal/QYR_xmldoc.h"
#include "platform/NumberText.h"
#include "platform/SysUtils.h"

namespace qyr {

namespace {

// Reads a char as an unsigned byte, so tests such as < 0xC0 and indexes into 256-entry tables
// behave the same where char is signed.
inline uint8_t U8(char c) { return static_cast<uint8_t>(c); }

// Length in bytes of the UTF-8 character starting with byte b (1 for stray bytes).
inline std::size_t Utf8CharLen(uint8_t b) {
  // Continuation bytes 0x80 to 0xBF land here too, so a stray continuation byte counts as a
  // one-byte character.
  if (b < 0xC0) return 1;
  if (b < 0xE0) return 2;
  if (b < 0xF0) return 3;
  return 4;
}

// Decodes the character at s[i] (clamped to the text); stray bytes give their own value.
char32_t DecodeAt(const std::string& s, std::size_t i, std::size_t& len) {
  // Precondition: i < s.size(). len receives the number of bytes consumed; callers add it to i to
  // reach the next character.
  uint8_t b = U8(s[i]);
  len = Utf8CharLen(b);
  // A lead byte whose sequence would run past the end of the text is decoded as a stray byte: its
  // own value, with len 1.
  if (len == 1 || i + len > s.size()) {
    len = 1;
    return b;
  }
  // The lead byte keeps only its payload bits. Example: "ä" is C3 A4, so len 2 gives cp = 0x03,
  // and then (0x03 << 6) | 0x24 = 0xE4.
  char32_t cp = (len == 2) ? (b & 0x1F) : (len == 3) ? (b & 0x0F) : (b & 0x07);
  for (std::size_t k = 1; k < len; ++k) {
    uint8_t c = U8(s[i + k]);
    // A byte that is not of the form 10xxxxxx inside the sequence makes the lead byte stray; the
    // bytes after it are decoded by the next call.
    if ((c & 0xC0) != 0x80) {
      len = 1;
      return b;
    }
    cp = (cp << 6) | (c & 0x3F);
  }
  return cp;
}

// Position (0-based) where a cut to at most n bytes keeps whole UTF-8 characters.
std::size_t Utf8CutPoint(const std::string& s, std::size_t n) {
  // Steps back from s[n] over continuation bytes, so the cut falls before the character that would
  // be split. Example: "aä" (61 C3 A4) with n = 2 sees A4, moves back to 1 and keeps "a".
  if (n >= s.size()) return s.size();
  while (n > 0 && (U8(s[n]) & 0xC0) == 0x80) --n;
  return n;
}

// Only pads: a text of w bytes or more comes back unchanged and is never cut.
std::string PadLeft(std::string t, std::size_t w, char pad = ' ') {
  if (t.size() < w) t.insert(0, w - t.size(), pad);
  return t;
}

// Precondition: x is not finite, so every non-NaN value here is an infinity, signed by x < 0.
std::string NonFiniteText(long double x) {
  if (std::isnan(x)) return "NAN";
  return x < 0 ? "-INF" : "INF";
}

// Drops the minus sign of a text whose digits are all zero ("-0.00" -> "0.00").
void DropMinusOfZero(std::string& t) {
  // Only the mantissa is examined. Digits after the exponent mark are ignored, so "-0.0E+05" loses
  // its sign too.
  if (t.empty() || t[0] != '-') return;
  for (std::size_t i = 1; i < t.size(); ++i) {
    char c = t[i];
    if (c == 'e' || c == 'E') break;
    if (c >= '1' && c <= '9') return;
  }
  t.erase(0, 1);
}

// At or above this magnitude FixedForm falls back to ExpForm. Below it a fixed text has at most 36
// integer digits, which is what sizes FixedForm's buffers.
constexpr long double kFixedLimit = 1e36L;

// Exponent form E(x, w): s = w-8 significant digits (2..18), "-" or blank, one digit, the
// point, s-1 digits, "E", the exponent sign and four exponent digits, right-aligned in w.
std::string ExpForm(long double x, int64_t w) {
  // A negative width pads nothing.
  if (!std::isfinite(x)) return PadLeft(NonFiniteText(x), static_cast<std::size_t>(std::max<int64_t>(w, 0)));
  // Width 16 gives 8 significant digits. Widths below 10 still get 2 digits, and their text comes
  // out longer than w; widths above 26 get 18 digits and blanks in front.
  int64_t s = std::clamp<int64_t>(w - 8, 2, 18);
  char buf[64];
  // Values that are doubles (the usual case) take the double conversion, which rounds
  // the same exact binary value the same way and is much faster.
  const double xd = static_cast<double>(x);
  // Also holds wherever long double and double share a format, so such platforms always take the
  // double branch.
  auto r = static_cast<long double>(xd) == x
               ? std::to_chars(buf, buf + sizeof buf, xd, std::chars_format::scientific, static_cast<int>(s - 1))
               : std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific, static_cast<int>(s - 1));
  // m looks like "-1.2345000e+03": the mantissa with s-1 decimals, then "e" with a signed exponent
  // of at least two digits.
  std::string m(buf, r.ptr);
  DropMinusOfZero(m);
  bool neg = !m.empty() && m[0] == '-';
  if (neg) m.erase(0, 1);
  std::size_t epos = m.find('e');
  int64_t e = 0;
  // std::to_chars in scientific form always writes an "e" for a finite value, so epos is valid.
  // The exponent text after it, sign included, is converted into e.
  TryStrToDecimal(std::string_view(m).substr(epos + 1), e);
  std::string t;
  t.reserve(static_cast<std::size_t>(s) + 8);
  // Worked example: x = -1234.5 and w = 16 give s = 8, m = "1.2345000e+03" and e = 3, so t =
  // "-1.2345000E+0003", exactly 16 bytes. Positive values get a blank in the sign place.
  t.push_back(neg ? '-' : ' ');
  t.append(m, 0, epos);
  t.push_back('E');
  t.push_back(e < 0 ? '-' : '+');
  t.append(PadLeft(std::to_string(e < 0 ? -e : e), 4, '0'));
  return PadLeft(std::move(t), static_cast<std::size_t>(std::max<int64_t>(w, 0)));
}

// Fixed form F(x, w, d): rounded to d decimals (the exact binary value decides, exact
// halves go to the even neighbour), right-aligned in w; exponent form from 1e36 on.
std::string FixedForm(long double x, int64_t w, int32_t d) {
  // A negative width pads nothing.
  std::size_t width = static_cast<std::size_t>(std::max<int64_t>(w, 0));
  if (!std::isfinite(x)) return PadLeft(NonFiniteText(x), width);
  // Magnitudes of 1e36 and more switch to exponent form, with w as its total width.
  if (std::fabs(x) >= kFixedLimit) return ExpForm(x, w);
  // Negative decimals count as 0.
  if (d < 0) d = 0;
  const double xd = static_cast<double>(x);
  std::string t;
  // The 128-byte buffer is enough here: below 1e36 a fixed text has at most 36 integer digits, a
  // sign and a point, plus at most 64 decimals. A larger d, or a value that is not an exact
  // double, takes the long double path.
  if (d <= 64 && static_cast<long double>(xd) == x) {
    char buf[128];
    auto r = std::to_chars(buf, buf + sizeof buf, xd, std::chars_format::fixed, d);
    t.assign(buf, r.ptr);
  } else {
    // The buffer is sized from d. The 48 extra bytes cover the sign, the point and up to 36
    // integer digits, and r.ptr marks the end of what was written.
    t.assign(static_cast<std::size_t>(d) + 48, '\0');
    auto r = std::to_chars(t.data(), t.data() + t.size(), x, std::chars_format::fixed, d);
    t.resize(static_cast<std::size_t>(r.ptr - t.data()));
  }
  // Rounding can leave "-0.00" (for example -0.001 with d = 2); the sign is dropped so it reads
  // "0.00".
  DropMinusOfZero(t);
  return PadLeft(std::move(t), width);
}

}  // namespace

// ---------------------------------------------------------------- number texts

std::string strff(long double x, int32_t Width, int32_t Decimals) {
  // A negative Width asks for zero-padding at width |Width|. Widening to int64 first keeps the
  // negation of the smallest int32 representable.
  int64_t W = Width < 0 ? -static_cast<int64_t>(Width) : Width;
  std::string t;
  if (!std::isfinite(x)) {
    t = PadLeft(NonFiniteText(x), static_cast<std::size_t>(W));
  } else if (Decimals == -2) {
    t = ExpForm(x, W + 2);
    std::size_t e = t.find('E');
    if (e != std::string::npos && e + 3 < t.size()) {
      // An exponent of 100 or more does not fit in two digits, so the whole field becomes
      // asterisks of the same length.
      bool big = t[e + 2] != '0' || t[e + 3] != '0';
      t.erase(e + 2, 2);
      if (big) t.assign(t.size(), '*');
    }
  } else if (Decimals < 0) {
    // Any other negative Decimals gives exponent form with four exponent digits.
    t = ExpForm(x, W);
  } else {
    t = FixedForm(x, W, Decimals);
  }
  // Zero-padding turns the leading blanks into "0", and a minus sign that followed them moves to
  // the front. Example: strff(-5, -6, 1) turns "  -5.0" into "00-5.0" and then "-005.0".
  // Non-finite texts keep their blanks.
  if (Width < 0 && std::isfinite(x)) {
    std::size_t i = 0;
    while (i < t.size() && t[i] == ' ') t[i++] = '0';
    if (i < t.size() && t[i] == '-' && i > 0) {
      t[i] = '0';
      t[0] = '-';
    }
  }
  return t;
}

std::string strffForcePlus(long double x, int32_t Width, int32_t Decimals) {
  std::string t = strff(x, Width, Decimals);
  // Negative values and NaN keep strff's text. Zero and -0.0, which compares >= 0, get a plus.
  if (!(x >= 0)) return t;
  std::size_t nb = 0;
  while (nb < t.size() && t[nb] == ' ') ++nb;
  if (nb > 0) {
    // The plus takes the place of the last leading blank, so the width is kept: "  5.0" becomes "
    // +5.0".
    t[nb - 1] = '+';
  } else if (t.size() > 1 && t[0] == '0' && t[1] != '.') {
    t[0] = '+';
  } else {
    // With no room the text grows by one byte, for example "5.0" becomes "+5.0".
    t.insert(0, 1, '+');
  }
  return t;
}

std::string FormatData(double x, int32_t Width, int32_t Decimals) {
  static const double U[9] = {999999999.0, 9999999.9, 999999.99, 99999.999, 9999.9999,
                              999.99999,   99.999999, 9.9999999, 0.99999999};
  static const double L[9] = {1.0, 0.1, 0.01, 0.001, 0.0001, 0.00001, 0.000001, 0.0000001, 0.00000001};
  // Fixed form with Decimals decimals is kept only when |x| lies between L[Decimals] and
  // U[Decimals], or x is 0. Example: with Decimals 2, 123.456 gives "123.46", but 0.005 is below
  // 0.01 and goes to exponent form.
  if (Decimals >= 0 && Decimals <= 8) {
    double a = std::fabs(x);
    if (a <= U[Decimals] && (a >= L[Decimals] || x == 0)) return FixedForm(x, Width, Decimals);
  }
  // Everything else, including Decimals outside 0 to 8, goes to strff's two-digit-exponent form,
  // with the width raised by 6 through WrapAdd.
  return strff(x, WrapAdd(Width, 6), -2);
}

std::string SigDigStr(double x, int32_t Width, int32_t NSig) {
  // Zero shows NSig-1 decimals: NSig 3 gives "0.00".
  if (x == 0) return FixedForm(0.0L, Width, NSig - 1);
  // NaN and the infinities become their names, right-aligned in Width.
  if (!std::isfinite(x)) return FixedForm(x, Width, 0);
  // e is the decimal exponent of the leading digit plus one: 123.4 gives floor(2.09 + 1) = 3, and
  // 0.05 gives floor(-0.30) = -1.
  int64_t e = static_cast<int64_t>(std::floor(std::log10(std::fabs(x)) + 1.0));
  // The exponent form is never narrower than NSig + 6.
  int32_t M = std::max<int32_t>(Width, WrapAdd(NSig, 6));
  // With more integer digits than NSig, all of them are shown without decimals, as long as e <=
  // Width-1. Example: 123456 with NSig 3 and Width 10 gives "    123456"; with Width 6, e = 6 > 5
  // and exponent form follows.
  if (NSig < e) {
    if (e > static_cast<int64_t>(Width) - 1) return strff(x, M, -2);
    return FixedForm(x, Width, 0);
  }
  // Small magnitudes whose fixed form would overflow Width go to exponent form. Example:
  // 0.00012345 with NSig 3 has e = -3. Width 8 gives the bound -2, so exponent form; Width 10
  // gives -4, so 6 decimals: "  0.000123".
  if (e < static_cast<int64_t>(NSig) - Width + 3) return strff(x, M, -2);
  // NSig - e decimals leave NSig significant digits: 123.4 with NSig 5 gives e = 3 and "123.40".
  return FixedForm(x, Width, static_cast<int32_t>(NSig - e));
}

std::string SigDigStr(double x, int32_t Width, int32_t NSig, bool Strip) {
  // Strip removes the padding blanks on both sides through StripLTBlanks.
  std::string t = SigDigStr(x, Width, NSig);
  return Strip ? StripLTBlanks(t) : t;
}

std::string AutoFormatData(double x, int32_t NSig) {
  NSig = std::clamp(NSig, 2, 16);
  // Width 1 means no padding: zero becomes "0." followed by NSig-1 zeros.
  if (x == 0) return strff(0.0L, 1, NSig - 1);
  if (!std::isfinite(x)) return strff(x, NSig + 6, -2);
  double g = std::log10(std::fabs(x));
  // Fixed form is used when 0.1 < |x| < 10^(NSig-1), with decimals for NSig significant digits.
  // Example: 12.34 with NSig 4 gives g = 1.09 and 2 decimals, "12.34"; 0.5 gives g = -0.30, trunc
  // 0, and "0.500".
  if (g > -1 && g < NSig - 1) return strff(x, 1, NSig - static_cast<int32_t>(std::trunc(g)) - 1);
  // Larger and smaller magnitudes use the two-digit-exponent form at width NSig + 6.
  return strff(x, NSig + 6, -2);
}

std::string BoolToStr(bool b, int32_t Style) {
  // Style 0 and every unlisted style fall to the default words.
  switch (Style) {
    case 1: return b ? "T" : "F";
    case 2: return b ? ".T." : ".F.";
    case 3: return b ? "1" : "0";
    case 4: return b ? "-1" : "0";
    case 5: return b ? "FF" : "00";
    case 6: return b ? "YES" : "NO";
    case 7: return b ? "GOOD" : "BAD";
    default: return b ? "TRUE" : "FALSE";
  }
}

std::string BinString(bool b, const std::string& TrueText, const std::string& FalseText) {
  return b ? TrueText : FalseText;
}

std::string TimeString(double Seconds, uint8_t Format) {
  if (!(Seconds > 0)) Seconds = 0;  // negative values and NaN count as 0
  // The cap keeps the hour count and the other parts within int64_t.
  if (Seconds > 9.0e15) Seconds = 9.0e15;
  // Hours are not wrapped at 24 and get more than two digits when needed. Example: 3725.678 gives
  // h = 1, m = 2, s = 5 and cs = 67, so format 0 is "01:02:05.67".
  int64_t h = static_cast<int64_t>(std::trunc(Seconds / 3600));
  int64_t m = static_cast<int64_t>(std::trunc((Seconds - static_cast<double>(h) * 3600) / 60));
  int64_t s = static_cast<int64_t>(std::trunc(Seconds - static_cast<double>(h) * 3600 - static_cast<double>(m) * 60));
  // Centiseconds are truncated, never rounded up, so 59.999 seconds ends in "59.99".
  int64_t cs = static_cast<int64_t>(std::trunc((Seconds - std::trunc(Seconds)) * 100));
  auto two = [](int64_t v) { return PadLeft(std::to_string(v), 2, '0'); };
  auto blank = [](int64_t v) { return PadLeft(std::to_string(v), 2, ' '); };
  switch (Format) {
    case 0: return two(h) + ":" + two(m) + ":" + two(s) + "." + two(cs);
    case 1: return two(h) + ":" + two(m) + ":" + two(s);
    case 2: return blank(h) + "h" + two(m);
    case 3: return blank(h) + "h" + two(m) + "'" + two(s) + "\"";
    case 4: return two(h) + ":" + two(m);
    case 5: {
      // Hour 0 shows as 12 and hours 13 to 23 as 1 to 11, with "p" from hour 12 on. So 0:30 is
      // "12:30a" and 13:05 is " 1:05p".
      int64_t h12 = h == 0 ? 12 : (h > 12 ? h - 12 : h);
      return blank(h12) + ":" + two(m) + (h > 11 ? "p" : "a");
    }
    // Unknown Format values give an empty string.
    default: return {};
  }
}

std::string Hex(uint32_t Value, uint8_t NDigits) {
  static const char digits[] = "0123456789ABCDEF";
  // NDigits is clamped to 1..8, and digits above the last n are dropped, so Hex(0x1234, 2) is
  // "34".
  int n = NDigits > 8 ? 8 : (NDigits == 0 ? 1 : NDigits);
  std::string t(static_cast<std::size_t>(n), '0');
  for (int i = n - 1; i >= 0; --i) {
    t[static_cast<std::size_t>(i)] = digits[Value & 15];
    Value >>= 4;
  }
  return t;
}

// ---------------------------------------------------------------- scanners

int32_t ScanDecimal(const std::string& Instring, int32_t& ix) {
  // An empty text returns 0 and leaves ix unchanged.
  if (Instring.empty()) return 0;
  const int32_t len = static_cast<int32_t>(Instring.size());
  // ix is 1-based and ends on the first byte after the number. Example: " -42x" from ix 1 returns
  // -42 with ix 5, on the "x".
  if (ix < 1) ix = 1;
  while (ix < len && Instring[ix - 1] == ' ') ++ix;
  bool neg = false;
  // A sign with no digits after it still moves ix past the sign, and the result is 0.
  if (ix <= len && (Instring[ix - 1] == '-' || Instring[ix - 1] == '+')) {
    neg = Instring[ix - 1] == '-';
    ++ix;
  }
  uint32_t v = 0;
  while (ix <= len && Instring[ix - 1] >= '0' && Instring[ix - 1] <= '9') {
    // Digits accumulate in uint32_t, so overflow wraps modulo 2^32 instead of being undefined. The
    // negation below is done in unsigned arithmetic for the same reason.
    v = v * 10u + static_cast<uint32_t>(Instring[ix - 1] - '0');
    ++ix;
  }
  return static_cast<int32_t>(neg ? 0u - v : v);
}

int32_t ScanHex(const std::string& Instring, int32_t& ix) {
  const int32_t len = static_cast<int32_t>(Instring.size());
  if (ix < 1) ix = 1;
  while (ix < len && Instring[ix - 1] == ' ') ++ix;
  uint32_t v = 0;
  while (ix >= 1 && ix <= len) {
    char c = UpCase(Instring[ix - 1]);
    // "$" is accepted only as the very first byte of the text. "$1F" from ix 1 returns 31 with ix
    // 4, but " $1F" stops at the "$" and returns 0.
    if (c == '$' && ix == 1) {
      ++ix;
      continue;
    }
    if (c >= '0' && c <= '9') {
      // Past eight digits the value wraps modulo 2^32.
      v = v * 16u + static_cast<uint32_t>(c - '0');
    } else if (c >= 'A' && c <= 'F') {
      v = v * 16u + static_cast<uint32_t>(c - 'A' + 10);
    } else {
      break;
    }
    ++ix;
  }
  return static_cast<int32_t>(v);
}

namespace detail {

// Converts the number text collected by the floating-point scanners ("-12.5E+3"; sign,
// digits, point, fraction, E, exponent) to a double clamped to +-uc_MaxDouble.
double ConvertNumberText(std::string t) {
  // "12." becomes "12.0" before conversion.
  if (!t.empty() && t.back() == '.') t.push_back('0');
  // std::from_chars does not accept a leading "+", so it is skipped; a lone "+" or an empty text
  // gives 0.
  std::size_t b = (!t.empty() && t[0] == '+') ? 1 : 0;
  if (b >= t.size()) return 0.0;
  long double v = 0;
  auto r = std::from_chars(t.data() + b, t.data() + t.size(), v);
  // Only the two error codes are checked, and any text after the parsed number is ignored.
  if (r.ec == std::errc::invalid_argument) return 0.0;
  // On result_out_of_range std::from_chars leaves v unchanged, so the direction of the overflow is
  // worked out from the text.
  if (r.ec == std::errc::result_out_of_range) {
    // Decide between overflow and underflow from the decimal magnitude of the text.
    bool neg = t[b] == '-';
    std::size_t i = b + (neg ? 1 : 0);
    int64_t mag = 0;
    std::size_t ePos = t.find_first_of("Ee");
    std::size_t mantEnd = ePos == std::string::npos ? t.size() : ePos;
    std::size_t dot = t.find('.', i);
    if (dot == std::string::npos || dot > mantEnd) dot = mantEnd;
    std::size_t firstNZ = t.find_first_of("123456789", i);
    if (firstNZ == std::string::npos || firstNZ >= mantEnd) return 0.0;
    // mag is the position of the leading nonzero digit: "123.4" gives 3, and "0.0012" gives
    // -(4-1)+1 = -2. The exponent is added next, so "-123.4E400" reaches 403 and gives
    // -uc_MaxDouble, while "0.0012E-5000" reaches -5002 and gives 0.0.
    mag = firstNZ < dot ? static_cast<int64_t>(dot - firstNZ) : -static_cast<int64_t>(firstNZ - dot) + 1;
    if (ePos != std::string::npos) {
      // An exponent of more digits than any number has stands for its sign's extreme.
      int64_t e = 0;
      std::size_t p = ePos + 1;
      const bool eneg = p < t.size() && t[p] == '-';
      if (p < t.size() && (t[p] == '+' || t[p] == '-')) ++p;
      // The exponent is capped at 1e9 while it is read, so a very long exponent cannot overflow e.
      for (; p < t.size() && t[p] >= '0' && t[p] <= '9'; ++p) e = std::min<int64_t>(e * 10 + (t[p] - '0'), 1000000000);
      mag += eneg ? -e : e;
    }
    // A positive magnitude means overflow, clamped with its sign. Anything else is underflow,
    // which keeps its sign as -0.0 or 0.0.
    if (mag > 0) return neg ? -static_cast<double>(uc_MaxDouble) : static_cast<double>(uc_MaxDouble);
    return neg ? -0.0 : 0.0;
  }
  // Values inside the long double range but beyond uc_MaxDouble (possible where long double is
  // wider than double) are clamped here, before the narrowing cast.
  if (v > uc_MaxDouble) v = uc_MaxDouble;
  if (v < -uc_MaxDouble) v = -uc_MaxDouble;
  return static_cast<double>(v);
}

}  // namespace detail

double ScanFPNum(const std::string& Instring, bool AllowExp, int32_t DecPSep, int32_t& ix) {
  using TScanner = detail::TFPNumScanner;
  // ix is 1-based and ends one past the text when the input ran out.
  const int32_t len = static_cast<int32_t>(Instring.size());
  if (ix < 1) ix = 1;
  TScanner scan(AllowExp, DecPSep, TScanner::TRules::nrString);
  for (; ix <= len; ++ix) {
    // Bytes are fed to the scanner one at a time, and its state tells when the number has ended or
    // failed.
    const TScanner::TState st = scan.Step(Instring[ix - 1]);
    if (st == TScanner::TState::nsEnd || st == TScanner::TState::nsFail) break;  // ix stays on it
  }
  // Finish is called only when the input ran out, not when the scanner stopped at a byte of its
  // own accord.
  if (ix > len) scan.Finish();
  return scan.Value();
}

// ---------------------------------------------------------------- searching and counting

namespace {

// 0-based position of Sub in s at or after from (npos when absent); case folding of
// the ASCII letters when IgnoreCase.
std::size_t FindFrom(std::string_view s, std::string_view Sub, std::size_t from, bool IgnoreCase) {
  // An empty Sub is reported as absent, unlike std::string_view::find. The from > s.size() test
  // comes first, so s.size() - from cannot underflow.
  if (Sub.empty() || from > s.size() || Sub.size() > s.size() - from) return std::string::npos;
  if (!IgnoreCase) return s.find(Sub, from);
  const std::size_t last = s.size() - Sub.size();
  // Only positions whose byte matches the first byte of Sub are compared further.
  const char f = LoCase(Sub[0]);
  for (std::size_t i = from; i <= last; ++i) {
    if (LoCase(s[i]) != f) continue;
    std::size_t k = 1;
    while (k < Sub.size() && LoCase(s[i + k]) == LoCase(Sub[k])) ++k;
    if (k == Sub.size()) return i;
  }
  return std::string::npos;
}

}  // namespace

int32_t NumberedPos(const std::string& SubStr, const std::string& s, int32_t StartAt, int32_t Occurrence,
                    bool IgnoreCase) {
  // Occurrence < 1, an empty SubStr or too few occurrences give 0; otherwise the result is a
  // 1-based position.
  if (Occurrence < 1 || SubStr.empty()) return 0;
  // StartAt is 1-based, and values below 1 start at the beginning.
  std::size_t from = StartAt < 1 ? 0 : static_cast<std::size_t>(StartAt) - 1;
  for (int32_t n = 1;; ++n) {
    std::size_t p = FindFrom(s, SubStr, from, IgnoreCase);
    if (p == std::string::npos) return 0;
    if (n == Occurrence) return static_cast<int32_t>(p + 1);
    // Occurrences do not overlap: "aa" in "aaaa" is found at 1 and at 3, so Occurrence 2 gives 3.
    from = p + SubStr.size();
  }
}

int32_t PosLast(const std::string& SubStr, const std::string& s) {
  if (SubStr.empty()) return 0;
  std::size_t from = 0, last = std::string::npos;
  for (;;) {
    std::size_t p = s.find(SubStr, from);
    if (p == std::string::npos) break;
    last = p;
    // Scanning from the left without overlap means PosLast("aa", "aaa") is 1, not 2.
    from = p + SubStr.size();
  }
  return last == std::string::npos ? 0 : static_cast<int32_t>(last + 1);
}

int32_t StringIx(const std::string& s, const std::vector<std::string>& List) {
  for (std::size_t i = 0; i < List.size(); ++i)
    if (List[i] == s) return static_cast<int32_t>(i + 1);
  return 0;
}

int32_t StringIx(const std::string& s, bool CaseSensitive, const std::vector<std::string>& List) {
  if (CaseSensitive) return StringIx(s, List);
  // Both sides are compared through LowerCase, and the first match counts.
  const std::string ls = LowerCase(s);
  for (std::size_t i = 0; i < List.size(); ++i)
    if (LowerCase(List[i]) == ls) return static_cast<int32_t>(i + 1);
  return 0;
}

int32_t CountStringInString(const std::string& SubStr, const std::string& s, bool CaseSensitive) {
  if (SubStr.empty()) return 0;
  int32_t n = 0;
  std::size_t from = 0;
  for (;;) {
    std::size_t p = FindFrom(s, SubStr, from, !CaseSensitive);
    if (p == std::string::npos) return n;
    ++n;
    // The count does not overlap: "aa" in "aaaa" counts 2.
    from = p + SubStr.size();
  }
}

int32_t CountCharInString(char c, const std::string& s, bool CaseSensitive) {
  int32_t n = 0;
  if (CaseSensitive) {
    for (char ch : s) n += ch == c;
  } else {
    // Both sides go through UpCase, byte by byte.
    const char u = UpCase(c);
    for (char ch : s) n += UpCase(ch) == u;
  }
  return n;
}

int32_t CountWords(const std::string& s) {
  int32_t words = 0, run = 0;
  for (char c : s) {
    // A word is a run of at least two non-separator bytes closed by a separator. So "ab cd" counts
    // 1 and "ab cd " counts 2, and a single-byte run never counts.
    if (WordSeps.Contains(U8(c))) {
      if (run >= 2) ++words;
      run = 0;
    } else {
      ++run;
    }
  }
  return words;
}

int32_t FindFirstNonBlank(const std::string& s) {
  // Returns the 1-based position of the first byte that is not a space; 0 for an empty or
  // all-blank text. Tabs count as non-blank.
  for (std::size_t i = 0; i < s.size(); ++i)
    if (s[i] != ' ') return static_cast<int32_t>(i + 1);
  return 0;
}

bool TestAllChar(const std::string& s, char c) {
  // An empty text gives false rather than the vacuous true of all_of.
  if (s.empty()) return false;
  return std::all_of(s.begin(), s.end(), [c](char ch) { return ch == c; });
}

bool IsAbbreviation(const std::string& s) {
  // True when the longest run of ASCII capitals has at least two letters and outnumbers all
  // lowercase letters and digits in the text. "ABC" is true, "ABcde" (run 2, others 3) false,
  // "Hello" false; other bytes only break runs.
  int32_t longest = 0, run = 0, others = 0;
  for (char c : s) {
    if (c >= 'A' && c <= 'Z') {
      longest = std::max(longest, ++run);
    } else {
      run = 0;
      if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) ++others;
    }
  }
  return longest > 1 && others < longest;
}

namespace {

// The characters of a set, its class tokens expanded, as marks of the codes 0 to 255.
// Texts are compared character by character (UTF-8 decoded, a stray byte as its own
// code); characters above 255 take no part.  No expansion forms a new token, so one pass
// expands them all.
std::array<bool, 256> MarkCharSet(const std::string& CharSet) {
  std::array<bool, 256> mark{};
  const auto range = [&](int lo, int hi) {
    for (int i = lo; i <= hi; ++i) mark[static_cast<std::size_t>(i)] = true;
  };
  static const struct {
    std::string_view token;
    int lo, hi;
  } tokens[] = {{"//dig", '0', '9'}, {"//lc", 'a', 'z'}, {"//uc", 'A', 'Z'}, {"//31dwn", 0, 31}, {"//128up", 128, 255}};
  std::size_t i = 0;
  while (i < CharSet.size()) {
    bool token = false;
    for (const auto& t : tokens)
      if (CharSet.compare(i, t.token.size(), t.token) == 0) {
        range(t.lo, t.hi);
        i += t.token.size();
        token = true;
        break;
      }
    if (token) continue;
    std::size_t len = 0;
    const char32_t cp = DecodeAt(CharSet, i, len);
    // "é" (C3 A9) marks code 233, and so does a lone byte E9. A character such as "€" lies above
    // 255 and marks nothing.
    if (cp <= 255) mark[cp] = true;
    i += len;
  }
  return mark;
}

// True when s holds a character of code 0..255 whose mark is Want.
bool FindMarked(const std::string& s, const std::array<bool, 256>& mark, bool Want) {
  // With Want false this finds a character outside the set. Characters above 255 match neither
  // way, so StringContainsOtherThan("€", "") is false.
  std::size_t i = 0;
  while (i < s.size()) {
    std::size_t len = 0;
    const char32_t cp = DecodeAt(s, i, len);
    if (cp <= 255 && mark[cp] == Want) return true;
    i += len;
  }
  return false;
}

}  // namespace

bool StringContains(const std::string& s, const std::string& CharSet) {
  return FindMarked(s, MarkCharSet(CharSet), true);
}

bool StringContainsOtherThan(const std::string& s, const std::string& CharSet) {
  return FindMarked(s, MarkCharSet(CharSet), false);
}

bool EqualAnsiStrings(const std::string& s1, const std::string& s2) {
  // Exact equality is tested first to avoid the two lower-cased copies.
  if (s1 == s2) return true;
  return AnsiLowerCase(s1) == AnsiLowerCase(s2);
}

// ---------------------------------------------------------------- character classes

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
// ASCII only: bytes from 128 up are never letters or digits here.
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigitLetter(char c) { return IsDigit(c) || IsLetter(c); }
bool IsHexChar(char c) { return IsDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

bool IsUmlaut(char32_t c) {
  switch (c) {
    case U'ä': case U'ö': case U'ü': case U'Ä': case U'Ö': case U'Ü': case U'ß': return true;
    default: return false;
  }
}

// ch must be exactly one character, so "äx" is false. DecodeAt returns a stray byte's own value,
// so the single byte E4 also counts, since 0xE4 is the code of "ä".
bool IsUmlaut(std::string_view ch) {
  if (ch.empty()) return false;
  std::string s(ch);
  std::size_t len = 0;
  char32_t cp = DecodeAt(s, 0, len);
  return len == s.size() && IsUmlaut(cp);
}

// ---------------------------------------------------------------- changing and reducing

std::string ReplaceCharInString(const std::string& s, char OldChar, char NewChar) {
  std::string r(s);
  // Works on bytes, so only single-byte characters can be replaced.
  std::replace(r.begin(), r.end(), OldChar, NewChar);
  return r;
}

std::string ReplaceStringInString(const std::string& s, const std::string& OldStr, const std::string& NewStr,
                                  bool IgnoreCase) {
  // An empty OldStr leaves s unchanged.
  if (OldStr.empty()) return s;
  std::string r;
  r.reserve(s.size());
  std::size_t from = 0;
  for (;;) {
    std::size_t p = FindFrom(s, OldStr, from, IgnoreCase);
    if (p == std::string::npos) break;
    r.append(s, from, p - from);
    r.append(NewStr);
    // Occurrences are replaced left to right without overlap, and inserted text is not searched
    // again: replacing "aa" with "b" turns "aaa" into "ba".
    from = p + OldStr.size();
  }
  r.append(s, from, std::string::npos);
  return r;
}

std::string RemoveCharInString(const std::string& s, char c) {
  std::string r;
  r.reserve(s.size());
  for (char ch : s)
    if (ch != c) r.push_back(ch);
  return r;
}

std::string RemoveControlChars(const std::string& s) {
  std::string r;
  r.reserve(s.size());
  for (char ch : s)
    if (U8(ch) >= 32) r.push_back(ch);
  return r;
}

std::string StripLTBlanks(const std::string& s) {
  // Only the space character counts as blank here.
  std::size_t b = s.find_first_not_of(' ');
  if (b == std::string::npos) return {};
  std::size_t e = s.find_last_not_of(' ');
  return s.substr(b, e - b + 1);
}

std::string StripLeadingBlanks(const std::string& s) {
  std::size_t b = 0;
  while (b + 1 < s.size() && s[b] == ' ') ++b;
  return s.substr(b);
}

std::string StripTrailingBlanks(const std::string& s) { return StripTrailingChars(' ', s); }

std::string StripLeadingChars(char c, const std::string& s) {
  std::size_t b = 0;
  while (b < s.size() && s[b] == c) ++b;
  return s.substr(b);
}

std::string StripTrailingChars(char c, const std::string& s) {
  std::size_t e = s.size();
  while (e > 1 && s[e - 1] == c) --e;
  return s.substr(0, e);
}

std::string EnsureTrailingBkSlash(const std::string& s) { return EnsureTrailingChar('\\', s); }

std::string EnsureTrailingChar(char c, const std::string& s) {
  // An empty text stays empty rather than becoming c alone.
  if (s.empty() || s.back() == c) return s;
  return s + c;
}

std::string EnsureLeadingChar(char c, const std::string& s) {
  if (s.empty() || s.front() == c) return s;
  return c + s;
}

// n is clamped to 1..255, so MultiChar('-', 0) is "-".
std::string MultiChar(char c, int32_t n) { return std::string(static_cast<std::size_t>(std::clamp(n, 1, 255)), c); }

std::string LeftString(const std::string& s, uint8_t Len) {
  // The result is always Len bytes: a cut that keeps whole UTF-8 characters is filled up with
  // blanks, so "aä" with Len 2 gives "a ".
  if (s.size() >= Len) return s.substr(0, Utf8CutPoint(s, Len)) + std::string(Len - Utf8CutPoint(s, Len), ' ');
  return s + std::string(Len - s.size(), ' ');
}

std::string RightString(const std::string& s, uint8_t Len) {
  // A longer text keeps its left part, with the blanks in front: "abcdef" with Len 3 gives "abc".
  if (s.size() >= Len) {
    std::size_t cut = Utf8CutPoint(s, Len);
    return std::string(Len - cut, ' ') + s.substr(0, cut);
  }
  return std::string(Len - s.size(), ' ') + s;
}

std::string CenterString(const std::string& s, uint8_t Len) {
  std::string t = s.substr(0, Utf8CutPoint(s, Len));
  // An odd leftover blank goes to the right: "ab" with Len 5 gives " ab  ".
  std::size_t missing = Len - t.size();
  std::size_t left = missing / 2;
  return std::string(left, ' ') + t + std::string(missing - left, ' ');
}

std::string AbbrevString(const std::string& s, int32_t MaxLen) {
  // A negative MaxLen means no limit.
  if (MaxLen < 0 || static_cast<int64_t>(s.size()) <= MaxLen) return s;
  // The kept part plus ".." fits in MaxLen bytes: "abcdef" with MaxLen 5 gives "abc..". MaxLen 0
  // or 1 gives "..".
  std::size_t keep = MaxLen >= 2 ? static_cast<std::size_t>(MaxLen - 2) : 0;
  return s.substr(0, Utf8CutPoint(s, keep)) + "..";
}

std::string ReverseString(const std::string& s) {
  std::string r;
  r.reserve(s.size());
  std::size_t i = s.size();
  while (i > 0) {
    std::size_t b = i - 1;
    while (b > 0 && (U8(s[b]) & 0xC0) == 0x80 && i - b < 4) --b;
    std::size_t len = 0;
    DecodeAt(s, b, len);
    if (b + len != i) b = i - 1;  // a stray byte stays a single byte
    r.append(s, b, i - b);
    i = b;
  }
  return r;
}

std::string ChangeCase(const std::string& s) {
  std::string r;
  r.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    std::size_t len = 0;
    DecodeAt(s, i, len);
    std::string ch = s.substr(i, len);
    // ASCII bytes swap case through UpCase and LoCase: "aB" becomes "Ab". Other characters are
    // upper-cased with AnsiUpperCase, or lower-cased when that changed nothing.
    if (len == 1 && U8(ch[0]) < 128) {
      char c = ch[0];
      r.push_back(UpCase(c) == c ? LoCase(c) : UpCase(c));
    } else {
      std::string up = AnsiUpperCase(ch);
      r.append(up == ch ? AnsiLowerCase(ch) : up);
    }
    i += len;
  }
  return r;
}

std::string CapitalizeString(const std::string& s) {
  std::string r(s);
  bool start = true;
  for (char& c : r) {
    uint8_t b = U8(c);
    // Bytes from 128 up count as word bytes, and any other byte that is not an ASCII letter or
    // digit starts a new word. Only a word's first byte goes through UpCase: "hello world-2x"
    // becomes "Hello World-2x", because "2" starts the last word.
    if (b >= 128 || IsDigitLetter(c)) {
      if (start) c = UpCase(c);
      start = false;
    } else {
      start = true;
    }
  }
  return r;
}

namespace {
// Every character (a whole UTF-8 sequence counts as one) that is not a single byte
// accepted by allowed becomes "_".
template <class Allowed>
std::string ReduceToAllowed(const std::string& s, Allowed allowed) {
  std::string r;
  r.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    std::size_t len = 0;
    DecodeAt(s, i, len);
    // A multi-byte character becomes a single "_", so the text can get shorter: "aä!" reduced to
    // AZ09 gives "a__".
    r.push_back(len == 1 && allowed(U8(s[i])) ? s[i] : '_');
    i += len;
  }
  return r;
}
}  // namespace

std::string ReduceStringToAZ09(const std::string& s) {
  return ReduceToAllowed(s, [](uint8_t c) { return IsDigitLetter(static_cast<char>(c)); });
}

std::string ReduceStringToFN83CompliantChars(const std::string& s) {
  return ReduceToAllowed(s, [](uint8_t c) {
    // Every byte outside these codes, and every multi-byte character, becomes "_".
    return c == 33 || (c >= 35 && c <= 41) || c == 45 || c == 46 || (c >= 48 && c <= 57) || (c >= 64 && c <= 90) ||
           (c >= 94 && c <= 122) || c == 123 || c == 125 || c == 126;
  });
}

std::string ExpandDiphthongs(const std::string& s) {
  std::string r;
  r.reserve(s.size() + 8);
  for (std::size_t i = 0; i < s.size();) {
    std::size_t len = 0;
    char32_t cp = DecodeAt(s, i, len);
    std::size_t next = i + len;
    // Only an ASCII lowercase letter after a capital umlaut counts: "Äpfel" gives "Aepfel",
    // "ÄRGER" gives "AERGER" and "Äö" gives "AEoe".
    bool lowerNext = next < s.size() && s[next] >= 'a' && s[next] <= 'z';
    switch (cp) {
      case U'ä': r += "ae"; break;
      case U'ö': r += "oe"; break;
      case U'ü': r += "ue"; break;
      case U'ß': r += "ss"; break;
      case U'µ': r += "u"; break;
      case U'Ä': r += lowerNext ? "Ae" : "AE"; break;
      case U'Ö': r += lowerNext ? "Oe" : "OE"; break;
      case U'Ü': r += lowerNext ? "Ue" : "UE"; break;
      default: r.append(s, i, len);
    }
    i = next;
  }
  return r;
}

std::string ProcessHexChars(const std::string& s) {
  std::string r;
  r.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    // Two backslashes give one and are consumed together, so a "#41" right after them stays
    // literal text.
    if (s[i] == '\\' && i + 1 < s.size() && s[i + 1] == '\\') {
      r.push_back('\\');
      i += 2;
    } else if (s[i] == '\\' && i + 3 < s.size() && s[i + 1] == '#' && IsHexChar(s[i + 2]) && IsHexChar(s[i + 3])) {
      std::string digits = s.substr(i + 2, 2);
      int32_t ix = 1;
      AppendUtf8(r, static_cast<char32_t>(ScanHex(digits, ix)));
      i += 4;
    } else {
      r.push_back(s[i++]);
    }
  }
  return r;
}

// ---------------------------------------------------------------- extracting and splitting

std::string ExtractWordFromString(const std::string& s, int32_t Pos, int32_t& First, int32_t& Last) {
  const int32_t len = static_cast<int32_t>(s.size());
  // Pos is 1-based; outside the text the result is "" with First and Last 0.
  if (Pos < 1 || Pos > len) {
    First = Last = 0;
    return {};
  }
  // A separator at Pos is returned alone, with First = Last = Pos.
  if (WordSeps.Contains(U8(s[Pos - 1]))) {
    First = Last = Pos;
    return s.substr(static_cast<std::size_t>(Pos - 1), 1);
  }
  First = Pos;
  while (First > 1 && !WordSeps.Contains(U8(s[First - 2]))) --First;
  Last = Pos;
  while (Last < len && !WordSeps.Contains(U8(s[Last]))) ++Last;
  return s.substr(static_cast<std::size_t>(First - 1), static_cast<std::size_t>(Last - First + 1));
}

std::string ExtractWordFromString(const std::string& s, int32_t Pos) {
  int32_t f = 0, l = 0;
  return ExtractWordFromString(s, Pos, f, l);
}

std::string ExtractSubString(const std::string& s, int32_t Index, const std::string& Delimiter) {
  if (Index < 0) return {};
  // With no delimiter the whole text is field 0, and there are no other fields.
  if (Delimiter.empty()) return Index == 0 ? s : std::string();
  std::size_t from = 0;
  for (int32_t field = 0;; ++field) {
    // Fields are 0-based, and the delimiter matches without regard to case. With ";", "a;b;;c"
    // gives "b" for 1, "" for 2, "c" for 3 and "" for 4.
    std::size_t p = FindFrom(s, Delimiter, from, true);
    if (field == Index) return s.substr(from, p == std::string::npos ? std::string::npos : p - from);
    if (p == std::string::npos) return {};
    from = p + Delimiter.size();
  }
}

int32_t Tokenize(const std::string& s, const std::string& Delimiter, TOpenStringArray& Tokens) {
  Tokens.clear();
  std::size_t from = 0;
  // At most 99 delimiters split, so there are at most 100 tokens and the rest stays in the last
  // one. An empty delimiter or an empty text gives a single token.
  while (!Delimiter.empty() && Tokens.size() < 99) {
    std::size_t p = s.find(Delimiter, from);
    if (p == std::string::npos) break;
    // Adjacent delimiters give empty tokens.
    Tokens.push_back(s.substr(from, p - from));
    from = p + Delimiter.size();
  }
  Tokens.push_back(s.substr(from));
  return static_cast<int32_t>(Tokens.size());
}

int32_t Tokenize(const std::string& s, const std::string& Delimiter, char Escape, TOpenStringArray& Tokens) {
  Tokens.clear();
  std::size_t from = 0, search = 0;
  while (!Delimiter.empty() && Tokens.size() < 99) {
    std::size_t p = s.find(Delimiter, search);
    if (p == std::string::npos) break;
    // A delimiter right after Escape is not a split point: the search resumes one byte later, and
    // the token start stays where it was.
    if (p > 0 && s[p - 1] == Escape) {
      search = p + 1;
      continue;
    }
    Tokens.push_back(s.substr(from, p - from));
    from = search = p + Delimiter.size();
  }
  Tokens.push_back(s.substr(from));
  const std::string esc(1, Escape);
  for (std::string& t : Tokens) {
    // Doubled escapes are undone first, then escaped delimiters. With "," and a backslash,
    // "a\,b,c" splits into "a,b" and "c".
    t = ReplaceStringInString(t, esc + esc, esc, false);
    if (!Delimiter.empty()) t = ReplaceStringInString(t, esc + Delimiter, Delimiter, false);
  }
  return static_cast<int32_t>(Tokens.size());
}

std::string ReadLnString(const std::string& s, int32_t& ix, bool& EndOfString, int32_t LineEndMode) {
  const int32_t len = static_cast<int32_t>(s.size());
  // ix is 1-based and ends past the line end that stopped the read.
  if (ix < 1) ix = 1;
  std::string line;
  int prev = -1;
  while (ix <= len) {
    const int b = U8(s[ix - 1]);
    ++ix;
    // Printable bytes go into the line. A tab is left out of it; it still becomes prev but is
    // never passed to EndsLine.
    if (b >= 32 || b == 9) {
      if (b != 9) line.push_back(static_cast<char>(b));
      prev = b;
      continue;
    }
    // The other control bytes are never stored; detail::EndsLine decides from the mode, the byte
    // and the byte before it whether one ends the line.
    const bool ends = detail::EndsLine(LineEndMode, b, prev);
    prev = b;
    if (ends) break;
  }
  // EndOfString is true once every byte has been read, including when the very last byte ended the
  // line.
  EndOfString = ix > len;
  return line;
}

std::string ExtractParam(const std::string& s, int32_t Index, char Delimiter, char QuoteChar,
                         const std::string& Default) {
  // Index is 1-based; below 1 gives Default.
  if (Index < 1) return Default;
  int32_t field = 1;
  std::string cur;
  bool inQuote = false, any = false;
  for (std::size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    // any becomes true as soon as s has one byte.
    any = true;
    if (inQuote) {
      if (c == QuoteChar) {
        // Inside quotes a doubled QuoteChar stands for one, and delimiters do not split. Example:
        // a,"b,""c""",d with "," gives b,"c" for Index 2.
        if (i + 1 < s.size() && s[i + 1] == QuoteChar) {
          cur.push_back(c);
          ++i;
        } else {
          inQuote = false;
        }
      } else {
        cur.push_back(c);
      }
    } else if (c == QuoteChar) {
      inQuote = true;
    } else if (c == Delimiter) {
      if (field == Index) return cur;
      ++field;
      cur.clear();
    } else {
      cur.push_back(c);
    }
  }
  // The last field is returned even when empty ("a," gives "" for Index 2). An empty s, or an
  // Index beyond the fields, gives Default.
  if (field == Index && any) return cur;
  return Default;
}

std::string UUEncodeStr(const std::string& s) {
  // Each 6-bit value v is written as the byte v + 32, except that 0 is written as "`" instead of a
  // blank.
  auto enc = [](unsigned v) { return static_cast<char>(v == 0 ? '`' : v + 32); };
  std::string r;
  r.reserve(s.size() * 4 / 3 + s.size() / 45 * 3 + 8);
  // Each line carries up to 45 input bytes, led by their count character and ended by CR LF; no
  // begin or end lines are written.
  for (std::size_t pos = 0; pos < s.size(); pos += 45) {
    std::size_t n = std::min<std::size_t>(45, s.size() - pos);
    r.push_back(enc(static_cast<unsigned>(n)));
    for (std::size_t g = 0; g < n; g += 3) {
      unsigned b0 = U8(s[pos + g]);
      // A short last group is filled with zero bits. Example: "Cat" (43 61 74) gives the count "#"
      // and the values 16, 54, 5 and 52, so the line is "#0V%T".
      unsigned b1 = g + 1 < n ? U8(s[pos + g + 1]) : 0u;
      unsigned b2 = g + 2 < n ? U8(s[pos + g + 2]) : 0u;
      r.push_back(enc(b0 >> 2));
      r.push_back(enc(((b0 & 3u) << 4) | (b1 >> 4)));
      r.push_back(enc(((b1 & 15u) << 2) | (b2 >> 6)));
      r.push_back(enc(b2 & 63u));
    }
    r += "\r\n";
  }
  return r;
}

std::string UUDecodeStr(const std::string& s) {
  std::string r;
  std::size_t i = 0;
  while (i < s.size()) {
    std::size_t e = s.find_first_of("\r\n", i);
    if (e == std::string::npos) e = s.size();
    std::string_view line(s.data() + i, e - i);
    i = e;
    while (i < s.size() && (s[i] == '\r' || s[i] == '\n')) ++i;
    // Runs of CR and LF are skipped, so only a text that is empty from the start gives an empty
    // line here. "begin " header lines are ignored, and "end" stops decoding.
    if (line.empty() || line.substr(0, 6) == "begin ") continue;
    if (line == "end") break;
    auto dec = [&](char c) -> unsigned {
      // Bytes 32 to 96 decode to their value minus 32, masked to six bits, so a blank and "`" both
      // give 0; any other byte throws EQYRStringlError.
      if (U8(c) < 32 || U8(c) > 96) throw EQYRStringlError("UUDecodeStr: invalid character in uuencoded text");
      return (U8(c) - 32u) & 63u;
    };
    std::size_t n = dec(line[0]);
    // A count of 0 ends the data.
    if (n == 0) break;
    std::size_t groups = (n + 2) / 3;
    // After the count each line must hold (n+2)/3 groups of four characters; anything beyond them
    // is ignored.
    if (line.size() < 1 + groups * 4) throw EQYRStringlError("UUDecodeStr: uuencoded line too short");
    for (std::size_t g = 0; g < groups; ++g) {
      unsigned c0 = dec(line[1 + g * 4]), c1 = dec(line[2 + g * 4]), c2 = dec(line[3 + g * 4]), c3 = dec(line[4 + g * 4]);
      char out[3] = {static_cast<char>((c0 << 2) | (c1 >> 4)), static_cast<char>(((c1 & 15u) << 4) | (c2 >> 2)),
                     static_cast<char>(((c2 & 3u) << 6) | c3)};
      // Only the count's bytes are kept, which drops the padding of the last group: "#0V%T"
      // decodes to "Cat".
      r.append(out, std::min<std::size_t>(3, n - g * 3));
    }
  }
  return r;
}

void TextLineCoords(const std::string& Text, int32_t Pos, int32_t& Line, int32_t& Column) {
  const int32_t len = static_cast<int32_t>(Text.size());
  if (Pos < 1) Pos = 1;
  // Pos is clamped to 1..len+1; Line and Column are the 1-based coordinates of the byte at Pos.
  if (Pos > len + 1) Pos = len + 1;
  Line = 1;
  Column = 1;
  for (int32_t i = 1; i < Pos; ++i) {
    char c = Text[i - 1];
    if (c == '\n' || (c == '\r' && !(i < len && Text[i] == '\n'))) {
      ++Line;
      Column = 1;
    } else if (c != '\r') {
      ++Column;
    } else {
      ++Column;  // the CR of a CR LF pair stands before the line end
    }
  }
}

namespace detail {

namespace {
std::string StripWhite(const std::string& s) {
  // Every byte up to 32 counts as white, tabs and line ends included.
  std::size_t b = 0, e = s.size();
  while (b < e && U8(s[b]) <= 32) ++b;
  while (e > b && U8(s[e - 1]) <= 32) --e;
  return s.substr(b, e - b);
}
}  // namespace

// TagText is what follows "<" up to and including ">". Example: Item Id="3"/> gives Name "item",
// Attribs Id="3" and true.
bool SplitTagText(const std::string& TagText, std::string& Name, std::string& Attribs) {
  std::string t = TagText;
  if (!t.empty() && t.back() == '>') t.pop_back();
  // "/>" anywhere in the text marks an element without content.
  const bool empty = TagText.find("/>") != std::string::npos;
  if (empty && !t.empty() && t.back() == '/') t.pop_back();
  std::size_t ws = 0;
  while (ws < t.size() && U8(t[ws]) > 32) ++ws;
  if (ws < t.size()) {
    Name = t.substr(0, ws);
    // The byte that ends the name is skipped, and the rest is stripped of white bytes.
    Attribs = StripWhite(t.substr(ws + 1));
  } else {
    Name = t;
    Attribs.clear();
  }
  // Covers "br/>" with no attributes, where the slash is still attached to the name.
  if (empty && !Name.empty() && Name.back() == '/' && ws >= t.size()) Name.pop_back();
  // Names are lower-cased through LoCase, so a TagList must hold lower-case names to match.
  for (char& c : Name) c = LoCase(c);
  return empty;
}

bool ReadTagText(TTagByteSource& Src, std::string& Text) {
  for (;;) {
    int b;
    // Bytes before the next "<" are discarded.
    while ((b = Src.Get()) != -1 && b != '<') {
    }
    if (b == -1) return false;
    Text.clear();
    while ((b = Src.Get()) != -1) {
      Text.push_back(static_cast<char>(b));
      if (b == '>') break;
    }
    if (b == -1) return false;  // a tag cut off by the end of the input
    // Text is never empty here, since ">" was stored. Tags starting with "!" are passed over, and
    // the search goes on to the next "<".
    if (Text[0] != '!') return true;  // comments and declarations are skipped
  }
}

bool ReadTagContent(TTagByteSource& Src, const std::string& Name, std::string& Content) {
  // Name is already lower case. The collected bytes go through LoCase, so a closing tag of any
  // case matches, but only in the exact form "</name>" with no blanks.
  const std::string closing = "</" + Name + ">";
  const std::size_t n = closing.size();
  int b;
  while ((b = Src.Get()) != -1) {
    Content.push_back(static_cast<char>(b));
    if (b == '>' && Content.size() >= n) {
      const char* tail = Content.data() + Content.size() - n;
      std::size_t k = 0;
      while (k < n && LoCase(tail[k]) == closing[k]) ++k;
      if (k == n) {
        // The closing tag is cut off. Same-named nested elements are not counted, so the first
        // matching closing tag ends the content.
        Content.resize(Content.size() - n);
        return true;
      }
    }
  }
  // At the end of the input, Content holds every byte read and false reports that no closing tag
  // came.
  return false;
}

int32_t ReadNextTagCore(TTagByteSource& Src, const std::vector<std::string>& TagList, std::string& Attribs,
                        std::string& Content, bool* Closed) {
  Attribs.clear();
  Content.clear();
  if (Closed) *Closed = false;
  // last is -1 for an empty TagList.
  const int32_t last = static_cast<int32_t>(TagList.size()) - 1;
  std::string text;
  // When no further tag comes, or one is cut off by the end of the input, the result is last with
  // empty outputs.
  if (!ReadTagText(Src, text)) return last;
  std::string name;
  const bool empty = SplitTagText(text, name, Attribs);
  // Processing instructions ("<?xml ... ?>") have no content either.
  bool closed = true;
  // Content is read only for opening tags; self-closing elements, closing tags ("/name") and
  // processing instructions count as closed. Example with TagList {"item", "other"}: <Item
  // a="1">x</item> gives 0, Attribs a="1" and Content "x".
  if (!empty && !name.empty() && name[0] != '/' && name[0] != '?') closed = ReadTagContent(Src, name, Content);
  if (Closed) *Closed = closed;
  // Names must match exactly, and unknown names also give last.
  for (std::size_t k = 0; k < TagList.size(); ++k)
    if (TagList[k] == name) return static_cast<int32_t>(k);
  return last;
}

}  // namespace detail

namespace {

// Serves the bytes of a string to the tag reader; Fill returning false means no bytes follow the
// string. FCur and FEnd are inherited from TTagByteSource, and the string must outlive the source.
class TStringTagSource : public detail::TTagByteSource {
 public:
  TStringTagSource(const std::string& s, int32_t ix) {
    // A 1-based ix is clamped to the string: below 1 it starts at the beginning, and beyond the
    // end it gives an empty source.
    std::size_t start = std::min<std::size_t>(ix < 1 ? 0 : static_cast<std::size_t>(ix - 1), s.size());
    FBase = reinterpret_cast<const uint8_t*>(s.data());
    FCur = FBase + start;
    FEnd = FBase + s.size();
  }
  // The 1-based position of the next unread byte, measured from FBase.
  int32_t Position() const { return static_cast<int32_t>(FCur - FBase) + 1; }

 protected:
  bool Fill() override { return false; }

 private:
  const uint8_t* FBase;
};

}  // namespace

// ix is advanced past everything read: the tag and, for an opening tag, its content and closing
// tag.
int32_t ReadNextTagInString(const std::string& s, int32_t& ix, const std::vector<std::string>& TagList,
                            std::string& Attribs, std::string& Content) {
  TStringTagSource src(s, ix);
  int32_t r = detail::ReadNextTagCore(src, TagList, Attribs, Content);
  ix = src.Position();
  return r;
}

namespace xmldoc {
// Works like ReadNextTagInString; Closed tells whether the closing tag of an opening tag was
// found.
int32_t ReadNextTag(const std::string& s, int32_t& ix, const std::vector<std::string>& TagList, std::string& Attribs,
                    std::string& Content, bool& Closed) {
  TStringTagSource src(s, ix);
  const int32_t r = detail::ReadNextTagCore(src, TagList, Attribs, Content, &Closed);
  ix = src.Position();
  return r;
}
}  // namespace xmldoc

// Finds the next tag without reading its content: TagPos is the 1-based position of its "<", and
// ix the byte after its ">". Example: "x<Item/>" from ix 1 gives TagPos 2 and ix 9.
int32_t DetectNextTagInString(const std::string& s, int32_t& ix, int32_t& TagPos,
                              const std::vector<std::string>& TagList, std::string& Attribs, bool& IsEndTag) {
  Attribs.clear();
  IsEndTag = false;
  TagPos = 0;
  const int32_t last = static_cast<int32_t>(TagList.size()) - 1;
  std::size_t i = ix < 1 ? 0 : static_cast<std::size_t>(ix - 1);
  for (;;) {
    std::size_t lt = s.find('<', i);
    // When no further "<" comes, or a tag is left unclosed, ix moves past the end and the result
    // is last with TagPos 0.
    if (lt == std::string::npos) {
      ix = static_cast<int32_t>(s.size()) + 1;
      return last;
    }
    std::size_t gt = s.find('>', lt + 1);
    if (gt == std::string::npos) {
      ix = static_cast<int32_t>(s.size()) + 1;
      return last;
    }
    i = gt + 1;
    std::string text = s.substr(lt + 1, gt - lt);
    // Comments and declarations are skipped.
    if (!text.empty() && text[0] == '!') continue;
    std::string name;
    detail::SplitTagText(text, name, Attribs);
    TagPos = static_cast<int32_t>(lt + 1);
    ix = static_cast<int32_t>(i + 1);
    // Unlike ReadNextTagCore, a closing tag is matched without its slash and flagged through
    // IsEndTag.
    if (!name.empty() && name[0] == '/') {
      IsEndTag = true;
      name.erase(0, 1);
    }
    for (std::size_t k = 0; k < TagList.size(); ++k)
      if (TagList[k] == name) return static_cast<int32_t>(k);
    return last;
  }
}

// ---------------------------------------------------------------- quoted names

bool ParseQuotedName(char ch, char QuoteChar, std::string& Name, TQuotedStrState& State) {
  // Takes one character of a name that may be quoted. It returns true when the name is complete,
  // and State is then back at vsStart for the next name; the ending character is consumed.
  const uint8_t b = U8(ch);
  // Any byte up to 32 counts as blank.
  const bool blank = b <= 32;
  TQuotedStrState next = State;
  switch (State) {
    case TQuotedStrState::vsStart:
      // Leading blanks are skipped.
      if (blank) {
        next = TQuotedStrState::vsStart;
      } else if (ch == QuoteChar) {
        next = TQuotedStrState::vs1stQuote;
      } else {
        Name.push_back(ch);
        next = TQuotedStrState::vsNormal;
      }
      break;
    case TQuotedStrState::vs1stQuote:
      // Right after a quote, a control byte below 32 ends the name. A second quote adds one
      // QuoteChar and goes on unquoted: a""b followed by a blank gives a"b.
      if (b < 32) {
        next = TQuotedStrState::vsEnd;
      } else if (ch == QuoteChar) {
        Name.push_back(ch);
        next = TQuotedStrState::vsNormal;
      } else {
        Name.push_back(ch);
        next = TQuotedStrState::vsQuote;
      }
      break;
    // Inside quotes blanks are kept, and a quote ends the quoted part.
    case TQuotedStrState::vsQuote:
      if (ch == QuoteChar) {
        next = TQuotedStrState::vsNormal;
      } else {
        Name.push_back(ch);
      }
      break;
    case TQuotedStrState::vsNormal:
      // Outside quotes a blank ends the name: "my name" in quotes, followed by a blank, gives my
      // name.
      if (blank) {
        next = TQuotedStrState::vsEnd;
      } else if (ch == QuoteChar) {
        next = TQuotedStrState::vs1stQuote;
      } else {
        Name.push_back(ch);
      }
      break;
    case TQuotedStrState::vsEnd:
      // This function never stores vsEnd; should a caller pass it in, State is reset and false
      // returned.
      State = TQuotedStrState::vsStart;
      return false;
  }
  if (next == TQuotedStrState::vsEnd) {
    State = TQuotedStrState::vsStart;
    return true;
  }
  State = next;
  return false;
}

// ---------------------------------------------------------------- word separators

namespace {
// The set is built at compile time from a list of byte codes and two code ranges.
constexpr TCharSet MakeWordSeps() {
  TCharSet s;
  for (int c : {0, 10, 13, 32, 34, 35, 37, 39, 91, 92, 93, 123, 125}) s.Include(static_cast<uint8_t>(c));
  for (int c = 40; c <= 47; ++c) s.Include(static_cast<uint8_t>(c));
  for (int c = 58; c <= 62; ++c) s.Include(static_cast<uint8_t>(c));
  return s;
}
}  // namespace

// constinit forces static initialization, so static initializers in other units that use WordSeps
// see it already filled.
constinit const TCharSet WordSeps = MakeWordSeps();

}  // namespace qyr
