// TMatrix statistics and sorting; TIntMatrix (dense and sparse); TMat3D; TMat4D and its
// binary file.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "math/QYR_matrix.h"
#include "math/QYR_vector.h"
#include "platform/Classes.h"

using namespace qyr;

namespace {
// A one-column matrix with one row per value, in the given order; most statistics cases below use
// it with all range bounds 0.
std::unique_ptr<TMatrix> Col(std::initializer_list<double> v) {
  auto m = std::make_unique<TMatrix>(nullptr);
  m->Resize(1, static_cast<int>(v.size()));
  int r = 1;
  for (double x : v) m->SetVal(1, r++, x);
  return m;
}
// The whole file as bytes, for exact comparisons of saved files.
std::string Bytes(const std::string& f) { return ReadWholeFile(f); }
}  // namespace

// ---------------------------------------------------------------- statistics

TEST(MatrixStats, MeanVarQuartilesPercentiles) {
  struct Case {
    std::initializer_list<double> v;
    double mean, var;
  } cases[] = {{{1, 3}, 2, 1}, {{1, 2, 3}, 2, 1}, {{2, 4, 6}, 4, 4}};
  for (auto& c : cases) {
    auto m = Col(c.v);
    double mean, var;
    // With the four range bounds 0 the whole column enters the statistics, as the expected values
    // show.
    m->MeanVar(0, 0, 0, 0, mean, var);
    EXPECT_DOUBLE_EQ(mean, c.mean);
    EXPECT_DOUBLE_EQ(var, c.var);
  }
  double q1, q2, q3;
  // Two values: the expected quartiles are the lower value, their mean (1 + 5) / 2 = 3, and the
  // upper value.
  EXPECT_TRUE(Col({5, 1})->Quartiles(0, 0, 0, 0, q1, q2, q3));
  EXPECT_EQ(q1, 1);
  EXPECT_EQ(q2, 3);
  EXPECT_EQ(q3, 5);
  // One value: each quartile is 7, so their sum is 21.
  EXPECT_TRUE(Col({7})->Quartiles(0, 0, 0, 0, q1, q2, q3));
  EXPECT_EQ(q1 + q2 + q3, 21);
  auto p = Col({4, 1, 3, 2});
  // Percentile 100 gives the largest value, a negative percentile the smallest, and 50 of (1, 2,
  // 3, 4) the upper middle value, 3.
  EXPECT_EQ(p->Percentile(100, 0, 0, 0, 0), 4);
  EXPECT_EQ(p->Percentile(-5, 0, 0, 0, 0), 1);
  EXPECT_EQ(p->Percentile(50, 0, 0, 0, 0), 3);
}

TEST(MatrixStats, MinMaxStartsFromLargestDouble) {
  // Extremes near the double range must be found exactly.
  auto m = Col({-1e300, 2e300});
  double mn, mx;
  m->MinMax(0, 0, 0, 0, mn, mx);
  EXPECT_EQ(mn, -1e300);
  EXPECT_EQ(mx, 2e300);
  TMatrix e(nullptr);
  // An empty matrix leaves the starting values: the minimum at the largest double and the maximum
  // at its negative.
  e.Resize(0, 3);
  e.MinMax(0, 0, 0, 0, mn, mx);
  EXPECT_EQ(mn, 1.7976931348623157e308);
  EXPECT_EQ(mx, -1.7976931348623157e308);
}

TEST(MatrixStats, HistogramBinsAndLimits) {
  auto m = Col({0, 9.5, -0.1, 11});
  TIntVector h(nullptr);
  int u = 7, o = 7, mc = 7;
  // The limits 0 to 1000 with width 1 are refused: false, h at one element, and u left at its
  // marker 7.
  EXPECT_FALSE(m->Histogram(0, 0, 0, 0, 0, 1000, 1, &h, u, o, mc));
  EXPECT_EQ(h.NrOfElem(), 1);
  EXPECT_EQ(u, 7);
  // Ten bins of width 1 from 0 to 10: 0 falls into bin 1, 9.5 into bin 10, -0.1 below and 11
  // above, so u and o are 1 each; the third counter also ends at 1.
  EXPECT_TRUE(m->Histogram(0, 0, 0, 0, 0, 10, 1, &h, u, o, mc));
  EXPECT_EQ(h.NrOfElem(), 10);
  EXPECT_EQ(h.GetVal(1), 1);
  EXPECT_EQ(h.GetVal(10), 1);
  EXPECT_EQ(u, 1);
  EXPECT_EQ(o, 1);
  EXPECT_EQ(mc, 1);
}

TEST(MatrixStats, FindInSortedColumnAndBadIndex) {
  auto m = Col({1, 3, 5, 7});
  // Searching 4 in (1, 3, 5, 7) gives row 3, the row of 5, as does searching 5 itself; a value
  // beyond the end gives the last row, 4.
  EXPECT_EQ(m->FindInSortedColumn(1, true, 4), 3);
  EXPECT_EQ(m->FindInSortedColumn(1, true, 5), 3);
  EXPECT_EQ(m->FindInSortedColumn(1, true, 100), 4);
  // Column 2 does not exist and column 0 is not a valid index; both raise.
  EXPECT_THROW(m->FindInSortedColumn(2, true, 4), EQYRMatrixError);
  EXPECT_THROW(m->FindInSortedColumn(0, true, 4), EQYRMatrixError);
}

TEST(MatrixStats, GeometricHarmonicCorrelate) {
  auto m = Col({1, 0, 4});
  // A zero among the values makes the geometric mean 0.
  EXPECT_EQ(m->GeometricMean(0, 0, 0, 0), 0);
  m->SetVal(1, 2, 2);
  // For (1, 2, 4): the cube root of 8 is 2, and the harmonic mean is 3 / (1 + 1/2 + 1/4) = 12/7.
  EXPECT_NEAR(m->GeometricMean(0, 0, 0, 0), 2, 1e-15);
  EXPECT_NEAR(m->HarmonicMean(0, 0, 0, 0), 3 / (1 + 0.5 + 0.25), 1e-15);
  m->SetVal(1, 2, -2);
  // The name set here appears in the error text.
  m->SetName("G");
  try {
    m->GeometricMean(0, 0, 0, 0);
    FAIL();
  } catch (const EQYRMatrixError& e) {
    EXPECT_EQ(e.Message(), "Component \"G\": negative argument passed to GeometricMean");
  }
  // The harmonic mean refuses the negative value too.
  EXPECT_THROW(m->HarmonicMean(0, 0, 0, 0), EQYRMatrixError);
  auto a = Col({1, 2}), b = Col({1, 2, 3});
  // Columns of different lengths cannot be correlated.
  EXPECT_THROW(a->Correlate(b.get()), EQYRMatrixError);
  EXPECT_EQ(a->Correlate(a.get()), 0);  // two elements
  auto c = Col({1, 2, 3}), d = Col({2, 4, 7});
  // (1, 2, 3) against (2, 4, 7): strongly but not perfectly linear.
  EXPECT_NEAR(c->Correlate(d.get()), 0.99339926779878, 1e-12);
}

TEST(MatrixStats, SortRowsWithOutsideKeyAndExchangeReports) {
  TMatrix m(nullptr);
  // 3 columns, 4 rows; each row holds its key times 1, 10 and 100, so the sorted result is known
  // in advance.
  m.Resize(3, 4);
  const double key[] = {4, 2, 3, 1};
  for (int r = 1; r <= 4; ++r) {
    m.SetVal(1, r, key[r - 1]);
    m.SetVal(2, r, key[r - 1] * 10);
    m.SetVal(3, r, key[r - 1] * 100);
  }
  int exchanges = 0, changes = 0;
  // The handler must see the value 2 and, as first and last, the block's columns 2 and 3.
  m.OnSortExchange = [&](TObject*, uint8_t what, int, int, int first, int last) {
    EXPECT_EQ(what, 2);
    EXPECT_EQ(first, 2);
    EXPECT_EQ(last, 3);
    ++exchanges;
  };
  m.OnChange = [&](TObject*) { ++changes; };
  m.SortRows(1, true, 2, 1, 3, 4);  // the sort column lies outside the block
  // The keys 4, 2, 3, 1 sorted ascending give 1 to 4, and the key column moved in step with the
  // block's columns.
  for (int r = 1; r <= 4; ++r) {
    EXPECT_EQ(m.GetVal(1, r), r);
    EXPECT_EQ(m.GetVal(2, r), r * 10);
    EXPECT_EQ(m.GetVal(3, r), r * 100);
  }
  EXPECT_GT(exchanges, 0);
  // One notification for the whole sort, however many exchanges it made.
  EXPECT_EQ(changes, 1);
  m.SortRows(1, true, 1, 2, 3, 2);  // one row: nothing
  EXPECT_EQ(changes, 1);
  // Key column 4 lies beyond the 3 columns, and key row 0 for SortCols is invalid.
  EXPECT_THROW(m.SortRows(4, true, 0, 0, 0, 0), EQYRMatrixError);
  EXPECT_THROW(m.SortCols(0, true, 0, 0, 0, 0), EQYRMatrixError);
  m.OnSortExchange = nullptr;
  // With no handler set, SortCols by row 1 descending puts the column holding 100 first.
  m.SortCols(1, false, 0, 0, 0, 0);
  EXPECT_EQ(m.GetVal(1, 1), 100);
}

