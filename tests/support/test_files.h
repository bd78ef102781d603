// Files for the tests: names in the temporary folder that no other test process uses, and
// whole files read and written as bytes.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace qyrtest {

// A path in the temporary folder, unique to this process, ending in Stem.
inline std::string TempPath(const std::string& Stem) {
  return (std::filesystem::temp_directory_path() / ("qyr_" + std::to_string(::getpid()) + "_" + Stem)).string();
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
