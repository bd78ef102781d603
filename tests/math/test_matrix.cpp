// TMatrix: storage, access, size, notifications, copies and rearrangements.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>

#include "math/QYR_matrix.h"
#include "tests/math/fill.h"

using namespace qyr;

namespace {

// handler() captures this, so the counter must outlive the matrix's use of the handler.
struct ChangeCounter {
  int n = 0;
  TNotifyEvent handler() {
    return [this](TObject*) { ++n; };
  }
};

}  // namespace

TEST(MatrixCore, NewMatrixAndOutOfRangeAccess) {
  // A new matrix is 1×1 holding 0; column 1 has a precision of 15, and columns beyond the matrix
  // read as -1.
  TMatrix m(nullptr);
  EXPECT_EQ(m.NrOfColumns(), 1);
  EXPECT_EQ(m.NrOfRows(), 1);
  EXPECT_EQ(m.GetVal(1, 1), 0.0);
  EXPECT_EQ(m.GetFPrecis(1), 15);
  EXPECT_EQ(m.GetFPrecis(2), -1);
  ChangeCounter cc;
  m.OnChange = cc.handler();
  // Indices are 1-based (column, row); outside the matrix a read gives 0 and a write is dropped
  // without notification.
  for (auto [c, r] : {std::pair{0, 1}, {2, 1}, {1, 2}, {-1, -1}}) {
    EXPECT_EQ(m.GetVal(c, r), 0.0);
    m.SetVal(c, r, 5.0);
  }
  EXPECT_EQ(cc.n, 0);
  EXPECT_EQ(m.GetVal(1, 1), 0.0);
  m.SetVal(1, 1, 2.5);
  EXPECT_EQ(cc.n, 1);
  EXPECT_EQ(m.Elem(1, 1), 2.5);
}

TEST(MatrixCore, ResizeKeepsCommonBlock) {
  // MatrixOf takes rows of columns, so {{1,2},{3,4},{5,6}} has 2 columns and 3 rows.
  auto m = qyrtest::MatrixOf({{1, 2}, {3, 4}, {5, 6}});  // 2 columns, 3 rows
  ChangeCounter cc;
  m->OnChange = cc.handler();
  // Resize(columns, rows) keeps the common top-left block, zeroes new cells and notifies once.
  EXPECT_TRUE(m->Resize(3, 2));
  EXPECT_EQ(cc.n, 1);
  EXPECT_EQ(m->GetVal(1, 1), 1);
  EXPECT_EQ(m->GetVal(2, 1), 2);
  EXPECT_EQ(m->GetVal(1, 2), 3);
  EXPECT_EQ(m->GetVal(2, 2), 4);
  EXPECT_EQ(m->GetVal(3, 1), 0);
  EXPECT_EQ(m->GetVal(3, 2), 0);
  EXPECT_TRUE(m->Resize(3, 2));
  EXPECT_EQ(cc.n, 1);  // unchanged size: no notification
  // A negative count becomes an empty dimension, and the call still returns true.
  EXPECT_TRUE(m->Resize(-5, 4));
  EXPECT_EQ(m->NrOfColumns(), 0);
  EXPECT_EQ(m->NrOfRows(), 4);
  EXPECT_EQ(m->GetVal(1, 1), 0.0);
  m->SetNRows(-3);
  EXPECT_EQ(m->NrOfRows(), 0);
}

TEST(MatrixCore, ResizeAndClearClearsAtSameSize) {
  auto m = qyrtest::MatrixOf({{1, 2}, {3, 4}});
  // Clears the contents even when the size stays the same.
  EXPECT_TRUE(m->ResizeAndClear(2, 2));
  for (int c = 1; c <= 2; ++c)
    for (int r = 1; r <= 2; ++r) EXPECT_EQ(m->GetVal(c, r), 0.0);
}

TEST(MatrixCore, HugeResizeRaisesAndKeepsSize) {
  auto m = qyrtest::MatrixOf({{1, 2}});
  m->SetName("Big");
  try {
    // The failed allocation raises EQYRMatrixError with the component's name, leaving size and
    // contents as they were.
    m->Resize(2000000000, 2000000000);
    FAIL();
  } catch (const EQYRMatrixError& e) {
    EXPECT_EQ(e.Message(), "Component \"Big\": not enough memory on heap");
  }
  EXPECT_EQ(m->NrOfColumns(), 2);
  EXPECT_EQ(m->GetVal(2, 1), 2);
}

