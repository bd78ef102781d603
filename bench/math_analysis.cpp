// The data-analysis routines against well-known implementations, single-threaded, on the
// same data: k-means of 10^5 rows x 10 columns with k = 10 against OpenCV's cv::kmeans
// (started from the labels of the same initial centres, one attempt, the same number of
// passes), agglomerative clustering of 2000 and 4000 rows (complete linkage) against
// ALGLIB's clusterizerrunahc (4000 rows also against SciPy's linkage), with the peak heap
// memory of one run beside the time, principal components of 10^4 x 50 against ALGLIB's pcabuildbasis,
// and the Savitzky-Golay and median filters on 10^6 samples against plain loops over a
// std::vector (the Savitzky-Golay loop twice: built for baseline x86-64 like the library,
// and for this machine, bench/peers/savgol_loop.h).  After the benchmarks a table of the time ratios (CPU time) and one of the
// peak memory are printed.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "bench/bench_main.h"
#include "bench/peak_memory.h"
#include "bench/peers/python_peer.h"
#include "bench/peers/savgol_loop.h"
#include "base/QYR_qyrbase.h"
#include "math/QYR_math2.h"
#include "math/QYR_matrix.h"
#include "math/QYR_vector.h"
#include "platform/SysUtils.h"

#ifdef QYR_HAVE_OPENCV
// The peer's headers mix enumeration types; their warnings are not ours.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-enum-enum-conversion"
#include <opencv2/core.hpp>
#pragma GCC diagnostic pop
#endif
#ifdef QYR_HAVE_ALGLIB
#include <dataanalysis.h>
#endif

using namespace qyr;

namespace {

constexpr int kKmRows = 100000, kKmCols = 10, kKmK = 10;
constexpr int kAhcCols = 5;
constexpr int kPcaRows = 10000, kPcaCols = 50;
constexpr int kSignal = qyr::bench::kSavGolSamples;
constexpr int kSgWidth = qyr::bench::kSavGolWidth, kMedWidth = 7;

// Peak heap memory of one run of each clustering benchmark, by benchmark name.
std::map<std::string, double> gPeakMiB;

double Gauss() {
  // Box-Muller from the platform generator.
  const double u1 = 1.0 - Random(), u2 = Random();
  return std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * 3.141592653589793 * u2);
}

// Rows drawn around k centres (row r belongs to blob r mod k) with the given spread.
void Blobs(TMatrix& m, int rows, int cols, int k, uint64_t seed, double spread) {
  SetRandSeed(static_cast<int64_t>(seed));
  std::vector<double> centres(static_cast<std::size_t>(k * cols));
  for (double& c : centres) c = Random() * 20.0 - 10.0;
  m.Resize(cols, rows);
  for (int r = 1; r <= rows; ++r)
    for (int c = 1; c <= cols; ++c)
      m.SetVal(c, r, centres[static_cast<std::size_t>(((r - 1) % k) * cols + c - 1)] + spread * Gauss());
}

void Correlated(TMatrix& m, int rows, int cols, uint64_t seed) {
  SetRandSeed(static_cast<int64_t>(seed));
  m.Resize(cols, rows);
  std::vector<double> f(5);
  for (int r = 1; r <= rows; ++r) {
    for (double& v : f) v = Gauss();
    for (int c = 1; c <= cols; ++c) m.SetVal(c, r, f[static_cast<std::size_t>(c % 5)] * (1 + c * 0.1) + 0.3 * Gauss());
  }
}

std::vector<double> Signal() {
  SetRandSeed(99);
  std::vector<double> x(kSignal);
  for (int i = 0; i < kSignal; ++i) x[static_cast<std::size_t>(i)] = std::sin(i * 0.001) + 0.2 * Gauss();
  return x;
}

