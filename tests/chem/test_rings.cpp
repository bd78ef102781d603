// Rings, attributes, fragment codes, functional groups and the substructure search.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "chem/QYR_cstruct.h"
#include "chem_build.h"
#include "platform/SysUtils.h"

using namespace qyr;
using chemtest::B;
using chemtest::Build;

namespace {

// Builds naphthalene from ten carbons and eleven bonds of type 4. It has two six-rings,
// 1-2-3-4-5-6 and 5-6-7-8-9-10, which share the bond 5-6, so atoms 5 and 6 lie in both rings.
void Naphthalene(TCTab& t) {
  Build(t, {"C", "C", "C", "C", "C", "C", "C", "C", "C", "C"},
        {{1, 2, 4}, {2, 3, 4}, {3, 4, 4}, {4, 5, 4}, {5, 6, 4}, {6, 1, 4}, {5, 7, 4}, {7, 8, 4}, {8, 9, 4},
         {9, 10, 4}, {10, 6, 4}});
}

// The smallest rings through one atom by the plain walk over all simple paths, pruned
// only at the best length found so far.
struct LiteralWalk {
  // The table being walked is held by reference, so it must outlive the walk.
  const TCTab& T;
  int Start;
  // Length of the shortest ring closed so far, counted in atoms including Start; 64 stands for no
  // ring yet and also bounds how deep the walk goes.
  int Best = 64;
  std::vector<std::vector<int>> Rings{};
  std::vector<int> Path{};
  // Indexed directly by atom number, so the walk handles atoms up to 63; the graphs in these tests
  // have at most a few more than a dozen atoms.
  std::vector<bool> Visited = std::vector<bool>(64, false);

  // True when every atom of small occurs in big. Applied to two rings of equal length, it treats
  // the same atoms walked in the other direction as one ring.
  static bool Contains(const std::vector<int>& big, const std::vector<int>& small) {
    for (int a : small)
      if (std::find(big.begin(), big.end(), a) == big.end()) return false;
    return true;
  }
  // Depth-first walk over simple paths from Start. Example on the triangle 1-2-3 from atom 1: the
  // path 1,2,3 meets 1 again, so Rings becomes {1,2,3} and Best becomes 3. The path 1,3,2 also
  // closes with length 3, but Contains finds all its atoms in the known ring, so it is not added.
  void Visit(int prev, int cur) {
    Path.push_back(cur);
    bool closed = false;
    // The neighbour list is 1-based and ends at the first zero or after MaxConn entries.
    for (int j = 1; j <= MaxConn; ++j) {
      int b = T.GetConnTo(cur, j);
      if (b == 0) break;
      // Going back to Start from the atom the walk just came from only retraces a bond and is not
      // a ring; prev is 0 only while at Start itself.
      if (b == Start && Start != prev) {
        closed = true;
        // No further branch of this atom is tried once it closes a ring, because any ring that
        // went on past it would have more atoms than this one.
        break;
      }
      // Start is tested before Visited because Start stays marked while the walk runs below it. A
      // branch is entered only while the path is no longer than Best, which prunes paths that can
      // no longer give a ring as short as the best one.
      if (b != prev && !Visited[b] && static_cast<int>(Path.size()) <= Best) {
        // The atom is marked only while a branch below it runs; unmarking it on exit lets other
        // paths pass through it again.
        Visited[cur] = true;
        Visit(cur, b);
      }
    }
    if (closed) {
      int len = static_cast<int>(Path.size());
      if (len < Best) {
        // A shorter ring drops every ring found before it.
        Rings = {Path};
        Best = len;
      } else if (len == Best) {
        bool known = false;
        for (const auto& r : Rings) known = known || Contains(r, Path);
        // Rings of the best length are kept in the order they are found, up to 100 of them.
        if (!known && Rings.size() < 100) Rings.push_back(Path);
      }
    }
    Path.pop_back();
    Visited[cur] = false;
  }
};

// Copies each ring of a 1-based ring list into a vector in list order, so comparing with the
// walk's rings checks the order of the rings and of their atoms, not only which atoms they hold.
std::vector<std::vector<int>> RingsOf(const RingListType& l) {
  std::vector<std::vector<int>> v;
  for (int r = 1; r <= l.NrOfRings; ++r) {
    std::vector<int> ring;
    for (int k = 1; k <= l.RList[r].RingSize; ++k) ring.push_back(l.RList[r].AtList[k]);
    v.push_back(ring);
  }
  return v;
}

}  // namespace

