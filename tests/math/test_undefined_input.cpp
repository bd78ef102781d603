// Input a routine cannot compute from: a NaN (at the first, a middle and the last place),
// an infinity, no values or fewer than the routine needs.  One table per family of
// routines: the statistical tests, the fits, clustering and neighbours, interpolation,
// polygons.  Each row names the input and the answer: NaN (or, from an infinity, NaN or
// an infinity), the refusal (the message of the exception raised), or the value the
// routine defines for that case.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "base/QYR_dstruct.h"
#include "base/QYR_qyrbase.h"
#include "math/QYR_math1.h"
#include "math/QYR_math2.h"
#include "math/QYR_matrix.h"
#include "math/QYR_statis.h"
#include "math/QYR_vector.h"
#include "tests/math/fill.h"
#include "tests/support/values.h"

using namespace qyr;
using qyrtest::kNaN;

namespace {

// Positive infinity only; rows that need the negative one write -kUndefInf.
const double kUndefInf = std::numeric_limits<double>::infinity();

// The answer a row expects.
struct TUndefAnswer {
  // How a result is judged: akNaN wants no exception and a NaN, akNotFinite accepts a NaN or
  // either infinity, akRefusal compares the message of the EQYRError raised, and akValue wants no
  // exception and a result equal to Value under ==.
  enum TKind { akNaN, akNotFinite, akRefusal, akValue } Kind;
  // Read only for akValue.
  double Value;
  // Read only for akRefusal, where it must match the message exactly.
  std::string Message;
};
// Each helper sets the one field its kind reads and leaves the others at 0.0 or empty, so a row is
// written as a single call.
TUndefAnswer AnswerNaN() { return {TUndefAnswer::akNaN, 0.0, {}}; }
TUndefAnswer AnswerNotFinite() { return {TUndefAnswer::akNotFinite, 0.0, {}}; }
TUndefAnswer AnswerRefusal(const std::string& Message) { return {TUndefAnswer::akRefusal, 0.0, Message}; }
TUndefAnswer AnswerIs(double Value) { return {TUndefAnswer::akValue, Value, {}}; }

// A row of a table: Input is the label shown when the row fails, and Run returns the routine's
// answer as a double, so bool and integer results are cast before they are returned.
struct TUndefRow {
  std::string Input;
  std::function<double()> Run;
  TUndefAnswer Want;
};

// Runs the rows in order and judges each by its kind. Every check is an EXPECT, so one failing row
// does not hide the rows after it. Only EQYRError is caught, so any other exception ends the whole
// test.
void CheckUndefRows(const std::vector<TUndefRow>& Rows) {
  for (const TUndefRow& r : Rows) {
    // got keeps 0.0 when Run throws; the messages below then print the raised text instead of this
    // value.
    double got = 0.0;
    std::string raised;
    bool threw = false;
    try {
      got = r.Run();
    } catch (const EQYRError& e) {
      threw = true;
      raised = e.Message();
    }
    switch (r.Want.Kind) {
      case TUndefAnswer::akNaN:
        // A refusal counts as a failure here, as in every kind but akRefusal.
        EXPECT_TRUE(!threw && std::isnan(got)) << r.Input << ": " << (threw ? raised : std::to_string(got));
        break;
      case TUndefAnswer::akNotFinite:
        EXPECT_TRUE(!threw && !std::isfinite(got)) << r.Input << ": " << (threw ? raised : std::to_string(got));
        break;
      case TUndefAnswer::akRefusal:
        // A single string comparison covers both ways to fail. If nothing was raised, the text
        // compared is, for example, "<no exception, 0.500000>" for a result of 0.5, so the report
        // shows what came back instead of a message.
        EXPECT_EQ(threw ? raised : "<no exception, " + std::to_string(got) + ">", r.Want.Message) << r.Input;
        break;
      case TUndefAnswer::akValue:
        // Exact comparison: a wanted NaN could never match under ==, which is why NaN answers use
        // AnswerNaN, and 0.0 also matches -0.0.
        EXPECT_TRUE(!threw && got == r.Want.Value)
            << r.Input << ": " << (threw ? raised : std::to_string(got)) << " for " << r.Want.Value;
        break;
    }
  }
}

// The places a bad value takes in a list of n: first, middle, last.
const char* const kUndefPlaceName[3] = {"first", "middle", "last"};
// Index of place p in a list of n, which must hold at least one value. For the 12 sample values
// this gives 0, 6 and 11; for 4 vertices 0, 2 and 3; for 5 points 0, 2 and 4; for 7 points 0, 3
// and 6.
std::size_t UndefPlace(int p, std::size_t n) { return p == 0 ? 0 : p == 1 ? n / 2 : n - 1; }

// Values with Bad at place p.
std::vector<double> UndefWithBad(std::vector<double> v, int p, double Bad) {
  // v is taken by value, so the caller's list keeps its values.
  v[UndefPlace(p, v.size())] = Bad;
  return v;
}

// Any value that is not NaN is named by its sign alone; the tables pass only NaN and the two
// infinities.
std::string UndefBadName(double Bad) { return std::isnan(Bad) ? "NaN" : Bad > 0 ? "+inf" : "-inf"; }

// Twelve distinct finite values; the middle place, index 6, holds 5.8.
const std::vector<double> kUndefSample = {3.1, 1.4, 4.1, 5.9, 2.6, 5.3, 5.8, 9.7, 9.3, 2.3, 8.4, 6.2};

}  // namespace

