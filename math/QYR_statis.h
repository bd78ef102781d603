// Statistics of the math package: probability distributions and special functions,
// density estimation, statistical tests, a random generator of arbitrary distributions
// and a cross validator.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "base/QYR_qyrbase.h"
#include "platform/Export.h"

QYR_PUBLIC_BEGIN
namespace qyr {

class TVector;
class TIntVector;
class TMatrix;
class TBitFld;

// The exception class of the unit.
class EQYRStatisError : public EQYRError {
 public:
  using EQYRError::EQYRError;
};

// ============================================================================
// Distributions and special functions
// ============================================================================
// Relative accuracy of the special functions (docs/statistics.md): LnGamma is good to
// about 2e-10 from 1e-5 to 20 (its series) and to the last digits elsewhere; LnBeta, Erf, the
// normal distribution and its quantile to about 2e-14; the incomplete gamma and beta
// functions to about 1e-13 at every shape parameter a double can hold (2e-13 in tails
// near the smallest doubles), so that the chi-squared, t and F distributions, their
// densities and quantiles are good to about 1e-12 at any degrees of freedom up to
// 2^31 - 1, also far in the tails: each tail is computed from its own side.  Arguments
// whose result is a limit (huge x, shapes or degrees of freedom) give that limit, never
// NaN; a NaN argument gives NaN.

double nDistriDensity(double x);      // standard normal density
double nDistriIntegral(double x);     // standard normal distribution function
double nDistriQuantile(double p);     // z with Phi(z) = p; 0 for p <= 0 or p >= 1, NaN for NaN
double Erf(double x);
double ErfApprox(double x);           // closed-form approximation, |error| about 1.2e-7
double IncompleteGamma(double x, double a);          // P(a, x); 0 for x <= 0 or a <= 0
double LnGamma(double x);                            // 0 for x <= 0
double LnBeta(double a, double b);                   // 0 when a < 0 or b < 0
double IncompleteBeta(double x, double a, double b); // I_x(a, b); 0 for x < 0, 1 for x > 1
// Exact binomial coefficient; 0 when n < 0, k < 0 or n < k.  A coefficient beyond the
// 32-bit range raises EQYRStatisError.
int32_t BinomCoeff(int32_t n, int32_t k);
double LnBinomCoeff(int32_t n, int32_t k);           // -1 when n < 0, k < 0 or n < k
double WeibullDensity(double x, double beta, double eta);
double HyperGeoDistriDensity(double p, int32_t npop, int32_t nsample, int32_t k);
double FisherTransform(double r);
double FisherTransformInv(double z);
// Half-width of the confidence interval of a mean; n < 1 raises EQYRStatisError.
double ConfidenceInterval(double alpha, double sigma, int32_t n);
// Kernel density estimate on NumIntervals (clamped to 10..10000) + 1 grid points from
// GridLow to GridHigh with a local bandwidth per data point: the mean of the gaps between
// consecutive values within NeighbourWidth of the point, times KernelScale (<= 0 means
// 1); data are sorted in place.  Callback receives the step count and its percentage of
// n + NumIntervals after every data and grid point.
// result is created without owner when nil.  IxMin and IxMax (1-based elements of
// result) are written when a smaller or larger value is found.  Callback may be nil.
void EstimateProbDensity(TVector* data, TVector*& result, double GridLow, double GridHigh, double KernelScale,
                         double NeighbourWidth, int32_t NumIntervals, int32_t& IxMin, int32_t& IxMax,
                         TFeedbackProc Callback);
// Fisher's separation quotient (also declared by the numerical-analysis unit).
double CalcFishQ(double Mean1, double Mean2, double StdDev1, double StdDev2);

// Student t, chi-squared and F distributions.  Degrees of freedom below 1 raise
// EQYRStatisError; quantiles return 0 for p <= 0 or p >= 1 and NaN for a NaN p.
double tDistriDensity(double x, int32_t df);
double tDistriIntegral(double x, int32_t df);        // P(T <= x)
double tDistriQuantile(double p, int32_t df);        // t with P(T <= t) = p
double Chi2DistriDensity(double x, int32_t df);
double chi2DistriIntegral(double x, int32_t df);     // P(X <= x)
double chi2DistriQuantile(double p, int32_t df);
double FDistriDensity(double x, int32_t df1, int32_t df2);
double FDistriIntegral(double x, int32_t df1, int32_t df2);  // P(F <= x)
double FDistriQuantile(double p, int32_t df1, int32_t df2);
// Exact null distribution of the Mann-Whitney statistic U (no ties) for samples of n1
// and n2 values (U counts the pairs in which the value of the first sample is the
// larger; 0 <= U <= n1 n2), to about 1e-15 relative, far tails included.  Large samples
// (n1 n2 above 2e6 or n1 n2 min(n1, n2) above 2e7) use the normal approximation with
// continuity correction.  Sample sizes below 1 raise EQYRStatisError.
double UDistriDensity(int32_t n1, int32_t n2, int32_t u);    // P(U = u)
double UDistriIntegral(int32_t n1, int32_t n2, int32_t u);   // P(U <= u)
double UDistriQuantile(int32_t n1, int32_t n2, double p);    // smallest u with P(U <= u) >= p

// P(T <= x) of the Student t distribution for real (non-integer) degrees of freedom
// df >= 1, as Welch's two-sample t test needs it; infinite df give the normal
// distribution, NaN df NaN.
double tDistriIntegralReal(double x, double df);

// ============================================================================
// Statistical tests
// ============================================================================

// Significance levels 0.20, 0.15, 0.10, 0.05, 0.01 of the Kolmogorov-Smirnov routines.
enum class TSignifLevel { Dot20, Dot15, Dot10, Dot05, Dot01 };
// Significance levels of the Dean-Dixon routines.
enum class TSignifLevelEx { Dot001, Dot002, Dot005, Dot010, Dot020, Dot050, Dot100, Dot200, Dot500 };
// The numeric values of TSignifLevelEx.
extern const std::array<double, 9> NumericSigLevel;
// Variants of the two-sample t test.
enum class TtTestVersion { ttPaired, ttHomoScedastic, ttHeteroScedastic };
enum class TPLSSclMode { scmCenter, scmStandardize };

// Upper critical value of the Dixon ratio for 3 <= n <= 100 (ratio r10 for n = 3..7,
// r11 for 8..10, r21 for 11..13, r22 for 14..100), else -1.
double DeanDixonCriticalValues(int32_t n, TSignifLevelEx level);
// Critical value of the Grubbs statistic; -1 unless 0 < alpha < 1 and n > 2.
double GrubbsCriticalValues(int32_t n, double alpha, bool TwoSided);
// P(D >= d) of the one-sample Kolmogorov-Smirnov statistic of n values: the exact
// distribution (Marsaglia, Tsang and Wang) while s = n d^2 <= 7.24 (<= 3.76 from n = 100
// on), beyond that the closed-form tail 2 exp(-(2.000071 + 0.331 / sqrt n + 1.409 / n) s).
// The tail is within 0.1 % of the exact value where it takes over from n = 100 on; below
// 100 values it takes over at p below 1e-6 and is up to twice the exact value there
// (n = 20: 3.6e-7 for 1.9e-7; n = 50: 17 % above; n = 99: 5 %).  -1 for n < 1; a d
// that is NaN gives NaN.
double KSPValue(int32_t n, double d);
// The d whose p-value equals the level.
double KSQuantile(int32_t n, TSignifLevel level);
// Tabulated (n <= 20) or asymptotic critical value; -1 for invalid arguments.
double KolmogSmir1SampleTestStat(int32_t n, TSignifLevel level);
// Approximate p-value of the Lilliefors statistic D (Dallal and Wilkinson's formula,
// n > 100 scaled to 100); -1 for n < 6.  The constant of 1 / sqrt(n) is the published
// 0.974598, where some texts print 0.97498.  A D that is NaN gives NaN, an infinite D 0.
double LillieforsPValue(int32_t n, double D);
// Approximate critical value of the Lilliefors statistic.
double LillieforsQuantile(int32_t n, double alpha);
// Critical value of the Wilcoxon signed-rank statistic T of n differences (8 <= n <=
// 1000000, 0.0005 <= alpha <= 0.2); -1 for invalid input.  The result is 64-bit: it
// reaches about n^2 / 4, beyond the 32-bit range from about n = 92700 on (2.49e11 for
// n = 10^6).
int64_t WilcoxonSRQuantile(int32_t n, double alpha, bool TwoSided);
// P(number of runs <= runs) of a random sequence of N1 and N2 elements of two kinds.
double ExactRunsTest(int32_t N1, int32_t N2, int32_t runs);
// The prob-percentile (0..100) of data[LowIndex..HighIndex] (0-based): the value at
// position LowIndex + round(prob/100 * count), at most HighIndex, of the ascending
// order of the range.  The range is reordered.  Result 0, or -1 (an index outside the
// array), -3 (HighIndex < LowIndex) or -2 (prob outside 0..100).  A NaN in the range makes
// the percentile NaN (result 0, the range unchanged).
int32_t PercentileOfArray(TDoubleArray& data, double prob, int32_t LowIndex, int32_t HighIndex, double& percentile);

// Dean-Dixon outlier test: the 1-based index of the outlier in data, 0 if none.
int32_t DeanDixonTest(TVector* data, TSignifLevelEx level, double& statistic);
// Grubbs outlier test: the 1-based index of the outlier, 0 if none.  The statistic is the
// largest deviation from the mean in standard deviations, found so that data far from
// zero keep their digits; a NaN or infinite value makes it NaN (and the result 0).
int32_t GrubbsTest(TVector* data, double alpha, double& statistic);
// Kolmogorov-Smirnov statistic D of the data against the standard normal distribution.
// Unless DataSorted, the vector itself is sorted ascending.  A NaN or infinite value
// makes D NaN.
double PerformKSNormalityTest(TVector* data, bool DataSorted);
// D after sorting (unless DataSorted) and standardizing the vector in place; the
// standardization keeps the digits of data far from zero and of data near the ends of
// the double range.  A NaN or infinite value makes D NaN.
double PerformLillieforsTest(TVector* data, bool DataSorted);
// One-way analysis of variance of data(i) in the groups labelled groups(i).  The
// p-value, or -1 (fewer than two groups), -2 (as many groups as values), -3 (no
// variance at all); groups without variance within them but with different means give
// F = 1.7e38 and p = 0.  The sums of squares are taken about the means, so data far from
// zero keep their digits.  A NaN or infinite value makes the sums of squares, F and the
// result NaN.
double Anova1F(TVector* data, TIntVector* groups, double& SSbetween, double& SSwithin, double& SStotal,
               int32_t& dfbetween, int32_t& dfwithin, int32_t& dftotal, double& F);
// Runs test of the bits 0..Size of the field; true when p < 0.05.
bool RunsTest(TBitFld* bits, double& p);
// Runs test of the sequence of values above / not above the median; p = -1 and false
// when the median cannot be computed: a NaN among the values leaves it undefined, and so
// does a median that falls between -infinity and +infinity.
bool RunsTestSerial(TVector* data, double& p);
// Two-sample t test (paired, equal variances, or Welch's unequal variances); the
// p-value, two-sided or one-sided in the direction of the observed difference.  Fewer
// than two values in a sample, paired samples of different sizes, samples without any
// variance (such as two samples of equal values each) and a NaN or infinite value raise
// EQYRStatisError.  Means and variances are taken about the means, so samples far from
// zero keep their digits.
double Perform2SampleTTest(TVector* Data1, TVector* Data2, TtTestVersion Version, bool TwoSided);
// The same, also giving the means and standard deviations of the samples (for the
// paired test: of the two columns), the mean difference, its standard error and the t
// statistic, and the degrees of freedom (Welch's, rounded, for the unequal-variance
// test; the p-value uses the unrounded value).
double Perform2SampleTTest(TVector* Data1, TVector* Data2, TtTestVersion Version, bool TwoSided, double& Mean1,
                           double& Mean2, double& StdDev1, double& StdDev2, double& MeanDiff, double& StdErrDiff,
                           double& tStat, int32_t& df);
// Mann-Whitney U test: returns U of the first sample (the pairs in which its value is
// the larger, ties counting one half); p from the exact distribution when there are no
// ties, else from the normal approximation with tie and continuity correction.
double PerformMannWhitneyUTest(TVector* Data1, TVector* Data2, bool TwoSided, double& p);
// Shapiro-Wilk normality test (Royston's approximation, 3 <= n <= 5000) of the first
// NumData elements (all when NumData <= 0 or larger than the vector): W and its p-value;
// true when p < 0.05.  Too few or too many values, values without variance and a NaN or
// infinite value raise EQYRStatisError.  W does not change when the data are shifted: it
// is taken from the differences of opposite order statistics and the sum of squares about
// the mean.
bool ShapiroWilkTest(TVector* data, int32_t NumData, double& W, double& p);
// Reads the comment of a PLS model file (docs/pls_model.md): true and the comment when
// the file holds a model element with a comment, false otherwise.  A file that cannot be
// read raises EInOutError.
bool LoadPLSModelComment(const std::string& FName, std::string& comment);

// ============================================================================
// Random generator of arbitrary distributions, cross validation
// ============================================================================

// Draws random numbers from a distribution given as a table of relative probabilities
// (heights 0..1) over the interval LowBorder..HighBorder.
class TRandGen : public TComponent {
 public:
  explicit TRandGen(TComponent* AOwner);

