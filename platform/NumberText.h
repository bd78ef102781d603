// Reading a whole text as a floating-point number, by rules each reader names (the integer
// forms are StrToInt and TryStrToInt in SysUtils.h).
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
// The whole text as one double: an optional "+" or "-" (not both), decimal digits with at
// most one point, an optional exponent "e" or "E" with optional sign, or "inf",
// "infinity", "nan" in any case with an optional "-"; whatever the locale.  False, with
// value untouched, for anything else and for magnitudes out of range.
bool TryStrToFloat(std::string_view s, double& value, TFloatRules Rules = frPlain);

}  // namespace qyr
QYR_PUBLIC_END
