// Geodetic basics: ellipsoid parameters, geocentric coordinates, datum shifts, UTM zones,
// transverse Mercator, UTM and UPS, checked against values computed once with
// GeographicLib and PROJ (geo/tables/make_geobasics_reference.py).
#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <cmath>
#include <limits>
#include <string>

#include "geo/QYR_geobasics.h"
#include "tests/support/values.h"
#include "tests/support/exception_message.h"

using namespace qyr;

namespace {

// Reference records, filled by the included table; Ell picks the ellipsoid for each geocentric or
// transverse Mercator case.
struct CartRef {
  TGeoEllipsoid Ell;
  double Lat, Long, H, X, Y, Z;
};
struct TMRef {
  TGeoEllipsoid Ell;
  double Lat, Long, x, y;
};
struct UTMRef {
  double Lat, Long;
  int Zone;
  bool South;
  double E, N;
};
struct UPSRef {
  double Lat, Long;
  bool South;
  double E, N;
};
// Row is a datum index and Known tells whether HelmertTransform is expected to handle it; the W
// fields are the expected results towards row 269 (WGS 1984), and the B fields are the results of
// the reverse leg from it.
struct DatumRef {
  int Row;
  bool Known;
  double Lat, Long, WLat, WLong, WH, BLat, BLong, BH, H;
};
#include "geobasics_reference.inc"

using qyrtest::kPi;
// The transverse Mercator functions take and return radians, and UTMCentralMeridian returns
// radians, while the UTM and UPS functions use degrees; kDeg converts between them.
constexpr double kDeg = kPi / 180.0;
// Metres per degree of latitude, enough to turn angle differences into distances.
constexpr double kMPerDeg = 111320.0;

}  // namespace

// The one-argument overloads take different quantities: RecipFlattening(double) takes e² and
// GeoEllEccSquared(double) takes a reciprocal flattening. A sphere, or e² of 0, reports a
// reciprocal flattening of 0, and rf 0 gives a minor axis equal to the major axis.
TEST(GeoBasics, EllipsoidParameters) {
  const auto& w = GeoEllipsoidData[TGeoEllipsoid::gelWGS84];
  EXPECT_NEAR(RecipFlattening(TGeoEllipsoid::gelWGS84), 298.257223563, 1e-6);
  EXPECT_NEAR(RecipFlattening(w.a, w.b), 298.257223563, 1e-6);
  EXPECT_EQ(RecipFlattening(TGeoEllipsoid::gelSphere), 0.0);
  EXPECT_EQ(RecipFlattening(6371000.0, 6371000.0), 0.0);
  EXPECT_NEAR(EllipsoidMinAxFlat(6378137.0, 298.257223563), w.b, 1e-5);
  EXPECT_EQ(EllipsoidMinAxFlat(6378137.0, 0.0), 6378137.0);
  EXPECT_EQ(GeoEllEccSquared(0.0), 0.0);
  double e2 = GeoEllEccSquared(TGeoEllipsoid::gelWGS84);
  EXPECT_NEAR(e2, 0.00669437999014, 1e-13);
  // The two axes can be given in either order and give the same e².
  EXPECT_NEAR(GeoEllEccSquared(w.b, w.a), e2, 1e-15);  // either order
  EXPECT_NEAR(GeoEllEccSquared(298.257223563), e2, 1e-13);
  EXPECT_NEAR(RecipFlattening(e2), 298.257223563, 1e-6);
  EXPECT_NEAR(EllipsoidMinAxEcc(w.a, e2), w.b, 1e-5);
  EXPECT_EQ(RecipFlattening(0.0), 0.0);
  EXPECT_EQ(GeoEllipsoidId[TGeoEllipsoid::gelNahrwan29], "gelNahrwan29");
  EXPECT_EQ(GeoEllipsoidName[TGeoEllipsoid::gelBess41Nam], "Bessel 1841 (Namibia)");
}

