// The data table's CSV import against NumPy's loadtxt, single-threaded, on the same file:
// 10^6 rows of 5 comma-separated numbers (about 54 MB), no headers.  NumPy runs in a
// Python process started for each repetition; the process loads NumPy first and then
// reports the time of loadtxt alone and the peak of the memory it traced, so that the
// interpreter's start is not counted.  After the runs the time ratio (medians of the wall
// clock) and the peak heap memory of one import on each side are printed.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_main.h"
#include "bench/peak_memory.h"
#include "bench/peers/python_peer.h"
#include "math/QYR_datatable.h"
#include "math/QYR_matrix.h"
#include "platform/SysUtils.h"

using namespace qyr;

namespace {

constexpr int kRows = 1000000, kCols = 5;

// The file, written once per run of the program.
const std::string& CsvFile() {
  static const std::string name = [] {
    const std::string f = (std::filesystem::temp_directory_path() / "qyr_bench_import.csv").string();
    std::FILE* out = std::fopen(f.c_str(), "wb");
    if (out == nullptr) std::abort();
    uint64_t s = 88172645463325252ULL;
    for (int r = 0; r < kRows; ++r)
      for (int c = 0; c < kCols; ++c) {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        const double v = (static_cast<double>(s >> 11) / 9007199254740992.0 - 0.5) * 2000.0;
        std::fprintf(out, c + 1 < kCols ? "%.6f," : "%.6f\n", v);
      }
    std::fclose(out);
    return f;
  }();
  return name;
}

double gQyrPeak = 0, gPeerPeak = 0;

void QyrImportCSV(benchmark::State& st) {
  const std::string& f = CsvFile();
  auto run = [&] {
    TDataTable t(nullptr);
    if (t.ImportFromCSV(f, TCSVDelimiters::csvComma, false, false) != 0) st.SkipWithError("import failed");
    benchmark::DoNotOptimize(t.GetElem(kCols, kRows));
  };
  for (auto _ : st) run();
  gQyrPeak = qyr::bench::PeakHeapMiB(run);
  st.counters["peak_MiB"] = gQyrPeak;
}

void PeerNumpyLoadtxt(benchmark::State& st) {
  const std::string script =
      "import sys, time, tracemalloc, numpy as np\n"
      "tracemalloc.start(); t = time.perf_counter()\n"
      "a = np.loadtxt(sys.argv[1], delimiter=',', dtype=np.float64)\n"
      "t = time.perf_counter() - t; p = tracemalloc.get_traced_memory()[1]\n"
      "assert a.shape == (" +
      std::to_string(kRows) + ", " + std::to_string(kCols) +
      ")\n"
      "print(t, p / 1048576.0)";
  std::vector<double> last;
  qyr::bench::PythonPeerLoop(st, script, {CsvFile()}, 2, last);
  if (last.size() >= 2) gPeerPeak = last[1];
  st.counters["peak_MiB"] = gPeerPeak;
}

// Importing into a table that holds much costs what importing into an empty one costs:
// the file is read into a new store, nothing of the former content is copied.  The table
// holds 400 000 columns of 50 rows, the file 10^5 rows of 5 numbers.
constexpr int kSmallRows = 100000, kBigCols = 400000, kBigRows = 50;

const std::string& SmallCsvFile() {
  static const std::string name = [] {
    const std::string f = (std::filesystem::temp_directory_path() / "qyr_bench_import_small.csv").string();
    std::FILE* out = std::fopen(f.c_str(), "wb");
    if (out == nullptr) std::abort();
    for (int r = 0; r < kSmallRows; ++r)
      for (int c = 0; c < kCols; ++c) std::fprintf(out, c + 1 < kCols ? "%d.25," : "%d.25\n", (r * 7 + c) % 1000);
    std::fclose(out);
    return f;
  }();
  return name;
}

std::unique_ptr<TDataTable> BigTable() {
  auto t = std::make_unique<TDataTable>(nullptr);
  t->Resize(kBigCols, kBigRows);
  t->NumericData->Fill(1.5);
  return t;
}

// Runs Work on a table made by Make; making and freeing the table are not timed.
template <class MakeF, class WorkF>
void TimedOnTable(benchmark::State& st, MakeF Make, WorkF Work) {
  for (auto _ : st) {
    st.PauseTiming();
    std::unique_ptr<TDataTable> t = Make();
    st.ResumeTiming();
    Work(*t);
    st.PauseTiming();
    t.reset();
    st.ResumeTiming();
  }
}

void ImportSmall(benchmark::State& st, TDataTable& t) {
  if (t.ImportFromCSV(SmallCsvFile(), TCSVDelimiters::csvComma, false, false) != 0) st.SkipWithError("import failed");
}

void QyrImportCSVIntoBigTable(benchmark::State& st) {
  TimedOnTable(st, BigTable, [&](TDataTable& t) { ImportSmall(st, t); });
}

void QyrImportCSVIntoEmptyTable(benchmark::State& st) {
  TimedOnTable(st, [] { return std::make_unique<TDataTable>(nullptr); }, [&](TDataTable& t) { ImportSmall(st, t); });
}

// A table of 400 000 columns of 50 rows copied into an empty one, against copying the
// memory that holds its values and cell states.
void QyrCopyContentsFrom(benchmark::State& st) {
  static const std::unique_ptr<TDataTable> src = BigTable();
  TimedOnTable(st, [] { return std::make_unique<TDataTable>(nullptr); },
               [](TDataTable& t) { t.CopyContentsFrom(src.get()); });
}

void MemoryCopyOfTable(benchmark::State& st) {
  const std::size_t cells = static_cast<std::size_t>(kBigCols) * kBigRows;
  const std::vector<double> values(cells, 1.5);
  const std::vector<uint8_t> states(cells, 0);
  for (auto _ : st) {
    std::vector<double> v = values;
    std::vector<uint8_t> s = states;
    benchmark::DoNotOptimize(v.data());
    benchmark::DoNotOptimize(s.data());
    st.PauseTiming();
    v = {};
    s = {};
    st.ResumeTiming();
  }
}

BENCHMARK(QyrImportCSV)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(QyrImportCSVIntoBigTable)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(QyrImportCSVIntoEmptyTable)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(QyrCopyContentsFrom)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(MemoryCopyOfTable)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(PeerNumpyLoadtxt)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

}  // namespace

int main(int argc, char** argv) {
  qyr::bench::Initialize(argc, argv, 5);
  qyr::bench::TMedianReporter rep;
  benchmark::RunSpecifiedBenchmarks(&rep);
  benchmark::Shutdown();
  qyr::bench::PrintRatios(rep, "Library / NumPy loadtxt (wall-clock medians, single-threaded; target <= 1.5):",
                          {{"CSV import, 10^6 rows x 5 columns", "QyrImportCSV", "PeerNumpyLoadtxt"}});
  qyr::bench::PrintRatios(rep, "What the former content costs (wall-clock medians; target about 1):",
                          {{"CSV 10^5 x 5 into 400 000 columns x 50 / into an empty table",
                            "QyrImportCSVIntoBigTable", "QyrImportCSVIntoEmptyTable"},
                           {"CopyContentsFrom of 400 000 columns x 50 / memory copy",
                            "QyrCopyContentsFrom", "MemoryCopyOfTable"}});
  if (gPeerPeak > 0)
    std::printf("\nPeak heap memory of one import (MiB): library %.1f, NumPy %.1f, ratio %.2f (target <= 2)\n",
                gQyrPeak, gPeerPeak, gQyrPeak / gPeerPeak);
  std::remove(CsvFile().c_str());
  std::remove(SmallCsvFile().c_str());
  return 0;
}
