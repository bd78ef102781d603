// TMatrix: decompositions, inversion, norms, balancing, products and distance matrices.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "math/QYR_matrix.h"
#include "math/QYR_vector.h"
#include "tests/math/matrix_reference.h"
#include "tests/math/fill.h"

using namespace qyr;

namespace {

using RowList = std::vector<std::vector<double>>;

// The test inputs.
RowList Rnd(int n) {
  // Element (i, j) comes from matref::RndElem with 1-based indices and lands at a[i - 1][j - 1],
  // so each inner list is one row, the order qyrtest::MatrixOf reads.
  RowList a(n, std::vector<double>(n));
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) a[i - 1][j - 1] = matref::RndElem(i, j);
  return a;
}
// Built like Rnd but from matref::HilbElem; the table below gives this input the looser relative
// tolerance 1e-7, since its inverse and small singular values carry far fewer correct digits.
RowList Hilb(int n) {
  RowList a(n, std::vector<double>(n));
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) a[i - 1][j - 1] = matref::HilbElem(i, j);
  return a;
}

// Returns the singular values of a, largest first. SingValDecompose overwrites its first argument
// (the reconstruction test reads U from it), so the work is done on the copy A and a keeps its
// values; V is n x n and W holds one value per column.
std::vector<double> SingularValues(TMatrix* a) {
  const int n = a->NrOfColumns();
  TMatrix A(nullptr), V(nullptr);
  A.Assign(a);
  V.Resize(n, n);
  TVector W(nullptr);
  W.Resize(n);
  // A failed decomposition is recorded but the function still returns what W holds, so the
  // caller's comparisons report the mismatch as well.
  EXPECT_TRUE(SingValDecompose(&A, &V, &W));
  std::vector<double> s;
  for (int i = 1; i <= n; ++i) s.push_back(W.GetVal(i));
  // Reverse iterators sort in descending order: index 0 is the largest value, which the table test
  // uses as the spectral norm and as the absolute part of its tolerance.
  std::sort(s.rbegin(), s.rend());
  return s;
}

}  // namespace

// Table: for each input, determinant, singular values and inverse against the references.
TEST(MatrixLinalg, ReferenceValuesRandomAndIllConditioned) {
  // sv points to six reference singular values, largest first; inv points to a 6 x 6 reference
  // inverse stored row by row; relTol scales both the determinant and the inverse tolerances.
  struct Case {
    const char* name;
    RowList a;
    double det;
    const double* sv;
    const double (*inv)[6];
    double relTol;
  } cases[] = {{"rnd6", Rnd(6), matref::kRnd6Det, matref::kRnd6Sv, matref::kRnd6Inv, 1e-13},
               {"hilb6", Hilb(6), matref::kHilb6Det, matref::kHilb6Sv, matref::kHilb6Inv, 1e-7}};
  for (auto& cs : cases) {
    SCOPED_TRACE(cs.name);
    auto m = qyrtest::MatrixOf(cs.a);
    // Relative tolerance: with relTol 1e-13 and a determinant of, say, 2.0 the result may differ
    // by 2e-13.
    EXPECT_NEAR(m->Determinant(), cs.det, std::fabs(cs.det) * cs.relTol);
    auto sv = SingularValues(m.get());
    // The tolerance adds an absolute part tied to the largest value to a relative part: with sv[0]
    // = 2 and sv[5] = 1e-7 the last value may differ by 2e-14 + 1e-19, so tiny singular values are
    // judged against the matrix's scale.
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(sv[i], cs.sv[i], cs.sv[0] * 1e-14 + cs.sv[i] * 1e-12) << i;
    // The spectral norm must equal the largest singular value to within 1e-14 of it.
    EXPECT_NEAR(m->Norm(TNormType::ntSpectral), cs.sv[0], cs.sv[0] * 1e-14);
    // Invert replaces m by its inverse in place, so every later read sees the inverse.
    ASSERT_TRUE(m->Invert());
    // scale is the largest absolute reference entry; every entry is then held to the same absolute
    // tolerance scale * relTol, so the small entries of an inverse with large ones are not held to
    // a relative bound they cannot meet.
    double scale = 0;
    for (int i = 0; i < 6; ++i)
      for (int j = 0; j < 6; ++j) scale = std::max(scale, std::fabs(cs.inv[i][j]));
    // GetVal takes the column first, then the row: GetVal(j + 1, i + 1) is row i + 1, column j +
    // 1, matching inv[i][j].
    for (int i = 0; i < 6; ++i)
      for (int j = 0; j < 6; ++j) EXPECT_NEAR(m->GetVal(j + 1, i + 1), cs.inv[i][j], scale * cs.relTol) << i << "," << j;
  }
}

TEST(MatrixLinalg, CholeskyAgainstReference) {
  TMatrix a(nullptr);
  a.Resize(5, 5);
  // kSpd5 is stored row by row, while SetVal takes (column, row, value).
  for (int r = 1; r <= 5; ++r)
    for (int c = 1; c <= 5; ++c) a.SetVal(c, r, matref::kSpd5[r - 1][c - 1]);
  TMatrix l(nullptr);
  TMatrix* pl = &l;
  // On success l holds the lower factor, compared entry by entry with matref::kSpd5Chol below.
  ASSERT_TRUE(a.CholeskyDecomp(pl));
  for (int r = 1; r <= 5; ++r)
    for (int c = 1; c <= 5; ++c) EXPECT_NEAR(l.GetVal(c, r), matref::kSpd5Chol[r - 1][c - 1], 1e-14) << r << "," << c;
  // The matrix keeps its lower triangle; its upper triangle holds the transposed factor.
  EXPECT_EQ(a.GetVal(1, 5), matref::kSpd5[4][0]);
  // GetVal(5, 1) is column 5, row 1 of a, which mirrors the factor entry at row 5, column 1.
  EXPECT_NEAR(a.GetVal(5, 1), matref::kSpd5Chol[4][0], 1e-14);
}

