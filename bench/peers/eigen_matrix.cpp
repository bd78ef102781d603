// Eigen's decompositions and products for the matrix benchmark; see eigen_matrix.h.  The
// namespace (QYR_EIGEN_PEER_NS) names the build: EigenBaseline or EigenNative.
#include <malloc.h>

#define EIGEN_DONT_PARALLELIZE
#include <Eigen/Dense>
#include <Eigen/Eigenvalues>
#include <Eigen/SVD>

#include "bench/peers/eigen_matrix.h"

namespace qyr::bench::QYR_EIGEN_PEER_NS {

namespace {
using Mat = Eigen::MatrixXd;
// Map views the caller's column-major array without copying it. Returning it as Mat copies it into
// an owned matrix, so each benchmark works on its own copy.
Mat From(const double* A, int Rows, int Cols) { return Eigen::Map<const Mat>(A, Rows, Cols); }
}  // namespace

// Checked from the widest set down, because a build with AVX-512 defines __AVX2__ as well.
const char* Build() {
#if defined(__AVX512F__)
  return "native (AVX-512)";
#elif defined(__AVX2__)
  return "native (AVX2)";
#else
  return "baseline (SSE2)";
#endif
}

void Product(benchmark::State& St, const double* A, const double* B, int N) {
  const Mat a = From(A, N, N), b = From(B, N, N);
  // c is allocated once, and noalias writes the product straight into it without a temporary. The
  // loop then times the product, not allocation.
  Mat c = Mat::Zero(N, N);
  for (auto _ : St) {
    c.noalias() = a * b;
    benchmark::DoNotOptimize(c.data());
    benchmark::ClobberMemory();
  }
}

void LU(benchmark::State& St, const double* A, int N) {
  const Mat a = From(A, N, N);
  Eigen::PartialPivLU<Mat> lu(N);
  // This untimed first compute sizes and fills the decomposition's buffers, so the timed
  // iterations reuse them.
  lu.compute(a);
  for (auto _ : St) {
    lu.compute(a);
    benchmark::DoNotOptimize(lu.matrixLU().data());
  }
}

void Invert(benchmark::State& St, const double* A, int N) {
  const Mat a = From(A, N, N);
  Eigen::PartialPivLU<Mat> lu(N);
  // inv gets its N x N storage before the loop, so each later assignment reuses storage of the
  // same size.
  Mat inv = lu.compute(a).inverse();
  for (auto _ : St) {
    inv = lu.compute(a).inverse();
    benchmark::DoNotOptimize(inv.data());
  }
}

void Cholesky(benchmark::State& St, const double* A, int N) {
  const Mat a = From(A, N, N);
  Eigen::LLT<Mat> llt(N);
  llt.compute(a);
  for (auto _ : St) {
    llt.compute(a);
    benchmark::DoNotOptimize(llt.matrixLLT().data());
  }
}

void Svd(benchmark::State& St, const double* A, int N) {
  const Mat a = From(A, N, N);
  Eigen::BDCSVD<Mat> svd(N, N, Eigen::ComputeThinU | Eigen::ComputeThinV);
  svd.compute(a, Eigen::ComputeThinU | Eigen::ComputeThinV);
  for (auto _ : St) {
    svd.compute(a, Eigen::ComputeThinU | Eigen::ComputeThinV);
    benchmark::DoNotOptimize(svd.singularValues().data());
  }
}

void SvdRect(benchmark::State& St, const double* A, int Rows, int Cols, bool FullV) {
  const Mat a = From(A, Rows, Cols);
  // With FullV, V is Cols x Cols; otherwise thin U and V are computed.
  const unsigned options = Eigen::ComputeThinU | (FullV ? Eigen::ComputeFullV : Eigen::ComputeThinV);
  Eigen::BDCSVD<Mat> svd(Rows, Cols, options);
  svd.compute(a, options);
  for (auto _ : St) {
    svd.compute(a, options);
    benchmark::DoNotOptimize(svd.singularValues().data());
  }
}

void Pca(benchmark::State& St, const double* X, int Rows, int Cols) {
  const Eigen::Map<const Mat> x(X, Rows, Cols);
  for (auto _ : St) {
    // Centring, covariance and the eigen solver are all inside the timed loop, with new objects in
    // each iteration.
    const Mat centred = x.rowwise() - x.colwise().mean();
    // The sample covariance of the columns, a Cols x Cols matrix divided by Rows - 1.
    const Mat cov = (centred.adjoint() * centred) / static_cast<double>(Rows - 1);
    Eigen::SelfAdjointEigenSolver<Mat> eig(cov);
    benchmark::DoNotOptimize(eig.eigenvalues().data());
    benchmark::DoNotOptimize(eig.eigenvectors().data());
  }
}

namespace {
// One decomposition with new objects: 0 LU, 1 inversion, 2 Cholesky.
void Decompose(int Op, const Mat& a) {
  // Any Op other than 0 or 1 takes the Cholesky branch.
  switch (Op) {
    case 0: {
      Eigen::PartialPivLU<Mat> lu(a);
      benchmark::DoNotOptimize(lu.matrixLU().data());
      break;
    }
    case 1: {
      Mat inv = a.partialPivLu().inverse();
      benchmark::DoNotOptimize(inv.data());
      break;
    }
    default: {
      Eigen::LLT<Mat> llt(a);
      benchmark::DoNotOptimize(llt.matrixLLT().data());
      break;
    }
  }
}

void Once(benchmark::State& St, int Op, const double* A, int N) {
  const Mat a = From(A, N, N);
  for (auto _ : St) {
    // The heap trim is paused so that only the decomposition is timed.
    St.PauseTiming();
    malloc_trim(0);  // as the library's one-shot benchmark does
    St.ResumeTiming();
    Decompose(Op, a);
  }
}
}  // namespace

void LUOnce(benchmark::State& St, const double* A, int N) { Once(St, 0, A, N); }
void InvertOnce(benchmark::State& St, const double* A, int N) { Once(St, 1, A, N); }
void CholeskyOnce(benchmark::State& St, const double* A, int N) { Once(St, 2, A, N); }

void RunOnce(int Op, const double* A, int N, void (*Begin)()) {
  const Mat a = From(A, N, N);
  // Begin runs after the input copy, so the copy's heap is not counted in the decomposition's
  // peak.
  Begin();
  Decompose(Op, a);
}

namespace {
// Each pair is computed once and written to both triangles, and the diagonal is zeroed. For 3
// rows, three norms (0,1), (0,2) and (1,2) fill all six off-diagonal entries.
void FillDist(const Mat& x, Mat& d) {
  const int rows = static_cast<int>(x.rows());
  for (int i = 0; i < rows; ++i) {
    d(i, i) = 0.0;
    for (int j = i + 1; j < rows; ++j) d(i, j) = d(j, i) = (x.row(i) - x.row(j)).norm();
  }
}
}  // namespace

void Dist(benchmark::State& St, const double* X, int Rows, int Cols) {
  const Mat x = From(X, Rows, Cols);
  Mat d = Mat::Zero(Rows, Rows);
  for (auto _ : St) {
    FillDist(x, d);
    benchmark::DoNotOptimize(d.data());
  }
}

void DistOnce(const double* X, int Rows, int Cols, void (*Begin)()) {
  const Mat x = From(X, Rows, Cols);
  Begin();
  // d is left uninitialised here; FillDist writes every entry of it.
  Mat d(Rows, Rows);
  FillDist(x, d);
  benchmark::DoNotOptimize(d.data());
}

}  // namespace qyr::bench::QYR_EIGEN_PEER_NS
