// The Eigen side of the matrix benchmark, built twice from eigen_matrix.cpp: once with
// the compiler's baseline x86-64 code (EigenBaseline) and once for the machine it runs on
// (EigenNative, -march=native).  Each build is a shared library of its own with hidden
// symbols, so that Eigen's templates, instantiated with different instruction sets, cannot
// be merged across the two; only the functions below leave a library.
//
// Matrices are passed as n x n column-major arrays (Eigen's and the library's layout).
#pragma once

#include <benchmark/benchmark.h>

#define QYR_EIGEN_PEER_API __attribute__((visibility("default")))

#define QYR_EIGEN_PEER_DECLARE(NS)                                                                   \
  namespace qyr::bench::NS {                                                                         \
  /* "baseline" or "native", with the vector width Eigen compiled for. */                           \
  QYR_EIGEN_PEER_API const char* Build();                                                           \
  /* Steady state: the outputs and the decomposition object are reused between iterations. */     \
  QYR_EIGEN_PEER_API void Product(benchmark::State& St, const double* A, const double* B, int N);  \
  QYR_EIGEN_PEER_API void LU(benchmark::State& St, const double* A, int N);                         \
  QYR_EIGEN_PEER_API void Invert(benchmark::State& St, const double* A, int N);                     \
  QYR_EIGEN_PEER_API void Cholesky(benchmark::State& St, const double* A, int N);                   \
  QYR_EIGEN_PEER_API void Svd(benchmark::State& St, const double* A, int N);                        \
  /* Rows x Cols (column-major): thin U and V, or the full V (Cols x Cols) when FullV. */           \
  QYR_EIGEN_PEER_API void SvdRect(benchmark::State& St, const double* A, int Rows, int Cols, bool FullV); \
  /* One shot: every decomposition makes, fills and destroys a new decomposition object, the   \
     heap's free pages given back to the system before (untimed). */                            \
  QYR_EIGEN_PEER_API void LUOnce(benchmark::State& St, const double* A, int N);                     \
  QYR_EIGEN_PEER_API void InvertOnce(benchmark::State& St, const double* A, int N);                 \
  QYR_EIGEN_PEER_API void CholeskyOnce(benchmark::State& St, const double* A, int N);               \
  /* One decomposition (0 LU, 1 inversion, 2 Cholesky) with new objects, untimed: the caller   \
     measures its peak heap use.  The input copy is made before Begin() is called. */          \
  QYR_EIGEN_PEER_API void RunOnce(int Op, const double* A, int N, void (*Begin)());                 \
  /* Principal components of Rows x Cols column-major data: covariance of the centred data  \
     and its symmetric eigen decomposition. */                                                  \
  QYR_EIGEN_PEER_API void Pca(benchmark::State& St, const double* X, int Rows, int Cols);           \
  /* Distance matrix of Rows x Cols column-major data, the output warmed before timing. */      \
  QYR_EIGEN_PEER_API void Dist(benchmark::State& St, const double* X, int Rows, int Cols);          \
  /* One distance matrix into a new output, untimed, for the peak heap use (as RunOnce). */      \
  QYR_EIGEN_PEER_API void DistOnce(const double* X, int Rows, int Cols, void (*Begin)());          \
  }

QYR_EIGEN_PEER_DECLARE(EigenBaseline)
QYR_EIGEN_PEER_DECLARE(EigenNative)
