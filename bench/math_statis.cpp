// Distributions, quantiles and the polynomial fit of the statistics and curve-fit units,
// side by side with the GNU Scientific Library doing the same work and with the former
// routines of the library.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "bench/bench_main.h"
#include "bench/peers/former_distrib.h"
#include "bench/peers/former_distrib_tails.h"
#include "math/QYR_math2.h"
#include "math/QYR_statis.h"
#ifdef QYR_HAVE_GSL
#include <gsl/gsl_cdf.h>
#include <gsl/gsl_multifit.h>
#include <gsl/gsl_sf_gamma.h>
#endif

namespace {
const std::vector<double>& Args() {
  static std::vector<double> a = [] {
    std::vector<double> v;
    // Each value is 0.05 * i rather than a running sum, so it carries one rounding and not an
    // accumulated drift.
    for (int i = 1; i <= 256; ++i) v.push_back(0.05 * i);
    return v;
  }();
  return a;
}
}  // namespace

// Shape 3.5 at x over 0.05..12.8. Its table peer gsl_sf_gamma_inc_P(3.5, x) takes the shape first,
// while this call takes x first.
static void BM_QyrIncompleteGamma(benchmark::State& state) {
  double s = 0;
  // Every result is added to s, so each call's value stays in use and the calls cannot be dropped
  // as dead code.
  for (auto _ : state)
    for (double x : Args()) s += qyr::IncompleteGamma(x, 3.5);
  // Passing the sum once after the loop keeps the whole sweep alive without a barrier inside the
  // timed loop.
  benchmark::DoNotOptimize(s);
}
BENCHMARK(BM_QyrIncompleteGamma);

static void BM_QyrIncompleteBeta(benchmark::State& state) {
  double s = 0;
  // x / 12.9 keeps the beta argument in 0.0039..0.992 with a = 2.5 and b = 7.0, matching
  // gsl_sf_beta_inc(2.5, 7.0, x / 12.9) below.
  for (auto _ : state)
    for (double x : Args()) s += qyr::IncompleteBeta(x / 12.9, 2.5, 7.0);
  benchmark::DoNotOptimize(s);
}
BENCHMARK(BM_QyrIncompleteBeta);

static void BM_QyrNormalQuantile(benchmark::State& state) {
  double s = 0;
  // The probabilities stop short of 0 and 1, where the normal quantile would be infinite.
  for (auto _ : state)
    for (double x : Args()) s += qyr::nDistriQuantile(x / 12.9);
  benchmark::DoNotOptimize(s);
}
BENCHMARK(BM_QyrNormalQuantile);

static void BM_QyrTQuantile(benchmark::State& state) {
  double s = 0;
  for (auto _ : state)
    for (double x : Args()) s += qyr::tDistriQuantile(x / 12.9, 7);
  benchmark::DoNotOptimize(s);
}
BENCHMARK(BM_QyrTQuantile);

// Student t at 7 and at 100000 degrees of freedom: the distribution function over
// -6.4..6.4 and the quantile over 0.004..0.99.
static void BM_QyrTIntegral(benchmark::State& state) {
  // state.range(0) is the value given by Arg, here 7 or 100000. The ratio tables look it up as
  // "BM_QyrTIntegral/7" and "BM_QyrTIntegral/100000".
  const int32_t df = static_cast<int32_t>(state.range(0));
  double s = 0;
  for (auto _ : state)
    for (double x : Args()) s += qyr::tDistriIntegral(x - 6.4, df);
  benchmark::DoNotOptimize(s);
}
BENCHMARK(BM_QyrTIntegral)->Arg(7)->Arg(100000);

static void BM_QyrTQuantileLarge(benchmark::State& state) {
  double s = 0;
  for (auto _ : state)
    for (double x : Args()) s += qyr::tDistriQuantile(x / 12.9, 100000);
  benchmark::DoNotOptimize(s);
}
BENCHMARK(BM_QyrTQuantileLarge);

// Fisher F with 5 and 12 degrees of freedom: the distribution function over 0.05..12.8
// and the quantile over 0.004..0.99; the distribution function with 40 and 100000.
static void BM_QyrFIntegral(benchmark::State& state) {
  const int32_t df2 = static_cast<int32_t>(state.range(0));
  // The first degrees of freedom follow from the second. Arg 12 gives the pair 5 and 12, and any
  // other Arg, here 100000, gives 40 and 100000. The table names "/12" and "/100000" depend on
  // this.
  const int32_t df1 = df2 == 12 ? 5 : 40;
  double s = 0;
  for (auto _ : state)
    for (double x : Args()) s += qyr::FDistriIntegral(x, df1, df2);
  benchmark::DoNotOptimize(s);
}
BENCHMARK(BM_QyrFIntegral)->Arg(12)->Arg(100000);

