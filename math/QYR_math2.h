// Numerical analysis of the math package: linear-algebra solvers and small numeric
// routines, curve fitting with rank correlations, mean angles and ASC files, and image
// correlation.  Filters, eigen analysis, clustering and plane geometry add their own
// sections below.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/QYR_qyrbase.h"
#include "base/QYR_stringl.h"
#include "math/QYR_matrix.h"
#include "platform/Export.h"

QYR_PUBLIC_BEGIN
namespace qyr {

class TMatrix;
class TVector;
class TIntVector;
class TBitmap;

// ============================================================================
// Unit-level declarations: exceptions, expression tokens, small routines
// ============================================================================

// The exception class of the unit.
class EQYRMath2Error : public EQYRError {
 public:
  using EQYRError::EQYRError;
};

// A second exception class of the unit's interface (no routine raises it).
class EQYRMathExp : public EQYRError {
 public:
  using EQYRError::EQYRError;
};

// Tokens of arithmetic expressions (50 values).
enum class TOperator {
  opNone, opNumber, opListElem, opAdd, opSubtract, opMultiply, opDivide, opMod, opPower,
  opGT, opGE, opLT, opLE, opEQ, opNE, opOpenParanth, opClosedParanth, opMinusSign,
  opPlusSign, opSine, opCosine, opTangens, opArcSin, opArcCos, opArcTan, opAbs, opSign,
  opSqrt, opSqr, opRound, opNDInt, opNDQuant, opNDDens, opSum, opMean, opVar, opPi,
  opTrue, opFalse, opExp, opLn, opLg, opGauss, opRand, opFrac, opInt, opAnd, opNot,
  opOr, opXor
};

// Fisher's separation quotient (Mean1 - Mean2)^2 / (StdDev1^2 + StdDev2^2); the
// denominator is replaced by 1e-6 when it is smaller.
double CalcFishQ(double Mean1, double Mean2, double StdDev1, double StdDev2);

// Checks the parentheses of an expression: 0 when balanced, the number of unclosed
// opening parentheses when positive, -p when a closing parenthesis at the 1-based
// position p has no partner.
int32_t CheckParanthInExp(const std::string& Expression);

// ============================================================================
// Linear-algebra solvers
// ============================================================================
// Matrices are addressed column first: M(c, r) is column c, row r.

// The singular value decomposition of the matrix unit: A (m rows, n columns, m >= n)
// is overwritten by U; V (n x n) and W (n elements) must already have their sizes.  The
// rules of SingValDecompose hold (a NaN or infinite element: false, nothing changed).
bool SingValDecomp(TMatrix* A, TMatrix* V, TVector* W);
// Back-substitution x = V diag(1/w) U^T b with the factors of a decomposition (zero
// singular values contribute nothing).  X and, when given, StdDev must hold n elements;
// StdDev receives the standard deviations of the solution for unit error variance.
bool SingValEquSolve(TMatrix* U, TMatrix* V, TVector* W, TVector* B, TVector* X, TVector* StdDev);
// Least squares A x = B by singular value decomposition (A has m >= n rows and is
// overwritten by U).  Singular values below 1e-14 times the largest are dropped and
// NearSingular is set.  False when the decomposition fails or is aborted.  Used by the
// polynomial fits and the neighbour routines of this unit.
bool SolveBySingValDecomp(TMatrix* A, TVector* B, TVector* X, TVector* StdDev, bool& NearSingular);
// Moore-Penrose pseudo-inverse of InMat (m rows, n columns) into PInv (n rows, m
// columns; created without owner when nil).  Singular values not above Threshold are
// dropped; Threshold 0 means max(m, n) * largest singular value * 1.2e-16.
bool PseudoInverse(TMatrix* InMat, TMatrix*& PInv, double Threshold);
// sqrt(d^T InvCov d) with d = Vec1 - Vec2; raises EQYRVectorError for mismatched sizes
// and for a negative quadratic form.
double MahalanobisDistance(TVector* Vec1, TVector* Vec2, TMatrix* InvCov);

// Multiple linear regression y = b0 + b1 x1 + ... + bk xk over the rows of InMat (one
// column per variable).  Coeffs receives b0..bk (element 1 = b0) and DeltaCoeffs their
// standard errors; NearSingular tells that the design was rank deficient.  The slopes are
// fitted to the centred y in the predictors centred and scaled to unit deviation, so that
// predictors far from zero (or of any size) keep their digits and only a design that is
// near singular there (a constant or a collinear column) loses a singular value.  Fewer
// rows than k + 1, a vector size other than the row count and a NaN or infinite value
// raise EQYRMath2Error.
void MultiLinReg(TMatrix* InMat, TVector* InVec, TVector* Coeffs, TVector* DeltaCoeffs, bool& NearSingular);
// Ridge regression with penalty RidgePar on the centred variables (the intercept is not
// penalised).  Coeffs receives b0..bk (element 1 = b0) and DeltaCoeffs the standard errors
// of the ridge estimator (the intercept's with the covariances of the slopes).  With
// RidgePar 0 the columns are scaled to unit deviation for the decomposition, as in
// MultiLinReg, so that NearSingular marks a near singular design only.
void RidgeReg(TMatrix* InMat, TVector* InVec, double RidgePar, TVector* Coeffs, TVector* DeltaCoeffs,
              bool& NearSingular);
// Ridge regression on standardized variables (mean 0, standard deviation 1): StdCoeffs
// receives the coefficients of the standardized variables, Coeffs the coefficients
// b0..bk in the original units (element 1 = b0), Means and StdDevs those of the columns.
void RidgeRegStd(TMatrix* InMat, TVector* InVec, double RidgePar, TVector* StdCoeffs, TVector* Coeffs,
                 TVector* Means, TVector* StdDevs, bool& NearSingular);
// SIMPLS partial least squares of YMat on XMat (rows are objects) with NumFactors
// factors; with Standardize the columns are scaled to unit variance, otherwise only
// centred.  Results (a = NumFactors): Weights (a columns, one row per x variable),
// XLoadings (a x px), YLoadings (a x py), XScores (a x objects), YScores (a x objects),
// Basis (a x px, the orthonormal basis of the x loadings), XMeans and YMeans of the
// columns, and RegCoeffs (py columns, px rows) in the original units, so that
// y = YMeans + (x - XMeans) * RegCoeffs.  The var matrices and vectors are created
// without owner when nil.
void SimPLS(TMatrix* XMat, TMatrix* YMat, int32_t NumFactors, bool Standardize, TMatrix*& Weights,
            TMatrix*& XLoadings, TMatrix*& YLoadings, TMatrix*& XScores, TMatrix*& YScores, TMatrix*& Basis,
            TVector*& XMeans, TVector*& YMeans, TMatrix*& RegCoeffs);
// Vertex component analysis: finds NumVertices objects (rows of DataMat) that span the
// simplex enclosing the data.  The data are projected onto the subspace of the
// NumVertices leading singular vectors (LowSNR: of the mean-centred data, with a
// constant added so that the vertices stay affinely independent); then vertices are
// picked one by one as the object farthest along a random direction orthogonal to the
// vertices found so far.  Vertices receives the vertices' original rows (one column per
// variable, one row per vertex), VertexIx their 1-based row numbers and Projected the
// projected data (NumVertices columns, one row per object; in the data's units with
// LowSNR, in their reciprocal otherwise).  The data are taken in units of a power of two,
// so that data of 1e-160 or 1e154 give the vertices of the same data at 1.
void VertexCompAnalysis(TMatrix* DataMat, int32_t NumVertices, bool LowSNR, TMatrix*& Vertices,
                        TIntVector*& VertexIx, TMatrix*& Projected);

// ============================================================================
// Curve fitting (TCurveFit)
// ============================================================================

// Reasons why a point was kept out of some transformed sums.
enum class TCurveFitError { cfeXLE0, cfeYLE0, cfeXEQ0, cfeYEQ0 };
// Colour channel or derived quantity compared by CalcImgCorrelation.
enum class TImgCompareMode { icmRed, icmBlue, icmGreen, icmHue, icmLightness, icmSaturation, icmGrayValues };

// Statistics and regression of point pairs (x, y).  The points are kept in a two-column
// matrix and, in parallel, in running sums, so that means, deviations, the correlation,
// the circle fit and the linearised fits need no pass over the data.  Beside the raw sums
// below (of extended precision), the same sums are kept of the points' distances from a
// shift near their means; the statistics and fits take their deviations from those, so
// that points far from zero keep their digits.  A NaN or infinite coordinate makes every
// statistic and fit that uses it NaN.
class TCurveFit : public TComponent {
 public:
  explicit TCurveFit(TComponent* AOwner);
  ~TCurveFit() override;

