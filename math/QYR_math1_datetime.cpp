// The date-time scanner: reads a date and time from a text by a format of field letters
// and literal text, with month and weekday names in one of the library's languages.
#include <algorithm>
#include <string>
#include <string_view>

#include "math/QYR_math1.h"
#include "platform/DateWindow.h"

namespace qyr {

namespace {

inline bool IsFieldLetter(char c) {
  return c == 'y' || c == 'M' || c == 'd' || c == 'H' || c == 'h' || c == 'm' || c == 's' || c == 't';
}

// Byte length of the first n characters (UTF-8 code points) of s.
std::size_t CharsToBytes(std::string_view s, std::size_t n) {
  std::size_t i = 0;
  while (n > 0 && i < s.size()) {
    ++i;
    while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
    --n;
  }
  return i;
}

class DateTimeScanner {
 public:
  DateTimeScanner(const std::string& in, TLanguage lg) : FIn(in), FLang(lg) {}

  int32_t ErrCode = 0;
  int32_t Year = 0, Month = 0, Day = 0, Hour = 0, Minute = 0, Second = 0;
  bool Clock12 = false, BeforeNoon = true;

  std::string_view Rest() const { return std::string_view(FIn).substr(FPos); }

  void Literal(std::string_view lit) {
    if (Rest().substr(0, lit.size()) == lit) FPos += lit.size();
    else ErrCode = -1;
  }

  // Exactly n characters through the platform's integer conversion.
  void Fixed(std::size_t n, int32_t& out) {
    const std::string t(Rest().substr(0, n));
    FPos += t.size();
    int32_t v;
    if (TryStrToInt(t, v)) out = v;
    else ErrCode = -3;
  }

  // A number of any length (blanks, sign, digits); with nothing read the field's letter
  // is taken as a literal.
  void Variable(char letter, int32_t& out) {
    const std::string rest(Rest());
    int32_t ix = 1;
    const int32_t v = rest.empty() ? 0 : ScanDecimal(rest, ix);
    if (ix <= 1) {
      Literal(std::string_view(&letter, 1));
      return;
    }
    out = v;
    FPos += static_cast<std::size_t>(ix - 1);
  }

  // The first name of the table that begins the input (letter case ignored).
  template <class Table>
  int32_t LongName(const Table& table, int32_t count) {
    const std::string_view rest = Rest();
    for (int32_t i = 1; i <= count; ++i) {
      const std::string_view name = table(FLang, i);
      if (name.empty() || rest.size() < name.size()) continue;
      if (AnsiLowerCase(rest.substr(0, name.size())) == AnsiLowerCase(name)) {
        FPos += name.size();
        return i;
      }
    }
    ErrCode = -3;
    return 0;
  }

  // The next three characters against the short month names.
  int32_t ShortMonth() {
    const std::size_t n = CharsToBytes(Rest(), 3);
    const std::string t = AnsiLowerCase(Rest().substr(0, n));
    FPos += n;
    for (int32_t i = 1; i <= 12; ++i)
      if (t == AnsiLowerCase(MonthShort(FLang, i))) return i;
    ErrCode = -3;
    return 0;
  }

  // The next n characters, lower-cased, compared with text.
  bool NextIs(std::size_t n, std::string_view text) {
    const std::size_t b = CharsToBytes(Rest(), n);
    const bool eq = AnsiLowerCase(Rest().substr(0, b)) == text;
    FPos += b;
    return eq;
  }

 private:
  const std::string& FIn;
  TLanguage FLang;
  std::size_t FPos = 0;
};

}  // namespace

double ScanDateTime(const std::string& Instring, const std::string& Format, TLanguage Language, int32_t& ErrCode) {
  DateTimeScanner sc(Instring, Language);
  const std::size_t flen = Format.size();
  std::size_t fp = 0;
  while (fp < flen && sc.ErrCode == 0) {
    const char c = Format[fp];
    if (c == '\'') {
      // Quoted literal up to the closing quote; two quotes inside stand for one.
      std::string lit;
      std::size_t j = fp + 1;
      while (j < flen) {
        if (Format[j] == '\'') {
          if (j + 1 < flen && Format[j + 1] == '\'') {
            lit += '\'';
            j += 2;
            continue;
          }
          ++j;
          break;
        }
        lit += Format[j++];
      }
      fp = j;
      sc.Literal(lit);
    } else if (IsFieldLetter(c)) {
      std::size_t j = fp;
      while (j < flen && Format[j] == c) ++j;
      const std::size_t run = j - fp;
      fp = j;
      bool valid = true;
      switch (c) {
        case 'y':
          if (run == 4) {
            sc.Fixed(4, sc.Year);
          } else if (run == 2) {
            int32_t yy = 0;
            sc.Fixed(2, yy);
            if (sc.ErrCode == 0) {
              int y, m, d;
              DecodeDate(Date(), y, m, d);  // the current year from the platform's clock
              const int32_t window = TwoDigitYearCenturyWindow;
              const int32_t base = y - window;
              sc.Year = base / 100 * 100 + yy;
              if (window != 0 && sc.Year < base) sc.Year += 100;
            }
          } else {
            valid = false;
          }
          break;
        case 'M':
          if (run == 4) sc.Month = sc.LongName(MonthLong, 12);
          else if (run == 3) sc.Month = sc.ShortMonth();
          else if (run == 2) sc.Fixed(2, sc.Month);
          else if (run == 1) sc.Variable('M', sc.Month);
          else valid = false;
          break;
        case 'd':
          if (run == 4) sc.LongName(WeekDayLong, 7);
          else if (run == 3) sc.LongName(WeekDayShort, 7);
          else if (run == 2) sc.Fixed(2, sc.Day);
          else if (run == 1) sc.Variable('d', sc.Day);
          else valid = false;
          break;
        case 'H':
        case 'h':
        case 'm':
        case 's': {
          int32_t& field = (c == 'H' || c == 'h') ? sc.Hour : (c == 'm' ? sc.Minute : sc.Second);
          if (c == 'h' && run <= 2) sc.Clock12 = true;
          if (run == 2) sc.Fixed(2, field);
          else if (run == 1) sc.Variable(c, field);
          else valid = false;
          break;
        }
        case 't':
          if (run == 2) sc.BeforeNoon = sc.NextIs(2, "am");
          else if (run == 1) sc.BeforeNoon = sc.NextIs(1, "a");
          else valid = false;
          break;
        default:
          break;
      }
      if (!valid) sc.ErrCode = -2;
    } else {
      // Unquoted literal up to the next quote or field letter.
      std::size_t j = fp;
      while (j < flen && Format[j] != '\'' && !IsFieldLetter(Format[j])) ++j;
      sc.Literal(std::string_view(Format).substr(fp, j - fp));
      fp = j;
    }
  }
  ErrCode = sc.ErrCode;
  if (ErrCode != 0) return 0.0;
  int32_t hour = sc.Hour;
  if (sc.Clock12) {
    if (sc.BeforeNoon && hour == 12) hour = 0;
    else if (!sc.BeforeNoon && hour != 12) hour += 12;
  }
  const TDateTime time = EncodeTime(hour, sc.Minute, sc.Second, 0);
  if (sc.Year == 0 && sc.Month == 0 && sc.Day == 0) return time;
  const TDateTime date = EncodeDate(sc.Year, sc.Month, sc.Day);
  // Before the epoch the day count is negative and the time of day counts away from it.
  return date < 0 ? date - time : date + time;
}

}  // namespace qyr