static void BM_QyrFQuantile(benchmark::State& state) {
  double s = 0;
  for (auto _ : state)
    for (double x : Args()) s += qyr::FDistriQuantile(x / 12.9, 5, 12);
  benchmark::DoNotOptimize(s);
}
BENCHMARK(BM_QyrFQuantile);

// The quantile of the exact Mann-Whitney distribution of samples of 200 and 200 at
// p = 0.025 and 0.975 (the argument in thousandths).
static void BM_QyrUQuantile200(benchmark::State& state) {
  // The Arg is in thousandths: 25 gives p = 0.025 and 975 gives p = 0.975.
  const double p = 0.001 * static_cast<double>(state.range(0));
  double s = 0;
  // There is one call per iteration rather than a sweep over Args, since a single 200 x 200
  // quantile is slow enough to be timed in milliseconds.
  for (auto _ : state) s += qyr::UDistriQuantile(200, 200, p);
  benchmark::DoNotOptimize(s);
}
BENCHMARK(BM_QyrUQuantile200)->Arg(25)->Arg(975)->Unit(benchmark::kMillisecond);

// The same t, F and Mann-Whitney work by the routines as they were before each tail was
// computed from its own side (bench/peers/former_distrib_tails.h), the baseline.
namespace former_tails = qyr::bench::former_tails;

// Each baseline mirrors its qyr benchmark's arguments exactly, so a ratio compares only the
// routine. The second table pairs them by these function names.
static void BM_FormerTQuantile(benchmark::State& state) {
  double s = 0;
  for (auto _ : state)
    for (double x : Args()) s += former_tails::tDistriQuantile(x / 12.9, 7);
  benchmark::DoNotOptimize(s);
}
BENCHMARK(BM_FormerTQuantile);

static void BM_FormerTIntegral(benchmark::State& state) {
  const int32_t df = static_cast<int32_t>(state.range(0));
  double s = 0;
  for (auto _ : state)
    for (double x : Args()) s += former_tails::tDistriIntegral(x - 6.4, df);
  benchmark::DoNotOptimize(s);
}
BENCHMARK(BM_FormerTIntegral)->Arg(7)->Arg(100000);

static void BM_FormerTQuantileLarge(benchmark::State& state) {
  double s = 0;
  for (auto _ : state)
    for (double x : Args()) s += former_tails::tDistriQuantile(x / 12.9, 100000);
  benchmark::DoNotOptimize(s);
}
BENCHMARK(BM_FormerTQuantileLarge);

static void BM_FormerFIntegral(benchmark::State& state) {
  const int32_t df2 = static_cast<int32_t>(state.range(0));
  // This is the same choice of first degrees of freedom as in BM_QyrFIntegral, so "/12" and
  // "/100000" match between the pairs.
  const int32_t df1 = df2 == 12 ? 5 : 40;
  double s = 0;
  for (auto _ : state)
    for (double x : Args()) s += former_tails::FDistriIntegral(x, df1, df2);
  benchmark::DoNotOptimize(s);
}
BENCHMARK(BM_FormerFIntegral)->Arg(12)->Arg(100000);

static void BM_FormerFQuantile(benchmark::State& state) {
  double s = 0;
  for (auto _ : state)
    for (double x : Args()) s += former_tails::FDistriQuantile(x / 12.9, 5, 12);
  benchmark::DoNotOptimize(s);
}
BENCHMARK(BM_FormerFQuantile);

static void BM_FormerUQuantile200(benchmark::State& state) {
  const double p = 0.001 * static_cast<double>(state.range(0));
  double s = 0;
  for (auto _ : state) s += former_tails::UDistriQuantile(200, 200, p);
  benchmark::DoNotOptimize(s);
}
BENCHMARK(BM_FormerUQuantile200)->Arg(25)->Arg(975)->Unit(benchmark::kMillisecond);

// The exact Mann-Whitney distribution of samples of 200 and 200: P(U <= u) at the middle
// (u = 20000) and in the tail (u = 16000, 3.5 deviations below).
static void BM_QyrUIntegral200(benchmark::State& state) {
  // u = 20000 is n1 * n2 / 2 = 200 * 200 / 2, the mean of U, which is the middle case.
  const int32_t u = static_cast<int32_t>(state.range(0));
  double s = 0;
  for (auto _ : state) s += qyr::UDistriIntegral(200, 200, u);
  benchmark::DoNotOptimize(s);
}
BENCHMARK(BM_QyrUIntegral200)->Arg(20000)->Arg(16000)->Unit(benchmark::kMillisecond);

