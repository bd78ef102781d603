// Statistics of the data table.  Reference values were computed with mpmath at 40 digits
// from the published definitions: numpy's percentile methods 'weibull' (quartiles) and
// 'linear' (percentiles), numpy.cov and numpy.corrcoef (ddof = 1), and standard scores
// with the n - 1 variance; tolerance 1e-12 relative.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "math/QYR_datatable.h"
#include "math/QYR_matrix.h"
#include "math/QYR_vector.h"

using namespace qyr;

namespace {

// Three columns of eight values each. The first subscript is the column and the second the row.
// Fill stores kData[c][r] at the 1-based cell (c + 1, r + 1).
const double kData[3][8] = {
    {2.5, -1.25, 3.75, 10.5, 0.125, 7.0, 4.4, -3.3},
    {1.0, 2.0, 2.5, 4.0, 3.5, 6.25, 5.0, 1.5},
    {-4.0, 3.0, 0.5, 8.0, -2.25, 1.75, 9.5, 2.0},
};

// Resizes the table to 3 columns by 8 rows and writes every cell, so tests can call it again to
// restore the values after a step changed them.
void Fill(TDataTable& t) {
  t.Resize(3, 8);
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r < 8; ++r) t.SetElem(c + 1, r + 1, kData[c][r]);
}

// The tolerance is relative for |want| above 1 and becomes an absolute 1e-12 below that. This
// keeps expected values near zero from needing exact equality.
void Near(double got, double want) { EXPECT_NEAR(got, want, 1e-12 * std::max(1.0, std::fabs(want))); }

}  // namespace

// Cell state bits decide which cells count as numbers. Empty and undefined cells drop out, while
// an imputed cell still counts.
TEST(DataTableStats, CountsSumsAndMeansFollowTheCellStates) {
  TDataTable t(nullptr);
  Fill(t);
  t.SetCellState(1, 2, csEmpty);     // -1.25 left out
  t.SetCellState(1, 3, csImputed);   // 3.75 counted
  t.SetCellState(1, 4, csUndefined); // 10.5 left out
  t.SetCellState(2, 1, csEmpty | csUndefined);
  // 24 cells minus the empty (1,2), the undefined (1,4) and the flagged (2,1) leaves 21.
  EXPECT_EQ(t.CountNumCells(0, 0, 0, 0), 21);
  EXPECT_EQ(t.CountValidCells(0, 0, 0, 0), 21);
  // Both (1,2) and (2,1) count as empty, because (2,1) carries the empty bit next to the undefined
  // one.
  EXPECT_EQ(t.CountEmptyCells(0, 0, 0, 0), 2);
  EXPECT_EQ(t.CountImputedCells(0, 0, 0, 0), 1);
  int n = 0;
  // The arguments are low column, low row, high column, high row, and a 0 bound spans the whole
  // dimension. Only the six surviving values of column 1 are summed, and n receives their count.
  Near(t.SumOfNumCells(1, 0, 1, 0, n), 2.5 + 3.75 + 0.125 + 7.0 + 4.4 - 3.3);
  EXPECT_EQ(n, 6);
  // Nominal columns hold no numeric cells but valid ones.
  t.SetMScaleType(3, TMScaleType::stNominal);
  // Column 3's eight cells stop being numeric (21 - 8 = 13) but stay valid.
  EXPECT_EQ(t.CountNumCells(0, 0, 0, 0), 13);
  EXPECT_EQ(t.CountValidCells(0, 0, 0, 0), 21);
  double mean, var;
  // With no numeric cells, the call returns count 0 and reports mean 0 and variance 1.
  EXPECT_EQ(t.MeanVarOfNumCells(3, 0, 3, 0, mean, var), 0);
  EXPECT_EQ(mean, 0.0);
  EXPECT_EQ(var, 1.0);
  // Two values 1 and 3: mean 2 and the variance 1 of fewer than three values.
  EXPECT_EQ(t.MeanVarOfNumCells(2, 2, 2, 3, mean, var), 2);  // 2.0 and 2.5
  // Rows 2..3 of column 2 hold 2.0 and 2.5. The mean is 4.5 / 2 = 2.25, and the variance comes
  // back as 1 instead of the sample value 0.125.
  EXPECT_EQ(mean, 2.25);
  EXPECT_EQ(var, 1.0);
  // Row 1 of column 2 is excluded, leaving 7 values that sum to 2 + 2.5 + 4 + 3.5 + 6.25 + 5 + 1.5
  // = 24.75.
  EXPECT_EQ(t.MeanVarOfNumCells(2, 1, 2, 8, mean, var), 7);
  Near(mean, 24.75 / 7);
  double ss = 0;
  // The loop starts at r = 1 to skip the excluded first row. The divisor 6 is n - 1 for seven
  // values.
  for (int r = 1; r < 8; ++r) ss += (kData[1][r] - 24.75 / 7) * (kData[1][r] - 24.75 / 7);
  Near(var, ss / 6);
  double mn, mx;
  // The 13 cells are column 1's six and column 2's seven. The excluded 10.5 cannot become the
  // maximum, so it is 7.0.
  EXPECT_EQ(t.MinMaxOfNumCells(0, 0, 0, 0, mn, mx), 13);
  EXPECT_EQ(mn, -3.3);
  EXPECT_EQ(mx, 7.0);
  // No numeric cells means the extremes keep their starting values, with the minimum high and the
  // maximum low.
  EXPECT_EQ(t.MinMaxOfNumCells(3, 0, 3, 0, mn, mx), 0);
  EXPECT_EQ(mn, 1.7e38);
  EXPECT_EQ(mx, -1.7e38);
  // Valid cells of nominal columns are rounded (0.5 -> 0, 1.75 -> 2, -2.25 -> -2, 9.5 -> 10).
  EXPECT_EQ(t.MinMaxOfValidCells(3, 0, 3, 0, mn, mx), 8);
  EXPECT_EQ(mn, -4.0);
  EXPECT_EQ(mx, 10.0);
}