  // Running sums of the raw values (d = x - y).
  long double sumx = 0, sumy = 0, sumxq = 0, sumyq = 0, sumDiff = 0, SumDiffq = 0, sumxy = 0, sumx2y = 0,
              sumxy2 = 0, sumx3 = 0, sumy3 = 0, sumx4 = 0, sumy4 = 0, sum1byy = 0, sum1byxy = 0,
              sum1byyq = 0, sumxbyy = 0, sumybyx = 0, sum1byx = 0, sum1byxq = 0, sumlnx = 0,
              sumlnxlny = 0, sumlnxq = 0, sumylny = 0, sumylnx = 0, sumxlnx = 0, sumlnxbyy = 0,
              sumlnybyx = 0, sumlny = 0, sumlnyq = 0, sumxlny = 0, sumxqlny = 0, sumyqlnx = 0;

  void Init();
  // Adds a point to the sums, the extremes and the error indicators without storing it.
  void AdjustSums(double x, double y);
  // Adds a point; returns the new number of points.
  int32_t EnterStatValue(double x, double y);
  // Removes point ix (1..NumData); other values only invalidate the caches.
  void RemoveStatValue(int32_t ix);
  // Exchanges the roles of x and y.
  void FlipXY();

  int32_t NumData() const { return FNumData; }
  double MinX() const { return FMinX; }
  double MaxX() const { return FMaxX; }
  double MinY() const { return FMinY; }
  double MaxY() const { return FMaxY; }
  Set<TCurveFitError> ErrIndic() const { return FErrIndic; }
  double GetDataX(int32_t ix) const;
  double GetDataY(int32_t ix) const;
  double DataX(int32_t ix) const { return GetDataX(ix); }
  double DataY(int32_t ix) const { return GetDataY(ix); }

