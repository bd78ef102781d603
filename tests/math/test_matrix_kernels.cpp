// The vector product kernels and the blocked decompositions built on them: every result
// of the processor's kernels is the portable kernel's bit for bit (forced through the
// dispatch switch), so the pivots and failures are the same, and agrees with the
// reference values, on sizes around the block and tile edges, on random, ill-conditioned
// and singular matrices.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "internal/QYR_cpudispatch.h"
#include "math/QYR_matrix.h"
#include "math/QYR_vector.h"
#include "tests/math/matrix_reference.h"
#include "platform/SysUtils.h"

using namespace qyr;

namespace {

// Runs F with the portable kernels (Run 0), the processor's kernels (Run 1) and, where the
// processor has wider ones too, the AVX2 ones (Run 2); returns the number of runs.  Tests
// that compare results keep one per run and compare every run with run 0.
constexpr int kMaxRuns = 3;
int EachKernel(const std::function<void(int Run)>& F) {
  for (bool portable : {true, false}) {
    SCOPED_TRACE(portable ? "portable kernel" : "processor's kernel");
    const bool before = dispatch::SetPortableOnly(portable);
    F(portable ? 0 : 1);
    dispatch::SetPortableOnly(before);
  }
  if (!dispatch::Has(dispatch::TCpuFeature::cfAVX512)) return 2;
  SCOPED_TRACE("AVX2 kernel");
  dispatch::SetFeatureOff(dispatch::TCpuFeature::cfAVX512, true);
  F(2);
  dispatch::SetFeatureOff(dispatch::TCpuFeature::cfAVX512, false);
  return 3;
}

// The same runs for tests that check each run on its own.
void BothKernels(const std::function<void(bool Portable)>& F) {
  EachKernel([&](int Run) { F(Run == 0); });
}

// The same values bit for bit, a NaN matching any NaN.
bool SameValues(const TMatrix& a, const TMatrix& b) {
  if (a.NrOfColumns() != b.NrOfColumns() || a.NrOfRows() != b.NrOfRows()) return false;
  for (int c = 1; c <= a.NrOfColumns(); ++c)
    for (int r = 1; r <= a.NrOfRows(); ++r) {
      const double x = a.GetVal(c, r), y = b.GetVal(c, r);
      if (std::isnan(x) && std::isnan(y)) continue;
      if (std::memcmp(&x, &y, sizeof x) != 0) return false;
    }
  return true;
}

void RandomMatrix(TMatrix& m, int nc, int nr, int64_t seed) {
  SetRandSeed(seed);
  m.Resize(nc, nr);
  m.FillRandomUniform(-1, 1);
}

double MaxAbsDiff(const TMatrix& a, const TMatrix& b) {
  EXPECT_EQ(a.NrOfColumns(), b.NrOfColumns());
  EXPECT_EQ(a.NrOfRows(), b.NrOfRows());
  double d = 0;
  for (int c = 1; c <= a.NrOfColumns(); ++c)
    for (int r = 1; r <= a.NrOfRows(); ++r) d = std::max(d, std::fabs(a.GetVal(c, r) - b.GetVal(c, r)));
  return d;
}

double Rnd6(int i, int j) { return matref::RndElem(i, j); }
double Hilb6(int i, int j) { return matref::HilbElem(i, j); }

// A matrix of Blocks 6 x 6 blocks on the diagonal (block b is the Hilbert matrix when
// Hilbert says so for b, else Rnd6), with its rows taken in the order Perm (row r of the
// result is row Perm[r] of the block matrix; 0-based).  Large enough for the blocked
// elimination; its inverse is known from the blocks' references.
struct TBlockCase {
  int Blocks;
  std::function<bool(int)> Hilbert;
  std::vector<int> Perm;
  int N() const { return 6 * Blocks; }
  double Block(int r, int c) const {  // 0-based element of the unpermuted matrix
    if (r / 6 != c / 6) return 0;
    return Hilbert(r / 6) ? Hilb6(r % 6 + 1, c % 6 + 1) : Rnd6(r % 6 + 1, c % 6 + 1);
  }
  double BlockInv(int r, int c) const {
    if (r / 6 != c / 6) return 0;
    return Hilbert(r / 6) ? matref::kHilb6Inv[r % 6][c % 6] : matref::kRnd6Inv[r % 6][c % 6];
  }
  void Fill(TMatrix& m) const {
    m.Resize(N(), N());
    for (int r = 0; r < N(); ++r)
      for (int c = 0; c < N(); ++c) m.SetVal(c + 1, r + 1, Block(Perm[r], c));
  }
  // inv(P B)(i, r) = inv(B)(i, Perm[r]).
  double Inverse(int i, int r) const { return BlockInv(i, Perm[r]); }
};

std::vector<int> Shuffled(int n, int64_t seed) {
  std::vector<int> p(n);
  for (int i = 0; i < n; ++i) p[i] = i;
  SetRandSeed(seed);
  for (int i = n - 1; i > 0; --i) std::swap(p[i], p[qyr::Random(i + 1)]);
  return p;
}

}  // namespace