// The runs, Grubbs, normality, ANOVA, Dean-Dixon, Shapiro-Wilk and Mann-Whitney tests, and the
// percentile, each with a bad value at each of the three places, then the fixed cases of too few
// values and of bad arguments to the p-value helpers.
TEST(UndefinedInput, StatisticalTests) {
  std::vector<TUndefRow> rows;
  // Besides returning p, this checks that the routine's bool agrees with p lying in [0, 0.05). p
  // starts at 99 so that a p the routine never writes fails the row. A p of -1 must therefore come
  // with a result that is not significant.
  const auto runsP = [](const std::vector<double>& v) {
    TVector d(nullptr);
    qyrtest::SetVec(d, v);
    double p = 99.0;
    const bool significant = RunsTestSerial(&d, p);
    EXPECT_EQ(significant, p >= 0.0 && p < 0.05);
    return p;
  };
  // p runs over the places first, middle and last.
  for (int p = 0; p < 3; ++p) {
    const std::string at = std::string(" at the ") + kUndefPlaceName[p] + " place";
    // v carries the NaN for the tests that are checked with NaN alone; w, below, carries each of
    // the three bad values in turn.
    const std::vector<double> v = UndefWithBad(kUndefSample, p, kNaN);
    // No median: no sequence above and below it (not one run).
    rows.push_back({"RunsTestSerial, NaN" + at, [=] { return runsP(v); }, AnswerIs(-1.0)});
    // GrubbsTest must return 0 and also write a NaN statistic.
    rows.push_back({"GrubbsTest statistic, NaN" + at, [=] {
                      TVector d(nullptr);
                      qyrtest::SetVec(d, v);
                      double s = 0.0;
                      EXPECT_EQ(GrubbsTest(&d, 0.05, s), 0);
                      return s;
                    },
                    AnswerNaN()});
    // NaN, +inf and -inf each give one row per test at this place.
    for (double bad : {kNaN, kUndefInf, -kUndefInf}) {
      const std::vector<double> w = UndefWithBad(kUndefSample, p, bad);
      rows.push_back({"PerformKSNormalityTest, " + UndefBadName(bad) + at, [=] {
                        TVector d(nullptr);
                        qyrtest::SetVec(d, w);
                        return PerformKSNormalityTest(&d, false);
                      },
                      AnswerNaN()});
      rows.push_back({"PerformLillieforsTest, " + UndefBadName(bad) + at, [=] {
                        TVector d(nullptr);
                        qyrtest::SetVec(d, w);
                        return PerformLillieforsTest(&d, false);
                      },
                      AnswerNaN()});
      // The groups are i % 3 for i = 1..12, so labels 1, 2, 0 repeat and each group gets four
      // values.
      rows.push_back({"Anova1F, " + UndefBadName(bad) + at, [=] {
                        TVector d(nullptr);
                        qyrtest::SetVec(d, w);
                        TIntVector g(nullptr);
                        g.Resize(d.NrOfElem());
                        for (int32_t i = 1; i <= d.NrOfElem(); ++i) g.SetVal(i, i % 3);
                        // These outputs are not read; only the F value returned is judged.
                        double b, in, t, F;
                        int32_t db, dw, dt;
                        return Anova1F(&d, &g, b, in, t, db, dw, dt, F);
                      },
                      AnswerNaN()});
      rows.push_back({"DeanDixonTest, " + UndefBadName(bad) + at, [=] {
                        TVector d(nullptr);
                        qyrtest::SetVec(d, w);
                        double s;
                        // The count returned is not used: the row expects the refusal.
                        return double(DeanDixonTest(&d, TSignifLevelEx::Dot050, s));
                      },
                      AnswerRefusal("DeanDixonTest: a value is not a finite number")});
      rows.push_back({"ShapiroWilkTest, " + UndefBadName(bad) + at, [=] {
                        TVector d(nullptr);
                        qyrtest::SetVec(d, w);
                        double W, pv;
                        return double(ShapiroWilkTest(&d, 0, W, pv));
                      },
                      AnswerRefusal("ShapiroWilkTest: a value is not a finite number")});
      // Only the first sample holds the bad value; the second is the clean sample, so the refusal
      // comes from a itself.
      rows.push_back({"PerformMannWhitneyUTest, " + UndefBadName(bad) + at, [=] {
                        TVector a(nullptr), b(nullptr);
                        qyrtest::SetVec(a, w);
                        qyrtest::SetVec(b, kUndefSample);
                        double pv;
                        return PerformMannWhitneyUTest(&a, &b, true, pv);
                      },
                      AnswerRefusal("PerformMannWhitneyUTest: a value is not a finite number")});
    }
    // The median (50) over the whole index range 0 to size - 1; the routine must return 0 and
    // write a NaN.
    rows.push_back({"PercentileOfArray, NaN" + at, [=] {
                      TDoubleArray a = v;
                      double q = 0.0;
                      // The last index is size - 1, so the range covers every value, including the
                      // NaN at the last place.
                      EXPECT_EQ(PercentileOfArray(a, 50.0, 0, static_cast<int32_t>(a.size()) - 1, q), 0);
                      return q;
                    },
                    AnswerNaN()});
  }
  // Cases that are not repeated per place. The +inf row takes its wanted value from the same call
  // with 1e300 at the middle place, so an infinity among finite values must give the same p as a
  // huge finite value.
  const std::vector<TUndefRow> fixed = {
      // The runs test: a median between -infinity and +infinity is undefined as well; a
      // single value, or values that are all equal, make one run, whose p is 0.
      {"RunsTestSerial, -inf and +inf", [=] { return runsP({-kUndefInf, kUndefInf}); }, AnswerIs(-1.0)},
      {"RunsTestSerial, one value", [=] { return runsP({2.5}); }, AnswerIs(0.0)},
      {"RunsTestSerial, three equal values", [=] { return runsP({5, 5, 5}); }, AnswerIs(0.0)},
      {"RunsTestSerial, +inf among finite values", [=] { return runsP(UndefWithBad(kUndefSample, 1, kUndefInf)); },
       AnswerIs(runsP(UndefWithBad(kUndefSample, 1, 1e300)))},
      {"KSPValue(10, NaN)", [] { return KSPValue(10, kNaN); }, AnswerNaN()},
      {"KSPValue(0, 0.3)", [] { return KSPValue(0, 0.3); }, AnswerIs(-1.0)},
      {"KSPValue(12, 0)", [] { return KSPValue(12, 0.0); }, AnswerIs(1.0)},
      {"LillieforsPValue(10, NaN)", [] { return LillieforsPValue(10, kNaN); }, AnswerNaN()},
      {"LillieforsPValue(200, NaN)", [] { return LillieforsPValue(200, kNaN); }, AnswerNaN()},
      {"LillieforsPValue(10, +inf)", [] { return LillieforsPValue(10, kUndefInf); }, AnswerIs(0.0)},
      {"LillieforsPValue(5, NaN)", [] { return LillieforsPValue(5, kNaN); }, AnswerIs(-1.0)},
      {"LillieforsPValue(20, 1e-6)", [] { return LillieforsPValue(20, 1e-6); }, AnswerIs(1.0)},
      {"WilcoxonSRQuantile(20, NaN)", [] { return double(WilcoxonSRQuantile(20, kNaN, true)); }, AnswerIs(-1.0)},
      {"WilcoxonSRQuantile(200, NaN)", [] { return double(WilcoxonSRQuantile(200, kNaN, false)); }, AnswerIs(-1.0)},
      {"GrubbsCriticalValues(10, NaN)", [] { return GrubbsCriticalValues(10, kNaN, true); }, AnswerIs(-1.0)},
      {"DeanDixonTest, two values", [] {
         // Two values are below what the Dean-Dixon test accepts.
         TVector d(nullptr);
         qyrtest::SetVec(d, {1, 2});
         double s;
         return double(DeanDixonTest(&d, TSignifLevelEx::Dot050, s));
       },
       AnswerRefusal("DeanDixonTest: number of data points is too low")},
      {"GrubbsTest, three values", [] {
         // Three values are below what the Grubbs test accepts.
         TVector d(nullptr);
         qyrtest::SetVec(d, {1, 2, 3});
         double s;
         return double(GrubbsTest(&d, 0.05, s));
       },
       AnswerRefusal("GrubbsTest: number of data points is too low")},
  };
  // The fixed rows run after the per-place rows; the order only changes the order of the reports.
  rows.insert(rows.end(), fixed.begin(), fixed.end());
  // Every row of the statistical tests is judged in a single pass.
  CheckUndefRows(rows);
}

