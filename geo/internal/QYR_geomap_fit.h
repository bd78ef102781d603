// The map view's fits of its point models (not part of its interface): the polynomials of
// degree 1 (cmEquiRect, cmUTM) and 2 (cmBiquadraticPn) from pixels to positions and back,
// as the calibration fits and evaluates them.
#pragma once

#include <array>
#include <cstddef>

#include "geo/QYR_geomap.h"

namespace qyr::detail {

// A polynomial in (a, b): degree 1 with N = 3 coefficients (k1 + k2·a + k3·b), degree 2
// with N = 6 (the same + k4·a² + k5·a·b + k6·b²).
template <std::size_t N>
using TMapPolynomial = std::array<double, N>;

// Its value at (a, b), as the conversions take it.
inline double PolynomialAt(const TMapPolynomial<3>& k, double a, double b) { return k[0] + k[1] * a + k[2] * b; }
inline double PolynomialAt(const TMapPolynomial<6>& k, double a, double b) {
  return k[0] + k[1] * a + k[2] * b + k[3] * a * a + k[4] * a * b + k[5] * b * b;
}

// The two least-squares fits of the calibration quads of D, each direction its own:
// PixToGeo row 1 the latitude (northing), row 2 the longitude (easting) from the pixel
// (MapX, MapY); GeoToPix row 1 MapX, row 2 MapY from (latitude, longitude).  A row that
// cannot be fitted is 0, and the result false.  Defined for N = 3 and N = 6.
template <std::size_t N>
bool FitMapPolynomials(const TCalibData& D, std::array<TMapPolynomial<N>, 2>& PixToGeo,
                       std::array<TMapPolynomial<N>, 2>& GeoToPix);

}  // namespace qyr::detail
