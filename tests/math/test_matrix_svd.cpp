// The singular value decomposition on matrices large enough for its blocked paths (the
// accumulations work in blocks of 64 steps, the rotations in panels of 8 to 32 rows, and
// from 100 columns on divide and conquer replaces the rotations): tall, square and wide;
// random, rank-deficient, ill-conditioned and of known singular values.  U diag(w) V^T
// gives the matrix back, U and V are orthogonal to a few units of rounding per column, and
// the processor's kernels give the portable kernels' results bit for bit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <string>
#include <thread>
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

// a := the larger of a and b, a NaN in b kept (std::max would pass over it).
void TakeLarger(double& a, double b) {
  if (!(b <= a)) a = b;
}

// Largest |(X^T X - I)(i, j)| over the columns of X (or its rows when Rows); NaN when one
// of them is.
double OrthogonalityError(const TMatrix& x, bool Rows) {
  const int len = Rows ? x.NrOfColumns() : x.NrOfRows();
  const int cnt = Rows ? x.NrOfRows() : x.NrOfColumns();
  auto At = [&](int vec, int k) { return Rows ? x.GetVal(k, vec) : x.GetVal(vec, k); };
  double e = 0;
  for (int p = 1; p <= cnt; ++p)
    for (int q = p; q <= cnt; ++q) {
      double s = 0;
      for (int k = 1; k <= len; ++k) s += At(p, k) * At(q, k);
      TakeLarger(e, std::fabs(s - (p == q ? 1.0 : 0.0)));
    }
  return e;
}

// Largest |(U diag(w) V^T - a)(i, j)|; NaN when one of them is.
double ReconstructionError(const TMatrix& a, const TSvdResult& r) {
  const int m = a.NrOfRows(), n = a.NrOfColumns();
  double err = 0;
  for (int j = 1; j <= n; ++j)
    for (int i = 1; i <= m; ++i) {
      double s = 0;
      for (int k = 1; k <= n; ++k) s += r.U.GetVal(k, i) * r.W[k - 1] * r.V.GetVal(k, j);
      TakeLarger(err, std::fabs(s - a.GetVal(j, i)));
    }
  return err;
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

  const double err = ReconstructionError(a, r);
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
  for (const auto& [m, r] : {std::pair<const TMatrix*, const TSvdResult*>{&a, &outer}, {&b, &nested}})
    EXPECT_LT(ReconstructionError(*m, *r), 1e-13 * m->NrOfColumns());
}

namespace {

// Column j of a := column j times 10^(-Orders (j - 1) / (n - 1)).
void GradeColumns(TMatrix& a, double Orders) {
  const int n = a.NrOfColumns();
  for (int j = 1; j <= n; ++j)
    for (int i = 1; i <= a.NrOfRows(); ++i)
      a.SetVal(j, i, a.GetVal(j, i) * std::pow(10.0, -Orders * (j - 1) / std::max(1, n - 1)));
}

}  // namespace