TEST(MatrixCore, PrecisionClamped) {
  TMatrix m(nullptr);
  m.SetFPrecis(1, 40);
  m.SetFPrecis(2, -7);
  // Precisions are capped at 25; column 0 reads column 1's value here, and a column outside the
  // matrix still reads -1.
  EXPECT_EQ(m.GetFPrecis(1), 25);
  EXPECT_EQ(m.GetFPrecis(0), 25);
  EXPECT_EQ(m.GetFPrecis(2), -1);
}

TEST(MatrixCore, AssignCopiesEverythingWithoutNotification) {
  auto a = qyrtest::MatrixOf({{1, 2}, {3, 4}});
  a->SetDataID("abc");
  a->SetFPrecis(1, 7);
  int hits = 0;
  a->OnChange = [&](TObject*) { ++hits; };
  TMatrix b(nullptr);
  // Copies elements, data identifier, precisions and the OnChange handler without firing it; a
  // source that is not a matrix raises EConvertError.
  b.Assign(a.get());
  EXPECT_EQ(hits, 0);
  EXPECT_EQ(b.NrOfColumns(), 2);
  EXPECT_EQ(b.GetVal(2, 2), 4);
  EXPECT_EQ(b.DataID(), "abc");
  EXPECT_EQ(b.GetFPrecis(1), 7);
  b.SetVal(1, 1, 9);  // the handler came along
  EXPECT_EQ(hits, 1);
  TStringList other;
  EXPECT_THROW(b.Assign(&other), EConvertError);
}

TEST(MatrixCore, CloneNotifiesPerElementAndAtEnd) {
  auto a = qyrtest::MatrixOf({{1, 2}, {3, 4}});
  TMatrix b(nullptr);
  ChangeCounter cc;
  b.OnChange = cc.handler();
  // Notifies once for the resize, once per element and once at the end; Clone(nullptr) changes
  // nothing and stays silent.
  b.Clone(a.get());
  EXPECT_EQ(cc.n, 1 + 4 + 1);  // resize, four elements, end
  EXPECT_EQ(b.GetVal(1, 2), 3);
  b.Clone(nullptr);
  EXPECT_EQ(cc.n, 6);
}

TEST(MatrixCore, CopyFromClampsSourceAndCutsDestination) {
  auto src = qyrtest::MatrixOf({{1, 2, 3}, {4, 5, 6}});
  TMatrix d(nullptr);
  d.Resize(2, 2);
  // Source bounds are clamped into the source, so column 0 is read as column 1.
  d.CopyFrom(src.get(), 0, 0, 3, 2, 1, 1);  // SourceColLo 0 copies from column 1
  EXPECT_EQ(d.GetVal(1, 1), 1);
  EXPECT_EQ(d.GetVal(2, 2), 5);
  d.Fill(0);
  // The bounds are swapped to columns 2..3 and rows 1..2; from destination (2,2) only source
  // (2,1)=2 fits in the 2×2 matrix.
  d.CopyFrom(src.get(), 3, 2, 2, 1, 2, 2);  // reversed bounds, destination cut at the edge
  EXPECT_EQ(d.GetVal(2, 2), 2);
  EXPECT_EQ(d.GetVal(1, 1), 0);
}

TEST(MatrixCore, ExchangeMirrorTranspose) {
  auto m = qyrtest::MatrixOf({{1, 2, 3}, {4, 5, 6}});
  // Tracing the steps: after the column swap the rows are {3,2,1},{6,5,4}, after the row swap
  // {6,5,4},{3,2,1}, and after both mirrors {1,2,3},{4,5,6} again.
  m->ExchangeColumns(1, 3);
  EXPECT_EQ(m->GetVal(1, 1), 3);
  EXPECT_EQ(m->GetVal(3, 2), 4);
  m->ExchangeRows(1, 2);
  EXPECT_EQ(m->GetVal(1, 1), 6);
  m->MirrorColumns();
  m->MirrorRows();
  EXPECT_EQ(m->GetVal(1, 1), 1);
  EXPECT_EQ(m->GetVal(3, 2), 6);
  EXPECT_TRUE(m->Transpose());
  EXPECT_EQ(m->NrOfColumns(), 2);
  EXPECT_EQ(m->NrOfRows(), 3);
  EXPECT_EQ(m->GetVal(2, 1), 4);
  EXPECT_EQ(m->GetVal(1, 3), 3);
}

