// Format and MulDiv of the run-time library.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/SysUtils.h"

namespace qyr {

namespace {

// Every parse or argument error of Format ends here, and the message quotes the whole format
// string, not the failing specifier.
[[noreturn]] void FormatError(std::string_view fmt) {
  throw EConvertError("Format '" + std::string(fmt) + "' invalid or incompatible with argument");
}

// A finite non-zero |v| as decimal digits d1 d2 ... with value 0.d1d2... * 10^Exp.
struct TDecimal {
  std::string Digits;  // no leading zero; may be shortened by rounding
  int Exp = 0;
};

// Reads the digits of "%.16e" up to the 'e' and adds one to the printed exponent, because d.ddd *
// 10^x equals 0.dddd * 10^(x+1): 150.0 prints as 1.5000000000000000e+02, giving Digits
// "15000000000000000" and Exp 3. Zero gives no digits and Exp 1.
TDecimal ToDecimal(double v) {
  TDecimal d;
  if (v == 0) {
    d.Exp = 1;
    return d;
  }
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.16e", std::fabs(v));  // 17 significant digits
  const char* e = buf;
  for (; *e && *e != 'e'; ++e)
    if (*e >= '0' && *e <= '9') d.Digits += *e;
  d.Exp = std::atoi(e + 1) + 1;
  return d;
}

// Keeps the first k digits, rounding half away from zero; k <= 0 keeps none (a carry
// into a new leading digit is possible when k == 0).
void RoundTo(TDecimal& d, int k) {
  // When k reaches past the last digit, the dropped digits would all be zeros, so nothing changes.
  if (k >= static_cast<int>(d.Digits.size())) return;
  if (k < 0) {
    d.Digits.clear();
    return;
  }
  // Only the first dropped digit decides: "1249" kept to 2 gives "12", "125" gives "13".
  const bool up = d.Digits[k] >= '5';
  d.Digits.resize(k);
  if (!up) return;
  int i = k - 1;
  while (i >= 0 && d.Digits[i] == '9') d.Digits[i--] = '0';
  if (i >= 0) {
    ++d.Digits[i];
  } else {
    // All kept digits were 9, so they rolled over to zeros. "99" becomes "100", the last digit is
    // dropped to keep k digits, and Exp grows by one. With k == 0 the insert and pop leave the
    // string empty, so "1" is set instead.
    d.Digits.insert(d.Digits.begin(), '1');
    d.Digits.pop_back();
    if (k == 0) d.Digits = "1";
    ++d.Exp;
  }
}

bool AllZero(const std::string& s) { return s.find_first_not_of('0') == std::string::npos; }

// Positions before or after the stored digits read as '0', which yields leading zeros for
// fractions and trailing zeros for padding without special cases.
char DigitAt(const TDecimal& d, int i) { return i >= 0 && i < static_cast<int>(d.Digits.size()) ? d.Digits[i] : '0'; }

std::string SpecialFloat(double v) {
  if (std::isnan(v)) return "NAN";
  return v < 0 ? "-INF" : "INF";
}

// Rounds at prec places after the point, that is Exp + prec significant digits. For 0.0005 with
// prec 3, Exp is -3 and k is 0; the dropped '5' carries to Digits "1" with Exp -2, and positions
// -2..0 give "001", so the text is "0.001". A negative k clears all digits, so the fraction is all
// zeros.
std::string FixedText(double v, int prec) {
  if (!std::isfinite(v)) return SpecialFloat(v);
  TDecimal d = ToDecimal(v);
  RoundTo(d, d.Exp + prec);
  std::string ip, fp;
  if (d.Exp <= 0) {
    ip = "0";
  } else {
    for (int i = 0; i < d.Exp; ++i) ip += DigitAt(d, i);
  }
  for (int i = 0; i < prec; ++i) fp += DigitAt(d, d.Exp + i);
  std::string r;
  // -0.0004 with two decimals prints "0.00", not "-0.00".
  if (v < 0 && !(AllZero(ip) && AllZero(fp))) r = "-";
  r += ip;
  if (prec > 0) r += FormatSettings().DecimalSeparator + fp;
  return r;
}

// Pads the exponent to three digits: 5 gives "E+005", or "E005" when plus is false.
std::string ExponentText(int e, bool plus) {
  std::string r = "E";
  if (e < 0) r += '-';
  else if (plus) r += '+';
  std::string digits = std::to_string(std::abs(e));
  if (digits.size() < 3) digits.insert(0, 3 - digits.size(), '0');
  return r + digits;
}

std::string ScientificText(double v, int prec) {
  if (!std::isfinite(v)) return SpecialFloat(v);
  TDecimal d = ToDecimal(v);
  RoundTo(d, prec);
  const bool zero = AllZero(d.Digits);
  std::string r = (v < 0 && !zero) ? "-" : "";
  r += DigitAt(d, 0);
  if (prec > 1) {
    r += FormatSettings().DecimalSeparator;
    for (int i = 1; i < prec; ++i) r += DigitAt(d, i);
  }
  return r + ExponentText(zero ? 0 : d.Exp - 1, true);
}

std::string GeneralText(double v, int prec) {
  if (!std::isfinite(v)) return SpecialFloat(v);
  if (v == 0) return "0";
  TDecimal d = ToDecimal(v);
  RoundTo(d, prec);
  while (!d.Digits.empty() && d.Digits.back() == '0') d.Digits.pop_back();
  if (d.Digits.empty()) return "0";
  std::string r = v < 0 ? "-" : "";
  const int n = static_cast<int>(d.Digits.size());
  // Exp >= -4 means |v| >= 0.00001: for 0.00001, Digits is "1" with Exp -4, which prints as
  // "0.00001". For 1e15 at prec 15, Exp is 16, so the result is "1E015".
  if (d.Exp <= prec && d.Exp >= -4) {
    if (d.Exp <= 0) {
      r += '0';
      r += FormatSettings().DecimalSeparator;
      r += std::string(-d.Exp, '0') + d.Digits;
    } else {
      // Trailing zeros were trimmed, so DigitAt restores them: 1200 has Digits "12" with Exp 4.
      for (int i = 0; i < d.Exp; ++i) r += DigitAt(d, i);
      if (n > d.Exp) r += FormatSettings().DecimalSeparator + d.Digits.substr(d.Exp);
    }
    return r;
  }
  r += d.Digits[0];
  if (n > 1) r += FormatSettings().DecimalSeparator + d.Digits.substr(1);
  return r + ExponentText(d.Exp - 1, false);
}

// Hex uses the low 32 bits for an Int32 argument, so -1 gives "FFFFFFFF", but as Int64 it gives 16
// F's. The decimal magnitude is negated in unsigned arithmetic, so INT64_MIN does not overflow.
// The zero padding goes after the sign: -5 with precision 3 gives "-005".
std::string IntegerText(const TFormatArg& a, bool hex, int prec) {
  std::string digits;
  bool neg = false;
  if (hex) {
    const uint64_t u = a.K == TFormatArg::Kind::akInt32 ? static_cast<uint32_t>(static_cast<int32_t>(a.I))
                                                     : static_cast<uint64_t>(a.I);
    static const char* hx = "0123456789ABCDEF";
    uint64_t x = u;
    do {
      digits.insert(digits.begin(), hx[x & 15]);
      x >>= 4;
    } while (x);
  } else {
    neg = a.I < 0;
    const uint64_t mag = neg ? 0 - static_cast<uint64_t>(a.I) : static_cast<uint64_t>(a.I);
    digits = std::to_string(mag);
  }
  if (prec > static_cast<int>(digits.size())) digits.insert(0, prec - digits.size(), '0');
  return neg ? "-" + digits : digits;
}

}  // namespace

std::string Format(std::string_view Fmt, std::initializer_list<TFormatArg> Args) {
  std::string out;
  auto arg = Args.begin();
  // Arguments are taken strictly in order, a '*' width or precision before its value. Arguments
  // left over after the last specifier are not checked.
  auto next = [&]() -> const TFormatArg& {
    if (arg == Args.end()) FormatError(Fmt);
    return *arg++;
  };
  auto nextInt = [&]() -> int {
    const TFormatArg& a = next();
    // A '*' value may be negative: a negative width pads nothing, and a negative precision becomes
    // 0 at the '.' step.
    if (a.K == TFormatArg::Kind::akFloat || a.I < -100000 || a.I > 100000) FormatError(Fmt);
    return static_cast<int>(a.I);
  };
  const size_t n = Fmt.size();
  for (size_t i = 0; i < n; ++i) {
    if (Fmt[i] != '%') {
      out += Fmt[i];
      continue;
    }
    // A '%' at the very end of Fmt is an error.
    if (++i >= n) FormatError(Fmt);
    if (Fmt[i] == '%') {
      out += '%';
      continue;
    }
    bool left = false;
    if (Fmt[i] == '-') {
      left = true;
      if (++i >= n) FormatError(Fmt);
    }
    auto number = [&](int& value) {
      // -1 marks an absent number, and literal digits beyond 100000 raise.
      value = -1;
      if (i < n && Fmt[i] == '*') {
        value = nextInt();
        ++i;
        return;
      }
      if (i < n && Fmt[i] >= '0' && Fmt[i] <= '9') {
        value = 0;
        while (i < n && Fmt[i] >= '0' && Fmt[i] <= '9') {
          value = value * 10 + (Fmt[i] - '0');
          if (value > 100000) FormatError(Fmt);
          ++i;
        }
      }
    };
    int width, prec = -1;
    number(width);
    if (i < n && Fmt[i] == '.') {
      ++i;
      number(prec);
      // A '.' without digits means precision 0, so "%.f" of 2.5 gives "3".
      if (prec < 0) prec = 0;
    }
    if (i >= n) FormatError(Fmt);
    // The type letter is case-insensitive; "X" also gives upper-case hex.
    const char type = LoCase(Fmt[i]);
    std::string text;
    switch (type) {
      case 'd':
      case 'x': {
        const TFormatArg& a = next();
        if (a.K == TFormatArg::Kind::akFloat) FormatError(Fmt);
        text = IntegerText(a, type == 'x', prec);
        break;
      }
      case 'f':
      case 'e':
      case 'g': {
        const TFormatArg& a = next();
        if (a.K != TFormatArg::Kind::akFloat) FormatError(Fmt);
        // Defaults are 2 decimals for f and 15 significant digits for e and g. Larger requests are
        // capped at 18 because only 17 digits are stored, and DigitAt pads beyond them.
        if (type == 'f') text = FixedText(a.F, prec < 0 ? 2 : std::min(prec, 18));
        else if (type == 'e') text = ScientificText(a.F, prec < 0 ? 15 : std::clamp(prec, 1, 18));
        else text = GeneralText(a.F, prec < 0 ? 15 : std::clamp(prec, 1, 18));
        break;
      }
      default:
        FormatError(Fmt);
    }
    // Width counts bytes, so a multi-byte separator would take more than one column.
    if (width > static_cast<int>(text.size())) {
      const std::string pad(width - text.size(), ' ');
      text = left ? text + pad : pad + text;
    }
    out += text;
  }
  return out;
}

// Adds half the divisor to the magnitude before dividing, then applies the sign, so MulDiv(5, 1,
// 2) is 3 and MulDiv(-5, 1, 2) is -3. The magnitudes stay below 2^63, so the sum cannot overflow.
int32_t MulDiv(int32_t a, int32_t b, int32_t c) {
  if (c == 0) return -1;
  const int64_t p = static_cast<int64_t>(a) * b;
  const bool neg = (p < 0) != (c < 0);
  const uint64_t up = p < 0 ? 0 - static_cast<uint64_t>(p) : static_cast<uint64_t>(p);
  const uint64_t uc = c < 0 ? 0 - static_cast<uint64_t>(static_cast<int64_t>(c)) : static_cast<uint64_t>(c);
  const uint64_t q = (up + uc / 2) / uc;
  const int64_t r = neg ? -static_cast<int64_t>(q) : static_cast<int64_t>(q);
  if (r < INT32_MIN || r > INT32_MAX) return -1;
  return static_cast<int32_t>(r);
}

}  // namespace qyr
