// The data table's CSV import against NumPy's loadtxt, single-threaded, on the same files
// of 10^6 rows of 5 comma-separated numbers: uniform values in -1000..1000 without a
// header (about 54 MB), and normal values with a header line "a,b,c,d,e" (about 47 MB),
// both written with six decimals.  Both sides are measured in processor time of the import
// alone: NumPy in a Python process started for each repetition (which loads NumPy first and
// reports time.process_time around loadtxt), the library once in this process (its import
// repeated into new tables) and once in a process of its own for each repetition, as a
// program that imports one file pays it.  The peak heap memory of one import is measured
// on each side in a run of its own, so that tracing the allocations costs neither side
// time.  After the runs the time ratios (medians) and the peaks are printed.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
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

// Processor time of the whole process, as Python's time.process_time reports it.
double ProcessCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// A file name of this run's own in the temporary folder.
std::string TempName(const std::string& What) {
  return (std::filesystem::temp_directory_path() / ("qyr_bench_" + What + "_" + std::to_string(getpid()) + ".csv"))
      .string();
}

// The two files, each written once per run of the program: 0 uniform values without a
// header, 1 normal values after the header line.
const std::string& CsvFile(int Kind) {
  static const std::string names[2] = {TempName("import"), TempName("import_normal")};
  static bool written[2] = {false, false};
  const std::string& f = names[Kind];
  if (written[Kind]) return f;
  written[Kind] = true;
  std::FILE* out = std::fopen(f.c_str(), "wb");
  if (out == nullptr) std::abort();
  uint64_t s = 88172645463325252ULL;
  auto uniform = [&] {
    s ^= s << 13;
    s ^= s >> 7;
    s ^= s << 17;
    return static_cast<double>(s >> 11) / 9007199254740992.0;
  };
  if (Kind == 1) std::fputs("a,b,c,d,e\n", out);
  for (int r = 0; r < kRows; ++r)
    for (int c = 0; c < kCols; ++c) {
      double v;
      if (Kind == 0) {
        v = (uniform() - 0.5) * 2000.0;
      } else {  // Box-Muller
        const double u1 = 1.0 - uniform(), u2 = uniform();
        v = std::sqrt(-2.0 * std::log(u1)) * std::cos(6.283185307179586 * u2);
      }
      std::fprintf(out, c + 1 < kCols ? "%.6f," : "%.6f\n", v);
    }
  std::fclose(out);
  return f;
}

// The import alone, into a new table: its processor time in seconds.
double ImportSeconds(const std::string& File, bool Header, int32_t& Code) {
  TDataTable t(nullptr);
  const double c0 = ProcessCpuSeconds();
  Code = t.ImportFromCSV(File, TCSVDelimiters::csvComma, Header, false);
  const double c1 = ProcessCpuSeconds();
  benchmark::DoNotOptimize(t.GetElem(kCols, kRows));
  if (t.NrOfColumns() != kCols || t.NrOfRows() != kRows) Code = -100;
  return c1 - c0;
}

double gQyrPeak = 0, gPeerPeak = 0;

void QyrImportCSV(benchmark::State& st) {
  const int kind = static_cast<int>(st.range(0));
  const std::string& f = CsvFile(kind);
  for (auto _ : st) {
    int32_t code = 0;
    st.SetIterationTime(ImportSeconds(f, kind == 1, code));
    if (code != 0) st.SkipWithError("import failed");
  }
  if (kind == 0) {
    gQyrPeak = qyr::bench::PeakHeapMiB([&] {
      int32_t code = 0;
      ImportSeconds(f, false, code);
    });
    st.counters["peak_MiB"] = gQyrPeak;
  }
}

// The same import in a new process for each repetition: this program started again with
// "--import-child", which prints the seconds.
void QyrImportCSVNewProcess(benchmark::State& st) {
  const int kind = static_cast<int>(st.range(0));
  const std::string& f = CsvFile(kind);
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  for (auto _ : st) {
    const std::string cmd = "'" + self + "' --import-child '" + f + "' " + std::to_string(kind);
    std::FILE* p = popen(cmd.c_str(), "r");
    double secs = -1;
    if (p == nullptr || std::fscanf(p, "%lf", &secs) != 1 || pclose(p) != 0 || secs < 0) {
      st.SkipWithError("the import in a process of its own failed");
      break;
    }
    st.SetIterationTime(secs);
  }
}

