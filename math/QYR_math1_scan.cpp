// Validators and radix scanners of numeric texts, as the numeric entry fields use them.

#include "math/QYR_math1.h"

namespace qyr {

namespace {

// dsSystem resolved as the numeric fields convert their texts: the comma when the system
// separator is the comma, else the point, so that every text that validates also converts.
TDecPSep ResolveForValidators(TDecPSep sep) {
  if (sep != TDecPSep::dsSystem) return sep;
  return FormatSettings().DecimalSeparator == ',' ? TDecPSep::dsComma : TDecPSep::dsDot;
}

bool IsAcceptedSeparator(char c, TDecPSep sep) {
  switch (sep) {
    case TDecPSep::dsDot:
      return c == '.';
    case TDecPSep::dsComma:
      return c == ',';
    case TDecPSep::dsBoth:
      return c == '.' || c == ',';
    default:
      return false;
  }
}

inline bool IsDecDigit(char c) { return c >= '0' && c <= '9'; }

template <int Base>
int32_t ScanRadix(const std::string& s, int32_t& Pos) {
  const int32_t len = static_cast<int32_t>(s.size());
  if (Pos < 1) Pos = 1;
  while (Pos < len && s[static_cast<std::size_t>(Pos - 1)] == ' ') ++Pos;
  uint32_t v = 0;
  while (Pos <= len) {
    const char c = s[static_cast<std::size_t>(Pos - 1)];
    if (c < '0' || c >= '0' + Base) break;
    v = v * Base + static_cast<uint32_t>(c - '0');  // 32-bit, wraps on overflow
    ++Pos;
  }
  return static_cast<int32_t>(v);
}

template <class Pred>
bool AllOf(const std::string& s, Pred p) {
  if (s.empty()) return false;
  for (char c : s)
    if (!p(c)) return false;
  return true;
}

}  // namespace

int32_t ScanBin(const std::string& Instring, int32_t& Pos) { return ScanRadix<2>(Instring, Pos); }

int32_t ScanOctal(const std::string& Instring, int32_t& Pos) { return ScanRadix<8>(Instring, Pos); }

bool IsValidBin(const std::string& s) {
  return AllOf(s, [](char c) { return c == '0' || c == '1'; });
}

bool IsValidOct(const std::string& s) {
  return AllOf(s, [](char c) { return c >= '0' && c <= '7'; });
}

bool IsValidHex(const std::string& s) {
  return AllOf(s, [](char c) { return IsDecDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); });
}

bool IsValidDecInt(const std::string& s) {
  if (s.empty()) return false;
  if (s.size() == 1) return IsDecDigit(s[0]);
  if (!(s[0] == '+' || s[0] == '-' || IsDecDigit(s[0]))) return false;
  for (std::size_t i = 1; i < s.size(); ++i)
    if (!IsDecDigit(s[i])) return false;
  return true;
}

bool IsValidDouble(const std::string& s, bool AllowExp, TDecPSep DecPSep) {
  if (s.empty()) return false;
  const TDecPSep sep = ResolveForValidators(DecPSep);
  enum Cls { cSep, cBlank, cSign, cDigit, cE, cOther };
  constexpr int A = 100, R = -1;  // accept, reject
  // Rows: states 1..8; columns: separator, blank, sign, digit, E, other or end.
  // The E column of states 3 to 5 is decided by AllowExp below (6 or accept).
  static constexpr int kNext[9][6] = {
      {R, R, R, R, R, R},  // (unused)
      {4, 1, 2, 3, R, R},  // 1 start
      {4, R, R, 3, R, R},  // 2 after sign
      {4, A, A, 3, 6, A},  // 3 integer digits
      {R, A, A, 5, 6, A},  // 4 after separator
      {R, A, A, 5, 6, A},  // 5 fraction digits
      {R, R, 7, 8, R, A},  // 6 after E
      {R, R, R, 8, R, A},  // 7 after exponent sign
      {A, A, A, 8, A, A},  // 8 exponent digits
  };
  int state = 1;
  int32_t expValue = 0;
  for (std::size_t i = 0;; ++i) {
    Cls cls = cOther;
    char c = 0;
    if (i < s.size()) {
      c = UpCase(s[i]);
      if (IsAcceptedSeparator(c, sep)) cls = cSep;
      else if (c == ' ') cls = cBlank;
      else if (c == '+' || c == '-') cls = cSign;
      else if (IsDecDigit(c)) cls = cDigit;
      else if (c == 'E') cls = cE;
    }
    int next = kNext[state][cls];
    if (cls == cE && state >= 3 && state <= 5 && !AllowExp) next = A;
    if (next == A) return true;
    if (next == R) return false;
    // Exponent digits: the first starts the collection anew, later ones are appended.
    if (cls == cDigit && (state == 6 || state == 7)) expValue = c - '0';
    else if (cls == cDigit && state == 8) expValue = expValue * 10 + (c - '0');
    if (expValue > 4200) return false;
    state = next;
  }
}

bool IsValidFPNum(const std::string& s, TDecPSep DecPSep) {
  if (s.empty()) return false;
  const TDecPSep sep = ResolveForValidators(DecPSep);
  constexpr int R = -1;
  // Rows: states 0..4; columns: separator, sign, digit, other.
  static constexpr int kNext[5][4] = {
      {2, 1, 3, R},  // 0 start
      {2, R, 3, R},  // 1 after sign
      {R, R, 4, R},  // 2 after separator
      {2, R, 3, R},  // 3 integer digits
      {R, R, 4, R},  // 4 fraction digits
  };
  int state = 0;
  for (char c : s) {
    int cls = 3;
    if (IsAcceptedSeparator(c, sep)) cls = 0;
    else if (c == '+' || c == '-') cls = 1;
    else if (IsDecDigit(c)) cls = 2;
    state = kNext[state][cls];
    if (state == R) return false;
  }
  return true;
}

}  // namespace qyr
