// The example of docs/map-view.md ("Calibrating from points"): a map calibrated from the
// towns it shows, the two directions of the biquadratic model and how far they part, and
// the cone of the conic model, which is equidistant.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cmath>
#include <functional>

#include "geo/QYR_geomap.h"
#include "math/QYR_math2.h"
#include "tests/support/values.h"

using namespace qyr;

namespace {

struct Town {
  double Lat, Long;
  int32_t x, y;
};
// Nine towns on a 1000 x 560 map in a transverse Mercator projection (central meridian
// 13.5 degrees east, 600 m a pixel); the first six are the example's.
const Town kAustria[] = {{48.2082, 16.3738, 856, 174},   // Vienna
                         {47.0707, 15.4395, 746, 388},   // Graz
                         {48.3069, 14.2858, 597, 162},   // Linz
                         {47.8095, 13.0550, 444, 254},   // Salzburg
                         {47.2692, 11.4041, 236, 351},   // Innsbruck
                         {46.6247, 14.3053, 603, 474},   // Klagenfurt
                         {47.5031, 9.7471, 29, 300},     // Bregenz
                         {48.2047, 15.6256, 763, 178},   // St. Poelten
                         {47.8457, 16.5233, 877, 241}};  // Eisenstadt

// The farthest a pixel of the image comes back from pixel -> position -> pixel, over the
// whole image and over the part inside the towns' hull.
void RoundTrip(const TGeoMap& map, int nTowns, double& whole, double& inside) {
  TPDblArray pts;
  for (int i = 0; i < nTowns; ++i) pts.push_back({double(kAustria[i].x), double(kAustria[i].y)});
  const TPDblArray hull = Convex2DHull(pts);
  whole = inside = 0;
  for (int y = 0; y <= 560; y += 5)
    for (int x = 0; x <= 1000; x += 5) {
      bool v1, v2;
      const double lat = map.CalcLatitude(x, y, v1), lon = map.CalcLongitude(x, y, v2);
      int32_t bx, by;
      ASSERT_TRUE(v1 && v2 && map.CalcPixelCoords(lat, lon, bx, by));
      const double d = std::hypot(bx - x, by - y);
      whole = std::max(whole, d);
      if (PointIsInsidePolygon(x, y, hull)) inside = std::max(inside, d);
    }
}

}  // namespace

TEST(CalibExample, TownsOnAMapAndTheTwoDirectionsOfTheFit) {
  QTemporaryDir dir;
  const std::string image = dir.filePath("austria.jpg").toStdString();
  TBitmap(1000, 560).SaveToFile(image);

  // --- the example
  TGeoMap map(nullptr);
  map.SetMapImgFile(image);
  map.SetCalibModel(TCalibModel::cmBiquadraticPn);
  for (int i = 0; i < 6; ++i) map.AddCalibPoint(kAustria[i].Lat, kAustria[i].Long, kAustria[i].x, kAustria[i].y);
  bool valid = false;
  const double lat = map.CalcLatitude(500, 280, valid);
  EXPECT_TRUE(valid);
  const double lon = map.CalcLongitude(500, 280, valid);
  EXPECT_TRUE(valid);
  int32_t x = 0, y = 0;
  EXPECT_TRUE(map.CalcPixelCoords(lat, lon, x, y));
  // --- its numbers
  EXPECT_NEAR(lat, 47.669, 0.0005);
  EXPECT_NEAR(lon, 13.508, 0.0005);
  EXPECT_EQ(x, 500);
  EXPECT_EQ(y, 280);
  // Bregenz lies west of the six towns: the fit puts it 5 pixels east of its place.
  EXPECT_TRUE(map.CalcPixelCoords(47.5031, 9.7471, x, y));
  EXPECT_EQ(x, 34);
  EXPECT_EQ(y, 300);

  // The two directions are separate fits: inside the towns' hull they agree to the pixel,
  // beyond it they part; the top-left corner comes back 7.8 pixels off.
  double whole, inside;
  RoundTrip(map, 6, whole, inside);
  EXPECT_LE(inside, 1.0);
  EXPECT_NEAR(whole, 7.8, 0.1);
  const double cornerLat = map.CalcLatitude(0, 0, valid), cornerLon = map.CalcLongitude(0, 0, valid);
  EXPECT_NEAR(cornerLat, 49.1448, 0.00005);
  EXPECT_NEAR(cornerLon, 9.2547, 0.00005);
  EXPECT_TRUE(map.CalcPixelCoords(cornerLat, cornerLon, x, y));
  EXPECT_EQ(x, 5);
  EXPECT_EQ(y, -6);
  // Three more towns, Bregenz among them: the farthest pixel comes back 2.2 pixels off.
  for (int i = 6; i < 9; ++i) map.AddCalibPoint(kAustria[i].Lat, kAustria[i].Long, kAustria[i].x, kAustria[i].y);
  RoundTrip(map, 9, whole, inside);
  EXPECT_LE(inside, 1.0);
  EXPECT_NEAR(whole, 2.2, 0.1);
  // Another model keeps the points and is fitted to them at once.
  map.SetCalibModel(TCalibModel::cmEquiRect);
  EXPECT_EQ(map.CalibData().NumCalQuads, 9);
  EXPECT_NEAR(map.CalcLatitude(500, 280, valid), 47.67, 0.05);  // affine: a few pixels off
  EXPECT_TRUE(valid);
}

