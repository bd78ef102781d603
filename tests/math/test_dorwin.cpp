// Straight lines: setters, intersections, angles, distances, derived lines, the
// slope-intercept form and clipping.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <type_traits>

#include "base/QYR_qyrbase.h"
#include "math/QYR_dorwin.h"
#include "tests/support/exception_message.h"
#include "tests/support/values.h"

using namespace qyr;

// The line error type is an Exception but not an EQYRError, so a handler written for EQYRError
// does not catch it.
static_assert(std::is_base_of_v<Exception, EQYRDorwinError>);
static_assert(!std::is_base_of_v<EQYRError, EQYRDorwinError>);

namespace {
using qyrtest::kPi;
}  // namespace

// A default line has A = 0, B = 1 and C = 0, which is y = 0 in the form Ax + By + C = 0.
TEST(Dorwin, DefaultsAndSetters) {
  TDorwin L(nullptr);
  EXPECT_EQ(L.ParA(), 0.0);
  EXPECT_EQ(L.ParB(), 1.0);
  EXPECT_EQ(L.ParC(), 0.0);
  EXPECT_FALSE(L.SubstituteInf());
  EXPECT_EQ(L.GetSlope(), 0.0);
  EXPECT_EQ(L.GetIntercept(), 0.0);
  EXPECT_EQ(L.GetDirect(), 0.0);
  L.SetParA(0.0);
  // A setter that would leave both A and B at zero throws and keeps the old value.
  EXPECT_EQ(MessageOf<EQYRDorwinError>([&] { L.SetParB(0.0); }), "parameter A and B must not both be zero");
  EXPECT_EQ(L.ParB(), 1.0);
  L.SetParA(2.0);
  L.SetParB(0.0);
  EXPECT_EQ(MessageOf<EQYRDorwinError>([&] { L.SetParA(0.0); }), "parameter A and B must not both be zero");
  EXPECT_EQ(L.ParA(), 2.0);
  L.SetParC(-4.0);
  EXPECT_EQ(L.ParC(), -4.0);
}

TEST(Dorwin, LinesThroughPointsAndTheirProperties) {
  TDorwin L(nullptr), M(nullptr);
  // The points (0, 0) and (1, 1) give -x + y = 0, whose direction is pi/4.
  ASSERT_TRUE(L.LineFrom2Points(0, 0, 1, 1));
  EXPECT_EQ(L.ParA(), -1.0);
  EXPECT_EQ(L.ParB(), 1.0);
  EXPECT_EQ(L.ParC(), 0.0);
  EXPECT_NEAR(L.GetDirect(), kPi / 4, 1e-15);
  EXPECT_EQ(L.GetSlope(), 1.0);
  // Two equal points give no line: the call returns false and the parameters stay as they were.
  EXPECT_FALSE(L.LineFrom2Points(3, 3, 3, 3));
  EXPECT_EQ(L.ParA(), -1.0);
  // The distance from (0, 1) to y = x is |0 - 1| / sqrt(2).
  EXPECT_NEAR(L.Distance(0, 1), 1 / std::sqrt(2.0), 1e-15);

  M.LineFromSlopeIcpt(-1, 2);  // y = -x + 2
  double x = 7, y = 7;
  // Setting x = -x + 2 gives x = 1 and y = 1.
  ASSERT_TRUE(L.InterSection(&M, x, y));
  EXPECT_NEAR(x, 1.0, 1e-15);
  EXPECT_NEAR(y, 1.0, 1e-15);
  EXPECT_NEAR(L.AngleBetweenLines(&M), kPi / 2, 1e-15);
  TDorwin P(nullptr);
  P.ParallelLine(0, 5, &L);  // y = x + 5
  EXPECT_NEAR(P.GetIntercept(), 5.0, 1e-15);
  x = y = 7;
  // Parallel lines have no intersection, so the call returns false and leaves x and y untouched.
  EXPECT_FALSE(L.InterSection(&P, x, y));
  EXPECT_EQ(x, 7.0);
  EXPECT_EQ(L.AngleBetweenLines(&P), 0.0);
  TDorwin N(nullptr);
  N.NormalLine(2, 0, &L);  // perpendicular to y = x through (2, 0): y = -x + 2
  double k, d;
  N.CalcKDForm(k, d);
  EXPECT_NEAR(k, -1.0, 1e-15);
  EXPECT_NEAR(d, 2.0, 1e-15);
  // 30 degrees between y = 0 and a line at 30 degrees.
  TDorwin T(nullptr), H(nullptr);
  T.LineThroughPoint(1, 2, kPi / 6);
  // The slope is tan(pi/6) = 1/sqrt(3), so at x = 1 + sqrt(3) the line gives y = 2 + 1 = 3.
  EXPECT_NEAR(T.CalcY(1 + std::sqrt(3.0)), 3.0, 1e-14);
  EXPECT_NEAR(T.AngleBetweenLines(&H), kPi / 6, 1e-15);
  EXPECT_NEAR(T.GetDirect(), kPi / 6, 1e-15);
  // The direction keeps its full angle: 5pi/4 is reported as 5pi/4, not as pi/4.
  T.LineThroughPoint(0, 0, 5 * kPi / 4);  // direction into the third quadrant
  EXPECT_NEAR(T.GetDirect(), 5 * kPi / 4, 1e-14);
  T.LineThroughPoint(0, 0, 7 * kPi / 4);
  EXPECT_NEAR(T.GetDirect(), 7 * kPi / 4, 1e-14);
  // At 7pi/4 the line is y = -x, so y = -1 gives x = 1.
  EXPECT_NEAR(T.CalcX(-1.0), 1.0, 1e-14);
}

