// Reading the XML documents of a data table of 10^6 rows of 5 numbers and of a 2000 x
// 2000 matrix, each into an object that holds a content of the same size already (the
// content of the previous read), as a program reading one file after another does.  The
// documents are written once by the library's own writers and read from memory: the table
// from a string, the matrix from a memory stream.
//
// The program uses only the readers' public interface, so that the same source builds
// against an earlier library: docs/performance.md compares the two builds' medians.  After
// the runs it prints, for one read of each, the heap the read held at once above what was
// live before it (the old content and the document), beside the sizes of the document and
// of the content.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "bench/bench_main.h"
#include "bench/peak_memory.h"
#include "math/QYR_datatable.h"
#include "math/QYR_matrix.h"
#include "platform/Classes.h"

using namespace qyr;

namespace {

constexpr int kRows = 1000000, kCols = 5, kSide = 2000;

// Numbers as measured data have them: six decimals.
double Value(uint64_t& s) {
  s ^= s << 13;
  s ^= s >> 7;
  s ^= s << 17;
  return static_cast<double>(static_cast<int64_t>(s >> 11) % 2000000000) / 1e6 - 1000.0;
}

// The MiB of the heap the construction of an object held afterwards.
template <class TFn>
double LiveMiB(TFn&& Make) {
  const long long before = bench::heap::gLive.load();
  Make();
  return static_cast<double>(bench::heap::gLive.load() - before) / (1024.0 * 1024.0);
}

struct TTableCase {
  std::string Doc;
  std::unique_ptr<TDataTable> Held;
  double ContentMiB = 0;
};

TTableCase& Table() {
  static TTableCase c = [] {
    TTableCase r;
    uint64_t s = 88172645463325252ULL;
    r.ContentMiB = LiveMiB([&] {
      r.Held = std::make_unique<TDataTable>(nullptr);
      r.Held->Resize(kCols, kRows);
      for (int col = 1; col <= kCols; ++col)
        for (int row = 1; row <= kRows; ++row) r.Held->SetElem(col, row, Value(s));
    });
    TStringStream out;
    r.Held->WriteToXMLStream(&out, true, 0, "");
    r.Doc = out.DataString();
    return r;
  }();
  return c;
}

struct TMatrixCase {
  std::unique_ptr<TMemoryStream> Doc;
  std::unique_ptr<TMatrix> Held;
  double ContentMiB = 0;
};

TMatrixCase& Matrix() {
  static TMatrixCase c = [] {
    TMatrixCase r;
    uint64_t s = 2685821657736338717ULL;
    r.ContentMiB = LiveMiB([&] {
      r.Held = std::make_unique<TMatrix>(nullptr);
      r.Held->Resize(kSide, kSide);
      for (int col = 1; col <= kSide; ++col)
        for (int row = 1; row <= kSide; ++row) r.Held->SetVal(col, row, Value(s));
    });
    r.Doc = std::make_unique<TMemoryStream>();
    r.Held->WriteToXMLStream(r.Doc.get(), true, "");
    return r;
  }();
  return c;
}

bool ReadTable() {
  int32_t at = 1;
  return Table().Held->ReadFromXMLString(Table().Doc, at, "");
}

bool ReadMatrix() {
  Matrix().Doc->SetPosition(0);
  return Matrix().Held->ReadFromXMLStream(Matrix().Doc.get(), "");
}

void BM_DataTableXmlRead(benchmark::State& st) {
  for (auto _ : st)
    if (!ReadTable()) st.SkipWithError("table not read");
}

void BM_MatrixXmlRead(benchmark::State& st) {
  for (auto _ : st)
    if (!ReadMatrix()) st.SkipWithError("matrix not read");
}

BENCHMARK(BM_DataTableXmlRead)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_MatrixXmlRead)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  bench::Initialize(argc, argv, 5);
  bench::TMedianReporter rep;
  benchmark::RunSpecifiedBenchmarks(&rep);
  std::printf("\nmedians (ms): table %.1f CPU, %.1f wall; matrix %.1f CPU, %.1f wall\n", rep.Cpu("BM_DataTableXmlRead"),
              rep.Real("BM_DataTableXmlRead"), rep.Cpu("BM_MatrixXmlRead"), rep.Real("BM_MatrixXmlRead"));
  const double mib = 1024.0 * 1024.0;
  const double tablePeak = bench::PeakHeapMiB([] { ReadTable(); });
  std::printf("table:  document %.1f MiB, content %.1f MiB, peak of one read above the live heap %.1f MiB\n",
              static_cast<double>(Table().Doc.size()) / mib, Table().ContentMiB, tablePeak);
  const double matrixPeak = bench::PeakHeapMiB([] { ReadMatrix(); });
  std::printf("matrix: document %.1f MiB, content %.1f MiB, peak of one read above the live heap %.1f MiB\n",
              static_cast<double>(Matrix().Doc->Size()) / mib, Matrix().ContentMiB, matrixPeak);
  benchmark::Shutdown();
  return 0;
}