TEST(MatrixLinalg, CholeskySmallCases) {
  // Worked case: L11 = sqrt(4) = 2, L21 = 2 / 2 = 1, L22 = sqrt(3 - 1 * 1) = sqrt(2); GetVal(1, 2)
  // is column 1, row 2, the entry L21.
  auto a = qyrtest::MatrixOf({{4, 2}, {2, 3}});
  TMatrix l(nullptr);
  TMatrix* pl = &l;
  EXPECT_TRUE(a->CholeskyDecomp(pl));
  EXPECT_DOUBLE_EQ(l.GetVal(1, 1), 2);
  EXPECT_DOUBLE_EQ(l.GetVal(1, 2), 1);
  EXPECT_DOUBLE_EQ(l.GetVal(2, 2), std::sqrt(2.0));
  // The factor's upper triangle (column 2, row 1) is zero.
  EXPECT_EQ(l.GetVal(2, 1), 0);
  // Indefinite: L11 = 1, L21 = 2, and 1 - 2 * 2 = -3 cannot be a pivot, so the decomposition
  // fails; the expectations below show that the entries computed before the failure stay in l2 and
  // the failing diagonal entry is left zero.
  auto b = qyrtest::MatrixOf({{1, 2}, {2, 1}});
  TMatrix l2(nullptr);
  pl = &l2;
  EXPECT_FALSE(b->CholeskyDecomp(pl));
  EXPECT_EQ(l2.GetVal(1, 1), 1);
  EXPECT_EQ(l2.GetVal(1, 2), 2);
  EXPECT_EQ(l2.GetVal(2, 2), 0);
  auto wide = qyrtest::MatrixOf({{1, 2, 3}, {4, 5, 6}});
  // A 3-column, 2-row matrix is refused as not square.
  EXPECT_FALSE(wide->CholeskyDecomp(pl));
}

// A NaN or an infinite element that reaches a pivot makes the decomposition fail (not
// positive definite) instead of passing into the factor, in the small and the blocked
// factorisation, wherever it stands in the lower triangle.
TEST(MatrixLinalg, CholeskyOfNonFiniteFails) {
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  const struct {
    int n, row, col;  // the element (row >= col)
    double value;
  } cases[] = {
      {2, 1, 1, nan}, {2, 2, 1, nan}, {2, 2, 2, nan}, {2, 1, 1, inf}, {2, 2, 1, inf},
      {3, 3, 3, inf}, {100, 70, 3, nan}, {100, 90, 90, nan}, {150, 150, 140, nan}, {150, 65, 65, inf},
  };
  for (const auto& cs : cases) {
    // The trace names the size, the position and the value, so a failing case can be told apart
    // from the others.
    SCOPED_TRACE(std::to_string(cs.n) + ": (" + std::to_string(cs.row) + ", " + std::to_string(cs.col) + ") = " +
                 std::to_string(cs.value));
    // A diagonally dominant symmetric matrix: positive definite before the element is set.
    TMatrix a(nullptr);
    a.Resize(cs.n, cs.n);
    // For n = 2 this gives (3, 1/3; 1/3, 3); the off-diagonal entries 1 / (i + j) never exceed
    // 1/3.
    for (int i = 1; i <= cs.n; ++i)
      for (int j = 1; j <= cs.n; ++j) a.SetVal(j, i, i == j ? cs.n + 1.0 : 1.0 / (i + j));
    TMatrix l(nullptr);
    TMatrix* pl = &l;
    // The first decomposition must succeed, which shows that the failure below comes from the
    // non-finite element alone.
    ASSERT_TRUE(a.CholeskyDecomp(pl));
    // Writing both (row, col) and (col, row) keeps the matrix symmetric; for a diagonal position
    // both calls hit the same element.
    a.SetVal(cs.col, cs.row, cs.value);
    a.SetVal(cs.row, cs.col, cs.value);
    EXPECT_FALSE(a.CholeskyDecomp(pl));
  }
}

