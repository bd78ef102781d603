// The map view's pixel work: the map image stretched into the 15-bit picture straight
// through the rows of both bitmaps, and the picture widened into 32-bit screen rows.
//
// The row loops are small kernels, each in a portable form and, on x86 processors with
// AVX2, in a vector form chosen through internal/QYR_cpudispatch.h.  Most vector forms are the
// portable loop compiled for AVX2 (the compiler vectorises it); the gathering filter and
// the 24-bit packing (alone, or with the screen's 32-bit pixels in the same pass) are
// written with intrinsics; where AVX-512 byte permutes are available the 24-bit packing
// has a third form on 512-bit vectors.  All arithmetic is in integers, so every form gives
// the same pixels.
#include "geo/internal/QYR_geomap_stretch.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <vector>

#include "internal/QYR_cpudispatch.h"

namespace qyr::detail {

namespace {

// ---------------------------------------------------------------- source columns and rows

// For each destination index, the source indices and weights that make it: the nearest
// pixel, or (smooth) two pixels weighted linearly when enlarging and the average over
// the covered area when reducing.
struct TContribs {
  std::vector<int32_t> Start;  // n + 1 offsets into Index and Weight
  std::vector<int32_t> Index;
  std::vector<float> Weight;
};

TContribs Contributions(int32_t n, double s0, double s1, int32_t srcSize, bool smooth) {
  TContribs c;
  c.Start.reserve(static_cast<std::size_t>(n) + 1);
  if (!smooth) {
    c.Index.reserve(static_cast<std::size_t>(n));
    c.Weight.reserve(static_cast<std::size_t>(n));
  }
  const double k = (s1 - s0) / n;
  auto clampIx = [srcSize](int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, 0, srcSize - 1)); };
  // One source pixel on each destination pixel, from a whole pixel on: the pixel under the
  // centre of destination pixel i is s0 + i (what the general rule below gives).
  if (!smooth && k == 1.0 && s0 == std::floor(s0)) {
    const auto first = static_cast<int64_t>(s0);
    for (int32_t i = 0; i < n; ++i) {
      c.Start.push_back(i);
      c.Index.push_back(clampIx(first + i));
      c.Weight.push_back(1.0f);
    }
    c.Start.push_back(n);
    return c;
  }
  for (int32_t i = 0; i < n; ++i) {
    c.Start.push_back(static_cast<int32_t>(c.Index.size()));
    if (!smooth) {
      c.Index.push_back(clampIx(static_cast<int64_t>(std::floor(s0 + (i + 0.5) * k))));
      c.Weight.push_back(1.0f);
    } else if (k <= 1.0) {
      const double f = s0 + (i + 0.5) * k - 0.5;
      const double x0 = std::floor(f);
      const float t = static_cast<float>(f - x0);
      c.Index.push_back(clampIx(static_cast<int64_t>(x0)));
      c.Weight.push_back(1.0f - t);
      c.Index.push_back(clampIx(static_cast<int64_t>(x0) + 1));
      c.Weight.push_back(t);
    } else {
      const double a = s0 + i * k, b = a + k;
      for (int64_t j = static_cast<int64_t>(std::floor(a)); j < b; ++j) {
        const double w = std::min(b, static_cast<double>(j + 1)) - std::max(a, static_cast<double>(j));
        if (w <= 0.0) continue;
        c.Index.push_back(clampIx(j));
        c.Weight.push_back(static_cast<float>(w / k));
      }
    }
  }
  c.Start.push_back(static_cast<int32_t>(c.Index.size()));
  return c;
}

// Weights of a stretch in fixed point: every destination index takes weights summing to
// kOne exactly (the last one takes the rounding remainder).
constexpr int32_t kOne = 256;

struct TFixedContribs {
  std::vector<int32_t> Start;
  std::vector<int32_t> Index;
  std::vector<int32_t> Weight;
  int32_t MaxTaps = 0;
};

TFixedContribs Fixed(const TContribs& c) {
  TFixedContribs f;
  f.Start = c.Start;
  f.Index = c.Index;
  f.Weight.resize(c.Weight.size());
  for (std::size_t i = 0; i + 1 < c.Start.size(); ++i) {
    const int32_t a = c.Start[i], b = c.Start[i + 1];
    f.MaxTaps = std::max(f.MaxTaps, b - a);
    int32_t sum = 0;
    for (int32_t j = a; j < b; ++j) {
      const int32_t w = static_cast<int32_t>(std::lround(c.Weight[static_cast<std::size_t>(j)] * kOne));
      f.Weight[static_cast<std::size_t>(j)] = w;
      sum += w;
    }
    if (b > a) f.Weight[static_cast<std::size_t>(b - 1)] += kOne - sum;
  }
  return f;
}

