// The contour plot's column loops, portable and vector forms (see the header).
#include "chart/internal/QYR_vexa_contour_kernels.h"

#include <algorithm>

#include "internal/QYR_cpudispatch.h"

namespace qyr::detail {

namespace {

constexpr double kTwo52 = 4503599627370496.0;  // 2^52

// ---------------------------------------------------------------- portable forms

void ValuePixelsPortable(const double* Z, size_t Count, const TValueColours& C, uint32_t* Out) {
  const double low = C.Low, span = C.Span, dn = C.N, scale = C.Scale;
  for (size_t k = 0; k < Count; ++k) {
    const double v = Z[k] * scale;
    double q = (v - low) / span * dn;
    q = q < dn ? q : dn;            // NaN and beyond: N
    q = (q + kTwo52) - kTwo52;      // nearest, ties to even (q lies below 2^52 here)
    q = q > 1.0 ? q : 1.0;
    q = v > low ? q : 1.0;          // NaN and at or below Low: 1
    Out[k] = C.Pal[static_cast<size_t>(static_cast<int32_t>(q))];
  }
}

void ExtremesPortable(const double* Z, size_t Count, double& Largest, double& Smallest) {
  double hi = Largest, lo = Smallest;
  for (size_t k = 0; k < Count; ++k) {
    const double z = Z[k];
    hi = z > hi ? z : hi;
    lo = z < lo ? z : lo;
  }
  Largest = hi;
  Smallest = lo;
}

// ---------------------------------------------------------------- vector forms

#if QYR_X86_KERNELS

// A fold in any order finds the extreme value; only when it is a zero does the order
// decide its sign: the element after element fold keeps the first zero it meets.
double FirstZero(double Start, const double* Z, size_t Count) {
  if (Start == 0) return Start;
  for (size_t k = 0; k < Count; ++k)
    if (Z[k] == 0) return Z[k];
  return Start;
}

QYR_TARGET("avx") void ZeroUpper() { _mm256_zeroupper(); }

// The same steps as the portable form, four values at a time: each step is the same
// rounding of the same operation (min and max pick their second operand for NaN, as the
// comparisons above do).
QYR_TARGET("avx2") void ValuePixelsAvx2(const double* Z, size_t Count, const TValueColours& C, uint32_t* Out) {
  const __m256d low = _mm256_set1_pd(C.Low), span = _mm256_set1_pd(C.Span), dn = _mm256_set1_pd(C.N);
  const __m256d one = _mm256_set1_pd(1.0), scale = _mm256_set1_pd(C.Scale);
  const int* pal = reinterpret_cast<const int*>(C.Pal);
  size_t k = 0;
  for (; k + 4 <= Count; k += 4) {
    const __m256d v = _mm256_mul_pd(_mm256_loadu_pd(Z + k), scale);
    __m256d q = _mm256_mul_pd(_mm256_div_pd(_mm256_sub_pd(v, low), span), dn);
    q = _mm256_min_pd(q, dn);
    q = _mm256_round_pd(q, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
    q = _mm256_max_pd(q, one);
    q = _mm256_blendv_pd(one, q, _mm256_cmp_pd(v, low, _CMP_GT_OQ));
    const __m128i idx = _mm256_cvttpd_epi32(q);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(Out + k), _mm_i32gather_epi32(pal, idx, 4));
  }
  ValuePixelsPortable(Z + k, Count - k, C, Out + k);
}

QYR_TARGET("avx2") void ExtremesAvx2(const double* Z, size_t Count, double& Largest, double& Smallest) {
  __m256d hi = _mm256_set1_pd(Largest), lo = _mm256_set1_pd(Smallest);
  size_t k = 0;
  for (; k + 4 <= Count; k += 4) {
    const __m256d z = _mm256_loadu_pd(Z + k);
    hi = _mm256_max_pd(z, hi);  // z > hi ? z : hi
    lo = _mm256_min_pd(z, lo);  // z < lo ? z : lo
  }
  alignas(32) double h[4], l[4];
  _mm256_store_pd(h, hi);
  _mm256_store_pd(l, lo);
  double rh = h[0], rl = l[0];
  for (int a = 1; a < 4; ++a) {
    rh = h[a] > rh ? h[a] : rh;
    rl = l[a] < rl ? l[a] : rl;
  }
  ExtremesPortable(Z + k, Count - k, rh, rl);
  if (rh == 0) rh = FirstZero(Largest, Z, Count);
  if (rl == 0) rl = FirstZero(Smallest, Z, Count);
  Largest = rh;
  Smallest = rl;
}

#endif

}  // namespace

void ContourCleanVectorState() {
#if QYR_X86_KERNELS
  if (dispatch::Has(dispatch::TCpuFeature::cfAVX2)) ZeroUpper();
#endif
}

void ContourValuePixels(const double* Z, size_t Count, const TValueColours& C, uint32_t* Out) {
  if (C.N < 1) {
    std::fill(Out, Out + Count, C.Pal[1]);
    return;
  }
#if QYR_X86_KERNELS
  if (dispatch::Has(dispatch::TCpuFeature::cfAVX2)) {
    ValuePixelsAvx2(Z, Count, C, Out);
    return;
  }
#endif
  ValuePixelsPortable(Z, Count, C, Out);
}

void ContourExtremes(const double* Z, size_t Count, double& Largest, double& Smallest) {
#if QYR_X86_KERNELS
  if (dispatch::Has(dispatch::TCpuFeature::cfAVX2)) {
    ExtremesAvx2(Z, Count, Largest, Smallest);
    return;
  }
#endif
  ExtremesPortable(Z, Count, Largest, Smallest);
}

}  // namespace qyr::detail