TEST(MatrixCore, ExchangeOutsideRaises) {
  auto m = qyrtest::MatrixOf({{1, 2}, {3, 4}});
  ChangeCounter cc;
  m->OnChange = cc.handler();
  // An index outside 1..n raises before anything changes, so nothing is notified.
  EXPECT_THROW(m->ExchangeRows(0, 1), EQYRMatrixError);
  EXPECT_THROW(m->ExchangeRows(1, 3), EQYRMatrixError);
  EXPECT_THROW(m->ExchangeColumns(3, 1), EQYRMatrixError);
  EXPECT_EQ(cc.n, 0);
  EXPECT_EQ(m->GetVal(1, 1), 1);
}

TEST(MatrixCore, TransposeLarge) {
  TMatrix m(nullptr);
  m.Resize(70, 45);
  // The value c*1000+r marks each cell's origin, so a mismatch after Transpose of this non-square
  // matrix shows which cell went wrong.
  for (int c = 1; c <= 70; ++c)
    for (int r = 1; r <= 45; ++r) m.SetVal(c, r, c * 1000 + r);
  m.Transpose();
  for (int c = 1; c <= 45; ++c)
    for (int r = 1; r <= 70; ++r) ASSERT_EQ(m.GetVal(c, r), r * 1000 + c);
}

TEST(MatrixCore, DiffOfSquares) {
  auto m = qyrtest::MatrixOf({{1}, {4}, {9}, {16}});
  // Diff(k) replaces the column by its k-th differences, one row fewer per order: the squares
  // 1,4,9,16 give 3,5,7. Orders 11 and 3 leave the 3 rows unchanged, and Diff(2) leaves the single
  // value 0.
  m->Diff(1);
  ASSERT_EQ(m->NrOfRows(), 3);
  EXPECT_EQ(m->GetVal(1, 1), 3);
  EXPECT_EQ(m->GetVal(1, 2), 5);
  EXPECT_EQ(m->GetVal(1, 3), 7);
  m->Diff(11);
  m->Diff(3);
  EXPECT_EQ(m->NrOfRows(), 3);
  m->Diff(2);
  ASSERT_EQ(m->NrOfRows(), 1);
  EXPECT_EQ(m->GetVal(1, 1), 0);
}

TEST(MatrixCore, FillAndDiag) {
  TMatrix m(nullptr);
  m.Resize(3, 2);
  ChangeCounter cc;
  m.OnChange = cc.handler();
  m.Fill(2);
  // Fill and FillDiag notify once each, and FillDiag writes only where the column equals the row.
  m.FillDiag(7);
  EXPECT_EQ(cc.n, 2);
  EXPECT_EQ(m.GetVal(1, 1), 7);
  EXPECT_EQ(m.GetVal(2, 2), 7);
  EXPECT_EQ(m.GetVal(3, 2), 2);
  m.FillRandomUniform(5, 6);
  double mn, mx;
  // Zero bounds stand for the whole matrix, as ValidRanges shows.
  m.MinMax(0, 0, 0, 0, mn, mx);
  EXPECT_GE(mn, 5);
  EXPECT_LT(mx, 6);
}

TEST(MatrixCore, ValidRanges) {
  TMatrix m(nullptr);
  m.Resize(5, 4);
  struct Case {
    int lo, hi, elo, ehi;
  } cases[] = {{0, 0, 1, 5}, {-3, 2, 1, 2}, {4, 9, 4, 5}, {4, 2, 2, 4}, {7, 0, 1, 5}};
  for (auto c : cases) {
    int lo = c.lo, hi = c.hi;
    m.MakeValidColRange(lo, hi);
    EXPECT_EQ(lo, c.elo) << c.lo << " " << c.hi;
    EXPECT_EQ(hi, c.ehi) << c.lo << " " << c.hi;
  }
}

#include "math/QYR_vector.h"