// Mark bits select cells. A marked cell must still be a number in an interval-type column for
// sums, means and percentiles, but not for extremes or copying.
TEST(DataTableStats, MarkedCells) {
  TDataTable t(nullptr);
  Fill(t);
  t.SetCellState(1, 1, csMarkA);
  t.SetCellState(1, 2, csMarkA | csEmpty);  // not a number
  t.SetCellState(1, 3, csMarkB);
  t.SetCellState(2, 4, csMarkA | 4);
  t.SetCellState(3, 5, csMarkA);
  t.SetMScaleType(3, TMScaleType::stOrdinal);  // no marked numeric cells there
  int n = 0;
  // (1,1) = 2.5 and (2,4) = 4.0 are counted. The extra bit on (2,4) does not block it. The empty
  // (1,2) and the ordinal-column (3,5) are left out.
  Near(t.SumOfMarkedCells(0, 0, 0, 0, csMarkA, n), 2.5 + 4.0);
  EXPECT_EQ(n, 2);
  double mean, var;
  // Mask A|B adds (1,3) = 3.75 to the two A cells, giving three values.
  EXPECT_EQ(t.MeanVarOfMarkedCells(0, 0, 0, 0, csMarkA | csMarkB, mean, var), 3);
  Near(mean, (2.5 + 3.75 + 4.0) / 3);
  EXPECT_EQ(t.MeanVarOfMarkedCells(0, 0, 0, 0, 1, mean, var), 0);  // bits 0 and 1 select nothing
  EXPECT_EQ(t.MeanVarOfMarkedCells(0, 0, 0, 0, 2, mean, var), 0);
  // Only (2,4) carries bit 4, so one cell matches.
  EXPECT_EQ(t.MeanVarOfMarkedCells(0, 0, 0, 0, 4, mean, var), 1);
  double mn, mx;
  // Extremes of marked cells ignore the scale.
  EXPECT_EQ(t.MinMaxOfMarkedCells(0, 0, 0, 0, csMarkA, mn, mx), 3);
  EXPECT_EQ(mn, -2.25);
  EXPECT_EQ(mx, 4.0);
  // The two numeric A cells, 2.5 and 4.0, interpolate linearly to their midpoint 3.25.
  Near(t.PercentileOfMarkedCells(50, 0, 0, 0, 0, csMarkA, n), 3.25);
  EXPECT_EQ(n, 2);
  // Copy to a vector: every valid cell with 255, only mark B with 128.
  TVector v(nullptr);
  // 24 cells minus the empty (1,2) gives 23, ordinal column included. The vector is resized to the
  // count.
  EXPECT_EQ(t.CopyCellsToVector(0, 0, 0, 0, 255, &v), 23);
  EXPECT_EQ(v.NrOfElem(), 23);
  EXPECT_EQ(v.GetVal(1), 2.5);
  EXPECT_EQ(v.GetVal(2), 3.75);  // column order, the empty cell skipped
  // A second copy replaces the vector's contents, so it shrinks to one element.
  EXPECT_EQ(t.CopyCellsToVector(0, 0, 0, 0, csMarkB, &v), 1);
  EXPECT_EQ(v.NrOfElem(), 1);
  EXPECT_EQ(v.GetVal(1), 3.75);
}

