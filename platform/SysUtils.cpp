/*
 * Provides range-checked float-to-integer rounding, locale-derived format settings, byte-level
 * text helpers for UTF-8 and Windows-1252, Pascal-style string parsing and slicing, date/time
 * serials, and two random sources. A date/time is a double whose integer part counts days from
 * 1899-12-30 and whose fraction is the time of day; the encode, decode and format functions all
 * share that scale and the kDateDelta offset. FormatSettings is built once from the system locale
 * and read by FormatDateTime on every call. Now consults an optional clock override guarded by a
 * mutex. Random draws come from one process-wide atomic state that threads reserve in blocks;
 * SetRandSeed starts a new epoch that invalidates every thread's block.
 */
#include "platform/SysUtils.h"

#include <QDateTime>
#include <QLocale>
#include <QString>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <mutex>

#include <sys/random.h>
#include <unistd.h>

#include "platform/NumberText.h"

namespace qyr {

// ---------------------------------------------------------------- rounding

namespace {
// Throws EInvalidOp naming the rejected input and never returns, so the range checks below need no
// fallback result.
[[noreturn]] void BadFloatToInt(double x) {
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, x);  // the same digits in every locale
  throw EInvalidOp("Invalid floating point operation: " + std::string(buf, r.ptr) +
                   " cannot be converted to an integer");
}
// 2^63 as a double; valid int64 values are strictly below it.
constexpr double kTwo63 = 9223372036854775808.0;
}  // namespace

// nearbyint follows the current rounding mode, which by default rounds halves to even: 2.5 gives 2
// and 3.5 gives 4. The negated range test also rejects NaN, because every comparison with NaN is
// false.
int64_t Round(double x) {
  double r = std::nearbyint(x);
  if (!(r >= -kTwo63 && r < kTwo63)) BadFloatToInt(x);
  return static_cast<int64_t>(r);
}

// Truncates toward zero, so -2.7 gives -2; NaN, infinities and values of 2^63 or more in magnitude
// throw.
int64_t Trunc(double x) {
  double r = std::trunc(x);
  if (!(r >= -kTwo63 && r < kTwo63)) BadFloatToInt(x);
  return static_cast<int64_t>(r);
}

// Both int32 limits are exact doubles, so the upper bound can be inclusive: 2147483647.4 rounds to
// 2147483647 and passes, while 2147483647.6 rounds to 2147483648 and throws.
int32_t Round32(double x) {
  double r = std::nearbyint(x);
  if (!(r >= -2147483648.0 && r <= 2147483647.0)) BadFloatToInt(x);
  return static_cast<int32_t>(r);
}

int32_t Trunc32(double x) {
  double r = std::trunc(x);
  if (!(r >= -2147483648.0 && r <= 2147483647.0)) BadFloatToInt(x);
  return static_cast<int32_t>(r);
}

// The fraction keeps the sign of x: Frac(-2.75) is -0.75.
double Frac(double x) { return x - std::trunc(x); }
double Int(double x) { return std::trunc(x); }

// ---------------------------------------------------------------- format settings

namespace {
const std::array<std::string, 12> kEnShortMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                    "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const std::array<std::string, 12> kEnLongMonths = {
    "January", "February", "March",     "April",   "May",      "June",
    "July",    "August",   "September", "October", "November", "December"};
const std::array<std::string, 7> kEnShortDays = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const std::array<std::string, 7> kEnLongDays = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                "Thursday", "Friday", "Saturday"};

// Starts from the invariant settings, so a separator stays at its default when the locale's is
// longer than one character or outside ASCII. Month and day names come from Qt as UTF-8.
TFormatSettings MakeSystemSettings() {
  TFormatSettings fs = InvariantFormatSettings();
  QLocale loc = QLocale::system();
  QString dec = loc.decimalPoint();
  if (dec.size() == 1 && dec[0].unicode() < 128) fs.DecimalSeparator = static_cast<char>(dec[0].unicode());
  QString grp = loc.groupSeparator();
  if (grp.size() == 1 && grp[0].unicode() < 128) fs.ThousandSeparator = static_cast<char>(grp[0].unicode());
  for (int m = 1; m <= 12; ++m) {
    fs.ShortMonthNames[m - 1] = loc.monthName(m, QLocale::ShortFormat).toStdString();
    fs.LongMonthNames[m - 1] = loc.monthName(m, QLocale::LongFormat).toStdString();
  }
  // Index 0 is Sunday, matching kEnShortDays and the DayOfWeek() - 1 indexing in FormatDateTime.
  for (int d = 0; d < 7; ++d) {
    int qd = d == 0 ? 7 : d;  // Qt counts Monday = 1 ... Sunday = 7
    fs.ShortDayNames[d] = loc.dayName(qd, QLocale::ShortFormat).toStdString();
    fs.LongDayNames[d] = loc.dayName(qd, QLocale::LongFormat).toStdString();
  }
  return fs;
}
}  // namespace

