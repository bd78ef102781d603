// Map calibration: point models fitted to points made by their own forms, conversions,
// full tables, removing and restoring points.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "geo/QYR_geomap.h"
#include "math/QYR_matrix.h"
#include "tests/support/exception_message.h"
#include "tests/support/values.h"

using namespace qyr;

namespace {

using qyrtest::kPi;

// Fixture with a map named "Map1", the name the refusal messages quote, and a 1000 x 800 image set
// before any point is added.
struct TCalibMap {
  TGeoMap map{nullptr};
  TCalibMap() {
    map.SetName("Map1");
    TBitmap b(1000, 800);
    map.SetMapBitMap(&b);
  }
};

// Quads from a geographic grid through a pixel form; each model must reproduce them.
using PixelForm = std::function<void(double lat, double lon, double& x, double& y)>;

// Adds 16 points on a 4 x 4 grid; longitude steps are 1.3 times the latitude step, so with lat0
// 40, lon0 2 and step 2 the latitudes are 40, 42, 44, 46 and the longitudes 2, 4.6, 7.2, 9.8.
void AddGrid(TGeoMap& m, const PixelForm& f, double lat0, double lon0, double step) {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      double lat = lat0 + i * step, lon = lon0 + j * step * 1.3, x, y;
      f(lat, lon, x, y);
      // Pixels are rounded to the nearest whole pixel, so even an exact model is off by up to half
      // a pixel; a failed ASSERT here returns only from this helper, and the caller then fails on
      // ModelFitted.
      ASSERT_TRUE(m.AddCalibPoint(lat, lon, static_cast<int32_t>(std::lround(x)), static_cast<int32_t>(std::lround(y))));
    }
}

}  // namespace

// Each case builds pixels from a form its model can represent, then checks the fit's quality
// figures and converts every stored point both ways within the case's tolerances.
TEST(Calib, PointModelsReproduceTheirOwnForms) {
  struct Case {
    const char* What;
    TCalibModel Model;
    PixelForm Form;
    double Lat0, Lon0, Step, TolDeg;
    int TolPix;  // the cone's apex is searched on whole pixels
  } cases[] = {
      {"affine", TCalibModel::cmEquiRect,
       [](double la, double lo, double& x, double& y) {
         // x and y each depend on both latitude and longitude, so the grid is skewed and sheared
         // as well as scaled.
         x = 100 + 60 * lo + 3 * la;
         y = 900 - 70 * la + 2 * lo;
       },
       40.0, 2.0, 2.0, 0.02, 1},
      {"quadratic", TCalibModel::cmBiquadraticPn,
       [](double la, double lo, double& x, double& y) {
         // The lo*lo and la*lo terms are beyond an affine fit and need the quadratic model.
         x = 80 + 50 * lo + 0.8 * lo * lo;
         y = 950 - 60 * la + 0.5 * la * lo;
       },
       2.0, 1.0, 2.0, 0.05, 1},
      {"Miller", TCalibModel::cmMillerCylindrical,
       [](double la, double lo, double& x, double& y) {
         x = 3000 * lo * kPi / 180 + 120;
         // At lat 40: 0.4 * 40 + 45 = 61 degrees, tan 61 is about 1.804, its log about 0.590, so y
         // is about 3900 - 1888 = 2012; x at lon 2 is about 120 + 104.7 = 224.7.
         y = -3200 * std::log(std::tan(0.4 * la * kPi / 180 + kPi / 4)) + 3900;
       },
       40.0, 2.0, 2.0, 0.02, 1},
      {"cone", TCalibModel::cmConicConformal,
       [](double la, double lo, double& x, double& y) {
         // apex (500, -2000): latitude falls with the distance, longitude follows the angle
         double r = (70.0 - la) * 60.0, a = (lo - 10.0) / 40.0;
         x = 500 + r * std::sin(a);
         // Worked point: lat 30, lon 4 gives r = 2400 and a = -0.15 rad, so x is about 500 - 358.7
         // = 141.3 and y about -2000 + 2373.0 = 373.
         y = -2000 + r * std::cos(a);
       },
       30.0, 4.0, 1.5, 0.05, 3},
  };
  for (const auto& c : cases) {
    // A new map for each case, so no points carry over between models.
    TCalibMap f;
    f.map.SetCalibModel(c.Model);
    AddGrid(f.map, c.Form, c.Lat0, c.Lon0, c.Step);
    ASSERT_TRUE(f.map.ModelFitted()) << c.What;
    double qx, qy;
    // The two figures are compared against the pixel tolerance, one per image axis.
    f.map.CalibQuality(qx, qy);
    EXPECT_LT(qx, c.TolPix) << c.What;
    EXPECT_LT(qy, c.TolPix) << c.What;
    const auto& cd = f.map.CalibData();
    // The point table is read from index 1 through NumCalQuads.
    for (int32_t i = 1; i <= cd.NumCalQuads; ++i) {
      const TCalQuad& q = cd.CalQuads[i];
      int32_t x, y;
      ASSERT_TRUE(f.map.CalcPixelCoords(q.Latitude, q.Longitude, x, y)) << c.What;
      EXPECT_LE(std::abs(x - q.MapX), c.TolPix) << c.What;
      EXPECT_LE(std::abs(y - q.MapY), c.TolPix) << c.What;
      bool v1, v2;
      // The inverse is checked at the stored, rounded pixel, which is why TolDeg allows a little
      // more than the form itself would.
      EXPECT_NEAR(f.map.CalcLatitude(q.MapX, q.MapY, v1), q.Latitude, c.TolDeg) << c.What;
      EXPECT_NEAR(f.map.CalcLongitude(q.MapX, q.MapY, v2), q.Longitude, c.TolDeg) << c.What;
      EXPECT_TRUE(v1 && v2);
    }
  }
}