TEST(Rings, NaphthaleneRingsAndAttributes) {
  TCTab t(nullptr);
  Naphthalene(t);
  // The expected ring counts in these tests match bonds minus atoms plus pieces: 11 - 10 + 1 = 2
  // for naphthalene.
  EXPECT_EQ(t.RingsInMolecule(), 2);
  RingListType rings;
  ASSERT_EQ(t.FindSSSR(rings), 2);
  EXPECT_EQ(rings.RList[1].RingSize, 6);
  EXPECT_EQ(rings.RList[2].RingSize, 6);
  // CalcAttributes returns the number of rings: 2 here, and 1 and 0 for the ring and the chain in
  // the next test.
  EXPECT_EQ(t.CalcAttributes(), 2);
  // Atoms 5 and 6, shared by both rings, get a different attribute value from the eight atoms that
  // lie in one ring only.
  for (int i = 1; i <= 10; ++i) EXPECT_EQ(t.GetAttrib(i), i == 5 || i == 6 ? 0xB8 : 0x28) << i;
  // The flag of every atom stays 0 after the ring search and the attribute calculation.
  for (int i = 1; i <= 10; ++i) EXPECT_EQ(t.GetAtFlag(i), 0) << i;
}

TEST(Rings, AttributesOfRingsAndChains) {
  TCTab t(nullptr);
  // Methylcyclohexane: the substituent's terminal atom and the branching ring atom.
  chemtest::Ring(t, 6, 1);
  CTElem e;
  e.AtNum = 6;
  t.AddAtom(e);
  // AddAtom numbered the new carbon 7, which now bonds to ring atom 1.
  t.MakeConnection(1, 7, 1);
  t.CalcAttributes();
  EXPECT_EQ(t.GetAttrib(7), 0x41);
  EXPECT_EQ(t.GetAttrib(1), 0x28 | 0x10);
  EXPECT_EQ(t.GetAttrib(2), 0x28);
  // Ring sizes: 3 and 4 and 7 and above share one bit; 5 has its own.
  struct Case {
    int size, attrib;
  } cases[] = {{3, 0x22}, {4, 0x22}, {5, 0x24}, {6, 0x28}, {7, 0x22}, {12, 0x22}};
  // Each Ring call must replace the table's contents, since CalcAttributes is expected to find
  // exactly one ring every time.
  for (const Case& c : cases) {
    chemtest::Ring(t, c.size, 1);
    EXPECT_EQ(t.CalcAttributes(), 1) << c.size;
    EXPECT_EQ(t.GetAttrib(1), c.attrib) << c.size;
  }
  // A chain atom with two connections.
  Build(t, {"C", "O", "C"}, {{1, 2, 1}, {2, 3, 1}});
  // A chain alone has no ring, and its middle oxygen has two connections.
  EXPECT_EQ(t.CalcAttributes(), 0);
  EXPECT_EQ(t.GetAttrib(2), 0x01);
}

TEST(Rings, RingsInMoleculeCountsPieces) {
  TCTab t(nullptr);
  // Sodium acetate as two pieces: no ring, not minus one.
  Build(t, {"C", "C", "O", "O", "Na"}, {{1, 2, 1}, {2, 3, 2}, {2, 4, 1}});
  // Three bonds, five atoms and two pieces: 3 - 5 + 2 = 0; counting only one piece would give -1.
  EXPECT_EQ(t.RingsInMolecule(), 0);
  Build(t, {"C", "C", "C", "Na", "Cl"}, {{1, 2, 1}, {2, 3, 1}, {3, 1, 1}});
  // A triangle plus two lone atoms makes three pieces: 3 - 5 + 3 = 1.
  EXPECT_EQ(t.RingsInMolecule(), 1);
  t.Clear();
  EXPECT_EQ(t.RingsInMolecule(), 0);
}

