// The matrix unit against Eigen, single-threaded, on the same data: product 500 x 500,
// LU decomposition and inversion 500 x 500, Cholesky 500 x 500, singular value
// decomposition 200 x 200 and the distance matrix of 5000 rows x 10 columns.  Before the
// benchmarks run, a table of best-of-N timings and their ratios is printed.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "bench/bench_main.h"
#include "math/QYR_matrix.h"
#include "math/QYR_vector.h"
#include "platform/SysUtils.h"

#ifdef QYR_HAVE_EIGEN
#define EIGEN_DONT_PARALLELIZE
#include <Eigen/Dense>
#include <Eigen/SVD>
#endif

using namespace qyr;

namespace {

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

#ifdef QYR_HAVE_EIGEN
Eigen::MatrixXd ToEigen(const TMatrix& m) {
  Eigen::MatrixXd e(m.NrOfRows(), m.NrOfColumns());
  for (int c = 1; c <= m.NrOfColumns(); ++c)
    for (int r = 1; r <= m.NrOfRows(); ++r) e(r - 1, c - 1) = m.GetVal(c, r);
  return e;
}
#endif

// ---------------------------------------------------------------- the library

void QyrProduct(benchmark::State& st) {
  TMatrix a(nullptr), b(nullptr), c(nullptr);
  RandomMatrix(a, 500, 500, 1);
  RandomMatrix(b, 500, 500, 2);
  for (auto _ : st) benchmark::DoNotOptimize(a.Multiply(&b, &c));
}
void QyrLU(benchmark::State& st) {
  TMatrix a(nullptr), l(nullptr), u(nullptr);
  RandomMatrix(a, 500, 500, 3);
  TMatrix* pl = &l;
  TMatrix* pu = &u;
  for (auto _ : st) benchmark::DoNotOptimize(a.LUdecomposition(pl, pu));
}
void QyrInvert(benchmark::State& st) {
  TMatrix a(nullptr), w(nullptr);
  RandomMatrix(a, 500, 500, 3);
  for (auto _ : st) {
    w.Assign(&a);
    benchmark::DoNotOptimize(w.Invert());
  }
}
void QyrCholesky(benchmark::State& st) {
  TMatrix s(nullptr), w(nullptr), l(nullptr);
  SpdMatrix(s, 500);
  TMatrix* pl = &l;
  for (auto _ : st) {
    w.Assign(&s);
    benchmark::DoNotOptimize(w.CholeskyDecomp(pl));
  }
}
void QyrSvd(benchmark::State& st) {
  TMatrix a(nullptr), u(nullptr), v(nullptr);
  RandomMatrix(a, 200, 200, 4);
  v.Resize(200, 200);
  TVector w(nullptr);
  w.Resize(200);
  for (auto _ : st) {
    u.Assign(&a);
    benchmark::DoNotOptimize(SingValDecompose(&u, &v, &w));
  }
}
void QyrDist(benchmark::State& st) {
  TMatrix a(nullptr), d(nullptr);
  RandomMatrix(a, 10, 5000, 5);
  d.Resize(5000, 5000);
  for (auto _ : st) benchmark::DoNotOptimize(a.CalcDistMat(TDistMode::dmEuclid, &d));
}

BENCHMARK(QyrProduct)->Unit(benchmark::kMillisecond);
BENCHMARK(QyrLU)->Unit(benchmark::kMillisecond);
BENCHMARK(QyrInvert)->Unit(benchmark::kMillisecond);
BENCHMARK(QyrCholesky)->Unit(benchmark::kMillisecond);
BENCHMARK(QyrSvd)->Unit(benchmark::kMillisecond);
BENCHMARK(QyrDist)->Unit(benchmark::kMillisecond);

#ifdef QYR_HAVE_EIGEN
// ---------------------------------------------------------------- Eigen

void EigenProduct(benchmark::State& st) {
  TMatrix a(nullptr), b(nullptr);
  RandomMatrix(a, 500, 500, 1);
  RandomMatrix(b, 500, 500, 2);
  Eigen::MatrixXd ea = ToEigen(a), eb = ToEigen(b), ec(500, 500);
  for (auto _ : st) {
    ec.noalias() = ea * eb;
    benchmark::DoNotOptimize(ec.data());
  }
}
void EigenLU(benchmark::State& st) {
  TMatrix a(nullptr);
  RandomMatrix(a, 500, 500, 3);
  Eigen::MatrixXd ea = ToEigen(a);
  for (auto _ : st) {
    Eigen::PartialPivLU<Eigen::MatrixXd> lu(ea);
    benchmark::DoNotOptimize(lu.matrixLU().data());
  }
}
void EigenInvert(benchmark::State& st) {
  TMatrix a(nullptr);
  RandomMatrix(a, 500, 500, 3);
  Eigen::MatrixXd ea = ToEigen(a), ei;
  for (auto _ : st) {
    ei = ea.partialPivLu().inverse();
    benchmark::DoNotOptimize(ei.data());
  }
}
void EigenCholesky(benchmark::State& st) {
  TMatrix s(nullptr);
  SpdMatrix(s, 500);
  Eigen::MatrixXd es = ToEigen(s);
  for (auto _ : st) {
    Eigen::LLT<Eigen::MatrixXd> llt(es);
    benchmark::DoNotOptimize(llt.matrixLLT().data());
  }
}
void EigenSvd(benchmark::State& st) {
  TMatrix a(nullptr);
  RandomMatrix(a, 200, 200, 4);
  Eigen::MatrixXd ea = ToEigen(a);
  for (auto _ : st) {
    Eigen::BDCSVD<Eigen::MatrixXd> svd(ea, Eigen::ComputeThinU | Eigen::ComputeThinV);
    benchmark::DoNotOptimize(svd.singularValues().data());
  }
}
void EigenDist(benchmark::State& st) {
  TMatrix a(nullptr);
  RandomMatrix(a, 10, 5000, 5);
  Eigen::MatrixXd ea = ToEigen(a), d(5000, 5000);
  for (auto _ : st) {
    for (int i = 0; i < 5000; ++i)
      for (int j = i + 1; j < 5000; ++j) d(i, j) = d(j, i) = (ea.row(i) - ea.row(j)).norm();
    benchmark::DoNotOptimize(d.data());
  }
}

BENCHMARK(EigenProduct)->Unit(benchmark::kMillisecond);
BENCHMARK(EigenLU)->Unit(benchmark::kMillisecond);
BENCHMARK(EigenInvert)->Unit(benchmark::kMillisecond);
BENCHMARK(EigenCholesky)->Unit(benchmark::kMillisecond);
BENCHMARK(EigenSvd)->Unit(benchmark::kMillisecond);
BENCHMARK(EigenDist)->Unit(benchmark::kMillisecond);

#endif

}  // namespace

int main(int argc, char** argv) {
  qyr::bench::Initialize(argc, argv);
  qyr::bench::TMedianReporter rep;
  benchmark::RunSpecifiedBenchmarks(&rep);
  benchmark::Shutdown();
  qyr::bench::PrintRatios(rep,
                          "Library / Eigen (medians, single-threaded; targets: product and LU <= 1.5, SVD <= 3):",
                          {{"Product", "QyrProduct", "EigenProduct"},
                           {"LU", "QyrLU", "EigenLU"},
                           {"Invert", "QyrInvert", "EigenInvert"},
                           {"Cholesky", "QyrCholesky", "EigenCholesky"},
                           {"Svd", "QyrSvd", "EigenSvd"},
                           {"Dist", "QyrDist", "EigenDist"}});
  return 0;
}
