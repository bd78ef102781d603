// Statistical tests of the statistics unit on vectors: outliers, normality, analysis of
// variance, runs, two-sample tests; the kernel density estimate; PLS model comments.
#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <string>
#include <vector>

#include "base/QYR_dstruct.h"
#include "base/QYR_univconst.h"
#include "math/QYR_statis.h"
#include "math/QYR_vector.h"
#include "math/internal/QYR_meanvar_impl.h"
#include "math/internal/QYR_vector_access.h"
#include "platform/Classes.h"

namespace qyr {

namespace {

std::vector<double> Values(const TVector* v, int32_t n) {
  std::vector<double> a(static_cast<std::size_t>(n));
  for (int32_t i = 1; i <= n; ++i) a[static_cast<std::size_t>(i - 1)] = v->GetVal(i);
  return a;
}

// Mean and central sums of squares of n >= 1 values, by the library's one method.
meanvarimpl::TSums MomentsOf(const double* p, std::ptrdiff_t n) {
  return meanvarimpl::Moments<2>(meanvarimpl::Run(n, [p](std::ptrdiff_t k) { return p[k]; }));
}

// The distance of the mean of a from that of b: the distance of their first means (exact
// where they are close) plus that of their corrections, so that it keeps its digits
// however far both lie from zero.
double MeanDistance(const meanvarimpl::TSums& a, const meanvarimpl::TSums& b) {
  return (a.Shift - b.Shift) + (a.C() / a.Scale - b.C() / b.Scale);
}

bool AllFinite(const double* p, std::ptrdiff_t n) {
  for (std::ptrdiff_t i = 0; i < n; ++i)
    if (!std::isfinite(p[i])) return false;
  return true;
}

// The distance of the sorted values from the standard normal distribution; NaN when a
// value is not finite (a NaN would otherwise drop out of the maximum unseen).
double KSStatistic(const TVector* data) {
  int32_t n = data->NrOfElem();
  double D = 0.0;
  for (int32_t i = 1; i <= n; ++i)
    if (!std::isfinite(data->GetVal(i))) return meanvarimpl::kNaN;
  for (int32_t i = 1; i <= n; ++i) {
    double F = nDistriIntegral(data->GetVal(i));
    D = std::max(D, std::fabs(static_cast<double>(i) / n - F));
    D = std::max(D, std::fabs(static_cast<double>(i - 1) / n - F));
  }
  return D;
}

}  // namespace

// ---------------------------------------------------------------- outliers

int32_t DeanDixonTest(TVector* data, TSignifLevelEx level, double& statistic) {
  statistic = 0.0;
  int32_t n = data->NrOfElem();
  if (n <= 2) throw EQYRStatisError("DeanDixonTest: number of data points is too low");
  if (n > 100) throw EQYRStatisError("DeanDixonTest: number of data points is too high");
  std::vector<double> x = Values(data, n);
  if (!AllFinite(x.data(), n)) throw EQYRStatisError("DeanDixonTest: a value is not a finite number");
  std::sort(x.begin(), x.end());
  auto X = [&](int32_t i) { return x[static_cast<std::size_t>(i - 1)]; };
  auto ratio = [](double num, double den) { return den == 0.0 ? 0.0 : num / den; };
  double rLow, rHigh;
  if (n <= 7) {
    rLow = ratio(X(2) - X(1), X(n) - X(1));
    rHigh = ratio(X(n) - X(n - 1), X(n) - X(1));
  } else if (n <= 10) {
    rLow = ratio(X(2) - X(1), X(n - 1) - X(1));
    rHigh = ratio(X(n) - X(n - 1), X(n) - X(2));
  } else if (n <= 13) {
    rLow = ratio(X(3) - X(1), X(n - 1) - X(1));
    rHigh = ratio(X(n) - X(n - 2), X(n) - X(2));
  } else {
    rLow = ratio(X(3) - X(1), X(n - 2) - X(1));
    rHigh = ratio(X(n) - X(n - 2), X(n) - X(3));
  }
  double suspect;
  if (rHigh > rLow) {
    suspect = X(n);
    statistic = rHigh;
  } else {
    suspect = X(1);
    statistic = rLow;
  }
  if (statistic > DeanDixonCriticalValues(n, level))
    for (int32_t i = 1; i <= n; ++i)
      if (data->GetVal(i) == suspect) return i;
  return 0;
}

int32_t GrubbsTest(TVector* data, double alpha, double& statistic) {
  statistic = 0.0;
  if (!(alpha > 0.0 && alpha < 1.0)) throw EQYRStatisError("GrubbsTest: invalid level of significance");
  int32_t n = data->NrOfElem();
  if (n < 4) throw EQYRStatisError("GrubbsTest: number of data points is too low");
  // The deviations from the mean in two parts, from the first mean (exact near it) less
  // the correction, in the units of the sums: data far from zero keep their digits, which
  // a deviation from the rounded mean would lose.  A value that is not finite makes the
  // statistic NaN.
  const std::vector<double> x = Values(data, n);
  const meanvarimpl::TSums m = MomentsOf(x.data(), n);
  if (!m.Finite()) {
    statistic = meanvarimpl::kNaN;
    return 0;
  }
  const double s = std::sqrt(m.M2() / (n - 1.0));
  if (!(s > 0.0)) return 0;
  int32_t ix = 0;
  for (int32_t i = 1; i <= n; ++i) {
    const double g = std::fabs(m.Deviation(x[static_cast<std::size_t>(i - 1)])) / s;
    if (g > statistic) {
      statistic = g;
      ix = i;
    }
  }
  return statistic > GrubbsCriticalValues(n, alpha, true) ? ix : 0;
}

// ---------------------------------------------------------------- normality

double PerformKSNormalityTest(TVector* data, bool DataSorted) {
  if (!DataSorted) data->SortElems(true, 1, data->NrOfElem());
  return KSStatistic(data);
}

double PerformLillieforsTest(TVector* data, bool DataSorted) {
  if (!DataSorted) data->SortElems(true, 1, data->NrOfElem());
  double mean, sd;
  data->Standardize(mean, sd);
  return KSStatistic(data);
}

bool ShapiroWilkTest(TVector* data, int32_t NumData, double& W, double& p) {
  W = 0.0;
  p = 0.0;
  int32_t n = data->NrOfElem();
  if (NumData > 0 && NumData < n) n = NumData;
  if (n < 3) throw EQYRStatisError("ShapiroWilkTest: number of data points is too low");
  if (n > 5000) throw EQYRStatisError("ShapiroWilkTest: number of data points is too high");
  std::vector<double> x = Values(data, n);
  if (!AllFinite(x.data(), n)) throw EQYRStatisError("ShapiroWilkTest: a value is not a finite number");
  std::sort(x.begin(), x.end());
  // The root of the sum of squares about the mean, found without leaving the double range
  // for data of extreme magnitude.
  const meanvarimpl::TSums mom = MomentsOf(x.data(), n);
  const double root = std::sqrt(mom.M2()) / mom.Scale;
  if (!(root > 0.0) || x.front() == x.back()) throw EQYRStatisError("ShapiroWilkTest: the data have no variance");
  // coefficients (Royston 1992)
  std::vector<double> a(static_cast<std::size_t>(n), 0.0);
  const double dn = n;
  if (n == 3) {
    a[0] = -std::sqrt(0.5);
    a[2] = std::sqrt(0.5);
  } else {
    std::vector<double> m(static_cast<std::size_t>(n));
    double summ2 = 0.0;
    for (int32_t i = 1; i <= n; ++i) {
      double v = nDistriQuantile((i - 0.375) / (dn + 0.25));
      m[static_cast<std::size_t>(i - 1)] = v;
      summ2 += v * v;
    }
    double u = 1.0 / std::sqrt(dn), ssm = std::sqrt(summ2);
    auto poly = [u](const double* c) {
      return c[0] * u + c[1] * u * u + c[2] * u * u * u + c[3] * u * u * u * u + c[4] * u * u * u * u * u;
    };
    static const double c1[5] = {0.221157, -0.147981, -2.071190, 4.434685, -2.706056};
    static const double c2[5] = {0.042981, -0.293762, -1.752461, 5.682633, -3.582633};
    std::size_t L = static_cast<std::size_t>(n - 1);
    double an = m[L] / ssm + poly(c1);
    double phi;
    if (n > 5) {
      double an1 = m[L - 1] / ssm + poly(c2);
      phi = (summ2 - 2.0 * m[L] * m[L] - 2.0 * m[L - 1] * m[L - 1]) / (1.0 - 2.0 * an * an - 2.0 * an1 * an1);
      for (std::size_t i = 2; i + 2 < static_cast<std::size_t>(n); ++i) a[i] = m[i] / std::sqrt(phi);
      a[L] = an;
      a[L - 1] = an1;
      a[0] = -an;
      a[1] = -an1;
    } else {
      phi = (summ2 - 2.0 * m[L] * m[L]) / (1.0 - 2.0 * an * an);
      for (std::size_t i = 1; i < L; ++i) a[i] = m[i] / std::sqrt(phi);
      a[L] = an;
      a[0] = -an;
    }
  }
  // The coefficients are antisymmetric: the sum over the pairs of opposite order
  // statistics takes their differences, which a shift of the data does not change.
  double num = 0.0;
  for (std::size_t i = 0, j = a.size() - 1; i < j; ++i, --j) num += a[j] * (x[j] - x[i]);
  W = std::min(1.0, (num / root) * (num / root));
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

// ---------------------------------------------------------------- analysis of variance

double Anova1F(TVector* data, TIntVector* groups, double& SSbetween, double& SSwithin, double& SStotal,
               int32_t& dfbetween, int32_t& dfwithin, int32_t& dftotal, double& F) {
  const int32_t n = data->NrOfElem();
  const double* x = TVectorAccess::Elements(data);
  // The groups in order of first appearance, each value's group and the groups' counts.
  std::vector<int32_t> label;
  std::vector<std::size_t> count;
  std::vector<uint32_t> of(static_cast<std::size_t>(std::max(n, 0)));
  std::size_t k = 0;
  for (int32_t i = 1; i <= n; ++i) {
    const int32_t g = groups->GetVal(i);
    if (k >= label.size() || label[k] != g) {
      k = 0;
      while (k < label.size() && label[k] != g) ++k;
      if (k == label.size()) {
        label.push_back(g);
        count.push_back(0);
      }
    }
    ++count[k];
    of[static_cast<std::size_t>(i - 1)] = static_cast<uint32_t>(k);
  }
  const int32_t ng = static_cast<int32_t>(label.size());
  if (ng < 2) return -1.0;
  if (ng >= n) return -2.0;
  // The values gathered group by group, and each group's mean and sum of squares about it
  // by the library's one method: sums of squares about the means, never raw sums of
  // squares less a squared sum, which lose every digit far from zero; a group of equal
  // values has no deviation at all.  SS between = sum n_g (mean_g - mean)^2 with the
  // distances of the means taken from their shifts and corrections, SS total = SS within
  // + SS between (both sums of non-negative terms).
  std::vector<std::size_t> start(count.size() + 1, 0);
  for (std::size_t g = 0; g < count.size(); ++g) start[g + 1] = start[g] + count[g];
  std::vector<double> sorted(static_cast<std::size_t>(n));
  {
    std::vector<std::size_t> at(start.begin(), start.end() - 1);
    for (int32_t i = 0; i < n; ++i) sorted[at[of[static_cast<std::size_t>(i)]]++] = x[i];
  }
  // The sums of squares are taken in units of one power of two c (the smallest of the
  // groups' scales), so that F and p come out for data of any magnitude even where the
  // sums of squares themselves leave the double range.
  std::vector<meanvarimpl::TSums> m(count.size());
  const double N = n;
  double mean = 0.0;  // the grand mean's distance from the first group's mean
  double c = 1.0;
  for (std::size_t g = 0; g < count.size(); ++g) {
    m[g] = MomentsOf(sorted.data() + start[g], static_cast<std::ptrdiff_t>(count[g]));
    mean += m[g].N * MeanDistance(m[g], m[0]);
    c = g == 0 ? m[g].Scale : std::min(c, m[g].Scale);
  }
  mean /= N;
  double ssw = 0.0, ssb = 0.0;  // in units of c
  for (const meanvarimpl::TSums& G : m) {
    const double f = c / G.Scale, d = (MeanDistance(G, m[0]) - mean) * c;
    ssw += G.Finite() ? G.M2() * f * f : std::numeric_limits<double>::quiet_NaN();
    ssb += G.N * d * d;
  }
  SSwithin = ssw / c / c;
  SSbetween = ssb / c / c;
  SStotal = (ssw + ssb) / c / c;
  dfbetween = ng - 1;
  dfwithin = n - ng;
  dftotal = n - 1;
  const double MSW = ssw / dfwithin, MSB = ssb / dfbetween;
  if (std::isnan(MSW) || std::isnan(MSB)) {
    F = SSbetween = SSwithin = SStotal = std::numeric_limits<double>::quiet_NaN();
    return F;
  }
  if (MSW != 0.0) {
    F = MSB / MSW;
    if (std::isnan(F)) return F;
    if (std::isinf(F)) return 0.0;
    // 1 - P(F <= f), taken as P(F' <= 1/f) of the F distribution with the degrees of
    // freedom exchanged, so that a small p keeps its digits.
    const double r = 1.0 / F;
    return std::isinf(r) ? 1.0 : FDistriIntegral(r, n - ng, ng - 1);
  }
  if (MSB != 0.0) {
    F = static_cast<double>(uc_MaxReal);
    return 0.0;
  }
  F = 0.0;
  return -3.0;
}

// ---------------------------------------------------------------- runs

bool RunsTest(TBitFld* bits, double& p) {
  int32_t size = bits->Size();
  int32_t N1 = 0, N0 = 0, R = 1;
  for (int32_t i = 0; i <= size; ++i) {
    bool b = bits->GetBit(i);
    if (b)
      ++N1;
    else
      ++N0;
    if (i > 0 && b != bits->GetBit(i - 1)) ++R;
  }
  if (N1 > 25 || N0 > 25) {
    double n1 = N1, n0 = N0, nn = n1 + n0;
    double mu = 2.0 * n1 * n0 / nn + 1.0;
    double sigma = std::sqrt(2.0 * n1 * n0 * (2.0 * n1 * n0 - n1 - n0) / (nn * nn * (nn - 1.0)));
    if (sigma == 0.0) {
      p = 0.0;
      return true;
    }
    double z = (R - mu) / sigma;
    p = z > 0.0 ? 1.0 - nDistriIntegral(z) : nDistriIntegral(z);
  } else {
    p = ExactRunsTest(N1, N0, R);
  }
  return p < 0.05;
}

bool RunsTestSerial(TVector* data, double& p) {
  p = -1.0;
  int32_t n = data->NrOfElem();
  double q1, q2, q3;
  // A NaN among the values leaves them without a median (and between -infinity and
  // +infinity it is NaN as well): no value would compare above it, and the data would
  // pass for one run.
  if (!data->Quartiles(1, n, q1, q2, q3) || std::isnan(q2)) return false;
  TBitFld bits(nullptr);
  bits.SetSize(n - 1);
  for (int32_t i = 1; i <= n; ++i) bits.SetBit(i - 1, data->GetVal(i) > q2);
  return RunsTest(&bits, p);
}

// ---------------------------------------------------------------- two samples

double Perform2SampleTTest(TVector* Data1, TVector* Data2, TtTestVersion Version, bool TwoSided) {
  double m1, m2, s1, s2, md, se, t;
  int32_t df;
  return Perform2SampleTTest(Data1, Data2, Version, TwoSided, m1, m2, s1, s2, md, se, t, df);
}

double Perform2SampleTTest(TVector* Data1, TVector* Data2, TtTestVersion Version, bool TwoSided, double& Mean1,
                           double& Mean2, double& StdDev1, double& StdDev2, double& MeanDiff, double& StdErrDiff,
                           double& tStat, int32_t& df) {
  Mean1 = Mean2 = StdDev1 = StdDev2 = MeanDiff = StdErrDiff = tStat = 0.0;
  df = 0;
  const int32_t n1 = Data1->NrOfElem(), n2 = Data2->NrOfElem();
  if (n1 < 2 || n2 < 2) throw EQYRStatisError("Perform2SampleTTest: number of data points is too low");
  const double *a = TVectorAccess::Elements(Data1), *b = TVectorAccess::Elements(Data2);
  if (!AllFinite(a, n1) || !AllFinite(b, n2))
    throw EQYRStatisError("Perform2SampleTTest: a value is not a finite number");
  // Means and sums of squares about the means by the library's one method, so that
  // samples of equal values have no variance and the difference of the means keeps its
  // digits far from zero.
  const double N1 = n1;
  const meanvarimpl::TSums c1 = MomentsOf(a, n1), c2 = MomentsOf(b, n2);
  Mean1 = c1.Mean();
  Mean2 = c2.Mean();
  StdDev1 = c1.StdDev();
  StdDev2 = c2.StdDev();
  MeanDiff = MeanDistance(c1, c2);
  // The variances in units of the larger deviation m, so that samples of any magnitude
  // keep within the double range.
  const double m = std::max(StdDev1, StdDev2), unit = m > 0.0 ? m : 1.0;
  const double v1 = (StdDev1 / unit) * (StdDev1 / unit), v2 = (StdDev2 / unit) * (StdDev2 / unit);
  double dfr;
  switch (Version) {
    case TtTestVersion::ttPaired: {
      if (n1 != n2) throw EQYRStatisError("Perform2SampleTTest: paired samples must have the same size");
      std::vector<double> d(static_cast<std::size_t>(n1));
      for (std::size_t i = 0; i < d.size(); ++i) d[i] = a[i] - b[i];
      const meanvarimpl::TSums cd = MomentsOf(d.data(), n1);
      MeanDiff = cd.Mean();
      StdErrDiff = cd.StdDev() / std::sqrt(N1);
      dfr = n1 - 1;
      break;
    }
    case TtTestVersion::ttHomoScedastic: {
      double sp = ((n1 - 1) * v1 + (n2 - 1) * v2) / (n1 + n2 - 2);
      StdErrDiff = unit * std::sqrt(sp * (1.0 / n1 + 1.0 / n2));
      dfr = n1 + n2 - 2;
      break;
    }
    default: {
      double q1 = v1 / n1, q2 = v2 / n2;
      StdErrDiff = unit * std::sqrt(q1 + q2);
      double den = q1 * q1 / (n1 - 1) + q2 * q2 / (n2 - 1);
      dfr = den > 0.0 ? (q1 + q2) * (q1 + q2) / den : n1 + n2 - 2;
      break;
    }
  }
  if (!(StdErrDiff > 0.0)) throw EQYRStatisError("Perform2SampleTTest: the samples have no variance");
  tStat = MeanDiff / StdErrDiff;
  df = static_cast<int32_t>(Round(dfr));
  double tail = tDistriIntegralReal(-std::fabs(tStat), std::max(dfr, 1.0));
  return TwoSided ? std::min(1.0, 2.0 * tail) : tail;
}

double PerformMannWhitneyUTest(TVector* Data1, TVector* Data2, bool TwoSided, double& p) {
  int32_t n1 = Data1->NrOfElem(), n2 = Data2->NrOfElem();
  std::vector<double> a = Values(Data1, n1), b = Values(Data2, n2);
  if (!AllFinite(a.data(), n1) || !AllFinite(b.data(), n2))
    throw EQYRStatisError("PerformMannWhitneyUTest: a value is not a finite number");
  // pooled mid-ranks
  std::vector<std::pair<double, int>> all;
  all.reserve(a.size() + b.size());
  for (double x : a) all.push_back({x, 0});
  for (double x : b) all.push_back({x, 1});
  std::sort(all.begin(), all.end(), [](const auto& u, const auto& v) { return u.first < v.first; });
  double R1 = 0.0, tieSum = 0.0;
  std::size_t i = 0;
  while (i < all.size()) {
    std::size_t j = i;
    while (j + 1 < all.size() && all[j + 1].first == all[i].first) ++j;
    double r = 0.5 * (static_cast<double>(i + 1) + static_cast<double>(j + 1)), t = static_cast<double>(j - i + 1);
    for (std::size_t k = i; k <= j; ++k)
      if (all[k].second == 0) R1 += r;
    tieSum += t * t * t - t;
    i = j + 1;
  }
  double U = R1 - 0.5 * n1 * (n1 + 1.0);
  double L = static_cast<double>(n1) * n2;
  if (tieSum == 0.0 && L <= 2e6 && std::min(n1, n2) * L <= 2e7) {
    double umin = std::min(U, L - U);
    double tail = UDistriIntegral(n1, n2, static_cast<int32_t>(std::floor(umin + 0.5)));
    p = TwoSided ? std::min(1.0, 2.0 * tail) : tail;
  } else {
    double N = static_cast<double>(n1) + n2;
    double sigma = std::sqrt(L / 12.0 * ((N + 1.0) - tieSum / (N * (N - 1.0))));
    if (!(sigma > 0.0)) {
      p = 1.0;
    } else {
      double z = (std::fabs(U - 0.5 * L) - 0.5) / sigma;
      double tail = nDistriIntegral(-std::max(z, 0.0));
      p = TwoSided ? std::min(1.0, 2.0 * tail) : tail;
    }
  }
  return U;
}

// ---------------------------------------------------------------- density estimate

void EstimateProbDensity(TVector* data, TVector*& result, double GridLow, double GridHigh, double KernelScale,
                         double NeighbourWidth, int32_t NumIntervals, int32_t& IxMin, int32_t& IxMax,
                         TFeedbackProc Callback) {
  int32_t N = std::clamp(NumIntervals, 10, 10000);
  if (KernelScale <= 0.0) KernelScale = 1.0;
  int32_t n = data->NrOfElem();
  data->SortElems(true, 1, n);
  std::vector<double> x = Values(data, n), w(static_cast<std::size_t>(n));
  const double W = NeighbourWidth;
  double steps = 0.0, total = static_cast<double>(n) + N;
  for (int32_t i = 0; i < n; ++i) {
    // the gaps between consecutive values that lie within W of the point, below and above
    double sum = 0.0;
    int32_t cnt = 0;
    for (int32_t j = i - 1; j >= 0 && x[static_cast<std::size_t>(i)] - x[static_cast<std::size_t>(j)] < W; --j) {
      sum += x[static_cast<std::size_t>(j + 1)] - x[static_cast<std::size_t>(j)];
      ++cnt;
    }
    for (int32_t j = i + 1; j < n && x[static_cast<std::size_t>(j)] - x[static_cast<std::size_t>(i)] < W; ++j) {
      sum += x[static_cast<std::size_t>(j)] - x[static_cast<std::size_t>(j - 1)];
      ++cnt;
    }
    w[static_cast<std::size_t>(i)] = cnt == 0 ? W : (sum == 0.0 ? W / cnt : sum / cnt);
    steps += 1.0;
    if (Callback) Callback(nullptr, steps, steps / total * 100.0);
  }
  std::vector<double> inv(static_cast<std::size_t>(n));
  for (int32_t i = 0; i < n; ++i) {
    double l = KernelScale * w[static_cast<std::size_t>(i)];
    if (!(l > 0.0)) l = KernelScale;  // 0 (and a negative width) fall back to the scale
    inv[static_cast<std::size_t>(i)] = 1.0 / l;
  }
  if (!result) result = new TVector(nullptr);
  result->Resize(N + 1);
  double vmax = 0.0, vmin = static_cast<double>(uc_MaxDouble);
  const double c = 0.3989422804014327 / n;
  for (int32_t j = 0; j <= N; ++j) {
    double xg = GridLow + j * (GridHigh - GridLow) / N;
    double s = 0.0;
    for (int32_t i = 0; i < n; ++i) {
      double u = (xg - x[static_cast<std::size_t>(i)]) * inv[static_cast<std::size_t>(i)];
      s += std::exp(-0.5 * u * u) * inv[static_cast<std::size_t>(i)];
    }
    double v = c * s;
    result->SetVal(j + 1, v);
    if (v > vmax) {
      vmax = v;
      IxMax = j + 1;
    }
    if (v < vmin) {
      vmin = v;
      IxMin = j + 1;
    }
    steps += 1.0;
    if (Callback) Callback(nullptr, steps, steps / total * 100.0);
  }
}

// ---------------------------------------------------------------- PLS model comment

namespace {
std::string LowerAscii(std::string s) {
  for (char& ch : s)
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  return s;
}
std::string XmlUnescape(const std::string& s) {
  std::string r;
  r.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '&') {
      static const std::pair<const char*, char> ent[] = {
          {"&lt;", '<'}, {"&gt;", '>'}, {"&amp;", '&'}, {"&quot;", '"'}, {"&apos;", '\''}};
      bool done = false;
      for (const auto& e : ent)
        if (s.compare(i, std::char_traits<char>::length(e.first), e.first) == 0) {
          r += e.second;
          i += std::char_traits<char>::length(e.first) - 1;
          done = true;
          break;
        }
      if (done) continue;
    }
    r += s[i];
  }
  return r;
}
}  // namespace

bool LoadPLSModelComment(const std::string& FName, std::string& comment) {
  comment.clear();
  std::string text = ReadWholeFile(FName);
  std::string low = LowerAscii(text);
  std::size_t root = low.find("<plsmodel");
  if (root == std::string::npos) return false;
  std::size_t end = low.find("</plsmodel>", root);
  std::size_t open = low.find("<comment>", root);
  if (open == std::string::npos || (end != std::string::npos && open > end)) return false;
  std::size_t from = open + 9;
  std::size_t close = low.find("</comment>", from);
  if (close == std::string::npos) return false;
  comment = XmlUnescape(DecodeLegacyText(std::string_view(text).substr(from, close - from)));
  return true;
}

}  // namespace qyr
