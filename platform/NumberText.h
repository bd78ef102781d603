// Reading a whole text as a number: a floating-point number by rules each reader names,
// and a plain decimal integer for the readers of the library's files (the integer forms of
// the program's own input, with hexadecimal and blanks, are StrToInt and TryStrToInt in
// SysUtils.h).
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/Export.h"

QYR_PUBLIC_BEGIN
namespace qyr {

// The rules of TryStrToFloat beyond its fixed grammar; combine them with "|".
enum TFloatRule : uint32_t {
  frPlain = 0,
  frBlanksAround = 1,     // characters <= ' ' before and after the number are ignored
  frDecimalComma = 2,     // "," is a decimal point as well
  frFiniteOnly = 4,       // "inf", "infinity" and "nan" (any case) are refused
  frSingleRange = 8,      // magnitudes beyond the largest single are refused
  frUnderflowToZero = 16  // magnitudes too small for a double read as zero with their
                          // sign (else refused, as every magnitude too large is)
};
using TFloatRules = uint32_t;
// The whole text as one double, whatever the locale.  The grammar: an optional "+" or "-"
// (not both), then either decimal digits with at most one point (at least one digit) and an
// optional exponent ("e" or "E", an optional sign, digits), or "inf", "infinity", "nan" or
// "nan(" letters, digits and "_" ")" in any case.  False, with value untouched, for
// anything else and for magnitudes out of range.
bool TryStrToFloat(std::string_view s, double& value, TFloatRules Rules = frPlain);

// The whole text as a decimal integer: an optional "+" or "-" (not both), then decimal
// digits; no blanks, no other base.  False, with value untouched, for anything else and
// for values outside Min..Max.
bool TryStrToDecimal(std::string_view s, int64_t& value, int64_t Min = INT64_MIN, int64_t Max = INT64_MAX);

}  // namespace qyr
QYR_PUBLIC_END
