// The matrix unit against Eigen, single-threaded, on the same data: products, LU
// decomposition, inversion and Cholesky decomposition at 200 x 200, 500 x 500 and 1000 x 1000,
// singular value decomposition at 200 x 200, 500 x 500 and 1000 x 1000 and of the wide
// matrices 129 x 1000 and 200 x 1000 (rows x columns), the distance
// matrix of 5000 rows x 10 columns, and principal components of 100 000 rows x 20 columns
// (covariance and symmetric eigen decomposition).
//
// Eigen runs twice in the same program: built for baseline x86-64 like the library, and
// built for this machine (-march=native), each in its own shared library
// (bench/peers/eigen_matrix.h).  Steady-state figures reuse the outputs; one-shot figures
// (suffix "Once") make new outputs for every decomposition, as a first call at a new size
// does, after the heap has given its free pages back to the system (malloc_trim, untimed),
// so that both sides pay for touching their outputs' memory the first time.  After the
// runs, tables of ratios of the CPU-time medians and a table of the heap each
// decomposition and the distance matrix allocate at their peak are printed.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_main.h"
#include "internal/QYR_cpudispatch.h"
#include "math/QYR_math2.h"
#include "math/QYR_matrix.h"
#include "math/QYR_vector.h"
#include "platform/SysUtils.h"

#ifdef QYR_HAVE_EIGEN_PEERS
#include "bench/peers/eigen_matrix.h"
#endif

// ---------------------------------------------------------------- heap accounting
//
// malloc and its relatives are replaced for the whole process (the library and both Eigen
// builds allocate through them) to count the bytes in use and their peak.
extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void __libc_free(void*);
}

namespace {
std::atomic<long long> gHeapInUse{0}, gHeapPeak{0};
inline void Account(void* p, long long Sign) {
  if (!p) return;
  const long long now = gHeapInUse.fetch_add(Sign * static_cast<long long>(malloc_usable_size(p))) +
                        Sign * static_cast<long long>(malloc_usable_size(p));
  long long peak = gHeapPeak.load(std::memory_order_relaxed);
  while (now > peak && !gHeapPeak.compare_exchange_weak(peak, now)) {
  }
}
}  // namespace

extern "C" {
void* malloc(size_t n) {
  void* p = __libc_malloc(n);
  Account(p, 1);
  return p;
}
void* calloc(size_t c, size_t n) {
  void* p = __libc_calloc(c, n);
  Account(p, 1);
  return p;
}
void* realloc(void* old, size_t n) {
  Account(old, -1);
  void* p = __libc_realloc(old, n);
  Account(p ? p : (n ? old : nullptr), 1);
  return p;
}
void free(void* p) {
  Account(p, -1);
  __libc_free(p);
}
void* memalign(size_t a, size_t n) {
  void* p = __libc_memalign(a, n);
  Account(p, 1);
  return p;
}
void* aligned_alloc(size_t a, size_t n) { return memalign(a, n); }
int posix_memalign(void** out, size_t a, size_t n) {
  *out = memalign(a, n);
  return *out || n == 0 ? 0 : 12;  // ENOMEM
}
}

