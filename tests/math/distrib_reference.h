// Exact values of the t and F distributions at large degrees of freedom, by methods of
// their own (finite series for even degrees of freedom, in extended precision), for the
// tests of the distributions and of the tests that use them.
#pragma once

#include <cmath>
#include <cstdint>

namespace qyrtest {

using LD = long double;

// P(T > t), t > 0, of Student's t with an even number v of degrees of freedom, from the
// finite series P(|T| <= t) = sin(h) sum_{k < v/2} c_k cos^(2k)(h), tan(h) = t / sqrt(v),
// c_k = (1 3 ... (2k - 1)) / (2 4 ... 2k).  As sum_k c_k z^k = (1 - z)^(-1/2), the tail
// 1 - P(|T| <= t) is sin(h) times the rest of that series from k = v/2 on: a sum of
// positive terms that keeps its digits however small the tail.  Near t = 0 the rest
// converges slowly, and the tail is not small there: the finite series serves.
inline LD StudentUpper(LD t, int64_t v) {
  const LD z = v / (v + t * t), sn = t / std::sqrt(v + t * t);
  LD ck = 1.0L, sum = 0.0L;
  if (t * t < 4.0L) {
    LD zk = 1.0L;
    for (int64_t k = 0; k < v / 2; ++k) {
      sum += ck * zk;
      ck *= (2.0L * k + 1) / (2.0L * k + 2);
      zk *= z;
    }
    return 0.5L * (1.0L - sn * sum);
  }
  for (int64_t k = 0; k < v / 2; ++k) ck *= (2.0L * k + 1) / (2.0L * k + 2);
  LD term = ck * std::exp(-0.5L * v * std::log1p(t * t / v));
  for (int64_t k = v / 2; term > 1e-22L * sum; ++k) {
    sum += term;
    term *= z * (2.0L * k + 1) / (2.0L * k + 2);
  }
  return 0.5L * sn * sum;
}

// The t density for an even v: Gamma(a + 1/2) / Gamma(a) = sqrt(pi) / 2 prod_{k < a}
// (1 + 1/2k) with a = v/2.
inline LD StudentDensity(LD t, int64_t v) {
  LD ratio = 0.5L * std::sqrt(3.14159265358979323846264L);
  for (int64_t k = 1; k < v / 2; ++k) ratio *= 1.0L + 0.5L / k;
  return ratio / std::sqrt(3.14159265358979323846264L * v) * std::exp(-0.5L * (v + 1) * std::log1p(t * t / v));
}

// P(F > f) for an even number d1 of degrees of freedom in the numerator (any d2): with
// x = d2 / (d2 + d1 f), x^(d2/2) sum_{j < d1/2} [prod_{i < j} (d2 + 2i) / (2i + 2)]
// (1 - x)^j, the terms taken relative to the first and rescaled as they grow, so that
// large d1 and d2 stay within range.
inline LD FisherUpper(LD f, int64_t d1, int64_t d2) {
  const LD x = d2 / (d2 + d1 * f), y = d1 * f / (d2 + d1 * f);
  LD term = 1.0L, sum = 0.0L, scale = 0.0L;  // the terms are term * e^scale
  for (int64_t j = 0; j < d1 / 2; ++j) {
    sum += term;
    term *= (d2 + 2.0L * j) / (2.0L * j + 2) * y;
    if (term > 1e100L) {
      term *= 1e-100L;
      sum *= 1e-100L;
      scale += 100.0L * std::log(10.0L);
    }
  }
  return std::exp(0.5L * d2 * std::log(x) + scale) * sum;
}

}  // namespace qyrtest