  double GetMeanX() const;
  double GetMeanY() const;
  double GetMeanDiff() const;
  double GetStdDevX() const;
  double GetStdDevY() const;
  double GetStdDevDiff() const;
  double GetRxy() const;
  double GetSkewnessX() const;
  double GetSkewnessY() const;
  double GetKurtosisX() const;
  double GetKurtosisY() const;
  double MeanX() const { return GetMeanX(); }
  double MeanY() const { return GetMeanY(); }
  double MeanDiff() const { return GetMeanDiff(); }
  double StdDevX() const { return GetStdDevX(); }
  double StdDevY() const { return GetStdDevY(); }
  double StdDevDiff() const { return GetStdDevDiff(); }
  double CorrCoeff() const { return GetRxy(); }
  double SkewnessX() const { return GetSkewnessX(); }
  double SkewnessY() const { return GetSkewnessY(); }
  double KurtosisX() const { return GetKurtosisX(); }
  double KurtosisY() const { return GetKurtosisY(); }

  // Cubic spline end conditions and smoothing of the penalised spline.
  bool SplineNatural1() const { return FNatural1; }
  bool SplineNaturalN() const { return FNaturalN; }
  double SplineDerivY1() const { return FY1Dash; }
  double SplineDerivYN() const { return FYNDash; }
  double SplineSmoothingFactor() const { return FPSplineSmooth; }
  void SetNatural1(bool Value);
  void SetNaturalN(bool Value);
  void SetY1Dash(double Value);
  void SetYNDash(double Value);
  void SetSplineSmoothing(double Value);
  void SetSplineNatural1(bool Value) { SetNatural1(Value); }
  void SetSplineNaturalN(bool Value) { SetNaturalN(Value); }
  void SetSplineDerivY1(double Value) { SetY1Dash(Value); }
  void SetSplineDerivYN(double Value) { SetYNDash(Value); }
  void SetSplineSmoothingFactor(double Value) { SetSplineSmoothing(Value); }

  void CalcStatistics(int32_t& NumData, double& MeanX, double& MeanY, double& StdevX, double& StdevY,
                      double& MeanDiff, double& StdevDiff, double& rxy) const;
  // y = k x + d.
  void CalcLinFit(double& k, double& d, double& FitQual) const;
  // y = k0 + k1 x + k2 x^2.
  void CalcParabolFit(double& k0, double& k1, double& k2, double& FitQual) const;
  // Polynomial of degree nOrder: kArray[0] the constant, kArray[c] the coefficient of x^c
  // (kArray must hold nOrder + 1 elements).  The fit is made in x centred on its mean and
  // scaled by its deviation, where the singular values below 1e-14 of the largest are
  // dropped (NearSingular), and its coefficients are turned into those of the powers of
  // x; x far from zero thus keeps its digits and NearSingular marks a degenerate design
  // only.  Points that are not all finite give false, NaN coefficients and FitQual;
  // without points EQYRMath2Error "CalcPolyFit: not enough data points" is raised.
  bool CalcPolyFit(uint8_t nOrder, std::span<double> kArray, double& FitQual, bool& NearSingular) const;
  // Polynomial in (x - XShift); XShift 0 on entry receives the mean of x.  The
  // coefficients are divided by the deviation of x one power at a time, so that x of
  // 1.2e154 or 1e-160 gives them wherever they lie within the double range.  Points that
  // are not all finite give false and NaN outputs; without points EQYRMath2Error
  // "CalcCenteredPolyFit: not enough data points" is raised.
  bool CalcCenteredPolyFit(uint8_t nOrder, std::span<double> kArray, double& XShift, double& FitQual,
                           bool& NearSingular) const;
  // Analysis of variance of a regression from pairs (observed x, predicted y).  Degrees
  // of freedom of 0 give a mean square of 0.
  void CalcAnovaReg(int32_t NumVars, bool IncludeConst, int32_t& dfreg, int32_t& dfres, int32_t& dftotal,
                    double& SSE, double& SSR, double& SST, double& MSE, double& MSR, double& F) const;
  // Circle through the points (radius r, centre (dx, dy)), algebraic least squares.
  void CalcCircleFit(double& r, double& dx, double& dy) const;
  bool QuartilesX(double& q1, double& q2, double& q3) const;
  bool QuartilesY(double& q1, double& q2, double& q3) const;