// The ten fits and coefficients of a curve fit, each with a NaN or an infinity in x or in y at
// each place, then the fixed cases of too few points.
TEST(UndefinedInput, Fits) {
  // Seven points with ascending x; y is close to a rising curve, so every fit is defined when the
  // data are clean.
  const std::vector<double> xs = {0.5, 1.1, 1.9, 2.4, 3.3, 4.0, 4.6};
  const std::vector<double> ys = {1.2, 1.9, 3.7, 3.1, 6.8, 9.5, 12.1};
  // A fit of the points, NaN or infinity at a place of x or of y.
  const auto fitOf = [](const std::vector<double>& x, const std::vector<double>& y,
                        const std::function<double(TCurveFit&)>& fit) {
    // A fresh fit object for each call, so no sums are carried from one row to the next.
    TCurveFit f(nullptr);
    for (std::size_t i = 0; i < x.size(); ++i) f.EnterStatValue(x[i], y[i]);
    return fit(f);
  };
  // A named way to run one fit and reduce it to a single number.
  struct TFitCase {
    const char* Name;
    std::function<double(TCurveFit&)> Fit;
  };
  // The fixed rows below pick these cases by position (fits[0] to fits[9]), so reordering this
  // list changes which fit those rows run.
  const std::vector<TFitCase> fits = {
      {"CalcLinFit", [](TCurveFit& f) { double k, d, q; f.CalcLinFit(k, d, q); return k; }},
      {"CalcParabolFit", [](TCurveFit& f) { double a, b, c, q; f.CalcParabolFit(a, b, c, q); return c; }},
      {"CalcPolyFit", [](TCurveFit& f) {
         // A degree 2 fit fills three coefficients; with a bad point the fit must report failure,
         // and the highest coefficient is returned.
         double k[3], q;
         bool ns;
         EXPECT_FALSE(f.CalcPolyFit(2, k, q, ns));
         return k[2];
       }},
      {"CalcCenteredPolyFit", [](TCurveFit& f) {
         // s starts at 0.0 before the call; the linear coefficient is the one returned.
         double k[3], q, s = 0.0;
         bool ns;
         EXPECT_FALSE(f.CalcCenteredPolyFit(2, k, s, q, ns));
         return k[1];
       }},
      {"CalcCircleFit", [](TCurveFit& f) { double r, dx, dy; f.CalcCircleFit(r, dx, dy); return r; }},
      {"CalcPowerFit", [](TCurveFit& f) { double a, b, q; f.CalcPowerFit(a, b, q); return b; }},
      {"CalcGaussFit", [](TCurveFit& f) { double a, b, c, q; f.CalcGaussFit(a, b, c, q); return b; }},
      {"CalcAnovaReg F", [](TCurveFit& f) {
         // Only F is returned; the degrees of freedom and the sums of squares are not read.
         int32_t a, b, c;
         double e, r, t, me, mr, F;
         f.CalcAnovaReg(1, true, a, b, c, e, r, t, me, mr, F);
         return F;
       }},
      {"correlation", [](TCurveFit& f) { return f.GetRxy(); }},
      {"Spearman's coefficient", [](TCurveFit& f) { return f.GetSpearman(); }},
  };
  // Rows for 3 places, x or y, and NaN or +inf, times 10 fits, less Spearman for the 6 infinity
  // variants: 114 rows.
  std::vector<TUndefRow> rows;
  for (int p = 0; p < 3; ++p)
    for (int inY = 0; inY < 2; ++inY)
      for (double bad : {kNaN, kUndefInf}) {
        // The bad value goes into one coordinate only; the other list stays clean.
        const std::vector<double> x = inY ? xs : UndefWithBad(xs, p, bad), y = inY ? UndefWithBad(ys, p, bad) : ys;
        const std::string at = " in " + UndefBadName(bad) + (inY ? " y" : " x") + " at the " + kUndefPlaceName[p] + " place";
        for (const TFitCase& c : fits) {
          // Ranks take an infinity as the largest value.
          if (bad == kUndefInf && c.Name == std::string("Spearman's coefficient")) continue;
          // A NaN must give NaN; an infinity may give NaN or an infinity.
          rows.push_back({c.Name + at, [=] { return fitOf(x, y, c.Fit); }, std::isnan(bad) ? AnswerNaN() : AnswerNotFinite()});
        }
      }
  // Returns a row body that fits only the first n of the seven points; n = 0 gives an empty fit.
  const auto few = [&](std::size_t n, const std::function<double(TCurveFit&)>& fit) {
    return [=] {
      return fitOf(std::vector<double>(xs.begin(), xs.begin() + static_cast<std::ptrdiff_t>(n)),
                   std::vector<double>(ys.begin(), ys.begin() + static_cast<std::ptrdiff_t>(n)), fit);
    };
  };
  const std::vector<TUndefRow> fixed = {
      // No points: no polynomial (not y = 0 reported as a fit).
      {"CalcPolyFit, no points", few(0, fits[2].Fit), AnswerRefusal("CalcPolyFit: not enough data points")},
      {"CalcCenteredPolyFit, no points", few(0, fits[3].Fit), AnswerRefusal("CalcCenteredPolyFit: not enough data points")},
      {"CalcLinFit, one point", few(1, fits[0].Fit), AnswerRefusal("CalcLinFit: not enough data points")},
      {"CalcParabolFit, two points", few(2, fits[1].Fit), AnswerRefusal("CalcParabolFit: not enough data points")},
      {"CalcCircleFit, two points", few(2, fits[4].Fit), AnswerRefusal("CalcCircleFit: not enough data points")},
      {"CalcPowerFit, one point", few(1, fits[5].Fit), AnswerRefusal("CalcPowerFit: the data do not determine the fit")},
      {"CalcGaussFit, two points", few(2, fits[6].Fit), AnswerRefusal("CalcGaussFit: not enough data points")},
      {"CubicSpline, one point", few(1, [](TCurveFit& f) { return f.CubicSpline(1.0); }),
       AnswerRefusal("CubicSpline: not enough data points")},
      {"CalcMeanDegrees, no points", few(0, [](TCurveFit& f) { return f.CalcMeanDegrees(1); }),
       AnswerRefusal("CalcMeanDegrees: the mean direction is undefined")},
      // What the fits define for few points: a polynomial through one point marks its
      // degenerate design; deviations and correlations of two points are 0.
      {"CalcPolyFit, one point", few(1, [](TCurveFit& f) {
         // The one point is (0.5, 1.2). The fit must succeed and mark the design as degenerate,
         // and the line is evaluated at that point's x, so whatever the slope, the result must be
         // its y, 1.2.
         double k[2], q;
         bool ns = false;
         EXPECT_TRUE(f.CalcPolyFit(1, k, q, ns));
         EXPECT_TRUE(ns);
         return k[0] + k[1] * 0.5;
       }),
       AnswerIs(1.2)},
      {"standard deviation of x, two points", few(2, [](TCurveFit& f) { return f.GetStdDevX(); }), AnswerIs(0.0)},
      {"correlation, two points", few(2, fits[8].Fit), AnswerIs(0.0)},
      {"Spearman's coefficient, two points", few(2, fits[9].Fit), AnswerIs(0.0)},
      {"Kendall's p, two points", few(2, [](TCurveFit& f) {
         // With two points both tau and its p must be 0.
         double p;
         EXPECT_EQ(f.KendallsTau(p), 0.0);
         return p;
       }),
       AnswerIs(0.0)},
      {"CubicSpline, x of NaN", [=] {
         // UndefPlace(1, 7) is 3, so the NaN replaces x = 2.4.
         return fitOf(UndefWithBad(xs, 1, kNaN), ys, [](TCurveFit& f) { return f.CubicSpline(1.0); });
       },
       AnswerRefusal("CubicSpline: a value is not a finite number")},
      {"MultiLinReg, NaN", [] {
         // Four rows of two predictors, with a NaN in the second predictor of the second row.
         TMatrix X(nullptr);
         qyrtest::SetRows(X, {{1, 2}, {2, kNaN}, {3, 1}, {4, 5}});
         TVector y(nullptr), c(nullptr), dc(nullptr);
         qyrtest::SetVec(y, {1, 2, 3, 4});
         bool ns;
         MultiLinReg(&X, &y, &c, &dc, ns);
         // Never reached when the refusal is raised as the row expects.
         return c.GetVal(1);
       },
       AnswerRefusal("MultiLinReg: a value is not a finite number")},
  };
  rows.insert(rows.end(), fixed.begin(), fixed.end());
  CheckUndefRows(rows);
}