// Only the name arrays are set; separators and every other field keep what TFormatSettings
// default-constructs to.
TFormatSettings InvariantFormatSettings() {
  TFormatSettings fs;
  fs.ShortMonthNames = kEnShortMonths;
  fs.LongMonthNames = kEnLongMonths;
  fs.ShortDayNames = kEnShortDays;
  fs.LongDayNames = kEnLongDays;
  return fs;
}

// Built from the system locale on the first call only; later locale changes are not picked up. The
// reference is mutable, so an edit made through it changes every later FormatDateTime result.
TFormatSettings& FormatSettings() {
  static TFormatSettings settings = MakeSystemSettings();
  return settings;
}

// ---------------------------------------------------------------- text helpers

namespace {
// Windows-1252 code points for 0x80..0x9F; 0 marks the five undefined bytes, which
// are mapped to the C1 control of the same number as most decoders do.
const char16_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};


// Length of the valid UTF-8 sequence starting at s[i], or 0 when it is not valid.
std::size_t Utf8SeqLen(std::string_view s, std::size_t i) {
  // Rejects stray continuation bytes, the overlong leads 0xC0 and 0xC1, truncated sequences,
  // overlong three- and four-byte forms, code points above U+10FFFF and UTF-16 surrogates. For
  // example, E0 80 80 builds cp 0, which is below 0x800, so the function returns 0.
  auto b = [&](std::size_t k) { return static_cast<uint8_t>(s[k]); };
  uint8_t c = b(i);
  if (c < 0x80) return 1;
  std::size_t n;
  uint32_t cp;
  if (c >= 0xC2 && c <= 0xDF) { n = 2; cp = c & 0x1F; }
  else if (c >= 0xE0 && c <= 0xEF) { n = 3; cp = c & 0x0F; }
  else if (c >= 0xF0 && c <= 0xF4) { n = 4; cp = c & 0x07; }
  else return 0;
  // Checked before any continuation byte is read, so a lead byte at the end of s cannot index past
  // it.
  if (i + n > s.size()) return 0;
  for (std::size_t k = 1; k < n; ++k) {
    if ((b(i + k) & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b(i + k) & 0x3F);
  }
  if ((n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
      (cp >= 0xD800 && cp <= 0xDFFF))
    return 0;
  return n;
}
}  // namespace

// Picks the byte count from the code point's range and expects a value no greater than 0x10FFFF.
// For example, U+20AC becomes E2 82 AC.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// An empty view counts as valid.
bool IsValidUtf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    std::size_t n = Utf8SeqLen(s, i);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

// Bytes below 0x80 and from 0xA0 to 0xFF keep their value as the code point, so 0xE9 becomes
// U+00E9, encoded as C3 A9. Only 0x80 to 0x9F are looked up in the table.
std::string Cp1252ToUtf8(uint8_t byte) {
  std::string out;
  uint32_t cp = byte;
  if (byte >= 0x80 && byte < 0xA0 && kCp1252High[byte - 0x80] != 0) cp = kCp1252High[byte - 0x80];
  AppendUtf8(out, cp);
  return out;
}

// All or nothing: text that is valid UTF-8 throughout is returned as is; otherwise every byte is
// read as Windows-1252, including bytes that belonged to valid UTF-8 sequences.
std::string DecodeLegacyText(std::string_view bytes) {
  if (IsValidUtf8(bytes)) return std::string(bytes);
  std::string out;
  // The extra quarter is only a reservation guess for multi-byte output; the string still grows as
  // needed.
  out.reserve(bytes.size() + bytes.size() / 4);
  for (unsigned char c : bytes) {
    if (c < 0x80) out += static_cast<char>(c);
    else out += Cp1252ToUtf8(c);
  }
  return out;
}

// Bytes that do not start a valid UTF-8 sequence are copied through raw. Code points below 0x80 or
// from 0xA0 to 0xFF become one byte. Anything else is searched in the table and becomes '?' when
// it has no Windows-1252 byte, so U+4E2D gives '?'.
std::string Utf8ToCp1252(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size();) {
    std::size_t n = Utf8SeqLen(s, i);
    if (n == 0) {  // not UTF-8: keep the byte as it is
      out += s[i++];
      continue;
    }
    // The sequence was validated by Utf8SeqLen, so the lead-byte mask and continuation bits can be
    // combined without further checks.
    uint32_t cp = static_cast<uint8_t>(s[i]);
    if (n > 1) {
      cp &= (n == 2 ? 0x1F : n == 3 ? 0x0F : 0x07);
      for (std::size_t k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<uint8_t>(s[i + k]) & 0x3F);
    }
    i += n;
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
      out += static_cast<char>(cp);
      continue;
    }
    // The five bytes without a Windows-1252 character decode as the C1 control of the same
    // number, so only those controls map back; the others have no byte of their own.
    char mapped = '?';
    // A linear scan over all 32 entries.
    for (int k = 0; k < 32; ++k)
      if (kCp1252High[k] == cp || (kCp1252High[k] == 0 && cp == 0x80u + k)) mapped = static_cast<char>(0x80 + k);
    out += mapped;
  }
  return out;
}