// An exchange handler that throws, at every exchange, does not stop a sort half-way: the
// matrix ends sorted as without it, tells its change once, and the exception comes once.
TEST(MatrixStats, ASortGoesOnPastAThrowingExchangeHandler) {
  // Two sorts of the same data: rows by column 1 ascending, and columns by row 2 descending.
  const std::function<void(TMatrix&)> sorts[] = {
      [](TMatrix& m) { m.SortRows(1, true, 0, 0, 0, 0); },
      [](TMatrix& m) { m.SortCols(2, false, 0, 0, 0, 0); },
  };
  // (7c + 5r) mod 11 gives repeated values in a fixed pattern, so every call builds the same
  // matrix.
  auto make = [] {
    auto m = std::make_unique<TMatrix>(nullptr);
    m->Resize(5, 6);
    for (int c = 1; c <= 5; ++c)
      for (int r = 1; r <= 6; ++r) m->SetVal(c, r, (c * 7 + r * 5) % 11);
    return m;
  };
  for (const auto& sort : sorts) {
    // A sort without handlers gives the reference result.
    const auto plain = make();
    sort(*plain);
    const auto m = make();
    int changes = 0, exchanges = 0, exceptions = 0;
    m->OnChange = [&](TObject*) { ++changes; };
    // Throws at every exchange; a sort that stopped at the first throw would leave exchanges at 1.
    m->OnSortExchange = [&](TObject*, uint8_t, int, int, int, int) {
      ++exchanges;
      throw std::runtime_error("refused");
    };
    // Exactly one exception must come out of the whole sort.
    try {
      sort(*m);
    } catch (const std::runtime_error&) {
      ++exceptions;
    }
    EXPECT_GT(exchanges, 1);
    EXPECT_EQ(exceptions, 1);
    EXPECT_EQ(changes, 1);
    for (int c = 1; c <= 5; ++c)
      for (int r = 1; r <= 6; ++r) EXPECT_EQ(m->GetVal(c, r), plain->GetVal(c, r)) << c << "," << r;
  }
}

TEST(MatrixStats, EdgeVectorStandardizeCenter) {
  TMatrix m(nullptr);
  // 2 columns, 3 rows: column 1 is (1, 2, 3) and column 2 is (2, 4, 6).
  m.Resize(2, 3);
  for (int r = 1; r <= 3; ++r) {
    m.SetVal(1, r, r);
    m.SetVal(2, r, 2 * r);
  }
  TVector v(nullptr);
  TVector* pv = &v;
  // The horizontal orientation gives one value per column: the means 2 and 4.
  m.EdgeVector(TOrientation::orHoriz, TEdgeOp::eopMean, pv);
  EXPECT_EQ(v.NrOfElem(), 2);
  EXPECT_EQ(v.GetVal(1), 2);
  EXPECT_EQ(v.GetVal(2), 4);
  // The vertical one gives one value per row: the largest in row 3 is 6.
  m.EdgeVector(TOrientation::orVert, TEdgeOp::eopMax, pv);
  EXPECT_EQ(v.GetVal(3), 6);
  TVector means(nullptr), sds(nullptr);
  means.Resize(2);
  sds.Resize(2);
  // Column 2 has mean 4 and standard deviation 2 (deviations -2, 0, 2, sum of squares 8, divided
  // by 2); its first value becomes (2 - 4) / 2 = -1.
  m.StandardizeColumns(&means, &sds);
  EXPECT_EQ(means.GetVal(2), 4);
  EXPECT_EQ(sds.GetVal(2), 2);
  EXPECT_EQ(m.GetVal(2, 1), -1);
  // The vector, passed with two elements, comes back with one element per row, 3.
  m.MeanCenterRows(&means);
  EXPECT_EQ(means.NrOfElem(), 3);
}

// ---------------------------------------------------------------- TIntMatrix

TEST(IntMatrix, SparseInsertionBoxAndSize) {
  // A new sparse matrix has no columns and reads 0 everywhere.
  std::unique_ptr<TIntMatrix> s(TIntMatrix::CreateSparse(nullptr, 0));
  EXPECT_TRUE(s->IsSparse());
  EXPECT_EQ(s->NrOfColumns(), 0);
  EXPECT_EQ(s->GetVal(1, 1), 0);
  // Storing at column 3, row 7 widens the logical size to 3 x 7.
  s->SetVal(3, 7, 5);
  EXPECT_EQ(s->NrOfColumns(), 3);
  EXPECT_EQ(s->NrOfRows(), 7);
  // A position inside the box leaves the size as it is.
  s->SetVal(1, 2, 4);
  EXPECT_EQ(s->NrOfColumns(), 3);
  EXPECT_EQ(s->NrOfRows(), 7);
  // The entry in column 1 comes first: entries are kept in column order, as the transpose case
  // below checks.
  EXPECT_EQ(s->SparseElem(1).colidx, 1);
  EXPECT_EQ(s->GetVal(2, 2), 0);
  // Writing 0 to a stored position keeps it stored, so two entries remain.
  s->SetVal(3, 7, 0);
  EXPECT_EQ(s->SparseNumElem(), 2);
  // A logical size set by Resize is not shrunk by a later insertion.
  s->Resize(10, 10);
  s->SetVal(1, 1, 9);
  EXPECT_EQ(s->NrOfColumns(), 10);
  EXPECT_EQ(s->NrOfRows(), 10);
}

TEST(IntMatrix, SparseResizeTransposeTrace) {
  // Entries at (1, 1), (3, 2) and (2, 12); resizing to 2 columns and 10 rows drops the latter two.
  std::unique_ptr<TIntMatrix> s(TIntMatrix::CreateSparse(nullptr, 2));
  s->SetVal(1, 1, 1);
  s->SetVal(3, 2, 2);
  s->SetVal(2, 12, 3);
  EXPECT_TRUE(s->Resize(2, 10));
  EXPECT_EQ(s->SparseNumElem(), 1);
  EXPECT_EQ(s->GetVal(1, 1), 1);
  std::unique_ptr<TIntMatrix> t(TIntMatrix::CreateSparse(nullptr, 1));
  // (2, 5) = 8, (1, 1) = 1, (2, 1) = 2; after the transpose there are 5 columns and 2 rows, with 8
  // at (5, 2) and 2 at (1, 2).
  t->SetVal(2, 5, 8);
  t->SetVal(1, 1, 1);
  t->SetVal(2, 1, 2);
  ASSERT_TRUE(t->Transpose());
  EXPECT_EQ(t->NrOfColumns(), 5);
  EXPECT_EQ(t->NrOfRows(), 2);
  EXPECT_EQ(t->GetVal(5, 2), 8);
  EXPECT_EQ(t->GetVal(1, 2), 2);
  // After the transpose the stored entries must be ordered by column, then by row.
  for (int i = 2; i <= t->SparseNumElem(); ++i) {
    auto a = t->SparseElem(i - 1), b = t->SparseElem(i);
    EXPECT_TRUE(a.colidx < b.colidx || (a.colidx == b.colidx && a.rowidx < b.rowidx));
  }
  // Trace follows the logical size: a 2 x 2 matrix with values on its diagonal.
  std::unique_ptr<TIntMatrix> d(TIntMatrix::CreateSparse(nullptr, 1));
  d->SetVal(1, 1, 4);
  d->SetVal(2, 1, 5);
  // The resize makes the logical size 2 x 2, so the trace is 4 + 6 = 10; the 5 at column 2, row 1
  // lies off the diagonal.
  d->Resize(2, 2);
  d->SetVal(2, 2, 6);
  EXPECT_EQ(d->Trace(), 10);
  // A 3-column, 2-row matrix is not square, and its trace is 0.
  d->Resize(3, 2);
  EXPECT_EQ(d->Trace(), 0);
}

TEST(IntMatrix, ConversionsCloneAndClear) {
  TIntMatrix m(nullptr);
  m.Resize(2, 2);
  m.SetVal(2, 1, 3);
  m.SetVal(1, 2, 4);
  // Two nonzero elements become two entries; the one in column 1 (value 4) comes first.
  m.ArrayToSparse(4);
  ASSERT_EQ(m.SparseNumElem(), 2);
  EXPECT_EQ(m.SparseElem(1).colidx, 1);
  EXPECT_EQ(m.SparseElem(1).value, 4);
  EXPECT_EQ(m.SparseElem(2).value, 3);
  EXPECT_EQ(m.NrOfColumns(), 2);
  // Clone converts between the representations.
  TIntMatrix dense(nullptr);
  // Cloning a sparse matrix into a dense one gives a dense matrix of the same size and values.
  dense.Clone(&m);
  EXPECT_FALSE(dense.IsSparse());
  EXPECT_EQ(dense.GetVal(2, 1), 3);
  EXPECT_EQ(dense.NrOfRows(), 2);
  std::unique_ptr<TIntMatrix> sp(TIntMatrix::CreateSparse(nullptr, 1));
  dense.SetVal(2, 2, 7);
  // And back: three nonzero elements give a sparse matrix with three entries.
  sp->Clone(&dense);
  EXPECT_TRUE(sp->IsSparse());
  EXPECT_EQ(sp->SparseNumElem(), 3);
  EXPECT_EQ(sp->GetVal(2, 2), 7);
  // ResizeAndClear clears whenever Resize answers true: also when the size stays and for a sparse matrix.
  EXPECT_TRUE(sp->ResizeAndClear(2, 2));
  EXPECT_EQ(sp->GetVal(2, 2), 0);
  EXPECT_EQ(sp->SparseNumElem(), 0);
  // Growing to 3 x 3 clears the old values; the second call keeps the size and still clears the 5.
  EXPECT_TRUE(dense.ResizeAndClear(3, 3));
  EXPECT_EQ(dense.GetVal(2, 1), 0);
  dense.SetVal(1, 1, 5);
  EXPECT_TRUE(dense.ResizeAndClear(3, 3));
  EXPECT_EQ(dense.GetVal(1, 1), 0);
  // Converting to dense keeps the values.
  m.SparseToArray();
  EXPECT_FALSE(m.IsSparse());
  EXPECT_EQ(m.GetVal(1, 2), 4);
  std::unique_ptr<TIntMatrix> e(TIntMatrix::CreateSparse(nullptr, 1));
  // An empty sparse matrix becomes a 1 x 1 dense one.
  e->SparseToArray();
  EXPECT_EQ(e->NrOfColumns(), 1);
  EXPECT_EQ(e->NrOfRows(), 1);
}

