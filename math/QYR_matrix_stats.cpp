// TMatrix: descriptive statistics, searches, correlation and the sorts of rows and
// columns.
#include <algorithm>
#include <cmath>

#include "math/QYR_matrix.h"
#include "math/internal/QYR_matrix_impl.h"
#include "math/internal/QYR_meanvar_impl.h"
#include "math/internal/QYR_order_impl.h"

namespace qyr {

using namespace matimpl;

// Outputs start at MaxDbl and -MaxDbl and keep those values when Block rejects the range. A NaN
// element is skipped, because both comparisons with it are false.
void TMatrix::MinMax(int32_t LowCol, int32_t LowRow, int32_t HighCol, int32_t HighRow, double& Minimum,
                     double& Maximum) const {
  Minimum = MaxDbl;
  Maximum = -MaxDbl;
  if (!Block(LowCol, LowRow, HighCol, HighRow)) return;
  double mn = Minimum, mx = Maximum;
  for (int32_t c = LowCol; c <= HighCol; ++c) {
    const double* p = ColPtr(c);
    // Rows are 1-based, so p[LowRow - 1] is row LowRow and the loop covers rows LowRow..HighRow
    // inclusive.
    for (int32_t r = LowRow - 1; r < HighRow; ++r) {
      const double v = p[r];
      if (v < mn) mn = v;
      if (v > mx) mx = v;
    }
  }
  Minimum = mn;
  Maximum = mx;
}

// Adds the block column by column in storage order and returns 0 when Block rejects the range.
double TMatrix::Sum(int32_t LoC, int32_t LoR, int32_t HiC, int32_t HiR) const {
  if (!Block(LoC, LoR, HiC, HiR)) return 0.0;
  double s = 0.0;
  for (int32_t c = LoC; c <= HiC; ++c) {
    const double* p = ColPtr(c);
    for (int32_t r = LoR - 1; r < HiR; ++r) s += p[r];
  }
  return s;
}

double TMatrix::Trace() const {
  // A non-square or empty matrix has trace 0.
  if (FNCol != FNRow || FNCol == 0) return 0.0;
  double s = 0.0;
  for (int32_t i = 1; i <= FNCol; ++i) s += FMat[Idx(i, i)];
  return s;
}

void TMatrix::MeanVar(int32_t LowCol, int32_t LowRow, int32_t HighCol, int32_t HighRow, double& Mean,
                      double& Variance) const {
  Mean = 0.0;
  Variance = 0.0;
  if (!Block(LowCol, LowRow, HighCol, HighRow)) return;
  // The moments read the block from the pointer to element (LowCol, LowRow), with FLd as the step
  // between columns and the block's column and row counts.
  const meanvarimpl::TSums m = meanvarimpl::Moments<2>(
      meanvarimpl::ColumnMajorBlock(ColPtr(LowCol) + (LowRow - 1), FLd, HighCol - LowCol + 1, HighRow - LowRow + 1));
  Mean = m.Mean();
  Variance = m.VarianceOr1();
}

// Computes the exponential of the mean logarithm. For example, 2 and 8 give exp((ln 2 + ln 8) / 2)
// = 4.
double TMatrix::GeometricMean(int32_t LowCol, int32_t LowRow, int32_t HighCol, int32_t HighRow) const {
  if (!Block(LowCol, LowRow, HighCol, HighRow)) return 0.0;
  bool zero = false;
  double s = 0.0;
  for (int32_t c = LowCol; c <= HighCol; ++c)
    for (int32_t r = LowRow; r <= HighRow; ++r) {
      const double v = FMat[Idx(c, r)];
      // A negative value fails even after a zero has been seen, because the loop keeps running
      // past zeros.
      if (v < 0) Fail("negative argument passed to GeometricMean");
      if (v == 0)
        zero = true;
      else
        s += std::log(v);
    }
  if (zero) return 0.0;
  // Dividing by the row count and then the column count equals dividing by the element count,
  // without an int32 product that could overflow.
  return std::exp(s / (HighRow - LowRow + 1) / (HighCol - LowCol + 1));
}

// Returns the count divided by the sum of reciprocals. For example, 1 and 3 give 2 / (1 + 1/3) =
// 1.5.
double TMatrix::HarmonicMean(int32_t LowCol, int32_t LowRow, int32_t HighCol, int32_t HighRow) const {
  if (!Block(LowCol, LowRow, HighCol, HighRow)) return 0.0;
  double s = 0.0;
  for (int32_t c = LowCol; c <= HighCol; ++c)
    for (int32_t r = LowRow; r <= HighRow; ++r) {
      const double v = FMat[Idx(c, r)];
      if (v <= 0) Fail("negative or zero argument passed to HarmonicMean");
      s += 1.0 / v;
    }
  // The count is formed in double so that a large block cannot overflow int32.
  const double n = static_cast<double>(HighCol - LowCol + 1) * static_cast<double>(HighRow - LowRow + 1);
  return n / s;
}

// Fills the population skewness and kurtosis and the element count. The count is clamped to the
// int32 maximum because m.N is a double.
void TMatrix::SkewKurtIntern(int32_t LowCol, int32_t LowRow, int32_t HighCol, int32_t HighRow, double& Skewness,
                             double& Kurtosis, int32_t& NumData) const {
  Skewness = 0.0;
  Kurtosis = 0.0;
  NumData = 0;
  if (!Block(LowCol, LowRow, HighCol, HighRow)) return;
  const meanvarimpl::TSums m = meanvarimpl::Moments<4>(
      meanvarimpl::ColumnMajorBlock(ColPtr(LowCol) + (LowRow - 1), FLd, HighCol - LowCol + 1, HighRow - LowRow + 1));
  NumData = static_cast<int32_t>(std::min(m.N, 2147483647.0));
  m.SkewKurt(Skewness, Kurtosis);
}

// Same as SkewKurtIntern with the element count dropped.
void TMatrix::SkewKurt(int32_t LowCol, int32_t LowRow, int32_t HighCol, int32_t HighRow, double& Skewness,
                       double& Kurtosis) const {
  int32_t n;
  SkewKurtIntern(LowCol, LowRow, HighCol, HighRow, Skewness, Kurtosis, n);
}

// Rescales by the element count n. With n = 4 and Kurtosis 0, the result is 3 * 16 * 5 / (3 * 2 *
// 1) - 3 * 9 / (2 * 1) = 40 - 13.5 = 26.5, and Skewness is multiplied by 16 / 6.
void matimpl::SkewKurtToSample(double& Skewness, double& Kurtosis, int32_t NumData) {
  // The guard also keeps the n - 3 and n - 2 denominators from reaching zero.
  if (NumData < 4) {
    // Fewer than four values give 0, unless a value was not finite (NaN propagates).
    if (!std::isnan(Skewness)) Skewness = 0.0;
    if (!std::isnan(Kurtosis)) Kurtosis = 0.0;
    return;
  }
  const double n = NumData;
  Kurtosis = (Kurtosis + 3) * n * n * (n + 1) / ((n - 1) * (n - 2) * (n - 3)) - 3 * (n - 1) * (n - 1) / ((n - 2) * (n - 3));
  Skewness = Skewness * n * n / ((n - 1) * (n - 2));
}

void TMatrix::SkewKurtSample(int32_t LowCol, int32_t LowRow, int32_t HighCol, int32_t HighRow, double& Skewness,
                             double& Kurtosis) const {
  int32_t n;
  SkewKurtIntern(LowCol, LowRow, HighCol, HighRow, Skewness, Kurtosis, n);
  // The count from SkewKurtIntern feeds the sample rescaling.
  SkewKurtToSample(Skewness, Kurtosis, n);
}

// Quartiles of sorted values with the (n + 1) q positions; NaN when a value is NaN.
void matimpl::QuartilesOfSorted(const std::vector<double>& s, double& Q1, double& Q2, double& Q3) {
  // An empty vector yields three zeros. Any NaN yields three NaNs before any position is read.
  const std::size_t n = s.size();
  if (n == 0) {
    Q1 = Q2 = Q3 = 0.0;
    return;
  }
  if (orderimpl::HoldsNaN(s.begin(), s.end())) {
    Q1 = Q2 = Q3 = orderimpl::kNaN;
    return;
  }
  // QuartileOfSorted asks for 1-based positions. With n = 3, Q2 sits at (3 + 1) * 0.5 = 2, which
  // this maps to s[1].
  const auto at = [&s](int64_t k) { return s[static_cast<std::size_t>(k - 1)]; };  // 1-based
  Q1 = orderimpl::QuartileOfSorted(static_cast<int64_t>(n), at, 0.25);
  Q2 = orderimpl::QuartileOfSorted(static_cast<int64_t>(n), at, 0.5);
  Q3 = orderimpl::QuartileOfSorted(static_cast<int64_t>(n), at, 0.75);
}

// Returns false with zero outputs when Block rejects the range, and true otherwise.
bool TMatrix::Quartiles(int32_t LowCol, int32_t LowRow, int32_t HighCol, int32_t HighRow, double& Q1, double& Q2,
                        double& Q3) const {
  Q1 = Q2 = Q3 = 0.0;
  if (!Block(LowCol, LowRow, HighCol, HighRow)) return false;
  std::vector<double> v = BlockValues(LowCol, LowRow, HighCol, HighRow);
  // Skipping the sort is harmless, because QuartilesOfSorted checks for NaN again and returns NaN
  // for all three.
  if (!orderimpl::HoldsNaN(v.begin(), v.end())) SortAscending(v);  // values with a NaN have no order
  QuartilesOfSorted(v, Q1, Q2, Q3);
  return true;
}

double TMatrix::Percentile(double prob, int32_t LowCol, int32_t LowRow, int32_t HighCol, int32_t HighRow) const {
  // The NaN check must come before std::clamp, which would pass NaN through unchanged.
  if (std::isnan(prob)) Fail("the probability of a percentile must be a number");
  // prob is in percent, so 150 becomes 100 and -5 becomes 0.
  prob = std::clamp(prob, 0.0, 100.0);
  if (!Block(LowCol, LowRow, HighCol, HighRow)) return 0.0;
  // v is a local copy, so SelectPercentile may reorder it without touching the matrix.
  std::vector<double> v = BlockValues(LowCol, LowRow, HighCol, HighRow);
  return SelectPercentile(v, prob);
}

double TMatrix::Percentile(double prob, int32_t LowCol, int32_t LowRow, int32_t HighCol, int32_t HighRow,
                           int32_t SampleSize) const {
  if (std::isnan(prob)) Fail("the probability of a percentile must be a number");
  prob = std::clamp(prob, 0.0, 100.0);
  if (!Block(LowCol, LowRow, HighCol, HighRow)) return 0.0;
  // The element count is int64 so that the product of the two sizes cannot overflow.
  const int64_t n = static_cast<int64_t>(HighCol - LowCol + 1) * (HighRow - LowRow + 1);
  if (SampleSize < 0) Fail("not enough memory on heap");
  // A SampleSize of zero, or one at least as large as the block, falls back to the exact
  // percentile.
  if (SampleSize == 0 || SampleSize >= n) return Percentile(prob, LowCol, LowRow, HighCol, HighRow);
  // The sample comes from the shared generator as the host program seeded it.
  std::vector<double> s;
  try {
    // A failed allocation is turned into the same Fail message used for a negative size.
    s.resize(static_cast<std::size_t>(SampleSize));
  } catch (const std::bad_alloc&) {
    Fail("not enough memory on heap");
  }
  int32_t zeros = 0, negs = 0;
  bool nan = false;
  const int32_t bc = HighCol - LowCol + 1, br = HighRow - LowRow + 1;
  for (auto& x : s) {
    const int32_t co = Random(bc);
    const int32_t ro = Random(br);
    x = FMat[Idx(LowCol + co, LowRow + ro)];
    // NaN fails both the zero and the negative tests, so it reaches the x != x check.
    if (x == 0)
      ++zeros;
    else if (x < 0)
      ++negs;
    else if (x != x)
      nan = true;
  }
  if (nan) return orderimpl::kNaN;  // a sample with a NaN has no order
  // N is the sample's fraction of negatives and Z its fraction of values that are not positive. If
  // P lies strictly between them, the percentile falls inside the run of zeros. For example, with
  // 10 values, 3 negative and 4 zero, N = 0.3 and Z = 0.7, so prob 50 returns 0 without selection.
  const double P = prob / 100.0, N = static_cast<double>(negs) / SampleSize,
               Z = static_cast<double>(negs + zeros) / SampleSize;
  if (P > N && P < Z) return 0.0;
  return SelectPercentile(s, prob);
}

// The parameters come as columns then rows, unlike Block's order. The range is inclusive, and NaN
// elements are never counted.
int32_t TMatrix::CountValues(int32_t LowCol, int32_t HighCol, int32_t LowRow, int32_t HighRow, double RangeLow,
                             double RangeHigh) const {
  if (!Block(LowCol, LowRow, HighCol, HighRow)) return 0;
  int32_t cnt = 0;
  for (int32_t c = LowCol; c <= HighCol; ++c) {
    const double* p = ColPtr(c);
    for (int32_t r = LowRow - 1; r < HighRow; ++r)
      if (RangeLow <= p[r] && p[r] <= RangeHigh) ++cnt;
  }
  return cnt;
}

// Keeps the element with the smallest absolute difference from Value. The strict comparison keeps
// the first one found, in column-major order, on ties. ColIx and RowIx stay 0 if Block rejects the
// range or no difference is below MaxDoubleConst, as when all differences are NaN.
void TMatrix::Find(int32_t LowCol, int32_t HighCol, int32_t LowRow, int32_t HighRow, double Value, int32_t& ColIx,
                   int32_t& RowIx) const {
  ColIx = 0;
  RowIx = 0;
  if (!Block(LowCol, LowRow, HighCol, HighRow)) return;
  double best = MaxDoubleConst;
  for (int32_t c = LowCol; c <= HighCol; ++c) {
    const double* p = ColPtr(c);
    for (int32_t r = LowRow; r <= HighRow; ++r) {
      const double d = std::fabs(p[r - 1] - Value);
      if (d < best) {
        best = d;
        ColIx = c;
        RowIx = r;
      }
    }
  }
}

int32_t TMatrix::FindInSortedColumn(int32_t Col, bool ColIsAscending, double Value) const {
  if (Col < 1 || Col > FNCol) Fail("FindInSortedColumn: column index out of range");
  if (FNRow < 1) Fail("FindInSortedColumn: matrix has no rows");
  const double* p = ColPtr(Col);
  // The lambda maps a 1-based row to the column's storage.
  return matimpl::FindNearestInSortedColumn(FNRow, ColIsAscending, Value, [p](int32_t r) { return p[r - 1]; });
}

// Fails on a null or differently shaped matrix.
double TMatrix::Correlate(const TMatrix* OtherMat) const {
  if (!OtherMat || OtherMat->FNCol != FNCol || OtherMat->FNRow != FNRow) Fail("matrices do not match");
  // Pearson's coefficient over the pairs of elements, column by column.
  const auto pairs = [&](auto& sink) {
    for (int32_t c = 1; c <= FNCol; ++c) {
      const double* px = ColPtr(c);
      const double* py = OtherMat->ColPtr(c);
      // Each column is fed to the sink with 0-based element indices.
      sink.Run(FNRow, [px](std::ptrdiff_t k) { return px[k]; }, [py](std::ptrdiff_t k) { return py[k]; });
    }
  };
  const meanvarimpl::TPairSums sums = meanvarimpl::CoMoments(pairs);
  // Two elements or fewer have no correlation (0), unless one of them is not a number or
  // infinite: that propagates, as for more elements.
  if (static_cast<double>(FNCol) * FNRow <= 2) return sums.Finite() ? 0.0 : meanvarimpl::kNaN;
  return sums.Correlation();
}

// Reorders rows LowRow..HighRow by the sort column. The comparison returns true when rows i and j
// are out of order for the requested direction.
void TMatrix::SortRows(int32_t SortColIx, bool Ascending, int32_t LowCol, int32_t LowRow, int32_t HighCol,
                       int32_t HighRow) {
  if (SortColIx < 1 || SortColIx > FNCol) Fail("SortRows: sort column out of range");
  if (!Block(LowCol, LowRow, HighCol, HighRow)) return;
  const bool keyInside = SortColIx >= LowCol && SortColIx <= HighCol;
  // key points into storage, so it sees the swaps made inside the block.
  double* key = ColPtr(SortColIx);  // key[r - 1] is row r of the sort column
  const TAlive alive(this);
  THandlerErrors errors;
  const bool sorted = CombSortRange(
      LowRow, HighRow,
      [&](int32_t i, int32_t j) { return Ascending ? key[i - 1] > key[j - 1] : key[i - 1] < key[j - 1]; },
      [&](int32_t i, int32_t j) {
        for (int32_t c = LowCol; c <= HighCol; ++c) std::swap(FMat[Idx(c, i)], FMat[Idx(c, j)]);
        // A sort column outside the block must move with the rows, or later comparisons would read
        // keys that no longer match their rows.
        if (!keyInside) std::swap(key[i - 1], key[j - 1]);
        // Each exchange calls SortExchange, and its errors are collected by errors. The sort stops
        // when the object is gone.
        errors.Call([&] { (void)SortExchange(2, i, j, LowCol, HighCol); });
        return !alive.Gone();
      });
  // Changed runs only when CombSortRange returns true and the object still exists. Collected
  // errors are rethrown afterwards.
  if (sorted && !alive.Gone()) errors.Call([this] { Changed(); });
  errors.Rethrow();
}

// Reorders columns LowCol..HighCol by the sort row, on the same pattern as SortRows.
void TMatrix::SortCols(int32_t SortRowIx, bool Ascending, int32_t LowCol, int32_t LowRow, int32_t HighCol,
                       int32_t HighRow) {
  if (SortRowIx < 1 || SortRowIx > FNRow) Fail("SortCols: sort row out of range");
  if (!Block(LowCol, LowRow, HighCol, HighRow)) return;
  const bool keyInside = SortRowIx >= LowRow && SortRowIx <= HighRow;
  const TAlive alive(this);
  THandlerErrors errors;
  const bool sorted = CombSortRange(
      LowCol, HighCol,
      [&](int32_t i, int32_t j) {
        const double a = FMat[Idx(i, SortRowIx)], b = FMat[Idx(j, SortRowIx)];
        return Ascending ? a > b : a < b;
      },
      [&](int32_t i, int32_t j) {
        // Swaps only rows LowRow..HighRow of columns i and j.
        std::swap_ranges(ColPtr(i) + (LowRow - 1), ColPtr(i) + HighRow, ColPtr(j) + (LowRow - 1));
        // A sort row outside the block must move with the columns, or later comparisons would read
        // stale keys.
        if (!keyInside) std::swap(FMat[Idx(i, SortRowIx)], FMat[Idx(j, SortRowIx)]);
        errors.Call([&] { (void)SortExchange(1, i, j, LowRow, HighRow); });
        return !alive.Gone();
      });
  // Changed runs only when CombSortRange returns true and the object still exists. Collected
  // errors are rethrown afterwards.
  if (sorted && !alive.Gone()) errors.Call([this] { Changed(); });
  errors.Rethrow();
}

}  // namespace qyr
