// The former statistics and fits, as they were before they took their moments from the
// library's one method and their regressions in centred variables: raw sums of squares and
// raw powers.  The benchmarks run them beside the present routines as the baseline of the
// speed the present ones must keep (within 1.5 times).  Copied from the library as it was,
// with the class members turned into the small struct below; not for any other use.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "base/QYR_univconst.h"
#include "math/QYR_math1.h"
#include "math/QYR_math2.h"
#include "math/QYR_matrix.h"
#include "math/QYR_statis.h"
#include "math/QYR_vector.h"

namespace qyr::bench::former {

using LD = long double;
// Coordinates whose magnitude is at most this count as zero for SumPoint's reciprocal and 1/(xy)
// terms, so a value such as 1e-31 takes the kBig branch.
constexpr double kTiny = 1e-30;
// The amount SumPoint adds to a 1/v sum (and, squared, to a 1/v^2 sum) when that coordinate counts
// as zero.
constexpr long double kBig = 1.7e38L;

// Copies elements 1..n of the one-based TVector into a zero-based array; n must not exceed the
// vector's element count.
inline std::vector<double> Values(const TVector* v, int32_t n) {
  std::vector<double> a(static_cast<std::size_t>(n));
  for (int32_t i = 1; i <= n; ++i) a[static_cast<std::size_t>(i - 1)] = v->GetVal(i);
  return a;
}

// Two passes: the mean first, then the squared deviations from it, divided by size-1 for the
// sample variance. A single value gives variance 0, and an empty array gives a NaN mean.
inline void MeanVarOf(const std::vector<double>& a, double& mean, double& var) {
  double s = 0.0;
  for (double x : a) s += x;
  mean = s / static_cast<double>(a.size());
  double q = 0.0;
  for (double x : a) q += (x - mean) * (x - mean);
  var = a.size() > 1 ? q / static_cast<double>(a.size() - 1) : 0.0;
}

// One-way analysis of variance from the grand sum T, the sum of squares Q and the per-group sums.
// Returns the p-value, or -1 for fewer than two groups and -2 for no fewer groups than points
// (both leave the outputs untouched). Example: group A holds 1 and 2, group B 4 and 5: T=12, Q=46,
// B=4.5+40.5=45, SSbetween=9, SSwithin=1, SStotal=10, df 1 and 2, F=9/0.5=18.
inline double Anova1F(TVector* data, TIntVector* groups, double& SSbetween, double& SSwithin, double& SStotal,
                      int32_t& dfbetween, int32_t& dfwithin, int32_t& dftotal, double& F) {
  int32_t n = data->NrOfElem();
  std::vector<int32_t> label;
  std::vector<double> gsum, gcnt;
  double T = 0.0, Q = 0.0;
  for (int32_t i = 1; i <= n; ++i) {
    int32_t g = groups->GetVal(i);
    double x = data->GetVal(i);
    std::size_t k = 0;
    while (k < label.size() && label[k] != g) ++k;
    if (k == label.size()) {
      label.push_back(g);
      gsum.push_back(0.0);
      gcnt.push_back(0.0);
    }
    gsum[k] += x;
    gcnt[k] += 1.0;
    T += x;
    Q += x * x;
  }
  int32_t k = static_cast<int32_t>(label.size());
  if (k < 2) return -1.0;
  // With as many groups as points, dfwithin would be zero or negative.
  if (k >= n) return -2.0;
  double B = 0.0;
  for (std::size_t i = 0; i < gsum.size(); ++i) B += gsum[i] * gsum[i] / gcnt[i];
  SSbetween = B - T * T / n;
  SSwithin = Q - B;
  SStotal = Q - T * T / n;
  dfbetween = k - 1;
  dfwithin = n - k;
  dftotal = n - 1;
  double MSW = SSwithin / dfwithin, MSB = SSbetween / dfbetween;
  // With no within-group spread, a non-zero between-group spread gives F=uc_MaxReal and p=0. When
  // both are zero, F is 0 and -3 is returned, with the sums and degrees of freedom already
  // written.
  if (MSW != 0.0) {
    F = MSB / MSW;
    return 1.0 - FDistriIntegral(F, k - 1, n - k);
  }
  if (MSB != 0.0) {
    F = static_cast<double>(uc_MaxReal);
    return 0.0;
  }
  F = 0.0;
  return -3.0;
}

// Returns true when p<0.05. A NumData from 1 to n-1 restricts the test to the first NumData
// elements; any other value uses all of them. It throws for fewer than 3 or more than 5000 points,
// or for constant data.
inline bool ShapiroWilkTest(TVector* data, int32_t NumData, double& W, double& p) {
  W = 0.0;
  p = 0.0;
  int32_t n = data->NrOfElem();
  if (NumData > 0 && NumData < n) n = NumData;
  if (n < 3) throw EQYRStatisError("ShapiroWilkTest: number of data points is too low");
  if (n > 5000) throw EQYRStatisError("ShapiroWilkTest: number of data points is too high");
  std::vector<double> x = Values(data, n);
  // Sorting lines the order statistics up with the coefficients a, which are negative at the low
  // end and positive at the high end.
  std::sort(x.begin(), x.end());
  double mean, var;
  MeanVarOf(x, mean, var);
  // ss is the sum of squared deviations, recovered from the sample variance.
  double ss = var * (n - 1);
  if (!(ss > 0.0) || x.front() == x.back()) throw EQYRStatisError("ShapiroWilkTest: the data have no variance");
  // coefficients (Royston 1992)
  std::vector<double> a(static_cast<std::size_t>(n), 0.0);
  const double dn = n;
  // Three points use the coefficients -sqrt(0.5), 0, +sqrt(0.5).
  if (n == 3) {
    a[0] = -std::sqrt(0.5);
    a[2] = std::sqrt(0.5);
  } else {
    std::vector<double> m(static_cast<std::size_t>(n));
    double summ2 = 0.0;
    for (int32_t i = 1; i <= n; ++i) {
      // m approximates the expected normal order statistics from the quantile at
      // (i-0.375)/(n+0.25); for n=4 and i=1 that is 0.625/4.25, about 0.147.
      double v = nDistriQuantile((i - 0.375) / (dn + 0.25));
      m[static_cast<std::size_t>(i - 1)] = v;
      summ2 += v * v;
    }
    // The correction polynomials are in u=1/sqrt(n) and have no constant term.
    double u = 1.0 / std::sqrt(dn), ssm = std::sqrt(summ2);
    auto poly = [u](const double* c) {
      return c[0] * u + c[1] * u * u + c[2] * u * u * u + c[3] * u * u * u * u + c[4] * u * u * u * u * u;
    };
    static const double c1[5] = {0.221157, -0.147981, -2.071190, 4.434685, -2.706056};
    static const double c2[5] = {0.042981, -0.293762, -1.752461, 5.682633, -3.582633};
    // L indexes the largest observation. an, and for n>5 also an1, are the corrected outer
    // coefficients. phi rescales the remaining m so that, with m symmetric, the squares of all
    // coefficients sum to 1.
    std::size_t L = static_cast<std::size_t>(n - 1);
    double an = m[L] / ssm + poly(c1);
    double phi;
    if (n > 5) {
      double an1 = m[L - 1] / ssm + poly(c2);
      phi = (summ2 - 2.0 * m[L] * m[L] - 2.0 * m[L - 1] * m[L - 1]) / (1.0 - 2.0 * an * an - 2.0 * an1 * an1);
      // Fills the middle indices 2..n-3; the two outer pairs are set just after, mirrored in sign.
      for (std::size_t i = 2; i + 2 < static_cast<std::size_t>(n); ++i) a[i] = m[i] / std::sqrt(phi);
      a[L] = an;
      a[L - 1] = an1;
      a[0] = -an;
      a[1] = -an1;
    } else {
      phi = (summ2 - 2.0 * m[L] * m[L]) / (1.0 - 2.0 * an * an);
      // With 4 or 5 points only the outermost pair is corrected, and the middle indices 1..n-2
      // come from m.
      for (std::size_t i = 1; i < L; ++i) a[i] = m[i] / std::sqrt(phi);
      a[L] = an;
      a[0] = -an;
    }
  }
  double num = 0.0;
  for (std::size_t i = 0; i < a.size(); ++i) num += a[i] * x[i];
  // W is capped at 1.
  W = std::min(1.0, num * num / ss);
  // p-value (Royston 1995)
  if (n == 3) {
    p = 6.0 / 3.14159265358979323846 * (std::asin(std::sqrt(W)) - std::asin(std::sqrt(0.75)));
    p = std::clamp(p, 0.0, 1.0);
  } else if (W >= 1.0) {
    p = 1.0;
  } else if (n <= 11) {
    double gamma = -2.273 + 0.459 * dn;
    double mu = 0.5440 - 0.39978 * dn + 0.025054 * dn * dn - 0.0006714 * dn * dn * dn;
    double sigma = std::exp(1.3822 - 0.77857 * dn + 0.062767 * dn * dn - 0.0020322 * dn * dn * dn);
    double y = std::log(1.0 - W);
    if (y >= gamma) {
      p = 0.0;  // W far below anything a normal sample gives
    } else {
      double z = (-std::log(gamma - y) - mu) / sigma;
      p = nDistriIntegral(-z);
    }
  } else {
    double ln = std::log(dn);
    double mu = -1.5861 - 0.31082 * ln - 0.083751 * ln * ln + 0.0038915 * ln * ln * ln;
    double sigma = std::exp(-0.4803 - 0.082676 * ln + 0.0030302 * ln * ln);
    double z = (std::log(1.0 - W) - mu) / sigma;
    p = nDistriIntegral(-z);
  }
  return p < 0.05;
}

// Returns the p-value of a paired, pooled or (for any other Version) Welch test. The outputs are
// zeroed first. A throw after the means are computed leaves the descriptive outputs filled in.
inline double Perform2SampleTTest(TVector* Data1, TVector* Data2, TtTestVersion Version, bool TwoSided, double& Mean1,
                                  double& Mean2, double& StdDev1, double& StdDev2, double& MeanDiff, double& StdErrDiff,
                                  double& tStat, int32_t& df) {
  Mean1 = Mean2 = StdDev1 = StdDev2 = MeanDiff = StdErrDiff = tStat = 0.0;
  df = 0;
  int32_t n1 = Data1->NrOfElem(), n2 = Data2->NrOfElem();
  if (n1 < 2 || n2 < 2) throw EQYRStatisError("Perform2SampleTTest: number of data points is too low");
  std::vector<double> a = Values(Data1, n1), b = Values(Data2, n2);
  double v1, v2;
  MeanVarOf(a, Mean1, v1);
  MeanVarOf(b, Mean2, v2);
  StdDev1 = std::sqrt(v1);
  StdDev2 = std::sqrt(v2);
  MeanDiff = Mean1 - Mean2;
  double dfr;
  switch (Version) {
    // The paired version replaces MeanDiff with the mean of the pairwise differences and takes the
    // standard error from their variance; unequal sizes throw.
    case TtTestVersion::ttPaired: {
      if (n1 != n2) throw EQYRStatisError("Perform2SampleTTest: paired samples must have the same size");
      std::vector<double> d(a.size());
      for (std::size_t i = 0; i < a.size(); ++i) d[i] = a[i] - b[i];
      double md, vd;
      MeanVarOf(d, md, vd);
      MeanDiff = md;
      StdErrDiff = std::sqrt(vd / n1);
      dfr = n1 - 1;
      break;
    }
    case TtTestVersion::ttHomoScedastic: {
      // Pooled variance weighted by degrees of freedom. Example: n1=n2=3, v1=1, v2=3 gives
      // sp=(2+6)/4=2, StdErrDiff=sqrt(2*2/3), about 1.155, and dfr=4.
      double sp = ((n1 - 1) * v1 + (n2 - 1) * v2) / (n1 + n2 - 2);
      StdErrDiff = std::sqrt(sp * (1.0 / n1 + 1.0 / n2));
      dfr = n1 + n2 - 2;
      break;
    }
    default: {
      // Separate variances with real-valued degrees of freedom. Example: q1=q2=1 and n1=n2=5 give
      // den=0.5 and dfr=4/0.5=8. A zero den falls back to n1+n2-2, though a zero StdErrDiff throws
      // just after.
      double q1 = v1 / n1, q2 = v2 / n2;
      StdErrDiff = std::sqrt(q1 + q2);
      double den = q1 * q1 / (n1 - 1) + q2 * q2 / (n2 - 1);
      dfr = den > 0.0 ? (q1 + q2) * (q1 + q2) / den : n1 + n2 - 2;
      break;
    }
  }
  if (!(StdErrDiff > 0.0)) throw EQYRStatisError("Perform2SampleTTest: the samples have no variance");
  tStat = MeanDiff / StdErrDiff;
  // The reported df is rounded, but the tail uses the real dfr, never below 1.
  df = static_cast<int32_t>(Round(dfr));
  double tail = tDistriIntegralReal(-std::fabs(tStat), std::max(dfr, 1.0));
  // The two-sided value doubles the tail and is capped at 1.
  return TwoSided ? std::min(1.0, 2.0 * tail) : tail;
}

// Squared Pearson correlation in one pass over raw long double sums. It returns 0 when either
// series has a zero sum of squares (this covers empty input) or zero spread. Example: t=1,2,3 and
// y=2,4,6 give r=1 and a result of 1.
inline double FitR2(const std::vector<double>& t, const std::vector<double>& y) {
  LD St = 0, Sy = 0, Stt = 0, Syy = 0, Sty = 0;
  LD n = static_cast<LD>(t.size());
  for (std::size_t i = 0; i < t.size(); ++i) {
    St += t[i];
    Sy += y[i];
    Stt += static_cast<LD>(t[i]) * t[i];
    Syy += static_cast<LD>(y[i]) * y[i];
    Sty += static_cast<LD>(t[i]) * y[i];
  }
  if (Syy <= 0 || Stt <= 0) return 0.0;
  LD qy = Syy - Sy * Sy / n, qt = Stt - St * St / n;
  if (qy == 0 || qt == 0) return 0.0;
  LD r = (Sty - St * Sy / n) / std::sqrt(std::fabs(qy * qt));
  return static_cast<double>(r * r);
}

// Design rows hold u, u^2, ..., u^nOrder with u=(x-Shift)/Scale, and the last column is 1; the
// targets are y-YOffset. After the solve, each point's fitted value is recomputed and FitQual is
// its R^2 against the target, even when the solver reports failure. Returns the solver's result.
inline bool PolyDesignFit(TMatrix* Data, int32_t n, int32_t nOrder, double Shift, double Scale, double YOffset,
                          TVector& X, double& FitQual, bool& NearSingular) {
  int32_t m = nOrder + 1;
  TMatrix A(nullptr);
  TVector B(nullptr), S(nullptr);
  A.Resize(m, n);
  B.Resize(n);
  X.Resize(m);
  S.Resize(m);
  for (int32_t i = 1; i <= n; ++i) {
    // Powers are built by repeated multiplication, so column c holds u^c.
    double u = (Data->GetVal(1, i) - Shift) / Scale, p = 1.0;
    for (int32_t c = 1; c <= nOrder; ++c) {
      p *= u;
      A.SetVal(c, i, p);
    }
    A.SetVal(m, i, 1.0);
    B.SetVal(i, Data->GetVal(2, i) - YOffset);
  }
  bool ok = SolveBySingValDecomp(&A, &B, &X, &S, NearSingular);
  std::vector<double> t(static_cast<std::size_t>(n)), y(static_cast<std::size_t>(n));
  for (int32_t i = 1; i <= n; ++i) {
    // Evaluation starts from the constant coefficient in the last slot, X(m).
    double u = (Data->GetVal(1, i) - Shift) / Scale, p = 1.0, f = X.GetVal(m);
    for (int32_t c = 1; c <= nOrder; ++c) {
      p *= u;
      f += X.GetVal(c) * p;
    }
    t[static_cast<std::size_t>(i - 1)] = f;
    y[static_cast<std::size_t>(i - 1)] = Data->GetVal(2, i) - YOffset;
  }
  FitQual = FitR2(t, y);
  return ok;
}

// The former CalcPolyFit: the design of raw powers of x.
inline bool CalcPolyFit(TMatrix* Data, int32_t n, uint8_t nOrder, std::vector<double>& kArray, double& FitQual,
                        bool& NearSingular) {
  AbortMathProc = false;
  TVector X(nullptr);
  bool ok = PolyDesignFit(Data, n, nOrder, 0.0, 1.0, 0.0, X, FitQual, NearSingular);
  // Reorders the solution so kArray[c] is the coefficient of x^c. Example: nOrder=2 and
  // X=(b1,b2,b0) give kArray={b0,b1,b2}.
  kArray.assign(static_cast<std::size_t>(nOrder) + 1, 0.0);
  kArray[0] = X.GetVal(nOrder + 1);
  for (int32_t c = 1; c <= nOrder; ++c) kArray[static_cast<std::size_t>(c)] = X.GetVal(c);
  return ok;
}

// Least squares with an intercept: design column 1 is 1, and columns 2..k+1 are InMat's k columns,
// so Coeffs(1) is the intercept. DeltaCoeffs scales the solver's sd output by the residual
// standard error sqrt(rss/(n-k-1)) and is all zero when n=k+1. Example: n=5 and k=2 leave 2
// degrees of freedom.
inline void MultiLinReg(TMatrix* InMat, TVector* InVec, TVector* Coeffs, TVector* DeltaCoeffs, bool& NearSingular) {
  NearSingular = false;
  int32_t n = InMat->NrOfRows(), k = InMat->NrOfColumns();
  if (InVec->NrOfElem() != n) throw EQYRMath2Error("MultiLinReg: number of values does not match the number of rows");
  if (n < k + 1) throw EQYRMath2Error("MultiLinReg: not enough data points");
  TMatrix A(nullptr);
  A.Resize(k + 1, n);
  for (int32_t r = 1; r <= n; ++r) {
    A.SetVal(1, r, 1.0);
    for (int32_t c = 1; c <= k; ++c) A.SetVal(c + 1, r, InMat->GetVal(c, r));
  }
  Coeffs->Resize(k + 1);
  DeltaCoeffs->Resize(k + 1);
  TVector sd(nullptr);
  sd.Resize(k + 1);
  if (!SolveBySingValDecomp(&A, InVec, Coeffs, &sd, NearSingular))
    throw EQYRMath2Error("MultiLinReg: singular value decomposition failed");
  double rss = 0.0;
  for (int32_t r = 1; r <= n; ++r) {
    double f = Coeffs->GetVal(1);
    for (int32_t c = 1; c <= k; ++c) f += Coeffs->GetVal(c + 1) * InMat->GetVal(c, r);
    double e = InVec->GetVal(r) - f;
    rss += e * e;
  }
  int32_t dof = n - k - 1;
  double sigma = dof > 0 ? std::sqrt(rss / dof) : 0.0;
  for (int32_t c = 1; c <= k + 1; ++c) DeltaCoeffs->SetVal(c, sd.GetVal(c) * sigma);
}

inline void EstimateByKNN(TMatrix* DataMat, TVector* Observed, int32_t K, TKnnWMode Mode, double WidthFactor,
                          TVector* Probe, double& Estimate, double& MeanDist) {
  if (DataMat == nullptr || Observed == nullptr || Probe == nullptr)
    throw EQYRMath2Error("EstimateByKNN: DataMat, Observed and/or Probe is undefined");
  // K is capped at the number of rows first, so an empty DataMat fails the range check.
  K = std::min(K, DataMat->NrOfRows());
  // The neighbour search returns at most 100 rows; more would leave empty neighbours.
  if (K < 1 || K > 100) throw EQYRMath2Error("EstimateByKNN: number of neighbors must be between 1 and 100");
  TMatrix near(nullptr);
  near.Resize(2, K);
  // The results are read with column 1 as the neighbour's row number and column 2 as its distance.
  FindNearestNeighbors(K, DataMat, 1, DataMat->NrOfRows(), Probe, &near, nullptr);
  std::vector<double> y(static_cast<std::size_t>(K)), d(static_cast<std::size_t>(K));
  std::vector<int32_t> rowOf(static_cast<std::size_t>(K));
  double sumd = 0.0;
  for (int32_t r = 1; r <= K; ++r) {
    const double rowNum = near.GetVal(1, r);
    // Row numbers arrive as doubles and are rounded to integers.
    rowOf[static_cast<std::size_t>(r - 1)] = static_cast<int32_t>(Round(rowNum));
    y[static_cast<std::size_t>(r - 1)] = Observed->GetVal(rowOf[static_cast<std::size_t>(r - 1)]);
    d[static_cast<std::size_t>(r - 1)] = near.GetVal(2, r);
    sumd += d[static_cast<std::size_t>(r - 1)];
  }
  MeanDist = sumd / K;
  // A mean distance of zero (the probe coincides with every neighbour) is replaced by 0.001 before
  // it is used as a divisor in the weights.
  const double m = MeanDist == 0.0 ? 0.001 : MeanDist;
  Estimate = 0.0;
  switch (Mode) {
    // Gaussian weights exp(-(WidthFactor*d/m)^2); for d=m and WidthFactor 1 the weight is e^-1,
    // about 0.368.
    case TKnnWMode::kwmGauss: {
      double sw = 0.0, swy = 0.0;
      for (std::size_t r = 0; r < y.size(); ++r) {
        const double t = WidthFactor * d[r] / m;
        const double w = std::exp(-t * t);
        sw += w;
        swy += w * y[r];
      }
      if (sw > 0.0) Estimate = swy / sw;
      break;
    }
    case TKnnWMode::kwmAverage: {
      double s = 0.0;
      for (double v : y) s += v;
      Estimate = s / K;
      break;
    }
    case TKnnWMode::kwmMedian: {
      TVector t(nullptr);
      t.Resize(K);
      for (int32_t r = 1; r <= K; ++r) t.SetVal(r, y[static_cast<std::size_t>(r - 1)]);
      double q1, q2, q3;
      // The median is the second quartile from TVector::Quartiles over all K values.
      t.Quartiles(1, K, q1, q2, q3);
      Estimate = q2;
      break;
    }
    // Weight 1-d/(m*WidthFactor). Neighbours at or beyond m*WidthFactor are dropped, and the
    // estimate is 0 when none remain. Example: WidthFactor 2 weighs d=m at 0.5 and drops d=3m.
    case TKnnWMode::kwmLinear: {
      double sw = 0.0, swy = 0.0;
      for (std::size_t r = 0; r < y.size(); ++r) {
        const double w = 1.0 - d[r] / m / WidthFactor;
        if (w > 0.0) {
          sw += w;
          swy += w * y[r];
        }
      }
      Estimate = sw > 0.0 ? swy / sw : 0.0;
      break;
    }
    // Fits a quadratic in the p features: a constant, p linear terms, p squares and p(p-1)/2 cross
    // products, so p=2 gives nc=6. If the solver fails, Estimate stays 0. Any mode not listed also
    // leaves Estimate at 0.
    case TKnnWMode::kwmBiQuad: {
      const int32_t p = DataMat->NrOfColumns();
      const int32_t nc = 1 + 2 * p + p * (p - 1) / 2;
      // Fewer neighbours than coefficients: zero rows complete the design, which leaves
      // the least-squares (minimum-norm) solution unchanged.
      const int32_t nr = std::max(K, nc);
      TMatrix A(nullptr);
      TVector B(nullptr), X(nullptr);
      A.Resize(nc, nr);
      A.Fill(0.0);
      B.Resize(nr);
      B.Fill(0.0);
      X.Resize(nc);
      // The same helper builds the terms for the neighbours and for the probe, so coefficient
      // order matches. feature is called with column indices 1..p.
      auto terms = [&](auto feature, std::vector<double>& t) {
        t.assign(static_cast<std::size_t>(nc), 0.0);
        t[0] = 1.0;
        int32_t c = 1;
        for (int32_t i = 1; i <= p; ++i) t[static_cast<std::size_t>(c++)] = feature(i);
        for (int32_t i = 1; i <= p; ++i) t[static_cast<std::size_t>(c++)] = feature(i) * feature(i);
        for (int32_t i = 1; i <= p; ++i)
          for (int32_t j = i + 1; j <= p; ++j) t[static_cast<std::size_t>(c++)] = feature(i) * feature(j);
      };
      std::vector<double> t;
      for (int32_t r = 1; r <= K; ++r) {
        const int32_t row = rowOf[static_cast<std::size_t>(r - 1)];
        // For a neighbour, feature i reads column i of that neighbour's row in DataMat; for the
        // probe it reads element i.
        terms([&](int32_t i) { return DataMat->GetVal(i, row); }, t);
        for (int32_t c = 1; c <= nc; ++c) A.SetVal(c, r, t[static_cast<std::size_t>(c - 1)]);
        B.SetVal(r, y[static_cast<std::size_t>(r - 1)]);
      }
      bool nearSingular = false;
      if (SolveBySingValDecomp(&A, &B, &X, nullptr, nearSingular)) {
        terms([&](int32_t i) { return Probe->GetVal(i); }, t);
        double s = 0.0;
        for (int32_t c = 1; c <= nc; ++c) s += X.GetVal(c) * t[static_cast<std::size_t>(c - 1)];
        Estimate = s;
      }
      break;
    }
  }
}

// The former curve fit's running sums (raw, in extended precision) and the statistics from
// them; the points are stored as the class stores them.
struct TCurveFitSums {
  // Long double running totals. SumPoint adds each point's contribution times sign, and
  // EnterStatValue always passes +1.
  LD sumx = 0, sumy = 0, sumxq = 0, sumyq = 0, sumDiff = 0, SumDiffq = 0, sumxy = 0, sumx2y = 0, sumxy2 = 0, sumx3 = 0,
     sumy3 = 0, sumx4 = 0, sumy4 = 0, sum1byy = 0, sum1byxy = 0, sum1byyq = 0, sumxbyy = 0, sumybyx = 0, sum1byx = 0,
     sum1byxq = 0, sumlnx = 0, sumlnxlny = 0, sumlnxq = 0, sumylny = 0, sumylnx = 0, sumxlnx = 0, sumlnxbyy = 0,
     sumlnybyx = 0, sumlny = 0, sumlnyq = 0, sumxlny = 0, sumxqlny = 0, sumyqlnx = 0;
  // Accumulates every zero or non-positive coordinate condition met by any entered point; nothing
  // here clears it.
  Set<TCurveFitError> Errors;
  // The minima start at the largest double and the maxima at its negative, so the first point sets
  // all four.
  double FMinX = 1.7976931348623157e308, FMaxX = -1.7976931348623157e308, FMinY = 1.7976931348623157e308,
         FMaxY = -1.7976931348623157e308;
  int32_t FNumData = 0;
  TMatrix FData{nullptr};
  // FData has 2 columns (x, y) and grows by 1000 rows at a time.
  TCurveFitSums() { FData.Resize(2, 1000); }