// NaN is not refused by LU, the determinant and the inversion: it passes into their
// results, which report success; a row of nothing but NaN counts as a zero row.
TEST(MatrixLinalg, NaNPassesThroughLUDeterminantAndInverse) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Scans every element and answers true at the first NaN.
  const auto anyNaN = [](const TMatrix& m) {
    for (int c = 1; c <= m.NrOfColumns(); ++c)
      for (int r = 1; r <= m.NrOfRows(); ++r)
        if (std::isnan(m.GetVal(c, r))) return true;
    return false;
  };
  for (int n : {3, 100}) {
    SCOPED_TRACE(n);
    TMatrix a(nullptr);
    a.Resize(n, n);
    for (int i = 1; i <= n; ++i)
      for (int j = 1; j <= n; ++j) a.SetVal(j, i, i == j ? n + 1.0 : 1.0 / (i + j));
    // Column 1, row n: a single NaN in the lower-left corner.
    a.SetVal(1, n, nan);
    TMatrix L(nullptr), U(nullptr), inv(nullptr);
    TMatrix* pl = &L;
    TMatrix* pu = &U;
    EXPECT_TRUE(a.LUdecomposition(pl, pu));
    // The NaN must reach at least one factor, while LU itself still reports success.
    EXPECT_TRUE(anyNaN(L) || anyNaN(U));
    EXPECT_TRUE(std::isnan(a.Determinant()));
    // Invert works in place, so it runs on a copy and a keeps its NaN for the all-NaN row case
    // below.
    inv.Assign(&a);
    EXPECT_TRUE(inv.Invert());
    EXPECT_TRUE(anyNaN(inv));
    // Row 2 all NaN.
    for (int j = 1; j <= n; ++j) a.SetVal(j, 2, nan);
    // With row 2 all NaN the decomposition fails as it does for a zero row, and the determinant is
    // exactly 0, not NaN.
    EXPECT_FALSE(a.LUdecomposition(pl, pu));
    EXPECT_EQ(a.Determinant(), 0.0);
    inv.Assign(&a);
    EXPECT_FALSE(inv.Invert());
    // Equal checksums show that the failed inversion left the copy exactly equal to a.
    EXPECT_EQ(inv.CRCofData(), a.CRCofData());
  }
}

TEST(MatrixLinalg, DeterminantEdgeCases) {
  // 1 * 4 - 2 * 3 = -2.
  EXPECT_DOUBLE_EQ(qyrtest::MatrixOf({{1, 2}, {3, 4}})->Determinant(), -2);
  // Rows (1, 2) and (2, 4) are dependent, so the determinant is exactly 0.
  EXPECT_EQ(qyrtest::MatrixOf({{1, 2}, {2, 4}})->Determinant(), 0);
  // A 2 x 3 matrix has no determinant; 0 is returned, not an exception.
  EXPECT_EQ(qyrtest::MatrixOf({{1, 2, 3}, {4, 5, 6}})->Determinant(), 0);
}

// L U equals the input with its rows permuted, for a matrix large enough to use the
// blocked elimination.
TEST(MatrixLinalg, LUIsRowPermutationOfInput) {
  const int n = 131;
  TMatrix a(nullptr);
  a.Resize(n, n);
  a.FillRandomUniform(-1, 1);
  TMatrix L(nullptr), U(nullptr);
  TMatrix* pl = &L;
  TMatrix* pu = &U;
  ASSERT_TRUE(a.LUdecomposition(pl, pu));
  TMatrix P(nullptr);
  // P = L U, compared row by row with the input below.
  ASSERT_TRUE(L.Multiply(&U, &P));
  // U must be exactly zero below its diagonal, not merely small.
  for (int c = 1; c <= n; ++c)
    for (int r = c + 1; r <= n; ++r) ASSERT_EQ(U.GetVal(c, r), 0.0);
  // L has a unit diagonal, so U carries the pivots.
  for (int i = 1; i <= n; ++i) ASSERT_EQ(L.GetVal(i, i), 1.0);
  // Every row of L U matches exactly one row of the input, each input row used once.
  std::vector<bool> used(n + 1, false);
  // Greedy matching: each row of P takes the first unused input row that agrees to within 1e-12 in
  // every column; marking it used makes the match a permutation, so two rows of P cannot both
  // claim one input row.
  for (int r = 1; r <= n; ++r) {
    int match = 0;
    for (int s = 1; s <= n && !match; ++s) {
      if (used[s]) continue;
      bool same = true;
      for (int c = 1; c <= n && same; ++c) same = std::fabs(P.GetVal(c, r) - a.GetVal(c, s)) < 1e-12;
      if (same) match = s;
    }
    ASSERT_NE(match, 0) << "row " << r;
    used[match] = true;
  }
  // The determinant agrees with the product of U's diagonal up to the parity.
  double d = 1;
  // Absolute values are compared because the row exchanges may flip the determinant's sign.
  for (int i = 1; i <= n; ++i) d *= U.GetVal(i, i);
  EXPECT_NEAR(std::fabs(a.Determinant()), std::fabs(d), std::fabs(d) * 1e-12);
}

