// Files for the tests: names in a temporary folder of this process, which it removes when it
// ends, and whole files read and written as bytes.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>

namespace qyrtest {

namespace detail {

// The folder of this process's files in the temporary folder: made when first asked for,
// and removed with everything in it when the process ends (by the process that made it,
// never by a child forked from it), so that runs of the tests leave nothing behind.
class TTempFolder {
 public:
  TTempFolder()
      : pid_(::getpid()), path_(std::filesystem::temp_directory_path() / ("qyr_" + std::to_string(pid_))) {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);  // left by a process of this number that did not end
    std::filesystem::create_directory(path_);
  }
  ~TTempFolder() {
    if (::getpid() != pid_) return;
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TTempFolder(const TTempFolder&) = delete;
  TTempFolder& operator=(const TTempFolder&) = delete;
  const std::filesystem::path& Path() const { return path_; }

 private:
  pid_t pid_;
  std::filesystem::path path_;
};

}  // namespace detail

// A path in this process's own temporary folder (removed when the process ends), ending in
// Stem.
inline std::string TempPath(const std::string& Stem) {
  static const detail::TTempFolder folder;
  return (folder.Path() / Stem).string();
}

// The file's bytes; empty when it cannot be read.
inline std::string ReadAll(const std::string& Path) {
  std::ifstream f(Path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

inline void WriteText(const std::string& Path, const std::string& Bytes) {
  std::ofstream(Path, std::ios::binary) << Bytes;
}

}  // namespace qyrtest
