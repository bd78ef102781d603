#include "gui/QYR_NumIO.h"

#include <algorithm>
#include <cmath>

#include "base/QYR_stringl.h"
#include "base/QYR_univconst.h"
#include "gui/internal/QYR_round.h"
#include "internal/QYR_scansep.h"
#include "math/QYR_math1.h"
#include "platform/Forms.h"
#include "platform/SysUtils.h"

namespace qyr {

bool ConvertNumText(const std::string& Instring, TInFormat Format, TDecPSep DecPSep, double& Value) {
  if (Instring.empty()) return false;
  Value = 0;
  TScanSeparator sep;
  switch (DecPSep) {
    case TDecPSep::dsDot:
      sep = ssPoint;
      break;
    case TDecPSep::dsComma:
      sep = ssComma;
      break;
    case TDecPSep::dsBoth:
      sep = ssEither;
      break;
    default:
      sep = FormatSettings().DecimalSeparator == ',' ? ssComma : ssPoint;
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

char WrittenDecSeparator(TDecPSep DecPSep) {
  switch (DecPSep) {
    case TDecPSep::dsComma: return ',';
    case TDecPSep::dsSystem: return FormatSettings().DecimalSeparator == ',' ? ',' : '.';
    default: return '.';
  }
}

// ---------------------------------------------------------------- TNumIO

using detail::RoundToInt64;

TNumIO::TNumIO(TComponent* AOwner) : TCustomEdit(AOwner) {
  if (IsDesigning()) {
    FMinimum = -static_cast<double>(uc_MaxDouble);
    FMaximum = static_cast<double>(uc_MaxDouble);
  }
  SetEditText(std::string());
}

TNumIO::~TNumIO() = default;

void TNumIO::SetEditText(const std::string& Value) {
  // Only a text that differs causes a change notification: marking an unchanged text
  // would leave the mark set and let the user's next change through unchecked.
  if (Value == Text()) return;
  FInternalChg = true;
  SetText(Value);
  FInternalChg = false;
}

void TNumIO::SetInputFormat(TInFormat Value) {
  if (Value == FInFormat) return;
  FInFormat = Value;
  FOldText.clear();
  Change();
}

void TNumIO::SetDecPSep(TDecPSep Value) {
  if (Value == FDecPSep) return;
  FDecPSep = Value;
  FOldText.clear();
  Change();
}

void TNumIO::SetRangeLow(double x) {
  if (x >= FMaximum) {
    FMinimum = FMaximum;
    FMaximum = x;
  } else {
    FMinimum = x;
  }
  FOldText.clear();
  Change();
}

void TNumIO::SetRangeHigh(double x) {
  if (x > FMinimum) {
    FMaximum = x;
  } else {
    FMaximum = FMinimum;
    FMinimum = x;
  }
  FOldText.clear();
  Change();
}

void TNumIO::SetFixPDecPl(int32_t n) { FFixPDecPl = std::clamp(n, 1, 8); }

bool TNumIO::ConvertNumString(const std::string& Instring, double& Value) const {
  return ConvertNumText(Instring, FInFormat, FDecPSep, Value);
}

double TNumIO::GetLabValue() const {
  std::string t = Text();
  const size_t comma = t.find(',');
  if (comma != std::string::npos) t[comma] = '.';
  if (!t.empty() && t.back() == '.') t += '0';
  // The comma became a point: the point is the separator here, whatever the choice.
  double v = 0;
  if (!ConvertNumText(t, FInFormat, TDecPSep::dsDot, v)) return 0;
  return v;
}

std::string TNumIO::WithSeparator(std::string Text) const {
  const char sep = WrittenDecSeparator(FDecPSep);
  for (char& ch : Text)
    if (ch == '.') ch = sep;
  return Text;
}

void TNumIO::SetLabValue(double x) {
  int64_t r = 0;
  switch (FInFormat) {
    case TInFormat::itFloat:
      SetEditText(WithSeparator(strff(x, 1, 8)));
      break;
    case TInFormat::itFixPoint:
      SetEditText(WithSeparator(strff(x, 1, FFixPDecPl)));
      break;
    case TInFormat::itInt:
      SetEditText(strff(x, 1, 0));
      break;
    case TInFormat::itHex:
      if (RoundToInt64(x, r)) SetEditText(Hex(static_cast<uint32_t>(r), 8));
      break;
    case TInFormat::itOct:
      if (RoundToInt64(x, r)) SetEditText(Octal(static_cast<int32_t>(static_cast<uint32_t>(r)), 8));
      break;
    case TInFormat::itBin:
      if (RoundToInt64(x, r)) SetEditText(Bin(static_cast<int32_t>(static_cast<uint32_t>(r)), 8));
      break;
    default:
      SetEditText(WithSeparator(strff(x, 12, -2)));
  }
  // What the field shows is what a rejected key brings back.
  FOldText = Text();
}

namespace {
// Where the caret stood before the edit that turned Old into New, with the caret now at
// Caret.  Text inserted just before the caret (typing, pasting) puts it back in front of
// the insertion.  The edit field may report the change before it moves the caret (text
// from an input method): then the insertion is found where the texts begin to differ.
// Any other edit leaves the caret where it is.
int32_t CaretBefore(const std::string& Old, const std::string& New, int32_t Caret) {
  const int64_t k = static_cast<int64_t>(New.size()) - static_cast<int64_t>(Old.size());
  if (k <= 0) return std::clamp(Caret, 0, static_cast<int32_t>(Old.size()));
  const int64_t c = Caret;
  if (c >= k && c <= static_cast<int64_t>(New.size()) &&
      New.compare(0, static_cast<size_t>(c - k), Old, 0, static_cast<size_t>(c - k)) == 0 &&
      New.compare(static_cast<size_t>(c), std::string::npos, Old, static_cast<size_t>(c - k)) == 0)
    return static_cast<int32_t>(c - k);
  size_t p = 0;
  while (p < Old.size() && Old[p] == New[p]) ++p;
  return static_cast<int32_t>(p);
}
}  // namespace

bool TNumIO::TypedOtherSeparator(const std::string& Old, std::string& New) const {
  if (FDecPSep == TDecPSep::dsBoth) return false;
  if (FInFormat != TInFormat::itExp && FInFormat != TInFormat::itFloat && FInFormat != TInFormat::itFixPoint &&
      FInFormat != TInFormat::itDynamic)
    return false;
  // The one character that differs: Old = A + selection + B, New = A + c + B.
  size_t p = 0;
  while (p < Old.size() && p < New.size() && Old[p] == New[p]) ++p;
  size_t q = 0;
  while (q < Old.size() - p && q < New.size() - p && Old[Old.size() - 1 - q] == New[New.size() - 1 - q]) ++q;
  if (p + q + 1 != New.size()) return false;
  const char own = WrittenDecSeparator(FDecPSep);
  if ((New[p] != '.' && New[p] != ',') || New[p] == own) return false;
  New[p] = own;
  return true;
}

void TNumIO::Change() {
  if (IsDesigning()) return;
  if (FInternalChg) {
    FInternalChg = false;
    return;
  }
  std::string t = Text();
  if (t.empty()) {
    // The user may empty the field while editing: the empty text is accepted (Value
    // reads 0) and, as with no accepted text yet, a rejected change empties it again.
    FOldText.clear();
    TCustomEdit::Change();
    return;
  }
  const int32_t caret = SelStart();
  if (TypedOtherSeparator(FOldText, t)) {
    SetEditText(t);
    SetSelStart(caret);
  }
  bool failed = false;
  int32_t failCaret = CaretBefore(FOldText, t, caret);
  std::string newText;
  bool changed = false;
  // The fixed-point rules look for the separator the field writes.
  const std::string point(1, WrittenDecSeparator(FDecPSep));
  if (FInFormat == TInFormat::itFixPoint) {
    const int32_t p1 = Pos(point, t);
    const int32_t p2 = p1 > 0 ? NumberedPos(point, t, p1 + 1, 1, false) : 0;
    const int32_t oldPoint = Pos(point, FOldText);
    if (p1 == 0 && !FOldText.empty()) {
      // The point was deleted: the accepted text comes back, the caret before its point.
      failed = true;
      failCaret = oldPoint > 1 ? oldPoint - 1 : oldPoint;
    } else if (p2 > 0) {
      // A second point: the accepted text comes back, the caret after its point.
      failed = true;
      failCaret = oldPoint;
    } else if (p1 > 0 && static_cast<int32_t>(t.size()) - p1 > FFixPDecPl) {
      // Decimals beyond the kept ones are cut off.
      t.erase(static_cast<size_t>(p1 + FFixPDecPl));
      newText = t;
      changed = true;
    }
  }
  double v = 0;
  if (!failed) {
    if (ConvertNumString(t, v)) {
      if (FInFormat == TInFormat::itFixPoint) {
        newText = WithSeparator(strff(v, 1, FFixPDecPl));
        changed = true;
      }
      // Zero is accepted whatever the range, so that a number can begin with a sign.
      if ((v >= FMinimum && v <= FMaximum) || v == 0) {
        FOldText = changed ? newText : t;
        if (changed) {
          SetEditText(newText);
          SetSelStart(std::min(caret, static_cast<int32_t>(newText.size())));
        }
        TCustomEdit::Change();
        return;
      }
    }
    failed = true;
  }
  SetEditText(FOldText);
  SetSelStart(std::min(failCaret, static_cast<int32_t>(FOldText.size())));
  Repaint();
  if (FBeep) MessageBeep(0);
}

void TNumIO::Assign(const TPersistent* Source) {
  if (auto* src = dynamic_cast<const TNumIO*>(Source)) {
    FInFormat = src->FInFormat;
    FBeep = src->FBeep;
    FMinimum = src->FMinimum;
    FMaximum = src->FMaximum;
    FDecPSep = src->FDecPSep;
    FOldText.clear();
    Change();
    return;
  }
  TCustomEdit::Assign(Source);
}

void TNumIO::AssignTo(TPersistent* Dest) const {
  if (auto* d = dynamic_cast<TNumIO*>(Dest)) {
    d->Assign(this);
    return;
  }
  TCustomEdit::AssignTo(Dest);
}

}  // namespace qyr