// The horizontal weights laid out tap by tap for the row filter: tap t of column x is at
// t * N + x, every column padded to the same number of taps with weight 0 (on a pixel of
// its own, so that every index stays inside the columns read).  Indices count from Lo,
// the first source column read; Hi is one past the last.
struct TTapTable {
  int32_t N = 0, Taps = 0, Lo = 0, Hi = 0;
  std::vector<int32_t> Index, Weight;
};

TTapTable TapTable(const TFixedContribs& f, int32_t n) {
  TTapTable t;
  t.N = n;
  t.Taps = std::max(f.MaxTaps, 1);
  t.Lo = *std::min_element(f.Index.begin(), f.Index.end());
  t.Hi = *std::max_element(f.Index.begin(), f.Index.end()) + 1;
  const std::size_t size = static_cast<std::size_t>(t.Taps) * static_cast<std::size_t>(n);
  t.Index.assign(size, 0);
  t.Weight.assign(size, 0);
  for (int32_t x = 0; x < n; ++x) {
    const int32_t a = f.Start[static_cast<std::size_t>(x)], b = f.Start[static_cast<std::size_t>(x) + 1];
    for (int32_t k = 0; k < t.Taps; ++k) {
      const std::size_t at = static_cast<std::size_t>(k) * static_cast<std::size_t>(n) + static_cast<std::size_t>(x);
      const int32_t j = std::min(a + k, b - 1);
      t.Index[at] = f.Index[static_cast<std::size_t>(j)] - t.Lo;
      t.Weight[at] = a + k < b ? f.Weight[static_cast<std::size_t>(j)] : 0;
    }
  }
  return t;
}

// ---------------------------------------------------------------- row kernels

// A colour of 24 bits (blue, green, red in that order) in 15 bits.
inline uint16_t Pack15(const uint8_t* p) {
  return static_cast<uint16_t>(((p[2] & 0xF8u) << 7) | ((p[1] & 0xF8u) << 2) | (p[0] >> 3));
}

// The loops shared by the portable and the vector kernels, always inlined so that each
// kernel compiles them for its own instruction set.

// N pixels of 24 (Bytes 3) or 32 bits (Bytes 4) into 15 bits.
template <int Bytes>
[[gnu::always_inline]] inline void PackBody(const uint8_t* s, uint16_t* d, int32_t n) {
  for (int32_t x = 0; x < n; ++x) d[x] = Pack15(s + static_cast<std::ptrdiff_t>(x) * Bytes);
}

// One channel of 8 bits as its top five bits widen again: (c5 << 3) | (c5 >> 2) with
// c5 = c >> 3 is the top five bits followed by the top three.
inline uint32_t Top5Widened(uint8_t c) { return (c & 0xF8u) | (c >> 5); }

// N pixels of 24 (Bytes 3) or 32 bits (Bytes 4) into 15 bits (D15) and, in the same pass,
// into the 32-bit pixels (alpha 255) that those 15 bits widen to (D32).
template <int Bytes>
[[gnu::always_inline]] inline void PackWideBody(const uint8_t* s, uint16_t* d15, uint32_t* d32, int32_t n) {
  for (int32_t x = 0; x < n; ++x) {
    const uint8_t* p = s + static_cast<std::ptrdiff_t>(x) * Bytes;
    d15[x] = Pack15(p);
    d32[x] = 0xFF000000u | (Top5Widened(p[2]) << 16) | (Top5Widened(p[1]) << 8) | Top5Widened(p[0]);
  }
}

// N pixels of 24 bits into 0x00RRGGBB.
[[gnu::always_inline]] inline void Unpack24Body(const uint8_t* s, uint32_t* d, int32_t n) {
  for (int32_t x = 0; x < n; ++x) {
    const uint8_t* p = s + static_cast<std::ptrdiff_t>(x) * 3;
    d[x] = static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16);
  }
}

