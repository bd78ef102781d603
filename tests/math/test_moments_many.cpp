// Means, variances, skewness, covariances and correlations of millions of values that lie
// close together far from zero (readings of a clock, a counter or a frequency with a
// jitter of a few units in their last place), against exact sums of the same doubles.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "math/QYR_datatable.h"
#include "math/QYR_math2.h"
#include "math/QYR_matrix.h"
#include "math/QYR_vector.h"

using namespace qyr;

namespace {

using ManyInt128 = __int128;

// Two columns x = Offset + kx Unit and y = Offset + ky Unit, the k integers: kx uniform in
// -Spread..Spread, ky = kx plus as much again; with Spread 0 every kx is 0 but one, 1, and
// ky = kx.  Every value is a double as it stands (the offset's binade holds them all).
struct TManyCase {
  const char* what;
  double offset;
  int unitExp;  // the unit 2^unitExp: the unit in the last place of the offset
  int64_t spread;
  int logN;
  bool pairs;  // also the correlations, covariances and the rows' deviations
  bool table;  // and the data table's statistics
};

struct TManyData {
  std::vector<int32_t> kx, ky;
  std::vector<double> x, y;
  double unit;
  // Pairs: whether y is wanted.
  TManyData(const TManyCase& c, bool Pairs) : unit(std::ldexp(1.0, c.unitExp)) {
    const std::size_t n = std::size_t{1} << c.logN;
    std::mt19937_64 gen(20261216);
    const auto draw = [&] {
      return static_cast<int32_t>(static_cast<int64_t>(gen() % static_cast<uint64_t>(2 * c.spread + 1)) - c.spread);
    };
    kx.resize(n);
    x.resize(n);
    if (Pairs) {
      ky.resize(n);
      y.resize(n);
    }
    for (std::size_t i = 0; i < n; ++i) {
      kx[i] = c.spread > 0 ? draw() : i == n / 3 ? 1 : 0;
      x[i] = c.offset + static_cast<double>(kx[i]) * unit;
      if (!Pairs) continue;
      ky[i] = c.spread > 0 ? kx[i] + draw() : kx[i];
      y[i] = c.offset + static_cast<double>(ky[i]) * unit;
    }
  }
  // n (n - 1) times the covariance of columns a and b, in units squared: exact.
  static ManyInt128 Comoment(const std::vector<int32_t>& a, const std::vector<int32_t>& b) {
    ManyInt128 sa = 0, sb = 0, sab = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
      sa += a[i];
      sb += b[i];
      sab += static_cast<ManyInt128>(a[i]) * b[i];
    }
    return static_cast<ManyInt128>(a.size()) * sab - sa * sb;
  }
  long double Covariance(const std::vector<int32_t>& a, const std::vector<int32_t>& b) const {
    const long double n = static_cast<long double>(a.size());
    return static_cast<long double>(Comoment(a, b)) / (n * (n - 1)) * unit * unit;
  }
  long double Correlation() const {
    return static_cast<long double>(Comoment(kx, ky)) / std::sqrt(static_cast<long double>(Comoment(kx, kx))) /
           std::sqrt(static_cast<long double>(Comoment(ky, ky)));
  }
  // The skewness as the library defines it, from the deviations n k - Σk (exact integers).
  long double Skewness() const {
    ManyInt128 s = 0;
    for (int32_t k : kx) s += k;
    const long double n = static_cast<long double>(kx.size());
    long double m2 = 0, m3 = 0;
    for (int32_t k : kx) {
      const long double d = static_cast<long double>(static_cast<ManyInt128>(kx.size()) * k - s);
      m2 += d * d;
      m3 += d * d * d;
    }
    const long double sd = std::sqrt(m2 / (n - 1));
    return m3 / n / (sd * sd * sd);
  }
};

void ManyFillVector(TVector& V, const std::vector<double>& v) {
  V.Resize(static_cast<int32_t>(v.size()));
  for (std::size_t i = 0; i < v.size(); ++i) V.SetVal(static_cast<int32_t>(i + 1), v[i]);
}

}  // namespace

