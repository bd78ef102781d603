// Plane and sphere geometry: point in polygon and in convex hull, signed area, bounding
// rectangle, convex hull and great-circle distance.
#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "base/QYR_dstruct.h"
#include "math/QYR_math1.h"
#include "math/QYR_math2.h"
#include "math/QYR_matrix.h"

namespace qyr {

namespace {

void RequirePoints(const TPDblArray& P, const char* Routine) {
  if (P.empty()) throw EQYRMath2Error(std::string(Routine) + ": the point array is empty");
}

// -1, 0 or +1 as the edge (A, B) is crossed by the ray from Q, touched by Q, or missed.
// An edge with a vertex that is NaN counts as touched: it has no place, and a polygon
// holding it encloses no point (the comparisons below would let the ray miss it).
int EdgeTest(TPointDouble Q, TPointDouble A, TPointDouble B) {
  if (std::isnan(A.X) || std::isnan(A.Y) || std::isnan(B.X) || std::isnan(B.Y)) return 0;
  if (Q.Y == A.Y && Q.Y == B.Y) {
    if ((A.X <= Q.X && Q.X <= B.X) || (B.X <= Q.X && Q.X <= A.X)) return 0;
    return 1;
  }
  if (A.Y > B.Y) std::swap(A, B);
  if (Q.X == A.X && Q.Y == A.Y) return 0;
  if (Q.Y <= A.Y || Q.Y > B.Y) return 1;
  const double delta = (A.X - Q.X) * (B.Y - Q.Y) - (A.Y - Q.Y) * (B.X - Q.X);
  if (delta > 0) return -1;
  if (delta < 0) return 1;
  return 0;
}

}  // namespace

bool PointIsInsidePolygon(double x, double y, const TPDblArray& Polygon) {
  RequirePoints(Polygon, "PointIsInsidePolygon");
  const TPointDouble Q{x, y};
  const std::size_t n = Polygon.size();
  int t = -1;
  t *= EdgeTest(Q, Polygon[n - 1], Polygon[0]);
  for (std::size_t i = 1; i < n && t != 0; ++i) t *= EdgeTest(Q, Polygon[i - 1], Polygon[i]);
  return t == 1;
}

double PolygonArea(const TPDblArray& Polygon) {
  RequirePoints(Polygon, "PolygonArea");
  const std::size_t n = Polygon.size();
  double s = (Polygon[n - 1].X - Polygon[0].X) * (Polygon[n - 1].Y + Polygon[0].Y);
  for (std::size_t i = 0; i + 1 < n; ++i) s += (Polygon[i].X - Polygon[i + 1].X) * (Polygon[i].Y + Polygon[i + 1].Y);
  return 0.5 * s;
}

void OuterRectOfPolygon(const TPDblArray& Polygon, double& MinX, double& MinY, double& MaxX, double& MaxY) {
  RequirePoints(Polygon, "OuterRectOfPolygon");
  MinX = MaxX = Polygon[0].X;
  MinY = MaxY = Polygon[0].Y;
  // A vertex whose coordinate is NaN has no place: the extremes of that coordinate are
  // NaN, wherever the vertex stands (a comparison would pass it over, or keep it when it
  // comes first).
  const auto extend = [](double& lo, double& hi, double v) {
    if (std::isnan(v) || std::isnan(lo)) {
      lo = hi = std::numeric_limits<double>::quiet_NaN();
    } else {
      lo = std::min(lo, v);
      hi = std::max(hi, v);
    }
  };
  for (std::size_t i = 1; i < Polygon.size(); ++i) {
    extend(MinX, MaxX, Polygon[i].X);
    extend(MinY, MaxY, Polygon[i].Y);
  }
}

bool PointIsInsideHaldric(double x, double y, const TPDblArray& Hull) {
  RequirePoints(Hull, "PointIsInsideHaldric");
  const std::size_t n = Hull.size();
  auto left = [&](TPointDouble S, TPointDouble E) { return (E.X - S.X) * (y - S.Y) - (E.Y - S.Y) * (x - S.X) > 0; };
  if (!left(Hull[n - 1], Hull[0])) return false;
  for (std::size_t i = 0; i + 1 < n; ++i)
    if (!left(Hull[i], Hull[i + 1])) return false;
  return true;
}

TPDblArray Convex2DHull(const TPDblArray& Points) {
  RequirePoints(Points, "Convex2DHull");
  const int32_t n = static_cast<int32_t>(Points.size());
  if (n <= 3) return Points;
  // A point that is not finite has no direction from the centroid (nor the centroid a
  // place), and NaN no order to sort by.
  for (const TPointDouble& p : Points)
    if (!std::isfinite(p.X) || !std::isfinite(p.Y))
      throw EQYRMath2Error("Convex2DHull: a value is not a finite number");
  double cx = 0.0, cy = 0.0;
  for (const TPointDouble& p : Points) {
    cx += p.X;
    cy += p.Y;
  }
  cx /= n;
  cy /= n;
  // Points on one line (not all at one place): the hull is the segment between the two
  // ends.  The walk below cannot tell the ends from a point at the centroid there.
  {
    const TPointDouble& p0 = Points[0];
    std::size_t far = 0;
    double farSq = 0.0;
    for (std::size_t i = 1; i < Points.size(); ++i) {
      const double ex = Points[i].X - p0.X, ey = Points[i].Y - p0.Y, d = ex * ex + ey * ey;
      if (d > farSq) {
        farSq = d;
        far = i;
      }
    }
    if (farSq > 0.0) {
      const double ux = Points[far].X - p0.X, uy = Points[far].Y - p0.Y;
      bool collinear = true;
      std::size_t lo = 0, hi = 0;
      double tLo = 0.0, tHi = 0.0;
      for (std::size_t i = 0; i < Points.size() && collinear; ++i) {
        const double ex = Points[i].X - p0.X, ey = Points[i].Y - p0.Y;
        collinear = std::fabs(ux * ey - uy * ex) <= 1e-12 * farSq;
        const double t = ux * ex + uy * ey;
        if (t < tLo) tLo = t, lo = i;
        if (t > tHi) tHi = t, hi = i;
      }
      if (collinear) {
        // In the order of their directions from the centroid, as the walk would give them.
        const auto key = [&](std::size_t i) {
          double k = AngleToXAxis(Points[i].X - cx, Points[i].Y - cy) + std::numbers::pi / 2.0;
          return k > 2.0 * std::numbers::pi ? k - 2.0 * std::numbers::pi : k;
        };
        if (key(hi) < key(lo)) std::swap(lo, hi);
        return {Points[lo], Points[hi]};
      }
    }
  }
  const double twoPi = 2.0 * std::numbers::pi;
  TMatrix m(nullptr);
  m.Resize(3, n);
  for (int32_t r = 1; r <= n; ++r) {
    const double dx = Points[static_cast<std::size_t>(r - 1)].X - cx, dy = Points[static_cast<std::size_t>(r - 1)].Y - cy;
    double key = AngleToXAxis(dx, dy) + std::numbers::pi / 2.0;
    if (key > twoPi) key -= twoPi;
    m.SetVal(1, r, dx);
    m.SetVal(2, r, dy);
    m.SetVal(3, r, key);
  }
  m.SortRows(3, true, 1, 1, 3, n);
  std::vector<double> dx(static_cast<std::size_t>(n + 1)), dy(dx.size()), key(dx.size());
  for (int32_t r = 1; r <= n; ++r) {
    dx[static_cast<std::size_t>(r)] = m.GetVal(1, r);
    dy[static_cast<std::size_t>(r)] = m.GetVal(2, r);
    key[static_cast<std::size_t>(r)] = m.GetVal(3, r);
  }
  TBitFld removed(nullptr);
  removed.SetSize(n + 1);
  auto sq = [&](int32_t r) {
    return dx[static_cast<std::size_t>(r)] * dx[static_cast<std::size_t>(r)] +
           dy[static_cast<std::size_t>(r)] * dy[static_cast<std::size_t>(r)];
  };
  auto nextPos = [&](int32_t r) { return r == n ? 1 : r + 1; };
  // Coinciding directions: of points whose keys differ by less than 1e-4 only the one
  // farthest from the centroid stays.  The comparison stops when it comes round to r
  // again (all directions equal, for example all points at the centroid).
  for (int32_t r = 1; r <= n; ++r) {
    if (removed.GetBit(r)) continue;
    int32_t o = nextPos(r);
    while (o != r && std::fabs(key[static_cast<std::size_t>(r)] - key[static_cast<std::size_t>(o)]) < 1e-4) {
      if (sq(r) >= sq(o))
        removed.SetBit(o, true);
      else
        removed.SetBit(r, true);
      o = nextPos(o);
    }
  }
  // The corners among the kept positions.  An elimination walk that judges a point by the
  // chord between its neighbours in angle order goes wrong where those neighbours lie more
  // than half a turn apart around the centroid (it then drops true corners, for example
  // leaving two of six scattered points); the corners are therefore found by the
  // monotone chain over the kept points, and every kept point that is no corner (also a
  // point on an edge) is removed.  The result keeps the angle order.
  std::vector<int32_t> kept;
  for (int32_t r = 1; r <= n; ++r)
    if (!removed.GetBit(r)) kept.push_back(r);
  if (kept.size() >= 3) {
    const auto X = [&](int32_t r) { return dx[static_cast<std::size_t>(r)]; };
    const auto Y = [&](int32_t r) { return dy[static_cast<std::size_t>(r)]; };
    std::vector<int32_t> byX = kept;
    std::sort(byX.begin(), byX.end(),
              [&](int32_t a, int32_t b) { return X(a) < X(b) || (X(a) == X(b) && Y(a) < Y(b)); });
    // Positive when a, b, c turn counter-clockwise.
    const auto turn = [&](int32_t a, int32_t b, int32_t c) {
      return (X(b) - X(a)) * (Y(c) - Y(a)) - (Y(b) - Y(a)) * (X(c) - X(a));
    };
    std::vector<int32_t> chain;
    chain.reserve(2 * byX.size());
    for (int32_t r : byX) {
      while (chain.size() >= 2 && turn(chain[chain.size() - 2], chain.back(), r) <= 0) chain.pop_back();
      chain.push_back(r);
    }
    const std::size_t lower = chain.size() + 1;
    for (std::size_t i = byX.size() - 1; i-- > 0;) {
      const int32_t r = byX[i];
      while (chain.size() >= lower && turn(chain[chain.size() - 2], chain.back(), r) <= 0) chain.pop_back();
      chain.push_back(r);
    }
    chain.pop_back();  // the first point again
    std::vector<bool> corner(static_cast<std::size_t>(n + 1), false);
    for (int32_t r : chain) corner[static_cast<std::size_t>(r)] = true;
    for (int32_t r : kept)
      if (!corner[static_cast<std::size_t>(r)]) removed.SetBit(r, true);
  }
  int32_t left = 0;
  for (int32_t r = 1; r <= n; ++r)
    if (!removed.GetBit(r)) ++left;
  TPDblArray hull;
  hull.reserve(static_cast<std::size_t>(left));
  for (int32_t r = 1; r <= n; ++r)
    if (!removed.GetBit(r)) hull.push_back({dx[static_cast<std::size_t>(r)] + cx, dy[static_cast<std::size_t>(r)] + cy});
  return hull;
}

// The central angle d of the law of cosines, cos d = cos la1 cos la2 cos dlo + sin la1
// sin la2, taken in its half-angle form: h = sin^2(d/2) = sin^2(dla/2) + cos la1 cos la2
// sin^2(dlo/2), and its complement 1 - h = cos^2(d/2) = sin^2((la1 + la2)/2) + cos la1
// cos la2 cos^2(dlo/2) (the half angle to the antipode of the second point), each a sum
// of terms of one sign for latitudes within +-90 degrees.  d = 2 atan2(sqrt h, sqrt(1 -
// h)) then keeps its digits at every separation: the arccosine of a cosine that rounds
// to 1 loses everything below about a metre on the Earth, and near the antipode the
// root of 1 - h taken as a difference would lose as much.  The longitude difference is
// taken and reduced to +-180 degrees exactly (in extended precision: the difference of
// 179.9999 and -179.9999 would round) before it is halved.
double SphereGreatCircleDist(double Radius, double Lat1, double Long1, double Lat2, double Long2) {
  const double f = std::numbers::pi / 180.0;
  const double dla = (Lat2 - Lat1) * f, sla = (Lat1 + Lat2) * f;
  const double dlo = static_cast<double>(std::remainder(static_cast<long double>(Long2) - Long1, 360.0L)) * f;
  const double c = std::cos(Lat1 * f) * std::cos(Lat2 * f);
  const double s1 = std::sin(0.5 * dla), s2 = std::sin(0.5 * sla);
  const double so = std::sin(0.5 * dlo), co = std::cos(0.5 * dlo);
  const double h = std::clamp(s1 * s1 + c * so * so, 0.0, 1.0);
  const double g = std::clamp(s2 * s2 + c * co * co, 0.0, 1.0);
  return Radius * (2.0 * std::atan2(std::sqrt(h), std::sqrt(g)));
}

}  // namespace qyr
