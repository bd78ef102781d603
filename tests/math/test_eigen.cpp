// Covariance matrices, Jacobi eigen decomposition and principal components.
// Reference values: tests/data/math/analysis_eigen.txt, computed with mpmath at 40
// digits (mpmath.eigsy; eigenvalues sorted in descending order, the largest component of
// each eigenvector made positive) by tests/data/math/analysis_refs.py.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "math/QYR_math2.h"
#include "math/QYR_matrix.h"

using namespace qyr;

namespace {

using TTable = std::vector<std::vector<double>>;

std::map<std::string, TTable> ReadSections() {
  std::ifstream in(std::string(QYR_TEST_DATA_DIR) + "/math/analysis_eigen.txt");
  EXPECT_TRUE(in.good());
  std::map<std::string, TTable> out;
  std::string line, cur;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    if (std::isalpha(static_cast<unsigned char>(line[0]))) {
      cur = line;
      continue;
    }
    std::istringstream ls(line);
    std::vector<double> row;
    double v;
    while (ls >> v) row.push_back(v);
    out[cur].push_back(row);
  }
  return out;
}

const double kSym[6][6] = {{4, 1, -2, 2, 0, 1},  {1, 2, 0, 1, 3, 0},  {-2, 0, 3, -2, 1, 1},
                           {2, 1, -2, -1, 0, 2}, {0, 3, 1, 0, 5, -1}, {1, 0, 1, 2, -1, 6}};
// Four columns of twelve rows.
const double kPcaSamples[4][12] = {{2.5, 0.5, 2.2, 1.9, 3.1, 2.3, 2.0, 1.0, 1.5, 1.1, 0.7, 2.8},
                             {2.4, 0.7, 2.9, 2.2, 3.0, 2.7, 1.6, 1.1, 1.6, 0.9, 1.2, 2.5},
                             {1.0, 3.2, 0.4, 1.7, 0.2, 2.9, 1.1, 2.4, 0.8, 3.3, 1.9, 0.6},
                             {5.0, 4.1, 6.2, 5.5, 4.8, 5.9, 6.1, 4.4, 5.2, 4.9, 5.7, 6.0}};

void FillData(TMatrix& M) {
  M.Resize(4, 12);
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 12; ++r) M.SetVal(c + 1, r + 1, kPcaSamples[c][r]);
}

// Eigenvector Index with its largest component made positive.
std::vector<double> Vec(int32_t Index, int32_t n) {
  std::vector<double> v;
  int32_t big = 1;
  for (int32_t k = 1; k <= n; ++k) {
    v.push_back(GetEigenResult(Index, k));
    if (std::fabs(v.back()) > std::fabs(v[static_cast<std::size_t>(big - 1)])) big = k;
  }
  if (v[static_cast<std::size_t>(big - 1)] < 0)
    for (double& x : v) x = -x;
  return v;
}

}  // namespace

TEST(Eigen, JacobiMatchesReferenceAndKeepsTheLowerTriangle) {
  const auto ref = ReadSections().at("matrix");
  TMatrix M(nullptr);
  M.Resize(6, 6);
  for (int c = 0; c < 6; ++c)
    for (int r = 0; r < 6; ++r) M.SetVal(c + 1, r + 1, kSym[r][c]);
  ASSERT_TRUE(CalcEigVec(&M));
  EXPECT_EQ(GetEigenSize(), 6);
  // Results are unsorted: match each reference eigenvalue to the computed one.
  for (const auto& row : ref) {
    int32_t found = 0;
    for (int32_t j = 1; j <= 6; ++j)
      if (std::fabs(GetEigenResult(j, 0) - row[0]) < 1e-9) found = j;
    ASSERT_NE(found, 0) << row[0];
    EXPECT_NEAR(GetEigenResult(found, 0), row[0], 1e-12);
    const auto v = Vec(found, 6);
    for (int k = 0; k < 6; ++k) EXPECT_NEAR(v[static_cast<std::size_t>(k)], row[static_cast<std::size_t>(k + 1)], 1e-10);
  }
  // The diagonal and the elements below it stay as they were.
  for (int c = 1; c <= 6; ++c)
    for (int r = c; r <= 6; ++r) EXPECT_EQ(M.GetVal(c, r), kSym[r - 1][c - 1]);
}

