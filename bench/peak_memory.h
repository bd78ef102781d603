// Peak heap memory of one call, for the benchmarks that print memory beside time.
//
// The program's own malloc family counts the usable size of every live block and the
// highest count since the last reset; the blocks themselves come from the C library's
// allocator (__libc_malloc and its siblings).  Being defined in the program, these
// functions also serve the shared libraries it loads, so a peer's allocations (C's malloc
// as well as C++'s new) count like the library's.  Include this header in one source file
// of a benchmark program only.
//
//   const double mb = qyr::bench::PeakHeapMiB([&] { RunOnce(); });
#pragma once

#include <malloc.h>

#include <atomic>
#include <cstddef>
#include <cstring>

extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void __libc_free(void*);
void* __libc_memalign(std::size_t, std::size_t);
}

namespace qyr::bench {

namespace heap {
inline std::atomic<long long> gLive{0};
inline std::atomic<long long> gPeak{0};

inline void Add(void* p) {
  if (p == nullptr) return;
  const long long now = gLive.fetch_add(static_cast<long long>(malloc_usable_size(p)), std::memory_order_relaxed) +
                        static_cast<long long>(malloc_usable_size(p));
  long long peak = gPeak.load(std::memory_order_relaxed);
  while (now > peak && !gPeak.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
  }
}
inline void Remove(void* p) {
  if (p != nullptr) gLive.fetch_sub(static_cast<long long>(malloc_usable_size(p)), std::memory_order_relaxed);
}
}  // namespace heap

// The highest number of heap bytes (MiB) Fn held at once above what was live before it.
template <class TFn>
double PeakHeapMiB(TFn&& Fn) {
  const long long before = heap::gLive.load();
  heap::gPeak.store(before);
  Fn();
  return static_cast<double>(heap::gPeak.load() - before) / (1024.0 * 1024.0);
}

}  // namespace qyr::bench

// The C library declares these as throwing nothing; so must their replacements (other
// headers, such as the compiler's mm_malloc.h, declare them again).
extern "C" {
void* malloc(std::size_t n) noexcept {
  void* p = __libc_malloc(n);
  qyr::bench::heap::Add(p);
  return p;
}
void* calloc(std::size_t n, std::size_t s) noexcept {
  void* p = __libc_calloc(n, s);
  qyr::bench::heap::Add(p);
  return p;
}
void* realloc(void* old, std::size_t n) noexcept {
  const long long was = old != nullptr ? static_cast<long long>(malloc_usable_size(old)) : 0;
  void* p = __libc_realloc(old, n);
  if (p == nullptr) return p;  // the old block stays (or n was 0 and it was freed)
  qyr::bench::heap::gLive.fetch_sub(was, std::memory_order_relaxed);
  qyr::bench::heap::Add(p);
  return p;
}
void free(void* p) noexcept {
  qyr::bench::heap::Remove(p);
  __libc_free(p);
}
void* memalign(std::size_t a, std::size_t n) noexcept {
  void* p = __libc_memalign(a, n);
  qyr::bench::heap::Add(p);
  return p;
}
void* aligned_alloc(std::size_t a, std::size_t n) noexcept { return memalign(a, n); }
int posix_memalign(void** out, std::size_t a, std::size_t n) noexcept {
  void* p = memalign(a, n);
  if (p == nullptr) return 12;  // ENOMEM
  *out = p;
  return 0;
}
void* valloc(std::size_t n) noexcept { return memalign(4096, n); }
void* pvalloc(std::size_t n) noexcept { return memalign(4096, (n + 4095) & ~static_cast<std::size_t>(4095)); }
}