// The three products against the plain triple loop, on shapes around the kernels' tiles
// (4 x 6, 8 x 6, 24 x 8), the packed blocks (256 inner indices, 96..192 rows) and
// degenerate sizes.
TEST(MatrixKernels, ProductsAgreeWithTripleLoopOnEdgeShapes) {
  struct Shape {
    int m, n, p;  // A is m x n, B is n x p
  } shapes[] = {{1, 1, 1},   {1, 300, 1},  {3, 2, 5},     {23, 37, 19},  {24, 256, 8}, {25, 257, 9},
                {48, 16, 16}, {97, 513, 61}, {193, 40, 13}, {200, 7, 300}, {5, 600, 3}};
  BothKernels([&](bool) {
    for (const Shape& s : shapes) {
      SCOPED_TRACE(std::to_string(s.m) + "x" + std::to_string(s.n) + "x" + std::to_string(s.p));
      TMatrix a(nullptr), b(nullptr), at(nullptr), bt(nullptr), r(nullptr), r2(nullptr), r3(nullptr);
      RandomMatrix(a, s.n, s.m, 11 + s.m);
      RandomMatrix(b, s.p, s.n, 13 + s.p);
      ASSERT_TRUE(a.Multiply(&b, &r));
      ASSERT_EQ(r.NrOfColumns(), s.p);
      ASSERT_EQ(r.NrOfRows(), s.m);
      double worst = 0;
      for (int j = 1; j <= s.p; ++j)
        for (int i = 1; i <= s.m; ++i) {
          double sum = 0;
          for (int k = 1; k <= s.n; ++k) sum += a.GetVal(k, i) * b.GetVal(j, k);
          worst = std::max(worst, std::fabs(r.GetVal(j, i) - sum));
        }
      EXPECT_LE(worst, 1e-15 * s.n);
      at.Assign(&a);
      at.Transpose();
      bt.Assign(&b);
      bt.Transpose();
      ASSERT_TRUE(a.MultiplyTransposed(&bt, &r2));
      ASSERT_TRUE(at.TransposeAndMultiply(&b, &r3));
      // The same products in the same order whatever the operands' layout.
      EXPECT_EQ(MaxAbsDiff(r2, r), 0.0);
      EXPECT_EQ(MaxAbsDiff(r3, r), 0.0);
    }
  });
}

// Either kernel keeps the textbook loop's rounding exactly: each product rounded, then
// added, in ascending order of the inner index (across the packed blocks of 256 and the
// edge tiles).  With 60 inner indices and 20 columns in B, every kernel reads A in place
// instead of packing it.
TEST(MatrixKernels, ProductIsTheTextbookLoopWithEitherKernel) {
  struct Shape {
    int n, p;
  } shapes[] = {{600, 31}, {60, 20}};
  for (const Shape& sh : shapes) {
    const int n = sh.n, p = sh.p;
    SCOPED_TRACE(p);
    TMatrix a(nullptr), b(nullptr);
    RandomMatrix(a, n, 29, 5);
    RandomMatrix(b, p, n, 6);
    BothKernels([&](bool) {
      TMatrix r(nullptr);
      ASSERT_TRUE(a.Multiply(&b, &r));
      for (int j = 1; j <= p; ++j)
        for (int i = 1; i <= 29; ++i) {
          double sum = 0;
          for (int k = 1; k <= n; ++k) {
            const volatile double prod = a.GetVal(k, i) * b.GetVal(j, k);
            sum += prod;
          }
          ASSERT_EQ(r.GetVal(j, i), sum) << j << "," << i;
        }
    });
  }
}