TEST(IntMatrix, DenseOperations) {
  TIntMatrix m(nullptr);
  m.Resize(2, 2);
  m.SetVal(1, 1, 1);
  m.SetVal(2, 1, 2);
  m.SetVal(1, 2, 3);
  m.SetVal(2, 2, 4);
  TIntVector b(nullptr), r(nullptr);
  b.Resize(2);
  b.Fill(1);
  // (1, 2; 3, 4) times (1, 1) gives (3, 7), and the operand b keeps its values.
  ASSERT_TRUE(m.Multiply(&b, &r));
  EXPECT_EQ(r.GetVal(1), 3);
  EXPECT_EQ(r.GetVal(2), 7);
  EXPECT_EQ(b.GetVal(1), 1);
  EXPECT_EQ(m.CountMaskedZeros(0, 0, 0, 0, 1), 2);
  // 1 + 2 + 3 + 4 = 10.
  EXPECT_EQ(m.Sum(0, 0, 0, 0), 10);
  // After the rows are exchanged, column 1, row 1 holds 3.
  m.ExchangeRows(1, 2);
  EXPECT_EQ(m.GetVal(1, 1), 3);
  // A 2-row matrix has no row 3.
  EXPECT_THROW(m.ExchangeRows(1, 3), EQYRMatrixError);
  EXPECT_THROW(m.FindInSortedColumn(3, true, 1), EQYRMatrixError);
  // Column 1 now holds 2147483647 and 1, and their sum over rows 1 to 2 passes the 32-bit limit.
  m.SetVal(1, 1, 2147483647);
  m.SetVal(1, 2, 1);
  EXPECT_EQ(m.Sum(1, 1, 1, 2), -2147483647 - 1);  // wraps
  int mn, mx;
  m.MinMax(0, 0, 0, 0, mn, mx);
  // MinMax reads back the largest int.
  EXPECT_EQ(mx, 2147483647);
  // A sparse 5 x 5 matrix with one stored 1: sorting is refused for the sparse form; the minimum
  // is 1, so unstored positions do not count there, while the mean counts them as zeros: 1 / 25.
  std::unique_ptr<TIntMatrix> s(TIntMatrix::CreateSparse(nullptr, 1));
  s->SetVal(5, 5, 1);
  EXPECT_THROW(s->SortRows(1, true, 0, 0, 0, 0), EQYRMatrixError);
  s->MinMax(0, 0, 0, 0, mn, mx);
  EXPECT_EQ(mn, 1);
  double mean, var;
  s->MeanVar(0, 0, 0, 0, mean, var);
  EXPECT_DOUBLE_EQ(mean, 1.0 / 25);
  // The data checksum is 32 characters long.
  EXPECT_EQ(m.CRCofData().size(), 32u);
}

// ---------------------------------------------------------------- TMat3D

TEST(Mat3D, ResizeLayersTicks) {
  TMat3D m(nullptr);
  // Refused, and the default size of one row remains.
  EXPECT_FALSE(m.Resize(0, 5, 5));  // a count below 1 is refused
  EXPECT_EQ(m.NrOfRows(), 1);
  m.Resize(10, 10, 3);
  m.SetVal(2, 3, 2, 7.5);
  EXPECT_EQ(m.GetVal(2, 3, 2), 7.5);
  // Growing to 12 x 10 x 4 keeps the value at (2, 3, 2).
  m.Resize(12, 10, 4);
  EXPECT_EQ(m.GetVal(2, 3, 2), 7.5);
  m.Resize(10, 10, 3);
  TMatrix d(nullptr);
  // Layer 0 is invalid and layer 4 lies beyond the 3 layers.
  EXPECT_THROW(m.CopyLayerToMatrix(&d, 0, 0, 0, 0, 0), EQYRMatrixError);
  EXPECT_THROW(m.CopyLayerToMatrix(&d, 0, 0, 0, 0, 4), EQYRMatrixError);
  // The copy takes the layer's size: 10 columns.
  m.CopyLayerToMatrix(&d, 0, 0, 0, 0, 2);
  EXPECT_EQ(d.NrOfColumns(), 10);
  EXPECT_EQ(d.GetVal(2, 3), 7.5);
  d.SetVal(1, 1, 1);
  d.SetVal(2, 1, 2);
  m.CopyMatrixToLayer(&d, 1, 2, 1, 1, 1, 0, 1);  // the first source column is dropped
  // The value 2 from source column 2 lands in column 1.
  EXPECT_EQ(m.GetVal(1, 1, 1), 2);
  const double before = ProcStat;
  double mn, mx;
  // 100 (column, row) pairs with a tick every 100 / 100 + 1 = 2 pairs give 50 ticks.
  m.MinMax(0, 0, 0, 0, 0, 0, mn, mx);
  EXPECT_EQ(ProcStat - before, 50);
  EXPECT_EQ(mx, 7.5);
  int changes = 0;
  m.OnChange = [&](TObject*) { ++changes; };
  m.Fill(0);
  EXPECT_EQ(changes, 1);  // Fill notifies once, as in every matrix class
  EXPECT_EQ(m.GetVal(2, 3, 2), 0);
  // After uniform values in 0..1 the single 3 is the largest, so percentile 100 finds it.
  m.FillRandomUniform(0, 1);
  m.SetVal(5, 5, 2, 3);
  EXPECT_EQ(m.Percentile(100, 0, 0, 0, 0, 0, 0), 3);
  TMat3D one(nullptr);
  // A matrix of default size has a fixed 64-character checksum text.
  EXPECT_EQ(one.CRCofData(), std::string(64, ' ').replace(0, 64, "D202EF8DD202EF8DD202EF8DD202EF8DD202EF8DD202EF8DD202EF8DD202EF8D"));
}

// ---------------------------------------------------------------- TMat4D

TEST(Mat4D, AddressesResampleAndPercentile) {
  TMat4D m(nullptr);
  // Linear addresses count from 0: (1, 1, 1) is address 0, and the reverse mapping gives back 1 +
  // 1 + 1 = 3.
  EXPECT_EQ(m.Lin3DAddr(1, 1, 1), 0);
  int x, y, l;
  EXPECT_TRUE(m.ConvertLinTo3DAddr(0, x, y, l));
  EXPECT_EQ(x + y + l, 3);
  m.Resize(3, 3, 1, 1);
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) m.SetVal(i, j, 1, 1, i * 10 + j);
  // A first factor of 0 is refused and the 3 columns remain.
  EXPECT_THROW(m.Resample(0, 0, 2, 0, 1, 0, 1, 0, true), EQYRMatrixError);
  EXPECT_EQ(m.NrOfColumns(), 3);
  m.Resample(2, 0, 2, 0, 1, 0, 1, 0, true);
  EXPECT_EQ(m.NrOfColumns(), 2);
  EXPECT_EQ(m.NrOfRows(), 2);
  EXPECT_EQ(m.GetVal(2, 2, 1, 1), 33 / 4.0);
  double mean, var;
  m.MeanVar(1, 2, 1, 1, 1, 1, 1, 1, mean, var);
  EXPECT_EQ(var, 1);
  TMat4D p(nullptr);
  // 100 elements, one of them 5: the median is 0 and percentile 100 is 5.
  p.Resize(10, 10, 1, 1);
  p.SetVal(3, 3, 1, 1, 5);
  EXPECT_EQ(p.Percentile(50, 0, 0, 0, 0, 0, 0, 0, 0), 0);
  EXPECT_EQ(p.Percentile(100, 0, 0, 0, 0, 0, 0, 0, 0), 5);
  // With ten -1 values in row 1, percentile 5 lands on -1 and 50 on 0; the repeated calls must
  // give the same answers every time.
  for (int i = 1; i <= 10; ++i) p.SetVal(i, 1, 1, 1, -1);
  for (int rep = 0; rep < 20; ++rep) {
    EXPECT_EQ(p.Percentile(5, 0, 0, 0, 0, 0, 0, 0, 0), -1);
    EXPECT_EQ(p.Percentile(50, 0, 0, 0, 0, 0, 0, 0, 0), 0);
  }
  TMatrix mx(nullptr);
  // For each (column, row) the largest value over the layers: 5 at (3, 3).
  p.MaximumOfLayersToMatrix(&mx, 0, 0, 0, 0, 0, 0, 0, 0);
  EXPECT_EQ(mx.GetVal(3, 3), 5);
}

class Mat4DFile : public ::testing::Test {
 protected:
  QTemporaryDir dir;
  // A path inside the fixture's temporary directory, which is removed with the fixture.
  std::string Path(const char* n) { return QDir(dir.path()).filePath(n).toStdString(); }
  // A 2 x 3 x 4 x nslots matrix with element value x + 10 y + 100 z + 1000 t.
  static void Fill(TMat4D& m, int nslots) {
    m.Resize(2, 3, 4, nslots);
    for (int t = 1; t <= nslots; ++t)
      for (int z = 1; z <= 4; ++z)
        for (int y = 1; y <= 3; ++y)
          for (int x = 1; x <= 2; ++x) m.SetVal(x, y, z, t, x + 10 * y + 100 * z + 1000 * t);
  }
};