// The same by the former routine (all coefficients in doubles), the baseline.
static void BM_FormerUIntegral200(benchmark::State& state) {
  const int32_t u = static_cast<int32_t>(state.range(0));
  double s = 0;
  for (auto _ : state) s += qyr::bench::former::UDistriIntegral(200, 200, u);
  benchmark::DoNotOptimize(s);
}
BENCHMARK(BM_FormerUIntegral200)->Arg(20000)->Arg(16000)->Unit(benchmark::kMillisecond);

static void BM_QyrPolyFit(benchmark::State& state) {
  // The 2000 points x = 0, 0.01, …, 19.99 with y = sin x are entered once, outside the timed loop,
  // so only CalcPolyFit is measured. Degree 5 yields 6 coefficients, the size of k and of GSL's m.
  qyr::TCurveFit f(nullptr);
  for (int i = 0; i < 2000; ++i) f.EnterStatValue(0.01 * i, std::sin(0.01 * i));
  std::array<double, 6> k{};
  double q;
  bool ns;
  // Every iteration fits the same entered points. k is checked after the loop so the fit's output
  // stays in use.
  for (auto _ : state) f.CalcPolyFit(5, k, q, ns);
  benchmark::DoNotOptimize(k);
}
BENCHMARK(BM_QyrPolyFit);

#ifdef QYR_HAVE_GSL
// The GSL peers are built only when QYR_HAVE_GSL is defined.
static void BM_GslIncompleteGamma(benchmark::State& state) {
  double s = 0;
  for (auto _ : state)
    for (double x : Args()) s += gsl_sf_gamma_inc_P(3.5, x);
  benchmark::DoNotOptimize(s);
}
BENCHMARK(BM_GslIncompleteGamma);

static void BM_GslIncompleteBeta(benchmark::State& state) {
  double s = 0;
  for (auto _ : state)
    for (double x : Args()) s += gsl_sf_beta_inc(2.5, 7.0, x / 12.9);
  benchmark::DoNotOptimize(s);
}
BENCHMARK(BM_GslIncompleteBeta);

static void BM_GslNormalQuantile(benchmark::State& state) {
  double s = 0;
  for (auto _ : state)
    for (double x : Args()) s += gsl_cdf_ugaussian_Pinv(x / 12.9);
  benchmark::DoNotOptimize(s);
}
BENCHMARK(BM_GslNormalQuantile);

static void BM_GslTQuantile(benchmark::State& state) {
  double s = 0;
  for (auto _ : state)
    for (double x : Args()) s += gsl_cdf_tdist_Pinv(x / 12.9, 7.0);
  benchmark::DoNotOptimize(s);
}
BENCHMARK(BM_GslTQuantile);

static void BM_GslTIntegral(benchmark::State& state) {
  // GSL takes the degrees of freedom as a double, so the Arg is converted. The values 7 and 100000
  // are exact in a double.
  const double df = static_cast<double>(state.range(0));
  double s = 0;
  for (auto _ : state)
    for (double x : Args()) s += gsl_cdf_tdist_P(x - 6.4, df);
  benchmark::DoNotOptimize(s);
}
BENCHMARK(BM_GslTIntegral)->Arg(7)->Arg(100000);

static void BM_GslPolyFit(benchmark::State& state) {
  // The design matrix has n = 2000 rows and m = 6 columns, the powers x^0..x^5. Least squares on
  // it is the same degree-5 fit as BM_QyrPolyFit on the same points.
  const int n = 2000, m = 6;
  gsl_matrix* X = gsl_matrix_alloc(n, m);
  gsl_vector* y = gsl_vector_alloc(n);
  gsl_vector* c = gsl_vector_alloc(m);
  gsl_matrix* cov = gsl_matrix_alloc(m, m);
  gsl_multifit_linear_workspace* w = gsl_multifit_linear_alloc(n, m);
  for (int i = 0; i < n; ++i) {
    double x = 0.01 * i, p = 1.0;
    // p starts at 1.0 and is multiplied by x after each column. For x = 0.5 the row is 1, 0.5,
    // 0.25, 0.125, 0.0625, 0.03125.
    for (int j = 0; j < m; ++j, p *= x) gsl_matrix_set(X, i, j, p);
    gsl_vector_set(y, i, std::sin(x));
  }
  double chisq;
  // All allocation happens before the loop, and the workspace w is reused each iteration, so only
  // the solve is timed.
  for (auto _ : state) gsl_multifit_linear(X, y, c, cov, &chisq, w);
  // The buffers are freed after timing ends, workspace first and the matrix X last.
  gsl_multifit_linear_free(w);
  gsl_matrix_free(cov);
  gsl_vector_free(c);
  gsl_vector_free(y);
  gsl_matrix_free(X);
}
BENCHMARK(BM_GslPolyFit);
#endif

