// The plain Savitzky-Golay loop of the data-analysis benchmark, as a user would write it
// over a std::vector: the weights divided by the divisor beforehand, one sum of products
// per centre.  It is compiled twice: in the benchmark program for baseline x86-64 like the
// library, and in savgol_native.cpp for the machine it runs on (-march=native, fused
// multiply-add allowed), its best plain build.  The anonymous namespace keeps the two
// builds of the template apart.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace qyr::bench {

// The filter's width and the number of samples of the benchmark.
constexpr int kSavGolWidth = 11, kSavGolSamples = 1000000;

namespace {

// Width points on Size samples, each iteration smoothing x into y (both of Size values,
// y written in place as the library writes its destination).  Row is the filter's row of
// integer weights: its divisor, then the weights of offsets 0 .. Width / 2.
template <int Width, int Size>
void SavGolLoopRun(benchmark::State& St, const std::vector<double>& x, const int32_t* Row) {
  std::vector<double> y(x.size());
  const int h = Width / 2;
  std::vector<double> w(static_cast<std::size_t>(Width));
  for (int i = -h; i <= h; ++i) w[static_cast<std::size_t>(i + h)] = static_cast<double>(Row[std::abs(i) + 1]) / Row[0];
  for (auto _ : St) {
    for (int e = h; e < Size - h; ++e) {
      double s = 0;
      for (int i = 0; i < Width; ++i) s += w[static_cast<std::size_t>(i)] * x[static_cast<std::size_t>(e - h + i)];
      y[static_cast<std::size_t>(e)] = s;
    }
    benchmark::DoNotOptimize(y.data());
  }
}

}  // namespace

// SavGolLoopRun<kSavGolWidth, kSavGolSamples> built for the machine (savgol_native.cpp).
__attribute__((visibility("default"))) void SavGolLoopNative(benchmark::State& St, const std::vector<double>& x, const int32_t* Row);

}  // namespace qyr::bench
