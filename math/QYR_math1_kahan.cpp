// Compensated (Kahan) summation.
#include "math/QYR_math1.h"

namespace qyr {

TKahanSum::TKahanSum(TComponent* AOwner) : TComponent(AOwner) { Reset(); }

TKahanSum::~TKahanSum() = default;

void TKahanSum::Reset() {
  Sum = 0.0;
  FCompensation = 0.0;
}

void TKahanSum::Add(double value) {
  // Every intermediate is a double (the build contracts no floating-point expressions).
  const double y = value - FCompensation;
  const double t = Sum + y;
  FCompensation = (t - Sum) - y;
  Sum = t;
}

}  // namespace qyr
