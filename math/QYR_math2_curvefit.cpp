// TCurveFit: running sums, descriptive statistics, straight line, parabola, polynomial,
// circle and linearised fits, and the cubic and penalised splines.
#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <mutex>
#include <numeric>
#include <string>
#include <vector>

#include "base/QYR_univconst.h"
#include "math/QYR_math2.h"
#include "math/QYR_matrix.h"
#include "math/QYR_vector.h"
#include "math/internal/QYR_meanvar_impl.h"

namespace qyr {

namespace {
constexpr double kFitTiny = 1e-30;
constexpr long double kBig = 1.7e38L;  // uc_MaxReal
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
using LD = long double;

// The indices in TCurveFit::TShiftedSums::S of the sums of the distances u, v, e, lx, ly,
// rx, ry and of their squares, and the pairs of sums that the exchange of x and y swaps.
constexpr int kSum[7] = {0, 1, 4, 20, 28, 18, 13};
constexpr int kSquare[7] = {2, 3, 5, 22, 29, 19, 15};
constexpr int kFlipPairs[][2] = {{0, 1},   {2, 3},   {7, 8},   {9, 10},  {11, 12}, {13, 18}, {15, 19},
                                 {16, 17}, {20, 28}, {22, 29}, {24, 30}, {25, 23}, {26, 27}, {31, 32}};
}  // namespace

// Sums of the points' distances from a shift, the same 33 sums as the raw ones (in their
// order), so that the deviations from the means follow without the loss of the raw sums
// far from zero (Sxx - Sx^2/n).  The shift is a point (ax, ay): the first point, until
// the sums are taken again about a stored point near the means.  A point's distances are
//   u = (x - ax) fx, v = (y - ay) fy, e = (x - y - ad) fd   (ad = ax - ay),
//   lx = ln x - ln ax, ly = ln y - ln ay (from ln(1 + (x - ax)/ax), exact to the last
//   digit), rx = rax/x - 1 = rax (1/x - 1/rax), ry = ray/y - 1,
// with the powers of two fx, fy, fd of the one method (meanvarimpl::ScaleFor, 1 unless the
// magnitudes are extreme) that keep the fourth powers within the double range.  The
// reciprocals have shifts of their own, rax and ray (a point whose reciprocal lies near
// the mean reciprocal): where x takes both signs, the x nearest its mean may be small.
// A transform a point is kept out of (see ErrIndic) counts 0 in its sums; the fits that
// need it refuse anyway.
// It belongs to this file alone: hidden from the library's exports, as its outer class is not.
struct __attribute__((visibility("hidden"))) TCurveFit::TShiftedSums {
  // The deviations, as flags for Shifted (their sums and squares in S at kSum, kSquare).
  enum : unsigned { U = 1, V = 2, E = 4, LX = 8, LY = 16, RX = 32, RY = 64 };
  double ax = 0, ay = 0, ad = 0, fx = 1, fy = 1, fd = 1, rax = 0, ray = 0;
  LD lnax = 0, lnay = 0;
  double count = 0;
  std::array<double, 33> S{};
  // The rounding errors of the sums of u, v and e (indices 0, 1, 4), kept aside as the
  // one method keeps those of its first powers: the mean stays exact to its last digit
  // also where the running sums of drifting data grow large.
  std::array<double, 33> Err{};
  // The squares of the deviations of removed points (u, v, e, lx, ly, rx, ry): the digits
  // a removal cancels out of the sums.
  std::array<double, 7> removed{};
  // The deviations (flags) found sound, or taken again, since the sums last changed.
  unsigned checked = 0;
  static constexpr unsigned kAll = 127;
  // A shift was set since the sums were last cleared.
  bool shiftSet = false;

