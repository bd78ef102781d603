// Geodetic basics: ellipsoid, datum and country tables and the coordinate conversions.
#include "geo/QYR_geobasics.h"

#include <cmath>
#include <limits>

namespace qyr {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDegToRad = kPi / 180.0;
constexpr double kRadToDeg = 180.0 / kPi;
// Converts the arc-second rotations of the datum table into radians.
constexpr double kArcSecToRad = kPi / 180.0 / 3600.0;

// One row of the datum table: the seven parameters take geocentric coordinates of the
// datum into WGS 1984 (metres, parts per million, arc seconds).  A row without a known
// shift (Known false) keeps its name, region and ellipsoid and is refused by
// HelmertTransform.
struct TGeoDatum {
  std::string_view Name;
  std::string_view Region;
  TGeoEllipsoid Ellipsoid;
  bool Known;
  double dX, dY, dZ, Scale, rX, rY, rZ;
};

}  // namespace

// Each row is indexed by TGeoEllipsoid and holds the semi-major axis a and semi-minor axis b in
// metres; spheres have a == b. The order must match GeoEllipsoidId and GeoEllipsoidName row for
// row.
const TGeoEllipsoidTable<TGeoEllipsoidAxes> GeoEllipsoidData = {{{
    {6378137.0, 6356752.314245},  // 0 gelWGS84
    {6378135.0, 6356750.519915},  // 1 gelWGS72
    {6378145.0, 6356759.769356},  // 2 gelWGS66
    {6378165.0, 6356783.286959},  // 3 gelWGS60
    {6378249.145, 6356514.86955},  // 4 gelClrk80RGS
    {6378206.4, 6356583.8},  // 5 gelClrk66
    {6377397.155, 6356078.96284},  // 6 gelBess41
    {6377397.155, 6356078.963},  // 7 gelBess41Jap
    {6377483.865, 6356165.382966},  // 8 gelBess41Nam
    {6378157.5, 6356772.2},  // 9 gelNewInt67
    {6378388.0, 6356911.94613},  // 10 gelInt24
    {6377295.664, 6356094.667915},  // 11 gelEver69
    {6377301.243, 6356100.228368},  // 12 gelEver56
    {6377304.063, 6356103.039},  // 13 gelEver48
    {6377276.3452, 6356075.4133},  // 14 gelEver30Ind
    {6377309.613, 6356108.570542},  // 15 gelEverPak
    {6377298.556, 6356097.550301},  // 16 gelEverest
    {6378137.0, 6356752.31414},  // 17 gelGRS80
    {6377563.396, 6356256.91},  // 18 gelAiry30
    {6377340.189, 6356034.448},  // 19 gelModifAiry
    {6378150.0, 6356768.337303},  // 20 gelFish68
    {6378166.0, 6356784.283666},  // 21 gelFish60
    {6378155.0, 6356773.3205},  // 22 gelModifFish60
    {6378160.0, 6356774.719},  // 23 gelAuNat65
    {6378245.0, 6356863.0188},  // 24 gelKrass40
    {6378270.0, 6356794.343479},  // 25 gelHough60
    {6370997.0, 6370997.0},  // 26 gelSphere
    {6378160.0, 6356774.504086},  // 27 gelIndo74
    {6378200.0, 6356818.169628},  // 28 gelHelm06
    {6378136.0, 6356751.301569},  // 29 gelSGS85
    {6378160.0, 6356774.719},  // 30 gelSAm69
    {6378135.0, 6356750.304922},  // 31 gelATS77
    {6371000.0, 6371000.0},  // 32 gelAuthSph
    {6377492.018, 6356173.508713},  // 33 gelBesselMod
    {6378137.0, 6356752.31414},  // 34 gelCGCS2000
    {6378293.6452, 6356617.987671},  // 35 gelClrk58
    {6378450.0475, 6356826.62144},  // 36 gelClrk66Mich
    {6378249.1448, 6356514.966196},  // 37 gelClrk80
    {6378249.145, 6356514.966399},  // 38 gelClrk80Arc
    {6378300.789, 6356566.435},  // 39 gelClrk80Benoit
    {6378249.2, 6356515.0},  // 40 gelClrk80IGN
    {6378306.3696, 6356571.996},  // 41 gelClrk80intfoot
    {6378249.2, 6356514.996942},  // 42 gelClrk80SGA22
    {6377019.2567, 6355762.525844},  // 43 gelDan76
    {6377299.3656, 6356098.35901},  // 44 gelEver30
    {6377299.151, 6356098.14512},  // 45 gelEver75
    {6378137.0, 6356752.314245},  // 46 gelGEM10C
    {6378160.0, 6356774.516091},  // 47 gelGRS67
    {6378160.0, 6356774.719195},  // 48 gelGRS67Mod
    {6378273.0, 6356889.449},  // 49 gelHughes80
    {6378140.0, 6356755.288158},  // 50 gelIAG75
    {6371228.0, 6371228.0},  // 51 gelInt24AuthSph
    {6378136.2, 6356751.516927},  // 52 gelOSU86F
    {6378136.3, 6356751.616592},  // 53 gelOSU91A
    {6376523.0, 6355862.933256},  // 54 gelPlessis17
    {6378137.0, 6378137.0},  // 55 gelPopVisSphere
    {6378136.0, 6356751.361746},  // 56 gelPZ90
    {6378298.3, 6356657.14267},  // 57 gelStruve60
    {6378300.0, 6356751.689189},  // 58 gelWarOffice
    {6378235.6, 6356560.13971},  // 59 gelHongKong63
    {6378300.782, 6356566.42744},  // 60 gelNahrwan29
}}};

