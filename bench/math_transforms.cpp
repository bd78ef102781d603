// Transforms side by side with well-known libraries:
//  - FFT of 2^10 .. 2^20 complex points against FFTW (FFTW_ESTIMATE, one thread).  One
//    iteration is a forward transform followed by the inverse scaled by 1/N on both sides,
//    so the data keep their size from iteration to iteration.
//  - Wavelet transform of 2^20 points over all levels, Daubechies filter of 4 taps (order
//    2) and of 20 taps (order 10), against GSL's periodic Daubechies transform; forward
//    and inverse.
//  - Kohonen map: one training step on 10^4 rows x 10 columns for maps of 10x10, 20x20
//    and 40x40 cells (the cost grows with the number of cells).
// After the runs a table of the ratios (ours / peer, medians of interleaved repetitions) is
// printed.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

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

void BM_FFT_Qyr(benchmark::State& state) {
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
BENCHMARK(BM_FFT_Qyr)->RangeMultiplier(2)->Range(1 << 10, 1 << 20)->Unit(benchmark::kMicrosecond);

#ifdef QYR_HAVE_FFTW3
void BM_FFT_FFTW(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  fftw_complex* a = fftw_alloc_complex(static_cast<std::size_t>(n));
  fftw_plan fwd = fftw_plan_dft_1d(n, a, a, FFTW_BACKWARD, FFTW_ESTIMATE);  // positive exponent, like ours
  fftw_plan inv = fftw_plan_dft_1d(n, a, a, FFTW_FORWARD, FFTW_ESTIMATE);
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
BENCHMARK(BM_FFT_FFTW)->RangeMultiplier(2)->Range(1 << 10, 1 << 20)->Unit(benchmark::kMicrosecond);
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
    for (const std::string peer : {"_FFTW", "_GSL"})
      if (rep.Has(stem + peer + arg)) rows.push_back({stem + arg + " vs" + peer, name, stem + peer + arg});
  }
  qyr::bench::PrintRatios(rep, "Library / peer (medians):", rows);
  for (const std::string& name : rep.Names())
    if (name.rfind("BM_Kohonen", 0) == 0)
      std::printf("  %-58s %12.4f ms per training step\n", name.c_str(), rep.Real(name));
  benchmark::Shutdown();
  return 0;
}
