// The former exact Mann-Whitney distribution, as it was before its counts were kept in
// double-double precision on the lower half of each polynomial: all n1 n2 + 1
// coefficients of the Gaussian binomial coefficient in doubles, normalised by their sum.
// The benchmarks run it beside the present routine as the baseline of the speed the
// present one must keep (within 1.5 times).  Copied from the library as it was; not for
// any other use (its results are off by 3e-5 at 200 x 200).
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

namespace qyr::bench::former {

inline std::vector<double> UFrequencies(int32_t n1, int32_t n2) {
  int64_t m = std::min(n1, n2), n = std::max(n1, n2), L = m * n;
  std::vector<double> c(static_cast<std::size_t>(L + 1), 0.0);
  c[0] = 1.0;
  for (int64_t i = 1; i <= m; ++i) {
    int64_t s = n + i;
    for (int64_t j = L; j >= s; --j) c[static_cast<std::size_t>(j)] -= c[static_cast<std::size_t>(j - s)];
    for (int64_t j = i; j <= L; ++j) c[static_cast<std::size_t>(j)] += c[static_cast<std::size_t>(j - i)];
  }
  double total = 0.0;
  for (double& v : c) {
    if (v < 0.0) v = 0.0;
    total += v;
  }
  for (double& v : c) v /= total;
  return c;
}

// P(U <= u) of the exact branch.
inline double UDistriIntegral(int32_t n1, int32_t n2, int32_t u) {
  const int64_t L = static_cast<int64_t>(n1) * n2;
  if (u < 0) return 0.0;
  if (u >= L) return 1.0;
  std::vector<double> c = UFrequencies(n1, n2);
  double s = 0.0;
  if (2 * static_cast<int64_t>(u) <= L) {
    for (int64_t j = 0; j <= u; ++j) s += c[static_cast<std::size_t>(j)];
    return std::min(s, 1.0);
  }
  for (int64_t j = u + 1; j <= L; ++j) s += c[static_cast<std::size_t>(j)];
  return std::max(0.0, 1.0 - s);
}

}  // namespace qyr::bench::former