void PeerNumpyLoadtxt(benchmark::State& st) {
  const int kind = static_cast<int>(st.range(0));
  auto script = [&](bool Trace) {
    return std::string("import sys, time, tracemalloc, numpy as np\n") + (Trace ? "tracemalloc.start()\n" : "") +
           "t = time.process_time()\n"
           "a = np.loadtxt(sys.argv[1], delimiter=',', dtype=np.float64, skiprows=" +
           std::to_string(kind) +
           ")\n"
           "t = time.process_time() - t\n"
           "assert a.shape == (" +
           std::to_string(kRows) + ", " + std::to_string(kCols) +
           ")\n"
           "print(t, tracemalloc.get_traced_memory()[1] / 1048576.0)";
  };
  std::vector<double> last;
  qyr::bench::PythonPeerLoop(st, script(false), {CsvFile(kind)}, 2, last);
  if (kind == 0 && qyr::bench::RunPythonPeer(script(true), {CsvFile(kind)}, 2, last)) {
    gPeerPeak = last[1];
    st.counters["peak_MiB"] = gPeerPeak;
  }
}

// Importing into a table that holds much costs what importing into an empty one costs:
// the file is read into a new store, nothing of the former content is copied.  The table
// holds 400 000 columns of 50 rows, the file 10^5 rows of 5 numbers.
constexpr int kSmallRows = 100000, kBigCols = 400000, kBigRows = 50;

const std::string& SmallCsvFile() {
  static const std::string name = [] {
    const std::string f = TempName("import_small");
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

BENCHMARK(QyrImportCSV)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
BENCHMARK(QyrImportCSVNewProcess)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
BENCHMARK(QyrImportCSVIntoBigTable)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(QyrImportCSVIntoEmptyTable)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(QyrCopyContentsFrom)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(MemoryCopyOfTable)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(PeerNumpyLoadtxt)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--import-child") == 0) {
    int32_t code = 0;
    const double secs = ImportSeconds(argv[2], std::atoi(argv[3]) == 1, code);
    std::printf("%.6f\n", secs);
    return code == 0 ? 0 : 1;
  }
  qyr::bench::Initialize(argc, argv, 5);
  qyr::bench::TMedianReporter rep;
  benchmark::RunSpecifiedBenchmarks(&rep);
  benchmark::Shutdown();
  qyr::bench::PrintRatios(
      rep, "Library / NumPy loadtxt (processor time of the import alone, medians, single-threaded; target <= 1.5):",
      {{"10^6 x 5 uniform, no header, in a new process", "QyrImportCSVNewProcess/0", "PeerNumpyLoadtxt/0"},
       {"10^6 x 5 normal, header line, in a new process", "QyrImportCSVNewProcess/1", "PeerNumpyLoadtxt/1"},
       {"10^6 x 5 uniform, no header, repeated in one process", "QyrImportCSV/0", "PeerNumpyLoadtxt/0"},
       {"10^6 x 5 normal, header line, repeated in one process", "QyrImportCSV/1", "PeerNumpyLoadtxt/1"}});
  qyr::bench::PrintRatios(rep, "What the former content costs (wall-clock medians; target about 1):",
                          {{"CSV 10^5 x 5 into 400 000 columns x 50 / into an empty table",
                            "QyrImportCSVIntoBigTable", "QyrImportCSVIntoEmptyTable"},
                           {"CopyContentsFrom of 400 000 columns x 50 / memory copy",
                            "QyrCopyContentsFrom", "MemoryCopyOfTable"}});
  if (gPeerPeak > 0)
    std::printf(
        "\nPeak heap memory of one import (MiB, uniform file): library %.1f, NumPy %.1f, ratio %.2f "
        "(target <= 2)\n",
        gQyrPeak, gPeerPeak, gQyrPeak / gPeerPeak);
  std::remove(CsvFile(0).c_str());
  std::remove(CsvFile(1).c_str());
  std::remove(SmallCsvFile().c_str());
  return 0;
}
