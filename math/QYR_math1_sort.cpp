// Sorting, sorted insertion, selection and array statistics of plain arrays.
#include <algorithm>
#include <cstring>

#include "base/QYR_univconst.h"
#include "math/QYR_math1.h"
#include "math/internal/QYR_meanvar_impl.h"
#include "math/internal/QYR_order_impl.h"

namespace qyr {

namespace {

// The comb sort of the library: shrink factor 1.3, one progress step per pass, stop after
// a pass with gap 1 that exchanged nothing.
template <class T>
void CombSort(T* a, int64_t n, bool ascending) {
  // Arrays of zero or one element are already sorted; CombSort skips the progress step for them.
  if (n <= 1) return;
  constexpr long double kShrink = 1.3L;
  int64_t gap = n;
  bool exchanged;
  do {
    // The gap shrinks by integer truncation of gap/1.3; for n = 10 the passes use gaps 7, 5, 3, 2,
    // 1, and then gap 1 repeats until a pass exchanges nothing.
    gap = static_cast<int64_t>(static_cast<long double>(gap) / kShrink);
    if (gap < 1) gap = 1;
    exchanged = false;
    // Only pairs with i + gap below n are compared, so every access stays inside the array.
    const int64_t last = n - gap;
    if (ascending) {
      // Only the strict < operator is used, so equal values are never exchanged, and a NaN, which
      // compares false both ways, is never moved by its own comparisons.
      for (int64_t i = 0; i < last; ++i)
        if (a[i + gap] < a[i]) {
          std::swap(a[i], a[i + gap]);
          exchanged = true;
        }
    } else {
      for (int64_t i = 0; i < last; ++i)
        if (a[i] < a[i + gap]) {
          std::swap(a[i], a[i + gap]);
          exchanged = true;
        }
    }
    // There is one progress step per pass, including the closing gap-1 passes.
    ProgressStep();
  } while (gap > 1 || exchanged);
}

template <class T>
int32_t SortInto(T* a, int32_t n, T value, bool ascending, bool allowDuplicates) {
  // An empty array cannot take the value and reports -1.
  if (n <= 0) return -1;
  int32_t p = 0;
  // For ascending order the slot is the first element not less than value; for descending, the
  // first not greater.
  auto fits = [&](T e) { return ascending ? !(e < value) : !(value < e); };
  while (p < n - 1 && !fits(a[p])) ++p;
  // The scan stops at the last element; if even that one does not fit, the value belongs after all
  // elements and is not inserted.
  if (!fits(a[p])) return -1;
  // The duplicate check looks only at the found slot, which in a sorted array is where an equal
  // value would stand.
  if (a[p] == value && !allowDuplicates) return -1;
  // The array keeps its size: elements from p move one place right and the last one is dropped.
  // Example: {1,3,5,7} ascending with value 4 gives p = 2 and {1,3,4,5}.
  for (int32_t i = n - 1; i > p; --i) a[i] = a[i - 1];
  a[p] = value;
  return p;
}

template <class T>
void InsertInto(T* a, int32_t n, T value, int32_t index) {
  // An index outside the array leaves it unchanged; otherwise the shift drops the last element, as
  // in SortInto.
  if (index < 0 || index >= n) return;
  for (int32_t i = n - 1; i > index; --i) a[i] = a[i - 1];
  a[index] = value;
}

template <class T>
T LoadValue(const void* p) {
  T v;
  // Copying the bytes reads the value through the untyped pointer without depending on its
  // alignment.
  std::memcpy(&v, p, sizeof(T));
  return v;
}

}  // namespace

// ---------------------------------------------------------------- SortArray

void SortArray(std::span<double> data, bool ascending) {
  CombSort(data.data(), static_cast<int64_t>(data.size()), ascending);
}
void SortArray(std::span<int32_t> data, bool ascending) {
  CombSort(data.data(), static_cast<int64_t>(data.size()), ascending);
}
void SortArray(std::span<float> data, bool ascending) {
  CombSort(data.data(), static_cast<int64_t>(data.size()), ascending);
}

// Kinds other than the five listed leave the data unsorted.
void SortArray(void* data, int32_t count, TVarKind kind, bool ascending) {
  if (count < 2 || data == nullptr) return;
  switch (kind) {
    case TVarKind::rnum:
    case TVarKind::dnum:
      CombSort(static_cast<double*>(data), count, ascending);
      break;
    case TVarKind::snum:
      CombSort(static_cast<float*>(data), count, ascending);
      break;
    case TVarKind::inum:
    case TVarKind::lnum:
      CombSort(static_cast<int32_t*>(data), count, ascending);
      break;
    default:
      break;
  }
}

// ---------------------------------------------------------------- SortIntoArray

int32_t SortIntoArray(std::span<double> data, double value, bool ascending, bool allowDuplicates) {
  return SortInto(data.data(), static_cast<int32_t>(data.size()), value, ascending, allowDuplicates);
}
int32_t SortIntoArray(std::span<float> data, float value, bool ascending, bool allowDuplicates) {
  return SortInto(data.data(), static_cast<int32_t>(data.size()), value, ascending, allowDuplicates);
}
int32_t SortIntoArray(std::span<int32_t> data, int32_t value, bool ascending, bool allowDuplicates) {
  return SortInto(data.data(), static_cast<int32_t>(data.size()), value, ascending, allowDuplicates);
}

int32_t SortIntoArray(void* data, int32_t count, TVarKind kind, const void* value, bool ascending,
                      bool allowDuplicates) {
  // The result here is 1-based, so 0 means nothing was inserted, whether from null pointers, an
  // unknown kind, a value past the end or a rejected duplicate.
  if (data == nullptr || value == nullptr) return 0;
  int32_t p = -1;
  switch (kind) {
    case TVarKind::rnum:
    case TVarKind::dnum:
      p = SortInto(static_cast<double*>(data), count, LoadValue<double>(value), ascending, allowDuplicates);
      break;
    case TVarKind::snum:
      p = SortInto(static_cast<float*>(data), count, LoadValue<float>(value), ascending, allowDuplicates);
      break;
    case TVarKind::inum:
    case TVarKind::lnum:
      p = SortInto(static_cast<int32_t*>(data), count, LoadValue<int32_t>(value), ascending, allowDuplicates);
      break;
    default:
      break;
  }
  // This turns SortInto's 0-based slot, or -1, into the 1-based position or 0.
  return p + 1;
}

// ---------------------------------------------------------------- InsertIntoArray

void InsertIntoArray(std::span<double> data, double value, int32_t index) {
  InsertInto(data.data(), static_cast<int32_t>(data.size()), value, index);
}
void InsertIntoArray(std::span<float> data, float value, int32_t index) {
  InsertInto(data.data(), static_cast<int32_t>(data.size()), value, index);
}
void InsertIntoArray(std::span<int32_t> data, int32_t value, int32_t index) {
  InsertInto(data.data(), static_cast<int32_t>(data.size()), value, index);
}

void InsertIntoArray(void* data, int32_t count, TVarKind kind, const void* value, int32_t index) {
  // The index is 1-based, so values below 1 are ignored and the call passes index - 1.
  if (data == nullptr || value == nullptr || index < 1) return;
  switch (kind) {
    case TVarKind::rnum:
    case TVarKind::dnum:
      InsertInto(static_cast<double*>(data), count, LoadValue<double>(value), index - 1);
      break;
    case TVarKind::snum:
      InsertInto(static_cast<float*>(data), count, LoadValue<float>(value), index - 1);
      break;
    case TVarKind::inum:
    case TVarKind::lnum:
      InsertInto(static_cast<int32_t*>(data), count, LoadValue<int32_t>(value), index - 1);
      break;
    default:
      break;
  }
}

// ---------------------------------------------------------------- QuickSelect

double QuickSelect(std::span<double> data, int32_t k, int32_t lo, int32_t hi) {
  // k is an absolute index into data, not an offset from lo; the call reorders a[lo..hi] and
  // returns the value that sorted order would place at k.
  if (hi < lo) return 0.0;
  const int32_t size = static_cast<int32_t>(data.size());
  if (lo < 0 || hi >= size) return 0.0;  // a range outside the array selects nothing
  double* a = data.data();
  // Values with a NaN have no order: NaN, the range left as it is.
  if (orderimpl::HoldsNaN(a + lo, a + hi + 1)) return orderimpl::kNaN;
  bool allEqual = true;
  // A range of equal values is returned at once, before any partitioning.
  for (int32_t i = lo + 1; i <= hi && allEqual; ++i) allEqual = a[i] == a[lo];
  if (allEqual) return a[lo];
  // This saves the value at lo before partitioning, because the branch that runs past hi returns
  // it.
  const double entryLo = a[lo];
  if (k < lo) k = lo;  // below the range: the smallest value of the range
  for (;;) {
    // Lomuto partition around the middle element.
    int32_t m = lo + (hi - lo) / 2;
    // The middle element is moved to lo and serves as pivot; b marks the end of the values below
    // it.
    std::swap(a[lo], a[m]);
    const double pivot = a[lo];
    int32_t b = lo + 1;
    for (int32_t i = lo + 1; i <= hi; ++i)
      if (a[i] < pivot) {
        std::swap(a[i], a[b]);
        ++b;
      }
    // Swapping the pivot into p leaves smaller values before p and others after it. Example:
    // {5,1,4,2,3}, k = 2 partitions to {3,1,2,4,5} with p = 3, then narrows until it returns 3.
    int32_t p = b - 1;
    a[lo] = a[p];
    a[p] = pivot;
    if (k < p) {
      // hi becomes p, so the pivot stays in the range; k cannot be below lo here, so p is above lo
      // and the range shrinks.
      hi = p;
      if (hi == lo) return a[lo];
    } else if (k > p) {
      lo = p + 1;
      if (hi < lo) return entryLo;
    } else {
      return a[k];
    }
  }
}

// ---------------------------------------------------------------- MinMaxOfArray, MeanVarOfArray

int32_t MinMaxOfArray(const TDoubleArray& data, int32_t lowIx, int32_t highIx, double& minimum, double& maximum,
                      int32_t& minIx, int32_t& maxIx) {
  // The extreme starting values let the first element replace both; with strict comparisons the
  // first index of a repeated extreme is kept, and NaN never replaces anything.
  minimum = static_cast<double>(uc_MaxDouble);
  maximum = -static_cast<double>(uc_MaxDouble);
  minIx = 0;
  maxIx = 0;
  const int32_t last = static_cast<int32_t>(data.size()) - 1;
  // Indexes outside the array give -1; highIx below lowIx passes this check, skips the loop and
  // returns 0 with the starting values.
  if (lowIx < 0 || highIx < 0 || lowIx > last || highIx > last) return -1;
  for (int32_t i = lowIx; i <= highIx; ++i) {
    double v = data[static_cast<std::size_t>(i)];
    if (v < minimum) {
      minimum = v;
      minIx = i;
    }
    if (v > maximum) {
      maximum = v;
      maxIx = i;
    }
  }
  return 0;
}

namespace {
bool Valid2D(const TDouble2DArray& data, int32_t outerLow, int32_t innerLow, int32_t outerHigh, int32_t innerHigh) {
  // An empty outer array gives outerLast = -1, so the first check fails before data[0] is read.
  const int32_t outerLast = static_cast<int32_t>(data.size()) - 1;
  if (outerLow < 0 || outerHigh < 0 || outerLow > outerLast || outerHigh > outerLast) return false;
  // Inner bounds are checked against the first inner array; the loop below then checks the scanned
  // ones.
  const int32_t innerLast = static_cast<int32_t>(data[0].size()) - 1;
  if (innerLow < 0 || innerHigh < 0 || innerLow > innerLast || innerHigh > innerLast) return false;
  // Ragged arrays: every scanned inner array must reach innerHigh.
  for (int32_t o = outerLow; o <= outerHigh; ++o)
    if (static_cast<int32_t>(data[static_cast<std::size_t>(o)].size()) - 1 < innerHigh) return false;
  return true;
}
}  // namespace

int32_t MinMaxOfArray(const TDouble2DArray& data, int32_t outerLow, int32_t innerLow, int32_t outerHigh,
                      int32_t innerHigh, double& minimum, double& maximum, int32_t& minOuter, int32_t& minInner,
                      int32_t& maxOuter, int32_t& maxInner) {
  minimum = static_cast<double>(uc_MaxDouble);
  maximum = -static_cast<double>(uc_MaxDouble);
  minOuter = minInner = maxOuter = maxInner = 0;
  if (!Valid2D(data, outerLow, innerLow, outerHigh, innerHigh)) return -1;
  for (int32_t o = outerLow; o <= outerHigh; ++o) {
    const TDoubleArray& row = data[static_cast<std::size_t>(o)];
    for (int32_t i = innerLow; i <= innerHigh; ++i) {
      double v = row[static_cast<std::size_t>(i)];
      if (v < minimum) {
        minimum = v;
        minOuter = o;
        minInner = i;
      }
      if (v > maximum) {
        maximum = v;
        maxOuter = o;
        maxInner = i;
      }
    }
  }
  return 0;
}

int32_t MeanVarOfArray(const TDoubleArray& data, int32_t lowIx, int32_t highIx, double& mean, double& variance) {
  mean = 0.0;
  variance = 0.0;
  const int32_t last = static_cast<int32_t>(data.size()) - 1;
  if (lowIx < 0 || highIx < 0 || lowIx > last || highIx > last) return -1;
  // An empty range is accepted, and mean and variance remain 0.
  if (highIx < lowIx) return 0;
  const double* p = data.data() + lowIx;
  const meanvarimpl::TSums m =
      meanvarimpl::Moments<2>(meanvarimpl::Run(highIx - lowIx + 1, [p](std::ptrdiff_t k) { return p[k]; }));
  mean = m.Mean();
  variance = m.VarianceOr1();
  return 0;
}

int32_t MeanVarOfArray(const TDouble2DArray& data, int32_t outerLow, int32_t innerLow, int32_t outerHigh,
                       int32_t innerHigh, double& mean, double& variance) {
  mean = 0.0;
  variance = 0.0;
  if (!Valid2D(data, outerLow, innerLow, outerHigh, innerHigh)) return -1;
  if (outerHigh < outerLow || innerHigh < innerLow) return 0;
  // All scanned rows feed one sink, so mean and variance are taken over the whole rectangle rather
  // than averaged per row.
  const meanvarimpl::TSums m = meanvarimpl::Moments<2>([&](auto& sink) {
    for (int32_t o = outerLow; o <= outerHigh; ++o) {
      const double* p = data[static_cast<std::size_t>(o)].data() + innerLow;
      sink.Run(innerHigh - innerLow + 1, [p](std::ptrdiff_t k) { return p[k]; });
    }
  });
  mean = m.Mean();
  variance = m.VarianceOr1();
  return 0;
}

}  // namespace qyr