struct TKmData {
  TMatrix D{nullptr};
  std::vector<int> initialLabels;  // 0-based labels of the first assignment
  int passes = 0;                  // passes of the library's run
  TKmData() {
    Blobs(D, kKmRows, kKmCols, kKmK, 5, 8.0);
    // Labels of the assignment to the first k rows (the library's start).
    initialLabels.resize(kKmRows);
    for (int r = 1; r <= kKmRows; ++r) {
      double best = 1.7976931348623157e308;
      int bc = 0;
      for (int c = 1; c <= kKmK; ++c) {
        double s = 0;
        for (int f = 1; f <= kKmCols; ++f) {
          const double t = D.GetVal(f, r) - D.GetVal(f, c);
          s += t * t;
        }
        if (s < best) {
          best = s;
          bc = c - 1;
        }
      }
      initialLabels[static_cast<std::size_t>(r - 1)] = bc;
    }
    TMatrix* C = nullptr;
    TIntVector* m = nullptr;
    const double before = ProcStat;
    kMeansClustering(&D, 0, 0, kKmK, C, m);
    passes = static_cast<int>(ProcStat - before);
    delete C;
    delete m;
  }
};
TKmData& KmData() {
  static TKmData d;
  return d;
}

// ---------------------------------------------------------------- the library

void QyrKMeans(benchmark::State& st) {
  TKmData& d = KmData();
  TMatrix* C = nullptr;
  TIntVector* m = nullptr;
  for (auto _ : st) benchmark::DoNotOptimize(kMeansClustering(&d.D, 0, 0, kKmK, C, m));
  st.counters["passes"] = d.passes;
  delete C;
  delete m;
}

void QyrAgglom(benchmark::State& st) {
  const int rows = static_cast<int>(st.range(0));
  TMatrix D(nullptr);
  Blobs(D, rows, kAhcCols, 8, 11, 2.0);
  TIntMatrix* dend = nullptr;
  TVector *lev = nullptr, *pos = nullptr;
  auto run = [&] {
    benchmark::DoNotOptimize(AgglomClustering(nullptr, &D, TDistMode::dmEuclid, TClusterMethod::cmCompleteLink, 0.5,
                                              dend, lev, pos, nullptr, nullptr));
  };
  for (auto _ : st) run();
  // One more run, untimed, for the peak memory.
  st.counters["peak_MiB"] = gPeakMiB["QyrAgglom/" + std::to_string(rows)] = qyr::bench::PeakHeapMiB(run);
  delete dend;
  delete lev;
  delete pos;
}

void QyrPca(benchmark::State& st) {
  TMatrix D(nullptr);
  Correlated(D, kPcaRows, kPcaCols, 21);
  for (auto _ : st) benchmark::DoNotOptimize(CalcPrincComp(&D, 1, kPcaCols, 0, 0, 1));
}

void QyrSavGol(benchmark::State& st) {
  const std::vector<double> x = Signal();
  TVector src(nullptr), dst(nullptr);
  src.Resize(kSignal);
  for (int i = 0; i < kSignal; ++i) src.SetVal(i + 1, x[static_cast<std::size_t>(i)]);
  dst.Resize(kSignal);
  for (auto _ : st) {
    PolynomialSmooth(&src, 1, kSignal, &dst, kSgWidth);
    benchmark::DoNotOptimize(dst.GetVal(kSignal / 2));
  }
}

void QyrMedian(benchmark::State& st) {
  const std::vector<double> x = Signal();
  TVector src(nullptr), dst(nullptr);
  src.Resize(kSignal);
  for (int i = 0; i < kSignal; ++i) src.SetVal(i + 1, x[static_cast<std::size_t>(i)]);
  dst.Resize(kSignal);
  for (auto _ : st) {
    MovingMedianSmooth(&src, 1, kSignal, &dst, kMedWidth);
    benchmark::DoNotOptimize(dst.GetVal(kSignal / 2));
  }
}

