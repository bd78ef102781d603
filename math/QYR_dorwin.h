// Straight lines in the plane in the implicit form ParA x + ParB y + ParC = 0:
// intersections, angles, distances, lines through points, normals and parallels, the
// slope-intercept form and clipping to a rectangle.
#pragma once

#include "platform/Classes.h"
#include "platform/Export.h"
#include "platform/SysUtils.h"

QYR_PUBLIC_BEGIN
namespace qyr {

// The exception class of the straight-line unit.  Unlike the other exception classes of
// the library it derives directly from the platform's Exception, not from EQYRError.
class EQYRDorwinError : public Exception {
 public:
  using Exception::Exception;
};

class TDorwin : public TComponent {
 public:
  // The line y = 0 (ParA 0, ParB 1, ParC 0), SubstituteInf false.
  explicit TDorwin(TComponent* AOwner);

  double ParA() const { return FParA; }
  double ParB() const { return FParB; }
  double ParC() const { return FParC; }
  bool SubstituteInf() const { return FSubstInf; }
  // ParA and ParB must not both become 0 (EQYRDorwinError; the line stays unchanged).
  void SetParA(double Value);
  void SetParB(double Value);
  void SetParC(double Value);
  void SetSubstituteInf(bool Value) { FSubstInf = Value; }

  // Direction angle of the vector (ParB, -ParA), 0..2 pi.
  double GetDirect() const;
  // -ParA / ParB; raises for a line parallel to the y axis.
  double GetSlope() const;
  // -ParC / ParB; raises for a line parallel to the y axis.
  double GetIntercept() const;
  double Direction() const { return GetDirect(); }
  double Slope() const { return GetSlope(); }
  double Intercept() const { return GetIntercept(); }

  // The crossing point with OtherLine; false (x, y unchanged) for parallel lines.
  bool InterSection(const TDorwin* OtherLine, double& x, double& y) const;
  // The acute angle between the lines, 0..pi/2 (radians).
  double AngleBetweenLines(const TDorwin* OtherLine) const;
  // The line through (px, py) in the direction angle (radians).
  void LineThroughPoint(double px, double py, double angle);
  // y = k x + d; raises when ParB is 0.
  void CalcKDForm(double& k, double& d) const;
  // The line through two points; false (line unchanged) when they coincide.
  bool LineFrom2Points(double P1X, double P1Y, double P2X, double P2Y);
  // The line y = k x + d.
  void LineFromSlopeIcpt(double k, double d);
  double Distance(double px, double py) const;
  // The perpendicular to OtherLine through (px, py).
  void NormalLine(double px, double py, const TDorwin* OtherLine);
  // The parallel to OtherLine through (px, py).
  void ParallelLine(double px, double py, const TDorwin* OtherLine);
  // x for a given y and y for a given x; a zero coefficient raises unless SubstituteInf,
  // which divides by 1e-100 instead.
  double CalcX(double y) const;
  double CalcY(double x) const;
  // The crossings of the line with the box (lower-left and upper-right corner); the first
  // two distinct crossings go to (x1, y1) and (x2, y2).  True when at least one was found.
  bool ClipBox(double bllx, double blly, double burx, double bury, double& x1, double& y1, double& x2, double& y2);

 private:
  double FParA = 0.0;
  double FParB = 1.0;
  double FParC = 0.0;
  bool FSubstInf = false;
};

}  // namespace qyr
QYR_PUBLIC_END
