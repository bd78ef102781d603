// The one switch between the processor-specific and the portable kernels.
#include <gtest/gtest.h>

#include <iterator>

#include "internal/QYR_cpudispatch.h"

using namespace qyr;
using dispatch::TCpuFeature;

TEST(CpuDispatch, PortableOnlyTurnsEveryFeatureOffAndBack) {
  const TCpuFeature all[] = {TCpuFeature::cfAVX2,   TCpuFeature::cfCLMUL, TCpuFeature::cfSHA,
                             TCpuFeature::cfAVX512, TCpuFeature::cfAVX,   TCpuFeature::cfCLMUL512,
                             TCpuFeature::cfAVX512VBMI};
  constexpr int kCount = static_cast<int>(std::size(all));
  bool before[kCount];
  for (int i = 0; i < kCount; ++i) before[i] = dispatch::Has(all[i]);
  // SetPortableOnly returns the setting it replaces: false here because the test expects
  // portable-only to start off, and true on the way back.
  EXPECT_FALSE(dispatch::SetPortableOnly(true));
  EXPECT_TRUE(dispatch::PortableOnly());
  for (TCpuFeature f : all) EXPECT_FALSE(dispatch::Has(f));
  EXPECT_TRUE(dispatch::SetPortableOnly(false));
  // Lifting portable-only brings back exactly the features recorded before, so the switch masks
  // the detected features without changing them.
  for (int i = 0; i < kCount; ++i) EXPECT_EQ(dispatch::Has(all[i]), before[i]);
}

TEST(CpuDispatch, FeaturesFollowTheBuildAndTheProcessor) {
  // VectorKernelsBuilt mirrors the compile-time QYR_X86_KERNELS flag.
  EXPECT_EQ(dispatch::VectorKernelsBuilt(), QYR_X86_KERNELS != 0);
#if QYR_X86_KERNELS
  EXPECT_EQ(dispatch::Has(TCpuFeature::cfAVX2), __builtin_cpu_supports("avx2") != 0);
  // CLMUL is reported only when the processor also has SSE4.1.
  EXPECT_EQ(dispatch::Has(TCpuFeature::cfCLMUL),
            __builtin_cpu_supports("pclmul") != 0 && __builtin_cpu_supports("sse4.1") != 0);
  EXPECT_EQ(dispatch::Has(TCpuFeature::cfAVX512), __builtin_cpu_supports("avx512f") != 0);
  EXPECT_EQ(dispatch::Has(TCpuFeature::cfAVX), __builtin_cpu_supports("avx") != 0);
  // The wide kernel needs the narrow one's features too.
  if (dispatch::Has(TCpuFeature::cfCLMUL512)) {
    EXPECT_TRUE(dispatch::Has(TCpuFeature::cfCLMUL));
  }
  // VBMI counts only when all four AVX-512 subsets are present.
  EXPECT_EQ(dispatch::Has(TCpuFeature::cfAVX512VBMI),
            __builtin_cpu_supports("avx512f") != 0 && __builtin_cpu_supports("avx512bw") != 0 &&
                __builtin_cpu_supports("avx512vl") != 0 && __builtin_cpu_supports("avx512vbmi") != 0);
#else
  // Without the x86 kernels every feature reads as off, whatever the processor offers.
  for (TCpuFeature f : {TCpuFeature::cfAVX2, TCpuFeature::cfCLMUL, TCpuFeature::cfSHA, TCpuFeature::cfAVX512,
                        TCpuFeature::cfAVX, TCpuFeature::cfCLMUL512, TCpuFeature::cfAVX512VBMI})
    EXPECT_FALSE(dispatch::Has(f));
#endif
}

TEST(CpuDispatch, FeatureOffTurnsOneFeatureOffAndBack) {
  // cfAVX512VBMI is not in this list, so the six-entry loops below never switch it.
  const TCpuFeature all[] = {TCpuFeature::cfAVX2, TCpuFeature::cfCLMUL, TCpuFeature::cfSHA,
                             TCpuFeature::cfAVX512, TCpuFeature::cfAVX, TCpuFeature::cfCLMUL512};
  bool before[6];
  for (int i = 0; i < 6; ++i) before[i] = dispatch::Has(all[i]);
  for (int off = 0; off < 6; ++off) {
    // SetFeatureOff also returns the previous state of that one feature.
    EXPECT_FALSE(dispatch::SetFeatureOff(all[off], true));
    // Only the chosen feature drops: with off = 3, cfAVX512 reads false while cfAVX2 still equals
    // before[0].
    for (int i = 0; i < 6; ++i) EXPECT_EQ(dispatch::Has(all[i]), i == off ? false : before[i]) << off << " " << i;
    EXPECT_TRUE(dispatch::SetFeatureOff(all[off], false));
    for (int i = 0; i < 6; ++i) EXPECT_EQ(dispatch::Has(all[i]), before[i]) << off << " " << i;
  }
  // Portable-only still wins over a feature left on.
  dispatch::SetFeatureOff(TCpuFeature::cfAVX512, true);
  dispatch::SetPortableOnly(true);
  EXPECT_FALSE(dispatch::Has(TCpuFeature::cfAVX2));
  dispatch::SetPortableOnly(false);
  // Once portable-only is lifted, the per-feature switch still holds, so AVX512 stays off while
  // AVX2 returns.
  EXPECT_FALSE(dispatch::Has(TCpuFeature::cfAVX512));
  EXPECT_EQ(dispatch::Has(TCpuFeature::cfAVX2), before[0]);
  // Restores the feature so that later tests see the processor's own set.
  dispatch::SetFeatureOff(TCpuFeature::cfAVX512, false);
  EXPECT_EQ(dispatch::Has(TCpuFeature::cfAVX512), before[3]);
}
