// The library's comb sort against std::sort, and the vector statistics against plain
// loops, on 10^6 and 10^7 elements.  After the runs the ratios library / reference are
// printed side by side.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_main.h"
#include "math/QYR_math1.h"
#include "math/QYR_vector.h"

namespace {

// The fixed seed gives every call with the same n the same values, uniform in [-1e6, 1e6). Library
// and reference benchmarks of one size therefore sort and summarise identical data.
std::vector<double> RandomData(std::size_t n) {
  std::mt19937_64 gen(42);
  std::uniform_real_distribution<double> u(-1e6, 1e6);
  std::vector<double> v(n);
  for (auto& x : v) x = u(gen);
  return v;
}

// Builds one filled TVector per size on first use and keeps it for the rest of the program, never
// deleted. Repetitions and both statistics benchmarks of a size share it, and filling it stays
// outside the timed loops.
qyr::TVector* MakeVector(std::size_t n) {
  static std::map<std::size_t, qyr::TVector*> cache;
  // For a size not yet seen, operator[] inserts a null pointer, which the test below replaces with
  // a new, filled vector.
  auto& v = cache[n];
  if (v == nullptr) {
    v = new qyr::TVector(nullptr);
    v->Resize(static_cast<int32_t>(n));
    const std::vector<double> d = RandomData(n);
    // The vector is written at indices 1..n from d[0..n-1], the same shift that BM_SortElems uses.
    for (std::size_t i = 0; i < n; ++i) v->SetVal(static_cast<int32_t>(i + 1), d[i]);
  }
  return v;
}

// ---------------------------------------------------------------- sorting

void BM_SortArray(benchmark::State& state) {
  const std::vector<double> src = RandomData(static_cast<std::size_t>(state.range(0)));
  std::vector<double> work;
  for (auto _ : state) {
    // Only the sort is timed; the copy is untimed. Each iteration gets the unsorted data again, so
    // later iterations do not sort an already sorted buffer.
    state.PauseTiming();
    work = src;
    state.ResumeTiming();
    qyr::SortArray(work, true);
    // Passing the buffer's address through DoNotOptimize keeps the sort from being treated as
    // unused and removed.
    benchmark::DoNotOptimize(work.data());
  }
}

void BM_StdSort(benchmark::State& state) {
  const std::vector<double> src = RandomData(static_cast<std::size_t>(state.range(0)));
  std::vector<double> work;
  for (auto _ : state) {
    state.PauseTiming();
    work = src;
    state.ResumeTiming();
    std::sort(work.begin(), work.end());
    benchmark::DoNotOptimize(work.data());
  }
}

void BM_SortElems(benchmark::State& state) {
  const std::size_t n = static_cast<std::size_t>(state.range(0));
  const std::vector<double> src = RandomData(n);
  // The vector is sized once and refilled before each iteration, because SortElems leaves it
  // sorted.
  qyr::TVector v(nullptr);
  v.Resize(static_cast<int32_t>(n));
  for (auto _ : state) {
    state.PauseTiming();
    for (std::size_t i = 0; i < n; ++i) v.SetVal(static_cast<int32_t>(i + 1), src[i]);
    state.ResumeTiming();
    v.SortElems(true, 0, 0);
  }
}

// ---------------------------------------------------------------- statistics

void BM_VecMeanVar(benchmark::State& state) {
  qyr::TVector* v = MakeVector(static_cast<std::size_t>(state.range(0)));
  double m, s;
  for (auto _ : state) {
    // Both outputs go through DoNotOptimize below, so the call cannot be dropped as unused.
    v->MeanVar(0, 0, m, s);
    benchmark::DoNotOptimize(m);
    benchmark::DoNotOptimize(s);
  }
}

void BM_LoopMeanVar(benchmark::State& state) {
  const std::vector<double> d = RandomData(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    // One pass collects the sum and the sum of squares, giving var = (ss - s^2/n)/(n - 1).
    // Example: data 1, 2, 3 gives s = 6 and ss = 14, so m = 2 and var = (14 - 12)/2 = 1.
    double s = 0, ss = 0;
    for (double x : d) {
      s += x;
      ss += x * x;
    }
    const double n = static_cast<double>(d.size());
    double m = s / n, var = (ss - s * s / n) / (n - 1);
    benchmark::DoNotOptimize(m);
    benchmark::DoNotOptimize(var);
  }
}

void BM_VecMinMax(benchmark::State& state) {
  qyr::TVector* v = MakeVector(static_cast<std::size_t>(state.range(0)));
  double mn, mx;
  int32_t i1, i2;
  for (auto _ : state) {
    // Only the two indices are passed through DoNotOptimize.
    v->MinMax(0, 0, mn, mx, i1, i2);
    benchmark::DoNotOptimize(i1);
    benchmark::DoNotOptimize(i2);
  }
}

void BM_LoopMinMax(benchmark::State& state) {
  const std::vector<double> d = RandomData(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    auto r = std::minmax_element(d.begin(), d.end());
    benchmark::DoNotOptimize(r);
  }
}

void BM_VecSum(benchmark::State& state) {
  qyr::TVector* v = MakeVector(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(v->Sum(0, 0));
}

void BM_LoopSum(benchmark::State& state) {
  const std::vector<double> d = RandomData(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(std::accumulate(d.begin(), d.end(), 0.0));
}

void BM_VecMedian(benchmark::State& state) {
  qyr::TVector* v = MakeVector(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(v->Percentile(50, 0, 0));
}

void BM_LoopMedian(benchmark::State& state) {
  const std::vector<double> d = RandomData(static_cast<std::size_t>(state.range(0)));
  std::vector<double> work;
  // The reference median includes the copy inside the timing, because nth_element reorders its
  // range and each iteration needs the original order.
  for (auto _ : state) {
    work = d;  // the vector copies its range as well
    // The middle position is size / 2. For n = 1000000 that is element 500000, the upper of the
    // two middle values, with no averaging.
    auto mid = work.begin() + static_cast<long>(work.size() / 2);
    std::nth_element(work.begin(), mid, work.end());
    benchmark::DoNotOptimize(*mid);
  }
}

// Appended to each registration, this runs every benchmark at both sizes in milliseconds. The runs
// are named like "BM_SortArray/1000000", the form that the ratio table looks up.
#define QYR_SIZES ->Arg(1000000)->Arg(10000000)->Unit(benchmark::kMillisecond)
BENCHMARK(BM_SortArray) QYR_SIZES;
BENCHMARK(BM_StdSort) QYR_SIZES;
BENCHMARK(BM_SortElems) QYR_SIZES;
BENCHMARK(BM_VecMeanVar) QYR_SIZES;
BENCHMARK(BM_LoopMeanVar) QYR_SIZES;
BENCHMARK(BM_VecMinMax) QYR_SIZES;
BENCHMARK(BM_LoopMinMax) QYR_SIZES;
BENCHMARK(BM_VecSum) QYR_SIZES;
BENCHMARK(BM_LoopSum) QYR_SIZES;
BENCHMARK(BM_VecMedian) QYR_SIZES;
BENCHMARK(BM_LoopMedian) QYR_SIZES;

}  // namespace

int main(int argc, char** argv) {
  qyr::bench::Initialize(argc, argv);
  // The reporter is passed to RunSpecifiedBenchmarks and only then to PrintRatios, so the ratios
  // are printed after every benchmark has run.
  qyr::bench::TMedianReporter rep;
  benchmark::RunSpecifiedBenchmarks(&rep);
  // Each row pairs a library run with its reference run of the same n. If a benchmark or size is
  // renamed, these strings must change with it.
  for (const std::string n : {"1000000", "10000000"})
    qyr::bench::PrintRatios(rep, ("Library time / reference time (medians), n = " + n + ":").c_str(),
                            {{"comb sort (SortArray) / std::sort", "BM_SortArray/" + n, "BM_StdSort/" + n},
                             {"TVector.SortElems / std::sort", "BM_SortElems/" + n, "BM_StdSort/" + n},
                             {"TVector.MeanVar / plain loop", "BM_VecMeanVar/" + n, "BM_LoopMeanVar/" + n},
                             {"TVector.MinMax / std::minmax_element", "BM_VecMinMax/" + n, "BM_LoopMinMax/" + n},
                             {"TVector.Sum / std::accumulate", "BM_VecSum/" + n, "BM_LoopSum/" + n},
                             {"TVector.Percentile(50) / copy + nth_element", "BM_VecMedian/" + n,
                              "BM_LoopMedian/" + n}});
  benchmark::Shutdown();
  return 0;
}