// SciPy's linkage (complete, Euclidean) of the same rows, the data handed over as a file
// of row-major doubles (bench/peers/python_peer.h).
void PeerScipyLinkage(benchmark::State& st) {
  const int rows = static_cast<int>(st.range(0));
  TMatrix D(nullptr);
  Blobs(D, rows, kAhcCols, 8, 11, 2.0);
  const std::string f = (std::filesystem::temp_directory_path() / "qyr_bench_linkage.bin").string();
  {
    std::vector<double> x;
    for (int r = 1; r <= rows; ++r)
      for (int c = 1; c <= kAhcCols; ++c) x.push_back(D.GetVal(c, r));
    std::FILE* out = std::fopen(f.c_str(), "wb");
    if (out == nullptr || std::fwrite(x.data(), sizeof(double), x.size(), out) != x.size()) std::abort();
    std::fclose(out);
  }
  const std::string script =
      "import sys, time, numpy as np\n"
      "from scipy.cluster.hierarchy import linkage\n"
      "x = np.fromfile(sys.argv[1]).reshape(-1, " + std::to_string(kAhcCols) + ")\n"
      "t = time.perf_counter(); z = linkage(x, 'complete', 'euclidean'); t = time.perf_counter() - t\n"
      "print(t)";
  std::vector<double> last;
  qyr::bench::PythonPeerLoop(st, script, {f}, 1, last);
  std::remove(f.c_str());
}

BENCHMARK(QyrKMeans)->Unit(benchmark::kMillisecond);
BENCHMARK(QyrAgglom)->Arg(2000)->Arg(4000)->Unit(benchmark::kMillisecond);
BENCHMARK(PeerScipyLinkage)->Arg(4000)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(QyrPca)->Unit(benchmark::kMillisecond);
BENCHMARK(QyrSavGol)->Unit(benchmark::kMillisecond);
BENCHMARK(QyrMedian)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------- plain loops

void LoopSavGol(benchmark::State& st) {
  qyr::bench::SavGolLoopRun<kSgWidth, kSignal>(st, Signal(), GolayPoly[(kSgWidth - 5) / 2]);
}

// The same loop built for this machine.
void LoopSavGolNative(benchmark::State& st) { qyr::bench::SavGolLoopNative(st, Signal(), GolayPoly[(kSgWidth - 5) / 2]); }

void LoopMedian(benchmark::State& st) {
  const std::vector<double> x = Signal();
  std::vector<double> y(x.size());
  const int h = kMedWidth / 2;
  double win[kMedWidth];
  for (auto _ : st) {
    for (int e = h; e < kSignal - h; ++e) {
      std::copy(x.begin() + e - h, x.begin() + e + h + 1, win);
      std::nth_element(win, win + h, win + kMedWidth);
      y[static_cast<std::size_t>(e)] = win[h];
    }
    benchmark::DoNotOptimize(y.data());
  }
}

BENCHMARK(LoopSavGol)->Unit(benchmark::kMillisecond);
BENCHMARK(LoopSavGolNative)->Unit(benchmark::kMillisecond);
BENCHMARK(LoopMedian)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------- peers

#ifdef QYR_HAVE_OPENCV
void PeerKMeans(benchmark::State& st) {
  cv::setNumThreads(1);
  TKmData& d = KmData();
  cv::Mat data(kKmRows, kKmCols, CV_32F);
  for (int r = 0; r < kKmRows; ++r)
    for (int c = 0; c < kKmCols; ++c) data.at<float>(r, c) = static_cast<float>(d.D.GetVal(c + 1, r + 1));
  cv::Mat labels0(kKmRows, 1, CV_32S);
  for (int r = 0; r < kKmRows; ++r) labels0.at<int>(r) = d.initialLabels[static_cast<std::size_t>(r)];
  // The library's first pass produces the initial labels; OpenCV starts from them.
  const int iters = std::max(1, d.passes - 1);
  for (auto _ : st) {
    cv::Mat labels = labels0.clone(), centres;
    benchmark::DoNotOptimize(cv::kmeans(data, kKmK, labels, cv::TermCriteria(cv::TermCriteria::MAX_ITER, iters, 0), 1,
                                        cv::KMEANS_USE_INITIAL_LABELS, centres));
  }
  st.counters["passes"] = iters;
}
BENCHMARK(PeerKMeans)->Unit(benchmark::kMillisecond);
#endif

