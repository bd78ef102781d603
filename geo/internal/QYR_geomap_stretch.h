// The map view's pixel work (not part of its interface): the map image stretched straight
// through the rows into the 15-bit picture, and 15-bit rows widened into 32 bits for the
// screen.  The row loops run as vector code where the processor allows it
// (internal/QYR_cpudispatch.h) and give the same pixels either way.
#pragma once

#include <cstdint>

#include "platform/Graphics.h"

namespace qyr::detail {

// Bytes a pixel of the formats whose rows are read directly (15, 24 and 32 bits); 0 for
// the others.
int MapPixelBytes(TPixelFormat Format);

// Stretches the source rectangle (S0x, S0y)-(S1x, S1y) of Src onto the destination
// rectangle (Dl, Dt)-(Dr, Db) of the 15-bit bitmap Dst (clipped to Dst).  Smooth averages
// (linear weights when enlarging, the covered area when reducing); otherwise each picture
// pixel takes the source pixel under its centre.  False when a format has no row access.
//
// Screen, when given, is a 32-bit canvas laid over Dst at the same positions (the
// control's picture on the screen).  When the stretch copies the source's columns one to
// one (magnification 1, or a copy from the cache), the same pass over the source also
// writes the destination rectangle into Screen's rows, each pixel as Widen15To32 would
// widen the 15-bit pixel written, and ScreenDone receives that rectangle; otherwise (or
// when Screen's rows cannot be written) ScreenDone is left as it is.
bool StretchInto15(TBitmap* Dst, int32_t Dl, int32_t Dt, int32_t Dr, int32_t Db, const TBitmap* Src, double S0x,
                   double S0y, double S1x, double S1y, bool Smooth, TCanvas* Screen = nullptr,
                   TRect* ScreenDone = nullptr);

// Widens N pixels of 15 bits into 32 (alpha 255), each channel c as (c << 3) | (c >> 2).
void Widen15To32(const uint16_t* Src, uint32_t* Dst, int32_t N);

}  // namespace qyr::detail
