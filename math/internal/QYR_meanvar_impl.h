// Means, variances, higher moments and cross products of data, computed so that data far
// from zero (time stamps, coordinates, absolute temperatures, counts near 2^31), data
// close to the ends of the double range (1e-160, 1e154) and constant data give what
// exact sums over the same doubles give.  Every statistics routine of the math package
// that sums moments or cross products takes them from here.
//
// What it offers
//   Moments<Order>(Src)            mean and the central sums of powers 2..Order (up to 4)
//                                  of one variable: two passes, see below.  Order 1, the
//                                  mean alone, is one compensated pass (each addition's
//                                  exact error kept), which rounds the mean as well.
//   MomentsAbout<Order>(Src, ...)  the same sums about a given shift, in one pass.
//   MeanOf(n, get)                 the mean alone of n indexed values (Moments<1> of a Run).
//   CoMoments(Src2)                means, central sums of squares and the central sum of
//                                  products of a pair of variables: two passes.
//   CoMomentsAbout(Src2, ...)      the same about given shifts, in one pass.
//   TSums / TPairSums              the results: raw sums about the shift and, from them,
//                                  Mean(), SumSq(), Variance(), StdDev(), VarianceOr1(),
//                                  StdDevOr1(), SkewKurt(), Deviation(x), Standardized(x, sd),
//                                  CoSum(), Covariance(), Correlation().
//   Run(n, get), ColumnMajorBlock(p, ld, cols, rows), Gathered(visit), Paired(n, gx, gy),
//   GatheredPairs(visit)
//                                  the sources: a run of indexed values, or values handed
//                                  over one by one (gathered into blocks so that the sums
//                                  keep their independent chains).
//   RowMoments<Order>(p, ld, cols, rows, out, take)
//                                  the moments of every row of a column-major store at once
//                                  (of the values take(c, r) selects).
//   TSumPass, FirstMean(Src, ...)   the first pass alone, for callers that centre their own
//                                  kernels (the covariance matrices' product kernel).
//   CorrelationOf(C, Vx, Vy, N)    Pearson's coefficient from central sums.
//   ScaleFor(MaxAbs), MaxAbsOf(Src) the power of two the sums use, the largest magnitude.
//   SumOfSquares, EuclideanNorm, SquaredNorm
//                                  Σx² and √Σx² without overflow or underflow in between.
//
// A source is a callable Src(sink) that calls sink.Run(n, get) for each run of values
// (get(k), k = 0..n - 1, gives value k of the run as a double) and, where a value occurs
// many times (the unstored zeros of a sparse matrix), sink.Repeat(x, times).  A source of
// pairs calls sink.Run(n, getx, gety).  Sources are visited two or three times.
//
// The method
//   1. The first pass sums the distances x - h of the values from the first of them, h
//      (four independent chains), and finds the largest of their magnitudes, D.
//      m0 = h + sum / n, rounded to a multiple of a power of two G at or below D / (2 √n)
//      (GridFor), is a first mean.
//   2. The deviations are taken in units of a power of two, Scale, chosen from the largest
//      magnitude (|h| + D, which is at least that up to a rounding; 1 for magnitudes
//      between 2^-100 and 2^100): d = x Scale - m0 Scale.
//      Multiplying by a power of two is exact, so the scaled sums round exactly as the
//      unscaled ones would, and neither the squares nor the fourth powers leave the double
//      range, whatever the magnitude of the data.
//   3. The second pass sums d, d², d³, d⁴ (and dx dy for pairs), each in blocks of
//      kDeviationBlock values whose sums are then added up, so that no running sum grows
//      with n alone.  The sum of d, S1, is what m0 lost in rounding, and the correction
//      c = S1 / n turns the sums into central sums:
//        M2 = S2 - n c²,  M3 = S3 - 3 c S2 + 2 n c³,  M4 = S4 - 4 c S3 + 6 c² S2 - 3 n c⁴,
//        C  = Sxy - n cx cy,   mean = m0 + c / Scale,
//      with n c² and n cx cy subtracted exactly up to their last rounding (Corrected).
//      Constant data give deviations that are all equal, so M2 comes out exactly 0 and the
//      mean exactly the constant.
//   4. Only when the first sum or a distance is not finite although every value is
//      (values near 1e308), the largest magnitude is found and the distances are summed
//      once more in units of Scale.
//
// Why the variance is good to a few units of 1e-12 at any n (ε = 2^-53, B = kDeviationBlock,
// u = the unit in the last place of the largest magnitude, x̄ the exact mean, M2 the exact
// central sum, all in units of Scale):
//   First mean.  |h - x̄| <= √M2, so Σ|x - h| <= n |h - x̄| + √(n M2) <= 2 n √M2.  The
//   chains add n/4 distances each, so their sum errs by less than (n/4 + 3) ε 2 n √M2;
//   the quotient adds ε √M2 and h + quotient rounds to within u/2.  The grid moves it by
//   at most G/2 <= D / (4 √n) <= √(M2 / (8n)), as M2 >= D²/2:
//     |m0 - x̄| <= u/2 + √(M2 / (8n)) + (n/2 + 8) ε √M2.
//   (A mean taken from the values themselves errs by up to n ε |x̄|: for a million values
//   near 10^9 that differ in their last places, a thousand times their spread.)
//   Case A, M2 >= n u²:  n c² <= 3 n (u²/4 + M2/(8n) + (n/2 + 8)² ε² M2) < 1.2 M2
//   (n < 2^34), so S2 = M2 + n c² < 2.2 M2.  Each d is exact or within ε of itself
//   (values within a factor of two of m0 subtract exactly), d² within 3ε, and the blocked
//   sum (B/4 values per chain and block, n/B blocks per chain) errs by at most
//   (B/4 + n/B + 3) ε S2; the error of S1 moves n c² by at most
//   2|c| |δS1| <= 2 √(1.2 · 2.2) (B/4 + n/B + 3) ε M2.  So M2 is good to
//   6 (B/4 + n/B + 3) ε: 3e-12 at n = 2^22, 7e-10 at n = 2^30.  (RowMoments sums each
//   row in one chain, in blocks of B values: 6 (B + n/B + 3) ε.)
//   Case B, M2 < n u² (values that differ in their last places only):  D < √(2n) u, so G
//   is below u and leaves m0 as it is; every |x - x̄| is below √n u and |c| < u, so all
//   values lie within 2 √n u of each other, that is in the binade of the largest
//   magnitude or the one below, within a factor of two of m0, on the grid of u/2.  Every
//   d is then exact, k u/2 with |k| < 2 √n + 2, its square exact, and S1 and S2 are sums
//   of integers (Σk² < 8n, Σ|k| < 2n (√n + 1)) below 2^53 for n < 2^34: exact.
//   Corrected takes S2 - S1²/n to 9ε M2 + 8ε² S1²/n, and with S1²/n < n u² and
//   M2 >= u²/8 (values on the grid of u/2, not all equal) that is a relative 9ε + 64 n ε².
//   The same holds for the central sum of products C of a pair whose variables both fall
//   under case A (relative to √(M2x M2y)) or both under case B (exact).
//
// NaN and infinity: a NaN or infinite value propagates.  The mean comes out NaN or
// infinite and every central sum NaN, so every variance, deviation, skewness, kurtosis,
// covariance and correlation taken from them is NaN: never a finite number from a NaN.
// TSums::Finite() tells the callers that must not take their shortcuts (the variance 1
// below three values, the correlation 0 without variance) on such data.
//
// Cost: two passes of four independent chains each, two lanes at a time.
#pragma once

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <type_traits>
#include <vector>

