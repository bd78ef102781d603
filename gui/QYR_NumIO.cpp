#include "gui/QYR_NumIO.h"

#include "math/QYR_math1.h"
#include "platform/SysUtils.h"

namespace qyr {

bool ConvertNumText(const std::string& Instring, TInFormat Format, TDecPSep DecPSep, double& Value) {
  if (Instring.empty()) return false;
  Value = 0;
  int32_t sep;  // the scanner's code: 1 point, 2 comma, 3 either
  switch (DecPSep) {
    case TDecPSep::dsDot:
      sep = 1;
      break;
    case TDecPSep::dsComma:
      sep = 2;
      break;
    case TDecPSep::dsBoth:
      sep = 3;
      break;
    default:
      sep = FormatSettings().DecimalSeparator == ',' ? 2 : 1;
  }
  std::string s = Instring;
  const size_t first = s.find_first_not_of(' ');
  s.erase(0, first == std::string::npos ? s.size() : first);
  if (s.find(' ') != std::string::npos) return false;
  s = LowerCase(s);
  if (s.empty()) return true;
  if (Format == TInFormat::itDynamic) {
    switch (s[0]) {
      case '$':
        Format = TInFormat::itHex;
        break;
      case '%':
        Format = TInFormat::itBin;
        break;
      case '&':
        Format = TInFormat::itOct;
        break;
      default:
        Format = TInFormat::itExp;
    }
  }
  int32_t pos = 1;
  switch (Format) {
    case TInFormat::itExp: {
      // An exponent still being typed ("1e", "1e-") is left out.
      const size_t e = s.find('e');
      if (e != std::string::npos &&
          (e + 1 == s.size() || (e + 2 == s.size() && (s[e + 1] == '+' || s[e + 1] == '-'))))
        s.erase(e);
      Value = ScanFPNum(s, true, sep, pos);
      break;
    }
    case TInFormat::itFloat:
    case TInFormat::itFixPoint:
      Value = ScanFPNum(s, false, sep, pos);
      break;
    case TInFormat::itInt:
      Value = ScanDecimal(s, pos);
      break;
    case TInFormat::itHex:
      if (s[0] == '$') s.erase(0, 1);
      Value = ScanHex(s, pos);
      break;
    case TInFormat::itOct:
      if (s[0] == '&') s.erase(0, 1);
      Value = ScanOctal(s, pos);
      break;
    case TInFormat::itBin:
      if (s[0] == '%') s.erase(0, 1);
      Value = ScanBin(s, pos);
      break;
    default:
      break;
  }
  return pos == static_cast<int32_t>(s.size()) + 1;
}

}  // namespace qyr
