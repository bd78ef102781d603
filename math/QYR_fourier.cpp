#include "math/QYR_fourier.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <utility>

#include "base/QYR_cpudispatch.h"
#include "base/QYR_univconst.h"
#include "platform/Types.h"

namespace qyr {

// ------------------------------------------------------------------ transform engine
//
// The transform is a radix-4 decimation-in-time FFT on the interleaved array: a
// bit-reversal permutation, then (for an odd power of two) one radix-2 stage, then
// radix-4 stages.  Blocks up to kLeafSize points are done stage by stage; larger blocks
// are split into four quarters that are transformed first (depth first, so the work stays
// in the cache), then combined by one radix-4 pass.  The engine always computes the
// forward transform with the positive exponent; the inverse conjugates the data in the
// first pass and again in the final scaling pass.  Small sizes take the bit reversal
// from a list of exchanges, larger ones from a tiled permutation.
//
// Twiddle table layout (made once per size and kept, see PrepareTables): for every
// radix-4 stage of block size n >= n0 (n0 = 8 for an odd power of two, 16 for an even one;
// m = n/4 >= 2 butterflies per block), the factors w^k, w^2k, w^3k (w = exp(2 pi i / n))
// for k = 0..m-1, grouped by pairs of k: w1_k, w1_k+1, w2_k, w2_k+1, w3_k, w3_k+1 as (re, im) doubles.
// The stage of block size n starts at double offset (n - n0)/2, n0 the first such stage.
// Only the stages up to kLeafSize points are stored this way (a few thousand factors).
//
// The larger stages (one pass over each block of more than kLeafSize points) form their
// factors as they go from small tables: with k = 64 h + l, w^(jk) = Hi_j[h] * Lo_j[l]
// where Lo_j[l] = w^(jl) and Hi_j[h] = w^(64 j h) (j = 1, 2, 3).  A stage of n points
// needs 3 (64 + n/256) factors instead of 3n/4, so the tables of a size stay small (about
// 1/50 of the data at 2^20 points) and the first transform at a new size touches little
// new memory.  Layout of a big stage: Lo_1, Lo_2, Lo_3 (64 factors each), then for every
// h the triple Hi_1[h], Hi_2[h], Hi_3[h].  Big stage s starts at double offset
// BigOffset(s).
//
// Two kernels with identical arithmetic (no fused multiply-add, same order of
// operations, so identical results): the baseline, one complex number at a time, and
// AVX2, two butterflies at once; the AVX2 one is chosen at run time when the processor
// has it (base/QYR_cpudispatch.h).

namespace {

constexpr std::size_t kLeafSize = 4096;

inline std::size_t TwOffset(std::size_t n, std::size_t n0) { return (n - n0) / 2; }

// Two-level factors of the stages above kLeafSize: 3 x 64 factors Lo, then n/256 triples Hi.
constexpr std::size_t kLoSize = 64;
inline std::size_t BigStageDoubles(std::size_t n) { return 6 * kLoSize + 6 * (n / (4 * kLoSize)); }
// The first big stage of a transform whose first radix-4 stage has n0 points.
inline std::size_t FirstBigStage(std::size_t n0) {
  std::size_t s = n0;
  while (s <= kLeafSize) s *= 4;
  return s;
}
inline std::size_t BigOffset(std::size_t n, std::size_t n0) {
  std::size_t off = 0;
  for (std::size_t s = FirstBigStage(n0); s < n; s *= 4) off += BigStageDoubles(s);
  return off;
}

// ---- baseline kernel, one complex number at a time
//
// On x86 a complex number is one SSE2 register (SSE2 belongs to every x86-64 processor);
// elsewhere, and with the vector code compiled out, a pair of doubles.  Both do the same
// operations in the same order, so they give the same results.

#if QYR_X86_KERNELS && defined(__SSE2__)
using TCpx = __m128d;
inline TCpx CLoad(const double* p) { return _mm_loadu_pd(p); }
inline void CStore(double* p, TCpx v) { _mm_storeu_pd(p, v); }
inline TCpx CAdd(TCpx a, TCpx b) { return _mm_add_pd(a, b); }
inline TCpx CSub(TCpx a, TCpx b) { return _mm_sub_pd(a, b); }
// (ar wr - ai wi, ai wr + ar wi)
inline TCpx CMul(TCpx a, TCpx w) {
  const __m128d signLo = _mm_set_pd(0.0, -0.0);
  __m128d wr = _mm_unpacklo_pd(w, w);
  __m128d wi = _mm_unpackhi_pd(w, w);
  __m128d as = _mm_shuffle_pd(a, a, 1);
  return _mm_add_pd(_mm_mul_pd(a, wr), _mm_xor_pd(_mm_mul_pd(as, wi), signLo));
}
// i * t = (-ti, tr)
inline TCpx MulI(TCpx t) {
  const __m128d signLo = _mm_set_pd(0.0, -0.0);
  return _mm_xor_pd(_mm_shuffle_pd(t, t, 1), signLo);
}
// The conjugate when Conj.
template <bool Conj>
inline TCpx CConj(TCpx a) {
  if constexpr (Conj) return _mm_xor_pd(a, _mm_set_pd(-0.0, 0.0));
  return a;
}
#else
struct TCpx {
  double re, im;
};
inline TCpx CLoad(const double* p) { return {p[0], p[1]}; }
inline void CStore(double* p, TCpx v) {
  p[0] = v.re;
  p[1] = v.im;
}
inline TCpx CAdd(TCpx a, TCpx b) { return {a.re + b.re, a.im + b.im}; }
inline TCpx CSub(TCpx a, TCpx b) { return {a.re - b.re, a.im - b.im}; }
inline TCpx CMul(TCpx a, TCpx w) { return {a.re * w.re + -(a.im * w.im), a.im * w.re + a.re * w.im}; }
inline TCpx MulI(TCpx t) { return {-t.im, t.re}; }
template <bool Conj>
inline TCpx CConj(TCpx a) {
  if constexpr (Conj) return {a.re, -a.im};
  return a;
}
#endif

// One radix-4 pass over a block of n points with twiddles tw.
void R4PassBase(double* a, std::size_t n, const double* tw) {
  const std::size_t m = n / 4;
  double* p0 = a;
  double* p1 = a + 2 * m;
  double* p2 = a + 4 * m;
  double* p3 = a + 6 * m;
  for (std::size_t k = 0; k < m; ++k) {
    const double* t = tw + 12 * (k >> 1) + 2 * (k & 1);
    TCpx a0 = CLoad(p0 + 2 * k);
    TCpx c = CMul(CLoad(p1 + 2 * k), CLoad(t + 4));
    TCpx b = CMul(CLoad(p2 + 2 * k), CLoad(t));
    TCpx d = CMul(CLoad(p3 + 2 * k), CLoad(t + 8));
    TCpx t0 = CAdd(a0, c);
    TCpx t1 = CSub(a0, c);
    TCpx t2 = CAdd(b, d);
    TCpx t3 = MulI(CSub(b, d));
    CStore(p0 + 2 * k, CAdd(t0, t2));
    CStore(p1 + 2 * k, CAdd(t1, t3));
    CStore(p2 + 2 * k, CSub(t0, t2));
    CStore(p3 + 2 * k, CSub(t1, t3));
  }
}

// One radix-4 pass over a block of n > kLeafSize points, its factors formed from the
// two-level table tb (see the layout above).
void R4PassBigBase(double* a, std::size_t n, const double* tb) {
  const std::size_t m = n / 4;
  double* p0 = a;
  double* p1 = a + 2 * m;
  double* p2 = a + 4 * m;
  double* p3 = a + 6 * m;
  const double* lo = tb;
  for (std::size_t h = 0; h < m / kLoSize; ++h) {
    const double* hi = tb + 6 * kLoSize + 6 * h;
    const TCpx h1 = CLoad(hi), h2 = CLoad(hi + 2), h3 = CLoad(hi + 4);
    for (std::size_t l = 0; l < kLoSize; ++l) {
      const std::size_t k = h * kLoSize + l;
      TCpx a0 = CLoad(p0 + 2 * k);
      TCpx c = CMul(CLoad(p1 + 2 * k), CMul(h2, CLoad(lo + 2 * kLoSize + 2 * l)));
      TCpx b = CMul(CLoad(p2 + 2 * k), CMul(h1, CLoad(lo + 2 * l)));
      TCpx d = CMul(CLoad(p3 + 2 * k), CMul(h3, CLoad(lo + 4 * kLoSize + 2 * l)));
      TCpx t0 = CAdd(a0, c);
      TCpx t1 = CSub(a0, c);
      TCpx t2 = CAdd(b, d);
      TCpx t3 = MulI(CSub(b, d));
      CStore(p0 + 2 * k, CAdd(t0, t2));
      CStore(p1 + 2 * k, CAdd(t1, t3));
      CStore(p2 + 2 * k, CSub(t0, t2));
      CStore(p3 + 2 * k, CSub(t1, t3));
    }
  }
}

// Radix-4 pass without twiddles over consecutive groups of 4 points; with Conj the input
// is conjugated first (the inverse transform).
template <bool Conj>
void R4FirstBase(double* a, std::size_t n) {
  for (std::size_t i = 0; i < n; i += 4) {
    double* p = a + 2 * i;
    TCpx a0 = CConj<Conj>(CLoad(p));
    TCpx c = CConj<Conj>(CLoad(p + 2));
    TCpx b = CConj<Conj>(CLoad(p + 4));
    TCpx d = CConj<Conj>(CLoad(p + 6));
    TCpx t0 = CAdd(a0, c);
    TCpx t1 = CSub(a0, c);
    TCpx t2 = CAdd(b, d);
    TCpx t3 = MulI(CSub(b, d));
    CStore(p, CAdd(t0, t2));
    CStore(p + 2, CAdd(t1, t3));
    CStore(p + 4, CSub(t0, t2));
    CStore(p + 6, CSub(t1, t3));
  }
}

// Radix-2 pass over consecutive pairs (input conjugated first with Conj).
template <bool Conj>
void R2FirstBase(double* a, std::size_t n) {
  for (std::size_t i = 0; i < n; i += 2) {
    double* p = a + 2 * i;
    TCpx x = CConj<Conj>(CLoad(p));
    TCpx y = CConj<Conj>(CLoad(p + 2));
    CStore(p, CAdd(x, y));
    CStore(p + 2, CSub(x, y));
  }
}

// ---- AVX2 kernel (two butterflies per register)

#if QYR_X86_KERNELS
#define QYR_AVX QYR_TARGET("avx2")

QYR_AVX inline __m256d CMulAVX(__m256d a, __m256d w) {
  __m256d wr = _mm256_movedup_pd(w);
  __m256d wi = _mm256_permute_pd(w, 0xF);
  __m256d as = _mm256_permute_pd(a, 0x5);
  return _mm256_addsub_pd(_mm256_mul_pd(a, wr), _mm256_mul_pd(as, wi));
}

QYR_AVX inline __m256d MulIAVX(__m256d t) {
  const __m256d signLo = _mm256_set_pd(0.0, -0.0, 0.0, -0.0);
  return _mm256_xor_pd(_mm256_permute_pd(t, 0x5), signLo);
}

QYR_AVX void R4PassAVX(double* a, std::size_t n, const double* tw) {
  const std::size_t m = n / 4;  // even
  double* p0 = a;
  double* p1 = a + 2 * m;
  double* p2 = a + 4 * m;
  double* p3 = a + 6 * m;
  for (std::size_t k = 0; k < m; k += 2) {
    const double* t = tw + 6 * k;
    __m256d a0 = _mm256_loadu_pd(p0 + 2 * k);
    __m256d c = CMulAVX(_mm256_loadu_pd(p1 + 2 * k), _mm256_loadu_pd(t + 4));
    __m256d b = CMulAVX(_mm256_loadu_pd(p2 + 2 * k), _mm256_loadu_pd(t));
    __m256d d = CMulAVX(_mm256_loadu_pd(p3 + 2 * k), _mm256_loadu_pd(t + 8));
    __m256d t0 = _mm256_add_pd(a0, c);
    __m256d t1 = _mm256_sub_pd(a0, c);
    __m256d t2 = _mm256_add_pd(b, d);
    __m256d t3 = MulIAVX(_mm256_sub_pd(b, d));
    _mm256_storeu_pd(p0 + 2 * k, _mm256_add_pd(t0, t2));
    _mm256_storeu_pd(p1 + 2 * k, _mm256_add_pd(t1, t3));
    _mm256_storeu_pd(p2 + 2 * k, _mm256_sub_pd(t0, t2));
    _mm256_storeu_pd(p3 + 2 * k, _mm256_sub_pd(t1, t3));
  }
}

QYR_AVX void R4PassBigAVX(double* a, std::size_t n, const double* tb) {
  const std::size_t m = n / 4;
  double* p0 = a;
  double* p1 = a + 2 * m;
  double* p2 = a + 4 * m;
  double* p3 = a + 6 * m;
  const double* lo = tb;
  for (std::size_t h = 0; h < m / kLoSize; ++h) {
    const double* hi = tb + 6 * kLoSize + 6 * h;
    const __m256d h1 = _mm256_broadcast_pd(reinterpret_cast<const __m128d*>(hi));
    const __m256d h2 = _mm256_broadcast_pd(reinterpret_cast<const __m128d*>(hi + 2));
    const __m256d h3 = _mm256_broadcast_pd(reinterpret_cast<const __m128d*>(hi + 4));
    for (std::size_t l = 0; l < kLoSize; l += 2) {
      const std::size_t k = h * kLoSize + l;
      __m256d a0 = _mm256_loadu_pd(p0 + 2 * k);
      __m256d c = CMulAVX(_mm256_loadu_pd(p1 + 2 * k), CMulAVX(h2, _mm256_loadu_pd(lo + 2 * kLoSize + 2 * l)));
      __m256d b = CMulAVX(_mm256_loadu_pd(p2 + 2 * k), CMulAVX(h1, _mm256_loadu_pd(lo + 2 * l)));
      __m256d d = CMulAVX(_mm256_loadu_pd(p3 + 2 * k), CMulAVX(h3, _mm256_loadu_pd(lo + 4 * kLoSize + 2 * l)));
      __m256d t0 = _mm256_add_pd(a0, c);
      __m256d t1 = _mm256_sub_pd(a0, c);
      __m256d t2 = _mm256_add_pd(b, d);
      __m256d t3 = MulIAVX(_mm256_sub_pd(b, d));
      _mm256_storeu_pd(p0 + 2 * k, _mm256_add_pd(t0, t2));
      _mm256_storeu_pd(p1 + 2 * k, _mm256_add_pd(t1, t3));
      _mm256_storeu_pd(p2 + 2 * k, _mm256_sub_pd(t0, t2));
      _mm256_storeu_pd(p3 + 2 * k, _mm256_sub_pd(t1, t3));
    }
  }
}

#endif  // QYR_X86_KERNELS

// ---- the stages of a block, for either kernel
//
// A block of up to kLeafSize points is done stage by stage (Pass is the kernel's radix-4
// pass); a larger one is split into quarters, transformed depth first, then combined.
// Leaf is inlined into each kernel's own copy, which is compiled for that kernel's
// instruction set.

template <void (*Pass)(double*, std::size_t, const double*)>
__attribute__((always_inline)) inline void LeafStages(double* a, std::size_t n, bool odd, bool conj, const double* tw,
                                                      std::size_t n0) {
  std::size_t s;
  if (odd) {
    conj ? R2FirstBase<true>(a, n) : R2FirstBase<false>(a, n);
    s = 8;
  } else {
    conj ? R4FirstBase<true>(a, n) : R4FirstBase<false>(a, n);
    s = 16;
  }
  for (; s <= n; s *= 4) {
    const double* t = tw + TwOffset(s, n0);
    for (std::size_t b = 0; b < n; b += s) Pass(a + 2 * b, s, t);
  }
}

void LeafBase(double* a, std::size_t n, bool odd, bool conj, const double* tw, std::size_t n0) {
  LeafStages<R4PassBase>(a, n, odd, conj, tw, n0);
}

#if QYR_X86_KERNELS
QYR_AVX void LeafAVX(double* a, std::size_t n, bool odd, bool conj, const double* tw, std::size_t n0) {
  LeafStages<R4PassAVX>(a, n, odd, conj, tw, n0);
}
#endif

template <void (*PassBig)(double*, std::size_t, const double*),
          void (*Leaf)(double*, std::size_t, bool, bool, const double*, std::size_t)>
void Blocks(double* a, std::size_t n, bool odd, bool conj, const double* tw, const double* big, std::size_t n0) {
  if (n <= kLeafSize) {
    Leaf(a, n, odd, conj, tw, n0);
    return;
  }
  const std::size_t q = n / 4;
  for (int i = 0; i < 4; ++i) Blocks<PassBig, Leaf>(a + 2 * q * i, q, odd, conj, tw, big, n0);
  PassBig(a, n, big + BigOffset(n, n0));
}


// ---- bit reversal
//
// An index of L bits is split into a high part a and a low part d of B bits each and a
// middle part c of L - 2B bits; its reversal is rev(d) rev(c) rev(a).  For every pair of
// middle parts c, rev(c) the two tiles of 2^B x 2^B elements (rows of 2^B consecutive
// elements) are read into two small buffers and written back exchanged and transposed, so
// that memory is only touched in runs of 2^B elements.

inline std::size_t RevBits(std::size_t x, int bits) {
  std::size_t r = 0;
  for (int i = 0; i < bits; ++i) {
    r = (r << 1) | (x & 1);
    x >>= 1;
  }
  return r;
}

void BitReverse(double* a, std::size_t n, int L) {
  if (n < 4) return;
  constexpr int kMaxB = 5;
  const int B = std::min(kMaxB, L / 2);
  const int M = L - 2 * B;
  const std::size_t side = std::size_t{1} << B;
  const std::size_t rowStride = std::size_t{1} << (L - B);  // distance between values of a
  alignas(32) double buf1[2 << (2 * kMaxB)];
  alignas(32) double buf2[2 << (2 * kMaxB)];
  std::size_t revB[1 << kMaxB];
  for (std::size_t i = 0; i < side; ++i) revB[i] = RevBits(i, B);
  auto load = [&](double* buf, std::size_t c) {
    for (std::size_t r = 0; r < side; ++r)
      std::memcpy(buf + 2 * side * r, a + 2 * (r * rowStride + (c << B)), 2 * side * sizeof(double));
  };
  // Element (row r, column d) of the tile of c' takes element (rev d, rev r) of buf.
  auto store = [&](const double* buf, std::size_t c) {
    for (std::size_t r = 0; r < side; ++r) {
      double* row = a + 2 * (r * rowStride + (c << B));
      const std::size_t rr = revB[r];
      for (std::size_t d = 0; d < side; ++d) {
        const double* src = buf + 2 * (revB[d] * side + rr);
        CStore(row + 2 * d, CLoad(src));
      }
    }
  };
  const std::size_t mids = std::size_t{1} << M;
  for (std::size_t c = 0; c < mids; ++c) {
    const std::size_t cr = RevBits(c, M);
    if (cr < c) continue;
    load(buf1, c);
    if (cr == c) {
      store(buf1, c);
    } else {
      load(buf2, cr);
      store(buf1, cr);
      store(buf2, c);
    }
  }
}

// Small sizes: the list of exchanges (i, rev i), i < rev i, made once per size.
constexpr int kMaxPairBits = 12;

void BitReversePairs(double* a, const uint32_t* pairs, std::size_t count) {
  for (std::size_t p = 0; p < count; ++p) {
    const std::size_t i = pairs[2 * p], j = pairs[2 * p + 1];
    TCpx x = CLoad(a + 2 * i);
    TCpx y = CLoad(a + 2 * j);
    CStore(a + 2 * i, y);
    CStore(a + 2 * j, x);
  }
}

int Log2(std::size_t n) {
  int l = 0;
  while ((std::size_t{1} << l) < n) ++l;
  return l;
}

// Forward transform (positive exponent, no scaling) of n >= 2 points in place, of the
// conjugated input when conj is set.
void ForwardFFT(double* a, std::size_t n, const double* tw, const double* big, const std::vector<uint32_t>& pairs,
                bool conj) {
  const int L = Log2(n);
  if (L <= kMaxPairBits)
    BitReversePairs(a, pairs.data(), pairs.size() / 2);
  else
    BitReverse(a, n, L);
  const bool odd = (L & 1) != 0;
  const std::size_t n0 = odd ? 8 : 16;
#if QYR_X86_KERNELS
  if (dispatch::Has(dispatch::TCpuFeature::cfAVX2)) {
    Blocks<R4PassBigAVX, LeafAVX>(a, n, odd, conj, tw, big, n0);
    return;
  }
#endif
  Blocks<R4PassBigBase, LeafBase>(a, n, odd, conj, tw, big, n0);
}

// cos and sin of 2 pi k / n for 0 <= k <= n/8 (the first octant), each to within about
// one unit in the last place.  The angle is x 2 pi with x = k / n exact (n is a power of
// two, k has at most 20 significant bits); 2 pi is split into a head of 32 significant
// bits and two tails, so that a = x head is exact and b = x (tail1 + tail2) carries the
// rest of the angle (|b| < 2^-34 a).  Then sin(a + b) = sin a + b cos a and
// cos(a + b) = cos a - b sin a, the terms in b^2 lying far below the rounding.
void OctantCosSin(std::size_t k, std::size_t n, double& c, double& s) {
  constexpr double kHead = 0x1.921fb544p+2;        // 2 pi to 32 bits
  constexpr double kTail1 = 0x1.0b46p-32;           // the next bits, exact in a double
  constexpr double kTail2 = 0x1.1a62633145c07p-52;  // the rest, to double precision
  const double x = static_cast<double>(k) / static_cast<double>(n);  // exact
  const double a = x * kHead;
  const double b = x * kTail1 + x * kTail2;
  const double sa = std::sin(a), ca = std::cos(a);
  c = ca - b * sa;
  s = sa + b * ca;
}

// exp(2 pi i idx / n) for 0 <= idx < 3n/4 into g[0], g[1]: the first octant computed, the
// rest of the circle by its symmetries (so symmetric factors are exactly symmetric).
void Expo(std::size_t idx, std::size_t n, double* g) {
  const std::size_t q = n / 4;
  // cos and sin of 2 pi k / n for 0 <= k <= q.
  auto quarter = [&](std::size_t k, double& c, double& s) {
    if (2 * k <= q)
      OctantCosSin(k, n, c, s);
    else
      OctantCosSin(q - k, n, s, c);
  };
  double c, s;
  if (idx <= q) {
    quarter(idx, c, s);
    g[0] = c;
    g[1] = s;
  } else if (idx <= 2 * q) {
    quarter(idx - q, c, s);
    g[0] = -s;
    g[1] = c;
  } else {
    quarter(idx - 2 * q, c, s);
    g[0] = -c;
    g[1] = -s;
  }
}

}  // namespace

// The tables of the current size: the bit-reversal exchanges of small sizes, the stored
// factors of the stages up to kLeafSize points and the two-level factors of the larger
// stages (see the layouts above).
const TFastFourier::TSizeTables& TFastFourier::PrepareTables() {
  const std::size_t n = static_cast<std::size_t>(FNumData);
  const int L = Log2(n);
  TSizeTables& tab = FTables[static_cast<std::size_t>(L)];
  if (tab.Ready) return tab;
  tab.Twiddles.clear();
  tab.BigTwiddles.clear();
  tab.RevPairs.clear();
  if (L <= kMaxPairBits) {
    for (std::size_t i = 0; i < n; ++i) {
      const std::size_t j = RevBits(i, L);
      if (j > i) {
        tab.RevPairs.push_back(static_cast<uint32_t>(i));
        tab.RevPairs.push_back(static_cast<uint32_t>(j));
      }
    }
  }
  const bool odd = (L & 1) != 0;
  const std::size_t n0 = odd ? 8 : 16;
  if (n >= n0) {
    // Stored stages: for each pair k, k+1 the factors w^k, w^(k+1), w^2k, w^2(k+1),
    // w^3k, w^3(k+1) (w = exp(2 pi i / st)); m = st/4 is even.
    const std::size_t top = std::min(n, kLeafSize);
    std::size_t last = n0;
    while (last * 4 <= top) last *= 4;
    tab.Twiddles.resize(TwOffset(4 * last, n0));
    double* t = tab.Twiddles.data();
    for (std::size_t st = n0; st <= last; st *= 4) {
      const std::size_t m = st / 4;
      const std::size_t stride = n / st;
      for (std::size_t k = 0; k < m; k += 2, t += 12)
        for (std::size_t j = 1; j <= 3; ++j) {
          Expo(j * k * stride, n, t + 4 * (j - 1));
          Expo(j * (k + 1) * stride, n, t + 4 * (j - 1) + 2);
        }
    }
    // Two-level stages.
    if (n > kLeafSize) {
      tab.BigTwiddles.resize(BigOffset(4 * n, n0));
      for (std::size_t st = FirstBigStage(n0); st <= n; st *= 4) {
        double* b = tab.BigTwiddles.data() + BigOffset(st, n0);
        const std::size_t stride = n / st;
        for (std::size_t j = 1; j <= 3; ++j)
          for (std::size_t l = 0; l < kLoSize; ++l) Expo(j * l * stride, n, b + 2 * kLoSize * (j - 1) + 2 * l);
        for (std::size_t h = 0; h < st / (4 * kLoSize); ++h)
          for (std::size_t j = 1; j <= 3; ++j) Expo(j * h * kLoSize * stride, n, b + 6 * kLoSize + 6 * h + 2 * (j - 1));
      }
    }
  }
  tab.Ready = true;
  return tab;
}

void TFastFourier::FFT(int32_t isign) {
  const std::size_t n = static_cast<std::size_t>(FNumData);
  FMaxValuesValid = false;
  if (n < 2 || FData.size() < 2 * n) return;
  const TSizeTables* tab = nullptr;
  try {
    tab = &PrepareTables();
  } catch (const std::bad_alloc&) {
    FTables[static_cast<std::size_t>(Log2(n))] = TSizeTables();
    Fail("not enough memory on heap");
  }
  double* a = FData.data();
  // The inverse is the conjugate of the forward transform of the conjugated data.
  ForwardFFT(a, n, tab->Twiddles.data(), tab->BigTwiddles.data(), tab->RevPairs, isign < 0);
  if (isign < 0) {
    // Conjugate back and scale; 1/N is exact for a power of two.
    const double f = 1.0 / static_cast<double>(n);
    for (std::size_t i = 0; i < 2 * n; i += 2) {
      a[i] = a[i] * f;
      a[i + 1] = -a[i + 1] * f;
    }
  }
}

// ------------------------------------------------------------------ component

TFastFourier::TFastFourier(TComponent* AOwner) : TComponent(AOwner) {
  FNumData = 256;
  FData.assign(512, 0.0);
  FWgtWin = TFastFourierWgtWin::fwRectangle;
  FUserWgt.assign(256, 1.0);
  FMaxValuesValid = false;
}

TFastFourier::~TFastFourier() = default;

void TFastFourier::Fail(const char* reason) const {
  throw EQYRFourierError("Component \"" + Name() + "\": " + reason);
}

void TFastFourier::SetNumData(int32_t N) {
  if (FData.empty()) return;
  // A power of two from 1 to 2^23; a value with higher bits set is refused too (it is not
  // a usable length even when its low 24 bits hold a single bit).
  if (N < 1 || N > (1 << 23) || (N & (N - 1)) != 0) Fail("data length must be power of 2");
  const uint32_t low = static_cast<uint32_t>(N);
  std::vector<double> data, wgt;
  try {
    data.assign(2 * static_cast<std::size_t>(low), 0.0);
    wgt.assign(static_cast<std::size_t>(low), 0.0);
  } catch (const std::bad_alloc&) {
    Fail("not enough memory on heap");
  } catch (const std::length_error&) {
    Fail("not enough memory on heap");
  }
  FData.swap(data);
  FUserWgt.swap(wgt);
  FNumData = static_cast<int32_t>(low);
  FMaxValuesValid = false;
  // The tables of every size stay: a later transform at a size used before needs no
  // new ones.
}

double TFastFourier::GetRealVal(int32_t ix) const {
  if (ix < 1 || ix > FNumData) return 0.0;
  return FData[2 * static_cast<std::size_t>(ix) - 2];
}

double TFastFourier::GetImagVal(int32_t ix) const {
  if (ix < 1 || ix > FNumData) return 0.0;
  return FData[2 * static_cast<std::size_t>(ix) - 1];
}

void TFastFourier::SetRealVal(int32_t ix, double v) {
  if (ix < 1 || ix > FNumData) return;
  FData[2 * static_cast<std::size_t>(ix) - 2] = v;
  FMaxValuesValid = false;
}

void TFastFourier::SetImagVal(int32_t ix, double v) {
  if (ix < 1 || ix > FNumData) return;
  FData[2 * static_cast<std::size_t>(ix) - 1] = v;
  FMaxValuesValid = false;
}

double TFastFourier::GetWgtVal(int32_t ix) const {
  if (ix < 1 || ix > FNumData) return 0.0;
  return FUserWgt[static_cast<std::size_t>(ix) - 1];
}

void TFastFourier::SetWgtVal(int32_t ix, double v) {
  if (ix < 1 || ix > FNumData) return;
  FUserWgt[static_cast<std::size_t>(ix) - 1] = v;
}

void TFastFourier::Clear() {
  std::fill(FData.begin(), FData.end(), 0.0);
  FMaxValuesValid = false;
}

void TFastFourier::ClearReal() {
  for (std::size_t i = 0; i < FData.size(); i += 2) FData[i] = 0.0;
  FMaxValuesValid = false;
}

void TFastFourier::ClearImag() {
  for (std::size_t i = 1; i < FData.size(); i += 2) FData[i] = 0.0;
  FMaxValuesValid = false;
}

void TFastFourier::Transform() {
  const int32_t n = FNumData;
  const double dn = static_cast<double>(n);
  const double pi = 3.141592653589793;
  auto weight = [&](int32_t j, double w) {
    FData[2 * static_cast<std::size_t>(j) - 2] *= w;
    FData[2 * static_cast<std::size_t>(j) - 1] *= w;
  };
  auto each = [&](auto fn) {
    for (int32_t j = 1; j <= n; ++j) {
      const double u = (static_cast<double>(j) - static_cast<double>(n / 2)) / dn;
      weight(j, fn(u));
    }
  };
  switch (FWgtWin) {
    case TFastFourierWgtWin::fwRectangle:
      break;
    case TFastFourierWgtWin::fwTriangle:
      for (int32_t j = 1; j <= n / 2; ++j) {
        const double w = 2.0 * j / dn;
        weight(j, w);
        weight(n + 1 - j, w);
      }
      break;
    case TFastFourierWgtWin::fwCos2:
      each([&](double u) {
        const double c = std::cos(pi * u);
        return c * c;
      });
      break;
    case TFastFourierWgtWin::fwGauss:
      each([&](double u) { return std::exp(-0.5 * (6.0 * u) * (6.0 * u)); });
      break;
    case TFastFourierWgtWin::fwHamming:
      each([&](double u) { return 0.543478261 + 0.456521739 * std::cos(2 * pi * u); });
      break;
    case TFastFourierWgtWin::fwBlackman:
      each([&](double u) {
        return 0.42659 + 0.49656 * std::cos(2 * pi * u) + 0.076848 * std::cos(4 * pi * u);
      });
      break;
    case TFastFourierWgtWin::fwBlkmHarris:
      each([&](double u) {
        return 0.35875 + 0.48829 * std::cos(2 * pi * u) + 0.14128 * std::cos(4 * pi * u) +
               0.01168 * std::cos(6 * pi * u);
      });
      break;
    case TFastFourierWgtWin::fwBlkmNuttall:
      each([&](double u) {
        return 0.3635819 + 0.4891775 * std::cos(2 * pi * u) + 0.1365995 * std::cos(4 * pi * u) +
               0.0106411 * std::cos(6 * pi * u);
      });
      break;
    case TFastFourierWgtWin::fwUserDef:
      for (int32_t j = 1; j <= n; ++j) weight(j, FUserWgt[static_cast<std::size_t>(j) - 1]);
      break;
  }
  FFT(1);
}

void TFastFourier::InverseTransform() { FFT(-1); }

// ------------------------------------------------------------------ spectral values

double TFastFourier::GetPowerSpec(int32_t ix) const {
  const int32_t n = FNumData;
  const double* d = FData.data();
  if (ix == 0) return (d[0] * d[0] + d[1] * d[1]) / n;
  if (ix < 1 || ix > n / 2) return 0.0;
  const std::size_t k = 2 * static_cast<std::size_t>(ix), m = 2 * static_cast<std::size_t>(n - ix);
  return (d[k] * d[k] + d[k + 1] * d[k + 1] + d[m] * d[m] + d[m + 1] * d[m + 1]) / n;
}

double TFastFourier::GetMagnitude(int32_t ix) const {
  const int32_t n = FNumData;
  const double* d = FData.data();
  if (ix == 0) return std::sqrt(d[0] * d[0] + d[1] * d[1]) / n;
  if (ix < 1 || ix > n / 2) return 0.0;
  const std::size_t k = 2 * static_cast<std::size_t>(ix), m = 2 * static_cast<std::size_t>(n - ix);
  const double re = d[k] + d[m], im = d[k + 1] - d[m + 1];
  return std::sqrt(re * re + im * im) / n;
}

double TFastFourier::GetFSerCos(int32_t n) const {
  const int32_t nn = FNumData;
  const double* d = FData.data();
  if (n == 0) return d[0] / nn;
  if (n < 1 || n > nn / 2) return 0.0;
  return (d[2 * static_cast<std::size_t>(n)] + d[2 * static_cast<std::size_t>(nn - n)]) / nn;
}

double TFastFourier::GetFSerSin(int32_t n) const {
  const int32_t nn = FNumData;
  const double* d = FData.data();
  if (n < 1 || n > nn / 2) return 0.0;
  return (d[2 * static_cast<std::size_t>(n) + 1] - d[2 * static_cast<std::size_t>(nn - n) + 1]) / nn;
}

double TFastFourier::GetPhase(int32_t ix) const {
  if (ix < 1 || ix > FNumData / 2) return 0.0;
  const double re = FData[2 * static_cast<std::size_t>(ix)];
  const double im = FData[2 * static_cast<std::size_t>(ix) + 1];
  if (re != 0.0) return std::atan(im / re);
  const double piH = static_cast<double>(uc_PiH);
  return im <= 0.0 ? -piH : piH;
}

// The Nyquist line (k = N/2) is its own mirror, so it is counted once: the sum over the
// lines 0..N/2 is then the whole energy of the spectrum (Parseval).
double TFastFourier::RMS(int32_t FirstIx, int32_t LastIx) const {
  const int32_t n = FNumData;
  const int32_t half = n / 2;
  FirstIx = std::clamp(FirstIx, 0, half);
  LastIx = std::clamp(LastIx, 0, half);
  if (FirstIx > LastIx) std::swap(FirstIx, LastIx);
  const double* d = FData.data();
  double s = 0.0;
  for (int32_t k = FirstIx; k <= LastIx; ++k) {
    const std::size_t a = 2 * static_cast<std::size_t>(k);
    s += d[a] * d[a] + d[a + 1] * d[a + 1];
    if (k > 0 && n - k != k) {
      const std::size_t b = 2 * static_cast<std::size_t>(n - k);
      s += d[b] * d[b] + d[b + 1] * d[b + 1];
    }
  }
  return std::sqrt(s) / n;
}

double TFastFourier::FreqOfLine(int32_t ix, double SampleTime) const {
  if (ix > 0 && ix <= FNumData / 2) return ix / SampleTime / FNumData;
  return 0.0;
}

int32_t TFastFourier::LineOfFreq(double f, double SampleTime) const {
  const double v = FNumData * f * SampleTime;
  const int32_t half = FNumData / 2;
  if (!(v >= 0.5 && v <= half + 1.0)) return 0;  // also refuses NaN
  const int64_t r = Round(v);
  return (r >= 1 && r <= half) ? static_cast<int32_t>(r) : 0;
}

// ------------------------------------------------------------------ extremes

void TFastFourier::CalcMaxValues() {
  FMaxReal = -static_cast<double>(uc_MaxDouble);
  FMaxImag = -static_cast<double>(uc_MaxDouble);
  FMinReal = static_cast<double>(uc_MaxDouble);
  FMinImag = static_cast<double>(uc_MaxDouble);
  const std::size_t n = static_cast<std::size_t>(FNumData);
  for (std::size_t i = 0; i < n; ++i) {
    const double re = FData[2 * i], im = FData[2 * i + 1];
    if (re > FMaxReal) FMaxReal = re;
    if (re < FMinReal) FMinReal = re;
    if (im > FMaxImag) FMaxImag = im;
    if (im < FMinImag) FMinImag = im;
  }
  FMaxPower = 0.0;
  for (int32_t k = 1; k <= FNumData / 2 - 1; ++k) FMaxPower = std::max(FMaxPower, GetPowerSpec(k));
  FMaxMagni = 0.0;
  for (int32_t k = 1; k <= FNumData / 2; ++k) FMaxMagni = std::max(FMaxMagni, GetMagnitude(k));
  FMaxValuesValid = true;
}

// The extreme getters recompute the cached values once after a change of the data.
double TFastFourier::CachedExtreme(const double& Field) {
  if (!FMaxValuesValid) CalcMaxValues();
  return Field;
}

double TFastFourier::GetMaxReal() { return CachedExtreme(FMaxReal); }
double TFastFourier::GetMaxImag() { return CachedExtreme(FMaxImag); }
double TFastFourier::GetMinReal() { return CachedExtreme(FMinReal); }
double TFastFourier::GetMinImag() { return CachedExtreme(FMinImag); }
double TFastFourier::GetMaxPower() { return CachedExtreme(FMaxPower); }
double TFastFourier::GetMaxMagni() { return CachedExtreme(FMaxMagni); }

}  // namespace qyr
