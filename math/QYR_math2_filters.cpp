// Smoothing (moving average, median, triangular weights, Savitzky-Golay), windowed-sinc
// kernels and their convolution, and recursive Chebyshev filters.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "internal/QYR_cpudispatch.h"
#include "math/QYR_math2.h"
#include "math/QYR_matrix.h"
#include "math/QYR_vector.h"
#include "math/internal/QYR_vector_access.h"

namespace qyr {

const int32_t GolayPoly[11][14] = {
    {35, 17, 12, -3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {21, 7, 6, 3, -2, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {231, 59, 54, 39, 14, -21, 0, 0, 0, 0, 0, 0, 0, 0},
    {429, 89, 84, 69, 44, 9, -36, 0, 0, 0, 0, 0, 0, 0},
    {143, 25, 24, 21, 16, 9, 0, -11, 0, 0, 0, 0, 0, 0},
    {1105, 167, 162, 147, 122, 87, 42, -13, -78, 0, 0, 0, 0, 0},
    {323, 43, 42, 39, 34, 27, 18, 7, -6, -21, 0, 0, 0, 0},
    {2261, 269, 264, 249, 224, 189, 144, 89, 24, -51, -136, 0, 0, 0},
    {3059, 329, 324, 309, 284, 249, 204, 149, 84, 9, -76, -171, 0, 0},
    {805, 79, 78, 75, 70, 63, 54, 43, 30, 15, -2, -21, -42, 0},
    {5175, 467, 462, 447, 422, 387, 342, 287, 222, 147, 62, -33, -138, -253},
};

const int32_t Golay2ndDeriv[11][14] = {
    {7, -2, -1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {42, -4, -3, 0, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {462, -20, -17, -8, 7, 28, 0, 0, 0, 0, 0, 0, 0, 0},
    {429, -10, -9, -6, -1, 6, 15, 0, 0, 0, 0, 0, 0, 0},
    {1001, -14, -13, -10, -5, 2, 11, 22, 0, 0, 0, 0, 0, 0},
    {6188, -56, -53, -44, -29, -8, 19, 52, 91, 0, 0, 0, 0, 0},
    {3876, -24, -23, -20, -15, -8, 1, 12, 25, 40, 0, 0, 0, 0},
    {6783, -30, -29, -26, -21, -14, -5, 6, 19, 34, 51, 0, 0, 0},
    {33649, -110, -107, -98, -83, -62, -35, -2, 37, 82, 133, 190, 0, 0},
    {17710, -44, -43, -40, -35, -28, -19, -8, 5, 20, 37, 56, 77, 0},
    {26910, -52, -51, -48, -43, -36, -27, -16, -3, 12, 29, 48, 69, 92},
};

namespace {

constexpr double kFilterPi = std::numbers::pi;

enum class TSmoothKind { skAverage, skMedian, skWeighted, skPoly, skFirst, skSecond };

struct TSmoothText {
  const char* Name;
  const char* RangeMsg;
  const char* OutOfRangeMsg;
  const char* OddMsg;
};

TSmoothText SmoothText(TSmoothKind kind) {
  switch (kind) {
    case TSmoothKind::skAverage:
      return {"MovingAverageSmooth", "specified range for smoothing is smaller than the length of the smoothing windows",
              "length of smoothing window is out of range", "length of smoothing window must be odd"};
    case TSmoothKind::skMedian:
      return {"MovingMedianSmooth", "specified range for smoothing is smaller than the length of the smoothing windows",
              "length of smoothing window is out of range", "length of smoothing window must be odd"};
    case TSmoothKind::skWeighted:
      return {"WeightedAverageSmooth",
              "specified range for smoothing is smaller than the length of the smoothing windows",
              "length of smoothing window is out of range", "length of smoothing window must be odd"};
    case TSmoothKind::skPoly:
      return {"PolynomialSmooth", "specified range for smoothing is smaller than the length of the polynomial",
              "length of polynomial is out of range", "length of polynomial must be odd"};
    case TSmoothKind::skFirst:
      return {"FirstDeriv", "specified range for calculation is smaller than the length of the polynomial",
              "length of polynomial is out of range", "length of polynomial must be odd"};
    case TSmoothKind::skSecond:
    default:
      return {"SecondDeriv", "specified range for smoothing is smaller than the length of the polynomial",
              "length of polynomial is out of range", "length of polynomial must be odd"};
  }
}

[[noreturn]] void Fail(const char* name, const char* text) {
  throw EQYRMath2Error(std::string(name) + ": " + text);
}

void ClampRange(int32_t n, int32_t& First, int32_t& Last) {
  First = std::clamp(First, 1, std::max(n, 1));
  Last = std::clamp(Last, 1, std::max(n, 1));
  if (Last < First) std::swap(First, Last);
}

// Element i (0-based) of the smoothing range, read from the source vector, or from a
// copy when the routine writes into its own source.
struct TVecReader {
  const TVector* V;
  int32_t First;
  double operator()(int32_t i) const { return V->GetVal(First + i); }
};
struct TArrReader {
  const double* P;
  double operator()(int32_t i) const { return P[i]; }
};

// Moving median over a sorted copy of the window: the element leaving is found by
// binary search and the one entering is inserted in order, O(W) moves per step.  The
// value of centre e (0-based) is stored at position e + 1.
template <class TReader, class TLess>
void MedianRun(TReader rd, int32_t len, int32_t W, TVector* dest, TLess less, double& firstVal, double& lastVal) {
  const int32_t h = W / 2;
  std::vector<double> win(static_cast<std::size_t>(W));
  for (int32_t i = 0; i < W; ++i) win[static_cast<std::size_t>(i)] = rd(i);
  std::sort(win.begin(), win.end(), less);
  // The median of the window; NaN when it holds a NaN (which sorts last).
  const auto median = [&win, h, W] {
    const double top = win[static_cast<std::size_t>(W - 1)];
    return top != top ? top : win[static_cast<std::size_t>(h)];
  };
  firstVal = median();
  // Values go out through a small buffer of consecutive positions, in blocks when nobody
  // listens to the destination's notifications and one by one otherwise.
  constexpr int32_t kBlock = 1024;
  const int32_t block = dest->ChangeHeard() ? 1 : kBlock;
  double done[kBlock];
  int32_t filled = 0;
  for (int32_t e = h;; ++e) {
    lastVal = median();
    done[filled++] = lastVal;
    if (filled == block || e + h + 1 >= len) {
      TVectorAccess::Store(dest, e + 2 - filled, done, filled);
      filled = 0;
    }
    if (e + h + 1 >= len) break;
    const double leave = rd(e - h), enter = rd(e + h + 1);
    auto out = std::lower_bound(win.begin(), win.end(), leave, less);
    auto in = std::upper_bound(win.begin(), win.end(), enter, less);
    // Shift the elements between the two positions by one instead of erasing and
    // inserting.
    if (in <= out) {
      std::move_backward(in, out, out + 1);
      *in = enter;
    } else {
      std::move(out + 1, in, out);
      *(in - 1) = enter;
    }
  }
}

// The values of one block of centres: base[j] is the centre of value j (its
// neighbours at base[j - h] .. base[j + h]).  Each value is summed term by term in the
// order of the formula, then divided by the divisor; the loops run over the centres
// innermost, so that the compiler can compute neighbouring centres side by side.  This is
// the portable code; the vector kernels below give the same values bit for bit.
void BlockValuesPlain(TSmoothKind kind, const double* __restrict bp, int32_t m, int32_t h, int32_t W, const double* c,
                 double div, double* __restrict op) {
  switch (kind) {
    case TSmoothKind::skAverage:
      for (int32_t j = 0; j < m; ++j) op[j] = bp[j];
      for (int32_t i = 1; i <= h; ++i)
        for (int32_t j = 0; j < m; ++j) op[j] += bp[j + i] + bp[j - i];
      for (int32_t j = 0; j < m; ++j) op[j] /= W;
      break;
    case TSmoothKind::skWeighted: {
      const double f = static_cast<double>(W + 1) * (W + 1);
      for (int32_t j = 0; j < m; ++j) op[j] = bp[j] * (h + 1);
      for (int32_t i = 1; i <= h; ++i) {
        const double wi = h + 1 - i;
        for (int32_t j = 0; j < m; ++j) op[j] += (bp[j + i] + bp[j - i]) * wi;
      }
      for (int32_t j = 0; j < m; ++j) op[j] = op[j] * 4.0 / f;
      break;
    }
    case TSmoothKind::skFirst:
      for (int32_t j = 0; j < m; ++j) op[j] = 0.0;
      for (int32_t i = 1; i <= h; ++i) {
        const double di = i;
        for (int32_t j = 0; j < m; ++j) op[j] += di * (bp[j + i] - bp[j - i]);
      }
      for (int32_t j = 0; j < m; ++j) op[j] /= div;
      break;
    default:
      for (int32_t j = 0; j < m; ++j) op[j] = c[0] * bp[j];
      for (int32_t i = 1; i <= h; ++i) {
        const double ci = c[i];
        for (int32_t j = 0; j < m; ++j) op[j] += ci * (bp[j + i] + bp[j - i]);
      }
      for (int32_t j = 0; j < m; ++j) op[j] /= div;
      break;
  }
}

#if QYR_X86_KERNELS

// BlockValuesPlain with the centres in groups of L: each group keeps its
// sums in a register through all terms and the division and is stored once (the plain
// loops pass over the block once per term).  Every lane performs the operations of the
// plain code in the same order, without fused multiply-add, so the values are identical;
// the centres left over after the last full group go through the plain code.  Inlined
// into the kernels below, which choose the instruction set.
template <int32_t L>
[[gnu::always_inline]] inline void BlockValuesWide(TSmoothKind kind, const double* __restrict bp, int32_t m,
                                                   int32_t h, int32_t W, const double* c, double div,
                                                   double* __restrict op) {
  // A vector of L doubles that may be loaded from and stored to any double (unaligned
  // moves).
  typedef double V __attribute__((vector_size(L * sizeof(double)), aligned(sizeof(double)), may_alias));
  // The L values from bp[k] on, and the L values to store from op[k] on (the return
  // types are spelt out: a deduced one would lose the reduced alignment).
  auto at = [bp](int32_t k) -> const V* { return reinterpret_cast<const V*>(bp + k); };
  auto to = [op](int32_t k) -> V* { return reinterpret_cast<V*>(op + k); };
  int32_t j = 0;
  switch (kind) {
    case TSmoothKind::skAverage: {
      const double w = W;
      for (; j + L <= m; j += L) {
        V s = *at(j);
        for (int32_t i = 1; i <= h; ++i) s += *at(j + i) + *at(j - i);
        *to(j) = s / w;
      }
      break;
    }
    case TSmoothKind::skWeighted: {
      const double f = static_cast<double>(W + 1) * (W + 1);
      const double w0 = h + 1;
      for (; j + L <= m; j += L) {
        V s = *at(j) * w0;
        for (int32_t i = 1; i <= h; ++i) s += (*at(j + i) + *at(j - i)) * static_cast<double>(h + 1 - i);
        *to(j) = s * 4.0 / f;
      }
      break;
    }
    case TSmoothKind::skFirst:
      for (; j + L <= m; j += L) {
        V s{};
        for (int32_t i = 1; i <= h; ++i) s += static_cast<double>(i) * (*at(j + i) - *at(j - i));
        *to(j) = s / div;
      }
      break;
    default:
      for (; j + L <= m; j += L) {
        V s = c[0] * *at(j);
        for (int32_t i = 1; i <= h; ++i) s += c[i] * (*at(j + i) + *at(j - i));
        *to(j) = s / div;
      }
      break;
  }
  if (j < m) BlockValuesPlain(kind, bp + j, m - j, h, W, c, div, op + j);
}

QYR_TARGET("avx2")
void BlockValuesAVX2(TSmoothKind kind, const double* bp, int32_t m, int32_t h, int32_t W, const double* c,
                     double div, double* op) {
  BlockValuesWide<4>(kind, bp, m, h, W, c, div, op);
}

QYR_TARGET("avx512f")
void BlockValuesAVX512(TSmoothKind kind, const double* bp, int32_t m, int32_t h, int32_t W, const double* c,
                       double div, double* op) {
  BlockValuesWide<8>(kind, bp, m, h, W, c, div, op);
}

#endif  // QYR_X86_KERNELS

using TBlockValues = void (*)(TSmoothKind, const double*, int32_t, int32_t, int32_t, const double*, double, double*);

// The kernel for the values of the window routines on this processor.
TBlockValues BlockValuesKernel() {
#if QYR_X86_KERNELS
  if (dispatch::Has(dispatch::TCpuFeature::cfAVX512)) return BlockValuesAVX512;
  if (dispatch::Has(dispatch::TCpuFeature::cfAVX2)) return BlockValuesAVX2;
#endif
  return BlockValuesPlain;
}

// The window routines other than the median, block by block: each block of centres
// reads its inputs into a small buffer (kept in cache, no large temporaries) and stores
// its values at positions e + 1.
constexpr int32_t kWindowBlock = 4096;

// The weights c[0..h] and the divisor of the window routines with a formula of weights.
void WindowWeights(TSmoothKind kind, int32_t W, double* c, double& div) {
  const int32_t h = W / 2;
  div = 1.0;
  if (kind == TSmoothKind::skPoly || kind == TSmoothKind::skSecond) {
    const int32_t r = (W - 5) / 2;
    const int32_t* row = kind == TSmoothKind::skPoly ? GolayPoly[r] : Golay2ndDeriv[r];
    div = row[0];
    for (int32_t i = 0; i <= h; ++i) c[i] = row[i + 1];
  } else if (kind == TSmoothKind::skFirst) {
    div = static_cast<double>(h) * (h + 1) * (2 * h + 1) / 3.0;
  }
}

// The window routines other than the median when nobody listens to the destination and
// all its values fit: the range x (len values) is read in place and the value of centre
// e is written straight to out[e], block by block (the same sums as WindowRun).
void WindowDirect(TSmoothKind kind, const double* x, int32_t len, int32_t W, double* out, double& firstVal,
                  double& lastVal) {
  const int32_t h = W / 2;
  double c[13] = {0};
  double div = 1.0;
  WindowWeights(kind, W, c, div);
  const TBlockValues values = BlockValuesKernel();
  for (int32_t c0 = h; c0 < len - h; c0 += kWindowBlock) {
    const int32_t c1 = std::min(c0 + kWindowBlock, len - h);
    values(kind, x + c0, c1 - c0, h, W, c, div, out + c0);
  }
  firstVal = out[h];
  lastVal = out[len - h - 1];
}

template <class TReader>
void WindowRun(TSmoothKind kind, TReader rd, int32_t len, int32_t W, TVector* dest, double& firstVal,
               double& lastVal) {
  const int32_t h = W / 2;
  constexpr int32_t kBlock = kWindowBlock;
  std::vector<double> buf(static_cast<std::size_t>(kBlock + 2 * h));
  double c[13] = {0};
  double div = 1.0;
  WindowWeights(kind, W, c, div);
  std::vector<double> obuf(static_cast<std::size_t>(kBlock));
  const TBlockValues values = BlockValuesKernel();
  bool first = true;
  for (int32_t c0 = h; c0 < len - h; c0 += kBlock) {
    const int32_t c1 = std::min(c0 + kBlock, len - h);
    const int32_t n = c1 - c0 + 2 * h;
    for (int32_t i = 0; i < n; ++i) buf[static_cast<std::size_t>(i)] = rd(c0 - h + i);
    // The values of the block first (independent sums the processor can overlap), then
    // the stores into the vector.
    const int32_t m = c1 - c0;
    const double* base = buf.data() + h;  // base[j] is the centre of block element j
    double* o = obuf.data();
    values(kind, base, m, h, W, c, div, o);
    if (first) {
      firstVal = o[0];
      first = false;
    }
    lastVal = o[m - 1];
    TVectorAccess::Store(dest, c0 + 1, o, m);
  }
}

template <class TReader>
void RunKind(TSmoothKind kind, TReader rd, int32_t len, int32_t W, TVector* dest, double& firstVal, double& lastVal) {
  if (kind != TSmoothKind::skMedian) {
    WindowRun(kind, rd, len, W, dest, firstVal, lastVal);
    return;
  }
  // NaN ranks above every number (a total order, so that sorting stays safe), and a window
  // that holds one has the median NaN; data without NaN take the plain comparison.
  bool hasNaN = false;
  for (int32_t i = 0; i < len && !hasNaN; ++i) {
    const double v = rd(i);
    hasNaN = v != v;
  }
  if (hasNaN)
    MedianRun(rd, len, W, dest, [](double a, double b) { return a < b || (a == a && b != b); }, firstVal, lastVal);
  else
    MedianRun(rd, len, W, dest, [](double a, double b) { return a < b; }, firstVal, lastVal);
}

void SmoothCommon(TSmoothKind kind, TVector* SourceVec, int32_t First, int32_t Last, TVector* DestVec, int32_t W) {
  const TSmoothText t = SmoothText(kind);
  if (SourceVec == nullptr || DestVec == nullptr) Fail(t.Name, "either SourceVec or DestVec is undefined");
  ClampRange(SourceVec->NrOfElem(), First, Last);
  if (Last - First < W) Fail(t.Name, t.RangeMsg);
  const bool golay = kind == TSmoothKind::skPoly || kind == TSmoothKind::skFirst || kind == TSmoothKind::skSecond;
  if (golay ? (W < 5 || W > 25) : (W <= 2)) Fail(t.Name, t.OutOfRangeMsg);
  if (W % 2 == 0) Fail(t.Name, t.OddMsg);
  const int32_t len = Last - First + 1;
  const int32_t h = W / 2;
  double firstVal = 0.0, lastVal = 0.0;
  // Writing into the source: the results move to the start, so read from a copy.
  std::vector<double> x;
  if (SourceVec == DestVec) {
    x.resize(static_cast<std::size_t>(len));
    for (int32_t i = 0; i < len; ++i) x[static_cast<std::size_t>(i)] = SourceVec->GetVal(First + i);
  }
  if (kind != TSmoothKind::skMedian && !DestVec->ChangeHeard() && len - h <= DestVec->NrOfElem()) {
    const double* in = SourceVec == DestVec ? x.data() : TVectorAccess::Elements(SourceVec) + (First - 1);
    WindowDirect(kind, in, len, W, TVectorAccess::QuietElements(DestVec), firstVal, lastVal);
  } else if (SourceVec == DestVec) {
    RunKind(kind, TArrReader{x.data()}, len, W, DestVec, firstVal, lastVal);
  } else {
    RunKind(kind, TVecReader{SourceVec, First}, len, W, DestVec, firstVal, lastVal);
  }
  for (int32_t i = 1; i <= h; ++i) DestVec->SetVal(i, firstVal);
  for (int32_t i = len - h + 1; i <= len; ++i) DestVec->SetVal(i, lastVal);
  DestVec->Changed();
}

// Low-pass kernel into k (N elements).
void SincLP(int32_t N, double CutOff, int32_t Window, std::vector<double>& k) {
  k.assign(static_cast<std::size_t>(std::max(N, 0)), 0.0);
  if (N <= 0) return;
  CutOff = std::clamp(CutOff, 0.0, 0.5);
  const int32_t m = N / 2 + 1;
  const double w = 2.0 * kFilterPi * CutOff;
  double s = 0.0;
  for (int32_t i = 1; i <= N; ++i) {
    double v = (i == m) ? w : std::sin(w * (i - m)) / (i - m);
    if (Window == 1)
      v *= 0.54 - 0.46 * std::cos(2.0 * kFilterPi * i / (N + 1));
    else if (Window == 2)
      v *= 0.42 - 0.5 * std::cos(2.0 * kFilterPi * i / (N + 1)) + 0.08 * std::cos(4.0 * kFilterPi * i / (N + 1));
    k[static_cast<std::size_t>(i - 1)] = v;
    s += v;
  }
  if (s != 0.0)
    for (double& v : k) v /= s;
}

void SincHP(int32_t N, double CutOff, int32_t Window, std::vector<double>& k) {
  SincLP(N, CutOff, Window, k);
  if (N <= 0) return;
  for (double& v : k) v = -v;
  k[static_cast<std::size_t>(N / 2)] += 1.0;
}

void SincBS(int32_t N, double c1, double c2, int32_t Window, std::vector<double>& k) {
  const double lo = std::min(c1, c2), hi = std::max(c1, c2);
  SincLP(N, lo, Window, k);
  std::vector<double> t;
  SincHP(N, hi, Window, t);
  for (std::size_t i = 0; i < k.size(); ++i) k[i] += t[i];
}

void SincBP(int32_t N, double c1, double c2, int32_t Window, std::vector<double>& k) {
  SincBS(N, c1, c2, Window, k);
  if (N <= 0) return;
  for (double& v : k) v = -v;
  k[static_cast<std::size_t>(N / 2)] += 1.0;
}

void ToVector(const std::vector<double>& k, TVector* Kernel) {
  if (Kernel == nullptr || k.empty()) return;
  Kernel->Resize(static_cast<int32_t>(k.size()));
  for (std::size_t i = 0; i < k.size(); ++i) Kernel->SetVal(static_cast<int32_t>(i + 1), k[i]);
}

}  // namespace

void MovingAverageSmooth(TVector* SourceVec, int32_t First, int32_t Last, TVector* DestVec, int32_t W) {
  SmoothCommon(TSmoothKind::skAverage, SourceVec, First, Last, DestVec, W);
}
void MovingMedianSmooth(TVector* SourceVec, int32_t First, int32_t Last, TVector* DestVec, int32_t W) {
  SmoothCommon(TSmoothKind::skMedian, SourceVec, First, Last, DestVec, W);
}
void WeightedAverageSmooth(TVector* SourceVec, int32_t First, int32_t Last, TVector* DestVec, int32_t W) {
  SmoothCommon(TSmoothKind::skWeighted, SourceVec, First, Last, DestVec, W);
}
void PolynomialSmooth(TVector* SourceVec, int32_t First, int32_t Last, TVector* DestVec, int32_t W) {
  SmoothCommon(TSmoothKind::skPoly, SourceVec, First, Last, DestVec, W);
}
void FirstDeriv(TVector* SourceVec, int32_t First, int32_t Last, TVector* DestVec, int32_t W) {
  SmoothCommon(TSmoothKind::skFirst, SourceVec, First, Last, DestVec, W);
}
void SecondDeriv(TVector* SourceVec, int32_t First, int32_t Last, TVector* DestVec, int32_t W) {
  SmoothCommon(TSmoothKind::skSecond, SourceVec, First, Last, DestVec, W);
}

void CalcSincLPKernel(int32_t NumPts, double CutOff, int32_t Window, TVector* Kernel) {
  std::vector<double> k;
  SincLP(NumPts, CutOff, Window, k);
  ToVector(k, Kernel);
}
void CalcSincLPKernel(int32_t NumPts, double CutOff, int32_t Window, TDoubleArray& Kernel) {
  SincLP(NumPts, CutOff, Window, Kernel);
}
void CalcSincHPKernel(int32_t NumPts, double CutOff, int32_t Window, TVector* Kernel) {
  std::vector<double> k;
  SincHP(NumPts, CutOff, Window, k);
  ToVector(k, Kernel);
}
void CalcSincHPKernel(int32_t NumPts, double CutOff, int32_t Window, TDoubleArray& Kernel) {
  SincHP(NumPts, CutOff, Window, Kernel);
}
void CalcSincBPKernel(int32_t NumPts, double CutOff1, double CutOff2, int32_t Window, TVector*& Kernel) {
  std::vector<double> k;
  SincBP(NumPts, CutOff1, CutOff2, Window, k);
  ToVector(k, Kernel);
}
void CalcSincBPKernel(int32_t NumPts, double CutOff1, double CutOff2, int32_t Window, TDoubleArray& Kernel) {
  SincBP(NumPts, CutOff1, CutOff2, Window, Kernel);
}
void CalcSincBSKernel(int32_t NumPts, double CutOff1, double CutOff2, int32_t Window, TVector*& Kernel) {
  std::vector<double> k;
  SincBS(NumPts, CutOff1, CutOff2, Window, k);
  ToVector(k, Kernel);
}
void CalcSincBSKernel(int32_t NumPts, double CutOff1, double CutOff2, int32_t Window, TDoubleArray& Kernel) {
  SincBS(NumPts, CutOff1, CutOff2, Window, Kernel);
}

void MovingKernelFilter(TVector* SourceVec, int32_t First, int32_t Last, TVector* DestVec, TVector* FilterKernel) {
  if (SourceVec == nullptr || DestVec == nullptr || FilterKernel == nullptr)
    throw EQYRMath2Error("MovingKernelfilter: SourceVec, DestVec and/or FilterKernel is undefined");
  const int32_t K = FilterKernel->NrOfElem();
  ClampRange(SourceVec->NrOfElem(), First, Last);
  if (Last - First < K)
    throw EQYRMath2Error("MovingKernelfilter: specified range for smoothing is smaller than the length of the kernel");
  const int32_t len = Last - First + 1;
  // The range padded with its end values, so that the inner loop needs no clamping.
  const int32_t half = K / 2;
  std::vector<double> x(static_cast<std::size_t>(len + K), 0.0);
  for (int32_t j = 0; j < len + K; ++j) {
    const int32_t src = std::clamp(First + j - half, First, Last);
    x[static_cast<std::size_t>(j)] = SourceVec->GetVal(src);
  }
  std::vector<double> k(static_cast<std::size_t>(K));
  for (int32_t e = 0; e < K; ++e) k[static_cast<std::size_t>(e)] = FilterKernel->GetVal(e + 1);
  std::vector<double> out(static_cast<std::size_t>(len));
  for (int32_t b = 0; b < len; ++b) {
    const double* px = x.data() + b;
    double s = 0.0;
    for (int32_t e = 0; e < K; ++e) s += px[e] * k[static_cast<std::size_t>(e)];
    out[static_cast<std::size_t>(b)] = s;
  }
  DestVec->Resize(SourceVec->NrOfElem());
  TVectorAccess::Store(DestVec, 1, out.data(), len);
  DestVec->Changed();
}

void CalcChebFilterCoeffs(int32_t NPoles, bool HighPass, double CutOff, double Ripple, double& A0,
                          TMatrix* Coeffs) {
  const int32_t NP = NPoles;
  if (NP % 2 != 0) throw EQYRMath2Error("CalcChebFilterCoeffs: NPoles must be even");
  // The working arrays hold the coefficients of at most 20 poles.
  if (NP < 2 || NP > 20) throw EQYRMath2Error("CalcChebFilterCoeffs: NPoles must lie between 2 and 20");
  if (!(Ripple >= 0.0 && Ripple <= 29.0)) throw EQYRMath2Error("CalcChebFilterCoeffs: invalid Ripple value");
  // A cut-off of 0 or 0.5 makes the frequency transformation singular.
  if (!(CutOff > 0.0 && CutOff < 0.5)) throw EQYRMath2Error("CalcChebFilterCoeffs: invalid cutoff frequency");
  if (Coeffs == nullptr) throw EQYRMath2Error("CalcChebFilterCoeffs: Coeffs is undefined");
  double A[23] = {0}, B[23] = {0};
  A[2] = 1.0;
  B[2] = 1.0;
  for (int32_t P = 1; P <= NP / 2; ++P) {
    const double ang = kFilterPi / (2.0 * NP) + (P - 1) * kFilterPi / NP;
    double RP = -std::cos(ang), IP = std::sin(ang);
    if (Ripple != 0.0) {
      const double q = 100.0 / (100.0 - Ripple);
      const double ES = std::sqrt(q * q - 1.0);
      const double VX = (1.0 / NP) * std::log(1.0 / ES + std::sqrt(1.0 / (ES * ES) + 1.0));
      double KX = (1.0 / NP) * std::log(1.0 / ES + std::sqrt(1.0 / (ES * ES) - 1.0));
      KX = (std::exp(KX) + std::exp(-KX)) / 2.0;
      RP = RP * ((std::exp(VX) - std::exp(-VX)) / 2.0) / KX;
      IP = IP * ((std::exp(VX) + std::exp(-VX)) / 2.0) / KX;
    }
    const double T = 2.0 * std::tan(0.5);
    const double Wc = 2.0 * kFilterPi * CutOff;
    const double M = RP * RP + IP * IP;
    double D = 4.0 - 4.0 * RP * T + M * T * T;
    const double X0 = T * T / D, X1 = 2.0 * T * T / D, X2 = T * T / D;
    const double Y1 = (8.0 - 2.0 * M * T * T) / D, Y2 = (-4.0 - 4.0 * RP * T - M * T * T) / D;
    const double K = HighPass ? -std::cos(Wc / 2.0 + 0.5) / std::cos(Wc / 2.0 - 0.5)
                              : std::sin(0.5 - Wc / 2.0) / std::sin(Wc / 2.0 + 0.5);
    D = 1.0 + Y1 * K - Y2 * K * K;
    const double a0 = (X0 - X1 * K + X2 * K * K) / D;
    double a1 = (-2.0 * X0 * K + X1 + X1 * K * K - 2.0 * X2 * K) / D;
    const double a2 = (X0 * K * K - X1 * K + X2) / D;
    double b1 = (2.0 * K + Y1 + Y1 * K * K - 2.0 * Y2 * K) / D;
    const double b2 = (-K * K - Y1 * K + Y2) / D;
    if (HighPass) {
      a1 = -a1;
      b1 = -b1;
    }
    double TA[23], TB[23];
    std::copy(A, A + 23, TA);
    std::copy(B, B + 23, TB);
    for (int32_t i = 2; i <= 22; ++i) {
      A[i] = a0 * TA[i] + a1 * TA[i - 1] + a2 * TA[i - 2];
      B[i] = TB[i] - b1 * TB[i - 1] - b2 * TB[i - 2];
    }
  }
  B[2] = 0.0;
  for (int32_t i = 0; i <= 20; ++i) {
    A[i] = A[i + 2];
    B[i] = -B[i + 2];
  }
  double SA = 0.0, SB = 0.0;
  for (int32_t i = 0; i <= 20; ++i) {
    const double s = (HighPass && (i % 2 != 0)) ? -1.0 : 1.0;
    SA += A[i] * s;
    SB += B[i] * s;
  }
  const double gain = SA / (1.0 - SB);
  for (int32_t i = 0; i <= 20; ++i) A[i] /= gain;
  A0 = A[0];
  Coeffs->Resize(2, NP);
  for (int32_t k = 1; k <= NP; ++k) {
    Coeffs->SetVal(1, k, A[k]);
    Coeffs->SetVal(2, k, B[k]);
  }
}

void ChebychevFilter(TVector* SourceVec, int32_t First, int32_t Last, TVector* DestVec, double A0, TMatrix* Coeffs) {
  if (SourceVec == nullptr || DestVec == nullptr || Coeffs == nullptr)
    throw EQYRMath2Error("ChebychevFilter: SourceVec, DestVec and/or Coeffs is undefined");
  if (Last < 1) return;
  const int32_t NP = Coeffs->NrOfRows();
  const int32_t p = NP + 1;
  const int32_t total = Last + 2 * p;
  std::vector<double> a(static_cast<std::size_t>(NP + 1)), b(static_cast<std::size_t>(NP + 1));
  for (int32_t j = 1; j <= NP; ++j) {
    a[static_cast<std::size_t>(j)] = Coeffs->GetVal(1, j);
    b[static_cast<std::size_t>(j)] = Coeffs->GetVal(2, j);
  }
  // x[k] = source element k - p for k = 1..total (index 0 unused); elements outside the
  // source read as 0.
  std::vector<double> x(static_cast<std::size_t>(total + 1), 0.0);
  for (int32_t k = 1; k <= total; ++k) x[static_cast<std::size_t>(k)] = SourceVec->GetVal(k - p);
  std::vector<double> y1(static_cast<std::size_t>(total + 2 + NP), 0.0), y2(y1.size(), 0.0);
  for (int32_t k = 1; k <= total; ++k) {
    double s = A0 * x[static_cast<std::size_t>(k)];
    for (int32_t j = 1; j <= NP && k - j >= 1; ++j)
      s += a[static_cast<std::size_t>(j)] * x[static_cast<std::size_t>(k - j)] +
           b[static_cast<std::size_t>(j)] * y1[static_cast<std::size_t>(k - j)];
    y1[static_cast<std::size_t>(k)] = s;
  }
  for (int32_t k = total; k >= 1; --k) {
    double s = A0 * y1[static_cast<std::size_t>(k)];
    for (int32_t j = 1; j <= NP && k + j <= total; ++j)
      s += a[static_cast<std::size_t>(j)] * y1[static_cast<std::size_t>(k + j)] +
           b[static_cast<std::size_t>(j)] * y2[static_cast<std::size_t>(k + j)];
    y2[static_cast<std::size_t>(k)] = s;
  }
  const int32_t e0 = std::max(First, 1);
  if (e0 <= Last) TVectorAccess::Store(DestVec, e0, y2.data() + (e0 + p), Last - e0 + 1);
  DestVec->Changed();
}

}  // namespace qyr
