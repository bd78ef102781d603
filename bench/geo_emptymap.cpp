// Generated empty maps of 1500 x 1500 pixels with a graticule: a spacing of one degree over
// six degrees (a few lines) against a spacing of 1e-300 degrees (a line on every row and
// column inside the frame), and a spacing that puts the lines 1.5 pixels apart, each the
// whole call of CreateEmptyMapInMemory.  Repetitions are interleaved; the medians are
// compared at the end: the time should not grow with the number of lines.
#include <benchmark/benchmark.h>

#include <QApplication>

#include "bench/bench_main.h"
#include "geo/QYR_geomap.h"

using namespace qyr;

namespace {

constexpr int kSize = 1500;

void EmptyMap(benchmark::State& st, double Spacing) {
  TGeoMap m(nullptr);
  for (auto _ : st) m.CreateEmptyMapInMemory(40, 10, 46, 16, Spacing, Spacing, kSize, kSize, true, nullptr);
}

void BM_EmptyMapSpacing1(benchmark::State& st) { EmptyMap(st, 1.0); }
void BM_EmptyMapSpacing1e300(benchmark::State& st) { EmptyMap(st, 1e-300); }
// 6 degrees over the 1440 pixels of the frame: lines 1.5 pixels apart.
void BM_EmptyMapSpacingPixelAndHalf(benchmark::State& st) { EmptyMap(st, 6.0 / 1440 * 1.5); }

}  // namespace

BENCHMARK(BM_EmptyMapSpacing1)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_EmptyMapSpacing1e300)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_EmptyMapSpacingPixelAndHalf)->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char** argv) {
  int qargc = 1;
  QApplication app(qargc, argv);
  qyr::bench::Initialize(argc, argv, 15);
  qyr::bench::TMedianReporter rep;
  benchmark::RunSpecifiedBenchmarks(&rep);
  qyr::bench::PrintRatios(rep, "Fine spacing / spacing 1 at 1500 x 1500 (medians of interleaved repetitions):",
                          {{"spacing 1e-300 (a line on every row and column)", "BM_EmptyMapSpacing1e300",
                            "BM_EmptyMapSpacing1"},
                           {"lines 1.5 pixels apart", "BM_EmptyMapSpacingPixelAndHalf", "BM_EmptyMapSpacing1"}});
  benchmark::Shutdown();
  return 0;
}
