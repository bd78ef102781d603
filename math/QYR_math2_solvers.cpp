// Linear-algebra solvers of the numerical-analysis unit: least squares by singular
// value decomposition, pseudo-inverse, Mahalanobis distance, linear and ridge
// regression, SIMPLS and vertex component analysis.
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "math/QYR_math1.h"
#include "math/QYR_math2.h"
#include "math/QYR_matrix.h"
#include "math/QYR_vector.h"
#include "math/internal/QYR_meanvar_impl.h"

namespace qyr {

namespace {

// A dense column-major working matrix (rows x cols) for the routines below.
struct TWork {
  int32_t rows = 0, cols = 0;
  std::vector<double> a;
  TWork() = default;
  TWork(int32_t r, int32_t c) : rows(r), cols(c), a(static_cast<std::size_t>(r) * c, 0.0) {}
  double& operator()(int32_t r, int32_t c) { return a[static_cast<std::size_t>(c) * rows + r]; }  // 0-based
  double operator()(int32_t r, int32_t c) const { return a[static_cast<std::size_t>(c) * rows + r]; }
};

TWork FromMatrix(const TMatrix* M) {
  TWork w(M->NrOfRows(), M->NrOfColumns());
  for (int32_t c = 0; c < w.cols; ++c)
    for (int32_t r = 0; r < w.rows; ++r) w(r, c) = M->GetVal(c + 1, r + 1);
  return w;
}

void ToMatrix(const TWork& w, TMatrix* M) {
  M->Resize(w.cols, w.rows);
  for (int32_t c = 0; c < w.cols; ++c)
    for (int32_t r = 0; r < w.rows; ++r) M->SetVal(c + 1, r + 1, w(r, c));
}

void SolverToVector(const std::vector<double>& v, TVector* V) {
  V->Resize(static_cast<int32_t>(std::max<std::size_t>(v.size(), 1)));
  for (std::size_t i = 0; i < v.size(); ++i) V->SetVal(static_cast<int32_t>(i + 1), v[i]);
}

template <class T>
T* Ensure(T*& p) {
  if (!p) p = new T(nullptr);
  return p;
}

// Thin singular value decomposition of a working matrix of any shape: X = U diag(w) V^T
// with U (rows x k), V (cols x k), k = min(rows, cols).  False when aborted or not
// converged.
bool ThinSVD(const TWork& X, TWork& U, std::vector<double>& w, TWork& V) {
  bool wide = X.rows < X.cols;
  int32_t m = wide ? X.cols : X.rows, n = wide ? X.rows : X.cols;
  TMatrix A(nullptr), Vm(nullptr);
  TVector W(nullptr);
  A.Resize(n, m);
  for (int32_t c = 0; c < n; ++c)
    for (int32_t r = 0; r < m; ++r) A.SetVal(c + 1, r + 1, wide ? X(c, r) : X(r, c));
  Vm.Resize(n, n);
  W.Resize(n);
  if (!SingValDecompose(&A, &Vm, &W)) return false;
  TWork Ua(m, n), Va(n, n);
  for (int32_t c = 0; c < n; ++c) {
    for (int32_t r = 0; r < m; ++r) Ua(r, c) = A.GetVal(c + 1, r + 1);
    for (int32_t r = 0; r < n; ++r) Va(r, c) = Vm.GetVal(c + 1, r + 1);
  }
  w.assign(static_cast<std::size_t>(n), 0.0);
  for (int32_t j = 0; j < n; ++j) w[static_cast<std::size_t>(j)] = W.GetVal(j + 1);
  if (wide) {
    U = Va;
    V = Ua;
  } else {
    U = Ua;
    V = Va;
  }
  return true;
}

void ColumnMeansStd(const TWork& X, std::vector<double>& mean, std::vector<double>& sd) {
  mean.assign(static_cast<std::size_t>(X.cols), 0.0);
  sd.assign(static_cast<std::size_t>(X.cols), 0.0);
  for (int32_t c = 0; c < X.cols; ++c) {
    const double* p = X.a.data() + static_cast<std::size_t>(c) * static_cast<std::size_t>(X.rows);
    const meanvarimpl::TSums m =
        meanvarimpl::Moments<2>(meanvarimpl::Run(X.rows, [p](std::ptrdiff_t k) { return p[k]; }));
    mean[static_cast<std::size_t>(c)] = m.Mean();
    sd[static_cast<std::size_t>(c)] = X.rows > 1 ? m.StdDev() : 0.0;
  }
}

// The power of two that brings the largest magnitude of a working matrix into [1, 2) (1
// for moderate magnitudes), so that its products stay within the double range.
double WorkScale(const TWork& X) {
  return meanvarimpl::ScaleFor(meanvarimpl::MaxAbsOf(
      meanvarimpl::Run(static_cast<std::ptrdiff_t>(X.a.size()), [&X](std::ptrdiff_t k) { return X.a[k]; })));
}

}  // namespace

// ---------------------------------------------------------------- decomposition

bool SingValDecomp(TMatrix* A, TMatrix* V, TVector* W) { return SingValDecompose(A, V, W); }

bool SingValEquSolve(TMatrix* U, TMatrix* V, TVector* W, TVector* B, TVector* X, TVector* StdDev) {
  int32_t m = U->NrOfRows(), n = U->NrOfColumns();
  std::vector<double> t(static_cast<std::size_t>(n), 0.0);
  for (int32_t j = 1; j <= n; ++j) {
    double wj = W->GetVal(j);
    if (wj != 0.0) {
      double s = 0.0;
      for (int32_t i = 1; i <= m; ++i) s += U->GetVal(j, i) * B->GetVal(i);
      t[static_cast<std::size_t>(j - 1)] = s / wj;
    }
  }
  for (int32_t r = 1; r <= n; ++r) {
    double s = 0.0;
    for (int32_t j = 1; j <= n; ++j) s += V->GetVal(j, r) * t[static_cast<std::size_t>(j - 1)];
    X->SetVal(r, s);
  }
  if (StdDev) {
    for (int32_t j = 1; j <= n; ++j) {
      double wj = W->GetVal(j);
      t[static_cast<std::size_t>(j - 1)] = wj != 0.0 ? 1.0 / (wj * wj) : 0.0;
    }
    for (int32_t r = 1; r <= n; ++r) {
      double s = 0.0;
      for (int32_t j = 1; j <= n; ++j) {
        double v = V->GetVal(j, r);
        s += v * v * t[static_cast<std::size_t>(j - 1)];
      }
      StdDev->SetVal(r, std::sqrt(s));
    }
  }
  return true;
}

namespace {
// The singular value decomposition of A (overwritten by U) into V and W, sized here, with
// the singular values below 1e-14 of the largest set to 0 and NearSingular then true.
// False when the decomposition fails or is aborted.
bool DecomposeTruncated(TMatrix* A, TMatrix& V, TVector& W, bool& NearSingular) {
  NearSingular = false;
  const int32_t n = A->NrOfColumns();
  V.Resize(n, n);
  W.Resize(n);
  if (!SingValDecompose(A, &V, &W)) return false;
  double wmax = 0.0;
  for (int32_t j = 1; j <= n; ++j) wmax = std::max(wmax, W.GetVal(j));
  for (int32_t j = 1; j <= n; ++j)
    if (W.GetVal(j) < 1e-14 * wmax) {
      W.SetVal(j, 0.0);
      NearSingular = true;
    }
  return true;
}
}  // namespace

bool SolveBySingValDecomp(TMatrix* A, TVector* B, TVector* X, TVector* StdDev, bool& NearSingular) {
  TMatrix V(nullptr);
  TVector W(nullptr);
  if (!DecomposeTruncated(A, V, W, NearSingular)) return false;
  SingValEquSolve(A, &V, &W, B, X, StdDev);
  return true;
}

bool PseudoInverse(TMatrix* InMat, TMatrix*& PInv, double Threshold) {
  int32_t m = InMat->NrOfRows(), n = InMat->NrOfColumns();
  Ensure(PInv);
  if (m < n) {
    // A wide matrix: pinv(A) = pinv(A^T)^T.
    TMatrix At(nullptr);
    At.Clone(InMat);
    At.Transpose();
    TMatrix* P = nullptr;
    bool ok = PseudoInverse(&At, P, Threshold);
    P->Transpose();
    PInv->Clone(P);
    delete P;
    return ok;
  }
  TMatrix A(nullptr), V(nullptr);
  TVector W(nullptr);
  A.Clone(InMat);
  V.Resize(n, n);
  W.Resize(n);
  PInv->ResizeAndClear(m, n);
  if (!SingValDecompose(&A, &V, &W)) return false;
  if (Threshold == 0.0) {
    double wmax = 0.0;
    for (int32_t j = 1; j <= n; ++j) wmax = std::max(wmax, W.GetVal(j));
    Threshold = std::max(m, n) * wmax * 1.2e-16;
  }
  for (int32_t j = 1; j <= n; ++j) {
    double wj = W.GetVal(j);
    bool keep = std::fabs(wj) > Threshold;
    for (int32_t r = 1; r <= n; ++r) V.SetVal(j, r, keep ? V.GetVal(j, r) / wj : 0.0);
  }
  A.Transpose();
  V.Multiply(&A, PInv);
  return true;
}

double MahalanobisDistance(TVector* Vec1, TVector* Vec2, TMatrix* InvCov) {
  int32_t n = Vec1->NrOfElem();
  if (n != Vec2->NrOfElem()) throw EQYRVectorError("MahalanobisDistance: dimensions of vectors do not match");
  if (InvCov->NrOfColumns() != InvCov->NrOfRows())
    throw EQYRVectorError("MahalanobisDistance: inverse covariance matrix is not quadratric");
  if (n != InvCov->NrOfColumns())
    throw EQYRVectorError("MahalanobisDistance: dimension of vectors and inverse covariance matrix do not match");
  std::vector<double> d(static_cast<std::size_t>(n));
  for (int32_t i = 1; i <= n; ++i) d[static_cast<std::size_t>(i - 1)] = Vec1->GetVal(i) - Vec2->GetVal(i);
  double s = 0.0;
  for (int32_t i = 1; i <= n; ++i) {
    double t = 0.0;
    for (int32_t j = 1; j <= n; ++j) t += InvCov->GetVal(j, i) * d[static_cast<std::size_t>(j - 1)];
    s += d[static_cast<std::size_t>(i - 1)] * t;
  }
  if (s < 0.0)
    throw EQYRVectorError(
        "MahalanobisDistance: the inverse covariance matrix must be symmetric and positive definite");
  return std::sqrt(s);
}

// ---------------------------------------------------------------- regression

void MultiLinReg(TMatrix* InMat, TVector* InVec, TVector* Coeffs, TVector* DeltaCoeffs, bool& NearSingular) {
  NearSingular = false;
  const int32_t n = InMat->NrOfRows(), k = InMat->NrOfColumns();
  if (InVec->NrOfElem() != n)
    throw EQYRMath2Error("MultiLinReg: number of values does not match the number of rows");
  if (n < k + 1) throw EQYRMath2Error("MultiLinReg: not enough data points");
  TWork Z = FromMatrix(InMat);
  std::vector<double> y(static_cast<std::size_t>(n));
  for (int32_t r = 0; r < n; ++r) y[static_cast<std::size_t>(r)] = InVec->GetVal(r + 1);
  for (double v : Z.a)
    if (!std::isfinite(v)) throw EQYRMath2Error("MultiLinReg: a value is not a finite number");
  for (double v : y)
    if (!std::isfinite(v)) throw EQYRMath2Error("MultiLinReg: a value is not a finite number");
  // The regression of the centred y on the predictors centred and scaled to unit
  // deviation: far from zero the raw columns differ in their last digits only, and the
  // singular values are compared on columns of like sizes, so that only designs that are
  // near singular lose a value.  The intercept is then the mean of y less the slopes
  // times the predictors' means.
  std::vector<double> mean, sd;
  ColumnMeansStd(Z, mean, sd);
  const double ym = meanvarimpl::MeanOf(n, [&y](std::ptrdiff_t i) { return y[static_cast<std::size_t>(i)]; });
  for (int32_t c = 0; c < k; ++c) {
    const std::size_t uc = static_cast<std::size_t>(c);
    if (!(sd[uc] > 0.0)) sd[uc] = 1.0;  // a constant column becomes 0: a singular design
    for (int32_t r = 0; r < n; ++r) Z(r, c) = (Z(r, c) - mean[uc]) / sd[uc];
  }
  TVector B(nullptr), beta(nullptr), W(nullptr);
  TMatrix A(nullptr), V(nullptr);
  ToMatrix(Z, &A);
  B.Resize(n);
  for (int32_t r = 0; r < n; ++r) B.SetVal(r + 1, y[static_cast<std::size_t>(r)] - ym);
  beta.Resize(k);
  if (!DecomposeTruncated(&A, V, W, NearSingular))
    throw EQYRMath2Error("MultiLinReg: singular value decomposition failed");
  SingValEquSolve(&A, &V, &W, &B, &beta, nullptr);
  std::vector<double> res(static_cast<std::size_t>(n));
  for (int32_t r = 0; r < n; ++r) {
    double f = 0.0;
    for (int32_t c = 0; c < k; ++c) f += Z(r, c) * beta.GetVal(c + 1);
    res[static_cast<std::size_t>(r)] = B.GetVal(r + 1) - f;
  }
  // The residuals' root sum of squares without overflow or underflow in between.
  const int32_t dof = n - k - 1;
  const double sigma =
      dof > 0 ? meanvarimpl::EuclideanNorm(n, [&res](std::ptrdiff_t i) { return res[static_cast<std::size_t>(i)]; }) /
                    std::sqrt(static_cast<double>(dof))
              : 0.0;
  // Slopes b = beta / sd with the variances sigma^2 (V W^-2 V^T) / sd^2; the intercept
  // ym - sum b mean with the variance sigma^2 (1/n + sum_j (sum_c V[c, j] mean_c / sd_c)^2
  // / w_j^2).
  Coeffs->Resize(k + 1);
  DeltaCoeffs->Resize(k + 1);
  long double b0 = ym;
  double v0 = 1.0 / n;
  for (int32_t c = 0; c < k; ++c) {
    const std::size_t uc = static_cast<std::size_t>(c);
    const double b = beta.GetVal(c + 1) / sd[uc];
    Coeffs->SetVal(c + 2, b);
    b0 -= static_cast<long double>(b) * mean[uc];
    double v = 0.0;
    for (int32_t j = 1; j <= k; ++j) {
      const double w = W.GetVal(j);
      if (w != 0.0) v += V.GetVal(j, c + 1) * V.GetVal(j, c + 1) / (w * w);
    }
    DeltaCoeffs->SetVal(c + 2, sigma * std::sqrt(v) / sd[uc]);
  }
  for (int32_t j = 1; j <= k; ++j) {
    const double w = W.GetVal(j);
    if (w == 0.0) continue;
    double t = 0.0;
    for (int32_t c = 0; c < k; ++c)
      t += V.GetVal(j, c + 1) * mean[static_cast<std::size_t>(c)] / sd[static_cast<std::size_t>(c)];
    v0 += t * t / (w * w);
  }
  Coeffs->SetVal(1, static_cast<double>(b0));
  DeltaCoeffs->SetVal(1, sigma * std::sqrt(v0));
}

namespace {

// Ridge solution of the centred problem Xc beta = yc; also the standard errors.
void RidgeCore(const TWork& Xc, const std::vector<double>& yc, double lambda, const std::vector<double>& Weights,
               std::vector<double>& beta, std::vector<double>& se, double& wVar, double& effDF, bool& NearSingular,
               const char* routine) {
  TWork U, V;
  std::vector<double> w;
  if (!ThinSVD(Xc, U, w, V)) throw EQYRMath2Error(std::string(routine) + ": singular value decomposition failed");
  int32_t k = Xc.cols, q = static_cast<int32_t>(w.size());
  double wmax = 0.0;
  for (double x : w) wmax = std::max(wmax, x);
  std::vector<double> f(static_cast<std::size_t>(q), 0.0), f2(static_cast<std::size_t>(q), 0.0);
  effDF = 0.0;
  for (int32_t j = 0; j < q; ++j) {
    double s = w[static_cast<std::size_t>(j)], den = s * s + lambda;
    if (s < 1e-14 * wmax) NearSingular = true;
    if (den > 0.0 && s >= 1e-14 * wmax) {
      f[static_cast<std::size_t>(j)] = s / den;
      f2[static_cast<std::size_t>(j)] = s * s / (den * den);
      effDF += s * s / den;
    }
  }
  std::vector<double> uty(static_cast<std::size_t>(q), 0.0);
  for (int32_t j = 0; j < q; ++j) {
    double s = 0.0;
    for (int32_t r = 0; r < Xc.rows; ++r) s += U(r, j) * yc[static_cast<std::size_t>(r)];
    uty[static_cast<std::size_t>(j)] = s * f[static_cast<std::size_t>(j)];
  }
  beta.assign(static_cast<std::size_t>(k), 0.0);
  se.assign(static_cast<std::size_t>(k), 0.0);
  for (int32_t c = 0; c < k; ++c) {
    double s = 0.0, v2 = 0.0;
    for (int32_t j = 0; j < q; ++j) {
      s += V(c, j) * uty[static_cast<std::size_t>(j)];
      v2 += V(c, j) * V(c, j) * f2[static_cast<std::size_t>(j)];
    }
    beta[static_cast<std::size_t>(c)] = s;
    se[static_cast<std::size_t>(c)] = v2;  // variance factor; scaled by sigma^2 below
  }
  // The variance factor of Weights^T beta, with the covariances of the coefficients: the
  // estimator's covariance is sigma^2 V diag(f2) V^T.
  wVar = 0.0;
  for (int32_t j = 0; j < q; ++j) {
    double t = 0.0;
    for (int32_t c = 0; c < k; ++c) t += V(c, j) * Weights[static_cast<std::size_t>(c)];
    wVar += f2[static_cast<std::size_t>(j)] * t * t;
  }
}

void RidgeRun(TMatrix* InMat, TVector* InVec, double RidgePar, bool Standardize, std::vector<double>& b0k,
              std::vector<double>& se0k, std::vector<double>& stdBeta, std::vector<double>& mean,
              std::vector<double>& sd, bool& NearSingular, const char* routine) {
  NearSingular = false;
  int32_t n = InMat->NrOfRows(), k = InMat->NrOfColumns();
  if (InVec->NrOfElem() != n)
    throw EQYRMath2Error(std::string(routine) + ": number of values does not match the number of rows");
  if (n < 2) throw EQYRMath2Error(std::string(routine) + ": not enough data points");
  if (RidgePar < 0.0) throw EQYRMath2Error(std::string(routine) + ": ridge parameter must not be negative");
  TWork X = FromMatrix(InMat);
  ColumnMeansStd(X, mean, sd);
  const double ym =
      meanvarimpl::MeanOf(n, [InVec](std::ptrdiff_t i) { return InVec->GetVal(static_cast<int32_t>(i + 1)); });
  std::vector<double> yc(static_cast<std::size_t>(n));
  for (int32_t r = 0; r < n; ++r) yc[static_cast<std::size_t>(r)] = InVec->GetVal(r + 1) - ym;
  std::vector<double> scale(static_cast<std::size_t>(k), 1.0);
  // Without a penalty the coefficients do not depend on the units of the columns: the
  // decomposition then takes them scaled to unit deviation, as the multiple regression
  // does, so that only a design that is near singular there (a constant column, columns
  // in a fixed ratio) loses a singular value, not one whose columns differ in size.
  const bool scaled = Standardize || RidgePar == 0.0;
  for (int32_t c = 0; c < k; ++c) {
    if (scaled) {
      double s = sd[static_cast<std::size_t>(c)];
      if (s <= 0.0) NearSingular = true;
      scale[static_cast<std::size_t>(c)] = s > 0.0 ? s : 1.0;
    }
    for (int32_t r = 0; r < n; ++r)
      X(r, c) = (X(r, c) - mean[static_cast<std::size_t>(c)]) / scale[static_cast<std::size_t>(c)];
  }
  // The intercept is the mean of y less the slopes times the means, and its variance
  // takes the slopes' covariances too: the variance factor of the means (in the units of
  // the columns) times the slopes.
  std::vector<double> w(static_cast<std::size_t>(k));
  for (int32_t c = 0; c < k; ++c)
    w[static_cast<std::size_t>(c)] = mean[static_cast<std::size_t>(c)] / scale[static_cast<std::size_t>(c)];
  std::vector<double> beta, var;
  double effDF = 0.0, meanVar = 0.0;
  RidgeCore(X, yc, RidgePar, w, beta, var, meanVar, effDF, NearSingular, routine);
  stdBeta = beta;
  double rss = 0.0;
  for (int32_t r = 0; r < n; ++r) {
    double f = 0.0;
    for (int32_t c = 0; c < k; ++c) f += X(r, c) * beta[static_cast<std::size_t>(c)];
    double e = yc[static_cast<std::size_t>(r)] - f;
    rss += e * e;
  }
  double dof = n - effDF - 1.0;
  double sigma2 = dof > 0.0 ? rss / dof : 0.0;
  b0k.assign(static_cast<std::size_t>(k + 1), 0.0);
  se0k.assign(static_cast<std::size_t>(k + 1), 0.0);
  double b0 = ym;
  const double v0 = sigma2 / n + sigma2 * meanVar;
  for (int32_t c = 0; c < k; ++c) {
    double b = beta[static_cast<std::size_t>(c)] / scale[static_cast<std::size_t>(c)];
    b0k[static_cast<std::size_t>(c + 1)] = b;
    b0 -= b * mean[static_cast<std::size_t>(c)];
    double vb = sigma2 * var[static_cast<std::size_t>(c)] /
                (scale[static_cast<std::size_t>(c)] * scale[static_cast<std::size_t>(c)]);
    se0k[static_cast<std::size_t>(c + 1)] = std::sqrt(vb);
  }
  b0k[0] = b0;
  se0k[0] = std::sqrt(v0);
}

}  // namespace

void RidgeReg(TMatrix* InMat, TVector* InVec, double RidgePar, TVector* Coeffs, TVector* DeltaCoeffs,
              bool& NearSingular) {
  std::vector<double> b, se, sb, mean, sd;
  RidgeRun(InMat, InVec, RidgePar, false, b, se, sb, mean, sd, NearSingular, "RidgeReg");
  SolverToVector(b, Coeffs);
  SolverToVector(se, DeltaCoeffs);
}

void RidgeRegStd(TMatrix* InMat, TVector* InVec, double RidgePar, TVector* StdCoeffs, TVector* Coeffs,
                 TVector* Means, TVector* StdDevs, bool& NearSingular) {
  std::vector<double> b, se, sb, mean, sd;
  RidgeRun(InMat, InVec, RidgePar, true, b, se, sb, mean, sd, NearSingular, "RidgeRegStd");
  SolverToVector(sb, StdCoeffs);
  SolverToVector(b, Coeffs);
  SolverToVector(mean, Means);
  SolverToVector(sd, StdDevs);
}

// ---------------------------------------------------------------- SIMPLS

void SimPLS(TMatrix* XMat, TMatrix* YMat, int32_t NumFactors, bool Standardize, TMatrix*& Weights,
            TMatrix*& XLoadings, TMatrix*& YLoadings, TMatrix*& XScores, TMatrix*& YScores, TMatrix*& Basis,
            TVector*& XMeans, TVector*& YMeans, TMatrix*& RegCoeffs) {
  int32_t n = XMat->NrOfRows(), px = XMat->NrOfColumns(), py = YMat->NrOfColumns();
  if (YMat->NrOfRows() != n) throw EQYRMath2Error("SimPLS: number of rows of XMat and YMat not equal");
  if (n < 2) throw EQYRMath2Error("SimPLS: not enough objects");
  if (NumFactors < 1 || NumFactors > std::min(px, n - 1))
    throw EQYRMath2Error("SimPLS: invalid number of factors");
  AbortMathProc = false;
  TWork X = FromMatrix(XMat), Y = FromMatrix(YMat);
  std::vector<double> mx, sx, my, sy;
  ColumnMeansStd(X, mx, sx);
  ColumnMeansStd(Y, my, sy);
  std::vector<double> scx(static_cast<std::size_t>(px), 1.0), scy(static_cast<std::size_t>(py), 1.0);
  for (int32_t c = 0; c < px; ++c) {
    if (Standardize && sx[static_cast<std::size_t>(c)] > 0.0) scx[static_cast<std::size_t>(c)] = sx[static_cast<std::size_t>(c)];
    for (int32_t r = 0; r < n; ++r) X(r, c) = (X(r, c) - mx[static_cast<std::size_t>(c)]) / scx[static_cast<std::size_t>(c)];
  }
  for (int32_t c = 0; c < py; ++c) {
    if (Standardize && sy[static_cast<std::size_t>(c)] > 0.0) scy[static_cast<std::size_t>(c)] = sy[static_cast<std::size_t>(c)];
    for (int32_t r = 0; r < n; ++r) Y(r, c) = (Y(r, c) - my[static_cast<std::size_t>(c)]) / scy[static_cast<std::size_t>(c)];
  }
  // The centred (and scaled) data in units of powers of two, ux for X and uy for Y, so
  // that their products stay within the double range (data of 1e-160 or 1e154); every
  // result is taken back to the data's units at the end.
  const double ux = WorkScale(X), uy = WorkScale(Y);
  for (double& v : X.a) v *= ux;
  for (double& v : Y.a) v *= uy;
  const int32_t a = NumFactors;
  // S = X^T Y (px x py)
  TWork S(px, py);
  for (int32_t i = 0; i < px; ++i)
    for (int32_t j = 0; j < py; ++j) {
      double s = 0.0;
      for (int32_t r = 0; r < n; ++r) s += X(r, i) * Y(r, j);
      S(i, j) = s;
    }
  TWork R(px, a), T(n, a), P(px, a), Q(py, a), U(n, a), Vb(px, a);
  for (int32_t f = 0; f < a; ++f) {
    // r = dominant left singular vector of S (power iteration on S S^T)
    std::vector<double> r(static_cast<std::size_t>(px), 0.0), q(static_cast<std::size_t>(py), 0.0);
    if (py == 1) {
      for (int32_t i = 0; i < px; ++i) r[static_cast<std::size_t>(i)] = S(i, 0);
    } else {
      TWork Us, Vs;
      std::vector<double> w;
      if (!ThinSVD(S, Us, w, Vs)) throw EQYRMath2Error("SimPLS: singular value decomposition failed");
      std::size_t best = 0;
      for (std::size_t j = 1; j < w.size(); ++j)
        if (w[j] > w[best]) best = j;
      for (int32_t i = 0; i < px; ++i) r[static_cast<std::size_t>(i)] = Us(i, static_cast<int32_t>(best));
    }
    // t = X r, normalised
    std::vector<double> t(static_cast<std::size_t>(n), 0.0);
    double tm = 0.0;
    for (int32_t o = 0; o < n; ++o) {
      double s = 0.0;
      for (int32_t i = 0; i < px; ++i) s += X(o, i) * r[static_cast<std::size_t>(i)];
      t[static_cast<std::size_t>(o)] = s;
      tm += s;
    }
    tm /= n;
    double tn = 0.0;
    for (double& v : t) {
      v -= tm;
      tn += v * v;
    }
    tn = std::sqrt(tn);
    if (tn <= 0.0) throw EQYRMath2Error("SimPLS: the data do not support that many factors");
    for (double& v : t) v /= tn;
    for (double& v : r) v /= tn;
    // loadings p = X^T t, q = Y^T t; u = Y q
    std::vector<double> p(static_cast<std::size_t>(px), 0.0);
    for (int32_t i = 0; i < px; ++i) {
      double s = 0.0;
      for (int32_t o = 0; o < n; ++o) s += X(o, i) * t[static_cast<std::size_t>(o)];
      p[static_cast<std::size_t>(i)] = s;
    }
    for (int32_t j = 0; j < py; ++j) {
      double s = 0.0;
      for (int32_t o = 0; o < n; ++o) s += Y(o, j) * t[static_cast<std::size_t>(o)];
      q[static_cast<std::size_t>(j)] = s;
    }
    for (int32_t o = 0; o < n; ++o) {
      double s = 0.0;
      for (int32_t j = 0; j < py; ++j) s += Y(o, j) * q[static_cast<std::size_t>(j)];
      U(o, f) = s;
    }
    for (int32_t g = 0; g < f; ++g) {  // u orthogonal to the earlier x scores
      double dd = 0.0;
      for (int32_t o = 0; o < n; ++o) dd += T(o, g) * U(o, f);
      for (int32_t o = 0; o < n; ++o) U(o, f) -= dd * T(o, g);
    }
    // v = p orthogonalised against the earlier basis vectors, normalised
    std::vector<double> v = p;
    for (int32_t g = 0; g < f; ++g) {
      double d = 0.0;
      for (int32_t i = 0; i < px; ++i) d += Vb(i, g) * p[static_cast<std::size_t>(i)];
      for (int32_t i = 0; i < px; ++i) v[static_cast<std::size_t>(i)] -= d * Vb(i, g);
    }
    double vn = 0.0;
    for (double x : v) vn += x * x;
    vn = std::sqrt(vn);
    if (vn > 0.0)
      for (double& x : v) x /= vn;
    // deflate S: S := S - v (v^T S)
    for (int32_t j = 0; j < py; ++j) {
      double d = 0.0;
      for (int32_t i = 0; i < px; ++i) d += v[static_cast<std::size_t>(i)] * S(i, j);
      for (int32_t i = 0; i < px; ++i) S(i, j) -= d * v[static_cast<std::size_t>(i)];
    }
    for (int32_t i = 0; i < px; ++i) {
      R(i, f) = r[static_cast<std::size_t>(i)];
      P(i, f) = p[static_cast<std::size_t>(i)];
      Vb(i, f) = v[static_cast<std::size_t>(i)];
    }
    for (int32_t j = 0; j < py; ++j) Q(j, f) = q[static_cast<std::size_t>(j)];
    for (int32_t o = 0; o < n; ++o) T(o, f) = t[static_cast<std::size_t>(o)];
    ProgressStep();
  }
  // B = R Q^T in scaled units, then in original units
  TWork B(px, py);
  for (int32_t i = 0; i < px; ++i)
    for (int32_t j = 0; j < py; ++j) {
      double s = 0.0;
      for (int32_t f = 0; f < a; ++f) s += R(i, f) * Q(j, f);
      B(i, j) = s * ux / uy * scy[static_cast<std::size_t>(j)] / scx[static_cast<std::size_t>(i)];
    }
  // Back from the units ux and uy: the weights (t = X r) grow with ux, the X loadings
  // (X^T t) shrink with it, the Y loadings (Y^T t) with uy, and the Y scores (Y q) with
  // uy²; the scores t and the basis are unit vectors.
  for (double& v : R.a) v *= ux;
  for (double& v : P.a) v /= ux;
  for (double& v : Q.a) v /= uy;
  for (double& v : U.a) v = v / uy / uy;
  ToMatrix(R, Ensure(Weights));
  ToMatrix(P, Ensure(XLoadings));
  ToMatrix(Q, Ensure(YLoadings));
  ToMatrix(T, Ensure(XScores));
  ToMatrix(U, Ensure(YScores));
  ToMatrix(Vb, Ensure(Basis));
  SolverToVector(mx, Ensure(XMeans));
  SolverToVector(my, Ensure(YMeans));
  ToMatrix(B, Ensure(RegCoeffs));
}

// ---------------------------------------------------------------- vertex components

void VertexCompAnalysis(TMatrix* DataMat, int32_t NumVertices, bool LowSNR, TMatrix*& Vertices,
                        TIntVector*& VertexIx, TMatrix*& Projected) {
  int32_t n = DataMat->NrOfRows(), d = DataMat->NrOfColumns(), p = NumVertices;
  if (p < 2 || p > std::min(n, d + 1) || (!LowSNR && p > d))
    throw EQYRMath2Error("VertexCompAnalysis: invalid number of vertices");
  // The objects in units of the power of two of their largest magnitude (1 for moderate
  // magnitudes): the decomposition's sums of squares and the projections stay within the
  // double range for data of 1e154 and 1e-160, and the search compares its directions on
  // the scale of data of 1, whatever the data's unit.  The projected data are taken back
  // to the data's units at the end.
  TWork X = FromMatrix(DataMat);  // n x d, objects in rows
  const double unit = WorkScale(X);
  if (unit != 1.0)
    for (double& v : X.a) v *= unit;
  TWork Yp(n, p);  // projected data
  if (LowSNR) {
    // centred data on the leading p - 1 principal directions plus a constant coordinate
    std::vector<double> mean, sd;
    ColumnMeansStd(X, mean, sd);
    TWork Xc = X;
    for (int32_t c = 0; c < d; ++c)
      for (int32_t r = 0; r < n; ++r) Xc(r, c) -= mean[static_cast<std::size_t>(c)];
    TWork U, V;
    std::vector<double> w;
    if (!ThinSVD(Xc, U, w, V)) throw EQYRMath2Error("VertexCompAnalysis: singular value decomposition failed");
    std::vector<std::size_t> ord(w.size());
    for (std::size_t i = 0; i < ord.size(); ++i) ord[i] = i;
    std::sort(ord.begin(), ord.end(), [&](std::size_t a, std::size_t b) { return w[a] > w[b]; });
    double cmax = 0.0;
    for (int32_t r = 0; r < n; ++r) {
      double nn = 0.0;
      for (int32_t k = 0; k < p - 1; ++k) {
        double s = 0.0;
        for (int32_t c = 0; c < d; ++c) s += Xc(r, c) * V(c, static_cast<int32_t>(ord[static_cast<std::size_t>(k)]));
        Yp(r, k) = s;
        nn += s * s;
      }
      cmax = std::max(cmax, std::sqrt(nn));
    }
    for (int32_t r = 0; r < n; ++r) Yp(r, p - 1) = cmax > 0.0 ? cmax : 1.0;
  } else {
    // projective projection onto the leading p right singular vectors, scaled so that
    // every projected object has unit component along the mean direction
    TWork U, V;
    std::vector<double> w;
    if (!ThinSVD(X, U, w, V)) throw EQYRMath2Error("VertexCompAnalysis: singular value decomposition failed");
    std::vector<std::size_t> ord(w.size());
    for (std::size_t i = 0; i < ord.size(); ++i) ord[i] = i;
    std::sort(ord.begin(), ord.end(), [&](std::size_t a, std::size_t b) { return w[a] > w[b]; });
    std::vector<double> u(static_cast<std::size_t>(p), 0.0);
    for (int32_t r = 0; r < n; ++r)
      for (int32_t k = 0; k < p; ++k) {
        double s = 0.0;
        for (int32_t c = 0; c < d; ++c) s += X(r, c) * V(c, static_cast<int32_t>(ord[static_cast<std::size_t>(k)]));
        Yp(r, k) = s;
        u[static_cast<std::size_t>(k)] += s / n;
      }
    for (int32_t r = 0; r < n; ++r) {
      double dot = 0.0;
      for (int32_t k = 0; k < p; ++k) dot += Yp(r, k) * u[static_cast<std::size_t>(k)];
      if (std::fabs(dot) > 0.0)
        for (int32_t k = 0; k < p; ++k) Yp(r, k) /= dot;
    }
  }
  // vertex search
  TWork A(p, p);
  A(p - 1, 0) = 1.0;
  std::vector<int32_t> idx(static_cast<std::size_t>(p), 0);
  for (int32_t i = 0; i < p; ++i) {
    // f = (I - A A^+) w for a random direction w
    std::vector<double> w(static_cast<std::size_t>(p));
    for (double& x : w) x = GRandom();
    std::vector<double> f = w;
    // orthonormal basis of the columns of A found so far (Gram-Schmidt)
    std::vector<std::vector<double>> basis;
    int32_t used = i == 0 ? 1 : i;
    for (int32_t c = 0; c < used; ++c) {
      std::vector<double> col(static_cast<std::size_t>(p));
      for (int32_t r = 0; r < p; ++r) col[static_cast<std::size_t>(r)] = A(r, c);
      for (const auto& b : basis) {
        double dd = 0.0;
        for (int32_t r = 0; r < p; ++r) dd += b[static_cast<std::size_t>(r)] * col[static_cast<std::size_t>(r)];
        for (int32_t r = 0; r < p; ++r) col[static_cast<std::size_t>(r)] -= dd * b[static_cast<std::size_t>(r)];
      }
      double nn = 0.0;
      for (double x : col) nn += x * x;
      nn = std::sqrt(nn);
      if (nn > 1e-12) {
        for (double& x : col) x /= nn;
        basis.push_back(col);
      }
    }
    for (const auto& b : basis) {
      double dd = 0.0;
      for (int32_t r = 0; r < p; ++r) dd += b[static_cast<std::size_t>(r)] * f[static_cast<std::size_t>(r)];
      for (int32_t r = 0; r < p; ++r) f[static_cast<std::size_t>(r)] -= dd * b[static_cast<std::size_t>(r)];
    }
    double best = -1.0;
    int32_t bi = 0;
    for (int32_t o = 0; o < n; ++o) {
      double v = 0.0;
      for (int32_t r = 0; r < p; ++r) v += f[static_cast<std::size_t>(r)] * Yp(o, r);
      if (std::fabs(v) > best) {
        best = std::fabs(v);
        bi = o;
      }
    }
    idx[static_cast<std::size_t>(i)] = bi;
    for (int32_t r = 0; r < p; ++r) A(r, i) = Yp(bi, r);
  }
  TWork Vx(p, d);
  for (int32_t i = 0; i < p; ++i)
    for (int32_t c = 0; c < d; ++c) Vx(i, c) = DataMat->GetVal(c + 1, idx[static_cast<std::size_t>(i)] + 1);
  ToMatrix(Vx, Ensure(Vertices));
  // The centred data's projections are in the data's units; the projective projection's,
  // normalised by a product of two projections, in their reciprocal.
  if (unit != 1.0)
    for (double& v : Yp.a) v = LowSNR ? v / unit : v * unit;
  Ensure(VertexIx)->Resize(p);
  for (int32_t i = 0; i < p; ++i) VertexIx->SetVal(i + 1, idx[static_cast<std::size_t>(i)] + 1);
  ToMatrix(Yp, Ensure(Projected));
}

}  // namespace qyr