// Channels widened from 5 to 8 bits: c8 = (c << 3) | (c >> 2) = c * 33 / 4 (rounded down).
// Each channel is multiplied where it lies in the 16-bit word, so that the computation
// stays in 16-bit lanes: blue moved to the top (c << 11) times 264 gives c8 in the high
// half; green (c << 5) times 66 gives c8 << 8 above 8 bits of remainder; red (c << 10)
// times 528 gives c8 in the high half.
[[gnu::always_inline]] inline void WidenBody(const uint16_t* s, uint32_t* d, int32_t n) {
  for (int32_t x = 0; x < n; ++x) {
    const uint16_t v = s[x];
    const auto b = static_cast<uint16_t>((static_cast<uint16_t>(v << 11) * 264u) >> 16);
    const auto g = static_cast<uint16_t>(((v & 0x3E0u) * 66u) & 0xFF00u);
    const auto r = static_cast<uint16_t>(((v & 0x7C00u) * 528u) >> 16);
    const auto lo = static_cast<uint16_t>(b | g), hi = static_cast<uint16_t>(r | 0xFF00u);
    d[x] = lo | (static_cast<uint32_t>(hi) << 16);
  }
}

// N pixels of 15 bits copied (D15) and widened into 32 bits (D32).
[[gnu::always_inline]] inline void CopyWideBody(const uint8_t* s, uint16_t* d15, uint32_t* d32, int32_t n) {
  std::memcpy(d15, s, static_cast<std::size_t>(n) * 2);
  WidenBody(d15, d32, n);
}

// Acc[k] += W * H[k] for K values.
[[gnu::always_inline]] inline void AccumulateBody(int32_t* acc, const int32_t* h, int32_t w, int32_t k) {
  for (int32_t i = 0; i < k; ++i) acc[i] += w * h[i];
}

// Sums in fixed point (blue, green and red N apart, each kOne * kOne times the colour
// plus a half) into 15-bit pixels.
[[gnu::always_inline]] inline void PackSumsBody(const int32_t* a, uint16_t* d, int32_t n) {
  const int32_t *b = a, *g = a + n, *r = a + 2 * n;
  for (int32_t x = 0; x < n; ++x) {
    const int32_t cb = std::clamp(b[x] >> 16, 0, 255), cg = std::clamp(g[x] >> 16, 0, 255),
                  cr = std::clamp(r[x] >> 16, 0, 255);
    d[x] = static_cast<uint16_t>(((cr >> 3) << 10) | ((cg >> 3) << 5) | (cb >> 3));
  }
}

// One source row filtered horizontally for columns X0..N-1: Px holds the row's pixels as
// 0x..RRGGBB from column Lo on; Out receives blue, green and red (N apart), each the
// weighted sum of the source pixels times kOne.
void FilterColumns(const uint32_t* px, const TTapTable& t, int32_t* out, int32_t x0) {
  const int32_t n = t.N;
  for (int32_t x = x0; x < n; ++x) {
    int32_t b = 0, g = 0, r = 0;
    for (int32_t k = 0; k < t.Taps; ++k) {
      const std::size_t at = static_cast<std::size_t>(k) * static_cast<std::size_t>(n) + static_cast<std::size_t>(x);
      const uint32_t v = px[t.Index[at]];
      const int32_t w = t.Weight[at];
      b += w * static_cast<int32_t>(v & 0xFF);
      g += w * static_cast<int32_t>((v >> 8) & 0xFF);
      r += w * static_cast<int32_t>((v >> 16) & 0xFF);
    }
    out[x] = b;
    out[n + x] = g;
    out[2 * n + x] = r;
  }
}

struct TRowKernels {
  void (*Pack24)(const uint8_t*, uint16_t*, int32_t);
  void (*Pack32)(const uint8_t*, uint16_t*, int32_t);
  void (*Unpack24)(const uint8_t*, uint32_t*, int32_t);
  void (*Widen)(const uint16_t*, uint32_t*, int32_t);
  // A 1:1 row into 15 and 32 bits at once, from 24, 32 and 15 bits.
  void (*PackWide24)(const uint8_t*, uint16_t*, uint32_t*, int32_t);
  void (*PackWide32)(const uint8_t*, uint16_t*, uint32_t*, int32_t);
  void (*CopyWide15)(const uint8_t*, uint16_t*, uint32_t*, int32_t);
  void (*Filter)(const uint32_t*, const TTapTable&, int32_t*);
  void (*Accumulate)(int32_t*, const int32_t*, int32_t, int32_t);
  void (*PackSums)(const int32_t*, uint16_t*, int32_t);
};

