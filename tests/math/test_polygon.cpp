// Point in polygon and hull, signed areas, bounding rectangles, convex hulls and
// great-circle distances.  The hull of the 30-point set was computed with Andrew's
// monotone chain in exact rational arithmetic (Python fractions); the areas by the
// shoelace formula in exact arithmetic.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "math/QYR_math2.h"

using namespace qyr;

namespace {
const TPDblArray kSquare = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};

// True when b is a rotation of a (same cyclic order).
bool SameCycle(const TPDblArray& a, const TPDblArray& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t s = 0; s < b.size(); ++s) {
    bool all = true;
    for (std::size_t i = 0; i < a.size() && all; ++i) all = a[i] == b[(i + s) % b.size()];
    if (all) return true;
  }
  return false;
}
}  // namespace

TEST(Polygon, AreaInsideAndBoundingRectangle) {
  EXPECT_EQ(PolygonArea(kSquare), 1.0);
  TPDblArray rev(kSquare.rbegin(), kSquare.rend());
  EXPECT_EQ(PolygonArea(rev), -1.0);
  const TPDblArray house = {{0, 0}, {4, 0}, {4, 3}, {2, 1.5}, {0, 3}};
  EXPECT_EQ(PolygonArea(house), 9.0);
  const TPDblArray penta = {{1.5, -2.25}, {3.75, 0.5}, {2.0, 4.0}, {-1.25, 2.5}, {-2.0, -1.0}};
  EXPECT_NEAR(PolygonArea(penta), 727.0 / 32, 1e-14);

  struct TCase {
    double x, y;
    bool inside;
  };
  const TCase sq[] = {{0.5, 0.5, true}, {1, 0.5, false}, {0.5, 0, false}, {2, 0.5, false}, {0, 0, false},
                      {0.999, 0.001, true}, {0.5, 1.0001, false}};
  for (const TCase& c : sq) {
    EXPECT_EQ(PointIsInsidePolygon(c.x, c.y, kSquare), c.inside) << c.x << " " << c.y;
    EXPECT_EQ(PointIsInsidePolygon(c.x, c.y, rev), c.inside) << c.x << " " << c.y;
  }
  const TCase hs[] = {{1, 1, true}, {3, 2, true}, {2, 2, false}, {2, 1.5, false}, {4, 1, false}, {1, 2.5, false}, {1, 2.2, true},
                      {3, 1.5, true}, {-1, 1.5, false}};
  for (const TCase& c : hs) EXPECT_EQ(PointIsInsidePolygon(c.x, c.y, house), c.inside) << c.x << " " << c.y;

  double a, b, c, d;
  OuterRectOfPolygon(kSquare, a, b, c, d);
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 0);
  EXPECT_EQ(c, 1);
  EXPECT_EQ(d, 1);
  OuterRectOfPolygon({{0, 0}, {1, 0}, {3, 5}}, a, b, c, d);
  EXPECT_EQ(c, 3);
  EXPECT_EQ(d, 5);

  EXPECT_TRUE(PointIsInsideHaldric(0.5, 0.5, kSquare));
  EXPECT_FALSE(PointIsInsideHaldric(0.5, 0.5, rev));
  EXPECT_FALSE(PointIsInsideHaldric(1.0, 0.5, kSquare));
  EXPECT_FALSE(PointIsInsideHaldric(1.5, 0.5, kSquare));

  // Empty arrays are refused.
  const TPDblArray none;
  EXPECT_THROW(PolygonArea(none), EQYRMath2Error);
  EXPECT_THROW(PointIsInsidePolygon(0, 0, none), EQYRMath2Error);
  EXPECT_THROW(PointIsInsideHaldric(0, 0, none), EQYRMath2Error);
  EXPECT_THROW(OuterRectOfPolygon(none, a, b, c, d), EQYRMath2Error);
  EXPECT_THROW(Convex2DHull(none), EQYRMath2Error);
}

