// Numeric constants of the library (80-bit extended precision unless stated).
#pragma once

#include <array>

#include "platform/Export.h"

QYR_PUBLIC_BEGIN
namespace qyr {

// Each constant is written with more digits than any long double holds, so the compiler rounds
// every one of them once. For example, uc_lg2 + uc_lg5 gives 1 to all written digits, since log10
// 2 + log10 5 = log10 10.
inline constexpr long double uc_e = 2.71828182845904523536028747135266250L;
inline constexpr long double uc_etom1 = 0.36787944117144232159552377016146087L;
inline constexpr long double uc_lg2 = 0.30102999566398119521373889472449303L;
inline constexpr long double uc_lg5 = 0.69897000433601880478626110527550697L;
inline constexpr long double uc_lge = 0.43429448190325182765112891891660508L;
inline constexpr long double uc_lgPi = 0.49714987269413385435126828829089887L;
inline constexpr long double uc_ln10 = 2.30258509299404568401799145468436421L;
inline constexpr long double uc_ln2 = 0.69314718055994530941723212145817657L;
inline constexpr long double uc_lnPi = 1.14472988584940017414342735135305871L;
inline constexpr long double uc_PiH = 1.57079632679489661923132169163975144L;
inline constexpr long double uc_PiSqr = 9.86960440108935861883449099987615114L;
inline constexpr long double uc_Pitom1 = 0.31830988618379067153776752674502872L;
inline constexpr long double uc_sqrt2 = 1.41421356237309504880168872420969808L;
inline constexpr long double uc_sqrt2pi = 2.50662827463100050241576528481104525L;
inline constexpr long double uc_sqrt2pitom1 = 0.39894228040143267793994605993438187L;
inline constexpr long double uc_GoldenR = 1.61803398874989484820458683436563812L;

// These are rounded range bounds of each floating-point format; uc_MinDouble is the smallest
// positive subnormal double.
inline constexpr long double uc_MinReal = 2.9e-39L;
inline constexpr long double uc_MaxReal = 1.7e38L;
inline constexpr long double uc_MinSingle = 1.5e-45L;
inline constexpr long double uc_MaxSingle = 3.4e38L;
inline constexpr long double uc_MinDouble = 5.0e-324L;
// The library's largest number: the floating-point scanner clamps to it.
inline constexpr long double uc_MaxDouble = 1.7e308L;
inline constexpr long double uc_MinExtended = 3.6e-4951L;
inline constexpr long double uc_MaxExtended = 1.1e4932L;
// The logarithm bounds are natural logarithms of the listed bounds: ln(5.0e-324) = ln 5 - 324 ln
// 10 ≈ 1.609 - 746.037 = -744.428, and ln(1.7e308) = ln 1.7 + 308 ln 10 ≈ 709.727.
inline constexpr long double uc_lnMinDouble = -744.4281322176367L;
inline constexpr long double uc_lnMaxDouble = 709.7268368932282L;
inline constexpr long double uc_lnMaxExtended = 11356.444988826437L;
inline constexpr long double uc_lnMinExtended = -11398.817861568059L;
inline constexpr long double uc_lnMinReal = -88.73610788977535L;
inline constexpr long double uc_lnMaxReal = 88.02886178483591L;
inline constexpr long double uc_lnMinSingle = -103.21086407662389L;
inline constexpr long double uc_lnMaxSingle = 88.72200896539586L;

// uc_LnFactorial[n] = ln(n!) for n = 0..1000.
extern const std::array<double, 1001> uc_LnFactorial;

}  // namespace qyr
QYR_PUBLIC_END