TEST_F(Mat4DFile, ByteLayoutOfSaveBinary) {
  TMat4D m(nullptr);
  Fill(m, 5);
  m.SetDataID("cube");
  // The bounds 0, 0 save every slot.
  m.SaveBinary(Path("a.bin"), 0, 0);
  const std::string b = Bytes(Path("a.bin"));
  // 120 elements fit one 4096-byte data record (512 doubles) behind the 4096-byte header record:
  // 8192 bytes.
  ASSERT_EQ(b.size(), 8192u);
  // Reads the little-endian 32-bit integer at offset o.
  auto i32 = [&](std::size_t o) {
    return static_cast<int32_t>(static_cast<uint8_t>(b[o]) | static_cast<uint8_t>(b[o + 1]) << 8 |
                                static_cast<uint8_t>(b[o + 2]) << 16 | static_cast<uint32_t>(static_cast<uint8_t>(b[o + 3])) << 24);
  };
  // The header begins with the counts of columns, rows, layers and slots.
  EXPECT_EQ(i32(0), 2);
  EXPECT_EQ(i32(4), 3);
  EXPECT_EQ(i32(8), 4);
  EXPECT_EQ(i32(12), 5);
  // Byte 16 holds the length of the identification, whose text follows from byte 17.
  EXPECT_EQ(b[16], 4);
  EXPECT_EQ(b.substr(17, 4), "cube");
  // Element (2, 3, 4, 5): sequence number ((5-1)*4 + 3)*6 + 2*2 + 1 = 119.
  double v;
  // The data start at byte 4096, eight bytes per element; element 120 is zero padding in the
  // record.
  std::memcpy(&v, b.data() + 4096 + 119 * 8, 8);
  EXPECT_EQ(v, 2 + 30 + 400 + 5000);
  std::memcpy(&v, b.data() + 4096 + 120 * 8, 8);
  EXPECT_EQ(v, 0);
  TMat4D big(nullptr);
  big.Resize(2, 3, 4, 25);  // 600 elements: two data records, the second holding 88
  big.Fill(1);
  big.SaveBinary(Path("b.bin"), 0, 0);
  const std::string bb = Bytes(Path("b.bin"));
  // The header plus two data records: 3 x 4096 bytes.
  ASSERT_EQ(bb.size(), 12288u);
  // Element 599 is the 88th of the second record (index 87); index 88 is padding.
  std::memcpy(&v, bb.data() + 8192 + 87 * 8, 8);
  EXPECT_EQ(v, 1);
  std::memcpy(&v, bb.data() + 8192 + 88 * 8, 8);
  EXPECT_EQ(v, 0);
}

TEST_F(Mat4DFile, AppendEqualsFullSave) {
  TMat4D m(nullptr);
  Fill(m, 5);
  m.SaveBinary(Path("full.bin"), 0, 0);
  // Slots 1 to 3 are saved, then 4 and 5 appended; the bytes must equal one save of all 5.
  m.SaveBinary(Path("part.bin"), 1, 3);
  m.AppendToBinaryFile(Path("part.bin"), 4, 5);
  EXPECT_EQ(Bytes(Path("part.bin")), Bytes(Path("full.bin")));
  int nc, nr, nl, nt;
  std::string id;
  // The header now counts 5 slots.
  EXPECT_TRUE(m.ReadBinaryHeader(Path("part.bin"), nc, nr, nl, nt, id));
  EXPECT_EQ(nt, 5);
  TMat4D other(nullptr);
  // Its 3 columns do not match the file's 2.
  other.Resize(3, 3, 4, 1);
  try {
    other.AppendToBinaryFile(Path("part.bin"), 0, 0);
    FAIL();
  } catch (const EQYRMatrixError& e) {
    EXPECT_NE(e.Message().find("X,Y,Z of matrices do not match"), std::string::npos);
  }
  // An end before the start saves no slot: the header counts 0, the header read answers false, and
  // the file still takes two records.
  m.SaveBinary(Path("none.bin"), 3, 2);
  EXPECT_FALSE(m.ReadBinaryHeader(Path("none.bin"), nc, nr, nl, nt, id));
  EXPECT_EQ(nt, 0);
  EXPECT_EQ(Bytes(Path("none.bin")).size(), 8192u);
}

TEST_F(Mat4DFile, LoadReadAndLayers) {
  TMat4D m(nullptr);
  Fill(m, 5);
  m.SetDataID("id5");
  m.SaveBinary(Path("f.bin"), 0, 0);
  TMat4D l(nullptr);
  // Slot 2 alone: one slot whose values carry 2000.
  l.LoadBinary(Path("f.bin"), 2, 2);
  EXPECT_EQ(l.NrOfTimeSlots(), 1);
  EXPECT_EQ(l.GetVal(2, 3, 4, 1), 2 + 30 + 400 + 2000);
  EXPECT_EQ(l.DataID(), "id5");
  // An end before the start selects no slot: only the identification is taken.
  TMat4D e(nullptr);
  e.Resize(1, 1, 1, 2);
  e.SetVal(1, 1, 1, 2, 3);
  e.LoadBinary(Path("f.bin"), 4, 2);
  // The size and values stay; only the identification changes.
  EXPECT_EQ(e.NrOfTimeSlots(), 2);
  EXPECT_EQ(e.GetVal(1, 1, 1, 2), 3);
  EXPECT_EQ(e.DataID(), "id5");
  TMat4D r(nullptr);
  int calls = 0, firstIt = -1;
  // Counts the elements handed over and keeps the slot index of the first.
  r.OnReadElement = [&](TObject*, int, int, int, int it, double) {
    if (calls++ == 0) firstIt = it;
  };
  r.ReadBinary(Path("f.bin"), 3, 4);
  // Slots 3 and 4 of 24 elements each give 48 calls; the first is reported as slot 1, and r itself
  // keeps its 1 column.
  EXPECT_EQ(calls, 48);
  EXPECT_EQ(firstIt, 1);
  EXPECT_EQ(r.NrOfColumns(), 1);
  TMat4D lay(nullptr);
  lay.Resize(2, 3, 4, 5);
  // Layer 2 of slot 1 goes to layer 2, slot 1 of lay; layer 1 stays 0.
  lay.ReadLayer(Path("f.bin"), 2, 1);
  EXPECT_EQ(lay.GetVal(2, 3, 2, 1), 2 + 30 + 200 + 1000);
  EXPECT_EQ(lay.GetVal(2, 3, 1, 1), 0);
  TDouble2DArray data;
  // The array is indexed by column, then row: data[1][2] is column 2, row 3 of layer 4, slot 5.
  lay.ReadLayer(Path("f.bin"), 4, 5, data);
  ASSERT_EQ(data.size(), 2u);
  EXPECT_EQ(data[1][2], 2 + 30 + 400 + 5000);
  // The file holds only 4 layers and 5 slots.
  EXPECT_THROW(lay.ReadLayer(Path("f.bin"), 5, 1), EQYRMatrixError);
  EXPECT_THROW(lay.ReadLayer(Path("f.bin"), 1, 6), EQYRMatrixError);
}

TEST_F(Mat4DFile, BadFilesLeaveMatrixUnchanged) {
  TMat4D m(nullptr);
  Fill(m, 5);
  m.SaveBinary(Path("f.bin"), 0, 0);
  std::string b = Bytes(Path("f.bin"));
  // A header claiming far more slots than the file holds.
  std::string lie = b;
  // Byte 12 is the low byte of the slot count, so the header now claims 100 slots.
  lie[12] = 100;
  WriteFileAtomically(Path("lie.bin"), lie);
  // 100 bytes, shorter than the header record.
  WriteFileAtomically(Path("short.bin"), b.substr(0, 100));
  TMat4D t(nullptr);
  t.Resize(1, 1, 1, 2);
  t.SetVal(1, 1, 1, 2, 42);
  t.SetDataID("keep");
  // A count beyond the file raises the matrix error; a file too short for its header, or a missing
  // file, raises an input-output error.
  EXPECT_THROW(t.LoadBinary(Path("lie.bin"), 0, 0), EQYRMatrixError);
  EXPECT_THROW(t.LoadBinary(Path("short.bin"), 0, 0), EInOutError);
  EXPECT_THROW(t.ReadLayer(Path("short.bin"), 1, 1), EInOutError);
  EXPECT_THROW(t.AppendToBinaryFile(Path("short.bin"), 0, 0), EInOutError);
  EXPECT_THROW(t.LoadBinary(Path("missing.bin"), 0, 0), EInOutError);
  // None of the failed calls changed t.
  EXPECT_EQ(t.NrOfTimeSlots(), 2);
  EXPECT_EQ(t.GetVal(1, 1, 1, 2), 42);
  EXPECT_EQ(t.DataID(), "keep");
  int nc, nr, nl, nt;
  std::string id;
  EXPECT_THROW(t.ReadBinaryHeader(Path("short.bin"), nc, nr, nl, nt, id), EInOutError);
}