TEST(Calib, EquiRectExample) {
  TCalibMap f;
  f.map.SetCalibModel(TCalibModel::cmEquiRect);
  f.map.AddCalibPoint(10.0, 0.0, 0, 0);
  f.map.AddCalibPoint(10.0, 1.0, 100, 0);
  f.map.AddCalibPoint(9.0, 0.0, 0, 100);
  bool v;
  EXPECT_NEAR(f.map.CalcLatitude(50, 50, v), 9.5, 1e-9);
  EXPECT_TRUE(v);
  EXPECT_NEAR(f.map.CalcLongitude(50, 50, v), 0.5, 1e-9);
  int32_t x, y;
  EXPECT_TRUE(f.map.CalcPixelCoords(9.5, 0.5, x, y));
  EXPECT_EQ(x, 50);
  EXPECT_EQ(y, 50);
}

// Each model gets one point fewer than it needs, and cmUndefined gets none; every conversion must
// then report invalid and return 0.0.
TEST(Calib, TooFewPointsAreNotValid) {
  struct Case {
    TCalibModel Model;
    int Points;
  } cases[] = {{TCalibModel::cmEquiRect, 2}, {TCalibModel::cmBiquadraticPn, 5},
               {TCalibModel::cmConicConformal, 2}, {TCalibModel::cmMillerCylindrical, 2},
               {TCalibModel::cmUndefined, 0}};
  for (const auto& c : cases) {
    TCalibMap f;
    f.map.SetCalibModel(c.Model);
    // y grows as 7 i squared, so the points never lie on one line: (10, 0) at (0, 0), (11, 3) at
    // (10, 7), (12, 6) at (20, 28).
    for (int i = 0; i < c.Points; ++i) f.map.AddCalibPoint(10.0 + i, 3.0 * i, 10 * i, 7 * i * i);
    // v starts true so the test sees the call clear it.
    bool v = true;
    EXPECT_EQ(f.map.CalcLatitude(40, 40, v), 0.0);
    EXPECT_FALSE(v) << static_cast<int>(c.Model);
    EXPECT_EQ(f.map.CalcLongitude(40, 40, v), 0.0);
    EXPECT_FALSE(v);
    int32_t x = 7, y = 7;
    EXPECT_FALSE(f.map.CalcPixelCoords(10.0, 3.0, x, y));
    EXPECT_EQ(f.map.LastClickLatitude(), 0.0);
  }
}