const TRowKernels kPortable{
    [](const uint8_t* s, uint16_t* d, int32_t n) { PackBody<3>(s, d, n); },
    [](const uint8_t* s, uint16_t* d, int32_t n) { PackBody<4>(s, d, n); },
    [](const uint8_t* s, uint32_t* d, int32_t n) { Unpack24Body(s, d, n); },
    [](const uint16_t* s, uint32_t* d, int32_t n) { WidenBody(s, d, n); },
    [](const uint8_t* s, uint16_t* d, uint32_t* w, int32_t n) { PackWideBody<3>(s, d, w, n); },
    [](const uint8_t* s, uint16_t* d, uint32_t* w, int32_t n) { PackWideBody<4>(s, d, w, n); },
    [](const uint8_t* s, uint16_t* d, uint32_t* w, int32_t n) { CopyWideBody(s, d, w, n); },
    [](const uint32_t* px, const TTapTable& t, int32_t* out) { FilterColumns(px, t, out, 0); },
    [](int32_t* a, const int32_t* h, int32_t w, int32_t k) { AccumulateBody(a, h, w, k); },
    [](const int32_t* a, uint16_t* d, int32_t n) { PackSumsBody(a, d, n); },
};

#if QYR_X86_KERNELS

// Eight 24-bit pixels from P on, one a 32-bit lane as 0x00RRGGBB: four pixels (12 bytes)
// are loaded into each half and spread to one pixel a lane.
QYR_TARGET("avx2") inline __m256i Spread24Eight(const uint8_t* p) {
  const __m256i spread = _mm256_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1, 0, 1, 2, -1, 3, 4, 5,
                                          -1, 6, 7, 8, -1, 9, 10, 11, -1);
  const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 12));
  return _mm256_shuffle_epi8(_mm256_inserti128_si256(_mm256_castsi128_si256(lo), hi, 1), spread);
}

// The channel arithmetic on pixels 0x00RRGGBB, one a 32-bit lane, starts from the top five
// bits of each channel, T = v & 0x00F8F8F8 (8 times the 5-bit value in each byte):
//  - 15 bits: multiplying and adding bytes into words gives 8 * (b5 + 32 * g5) and 8 * r5,
//    adding the words with the weights 1 and 1024 gives 8 * (b5 | g5 << 5 | r5 << 10);
//  - 32 bits widened again: each channel's top five bits and below them its top three
//    (v >> 5 brings each channel's top three bits to the bottom of its own byte), alpha 255.
constexpr int32_t kTop5 = 0x00F8F8F8, kTop3 = 0x00070707, kAlpha = static_cast<int32_t>(0xFF000000u);
constexpr int32_t kByteWeights = 0x00012001;  // bytes 1, 32, 1, 0
constexpr int32_t kWordWeights = 0x04000001;  // words 1, 1024

QYR_TARGET("avx2") inline __m256i Lanes15(__m256i top5) {
  const __m256i words = _mm256_maddubs_epi16(top5, _mm256_set1_epi32(kByteWeights));
  return _mm256_srli_epi32(_mm256_madd_epi16(words, _mm256_set1_epi32(kWordWeights)), 3);
}
QYR_TARGET("avx2") inline __m256i Lanes32(__m256i v, __m256i top5) {
  const __m256i top3 = _mm256_and_si256(_mm256_srli_epi32(v, 5), _mm256_set1_epi32(kTop3));
  return _mm256_or_si256(_mm256_or_si256(top5, top3), _mm256_set1_epi32(kAlpha));
}