  // With flags false, the sums are updated but Errors is left unchanged.
  void SumPoint(double x, double y, LD sign, bool flags) {
    LD X = x, Y = y, d = X - Y;
    sumx += sign * X;
    sumy += sign * Y;
    sumxq += sign * X * X;
    sumyq += sign * Y * Y;
    sumDiff += sign * d;
    SumDiffq += sign * d * d;
    sumxy += sign * X * Y;
    sumx2y += sign * X * X * Y;
    sumxy2 += sign * X * Y * Y;
    sumx3 += sign * X * X * X;
    sumy3 += sign * Y * Y * Y;
    sumx4 += sign * X * X * X * X;
    sumy4 += sign * Y * Y * Y * Y;
    auto flag = [&](TCurveFitError e) {
      if (flags) Errors.Include(e);
    };
    // Reciprocal terms of one coordinate v (the other one w): 1/v, 1/v^2 and w/v, with Big
    // standing in for 1/v when v is zero.
    auto recipTerms = [&](LD V, LD W, bool vZero, LD& S1byv, LD& S1byvq, LD& Swbyv, TCurveFitError vEQ0) {
      if (vZero) {
        S1byv += sign * kBig;
        S1byvq += sign * kBig * kBig;
        Swbyv += sign * W * kBig;
        flag(vEQ0);
      } else {
        S1byv += sign / V;
        S1byvq += sign / (V * V);
        Swbyv += sign * W / V;
      }
    };
    // Logarithm terms of one coordinate v (the other one w), only for v > 0: ln v, (ln v)^2,
    // w ln v, v ln v, w^2 ln v and (ln v)/w (not for w = 0).
    auto lnTerms = [&](double v, LD V, double w, LD W, LD& Sln, LD& Slnq, LD& Swln, LD& Svln, LD& Swqln, LD& Slnbyw,
                       TCurveFitError vLE0, TCurveFitError wEQ0) {
      if (v <= 0) {
        flag(vLE0);
        return;
      }
      LD l = std::log(V);
      Sln += sign * l;
      Slnq += sign * l * l;
      Swln += sign * W * l;
      Svln += sign * V * l;
      Swqln += sign * W * W * l;
      if (w != 0)
        Slnbyw += sign * l / W;
      else
        flag(wEQ0);
    };
    // The reciprocal terms use the kTiny tolerance, but the log terms test v<=0 and w!=0 exactly.
    // A tiny positive x therefore gets a logarithm but kBig reciprocals.
    bool xZero = std::fabs(x) <= kTiny, yZero = std::fabs(y) <= kTiny;
    recipTerms(Y, X, yZero, sum1byy, sum1byyq, sumxbyy, TCurveFitError::cfeYEQ0);
    if (xZero) {
      // The 1/(xy) term is kBig when both coordinates count as zero, otherwise kBig divided by the
      // coordinate that does not.
      sum1byxy += sign * (yZero ? kBig : kBig / Y);
      flag(TCurveFitError::cfeXEQ0);
    } else {
      sum1byxy += yZero ? sign * kBig / X : sign / (X * Y);
    }
    recipTerms(X, Y, xZero, sum1byx, sum1byxq, sumybyx, TCurveFitError::cfeXEQ0);
    lnTerms(x, X, y, Y, sumlnx, sumlnxq, sumylnx, sumxlnx, sumyqlnx, sumlnxbyy, TCurveFitError::cfeXLE0,
            TCurveFitError::cfeYEQ0);
    lnTerms(y, Y, x, X, sumlny, sumlnyq, sumxlny, sumylny, sumxqlny, sumlnybyx, TCurveFitError::cfeYLE0,
            TCurveFitError::cfeXEQ0);
    // ln x ln y is summed only when both are positive. No flag is raised here, since lnTerms has
    // already flagged either case.
    if (x > 0 && y > 0) sumlnxlny += sign * std::log(X) * std::log(Y);
  }

