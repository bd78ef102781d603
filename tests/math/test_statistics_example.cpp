// The example of docs/statistics.md ("Principal components and a data table's column
// statistics"), its printed numbers checked against their closed forms.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "math/QYR_datatable.h"
#include "math/QYR_math2.h"
#include "math/QYR_matrix.h"

using namespace qyr;

namespace {

// The eigenvalues of the symmetric 2 x 2 matrix (a b; b d), larger first.
std::vector<double> Eigenvalues2(double a, double b, double d) {
  const double m = (a + d) / 2, r = std::sqrt((a - d) * (a - d) / 4 + b * b);
  return {m + r, m - r};
}

}  // namespace

TEST(StatisticsExample, ColumnStatisticsAndPrincipalComponentsOfATable) {
  // --- the example
  TDataTable t(nullptr);
  t.Resize(2, 5);
  for (int32_t r = 1; r <= 5; ++r) {
    t.SetElem(1, r, r);
    t.SetElem(2, r, 2.0 * r);
  }
  t.SetElem(2, 5, 0);
  t.SetCellState(2, 5, csUndefined);

  double mean = 0, variance = 0;
  const int32_t n = t.MeanVarOfNumCells(2, 1, 2, t.NrOfRows(), mean, variance);
  EXPECT_EQ(n, 4);
  EXPECT_NEAR(mean, 5, 1e-12);
  EXPECT_NEAR(variance, 20.0 / 3, 1e-12);

  ASSERT_TRUE(CalcPrincComp(t.NumericData, 0, 0, 0, 0, 1, true));
  ASSERT_EQ(GetEigenSize(), 2);
  // y = 2, 4, 6, 8, 0 against x = 1 .. 5: variances 10 and 2.5, covariance 0.
  EXPECT_NEAR(GetEigenResult(1, 0), 0.8, 1e-12);
  EXPECT_NEAR(GetEigenResult(2, 0), 0.2, 1e-12);
  EXPECT_NEAR(GetEigenResult(1, 1), 0, 1e-12);
  EXPECT_NEAR(std::fabs(GetEigenResult(1, 2)), 1, 1e-12);
  EXPECT_NEAR(std::fabs(GetEigenResult(2, 1)), 1, 1e-12);
  EXPECT_NEAR(GetEigenResult(2, 2), 0, 1e-12);

  TMatrix cov(nullptr);
  cov.Resize(2, 2);
  ASSERT_TRUE(t.CalcCovar(&cov, 1, 2, 1, t.NrOfRows(), 1));
  // Column 1 over its five numbers (mean 3), column 2 over its four (mean 5), their
  // products over the four rows both have.
  const double a = 10.0 / 4, d = 20.0 / 3, b = 10.0 / 3;
  EXPECT_NEAR(cov.GetVal(1, 1), a, 1e-12);
  EXPECT_NEAR(cov.GetVal(2, 2), d, 1e-12);
  EXPECT_NEAR(cov.GetVal(1, 2), b, 1e-12);
  ASSERT_TRUE(CalcEigVec(&cov));
  ASSERT_EQ(GetEigenSize(), 2);
  std::vector<double> got{GetEigenResult(1, 0), GetEigenResult(2, 0)};
  if (got[0] < got[1]) std::swap(got[0], got[1]);
  const std::vector<double> want = Eigenvalues2(a, b, d);
  EXPECT_NEAR(got[0], want[0], 1e-9);
  EXPECT_NEAR(got[1], want[1], 1e-9);
  EXPECT_NEAR(want[0], 8.51, 0.005);
  EXPECT_NEAR(want[1], 0.65, 0.005);
  RemoveEigenMatrix();
  EXPECT_EQ(GetEigenResult(1, 0), 0);
}