TEST(Eigen, SmallCasesAndResultAccess) {
  TMatrix M(nullptr);
  M.Resize(3, 3);
  M.Fill(0);
  M.SetVal(1, 1, 3);
  M.SetVal(2, 2, 1);
  M.SetVal(3, 3, 2);
  ASSERT_TRUE(CalcEigVec(&M));
  EXPECT_EQ(GetEigenResult(1, 0), 3.0);
  EXPECT_EQ(GetEigenResult(2, 0), 1.0);
  EXPECT_EQ(GetEigenResult(3, 0), 2.0);
  for (int j = 1; j <= 3; ++j)
    for (int k = 1; k <= 3; ++k) EXPECT_EQ(GetEigenResult(j, k), j == k ? 1.0 : 0.0);
  EXPECT_EQ(GetEigenResult(4, 1), 0.0);
  EXPECT_EQ(GetEigenResult(1, 4), 0.0);
  EXPECT_EQ(GetEigenResult(0, 0), 0.0);

  TMatrix T(nullptr);
  T.Resize(2, 2);
  T.SetVal(1, 1, 2);
  T.SetVal(2, 2, 2);
  T.SetVal(1, 2, 1);
  T.SetVal(2, 1, 1);
  ASSERT_TRUE(CalcEigVec(&T));
  const int32_t lo = GetEigenResult(1, 0) < GetEigenResult(2, 0) ? 1 : 2, hi = 3 - lo;
  EXPECT_NEAR(GetEigenResult(lo, 0), 1.0, 1e-15);
  EXPECT_NEAR(GetEigenResult(hi, 0), 3.0, 1e-15);
  const double r = std::sqrt(0.5);
  EXPECT_NEAR(std::fabs(GetEigenResult(lo, 1)), r, 1e-15);
  EXPECT_NEAR(GetEigenResult(lo, 1), -GetEigenResult(lo, 2), 1e-15);
  EXPECT_NEAR(GetEigenResult(hi, 1), GetEigenResult(hi, 2), 1e-15);

  RemoveEigenMatrix();
  EXPECT_EQ(GetEigenSize(), 2);
  EXPECT_EQ(GetEigenResult(1, 0), 0.0);
  EXPECT_EQ(GetEigenResult(1, 1), 0.0);

  TMatrix big(nullptr);
  big.Resize(10001, 1);
  EXPECT_FALSE(CalcEigVec(&big));
  EXPECT_EQ(GetEigenSize(), 2);  // nothing changed
}

TEST(Eigen, AbortThroughTheHookFails) {
  TMatrix M(nullptr);
  M.Resize(6, 6);
  for (int c = 0; c < 6; ++c)
    for (int r = 0; r < 6; ++r) M.SetVal(c + 1, r + 1, kSym[r][c]);
  MathFeedBackProc = [](double) { AbortMathProc = true; };
  const bool ok = CalcEigVec(&M);
  MathFeedBackProc = nullptr;
  AbortMathProc = false;
  EXPECT_FALSE(ok);
}