TEST(Dorwin, VerticalLinesAndClipping) {
  TDorwin V(nullptr);
  V.SetParA(1);
  V.SetParB(0);
  V.SetParC(-2);  // x = 2
  // A = 1, B = 0 and C = -2 is the vertical line x = 2, with direction 3pi/2.
  EXPECT_NEAR(V.GetDirect(), 3 * kPi / 2, 1e-15);
  EXPECT_EQ(MessageOf<EQYRDorwinError>([&] { V.CalcY(1); }), "cannot calculate y");
  EXPECT_EQ(MessageOf<EQYRDorwinError>([&] { (void)V.GetSlope(); }), "slope is infinite");
  EXPECT_EQ(MessageOf<EQYRDorwinError>([&] { (void)V.GetIntercept(); }), "cannot calculate intercept (line is parallel to y axis)");
  double k, d;
  EXPECT_EQ(MessageOf<EQYRDorwinError>([&] { V.CalcKDForm(k, d); }), "cannot convert to k-d-form if ParB is zero");
  // For a vertical line, x = -C/A whatever y is.
  EXPECT_EQ(V.CalcX(123), 2.0);
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  ASSERT_TRUE(V.ClipBox(0, 0, 4, 4, x1, y1, x2, y2));
  EXPECT_EQ(x1, 2.0);
  EXPECT_EQ(y1, 0.0);
  EXPECT_EQ(x2, 2.0);
  EXPECT_EQ(y2, 4.0);
  EXPECT_FALSE(V.SubstituteInf());  // restored
  V.SetSubstituteInf(true);
  // With SubstituteInf set, CalcY divides by -1e-100 instead of throwing, so it returns a huge
  // finite value.
  EXPECT_EQ(V.CalcY(1), -(1.0 - 2.0) / -1e-100 * -1);
  V.ClipBox(0, 0, 4, 4, x1, y1, x2, y2);
  // A flag the caller has set survives ClipBox.
  EXPECT_TRUE(V.SubstituteInf());

  TDorwin H(nullptr);
  H.SetParC(-10);  // y = 10
  EXPECT_EQ(MessageOf<EQYRDorwinError>([&] { H.CalcX(1); }), "cannot calculate x");
  x1 = y1 = x2 = y2 = -5;
  // The line y = 10 lies above the box, so ClipBox returns false.
  EXPECT_FALSE(H.ClipBox(0, 0, 4, 4, x1, y1, x2, y2));

  // Through opposite corners: two distinct points, the corner not counted twice.
  TDorwin Dg(nullptr);
  Dg.LineFrom2Points(0, 0, 1, 1);
  ASSERT_TRUE(Dg.ClipBox(0, 0, 4, 4, x1, y1, x2, y2));
  EXPECT_EQ(x1, 0.0);
  EXPECT_EQ(y1, 0.0);
  EXPECT_EQ(x2, 4.0);
  EXPECT_EQ(y2, 4.0);
  // Touching one corner only.
  TDorwin T(nullptr);
  // y = x + 4 touches the box only at (0, 4); one point is returned and x2 keeps -5.
  T.LineFromSlopeIcpt(1, 4);
  x2 = y2 = -5;
  ASSERT_TRUE(T.ClipBox(0, 0, 4, 4, x1, y1, x2, y2));
  EXPECT_EQ(x1, 0.0);
  EXPECT_EQ(y1, 4.0);
  EXPECT_EQ(x2, -5.0);
  // An oblique line through the box: left and top edges.
  TDorwin O(nullptr);
  O.LineFromSlopeIcpt(2, 1);
  // y = 2x + 1 enters the box at (0, 1) on the left edge and reaches y = 4 at x = 1.5 on the top
  // edge.
  ASSERT_TRUE(O.ClipBox(0, 0, 4, 4, x1, y1, x2, y2));
  EXPECT_EQ(x1, 0.0);
  EXPECT_EQ(y1, 1.0);
  EXPECT_EQ(x2, 1.5);
  EXPECT_EQ(y2, 4.0);
}