TEST(Rings, PrunedWalkFindsTheRingsOfTheLiteralWalk) {
  // The fixed seed makes the random graphs the same on every run, so the graph number in a failure
  // message can be reproduced.
  SetRandSeed(99);
  TCTab t(nullptr);
  int compared = 0, withRings = 0;
  for (int g = 0; g < 300; ++g) {
    const int n = 3 + Random(12);
    // An empty Build clears the table before each graph.
    chemtest::Build(t, {}, {});
    for (int i = 0; i < n; ++i) {
      CTElem e;
      e.AtNum = 6;
      t.AddAtom(e);
    }
    // At least n - 1 bond attempts are made, so many graphs carry rings. Self-bonds and bonds to
    // atoms that already have four bonds are skipped, so a graph may get fewer bonds.
    const int edges = n - 1 + Random(n);
    for (int k = 0; k < edges; ++k) {
      int a = 1 + Random(n), b = 1 + Random(n);
      if (a != b && t.GetNBonds(a) < 4 && t.GetNBonds(b) < 4) t.MakeConnection(a, b, 1);
    }
    for (int s = 1; s <= n; ++s) {
      RingListType got;
      // For every start atom, the library's search must give the same number of rings as the
      // literal walk, and the same rings in the same order.
      const int nr = t.FindShortestRings(static_cast<uint16_t>(s), got);
      LiteralWalk lit{t, s};
      lit.Visit(0, s);
      ASSERT_EQ(nr, static_cast<int>(lit.Rings.size())) << "graph " << g << " atom " << s;
      EXPECT_EQ(RingsOf(got), lit.Rings) << "graph " << g << " atom " << s;
      ++compared;
      if (nr > 0) ++withRings;
    }
  }
  // Fails if the random graphs are mostly free of rings, since the comparison would then prove
  // little.
  EXPECT_GT(withRings, compared / 4);
  // Lists that name some partners on one side only.
  withRings = 0;
  for (int g = 0; g < 300; ++g) {
    const int n = 3 + Random(12);
    chemtest::Build(t, {}, {});
    for (int i = 0; i < n; ++i) {
      CTElem e;
      e.AtNum = 6;
      t.AddAtom(e);
    }
    for (int k = 0; k < 2 * n; ++k) {
      int a = 1 + Random(n), b = 1 + Random(n);
      // EnterConn adds b to a's list only, and only a's bond count is checked. The walk follows
      // each atom's own list, so it may find a ring in one direction and not in the other.
      if (a != b && t.GetNBonds(a) < 4) t.EnterConn(a, b, 1);
    }
    for (int s = 1; s <= n; ++s) {
      RingListType got;
      const int nr = t.FindShortestRings(static_cast<uint16_t>(s), got);
      LiteralWalk lit{t, s};
      lit.Visit(0, s);
      ASSERT_EQ(nr, static_cast<int>(lit.Rings.size())) << "directed graph " << g << " atom " << s;
      EXPECT_EQ(RingsOf(got), lit.Rings) << "directed graph " << g << " atom " << s;
      if (nr > 0) ++withRings;
    }
  }
  EXPECT_GT(withRings, 100);
  RingListType none;
  // Atom 0 and an atom past NAtoms() lie outside the table and give no rings.
  EXPECT_EQ(t.FindShortestRings(0, none), 0);
  EXPECT_EQ(t.FindShortestRings(static_cast<uint16_t>(t.NAtoms() + 1), none), 0);
}

TEST(Rings, CubaneFacesAndLargeCages) {
  TCTab t(nullptr);
  // Cubane: the ring set holds all six faces, more than the cycle rank of 5.
  Build(t, {"C", "C", "C", "C", "C", "C", "C", "C"},
        {{1, 2, 1}, {2, 3, 1}, {3, 4, 1}, {4, 1, 1}, {5, 6, 1}, {6, 7, 1}, {7, 8, 1}, {8, 5, 1}, {1, 5, 1},
         {2, 6, 1}, {3, 7, 1}, {4, 8, 1}});
  // 12 bonds - 8 atoms + 1 piece = 5.
  EXPECT_EQ(t.RingsInMolecule(), 5);
  RingListType rings;
  EXPECT_EQ(t.FindSSSR(rings), 6);
  // A ring list stops at 100 rings.
  Build(t, {"C", "C"}, {});
  for (int i = 0; i < 10; ++i) {
    CTElem e;
    e.AtNum = 6;
    t.AddAtom(e);
  }
  // K(2,10): atoms 1 and 2 joined through ten atoms: 45 four-rings through atom 1.
  for (int k = 3; k <= 12; ++k) {
    t.MakeConnection(1, k, 1);
    t.MakeConnection(2, k, 1);
  }
  // Each pair {a, b} of the ten middle atoms closes the ring 1-a-2-b, so there are 10 * 9 / 2 = 45
  // rings.
  EXPECT_EQ(t.FindShortestRings(1, rings), 45);
}

