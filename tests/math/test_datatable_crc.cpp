// The checksum strings of the data table.  Reference strings were computed independently
// with Python's zlib.crc32 over each lane's byte subsequence (byte at 1-based position p
// of its item goes to lane p mod 8).
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "math/QYR_datatable.h"

using namespace qyr;

// A fresh table has one cell, so one state byte at position 1 feeds lane 1 (hex digits 8 to 15); a
// lane that gets no bytes reads 00000000.
TEST(DataTableCRC, OneCellTable) {
  TDataTable t(nullptr);
  EXPECT_EQ(t.CRCofCellStates(), "00000000D202EF8D000000000000000000000000000000000000000000000000");
  // Changing that single state changes lane 1 alone; the other seven lanes stay at zero.
  t.SetCellState(1, 1, 1);
  const std::string s = t.CRCofCellStates();
  EXPECT_EQ(s.substr(0, 8), "00000000");
  EXPECT_NE(s.substr(8, 8), "D202EF8D");
  EXPECT_EQ(s.substr(16), std::string(48, '0'));
}

TEST(DataTableCRC, MatchesIndependentReferences) {
  TDataTable t(nullptr);
  t.Resize(2, 2);
  t.SetComment("Hi");
  t.SetColName(1, "ab");
  t.SetColName(2, "c");
  t.SetColAttrib(1, 1);
  t.SetColAttrib(2, 300);  // low byte 0x2C
  t.SetRowName(2, "xyz");
  t.SetRowAttrib(1, -1);  // low byte 0xFF
  t.SetRowAttrib(2, 2);
  t.SetMScaleType(1, TMScaleType::stNominal);
  t.SetNominalID(1, 1, "red");
  t.SetNominalID(1, 3, "blue");
  // Only lanes 1 to 4 are nonzero: the longest item, "blue", has four bytes, and no item reaches
  // position 8, so lane 0 stays empty.
  EXPECT_EQ(t.CRCofNamesAndAttributes(), "00000000347A631D372B876A114B864EEFDA7A5A000000000000000000000000");
  t.Resize(2, 3);
  const uint8_t st[2][3] = {{0, 1, 64}, {2, 255, 32}};
  for (int c = 0; c < 2; ++c)
    for (int r = 0; r < 3; ++r) t.SetCellState(c + 1, r + 1, st[c][r]);
  // Only lanes 1 to 3 carry bytes, so no state item here is longer than three bytes.
  EXPECT_EQ(t.CRCofCellStates(), "00000000AFD773D375C0CC338ACE7D3200000000000000000000000000000000");
  // The comment feeds the low byte of each UTF-16 unit ("\u20AC" gives AC), names their
  // single-byte code (Windows-1252: "\u20AC" is 80).
  TDataTable e(nullptr);
  e.SetComment("\xC3\xA4\xE2\x82\xAC");
  e.SetColName(1, "\xE2\x82\xAC");
  e.SetRowName(1, "\xC3\xA4");
  // Each item has at most two bytes (two UTF-16 units in the comment, one code each in the names),
  // so only lanes 1 and 2 are set.
  EXPECT_EQ(e.CRCofNamesAndAttributes(), "00000000BA1361630D62004E0000000000000000000000000000000000000000");
  TDataTable u(nullptr);
  u.Resize(1, 20);
  for (int r = 1; r <= 20; ++r) u.SetCellState(1, r, static_cast<uint8_t>(r));
  // Twenty states in one column reach every lane; lane 0, for example, takes positions 8 and 16.
  EXPECT_EQ(u.CRCofCellStates(), "94B7889345F1289EF59394BE9A4DFF5E4E27EABF421F9A07F03B987E9E2799A9");
}

TEST(DataTableCRC, StableForEqualTablesAndSensitiveToEveryItem) {
  // Builds the same content into any table, so two built tables must give equal strings.
  auto build = [](TDataTable& t) {
    t.Resize(3, 4);
    t.SetComment("c");
    t.SetMScaleType(2, TMScaleType::stOrdinal);
    t.SetNominalID(2, 5, "five");
    t.SetCellState(3, 4, 64);
    for (int c = 1; c <= 3; ++c)
      for (int r = 1; r <= 4; ++r) t.SetElem(c, r, c * r);
  };
  TDataTable a(nullptr), b(nullptr);
  build(a);
  build(b);
  EXPECT_EQ(a.CRCofNamesAndAttributes(), b.CRCofNamesAndAttributes());
  EXPECT_EQ(a.CRCofCellStates(), b.CRCofCellStates());
  // Values do not enter either checksum.
  b.SetElem(2, 2, 99);
  EXPECT_EQ(a.CRCofNamesAndAttributes(), b.CRCofNamesAndAttributes());
  EXPECT_EQ(a.CRCofCellStates(), b.CRCofCellStates());
  const std::string names0 = a.CRCofNamesAndAttributes();
  // Every edit must give a string unseen so far, which tells it apart from the unedited table and
  // from each earlier edit.
  std::set<std::string> seen{names0};
  struct Edit {
    const char* what;
    void (*f)(TDataTable&);
  } edits[] = {
      {"comment", [](TDataTable& t) { t.SetComment("d"); }},
      {"column name", [](TDataTable& t) { t.SetColName(3, "C-4"); }},
      {"row name", [](TDataTable& t) { t.SetRowName(1, "R-2"); }},
      {"column attribute", [](TDataTable& t) { t.SetColAttrib(1, 1); }},
      {"row attribute", [](TDataTable& t) { t.SetRowAttrib(4, 256 + 7); }},
      {"scale", [](TDataTable& t) { t.SetMScaleType(1, TMScaleType::stRatio); }},
      {"identifier", [](TDataTable& t) { t.SetNominalID(2, 5, "fivE"); }},
  };
  for (const Edit& e : edits) {
    TDataTable t(nullptr);
    build(t);
    e.f(t);
    EXPECT_TRUE(seen.insert(t.CRCofNamesAndAttributes()).second) << e.what;
    EXPECT_EQ(t.CRCofCellStates(), a.CRCofCellStates()) << e.what;
  }
  std::set<std::string> states{a.CRCofCellStates()};
  // Single bits and one combination (65 = 64 + 1) must each give a new state string and leave the
  // names string as built.
  for (uint8_t s : {1, 2, 4, 32, 65, 128}) {
    TDataTable t(nullptr);
    build(t);
    t.SetCellState(1, 1, s);
    EXPECT_TRUE(states.insert(t.CRCofCellStates()).second) << int(s);
    EXPECT_EQ(t.CRCofNamesAndAttributes(), names0);
  }
  // Exchanging two cells with different states changes the string.
  TDataTable t(nullptr);
  build(t);
  // build sets only cell (3, 4) to 64, so rows 4 and 1 differ and the exchange moves that byte to
  // another position.
  t.ExchangeRows(4, 1);
  EXPECT_NE(t.CRCofCellStates(), a.CRCofCellStates());
}
