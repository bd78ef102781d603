// Landmarks of the map control:
//  - a document of 10^5 landmarks with captions, written and read back, against a floor
//    that writes the same bytes line by line through one buffered std::ofstream and reads
//    them with std::getline and a plain split of the attributes into name/value pairs;
//  - AddLandMark of 10^4, 10^5 and 10^6 landmarks under SuppressPaint (time per landmark);
//  - removing by radius and by rectangle over 10^6 landmarks, against one FindLandMark
//    pass over the same list.
// Repetitions are interleaved; the medians are compared at the end.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_main.h"
#include "geo/QYR_geomap.h"

using namespace qyr;

namespace {

constexpr int kDocLandMarks = 100000;
constexpr int kManyLandMarks = 1000000;

std::string TempName(const char* name) { return (std::filesystem::temp_directory_path() / name).string(); }

// Advances the state s in place and returns a value in [lo, hi): the 53 high bits of s, divided by
// 2^53, give a fraction below 1. The same seed always yields the same sequence.
double Uniform(uint64_t& s, double lo, double hi) {
  s = s * 6364136223846793005ull + 1442695040888963407ull;
  return lo + (hi - lo) * static_cast<double>(s >> 11) / 9007199254740992.0;
}

// Turns painting off before adding and leaves it off for the map's lifetime. With captions, each
// landmark gets an ID, a value that grows by 1e-3 per index, a caption, size 9 and clNavy. For i =
// 2 that is "ID2", 45000.252 and "Landmark number 2 on the map". Without captions, only the
// position and 0.0 are passed.
void Fill(TGeoMap& m, int n, bool captions) {
  uint64_t s = 77;
  m.SetSuppressPaint(true);
  for (int i = 0; i < n; ++i) {
    // Latitude, longitude and then height are drawn from s in this order, so every call with seed
    // 77 rebuilds the same landmarks.
    double lat = Uniform(s, -60.0, 70.0), lon = Uniform(s, -180.0, 180.0);
    if (captions)
      m.AddLandMark(lat, lon, Uniform(s, 0, 3000), "ID" + std::to_string(i), 45000.25 + i * 1e-3,
                    "Landmark number " + std::to_string(i) + " on the map", 9, clNavy);
    else
      m.AddLandMark(lat, lon, 0.0);
  }
}

// Built on first use and never deleted, so the same map serves every document benchmark until the
// process ends.
TGeoMap& DocMap() {
  static TGeoMap* m = [] {
    auto* g = new TGeoMap(nullptr);
    Fill(*g, kDocLandMarks, true);
    return g;
  }();
  return *m;
}

// Written once from DocMap. Both read benchmarks parse this same file, and main removes it at the
// end.
const std::string& DocFile() {
  static const std::string f = [] {
    std::string name = TempName("qyr_bench_landmarks.xml");
    DocMap().SaveLandmarks(name, "bench");
    return name;
  }();
  return f;
}

// Each line of the document with any trailing '\r' dropped. The floor writer appends "\r\n" to
// every line itself.
const std::vector<std::string>& DocLines() {
  static const std::vector<std::string> lines = [] {
    std::vector<std::string> v;
    std::ifstream in(DocFile(), std::ios::binary);
    std::string l;
    while (std::getline(in, l)) {
      if (!l.empty() && l.back() == '\r') l.pop_back();
      v.push_back(l);
    }
    return v;
  }();
  return lines;
}

void BM_LandMarkDocWrite_qyr(benchmark::State& st) {
  const std::string name = TempName("qyr_bench_landmarks_w.xml");
  // Writes to a file of its own, so the shared document that the read benchmarks use is never
  // rewritten.
  for (auto _ : st) DocMap().SaveLandmarks(name, "bench");
  st.SetItemsProcessed(st.iterations() * kDocLandMarks);
}

void BM_LandMarkDocWrite_floor(benchmark::State& st) {
  const std::string name = TempName("qyr_bench_landmarks_f.xml");
  const auto& lines = DocLines();
  for (auto _ : st) {
    // A new stream each iteration truncates the file. Its close at the end of the iteration, and
    // so the final flush, falls inside the timing.
    std::ofstream out(name, std::ios::binary);
    for (const std::string& l : lines) {
      out.write(l.data(), static_cast<std::streamsize>(l.size()));
      out.write("\r\n", 2);
    }
  }
  st.SetItemsProcessed(st.iterations() * kDocLandMarks);
}

void BM_LandMarkDocRead_qyr(benchmark::State& st) {
  TGeoMap m(nullptr);
  m.SetSuppressPaint(true);
  for (auto _ : st) {
    // The run is marked failed unless every load leaves exactly kDocLandMarks landmarks on the
    // reused map.
    if (!m.LoadLandMarks(DocFile(), "bench") || m.NumLandMarks() != kDocLandMarks) st.SkipWithError("read failed");
  }
  st.SetItemsProcessed(st.iterations() * kDocLandMarks);
}

// Splits each line at every `="`: the name runs from the last space before it, and the value runs
// up to the next quote. For ` Name="ID2" Size="9"` this gives (Name, ID2) and (Size, 9).
void BM_LandMarkDocRead_floor(benchmark::State& st) {
  std::vector<std::pair<std::string, std::string>> attrs;
  for (auto _ : st) {
    std::ifstream in(DocFile(), std::ios::binary);
    std::string l;
    std::size_t n = 0;
    while (std::getline(in, l)) {
      attrs.clear();
      std::size_t p = 0;
      for (;;) {
        std::size_t eq = l.find("=\"", p);
        if (eq == std::string::npos) break;
        // With no space before the `=`, nb is npos and nb + 1 wraps to 0, so the name starts at
        // the beginning of the line.
        std::size_t nb = l.rfind(' ', eq);
        std::size_t q = l.find('"', eq + 2);
        // A value with no closing quote ends the scan of that line.
        if (q == std::string::npos) break;
        attrs.emplace_back(l.substr(nb + 1, eq - nb - 1), l.substr(eq + 2, q - eq - 2));
        p = q + 1;
      }
      n += attrs.size();
    }
    // The summed count keeps the whole parse from being optimised away.
    benchmark::DoNotOptimize(n);
  }
  st.SetItemsProcessed(st.iterations() * kDocLandMarks);
}

void BM_AddLandMark(benchmark::State& st) {
  // Building and destroying the map run with the timer paused, so only the n calls to AddLandMark
  // are measured.
  const int n = static_cast<int>(st.range(0));
  for (auto _ : st) {
    st.PauseTiming();
    auto m = std::make_unique<TGeoMap>(nullptr);
    m->SetSuppressPaint(true);
    st.ResumeTiming();
    for (int i = 0; i < n; ++i) m->AddLandMark(i * 1e-4, i * 2e-4, 0.0);
    st.PauseTiming();
    m.reset();
    st.ResumeTiming();
  }
  st.SetItemsProcessed(st.iterations() * n);
}

// The floor of adding: the same landmarks appended to a plain std::vector (the page
// faults of fresh memory, which dominate at 10^6 on some machines, are the same).
void BM_AddLandMark_vector(benchmark::State& st) {
  const int n = static_cast<int>(st.range(0));
  TGeoMap proto(nullptr);
  // Every element starts as a copy of the control's default landmark, so each appended element has
  // the same size and contents as in the control.
  const TLandMark def = proto.LandMarkDefault();
  for (auto _ : st) {
    std::vector<TLandMark> v;
    for (int i = 0; i < n; ++i) {
      TLandMark l = def;
      l.Latitude = i * 1e-4;
      l.Longitude = i * 2e-4;
      v.push_back(l);
    }
    benchmark::DoNotOptimize(v.data());
    st.PauseTiming();
    // Frees the storage untimed, so each iteration grows the vector from zero capacity again.
    v = {};
    st.ResumeTiming();
  }
  st.SetItemsProcessed(st.iterations() * n);
}

// 10^6 landmarks without captions, built once. main calls this before the runs so the build is
// never timed.
TGeoMap& ManyMap() {
  static TGeoMap* m = [] {
    auto* g = new TGeoMap(nullptr);
    Fill(*g, kManyLandMarks, false);
    return g;
  }();
  return *m;
}

// Each iteration copies ManyMap into a fresh control with the timer paused. Every removal
// therefore starts from the same 10^6 landmarks, and ManyMap itself is never changed.
template <class Op>
void RemoveBench(benchmark::State& st, Op op) {
  for (auto _ : st) {
    st.PauseTiming();
    auto m = std::make_unique<TGeoMap>(nullptr);
    m->SetSuppressPaint(true);
    m->Assign(&ManyMap());
    st.ResumeTiming();
    benchmark::DoNotOptimize(op(*m));
    st.PauseTiming();
    m.reset();
    st.ResumeTiming();
  }
  st.SetItemsProcessed(st.iterations() * kManyLandMarks);
}

void BM_RemoveByRadius(benchmark::State& st) {
  RemoveBench(st, [](TGeoMap& m) { return m.RemoveLandMark(0.0, 0.0, -1, 90.0); });
}

void BM_RemoveByRect(benchmark::State& st) {
  // Zero-initialised first so that any other fields are defined. The lambda then captures the
  // rectangle by value.
  TRectDouble r{};
  r.Left = -90;
  r.Right = 90;
  r.Bottom = -30;
  r.Top = 40;
  RemoveBench(st, [r](TGeoMap& m) { return m.RemoveLandMark(r, -1); });
}

void BM_FindLandMarkPass(benchmark::State& st) {
  TGeoMap& m = ManyMap();
  // Only searches and never changes the shared map, so no iteration needs a fresh copy.
  for (auto _ : st) benchmark::DoNotOptimize(m.FindLandMark(1.0, 2.0, -1));
  st.SetItemsProcessed(st.iterations() * kManyLandMarks);
}

}  // namespace