// Centre search, k-nearest neighbours, k-means, agglomerative clustering and the Gauss kernel on
// rows that hold a NaN or an infinity, then the fixed cases.
TEST(UndefinedInput, ClusteringAndNeighbours) {
  // Six rows of two coordinates; the bad value replaces the second coordinate of row 0, 3 or 5.
  const std::vector<std::vector<double>> kRows = {{0, 0}, {1, 0}, {0, 2}, {5, 5}, {6, 5}, {9, 1}};
  const auto withBad = [&](int p, double bad) {
    std::vector<std::vector<double>> r = kRows;
    r[UndefPlace(p, r.size())][1] = bad;
    return r;
  };
  // c holds Centers rows of two columns; d starts at -1, so a distance the routine leaves
  // unwritten shows as -1.
  const auto meanNearest = [](const std::vector<std::vector<double>>& r, int32_t Centers) {
    TMatrix m(nullptr), c(nullptr);
    qyrtest::SetRows(m, r);
    c.Resize(2, Centers);
    double d = -1.0;
    FindCenters(&m, 1, m.NrOfRows(), Centers, &c, d);
    return d;
  };
  // Row i gets the target 10 * i. With rows {0}, {1}, {2}, a probe of 1 and K = 5, K drops to 3
  // and the average estimate is (10 + 20 + 30) / 3 = 20.
  const auto estimate = [](const std::vector<std::vector<double>>& r, TKnnWMode Mode, double Width,
                           const std::vector<double>& Probe, int32_t K) {
    TMatrix m(nullptr);
    qyrtest::SetRows(m, r);
    TVector obs(nullptr), probe(nullptr);
    obs.Resize(m.NrOfRows());
    for (int32_t i = 1; i <= m.NrOfRows(); ++i) obs.SetVal(i, 10.0 * i);
    qyrtest::SetVec(probe, Probe);
    double e, md;
    EstimateByKNN(&m, &obs, K, Mode, Width, &probe, e, md);
    return e;
  };
  // The loop below adds 6 rows for each of the 3 places and 2 bad values.
  std::vector<TUndefRow> rows;
  for (int p = 0; p < 3; ++p)
    for (double bad : {kNaN, kUndefInf}) {
      // r is copied into each row body, so every row reads the matrix of its own variant.
      const auto r = withBad(p, bad);
      const std::string at = ", " + UndefBadName(bad) + " at the " + kUndefPlaceName[p] + " place";
      // The row that is not finite stays a centre, at no defined distance from the others.
      rows.push_back({"FindCenters mean nearest distance, 3 centres" + at, [=] { return meanNearest(r, 3); }, AnswerNaN()});
      rows.push_back({"FindCenters mean nearest distance, 1 centre" + at, [=] { return meanNearest(r, 1); }, AnswerNaN()});
      rows.push_back({"MeanDistanceKNN of that row" + at, [=] {
                        TMatrix m(nullptr);
                        qyrtest::SetRows(m, r);
                        TVector* md = nullptr;
                        MeanDistanceKNN(&m, 2, 1, m.NrOfRows(), md);
                        // The vector is indexed from 1, so the bad row at index 3 is read at
                        // position 4.
                        const double v = md->GetVal(static_cast<int32_t>(UndefPlace(p, r.size())) + 1);
                        delete md;
                        return v;
                      },
                      AnswerNaN()});
      rows.push_back({"kMeansClustering" + at, [=] {
                        TMatrix m(nullptr);
                        qyrtest::SetRows(m, r);
                        TMatrix* c = nullptr;
                        TIntVector* memb = nullptr;
                        // The routine is expected to raise before it returns, so c and memb are
                        // left unread.
                        return kMeansClustering(&m, 0, 0, 2, c, memb);
                      },
                      AnswerRefusal("kMeansClustering: a value is not a finite number")});
      // The last merge level: NaN from a NaN, +inf from an infinity.
      rows.push_back({"AgglomClustering, last merge level" + at, [=] {
                        TMatrix m(nullptr);
                        qyrtest::SetRows(m, r);
                        TIntMatrix* dend = nullptr;
                        TVector *levels = nullptr, *pos = nullptr;
                        AgglomClustering(nullptr, &m, TDistMode::dmEuclid, TClusterMethod::cmSingleLink, 0.5, dend,
                                         levels, pos, nullptr, nullptr);
                        // The last element of levels is the height of the final merge.
                        const double v = levels->GetVal(levels->NrOfElem());
                        delete dend;
                        delete levels;
                        delete pos;
                        return v;
                      },
                      std::isnan(bad) ? AnswerNaN() : AnswerIs(kUndefInf)});
      // The bad value is in the first vector only, among the twelve sample values.
      rows.push_back({"CalcGaussKernel" + at, [=] {
                        TVector a(nullptr), b(nullptr);
                        qyrtest::SetVec(a, UndefWithBad(kUndefSample, p, bad));
                        qyrtest::SetVec(b, kUndefSample);
                        return CalcGaussKernel(&a, &b, 1.0);
                      },
                      // Vectors infinitely far apart are far apart: exp(-20).
                      std::isnan(bad) ? AnswerNaN() : AnswerIs(std::exp(-20.0))});
    }
  // Finite rows, or arguments that are out of range.
  const std::vector<TUndefRow> fixed = {
      // A single centre of finite rows keeps the start of the search.
      {"FindCenters mean nearest distance, 1 centre of finite rows", [=] { return meanNearest(kRows, 1); }, AnswerIs(1e5)},
      {"EstimateByKNN, Gauss weights of width NaN", [=] { return estimate(kRows, TKnnWMode::kwmGauss, kNaN, {1, 1}, 3); },
       AnswerNaN()},
      {"EstimateByKNN, linear weights of width NaN",
       [=] { return estimate(kRows, TKnnWMode::kwmLinear, kNaN, {1, 1}, 3); }, AnswerNaN()},
      {"EstimateByKNN, probe of NaN", [=] { return estimate(kRows, TKnnWMode::kwmAverage, 1.0, {1, kNaN}, 3); },
       AnswerNaN()},
      // K is lowered to the rows there are: the average of all targets.
      {"EstimateByKNN, K above the rows", [=] { return estimate({{0}, {1}, {2}}, TKnnWMode::kwmAverage, 1.0, {1}, 5); },
       AnswerIs(20.0)},
      {"kMeansClustering, more clusters than rows", [=] {
         // Two rows cannot form three clusters.
         TMatrix m(nullptr);
         qyrtest::SetRows(m, {{0}, {1}});
         TMatrix* c = nullptr;
         TIntVector* memb = nullptr;
         return kMeansClustering(&m, 0, 0, 3, c, memb);
       },
       AnswerRefusal("kMeansClustering: number of clusters is greater than number of objects")},
      {"AgglomClustering, one row", [=] {
         // A single row leaves nothing to merge.
         TMatrix m(nullptr);
         qyrtest::SetRows(m, {{1, 2}});
         TIntMatrix* dend = nullptr;
         TVector *levels = nullptr, *pos = nullptr;
         return double(AgglomClustering(nullptr, &m, TDistMode::dmEuclid, TClusterMethod::cmSingleLink, 0.5, dend,
                                        levels, pos, nullptr, nullptr));
       },
       AnswerRefusal("AgglomClustering: at least two objects are needed")},
  };
  // The fixed rows run after the per-variant rows.
  rows.insert(rows.end(), fixed.begin(), fixed.end());
  // Every row of clustering and neighbours is judged in a single pass.
  CheckUndefRows(rows);
}