// The identifiers of the ellipsoids, in the row order of GeoEllipsoidData.
const TGeoEllipsoidTable<std::string_view> GeoEllipsoidId = {{{
    "gelWGS84",
    "gelWGS72",
    "gelWGS66",
    "gelWGS60",
    "gelClrk80RGS",
    "gelClrk66",
    "gelBess41",
    "gelBess41Jap",
    "gelBess41Nam",
    "gelNewInt67",
    "gelInt24",
    "gelEver69",
    "gelEver56",
    "gelEver48",
    "gelEver30Ind",
    "gelEverPak",
    "gelEverest",
    "gelGRS80",
    "gelAiry30",
    "gelModifAiry",
    "gelFish68",
    "gelFish60",
    "gelModifFish60",
    "gelAuNat65",
    "gelKrass40",
    "gelHough60",
    "gelSphere",
    "gelIndo74",
    "gelHelm06",
    "gelSGS85",
    "gelSAm69",
    "gelATS77",
    "gelAuthSph",
    "gelBesselMod",
    "gelCGCS2000",
    "gelClrk58",
    "gelClrk66Mich",
    "gelClrk80",
    "gelClrk80Arc",
    "gelClrk80Benoit",
    "gelClrk80IGN",
    "gelClrk80intfoot",
    "gelClrk80SGA22",
    "gelDan76",
    "gelEver30",
    "gelEver75",
    "gelGEM10C",
    "gelGRS67",
    "gelGRS67Mod",
    "gelHughes80",
    "gelIAG75",
    "gelInt24AuthSph",
    "gelOSU86F",
    "gelOSU91A",
    "gelPlessis17",
    "gelPopVisSphere",
    "gelPZ90",
    "gelStruve60",
    "gelWarOffice",
    "gelHongKong63",
    "gelNahrwan29",
}}};