namespace qyr::meanvarimpl {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The power of two that brings the largest magnitude MaxAbs into [1, 2): 1 when MaxAbs lies
// between 2^-100 and 2^100 (where neither the squares nor the fourth powers of deviations
// can leave the double range), when it is 0 and when it is not finite.
inline double ScaleFor(double MaxAbs) {
  if (MaxAbs >= 0x1p-100 && MaxAbs <= 0x1p100) return 1.0;
  if (!(MaxAbs > 0.0) || !std::isfinite(MaxAbs)) return 1.0;
  return std::ldexp(1.0, std::min(-std::ilogb(MaxAbs), 1023));
}

// ---------------------------------------------------------------- sources

// One run of n values, value k given by get(k).
template <class Get>
auto Run(std::ptrdiff_t n, const Get& get) {
  return [n, &get](auto& sink) { sink.Run(n, get); };
}

// One run of n pairs.
template <class GetX, class GetY>
auto Paired(std::ptrdiff_t n, const GetX& gx, const GetY& gy) {
  return [n, &gx, &gy](auto& sink) { sink.Run(n, gx, gy); };
}

constexpr std::ptrdiff_t kGatherBlock = 256;

// The block of Cols x Rows values of a column-major store, value (c, r) (0-based) at
// P[c Ld + r]: a run down each column, or along each row when the columns are short.
template <class T>
auto ColumnMajorBlock(const T* P, std::ptrdiff_t Ld, std::ptrdiff_t Cols, std::ptrdiff_t Rows) {
  return [=](auto& sink) {
    if (Rows >= 8 || Rows >= Cols) {
      for (std::ptrdiff_t c = 0; c < Cols; ++c) {
        const T* q = P + c * Ld;
        sink.Run(Rows, [q](std::ptrdiff_t k) { return static_cast<double>(q[k]); });
      }
    } else {
      for (std::ptrdiff_t r = 0; r < Rows; ++r) {
        const T* q = P + r;
        sink.Run(Cols, [q, Ld](std::ptrdiff_t k) { return static_cast<double>(q[k * Ld]); });
      }
    }
  };
}

// Values handed over one by one: Visit(put) calls put(x) for each value.  They are gathered
// into blocks, and each block is one run.
template <class Visit>
auto Gathered(const Visit& visit) {
  return [&visit](auto& sink) {
    double buf[kGatherBlock];
    std::ptrdiff_t k = 0;
    const auto get = [&buf](std::ptrdiff_t i) { return buf[i]; };
    visit([&](double x) {
      buf[k++] = x;
      if (k == kGatherBlock) {
        sink.Run(k, get);
        k = 0;
      }
    });
    if (k > 0) sink.Run(k, get);
  };
}

// Pairs handed over one by one: Visit(put) calls put(x, y) for each pair.
template <class Visit>
auto GatheredPairs(const Visit& visit) {
  return [&visit](auto& sink) {
    double bx[kGatherBlock], by[kGatherBlock];
    std::ptrdiff_t k = 0;
    const auto gx = [&bx](std::ptrdiff_t i) { return bx[i]; };
    const auto gy = [&by](std::ptrdiff_t i) { return by[i]; };
    visit([&](double x, double y) {
      bx[k] = x;
      by[k] = y;
      if (++k == kGatherBlock) {
        sink.Run(k, gx, gy);
        k = 0;
      }
    });
    if (k > 0) sink.Run(k, gx, gy);
  };
}

// ---------------------------------------------------------------- results

// S - A B / N for sums S, A, B that are exact, to within 9ε of the result however much of
// S the subtraction takes.  Where the result is at least a quarter of A (B / N) that is
// the plain difference; otherwise the product and the quotient are taken exactly up to
// their last rounding: with q = B / N rounded, B - q N and A q - (A q rounded) are exact
// (fused multiply-add), so A B / N = A q + A (B - q N) / N is subtracted in two parts, to
// 2ε |result| + 8ε² |A B / N|.
inline double Corrected(double S, double A, double B, double N) {
  const double q = B / N, p = A * q, plain = S - p;
  if (std::fabs(plain) >= 0.25 * std::fabs(p)) return plain;
  const double r = std::fma(-q, N, B), pe = std::fma(A, q, -p);
  return plain - (pe + A * (r / N));
}

// Sums of the deviations of N values from Shift, in units of Scale:
// d = x Scale - Shift Scale, S1 = Σd, S2 = Σd², S3 = Σd³, S4 = Σd⁴ (S3 and S4 only when
// the order asked for them).
struct TSums {
  double N = 0.0;
  double Shift = 0.0;
  double Scale = 1.0;
  double S1 = 0.0, S2 = 0.0, S3 = 0.0, S4 = 0.0;