TEST(DataTableStats, QuartilesWeibull) {
  // Each case reads rows 1..rows of one column. For column 1 with 8 rows, sorted as -3.3, -1.25,
  // 0.125, 2.5, 3.75, 4.4, 7.0, 10.5, q1 sits at 0.25 * 9 = 2.25, giving -1.25 + 0.25 * 1.375 =
  // -0.90625. q3 sits at 6.75, giving 4.4 + 0.75 * 2.6 = 6.35.
  struct Case {
    int col, rows;
    double q1, q2, q3;
  } cases[] = {
      {1, 8, -0.90625, 3.125, 6.35},
      {1, 7, 0.125, 3.75, 7.0},
      {2, 5, 1.5, 2.5, 3.75},
      {3, 3, -4.0, 0.5, 3.0},
  };
  TDataTable t(nullptr);
  Fill(t);
  for (const Case& c : cases) {
    double q1, q2, q3;
    int n;
    // The call returns true whenever values were found.
    EXPECT_TRUE(t.QuartilesOfNumCells(c.col, 1, c.col, c.rows, q1, q2, q3, n));
    EXPECT_EQ(n, c.rows);
    Near(q1, c.q1);
    Near(q2, c.q2);
    Near(q3, c.q3);
  }
  // The worked cases: 1, 2, 3, 4 and 5, 9; none and one value.
  TDataTable s(nullptr);
  // For values 1..4, the positions 1.25, 2.5 and 3.75 fall between consecutive integers, so each
  // quartile equals its position.
  s.Resize(1, 4);
  for (int r = 1; r <= 4; ++r) s.SetElem(1, r, r);
  double q1, q2, q3;
  int n;
  s.QuartilesOfNumCells(0, 0, 0, 0, q1, q2, q3, n);
  EXPECT_EQ(q1, 1.25);
  EXPECT_EQ(q2, 2.5);
  EXPECT_EQ(q3, 3.75);
  s.SetElem(1, 1, 9);
  s.SetElem(1, 2, 5);
  // Rows 1..2 sort to 5 and 9. q1 at 0.75 clamps to 5, q2 at 1.5 gives 7, and q3 at 2.25 clamps to
  // 9.
  s.QuartilesOfNumCells(1, 1, 1, 2, q1, q2, q3, n);
  EXPECT_EQ(q1, 5);
  EXPECT_EQ(q2, 7);
  EXPECT_EQ(q3, 9);
  // With every cell empty, n is 0 and all three quartiles come back as zero.
  s.SetAllCellStates(csEmpty);
  s.QuartilesOfNumCells(0, 0, 0, 0, q1, q2, q3, n);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(q1 + q2 + q3, 0.0);
  // State 0 turns (1,3), holding 3, back into a plain number. A single value gives every quartile
  // that value.
  s.SetCellState(1, 3, 0);
  s.QuartilesOfNumCells(0, 0, 0, 0, q1, q2, q3, n);
  EXPECT_EQ(n, 1);
  EXPECT_EQ(q1, 3);
  EXPECT_EQ(q3, 3);
}

// Rows are percent, then the expected values for column 1 and column 3. For column 1 at 10%, the
// position is 0.1 * 7 = 0.7 past the smallest value: -3.3 + 0.7 * 2.05 = -1.865. Percents above
// 100 or below 0 give the maximum or minimum.
TEST(DataTableStats, PercentilesLinear) {
  const double cases[][3] = {{0, -3.3, -4.0},         {10, -1.865, -2.775},   {33.3, 0.911125, 0.91375},
                             {50, 3.125, 1.875},      {62.5, 3.99375, 2.375}, {90, 8.05, 8.45},
                             {99.9, 10.4755, 9.4895}, {100, 10.5, 9.5},       {150, 10.5, 9.5},
                             {-5, -3.3, -4.0}};
  TDataTable t(nullptr);
  Fill(t);
  for (const auto& c : cases) {
    int n;
    Near(t.PercentileOfNumCells(c[0], 1, 0, 1, 0, n), c[1]);
    EXPECT_EQ(n, 8);
    Near(t.PercentileOfNumCells(c[0], 3, 0, 3, 0, n), c[2]);
  }
  int n;
  // A column of unknown scale yields 0 and n = 0 here.
  t.SetMScaleType(2, TMScaleType::stUnknown);
  EXPECT_EQ(t.PercentileOfNumCells(50, 2, 0, 2, 0, n), 0.0);
  EXPECT_EQ(n, 0);
}

