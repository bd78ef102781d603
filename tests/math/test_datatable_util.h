// Helpers shared by the data-table tests: an event recorder, temporary file names and a
// bitwise comparison of doubles.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "math/QYR_datatable.h"

namespace qyr::dttest {

// Records the events of a table in the order they fire.
struct EventLog {
  std::vector<std::string> ev;
  std::vector<std::vector<int>> resizes;    // old columns, old rows, new columns, new rows
  std::vector<std::vector<int>> exchanges;  // what, index1, index2, first, last
  void Bind(TDataTable& t) {
    t.OnChange = [this](TObject*) { ev.push_back("Change"); };
    t.OnChangeSetup = [this](TObject*) { ev.push_back("Setup"); };
    t.OnChangeNames = [this](TObject*) { ev.push_back("Names"); };
    t.OnChangeCellState = [this](TObject*) { ev.push_back("CellState"); };
    t.OnChangeAttrib = [this](TObject*) { ev.push_back("Attrib"); };
    t.OnResize = [this](TObject*, int32_t oc, int32_t orr, int32_t nc, int32_t nr) {
      ev.push_back("Resize");
      resizes.push_back({oc, orr, nc, nr});
    };
    t.OnSortExchange = [this](TObject*, uint8_t w, int32_t a, int32_t b, int32_t f, int32_t l) {
      ev.push_back("Exchange");
      exchanges.push_back({w, a, b, f, l});
    };
  }
  int Count(const std::string& e) const { return static_cast<int>(std::count(ev.begin(), ev.end(), e)); }
};

// A file in a folder of this process's own, removed when the process ends: test runs side
// by side do not share files.
inline std::string TempFile(const std::string& name) {
  static const struct TDir {
    std::filesystem::path Path =
        std::filesystem::temp_directory_path() / ("qyr_datatable_tests_" + std::to_string(::getpid()));
    ~TDir() {
      std::error_code ec;
      std::filesystem::remove_all(Path, ec);
    }
  } dir;
  std::filesystem::create_directories(dir.Path);
  return (dir.Path / name).string();
}

inline bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Everything but the values agrees: size, comment, names, attributes, scales,
// identifiers, cell states and both checksum strings.
inline void ExpectSameSetup(const TDataTable& a, const TDataTable& b) {
  ASSERT_EQ(a.NrOfColumns(), b.NrOfColumns());
  ASSERT_EQ(a.NrOfRows(), b.NrOfRows());
  EXPECT_EQ(a.Comment(), b.Comment());
  EXPECT_EQ(a.CRCofNamesAndAttributes(), b.CRCofNamesAndAttributes());
  EXPECT_EQ(a.CRCofCellStates(), b.CRCofCellStates());
  for (int c = 1; c <= a.NrOfColumns(); ++c) {
    EXPECT_EQ(a.GetColName(c), b.GetColName(c));
    EXPECT_EQ(a.GetColAttrib(c), b.GetColAttrib(c));
    EXPECT_EQ(a.GetMScaleType(c), b.GetMScaleType(c));
    for (int s = 1; s <= MaxNominalIDs; ++s) EXPECT_EQ(a.GetNominalID(c, s), b.GetNominalID(c, s));
    for (int r = 1; r <= a.NrOfRows(); ++r) EXPECT_EQ(a.GetCellState(c, r), b.GetCellState(c, r)) << c << "," << r;
  }
  for (int r = 1; r <= a.NrOfRows(); ++r) {
    EXPECT_EQ(a.GetRowName(r), b.GetRowName(r));
    EXPECT_EQ(a.GetRowAttrib(r), b.GetRowAttrib(r));
  }
}

}  // namespace qyr::dttest