TEST(Eigen, CovarianceModes) {
  const auto sec = ReadSections();
  TMatrix D(nullptr), C(nullptr);
  FillData(D);
  C.Resize(4, 4);
  for (int mode : {1, 2}) {
    ASSERT_TRUE(CalcCovar(&D, &C, 0, 0, 0, 0, mode));
    const auto& ref = sec.at("covariance " + std::to_string(mode));
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j)
        EXPECT_NEAR(C.GetVal(j + 1, i + 1), ref[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)], 1e-13);
    if (mode == 2) {
      for (int i = 1; i <= 4; ++i) EXPECT_EQ(C.GetVal(i, i), 1.0);
    }
  }
  // Mode 3 squares the correlations and computes its diagonal; modes 0 and 4 by hand on
  // columns 1..2 of rows 1..3.
  ASSERT_TRUE(CalcCovar(&D, &C, 0, 0, 0, 0, 3));
  const auto& r2 = sec.at("covariance 2");
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      const double v = r2[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)];
      EXPECT_NEAR(C.GetVal(j + 1, i + 1), v * v, 1e-13);
    }
  TMatrix S(nullptr);
  S.Resize(2, 2);
  ASSERT_TRUE(CalcCovar(&D, &S, 1, 2, 1, 3, 0));
  EXPECT_NEAR(S.GetVal(1, 2), (2.5 * 2.4 + 0.5 * 0.7 + 2.2 * 2.9) / 2, 1e-14);
  EXPECT_NEAR(S.GetVal(1, 1), (2.5 * 2.5 + 0.5 * 0.5 + 2.2 * 2.2) / 2, 1e-14);
  ASSERT_TRUE(CalcCovar(&D, &S, 1, 2, 1, 3, 4));
  EXPECT_NEAR(S.GetVal(2, 1), (0.1 * 0.1 + 0.2 * 0.2 + 0.7 * 0.7) / 2, 1e-14);
  EXPECT_EQ(S.GetVal(1, 1), 0.0);
  ASSERT_TRUE(CalcCovar(&D, &S, 1, 2, 1, 3, 9));
  EXPECT_EQ(S.GetVal(1, 2), 0.0);

  // Perfectly correlated and constant columns; a result matrix too small; one row.
  TMatrix P(nullptr);
  P.Resize(3, 4);
  for (int r = 1; r <= 4; ++r) {
    P.SetVal(1, r, r);
    P.SetVal(2, r, 3.0 * r + 1);
    P.SetVal(3, r, 7.0);
  }
  TMatrix Q(nullptr);
  Q.Resize(3, 3);
  ASSERT_TRUE(CalcCovar(&P, &Q, 0, 0, 0, 0, 2));
  EXPECT_NEAR(Q.GetVal(1, 2), 1.0, 1e-15);
  EXPECT_EQ(Q.GetVal(1, 3), 0.0);
  EXPECT_EQ(Q.GetVal(3, 3), 1.0);
  ASSERT_TRUE(CalcCovar(&P, &Q, 0, 0, 0, 0, 3));
  EXPECT_EQ(Q.GetVal(3, 3), 0.0);  // computed, not set
  TMatrix tiny(nullptr);
  tiny.Resize(2, 2);
  tiny.Fill(5);
  EXPECT_FALSE(CalcCovar(&P, &tiny, 0, 0, 0, 0, 1));
  EXPECT_EQ(tiny.GetVal(1, 1), 5.0);
  EXPECT_FALSE(CalcCovar(&P, &Q, 0, 0, 2, 2, 1));
}

TEST(Eigen, PrincipalComponentsSortedShares) {
  const auto sec = ReadSections();
  TMatrix D(nullptr);
  FillData(D);
  for (int mode : {1, 2}) {
    ASSERT_TRUE(CalcPrincComp(&D, 1, 4, 0, 0, mode));
    const auto& ref = sec.at("pca " + std::to_string(mode));
    for (int j = 1; j <= 4; ++j) {
      const auto& row = ref[static_cast<std::size_t>(j - 1)];
      EXPECT_NEAR(GetEigenResult(j, 0), row[0], 1e-12) << "mode " << mode;
      const auto v = Vec(j, 4);
      for (int k = 0; k < 4; ++k) EXPECT_NEAR(v[static_cast<std::size_t>(k)], row[static_cast<std::size_t>(k + 1)], 1e-9);
    }
  }
  // Data whose covariance is diag(3, 1, 2): shares 1/2, 1/3, 1/6 in that order.
  TMatrix X(nullptr);
  X.Resize(3, 4);
  const double a = std::sqrt(3.0 * 3 / 4), b = std::sqrt(1.0 * 3 / 4), c = std::sqrt(2.0 * 3 / 4);
  const double rows[4][3] = {{a, b, c}, {-a, b, -c}, {a, -b, -c}, {-a, -b, c}};
  for (int r = 0; r < 4; ++r)
    for (int col = 0; col < 3; ++col) X.SetVal(col + 1, r + 1, rows[r][col]);
  ASSERT_TRUE(CalcPrincComp(&X, 1, 3, 0, 0, 1));
  EXPECT_NEAR(GetEigenResult(1, 0), 0.5, 1e-15);
  EXPECT_NEAR(GetEigenResult(2, 0), 2.0 / 6, 1e-15);
  EXPECT_NEAR(GetEigenResult(3, 0), 1.0 / 6, 1e-15);
  EXPECT_NEAR(std::fabs(GetEigenResult(1, 1)), 1.0, 1e-15);
  EXPECT_NEAR(std::fabs(GetEigenResult(2, 3)), 1.0, 1e-15);
  EXPECT_NEAR(std::fabs(GetEigenResult(3, 2)), 1.0, 1e-15);
  // Without shares the eigenvalues are the variances.
  ASSERT_TRUE(CalcPrincComp(&X, 1, 3, 0, 0, 1, false));
  EXPECT_NEAR(GetEigenResult(1, 0), 3.0, 1e-14);
  // LowCol = HighCol = 0 takes all columns, as CalcCovar does: the same components.
  for (bool shares : {true, false}) {
    ASSERT_TRUE(CalcPrincComp(&X, 1, 3, 0, 0, 1, shares));
    std::vector<double> whole;
    for (int j = 1; j <= 3; ++j)
      for (int k = 0; k <= 3; ++k) whole.push_back(GetEigenResult(j, k));
    ASSERT_TRUE(CalcPrincComp(&X, 0, 0, 0, 0, 1, shares));
    ASSERT_EQ(GetEigenSize(), 3);
    std::size_t i = 0;
    for (int j = 1; j <= 3; ++j)
      for (int k = 0; k <= 3; ++k) EXPECT_EQ(GetEigenResult(j, k), whole[i++]) << j << ", " << k;
  }
}

