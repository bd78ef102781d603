// Complex numbers in rectangular and polar form, kept in extended precision.
#pragma once

#include "base/QYR_qyrbase.h"
#include "platform/Export.h"

QYR_PUBLIC_BEGIN
namespace qyr {

// The unit's exception class.
class EQYRComplexError : public EQYRError {
 public:
  using EQYRError::EQYRError;
};

struct TComplex {
  long double re = 0.0L;
  long double im = 0.0L;
};

struct TComplexPolar {
  long double r = 0.0L;    // modulus
  long double phi = 0.0L;  // argument in radians
};

inline constexpr TComplex COMPLEX_0{0.0L, 0.0L};
inline constexpr TComplex COMPLEX_1{1.0L, 0.0L};

// Tolerance of CpxIsNearEqual and CpxIsZero; 1e-15 after the unit's start-up.
extern long double CpxNearZero;

TComplex Cpx(long double re, long double im);
long double CpxAbs(const TComplex& a);
long double CpxAbsSqr(const TComplex& a);
TComplex CpxAdd(const TComplex& a, const TComplex& b);
TComplex CpxSub(const TComplex& a, const TComplex& b);
TComplex CpxNeg(const TComplex& a);
TComplex CpxConj(const TComplex& a);
TComplex CpxMult(const TComplex& a, const TComplex& b);
// Raises EQYRComplexError "CpxDiv: division by zero" for a zero divisor or any fault.
TComplex CpxDiv(const TComplex& a, const TComplex& b);
bool CpxIsEqual(const TComplex& a, const TComplex& b);
bool CpxIsNearEqual(const TComplex& a, const TComplex& b);
bool CpxIsZero(const TComplex& a);
TComplexPolar ConvertRectToPolar(const TComplex& a);
TComplex ConvertPolarToRect(const TComplexPolar& p);

}  // namespace qyr
QYR_PUBLIC_END
