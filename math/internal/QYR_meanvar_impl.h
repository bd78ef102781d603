// Means, variances, higher moments and cross products of data, computed so that data far
// from zero (time stamps, coordinates, absolute temperatures, counts near 2^31), data
// close to the ends of the double range (1e-160, 1e154) and constant data give what
// exact sums over the same doubles give.  Every statistics routine of the math package
// that sums moments or cross products takes them from here.
//
// What it offers
//   Moments<Order>(Src)            mean and the central sums of powers 2..Order (Order 1
//                                  for the mean alone, up to 4) of one variable: two
//                                  passes, see below.
//   MomentsAbout<Order>(Src, ...)  the same sums about a given shift, in one pass.
//   CoMoments(Src2)                means, central sums of squares and the central sum of
//                                  products of a pair of variables: two passes.
//   CoMomentsAbout(Src2, ...)      the same about given shifts, in one pass.
//   TSums / TPairSums              the results: raw sums about the shift and, from them,
//                                  Mean(), SumSq(), Variance(), StdDev(), VarianceOr1(),
//                                  StdDevOr1(), SkewKurt(),
//                                  CoSum(), Covariance(), Correlation().
//   Run(n, get), ColumnMajorBlock(p, ld, cols, rows), Gathered(visit), Paired(n, gx, gy),
//   GatheredPairs(visit)
//                                  the sources: a run of indexed values, or values handed
//                                  over one by one (gathered into blocks so that the sums
//                                  keep their independent chains).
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
//   1. The first pass sums the values (four independent chains) and finds the largest
//      magnitude.  m0 = sum / n, rounded to a multiple of the unit in the last place of
//      the largest magnitude, is a first mean.
//   2. The deviations are taken in units of a power of two, Scale, chosen from the largest
//      magnitude (1 for magnitudes between 2^-100 and 2^100): d = x Scale - m0 Scale.
//      Multiplying by a power of two is exact, so the scaled sums round exactly as the
//      unscaled ones would, and neither the squares nor the fourth powers leave the double
//      range, whatever the magnitude of the data.
//   3. The second pass sums d, d², d³, d⁴ (and dx dy for pairs).  Because m0 is close to
//      the mean, the deviations lose no digits; the sum of d, S1 (a compensated sum), is
//      what m0 lost in rounding, and the correction c = S1 / n turns the sums into central
//      sums exactly:
//        M2 = S2 - n c²,  M3 = S3 - 3 c S2 + 2 n c³,  M4 = S4 - 4 c S3 + 6 c² S2 - 3 n c⁴,
//        C  = Sxy - n cx cy,   mean = m0 + c / Scale.
//      Constant data give deviations that are all equal, so M2 comes out exactly 0 and the
//      mean exactly the constant.
//   4. Only when the first sum is not finite although every value is (values near
//      1e308), the values are summed once more in units of Scale.
//
// NaN and infinity: a NaN or infinite value propagates.  The mean comes out NaN or
// infinite and every central sum NaN, so every variance, deviation, skewness, kurtosis,
// covariance and correlation taken from them is NaN: never a finite number from a NaN.
// TSums::Finite() tells the callers that must not take their shortcuts (the variance 1
// below three values, the correlation 0 without variance) on such data.
//
// Cost: two passes of four independent chains each; at 1e5 values this is faster than one
// pass of dependent sums.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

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
  double Mean() const { return N > 0.0 ? Shift + C() / Scale : 0.0; }
  // The central sums Σ(x - mean)^k in units of Scale^k (the even ones never negative; NaN
  // stays NaN).
  double M2() const {
    const double m = S2 - S1 * C();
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
  double Cxy() const { return Sxy - Sx * (Sy / N); }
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

// Four chains of a compensated sum (each chain adds with the exact error of its addition
// kept aside), for the sums of deviations: they are what the first mean lost, and they
// correct the mean to within its own rounding even where the deviations' running sums
// grow large (drifting data).
struct TCompSum4 {
  double S[4] = {0.0, 0.0, 0.0, 0.0};
  double E[4] = {0.0, 0.0, 0.0, 0.0};
  void Add(int j, double d) {
    const double t = S[j] + d, z = t - S[j];
    E[j] += (S[j] - (t - z)) + (d - z);
    S[j] = t;
  }
  double Total() const { return ((S[0] + S[1]) + (S[2] + S[3])) + ((E[0] + E[1]) + (E[2] + E[3])); }
};

// The first pass: count, sum and largest magnitude, in four chains.
struct TSumPass {
  double N = 0.0;
  double S[4] = {0.0, 0.0, 0.0, 0.0};
  double M[4] = {0.0, 0.0, 0.0, 0.0};
  template <class Get>
  void Run(std::ptrdiff_t n, const Get& get) {
    double s[4] = {S[0], S[1], S[2], S[3]}, m[4] = {M[0], M[1], M[2], M[3]};
    const std::ptrdiff_t n4 = n - n % 4;
    for (std::ptrdiff_t k = 0; k < n4; k += 4)
      for (int j = 0; j < 4; ++j) {
        const double x = get(k + j);
        s[j] += x;
        m[j] = std::max(m[j], std::fabs(x));
      }
    for (std::ptrdiff_t k = n4; k < n; ++k) {
      const double x = get(k);
      s[0] += x;
      m[0] = std::max(m[0], std::fabs(x));
    }
    for (int j = 0; j < 4; ++j) {
      S[j] = s[j];
      M[j] = m[j];
    }
    N += static_cast<double>(n);
  }
  void Repeat(double x, double times) {
    if (!(times > 0.0)) return;
    S[0] += x * times;
    M[0] = std::max(M[0], std::fabs(x));
    N += times;
  }
  double Sum() const { return (S[0] + S[1]) + (S[2] + S[3]); }
  double MaxAbs() const { return std::max(std::max(M[0], M[1]), std::max(M[2], M[3])); }
};

// The sum in units of Scale, for the rare values whose plain sum overflows; and whether
// every value is finite.
struct TScaledSumPass {
  double Scale = 1.0;
  double S = 0.0;
  bool AllFinite = true;
  template <class Get>
  void Run(std::ptrdiff_t n, const Get& get) {
    for (std::ptrdiff_t k = 0; k < n; ++k) {
      const double x = get(k);
      AllFinite = AllFinite && std::isfinite(x);
      S += x * Scale;
    }
  }
  void Repeat(double x, double times) {
    if (!(times > 0.0)) return;
    AllFinite = AllFinite && std::isfinite(x);
    S += x * Scale * times;
  }
};

// The second pass: sums of the powers 1..Order of d = x Scale - Shift (Shift already in
// units of Scale), in four chains; the first power compensated.
template <int Order>
struct TPowerPass {
  static_assert(Order >= 1 && Order <= 4);
  double N = 0.0;
  double Shift = 0.0, Scale = 1.0;
  TCompSum4 P1;
  double P[Order][4] = {};  // P[p - 1][j]: chain j of the power p = 2..Order (P[0] unused)
  template <bool Scaled, class Get>
  void RunAs(std::ptrdiff_t n, const Get& get) {
    TCompSum4 s1 = P1;
    double acc[Order][4];
    for (int p = 0; p < Order; ++p)
      for (int j = 0; j < 4; ++j) acc[p][j] = P[p][j];
    const double sh = Shift, sc = Scale;
    auto add = [&](int j, double x) {
      const double d = Scaled ? x * sc - sh : x - sh;
      s1.Add(j, d);
      if constexpr (Order >= 2) {
        const double d2 = d * d;
        acc[1][j] += d2;
        if constexpr (Order >= 3) acc[2][j] += d2 * d;
        if constexpr (Order >= 4) acc[3][j] += d2 * d2;
      }
    };
    const std::ptrdiff_t n4 = n - n % 4;
    for (std::ptrdiff_t k = 0; k < n4; k += 4)
      for (int j = 0; j < 4; ++j) add(j, get(k + j));
    for (std::ptrdiff_t k = n4; k < n; ++k) add(0, get(k));
    P1 = s1;
    for (int p = 0; p < Order; ++p)
      for (int j = 0; j < 4; ++j) P[p][j] = acc[p][j];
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
    P1.Add(0, d * times);
    if constexpr (Order >= 2) P[1][0] += d2 * times;
    if constexpr (Order >= 3) P[2][0] += d2 * d * times;
    if constexpr (Order >= 4) P[3][0] += d2 * d2 * times;
  }
  double Total(int p) const { return p == 0 ? P1.Total() : (P[p][0] + P[p][1]) + (P[p][2] + P[p][3]); }
};

// The second pass of pairs.
struct TPairPass {
  double N = 0.0;
  double ShiftX = 0.0, ShiftY = 0.0, ScaleX = 1.0, ScaleY = 1.0;
  TCompSum4 Sx, Sy;
  double Sxx[4] = {}, Syy[4] = {}, Sxy[4] = {};
  template <bool Scaled, class GetX, class GetY>
  void RunAs(std::ptrdiff_t n, const GetX& gx, const GetY& gy) {
    TCompSum4 sx = Sx, sy = Sy;
    double sxx[4], syy[4], sxy[4];
    for (int j = 0; j < 4; ++j) {
      sxx[j] = Sxx[j];
      syy[j] = Syy[j];
      sxy[j] = Sxy[j];
    }
    const double hx = ShiftX, hy = ShiftY, cx = ScaleX, cy = ScaleY;
    auto add = [&](int j, double x, double y) {
      const double dx = Scaled ? x * cx - hx : x - hx;
      const double dy = Scaled ? y * cy - hy : y - hy;
      sx.Add(j, dx);
      sy.Add(j, dy);
      sxx[j] += dx * dx;
      syy[j] += dy * dy;
      sxy[j] += dx * dy;
    };
    const std::ptrdiff_t n4 = n - n % 4;
    for (std::ptrdiff_t k = 0; k < n4; k += 4)
      for (int j = 0; j < 4; ++j) add(j, gx(k + j), gy(k + j));
    for (std::ptrdiff_t k = n4; k < n; ++k) add(0, gx(k), gy(k));
    Sx = sx;
    Sy = sy;
    for (int j = 0; j < 4; ++j) {
      Sxx[j] = sxx[j];
      Syy[j] = syy[j];
      Sxy[j] = sxy[j];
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
  static double Total(const double* c) { return (c[0] + c[1]) + (c[2] + c[3]); }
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

// The first mean m0 and the scale of a variable, from its first pass; Src is visited again
// only when the sum overflowed.  m0 is NaN or infinite when a value is.
// m0 is rounded to a multiple of the unit in the last place of the largest magnitude, so
// that subtracting it adds no rounding of its own low bits to every deviation alike (the
// deviations' roundings then cancel in their sum instead of adding up).
template <class Src>
void FirstMean(const Src& src, const TSumPass& first, double& Mean0, double& Scale) {
  const double s = first.Sum(), big = first.MaxAbs();
  Scale = ScaleFor(big);
  Mean0 = first.N > 0.0 ? s / first.N : 0.0;
  if (!std::isfinite(s)) {
    TScaledSumPass again;
    again.Scale = Scale;
    src(again);
    if (!again.AllFinite) return;
    Mean0 = again.S / first.N / Scale;
  }
  if (big > 0.0 && std::isfinite(big)) {
    const double ulp = std::ldexp(1.0, std::ilogb(big) - 52);
    if (ulp > 0.0) Mean0 = std::nearbyint(Mean0 / ulp) * ulp;
  }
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

// Mean and central sums of the powers 2..Order of the values of Src, in two passes (three
// when their sum overflows).  No values: N = 0 and every sum 0.
template <int Order, class Src>
TSums Moments(const Src& src) {
  TSumPass first;
  src(first);
  if (first.N == 0.0) return TSums{};
  double m0 = 0.0, scale = 1.0;
  FirstMean(src, first, m0, scale);
  return MomentsAbout<Order>(src, m0, scale);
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
  r.Sxx = TPairPass::Total(pass.Sxx);
  r.Syy = TPairPass::Total(pass.Syy);
  r.Sxy = TPairPass::Total(pass.Sxy);
  return r;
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
  TSumPass first;
  src(first);
  return first.MaxAbs();
}

// ---------------------------------------------------------------- norms

// The sum of the squares of n values get(k), as a norm needs it: Scale is 1 when the
// plain sum holds (a finite sum of at least 2^-960, where underflowed squares cannot
// matter, or 0 from zeros only); otherwise the squares are summed again in units of the
// power of two that brings the largest magnitude into [1, 2), and Scale is that power.
// The sum of squares is then Sum / Scale², the norm √Sum / Scale.  A NaN value gives a NaN
// sum, an infinite one an infinite sum.
template <class Get>
void SumOfSquares(std::ptrdiff_t n, const Get& get, double& Sum, double& Scale) {
  double q[4] = {0.0, 0.0, 0.0, 0.0};
  const std::ptrdiff_t n4 = n - n % 4;
  for (std::ptrdiff_t k = 0; k < n4; k += 4)
    for (int j = 0; j < 4; ++j) {
      const double x = get(k + j);
      q[j] += x * x;
    }
  for (std::ptrdiff_t k = n4; k < n; ++k) {
    const double x = get(k);
    q[0] += x * x;
  }
  Sum = (q[0] + q[1]) + (q[2] + q[3]);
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
double EuclideanNorm(std::ptrdiff_t n, const Get& get) {
  double sum = 0.0, scale = 1.0;
  SumOfSquares(n, get, sum, scale);
  return std::sqrt(sum) / scale;
}

// Σ get(k)², +infinity beyond the double range, rounded once where it falls below the
// normal range.
template <class Get>
double SquaredNorm(std::ptrdiff_t n, const Get& get) {
  double sum = 0.0, scale = 1.0;
  SumOfSquares(n, get, sum, scale);
  return sum / scale / scale;
}

}  // namespace qyr::meanvarimpl
