// Probability distributions and special functions of the statistics unit.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "math/QYR_statis.h"
#include "math/internal/QYR_erfc_table.h"

namespace qyr {

namespace {

constexpr double kEps = 1e-15;          // relative tolerance of series and fractions
constexpr double kDistribPi = 3.14159265358979323846;
constexpr double kDistribNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kLnSqrt2Pi = 0.91893853320467274178;  // ln sqrt(2 pi)
constexpr double kInvSqrtPi = 0.56418958354775628695;  // 1 / sqrt(pi)
// Parameters from which the factors x^a e^-x / Gamma(a) and x^a y^b / B(a, b) are formed
// from their Stirling forms: below, the logarithms of the gamma functions are small
// enough to be used directly.
constexpr double kLargeParam = 20.0;
// From this sum of the parameters the incomplete beta function is taken from a series or
// from an expansion for one large parameter (BetaReg).
constexpr double kSeriesBeta = 1000.0;
// Below this exponent a factor e^x, times any sum it multiplies here, lies below the
// smallest denormal double.
constexpr double kUnderflowExp = -780.0;

// Steps of a series or continued fraction: they need about sqrt(a) steps for a
// parameter a near the argument, so the bound grows with it.
int MaxSteps(double a) { return 1000 + static_cast<int>(std::min(100.0 * std::sqrt(std::max(a, 0.0)), 1e7)); }

// The rounding error a b - p of the product p = fl(a b), exactly, by Dekker's splitting
// (a fused multiply-add is not assumed: the library's portable build has none, and the C
// library's fma emulates it slowly); |a| and |b| below 1e290.
double ProductError(double a, double b, double p) {
  constexpr double kSplit = 134217729.0;  // 2^27 + 1
  const double ca = kSplit * a, ah = ca - (ca - a), al = a - ah;
  const double cb = kSplit * b, bh = cb - (cb - b), bl = b - bh;
  return ((ah * bh - p) + ah * bl + al * bh) + al * bl;
}

// (ln(1 + t) - t) / t^2 for |t| <= 1/2, without the cancellation of the difference and
// without forming t^2 (which underflows long before the quotient does).  With
// u = t / (2 + t), ln(1 + t) = 2 atanh(u) = 2u (1 + u^2/3 + u^4/5 + ...) and 2u - t = -t u,
// so that the quotient is d (2 B u d - 1) with d = 1 / (2 + t) and
// B = 1/3 + v/5 + v^2/7 + ..., v = u^2 <= 1/9; the terms kept fall below 1e-17 of B.
double Log1pmxRatio(double t) {
  const double d = 1.0 / (2.0 + t), u = t * d, v = u * u;
  double B;
  if (v < 0.0025) {
    B = 1.0 / 17;
    for (int j = 6; j >= 0; --j) B = B * v + 1.0 / (2 * j + 3);
  } else if (v < 0.03) {
    B = 1.0 / 25;
    for (int j = 10; j >= 0; --j) B = B * v + 1.0 / (2 * j + 3);
  } else {
    B = 1.0 / 37;
    for (int j = 16; j >= 0; --j) B = B * v + 1.0 / (2 * j + 3);
  }
  return d * (2.0 * B * u * d - 1.0);
}

// log(1 + t) - t for t > -1, also for small t where the difference cancels (beyond 1/2
// log1p loses at most a few units in the last place of the difference).
double Log1pmx(double t) { return std::fabs(t) > 0.5 ? std::log1p(t) - t : t * t * Log1pmxRatio(t); }

// ln Gamma(x) for x > 0 to the last digits (the reentrant form: lgamma itself writes the
// sign into the C library's global signgam).
double LnGammaFull(double x) {
  int sign;
  return ::lgamma_r(x, &sign);
}

// The Stirling correction at p = 1/2, 1, 3/2, ..., 39/2 (mpmath at 40 digits): the
// parameters of the t, chi-squared and F distributions at small degrees of freedom.
constexpr double kLnGammaCorrectionHalves[39] = {
    1.5342640972002734529e-1, 8.106146679532725822e-2, 5.4814121051917653896e-2, 4.1340695955409294094e-2,
    3.3162873519936287485e-2, 2.7677925684998339149e-2, 2.3746163656297495971e-2, 2.0790672103765093112e-2,
    1.8488450532673185231e-2, 1.6644691189821192163e-2, 1.5134973221917378874e-2, 1.3876128823070747999e-2,
    1.2810465242920226924e-2, 1.1896709945891770095e-2, 1.1104559758206917327e-2, 1.0411265261972096497e-2,
    9.7994161261588032984e-3, 9.2554621827127329177e-3, 8.768700134139385463e-3, 8.3305634333628712565e-3,
    7.9341145643140205472e-3, 7.573675487951840795e-3, 7.2445543013203831795e-3, 6.9428401072095298657e-3,
    6.6652470327076824424e-3, 6.4089941880042070684e-3, 6.1717122630394576475e-3, 5.9513701127588477356e-3,
    5.746216513010115682e-3, 5.554733551962801371e-3, 5.3755990329268344936e-3, 5.2076559196096404407e-3,
    5.0498873315830020452e-3, 4.9013959484347378607e-3, 4.7613869417144498136e-3, 4.6291537493340285924e-3,
    4.5040661551206858978e-3, 4.3855602492323242683e-3, 4.2731299321030073657e-3};

// ln Gamma(x) for 0 < x < 1e-5: -ln x - gamma x + pi^2/12 x^2 (the next term is below
// 1e-15 of the last one kept).
double LnGammaTiny(double x) { return -std::log(x) + x * (0.82246703342411321824 * x - 0.57721566490153286061); }

// log Gamma(p) - ((p - 1/2) log p - p + log(2 pi)/2): the Stirling correction, by its
// asymptotic series for large p and directly below kLargeParam (from the table at
// half-integers).
double LnGammaCorrection(double p) {
  if (p < kLargeParam) {
    const double h = 2.0 * p;
    if (h >= 1.0 && h == std::floor(h)) return kLnGammaCorrectionHalves[static_cast<int>(h) - 1];
    return LnGammaFull(p) - ((p - 0.5) * std::log(p) - p + kLnSqrt2Pi);
  }
  // From 1e10 on 1 / 12p alone (the next term is 1e-22 of it; its powers of 1/p would
  // run into the denormal doubles, which are slow), else
  // 1/12 r - 1/360 r^3 + 1/1260 r^5 - ... + 1/156 r^13 in Estrin's order (a third of
  // Horner's latency).
  if (p >= 1e10) return (1.0 / 12) / p;
  const double r = 1.0 / p, v = r * r, v2 = v * v, v4 = v2 * v2;
  return r * (((1.0 / 12 - v * (1.0 / 360)) + v2 * (1.0 / 1260 - v * (1.0 / 1680))) +
              v4 * ((1.0 / 1188 - v * (691.0 / 360360)) + v2 * (1.0 / 156)));
}

// log(1 + t) - t for x = x0 (1 + t), given x / x0 as well: far below x0 (t near -1) the
// logarithm is taken of the quotient, which keeps the digits that 1 + t has lost.
double Log1pmxOf(double t, double ratio) { return t < -0.5 ? std::log(ratio) - t : Log1pmx(t); }

// The exponent of x^a e^-x / Gamma(a) sqrt(2 pi / a) for a >= kLargeParam:
// a log1pmx((x - a) / a) - correction, in which no large terms cancel.
double GammaStirlingExponent(double x, double a) {
  return a * Log1pmxOf((x - a) / a, x / a) - LnGammaCorrection(a);
}

// ln(x^a e^-x / Gamma(a)), also where the factor itself lies beyond the doubles.
double GammaLnFactor(double x, double a) {
  if (a < kLargeParam) return a * std::log(x) - x - LnGammaFull(a);
  return GammaStirlingExponent(x, a) + 0.5 * std::log(a / (2.0 * kDistribPi));
}

// x^a e^-x / Gamma(a).
double GammaFactor(double x, double a) {
  if (a < kLargeParam) return std::exp(GammaLnFactor(x, a));
  return std::exp(GammaStirlingExponent(x, a)) * std::sqrt(a / (2.0 * kDistribPi));
}

// erfc(t) for t >= 0: up to 7 from its polynomials on pieces of width 1/8
// (math/internal/QYR_erfc_table.h, relative error below 1e-17), beyond from the C library.
double ErfcPositive(double t) {
  if (!(t < 7.0)) return std::erfc(t);
  const int i = static_cast<int>(t * (1.0 / internal::kErfcPieceWidth));
  const double u = t - internal::kErfcPieceWidth * (i + 0.5);
  const double* c = internal::kErfcTable[i];
  static_assert(internal::kErfcTerms == 15);
  const double u2 = u * u, u4 = u2 * u2, u8 = u4 * u4;
  return ((c[0] + c[1] * u) + (c[2] + c[3] * u) * u2) + ((c[4] + c[5] * u) + (c[6] + c[7] * u) * u2) * u4 +
         (((c[8] + c[9] * u) + (c[10] + c[11] * u) * u2) + ((c[12] + c[13] * u) + c[14] * u2) * u4) * u8;
}

// ---------------------------------------------------------------- uniform expansion
//
// For large parameters near the mean both incomplete functions are taken from one
// uniform asymptotic expansion in the complementary error function.  With the variable
// eta of the saddle point (for the gamma function 1/2 eta^2 = lambda - 1 - ln lambda,
// lambda = x / a; for the beta function 1/2 eta^2 = -(x0 ln(x / x0) + y0 ln(y / y0)),
// x0 = a / (a + b)), the integral becomes
//   P = 1/2 erfc(-eta sqrt(r/2)) - e^(-r eta^2 / 2) / (G sqrt(2 pi r)) S(eta, r),
// with r = a for the gamma function and r = ab / (a + b) for the beta function (eta then
// taken in units of sqrt(x0 y0)), G the quotient of the Stirling factors of the gamma
// functions, and S = sum_k r^-k g_k(eta).  Integration by parts gives
// g_0 = 1/u - 1/eta and g_k = (g'_(k-1) - g'_(k-1)(0)) / eta, where u(eta) (lambda - 1,
// or the distance x - x0 from the mean over x0 y0) solves u u' = eta (1 - rho u - sigma u^2):
// rho = -1, sigma = 0 for the gamma function, rho = x0 - y0, sigma = x0 y0 for the beta
// function.  So the Taylor coefficients of g_k are those of g_0 times
// (n + 2)(n + 4) ... (n + 2k), and g_0 = sum p_(n+1) eta^n where p = eta / u.  The series
// converge for |eta| below 2 sqrt(pi) (at least); they are used up to |eta| = 1.

constexpr double kUniformEta = 1.0;  // the largest |eta| of the expansion
constexpr int kUniformTerms = 32;    // Taylor terms of each g_k, enough for |eta| <= 1
constexpr int kUniformOrders = 12;   // orders k of the expansion, enough from r = 20 on
constexpr double kUniformMinR = 20.0;

// p_0 .. p_n of eta / u(eta) for the equation u u' = eta (1 - rho u - sigma u^2), in the
// precision of T (also at compile time).  w[] holds the coefficients of u^2.
template <class T>
constexpr void UniformCoefficients(T rho, T sigma, int n, T* p) {
  T u[2 * kUniformTerms + 2 * kUniformOrders + 4] = {}, w[2 * kUniformTerms + 2 * kUniformOrders + 4] = {};
  u[1] = 1;
  w[2] = 1;
  for (int k = 2; k <= n + 1; ++k) {
    // 1/2 (k + 1) w_(k+1) = -rho u_(k-1) - sigma w_(k-1), w_(k+1) = 2 u_k + sum_(i=2..k-1) u_i u_(k+1-i)
    T s = 0;
    for (int i = 2; i < k; ++i) s += u[i] * u[k + 1 - i];
    u[k] = ((-rho * u[k - 1] - sigma * w[k - 1]) * 2 / (k + 1) - s) / 2;
    T wk = 0;  // w_k = sum_(i=1..k-1) u_i u_(k-i), complete now that u_(k-1) is known
    for (int i = 1; i < k; ++i) wk += u[i] * u[k - i];
    w[k] = wk;
  }
  // p = 1 / q with q_j = u_(j+1)
  p[0] = 1;
  for (int j = 1; j <= n; ++j) {
    T s = 0;
    for (int i = 1; i <= j; ++i) s += u[i + 1] * p[j - i];
    p[j] = -s;
  }
}

// The Taylor coefficients c[k][n] of g_k for the gamma function, formed at compile time
// in extended precision.
struct TUniformGammaTable {
  double c[kUniformOrders][kUniformTerms];
};

constexpr TUniformGammaTable MakeUniformGammaTable() {
  constexpr int n = kUniformTerms + 2 * kUniformOrders;
  long double p[n + 1] = {};
  UniformCoefficients<long double>(-1.0L, 0.0L, n, p);
  TUniformGammaTable t{};
  for (int k = 0; k < kUniformOrders; ++k)
    for (int j = 0; j < kUniformTerms; ++j) {
      long double f = p[j + 2 * k + 1];
      for (int i = 1; i <= k; ++i) f *= j + 2 * i;
      t.c[k][j] = static_cast<double>(f);
    }
  return t;
}

constexpr TUniformGammaTable kUniformGamma = MakeUniformGammaTable();

// The orders of the expansion for the parameter r and the Taylor terms for |eta|: each
// omits less than 1e-17 of S.
int UniformOrders(double r) {
  if (r >= 1e16) return 1;
  if (r >= 1e8) return 2;
  if (r >= 1e5) return 3;
  if (r >= 1e3) return 5;
  if (r >= 200.0) return 7;
  if (r >= 50.0) return 9;
  return r >= 30.0 ? 11 : 12;
}

int UniformTerms(double eta) {
  const double e = std::fabs(eta);
  if (e <= 1e-4) return 5;
  if (e <= 0.01) return 8;
  if (e <= 0.1) return 13;
  if (e <= 0.3) return 18;
  return e <= 0.6 ? 25 : kUniformTerms;
}

// sum_(n<N) D[n] x^n in four interleaved chains in x^4 (a quarter of Horner's latency).
double UniformPoly(const double* D, int N, double x) {
  const double x2 = x * x, x4 = x2 * x2;
  double c[4] = {0.0, 0.0, 0.0, 0.0};
  for (int n = (N - 1) & ~3; n >= 0; n -= 4)
    for (int j = 0; j < 4; ++j) c[j] = c[j] * x4 + (n + j < N ? D[n + j] : 0.0);
  return (c[0] + x * c[1]) + x2 * (c[2] + x * c[3]);
}

// Whether the smaller side lies below every double (the exponent less ln G far below
// -745): then P, Q are 0 and 1 as z says.
bool UniformUnderflow(double z, double lnFactor, double& P, double& Q) {
  if (lnFactor > kUnderflowExp) return false;
  P = z < 0.0 ? 0.0 : 1.0;
  Q = 1.0 - P;
  return true;
}

// P and Q from the expansion, given z = eta sqrt(r/2), the exponent -r eta^2 / 2 less ln G
// and S: each from the error function of its own side.
void UniformResult(double z, double lnFactor, double r, double S, double& P, double& Q) {
  const double R = std::exp(lnFactor) / std::sqrt(2.0 * kDistribPi * r) * S;
  if (z < 0.0) {
    P = 0.5 * ErfcPositive(-z) - R;
    Q = 1.0 - P;
  } else {
    Q = 0.5 * ErfcPositive(z) + R;
    P = 1.0 - Q;
  }
}

// Lower and upper regularized incomplete gamma functions P(a, x) and Q(a, x), each
// computed directly where it is small so that tails keep their relative accuracy.
void GammaPQ(double x, double a, double& P, double& Q) {
  if (std::isnan(x) || std::isnan(a) || (std::isinf(x) && std::isinf(a))) {
    P = Q = kDistribNaN;
    return;
  }
  if (x <= 0.0 || a <= 0.0 || std::isinf(a)) {
    P = 0.0;
    Q = 1.0;
    return;
  }
  if (std::isinf(x)) {
    P = 1.0;
    Q = 0.0;
    return;
  }
  // a = 1/2 (the normal and chi-squared distributions with one degree of freedom, and the
  // t distribution at large degrees of freedom): P = erf(sqrt(x)), Q = erfc(sqrt(x)).
  if (a == 0.5) {
    const double r = std::sqrt(x);
    Q = ErfcPositive(r);
    P = r < 0.5 ? std::erf(r) : 1.0 - Q;
    return;
  }
  // Near the mean from a = 20 on: the uniform expansion, about 2.35 standard deviations
  // of ln x either side (lambda from 0.3 to 2.35).
  if (a >= kUniformMinR) {
    const double mu = (x - a) / a;
    if (mu > -0.71 && mu < 1.36) {
      // eta = mu sqrt(-2 L), a eta^2 / 2 = -(a mu) mu L with L = log1pmx(mu) / mu^2.
      const double L = std::fabs(mu) <= 0.5 ? Log1pmxRatio(mu) : Log1pmx(mu) / (mu * mu);
      const double eta = mu * std::sqrt(-2.0 * L);
      if (std::fabs(eta) <= kUniformEta) {
        const double z = mu * std::sqrt(-L * a), lnFactor = (a * mu) * mu * L - LnGammaCorrection(a);
        if (UniformUnderflow(z, lnFactor, P, Q)) return;
        // S = sum_n eta^n D_n, D_n = sum_k a^-k c[k][n]; order k needs about N - 2k terms.
        const int K = UniformOrders(a), N = UniformTerms(eta);
        double rk[kUniformOrders], D[kUniformTerms];
        rk[0] = 1.0;
        for (int k = 1; k < K; ++k) rk[k] = rk[k - 1] / a;
        for (int n = 0; n < N; ++n) {
          const int kmax = std::min(K, (N - n + 1) / 2);
          double d = 0.0;
          for (int k = 0; k < kmax; ++k) d += kUniformGamma.c[k][n] * rk[k];
          D[n] = d;
        }
        UniformResult(z, lnFactor, a, UniformPoly(D, N, eta), P, Q);
        return;
      }
    }
  }
  const int steps = MaxSteps(a);
  // The series gives P below a + 1, the continued fraction Q above, so that each is
  // formed where it is at most about 1/2 and the other is the complement.  (Q above the
  // mean taken as 1 - P would lose its digits as it falls.)  From a = 20 on they serve
  // only far from the mean, where they converge fast.
  if (x < a + 1.0) {
    // P = x^a e^-x / Gamma(a + 1) sum_n x^n / ((a + 1) ... (a + n)); the sum is below e^x
    // (a < 20) or 1 / (1 - x / a) < 4 (a >= 20).
    const double lnf = a < kLargeParam ? a * std::log(x) - x - LnGammaFull(a + 1.0)
                                       : GammaLnFactor(x, a) - std::log(a);
    if (lnf + x < kUnderflowExp) {
      P = 0.0;
      Q = 1.0;
      return;
    }
    double ap = a, term = 1.0, sum = 1.0;
    for (int i = 0; i < steps; ++i) {
      ap += 1.0;
      const double r = x / ap;  // the ratio of the next term; it falls with every step
      term *= r;
      sum += term;
      // The rest of the series is below term r / (1 - r).
      if (r < 1.0 && term * r < kEps * sum * (1.0 - r)) break;
    }
    P = std::min(1.0, std::exp(lnf) * sum);
    Q = 1.0 - P;
    return;
  }
  // Q = x^a e^-x / Gamma(a) times the continued fraction
  // 1 / (x + 1 - a -) 1 (1 - a) / (x + 3 - a -) 2 (2 - a) / (x + 5 - a -) ..., at most 1,
  // by the modified Lentz method (no quantity grows with x).
  const double lnf = GammaLnFactor(x, a);
  if (lnf < kUnderflowExp) {
    P = 1.0;
    Q = 0.0;
    return;
  }
  constexpr double tiny = 1e-300;
  double b = x + 1.0 - a, c = 1.0 / tiny, d = 1.0 / b, h = d;
  for (int i = 1; i <= steps; ++i) {
    const double an = -i * (i - a);
    b += 2.0;
    d = an * d + b;
    if (std::fabs(d) < tiny) d = tiny;
    c = b + an / c;
    if (std::fabs(c) < tiny) c = tiny;
    d = 1.0 / d;
    const double del = d * c;
    h *= del;
    if (std::fabs(del - 1.0) < kEps) break;
  }
  Q = std::min(1.0, std::exp(lnf) * h);
  P = 1.0 - Q;
}

// Continued fraction of the incomplete beta function.
double BetaCF(double a, double b, double x) {
  double am = 1.0, bm = 1.0, az = 1.0;
  double qab = a + b, qap = a + 1.0, qam = a - 1.0;
  double bz = 1.0 - qab * x / qap;
  const int steps = MaxSteps(std::max(a, b));
  for (int m = 1; m <= steps; ++m) {
    double em = m, tem = em + em;
    double d = em * (b - em) * x / ((qam + tem) * (a + tem));
    double ap = az + d * am;
    double bp = bz + d * bm;
    d = -(a + em) * (qab + em) * x / ((a + tem) * (qap + tem));
    double app = ap + d * az;
    double bpp = bp + d * bz;
    double aold = az;
    am = ap / bpp;
    bm = bp / bpp;
    az = app / bpp;
    bz = 1.0;
    if (std::fabs(az - aold) < kEps * std::fabs(az)) break;
  }
  return az;
}

// The argument of the incomplete beta function: x and y = 1 - x, each given directly so
// that neither loses digits to the other.  Far out in the tails of the t and F
// distributions x (or y) can lie below the smallest normal double, or below every
// double, while the probability it gives is still a normal number: there the caller
// gives its logarithm, formed without x itself.  lnx and lny are read only where x or y
// lies below DBL_MIN; ln 0 = -infinity stands for an argument that is 0.  d, where the
// caller can form it more exactly than from x or y (it is not NaN), is the distance
// x - a / (a + b) from the mean.
struct TBetaArg {
  double x, y, lnx, lny, d = kDistribNaN;
  TBetaArg Swapped() const { return {y, x, lny, lnx, -d}; }
};

TBetaArg BetaArgOf(double x, double y) {
  return {x, y, x < DBL_MIN ? std::log(x) : 0.0, y < DBL_MIN ? std::log(y) : 0.0};
}

double LnOf(double v, double lnv) { return v < DBL_MIN ? lnv : std::log(v); }

// The distance x - a / (a + b) from the mean, with one rounding: from the caller's d, or
// from the smaller of x and y (for which x + y = 1 holds exactly) as x (a + b) - a with
// the rounding errors of the product (ProductError) and of a + b added back (in units of
// 2^-600 where a + b lies near the top of the doubles).  The rounding of the
// mean itself would otherwise enter multiplied by sqrt(a + b) near the mean and by the
// exponent of the factor x^a y^b far from it.
double BetaOffset(const TBetaArg& s, double a, double b) {
  if (!std::isnan(s.d)) return s.d;
  const double c = a + b, e = a >= b ? (a - c) + b : (b - c) + a, scale = c > 1e290 ? 0x1p-600 : 1.0;
  const bool lower = s.x <= s.y;
  const double v = lower ? s.x : s.y, w = (lower ? a : b) * scale, cs = c * scale, p = v * cs;
  const double d = ((p - w) + ProductError(v, cs, p)) + v * (e * scale);
  return (lower ? d : -d) / cs;
}

// log(1 + t) - t for v = v0 (1 + t), with ln v as LnOf reads it where v is tiny.
double Log1pmxAt(double t, double v, double lnv, double v0) {
  if (v < DBL_MIN) return lnv - std::log(v0) - t;
  return Log1pmxOf(t, v / v0);
}

// The exponent e of x^a y^b / B(a, b) = e^e sqrt(ab / 2 pi c) for c = a + b >= kLargeParam:
// (x/x0)^a (y/y0)^b exp(corrections) about x0 = a/c, y0 = b/c, with the powers formed
// from log1pmx so that no large terms cancel, and the distance from the mean from
// BetaOffset.  Far below the mean the logarithms are those of x / x0 and y / y0
// themselves.
double BetaStirlingExponent(const TBetaArg& s, double a, double b) {
  const double c = a + b, x0 = a / c, y0 = b / c;
  const double dx = BetaOffset(s, a, b);
  return a * Log1pmxAt(dx / x0, s.x, s.lnx, x0) + b * Log1pmxAt(-dx / y0, s.y, s.lny, y0) + LnGammaCorrection(c) -
         LnGammaCorrection(a) - LnGammaCorrection(b);
}

// x^a y^b / B(a, b).
double BetaFactor(const TBetaArg& s, double a, double b) {
  const double c = a + b;
  if (c < kLargeParam)
    return std::exp(LnGammaFull(c) - LnGammaFull(a) - LnGammaFull(b) + a * LnOf(s.x, s.lnx) + b * LnOf(s.y, s.lny));
  return std::exp(BetaStirlingExponent(s, a, b)) * std::sqrt(a / (2.0 * kDistribPi)) * std::sqrt(b / c);
}

// ln(x^a y^b / B(a, b)), also where the factor lies beyond the doubles.
double BetaLnFactor(const TBetaArg& s, double a, double b) {
  const double c = a + b;
  if (c < kLargeParam)
    return LnGammaFull(c) - LnGammaFull(a) - LnGammaFull(b) + a * LnOf(s.x, s.lnx) + b * LnOf(s.y, s.lny);
  return BetaStirlingExponent(s, a, b) + 0.5 * std::log(a / c * b / (2.0 * kDistribPi));
}

// I_x(a, b) for x below the mean a / (a + b), by the series
// x^a y^b / (a B(a, b)) * sum (a + b)_n / (a + 1)_n x^n, whose term ratios approach x
// monotonically; used for large parameters near the mean, where the continued fraction
// converges too slowly.
double BetaSeries(const TBetaArg& s, double a, double b) {
  const double c = a + b, x = s.x;
  double term = 1.0, sum = 1.0;
  const int steps = MaxSteps(std::max(a, b)) * 10;
  for (int n = 0; n < steps; ++n) {
    const double r = (c + n) * x / (a + 1.0 + n);
    term *= r;
    sum += term;
    // Every later ratio lies between r and x: the rest is below term q / (1 - q).
    const double q = std::max(r, x);
    if (q < 1.0 && term * q < kEps * sum * (1.0 - q)) break;
  }
  return BetaFactor(s, a, b) / a * sum;
}

// Whether I_x(a, b) with a much larger than b is taken from its expansion for large a
// (BetaLargeA): it needs about 10 terms while b^3 / a^2 is below 100 and b below a / 8.
bool LargeAExpansion(double a, double b) { return b <= 0.125 * a && b * b * b <= 100.0 * a * a; }

// I_x(a, b) for large a and b small beside it, by the expansion in incomplete gamma
// functions: with T = a + (b - 1)/2 and u = -T ln x, the substitution s = exp(-w / T)
// turns the integral into
//   Gamma(a + b) / (Gamma(a) Gamma(b) T^b) * sum_n d_n Gamma(b + 2n, u) / (2T)^(2n),
// where d_n are the coefficients of (sinh(v) / v)^(b - 1) in powers of v^2 (v = w / 2T).
// ln x is taken from y = 1 - x where x is close to 1, so that x of 1 - 1e-9 keeps the
// digits of y; the continued fraction loses them there (it forms 1 - x from x).
double BetaLargeA(const TBetaArg& xy, double a, double b) {
  const double T = a + 0.5 * (b - 1.0);
  const double lnx = xy.y < 0.375 ? std::log1p(-xy.y) : LnOf(xy.x, xy.lnx);
  const double u = -T * lnx;
  double P, Q;
  GammaPQ(u, b, P, Q);
  // Gamma(a + b) / (Gamma(a) T^b) from the Stirling forms, without large terms.
  const double lnRatio = a * Log1pmx(b / a) - 0.5 * std::log1p(b / a) + b * std::log1p(0.5 * (b + 1.0) / T) +
                         LnGammaCorrection(a + b) - LnGammaCorrection(a);
  // The terms Gamma(b + 2n, u) / (Gamma(b) (2T)^(2n)), from
  // Gamma(s + 2, u) = s (s + 1) Gamma(s, u) + (u + s + 1) u^s e^-u, with r the
  // factor u^b e^-u / Gamma(b) carried along in t.
  const double v = 0.25 / (T * T), t2 = 0.25 * lnx * lnx;
  constexpr int kTerms = 60;
  double c[kTerms], d[kTerms];
  // Far out, Q and the factor lie near the bottom of the doubles and the terms J below
  // them (they fall by (u / 2T)^2 a step) would underflow: there everything is carried in
  // units of the factor.
  double t = GammaFactor(u, b), unit = 1.0;
  if (t > 0.0 && t < 1e-200) {
    unit = t;
    t = 1.0;
  }
  double J = Q / unit, sum = J, cn = 1.0;
  for (int n = 1; n <= kTerms; ++n) {
    const double bp = b + 2.0 * (n - 1);
    J = (bp * (bp + 1.0) * J + (u + bp + 1.0) * t) * v;
    t *= t2;
    // (sinh(v) / v) = sum c_n v^(2n), c_n = 1 / (2n + 1)!; d = its power b - 1.
    cn /= (2.0 * n) * (2.0 * n + 1.0);
    c[n - 1] = cn;
    double s = 0.0;
    for (int i = 1; i < n; ++i) s += (b * i - n) * c[i - 1] * d[n - i - 1];
    d[n - 1] = (b - 1.0) * cn + s / n;
    const double dj = d[n - 1] * J;
    sum += dj;
    if (std::fabs(dj) <= kEps * sum) break;
  }
  return std::exp(lnRatio) * sum * unit;
}

// I_x(a, b) and its complement for a and b both large near the mean a / (a + b), by the
// uniform expansion (above GammaPQ) in the distance s = x - x0 from the mean
// (BetaOffset); false where |eta| lies beyond the expansion's reach.
bool BetaUniform(const TBetaArg& sa, double a, double b, double& I, double& Ic) {
  if (std::min(a, b) < kUniformMinR) return false;
  const double c = a + b, x0 = a / c, y0 = b / c, s = BetaOffset(sa, a, b);
  const double tx = s / x0, ty = -s / y0;
  if (tx <= -1.0 || ty <= -1.0) return false;
  // H = -(log1pmx(tx) x0 + log1pmx(ty) y0) / s^2 > 0, so eta^2 = 2 H s^2.
  const double Lx = std::fabs(tx) <= 0.5 ? Log1pmxRatio(tx) / x0 : Log1pmx(tx) / tx / tx / x0;
  const double Ly = std::fabs(ty) <= 0.5 ? Log1pmxRatio(ty) / y0 : Log1pmx(ty) / ty / ty / y0;
  const double H = -(Lx + Ly), sxy = std::sqrt(x0 * y0);
  // eta in units of sqrt(x0 y0), and the parameter r = ab / (a + b) = c x0 y0.
  const double eta = s * std::sqrt(2.0 * H) / sxy;
  if (!(std::fabs(eta) <= kUniformEta)) return false;
  const double r = a * y0;
  const double z = s * std::sqrt(H * c),
               lnFactor = -(c * s) * s * H + LnGammaCorrection(c) - LnGammaCorrection(a) - LnGammaCorrection(b);
  double P, Q;
  if (!UniformUnderflow(z, lnFactor, P, Q)) {
    // S = sum_n eta^n sum_k r^-k (n + 2) ... (n + 2k) p_(n+2k+1)
    const int K = UniformOrders(std::min(a, b)), N = UniformTerms(eta);
    double p[kUniformTerms + 2 * kUniformOrders + 1];
    UniformCoefficients<double>(x0 - y0, x0 * y0, N + 2 * K - 1, p);
    const double rr = 1.0 / r;
    double D[kUniformTerms];
    for (int n = 0; n < N; ++n) {
      double g = 0.0, f = 1.0, rk = 1.0;
      for (int k = 0; k < K; ++k) {
        if (k > 0) {
          f *= n + 2 * k;
          rk *= rr;
        }
        g += rk * f * p[n + 2 * k + 1];
      }
      D[n] = g;
    }
    UniformResult(z, lnFactor, r, UniformPoly(D, N, eta), P, Q);
  }
  I = P;
  Ic = Q;
  return true;
}

// I_x(a, b) and its complement 1 - I_x(a, b) for a, b > 0, with y = 1 - x given
// separately so that arguments close to 1 keep their precision.  Both are formed directly
// where small.
void BetaReg(const TBetaArg& s, double a, double b, double& I, double& Ic) {
  if (s.x < DBL_MIN && std::isinf(s.lnx)) {
    I = 0.0;
    Ic = 1.0;
    return;
  }
  if (s.y < DBL_MIN && std::isinf(s.lny)) {
    I = 1.0;
    Ic = 0.0;
    return;
  }
  if (a + b >= kSeriesBeta) {
    // Each side below its mean: by the expansion for a large parameter beside a small
    // one, near the mean by the uniform expansion, else (where it converges fast) by the
    // series; the other side as the complement.  Whether x lies below the mean
    // a / (a + b) is read from the smaller of x and y (the mean can round to 1).
    const double c = a + b;
    const bool below = s.x <= s.y ? s.x < a / c : s.y > b / c;
    if (!(below ? LargeAExpansion(a, b) : LargeAExpansion(b, a)) && BetaUniform(s, a, b, I, Ic)) return;
    // Far from the mean the factor may lie below the doubles: then so does the side.
    if (BetaLnFactor(s, a, b) < kUnderflowExp) {
      I = below ? 0.0 : 1.0;
      Ic = 1.0 - I;
      return;
    }
    if (below) {
      I = std::min(1.0, LargeAExpansion(a, b) ? BetaLargeA(s, a, b) : BetaSeries(s, a, b));
      Ic = 1.0 - I;
    } else {
      const TBetaArg r = s.Swapped();
      Ic = std::min(1.0, LargeAExpansion(b, a) ? BetaLargeA(r, b, a) : BetaSeries(r, b, a));
      I = 1.0 - Ic;
    }
    return;
  }
  // The continued fraction of the side below the mean (it converges fast up to
  // (a + 1) / (a + b + 2), and beyond it up to the mean well within its steps), the other
  // side as the complement, so that a small side keeps its digits also where one
  // parameter is far below 1 and the mean lies far from the middle.
  const double bt = BetaFactor(s, a, b);
  const bool below = s.x <= s.y ? s.x < a / (a + b) : s.y > b / (a + b);
  if (bt == 0.0) {  // the factor, and with it the side below the mean, beyond the doubles
    I = below ? 0.0 : 1.0;
    Ic = 1.0 - I;
    return;
  }
  if (below) {
    I = bt * BetaCF(a, b, s.x) / a;
    if (I > 1.0) I = 1.0;
    Ic = 1.0 - I;
  } else {
    Ic = bt * BetaCF(b, a, s.y) / b;
    if (Ic > 1.0) Ic = 1.0;
    I = 1.0 - Ic;
  }
}

void CheckDF(double df, const char* routine) {
  if (!(df >= 1.0)) throw EQYRStatisError(std::string(routine) + ": degrees of freedom must be at least 1");
}

// Solves G(x) = target (> 0) for x > 0, G being positive and monotone: increasing (a
// lower tail) or decreasing (an upper tail).  g(x, slope) returns G(x) and sets slope to
// |d ln G / d ln x|.  The steps are Newton steps on ln G against ln x, along which the
// power-law and exponential tails of the distributions are nearly straight, so that
// probabilities down to 1e-300 are met in a few steps from a rough start; close to the
// root a step is the plain Newton step x (G - target) / (G slope).  The root is
// bracketed by every value seen; a step that would leave the bracket bisects it (in
// ln x while its ends are far apart), and a step is at most a factor e^46 while one end
// is still open.  A root beyond the doubles gives 0 or infinity.
template <class G>
double SolveTail(G g, bool increasing, double target, double x) {
  const double lnTarget = std::log(target);
  double lo = 0.0, hi = kInf;
  x = std::clamp(x, DBL_MIN, DBL_MAX);  // a start that underflowed or overflowed
  for (int it = 0; it < 300; ++it) {
    double slope = 0.0;
    const double v = g(x, slope);
    if (std::fabs(v - target) <= 1e-15 * target) return x;
    if ((v < target) == increasing)
      lo = x;
    else
      hi = x;
    // Close to the root the logarithms are not needed: ln(target / v) ~ (target - v) / v.
    const double rel = (target - v) / v, s = increasing ? slope : -slope;
    double xn = std::fabs(rel) < 0.01 ? x * (1.0 + rel / s)
                                      : x * std::exp(std::clamp((lnTarget - std::log(v)) / s, -46.0, 46.0));
    // Newton's error after a step is of the order of the step squared: a step below 1e-9
    // leaves nothing that the doubles hold.
    if (xn > lo && xn < hi && std::fabs(xn - x) <= 1e-9 * x) return xn;
    if (!(xn > lo && xn < hi)) {
      if (hi == kInf) {
        if (lo >= DBL_MAX) return kInf;
        xn = lo < DBL_MAX * 1e-20 ? lo * 1e20 : DBL_MAX;
      } else if (lo == 0.0) {
        xn = hi * 1e-20;
        if (xn == 0.0) return 0.0;
      } else {
        xn = hi < 2.0 * lo ? lo + 0.5 * (hi - lo) : std::sqrt(lo) * std::sqrt(hi);
      }
    }
    if (std::fabs(xn - x) <= 2e-16 * x) return xn;
    x = xn;
  }
  return x;
}

// |d ln G / d ln x| = x f(x) / G for a tail G with density f, from x f(x) or, where that
// lies beyond the doubles, from its logarithm.
template <class F, class LnF>
double TailSlope(double G, F xf, LnF lnxf) {
  const double v = xf();
  return v >= DBL_MIN && v <= DBL_MAX ? v / G : std::exp(lnxf() - std::log(G));
}

// The normal distribution function Phi(z) = erfc(t) / 2, t = -z / sqrt(2), by
// ErfcPositive (no exponential).  In the lower tail
// the rounding of t = -z / sqrt(2) itself would cost 2 t^2 units in the last place
// (1.6e-13 at z = -38): with zh = z to float precision and 1 / sqrt(2) = c1 + c2 + c3 (c1
// of 26 bits) zh c1 is exact, and the rest dt of the exact t enters through the
// derivative -e^(-t^2) / sqrt(pi), which from t = 2 on is erfc(t) (t + 1/2t) to within
// 5 %; below 2 the rounding costs less than 1e-15.
double PhiLow(double z) {
  constexpr double kC = 0.7071067811865476, kC1 = 0.70710676908493042, kC2 = kC - kC1, kC3 = -4.833646656726457e-17;
  const double t = -z * kC;
  if (t <= -7.0) return 1.0;  // 1 - erfc(7) / 2 = 1 - 2e-23 rounds to 1
  if (t >= 27.5) return 0.0;  // erfc(27.5) / 2 lies below the smallest denormal
  const double h = 0.5 * ErfcPositive(std::fabs(t));
  if (!(t >= 2.0)) return t < 0.0 ? 1.0 - h : h;  // (NaN passes as h)
  const double zh = static_cast<float>(z), dt = (-(zh * kC1) - t) - ((zh * kC2 + (z - zh) * kC) + z * kC3);
  return h - 2.0 * h * (t + 0.5 / t) * dt;
}

// The normal quantile of p (0 < p < 1) by the rational approximations of Wichura's
// algorithm AS 241 (relative error below 1e-16 of the quantile): one in p - 1/2 about the
// middle, two in sqrt(-ln p) in the tails, the smaller tail taken as it is given.
double NormalQuantileAS241(double p) {
  const double q = p - 0.5;
  if (std::fabs(q) <= 0.425) {
    const double r = 0.180625 - q * q;
    return q *
           (((((((2509.0809287301226727 * r + 33430.575583588128105) * r + 67265.770927008700853) * r +
                45921.953931549871457) * r + 13731.693765509461125) * r + 1971.5909503065514427) * r +
             133.14166789178437745) * r + 3.387132872796366608) /
           (((((((5226.495278852545925 * r + 28729.085735721942674) * r + 39307.89580009271061) * r +
                21213.794301586595867) * r + 5394.1960214247511077) * r + 687.1870074920579083) * r +
             42.313330701600911252) * r + 1.0);
  }
  double r = std::sqrt(-std::log(q < 0.0 ? p : 1.0 - p)), v;
  if (r <= 5.0) {
    r -= 1.6;
    v = (((((((7.7454501427834140764e-4 * r + 0.0227238449892691845833) * r + 0.24178072517745061177) * r +
             1.27045825245236838258) * r + 3.64784832476320460504) * r + 5.7694972214606914055) * r +
          4.6303378461565452959) * r + 1.42343711074968357734) /
        (((((((1.05075007164441684324e-9 * r + 5.475938084995344946e-4) * r + 0.0151986665636164571966) * r +
             0.14810397642748007459) * r + 0.68976733498510000455) * r + 1.6763848301838038494) * r +
          2.05319162663775882187) * r + 1.0);
  } else {
    r -= 5.0;
    v = (((((((2.01033439929228813265e-7 * r + 2.71155556874348757815e-5) * r + 0.0012426609473880784386) * r +
             0.026532189526576123093) * r + 0.29656057182850489123) * r + 1.7848265399172913358) * r +
          5.4637849111641143699) * r + 6.6579046435011037772) /
        (((((((2.04426310338993978564e-15 * r + 1.4215117583164458887e-7) * r + 1.8463183175100546818e-5) * r +
             7.868691311456132591e-4) * r + 0.0148753612908506148525) * r + 0.13692988092273580531) * r +
          0.59983220655588793769) * r + 1.0);
  }
  return q < 0.0 ? -v : v;
}

// The t density for real degrees of freedom v >= 1 is f(0) (1 + x^2 / v)^-(v + 1)/2 with
// f(0) = Gamma(h + 1/2) / (Gamma(h) sqrt(pi v)), h = v/2.  ln f(0), from the Stirling
// forms for large h, so that large degrees of freedom leave no large logarithms to cancel.
double LnTDensityAt0(double v) {
  const double h = 0.5 * v;
  if (h < kLargeParam) return LnGammaFull(h + 0.5) - LnGammaFull(h) - 0.5 * std::log(v * kDistribPi);
  return h * Log1pmx(0.5 / h) + LnGammaCorrection(h + 0.5) - LnGammaCorrection(h) - 0.91893853320467274178;
}

// ln((1 + x^2 / v)^-(v + 1)/2), also where x^2 lies beyond the doubles.
double LnTKernel(double x, double v) {
  const double r = x * x / v;
  return -0.5 * (v + 1.0) * (r <= DBL_MAX ? std::log1p(r) : 2.0 * std::log(std::fabs(x)) - std::log(v));
}

// The argument df / (df + x^2) of the incomplete beta function of the t distribution and
// its complement x^2 / (df + x^2).  Beyond |x| of about 1e154, where x^2 overflows, the
// argument is df / |x| / |x| with the logarithm ln df - 2 ln |x|: for one degree of
// freedom the tail 1 / (pi |x|) is still a normal double there.
TBetaArg TArg(double x, double df) {
  const double xx = x * x, den = df + xx;
  if (den <= DBL_MAX) return BetaArgOf(df / den, xx / den);
  const double ax = std::fabs(x);
  return {df / ax / ax, 1.0, std::log(df) - 2.0 * std::log(ax), 0.0};
}

// The argument z = a x / (a x + b) of the incomplete beta function of the F distribution
// with a and b degrees of freedom and its complement b / (a x + b), each formed directly.
// Where one of them falls below the normal doubles (x far out in a tail) its logarithm
// is formed from those of a, b and x; beyond the doubles a x is not formed at all.
TBetaArg FArg(double x, double a, double b) {
  const double ax = a * x;
  if (ax <= DBL_MAX) {
    const double den = ax + b;
    TBetaArg s{ax / den, b / den, 0.0, 0.0};
    if (s.x < DBL_MIN) s.lnx = std::log(a) + std::log(x) - std::log(den);
    if (s.y < DBL_MIN) s.lny = std::log(b) - std::log(a) - std::log(x) - std::log1p(b / ax);
    // z - a / (a + b) = a b (x - 1) / ((a x + b)(a + b)), without the rounding of z: at
    // large degrees of freedom it would enter the density multiplied by its exponent.
    s.d = a / (a + b) * s.y * (x - 1.0);
    return s;
  }
  TBetaArg s{1.0, b / a / x, 0.0, 0.0};
  if (s.y < DBL_MIN) s.lny = std::log(b) - std::log(a) - std::log(x);
  return s;
}

void FLowerUpper(double x, int32_t df1, int32_t df2, double& P, double& Q) {
  if (std::isnan(x)) {
    P = Q = kDistribNaN;
    return;
  }
  if (x <= 0.0) {
    P = 0.0;
    Q = 1.0;
    return;
  }
  if (std::isinf(x)) {
    P = 1.0;
    Q = 0.0;
    return;
  }
  BetaReg(FArg(x, df1, df2), 0.5 * df1, 0.5 * df2, P, Q);
}

}  // namespace

// ---------------------------------------------------------------- normal distribution

double nDistriDensity(double x) { return 0.3989422804014327 * std::exp(-0.5 * x * x); }

double nDistriIntegral(double x) { return PhiLow(x); }

double nDistriQuantile(double p) {
  if (std::isnan(p)) return kDistribNaN;
  if (!(p > 0.0 && p < 1.0)) return 0.0;
  return NormalQuantileAS241(p);
}

double Erf(double x) { return std::erf(x); }

double ErfApprox(double x) {
  static const double c[9] = {1.00002368, 0.37409196, 0.09678418, -0.18628806, 0.27886807,
                              -1.13520398, 1.48851587, -0.82215223, 0.17087277};
  double t = 1.0 / (1.0 + 0.5 * std::fabs(x));
  double s = c[8];
  for (int i = 7; i >= 0; --i) s = s * t + c[i];
  double u = t * std::exp(-x * x - 1.26551223 + t * s);
  double cc = x >= 0.0 ? u : 2.0 - u;
  return 1.0 - cc;
}

// ---------------------------------------------------------------- gamma and beta

double IncompleteGamma(double x, double a) {
  double P, Q;
  GammaPQ(x, a, P, Q);
  return P;
}

double LnGamma(double x) {
  if (!(x > 0.0 && x < kInf)) return x <= 0.0 ? 0.0 : x;  // NaN stays NaN, infinity infinity
  // From 20 on Stirling's series, with one logarithm, gives ln Gamma to the last digits
  // (well within the 2e-10 of the series below).
  if (x >= kLargeParam) return (x - 0.5) * std::log(x) - x + kLnSqrt2Pi + LnGammaCorrection(x);
  if (x < 1e-5) return LnGammaTiny(x);
  static const double cof[6] = {76.18009173, -86.50532033, 24.01409822,
                                -1.231739516, 0.00120858003, -5.36382e-6};
  double c = 1.0;
  for (int i = 0; i < 6; ++i) c += cof[i] / (x + i);
  return (x - 0.5) * std::log(x + 4.5) - (x + 4.5) + std::log(2.5066282746310005 * c);
}

double LnBeta(double a, double b) {
  if (std::isnan(a) || std::isnan(b)) return kDistribNaN;
  if (a < 0.0 || b < 0.0) return 0.0;
  // B(a, b) tends to 0 as a parameter grows without bound (ln Gamma(0) counts as 0, so
  // a parameter 0 gives 0 as it does beside every finite one).
  if (std::isinf(a) || std::isinf(b)) return (a == 0.0 || b == 0.0) ? 0.0 : -kInf;
  if (a == 0.0 || b == 0.0) return 0.0;
  // ln Gamma(lo) + ln Gamma(hi) - ln Gamma(lo + hi) with the last two, or all three, in
  // their Stirling forms, whose large terms are gathered so that none cancels:
  // ln Gamma(hi) - ln Gamma(c) = -lo ln c - hi log1pmx(lo / hi) + log1p(lo / hi) / 2
  // + corr(hi) - corr(c), and for lo large as well
  // ln B = ln sqrt(2 pi) - lo log1p(hi / lo) - hi log1p(lo / hi) + (log1p(lo / hi) - ln lo) / 2
  // + corr(lo) + corr(hi) - corr(c).
  const double lo = std::min(a, b), hi = std::max(a, b), c = lo + hi;
  if (hi < kLargeParam) return LnGammaFull(lo) + LnGammaFull(hi) - LnGammaFull(c);
  const double t = lo / hi, corr = LnGammaCorrection(hi) - LnGammaCorrection(c);
  if (lo < kLargeParam) {
    // Below 1e-5 log1p(t) = t - t^2/2 to the last digits.
    const double lgLo = lo < 1e-5 ? LnGammaTiny(lo) : LnGammaFull(lo);
    // hi log1pmx(t) as lo (t L(t)) (no power of a tiny t), log1p(t) below 1e-5 as t - t^2/2
    const double hiL = t <= 0.5 ? lo * (t * Log1pmxRatio(t)) : hi * Log1pmx(t);
    return lgLo - lo * std::log(c) - hiL + 0.5 * (t < 1e-5 ? t * (1.0 - 0.5 * t) : std::log1p(t)) + corr;
  }
  // (with log1p(hi / lo) = ln(c / lo), hi log1p(t) = lo + hi log1pmx(t) and
  // log1p(t) - ln lo = ln(c / lo) - ln hi)
  const double lc = std::log(c / lo);
  const double hiL = t <= 0.5 ? lo * (t * Log1pmxRatio(t)) : hi * Log1pmx(t);
  return kLnSqrt2Pi - lo * lc - lo - hiL + 0.5 * (lc - std::log(hi)) + LnGammaCorrection(lo) + corr;
}

double IncompleteBeta(double x, double a, double b) {
  if (std::isnan(x) || std::isnan(a) || std::isnan(b)) return kDistribNaN;
  if (x < 0.0) return 0.0;
  if (x > 1.0) return 1.0;
  if (!(a > 0.0 && b > 0.0)) return 0.0;
  if (std::isinf(a) || std::isinf(b)) {
    // All the mass at 1 (a infinite) or at 0 (b infinite); both infinite leave it open.
    if (x == 0.0 || x == 1.0) return x;
    if (std::isinf(a) && std::isinf(b)) return kDistribNaN;
    return std::isinf(a) ? 0.0 : 1.0;
  }
  if (a + b > DBL_MAX) {
    // The standard deviation lies below 1e-154: all the mass sits at the mean, and x
    // below it gives 0, above it 1, at it (a = b, x = 1/2, or another mean that is a
    // double) 1/2 to the last digit.  The side is read from the halves of a and b.
    const double d = BetaOffset(BetaArgOf(x, 1.0 - x), 0.5 * a, 0.5 * b);
    return d < 0.0 ? 0.0 : (d > 0.0 ? 1.0 : 0.5);
  }
  double I, Ic;
  BetaReg(BetaArgOf(x, 1.0 - x), a, b, I, Ic);
  return I;
}

// ---------------------------------------------------------------- counting

int32_t BinomCoeff(int32_t n, int32_t k) {
  if (n < 0 || k < 0 || n < k) return 0;
  int64_t kk = std::min<int64_t>(k, static_cast<int64_t>(n) - k);
  uint64_t r = 1;
  for (int64_t i = 1; i <= kk; ++i) {
    // r is C(n - kk + i - 1, i - 1) <= 2^31 here, so the product fits into 64 bits and
    // the division is exact.
    r = r * static_cast<uint64_t>(n - kk + i) / static_cast<uint64_t>(i);
    if (r > static_cast<uint64_t>(INT32_MAX))
      throw EQYRStatisError("BinomCoeff: binomial coefficient (" + std::to_string(n) + ", " +
                            std::to_string(k) + ") exceeds the integer range");
  }
  return static_cast<int32_t>(r);
}

double LnBinomCoeff(int32_t n, int32_t k) {
  if (n < 0 || k < 0 || n < k) return -1.0;
  return LnGamma(n + 1.0) - LnGamma(k + 1.0) - LnGamma(static_cast<double>(n) - k + 1.0);
}

// ---------------------------------------------------------------- further densities

double WeibullDensity(double x, double beta, double eta) {
  if (std::isnan(x) || std::isnan(beta) || std::isnan(eta)) return kDistribNaN;
  if (x <= 0.0 || eta <= 0.0) return 0.0;
  // Far out the density tends to 0, where its factors would give 0 times infinity.
  if (std::isinf(x) && beta > 0.0) return 0.0;
  const double d = std::exp(-std::exp(beta * std::log(x / eta))) * beta * std::exp((beta - 1.0) * std::log(x)) /
                   std::exp(beta * std::log(eta));
  if (!std::isnan(d)) return d;
  return beta * std::exp(-std::exp(beta * std::log(x / eta)) + (beta - 1.0) * std::log(x) - beta * std::log(eta));
}

double HyperGeoDistriDensity(double p, int32_t npop, int32_t nsample, int32_t k) {
  if (p < 0.0 || p > 1.0)
    throw EQYRStatisError("HyperGeoDistriDensity: probability p must be between 0.0 and 1.0");
  if (npop <= 0) throw EQYRStatisError("HyperGeoDistriDensity: npop must be greater than 0");
  if (nsample > npop) throw EQYRStatisError("HyperGeoDistriDensity: nsample must not be greater than npop");
  if (nsample < 1) throw EQYRStatisError("HyperGeoDistriDensity: nsample must not be less than 1");
  if (std::isnan(p)) return kDistribNaN;
  int64_t K = Round(p * npop);
  if (k < 0 || k > K || k > nsample || k < static_cast<int64_t>(nsample) + K - npop) return 0.0;
  auto lnC = [](double a, double b) { return LnGamma(a + 1.0) - LnGamma(b + 1.0) - LnGamma(a - b + 1.0); };
  double Kd = static_cast<double>(K);
  return std::exp(lnC(Kd, k) + lnC(npop - Kd, static_cast<double>(nsample) - k) -
                  lnC(npop, nsample));
}

double FisherTransform(double r) {
  if (std::isnan(r)) return kDistribNaN;
  if (!(r > -1.0 && r < 1.0)) throw EQYRStatisError("FisherTransform: argument out of range");
  return 0.5 * std::log((1.0 + r) / (1.0 - r));
}

double FisherTransformInv(double z) {
  // (e^2z - 1) / (e^2z + 1), in the form that cannot overflow for large arguments.
  return std::tanh(z);
}

double ConfidenceInterval(double alpha, double sigma, int32_t n) {
  if (n < 1) throw EQYRStatisError("ConfidenceInterval: number of data points must be at least 1");
  return nDistriQuantile(1.0 - alpha / 2.0) * sigma / std::sqrt(static_cast<double>(n));
}

// ---------------------------------------------------------------- Student t

double tDistriDensity(double x, int32_t df) {
  CheckDF(df, "tDistriDensity");
  return std::exp(LnTDensityAt0(df) + LnTKernel(x, df));
}

double tDistriIntegralReal(double x, double df) {
  if (std::isnan(df)) return kDistribNaN;
  CheckDF(df, "tDistriIntegral");
  if (std::isnan(x)) return kDistribNaN;
  if (std::isinf(x)) return x > 0 ? 1.0 : 0.0;
  // Infinitely many degrees of freedom: the normal distribution.
  if (std::isinf(df)) return nDistriIntegral(x);
  double I, Ic;
  BetaReg(TArg(x, df), 0.5 * df, 0.5, I, Ic);
  return x >= 0.0 ? 1.0 - 0.5 * I : 0.5 * I;
}

double tDistriIntegral(double x, int32_t df) { return tDistriIntegralReal(x, df); }

double tDistriQuantile(double p, int32_t df) {
  CheckDF(df, "tDistriQuantile");
  if (std::isnan(p)) return kDistribNaN;
  if (!(p > 0.0 && p < 1.0)) return 0.0;
  bool upper = p > 0.5;
  double q = upper ? 1.0 - p : p;
  double t;
  if (q == 0.5) {
    t = 0.0;
  } else if (df == 1) {
    t = -1.0 / std::tan(kDistribPi * q);
  } else if (df == 2) {
    t = -std::sqrt(2.0) * (0.5 - q) / std::sqrt(q * (1.0 - q)) ;
  } else {
    const double v = df, lnf0 = LnTDensityAt0(v);
    // P(T <= -x) for x > 0, and the slope x f(x) / P(T <= -x) of its logarithm.
    auto tail = [v, lnf0](double x, double& slope) {
      double I, Ic;
      BetaReg(TArg(x, v), 0.5 * v, 0.5, I, Ic);
      const double G = 0.5 * I, lnf = lnf0 + LnTKernel(x, v);
      slope = TailSlope(G, [x, lnf] { return x * std::exp(lnf); }, [x, lnf] { return std::log(x) + lnf; });
      return G;
    };
    // From the normal quantile, or where x^2 is far above v from the power law of the
    // tail, P(T <= -x) ~ f(0) v^((v + 1)/2) x^-v / v.
    double x0 = -nDistriQuantile(q);
    if (q < 1e-3) {
      const double xa = std::exp((lnf0 + 0.5 * (v - 1.0) * std::log(v) - std::log(q)) / v);
      if (xa * xa > 50.0 * v) x0 = xa;
    }
    t = -SolveTail(tail, false, q, x0);
  }
  return upper ? -t : t;
}

// ---------------------------------------------------------------- chi-squared

double Chi2DistriDensity(double x, int32_t df) {
  CheckDF(df, "Chi2DistriDensity");
  if (x < 0.0) return 0.0;
  double h = 0.5 * df;
  if (x == 0.0) return df == 1 ? std::numeric_limits<double>::infinity() : (df == 2 ? 0.5 : 0.0);
  if (std::isinf(x)) return 0.0;
  // (x/2)^h e^(-x/2) / Gamma(h) / x, from the Stirling form from h = 20 on (no large
  // logarithms cancel); a factor below the normal doubles is divided by x in logarithms.
  const double f = GammaFactor(0.5 * x, h);
  return f >= DBL_MIN ? f / x : std::exp(GammaLnFactor(0.5 * x, h) - std::log(x));
}

double chi2DistriIntegral(double x, int32_t df) {
  CheckDF(df, "chi2DistriIntegral");
  if (x <= 0.0) return 0.0;
  double P, Q;
  GammaPQ(0.5 * x, 0.5 * df, P, Q);
  return P;
}

double chi2DistriQuantile(double p, int32_t df) {
  CheckDF(df, "chi2DistriQuantile");
  if (std::isnan(p)) return kDistribNaN;
  if (!(p > 0.0 && p < 1.0)) return 0.0;
  const double v = df, h = 0.5 * v;
  // Wilson-Hilferty start value.
  double z = nDistriQuantile(p);
  double c = 2.0 / (9.0 * v);
  double x0 = v * std::pow(std::max(1.0 - c + z * std::sqrt(c), 0.05), 3.0);
  // P or Q, and the slope x f(x) / P (or Q) of its logarithm: x f(x) = (x/2)^h e^(-x/2) /
  // Gamma(h).
  if (p <= 0.5) {
    // Far in the lower tail P ~ (x/2)^h / Gamma(h + 1).
    const double xa = 2.0 * std::exp((std::log(p) + LnGammaFull(h + 1.0)) / h);
    if (xa < 0.1 * h) x0 = xa;
    auto lower = [h](double x, double& slope) {
      double P, Q;
      GammaPQ(0.5 * x, h, P, Q);
      slope = TailSlope(P, [x, h] { return GammaFactor(0.5 * x, h); }, [x, h] { return GammaLnFactor(0.5 * x, h); });
      return P;
    };
    return SolveTail(lower, true, p, x0);
  }
  // Upper half: the upper tail 1 - p (exact there), which keeps the accuracy of small
  // upper tails.
  auto upper = [h](double x, double& slope) {
    double P, Q;
    GammaPQ(0.5 * x, h, P, Q);
    slope = TailSlope(Q, [x, h] { return GammaFactor(0.5 * x, h); }, [x, h] { return GammaLnFactor(0.5 * x, h); });
    return Q;
  };
  return SolveTail(upper, false, 1.0 - p, x0);
}

// ---------------------------------------------------------------- Fisher F

double FDistriDensity(double x, int32_t df1, int32_t df2) {
  CheckDF(df1, "FDistriDensity");
  CheckDF(df2, "FDistriDensity");
  if (std::isnan(x)) return kDistribNaN;
  if (x < 0.0 || std::isinf(x)) return 0.0;
  if (x == 0.0) return df1 == 1 ? std::numeric_limits<double>::infinity() : (df1 == 2 ? 1.0 : 0.0);
  // z^(a/2) (1 - z)^(b/2) / (B(a/2, b/2) x) with z = a x / (a x + b), whose factor is
  // formed without large logarithms for large degrees of freedom.
  const double a = df1, b = df2;
  const TBetaArg s = FArg(x, a, b);
  const double f = BetaFactor(s, 0.5 * a, 0.5 * b);
  // A factor below the normal doubles (x far in a tail) is divided by x in logarithms.
  return f >= DBL_MIN ? f / x : std::exp(BetaLnFactor(s, 0.5 * a, 0.5 * b) - std::log(x));
}

double FDistriIntegral(double x, int32_t df1, int32_t df2) {
  CheckDF(df1, "FDistriIntegral");
  CheckDF(df2, "FDistriIntegral");
  double P, Q;
  FLowerUpper(x, df1, df2, P, Q);
  return P;
}

double FDistriQuantile(double p, int32_t df1, int32_t df2) {
  CheckDF(df1, "FDistriQuantile");
  CheckDF(df2, "FDistriQuantile");
  if (std::isnan(p)) return kDistribNaN;
  if (!(p > 0.0 && p < 1.0)) return 0.0;
  const double a = df1, b = df2, ha = 0.5 * a, hb = 0.5 * b;
  // P (or Q), and the slope x f(x) / P (or Q) of its logarithm: x f(x) = z^(a/2)
  // (1 - z)^(b/2) / B(a/2, b/2).
  auto tail = [a, b, ha, hb](double x, double& slope, bool lower) {
    const TBetaArg s = FArg(x, a, b);
    double P, Q;
    BetaReg(s, ha, hb, P, Q);
    const double G = lower ? P : Q;
    slope = TailSlope(G, [&] { return BetaFactor(s, ha, hb); }, [&] { return BetaLnFactor(s, ha, hb); });
    return G;
  };
  // From Paulson's normal approximation of the cube root of F (good to about 1e-3 for
  // both degrees of freedom from 3 on, away from the far tails), else from 1, or for small
  // tails from the power law of the tail.
  double x0 = 1.0;
  bool paulson = false;
  if (df1 >= 3 && df2 >= 3 && p >= 1e-8 && p <= 1.0 - 1e-8) {
    // ((1 - B) w - (1 - A)) / sqrt(B w^2 + A) = z, w = x^(1/3), A = 2 / 9a, B = 2 / 9b
    const double A = 2.0 / (9.0 * a), B = 2.0 / (9.0 * b), z = NormalQuantileAS241(p);
    const double den = (1.0 - B) * (1.0 - B) - z * z * B, inner = A * (1.0 - B) * (1.0 - B) + B * (1.0 - A) * (1.0 - A) - z * z * A * B;
    if (den > 0.0 && inner > 0.0) {
      const double w = ((1.0 - A) * (1.0 - B) + z * std::sqrt(inner)) / den;
      if (w > 0.0) {
        x0 = w * w * w;
        paulson = true;
      }
    }
  }
  if (p <= 0.5) {
    if (p < 1e-3 && !paulson) {
      // Far in the lower tail P ~ z^(a/2) / ((a/2) B(a/2, b/2)).
      const double z = std::exp((std::log(p) + std::log(ha) + LnBeta(ha, hb)) / ha);
      if (z < 1.0) x0 = std::min(1.0, b / a * (z / (1.0 - z)));
    }
    return SolveTail([&tail](double x, double& slope) { return tail(x, slope, true); }, true, p, x0);
  }
  // Upper half: the upper tail 1 - p (exact there); far out Q ~ y^(b/2) / ((b/2) B).
  const double q = 1.0 - p;
  if (q < 1e-3 && !paulson) {
    const double y = std::exp((std::log(q) + std::log(hb) + LnBeta(ha, hb)) / hb);
    if (y < 1.0) x0 = std::max(1.0, b / a * ((1.0 - y) / y));
  }
  return SolveTail([&tail](double x, double& slope) { return tail(x, slope, false); }, false, q, x0);
}

// ---------------------------------------------------------------- Mann-Whitney U

namespace {

bool UExact(int32_t n1, int32_t n2) {
  double m = std::min(n1, n2), L = static_cast<double>(n1) * n2;
  return L <= 2e6 && m * L <= 2e7;
}

// Numbers held as unevaluated sums hi + lo of two doubles (about 106 bits), in two
// arrays.
struct TDoubleDoubles {
  std::vector<double> hi, lo;
  long double operator[](std::size_t k) const { return static_cast<long double>(hi[k]) + lo[k]; }
};

// y[k] += sign * x[k] for k < len in double-double arithmetic (the sum and its rounding
// error, renormalised); y and x do not overlap, so the loop runs on vectors.
void AddBlock(double* __restrict yh, double* __restrict yl, const double* __restrict xh, const double* __restrict xl,
              int64_t len, double sign) {
  for (int64_t k = 0; k < len; ++k) {
    const double a = yh[k], bh = sign * xh[k], bl = sign * xl[k];
    const double s = a + bh, bb = s - a;
    double e = (a - (s - bb)) + (bh - bb);
    e += yl[k] + bl;
    const double h = s + e;
    yh[k] = h;
    yl[k] = e - (h - s);
  }
}

// The counts of U = 0..J (J <= n1 n2 / 2) among the C(n1 + n2, n1) arrangements of two
// samples: the coefficients of the Gaussian binomial coefficient, built as
// [n + i, i] = [n + i - 1, i - 1] (1 - q^(n + i)) / (1 - q^i) for i = 1..m
// (m = min(n1, n2), n = max(n1, n2)).  Each of these polynomials of degree n i is
// palindromic, so only its lower half is formed, the rest mirrored.  The division by
// 1 - q^i is a running sum along the residues modulo i; it carries every rounding error
// of the earlier steps into all later coefficients of its residue and lets them grow
// step by step (to 1e-8 relative at 200 x 200 in doubles, 1e-2 at 271 x 271), so the
// counts are kept in double-double precision (errors of 1e-18 at most).  Counts stay
// below 1e200 in the range of the exact distribution.
TDoubleDoubles UCounts(int32_t n1, int32_t n2, int64_t J) {
  const int64_t m = std::min(n1, n2), n = std::max(n1, n2);
  TDoubleDoubles c;
  c.hi.assign(static_cast<std::size_t>(J + 1), 0.0);
  c.lo.assign(static_cast<std::size_t>(J + 1), 0.0);
  double *ph = c.hi.data(), *pl = c.lo.data();
  ph[0] = 1.0;
  for (int64_t i = 1; i <= m; ++i) {
    const int64_t s = n + i, D = n * i, H = std::min(J, D / 2);
    // Times 1 - q^s: from the top down, in blocks of at most s that take nothing from
    // themselves.
    for (int64_t top = H; top >= s;) {
      const int64_t low = std::max(s, top - s + 1);
      AddBlock(ph + low, pl + low, ph + low - s, pl + low - s, top - low + 1, -1.0);
      top = low - 1;
    }
    // Divided by 1 - q^i: the running sums, from the bottom up in blocks of i.
    for (int64_t b = i; b <= H; b += i) AddBlock(ph + b, pl + b, ph + b - i, pl + b - i, std::min(i, H - b + 1), 1.0);
    for (int64_t j = H + 1, top = std::min(J, D); j <= top; ++j) {
      ph[j] = ph[D - j];
      pl[j] = pl[D - j];
    }
  }
  return c;
}

// C(n1 + n2, n1) in extended precision (relative error below 1e-16).
long double UTotal(int32_t n1, int32_t n2) {
  const int64_t m = std::min(n1, n2), n = std::max(n1, n2);
  long double t = 1.0L;
  for (int64_t i = 1; i <= m; ++i) t = t * static_cast<long double>(n + i) / static_cast<long double>(i);
  return t;
}

// P(U <= u) for 0 <= u <= n1 n2 / 2: the lower tail, summed directly.
double ULowerTail(int32_t n1, int32_t n2, int64_t u) {
  const TDoubleDoubles c = UCounts(n1, n2, u);
  long double s = 0.0L;
  for (std::size_t k = 0; k < c.hi.size(); ++k) s += c[k];
  return static_cast<double>(s / UTotal(n1, n2));
}

void CheckU(int32_t n1, int32_t n2, const char* routine) {
  if (n1 < 1 || n2 < 1) throw EQYRStatisError(std::string(routine) + ": sample sizes must be at least 1");
}

double UNormal(int32_t n1, int32_t n2, double u) {
  double mu = 0.5 * n1 * static_cast<double>(n2);
  double sigma = std::sqrt(static_cast<double>(n1) * n2 * (static_cast<double>(n1) + n2 + 1.0) / 12.0);
  return nDistriIntegral((u + 0.5 - mu) / sigma);
}

}  // namespace

double UDistriDensity(int32_t n1, int32_t n2, int32_t u) {
  CheckU(n1, n2, "UDistriDensity");
  int64_t L = static_cast<int64_t>(n1) * n2;
  if (u < 0 || u > L) return 0.0;
  if (!UExact(n1, n2)) return UNormal(n1, n2, u) - UNormal(n1, n2, u - 1.0);
  // The distribution is symmetric about n1 n2 / 2.
  const int64_t k = std::min<int64_t>(u, L - u);
  return static_cast<double>(UCounts(n1, n2, k)[static_cast<std::size_t>(k)] / UTotal(n1, n2));
}

double UDistriIntegral(int32_t n1, int32_t n2, int32_t u) {
  CheckU(n1, n2, "UDistriIntegral");
  int64_t L = static_cast<int64_t>(n1) * n2;
  if (u < 0) return 0.0;
  if (u >= L) return 1.0;
  if (!UExact(n1, n2)) return UNormal(n1, n2, u);
  // Sum the shorter side; the distribution is symmetric about n1 n2 / 2.
  if (2 * static_cast<int64_t>(u) <= L) return std::min(ULowerTail(n1, n2, u), 1.0);
  return std::max(0.0, 1.0 - ULowerTail(n1, n2, L - u - 1));
}

double UDistriQuantile(int32_t n1, int32_t n2, double p) {
  CheckU(n1, n2, "UDistriQuantile");
  int64_t L = static_cast<int64_t>(n1) * n2;
  if (std::isnan(p)) return kDistribNaN;
  if (!(p > 0.0)) return 0.0;
  if (p >= 1.0) return static_cast<double>(L);
  // P(U <= u) >= p is searched as such for p <= 1/2, and above as P(U > u) <= 1 - p (exact
  // there), with the upper tail taken from the upper side: close to 1, P(U <= u) itself
  // would round, and u could be off by many steps.
  const bool upper = p > 0.5;
  const double q = 1.0 - p;
  if (!UExact(n1, n2)) {
    double mu = 0.5 * static_cast<double>(L);
    double sigma = std::sqrt(static_cast<double>(L) * (static_cast<double>(n1) + n2 + 1.0) / 12.0);
    // Whether u reaches p: P(U <= u) with continuity correction, or its upper tail.
    auto reaches = [&](double u) {
      const double z = (u + 0.5 - mu) / sigma;
      return upper ? nDistriIntegral(-z) <= q : nDistriIntegral(z) >= p;
    };
    double u = std::ceil(mu + sigma * nDistriQuantile(p) - 0.5);
    u = std::clamp(u, 0.0, static_cast<double>(L));
    while (u > 0 && reaches(u - 1.0)) u -= 1.0;
    while (u < L && !reaches(u)) u += 1.0;
    return u;
  }
  // The counts of U = 0..half, their running sums S and the number of arrangements T,
  // taken from the same sums (T = 2 S(half), less the middle count for even L), so that
  // the middle of an odd L is exactly 1/2.  P(U <= u) = S(u) / T for u <= half, and
  // P(U > u) = P(U <= L - u - 1) by symmetry.  The sums are formed again in the same
  // order as they are scanned, and come out the same.
  const int64_t half = L / 2;
  const TDoubleDoubles c = UCounts(n1, n2, half);
  long double S = 0.0L;
  for (int64_t k = 0; k <= half; ++k) S += c[static_cast<std::size_t>(k)];
  const long double T = 2.0L * S - (L % 2 == 0 ? c[static_cast<std::size_t>(half)] : 0.0L);
  S = 0.0L;
  if (!upper) {
    // P(U <= half) >= 1/2 >= p.
    int64_t u = 0;
    while (u < half && static_cast<double>((S += c[static_cast<std::size_t>(u)]) / T) < p) ++u;
    return static_cast<double>(u);
  }
  // The largest k = L - u - 1 with P(U <= k) <= 1 - p; k < half as 1 - p < 1/2.
  int64_t k = -1;
  while (k < half && static_cast<double>((S += c[static_cast<std::size_t>(k + 1)]) / T) <= q) ++k;
  return static_cast<double>(L - 1 - k);
}

}  // namespace qyr