// Works on bytes and assumes well-formed UTF-8; the result never exceeds maxBytes.
std::string Utf8Truncate(std::string_view s, std::size_t maxBytes) {
  if (s.size() <= maxBytes) return std::string(s);
  std::size_t cut = maxBytes;
  // step back over continuation bytes so that no character is split
  while (cut > 0 && (static_cast<uint8_t>(s[cut]) & 0xC0) == 0x80) --cut;
  return std::string(s.substr(0, cut));
}

// Counts every byte that is not a continuation byte, so each stray byte in invalid input also
// counts as one character.
std::size_t Utf8Length(std::string_view s) {
  std::size_t n = 0;
  for (unsigned char c : s)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

// Changes only ASCII letters; bytes of 0x80 and above, including UTF-8 sequences, pass through
// unchanged.
std::string UpperCase(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return r;
}

std::string LowerCase(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return r;
}

// Decodes as UTF-8 and applies Qt's Unicode case mapping, so the byte length of the result can
// differ from the input.
std::string AnsiUpperCase(std::string_view s) {
  return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())).toUpper().toStdString();
}

std::string AnsiLowerCase(std::string_view s) {
  return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())).toLower().toStdString();
}

// Folds only ASCII letters and compares bytes as unsigned values. When one string is a prefix of
// the other, the shorter sorts first: "abc" against "ABD" gives -1, and "ab" against "ABC" gives
// -1.
int CompareText(std::string_view a, std::string_view b) {
  std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    unsigned char ca = static_cast<unsigned char>(a[i]), cb = static_cast<unsigned char>(b[i]);
    if (ca >= 'A' && ca <= 'Z') ca += 32;
    if (cb >= 'A' && cb <= 'Z') cb += 32;
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

bool SameText(std::string_view a, std::string_view b) { return CompareText(a, b) == 0; }

// Strips every byte up to and including space, which covers tab, CR, LF and all other control
// characters; bytes of 0x80 and above are kept.
std::string TrimLeft(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && static_cast<unsigned char>(s[i]) <= ' ') ++i;
  return std::string(s.substr(i));
}

std::string TrimRight(std::string_view s) {
  std::size_t n = s.size();
  while (n > 0 && static_cast<unsigned char>(s[n - 1]) <= ' ') --n;
  return std::string(s.substr(0, n));
}

std::string Trim(std::string_view s) { return TrimRight(TrimLeft(s)); }

std::string IntToStr(int64_t v) { return std::to_string(v); }

// The do-while emits "0" when v is 0. digits is a minimum width and never truncates: IntToHex(255,
// 4) gives "00FF", and IntToHex(255, 1) gives "FF".
std::string IntToHex(uint64_t v, int digits) {
  static const char* hex = "0123456789ABCDEF";
  std::string r;
  do {
    r.insert(r.begin(), hex[v & 15]);
    v >>= 4;
  } while (v != 0);
  while (static_cast<int>(r.size()) < digits) r.insert(r.begin(), '0');
  return r;
}

namespace {
// Trims the text and takes one optional sign. A '$' or 0x prefix after the sign selects
// hexadecimal, so "-$FF" reads -255; any other text goes to TryStrToDecimal with its sign still
// attached, so "--5" fails there.
bool ParseInt64(std::string_view s, int64_t& out) {
  std::string t = Trim(s);
  std::size_t i = 0;
  bool neg = false;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) neg = t[i++] == '-';
  if (i < t.size() && t[i] == '$') {
    ++i;
  } else if (i + 1 < t.size() && t[i] == '0' && (t[i + 1] == 'x' || t[i + 1] == 'X')) {
    i += 2;
  } else {
    return TryStrToDecimal(t, out);
  }
  // A prefix with no digits after it, such as "$" or "0x", is rejected.
  if (i >= t.size()) return false;
  uint64_t v = 0;
  // Negative values may reach a magnitude of 2^63, so "-$8000000000000000" reads INT64_MIN.
  const uint64_t limit = neg ? 9223372036854775808ULL : 9223372036854775807ULL;
  for (; i < t.size(); ++i) {
    char c = t[i];
    unsigned d;
    if (c >= '0' && c <= '9') d = static_cast<unsigned>(c - '0');
    else if (c >= 'a' && c <= 'f') d = static_cast<unsigned>(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F') d = static_cast<unsigned>(c - 'A' + 10);
    else return false;
    // Rejects the digit unless v * 16 + d stays within limit, testing before the multiplication so
    // that it cannot wrap.
    if (v > (limit - d) / 16) return false;
    v = v * 16 + d;
  }
  // The unsigned negation wraps and the cast turns it into the negative value; for v = 2^63 this
  // gives INT64_MIN.
  out = neg ? static_cast<int64_t>(0 - v) : static_cast<int64_t>(v);
  return true;
}
}  // namespace