  double LowBorder() const { return FLowBorder; }
  void SetLowBorder(double Value) { FLowBorder = Value; }
  double HighBorder() const { return FHighBorder; }
  void SetHighBorder(double Value) { FHighBorder = Value; }
  int32_t Resolution() const { return FResolution; }
  // Clamps n to 10..4000 and resets the table to uniform (all 1.0).
  void SetResolution(int32_t n);

  double GetProbability(int32_t Idx) const;
  void SetProbability(int32_t Idx, double Value);
  double Probability(int32_t Idx) const { return GetProbability(Idx); }
  double GetLambda(int32_t ix) const;
  int32_t IndexOfLambda(double Lambda) const;
  // One random value by rejection sampling (at most 100001 trials).
  double GetRandNum();
  double Random() { return GetRandNum(); }
  void Normalize();
  bool Standardize();

  // Table shapes over the cells' start values.
  void UniformDistri();
  void NormalDistri(double m, double s);
  void WeibullDistri(double beta, double eta);
  void tDistri(int32_t df);
  void Chi2Distri(int32_t df);
  void FDistri(int32_t df1, int32_t df2);

 protected:
  void Allocate(int32_t n, const char* failText);

  double FLowBorder = 0.0;
  double FHighBorder = 0.0;
  int32_t FResolution = 500;
  TDoubleArray FDistVec;
};

using TOnModelApplyRequestEvent =
    std::function<void(TObject* Sender, int32_t PercentDone, const TDoubleArray& Predictors, TDoubleArray& Response)>;
using TOnModelCreateRequestEvent =
    std::function<void(TObject* Sender, int32_t PercentDone, const TIntArray& ObjectList, bool& Success)>;

// Repeated random-test-set cross validation of a model that the host builds and applies
// through events; accumulates the prediction error and the counts of a two-class
// confusion table per response column.
class TCrossValidator : public TComponent {
 public:
  explicit TCrossValidator(TComponent* AOwner);
  ~TCrossValidator() override;

