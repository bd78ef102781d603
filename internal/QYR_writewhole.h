// Writing a run of bytes whole to an open file, for the writers that make a new file beside
// the one it replaces.  Every package shares it.
#pragma once

#include <cerrno>
#include <cstddef>

#include <unistd.h>

namespace qyr::detail {

// Writes Count bytes from Data to the file Fd, going on after a short write and a signal:
// 0 when every byte was written, otherwise the error (EIO for a write that wrote nothing).
inline int WriteWhole(int Fd, const void* Data, std::size_t Count) {
  const auto* b = static_cast<const char*>(Data);
  while (Count > 0) {
    const ssize_t n = ::write(Fd, b, Count);
    if (n > 0) {
      b += n;
      Count -= static_cast<std::size_t>(n);
    } else if (n == 0) {
      return EIO;
    } else if (errno != EINTR) {
      return errno;
    }
  }
  return 0;
}

}  // namespace qyr::detail
