// Helpers shared by the implementation files of the matrix unit (not part of its
// interface).
#pragma once

#include <cmath>

#include <cstdint>
#include <cstring>
#include <algorithm>
#include <utility>
#include <initializer_list>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>
#include <cstddef>

#include "base/QYR_qyrbase.h"
#include "internal/QYR_readlimits.h"
#include "math/QYR_matrix.h"
#include "math/internal/QYR_hugepages.h"
#include "math/internal/QYR_meanvar_impl.h"

namespace qyr::matimpl {

// The Manhattan, Euclidean or squared Euclidean distance of two objects of Nc values,
// each stored contiguously; the distance matrix and the clustering compute it alike.
inline double RowDistance(TDistMode Mode, const double* Xi, const double* Xj, int32_t Nc) {
  double s = 0.0;
  if (Mode == TDistMode::dmManhattan) {
    for (int32_t c = 0; c < Nc; ++c) s += std::fabs(Xi[c] - Xj[c]);
    return s;
  }
  // Squared differences summed without overflow or underflow in between (rows of 1e200 or
  // of 1e-200), as DistanceOfObjects sums them.
  const auto diff = [Xi, Xj](std::ptrdiff_t c) { return Xi[c] - Xj[c]; };
  return Mode == TDistMode::dmEuclid ? meanvarimpl::EuclideanNorm(Nc, diff) : meanvarimpl::SquaredNorm(Nc, diff);
}

// Binary search in a column sorted ascending or descending: the 1-based row of the
// element equal to Value or, failing that, of the closer of the two neighbours that
// enclose it (the upper one on a tie).  At(r) gives the element of row r; n >= 1.
template <class Get>
int32_t FindNearestInSortedColumn(int32_t n, bool Ascending, double Value, Get At) {
  int32_t lo = 1, hi = n;
  while (hi - lo > 1) {
    const int32_t mid = (lo + hi) / 2;
    const double e = At(mid);
    if (Value == e) return mid;
    if (Ascending ? Value >= e : Value < e)
      lo = mid;
    else
      hi = mid;
  }
  return std::fabs(At(lo) - Value) >= std::fabs(At(hi) - Value) ? hi : lo;
}

// The largest double: the start value of minimum and maximum searches.
inline constexpr double MaxDbl = 1.7976931348623157e308;
// The start value of nearest-value searches.
inline constexpr double MaxDoubleConst = 1.7e308;

inline std::string ComponentMessage(const std::string& Name, std::string_view Text) {
  std::string s = "Component \"";
  s += Name;
  s += "\": ";
  s += Text;
  return s;
}

// The block convention: 0 and 0 give the whole dimension, other bounds are clamped to
// 1..count, reversed bounds are exchanged.
inline void NormRange(int32_t& Lo, int32_t& Hi, int32_t Count) {
  if (Lo == 0 && Hi == 0) {
    Lo = 1;
    Hi = Count;
  } else {
    if (Lo <= 0) Lo = 1;
    if (Lo > Count) Lo = Count;
    if (Hi <= 0) Hi = 1;
    if (Hi > Count) Hi = Count;
  }
  if (Hi < Lo) std::swap(Lo, Hi);
}

// The source bounds of the CopyFrom operations: a bound of 0 or less becomes 1, one
// beyond the count becomes the count, reversed bounds are exchanged (0 and 0 do not
// select the whole dimension here).
inline void ClampBound(int32_t& v, int32_t Count) {
  if (v <= 0) v = 1;
  if (v > Count) v = Count;
}
inline void CopySourceRange(int32_t& Lo, int32_t& Hi, int32_t Count) {
  ClampBound(Lo, Count);
  ClampBound(Hi, Count);
  if (Hi < Lo) std::swap(Lo, Hi);
}

// Normalises the range and tells whether it addresses at least one index of 1..Count.
inline bool ValidRange(int32_t& Lo, int32_t& Hi, int32_t Count) {
  NormRange(Lo, Hi, Count);
  return Count >= 1 && Lo >= 1 && Hi <= Count && Lo <= Hi;
}

// The comb sort of the rows and columns of the matrices over the positions Lo..Hi:
// Out(i, j) tells that position i must come after position j, Exchange(i, j) exchanges
// the two and reports it, and answers false to end the sort (the matrix was freed by the
// handler told).  gap := integer part of gap / 1.3 (at least 1), starting from Hi - Lo,
// until a pass with gap 1 makes no exchange.  False when there was nothing to sort (fewer
// than two positions).
template <class OutOfOrder, class ExchangeF>
bool CombSortRange(int32_t Lo, int32_t Hi, OutOfOrder Out, ExchangeF Exchange) {
  int32_t gap = Hi - Lo;
  if (gap <= 0) return false;
  bool exchanged;
  do {
    gap = static_cast<int32_t>(gap / 1.3);
    if (gap < 1) gap = 1;
    exchanged = false;
    for (int32_t i = Lo; i + gap <= Hi; ++i)
      if (Out(i, i + gap)) {
        if (!Exchange(i, i + gap)) return true;
        exchanged = true;
      }
  } while (gap != 1 || exchanged);
  return true;
}

// Progress tick of the shared counter; true when the host asked to abort.
inline bool TickAbort() {
  ProgressStep();
  return AbortMathProc.load(std::memory_order_relaxed);
}

// Count steps of the shared counter: one by one when a hook listens (it hears every
// count), else all in one addition, so that a loop of many short steps does not pay an
// atomic addition for each.
inline void ProgressSteps(int64_t Count) {
  if (Count <= 0) return;
  if (MathFeedBackProc.load(std::memory_order_relaxed) != nullptr) {
    for (int64_t i = 0; i < Count; ++i) ProgressStep();
  } else {
    ProcStat.fetch_add(static_cast<double>(Count), std::memory_order_relaxed);
  }
}

// One step worth Amount of the shared counter: the hook hears the count after it.
inline void ProgressAdd(double Amount) {
  const double count = ProcStat.fetch_add(Amount, std::memory_order_relaxed) + Amount;
  if (const FeedBackProcType hook = MathFeedBackProc.load(std::memory_order_relaxed)) hook(count);
}

// Little-endian numbers of the binary files.
inline void PutI32(uint8_t* p, int32_t v) {
  const uint32_t u = static_cast<uint32_t>(v);
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(u >> (8 * i));
}
inline int32_t GetI32(const uint8_t* p) {
  uint32_t u = 0;
  for (int i = 0; i < 4; ++i) u |= static_cast<uint32_t>(p[i]) << (8 * i);
  return static_cast<int32_t>(u);
}
inline void PutF64(uint8_t* p, double v) {
  uint64_t u;
  std::memcpy(&u, &v, 8);
  for (int i = 0; i < 8; ++i) p[i] = static_cast<uint8_t>(u >> (8 * i));
}
inline double GetF64(const uint8_t* p) {
  uint64_t u = 0;
  for (int i = 0; i < 8; ++i) u |= static_cast<uint64_t>(p[i]) << (8 * i);
  double v;
  std::memcpy(&v, &u, 8);
  return v;
}

// A column store (columns of Ld elements, at least one column) reallocated to Cols columns
// of NewLd elements, keeping the block common to both sizes; new elements are zeros.
// False (the store unchanged) when the new store cannot be allocated.
template <class T>
bool ReallocColumns(std::vector<T>& Store, int32_t OldCols, int32_t Ld, int32_t Cols, int32_t NewLd) {
  std::vector<T> nm;
  try {
    const int64_t total = readlimits::Product({Cols, NewLd});
    if (total < 0 || static_cast<uint64_t>(total) > nm.max_size()) return false;
    detail::AssignAdvised(nm, static_cast<std::size_t>(total), T(0));
  } catch (const std::bad_alloc&) {
    return false;
  } catch (const std::length_error&) {
    return false;
  }
  const int32_t cc = std::min(Cols, OldCols), cr = std::min(NewLd, Ld);
  for (int32_t c = 0; c < cc; ++c)
    std::copy(Store.data() + static_cast<std::size_t>(c) * Ld, Store.data() + static_cast<std::size_t>(c) * Ld + cr,
              nm.data() + static_cast<std::size_t>(c) * NewLd);
  Store.swap(nm);
  return true;
}

// The k-th smallest value of v[0..n-1] (v is reordered); NaN when a value is NaN.
double SelectKth(std::vector<double>& v, int64_t k);
// The 0-based position round(n prob / 100) (halves to even), at most n - 1, of the
// percentile prob (0..100) among n values.
inline int64_t PercentilePos(int64_t n, double prob) { return std::min(Round(static_cast<double>(n) * prob / 100.0), n - 1); }
// The value at that position of v in ascending order (v is reordered).
inline double SelectPercentile(std::vector<double>& v, double prob) {
  return SelectKth(v, PercentilePos(static_cast<int64_t>(v.size()), prob));
}
// Ascending sorts of work copies (comb sort, one progress step per pass).
void SortAscending(std::vector<double>& v);
void SortAscendingInt(std::vector<int32_t>& v);

// Sample-adjusted skewness and kurtosis from the population values of NumData values.
void SkewKurtToSample(double& Skewness, double& Kurtosis, int32_t NumData);
// Quartiles of ascending values at the positions (n + 1) q, interpolated.
void QuartilesOfSorted(const std::vector<double>& s, double& Q1, double& Q2, double& Q3);

// C (m x p, column-major, leading dimension ldc) := A B, or C := C - A B when Subtract is
// set; A(i, k) = a[i * ars + k * acs], B(k, j) = b[k * brs + j * bcs].  Every element of
// C receives its products in ascending k, each rounded and then added, so that the
// results are the textbook loops' whichever kernel the dispatch point selects
// (QYR_matrix_gemm.cpp).  Packing buffers are kept per thread.
void Gemm(int32_t m, int32_t p, int32_t n, const double* a, std::ptrdiff_t ars, std::ptrdiff_t acs, const double* b,
          std::ptrdiff_t brs, std::ptrdiff_t bcs, double* c, std::ptrdiff_t ldc, bool Subtract);

// The element-wise loops of the eliminations, chosen through the dispatch point like the
// product kernel and rounding exactly as the plain loops: AxpySub y(0..n-1) -= a x,
// Divide y(0..n-1) /= d.  A decomposition asks once and keeps the answer.
struct TVectorOps {
  void (*AxpySub)(double* y, const double* x, double a, std::ptrdiff_t n);
  void (*Divide)(double* y, double d, std::ptrdiff_t n);
};
const TVectorOps& VectorOps();

// Singular value decomposition of the column-major m x n array a (leading dimension lda),
// in place (a becomes U), as SingValDecompose describes it: Done; Failed when aborted,
// not converged or not finite in its results; NotFinite, with nothing changed, when an
// element of a is a NaN or infinite.  A lack of memory raises std::bad_alloc.
enum class TSvdOutcome { Done, Failed, NotFinite };
TSvdOutcome SvdOnStore(double* a, int32_t m, int32_t n, std::ptrdiff_t lda, double* v, std::ptrdiff_t ldv,
                       double* w);

}  // namespace qyr::matimpl

namespace qyr {

// Element (c, r) of the source block goes to (DestCol + c - ColLo, DestRow + r - RowLo)
// through SetVal, then Changed; a handler that frees the matrix ends the copy.
template <class Get>
void TMatrix::CopyElems(int32_t ColLo, int32_t RowLo, int32_t ColHi, int32_t RowHi, int32_t DestCol, int32_t DestRow,
                        Get Source) {
  const TAlive alive(this);
  for (int32_t c = ColLo; c <= ColHi; ++c)
    for (int32_t r = RowLo; r <= RowHi; ++r) {
      SetVal(DestCol + c - ColLo, DestRow + r - RowLo, Source(c, r));
      if (alive.Gone()) return;
    }
  Changed();
}

}  // namespace qyr

