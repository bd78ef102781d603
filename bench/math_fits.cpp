// The tests, regressions and curve-fit statistics that take their moments from the
// library's one method and fit in centred variables, against the former routines (raw
// sums, raw powers; bench/peers/former_statistics.h) and, where it does the same work,
// the GNU Scientific Library: 10^5 values about 10^8 (the analysis of variance about 10^4,
// the Shapiro-Wilk test at its limit of 5000).  After the runs two tables of CPU-time ratios: present / former, and
// present / GSL.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <functional>
#include <random>
#include <vector>

#include "bench/bench_main.h"
#include "bench/peers/former_statistics.h"
#include "math/QYR_math2.h"
#include "math/QYR_matrix.h"
#include "math/QYR_statis.h"
#include "math/QYR_vector.h"
#ifdef QYR_HAVE_GSL
#include <gsl/gsl_cdf.h>
#include <gsl/gsl_multifit.h>
#include <gsl/gsl_statistics_double.h>
#endif

using namespace qyr;

namespace {

constexpr int kN = 100000, kPredictors = 5, kShapiro = 5000;
constexpr double kOffset = 1e8;
// The analysis of variance runs on data about 10^4, where the former routine's F is still
// right to 6 digits: the p-value's cost depends on F, and the former F far from zero is
// far off.
constexpr double kAnovaOffset = 1e4;

// Normal deviates, the same on every machine.
struct TNormal {
  std::mt19937_64 gen;
  explicit TNormal(uint64_t seed) : gen(seed) {}
  double operator()() {
    // Takes the top 53 bits of each draw as a uniform in [0, 1). a is one minus that, so it lies
    // in (0, 1] and log(a) stays finite. Each call uses two draws and the cosine branch of
    // Box-Muller only, giving one deviate per call.
    const double a = 1.0 - static_cast<double>(gen() >> 11) * 0x1p-53, b = static_cast<double>(gen() >> 11) * 0x1p-53;
    return std::sqrt(-2.0 * std::log(a)) * std::cos(6.283185307179586 * b);
  }
};

// Holds every input the benchmarks share, built once through Data(). Each present object and its
// former counterpart (fit and formerFit, expFit and formerExpFit) are fed the same points in the
// same order, so each pair of benchmarks works on identical values.
struct TData {
  std::vector<double> x, y, a, b;  // x, y: pairs; a, b: the two samples of the t test
  TVector va{nullptr}, vb{nullptr}, all{nullptr}, shapiro{nullptr};
  TIntVector groups{nullptr};
  TMatrix points{nullptr}, design{nullptr};  // (x, y) columns; the predictors
  TVector target{nullptr};
  TCurveFit fit{nullptr};
  bench::former::TCurveFitSums formerFit;
  // Points of an exponential curve at the same x, so that its constant k0 is a double.
  TCurveFit expFit{nullptr};
  bench::former::TCurveFitSums formerExpFit;
  TData() {
    // All of the main data comes from this one stream, in the order the loop below calls z(): y,
    // a, b, all, the design columns, target, then the Shapiro values after the loop. Reordering
    // any draw changes every later value.
    TNormal z(20261215);
    x.resize(kN);
    y.resize(kN);
    a.resize(kN);
    b.resize(kN);
    points.Resize(2, kN);
    design.Resize(kPredictors, kN);
    target.Resize(kN);
    va.Resize(kN);
    vb.Resize(kN);
    all.Resize(kN);
    groups.Resize(kN);
    for (int i = 0; i < kN; ++i) {
      // u runs from 0 to just under 10 in steps of 1e-4. For example, i = 50000 gives u = 5, x =
      // 10^8 + 5 and y = 3 + 5 - 5 + 1.25 = 4.25 plus noise.
      const double u = 10.0 * i / kN;
      x[static_cast<std::size_t>(i)] = kOffset + u;
      y[static_cast<std::size_t>(i)] = 3.0 + u - 0.2 * u * u + 0.01 * u * u * u + 0.1 * z();
      points.SetVal(1, i + 1, x[static_cast<std::size_t>(i)]);
      points.SetVal(2, i + 1, y[static_cast<std::size_t>(i)]);
      fit.EnterStatValue(x[static_cast<std::size_t>(i)], y[static_cast<std::size_t>(i)]);
      formerFit.EnterStatValue(x[static_cast<std::size_t>(i)], y[static_cast<std::size_t>(i)]);
      a[static_cast<std::size_t>(i)] = kOffset + z();
      b[static_cast<std::size_t>(i)] = kOffset + 0.01 + 1.2 * z();
      va.SetVal(i + 1, a[static_cast<std::size_t>(i)]);
      vb.SetVal(i + 1, b[static_cast<std::size_t>(i)]);
      // Three groups by i mod 3, with means 0, 0.01 and 0.02 above kAnovaOffset and unit spread.
      all.SetVal(i + 1, kAnovaOffset + 0.01 * (i % 3) + z());
      groups.SetVal(i + 1, i % 3);
      double t = 1.0;
      for (int c = 1; c <= kPredictors; ++c) {
        // Odd columns (1, 3, 5) sit about kOffset and even columns about zero; column c has spread
        // c.
        const double v = kOffset * (c % 2) + c * z();
        design.SetVal(c, i + 1, v);
        // The target uses each value with the offset taken off, so its true coefficients are 0.1·c
        // (0.1 to 0.5) on the centred columns, with 1 as the base.
        t += 0.1 * c * (v - kOffset * (c % 2));
      }
      target.SetVal(i + 1, t + 0.5 * z());
    }
    // A generator of its own, so these draws do not shift the main stream above.
    TNormal ze(20261216);
    for (int i = 0; i < kN; ++i) {
      // At x about 10^8 the exponent is about 200. exp(200) is about 7e86, well inside the double
      // range, which ends near exp(709). The noise is a relative 1e-7.
      const double xi = x[static_cast<std::size_t>(i)], ye = 5.0 * std::exp(2e-6 * xi) * (1.0 + 1e-7 * ze());
      expFit.EnterStatValue(xi, ye);
      formerExpFit.EnterStatValue(xi, ye);
    }
    shapiro.Resize(kShapiro);
    for (int i = 1; i <= kShapiro; ++i) shapiro.SetVal(i, kOffset + z());
  }
};

// A function-local static, so the data is built on the first call. Each benchmark calls it before
// its timed loop, so building the data is never timed.
TData& Data() {
  static TData d;
  return d;
}

// ---------------------------------------------------------------- analysis of variance

void BM_QyrAnova(benchmark::State& state) {
  TData& d = Data();
  double ssb, ssw, sst, F, p = 0;
  int32_t dfb, dfw, dft;
  // The p-values are summed and handed to DoNotOptimize so the calls cannot be dropped. The other
  // outputs are overwritten on each pass.
  for (auto _ : state) p += Anova1F(&d.all, &d.groups, ssb, ssw, sst, dfb, dfw, dft, F);
  benchmark::DoNotOptimize(p);
}
BENCHMARK(BM_QyrAnova);

void BM_FormerAnova(benchmark::State& state) {
  TData& d = Data();
  double ssb, ssw, sst, F, p = 0;
  int32_t dfb, dfw, dft;
  for (auto _ : state) p += bench::former::Anova1F(&d.all, &d.groups, ssb, ssw, sst, dfb, dfw, dft, F);
  benchmark::DoNotOptimize(p);
}
BENCHMARK(BM_FormerAnova);

// ---------------------------------------------------------------- t tests

template <TtTestVersion V>
void BM_QyrTTest(benchmark::State& state) {
  TData& d = Data();
  double p = 0;
  for (auto _ : state) p += Perform2SampleTTest(&d.va, &d.vb, V, true);
  benchmark::DoNotOptimize(p);
}
template <TtTestVersion V>
void BM_FormerTTest(benchmark::State& state) {
  TData& d = Data();
  double p = 0, m1, m2, s1, s2, md, se, t;
  int32_t df;
  for (auto _ : state) p += bench::former::Perform2SampleTTest(&d.va, &d.vb, V, true, m1, m2, s1, s2, md, se, t, df);
  benchmark::DoNotOptimize(p);
}
// These names are the keys that main's ratio tables look up. Renaming a benchmark here without
// renaming it there leaves its table row without a match.
BENCHMARK(BM_QyrTTest<TtTestVersion::ttPaired>)->Name("BM_QyrTTestPaired");
BENCHMARK(BM_FormerTTest<TtTestVersion::ttPaired>)->Name("BM_FormerTTestPaired");
BENCHMARK(BM_QyrTTest<TtTestVersion::ttHomoScedastic>)->Name("BM_QyrTTestPooled");
BENCHMARK(BM_FormerTTest<TtTestVersion::ttHomoScedastic>)->Name("BM_FormerTTestPooled");
BENCHMARK(BM_QyrTTest<TtTestVersion::ttHeteroScedastic>)->Name("BM_QyrTTestWelch");
BENCHMARK(BM_FormerTTest<TtTestVersion::ttHeteroScedastic>)->Name("BM_FormerTTestWelch");

// ---------------------------------------------------------------- Shapiro-Wilk

void BM_QyrShapiroWilk(benchmark::State& state) {
  TData& d = Data();
  double W = 0, p = 0;
  for (auto _ : state) ShapiroWilkTest(&d.shapiro, 0, W, p);
  benchmark::DoNotOptimize(W);
}
BENCHMARK(BM_QyrShapiroWilk);

void BM_FormerShapiroWilk(benchmark::State& state) {
  TData& d = Data();
  double W = 0, p = 0;
  for (auto _ : state) bench::former::ShapiroWilkTest(&d.shapiro, 0, W, p);
  benchmark::DoNotOptimize(W);
}
BENCHMARK(BM_FormerShapiroWilk);

// ---------------------------------------------------------------- curve fit

// Entering 10^5 points and their statistics.
template <class Fit>
void CurveFitEnter(benchmark::State& state) {
  TData& d = Data();
  double mx = 0, my, sx, sy, md, sd, r;
  int32_t n;
  for (auto _ : state) {
    // A new fit for each iteration, so entering starts from empty; its construction falls inside
    // the timed loop.
    Fit f;
    for (int i = 0; i < kN; ++i) f.EnterStatValue(d.x[static_cast<std::size_t>(i)], d.y[static_cast<std::size_t>(i)]);
    f.CalcStatistics(n, mx, my, sx, sy, md, sd, r);
  }
  benchmark::DoNotOptimize(mx);
}
// Gives TCurveFit a constructor without arguments, so CurveFitEnter can declare `Fit f;` for both
// the present and former types.
struct TPresentFit : TCurveFit {
  TPresentFit() : TCurveFit(nullptr) {}
};
void BM_QyrCurveFitEnter(benchmark::State& state) { CurveFitEnter<TPresentFit>(state); }
BENCHMARK(BM_QyrCurveFitEnter);
void BM_FormerCurveFitEnter(benchmark::State& state) { CurveFitEnter<bench::former::TCurveFitSums>(state); }
BENCHMARK(BM_FormerCurveFitEnter);

// The statistics of 10^5 points entered before (1000 calls per iteration).
template <class Fit>
void CurveFitStatistics(benchmark::State& state, const Fit& f) {
  double mx = 0, my, sx, sy, md, sd, r, acc = 0;
  int32_t n;
  for (auto _ : state)
    for (int k = 0; k < 1000; ++k) {
      // Called on a const fit, so repeated calls see the same entered points. Every output goes
      // into acc so none can be optimised away.
      f.CalcStatistics(n, mx, my, sx, sy, md, sd, r);
      acc += mx + my + sx + sy + md + sd + r;
    }
  benchmark::DoNotOptimize(acc);
}
void BM_QyrCurveFitStatistics(benchmark::State& state) { CurveFitStatistics(state, Data().fit); }
BENCHMARK(BM_QyrCurveFitStatistics);
void BM_FormerCurveFitStatistics(benchmark::State& state) { CurveFitStatistics(state, Data().formerFit); }
BENCHMARK(BM_FormerCurveFitStatistics);

// The circle, the exponential fit and the analysis of variance of 10^5 points entered
// before (1000 calls each per iteration; the exponential fit on points of such a curve).
template <class Fit>
void CurveFitFits(benchmark::State& state, const Fit& f, const Fit& e) {
  double acc = 0, r, dx, dy, k0, k1, q, sse, ssr, sst, mse, msr, F;
  int32_t dfreg, dfres, dft;
  for (auto _ : state)
    for (int k = 0; k < 1000; ++k) {
      // The circle fit and the regression analysis of variance use the polynomial-shaped points;
      // only the exponential fit uses e.
      f.CalcCircleFit(r, dx, dy);
      e.CalcExponentialFit(k0, k1, q);
      f.CalcAnovaReg(1, true, dfreg, dfres, dft, sse, ssr, sst, mse, msr, F);
      acc += r + dx + dy + k0 + k1 + q + sse + ssr + sst + mse + msr + F;
    }
  benchmark::DoNotOptimize(acc);
}
void BM_QyrCurveFitFits(benchmark::State& state) { CurveFitFits(state, Data().fit, Data().expFit); }
BENCHMARK(BM_QyrCurveFitFits);
void BM_FormerCurveFitFits(benchmark::State& state) { CurveFitFits(state, Data().formerFit, Data().formerExpFit); }
BENCHMARK(BM_FormerCurveFitFits);

void BM_QyrPolyFit(benchmark::State& state) {
  TData& d = Data();
  std::array<double, 4> k{};
  double q;
  bool ns;
  // The present fit works from the points already entered into d.fit. The former routine instead
  // takes the raw points matrix and its count on every call.
  for (auto _ : state) d.fit.CalcPolyFit(3, k, q, ns);
  benchmark::DoNotOptimize(k);
}
BENCHMARK(BM_QyrPolyFit);

void BM_FormerPolyFit(benchmark::State& state) {
  TData& d = Data();
  std::vector<double> k;
  double q;
  bool ns;
  for (auto _ : state) bench::former::CalcPolyFit(&d.points, kN, 3, k, q, ns);
  benchmark::DoNotOptimize(k);
}
BENCHMARK(BM_FormerPolyFit);

// ---------------------------------------------------------------- regression, neighbours

void BM_QyrMultiLinReg(benchmark::State& state) {
  TData& d = Data();
  TVector b(nullptr), db(nullptr);
  bool ns;
  // b and db are created once and filled again on each call.
  for (auto _ : state) MultiLinReg(&d.design, &d.target, &b, &db, ns);
  benchmark::DoNotOptimize(b.GetVal(1));
}
BENCHMARK(BM_QyrMultiLinReg);

void BM_FormerMultiLinReg(benchmark::State& state) {
  TData& d = Data();
  TVector b(nullptr), db(nullptr);
  bool ns;
  for (auto _ : state) bench::former::MultiLinReg(&d.design, &d.target, &b, &db, ns);
  benchmark::DoNotOptimize(b.GetVal(1));
}
BENCHMARK(BM_FormerMultiLinReg);

// The quadratic estimate at 20 probes among 10^5 points of two features about 10^8.
template <bool Present>
void BM_KnnBiQuad(benchmark::State& state) {
  TData& d = Data();
  // Column 1 is design column 1, about 10^8. Column 2 is design column 2, about zero, plus
  // kOffset. Both features therefore sit about 10^8.
  TMatrix D(nullptr);
  D.Resize(2, kN);
  for (int i = 1; i <= kN; ++i) {
    D.SetVal(1, i, d.design.GetVal(1, i));
    D.SetVal(2, i, d.design.GetVal(2, i) + kOffset);
  }
  TVector probe(nullptr);
  probe.Resize(2);
  double s = 0, est, md;
  for (auto _ : state)
    for (int k = 1; k <= 20; ++k) {
      // The probe rows go up to 20 × 997 = 19940 and 20 × 991 = 19820, both within kN. The two
      // coordinates come from different rows, so a probe is generally not one of the data points.
      probe.SetVal(1, D.GetVal(1, k * 997));
      probe.SetVal(2, D.GetVal(2, k * 991));
      if constexpr (Present)
        EstimateByKNN(&D, &d.target, 30, TKnnWMode::kwmBiQuad, 1.0, &probe, est, md);
      else
        bench::former::EstimateByKNN(&D, &d.target, 30, TKnnWMode::kwmBiQuad, 1.0, &probe, est, md);
      s += est;
    }
  benchmark::DoNotOptimize(s);
}
BENCHMARK(BM_KnnBiQuad<true>)->Name("BM_QyrKnnBiQuad");
BENCHMARK(BM_KnnBiQuad<false>)->Name("BM_FormerKnnBiQuad");

#ifdef QYR_HAVE_GSL
// The peers: GSL's mean, variance and t distribution for the Welch test, and its least
// squares for the fits.
void BM_GslTTestWelch(benchmark::State& state) {
  TData& d = Data();
  double p = 0;
  for (auto _ : state) {
    // The variance is taken about the mean just found. Dividing by n gives the squared standard
    // error of each mean.
    const double m1 = gsl_stats_mean(d.a.data(), 1, kN), m2 = gsl_stats_mean(d.b.data(), 1, kN);
    const double q1 = gsl_stats_variance_m(d.a.data(), 1, kN, m1) / kN;
    const double q2 = gsl_stats_variance_m(d.b.data(), 1, kN, m2) / kN;
    const double t = (m1 - m2) / std::sqrt(q1 + q2);
    // The Welch-Satterthwaite degrees of freedom, with n - 1 for both samples since both have kN
    // values.
    const double df = (q1 + q2) * (q1 + q2) / (q1 * q1 / (kN - 1) + q2 * q2 / (kN - 1));
    // Two-sided p-value: twice the lower tail at -|t|.
    p += 2 * gsl_cdf_tdist_P(-std::fabs(t), df);
  }
  benchmark::DoNotOptimize(p);
}
BENCHMARK(BM_GslTTestWelch);

// Least squares of y on the columns of X (its first column the ones), as GSL does it.
void GslFit(benchmark::State& state, int cols, const std::function<double(int, int)>& value,
            const std::function<double(int)>& target) {
  // Allocation and filling happen outside the timed loop, so only gsl_multifit_linear is timed.
  // Everything is freed after the runs.
  gsl_matrix* X = gsl_matrix_alloc(kN, static_cast<std::size_t>(cols));
  gsl_vector* y = gsl_vector_alloc(kN);
  gsl_vector* c = gsl_vector_alloc(static_cast<std::size_t>(cols));
  gsl_matrix* cov = gsl_matrix_alloc(static_cast<std::size_t>(cols), static_cast<std::size_t>(cols));
  gsl_multifit_linear_workspace* w = gsl_multifit_linear_alloc(kN, static_cast<std::size_t>(cols));
  for (int i = 0; i < kN; ++i) {
    for (int j = 0; j < cols; ++j)
      gsl_matrix_set(X, static_cast<std::size_t>(i), static_cast<std::size_t>(j), value(i, j));
    gsl_vector_set(y, static_cast<std::size_t>(i), target(i));
  }
  double chisq;
  for (auto _ : state) gsl_multifit_linear(X, y, c, cov, &chisq, w);
  gsl_multifit_linear_free(w);
  gsl_matrix_free(cov);
  gsl_vector_free(c);
  gsl_vector_free(y);
  gsl_matrix_free(X);
}

// GSL's fit in raw powers of x about 10^8 would lose every digit; it gets x - 10^8.
void BM_GslPolyFit(benchmark::State& state) {
  TData& d = Data();
  GslFit(
      state, 4, [&](int i, int j) { return std::pow(d.x[static_cast<std::size_t>(i)] - kOffset, j); },
      [&](int i) { return d.y[static_cast<std::size_t>(i)]; });
}
BENCHMARK(BM_GslPolyFit);

void BM_GslMultiLinReg(benchmark::State& state) {
  TData& d = Data();
  GslFit(
      state, kPredictors + 1, [&](int i, int j) { return j == 0 ? 1.0 : d.design.GetVal(j, i + 1); },
      [&](int i) { return d.target.GetVal(i + 1); });
}
BENCHMARK(BM_GslMultiLinReg);
#endif

}  // namespace