// Table lookups with NaN or infinite positions, ranges or samples, the refusals of tables that are
// too small or of an empty range, and a polynomial at NaN.
TEST(UndefinedInput, Interpolation) {
  // Three samples; the same values also as integers, to cover the integer form of InterpolTable.
  const TDoubleArray t = {1, 2, 4};
  const TIntArray ti = {1, 2, 4};
  const TDouble2DArray xy = {{0, 1, 2}, {1, 2, 4}};
  // The rows are fixed; no per-place loop is needed here.
  const std::vector<TUndefRow> rows = {
      // A NaN position is never turned into an index of the table.
      {"InterpolTable(NaN, 0, 2)", [=] { return InterpolTable(kNaN, 0, 2, t); }, AnswerNaN()},
      {"InterpolTable(1, NaN, 2)", [=] { return InterpolTable(1, kNaN, 2, t); }, AnswerNaN()},
      {"InterpolTable(1, 0, NaN)", [=] { return InterpolTable(1, 0, kNaN, t); }, AnswerNaN()},
      {"InterpolTable(1, -inf, 2)", [=] { return InterpolTable(1, -kUndefInf, 2, t); }, AnswerNaN()},
      {"InterpolTable(1, -inf, +inf)", [=] { return InterpolTable(1, -kUndefInf, kUndefInf, t); }, AnswerNaN()},
      {"InterpolTable of integers (NaN, 0, 2)", [=] { return InterpolTable(kNaN, 0, 2, ti); }, AnswerNaN()},
      {"InterpolTable(1.5, 0, 2), sample NaN in use", [] { return InterpolTable(1.5, 0, 2, TDoubleArray{1, 2, kNaN}); },
       AnswerNaN()},
      // Infinite positions are extrapolated along the end segment.
      {"InterpolTable(+inf, 0, 2)", [=] { return InterpolTable(kUndefInf, 0, 2, t); }, AnswerIs(kUndefInf)},
      {"InterpolTable(-inf, 0, 2)", [=] { return InterpolTable(-kUndefInf, 0, 2, t); }, AnswerIs(-kUndefInf)},
      {"InterpolTable(+inf, 2, 0)", [=] { return InterpolTable(kUndefInf, 2, 0, t); }, AnswerIs(-kUndefInf)},
      {"InterpolTable, one sample", [] { return InterpolTable(0.5, 0, 1, TDoubleArray{1}); },
       AnswerRefusal("InterpolTable: pivot array must contain at least 2 values")},
      {"InterpolTable, range NaN to NaN", [=] { return InterpolTable(0.5, kNaN, kNaN, t); }, AnswerNaN()},
      {"InterpolTable, range 1 to 1", [=] { return InterpolTable(0.5, 1, 1, t); },
       AnswerRefusal("InterpolTable: specified range of pivot array is zero")},
      {"InterpolXYTable(NaN)", [=] { return InterpolXYTable(kNaN, xy); }, AnswerNaN()},
      {"InterpolXYTable(+inf)", [=] { return InterpolXYTable(kUndefInf, xy); }, AnswerIs(kUndefInf)},
      {"InterpolXYTable, one row", [] { return InterpolXYTable(0.5, TDouble2DArray{{1}, {2}}); },
       AnswerRefusal("InterpolXYTable: pivot array must contain at least 2 rows")},
      {"Polynomial at NaN", [] { return Polynomial(std::vector<double>{1, 2}, 1, kNaN); }, AnswerNaN()},
  };
  // Every interpolation row is judged in a single pass.
  CheckUndefRows(rows);
}