// A fixed number of iterations gives every repetition the same amount of work, so the medians of
// the nine repetitions are compared like for like.
BENCHMARK(BM_LandMarkDocWrite_qyr)->Unit(benchmark::kMillisecond)->Repetitions(9)->Iterations(3);
BENCHMARK(BM_LandMarkDocWrite_floor)->Unit(benchmark::kMillisecond)->Repetitions(9)->Iterations(3);
BENCHMARK(BM_LandMarkDocRead_qyr)->Unit(benchmark::kMillisecond)->Repetitions(9)->Iterations(3);
BENCHMARK(BM_LandMarkDocRead_floor)->Unit(benchmark::kMillisecond)->Repetitions(9)->Iterations(3);
// One iteration per repetition, since each iteration builds a whole map of up to 10^6 landmarks.
BENCHMARK(BM_AddLandMark)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Repetitions(9)
    ->Iterations(1);
BENCHMARK(BM_AddLandMark_vector)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)
    ->Repetitions(9)->Iterations(1);
BENCHMARK(BM_RemoveByRadius)->Unit(benchmark::kMillisecond)->Repetitions(9)->Iterations(1);
BENCHMARK(BM_RemoveByRect)->Unit(benchmark::kMillisecond)->Repetitions(9)->Iterations(1);
BENCHMARK(BM_FindLandMarkPass)->Unit(benchmark::kMillisecond)->Repetitions(9)->Iterations(5);

