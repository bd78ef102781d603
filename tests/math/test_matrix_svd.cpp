// The singular value decomposition on matrices large enough for its blocked paths (the
// accumulations work in blocks of 64 steps, the rotations in panels of 8 to 32 rows):
// tall, square and wide; random, rank-deficient and ill-conditioned.  U diag(w) V^T gives
// the matrix back, U and V are orthogonal, and the processor's kernels give the portable
// kernels' results bit for bit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "internal/QYR_cpudispatch.h"
#include "math/QYR_matrix.h"
#include "math/QYR_vector.h"
#include "platform/SysUtils.h"

using namespace qyr;

namespace {

enum class TKind { Random, RankDeficient, IllConditioned };

struct TSvdCase {
  const char* Name;
  int Rows, Cols;
  TKind Kind;
  int Rank;  // for RankDeficient
};

// Rows x Cols matrix of the case, from a fixed seed.
void Fill(TMatrix& a, const TSvdCase& cs) {
  SetRandSeed(4711 + cs.Rows * 131 + cs.Cols);
  a.Resize(cs.Cols, cs.Rows);
  switch (cs.Kind) {
    case TKind::Random:
      a.FillRandomUniform(-1, 1);
      break;
    case TKind::RankDeficient: {
      // B (Rows x Rank) times C (Rank x Cols).
      TMatrix b(nullptr), c(nullptr);
      b.Resize(cs.Rank, cs.Rows);
      c.Resize(cs.Cols, cs.Rank);
      b.FillRandomUniform(-1, 1);
      c.FillRandomUniform(-1, 1);
      for (int j = 1; j <= cs.Cols; ++j)
        for (int i = 1; i <= cs.Rows; ++i) {
          double s = 0;
          for (int k = 1; k <= cs.Rank; ++k) s += b.GetVal(k, i) * c.GetVal(j, k);
          a.SetVal(j, i, s);
        }
      break;
    }
    case TKind::IllConditioned:
      // Columns graded over ten orders of magnitude.
      a.FillRandomUniform(-1, 1);
      for (int j = 1; j <= cs.Cols; ++j)
        for (int i = 1; i <= cs.Rows; ++i) a.SetVal(j, i, a.GetVal(j, i) * std::pow(10.0, -10.0 * (j - 1) / cs.Cols));
      break;
  }
}

struct TSvdResult {
  bool Ok = false;
  TMatrix U{nullptr}, V{nullptr};
  std::vector<double> W;
};

void Decompose(const TMatrix& a, TSvdResult& r) {
  const int n = a.NrOfColumns();
  r.U.Assign(&a);
  r.V.Resize(n, n);
  TVector w(nullptr);
  w.Resize(n);
  r.Ok = SingValDecompose(&r.U, &r.V, &w);
  for (int k = 1; k <= n; ++k) r.W.push_back(w.GetVal(k));
}

// Largest |(X^T X - I)(i, j)| over the columns of X (or its rows when Rows).
double OrthogonalityError(const TMatrix& x, bool Rows) {
  const int len = Rows ? x.NrOfColumns() : x.NrOfRows();
  const int cnt = Rows ? x.NrOfRows() : x.NrOfColumns();
  auto At = [&](int vec, int k) { return Rows ? x.GetVal(k, vec) : x.GetVal(vec, k); };
  double e = 0;
  for (int p = 1; p <= cnt; ++p)
    for (int q = p; q <= cnt; ++q) {
      double s = 0;
      for (int k = 1; k <= len; ++k) s += At(p, k) * At(q, k);
      e = std::max(e, std::fabs(s - (p == q ? 1.0 : 0.0)));
    }
  return e;
}

bool SameBits(const TMatrix& a, const TMatrix& b) {
  if (a.NrOfColumns() != b.NrOfColumns() || a.NrOfRows() != b.NrOfRows()) return false;
  for (int c = 1; c <= a.NrOfColumns(); ++c)
    for (int r = 1; r <= a.NrOfRows(); ++r) {
      const double x = a.GetVal(c, r), y = b.GetVal(c, r);
      if (std::memcmp(&x, &y, sizeof x) != 0) return false;
    }
  return true;
}

}  // namespace