// Sixteen pixels a step into 15 bits (and, Wide, into 32); the last 16-byte load of a
// step reaches 4 bytes beyond its 48, so the steps stop 2 pixels before the end and the
// rest is done one by one.
template <bool Wide>
QYR_TARGET("avx2")
inline void Pack24StepsAVX2(const uint8_t* s, uint16_t* d15, uint32_t* d32, int32_t n) {
  int32_t x = 0;
  for (; x + 18 <= n; x += 16) {
    const uint8_t* p = s + static_cast<std::ptrdiff_t>(x) * 3;
    const __m256i v0 = Spread24Eight(p), v1 = Spread24Eight(p + 24);
    const __m256i t0 = _mm256_and_si256(v0, _mm256_set1_epi32(kTop5)),
                  t1 = _mm256_and_si256(v1, _mm256_set1_epi32(kTop5));
    const __m256i words = _mm256_packus_epi32(Lanes15(t0), Lanes15(t1));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d15 + x), _mm256_permute4x64_epi64(words, 0xD8));
    if constexpr (Wide) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(d32 + x), Lanes32(v0, t0));
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(d32 + x + 8), Lanes32(v1, t1));
    }
  }
  const uint8_t* rest = s + static_cast<std::ptrdiff_t>(x) * 3;
  if constexpr (Wide)
    PackWideBody<3>(rest, d15 + x, d32 + x, n - x);
  else
    PackBody<3>(rest, d15 + x, n - x);
}
QYR_TARGET("avx2") void Pack24AVX2(const uint8_t* s, uint16_t* d, int32_t n) {
  Pack24StepsAVX2<false>(s, d, nullptr, n);
}
QYR_TARGET("avx2") void PackWide24AVX2(const uint8_t* s, uint16_t* d15, uint32_t* d32, int32_t n) {
  Pack24StepsAVX2<true>(s, d15, d32, n);
}
QYR_TARGET("avx2") void PackWide32AVX2(const uint8_t* s, uint16_t* d15, uint32_t* d32, int32_t n) {
  PackWideBody<4>(s, d15, d32, n);
}
QYR_TARGET("avx2") void CopyWide15AVX2(const uint8_t* s, uint16_t* d15, uint32_t* d32, int32_t n) {
  CopyWideBody(s, d15, d32, n);
}
QYR_TARGET("avx2") void Pack32AVX2(const uint8_t* s, uint16_t* d, int32_t n) { PackBody<4>(s, d, n); }
QYR_TARGET("avx2") void Unpack24AVX2(const uint8_t* s, uint32_t* d, int32_t n) { Unpack24Body(s, d, n); }
QYR_TARGET("avx2") void WidenAVX2(const uint16_t* s, uint32_t* d, int32_t n) { WidenBody(s, d, n); }
QYR_TARGET("avx2") void AccumulateAVX2(int32_t* a, const int32_t* h, int32_t w, int32_t k) {
  AccumulateBody(a, h, w, k);
}
QYR_TARGET("avx2") void PackSumsAVX2(const int32_t* a, uint16_t* d, int32_t n) { PackSumsBody(a, d, n); }

// The row filter eight columns at a time: each tap gathers the eight source pixels.
QYR_TARGET("avx2") void FilterAVX2(const uint32_t* px, const TTapTable& t, int32_t* out) {
  const int32_t n = t.N;
  const __m256i ff = _mm256_set1_epi32(0xFF);
  const int* base = reinterpret_cast<const int*>(px);
  int32_t x = 0;
  for (; x + 8 <= n; x += 8) {
    __m256i b = _mm256_setzero_si256(), g = b, r = b;
    for (int32_t k = 0; k < t.Taps; ++k) {
      const std::size_t at = static_cast<std::size_t>(k) * static_cast<std::size_t>(n) + static_cast<std::size_t>(x);
      const __m256i ix = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(t.Index.data() + at));
      const __m256i w = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(t.Weight.data() + at));
      const __m256i v = _mm256_i32gather_epi32(base, ix, 4);
      b = _mm256_add_epi32(b, _mm256_mullo_epi32(w, _mm256_and_si256(v, ff)));
      g = _mm256_add_epi32(g, _mm256_mullo_epi32(w, _mm256_and_si256(_mm256_srli_epi32(v, 8), ff)));
      r = _mm256_add_epi32(r, _mm256_mullo_epi32(w, _mm256_and_si256(_mm256_srli_epi32(v, 16), ff)));
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), b);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + n + x), g);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 2 * n + x), r);
  }
  FilterColumns(px, t, out, x);
}

const TRowKernels kAVX2{Pack24AVX2,     Pack32AVX2,     Unpack24AVX2, WidenAVX2,      PackWide24AVX2,
                        PackWide32AVX2, CopyWide15AVX2, FilterAVX2,   AccumulateAVX2, PackSumsAVX2};

// With AVX-512 byte permutes, one permute spreads sixteen 24-bit pixels (48 bytes of a
// 64-byte load) to one a 32-bit lane; the channel arithmetic is that of AVX2 on twice the
// lanes.  The last pixels of a row are loaded and stored under masks, so nothing beyond
// the row is read or written.
alignas(64) constexpr uint8_t kSpread24[64] = {0,  1,  2,  0, 3,  4,  5,  0, 6,  7,  8,  0, 9,  10, 11, 0,
                                               12, 13, 14, 0, 15, 16, 17, 0, 18, 19, 20, 0, 21, 22, 23, 0,
                                               24, 25, 26, 0, 27, 28, 29, 0, 30, 31, 32, 0, 33, 34, 35, 0,
                                               36, 37, 38, 0, 39, 40, 41, 0, 42, 43, 44, 0, 45, 46, 47, 0};