TEST(DataTableStats, GeometricAndHarmonicMeans) {
  TDataTable t(nullptr);
  t.SetName("T");
  t.Resize(1, 4);
  const double v[] = {1, 2, 4, 8};
  for (int r = 0; r < 4; ++r) t.SetElem(1, r + 1, v[r]);
  int n;
  // The product 1 * 2 * 4 * 8 = 64 has the fourth root sqrt(8). The harmonic mean is 4 / 1.875.
  Near(t.GeometricMeanOfNumCells(0, 0, 0, 0, n), std::sqrt(8.0));
  EXPECT_EQ(n, 4);
  Near(t.HarmonicMeanOfNumCells(0, 0, 0, 0, n), 4 / (1 + 0.5 + 0.25 + 0.125));
  t.SetElem(1, 2, 0);
  // A zero makes the geometric mean 0, and n comes back as 3, not 4.
  EXPECT_EQ(t.GeometricMeanOfNumCells(0, 0, 0, 0, n), 0.0);
  EXPECT_EQ(n, 3);
  // The harmonic mean rejects the zero by throwing, and the message carries the table name set
  // above.
  try {
    t.HarmonicMeanOfNumCells(0, 0, 0, 0, n);
    FAIL();
  } catch (const EQYRMatrixError& e) {
    EXPECT_EQ(e.Message(), "Component \"T\": negative or zero argument passed to HarmonicMean");
  }
  // Row 3 now holds -1, which the geometric mean rejects.
  t.SetElem(1, 3, -1);
  try {
    t.GeometricMeanOfNumCells(0, 0, 0, 0, n);
    FAIL();
  } catch (const EQYRMatrixError& e) {
    EXPECT_EQ(e.Message(), "Component \"T\": negative argument passed to GeometricMean");
  }
  t.SetCellState(1, 3, csEmpty);  // the negative value no longer counts
  t.SetCellState(1, 2, csEmpty);
  // Only 1 and 8 remain, so the harmonic mean is 2 / 1.125.
  Near(t.HarmonicMeanOfNumCells(0, 0, 0, 0, n), 2 / (1 + 0.125));
  // With no numeric cells, both means return 0 instead of throwing.
  t.SetAllCellStates(csUndefined);
  EXPECT_EQ(t.GeometricMeanOfNumCells(0, 0, 0, 0, n), 0.0);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(t.HarmonicMeanOfNumCells(0, 0, 0, 0, n), 0.0);
}

TEST(DataTableStats, ColumnTestsAndAttributes) {
  TDataTable t(nullptr);
  t.Resize(3, 4);
  const double a[] = {2, 5, 2, 5}, b[] = {2, 5, 2, 7};
  for (int r = 0; r < 4; ++r) {
    t.SetElem(1, r + 1, a[r]);
    t.SetElem(2, r + 1, b[r]);
    t.SetElem(3, r + 1, 3);
  }
  double v1, v2;
  // Column 1 holds exactly the two values 2 and 5. Column 2 has three distinct values, and
  // constant column 3 has one.
  EXPECT_TRUE(t.CheckDichotomousColumn(1, v1, v2));
  EXPECT_EQ(v1, 2);
  EXPECT_EQ(v2, 5);
  EXPECT_FALSE(t.CheckDichotomousColumn(2, v1, v2));
  EXPECT_FALSE(t.CheckDichotomousColumn(3, v1, v2));
  EXPECT_TRUE(t.IsConstantColumn(3));
  EXPECT_FALSE(t.IsConstantColumn(1));
  // Column 4 lies outside the 3-column table.
  EXPECT_FALSE(t.IsConstantColumn(4));
  // With one row, column 1 holds only 2, so the test fails and both outputs are reset to 0.
  t.SetNrRows(1);
  EXPECT_FALSE(t.CheckDichotomousColumn(1, v1, v2));
  EXPECT_EQ(v1, 0);
  EXPECT_EQ(v2, 0);
  // Attribute extremes: the index is that of the first row beating every row before it.
  t.Resize(3, 3);
  int ix;
  const int at1[] = {5, 3, 7}, at2[] = {9, 3, 7};
  for (int r = 0; r < 3; ++r) t.SetRowAttrib(r + 1, at1[r]);
  // For attributes 5, 3, 7, row 3 holds the maximum and row 2 the minimum.
  EXPECT_EQ(t.MaxRowAttrib(0, 0, ix), 7);
  EXPECT_EQ(ix, 3);
  EXPECT_EQ(t.MinRowAttrib(0, 0, ix), 3);
  EXPECT_EQ(ix, 2);
  for (int r = 0; r < 3; ++r) t.SetRowAttrib(r + 1, at2[r]);
  EXPECT_EQ(t.MaxRowAttrib(0, 0, ix), 9);
  // For 9, 3, 7, the maximum sits in row 1 and the index stays 0. In rows 2..3, 7 beats 3 and row
  // 3 is reported.
  EXPECT_EQ(ix, 0);
  EXPECT_EQ(t.MaxRowAttrib(2, 3, ix), 7);
  EXPECT_EQ(ix, 3);
  t.SetColAttrib(1, 300);
  t.SetColAttrib(2, -4);
  t.SetColAttrib(3, 300);
  // The column attributes 300, -4, 300 give -4 at column 2. The maximum 300 first appears in
  // column 1, so the index is 0.
  EXPECT_EQ(t.MinColAttrib(0, 0, ix), -4);
  EXPECT_EQ(ix, 2);
  EXPECT_EQ(t.MaxColAttrib(0, 0, ix), 300);
  EXPECT_EQ(ix, 0);
  // Levels count every distinct value, also those outside 0..255.
  EXPECT_EQ(t.ColAttribLevels(), 2);
  EXPECT_EQ(t.RowAttribLevels(), 3);
}