// The display names, in the same row order.
const TGeoEllipsoidTable<std::string_view> GeoEllipsoidName = {{{
    "WGS 1984",
    "WGS 1972",
    "WGS 1966",
    "WGS 1960",
    "Clarke 1880 RGS",
    "Clarke 1866",
    "Bessel 1841",
    "Bessel 1841 (Japan)",
    "Bessel 1841 (Namibia)",
    "New International 1967",
    "International 1924",
    "Everest 1969 (Malaysia)",
    "Everest 1956 (India)",
    "Everest 1948",
    "Everest 1830 (India 1937 adj.)",
    "Everest (Pakistan)",
    "Everest (1967 Definition)",
    "GRS 1980",
    "Airy 1830",
    "Modified Airy",
    "Fisher 1968",
    "Fisher 1960",
    "Modified Fisher 1960",
    "Australian Nat 1965",
    "Krassovsky 1940",
    "Hough 1960",
    "Normal Sphere",
    "Indonesian 1974",
    "Helmert 1906",
    "SGS 1985",
    "South American 1969",
    "ATS77",
    "Authalic Sphere",
    "Bessel Modified",
    "CGCS2000",
    "Clarke 1858",
    "Clarke 1866 Michigan",
    "Clarke 1880",
    "Clarke 1880 (Arc)",
    "Clarke 1880 (Benoit)",
    "Clarke 1880 (IGN)",
    "Clarke 1880 (international foot)",
    "Clarke 1880 (SGA 1922)",
    "Danish 1876",
    "Everest (1830 Definition)",
    "Everest 1830 (1975 Definition)",
    "GEM 10C",
    "GRS 1967",
    "GRS 1967 Modified",
    "Hughes 1980",
    "IAG 1975",
    "International 1924 Authalic Sphere",
    "OSU86F",
    "OSU91A",
    "Plessis 1817",
    "Popular Visualisation Sphere",
    "PZ-90",
    "Struve 1860",
    "War Office",
    "Hong Kong 1963",
    "Nahrwan 1929",
}}};

// GeoDatumData (unit-private) and CountryData, written by geo/tables/make_geobasics_tables.py.
#include "geo/tables/geobasics_tables.inc"

// ---------------------------------------------------------------- ellipsoid parameters

double EllipsoidMinAxFlat(double MajorAx, double RecipFlat) {
  // rf in (0, 1] would give a semi-minor axis of zero or below.
  if (!(RecipFlat >= 0.0) || (RecipFlat > 0.0 && RecipFlat <= 1.0))
    throw EQYRGeoBasicsError("invalid reciprocal flattening");
  // A reciprocal flattening of 0 stands for a sphere, so the minor axis equals the major one.
  if (RecipFlat == 0.0) return MajorAx;
  // b = a(1 − 1/rf). Example: a = 6378137 with rf = 298.257223563 gives b ≈ 6356752.314.
  return MajorAx * (1.0 - 1.0 / RecipFlat);
}

double EllipsoidMinAxEcc(double MajorAx, double EccSquared) {
  // Only negative values and NaN are refused here.
  if (!(EccSquared >= 0.0)) throw EQYRGeoBasicsError("invalid eccentricity");
  return MajorAx * std::sqrt(1.0 - EccSquared);
}

double GeoEllEccSquared(TGeoEllipsoid Ellipsoid) {
  const TGeoEllipsoidAxes& e = GeoEllipsoidData[Ellipsoid];
  // e² = 1 − b²/a², read from the table row.
  return 1.0 - (e.b * e.b) / (e.a * e.a);
}

double GeoEllEccSquared(double Axis1, double Axis2) {
  // The order of the two axes does not matter: the ratio is always the smaller over the larger.
  // Example: 6378137 and 6356752.314 give q ≈ 0.99665 and e² ≈ 0.00669.
  double lo = std::min(Axis1, Axis2);
  double hi = std::max(Axis1, Axis2);
  double q = lo / hi;
  return 1.0 - q * q;
}

double GeoEllEccSquared(double RecipFlat) {
  // 0 stands for a sphere; otherwise e² = 2f − f² with f = 1/rf.
  if (RecipFlat == 0.0) return 0.0;
  double f = 1.0 / RecipFlat;
  return 2.0 * f - f * f;
}

double RecipFlattening(TGeoEllipsoid Ellipsoid) {
  const TGeoEllipsoidAxes& e = GeoEllipsoidData[Ellipsoid];
  return RecipFlattening(e.a, e.b);
}

double RecipFlattening(double MajorAx, double MinorAx) {
  // Equal axes (a sphere) return 0 rather than divide by zero.
  if (MajorAx == MinorAx) return 0.0;
  // rf = 1/f with f = 1 − b/a, that is a/(a − b).
  return 1.0 / (1.0 - MinorAx / MajorAx);
}

double RecipFlattening(double EccSquared) {
  if (!(EccSquared >= 0.0 && EccSquared <= 1.0)) throw EQYRGeoBasicsError("invalid eccentricity");
  if (EccSquared == 0.0) return 0.0;
  // Uses b/a = √(1 − e²), so f = 1 − √(1 − e²). e² = 0 returns 0 for a sphere.
  return 1.0 / (1.0 - std::sqrt(1.0 - EccSquared));
}