  void Clear() {
    shiftSet = false;
    count = 0;
    S.fill(0.0);
    Err.fill(0.0);
    removed.fill(0.0);
    checked = 0;
  }
  // A new shift; fx, fy and fd from the largest magnitudes of the distances expected.
  void SetShift(double x, double y, double mx, double my, double md) {
    shiftSet = true;
    ax = rax = x;
    ay = ray = y;
    ad = x - y;
    fx = meanvarimpl::ScaleFor(mx);
    fy = meanvarimpl::ScaleFor(my);
    fd = meanvarimpl::ScaleFor(md);
    lnax = ax > 0 ? std::log(static_cast<LD>(ax)) : 0;
    lnay = ay > 0 ? std::log(static_cast<LD>(ay)) : 0;
  }
  // ln v - ln a for v > 0 (0 for v <= 0, NaN for NaN); the distance of 1/v from 1/a in
  // units of 1/a (0 for |v| <= 1e-30).
  static double LnDist(double v, double a) {
    if (std::isnan(v)) return v;
    return v > 0.0 && a > 0.0 ? std::log1p((v - a) / a) : 0.0;
  }
  static double RecipDist(double v, double a) { return std::fabs(v) <= kFitTiny ? 0.0 : (a - v) / v; }
  void Add(double x, double y, double sign) {
    // The first point is the shift, unless one was set after the sums were cleared (the
    // point near the means when they are taken again); values of extreme magnitude scale
    // the distances.
    if (!shiftSet && sign > 0) SetShift(x, y, std::fabs(x), std::fabs(y), std::fabs(x - y));
    const double u = (x - ax) * fx, v = (y - ay) * fy, e = (x - y - ad) * fd;
    const double lx = LnDist(x, ax), ly = LnDist(y, ay), rx = RecipDist(x, rax), ry = RecipDist(y, ray);
    const double uu = u * u, vv = v * v;
    const double t[33] = {u,       v,       uu,      vv,      e,       e * e,   u * v,   uu * v, u * vv,
                          uu * u,  vv * v,  uu * uu, vv * vv, ry,      rx * ry, ry * ry, u * ry, v * rx,
                          rx,      rx * rx, lx,      lx * ly, lx * lx, v * ly,  v * lx,  u * lx, lx * ry,
                          ly * rx, ly,      ly * ly, u * ly,  uu * ly, vv * lx};
    for (std::size_t i : {0, 1, 4}) {
      const double d = sign * t[i], s0 = S[i], s1 = s0 + d, z = s1 - s0;
      Err[i] += (s0 - (s1 - z)) + (d - z);
      S[i] = s1;
    }
    for (std::size_t i = 2; i < 33; ++i)
      if (i != 4) S[i] += sign * t[i];
    count += sign;
    checked = 0;
    if (sign < 0) {
      const double d[7] = {u, v, e, lx, ly, rx, ry};
      for (int i = 0; i < 7; ++i) removed[static_cast<std::size_t>(i)] += d[i] * d[i];
      if (count == 0) Clear();  // the next point is the new shift
    }
  }
  // True when the sums of the deviations in Vars kept their digits: the squares added
  // and removed are not much more than the squared deviations from the mean (the mean is
  // within a few deviations of the shift), and neither overflowed nor vanished into the
  // range of the subnormal numbers.
  bool Sound(unsigned Vars, double n) const {
    for (int k = 0; k < 7; ++k) {
      if (!(Vars & (1u << k))) continue;
      const double s = Sum(kSum[k]), q = Sum(kSquare[k]);
      const double gross = q + 2.0 * removed[static_cast<std::size_t>(k)];
      const double dev = meanvarimpl::TSums{n, 0.0, 1.0, s, q}.M2();
      if (gross == 0.0) continue;
      if (!(gross <= 64.0 * dev) || !(gross < 0x1p1000) || gross < 0x1p-600) return false;
    }
    return true;
  }
  // The exchange of x and y.
  void Flip() {
    checked = 0;
    std::swap(ax, ay);
    std::swap(rax, ray);
    std::swap(fx, fy);
    std::swap(lnax, lnay);
    ad = -ad;
    for (const auto& p : kFlipPairs) {
      std::swap(S[static_cast<std::size_t>(p[0])], S[static_cast<std::size_t>(p[1])]);
      std::swap(Err[static_cast<std::size_t>(p[0])], Err[static_cast<std::size_t>(p[1])]);
    }
    S[4] = -S[4];
    Err[4] = -Err[4];
    std::swap(removed[0], removed[1]);
    std::swap(removed[3], removed[4]);
    std::swap(removed[5], removed[6]);
  }
  // The sums of x, y and x - y, and of the pair (x, y), as the library's one method
  // gives them (a pass about a shift): means, sums of squares, deviations, correlation.
  double Sum(int i) const { return S[static_cast<std::size_t>(i)] + Err[static_cast<std::size_t>(i)]; }
  meanvarimpl::TSums X(double n) const { return {n, ax, fx, Sum(0), S[2], S[9], S[11]}; }
  meanvarimpl::TSums Y(double n) const { return {n, ay, fy, Sum(1), S[3], S[10], S[12]}; }
  meanvarimpl::TSums D(double n) const { return {n, ad, fd, Sum(4), S[5], 0.0, 0.0}; }
  meanvarimpl::TPairSums XY(double n) const { return {n, ax, ay, fx, fy, Sum(0), Sum(1), S[2], S[3], S[6]}; }
};

// The shifted sums and the lock under which a const reader checks them and takes them
// again (the writers of the points hold the object alone, by the usual rule).
struct __attribute__((visibility("hidden"))) TCurveFit::TShiftedStore {
  TShiftedSums Sums;
  std::mutex Lock;
};

namespace {
// exp(A) to the double's last digit: A split into a double and the rest, whose exponential
// is 1 + the rest.
double ExpOf(LD A) {
  const double hi = static_cast<double>(A), lo = static_cast<double>(A - hi);
  return std::exp(hi) * (1.0 + lo);
}

// ExpOf(A) for a coefficient of a fit: a finite A whose exponential is no normal double
// (0, a subnormal or infinity, far from zero where the fitted line meets x = 0 at a
// logarithm beyond about +-708) cannot be returned with its digits, and raises
// EQYRMath2Error with the routine's name (Message up to its colon).  NaN stays NaN.
double ExpOfCoefficient(LD A, const char* Message) {
  const double v = ExpOf(A);
  if (std::isfinite(static_cast<double>(A)) &&
      !(v >= std::numeric_limits<double>::min() && v <= std::numeric_limits<double>::max())) {
    const std::string msg(Message);
    throw EQYRMath2Error(msg.substr(0, msg.find(':')) + ": a coefficient lies beyond the range of doubles");
  }
  return v;
}

// The least-squares line r = A + B p of a response R on a predictor P, from the shifted
// sums of their distances p = (P - P0) kp and r = (R - R0) kr (n, sums of p, r, p^2, pr,
// r^2): B = b kp / kr and A = R0 + a / kr - B P0 from the line r = a + b p of the
// distances.  r2 is the squared correlation.  Data that do not determine the line raise
// EQYRMath2Error with the routine's name (Message up to its colon).
struct TLine {
  LD A, B;
  double r2;
};
TLine LineFromSums(LD n, LD Sp, LD Sr, LD Spp, LD Spr, LD Srr, LD P0, LD kp, LD R0, LD kr, const char* Message) {
  const LD D = n * Spp - Sp * Sp;
  if (n < 2 || D == 0) {
    const std::string msg(Message);
    throw EQYRMath2Error(msg.substr(0, msg.find(':')) + ": the data do not determine the fit");
  }
  const LD num = n * Spr - Sp * Sr, b = num / D, a = (Sr - b * Sp) / n;
  const LD Qr = n * Srr - Sr * Sr;
  const LD B = b * kp / kr;
  return {R0 + a / kr - B * P0, B, Qr != 0 ? static_cast<double>(num * num / (D * Qr)) : 1.0};
}
}  // namespace

// ---------------------------------------------------------------- life cycle

TCurveFit::TCurveFit(TComponent* AOwner) : TComponent(AOwner), FShifted(std::make_unique<TShiftedStore>()) {
  FData = new TMatrix(nullptr);
  FData->Resize(2, 1000);
  Init();
}

TCurveFit::~TCurveFit() {
  delete FSpl2Deriv;
  delete FSplSortedX;
  delete FSplSortedY;
  delete FData;
}

void TCurveFit::InvalidateCaches() {
  FSplineValid = false;
  FPenSplineValid = false;
  FKendallValid = false;
}

void TCurveFit::Init() {
  sumx = sumy = sumxq = sumyq = sumDiff = SumDiffq = sumxy = sumx2y = sumxy2 = sumx3 = sumy3 = sumx4 = sumy4 = 0;
  sum1byy = sum1byxy = sum1byyq = sumxbyy = sumybyx = sum1byx = sum1byxq = sumlnx = sumlnxlny = sumlnxq = 0;
  sumylny = sumylnx = sumxlnx = sumlnxbyy = sumlnybyx = sumlny = sumlnyq = sumxlny = sumxqlny = sumyqlnx = 0;
  FShifted->Sums.Clear();
  FNumData = 0;
  FPSplineFQ = 0.0;
  FData->Fill(0.0);
  FMinX = FMinY = 1.7976931348623157e308;
  FMaxX = FMaxY = -1.7976931348623157e308;
  FErrIndic.Clear();
  InvalidateCaches();
}

// Adds (sign = 1) or removes (sign = -1) the point's terms; flags are recorded on adding.
void TCurveFit::SumPoint(double x, double y, LD sign, bool flags) {
  LD X = x, Y = y, d = X - Y;
  sumx += sign * X;
  sumy += sign * Y;
  sumxq += sign * X * X;
  sumyq += sign * Y * Y;
  sumDiff += sign * d;
  SumDiffq += sign * d * d;
  sumxy += sign * X * Y;
  sumx2y += sign * X * X * Y;
  sumxy2 += sign * X * Y * Y;
  sumx3 += sign * X * X * X;
  sumy3 += sign * Y * Y * Y;
  sumx4 += sign * X * X * X * X;
  sumy4 += sign * Y * Y * Y * Y;
  auto flag = [&](TCurveFitError e) {
    if (flags) FErrIndic.Include(e);
  };
  // Reciprocal terms of one coordinate v (the other one w): 1/v, 1/v^2 and w/v, with Big
  // standing in for 1/v when v is zero.
  auto recipTerms = [&](LD V, LD W, bool vZero, LD& S1byv, LD& S1byvq, LD& Swbyv, TCurveFitError vEQ0) {
    if (vZero) {
      S1byv += sign * kBig;
      S1byvq += sign * kBig * kBig;
      Swbyv += sign * W * kBig;
      flag(vEQ0);
    } else {
      S1byv += sign / V;
      S1byvq += sign / (V * V);
      Swbyv += sign * W / V;
    }
  };
  // Logarithm terms of one coordinate v (the other one w), only for v > 0: ln v, (ln v)^2,
  // w ln v, v ln v, w^2 ln v and (ln v)/w (not for w = 0).  The logarithm is returned.
  auto lnTerms = [&](double v, LD V, double w, LD W, LD& Sln, LD& Slnq, LD& Swln, LD& Svln, LD& Swqln, LD& Slnbyw,
                     TCurveFitError vLE0, TCurveFitError wEQ0) -> LD {
    if (v <= 0) {
      flag(vLE0);
      return 0;
    }
    LD l = std::log(V);
    Sln += sign * l;
    Slnq += sign * l * l;
    Swln += sign * W * l;
    Svln += sign * V * l;
    Swqln += sign * W * W * l;
    if (w != 0)
      Slnbyw += sign * l / W;
    else
      flag(wEQ0);
    return l;
  };
  bool xZero = std::fabs(x) <= kFitTiny, yZero = std::fabs(y) <= kFitTiny;
  recipTerms(Y, X, yZero, sum1byy, sum1byyq, sumxbyy, TCurveFitError::cfeYEQ0);
  if (xZero) {
    sum1byxy += sign * (yZero ? kBig : kBig / Y);
    flag(TCurveFitError::cfeXEQ0);
  } else {
    sum1byxy += yZero ? sign * kBig / X : sign / (X * Y);
  }
  recipTerms(X, Y, xZero, sum1byx, sum1byxq, sumybyx, TCurveFitError::cfeXEQ0);
  const LD lnx = lnTerms(x, X, y, Y, sumlnx, sumlnxq, sumylnx, sumxlnx, sumyqlnx, sumlnxbyy, TCurveFitError::cfeXLE0,
                         TCurveFitError::cfeYEQ0);
  const LD lny = lnTerms(y, Y, x, X, sumlny, sumlnyq, sumxlny, sumylny, sumxqlny, sumlnybyx, TCurveFitError::cfeYLE0,
                         TCurveFitError::cfeXEQ0);
  if (x > 0 && y > 0) sumlnxlny += sign * lnx * lny;
  FShifted->Sums.Add(x, y, static_cast<double>(sign));
}

void TCurveFit::AdjustSums(double x, double y) {
  if (x < FMinX) FMinX = x;
  if (x > FMaxX) FMaxX = x;
  if (y < FMinY) FMinY = y;
  if (y > FMaxY) FMaxY = y;
  SumPoint(x, y, 1.0L, true);
}

int32_t TCurveFit::EnterStatValue(double x, double y) {
  AdjustSums(x, y);
  ++FNumData;
  if (FData->NrOfRows() < FNumData) FData->Resize(2, FData->NrOfRows() + 1000);
  FData->SetVal(1, FNumData, x);
  FData->SetVal(2, FNumData, y);
  InvalidateCaches();
  return FNumData;
}

void TCurveFit::RemoveStatValue(int32_t ix) {
  if (ix >= 1 && ix <= FNumData) {
    SumPoint(FData->GetVal(1, ix), FData->GetVal(2, ix), -1.0L, false);
    for (int32_t r = ix; r < FNumData; ++r) {
      FData->SetVal(1, r, FData->GetVal(1, r + 1));
      FData->SetVal(2, r, FData->GetVal(2, r + 1));
    }
    FData->SetVal(1, FNumData, 0.0);
    FData->SetVal(2, FNumData, 0.0);
    --FNumData;
  }
  InvalidateCaches();
}

TCurveFit::TShiftedSums TCurveFit::Shifted(unsigned Vars) const {
  const std::lock_guard<std::mutex> lock(FShifted->Lock);
  TShiftedSums& s = FShifted->Sums;
  const int32_t n = FNumData;
  // Points entered through AdjustSums alone are not stored: the sums cannot be taken
  // again then.
  if (n < 1 || (s.checked & Vars) == Vars || s.count != n) return s;
  if (s.Sound(Vars, n)) {
    s.checked |= Vars;
    return s;
  }
  // Again about the stored point nearest to the means (within a standard deviation of
  // them), the distances scaled by their largest magnitude.
  const double* X = FData->ColumnData(1);
  const double* Y = FData->ColumnData(2);
  const double mx = meanvarimpl::MeanOf(n, [X](std::ptrdiff_t k) { return X[k]; });
  const double my = meanvarimpl::MeanOf(n, [Y](std::ptrdiff_t k) { return Y[k]; });
  int32_t ix = 0, iy = 0;
  for (int32_t i = 1; i < n; ++i) {
    if (std::fabs(X[i] - mx) < std::fabs(X[ix] - mx)) ix = i;
    if (std::fabs(Y[i] - my) < std::fabs(Y[iy] - my)) iy = i;
  }
  const double ax = X[ix], ay = Y[iy];
  double mu = 0, mv = 0, me = 0;
  for (int32_t i = 0; i < n; ++i) {
    mu = std::max(mu, std::fabs(X[i] - ax));
    mv = std::max(mv, std::fabs(Y[i] - ay));
    me = std::max(me, std::fabs(X[i] - Y[i] - (ax - ay)));
  }
  // The reciprocals' shifts: the stored values whose reciprocals lie nearest the mean
  // reciprocal (values of 1e-30 or less have none).
  auto recipShift = [n](const double* V, double fallback) {
    double sum = 0.0;
    int32_t cnt = 0;
    for (int32_t i = 0; i < n; ++i)
      if (std::fabs(V[i]) > kFitTiny) {
        sum += 1.0 / V[i];
        ++cnt;
      }
    double best = fallback;
    if (cnt > 0) {
      const double m = sum / cnt;
      for (int32_t i = 0; i < n; ++i)
        if (std::fabs(V[i]) > kFitTiny && !(std::fabs(1.0 / V[i] - m) >= std::fabs(1.0 / best - m))) best = V[i];
    }
    return best;
  };
  s.Clear();
  s.SetShift(ax, ay, mu, mv, me);
  s.rax = recipShift(X, ax);
  s.ray = recipShift(Y, ay);
  for (int32_t i = 0; i < n; ++i) s.Add(X[i], Y[i], 1.0);
  s.checked = TShiftedSums::kAll;
  return s;
}

void TCurveFit::FlipXY() {
  std::swap(FMinX, FMinY);
  std::swap(FMaxX, FMaxY);
  std::swap(sumx, sumy);
  std::swap(sumxq, sumyq);
  std::swap(sumx2y, sumxy2);
  std::swap(sumx3, sumy3);
  std::swap(sumx4, sumy4);
  std::swap(sum1byy, sum1byx);
  std::swap(sum1byyq, sum1byxq);
  std::swap(sumxbyy, sumybyx);
  std::swap(sumlnx, sumlny);
  std::swap(sumlnxq, sumlnyq);
  std::swap(sumylnx, sumxlny);
  std::swap(sumxlnx, sumylny);
  std::swap(sumlnxbyy, sumlnybyx);
  std::swap(sumxqlny, sumyqlnx);
  sumDiff = -sumDiff;
  FShifted->Sums.Flip();
  // The indicators follow the sums they describe.
  Set<TCurveFitError> e;
  if (FErrIndic.Contains(TCurveFitError::cfeXLE0)) e.Include(TCurveFitError::cfeYLE0);
  if (FErrIndic.Contains(TCurveFitError::cfeYLE0)) e.Include(TCurveFitError::cfeXLE0);
  if (FErrIndic.Contains(TCurveFitError::cfeXEQ0)) e.Include(TCurveFitError::cfeYEQ0);
  if (FErrIndic.Contains(TCurveFitError::cfeYEQ0)) e.Include(TCurveFitError::cfeXEQ0);
  FErrIndic = e;
  FData->ExchangeColumns(1, 2);
}

double TCurveFit::GetDataX(int32_t ix) const { return (ix >= 1 && ix <= FNumData) ? FData->GetVal(1, ix) : 0.0; }
double TCurveFit::GetDataY(int32_t ix) const { return (ix >= 1 && ix <= FNumData) ? FData->GetVal(2, ix) : 0.0; }

void TCurveFit::SetNatural1(bool Value) {
  FNatural1 = Value;
  FSplineValid = false;
}
void TCurveFit::SetNaturalN(bool Value) {
  FNaturalN = Value;
  FSplineValid = false;
}
void TCurveFit::SetY1Dash(double Value) {
  FY1Dash = Value;
  FSplineValid = false;
}
void TCurveFit::SetYNDash(double Value) {
  FYNDash = Value;
  FSplineValid = false;
}
void TCurveFit::SetSplineSmoothing(double Value) {
  FPSplineSmooth = Value;
  FPenSplineValid = false;
}

// ---------------------------------------------------------------- getters

// The means and deviations come from the shifted sums: mean = shift + (sum of the
// distances) / n, and the sums of squared deviations Suu - Su^2/n of distances that are
// small beside the values.
double TCurveFit::GetMeanX() const { return FNumData > 0 ? Shifted(TShiftedSums::U).X(FNumData).Mean() : 0.0; }
double TCurveFit::GetMeanY() const { return FNumData > 0 ? Shifted(TShiftedSums::V).Y(FNumData).Mean() : 0.0; }
double TCurveFit::GetMeanDiff() const { return FNumData > 0 ? Shifted(TShiftedSums::E).D(FNumData).Mean() : 0.0; }

namespace {
// The deviation of fewer than three points is 0, the correlation of fewer than three 0,
// unless a coordinate was not finite: NaN then, as for more points.
double FewOr(int32_t n, bool Finite, double Value) { return n >= 3 ? Value : Finite ? 0.0 : kNaN; }
}  // namespace

double TCurveFit::GetStdDevX() const {
  if (FNumData <= 0) return 0.0;
  const meanvarimpl::TSums X = Shifted(TShiftedSums::U).X(FNumData);
  return FewOr(FNumData, X.Finite(), X.StdDev());
}
double TCurveFit::GetStdDevY() const {
  if (FNumData <= 0) return 0.0;
  const meanvarimpl::TSums Y = Shifted(TShiftedSums::V).Y(FNumData);
  return FewOr(FNumData, Y.Finite(), Y.StdDev());
}
double TCurveFit::GetStdDevDiff() const {
  if (FNumData <= 0) return 0.0;
  const meanvarimpl::TSums D = Shifted(TShiftedSums::E).D(FNumData);
  return FewOr(FNumData, D.Finite(), D.StdDev());
}

// 0 for fewer than three points (unless one is not finite) and when x or y has no
// deviation.
double TCurveFit::GetRxy() const {
  if (FNumData <= 0) return 0.0;
  const meanvarimpl::TPairSums XY = Shifted(TShiftedSums::U | TShiftedSums::V).XY(FNumData);
  return FewOr(FNumData, XY.Finite(), XY.Correlation());
}

double TCurveFit::GetSkewnessX() const {
  double s = 0, k = 0;
  if (FNumData > 0) FData->SkewKurtSample(1, 1, 1, FNumData, s, k);
  return s;
}
double TCurveFit::GetSkewnessY() const {
  double s = 0, k = 0;
  if (FNumData > 0) FData->SkewKurtSample(2, 1, 2, FNumData, s, k);
  return s;
}
double TCurveFit::GetKurtosisX() const {
  double s = 0, k = 0;
  if (FNumData > 0) FData->SkewKurtSample(1, 1, 1, FNumData, s, k);
  return k;
}
double TCurveFit::GetKurtosisY() const {
  double s = 0, k = 0;
  if (FNumData > 0) FData->SkewKurtSample(2, 1, 2, FNumData, s, k);
  return k;
}

void TCurveFit::CalcStatistics(int32_t& NumData, double& MeanX, double& MeanY, double& StdevX, double& StdevY,
                               double& MeanDiff, double& StdevDiff, double& rxy) const {
  MeanX = MeanY = StdevX = StdevY = MeanDiff = StdevDiff = rxy = 0.0;
  const int32_t n = FNumData;
  NumData = n;
  if (n <= 0) return;
  // As the getters give them, from one look at the shifted sums.
  const TShiftedSums& s = Shifted(TShiftedSums::U | TShiftedSums::V | TShiftedSums::E);
  const meanvarimpl::TSums X = s.X(n), Y = s.Y(n), D = s.D(n);
  MeanX = X.Mean();
  MeanY = Y.Mean();
  MeanDiff = D.Mean();
  const meanvarimpl::TPairSums XY = s.XY(n);
  StdevX = FewOr(n, X.Finite(), X.StdDev());
  StdevY = FewOr(n, Y.Finite(), Y.StdDev());
  StdevDiff = FewOr(n, D.Finite(), D.StdDev());
  rxy = FewOr(n, XY.Finite(), XY.Correlation());
}

bool TCurveFit::QuartilesX(double& q1, double& q2, double& q3) const {
  if (FNumData < 1) {
    q1 = q2 = q3 = 0.0;
    return false;
  }
  return FData->Quartiles(1, 1, 1, FNumData, q1, q2, q3);
}

bool TCurveFit::QuartilesY(double& q1, double& q2, double& q3) const {
  if (FNumData < 1) {
    q1 = q2 = q3 = 0.0;
    return false;
  }
  return FData->Quartiles(2, 1, 2, FNumData, q1, q2, q3);
}

// ---------------------------------------------------------------- fits on the points

void TCurveFit::CalcLinFit(double& k, double& d, double& FitQual) const {
  k = d = FitQual = 0.0;
  int32_t n = FNumData;
  if (n < 2) throw EQYRMath2Error("CalcLinFit: not enough data points");
  double mx, my, var;
  FData->MeanVar(1, 1, 1, n, mx, var);
  FData->MeanVar(2, 1, 2, n, my, var);
  LD Su = 0, Sv = 0, Suu = 0, Svv = 0, Suv = 0;
  for (int32_t i = 1; i <= n; ++i) {
    LD u = FData->GetVal(1, i) - mx, v = FData->GetVal(2, i) - my;
    Su += u;
    Sv += v;
    Suu += u * u;
    Svv += v * v;
    Suv += u * v;
  }
  LD D = n * Suu - Su * Su;
  if (D == 0) return;
  LD kk = (n * Suv - Su * Sv) / D;
  LD d0 = (Suu * Sv - Su * Suv) / D;
  k = static_cast<double>(kk);
  d = static_cast<double>(d0 - kk * mx + my);
  LD Q = Svv - Sv * Sv / n;
  FitQual = Q != 0 ? static_cast<double>((Sv * d0 + kk * Suv - Sv * Sv / n) / Q) : 1.0;
}

void TCurveFit::CalcParabolFit(double& k0, double& k1, double& k2, double& FitQual) const {
  k0 = k1 = k2 = FitQual = 0.0;
  int32_t n = FNumData;
  if (n < 3) throw EQYRMath2Error("CalcParabolFit: not enough data points");
  double mx, my, var;
  FData->MeanVar(1, 1, 1, n, mx, var);
  FData->MeanVar(2, 1, 2, n, my, var);
  LD Su = 0, Sv = 0, Suu = 0, Svv = 0, Suv = 0, Su2v = 0, Su3 = 0, Su4 = 0;
  for (int32_t i = 1; i <= n; ++i) {
    LD u = FData->GetVal(1, i) - mx, v = FData->GetVal(2, i) - my;
    Su += u;
    Sv += v;
    Suu += u * u;
    Svv += v * v;
    Suv += u * v;
    Su2v += u * u * v;
    Su3 += u * u * u;
    Su4 += u * u * u * u;
  }
  LD c = n * Suu - Su * Su, dd = n * Su2v - Suu * Sv, e = n * Su3 - Suu * Su, f = n * Suv - Su * Sv,
     g = n * Su4 - Suu * Suu;
  LD a2 = (e * e != c * g) ? (c * dd - e * f) / (c * g - e * e) : 0;
  LD a1 = c != 0 ? (f - e * a2) / c : 0;
  LD a0 = (Sv - a1 * Su - a2 * Suu) / n;
  k2 = static_cast<double>(a2);
  k1 = static_cast<double>(a1 - 2 * a2 * mx);
  k0 = static_cast<double>(a2 * mx * mx - a1 * mx + a0 + my);
  LD Q = Svv - Sv * Sv / n;
  FitQual = Q != 0 ? static_cast<double>((Sv * a0 + a1 * Suv + a2 * Su2v - Sv * Sv / n) / Q) : 1.0;
}

namespace {
// Squared correlation of fitted values t and targets y by the library's one method; 0 when
// either has no deviation.
double FitR2(const std::vector<double>& t, const std::vector<double>& y) {
  const double r = meanvarimpl::CoMoments(meanvarimpl::Paired(
                                              static_cast<std::ptrdiff_t>(t.size()),
                                              [&t](std::ptrdiff_t k) { return t[static_cast<std::size_t>(k)]; },
                                              [&y](std::ptrdiff_t k) { return y[static_cast<std::size_t>(k)]; }))
                       .Correlation();
  return r * r;
}

// True when the first n points of Data are finite numbers.
bool FinitePoints(const TMatrix* Data, int32_t n) {
  for (int32_t c = 1; c <= 2; ++c) {
    const double* p = Data->ColumnData(c);
    for (int32_t i = 0; i < n; ++i)
      if (!std::isfinite(p[i])) return false;
  }
  return true;
}

// The outputs of a polynomial fit of points that are not all finite: NaN.
bool UndefinedPolyFit(uint8_t nOrder, std::span<double> kArray, double& FitQual, bool& NearSingular) {
  for (int32_t c = 0; c <= nOrder; ++c) kArray[static_cast<std::size_t>(c)] = kNaN;
  FitQual = kNaN;
  NearSingular = false;
  return false;
}

// Without points there is no fit (the solver would report the polynomial 0 as one): the
// outputs are cleared and EQYRMath2Error raised, as by the other fits.
[[noreturn]] void RefuseNoPoints(const char* Routine, uint8_t nOrder, std::span<double> kArray, double& FitQual,
                                 bool& NearSingular) {
  for (int32_t c = 0; c <= nOrder; ++c) kArray[static_cast<std::size_t>(c)] = 0.0;
  FitQual = 0.0;
  NearSingular = false;
  throw EQYRMath2Error(std::string(Routine) + ": not enough data points");
}

// Least-squares polynomial of degree nOrder in u = (x - Shift) / Scale through the targets
// y - YOffset of the first n points of Data.  The design holds u^1..u^nOrder and a last
// column of ones; X receives the coefficients (the constant last) and FitQual the squared
// correlation between the fitted values and the targets.  The solver's result is returned.
bool PolyDesignFit(TMatrix* Data, int32_t n, int32_t nOrder, double Shift, double Scale, double YOffset, TVector& X,
                   double& FitQual, bool& NearSingular) {
  int32_t m = nOrder + 1;
  TMatrix A(nullptr);
  TVector B(nullptr), S(nullptr);
  A.Resize(m, n);
  B.Resize(n);
  X.Resize(m);
  S.Resize(m);
  for (int32_t i = 1; i <= n; ++i) {
    double u = (Data->GetVal(1, i) - Shift) / Scale, p = 1.0;
    for (int32_t c = 1; c <= nOrder; ++c) {
      p *= u;
      A.SetVal(c, i, p);
    }
    A.SetVal(m, i, 1.0);
    B.SetVal(i, Data->GetVal(2, i) - YOffset);
  }
  bool ok = SolveBySingValDecomp(&A, &B, &X, &S, NearSingular);
  std::vector<double> t(static_cast<std::size_t>(n)), y(static_cast<std::size_t>(n));
  for (int32_t i = 1; i <= n; ++i) {
    double u = (Data->GetVal(1, i) - Shift) / Scale, p = 1.0, f = X.GetVal(m);
    for (int32_t c = 1; c <= nOrder; ++c) {
      p *= u;
      f += X.GetVal(c) * p;
    }
    t[static_cast<std::size_t>(i - 1)] = f;
    y[static_cast<std::size_t>(i - 1)] = Data->GetVal(2, i) - YOffset;
  }
  FitQual = FitR2(t, y);
  return ok;
}

// The mean and standard deviation of x and the mean of y of the first n points (0, 1
// and 0 without points; a deviation of 0 becomes 1, and so does that of fewer than three
// points, as the matrix's variance has it): the centre and scale of the polynomial fits.
// The deviation is found by the one method, not as the root of a variance, which leaves
// the double range for x of 1.2e154 and the normal doubles for x of 1e-160.
void PolyCentre(const TMatrix* Data, int32_t n, double& mx, double& sx, double& my) {
  mx = my = 0.0;
  sx = 1.0;
  if (n > 0) {
    const double *px = Data->ColumnData(1), *py = Data->ColumnData(2);
    const meanvarimpl::TSums x = meanvarimpl::Moments<2>(meanvarimpl::Run(n, [px](std::ptrdiff_t k) { return px[k]; }));
    const meanvarimpl::TSums y = meanvarimpl::Moments<2>(meanvarimpl::Run(n, [py](std::ptrdiff_t k) { return py[k]; }));
    mx = x.Mean();
    my = y.Mean();
    sx = x.StdDevOr1();
  }
  if (!(sx > 0.0)) sx = 1.0;
}

// The coefficient c of u^k, u = (x - shift) / s, as that of (x - shift)^k: c / s^k,
// divided by s one power at a time, so that no power of s leaves the range where the
// coefficient does not (the cube of 1.2e154, the square of 1e-160).
template <class T>
T PerPower(T c, T s, int32_t k) {
  for (int32_t j = 0; j < k; ++j) c /= s;
  return c;
}
}  // namespace

bool TCurveFit::CalcPolyFit(uint8_t nOrder, std::span<double> kArray, double& FitQual, bool& NearSingular) const {
  if (kArray.size() < static_cast<std::size_t>(nOrder) + 1)
    throw EQYRMath2Error("CalcPolyFit: coefficient array holds fewer than nOrder + 1 elements");
  AbortMathProc = false;
  const int32_t n = FNumData;
  if (n < 1) RefuseNoPoints("CalcPolyFit", nOrder, kArray, FitQual, NearSingular);
  if (!FinitePoints(FData, n)) return UndefinedPolyFit(nOrder, kArray, FitQual, NearSingular);
  // The fit in u = (x - mean) / deviation to y - mean: powers of x far from zero would
  // differ in their last digits only, and the singular values are compared on columns of
  // like sizes.  The coefficients c of u^k give those of (x - mean)^k as c / deviation^k,
  // and those the coefficients of the powers of x by the Taylor shift, in extended
  // precision.
  double mx, sx, my;
  PolyCentre(FData, n, mx, sx, my);
  TVector X(nullptr);
  const bool ok = PolyDesignFit(FData, n, nOrder, mx, sx, my, X, FitQual, NearSingular);
  std::vector<LD> d(static_cast<std::size_t>(nOrder) + 1);
  d[0] = X.GetVal(nOrder + 1);
  for (int32_t c = 1; c <= nOrder; ++c) d[static_cast<std::size_t>(c)] = PerPower<LD>(X.GetVal(c), sx, c);
  for (int32_t i = 0; i < nOrder; ++i)
    for (int32_t j = nOrder - 1; j >= i; --j)
      d[static_cast<std::size_t>(j)] -= static_cast<LD>(mx) * d[static_cast<std::size_t>(j + 1)];
  d[0] += my;
  for (int32_t c = 0; c <= nOrder; ++c)
    kArray[static_cast<std::size_t>(c)] = static_cast<double>(d[static_cast<std::size_t>(c)]);
  return ok;
}

bool TCurveFit::CalcCenteredPolyFit(uint8_t nOrder, std::span<double> kArray, double& XShift, double& FitQual,
                                    bool& NearSingular) const {
  if (kArray.size() < static_cast<std::size_t>(nOrder) + 1)
    throw EQYRMath2Error("CalcCenteredPolyFit: coefficient array holds fewer than nOrder + 1 elements");
  AbortMathProc = false;
  const int32_t n = FNumData;
  if (n < 1) RefuseNoPoints("CalcCenteredPolyFit", nOrder, kArray, FitQual, NearSingular);
  if (!FinitePoints(FData, n)) {
    XShift = kNaN;
    return UndefinedPolyFit(nOrder, kArray, FitQual, NearSingular);
  }
  double mx, s, my;
  PolyCentre(FData, n, mx, s, my);
  if (XShift == 0.0) XShift = mx;
  TVector X(nullptr);
  bool ok = PolyDesignFit(FData, n, nOrder, XShift, s, my, X, FitQual, NearSingular);
  for (int32_t c = 1; c <= nOrder; ++c) kArray[static_cast<std::size_t>(c)] = PerPower(X.GetVal(c), s, c);
  kArray[0] = X.GetVal(nOrder + 1) + my;
  return ok;
}

void TCurveFit::CalcAnovaReg(int32_t NumVars, bool IncludeConst, int32_t& dfreg, int32_t& dfres, int32_t& dftotal,
                             double& SSE, double& SSR, double& SST, double& MSE, double& MSR, double& F) const {
  const int32_t n = FNumData;
  dfreg = NumVars;
  dftotal = IncludeConst ? n - 1 : n;
  dfres = dftotal - dfreg;
  SSE = SSR = SST = 0.0;
  if (n > 0) {
    // Every sum of squares is a sum of squared deviations from a mean and the square of
    // that mean's distance from the reference (n d^2): SSE = sum (x - y)^2, SSR = sum (y -
    // m)^2 and SST = sum (x - m)^2 with m the mean of x, or 0 without a constant.
    const TShiftedSums& s = Shifted(TShiftedSums::U | TShiftedSums::V | TShiftedSums::E);
    const meanvarimpl::TSums X = s.X(n), Y = s.Y(n), D = s.D(n);
    const double mx = X.Mean(), my = Y.Mean(), md = D.Mean();
    const double devx = X.SumSq(), devy = Y.SumSq(), devd = D.SumSq();
    SSE = devd + n * md * md;
    if (IncludeConst) {
      SSR = devy + n * md * md;  // the mean of y less that of x is -md
      SST = devx;
    } else {
      SSR = devy + n * my * my;
      SST = devx + n * mx * mx;
    }
  }
  MSE = dfres > 0 ? SSE / dfres : 0.0;
  MSR = dfreg > 0 ? SSR / dfreg : 0.0;
  if (MSR == 0.0)
    F = 0.0;
  else if (MSE != 0.0)
    F = MSR / MSE;
  else
    F = 1e10;
}

void TCurveFit::CalcCircleFit(double& r, double& dx, double& dy) const {
  r = dx = dy = 0.0;
  const int32_t n = FNumData;
  if (n <= 2) throw EQYRMath2Error("CalcCircleFit: not enough data points");
  // The circle through the distances from the shift, both coordinates in one scale c
  // (the smaller of the two), then moved back by the shift: the fit is the same for any
  // shift.
  const TShiftedSums& s = Shifted(TShiftedSums::U | TShiftedSums::V);
  const double c = std::min(s.fx, s.fy);
  const LD k = c / s.fx, l = c / s.fy;
  const auto& S = s.S;
  const LD Sx = s.Sum(0) * k, Sy = s.Sum(1) * l, Sxx = S[2] * k * k, Syy = S[3] * l * l, Sxy = S[6] * k * l;
  const LD Sx2y = S[7] * k * k * l, Sxy2 = S[8] * k * l * l, Sx3 = S[9] * k * k * k, Sy3 = S[10] * l * l * l;
  const LD t = Sy * Sy - n * Syy, m = Sx * Sx - n * Sxx, q = n * Sxy - Sx * Sy;
  const LD u = t * m - q * q;
  if (u == 0) throw EQYRMath2Error("CalcCircleFit: radius is infinite");
  const LD b = (Sxx + Syy) * Sy - n * (Sx2y + Sy3), cx = (Sxx + Syy) * Sx - n * (Sxy2 + Sx3);
  const LD DX = (q * b + t * cx) / (2 * u), DY = (q * cx + m * b) / (2 * u);
  dx = static_cast<double>(s.ax + DX / c);
  dy = static_cast<double>(s.ay + DY / c);
  r = static_cast<double>(std::sqrt((Sxx + Syy - 2 * (Sx * DX + Sy * DY) + n * (DX * DX + DY * DY)) / n) / c);
}

// ---------------------------------------------------------------- linearised fits

namespace {
// Raises Message when a point was kept out of a sum the fit needs (any of the error flags
// given).
void RefuseKeptOut(const Set<TCurveFitError>& Errors, std::initializer_list<TCurveFitError> Refused,
                   const char* Message) {
  for (TCurveFitError e : Refused)
    if (Errors.Contains(e)) throw EQYRMath2Error(Message);
}
}  // namespace

// The straight line of linearised data: the outputs are cleared, data outside the
// transform's domain are refused with the message, then the line of the response on the
// predictor (each 0 x, 1 y, 2 ln x, 3 ln y, 4 1/x, 5 1/y) is fitted from the shifted
// sums, Product the index of the sum of their products; with ExpA the constant is
// returned as exp(a).
void TCurveFit::LinearisedFit(std::initializer_list<TCurveFitError> Refused, const char* Message, int Pred, int Resp,
                              int Product, bool ExpA, double& k0, double& k1, double& FitQual) const {
  k0 = k1 = FitQual = 0.0;
  RefuseKeptOut(FErrIndic, Refused, Message);
  // The deviation of each variable: u, v, lx, ly, rx, ry.
  static constexpr int dev[6] = {0, 1, 3, 4, 5, 6};
  const int p = dev[Pred], r = dev[Resp];
  const TShiftedSums& s = Shifted((1u << p) | (1u << r));
  // The shift of each variable (x, y, ln x, ln y, 1/x, 1/y) and the scale of its distances.
  const LD shift[6] = {s.ax, s.ay, s.lnax, s.lnay, 1 / static_cast<LD>(s.rax), 1 / static_cast<LD>(s.ray)};
  const LD scale[6] = {s.fx, s.fy, 1, 1, s.rax, s.ray};
  auto S = [&](int i) -> LD { return s.Sum(i); };
  const TLine L = LineFromSums(FNumData, S(kSum[p]), S(kSum[r]), S(kSquare[p]), S(Product), S(kSquare[r]), shift[Pred],
                               scale[Pred], shift[Resp], scale[Resp], Message);
  k0 = ExpA ? ExpOfCoefficient(L.A, Message) : static_cast<double>(L.A);
  k1 = static_cast<double>(L.B);
  FitQual = L.r2;
}

// The products' sums: x ln y 30, y ln x 24, ln x ln y 21, x/y 16, (ln x)/y 26, y/x 17,
// 1/(x y) 14.
void TCurveFit::CalcExponentialFit(double& k0, double& k1, double& FitQual) const {
  LinearisedFit({TCurveFitError::cfeYLE0}, "CalcExponentialFit: y values must be positive", 0, 3, 30, true, k0, k1,
                FitQual);
}

void TCurveFit::CalcLogFit(double& k0, double& k1, double& FitQual) const {
  LinearisedFit({TCurveFitError::cfeXLE0}, "CalcLogFit: x values must be positive", 2, 1, 24, false, k0, k1, FitQual);
}

void TCurveFit::CalcPowerFit(double& k0, double& k1, double& FitQual) const {
  LinearisedFit({TCurveFitError::cfeXLE0, TCurveFitError::cfeYLE0}, "CalcPowerFit: x and y values must be positive", 2,
                3, 21, true, k0, k1, FitQual);
}

void TCurveFit::CalcReciLinFit(double& k0, double& k1, double& FitQual) const {
  LinearisedFit({TCurveFitError::cfeYEQ0}, "CalcReciLinFit: y values must not be 0", 0, 5, 16, false, k0, k1, FitQual);
}

void TCurveFit::CalcReciLogFit(double& k0, double& k1, double& FitQual) const {
  LinearisedFit({TCurveFitError::cfeXLE0, TCurveFitError::cfeYEQ0},
                "CalcReciLogFit: x values must be positive and y values not 0", 2, 5, 26, false, k0, k1, FitQual);
}

void TCurveFit::CalcHyperbolFit(double& k0, double& k1, double& FitQual) const {
  LinearisedFit({TCurveFitError::cfeXEQ0}, "CalcHyperbolFit: x values must not be 0", 4, 1, 17, false, k0, k1, FitQual);
}

void TCurveFit::CalcReciHyperbolFit(double& k0, double& k1, double& FitQual) const {
  // 1/y = k0 + k1 / x, that is y = x / (k0 x + k1)
  LinearisedFit({TCurveFitError::cfeXEQ0, TCurveFitError::cfeYEQ0}, "CalcReciHyperbolFit: x and y values must not be 0",
                4, 5, 14, false, k0, k1, FitQual);
}

namespace {
// Least squares v = a + b u1 + c u2 from sums; r2 the squared correlation.
void Lin2FromSums(LD n, LD S1, LD S2, LD Sv, LD S11, LD S12, LD S22, LD S1v, LD S2v, LD Svv, double& a,
                  double& b, double& c, double& r2, const char* routine) {
  if (n < 3) throw EQYRMath2Error(std::string(routine) + ": not enough data points");
  // centred normal equations
  LD c11 = S11 - S1 * S1 / n, c12 = S12 - S1 * S2 / n, c22 = S22 - S2 * S2 / n;
  LD c1v = S1v - S1 * Sv / n, c2v = S2v - S2 * Sv / n, cvv = Svv - Sv * Sv / n;
  LD D = c11 * c22 - c12 * c12;
  if (D == 0) throw EQYRMath2Error(std::string(routine) + ": the data do not determine the fit");
  LD bb = (c1v * c22 - c2v * c12) / D, cc = (c2v * c11 - c1v * c12) / D;
  b = static_cast<double>(bb);
  c = static_cast<double>(cc);
  a = static_cast<double>((Sv - bb * S1 - cc * S2) / n);
  r2 = cvv != 0 ? static_cast<double>((bb * c1v + cc * c2v) / cvv) : 1.0;
}
}  // namespace

void TCurveFit::CalcGaussFit(double& k0, double& k1, double& k2, double& FitQual) const {
  k0 = k1 = k2 = FitQual = 0.0;
  if (FErrIndic.Contains(TCurveFitError::cfeYLE0)) throw EQYRMath2Error("CalcGaussFit: y values must be positive");
  // ln y = a + b u + c u^2 in u = (x - ax) fx: the peak at u = -b / (2c).
  const TShiftedSums& s = Shifted(TShiftedSums::U | TShiftedSums::LY);
  const auto& S = s.S;
  double a, b, c;
  Lin2FromSums(FNumData, s.Sum(0), S[2], S[28], S[2], S[9], S[11], S[30], S[31], S[29], a, b, c, FitQual,
               "CalcGaussFit");
  if (std::isnan(c)) {
    k0 = k1 = k2 = FitQual = kNaN;
    return;
  }
  if (!(c < 0.0)) throw EQYRMath2Error("CalcGaussFit: the data do not describe a bell-shaped curve");
  k1 = s.ax - b / (2.0 * c) / s.fx;
  k2 = std::sqrt(-1.0 / (2.0 * c)) / s.fx;
  k0 = ExpOfCoefficient(s.lnay + a - b * b / (4.0 * c), "CalcGaussFit:");
}

void TCurveFit::CalcHoerlFit(double& k0, double& k1, double& k2, double& FitQual) const {
  k0 = k1 = k2 = FitQual = 0.0;
  if (FErrIndic.Contains(TCurveFitError::cfeXLE0) || FErrIndic.Contains(TCurveFitError::cfeYLE0))
    throw EQYRMath2Error("CalcHoerlFit: x and y values must be positive");
  // ln y = a + b u + c lx: ln y = ln ay + a + b fx (x - ax) + c (ln x - ln ax).
  const TShiftedSums& s = Shifted(TShiftedSums::U | TShiftedSums::LX | TShiftedSums::LY);
  const auto& S = s.S;
  double a, b, c;
  Lin2FromSums(FNumData, s.Sum(0), S[20], S[28], S[2], S[25], S[22], S[30], S[21], S[29], a, b, c, FitQual,
               "CalcHoerlFit");
  const LD bx = static_cast<LD>(b) * s.fx;
  k0 = ExpOfCoefficient(s.lnay + a - bx * s.ax - c * s.lnax, "CalcHoerlFit:");
  k1 = ExpOfCoefficient(bx, "CalcHoerlFit:");
  k2 = c;
}

// ---------------------------------------------------------------- splines

void TCurveFit::SortedMerged(const char* Routine, std::vector<double>& xs, std::vector<double>& ys,
                             std::vector<double>& cnt) const {
  int32_t n = FNumData;
  std::vector<std::pair<double, double>> p(static_cast<std::size_t>(n));
  for (int32_t i = 1; i <= n; ++i) {
    const double x = FData->GetVal(1, i);
    // A knot needs a place on the axis (and NaN no order to be sorted by).
    if (!std::isfinite(x)) throw EQYRMath2Error(std::string(Routine) + ": a value is not a finite number");
    p[static_cast<std::size_t>(i - 1)] = {x, FData->GetVal(2, i)};
  }
  std::sort(p.begin(), p.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  xs.clear();
  ys.clear();
  cnt.clear();
  for (const auto& q : p) {
    if (!xs.empty() && xs.back() == q.first) {
      ys.back() += q.second;
      cnt.back() += 1.0;
    } else {
      xs.push_back(q.first);
      ys.push_back(q.second);
      cnt.push_back(1.0);
    }
  }
  for (std::size_t i = 0; i < ys.size(); ++i) ys[i] /= cnt[i];
}

void TCurveFit::BuildSpline() {
  std::vector<double> xs, ys, cnt;
  SortedMerged("CubicSpline", xs, ys, cnt);
  int32_t m = static_cast<int32_t>(xs.size());
  if (m < 2) throw EQYRMath2Error("CubicSpline: not enough data points");
  std::vector<double> y2(static_cast<std::size_t>(m), 0.0), u(static_cast<std::size_t>(m), 0.0);
  if (!FNatural1) {
    y2[0] = -0.5;
    u[0] = (3.0 / (xs[1] - xs[0])) * ((ys[1] - ys[0]) / (xs[1] - xs[0]) - FY1Dash);
  }
  for (int32_t i = 1; i < m - 1; ++i) {
    std::size_t k = static_cast<std::size_t>(i);
    double sig = (xs[k] - xs[k - 1]) / (xs[k + 1] - xs[k - 1]);
    double p = sig * y2[k - 1] + 2.0;
    y2[k] = (sig - 1.0) / p;
    double dd = (ys[k + 1] - ys[k]) / (xs[k + 1] - xs[k]) - (ys[k] - ys[k - 1]) / (xs[k] - xs[k - 1]);
    u[k] = (6.0 * dd / (xs[k + 1] - xs[k - 1]) - sig * u[k - 1]) / p;
  }
  double qn = 0.0, un = 0.0;
  std::size_t L = static_cast<std::size_t>(m - 1);
  if (!FNaturalN) {
    qn = 0.5;
    un = (3.0 / (xs[L] - xs[L - 1])) * (FYNDash - (ys[L] - ys[L - 1]) / (xs[L] - xs[L - 1]));
  }
  y2[L] = (un - qn * u[L - 1]) / (qn * y2[L - 1] + 1.0);
  for (int32_t k = m - 2; k >= 0; --k) y2[static_cast<std::size_t>(k)] = y2[static_cast<std::size_t>(k)] * y2[static_cast<std::size_t>(k + 1)] + u[static_cast<std::size_t>(k)];
  if (!FSpl2Deriv) FSpl2Deriv = new TVector(nullptr);
  if (!FSplSortedX) FSplSortedX = new TVector(nullptr);
  if (!FSplSortedY) FSplSortedY = new TVector(nullptr);
  FSpl2Deriv->Resize(m);
  FSplSortedX->Resize(m);
  FSplSortedY->Resize(m);
  for (int32_t i = 1; i <= m; ++i) {
    FSpl2Deriv->SetVal(i, y2[static_cast<std::size_t>(i - 1)]);
    FSplSortedX->SetVal(i, xs[static_cast<std::size_t>(i - 1)]);
    FSplSortedY->SetVal(i, ys[static_cast<std::size_t>(i - 1)]);
  }
  FSplineValid = true;
}

double TCurveFit::CubicSpline(double x) {
  if (!FSplineValid) BuildSpline();
  int32_t m = FSplSortedX->NrOfElem();
  int32_t lo = 1, hi = m;
  while (hi - lo > 1) {
    int32_t k = (hi + lo) / 2;
    if (FSplSortedX->GetVal(k) > x)
      hi = k;
    else
      lo = k;
  }
  double xl = FSplSortedX->GetVal(lo), xh = FSplSortedX->GetVal(hi);
  double h = xh - xl;
  double a = (xh - x) / h, b = (x - xl) / h;
  return a * FSplSortedY->GetVal(lo) + b * FSplSortedY->GetVal(hi) +
         ((a * a * a - a) * FSpl2Deriv->GetVal(lo) + (b * b * b - b) * FSpl2Deriv->GetVal(hi)) * (h * h) / 6.0;
}

void TCurveFit::BuildPenSpline() {
  std::vector<double> xs, ys, cnt;
  SortedMerged("SmoothedSpline", xs, ys, cnt);
  std::size_t m = xs.size();
  FPenX = xs;
  FPenA.assign(m, 0.0);
  FPenB.assign(m, 0.0);
  FPenC.assign(m, 0.0);
  FPenD.assign(m, 0.0);
  FPSplineFQ = 0.0;
  if (m < 3) {
    FPenX.clear();
    FPenSplineValid = true;
    return;
  }
  double s = std::clamp(FPSplineSmooth, 0.0, 0.999999);
  double h = (xs[m - 1] - xs[0]) / static_cast<double>(m - 1);
  double lambda = s / (1.0 - s) * h * h * h;
  PenalizedCubicSpline(0, static_cast<int32_t>(m - 1), lambda, xs, ys, cnt, FPenA, FPenB, FPenC, FPenD);
  // quality over all stored points
  std::vector<double> t(static_cast<std::size_t>(FNumData)), y(static_cast<std::size_t>(FNumData));
  FPenSplineValid = true;
  double fq = 0.0;
  bool valid = true;
  for (int32_t i = 1; i <= FNumData; ++i) {
    t[static_cast<std::size_t>(i - 1)] = SmoothedSpline(FData->GetVal(1, i), fq, valid);
    y[static_cast<std::size_t>(i - 1)] = FData->GetVal(2, i);
  }
  FPSplineFQ = FitR2(t, y);
}

double TCurveFit::SmoothedSpline(double x, double& FitQual, bool& valid) {
  if (!FPenSplineValid) BuildPenSpline();
  FitQual = FPSplineFQ;
  valid = !FPenX.empty();
  if (!valid) return 0.0;
  if (x < FPenX[0]) return FPenA[0] + (x - FPenX[0]) * FPenB[0];  // linear beyond the ends
  std::size_t k = static_cast<std::size_t>(std::upper_bound(FPenX.begin(), FPenX.end(), x) - FPenX.begin());
  k = k == 0 ? 0 : k - 1;
  double t = x - FPenX[k];
  return FPenA[k] + t * (FPenB[k] + t * (FPenC[k] + t * FPenD[k]));
}

void PenalizedCubicSpline(int32_t FirstIx, int32_t LastIx, double Lambda, std::span<const double> x,
                          std::span<const double> y, std::span<const double> w, std::span<double> a,
                          std::span<double> b, std::span<double> c, std::span<double> d) {
  if (FirstIx < 0 || LastIx - FirstIx < 2)
    throw EQYRMath2Error("PenalizedCubicSpline: at least three points are needed");
  std::size_t need = static_cast<std::size_t>(LastIx) + 1;
  if (x.size() < need || y.size() < need || w.size() < need || a.size() < need || b.size() < need ||
      c.size() < need || d.size() < need)
    throw EQYRMath2Error("PenalizedCubicSpline: arrays are too short");
  if (!(Lambda >= 0.0)) throw EQYRMath2Error("PenalizedCubicSpline: smoothing parameter must not be negative");
  const int32_t n = LastIx - FirstIx + 1;
  auto X = [&](int32_t i) { return x[static_cast<std::size_t>(FirstIx + i)]; };
  auto Y = [&](int32_t i) { return y[static_cast<std::size_t>(FirstIx + i)]; };
  std::vector<double> h(static_cast<std::size_t>(n - 1)), iw(static_cast<std::size_t>(n));
  for (int32_t i = 0; i < n; ++i) {
    double wi = w[static_cast<std::size_t>(FirstIx + i)];
    if (!(wi > 0.0)) throw EQYRMath2Error("PenalizedCubicSpline: weights must be positive");
    iw[static_cast<std::size_t>(i)] = 1.0 / wi;
    if (i < n - 1) {
      h[static_cast<std::size_t>(i)] = X(i + 1) - X(i);
      if (!(h[static_cast<std::size_t>(i)] > 0.0))
        throw EQYRMath2Error("PenalizedCubicSpline: x values must increase strictly");
    }
  }
  // Interior second derivatives gamma_1..gamma_(n-2) solve (R + Lambda Q^T W^-1 Q) gamma = Q^T y,
  // a symmetric pentadiagonal system; Q has the entries 1/h(j-1), -1/h(j-1) - 1/h(j), 1/h(j)
  // in rows j-1, j, j+1 of column j.
  const int32_t k = n - 2;
  auto q = [&](int32_t row, int32_t col) -> double {  // col = 1..n-2 (interior knot), row = 0..n-1
    std::size_t j = static_cast<std::size_t>(col);
    if (row == col - 1) return 1.0 / h[j - 1];
    if (row == col) return -1.0 / h[j - 1] - 1.0 / h[j];
    if (row == col + 1) return 1.0 / h[j];
    return 0.0;
  };
  std::vector<double> d0(static_cast<std::size_t>(k)), d1(static_cast<std::size_t>(k), 0.0),
      d2(static_cast<std::size_t>(k), 0.0), rhs(static_cast<std::size_t>(k));
  for (int32_t j = 1; j <= k; ++j) {
    std::size_t t = static_cast<std::size_t>(j - 1);
    double sum0 = 0.0, sum1 = 0.0, sum2 = 0.0;
    for (int32_t r = j - 1; r <= j + 1; ++r) {
      double iwr = iw[static_cast<std::size_t>(r)];
      sum0 += q(r, j) * q(r, j) * iwr;
      if (j + 1 <= k) sum1 += q(r, j) * q(r, j + 1) * iwr;
      if (j + 2 <= k) sum2 += q(r, j) * q(r, j + 2) * iwr;
    }
    d0[t] = (h[t] + h[t + 1]) / 3.0 + Lambda * sum0;
    if (j + 1 <= k) d1[t] = h[t + 1] / 6.0 + Lambda * sum1;
    if (j + 2 <= k) d2[t] = Lambda * sum2;
    rhs[t] = (Y(j + 1) - Y(j)) / h[t + 1] - (Y(j) - Y(j - 1)) / h[t];
  }
  // banded Cholesky (L D L^T) of the pentadiagonal matrix
  std::vector<double> D(static_cast<std::size_t>(k)), L1(static_cast<std::size_t>(k), 0.0), L2(static_cast<std::size_t>(k), 0.0);
  for (int32_t i = 0; i < k; ++i) {
    std::size_t u = static_cast<std::size_t>(i);
    double v = d0[u];
    if (i >= 1) v -= L1[u - 1] * L1[u - 1] * D[u - 1];
    if (i >= 2) v -= L2[u - 2] * L2[u - 2] * D[u - 2];
    D[u] = v;
    if (i + 1 < k) {
      double e = d1[u];
      if (i >= 1) e -= L1[u - 1] * L2[u - 1] * D[u - 1];
      L1[u] = e / v;
    }
    if (i + 2 < k) L2[u] = d2[u] / v;
  }
  std::vector<double> g(static_cast<std::size_t>(k));
  for (int32_t i = 0; i < k; ++i) {
    std::size_t u = static_cast<std::size_t>(i);
    double v = rhs[u];
    if (i >= 1) v -= L1[u - 1] * g[u - 1];
    if (i >= 2) v -= L2[u - 2] * g[u - 2];
    g[u] = v;
  }
  for (int32_t i = 0; i < k; ++i) g[static_cast<std::size_t>(i)] /= D[static_cast<std::size_t>(i)];
  for (int32_t i = k - 1; i >= 0; --i) {
    std::size_t u = static_cast<std::size_t>(i);
    if (i + 1 < k) g[u] -= L1[u] * g[u + 1];
    if (i + 2 < k) g[u] -= L2[u] * g[u + 2];
  }
  std::vector<double> gam(static_cast<std::size_t>(n), 0.0), s(static_cast<std::size_t>(n));
  for (int32_t j = 1; j <= k; ++j) gam[static_cast<std::size_t>(j)] = g[static_cast<std::size_t>(j - 1)];
  // smoothed values s = y - Lambda W^-1 Q gamma
  for (int32_t r = 0; r < n; ++r) {
    double qg = 0.0;
    for (int32_t j = std::max(1, r - 1); j <= std::min(k, r + 1); ++j) qg += q(r, j) * gam[static_cast<std::size_t>(j)];
    s[static_cast<std::size_t>(r)] = Y(r) - Lambda * iw[static_cast<std::size_t>(r)] * qg;
  }
  for (int32_t i = 0; i < n - 1; ++i) {
    std::size_t u = static_cast<std::size_t>(i), o = static_cast<std::size_t>(FirstIx + i);
    a[o] = s[u];
    c[o] = gam[u] / 2.0;
    d[o] = (gam[u + 1] - gam[u]) / (6.0 * h[u]);
    b[o] = (s[u + 1] - s[u]) / h[u] - h[u] * (2.0 * gam[u] + gam[u + 1]) / 6.0;
  }
  std::size_t last = static_cast<std::size_t>(LastIx), u = static_cast<std::size_t>(n - 2);
  a[last] = s[static_cast<std::size_t>(n - 1)];
  b[last] = (s[u + 1] - s[u]) / h[u] + h[u] * (gam[u] + 2.0 * gam[u + 1]) / 6.0;
  c[last] = 0.0;
  d[last] = 0.0;
}

}  // namespace qyr