// Mode 0 is the sum of cross products over n - 1; column 1's squares total 211.390625, and
// 211.390625 / 7 gives 30.1987. Modes 1 to 3 are covariance, correlation and squared correlation.
// Mode 4 is the summed squared difference of two columns over n - 1, for example 91.978125 / 7 =
// 13.1397 for columns 1 and 2.
TEST(DataTableStats, CovarianceModesMatchReferences) {
  const double cov[3][3] = {{20.147310267857142857, 5.1782366071428571429, 9.2042410714285714286},
                            {5.1782366071428571429, 3.2756696428571428571, 4.1808035714285714286},
                            {9.2042410714285714286, 4.1808035714285714286, 21.263392857142857143}};
  const double cor[3][3] = {{1.0, 0.63741650589686588097, 0.44469594161637509465},
                            {0.63741650589686588097, 1.0, 0.50094890752413367724},
                            {0.44469594161637509465, 0.50094890752413367724, 1.0}};
  const double m0[3][3] = {{30.198660714285714286, 16.0875, 17.041964285714285714},
                           {16.0875, 15.116071428571428571, 12.6875},
                           {17.041964285714285714, 12.6875, 27.375}};
  const double m4[3][3] = {{0.0, 13.139732142857142857, 23.489732142857142857},
                           {13.139732142857142857, 0.0, 17.116071428571428571},
                           {23.489732142857142857, 17.116071428571428571, 0.0}};
  TDataTable t(nullptr);
  Fill(t);
  TMatrix m(nullptr);
  m.Resize(3, 3);
  // ProcStat accumulates progress steps across calls, so only the difference over the five calls
  // is checked.
  const double before = ProcStat;
  for (int mode = 0; mode <= 4; ++mode) {
    ASSERT_TRUE(t.CalcCovar(&m, 1, 3, 1, 8, mode));
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) {
        const double want = mode == 0   ? m0[i][j]
                            : mode == 1 ? cov[i][j]
                            : mode == 2 ? cor[i][j]
                            : mode == 3 ? cor[i][j] * cor[i][j]
                                        : m4[i][j];
        // Every expected matrix is symmetric, so the swapped index order still matches.
        Near(m.GetVal(j + 1, i + 1), want);
      }
  }
  EXPECT_EQ(ProcStat - before, 3 + 4 * 6);  // one step per column and per block row
  TMatrix small(nullptr);
  small.Resize(2, 3);
  // A 2 by 3 result matrix cannot hold the 3 by 3 block, and the call fails.
  EXPECT_FALSE(t.CalcCovar(&small, 1, 3, 1, 8, 1));
  // Unknown modes give 0.
  ASSERT_TRUE(t.CalcCovar(&m, 1, 3, 1, 8, 7));
  EXPECT_EQ(m.GetVal(1, 2), 0.0);
}