TEST(MomentsMany, VariancesCovariancesAndCorrelationsOfValuesCloseTogether) {
  // The first mean of a million values near 10^9 is no better than the rounding of their
  // sum, many times their spread; the variance must not depend on it.  The vector's and
  // the matrix's variance and the vector's skewness up to 2^22 values, the correlations,
  // covariances, the rows' deviations and the data table's statistics of some.
  const TManyCase cases[] = {
      {"1e9 + 1/16, one unit", 1e9 + 0.0625, -23, 1, 18, false, false},
      {"1e9 + 1/16, one unit", 1e9 + 0.0625, -23, 1, 20, true, false},
      {"1e9 + 1/16, one unit", 1e9 + 0.0625, -23, 1, 22, false, false},
      {"time stamps 1.7e9 s, 1 us", 1.7e9 + 0.3, -22, 4, 20, true, true},
      {"3e6 + 1/3, eight units", 3e6 + 1.0 / 3.0, -31, 8, 21, false, false},
      {"one value a unit above the others", 1e9 + 0.0625, -23, 0, 22, false, false},
      {"1e9, a spread of 2^20 units", 1e9 + 0.0625, -23, 1 << 20, 18, true, true},
  };
  for (const TManyCase& c : cases) {
    const TManyData d(c, c.pairs);
    const std::string at = std::string(c.what) + ", n = 2^" + std::to_string(c.logN);
    const long double var = d.Covariance(d.kx, d.kx);
    ASSERT_EQ(d.x[d.x.size() / 3] - c.offset, static_cast<double>(d.kx[d.x.size() / 3]) * d.unit) << at;
    const auto rel = [](double got, long double want) { return static_cast<double>((got - want) / want); };

    TVector vx(nullptr);
    ManyFillVector(vx, d.x);
    double m = 0, s2 = 0;
    vx.MeanVar(0, 0, m, s2);
    EXPECT_NEAR(rel(s2, var), 0.0, 1e-11) << "TVector.MeanVar " << at;
    double sk = 0, ku = 0;
    vx.SkewKurt(0, 0, sk, ku);
    EXPECT_NEAR(static_cast<double>(sk - d.Skewness()), 0.0, 1e-11 * std::max(1.0L, std::fabs(d.Skewness())))
        << "TVector.SkewKurt " << at;
    {
      TMatrix M(nullptr);
      M.Resize(1, static_cast<int32_t>(d.x.size()));
      for (std::size_t i = 0; i < d.x.size(); ++i) M.SetVal(1, static_cast<int32_t>(i + 1), d.x[i]);
      M.MeanVar(0, 0, 0, 0, m, s2);
      EXPECT_NEAR(rel(s2, var), 0.0, 1e-11) << "TMatrix.MeanVar " << at;
    }
    if (!c.pairs) continue;

    const long double cov = d.Covariance(d.kx, d.ky), corr = d.Correlation();
    TVector vy(nullptr);
    ManyFillVector(vy, d.y);
    EXPECT_NEAR(vx.PearsonCorrCoeff(&vy), static_cast<double>(corr), 1e-11) << "TVector.PearsonCorrCoeff " << at;
    // The columns of a matrix: their covariance and correlation; the rows of its
    // transpose, standardized all at once.
    TMatrix M(nullptr), C(nullptr);
    M.Resize(2, static_cast<int32_t>(d.x.size()));
    for (std::size_t i = 0; i < d.x.size(); ++i) {
      M.SetVal(1, static_cast<int32_t>(i + 1), d.x[i]);
      M.SetVal(2, static_cast<int32_t>(i + 1), d.y[i]);
    }
    C.Resize(2, 2);
    ASSERT_TRUE(CalcCovar(&M, &C, 0, 0, 0, 0, 1));
    EXPECT_NEAR(rel(C.GetVal(1, 1), var), 0.0, 1e-11) << "CalcCovar mode 1 " << at;
    EXPECT_NEAR(rel(C.GetVal(1, 2), cov), 0.0, 1e-11) << "CalcCovar mode 1 " << at;
    ASSERT_TRUE(CalcCovar(&M, &C, 0, 0, 0, 0, 2));
    EXPECT_NEAR(C.GetVal(1, 2), static_cast<double>(corr), 1e-11) << "CalcCovar mode 2 " << at;
    TMatrix R(nullptr);
    R.Resize(static_cast<int32_t>(d.x.size()), 1);
    for (std::size_t i = 0; i < d.x.size(); ++i) R.SetVal(static_cast<int32_t>(i + 1), 1, d.x[i]);
    TVector means(nullptr), devs(nullptr);
    means.Resize(1);
    devs.Resize(1);
    R.StandardizeRows(&means, &devs);
    EXPECT_NEAR(rel(devs.GetVal(1) * devs.GetVal(1), var), 0.0, 1e-11) << "TMatrix.StandardizeRows " << at;

    // The data table's column statistics and covariance.
    if (!c.table) continue;
    TDataTable T(nullptr);
    T.Resize(2, static_cast<int32_t>(d.x.size()));
    for (std::size_t i = 0; i < d.x.size(); ++i) {
      T.SetElem(1, static_cast<int32_t>(i + 1), d.x[i]);
      T.SetElem(2, static_cast<int32_t>(i + 1), d.y[i]);
    }
    T.MeanVarOfNumCells(1, 1, 1, T.NrOfRows(), m, s2);
    EXPECT_NEAR(rel(s2, var), 0.0, 1e-11) << "TDataTable.MeanVarOfNumCells " << at;
    ASSERT_TRUE(T.CalcCovar(&C, 1, 2, 1, T.NrOfRows(), 1));
    EXPECT_NEAR(rel(C.GetVal(1, 2), cov), 0.0, 1e-11) << "TDataTable.CalcCovar mode 1 " << at;
    ASSERT_TRUE(T.CalcCovar(&C, 1, 2, 1, T.NrOfRows(), 2));
    EXPECT_NEAR(C.GetVal(1, 2), static_cast<double>(corr), 1e-11) << "TDataTable.CalcCovar mode 2 " << at;
  }
}

