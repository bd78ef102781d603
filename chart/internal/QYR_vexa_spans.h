// Spans of value ranges whose width is no double (from near the most negative double to
// near the largest): their halves are.  Halving is exact for all but the tiniest values, so
// for an ordinary range each of these gives the very result of the plain formula.
#pragma once

#include <algorithm>
#include <cmath>
#include <limits>

namespace qyr::detail {

// Half of High - Low: finite for any two finite values.
inline double HalfSpan(double Low, double High) { return High / 2 - Low / 2; }

// The middle of Low and High: finite for any two finite values.
inline double MidPoint(double Low, double High) { return Low / 2 + High / 2; }

// Low + (High - Low) * T, T between 0 and 1: finite for any two finite bounds.
inline double Lerp(double Low, double High, double T) {
  const double span = High - Low;
  if (std::isfinite(span)) return Low + span * T;
  const double h = HalfSpan(Low, High) * T;
  return Low + h + h;
}

// Low + K * ((High - Low) / N), K between 0 and N (N > 0): finite for any two finite bounds.
inline double SpanPoint(double Low, double High, double K, double N) {
  const double span = High - Low;
  if (std::isfinite(span)) return Low + K * (span / N);
  const double h = K * (HalfSpan(Low, High) / N);
  return Low + h + h;
}

// (High - Low) / N, N >= 1: the step of N equal steps from Low to High (infinite only for
// N = 1 and a span that is no double).
inline double SpanStep(double Low, double High, double N) {
  const double span = High - Low;
  return std::isfinite(span) ? span / N : HalfSpan(Low, High) / N * 2;
}

// Base + T * Step, Half being Step / 2 (finite where Step is not): finite wherever the
// point is a double.
inline double StepPoint(double Base, double T, double Step, double Half) {
  const double d = T * Step;
  if (std::isfinite(d)) return Base + d;
  const double h = T * Half;
  return Base + h + h;
}

// (V - Low) / (High - Low): where V lies, in spans from Low.  NaN when Low == High.
inline double SpanFraction(double V, double Low, double High) {
  const double span = High - Low, d = V - Low;
  if (std::isfinite(span) && std::isfinite(d)) return d / span;
  return (V / 2 - Low / 2) / HalfSpan(Low, High);
}

// Low and High moved by (SpanHigh - SpanLow) * Num / Den (a pan by Num / Den spans of that
// range).  Either may leave the doubles (then infinite).
inline void MoveRange(double SpanLow, double SpanHigh, double Num, double Den, double& Low, double& High) {
  const double s = (SpanHigh - SpanLow) * Num / Den;
  if (std::isfinite(s)) {
    Low += s;
    High += s;
    return;
  }
  const double h = HalfSpan(SpanLow, SpanHigh) * (Num / Den);
  Low = Low + h + h;
  High = High + h + h;
}

// Low - D and High + D with D = Factor * (High - Low), held inside the doubles: a widened
// range stops at their ends.
inline void WidenInsideDoubles(double& Low, double& High, double Factor) {
  const double d = Factor * (High - Low);
  if (std::isfinite(d)) {
    Low -= d;
    High += d;
  } else {
    const double h = Factor * HalfSpan(Low, High);
    Low = Low - h - h;
    High = High + h + h;
  }
  constexpr double most = std::numeric_limits<double>::max();
  Low = std::clamp(Low, -most, most);
  High = std::clamp(High, -most, most);
}

}  // namespace qyr::detail