// A file is exactly as long as its header says: one that lost or gained bytes anywhere
// would shift every element behind the place, so every reader and the append refuse it
// before reading, and the matrix (the caller's array, the file) stays as it was.
TEST_F(Mat4DFile, FilesWhoseLengthDoesNotMatchTheirHeaderAreRefused) {
  TMat4D m(nullptr);
  Fill(m, 25);  // 600 elements: record 0 and two data records
  m.SetDataID("cube");
  m.SaveBinary(Path("whole.bin"), 0, 0);
  const std::string whole = Bytes(Path("whole.bin"));
  ASSERT_EQ(whole.size(), 3u * 4096);
  struct TCase {
    const char* What;
    std::string File;
    bool Loads;
    bool InOut;  // refused as a file shorter than record 0
  };
  // Only the whole file loads; a file cut inside record 0, or an empty one, is refused with an
  // input-output error, and every other length mismatch with a matrix error.
  const TCase cases[] = {
      {"the whole file", whole, true, false},
      {"one byte short", whole.substr(0, whole.size() - 1), false, false},
      {"cut inside the last record", whole.substr(0, 10000), false, false},
      {"cut behind the first data record", whole.substr(0, 8192), false, false},
      {"record 0 alone", whole.substr(0, 4096), false, false},
      {"cut inside record 0", whole.substr(0, 100), false, true},
      {"an empty file", "", false, true},
      {"a byte removed from the elements", whole.substr(0, 5000) + whole.substr(5001), false, false},
      {"a byte added to the elements", whole.substr(0, 5000) + "x" + whole.substr(5000), false, false},
      {"a record too many", whole + std::string(4096, '\0'), false, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    const std::string file = Path("case.bin");
    // Writes the case's bytes, runs one reader, checks the kind of error, and checks that the
    // file's bytes are unchanged.
    const auto expectRefused = [&](const std::function<void()>& Read) {
      WriteFileAtomically(file, c.File);
      if (c.InOut)
        EXPECT_THROW(Read(), EInOutError);
      else
        EXPECT_THROW(Read(), EQYRMatrixError);
      EXPECT_EQ(Bytes(file), c.File);
    };
    TMat4D t(nullptr);
    t.Resize(2, 2, 2, 2);
    t.SetVal(2, 2, 2, 2, 42);
    t.SetDataID("keep");
    // Counts the elements handed to the handler; a refused read must hand over none.
    int64_t handed = 0;
    t.OnReadElement = [&](TObject*, int32_t, int32_t, int32_t, int32_t, double) { ++handed; };
    // A marker that every refused layer read must leave in place.
    TDouble2DArray layer = {{7.0}};
    if (c.Loads) {
      WriteFileAtomically(file, c.File);
      // The whole file loads its 25 slots, slot 25 carrying 25000.
      t.LoadBinary(file, 0, 0);
      EXPECT_EQ(t.NrOfTimeSlots(), 25);
      EXPECT_EQ(t.GetVal(2, 3, 4, 25), 2 + 30 + 400 + 25000);
      EXPECT_EQ(t.DataID(), "cube");
      t.ReadBinary(file, 0, 0);
      EXPECT_EQ(handed, 600);
      t.ReadLayer(file, 4, 25, layer);
      EXPECT_EQ(layer[1][2], 2 + 30 + 400 + 25000);
      // Appending slot 1 of the loaded matrix adds a 26th slot equal to slot 1.
      t.AppendToBinaryFile(file, 1, 1);
      t.LoadBinary(file, 0, 0);
      EXPECT_EQ(t.NrOfTimeSlots(), 26);
      EXPECT_EQ(t.GetVal(2, 3, 4, 26), 2 + 30 + 400 + 1000);
      continue;
    }
    expectRefused([&] { t.LoadBinary(file, 0, 0); });
    expectRefused([&] { t.LoadBinary(file, 3, 2); });
    expectRefused([&] { t.ReadBinary(file, 0, 0); });
    expectRefused([&] { t.ReadLayer(file, 1, 1); });
    expectRefused([&] { t.ReadLayer(file, 1, 1, layer); });
    TMat4D a(nullptr);
    // The same 2 x 3 x 4 shape as the file, so only the length can make the append fail.
    Fill(a, 1);
    expectRefused([&] { a.AppendToBinaryFile(file, 0, 0); });
    // No refused call handed over an element or touched the array, t or its identification.
    EXPECT_EQ(handed, 0);
    EXPECT_EQ(layer, TDouble2DArray({{7.0}}));
    EXPECT_EQ(t.NrOfColumns(), 2);
    EXPECT_EQ(t.NrOfTimeSlots(), 2);
    EXPECT_EQ(t.GetVal(2, 2, 2, 2), 42);
    EXPECT_EQ(t.GetVal(1, 1, 1, 1), 0);
    EXPECT_EQ(t.DataID(), "keep");
  }
}

// An append that fails or that a handler ends takes the file back to its former bytes,
// so that it reads as before; a whole append then gives the same file as one save.  The
// file ends inside a record, or at the end of one (its last record of zeros is written
// over).
TEST_F(Mat4DFile, AnAppendThatDoesNotFinishLeavesTheFileAsItWas) {
  // 2 x 3 x 4 with 3 saved slots is 72 elements, so the file ends inside a record; 8 x 8 x 8 with
  // 1 slot is 512, exactly one record.
  struct TCase {
    int32_t Cols, Rows, Layers, Slots, Saved;
  } cases[] = {{2, 3, 4, 30, 3}, {8, 8, 8, 3, 1}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Cols);
    TMat4D m(nullptr);
    m.Resize(c.Cols, c.Rows, c.Layers, c.Slots);
    m.FillRandomUniform(-1, 1);
    m.SaveBinary(Path("full.bin"), 0, 0);
    m.SaveBinary(Path("part.bin"), 1, c.Saved);
    const std::string before = Bytes(Path("part.bin"));
    // The handlers stop the writing after it wrote a record.
    TMat4D a(nullptr);
    a.Assign(&m);
    // The handler throws once progress reaches 90 percent, after data were written.
    a.OnPercentDone = [](TObject*, int32_t p) {
      if (p >= 90) throw std::runtime_error("stop");
    };
    EXPECT_THROW(a.AppendToBinaryFile(Path("part.bin"), c.Saved + 1, c.Slots), std::runtime_error);
    // After the exception the file holds its bytes from before the append.
    EXPECT_EQ(Bytes(Path("part.bin")), before);
    // This handler deletes the matrix itself at 90 percent; the file must again read as before.
    auto* freed = new TMat4D(nullptr);
    freed->Assign(&m);
    freed->OnPercentDone = [freed](TObject*, int32_t p) {
      if (p >= 90) delete freed;
    };
    freed->AppendToBinaryFile(Path("part.bin"), c.Saved + 1, c.Slots);
    EXPECT_EQ(Bytes(Path("part.bin")), before);
    // A complete append must give the bytes of one save of all slots.
    m.AppendToBinaryFile(Path("part.bin"), c.Saved + 1, c.Slots);
    EXPECT_EQ(Bytes(Path("part.bin")), Bytes(Path("full.bin")));
  }
}

TEST(MatrixStats, SkewKurtAndSampledPercentile) {
  auto m = Col({1, 2, 3, 10});
  double s, k;
  m->SkewKurt(0, 0, 0, 0, s, k);
  // Population moments of (1, 2, 3, 10) with the (n - 1) standard deviation, by hand:
  // mean 4, deviations -3 -2 -1 6, sum d^2 = 50, d^3 = 180, d^4 = 1394, s = sqrt(50/3).
  const double sd = std::sqrt(50.0 / 3);
  EXPECT_NEAR(s, 180.0 / 4 / (sd * sd * sd), 1e-12);
  EXPECT_NEAR(k, 1394.0 / 4 / (sd * sd * sd * sd) - 3, 1e-12);
  double ss, ks;
  m->SkewKurtSample(0, 0, 0, 0, ss, ks);
  // The sample skewness is the population one times n^2 / ((n - 1)(n - 2)), which is 16 / 6 for n
  // = 4.
  EXPECT_NEAR(ss, s * 16 / (3 * 2), 1e-12);
  TMatrix z(nullptr);
  z.Resize(100, 100);
  // 10000 elements, one of them 5.
  z.SetVal(1, 1, 5);
  // Most draws are zeros: the median of the sample is 0 without selection.
  EXPECT_EQ(z.Percentile(50, 0, 0, 0, 0, 500), 0);
  // A negative sample size is refused.
  EXPECT_THROW(z.Percentile(50, 0, 0, 0, 0, -1), EQYRMatrixError);
  auto q = Col({3, 1, 2, 4, 5});
  EXPECT_EQ(q->Percentile(50, 0, 0, 0, 0, 99), 3);  // sample not smaller than n: exact
}

TEST(MatrixStats, QNormalizeColumns) {
  auto m = Col({1, 2, 3, 4, 5});
  TVector med(nullptr), qd(nullptr);
  m->QNormalizeColumns(25, &med, &qd);
  // Percentile(50) = 3 (position 2), Percentile(25) = value at round(1.25) = position 1: 2.
  EXPECT_EQ(med.GetVal(1), 3);
  // The spread is 1, and each value becomes (x - median) / spread: (1 - 3) / 1 = -2.
  EXPECT_EQ(qd.GetVal(1), 1);
  EXPECT_EQ(m->GetVal(1, 1), -2);
}