int main(int argc, char** argv) {
  // An offscreen platform is set unless the environment already chose one, so the run needs no
  // display.
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  // Qt sees only the program name, which leaves the benchmark flags in argv for Initialize.
  int qargc = 1;
  QApplication app(qargc, argv);
  // Builds the document file, its lines and the large map before any run, so no lazy construction
  // lands inside a timed repetition.
  DocLines();
  ManyMap();
  qyr::bench::Initialize(argc, argv);
  qyr::bench::TMedianReporter rep;
  benchmark::RunSpecifiedBenchmarks(&rep);
  qyr::bench::PrintRatios(rep, "Library / floor (medians):",
                          {{"landmark document write / floor", "BM_LandMarkDocWrite_qyr", "BM_LandMarkDocWrite_floor"},
                           {"landmark document read / floor", "BM_LandMarkDocRead_qyr", "BM_LandMarkDocRead_floor"},
                           {"remove by radius / one find pass", "BM_RemoveByRadius", "BM_FindLandMarkPass"},
                           {"remove by rectangle / one find pass", "BM_RemoveByRect", "BM_FindLandMarkPass"}});
  std::printf("\nAddLandMark, time per landmark (median), and against appending to a std::vector:\n");
  for (int k : {10000, 100000, 1000000}) {
    // With times in milliseconds, t * 1e6 / k is nanoseconds per landmark: 50 ms for 10^6
    // landmarks gives 50 ns.
    const double t = rep.Real("BM_AddLandMark/" + std::to_string(k));
    const double v = rep.Real("BM_AddLandMark_vector/" + std::to_string(k));
    // A benchmark filtered out of the run has no positive median, and its row is skipped.
    if (t > 0 && v > 0)
      std::printf("  %8d landmarks: %7.1f ns  (vector %7.1f ns, ratio %5.2f)\n", k, t * 1e6 / k, v * 1e6 / k, t / v);
  }
  std::filesystem::remove(DocFile());
  benchmark::Shutdown();
  return 0;
}