constexpr __mmask64 kPixelBytes = 0x7777777777777777ull;  // the fourth byte of each lane is 0
// The shift and the narrowing are written in their masked forms keeping every lane (the
// same results): GCC 12 warns about an undefined operand in its unmasked forms.
constexpr __mmask16 kEveryLane = 0xFFFF;

// Sixteen pixels, the first K of them written (all sixteen without masks).
template <bool Wide>
QYR_TARGET("avx512f,avx512bw,avx512vl,avx512vbmi")
inline void Pack24Sixteen(__m512i raw, uint16_t* d15, uint32_t* d32, int32_t k) {
  const __m512i v = _mm512_maskz_permutexvar_epi8(kPixelBytes, _mm512_load_si512(kSpread24), raw);
  const __m512i top5 = _mm512_and_si512(v, _mm512_set1_epi32(kTop5));
  const __m512i sums =
      _mm512_madd_epi16(_mm512_maddubs_epi16(top5, _mm512_set1_epi32(kByteWeights)), _mm512_set1_epi32(kWordWeights));
  const __m256i p15 = _mm512_maskz_cvtepi32_epi16(kEveryLane, _mm512_maskz_srli_epi32(kEveryLane, sums, 3));
  __m512i p32 = _mm512_setzero_si512();
  if constexpr (Wide) {
    const __m512i top3 = _mm512_and_si512(_mm512_maskz_srli_epi32(kEveryLane, v, 5), _mm512_set1_epi32(kTop3));
    p32 = _mm512_or_si512(_mm512_or_si512(top5, top3), _mm512_set1_epi32(kAlpha));
  }
  if (k == 16) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d15), p15);
    if constexpr (Wide) _mm512_storeu_si512(d32, p32);
  } else {
    const auto keep = static_cast<__mmask16>((1u << k) - 1);
    _mm256_mask_storeu_epi16(d15, keep, p15);
    if constexpr (Wide) _mm512_mask_storeu_epi32(d32, keep, p32);
  }
}

// The pixels from X on, under masks, in steps of at most sixteen.  (Without Wide, D32 is
// null and stays untouched.)
template <bool Wide>
QYR_TARGET("avx512f,avx512bw,avx512vl,avx512vbmi")
inline void Pack24MaskedVBMI(const uint8_t* s, uint16_t* d15, uint32_t* d32, int32_t x, int32_t n) {
  for (; x < n; x += 16) {
    const int32_t k = std::min(n - x, 16);
    const __mmask64 bytes = ~0ull >> (64 - 3 * k);
    Pack24Sixteen<Wide>(_mm512_maskz_loadu_epi8(bytes, s + static_cast<std::ptrdiff_t>(x) * 3), d15 + x,
                        Wide ? d32 + x : d32, k);
  }
}

// Plain 64-byte loads while they stay inside the row (22 pixels are 66 bytes), then the
// rest under masks.
template <bool Wide>
QYR_TARGET("avx512f,avx512bw,avx512vl,avx512vbmi")
inline void Pack24StepsVBMI(const uint8_t* s, uint16_t* d15, uint32_t* d32, int32_t n) {
  int32_t x = 0;
  for (; x + 22 <= n; x += 16)
    Pack24Sixteen<Wide>(_mm512_loadu_si512(s + static_cast<std::ptrdiff_t>(x) * 3), d15 + x, Wide ? d32 + x : d32, 16);
  Pack24MaskedVBMI<Wide>(s, d15, d32, x, n);
}
QYR_TARGET("avx512f,avx512bw,avx512vl,avx512vbmi") void Pack24VBMI(const uint8_t* s, uint16_t* d, int32_t n) {
  Pack24StepsVBMI<false>(s, d, nullptr, n);
}
QYR_TARGET("avx512f,avx512bw,avx512vl,avx512vbmi")
void PackWide24VBMI(const uint8_t* s, uint16_t* d15, uint32_t* d32, int32_t n) {
  Pack24StepsVBMI<true>(s, d15, d32, n);
}

