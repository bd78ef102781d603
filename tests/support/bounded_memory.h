// A bound on the memory a piece of code may take, for the death tests that show a reader
// of a small hostile input allocates little: in the child process of the death test the
// address space is limited to what the process uses and a margin, so that an allocation
// beyond the margin fails there (and with it the child's expected exit).
#pragma once

#include <sys/resource.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>

namespace qyrtest {

// Limits this process's address space to its present size and Margin bytes more.  For
// a death test's child only.
inline void LimitAddressSpace(std::size_t Margin) {
  long pages = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld", &pages) != 1) pages = 0;
    std::fclose(f);
  }
  const rlim_t limit = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + Margin;
  const rlimit rl{limit, limit};
  setrlimit(RLIMIT_AS, &rl);
}

}  // namespace qyrtest
