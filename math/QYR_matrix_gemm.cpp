// The matrix product kernel behind TMatrix's products and the blocked LU, Cholesky and
// inversion: C := A B or C := C - A B on column-major stores (matimpl::Gemm).
//
// The product is cache-blocked in the usual way.  For each block of KC inner indices, the
// block of B (KC x p) is copied into panels of NR columns, k-major inside a panel; for each
// block of MC rows, the block of A (MC x KC) is copied into panels of MR rows.  A micro
// kernel then multiplies one MR-row panel of A by one NR-column panel of B into an
// MR x NR tile of C held in registers, the B panel staying in the first-level cache and
// the A block in the second.  Tiles at the right and bottom edges run through a small
// buffer, so the kernels only ever see full tiles.
//
// Three micro kernels, chosen per call through the dispatch point:
//   portable  4 x 6   two-double vectors (SSE2 on x86-64)
//   AVX2      8 x 6   four-double vectors
//   AVX-512   24 x 8  eight-double vectors
// All three round alike: every element of C receives its products in ascending k, each
// product rounded, then added (no fused multiply-add).  The results, and so the pivots of
// the eliminations built on the kernel, are the same bit for bit whichever kernel runs,
// and the same as the textbook loops'.  Processors that run additions beside
// multiplications (separate adder and multiplier pipes) lose no throughput by this.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "internal/QYR_cpudispatch.h"
#include "math/internal/QYR_matrix_impl.h"