// The AVX2 kernels with the 24-bit packing replaced.
const TRowKernels kVBMI = [] {
  TRowKernels k = kAVX2;
  k.Pack24 = Pack24VBMI;
  k.PackWide24 = PackWide24VBMI;
  return k;
}();

#endif  // QYR_X86_KERNELS

const TRowKernels& Kernels() {
#if QYR_X86_KERNELS
  if (dispatch::Has(dispatch::TCpuFeature::cfAVX512VBMI) && dispatch::Has(dispatch::TCpuFeature::cfAVX2)) return kVBMI;
  if (dispatch::Has(dispatch::TCpuFeature::cfAVX2)) return kAVX2;
#endif
  return kPortable;
}

}  // namespace

// ---------------------------------------------------------------- stretching

int MapPixelBytes(TPixelFormat Format) {
  switch (Format) {
    case TPixelFormat::pf15bit: return 2;
    case TPixelFormat::pf24bit: return 3;
    case TPixelFormat::pf32bit: return 4;
    default: return 0;
  }
}

void Widen15To32(const uint16_t* Src, uint32_t* Dst, int32_t N) {
  // A few pixels (the frame's columns) cost less than choosing the kernel.
  if (N < 16)
    WidenBody(Src, Dst, N);
  else
    Kernels().Widen(Src, Dst, N);
}