TEST(IntMatrix, QuartilesPercentilesAndProducts) {
  TIntMatrix m(nullptr);
  m.Resize(1, 4);
  // The values 4, 3, 2, 1 in rows 1 to 4.
  for (int r = 1; r <= 4; ++r) m.SetVal(1, r, 5 - r);
  double q1, q2, q3;
  ASSERT_TRUE(m.Quartiles(0, 0, 0, 0, q1, q2, q3));
  // The expected quartiles lie between values: 1.25, 2.5 and 3.75.
  EXPECT_EQ(q1, 1.25);
  EXPECT_EQ(q2, 2.5);
  EXPECT_EQ(q3, 3.75);
  EXPECT_EQ(m.Percentile(50, 0, 0, 0, 0), 3);
  TIntMatrix a(nullptr), b(nullptr), r(nullptr);
  a.Resize(2, 2);
  b.Resize(2, 2);
  a.SetVal(1, 1, 1);
  a.SetVal(2, 1, 2);
  a.SetVal(1, 2, 3);
  a.SetVal(2, 2, 4);
  b.Clone(&a);
  // (1, 2; 3, 4) squared gives 7 and 22 on the diagonal.
  ASSERT_TRUE(a.Multiply(&b, &r));
  EXPECT_EQ(r.GetVal(1, 1), 7);
  EXPECT_EQ(r.GetVal(2, 2), 22);
  // a^T b: column 1 with itself gives 1 + 9 = 10.
  ASSERT_TRUE(a.TransposeAndMultiply(&b, &r));
  EXPECT_EQ(r.GetVal(1, 1), 10);
  // a b^T: row 1 with row 2 gives 1 * 3 + 2 * 4 = 11.
  ASSERT_TRUE(a.MultiplyTransposed(&b, &r));
  EXPECT_EQ(r.GetVal(2, 1), 11);
  TVector e(nullptr);
  TVector* pe = &e;
  // The vertical sums give one value per row: row 2 is 3 + 4 = 7.
  a.EdgeVector(TOrientation::orVert, TEdgeOp::eopSum, pe);
  EXPECT_EQ(e.GetVal(2), 7);
}

TEST(Mat4D, CopiesMirrorsCutTranspose) {
  TMat4D m(nullptr);
  // 3 columns, 2 rows, 2 layers, 2 slots; each value encodes x + 10 y + 100 z + 1000 t.
  m.Resize(3, 2, 2, 2);
  for (int t = 1; t <= 2; ++t)
    for (int z = 1; z <= 2; ++z)
      for (int y = 1; y <= 2; ++y)
        for (int x = 1; x <= 3; ++x) m.SetVal(x, y, z, t, x + 10 * y + 100 * z + 1000 * t);
  try {
    // Column 4 lies beyond the 3 columns.
    m.Copy1DArrayToPixel({1, 2}, 4, 9, 9, 9);
    FAIL();
  } catch (const EQYRMatrixError& e) {
    EXPECT_NE(e.Message().find("specified column beyond data range"), std::string::npos);
  }
  try {
    // Slot 3 lies beyond the 2 slots.
    m.Copy1DArrayToPixel({1, 2}, 1, 1, 1, 3);
    FAIL();
  } catch (const EQYRMatrixError& e) {
    EXPECT_NE(e.Message().find("specified time slot beyond data range"), std::string::npos);
  }
  m.Copy1DArrayToPixel({-1, -2, -3}, 1, 1, 2, 1);  // the third value falls beyond the layers
  EXPECT_EQ(m.GetVal(1, 1, 2, 1), -1);
  TMatrix lay(nullptr);
  // Columns 2 to 3 of layer 2, slot 2: a 2-column matrix whose (2, 2) is the element at x = 3, y =
  // 2.
  m.CopyLayerToMatrix(&lay, 2, 3, 0, 0, 2, 2);
  EXPECT_EQ(lay.NrOfColumns(), 2);
  EXPECT_EQ(lay.GetVal(2, 2), 3 + 20 + 200 + 2000);
  // Slot 3 does not exist.
  EXPECT_THROW(m.CopyLayerToMatrix(&lay, 0, 0, 0, 0, 1, 3), EQYRMatrixError);
  TMat3D cube(nullptr);
  // Slot 2 into a 3-D matrix: (3, 2, 2) keeps its value 3 + 20 + 200 + 2000.
  m.CopyTimeSlotToMat3D(&cube, 0, 0, 0, 0, 0, 0, 2);
  EXPECT_EQ(cube.GetVal(3, 2, 2), 3 + 20 + 200 + 2000);
  int changes = 0;
  m.OnChange = [&](TObject*) { ++changes; };
  // Columns reversed: column 1 now holds what column 3 held.
  m.MirrorColumns();
  EXPECT_EQ(m.GetVal(1, 2, 2, 2), 3 + 20 + 200 + 2000);
  // Slots reversed: slot 1 holds the former slot 2.
  m.MirrorTimeSlots();
  EXPECT_EQ(m.GetVal(1, 2, 2, 1), 3 + 20 + 200 + 2000);
  m.MirrorTimeSlots();
  m.MirrorColumns();
  // Each mirror notifies once, and the second pair restores the values.
  EXPECT_EQ(changes, 4);
  // Columns and rows swap: (2, 3) now holds the former x = 3, y = 2.
  EXPECT_TRUE(m.Transpose());
  EXPECT_EQ(m.NrOfColumns(), 2);
  EXPECT_EQ(m.NrOfRows(), 3);
  EXPECT_EQ(m.GetVal(2, 3, 1, 2), 3 + 20 + 100 + 2000);
  // Keeps column 1, rows 2 to 3, every layer and slot 2; row 2 of the result is the transposed row
  // 3, the former x = 3, y = 1.
  m.Cut(1, 1, 2, 3, 0, 0, 2, 2);
  EXPECT_EQ(m.NrOfColumns(), 1);
  EXPECT_EQ(m.NrOfRows(), 2);
  EXPECT_EQ(m.NrOfTimeSlots(), 1);
  EXPECT_EQ(m.GetVal(1, 2, 2, 1), 3 + 10 + 200 + 2000);
  m.Fill(0);
  // Four mirrors, the transpose, the cut and the fill: 7 notifications.
  EXPECT_EQ(changes, 7);
  // An abort request leaves a transposition undone.
  AbortMathProc = true;
  EXPECT_FALSE(m.Transpose());
  AbortMathProc = false;
  EXPECT_EQ(m.NrOfColumns(), 1);
}

TEST(Mat4D, PercentEventsAndResizeFailure) {
  TMat4D m(nullptr);
  m.Resize(10, 10, 2, 3);
  std::vector<int> seen;
  // Records every progress report.
  m.OnPercentDone = [&](TObject*, int p) { seen.push_back(p); };
  m.CRCofData();
  ASSERT_FALSE(seen.empty());
  // The checksum reports 100 times, ending at 100 percent.
  EXPECT_EQ(seen.back(), 100);
  EXPECT_EQ(seen.size(), 100u);
  m.SetVal(1, 1, 1, 1, 3);
#if !defined(__SANITIZE_ADDRESS__)
  // (The address sanitizer ends the program when operator new fails instead of throwing.)
  EXPECT_THROW(m.Resize(2000000, 2000000, 2000, 2), EQYRMatrixError);
#endif
  // After the refused resize the size and values remain.
  EXPECT_EQ(m.NrOfColumns(), 10);
  EXPECT_EQ(m.GetVal(1, 1, 1, 1), 3);
  // 600 doubles of 8 bytes, in mebibytes.
  EXPECT_EQ(m.MemoryConsumed(), 10 * 10 * 2 * 3 * 8 / 1048576.0);
  // Layers vary fastest: address = (z - 1) + 2 ((x - 1) + 10 (y - 1)), which is 1 + 2 * 21 = 43
  // for (2, 3, 2).
  EXPECT_EQ(m.Lin3DAddr(2, 3, 2), 1 + (1 + 2 * 10) * 2);
  // Column 11 lies beyond the 10 columns.
  EXPECT_EQ(m.Lin3DAddr(11, 1, 1), -1);
  int x, y, l;
  ASSERT_TRUE(m.ConvertLinTo3DAddr(1 + (1 + 2 * 10) * 2, x, y, l));
  EXPECT_EQ(x, 2);
  EXPECT_EQ(y, 3);
  EXPECT_EQ(l, 2);
  // Addresses run from 0 to 10 * 10 * 2 - 1 = 199, so 200 is out of range.
  EXPECT_FALSE(m.ConvertLinTo3DAddr(200, x, y, l));
}

// Sizes whose element count does not fit into 64 bits are refused, and the matrix keeps
// its size and values.
TEST(Mat4D, ResizeBeyondAddressableSizeRaises) {
  TMat4D m(nullptr);
  m.Resize(2, 1, 1, 1);
  m.SetVal(2, 1, 1, 1, 5);
  // 2^16 to the fourth power is 2^64 elements.
  EXPECT_THROW(m.Resize(65536, 65536, 65536, 65536), EQYRMatrixError);
  EXPECT_EQ(m.NrOfColumns(), 2);
  EXPECT_EQ(m.NrOfTimeSlots(), 1);
  EXPECT_EQ(m.GetVal(2, 1, 1, 1), 5);
  TMat3D c(nullptr);
  c.Resize(2, 1, 1);
  c.SetVal(2, 1, 1, 6);
  // 2^21 * 2^21 * 2^22 = 2^64 elements.
  EXPECT_THROW(c.Resize(1 << 21, 1 << 21, 1 << 22), EQYRMatrixError);
  EXPECT_EQ(c.NrOfColumns(), 2);
  EXPECT_EQ(c.NrOfLayers(), 1);
  EXPECT_EQ(c.GetVal(2, 1, 1), 6);
}

