// Geodetic conversions of 10^6 positions side by side with PROJ (proj_trans_generic over
// pipelines doing the same work: degrees in, metres out and back) and GeographicLib
// (Geocentric, UTMUPS), all on the same ellipsoid axes.  Every benchmark converts the
// whole set once per iteration; the repetitions are interleaved and their medians
// compared.  The ratios (ours / peer, time) are printed at the end.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#ifdef QYR_HAVE_PROJ
#include <proj.h>
#endif
#ifdef QYR_HAVE_GEOGRAPHICLIB
#include <GeographicLib/Geocentric.hpp>
#include <GeographicLib/UTMUPS.hpp>
#endif

#include "bench/bench_main.h"
#include "geo/QYR_geobasics.h"

using namespace qyr;

namespace {

// Every benchmark converts all kN positions per iteration, and GEO_BENCH fixes one iteration per
// repetition, so a reported time of 40 ms means 40 ns per conversion.
constexpr std::size_t kN = 1000000;
// S-JTSK (Czech Republic), a position-vector transformation with all seven parameters.
constexpr int32_t kHelmertDatum = 44;
constexpr int32_t kWGS84Datum = 269;

// Data() sizes all twelve vectors to kN and fills them index by index, so index i of Lat, Long, H,
// X, Y and Z describes one and the same position.
struct TPositions {
  std::vector<double> Lat, Long, H;     // geocentric and Helmert inputs
  std::vector<double> X, Y, Z;          // geocentric inputs of the inverse
  std::vector<double> ULat, ULong;      // UTM zone 32 positions
  std::vector<double> UE, UN;           // their eastings and northings
  std::vector<double> PLat, PLong;      // north polar positions
};

// Steps the 64-bit state in place, with unsigned wrap-around as the modulus. It then keeps the top
// 53 bits and divides them by 2^53 to get a fraction in [0, 1), which is scaled into [lo, hi).
double Uniform(uint64_t& s, double lo, double hi) {
  s = s * 6364136223846793005ull + 1442695040888963407ull;
  return lo + (hi - lo) * static_cast<double>(s >> 11) / 9007199254740992.0;
}

// Built once, on the first call, through a function-local static from a fixed seed, so every run
// and every benchmark sees the same positions. The draws are interleaved per index, so adding or
// reordering one Uniform call changes every later position.
const TPositions& Data() {
  static const TPositions d = [] {
    TPositions p;
    uint64_t s = 20261213;
    for (auto* v : {&p.Lat, &p.Long, &p.H, &p.X, &p.Y, &p.Z, &p.ULat, &p.ULong, &p.UE, &p.UN, &p.PLat, &p.PLong})
      v->resize(kN);
    for (std::size_t i = 0; i < kN; ++i) {
      p.Lat[i] = Uniform(s, -89.0, 89.0);
      p.Long[i] = Uniform(s, -179.0, 179.0);
      p.H[i] = Uniform(s, 0.0, 5000.0);
      // X, Y, Z are our own forward results. The inverse benchmarks therefore get round-trip
      // inputs, and Agree can compare PROJ's forward output against them.
      GeoToCartesian(p.Lat[i], p.Long[i], p.H[i], TGeoEllipsoid::gelWGS84, p.X[i], p.Y[i], p.Z[i]);
      // Zone 32 without the Norwegian exceptions: 0..70 N, 6..12 E.
      p.ULat[i] = Uniform(s, 0.5, 70.0);
      // The 6.01..11.99 band stays inside zone 32, which the inverse benchmarks and PROJ's
      // +zone=32 pipeline assume; the zone that LatLongToUTM returns is not kept.
      p.ULong[i] = Uniform(s, 6.01, 11.99);
      int32_t zone;
      LatLongToUTM(p.ULat[i], p.ULong[i], TGeoEllipsoid::gelWGS84, zone, p.UE[i], p.UN[i]);
      // Latitudes 84.5..89.9 N feed only the UPS conversions.
      p.PLat[i] = Uniform(s, 84.5, 89.9);
      p.PLong[i] = Uniform(s, -179.0, 179.0);
    }
    return p;
  }();
  return d;
}

const TGeoEllipsoidAxes& WGS84() { return GeoEllipsoidData[TGeoEllipsoid::gelWGS84]; }
const TGeoEllipsoidAxes& Bessel() { return GeoEllipsoidData[TGeoEllipsoid::gelBess41]; }

// Output buffers shared by every benchmark and by Agree, and overwritten by each run. Trans also
// uses them as PROJ's in-place working arrays, so Agree must read them right after the Trans it
// checks.
std::vector<double> gA(kN), gB(kN), gC(kN);

// ---------------------------------------------------------------- ours

void BM_GeoToCartesian_qyr(benchmark::State& st) {
  const TPositions& p = Data();
  for (auto _ : st) {
    for (std::size_t i = 0; i < kN; ++i)
      GeoToCartesian(p.Lat[i], p.Long[i], p.H[i], TGeoEllipsoid::gelWGS84, gA[i], gB[i], gC[i]);
    // Makes the buffer's contents observable, so the compiler cannot drop a loop whose results are
    // never read.
    benchmark::DoNotOptimize(gA.data());
  }
}

void BM_CartesianToGeo_qyr(benchmark::State& st) {
  const TPositions& p = Data();
  for (auto _ : st) {
    for (std::size_t i = 0; i < kN; ++i)
      CartesianToGeo(p.X[i], p.Y[i], p.Z[i], TGeoEllipsoid::gelWGS84, gA[i], gB[i], gC[i]);
    benchmark::DoNotOptimize(gA.data());
  }
}

void BM_LatLongToUTM_qyr(benchmark::State& st) {
  const TPositions& p = Data();
  for (auto _ : st) {
    int32_t zone;
    // zone is written on each call and discarded.
    for (std::size_t i = 0; i < kN; ++i) LatLongToUTM(p.ULat[i], p.ULong[i], TGeoEllipsoid::gelWGS84, zone, gA[i], gB[i]);
    benchmark::DoNotOptimize(gA.data());
  }
}

void BM_UTMToLatLong_qyr(benchmark::State& st) {
  const TPositions& p = Data();
  for (auto _ : st) {
    // Every easting/northing pair comes from zone 32 in Data(), hence the fixed zone.
    for (std::size_t i = 0; i < kN; ++i) UTMToLatLong(p.UE[i], p.UN[i], 32, false, TGeoEllipsoid::gelWGS84, gA[i], gB[i]);
    benchmark::DoNotOptimize(gA.data());
  }
}

void BM_LatLongToUPS_qyr(benchmark::State& st) {
  const TPositions& p = Data();
  for (auto _ : st) {
    for (std::size_t i = 0; i < kN; ++i) LatLongToUPS(p.PLat[i], p.PLong[i], TGeoEllipsoid::gelWGS84, gA[i], gB[i]);
    benchmark::DoNotOptimize(gA.data());
  }
}

void BM_Helmert7_qyr(benchmark::State& st) {
  const TPositions& p = Data();
  for (auto _ : st) {
    for (std::size_t i = 0; i < kN; ++i)
      HelmertTransform(kHelmertDatum, p.Lat[i], p.Long[i], p.H[i], kWGS84Datum, gA[i], gB[i], gC[i]);
    benchmark::DoNotOptimize(gA.data());
  }
}

// ---------------------------------------------------------------- PROJ

#ifdef QYR_HAVE_PROJ
std::string Axes(const TGeoEllipsoidAxes& e) {
  // Six decimals: a semi-axis of 6378137, for example, becomes " +a=6378137.000000", well within
  // 96 bytes.
  char b[96];
  std::snprintf(b, sizeof b, " +a=%.6f +b=%.6f", e.a, e.b);
  return b;
}

PJ* Pipeline(const std::string& def) {
  // One context serves all pipelines; it is created on the first call and kept for the life of the
  // program.
  static PJ_CONTEXT* ctx = proj_context_create();
  PJ* P = proj_create(ctx, def.c_str());
  // On failure the message names the rejected definition and null is returned.
  if (!P) std::fprintf(stderr, "PROJ refuses %s\n", def.c_str());
  return P;
}

// Every pipeline starts from degrees because PROJ's cart, utm and ups steps take radians; kDegOut
// turns the result of an inverse cart step back into degrees.
const std::string kDegIn = "+proj=pipeline +step +proj=unitconvert +xy_in=deg +xy_out=rad";
const std::string kDegOut = " +step +proj=unitconvert +xy_in=rad +xy_out=deg";

// Each static pipeline is built on its first call. Agree calls all four before timing starts, so
// their creation stays out of the measured times.
PJ* ProjCart() { static PJ* P = Pipeline(kDegIn + " +step +proj=cart" + Axes(WGS84())); return P; }
PJ* ProjUTM() { static PJ* P = Pipeline(kDegIn + " +step +proj=utm +zone=32" + Axes(WGS84())); return P; }
PJ* ProjUPS() { static PJ* P = Pipeline(kDegIn + " +step +proj=ups" + Axes(WGS84())); return P; }
PJ* ProjHelmert() {
  // Geodetic degrees on the axes from Bessel() become geocentric metres. The position-vector
  // Helmert step then shifts, rotates and scales them, and they return to geodetic degrees on
  // WGS84 axes. Agree checks this against HelmertTransform(kHelmertDatum, ..., kWGS84Datum).
  static PJ* P = Pipeline(kDegIn + " +step +proj=cart" + Axes(Bessel()) +
                          " +step +proj=helmert +x=570.8 +y=85.7 +z=462.8 +rx=4.998 +ry=1.587 +rz=5.261 +s=3.56"
                          " +convention=position_vector +step +inv +proj=cart" +
                          Axes(WGS84()) + kDegOut);
  return P;
}

// Converts in place on copies of the inputs (proj_trans_generic works in place).
void Trans(PJ* P, PJ_DIRECTION dir, const std::vector<double>& x, const std::vector<double>& y,
           const std::vector<double>* z) {
  // The copies run inside each timed iteration, so PROJ's times include moving two or three arrays
  // of 8 MB each (kN doubles). The copies also leave the read-only inputs in Data() intact for the
  // next iteration.
  std::memcpy(gA.data(), x.data(), kN * sizeof(double));
  std::memcpy(gB.data(), y.data(), kN * sizeof(double));
  if (z) std::memcpy(gC.data(), z->data(), kN * sizeof(double));
  // PROJ treats x as longitude or easting and y as latitude or northing, so callers pass Long
  // before Lat. Without z, a null pointer with stride and count 0 leaves height out.
  proj_trans_generic(P, dir, gA.data(), sizeof(double), kN, gB.data(), sizeof(double), kN, z ? gC.data() : nullptr,
                     z ? sizeof(double) : 0, z ? kN : 0, nullptr, 0, 0);
}

void BM_GeoToCartesian_proj(benchmark::State& st) {
  const TPositions& p = Data();
  for (auto _ : st) Trans(ProjCart(), PJ_FWD, p.Long, p.Lat, &p.H);
}
void BM_CartesianToGeo_proj(benchmark::State& st) {
  const TPositions& p = Data();
  // Built outside the timed loop and destroyed after it, so only the conversions are timed.
  PJ* P = Pipeline("+proj=pipeline +step +inv +proj=cart" + Axes(WGS84()) + kDegOut);
  // PJ_FWD on a pipeline whose first step is +inv cart runs geocentric to geodetic.
  for (auto _ : st) Trans(P, PJ_FWD, p.X, p.Y, &p.Z);
  proj_destroy(P);
}
void BM_LatLongToUTM_proj(benchmark::State& st) {
  const TPositions& p = Data();
  for (auto _ : st) Trans(ProjUTM(), PJ_FWD, p.ULong, p.ULat, nullptr);
}
void BM_UTMToLatLong_proj(benchmark::State& st) {
  const TPositions& p = Data();
  // PJ_INV runs the same pipeline backwards: eastings and northings in, degrees out.
  for (auto _ : st) Trans(ProjUTM(), PJ_INV, p.UE, p.UN, nullptr);
}
void BM_LatLongToUPS_proj(benchmark::State& st) {
  const TPositions& p = Data();
  for (auto _ : st) Trans(ProjUPS(), PJ_FWD, p.PLong, p.PLat, nullptr);
}
void BM_Helmert7_proj(benchmark::State& st) {
  const TPositions& p = Data();
  for (auto _ : st) Trans(ProjHelmert(), PJ_FWD, p.Long, p.Lat, &p.H);
}
#endif

// ---------------------------------------------------------------- GeographicLib

#ifdef QYR_HAVE_GEOGRAPHICLIB
const GeographicLib::Geocentric& Earth() {
  // GeographicLib takes the semi-major axis and the flattening, here f = 1 - b/a, which equals (a
  // - b) / a.
  static const GeographicLib::Geocentric g(WGS84().a, 1.0 - WGS84().b / WGS84().a);
  return g;
}

void BM_GeoToCartesian_geographiclib(benchmark::State& st) {
  const TPositions& p = Data();
  const auto& g = Earth();
  for (auto _ : st) {
    for (std::size_t i = 0; i < kN; ++i) g.Forward(p.Lat[i], p.Long[i], p.H[i], gA[i], gB[i], gC[i]);
    benchmark::DoNotOptimize(gA.data());
  }
}
void BM_CartesianToGeo_geographiclib(benchmark::State& st) {
  const TPositions& p = Data();
  const auto& g = Earth();
  for (auto _ : st) {
    for (std::size_t i = 0; i < kN; ++i) g.Reverse(p.X[i], p.Y[i], p.Z[i], gA[i], gB[i], gC[i]);
    benchmark::DoNotOptimize(gA.data());
  }
}
void BM_LatLongToUTM_geographiclib(benchmark::State& st) {
  const TPositions& p = Data();
  for (auto _ : st) {
    int zone;
    bool north;
    for (std::size_t i = 0; i < kN; ++i) GeographicLib::UTMUPS::Forward(p.ULat[i], p.ULong[i], zone, north, gA[i], gB[i]);
    benchmark::DoNotOptimize(gA.data());
  }
}
void BM_UTMToLatLong_geographiclib(benchmark::State& st) {
  const TPositions& p = Data();
  for (auto _ : st) {
    for (std::size_t i = 0; i < kN; ++i) GeographicLib::UTMUPS::Reverse(32, true, p.UE[i], p.UN[i], gA[i], gB[i]);
    benchmark::DoNotOptimize(gA.data());
  }
}
void BM_LatLongToUPS_geographiclib(benchmark::State& st) {
  const TPositions& p = Data();
  for (auto _ : st) {
    int zone;
    bool north;
    for (std::size_t i = 0; i < kN; ++i)
      GeographicLib::UTMUPS::Forward(p.PLat[i], p.PLong[i], zone, north, gA[i], gB[i], GeographicLib::UTMUPS::UPS);
    benchmark::DoNotOptimize(gA.data());
  }
}
#endif

// The peers must give the same results before their speed counts.
bool Agree() {
  const TPositions& p = Data();
  bool ok = true;
  // A difference fails unless |d| <= tol, so NaN fails too, because every comparison with NaN is
  // false. Each failure is printed and clears ok, so all differences are listed before the result
  // returns.
  auto check = [&](const char* what, double d, double tol) {
    if (!(std::fabs(d) <= tol)) {
      std::fprintf(stderr, "%s differs by %g\n", what, d);
      ok = false;
    }
  };
#ifdef QYR_HAVE_PROJ
  // Only the first 1000 positions are compared, although gA..gC hold all kN converted values.
  const std::size_t n = 1000;
  Trans(ProjCart(), PJ_FWD, p.Long, p.Lat, &p.H);
  // PROJ's X must match our X from Data() to within 1e-6 m.
  for (std::size_t i = 0; i < n; ++i) check("geocentric X (PROJ)", gA[i] - p.X[i], 1e-6);
  Trans(ProjUTM(), PJ_FWD, p.ULong, p.ULat, nullptr);
  for (std::size_t i = 0; i < n; ++i) check("UTM easting (PROJ)", gA[i] - p.UE[i], 1e-3);
  Trans(ProjHelmert(), PJ_FWD, p.Long, p.Lat, &p.H);
  for (std::size_t i = 0; i < n; ++i) {
    double la, lo, h;
    HelmertTransform(kHelmertDatum, p.Lat[i], p.Long[i], p.H[i], kWGS84Datum, la, lo, h);
    // Degree differences become approximate metres: about 111 km per degree of latitude, and for
    // longitude the same times cos(latitude), so 1e-3 means about a millimetre. PROJ returns
    // longitude in gA and latitude in gB.
    check("Helmert latitude (PROJ)", (gB[i] - la) * 111000.0, 1e-3);
    check("Helmert longitude (PROJ)", (gA[i] - lo) * 111000.0 * std::cos(la * M_PI / 180.0), 1e-3);
  }
  Trans(ProjUPS(), PJ_FWD, p.PLong, p.PLat, nullptr);
  for (std::size_t i = 0; i < n; ++i) {
    double e, no;
    LatLongToUPS(p.PLat[i], p.PLong[i], TGeoEllipsoid::gelWGS84, e, no);
    check("UPS easting (PROJ)", gA[i] - e, 1e-3);
  }
#endif
#ifdef QYR_HAVE_GEOGRAPHICLIB
  // Compares GeographicLib's inverse with the latitudes our forward conversion started from, at
  // 1e-6 m in the same metre approximation.
  for (std::size_t i = 0; i < 1000; ++i) {
    double la, lo, h;
    Earth().Reverse(p.X[i], p.Y[i], p.Z[i], la, lo, h);
    check("latitude (GeographicLib)", (la - p.Lat[i]) * 111000.0, 1e-6);
  }
#endif
  return ok;
}

}  // namespace