// The rows of both pictures are fetched once per stretch (each fetch of a row checks the
// bitmap), the columns and rows of the source are mapped once, and:
//  - picking pixels, a destination row showing the same source row as the one above is a
//    copy of it, and a row of consecutive source columns is converted as one run;
//  - averaging, every source row is filtered horizontally once (kept in a ring of as
//    many rows as a destination row needs), then the destination rows are summed from
//    them vertically.
bool StretchInto15(TBitmap* Dst, int32_t Dl, int32_t Dt, int32_t Dr, int32_t Db, const TBitmap* Src, double S0x,
                   double S0y, double S1x, double S1y, bool Smooth, TCanvas* Screen, TRect* ScreenDone) {
  const int sb = MapPixelBytes(Src->PixelFormat());
  if (Dst->PixelFormat() != TPixelFormat::pf15bit || sb == 0) return false;
  Dl = std::max(Dl, 0);
  Dt = std::max(Dt, 0);
  Dr = std::min(Dr, Dst->Width());
  Db = std::min(Db, Dst->Height());
  if (Dr <= Dl || Db <= Dt) return true;
  const int32_t n = Dr - Dl, m = Db - Dt;
  // One source pixel on one picture pixel needs no averaging: the smooth result is the
  // nearest pixel.
  if (Smooth && S1x - S0x == n && S1y - S0y == m && S0x == std::floor(S0x) && S0y == std::floor(S0y)) Smooth = false;
  const TContribs cx = Contributions(n, S0x, S1x, Src->Width(), Smooth);
  const TContribs cy = Contributions(m, S0y, S1y, Src->Height(), Smooth);
  uint8_t* dstBase = Dst->ScanLine(Dt);
  const std::ptrdiff_t dstStride = m > 1 ? Dst->ScanLine(Dt + 1) - dstBase : 0;
  std::vector<uint16_t*> outRows(static_cast<std::size_t>(m));
  for (int32_t y = 0; y < m; ++y)
    outRows[static_cast<std::size_t>(y)] = reinterpret_cast<uint16_t*>(dstBase + dstStride * y) + Dl;
  const uint8_t* srcBase = Src->ScanLine(0);
  const std::ptrdiff_t srcStride = Src->Height() > 1 ? Src->ScanLine(1) - srcBase : 0;
  auto srcRow = [&](int32_t r) { return srcBase + srcStride * r; };
  const TRowKernels& K = Kernels();
  const std::size_t rowBytes = static_cast<std::size_t>(n) * 2;

  if (!Smooth) {
    const int32_t* ix = cx.Index.data();
    const int32_t lo = ix[0], hi = ix[n - 1] + 1;  // the source columns read (in order)
    const bool run = hi - lo == n;                 // consecutive: a 1:1 copy of the columns
    if (run && Screen) {
      // Each row of the source is read once for both pictures (each row computed, none
      // copied from the row above: the screen's row is only at hand while it is written).
      auto* wide = sb == 3 ? K.PackWide24 : sb == 4 ? K.PackWide32 : K.CopyWide15;
      const TRect rect(Dl, Dt, Dr, Db);
      if (Screen->WriteRows32(rect, [&](int32_t Y, uint32_t* Row) {
            const int32_t y = Y - Dt;
            wide(srcRow(cy.Index[static_cast<std::size_t>(y)]) + static_cast<std::ptrdiff_t>(lo) * sb,
                 outRows[static_cast<std::size_t>(y)], Row, n);
          })) {
        if (ScreenDone) *ScreenDone = rect;
        return true;
      }
    }
    std::vector<uint16_t> span(run ? 0 : static_cast<std::size_t>(hi - lo));
    int32_t shown = -1;  // the source row of the destination row above
    for (int32_t y = 0; y < m; ++y) {
      const int32_t r = cy.Index[static_cast<std::size_t>(y)];
      uint16_t* out = outRows[static_cast<std::size_t>(y)];
      if (r == shown) {
        std::memcpy(out, outRows[static_cast<std::size_t>(y) - 1], rowBytes);
        continue;
      }
      shown = r;
      const uint8_t* row = srcRow(r) + static_cast<std::ptrdiff_t>(lo) * sb;
      uint16_t* to = run ? out : span.data();
      switch (sb) {
        case 3: K.Pack24(row, to, hi - lo); break;
        case 4: K.Pack32(row, to, hi - lo); break;
        default:
          if (run) {
            std::memcpy(out, row, rowBytes);
          } else {
            const auto* r16 = reinterpret_cast<const uint16_t*>(row);
            for (int32_t x = 0; x < hi - lo; ++x) span[static_cast<std::size_t>(x)] = r16[x] & 0x7FFF;
          }
          break;
      }
      if (!run)
        for (int32_t x = 0; x < n; ++x) out[x] = span[static_cast<std::size_t>(ix[x] - lo)];
    }
    return true;
  }

  const TFixedContribs fy = Fixed(cy);
  const TTapTable tx = TapTable(Fixed(cx), n);
  const std::size_t width = static_cast<std::size_t>(tx.Hi - tx.Lo);
  // The source row as 0x..RRGGBB: 32-bit rows are read as they are, the others widened.
  std::vector<uint32_t> pixels(sb == 4 ? 0 : width);
  auto rowPixels = [&](int32_t r) -> const uint32_t* {
    const uint8_t* row = srcRow(r) + static_cast<std::ptrdiff_t>(tx.Lo) * sb;
    switch (sb) {
      case 4: return reinterpret_cast<const uint32_t*>(row);
      case 3: K.Unpack24(row, pixels.data(), static_cast<int32_t>(width)); break;
      default: K.Widen(reinterpret_cast<const uint16_t*>(row), pixels.data(), static_cast<int32_t>(width)); break;
    }
    return pixels.data();
  };
  // The horizontally filtered source rows (blue, green, red, each n long), in a ring of
  // as many slots as a destination row needs (rows are visited in order, so each is
  // filtered once).
  const std::size_t filteredSize = static_cast<std::size_t>(n) * 3;
  const int32_t slots = std::max(fy.MaxTaps, 1) + 1;
  std::vector<int32_t> ring(static_cast<std::size_t>(slots) * filteredSize);
  std::vector<int32_t> tag(static_cast<std::size_t>(slots), -1);
  auto filtered = [&](int32_t r) -> const int32_t* {
    const std::size_t s = static_cast<std::size_t>(r % slots);
    int32_t* buf = ring.data() + s * filteredSize;
    if (tag[s] != r) {
      K.Filter(rowPixels(r), tx, buf);
      tag[s] = r;
    }
    return buf;
  };
  std::vector<int32_t> acc(filteredSize);
  constexpr int32_t kHalf = kOne * kOne / 2;
  for (int32_t y = 0; y < m; ++y) {
    const int32_t j0 = fy.Start[static_cast<std::size_t>(y)], j1 = fy.Start[static_cast<std::size_t>(y) + 1];
    std::fill(acc.begin(), acc.end(), kHalf);
    for (int32_t j = j0; j < j1; ++j)
      K.Accumulate(acc.data(), filtered(fy.Index[static_cast<std::size_t>(j)]), fy.Weight[static_cast<std::size_t>(j)],
                   static_cast<int32_t>(filteredSize));
    K.PackSums(acc.data(), outRows[static_cast<std::size_t>(y)], n);
  }
  return true;
}

}  // namespace qyr::detail
