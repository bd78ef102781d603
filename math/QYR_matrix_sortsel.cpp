// Sorting and selection of work copies for the percentiles and quartiles of the matrices.
#include <algorithm>

#include "math/QYR_matrix_impl.h"

namespace qyr::matimpl {

namespace {
template <class T>
void CombSortAscending(std::vector<T>& v) {
  const std::size_t n = v.size();
  if (n <= 1) return;
  std::size_t gap = n;
  bool exchanged;
  do {
    gap = static_cast<std::size_t>(static_cast<long double>(gap) / 1.3L);
    if (gap == 0) gap = 1;
    exchanged = false;
    for (std::size_t i = 0; i + gap < n; ++i)
      if (v[i] > v[i + gap]) {
        std::swap(v[i], v[i + gap]);
        exchanged = true;
      }
    ProgressStep();
  } while (gap != 1 || exchanged);
}
}  // namespace

void SortAscending(std::vector<double>& v) { CombSortAscending(v); }
void SortAscendingInt(std::vector<int32_t>& v) { CombSortAscending(v); }

}  // namespace qyr::matimpl