// The bounds are clamped to the table: rows -5..20 act as 1..8, and columns -2..7 act as 1..3.
TEST(DataTableStats, CovarianceCutsTheBlockToTheTable) {
  // Rows and columns outside the table do not count as zeros.
  TDataTable t(nullptr);
  Fill(t);
  TMatrix inside(nullptr), outside(nullptr);
  inside.Resize(3, 3);
  outside.Resize(3, 3);
  for (int mode : {0, 1, 2, 4}) {
    ASSERT_TRUE(t.CalcCovar(&inside, 1, 3, 1, 8, mode));
    ASSERT_TRUE(t.CalcCovar(&outside, 1, 3, -5, 20, mode));
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 3; ++j) EXPECT_EQ(outside.GetVal(i, j), inside.GetVal(i, j)) << mode;
    // Presetting -1 ensures that values left by the previous call cannot pass the comparison.
    outside.Fill(-1);
    ASSERT_TRUE(t.CalcCovar(&outside, -2, 7, 0, 8, mode));  // columns cut to 1..3
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 3; ++j) EXPECT_EQ(outside.GetVal(i, j), inside.GetVal(i, j)) << mode;
  }
  // A block with no column of the table computes nothing.
  EXPECT_FALSE(t.CalcCovar(&outside, 4, 6, 1, 8, 0));
  EXPECT_FALSE(t.CalcCovar(&outside, 3, 2, 1, 8, 0));
  EXPECT_FALSE(t.CalcCovar(nullptr, 1, 3, 1, 8, 0));
  // A row whose cell in one column is not a number leaves the pair sums of that column.
  t.SetCellState(2, 4, csEmpty);
  ASSERT_TRUE(t.CalcCovar(&inside, 1, 2, 1, 8, 0));
  double s = 0;
  for (int r = 0; r < 8; ++r)
    if (r != 3) s += kData[0][r] * kData[1][r];
  // Row 4 drops out of the pair, leaving seven products divided by 6.
  Near(inside.GetVal(1, 2), s / 6);
  Near(inside.GetVal(1, 1), 30.198660714285714286);  // column 1 alone keeps all 8 rows
  // Two identical columns correlate with 1, a constant column with 0 off the diagonal.
  TDataTable u(nullptr);
  u.Resize(3, 5);
  for (int r = 1; r <= 5; ++r) {
    u.SetElem(1, r, r * r);
    u.SetElem(2, r, r * r);
    u.SetElem(3, r, 4);
  }
  ASSERT_TRUE(u.CalcCovar(&inside, 1, 3, 1, 5, 2));
  Near(inside.GetVal(1, 2), 1.0);
  // The constant column has zero variance, so its off-diagonal correlation is 0 while its diagonal
  // stays 1.
  EXPECT_EQ(inside.GetVal(1, 3), 0.0);
  EXPECT_EQ(inside.GetVal(3, 3), 1.0);
}

namespace {
bool gAbortAtStep = false;
// Counts calls to the feedback hook during one CalcCovar run.
int gSteps = 0;
// On the second progress report, the hook raises the shared abort flag, which CalcCovar checks
// between steps.
void AbortHook(double) {
  if (++gSteps == 2) AbortMathProc = true;
}
}  // namespace

TEST(DataTableStats, CovarianceCanBeAborted) {
  TDataTable t(nullptr);
  Fill(t);
  TMatrix m(nullptr);
  m.Resize(3, 3);
  m.Fill(-99);
  AbortMathProc = true;  // left set by an earlier run: reset at the start
  gSteps = 0;
  MathFeedBackProc = AbortHook;
  // An aborted computation returns false.
  EXPECT_FALSE(t.CalcCovar(&m, 1, 3, 1, 8, 0));
  MathFeedBackProc = nullptr;
  (void)gAbortAtStep;
  // The flag stays raised after return, so the test clears it to keep later tests unaffected.
  EXPECT_TRUE(AbortMathProc);
  AbortMathProc = false;
  // The entries computed before the abort are kept, and later ones keep the -99 preset.
  EXPECT_NE(m.GetVal(1, 2), -99);  // rows 1 and 2 done
  EXPECT_EQ(m.GetVal(3, 3), -99);  // row 3 never reached
}

