// The contour plot's inner loops over whole columns of pivots: value colours and the
// extremes of the z values.  Each has a portable form and, where the processor allows
// (internal/QYR_cpudispatch.h), a vector form with the very same results.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>

namespace qyr::detail {

// Marks the upper halves of the vector registers unused.  Qt's painting may leave them in
// use; until they are cleared, every scalar floating-point instruction of the portable
// code waits for the previous writer of its register, which makes the plot's loops
// several times slower.  Costs one instruction; does nothing without the vector code.
void ContourCleanVectorState();

// The palette's parameters of the value colour: z at or below Low (and NaN) gives
// element 1, otherwise round(q) of q = (z * Scale - Low) / Span * N, at most N (halves to
// even); Pal holds the pixel values of elements 0..N.  Scale is 1, or 1/2 for a palette
// range whose span is no double (Low and Span are then halves too: see ValueColoursOf).
struct TValueColours {
  double Low = 0, Span = 1;
  int32_t N = 0;
  const uint32_t* Pal = nullptr;
  double Scale = 1;
};

// The value colours of the palette range Low..High (Low < High) of N elements.
inline TValueColours ValueColoursOf(double Low, double High, int32_t N, const uint32_t* Pal) {
  if (std::isfinite(High - Low)) return {Low, High - Low, N, Pal, 1};
  return {Low / 2, High / 2 - Low / 2, N, Pal, 0.5};
}

// Out[k] = pixel of the value colour of Z[k], k < Count.
void ContourValuePixels(const double* Z, size_t Count, const TValueColours& C, uint32_t* Out);

// Folds Z[0..Count) into Largest and Smallest as "Largest = z > Largest ? z : Largest"
// (and the like for Smallest) would, element after element: NaN never wins, and of equal
// values (+0 and -0) the first stays.
void ContourExtremes(const double* Z, size_t Count, double& Largest, double& Smallest);

}  // namespace qyr::detail