// ---------------------------------------------------------------- geocentric coordinates

void GeoToCartesian(double Lat, double Long, double Height, TGeoEllipsoid Ellipsoid, double& X, double& Y,
                    double& Z) {
  // Latitude and longitude are in degrees and the height in metres. N is the radius of curvature
  // in the prime vertical, and the Z term uses N(1 − e²). Example: (0, 0, 0) gives X = a, Y = Z =
  // 0.
  const TGeoEllipsoidAxes& e = GeoEllipsoidData[Ellipsoid];
  double e2 = 1.0 - (e.b * e.b) / (e.a * e.a);
  double phi = Lat * kDegToRad;
  double lam = Long * kDegToRad;
  double sphi = std::sin(phi);
  double cphi = std::cos(phi);
  double N = e.a / std::sqrt(1.0 - e2 * sphi * sphi);
  X = (N + Height) * cphi * std::cos(lam);
  Y = (N + Height) * cphi * std::sin(lam);
  Z = (N * (1.0 - e2) + Height) * sphi;
}

void CartesianToGeo(double X, double Y, double Z, TGeoEllipsoid Ellipsoid, double& Lat, double& Long,
                    double& Height) {
  const TGeoEllipsoidAxes& e = GeoEllipsoidData[Ellipsoid];
  double p = std::sqrt(X * X + Y * Y);
  if (p == 0.0) {
    // On the polar axis the closed formula divides by zero: the point lies above or
    // below a pole (the centre counts as the North Pole's axis), longitude 0.
    Lat = (Z < 0.0) ? -90.0 : 90.0;
    Long = 0.0;
    Height = std::fabs(Z) - e.b;
    return;
  }
  double e2 = 1.0 - (e.b * e.b) / (e.a * e.a);
  // On a sphere q is forced to 1, which also makes e² zero.
  double q = (e.a == e.b) ? 1.0 : e.b / e.a;  // 1 - f
  double r = std::sqrt(p * p + Z * Z);
  // u approximates the parametric latitude in one step; the next line derives the geodetic
  // latitude from it without iterating.
  double u = std::atan((Z / p) * (q + e2 * e.a / r));
  double su = std::sin(u);
  double cu = std::cos(u);
  double phi = std::atan((Z * q + e2 * e.a * su * su * su) / (q * (p - e2 * e.a * cu * cu * cu)));
  double sphi = std::sin(phi);
  // The height is measured along the normal of the ellipsoid at phi.
  Height = p * std::cos(phi) + Z * sphi - e.a * std::sqrt(1.0 - e2 * sphi * sphi);
  Lat = phi * kRadToDeg;
  // atan2 gives longitudes in (−180, 180].
  Long = std::atan2(Y, X) * kRadToDeg;
}

// ---------------------------------------------------------------- datum transformation

