// TIntMatrix: the integer matrix, kept densely (column by column) or sparsely (a sorted
// list of column, row, value triples).
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>

#include "base/QYR_dstruct.h"
#include "math/QYR_matrix.h"
#include "math/internal/QYR_matrix_impl.h"
#include "math/internal/QYR_meanvar_impl.h"
#include "platform/Rollback.h"

namespace qyr {

using namespace matimpl;

namespace {
// Serves as the "no position yet" low corner of an empty sparse bounding box and as the bound for
// size checks on the sparse list.
constexpr int32_t MaxInt = 2147483647;
// Orders triples by column, then by row. The sparse list is kept sorted this way. For example,
// (2,9) comes before (3,1), and (3,1) comes before (3,4).
inline bool Before(const TSpMatElemInt& e, int32_t c, int32_t r) {
  return e.colidx != c ? e.colidx < c : e.rowidx < r;
}
// Adds through uint32_t so that an overflow wraps modulo 2^32 instead of being signed overflow.
// For example, IntWrapAdd(2147483647, 1) gives -2147483648.
inline int32_t IntWrapAdd(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
// Subtracts in the same wrapping way, so IntWrapSub(-2147483648, 1) gives 2147483647.
inline int32_t IntWrapSub(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
// Multiplies modulo 2^32 and keeps the low 32 bits of the product. For example, IntWrapMul(65536,
// 65536) gives 0.
inline int32_t IntWrapMul(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}
}  // namespace

// A new matrix is dense, with a one-element store. The dense paths guard against an empty FMat,
// and Fail reports an allocation failure.
TIntMatrix::TIntMatrix(TComponent* AOwner) : TMatrixTemplate(AOwner) {
  try {
    FMat.assign(1, 0);
  } catch (const std::bad_alloc&) {
    Fail("not enough memory on heap");
  }
}

// The unique_ptr owns the new matrix while the sparse setup runs. If SparseReserve fails, the
// object is freed, and only on success does the caller receive the raw pointer. FAllocBy is raised
// to at least 1 so that the growth loop in SparseReserve always advances.
TIntMatrix* TIntMatrix::CreateSparse(TComponent* AOwner, int32_t AllocBy) {
  auto m = std::make_unique<TIntMatrix>(AOwner);
  m->FIsSparse = true;
  m->FMat.clear();
  m->FMat.shrink_to_fit();
  m->FNCol = 0;
  m->FNRow = 0;
  m->FAllocBy = std::max(AllocBy, 1);
  m->SparseReserve(static_cast<std::size_t>(m->FAllocBy));
  m->ResetBox();
  return m.release();
}

TIntMatrix::~TIntMatrix() = default;

// Guards operations that read FMat directly. A sparse matrix has no dense store, so these fail by
// name.
void TIntMatrix::RequireDense(const char* Routine) const {
  if (FIsSparse) Fail(std::string(Routine) + ": not available for a sparse matrix");
}

// Index is 1-based. A dense matrix or an index outside 1..size yields a value-initialized element
// instead of failing.
TSpMatElemInt TIntMatrix::SparseElem(int32_t Index) const {
  if (!FIsSparse || Index < 1 || Index > static_cast<int32_t>(FSpMat.size())) return {};
  return FSpMat[static_cast<std::size_t>(Index - 1)];
}

// Puts the low corner at MaxInt and the high corner at 1, so low exceeds high. The quick reject in
// GetVal then turns down any position before it searches.
void TIntMatrix::ResetBox() {
  FSparseLowCol = MaxInt;
  FSparseLowRow = MaxInt;
  FSparseHighCol = 1;
  FSparseHighRow = 1;
}

// Only widens the box. Resize is the only place that narrows it again.
void TIntMatrix::BoxInclude(int32_t c, int32_t r) {
  FSparseLowCol = std::min(FSparseLowCol, c);
  FSparseHighCol = std::max(FSparseHighCol, c);
  FSparseLowRow = std::min(FSparseLowRow, r);
  FSparseHighRow = std::max(FSparseHighRow, r);
}

// The list grows geometrically, in steps of at least FAllocBy triples.
void TIntMatrix::SparseReserve(std::size_t Needed) {
  // Returns early only when both the bookkeeping count and the real capacity already cover Needed.
  if (Needed <= static_cast<std::size_t>(FNumAllocated) && FSpMat.capacity() >= Needed) return;
  // Growth starts from the current allotment. Each step adds FAllocBy or half the current room,
  // whichever is larger. With FAllocBy 10, the room goes 0, 10, 20, 30, 45, 67.
  std::size_t room = static_cast<std::size_t>(FNumAllocated);
  while (room < Needed) room += std::max<std::size_t>(static_cast<std::size_t>(FAllocBy), room / 2);
  try {
    // An allotment beyond MaxInt could not be stored in FNumAllocated, so it is reported like any
    // other allocation failure.
    if (room > static_cast<std::size_t>(MaxInt)) throw std::bad_alloc();
    FSpMat.reserve(room);
  } catch (const std::bad_alloc&) {
    Fail("not enough memory on heap");
  } catch (const std::length_error&) {
    Fail("not enough memory on heap");
  }
  // FNumAllocated records the planned room, and it is updated only after the reserve succeeded.
  FNumAllocated = static_cast<int32_t>(room);
}

// Swapping with an empty vector releases the old capacity, which clear alone keeps. The minimal
// allotment is then reserved again and the box is emptied.
void TIntMatrix::SparseClear() {
  FSpMat.clear();
  std::vector<TSpMatElemInt>().swap(FSpMat);
  FNumAllocated = 0;
  SparseReserve(static_cast<std::size_t>(FAllocBy));
  ResetBox();
}

// Binary search for the first triple not ordered before (Nc, Nr), that is, a lower bound. With
// triples (1,2), (1,5), (3,1), a search for (1,4) returns 1. That index is both where a stored
// (1,4) would sit and where a new one must be inserted.
std::size_t TIntMatrix::SparseSearch(int32_t Nc, int32_t Nr) const {
  std::size_t lo = 0, hi = FSpMat.size();
  while (lo < hi) {
    const std::size_t mid = (lo + hi) / 2;
    if (Before(FSpMat[mid], Nc, Nr))
      lo = mid + 1;
    else
      hi = mid;
  }
  return lo;
}

int32_t TIntMatrix::GetVal(int32_t Nc, int32_t Nr) const {
  // Dense positions outside the logical size read as 0 instead of failing.
  if (!FIsSparse)
    return (Nc >= 1 && Nc <= FNCol && Nr >= 1 && Nr <= FNRow && !FMat.empty()) ? FMat[Idx(Nc, Nr)] : 0;
  // Positions outside the bounding box cannot be stored, so they skip the search.
  if (Nc < FSparseLowCol || Nc > FSparseHighCol || Nr < FSparseLowRow || Nr > FSparseHighRow) return 0;
  // The lower bound points at the triple only if that triple has exactly this column and row.
  // Otherwise the position is unstored and reads as 0.
  const std::size_t p = SparseSearch(Nc, Nr);
  if (p < FSpMat.size() && FSpMat[p].colidx == Nc && FSpMat[p].rowidx == Nr) return FSpMat[p].value;
  return 0;
}

// Dense writes outside the logical size are dropped silently and do not notify listeners.
void TIntMatrix::SetVal(int32_t Nc, int32_t Nr, int32_t Value) {
  if (!FIsSparse) {
    if (Nc >= 1 && Nc <= FNCol && Nr >= 1 && Nr <= FNRow && !FMat.empty()) {
      FMat[Idx(Nc, Nr)] = Value;
      Changed();
    }
    return;
  }
  // Sparse indices are 1-based, so zero and negative positions are ignored.
  if (Nc <= 0 || Nr <= 0) return;
  const std::size_t p = SparseSearch(Nc, Nr);
  // An existing triple is overwritten in place, even when Value is 0.
  if (p < FSpMat.size() && FSpMat[p].colidx == Nc && FSpMat[p].rowidx == Nr) {
    FSpMat[p].value = Value;
  } else {
    // Room is reserved first, so a failed allocation reports through Fail before the list is
    // touched. The insert at the lower-bound index then keeps the list sorted.
    SparseReserve(FSpMat.size() + 1);
    FSpMat.insert(FSpMat.begin() + static_cast<std::ptrdiff_t>(p), TSpMatElemInt{Nc, Nr, Value});
    BoxInclude(Nc, Nr);
    // The logical size grows to include the new position; it never shrinks here.
    FNCol = std::max(FNCol, FSparseHighCol);
    FNRow = std::max(FNRow, FSparseHighRow);
  }
  Changed();
}

bool TIntMatrix::Resize(int32_t Nc, int32_t Nr) {
  // An unchanged size returns at once, without reallocating or notifying.
  if (Nc == FNCol && Nr == FNRow) return true;
  if (Nc < 0) Nc = 0;
  if (Nr < 0) Nr = 0;
  if (FIsSparse) {
    FNCol = Nc;
    FNRow = Nr;
    // Triples outside the new size are removed. remove_if keeps the order of the rest, so the list
    // stays sorted.
    FSpMat.erase(std::remove_if(FSpMat.begin(), FSpMat.end(),
                                [&](const TSpMatElemInt& e) { return e.colidx > Nc || e.rowidx > Nr; }),
                 FSpMat.end());
    if (FSpMat.empty()) {
      ResetBox();
    } else {
      // The high corner is clipped to the new size. The low corner is pulled down only if it would
      // pass the high corner, so the box may stay wider than the remaining triples but never
      // excludes one.
      FSparseHighCol = std::min(FSparseHighCol, Nc);
      FSparseHighRow = std::min(FSparseHighRow, Nr);
      if (FSparseLowCol > FSparseHighCol) FSparseLowCol = FSparseHighCol;
      if (FSparseLowRow > FSparseHighRow) FSparseLowRow = FSparseHighRow;
    }
    // The list only loses the triples outside; the size is set without notification.
    return true;
  }
  // The dense store keeps at least one row and one column, so FMat is never empty even for a 0 x 0
  // matrix. ReallocColumns receives the old and new column counts and leading dimensions to move
  // the columns that remain.
  const int32_t ld = std::max(Nr, 1);
  if (!ReallocColumns(FMat, std::max(FNCol, 1), FLd, std::max(Nc, 1), ld)) Fail("not enough memory on heap");
  FLd = ld;
  FNCol = Nc;
  FNRow = Nr;
  Changed();
  return true;
}

bool TIntMatrix::ResizeAndClear(int32_t Nc, int32_t Nr) {
  // The resize runs first so that Fill clears the final store. For a sparse matrix, Fill(0)
  // empties the list.
  const bool r = Resize(Nc, Nr);
  if (r) Fill(0);
  return r;
}

void TIntMatrix::SetNCols(int32_t Nc) { Resize(Nc < 0 ? 0 : Nc, FNRow); }
void TIntMatrix::SetNRows(int32_t Nr) { Resize(FNCol, Nr < 0 ? 0 : Nr); }

// The dense size comes from the high corner of the box, not from FNCol and FNRow. An empty list
// becomes a 1 x 1 zero.
void TIntMatrix::SparseToArray() {
  if (!FIsSparse) return;
  int32_t nc = 1, nr = 1;
  if (!FSpMat.empty()) {
    nc = FSparseHighCol;
    nr = FSparseHighRow;
  }
  std::vector<int32_t> nm;
  try {
    nm.assign(static_cast<std::size_t>(nc) * static_cast<std::size_t>(nr), 0);
  } catch (const std::bad_alloc&) {
    Fail("not enough memory on heap");
  } catch (const std::length_error&) {
    Fail("not enough memory on heap");
  }
  for (const auto& e : FSpMat)
    nm[static_cast<std::size_t>(e.colidx - 1) * nr + static_cast<std::size_t>(e.rowidx - 1)] = e.value;
  // The new store is installed only after it is fully built. A failed allocation therefore leaves
  // the sparse matrix as it was.
  FMat.swap(nm);
  FLd = nr;
  FNCol = nc;
  FNRow = nr;
  FIsSparse = false;
  std::vector<TSpMatElemInt>().swap(FSpMat);
  FNumAllocated = 0;
}

// Calling this on an already sparse matrix does nothing.
void TIntMatrix::ArrayToSparse(int32_t AllocBy) {
  if (FIsSparse) return;
  std::vector<TSpMatElemInt> list;
  FAllocBy = std::max(AllocBy, 1);
  {
    // The former store comes back when no new one can be had.
    TRollback<std::vector<TSpMatElemInt>> store(FSpMat, {});
    FNumAllocated = 0;
    SparseReserve(static_cast<std::size_t>(FAllocBy));
    store.Keep();
  }
  // The scan below runs column by column and row by row. Each push_back therefore appends in
  // sorted order and needs no search.
  ResetBox();
  for (int32_t c = 1; c <= FNCol; ++c)
    for (int32_t r = 1; r <= FNRow; ++r) {
      const int32_t v = FMat[Idx(c, r)];
      // Only nonzero elements become triples, and zeros stay implicit.
      if (v != 0) {
        SparseReserve(FSpMat.size() + 1);
        FSpMat.push_back({c, r, v});
        BoxInclude(c, r);
      }
    }
  FIsSparse = true;
  // The dense store is released, and FLd returns to 1.
  std::vector<int32_t>().swap(FMat);
  FLd = 1;
}

void TIntMatrix::Clone(const TIntMatrix* MatSource) {
  if (!MatSource) return;
  // Cloning a matrix into itself only notifies listeners.
  if (MatSource == this) {
    Changed();
    return;
  }
  if (FIsSparse && MatSource->FIsSparse) {
    FAllocBy = MatSource->FAllocBy;
    FNumAllocated = 0;
    std::vector<TSpMatElemInt>().swap(FSpMat);
    // The allotment matches the source's, so later growth follows the same steps as the source's.
    SparseReserve(std::max<std::size_t>(static_cast<std::size_t>(MatSource->FNumAllocated), MatSource->FSpMat.size()));
    FSpMat = MatSource->FSpMat;
    FNCol = MatSource->FNCol;
    FNRow = MatSource->FNRow;
    // The box is copied rather than rebuilt, so it is exactly as loose as the source's.
    FSparseLowCol = MatSource->FSparseLowCol;
    FSparseHighCol = MatSource->FSparseHighCol;
    FSparseLowRow = MatSource->FSparseLowRow;
    FSparseHighRow = MatSource->FSparseHighRow;
    Changed();
    return;
  }
  if (FIsSparse) {
    // A dense source is converted into this matrix's list.
    SparseClear();
    FNCol = MatSource->FNCol;
    FNRow = MatSource->FNRow;
    // A column-major scan of the source appends triples already in sorted order.
    for (int32_t c = 1; c <= MatSource->FNCol; ++c)
      for (int32_t r = 1; r <= MatSource->FNRow; ++r) {
        const int32_t v = MatSource->GetVal(c, r);
        if (v != 0) {
          SparseReserve(FSpMat.size() + 1);
          FSpMat.push_back({c, r, v});
          BoxInclude(c, r);
        }
      }
    Changed();
    return;
  }
  // From here on this matrix is dense, and Resize gives it the source's logical size.
  Resize(MatSource->FNCol, MatSource->FNRow);
  if (MatSource->FIsSparse) {
    // A sparse source: only its stored triples need writing.
    std::fill(FMat.begin(), FMat.end(), 0);
    for (const auto& e : MatSource->FSpMat)
      if (e.colidx <= FNCol && e.rowidx <= FNRow) FMat[Idx(e.colidx, e.rowidx)] = e.value;
    // The triples were written directly, so listeners get one notification per element. This is as
    // many as the SetVal path below would send.
    if (ChangeHeard())
      for (int64_t i = 0, n = static_cast<int64_t>(FNCol) * FNRow; i < n; ++i) Changed();
  } else if (ChangeHeard()) {
    // Listeners are present, so each element goes through SetVal, which notifies once per element.
    for (int32_t c = 1; c <= FNCol; ++c)
      for (int32_t r = 1; r <= FNRow; ++r) SetVal(c, r, MatSource->GetVal(c, r));
  } else {
    // Nobody listens to the per-element notifications: copy the columns directly.
    for (int32_t c = 1; c <= FNCol; ++c)
      std::copy(MatSource->FMat.data() + MatSource->Idx(c, 1), MatSource->FMat.data() + MatSource->Idx(c, 1) + FNRow,
                FMat.data() + Idx(c, 1));
  }
  // A final notification follows in every dense case.
  Changed();
}

void TIntMatrix::SortExchange(uint8_t ExchgWhat, int32_t index1, int32_t index2, int32_t first, int32_t last) {
  // Forwards each exchange made while sorting, with this matrix as the sender. ExchgWhat is 2 from
  // SortRows and 1 from SortCols.
  if (OnSortExchange) OnSortExchange(this, ExchgWhat, index1, index2, first, last);
}

void TIntMatrix::PercDone(TObject* /*Sender*/, int32_t Percent) {
  // Relays progress from another object as this matrix's own event.
  if (OnPercentDone) OnPercentDone(this, Percent);
}


// Both ValidRange calls run before the results are combined. Each call adjusts its pair through
// the references, even when the other range is invalid.
bool TIntMatrix::Block(int32_t& LoC, int32_t& LoR, int32_t& HiC, int32_t& HiR) const {
  const bool a = ValidRange(LoC, HiC, FNCol);
  const bool b = ValidRange(LoR, HiR, FNRow);
  return a && b;
}

// ---------------------------------------------------------------- both representations

void TIntMatrix::Fill(int32_t value) {
  if (FIsSparse) {
    // Only stored triples take a nonzero value, so unstored positions stay 0. A zero fill empties
    // the list instead.
    if (value != 0)
      for (auto& e : FSpMat) e.value = value;
    else
      SparseClear();
  } else {
    std::fill(FMat.begin(), FMat.end(), value);
  }
  Changed();
}

int32_t TIntMatrix::Sum(int32_t LoC, int32_t LoR, int32_t HiC, int32_t HiR) const {
  if (!Block(LoC, LoR, HiC, HiR)) return 0;
  // Accumulates in uint32_t, so the sum wraps modulo 2^32 like IntWrapAdd. For example, 2147483647
  // + 1 returns -2147483648.
  uint32_t s = 0;
  if (FIsSparse) {
    for (const auto& e : FSpMat)
      if (e.colidx >= LoC && e.colidx <= HiC && e.rowidx >= LoR && e.rowidx <= HiR) s += static_cast<uint32_t>(e.value);
  } else {
    // This check guards a store with no elements. The zero-size dense matrix still keeps one
    // element.
    if (FMat.empty()) return 0;
    for (int32_t c = LoC; c <= HiC; ++c)
      for (int32_t r = LoR; r <= HiR; ++r) s += static_cast<uint32_t>(FMat[Idx(c, r)]);
  }
  return static_cast<int32_t>(s);
}

int32_t TIntMatrix::Trace() const {
  // Both representations use the logical size: only a square matrix has a trace.
  if (FNCol != FNRow || FNCol == 0) return 0;
  // The trace wraps the same way as Sum.
  uint32_t s = 0;
  if (FIsSparse) {
    for (const auto& e : FSpMat)
      if (e.colidx == e.rowidx) s += static_cast<uint32_t>(e.value);
  } else {
    for (int32_t i = 1; i <= FNCol; ++i) s += static_cast<uint32_t>(FMat[Idx(i, i)]);
  }
  return static_cast<int32_t>(s);
}

void TIntMatrix::MinMax(int32_t LowCol, int32_t LowRow, int32_t HighCol, int32_t HighRow, int32_t& Minimum,
                        int32_t& Maximum) const {
  // These starting values come back unchanged when the block is invalid or, for a sparse matrix,
  // holds no triple. Unstored zeros are not considered.
  Minimum = MaxInt;
  Maximum = -MaxInt;
  if (!Block(LowCol, LowRow, HighCol, HighRow)) return;
  if (FIsSparse) {
    for (const auto& e : FSpMat)
      if (e.colidx >= LowCol && e.colidx <= HighCol && e.rowidx >= LowRow && e.rowidx <= HighRow) {
        Minimum = std::min(Minimum, e.value);
        Maximum = std::max(Maximum, e.value);
      }
  } else if (!FMat.empty()) {
    for (int32_t c = LowCol; c <= HighCol; ++c)
      for (int32_t r = LowRow; r <= HighRow; ++r) {
        const int32_t v = FMat[Idx(c, r)];
        if (v < Minimum) Minimum = v;
        if (v > Maximum) Maximum = v;
      }
  }
}

namespace {
// The moments of the block LoC..HiC x LoR..HiR (normalised, not empty): of the dense store
// (column by column, ld values apart), or of the stored triples inside the block and as
// many zeros as the block has unstored positions.
template <int Order>
meanvarimpl::TSums IntBlockMoments(const std::vector<TSpMatElemInt>* Sparse, const int32_t* Dense, int32_t Ld,
                                   int32_t LoC, int32_t LoR, int32_t HiC, int32_t HiR) {
  // n counts every position in the block, stored or not, as a double so that large blocks do not
  // overflow.
  const double n = static_cast<double>(HiC - LoC + 1) * static_cast<double>(HiR - LoR + 1);
  if (!Sparse)
    return meanvarimpl::Moments<Order>(meanvarimpl::ColumnMajorBlock(
        Dense + static_cast<std::ptrdiff_t>(LoC - 1) * Ld + (LoR - 1), Ld, HiC - LoC + 1, HiR - LoR + 1));
  // Visits each stored value inside the block. It is run twice: once to count and once to feed the
  // moments.
  const auto stored = [&](auto put) {
    for (const TSpMatElemInt& e : *Sparse)
      if (e.colidx >= LoC && e.colidx <= HiC && e.rowidx >= LoR && e.rowidx <= HiR) put(static_cast<double>(e.value));
  };
  double count = 0.0;
  stored([&](double) { count += 1.0; });
  return meanvarimpl::Moments<Order>([&](auto& sink) {
    meanvarimpl::Gathered(stored)(sink);
    // The remaining n - count positions enter as zeros, so a block with 2 stored values among 6
    // positions also contributes four zeros.
    sink.Repeat(0.0, n - count);
  });
}
}  // namespace

void TIntMatrix::MeanVar(int32_t LowCol, int32_t LowRow, int32_t HighCol, int32_t HighRow, double& Mean,
                         double& Variance) const {
  Mean = 0.0;
  Variance = 0.0;
  if (!Block(LowCol, LowRow, HighCol, HighRow)) return;
  // An empty dense store leaves Mean and Variance at zero.
  if (!FIsSparse && FMat.empty()) return;
  // Unstored sparse positions count as 0.
  const meanvarimpl::TSums m = IntBlockMoments<2>(FIsSparse ? &FSpMat : nullptr, FMat.data(), FLd, LowCol, LowRow,
                                                  HighCol, HighRow);
  Mean = m.Mean();
  // The variance comes from VarianceOr1 on the sums of order 2.
  Variance = m.VarianceOr1();
}

void TIntMatrix::SkewKurtIntern(int32_t LowCol, int32_t LowRow, int32_t HighCol, int32_t HighRow,
                                double& Skewness, double& Kurtosis, int32_t& NumData) const {
  Skewness = 0.0;
  Kurtosis = 0.0;
  NumData = 0;
  if (!Block(LowCol, LowRow, HighCol, HighRow)) return;
  if (!FIsSparse && FMat.empty()) return;
  // The sums go to order 4, which SkewKurt needs.
  const meanvarimpl::TSums m = IntBlockMoments<4>(FIsSparse ? &FSpMat : nullptr, FMat.data(), FLd, LowCol, LowRow,
                                                  HighCol, HighRow);
  // The count is a double and may exceed int32 in principle, so it is clamped to 2147483647.
  NumData = static_cast<int32_t>(std::min(m.N, 2147483647.0));
  m.SkewKurt(Skewness, Kurtosis);
}

void TIntMatrix::SkewKurt(int32_t LowCol, int32_t LowRow, int32_t HighCol, int32_t HighRow, double& Skewness,
                          double& Kurtosis) const {
  int32_t n;
  // The count n is computed but not needed here.
  SkewKurtIntern(LowCol, LowRow, HighCol, HighRow, Skewness, Kurtosis, n);
}

void TIntMatrix::SkewKurtSample(int32_t LowCol, int32_t LowRow, int32_t HighCol, int32_t HighRow,
                                double& Skewness, double& Kurtosis) const {
  int32_t n;
  SkewKurtIntern(LowCol, LowRow, HighCol, HighRow, Skewness, Kurtosis, n);
  // The count from the moments feeds the sample correction.
  SkewKurtToSample(Skewness, Kurtosis, n);
}

void TIntMatrix::CopyFrom(const TIntMatrix* MatSource, int32_t SourceColLo, int32_t SourceRowLo,
                          int32_t SourceColHi, int32_t SourceRowHi, int32_t DestCol, int32_t DestRow) {
  if (!MatSource) return;
  // Both source ranges are normalised against the source's size before use.
  CopySourceRange(SourceColLo, SourceColHi, MatSource->FNCol);
  CopySourceRange(SourceRowLo, SourceRowHi, MatSource->FNRow);
  // When copying within one matrix, the copy reads from a snapshot. Reading the live matrix could
  // pick up elements this loop has already overwritten where the source and destination overlap.
  if (MatSource == this) {
    TIntMatrix tmp(nullptr);
    tmp.Clone(this);
    CopyFrom(&tmp, SourceColLo, SourceRowLo, SourceColHi, SourceRowHi, DestCol, DestRow);
    return;
  }
  for (int32_t c = SourceColLo; c <= SourceColHi; ++c)
    for (int32_t r = SourceRowLo; r <= SourceRowHi; ++r)
      SetVal(DestCol + c - SourceColLo, DestRow + r - SourceRowLo, MatSource->GetVal(c, r));
  Changed();
}

bool TIntMatrix::Add(const TIntMatrix* MatB) {
  // Only a dense matrix can be the receiver. A dense MatB must have the same shape.
  if (!MatB || FIsSparse) return false;
  if (!MatB->FIsSparse) {
    if (MatB->FNCol != FNCol || MatB->FNRow != FNRow) return false;
    for (int32_t c = 1; c <= FNCol; ++c)
      for (int32_t r = 1; r <= FNRow; ++r) FMat[Idx(c, r)] = IntWrapAdd(FMat[Idx(c, r)], MatB->FMat[MatB->Idx(c, r)]);
    Changed();
    return true;
  }
  // A sparse MatB is accepted when its bounding box fits inside this matrix. Each stored triple is
  // added with wrap-around.
  if (MatB->FSparseHighCol <= FNCol && MatB->FSparseHighRow <= FNRow) {
    for (const auto& e : MatB->FSpMat)
      FMat[Idx(e.colidx, e.rowidx)] = IntWrapAdd(FMat[Idx(e.colidx, e.rowidx)], e.value);
    Changed();
    return true;
  }
  return false;
}

bool TIntMatrix::Transpose() {
  if (FIsSparse) {
    // Swapping the indices of each triple transposes the sparse matrix. The list is then no longer
    // ordered by column first.
    for (auto& e : FSpMat) std::swap(e.colidx, e.rowidx);
    std::swap(FSparseLowCol, FSparseLowRow);
    std::swap(FSparseHighCol, FSparseHighRow);
    std::swap(FNCol, FNRow);
    // Restore the order of the list by column, then row (comb sort).
    std::size_t gap = FSpMat.size();
    bool exchanged = true;
    while (gap > 1 || exchanged) {
      // The gap shrinks by the factor 1.3 each pass: 10, 7, 5, 3, 2, 1. At gap 1 it repeats until
      // a pass makes no exchange.
      gap = static_cast<std::size_t>(static_cast<double>(gap) / 1.3);
      if (gap < 1) gap = 1;
      exchanged = false;
      for (std::size_t i = 0; i + gap < FSpMat.size(); ++i)
        if (Before(FSpMat[i + gap], FSpMat[i].colidx, FSpMat[i].rowidx)) {
          std::swap(FSpMat[i], FSpMat[i + gap]);
          exchanged = true;
        }
      if (FSpMat.size() < 2) break;
    }
    Changed();
    return true;
  }
  // The new leading dimension is the old column count, and the new column count is the old row
  // count. Both are at least 1, matching the store Resize keeps.
  const int32_t ac = std::max(FNCol, 1), nld = std::max(FNCol, 1), nac = std::max(FNRow, 1);
  std::vector<int32_t> nm;
  try {
    nm.assign(static_cast<std::size_t>(nac) * static_cast<std::size_t>(nld), 0);
  } catch (const std::bad_alloc&) {
    Fail("not enough memory on heap");
  }
  for (int32_t c = 0; c < ac; ++c)
    for (int32_t r = 0; r < FLd; ++r)
      nm[static_cast<std::size_t>(r) * nld + c] = FMat[static_cast<std::size_t>(c) * FLd + r];
  FMat.swap(nm);
  FLd = nld;
  std::swap(FNCol, FNRow);
  Changed();
  return true;
}

// ---------------------------------------------------------------- dense store only

void TIntMatrix::FillDiag(int32_t value) {
  // Returns without change when HasDense is false.
  if (!HasDense()) return;
  // Only the leading square part has a diagonal. A 3 x 5 matrix sets 3 elements.
  const int32_t n = std::min(FNCol, FNRow);
  for (int32_t i = 1; i <= n; ++i) FMat[Idx(i, i)] = value;
  Changed();
}

int32_t TIntMatrix::CountValues(int32_t LowCol, int32_t HighCol, int32_t LowRow, int32_t HighRow, int32_t RangeLow,
                                int32_t RangeHigh) const {
  RequireDense("CountValues");
  if (!Block(LowCol, LowRow, HighCol, HighRow)) return 0;
  int32_t n = 0;
  for (int32_t c = LowCol; c <= HighCol; ++c)
    for (int32_t r = LowRow; r <= HighRow; ++r) {
      const int32_t v = FMat[Idx(c, r)];
      // Both range ends are inclusive.
      if (RangeLow <= v && v <= RangeHigh) ++n;
    }
  return n;
}

int32_t TIntMatrix::CountMaskedZeros(int32_t LowCol, int32_t HighCol, int32_t LowRow, int32_t HighRow,
                                     uint32_t Bitmask) const {
  RequireDense("CountMaskedZeros");
  if (!Block(LowCol, LowRow, HighCol, HighRow)) return 0;
  int32_t n = 0;
  for (int32_t c = LowCol; c <= HighCol; ++c)
    for (int32_t r = LowRow; r <= HighRow; ++r)
      if ((static_cast<uint32_t>(FMat[Idx(c, r)]) & Bitmask) == 0) ++n;
  return n;
}

int32_t TIntMatrix::FindInSortedColumn(int32_t Col, bool ColIsAscending, int32_t Value) const {
  RequireDense("FindInSortedColumn");
  if (Col < 1 || Col > FNCol) Fail("FindInSortedColumn: column index out of range");
  if (FNRow < 1) Fail("FindInSortedColumn: matrix has no rows");
  // The search itself is shared with the other matrix types. It sees the column through an
  // accessor that widens each element to double.
  return matimpl::FindNearestInSortedColumn(FNRow, ColIsAscending, static_cast<double>(Value),
                                            [&](int32_t r) { return static_cast<double>(FMat[Idx(Col, r)]); });
}

void TIntMatrix::Find(int32_t LowCol, int32_t HighCol, int32_t LowRow, int32_t HighRow, int32_t Value,
                      int32_t& ColIx, int32_t& RowIx) const {
  ColIx = 0;
  RowIx = 0;
  if (!HasDense() || !Block(LowCol, LowRow, HighCol, HighRow)) return;
  // The strict < keeps the first element met, column by column, when several are equally near.
  double best = MaxDoubleConst;
  for (int32_t c = LowCol; c <= HighCol; ++c)
    for (int32_t r = LowRow; r <= HighRow; ++r) {
      const double d = std::fabs(static_cast<double>(FMat[Idx(c, r)]) - Value);
      if (d < best) {
        best = d;
        ColIx = c;
        RowIx = r;
      }
    }
}

double TIntMatrix::GeometricMean(int32_t LowCol, int32_t LowRow, int32_t HighCol, int32_t HighRow) const {
  if (!HasDense() || !Block(LowCol, LowRow, HighCol, HighRow)) return 0.0;
  bool zero = false;
  double s = 0.0;
  for (int32_t c = LowCol; c <= HighCol; ++c)
    for (int32_t r = LowRow; r <= HighRow; ++r) {
      const int32_t v = FMat[Idx(c, r)];
      // A negative value fails even after a zero has been found, because the scan always finishes.
      if (v < 0) Fail("negative argument passed to GeometricMean");
      if (v == 0)
        zero = true;
      else
        s += std::log(static_cast<double>(v));
    }
  // Any zero makes the product zero, so the logarithms are not used.
  if (zero) return 0.0;
  // The result is the exponential of the mean logarithm. The values 2 and 8 give exp(ln 16 / 2) =
  // 4.
  return std::exp(s / (HighRow - LowRow + 1) / (HighCol - LowCol + 1));
}

double TIntMatrix::HarmonicMean(int32_t LowCol, int32_t LowRow, int32_t HighCol, int32_t HighRow) const {
  if (!HasDense() || !Block(LowCol, LowRow, HighCol, HighRow)) return 0.0;
  double s = 0.0;
  for (int32_t c = LowCol; c <= HighCol; ++c)
    for (int32_t r = LowRow; r <= HighRow; ++r) {
      const int32_t v = FMat[Idx(c, r)];
      if (v <= 0) Fail("negative or zero argument passed to HarmonicMean");
      // Each value must be positive. For example, 1 and 3 give 2 / (1 + 1/3) = 1.5.
      s += 1.0 / v;
    }
  return static_cast<double>(HighCol - LowCol + 1) * (HighRow - LowRow + 1) / s;
}

// Does not check its range, so callers pass a block already normalised by Block.
std::vector<double> TIntMatrix::BlockValues(int32_t LoC, int32_t LoR, int32_t HiC, int32_t HiR) const {
  std::vector<double> v;
  try {
    v.reserve(static_cast<std::size_t>(HiC - LoC + 1) * static_cast<std::size_t>(HiR - LoR + 1));
  } catch (const std::bad_alloc&) {
    Fail("not enough memory on heap");
  } catch (const std::length_error&) {
    Fail("not enough memory on heap");
  }
  for (int32_t c = LoC; c <= HiC; ++c)
    for (int32_t r = LoR; r <= HiR; ++r) v.push_back(FMat[Idx(c, r)]);
  return v;
}

bool TIntMatrix::Quartiles(int32_t LowCol, int32_t LowRow, int32_t HighCol, int32_t HighRow, double& Q1,
                           double& Q2, double& Q3) const {
  Q1 = Q2 = Q3 = 0.0;
  if (!HasDense() || !Block(LowCol, LowRow, HighCol, HighRow)) return false;
  std::vector<int32_t> iv;
  try {
    iv.reserve(static_cast<std::size_t>(HighCol - LowCol + 1) * static_cast<std::size_t>(HighRow - LowRow + 1));
  } catch (const std::bad_alloc&) {
    Fail("not enough memory on heap");
  }
  for (int32_t c = LowCol; c <= HighCol; ++c)
    for (int32_t r = LowRow; r <= HighRow; ++r) iv.push_back(FMat[Idx(c, r)]);
  // Sorting runs on the integers, and then the sorted values are widened for QuartilesOfSorted.
  SortAscendingInt(iv);
  std::vector<double> s(iv.begin(), iv.end());
  QuartilesOfSorted(s, Q1, Q2, Q3);
  return true;
}

double TIntMatrix::Percentile(double prob, int32_t LowCol, int32_t LowRow, int32_t HighCol, int32_t HighRow) const {
  // prob is a percentage, clamped to 0..100.
  prob = std::clamp(prob, 0.0, 100.0);
  if (!HasDense() || !Block(LowCol, LowRow, HighCol, HighRow)) return 0.0;
  std::vector<double> v = BlockValues(LowCol, LowRow, HighCol, HighRow);
  return SelectPercentile(v, prob);
}

double TIntMatrix::Percentile(double prob, int32_t LowCol, int32_t LowRow, int32_t HighCol, int32_t HighRow,
                              int32_t SampleSize) const {
  prob = std::clamp(prob, 0.0, 100.0);
  if (!HasDense() || !Block(LowCol, LowRow, HighCol, HighRow)) return 0.0;
  // The block size is computed in 64 bits, so the comparison with SampleSize cannot overflow.
  const int64_t n = static_cast<int64_t>(HighCol - LowCol + 1) * (HighRow - LowRow + 1);
  if (SampleSize < 0) Fail("not enough memory on heap");
  // A sample of 0, or one no smaller than the block, falls back to the exact percentile over every
  // element.
  if (SampleSize == 0 || SampleSize >= n) return Percentile(prob, LowCol, LowRow, HighCol, HighRow);
  // The sample comes from the shared generator as the host program seeded it.
  std::vector<double> s;
  try {
    s.resize(static_cast<std::size_t>(SampleSize));
  } catch (const std::bad_alloc&) {
    Fail("not enough memory on heap");
  }
  const int32_t bc = HighCol - LowCol + 1, br = HighRow - LowRow + 1;
  for (auto& x : s) {
    // Each draw picks a column offset and a row offset separately, with replacement, and the
    // offsets are added to the block's low corner.
    const int32_t co = Random(bc);
    const int32_t ro = Random(br);
    x = FMat[Idx(LowCol + co, LowRow + ro)];
  }
  return SelectPercentile(s, prob);
}

bool TIntMatrix::Subtract(const TIntMatrix* MatB) {
  // Both operands must be dense and of the same shape.
  if (!MatB || FIsSparse || MatB->FIsSparse || MatB->FNCol != FNCol || MatB->FNRow != FNRow) return false;
  for (int32_t c = 1; c <= FNCol; ++c)
    for (int32_t r = 1; r <= FNRow; ++r) FMat[Idx(c, r)] = IntWrapSub(FMat[Idx(c, r)], MatB->FMat[MatB->Idx(c, r)]);
  Changed();
  return true;
}

void TIntMatrix::SMult(int32_t Scalar) {
  RequireDense("SMult");
  // Every element of the store is scaled with wrap-around.
  for (auto& v : FMat) v = IntWrapMul(v, Scalar);
  Changed();
}

void TIntMatrix::SAdd(int32_t Scalar) {
  RequireDense("SAdd");
  for (auto& v : FMat) v = IntWrapAdd(v, Scalar);
  Changed();
}

namespace {
// Integer product C (p columns, m rows) of op(A) and op(B) given by element functions.
template <class FA, class FB>
void IntProduct(TIntMatrix* Res, int32_t m, int32_t p, int32_t n, FA a, FB b) {
  for (int32_t j = 1; j <= p; ++j)
    for (int32_t i = 1; i <= m; ++i) {
      uint32_t s = 0;
      // The dot product accumulates in uint32_t, so it wraps modulo 2^32 like the element-wise
      // operations.
      for (int32_t k = 1; k <= n; ++k) s += static_cast<uint32_t>(a(i, k)) * static_cast<uint32_t>(b(k, j));
      // The result is written through SetVal, at column j and row i.
      Res->SetVal(j, i, static_cast<int32_t>(s));
    }
}
}  // namespace

bool TIntMatrix::Multiply(TIntMatrix* MatB, TIntMatrix* MatRes) {
  // The product needs as many columns in this matrix as MatB has rows.
  if (!MatB || !MatRes || FIsSparse || MatB->FIsSparse || MatRes->FIsSparse || FNCol != MatB->FNRow) return false;
  // The result has MatB's columns and this matrix's rows.
  MatRes->Resize(MatB->FNCol, FNRow);
  IntProduct(
      MatRes, FNRow, MatB->FNCol, FNCol, [&](int32_t i, int32_t k) { return FMat[Idx(k, i)]; },
      [&](int32_t k, int32_t j) { return MatB->FMat[MatB->Idx(j, k)]; });
  Changed();
  return true;
}

bool TIntMatrix::MultiplyTransposed(TIntMatrix* MatB, TIntMatrix* MatRes) {
  // For A times the transpose of B, both matrices must have the same number of columns.
  if (!MatB || !MatRes || FIsSparse || MatB->FIsSparse || MatRes->FIsSparse || FNCol != MatB->FNCol) return false;
  MatRes->Resize(MatB->FNRow, FNRow);
  IntProduct(
      MatRes, FNRow, MatB->FNRow, FNCol, [&](int32_t i, int32_t k) { return FMat[Idx(k, i)]; },
      [&](int32_t k, int32_t j) { return MatB->FMat[MatB->Idx(k, j)]; });
  Changed();
  return true;
}

bool TIntMatrix::TransposeAndMultiply(TIntMatrix* MatB, TIntMatrix* MatRes) {
  // For the transpose of A times B, both matrices must have the same number of rows.
  if (!MatB || !MatRes || FIsSparse || MatB->FIsSparse || MatRes->FIsSparse || FNRow != MatB->FNRow) return false;
  MatRes->Resize(MatB->FNCol, FNCol);
  IntProduct(
      MatRes, FNCol, MatB->FNCol, FNRow, [&](int32_t i, int32_t k) { return FMat[Idx(i, k)]; },
      [&](int32_t k, int32_t j) { return MatB->FMat[MatB->Idx(j, k)]; });
  Changed();
  return true;
}

bool TIntMatrix::EMult(TIntMatrix* MatB, TIntMatrix* MatRes) {
  if (!MatB || !MatRes || FIsSparse || MatB->FIsSparse || MatRes->FIsSparse || MatB->FNCol != FNCol ||
      MatB->FNRow != FNRow)
    return false;
  // The element-wise product takes the operands' shape.
  MatRes->Resize(FNCol, FNRow);
  for (int32_t c = 1; c <= FNCol; ++c)
    for (int32_t r = 1; r <= FNRow; ++r) MatRes->SetVal(c, r, IntWrapMul(FMat[Idx(c, r)], MatB->FMat[MatB->Idx(c, r)]));
  Changed();
  return true;
}

void TIntMatrix::SortRows(int32_t SortColIx, bool Ascending, int32_t LowCol, int32_t LowRow, int32_t HighCol,
                          int32_t HighRow) {
  RequireDense("SortRows");
  if (SortColIx < 1 || SortColIx > FNCol) Fail("SortRows: sort column out of range");
  if (!Block(LowCol, LowRow, HighCol, HighRow)) return;
  // A key column outside the block is still swapped with its rows, so each key stays beside the
  // row it orders.
  const bool keyInside = SortColIx >= LowCol && SortColIx <= HighCol;
  const bool sorted = CombSortRange(
      LowRow, HighRow,
      [&](int32_t i, int32_t j) {
        const int32_t a = FMat[Idx(SortColIx, i)], b = FMat[Idx(SortColIx, j)];
        // The comparator reports a pair out of order. For ascending order, a larger value above a
        // smaller one is swapped.
        return Ascending ? a > b : a < b;
      },
      [&](int32_t i, int32_t j) {
        for (int32_t c = LowCol; c <= HighCol; ++c) std::swap(FMat[Idx(c, i)], FMat[Idx(c, j)]);
        if (!keyInside) std::swap(FMat[Idx(SortColIx, i)], FMat[Idx(SortColIx, j)]);
        SortExchange(2, i, j, LowCol, HighCol);
      });
  // Listeners are notified only when CombSortRange returns true.
  if (sorted) Changed();
}

void TIntMatrix::SortCols(int32_t SortRowIx, bool Ascending, int32_t LowCol, int32_t LowRow, int32_t HighCol,
                          int32_t HighRow) {
  RequireDense("SortCols");
  if (SortRowIx < 1 || SortRowIx > FNRow) Fail("SortCols: sort row out of range");
  if (!Block(LowCol, LowRow, HighCol, HighRow)) return;
  // The sort row moves with the columns even when it lies outside the block.
  const bool keyInside = SortRowIx >= LowRow && SortRowIx <= HighRow;
  const bool sorted = CombSortRange(
      LowCol, HighCol,
      [&](int32_t i, int32_t j) {
        const int32_t a = FMat[Idx(i, SortRowIx)], b = FMat[Idx(j, SortRowIx)];
        return Ascending ? a > b : a < b;
      },
      [&](int32_t i, int32_t j) {
        for (int32_t r = LowRow; r <= HighRow; ++r) std::swap(FMat[Idx(i, r)], FMat[Idx(j, r)]);
        if (!keyInside) std::swap(FMat[Idx(i, SortRowIx)], FMat[Idx(j, SortRowIx)]);
        SortExchange(1, i, j, LowRow, HighRow);
      });
  if (sorted) Changed();
}

void TIntMatrix::MirrorColumns() {
  RequireDense("MirrorColumns");
  // Whole columns of FLd elements are swapped, pairing the first with the last and moving inward.
  // A middle column stays in place.
  for (int32_t i = 1, j = FNCol; i < j; ++i, --j)
    std::swap_ranges(FMat.begin() + static_cast<std::ptrdiff_t>(Idx(i, 1)),
                     FMat.begin() + static_cast<std::ptrdiff_t>(Idx(i, 1) + FLd),
                     FMat.begin() + static_cast<std::ptrdiff_t>(Idx(j, 1)));
  Changed();
}

void TIntMatrix::MirrorRows() {
  RequireDense("MirrorRows");
  for (int32_t c = 1; c <= FNCol; ++c)
    std::reverse(FMat.begin() + static_cast<std::ptrdiff_t>(Idx(c, 1)),
                 FMat.begin() + static_cast<std::ptrdiff_t>(Idx(c, 1) + FNRow));
  Changed();
}

void TIntMatrix::ExchangeColumns(int32_t c1, int32_t c2) {
  RequireDense("ExchangeColumns");
  if (c1 < 1 || c1 > FNCol || c2 < 1 || c2 > FNCol) Fail("ExchangeColumns: column index out of range");
  // Equal indices leave the data alone, but listeners are still notified.
  if (c1 != c2)
    for (int32_t r = 1; r <= FNRow; ++r) std::swap(FMat[Idx(c1, r)], FMat[Idx(c2, r)]);
  Changed();
}

void TIntMatrix::ExchangeRows(int32_t r1, int32_t r2) {
  RequireDense("ExchangeRows");
  if (r1 < 1 || r1 > FNRow || r2 < 1 || r2 > FNRow) Fail("ExchangeRows: row index out of range");
  // Swaps the two rows in every column.
  if (r1 != r2)
    for (int32_t c = 1; c <= FNCol; ++c) std::swap(FMat[Idx(c, r1)], FMat[Idx(c, r2)]);
  Changed();
}

}  // namespace qyr

namespace qyr {
std::string TIntMatrix::CRCofData() const {
  RequireDense("CRCofData");
  // The checksum covers the data column by column, in logical-size order.
  TCRCLanes crc(4);
  for (int32_t c = 1; c <= FNCol; ++c)
    for (int32_t r = 1; r <= FNRow; ++r) crc.Add(&FMat[Idx(c, r)]);
  return crc.Digits();
}
}  // namespace qyr