  // Linearised fits from the running sums; FitQual is the squared correlation of the
  // linearised data.  Points kept out of a needed sum (see ErrIndic) make the fit raise
  // EQYRMath2Error, as does a degenerate design and a coefficient taken as an exponential
  // that lies beyond the normal doubles (k0 of an exponential or power fit to data far
  // from zero, whose line meets x = 0 at a logarithm beyond about +-708).
  // y = k0 exp(-(x - k1)^2 / (2 k2^2)) (a parabola fitted to ln y).
  void CalcGaussFit(double& k0, double& k1, double& k2, double& FitQual) const;
  // y = k0 k1^x x^k2 (ln y linear in x and ln x).
  void CalcHoerlFit(double& k0, double& k1, double& k2, double& FitQual) const;
  void CalcExponentialFit(double& k0, double& k1, double& FitQual) const;   // y = k0 exp(k1 x)
  void CalcLogFit(double& k0, double& k1, double& FitQual) const;           // y = k0 + k1 ln x
  void CalcPowerFit(double& k0, double& k1, double& FitQual) const;         // y = k0 x^k1
  void CalcReciLinFit(double& k0, double& k1, double& FitQual) const;       // y = 1 / (k0 + k1 x)
  void CalcReciLogFit(double& k0, double& k1, double& FitQual) const;       // y = 1 / (k0 + k1 ln x)
  void CalcHyperbolFit(double& k0, double& k1, double& FitQual) const;      // y = k0 + k1 / x
  void CalcReciHyperbolFit(double& k0, double& k1, double& FitQual) const;  // y = x / (k0 x + k1)
  // Interpolating cubic spline through the points (points of equal x are averaged); the
  // ends are natural or have the given first derivatives.  Raises EQYRMath2Error with
  // fewer than two distinct x values, or when an x value is NaN or infinite (a point that
  // has no place on the axis).
  double CubicSpline(double x);
  // Penalised (smoothing) cubic spline; the smoothing factor s in [0, 1) sets the penalty
  // s / (1 - s) * h^3 (h the mean spacing of the x values): 0 interpolates, values near 1
  // approach the straight regression line.  FitQual is the squared correlation of the
  // smoothed and the given values; valid is false (result 0) with fewer than three
  // distinct x values.  An x value that is NaN or infinite raises EQYRMath2Error.
  double SmoothedSpline(double x, double& FitQual, bool& valid);

  // Rank statistics and mean angles.  The rank statistics depend on the order of the
  // values alone (infinite values rank first or last, equal ones tied); a NaN among the
  // points makes Kendall's tau, its p, Kruskal's gamma and Spearman's coefficient NaN.
  void BasicRankCounts();
  // Kendall's tau (tau-b: ties counted in the denominator) and p, the two-sided p-value of
  // the normal approximation without tie correction: z = tau / sqrt((4n + 10) /
  // (9n(n - 1))), p = 1 - ErfApprox(|z| / sqrt 2) (absolute error about 1e-7).
  double KendallsTau(double& p);
  double GetKruskalGamma();
  double GetSpearman() const;
  double KruskalGamma() { return GetKruskalGamma(); }
  double SpearmanRankCorr() const { return GetSpearman(); }
  // Circular mean in degrees (0..360) of column 1 (x) or 2 (y); raises EQYRMath2Error
  // for another column and when the mean direction is undefined (no points, or sine and
  // cosine sums cancelling to rounding noise).
  double CalcMeanDegrees(int32_t Column) const;
  double GetMeanXDegrees() const { return CalcMeanDegrees(1); }
  double GetMeanYDegrees() const { return CalcMeanDegrees(2); }
  double MeanAngleX() const { return GetMeanXDegrees(); }
  double MeanAngleY() const { return GetMeanYDegrees(); }