int64_t StrToInt64(std::string_view s) {
  int64_t v;
  // The message quotes the input exactly as given, before trimming.
  if (!ParseInt64(s, v)) throw EConvertError("'" + std::string(s) + "' is not a valid integer value");
  return v;
}

int32_t StrToInt(std::string_view s) {
  int32_t v;
  if (!TryStrToInt(s, v)) throw EConvertError("'" + std::string(s) + "' is not a valid integer value");
  return v;
}

bool TryStrToInt(std::string_view s, int32_t& value) {
  int64_t v;
  // Parsing as 64-bit first means an out-of-range value is rejected rather than wrapped:
  // "$FFFFFFFF" is 4294967295 and fails.
  if (!ParseInt64(s, v) || v < INT32_MIN || v > INT32_MAX) return false;
  value = static_cast<int32_t>(v);
  return true;
}

// Does no trimming: only one optional sign followed by digits is accepted, and an empty string or
// a lone sign fails. value is written only on success, and "-0" gives 0.
bool TryStrToDecimal(std::string_view s, int64_t& value, int64_t Min, int64_t Max) {
  std::size_t i = 0;
  const bool neg = !s.empty() && s[0] == '-';
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) i = 1;
  if (i == s.size()) return false;
  // Gathered as a magnitude up to 2^63, so that INT64_MIN reads too.
  const uint64_t limit = neg ? 9223372036854775808ULL : 9223372036854775807ULL;
  uint64_t v = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    const unsigned d = static_cast<unsigned>(s[i] - '0');
    // Stops before v * 10 + d can pass limit. For a positive number with v = 922337203685477580,
    // the digit 7 passes because (limit - 7) / 10 equals v and yields INT64_MAX, while 8 fails.
    if (v > (limit - d) / 10) return false;
    v = v * 10 + d;
  }
  const int64_t r = neg ? static_cast<int64_t>(0 - v) : static_cast<int64_t>(v);
  if (r < Min || r > Max) return false;
  value = r;
  return true;
}

namespace {
// For a number text out of a double's range: true when its magnitude is below 1 (the
// decimal exponent of its first significant digit is negative), so that it underflowed.
bool MagnitudeBelowOne(std::string_view t) {
  // Called only on text that from_chars has fully consumed, so every character after an exponent
  // mark is a digit.
  std::size_t k = (!t.empty() && t[0] == '-') ? 1 : 0;
  int64_t intDigits = 0, leadZeros = 0;
  bool significant = false;
  auto exponentMark = [&](std::size_t i) { return t[i] == 'e' || t[i] == 'E'; };
  for (; k < t.size() && !exponentMark(k) && t[k] != '.'; ++k)
    if (significant || t[k] != '0') {
      significant = true;
      ++intDigits;
    }
  if (k < t.size() && t[k] == '.')
    for (++k; k < t.size() && !exponentMark(k); ++k) {
      if (significant || t[k] != '0') {
        significant = true;
        continue;
      }
      ++leadZeros;
    }
  int64_t e10 = 0;
  bool eneg = false;
  if (k < t.size()) {  // the exponent
    ++k;
    if (k < t.size() && (t[k] == '+' || t[k] == '-')) eneg = t[k++] == '-';
    // Clamping the exponent at one billion keeps the accumulation from overflowing on very long
    // exponents.
    for (; k < t.size(); ++k) e10 = std::min<int64_t>(e10 * 10 + (t[k] - '0'), 1000000000);
  }
  // For "0.001e-320" there are no integer digits and 2 leading fraction zeros, giving -2 - 320 =
  // -322 ≤ 0, so the value underflowed. For "1e400" the sum is 1 + 400, which is positive, so it
  // overflowed.
  return (intDigits > 0 ? intDigits : -leadZeros) + (eneg ? -e10 : e10) <= 0;
}
}  // namespace

