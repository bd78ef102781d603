// Test helpers of the geographic database: a scratch folder, file access and a progress
// recorder.
#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "geo/QYR_GeoDB.h"
#include "geo/internal/QYR_GeoDB_impl.h"

namespace gdbtest {

using Bytes = std::vector<uint8_t>;

inline Bytes ReadFile(const std::string& name) {
  std::ifstream f(name, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

inline void WriteFile(const std::string& name, const Bytes& b) {
  std::ofstream f(name, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

inline const char* const kExt[7] = {".qyrgds", ".qyrgdd", ".qyrgi0", ".qyrgi1", ".qyrgi2", ".qyrgi3", ".qyrgi4"};

// Little-endian fields written at given offsets, independently of the unit.
inline void I32(Bytes& b, std::size_t at, int32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i));
}
inline void F32(Bytes& b, std::size_t at, float v) {
  uint32_t u;
  std::memcpy(&u, &v, 4);
  I32(b, at, static_cast<int32_t>(u));
}
inline void F64(Bytes& b, std::size_t at, double v) {
  uint64_t u;
  std::memcpy(&u, &v, 8);
  for (int i = 0; i < 8; ++i) b[at + i] = static_cast<uint8_t>(u >> (8 * i));
}
inline int32_t GetI32(const Bytes& b, std::size_t at) {
  uint32_t u = 0;
  for (int i = 0; i < 4; ++i) u |= uint32_t(b[at + i]) << (8 * i);
  return static_cast<int32_t>(u);
}

class GeoDBTest : public ::testing::Test {
 protected:
  QTemporaryDir dir;
  std::string Path(const std::string& n) const { return QDir(dir.path()).filePath(QString::fromStdString(n)).toStdString(); }
  std::string Base() const { return Path("db"); }
  std::string File(const char* ext) const { return Base() + ext; }
  // All seven files of the database "db", in the order of kExt.
  std::vector<Bytes> Snapshot() const {
    std::vector<Bytes> r;
    for (const char* e : kExt) r.push_back(ReadFile(File(e)));
    return r;
  }
};

// For its scope the database's writers do not wait for the disk: for tests that make many
// deletions or garbage collections and look at nothing that only a stopped computer (not
// a stopped process) would show.
struct NoDiskWaits {
  NoDiskWaits() { qyr::gdbimpl::SetSyncToDisk(false); }
  ~NoDiskWaits() { qyr::gdbimpl::SetSyncToDisk(true); }
  NoDiskWaits(const NoDiskWaits&) = delete;
  NoDiskWaits& operator=(const NoDiskWaits&) = delete;
};

// Records every progress report.
struct Progress {
  std::vector<int32_t> seen;
  void Attach(qyr::TGeoDB& db) {
    db.OnPercentDone = [this](qyr::TObject*, int32_t p) { seen.push_back(p); };
  }
};

inline qyr::TgdbPolygon Poly(std::initializer_list<std::pair<float, float>> pts) {
  qyr::TgdbPolygon p;
  for (auto [la, lo] : pts) p.push_back({la, lo});
  return p;
}

}  // namespace gdbtest