TEST(Polygon, ConvexHull) {
  const TPDblArray h = Convex2DHull({{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0.5, 0.5}});
  EXPECT_EQ(h, (TPDblArray{{1, 0}, {1, 1}, {0, 1}, {0, 0}}));
  // Three points are returned unchanged, collinear or not.
  const TPDblArray three = {{0, 0}, {2, 2}, {1, 1}};
  EXPECT_EQ(Convex2DHull(three), three);

  const TPDblArray pts = {{-0.25, 1.6},  {1.66, -2.0},  {-4.89, -0.38}, {-2.26, 2.67}, {1.91, 1.21},  {0.58, 1.63},
                          {-3.55, 0.08}, {-3.38, 3.34}, {-4.41, 2.73},  {-4.25, 1.81}, {-1.63, -0.17}, {3.42, -2.87},
                          {-4.39, 3.41}, {0.09, -2.36}, {4.87, 3.63},   {-3.87, -0.04}, {-3.65, -0.81}, {1.21, -1.86},
                          {1.97, -2.64}, {-3.29, 2.71}, {-0.99, -0.07}, {0.96, 0.34},  {-1.15, -2.79}, {2.26, 3.77},
                          {4.76, 1.65},  {-1.44, -0.46}, {1.9, 1.72},   {-3.86, -1.36}, {-1.37, 0.58}, {3.1, 0.5}};
  const TPDblArray ref = {{-4.89, -0.38}, {-3.86, -1.36}, {-1.15, -2.79}, {3.42, -2.87},
                          {4.76, 1.65},   {4.87, 3.63},   {2.26, 3.77},   {-4.39, 3.41}};
  const TPDblArray hull = Convex2DHull(pts);
  ASSERT_EQ(hull.size(), ref.size());
  // The coordinates come back through the centroid: compare with a tolerance.
  TPDblArray rounded;
  for (const TPointDouble& p : hull) rounded.push_back({std::round(p.X * 100) / 100, std::round(p.Y * 100) / 100});
  for (std::size_t i = 0; i < hull.size(); ++i) {
    EXPECT_NEAR(hull[i].X, rounded[i].X, 1e-12);
    EXPECT_NEAR(hull[i].Y, rounded[i].Y, 1e-12);
  }
  EXPECT_TRUE(SameCycle(ref, rounded));
  EXPECT_NEAR(PolygonArea(hull), 54.26745, 1e-9);
  // Every point is inside or on the hull.
  for (const TPointDouble& p : pts) {
    bool onHull = false;
    for (const TPointDouble& q : rounded) onHull = onHull || q == p;
    if (!onHull) {
      EXPECT_TRUE(PointIsInsideHaldric(p.X, p.Y, hull)) << p.X << " " << p.Y;
    }
  }
}

TEST(Polygon, ConvexHullDegenerateSets) {
  // All points at one place: the single point, and no endless loop.
  const TPDblArray same(6, TPointDouble{2.5, -1});
  const TPDblArray h = Convex2DHull(same);
  ASSERT_EQ(h.size(), 1u);
  EXPECT_EQ(h[0], (TPointDouble{2.5, -1}));
  // Collinear points: the two ends.
  const TPDblArray line = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {-1, -1}};
  const TPDblArray hl = Convex2DHull(line);
  ASSERT_EQ(hl.size(), 2u);
  EXPECT_TRUE(SameCycle(hl, TPDblArray{{4, 4}, {-1, -1}}));
  // Duplicated corners count once.
  const TPDblArray dup = {{0, 0}, {2, 0}, {2, 0}, {2, 2}, {0, 2}, {0, 2}, {1, 1}};
  const TPDblArray hd = Convex2DHull(dup);
  EXPECT_TRUE(SameCycle(hd, TPDblArray{{2, 0}, {2, 2}, {0, 2}, {0, 0}}));
}

TEST(Polygon, GreatCircleDistance) {
  EXPECT_NEAR(SphereGreatCircleDist(6378000, 0, 0, 0, 90), 6378000 * std::numbers::pi / 2, 1e-6);
  EXPECT_EQ(SphereGreatCircleDist(6378000, 0, 0, 0, 0), 0.0);
  EXPECT_EQ(SphereGreatCircleDist(6378000, 90, 10, 90, 10), 0.0);
  EXPECT_EQ(SphereGreatCircleDist(6378000, 47.07, 15.44, 47.07, 15.44), 0.0);
  EXPECT_NEAR(SphereGreatCircleDist(1, 90, 0, -90, 0), std::numbers::pi, 1e-15);
  // Vienna - New York on a sphere of 6371 km (haversine form with mpmath at 30 digits).
  EXPECT_NEAR(SphereGreatCircleDist(6371, 48.2082, 16.3738, 40.7128, -74.0060), 6796.328746925108, 1e-8);
}

TEST(Polygon, GreatCircleDistanceKeepsItsPrecisionAtEverySeparation) {
  // Points on one meridian, on the equator and on the two halves of a meridian across the
  // pole, where the distance is the radius times the difference of the angles (taken in
  // extended precision from the doubles the points hold).
  const long double R = 6378000, rad = std::numbers::pi_v<long double> / 180;
  const double toDeg = static_cast<double>(1 / (R * rad));  // degrees per metre
  struct TCase {
    const char* What;
    double Lat1, Long1, Lat2, Long2;
    long double Angle;  // in degrees
  };
  std::vector<TCase> cases;
  const double la = 47.07, lo = 15.44, east = -179.9999, west = 179.9999;
  using LD = long double;
  for (double metres : {1e-3, 0.1, 1.0, 1e3}) {
    const double dm = metres * toDeg;
    const double lat2 = la + dm, long2 = lo + dm, across = east + dm, short2 = -la + dm, equ2 = 180 - dm;
    cases.push_back({"meridian", la, lo, lat2, lo, LD(lat2) - la});
    cases.push_back({"equator", 0.0, lo, 0.0, long2, LD(long2) - lo});
    // 0.0002 degrees (22 m) and the distance apart, eastwards across the 180th meridian.
    cases.push_back({"equator, across 180 degrees", 0.0, west, 0.0, across, (360 - LD(west)) + across});
    // The same distance short of the antipode.
    cases.push_back({"near the antipode, across the pole", la, lo, short2, lo - 180, 180 - LD(la) - short2});
    cases.push_back({"near the antipode, equator", 0.0, 0.0, 0.0, equ2, LD(equ2)});
  }
  cases.push_back({"quarter circle", 0.0, 0.0, 0.0, 90.0, 90.0L});
  cases.push_back({"quarter circle, meridian", 0.0, lo, 90.0, lo, 90.0L});
  cases.push_back({"antipode, across the pole", la, lo, -la, lo - 180, 180.0L});
  cases.push_back({"antipode, equator", 0.0, lo, 0.0, lo - 180, 180.0L});
  for (const TCase& c : cases) {
    const long double want = R * c.Angle * rad;
    const double got = SphereGreatCircleDist(static_cast<double>(R), c.Lat1, c.Long1, c.Lat2, c.Long2);
    EXPECT_NEAR(got, static_cast<double>(want), 1e-14 * static_cast<double>(want) + 1e-12)
        << c.What << ": " << static_cast<double>(want) << " m";
  }
}