// value is written only on success. Without frBlanksAround any surrounding blank fails, because
// from_chars does not skip whitespace.
bool TryStrToFloat(std::string_view s, double& value, TFloatRules Rules) {
  if (Rules & frBlanksAround) {
    while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ') s.remove_prefix(1);
    while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.remove_suffix(1);
  }
  std::string commaless;
  // Every comma becomes a point, so "1,000.5" turns into "1.000.5" and then fails the
  // full-consumption check.
  if ((Rules & frDecimalComma) && s.find(',') != std::string_view::npos) {
    commaless.assign(s);
    for (char& c : commaless)
      if (c == ',') c = '.';
    // s now views commaless, which stays alive until the function returns.
    s = commaless;
  }
  // from_chars does not accept a leading '+', so one is stripped here; a second sign after it, as
  // in "+-1", is rejected.
  if (!s.empty() && s.front() == '+') {
    s.remove_prefix(1);
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) return false;
  }
  if (s.empty()) return false;
  double v = 0.0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
  // Trailing characters fail. from_chars also accepts "inf" and "nan" text, which only
  // frFiniteOnly rejects.
  if (end != s.data() + s.size()) return false;
  // from_chars leaves v untouched when out of range, so underflow is set to a zero that keeps the
  // text's sign. Overflow is always rejected.
  if (ec == std::errc::result_out_of_range) {
    if (!(Rules & frUnderflowToZero) || !MagnitudeBelowOne(s)) return false;
    v = s.front() == '-' ? -0.0 : 0.0;
  } else if (ec != std::errc()) {
    return false;
  }
  if ((Rules & frFiniteOnly) && !std::isfinite(v)) return false;
  // Checks the magnitude only, so values too small to be a normal float still pass.
  if ((Rules & frSingleRange) && std::fabs(v) > std::numeric_limits<float>::max()) return false;
  value = v;
  return true;
}

int32_t StrToIntDef(std::string_view s, int32_t def) {
  int32_t v;
  return TryStrToInt(s, v) ? v : def;
}

// index is 1-based and clamped up to 1; count is cut to what remains. Copy("hello", 4, 10) gives
// "lo", Copy("hello", 0, 2) gives "he", and an index past the end gives "".
std::string Copy(std::string_view s, int64_t index, int64_t count) {
  if (index < 1) index = 1;
  if (count <= 0 || index > static_cast<int64_t>(s.size())) return {};
  std::size_t start = static_cast<std::size_t>(index - 1);
  std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(count), s.size() - start);
  return std::string(s.substr(start, n));
}

// Returns the 1-based position of the first match, or 0 when there is no match or sub is empty.
int32_t Pos(std::string_view sub, std::string_view s) {
  if (sub.empty()) return 0;
  std::size_t p = s.find(sub);
  return p == std::string_view::npos ? 0 : static_cast<int32_t>(p + 1);
}

std::string StringOfChar(char c, int64_t count) {
  return count > 0 ? std::string(static_cast<std::size_t>(count), c) : std::string();
}

// ---------------------------------------------------------------- dates and times

namespace {
// Days before each month within a year; row 1 is for leap years, and index 0 is unused so that
// months index directly.
const int kDaysBefore[2][13] = {{0, 0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334},
                                {0, 0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335}};
// Day number of 1899-12-30 when 0001-01-01 is day 1.
constexpr int64_t kDateDelta = 693594;

// Function-local statics avoid any static initialization order issue; the mutex guards
// ClockOverride.
std::mutex& ClockMutex() {
  static std::mutex m;
  return m;
}
std::function<TDateTime()>& ClockOverride() {
  static std::function<TDateTime()> f;
  return f;
}
}  // namespace

// Gregorian rule: 1900 is not a leap year, 2000 is.
bool IsLeapYear(int y) { return (y % 4 == 0) && (y % 100 != 0 || y % 400 == 0); }

int DaysInAMonth(int year, int month) {
  static const int days[13] = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  return month == 2 && IsLeapYear(year) ? 29 : days[month];
}

// Counts proleptic Gregorian days since 0001-01-01, then shifts by kDateDelta so that 1899-12-30
// is 0. For that day, y = 1898 gives 692770 + 474 - 18 + 4 = 693230, plus 334 and 29, which makes
// 693593; adding 1 and subtracting 693594 leaves 0.
bool TryEncodeDate(int year, int month, int day, TDateTime& date) {
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInAMonth(year, month))
    return false;
  int64_t y = year - 1;
  int64_t days = y * 365 + y / 4 - y / 100 + y / 400 + kDaysBefore[IsLeapYear(year)][month] + day - 1;
  date = static_cast<double>(days + 1 - kDateDelta);
  return true;
}

// Yields the fraction of the day elapsed, so noon gives half a day. Leap seconds (sec 60) are
// rejected.
bool TryEncodeTime(int hour, int min, int sec, int msec, TDateTime& time) {
  if (hour < 0 || hour > 23 || min < 0 || min > 59 || sec < 0 || sec > 59 || msec < 0 || msec > 999)
    return false;
  time = (hour * 3600000.0 + min * 60000.0 + sec * 1000.0 + msec) / MSecsPerDay;
  return true;
}

