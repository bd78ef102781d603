// TCurveFit: running sums, descriptive statistics, straight line, parabola, polynomial,
// circle and linearised fits, and the cubic and penalised splines.
#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <numeric>
#include <string>
#include <vector>

#include "base/QYR_univconst.h"
#include "math/QYR_math2.h"
#include "math/QYR_matrix.h"
#include "math/QYR_vector.h"

namespace qyr {

namespace {
constexpr double kTiny = 1e-30;
constexpr long double kBig = 1.7e38L;  // uc_MaxReal
using LD = long double;

// Least squares v = a + b u from sums; r2 the squared correlation.
void LinFromSums(LD n, LD Su, LD Sv, LD Suu, LD Suv, LD Svv, double& a, double& b, double& r2, const char* routine) {
  LD D = n * Suu - Su * Su;
  if (n < 2 || D == 0) throw EQYRMath2Error(std::string(routine) + ": the data do not determine the fit");
  LD bb = (n * Suv - Su * Sv) / D;
  b = static_cast<double>(bb);
  a = static_cast<double>((Sv - bb * Su) / n);
  LD Qv = n * Svv - Sv * Sv;
  LD num = n * Suv - Su * Sv;
  r2 = Qv != 0 ? static_cast<double>(num * num / (D * Qv)) : 1.0;
}
}  // namespace

// ---------------------------------------------------------------- life cycle

TCurveFit::TCurveFit(TComponent* AOwner) : TComponent(AOwner) {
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
  // w ln v, v ln v, w^2 ln v and (ln v)/w (not for w = 0).
  auto lnTerms = [&](double v, LD V, double w, LD W, LD& Sln, LD& Slnq, LD& Swln, LD& Svln, LD& Swqln,
                     LD& Slnbyw, TCurveFitError vLE0, TCurveFitError wEQ0) {
    if (v <= 0) {
      flag(vLE0);
      return;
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
  };
  bool xZero = std::fabs(x) <= kTiny, yZero = std::fabs(y) <= kTiny;
  recipTerms(Y, X, yZero, sum1byy, sum1byyq, sumxbyy, TCurveFitError::cfeYEQ0);
  if (xZero) {
    sum1byxy += sign * (yZero ? kBig : kBig / Y);
    flag(TCurveFitError::cfeXEQ0);
  } else {
    sum1byxy += yZero ? sign * kBig / X : sign / (X * Y);
  }
  recipTerms(X, Y, xZero, sum1byx, sum1byxq, sumybyx, TCurveFitError::cfeXEQ0);
  lnTerms(x, X, y, Y, sumlnx, sumlnxq, sumylnx, sumxlnx, sumyqlnx, sumlnxbyy, TCurveFitError::cfeXLE0,
          TCurveFitError::cfeYEQ0);
  lnTerms(y, Y, x, X, sumlny, sumlnyq, sumxlny, sumylny, sumxqlny, sumlnybyx, TCurveFitError::cfeYLE0,
          TCurveFitError::cfeXEQ0);
  if (x > 0 && y > 0) sumlnxlny += sign * std::log(X) * std::log(Y);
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

double TCurveFit::GetMeanX() const { return FNumData > 0 ? static_cast<double>(sumx / FNumData) : 0.0; }
double TCurveFit::GetMeanY() const { return FNumData > 0 ? static_cast<double>(sumy / FNumData) : 0.0; }
double TCurveFit::GetMeanDiff() const { return FNumData > 0 ? static_cast<double>(sumDiff / FNumData) : 0.0; }

namespace {
double StdFromSums(int32_t n, LD S, LD SS) {
  if (n < 3) return 0.0;
  return static_cast<double>(std::sqrt(std::fabs((SS - S * S / n) / (n - 1))));
}
}  // namespace

double TCurveFit::GetStdDevX() const { return StdFromSums(FNumData, sumx, sumxq); }
double TCurveFit::GetStdDevY() const { return StdFromSums(FNumData, sumy, sumyq); }
double TCurveFit::GetStdDevDiff() const { return StdFromSums(FNumData, sumDiff, SumDiffq); }

double TCurveFit::GetRxy() const {
  int32_t n = FNumData;
  if (n <= 2 || sumxq <= 0 || sumyq <= 0) return 0.0;
  LD Qx = sumxq - sumx * sumx / n, Qy = sumyq - sumy * sumy / n;
  if (Qx == 0 || Qy == 0) return 0.0;
  return static_cast<double>((sumxy - sumx * sumy / n) / std::sqrt(std::fabs(Qx * Qy)));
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
  if (FNumData > 0) {
    MeanX = GetMeanX();
    MeanY = GetMeanY();
    MeanDiff = GetMeanDiff();
  }
  if (FNumData >= 3) {
    StdevX = GetStdDevX();
    StdevY = GetStdDevY();
    StdevDiff = GetStdDevDiff();
    rxy = GetRxy();
  }
  NumData = FNumData;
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
// Squared correlation of fitted values t and targets y.
double FitR2(const std::vector<double>& t, const std::vector<double>& y) {
  LD St = 0, Sy = 0, Stt = 0, Syy = 0, Sty = 0;
  LD n = static_cast<LD>(t.size());
  for (std::size_t i = 0; i < t.size(); ++i) {
    St += t[i];
    Sy += y[i];
    Stt += static_cast<LD>(t[i]) * t[i];
    Syy += static_cast<LD>(y[i]) * y[i];
    Sty += static_cast<LD>(t[i]) * y[i];
  }
  if (Syy <= 0 || Stt <= 0) return 0.0;
  LD qy = Syy - Sy * Sy / n, qt = Stt - St * St / n;
  if (qy == 0 || qt == 0) return 0.0;
  LD r = (Sty - St * Sy / n) / std::sqrt(std::fabs(qy * qt));
  return static_cast<double>(r * r);
}
}  // namespace

namespace {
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
}  // namespace

bool TCurveFit::CalcPolyFit(uint8_t nOrder, std::span<double> kArray, double& FitQual, bool& NearSingular) const {
  if (kArray.size() < static_cast<std::size_t>(nOrder) + 1)
    throw EQYRMath2Error("CalcPolyFit: coefficient array holds fewer than nOrder + 1 elements");
  AbortMathProc = false;
  TVector X(nullptr);
  bool ok = PolyDesignFit(FData, FNumData, nOrder, 0.0, 1.0, 0.0, X, FitQual, NearSingular);
  kArray[0] = X.GetVal(nOrder + 1);
  for (int32_t c = 1; c <= nOrder; ++c) kArray[static_cast<std::size_t>(c)] = X.GetVal(c);
  return ok;
}

bool TCurveFit::CalcCenteredPolyFit(uint8_t nOrder, std::span<double> kArray, double& XShift, double& FitQual,
                                    bool& NearSingular) const {
  if (kArray.size() < static_cast<std::size_t>(nOrder) + 1)
    throw EQYRMath2Error("CalcCenteredPolyFit: coefficient array holds fewer than nOrder + 1 elements");
  AbortMathProc = false;
  int32_t n = FNumData;
  double mx = 0, vx = 0, my = 0, vy = 0;
  if (n > 0) {
    FData->MeanVar(1, 1, 1, n, mx, vx);
    FData->MeanVar(2, 1, 2, n, my, vy);
  }
  if (XShift == 0.0) XShift = mx;
  double s = std::sqrt(vx);
  if (s == 0.0) s = 1.0;
  TVector X(nullptr);
  bool ok = PolyDesignFit(FData, n, nOrder, XShift, s, my, X, FitQual, NearSingular);
  double sc = 1.0;
  for (int32_t c = 1; c <= nOrder; ++c) {
    sc *= s;
    kArray[static_cast<std::size_t>(c)] = X.GetVal(c) / sc;
  }
  kArray[0] = X.GetVal(nOrder + 1) + my;
  return ok;
}

void TCurveFit::CalcAnovaReg(int32_t NumVars, bool IncludeConst, int32_t& dfreg, int32_t& dfres, int32_t& dftotal,
                             double& SSE, double& SSR, double& SST, double& MSE, double& MSR, double& F) const {
  int32_t n = FNumData;
  dfreg = NumVars;
  LD m;
  if (IncludeConst) {
    dftotal = n - 1;
    m = n > 0 ? sumx / n : 0;
  } else {
    dftotal = n;
    m = 0;
  }
  dfres = dftotal - dfreg;
  SSE = static_cast<double>(SumDiffq);
  SSR = static_cast<double>(sumyq - 2 * m * sumy + n * m * m);
  SST = static_cast<double>(sumxq - 2 * m * sumx + n * m * m);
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
  int32_t n = FNumData;
  if (n <= 2) throw EQYRMath2Error("CalcCircleFit: not enough data points");
  LD t = sumy * sumy - n * sumyq;
  LD m = sumx * sumx - n * sumxq;
  LD q = n * sumxy - sumx * sumy;
  LD u = t * m - q * q;
  if (u == 0) throw EQYRMath2Error("CalcCircleFit: radius is infinite");
  LD b = (sumxq + sumyq) * sumy - n * (sumx2y + sumy3);
  LD c = (sumxq + sumyq) * sumx - n * (sumxy2 + sumx3);
  LD DX = (q * b + t * c) / (2 * u);
  LD DY = (q * c + m * b) / (2 * u);
  dx = static_cast<double>(DX);
  dy = static_cast<double>(DY);
  r = static_cast<double>(std::sqrt((sumxq + sumyq - 2 * (sumx * DX + sumy * DY) + n * (DX * DX + DY * DY)) / n));
}

// ---------------------------------------------------------------- linearised fits

namespace {
// A straight-line fit v = a + b u of linearised data: the outputs are cleared, data outside
// the transform's domain (any of the error flags given) are refused with the message, then
// the line is fitted from the transformed sums; with ExpA the constant is returned as exp(a).
void LinearisedFit(const Set<TCurveFitError>& Errors, std::initializer_list<TCurveFitError> Refused,
                   const char* Message, int32_t n, LD Su, LD Sv, LD Suu, LD Suv, LD Svv, bool ExpA, double& k0,
                   double& k1, double& FitQual) {
  k0 = k1 = FitQual = 0.0;
  for (TCurveFitError e : Refused)
    if (Errors.Contains(e)) throw EQYRMath2Error(Message);
  std::string msg(Message);
  LinFromSums(n, Su, Sv, Suu, Suv, Svv, k0, k1, FitQual, msg.substr(0, msg.find(':')).c_str());
  if (ExpA) k0 = std::exp(k0);
}
}  // namespace

void TCurveFit::CalcExponentialFit(double& k0, double& k1, double& FitQual) const {
  LinearisedFit(FErrIndic, {TCurveFitError::cfeYLE0}, "CalcExponentialFit: y values must be positive", FNumData,
                sumx, sumlny, sumxq, sumxlny, sumlnyq, true, k0, k1, FitQual);
}

void TCurveFit::CalcLogFit(double& k0, double& k1, double& FitQual) const {
  LinearisedFit(FErrIndic, {TCurveFitError::cfeXLE0}, "CalcLogFit: x values must be positive", FNumData, sumlnx,
                sumy, sumlnxq, sumylnx, sumyq, false, k0, k1, FitQual);
}

void TCurveFit::CalcPowerFit(double& k0, double& k1, double& FitQual) const {
  LinearisedFit(FErrIndic, {TCurveFitError::cfeXLE0, TCurveFitError::cfeYLE0},
                "CalcPowerFit: x and y values must be positive", FNumData, sumlnx, sumlny, sumlnxq, sumlnxlny,
                sumlnyq, true, k0, k1, FitQual);
}

void TCurveFit::CalcReciLinFit(double& k0, double& k1, double& FitQual) const {
  LinearisedFit(FErrIndic, {TCurveFitError::cfeYEQ0}, "CalcReciLinFit: y values must not be 0", FNumData, sumx,
                sum1byy, sumxq, sumxbyy, sum1byyq, false, k0, k1, FitQual);
}

void TCurveFit::CalcReciLogFit(double& k0, double& k1, double& FitQual) const {
  LinearisedFit(FErrIndic, {TCurveFitError::cfeXLE0, TCurveFitError::cfeYEQ0},
                "CalcReciLogFit: x values must be positive and y values not 0", FNumData, sumlnx, sum1byy, sumlnxq,
                sumlnxbyy, sum1byyq, false, k0, k1, FitQual);
}

void TCurveFit::CalcHyperbolFit(double& k0, double& k1, double& FitQual) const {
  LinearisedFit(FErrIndic, {TCurveFitError::cfeXEQ0}, "CalcHyperbolFit: x values must not be 0", FNumData, sum1byx,
                sumy, sum1byxq, sumybyx, sumyq, false, k0, k1, FitQual);
}

void TCurveFit::CalcReciHyperbolFit(double& k0, double& k1, double& FitQual) const {
  // 1/y = k0 + k1 / x, that is y = x / (k0 x + k1)
  LinearisedFit(FErrIndic, {TCurveFitError::cfeXEQ0, TCurveFitError::cfeYEQ0},
                "CalcReciHyperbolFit: x and y values must not be 0", FNumData, sum1byx, sum1byy, sum1byxq,
                sum1byxy, sum1byyq, false, k0, k1, FitQual);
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
  double a, b, c;
  Lin2FromSums(FNumData, sumx, sumxq, sumlny, sumxq, sumx3, sumx4, sumxlny, sumxqlny, sumlnyq, a, b, c, FitQual,
               "CalcGaussFit");
  if (!(c < 0.0)) throw EQYRMath2Error("CalcGaussFit: the data do not describe a bell-shaped curve");
  k1 = -b / (2.0 * c);
  k2 = std::sqrt(-1.0 / (2.0 * c));
  k0 = std::exp(a - b * b / (4.0 * c));
}

void TCurveFit::CalcHoerlFit(double& k0, double& k1, double& k2, double& FitQual) const {
  k0 = k1 = k2 = FitQual = 0.0;
  if (FErrIndic.Contains(TCurveFitError::cfeXLE0) || FErrIndic.Contains(TCurveFitError::cfeYLE0))
    throw EQYRMath2Error("CalcHoerlFit: x and y values must be positive");
  double a, b, c;
  Lin2FromSums(FNumData, sumx, sumlnx, sumlny, sumxq, sumxlnx, sumlnxq, sumxlny, sumlnxlny, sumlnyq, a, b, c,
               FitQual, "CalcHoerlFit");
  k0 = std::exp(a);
  k1 = std::exp(b);
  k2 = c;
}

// ---------------------------------------------------------------- splines

void TCurveFit::SortedMerged(std::vector<double>& xs, std::vector<double>& ys, std::vector<double>& cnt) const {
  int32_t n = FNumData;
  std::vector<std::pair<double, double>> p(static_cast<std::size_t>(n));
  for (int32_t i = 1; i <= n; ++i) p[static_cast<std::size_t>(i - 1)] = {FData->GetVal(1, i), FData->GetVal(2, i)};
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
  SortedMerged(xs, ys, cnt);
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
  SortedMerged(xs, ys, cnt);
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
