// TMatrix: storage, size, element access, notifications, filling, copying and
// rearranging.
#include "base/QYR_dstruct.h"
#include "math/QYR_matrix.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <typeinfo>

#include "math/internal/QYR_matrix_impl.h"

namespace qyr {

using namespace matimpl;

// Display names in the order of TDistMode, so a mode's position in that enum indexes its name
// here: dmJaccard is entry 0 and dmUserDef is entry 5.
const std::array<std::string_view, 6> DistModeId = {"Jaccard coefficient", "Manhattan",        "Euclidean",
                                                    "squared Euclidean",   "Dice coefficient", "user defined"};

// The store starts as one element, matching the default 1 x 1 size and FLd of 1; lack of memory
// raises EQYRMatrixError through Fail.
TMatrix::TMatrix(TComponent* AOwner) : TMatrixTemplate(AOwner) {
  try {
    FMat.assign(1, 0.0);
  } catch (const std::bad_alloc&) {
    Fail("not enough memory on heap");
  }
}

TMatrix::~TMatrix() = default;

void TMatrix::Assign(const TPersistent* Source) {
  // Copies the store together with FLd, because the store is laid out in columns of FLd rows; no
  // change is notified here, and any source other than a TMatrix goes to TComponent::Assign.
  if (auto* src = dynamic_cast<const TMatrix*>(Source)) {
    if (src == this) return;
    FMat = src->FMat;
    FNCol = src->FNCol;
    FNRow = src->FNRow;
    FLd = src->FLd;
    FDataID = src->FDataID;
    FPrecis = src->FPrecis;
    // OnSortExchange stays: a data table binds it to carry its headers and cell states
    // along with its matrix's sorts, and a copy takes none of its source's bindings.
    OnChange = src->OnChange;
    OnCalcDistance = src->OnCalcDistance;
    return;
  }
  TComponent::Assign(Source);
}

void TMatrix::AssignTo(TPersistent* Dest) const {
  // Served when this matrix is an instance of the destination's class.
  if (auto* d = dynamic_cast<TMatrix*>(Dest); d && (typeid(*d) == typeid(TMatrix) || typeid(*d) == typeid(*this))) {
    d->Assign(this);
    return;
  }
  TComponent::AssignTo(Dest);
}

bool TMatrix::Resize(int32_t Nc, int32_t Nr) {
  // Asking for the size the matrix already has answers true without notifying anyone.
  if (Nc == FNCol && Nr == FNRow) return true;
  if (Nc < 0) Nc = 0;
  if (Nr < 0) Nr = 0;
  // The store keeps at least one column of at least one row. For example, Resize(3, 0) sets FLd to
  // 1 and keeps 3 columns; the counts and FLd change only after the reallocation has succeeded.
  const int32_t ld = std::max(Nr, 1);
  if (!ReallocColumns(FMat, std::max(FNCol, 1), FLd, std::max(Nc, 1), ld)) Fail("not enough memory on heap");
  FLd = ld;
  FNCol = Nc;
  FNRow = Nr;
  Changed();
  return true;
}

bool TMatrix::ResizeAndClear(int32_t Nc, int32_t Nr) {
  // Resize notifies, and a handler may free this matrix, so Fill runs only while the matrix is
  // still alive.
  const TAlive alive(this);
  const bool r = Resize(Nc, Nr);
  if (r && !alive.Gone()) Fill(0);
  return r;
}

void TMatrix::SetNCols(int32_t Nc) { Resize(Nc < 0 ? 0 : Nc, FNRow); }
void TMatrix::SetNRows(int32_t Nr) { Resize(FNCol, Nr < 0 ? 0 : Nr); }

void TMatrix::Clone(const TMatrix* MatSource) {
  if (!MatSource) return;
  if (MatSource == this) {
    Changed();
    return;
  }
  if (!ChangeHeard()) {
    // Nobody listens to the notifications: the source's store is copied at once (a
    // failure leaves this matrix as it was).
    std::vector<double> store;
    try {
      store = MatSource->FMat;
    } catch (const std::bad_alloc&) {
      Fail("not enough memory on heap");
    }
    FMat.swap(store);
    // The source's FLd comes with its store, so that Idx and ColPtr keep matching the copied
    // layout.
    FLd = MatSource->FLd;
    FNCol = MatSource->FNCol;
    FNRow = MatSource->FNRow;
    Changed();
    return;
  }
  // With listeners, elements go through SetVal one by one; each changed element notifies, and the
  // copy stops at once if a handler frees the matrix.
  const TAlive alive(this);
  Resize(MatSource->FNCol, MatSource->FNRow);
  if (alive.Gone()) return;
  for (int32_t c = 1; c <= FNCol; ++c)
    for (int32_t r = 1; r <= FNRow; ++r) {
      SetVal(c, r, MatSource->GetVal(c, r));
      if (alive.Gone()) return;
    }
  Changed();
}

void TMatrix::SetVal(int32_t Nc, int32_t Nr, double Value) {
  // Writes outside 1..FNCol or 1..FNRow are ignored without a notification.
  if (Nc < 1 || Nc > FNCol || Nr < 1 || Nr > FNRow) return;
  double& e = FMat[Idx(Nc, Nr)];
  if (HoldsValue(e, Value)) return;
  e = Value;
  Changed();
}

void TMatrix::SetFPrecis(int32_t ix, int32_t value) {
  // The precision is clamped to -1..25. Any ix above 1 selects the second entry; 1, 0 and negative
  // values select the first.
  value = std::clamp(value, -1, 25);
  if (ix > 1)
    FPrecis[1] = value;
  else
    FPrecis[0] = value;
}

bool TMatrix::SortExchange(uint8_t ExchgWhat, int32_t index1, int32_t index2, int32_t first, int32_t last) {
  // This matrix is passed as the object to watch, and the answer is false when the handler freed
  // it.
  return RaiseEvent(this, OnSortExchange, this, ExchgWhat, index1, index2, first, last);
}


bool TMatrix::Block(int32_t& LoC, int32_t& LoR, int32_t& HiC, int32_t& HiR) const {
  // Both ranges are computed into separate flags rather than joined with &&, so both pairs of
  // bounds are always normalised.
  bool a = ValidRange(LoC, HiC, FNCol);
  bool b = ValidRange(LoR, HiR, FNRow);
  return a && b;
}

std::vector<double> TMatrix::BlockValues(int32_t LoC, int32_t LoR, int32_t HiC, int32_t HiR) const {
  std::vector<double> v;
  try {
    // Expects a normalised block. The count is multiplied in size_t so a large block cannot
    // overflow int32, and a count beyond max_size (length_error) is reported as lack of memory
    // too.
    v.reserve(static_cast<std::size_t>(HiC - LoC + 1) * static_cast<std::size_t>(HiR - LoR + 1));
  } catch (const std::bad_alloc&) {
    Fail("not enough memory on heap");
  } catch (const std::length_error&) {
    Fail("not enough memory on heap");
  }
  for (int32_t c = LoC; c <= HiC; ++c) {
    const double* p = ColPtr(c);
    // Values are appended column by column. Rows LoR..HiR are offsets LoR-1..HiR-1 of the column,
    // so a block of columns 2..3 and rows 1..2 gives (2,1), (2,2), (3,1), (3,2).
    v.insert(v.end(), p + (LoR - 1), p + HiR);
  }
  return v;
}

// ---------------------------------------------------------------- filling

void TMatrix::Fill(double value) {
  std::fill(FMat.begin(), FMat.end(), value);
  Changed();
}

void TMatrix::FillDiag(double value) {
  // Only the first min(FNCol, FNRow) diagonal elements are written. With 3 columns and 5 rows that
  // is (1,1) to (3,3); every other element keeps its value.
  const int32_t n = std::min(FNCol, FNRow);
  for (int32_t i = 1; i <= n; ++i) FMat[Idx(i, i)] = value;
  Changed();
}

void TMatrix::FillRandomUniform(double RangeLow, double RangeHigh) {
  for (int32_t c = 1; c <= FNCol; ++c) {
    double* p = ColPtr(c);
    // Only the FNRow used rows of each column are written, and the whole fill notifies once.
    for (int32_t r = 0; r < FNRow; ++r) p[r] = RangeLow + Random() * (RangeHigh - RangeLow);
  }
  Changed();
}

// ---------------------------------------------------------------- copying

void TMatrix::CopyFrom(const TMatrix* MatSource, int32_t SourceColLo, int32_t SourceRowLo, int32_t SourceColHi,
                       int32_t SourceRowHi, int32_t DestCol, int32_t DestRow) {
  if (!MatSource) return;
  CopySourceRange(SourceColLo, SourceColHi, MatSource->FNCol);
  CopySourceRange(SourceRowLo, SourceRowHi, MatSource->FNRow);
  // The recursion ends because the snapshot is a different object. The snapshot is an ownerless
  // full copy made through Assign.
  if (MatSource == this) {
    // Copy through a snapshot so that overlapping blocks read the original values.
    TMatrix tmp(nullptr);
    tmp.Assign(this);
    tmp.OnChange = nullptr;
    CopyFrom(&tmp, SourceColLo, SourceRowLo, SourceColHi, SourceRowHi, DestCol, DestRow);
    return;
  }
  CopyElems(SourceColLo, SourceRowLo, SourceColHi, SourceRowHi, DestCol, DestRow,
            [MatSource](int32_t c, int32_t r) { return MatSource->GetVal(c, r); });
}

void TMatrix::CopyFrom(const TIntMatrix* MatSource, int32_t SourceColLo, int32_t SourceRowLo, int32_t SourceColHi,
                       int32_t SourceRowHi, int32_t DestCol, int32_t DestRow) {
  if (!MatSource) return;
  CopySourceRange(SourceColLo, SourceColHi, MatSource->NrOfColumns());
  CopySourceRange(SourceRowLo, SourceRowHi, MatSource->NrOfRows());
  CopyElems(SourceColLo, SourceRowLo, SourceColHi, SourceRowHi, DestCol, DestRow,
            [MatSource](int32_t c, int32_t r) { return static_cast<double>(MatSource->GetVal(c, r)); });
}

void TMatrix::CopyFrom(const TMat3D* MatSource, int32_t SourceColLo, int32_t SourceRowLo, int32_t SourceColHi,
                       int32_t SourceRowHi, int32_t SourceLayer, int32_t DestCol, int32_t DestRow) {
  if (!MatSource) return;
  CopySourceRange(SourceColLo, SourceColHi, MatSource->NrOfColumns());
  CopySourceRange(SourceRowLo, SourceRowHi, MatSource->NrOfRows());
  ClampBound(SourceLayer, MatSource->NrOfLayers());
  CopyElems(SourceColLo, SourceRowLo, SourceColHi, SourceRowHi, DestCol, DestRow,
            [MatSource, SourceLayer](int32_t c, int32_t r) { return MatSource->GetVal(c, r, SourceLayer); });
}

// ---------------------------------------------------------------- rearranging

void TMatrix::ExchangeColumns(int32_t c1, int32_t c2) {
  if (c1 < 1 || c1 > FNCol || c2 < 1 || c2 > FNCol)
    Fail("ExchangeColumns: column index out of range");
  // A column is FLd contiguous doubles, so whole columns swap as one range.
  if (c1 != c2) std::swap_ranges(ColPtr(c1), ColPtr(c1) + FLd, ColPtr(c2));
  Changed();
}

void TMatrix::ExchangeRows(int32_t r1, int32_t r2) {
  if (r1 < 1 || r1 > FNRow || r2 < 1 || r2 > FNRow) Fail("ExchangeRows: row index out of range");
  if (r1 != r2)
    for (int32_t c = 1; c <= FNCol; ++c) std::swap(FMat[Idx(c, r1)], FMat[Idx(c, r2)]);
  Changed();
}

void TMatrix::MirrorColumns() {
  // Columns are paired from both ends: 5 columns swap 1↔5 and 2↔4, and column 3 stays.
  for (int32_t i = 1, j = FNCol; i < j; ++i, --j) std::swap_ranges(ColPtr(i), ColPtr(i) + FLd, ColPtr(j));
  Changed();
}

void TMatrix::MirrorRows() {
  for (int32_t c = 1; c <= FNCol; ++c) std::reverse(ColPtr(c), ColPtr(c) + FNRow);
  Changed();
}

bool TMatrix::Transpose() {
  // The new store has max(FNRow, 1) columns of max(FNCol, 1) rows. Element (c, r), 0-based, moves
  // from c*FLd+r to r*nld+c: with 3 columns and 2 rows, (2,1) goes from 5 to 5 and (1,0) from 2 to
  // 1.
  const int32_t ac = std::max(FNCol, 1);
  const int32_t nld = std::max(FNCol, 1);  // rows per column after the exchange
  const int32_t nac = std::max(FNRow, 1);
  std::vector<double> nm;
  try {
    nm.assign(static_cast<std::size_t>(nac) * static_cast<std::size_t>(nld), 0.0);
  } catch (const std::bad_alloc&) {
    Fail("not enough memory on heap");
  }
  // Blocked transposition: both stores are walked in tiles that stay in the cache.
  constexpr int32_t T = 32;
  for (int32_t c0 = 0; c0 < ac; c0 += T)
    for (int32_t r0 = 0; r0 < FLd; r0 += T) {
      const int32_t c1 = std::min(c0 + T, ac), r1 = std::min(r0 + T, FLd);
      for (int32_t c = c0; c < c1; ++c)
        for (int32_t r = r0; r < r1; ++r)
          nm[static_cast<std::size_t>(r) * nld + c] = FMat[static_cast<std::size_t>(c) * FLd + r];
    }
  // The store is swapped only after the copy is complete, so an allocation failure leaves the
  // matrix as it was.
  FMat.swap(nm);
  FLd = nld;
  std::swap(FNCol, FNRow);
  Changed();
  return true;
}

void TMatrix::Diff(int32_t Order) {
  // Only orders 1..10 below the row count run. Each pass works in place from the top, because
  // p[k+1] is read before it is overwritten. For example, the column 1, 4, 9, 16 with order 2
  // gives 3, 5, 7 and then 2, 2.
  if (Order <= 0 || Order > 10 || Order >= FNRow) return;
  for (int32_t pass = 0; pass < Order; ++pass)
    for (int32_t c = 1; c <= FNCol; ++c) {
      double* p = ColPtr(c);
      for (int32_t k = 0; k < FNRow - 1; ++k) p[k] = p[k + 1] - p[k];
    }
  // After Order passes the leading FNRow - Order rows hold the differences; the row count then
  // shrinks by Order.
  Resize(FNCol, FNRow - Order);
}

std::string TMatrix::CRCofData() const {
  TCRCLanes crc(8);
  for (int32_t c = 1; c <= FNCol; ++c) {
    const double* p = ColPtr(c);
    // Each column feeds only its FNRow used rows, so a matrix without rows adds nothing.
    crc.AddBlock(p, FNRow);
  }
  return crc.Digits();
}

}  // namespace qyr