#ifdef QYR_HAVE_ALGLIB
void PeerAgglom(benchmark::State& st) {
  const int rows = static_cast<int>(st.range(0));
  TMatrix D(nullptr);
  Blobs(D, rows, kAhcCols, 8, 11, 2.0);
  alglib::real_2d_array xy;
  xy.setlength(rows, kAhcCols);
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < kAhcCols; ++c) xy(r, c) = D.GetVal(c + 1, r + 1);
  auto run = [&] {
    alglib::clusterizerstate s;
    alglib::ahcreport rep;
    alglib::clusterizercreate(s);
    alglib::clusterizersetpoints(s, xy, 2);
    alglib::clusterizersetahcalgo(s, 0);
    alglib::clusterizerrunahc(s, rep);
    benchmark::DoNotOptimize(rep.npoints);
  };
  for (auto _ : st) run();
  st.counters["peak_MiB"] = gPeakMiB["PeerAgglom/" + std::to_string(rows)] = qyr::bench::PeakHeapMiB(run);
}

void PeerPca(benchmark::State& st) {
  TMatrix D(nullptr);
  Correlated(D, kPcaRows, kPcaCols, 21);
  alglib::real_2d_array x;
  x.setlength(kPcaRows, kPcaCols);
  for (int r = 0; r < kPcaRows; ++r)
    for (int c = 0; c < kPcaCols; ++c) x(r, c) = D.GetVal(c + 1, r + 1);
  for (auto _ : st) {
    alglib::ae_int_t info;
    alglib::real_1d_array s2;
    alglib::real_2d_array v;
    alglib::pcabuildbasis(x, kPcaRows, kPcaCols, info, s2, v);
    benchmark::DoNotOptimize(info);
  }
}
BENCHMARK(PeerAgglom)->Arg(2000)->Arg(4000)->Unit(benchmark::kMillisecond);
BENCHMARK(PeerPca)->Unit(benchmark::kMillisecond);
#endif

}  // namespace

int main(int argc, char** argv) {
  qyr::bench::Initialize(argc, argv);
  qyr::bench::TMedianReporter rep;
  benchmark::RunSpecifiedBenchmarks(&rep);
  benchmark::Shutdown();
  qyr::bench::PrintRatios(rep, "Library / peer (medians, single-threaded; target <= 1):",
                          {{"k-means (OpenCV)", "QyrKMeans", "PeerKMeans"},
                           {"AHC complete 2000 rows (ALGLIB)", "QyrAgglom/2000", "PeerAgglom/2000"},
                           {"AHC complete 4000 rows (ALGLIB)", "QyrAgglom/4000", "PeerAgglom/4000"},
                           {"PCA (ALGLIB)", "QyrPca", "PeerPca"},
                           {"Savitzky-Golay (loop)", "QyrSavGol", "LoopSavGol"},
                           {"Savitzky-Golay (loop built for this machine)", "QyrSavGol", "LoopSavGolNative"},
                           {"median (loop)", "QyrMedian", "LoopMedian"}},
                          qyr::bench::TClock::Cpu);
  // SciPy's time is the wall clock of its own process.
  qyr::bench::PrintRatios(rep, "Library / SciPy (wall-clock medians, single-threaded; target <= 1):",
                          {{"complete linkage 4000 rows (SciPy linkage)", "QyrAgglom/4000", "PeerScipyLinkage/4000"}});
  std::printf("\nPeak heap memory of one run (MiB): library, peer\n");
  for (const char* n : {"2000", "4000"})
    if (gPeakMiB.count(std::string("QyrAgglom/") + n))
      std::printf("  AHC complete %s rows %28s %12.1f %12.1f\n", n, "", gPeakMiB[std::string("QyrAgglom/") + n],
                  gPeakMiB[std::string("PeerAgglom/") + n]);
  return 0;
}