  // True when every value was finite.
  bool Finite() const { return std::isfinite(Shift) && std::isfinite(S1) && std::isfinite(S2); }
  // The mean correction, in units of Scale.
  double C() const { return S1 / N; }
  double Mean() const {
    if (!(N > 0.0)) return 0.0;
    return S1 == 0.0 ? Shift : Shift + C() / Scale;
  }
  // The distance x - mean of a value, in units of Scale: from the first mean (exact near
  // the values) less the correction, so that data far from zero keep the digits that a
  // distance from the rounded mean would lose.
  double Deviation(double x) const { return (x * Scale - Shift * Scale) - C(); }
  // The value standardized by the deviation Sd (in the data's units, as StdDev gives it);
  // NaN when Sd is NaN (a value was not finite), so that no finite number comes from it.
  double Standardized(double x, double Sd) const { return Deviation(x) / (Sd * Scale); }
  // The central sums Σ(x - mean)^k in units of Scale^k (the even ones never negative; NaN
  // stays NaN).
  double M2() const {
    const double m = Corrected(S2, S1, S1, N);
    return m < 0.0 ? 0.0 : m;
  }
  double M3() const {
    const double c = C();
    return S3 - 3.0 * c * S2 + 2.0 * N * c * c * c;
  }
  double M4() const {
    const double c = C(), c2 = c * c;
    const double m = S4 - 4.0 * c * S3 + 6.0 * c2 * S2 - 3.0 * N * c2 * c2;
    return m < 0.0 ? 0.0 : m;
  }
  // Σ(x - mean)² (+infinity beyond the double range).  NaN when a value was not finite.
  double SumSq() const { return Finite() ? M2() / Scale / Scale : kNaN; }
  // The variance with the divisor N - 1 (N - 1 <= 0: 0), with the divisor N when
  // Population is true.
  double Variance(bool Population = false) const {
    if (!Finite()) return kNaN;
    const double div = Population ? N : N - 1.0;
    return div > 0.0 ? M2() / div / Scale / Scale : 0.0;
  }
  // The standard deviation, √Variance(Population), found without leaving the range of
  // normal doubles in between (data of 1e-160 have a variance below it).
  double StdDev(bool Population = false) const {
    if (!Finite()) return kNaN;
    const double div = Population ? N : N - 1.0;
    return div > 0.0 ? std::sqrt(M2() / div) / Scale : 0.0;
  }
  // The standard deviation that goes with VarianceOr1: 1 for fewer than three values.
  double StdDevOr1() const {
    if (!Finite()) return kNaN;
    return N < 3.0 ? 1.0 : StdDev();
  }
  // The variance as the vectors, matrices and the table define it: divisor N - 1, and 1
  // for fewer than three values; NaN when a value was not finite.
  double VarianceOr1() const {
    if (!Finite()) return kNaN;
    return N < 3.0 ? 1.0 : Variance();
  }
  // Skewness M3 / N / s³ and excess kurtosis M4 / N / s⁴ - 3 with s the standard deviation
  // of divisor N - 1 (the library's definition); both 0 when s is 0 or N < 2.  Needs
  // the order 4.  NaN when a value was not finite.
  void SkewKurt(double& Skewness, double& Kurtosis) const {
    Skewness = 0.0;
    Kurtosis = 0.0;
    if (!Finite()) {
      Skewness = Kurtosis = kNaN;
      return;
    }
    if (N < 2.0) return;
    const double s = std::sqrt(M2() / (N - 1.0));
    if (s == 0.0) return;
    Skewness = M3() / N / (s * s * s);
    Kurtosis = M4() / N / (s * s * s * s) - 3.0;
  }
};

// Pearson's coefficient from the central sums of products C and of squares Vx, Vy of N
// pairs: within [-1, 1]; 0 when Vx or Vy is 0; the sign of C for two pairs (two distinct
// points lie on a line); NaN stays NaN.
inline double CorrelationOf(double C, double Vx, double Vy, double N) {
  if (std::isnan(C) || std::isnan(Vx) || std::isnan(Vy)) return kNaN;
  if (Vx <= 0.0 || Vy <= 0.0) return 0.0;
  if (N == 2.0) return C > 0.0 ? 1.0 : C < 0.0 ? -1.0 : 0.0;
  return std::clamp(C / std::sqrt(Vx) / std::sqrt(Vy), -1.0, 1.0);
}

// Sums of the deviations of N pairs from (ShiftX, ShiftY), in units of (ScaleX, ScaleY):
// Sx = Σdx, Sy = Σdy, Sxx = Σdx², Syy = Σdy², Sxy = Σdx dy.
struct TPairSums {
  double N = 0.0;
  double ShiftX = 0.0, ShiftY = 0.0, ScaleX = 1.0, ScaleY = 1.0;
  double Sx = 0.0, Sy = 0.0, Sxx = 0.0, Syy = 0.0, Sxy = 0.0;

