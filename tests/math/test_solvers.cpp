// Linear-algebra solvers and small routines of the numerical-analysis unit.
// Reference values computed with mpmath at 40 digits from the normal equations and
// mpmath's SVD (tests/data/math/stat_reference_fits.py).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <vector>

#include "math/QYR_math2.h"
#include "math/QYR_matrix.h"
#include "math/QYR_vector.h"
#include "tests/math/fill.h"

using namespace qyr;

// In these cases, an unclosed '(' adds 1 to the result. An unmatched ')' gives the negative of its
// 1-based position, e.g. -2 in "a)+(b".
TEST(SmallRoutines, ParenthesesAndFisherQuotient) {
  struct { const char* text; int32_t want; } cases[] = {
      {"", 0}, {"a+b", 0}, {"((a)", 1}, {"a)+(b", -2}, {")(", -1}, {"(a*(b+c))-(d)", 0}, {"((((", 4}};
  for (const auto& c : cases) EXPECT_EQ(CheckParanthInExp(c.text), c.want) << c.text;
  // Zero variances do not divide by zero. Equal means give 0, unequal means a large finite value
  // (4e6 here), and (5 - 1)^2 / (1 + 1) = 8.
  EXPECT_EQ(CalcFishQ(1, 1, 0, 0), 0.0);
  EXPECT_DOUBLE_EQ(CalcFishQ(2, 0, 0, 0), 4e6);
  EXPECT_DOUBLE_EQ(CalcFishQ(5, 1, 1, 1), 8.0);
  // Pins the numeric value of the enumerator.
  EXPECT_EQ(static_cast<int>(TOperator::opXor), 49);
}

// An overdetermined 6 x 3 system. Full column rank leaves the rank-deficiency flag ns false.
TEST(Solvers, LeastSquaresAgainstNormalEquations) {
  TMatrix A(nullptr);
  qyrtest::SetRows(A, {{1, 2, 0.5}, {0.3, -1, 2}, {4, 0.2, -1}, {1, 1, 1}, {-2, 3, 0.7}, {0.5, 0.25, 3}});
  TVector B(nullptr), X(nullptr), S(nullptr);
  qyrtest::SetVec(B, {1, -2, 3.5, 0.25, 2, -1});
  X.Resize(3);
  S.Resize(3);
  bool ns = true;
  ASSERT_TRUE(SolveBySingValDecomp(&A, &B, &X, &S, ns));
  EXPECT_FALSE(ns);
  const double x[] = {0.49935305907062769199, 0.89657067733263302113, -0.62433778834843377966};
  const double sd[] = {0.21397414372466177028, 0.26295410204086635029, 0.25659670248878793281};
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(X.GetVal(i + 1), x[i], 1e-13);
    EXPECT_NEAR(S.GetVal(i + 1), sd[i], 1e-13);
  }
  // StdDev may be omitted.
  qyrtest::SetRows(A, {{1, 2, 0.5}, {0.3, -1, 2}, {4, 0.2, -1}, {1, 1, 1}, {-2, 3, 0.7}, {0.5, 0.25, 3}});
  // A is loaded again before this call so it starts from the original matrix. The solution must
  // not depend on whether StdDev is asked for.
  ASSERT_TRUE(SolveBySingValDecomp(&A, &B, &X, nullptr, ns));
  EXPECT_NEAR(X.GetVal(2), x[1], 1e-13);
}

TEST(Solvers, IdenticalColumnsGiveMinimumNormSolution) {
  // y = 2 x with the column x twice: the minimum-norm solution splits the slope evenly.
  TMatrix A(nullptr);
  qyrtest::SetRows(A, {{1, 1}, {2, 2}, {3, 3}, {4, 4}});
  TVector B(nullptr), X(nullptr);
  qyrtest::SetVec(B, {2, 4, 6, 8});
  X.Resize(2);
  bool ns = false;
  ASSERT_TRUE(SolveBySingValDecomp(&A, &B, &X, nullptr, ns));
  // The duplicate column makes A rank 1, which sets ns. Among all x with x1 + x2 = 2, the smallest
  // norm is x1 = x2 = 1.
  EXPECT_TRUE(ns);
  EXPECT_NEAR(X.GetVal(1), 1.0, 1e-12);
  EXPECT_NEAR(X.GetVal(2), 1.0, 1e-12);
}

