// The shared vector template and the members of TVector and TIntVector that differ.
#include "math/QYR_vector.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>
#include <string_view>
#include <type_traits>

#include "base/QYR_dstruct.h"
#include "internal/QYR_readlimits.h"
#include "base/QYR_streams.h"
#include "base/QYR_stringl.h"
#include "internal/QYR_scansep.h"
#include "math/QYR_math1.h"
#include "math/internal/QYR_meanvar_impl.h"
#include "math/internal/QYR_order_impl.h"

namespace qyr {


namespace {

// Wrapping 32-bit arithmetic of the integer vector (overflow wraps, never undefined).
inline int32_t WAdd(int32_t a, int32_t b) { return WrapAdd(a, b); }
// Subtracts in unsigned arithmetic, where overflow is defined modulo 2^32, then casts back to
// int32. For example, INT32_MIN - 1 yields INT32_MAX.
inline int32_t WSub(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
inline int32_t WMul(int32_t a, int32_t b) { return WrapMul(a, b); }
// Negates through unsigned arithmetic, so INT32_MIN maps to itself instead of overflowing, because
// its magnitude has no int32 form.
inline int32_t WAbs(int32_t a) { return a < 0 ? static_cast<int32_t>(0u - static_cast<uint32_t>(a)) : a; }

// The double overloads share the names of the integer ones, so the template arithmetic picks plain
// floating-point operations for TVector by overload resolution alone.
inline double WAdd(double a, double b) { return a + b; }
inline double WSub(double a, double b) { return a - b; }
inline double WMul(double a, double b) { return a * b; }
inline double WAbs(double a) { return std::fabs(a); }

// These are the starting values for the MinMax scan. An element replaces the start only when it
// lies strictly beyond it, so a range where none does returns the start itself with index 0.
template <class T>
constexpr T MinStart() {
  if constexpr (std::is_same_v<T, double>) return 1.7e308;
  else return 2147483647;
}
template <class T>
constexpr T MaxStart() {
  if constexpr (std::is_same_v<T, double>) return -1.7e308;
  else return -2147483647;
}

}  // namespace

// ================================================================ storage and access

template <class T, class D>
TVectorTemplate<T, D>::TVectorTemplate(TComponent* AOwner) : TComponent(AOwner) {
  try {
    // A new vector begins with one zero element rather than an empty FVec.
    FVec.assign(1, T(0));
  } catch (const std::bad_alloc&) {
    // An allocation failure is reported as the component's own error, with its name prefixed
    // through CompMsg.
    throw EQYRVectorError(CompMsg("not enough memory on heap"));
  }
}

template <class T, class D>
TVectorTemplate<T, D>::~TVectorTemplate() = default;

template <class T, class D>
std::string TVectorTemplate<T, D>::CompMsg(const std::string& text) const {
  // Builds messages of the form Component "V1": text for a component named V1.
  return "Component \"" + Name() + "\": " + text;
}

template <class T, class D>
void TVectorTemplate<T, D>::RaiseDimensions() const {
  // Combine and DotProduct share this for differing element counts, and it always throws.
  throw EQYRVectorError(CompMsg("vectors have different dimensions"));
}

template <class T, class D>
bool TVectorTemplate<T, D>::Resize(int32_t NE) {
  // An unchanged size returns true without touching the data or firing Changed. A zero or negative
  // count is refused with false and leaves the vector intact.
  if (NE == FNElem) return true;
  if (NE <= 0) return false;
  try {
    // Growing pads the end with zeros. Shrinking drops elements from the end, so positions up to
    // NE keep their values.
    FVec.resize(static_cast<std::size_t>(NE), T(0));
    // Spare capacity is released only when it exceeds twice the size plus 64. For example,
    // capacity 1000 after shrinking to 400 is trimmed (1000 > 864), while capacity 800 is kept.
    if (FVec.capacity() > 2 * FVec.size() + 64) FVec.shrink_to_fit();
  } catch (const std::bad_alloc&) {
    throw EQYRVectorError(CompMsg("not enough memory"));
  } catch (const std::length_error&) {
    // length_error arises when the request exceeds the vector's max_size. Both failures become the
    // same vector error.
    throw EQYRVectorError(CompMsg("not enough memory"));
  }
  // FNElem is set only after the resize succeeded, so a thrown error leaves the count unchanged.
  FNElem = NE;
  Changed();
  return true;
}

template <class T, class D>
void TVectorTemplate<T, D>::SetSize(int32_t NE) {
  // Non-positive or unchanged sizes do nothing. Any other size goes to Resize, which may still
  // throw on lack of memory.
  if (NE > 0 && NE != FNElem) Resize(NE);
}

template <class T, class D>
void TVectorTemplate<T, D>::Fill(T value) {
  std::fill(FVec.begin(), FVec.end(), value);
  // Fill marks the vector as holding data. Clear zeroes it instead and marks it empty.
  FIsEmpty = false;
  Changed();
}

template <class T, class D>
void TVectorTemplate<T, D>::Clear() {
  std::fill(FVec.begin(), FVec.end(), T(0));
  FIsEmpty = true;
  Changed();
}

template <class T, class D>
void TVectorTemplate<T, D>::Clone(const D* VecSource) {
  // A null source is ignored without any notification.
  if (VecSource == nullptr) return;
  // TAlive watches this object, because handlers run by Resize or SetVal may destroy it. Every
  // later step checks Gone() before touching members.
  const TAlive alive(this);
  Resize(VecSource->NrOfElem());
  if (alive.Gone()) return;
  // When changes are listened to, each element goes through SetVal. Otherwise the bulk copy below
  // runs.
  if (ChangeHeard()) {
    for (int32_t i = 1; i <= FNElem; ++i) {
      SetVal(i, VecSource->GetVal(i));
      if (alive.Gone()) return;
    }
  } else if (VecSource != this && FNElem >= 1) {
    // Nobody listens to the per-element notifications: copy the elements directly.
    std::copy(VecSource->FVec.begin(), VecSource->FVec.begin() + FNElem, FVec.begin());
    FIsEmpty = false;
  } else if (FNElem >= 1) {
    // This branch is reached for a clone from itself: the data already matches, so only the empty
    // flag is cleared.
    FIsEmpty = false;
  }
  // One final Changed fires on every path that reaches here, after any per-element SetVal calls.
  Changed();
}

template <class T, class D>
void TVectorTemplate<T, D>::CopyFrom(const D* VecSource, int32_t SourceElemLo, int32_t SourceElemHi,
                                     int32_t DestElem) {
  if (VecSource == nullptr) return;
  const int32_t n = VecSource->NrOfElem();
  // Both source bounds are clamped to the source's 1..n, and reversed bounds are swapped. For
  // example, 0..99 on a 10-element source becomes 1..10.
  int32_t lo = std::clamp(SourceElemLo, 1, n);
  int32_t hi = std::clamp(SourceElemHi, 1, n);
  if (hi < lo) std::swap(lo, hi);
  // A copy within the same vector reads a snapshot of the source range, so that
  // overlapping ranges move their values intact.
  std::vector<T> snapshot;
  // The comparison goes through the base pointer, so a D* that is this very object is recognized.
  const bool self = static_cast<const TVectorTemplate*>(VecSource) == this;
  if (self) snapshot.assign(FVec.begin() + (lo - 1), FVec.begin() + hi);
  const TAlive alive(this);
  // The counter and target run in 64 bits, so a DestElem near INT32_MAX cannot overflow. Targets
  // outside 1..FNElem are skipped, so a copy hanging over the end writes only its inside part. For
  // example, source 1..5 to DestElem 8 of a 10-element vector writes positions 8..10.
  for (int64_t k = lo; k <= hi; ++k) {
    const int64_t dest = k - lo + static_cast<int64_t>(DestElem);
    if (dest < 1 || dest > FNElem) continue;
    const T v = self ? snapshot[static_cast<std::size_t>(k - lo)] : VecSource->GetVal(static_cast<int32_t>(k));
    SetVal(static_cast<int32_t>(dest), v);
    if (alive.Gone()) return;
  }
  Changed();
}

template <class T, class D>
void TVectorTemplate<T, D>::Assign(const TPersistent* Source) {
  // Only a source of the same derived type D is copied member by member. Any other source type
  // falls through to TComponent::Assign.
  if (const auto* src = dynamic_cast<const D*>(Source)) {
    const TVectorTemplate* s = src;
    if (s == this) return;
    FVec = s->FVec;
    FNElem = s->FNElem;
    FIsEmpty = s->FIsEmpty;
    // The handlers are copied too, so both objects afterwards notify the same callbacks. Assign
    // itself fires no Changed.
    OnChange = s->OnChange;
    OnSortExchange = s->OnSortExchange;
    return;
  }
  TComponent::Assign(Source);
}

template <class T, class D>
void TVectorTemplate<T, D>::AssignTo(TPersistent* Dest) const {
  // The direction is reversed: a D target pulls the data through its own Assign.
  if (auto* d = dynamic_cast<D*>(Dest)) {
    d->Assign(this);
    return;
  }
  TComponent::AssignTo(Dest);
}

template <class T, class D>
void TVectorTemplate<T, D>::MakeValidElemRange(int32_t& LowElem, int32_t& HighElem) const {
  // The pair 0,0 selects the whole vector. Otherwise both bounds are clamped into 1..FNElem and
  // swapped if reversed. For example, with 10 elements (12, -3) becomes (1, 10) and (7, 3) becomes
  // (3, 7).
  if (LowElem == 0 && HighElem == 0) {
    LowElem = 1;
    HighElem = FNElem;
    return;
  }
  LowElem = std::clamp(LowElem, 1, FNElem);
  HighElem = std::clamp(HighElem, 1, FNElem);
  if (HighElem < LowElem) std::swap(LowElem, HighElem);
}

template <class T, class D>
bool TVectorTemplate<T, D>::SortExchange(uint8_t ExchgWhat, int32_t index1, int32_t index2, int32_t first,
                                         int32_t last) {
  // Forwards the exchange to OnSortExchange through RaiseEvent. SortElems stops sorting as soon as
  // this returns false.
  return RaiseEvent(this, OnSortExchange, this, ExchgWhat, index1, index2, first, last);
}

// ================================================================ arithmetic

template <class T, class D>
template <class Op>
void TVectorTemplate<T, D>::Combine(const D* OtherVec, Op op) {
  // Applies an element-wise binary operation for Add and Subtract. A null vector is ignored, and
  // differing counts throw before any element changes.
  if (OtherVec == nullptr) return;
  const TVectorTemplate* o = OtherVec;
  if (o->FNElem != FNElem) RaiseDimensions();
  for (std::size_t i = 0; i < FVec.size(); ++i) FVec[i] = op(FVec[i], o->FVec[i]);
  Changed();
}

template <class T, class D>
void TVectorTemplate<T, D>::Add(const D* OtherVec) {
  // For TIntVector, WAdd wraps on overflow, so 2147483647 + 1 gives -2147483648. For TVector it is
  // plain double addition.
  Combine(OtherVec, [](T a, T b) { return WAdd(a, b); });
}

template <class T, class D>
void TVectorTemplate<T, D>::Subtract(const D* OtherVec) {
  Combine(OtherVec, [](T a, T b) { return WSub(a, b); });
}

template <class T, class D>
void TVectorTemplate<T, D>::SMult(T scalar) {
  // Every element is multiplied in place. For integers the product wraps, so 65536 * 65536 gives
  // 0.
  for (T& x : FVec) x = WMul(x, scalar);
  Changed();
}

template <class T, class D>
void TVectorTemplate<T, D>::AbsVal() {
  for (T& x : FVec) x = WAbs(x);
  Changed();
}

template <class T, class D>
typename TVectorTemplate<T, D>::TSumType TVectorTemplate<T, D>::DotProduct(const D* OtherVec) const {
  // A null vector gives 0. The sum accumulates in T, so integer products and sums wrap at 32 bits
  // before the value is returned.
  if (OtherVec == nullptr) return 0;
  const TVectorTemplate* o = OtherVec;
  if (o->FNElem != FNElem) RaiseDimensions();
  T s = 0;
  for (std::size_t i = 0; i < FVec.size(); ++i) s = WAdd(s, WMul(FVec[i], o->FVec[i]));
  return s;
}

template <class T, class D>
double TVectorTemplate<T, D>::EuclideanDistance(const D* OtherVec) const {
  if (OtherVec == nullptr) return 0.0;
  const TVectorTemplate* o = OtherVec;
  // This error text carries no component prefix, unlike the one raised through RaiseDimensions.
  if (o->FNElem != FNElem) throw EQYRVectorError("EuclideanDistance: dimensions of vectors do not match");
  const T* a = FVec.data();
  const T* b = o->FVec.data();
  // The norm is taken over the element-wise differences, each computed in double. An integer
  // difference such as 2147483647 - (-2147483648) therefore does not wrap.
  return meanvarimpl::EuclideanNorm(static_cast<std::ptrdiff_t>(FVec.size()), [a, b](std::ptrdiff_t k) {
    return static_cast<double>(a[k]) - static_cast<double>(b[k]);
  });
}

template <class T, class D>
typename TVectorTemplate<T, D>::TSumType TVectorTemplate<T, D>::Correlate(const D* OtherVec,
                                                                          int32_t ElemShift) const {
  if (OtherVec == nullptr) return 0;
  // Sums this[i] * other[i + ElemShift] over every i whose shifted index lands inside the other
  // vector. For example, shift 2 with 5 elements each pairs 1-3, 2-4 and 3-5. The counts need not
  // match.
  T s = 0;
  for (int64_t i = 1; i <= FNElem; ++i) {
    const int64_t j = i + ElemShift;
    if (j < 1 || j > OtherVec->NrOfElem()) continue;
    s = WAdd(s, WMul(FVec[static_cast<std::size_t>(i - 1)], OtherVec->GetVal(static_cast<int32_t>(j))));
  }
  return s;
}

template <class T, class D>
double TVectorTemplate<T, D>::PearsonCorrCoeff(const D* OtherVec) const {
  // One pair has no correlation (0), unless a value is not a number or infinite: the sums
  // tell, as they do for more pairs.
  if (OtherVec == nullptr || OtherVec->NrOfElem() != FNElem) return 0.0;
  const T* a = FVec.data();
  // The cast to the base class reaches the other vector's FVec directly.
  const T* b = static_cast<const TVectorTemplate*>(OtherVec)->FVec.data();
  return meanvarimpl::CoMoments(meanvarimpl::Paired(
                                    FNElem, [a](std::ptrdiff_t k) { return static_cast<double>(a[k]); },
                                    [b](std::ptrdiff_t k) { return static_cast<double>(b[k]); }))
      .Correlation();
}

template <class T, class D>
double TVectorTemplate<T, D>::CalcVecLeng() const {
  const T* a = FVec.data();
  // The Euclidean length of the whole vector, which SetVecLeng divides by.
  return meanvarimpl::EuclideanNorm(static_cast<std::ptrdiff_t>(FVec.size()),
                                    [a](std::ptrdiff_t k) { return static_cast<double>(a[k]); });
}

// ================================================================ statistics

template <class T, class D>
void TVectorTemplate<T, D>::MinMax(int32_t LowElem, int32_t HighElem, T& Minimum, T& Maximum) const {
  int32_t i1, i2;
  // The index outputs of the full overload are discarded.
  MinMax(LowElem, HighElem, Minimum, Maximum, i1, i2);
}

template <class T, class D>
void TVectorTemplate<T, D>::MinMax(int32_t LowElem, int32_t HighElem, T& Minimum, T& Maximum, int32_t& MinIx,
                                   int32_t& MaxIx) const {
  // Strict < and > keep the first position of a repeated extreme, so values 3, 1, 1 give MinIx 2.
  // A NaN never compares true and is passed over.
  MakeValidElemRange(LowElem, HighElem);
  Minimum = MinStart<T>();
  Maximum = MaxStart<T>();
  MinIx = 0;
  MaxIx = 0;
  const T* a = FVec.data();
  for (int32_t i = LowElem; i <= HighElem; ++i) {
    const T v = a[i - 1];
    if (v < Minimum) {
      Minimum = v;
      MinIx = i;
    }
    if (v > Maximum) {
      Maximum = v;
      MaxIx = i;
    }
  }
}

template <class T, class D>
void TVectorTemplate<T, D>::MeanVar(int32_t LowElem, int32_t HighElem, double& Mean, double& Variance) const {
  MakeValidElemRange(LowElem, HighElem);
  // The pointer is shifted to LowElem, so the lambda indexes 0..count-1.
  const T* a = FVec.data() + (LowElem - 1);
  const meanvarimpl::TSums m = meanvarimpl::Moments<2>(
      meanvarimpl::Run(HighElem - LowElem + 1, [a](std::ptrdiff_t k) { return static_cast<double>(a[k]); }));
  Mean = m.Mean();
  Variance = m.VarianceOr1();
}

template <class T, class D>
typename TVectorTemplate<T, D>::TSumType TVectorTemplate<T, D>::Sum(int32_t LowElem, int32_t HighElem) const {
  MakeValidElemRange(LowElem, HighElem);
  const T* a = FVec.data();
  T s = 0;
  // The running sum is kept in T, so integer totals wrap at 32 bits.
  for (int32_t i = LowElem; i <= HighElem; ++i) s = WAdd(s, a[i - 1]);
  return s;
}

template <class T, class D>
double TVectorTemplate<T, D>::GeometricMean(int32_t LowElem, int32_t HighElem) const {
  MakeValidElemRange(LowElem, HighElem);
  const T* a = FVec.data();
  bool zero = false;
  double s = 0.0;
  for (int32_t i = LowElem; i <= HighElem; ++i) {
    const double x = static_cast<double>(a[i - 1]);
    // A negative element throws even after a zero was seen, since the whole range is checked
    // before a zero makes the result 0. Otherwise the result is exp of the mean log: 2 and 8 give
    // (ln 2 + ln 8) / 2 = ln 4, hence 4.
    if (x < 0.0) throw EQYRVectorError(CompMsg("negative argument passed to GeometricMean"));
    if (x == 0.0) zero = true;
    else s += std::log(x);
  }
  if (zero) return 0.0;
  return std::exp(s / (HighElem - LowElem + 1));
}

template <class T, class D>
double TVectorTemplate<T, D>::HarmonicMean(int32_t LowElem, int32_t HighElem) const {
  MakeValidElemRange(LowElem, HighElem);
  const T* a = FVec.data();
  double s = 0.0;
  for (int32_t i = LowElem; i <= HighElem; ++i) {
    const double x = static_cast<double>(a[i - 1]);
    if (x <= 0.0) throw EQYRVectorError(CompMsg("negative or zero argument passed to HarmonicMean"));
    s += 1.0 / x;
  }
  // The count is divided by the sum of reciprocals. For example, 1, 2 and 4 give 3 / 1.75 ≈ 1.714.
  return (HighElem - LowElem + 1) / s;
}

template <class T, class D>
void TVectorTemplate<T, D>::SkewKurtIntern(int32_t LowElem, int32_t HighElem, double& Skewness, double& Kurtosis,
                                           int32_t& NumData) const {
  MakeValidElemRange(LowElem, HighElem);
  // The outputs start at 0, so every early return leaves defined values.
  Skewness = 0.0;
  Kurtosis = 0.0;
  NumData = HighElem - LowElem + 1;
  if (NumData < 1) return;
  const T* a = FVec.data() + (LowElem - 1);
  const meanvarimpl::TSums m =
      meanvarimpl::Moments<4>(meanvarimpl::Run(NumData, [a](std::ptrdiff_t k) { return static_cast<double>(a[k]); }));
  // Fewer than four values give 0, unless a value is not a number or infinite: that
  // propagates (NaN) as it does for more values.
  if (NumData < 4) {
    if (!m.Finite()) Skewness = Kurtosis = meanvarimpl::kNaN;
    return;
  }
  // SkewKurtSample adds 3 to the Kurtosis produced here, treating it as excess kurtosis.
  m.SkewKurt(Skewness, Kurtosis);
}

template <class T, class D>
void TVectorTemplate<T, D>::SkewKurt(int32_t LowElem, int32_t HighElem, double& Skewness, double& Kurtosis) const {
  int32_t n;
  SkewKurtIntern(LowElem, HighElem, Skewness, Kurtosis, n);
}

template <class T, class D>
void TVectorTemplate<T, D>::SkewKurtSample(int32_t LowElem, int32_t HighElem, double& Skewness,
                                           double& Kurtosis) const {
  int32_t ni;
  double s, k;
  SkewKurtIntern(LowElem, HighElem, s, k, ni);
  // The corrections below divide by n - 3, so fewer than four values pass their 0 or NaN through
  // unchanged.
  if (ni < 4) {
    // 0, or NaN from a value that is not finite.
    Skewness = s;
    Kurtosis = k;
    return;
  }
  const double n = ni;
  // The bias-corrected sample formulas use n from the range. At n = 4 the skewness factor is 16/6
  // ≈ 2.667, and kurtosis becomes (k + 3) * 80/6 - 27/2.
  Kurtosis = (k + 3.0) * n * n * (n + 1.0) / ((n - 1.0) * (n - 2.0) * (n - 3.0)) -
             3.0 * (n - 1.0) * (n - 1.0) / ((n - 2.0) * (n - 3.0));
  Skewness = s * n * n / ((n - 1.0) * (n - 2.0));
}

namespace {
// A sorted copy of a range (ascending, by the library's sort with its progress steps).
template <class T>
std::vector<T> SortedCopy(const std::vector<T>& v, int32_t lo, int32_t hi, const std::string& memMsg) {
  std::vector<T> s;
  try {
    // lo and hi are 1-based and inclusive, already validated by the caller. Only an allocation
    // failure is turned into the vector error with the given text.
    s.assign(v.begin() + (lo - 1), v.begin() + hi);
  } catch (const std::bad_alloc&) {
    throw EQYRVectorError(memMsg);
  }
  SortArray(std::span<T>(s), true);
  return s;
}

// A NaN among the values of a range makes its order statistics NaN (QYR_order_impl.h).
template <class T>
bool RangeHoldsNaN(const std::vector<T>& v, int32_t lo, int32_t hi) {
  return orderimpl::HoldsNaN(v.begin() + (lo - 1), v.begin() + hi);
}
}  // namespace

template <class T, class D>
T TVectorTemplate<T, D>::Mode(int32_t LowElem, int32_t HighElem) const {
  MakeValidElemRange(LowElem, HighElem);
  // Only floating-point elements can hold NaN, so the check is compiled only for TVector.
  if constexpr (std::is_floating_point_v<T>)
    if (RangeHoldsNaN(FVec, LowElem, HighElem)) return orderimpl::kNaN;
  const std::vector<T> s = SortedCopy(FVec, LowElem, HighElem, CompMsg("not enough memory on heap"));
  T best = s[0];
  std::size_t bestLen = 0;
  std::size_t i = 0;
  while (i < s.size()) {
    std::size_t j = i + 1;
    while (j < s.size() && s[j] == s[i]) ++j;
    // Each run of equal values is scanned once. Strict > keeps the first, hence smallest, of
    // equally long runs, so 1, 1, 3, 3, 5 gives 1.
    if (j - i > bestLen) {
      bestLen = j - i;
      best = s[i];
    }
    i = j;
  }
  return best;
}

template <class T, class D>
double TVectorTemplate<T, D>::Percentile(double prob, int32_t LowElem, int32_t HighElem) const {
  MakeValidElemRange(LowElem, HighElem);
  // A NaN probability throws. Any other value is clamped to 0..100, so 150 acts as 100.
  if (std::isnan(prob)) throw EQYRVectorError(CompMsg("the probability of a percentile must be a number"));
  prob = std::clamp(prob, 0.0, 100.0);
  if (RangeHoldsNaN(FVec, LowElem, HighElem)) return orderimpl::kNaN;
  const std::vector<T> s = SortedCopy(FVec, LowElem, HighElem, CompMsg("not enough memory on heap"));
  // PercentileOfSorted receives a 0-based accessor into the sorted copy.
  return orderimpl::PercentileOfSorted(
      static_cast<int64_t>(s.size()), [&s](int64_t k) { return static_cast<double>(s[static_cast<std::size_t>(k)]); },
      prob);
}

template <class T, class D>
bool TVectorTemplate<T, D>::Quartiles(int32_t LowElem, int32_t HighElem, double& Q1, double& Q2, double& Q3) const {
  Q1 = Q2 = Q3 = 0.0;
  // An empty FVec gives false with all three quartiles at 0. A NaN in the range gives true with
  // three NaNs.
  if (FVec.empty()) return false;
  MakeValidElemRange(LowElem, HighElem);
  if (RangeHoldsNaN(FVec, LowElem, HighElem)) {
    Q1 = Q2 = Q3 = orderimpl::kNaN;
    return true;
  }
  const std::vector<T> s = SortedCopy(FVec, LowElem, HighElem, CompMsg("not enough memory on heap"));
  const int64_t n = static_cast<int64_t>(s.size());
  // QuartileOfSorted takes a 1-based accessor, unlike the 0-based one passed to
  // PercentileOfSorted.
  auto at = [&](int64_t k1) { return static_cast<double>(s[static_cast<std::size_t>(k1 - 1)]); };  // 1-based
  Q1 = orderimpl::QuartileOfSorted(n, at, 0.25);
  Q2 = orderimpl::QuartileOfSorted(n, at, 0.5);
  Q3 = orderimpl::QuartileOfSorted(n, at, 0.75);
  return true;
}

// ================================================================ order and search

template <class T, class D>
void TVectorTemplate<T, D>::SortElems(bool Ascending, int32_t RangeFirst, int32_t RangeLast) {
  // The whole-range rule matches MakeValidElemRange, but here the bounds are swapped before
  // clamping.
  if (RangeFirst == 0 && RangeLast == 0) {
    RangeFirst = 1;
    RangeLast = FNElem;
  } else {
    if (RangeLast < RangeFirst) std::swap(RangeFirst, RangeLast);
    RangeFirst = std::clamp(RangeFirst, 1, FNElem);
    RangeLast = std::clamp(RangeLast, 1, FNElem);
  }
  // This is a comb sort: the gap starts at the span and is divided by 1.3 each pass. A span of 9
  // gives gaps 6, 4, 3, 2, 1, and passes at gap 1 repeat until one makes no exchange.
  int32_t gap = RangeLast - RangeFirst;
  if (gap <= 0) return;
  // a[i] addresses FVec[i - 1], so the loop works in the 1-based positions that are reported to
  // SortExchange.
  T* a = FVec.data() - 1;  // 1-based view
  constexpr long double kShrink = 1.3L;
  // Whether a handler is set is read once. Without one, exchanges are made with no calls out.
  const bool notify = static_cast<bool>(OnSortExchange);
  bool exchanged;
  do {
    gap = static_cast<int32_t>(static_cast<long double>(gap) / kShrink);
    if (gap < 1) gap = 1;
    exchanged = false;
    for (int32_t i = RangeFirst; i + gap <= RangeLast; ++i) {
      const bool out = Ascending ? a[i + gap] < a[i] : a[i] < a[i + gap];
      if (out) {
        std::swap(a[i], a[i + gap]);
        exchanged = true;
        // A handler that returns false ends the sort at once, leaving the range partly sorted and
        // firing no Changed.
        if (notify && !SortExchange(0, i, i + gap, 0, 0)) return;
      }
    }
  } while (gap > 1 || exchanged);
  Changed();
}

template <class T, class D>
void TVectorTemplate<T, D>::Mirror() {
  // The whole vector is reversed; no element range applies.
  std::reverse(FVec.begin(), FVec.end());
  Changed();
}

template <class T, class D>
void TVectorTemplate<T, D>::ShuffleElems() {
  // Fisher-Yates: every order is equally likely.  The process-wide generator is used as
  // the host program left it (never reseeded here), so seeded runs stay reproducible.
  for (int32_t i = FNElem - 1; i > 0; --i) {
    // Indices here are 0-based, walking from the last element down to the second. No Changed is
    // fired after the shuffle.
    const int32_t j = Random(i + 1);
    std::swap(FVec[static_cast<std::size_t>(i)], FVec[static_cast<std::size_t>(j)]);
  }
}

template <class T, class D>
int32_t TVectorTemplate<T, D>::Find(int32_t LowElem, int32_t HighElem, T value) const {
  MakeValidElemRange(LowElem, HighElem);
  // Returns the position whose value lies nearest by absolute difference in double, and ties keep
  // the lowest position. NaN distances never win, so a range of only NaN returns LowElem.
  int32_t best = LowElem;
  double bestDist = std::numeric_limits<double>::infinity();
  for (int32_t i = LowElem; i <= HighElem; ++i) {
    const double d = std::fabs(static_cast<double>(FVec[static_cast<std::size_t>(i - 1)]) - static_cast<double>(value));
    if (d < bestDist) {
      bestDist = d;
      best = i;
    }
  }
  return best;
}

template <class T, class D>
int32_t TVectorTemplate<T, D>::FindInSortedVector(bool Ascending, T Value) const {
  // Bisection keeps lo and hi bracketing the value until they are adjacent, then picks the nearer
  // one, and equal distances favour hi. For example, searching 4 in ascending 1, 3, 5, 7: m = 2
  // gives lo = 2, m = 3 gives hi = 3, and distances 1 and 1 give position 3.
  int32_t lo = 1, hi = FNElem;
  while (hi - lo > 1) {
    const int32_t m = lo + (hi - lo) / 2;
    const T e = GetVal(m);
    if (Value == e) return m;
    if (Ascending ? Value > e : Value < e) lo = m;
    else hi = m;
  }
  const double dl = std::fabs(static_cast<double>(GetVal(lo)) - static_cast<double>(Value));
  const double dh = std::fabs(static_cast<double>(GetVal(hi)) - static_cast<double>(Value));
  return dl < dh ? lo : hi;
}

// ================================================================ checksum and streams

template <class T, class D>
std::string TVectorTemplate<T, D>::CRCofData() const {
  // The elements lie contiguously in little-endian memory order.
  return qyr::CRCofData(FVec.data(), static_cast<int64_t>(FVec.size()), static_cast<int32_t>(sizeof(T)));
}

template <class T, class D>
void TVectorTemplate<T, D>::WriteRecord(TStream* OutStream, int32_t LowElem, int32_t HighElem) const {
  // The record holds the low index, the high index, then each value. Doubles use 10-byte extended
  // numbers for all three parts, while integers use longints. A 3-element TVector therefore writes
  // 5 × 10 = 50 bytes.
  MakeValidElemRange(LowElem, HighElem);
  if constexpr (std::is_same_v<T, double>) {
    // Every number as an 80-bit extended value, 10 bytes.
    WriteExtendedToStream(OutStream, LowElem);
    WriteExtendedToStream(OutStream, HighElem);
    for (int32_t i = LowElem; i <= HighElem; ++i) WriteExtendedToStream(OutStream, FVec[static_cast<std::size_t>(i - 1)]);
  } else {
    WriteLongintToStream(OutStream, LowElem);
    WriteLongintToStream(OutStream, HighElem);
    for (int32_t i = LowElem; i <= HighElem; ++i) WriteLongintToStream(OutStream, FVec[static_cast<std::size_t>(i - 1)]);
  }
}

template <class T, class D>
void TVectorTemplate<T, D>::SaveToStream(TMemoryStream*& OutStream, int32_t LowElem, int32_t HighElem) {
  // A null memory stream is created here and handed back through the reference, so the caller then
  // owns it.
  if (OutStream == nullptr) OutStream = new TMemoryStream();
  WriteRecord(OutStream, LowElem, HighElem);
}

template <class T, class D>
void TVectorTemplate<T, D>::SaveToStream(TFileStream*& OutStream, int32_t LowElem, int32_t HighElem) {
  // A null file stream writes nothing.
  if (OutStream == nullptr) return;
  WriteRecord(OutStream, LowElem, HighElem);
}

template <class T, class D>
bool TVectorTemplate<T, D>::ReadRecord(TStream* InStream, bool AdjustVectorSize) {
  if (InStream == nullptr) return false;
  // The indices of a double record are extended numbers. They must be finite and within
  // ±2147483647, and are then rounded to the nearest integer.
  auto readIndex = [&](int64_t& idx) -> bool {
    bool failed = false;
    if constexpr (std::is_same_v<T, double>) {
      const long double v = ReadExtendedFromStream(InStream, failed);
      if (failed || !std::isfinite(v) || std::fabs(v) > 2147483647.0L) return false;
      idx = static_cast<int64_t>(std::nearbyint(v));
    } else {
      idx = ReadLongintFromStream(InStream, failed);
      if (failed) return false;
    }
    return true;
  };
  int64_t first, last;
  if (!readIndex(first) || !readIndex(last)) return false;
  // The record must hold all its values, and a size it sets must be paid for by them: the
  // counts are checked against the bytes left before anything is allocated or changed.
  const int64_t count = last >= first ? last - first + 1 : 0;
  const int64_t left = InStream->Size() - InStream->Position();
  constexpr int64_t elemBytes = std::is_same_v<T, double> ? 10 : 4;
  if (!readlimits::Fits(count, left, elemBytes)) return false;
  if (AdjustVectorSize && last >= 1 && !readlimits::CellsJustified(last, left)) return false;
  // Without resizing, the vector must already reach position last.
  if (!(AdjustVectorSize && last >= 1) && FNElem < last) return false;
  // Values go into a buffer first, so a stream that ends short fails before any element changes.
  std::vector<T> vals;
  vals.reserve(static_cast<std::size_t>(count));
  for (int64_t i = 0; i < count; ++i) {
    bool failed = false;
    T v;
    if constexpr (std::is_same_v<T, double>) v = static_cast<double>(ReadExtendedFromStream(InStream, failed));
    else v = ReadLongintFromStream(InStream, failed);
    if (failed) return false;
    vals.push_back(v);
  }
  // A handler of the vector may free it: the load then ends (false).
  const TAlive alive(this);
  try {
    // Resize may throw on lack of memory. The error is caught and the load reports false.
    if (AdjustVectorSize && last >= 1) Resize(static_cast<int32_t>(last));
  } catch (const EQYRVectorError&) {
    return false;
  }
  if (alive.Gone() || FNElem < last) return false;
  for (int64_t i = first; i <= last; ++i) {
    // Positions below 1 are read but dropped. vals is indexed from first, so with first -1,
    // position 1 takes vals[2].
    if (i >= 1) SetVal(static_cast<int32_t>(i), vals[static_cast<std::size_t>(i - first)]);
    if (alive.Gone()) return false;
  }
  Changed();
  return !alive.Gone();
}

template <class T, class D>
bool TVectorTemplate<T, D>::LoadFromStream(TMemoryStream* InStream, bool AdjustVectorSize) {
  return ReadRecord(InStream, AdjustVectorSize);
}

template <class T, class D>
bool TVectorTemplate<T, D>::LoadFromStream(TFileStream* InStream, bool AdjustVectorSize) {
  return ReadRecord(InStream, AdjustVectorSize);
}

// ================================================================ text files

namespace {

// Splits a text into its white-space separated tokens (lines do not matter).
std::vector<std::string_view> Tokens(std::string_view text) {
  std::vector<std::string_view> t;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && static_cast<unsigned char>(text[i]) <= ' ') ++i;
    const std::size_t start = i;
    while (i < text.size() && static_cast<unsigned char>(text[i]) > ' ') ++i;
    if (i > start) t.push_back(text.substr(start, i - start));
  }
  return t;
}

bool HasDigit(std::string_view s) {
  return std::any_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A whole token as an integer (optional sign and decimal digits).
bool TokenToInt(std::string_view tok, int64_t& v) {
  std::size_t i = 0;
  // A leading sign is skipped through the post-increment inside the test. neg is set only for '-'.
  const bool neg = !tok.empty() && (tok[0] == '-' || tok[0] == '+') && tok[i++] == '-';
  // A lone sign or an empty token fails. At most 12 digits keep v within int64 during the loop,
  // and the final check rejects anything outside int32, such as 3000000000.
  if (i == tok.size() || tok.size() - i > 12) return false;
  v = 0;
  for (; i < tok.size(); ++i) {
    if (tok[i] < '0' || tok[i] > '9') return false;
    v = v * 10 + (tok[i] - '0');
  }
  if (neg) v = -v;
  return v >= INT32_MIN && v <= INT32_MAX;
}

// A whole token as a number (the library's floating-point scanner, "." as separator).
bool TokenToDouble(std::string_view tok, double& v) {
  const std::string t(tok);
  if (!HasDigit(t)) return false;
  // ix starts at 1, and the token is accepted only when it ends at size + 1, meaning the scanner
  // consumed the whole token.
  int32_t ix = 1;
  v = ScanFPNum(t, true, ssPoint, ix);
  return ix == static_cast<int32_t>(t.size()) + 1;
}

// Integer vectors take the value rounded to the nearest integer (halves to even).
bool ConvertRead(double x, double& out) {
  out = x;
  return true;
}
bool ConvertRead(double x, int32_t& out) {
  const double r = std::nearbyint(x);
  // NaN fails here too, because both comparisons are false for it.
  if (!(r >= -2147483648.0 && r <= 2147483647.0)) return false;
  out = static_cast<int32_t>(r);
  return true;
}

}  // namespace

template <class T, class D>
bool TVectorTemplate<T, D>::ReadTextFile(const std::string& FileName, bool AdjustVectorSize, bool AutoDetect) {
  std::string text;
  try {
    // Any file error makes the load return false instead of throwing.
    text = ReadWholeFile(FileName);
  } catch (const Exception&) {
    return false;
  }
  const std::vector<std::string_view> tok = Tokens(text);
  std::size_t next = 0;
  // A handler of the vector may free it: the read then ends (false).
  const TAlive alive(this);
  // Reads one number for position i; an unreadable number leaves the element unchanged.
  // False when the vector is gone.
  auto readInto = [&](int64_t i) {
    double x;
    T v;
    // Each call consumes one token even when it does not parse, so later values keep their
    // positions. A position outside 1..FNElem consumes its token without writing.
    const bool ok = TokenToDouble(tok[next++], x) && ConvertRead(x, v);
    if (ok && i >= 1 && i <= FNElem) SetVal(static_cast<int32_t>(i), v);
    return !alive.Gone();
  };
  if (AutoDetect) {
    // Bare values: as many elements as lines that hold a decimal digit.
    int32_t count = 0;
    std::size_t i = 0;
    while (i < text.size()) {
      std::size_t j = i;
      while (j < text.size() && text[j] != '\r' && text[j] != '\n') ++j;
      if (j > i && StringContains(text.substr(i, j - i), "//dig")) ++count;
      if (j < text.size() && text[j] == '\r' && j + 1 < text.size() && text[j + 1] == '\n') ++j;
      i = j + 1;
    }
    try {
      // A count of 0 makes Resize return false without throwing, so the old size stays.
      if (AdjustVectorSize) Resize(count);
    } catch (const EQYRVectorError&) {
      return false;
    }
    if (alive.Gone()) return false;
    // Reading stops at FNElem or when the tokens run out. Elements past the last token keep their
    // old values.
    for (int64_t k = 1; k <= FNElem && next < tok.size(); ++k)
      if (!readInto(k)) return false;
    Changed();
    return !alive.Gone();
  }
  int64_t first, last;
  // The header must be two integer tokens, first and last.
  if (tok.size() < 2 || !TokenToInt(tok[0], first) || !TokenToInt(tok[1], last)) return false;
  // A file that ends before the values its header announces was cut short: it is refused
  // before anything changes, as the stream record is.
  const int64_t count = last >= first ? last - first + 1 : 0;
  // For example, header 1 10 needs at least 12 tokens in all.
  if (static_cast<int64_t>(tok.size()) - 2 < count) return false;
  next = 2;
  // The size the header sets must be paid for by the text.
  if (AdjustVectorSize && last >= 1 && !readlimits::CellsJustified(last, static_cast<int64_t>(text.size())))
    return false;
  // Without resizing, the vector must already reach position last, as with the stream record.
  if (!(AdjustVectorSize && last >= 1) && FNElem < last) return false;
  // A size the memory cannot hold makes the load fail; no exception leaves the loader.
  try {
    if (AdjustVectorSize && last >= 1) Resize(static_cast<int32_t>(last));
  } catch (const EQYRVectorError&) {
    return false;
  }
  if (alive.Gone() || FNElem < last) return false;
  for (int64_t k = first; k <= last; ++k)
    if (!readInto(k)) return false;
  Changed();
  return !alive.Gone();
}

namespace {
// Limits the element range of a stored file and gives its header line.
std::string StoreHeader(int32_t& first, int32_t& last, int32_t n) {
  // The bounds are swapped, then first is raised to at least 1 and last lowered to at most n. With
  // n = 10, (15, 0) becomes (1, 10) and the header line reads 1 10.
  if (last < first) std::swap(first, last);
  if (first <= 0) first = 1;
  if (last > n) last = n;
  return IntToStr(first) + " " + IntToStr(last) + "\r\n";
}

bool WriteText(const std::string& FileName, const std::string& text) {
  try {
    // A write error gives false instead of an exception.
    WriteFileAtomically(FileName, text);
  } catch (const Exception&) {
    return false;
  }
  return true;
}
}  // namespace

bool TVector::StoreOnFile(int32_t FirstElem, int32_t LastElem, int32_t Precision, const std::string& FileName) const {
  // Precision below -2 becomes 2 and above 20 becomes 20. -1 and -2 select significant-digit
  // forms, and any other value gives decimal places.
  if (Precision < -2) Precision = 2;
  if (Precision > 20) Precision = 20;
  std::string text = StoreHeader(FirstElem, LastElem, FNElem);
  for (int32_t i = FirstElem; i <= LastElem; ++i) {
    const double x = FVec[static_cast<std::size_t>(i - 1)];
    if (Precision == -1) {
      text += strff(x, 13, -1);  // 5 significant digits
    } else if (Precision == -2) {
      text += strff(x, 26, -1);  // 18 significant digits
    } else if (std::fabs(x) >= 1e36) {
      // The fixed form has no room for such magnitudes: the exponent form with every
      // significant digit keeps the value intact.
      text += Trim(strff(x, 26, -1));
    } else {
      text += strff(x, 1, Precision);
    }
    text += "\r\n";
  }
  return WriteText(FileName, text);
}

bool TVector::LoadFromFile(const std::string& FileName, bool AdjustVectorSize) {
  return ReadTextFile(FileName, AdjustVectorSize, false);
}

bool TVector::LoadFromFile(const std::string& FileName, bool AdjustVectorSize, bool AutoDetect) {
  return ReadTextFile(FileName, AdjustVectorSize, AutoDetect);
}

bool TIntVector::StoreOnFile(int32_t FirstElem, int32_t LastElem, const std::string& FileName) const {
  std::string text = StoreHeader(FirstElem, LastElem, FNElem);
  for (int32_t i = FirstElem; i <= LastElem; ++i) text += IntToStr(FVec[static_cast<std::size_t>(i - 1)]) + "\r\n";
  return WriteText(FileName, text);
}

bool TIntVector::LoadFromFile(const std::string& FileName, bool AdjustVectorSize) {
  return ReadTextFile(FileName, AdjustVectorSize, false);
}

// Both element types are instantiated here, so the template members defined in this file are
// available to other files.
template class TVectorTemplate<double, TVector>;
template class TVectorTemplate<int32_t, TIntVector>;

// ================================================================ TVector

TVector::TVector(TComponent* AOwner) : TVectorTemplate<double, TVector>(AOwner) {}
TVector::~TVector() = default;

void TVector::SetVecLeng(double x) {
  const double len = CalcVecLeng();
  // Every element is scaled by x / len. For example, (3, 4) with x = 10 has length 5 and factor 2,
  // giving (6, 8). A zero-length vector throws.
  if (len == 0.0) throw EQYRVectorError("vector has zero length");
  const double f = x / len;
  for (double& v : FVec) v *= f;
  Changed();
}

void TVector::Standardize(double& mean, double& stddev) {
  // The deviation is found from the moments, not as the root of a variance that may lie
  // below the normal doubles (values of 1e-160).
  const double* a = FVec.data();
  const meanvarimpl::TSums m =
      meanvarimpl::Moments<2>(meanvarimpl::Run(FNElem, [a](std::ptrdiff_t k) { return a[k]; }));
  // When stddev is neither positive nor NaN, the values stay as they are, while mean and stddev
  // are still returned.
  mean = m.Mean();
  stddev = m.StdDevOr1();
  // A vector with a NaN or infinite value has no deviation: its values become NaN.
  if (stddev > 0.0 || std::isnan(stddev))
    for (double& v : FVec) v = m.Standardized(v, stddev);
}

void TVector::QNormalize(double RefQuant, double& Median, double& QuantDiff) {
  // Median is the 50th percentile of the whole vector, and QuantDiff is its distance to the
  // RefQuant percentile. Median 10 with a 75th percentile of 14 gives 4, so each value becomes (v
  // - 10) / 4. A zero QuantDiff leaves the values untouched, and no Changed is fired.
  Median = Percentile(50.0, 0, 0);
  QuantDiff = std::fabs(Median - Percentile(RefQuant, 0, 0));
  if (QuantDiff > 0.0)
    for (double& v : FVec) v = (v - Median) / QuantDiff;
}

double TVector::MeanCenter() {
  double mean, var;
  // The mean of the whole vector is subtracted from each element and returned. No Changed is
  // fired.
  MeanVar(0, 0, mean, var);
  for (double& v : FVec) v -= mean;
  return mean;
}

void TVector::FillRandomUniform(double RangeLow, double RangeHigh) {
  // A reversed range gives a negative width w, so values spread downward from RangeLow.
  const double w = RangeHigh - RangeLow;
  for (double& v : FVec) v = RangeLow + Random() * w;
  FIsEmpty = false;
  Changed();
}

void TVector::FillRandomGauss(double Mean, double StdDev) {
  for (double& v : FVec) v = GRandom() * StdDev + Mean;
  FIsEmpty = false;
  Changed();
}

double TVector::Integrate(double BoundLow, double BoundHigh, TIntegMethod Method) const {
  // The bounds are 1-based positions clamped to 1..n, and a NaN bound gives 0.
  const double n = FNElem;
  if (std::isnan(BoundLow) || std::isnan(BoundHigh)) return 0.0;
  double bl = std::clamp(BoundLow, 1.0, n);
  double bh = std::clamp(BoundHigh, 1.0, n);
  if (bl > bh) std::swap(bl, bh);
  const double w = bh - bl;
  // lo is the first whole position at or above bl and hi the last at or below bh. Bounds 2.5 and
  // 6.2 give lo 3, hi 6 and k 4.
  const int32_t lo = static_cast<int32_t>(std::ceil(bl));
  const int32_t hi = static_cast<int32_t>(std::trunc(bh));
  const int32_t k = hi - lo + 1;
  auto v = [&](int32_t i) { return GetVal(i); };

  // k <= 0 only when both bounds fall strictly between two neighbouring positions. For example,
  // 3.2..3.7 gives lo 4 and hi 3.
  if (k <= 0) {
    // Both bounds between the neighbouring positions hi and lo = hi + 1.
    if (Method == TIntegMethod::imSimple) return (v(hi) + v(lo)) / 2.0 * w;
    // Both bound values are linear interpolations between v(hi) and v(lo).
    const double yL = v(hi) + (bl - hi) * (v(lo) - v(hi));
    const double yH = v(hi) + (bh - hi) * (v(lo) - v(hi));
    return (yL + yH) / 2.0 * w;
  }
  // The simple method multiplies the mean of positions lo..hi by the width. Values 2, 4, 6 over
  // bounds 1..3 give 4 × 2 = 8.
  if (Method == TIntegMethod::imSimple) {
    double s = 0.0;
    for (int32_t i = lo; i <= hi; ++i) s += v(i);
    return s / k * w;
  }
  // End pieces between a bound and its nearest inner position (zero width reads nothing).
  double eL = 0.0, eH = 0.0;
  // The left end piece is a trapezoid from the value interpolated at bl up to position lo.
  if (lo > bl) {
    const double yL = v(lo - 1) + (bl - (lo - 1)) * (v(lo) - v(lo - 1));
    eL = (yL + v(lo)) / 2.0 * (lo - bl);
  }
  if (bh > hi) {
    const double yH = v(hi) + (bh - hi) * (v(hi + 1) - v(hi));
    eH = (yH + v(hi)) / 2.0 * (bh - hi);
  }
  const double* a = FVec.data() - 1;  // 1-based view; lo..hi lie inside the vector
  // Two or fewer inner positions cannot carry the higher-order rules, so they fall back to
  // trapezoids.
  if (Method == TIntegMethod::imTrapezoidal || k <= 2) {
    double s = 0.0;
    for (int32_t i = lo; i < hi; ++i) s += (a[i] + a[i + 1]) / 2.0;
    return eL + eH + s;
  }
  double s;
  switch (k) {
    // Three points use Simpson's rule, four use the 3/8 rule, and five use Boole's rule.
    case 3:
      s = (a[lo] + 4.0 * a[lo + 1] + a[lo + 2]) / 3.0;
      break;
    case 4:
      s = 3.0 / 8.0 * (a[lo] + 3.0 * a[lo + 1] + 3.0 * a[lo + 2] + a[lo + 3]);
      break;
    case 5:
      s = 2.0 / 45.0 * (7.0 * a[lo] + 32.0 * a[lo + 1] + 12.0 * a[lo + 2] + 32.0 * a[lo + 3] + 7.0 * a[lo + 4]);
      break;
    // Six or more points use end-corrected weights of 3/8, 7/6 and 23/24 with weight 1 inside. For
    // a constant 1 and k = 6, the weights sum to 5, which is the span.
    default: {
      double inner = 0.0;
      for (int32_t i = lo + 3; i <= hi - 3; ++i) inner += a[i];
      s = 3.0 / 8.0 * (a[lo] + a[hi]) + 7.0 / 6.0 * (a[lo + 1] + a[hi - 1]) + 23.0 / 24.0 * (a[lo + 2] + a[hi - 2]) +
          inner;
      break;
    }
  }
  return eL + eH + s;
}

namespace {
// Counts the values at positions first..last (positions outside the vector read 0) into
// Histo, which is cleared first.  below(x) tells a value under the first bin; binOf(x)
// gives the 1-based bin of any other value, or 0 when it lies beyond every bin of Histo:
// such values count as overflow, so that no value goes uncounted.
template <class V, class Below, class BinOf>
void CountIntoBins(const V& vec, int32_t first, int32_t last, TIntVector* Histo, Below below, BinOf binOf,
                   int32_t& Underflow, int32_t& Overflow, int32_t& MaxCnt) {
  Histo->Clear();
  Underflow = 0;
  Overflow = 0;
  MaxCnt = 0;
  // The counter runs in 64 bits, so last = INT32_MAX cannot overflow it.
  for (int64_t i = first; i <= last; ++i) {
    const auto x = vec.GetVal(static_cast<int32_t>(i));
    if (below(x)) {
      ++Underflow;
      continue;
    }
    const int32_t k = binOf(x);
    if (k == 0) {
      ++Overflow;
      continue;
    }
    const int32_t c = Histo->GetVal(k) + 1;
    Histo->SetVal(k, c);
    // MaxCnt tracks the largest count reached by any bin.
    MaxCnt = std::max(MaxCnt, c);
  }
}
}  // namespace

bool TVector::Histogram(int32_t FirstElem, int32_t LastElem, double FirstBin, double LastBin, double BinWidth,
                        TIntVector* Histo, int32_t& Underflow, int32_t& Overflow, int32_t& MaxCnt) const {
  // A NaN or non-positive width throws before anything is counted.
  if (!(BinWidth > 0.0)) throw EQYRVectorError(CompMsg("Histogram: invalid bin width"));
  const double q = std::fabs(LastBin - FirstBin) / BinWidth;
  // A bin count above 500.5, a NaN count or a null Histo gives false.
  if (!(q <= 500.5) || Histo == nullptr) return false;
  // FirstBin 0, LastBin 10 and width 2 give q 5, nBins 5 and top 12.
  const int32_t nBins = static_cast<int32_t>(std::nearbyint(q));
  if (nBins > 500) return false;
  // A bin count of 0 is refused by Resize: Histo then keeps its size and its bins count.
  if (nBins != Histo->NrOfElem()) Histo->Resize(nBins);
  // The size is read back, because Resize refuses 0 and Histo then keeps its old size.
  const int32_t nb = Histo->NrOfElem();
  const double top = LastBin + BinWidth;
  CountIntoBins(
      *this, FirstElem, LastElem, Histo, [&](double x) { return x < FirstBin; },
      [&](double x) -> int32_t {
        if (!(x < top)) return 0;  // also a value that is no number
        const double f = (x - FirstBin) / BinWidth;
        // For example, x = 9.9 gives f = 4.95 and bin 5. Any f at or beyond nb counts as overflow.
        return f < nb ? static_cast<int32_t>(f) + 1 : 0;
      },
      Underflow, Overflow, MaxCnt);
  return true;
}

// ================================================================ TIntVector

TIntVector::TIntVector(TComponent* AOwner) : TVectorTemplate<int32_t, TIntVector>(AOwner) {}
TIntVector::~TIntVector() = default;

bool TIntVector::Histogram(int32_t FirstElem, int32_t LastElem, int32_t FirstBin, int32_t LastBin, int32_t BinWidth,
                           TIntVector* Histo, int32_t& Underflow, int32_t& Overflow, int32_t& MaxCnt) const {
  // A non-positive width is replaced by 1.
  if (BinWidth <= 0) BinWidth = 1;
  // The bin count is |LastBin - FirstBin + 1| / BinWidth, computed in 64 bits. For example, 0..9
  // with width 2 gives 10 / 2 = 5 bins. A count of 0 or more than 500 throws.
  const int64_t nBins64 = std::llabs(static_cast<int64_t>(LastBin) - FirstBin + 1) / BinWidth;
  if (nBins64 <= 0 || nBins64 > 500)
    throw EQYRVectorError("Component \"" + Name() + ".Histogram\": invalid number of bins");
  if (Histo == nullptr) return false;
  const int32_t nBins = static_cast<int32_t>(nBins64);
  if (nBins != Histo->NrOfElem()) Histo->Resize(nBins);
  const int64_t top = static_cast<int64_t>(LastBin) + BinWidth;
  CountIntoBins(
      *this, FirstElem, LastElem, Histo, [&](int32_t x) { return x < FirstBin; },
      [&](int32_t x) -> int32_t {
        if (x >= top) return 0;
        // Values below FirstBin were already counted as underflow, so the division is never
        // negative. With FirstBin 0 and width 2, x = 7 goes to bin 7 / 2 + 1 = 4.
        const int64_t k = (static_cast<int64_t>(x) - FirstBin) / BinWidth + 1;
        return k <= nBins ? static_cast<int32_t>(k) : 0;
      },
      Underflow, Overflow, MaxCnt);
  return true;
}

}  // namespace qyr