namespace {

using namespace qyr;

// Resets the peak to the bytes in use now; PeakSince() is the rise above them since.
long long gHeapBase = 0;
void HeapMark() {
  gHeapBase = gHeapInUse.load();
  gHeapPeak.store(gHeapBase);
}
double PeakSinceMB() { return static_cast<double>(gHeapPeak.load() - gHeapBase) / (1024.0 * 1024.0); }

// ---------------------------------------------------------------- data

void RandomMatrix(TMatrix& m, int nc, int nr, uint64_t seed) {
  SetRandSeed(static_cast<int64_t>(seed));
  m.Resize(nc, nr);
  m.FillRandomUniform(-1, 1);
}

void SpdMatrix(TMatrix& s, int n) {
  TMatrix a(nullptr);
  RandomMatrix(a, n, n, 7);
  a.TransposeAndMultiply(&a, &s);
  for (int i = 1; i <= n; ++i) s.SetVal(i, i, s.GetVal(i, i) + n);
}

std::vector<double> ColumnMajor(const TMatrix& m) {
  std::vector<double> v;
  v.reserve(static_cast<std::size_t>(m.NrOfColumns()) * m.NrOfRows());
  for (int c = 1; c <= m.NrOfColumns(); ++c)
    for (int r = 1; r <= m.NrOfRows(); ++r) v.push_back(m.GetVal(c, r));
  return v;
}

// The inputs of one size, made once and shared by the library and the peers.
struct TInputs {
  TMatrix a{nullptr}, b{nullptr}, s{nullptr};
  std::vector<double> ca, cb, cs;
  explicit TInputs(int n) {
    RandomMatrix(a, n, n, 1);
    RandomMatrix(b, n, n, 2);
    SpdMatrix(s, n);
    ca = ColumnMajor(a);
    cb = ColumnMajor(b);
    cs = ColumnMajor(s);
  }
};
TInputs& Inputs(int n) {
  static std::map<int, std::unique_ptr<TInputs>> all;
  auto& p = all[n];
  if (!p) p = std::make_unique<TInputs>(n);
  return *p;
}

// ---------------------------------------------------------------- the library

void QyrProduct(benchmark::State& st) {
  TInputs& in = Inputs(static_cast<int>(st.range(0)));
  TMatrix c(nullptr);
  in.a.Multiply(&in.b, &c);  // outputs warmed before timing, as the peers' are
  for (auto _ : st) benchmark::DoNotOptimize(in.a.Multiply(&in.b, &c));
}
void QyrLU(benchmark::State& st) {
  TInputs& in = Inputs(static_cast<int>(st.range(0)));
  TMatrix l(nullptr), u(nullptr);
  TMatrix* pl = &l;
  TMatrix* pu = &u;
  in.a.LUdecomposition(pl, pu);
  for (auto _ : st) benchmark::DoNotOptimize(in.a.LUdecomposition(pl, pu));
}
void QyrInvert(benchmark::State& st) {
  TInputs& in = Inputs(static_cast<int>(st.range(0)));
  TMatrix w(nullptr);
  w.Assign(&in.a);
  w.Invert();
  for (auto _ : st) {
    w.Assign(&in.a);
    benchmark::DoNotOptimize(w.Invert());
  }
}
void QyrCholesky(benchmark::State& st) {
  TInputs& in = Inputs(static_cast<int>(st.range(0)));
  TMatrix w(nullptr), l(nullptr);
  TMatrix* pl = &l;
  w.Assign(&in.s);
  w.CholeskyDecomp(pl);
  for (auto _ : st) {
    w.Assign(&in.s);
    benchmark::DoNotOptimize(w.CholeskyDecomp(pl));
  }
}

// One decomposition with new outputs: 0 LU, 1 inversion (of a copy made beforehand),
// 2 Cholesky (of a copy made beforehand).  Begin() is called once the copy exists.
void QyrDecompose(int Op, TInputs& in, void (*Begin)()) {
  TMatrix w(nullptr);
  if (Op == 1) w.Assign(&in.a);
  if (Op == 2) w.Assign(&in.s);
  if (Begin) Begin();
  if (Op == 0) {
    TMatrix l(nullptr), u(nullptr);
    TMatrix* pl = &l;
    TMatrix* pu = &u;
    benchmark::DoNotOptimize(in.a.LUdecomposition(pl, pu));
  } else if (Op == 1) {
    benchmark::DoNotOptimize(w.Invert());
  } else {
    TMatrix l(nullptr);
    TMatrix* pl = &l;
    benchmark::DoNotOptimize(w.CholeskyDecomp(pl));
  }
}
void QyrOnce(benchmark::State& st, int Op) {
  TInputs& in = Inputs(static_cast<int>(st.range(0)));
  for (auto _ : st) {
    // The copy that inversion and Cholesky overwrite is made with the timing paused.
    TMatrix w(nullptr);
    st.PauseTiming();
    if (Op == 1) w.Assign(&in.a);
    if (Op == 2) w.Assign(&in.s);
    malloc_trim(0);  // freed pages go back to the system: the outputs are touched first here
    st.ResumeTiming();
    if (Op == 0) {
      TMatrix l(nullptr), u(nullptr);
      TMatrix* pl = &l;
      TMatrix* pu = &u;
      benchmark::DoNotOptimize(in.a.LUdecomposition(pl, pu));
    } else if (Op == 1) {
      benchmark::DoNotOptimize(w.Invert());
    } else {
      TMatrix l(nullptr);
      TMatrix* pl = &l;
      benchmark::DoNotOptimize(w.CholeskyDecomp(pl));
    }
  }
}
void QyrLUOnce(benchmark::State& st) { QyrOnce(st, 0); }
void QyrInvertOnce(benchmark::State& st) { QyrOnce(st, 1); }
void QyrCholeskyOnce(benchmark::State& st) { QyrOnce(st, 2); }

// SVD of a rows x columns matrix: U (rows x columns), V (columns x columns) and the values.
void SvdOf(benchmark::State& st, int Rows, int Cols, int Seed) {
  TMatrix a(nullptr), u(nullptr), v(nullptr);
  RandomMatrix(a, Cols, Rows, Seed);
  v.Resize(Cols, Cols);
  TVector w(nullptr);
  w.Resize(Cols);
  u.Assign(&a);
  SingValDecompose(&u, &v, &w);
  for (auto _ : st) {
    u.Assign(&a);
    benchmark::DoNotOptimize(SingValDecompose(&u, &v, &w));
  }
}
void QyrSvd(benchmark::State& st) {
  const int n = static_cast<int>(st.range(0));
  SvdOf(st, n, n, 4);
}
// A wide matrix, rows x columns.
void QyrSvdWide(benchmark::State& st) { SvdOf(st, static_cast<int>(st.range(0)), static_cast<int>(st.range(1)), 8); }
void QyrDist(benchmark::State& st) {
  TMatrix a(nullptr), d(nullptr);
  RandomMatrix(a, 10, 5000, 5);
  d.Resize(5000, 5000);
  for (auto _ : st) benchmark::DoNotOptimize(a.CalcDistMat(TDistMode::dmEuclid, &d));
}

#define QYR_SIZES ->Arg(200)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond)
BENCHMARK(QyrProduct) QYR_SIZES;
BENCHMARK(QyrLU) QYR_SIZES;
BENCHMARK(QyrInvert) QYR_SIZES;
BENCHMARK(QyrCholesky) QYR_SIZES;
BENCHMARK(QyrLUOnce) QYR_SIZES;
BENCHMARK(QyrInvertOnce) QYR_SIZES;
BENCHMARK(QyrCholeskyOnce) QYR_SIZES;
BENCHMARK(QyrSvd)->Arg(200)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond);
#define QYR_WIDE_SIZES ->Args({129, 1000})->Args({200, 1000})->Unit(benchmark::kMillisecond)
BENCHMARK(QyrSvdWide) QYR_WIDE_SIZES;
BENCHMARK(QyrDist)->Unit(benchmark::kMillisecond);

