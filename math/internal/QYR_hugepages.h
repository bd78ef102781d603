// Large stores of the numeric core (a matrix's values, a table's cell states and names)
// are written once from end to end right after they are allocated.  On Linux every 4 KiB
// page touched for the first time costs a fault into the kernel; for a store of tens of
// MiB those faults can take longer than the work that fills it.  Asking the kernel for
// transparent huge pages (2 MiB) before the first write makes them 512 times fewer, as
// NumPy does for its arrays.
#pragma once

#include <cstddef>
#include <cstdint>

#include <sys/mman.h>
#include <unistd.h>

namespace qyr::detail {

// Advises the kernel to back the store [P, P + Bytes) with huge pages when it is at least
// 4 MiB (smaller stores gain nothing).  Only advice: the contents and the allocation are
// untouched, and a kernel that does not follow it changes nothing.
inline void AdviseHugePages(const void* P, std::size_t Bytes) {
#if defined(MADV_HUGEPAGE)
  constexpr std::size_t kLeast = std::size_t{4} << 20;
  if (P == nullptr || Bytes < kLeast) return;
  static const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  const auto a = reinterpret_cast<std::uintptr_t>(P);
  const std::uintptr_t from = (a + page - 1) & ~(page - 1), to = (a + Bytes) & ~(page - 1);
  if (to > from) (void)madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
#else
  (void)P;
  (void)Bytes;
#endif
}

// Sizes an empty vector to N copies of Value, with the advice above given before the
// elements are written.
template <class V, class T>
void AssignAdvised(V& Store, std::size_t N, const T& Value) {
  Store.reserve(N);
  AdviseHugePages(Store.data(), N * sizeof(typename V::value_type));
  Store.assign(N, Value);
}

}  // namespace qyr::detail