// Entries of the bidiagonal form whose squares are subnormal (below about 1e-154): the
// transformations that produce them are extreme in size, and U, V and W still come out
// right at every size, the sweeps' (below 100 columns) and divide and conquer's.
TEST(MatrixSvd, TinyBidiagonalEntries) {
  const auto check = [](const std::string& name, const TMatrix& a) {
    SCOPED_TRACE(name);
    TSvdResult r;
    CheckDecomposition(a, r, 4 * 0x1p-52);
  };
  for (int n : {60, 100, 130}) {
    TMatrix a(nullptr);
    a.Resize(n, n);
    for (int i = 1; i <= n; ++i) a.SetVal(i, i, 1.0);
    a.SetVal(1, 1, 1e-155);
    check("identity " + std::to_string(n) + " with (1, 1) = 1e-155", a);
  }
  for (int n : {80, 150}) {
    TMatrix a(nullptr);
    SetRandSeed(n);
    a.Resize(n, n);
    a.FillRandomGauss(0, 1);
    GradeColumns(a, 300);
    check("Gaussian " + std::to_string(n) + " with columns graded to 1e-300", a);
  }
  // Bidiagonal matrices of 100 to 170 columns (and two smaller ones), every other one
  // with ten zero rows below, with one to three tiny entries on the diagonal or above it.
  SetRandSeed(2024);
  for (int t = 0; t < 10; ++t) {
    const int n = t < 8 ? 100 + static_cast<int>(Random() * 71) : 40 + 30 * (t - 8);
    const int tiny = 1 + t % 3;
    TMatrix a(nullptr);
    a.Resize(n, n + 10 * (t % 2));
    for (int i = 1; i <= n; ++i) {
      a.SetVal(i, i, (0.5 + Random()) * (Random() < 0.5 ? -1 : 1));
      if (i < n) a.SetVal(i + 1, i, 0.5 + Random());
    }
    for (int k = 0; k < tiny; ++k) {
      const int i = 1 + static_cast<int>(Random() * (n - 1));
      const double value = std::pow(10.0, -156 - 150 * Random());
      if (k % 2 == 0)
        a.SetVal(i, i, value);
      else
        a.SetVal(i + 1, i, value);
    }
    check("bidiagonal " + std::to_string(n) + " with " + std::to_string(tiny) + " tiny entries", a);
  }
}

// A NaN or an infinite element is refused at every size, the same way: false, with A, V
// and W left as they were, and the spectral norm raises.
TEST(MatrixSvd, NonFiniteInputIsRefused) {
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  const struct {
    int Rows, Cols, Row, Col;
    double Value;
  } cases[] = {
      {1, 1, 1, 1, nan},      {5, 3, 2, 3, inf},       {3, 5, 3, 1, -inf},      {99, 99, 50, 7, nan},
      {100, 100, 1, 1, nan},  {100, 100, 100, 100, inf}, {150, 120, 77, 119, -inf}, {120, 300, 120, 300, nan},
      {40, 130, 3, 128, inf},
  };
  for (const auto& cs : cases) {
    SCOPED_TRACE(std::to_string(cs.Rows) + " x " + std::to_string(cs.Cols) + ", " + std::to_string(cs.Value));
    TMatrix a(nullptr);
    SetRandSeed(cs.Rows + cs.Cols);
    a.Resize(cs.Cols, cs.Rows);
    a.FillRandomUniform(-1, 1);
    a.SetVal(cs.Col, cs.Row, cs.Value);
    TMatrix u(nullptr), v(nullptr);
    u.Assign(&a);
    v.Resize(cs.Cols, cs.Cols);
    v.Fill(7);
    TVector w(nullptr);
    w.Resize(cs.Cols);
    w.Fill(5);
    EXPECT_FALSE(SingValDecompose(&u, &v, &w));
    EXPECT_EQ(u.CRCofData(), a.CRCofData());
    bool kept = true;
    for (int j = 1; j <= cs.Cols; ++j) {
      kept = kept && w.GetVal(j) == 5;
      for (int i = 1; i <= cs.Cols; ++i) kept = kept && v.GetVal(j, i) == 7;
    }
    EXPECT_TRUE(kept);
    try {
      a.Norm(TNormType::ntSpectral);
      ADD_FAILURE() << "no exception";
    } catch (const EQYRMatrixError& e) {
      EXPECT_EQ(e.Message(), "near singular covariance matrix");
    }
  }
}