  int32_t SizeTestSet() const { return FTestSize; }
  void SetTestSize(int32_t n);
  void SetSizeTestSet(int32_t n) { SetTestSize(n); }
  bool IsExecuting() const { return FIsRunning; }
  TMatrix* XMat() const { return FXMat; }
  TMatrix* YMat() const { return FYMat; }
  void SetXMat(TMatrix* Value);
  void SetYMat(TMatrix* Value);

  // Runs the validation; true when completed, false when aborted.  Creation requests
  // that keep failing (100 rounds in a row) raise EQYRStatisError.
  bool Execute();
  // Root mean squared error of prediction of response column ix; -1 while the results
  // are invalid.  Raises EQYRStatisError without data.
  double GetRMSEP(int32_t ix) const;
  // True-positive and false-positive rates of response column ix; -1 while the results
  // are invalid.
  double GetTPRate(int32_t ix) const;
  double GetFPRate(int32_t ix) const;

  TOnModelApplyRequestEvent OnModelApplyRequest;
  TOnModelCreateRequestEvent OnModelCreateRequest;
  TOnCheckAbortEvent OnCheckAbort;

  // Rounds in a row whose model creation failed after which Execute gives up.
  static constexpr int32_t MaxFailedRounds = 100;

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void Invalidate();

  int32_t FTestSize = 2;
  TVector* FPress = nullptr;
  bool FIsRunning = false;
  TVector* FTPCnt = nullptr;
  TVector* FFPCnt = nullptr;
  TVector* FTNCnt = nullptr;
  TVector* FFNCnt = nullptr;
  TMatrix* FXMat = nullptr;
  TMatrix* FYMat = nullptr;
};

// The integrand of the expected value of the i-th smallest of n standard normal
// values at x: x n! / ((i-1)! (n-i)!) Phi(x)^(i-1) (1 - Phi(x))^(n-i) phi(x).  0 for
// i outside 1..n.
double ShapiroWilkIntegral(double x, int32_t i, int32_t n);

}  // namespace qyr
QYR_PUBLIC_END