TEST(Polygon, ConvexHullOfCollinearPointsWithThePointAtTheCentroid) {
  // A data point at the centroid has no direction; the hull is still the two ends.
  struct Case {
    TPDblArray points, ends;
  };
  const Case cases[] = {
      {{{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}}, {{0, 0}, {4, 4}}},
      {{{2, 5}, {-1, 5}, {0.5, 5}, {4, 5}, {0, 5}, {-2, 5}}, {{-2, 5}, {4, 5}}},  // centroid (0.5, 5)
      {{{3, -1}, {3, 7}, {3, 3}, {3, 1}, {3, 5}}, {{3, -1}, {3, 7}}},            // vertical
      {{{0.1, 0.3}, {0.2, 0.6}, {0.3, 0.9}, {0.4, 1.2}, {0.5, 1.5}}, {{0.1, 0.3}, {0.5, 1.5}}},
  };
  for (const Case& c : cases) {
    const TPDblArray h = Convex2DHull(c.points);
    ASSERT_EQ(h.size(), 2u) << c.points[0].X;
    EXPECT_TRUE(SameCycle(h, c.ends)) << c.points[0].X << ": " << h[0].X << "," << h[0].Y << " " << h[1].X << ","
                                      << h[1].Y;
  }
}

// Scattered points whose neighbours in angle order lie more than half a turn apart around
// the centroid: the hull is the triangle of the three outer points, not two of them.
TEST(Polygon, ConvexHullOfAFarPointAndACluster) {
  const TPDblArray pts = {{8.9204677996147286, 3.4276453154701034}, {4.5744437710658072, 8.4190700427050267},
                          {1.631562621580245, 8.3785932371910974},  {4.5042971605079289, 8.443299433770564},
                          {3.2605239802931547, 8.6502526267579753}, {3.8864637779821964, 9.3046646317613622}};
  const TPDblArray h = Convex2DHull(pts);
  ASSERT_EQ(h.size(), 3u);
  // Counter-clockwise in the order of the directions from the centroid, from straight down.
  const int want[3] = {0, 5, 2};
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(h[static_cast<std::size_t>(i)].X, pts[static_cast<std::size_t>(want[i])].X, 1e-12) << i;
    EXPECT_NEAR(h[static_cast<std::size_t>(i)].Y, pts[static_cast<std::size_t>(want[i])].Y, 1e-12) << i;
  }
}

// Random sets (fixed seed): the result is a strictly convex counter-clockwise polygon of
// points of the set that holds every point of the set, which makes it the hull.
TEST(Polygon, ConvexHullOfRandomSets) {
  std::mt19937_64 gen(20261214);
  std::uniform_real_distribution<double> u(0, 10);
  for (int trial = 0; trial < 3000; ++trial) {
    const int n = 4 + trial % 60;
    TPDblArray pts(static_cast<std::size_t>(n));
    for (TPointDouble& p : pts) p = {u(gen), u(gen)};
    const TPDblArray h = Convex2DHull(pts);
    const std::size_t m = h.size();
    ASSERT_GE(m, 3u) << trial;
    for (const TPointDouble& c : h) {
      bool found = false;
      for (const TPointDouble& p : pts) found = found || std::hypot(p.X - c.X, p.Y - c.Y) < 1e-12;
      ASSERT_TRUE(found) << trial;
    }
    const auto turn = [](const TPointDouble& a, const TPointDouble& b, const TPointDouble& c) {
      return (b.X - a.X) * (c.Y - a.Y) - (b.Y - a.Y) * (c.X - a.X);
    };
    for (std::size_t k = 0; k < m; ++k) ASSERT_GT(turn(h[k], h[(k + 1) % m], h[(k + 2) % m]), 0) << trial;
    for (const TPointDouble& p : pts)
      for (std::size_t k = 0; k < m; ++k) ASSERT_GE(turn(h[k], h[(k + 1) % m], p), -1e-9) << trial;
  }
}