TEST(GeoBasics, EllipsoidParametersRefuseBadInput) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* What;
    std::function<void()> Call;
    const char* Message;
  } cases[] = {
      {"negative rf", [] { EllipsoidMinAxFlat(6378137.0, -1.0); }, "invalid reciprocal flattening"},
      // 0 < rf <= 1 gives a minor axis of zero or below.
      {"rf 0.5", [] { EllipsoidMinAxFlat(6378137.0, 0.5); }, "invalid reciprocal flattening"},
      {"rf 1", [] { EllipsoidMinAxFlat(6378137.0, 1.0); }, "invalid reciprocal flattening"},
      {"rf NaN", [nan] { EllipsoidMinAxFlat(6378137.0, nan); }, "invalid reciprocal flattening"},
      {"negative e2", [] { EllipsoidMinAxEcc(6378137.0, -0.01); }, "invalid eccentricity"},
      {"e2 below 0", [] { RecipFlattening(-1e-9); }, "invalid eccentricity"},
      {"e2 above 1", [] { RecipFlattening(1.5); }, "invalid eccentricity"},
  };
  // Each bad input throws EQYRGeoBasicsError, and MessageOf returns its message for comparison.
  for (const auto& c : cases) EXPECT_EQ(MessageOf<EQYRGeoBasicsError>(c.Call), c.Message) << c.What;
  // Just above 1 is accepted: b = a (1 - 1 / 1.0001) ≈ 6378137 × 0.0001 ≈ 638 m, still positive.
  EXPECT_GT(EllipsoidMinAxFlat(6378137.0, 1.0001), 0.0);
}

TEST(GeoBasics, GeocentricAgainstGeographicLib) {
  // Forward and inverse conversion must both match the reference: 1 mm for X, Y, Z and height,
  // 1e-9 degrees for the angles.
  for (const auto& r : kCartRef) {
    double X, Y, Z;
    GeoToCartesian(r.Lat, r.Long, r.H, r.Ell, X, Y, Z);
    EXPECT_NEAR(X, r.X, 1e-3) << r.Lat << " " << r.Long;
    EXPECT_NEAR(Y, r.Y, 1e-3) << r.Lat << " " << r.Long;
    EXPECT_NEAR(Z, r.Z, 1e-3) << r.Lat << " " << r.Long;
    double lat, lon, h;
    CartesianToGeo(r.X, r.Y, r.Z, r.Ell, lat, lon, h);
    EXPECT_NEAR(lat, r.Lat, 1e-9) << r.Lat << " " << r.Long;
    EXPECT_NEAR(lon, r.Long, 1e-9) << r.Lat << " " << r.Long;
    EXPECT_NEAR(h, r.H, 1e-3) << r.Lat << " " << r.Long;
  }
}

// On the polar axis longitude is undefined; the result is exactly ±90° and longitude 0, with
// height |Z| - b, so b + 10 gives 10 and b - 5 gives -5.
TEST(GeoBasics, CartesianOnThePolarAxisGivesThePole) {
  const double b = GeoEllipsoidData[TGeoEllipsoid::gelWGS84].b;
  struct Case {
    double Z, Lat, H;
  } cases[] = {{b + 10.0, 90.0, 10.0}, {-(b + 250.0), -90.0, 250.0}, {b - 5.0, 90.0, -5.0}};
  for (const auto& c : cases) {
    double lat, lon, h;
    CartesianToGeo(0.0, 0.0, c.Z, TGeoEllipsoid::gelWGS84, lat, lon, h);
    EXPECT_EQ(lat, c.Lat);
    EXPECT_EQ(lon, 0.0);
    EXPECT_NEAR(h, c.H, 1e-6);
  }
  double lat, lon, h;
  // A Z of the WGS84 polar radius, given on the sphere, must still yield finite latitude and
  // height.
  CartesianToGeo(0.0, 0.0, 6356752.314245, TGeoEllipsoid::gelSphere, lat, lon, h);
  EXPECT_FALSE(std::isnan(lat) || std::isnan(h));
}

TEST(GeoBasics, GeocentricRoundTripKeepsFarLongitudes) {
  // Longitudes past ±90° in both hemispheres must come back in their own quadrant, not mirrored
  // into the near half.
  for (double lon : {120.0, -150.0, 179.9, -91.0}) {
    double X, Y, Z, lat, lo, h;
    GeoToCartesian(-23.5, lon, 812.0, TGeoEllipsoid::gelInt24, X, Y, Z);
    CartesianToGeo(X, Y, Z, TGeoEllipsoid::gelInt24, lat, lo, h);
    EXPECT_NEAR(lo, lon, 1e-10);
    EXPECT_NEAR(lat, -23.5, 1e-10);
    EXPECT_NEAR(h, 812.0, 1e-4);
  }
}

