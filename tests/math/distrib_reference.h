// Exact values of the t and F distributions at large degrees of freedom, by methods of
// their own (finite series for even degrees of freedom, in extended precision), for the
// tests of the distributions and of the tests that use them.
#pragma once

#include <cmath>
#include <cstdint>

namespace qyrtest {

using LD = long double;

// P(T > t), t > 0, of Student's t with v degrees of freedom, from the finite series of
// P(|T| <= t) with tan(h) = t / sqrt(v), c = cos(h), s = sin(h).  For an even v:
// P(|T| <= t) = s sum_{k < v/2} a_k c^(2k), a_k = (1 3 ... (2k - 1)) / (2 4 ... 2k); as
// sum_k a_k z^k = (1 - z)^(-1/2), the tail 1 - P(|T| <= t) is s times the rest of that
// series from k = v/2 on.  For an odd v: P(|T| <= t) = (2/pi) (h + s sum_{k < (v-1)/2}
// b_k c^(2k+1)), b_k = (2 4 ... 2k) / (3 5 ... (2k + 1)); as sum_k b_k c^(2k+1) =
// arcsin(c) / s = (pi/2 - h) / s, the tail is (2/pi) s times the rest from k = (v-1)/2.
// Either rest is a sum of positive terms that keeps its digits however small the tail.
// Near t = 0 the rest converges slowly, and the tail is not small there: the finite
// series serves.
inline LD StudentUpper(LD t, int64_t v) {
  const LD pi = 3.14159265358979323846264L;
  const LD z = v / (v + t * t), c = std::sqrt(z), sn = t / std::sqrt(v + t * t);
  const bool even = v % 2 == 0;
  const int64_t n = even ? v / 2 : (v - 1) / 2;  // terms of the finite series
  // ratio of consecutive coefficients, and the power of c that goes with the first
  auto next = [even](int64_t k) { return even ? (2.0L * k + 1) / (2.0L * k + 2) : (2.0L * k + 2) / (2.0L * k + 3); };
  LD ck = 1.0L, sum = 0.0L;
  if (t * t < 4.0L) {
    LD zk = even ? 1.0L : c;
    for (int64_t k = 0; k < n; ++k) {
      sum += ck * zk;
      ck *= next(k);
      zk *= z;
    }
    return even ? 0.5L * (1.0L - sn * sum) : 0.5L - (std::atan(t / std::sqrt(static_cast<LD>(v))) + sn * sum) / pi;
  }
  for (int64_t k = 0; k < n; ++k) ck *= next(k);
  // c^(2n) or c^(2n + 1), that is c^v, from logarithms: t^2 / v may be far beyond 1
  LD term = ck * std::exp(-0.5L * v * std::log1p(t * t / v));
  for (int64_t k = n; term > 1e-22L * sum; ++k) {
    sum += term;
    term *= z * next(k);
  }
  return even ? 0.5L * sn * sum : sn * sum / pi;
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
