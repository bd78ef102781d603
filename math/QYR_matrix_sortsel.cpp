// Sorting and selection of work copies for the percentiles and quartiles of the
// matrices.
#include <algorithm>
#include <span>

#include "base/QYR_dstruct.h"
#include "base/QYR_stringl.h"
#include "math/QYR_math1.h"
#include "math/internal/QYR_matrix_impl.h"
#include "math/internal/QYR_order_impl.h"

namespace qyr::matimpl {

void SortAscending(std::vector<double>& v) { SortArray(std::span<double>(v), true); }
void SortAscendingInt(std::vector<int32_t>& v) { SortArray(std::span<int32_t>(v), true); }

double SelectKth(std::vector<double>& v, int64_t k) {
  if (v.empty()) return 0.0;
  if (v.size() <= 2147483647u)
    return QuickSelect(std::span<double>(v), static_cast<int32_t>(k), 0, static_cast<int32_t>(v.size() - 1));
  // Beyond the index range of the selection routine: the same value by the library's
  // partial sort (NaN, as the selection gives it, when a value is NaN).
  if (orderimpl::HoldsNaN(v.begin(), v.end())) return orderimpl::kNaN;
  auto it = v.begin() + static_cast<std::ptrdiff_t>(k);
  std::nth_element(v.begin(), it, v.end());
  return *it;
}

}  // namespace qyr::matimpl