int32_t HelmertTransform(int32_t SourceDatum, double Lat, double Long, double Height, int32_t DestDatum,
                         double& LatOut, double& LongOut, double& HeightOut) {
  // Datum numbers are 1-based rows of GeoDatumData, and a row must have Known set. Later checks
  // overwrite the code, so a bad latitude and a bad longitude together return −4.
  auto usable = [](int32_t d) { return d >= 1 && d <= NumGeoDatums && GeoDatumData[d - 1].Known; };
  int32_t code = 0;
  bool srcOk = usable(SourceDatum);
  bool dstOk = usable(DestDatum);
  if (!srcOk) code = -1;
  if (!dstOk) code = -2;
  if (!(Lat >= -90.0 && Lat <= 90.0)) code = -3;
  if (!(Long >= -180.0 && Long <= 180.0)) code = -4;
  // Only a datum failure returns early, with the input copied to the output. A latitude or
  // longitude out of range only sets the code, and the transformation still runs.
  if (!srcOk || !dstOk) {
    LatOut = Lat;
    LongOut = Long;
    HeightOut = Height;
    return code;
  }
  const TGeoDatum& s = GeoDatumData[SourceDatum - 1];
  const TGeoDatum& d = GeoDatumData[DestDatum - 1];
  double X, Y, Z;
  GeoToCartesian(Lat, Long, Height, s.Ellipsoid, X, Y, Z);
  // The forward step into WGS 1984 uses the small-angle rotation matrix, the scale 1 + s·10⁻⁶ with
  // s in ppm, and then adds the shift.
  double rx = s.rX * kArcSecToRad, ry = s.rY * kArcSecToRad, rz = s.rZ * kArcSecToRad;
  double m = 1.0 + s.Scale * 1e-6;
  double X1 = m * (X - rz * Y + ry * Z) + s.dX;
  double Y1 = m * (rz * X + Y - rx * Z) + s.dY;
  double Z1 = m * (-ry * X + rx * Y + Z) + s.dZ;
  rx = d.rX * kArcSecToRad;
  ry = d.rY * kArcSecToRad;
  rz = d.rZ * kArcSecToRad;
  // The step out of WGS 1984 takes the destination's parameters with the transposed rotation, the
  // scale 1 − s·10⁻⁶ and a subtracted shift, which undoes the forward step to first order.
  m = 1.0 - d.Scale * 1e-6;
  double X2 = m * (X1 + rz * Y1 - ry * Z1) - d.dX;
  double Y2 = m * (-rz * X1 + Y1 + rx * Z1) - d.dY;
  double Z2 = m * (ry * X1 - rx * Y1 + Z1) - d.dZ;
  CartesianToGeo(X2, Y2, Z2, d.Ellipsoid, LatOut, LongOut, HeightOut);
  return code;
}

// ---------------------------------------------------------------- UTM zones

void GeoToUTMZone(double Lat, double Long, int32_t& Zone, char& Band) {
  Zone = 0;
  Band = ' ';
  // Written so that NaN fails every test and keeps zone 0.
  if (!(Lat >= -80.0 && Lat <= 84.0 && Long >= -180.0 && Long < 180.0)) return;
  // k counts 8-degree bands from 80°S. Example: latitude 45 gives 125/8 = 15.
  int32_t k = static_cast<int32_t>(std::floor(Lat + 80.0)) / 8;
  if (k >= 6) ++k;
  if (k >= 12) ++k;
  // 72° to 84° share band 'X': at latitude 84, k = 20 becomes 22 and is clamped to 21.
  if (k > 21) k = 21;
  Band = static_cast<char>(67 + k);
  // The zone is floor((Long + 180) / 6) + 1.  The sum Long + 180 rounds (just below 180 to
  // 360, which gave zone 61), and so may a quotient; the zone's western edge 6w is exact,
  // so comparing Long with it settles w.
  double w = std::floor(Long / 6.0);
  if (6.0 * w > Long)
    w -= 1.0;
  else if (6.0 * (w + 1.0) <= Long)
    w += 1.0;
  // floor((Long + 180)/6) + 1 equals w + 31. Example: longitude −0.5 gives w = −1 and zone 30.
  Zone = static_cast<int32_t>(w) + 31;
  // The UTM grid's exceptions for Norway (band V) and Svalbard (band X). In band X only the odd
  // zones 31, 33, 35 and 37 are used. Example: longitude 8 gives floor(11/12) = 0 and zone 31;
  // longitude 21 gives zone 35.
  if (Band == 'V' && Long >= 3.0 && Long < 12.0) Zone = 32;
  if (Band == 'X' && Long >= 0.0 && Long < 42.0)
    Zone = 2 * static_cast<int32_t>(std::floor((Long + 3.0) / 12.0)) + 31;
}

std::string GeoToUTMZone(double Lat, double Long) {
  int32_t zone;
  char band;
  GeoToUTMZone(Lat, Long, zone, band);
  // Positions outside 80°S..84°N give an empty string. Example: (45, 10) gives "32T".
  if (zone == 0) return std::string();
  return std::to_string(zone) + band;
}

double UTMCentralMeridian(int32_t Zone) {
  // The result is in radians; a zone outside 1..60 gives 0. Example: zone 32 gives 6·32 − 183 =
  // 9°.
  if (Zone < 1 || Zone > 60) return 0.0;
  return (6.0 * Zone - 183.0) * kDegToRad;
}

