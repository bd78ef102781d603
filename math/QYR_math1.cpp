// Scalar functions, ranges, plane geometry, polynomials, interpolation tables, bits and
// bytes, and the ExChange family.
#include "math/QYR_math1.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>

namespace qyr {

namespace {
// Extended-precision constants: the angle routines compute in long double before rounding to
// double, and lg and ld divide the long double natural logarithm by kLn10 or kLn2.
constexpr long double kPiLong = 3.14159265358979323846264338327950288L;
constexpr long double kTwoPi = 6.28318530717958647692528676655900577L;
constexpr long double kLn10 = 2.302585092994046L;
constexpr long double kLn2 = 0.6931471805599453L;
}  // namespace

// ---------------------------------------------------------------- scalar functions

double lg(double x) {
  // The negated test also rejects NaN, because every comparison with NaN is false.
  if (!(x > 0.0)) throw EMathError("logarithm: invalid argument");
  return static_cast<double>(std::log(static_cast<long double>(x)) / kLn10);
}

double ld(double x) {
  if (!(x > 0.0)) throw EMathError("logarithm: invalid argument");
  return static_cast<double>(std::log(static_cast<long double>(x)) / kLn2);
}

// Both hyperbolic functions use one exp call; for large |x| exp overflows or underflows and the
// result becomes an infinity, e.g. sinh(-800) = (0 - inf) / 2 = -inf.
double sinh(double x) {
  double e = std::exp(x);
  return (e - 1.0 / e) / 2.0;
}

double cosh(double x) {
  double e = std::exp(x);
  return (e + 1.0 / e) / 2.0;
}

// This form stays finite at the extremes: for large positive x, exp is inf and the result is 1 - 0
// = 1; for large negative x, exp is 0 and the result is 1 - 2 = -1.
double tgh(double x) { return 1.0 - 2.0 / (std::exp(2.0 * x) + 1.0); }

double tg(double x) {
  double c = std::cos(x);
  // Only an exactly zero cosine raises; near pi/2 the quotient is just a very large finite value.
  if (c == 0.0) throw EMathError("tangens overflow");
  return std::sin(x) / c;
}

double cot(double x) {
  double s = std::sin(x);
  if (s == 0.0) throw EMathError("cotangens overflow");
  return std::cos(x) / s;
}

namespace {
// 0! .. 1000! as the products 2 * 3 * ... * n in extended precision, formed at compile time
// in the order of that loop (so each is the value the loop gives).
struct TFactorials {
  long double f[1001];
};
constexpr TFactorials MakeFactorials() {
  TFactorials t{};
  t.f[0] = 1.0L;
  // The loop multiplies in ascending order from 2; 1000! is about 4.02e2567, so the last entries
  // depend on the range of long double.
  for (int i = 1; i <= 1000; ++i) t.f[i] = i == 1 ? 1.0L : t.f[i - 1] * static_cast<long double>(i);
  return t;
}
constexpr TFactorials kFactorials = MakeFactorials();
}  // namespace

// After the range checks this is a plain lookup in the table built at compile time.
long double Factorial(int32_t n) {
  if (n < 0) throw EQYRMath1Error("Factorial: negative argument");
  if (n > 1000) throw EQYRMath1Error("Factorial: argument too big");
  return kFactorials.f[n];
}

// On equality, or when either argument is NaN, the comparison is false and a is returned.
double Min(double a, double b) { return b < a ? b : a; }
double Max(double a, double b) { return b > a ? b : a; }

// Zero, -0.0 and NaN all give +1.
int32_t Signum(double x) { return x < 0.0 ? -1 : 1; }

int32_t IntPos(double x) {
  // Starts from the integer Round32 returns and steps up by one when x still lies above it, e.g. x
  // = 2.3 with r = 2 gives 3.
  int32_t r = Round32(x);
  return x > static_cast<double>(r) ? r + 1 : r;
}

int32_t IntNeg(double x) {
  int32_t r = Round32(x);
  return x < static_cast<double>(r) ? r - 1 : r;
}

// ---------------------------------------------------------------- ranges and plane geometry

namespace {
template <class T>
void Order(T& lo, T& hi) {
  if (hi < lo) std::swap(lo, hi);
}
}  // namespace

bool WithinBounds(double x, double bound1, double bound2) {
  // The bounds may be given in either order and both are inclusive, so WithinBounds(5, 10, 0) is
  // true.
  Order(bound1, bound2);
  return x >= bound1 && x <= bound2;
}

namespace {
template <class T>
T Confine(T x, T b1, T b2) {
  Order(b1, b2);
  if (x < b1) return b1;
  if (x > b2) return b2;
  return x;
}
}  // namespace

double ConfineValue(double x, double bound1, double bound2) { return Confine(x, bound1, bound2); }
float ConfineValue(float x, float bound1, float bound2) { return Confine(x, bound1, bound2); }
int32_t ConfineValue(int32_t x, int32_t bound1, int32_t bound2) { return Confine(x, bound1, bound2); }

bool WithinRect(TPointDouble point, const TRectDouble& rect) {
  return WithinBounds(point.X, rect.Left, rect.Right) && WithinBounds(point.Y, rect.Top, rect.Bottom);
}

bool ConfinePointToRect(TPointDouble& point, const TRectDouble& rect) {
  double x = Confine(point.X, rect.Left, rect.Right);
  double y = Confine(point.Y, rect.Top, rect.Bottom);
  // A NaN coordinate stays NaN, but NaN != NaN, so it is reported as changed.
  bool changed = x != point.X || y != point.Y;
  point.X = x;
  point.Y = y;
  return changed;
}

int32_t DistFromRect(TPoint point, const TRect& rect) {
  // Differences are formed in 64 bits, because e.g. INT32_MAX - INT32_MIN does not fit in int32_t;
  // clamp32 then caps the positive results.
  const int64_t x = point.X, y = point.Y;
  const int64_t l = rect.Left, t = rect.Top, r = rect.Right, b = rect.Bottom;
  auto clamp32 = [](int64_t v) { return static_cast<int32_t>(std::min<int64_t>(v, INT32_MAX)); };
  // Strictly between left and right only the vertical gap counts, and strictly between top and
  // bottom only the horizontal gap. Any other point is measured to the nearest corner: for (0,0)
  // and l=3, t=4, r=10, b=10 that is the corner (3,4), at distance 5.
  if (l < x && x < r) {
    if (y < t) return clamp32(t - y);
    if (y > b) return clamp32(y - b);
    return 0;
  }
  if (t < y && y < b) return clamp32(x <= l ? l - x : x - r);
  const int64_t cx[4] = {l, r, l, r};
  const int64_t cy[4] = {t, t, b, b};
  double best = 0.0;
  for (int i = 0; i < 4; ++i) {
    double dx = static_cast<double>(x - cx[i]);
    double dy = static_cast<double>(y - cy[i]);
    // Each corner distance is rounded before the comparison, in the current rounding mode, which
    // by default rounds to nearest.
    double d = std::nearbyint(std::sqrt(dx * dx + dy * dy));
    if (i == 0 || d < best) best = d;
  }
  return best > static_cast<double>(INT32_MAX) ? INT32_MAX : static_cast<int32_t>(best);
}

double EuclideanDistance(TPointDouble p1, TPointDouble p2) { return EuclideanDistance(p1.X, p1.Y, p2.X, p2.Y); }

double EuclideanDistance(double x1, double y1, double x2, double y2) {
  double dx = x1 - x2, dy = y1 - y2;
  return std::sqrt(dx * dx + dy * dy);
}

double AngleToXAxis(double dx, double dy) {
  long double a;
  // dx = dy = 0 falls into the 3 pi / 2 branch because dy > 0 is false.
  if (dx == 0.0) {
    a = dy > 0.0 ? kPiLong / 2.0L : 3.0L * kPiLong / 2.0L;
  } else {
    // atan only covers -pi/2..pi/2, so the left half-plane adds pi and negative angles add 2 pi:
    // (-1, 1) gives -pi/4 + pi = 3 pi/4, and (1, -1) gives -pi/4 + 2 pi = 7 pi/4.
    a = std::atan(static_cast<long double>(dy) / static_cast<long double>(dx));
    if (dx < 0.0) a += kPiLong;
  }
  if (a < 0.0L) a += kTwoPi;
  if (a > kTwoPi) a -= kTwoPi;
  return static_cast<double>(a);
}

namespace {
// Pascal's Frac on extended values: the fractional part with the sign of its argument.
long double FracL(long double x) { return x - std::trunc(x); }

double Canonical(double x, long double full, long double half) {
  long double v = x;
  if (v > full) v = FracL(v / full) * full;
  if (v < -full) v = FracL(-v / full) * (-full);
  if (v > half) v -= full;
  if (v < -half) v += full;
  return static_cast<double>(v);
}
}  // namespace

double CanonicalAngleRadians(double x) { return Canonical(x, kTwoPi, kPiLong); }
double CanonicalAngleDegrees(double x) { return Canonical(x, 360.0L, 180.0L); }

// ---------------------------------------------------------------- polynomials and interpolation

namespace {
// The coefficients are in ascending powers, and order must be below c.size(). For c = {1, 2, 3},
// order 2 and t = 2 the sum is 1 + 4 + 12 = 17.
double PolySum(std::span<const double> c, int32_t order, double t) {
  if (order < 0 || static_cast<std::size_t>(order) >= c.size())
    throw EQYRMath1Error("Polynomial: invalid order of polynomial");
  double p = 1.0, s = 0.0;
  for (int32_t i = 0; i <= order; ++i) {
    s += c[static_cast<std::size_t>(i)] * p;
    p *= t;
  }
  return s;
}
}  // namespace

double Polynomial(std::span<const double> coefficients, int32_t order, double x) {
  return PolySum(coefficients, order, x);
}

double CenteredPolynomial(std::span<const double> coefficients, int32_t order, double centre, double x) {
  return PolySum(coefficients, order, x - centre);
}

// n comes from the x row; extra y values are ignored. The pivots must ascend.
double InterpolXYTable(double x, const TDouble2DArray& table) {
  std::size_t n = table.empty() ? 0 : table[0].size();
  if (n < 2) throw EQYRMath1Error("InterpolXYTable: pivot array must contain at least 2 rows");
  if (table.size() != 2 || table[1].size() < n)
    throw EQYRMath1Error("InterpolXYTable: pivot array must contain 2 columns");
  const TDoubleArray& X = table[0];
  const TDoubleArray& Y = table[1];
  // Outside the pivots, the first or last segment is extended linearly.
  if (x < X[0]) return Y[0] + (x - X[0]) / (X[1] - X[0]) * (Y[1] - Y[0]);
  if (x > X[n - 1]) return Y[n - 1] + (x - X[n - 1]) / (X[n - 1] - X[n - 2]) * (Y[n - 1] - Y[n - 2]);
  // Returning Y[0] directly avoids the rounding the segment formula would add for this point.
  if (x == X[0]) return Y[0];
  std::size_t i = 1;
  while (i < n - 1 && x > X[i]) ++i;
  return Y[i] + (x - X[i]) / (X[i] - X[i - 1]) * (Y[i] - Y[i - 1]);
}

namespace {
template <class Elem>
double InterpolEquidistant(double x, double firstX, double lastX, const std::vector<Elem>& table) {
  if (table.size() < 2) throw EQYRMath1Error("InterpolTable: pivot array must contain at least 2 values");
  if (firstX == lastX) throw EQYRMath1Error("InterpolTable: specified range of pivot array is zero");
  const std::size_t n = table.size() - 1;
  const double nd = static_cast<double>(n);
  auto v = [&](std::size_t k) { return static_cast<double>(table[k]); };
  // t is the position in sample steps, and firstX may exceed lastX. For table {10, 20, 40} on 0..4
  // with x = 3: n = 2, t = 1.5, k = 1, f = 0.5, and the result is 20 + 20 * 0.5 = 30.
  const double t = nd * (x - firstX) / (lastX - firstX);
  // A NaN position (x or a bound that is NaN, or infinite bounds) lies nowhere in the
  // table; it is never turned into an index.
  if (std::isnan(t)) return std::numeric_limits<double>::quiet_NaN();
  if (x == firstX) return v(0);
  if (x == lastX) return v(n);
  if (t < 0.0) return v(0) + (v(1) - v(0)) * t;                  // before firstX
  if (t > nd) return v(n) + (v(n) - v(n - 1)) * (t - nd);        // beyond lastX
  std::size_t k = static_cast<std::size_t>(t);
  // This catches a t that rounds to n although x is not exactly lastX, so k + 1 never passes the
  // end.
  if (k >= n) return v(n);
  double f = t - static_cast<double>(k);
  return v(k) + (v(k + 1) - v(k)) * f;
}
}  // namespace

double InterpolTable(double x, double firstX, double lastX, const TDoubleArray& table) {
  return InterpolEquidistant(x, firstX, lastX, table);
}

double InterpolTable(double x, double firstX, double lastX, const TIntArray& table) {
  return InterpolEquidistant(x, firstX, lastX, table);
}

double InterpolZofXYRect(double z1, double z2, double z3, double z4, double u, double v) {
  // u blends z1 toward z3 and z2 toward z4, then v blends between the two: u = v = 0 gives z1, u =
  // 1, v = 0 gives z3, and u = 0, v = 1 gives z2.
  double g = z1 + (z3 - z1) * u;
  double h = z2 + (z4 - z2) * u;
  return g + (h - g) * v;
}

// ---------------------------------------------------------------- bits and bytes

bool CheckPowerOfTwo(Cardinal x) { return (x & (x - 1u)) == 0u; }

namespace {
constexpr std::array<Byte, 256> MakeBitReversalTable() {
  std::array<Byte, 256> t{};
  for (unsigned b = 0; b < 256; ++b) {
    unsigned r = 0;
    // Bit i moves to bit 7 - i, so 0x06 becomes 0x60.
    for (int i = 0; i < 8; ++i)
      if (b & (1u << i)) r |= 1u << (7 - i);
    t[b] = static_cast<Byte>(r);
  }
  return t;
}
constexpr std::array<Byte, 256> kBitReversal = MakeBitReversalTable();
}  // namespace

Byte BitReversal(Byte b) { return kBitReversal[b]; }

Byte DecodeBit(int32_t k) { return (k >= 0 && k <= 7) ? static_cast<Byte>(1u << k) : Byte(0); }

int32_t DecodeLong(int32_t k) {
  // k = 31 sets the sign bit, so the result is INT32_MIN. Any other k outside 0..31 gives 0.
  return (k >= 0 && k <= 31) ? static_cast<int32_t>(1u << static_cast<unsigned>(k)) : 0;
}

// Returns the index of the lowest set bit, e.g. 12 gives 2. Zero is reported as 31, the same as
// INT32_MIN.
int32_t EncodeLong(int32_t x) {
  if (x == 0) return 31;
  return std::min(31, std::countr_zero(static_cast<uint32_t>(x)));
}

int32_t CountBits(Byte b) { return std::popcount(static_cast<unsigned>(b)); }

// Adjacent inputs differ in one bit of the result: 3 gives 2 and 4 gives 6.
Word GrayCode(Word w) { return static_cast<Word>(w ^ (w >> 1)); }

namespace {
template <class T>
T ReverseBytes(T x) {
  // The bytes are copied out and back with memcpy rather than accessed through a cast pointer. The
  // reversal does not depend on the host byte order, so one call converts either way, e.g. 0x1234
  // becomes 0x3412.
  unsigned char b[sizeof(T)];
  std::memcpy(b, &x, sizeof(T));
  std::reverse(b, b + sizeof(T));
  std::memcpy(&x, b, sizeof(T));
  return x;
}
}  // namespace

double ConvertEndian(double x) { return ReverseBytes(x); }
float ConvertEndian(float x) { return ReverseBytes(x); }
Word ConvertEndian(Word x) { return ReverseBytes(x); }
int32_t ConvertEndian(int32_t x) { return ReverseBytes(x); }

// ---------------------------------------------------------------- ExChange

void ExChange(void* a, void* b, Word n) {
  auto* pa = static_cast<unsigned char*>(a);
  auto* pb = static_cast<unsigned char*>(b);
  // Both areas must hold n bytes; n = 0 exchanges nothing.
  for (Word i = 0; i < n; ++i) std::swap(pa[i], pb[i]);
}
void ExChange(int32_t& a, int32_t& b) { std::swap(a, b); }
void ExChange(Byte& a, Byte& b) { std::swap(a, b); }
void ExChange(float& a, float& b) { std::swap(a, b); }
void ExChange(double& a, double& b) { std::swap(a, b); }
void ExChange(long double& a, long double& b) { std::swap(a, b); }
// string::swap exchanges the contents in constant time.
void ExChange(std::string& a, std::string& b) { a.swap(b); }
void ExChange(bool& a, bool& b) { std::swap(a, b); }
void ExChange(char& a, char& b) { std::swap(a, b); }
void ExChange(Word& a, Word& b) { std::swap(a, b); }
void ExChange(int8_t& a, int8_t& b) { std::swap(a, b); }
void ExChange(Cardinal& a, Cardinal& b) { std::swap(a, b); }
void ExChange(Int64& a, Int64& b) { std::swap(a, b); }

}  // namespace qyr