// The singular values are 3 and 2. B = (6, 4, 1) solves to 6/3 = 2 and 4/2 = 2, and its third
// entry lies outside the column space. The sd of each coefficient is 1/w: 1/3 and 1/2.
TEST(Solvers, SingValEquSolveSkipsZeroSingularValues) {
  TMatrix A(nullptr), V(nullptr);
  TVector W(nullptr), B(nullptr), X(nullptr), S(nullptr);
  qyrtest::SetRows(A, {{3, 0}, {0, 2}, {0, 0}});
  V.Resize(2, 2);
  W.Resize(2);
  ASSERT_TRUE(SingValDecomp(&A, &V, &W));
  qyrtest::SetVec(B, {6, 4, 1});
  X.Resize(2);
  S.Resize(2);
  ASSERT_TRUE(SingValEquSolve(&A, &V, &W, &B, &X, &S));
  EXPECT_NEAR(X.GetVal(1), 2.0, 1e-14);
  EXPECT_NEAR(X.GetVal(2), 2.0, 1e-14);
  EXPECT_NEAR(S.GetVal(1), 1.0 / 3.0, 1e-14);
  EXPECT_NEAR(S.GetVal(2), 0.5, 1e-14);
  // The loop finds the singular value 2 instead of assuming its position in W.
  for (int j = 1; j <= 2; ++j)
    if (std::fabs(W.GetVal(j) - 2.0) < 1e-12) W.SetVal(j, 0.0);  // drop the second direction
  // A zeroed singular value drops its direction, so that coefficient and its sd come out exactly
  // 0.
  ASSERT_TRUE(SingValEquSolve(&A, &V, &W, &B, &X, &S));
  EXPECT_NEAR(X.GetVal(1), 2.0, 1e-14);
  EXPECT_EQ(X.GetVal(2), 0.0);
  EXPECT_EQ(S.GetVal(2), 0.0);
}

// PseudoInverse sets PI through a pointer reference. All calls share it, and one delete at the end
// frees it.
TEST(Solvers, PseudoInverse) {
  TMatrix P(nullptr);
  TMatrix* PI = nullptr;
  // 3 x 2 full column rank: (P^T P)^-1 P^T
  qyrtest::SetRows(P, {{1, 2}, {3, 4}, {5, 6.5}});
  // The result has the transposed shape, and GetVal takes the column first, so p32 is read row by
  // row.
  ASSERT_TRUE(PseudoInverse(&P, PI, 0.0));
  ASSERT_NE(PI, nullptr);
  EXPECT_EQ(PI->NrOfColumns(), 3);
  EXPECT_EQ(PI->NrOfRows(), 2);
  const double p32[] = {-1.8636363636363636364, 0.045454545454545454545, 0.54545454545454545455,
                        1.4242424242424242424, 0.03030303030303030303, -0.3030303030303030303};
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(PI->GetVal(c + 1, r + 1), p32[r * 3 + c], 1e-13);
  // 2 x 4 (wide): P^T (P P^T)^-1
  qyrtest::SetRows(P, {{1, 0, 2, -1}, {0.5, 3, 1, 1}});
  ASSERT_TRUE(PseudoInverse(&P, PI, 0.0));
  EXPECT_EQ(PI->NrOfColumns(), 2);
  EXPECT_EQ(PI->NrOfRows(), 4);
  const double p24[] = {0.16091954022988505747, 0.022988505747126436782, -0.068965517241379310345,
                        0.27586206896551724138, 0.32183908045977011494, 0.045977011494252873563,
                        -0.19540229885057471264, 0.11494252873563218391};
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 2; ++c) EXPECT_NEAR(PI->GetVal(c + 1, r + 1), p24[r * 2 + c], 1e-13);
  // rank 2 of 3: the zero singular value is dropped by the default threshold
  qyrtest::SetRows(P, {{1, 2, 3}, {2, 4, 6}, {1, 0, 1}});
  // The second row is twice the first, giving rank 2. A threshold of 0.0 selects the default
  // cutoff.
  ASSERT_TRUE(PseudoInverse(&P, PI, 0.0));
  const double pr[] = {-0.033333333333333333333, -0.066666666666666666667, 0.83333333333333333333,
                       0.066666666666666666667, 0.13333333333333333333, -0.66666666666666666667,
                       0.033333333333333333333, 0.066666666666666666667, 0.16666666666666666667};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(PI->GetVal(c + 1, r + 1), pr[r * 3 + c], 1e-12);
  // an invertible square matrix: the inverse
  qyrtest::SetRows(P, {{4, 7}, {2, 6}});
  ASSERT_TRUE(PseudoInverse(&P, PI, 0.0));
  EXPECT_NEAR(PI->GetVal(1, 1), 0.6, 1e-14);
  EXPECT_NEAR(PI->GetVal(2, 1), -0.7, 1e-14);
  EXPECT_NEAR(PI->GetVal(1, 2), -0.2, 1e-14);
  EXPECT_NEAR(PI->GetVal(2, 2), 0.4, 1e-14);
  // a large threshold drops every singular value
  ASSERT_TRUE(PseudoInverse(&P, PI, 1e6));
  // 1e6 exceeds both singular values of [[4, 7], [2, 6]], leaving a zero result.
  EXPECT_EQ(PI->GetVal(1, 1), 0.0);
  delete PI;
}