TEST(GeoBasics, UTMZoneAndBand) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double kBelow180 = std::nextafter(180.0, 0.0);
  struct Case {
    double Lat, Long;
    int Zone;
    char Band;
  } cases[] = {
      {84.0, 10.0, 33, 'X'},  {84.01, 10.0, 0, ' '},  {50.0, 180.0, 0, ' '}, {50.0, -180.0, 1, 'U'},
      {60.0, 5.0, 32, 'V'},   {60.0, 2.9, 31, 'V'},   {60.0, 12.0, 33, 'V'}, {75.0, 8.9, 31, 'X'},
      {75.0, 9.0, 33, 'X'},   {75.0, 41.9, 37, 'X'},  {75.0, 42.0, 38, 'X'}, {72.0, 20.0, 33, 'X'},
      {-80.0, 0.0, 31, 'C'},  {-80.01, 0.0, 0, ' '},  {-72.1, 0.0, 31, 'C'}, {-72.0, 0.0, 31, 'D'},
      {-0.5, 0.0, 31, 'M'},   {0.0, 0.0, 31, 'N'},    {9.0, 0.0, 31, 'P'},   {47.0, 8.0, 32, 'T'},
      {nan, 8.0, 0, ' '},     {47.0, nan, 0, ' '},
      // The last double below 180 still lies in zone 60; the edges of the exceptions.
      {50.0, kBelow180, 60, 'U'}, {-80.0, kBelow180, 60, 'C'}, {84.0, kBelow180, 60, 'X'},
      {-80.0, -180.0, 1, 'C'},    {56.0, std::nextafter(3.0, 0.0), 31, 'V'}, {56.0, 3.0, 32, 'V'},
      {63.9, std::nextafter(12.0, 0.0), 32, 'V'}, {64.0, 5.0, 31, 'W'}, {84.0, std::nextafter(42.0, 0.0), 37, 'X'},
      {72.0, std::nextafter(0.0, -1.0), 30, 'X'}, {50.0, std::nextafter(6.0, 0.0), 31, 'U'},
      {50.0, std::nextafter(-174.0, -180.0), 1, 'U'}, {50.0, std::nextafter(174.0, 0.0), 59, 'U'},
  };
  // Zone 0 with band ' ' marks positions outside 80° S to 84° N, NaN inputs and longitude exactly
  // 180°, while -180° is zone 1. Within that range, bands are 8° tall, so -72.1 is C and -72 is D.
  // Between 56° and 64° N, longitudes from 3° to 12° go to 32V. From 72° N up, the zones are 31X
  // below 9°, 33X from 9°, and 37X up to 42°, where 38X begins.
  for (const auto& c : cases) {
    int zone = -1;
    char band = '?';
    GeoToUTMZone(c.Lat, c.Long, zone, band);
    EXPECT_EQ(zone, c.Zone) << c.Lat << " " << c.Long;
    EXPECT_EQ(band, c.Band) << c.Lat << " " << c.Long;
  }
  // The text form joins zone and band, and it is empty for positions outside the range.
  EXPECT_EQ(GeoToUTMZone(47.0, 8.0), "32T");
  EXPECT_EQ(GeoToUTMZone(-85.0, 8.0), "");
}

TEST(GeoBasics, UTMCentralMeridian) {
  struct Case {
    int Zone;
    double Deg;
  } cases[] = {{1, -177.0}, {31, 3.0}, {32, 9.0}, {60, 177.0}, {0, 0.0}, {61, 0.0}, {-5, 0.0}};
  // Zone z has its central meridian at 6z - 183°, so zone 1 gives -177° and zone 60 gives 177°;
  // zones outside 1..60 give 0.
  for (const auto& c : cases) EXPECT_NEAR(UTMCentralMeridian(c.Zone), c.Deg * kDeg, 1e-15) << c.Zone;
}