// The fewest points each model converts with: one fewer leaves every conversion invalid,
// and the last point makes them valid.  The graticule needs two parallels and two
// meridians of three points each.
TEST(Calib, EachModelConvertsFromItsFewestPoints) {
  struct Case {
    TCalibModel Model;
    int Fewest;
  } cases[] = {{TCalibModel::cmEquiRect, 3}, {TCalibModel::cmBiquadraticPn, 6}, {TCalibModel::cmConicConformal, 3},
               {TCalibModel::cmMillerCylindrical, 3}, {TCalibModel::cmUTM, 3}};
  // Six pixels, no three on one line, shared by every case in this order.
  const TPoint pix[6] = {{0, 0}, {300, 20}, {40, 250}, {310, 270}, {150, 90}, {90, 180}};
  TBitmap image(1000, 800);
  for (const auto& c : cases) {
    TGeoMap m(nullptr);
    m.SetSuppressPaint(true);
    m.SetMapBitMap(&image);
    m.SetCalibModel(c.Model);
    // The zone is set for every case; the UTM points below are given in the same zone 33.
    m.SetUTMZone(33);
    // Before each point is added, the conversion must still be invalid; after the loop it must be
    // valid.
    for (int i = 0; i < c.Fewest; ++i) {
      bool v = true;
      m.CalcLatitude(100, 100, v);
      EXPECT_FALSE(v) << static_cast<int>(c.Model) << " with " << i;
      const TPoint p = pix[i];
      // UTM points lie 50 m a pixel, north up; the others follow lat = 48 - 0.001 y + 0.0001 x and
      // lon = 14 + 0.0015 x, so pixel (300, 20) is 48.01 north, 14.45 east.
      if (c.Model == TCalibModel::cmUTM)
        m.AddCalibPoint(5300000.0 - 50.0 * p.Y, 500000.0 + 50.0 * p.X, 33, THemisphere::hemiNorth, p.X, p.Y);
      else
        m.AddCalibPoint(48.0 - 0.001 * p.Y + 0.0001 * p.X, 14.0 + 0.0015 * p.X, p.X, p.Y);
    }
    bool v1 = false, v2 = false;
    m.CalcLatitude(100, 100, v1);
    m.CalcLongitude(100, 100, v2);
    EXPECT_TRUE(v1 && v2) << static_cast<int>(c.Model);
    int32_t x, y;
    EXPECT_TRUE(m.CalcPixelCoords(47.95, 14.1, x, y)) << static_cast<int>(c.Model);
  }

  // The graticule needs lines, not counts: parallels 48 and 47 at y = 0 and y = 400, meridians 14
  // and 15 at x = 0 and x = 600, three points each.
  TGeoMap g(nullptr);
  g.SetSuppressPaint(true);
  g.SetMapBitMap(&image);
  g.SetCalibModel(TCalibModel::cmParabolicIp);
  for (double lat : {48.0, 47.0})
    for (int x : {0, 300, 600}) g.AddCalibPoint(TGratLineKind::gtlParallel, lat, x, int((48.0 - lat) * 400));
  for (int y : {0, 200, 400}) g.AddCalibPoint(TGratLineKind::gtlMeridian, 14.0, 0, y);
  g.AddCalibPoint(TGratLineKind::gtlMeridian, 15.0, 600, 0);
  g.AddCalibPoint(TGratLineKind::gtlMeridian, 15.0, 600, 200);
  bool v = true;
  g.CalcLatitude(300, 200, v);
  EXPECT_FALSE(v);  // the second meridian has two points
  g.AddCalibPoint(TGratLineKind::gtlMeridian, 15.0, 600, 400);
  // Pixel (300, 200) lies halfway between both pairs of lines: 47.5 north and 14.5 east.
  EXPECT_NEAR(g.CalcLatitude(300, 200, v), 47.5, 1e-9);
  EXPECT_TRUE(v);
  EXPECT_NEAR(g.CalcLongitude(300, 200, v), 14.5, 1e-9);
}