  // Returns the new count, which is also the point's row in FData.
  int32_t EnterStatValue(double x, double y) {
    if (x < FMinX) FMinX = x;
    if (x > FMaxX) FMaxX = x;
    if (y < FMinY) FMinY = y;
    if (y > FMaxY) FMaxY = y;
    SumPoint(x, y, 1.0L, true);
    ++FNumData;
    // When the rows are full, 1000 more are added; the 1001st point resizes FData to 2000 rows.
    if (FData.NrOfRows() < FNumData) FData.Resize(2, FData.NrOfRows() + 1000);
    FData.SetVal(1, FNumData, x);
    FData.SetVal(2, FNumData, y);
    return FNumData;
  }
  // Sample standard deviation sqrt(|SS-S^2/n|/(n-1)), or 0 below three points. Example: 1,2,3 give
  // S=6, SS=14 and (14-12)/2=1, so the result is 1.
  static double StdFromSums(int32_t n, LD S, LD SS) {
    if (n < 3) return 0.0;
    return static_cast<double>(std::sqrt(std::fabs((SS - S * S / n) / (n - 1))));
  }
  // Pearson r from raw sums. It is 0 for two points or fewer, when all x or all y are zero, or
  // when either coordinate has no spread.
  double GetRxy() const {
    int32_t n = FNumData;
    if (n <= 2 || sumxq <= 0 || sumyq <= 0) return 0.0;
    LD Qx = sumxq - sumx * sumx / n, Qy = sumyq - sumy * sumy / n;
    if (Qx == 0 || Qy == 0) return 0.0;
    return static_cast<double>((sumxy - sumx * sumy / n) / std::sqrt(std::fabs(Qx * Qy)));
  }
  // Not inlined, as the library's routine cannot be inlined into its caller either.
  __attribute__((noinline)) void CalcStatistics(int32_t& NumData, double& MeanX, double& MeanY, double& StdevX,
                                                double& StdevY, double& MeanDiff, double& StdevDiff,
                                                double& rxy) const {
    // Means need one point; the spreads and r need three. Fewer points leave those outputs at 0.
    MeanX = MeanY = StdevX = StdevY = MeanDiff = StdevDiff = rxy = 0.0;
    if (FNumData > 0) {
      MeanX = static_cast<double>(sumx / FNumData);
      MeanY = static_cast<double>(sumy / FNumData);
      MeanDiff = static_cast<double>(sumDiff / FNumData);
    }
    if (FNumData >= 3) {
      StdevX = StdFromSums(FNumData, sumx, sumxq);
      StdevY = StdFromSums(FNumData, sumy, sumyq);
      StdevDiff = StdFromSums(FNumData, sumDiff, SumDiffq);
      rxy = GetRxy();
    }
    NumData = FNumData;
  }
  __attribute__((noinline)) void CalcAnovaReg(int32_t NumVars, bool IncludeConst, int32_t& dfreg, int32_t& dfres,
                                              int32_t& dftotal, double& SSE, double& SSR, double& SST, double& MSE,
                                              double& MSR, double& F) const {
    // SSE is the sum of squared x-y differences. SST is the spread of x and SSR that of y, both
    // about m, which is the mean of x with a constant and 0 without. A non-positive dfres makes
    // MSE 0. If MSR is non-zero while MSE is 0, F is 1e10.
    int32_t n = FNumData;
    dfreg = NumVars;
    LD m;
    if (IncludeConst) {
      dftotal = n - 1;
      m = n > 0 ? sumx / n : 0;
    } else {
      dftotal = n;
      m = 0;
    }
    dfres = dftotal - dfreg;
    SSE = static_cast<double>(SumDiffq);
    SSR = static_cast<double>(sumyq - 2 * m * sumy + n * m * m);
    SST = static_cast<double>(sumxq - 2 * m * sumx + n * m * m);
    MSE = dfres > 0 ? SSE / dfres : 0.0;
    MSR = dfreg > 0 ? SSR / dfreg : 0.0;
    if (MSR == 0.0)
      F = 0.0;
    else if (MSE != 0.0)
      F = MSR / MSE;
    else
      F = 1e10;
  }
  // Least-squares circle: the centre comes from a 2x2 system in raw sums, and r is the
  // root-mean-square distance of the points from it. u is n^2 times (QxQy-Qxy^2), which is zero
  // for collinear points. Example: (1,0), (0,1), (-1,0), (0,-1) give t=m=-8, q=0, b=c=0, centre
  // (0,0) and r=1.
  __attribute__((noinline)) void CalcCircleFit(double& r, double& dx, double& dy) const {
    r = dx = dy = 0.0;
    int32_t n = FNumData;
    if (n <= 2) throw EQYRMath2Error("CalcCircleFit: not enough data points");
    LD t = sumy * sumy - n * sumyq;
    LD m = sumx * sumx - n * sumxq;
    LD q = n * sumxy - sumx * sumy;
    LD u = t * m - q * q;
    if (u == 0) throw EQYRMath2Error("CalcCircleFit: radius is infinite");
    LD b = (sumxq + sumyq) * sumy - n * (sumx2y + sumy3);
    LD c = (sumxq + sumyq) * sumx - n * (sumxy2 + sumx3);
    LD DX = (q * b + t * c) / (2 * u);
    LD DY = (q * c + m * b) / (2 * u);
    dx = static_cast<double>(DX);
    dy = static_cast<double>(DY);
    r = static_cast<double>(std::sqrt((sumxq + sumyq - 2 * (sumx * DX + sumy * DY) + n * (DX * DX + DY * DY)) / n));
  }
  // The former exponential fit, the pattern of every linearised fit.
  __attribute__((noinline)) void CalcExponentialFit(double& k0, double& k1, double& FitQual) const {
    // Regresses ln y on x: k1 is the slope, k0 the exponential of the intercept, and FitQual the
    // r^2 of the linearised data (1 when ln y is constant). Example: (0,1) and (1,e) give D=1,
    // bb=1 and intercept 0, so k0=1, k1=1 and FitQual=1.
    k0 = k1 = FitQual = 0.0;
    if (Errors.Contains(TCurveFitError::cfeYLE0)) throw EQYRMath2Error("CalcExponentialFit: y values must be positive");
    const std::string msg("CalcExponentialFit: y values must be positive");
    // routine is the text before the colon, used as the prefix of the second error message.
    const std::string routine = msg.substr(0, msg.find(':'));
    const LD n = FNumData, Su = sumx, Sv = sumlny, Suu = sumxq, Suv = sumxlny, Svv = sumlnyq;
    LD D = n * Suu - Su * Su;
    // The n<2 test follows D, which is already 0 when there are no points.
    if (n < 2 || D == 0) throw EQYRMath2Error(routine + ": the data do not determine the fit");
    LD bb = (n * Suv - Su * Sv) / D;
    k1 = static_cast<double>(bb);
    k0 = static_cast<double>((Sv - bb * Su) / n);
    LD Qv = n * Svv - Sv * Sv;
    LD num = n * Suv - Su * Sv;
    FitQual = Qv != 0 ? static_cast<double>(num * num / (D * Qv)) : 1.0;
    k0 = std::exp(k0);
  }
};

}  // namespace qyr::bench::former