// ---------------------------------------------------------------- transverse Mercator

double ArcLengthOfMeridian(double Lat, TGeoEllipsoid Ellipsoid) {
  const TGeoEllipsoidAxes& e = GeoEllipsoidData[Ellipsoid];
  double n = (e.a - e.b) / (e.a + e.b);
  double n2 = n * n, n3 = n2 * n, n4 = n3 * n, n5 = n4 * n;
  double alpha = (e.a + e.b) / 2.0 * (1.0 + n2 / 4.0 + n4 / 64.0);
  double beta = -3.0 * n / 2.0 + 9.0 * n3 / 16.0 - 3.0 * n5 / 32.0;
  double gamma = 15.0 * n2 / 16.0 - 15.0 * n4 / 32.0;
  double delta = -35.0 * n3 / 48.0 + 105.0 * n5 / 256.0;
  double eps = 315.0 * n4 / 512.0;
  return alpha * (Lat + beta * std::sin(2.0 * Lat) + gamma * std::sin(4.0 * Lat) + delta * std::sin(6.0 * Lat) +
                  eps * std::sin(8.0 * Lat));
}

namespace {

// Inverts ArcLengthOfMeridian with the matching series: it returns the latitude, in radians, whose
// meridian arc equals y metres.
double FootpointLatitude(TGeoEllipsoid Ellipsoid, double y) {
  const TGeoEllipsoidAxes& e = GeoEllipsoidData[Ellipsoid];
  double n = (e.a - e.b) / (e.a + e.b);
  double n2 = n * n, n3 = n2 * n, n4 = n3 * n, n5 = n4 * n;
  double alpha = (e.a + e.b) / 2.0 * (1.0 + n2 / 4.0 + n4 / 64.0);
  double yy = y / alpha;
  double beta = 3.0 * n / 2.0 - 27.0 * n3 / 32.0 + 269.0 * n5 / 512.0;
  double gamma = 21.0 * n2 / 16.0 - 55.0 * n4 / 32.0;
  double delta = 151.0 * n3 / 96.0 - 417.0 * n5 / 128.0;
  double eps = 1097.0 * n4 / 512.0;
  return yy + beta * std::sin(2.0 * yy) + gamma * std::sin(4.0 * yy) + delta * std::sin(6.0 * yy) +
         eps * std::sin(8.0 * yy);
}

}  // namespace

// All angles are in radians. x and y are plain transverse Mercator metres, with no scale factor
// and no false origin; UTM adds both. nu2 is ep2·cos², and N = a²/(b√(1 + nu2)) is the prime
// vertical radius.
void LatLongToTM(double Lat, double Long, double CentralMeridian, TGeoEllipsoid Ellipsoid, double& x, double& y) {
  const TGeoEllipsoidAxes& e = GeoEllipsoidData[Ellipsoid];
  double ep2 = (e.a * e.a - e.b * e.b) / (e.b * e.b);
  double c = std::cos(Lat);
  double nu2 = ep2 * c * c;
  double N = e.a * e.a / (e.b * std::sqrt(1.0 + nu2));
  double t = std::tan(Lat);
  double t2 = t * t;
  double t4 = t2 * t2;
  double t6 = t4 * t2;
  double l = Long - CentralMeridian;
  double l2 = l * l, l3 = l2 * l, l4 = l3 * l, l5 = l4 * l, l6 = l5 * l, l7 = l6 * l, l8 = l7 * l;
  double c2 = c * c, c3 = c2 * c, c4 = c3 * c, c5 = c4 * c, c6 = c5 * c, c7 = c6 * c, c8 = c7 * c;
  x = N * c * l + N / 6.0 * c3 * (1.0 - t2 + nu2) * l3 +
      N / 120.0 * c5 * (5.0 - 18.0 * t2 + t4 + 14.0 * nu2 - 58.0 * t2 * nu2) * l5 +
      N / 5040.0 * c7 * (61.0 - 479.0 * t2 + 179.0 * t4 - t6) * l7;
  y = ArcLengthOfMeridian(Lat, Ellipsoid) + t / 2.0 * N * c2 * l2 +
      t / 24.0 * N * c4 * (5.0 - t2 + 9.0 * nu2 + 4.0 * nu2 * nu2) * l4 +
      t / 720.0 * N * c6 * (61.0 - 58.0 * t2 + t4 + 270.0 * nu2 - 330.0 * t2 * nu2) * l6 +
      t / 40320.0 * N * c8 * (1385.0 - 3111.0 * t2 + 543.0 * t4 - t6) * l8;
}