TEST(MomentsMany, ValuesNearTheLargestDoubles) {
  // Distances from the first value beyond the double range: the moments in units of a
  // power of two all the same.  The exact sums in extended precision, whose range holds
  // the squares; the variance itself lies beyond the doubles (+infinity).
  const std::vector<double> v = {1.5e308, -1.5e308, 1e308, -1e308, 0.5e308, 0.25e308, -0.5e308};
  long double mean = 0, m2 = 0, m3 = 0, m4 = 0;
  for (double x : v) mean += x;
  mean /= static_cast<long double>(v.size());
  for (double x : v) {
    const long double d = x - mean;
    m2 += d * d;
    m3 += d * d * d;
    m4 += d * d * d * d;
  }
  const long double n = static_cast<long double>(v.size()), sd = std::sqrt(m2 / (n - 1));
  TVector x(nullptr);
  ManyFillVector(x, v);
  double m = 0, s2 = 0, sk = 0, ku = 0, sdev = 0;
  x.MeanVar(0, 0, m, s2);
  EXPECT_NEAR(static_cast<double>((m - mean) / mean), 0.0, 1e-15);
  EXPECT_EQ(s2, std::numeric_limits<double>::infinity());
  x.SkewKurt(0, 0, sk, ku);
  EXPECT_NEAR(sk, static_cast<double>(m3 / n / (sd * sd * sd)), 1e-13);
  EXPECT_NEAR(ku, static_cast<double>(m4 / n / (sd * sd * sd * sd) - 3), 1e-13);
  x.Standardize(m, sdev);
  EXPECT_NEAR(static_cast<double>((sdev - sd) / sd), 0.0, 1e-15);
  for (std::size_t i = 0; i < v.size(); ++i)
    EXPECT_NEAR(x.GetVal(static_cast<int32_t>(i + 1)), static_cast<double>((v[i] - mean) / sd), 1e-15) << i;
}