TEST(Calib, NonFinitePixelsAreNeverConverted) {
  TCalibMap f;
  f.map.SetCalibModel(TCalibModel::cmEquiRect);
  f.map.AddCalibPoint(10.0, 0.0, 0, 0);
  f.map.AddCalibPoint(10.0, 1.0, 100, 0);
  f.map.AddCalibPoint(9.0, 0.0, 0, 100);
  int32_t x = 3, y = 4;
  // Latitude 1e12 at about 100 pixels a degree lands far outside the int32 range, and NaN has no
  // pixel; both are refused with x and y left untouched.
  EXPECT_FALSE(f.map.CalcPixelCoords(1e12, 0.0, x, y));
  EXPECT_FALSE(f.map.CalcPixelCoords(std::nan(""), 0.0, x, y));
  EXPECT_EQ(x, 3);
  EXPECT_EQ(y, 4);
  int32_t ux = 9, uy = 9;
  // CalcPixelCoordsUTM on this latitude and longitude map also fails, but sets its outputs to 0.
  EXPECT_FALSE(f.map.CalcPixelCoordsUTM(5000000.0, 400000.0, ux, uy));
  EXPECT_EQ(ux, 0);
  EXPECT_EQ(uy, 0);
}

// Parallels 50, 48, 46 sit 200 pixels apart, bending by 0.001 (x - 500) squared, so at x = 100
// they drop by 160; meridians 5 and 8 sit 600 apart, shifted by y*y/4000 in integer arithmetic,
// which is 90 at y = 600.
TEST(Calib, ParabolicGraticule) {
  TCalibMap f;
  f.map.SetCalibModel(TCalibModel::cmParabolicIp);
  // Exact parabolas: parallels y = c + 0.001 (x - 500)^2, meridians x = c + 0.0005 y^2 / 10.
  for (double lat : {50.0, 48.0, 46.0})
    for (int x : {100, 400, 700, 900})
      f.map.AddCalibPoint(TGratLineKind::gtlParallel, lat, x,
                          static_cast<int32_t>(std::lround((50.0 - lat) * 200 + 0.001 * (x - 500) * (x - 500))));
  for (double lon : {5.0, 8.0})
    for (int y : {0, 200, 400, 600})
      f.map.AddCalibPoint(TGratLineKind::gtlMeridian, lon, static_cast<int32_t>((lon - 5.0) * 200 + y * y / 4000), y);
  // One column per line, with row 5 holding the quadratic coefficient, so column 1 holds the first
  // parallel's 0.001.
  const TMatrix* g = f.map.GratMat();
  ASSERT_EQ(g->NrOfRows(), 5);
  EXPECT_NEAR(g->Elem(5, 1), 0.001, 1e-5);  // c2 of the first parallel
  bool v;
  // At x = 500 the bend vanishes, so the parallels cross at y = 0, 400 and 800; y = 300 is 50 -
  // 300/200 = 48.5.
  double lat = f.map.CalcLatitude(500, 300, v);
  EXPECT_TRUE(v);
  EXPECT_NEAR(lat, 48.5, 0.01);
  // At y = 0 the meridians are at x = 0 and x = 600, so x = 300 is 6.5.
  double lon = f.map.CalcLongitude(300, 0, v);
  EXPECT_TRUE(v);
  EXPECT_NEAR(lon, 6.5, 0.01);
  // Same value and kind joins the line; the other kind opens a new one.
  EXPECT_TRUE(f.map.AddCalibPoint(TGratLineKind::gtlParallel, 46.0, 950, 1002));
  EXPECT_EQ(f.map.CalibData().NumCalLines, 5);
  EXPECT_EQ(f.map.CalibData().CalLines[3].NumPoints, 5);
  // Remove one meridian entirely: latitude no longer valid.
  for (int y : {0, 200, 400, 600})
    EXPECT_TRUE(f.map.RemoveCalibPoint(TGratLineKind::gtlMeridian, 8.0, static_cast<int32_t>(600 + y * y / 4000), y));
  EXPECT_EQ(f.map.CalcLatitude(500, 300, v), 0.0);
  EXPECT_FALSE(v);
  // The point is already gone, so the second removal fails.
  EXPECT_FALSE(f.map.RemoveCalibPoint(TGratLineKind::gtlMeridian, 8.0, 600, 0));
}

