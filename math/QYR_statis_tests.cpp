// Statistical tests of the statistics unit that work on plain numbers and arrays:
// critical values, Kolmogorov-Smirnov and Lilliefors distributions, Wilcoxon and runs
// tests, percentiles.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "math/QYR_math2.h"
#include "math/QYR_statis.h"
#include "math/internal/QYR_order_impl.h"
#include "math/internal/QYR_statis_tables.h"

namespace qyr {

const std::array<double, 9> NumericSigLevel = {0.001, 0.002, 0.005, 0.01, 0.02, 0.05, 0.1, 0.2, 0.5};

namespace {

const double KSTable[20][5] = {
    {0.900, 0.925, 0.950, 0.975, 0.995}, {0.684, 0.726, 0.776, 0.842, 0.929},
    {0.565, 0.597, 0.642, 0.708, 0.828}, {0.494, 0.525, 0.564, 0.624, 0.733},
    {0.446, 0.474, 0.510, 0.565, 0.669}, {0.410, 0.436, 0.470, 0.521, 0.618},
    {0.381, 0.405, 0.438, 0.486, 0.577}, {0.358, 0.381, 0.411, 0.457, 0.543},
    {0.339, 0.360, 0.388, 0.432, 0.514}, {0.322, 0.342, 0.368, 0.410, 0.490},
    {0.307, 0.326, 0.352, 0.391, 0.468}, {0.295, 0.313, 0.338, 0.375, 0.450},
    {0.284, 0.302, 0.325, 0.361, 0.433}, {0.274, 0.292, 0.314, 0.349, 0.418},
    {0.266, 0.283, 0.304, 0.338, 0.404}, {0.258, 0.274, 0.295, 0.328, 0.392},
    {0.250, 0.266, 0.286, 0.318, 0.381}, {0.244, 0.259, 0.278, 0.309, 0.371},
    {0.237, 0.252, 0.272, 0.301, 0.363}, {0.231, 0.246, 0.264, 0.294, 0.356}};
const double KSAsymp[5] = {1.073, 1.138, 1.224, 1.358, 1.628};
const double KSAlpha[5] = {0.20, 0.15, 0.10, 0.05, 0.01};

// ---------------------------------------------------------------- Kolmogorov-Smirnov

// Square m x m matrices stored row by row.
using TSqMat = std::vector<double>;

void MatMul(const TSqMat& A, const TSqMat& B, TSqMat& C, int m) {
  std::fill(C.begin(), C.end(), 0.0);
  for (int i = 0; i < m; ++i)
    for (int t = 0; t < m; ++t) {
      double a = A[static_cast<std::size_t>(i * m + t)];
      if (a == 0.0) continue;
      const double* b = &B[static_cast<std::size_t>(t * m)];
      double* c = &C[static_cast<std::size_t>(i * m)];
      for (int j = 0; j < m; ++j) c[j] += a * b[j];
    }
}

// V := H^n with the decimal exponent eV (recursive squaring, rescaled by 1e-140 when the
// entry at row and column m div 2 grows beyond 1e140).
void MatPower(const TSqMat& H, int m, int32_t n, TSqMat& V, int& eV) {
  if (n == 1) {
    V = H;
    eV = 0;
    return;
  }
  MatPower(H, m, n / 2, V, eV);
  TSqMat B(V.size());
  MatMul(V, V, B, m);
  int eB = 2 * eV;
  if (n % 2 == 0) {
    V.swap(B);
    eV = eB;
  } else {
    MatMul(H, B, V, m);
    eV = eB;
  }
  int c = m / 2 - 1;
  if (c >= 0 && V[static_cast<std::size_t>(c * m + c)] > 1e140) {
    for (double& v : V) v *= 1e-140;
    eV += 140;
  }
}

// Exact binomial coefficient as a double (exact below 2^53).
double BinomD(int64_t n, int64_t k) {
  if (n < 0 || k < 0 || k > n) return 0.0;
  k = std::min(k, n - k);
  double r = 1.0;
  for (int64_t i = 1; i <= k; ++i) r = r * static_cast<double>(n - k + i) / static_cast<double>(i);
  return std::round(r);
}

}  // namespace

// ---------------------------------------------------------------- Dean-Dixon, Grubbs

double DeanDixonCriticalValues(int32_t n, TSignifLevelEx level) {
  int l = static_cast<int>(level);
  if (n < 3 || n > 100 || l < 0 || l > 8) return -1.0;
  return DeanDixonTable[n - 3][l];
}

double GrubbsCriticalValues(int32_t n, double alpha, bool TwoSided) {
  if (!(alpha > 0.0 && alpha < 1.0) || n <= 2) return -1.0;
  double k = TwoSided ? 2.0 : 1.0;
  double t = tDistriQuantile(1.0 - alpha / (k * n), n - 2);
  double t2 = t * t;
  return (n - 1.0) / std::sqrt(static_cast<double>(n)) * std::sqrt(t2 / (n - 2.0 + t2));
}

// ---------------------------------------------------------------- Kolmogorov-Smirnov

double KSPValue(int32_t n, double d) {
  // No values have no distribution (-1, as for the critical values), and a distance that
  // is not a number no p-value.
  if (n < 1) return -1.0;
  if (std::isnan(d)) return std::numeric_limits<double>::quiet_NaN();
  if (!(d > 0.0)) return 1.0;
  if (d >= 1.0) return 0.0;
  double s = d * d * n;
  if (s > 7.24 || (s > 3.76 && n >= 100))
    return 2.0 * std::exp(-(2.000071 + 0.331 / std::sqrt(static_cast<double>(n)) + 1.409 / n) * s);
  int k = static_cast<int>(n * d) + 1;
  int m = 2 * k - 1;
  double h = k - n * d;
  TSqMat H(static_cast<std::size_t>(m) * m);
  for (int i = 0; i < m; ++i)
    for (int j = 0; j < m; ++j) H[static_cast<std::size_t>(i * m + j)] = (i - j + 1 >= 0) ? 1.0 : 0.0;
  for (int i = 0; i < m; ++i) {
    H[static_cast<std::size_t>(i * m)] -= std::pow(h, i + 1);
    H[static_cast<std::size_t>((m - 1) * m + i)] -= std::pow(h, m - i);
  }
  if (2.0 * h - 1.0 > 0.0) H[static_cast<std::size_t>((m - 1) * m)] += std::pow(2.0 * h - 1.0, m);
  for (int i = 0; i < m; ++i)
    for (int j = 0; j < m; ++j)
      if (i - j + 1 > 0)
        for (int g = 1; g <= i - j + 1; ++g) H[static_cast<std::size_t>(i * m + j)] /= g;
  TSqMat Q;
  int eQ = 0;
  MatPower(H, m, n, Q, eQ);
  double q = Q[static_cast<std::size_t>((k - 1) * m + (k - 1))];
  for (int i = 1; i <= n; ++i) {
    q = q * i / n;
    if (q < 1e-140) {
      q *= 1e140;
      eQ -= 140;
    }
  }
  q *= std::pow(10.0, eQ);
  return 1.0 - q;
}

double KolmogSmir1SampleTestStat(int32_t n, TSignifLevel level) {
  int l = static_cast<int>(level);
  if (l < 0 || l > 4 || n < 1) return -1.0;
  if (n <= 20) return KSTable[n - 1][l];
  return KSAsymp[l] / std::sqrt(static_cast<double>(n));
}

double KSQuantile(int32_t n, TSignifLevel level) {
  int l = static_cast<int>(level);
  if (l < 0 || l > 4 || n < 1) return -1.0;
  double alpha = KSAlpha[l];
  double d = KolmogSmir1SampleTestStat(n, level);
  // Relaxation step as long as it converges; the step count is bounded.
  for (int it = 0; it < 50; ++it) {
    double v = KSPValue(n, d) - alpha;
    if (std::fabs(v) <= 1e-4) return d;
    d = (1.0 + v) * d;
    if (!(d > 0.0 && d < 1.0)) break;
  }
  // Fallback: bisection on (0, 1), where the p-value falls from 1 to 0.
  double lo = 0.0, hi = 1.0;
  for (int it = 0; it < 60; ++it) {
    d = 0.5 * (lo + hi);
    double v = KSPValue(n, d) - alpha;
    if (std::fabs(v) <= 1e-4) break;
    if (v > 0.0)
      lo = d;
    else
      hi = d;
  }
  return d;
}

// ---------------------------------------------------------------- Lilliefors

double LillieforsPValue(int32_t n, double D) {
  if (n < 6) return -1.0;
  // A distance that is not a number has no p-value; an infinite one lies beyond every
  // distance the approximation holds (whose exponent would be infinity less infinity).
  if (std::isnan(D)) return D;
  if (std::isinf(D)) return 0.0;
  double nn = n;
  if (n > 100) {
    D = D * std::pow(nn / 100.0, 0.49);
    nn = 100.0;
  }
  double a = nn + 2.78019;
  // 0.974598 is the published coefficient of the approximation.
  double e = -7.01256 * D * D * a + 2.99587 * D * std::sqrt(a) - 0.122119 + 0.974598 / std::sqrt(nn) +
             1.67997 / nn;
  return e <= 0.0 ? std::exp(e) : 1.0;
}

double LillieforsQuantile(int32_t n, double alpha) {
  static const double P1[7] = {6.32207539843126, -17.1398870006148, 38.42812675101057, -45.93241384693391,
                               7.88697700041829, 29.79317711037858, -18.48090137098585};
  static const double P2[7] = {12.940399038404, -53.458334259532, 186.923866119699, -410.582178349305,
                               517.377862566267, -343.581476222384, 92.123451358715};
  double x = 1.0 - alpha;
  double p1 = 0.0, p2 = 0.0;
  for (int i = 6; i >= 0; --i) {
    p1 = p1 * x + P1[i];
    p2 = p2 * x + P2[i];
  }
  return 1.0 / std::sqrt(n * p1 + p2);
}

// ---------------------------------------------------------------- Wilcoxon signed rank

namespace {
// Largest T with P(T+ <= T) <= level / 2 for n untied differences (-1 when there is
// none), n = 8..100, levels 0.10, 0.05, 0.02, 0.01, 0.001.
struct TWilcoxonTable {
  int32_t T[93][5];
  TWilcoxonTable() {
    static const double lv[5] = {0.10, 0.05, 0.02, 0.01, 0.001};
    // counts of the subsets of 1..n by their sum, as probabilities
    std::vector<long double> p(5051, 0.0L);
    p[0] = 1.0L;
    int maxSum = 0;
    for (int n = 1; n <= 100; ++n) {
      maxSum += n;
      for (int s = maxSum; s >= 0; --s) p[static_cast<std::size_t>(s)] = 0.5L * (p[static_cast<std::size_t>(s)] + (s >= n ? p[static_cast<std::size_t>(s - n)] : 0.0L));
      if (n < 8) continue;
      for (int l = 0; l < 5; ++l) {
        long double cum = 0.0L;
        int32_t best = -1;
        for (int s = 0; s <= maxSum; ++s) {
          cum += p[static_cast<std::size_t>(s)];
          if (cum <= static_cast<long double>(lv[l]) / 2.0L * (1.0L + 1e-15L))
            best = s;
          else
            break;
        }
        T[n - 8][l] = best;
      }
    }
  }
};
const TWilcoxonTable& WilcoxonTable() {
  static const TWilcoxonTable table;
  return table;
}
}  // namespace

int64_t WilcoxonSRQuantile(int32_t n, double alpha, bool TwoSided) {
  if (n < 8 || n > 1000000 || !(alpha >= 0.000499999 && alpha <= 0.20000001)) return -1;
  if (n <= 100) {
    static const double lv[5] = {0.10, 0.05, 0.02, 0.01, 0.001};
    int cnt = n == 8 ? 3 : (n <= 10 ? 4 : 5);
    const auto& tab = WilcoxonTable();
    TCurveFit fit(nullptr);
    for (int l = 0; l < cnt; ++l) fit.EnterStatValue(std::log(lv[l]), tab.T[n - 8][l]);
    double k0, k1, k2, q;
    fit.CalcParabolFit(k0, k1, k2, q);
    double L = TwoSided ? std::log(alpha) : std::log(2.0 * alpha);
    int64_t r = Round(k0 + k1 * L + k2 * L * L);
    return std::max<int64_t>(r, 0);
  }
  double z = TwoSided ? nDistriQuantile(alpha / 2.0) : nDistriQuantile(alpha);
  double nn = n;
  // Up to about 2.5e11 for a million differences: the result is 64-bit.
  return Round(nn * (nn + 1.0) / 4.0 + z * std::sqrt(nn * (nn + 1.0) * (2.0 * nn + 1.0) / 24.0));
}

// ---------------------------------------------------------------- runs

double ExactRunsTest(int32_t N1, int32_t N2, int32_t runs) {
  if (runs < 2) return 0.0;
  int64_t a = std::min(N1, N2), b = std::max(N1, N2);
  if (a < 0) return 0.0;
  // Binomial coefficients as exact doubles: the 32-bit coefficients overflow for
  // N1 + N2 above 33, which the runs test allows.
  double C = BinomD(a + b, a);
  if (C <= 0.0) return 0.0;
  double sum = 0.0;
  for (int64_t r = 2; r <= runs; ++r) {
    int64_t j = r / 2;
    if (r % 2 == 0)
      sum += 2.0 * BinomD(a - 1, j - 1) * BinomD(b - 1, j - 1) / C;
    else
      sum += (BinomD(a - 1, j) * BinomD(b - 1, j - 1) + BinomD(a - 1, j - 1) * BinomD(b - 1, j)) / C;
  }
  return sum;
}

// ---------------------------------------------------------------- percentile

int32_t PercentileOfArray(TDoubleArray& data, double prob, int32_t LowIndex, int32_t HighIndex, double& percentile) {
  percentile = 0.0;
  int64_t high = static_cast<int64_t>(data.size()) - 1;
  int32_t code = 0;
  if (LowIndex < 0 || LowIndex > high || HighIndex < 0 || HighIndex > high) code = -1;
  if (HighIndex < LowIndex) code = -3;
  if (!(prob >= 0.0 && prob <= 100.0)) code = -2;
  if (code != 0) return code;
  // The position counts from the lower index and stays inside the range.
  int64_t k = LowIndex + Round(prob / 100.0 * (static_cast<double>(HighIndex) - LowIndex + 1.0));
  if (k > HighIndex) k = HighIndex;
  auto first = data.begin() + LowIndex;
  auto last = data.begin() + HighIndex + 1;
  if (orderimpl::HoldsNaN(first, last)) {
    percentile = orderimpl::kNaN;  // values with a NaN have no order
    return 0;
  }
  std::nth_element(first, data.begin() + k, last);
  percentile = data[static_cast<std::size_t>(k)];
  return 0;
}

// ---------------------------------------------------------------- Shapiro-Wilk helpers

double ShapiroWilkIntegral(double x, int32_t i, int32_t n) {
  if (n < 1 || i < 1 || i > n) return 0.0;
  double lo = nDistriIntegral(x), up = nDistriIntegral(-x);
  if (lo <= 0.0 || up <= 0.0) return 0.0;
  double lc = LnGamma(n + 1.0) - LnGamma(static_cast<double>(i)) - LnGamma(static_cast<double>(n) - i + 1.0);
  return x * std::exp(lc + (i - 1) * std::log(lo) + (n - i) * std::log(up) - 0.5 * x * x) * 0.3989422804014327;
}

}  // namespace qyr