// LU on random, ill-conditioned and singular matrices: both kernels succeed or fail
// alike and give the same factors bit for bit, so every pivot row is the same (a
// different pivot would exchange whole rows of L).  L U reproduces the input's rows.
TEST(MatrixKernels, LUSamePivotsAndFactorsWithBothKernels) {
  struct Case {
    std::string name;
    std::function<void(TMatrix&)> make;
    bool ok;
    bool check;  // L U is checked against the input's rows (not for the ill-conditioned)
  };
  auto random = [](int n) { return [n](TMatrix& m) { RandomMatrix(m, n, n, 100 + n); }; };
  auto hilbert = [](int n) {
    return [n](TMatrix& m) {
      m.Resize(n, n);
      for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= n; ++j) m.SetVal(j, i, 1.0 / (i + j - 1));
    };
  };
  // Rows scaled over 24 orders of magnitude: implicit scaling must pick the same pivots.
  auto graded = [](int n) {
    return [n](TMatrix& m) {
      RandomMatrix(m, n, n, 300 + n);
      for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= n; ++j) m.SetVal(j, i, m.GetVal(j, i) * std::pow(10.0, (i * 7) % 25 - 12));
    };
  };
  // Row 3 repeated in the last row: an exact zero pivot at the end, in both kernels.
  auto duplicate = [](int n) {
    return [n](TMatrix& m) {
      RandomMatrix(m, n, n, 200 + n);
      for (int j = 1; j <= n; ++j) m.SetVal(j, n, m.GetVal(j, 3));
    };
  };
  // Entries of -1, 0 and 1: every row scale is 1, so many rows tie for the pivot (the last
  // of them is taken).
  auto ties = [](int n) {
    return [n](TMatrix& m) {
      RandomMatrix(m, n, n, 400 + n);
      for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= n; ++j) m.SetVal(j, i, std::round(m.GetVal(j, i) * 1.4));
    };
  };
  // A NaN in one element, or in a whole column: a NaN is never taken as the pivot unless
  // nothing else is left.
  auto nanAt = [](int n, int col, bool wholeColumn) {
    return [=](TMatrix& m) {
      RandomMatrix(m, n, n, 500 + n);
      for (int i = 1; i <= n; ++i)
        if (wholeColumn || i == n / 3) m.SetVal(col, i, std::nan(""));
    };
  };
  const std::vector<Case> cases = {
      {"ties 70", ties(70), true, true},         {"ties 200", ties(200), true, true},
      {"NaN element 90", nanAt(90, 20, false), true, false},
      {"NaN column 70", nanAt(70, 33, true), true, false},
      {"random 1", random(1), true, true},       {"random 9", random(9), true, true},
      {"random 64", random(64), true, true},     {"random 65", random(65), true, true},
      {"random 200", random(200), true, true},   {"hilbert 12", hilbert(12), true, false},
      {"hilbert 80", hilbert(80), true, false},  {"graded 90", graded(90), true, true},
      {"duplicate row 70", duplicate(70), false, false}, {"duplicate row 150", duplicate(150), false, false}};
  for (const Case& cs : cases) {
    SCOPED_TRACE(cs.name);
    TMatrix a(nullptr);
    cs.make(a);
    const int n = a.NrOfColumns();
    TMatrix L[kMaxRuns] = {TMatrix(nullptr), TMatrix(nullptr), TMatrix(nullptr)},
            U[kMaxRuns] = {TMatrix(nullptr), TMatrix(nullptr), TMatrix(nullptr)};
    double det[kMaxRuns];
    const int runs = EachKernel([&](int run) {
      TMatrix* pl = &L[run];
      TMatrix* pu = &U[run];
      EXPECT_EQ(a.LUdecomposition(pl, pu), cs.ok);
      det[run] = a.Determinant();
    });
    for (int run = 0; run < runs; ++run) {
      SCOPED_TRACE(run);
      if (!cs.ok) {
        EXPECT_EQ(det[run], 0.0);
        continue;
      }
      EXPECT_TRUE(SameValues(L[run], L[0]));
      EXPECT_TRUE(SameValues(U[run], U[0]));
      EXPECT_TRUE(det[run] == det[0] || (std::isnan(det[run]) && std::isnan(det[0])));
    }
    if (!cs.ok || !cs.check) continue;
    // L U against the input, row by row through the pivot rows: L U = P A.
    TMatrix prod(nullptr);
    ASSERT_TRUE(L[0].Multiply(&U[0], &prod));
    std::vector<bool> used(n + 1, false);
    for (int r = 1; r <= n; ++r) {
      int match = 0;
      for (int s = 1; s <= n && !match; ++s) {
        if (used[s]) continue;
        double d = 0, scale = 0;
        for (int c = 1; c <= n; ++c) {
          d = std::max(d, std::fabs(prod.GetVal(c, r) - a.GetVal(c, s)));
          scale = std::max(scale, std::fabs(a.GetVal(c, s)));
        }
        if (d <= 1e-13 * scale * n) match = s;
      }
      ASSERT_NE(match, 0) << "row " << r;
      used[match] = true;
    }
  }
}