TEST(GeoBasics, TransverseMercatorAgainstExactProjection) {
  // The series hold to a fraction of a millimetre within 3 degrees of the central
  // meridian; beyond that the gap grows (docs/geo-data.md).
  for (const auto& r : kTMRef) {
    double x, y;
    LatLongToTM(r.Lat * kDeg, r.Long * kDeg, 0.0, r.Ell, x, y);
    // 0.5 mm within 3° of the central meridian and 5 cm beyond it; the inverse is only checked
    // inside the 3° strip.
    double tol = std::fabs(r.Long) <= 3.0 ? 5e-4 : 0.05;
    EXPECT_NEAR(x, r.x, tol) << r.Lat << " " << r.Long;
    EXPECT_NEAR(y, r.y, tol) << r.Lat << " " << r.Long;
    if (std::fabs(r.Long) > 3.0) continue;
    double lat, lon;
    TMToLatLong(r.x, r.y, 0.0, r.Ell, lat, lon);
    // Angle errors are turned into metres: latitude differences times 111320, longitude
    // differences also times cos(latitude), so both compare against the same 0.5 mm.
    EXPECT_NEAR(lat / kDeg * kMPerDeg, r.Lat * kMPerDeg, 5e-4) << r.Lat << " " << r.Long;
    EXPECT_NEAR(lon / kDeg * kMPerDeg * std::cos(r.Lat * kDeg), r.Long * kMPerDeg * std::cos(r.Lat * kDeg), 5e-4);
  }
}

TEST(GeoBasics, TMAtThePoleGivesThePole) {
  for (TGeoEllipsoid e : {TGeoEllipsoid::gelWGS84, TGeoEllipsoid::gelSphere}) {
    // Northing of the pole along the central meridian; the third argument of TMToLatLong is that
    // meridian, here 0.3 rad.
    double yPole = ArcLengthOfMeridian(kPi / 2.0, e);
    for (double sign : {1.0, -1.0}) {
      double lat, lon;
      TMToLatLong(0.0, sign * yPole, 0.3, e, lat, lon);
      EXPECT_NEAR(lat, sign * kPi / 2.0, 1e-12);
      EXPECT_NEAR(lon, 0.3, 1e-12);
      EXPECT_FALSE(std::isnan(lat) || std::isnan(lon));
    }
  }
}

TEST(GeoBasics, UTMAgainstGeographicLib) {
  for (const auto& r : kUTMRef) {
    int zone;
    double E, N;
    // The forward conversion chooses the zone itself; the inverse needs the zone and the
    // hemisphere flag from the reference.
    LatLongToUTM(r.Lat, r.Long, TGeoEllipsoid::gelWGS84, zone, E, N);
    EXPECT_EQ(zone, r.Zone);
    EXPECT_NEAR(E, r.E, 1e-3) << r.Lat << " " << r.Long;
    EXPECT_NEAR(N, r.N, 1e-3) << r.Lat << " " << r.Long;
    double lat, lon;
    UTMToLatLong(r.E, r.N, r.Zone, r.South, TGeoEllipsoid::gelWGS84, lat, lon);
    EXPECT_NEAR(lat * kMPerDeg, r.Lat * kMPerDeg, 1e-3);
    EXPECT_NEAR(lon * kMPerDeg * std::cos(r.Lat * kDeg), r.Long * kMPerDeg * std::cos(r.Lat * kDeg), 1e-3);
  }
}

// Positions on the edges of the longitude range project on their own zone's meridian and
// come back from it.
TEST(GeoBasics, UTMAtTheEdgesOfTheLongitudeRange) {
  // The last double below 180° belongs to zone 60, centred on 177°, and -180° belongs to zone 1,
  // centred on -177°, so each lies 3° from its own meridian rather than near a zone's far edge.
  const double below180 = std::nextafter(180.0, 0.0);
  struct Case {
    double Lat, Long;
    int Zone;
  } cases[] = {{50.0, below180, 60}, {-30.0, below180, 60}, {0.0, below180, 60}, {50.0, -180.0, 1}, {-45.0, -180.0, 1}};
  for (const auto& c : cases) {
    int zone;
    double E, N;
    LatLongToUTM(c.Lat, c.Long, TGeoEllipsoid::gelWGS84, zone, E, N);
    EXPECT_EQ(zone, c.Zone) << c.Lat << " " << c.Long;
    // Three degrees from the central meridian stay within a few hundred kilometres.
    EXPECT_GT(E, 100000.0) << c.Lat << " " << c.Long;
    EXPECT_LT(E, 900000.0) << c.Lat << " " << c.Long;
    double lat, lon;
    // The hemisphere flag follows the sign of the latitude.
    UTMToLatLong(E, N, zone, c.Lat < 0.0, TGeoEllipsoid::gelWGS84, lat, lon);
    EXPECT_NEAR(lat * kMPerDeg, c.Lat * kMPerDeg, 1e-3);
    EXPECT_NEAR(lon * kMPerDeg * std::cos(c.Lat * kDeg), c.Long * kMPerDeg * std::cos(c.Lat * kDeg), 1e-3);
  }
}

