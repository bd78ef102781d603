// Transforms side by side with well-known libraries:
//  - FFT of 2^10 .. 2^20 complex points against FFTW (one thread) with an estimated plan
//    (FFTW_ESTIMATE) and with a measured one (FFTW_MEASURE, its best).  One iteration is
//    a forward transform followed by the inverse scaled by 1/N on both sides, so the data
//    keep their size from iteration to iteration.  Beside these steady-state figures, the
//    one-shot cost a program pays at a new size: our first forward transform (twiddle
//    tables included) against FFTW_ESTIMATE's planning plus one execution (its wisdom
//    forgotten first, so nothing is reused).  Both start with their data in place and the
//    memory of earlier runs handed back to the system, so both pay the first touch of
//    the memory they allocate, as they would in a new program.  BM_FFTAVX2 is the steady
//    state of our AVX2 kernel (AVX-512 switched off), as on processors without AVX-512.
//  - Wavelet transform of 2^20 points over all levels, Daubechies filter of 4 taps (order
//    2) and of 20 taps (order 10), against GSL's periodic Daubechies transform; forward
//    and inverse.
//  - Kohonen map: one training step on 10^4 rows x 10 columns for maps of 10x10, 20x20
//    and 40x40 cells (the cost grows with the number of cells).
// After the runs a table of the ratios (ours / peer, medians of interleaved repetitions) is
// printed.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "internal/QYR_cpudispatch.h"
#include "bench/bench_main.h"
#include "math/QYR_fourier.h"
#include "math/QYR_kohonen.h"
#include "math/QYR_wavelet.h"
#include "platform/SysUtils.h"

#ifdef QYR_HAVE_FFTW3
#include <fftw3.h>
#endif
#ifdef QYR_HAVE_GSL
#include <gsl/gsl_wavelet.h>
#endif

using namespace qyr;