void TMToLatLong(double x, double y, double CentralMeridian, TGeoEllipsoid Ellipsoid, double& Lat, double& Long) {
  const TGeoEllipsoidAxes& e = GeoEllipsoidData[Ellipsoid];
  // The series expand around the footpoint latitude, which has the same meridian arc as y.
  double phif = FootpointLatitude(Ellipsoid, y);
  double c = std::cos(phif);
  // At a pole (cos = 0 within rounding) the series divide by zero; the pole itself is the
  // answer, on the central meridian.
  if (std::fabs(c) < 1e-12) {
    Lat = std::sin(phif) < 0.0 ? -kPi / 2.0 : kPi / 2.0;
    Long = CentralMeridian;
    return;
  }
  double ep2 = (e.a * e.a - e.b * e.b) / (e.b * e.b);
  double nu2 = ep2 * c * c;
  double N = e.a * e.a / (e.b * std::sqrt(1.0 + nu2));
  double t = std::tan(phif);
  double t2 = t * t, t4 = t2 * t2, t6 = t4 * t2;
  double N2 = N * N, N3 = N2 * N, N4 = N3 * N, N5 = N4 * N, N6 = N5 * N, N7 = N6 * N, N8 = N7 * N;
  double x2 = x * x, x3 = x2 * x, x4 = x3 * x, x5 = x4 * x, x6 = x5 * x, x7 = x6 * x, x8 = x7 * x;
  double nu4 = nu2 * nu2;
  // Lat and Long come back in radians; UTMToLatLong converts them to degrees.
  Lat = phif + t / (2.0 * N2) * (-1.0 - nu2) * x2 +
        t / (24.0 * N4) * (5.0 + 3.0 * t2 + 6.0 * nu2 - 6.0 * t2 * nu2 - 3.0 * nu4 - 9.0 * t2 * nu4) * x4 +
        t / (720.0 * N6) * (-61.0 - 90.0 * t2 - 45.0 * t4 - 107.0 * nu2 + 162.0 * t2 * nu2) * x6 +
        t / (40320.0 * N8) * (1385.0 + 3633.0 * t2 + 4095.0 * t4 + 1575.0 * t6) * x8;
  Long = CentralMeridian + x / (N * c) + x3 / (6.0 * N3 * c) * (-1.0 - 2.0 * t2 - nu2) +
         x5 / (120.0 * N5 * c) * (5.0 + 28.0 * t2 + 24.0 * t4 + 6.0 * nu2 + 8.0 * t2 * nu2) +
         x7 / (5040.0 * N7 * c) * (-61.0 - 662.0 * t2 - 1320.0 * t4 - 720.0 * t6);
}

void UTMToLatLong(double Easting, double Northing, int32_t Zone, bool SouthHemi, TGeoEllipsoid Ellipsoid,
                  double& Lat, double& Long) {
  // Removes the 500000 m false easting and the 0.9996 scale factor.
  double x = (Easting - 500000.0) / 0.9996;
  // Southern northings carry a 10000000 m false northing, which is removed here.
  double y = SouthHemi ? (Northing - 10000000.0) / 0.9996 : Northing / 0.9996;
  // An invalid zone gives central meridian 0.
  TMToLatLong(x, y, UTMCentralMeridian(Zone), Ellipsoid, Lat, Long);
  Lat *= kRadToDeg;
  Long *= kRadToDeg;
}