// L and U are complete whatever they held before, with or without a listener; a failure
// leaves L cleared.
TEST(MatrixLinalg, LUOverwritesWhatLAndUHeld) {
  // The first column sums to 4 + 2 + 3 = 9, and a row permutation keeps that sum, which is checked
  // on P below.
  auto a = qyrtest::MatrixOf({{4, 3, 2}, {2, 1, 3}, {3, 2, 1}});
  // Both settings are run: the results must agree whether or not L has a listener.
  for (bool listened : {false, true}) {
    TMatrix L(nullptr), U(nullptr);
    TMatrix* pl = &L;
    TMatrix* pu = &U;
    int heard = 0;
    if (listened) L.OnChange = [&heard](TObject*) { ++heard; };
    L.Resize(3, 3);
    L.Fill(7);
    U.Resize(3, 3);
    U.Fill(7);
    // Notifications from the filling are discounted, so heard counts only those of the
    // decomposition.
    heard = 0;
    ASSERT_TRUE(a->LUdecomposition(pl, pu));
    TMatrix P(nullptr);
    ASSERT_TRUE(L.Multiply(&U, &P));
    for (int c = 1; c <= 3; ++c)
      for (int r = 1; r <= 3; ++r) {
        // L must be zero above its diagonal and U below it: none of the 7s written before may
        // survive.
        if (r < c) {
          EXPECT_EQ(L.GetVal(c, r), 0.0) << listened;
        }
        if (r > c) {
          EXPECT_EQ(U.GetVal(c, r), 0.0) << listened;
        }
      }
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(L.GetVal(i, i), 1.0);
    EXPECT_NEAR(P.GetVal(1, 1) + P.GetVal(1, 2) + P.GetVal(1, 3), 9.0, 1e-12);  // the first column's sum
    // L notifies exactly when a listener is set.
    EXPECT_EQ(heard > 0, listened);
    L.Fill(7);
    // A zero second row makes LU fail; L, filled with 7 just before, must then read all zeros.
    EXPECT_FALSE(qyrtest::MatrixOf({{1, 2}, {0, 0}})->LUdecomposition(pl, pu));
    for (int c = 1; c <= 2; ++c)
      for (int r = 1; r <= 2; ++r) EXPECT_EQ(L.GetVal(c, r), 0.0) << listened;
  }
}

TEST(MatrixLinalg, LUFailures) {
  TMatrix L(nullptr), U(nullptr);
  TMatrix* pl = &L;
  TMatrix* pu = &U;
  TMatrix* none = nullptr;
  // Row 2 is zero, so the second pivot is zero and LU fails.
  auto z = qyrtest::MatrixOf({{1, 2}, {0, 0}});
  EXPECT_FALSE(z->LUdecomposition(pl, pu));
  EXPECT_EQ(L.GetVal(1, 1), 0);  // stays zero
  EXPECT_EQ(U.GetVal(2, 1), 2);  // holds the copy
  // A null U pointer is refused.
  EXPECT_FALSE(z->LUdecomposition(pl, none));
  // A 1 x 3 matrix is not square.
  EXPECT_FALSE(qyrtest::MatrixOf({{1, 2, 3}})->LUdecomposition(pl, pu));
  // A pivot below 1e-100 becomes 1e-100; L stays zero and U keeps the combined factors
  // (the later of two equally scaled rows is the pivot row).
  EXPECT_FALSE(qyrtest::MatrixOf({{1, 2}, {2, 4}})->LUdecomposition(pl, pu));
  EXPECT_EQ(L.GetVal(1, 2), 0);
  EXPECT_EQ(L.GetVal(1, 1), 0);
  EXPECT_EQ(U.GetVal(1, 1), 2);
  EXPECT_EQ(U.GetVal(2, 1), 4);
  EXPECT_EQ(U.GetVal(1, 2), 0.5);
  EXPECT_EQ(U.GetVal(2, 2), 1e-100);
}

TEST(MatrixLinalg, InvertSmallAndFailures) {
  // Determinant 4 * 6 - 7 * 2 = 10, so the inverse is (6, -7; -2, 4) / 10.
  auto m = qyrtest::MatrixOf({{4, 7}, {2, 6}});
  ASSERT_TRUE(m->Invert());
  EXPECT_NEAR(m->GetVal(1, 1), 0.6, 1e-15);
  EXPECT_NEAR(m->GetVal(2, 1), -0.7, 1e-15);
  EXPECT_NEAR(m->GetVal(1, 2), -0.2, 1e-15);
  EXPECT_NEAR(m->GetVal(2, 2), 0.4, 1e-15);
  // A failing inversion leaves the matrix unchanged: a zero row, and a singular matrix
  // whose pivot falls below 1e-100.
  for (const RowList& rows : {RowList{{1, 2}, {0, 0}}, RowList{{1, 2}, {2, 4}}}) {
    auto s = qyrtest::MatrixOf(rows);
    int changes = 0;
    // One notification is expected although the inversion fails and no element changes.
    s->OnChange = [&](TObject*) { ++changes; };
    EXPECT_FALSE(s->Invert());
    EXPECT_EQ(changes, 1);
    // Every element must still equal the given rows.
    for (std::size_t r = 0; r < rows.size(); ++r)
      for (std::size_t c = 0; c < rows[r].size(); ++c) EXPECT_EQ(s->GetVal(c + 1, r + 1), rows[r][c]);
  }
  // A 3-column, 2-row matrix cannot be inverted.
  EXPECT_FALSE(qyrtest::MatrixOf({{1, 2, 3}, {4, 5, 6}})->Invert());
}

TEST(MatrixLinalg, InvertLargeGivesIdentity) {
  // 97 random rows and columns; a times its inverse must be the identity to within 1e-10.
  const int n = 97;
  TMatrix a(nullptr), b(nullptr), p(nullptr);
  a.Resize(n, n);
  a.FillRandomUniform(-1, 1);
  b.Assign(&a);
  ASSERT_TRUE(b.Invert());
  ASSERT_TRUE(a.Multiply(&b, &p));
  for (int c = 1; c <= n; ++c)
    for (int r = 1; r <= n; ++r) ASSERT_NEAR(p.GetVal(c, r), c == r ? 1.0 : 0.0, 1e-10);
}