// Four lines of three points each, plus a fifth line with one point, too few to fit a curve.
TEST(Calib, UnfittedLineLeavesNoCoefficients) {
  TCalibMap f;
  f.map.SetCalibModel(TCalibModel::cmParabolicIp);
  for (double lat : {50.0, 48.0})
    for (int x : {100, 400, 700}) f.map.AddCalibPoint(TGratLineKind::gtlParallel, lat, x, int((50 - lat) * 200));
  for (double lon : {5.0, 8.0})
    for (int y : {0, 200, 400}) f.map.AddCalibPoint(TGratLineKind::gtlMeridian, lon, int((lon - 5) * 200), y);
  f.map.AddCalibPoint(TGratLineKind::gtlParallel, 46.0, 100, 800);  // one point only
  const TMatrix* g = f.map.GratMat();
  ASSERT_EQ(g->NrOfRows(), 5);
  // Rows 3 to 5 of the fifth line's column stay 0.0.
  for (int c = 3; c <= 5; ++c) EXPECT_EQ(g->Elem(c, 5), 0.0);
}

TEST(Calib, FullTablesAndModelChecks) {
  TCalibMap f;
  f.map.SetCalibModel(TCalibModel::cmEquiRect);
  // The point table holds 200 points; the 201st is refused and not counted.
  for (int i = 0; i < 200; ++i) ASSERT_TRUE(f.map.AddCalibPoint(i * 0.01, i * 0.02, i, 2 * i));
  EXPECT_FALSE(f.map.AddCalibPoint(5.0, 5.0, 5, 5));
  EXPECT_EQ(f.map.CalibData().NumCalQuads, 200);
  EXPECT_EQ(f.map.CalibData().NumCalLines, 0);

  TCalibMap p;
  p.map.SetCalibModel(TCalibModel::cmParabolicIp);
  // One line takes 10 points; the 11th on the same parallel is refused.
  for (int i = 1; i <= 10; ++i) ASSERT_TRUE(p.map.AddCalibPoint(TGratLineKind::gtlParallel, 1.0, i, i));
  EXPECT_FALSE(p.map.AddCalibPoint(TGratLineKind::gtlParallel, 1.0, 11, 11));
  // Meridians 2 through 25 each open a new line, 24 in all, which with the parallel fills the line
  // table at 25.
  for (int i = 2; i <= 25; ++i) ASSERT_TRUE(p.map.AddCalibPoint(TGratLineKind::gtlMeridian, i, i, i));
  EXPECT_FALSE(p.map.AddCalibPoint(TGratLineKind::gtlMeridian, 99.0, 1, 1));
  EXPECT_EQ(p.map.CalibData().NumCalLines, 25);
}

