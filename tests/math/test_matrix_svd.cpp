// The singular value decomposition on matrices large enough for its blocked paths (the
// accumulations work in blocks of 64 steps, the rotations in panels of 8 to 32 rows, and
// from 100 columns on divide and conquer replaces the rotations): tall, square and wide;
// random, rank-deficient, ill-conditioned and of known singular values.  U diag(w) V^T
// gives the matrix back, U and V are orthogonal to a few units of rounding per column, and
// the processor's kernels give the portable kernels' results bit for bit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "base/QYR_qyrbase.h"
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

// Decomposes a with the portable kernels, with the processor's and, where it has wider
// ones, with the AVX2 kernels: all three give the same bits, U diag(w) V^T gives a back,
// V is orthogonal and so are the columns of U (its rows for a wide matrix: the rows of U
// of the zero rows appended are dropped), and w >= 0.  r is the processor's result.
void CheckDecomposition(const TMatrix& a, TSvdResult& r, double orthoTol) {
  const int m = a.NrOfRows(), n = a.NrOfColumns();
  double amax = 0;
  for (int j = 1; j <= n; ++j)
    for (int i = 1; i <= m; ++i) amax = std::max(amax, std::fabs(a.GetVal(j, i)));

  TSvdResult plain, narrow;
  const bool before = dispatch::SetPortableOnly(true);
  Decompose(a, plain);
  dispatch::SetPortableOnly(false);
  Decompose(a, r);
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

  double err = 0;
  for (int j = 1; j <= n; ++j)
    for (int i = 1; i <= m; ++i) {
      double s = 0;
      for (int k = 1; k <= n; ++k) s += r.U.GetVal(k, i) * r.W[k - 1] * r.V.GetVal(k, j);
      err = std::max(err, std::fabs(s - a.GetVal(j, i)));
    }
  EXPECT_LT(err, 1e-13 * std::max(amax, 1e-300) * std::max(m, n));
  if (amax == 0) {
    EXPECT_EQ(err, 0.0);
  }
  EXPECT_LT(OrthogonalityError(r.V, false), orthoTol * n);
  EXPECT_LT(OrthogonalityError(r.U, m < n), orthoTol * n);
  EXPECT_GE(*std::min_element(r.W.begin(), r.W.end()), 0.0);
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
      // Divide and conquer from 100 columns on: either side of that, and beyond.
      {"square random 99", 99, 99, TKind::Random, 0},
      {"square random 100", 100, 100, TKind::Random, 0},
      {"tall random 180 x 120", 180, 120, TKind::Random, 0},
      {"wide random 101 x 170", 101, 170, TKind::Random, 0},
      {"square random 257", 257, 257, TKind::Random, 0},
      {"tall rank 60 of 150 x 130", 150, 130, TKind::RankDeficient, 60},
      {"wide rank 45 of 110 x 140", 110, 140, TKind::RankDeficient, 45},
      {"square graded 160", 160, 160, TKind::IllConditioned, 0},
      {"tall graded 200 x 128", 200, 128, TKind::IllConditioned, 0},
  };
  for (const TSvdCase& cs : cases) {
    SCOPED_TRACE(cs.Name);
    TMatrix a(nullptr);
    Fill(a, cs);
    const int m = cs.Rows, n = cs.Cols;
    TSvdResult r;
    CheckDecomposition(a, r, 4 * 0x1p-52);
    if (!r.Ok) continue;
    const double wmax = *std::max_element(r.W.begin(), r.W.end());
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

// Matrices of known singular values, P diag(s) Q with P and Q reflections: repeated and
// clustered values, zeros, values spread over many orders of magnitude, the zero matrix
// and the identity.  Divide and conquer deflates most of these; the values come out to
// rounding and U and V stay orthogonal to a few units of rounding per column.
TEST(MatrixSvd, KnownSpectra) {
  struct TSpectrum {
    const char* Name;
    int Rows, Cols;
    double (*Value)(int k, int n);  // value k (0-based) of min(Rows, Cols)
  };
  const TSpectrum cases[] = {
      {"distinct 1..n, 120", 120, 120, [](int k, int) { return 1.0 + k; }},
      {"three values repeated, 150", 150, 150, [](int k, int) { return 1.0 + k % 3; }},
      {"clustered within 1e-13, 130", 130, 130, [](int k, int) { return 1.0 + 1e-15 * k; }},
      {"two clusters and zeros, 140 x 110", 140, 110,
       [](int k, int) { return k % 4 == 0 ? 0.0 : (k % 4 == 1 ? 2.0 : 1.0 + 1e-14 * k); }},
      {"half zeros, 128", 128, 128, [](int k, int n) { return k < n / 2 ? 0.0 : 1.0 / (1 + k); }},
      {"graded 1 to 1e-12, 112", 112, 112, [](int k, int n) { return std::pow(10.0, -12.0 * k / (n - 1)); }},
      {"graded 1 to 1e-300, 105", 105, 105, [](int k, int n) { return std::pow(10.0, -300.0 * k / (n - 1)); }},
      {"identity, 100", 100, 100, [](int, int) { return 1.0; }},
      {"zero, 101 x 100", 101, 100, [](int, int) { return 0.0; }},
      {"huge, 110", 110, 110, [](int k, int) { return 1e300 * (1 + k % 5); }},
      {"tiny, 9 x 7", 9, 7, [](int k, int) { return 1.0 + k % 2; }},
      {"one, 1 x 1", 1, 1, [](int, int) { return 3.0; }},
  };
  for (const TSpectrum& cs : cases) {
    SCOPED_TRACE(cs.Name);
    const int m = cs.Rows, n = cs.Cols, p = std::min(m, n);
    std::vector<double> s(static_cast<std::size_t>(p));
    for (int k = 0; k < p; ++k) s[k] = cs.Value(k, p);
    // a = P [diag(s); 0] Q, P = I - 2 x x^T / x^T x (m x m), Q likewise (n x n).
    SetRandSeed(91 + m * 7 + n);
    std::vector<double> x(static_cast<std::size_t>(m)), y(static_cast<std::size_t>(n));
    for (double& t : x) t = Random() - 0.5;
    for (double& t : y) t = Random() - 0.5;
    double xx = 0, yy = 0;
    for (double t : x) xx += t * t;
    for (double t : y) yy += t * t;
    TMatrix a(nullptr);
    a.Resize(n, m);
    for (int j = 0; j < n; ++j)
      for (int i = 0; i < m; ++i) {
        // (P D Q)(i, j) = sum_k P(i, k) s_k Q(k, j).
        double t = 0;
        for (int k = 0; k < p; ++k) {
          const double pik = (i == k ? 1.0 : 0.0) - 2 * x[i] * x[k] / xx;
          const double qkj = (k == j ? 1.0 : 0.0) - 2 * y[k] * y[j] / yy;
          t += pik * (s[k] * qkj);
        }
        a.SetVal(j + 1, i + 1, t);
      }
    TSvdResult r;
    CheckDecomposition(a, r, 4 * 0x1p-52);
    if (!r.Ok) continue;
    std::vector<double> w = r.W, ws = s;
    std::sort(w.rbegin(), w.rend());
    std::sort(ws.rbegin(), ws.rend());
    for (int k = 0; k < p; ++k) EXPECT_LE(std::fabs(w[k] - ws[k]), 1e-13 * ws[0] * n) << "value " << k;
  }
}

// A large decomposition ticks once per column in each of its four passes, as a small one
// does, and an abort in the divide and conquer (the second pass) makes it fail.
TEST(MatrixSvd, LargeTicksAndAbort) {
  TMatrix a(nullptr);
  Fill(a, {"tall random 130 x 120", 130, 120, TKind::Random, 0});
  TSvdResult r;
  const double before = ProcStat;
  Decompose(a, r);
  EXPECT_TRUE(r.Ok);
  EXPECT_EQ(ProcStat - before, 4 * 120);

  static double stopAt;
  stopAt = ProcStat + 120 + 60;
  MathFeedBackProc = [](double p) {
    if (p >= stopAt) AbortMathProc = true;
  };
  TSvdResult aborted;
  Decompose(a, aborted);
  EXPECT_FALSE(aborted.Ok);
  EXPECT_TRUE(AbortMathProc);
  MathFeedBackProc = nullptr;
  AbortMathProc = false;
}

// A decomposition started from the progress hook of another, in the middle of its divide
// and conquer, leaves the outer one's work intact: both give their matrices back.
TEST(MatrixSvd, NestedInProgressHook) {
  static TMatrix* inner;
  static TSvdResult* innerResult;
  static double startAt;
  TMatrix a(nullptr), b(nullptr);
  Fill(a, {"square random 120", 120, 120, TKind::Random, 0});
  Fill(b, {"square random 110", 110, 110, TKind::Random, 0});
  TSvdResult outer, nested;
  inner = &b;
  innerResult = &nested;
  startAt = ProcStat + 120 + 60;
  MathFeedBackProc = [](double p) {
    if (p >= startAt && inner) {
      TMatrix* m = inner;
      inner = nullptr;
      Decompose(*m, *innerResult);
    }
  };
  Decompose(a, outer);
  MathFeedBackProc = nullptr;
  ASSERT_TRUE(outer.Ok);
  ASSERT_TRUE(nested.Ok);
  for (const auto& [m, r] : {std::pair<const TMatrix*, const TSvdResult*>{&a, &outer}, {&b, &nested}}) {
    const int n = m->NrOfColumns();
    double err = 0;
    for (int j = 1; j <= n; ++j)
      for (int i = 1; i <= n; ++i) {
        double s = 0;
        for (int k = 1; k <= n; ++k) s += r->U.GetVal(k, i) * r->W[k - 1] * r->V.GetVal(k, j);
        err = std::max(err, std::fabs(s - m->GetVal(j, i)));
      }
    EXPECT_LT(err, 1e-13 * n);
  }
}