namespace qyr {

namespace {

// A micro kernel: C (a full MR x NR tile, leading dimension ldc) := C - Ap Bp when Sub,
// else (Load ? C : 0) + Ap Bp; Ap holds kc columns of MR rows, column k at Ap + k as (as
// is MR in a packed panel), Bp kc rows of NR columns.
using TMicroKernel = void (*)(int kc, const double* Ap, std::ptrdiff_t as, const double* Bp, double* C,
                              std::ptrdiff_t ldc, bool Load, bool Sub);
// The same for a tile at the bottom or right edge, of which only the first mr rows and nr
// columns of C are read and written (Ap still holds MR rows: a packed panel's last rows
// are zeros).
using TEdgeKernel = void (*)(int kc, const double* Ap, std::ptrdiff_t as, const double* Bp, double* C,
                             std::ptrdiff_t ldc, bool Load, bool Sub, int mr, int nr);

struct TKernel {
  int MR, NR;  // tile of the micro kernel
  int MC;      // rows of A packed at once (a multiple of MR)
  TMicroKernel Run;
  TEdgeKernel Edge;  // null: edge tiles run through a buffer
};

constexpr int KC = 256;  // inner indices per packed block

// ---------------------------------------------------------------- portable kernel

typedef double v2d __attribute__((vector_size(16)));

template <bool Sub>
void PortableTile(int kc, const double* __restrict Ap, std::ptrdiff_t as, const double* __restrict Bp,
                  double* __restrict C, std::ptrdiff_t ldc, bool Load) {
  constexpr int NR = 6;
  v2d c0[NR], c1[NR];
  if (Load) {
#pragma GCC unroll 8
    for (int j = 0; j < NR; ++j) {
      std::memcpy(&c0[j], C + j * ldc, 16);
      std::memcpy(&c1[j], C + j * ldc + 2, 16);
    }
  } else {
#pragma GCC unroll 8
    for (int j = 0; j < NR; ++j) c0[j] = c1[j] = v2d{0.0, 0.0};
  }
  for (int k = 0; k < kc; ++k) {
    v2d a0, a1;
    std::memcpy(&a0, Ap, sizeof(v2d));
    std::memcpy(&a1, Ap + 2, sizeof(v2d));
#pragma GCC unroll 8
    for (int j = 0; j < NR; ++j) {
      const v2d b = v2d{Bp[j], Bp[j]};
      if constexpr (Sub) {
        c0[j] -= a0 * b;
        c1[j] -= a1 * b;
      } else {
        c0[j] += a0 * b;
        c1[j] += a1 * b;
      }
    }
    Ap += as;
    Bp += NR;
  }
#pragma GCC unroll 8
  for (int j = 0; j < NR; ++j) {
    std::memcpy(C + j * ldc, &c0[j], 16);
    std::memcpy(C + j * ldc + 2, &c1[j], 16);
  }
}

void PortableKernel(int kc, const double* Ap, std::ptrdiff_t as, const double* Bp, double* C, std::ptrdiff_t ldc,
                    bool Load, bool Sub) {
  if (Sub)
    PortableTile<true>(kc, Ap, as, Bp, C, ldc, true);
  else
    PortableTile<false>(kc, Ap, as, Bp, C, ldc, Load);
}

constexpr TKernel kPortable{4, 6, 128, PortableKernel, nullptr};

#if QYR_X86_KERNELS
// ---------------------------------------------------------------- AVX2 kernel

template <bool Sub>
QYR_TARGET("avx2")
void Avx2Tile(int kc, const double* __restrict Ap, std::ptrdiff_t as, const double* __restrict Bp,
              double* __restrict C, std::ptrdiff_t ldc, bool Load) {
  constexpr int NR = 6;
  __m256d c0[NR], c1[NR];
  if (Load) {
#pragma GCC unroll 8
    for (int j = 0; j < NR; ++j) {
      c0[j] = _mm256_loadu_pd(C + j * ldc);
      c1[j] = _mm256_loadu_pd(C + j * ldc + 4);
    }
  } else {
#pragma GCC unroll 8
    for (int j = 0; j < NR; ++j) c0[j] = c1[j] = _mm256_setzero_pd();
  }
  for (int k = 0; k < kc; ++k) {
    const __m256d a0 = _mm256_loadu_pd(Ap), a1 = _mm256_loadu_pd(Ap + 4);
#pragma GCC unroll 8
    for (int j = 0; j < NR; ++j) {
      const __m256d b = _mm256_broadcast_sd(Bp + j);
      if constexpr (Sub) {
        c0[j] = _mm256_sub_pd(c0[j], _mm256_mul_pd(a0, b));
        c1[j] = _mm256_sub_pd(c1[j], _mm256_mul_pd(a1, b));
      } else {
        c0[j] = _mm256_add_pd(c0[j], _mm256_mul_pd(a0, b));
        c1[j] = _mm256_add_pd(c1[j], _mm256_mul_pd(a1, b));
      }
    }
    Ap += as;
    Bp += NR;
  }
#pragma GCC unroll 8
  for (int j = 0; j < NR; ++j) {
    _mm256_storeu_pd(C + j * ldc, c0[j]);
    _mm256_storeu_pd(C + j * ldc + 4, c1[j]);
  }
}

void Avx2Kernel(int kc, const double* Ap, std::ptrdiff_t as, const double* Bp, double* C, std::ptrdiff_t ldc,
                bool Load, bool Sub) {
  if (Sub)
    Avx2Tile<true>(kc, Ap, as, Bp, C, ldc, true);
  else
    Avx2Tile<false>(kc, Ap, as, Bp, C, ldc, Load);
}

// ---------------------------------------------------------------- AVX-512 kernel

// With Edge, only the first mr rows (masked) and nr columns of C are read and written.
template <bool Sub, bool Edge>
QYR_TARGET("avx512f")
void Avx512Tile(int kc, const double* __restrict Ap, std::ptrdiff_t as, const double* __restrict Bp,
                double* __restrict C, std::ptrdiff_t ldc, bool Load, int mr = 24, int nr = 8) {
  constexpr int NR = 8;
  const auto rows = [mr](int r0) {
    const int k = mr - r0;
    return k >= 8 ? static_cast<__mmask8>(0xFF) : k <= 0 ? static_cast<__mmask8>(0) : static_cast<__mmask8>((1u << k) - 1);
  };
  const __mmask8 m0 = rows(0), m1 = rows(8), m2 = rows(16);
  __m512d c0[NR], c1[NR], c2[NR];
  if (Load) {
#pragma GCC unroll 8
    for (int j = 0; j < NR; ++j) {
      if constexpr (Edge) {
        if (j < nr) {
          c0[j] = _mm512_maskz_loadu_pd(m0, C + j * ldc);
          c1[j] = _mm512_maskz_loadu_pd(m1, C + j * ldc + 8);
          c2[j] = _mm512_maskz_loadu_pd(m2, C + j * ldc + 16);
        } else {
          c0[j] = c1[j] = c2[j] = _mm512_setzero_pd();
        }
      } else {
        c0[j] = _mm512_loadu_pd(C + j * ldc);
        c1[j] = _mm512_loadu_pd(C + j * ldc + 8);
        c2[j] = _mm512_loadu_pd(C + j * ldc + 16);
      }
    }
  } else {
#pragma GCC unroll 8
    for (int j = 0; j < NR; ++j) c0[j] = c1[j] = c2[j] = _mm512_setzero_pd();
  }
  for (int k = 0; k < kc; ++k) {
    const __m512d a0 = _mm512_loadu_pd(Ap), a1 = _mm512_loadu_pd(Ap + 8), a2 = _mm512_loadu_pd(Ap + 16);
#pragma GCC unroll 8
    for (int j = 0; j < NR; ++j) {
      const __m512d b = _mm512_set1_pd(Bp[j]);
      if constexpr (Sub) {
        c0[j] = _mm512_sub_pd(c0[j], _mm512_mul_pd(a0, b));
        c1[j] = _mm512_sub_pd(c1[j], _mm512_mul_pd(a1, b));
        c2[j] = _mm512_sub_pd(c2[j], _mm512_mul_pd(a2, b));
      } else {
        c0[j] = _mm512_add_pd(c0[j], _mm512_mul_pd(a0, b));
        c1[j] = _mm512_add_pd(c1[j], _mm512_mul_pd(a1, b));
        c2[j] = _mm512_add_pd(c2[j], _mm512_mul_pd(a2, b));
      }
    }
    Ap += as;
    Bp += NR;
  }
#pragma GCC unroll 8
  for (int j = 0; j < NR; ++j) {
    if constexpr (Edge) {
      if (j < nr) {
        _mm512_mask_storeu_pd(C + j * ldc, m0, c0[j]);
        _mm512_mask_storeu_pd(C + j * ldc + 8, m1, c1[j]);
        _mm512_mask_storeu_pd(C + j * ldc + 16, m2, c2[j]);
      }
    } else {
      _mm512_storeu_pd(C + j * ldc, c0[j]);
      _mm512_storeu_pd(C + j * ldc + 8, c1[j]);
      _mm512_storeu_pd(C + j * ldc + 16, c2[j]);
    }
  }
}

void Avx512Kernel(int kc, const double* Ap, std::ptrdiff_t as, const double* Bp, double* C, std::ptrdiff_t ldc,
                  bool Load, bool Sub) {
  if (Sub)
    Avx512Tile<true, false>(kc, Ap, as, Bp, C, ldc, true);
  else
    Avx512Tile<false, false>(kc, Ap, as, Bp, C, ldc, Load);
}

void Avx512Edge(int kc, const double* Ap, std::ptrdiff_t as, const double* Bp, double* C, std::ptrdiff_t ldc,
                bool Load, bool Sub, int mr, int nr) {
  if (Sub)
    Avx512Tile<true, true>(kc, Ap, as, Bp, C, ldc, true, mr, nr);
  else
    Avx512Tile<false, true>(kc, Ap, as, Bp, C, ldc, Load, mr, nr);
}

constexpr TKernel kAvx2{8, 6, 96, Avx2Kernel, nullptr};
constexpr TKernel kAvx512{24, 8, 192, Avx512Kernel, Avx512Edge};
#endif

const TKernel& ChooseKernel() {
#if QYR_X86_KERNELS
  if (dispatch::Has(dispatch::TCpuFeature::cfAVX512)) return kAvx512;
  if (dispatch::Has(dispatch::TCpuFeature::cfAVX2)) return kAvx2;
#endif
  return kPortable;
}

// A packing buffer aligned to a cache line, kept per thread between calls (the
// eliminations call the product many times); it only grows.
class TPackBuffer {
 public:
  double* Get(std::size_t Count) {
    if (FStore.size() < Count + 8) FStore.resize(Count + 8);
    const auto addr = reinterpret_cast<std::uintptr_t>(FStore.data());
    return FStore.data() + ((64 - addr % 64) % 64) / sizeof(double);
  }