// Runs every registered benchmark into the median reporter, then prints three ratio tables from
// its stored results.
int main(int argc, char** argv) {
  qyr::bench::Initialize(argc, argv);
  // TMedianReporter keeps each benchmark's results under its full name, including "/arg".
  // PrintRatios later reads them back by those names, so they must stay in step with the BENCHMARK
  // registrations above.
  qyr::bench::TMedianReporter rep;
  benchmark::RunSpecifiedBenchmarks(&rep);
  // Each row holds a label, our benchmark and its peer, compared on CPU time. The polynomial-fit
  // row pairs the two fits built from the same 2000 sine points.
  qyr::bench::PrintRatios(rep, "Library / GSL (CPU-time medians of interleaved repetitions):",
                          {{"regularised incomplete gamma", "BM_QyrIncompleteGamma", "BM_GslIncompleteGamma"},
                           {"regularised incomplete beta", "BM_QyrIncompleteBeta", "BM_GslIncompleteBeta"},
                           {"normal quantile", "BM_QyrNormalQuantile", "BM_GslNormalQuantile"},
                           {"t quantile", "BM_QyrTQuantile", "BM_GslTQuantile"},
                           {"t distribution, 7 degrees of freedom", "BM_QyrTIntegral/7", "BM_GslTIntegral/7"},
                           {"t distribution, 100000 degrees of freedom", "BM_QyrTIntegral/100000",
                            "BM_GslTIntegral/100000"},
                           {"polynomial fit, degree 5, 2000 points", "BM_QyrPolyFit", "BM_GslPolyFit"}},
                          qyr::bench::TClock::Cpu);
  // This table sets the current t, F and Mann-Whitney quantile routines against the former_tails
  // baselines at identical arguments.
  qyr::bench::PrintRatios(rep, "t and F distributions, Mann-Whitney quantile, library / routine before the tails:",
                          {{"t distribution, 7 degrees of freedom", "BM_QyrTIntegral/7", "BM_FormerTIntegral/7"},
                           {"t distribution, 100000 degrees of freedom", "BM_QyrTIntegral/100000",
                            "BM_FormerTIntegral/100000"},
                           {"t quantile, 7 degrees of freedom", "BM_QyrTQuantile", "BM_FormerTQuantile"},
                           {"t quantile, 100000 degrees of freedom", "BM_QyrTQuantileLarge", "BM_FormerTQuantileLarge"},
                           {"F distribution, 5 and 12 degrees of freedom", "BM_QyrFIntegral/12", "BM_FormerFIntegral/12"},
                           {"F distribution, 40 and 100000 degrees of freedom", "BM_QyrFIntegral/100000",
                            "BM_FormerFIntegral/100000"},
                           {"F quantile, 5 and 12 degrees of freedom", "BM_QyrFQuantile", "BM_FormerFQuantile"},
                           {"Mann-Whitney quantile, 200 x 200, p = 0.025", "BM_QyrUQuantile200/25",
                            "BM_FormerUQuantile200/25"},
                           {"Mann-Whitney quantile, 200 x 200, p = 0.975", "BM_QyrUQuantile200/975",
                            "BM_FormerUQuantile200/975"}},
                          qyr::bench::TClock::Cpu);
  // This table compares the exact Mann-Whitney distribution with the former routine, at the middle
  // and at the tail.
  qyr::bench::PrintRatios(rep, "Exact Mann-Whitney distribution, 200 x 200, library / former routine:",
                          {{"P(U <= 20000), the middle", "BM_QyrUIntegral200/20000", "BM_FormerUIntegral200/20000"},
                           {"P(U <= 16000), the tail", "BM_QyrUIntegral200/16000", "BM_FormerUIntegral200/16000"}},
                          qyr::bench::TClock::Cpu);
  // Shutdown comes only after all the tables, which read the reporter's results.
  benchmark::Shutdown();
  return 0;
}
