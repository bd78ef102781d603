// Covariance-type matrices, principal components, means and variances of data far from
// zero, against exact sums over the same doubles (the grid data of exact_sums.h).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "math/QYR_datatable.h"
#include "math/QYR_math2.h"
#include "math/QYR_matrix.h"
#include "tests/math/exact_sums.h"

using namespace qyr;
using namespace qyrtest;

namespace {

constexpr int kCols = kGridCols;

// The exact value of a mode for columns i and j (0 uncentred products, 1 covariance,
// 2 correlation, 3 its square, 4 mean squared difference).
long double ExactMode(const TGridData& t, int Mode, int i, int j) {
  const TExact e(t, i, j);
  const long double n = Ld(e.n);
  switch (Mode) {
    case 0: {
      // (K + a)(K + b) summed, with K the offset in grid units.
      const Int128 K = static_cast<Int128>(std::llround(t.offset)) * (Int128{1} << 20);
      const Int128 s = e.n * K * K + K * (e.si + e.sj) + e.sij;
      return Ld(s) / kGrid2 / (n - 1);
    }
    case 1: return ExactCovariance(t, i, j);
    case 2:
    case 3: {
      const long double r = ExactCorrelation(t, i, j);
      return Mode == 2 ? r : r * r;
    }
    default: return Ld(e.sdiff) / kGrid2 / (n - 1);
  }
}

// Compares Got (column, row) with the exact values of Mode: to 1e-9 of the largest element
// for the covariance-type modes, absolutely for the correlations.
template <class Get>
void ExpectModeExact(const TGridData& t, int Mode, const Get& Got, const char* What) {
  long double want[kCols][kCols], scale = 0;
  for (int i = 0; i < kCols; ++i)
    for (int j = 0; j < kCols; ++j) {
      want[i][j] = ExactMode(t, Mode, i, j);
      scale = std::max(scale, std::fabs(want[i][j]));
    }
  if (Mode == 2 || Mode == 3) scale = 1;
  for (int i = 0; i < kCols; ++i)
    for (int j = 0; j < kCols; ++j)
      EXPECT_NEAR(static_cast<double>((Got(j + 1, i + 1) - want[i][j]) / scale), 0.0, 1e-9)
          << What << " offset " << t.offset << " rows " << t.Rows() << " mode " << Mode << " (" << i + 1 << ", "
          << j + 1 << ") " << Got(j + 1, i + 1) << " for " << static_cast<double>(want[i][j]);
}

void FillMatrix(TMatrix& M, const TGridData& t) {
  M.Resize(kCols, t.Rows());
  for (int c = 0; c < kCols; ++c)
    for (int32_t r = 0; r < t.Rows(); ++r) M.SetVal(c + 1, r + 1, t.Value(c, r));
}

}  // namespace

TEST(CovarOffset, MatrixCovarianceAgreesWithExactSums) {
  for (const TOffsetCase& k : OffsetCases()) {
    const TGridData t = MakeGridData(k.offset, k.drift, k.rows);
    // The premise: every value is its grid integer exactly.
    for (int c = 0; c < kCols; ++c)
      ASSERT_EQ((t.Value(c, t.Rows() - 1) - k.offset) * kGrid, static_cast<double>(t.d[c].back()));
    TMatrix D(nullptr), C(nullptr);
    FillMatrix(D, t);
    C.Resize(kCols, kCols);
    for (int mode = 0; mode <= 4; ++mode) {
      ASSERT_TRUE(CalcCovar(&D, &C, 0, 0, 0, 0, mode));
      ExpectModeExact(t, mode, [&](int c, int r) { return static_cast<long double>(C.GetVal(c, r)); }, "CalcCovar");
    }
    // The principal components of the correlations: their shares are those of the exact
    // matrix's eigenvalues.
    TMatrix E(nullptr);
    E.Resize(kCols, kCols);
    for (int i = 0; i < kCols; ++i)
      for (int j = 0; j < kCols; ++j) E.SetVal(j + 1, i + 1, static_cast<double>(ExactMode(t, 2, i, j)));
    ASSERT_TRUE(CalcEigVec(&E));
    std::vector<double> shares;
    for (int i = 1; i <= kCols; ++i) shares.push_back(GetEigenResult(i, 0) / kCols);  // the trace is 3
    std::sort(shares.rbegin(), shares.rend());
    ASSERT_TRUE(CalcPrincComp(&D, 0, 0, 0, 0, 2));
    for (int i = 1; i <= kCols; ++i)
      EXPECT_NEAR(GetEigenResult(i, 0), shares[static_cast<std::size_t>(i - 1)], 1e-9)
          << "offset " << k.offset << " component " << i;
  }
}