TEST(Eigen, NonPositiveEigenvaluesStayUnsorted) {
  // Mode 4 of identical columns: the matrix is 0, every eigenvalue 0, order unchanged.
  TMatrix X(nullptr);
  X.Resize(3, 5);
  for (int r = 1; r <= 5; ++r)
    for (int c = 1; c <= 3; ++c) X.SetVal(c, r, r * 1.5);
  ASSERT_TRUE(CalcPrincComp(&X, 1, 3, 0, 0, 4));
  for (int j = 1; j <= 3; ++j) {
    EXPECT_EQ(GetEigenResult(j, 0), 0.0);
    EXPECT_EQ(GetEigenResult(j, j), 1.0);
  }
}

TEST(Eigen, CovarianceTicksAndAbortKeepWhatWasWritten) {
  TMatrix D(nullptr), C(nullptr);
  FillData(D);  // 4 columns, 12 rows
  C.Resize(4, 4);
  // One tick per row for the means (modes above 0), then 12 per element of the triangle.
  struct TCase {
    int mode;
    double ticks;
  };
  for (const TCase& t : {TCase{0, 10 * 12}, TCase{1, 12 + 10 * 12}, TCase{4, 12 + 10 * 12}}) {
    const double start = ProcStat;
    ASSERT_TRUE(CalcCovar(&D, &C, 0, 0, 0, 0, t.mode));
    EXPECT_EQ(ProcStat - start, t.ticks) << "mode " << t.mode;
  }
  // An abort raised during column 2 lets that column finish; columns 3 and 4 stay.
  C.Fill(-7);
  static double limit = 0;
  limit = ProcStat + 12 + 3 * 12;  // reached at the element (2, 1)
  MathFeedBackProc = [](double s) {
    if (s >= limit) AbortMathProc = true;
  };
  const bool ok = CalcCovar(&D, &C, 0, 0, 0, 0, 1);
  MathFeedBackProc = nullptr;
  EXPECT_FALSE(ok);
  EXPECT_NE(C.GetVal(2, 2), -7.0);
  EXPECT_EQ(C.GetVal(1, 2), C.GetVal(2, 1));
  for (int i = 1; i <= 4; ++i) EXPECT_EQ(C.GetVal(3, i), -7.0);
  // The next call starts afresh.
  EXPECT_TRUE(CalcCovar(&D, &C, 0, 0, 0, 0, 1));
  AbortMathProc = false;

  // A decomposition stopped by the hook still replaces the results with its own size.
  TMatrix M(nullptr);
  M.Resize(6, 6);
  for (int c = 0; c < 6; ++c)
    for (int r = 0; r < 6; ++r) M.SetVal(c + 1, r + 1, kSym[r][c]);
  TMatrix two(nullptr);
  two.Resize(2, 2);
  two.Fill(1);
  ASSERT_TRUE(CalcEigVec(&two));
  ASSERT_EQ(GetEigenSize(), 2);
  MathFeedBackProc = [](double) { AbortMathProc = true; };
  EXPECT_FALSE(CalcEigVec(&M));
  MathFeedBackProc = nullptr;
  AbortMathProc = false;
  EXPECT_EQ(GetEigenSize(), 6);
  EXPECT_EQ(GetEigenResult(6, 6), 1.0);  // the identity the rotations started from
}

