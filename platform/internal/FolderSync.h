// Bringing a renamed file's folder entry to the disk, for the writers that replace a file
// by renaming a finished temporary file over it.
#pragma once

#include <filesystem>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace qyr::detail {

// Flushes the folder that holds File, so that a rename into it survives a crash.  The
// rename has been done when this runs and the new content is in place: a failure here is
// not reported (a file system without the call, a folder that cannot be opened).
inline void SyncFolderOf(const std::string& File) {
  const std::filesystem::path p(File);
  const std::string folder = p.has_parent_path() ? p.parent_path().string() : std::string(".");
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  (void)::fsync(fd);
  ::close(fd);
}

}  // namespace qyr::detail