TEST(MatrixLinalg, InvertAbortLeavesMatrixUnchanged) {
  TMatrix a(nullptr);
  a.Resize(20, 20);
  a.FillRandomUniform(-1, 1);
  TMatrix keep(nullptr);
  keep.Assign(&a);
  // The hook below is a lambda without captures, so its counter is a static local, reset at every
  // run.
  static int calls;
  calls = 0;
  // The fifth progress report sets the global abort flag, which stops the inversion part-way.
  MathFeedBackProc = [](double) {
    if (++calls == 5) AbortMathProc = true;
  };
  EXPECT_FALSE(a.Invert());
  // The hook and the flag are globals; clearing them keeps later tests unaffected.
  MathFeedBackProc = nullptr;
  AbortMathProc = false;
  // Equal checksums show that the aborted inversion left every element as before.
  EXPECT_EQ(a.CRCofData(), keep.CRCofData());
}

TEST(MatrixLinalg, Norms) {
  auto d = qyrtest::MatrixOf({{3, 0}, {0, 4}});
  // sqrt(3^2 + 4^2) = 5; the spectral norm of a diagonal matrix is its largest absolute entry, 4.
  EXPECT_DOUBLE_EQ(d->Norm(TNormType::ntFrobenius), 5);
  EXPECT_DOUBLE_EQ(d->Norm(TNormType::ntSpectral), 4);
  auto m = qyrtest::MatrixOf({{1, -2}, {3, 4}});
  // Absolute column sums are 1 + 3 = 4 and 2 + 4 = 6; absolute row sums are 1 + 2 = 3 and 3 + 4 =
  // 7.
  EXPECT_EQ(m->Norm(TNormType::ntColwise), 6);
  EXPECT_EQ(m->Norm(TNormType::ntRowwise), 7);
  // A wide matrix: the spectral norm of its transpose.
  auto w = qyrtest::MatrixOf({{3, 0, 0}, {0, 4, 0}});
  EXPECT_NEAR(w->Norm(TNormType::ntSpectral), 4, 1e-15);
}

TEST(MatrixLinalg, SpectralNormAbortRaises) {
  auto m = qyrtest::MatrixOf(Rnd(6));
  // Every report sets the abort flag, so the norm's decomposition stops at its first report.
  MathFeedBackProc = [](double) { AbortMathProc = true; };
  try {
    m->Norm(TNormType::ntSpectral);
    // Reached only if Norm returned instead of raising.
    ADD_FAILURE();
  } catch (const EQYRMatrixError& e) {
    EXPECT_EQ(e.Message(), "near singular covariance matrix");
  }
  MathFeedBackProc = nullptr;
  AbortMathProc = false;
}

TEST(MatrixLinalg, SvdTicksAndHugeEntries) {
  TMatrix a(nullptr);
  a.Resize(3, 5);
  // Entries are 1e200 times a value from -3 to 3, so their squares would exceed the double range;
  // the singular values must still come out finite and within 1e-13 of matref::kBigSv, relative to
  // each.
  for (int i = 1; i <= 5; ++i)
    for (int j = 1; j <= 3; ++j) a.SetVal(j, i, 1e200 * ((i * 3 + j * 5) % 7 - 3));
  // ProcStat is a global progress counter; its difference counts the reports of this call alone.
  const double before = ProcStat;
  auto sv = SingularValues(&a);
  EXPECT_EQ(ProcStat - before, 12);  // four passes over three columns
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(std::isfinite(sv[i]));
    EXPECT_NEAR(sv[i] / matref::kBigSv[i], 1.0, 1e-13);
  }
}

TEST(MatrixLinalg, SvdReconstructsInput) {
  TMatrix a(nullptr);
  // 7 columns, 11 rows: the decomposition of a tall matrix.
  a.Resize(7, 11);
  a.FillRandomUniform(-3, 3);
  TMatrix U(nullptr), V(nullptr);
  // SingValDecompose overwrites U with the left factor, so the input is copied in first.
  U.Assign(&a);
  V.Resize(7, 7);
  TVector W(nullptr);
  W.Resize(7);
  ASSERT_TRUE(SingValDecompose(&U, &V, &W));
  for (int c = 1; c <= 7; ++c)
    for (int r = 1; r <= 11; ++r) {
      double s = 0;
      // a = U diag(W) V^T: element (r, c) is the sum over k of U(r, k) W(k) V(c, k); GetVal takes
      // the column first, so V.GetVal(k, c) is row c, column k.
      for (int k = 1; k <= 7; ++k) s += U.GetVal(k, r) * W.GetVal(k) * V.GetVal(k, c);
      ASSERT_NEAR(s, a.GetVal(c, r), 1e-12);
    }
  // Singular values are nonnegative.
  for (int k = 1; k <= 7; ++k) EXPECT_GE(W.GetVal(k), 0);
}