// The conic model takes the latitude as linear in the distance from the cone's apex (an
// equidistant conic): a map drawn that way is reproduced to the rounding of its pixels,
// one in Lambert's conformal conic only to about 0.11 degrees.
TEST(CalibExample, TheConicModelIsEquidistant) {
  const double R = 6371000.0, deg = qyrtest::kPi / 180.0, p0 = 52.5 * deg, n = std::sin(p0);
  const double perPixel = 5000.0;  // metres
  // Apex at (400, -500), the central meridian 10 degrees east pointing down the image.
  auto place = [&](double rho, double lon, double& x, double& y) {
    const double th = n * (lon - 10.0) * deg;
    x = 400.0 + rho / perPixel * std::sin(th);
    y = -500.0 + rho / perPixel * std::cos(th);
  };
  const std::function<double(double)> radius[] = {
      [&](double lat) { return R * (1.0 / std::tan(p0) + p0 - lat * deg); },  // equidistant
      [&](double lat) {                                                       // Lambert
        const double F = std::cos(p0) * std::pow(std::tan(qyrtest::kPi / 4 + p0 / 2), n) / n;
        return R * F / std::pow(std::tan(qyrtest::kPi / 4 + lat * deg / 2), n);
      }};
  double worst[2] = {0, 0};
  for (int k = 0; k < 2; ++k) {
    TGeoMap map(nullptr);
    TBitmap img(1000, 900);
    map.SetSuppressPaint(true);
    map.SetMapBitmap(&img);
    map.SetCalibModel(TCalibModel::cmConicConformal);
    // Points every 5 degrees from 35 to 70 north and every 10 from 10 west to 30 east,
    // given all at once (the model is fitted once).
    TCalibData cd = map.CalibData();
    for (double lat = 35; lat <= 70; lat += 5)
      for (double lon = -10; lon <= 30; lon += 10) {
        double x, y;
        place(radius[k](lat), lon, x, y);
        cd.CalQuads[++cd.NumCalQuads] =
            TCalQuad{lat, lon, static_cast<int32_t>(std::lround(x)), static_cast<int32_t>(std::lround(y))};
      }
    map.SetCalibData(cd);
    map.RecalcCalibration();
    ASSERT_EQ(map.CalibData().NumCalQuads, 40);
    for (double lat = 35; lat <= 70; lat += 2.5)
      for (double lon = -10; lon <= 30; lon += 5) {
        double x, y;
        place(radius[k](lat), lon, x, y);
        bool v;
        const double got =
            map.CalcLatitude(static_cast<int32_t>(std::lround(x)), static_cast<int32_t>(std::lround(y)), v);
        ASSERT_TRUE(v);
        worst[k] = std::max(worst[k], std::fabs(got - lat));
      }
  }
  EXPECT_LT(worst[0], 0.03);  // a pixel is 0.045 degrees of latitude
  EXPECT_NEAR(worst[1], 0.11, 0.01);
}