TEST(GeoBasics, UPSAgainstGeographicLibAndBack) {
  for (const auto& r : kUPSRef) {
    double E, N;
    LatLongToUPS(r.Lat, r.Long, TGeoEllipsoid::gelWGS84, E, N);
    EXPECT_NEAR(E, r.E, 1e-3) << r.Lat << " " << r.Long;
    EXPECT_NEAR(N, r.N, 1e-3) << r.Lat << " " << r.Long;
    double lat, lon;
    UPSToLatLong(r.E, r.N, r.South, TGeoEllipsoid::gelWGS84, lat, lon);
    EXPECT_NEAR(lat, r.Lat, 1e-9) << r.Lat << " " << r.Long;
    // At a pole the longitude is undefined, so only latitude is compared there.
    if (std::fabs(r.Lat) < 90.0) {
      EXPECT_NEAR(lon, r.Long, 1e-8) << r.Lat << " " << r.Long;
    }
  }
  double E, N;
  // The north pole maps onto the false origin, 2,000,000 m east and north.
  LatLongToUPS(90.0, 0.0, TGeoEllipsoid::gelWGS84, E, N);
  EXPECT_EQ(E, 2000000.0);
  EXPECT_EQ(N, 2000000.0);
  // Longitudes outside -180..180 are brought into range first.
  double E2, N2;
  // 200° is wrapped to -160° before projecting.
  LatLongToUPS(86.0, 200.0, TGeoEllipsoid::gelWGS84, E, N);
  LatLongToUPS(86.0, -160.0, TGeoEllipsoid::gelWGS84, E2, N2);
  EXPECT_NEAR(E, E2, 1e-6);
  EXPECT_NEAR(N, N2, 1e-6);
}

TEST(GeoBasics, HelmertResultCodesAndOutputs) {
  struct Case {
    int Src, Dst;
    double Lat, Long;
    int Code;
    bool Copied;  // the outputs hold the input position
  } cases[] = {
      {269, 269, 47.0, 8.0, 0, false},   {0, 269, 47.0, 8.0, -1, true},    {269, 272, 47.0, 8.0, -2, true},
      {0, 272, 47.0, 8.0, -2, true},     {269, 269, 91.0, 8.0, -3, false}, {269, 269, 91.0, 181.0, -4, false},
      {0, 272, 91.0, 181.0, -4, true},   {238, 269, 55.0, 37.0, -1, true}, {269, 238, 55.0, 37.0, -2, true},
  };
  // Outputs are seeded with -1 so that a write is visible. Code 0 means success; -1 means a source
  // row it cannot transform from, -2 an unusable destination row, -3 a latitude out of range and
  // -4 a longitude out of range. When several checks fail, the later one in that order is
  // reported: 0 to 272 gives -2, and with 91°/181° as well it gives -4. Datum failures copy the
  // input into the outputs; coordinate failures alone leave them untouched.
  for (const auto& c : cases) {
    double lat = -1, lon = -1, h = -1;
    int code = HelmertTransform(c.Src, c.Lat, c.Long, 250.0, c.Dst, lat, lon, h);
    EXPECT_EQ(code, c.Code) << c.Src << " " << c.Dst;
    if (c.Copied) {
      EXPECT_EQ(lat, c.Lat);
      EXPECT_EQ(lon, c.Long);
      EXPECT_EQ(h, 250.0);
    } else if (c.Code == 0) {
      // Transforming within the same datum returns the input unchanged, to rounding.
      EXPECT_NEAR(lat, c.Lat, 1e-10);
      EXPECT_NEAR(lon, c.Long, 1e-10);
      EXPECT_NEAR(h, 250.0, 1e-6);
    }
  }
}