TEST(MatrixLinalg, BalanceKeepsZeroOffDiagonalRowsFinite) {
  // Balancing needs a square matrix.
  EXPECT_FALSE(qyrtest::MatrixOf({{1, 2, 3}})->Balance());
  auto d = qyrtest::MatrixOf({{2, 0}, {0, 3}});
  EXPECT_TRUE(d->Balance());
  // A diagonal matrix has nothing to balance and keeps its entries.
  EXPECT_EQ(d->GetVal(1, 1), 2);
  // Row 1 has no off-diagonal part while its column has.
  auto m = qyrtest::MatrixOf({{1, 0, 0}, {5, 2, 0}, {7, 1, 3}});
  // Row 1's off-diagonal sum is 0 while column 1's is 5 + 7 = 12; no infinity or NaN may come out
  // of that zero.
  EXPECT_TRUE(m->Balance());
  for (int c = 1; c <= 3; ++c)
    for (int r = 1; r <= 3; ++r) EXPECT_TRUE(std::isfinite(m->GetVal(c, r)));
  // The off-diagonal entries 100 and 0.01 differ by a factor of 10^4; a scale factor of 100
  // between the two rows and columns brings both to 1, while the diagonal stays.
  auto g = qyrtest::MatrixOf({{1, 100}, {0.01, 1}});
  EXPECT_TRUE(g->Balance());
  EXPECT_NEAR(g->GetVal(2, 1), 1, 1e-12);
  EXPECT_NEAR(g->GetVal(1, 2), 1, 1e-12);
}

TEST(MatrixLinalg, ProductsAgainstNaive) {
  TMatrix a(nullptr), b(nullptr), r(nullptr);
  a.Resize(37, 23);  // 23 rows, 37 columns
  // b has 19 columns and 37 rows, so r = a b is 23 x 19.
  b.Resize(19, 37);
  a.FillRandomUniform(-1, 1);
  b.FillRandomUniform(-1, 1);
  ASSERT_TRUE(a.Multiply(&b, &r));
  ASSERT_EQ(r.NrOfColumns(), 19);
  ASSERT_EQ(r.NrOfRows(), 23);
  for (int j = 1; j <= 19; ++j)
    for (int i = 1; i <= 23; ++i) {
      double s = 0;
      // The plain sum over the shared dimension, 37.
      for (int k = 1; k <= 37; ++k) s += a.GetVal(k, i) * b.GetVal(j, k);
      ASSERT_NEAR(r.GetVal(j, i), s, 1e-13);
    }
  TMatrix bt(nullptr), r2(nullptr);
  // MultiplyTransposed multiplies by its operand's transpose, so passing b^T must give a b again.
  bt.Assign(&b);
  bt.Transpose();
  ASSERT_TRUE(a.MultiplyTransposed(&bt, &r2));
  for (int j = 1; j <= 19; ++j)
    for (int i = 1; i <= 23; ++i) ASSERT_NEAR(r2.GetVal(j, i), r.GetVal(j, i), 1e-13);
  TMatrix at(nullptr), r3(nullptr);
  // TransposeAndMultiply multiplies this matrix's transpose by the operand, so a^T as this matrix
  // gives a b.
  at.Assign(&a);
  at.Transpose();
  ASSERT_TRUE(at.TransposeAndMultiply(&b, &r3));
  for (int j = 1; j <= 19; ++j)
    for (int i = 1; i <= 23; ++i) ASSERT_NEAR(r3.GetVal(j, i), r.GetVal(j, i), 1e-13);
}

TEST(MatrixLinalg, ProductShapeErrorsAndNotifications) {
  auto a = qyrtest::MatrixOf({{1, 2}, {3, 4}});
  // b is one row of three columns, a shape that does not fit a's two columns.
  auto b = qyrtest::MatrixOf({{1, 2, 3}});
  TMatrix res(nullptr);
  res.Resize(5, 5);
  EXPECT_FALSE(a->Multiply(b.get(), &res));
  // The failed product leaves res at its former size.
  EXPECT_EQ(res.NrOfColumns(), 5);
  // A null operand is refused.
  EXPECT_FALSE(a->Multiply(static_cast<TMatrix*>(nullptr), &res));
  int resChanges = 0, selfChanges = 0;
  res.OnChange = [&](TObject*) { ++resChanges; };
  a->OnChange = [&](TObject*) { ++selfChanges; };
  // A column of two ones: a c gives the row sums 1 + 2 = 3 and 3 + 4 = 7.
  auto c = qyrtest::MatrixOf({{1}, {1}});
  ASSERT_TRUE(a->Multiply(c.get(), &res));
  EXPECT_EQ(res.GetVal(1, 1), 3);
  EXPECT_EQ(res.GetVal(1, 2), 7);
  EXPECT_EQ(resChanges, 1 + 2);  // resize, one per element
  // a is only read, yet one notification from it is expected.
  EXPECT_EQ(selfChanges, 1);
  TVector vb(nullptr), vr(nullptr);
  vb.Resize(2);
  vb.Fill(1);
  ASSERT_TRUE(a->Multiply(&vb, &vr));
  EXPECT_EQ(vr.GetVal(2), 7);
  // a^T (1, 1) gives the column sums 1 + 3 = 4 and 2 + 4 = 6.
  ASSERT_TRUE(a->TransposeAndMultiply(&vb, &vr));
  EXPECT_EQ(vr.GetVal(1), 4);
  EXPECT_EQ(vr.GetVal(2), 6);
  TMatrix e(nullptr);
  // Element by element: 4 * 4 = 16.
  ASSERT_TRUE(a->EMult(a.get(), &e));
  EXPECT_EQ(e.GetVal(2, 2), 16);
  TMatrix sq(nullptr);
  // The expectations make sq the product a^T a divided by 2: columns (1, 3) and (2, 4) give (1 * 2
  // + 3 * 4) / 2 = 7, and (2, 4) with itself gives 20 / 2 = 10.
  ASSERT_TRUE(a->Square(&sq, 2));
  EXPECT_EQ(sq.GetVal(1, 2), (1 * 2 + 3 * 4) / 2.0);
  EXPECT_EQ(sq.GetVal(2, 2), (4 + 16) / 2.0);
  // a + a doubles a: the entry 4 becomes 8.
  EXPECT_TRUE(a->Add(a.get()));
  EXPECT_EQ(a->GetVal(2, 2), 8);
  // Subtracting the 2 x 1 matrix c from the 2 x 2 matrix a fails on the shapes.
  EXPECT_TRUE(a->Subtract(c.get()) == false);
  a->SMult(0.5);
  // 8 * 0.5 + 1 = 5.
  a->SAdd(1);
  EXPECT_EQ(a->GetVal(2, 2), 5);
}

