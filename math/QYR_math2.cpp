// Unit-level routines of the numerical-analysis unit: start-up and small helpers.
#include "math/QYR_math2.h"

namespace qyr {

namespace {
// The unit's start-up clears the shared abort flag.
struct TMath2StartUp {
  TMath2StartUp() { AbortMathProc = false; }
};
const TMath2StartUp Math2StartUp;
}  // namespace

double CalcFishQ(double Mean1, double Mean2, double StdDev1, double StdDev2) {
  double den = StdDev1 * StdDev1 + StdDev2 * StdDev2;
  if (den < 1e-6) den = 1e-6;
  double d = Mean1 - Mean2;
  return d * d / den;
}

int32_t CheckParanthInExp(const std::string& Expression) {
  int32_t cnt = 0;
  for (std::size_t i = 0; i < Expression.size(); ++i) {
    if (Expression[i] == '(') {
      ++cnt;
    } else if (Expression[i] == ')') {
      --cnt;
      if (cnt < 0) return -static_cast<int32_t>(i + 1);
    }
  }
  return cnt;
}

}  // namespace qyr
