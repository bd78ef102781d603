#include "base/QYR_univconst.h"

#include <cmath>

namespace qyr {

namespace {
std::array<double, 1001> MakeLnFactorial() {
  std::array<double, 1001> t{};
  // ln(n!) = lgamma(n + 1), evaluated in extended precision and rounded once.
  for (int n = 2; n <= 1000; ++n)
    t[static_cast<std::size_t>(n)] = static_cast<double>(std::lgamma(static_cast<long double>(n) + 1.0L));
  return t;
}
}  // namespace

const std::array<double, 1001> uc_LnFactorial = MakeLnFactorial();

}  // namespace qyr