TEST(MatrixDistance, ModesTable) {
  struct Case {
    RowList rows;
    TDistMode mode;
    double expect;
  } cases[] = {
      {{{1, 2}, {1, 2}}, TDistMode::dmJaccard, 1},     {{{1, 2}, {1, 2}}, TDistMode::dmDice, 1},
      {{{1, 2}, {1, 2}}, TDistMode::dmManhattan, 0},   {{{1, 2}, {1, 2}}, TDistMode::dmEuclid, 0},
      {{{0, 3}, {4, 0}}, TDistMode::dmManhattan, 7},   {{{0, 3}, {4, 0}}, TDistMode::dmEuclid, 5},
      {{{0, 3}, {4, 0}}, TDistMode::dmEuclidSqr, 25},  {{{0, 3}, {4, 0}}, TDistMode::dmJaccard, 0},
      {{{0, 3}, {4, 0}}, TDistMode::dmDice, 0},        {{{0, 3}, {4, 0}}, TDistMode::dmUserDef, 0},
      {{{1, 1}, {3, 1}}, TDistMode::dmJaccard, 4.0 / 8}, {{{1, 1}, {3, 1}}, TDistMode::dmDice, 8.0 / 12},
  };
  // Rows are the objects, and rows 1 and 2 are compared. For (1, 1) and (3, 1): dot product 4,
  // squared lengths 2 and 10, so Jaccard 4 / (2 + 10 - 4) = 4/8 and Dice 2 * 4 / (2 + 10) = 8/12;
  // identical rows give 1 for both; orthogonal rows (0, 3) and (4, 0) give 0 for both, with
  // distances 7, 5 and 25.
  for (auto& cs : cases) {
    auto m = qyrtest::MatrixOf(cs.rows);
    EXPECT_DOUBLE_EQ(m->DistanceOfObjects(cs.mode, 1, 2), cs.expect) << static_cast<int>(cs.mode);
  }
  // The text names of the modes are indexed by the enum's integer value.
  EXPECT_EQ(DistModeId[static_cast<int>(TDistMode::dmEuclidSqr)], "squared Euclidean");
  // RowList outside read as zeros.
  EXPECT_EQ(qyrtest::MatrixOf({{3, 4}})->DistanceOfObjects(TDistMode::dmEuclid, 1, 9), 5);
}

TEST(MatrixDistance, CalcDistMatCodesAndSymmetry) {
  // Three objects on a line: (0, 0), (3, 4) and (6, 8), at distances 5, 5 and 10.
  auto m = qyrtest::MatrixOf({{0, 0}, {3, 4}, {6, 8}});
  TMatrix d(nullptr);
  d.Resize(3, 4);
  // d must be 3 x 3, one row and one column per object: 3 columns by 4 rows gives -1, and 4
  // columns with either 3 or 4 rows gives -2.
  EXPECT_EQ(m->CalcDistMat(TDistMode::dmEuclid, &d), -1);
  d.Resize(4, 3);
  EXPECT_EQ(m->CalcDistMat(TDistMode::dmEuclid, &d), -2);
  d.Resize(4, 4);
  EXPECT_EQ(m->CalcDistMat(TDistMode::dmEuclid, &d), -2);
  d.Resize(3, 3);
  for (bool watched : {false, true}) {
    d.Fill(9);
    int changes = 0;
    // The first pass runs with an empty handler and checks the result alone; the second counts the
    // notifications.
    d.OnChange = watched ? TNotifyEvent([&](TObject*) { ++changes; }) : TNotifyEvent();
    EXPECT_EQ(m->CalcDistMat(TDistMode::dmEuclid, &d), 0);
    // GetVal(1, 2) is the distance between objects 2 and 1; the diagonal is 0.
    EXPECT_EQ(d.GetVal(1, 2), 5);
    EXPECT_EQ(d.GetVal(3, 1), 10);
    EXPECT_EQ(d.GetVal(2, 3), 5);
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(d.GetVal(i, i), 0);
    if (watched) {
      // Nine notifications, one per element of the 3 x 3 result.
      EXPECT_EQ(changes, 9);
    }
    d.OnChange = nullptr;  // the handler's counter ends with this pass
  }
  // The user-defined mode asks the handler for each distance; 23 at column 3, row 2 shows that r1
  // = 2 and r2 = 3 for that entry.
  m->OnCalcDistance = [](TObject*, int r1, int r2, double& dist) { dist = r1 * 10 + r2; };
  EXPECT_EQ(m->CalcDistMat(TDistMode::dmUserDef, &d), 0);
  EXPECT_EQ(d.GetVal(3, 2), 23);
}

