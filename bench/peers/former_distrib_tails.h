// The Student t and Fisher F distribution functions and quantiles and the Mann-Whitney
// quantile as they were before each tail was computed from its own side, before the
// quantiles solved ln P against ln x and before UDistriQuantile compared the upper tail
// with 1 - p.  The benchmarks run them beside the present routines as the baseline of
// the speed the present ones must keep (within 1.1 times).  Copied from the library as
// it was; not for any other use (their far tails are wrong, see statistics.md).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "math/QYR_statis.h"

namespace qyr::bench::former_tails {

constexpr double kEps = 1e-15;
constexpr double kPi = 3.14159265358979323846;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kLargeParam = 20.0;
constexpr double kSeriesBeta = 1000.0;

// Steps of a series or continued fraction: they need about sqrt(a) steps for a
// parameter a near the argument, so the bound grows with it.
inline int MaxSteps(double a) { return 1000 + static_cast<int>(std::min(100.0 * std::sqrt(std::max(a, 0.0)), 1e7)); }

// log(1 + t) - t, also for small t where the difference cancels.
inline double Log1pmx(double t) {
  if (std::fabs(t) > 0.5) return std::log1p(t) - t;
  // -t^2/2 + t^3/3 - t^4/4 ...
  double pw = t * t, sum = 0.0;
  for (int k = 2; k < 200; ++k) {
    const double term = pw / k;
    sum += (k % 2 == 0) ? -term : term;
    if (std::fabs(term) <= 1e-17 * std::fabs(sum)) break;
    pw *= t;
  }
  return sum;
}

// log Gamma(p) - ((p - 1/2) log p - p + log(2 pi)/2): the Stirling correction, by its
// asymptotic series for large p and directly below kLargeParam.
inline double LnGammaCorrection(double p) {
  // The reentrant form: lgamma itself writes the sign into the C library's global signgam.
  int sign;
  if (p < kLargeParam) return ::lgamma_r(p, &sign) - ((p - 0.5) * std::log(p) - p + 0.91893853320467274178);
  const double r = 1.0 / p, r2 = r * r;
  return r * (1.0 / 12 - r2 * (1.0 / 360 - r2 * (1.0 / 1260 - r2 * (1.0 / 1680 - r2 * (1.0 / 1188 - r2 * (691.0 / 360360 - r2 / 156))))));
}

// x^a e^-x / Gamma(a).
inline double GammaFactor(double x, double a) {
  // log Gamma(a) to the last digits (LnGamma's series is good to 2e-10 only).
  if (a < kLargeParam)
    return std::exp(a * std::log(x) - x - ((a - 0.5) * std::log(a) - a + 0.91893853320467274178) - LnGammaCorrection(a));
  // = exp(a log1pmx((x - a) / a)) sqrt(a / 2 pi) / exp(correction): no large terms cancel.
  return std::exp(a * Log1pmx((x - a) / a) - LnGammaCorrection(a)) * std::sqrt(a / (2.0 * kPi));
}

// Lower and upper regularized incomplete gamma functions P(a, x) and Q(a, x), each
// computed directly where it is small so that tails keep their relative accuracy.
inline void GammaPQ(double x, double a, double& P, double& Q) {
  if (x <= 0.0 || a <= 0.0) {
    P = 0.0;
    Q = 1.0;
    return;
  }
  if (std::isinf(x)) {
    P = 1.0;
    Q = 0.0;
    return;
  }
  const double f = GammaFactor(x, a);
  const int steps = MaxSteps(a);
  // The series serves below a + 1 and, for large a, up to a few standard deviations above
  // (where the continued fraction converges too slowly and P is not close to 1).
  if (x < a + 1.0 || (a >= kLargeParam && x < a + 1.0 + 4.0 * std::sqrt(a))) {
    double ap = a, term = 1.0 / a, sum = term;
    for (int i = 0; i < steps; ++i) {
      ap += 1.0;
      const double r = x / ap;  // the ratio of the next term; it falls with every step
      term *= r;
      sum += term;
      // The rest of the series is below term r / (1 - r).
      if (r < 1.0 && term * r < kEps * sum * (1.0 - r)) break;
    }
    P = f * sum;
    if (P > 1.0) P = 1.0;
    Q = 1.0 - P;
  } else {
    double A0 = 1.0, A1 = x, B0 = 0.0, B1 = 1.0, fac = 1.0, g = 0.0;
    for (int i = 1; i <= steps; ++i) {
      double ia = i - a;
      A0 = (A1 + ia * A0) * fac;
      B0 = (B1 + ia * B0) * fac;
      A1 = x * A0 + i * fac * A1;
      B1 = x * B0 + i * fac * B1;
      if (A1 != 0.0) {
        fac = 1.0 / A1;
        double gnew = B1 * fac;
        bool done = std::fabs((gnew - g) / gnew) < kEps;
        g = gnew;
        if (done) break;
      }
    }
    Q = f * g;
    if (Q > 1.0) Q = 1.0;
    P = 1.0 - Q;
  }
}

// Continued fraction of the incomplete beta function.
inline double BetaCF(double a, double b, double x) {
  double am = 1.0, bm = 1.0, az = 1.0;
  double qab = a + b, qap = a + 1.0, qam = a - 1.0;
  double bz = 1.0 - qab * x / qap;
  const int steps = MaxSteps(std::max(a, b));
  for (int m = 1; m <= steps; ++m) {
    double em = m, tem = em + em;
    double d = em * (b - em) * x / ((qam + tem) * (a + tem));
    double ap = az + d * am;
    double bp = bz + d * bm;
    d = -(a + em) * (qab + em) * x / ((a + tem) * (qap + tem));
    double app = ap + d * az;
    double bpp = bp + d * bz;
    double aold = az;
    am = ap / bpp;
    bm = bp / bpp;
    az = app / bpp;
    bz = 1.0;
    if (std::fabs(az - aold) < kEps * std::fabs(az)) break;
  }
  return az;
}

// x^a y^b / B(a, b) with y = 1 - x.
inline double BetaFactor(double x, double y, double a, double b) {
  const double c = a + b;
  if (c < kLargeParam)
    return std::exp(LnGamma(c) - LnGamma(a) - LnGamma(b) + a * std::log(x) + b * std::log(y));
  // = sqrt(ab / 2 pi c) (x/x0)^a (y/y0)^b exp(corrections) about x0 = a/c, y0 = b/c,
  // where the powers are formed from log1pmx so that no large terms cancel.
  // The distance from the mean is taken from the smaller of x and y, which carries the
  // smaller rounding error, and x + y = 1 holds exactly for it: a rounding of y = 1 - x
  // would otherwise be multiplied by a + b.
  const double x0 = a / c, y0 = b / c;
  const double dx = x <= y ? x - x0 : -(y - y0);
  const double e = a * Log1pmx(dx / x0) + b * Log1pmx(-dx / y0) + LnGammaCorrection(c) - LnGammaCorrection(a) -
                   LnGammaCorrection(b);
  return std::exp(e) * std::sqrt(a / (2.0 * kPi)) * std::sqrt(b / c);
}

// I_x(a, b) for x below the mean a / (a + b), by the series
// x^a y^b / (a B(a, b)) * sum (a + b)_n / (a + 1)_n x^n, whose term ratios approach x
// monotonically; used for large parameters near the mean, where the continued fraction
// converges too slowly.
inline double BetaSeries(double x, double y, double a, double b) {
  const double c = a + b;
  double term = 1.0, sum = 1.0;
  const int steps = MaxSteps(std::max(a, b)) * 10;
  for (int n = 0; n < steps; ++n) {
    const double r = (c + n) * x / (a + 1.0 + n);
    term *= r;
    sum += term;
    // Every later ratio lies between r and x: the rest is below term q / (1 - q).
    const double q = std::max(r, x);
    if (q < 1.0 && term * q < kEps * sum * (1.0 - q)) break;
  }
  return BetaFactor(x, y, a, b) / a * sum;
}

// Whether I_x(a, b) with a much larger than b is taken from its expansion for large a
// (BetaLargeA): it needs about 10 terms while b^3 / a^2 is below 100 and b below a / 8.
inline bool LargeAExpansion(double a, double b) { return b <= 0.125 * a && b * b * b <= 100.0 * a * a; }

// I_x(a, b) for large a and b small beside it, by the expansion in incomplete gamma
// functions: with T = a + (b - 1)/2 and u = -T ln x, the substitution s = exp(-w / T)
// turns the integral into
//   Gamma(a + b) / (Gamma(a) Gamma(b) T^b) * sum_n d_n Gamma(b + 2n, u) / (2T)^(2n),
// where d_n are the coefficients of (sinh(v) / v)^(b - 1) in powers of v^2 (v = w / 2T).
// ln x is taken from y = 1 - x where x is close to 1, so that x of 1 - 1e-9 keeps the
// digits of y; the continued fraction loses them there (it forms 1 - x from x).
inline double BetaLargeA(double x, double y, double a, double b) {
  const double T = a + 0.5 * (b - 1.0);
  const double lnx = y < 0.375 ? std::log1p(-y) : std::log(x);
  const double u = -T * lnx;
  double P, Q;
  GammaPQ(u, b, P, Q);
  // Gamma(a + b) / (Gamma(a) T^b) from the Stirling forms, without large terms.
  const double lnRatio = a * Log1pmx(b / a) - 0.5 * std::log1p(b / a) + b * std::log1p(0.5 * (b + 1.0) / T) +
                         LnGammaCorrection(a + b) - LnGammaCorrection(a);
  // The terms Gamma(b + 2n, u) / (Gamma(b) (2T)^(2n)), from
  // Gamma(s + 2, u) = s (s + 1) Gamma(s, u) + (u + s + 1) u^s e^-u, with r the
  // factor u^b e^-u / Gamma(b) carried along in t.
  const double v = 0.25 / (T * T), t2 = 0.25 * lnx * lnx;
  constexpr int kTerms = 60;
  double c[kTerms], d[kTerms];
  double J = Q, sum = Q, t = GammaFactor(u, b), cn = 1.0;
  for (int n = 1; n <= kTerms; ++n) {
    const double bp = b + 2.0 * (n - 1);
    J = (bp * (bp + 1.0) * J + (u + bp + 1.0) * t) * v;
    t *= t2;
    // (sinh(v) / v) = sum c_n v^(2n), c_n = 1 / (2n + 1)!; d = its power b - 1.
    cn /= (2.0 * n) * (2.0 * n + 1.0);
    c[n - 1] = cn;
    double s = 0.0;
    for (int i = 1; i < n; ++i) s += (b * i - n) * c[i - 1] * d[n - i - 1];
    d[n - 1] = (b - 1.0) * cn + s / n;
    const double dj = d[n - 1] * J;
    sum += dj;
    if (std::fabs(dj) <= kEps * sum) break;
  }
  return std::exp(lnRatio) * sum;
}

// I_x(a, b) and its complement 1 - I_x(a, b), with y = 1 - x given separately so that
// arguments close to 1 keep their precision.  Both are formed directly where small.
inline void BetaReg(double x, double y, double a, double b, double& I, double& Ic) {
  if (x <= 0.0) {
    I = 0.0;
    Ic = 1.0;
    return;
  }
  if (y <= 0.0) {
    I = 1.0;
    Ic = 0.0;
    return;
  }
  if (a + b >= kSeriesBeta) {
    // Each side below its mean: by the expansion for a large parameter beside a small
    // one, else by the series; the other side as the complement.
    if (x < a / (a + b)) {
      I = std::min(1.0, LargeAExpansion(a, b) ? BetaLargeA(x, y, a, b) : BetaSeries(x, y, a, b));
      Ic = 1.0 - I;
    } else {
      Ic = std::min(1.0, LargeAExpansion(b, a) ? BetaLargeA(y, x, b, a) : BetaSeries(y, x, b, a));
      I = 1.0 - Ic;
    }
    return;
  }
  const double bt = BetaFactor(x, y, a, b);
  if (x < (a + 1.0) / (a + b + 2.0)) {
    I = bt * BetaCF(a, b, x) / a;
    if (I > 1.0) I = 1.0;
    Ic = 1.0 - I;
  } else {
    Ic = bt * BetaCF(b, a, y) / b;
    if (Ic > 1.0) Ic = 1.0;
    I = 1.0 - Ic;
  }
}

inline void CheckDF(double df, const char* routine) {
  if (!(df >= 1.0)) throw EQYRStatisError(std::string(routine) + ": degrees of freedom must be at least 1");
}

// Solves G(x) = target for an increasing function G on [lo, hi] (G(lo) <= target <=
// G(hi)); dG is its derivative.  Newton steps that stay inside the bracket are taken,
// bisection otherwise; the number of steps is bounded.
template <class G, class D>
inline double SolveIncreasing(G g, D dg, double target, double x, double lo, double hi) {
  double tol = 1e-13 * std::fabs(target);
  for (int it = 0; it < 400; ++it) {
    if (!(x > lo && x < hi)) x = 0.5 * (lo + hi);
    double v = g(x) - target;
    if (std::fabs(v) <= tol) return x;
    if (v < 0.0)
      lo = x;
    else
      hi = x;
    if (hi - lo <= 1e-15 * std::max(std::fabs(lo), std::fabs(hi))) return 0.5 * (lo + hi);
    double d = dg(x);
    double xn = (d > 0.0 && std::isfinite(d)) ? x - v / d : kNaN;
    // Newton must land inside the bracket and not just creep towards one of its ends.
    if (xn > lo && xn < hi && std::fabs(xn - x) < 0.5 * (hi - lo))
      x = xn;
    else
      x = 0.5 * (lo + hi);
  }
  return x;
}

// Lower-tail normal distribution function, accurate far into the tail.
inline double PhiLow(double z) {
  double P, Q;
  GammaPQ(0.5 * z * z, 0.5, P, Q);
  return z <= 0.0 ? 0.5 * Q : 0.5 * (1.0 + P);
}

inline double LnGamma(double x) {
  if (x <= 0.0) return 0.0;
  static const double cof[6] = {76.18009173, -86.50532033, 24.01409822,
                                -1.231739516, 0.00120858003, -5.36382e-6};
  double c = 1.0;
  for (int i = 0; i < 6; ++i) c += cof[i] / (x + i);
  return (x - 0.5) * std::log(x + 4.5) - (x + 4.5) + std::log(2.5066282746310005 * c);
}

inline double tDistriDensity(double x, int32_t df) {
  CheckDF(df, "tDistriDensity");
  // Gamma(h + 1/2) / (Gamma(h) sqrt(pi v)) with h = v/2; for large h from the Stirling
  // forms, so that large degrees of freedom leave no large logarithms to cancel.
  const double v = df, h = 0.5 * v;
  if (h < kLargeParam)
    return std::exp(LnGamma(h + 0.5) - LnGamma(h) - 0.5 * std::log(v * kPi) - 0.5 * (v + 1.0) * std::log1p(x * x / v));
  const double lnc = h * Log1pmx(0.5 / h) + LnGammaCorrection(h + 0.5) - LnGammaCorrection(h);
  return std::exp(lnc - 0.5 * (v + 1.0) * std::log1p(x * x / v)) / std::sqrt(2.0 * kPi);
}

inline double tDistriIntegralReal(double x, double df) {
  CheckDF(df, "tDistriIntegral");
  if (std::isnan(x)) return kNaN;
  if (std::isinf(x)) return x > 0 ? 1.0 : 0.0;
  double den = df + x * x;
  double I, Ic;
  BetaReg(df / den, x * x / den, 0.5 * df, 0.5, I, Ic);
  return x >= 0.0 ? 1.0 - 0.5 * I : 0.5 * I;
}

inline double tDistriIntegral(double x, int32_t df) { return tDistriIntegralReal(x, df); }

inline double tDistriQuantile(double p, int32_t df) {
  CheckDF(df, "tDistriQuantile");
  if (!(p > 0.0 && p < 1.0)) return 0.0;
  bool upper = p > 0.5;
  double q = upper ? 1.0 - p : p;
  double t;
  if (df == 1) {
    t = -1.0 / std::tan(kPi * q);
  } else if (df == 2) {
    t = -std::sqrt(2.0) * (0.5 - q) / std::sqrt(q * (1.0 - q)) ;
  } else {
    // Bracket [lo, 0] in the lower tail, starting from the normal quantile.
    double z = nDistriQuantile(q);
    double lo = std::min(z, -1e-3) * 2.0;
    for (int i = 0; i < 2000 && tDistriIntegral(lo, df) > q; ++i) lo *= 2.0;
    t = SolveIncreasing([df](double x) { return tDistriIntegral(x, df); },
                        [df](double x) { return tDistriDensity(x, df); }, q, z, lo, 0.0);
  }
  return upper ? -t : t;
}

inline double FDistriDensity(double x, int32_t df1, int32_t df2) {
  CheckDF(df1, "FDistriDensity");
  CheckDF(df2, "FDistriDensity");
  if (x < 0.0) return 0.0;
  if (x == 0.0) return df1 == 1 ? std::numeric_limits<double>::infinity() : (df1 == 2 ? 1.0 : 0.0);
  // z^(a/2) (1 - z)^(b/2) / (B(a/2, b/2) x) with z = a x / (a x + b), whose factor is
  // formed without large logarithms for large degrees of freedom.
  const double a = df1, b = df2, den = a * x + b;
  if (std::isinf(den)) return 0.0;
  return BetaFactor(a * x / den, b / den, 0.5 * a, 0.5 * b) / x;
}

inline void FLowerUpper(double x, int32_t df1, int32_t df2, double& P, double& Q) {
  if (x <= 0.0) {
    P = 0.0;
    Q = 1.0;
    return;
  }
  double a = df1, b = df2, den = a * x + b;
  BetaReg(a * x / den, b / den, 0.5 * a, 0.5 * b, P, Q);
}

inline double FDistriIntegral(double x, int32_t df1, int32_t df2) {
  CheckDF(df1, "FDistriIntegral");
  CheckDF(df2, "FDistriIntegral");
  double P, Q;
  FLowerUpper(x, df1, df2, P, Q);
  return P;
}

inline double FDistriQuantile(double p, int32_t df1, int32_t df2) {
  CheckDF(df1, "FDistriQuantile");
  CheckDF(df2, "FDistriQuantile");
  if (!(p > 0.0 && p < 1.0)) return 0.0;
  auto dens = [df1, df2](double x) { return FDistriDensity(x, df1, df2); };
  double hi = 2.0;
  if (p <= 0.5) {
    auto lower = [df1, df2](double x) {
      double P, Q;
      FLowerUpper(x, df1, df2, P, Q);
      return P;
    };
    for (int i = 0; i < 2000 && lower(hi) < p; ++i) hi *= 2.0;
    return SolveIncreasing(lower, dens, p, 0.5 * hi, 0.0, hi);
  }
  auto negUpper = [df1, df2](double x) {
    double P, Q;
    FLowerUpper(x, df1, df2, P, Q);
    return -Q;
  };
  for (int i = 0; i < 2000 && negUpper(hi) < -(1.0 - p); ++i) hi *= 2.0;
  return SolveIncreasing(negUpper, dens, -(1.0 - p), 0.5 * hi, 0.0, hi);
}

inline bool UExact(int32_t n1, int32_t n2) {
  double m = std::min(n1, n2), L = static_cast<double>(n1) * n2;
  return L <= 2e6 && m * L <= 2e7;
}

// Numbers held as unevaluated sums hi + lo of two doubles (about 106 bits), in two
// arrays.
struct TDoubleDoubles {
  std::vector<double> hi, lo;
  long double operator[](std::size_t k) const { return static_cast<long double>(hi[k]) + lo[k]; }
};

// y[k] += sign * x[k] for k < len in double-double arithmetic (the sum and its rounding
// error, renormalised); y and x do not overlap, so the loop runs on vectors.
inline void AddBlock(double* __restrict yh, double* __restrict yl, const double* __restrict xh, const double* __restrict xl,
              int64_t len, double sign) {
  for (int64_t k = 0; k < len; ++k) {
    const double a = yh[k], bh = sign * xh[k], bl = sign * xl[k];
    const double s = a + bh, bb = s - a;
    double e = (a - (s - bb)) + (bh - bb);
    e += yl[k] + bl;
    const double h = s + e;
    yh[k] = h;
    yl[k] = e - (h - s);
  }
}

// The counts of U = 0..J (J <= n1 n2 / 2) among the C(n1 + n2, n1) arrangements of two
// samples: the coefficients of the Gaussian binomial coefficient, built as
// [n + i, i] = [n + i - 1, i - 1] (1 - q^(n + i)) / (1 - q^i) for i = 1..m
// (m = min(n1, n2), n = max(n1, n2)).  Each of these polynomials of degree n i is
// palindromic, so only its lower half is formed, the rest mirrored.  The division by
// 1 - q^i is a running sum along the residues modulo i; it carries every rounding error
// of the earlier steps into all later coefficients of its residue and lets them grow
// step by step (to 1e-8 relative at 200 x 200 in doubles, 1e-2 at 271 x 271), so the
// counts are kept in double-double precision (errors of 1e-18 at most).  Counts stay
// below 1e200 in the range of the exact distribution.
inline TDoubleDoubles UCounts(int32_t n1, int32_t n2, int64_t J) {
  const int64_t m = std::min(n1, n2), n = std::max(n1, n2);
  TDoubleDoubles c;
  c.hi.assign(static_cast<std::size_t>(J + 1), 0.0);
  c.lo.assign(static_cast<std::size_t>(J + 1), 0.0);
  double *ph = c.hi.data(), *pl = c.lo.data();
  ph[0] = 1.0;
  for (int64_t i = 1; i <= m; ++i) {
    const int64_t s = n + i, D = n * i, H = std::min(J, D / 2);
    // Times 1 - q^s: from the top down, in blocks of at most s that take nothing from
    // themselves.
    for (int64_t top = H; top >= s;) {
      const int64_t low = std::max(s, top - s + 1);
      AddBlock(ph + low, pl + low, ph + low - s, pl + low - s, top - low + 1, -1.0);
      top = low - 1;
    }
    // Divided by 1 - q^i: the running sums, from the bottom up in blocks of i.
    for (int64_t b = i; b <= H; b += i) AddBlock(ph + b, pl + b, ph + b - i, pl + b - i, std::min(i, H - b + 1), 1.0);
    for (int64_t j = H + 1, top = std::min(J, D); j <= top; ++j) {
      ph[j] = ph[D - j];
      pl[j] = pl[D - j];
    }
  }
  return c;
}

// C(n1 + n2, n1) in extended precision (relative error below 1e-16).
inline long double UTotal(int32_t n1, int32_t n2) {
  const int64_t m = std::min(n1, n2), n = std::max(n1, n2);
  long double t = 1.0L;
  for (int64_t i = 1; i <= m; ++i) t = t * static_cast<long double>(n + i) / static_cast<long double>(i);
  return t;
}

inline void CheckU(int32_t n1, int32_t n2, const char* routine) {
  if (n1 < 1 || n2 < 1) throw EQYRStatisError(std::string(routine) + ": sample sizes must be at least 1");
}

inline double UNormal(int32_t n1, int32_t n2, double u) {
  double mu = 0.5 * n1 * static_cast<double>(n2);
  double sigma = std::sqrt(static_cast<double>(n1) * n2 * (static_cast<double>(n1) + n2 + 1.0) / 12.0);
  return nDistriIntegral((u + 0.5 - mu) / sigma);
}

inline double UDistriQuantile(int32_t n1, int32_t n2, double p) {
  CheckU(n1, n2, "UDistriQuantile");
  int64_t L = static_cast<int64_t>(n1) * n2;
  if (!(p > 0.0)) return 0.0;
  if (p >= 1.0) return static_cast<double>(L);
  if (!UExact(n1, n2)) {
    double mu = 0.5 * static_cast<double>(L);
    double sigma = std::sqrt(static_cast<double>(L) * (static_cast<double>(n1) + n2 + 1.0) / 12.0);
    double u = std::ceil(mu + sigma * nDistriQuantile(p) - 0.5);
    u = std::clamp(u, 0.0, static_cast<double>(L));
    while (u > 0 && UNormal(n1, n2, u - 1.0) >= p) u -= 1.0;
    while (u < L && UNormal(n1, n2, u) < p) u += 1.0;
    return u;
  }
  // The lower tail F(u) for u <= L / 2; above, F(u) = 1 - F(L - u - 1).
  const int64_t half = L / 2;
  const TDoubleDoubles c = UCounts(n1, n2, half);
  const long double total = UTotal(n1, n2);
  std::vector<double> F(static_cast<std::size_t>(half + 1));
  long double s = 0.0L;
  for (int64_t u = 0; u <= half; ++u) {
    s += c[static_cast<std::size_t>(u)];
    F[static_cast<std::size_t>(u)] = static_cast<double>(s / total);
  }
  const double target = p * (1.0 - 1e-12);
  for (int64_t u = 0; u < L; ++u) {
    const double Fu = u <= half ? F[static_cast<std::size_t>(u)] : 1.0 - F[static_cast<std::size_t>(L - u - 1)];
    if (Fu >= target) return static_cast<double>(u);
  }
  return static_cast<double>(L);
}

}  // namespace qyr::bench::former_tails