TDateTime EncodeDate(int year, int month, int day) {
  TDateTime d;
  if (!TryEncodeDate(year, month, day, d)) throw EConvertError("Invalid argument to date encode");
  return d;
}

TDateTime EncodeTime(int hour, int min, int sec, int msec) {
  TDateTime t;
  if (!TryEncodeTime(hour, min, sec, msec, t)) throw EConvertError("Invalid argument to time encode");
  return t;
}

void DecodeDate(TDateTime date, int& year, int& month, int& day) {
  // The integer part is the day, for negative values too; the fraction is the time.  Days
  // outside 0001-01-01 .. 9999-12-31 decode as 0/0/0.
  const double whole = std::trunc(date);
  // The negated test also rejects NaN and infinities. The lower bound is the serial of 0001-01-01.
  if (!std::isfinite(date) || whole < 1.0 - kDateDelta || whole > 2958465.0) {
    year = month = day = 0;
    return;
  }
  int64_t t = static_cast<int64_t>(whole) + kDateDelta - 1;  // days since 0001-01-01
  int64_t y = 1;
  // Peels off whole cycles of 400, 100, 4 and 1 years, which last 146097, 36524, 1461 and 365
  // days. A count of 4 is possible only on the last day of the larger cycle, which is a leap day
  // 366; capping it at 3 keeps that day inside the final year.
  int64_t n400 = t / 146097; t %= 146097; y += n400 * 400;
  int64_t n100 = t / 36524;  if (n100 == 4) n100 = 3; t -= n100 * 36524; y += n100 * 100;
  int64_t n4 = t / 1461; t %= 1461; y += n4 * 4;
  int64_t n1 = t / 365; if (n1 == 4) n1 = 3; t -= n1 * 365; y += n1;
  year = static_cast<int>(y);
  int leap = IsLeapYear(year);
  int m = 12;
  while (kDaysBefore[leap][m] > t) --m;
  month = m;
  day = static_cast<int>(t - kDaysBefore[leap][m] + 1);
}

void DecodeTime(TDateTime time, int& hour, int& min, int& sec, int& msec) {
  if (!std::isfinite(time)) {
    hour = min = sec = msec = 0;
    return;
  }
  // Uses the magnitude of the fraction, so for a negative serial the time reads the same as for
  // its positive counterpart.
  double f = std::fabs(time - std::trunc(time));
  int64_t ms = static_cast<int64_t>(std::llround(f * MSecsPerDay));
  // A fraction that rounds up to a full day becomes 23:59:59.999 instead of wrapping to 24:00.
  if (ms >= 86400000) ms = 86399999;
  hour = static_cast<int>(ms / 3600000);
  min = static_cast<int>(ms / 60000 % 60);
  sec = static_cast<int>(ms / 1000 % 60);
  msec = static_cast<int>(ms % 1000);
}

int DayOfWeek(TDateTime date) {
  // Returns 1 for Sunday through 7 for Saturday; day 1 (Monday) maps to 2. The double modulo keeps
  // negative day numbers in range. Serial 0 gives d = 693594, whose remainder mod 7 is 6, so the
  // result is 7, a Saturday.
  int64_t d = static_cast<int64_t>(std::trunc(date)) + kDateDelta;  // day 1 = 0001-01-01, a Monday
  return static_cast<int>(((d % 7) + 7) % 7 + 1);
}

int WeekOfTheYear(TDateTime date) {
  // The Thursday of the date's week decides the year; its day of that year the week.
  const int isoDay = (DayOfWeek(date) + 5) % 7 + 1;  // 1 = Monday .. 7 = Sunday
  const TDateTime thursday = std::trunc(date) - (isoDay - 4);
  int y = 0, m = 0, d = 0;
  DecodeDate(thursday, y, m, d);
  TDateTime jan1;
  // Returns 0 when the Thursday falls outside the encodable years, because DecodeDate then
  // reported year 0.
  if (!TryEncodeDate(y, 1, 1, jan1)) return 0;
  // A Thursday 365 days after January 1 of a leap year gives 365 / 7 = 52, so the result is week
  // 53.
  return static_cast<int>((thursday - jan1) / 7) + 1;
}

// Passing an empty function restores the system clock.
void SetClockOverride(std::function<TDateTime()> clock) {
  std::lock_guard<std::mutex> lock(ClockMutex());
  ClockOverride() = std::move(clock);
}

TDateTime Now() {
  {
    std::lock_guard<std::mutex> lock(ClockMutex());
    // The override runs while the lock is held; std::mutex is not recursive, so the override must
    // not call Now or SetClockOverride.
    if (ClockOverride()) return ClockOverride()();
  }
  // Reads local wall-clock time through Qt, encoded to millisecond precision.
  QDateTime now = QDateTime::currentDateTime();
  QDate d = now.date();
  QTime t = now.time();
  return EncodeDate(d.year(), d.month(), d.day()) + EncodeTime(t.hour(), t.minute(), t.second(), t.msec());
}