TEST(Rings, StripFromChains) {
  TCTab t(nullptr);
  chemtest::Ring(t, 6, 1);
  CTElem o;
  o.AtNum = 8;
  t.AddAtom(o);
  t.MakeConnection(3, 7, 1);
  // The oxygen on atom 3 hangs off the ring and is removed. The return value is the number of
  // atoms left, here six.
  EXPECT_EQ(t.StripfromChains(), 6);
  EXPECT_EQ(t.AtomCount(8), 0);
  Build(t, {"C", "C", "O"}, {{1, 2, 1}, {2, 3, 1}});
  // A chain with no ring is removed completely.
  EXPECT_EQ(t.StripfromChains(), 0);
  EXPECT_EQ(t.NAtoms(), 0);
  // Two rings joined by a chain keep the chain.
  Build(t, {"C", "C", "C", "C", "C", "C", "C", "C"},
        {{1, 2, 1}, {2, 3, 1}, {3, 1, 1}, {3, 4, 1}, {4, 5, 1}, {5, 6, 1}, {6, 7, 1}, {7, 8, 1}, {8, 6, 1}});
  // Atoms 4 and 5 form the chain 3-4-5-6 between the triangles 1-2-3 and 6-7-8, so no atom is
  // stripped.
  EXPECT_EQ(t.StripfromChains(), 8);
}

TEST(Fragments, CodesAndTheirText) {
  TCTab t(nullptr);
  // Acetic acid: the carboxyl carbon.
  Build(t, {"C", "C", "O", "O"}, {{1, 2, 1}, {2, 3, 2}, {2, 4, 1}});
  int outer = -1;
  const int code = t.FragmentCode(2, outer);
  // The expected code is a sum of shifted fields: the low four bits hold 3, and each neighbour
  // fills a six-bit field starting at bit 4, 10 or 16.
  EXPECT_EQ(code, 3 + 22 * (1 << 4) + 21 * (1 << 10) + 13 * (1 << 16));
  EXPECT_EQ(FragmentStr(code), "C2O1O1C");
  // FragmentCode sets outer on each call: 0 for the carboxyl carbon and 2 for the methyl carbon at
  // atom 1.
  EXPECT_EQ(outer, 0);
  EXPECT_EQ(t.FragmentCode(1, outer), 3 + ((3 << 2 | 1) << 4));
  EXPECT_EQ(outer, 2);
  // Both negative codes print as "ERROR".
  EXPECT_EQ(FragmentStr(-1), "ERROR");
  EXPECT_EQ(FragmentStr(-2), "ERROR");
  Build(t, {"Na", "C"}, {{1, 2, 1}});
  // The sodium and the carbon bonded to it both give -1.
  EXPECT_EQ(t.FragmentCode(1, outer), -1);
  EXPECT_EQ(t.FragmentCode(2, outer), -1);  // a neighbour the code does not know
  Build(t, {"P", "F", "F", "F", "F", "F"}, {{1, 2, 1}, {1, 3, 1}, {1, 4, 1}, {1, 5, 1}, {1, 6, 1}});
  // Phosphorus with five fluorines gives -2, a code kept apart from -1.
  EXPECT_EQ(t.FragmentCode(1, outer), -2);
  chemtest::Ring(t, 6, 4);
  EXPECT_EQ(FragmentStr(t.FragmentCode(1, outer)), "C4C4C");
}