// Nine repetitions of one full-set iteration each, reported in milliseconds.
#define GEO_BENCH(f) BENCHMARK(f)->Unit(benchmark::kMillisecond)->Repetitions(9)->Iterations(1)
GEO_BENCH(BM_GeoToCartesian_qyr);
GEO_BENCH(BM_CartesianToGeo_qyr);
GEO_BENCH(BM_LatLongToUTM_qyr);
GEO_BENCH(BM_UTMToLatLong_qyr);
GEO_BENCH(BM_LatLongToUPS_qyr);
GEO_BENCH(BM_Helmert7_qyr);
#ifdef QYR_HAVE_PROJ
GEO_BENCH(BM_GeoToCartesian_proj);
GEO_BENCH(BM_CartesianToGeo_proj);
GEO_BENCH(BM_LatLongToUTM_proj);
GEO_BENCH(BM_UTMToLatLong_proj);
GEO_BENCH(BM_LatLongToUPS_proj);
GEO_BENCH(BM_Helmert7_proj);
#endif
#ifdef QYR_HAVE_GEOGRAPHICLIB
GEO_BENCH(BM_GeoToCartesian_geographiclib);
GEO_BENCH(BM_CartesianToGeo_geographiclib);
GEO_BENCH(BM_LatLongToUTM_geographiclib);
GEO_BENCH(BM_UTMToLatLong_geographiclib);
GEO_BENCH(BM_LatLongToUPS_geographiclib);
#endif

int main(int argc, char** argv) {
  // Timing never starts when a peer disagrees: the process returns 1 after Agree has printed each
  // difference.
  if (!Agree()) return 1;
  qyr::bench::Initialize(argc, argv);
  qyr::bench::TMedianReporter rep;
  benchmark::RunSpecifiedBenchmarks(&rep);
  std::vector<qyr::bench::TRatio> rows;
  // Builds one row for each of the six conversions with each peer, twelve in all. For example, the
  // label "Helmert7 / proj" pairs BM_Helmert7_qyr with BM_Helmert7_proj.
  for (const char* f : {"GeoToCartesian", "CartesianToGeo", "LatLongToUTM", "UTMToLatLong", "LatLongToUPS", "Helmert7"})
    for (const char* peer : {"proj", "geographiclib"})
      rows.push_back({std::string(f) + " / " + peer, std::string("BM_") + f + "_qyr",
                      std::string("BM_") + f + "_" + peer});
  qyr::bench::PrintRatios(rep, "Library / peer (medians; below 1 the library is faster):", rows);
  benchmark::Shutdown();
  return 0;
}