// A point the model does not take is refused with a message that names the control (or
// its class when it has no name), the current model and the models each kind of point
// needs; nothing is stored.
TEST(Calib, PointOfAnotherModelIsRefusedWithTheModels) {
  // Shared end of every AddCalibPoint message: which models take which kind of point.
  const std::string models =
      "; points on graticule lines are taken by cmParabolicIp, points of latitude and longitude by cmBiquadraticPn, "
      "cmConicConformal, cmMillerCylindrical and cmEquiRect, points of northing and easting by cmUTM)";
  const std::string addStart = "current calibration model does not support this version of AddCalibPoint";
  struct Case {
    const char* Name;
    TCalibModel Model;
    std::function<void(TGeoMap&)> Call;
    std::string Message;
  } cases[] = {
      {"Map1", TCalibModel::cmUndefined, [](TGeoMap& m) { m.AddCalibPoint(47.0, 8.0, 10, 10); },
       "Component \"Map1\": " + addStart + " (CalibModel is cmUndefined" + models},
      {"Map1", TCalibModel::cmEquiRect, [](TGeoMap& m) { m.AddCalibPoint(TGratLineKind::gtlParallel, 1.0, 1, 1); },
       "Component \"Map1\": " + addStart + " (CalibModel is cmEquiRect" + models},
      {"Map1", TCalibModel::cmParabolicIp, [](TGeoMap& m) { m.AddCalibPoint(47.0, 8.0, 10, 10); },
       "Component \"Map1\": " + addStart + " (CalibModel is cmParabolicIp" + models},
      {"Map1", TCalibModel::cmBiquadraticPn,
       [](TGeoMap& m) { m.AddCalibPoint(5200000.0, 400000.0, 32, THemisphere::hemiNorth, 1, 1); },
       "Component \"Map1\": " + addStart + " (CalibModel is cmBiquadraticPn" + models},
      {"Map1", TCalibModel::cmUTM, [](TGeoMap& m) { m.AddCalibPoint(47.0, 8.0, 10, 10); },
       "Component \"Map1\": " + addStart + " (CalibModel is cmUTM" + models},
      {"", TCalibModel::cmUndefined, [](TGeoMap& m) { m.AddCalibPoint(47.0, 8.0, 10, 10); },
       "Component (unnamed TGeoMap): " + addStart + " (CalibModel is cmUndefined" + models},
      {"Map1", TCalibModel::cmEquiRect,
       [](TGeoMap& m) { m.RemoveCalibPoint(TGratLineKind::gtlParallel, 1.0, 1, 1); },
       "Component \"Map1\": current calibration model does not support this version of RemoveCalibPoint "
       "(CalibModel is cmEquiRect; points on graticule lines are removed under cmParabolicIp, the point nearest to a "
       "pixel under every model but cmUndefined)"},
  };
  // One map is reused; each case sets name and model, and the checks below show a refused point is
  // never stored.
  TGeoMap m(nullptr);
  for (const auto& c : cases) {
    // An empty name makes the message say "(unnamed TGeoMap)" in place of the quoted name.
    m.SetName(c.Name);
    m.SetCalibModel(c.Model);
    EXPECT_EQ(MessageOf<EQYRGeoMapError>([&] { c.Call(m); }), c.Message);
    EXPECT_EQ(m.CalibData().NumCalQuads, 0);
    EXPECT_EQ(m.CalibData().NumCalLines, 0);
  }
  // The other messages of the calibration name an unnamed control the same way.
  m.SetName("");
  m.SetCalibModel(TCalibModel::cmUTM);
  // No zone has been set on this map, so a point in zone 32 raises the zone error.
  m.ClearCalibData();
  EXPECT_EQ(MessageOf<EQYRGeoMapError>([&] { m.AddCalibPoint(5200000.0, 400000.0, 32, THemisphere::hemiNorth, 1, 1); }),
            "Component (unnamed TGeoMap): UTM zone parameter changed");
}

