// The map view as it was at commit 6b78138, before its landmark symbols were stamped:
// bench/CMakeLists.txt takes that version's platform, base, mathematics and geography
// sources from the repository's history into the build folder and builds them, with
// former_geomap.cpp, into a shared library that exports only the functions below (its own
// controls, canvas and everything else stay inside).  The map's pan-step benchmark runs it
// beside the present view as the baseline of the speed the present one must keep.  Not for
// any other use.  TLandmarkSpec is the benchmark's own and is there in every build.
#pragma once

#include <QImage>

#include <cstdint>
#include <vector>

// The library is built with hidden symbols, as the version's packages are: these are seen.
#pragma GCC visibility push(default)
namespace qyr::bench::former {

// A landmark: its place and its symbol (Element: a TLandMarkElement, colours as TColor).
struct TLandmarkSpec {
  double Lat = 0, Long = 0;
  int Element = 0;
  uint32_t FG = 0, BG = 0;
  int32_t Size = 0, Direction = 0, Length = 0;
  bool Transparent = false;
};

struct TFormerMapView;

// A form with a map view of W x H units at the screen's left edge ScreenLeft, showing
// Image (any 32-bit picture, held as 24 bits) calibrated as a generated map over
// LatLow..LatHigh, LongLow..LongHigh, with Landmarks, from the map pixel (Left, Top).
TFormerMapView* ShowMapView(int ScreenLeft, int W, int H, const QImage& Image, double LatLow, double LongLow,
                            double LatHigh, double LongHigh, const std::vector<TLandmarkSpec>& Landmarks, int Left,
                            int Top);
// Moves the view's top left corner to the map pixel (Left, Top), which paints it.
void PanTo(TFormerMapView* View, int Left, int Top);
// The view's picture as last painted.
QImage Picture(const TFormerMapView* View);
void FreeMapView(TFormerMapView* View);

}  // namespace qyr::bench::former
#pragma GCC visibility pop
