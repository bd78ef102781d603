// Axis scale parameters and rounding to the 1-2-5 series.
#include <cmath>
#include <cstdlib>

#include "math/QYR_math1.h"

namespace qyr {

namespace {

constexpr long double kLg2 = 0.3010299956639812L;
constexpr long double kLg5 = 0.6989700043360189L;
constexpr long double kScaleLn10 = 2.30258509299404568401799145468436421L;
constexpr long double kTol = 1e-10L;
constexpr long double kUpperBound = 0.9999999999L;
constexpr long double kFirstTickTol = 0.001L;

// mantissa * 10^e, correctly rounded (powers of ten up to 10^27 are exact in extended).
long double Scaled(long double mantissa, long double e) {
  return e >= 0.0L ? mantissa * std::pow(10.0L, e) : mantissa / std::pow(10.0L, -e);
}

double Scaled(double mantissa, int e) {
  return e >= 0 ? mantissa * std::pow(10.0, e) : mantissa / std::pow(10.0, -e);
}

// The next value of the series 1, 2, 5, 10, 20, ...
void NextStep(long double& m, long double& e) {
  if (m == 1.0L) {
    m = 2.0L;
  } else if (m == 2.0L) {
    m = 5.0L;
  } else {
    m = 1.0L;
    e += 1.0L;
  }
}

}  // namespace

void CalcScalePars(int32_t intervals, long double low, long double high, long double& firstTick,
                   long double& tickDist, Word& subDivs) {
  // Equal bounds, and bounds that are no numbers, have no ticks: a tick distance of 0.
  const long double span = std::fabs(high - low);
  if (low == high || !std::isfinite(low) || !std::isfinite(high) || !std::isfinite(span)) {
    firstTick = low;
    tickDist = 0.0L;
    subDivs = 1;
    return;
  }
  const long double dir = low < high ? 1.0L : -1.0L;

  long double m = 1.0L;  // step mantissa: 1, 2 or 5
  long double e = 0.0L;  // decimal exponent of the step
  if (intervals == 0) {
    subDivs = span > 10.0L ? 1 : 5;
  } else {
    // A negative number of intervals counts as its magnitude.
    const long double n = std::fabs(static_cast<long double>(intervals));
    long double g = std::log(span / n) / kScaleLn10;
    long double h = g - std::trunc(g);
    if (std::fabs(h) < kTol || std::fabs(h) > kUpperBound) {
      g = std::nearbyint(g);
      h = 0.0L;
    }
    if (g < 0.0L && h != 0.0L) g -= 1.0L;
    if (h < 0.0L) h += 1.0L;
    e = std::trunc(g);
    if (h < kLg2 + kTol) {
      m = 1.0L;
      subDivs = 5;
    } else if (h < kLg5 + kTol) {
      m = 2.0L;
      subDivs = 4;
    } else {
      m = 5.0L;
      subDivs = 5;
    }
  }

  // The step must advance every tick of the range: at least two units in the last place
  // of the largest magnitude involved.  Smaller steps move up the 1-2-5 series.
  const long double mag = std::fmax(std::fabs(low), std::fabs(high));
  const long double ulp = std::nextafter(mag, HUGE_VALL) - mag;
  long double step = Scaled(m, e);
  while (!(step >= 2.0L * ulp)) {
    NextStep(m, e);
    step = Scaled(m, e);
    if (intervals != 0) subDivs = m == 2.0L ? 4 : 5;
  }
  tickDist = dir * step;

  // The first multiple of the step at or beyond low in the direction of the range (a
  // multiple less than 0.1 % of a step before low still counts).  The multiple is kept as
  // a count so that no rounding accumulates.
  long double k = std::trunc(low / tickDist) - 1.0L;
  for (int guard = 0; guard < 64 && dir * (low - k * tickDist) > kFirstTickTol * step; ++guard) k += 1.0L;
  firstTick = k * tickDist;
  if (firstTick == 0.0L) firstTick = 0.0L;  // no negative zero
}

namespace {

// Shared steps of the 1-2-5 rounding: the decimal exponent and mantissa of |x|.
void SplitDecade(double x, int& e, double& m) {
  double b = std::log10(std::fabs(x));
  if (std::fabs(b - std::nearbyint(b)) < 1e-14) b = std::nearbyint(b);
  e = IntNeg(b);
  m = std::pow(10.0, b - e);
}

double RoundUp125(double m) {
  if (m <= 1.0) return 1.0;
  if (m <= 2.0) return 2.0;
  if (m <= 5.0) return 5.0;
  return 10.0;
}

double RoundDown125(double m) {
  if (m < 2.0) return 1.0;
  if (m < 5.0) return 2.0;
  if (m < 10.0) return 5.0;
  return 10.0;
}

}  // namespace

double Round125(double x) {
  if (x == 0.0) return 0.0;
  int e;
  double m;
  SplitDecade(x, e, m);
  double c = m < 1.5 ? 1.0 : m < 3.0 ? 2.0 : m < 8.0 ? 5.0 : 10.0;
  double r = Scaled(c, e);
  return x < 0.0 ? -r : r;
}

namespace {
// The series value next to x in the direction of +infinity (upward) or -infinity: the
// magnitude rounds up when it moves the same way as the signed value, else down.
double Directed125(double x, bool upward) {
  if (x == 0.0) return 0.0;
  int e;
  double m;
  SplitDecade(x, e, m);
  const double r = Scaled((x > 0.0) == upward ? RoundUp125(m) : RoundDown125(m), e);
  return x < 0.0 ? -r : r;
}
}  // namespace

double RoundPos125(double x) { return Directed125(x, true); }

double RoundNeg125(double x) { return Directed125(x, false); }

}  // namespace qyr