TEST(Calib, UTMPointsRemoveAndRestore) {
  TCalibMap f;
  f.map.SetCalibModel(TCalibModel::cmUTM);
  f.map.ClearCalibData();
  EXPECT_EQ(MessageOf<EQYRGeoMapError>([&] { f.map.AddCalibPoint(5200000.0, 400000.0, 32, THemisphere::hemiNorth, 1, 1); }),
            "Component \"Map1\": UTM zone parameter changed");
  // Zones 0 and 61 lie outside UTM's 1 to 60; after them the zone reads -1.
  f.map.SetUTMZone(0);
  f.map.SetUTMZone(61);
  EXPECT_EQ(f.map.UTMZone(), -1);
  f.map.SetUTMZone(32);
  EXPECT_EQ(f.map.UTMZone(), 32);
  // The UTM plane: 10 m per pixel, north up.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      ASSERT_TRUE(f.map.AddCalibPoint(5210000.0 - 2000.0 * i, 400000.0 + 3000.0 * j, 32, THemisphere::hemiNorth,
                                      300 * j, 200 * i));
  double qx, qy;
  f.map.CalibQuality(qx, qy);
  EXPECT_LT(qx, 0.5);
  EXPECT_LT(qy, 0.5);
  bool v;
  // Pixel (0, 0) is the point at northing 5210000, easting 400000, so its position must match a
  // direct UTM conversion.
  double lat = f.map.CalcLatitude(0, 0, v), lon = f.map.CalcLongitude(0, 0, v);
  double lat2, lon2;
  UTMToLatLong(400000.0, 5210000.0, 32, false, TGeoEllipsoid::gelWGS84, lat2, lon2);
  EXPECT_NEAR(lat, lat2, 1e-9);
  EXPECT_NEAR(lon, lon2, 1e-9);
  // Northing 5208000 is the second row of points, at y = 200.
  auto opt = f.map.CalcUTMyFromNorthingX(5208000.0, 0);
  ASSERT_TRUE(opt.has_value());
  EXPECT_EQ(*opt, 200);
  // The 1-based table fills row by row, so point 5 is the middle one at pixel (300, 200), the
  // nearest to (301, 199).
  TCalQuad before = f.map.CalibData().CalQuads[5];
  EXPECT_TRUE(f.map.RemoveCalibPoint(301, 199));
  EXPECT_EQ(f.map.CalibData().NumCalQuads, 8);
  // The restored point is appended at the end, index 9, not put back in its old place.
  f.map.RestoreLastDeletedCalPoint();
  EXPECT_EQ(f.map.CalibData().NumCalQuads, 9);
  const TCalQuad& back = f.map.CalibData().CalQuads[9];
  EXPECT_EQ(back.Latitude, before.Latitude);
  EXPECT_EQ(back.Longitude, before.Longitude);
  EXPECT_EQ(back.MapX, before.MapX);
  // Only one deleted point is kept, so a second restore changes nothing.
  f.map.RestoreLastDeletedCalPoint();
  EXPECT_EQ(f.map.CalibData().NumCalQuads, 9);
}

TEST(Calib, ControlAndImageCoordinates) {
  TCalibMap f;
  f.map.SetTopLeft(TPoint{10, 20});
  // With the top-left at (10, 20) and magnification 1, control and image pixels convert back to
  // the same point.
  TPoint p = f.map.ControlToMapImage(TPoint{37, 41});
  EXPECT_EQ(f.map.MapImageToControl(p).X, 37);
  EXPECT_EQ(f.map.MapImageToControl(p).Y, 41);
  f.map.SetMagnification(2.0);
  // At magnification 2, control (3, 3) is expected at image (12, 22).
  p = f.map.ControlToMapImage(TPoint{3, 3});
  EXPECT_EQ(p.X, 12);
  EXPECT_EQ(p.Y, 22);
  // A map with no image and no points leaves the resolution at 0.0.
  TGeoMap empty(nullptr);
  empty.CalcExtentsAndResolution();
  EXPECT_EQ(empty.CalibData().Resolution, 0.0);
}