// Headers whose counts address elements beyond any file: refused before anything is read.
TEST_F(Mat4DFile, HeaderCountsBeyondAnyFileAreRefused) {
  // Writes two records of zeros with the four counts little-endian at the start, where a saved
  // header keeps them.
  auto header = [&](const char* name, int32_t nx, int32_t ny, int32_t nz, int32_t nt) {
    std::string b(8192, '\0');
    const int32_t v[4] = {nx, ny, nz, nt};
    for (int k = 0; k < 4; ++k)
      for (int i = 0; i < 4; ++i) b[static_cast<std::size_t>(4 * k + i)] = static_cast<char>(static_cast<uint32_t>(v[k]) >> (8 * i));
    WriteFileAtomically(Path(name), b);
  };
  header("wrap.bin", 1 << 22, 1 << 21, 1 << 21, 1);  // 2^64 elements per slot
  header("far.bin", 65536, 65536, 1 << 28, 2);       // layer 1 of slot 2 starts at element 2^60
  TMat4D t(nullptr);
  t.Resize(2, 2, 2, 2);
  t.SetVal(2, 2, 2, 2, 9);
  // Every reader refuses before reading, and t keeps its size and values.
  EXPECT_THROW(t.LoadBinary(Path("wrap.bin"), 0, 0), EQYRMatrixError);
  EXPECT_THROW(t.ReadBinary(Path("wrap.bin"), 0, 0), EQYRMatrixError);
  EXPECT_THROW(t.ReadLayer(Path("far.bin"), 1, 2), EQYRMatrixError);
  EXPECT_EQ(t.NrOfColumns(), 2);
  EXPECT_EQ(t.GetVal(2, 2, 2, 2), 9);
  // An append to a file whose slot count puts its end beyond 64-bit offsets.
  TMat4D s(nullptr);
  s.Resize(65536, 1, 1, 1);
  // 65536 elements per slot, and the largest 32-bit slot count.
  header("append.bin", 65536, 1, 1, 2147483647);
  EXPECT_THROW(s.AppendToBinaryFile(Path("append.bin"), 0, 0), EQYRMatrixError);
  // The refused append leaves the file at its 8192 bytes.
  EXPECT_EQ(Bytes(Path("append.bin")).size(), 8192u);
}

// Add of integer matrices: dense with dense of the same shape, dense with a sparse matrix
// whose stored box fits; everything else gives false and changes nothing.
TEST(IntMatrix, AddDenseAndSparse) {
  TIntMatrix a(nullptr), b(nullptr);
  a.Resize(2, 3);
  b.Resize(2, 3);
  // 2147483647 + 1 wraps to -2147483648.
  a.SetVal(2, 3, 2147483647);
  b.SetVal(2, 3, 1);
  b.SetVal(1, 1, -4);
  int changes = 0;
  a.OnChange = [&](TObject*) { ++changes; };
  ASSERT_TRUE(a.Add(&b));
  EXPECT_EQ(a.GetVal(2, 3), -2147483647 - 1);  // 32-bit arithmetic wraps
  EXPECT_EQ(a.GetVal(1, 1), -4);
  // One notification per successful add.
  EXPECT_EQ(changes, 1);
  std::unique_ptr<TIntMatrix> sp(TIntMatrix::CreateSparse(nullptr, 2));
  // The sparse box is 2 x 2, inside a's 2 x 3.
  sp->SetVal(2, 2, 10);
  ASSERT_TRUE(a.Add(sp.get()));
  EXPECT_EQ(a.GetVal(2, 2), 10);
  EXPECT_EQ(a.Sum(0, 0, 0, 0), -2147483642);  // -2^31 - 4 + 10
  sp->SetVal(3, 1, 1);  // the box no longer fits into 2 columns
  // A failed add changes nothing.
  EXPECT_FALSE(a.Add(sp.get()));
  EXPECT_EQ(a.GetVal(2, 2), 10);
  // A sparse matrix does not take a dense operand.
  EXPECT_FALSE(sp->Add(&a));
  EXPECT_FALSE(a.Add(nullptr));
  TIntMatrix c(nullptr);
  c.Resize(3, 2);
  // 3 columns and 2 rows do not match 2 columns and 3 rows.
  EXPECT_FALSE(a.Add(&c));
  // Only the two successful adds notified.
  EXPECT_EQ(changes, 2);
  // A dense matrix without columns: even an empty sparse list does not fit.
  std::unique_ptr<TIntMatrix> empty(TIntMatrix::CreateSparse(nullptr, 1));
  c.Resize(0, 2);
  EXPECT_FALSE(c.Add(empty.get()));
}

// The comb sorts of both matrix classes: the same exchanges reported for the same data,
// the block sorted by its key, and rows (columns) moved whole within the block, the key
// line moving in step when it lies outside the block.
TEST(MatrixStats, SortsOfBothClassesAgree) {
  struct Case {
    bool rows, asc;
    int key, lc, lr, hc, hr;
  };
  // Bounds of 0 select the whole range; the others sort a block, with the key line inside or
  // outside it.
  const Case cases[] = {
      {true, true, 1, 0, 0, 0, 0},  {true, false, 3, 2, 2, 4, 8}, {true, true, 5, 1, 3, 3, 9},
      {false, true, 2, 0, 0, 0, 0}, {false, false, 9, 2, 3, 5, 6}, {false, false, 1, 2, 2, 6, 9},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << k.rows << k.asc << k.key << k.lc << k.lr << k.hc << k.hr);
    TMatrix d(nullptr);
    TIntMatrix im(nullptr);
    d.Resize(6, 9);
    im.Resize(6, 9);
    for (int c = 1; c <= 6; ++c)
      for (int r = 1; r <= 9; ++r) {
        // The last digit names the row and the tens digit the column (c <= 6, r <= 9), so each
        // value shows where it started.
        const int v = (c * 7 + r * 13 + c * r * 5) % 11 * 100 + c * 10 + r;  // keys repeat, rows differ
        d.SetVal(c, r, v);
        im.SetVal(c, r, v);
      }
    std::vector<std::array<int, 5>> dx, ix;
    // Each exchange is recorded as (kind, a, b, first, last), for both classes alike.
    d.OnSortExchange = [&](TObject*, uint8_t w, int a, int b, int f, int l) { dx.push_back({w, a, b, f, l}); };
    im.OnSortExchange = [&](TObject*, uint8_t w, int a, int b, int f, int l) { ix.push_back({w, a, b, f, l}); };
    TMatrix before(nullptr);
    // An unsorted copy; its handler is cleared so that it cannot add to the lists.
    before.Assign(&d);
    before.OnSortExchange = nullptr;
    if (k.rows) {
      d.SortRows(k.key, k.asc, k.lc, k.lr, k.hc, k.hr);
      im.SortRows(k.key, k.asc, k.lc, k.lr, k.hc, k.hr);
    } else {
      d.SortCols(k.key, k.asc, k.lc, k.lr, k.hc, k.hr);
      im.SortCols(k.key, k.asc, k.lc, k.lr, k.hc, k.hr);
    }
    // Both classes must report the same exchanges in the same order.
    EXPECT_EQ(dx, ix);
    EXPECT_FALSE(dx.empty());
    int lc = k.lc, hc = k.hc, lr = k.lr, hr = k.hr;
    // The 0 bounds are turned into the valid range, so the checks below cover the sorted block.
    d.MakeValidColRange(lc, hc);
    d.MakeValidRowRange(lr, hr);
    for (int c = 1; c <= 6; ++c)
      for (int r = 1; r <= 9; ++r) ASSERT_EQ(d.GetVal(c, r), im.GetVal(c, r));
    // Sorted key, and each moved line is an original line (its last two digits name it).
    const int lo = k.rows ? lr : lc, hi = k.rows ? hr : hc;
    auto key = [&](int i) { return k.rows ? d.GetVal(k.key, i) : d.GetVal(i, k.key); };
    // The key line is ordered within the block.
    for (int i = lo; i < hi; ++i) EXPECT_TRUE(k.asc ? key(i) <= key(i + 1) : key(i) >= key(i + 1));
    for (int i = lo; i <= hi; ++i) {
      // For rows the key's last digit is the original row, for columns its tens digit is the
      // original column; every element of the moved line must equal that line's original element.
      const int src = k.rows ? static_cast<int>(key(i)) % 10 : static_cast<int>(key(i)) % 100 / 10;
      for (int j = k.rows ? lc : lr; j <= (k.rows ? hc : hr); ++j)
        EXPECT_EQ(k.rows ? d.GetVal(j, i) : d.GetVal(i, j), k.rows ? before.GetVal(j, src) : before.GetVal(src, j));
    }
  }
}

// The ticking block operations of the 4-D matrix: one tick whenever the count of (column,
// row) pairs reaches a multiple of block columns x block rows / 100 + 1; the searches and
// percentiles do not tick.
TEST(Mat4D, TicksOfBlockOperations) {
  TMat4D m(nullptr);
  // 10 x 10 (column, row) pairs, 2 layers, 3 slots.
  m.Resize(10, 10, 2, 3);
  m.FillRandomUniform(-1, 1);
  double mn, mx, mean, var;
  int c, r, l, t;
  TMatrix dest(nullptr);
  TMat4D other(nullptr);
  struct Case {
    const char* name;
    std::function<void()> op;
    int ticks;
  };
  // 100 pairs with a tick every 100 / 100 + 1 = 2 give 50; 3 x 3 = 9 pairs with a step of 9 / 100
  // + 1 = 1 give 9.
  const Case cases[] = {
      {"MinMax", [&] { m.MinMax(0, 0, 0, 0, 0, 0, 0, 0, mn, mx); }, 50},
      {"MeanVar", [&] { m.MeanVar(0, 0, 0, 0, 0, 0, 0, 0, mean, var); }, 50},
      {"Sum", [&] { m.Sum(0, 0, 0, 0, 0, 0, 0, 0); }, 50},
      {"SquaredSum", [&] { m.SquaredSum(1, 3, 1, 3, 0, 0, 0, 0); }, 9},  // step 1 for 9 pairs
      {"MeanOfLayers", [&] { m.MeanOfLayersToMatrix(&dest, 0, 0, 0, 0, 0, 0, 0, 0); }, 50},
      {"StdDevOfLayers", [&] { m.StdDevOfLayersToMatrix(&dest, 0, 0, 0, 0, 0, 0, 0, 0); }, 50},
      {"Clone", [&] { other.Clone(&m); }, 50},
      {"CopyFrom", [&] { other.CopyFrom(&m, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1); }, 50},
      {"Find", [&] { m.Find(0, 0, 0, 0, 0, 0, 0, 0, 0.5, c, r, l, t); }, 0},
      {"CountValues", [&] { m.CountValues(0, 0, 0, 0, 0, 0, 0, 0, 0, 1); }, 0},
      {"Percentile", [&] { m.Percentile(50, 0, 0, 0, 0, 0, 0, 0, 0); }, 0},
  };
  for (const Case& k : cases) {
    const double before = ProcStat;
    k.op();
    EXPECT_EQ(ProcStat - before, k.ticks) << k.name;
  }
  // Clone and CopyFrom over the whole matrix must leave other equal to m.
  EXPECT_EQ(other.CRCofData(), m.CRCofData());
}