// Inversion and determinant of block-diagonal matrices of the two 6 x 6 references with
// their rows shuffled (sizes across the elimination's and the inversion's blocks), with
// both kernels, against the references.
TEST(MatrixKernels, InverseAndDeterminantOfShuffledReferenceBlocks) {
  const std::vector<TBlockCase> cases = {
      {11, [](int b) { return b % 3 == 1; }, Shuffled(66, 1)},
      {22, [](int b) { return b % 4 == 0; }, Shuffled(132, 2)},
      {1, [](int) { return false; }, Shuffled(6, 3)}};
  for (const TBlockCase& cs : cases) {
    SCOPED_TRACE(cs.N());
    BothKernels([&](bool) {
      TMatrix m(nullptr);
      cs.Fill(m);
      int hilbertBlocks = 0;
      for (int b = 0; b < cs.Blocks; ++b) hilbertBlocks += cs.Hilbert(b);
      const double logDet =
          hilbertBlocks * std::log(matref::kHilb6Det) + (cs.Blocks - hilbertBlocks) * std::log(matref::kRnd6Det);
      EXPECT_NEAR(std::log(std::fabs(m.Determinant())), logDet, 1e-7);
      ASSERT_TRUE(m.Invert());
      for (int i = 0; i < cs.N(); ++i)
        for (int r = 0; r < cs.N(); ++r) {
          const double want = cs.Inverse(i, r);
          const double tol = (cs.Hilbert(i / 6) ? 4.5e6 * 1e-7 : 1e-13);
          ASSERT_NEAR(m.GetVal(r + 1, i + 1), want, tol) << i << "," << r;
        }
    });
  }
}

// Inversion of random matrices around the block size: A inv(A) = I with both kernels and
// the two inverses are the same; ticks once per column of the elimination and once per column
// of the inverse; a singular matrix or an abort in the inverse's phase leaves the matrix
// as it was.
TEST(MatrixKernels, InvertRandomTicksAndFailures) {
  for (int n : {1, 2, 63, 64, 65, 130}) {
    SCOPED_TRACE(n);
    TMatrix a(nullptr), inv[kMaxRuns] = {TMatrix(nullptr), TMatrix(nullptr), TMatrix(nullptr)};
    RandomMatrix(a, n, n, 40 + n);
    const int runs = EachKernel([&](int run) {
      inv[run].Assign(&a);
      const double before = ProcStat;
      ASSERT_TRUE(inv[run].Invert());
      EXPECT_EQ(ProcStat - before, 2 * n);
      TMatrix p(nullptr);
      ASSERT_TRUE(a.Multiply(&inv[run], &p));
      for (int c = 1; c <= n; ++c)
        for (int r = 1; r <= n; ++r) ASSERT_NEAR(p.GetVal(c, r), c == r ? 1.0 : 0.0, 1e-11);
    });
    for (int run = 1; run < runs; ++run) EXPECT_EQ(inv[run].CRCofData(), inv[0].CRCofData()) << run;
  }
  BothKernels([&](bool) {
    TMatrix s(nullptr), keep(nullptr);
    RandomMatrix(s, 100, 100, 7);
    for (int j = 1; j <= 100; ++j) s.SetVal(j, 100, s.GetVal(j, 40));
    keep.Assign(&s);
    EXPECT_FALSE(s.Invert());
    EXPECT_EQ(s.CRCofData(), keep.CRCofData());
    // Abort at the tenth column of the inverse.
    TMatrix a(nullptr);
    RandomMatrix(a, 100, 100, 8);
    keep.Assign(&a);
    static int calls;
    calls = 0;
    MathFeedBackProc = [](double) {
      if (++calls == 110) AbortMathProc = true;
    };
    EXPECT_FALSE(a.Invert());
    MathFeedBackProc = nullptr;
    AbortMathProc = false;
    EXPECT_EQ(calls, 110);
    EXPECT_EQ(a.CRCofData(), keep.CRCofData());
  });
}