TEST(MatrixSvd, ReconstructionOrthogonalityAndKernelsAgree) {
  const TSvdCase cases[] = {
      {"one column 9 x 1", 9, 1, TKind::Random, 0},
      {"one row 1 x 5", 1, 5, TKind::Random, 0},
      {"square random 2", 2, 2, TKind::Random, 0},
      {"square random 33", 33, 33, TKind::Random, 0},
      {"tall random 70 x 45", 70, 45, TKind::Random, 0},
      {"wide random 45 x 70", 45, 70, TKind::Random, 0},
      {"square random 97", 97, 97, TKind::Random, 0},
      {"tall rank 25 of 80 x 40", 80, 40, TKind::RankDeficient, 25},
      {"square rank 50 of 67", 67, 67, TKind::RankDeficient, 50},
      {"wide rank 20 of 37 x 61", 37, 61, TKind::RankDeficient, 20},
      {"tall graded 90 x 64", 90, 64, TKind::IllConditioned, 0},
      {"square graded 65", 65, 65, TKind::IllConditioned, 0},
      {"wide graded 40 x 72", 40, 72, TKind::IllConditioned, 0},
  };
  for (const TSvdCase& cs : cases) {
    SCOPED_TRACE(cs.Name);
    TMatrix a(nullptr);
    Fill(a, cs);
    const int m = cs.Rows, n = cs.Cols;
    double amax = 0;
    for (int j = 1; j <= n; ++j)
      for (int i = 1; i <= m; ++i) amax = std::max(amax, std::fabs(a.GetVal(j, i)));

    TSvdResult plain, r, narrow;
    const bool before = dispatch::SetPortableOnly(true);
    Decompose(a, plain);
    dispatch::SetPortableOnly(false);
    Decompose(a, r);
    // The AVX2 kernels too where the processor has wider ones.
    const bool wider = dispatch::Has(dispatch::TCpuFeature::cfAVX512);
    if (wider) {
      dispatch::SetFeatureOff(dispatch::TCpuFeature::cfAVX512, true);
      Decompose(a, narrow);
      dispatch::SetFeatureOff(dispatch::TCpuFeature::cfAVX512, false);
    }
    dispatch::SetPortableOnly(before);
    if (wider) {
      EXPECT_TRUE(SameBits(plain.U, narrow.U));
      EXPECT_TRUE(SameBits(plain.V, narrow.V));
      EXPECT_EQ(0, std::memcmp(plain.W.data(), narrow.W.data(), sizeof(double) * n));
    }

    ASSERT_TRUE(r.Ok);
    EXPECT_TRUE(plain.Ok);
    EXPECT_TRUE(SameBits(plain.U, r.U));
    EXPECT_TRUE(SameBits(plain.V, r.V));
    EXPECT_EQ(0, std::memcmp(plain.W.data(), r.W.data(), sizeof(double) * n));

    // U diag(w) V^T = A.
    double err = 0;
    for (int j = 1; j <= n; ++j)
      for (int i = 1; i <= m; ++i) {
        double s = 0;
        for (int k = 1; k <= n; ++k) s += r.U.GetVal(k, i) * r.W[k - 1] * r.V.GetVal(k, j);
        err = std::max(err, std::fabs(s - a.GetVal(j, i)));
      }
    EXPECT_LT(err, 1e-13 * amax * std::max(m, n));
    // V is orthogonal; so are the columns of U, or its rows for a wide matrix (the rows of
    // U of the zero rows appended are dropped).
    EXPECT_LT(OrthogonalityError(r.V, false), 1e-13 * n);
    EXPECT_LT(OrthogonalityError(r.U, m < n), 1e-13 * n);

    const double wmax = *std::max_element(r.W.begin(), r.W.end());
    EXPECT_GE(*std::min_element(r.W.begin(), r.W.end()), 0.0);
    if (cs.Kind == TKind::RankDeficient) {
      // Exactly Rank values stand clear of rounding noise.
      const auto big = std::count_if(r.W.begin(), r.W.end(), [&](double x) { return x > 1e-10 * wmax; });
      EXPECT_EQ(big, cs.Rank);
    }
    if (cs.Kind == TKind::IllConditioned) {
      // The min(m, n) largest values are resolved, down to the smallest, which for a tall
      // or square matrix lies near 1e-10 of the largest.
      std::vector<double> w = r.W;
      std::sort(w.rbegin(), w.rend());
      const double wlast = w[static_cast<std::size_t>(std::min(m, n) - 1)];
      EXPECT_GT(wlast, 1e-13 * wmax);
      if (m >= n) {
        EXPECT_LT(wlast, 1e-8 * wmax);
      }
    }
  }
}