TDateTime Date() { return std::trunc(Now()); }
TDateTime Time() {
  TDateTime n = Now();
  return n - std::trunc(n);
}

// Uses a monotonic clock with an unspecified epoch, so only differences between two readings are
// meaningful.
uint64_t GetTickCount64() {
  using namespace std::chrono;
  return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// Reads runs of the same letter, ignoring case. Text in quotes is copied literally, and an
// unclosed quote runs to the end. If "am/pm" appears anywhere, hours use a 12-hour clock.
// Separators and month and day names come from FormatSettings.
std::string FormatDateTime(std::string_view fmt, TDateTime dt) {
  int y, mo, d, h, mi, s, ms;
  DecodeDate(dt, y, mo, d);
  DecodeTime(dt, h, mi, s, ms);
  const TFormatSettings& fs = FormatSettings();
  bool ampm = false;
  {
    std::string lf = LowerCase(fmt);
    ampm = lf.find("am/pm") != std::string::npos;
  }
  // Pads only to two digits, so a value of 100 or more prints in full.
  auto two = [](int v) { return (v < 10 ? "0" : "") + std::to_string(v); };
  std::string out;
  std::size_t i = 0;
  bool lastWasHour = false;
  while (i < fmt.size()) {
    char c = LoCase(fmt[i]);
    std::size_t n = 1;
    while (i + n < fmt.size() && LoCase(fmt[i + n]) == c) ++n;
    if (c == '"' || c == '\'') {
      std::size_t e = fmt.find(fmt[i], i + 1);
      if (e == std::string_view::npos) e = fmt.size();
      out.append(fmt.substr(i + 1, e - i - 1));
      i = e + 1;
      continue;
    }
    // An 'a' run that does not begin "am/pm" falls through to the default branch and is copied as
    // is.
    if (c == 'a' && LowerCase(fmt.substr(i, 5)) == "am/pm") {
      out += h < 12 ? "AM" : "PM";
      i += 5;
      continue;
    }
    switch (c) {
      // A run of one or two letters gives the last two digits of the year; three or more gives the
      // full year.
      case 'y': out += n <= 2 ? two(y % 100) : std::to_string(y); break;
      case 'm':
        // Right after an hour token, a run of one or two 'm' letters means minutes, so "hh:mm"
        // prints minutes while "mm/dd" prints the month.
        if (lastWasHour && n <= 2) { out += n == 2 ? two(mi) : std::to_string(mi); }
        else if (n >= 4) out += fs.LongMonthNames[mo - 1];
        else if (n == 3) out += fs.ShortMonthNames[mo - 1];
        else out += n == 2 ? two(mo) : std::to_string(mo);
        break;
      case 'd':
        if (n >= 4) out += fs.LongDayNames[DayOfWeek(dt) - 1];
        else if (n == 3) out += fs.ShortDayNames[DayOfWeek(dt) - 1];
        else out += n == 2 ? two(d) : std::to_string(d);
        break;
      case 'h': {
        int hh = ampm ? (h % 12 == 0 ? 12 : h % 12) : h;
        out += n >= 2 ? two(hh) : std::to_string(hh);
        break;
      }
      case 'n': out += n >= 2 ? two(mi) : std::to_string(mi); break;
      case 's': out += n >= 2 ? two(s) : std::to_string(s); break;
      case 'z': {
        std::string z = std::to_string(ms);
        // Only a run of three or more is padded: 5 ms prints "005", while "z" prints "5".
        if (n >= 3) z = std::string(3 - z.size(), '0') + z;
        out += z;
        break;
      }
      case '/': out += std::string(n, fs.DateSeparator); break;
      case ':': out += std::string(n, fs.TimeSeparator); break;
      default: out.append(fmt.substr(i, n)); break;
    }
    // The hour flag persists across ':' and ' ' runs and is cleared by any other token.
    if (c == 'h') lastWasHour = true;
    else if (c != ':' && c != ' ') lastWasHour = false;
    i += n;
  }
  return out;
}

// ---------------------------------------------------------------- random numbers

namespace {
// The amount the shared state advances for each draw.
constexpr uint64_t kRandStep = 0x9E3779B97F4A7C15ULL;
// The states a thread takes from the generator at once.
constexpr uint64_t kRandBlock = 64;

// The one generator of the process: draw k after the seed s is the mix of s + k steps.
// gRandState is the state after every draw handed out.  A thread takes the states of its
// draws in blocks of consecutive ones, so that a draw costs no atomic operation; a new seed
// starts a new epoch, and every thread then drops what is left of its block.  One thread
// drawing alone thus draws the sequence of the seed.
std::atomic<uint64_t> gRandState{0};
std::atomic<uint64_t> gRandEpoch{0};

// Left starts at 0, so a thread's first draw always reserves a fresh block.
struct TRandBlock {
  uint64_t Epoch = ~uint64_t{0};
  uint64_t Next = 0;  // the state of the thread's last draw
  uint64_t Left = 0;  // draws left in the block
};
// Requests the faster initial-exec thread-local access model.
__attribute__((tls_model("initial-exec"))) thread_local TRandBlock tRandBlock;

// The thread's block, when it holds draws of the current seed.
const TRandBlock* CurrentBlock() {
  // A block is stale once it is drained or once the epoch has moved on after a new seed.
  const TRandBlock& b = tRandBlock;
  return b.Left != 0 && b.Epoch == gRandEpoch.load(std::memory_order_relaxed) ? &b : nullptr;
}

uint64_t NextRandom64() {
  TRandBlock& b = tRandBlock;
  if (CurrentBlock() == nullptr) {
    // The epoch first: a seed set after it makes the block stale at the next draw.
    b.Epoch = gRandEpoch.load(std::memory_order_acquire);
    // fetch_add returns the state before the reservation, so this thread's draws use that state
    // plus 1 through 64 steps, and the shared state wraps modulo 2^64.
    b.Next = gRandState.fetch_add(kRandBlock * kRandStep, std::memory_order_relaxed);
    b.Left = kRandBlock;
  }
  --b.Left;
  // Next holds the state of the latest draw, which is what RandSeed reports. The shifts and
  // multiplies then scramble that state into the output.
  uint64_t z = (b.Next += kRandStep);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}
}  // namespace

// Keeps the top 53 bits and scales them by 2^-53, so the result lies in [0, 1) and never equals 1.
double Random() { return static_cast<double>(NextRandom64() >> 11) * 0x1.0p-53; }

int32_t Random(int32_t n) {
  // A non-positive n returns 0 without consuming a draw.
  if (n <= 0) return 0;
  // Lemire's multiply-shift with rejection: unbiased for every n.
  uint64_t range = static_cast<uint64_t>(n);
  uint64_t x = NextRandom64() >> 32;
  uint64_t m = x * range;
  uint32_t low = static_cast<uint32_t>(m);
  if (low < range) {
    // Equals 2^32 mod n. For n = 3 the threshold is 1, so only a low half of 0 forces a redraw.
    uint32_t threshold = static_cast<uint32_t>((0x100000000ULL - range) % range);
    while (low < threshold) {
      x = NextRandom64() >> 32;
      m = x * range;
      low = static_cast<uint32_t>(m);
    }
  }
  // The high 32 bits of x * n lie in [0, n).
  return static_cast<int32_t>(m >> 32);
}

int64_t RandSeed() {
  // For a thread drawing alone, this is the state of its last draw, so passing it to SetRandSeed
  // makes the sequence continue from that point.
  const TRandBlock* b = CurrentBlock();
  return static_cast<int64_t>(b != nullptr ? b->Next : gRandState.load(std::memory_order_relaxed));
}

void SetRandSeed(int64_t seed) {
  gRandState.store(static_cast<uint64_t>(seed), std::memory_order_relaxed);
  // The release increment pairs with the acquire load in NextRandom64, so a thread that sees the
  // new epoch also reserves from the new state.
  gRandEpoch.fetch_add(1, std::memory_order_release);
}

void Randomize() {
  uint64_t t = static_cast<uint64_t>(std::chrono::high_resolution_clock::now().time_since_epoch().count());
  // Mixes the clock tick count with the process id shifted into the upper half.
  SetRandSeed(static_cast<int64_t>(t ^ (static_cast<uint64_t>(getpid()) << 32)));
}

void SystemRandomBytes(void* buffer, std::size_t count) {
  auto* p = static_cast<unsigned char*>(buffer);
  while (count > 0) {
    // getrandom can return fewer bytes than requested, so the loop continues until count reaches
    // 0; an interrupted call is retried.
    ssize_t got = getrandom(p, count, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      throw Exception("The operating system's random source is not available");
    }
    p += got;
    count -= static_cast<std::size_t>(got);
  }
}

uint32_t SystemRandom(uint32_t n) {
  if (n == 0) return 0;
  // Keeps only values below the largest multiple of n so that the modulo is unbiased. For n = 3,
  // UINT32_MAX % 3 is 0, so only UINT32_MAX itself is redrawn.
  uint32_t limit = UINT32_MAX - UINT32_MAX % n;
  uint32_t v;
  do {
    SystemRandomBytes(&v, sizeof v);
  } while (v >= limit);
  return v % n;
}

}  // namespace qyr
