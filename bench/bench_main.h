// What every benchmark program's main block shares: medians of interleaved repetitions
// and a printed table of time ratios, library against peer (or against a floor).
//
//   int main(int argc, char** argv) {
//     qyr::bench::Initialize(argc, argv);          // 9 interleaved repetitions, medians
//     qyr::bench::TMedianReporter rep;
//     benchmark::RunSpecifiedBenchmarks(&rep);
//     qyr::bench::PrintRatios(rep, "library / peer (medians)",
//                             {{"page scroll", "BM_GridPage", "BM_TablePage"}});
//     benchmark::Shutdown();
//   }
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace qyr::bench {

// Adds to the command line, unless the caller gave them: `Repetitions` repetitions in
// random interleaving, reported as aggregates only.  Interleaving spreads a busy spell of
// the machine over library and peer alike; the median discards the outliers.  The
// caller's argc and argv are left as they are (a QApplication may hold them).
inline void Initialize(int argc, char** argv, int Repetitions = 9) {
  static std::vector<std::string> extra;
  static std::vector<char*> args;
  bool reps = false, inter = false, aggr = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    reps |= a.rfind("--benchmark_repetitions", 0) == 0;
    inter |= a.rfind("--benchmark_enable_random_interleaving", 0) == 0;
    aggr |= a.rfind("--benchmark_report_aggregates_only", 0) == 0;
  }
  if (!reps) extra.push_back("--benchmark_repetitions=" + std::to_string(Repetitions));
  if (!inter) extra.push_back("--benchmark_enable_random_interleaving=true");
  if (!aggr) extra.push_back("--benchmark_report_aggregates_only=true");
  args.assign(argv, argv + argc);
  for (std::string& e : extra) args.push_back(e.data());
  args.push_back(nullptr);
  int n = static_cast<int>(args.size()) - 1;
  benchmark::Initialize(&n, args.data());
}

// The console reporter, remembering each benchmark's median real and CPU time in
// milliseconds.  A benchmark run once (no repetitions) keeps its single time.  Names are
// the function name with its arguments ("BM_AddLineTo/10000").
class TMedianReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      if (r.error_occurred) continue;
      const bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
      if (!median && r.run_type != Run::RT_Iteration) continue;
      std::string name = r.run_name.function_name;
      if (!r.run_name.args.empty()) name += "/" + r.run_name.args;
      if (!median && FFromMedian.count(name)) continue;
      if (!FReal.count(name)) FNames.push_back(name);
      const double toMs = 1e3 / benchmark::GetTimeUnitMultiplier(r.time_unit);
      FReal[name] = r.GetAdjustedRealTime() * toMs;
      FCpu[name] = r.GetAdjustedCPUTime() * toMs;
      if (median) FFromMedian[name] = true;
    }
    ConsoleReporter::ReportRuns(runs);
  }
  bool Has(const std::string& Name) const { return FReal.count(Name) != 0; }
  // Median real (wall-clock) time in milliseconds; 0 when the benchmark did not run.
  double Real(const std::string& Name) const { return Get(FReal, Name); }
  // Median CPU time of the benchmark's thread in milliseconds; 0 when it did not run.
  double Cpu(const std::string& Name) const { return Get(FCpu, Name); }
  // The benchmarks that ran, in the order of their first report.
  const std::vector<std::string>& Names() const { return FNames; }

 private:
  static double Get(const std::map<std::string, double>& M, const std::string& Name) {
    auto it = M.find(Name);
    return it == M.end() ? 0.0 : it->second;
  }
  std::map<std::string, double> FReal, FCpu;
  std::map<std::string, bool> FFromMedian;
  std::vector<std::string> FNames;
};

// One line of the ratio table: its label, the library's benchmark and the one it is
// measured against.
struct TRatio {
  std::string Label, Library, Peer;
};

enum class TClock { Real, Cpu };

// Prints `Title`, then for every row whose two benchmarks ran: both times and their ratio
// (library / peer; below 1 the library is faster).
inline void PrintRatios(const TMedianReporter& R, const char* Title, const std::vector<TRatio>& Rows,
                        TClock Clock = TClock::Real) {
  std::printf("\n%s\n", Title);
  std::printf("  %-58s %12s %12s %8s\n", "", "library ms", "peer ms", "ratio");
  for (const TRatio& row : Rows) {
    const double a = Clock == TClock::Real ? R.Real(row.Library) : R.Cpu(row.Library);
    const double b = Clock == TClock::Real ? R.Real(row.Peer) : R.Cpu(row.Peer);
    if (!R.Has(row.Library) || !R.Has(row.Peer) || b <= 0) continue;
    std::printf("  %-58s %12.4f %12.4f %8.2f\n", row.Label.c_str(), a, b, a / b);
  }
  std::fflush(stdout);
}

}  // namespace qyr::bench
