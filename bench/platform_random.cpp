// The process-wide generator against std::mt19937_64.
#include <benchmark/benchmark.h>

#include <random>

#include "bench/bench_main.h"
#include "platform/SysUtils.h"

static void BM_QyrRandom(benchmark::State& state) {
  // Seeding with 1 fixes the sequence, so every repetition draws the same values; summing them
  // into s and passing s to DoNotOptimize keeps the calls from being optimised away.
  qyr::SetRandSeed(1);
  double s = 0;
  for (auto _ : state) s += qyr::Random();
  benchmark::DoNotOptimize(s);
}
BENCHMARK(BM_QyrRandom);

static void BM_StdMt19937(benchmark::State& state) {
  std::mt19937_64 g(1);
  // The distribution maps the engine's 64-bit output onto doubles in [0, 1).
  std::uniform_real_distribution<double> u(0.0, 1.0);
  double s = 0;
  for (auto _ : state) s += u(g);
  benchmark::DoNotOptimize(s);
}
BENCHMARK(BM_StdMt19937);

int main(int argc, char** argv) {
  qyr::bench::Initialize(argc, argv);
  qyr::bench::TMedianReporter rep;
  benchmark::RunSpecifiedBenchmarks(&rep);
  // TClock::Cpu makes the ratio compare CPU-time medians.
  qyr::bench::PrintRatios(rep, "Library / std::mt19937_64 (CPU-time medians of interleaved repetitions):",
                          {{"uniform double", "BM_QyrRandom", "BM_StdMt19937"}},
                          qyr::bench::TClock::Cpu);
  benchmark::Shutdown();
  return 0;
}
