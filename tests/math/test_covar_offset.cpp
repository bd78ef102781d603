// Covariance-type matrices, principal components, means and variances of data far from
// zero, against exact sums over the same doubles.  The values lie on a grid of 2^-20, so
// that each is an integer multiple of 2^-20 and every sum of them and of their products
// is an exact 128-bit integer.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <random>
#include <tuple>
#include <vector>

#include "math/QYR_datatable.h"
#include "math/QYR_math2.h"
#include "math/QYR_matrix.h"

using namespace qyr;

namespace {

using Int128 = __int128;
constexpr double kGrid = 1048576.0;  // 2^20
constexpr int kCols = 3;

// Three columns of standard normal noise about Offset, the first two correlated at 0.44,
// the third drifting by Drift from the first row to the last: column c holds
// Offset + D[c][r] / 2^20.
struct TOffsetData {
  double offset;
  std::array<std::vector<int64_t>, kCols> d;
  int32_t Rows() const { return static_cast<int32_t>(d[0].size()); }
  double Value(int c, int32_t r) const { return offset + static_cast<double>(d[c][r]) / kGrid; }
};

TOffsetData MakeOffsetData(double Offset, double Drift, int32_t Rows) {
  TOffsetData t{Offset, {}};
  std::mt19937_64 gen(20261215);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  auto normal = [&] {
    const double a = 1.0 - u(gen), b = u(gen);
    return std::sqrt(-2.0 * std::log(a)) * std::cos(6.283185307179586 * b);
  };
  for (auto& col : t.d) col.resize(static_cast<std::size_t>(Rows));
  for (int32_t r = 0; r < Rows; ++r) {
    const double z1 = normal(), z2 = normal(), z3 = normal();
    const double v[kCols] = {z1, 0.44 * z1 + std::sqrt(1.0 - 0.44 * 0.44) * z2, z3 + Drift * r / Rows};
    for (int c = 0; c < kCols; ++c) t.d[c][static_cast<std::size_t>(r)] = std::llround(v[c] * kGrid);
  }
  return t;
}

// Exact sums of the grid integers of columns i and j.
struct TExact {
  Int128 n = 0, si = 0, sj = 0, sij = 0, sdiff = 0;
  TExact(const TOffsetData& t, int i, int j) {
    n = t.Rows();
    for (std::size_t r = 0; r < t.d[0].size(); ++r) {
      const Int128 a = t.d[i][r], b = t.d[j][r];
      si += a;
      sj += b;
      sij += a * b;
      sdiff += (a - b) * (a - b);
    }
  }
  // n (n - 1) times the covariance, in grid units squared: exact.
  Int128 Comoment() const { return n * sij - si * sj; }
};

long double Ld(Int128 v) { return static_cast<long double>(v); }
constexpr long double kGrid2 = 1099511627776.0L;  // 2^40

// The exact value of a mode for columns i and j (0 uncentred products, 1 covariance,
// 2 correlation, 3 its square, 4 mean squared difference).
long double ExactMode(const TOffsetData& t, int Mode, int i, int j) {
  const TExact e(t, i, j);
  const long double n = Ld(e.n);
  switch (Mode) {
    case 0: {
      // (K + a)(K + b) summed, with K the offset in grid units.
      const Int128 K = static_cast<Int128>(std::llround(t.offset)) * (Int128{1} << 20);
      const Int128 s = e.n * K * K + K * (e.si + e.sj) + e.sij;
      return Ld(s) / kGrid2 / (n - 1);
    }
    case 1: return Ld(e.Comoment()) / (n * (n - 1)) / kGrid2;
    case 2:
    case 3: {
      if (i == j) return 1.0L;
      const long double r = Ld(e.Comoment()) / std::sqrt(Ld(TExact(t, i, i).Comoment())) /
                            std::sqrt(Ld(TExact(t, j, j).Comoment()));
      return Mode == 2 ? r : r * r;
    }
    default: return Ld(e.sdiff) / kGrid2 / (n - 1);
  }
}

struct TOffsetCase {
  double offset, drift;
  int32_t rows;
};

// The cases of data far from zero: offsets up to 10^9, a drifting column, up to 10^6 rows.
const TOffsetCase kOffsetCases[] = {
    {0.0, 0.0, 100000}, {1e4, 0.0, 100000}, {1e6, 1e6, 100000}, {1e8, 0.0, 100000}, {1e9, 0.0, 1000000},
};

// Compares Got (column, row) with the exact values of Mode: to 1e-9 of the largest element
// for the covariance-type modes, absolutely for the correlations.
template <class Get>
void ExpectModeExact(const TOffsetData& t, int Mode, const Get& Got, const char* What) {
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

void FillMatrix(TMatrix& M, const TOffsetData& t) {
  M.Resize(kCols, t.Rows());
  for (int c = 0; c < kCols; ++c)
    for (int32_t r = 0; r < t.Rows(); ++r) M.SetVal(c + 1, r + 1, t.Value(c, r));
}

}  // namespace

TEST(CovarOffset, MatrixCovarianceAgreesWithExactSums) {
  for (const TOffsetCase& k : kOffsetCases) {
    const TOffsetData t = MakeOffsetData(k.offset, k.drift, k.rows);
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
  for (const TOffsetCase& k : kOffsetCases) {
    const TOffsetData t = MakeOffsetData(k.offset, k.drift, k.rows);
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
  // Every mean and variance sums about a shift: the matrices', the 4-D matrix's, the
  // integer matrix's and the data table's, which took raw sums of squares before.
  for (const TOffsetCase& k : kOffsetCases) {
    const TOffsetData t = MakeOffsetData(k.offset, k.drift, std::min(k.rows, 100000));
    const int32_t n = t.Rows();
    for (int c = 0; c < kCols; ++c) {
      const TExact e(t, c, c);
      const long double mean = k.offset + Ld(e.si) / Ld(e.n) / kGrid;
      const long double var = ExactMode(t, 1, c, c);
      TMatrix M(nullptr);
      M.Resize(1, n);
      TMat4D Q(nullptr);
      Q.Resize(1, 1, 1, n);
      TDataTable T(nullptr);
      T.Resize(1, n);
      for (int32_t r = 0; r < n; ++r) {
        M.SetVal(1, r + 1, t.Value(c, r));
        Q.SetVal(1, 1, 1, r + 1, t.Value(c, r));
        T.SetElem(1, r + 1, t.Value(c, r));
      }
      double mm = 0, mv = 0, qm = 0, qv = 0, tm = 0, tv = 0;
      M.MeanVar(1, 1, 1, n, mm, mv);
      Q.MeanVar(1, 1, 1, 1, 1, 1, 1, n, qm, qv);
      T.MeanVarOfNumCells(1, 1, 1, n, tm, tv);
      for (const auto& [what, m, v] : {std::tuple{"matrix", mm, mv}, std::tuple{"4-D matrix", qm, qv},
                                       std::tuple{"data table", tm, tv}}) {
        EXPECT_NEAR(static_cast<double>((m - mean) / std::max(1.0L, std::fabs(mean))), 0.0, 1e-14)
            << what << " offset " << k.offset << " column " << c + 1;
        EXPECT_NEAR(static_cast<double>((v - var) / var), 0.0, 1e-9)
            << what << " offset " << k.offset << " column " << c + 1;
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