namespace {

std::vector<double> RandomData(std::size_t n) {
  SetRandSeed(12345);
  std::vector<double> v(n);
  for (auto& x : v) x = Random() - 0.5;
  return v;
}

// ---------------------------------------------------------------- FFT

void FFTRoundTripQyr(benchmark::State& state) {
  const int32_t n = static_cast<int32_t>(state.range(0));
  TFastFourier f(nullptr);
  f.SetNumData(n);
  f.FData = RandomData(2 * static_cast<std::size_t>(n));
  f.Transform();  // builds the twiddle tables
  f.InverseTransform();
  for (auto _ : state) {
    f.Transform();
    f.InverseTransform();
    benchmark::DoNotOptimize(f.FData.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * n);
}

void BM_FFT_Qyr(benchmark::State& state) { FFTRoundTripQyr(state); }
BENCHMARK(BM_FFT_Qyr)->RangeMultiplier(2)->Range(1 << 10, 1 << 20)->Unit(benchmark::kMicrosecond);

// The same with the AVX2 kernel, as on a processor without AVX-512 (on one with it, AVX-512
// is switched off for the run).
void BM_FFTAVX2_Qyr(benchmark::State& state) {
  if (!dispatch::Has(dispatch::TCpuFeature::cfAVX2)) {
    state.SkipWithError("no AVX2");
    return;
  }
  const bool old = dispatch::SetFeatureOff(dispatch::TCpuFeature::cfAVX512, true);
  FFTRoundTripQyr(state);
  dispatch::SetFeatureOff(dispatch::TCpuFeature::cfAVX512, old);
}
BENCHMARK(BM_FFTAVX2_Qyr)->RangeMultiplier(2)->Range(1 << 10, 1 << 20)->Unit(benchmark::kMicrosecond);

// The first forward transform of a new component at size n: twiddle tables and transform.
void BM_FFTFirst_Qyr(benchmark::State& state) {
  const int32_t n = static_cast<int32_t>(state.range(0));
  const std::vector<double> x = RandomData(2 * static_cast<std::size_t>(n));
  for (auto _ : state) {
    state.PauseTiming();
    auto f = std::make_unique<TFastFourier>(nullptr);
    f->SetNumData(n);
    f->FData = x;
    malloc_trim(0);  // memory freed by earlier runs goes back to the system, as in a new program
    state.ResumeTiming();
    f->Transform();
    benchmark::DoNotOptimize(f->FData.data());
    benchmark::ClobberMemory();
    state.PauseTiming();
    f.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_FFTFirst_Qyr)->Arg(1 << 10)->Arg(1 << 16)->Arg(1 << 20)->Unit(benchmark::kMicrosecond);

#ifdef QYR_HAVE_FFTW3
// FFTW keeps the plans it has made (its wisdom) and would hand a measured plan to a later
// FFTW_ESTIMATE request; the estimated plans are therefore made with no wisdom, and the
// measured ones from the wisdom of earlier measurements only (kept here between runs, so
// each size is measured once per program).
std::string& MeasuredWisdom() {
  static std::string w;
  return w;
}

fftw_plan PlanFFTW(int n, fftw_complex* a, int sign, bool measure) {
  fftw_forget_wisdom();
  if (!measure) return fftw_plan_dft_1d(n, a, a, sign, FFTW_ESTIMATE);
  if (!MeasuredWisdom().empty()) fftw_import_wisdom_from_string(MeasuredWisdom().c_str());
  fftw_plan p = fftw_plan_dft_1d(n, a, a, sign, FFTW_MEASURE);
  char* w = fftw_export_wisdom_to_string();
  MeasuredWisdom() = w;
  std::free(w);  // the string is the caller's, made with malloc
  fftw_forget_wisdom();
  return p;
}

void FFTWRoundTrip(benchmark::State& state, bool measure) {
  const int n = static_cast<int>(state.range(0));
  fftw_complex* a = fftw_alloc_complex(static_cast<std::size_t>(n));
  // Planning with FFTW_MEASURE overwrites the array: plan first, then fill.
  fftw_plan fwd = PlanFFTW(n, a, FFTW_BACKWARD, measure);  // positive exponent, like ours
  fftw_plan inv = PlanFFTW(n, a, FFTW_FORWARD, measure);
  const std::vector<double> x = RandomData(2 * static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    a[i][0] = x[2 * static_cast<std::size_t>(i)];
    a[i][1] = x[2 * static_cast<std::size_t>(i) + 1];
  }
  const double s = 1.0 / n;
  for (auto _ : state) {
    fftw_execute(fwd);
    fftw_execute(inv);
    for (int i = 0; i < n; ++i) {
      a[i][0] *= s;
      a[i][1] *= s;
    }
    benchmark::DoNotOptimize(a);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * n);
  fftw_destroy_plan(fwd);
  fftw_destroy_plan(inv);
  fftw_free(a);
}

void BM_FFT_FFTW(benchmark::State& state) { FFTWRoundTrip(state, false); }
void BM_FFT_FFTWMeasure(benchmark::State& state) { FFTWRoundTrip(state, true); }
BENCHMARK(BM_FFT_FFTW)->RangeMultiplier(2)->Range(1 << 10, 1 << 20)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FFT_FFTWMeasure)->RangeMultiplier(2)->Range(1 << 10, 1 << 20)->Unit(benchmark::kMicrosecond);

// FFTW_ESTIMATE's planning and one forward execution, starting without wisdom.
void BM_FFTFirst_FFTW(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  fftw_complex* a = fftw_alloc_complex(static_cast<std::size_t>(n));
  const std::vector<double> x = RandomData(2 * static_cast<std::size_t>(n));
  for (auto _ : state) {
    state.PauseTiming();
    fftw_forget_wisdom();
    for (int i = 0; i < n; ++i) {
      a[i][0] = x[2 * static_cast<std::size_t>(i)];
      a[i][1] = x[2 * static_cast<std::size_t>(i) + 1];
    }
    malloc_trim(0);
    state.ResumeTiming();
    fftw_plan fwd = fftw_plan_dft_1d(n, a, a, FFTW_BACKWARD, FFTW_ESTIMATE);
    fftw_execute(fwd);
    benchmark::DoNotOptimize(a);
    benchmark::ClobberMemory();
    state.PauseTiming();
    fftw_destroy_plan(fwd);
    state.ResumeTiming();
  }
  fftw_free(a);
}
BENCHMARK(BM_FFTFirst_FFTW)->Arg(1 << 10)->Arg(1 << 16)->Arg(1 << 20)->Unit(benchmark::kMicrosecond);
#endif

// ---------------------------------------------------------------- wavelets

constexpr int32_t kWaveletN = 1 << 20;

void BM_Wavelet_Qyr(benchmark::State& state) {
  const int32_t order = static_cast<int32_t>(state.range(0));
  TWavelet1D w(nullptr);
  w.SetNumData(kWaveletN);
  w.SetOrder(order);
  const std::vector<double> x = RandomData(kWaveletN);
  for (int32_t i = 1; i <= kWaveletN; ++i) w.SetDataVal(i, x[static_cast<std::size_t>(i) - 1]);
  for (auto _ : state) {
    w.Transform(20);
    benchmark::DoNotOptimize(w.GetDataVal(1));
  }
  state.SetItemsProcessed(state.iterations() * kWaveletN);
}
BENCHMARK(BM_Wavelet_Qyr)->Arg(2)->Arg(10)->Unit(benchmark::kMillisecond);

void BM_WaveletInv_Qyr(benchmark::State& state) {
  const int32_t order = static_cast<int32_t>(state.range(0));
  TWavelet1D w(nullptr);
  w.SetNumData(kWaveletN);
  w.SetOrder(order);
  const std::vector<double> x = RandomData(kWaveletN);
  for (int32_t i = 1; i <= kWaveletN; ++i) w.SetDataVal(i, x[static_cast<std::size_t>(i) - 1]);
  for (auto _ : state) {
    w.InverseTransform(20);
    benchmark::DoNotOptimize(w.GetDataVal(1));
  }
  state.SetItemsProcessed(state.iterations() * kWaveletN);
}
BENCHMARK(BM_WaveletInv_Qyr)->Arg(2)->Arg(10)->Unit(benchmark::kMillisecond);

#ifdef QYR_HAVE_GSL
void BM_Wavelet_GSL(benchmark::State& state) {
  const std::size_t taps = 2 * static_cast<std::size_t>(state.range(0));
  gsl_wavelet* wl = gsl_wavelet_alloc(gsl_wavelet_daubechies, taps);
  gsl_wavelet_workspace* work = gsl_wavelet_workspace_alloc(kWaveletN);
  std::vector<double> x = RandomData(kWaveletN);
  for (auto _ : state) {
    gsl_wavelet_transform_forward(wl, x.data(), 1, kWaveletN, work);
    benchmark::DoNotOptimize(x.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kWaveletN);
  gsl_wavelet_workspace_free(work);
  gsl_wavelet_free(wl);
}
BENCHMARK(BM_Wavelet_GSL)->Arg(2)->Arg(10)->Unit(benchmark::kMillisecond);

void BM_WaveletInv_GSL(benchmark::State& state) {
  const std::size_t taps = 2 * static_cast<std::size_t>(state.range(0));
  gsl_wavelet* wl = gsl_wavelet_alloc(gsl_wavelet_daubechies, taps);
  gsl_wavelet_workspace* work = gsl_wavelet_workspace_alloc(kWaveletN);
  std::vector<double> x = RandomData(kWaveletN);
  for (auto _ : state) {
    gsl_wavelet_transform_inverse(wl, x.data(), 1, kWaveletN, work);
    benchmark::DoNotOptimize(x.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kWaveletN);
  gsl_wavelet_workspace_free(work);
  gsl_wavelet_free(wl);
}
BENCHMARK(BM_WaveletInv_GSL)->Arg(2)->Arg(10)->Unit(benchmark::kMillisecond);
#endif

// ---------------------------------------------------------------- Kohonen map

void BM_Kohonen(benchmark::State& state) {
  const int32_t side = static_cast<int32_t>(state.range(0));
  constexpr int32_t kRows = 10000, kCols = 10;
  TMatrix data(nullptr);
  data.ResizeAndClear(kCols, kRows);
  const std::vector<double> v = RandomData(static_cast<std::size_t>(kRows) * kCols);
  for (int32_t r = 1; r <= kRows; ++r)
    for (int32_t c = 1; c <= kCols; ++c)
      data.SetVal(c, r, v[static_cast<std::size_t>(r - 1) * kCols + static_cast<std::size_t>(c - 1)]);
  TKohonen k(nullptr);
  k.SetDataMat(&data);
  k.StandardizeData();
  k.SetSizeX(side);
  k.SetSizeY(side);
  k.SetInitialNeighbors(side / 4);
  k.SetNrOfTrnSteps(1000000);
  k.SetWeigtsToRandom();
  // Each ContinueTraining runs one step: the feedback after the step asks to stop.
  k.OnFeedback = [&k](TObject*, int32_t) { k.AbortTraining(); };
  for (auto _ : state) k.ContinueTraining();
  state.counters["cells"] = static_cast<double>(side) * side;
}
BENCHMARK(BM_Kohonen)->Arg(10)->Arg(20)->Arg(40)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  qyr::bench::Initialize(argc, argv);
  qyr::bench::TMedianReporter rep;
  benchmark::RunSpecifiedBenchmarks(&rep);
  // Every "<case>_Qyr[/arg]" against "<case>_FFTW[/arg]" and "<case>_GSL[/arg]".
  std::vector<qyr::bench::TRatio> rows;
  for (const std::string& name : rep.Names()) {
    const auto slash = name.find('/');
    const std::string base = name.substr(0, slash);
    const std::string arg = slash == std::string::npos ? "" : name.substr(slash);
    if (base.size() < 4 || base.compare(base.size() - 4, 4, "_Qyr") != 0) continue;
    const std::string stem = base.substr(0, base.size() - 4);
    // The AVX2 kernel's transform against the same peers as the default one.
    const std::string peerStem = stem == "BM_FFTAVX2" ? "BM_FFT" : stem;
    for (const std::string peer : {"_FFTW", "_FFTWMeasure", "_GSL"})
      if (rep.Has(peerStem + peer + arg)) rows.push_back({stem + arg + " vs" + peer, name, peerStem + peer + arg});
  }
  qyr::bench::PrintRatios(rep,
                          "Library / peer (CPU-time medians; _FFTW: FFTW_ESTIMATE, _FFTWMeasure: FFTW_MEASURE; "
                          "BM_FFTFirst: first transform at a new size against FFTW_ESTIMATE planning plus execution):",
                          rows, qyr::bench::TClock::Cpu);
  for (const std::string& name : rep.Names())
    if (name.rfind("BM_Kohonen", 0) == 0)
      std::printf("  %-58s %12.4f ms per training step\n", name.c_str(), rep.Cpu(name));
  benchmark::Shutdown();
  return 0;
}