void LatLongToUTM(double Lat, double Long, TGeoEllipsoid Ellipsoid, int32_t& Zone, double& Easting,
                  double& Northing) {
  char band;
  // The zone includes the Norway and Svalbard exceptions, and the band is discarded. Outside the
  // UTM latitudes the zone is 0, so the central meridian is 0.
  GeoToUTMZone(Lat, Long, Zone, band);
  double x, y;
  LatLongToTM(Lat * kDegToRad, Long * kDegToRad, UTMCentralMeridian(Zone), Ellipsoid, x, y);
  Easting = 0.9996 * x + 500000.0;
  Northing = 0.9996 * y;
  // South of the equator the false northing is added. Example: −1000000 becomes 9000000.
  if (Northing < 0.0) Northing += 10000000.0;
}

// ---------------------------------------------------------------- UPS

namespace {
// UPS uses the scale 0.994 at the pole and 2000000 m as both false easting and false northing.
constexpr double kUPSScale = 0.994;
constexpr double kUPSFalse = 2000000.0;
}  // namespace

// Degrees in, metres out. The hemisphere follows the sign of Lat, with the equator counted as
// north. chi is the colatitude from the nearer pole and rho the polar stereographic radius.
// Example: latitude 90 gives rho 0 and (2000000, 2000000).
void LatLongToUPS(double Lat, double Long, TGeoEllipsoid Ellipsoid, double& Easting, double& Northing) {
  const TGeoEllipsoidAxes& el = GeoEllipsoidData[Ellipsoid];
  double e2 = 1.0 - (el.b * el.b) / (el.a * el.a);
  double e = std::sqrt(std::fabs(e2));
  double lam = Long;
  // Longitude is brought into [−180, 180).
  if (lam >= 180.0) lam -= 360.0;
  if (lam < -180.0) lam += 360.0;
  double chi = (Lat >= 0.0 ? 90.0 - Lat : 90.0 + Lat) * kDegToRad;
  double rho = el.a * kUPSScale * 2.0 * std::tan(chi / 2.0) * std::exp(e * std::atanh(e * std::cos(chi))) /
               (std::sqrt(1.0 - e2) * std::exp(e * std::atanh(e)));
  double lr = lam * kDegToRad;
  // Exact zeros where sin or cos would leave a rounding residue.
  double de = (lam == -180.0) ? 0.0 : rho * std::sin(lr);
  double dn = (std::fabs(lam) == 90.0) ? 0.0 : rho * std::cos(lr);
  // In the north the northing grows away from longitude 0, the reverse of the south.
  if (Lat >= 0.0) dn = -dn;
  Easting = de + kUPSFalse;
  Northing = dn + kUPSFalse;
}

void UPSToLatLong(double Easting, double Northing, bool SouthHemi, TGeoEllipsoid Ellipsoid, double& Lat,
                  double& Long) {
  const TGeoEllipsoidAxes& el = GeoEllipsoidData[Ellipsoid];
  double e2 = 1.0 - (el.b * el.b) / (el.a * el.a);
  double e = std::sqrt(std::fabs(e2));
  double E = Easting - kUPSFalse;
  double N = Northing - kUPSFalse;
  double rho = std::sqrt(E * E + N * N);
  // T is the half-tangent term that rho implies; chi starts from its spherical value.
  double T = rho * std::sqrt(1.0 - e2) * std::exp(e * std::atanh(e)) / (el.a * kUPSScale);
  double chi = 2.0 * std::atan(T / 2.0);
  const double tol = 0.1 * std::sqrt(std::numeric_limits<double>::min());
  // At most six Newton steps on chi, stopping once a step falls below a tiny tolerance.
  for (int i = 0; i < 6; ++i) {
    double cc = std::cos(chi);
    double g = std::exp(e * std::atanh(e * cc));
    double ch2 = std::cos(chi / 2.0);
    double delta = -(2.0 * std::tan(chi / 2.0) * g - T) / ((1.0 - e2) * g / (ch2 * ch2 * (1.0 - e2 * cc * cc)));
    chi += delta;
    if (std::fabs(delta) < tol) break;
  }
  Lat = 90.0 - chi * kRadToDeg;
  if (SouthHemi) {
    Lat = -Lat;
    // The two atan2 forms invert the hemisphere signs of LatLongToUPS: in the south atan2(E, N),
    // in the north atan2(E, −N), each giving back λ.
    Long = -std::atan2(-E, N) * kRadToDeg;
  } else {
    Long = -std::atan2(-E, -N) * kRadToDeg;
  }
}

}  // namespace qyr