// The covariance over many rows is summed block by block; against the definitions summed
// in long double over GetVal (0 outside the matrix), for sizes that leave remainders in
// the row blocks and in the product tiles, and for ranges reaching past the matrix.
TEST(Eigen, CovarianceOfLargeBlocksMatchesTheDefinitions) {
  // Offset: the distance of the columns' means from 0.  The variances of the correlation
  // modes are sums of squares less the squared sum, which lose digits to a far offset, so
  // those modes are checked only with near ones.
  struct TCase {
    int cols, rows, loC, hiC, loR, hiR;
    double offset;
  };
  const TCase cases[] = {{7, 1037, 0, 0, 0, 0, 1000},   {130, 1201, 2, 129, 3, 1100, 1},
                         {5, 300, 0, 6, -4, 310, 1},      {1, 2, 1, 1, 1, 2, 1},
                         {9, 513, 1, 9, 1, 513, 1},       {9, 513, 1, 9, 1, 513, 5000}};
  uint64_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<double>(seed >> 11) / 9007199254740992.0;
  };
  for (const TCase& t : cases) {
    TMatrix D(nullptr);
    D.Resize(t.cols, t.rows);
    // Columns with an offset far from 0, mixed with a shared part so they correlate.
    for (int r = 1; r <= t.rows; ++r) {
      const double shared = next();
      for (int c = 1; c <= t.cols; ++c) D.SetVal(c, r, t.offset * (1 + c % 7) + shared * (c % 3) + next());
    }
    const int a = t.hiC == 0 && t.loC == 0 ? t.cols : t.hiC - t.loC + 1;
    const int loC = t.loC == 0 && t.hiC == 0 ? 1 : t.loC, loR = t.loR == 0 && t.hiR == 0 ? 1 : t.loR;
    const int n = t.loR == 0 && t.hiR == 0 ? t.rows : t.hiR - t.loR + 1;
    std::vector<long double> mean(static_cast<std::size_t>(a), 0), var(static_cast<std::size_t>(a), 0);
    for (int c = 0; c < a; ++c) {
      long double s = 0, sq = 0;
      for (int r = 0; r < n; ++r) {
        const long double v = D.GetVal(loC + c, loR + r);
        s += v;
        sq += v * v;
      }
      mean[static_cast<std::size_t>(c)] = s / n;
      var[static_cast<std::size_t>(c)] = (sq - s * s / n) / (n - 1);
    }
    TMatrix C(nullptr);
    C.Resize(a, a);
    for (int mode : {0, 1, 2, 3, 4}) {
      if ((mode == 2 || mode == 3) && t.offset > 10) continue;
      ASSERT_TRUE(CalcCovar(&D, &C, t.loC, t.hiC, t.loR, t.hiR, mode)) << t.cols << " mode " << mode;
      for (int i = 0; i < a; ++i)
        for (int j = 0; j <= i; ++j) {
          long double s = 0;
          const long double mi = mode == 0 || mode == 4 ? 0 : mean[static_cast<std::size_t>(i)];
          const long double mj = mode == 0 || mode == 4 ? 0 : mean[static_cast<std::size_t>(j)];
          for (int r = 0; r < n; ++r) {
            const long double x = D.GetVal(loC + i, loR + r) - mi, y = D.GetVal(loC + j, loR + r) - mj;
            s += mode == 4 ? (x - y) * (x - y) : x * y;
          }
          long double want = s / (n - 1);
          if (mode == 2 || mode == 3) {
            const long double prod = var[static_cast<std::size_t>(i)] * var[static_cast<std::size_t>(j)];
            want /= prod == 0 ? 1e-38L : std::sqrt(prod);
            if (mode == 2 && i == j) want = 1;
            if (mode == 3) want *= want;
          }
          const double got = C.GetVal(j + 1, i + 1);
          EXPECT_EQ(got, C.GetVal(i + 1, j + 1));
          // Columns outside the matrix give exact zeros (and correlations of 0).
          const double tol = 1e-11 * std::max(1.0L, std::fabs(want)) + (mode == 2 || mode == 3 ? 1e-9 : 0.0);
          EXPECT_NEAR(got, static_cast<double>(want), tol)
              << t.cols << "x" << t.rows << " mode " << mode << " (" << i << ", " << j << ")";
        }
    }
  }
}