TEST(MatrixCore, ChecksumOfZeroElement) {
  TMatrix m(nullptr);
  std::string expect;
  for (int i = 0; i < 8; ++i) expect += "D202EF8D";
  // A single zero element has a fixed checksum text, and changing the element changes it.
  EXPECT_EQ(m.CRCofData(), expect);
  m.SetVal(1, 1, 1.0);
  EXPECT_NE(m.CRCofData(), expect);
}

TEST(MatrixCore, RowsColumnsAndVectors) {
  auto m = qyrtest::MatrixOf({{1, 2, 3}, {4, 5, 6}});
  TVector v(nullptr);
  v.Resize(2);
  // Row 9 is clamped to the last row, 2, so columns 2..3 give 5 and 6.
  m->CopyRowToVec(&v, 9, 2, 3);  // the row is clamped to 2; the range fits the vector
  EXPECT_EQ(v.GetVal(1), 5);
  EXPECT_EQ(v.GetVal(2), 6);
  v.Resize(5);
  m->CopyColToVec(&v, 3, 0, 0);
  EXPECT_EQ(v.GetVal(1), 3);
  EXPECT_EQ(v.GetVal(2), 6);
  EXPECT_EQ(v.GetVal(3), 0);  // the vector is cleared first and keeps its size
  EXPECT_EQ(v.NrOfElem(), 5);
  TVector src(nullptr);
  src.Resize(3);
  for (int i = 1; i <= 3; ++i) src.SetVal(i, 10 * i);
  ChangeCounter cc;
  m->OnChange = cc.handler();
  // Writes down column 2 from row 1; the element that would fall below the last row is dropped.
  m->CopyFromVec(&src, 1, 3, 2, 1);  // down column 2, the third element falls outside
  EXPECT_EQ(m->GetVal(2, 1), 10);
  EXPECT_EQ(m->GetVal(2, 2), 20);
  EXPECT_EQ(cc.n, 3);
  m->CopyFromVec(TDims::dimX, &src, 2, 3, 1, 2);
  EXPECT_EQ(m->GetVal(1, 2), 20);
  EXPECT_EQ(m->GetVal(2, 2), 30);
  // dimL leaves cell (1,1) at its earlier value 1.
  m->CopyFromVec(TDims::dimL, &src, 1, 3, 1, 1);
  EXPECT_EQ(m->GetVal(1, 1), 1);
  TVector means(nullptr);
  // Rows at this point: {1,10,3} and {20,30,6}. dimX gives one mean per column and dimY one per
  // row.
  m->MeanVec(TDims::dimX, &means);
  ASSERT_EQ(means.NrOfElem(), 3);
  EXPECT_EQ(means.GetVal(1), (1 + 20) / 2.0);
  m->MeanVec(TDims::dimY, &means);
  ASSERT_EQ(means.NrOfElem(), 2);
  EXPECT_EQ(means.GetVal(1), (1 + 10 + 3) / 3.0);
}

TEST(MatrixCore, CopyFromOtherMatrixKinds) {
  TIntMatrix im(nullptr);
  im.Resize(2, 2);
  im.SetVal(2, 2, 7);
  TMat3D cube(nullptr);
  cube.Resize(2, 2, 3);
  cube.SetVal(1, 2, 3, 4.5);
  TMatrix m(nullptr);
  m.Resize(3, 3);
  // Integer sources are copied as doubles; the bounds 9,9 are clamped to 2, so source (2,2)=7
  // lands at destination (3,3).
  m.CopyFrom(&im, 0, 0, 9, 9, 2, 2);
  EXPECT_EQ(m.GetVal(3, 3), 7);
  m.CopyFrom(&cube, 1, 1, 2, 2, 9, 1, 1);  // layer 9 is clamped to 3
  EXPECT_EQ(m.GetVal(1, 2), 4.5);
}

TEST(MatrixCore, RandomGaussFill) {
  TMatrix m(nullptr);
  m.Resize(100, 100);
  // With 10000 samples of mean 5 and deviation 2, the mean must be near 5 and the variance near 4.
  m.FillRandomGauss(5, 2);
  double mean, var;
  m.MeanVar(0, 0, 0, 0, mean, var);
  EXPECT_NEAR(mean, 5, 0.1);
  EXPECT_NEAR(var, 4, 0.2);
}
