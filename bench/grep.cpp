// TGrep against std::regex on the same searches over a 64 KB text.
#include <benchmark/benchmark.h>

#include <regex>
#include <string>

#include "bench/bench_main.h"
#include "base/QYR_stringl.h"

namespace {

// Builds the text once on first call and keeps it, so no iteration pays for building it.
const std::string& Text() {
  static const std::string t = [] {
    std::string s;
    const char* words[] = {"alpha ", "beta ", "gamma ", "delta ", "epsilon ", "zeta ", "eta ", "theta "};
    // The word index (i*7 + i/3) % 8 varies the order: i=0 gives "alpha ", i=1 gives "theta ", i=3
    // gives (21+1)%8=6, "eta ". The loop stops once the size reaches 65536, so the last word may
    // pass that size.
    for (int i = 0; s.size() < 65536; ++i) s += words[(i * 7 + i / 3) % 8];
    // None of the words holds "needle", so a match on it is found only at the very end of the
    // text.
    return s + "needle123x";
  }();
  return t;
}

// The same search written for both engines.
struct Search {
  const char* Grep;
  const char* Std;
};
const Search kSearches[] = {
    {"needle", "needle"},
    {"ne+dle[0-9]+x", "ne+dle[0-9]+x"},
    {"th.ta x?n", "th.ta x?n"},
    {"(ab)+z", "(ab)+z"},
};

void BM_TGrep(benchmark::State& state) {
  const Search& s = kSearches[state.range(0)];
  qyr::TGrep g(nullptr);
  g.SetRegExp(s.Grep);
  int pos = 0;
  for (auto _ : state) benchmark::DoNotOptimize(g.MatchString(Text(), pos));
  state.SetLabel(s.Grep);
  // Counts the whole text for each iteration, even where a search stops at an early match.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(Text().size()));
}
// DenseRange(0, 3) runs indices 0 to 3, one for each kSearches entry; a new search needs this
// range, the one below and the ratio table changed.
BENCHMARK(BM_TGrep)->DenseRange(0, 3);

void BM_StdRegex(benchmark::State& state) {
  const Search& s = kSearches[state.range(0)];
  const std::regex re(s.Std);
  std::smatch m;
  for (auto _ : state) benchmark::DoNotOptimize(std::regex_search(Text(), m, re));
  state.SetLabel(s.Std);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(Text().size()));
}
BENCHMARK(BM_StdRegex)->DenseRange(0, 3);

}  // namespace

int main(int argc, char** argv) {
  qyr::bench::Initialize(argc, argv);
  qyr::bench::TMedianReporter rep;
  benchmark::RunSpecifiedBenchmarks(&rep);
  // Each row pairs BM_TGrep/i with BM_StdRegex/i through the same kSearches index.
  qyr::bench::PrintRatios(rep, "TGrep / std::regex (CPU-time medians of interleaved repetitions):",
                          {{"needle", "BM_TGrep/0", "BM_StdRegex/0"},
                           {"ne+dle[0-9]+x", "BM_TGrep/1", "BM_StdRegex/1"},
                           {"th.ta x?n", "BM_TGrep/2", "BM_StdRegex/2"},
                           {"(ab)+z", "BM_TGrep/3", "BM_StdRegex/3"}},
                          qyr::bench::TClock::Cpu);
  benchmark::Shutdown();
  return 0;
}
