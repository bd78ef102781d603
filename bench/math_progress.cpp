// Routines whose loops tick the shared progress counter and test the abort flag: the
// cost of those ticks is measured by building this program against two versions of the
// library and running the builds in turn (docs/performance.md, "Progress and abort").
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "bench/bench_main.h"
#include "math/QYR_math1.h"
#include "math/QYR_math2.h"
#include "math/QYR_matrix.h"
#include "math/QYR_vector.h"

using namespace qyr;

namespace {

// Problem sizes are fixed, so runs against the two library builds time the same work.
constexpr int kSortCount = 1000000;
constexpr int kSvdSize = 500;
constexpr int kKmRows = 100000, kKmCols = 10, kKmK = 10;
constexpr int kCovRows = 100000, kCovCols = 20;

// Resizes m to Cols by Rows and fills it, indexing from 1, with standard normal draws plus 0.1 per
// column, so column 3 has mean about 0.3. A fixed Seed gives the same matrix on every call.
void Fill(TMatrix& m, int Cols, int Rows, unsigned Seed) {
  std::mt19937_64 gen(Seed);
  std::normal_distribution<double> g(0.0, 1.0);
  m.Resize(Cols, Rows);
  for (int c = 1; c <= Cols; ++c)
    for (int r = 1; r <= Rows; ++r) m.SetVal(c, r, g(gen) + 0.1 * c);
}

// Ten groups of rows around centres far apart, so that k-means runs its usual passes.
void Groups(TMatrix& m, unsigned Seed) {
  std::mt19937_64 gen(Seed);
  std::uniform_real_distribution<double> u(-10.0, 10.0);
  std::normal_distribution<double> g(0.0, 2.0);
  std::vector<double> centres(kKmK * kKmCols);
  for (double& c : centres) c = u(gen);
  m.Resize(kKmCols, kKmRows);
  // Row r takes group (r - 1) % kKmK. Row 13, column 4 reads centres[2 * 10 + 3], which is group
  // 2's fourth coordinate, plus noise with spread 2.
  for (int r = 1; r <= kKmRows; ++r)
    for (int c = 1; c <= kKmCols; ++c) m.SetVal(c, r, centres[((r - 1) % kKmK) * kKmCols + c - 1] + g(gen));
}

void BM_SortArray(benchmark::State& st) {
  std::mt19937_64 gen(42);
  std::uniform_real_distribution<double> u(-1e6, 1e6);
  std::vector<double> src(kSortCount), work;
  for (double& x : src) x = u(gen);
  for (auto _ : st) {
    // Copying the unsorted input is left out of the timing, so each pass sorts the same million
    // values and only the sort is measured.
    st.PauseTiming();
    work = src;
    st.ResumeTiming();
    SortArray(work, true);
    benchmark::DoNotOptimize(work.data());
  }
}

void BM_Svd(benchmark::State& st) {
  TMatrix a(nullptr), u(nullptr), v(nullptr);
  TVector w(nullptr);
  Fill(a, kSvdSize, kSvdSize, 4);
  v.Resize(kSvdSize, kSvdSize);
  w.Resize(kSvdSize);
  for (auto _ : st) {
    // Refilling u from a happens inside the timed loop, so its cost counts toward each pass.
    u.Assign(&a);
    benchmark::DoNotOptimize(SingValDecompose(&u, &v, &w));
  }
}

void BM_KMeans(benchmark::State& st) {
  TMatrix d(nullptr);
  Groups(d, 5);
  // Both start null and are handed to each call; whatever they point to after the loop is deleted
  // here.
  TMatrix* centres = nullptr;
  TIntVector* members = nullptr;
  for (auto _ : st) benchmark::DoNotOptimize(kMeansClustering(&d, 0, 0, kKmK, centres, members));
  delete centres;
  delete members;
}

void BM_Covar(benchmark::State& st) {
  TMatrix d(nullptr), cov(nullptr);
  Fill(d, kCovCols, kCovRows, 6);
  cov.Resize(kCovCols, kCovCols);
  for (auto _ : st) benchmark::DoNotOptimize(CalcCovar(&d, &cov, 1, kCovCols, 0, 0, 1));
}

}  // namespace

BENCHMARK(BM_SortArray)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Svd)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KMeans)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Covar)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  qyr::bench::Initialize(argc, argv);
  qyr::bench::TMedianReporter rep;
  benchmark::RunSpecifiedBenchmarks(&rep);
  // The reporter gives one median per benchmark name, printed in CPU milliseconds.
  std::printf("\nCPU-time medians (ms):\n");
  for (const std::string& name : rep.Names()) std::printf("  %-20s %10.4f\n", name.c_str(), rep.Cpu(name));
  benchmark::Shutdown();
  return 0;
}