TEST(GeoBasics, DatumRowsAgreeWithPROJ) {
  int checked = 0;
  for (const auto& r : kDatumRef) {
    double lat, lon, h;
    // Every row goes to row 269 (WGS 1984) and back again; rows not marked Known must return -1.
    int code = HelmertTransform(r.Row, r.Lat, r.Long, r.H, 269, lat, lon, h);
    if (!r.Known) {
      EXPECT_EQ(code, -1) << "row " << r.Row;
      continue;
    }
    ASSERT_EQ(code, 0) << "row " << r.Row;
    // Both legs are compared in metres, scaling longitude by cos(latitude), to within 1 mm.
    double c = std::cos(r.Lat * kDeg);
    EXPECT_NEAR(lat * kMPerDeg, r.WLat * kMPerDeg, 1e-3) << "row " << r.Row;
    EXPECT_NEAR(lon * kMPerDeg * c, r.WLong * kMPerDeg * c, 1e-3) << "row " << r.Row;
    EXPECT_NEAR(h, r.WH, 1e-3) << "row " << r.Row;
    // The back leg from WGS 1984 applies the negated parameters.
    code = HelmertTransform(269, r.Lat, r.Long, r.H, r.Row, lat, lon, h);
    EXPECT_EQ(code, 0);
    EXPECT_NEAR(lat * kMPerDeg, r.BLat * kMPerDeg, 1e-3) << "row " << r.Row;
    EXPECT_NEAR(lon * kMPerDeg * c, r.BLong * kMPerDeg * c, 1e-3) << "row " << r.Row;
    EXPECT_NEAR(h, r.BH, 1e-3) << "row " << r.Row;
    ++checked;
  }
  // The reference table covers every datum row, and at least one row must actually have been
  // transformed.
  EXPECT_EQ(sizeof(kDatumRef) / sizeof(kDatumRef[0]), static_cast<size_t>(NumGeoDatums));
  EXPECT_GT(checked, 0);
}

TEST(GeoBasics, CountryTable) {
  struct Case {
    int Index;
    const char* Name;
    const char* Fips;
    const char* Iso2;
    const char* Iso3;
    double CLat, CLong;
    const char* Capital;
    double CapLat, CapLong;
    int CapAlt;
  } cases[] = {
      {0, "Afghanistan", "af", "af", "afg", 33.0, 65.0, "Kabul", 34.5309, 69.1368, 1807},
      {7, "Antarctica", "ay", "aq", "ata", -90.0, 0.0, "", -90.0, 0.0, 0},
      {32, "Burkina Faso", "uv", "bf", "bfa", 13.0, -2.0, "Ouagadougou", 12.364, -1.5283, 305},
      {217, "United Kingdom", "uk", "gb", "gbr", 54.0, -2.0, "London", 51.5275, -0.119, 14},
      {218, "United States", "us", "us", "usa", 38.0, -97.0, "Washington, DC", 38.9051, -77.0162, 2},
  };
  for (const auto& c : cases) {
    // Spot rows compare every field exactly; Antarctica has no capital and uses the pole as its
    // capital position.
    const TCountryData& d = CountryData[c.Index];
    EXPECT_EQ(d.Name, c.Name);
    EXPECT_EQ(d.Fips10, c.Fips);
    EXPECT_EQ(d.ISO3166_2, c.Iso2);
    EXPECT_EQ(d.ISO3166_3, c.Iso3);
    EXPECT_EQ(d.CLat, c.CLat);
    EXPECT_EQ(d.CLong, c.CLong);
    EXPECT_EQ(d.Capital, c.Capital);
    EXPECT_EQ(d.CapLat, c.CapLat);
    EXPECT_EQ(d.CapLong, c.CapLong);
    EXPECT_EQ(d.CapAlt, c.CapAlt);
  }
  EXPECT_EQ(CountryData[230].Name, "Zimbabwe");
  // Every row must keep the field length limits, have two-letter and three-letter codes with the
  // latter in lowercase, and have a capital position within ±90° and ±180°.
  for (const auto& d : CountryData) {
    EXPECT_LE(d.Name.size(), 40u);
    EXPECT_LE(d.Capital.size(), 31u);
    EXPECT_EQ(d.ISO3166_2.size(), 2u) << d.Name;
    EXPECT_EQ(d.ISO3166_3.size(), 3u) << d.Name;
    for (char ch : d.ISO3166_3) EXPECT_TRUE(std::islower(static_cast<unsigned char>(ch))) << d.Name;
    EXPECT_TRUE(d.CapLat >= -90.0 && d.CapLat <= 90.0 && d.CapLong >= -180.0 && d.CapLong <= 180.0);
  }
}