TEST(MatrixLinalg, ProductIntoAnOperand) {
  auto a = qyrtest::MatrixOf({{1, 2}, {3, 4}});
  auto b = qyrtest::MatrixOf({{1, 2}, {3, 4}});
  // The result is an operand: (1, 2; 3, 4)^2 = (7, 10; 15, 22), so the product must be complete
  // before a is overwritten.
  ASSERT_TRUE(a->Multiply(b.get(), a.get()));
  EXPECT_EQ(a->GetVal(1, 1), 7);
  EXPECT_EQ(a->GetVal(2, 2), 22);
  // b^T b into b: column 1 (1, 3) with itself gives 10, and columns 1 and 2 give 1 * 2 + 3 * 4 =
  // 14.
  ASSERT_TRUE(b->TransposeAndMultiply(b.get(), b.get()));
  EXPECT_EQ(b->GetVal(1, 1), 10);
  EXPECT_EQ(b->GetVal(2, 1), 14);
}

// Progress and abort: Invert ticks once per column of the elimination and once per column
// of the inverse; its scaling tests the flag without a tick.  Square tests the flag, then
// ticks, per column.  LU and the determinant report nothing.
TEST(MatrixLinalg, TicksAndAbortOfInvertSquareAndLU) {
  auto a = qyrtest::MatrixOf(Rnd(5));
  int changes = 0;
  a->OnChange = [&](TObject*) { ++changes; };
  double before = ProcStat;
  ASSERT_TRUE(a->Invert());
  // Five columns: five ticks in the elimination and five in the inverse.
  EXPECT_EQ(ProcStat - before, 10);
  // One notification for a successful inversion.
  EXPECT_EQ(changes, 1);
  const std::string inv = a->CRCofData();
  // With the flag set beforehand, the inversion fails before its first tick.
  AbortMathProc = true;
  before = ProcStat;
  EXPECT_FALSE(a->Invert());
  EXPECT_EQ(ProcStat - before, 0);
  EXPECT_EQ(changes, 2);  // notified on failure too
  // The failed inversion keeps the inverse computed above.
  EXPECT_EQ(a->CRCofData(), inv);
  TMatrix sq(nullptr);
  // Square checks the flag before ticking, so it fails without a tick.
  EXPECT_FALSE(a->Square(&sq, 1));
  EXPECT_EQ(ProcStat - before, 0);
  AbortMathProc = false;
  // An abort raised by the hook at the third column's tick.
  static int calls;
  calls = 0;
  MathFeedBackProc = [](double) {
    if (++calls == 3) AbortMathProc = true;
  };
  EXPECT_FALSE(a->Square(&sq, 1));
  EXPECT_EQ(calls, 3);
  MathFeedBackProc = nullptr;
  AbortMathProc = false;
  before = ProcStat;
  ASSERT_TRUE(a->Square(&sq, 1));
  // Without the abort, Square ticks once per column: 5.
  EXPECT_EQ(ProcStat - before, 5);
  TMatrix L(nullptr), U(nullptr);
  TMatrix *pl = &L, *pu = &U;
  before = ProcStat;
  ASSERT_TRUE(a->LUdecomposition(pl, pu));
  a->Determinant();
  // Neither LU nor the determinant moves the counter.
  EXPECT_EQ(ProcStat - before, 0);
}

// The vector products accept the operand as the result vector.
TEST(MatrixLinalg, VectorProductIntoItsOperand) {
  // Three rows: (1, 2), (3, 4) and (5, 6).
  auto a = qyrtest::MatrixOf({{1, 2}, {3, 4}, {5, 6}});
  TVector v(nullptr);
  v.Resize(2);
  v.SetVal(1, 1);
  v.SetVal(2, 1);
  // The same vector as operand and result: a (1, 1) = (3, 7, 11), and v grows from 2 to 3
  // elements, so the operand must be read before v is resized.
  ASSERT_TRUE(a->Multiply(&v, &v));
  ASSERT_EQ(v.NrOfElem(), 3);
  EXPECT_EQ(v.GetVal(1), 3);
  EXPECT_EQ(v.GetVal(3), 11);
  ASSERT_TRUE(a->TransposeAndMultiply(&v, &v));  // (1 3 5; 2 4 6) (3 7 11)
  ASSERT_EQ(v.NrOfElem(), 2);
  EXPECT_EQ(v.GetVal(1), 3 + 21 + 55);
  EXPECT_EQ(v.GetVal(2), 6 + 28 + 66);
  TIntMatrix im(nullptr);
  im.Resize(2, 3);
  // 2r - 2 + c fills the rows (1, 2), (3, 4), (5, 6), the same matrix as a, so the integer results
  // equal the ones above.
  for (int r = 1; r <= 3; ++r)
    for (int c = 1; c <= 2; ++c) im.SetVal(c, r, 2 * r - 2 + c);
  TIntVector iv(nullptr);
  iv.Resize(2);
  iv.Fill(1);
  // (3, 7, 11) again, now in the integer vector that was the operand.
  ASSERT_TRUE(im.Multiply(&iv, &iv));
  ASSERT_EQ(iv.NrOfElem(), 3);
  EXPECT_EQ(iv.GetVal(3), 11);
  ASSERT_TRUE(im.TransposeAndMultiply(&iv, &iv));
  EXPECT_EQ(iv.GetVal(1), 3 + 21 + 55);
  EXPECT_EQ(iv.GetVal(2), 6 + 28 + 66);
}