TEST(CovarOffset, DataTableCovarianceAgreesWithExactSums) {
  for (const TOffsetCase& k : OffsetCases()) {
    const TGridData t = MakeGridData(k.offset, k.drift, k.rows);
    TDataTable T(nullptr);
    T.Resize(kCols, t.Rows());
    for (int c = 0; c < kCols; ++c)
      for (int32_t r = 0; r < t.Rows(); ++r) T.SetElem(c + 1, r + 1, t.Value(c, r));
    TMatrix C(nullptr);
    C.Resize(kCols, kCols);
    for (int mode = 0; mode <= 4; ++mode) {
      ASSERT_TRUE(T.CalcCovar(&C, 1, kCols, 1, t.Rows(), mode));
      ExpectModeExact(t, mode, [&](int c, int r) { return static_cast<long double>(C.GetVal(c, r)); },
                      "data table");
    }
  }
}

TEST(CovarOffset, MeansAndVariancesAgreeWithExactSums) {
  // Every routine that finds a mean and a variance, by the one method.  The mean to a few
  // units in the last place, the variance to 1e-9.  Besides the offsets: a million values
  // near 10^8 whose first is 0, far from the others.
  std::vector<std::pair<TOffsetCase, bool>> cases;
  for (const TOffsetCase& k : OffsetCases()) cases.push_back({{k.offset, k.drift, std::min(k.rows, 100000)}, false});
  cases.push_back({{1e8, 0.0, 1000000}, true});
  for (const auto& [k, firstZero] : cases) {
    TGridData t = MakeGridData(k.offset, k.drift, k.rows);
    if (firstZero)
      for (auto& col : t.d) col[0] = -std::llround(k.offset) * (int64_t{1} << 20);
    for (int c = 0; c < kCols; ++c) {
      const long double mean = ExactMean(t, c);
      const long double var = ExactCovariance(t, c, c);
      const std::vector<double> v = t.Column(c);
      if (firstZero) {
        ASSERT_EQ(v[0], 0.0);
      }
      for (const TMeanVarRoutine& r : MeanVarRoutines()) {
        double m = 0, s2 = 0;
        r.run(v, m, s2);
        EXPECT_NEAR(static_cast<double>((m - mean) / std::max(1.0L, std::fabs(mean))), 0.0, 1e-15)
            << r.name << " offset " << k.offset << " column " << c + 1 << " first 0: " << firstZero;
        EXPECT_NEAR(static_cast<double>((s2 - var) / var), 0.0, 1e-9)
            << r.name << " offset " << k.offset << " column " << c + 1 << " first 0: " << firstZero;
      }
    }
  }
  // Integers far from zero: a billion and small steps, whose squares are beyond the
  // doubles' integers.
  TIntMatrix I(nullptr);
  I.Resize(1, 1000);
  long double s = 0, q = 0;
  for (int32_t r = 1; r <= 1000; ++r) {
    const int32_t step = (r * 7919) % 201 - 100;
    I.SetVal(1, r, 1000000000 + step);
    s += step;
    q += static_cast<long double>(step) * step;
  }
  double mean = 0, var = 0;
  I.MeanVar(1, 1, 1, 1000, mean, var);
  EXPECT_NEAR(mean, 1e9 + static_cast<double>(s / 1000), 1e-6);
  EXPECT_NEAR(var, static_cast<double>((q - s * s / 1000) / 999), 1e-9 * static_cast<double>((q - s * s / 1000) / 999));
}