// Area, point-in-polygon tests, the bounding rectangle and the convex hull with a NaN or an
// infinity at a vertex, then empty and tiny inputs and the great-circle distance.
TEST(UndefinedInput, Polygons) {
  // The unit square; the largest value of each coordinate is 1.
  const TPDblArray square = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  // A 2 by 2 square with its centre (1, 1) as a fifth point.
  const TPDblArray five = {{0, 0}, {2, 0}, {2, 2}, {0, 2}, {1, 1}};
  std::vector<TUndefRow> rows;
  for (int p = 0; p < 3; ++p)
    for (int inY = 0; inY < 2; ++inY) {
      // A fresh copy of the square for each variant; the NaN goes into x or into y of a single
      // vertex.
      TPDblArray poly = square;
      (inY ? poly[UndefPlace(p, 4)].Y : poly[UndefPlace(p, 4)].X) = kNaN;
      const std::string at = std::string(inY ? ", y" : ", x") + " of NaN at the " + kUndefPlaceName[p] + " vertex";
      rows.push_back({"PolygonArea" + at, [=] { return PolygonArea(poly); }, AnswerNaN()});
      // A polygon with a vertex nowhere encloses no point.
      for (TPointDouble q : {TPointDouble{0.5, 0.5}, TPointDouble{0.9, 0.2}, TPointDouble{0.2, 0.9}})
        rows.push_back({"PointIsInsidePolygon(" + std::to_string(q.X) + ", " + std::to_string(q.Y) + ")" + at,
                        [=] { return double(PointIsInsidePolygon(q.X, q.Y, poly)); }, AnswerIs(0.0)});
      // The centre (0.5, 0.5) must not count as inside either.
      rows.push_back({"PointIsInsideHaldric" + at, [=] { return double(PointIsInsideHaldric(0.5, 0.5, poly)); },
                      AnswerIs(0.0)});
      // The extremes of the coordinate that holds the NaN are NaN, the other's stay.
      const auto rect = [poly](int Which) {
        double r[4];
        OuterRectOfPolygon(poly, r[0], r[1], r[2], r[3]);
        return r[Which];
      };
      // The minimum of the coordinate that holds the NaN.
      rows.push_back({"OuterRectOfPolygon, min" + at, [=] { return rect(inY ? 1 : 0); }, AnswerNaN()});
      // The maximum of that coordinate.
      rows.push_back({"OuterRectOfPolygon, max" + at, [=] { return rect(inY ? 3 : 2); }, AnswerNaN()});
      // The unit square puts the other coordinate's maximum at 1.
      rows.push_back({"OuterRectOfPolygon, max of the other coordinate" + at, [=] { return rect(inY ? 2 : 3); },
                      AnswerIs(1.0)});
      // NaN and +inf both make the hull of five points refuse.
      for (double bad : {kNaN, kUndefInf}) {
        // A fresh copy of the five points for each bad value.
        TPDblArray pts = five;
        (inY ? pts[UndefPlace(p, 5)].Y : pts[UndefPlace(p, 5)].X) = bad;
        rows.push_back({"Convex2DHull" + std::string(inY ? ", y" : ", x") + " of " + UndefBadName(bad) + " at the " +
                            kUndefPlaceName[p] + " point",
                        [=] { return double(Convex2DHull(pts).size()); },
                        AnswerRefusal("Convex2DHull: a value is not a finite number")});
      }
    }
  // Bad query points on a clean square, tiny polygons, and the great-circle distance.
  const std::vector<TUndefRow> fixed = {
      {"PointIsInsidePolygon(NaN, 0.5)", [=] { return double(PointIsInsidePolygon(kNaN, 0.5, square)); }, AnswerIs(0.0)},
      {"PointIsInsidePolygon(0.5, NaN)", [=] { return double(PointIsInsidePolygon(0.5, kNaN, square)); }, AnswerIs(0.0)},
      {"PointIsInsideHaldric(NaN, 0.5)", [=] { return double(PointIsInsideHaldric(kNaN, 0.5, square)); }, AnswerIs(0.0)},
      // Three points or fewer are the hull as given.
      {"Convex2DHull of three points, one NaN", [] {
         // The NaN point is still one of the three returned.
         return double(Convex2DHull(TPDblArray{{0, 0}, {kNaN, 1}, {1, 0}}).size());
       },
       AnswerIs(3.0)},
      {"PolygonArea, no vertex", [] { return PolygonArea(TPDblArray{}); },
       AnswerRefusal("PolygonArea: the point array is empty")},
      {"PointIsInsidePolygon, no vertex", [] { return double(PointIsInsidePolygon(0, 0, TPDblArray{})); },
       AnswerRefusal("PointIsInsidePolygon: the point array is empty")},
      {"Convex2DHull, no point", [] { return double(Convex2DHull(TPDblArray{}).size()); },
       AnswerRefusal("Convex2DHull: the point array is empty")},
      {"PolygonArea, one vertex", [] { return PolygonArea(TPDblArray{{3, 4}}); }, AnswerIs(0.0)},
      {"SphereGreatCircleDist, latitude NaN", [] { return SphereGreatCircleDist(1, kNaN, 0, 0, 0); }, AnswerNaN()},
      {"SphereGreatCircleDist, longitude +inf", [] { return SphereGreatCircleDist(1, 0, kUndefInf, 0, 0); }, AnswerNaN()},
  };
  // Fixed rows are judged after the per-vertex rows.
  rows.insert(rows.end(), fixed.begin(), fixed.end());
  // Every polygon row is judged in a single pass.
  CheckUndefRows(rows);
}
