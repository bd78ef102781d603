#include "math/QYR_fourier.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <utility>

// GCC 12 warns of an uninitialised value inside its own AVX-512 intrinsics, which start
// from a deliberately undefined vector: a false alarm, silenced for the header it is in.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#include "internal/QYR_cpudispatch.h"
#pragma GCC diagnostic pop
#include "base/QYR_univconst.h"
#include "platform/Types.h"

namespace qyr {

// ------------------------------------------------------------------ transform engine
//
// The transform is a decimation-in-time FFT of radix 8 (with one or two radix-4 stages where
// the number of bits calls for them) on the interleaved array.  The engine always computes
// the forward transform with the positive exponent; the inverse conjugates the data in its
// first pass and conjugates back and scales by 1/N in its last pass.
//
// Sizes below kTiledSize (1024) points go through a work array on the stack: the first pass
// (radix 2, 4 or 8, without twiddle factors) reads the data in bit-reversed order straight
// from the caller's array and writes to the work array, so the permutation costs no pass of
// its own; the later stages work in the work array and the last one writes back.
//
// Larger sizes are permuted in place by a tiled bit reversal, which also does their first
// pass (radix 8 over groups of 8 consecutive points).  Then the twiddled stages of every
// block of kLeafSize points or less (the whole up to 4096 points, else blocks of 2^11 or
// 2^12, the leaves) run in place, and the blocks of more than kLeafSize points are combined
// by one radix-4 pass each, depth first: a block is combined as soon as its four quarters
// are done, so the work stays in the cache.
//
// A radix-R stage over blocks of s points (m = s/R butterflies per block) finds at position
// j m + k of a block the line k of the sub-transform of residue rev(j) (the bits of j
// reversed), multiplies it by w^(rev(j) k) (w = exp(2 pi i / s)) and combines the R values
// by an R-point DFT, whose line q goes to position q m + k.
//
// Twiddle table layout (made once per size and kept, see PrepareTables): the twiddled stages
// of a block of up to kLeafSize points in their order; in a stage, for each group of four
// butterflies k = 4g .. 4g+3 and each r = 1 .. R-1, the factors w^(r k) of the four as
// (re, im) pairs.  A stage of s points takes 2 s/R doubles.  The vector kernels thus
// load the factors of two or four butterflies as one vector, like their data.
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
// The kernels are written once over a "lanes" type that holds one complex number
// (portable), two (AVX2) or four (AVX-512) and are compiled once per instruction set; the
// widest one the processor has is chosen at run time (internal/QYR_cpudispatch.h).  Every lane
// does the same operations in the same order, without fused multiply-add, so every kernel
// gives the same results bit for bit.

namespace {

constexpr std::size_t kLeafSize = 4096;

// Two-level factors of the stages above kLeafSize: 3 x 64 factors Lo, then n/256 triples Hi.
constexpr std::size_t kLoSize = 64;
inline std::size_t BigStageDoubles(std::size_t n) { return 6 * kLoSize + 6 * (n / (4 * kLoSize)); }
// The first big stage of a transform of an odd (n0 = 8) or even (n0 = 16) power of two.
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

int Log2(std::size_t n) {
  int l = 0;
  while ((std::size_t{1} << l) < n) ++l;
  return l;
}

inline std::size_t RevBits(std::size_t x, int bits) {
  std::size_t r = 0;
  for (int i = 0; i < bits; ++i) {
    r = (r << 1) | (x & 1);
    x >>= 1;
  }
  return r;
}

// The passes of a block of 2^L points (L <= 12): the bits of its first pass (1 to 3, so
// radix 2, 4 or 8) and of the twiddled stages after it (2 or 3 each, the radix-4 stages
// first).  Blocks of 16 points or more start with radix 8 (radix 4 at 16 points), so every
// twiddled stage has at least 4 butterflies per block.
struct TPlan {
  int First = 1;
  int Count = 0;
  int Bits[8] = {};
};

TPlan MakePlan(int L) {
  TPlan p;
  p.First = L <= 3 ? L : (L == 4 ? 2 : 3);
  const int rest = L - p.First;
  const int twos = rest % 3 == 0 ? 0 : (rest % 3 == 2 ? 1 : 2);
  for (int i = 0; i < twos; ++i) p.Bits[p.Count++] = 2;
  for (int i = 0; i < (rest - 2 * twos) / 3; ++i) p.Bits[p.Count++] = 3;
  return p;
}

// The block size whose plan a transform of 2^L points follows: itself up to kLeafSize,
// else its leaves.
inline int LeafBits(int L) {
  const int leaf = Log2(kLeafSize);
  if (L <= leaf) return L;
  return (L & 1) == (leaf & 1) ? leaf : leaf - 1;
}

// ---- one complex number at a time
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
inline TCpx CMulI(TCpx t) {
  const __m128d signLo = _mm_set_pd(0.0, -0.0);
  return _mm_xor_pd(_mm_shuffle_pd(t, t, 1), signLo);
}
inline TCpx CConj(TCpx a) { return _mm_xor_pd(a, _mm_set_pd(-0.0, 0.0)); }
// (ar x, ai y)
inline TCpx CScale(TCpx a, double x, double y) { return _mm_mul_pd(a, _mm_set_pd(y, x)); }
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
inline TCpx CMulI(TCpx t) { return {-t.im, t.re}; }
inline TCpx CConj(TCpx a) { return {a.re, -a.im}; }
inline TCpx CScale(TCpx a, double x, double y) { return {a.re * x, a.im * y}; }
#endif

// The kernels and the lanes' operations are all inlined into the entry function of their
// instruction set (FFTBase, FFTAVX2, FFTAVX512 below: "flatten"), which is compiled for
// that set, so no vector is ever passed to a function compiled for another set.
#define QYR_INLINE __attribute__((always_inline)) inline
#define QYR_FLATTEN __attribute__((flatten))

// The portable lanes: one complex number.
struct TLanes1 {
  using V = TCpx;
  static constexpr std::size_t W = 1;
  static V Load(const double* p) { return CLoad(p); }
  static void Store(double* p, V v) { CStore(p, v); }
  static V Add(V a, V b) { return CAdd(a, b); }
  static V Sub(V a, V b) { return CSub(a, b); }
  static V Mul(V a, V w) { return CMul(a, w); }
  static V MulI(V t) { return CMulI(t); }
  static V Conj(V a) { return CConj(a); }
  static V Scale(V a, double x, double y) { return CScale(a, x, y); }
  // The complex number at p in every lane.
  static V Splat(const double* p) { return CLoad(p); }
  // Lane l to p + 2 rev(l) stride, rev(l) the bits of l reversed.
  static void StoreLanes(double* p, V v, std::size_t) { CStore(p, v); }
};

#if QYR_X86_KERNELS
#define QYR_AVX QYR_TARGET("avx2")
#define QYR_AVX512 QYR_TARGET("avx512f")

// The vector lanes wrap their register in a struct: clang checks the vector arguments of
// every call in the kernel templates before inlining them and would refuse a bare 256- or
// 512-bit vector passed by a function not compiled for its instruction set.

// AVX2: two complex numbers.
struct TLanesAVX2 {
  struct V {
    __m256d x;
  };
  static constexpr std::size_t W = 2;
  QYR_AVX static V Load(const double* p) { return {_mm256_loadu_pd(p)}; }
  QYR_AVX static void Store(double* p, V v) { _mm256_storeu_pd(p, v.x); }
  QYR_AVX static V Add(V a, V b) { return {_mm256_add_pd(a.x, b.x)}; }
  QYR_AVX static V Sub(V a, V b) { return {_mm256_sub_pd(a.x, b.x)}; }
  QYR_AVX static V Mul(V a, V w) {
    const __m256d wr = _mm256_movedup_pd(w.x);
    const __m256d wi = _mm256_permute_pd(w.x, 0xF);
    const __m256d as = _mm256_permute_pd(a.x, 0x5);
    return {_mm256_addsub_pd(_mm256_mul_pd(a.x, wr), _mm256_mul_pd(as, wi))};
  }
  QYR_AVX static V MulI(V t) {
    return {_mm256_xor_pd(_mm256_permute_pd(t.x, 0x5), _mm256_set_pd(0.0, -0.0, 0.0, -0.0))};
  }
  QYR_AVX static V Conj(V a) { return {_mm256_xor_pd(a.x, _mm256_set_pd(-0.0, 0.0, -0.0, 0.0))}; }
  QYR_AVX static V Scale(V a, double x, double y) { return {_mm256_mul_pd(a.x, _mm256_set_pd(y, x, y, x))}; }
  QYR_AVX static V Splat(const double* p) { return {_mm256_broadcast_pd(reinterpret_cast<const __m128d*>(p))}; }
  QYR_AVX static void StoreLanes(double* p, V v, std::size_t stride) {
    _mm_storeu_pd(p, _mm256_castpd256_pd128(v.x));
    _mm_storeu_pd(p + 2 * stride, _mm256_extractf128_pd(v.x, 1));
  }
};

// AVX-512: four complex numbers.  The foundation set has no add-subtract, so a product
// subtracts in the real lanes and adds in the imaginary ones (the same two roundings).
struct TLanesAVX512 {
  struct V {
    __m512d x;
  };
  static constexpr std::size_t W = 4;
  QYR_AVX512 static __m512d Flip(__m512d a, long long re, long long im) {
    return _mm512_castsi512_pd(_mm512_xor_si512(_mm512_castpd_si512(a), _mm512_set_epi64(im, re, im, re, im, re, im, re)));
  }
  QYR_AVX512 static V Load(const double* p) { return {_mm512_loadu_pd(p)}; }
  QYR_AVX512 static void Store(double* p, V v) { _mm512_storeu_pd(p, v.x); }
  QYR_AVX512 static V Add(V a, V b) { return {_mm512_add_pd(a.x, b.x)}; }
  QYR_AVX512 static V Sub(V a, V b) { return {_mm512_sub_pd(a.x, b.x)}; }
  QYR_AVX512 static V Mul(V a, V w) {
    const __m512d wr = _mm512_unpacklo_pd(w.x, w.x);
    const __m512d wi = _mm512_unpackhi_pd(w.x, w.x);
    const __m512d as = _mm512_shuffle_pd(a.x, a.x, 0x55);
    const __m512d p = _mm512_mul_pd(a.x, wr), q = _mm512_mul_pd(as, wi);
    return {_mm512_mask_sub_pd(_mm512_add_pd(p, q), 0x55, p, q)};
  }
  QYR_AVX512 static V MulI(V t) { return {Flip(_mm512_shuffle_pd(t.x, t.x, 0x55), INT64_MIN, 0)}; }
  QYR_AVX512 static V Conj(V a) { return {Flip(a.x, 0, INT64_MIN)}; }
  QYR_AVX512 static V Scale(V a, double x, double y) {
    return {_mm512_mul_pd(a.x, _mm512_set_pd(y, x, y, x, y, x, y, x))};
  }
  QYR_AVX512 static V Splat(const double* p) {
    return {_mm512_castps_pd(_mm512_broadcast_f32x4(_mm_castpd_ps(_mm_loadu_pd(p))))};
  }
  QYR_AVX512 static void StoreLanes(double* p, V v, std::size_t stride) {
    const __m256d lo = _mm512_castpd512_pd256(v.x);
    const __m256d hi = _mm512_castpd512_pd256(_mm512_shuffle_f64x2(v.x, v.x, 0xEE));
    _mm_storeu_pd(p, _mm256_castpd256_pd128(lo));
    _mm_storeu_pd(p + 4 * stride, _mm256_extractf128_pd(lo, 1));
    _mm_storeu_pd(p + 2 * stride, _mm256_castpd256_pd128(hi));
    _mm_storeu_pd(p + 6 * stride, _mm256_extractf128_pd(hi, 1));
  }
};
#endif  // QYR_X86_KERNELS

// ---- the kernels, for every kind of lanes

// The compiler warns that these templates pass vectors wider than its baseline by value;
// they are always inlined into a function compiled for those vectors, so no call passes any.
#pragma GCC diagnostic ignored "-Wpsabi"

constexpr int kRev4[4] = {0, 2, 1, 3};
constexpr int kRev8[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// The R-point DFT (positive exponent) of z[0..R-1] in place, input by residue, output by
// line.  Radix 8 is two 4-point DFTs of the even and the odd residues, the odd ones then
// turned by exp(2 pi i q / 8), q = 0..3.
template <class K, int R>
QYR_INLINE void Dft(typename K::V* z) {
  using V = typename K::V;
  if constexpr (R == 2) {
    const V t = z[0];
    z[0] = K::Add(t, z[1]);
    z[1] = K::Sub(t, z[1]);
  } else if constexpr (R == 4) {
    const V t0 = K::Add(z[0], z[2]), t1 = K::Sub(z[0], z[2]);
    const V t2 = K::Add(z[1], z[3]), t3 = K::MulI(K::Sub(z[1], z[3]));
    z[0] = K::Add(t0, t2);
    z[1] = K::Add(t1, t3);
    z[2] = K::Sub(t0, t2);
    z[3] = K::Sub(t1, t3);
  } else {
    static_assert(R == 8);
    constexpr double c = 0.70710678118654752440;  // cos(pi/4)
    V e[4] = {z[0], z[2], z[4], z[6]};
    V o[4] = {z[1], z[3], z[5], z[7]};
    Dft<K, 4>(e);
    Dft<K, 4>(o);
    o[1] = K::Scale(K::Add(o[1], K::MulI(o[1])), c, c);  // (1 + i) / sqrt 2
    o[2] = K::MulI(o[2]);
    o[3] = K::MulI(K::Scale(K::Add(o[3], K::MulI(o[3])), c, c));  // (-1 + i) / sqrt 2
    for (int q = 0; q < 4; ++q) {
      z[q] = K::Add(e[q], o[q]);
      z[q + 4] = K::Sub(e[q], o[q]);
    }
  }
}

// First pass of a transform of n <= kLeafSize points: groups of R points read in
// bit-reversed order from src, transformed and written to dst.  Group g takes the points
// rev[g] + r n/R (r = 0..R-1, conjugated when Conj) and writes its lines to R g .. R g + R-1.
// The lanes take the groups g + rev(l) n/(R W), whose points lie side by side.
template <class K, int R, bool Conj>
QYR_INLINE void FirstGather(const double* src, double* dst, std::size_t n, const uint32_t* rev) {
  using V = typename K::V;
  const std::size_t step = n / R, groups = n / (R * K::W);
  for (std::size_t g = 0; g < groups; ++g) {
    const double* p = src + 2 * static_cast<std::size_t>(rev[g]);
    V z[R];
    for (int r = 0; r < R; ++r) {
      z[r] = K::Load(p + 2 * r * step);
      if constexpr (Conj) z[r] = K::Conj(z[r]);
    }
    Dft<K, R>(z);
    for (int q = 0; q < R; ++q) K::StoreLanes(dst + 2 * (R * g + q), z[q], n / K::W);
  }
}

// One twiddled radix-R stage over a block of s points from src to dst (the same array or
// not).  With Post the results are conjugated and scaled by f (the inverse's last pass).
template <class K, int R, bool Post>
QYR_INLINE void Pass(const double* src, double* dst, std::size_t s, const double* tw, double f) {
  using V = typename K::V;
  const std::size_t m = s / R;
  for (std::size_t k = 0; k < m; k += K::W) {
    const double* t = tw + 8 * (R - 1) * (k >> 2) + 2 * (k & 3);
    V z[R];
    z[0] = K::Load(src + 2 * k);
    for (int r = 1; r < R; ++r) {
      const std::size_t j = static_cast<std::size_t>(R == 8 ? kRev8[r] : kRev4[r]);
      z[r] = K::Mul(K::Load(src + 2 * (j * m + k)), K::Load(t + 8 * (r - 1)));
    }
    Dft<K, R>(z);
    for (int q = 0; q < R; ++q) K::Store(dst + 2 * (q * m + k), Post ? K::Scale(z[q], f, -f) : z[q]);
  }
}

// One twiddled stage (radix 2^bits) over every block of s points of n, src to dst.
template <class K>
QYR_INLINE void Stage(const double* src, double* dst, std::size_t n, std::size_t s, int bits, const double* tw,
                      bool post, double f) {
  for (std::size_t b = 0; b < n; b += s) {
    const double* in = src + 2 * b;
    double* out = dst + 2 * b;
    if (bits == 3)
      post ? Pass<K, 8, true>(in, out, s, tw, f) : Pass<K, 8, false>(in, out, s, tw, f);
    else
      post ? Pass<K, 4, true>(in, out, s, tw, f) : Pass<K, 4, false>(in, out, s, tw, f);
  }
}

// One radix-4 pass over a block of n > kLeafSize points, its factors formed from the
// two-level table tb (see the layout above); with Post as Pass.
template <class K, bool Post>
QYR_INLINE void PassBig(double* a, std::size_t n, const double* tb, double f) {
  using V = typename K::V;
  const std::size_t m = n / 4;
  double* p0 = a;
  double* p1 = a + 2 * m;
  double* p2 = a + 4 * m;
  double* p3 = a + 6 * m;
  const double* lo = tb;
  for (std::size_t h = 0; h < m / kLoSize; ++h) {
    const double* hi = tb + 6 * kLoSize + 6 * h;
    const V h1 = K::Splat(hi), h2 = K::Splat(hi + 2), h3 = K::Splat(hi + 4);
    for (std::size_t l = 0; l < kLoSize; l += K::W) {
      const std::size_t k = h * kLoSize + l;
      V z[4];
      z[0] = K::Load(p0 + 2 * k);
      z[1] = K::Mul(K::Load(p2 + 2 * k), K::Mul(h1, K::Load(lo + 2 * l)));
      z[2] = K::Mul(K::Load(p1 + 2 * k), K::Mul(h2, K::Load(lo + 2 * kLoSize + 2 * l)));
      z[3] = K::Mul(K::Load(p3 + 2 * k), K::Mul(h3, K::Load(lo + 4 * kLoSize + 2 * l)));
      Dft<K, 4>(z);
      double* const out[4] = {p0, p1, p2, p3};
      for (int q = 0; q < 4; ++q) K::Store(out[q] + 2 * k, Post ? K::Scale(z[q], f, -f) : z[q]);
    }
  }
}

// ---- bit reversal of the larger sizes, fused with their first pass
//
// An index of L bits is split into a high part a and a low part d of 5 bits each and a
// middle part c of L - 10 bits; its reversal is rev(d) rev(c) rev(a).  For every pair of
// middle parts c, rev(c) the two tiles of 32 x 32 points (rows of 32 consecutive points)
// are read into two small buffers and written back exchanged and transposed, so that
// memory is only touched in runs of 32 points.  On the way out each row's four groups of
// 8 points go through the first radix-8 pass of the leaves: the point of residue r of
// group g of output row y (position 8 g + rev(r) in the row) is element (4 r + rev(g),
// rev(y)) of the buffer.  The lanes take the output rows whose reversals lie side by side
// in the buffer's rows.

constexpr int kTileBits = 5;
constexpr std::size_t kTile = std::size_t{1} << kTileBits;
constexpr std::size_t kTiledSize = kTile * kTile;  // the smallest size done this way

// Tile c (rows of kTile points rowStride apart) into buf.
inline void TileLoad(double* buf, const double* a, std::size_t c, std::size_t rowStride) {
  for (std::size_t r = 0; r < kTile; ++r)
    std::memcpy(buf + 2 * kTile * r, a + 2 * (r * rowStride + (c << kTileBits)), 2 * kTile * sizeof(double));
}

// buf, transposed with its rows and columns bit-reversed and put through the first pass,
// into tile c.
template <class K, bool Conj>
QYR_INLINE void TileStoreFirst8(const double* buf, double* a, std::size_t c, std::size_t rowStride) {
  using V = typename K::V;
  for (std::size_t col = 0; col < kTile; col += K::W) {
    double* row = a + 2 * (RevBits(col, kTileBits) * rowStride + (c << kTileBits));
    for (std::size_t g = 0; g < 4; ++g) {
      V z[8];
      for (std::size_t r = 0; r < 8; ++r) {
        z[r] = K::Load(buf + 2 * ((4 * r + static_cast<std::size_t>(kRev4[g])) * kTile + col));
        if constexpr (Conj) z[r] = K::Conj(z[r]);
      }
      Dft<K, 8>(z);
      for (std::size_t q = 0; q < 8; ++q) K::StoreLanes(row + 2 * (8 * g + q), z[q], kTile / K::W * rowStride);
    }
  }
}

template <class K, bool Conj>
QYR_INLINE void BitReverseFirst8(double* a, std::size_t n) {
  const int M = Log2(n) - 2 * kTileBits;
  const std::size_t rowStride = n >> kTileBits;  // between consecutive values of the high part
  alignas(64) double buf1[2 * kTile * kTile];
  alignas(64) double buf2[2 * kTile * kTile];
  const std::size_t mids = std::size_t{1} << M;
  for (std::size_t c = 0; c < mids; ++c) {
    const std::size_t cr = RevBits(c, M);
    if (cr < c) continue;
    TileLoad(buf1, a, c, rowStride);
    if (cr == c) {
      TileStoreFirst8<K, Conj>(buf1, a, c, rowStride);
    } else {
      TileLoad(buf2, a, cr, rowStride);
      TileStoreFirst8<K, Conj>(buf1, a, cr, rowStride);
      TileStoreFirst8<K, Conj>(buf2, a, c, rowStride);
    }
  }
}

// The tables a transform reads.
struct TTables {
  const double* Tw;
  const double* Big;
  const uint32_t* Rev;
};

// The first pass of a transform of n < kTiledSize points (radix 2^bits).
template <class K, bool Conj>
QYR_INLINE void First(const double* src, double* dst, std::size_t n, int bits, const uint32_t* rev) {
  if (bits == 3)
    FirstGather<K, 8, Conj>(src, dst, n, rev);
  else if (bits == 2)
    FirstGather<K, 4, Conj>(src, dst, n, rev);
  else
    FirstGather<K, 2, Conj>(src, dst, n, rev);
}

// A transform of n < kTiledSize points through the work array w.
template <class K, bool Conj>
QYR_INLINE void SmallFFT(double* a, double* w, std::size_t n, const TTables& t, double f) {
  const TPlan p = MakePlan(Log2(n));
  if (p.Count == 0) {  // up to 8 points: one pass from a copy
    std::memcpy(w, a, 2 * n * sizeof(double));
    First<TLanes1, Conj>(w, a, n, p.First, t.Rev);
    if constexpr (Conj)
      for (std::size_t i = 0; i < n; ++i) TLanes1::Store(a + 2 * i, TLanes1::Scale(TLanes1::Load(a + 2 * i), f, -f));
    return;
  }
  First<K, Conj>(a, w, n, p.First, t.Rev);
  std::size_t s = std::size_t{1} << p.First;
  const double* tw = t.Tw;
  for (int i = 0; i < p.Count; ++i) {
    const std::size_t R = std::size_t{1} << p.Bits[i];
    s *= R;
    const bool last = i + 1 == p.Count;
    Stage<K>(w, last ? a : w, n, s, p.Bits[i], tw, last && Conj, f);
    tw += 2 * (R - 1) * (s / R);
  }
}

// A transform of n >= kTiledSize points: the bit reversal with the first pass, then the
// leaves' twiddled stages in place, and after each leaf the big passes over the blocks it
// completes.  The last pass (the leaf's last stage up to kLeafSize points, else the big
// pass over the whole) conjugates and scales for the inverse.
template <class K, bool Conj>
QYR_INLINE void TiledFFT(double* a, std::size_t n, const TTables& t, double f) {
  BitReverseFirst8<K, Conj>(a, n);
  const int leafBits = LeafBits(Log2(n));
  const std::size_t leaf = std::size_t{1} << leafBits;
  const std::size_t n0 = (leafBits & 1) != 0 ? 8 : 16;
  const TPlan p = MakePlan(leafBits);
  for (std::size_t b = 0; b < n; b += leaf) {
    double* x = a + 2 * b;
    std::size_t s = 8;
    const double* tw = t.Tw;
    for (int i = 0; i < p.Count; ++i) {
      const std::size_t R = std::size_t{1} << p.Bits[i];
      s *= R;
      Stage<K>(x, x, leaf, s, p.Bits[i], tw, Conj && leaf == n && i + 1 == p.Count, f);
      tw += 2 * (R - 1) * (s / R);
    }
    for (std::size_t big = 4 * leaf; big <= n && (b + leaf) % big == 0; big *= 4) {
      double* blk = a + 2 * (b + leaf - big);
      const double* tb = t.Big + BigOffset(big, n0);
      if (Conj && big == n)
        PassBig<K, true>(blk, big, tb, f);
      else
        PassBig<K, false>(blk, big, tb, f);
    }
  }
}

// ---- entry points, one per instruction set

template <class K>
QYR_INLINE void RunFFT(double* a, std::size_t n, const TTables& t, bool conj) {
  const double f = 1.0 / static_cast<double>(n);  // exact for a power of two
  if (n < kTiledSize) {
    alignas(64) double work[2 * (kTiledSize / 2)];  // n <= kTiledSize / 2 points
    conj ? SmallFFT<K, true>(a, work, n, t, f) : SmallFFT<K, false>(a, work, n, t, f);
    return;
  }
  conj ? TiledFFT<K, true>(a, n, t, f) : TiledFFT<K, false>(a, n, t, f);
}

QYR_FLATTEN void FFTBase(double* a, std::size_t n, const TTables& t, bool conj) { RunFFT<TLanes1>(a, n, t, conj); }

#if QYR_X86_KERNELS
QYR_AVX QYR_FLATTEN void FFTAVX2(double* a, std::size_t n, const TTables& t, bool conj) { RunFFT<TLanesAVX2>(a, n, t, conj); }
QYR_AVX512 QYR_FLATTEN void FFTAVX512(double* a, std::size_t n, const TTables& t, bool conj) {
  RunFFT<TLanesAVX512>(a, n, t, conj);
}
#endif

// Forward transform (positive exponent, no scaling) of n >= 2 points in place; with conj
// the transform of the conjugated input, conjugated back and scaled by 1/n (the inverse).
void ForwardFFT(double* a, std::size_t n, const TTables& t, bool conj) {
#if QYR_X86_KERNELS
  if (dispatch::Has(dispatch::TCpuFeature::cfAVX512)) return FFTAVX512(a, n, t, conj);
  if (dispatch::Has(dispatch::TCpuFeature::cfAVX2)) return FFTAVX2(a, n, t, conj);
#endif
  FFTBase(a, n, t, conj);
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

// exp(2 pi i idx / n) for 0 <= idx < n into g[0], g[1]: the first octant computed, the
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
  } else if (idx <= 3 * q) {
    quarter(idx - 2 * q, c, s);
    g[0] = -c;
    g[1] = -s;
  } else {
    quarter(idx - 3 * q, c, s);
    g[0] = s;
    g[1] = -c;
  }
}


}  // namespace

// The tables of the current size: the bit-reversed group starts of the first pass (sizes
// up to kLeafSize), the factors of the twiddled stages of a block up to kLeafSize points
// and the two-level factors of the larger stages (see the layouts above).
const TFastFourier::TSizeTables& TFastFourier::PrepareTables() {
  const std::size_t n = static_cast<std::size_t>(FNumData);
  const int L = Log2(n);
  TSizeTables& tab = FTables[static_cast<std::size_t>(L)];
  if (tab.Ready) return tab;
  tab.Twiddles.clear();
  tab.BigTwiddles.clear();
  tab.Rev.clear();
  const int leafBits = LeafBits(L);
  const TPlan p = MakePlan(leafBits);
  if (n < kTiledSize) {
    const int bits = L - p.First;
    tab.Rev.resize(n >> p.First);
    for (std::size_t g = 0; g < tab.Rev.size(); ++g) tab.Rev[g] = static_cast<uint32_t>(RevBits(g, bits));
  }
  // Twiddled stages of a block: for each group of four butterflies and each r = 1..R-1
  // the factors w^(r k) of the four (w = exp(2 pi i / s)).
  std::size_t count = 0, s = std::size_t{1} << p.First;
  for (int i = 0; i < p.Count; ++i) {
    const std::size_t R = std::size_t{1} << p.Bits[i];
    s *= R;
    count += 2 * (R - 1) * (s / R);
  }
  tab.Twiddles.resize(count);
  double* t = tab.Twiddles.data();
  s = std::size_t{1} << p.First;
  for (int i = 0; i < p.Count; ++i) {
    const std::size_t R = std::size_t{1} << p.Bits[i];
    s *= R;
    const std::size_t m = s / R, stride = n / s;
    for (std::size_t g = 0; g < m; g += 4)
      for (std::size_t r = 1; r < R; ++r)
        for (std::size_t k = g; k < g + 4; ++k, t += 2) Expo(r * k * stride, n, t);
  }
  // Two-level stages.
  if (n > kLeafSize) {
    const std::size_t n0 = (L & 1) != 0 ? 8 : 16;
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
    Fail(isign < 0 ? "InverseTransform" : "Transform", "not enough memory on heap");
  }
  // The inverse is the conjugate of the forward transform of the conjugated data, scaled.
  const TTables t{tab->Twiddles.data(), tab->BigTwiddles.data(), tab->Rev.data()};
  ForwardFFT(FData.data(), n, t, isign < 0);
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

void TFastFourier::Fail(const char* routine, const char* reason) const {
  // A component without a name is known by the routine that failed.
  if (Name().empty()) throw EQYRFourierError(std::string("TFastFourier.") + routine + ": " + reason);
  throw EQYRFourierError("Component \"" + Name() + "\": " + reason);
}

void TFastFourier::SetNumData(int32_t N) {
  if (FData.empty()) return;
  // A power of two from 1 to 2^23; a value with higher bits set is refused too (it is not
  // a usable length even when its low 24 bits hold a single bit).
  if (N < 1 || N > (1 << 23) || (N & (N - 1)) != 0) Fail("SetNumData", "data length must be power of 2");
  const uint32_t low = static_cast<uint32_t>(N);
  std::vector<double> data, wgt;
  try {
    data.assign(2 * static_cast<std::size_t>(low), 0.0);
    wgt.assign(static_cast<std::size_t>(low), 0.0);
  } catch (const std::bad_alloc&) {
    Fail("SetNumData", "not enough memory on heap");
  } catch (const std::length_error&) {
    Fail("SetNumData", "not enough memory on heap");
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

#undef QYR_INLINE
#undef QYR_FLATTEN
#undef QYR_AVX
#undef QYR_AVX512