TEST(Fragments, FunctionalGroupCounts) {
  struct Case {
    const char* what;
    std::vector<const char*> atoms;
    std::vector<B> bonds;
    FrgType code;
    int count;
  } cases[] = {
      {"halogens", {"C", "F", "Cl", "Br", "I"}, {{1, 2, 1}, {1, 3, 1}, {1, 4, 1}, {1, 5, 1}}, FrgType::XCnt, 2},
      {"triethylamine", {"N", "C", "C", "C", "C", "C", "C"}, {{1, 2, 1}, {2, 3, 1}, {1, 4, 1}, {4, 5, 1}, {1, 6, 1}, {6, 7, 1}}, FrgType::NR2, 1},
      {"dimethylacetamide N", {"C", "C", "O", "N", "C", "C"}, {{1, 2, 1}, {2, 3, 2}, {2, 4, 1}, {4, 5, 1}, {4, 6, 1}}, FrgType::NR2, 0},
      {"dimethylacetamide", {"C", "C", "O", "N", "C", "C"}, {{1, 2, 1}, {2, 3, 2}, {2, 4, 1}, {4, 5, 1}, {4, 6, 1}}, FrgType::CONR2, 1},
      {"acetic acid", {"C", "C", "O", "O"}, {{1, 2, 1}, {2, 3, 2}, {2, 4, 1}}, FrgType::COOH, 1},
      {"methyl acetate", {"C", "C", "O", "O", "C"}, {{1, 2, 1}, {2, 3, 2}, {2, 4, 1}, {4, 5, 1}}, FrgType::COO, 1},
      {"methyl acetate acid", {"C", "C", "O", "O", "C"}, {{1, 2, 1}, {2, 3, 2}, {2, 4, 1}, {4, 5, 1}}, FrgType::COOH, 0},
      // Its hydrogen as an atom makes an acid's oxygen a bridge: an ester to the count.
      {"acetic acid with H", {"C", "C", "O", "O", "H"}, {{1, 2, 1}, {2, 3, 2}, {2, 4, 1}, {4, 5, 1}}, FrgType::COO, 1},
      {"nitromethane", {"C", "N", "O", "O"}, {{1, 2, 1}, {2, 3, 2}, {2, 4, 2}}, FrgType::NO2, 1},
      {"acetone", {"C", "C", "C", "O"}, {{1, 2, 1}, {2, 3, 1}, {2, 4, 2}}, FrgType::AnyCO, 1},
      {"ethanol", {"C", "C", "O"}, {{1, 2, 1}, {2, 3, 1}}, FrgType::AnyOH, 1},
      {"phenol", {"C", "C", "C", "C", "C", "C", "O"}, {{1, 2, 4}, {2, 3, 4}, {3, 4, 4}, {4, 5, 4}, {5, 6, 4}, {6, 1, 4}, {1, 7, 1}}, FrgType::PhOH, 1},
      {"chlorobenzene", {"C", "C", "C", "C", "C", "C", "Cl"}, {{1, 2, 4}, {2, 3, 4}, {3, 4, 4}, {4, 5, 4}, {5, 6, 4}, {6, 1, 4}, {7, 1, 1}}, FrgType::AroCl, 1},
      {"benzyl bromide", {"C", "C", "C", "C", "C", "C", "C", "Br"}, {{1, 2, 4}, {2, 3, 4}, {3, 4, 4}, {4, 5, 4}, {5, 6, 4}, {6, 1, 4}, {1, 7, 1}, {8, 7, 1}}, FrgType::AroBr, 0},
      {"methylamine", {"C", "N"}, {{1, 2, 1}}, FrgType::NH2, 1},
      {"acetamide", {"C", "C", "O", "N"}, {{1, 2, 1}, {2, 3, 2}, {2, 4, 1}}, FrgType::NH2, 0},
      {"dimethylamine", {"C", "N", "C"}, {{1, 2, 1}, {2, 3, 1}}, FrgType::NHR, 1},
      {"urea", {"N", "C", "O", "N"}, {{1, 2, 1}, {2, 3, 2}, {2, 4, 1}}, FrgType::NCON, 1},
      {"acetonitrile", {"C", "C", "N"}, {{1, 2, 1}, {2, 3, 3}}, FrgType::CN, 1},
      {"acetaldehyde", {"C", "C", "O"}, {{1, 2, 1}, {2, 3, 2}}, FrgType::CHO, 1},
      {"ketene", {"C", "C", "O"}, {{1, 2, 2}, {2, 3, 2}}, FrgType::CHO, 0},
      {"acetyl chloride", {"C", "C", "O", "Cl"}, {{1, 2, 1}, {2, 3, 2}, {2, 4, 1}}, FrgType::COX, 1},
      {"dimethyl sulfoxide", {"C", "S", "O", "C"}, {{1, 2, 1}, {2, 3, 2}, {2, 4, 1}}, FrgType::AnySO, 1},
      {"dimethyl ether", {"C", "O", "C"}, {{1, 2, 1}, {2, 3, 1}}, FrgType::OCH3, 1},
      {"nitrosomethane", {"C", "N", "O"}, {{1, 2, 1}, {2, 3, 2}}, FrgType::NO, 1},
      {"methylhydrazine", {"C", "N", "N"}, {{1, 2, 1}, {2, 3, 1}}, FrgType::NNH2, 1},
      {"Kekule benzene single", {"C", "C", "C", "C", "C", "C"}, {{1, 2, 1}, {2, 3, 2}, {3, 4, 1}, {4, 5, 2}, {5, 6, 1}, {6, 1, 2}}, FrgType::NSglBnd, 3},
      {"Kekule benzene double", {"C", "C", "C", "C", "C", "C"}, {{1, 2, 1}, {2, 3, 2}, {3, 4, 1}, {4, 5, 2}, {5, 6, 1}, {6, 1, 2}}, FrgType::NCCDbl, 3},
      {"aromatic benzene", {"C", "C", "C", "C", "C", "C"}, {{1, 2, 4}, {2, 3, 4}, {3, 4, 4}, {4, 5, 4}, {5, 6, 4}, {6, 1, 4}}, FrgType::NAroBnd, 6},
      {"acetonitrile triple", {"C", "C", "N"}, {{1, 2, 1}, {2, 3, 3}}, FrgType::NTrplBnd, 1},
      {"acetonitrile CC triple", {"C", "C", "N"}, {{1, 2, 1}, {2, 3, 3}}, FrgType::NCCTrpl, 0},
      {"isobutane", {"C", "C", "C", "C"}, {{1, 2, 1}, {1, 3, 1}, {1, 4, 1}}, FrgType::NBranch, 1},
  };
  TCTab t(nullptr);
  for (const Case& c : cases) {
    // One table is cleared and refilled for each case. AtomicNumber turns each symbol into an
    // atomic number, and bond types are passed unchanged, with 4 for the aromatic bonds.
    t.Clear();
    for (const char* s : c.atoms) {
      CTElem e;
      e.AtNum = static_cast<uint8_t>(AtomicNumber(s));
      t.AddAtom(e);
    }
    for (const B& b : c.bonds) t.MakeConnection(b.a, b.b, static_cast<uint8_t>(b.type));
    // Several molecules appear twice with different codes, so each pair also checks that one group
    // is not counted as another; for example, methyl acetate counts as COO but not as COOH.
    EXPECT_EQ(t.FragmentCount(c.code), c.count) << c.what;
  }
}