  bool Finite() const {
    return std::isfinite(ShiftX) && std::isfinite(ShiftY) && std::isfinite(Sxx) && std::isfinite(Syy);
  }
  TSums X() const { return TSums{N, ShiftX, ScaleX, Sx, Sxx, 0.0, 0.0}; }
  TSums Y() const { return TSums{N, ShiftY, ScaleY, Sy, Syy, 0.0, 0.0}; }
  // The central sum of products Σ(x - mean x)(y - mean y) in units of ScaleX ScaleY.
  double Cxy() const { return Corrected(Sxy, Sx, Sy, N); }
  // Σ(x - mean x)(y - mean y); NaN when a value was not finite.
  double CoSum() const { return Finite() ? Cxy() / ScaleX / ScaleY : kNaN; }
  // The covariance with the divisor N - 1 (0 for N < 2).
  double Covariance() const {
    if (!Finite()) return kNaN;
    return N > 1.0 ? Cxy() / (N - 1.0) / ScaleX / ScaleY : 0.0;
  }
  // Pearson's correlation coefficient, within [-1, 1]; 0 when either variable has no
  // variance (no correlation); two distinct points give +1 or -1; NaN when a value was
  // not finite.
  double Correlation() const {
    if (!Finite()) return kNaN;
    return CorrelationOf(Cxy(), X().M2(), Y().M2(), N);
  }
};

// ---------------------------------------------------------------- passes

// Four chains: two pairs of lanes (SSE2 registers on x86-64, vector operations of the
// compiler on any target), each lane an IEEE double summed in its own order, so that the
// results do not depend on the machine.
using TLanes = double __attribute__((vector_size(16)));
struct TChains {
  TLanes A = {0.0, 0.0}, B = {0.0, 0.0};
  double Total() const { return (A[0] + A[1]) + (B[0] + B[1]); }
};
using TLaneBits = std::uint64_t __attribute__((vector_size(16)));
inline TLanes AbsLanes(TLanes x) {
  constexpr std::uint64_t kMag = 0x7fffffffffffffffull;
  return std::bit_cast<TLanes>(std::bit_cast<TLaneBits>(x) & TLaneBits{kMag, kMag});
}
// The larger of m and x per lane; a NaN x is passed over.
inline TLanes MaxLanes(TLanes m, TLanes x) { return x > m ? x : m; }
// Values k and k + 1 of a run.
template <class Get>
[[gnu::always_inline]] inline TLanes LoadLanes(const Get& get, std::ptrdiff_t k) {
  return TLanes{get(k), get(k + 1)};
}

// Calls Pair(x, y) with the lanes of values k, k + 1 and k + 2, k + 3 of a run of n values,
// four at a time, then One(x) with the lanes (value, 0) of each of the last n mod 4.
template <class Get, class PairF, class OneF>
[[gnu::always_inline]] inline void ForLanes(std::ptrdiff_t n, const Get& get, const PairF& Pair, const OneF& One) {
  const std::ptrdiff_t n4 = n - n % 4;
  for (std::ptrdiff_t k = 0; k < n4; k += 4) Pair(LoadLanes(get, k), LoadLanes(get, k + 2));
  for (std::ptrdiff_t k = n4; k < n; ++k) One(TLanes{get(k), 0.0});
}

// The deviations and their powers and products are summed in blocks of this many values,
// each block's sum then added to the total: the running sums stay small where the
// deviations drift (a trend in the data), so that the correction of the mean keeps its
// digits, and no sum of many values errs by more than about (B/4 + n/B) roundings.
constexpr std::ptrdiff_t kDeviationBlock = 1024;

// The first pass: count, the sum of the distances x - H from the first value H (0 when
// that is not finite) and the largest of their magnitudes, in four chains.
struct TSumPass {
  double N = 0.0;
  double H = 0.0;
  TChains S, D;
  // H from the first value x.
  void Start(double x) {
    if (N == 0.0) H = std::isfinite(x) ? x : 0.0;
  }
  template <class Get>
  void Run(std::ptrdiff_t n, const Get& get) {
    if (n <= 0) return;
    Start(get(0));
    TLanes s0 = S.A, s1 = S.B, m0 = D.A, m1 = D.B;
    const TLanes h = {H, H}, h1 = {H, 0.0};  // h1 for the lanes (value, 0) of the last values
    ForLanes(
        n, get,
        [&](TLanes x, TLanes y) {
          const TLanes dx = x - h, dy = y - h;
          s0 += dx;
          s1 += dy;
          m0 = MaxLanes(m0, AbsLanes(dx));
          m1 = MaxLanes(m1, AbsLanes(dy));
        },
        [&](TLanes x) {
          const TLanes dx = x - h1;
          s0 += dx;
          m0 = MaxLanes(m0, AbsLanes(dx));
        });
    S.A = s0;
    S.B = s1;
    D.A = m0;
    D.B = m1;
    N += static_cast<double>(n);
  }
  void Repeat(double x, double times) {
    if (!(times > 0.0)) return;
    Start(x);
    S.A[0] += (x - H) * times;
    D.A[0] = std::max(D.A[0], std::fabs(x - H));
    N += times;
  }
  // The sum of the distances from H.
  double Sum() const { return S.Total(); }
  // The largest distance from H (NaN values passed over; +infinity where a distance
  // overflowed).
  double MaxDistance() const { return std::max(std::max(D.A[0], D.A[1]), std::max(D.B[0], D.B[1])); }
};

// The largest magnitude of the values (NaN values passed over) and whether every value is
// finite.
struct TMaxAbsPass {
  double Max = 0.0;
  bool AllFinite = true;
  template <class Get>
  void Run(std::ptrdiff_t n, const Get& get) {
    TLanes m0 = {Max, 0.0}, m1 = {0.0, 0.0}, f = {0.0, 0.0};  // f: x - x, NaN where x is not finite
    ForLanes(
        n, get,
        [&](TLanes x, TLanes y) {
          m0 = MaxLanes(m0, AbsLanes(x));
          m1 = MaxLanes(m1, AbsLanes(y));
          f += (x - x) + (y - y);
        },
        [&](TLanes x) {
          m0 = MaxLanes(m0, AbsLanes(x));
          f += x - x;
        });
    Max = std::max(std::max(m0[0], m0[1]), std::max(m1[0], m1[1]));
    AllFinite = AllFinite && f[0] == 0.0 && f[1] == 0.0;
  }
  void Repeat(double x, double times) {
    if (!(times > 0.0)) return;
    AllFinite = AllFinite && std::isfinite(x);
    Max = std::fabs(x) > Max ? std::fabs(x) : Max;
  }
};

// The sum of the distances from H in units of Scale, for the rare values whose plain sum
// overflows.
struct TScaledSumPass {
  double Scale = 1.0, H = 0.0;
  double S = 0.0;
  template <class Get>
  void Run(std::ptrdiff_t n, const Get& get) {
    for (std::ptrdiff_t k = 0; k < n; ++k) S += get(k) * Scale - H * Scale;
  }
  void Repeat(double x, double times) {
    if (!(times > 0.0)) return;
    S += (x * Scale - H * Scale) * times;
  }
};

// The sum s + e of x and s with the error e of its rounding, exactly (per lane).
inline void TwoSumLanes(TLanes& s, TLanes x, TLanes& e) {
  const TLanes t = s + x, z = t - s;
  e += (s - (t - z)) + (x - z);
  s = t;
}

// The mean alone, in one pass: the sum compensated (each chain keeps the exact error of
// its additions), which rounds the mean as the second pass's correction does.
struct TCompSumPass {
  double N = 0.0;
  TChains S, E;
  template <class Get>
  void Run(std::ptrdiff_t n, const Get& get) {
    TLanes s0 = S.A, s1 = S.B, e0 = E.A, e1 = E.B;
    ForLanes(
        n, get,
        [&](TLanes x, TLanes y) {
          TwoSumLanes(s0, x, e0);
          TwoSumLanes(s1, y, e1);
        },
        [&](TLanes x) { TwoSumLanes(s0, x, e0); });
    S.A = s0;
    S.B = s1;
    E.A = e0;
    E.B = e1;
    N += static_cast<double>(n);
  }
  void Repeat(double x, double times) {
    if (!(times > 0.0)) return;
    TwoSumLanes(S.A, TLanes{x * times, 0.0}, E.A);
    N += times;
  }
  // The four chains and their errors added up, the chains' sums with their errors too:
  // the sum Hi and what its rounding left, Lo.
  void SumParts(double& Hi, double& Lo) const {
    TLanes s = {0.0, 0.0}, e = E.A + E.B;
    TwoSumLanes(s, S.A, e);
    TwoSumLanes(s, S.B, e);
    TLanes t = {s[0], 0.0};
    TwoSumLanes(t, TLanes{s[1], 0.0}, e);
    Hi = t[0];
    Lo = e[0] + e[1];
  }
  double Sum() const {
    double hi, lo;
    SumParts(hi, lo);
    return hi + lo;
  }
};

// The mean of N values whose compensated sum is Hi + Lo: the quotient, corrected by what
// it leaves of the sum (found exactly by the fused multiply-add), so that it is rounded
// once from the exact mean, nearly always, and equal values give themselves.
inline double MeanOfParts(double Hi, double Lo, double N) {
  const double m = (Hi + Lo) / N;
  if (!std::isfinite(m)) return m;
  return m + (std::fma(-m, N, Hi) + Lo) / N;
}

// The second pass: sums of the powers 1..Order of d = x Scale - Shift (Shift already in
// units of Scale), in four chains; the first power in blocks.
template <int Order>
struct TPowerPass {
  static_assert(Order >= 1 && Order <= 4);
  double N = 0.0;
  double Shift = 0.0, Scale = 1.0;
  TChains P[Order];  // P[p - 1]: the power p
  template <bool Scaled, class Get>
  void RunAs(std::ptrdiff_t n, const Get& get) {
    const TLanes sh = {Shift, Shift}, sc = {Scale, Scale};
    auto dev = [&](TLanes x) { return Scaled ? x * sc - sh : x - sh; };
    const std::ptrdiff_t n4 = n - n % 4;
    for (std::ptrdiff_t k0 = 0; k0 < n4; k0 += kDeviationBlock) {
      const std::ptrdiff_t k1 = std::min(n4, k0 + kDeviationBlock);
      // The block's sums in registers, added to the totals (in memory) after the block.
      TLanes s[Order], t[Order];
      for (int p = 0; p < Order; ++p) s[p] = t[p] = TLanes{0.0, 0.0};
      for (std::ptrdiff_t k = k0; k < k1; k += 4) {
        const TLanes x = dev(LoadLanes(get, k)), y = dev(LoadLanes(get, k + 2));
        s[0] += x;
        t[0] += y;
        if constexpr (Order >= 2) {
          const TLanes x2 = x * x, y2 = y * y;
          s[1] += x2;
          t[1] += y2;
          if constexpr (Order >= 3) {
            s[2] += x2 * x;
            t[2] += y2 * y;
          }
          if constexpr (Order >= 4) {
            s[3] += x2 * x2;
            t[3] += y2 * y2;
          }
        }
      }
      for (int p = 0; p < Order; ++p) {
        P[p].A += s[p];
        P[p].B += t[p];
      }
    }
    for (std::ptrdiff_t k = n4; k < n; ++k) {
      const double x = get(k), d = Scaled ? x * Scale - Shift : x - Shift, d2 = d * d;
      P[0].A[0] += d;
      if constexpr (Order >= 2) P[1].A[0] += d2;
      if constexpr (Order >= 3) P[2].A[0] += d2 * d;
      if constexpr (Order >= 4) P[3].A[0] += d2 * d2;
    }
    N += static_cast<double>(n);
  }
  template <class Get>
  void Run(std::ptrdiff_t n, const Get& get) {
    if (Scale == 1.0)
      RunAs<false>(n, get);
    else
      RunAs<true>(n, get);
  }
  void Repeat(double x, double times) {
    if (!(times > 0.0)) return;
    const double d = x * Scale - Shift, d2 = d * d;
    N += times;
    P[0].A[0] += d * times;
    if constexpr (Order >= 2) P[1].A[0] += d2 * times;
    if constexpr (Order >= 3) P[2].A[0] += d2 * d * times;
    if constexpr (Order >= 4) P[3].A[0] += d2 * d2 * times;
  }
  double Total(int p) const { return P[p].Total(); }
};

// The second pass of pairs.
struct TPairPass {
  double N = 0.0;
  double ShiftX = 0.0, ShiftY = 0.0, ScaleX = 1.0, ScaleY = 1.0;
  TChains Sx, Sy, Sxx, Syy, Sxy;
  template <bool Scaled, class GetX, class GetY>
  void RunAs(std::ptrdiff_t n, const GetX& gx, const GetY& gy) {
    const TLanes hx = {ShiftX, ShiftX}, hy = {ShiftY, ShiftY}, cx = {ScaleX, ScaleX}, cy = {ScaleY, ScaleY};
    auto devx = [&](TLanes x) { return Scaled ? x * cx - hx : x - hx; };
    auto devy = [&](TLanes y) { return Scaled ? y * cy - hy : y - hy; };
    const std::ptrdiff_t n4 = n - n % 4;
    for (std::ptrdiff_t k0 = 0; k0 < n4; k0 += kDeviationBlock) {
      const std::ptrdiff_t k1 = std::min(n4, k0 + kDeviationBlock);
      // The block's sums in registers, added to the totals (in memory) after the block.
      TLanes sx0 = {0.0, 0.0}, sx1 = {0.0, 0.0}, sy0 = {0.0, 0.0}, sy1 = {0.0, 0.0};
      TLanes qxx0 = {0.0, 0.0}, qxx1 = {0.0, 0.0}, qyy0 = {0.0, 0.0}, qyy1 = {0.0, 0.0};
      TLanes qxy0 = {0.0, 0.0}, qxy1 = {0.0, 0.0};
      for (std::ptrdiff_t k = k0; k < k1; k += 4) {
        const TLanes x0 = devx(LoadLanes(gx, k)), x1 = devx(LoadLanes(gx, k + 2));
        const TLanes y0 = devy(LoadLanes(gy, k)), y1 = devy(LoadLanes(gy, k + 2));
        sx0 += x0;
        sx1 += x1;
        sy0 += y0;
        sy1 += y1;
        qxx0 += x0 * x0;
        qxx1 += x1 * x1;
        qyy0 += y0 * y0;
        qyy1 += y1 * y1;
        qxy0 += x0 * y0;
        qxy1 += x1 * y1;
      }
      Sx.A += sx0;
      Sx.B += sx1;
      Sy.A += sy0;
      Sy.B += sy1;
      Sxx.A += qxx0;
      Sxx.B += qxx1;
      Syy.A += qyy0;
      Syy.B += qyy1;
      Sxy.A += qxy0;
      Sxy.B += qxy1;
    }
    for (std::ptrdiff_t k = n4; k < n; ++k) {
      const double x = gx(k), y = gy(k);
      const double dx = Scaled ? x * ScaleX - ShiftX : x - ShiftX, dy = Scaled ? y * ScaleY - ShiftY : y - ShiftY;
      Sx.A[0] += dx;
      Sy.A[0] += dy;
      Sxx.A[0] += dx * dx;
      Syy.A[0] += dy * dy;
      Sxy.A[0] += dx * dy;
    }
    N += static_cast<double>(n);
  }
  template <class GetX, class GetY>
  void Run(std::ptrdiff_t n, const GetX& gx, const GetY& gy) {
    if (ScaleX == 1.0 && ScaleY == 1.0)
      RunAs<false>(n, gx, gy);
    else
      RunAs<true>(n, gx, gy);
  }
};

// The first pass of pairs: a first pass for each variable.
struct TPairSumPass {
  TSumPass X, Y;
  template <class GetX, class GetY>
  void Run(std::ptrdiff_t n, const GetX& gx, const GetY& gy) {
    X.Run(n, gx);
    Y.Run(n, gy);
  }
};

// Picks one variable of a source of pairs.
template <class Sink, bool First>
struct TPick {
  Sink& S;
  template <class GetX, class GetY>
  void Run(std::ptrdiff_t n, const GetX& gx, const GetY& gy) {
    if constexpr (First)
      S.Run(n, gx);
    else
      S.Run(n, gy);
  }
};

// The grid of the first mean of N values that lie within D of one of them: a power of two
// G at or below D / (2 √N), 0 for none (D 0, not finite, or so small that the grid would
// be finer than the normal doubles).  A mean on it lies within D / (4 √N) of where it was,
// and N (D / (4 √N))² = D² / 16 is at most an eighth of the central sum of squares (at
// least D² / 2): the correction stays small beside the spread.  Values of a coarser
// resolution (readings in steps of 2^-20, counts) then lie on one grid with the first
// mean, and their deviations and sums keep every digit.  Found from the exponents: D in
// [2^e, 2^(e + 1)), N in [2^k, 2^(k + 1)), 2 √N < 2^(j + 1) with j = ceil((k + 1) / 2),
// G = 2^(e - j - 1).
inline double GridFor(double D, double N) {
  constexpr std::uint64_t kExp = 0x7ff0000000000000ull;
  const std::uint64_t bd = std::bit_cast<std::uint64_t>(D) & kExp, bn = std::bit_cast<std::uint64_t>(N) & kExp;
  if (!(D > 0.0) || bd == kExp || !(N >= 1.0)) return 0.0;
  const std::uint64_t k = (bn >> 52) - 1023, down = (k + 2) / 2 + 1;  // j + 1
  if ((bd >> 52) <= down) return 0.0;
  return std::bit_cast<double>(bd - (down << 52));
}

// M rounded to the nearest multiple of the power of two G (M where G is 0 or M a multiple
// already).
inline double OnGrid(double M, double G) {
  if (!(G > 0.0)) return M;
  const std::uint64_t eg = std::bit_cast<std::uint64_t>(G);
  const double inverse = std::bit_cast<double>((std::uint64_t{2046} << 52) - eg);  // 1 / G, exact
  const double q = M * inverse, a = std::fabs(q);
  if (!(a < 0x1p52)) return M;  // a whole multiple already (or NaN)
  return std::copysign((a + 0x1p52) - 0x1p52, q) * G;
}

// The first mean m0 and the scale of N values (N > 0) whose distances from H sum to S and
// are at most D: m0 = H + S / N, on the grid GridFor.  False when S or |H| + D is not
// finite: the caller finds the largest magnitude and sums the distances again in units of
// Scale (m0 is NaN or infinite until then).
inline bool FirstMeanOf(double N, double H, double S, double D, double& Mean0, double& Scale) {
  const double big = std::fabs(H) + D;  // at least the largest magnitude, up to a rounding
  Scale = ScaleFor(big);
  Mean0 = H + S / N;
  if (!std::isfinite(S) || !std::isfinite(big)) return false;
  Mean0 = OnGrid(Mean0, GridFor(D, N));
  return true;
}

// The first mean m0 and the scale of a variable, from its first pass; Src is visited again
// only when the sum or a distance overflowed.  m0 is NaN or infinite when a value is.
template <class Src>
void FirstMean(const Src& src, const TSumPass& first, double& Mean0, double& Scale) {
  if (first.N == 0.0) {
    Mean0 = 0.0;
    Scale = 1.0;
    return;
  }
  const double D = first.MaxDistance();
  if (FirstMeanOf(first.N, first.H, first.Sum(), D, Mean0, Scale)) return;
  TMaxAbsPass big;
  src(big);
  Scale = ScaleFor(big.Max);
  if (!big.AllFinite) return;  // m0 stays NaN or infinite
  TScaledSumPass again;
  again.Scale = Scale;
  again.H = first.H;
  src(again);
  Mean0 = OnGrid((first.H * Scale + again.S / first.N) / Scale, GridFor(D, first.N));
}

// ---------------------------------------------------------------- moments

// The sums of the powers 1..Order of the deviations from Shift, in units of Scale (a power
// of two, from ScaleFor), in one pass.  With Shift close to the mean, the sums are accurate
// and their correction (TSums) exact.
template <int Order, class Src>
TSums MomentsAbout(const Src& src, double Shift, double Scale) {
  TSums r;
  r.Shift = Shift;
  r.Scale = Scale;
  TPowerPass<Order> pass;
  pass.Shift = Shift * Scale;
  pass.Scale = Scale;
  src(pass);
  r.N = pass.N;
  r.S1 = pass.Total(0);
  if constexpr (Order >= 2) r.S2 = pass.Total(1);
  if constexpr (Order >= 3) r.S3 = pass.Total(2);
  if constexpr (Order >= 4) r.S4 = pass.Total(3);
  return r;
}

// The form of the first version of this header, with the count given: the pass counts
// the values itself, N is not needed.
template <int Order, class Src>
TSums MomentsAbout(const Src& src, double /*N*/, double Shift, double Scale) {
  return MomentsAbout<Order>(src, Shift, Scale);
}

// Mean and central sums of the powers 2..Order of the values of Src, in two passes (three
// when their sum overflows).  No values: N = 0 and every sum 0.
template <int Order, class Src>
TSums Moments(const Src& src) {
  if constexpr (Order == 1) {
    // The mean alone: one compensated pass; the two passes only where the sum overflowed
    // (values near 1e308) or a value is not finite.
    TCompSumPass pass;
    src(pass);
    if (pass.N == 0.0) return TSums{};
    double hi, lo;
    pass.SumParts(hi, lo);
    const double mean = MeanOfParts(hi, lo, pass.N);
    if (std::isfinite(mean)) return TSums{pass.N, mean, 1.0, 0.0, 0.0, 0.0, 0.0};
  }
  TSumPass first;
  src(first);
  if (first.N == 0.0) return TSums{};
  double m0 = 0.0, scale = 1.0;
  FirstMean(src, first, m0, scale);
  return MomentsAbout<Order>(src, m0, scale);
}

// The mean of the n values get(k), k = 0..n-1, as every mean of the library is found.
template <class Get>
double MeanOf(std::ptrdiff_t n, const Get& get) {
  return Moments<1>(Run(n, get)).Mean();
}

// Every value of a store takes part.
struct TTakeAll {
  bool operator()(std::ptrdiff_t, std::ptrdiff_t) const { return true; }
};

// The moments of each of the Rows rows of a column-major store of Cols columns (value
// (c, r), 0-based, at P[c Ld + r]), of the values for which Take(c, r) holds, found
// together and handed to Out(r, sums) row by row: found as Moments<Order> finds them for
// one variable (the same first mean, scale and correction; the mean alone compensated),
// with the rows side by side (in groups that stay in the cache) so that short rows cost
// no more than their values.
template <int Order, class T, class OutF, class TakeF = TTakeAll>
void RowMoments(const T* P, std::ptrdiff_t Ld, std::ptrdiff_t Cols, std::ptrdiff_t Rows, const OutF& Out,
                const TakeF& Take = TakeF()) {
  static_assert(Order >= 1 && Order <= 4);
  constexpr std::ptrdiff_t kGroup = 256;
  // Row r alone, for the rare row whose sum overflowed or holds a value that is not finite.
  const auto alone = [&](std::ptrdiff_t r) {
    return Moments<Order>(Gathered([&](auto put) {
      for (std::ptrdiff_t c = 0; c < Cols; ++c)
        if (Take(c, r)) put(static_cast<double>(P[c * Ld + r]));
    }));
  };
  const auto value = [&](std::ptrdiff_t c, std::ptrdiff_t r) {
    return Take(c, r) ? static_cast<double>(P[c * Ld + r]) : 0.0;
  };
  for (std::ptrdiff_t r0 = 0; r0 < Rows; r0 += kGroup) {
    const std::ptrdiff_t g = std::min(kGroup, Rows - r0);
    constexpr bool all = std::is_same_v<TakeF, TTakeAll>;
    double n[kGroup];
    std::fill(n, n + g, all ? static_cast<double>(Cols) : 0.0);
    if constexpr (!all)
      for (std::ptrdiff_t c = 0; c < Cols; ++c)
        for (std::ptrdiff_t r = 0; r < g; ++r) n[r] += Take(c, r0 + r) ? 1.0 : 0.0;
    if constexpr (Order == 1) {
      // The means alone: the rows' sums compensated, pairs of rows in a pair of lanes.
      TLanes sum[kGroup / 2], err[kGroup / 2];
      std::fill(sum, sum + (g + 1) / 2, TLanes{0.0, 0.0});
      std::fill(err, err + (g + 1) / 2, TLanes{0.0, 0.0});
      for (std::ptrdiff_t c = 0; c < Cols; ++c) {
        if constexpr (all) {
          const T* q = P + c * Ld + r0;
          for (std::ptrdiff_t j = 0; j < g / 2; ++j)
            TwoSumLanes(sum[j], TLanes{static_cast<double>(q[2 * j]), static_cast<double>(q[2 * j + 1])}, err[j]);
        } else {
          for (std::ptrdiff_t j = 0; j < g / 2; ++j)
            TwoSumLanes(sum[j], TLanes{value(c, r0 + 2 * j), value(c, r0 + 2 * j + 1)}, err[j]);
        }
        if (g % 2 != 0) TwoSumLanes(sum[g / 2], TLanes{value(c, r0 + g - 1), 0.0}, err[g / 2]);
      }
      for (std::ptrdiff_t r = 0; r < g; ++r) {
        const double mean = n[r] == 0.0 ? 0.0 : MeanOfParts(sum[r / 2][r % 2], err[r / 2][r % 2], n[r]);
        if (std::isfinite(mean))
          Out(r0 + r, TSums{n[r], mean, 1.0, 0.0, 0.0, 0.0, 0.0});
        else
          Out(r0 + r, alone(r0 + r));
      }
      continue;
    }
    double h[kGroup], shift[kGroup], scale[kGroup], p[Order][kGroup], block[Order][kGroup];
    bool single[kGroup];
    // The first pass: the sums of the distances from each row's first value (in shift) and
    // the largest of their magnitudes (in scale).
    std::fill(h, h + g, 0.0);
    std::fill(shift, shift + g, 0.0);
    std::fill(scale, scale + g, 0.0);
    if constexpr (all) {
      if (Cols > 0)
        for (std::ptrdiff_t r = 0; r < g; ++r) h[r] = static_cast<double>(P[r0 + r]);
    } else {
      for (std::ptrdiff_t r = 0; r < g; ++r)
        for (std::ptrdiff_t c = 0; c < Cols; ++c)
          if (Take(c, r0 + r)) {
            h[r] = static_cast<double>(P[c * Ld + r0 + r]);
            break;
          }
    }
    for (std::ptrdiff_t r = 0; r < g; ++r)
      if (!std::isfinite(h[r])) h[r] = 0.0;
    for (std::ptrdiff_t c = 0; c < Cols; ++c)
      for (std::ptrdiff_t r = 0; r < g; ++r) {
        const double d = Take(c, r0 + r) ? static_cast<double>(P[c * Ld + r0 + r]) - h[r] : 0.0;
        shift[r] += d;
        scale[r] = std::max(scale[r], std::fabs(d));
      }
    for (std::ptrdiff_t r = 0; r < g; ++r) {
      double m0 = 0.0, sc = 1.0;
      single[r] = n[r] > 0.0 && !FirstMeanOf(n[r], h[r], shift[r], scale[r], m0, sc);  // the sum overflowed
      shift[r] = m0 * sc;
      scale[r] = sc;
      for (int k = 0; k < Order; ++k) p[k][r] = block[k][r] = 0.0;
    }
    for (std::ptrdiff_t c = 0; c < Cols; ++c) {
      for (std::ptrdiff_t r = 0; r < g; ++r) {
        const double d = Take(c, r0 + r) ? static_cast<double>(P[c * Ld + r0 + r]) * scale[r] - shift[r] : 0.0;
        block[0][r] += d;
        if constexpr (Order >= 2) {
          const double d2 = d * d;
          block[1][r] += d2;
          if constexpr (Order >= 3) block[2][r] += d2 * d;
          if constexpr (Order >= 4) block[3][r] += d2 * d2;
        }
      }
      // The sums in blocks of columns, as Moments sums them in blocks.
      if ((c + 1) % kDeviationBlock == 0 || c + 1 == Cols)
        for (int k = 0; k < Order; ++k)
          for (std::ptrdiff_t r = 0; r < g; ++r) {
            p[k][r] += block[k][r];
            block[k][r] = 0.0;
          }
    }
    for (std::ptrdiff_t r = 0; r < g; ++r) {
      if (single[r]) {
        Out(r0 + r, alone(r0 + r));
        continue;
      }
      TSums m{n[r], shift[r] / scale[r], scale[r], p[0][r], 0.0, 0.0, 0.0};
      if constexpr (Order >= 2) m.S2 = p[1][r];
      if constexpr (Order >= 3) m.S3 = p[2][r];
      if constexpr (Order >= 4) m.S4 = p[3][r];
      Out(r0 + r, m);
    }
  }
}

// The sums of a pair about given shifts and scales, in one pass.
template <class Src2>
TPairSums CoMomentsAbout(const Src2& src, double ShiftX, double ScaleX, double ShiftY, double ScaleY) {
  TPairSums r;
  r.ShiftX = ShiftX;
  r.ShiftY = ShiftY;
  r.ScaleX = ScaleX;
  r.ScaleY = ScaleY;
  TPairPass pass;
  pass.ShiftX = ShiftX * ScaleX;
  pass.ShiftY = ShiftY * ScaleY;
  pass.ScaleX = ScaleX;
  pass.ScaleY = ScaleY;
  src(pass);
  r.N = pass.N;
  r.Sx = pass.Sx.Total();
  r.Sy = pass.Sy.Total();
  r.Sxx = pass.Sxx.Total();
  r.Syy = pass.Syy.Total();
  r.Sxy = pass.Sxy.Total();
  return r;
}

// The form of the first version of this header, with the count given (not needed).
template <class Src2>
TPairSums CoMomentsAbout(const Src2& src, double /*N*/, double ShiftX, double ScaleX, double ShiftY, double ScaleY) {
  return CoMomentsAbout(src, ShiftX, ScaleX, ShiftY, ScaleY);
}

// Means, central sums of squares and the central sum of products of the pairs of Src, in
// two passes.  No pairs: N = 0.
template <class Src2>
TPairSums CoMoments(const Src2& src) {
  TPairSumPass first;
  src(first);
  if (first.X.N == 0.0) return TPairSums{};
  double mx = 0.0, my = 0.0, cx = 1.0, cy = 1.0;
  const auto srcX = [&src](auto& sink) {
    TPick<std::remove_reference_t<decltype(sink)>, true> pick{sink};
    src(pick);
  };
  const auto srcY = [&src](auto& sink) {
    TPick<std::remove_reference_t<decltype(sink)>, false> pick{sink};
    src(pick);
  };
  FirstMean(srcX, first.X, mx, cx);
  FirstMean(srcY, first.Y, my, cy);
  return CoMomentsAbout(src, mx, cx, my, cy);
}

// The largest magnitude of the values of Src (0 for none); NaN values are passed over.
template <class Src>
double MaxAbsOf(const Src& src) {
  TMaxAbsPass big;
  src(big);
  return big.Max;
}

// ---------------------------------------------------------------- norms

// The sum of the squares of n values get(k), as a norm needs it: Scale is 1 when the
// plain sum holds (a finite sum of at least 2^-960, where underflowed squares cannot
// matter, or 0 from zeros only); otherwise the squares are summed again in units of the
// power of two that brings the largest magnitude into [1, 2), and Scale is that power.
// The sum of squares is then Sum / Scale², the norm √Sum / Scale.  A NaN value gives a NaN
// sum, an infinite one an infinite sum.
template <class Get>
[[gnu::always_inline]] inline void SumOfSquares(std::ptrdiff_t n, const Get& get, double& Sum, double& Scale) {
  TLanes q0 = {0.0, 0.0}, q1 = {0.0, 0.0};
  ForLanes(
      n, get,
      [&](TLanes x, TLanes y) {
        q0 += x * x;
        q1 += y * y;
      },
      [&](TLanes x) { q0 += x * x; });
  Sum = (q0[0] + q0[1]) + (q1[0] + q1[1]);
  Scale = 1.0;
  if (std::isnan(Sum) || (std::isfinite(Sum) && Sum >= 0x1p-960)) return;
  double big = 0.0;
  for (std::ptrdiff_t k = 0; k < n; ++k) big = std::max(big, std::fabs(get(k)));
  if (big == 0.0 || !std::isfinite(big)) return;  // zeros only, or an infinite value
  Scale = std::ldexp(1.0, std::min(-std::ilogb(big), 1023));
  double s = 0.0;
  for (std::ptrdiff_t k = 0; k < n; ++k) {
    const double x = get(k) * Scale;
    s += x * x;
  }
  Sum = s;
}

// √Σ get(k)² without overflow or underflow in between.
template <class Get>
[[gnu::always_inline]] inline double EuclideanNorm(std::ptrdiff_t n, const Get& get) {
  double sum = 0.0, scale = 1.0;
  SumOfSquares(n, get, sum, scale);
  return scale == 1.0 ? std::sqrt(sum) : std::sqrt(sum) / scale;
}

// Σ get(k)², +infinity beyond the double range, rounded once where it falls below the
// normal range.
template <class Get>
[[gnu::always_inline]] inline double SquaredNorm(std::ptrdiff_t n, const Get& get) {
  double sum = 0.0, scale = 1.0;
  SumOfSquares(n, get, sum, scale);
  return scale == 1.0 ? sum : sum / scale / scale;
}

}  // namespace qyr::meanvarimpl
