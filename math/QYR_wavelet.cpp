#include "math/QYR_wavelet.h"

#include <algorithm>
#include <new>
#include <stdexcept>

#include "internal/QYR_cpudispatch.h"

namespace qyr {

namespace {

// Forward step on the samples whose filter window lies inside the block (no continuation
// needed): approximation and detail of l = lBegin..half (1-based l).  K is the filter
// length when it is known at compile time (0: use len).
template <int K>
void ForwardInterior(const double* x, double* y, int32_t lBegin, int32_t half, const double* h, const double* g,
                     int32_t len) {
  const int32_t L = K > 0 ? K : len;
  for (int32_t l = lBegin; l <= half; ++l) {
    const double* w = x + (2 * l - L);
    double a = 0.0, d = 0.0;
    for (int32_t m = 0; m < L; ++m) {
      a += h[m] * w[m];
      d += g[m] * w[m];
    }
    y[l - 1] = a;
    y[half + l - 1] = d;
  }
}

template <int K>
void InverseInterior(const double* x, double* y, int32_t lBegin, int32_t half, const double* h, const double* g,
                     int32_t len) {
  const int32_t L = K > 0 ? K : len;
  for (int32_t l = lBegin; l <= half; ++l) {
    double* w = y + (2 * l - L);
    const double av = x[l - 1], dv = x[half + l - 1];
    for (int32_t m = 0; m < L; ++m) w[m] += h[m] * av + g[m] * dv;
  }
}

#if QYR_X86_KERNELS
// The forward interior with AVX2, four outputs at a time.  The samples are split into
// even (xe[i] = x[2i]) and odd (xo[i] = x[2i+1]) ones first, so that the window of output
// l, x[2(l-p)] .. x[2l-1], is xe and xo from l-p on: the four outputs l..l+3 read four
// consecutive values of each.  Every output sums its terms in the same order as the
// scalar loop (m = 0, 1, ..., from 0), so the results are identical.
QYR_TARGET("avx2") void ForwardInteriorAVX(const double* x, double* y, int32_t lBegin, int32_t half,
                                                         const double* h, const double* g, int32_t L,
                                                         double* split) {
  double* xe = split;
  double* xo = split + half;
  for (int32_t i = 0; i < half; ++i) {
    xe[i] = x[2 * i];
    xo[i] = x[2 * i + 1];
  }
  const int32_t p = L / 2;
  int32_t l = lBegin;
  for (; l + 3 <= half; l += 4) {
    const double* e = xe + (l - p);
    const double* o = xo + (l - p);
    __m256d a = _mm256_setzero_pd(), d = _mm256_setzero_pd();
    for (int32_t q = 0; q < p; ++q) {
      const __m256d ve = _mm256_loadu_pd(e + q);
      a = _mm256_add_pd(a, _mm256_mul_pd(_mm256_set1_pd(h[2 * q]), ve));
      d = _mm256_add_pd(d, _mm256_mul_pd(_mm256_set1_pd(g[2 * q]), ve));
      const __m256d vo = _mm256_loadu_pd(o + q);
      a = _mm256_add_pd(a, _mm256_mul_pd(_mm256_set1_pd(h[2 * q + 1]), vo));
      d = _mm256_add_pd(d, _mm256_mul_pd(_mm256_set1_pd(g[2 * q + 1]), vo));
    }
    _mm256_storeu_pd(y + (l - 1), a);
    _mm256_storeu_pd(y + (half + l - 1), d);
  }
  if (l <= half) ForwardInterior<0>(x, y, l, half, h, g, L);
}

// The inverse interior with AVX2 (outputs l = p..half of the scatter y[2l-2p+m] +=
// h_m a_l + g_m d_l, a_l = x[l-1], d_l = x[half+l-1]).  An output t = 2u or 2u+1 with
// p-1 <= u <= half-p receives terms only from these l (l = u+p-j, j = 0..p-1) and none
// from the outputs before them, so it is computed as a sum over j from p-1 down to 0,
// which is the order of ascending l of the scatter: four u at a time, even and odd
// outputs interleaved on storing.  The outputs near both ends get the scatter's terms
// one by one, in the same order.  Results are identical to the scalar loop.
QYR_TARGET("avx2") void InverseInteriorAVX(const double* x, double* y, int32_t half, const double* h,
                                                         const double* g, int32_t L) {
  const int32_t p = L / 2;
  const double* A = x;
  const double* Dd = x + half;
  const int32_t u0 = p - 1, u1 = half - p;  // full outputs: 2*u0 .. 2*u1+1
  auto one = [&](int32_t u) {
    double e = 0.0, o = 0.0;
    for (int32_t j = p - 1; j >= 0; --j) {
      const double a = A[u + p - j - 1], d = Dd[u + p - j - 1];
      e += h[2 * j] * a + g[2 * j] * d;
      o += h[2 * j + 1] * a + g[2 * j + 1] * d;
    }
    y[2 * u] = e;
    y[2 * u + 1] = o;
  };
  int32_t u = u0;
  for (; u + 3 <= u1; u += 4) {
    __m256d e = _mm256_setzero_pd(), o = _mm256_setzero_pd();
    for (int32_t j = p - 1; j >= 0; --j) {
      const __m256d a = _mm256_loadu_pd(A + (u + p - j - 1));
      const __m256d d = _mm256_loadu_pd(Dd + (u + p - j - 1));
      e = _mm256_add_pd(e, _mm256_add_pd(_mm256_mul_pd(_mm256_set1_pd(h[2 * j]), a),
                                         _mm256_mul_pd(_mm256_set1_pd(g[2 * j]), d)));
      o = _mm256_add_pd(o, _mm256_add_pd(_mm256_mul_pd(_mm256_set1_pd(h[2 * j + 1]), a),
                                         _mm256_mul_pd(_mm256_set1_pd(g[2 * j + 1]), d)));
    }
    const __m256d lo = _mm256_unpacklo_pd(e, o);  // e0 o0 e2 o2
    const __m256d hi = _mm256_unpackhi_pd(e, o);  // e1 o1 e3 o3
    _mm256_storeu_pd(y + 2 * u, _mm256_permute2f128_pd(lo, hi, 0x20));
    _mm256_storeu_pd(y + 2 * u + 4, _mm256_permute2f128_pd(lo, hi, 0x31));
  }
  for (; u <= u1; ++u) one(u);
  // Outputs below 2*u0 and above 2*u1+1: the scatter of the l that reach them.
  const int32_t tLow = 2 * u0, tHigh = 2 * u1 + 1;
  auto scatter = [&](int32_t l) {
    const double av = A[l - 1], dv = Dd[l - 1];
    for (int32_t m = 0; m < L; ++m) {
      const int32_t t = 2 * l - L + m;
      if (t < tLow || t > tHigh) y[t] += h[m] * av + g[m] * dv;
    }
  };
  const int32_t lowEnd = std::min(2 * p - 2, half);
  const int32_t highBegin = std::max(half - p + 1, p);
  for (int32_t l = p; l <= lowEnd; ++l) scatter(l);
  for (int32_t l = std::max(highBegin, lowEnd + 1); l <= half; ++l) scatter(l);
}
#endif  // QYR_X86_KERNELS


using InteriorFn = void (*)(const double*, double*, int32_t, int32_t, const double*, const double*, int32_t);

InteriorFn PickForward(int32_t L) {
  switch (L) {
    case 2: return ForwardInterior<2>;
    case 4: return ForwardInterior<4>;
    case 6: return ForwardInterior<6>;
    case 8: return ForwardInterior<8>;
    case 10: return ForwardInterior<10>;
    case 12: return ForwardInterior<12>;
    default: return ForwardInterior<0>;
  }
}

InteriorFn PickInverse(int32_t L) {
  switch (L) {
    case 2: return InverseInterior<2>;
    case 4: return InverseInterior<4>;
    case 6: return InverseInterior<6>;
    case 8: return InverseInterior<8>;
    case 10: return InverseInterior<10>;
    case 12: return InverseInterior<12>;
    default: return InverseInterior<0>;
  }
}

}  // namespace


TWavelet1D::TWavelet1D(TComponent* AOwner) : TComponent(AOwner) {
  FWaveletFam = TWaveletFamily::wlfDaubechies;
  FNumData = 256;
  FWLSigExtMode = TWLSigExtMode::wseWrap;
  SetOrder(2);
  FData.assign(256, 0.0);
}

TWavelet1D::~TWavelet1D() = default;

void TWavelet1D::Fail(const char* routine, const char* reason) const {
  // A component without a name is known by the routine that failed.
  if (Name().empty()) throw EQYRWaveletError(std::string("TWavelet1D.") + routine + ": " + reason);
  throw EQYRWaveletError("Component \"" + Name() + "\": " + reason);
}

void TWavelet1D::SetNumData(int32_t N) {
  if (FData.empty()) return;
  // A power of two from 1 to 2^23; values with higher bits set are refused too.
  if (N < 1 || N > (1 << 23) || (N & (N - 1)) != 0) Fail("SetNumData", "data length must be power of 2");
  std::vector<double> data;
  try {
    data.assign(static_cast<std::size_t>(N), 0.0);
  } catch (const std::bad_alloc&) {
    Fail("SetNumData", "not enough memory on heap");
  } catch (const std::length_error&) {
    Fail("SetNumData", "not enough memory on heap");
  }
  FData.swap(data);
  FNumData = N;
  FTemp.clear();
  FTemp.shrink_to_fit();
}

void TWavelet1D::SetOrder(int32_t p) {
  const double* h = DaubechiesFilter(p);
  if (h == nullptr) Fail("SetOrder", "invalid order of Daubechies wavelet family");
  const std::size_t len = 2 * static_cast<std::size_t>(p);
  FCoeffsLP.assign(h, h + len);
  FCoeffsHP.resize(len);
  for (std::size_t k = 0; k < len; ++k) FCoeffsHP[k] = ((k & 1) ? -1.0 : 1.0) * h[len - 1 - k];
  FOrder = p;
}

double TWavelet1D::GetDataVal(int32_t ix) const {
  if (ix < 1 || ix > FNumData) return 0.0;
  return FData[static_cast<std::size_t>(ix) - 1];
}

void TWavelet1D::SetDataVal(int32_t ix, double v) {
  if (ix < 1 || ix > FNumData) return;
  FData[static_cast<std::size_t>(ix) - 1] = v;
}

void TWavelet1D::Clear() { std::fill(FData.begin(), FData.end(), 0.0); }

void TWavelet1D::Transform(int32_t Level) { DoWLT(Level, false); }

void TWavelet1D::InverseTransform(int32_t Level) { DoWLT(Level, true); }

void TWavelet1D::SingleStep(bool inverse) { PartialWLT(FNumData, 0, inverse); }

void TWavelet1D::DoWLT(int32_t Levels, bool inverse) {
  if (Levels <= 0) Levels = 1;
  if (FNumData <= 1) return;
  int32_t steps = 0;
  if (!inverse) {
    for (int32_t len = FNumData; steps < Levels && len > 1; len /= 2, ++steps) PartialWLT(len, 0, false);
  } else {
    for (int32_t len = 2; steps < Levels && len <= FNumData; len *= 2, ++steps) PartialWLT(len, 0, true);
  }
}

// The filter window of output l (1-based) covers the sample indices t = 2l - 2p .. 2l - 1;
// indices below 0 are continued according to the extension mode.
void TWavelet1D::PartialWLT(int32_t n, int32_t Offset, bool inverse) {
  if (n <= 1 || Offset < 0 || n > FNumData - Offset) return;
  const int32_t half = n / 2;
  const int32_t L = 2 * FOrder;
  double* x = FData.data() + Offset;
  // The work array: the step's result, and room for the even and odd samples.
  if (FTemp.size() < 2 * static_cast<std::size_t>(n)) FTemp.resize(2 * static_cast<std::size_t>(n));
  double* y = FTemp.data();
  std::fill(y, y + n, 0.0);
  const double* h = FCoeffsLP.data();
  const double* g = FCoeffsHP.data();
  const TWLSigExtMode mode = FWLSigExtMode;

  // Index of a sample t < 0 under the extension mode; -1 when the term is left out.
  auto continued = [n, mode](int32_t t) -> int32_t {
    switch (mode) {
      case TWLSigExtMode::wseWrap:
        return ((t % n) + n) % n;
      case TWLSigExtMode::wseZeroPad:
        return -1;
      case TWLSigExtMode::wseSymmetric:
        return (-t - 1) % n;
    }
    return -1;
  };

  // Outputs l < lInner have windows that start before the block.
  const int32_t lInner = std::min(FOrder, half + 1);
  if (!inverse) {
    for (int32_t l = 1; l < lInner; ++l) {
      double a = 0.0, d = 0.0;
      for (int32_t m = 0; m < L; ++m) {
        const int32_t t = 2 * l - L + m;
        const int32_t i = t >= 0 ? t : continued(t);
        if (i < 0) continue;
        a += h[m] * x[i];
        d += g[m] * x[i];
      }
      y[l - 1] = a;
      y[half + l - 1] = d;
    }
    bool wide = false;
#if QYR_X86_KERNELS
    if (dispatch::Has(dispatch::TCpuFeature::cfAVX2) && half - lInner >= 7) {
      ForwardInteriorAVX(x, y, lInner, half, h, g, L, y + n);
      wide = true;
    }
#endif
    if (!wide) PickForward(L)(x, y, lInner, half, h, g, L);
  } else {
    for (int32_t l = 1; l < lInner; ++l) {
      const double av = x[l - 1], dv = x[half + l - 1];
      for (int32_t m = 0; m < L; ++m) {
        const int32_t t = 2 * l - L + m;
        const int32_t i = t >= 0 ? t : continued(t);
        if (i < 0) continue;
        y[i] += h[m] * av + g[m] * dv;
      }
    }
    bool wide = false;
#if QYR_X86_KERNELS
    if (dispatch::Has(dispatch::TCpuFeature::cfAVX2) && lInner == FOrder && half - FOrder >= FOrder + 6) {
      InverseInteriorAVX(x, y, half, h, g, L);
      wide = true;
    }
#endif
    if (!wide) PickInverse(L)(x, y, lInner, half, h, g, L);
  }
  std::copy(y, y + n, x);
}

}  // namespace qyr