TEST(Solvers, MahalanobisDistance) {
  TVector a(nullptr), b(nullptr);
  TMatrix I(nullptr);
  qyrtest::SetVec(a, {1, 2, 3});
  qyrtest::SetVec(b, {4, 6, 3});
  qyrtest::SetRows(I, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
  // a - b = (-3, -4, 0). The identity gives sqrt(9 + 16) = 5, and the diagonal weights give sqrt(2
  // * 9 + 0.5 * 16).
  EXPECT_DOUBLE_EQ(MahalanobisDistance(&a, &b, &I), 5.0);
  qyrtest::SetRows(I, {{2, 0, 0}, {0, 0.5, 0}, {0, 0, 1}});
  EXPECT_DOUBLE_EQ(MahalanobisDistance(&a, &b, &I), std::sqrt(2.0 * 9 + 0.5 * 16));
  struct { std::initializer_list<double> v2; int nc, nr; const char* msg; } bad[] = {
      {{1, 2}, 3, 3, "MahalanobisDistance: dimensions of vectors do not match"},
      {{1, 2, 3}, 3, 2, "MahalanobisDistance: inverse covariance matrix is not quadratric"},
      {{1, 2, 3}, 2, 2, "MahalanobisDistance: dimension of vectors and inverse covariance matrix do not match"},
  };
  // Each case breaks one dimension rule, and the exact message is compared.
  for (const auto& c : bad) {
    qyrtest::SetVec(b, c.v2);
    I.Resize(c.nc, c.nr);
    try {
      MahalanobisDistance(&a, &b, &I);
      ADD_FAILURE() << c.msg;
    } catch (const EQYRVectorError& e) {
      EXPECT_EQ(e.Message(), c.msg);
    }
  }
  qyrtest::SetVec(b, {2, 2, 3});
  // a - b = (-1, 0, 0) with a -1 weight makes the quadratic form -1, and a negative form throws.
  qyrtest::SetRows(I, {{-1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
  EXPECT_THROW(MahalanobisDistance(&a, &b, &I), EQYRVectorError);
}

// Seven points, two predictors and an intercept. The coefficients come in the order intercept, x1,
// x2.
TEST(Regression, MultiLinRegAndRidge) {
  TMatrix X(nullptr);
  qyrtest::SetRows(X, {{1.0, 2.0}, {2.0, 1.5}, {3.0, 3.7}, {4.0, 2.2}, {5.0, 5.1}, {6.0, 4.4}, {7.0, 6.9}});
  TVector y(nullptr), c(nullptr), dc(nullptr), sc(nullptr), mn(nullptr), sd(nullptr);
  qyrtest::SetVec(y, {3.1, 3.9, 7.2, 6.1, 9.8, 9.9, 13.1});
  bool ns = true;
  MultiLinReg(&X, &y, &c, &dc, ns);
  EXPECT_FALSE(ns);
  const double b[] = {0.66666144763623975966, 0.82407692236845723021, 0.98291535039649298725};
  const double se[] = {0.25406057507851703661, 0.1106608385580168912, 0.12298747821024919649};
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(c.GetVal(i + 1), b[i], 1e-12);
    EXPECT_NEAR(dc.GetVal(i + 1), se[i], 1e-12);
  }
  // ridge with lambda 0 is least squares; lambda 2 against the centred normal equations
  RidgeReg(&X, &y, 0.0, &c, &dc, ns);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(c.GetVal(i + 1), b[i], 1e-12);
  EXPECT_NEAR(dc.GetVal(2), se[1], 1e-12);
  RidgeReg(&X, &y, 2.0, &c, &dc, ns);
  const double rb[] = {0.95368350035378720767, 0.83326915798653951971, 0.89506508038373577098};
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(c.GetVal(i + 1), rb[i], 1e-12);
  // standardized ridge with lambda 0: the same model in original units
  RidgeRegStd(&X, &y, 0.0, &sc, &c, &mn, &sd, ns);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(c.GetVal(i + 1), b[i], 1e-12);
  EXPECT_NEAR(mn.GetVal(1), 4.0, 1e-14);
  // The mean of x1 over 1..7 is 4. The standardized coefficient equals the original slope times
  // that predictor's sd.
  EXPECT_NEAR(sc.GetVal(1), b[1] * sd.GetVal(1), 1e-12);
  // Passing c, of length 3, as y against 7 rows throws, and so does a negative lambda.
  EXPECT_THROW(MultiLinReg(&X, &c, &c, &dc, ns), EQYRMath2Error);  // wrong length of y
  EXPECT_THROW(RidgeReg(&X, &y, -1.0, &c, &dc, ns), EQYRMath2Error);
}

// Two factors for two x variables. The outputs are allocated through the pointer references, and
// both passes reuse them.
TEST(Regression, SimPLSReproducesLeastSquaresWithAllFactors) {
  // With as many factors as x variables SIMPLS gives the least-squares model.
  TMatrix X(nullptr), Y(nullptr);
  qyrtest::SetRows(X, {{1.0, 2.0}, {2.0, 1.5}, {3.0, 3.7}, {4.0, 2.2}, {5.0, 5.1}, {6.0, 4.4}, {7.0, 6.9}});
  qyrtest::SetRows(Y, {{3.1}, {3.9}, {7.2}, {6.1}, {9.8}, {9.9}, {13.1}});
  TMatrix *W = nullptr, *P = nullptr, *Q = nullptr, *T = nullptr, *U = nullptr, *V = nullptr, *B = nullptr;
  TVector *mx = nullptr, *my = nullptr;
  for (bool stdz : {false, true}) {
    SimPLS(&X, &Y, 2, stdz, W, P, Q, T, U, V, mx, my, B);
    EXPECT_NEAR(B->GetVal(1, 1), 0.82407692236845723021, 1e-10) << stdz;
    EXPECT_NEAR(B->GetVal(1, 2), 0.98291535039649298725, 1e-10) << stdz;
    // The intercept follows from the means: mean y - 4 * b1 - mean x2 * b2.
    EXPECT_NEAR(my->GetVal(1) - 4.0 * B->GetVal(1, 1) - mx->GetVal(2) * B->GetVal(1, 2), 0.66666144763623975966, 1e-10);
    // scores are orthonormal
    double t11 = 0, t12 = 0;
    // T is read by column and row; its first two columns must be orthonormal over the 7 rows.
    for (int r = 1; r <= 7; ++r) {
      t11 += T->GetVal(1, r) * T->GetVal(1, r);
      t12 += T->GetVal(1, r) * T->GetVal(2, r);
    }
    EXPECT_NEAR(t11, 1.0, 1e-12);
    EXPECT_NEAR(t12, 0.0, 1e-12);
  }
  EXPECT_EQ(W->NrOfColumns(), 2);
  EXPECT_EQ(W->NrOfRows(), 2);
  EXPECT_EQ(T->NrOfRows(), 7);
  // Three factors exceed the two x variables.
  EXPECT_THROW(SimPLS(&X, &Y, 3, false, W, P, Q, T, U, V, mx, my, B), EQYRMath2Error);
  // One loop frees every output of the last call.
  for (TObject* o : std::initializer_list<TObject*>{W, P, Q, T, U, V, B, mx, my}) delete o;
}

TEST(Regression, VertexComponentsFindTheCorners) {
  // Points inside the triangle with corners (0,0,1), (4,0,1), (0,3,1) plus the corners.
  TMatrix D(nullptr);
  D.Resize(3, 40);
  const double corners[3][3] = {{0, 0, 1}, {4, 0, 1}, {0, 3, 1}};
  // The modular weights a <= 10/11 and b2 <= 12/13 are shrunk by 0.45 when their sum passes 0.9.
  // That keeps the sum at most about 0.83, so every point is a convex combination of the corners.
  for (int r = 1; r <= 40; ++r) {
    double a = (r * 37 % 11) / 11.0, b2 = (r * 53 % 13) / 13.0;
    if (a + b2 > 0.9) { a *= 0.45; b2 *= 0.45; }
    double w[3] = {1 - a - b2, a, b2};
    for (int c = 0; c < 3; ++c) {
      double v = 0;
      for (int k = 0; k < 3; ++k) v += w[k] * corners[k][c];
      D.SetVal(c + 1, r, v);
    }
  }
  // Rows 7, 19 and 31 are overwritten with the corners themselves.
  const int cornerRows[3] = {7, 19, 31};
  for (int k = 0; k < 3; ++k)
    for (int c = 0; c < 3; ++c) D.SetVal(c + 1, cornerRows[k], corners[k][c]);
  // The same corners in data times 1e-160 and times 1e154, whose squares leave the double
  // range: the projected data of the centred data scale with the data, those of the
  // projective projection inversely.
  std::vector<double> projected[2];
  // The same data run at three scales and with both values of low. The run at scale 1 records
  // reference projections that the other scales must reproduce.
  for (double scale : {1.0, 1e-160, 1e154}) {
    TMatrix S(nullptr);
    S.Resize(3, 40);
    for (int r = 1; r <= 40; ++r)
      for (int c = 1; c <= 3; ++c) S.SetVal(c, r, D.GetVal(c, r) * scale);
    for (bool low : {false, true}) {
      TMatrix *Vx = nullptr, *Pr = nullptr;
      TIntVector* ix = nullptr;
      // Vx, ix and Pr are allocated by the call and deleted after each pass.
      VertexCompAnalysis(&S, 3, low, Vx, ix, Pr);
      std::vector<int> got;
      for (int i = 1; i <= 3; ++i) got.push_back(ix->GetVal(i));
      for (int i = 1; i <= 3; ++i)
        for (int c = 1; c <= 3; ++c) EXPECT_EQ(Vx->GetVal(c, i), S.GetVal(c, ix->GetVal(i))) << scale << " " << low;
      std::sort(got.begin(), got.end());
      EXPECT_EQ(got, std::vector<int>({7, 19, 31})) << scale << " " << low;
      EXPECT_EQ(Pr->NrOfColumns(), 3);
      EXPECT_EQ(Pr->NrOfRows(), 40);
      std::vector<double>& one = projected[low ? 1 : 0];
      // Dividing by the unit undoes the expected scaling, so the results match the run at scale 1
      // within a relative 1e-9.
      const double unit = low ? scale : 1.0 / scale;
      for (int r = 1; r <= 40; ++r)
        for (int c = 1; c <= 3; ++c) {
          // The singular vectors' signs are free.
          const double v = std::fabs(Pr->GetVal(c, r)) / unit;
          if (scale == 1.0)
            one.push_back(v);
          else
            EXPECT_NEAR(v, one[static_cast<std::size_t>((r - 1) * 3 + c - 1)],
                        1e-9 * std::max(1.0, one[static_cast<std::size_t>((r - 1) * 3 + c - 1)]))
                << scale << " " << low << " row " << r << " column " << c;
        }
      delete Vx;
      delete Pr;
      delete ix;
    }
  }
  TMatrix *Vx = nullptr, *Pr = nullptr;
  TIntVector* ix = nullptr;
  // Asking for one component throws.
  EXPECT_THROW(VertexCompAnalysis(&D, 1, false, Vx, ix, Pr), EQYRMath2Error);
}