// A matrix with fewer rows than columns is decomposed through its transpose: the passes
// run over its rows, the values beyond the row count are 0 and the columns of U that go
// with them are zero; the rest agrees with the decomposition of the transpose.
TEST(MatrixSvd, WideMatrixThroughItsTranspose) {
  const TSvdCase cases[] = {
      {"wide random 30 x 90", 30, 90, TKind::Random, 0},
      {"wide random 101 x 400", 101, 400, TKind::Random, 0},
      {"wide rank 70 of 120 x 260", 120, 260, TKind::RankDeficient, 70},
  };
  for (const TSvdCase& cs : cases) {
    SCOPED_TRACE(cs.Name);
    const int m = cs.Rows, n = cs.Cols;
    TMatrix a(nullptr);
    Fill(a, cs);
    const double before = ProcStat;
    TSvdResult r;
    Decompose(a, r);
    ASSERT_TRUE(r.Ok);
    EXPECT_EQ(ProcStat - before, 4 * m);
    for (int k = m; k < n; ++k) EXPECT_EQ(r.W[k], 0.0) << "value " << k;
    bool zero = true;
    for (int k = m + 1; k <= n; ++k)
      for (int i = 1; i <= m; ++i) zero = zero && r.U.GetVal(k, i) == 0.0;
    EXPECT_TRUE(zero);
    EXPECT_LT(OrthogonalityError(r.V, false), 4 * 0x1p-52 * n);
    EXPECT_LT(OrthogonalityError(r.U, true), 4 * 0x1p-52 * n);
    // The transpose's values, and U diag(w) V^T gives a back.
    TMatrix t(nullptr);
    t.Resize(m, n);
    for (int j = 1; j <= n; ++j)
      for (int i = 1; i <= m; ++i) t.SetVal(i, j, a.GetVal(j, i));
    TSvdResult rt;
    Decompose(t, rt);
    ASSERT_TRUE(rt.Ok);
    std::vector<double> w(r.W.begin(), r.W.begin() + m), wt = rt.W;
    std::sort(w.begin(), w.end());
    std::sort(wt.begin(), wt.end());
    for (int k = 0; k < m; ++k) EXPECT_NEAR(w[k], wt[k], 1e-13 * wt.back() * n) << "value " << k;
    EXPECT_LT(ReconstructionError(a, r), 1e-13 * n);
  }
}

#if !defined(__SANITIZE_ADDRESS__)
// The array form of operator new of this program: as the standard library's, except that
// one request of the size set on a thread fails there, to show how the decompositions
// meet a lack of memory.  (The address sanitizer keeps its own allocator and ends the
// program when operator new fails.)
namespace {
thread_local std::size_t gSvdFailNewOfSize = 0;
}  // namespace

void* operator new[](std::size_t size) {
  if (size != 0 && size == gSvdFailNewOfSize) {
    gSvdFailNewOfSize = 0;
    throw std::bad_alloc();
  }
  if (void* p = std::malloc(size != 0 ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

// The work memory of divide and conquer stays with the thread between decompositions.
// When a larger one cannot be had, the decomposition raises the matrix error, and the
// next one, which fits into what was kept before, still works: nothing refers to the
// memory given up.  (On a thread of its own, whose kept memory starts empty.)
TEST(MatrixSvd, LackOfWorkMemory) {
  std::thread([] {
    TMatrix small(nullptr), large(nullptr);
    Fill(small, {"square random 110", 110, 110, TKind::Random, 0});
    Fill(large, {"square random 120", 120, 120, TKind::Random, 0});
    TSvdResult first;
    CheckDecomposition(small, first, 4 * 0x1p-52);
    const std::size_t workBytes = 3 * 120 * 120 * sizeof(double);
    gSvdFailNewOfSize = workBytes;
    TSvdResult failed;
    EXPECT_THROW(Decompose(large, failed), EQYRMatrixError);
    EXPECT_EQ(gSvdFailNewOfSize, 0u);  // the request did come, and failed
    gSvdFailNewOfSize = workBytes;
    try {
      large.Norm(TNormType::ntSpectral);
      ADD_FAILURE() << "no exception";
    } catch (const EQYRMatrixError& e) {
      EXPECT_NE(e.Message().find("not enough memory on heap"), std::string::npos) << e.Message();
    } catch (...) {
      ADD_FAILURE() << "not the matrix error";
    }
    gSvdFailNewOfSize = 0;
    TSvdResult again;
    CheckDecomposition(small, again, 4 * 0x1p-52);
    TSvdResult larger;
    CheckDecomposition(large, larger, 4 * 0x1p-52);
  }).join();
}
#endif