TEST(Fragments, AtomTemplate) {
  TCTab t(nullptr);
  // CH2=CH-CH=O and a lone C=O carbon: carbons with a double bond, not terminal.
  Build(t, {"C", "C", "C", "O", "C", "O"}, {{1, 2, 2}, {2, 3, 1}, {3, 4, 2}, {5, 6, 2}});
  BondListType typ;
  // Index 1 of the bond type list asks for a double bond, type 2.
  typ[1] = 2;
  AtListType got;
  t.MatchAtomTemplate(6, -1, typ, got);
  // Matching atoms come back in ascending order in a 1-based list.
  ASSERT_EQ(got.NrAtoms, 2);
  EXPECT_EQ(got.AtList[1], 2);
  EXPECT_EQ(got.AtList[2], 3);
  // Not oxygen, any count, any bond.
  t.MatchAtomTemplate(-8, 0, BondListType(), got);
  // Every atom except oxygens 4 and 6 passes: atoms 1, 2, 3 and 5.
  EXPECT_EQ(got.NrAtoms, 4);
  // Two bond types required at once.
  typ[2] = 1;
  // Only atoms 2 and 3 have both a double and a single bond; atoms 1, 4, 5 and 6 have a double
  // bond only.
  t.MatchAtomTemplate(0, 0, typ, got);
  ASSERT_EQ(got.NrAtoms, 2);
  EXPECT_EQ(got.AtList[1], 2);
  EXPECT_EQ(got.AtList[2], 3);
}

