// Vectors and matrices filled from lists of numbers, for the tests.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "math/QYR_matrix.h"
#include "math/QYR_vector.h"

namespace qyrtest {

// V holds Vals, its first element Vals[0].
inline void SetVec(qyr::TVector& V, const std::vector<double>& Vals) {
  V.Resize(static_cast<int32_t>(Vals.size()));
  for (std::size_t i = 0; i < Vals.size(); ++i) V.SetVal(static_cast<int32_t>(i + 1), Vals[i]);
}

// M holds Rows, one list per matrix row; every row as long as the first.
inline void SetRows(qyr::TMatrix& M, const std::vector<std::vector<double>>& Rows) {
  M.Resize(static_cast<int32_t>(Rows.front().size()), static_cast<int32_t>(Rows.size()));
  for (std::size_t r = 0; r < Rows.size(); ++r)
    for (std::size_t c = 0; c < Rows[r].size(); ++c)
      M.SetVal(static_cast<int32_t>(c + 1), static_cast<int32_t>(r + 1), Rows[r][c]);
}

// A new matrix holding Rows, as SetRows fills it: MatrixOf({{1, 2}, {3, 4}}) has row 1 = (1, 2).
inline std::unique_ptr<qyr::TMatrix> MatrixOf(const std::vector<std::vector<double>>& Rows) {
  auto m = std::make_unique<qyr::TMatrix>(nullptr);
  if (Rows.empty())
    m->Resize(0, 0);
  else
    SetRows(*m, Rows);
  return m;
}

}  // namespace qyrtest