 private:
  std::vector<double> FStore;
};

// ---------------------------------------------------------------- vector loops
//
// The two element-wise loops of the eliminations, y -= a x and y /= d, each element
// rounded as the plain loop rounds it (product rounded, then subtracted; a correctly
// rounded division).

void PortableAxpySub(double* __restrict y, const double* __restrict x, double a, std::ptrdiff_t n) {
  const v2d av = {a, a};
  std::ptrdiff_t i = 0;
  for (; i + 4 <= n; i += 4) {
    v2d y0, y1, x0, x1;
    std::memcpy(&y0, y + i, 16);
    std::memcpy(&y1, y + i + 2, 16);
    std::memcpy(&x0, x + i, 16);
    std::memcpy(&x1, x + i + 2, 16);
    y0 -= x0 * av;
    y1 -= x1 * av;
    std::memcpy(y + i, &y0, 16);
    std::memcpy(y + i + 2, &y1, 16);
  }
  for (; i < n; ++i) y[i] -= x[i] * a;
}

void PortableDivide(double* y, double d, std::ptrdiff_t n) {
  for (std::ptrdiff_t i = 0; i < n; ++i) y[i] /= d;
}

constexpr matimpl::TVectorOps kPortableOps{PortableAxpySub, PortableDivide};

#if QYR_X86_KERNELS
QYR_TARGET("avx2")
void Avx2AxpySub(double* __restrict y, const double* __restrict x, double a, std::ptrdiff_t n) {
  const __m256d av = _mm256_set1_pd(a);
  std::ptrdiff_t i = 0;
  for (; i + 4 <= n; i += 4)
    _mm256_storeu_pd(y + i, _mm256_sub_pd(_mm256_loadu_pd(y + i), _mm256_mul_pd(_mm256_loadu_pd(x + i), av)));
  for (; i < n; ++i) y[i] -= x[i] * a;
}

QYR_TARGET("avx2")
void Avx2Divide(double* y, double d, std::ptrdiff_t n) {
  const __m256d dv = _mm256_set1_pd(d);
  std::ptrdiff_t i = 0;
  for (; i + 4 <= n; i += 4) _mm256_storeu_pd(y + i, _mm256_div_pd(_mm256_loadu_pd(y + i), dv));
  for (; i < n; ++i) y[i] /= d;
}

// The last n % 8 elements through a mask, so that short columns cost one step.
QYR_TARGET("avx512f")
void Avx512AxpySub(double* __restrict y, const double* __restrict x, double a, std::ptrdiff_t n) {
  const __m512d av = _mm512_set1_pd(a);
  std::ptrdiff_t i = 0;
  for (; i + 8 <= n; i += 8)
    _mm512_storeu_pd(y + i, _mm512_sub_pd(_mm512_loadu_pd(y + i), _mm512_mul_pd(_mm512_loadu_pd(x + i), av)));
  if (i < n) {
    const __mmask8 m = static_cast<__mmask8>((1u << (n - i)) - 1);
    const __m512d p = _mm512_mul_pd(_mm512_maskz_loadu_pd(m, x + i), av);
    _mm512_mask_storeu_pd(y + i, m, _mm512_sub_pd(_mm512_maskz_loadu_pd(m, y + i), p));
  }
}

QYR_TARGET("avx512f")
void Avx512Divide(double* y, double d, std::ptrdiff_t n) {
  const __m512d dv = _mm512_set1_pd(d);
  std::ptrdiff_t i = 0;
  for (; i + 8 <= n; i += 8) _mm512_storeu_pd(y + i, _mm512_div_pd(_mm512_loadu_pd(y + i), dv));
  if (i < n) {
    const __mmask8 m = static_cast<__mmask8>((1u << (n - i)) - 1);
    // Masked-off lanes divide 1 by d: no exception flag from 0 / 0.
    const __m512d v = _mm512_mask_loadu_pd(_mm512_set1_pd(1.0), m, y + i);
    _mm512_mask_storeu_pd(y + i, m, _mm512_div_pd(v, dv));
  }
}

constexpr matimpl::TVectorOps kAvx2Ops{Avx2AxpySub, Avx2Divide};
constexpr matimpl::TVectorOps kAvx512Ops{Avx512AxpySub, Avx512Divide};
#endif

}  // namespace

const matimpl::TVectorOps& matimpl::VectorOps() {
#if QYR_X86_KERNELS
  if (dispatch::Has(dispatch::TCpuFeature::cfAVX512)) return kAvx512Ops;
  if (dispatch::Has(dispatch::TCpuFeature::cfAVX2)) return kAvx2Ops;
#endif
  return kPortableOps;
}

void matimpl::Gemm(int32_t m, int32_t p, int32_t n, const double* a, std::ptrdiff_t ars, std::ptrdiff_t acs,
                   const double* b, std::ptrdiff_t brs, std::ptrdiff_t bcs, double* c, std::ptrdiff_t ldc,
                   bool Subtract) {
  if (m <= 0 || p <= 0) return;
  if (n <= 0) {
    if (!Subtract)
      for (int32_t j = 0; j < p; ++j) std::fill(c + j * ldc, c + j * ldc + m, 0.0);
    return;
  }
  const TKernel& K = ChooseKernel();
  const int MR = K.MR, NR = K.NR;
  const int32_t pPad = (p + NR - 1) / NR * NR;
  const int32_t mcMax = std::min<int32_t>(K.MC, (m + MR - 1) / MR * MR);
  thread_local TPackBuffer BBuffer, ABuffer;
  double* Bpack = BBuffer.Get(static_cast<std::size_t>(std::min<int32_t>(KC, n)) * pPad);
  double* Apack = ABuffer.Get(static_cast<std::size_t>(std::min<int32_t>(KC, n)) * mcMax);
  alignas(64) double tile[24 * 8] = {};  // the largest tile of the kernels
  // A read in place, column by column, when few column panels share each panel of it and
  // the panel spans few columns (the updates inside the eliminations' panels): packing
  // would not repay itself.  A panel short of MR rows is still packed.
  const bool direct = ars == 1 && p <= 4 * NR && n <= 64;
  for (int32_t pc = 0; pc < n; pc += KC) {
    const int32_t kc = std::min<int32_t>(KC, n - pc);
    // B(pc.., all j) into panels of NR columns, k-major inside a panel.
    for (int32_t jr = 0; jr < p; jr += NR) {
      double* dst = Bpack + static_cast<std::size_t>(jr) * kc;
      const int32_t nr = std::min<int32_t>(NR, p - jr);
      for (int32_t k = 0; k < kc; ++k) {
        const double* src = b + (pc + k) * brs + jr * bcs;
        int32_t j = 0;
        for (; j < nr; ++j) dst[j] = src[j * bcs];
        for (; j < NR; ++j) dst[j] = 0.0;
        dst += NR;
      }
    }
    const bool load = Subtract || pc > 0;
    for (int32_t ic = 0; ic < m; ic += K.MC) {
      const int32_t mc = std::min<int32_t>(K.MC, m - ic);
      // A(ic.., pc..) into panels of MR rows.
      for (int32_t ir = direct ? mc / MR * MR : 0; ir < mc; ir += MR) {
        double* dst = Apack + static_cast<std::size_t>(ir) * kc;
        const int32_t mr = std::min<int32_t>(MR, mc - ir);
        for (int32_t k = 0; k < kc; ++k) {
          const double* src = a + (ic + ir) * ars + (pc + k) * acs;
          int32_t i = 0;
          if (ars == 1) {
            std::memcpy(dst, src, sizeof(double) * static_cast<std::size_t>(mr));
            i = mr;
          }
          for (; i < mr; ++i) dst[i] = src[i * ars];
          for (; i < MR; ++i) dst[i] = 0.0;
          dst += MR;
        }
      }
      for (int32_t jr = 0; jr < p; jr += NR) {
        const int32_t nr = std::min<int32_t>(NR, p - jr);
        const double* Bp = Bpack + static_cast<std::size_t>(jr) * kc;
        for (int32_t ir = 0; ir < mc; ir += MR) {
          const int32_t mr = std::min<int32_t>(MR, mc - ir);
          const bool inPlace = direct && mr == MR;
          const double* Ap = inPlace ? a + (ic + ir) + pc * acs : Apack + static_cast<std::size_t>(ir) * kc;
          const std::ptrdiff_t as = inPlace ? acs : MR;
          double* C = c + (ic + ir) + jr * ldc;
          if (mr == MR && nr == NR) {
            K.Run(kc, Ap, as, Bp, C, ldc, load, Subtract);
            continue;
          }
          if (K.Edge) {
            K.Edge(kc, Ap, as, Bp, C, ldc, load, Subtract, mr, nr);
            continue;
          }
          // An edge tile through the buffer: its mr x nr elements are read and written back
          // (the other lanes of the buffer are independent of them).
          const std::size_t bytes = sizeof(double) * static_cast<std::size_t>(mr);
          if (load)
            for (int32_t j = 0; j < nr; ++j) std::memcpy(tile + j * MR, C + j * ldc, bytes);
          K.Run(kc, Ap, as, Bp, tile, MR, load, Subtract);
          for (int32_t j = 0; j < nr; ++j) std::memcpy(C + j * ldc, tile + j * MR, bytes);
        }
      }
    }
  }
}

}  // namespace qyr