int main(int argc, char** argv) {
  qyr::bench::Initialize(argc, argv);
  qyr::bench::TMedianReporter rep;
  benchmark::RunSpecifiedBenchmarks(&rep);
  // Each row pairs a present benchmark with its former counterpart by registered name. The medians
  // come from what rep collected during the runs.
  qyr::bench::PrintRatios(
      rep, "Present / former routine (CPU-time medians of interleaved repetitions; 10^5 values about 10^8):",
      {{"Anova1F, three groups", "BM_QyrAnova", "BM_FormerAnova"},
       {"Perform2SampleTTest, paired", "BM_QyrTTestPaired", "BM_FormerTTestPaired"},
       {"Perform2SampleTTest, pooled variance", "BM_QyrTTestPooled", "BM_FormerTTestPooled"},
       {"Perform2SampleTTest, Welch", "BM_QyrTTestWelch", "BM_FormerTTestWelch"},
       {"ShapiroWilkTest, 5000 values", "BM_QyrShapiroWilk", "BM_FormerShapiroWilk"},
       {"TCurveFit: enter 10^5 points, CalcStatistics", "BM_QyrCurveFitEnter", "BM_FormerCurveFitEnter"},
       {"TCurveFit: CalcStatistics x 1000", "BM_QyrCurveFitStatistics", "BM_FormerCurveFitStatistics"},
       {"TCurveFit: circle, exponential fit, CalcAnovaReg x 1000", "BM_QyrCurveFitFits", "BM_FormerCurveFitFits"},
       {"CalcPolyFit, degree 3", "BM_QyrPolyFit", "BM_FormerPolyFit"},
       {"MultiLinReg, 5 predictors", "BM_QyrMultiLinReg", "BM_FormerMultiLinReg"},
       {"EstimateByKNN kwmBiQuad, K = 30, 20 probes", "BM_QyrKnnBiQuad", "BM_FormerKnnBiQuad"}},
      qyr::bench::TClock::Cpu);
  qyr::bench::PrintRatios(rep, "Library / GSL (CPU-time medians of interleaved repetitions):",
                          {{"Welch t test", "BM_QyrTTestWelch", "BM_GslTTestWelch"},
                           {"polynomial fit, degree 3", "BM_QyrPolyFit", "BM_GslPolyFit"},
                           {"multiple regression, 5 predictors", "BM_QyrMultiLinReg", "BM_GslMultiLinReg"}},
                          qyr::bench::TClock::Cpu);
  // Shutdown follows both tables; the results read by PrintRatios are held in rep.
  benchmark::Shutdown();
  return 0;
}