TEST(DataTableStats, StandardizingAndCentringColumns) {
  const double z[3][8] = {
      {-0.10373558317703291472, -0.93918994433434497961, 0.17474920387540444024, 1.678567053958566157,
       -0.63285667857666388915, 0.89880965021174156314, 0.31956129314267186482, -1.3959049951003422417},
      {-1.2259092512636900696, -0.67338677182090017908, -0.39712553209950523381, 0.43165818706467960197,
       0.15539694734328465671, 1.6748337658109568556, 0.98418066650746949249, -0.94964801154229512434},
      {-1.3689421935831492165, 0.14909271415262021169, -0.39306261003872601265, 1.2334033625353126604,
       -0.98943346664920685942, -0.12198494794305290048, 1.558696557050120395, -0.067769415523918278043}};
  // The column 1 mean is 23.725 / 8 = 2.965625. The first z value is (2.5 - 2.965625) / 4.48858 =
  // -0.10374.
  const double mean[3] = {2.965625, 3.21875, 2.3125};
  const double sd[3] = {4.488575527698864828, 1.8098811129069066168, 4.6112246591488965474};
  TDataTable t(nullptr);
  Fill(t);
  TVector means(nullptr), sds(nullptr);
  int changes = 0;
  // Standardizing all columns fires OnChange once, not once per cell.
  t.OnChange = [&](TObject*) { ++changes; };
  t.StandardizeNumCellColumns(&means, &sds);
  EXPECT_EQ(changes, 1);
  for (int c = 0; c < 3; ++c) {
    Near(means.GetVal(c + 1), mean[c]);
    Near(sds.GetVal(c + 1), sd[c]);
    for (int r = 0; r < 8; ++r) Near(t.GetElem(c + 1, r + 1), z[c][r]);
  }
  // Centring skips cells that are not numbers and columns that are not interval or ratio.
  Fill(t);
  t.SetCellState(1, 1, csEmpty);
  t.SetMScaleType(3, TMScaleType::stNominal);
  TVector m2(nullptr);
  m2.Resize(3);
  m2.SetVal(3, 42);
  t.MeanCenterNumCellColumns(&m2);
  // Column 1 loses its empty row 1, so the mean is (23.725 - 2.5) / 7.
  const double m1 = (2.965625 * 8 - 2.5) / 7;
  Near(m2.GetVal(1), m1);
  // Column 3 is nominal, so its slot in the resized vector keeps the preset 42.
  EXPECT_EQ(m2.GetVal(3), 42);
  EXPECT_EQ(t.GetElem(1, 1), 2.5);
  Near(t.GetElem(1, 2), -1.25 - m1);
  // The raw value of column 3 row 2 is left uncentred.
  EXPECT_EQ(t.NumericData->GetVal(3, 2), 3.0);
  // A constant column is not standardized, and then no change is reported.
  TDataTable k(nullptr);
  k.Resize(1, 4);
  k.NumericData->Fill(2);
  changes = 0;
  k.OnChange = [&](TObject*) { ++changes; };
  k.StandardizeNumCellColumns(nullptr, nullptr);
  EXPECT_EQ(changes, 0);
  EXPECT_EQ(k.GetElem(1, 3), 2.0);
}

TEST(DataTableStats, StandardizingAndCentringRows) {
  // Rows 0..2 of each line are the z values across the three columns, followed by the row mean and
  // standard deviation. Row 1 is 2.5, 1, -4, with mean -0.5 / 3.
  const double zr[8][5] = {
      {0.78352337099902684209, 0.34279147481207424342, -1.1263148458111010855, -0.16666666666666666667,
       3.4034296427770228453},
      {-1.1250879009260239051, 0.33752637027780717152, 0.78756153064821673355, 1.25, 2.2220486043288972125},
      {0.914991421995627998, 0.15249857033260466633, -1.0674899923282326643, 2.25, 1.6393596310755001631},
      {0.914991421995627998, -1.0674899923282326643, 0.15249857033260466633, 7.5, 3.2787192621510003262},
      {-0.11536195265600870906, 1.0526778179860794702, -0.93731586533007076112, 0.45833333333333333333,
       2.8894564079309681348},
      {0.70436072506049905251, 0.44022545316281190782, -1.1445861782233109603, 5.0, 2.8394541729001368054},
      {-0.68162120316746647363, -0.46637240216721390301, 1.1479936053346803766, 6.3, 2.7874719729532707895},
      {-1.1504789960412860852, 0.48980788940371585807, 0.66067110663757022716, 0.066666666666666666667,
       2.9263173671584791613}};
  TDataTable t(nullptr);
  Fill(t);
  TVector means(nullptr), sds(nullptr);
  t.StandardizeNumCellRows(&means, &sds);
  // The means vector gets one entry per row.
  EXPECT_EQ(means.NrOfElem(), 8);
  for (int r = 0; r < 8; ++r) {
    for (int c = 0; c < 3; ++c) Near(t.GetElem(c + 1, r + 1), zr[r][c]);
    Near(means.GetVal(r + 1), zr[r][3]);
    Near(sds.GetVal(r + 1), zr[r][4]);
  }
  Fill(t);
  // Each row is shifted by its own mean, the same value the standardization reported.
  t.MeanCenterNumCellRows(nullptr);
  for (int r = 0; r < 8; ++r) Near(t.GetElem(2, r + 1), kData[1][r] - zr[r][3]);
  // Nominal or ordinal columns forbid row scaling before anything changes.
  Fill(t);
  // An ordinal column makes both row operations throw.
  t.SetMScaleType(2, TMScaleType::stOrdinal);
  try {
    t.StandardizeNumCellRows(nullptr, nullptr);
    FAIL();
  } catch (const EQYRDataTableError& e) {
    EXPECT_EQ(e.Message(), "standardization of rows is not possible with nominal or ordinal variables");
  }
  try {
    t.MeanCenterNumCellRows(nullptr);
    FAIL();
  } catch (const EQYRDataTableError& e) {
    EXPECT_EQ(e.Message(), "mean centering of rows is not possible with nominal or ordinal variables");
  }
  // The check runs before any cell is written, so the data is unchanged.
  EXPECT_EQ(t.GetElem(1, 1), 2.5);
  // Cells of an unknown-scale column are centred with the mean of the numeric cells.
  t.SetMScaleType(2, TMScaleType::stUnknown);
  t.MeanCenterNumCellRows(nullptr);
  // Row 1's numeric cells are 2.5 and -4.0 in columns 1 and 3. Column 2's 1.0 is still shifted by
  // their mean -0.75, to 1.75.
  const double m = (2.5 - 4.0) / 2;
  Near(t.GetElem(2, 1), 1.0 - m);
}

