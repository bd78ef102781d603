// The store of a matrix for the library's readers (not part of the matrices' interface):
// a reader fills a matrix of its own and, once the whole input was read, the target takes
// that store in one exchange, so that a failed read leaves the target as it was and a
// read holds at most the old and the new store.
#pragma once

#include <utility>

#include "math/QYR_matrix.h"

namespace qyr {

struct TMatrixAccess {
  // Exchanges the size and elements of two matrices of one class; nothing else changes
  // and no one is told.  Two integer matrices must both be dense or both sparse: each
  // keeps its kind and growth step, and they exchange their dense store or sparse list.
  static void SwapStore(TMatrix& A, TMatrix& B) noexcept { A.SwapStore(B); }

  static void SwapStore(TIntMatrix& A, TIntMatrix& B) noexcept {
    std::swap(A.FNCol, B.FNCol);
    std::swap(A.FNRow, B.FNRow);
    std::swap(A.FLd, B.FLd);
    std::swap(A.FNumAllocated, B.FNumAllocated);
    std::swap(A.FSparseLowCol, B.FSparseLowCol);
    std::swap(A.FSparseHighCol, B.FSparseHighCol);
    std::swap(A.FSparseLowRow, B.FSparseLowRow);
    std::swap(A.FSparseHighRow, B.FSparseHighRow);
    A.FSpMat.swap(B.FSpMat);
    A.FMat.swap(B.FMat);
  }

  static void SwapStore(TMat3D& A, TMat3D& B) noexcept {
    std::swap(A.FNCol, B.FNCol);
    std::swap(A.FNRow, B.FNRow);
    std::swap(A.FNumZ, B.FNumZ);
    A.FMat.swap(B.FMat);
  }

  static void SwapStore(TMat4D& A, TMat4D& B) noexcept {
    std::swap(A.FNCol, B.FNCol);
    std::swap(A.FNRow, B.FNRow);
    std::swap(A.FNumZ, B.FNumZ);
    std::swap(A.FNumT, B.FNumT);
    A.FMat.swap(B.FMat);
  }
};

}  // namespace qyr
