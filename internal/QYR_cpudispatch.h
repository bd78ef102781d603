// The one place that decides whether processor-specific code may run.  The base library
// defines the routines below and exports them (QYR_API) for the others.
//
// A kernel file includes this header, keeps its vector code inside "#if QYR_X86_KERNELS",
// marks those functions with QYR_TARGET("avx2") (or the features they need) and calls
// them only when Has() says so; otherwise it runs its portable code, which gives the same
// results.  QYR_X86_KERNELS is 0 on processors other than x86 and when the library is
// configured with -DQYR_VECTOR_KERNELS=OFF (QYR_NO_VECTOR_KERNELS defined); the vector
// code is then not compiled at all.
#pragma once

#include "platform/Export.h"

#if !defined(QYR_NO_VECTOR_KERNELS) && (defined(__x86_64__) || defined(__i386__))
#define QYR_X86_KERNELS 1
#include <immintrin.h>
#define QYR_TARGET(features) __attribute__((target(features)))
#else
#define QYR_X86_KERNELS 0
#define QYR_TARGET(features)
#endif

namespace qyr::dispatch {

// Instruction-set extensions the library's kernels use.
enum class TCpuFeature {
  cfAVX2,   // 256-bit vectors of doubles (transforms, self-organising maps)
  cfCLMUL,  // carry-less multiplication with SSE4.1 (CRC-32)
  cfSHA,    // SHA-1 instructions with SSE4.1 and SSSE3
  cfAVX512,  // AVX-512 foundation: 512-bit vectors of doubles (matrix products)
  cfAVX,    // 256-bit registers: VEX-encoded 128-bit code, clearing the upper halves
  cfCLMUL512,  // carry-less multiplication of 512-bit vectors with AVX-512 (CRC-32)
  cfAVX512VBMI  // AVX-512 byte permutes with the byte, word and 256-bit forms (map pictures)
};

// True when the library was built with its vector code, the processor (and the operating
// system, for the wide registers) supports Feature, and the portable code is not forced.
// The processor is asked once; later calls cost a load.
QYR_API bool Has(TCpuFeature Feature);

// Forces the portable code in every kernel (On = true) or lets Has() decide again; returns
// the previous setting.  Process-wide and not synchronised: switch only while no
// computation runs (tests use it to compare both kinds of code on one machine).
QYR_API bool SetPortableOnly(bool On);
QYR_API bool PortableOnly();

// Makes Has(Feature) answer false (Off = true) or lets it decide again; returns the previous
// setting.  Process-wide and not synchronised like SetPortableOnly: tests use it to compare
// a narrower vector kernel with the portable code on a processor that has a wider one.
QYR_API bool SetFeatureOff(TCpuFeature Feature, bool Off);

// True when the vector code was compiled in (QYR_X86_KERNELS of the library's build).
QYR_API bool VectorKernelsBuilt();

#if QYR_X86_KERNELS
// Code encoded for SSE without VEX (the SHA instructions have no other encoding) pays a
// penalty on some processors while the upper halves of the 256-bit registers hold values
// left by AVX code.  A kernel of that kind calls this first: on processors with AVX it
// clears the upper halves (vzeroupper), elsewhere it does nothing.
QYR_TARGET("avx") inline void ClearUpperAVX() { _mm256_zeroupper(); }
inline void BeforeLegacySSE() {
  if (Has(TCpuFeature::cfAVX)) ClearUpperAVX();
}
#endif

}  // namespace qyr::dispatch