TEST(SubStructure, SearchesAndTheirResults) {
  TCTab toluene(nullptr), chloroTol(nullptr), benzene(nullptr), acid(nullptr), aceticAcid(nullptr),
      ethanol(nullptr), clPhenyl(nullptr);
  Build(toluene, {"C", "C", "C", "C", "C", "C", "C"},
        {{1, 2, 4}, {2, 3, 4}, {3, 4, 4}, {4, 5, 4}, {5, 6, 4}, {6, 1, 4}, {1, 7, 1}});
  Build(chloroTol, {"C", "C", "C", "C", "C", "C", "C", "Cl"},
        {{1, 2, 4}, {2, 3, 4}, {3, 4, 4}, {4, 5, 4}, {5, 6, 4}, {6, 1, 4}, {1, 7, 1}, {4, 8, 1}});
  chemtest::Ring(benzene, 6, 4);
  Build(acid, {"C", "O", "O"}, {{1, 2, 2}, {1, 3, 1}});
  Build(aceticAcid, {"C", "C", "O", "O"}, {{1, 2, 1}, {2, 3, 2}, {2, 4, 1}});
  Build(ethanol, {"C", "C", "O"}, {{1, 2, 1}, {2, 3, 1}});
  Build(clPhenyl, {"Cl", "C", "C", "C", "C", "C", "C"},
        {{1, 2, 1}, {2, 3, 4}, {3, 4, 4}, {4, 5, 4}, {5, 6, 4}, {6, 7, 4}, {7, 2, 4}});
  struct Case {
    const char* what;
    const TCTab& large;
    const TCTab& small;
    bool bonds;
    bool found;
  } cases[] = {
      {"benzene in toluene", toluene, benzene, true, true},
      {"toluene in itself", toluene, toluene, true, true},
      {"toluene in benzene", benzene, toluene, false, false},
      {"acid in acetic acid", aceticAcid, acid, true, true},
      {"acid in ethanol", ethanol, acid, false, false},
      {"chlorophenyl in chlorotoluene", chloroTol, clPhenyl, true, true},
      {"chlorophenyl in toluene", toluene, clPhenyl, false, false},
  };
  for (const Case& c : cases) {
    AtFlagType matched;
    EXPECT_EQ(c.large.SearchSubStruc(&c.small, matched, c.bonds), c.found) << c.what;
    int marks = 0;
    // Counts the marks over the whole flag array. A successful search must mark at least as many
    // atoms as the small structure has, and a failed one must leave no mark.
    for (int i = 1; i <= MaxAtoms; ++i) marks += matched[i];
    if (c.found)
      EXPECT_GE(marks, c.small.NAtoms()) << c.what;
    else
      EXPECT_EQ(marks, 0) << c.what;
  }
  // Bond types count only when asked for.
  TCTab ethene(nullptr), ethane(nullptr);
  Build(ethene, {"C", "C", "O"}, {{1, 2, 2}, {2, 3, 1}});
  Build(ethane, {"C", "C", "O"}, {{1, 2, 1}, {2, 3, 1}});
  AtFlagType m;
  // Ethene's C=C needs a double bond that ethane lacks, so the search fails when bond types count
  // and succeeds when they don't.
  EXPECT_FALSE(ethane.SearchSubStruc(&ethene, m, true));
  EXPECT_TRUE(ethane.SearchSubStruc(&ethene, m, false));
  // Both branches of an atom must match under one arrangement.
  TCTab small(nullptr), onlyCl(nullptr), both(nullptr);
  Build(small, {"N", "Cl", "O"}, {{1, 2, 1}, {1, 3, 1}});
  Build(onlyCl, {"N", "Cl", "C", "O"}, {{1, 2, 1}, {1, 3, 1}, {3, 4, 1}});
  Build(both, {"C", "N", "Cl", "O"}, {{1, 2, 1}, {2, 3, 1}, {2, 4, 1}});
  // In onlyCl the oxygen hangs off the carbon, not the nitrogen, so no single mapping gives the
  // nitrogen both of its branches.
  EXPECT_FALSE(onlyCl.SearchSubStruc(&small, m, false));
  EXPECT_TRUE(both.SearchSubStruc(&small, m, false));
  // The nitrogen, chlorine and oxygen of "both" are atoms 2, 3 and 4, and each is marked 1.
  EXPECT_EQ(m[2], 1);
  EXPECT_EQ(m[3], 1);
  EXPECT_EQ(m[4], 1);
  // A structure of two pieces is searched, not refused by the ring count.
  TCTab salt(nullptr);
  Build(salt, {"C", "C", "O", "Na"}, {{1, 2, 1}, {2, 3, 1}});
  // The salt's ring count is 2 - 4 + 2 = 0, the same as ethanol's 2 - 3 + 1 = 0.
  EXPECT_TRUE(salt.SearchSubStruc(&ethanol, m, true));
  // An atom of the small structure with an attribute needs it in the large one.
  TCTab ringC(nullptr);
  Build(ringC, {"C", "O"}, {{1, 2, 1}});
  ringC.SetAttrib(1, 0x20);
  // ringC has no ring, so only the attribute 0x20 on its carbon can refuse the match.
  EXPECT_FALSE(ethanol.SearchSubStruc(&ringC, m, true));
}

