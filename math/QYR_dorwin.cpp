/*
 * Works on the three coefficients of ParA x + ParB y + ParC = 0. The setters refuse to make ParA
 * and ParB both zero, and the getters derive direction, slope and intercept from them.
 * LineThroughPoint, LineFrom2Points, LineFromSlopeIcpt, NormalLine and ParallelLine overwrite the
 * three fields directly. CalcX and CalcY solve for one coordinate and obey SubstituteInf. ClipBox
 * switches that flag on for itself, so an axis-parallel line gives far out-of-range coordinates
 * instead of an exception.
 */
#include "math/QYR_dorwin.h"

#include <cmath>
#include <numbers>

namespace qyr {

namespace {
constexpr double kPi = std::numbers::pi;
constexpr double kTiny = 1e-100;
}  // namespace

TDorwin::TDorwin(TComponent* AOwner) : TComponent(AOwner) {}

void TDorwin::SetParA(double Value) {
  if (Value == 0.0 && FParB == 0.0) throw EQYRDorwinError("parameter A and B must not both be zero");
  FParA = Value;
}

void TDorwin::SetParB(double Value) {
  if (Value == 0.0 && FParA == 0.0) throw EQYRDorwinError("parameter A and B must not both be zero");
  FParB = Value;
}

void TDorwin::SetParC(double Value) { FParC = Value; }

double TDorwin::GetDirect() const {
  double t;
  if (FParB != 0.0)
    t = std::atan(-FParA / FParB);
  else
    t = FParA <= 0.0 ? -kPi / 2.0 : kPi / 2.0;
  // atan only covers -pi/2..pi/2, so the signs pick the quadrant: ParB <= 0 adds pi and ParA > 0
  // adds 2 pi; e.g. ParA 1, ParB 1 gives atan(-1) = -pi/4 and then 7 pi/4, the angle of (1, -1).
  if (FParB <= 0.0) return t + kPi;
  if (FParA <= 0.0) return t;
  return t + 2.0 * kPi;
}

double TDorwin::GetSlope() const {
  if (FParB == 0.0) throw EQYRDorwinError("slope is infinite");
  return -FParA / FParB;
}

double TDorwin::GetIntercept() const {
  if (FParB == 0.0) throw EQYRDorwinError("cannot calculate intercept (line is parallel to y axis)");
  return -FParC / FParB;
}

bool TDorwin::InterSection(const TDorwin* OtherLine, double& x, double& y) const {
  const double a1 = FParA, b1 = FParB, c1 = FParC;
  const double a2 = OtherLine->FParA, b2 = OtherLine->FParB, c2 = OtherLine->FParC;
  const double det = a1 * b2 - a2 * b1;
  // A zero determinant means parallel or coinciding lines; otherwise the crossing follows from
  // Cramer's rule.
  if (det == 0.0) return false;
  x = (b1 * c2 - b2 * c1) / det;
  y = (a2 * c1 - a1 * c2) / det;
  return true;
}

double TDorwin::AngleBetweenLines(const TDorwin* OtherLine) const {
  const double a1 = FParA, b1 = FParB, a2 = OtherLine->FParA, b2 = OtherLine->FParB;
  const double q = a1 * a2 + b1 * b2;
  // Perpendicular lines give q = 0 and are answered with pi/2 before the division.
  if (q == 0.0) return 1.5707963267948966;
  return std::fabs(std::atan((a1 * b2 - a2 * b1) / q));
}

void TDorwin::LineThroughPoint(double px, double py, double angle) {
  FParA = -std::sin(angle);
  FParB = std::cos(angle);
  // ParC is chosen so that (px, py) satisfies the equation.
  FParC = -FParA * px - FParB * py;
}

void TDorwin::CalcKDForm(double& k, double& d) const {
  if (FParB == 0.0) throw EQYRDorwinError("cannot convert to k-d-form if ParB is zero");
  k = -FParA / FParB;
  d = -FParC / FParB;
}

bool TDorwin::LineFrom2Points(double P1X, double P1Y, double P2X, double P2Y) {
  if (P1X == P2X && P1Y == P2Y) return false;
  FParA = P1Y - P2Y;
  FParB = P2X - P1X;
  FParC = P1X * P2Y - P2X * P1Y;
  return true;
}

void TDorwin::LineFromSlopeIcpt(double k, double d) {
  FParA = k;
  FParB = -1.0;
  FParC = d;
}

double TDorwin::Distance(double px, double py) const {
  return std::fabs(FParA * px + FParB * py + FParC) / std::sqrt(FParA * FParA + FParB * FParB);
}

void TDorwin::NormalLine(double px, double py, const TDorwin* OtherLine) {
  // Turning the coefficient vector (ParA, ParB) by 90 degrees gives the perpendicular direction.
  const double a = -OtherLine->FParB, b = OtherLine->FParA;
  FParA = a;
  FParB = b;
  FParC = -FParA * px - FParB * py;
}

void TDorwin::ParallelLine(double px, double py, const TDorwin* OtherLine) {
  const double a = OtherLine->FParA, b = OtherLine->FParB;
  FParA = a;
  FParB = b;
  FParC = -FParA * px - FParB * py;
}

double TDorwin::CalcX(double y) const {
  double a = FParA;
  if (a == 0.0) {
    if (!FSubstInf) throw EQYRDorwinError("cannot calculate x");
    a = kTiny;
  }
  return (-y * FParB - FParC) / a;
}

double TDorwin::CalcY(double x) const {
  double b = FParB;
  if (b == 0.0) {
    if (!FSubstInf) throw EQYRDorwinError("cannot calculate y");
    b = kTiny;
  }
  return (-x * FParA - FParC) / b;
}

bool TDorwin::ClipBox(double bllx, double blly, double burx, double bury, double& x1, double& y1, double& x2,
                      double& y2) {
  // SubstituteInf is switched on for the duration and restored on every way out.
  struct TRestore {
    TDorwin* Line;
    bool Saved;
    ~TRestore() { Line->FSubstInf = Saved; }
  } restore{this, FSubstInf};
  FSubstInf = true;
  int found = 0;
  auto take = [&](double x, double y) {
    // A crossing through a corner is found on two edges: it counts once.
    if (found == 1 && x == x1 && y == y1) return;
    if (found == 0) {
      x1 = x;
      y1 = y;
    } else if (found == 1) {
      x2 = x;
      y2 = y;
    } else {
      return;
    }
    ++found;
  };
  // The edges are tried left, right, bottom, top; for y = x (ParA -1, ParB 1) in the box (0,
  // 0)-(2, 2) left gives (0, 0) and right (2, 2), while the bottom and top crossings come after
  // two points have been found and are dropped.
  double y = CalcY(bllx);
  if (blly <= y && y <= bury) take(bllx, y);
  y = CalcY(burx);
  if (blly <= y && y <= bury) take(burx, y);
  double x = CalcX(blly);
  if (bllx <= x && x <= burx) take(x, blly);
  x = CalcX(bury);
  if (bllx <= x && x <= burx) take(x, bury);
  return found > 0;
}

}  // namespace qyr
