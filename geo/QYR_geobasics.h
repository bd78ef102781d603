// Geodetic basics: reference ellipsoids, local datums with their shifts to WGS 1984, a
// country reference table, and the conversions between geographic, geocentric,
// transverse Mercator, UTM and UPS coordinates.  The routines are pure functions over
// constant tables.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/QYR_qyrbase.h"
#include "platform/Export.h"

QYR_PUBLIC_BEGIN
namespace qyr {

class EQYRGeoBasicsError : public EQYRError {
 public:
  using EQYRError::EQYRError;
};

enum class THemisphere { hemiNorth, hemiSouth };

enum class TGeoEllipsoid {
  gelWGS84, gelWGS72, gelWGS66, gelWGS60, gelClrk80RGS, gelClrk66, gelBess41, gelBess41Jap,
  gelBess41Nam, gelNewInt67, gelInt24, gelEver69, gelEver56, gelEver48, gelEver30Ind, gelEverPak,
  gelEverest, gelGRS80, gelAiry30, gelModifAiry, gelFish68, gelFish60, gelModifFish60, gelAuNat65,
  gelKrass40, gelHough60, gelSphere, gelIndo74, gelHelm06, gelSGS85, gelSAm69, gelATS77,
  gelAuthSph, gelBesselMod, gelCGCS2000, gelClrk58, gelClrk66Mich, gelClrk80, gelClrk80Arc,
  gelClrk80Benoit, gelClrk80IGN, gelClrk80intfoot, gelClrk80SGA22, gelDan76, gelEver30, gelEver75,
  gelGEM10C, gelGRS67, gelGRS67Mod, gelHughes80, gelIAG75, gelInt24AuthSph, gelOSU86F, gelOSU91A,
  gelPlessis17, gelPopVisSphere, gelPZ90, gelStruve60, gelWarOffice, gelHongKong63, gelNahrwan29
};
constexpr int32_t NumGeoEllipsoids = 61;

// A table with one entry per ellipsoid, indexed by the enumeration.
template <class T>
struct TGeoEllipsoidTable {
  std::array<T, NumGeoEllipsoids> Items;
  constexpr const T& operator[](TGeoEllipsoid e) const { return Items[static_cast<std::size_t>(e)]; }
};

// The two axes of an ellipsoid in metres (a = b for a sphere).
struct TGeoEllipsoidAxes {
  double a = 0.0;  // semi-major axis
  double b = 0.0;  // semi-minor axis
};

extern const TGeoEllipsoidTable<TGeoEllipsoidAxes> GeoEllipsoidData;
// The enumeration value's name, the ellipsoid's key in documents.
extern const TGeoEllipsoidTable<std::string_view> GeoEllipsoidId;
extern const TGeoEllipsoidTable<std::string_view> GeoEllipsoidName;

// Number of rows of the datum table; the row number (1..NumGeoDatums) is the datum
// argument of HelmertTransform.  Row 269 is WGS 1984, row 268 WGS 1972.  The table
// itself (names, regions, ellipsoids and shifts) is private to the unit: no routine
// gives a datum's name (docs/geo-data.md lists the numbers with their names).
constexpr int32_t NumGeoDatums = 271;

struct TCountryData {
  std::string_view Name;       // at most 40 characters
  std::string_view Fips10;     // FIPS 10-4 code, lower case
  std::string_view ISO3166_2;  // ISO 3166-1 alpha-2, lower case
  std::string_view ISO3166_3;  // ISO 3166-1 alpha-3, lower case
  double CLat = 0.0;           // a central position of the country, degrees
  double CLong = 0.0;
  std::string_view Capital;    // at most 31 characters
  double CapLat = 0.0;
  double CapLong = 0.0;
  int32_t CapAlt = 0;          // metres
};
constexpr int32_t NumCountries = 231;
// Reference rows in the alphabetical order of Name, indexed from 0.
extern const std::array<TCountryData, NumCountries> CountryData;

// ---- ellipsoid parameters
double EllipsoidMinAxFlat(double MajorAx, double RecipFlat);
double EllipsoidMinAxEcc(double MajorAx, double EccSquared);
double GeoEllEccSquared(TGeoEllipsoid Ellipsoid);
double GeoEllEccSquared(double Axis1, double Axis2);
double GeoEllEccSquared(double RecipFlat);
double RecipFlattening(TGeoEllipsoid Ellipsoid);
double RecipFlattening(double MajorAx, double MinorAx);
double RecipFlattening(double EccSquared);

// ---- geocentric coordinates (degrees, metres)
void GeoToCartesian(double Lat, double Long, double Height, TGeoEllipsoid Ellipsoid, double& X, double& Y,
                    double& Z);
void CartesianToGeo(double X, double Y, double Z, TGeoEllipsoid Ellipsoid, double& Lat, double& Long,
                    double& Height);

// Datum transformation through geocentric coordinates (degrees, metres; the height is
// ellipsoidal).  0 on success; -1 source datum, -2 destination datum (out of
// 1..NumGeoDatums or without known shift), -3 latitude outside -90..90, -4 longitude
// outside -180..180 (a later failing test overwrites an earlier code).  Without a usable
// datum the outputs receive the input position.
int32_t HelmertTransform(int32_t SourceDatum, double Lat, double Long, double Height, int32_t DestDatum,
                         double& LatOut, double& LongOut, double& HeightOut);

// ---- UTM zones and projections
// Latitudes and longitudes are degrees in the UTM and UPS routines and in GeoToUTMZone,
// radians in UTMCentralMeridian, ArcLengthOfMeridian and the transverse Mercator
// routines.  Lengths, eastings and northings are metres.

// Zone 0 and a blank band outside 80 degrees south to 84 degrees north and for longitudes
// outside -180 (included) to 180 (excluded); the string form is empty then.
void GeoToUTMZone(double Lat, double Long, int32_t& Zone, char& Band);
std::string GeoToUTMZone(double Lat, double Long);
// The zone's central meridian in radians; 0 for a zone outside 1..60.
double UTMCentralMeridian(int32_t Zone);
// The meridian arc from the equator to the latitude (radians), in metres.
double ArcLengthOfMeridian(double Lat, TGeoEllipsoid Ellipsoid);
// Transverse Mercator at scale 1: latitude, longitude and central meridian in radians.
void LatLongToTM(double Lat, double Long, double CentralMeridian, TGeoEllipsoid Ellipsoid, double& x, double& y);
void TMToLatLong(double x, double y, double CentralMeridian, TGeoEllipsoid Ellipsoid, double& Lat, double& Long);
// UTM (scale 0.9996, false easting 500000 m, false northing 10000000 m in the south).
// The zone is not checked: a zone outside 1..60 is taken with the central meridian 0.
void UTMToLatLong(double Easting, double Northing, int32_t Zone, bool SouthHemi, TGeoEllipsoid Ellipsoid,
                  double& Lat, double& Long);
// The zone is the position's own (GeoToUTMZone); 0 outside the UTM latitudes.
void LatLongToUTM(double Lat, double Long, TGeoEllipsoid Ellipsoid, int32_t& Zone, double& Easting,
                  double& Northing);
// UPS (scale 0.994, false easting and northing 2000000 m).
void UPSToLatLong(double Easting, double Northing, bool SouthHemi, TGeoEllipsoid Ellipsoid, double& Lat,
                  double& Long);
void LatLongToUPS(double Lat, double Long, TGeoEllipsoid Ellipsoid, double& Easting, double& Northing);

}  // namespace qyr
QYR_PUBLIC_END