TEST(SubStructure, TraceIsOffUntilNamedThenFourLinesAStep) {
  // The trace file is written under the build folder and removed first, so a file left by an
  // earlier run cannot pass the checks.
  const std::string file = QYR_BINARY_DIR "/chem_trace_test.txt";
  std::filesystem::remove(file);
  TCTab large(nullptr), small(nullptr), ring(nullptr);
  Build(large, {"C", "C", "O"}, {{1, 2, 1}, {2, 3, 1}});
  Build(small, {"C", "O"}, {{1, 2, 1}});
  chemtest::Ring(ring, 3, 1);
  AtFlagType m;
  // Tracing is off by default: the trace file name is empty, and a search writes no
  // "substrct.txt".
  ASSERT_EQ(SubStrucTraceFile(), "");
  EXPECT_TRUE(large.SearchSubStruc(&small, m, true));
  EXPECT_FALSE(std::filesystem::exists("substrct.txt"));
  SetSubStrucTraceFile(file);
  // More rings in the small structure: refused before any step.
  EXPECT_FALSE(large.SearchSubStruc(&ring, m, true));
  EXPECT_FALSE(std::filesystem::exists(file));
  EXPECT_TRUE(large.SearchSubStruc(&small, m, true));
  // Tracing is switched off before the file is read, so no later search writes to it.
  SetSubStrucTraceFile("");
  std::ifstream in(file);
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) {
    // Removes a trailing carriage return so lines compare the same whatever line ending the file
    // uses.
    if (!l.empty() && l.back() == '\r') l.pop_back();
    lines.push_back(l);
  }
  ASSERT_FALSE(lines.empty());
  // Each step writes a "level=" line, one more line, a "final: " line and a line of dashes, so the
  // line count is a multiple of four and each kind appears once per step.
  ASSERT_EQ(lines.size() % 4, 0u);
  int levels = 0, finals = 0, dashes = 0;
  for (const std::string& l : lines) {
    levels += l.rfind("level=", 0) == 0;
    finals += l.rfind("final: ", 0) == 0;
    dashes += l == "--------------";
  }
  EXPECT_EQ(levels * 4, static_cast<int>(lines.size()));
  EXPECT_EQ(finals, levels);
  EXPECT_EQ(dashes, levels);
  // The first step: atom 2 of O-C (start atom oxygen) tried at the oxygen of C-C-O.
  EXPECT_EQ(lines[0], "level=0  0 0 3 2");
  EXPECT_EQ(lines[1], "T F");
  EXPECT_EQ(lines.back(), "--------------");
  // The last step ends with "final: T", which agrees with the search result.
  EXPECT_EQ(lines[lines.size() - 2], "final: T");
  std::filesystem::remove(file);
}
