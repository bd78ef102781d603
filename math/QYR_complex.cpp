// Complex numbers in rectangular and polar form.
#include "math/QYR_complex.h"

#include <cmath>

namespace qyr {

// Stays zero until gComplexStartup runs; with zero, the strict comparisons of CpxIsNearEqual and
// CpxIsZero are false for every input, so code run before the unit's start-up finds no value near
// another or near zero.
long double CpxNearZero = 0.0L;

namespace {
// Unit start-up.
struct ComplexStartup {
  ComplexStartup() { CpxNearZero = 1e-15L; }
} gComplexStartup;
}  // namespace

TComplex Cpx(long double re, long double im) { return {re, im}; }

long double CpxAbs(const TComplex& a) { return std::sqrt(a.re * a.re + a.im * a.im); }

long double CpxAbsSqr(const TComplex& a) { return a.re * a.re + a.im * a.im; }

TComplex CpxAdd(const TComplex& a, const TComplex& b) { return {a.re + b.re, a.im + b.im}; }

TComplex CpxSub(const TComplex& a, const TComplex& b) { return {a.re - b.re, a.im - b.im}; }

TComplex CpxNeg(const TComplex& a) { return {-a.re, -a.im}; }

TComplex CpxConj(const TComplex& a) { return {a.re, -a.im}; }

TComplex CpxMult(const TComplex& a, const TComplex& b) {
  return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re};
}

// Multiplies a by the conjugate of b and divides by d = |b|²; e.g. (1+2i)/(3+4i): d = 25, re =
// (3+8)/25 = 0.44, im = (6-4)/25 = 0.08.
TComplex CpxDiv(const TComplex& a, const TComplex& b) {
  const long double d = b.re * b.re + b.im * b.im;
  // The guard: a zero divisor, and any fault of the division (an infinite or undefined
  // result from finite operands), are reported as division by zero.
  if (d == 0.0L || !std::isfinite(d)) throw EQYRComplexError("CpxDiv: division by zero");
  TComplex r{(a.re * b.re + a.im * b.im) / d, (a.im * b.re - a.re * b.im) / d};
  // Only finite numerators are checked afterwards: an infinite or NaN part in a passes through
  // without the error, while a finite a whose quotient is not finite, as when a tiny d makes it
  // overflow, is reported.
  const bool finiteIn = std::isfinite(a.re) && std::isfinite(a.im);
  if (finiteIn && !(std::isfinite(r.re) && std::isfinite(r.im)))
    throw EQYRComplexError("CpxDiv: division by zero");
  return r;
}

bool CpxIsEqual(const TComplex& a, const TComplex& b) { return a.re == b.re && a.im == b.im; }

bool CpxIsNearEqual(const TComplex& a, const TComplex& b) {
  return std::fabs(a.re - b.re) < CpxNearZero && std::fabs(a.im - b.im) < CpxNearZero;
}

bool CpxIsZero(const TComplex& a) {
  return std::fabs(a.re) < CpxNearZero && std::fabs(a.im) < CpxNearZero;
}

// phi comes from atan2, so it lies in [-pi, pi] whatever quadrant a is in.
TComplexPolar ConvertRectToPolar(const TComplex& a) { return {CpxAbs(a), std::atan2(a.im, a.re)}; }

TComplex ConvertPolarToRect(const TComplexPolar& p) { return {p.r * std::cos(p.phi), p.r * std::sin(p.phi)}; }

}  // namespace qyr
