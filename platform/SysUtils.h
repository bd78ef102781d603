// Run-time services of the platform layer: the exception family, format settings,
// character-set helpers, dates and times, and the process-wide random generator.
#pragma once

#include <array>
#include <cstdint>
#include <exception>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>

#include "platform/Export.h"
#include "platform/Types.h"

QYR_PUBLIC_BEGIN
namespace qyr {

// ---------------------------------------------------------------- exceptions

class Exception : public std::exception {
 public:
  explicit Exception(std::string message) : FMessage(std::move(message)) {}
  const std::string& Message() const noexcept { return FMessage; }
  void SetMessage(std::string m) { FMessage = std::move(m); }
  const char* what() const noexcept override { return FMessage.c_str(); }

 private:
  std::string FMessage;
};

#define QYR_DECLARE_EXCEPTION(Name, Base)        \
  class Name : public Base {                     \
   public:                                       \
    using Base::Base;                            \
  }

QYR_DECLARE_EXCEPTION(EConvertError, Exception);
QYR_DECLARE_EXCEPTION(EInOutError, Exception);
QYR_DECLARE_EXCEPTION(EListError, Exception);
QYR_DECLARE_EXCEPTION(EOutOfMemory, Exception);
QYR_DECLARE_EXCEPTION(EStreamError, Exception);
QYR_DECLARE_EXCEPTION(EReadError, EStreamError);
QYR_DECLARE_EXCEPTION(EWriteError, EStreamError);
QYR_DECLARE_EXCEPTION(EMathError, Exception);
QYR_DECLARE_EXCEPTION(EZeroDivide, EMathError);
QYR_DECLARE_EXCEPTION(EInvalidOp, EMathError);
QYR_DECLARE_EXCEPTION(EOverflow, EMathError);
QYR_DECLARE_EXCEPTION(EInvalidArgument, EMathError);
QYR_DECLARE_EXCEPTION(EVariantError, Exception);

// ---------------------------------------------------------------- format settings

struct TFormatSettings {
  char DecimalSeparator = '.';
  char ThousandSeparator = ',';
  char DateSeparator = '/';
  char TimeSeparator = ':';
  std::string ShortDateFormat = "yyyy-mm-dd";
  std::string LongDateFormat = "dddd, mmmm d, yyyy";
  std::string ShortTimeFormat = "hh:nn";
  std::string LongTimeFormat = "hh:nn:ss";
  std::string TimeAMString = "AM";
  std::string TimePMString = "PM";
  std::array<std::string, 12> ShortMonthNames{};
  std::array<std::string, 12> LongMonthNames{};
  std::array<std::string, 7> ShortDayNames{};  // Sunday first, as DayOfWeek counts
  std::array<std::string, 7> LongDayNames{};
};

// The process-wide settings, initialised from the user's locale at first use;
// programs and tests may change them.
TFormatSettings& FormatSettings();
// Neutral settings ("." decimal separator, English names) independent of the locale.
TFormatSettings InvariantFormatSettings();

// ---------------------------------------------------------------- text helpers

// Valid UTF-8 is returned as it is; otherwise the bytes are taken as Windows-1252.
std::string DecodeLegacyText(std::string_view bytes);
bool IsValidUtf8(std::string_view bytes);
// Appends the UTF-8 form of the character code cp.
void AppendUtf8(std::string& out, char32_t cp);
// The UTF-8 form of one Windows-1252 byte.
std::string Cp1252ToUtf8(uint8_t byte);
// Converts UTF-8 to Windows-1252 bytes; characters without a code become '?'.
std::string Utf8ToCp1252(std::string_view utf8);
// Cuts s to at most maxBytes bytes without splitting a UTF-8 character.
std::string Utf8Truncate(std::string_view s, std::size_t maxBytes);
// Number of characters (code points) of a UTF-8 text.
std::size_t Utf8Length(std::string_view s);

// ASCII-only character tests and case folding, the same in every C locale (the C
// library's own ones follow the session's locale: under a Turkish one 'i' has no
// upper-case letter of one byte).
inline char UpCase(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
inline char LoCase(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
inline bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
inline bool IsAsciiLetterOrDigit(char c) { return IsAsciiLetter(c) || (c >= '0' && c <= '9'); }

// ASCII-only case folding and common string routines of the run-time library.
std::string UpperCase(std::string_view s);
std::string LowerCase(std::string_view s);
// Locale-aware (Unicode) case folding.
std::string AnsiUpperCase(std::string_view s);
std::string AnsiLowerCase(std::string_view s);
int CompareText(std::string_view a, std::string_view b);  // ASCII case-insensitive
bool SameText(std::string_view a, std::string_view b);
std::string Trim(std::string_view s);       // removes characters <= ' ' at both ends
std::string TrimLeft(std::string_view s);
std::string TrimRight(std::string_view s);
std::string IntToStr(int64_t v);
std::string IntToHex(uint64_t v, int digits);
// Decimal integer text with optional sign, or "$"/"0x" hexadecimal; raises EConvertError.
int64_t StrToInt64(std::string_view s);
int32_t StrToInt(std::string_view s);
bool TryStrToInt(std::string_view s, int32_t& value);
int32_t StrToIntDef(std::string_view s, int32_t def);
// Pascal Copy(s, index, count): 1-based, clamped, never throws.
std::string Copy(std::string_view s, int64_t index, int64_t count);
// Pascal Pos(sub, s): 1-based position of the first occurrence, 0 when absent.
int32_t Pos(std::string_view sub, std::string_view s);
std::string StringOfChar(char c, int64_t count);

// ---------------------------------------------------------------- formatting numbers

// One argument of Format: a 32-bit or 64-bit integer or a floating-point number.
struct TFormatArg {
  enum class Kind { akInt32, akInt64, akFloat };
  Kind K;
  int64_t I = 0;
  double F = 0;
  TFormatArg(int32_t v) : K(Kind::akInt32), I(v) {}
  TFormatArg(int64_t v) : K(Kind::akInt64), I(v) {}
  TFormatArg(double v) : K(Kind::akFloat), F(v) {}
};

// Formats by the run-time library's rules (not printf's).  Specifiers
// "%" ["-"] [width] ["." precision] type, where width and precision may be "*" (taken
// from the next integer argument), and "%%".  Types:
//   d  decimal integer, zero-padded to at least precision digits;
//   x  upper-case hexadecimal (a negative value in the two's complement of its own size),
//      zero-padded to at least precision digits;
//   f  fixed, precision decimals (default 2);
//   e  scientific with precision significant digits in all (default 15), "E", the
//      exponent's sign and at least three exponent digits;
//   g  shortest of fixed and scientific with precision significant digits (default 15),
//      trailing zeros dropped: fixed while the integer digits do not exceed the precision
//      and |v| >= 0.00001, else scientific ("E", "-" only for negative exponents, at least
//      three digits).
// Decimals are rounded half away from zero from the value's 17 significant digits; the
// decimal separator is FormatSettings().DecimalSeparator; a result that rounds to zero has
// no minus sign; NaN and infinities give "NAN", "INF" and "-INF".  The field is padded
// with blanks on the left to width ("-": on the right).  A wrong or missing argument or an
// unknown type raises EConvertError.
std::string Format(std::string_view Fmt, std::initializer_list<TFormatArg> Args);

// a * b / c with a 64-bit intermediate, rounded half away from zero; -1 when c is 0 or the
// result does not fit 32 bits.
int32_t MulDiv(int32_t a, int32_t b, int32_t c);

// ---------------------------------------------------------------- dates and times

constexpr double MSecsPerDay = 86400000.0;
constexpr double SecsPerDay = 86400.0;

bool IsLeapYear(int year);
int DaysInAMonth(int year, int month);
bool TryEncodeDate(int year, int month, int day, TDateTime& date);
bool TryEncodeTime(int hour, int min, int sec, int msec, TDateTime& time);
// Raise EConvertError for invalid arguments.
TDateTime EncodeDate(int year, int month, int day);
TDateTime EncodeTime(int hour, int min, int sec, int msec);
void DecodeDate(TDateTime date, int& year, int& month, int& day);
void DecodeTime(TDateTime time, int& hour, int& min, int& sec, int& msec);
// 1 = Sunday ... 7 = Saturday.
int DayOfWeek(TDateTime date);
// The ISO 8601 week of a date, 1..53: weeks begin on Monday and week 1 holds the year's
// first Thursday (so 29 December may be in week 1 and 3 January in week 52 or 53).
int WeekOfTheYear(TDateTime date);
// Current local date and time.  SetClockOverride lets tests fix "now"; pass nullptr to
// return to the system clock.
TDateTime Now();
TDateTime Date();
TDateTime Time();
void SetClockOverride(std::function<TDateTime()> clock);
// Milliseconds since an arbitrary start, monotonic.
uint64_t GetTickCount64();
// Formats with the usual tokens (yyyy yy mmmm mmm mm m dddd ddd dd d hh h nn n ss s zzz am/pm).
std::string FormatDateTime(std::string_view format, TDateTime dt);

// ---------------------------------------------------------------- random numbers

// One process-wide generator with a fixed algorithm of our own (SplitMix64), so that
// the same seed gives the same sequence on every machine.  Any thread may draw and seed;
// threads take their numbers from the one sequence in blocks, so a seed gives its
// sequence to a thread that draws alone (no other thread drawing after the seed was set).
double Random();               // [0, 1)
int32_t Random(int32_t n);     // [0, n); 0 when n <= 0
int64_t RandSeed();
void SetRandSeed(int64_t seed);
void Randomize();              // seeds from the clock and the process id
// Bytes from the operating system's random source, for secrets.
void SystemRandomBytes(void* buffer, std::size_t count);
uint32_t SystemRandom(uint32_t n);  // uniform in [0, n), n > 0

}  // namespace qyr
QYR_PUBLIC_END
