// The members of the matrices that take or give vectors, and the Gaussian fills.
#include <algorithm>
#include <cmath>
#include <new>

#include "math/QYR_math1.h"
#include "math/QYR_matrix.h"
#include "math/internal/QYR_matrix_impl.h"
#include "math/QYR_vector.h"

namespace qyr {

using namespace matimpl;

// ---------------------------------------------------------------- singular values

bool SingValDecompose(TMatrix* A, TMatrix* V, TVector* W) {
  // Rejects null arguments and the case where A and V are the same matrix, because A is
  // overwritten in place while V receives the second factor.
  if (!A || !V || !W || A == V) return false;
  const int32_t m = A->NrOfRows(), n = A->NrOfColumns();
  // V must be exactly n×n and W must hold n elements, where n is A's column count. A matrix with
  // no columns is rejected. A's row count m is not checked against n here.
  if (V->NrOfColumns() != n || V->NrOfRows() != n || W->NrOfElem() != n || n == 0) return false;
  TSvdOutcome r;
  std::vector<double> w;
  // The work buffer is allocated inside the try, so a std::bad_alloc from the buffer or from
  // SvdOnStore reaches the caller as EQYRMatrixError.
  try {
    w.assign(static_cast<std::size_t>(n), 0.0);
    // A becomes U in place.
    r = SvdOnStore(A->FMat.data(), m, n, A->FLd, V->FMat.data(), V->FLd, w.data());
  } catch (const std::bad_alloc&) {
    throw EQYRMatrixError("not enough memory on heap");
  }
  // A NotFinite outcome returns false before W is written or either matrix is marked changed.
  if (r == TSvdOutcome::NotFinite) return false;
  // W is 1-based while the buffer is 0-based, so buffer slot i-1 goes to element i.
  for (int32_t i = 1; i <= n; ++i) W->SetVal(i, w[static_cast<std::size_t>(i - 1)]);
  A->Changed();
  V->Changed();
  // Any outcome other than NotFinite still copies the values and marks both matrices changed, but
  // only Done reports success.
  return r == TSvdOutcome::Done;
}

// ---------------------------------------------------------------- TMatrix

void TMatrix::FillRandomGauss(double Mean, double StdDev) {
  // Fills column by column through ColPtr, writing only the FNRow used entries of each column of
  // the FLd-strided store. Each GRandom draw is multiplied by StdDev and shifted by Mean.
  for (int32_t c = 1; c <= FNCol; ++c) {
    double* p = ColPtr(c);
    for (int32_t r = 0; r < FNRow; ++r) p[r] = GRandom() * StdDev + Mean;
  }
  Changed();
}

namespace {
// A row (AlongRow) or a column of a matrix into a vector: the range along the line is
// normalised, the fixed index clamped to 1..count and the range cut to the vector's
// length; the vector (not resized) is cleared and receives the elements.
template <class FMat, class Vec>
void LineToVec(const FMat& m, Vec* DestVec, bool AlongRow, int32_t Fixed, int32_t First, int32_t Last) {
  if (!DestVec) return;
  if (AlongRow) {
    m.MakeValidColRange(First, Last);
    ClampBound(Fixed, m.NrOfRows());
  } else {
    m.MakeValidRowRange(First, Last);
    ClampBound(Fixed, m.NrOfColumns());
  }
  // The range is cut to fit the vector. For example, columns 3..10 (8 values) into a 5-element
  // vector gives Last = 3 + 5 - 1 = 7.
  if (DestVec->NrOfElem() < Last - First + 1) Last = First + DestVec->NrOfElem() - 1;
  // Elements past the copied range stay zero.
  DestVec->Fill(0);
  for (int32_t k = 1; k <= Last - First + 1; ++k)
    DestVec->SetVal(k, AlongRow ? m.GetVal(First + k - 1, Fixed) : m.GetVal(Fixed, First + k - 1));
}
}  // namespace

void TMatrix::CopyRowToVec(TVector* DestVec, int32_t Row, int32_t FirstCol, int32_t LastCol) const {
  LineToVec(*this, DestVec, true, Row, FirstCol, LastCol);
}

void TMatrix::CopyColToVec(TVector* DestVec, int32_t Col, int32_t FirstRow, int32_t LastRow) const {
  LineToVec(*this, DestVec, false, Col, FirstRow, LastRow);
}

void TMatrix::CopyFromVec(const TVector* VecSource, int32_t Source1stElem, int32_t SourceLastElem, int32_t DestCol,
                          int32_t DestRow) {
  // This overload copies along dimY, so the vector's elements go down one column.
  CopyFromVec(TDims::dimY, VecSource, Source1stElem, SourceLastElem, DestCol, DestRow);
}

void TMatrix::CopyFromVec(TDims Dim, const TVector* VecSource, int32_t Source1stElem, int32_t SourceLastElem,
                          int32_t DestCol, int32_t DestRow) {
  if (!VecSource) return;
  // The element range is normalised by reference before Dim is checked.
  VecSource->MakeValidElemRange(Source1stElem, SourceLastElem);
  // A Dim other than dimX or dimY copies nothing but still marks the matrix changed.
  if (Dim != TDims::dimX && Dim != TDims::dimY) {
    Changed();
    return;
  }
  const bool x = Dim == TDims::dimX;
  // The source is a one-row rectangle for dimX and a one-column rectangle for dimY. Its coordinate
  // along the vector is the element number, so the lambda reads element c or r accordingly.
  CopyElems(x ? Source1stElem : 1, x ? 1 : Source1stElem, x ? SourceLastElem : 1, x ? 1 : SourceLastElem, DestCol,
            DestRow, [VecSource, x](int32_t c, int32_t r) { return VecSource->GetVal(x ? c : r); });
}

namespace {
// The minimum, maximum, sum or mean of n values get(i), i = 1..n; the mean as every mean of
// the library is found.
template <class GetF>
double Aggregate(TEdgeOp op, int32_t n, GetF get) {
  // MeanOf passes 0-based positions, which are shifted back to the 1-based get.
  if (op == TEdgeOp::eopMean)
    return meanvarimpl::MeanOf(n, [&get](std::ptrdiff_t k) { return get(static_cast<int32_t>(k + 1)); });
  // Start values are MaxDoubleConst for the minimum, its negative for the maximum, and 0 for a
  // sum. With n = 0 these start values are what is returned.
  double a = op == TEdgeOp::eopMin ? MaxDoubleConst : op == TEdgeOp::eopMax ? -MaxDoubleConst : 0.0;
  for (int32_t i = 1; i <= n; ++i) {
    const double v = get(i);
    switch (op) {
      case TEdgeOp::eopMin:
        if (v < a) a = v;
        break;
      case TEdgeOp::eopMax:
        if (v > a) a = v;
        break;
      // Every op other than min, max and mean is summed.
      default: a += v;
    }
  }
  return a;
}

// Dest element r := the mean of row r of a column-major store of Cols columns.
template <class T>
void MeansOfRows(const T* P, int32_t Ld, int32_t Cols, int32_t Rows, TVector* Dest) {
  // RowMoments reports each row with a 0-based index, which becomes Dest's 1-based element r+1.
  // Dest must already hold Rows elements.
  meanvarimpl::RowMoments<1>(P, Ld, Cols, Rows, [Dest](std::ptrdiff_t r, const meanvarimpl::TSums& m) {
    Dest->SetVal(static_cast<int32_t>(r + 1), m.Mean());
  });
}
}  // namespace

void TMatrix::MeanVec(TDims Dim, TVector* Means) const {
  if (!Means) return;
  // dimX yields one mean per column and dimY one per row. Any other Dim leaves Means unchanged.
  if (Dim == TDims::dimX) {
    Means->SetVecSize(FNCol);
    for (int32_t c = 1; c <= FNCol; ++c)
      Means->SetVal(c, meanvarimpl::Moments<1>(meanvarimpl::ColumnMajorBlock(ColPtr(c), FLd, 1, FNRow)).Mean());
  } else if (Dim == TDims::dimY) {
    Means->SetVecSize(FNRow);
    MeansOfRows(FMat.data(), FLd, FNCol, FNRow, Means);
  }
}

bool TMatrix::Histogram(int32_t LoX, int32_t LoY, int32_t HiX, int32_t HiY, double FirstBin, double LastBin,
                        double BinWidth, TIntVector* Histo, int32_t& Underflow, int32_t& Overflow,
                        int32_t& MaxCnt) const {
  // The bin count comes from the span and the width. For example, FirstBin 0, LastBin 10 and width
  // 2 round to 5 bins.
  const double ne = std::round(std::fabs(LastBin - FirstBin) / BinWidth);
  // The negated test also rejects a NaN count, not only counts above 500.
  if (!Histo || !(ne <= 500)) return false;
  const int32_t NE = static_cast<int32_t>(ne);
  // Histo is sized, zeroed and the counters reset before the block is checked, so a false from
  // Block still leaves an empty histogram and returns true.
  if (NE != Histo->NrOfElem()) Histo->SetIntVecSize(NE);
  Histo->Fill(0);
  Underflow = Overflow = MaxCnt = 0;
  if (!Block(LoX, LoY, HiX, HiY)) return true;
  for (int32_t c = LoX; c <= HiX; ++c)
    for (int32_t r = LoY; r <= HiY; ++r) {
      const double v = FMat[Idx(c, r)];
      // The negated comparison counts NaN values as underflow.
      if (!(v >= FirstBin)) {
        ++Underflow;
      } else if (v < LastBin + BinWidth) {
        // The bin is 1-based. With FirstBin 0 and width 2, v = 3 gives floor(1.5)+1 = 2, while v =
        // 10 gives bin 6, which exceeds the 5 bins and becomes overflow.
        const double bb = std::floor((v - FirstBin) / BinWidth) + 1;
        // Values beyond the last bin that the vector has count as overflow.
        if (bb > Histo->NrOfElem()) {
          ++Overflow;
          continue;
        }
        const int32_t b = static_cast<int32_t>(bb);
        Histo->SetVal(b, Histo->GetVal(b) + 1);
        // MaxCnt follows the largest bin count seen so far.
        MaxCnt = std::max(MaxCnt, Histo->GetVal(b));
      } else {
        ++Overflow;
      }
    }
  return true;
}


// orVert gives one value per row, taken across the columns. Any other orientation gives one value
// per column, taken down the rows.
void TMatrix::EdgeVector(TOrientation Orient, TEdgeOp EdgeOp, TVector*& DestVec) const {
  if (!DestVec) return;
  if (Orient == TOrientation::orVert) {
    // With no rows the vector keeps its old size.
    if (FNRow > 0) DestVec->SetVecSize(FNRow);
    if (EdgeOp == TEdgeOp::eopMean) {
      // Row means go through the shared row pass rather than Aggregate, so they match the means
      // MeanVec computes.
      MeansOfRows(FMat.data(), FLd, FNCol, FNRow, DestVec);
      return;
    }
    for (int32_t r = 1; r <= FNRow; ++r)
      DestVec->SetVal(r, Aggregate(EdgeOp, FNCol, [&](int32_t c) { return FMat[Idx(c, r)]; }));
  } else {
    if (FNCol > 0) DestVec->SetVecSize(FNCol);
    for (int32_t c = 1; c <= FNCol; ++c)
      DestVec->SetVal(c, Aggregate(EdgeOp, FNRow, [&](int32_t r) { return FMat[Idx(c, r)]; }));
  }
}

void TMatrix::StandardizeDim(bool Columns, TVector* Means, TVector* StdDevs) {
  const int32_t n = Columns ? FNCol : FNRow;
  // The rows' moments all at once (each row is changed only after its own are found).
  std::vector<meanvarimpl::TSums> rows(Columns ? 0 : static_cast<std::size_t>(std::max(FNRow, 0)));
  if (!Columns)
    meanvarimpl::RowMoments<2>(FMat.data(), FLd, FNCol, FNRow, [&rows](std::ptrdiff_t r, const meanvarimpl::TSums& m) {
      rows[static_cast<std::size_t>(r)] = m;
    });
  // Means and StdDevs are not resized here and must already hold n elements.
  for (int32_t i = 1; i <= n; ++i) {
    // The mean and the deviation as MeanVar finds them; the deviation from the moments,
    // not as the root of a variance that may lie below the normal doubles.
    const meanvarimpl::TSums sums =
        Columns ? meanvarimpl::Moments<2>(meanvarimpl::ColumnMajorBlock(ColPtr(i), FLd, 1, FNRow))
                : rows[static_cast<std::size_t>(i - 1)];
    // Mean and deviation are read before the line is overwritten.
    const double m = sums.Mean(), sd = sums.StdDevOr1();
    // Each value's distance from the first mean less the correction (data far from zero
    // keep their digits); a line with a NaN or infinite value becomes NaN.
    if (sd > 0 || std::isnan(sd)) {
      if (Columns)
        for (int32_t r = 1; r <= FNRow; ++r) FMat[Idx(i, r)] = sums.Standardized(FMat[Idx(i, r)], sd);
      else
        for (int32_t c = 1; c <= FNCol; ++c) FMat[Idx(c, i)] = sums.Standardized(FMat[Idx(c, i)], sd);
    }
    if (Means) Means->SetVal(i, m);
    if (StdDevs) StdDevs->SetVal(i, sd);
  }
  Changed();
}

void TMatrix::StandardizeColumns(TVector* Means, TVector* StdDevs) { StandardizeDim(true, Means, StdDevs); }
void TMatrix::StandardizeRows(TVector* Means, TVector* StdDevs) { StandardizeDim(false, Means, StdDevs); }

void TMatrix::MeanCenterDim(bool Columns, TVector* Means) {
  const int32_t n = Columns ? FNCol : FNRow;
  // Unlike the standardising path, Means is resized to n here.
  if (Means) Means->SetVecSize(n);
  // All row means are gathered in one pass over the column-major store before any row is shifted.
  std::vector<double> rows(Columns ? 0 : static_cast<std::size_t>(std::max(FNRow, 0)));
  if (!Columns)
    meanvarimpl::RowMoments<1>(FMat.data(), FLd, FNCol, FNRow, [&rows](std::ptrdiff_t r, const meanvarimpl::TSums& m) {
      rows[static_cast<std::size_t>(r)] = m.Mean();
    });
  for (int32_t i = 1; i <= n; ++i) {
    double m;
    if (Columns) {
      m = meanvarimpl::Moments<1>(meanvarimpl::ColumnMajorBlock(ColPtr(i), FLd, 1, FNRow)).Mean();
      // The column mean is computed in full before any of its values is changed.
      for (int32_t r = 1; r <= FNRow; ++r) FMat[Idx(i, r)] -= m;
    } else {
      m = rows[static_cast<std::size_t>(i - 1)];
      for (int32_t c = 1; c <= FNCol; ++c) FMat[Idx(c, i)] -= m;
    }
    if (Means) Means->SetVal(i, m);
  }
  Changed();
}

void TMatrix::MeanCenterColumns(TVector* Means) { MeanCenterDim(true, Means); }
void TMatrix::MeanCenterRows(TVector* Means) { MeanCenterDim(false, Means); }

void TMatrix::QNormalizeDim(bool Columns, double RefQuant, TVector* Medians, TVector* QuantDiffs) {
  const int32_t n = Columns ? FNCol : FNRow;
  for (int32_t i = 1; i <= n; ++i) {
    double q, med;
    if (Columns) {
      // Both quantiles cover the whole column, taken as the block from (i,1) to (i,FNRow). Each
      // line's quantiles are found before that line is changed.
      q = Percentile(RefQuant, i, 1, i, FNRow);
      med = Percentile(50, i, 1, i, FNRow);
    } else {
      q = Percentile(RefQuant, 1, i, FNCol, i);
      med = Percentile(50, 1, i, FNCol, i);
    }
    // For example, RefQuant 75 with a median of 4 and a quantile of 6 gives d = 2, so a value of 8
    // becomes 2.
    const double d = std::fabs(med - q);
    // A zero or NaN spread leaves the line unchanged. Medians and QuantDiffs are not resized.
    if (d > 0) {
      if (Columns)
        for (int32_t r = 1; r <= FNRow; ++r) FMat[Idx(i, r)] = (FMat[Idx(i, r)] - med) / d;
      else
        for (int32_t c = 1; c <= FNCol; ++c) FMat[Idx(c, i)] = (FMat[Idx(c, i)] - med) / d;
    }
    if (Medians) Medians->SetVal(i, med);
    if (QuantDiffs) QuantDiffs->SetVal(i, d);
  }
  Changed();
}

void TMatrix::QNormalizeColumns(double RefQuant, TVector* Medians, TVector* QuantDiffs) {
  QNormalizeDim(true, RefQuant, Medians, QuantDiffs);
}
void TMatrix::QNormalizeRows(double RefQuant, TVector* Medians, TVector* QuantDiffs) {
  QNormalizeDim(false, RefQuant, Medians, QuantDiffs);
}

bool TMatrix::Multiply(TVector* VecB, TVector* VecRes) {
  // VecB must have FNCol elements, and the result has FNRow.
  if (!VecB || !VecRes || FNCol != VecB->NrOfElem()) return false;
  // The product is computed aside, so VecRes may be VecB itself.
  std::vector<double> res(static_cast<std::size_t>(FNRow), 0.0);
  for (int32_t c = 1; c <= FNCol; ++c) {
    const double b = VecB->GetVal(c);
    const double* p = ColPtr(c);
    // The store is walked column by column, adding column c scaled by element c of VecB to every
    // row's running sum.
    for (int32_t r = 0; r < FNRow; ++r) res[r] += p[r] * b;
  }
  VecRes->SetVecSize(FNRow);
  for (int32_t r = 1; r <= FNRow; ++r) VecRes->SetVal(r, res[static_cast<std::size_t>(r - 1)]);
  Changed();
  return true;
}

bool TMatrix::TransposeAndMultiply(TVector* VecB, TVector* VecRes) {
  // VecB must have FNRow elements, and the result has FNCol.
  if (!VecB || !VecRes || FNRow != VecB->NrOfElem()) return false;
  // VecB is read before VecRes (which may be VecB itself) is sized.
  std::vector<double> b(static_cast<std::size_t>(FNRow));
  for (int32_t r = 1; r <= FNRow; ++r) b[static_cast<std::size_t>(r - 1)] = VecB->GetVal(r);
  VecRes->SetVecSize(FNCol);
  for (int32_t c = 1; c <= FNCol; ++c) {
    const double* p = ColPtr(c);
    double s = 0.0;
    // Result element c is the dot product of column c with VecB.
    for (int32_t r = 0; r < FNRow; ++r) s += p[r] * b[r];
    VecRes->SetVal(c, s);
  }
  Changed();
  return true;
}

// ---------------------------------------------------------------- TIntMatrix

void TIntMatrix::CopyRowToVec(TIntVector* DestVec, int32_t Row, int32_t FirstCol, int32_t LastCol) const {
  LineToVec(*this, DestVec, true, Row, FirstCol, LastCol);
}

void TIntMatrix::CopyColToVec(TIntVector* DestVec, int32_t Col, int32_t FirstRow, int32_t LastRow) const {
  LineToVec(*this, DestVec, false, Col, FirstRow, LastRow);
}

void TIntMatrix::MeanVec(TDims Dim, TVector* Means) const {
  RequireDense("MeanVec");
  if (!Means) return;
  if (Dim == TDims::dimX) {
    Means->SetVecSize(FNCol);
    for (int32_t c = 1; c <= FNCol; ++c)
      Means->SetVal(
          c, meanvarimpl::Moments<1>(meanvarimpl::ColumnMajorBlock(FMat.data() + Idx(c, 1), FLd, 1, FNRow)).Mean());
  } else if (Dim == TDims::dimY) {
    Means->SetVecSize(FNRow);
    MeansOfRows(FMat.data(), FLd, FNCol, FNRow, Means);
  }
}

namespace {
// VecRes (sized to n, possibly VecB itself) := the products of n matrix lines with VecB's
// m elements, in 32-bit arithmetic; Elem(i, k) is element k of line i.
template <class ElemF>
void IntLinesTimesVec(TIntVector* VecB, TIntVector* VecRes, int32_t n, int32_t m, ElemF Elem) {
  // VecB is copied before VecRes is resized, so both may be the same vector.
  std::vector<uint32_t> b(static_cast<std::size_t>(m));
  for (int32_t k = 1; k <= m; ++k) b[static_cast<std::size_t>(k - 1)] = static_cast<uint32_t>(VecB->GetVal(k));
  VecRes->SetIntVecSize(n);
  for (int32_t i = 1; i <= n; ++i) {
    uint32_t s = 0;
    // Unsigned arithmetic makes overflow wrap modulo 2^32. The sum is then cast back to int32_t.
    for (int32_t k = 1; k <= m; ++k) s += static_cast<uint32_t>(Elem(i, k)) * b[static_cast<std::size_t>(k - 1)];
    VecRes->SetVal(i, static_cast<int32_t>(s));
  }
}
}  // namespace

bool TIntMatrix::Multiply(TIntVector* VecB, TIntVector* VecRes) {
  // Sparse matrices are refused with false rather than through RequireDense.
  if (!VecB || !VecRes || FIsSparse || FNCol != VecB->NrOfElem()) return false;
  // Each line is a row, and Elem reads column c of row r.
  IntLinesTimesVec(VecB, VecRes, FNRow, FNCol, [&](int32_t r, int32_t c) { return FMat[Idx(c, r)]; });
  Changed();
  return true;
}

bool TIntMatrix::TransposeAndMultiply(TIntVector* VecB, TIntVector* VecRes) {
  if (!VecB || !VecRes || FIsSparse || FNRow != VecB->NrOfElem()) return false;
  // Each line is a column, and Elem reads row r of column c, giving the transpose product.
  IntLinesTimesVec(VecB, VecRes, FNCol, FNRow, [&](int32_t c, int32_t r) { return FMat[Idx(c, r)]; });
  Changed();
  return true;
}

void TIntMatrix::EdgeVector(TOrientation Orient, TEdgeOp EdgeOp, TVector*& DestVec) const {
  RequireDense("EdgeVector");
  if (!DestVec) return;
  if (Orient == TOrientation::orVert) {
    if (FNRow > 0) DestVec->SetVecSize(FNRow);
    if (EdgeOp == TEdgeOp::eopMean) {
      MeansOfRows(FMat.data(), FLd, FNCol, FNRow, DestVec);
      return;
    }
    for (int32_t r = 1; r <= FNRow; ++r)
      DestVec->SetVal(r, Aggregate(EdgeOp, FNCol, [&](int32_t c) { return static_cast<double>(FMat[Idx(c, r)]); }));
  } else {
    if (FNCol > 0) DestVec->SetVecSize(FNCol);
    for (int32_t c = 1; c <= FNCol; ++c)
      DestVec->SetVal(c, Aggregate(EdgeOp, FNRow, [&](int32_t r) { return static_cast<double>(FMat[Idx(c, r)]); }));
  }
}

// ---------------------------------------------------------------- TMat3D, TMat4D

void TMat3D::FillRandomGauss(double Mean, double StdDev) {
  // Every stored element is filled in storage order.
  for (double& v : FMat) v = GRandom() * StdDev + Mean;
  Changed();
}

void TMat4D::FillRandomGauss(double Mean, double StdDev) {
  // Every (x, y, z, t) position is visited through Idx, with t varying fastest.
  for (int32_t x = 1; x <= FNCol; ++x)
    for (int32_t y = 1; y <= FNRow; ++y)
      for (int32_t z = 1; z <= FNumZ; ++z)
        for (int32_t t = 1; t <= FNumT; ++t) FMat[Idx(x, y, z, t)] = GRandom() * StdDev + Mean;
  Changed();
}

}  // namespace qyr
