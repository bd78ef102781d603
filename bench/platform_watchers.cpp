// Many watchers of one object: registration, one notice, and removal in random order, at
// 1 000, 10 000 and 100 000 watchers.  Each should grow linearly: the table prints the
// time per watcher at each size relative to the time per watcher at 1 000 (flat is 1).
#include <algorithm>
#include <cstdio>
#include <memory>
#include <numeric>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "bench_main.h"
#include "platform/Watchers.h"

namespace {

using TList = qyr::TWatchers<int>;

// One shared key vector that only ever grows, so every benchmark keys its watchers by the same
// addresses; a call with a smaller N gets the larger vector back and uses only its first N
// entries.
std::vector<int>& Keys(int N) {
  static std::vector<int> keys;
  if (static_cast<int>(keys.size()) < N) keys.resize(static_cast<std::size_t>(N));
  return keys;
}

// Registers N watchers, one per key address, each adding the notified value into the caller's Sum
// by reference, so Sum must outlive the returned list.
std::unique_ptr<TList> Filled(int N, long& Sum) {
  auto w = std::make_unique<TList>();
  std::vector<int>& keys = Keys(N);
  for (int i = 0; i < N; ++i) w->Watch(&keys[static_cast<std::size_t>(i)], [&Sum](int v) { Sum += v; });
  return w;
}

void BM_Watch(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  long sum = 0;
  for (auto _ : state) {
    auto w = Filled(n, sum);
    // Destroying the list is paused out, so only registration is timed.
    state.PauseTiming();
    w.reset();
    state.ResumeTiming();
  }
}

void BM_Notify(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  long sum = 0;
  // The list is filled once, outside the timed loop; each iteration times one Notify(1) over all n
  // watchers.
  auto w = Filled(n, sum);
  for (auto _ : state) w->Notify(1);
  benchmark::DoNotOptimize(sum);
}

// The indices 0..n-1 in the one random order both removal runs take.
std::vector<int> RemovalOrder(int n) {
  std::vector<int> order(static_cast<std::size_t>(n));
  std::iota(order.begin(), order.end(), 0);
  // The fixed seed 5 gives BM_UnwatchRandom and BM_MapEraseRandom the same order on every run, so
  // their times compare like for like.
  std::shuffle(order.begin(), order.end(), std::mt19937(5));
  return order;
}

void BM_UnwatchRandom(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  long sum = 0;
  std::vector<int>& keys = Keys(n);
  const std::vector<int> order = RemovalOrder(n);
  for (auto _ : state) {
    // Filling is paused out, so only the n Unwatch calls in shuffled order are timed.
    state.PauseTiming();
    auto w = Filled(n, sum);
    state.ResumeTiming();
    for (int i : order) w->Unwatch(&keys[static_cast<std::size_t>(i)]);
  }
}

// The floor: the same keys, each with a handler, erased in the same order from a plain
// hash map (what any keyed removal costs, cache misses included).
void BM_MapEraseRandom(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  long sum = 0;
  std::vector<int>& keys = Keys(n);
  const std::vector<int> order = RemovalOrder(n);
  for (auto _ : state) {
    state.PauseTiming();
    // Handlers are held through shared_ptr, so each erase also releases a heap-allocated handler.
    std::unordered_map<const void*, std::shared_ptr<TList::THandler>> m;
    for (int i = 0; i < n; ++i)
      m.emplace(&keys[static_cast<std::size_t>(i)], std::make_shared<TList::THandler>([&sum](int v) { sum += v; }));
    state.ResumeTiming();
    for (int i : order) m.erase(&keys[static_cast<std::size_t>(i)]);
  }
}

constexpr int kSizes[] = {1000, 10000, 100000};

void Sizes(benchmark::internal::Benchmark* b) {
  // Each Arg adds one run, named "BM_x/1000" and so on, which main later looks up by name.
  for (int n : kSizes) b->Arg(n);
}

BENCHMARK(BM_Watch)->Apply(Sizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Notify)->Apply(Sizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UnwatchRandom)->Apply(Sizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MapEraseRandom)->Apply(Sizes)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  qyr::bench::Initialize(argc, argv);
  qyr::bench::TMedianReporter rep;
  benchmark::RunSpecifiedBenchmarks(&rep);
  std::printf("\nTime per watcher relative to 1 000 watchers (medians; flat growth is 1.00):\n");
  std::printf("  %-18s %10s %10s %10s\n", "", "1 000", "10 000", "100 000");
  for (const char* name : {"BM_Watch", "BM_Notify", "BM_UnwatchRandom", "BM_MapEraseRandom"}) {
    const std::string base = std::string(name) + "/" + std::to_string(kSizes[0]);
    // Skips a benchmark whose 1 000 run is absent, for instance filtered out, or took no time, so
    // perBase is never zero.
    if (!rep.Has(base) || rep.Real(base) <= 0) continue;
    // For example, if BM_Notify/1000 takes 10 us, perBase is 0.01 us; a 100 000 run of 1500 us
    // then prints 1500 / 100000 / 0.01 = 1.50.
    const double perBase = rep.Real(base) / kSizes[0];
    std::printf("  %-18s", name);
    for (int n : kSizes) {
      const std::string key = std::string(name) + "/" + std::to_string(n);
      if (rep.Has(key))
        std::printf(" %10.2f", rep.Real(key) / n / perBase);
      else
        std::printf(" %10s", "-");
    }
    std::printf("\n");
  }
  std::vector<qyr::bench::TRatio> rows;
  // One ratio row per size, pairing random removal against the map erase at the same n.
  for (int n : kSizes)
    rows.push_back({"random removal of " + std::to_string(n) + " watchers / hash map erase",
                    "BM_UnwatchRandom/" + std::to_string(n), "BM_MapEraseRandom/" + std::to_string(n)});
  qyr::bench::PrintRatios(rep, "Removal against the floor (medians):", rows);
  std::fflush(stdout);
  benchmark::Shutdown();
}
