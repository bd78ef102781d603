// Principal components for the library's own routines: the result of the call itself,
// so that a routine running on one thread never reads another thread's decomposition from
// the process-wide results (GetEigenResult).  The math library defines and exports it
// (QYR_API) for the others.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "math/QYR_matrix.h"
#include "platform/Export.h"

namespace qyr::detail {

// One decomposition: eigenvalue j at Values[j - 1], component k of eigenvector j at
// Vectors[(k - 1) Size + j - 1].
struct TEigenResult {
  int32_t Size = 0;
  std::vector<double> Values;
  std::vector<double> Vectors;
  // As GetEigenResult: Component 0 the eigenvalue Index, Component k element k of
  // eigenvector Index; 0 outside 1..Size (0..Size for Component) or without results.
  double Get(int32_t Index, int32_t Component) const {
    if (Values.empty() || Vectors.empty()) return 0.0;
    if (Index < 1 || Index > Size || Component < 0 || Component > Size) return 0.0;
    if (Component == 0) return Values[static_cast<std::size_t>(Index - 1)];
    return Vectors[static_cast<std::size_t>(Component - 1) * static_cast<std::size_t>(Size) +
                   static_cast<std::size_t>(Index - 1)];
  }
};

// CalcPrincComp, with its result also in Result (empty when the decomposition did not
// run); the process-wide results change as by CalcPrincComp.
QYR_API bool CalcPrincCompInto(TMatrix* DataMat, int32_t LowCol, int32_t HighCol, int32_t LowRow, int32_t HighRow,
                               int32_t Mode, bool AsShares, TEigenResult& Result);

}  // namespace qyr::detail