// Principal components of 100 000 rows x 20 correlated columns (covariance mode 1).
constexpr int kPcaRows = 100000, kPcaCols = 20;
TMatrix& PcaData() {
  static TMatrix* d = [] {
    auto* m = new TMatrix(nullptr);
    RandomMatrix(*m, kPcaCols, kPcaRows, 6);
    // Each column leans on the one before, so that the components differ in size.
    for (int c = 2; c <= kPcaCols; ++c)
      for (int r = 1; r <= kPcaRows; ++r) m->SetVal(c, r, m->GetVal(c, r) + 0.7 * m->GetVal(c - 1, r));
    return m;
  }();
  return *d;
}
void QyrPca(benchmark::State& st) {
  TMatrix& d = PcaData();
  for (auto _ : st) benchmark::DoNotOptimize(CalcPrincComp(&d, 1, kPcaCols, 0, 0, 1));
}
BENCHMARK(QyrPca)->Unit(benchmark::kMillisecond);

#ifdef QYR_HAVE_EIGEN_PEERS
// ---------------------------------------------------------------- Eigen, both builds

#define QYR_EIGEN_BENCHES(NS)                                                                          \
  void NS##Product(benchmark::State& st) {                                                             \
    TInputs& in = Inputs(static_cast<int>(st.range(0)));                                               \
    qyr::bench::NS::Product(st, in.ca.data(), in.cb.data(), static_cast<int>(st.range(0)));            \
  }                                                                                                    \
  void NS##LU(benchmark::State& st) {                                                                  \
    qyr::bench::NS::LU(st, Inputs(static_cast<int>(st.range(0))).ca.data(), static_cast<int>(st.range(0))); \
  }                                                                                                    \
  void NS##Invert(benchmark::State& st) {                                                              \
    qyr::bench::NS::Invert(st, Inputs(static_cast<int>(st.range(0))).ca.data(), static_cast<int>(st.range(0))); \
  }                                                                                                    \
  void NS##Cholesky(benchmark::State& st) {                                                            \
    qyr::bench::NS::Cholesky(st, Inputs(static_cast<int>(st.range(0))).cs.data(), static_cast<int>(st.range(0))); \
  }                                                                                                    \
  void NS##LUOnce(benchmark::State& st) {                                                              \
    qyr::bench::NS::LUOnce(st, Inputs(static_cast<int>(st.range(0))).ca.data(), static_cast<int>(st.range(0))); \
  }                                                                                                    \
  void NS##InvertOnce(benchmark::State& st) {                                                          \
    qyr::bench::NS::InvertOnce(st, Inputs(static_cast<int>(st.range(0))).ca.data(), static_cast<int>(st.range(0))); \
  }                                                                                                    \
  void NS##CholeskyOnce(benchmark::State& st) {                                                        \
    qyr::bench::NS::CholeskyOnce(st, Inputs(static_cast<int>(st.range(0))).cs.data(), static_cast<int>(st.range(0))); \
  }                                                                                                    \
  void NS##Svd(benchmark::State& st) {                                                                 \
    const int n = static_cast<int>(st.range(0));                                                       \
    TMatrix a(nullptr);                                                                                \
    RandomMatrix(a, n, n, 4);                                                                          \
    const std::vector<double> ca = ColumnMajor(a);                                                     \
    qyr::bench::NS::Svd(st, ca.data(), n);                                                             \
  }                                                                                                    \
  /* The wide matrices with Eigen's thin V (its best) and with its full V, as the library gives. */   \
  void NS##SvdWide(benchmark::State& st, bool full) {                                                  \
    const int m = static_cast<int>(st.range(0)), n = static_cast<int>(st.range(1));                    \
    TMatrix a(nullptr);                                                                                \
    RandomMatrix(a, n, m, 8);                                                                          \
    const std::vector<double> ca = ColumnMajor(a);                                                     \
    qyr::bench::NS::SvdRect(st, ca.data(), m, n, full);                                                \
  }                                                                                                    \
  void NS##SvdWideThin(benchmark::State& st) { NS##SvdWide(st, false); }                               \
  void NS##SvdWideFull(benchmark::State& st) { NS##SvdWide(st, true); }                                \
  void NS##Dist(benchmark::State& st) {                                                                \
    TMatrix a(nullptr);                                                                                \
    RandomMatrix(a, 10, 5000, 5);                                                                      \
    const std::vector<double> ca = ColumnMajor(a);                                                     \
    qyr::bench::NS::Dist(st, ca.data(), 5000, 10);                                                     \
  }                                                                                                    \
  BENCHMARK(NS##Product) QYR_SIZES;                                                                    \
  BENCHMARK(NS##LU) QYR_SIZES;                                                                         \
  BENCHMARK(NS##Invert) QYR_SIZES;                                                                     \
  BENCHMARK(NS##Cholesky) QYR_SIZES;                                                                   \
  BENCHMARK(NS##LUOnce) QYR_SIZES;                                                                     \
  BENCHMARK(NS##InvertOnce) QYR_SIZES;                                                                 \
  BENCHMARK(NS##CholeskyOnce) QYR_SIZES;                                                               \
  void NS##Pca(benchmark::State& st) {                                                                 \
    const std::vector<double> cx = ColumnMajor(PcaData());                                             \
    qyr::bench::NS::Pca(st, cx.data(), kPcaRows, kPcaCols);                                            \
  }                                                                                                    \
  BENCHMARK(NS##Svd)->Arg(200)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond);                    \
  BENCHMARK(NS##SvdWideThin) QYR_WIDE_SIZES;                                                           \
  BENCHMARK(NS##SvdWideFull) QYR_WIDE_SIZES;                                                           \
  BENCHMARK(NS##Dist)->Unit(benchmark::kMillisecond);                                                  \
  BENCHMARK(NS##Pca)->Unit(benchmark::kMillisecond);

QYR_EIGEN_BENCHES(EigenBaseline)
QYR_EIGEN_BENCHES(EigenNative)
#endif

// The heap each decomposition allocates at its peak, library and both Eigen builds, in MiB.
void PrintPeakMemory() {
  std::printf("\nPeak heap allocated by one decomposition or distance matrix with new outputs (MiB; the result "
              "included):\n");
  std::printf("  %-24s %12s %14s %14s\n", "", "library", "Eigen base", "Eigen native");
  const char* names[] = {"LU", "Invert", "Cholesky"};
  for (int n : {500, 1000}) {
    TInputs& in = Inputs(n);
    for (int op = 0; op < 3; ++op) {
      QyrDecompose(op, in, HeapMark);
      const double lib = PeakSinceMB();
      double base = 0, native = 0;
#ifdef QYR_HAVE_EIGEN_PEERS
      const double* data = op == 2 ? in.cs.data() : in.ca.data();
      qyr::bench::EigenBaseline::RunOnce(op, data, n, HeapMark);
      base = PeakSinceMB();
      qyr::bench::EigenNative::RunOnce(op, data, n, HeapMark);
      native = PeakSinceMB();
#endif
      const std::string label = std::string(names[op]) + "/" + std::to_string(n);
      std::printf("  %-24s %12.2f %14.2f %14.2f\n", label.c_str(), lib, base, native);
    }
  }
  // The distance matrix of 5000 objects of 10 values, into a new 5000 x 5000 output.
  TMatrix a(nullptr);
  RandomMatrix(a, 10, 5000, 5);
  {
    HeapMark();
    TMatrix d(nullptr);
    d.Resize(5000, 5000);
    a.CalcDistMat(TDistMode::dmEuclid, &d);
  }
  const double lib = PeakSinceMB();
  double base = 0, native = 0;
#ifdef QYR_HAVE_EIGEN_PEERS
  const std::vector<double> ca = ColumnMajor(a);
  qyr::bench::EigenBaseline::DistOnce(ca.data(), 5000, 10, HeapMark);
  base = PeakSinceMB();
  qyr::bench::EigenNative::DistOnce(ca.data(), 5000, 10, HeapMark);
  native = PeakSinceMB();
#endif
  std::printf("  %-24s %12.2f %14.2f %14.2f\n", "Dist/5000", lib, base, native);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  qyr::bench::Initialize(argc, argv);
  std::printf("Library kernels: %s\n", qyr::dispatch::Has(qyr::dispatch::TCpuFeature::cfAVX2) ? "vector" : "portable");
#ifdef QYR_HAVE_EIGEN_PEERS
  std::printf("Eigen peers: %s, %s\n", qyr::bench::EigenBaseline::Build(), qyr::bench::EigenNative::Build());
#endif
  qyr::bench::TMedianReporter rep;
  benchmark::RunSpecifiedBenchmarks(&rep);
  benchmark::Shutdown();
  using qyr::bench::TRatio;
  std::vector<TRatio> base, native;
  for (const char* op : {"Product", "LU", "Invert", "Cholesky", "LUOnce", "InvertOnce", "CholeskyOnce"})
    for (const char* n : {"200", "500", "1000"}) {
      const std::string suffix = std::string(op) + "/" + n;
      base.push_back({suffix, "Qyr" + suffix, "EigenBaseline" + suffix});
      native.push_back({suffix, "Qyr" + suffix, "EigenNative" + suffix});
    }
  for (const char* n : {"200", "500", "1000"}) {
    const std::string suffix = std::string("Svd/") + n;
    base.push_back({suffix, "Qyr" + suffix, "EigenBaseline" + suffix});
    native.push_back({suffix, "Qyr" + suffix, "EigenNative" + suffix});
  }
  for (const char* mn : {"129/1000", "200/1000"})
    for (const char* v : {"Thin", "Full"}) {
      const std::string label = std::string("SvdWide ") + mn + " (" + (v[0] == 'T' ? "thin" : "full") + " V)";
      base.push_back({label, std::string("QyrSvdWide/") + mn, std::string("EigenBaselineSvdWide") + v + "/" + mn});
      native.push_back({label, std::string("QyrSvdWide/") + mn, std::string("EigenNativeSvdWide") + v + "/" + mn});
    }
  base.push_back({"Dist", "QyrDist", "EigenBaselineDist"});
  native.push_back({"Dist", "QyrDist", "EigenNativeDist"});
  base.push_back({"PCA 100000 x 20", "QyrPca", "EigenBaselinePca"});
  native.push_back({"PCA 100000 x 20", "QyrPca", "EigenNativePca"});
  qyr::bench::PrintRatios(rep,
                          "Library / Eigen built for baseline x86-64 (CPU-time medians, single-threaded; "
                          "target <= 1 for product, LU, Cholesky):",
                          base, qyr::bench::TClock::Cpu);
  qyr::bench::PrintRatios(rep,
                          "Library / Eigen built for this machine (CPU-time medians, single-threaded; "
                          "target <= 1.5 for product, LU, Cholesky):",
                          native, qyr::bench::TClock::Cpu);
  // QYR_BENCH_NO_MEMORY=1 leaves the memory table out (when profiling one benchmark).
  if (!std::getenv("QYR_BENCH_NO_MEMORY")) PrintPeakMemory();
  return 0;
}