  // ASC data files (docs: the ASC layout of the file-system unit).  ExportAsASC writes
  // the points (numbers with Precision decimals) and returns an empty text, or the
  // message of the error that prevented creating the file.
  std::string ExportAsASC(const std::string& FName, const std::string& Comment, int32_t Precision) const;
  // Replaces the points by those of an ASC file with two columns.  Result 0, a header
  // code -1..-4 of ReadHeaderOfASC, -5 (a row attribute unreadable), -6 (a value
  // unreadable) or -7 (the file announces variable types).  On any failure the object
  // keeps its points and sums.  A column count other than 2 raises EQYRMath2Error;
  // files that cannot be read raise EInOutError.
  int32_t ImportASC(const std::string& FName);

 protected:
  // The sums of the points' distances from a shift (see the source), and the store that
  // keeps them with the lock of the const readers.
  struct __attribute__((visibility("hidden"))) TShiftedSums;
  struct __attribute__((visibility("hidden"))) TShiftedStore;
  void SumPoint(double x, double y, long double sign, bool flags);
  // A copy of the shifted sums, taken again first about a point near the means when they
  // have lost digits (the means far from the shift, or points removed) in the deviations
  // named by Vars (flags of TShiftedSums).  Const readers on several threads may call it
  // at once.
  TShiftedSums Shifted(unsigned Vars) const;
  // The straight line of a linearised response on a linearised predictor (0 x, 1 y, 2 ln x,
  // 3 ln y, 4 1/x, 5 1/y) from the shifted sums; see the source.
  void LinearisedFit(std::initializer_list<TCurveFitError> Refused, const char* Message, int Pred, int Resp,
                     int Product, bool ExpA, double& k0, double& k1, double& FitQual) const;
  void InvalidateCaches();
  void BuildSpline();
  void BuildPenSpline();
  // Points sorted by x, equal x merged (mean y and count); an x that is not finite raises
  // EQYRMath2Error naming Routine.
  void SortedMerged(const char* Routine, std::vector<double>& xs, std::vector<double>& ys,
                    std::vector<double>& cnt) const;

