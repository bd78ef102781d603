// Comparison with reference values made by an independent toolkit
// (scripts/chem_peer_tables.py): ring counts, ring atoms, element counts, hydrogen counts,
// monoisotopic masses and substructure matches of NCI structures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "chem/QYR_CData.h"
#include "chem/QYR_cstruct.h"
#include "chem_build.h"
#include "platform/TextFile.h"

using namespace qyr;

namespace {

// Each piece between separators becomes one field, so "a,,b" gives "a", "" and "b". An empty
// string gives no fields, and a trailing separator adds no empty last field.
std::vector<std::string> Split(const std::string& s, char sep) {
  std::vector<std::string> v;
  std::stringstream ss(s);
  for (std::string t; std::getline(ss, t, sep);) v.push_back(t);
  return v;
}

// "-" stands for an empty list. Otherwise each comma-separated field goes through std::stoi, which
// throws on a non-number; for example, "1,2,5" gives {1, 2, 5}.
std::vector<int> Ints(const std::string& s) {
  std::vector<int> v;
  if (s == "-") return v;
  for (const std::string& t : Split(s, ',')) v.push_back(std::stoi(t));
  return v;
}

// Any name other than "benzene" or "acid" builds the chlorophenyl query.
void Query(TCTab& t, const char* which) {
  using chemtest::Build;
  if (std::string(which) == "benzene")
    Build(t, {"C", "C", "C", "C", "C", "C"}, {{1, 2, 2}, {2, 3, 1}, {3, 4, 2}, {4, 5, 1}, {5, 6, 2}, {6, 1, 1}});
  else if (std::string(which) == "acid")
    Build(t, {"C", "O", "O"}, {{1, 2, 2}, {1, 3, 1}});
  else
    Build(t, {"Cl", "C", "C", "C", "C", "C", "C"},
          {{1, 2, 1}, {2, 3, 2}, {3, 4, 1}, {4, 5, 2}, {5, 6, 1}, {6, 7, 2}, {7, 2, 1}});
}

}  // namespace

TEST(Peer, NCIStructures) {
  std::ifstream tsv(std::string(QYR_TEST_DATA_DIR) + "/chem/peer.tsv");
  ASSERT_TRUE(tsv.good());
  TTextFile sd(std::string(QYR_TEST_DATA_DIR) + "/chem/peer.sdf");
  sd.Reset();
  TCTab t(nullptr), q[3] = {TCTab(nullptr), TCTab(nullptr), TCTab(nullptr)};
  Query(q[0], "benzene");
  Query(q[1], "acid");
  Query(q[2], "chlorophenyl");
  // The records whose charges stand in charge lines (with 0 in the atom block, as the
  // peer writes them): their hydrogen counts are compared too.
  std::set<int> chargeLines;
  {
    // Records are counted from 0 and the count advances at each "$$$$", so an "M  CHG" line is
    // filed under the record it belongs to. Column 0 of the table is looked up against these
    // indices.
    std::ifstream text(std::string(QYR_TEST_DATA_DIR) + "/chem/peer.sdf");
    int index = 0;
    for (std::string line; std::getline(text, line);) {
      if (line.rfind("M  CHG", 0) == 0) chargeLines.insert(index);
      if (line.rfind("$$$$", 0) == 0) ++index;
    }
  }
  int records = 0, hCompared = 0, massCompared = 0, peerHits = 0, ourExtraHits = 0, chargedCompared = 0;
  // Each table line is paired with the next record read from the SD file, so both files must list
  // the records in the same order.
  for (std::string line; std::getline(tsv, line);) {
    const auto f = Split(line, '\t');
    // The 11 columns are: id, ring count, ring atoms, ring sizes, element counts, hydrogen count,
    // hydrogen flag, mass, and one hit flag for each of the three queries.
    ASSERT_EQ(f.size(), 11u) << line;
    TProps props;
    ASSERT_TRUE(t.ReadFromMDLSDFile(sd, props)) << "record " << f[0];
    const std::string rec = "record " + f[0];
    ++records;
    EXPECT_EQ(t.RingsInMolecule(), std::stoi(f[1])) << rec;

    RingListType rings;
    const int n = t.FindSSSR(rings);
    std::set<int> ringAtoms;
    std::vector<int> sizes;
    // Both the ring list and each ring's atom list are indexed from 1.
    for (int r = 1; r <= n; ++r) {
      sizes.push_back(rings.RList[r].RingSize);
      for (int k = 1; k <= rings.RList[r].RingSize; ++k) ringAtoms.insert(rings.RList[r].AtList[k]);
    }
    const auto peerRingAtoms = Ints(f[2]);
    // The ring atoms are compared as sets, so atoms shared by fused rings and the order of atoms
    // do not matter.
    EXPECT_EQ(ringAtoms, std::set<int>(peerRingAtoms.begin(), peerRingAtoms.end())) << rec;
    std::sort(sizes.begin(), sizes.end());
    // The sizes are sorted, so the table must give them in ascending order.
    EXPECT_EQ(sizes, Ints(f[3])) << rec;

    std::map<int, int> counts;
    for (int i = 1; i <= t.NAtoms(); ++i) ++counts[t.GetAtNum(i)];
    std::map<int, int> peerCounts;
    // For example, "6:7,8:2" becomes {6: 7, 8: 2}.
    for (const std::string& kv : Split(f[4], ',')) {
      const auto p = Split(kv, ':');
      peerCounts[std::stoi(p[0])] = std::stoi(p[1]);
    }
    EXPECT_EQ(counts, peerCounts) << rec;

    // A charged record is checked here even when its flag is not 1; if the flag is also 1, the
    // same count is checked again below.
    if (chargeLines.count(std::stoi(f[0])) != 0) {
      ++chargedCompared;
      EXPECT_EQ(t.CalcMissingH(), std::stoi(f[5])) << rec;
    }
    if (f[6] == "1") {
      ++hCompared;
      const int h = t.CalcMissingH();
      EXPECT_EQ(h, std::stoi(f[5])) << rec;
      // The mass is checked only when every element is C, N, O, S, P, F, Cl, Br or I.
      bool massElements = true;
      for (const auto& [z, c] : counts) massElements = massElements && (z == 6 || z == 7 || z == 8 || z == 16 ||
                                                                        z == 15 || z == 9 || z == 17 || z == 35 || z == 53);
      if (massElements) {
        ++massCompared;
        double mass = h * ExactAtWeight(1);
        for (const auto& [z, c] : counts) mass += c * ExactAtWeight(z);
        // The tolerance grows with the number of atoms; for 20 atoms it is 0.002 + 0.0002 =
        // 0.0022.
        EXPECT_NEAR(mass, std::stod(f[7]), 0.002 + 1e-5 * t.NAtoms()) << rec;
      }
    }
    for (int k = 0; k < 3; ++k) {
      AtFlagType m;
      const bool ours = t.SearchSubStruc(&q[k], m, true);
      if (f[8 + k] == "1") {
        ++peerHits;
        EXPECT_TRUE(ours) << rec << " query " << k;
      } else if (ours) {
        // Matches the table does not list are only counted, not failed, and are reported as a test
        // property.
        ++ourExtraHits;
      }
    }
  }
  // These lower bounds make the test fail if only a few records or comparisons were actually made.
  EXPECT_GT(records, 100);
  EXPECT_GT(hCompared, records / 2);
  EXPECT_GE(chargedCompared, 10);
  EXPECT_GT(massCompared, records / 3);
  EXPECT_GT(peerHits, 30);
  RecordProperty("extra_matches", ourExtraHits);
}