// Cholesky of a block-diagonal matrix of the 5 x 5 reference (70 x 70, across the
// factor's blocks): the factor is the block-diagonal of the reference factor, the
// output's upper triangle is kept, this matrix receives the transposed factor above its
// diagonal.  Random SPD matrices give the same factor with both kernels, bit for bit; a
// matrix that is not positive definite fails alike.
TEST(MatrixKernels, CholeskyReferenceBlocksAndBothKernels) {
  const int blocks = 14, n = 5 * blocks;
  BothKernels([&](bool) {
    TMatrix a(nullptr), l(nullptr);
    a.Resize(n, n);
    for (int r = 0; r < n; ++r)
      for (int c = 0; c < n; ++c) a.SetVal(c + 1, r + 1, r / 5 == c / 5 ? matref::kSpd5[r % 5][c % 5] : 0.0);
    l.Resize(n, n);
    l.Fill(7);
    TMatrix* pl = &l;
    ASSERT_TRUE(a.CholeskyDecomp(pl));
    for (int r = 0; r < n; ++r)
      for (int c = 0; c < n; ++c) {
        if (c > r) {
          ASSERT_EQ(l.GetVal(c + 1, r + 1), 7.0) << r << "," << c;
          ASSERT_EQ(a.GetVal(c + 1, r + 1), l.GetVal(r + 1, c + 1)) << r << "," << c;
          continue;
        }
        const double want = r / 5 == c / 5 ? matref::kSpd5Chol[r % 5][c % 5] : 0.0;
        ASSERT_NEAR(l.GetVal(c + 1, r + 1), want, 1e-14) << r << "," << c;
        ASSERT_EQ(a.GetVal(c + 1, r + 1), r / 5 == c / 5 ? matref::kSpd5[r % 5][c % 5] : 0.0);
      }
  });
  for (int size : {1, 64, 65, 150}) {
    SCOPED_TRACE(size);
    TMatrix g(nullptr), s(nullptr), l[kMaxRuns] = {TMatrix(nullptr), TMatrix(nullptr), TMatrix(nullptr)};
    RandomMatrix(g, size, size, 60 + size);
    g.TransposeAndMultiply(&g, &s);
    for (int i = 1; i <= size; ++i) s.SetVal(i, i, s.GetVal(i, i) + 1);
    const int runs = EachKernel([&](int run) {
      TMatrix w(nullptr);
      w.Assign(&s);
      TMatrix* pl = &l[run];
      ASSERT_TRUE(w.CholeskyDecomp(pl));
    });
    for (int run = 1; run < runs; ++run) EXPECT_EQ(l[run].CRCofData(), l[0].CRCofData()) << run;
  }
  // Not positive definite at column 100: both kernels fail and leave 0 on that diagonal.
  TMatrix g(nullptr), s(nullptr);
  RandomMatrix(g, 130, 130, 9);
  g.TransposeAndMultiply(&g, &s);
  for (int i = 1; i <= 130; ++i) s.SetVal(i, i, s.GetVal(i, i) + 1);
  s.SetVal(100, 100, -1);
  BothKernels([&](bool) {
    TMatrix w(nullptr), l(nullptr);
    w.Assign(&s);
    TMatrix* pl = &l;
    EXPECT_FALSE(w.CholeskyDecomp(pl));
    EXPECT_EQ(l.GetVal(100, 100), 0.0);
    EXPECT_GT(l.GetVal(99, 99), 0.0);
  });
}
