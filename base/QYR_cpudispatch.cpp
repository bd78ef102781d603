/*
 * Answers whether the processor supports each vector-kernel feature by combining a one-time
 * hardware probe with two switches that callers can change at run time. Detect asks the compiler's
 * run-time library or the identification instruction. Has caches each answer in function-local
 * statics on its first call. On every call it then applies the portable-only switch and the
 * per-feature off mask. Without QYR_X86_KERNELS no detection is compiled, and Has always reports
 * false.
 */
#include "internal/QYR_cpudispatch.h"

#include <atomic>

#if QYR_X86_KERNELS
#include <cpuid.h>
#endif

namespace qyr::dispatch {

namespace {

// While this is set, Has reports no feature at all, whatever the mask and the hardware say.
std::atomic<bool> gPortableOnly{false};
std::atomic<unsigned> gFeaturesOff{0};  // bit i: feature i switched off by SetFeatureOff

#if QYR_X86_KERNELS
bool Detect(TCpuFeature Feature) {
  switch (Feature) {
    case TCpuFeature::cfAVX2: return __builtin_cpu_supports("avx2");
    case TCpuFeature::cfCLMUL: return __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
    case TCpuFeature::cfSHA: {
      unsigned a = 0, b = 0, c = 0, d = 0;
      // Leaf 7 is queried directly; when the processor's highest leaf is below 7 the call fails
      // and the feature counts as absent.
      if (!__get_cpuid_count(7, 0, &a, &b, &c, &d)) return false;
      return ((b >> 29) & 1) != 0 && __builtin_cpu_supports("sse4.1") && __builtin_cpu_supports("ssse3");
    }
    // The run-time library's answer includes the operating system's support of the
    // 512-bit registers.
    case TCpuFeature::cfAVX512: return __builtin_cpu_supports("avx512f");
    case TCpuFeature::cfAVX: return __builtin_cpu_supports("avx");
    case TCpuFeature::cfCLMUL512:
      return __builtin_cpu_supports("vpclmulqdq") && __builtin_cpu_supports("avx512f") &&
             __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl") &&
             __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
    case TCpuFeature::cfAVX512VBMI:
      return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
             __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512vbmi");
  }
  return false;
}
#endif

}  // namespace

bool Has(TCpuFeature Feature) {
#if QYR_X86_KERNELS
  // These statics are initialized only on the first call, so the probe runs once; the two switches
  // below are read afresh on each call and can change the answer later.
  static const bool avx2 = Detect(TCpuFeature::cfAVX2);
  static const bool clmul = Detect(TCpuFeature::cfCLMUL);
  static const bool sha = Detect(TCpuFeature::cfSHA);
  static const bool avx512 = Detect(TCpuFeature::cfAVX512);
  static const bool avx = Detect(TCpuFeature::cfAVX);
  static const bool clmul512 = Detect(TCpuFeature::cfCLMUL512);
  static const bool vbmi = Detect(TCpuFeature::cfAVX512VBMI);
  if (gPortableOnly.load(std::memory_order_relaxed)) return false;
  // Relaxed loads are enough because the flags guard no other data.
  if ((gFeaturesOff.load(std::memory_order_relaxed) >> static_cast<unsigned>(Feature)) & 1u) return false;
  switch (Feature) {
    case TCpuFeature::cfAVX2: return avx2;
    case TCpuFeature::cfCLMUL: return clmul;
    case TCpuFeature::cfSHA: return sha;
    case TCpuFeature::cfAVX512: return avx512;
    case TCpuFeature::cfAVX: return avx;
    case TCpuFeature::cfCLMUL512: return clmul512;
    case TCpuFeature::cfAVX512VBMI: return vbmi;
  }
  return false;
#else
  (void)Feature;
  return false;
#endif
}

// Returns the previous setting, so a caller can restore it afterwards.
bool SetPortableOnly(bool On) { return gPortableOnly.exchange(On); }

bool PortableOnly() { return gPortableOnly.load(); }

bool SetFeatureOff(TCpuFeature Feature, bool Off) {
  // For a feature with ordinal 2 the bit is 1 << 2 = 4; fetch_or or fetch_and change only that bit
  // and return the whole old mask, whose bit tells whether the feature was already off.
  const unsigned bit = 1u << static_cast<unsigned>(Feature);
  const unsigned old = Off ? gFeaturesOff.fetch_or(bit) : gFeaturesOff.fetch_and(~bit);
  return (old & bit) != 0;
}

bool VectorKernelsBuilt() { return QYR_X86_KERNELS != 0; }

}  // namespace qyr::dispatch