  int32_t FNumData = 0;
  double FMinX = 0, FMaxX = 0, FMinY = 0, FMaxY = 0;
  bool FNatural1 = true, FNaturalN = true;
  double FY1Dash = 0, FYNDash = 0;
  Set<TCurveFitError> FErrIndic;
  TVector* FSpl2Deriv = nullptr;
  TVector* FSplSortedX = nullptr;
  TVector* FSplSortedY = nullptr;
  TMatrix* FData = nullptr;
  std::unique_ptr<TShiftedStore> FShifted;
  bool FSplineValid = false, FPenSplineValid = false;
  double FPSplineSmooth = 0.5;
  double FPSplineFQ = 0.0;
  std::vector<double> FPenX, FPenA, FPenB, FPenC, FPenD;  // penalised spline pieces
  TQuotedStrState FVNState = TQuotedStrState::vsStart;  // name parser of the ASC import
  std::string FVNName;
  bool FKendallValid = false;
  bool FKendallNaN = false;  // a point holds a NaN: no counts, the rank statistics are NaN
  // Pair counts in 64 bits: more than 65536 points exceed the 32-bit range.
  int64_t FKendallConcord = 0, FKendallDiscord = 0, FKendallTies1 = 0, FKendallTies2 = 0;
};

// Correlation coefficient of the pixels of two equally wide areas (both ends included)
// of two bitmaps in the given channel; the rows come from Area1.  Areas of different
// width, or areas reaching beyond their image, raise EQYRMath2Error.
double CalcImgCorrelation(TBitmap* Img1, TBitmap* Img2, TRect Area1, TRect Area2, TImgCompareMode Mode);

// Smoothing spline of the points x[FirstIx..LastIx] (0-based, strictly increasing) with
// values y and positive weights w: minimises sum w (y - s)^2 + Lambda * integral s''^2
// (Lambda >= 0; 0 interpolates).  On [x_i, x_(i+1)] the spline is
// a_i + b_i t + c_i t^2 + d_i t^3 with t = x - x_i; the last index holds the end value
// and slope (c = d = 0).  Raises EQYRMath2Error for fewer than three points, an invalid
// range, decreasing x, non-positive weights or arrays shorter than LastIx + 1.
void PenalizedCubicSpline(int32_t FirstIx, int32_t LastIx, double Lambda, std::span<const double> x,
                          std::span<const double> y, std::span<const double> w, std::span<double> a,
                          std::span<double> b, std::span<double> c, std::span<double> d);

// ============================================================================
// Smoothing and filter kernels
// ============================================================================
// The smoothing routines take the source elements First..Last (clamped to the vector,
// exchanged when reversed) and write the result for that range to DestVec from
// position 1 on; the h = W div 2 positions at either end repeat the first and the last
// computed value.  DestVec is not resized.  The window length W must be odd: 3 or more
// for the moving average, the moving median and the weighted average, 5..25 for the
// polynomial smoothing and the derivatives (their tables below); the range must be longer
// than W (Last - First >= W).  Any other W, or a shorter range, raises EQYRMath2Error.
// The moving median of a window that holds a NaN is NaN.

// Savitzky-Golay tables for the window lengths W = 5, 7, ..., 25 (row (W - 5) / 2):
// the divisor, the weight of the centre and the weights of the offsets +-1..+-12.
extern const int32_t GolayPoly[11][14];      // smoothing (quadratic fit, centre value)
extern const int32_t Golay2ndDeriv[11][14];  // second derivative (twice the quadratic term)

void MovingAverageSmooth(TVector* SourceVec, int32_t First, int32_t Last, TVector* DestVec, int32_t W);
void MovingMedianSmooth(TVector* SourceVec, int32_t First, int32_t Last, TVector* DestVec, int32_t W);
// Triangular weights h + 1 - |i| around the centre.
void WeightedAverageSmooth(TVector* SourceVec, int32_t First, int32_t Last, TVector* DestVec, int32_t W);
void PolynomialSmooth(TVector* SourceVec, int32_t First, int32_t Last, TVector* DestVec, int32_t W);
// First derivative per unit of the element index.
void FirstDeriv(TVector* SourceVec, int32_t First, int32_t Last, TVector* DestVec, int32_t W);
// Second derivative per unit of the element index squared.
void SecondDeriv(TVector* SourceVec, int32_t First, int32_t Last, TVector* DestVec, int32_t W);

// Windowed-sinc kernels of NumPts elements (CutOff a fraction of the sampling frequency,
// clamped to 0..0.5; Window 1 = Hamming, 2 = Blackman, other = none), normalised to unit
// gain in the pass band.  The vector form resizes Kernel; the array form indexes from 0.
void CalcSincLPKernel(int32_t NumPts, double CutOff, int32_t Window, TVector* Kernel);
void CalcSincLPKernel(int32_t NumPts, double CutOff, int32_t Window, TDoubleArray& Kernel);
void CalcSincHPKernel(int32_t NumPts, double CutOff, int32_t Window, TVector* Kernel);
void CalcSincHPKernel(int32_t NumPts, double CutOff, int32_t Window, TDoubleArray& Kernel);
void CalcSincBPKernel(int32_t NumPts, double CutOff1, double CutOff2, int32_t Window, TVector*& Kernel);
void CalcSincBPKernel(int32_t NumPts, double CutOff1, double CutOff2, int32_t Window, TDoubleArray& Kernel);
void CalcSincBSKernel(int32_t NumPts, double CutOff1, double CutOff2, int32_t Window, TVector*& Kernel);
void CalcSincBSKernel(int32_t NumPts, double CutOff1, double CutOff2, int32_t Window, TDoubleArray& Kernel);
// Convolution of the range First..Last with the kernel, the range's end values repeated
// beyond its ends; DestVec is resized to the source's length.
void MovingKernelFilter(TVector* SourceVec, int32_t First, int32_t Last, TVector* DestVec, TVector* FilterKernel);

// Recursive Chebyshev filter of NPoles (even, 2..20) poles; Ripple in percent (0 gives a
// Butterworth response), CutOff strictly between 0 and 0.5.  Coeffs becomes 2 columns
// by NPoles rows: column 1 the feed-forward a1..aNP, column 2 the feedback b1..bNP.
void CalcChebFilterCoeffs(int32_t NPoles, bool HighPass, double CutOff, double Ripple, double& A0,
                          TMatrix* Coeffs);
// Zero-phase application (forward, then backward) to the signal 1..Last; the elements
// First..Last of DestVec receive the result.
void ChebychevFilter(TVector* SourceVec, int32_t First, int32_t Last, TVector* DestVec, double A0, TMatrix* Coeffs);

// ============================================================================
// Eigenvectors and principal components
// ============================================================================
// The results of the last decomposition stay inside the unit and are read one number at
// a time with GetEigenResult.

// Covariance-type matrix of the columns LowCol..HighCol over the rows LowRow..HighRow
// (0 and 0 select all): Mode 0 uncentred cross products, 1 covariance, 2 correlation,
// 3 squared correlation, 4 mean squared difference, others 0 (divisor n - 1).  False when
// CovMat is too small or the computation was aborted.
bool CalcCovar(TMatrix* InMat, TMatrix* CovMat, int32_t LowCol, int32_t HighCol, int32_t LowRow,
               int32_t HighRow, int32_t Mode);
// Jacobi eigen decomposition of the symmetric matrix InMat (its elements above the
// diagonal are destroyed).  False for more than 10000 columns, after 100 passes without
// convergence, or when aborted.
bool CalcEigVec(TMatrix* InMat);
// Component 0: eigenvalue Index; Component k: element k of eigenvector Index; 0 outside.
double GetEigenResult(int32_t Index, int32_t Component);
int32_t GetEigenSize();
void RemoveEigenMatrix();
// Principal components: covariance of the block (0 and 0 select all, as in CalcCovar),
// eigen decomposition, eigenvalues as shares of their absolute sum (AsShares), largest first.
bool CalcPrincComp(TMatrix* DataMat, int32_t LowCol, int32_t HighCol, int32_t LowRow, int32_t HighRow,
                   int32_t Mode, bool AsShares);
bool CalcPrincComp(TMatrix* DataMat, int32_t LowCol, int32_t HighCol, int32_t LowRow, int32_t HighRow,
                   int32_t Mode);

// ============================================================================
// Clustering and nearest neighbours
// ============================================================================
// Rows of the data matrix are the objects, its columns their features.

enum class TKnnWMode { kwmGauss, kwmAverage, kwmMedian, kwmLinear, kwmBiQuad };
enum class TClusterMethod { cmSingleLink, cmCompleteLink, cmWard, cmAvgLink, cmFlexLink, cmUpgma };
// Display names of the linkage methods.
extern const std::array<std::string_view, 6> ClusterMethodID;
// Distance of data row ix to the reference object.
using TCalcDistFunc = double (*)(int32_t ix);

// The K (at most 100) nearest rows of FirstRow..LastRow to Probe (or by DistFunc when
// given): NearList (2 columns, at least K rows) receives the row number and the distance,
// nearest first; of equal distances the later row comes first.  The Euclidean distance is
// found without overflow or underflow of its squares (rows of 1e200 or 1e-200).  A row at
// no defined distance (a NaN or infinite value, or 1.7e38 or more from DistFunc) is left
// out; a place of the list without a row receives the row 0 and the distance 1.7e38.
void FindNearestNeighbors(int32_t K, TMatrix* DataMat, int32_t FirstRow, int32_t LastRow, TVector* Probe,
                          TMatrix* NearList, TCalcDistFunc DistFunc);
// Estimate of the target of Probe from its K (1..100) nearest rows, whose targets are in
// Observed; MeanDist receives their mean distance.  kwmBiQuad fits its quadratic in the
// features centred on the probe and scaled by the neighbours' largest distance from it
// (the estimate is the fit's constant), so that features far from zero keep their
// digits.  A probe with a NaN or infinite element, or fewer than K rows at a defined
// distance, gives NaN for both; a neighbour's target of NaN gives a NaN estimate, and so
// does a WidthFactor of NaN with kwmGauss or kwmLinear.
void EstimateByKNN(TMatrix* DataMat, TVector* Observed, int32_t K, TKnnWMode Mode, double WidthFactor,
                   TVector* Probe, double& Estimate, double& MeanDist);
// For each row of FirstRow..LastRow the mean distance to its K (1..50, at most the rows of
// the range) nearest rows of the range, itself included; stored at the row's position of
// MeanDist.  A row with fewer than K defined distances (a NaN or infinite value) gets NaN.
void MeanDistanceKNN(TMatrix* DataMat, int32_t K, int32_t FirstRow, int32_t LastRow, TVector*& MeanDist);
// exp(-min(D / Width², 20)) with D the squared Euclidean distance of Vec1 and Vec2 (over
// the elements of Vec2), or of Vec and row Row of Mat (over its columns); found without
// overflow or underflow of the squares, so that vectors and a width of 1e200 or 1e-200
// give the kernel of those of 1.  A NaN gives NaN.
double CalcGaussKernel(TVector* Vec1, TVector* Vec2, double Width);
double CalcGaussKernelMat(TVector* Vec, TMatrix* Mat, int32_t Row, double Width);
// k-means with the first ClusterCount rows as initial centres (or, with RandSeed > 0,
// randomly drawn rows); clusters are numbered by decreasing size.  Returns the total
// squared error, 0 when aborted.  Centers holds one cluster per row and one feature per
// column (ClusterCount rows, the data's columns: feature c of cluster k is column c, row
// k); Membership(i) is the cluster number of data row i.  Unused1 and Unused2 are
// accepted and have no effect.  Centers, Membership and ClusterSizes are created
// without owner when nil.  A NaN or infinite value raises EQYRMath2Error ("a value is
// not a finite number") before any output is changed.
double kMeansClustering(TMatrix* DataMat, int32_t Unused1, int32_t Unused2, int32_t ClusterCount,
                        TMatrix*& Centers, TIntVector*& Membership);
double kMeansClustering(TMatrix* DataMat, int32_t Unused1, int32_t Unused2, int32_t ClusterCount, int32_t RandSeed,
                        TMatrix*& Centers, TIntVector*& Membership, TIntVector*& ClusterSizes);
// An estimate of the passes kMeansClustering makes for data of NumObjects rows and
// NumFeatures columns in NumClusters clusters (each pass counts one step of ProcStat):
// an empirical formula, never below 20.  A run may take several times as many passes,
// at most 1001.
int32_t kMeansEstimatedSteps(int32_t NumObjects, int32_t NumFeatures, int32_t NumClusters);
// Reduces the rows FirstRow..LastRow to CenterCount centres by merging the closest pairs
// (weighted by the number of rows merged).  The data matrix is not changed.
// MeanNearestDist is the mean distance of each centre to the nearest other one (each
// search starting at 1e5, which a single centre keeps); NaN when a centre holds a NaN or
// infinite value.
void FindCenters(TMatrix* DataMat, int32_t FirstRow, int32_t LastRow, int32_t CenterCount, TMatrix* Centers,
                 double& MeanNearestDist);
// Hierarchical agglomerative clustering of the rows: Dendrogram (3 columns, n - 1 rows:
// the merged identifiers and the new one), MergeLevels (n - 1) and the drawing positions
// DrawPos (2n - 1).  0, or -1 when aborted.  Outputs are created without owner when nil.
// MergeLevels(s) is the distance of the pair merged in step s, in the units of DistMode,
// as the linkage's update left it: the smallest (cmSingleLink) or largest
// (cmCompleteLink) distance between their members; cmAvgLink the weighted average (each
// of the two merged clusters counts one half, whatever its size), cmUpgma the unweighted
// average over all pairs of members; cmFlexLink the flexible update with FlexWeight.
// cmWard applies the Lance-Williams update of Ward's method to the distances it is given:
// Ward's method (the merge that adds least to the within-cluster sum of squares) needs
// dmEuclidSqr, and its merge levels are then 2 n_g n_h / (n_g + n_h) times the squared
// distance of the two centroids, twice the increase of that sum.  With dmEuclid the same
// update on plain distances is a different method with levels of no such meaning.
int32_t AgglomClustering(TObject* Sender, TMatrix* DataMat, TDistMode DistMode, TClusterMethod LinkMethod,
                         double FlexWeight, TIntMatrix*& Dendrogram, TVector*& MergeLevels, TVector*& DrawPos,
                         TFeedbackProc FeedBackProc, TOnCalcDistanceEvent CalcDistFunc);

// ============================================================================
// Polygons, convex hull and great-circle distance
// ============================================================================
// Polygons are closed implicitly (the last vertex connects to the first); counter-
// clockwise with the y axis pointing up.  Empty arrays raise EQYRMath2Error.  A vertex with
// a NaN coordinate leaves no point inside the polygon and makes the bounding rectangle NaN
// in that coordinate; Convex2DHull refuses a point that is not finite (EQYRMath2Error "a
// value is not a finite number") when it has more than three points to choose from.

bool PointIsInsidePolygon(double x, double y, const TPDblArray& Polygon);
double PolygonArea(const TPDblArray& Polygon);
void OuterRectOfPolygon(const TPDblArray& Polygon, double& MinX, double& MinY, double& MaxX, double& MaxY);
bool PointIsInsideHaldric(double x, double y, const TPDblArray& Hull);
TPDblArray Convex2DHull(const TPDblArray& Points);
// Angles in degrees; the result in the unit of Radius.  The central angle is found from
// its half angle and that of its complement, so that it keeps its precision at every
// separation, for points a millimetre apart as near the antipode.
double SphereGreatCircleDist(double Radius, double Lat1, double Long1, double Lat2, double Long2);

}  // namespace qyr
QYR_PUBLIC_END