TEST(DataTableStats, RangesAreNormalised) {
  // Each odd range must give the same statistics as the plain range beside it: 0 and 0
  // for a whole dimension, clamped bounds, exchanged bounds.
  struct Case {
    // Bounds handed to every statistic unchanged.
    int lc, lr, hc, hr;      // as passed
    // The plain range the odd bounds must reproduce.
    int elc, elr, ehc, ehr;  // the range it stands for
  } cases[] = {
      {0, 0, 0, 0, 1, 1, 3, 8},     {3, 8, 1, 1, 1, 1, 3, 8},  {-5, -2, 99, 40, 1, 1, 3, 8},
      {2, 0, 2, 0, 2, 1, 2, 8},     {3, 6, 2, 2, 2, 2, 3, 6},  {0, 5, 2, 0, 1, 1, 2, 5},
      {9, 9, 7, 12, 3, 8, 3, 8},
  };
  TDataTable t(nullptr);
  Fill(t);
  t.SetCellState(2, 3, csMarkA);
  t.SetCellState(3, 5, csMarkA);
  t.SetCellState(1, 7, csMarkA);
  // The row attributes come out as 5, 3, 1, 6, 4, 2, 0, 5.
  for (int r = 1; r <= 8; ++r) t.SetRowAttrib(r, (r * 5) % 7);
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.lc << "," << c.lr << "," << c.hc << "," << c.hr);
    // Only mark bits were set, so every cell of the range is numeric. The count is the column span
    // times the row span.
    EXPECT_EQ(t.CountNumCells(c.lc, c.lr, c.hc, c.hr), (c.ehc - c.elc + 1) * (c.ehr - c.elr + 1));
    int n1, n2;
    EXPECT_EQ(t.SumOfNumCells(c.lc, c.lr, c.hc, c.hr, n1), t.SumOfNumCells(c.elc, c.elr, c.ehc, c.ehr, n2));
    EXPECT_EQ(n1, n2);
    EXPECT_EQ(t.SumOfMarkedCells(c.lc, c.lr, c.hc, c.hr, csMarkA, n1),
              t.SumOfMarkedCells(c.elc, c.elr, c.ehc, c.ehr, csMarkA, n2));
    EXPECT_EQ(n1, n2);
    double a1, b1, a2, b2, q1, q2, q3, p1, p2, p3;
    EXPECT_EQ(t.MinMaxOfValidCells(c.lc, c.lr, c.hc, c.hr, a1, b1),
              t.MinMaxOfValidCells(c.elc, c.elr, c.ehc, c.ehr, a2, b2));
    EXPECT_EQ(a1, a2);
    EXPECT_EQ(b1, b2);
    t.QuartilesOfNumCells(c.lc, c.lr, c.hc, c.hr, q1, q2, q3, n1);
    t.QuartilesOfNumCells(c.elc, c.elr, c.ehc, c.ehr, p1, p2, p3, n2);
    EXPECT_EQ(n1, n2);
    EXPECT_EQ(q1, p1);
    EXPECT_EQ(q2, p2);
    EXPECT_EQ(q3, p3);
    EXPECT_EQ(t.PercentileOfNumCells(30, c.lc, c.lr, c.hc, c.hr, n1),
              t.PercentileOfNumCells(30, c.elc, c.elr, c.ehc, c.ehr, n2));
    TVector v1(nullptr), v2(nullptr);
    EXPECT_EQ(t.CopyCellsToVector(c.lc, c.lr, c.hc, c.hr, 255, &v1),
              t.CopyCellsToVector(c.elc, c.elr, c.ehc, c.ehr, 255, &v2));
    for (int i = 1; i <= v1.NrOfElem(); ++i) EXPECT_EQ(v1.GetVal(i), v2.GetVal(i));
    int i1, i2;
    // The attribute extremes take only the row bounds from each case.
    EXPECT_EQ(t.MaxRowAttrib(c.lr, c.hr, i1), t.MaxRowAttrib(c.elr, c.ehr, i2));
    EXPECT_EQ(i1, i2);
  }
}