// Moments of the integer matrix, dense and sparse (unstored positions count as zeros),
// equal those of a matrix of doubles holding the same values.
TEST(IntMatrix, MomentsMatchDoubleMatrix) {
  TMatrix d(nullptr);
  TIntMatrix dense(nullptr), sparse(nullptr);
  d.Resize(5, 7);
  dense.Resize(5, 7);
  sparse.Resize(5, 7);
  for (int c = 1; c <= 5; ++c)
    for (int r = 1; r <= 7; ++r) {
      // Zero at many positions, among them every position where c r is a multiple of 4, so the
      // sparse copy stores fewer than 35 entries.
      const int v = (c * r) % 4 == 0 ? 0 : (c * 3 - r * 2) * ((c + r) % 3);
      d.SetVal(c, r, v);
      dense.SetVal(c, r, v);
      sparse.SetVal(c, r, v);
    }
  sparse.ArrayToSparse(3);
  ASSERT_LT(sparse.SparseNumElem(), 35);
  // The whole matrix, then columns 2 to 4 with rows 3 to 6, then column 5 alone.
  const int blocks[][4] = {{0, 0, 0, 0}, {2, 3, 4, 6}, {5, 1, 5, 7}};
  for (const auto& b : blocks) {
    double m0, v0, s0, k0, ss0, ks0;
    d.MeanVar(b[0], b[1], b[2], b[3], m0, v0);
    d.SkewKurt(b[0], b[1], b[2], b[3], s0, k0);
    d.SkewKurtSample(b[0], b[1], b[2], b[3], ss0, ks0);
    // Every moment of the dense and the sparse form must match the double matrix to 1e-12.
    for (const TIntMatrix* im : {&dense, &sparse}) {
      double m, v, s, k, ss, ks;
      im->MeanVar(b[0], b[1], b[2], b[3], m, v);
      im->SkewKurt(b[0], b[1], b[2], b[3], s, k);
      im->SkewKurtSample(b[0], b[1], b[2], b[3], ss, ks);
      EXPECT_NEAR(m, m0, 1e-12);
      EXPECT_NEAR(v, v0, 1e-12);
      EXPECT_NEAR(s, s0, 1e-12);
      EXPECT_NEAR(k, k0, 1e-12);
      EXPECT_NEAR(ss, ss0, 1e-12);
      EXPECT_NEAR(ks, ks0, 1e-12);
    }
  }
}

// Layer, pixel and time-slot copies of the 4-D matrix: range checks in their order, the
// source ranges normalised against this matrix's counts, no notifications; the layer and
// row mirrors notify.
TEST(Mat4D, LayerAndSlotCopiesAndMirrors) {
  TMat4D m(nullptr);
  m.Resize(3, 2, 2, 2);
  int changes = 0;
  m.OnChange = [&](TObject*) { ++changes; };
  // The value 7 appears in layer 2 of slot 2, and layer 1 stays 0.
  m.FillLayer(2, 7);
  m.FillLayer(3, 9);  // outside: nothing
  EXPECT_EQ(m.GetVal(3, 2, 2, 2), 7);
  EXPECT_EQ(m.GetVal(3, 2, 1, 2), 0);
  TMatrix src(nullptr);
  src.Resize(2, 2);
  src.SetVal(1, 1, 11);
  src.SetVal(2, 1, 21);
  src.SetVal(1, 2, 12);
  src.SetVal(2, 2, 22);
  // Columns 1..3 and rows 1..2 (this matrix's counts); source column 3 reads 0.0 and its
  // target column 4 lies outside.
  m.CopyMatrixToLayer(&src, 0, 0, 0, 0, 1, 1, 2, 1);
  EXPECT_EQ(m.GetVal(1, 1, 1, 1), 0);
  // Target column 2 takes source column 1 (11) and column 3 takes source column 2 (21); column 1
  // is untouched.
  EXPECT_EQ(m.GetVal(2, 1, 1, 1), 11);
  EXPECT_EQ(m.GetVal(3, 1, 1, 1), 21);
  EXPECT_EQ(m.GetVal(3, 2, 1, 1), 22);
  auto message = [](const std::function<void()>& f) {
    try {
      f();
    } catch (const EQYRMatrixError& e) {
      return e.Message();
    }
    return std::string();
  };
  // Layer 3 lies beyond the 2 layers, and slot 3 beyond the 2 slots.
  EXPECT_NE(message([&] { m.CopyMatrixToLayer(&src, 0, 0, 0, 0, 0, 3, 1, 1); }).find("specified layer beyond"),
            std::string::npos);
  EXPECT_NE(message([&] { m.CopyMatrixToLayer(&src, 0, 0, 0, 0, 1, 3, 1, 1); }).find("specified time slot beyond"),
            std::string::npos);
  TMat3D cube(nullptr);
  cube.Resize(3, 2, 2);
  for (int x = 1; x <= 3; ++x)
    for (int y = 1; y <= 2; ++y)
      for (int z = 1; z <= 2; ++z) cube.SetVal(x, y, z, 100 * x + 10 * y + z);
  m.CopyMat3DToTimeSlot(&cube, 2, 3, 0, 0, 0, 0, 2, 1, 1, 1);  // columns 2..3 go to 1..2
  // (1, 2, 2) of slot 2 holds cube (2, 2, 2) = 222, and (2, 1, 1) holds cube (3, 1, 1) = 311;
  // column 3 received nothing.
  EXPECT_EQ(m.GetVal(1, 2, 2, 2), 222);
  EXPECT_EQ(m.GetVal(2, 1, 1, 2), 311);
  EXPECT_EQ(m.GetVal(3, 1, 1, 2), 0);
  EXPECT_NE(message([&] { m.CopyMat3DToTimeSlot(&cube, 0, 0, 0, 0, 0, 0, 3, 1, 1, 1); })
                .find("specified time slot beyond"),
            std::string::npos);
  // Neither the copies nor the layer fill notified.
  EXPECT_EQ(changes, 0);
  // Layers reversed: layer 1 of slot 2 now holds 222.
  m.MirrorLayers();
  EXPECT_EQ(m.GetVal(1, 2, 1, 2), 222);
  // Rows reversed: row 1 now holds it.
  m.MirrorRows();
  EXPECT_EQ(m.GetVal(1, 1, 1, 2), 222);
  EXPECT_EQ(changes, 2);
  // The integer matrix re-announces a progress report under its own name.
  TIntMatrix im(nullptr);
  TObject* sender = nullptr;
  int pct = -1;
  im.OnPercentDone = [&](TObject* s, int p) {
    sender = s;
    pct = p;
  };
  // The report from m reaches the handler with im as the sender and the same percentage.
  im.PercDone(&m, 42);
  EXPECT_EQ(sender, &im);
  EXPECT_EQ(pct, 42);
}

// The row forms of the normalisations work along rows.
TEST(MatrixStats, RowNormalisations) {
  TMatrix m(nullptr);
  m.Resize(5, 2);
  for (int c = 1; c <= 5; ++c) {
    m.SetVal(c, 1, c);           // 1 2 3 4 5: mean 3, variance 2.5
    m.SetVal(c, 2, 10 * c + 1);  // 11 .. 51
  }
  TMatrix q(nullptr);
  q.Assign(&m);
  TVector means(nullptr), sds(nullptr);
  means.Resize(2);
  sds.Resize(1);  // not resized: the second deviation is dropped
  m.StandardizeRows(&means, &sds);
  EXPECT_EQ(means.GetVal(1), 3);
  EXPECT_EQ(means.GetVal(2), 31);
  EXPECT_EQ(sds.NrOfElem(), 1);
  // Sample deviation: the sum of squares 10 over 4 gives the variance 2.5.
  EXPECT_DOUBLE_EQ(sds.GetVal(1), std::sqrt(2.5));
  // (5 - 3) / sqrt(2.5).
  EXPECT_DOUBLE_EQ(m.GetVal(5, 1), 2 / std::sqrt(2.5));
  // Row 2's deviations are 10 times those of row 1, so its deviation is sqrt(250): (11 - 31) /
  // sqrt(250).
  EXPECT_DOUBLE_EQ(m.GetVal(1, 2), -20 / std::sqrt(250.0));
  TVector med(nullptr), qd(nullptr);
  med.Resize(2);
  qd.Resize(2);
  // For row 2 the expected median is 31 and the spread 10, so 11 becomes (11 - 31) / 10 = -2.
  q.QNormalizeRows(25, &med, &qd);
  EXPECT_EQ(med.GetVal(2), 31);
  EXPECT_EQ(qd.GetVal(2), 10);
  EXPECT_EQ(q.GetVal(1, 2), -2);
  TVector cm(nullptr);
  // The centring means come back with one element per row.
  q.MeanCenterRows(&cm);
  EXPECT_EQ(cm.NrOfElem(), 2);
}
