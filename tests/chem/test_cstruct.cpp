// The connection table: accessors, editing, hydrogen counts, formula, CAS number,
// geometry, copying and merging.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "chem/QYR_CData.h"
#include "chem/QYR_cstruct.h"
#include "chem_build.h"
#include "math/QYR_math2.h"
#include "math/QYR_matrix.h"
#include "platform/SysUtils.h"

using namespace qyr;
using chemtest::B;
using chemtest::Build;
using chemtest::CheckLists;

TEST(CTab, AccessorsRefuseWhatTheFieldsCannotHold) {
  TCTab t(nullptr);
  int changes = 0;
  t.OnChange = [&](TObject*) { ++changes; };
  Build(t, {"C", "O"}, {{1, 2, 1}});
  changes = 0;
  t.SetAtNum(1, 104);
  t.SetAtNum(3, 6);
  t.SetAtWeight(1, 70000);
  t.SetCharge(1, 200);
  t.SetConnTo(1, 11, 2);
  t.SetConnTo(1, 0, 2);
  t.SetTypConn(1, 11, 2);
  t.SetCoords(1, 4, 5.0f);
  t.SetCoords(1, 0, 5.0f);
  t.SetAtomEntries(3, CTElem());
  EXPECT_EQ(changes, 0);
  EXPECT_EQ(t.GetAtNum(1), 6);
  EXPECT_EQ(t.GetConnTo(1, 11), 0);
  EXPECT_EQ(t.GetConnTo(1, 0), 0);
  EXPECT_EQ(t.GetTypConn(1, 11), 0);
  EXPECT_EQ(t.GetCoords(1, 4), 0.0f);
  EXPECT_EQ(t.GetAtNum(3), 0);
  EXPECT_EQ(t.GetAtomEntries(5).AtDispAtb, static_cast<int32_t>(0x80000000u));
  t.SetAtWeight(1, 300);
  t.SetCharge(2, -1);
  t.SetCoords(2, 3, 7.5f);
  EXPECT_EQ(changes, 3);
  EXPECT_EQ(t.GetAtWeight(1), 300);
  EXPECT_EQ(t.GetCharge(2), -1);
  EXPECT_EQ(t.GetCoords(2, 3), 7.5f);
  // NAtoms outside 0..63 is refused.
  t.SetNAtoms(64);
  EXPECT_EQ(t.NAtoms(), 2);
  t.SetNAtoms(-1);
  EXPECT_EQ(t.NAtoms(), 2);
}

TEST(CTab, AddAtomUpToSixtyThree) {
  TCTab t(nullptr);
  CTElem e;
  e.AtNum = 6;
  for (int i = 1; i <= MaxAtoms; ++i) ASSERT_TRUE(t.AddAtom(e)) << i;
  TCTab copy(nullptr);
  copy.CopyFrom(&t);
  EXPECT_FALSE(t.AddAtom(e));
  EXPECT_EQ(t.NAtoms(), 63);
  EXPECT_EQ(t.CompareWith(&copy), 0);
  // EnterConn ignores atoms outside 1..63 and keeps a full list unchanged.
  t.EnterConn(64, 1, 1);
  t.EnterConn(1, 64, 1);
  t.EnterConn(0, 1, 1);
  EXPECT_EQ(t.CompareWith(&copy), 0);
  for (int b = 2; b <= 11; ++b) t.EnterConn(1, b, 1);
  t.EnterConn(1, 12, 2);
  EXPECT_EQ(t.GetNBonds(1), 10);
  EXPECT_EQ(t.CheckConnect(1, 12), 0);
  t.EnterConn(1, 5, 3);  // a listed atom is retyped
  EXPECT_EQ(t.CheckConnect(1, 5), 3);
}

TEST(CTab, MakeConnectionAndRemoval) {
  TCTab t(nullptr);
  Build(t, {"C", "C", "C", "C", "C", "C", "C", "C", "C", "C", "C", "C"}, {});
  for (int b = 2; b <= 11; ++b) t.MakeConnection(1, b, 1);
  for (int b = 3; b <= 11; ++b) t.MakeConnection(2, b, 2);
  EXPECT_EQ(t.GetNBonds(1), 10);
  EXPECT_EQ(t.GetNBonds(2), 10);
  EXPECT_TRUE(t.MakeConnection(1, 2, 0));
  EXPECT_EQ(t.CheckConnect(1, 2), 0);
  EXPECT_EQ(t.CheckConnect(2, 1), 0);
  EXPECT_EQ(t.GetNBonds(1), 9);
  EXPECT_EQ(t.GetNBonds(2), 9);
  EXPECT_EQ(CheckLists(t), "");
  EXPECT_FALSE(t.MakeConnection(1, 2, 0));
  EXPECT_FALSE(t.MakeConnection(1, 13, 1));
  EXPECT_FALSE(t.MakeConnection(0, 1, 1));
}

TEST(CTab, DeleteAtomRelinksAndRenumbers) {
  TCTab t(nullptr);
  // C1-O2=C3 chain: deleting the middle atom bonds 1 and 3 with the types of the
  // deleted atom's bonds to each partner.
  Build(t, {"C", "O", "N"}, {{1, 2, 1}, {2, 3, 2}});
  t.DeleteAtom(2);
  ASSERT_EQ(t.NAtoms(), 2);
  EXPECT_EQ(t.GetAtNum(2), 7);
  EXPECT_EQ(t.CheckConnect(1, 2), 2);
  EXPECT_EQ(t.CheckConnect(2, 1), 1);
  EXPECT_EQ(t.GetAtomEntries(3).AtNum, 0);

  // The last atom moves, with its z coordinate, into the freed number.
  Build(t, {"C", "N", "O", "S"}, {{1, 2, 1}, {1, 4, 1}, {3, 4, 2}});
  t.SetCoords(4, 3, 9.0f);
  t.DeleteAtom(2);
  ASSERT_EQ(t.NAtoms(), 3);
  EXPECT_EQ(t.GetAtNum(2), 16);
  EXPECT_EQ(t.GetCoords(2, 3), 9.0f);
  EXPECT_EQ(t.CheckConnect(1, 2), 1);
  EXPECT_EQ(t.CheckConnect(3, 2), 2);
  EXPECT_EQ(CheckLists(t), "");

  // A neighbour without a free slot drops the re-link instead of overrunning its list.
  TCTab s(nullptr);
  Build(s, {"C", "C", "C", "C", "C", "C", "C", "C", "C", "C", "C", "C", "C"}, {});
  for (int b = 2; b <= 11; ++b) s.MakeConnection(1, b, 1);  // atom 1 full
  s.MakeConnection(2, 12, 1);
  s.MakeConnection(2, 13, 1);
  s.DeleteAtom(2);  // 1 gets 12 back in the freed slot, 13 has no room
  EXPECT_EQ(s.GetNBonds(1), 10);
  EXPECT_LE(s.NAtoms(), 12);
  for (int j = 1; j <= MaxConn; ++j) EXPECT_LE(s.GetConnTo(1, j), s.NAtoms());
}

TEST(CTab, RandomEditsKeepListsPackedAndSymmetric) {
  SetRandSeed(4711);
  TCTab t(nullptr);
  for (int step = 0; step < 3000; ++step) {
    const int op = static_cast<int>(Random(10));
    const int n = t.NAtoms();
    if (op < 3 || n < 2) {
      CTElem e;
      e.AtNum = static_cast<uint8_t>(Random(3) == 0 ? 1 : 6);
      t.AddAtom(e);
    } else if (op < 7) {
      const int a = 1 + Random(n), b = 1 + Random(n);
      if (a != b && (t.CheckConnect(a, b) != 0 || (t.GetNBonds(a) < MaxConn && t.GetNBonds(b) < MaxConn)))
        t.MakeConnection(a, b, static_cast<uint8_t>(1 + Random(4)));
    } else if (op < 8) {
      t.MakeConnection(1 + Random(n), 1 + Random(n), 0);
    } else if (op < 9) {
      t.DeleteAtom(1 + Random(n));
    } else if (Random(20) == 0) {
      t.RemoveHydrogen();
      for (int i = 1; i <= t.NAtoms(); ++i) ASSERT_NE(t.GetAtNum(i), 1);
    }
    // Deleting an atom bonds its neighbours with the type of the deleted atom's bond to
    // each partner, so the two sides of a re-link may differ in type.
    const std::string problem = CheckLists(t, true);
    ASSERT_EQ(problem, "") << "step " << step;
    for (int i = t.NAtoms() + 1; i <= MaxAtoms; ++i) ASSERT_EQ(t.GetAtomEntries(i).AtNum, 0);
  }
}

TEST(CTab, RemoveHydrogenAtEndAndInMiddle) {
  TCTab t(nullptr);
  Build(t, {"C", "H", "H", "O", "H", "H"}, {{1, 2, 1}, {1, 3, 1}, {1, 4, 1}, {4, 5, 1}, {1, 6, 1}});
  t.RemoveHydrogen();
  ASSERT_EQ(t.NAtoms(), 2);
  EXPECT_EQ(t.AtomCount(1), 0);
  EXPECT_EQ(t.CheckConnect(1, 2), 1);
  EXPECT_EQ(CheckLists(t), "");
}

TEST(CTab, HydrogenCountRules) {
  TCTab t(nullptr);
  chemtest::Ring(t, 6, 4);
  EXPECT_EQ(t.NrHAtoms(1), 1);  // benzene carbon
  t.SetAtNum(1, 7);
  EXPECT_EQ(t.NrHAtoms(1), 0);  // pyridine nitrogen
  Build(t, {"C", "C"}, {{1, 2, 1}});
  EXPECT_EQ(t.NrHAtoms(1), 3);  // methyl
  // Isocyanide R-N#C: the terminal carbon gets 1, its nitrogen -1.
  Build(t, {"C", "N", "C"}, {{1, 2, 1}, {2, 3, 3}});
  EXPECT_EQ(t.NrHAtoms(3), 1);
  EXPECT_EQ(t.NrHAtoms(2), -1);
  EXPECT_EQ(t.CalcMissingH(), 3);
  // Lists entered on one side only: two nitrogens list the carbon, which lists one of
  // them; only that one balances its hydrogen, so the sum stays whole.
  Build(t, {"N", "N", "C"}, {{1, 2, 1}});
  t.EnterConn(1, 3, 3);
  t.EnterConn(2, 3, 3);
  t.EnterConn(3, 2, 3);
  EXPECT_EQ(t.NrHAtoms(1), 0);
  EXPECT_EQ(t.NrHAtoms(2), -1);
  EXPECT_EQ(t.CalcMissingH(), 0);
  Build(t, {"C", "O"}, {{1, 2, 1}});
  t.SetCharge(2, -1);
  EXPECT_EQ(t.NrHAtoms(2), 0);  // alkoxide
  Build(t, {"C", "N"}, {{1, 2, 1}});
  t.SetCharge(2, 1);
  EXPECT_EQ(t.NrHAtoms(2), 3);  // charge added: ammonium
  // The charge counts while valences are left, the way it does for nitrogen and oxygen,
  // whatever the element: as documented, a pyridinium nitrogen gets none, a carbocation two
  // and borohydride two.
  chemtest::Ring(t, 6, 4);
  t.SetAtNum(1, 7);
  t.SetCharge(1, 1);
  EXPECT_EQ(t.NrHAtoms(1), 0);
  Build(t, {"C", "C", "C", "C"}, {{1, 2, 1}, {1, 3, 1}, {1, 4, 1}});
  t.SetCharge(1, 1);
  EXPECT_EQ(t.NrHAtoms(1), 2);
  Build(t, {"B"}, {});
  t.SetCharge(1, -1);
  EXPECT_EQ(t.NrHAtoms(1), 2);
  Build(t, {"P", "O", "C", "C"}, {{1, 2, 2}, {1, 3, 1}, {1, 4, 1}});
  EXPECT_EQ(t.NrHAtoms(1), 1);  // phosphorus with order 4
  Build(t, {"C", "H", "H", "H", "H"}, {{1, 2, 1}, {1, 3, 1}, {1, 4, 1}, {1, 5, 1}});
  EXPECT_EQ(t.NrHAtoms(1), 4);  // explicit hydrogens count
  EXPECT_EQ(t.NrHAtoms(2), 0);
  EXPECT_EQ(t.CalcMissingH(), 4);
  EXPECT_EQ(t.NrHAtoms(9), 0);
}

TEST(CTab, MolecularFormulaAndWeight) {
  TCTab t(nullptr);
  // Ethanol with one carbon-13.
  Build(t, {"O", "C", "C"}, {{1, 2, 1}, {2, 3, 1}});
  t.SetAtWeight(3, 13);
  TFormulaRec f;
  ASSERT_TRUE(t.CalcMolecularFormula(f));
  ASSERT_EQ(f.FLeng, 4);
  const int want[4][3] = {{6, 12, 1}, {6, 13, 1}, {1, 1, 6}, {8, 16, 1}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(f.AtNum[i + 1], want[i][0]) << i;
    EXPECT_EQ(f.AtWgt[i + 1], want[i][1]) << i;
    EXPECT_EQ(f.AtCnt[i + 1], want[i][2]) << i;
  }
  EXPECT_NEAR(t.CalcChemMolWeight(), 2 * 12.01115 + 6 * 1.00797 + 15.9994, 1e-9);
  // C, H, N, O, S, P, F, Cl, Br, I first, then the others as they appear.
  Build(t, {"Na", "I", "Br", "Cl", "F", "P", "S", "O", "N", "C", "K"}, {});
  ASSERT_TRUE(t.CalcMolecularFormula(f));
  const int order[] = {6, 1, 7, 8, 16, 15, 9, 17, 35, 53, 11, 19};
  ASSERT_EQ(f.FLeng, 12);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(f.AtNum[i + 1], order[i]) << i;
  // More than 20 entries: false and the record unchanged.
  t.Clear();
  for (int z = 20; z < 41; ++z) {
    CTElem e;
    e.AtNum = static_cast<uint8_t>(z);
    t.AddAtom(e);
  }
  TFormulaRec before = f;
  EXPECT_FALSE(t.CalcMolecularFormula(f));
  EXPECT_EQ(f, before);
  t.Clear();
  ASSERT_TRUE(t.CalcMolecularFormula(f));
  EXPECT_EQ(f.FLeng, 0);
}

TEST(CTab, CASNumberProperty) {
  TCTab t(nullptr);
  int changes = 0;
  t.OnChange = [&](TObject*) { ++changes; };
  t.SetCASNr("  7732-18-5 ");
  EXPECT_EQ(t.BinCASNr(), 7732185);
  EXPECT_EQ(t.CASNr(), "7732-18-5");
  for (const char* bad : {"7732-18-6", "773-218-5", "x"}) {
    t.SetCASNr(bad);
    EXPECT_EQ(t.BinCASNr(), 7732185) << bad;
  }
  EXPECT_EQ(changes, 1);  // a number refused changes nothing and tells no one
  t.SetBinCASNr(0);
  EXPECT_EQ(t.CASNr(), "0-00-0");
}

TEST(CTab, Geometry) {
  TCTab t(nullptr);
  Build(t, {"C", "C", "C"}, {{1, 2, 1}, {2, 3, 1}});
  const float xyz[3][3] = {{0, 0, 1}, {3, 4, 2}, {6, 0, 6}};
  for (int i = 0; i < 3; ++i)
    for (int d = 0; d < 3; ++d) t.SetCoords(i + 1, d + 1, xyz[i][d]);
  double sx, sy, sz;
  t.CalcMolCenter(sx, sy, sz);
  EXPECT_DOUBLE_EQ(sx, 3.0);
  EXPECT_DOUBLE_EQ(sy, 4.0 / 3.0);
  EXPECT_DOUBLE_EQ(sz, 3.0);  // the mean z, not the mean y
  double mnx, mny, mxx, mxy, cx, cy;
  EXPECT_DOUBLE_EQ(t.CalcMolExtents(mnx, mny, mxx, mxy, cx, cy), 5.0);
  EXPECT_EQ(mnx, 0);
  EXPECT_EQ(mxx, 6);
  EXPECT_EQ(mxy, 4);
  EXPECT_EQ(t.FindAtomInBox(3, 3, 2, 3.5, 1.5, 5), 2);
  EXPECT_EQ(t.FindAtomInBox(3, 3, 2, 3.5, 5, 5), 3);  // the highest-numbered
  EXPECT_EQ(t.FindAtomInBox(100, 0, 0, 1, 1, 1), -1);
  int closest = -1;
  double dist = 0;
  t.FindClosestAtom(3, 0, 3.5, closest, dist);  // 1 and 3 equally far: the first wins
  EXPECT_EQ(closest, 1);
  EXPECT_DOUBLE_EQ(dist, std::sqrt(9 + 6.25));
  EXPECT_TRUE(t.CoordinatesPresent());
  t.SetCoordinatesPresent(false);
  EXPECT_FALSE(t.CoordinatesPresent());
  TCTab e(nullptr);
  e.FindClosestAtom(0, 0, 0, closest, dist);
  EXPECT_EQ(closest, 0);
  EXPECT_EQ(e.CalcMolExtents(mnx, mny, mxx, mxy, cx, cy), 0.0);
  EXPECT_EQ(mxx, 10000);
  EXPECT_EQ(cy, 3500);
}

TEST(CTab, RotateWithPCAAlignsTheLongAxisWithX) {
  TCTab t(nullptr);
  Build(t, {"C", "C", "C", "C"}, {{1, 2, 1}, {2, 3, 1}, {3, 4, 1}});
  // Points on the diagonal y = x, spread 100 apart.
  for (int i = 1; i <= 4; ++i) {
    t.SetCoords(i, 1, 100.0f * i);
    t.SetCoords(i, 2, 100.0f * i + (i % 2 ? 3.0f : -3.0f));
  }
  t.RotateWithPCA();
  double spreadX = 0, spreadY = 0;
  for (int i = 2; i <= 4; ++i) {
    spreadX = std::max<double>(spreadX, std::fabs(t.GetCoords(i, 1) - t.GetCoords(1, 1)));
    spreadY = std::max<double>(spreadY, std::fabs(t.GetCoords(i, 2) - t.GetCoords(1, 2)));
  }
  // Along the diagonal the end points lie (300 + 294) / sqrt(2) apart.
  EXPECT_NEAR(spreadX, 594.0 / std::sqrt(2.0), 2.0);
  EXPECT_LT(spreadY, 10.0);
  for (int i = 1; i <= 4; ++i) EXPECT_EQ(t.GetCoords(i, 1), std::nearbyint(t.GetCoords(i, 1)));
}

// Molecules rotated on worker threads, while another thread decomposes other data, turn
// as they turn alone: each rotation uses the decomposition of its own call.
TEST(CTab, RotateWithPCAOnWorkersTurnsEachMoleculeAsAlone) {
  auto molecule = [](TCTab& t, int k) {
    Build(t, {"C", "C", "C", "C", "C"}, {{1, 2, 1}, {2, 3, 1}, {3, 4, 1}, {4, 5, 1}});
    for (int i = 1; i <= 5; ++i) {
      t.SetCoords(i, 1, static_cast<float>(40 * i * k + 7 * (i % 3)));
      t.SetCoords(i, 2, static_cast<float>(25 * i - 11 * k * (i % 2)));
    }
  };
  auto turned = [](const TCTab& t) {
    std::vector<float> v;
    for (int i = 1; i <= 5; ++i)
      for (int c = 1; c <= 3; ++c) v.push_back(t.GetCoords(i, c));
    return v;
  };
  std::vector<std::vector<float>> alone(3);
  for (int k = 1; k <= 2; ++k) {
    TCTab t(nullptr);
    molecule(t, k);
    t.RotateWithPCA();
    alone[static_cast<std::size_t>(k)] = turned(t);
  }
  ASSERT_NE(alone[1], alone[2]);
  std::atomic<int> wrong{0}, rotating{2};
  std::vector<std::thread> threads;
  for (int k = 1; k <= 2; ++k)
    threads.emplace_back([&, k] {
      for (int rep = 0; rep < 400; ++rep) {
        TCTab t(nullptr);
        molecule(t, k);
        t.RotateWithPCA();
        wrong += turned(t) != alone[static_cast<std::size_t>(k)];
      }
      --rotating;
    });
  // Meanwhile the process's last decomposition keeps changing.
  threads.emplace_back([&] {
    TMatrix m(nullptr);
    m.Resize(3, 4);
    for (int r = 1; r <= 4; ++r)
      for (int c = 1; c <= 3; ++c) m.SetVal(c, r, r * c + (r == c ? 5.0 : 0.0));
    while (rotating > 0) CalcPrincComp(&m, 0, 0, 0, 0, 1);
  });
  for (std::thread& th : threads) th.join();
  EXPECT_EQ(wrong.load(), 0);
}

TEST(CTab, CopyCompareAndMerge) {
  TCTab a(nullptr), b(nullptr);
  Build(a, {"C", "O", "N"}, {{1, 2, 2}, {1, 3, 1}});
  a.SetStrucName("Formamide");
  b.CopyFrom(&a);
  EXPECT_EQ(a.CompareWith(&b), 0);
  b.SetStrucName("FORMAMIDE");
  EXPECT_EQ(a.CompareWith(&b), 0);  // names compare upper-cased
  b.SetCharge(1, 1);
  EXPECT_EQ(a.CompareWith(&b), 0x100);
  b.SetCoords(2, 3, 1.0f);
  b.MakeConnection(2, 3, 1);
  EXPECT_EQ(a.CompareWith(&b), 0x100 | 0x800 | 0x1000 | 0x2000);

  // LinkFragment: appended atoms bonded to the old atoms of equal flags; the source keeps
  // its numbers.
  TCTab frag(nullptr);
  Build(frag, {"Cl", "C"}, {{1, 2, 1}});
  frag.SetAtFlag(2, 7);
  TCTab fragCopy(nullptr);
  fragCopy.CopyFrom(&frag);
  a.SetAtFlag(3, 7);
  a.LinkFragment(&frag);
  ASSERT_EQ(a.NAtoms(), 5);
  EXPECT_EQ(a.CheckConnect(4, 5), 1);
  EXPECT_EQ(a.CheckConnect(3, 5), 1);
  EXPECT_EQ(a.CheckConnect(5, 3), 1);
  EXPECT_EQ(frag.CompareWith(&fragCopy), 0);
  EXPECT_EQ(CheckLists(a), "");

  // JoinFragment: the flagged source atom overwrites its anchor, the others are appended.
  Build(a, {"C", "C"}, {{1, 2, 1}});
  a.SetAtFlag(2, 5);
  Build(frag, {"N", "O"}, {{1, 2, 2}});
  frag.SetAtFlag(1, 5);
  a.JoinFragment(&frag);
  ASSERT_EQ(a.NAtoms(), 3);
  EXPECT_EQ(a.GetAtNum(2), 7);
  EXPECT_EQ(a.CheckConnect(2, 3), 2);
  EXPECT_EQ(a.CheckConnect(3, 2), 2);
  EXPECT_EQ(a.CheckConnect(1, 2), 1);
  // A flagged atom without an anchor is appended.
  Build(a, {"C"}, {});
  Build(frag, {"N", "O"}, {{1, 2, 1}});
  frag.SetAtFlag(1, 9);
  a.JoinFragment(&frag);
  ASSERT_EQ(a.NAtoms(), 3);
  EXPECT_EQ(a.CheckConnect(2, 3), 1);
  EXPECT_EQ(CheckLists(a), "");
  // A result beyond 63 atoms: nothing happens (no bonds to missing atoms).
  Build(a, {"C"}, {});
  TCTab big(nullptr);
  chemtest::Ring(big, 63, 1);
  TCTab before(nullptr);
  before.CopyFrom(&a);
  a.JoinFragment(&big);
  EXPECT_EQ(a.CompareWith(&before), 0);
  a.LinkFragment(&big);
  EXPECT_EQ(a.CompareWith(&before), 0);
}

TEST(CTab, CountsAndEndAtoms) {
  TCTab t(nullptr);
  Build(t, {"C", "C", "O", "C", "Cl"}, {{1, 2, 1}, {2, 3, 1}, {2, 4, 1}});
  int at = -1;
  EXPECT_EQ(t.MaxNBonds(at), 3);
  EXPECT_EQ(at, 2);
  EXPECT_TRUE(t.ContainsUnconnectedAtom());
  EXPECT_EQ(t.AtomCount(6), 3);
  EXPECT_EQ(t.FindNextEndAtom(1), 1);
  EXPECT_EQ(t.FindNextEndAtom(2), 3);
  EXPECT_EQ(t.FindNextEndAtom(5), 0);
  t.ClearAttributes();
  TCTab e(nullptr);
  at = -1;
  EXPECT_EQ(e.MaxNBonds(at), 0);
  EXPECT_EQ(at, -1);
}

// A setter given the value a field holds tells nobody: a handler that writes what is
// there (a normalising watcher, a program keeping two fields alike) does not hear itself
// without end.
TEST(CTab, SettersGivenTheHeldValueTellNobody) {
  TCTab t(nullptr);
  Build(t, {"C", "O"}, {{1, 2, 1}});
  t.SetCoords(1, 1, 2.5f);
  t.SetCharge(2, -1);
  const std::function<void()> writes[] = {
      [&] { t.SetAtNum(1, 6); },         [&] { t.SetAtWeight(2, t.GetAtWeight(2)); },
      [&] { t.SetAtFlag(1, t.GetAtFlag(1)); }, [&] { t.SetAttrib(1, t.GetAttrib(1)); },
      [&] { t.SetCharge(2, -1); },       [&] { t.SetConnTo(1, 1, 2); },
      [&] { t.SetTypConn(1, 1, 1); },    [&] { t.SetCoords(1, 1, 2.5f); },
  };
  for (const auto& write : writes) {
    int depth = 0, deepest = 0;
    t.OnChange = [&](TObject*) {
      deepest = std::max(deepest, ++depth);
      if (depth < 5) write();
      --depth;
    };
    t.SetCoords(2, 2, static_cast<float>(t.GetCoords(2, 2) + 1));  // one change
    EXPECT_EQ(deepest, 1);
  }
}

// The atomic number an atom holds already, written again, tells no one, nor do the other
// setters given what the table holds (a whole atom record, the CAS number, no coordinates
// where there are none, a coordinate that is not a number): a watcher that normalises the table by writing back what it
// reads is not called again by its own writes.
TEST(CTab, AtomicNumberHeldAlreadyTellsNoOne) {
  TCTab t(nullptr);
  Build(t, {"C", "O", "N"}, {{1, 2, 1}, {2, 3, 1}});
  t.SetCASNr("7732-18-5");
  int told = 0;
  t.OnChange = [&](TObject*) { ++told; };
  for (int32_t a = 1; a <= 3; ++a) t.SetAtNum(a, t.GetAtNum(a));
  EXPECT_EQ(told, 0);
  const std::function<void()> writes[] = {
      [&] { t.SetAtNum(2, t.GetAtNum(2)); },
      [&] { t.SetAtomEntries(3, t.GetAtomEntries(3)); },
      [&] { t.SetCASNr(t.CASNr()); },
      [&] { t.SetCoordsPresent(false); },
  };
  for (const auto& write : writes) {
    write();
    EXPECT_EQ(told, 0);
  }
  // A watcher writing back the atomic number (and the rest) on every change: one change
  // is heard once.
  int depth = 0, deepest = 0, heard = 0;
  t.ChangeWatchers.Watch(&t, [&](TObject*) {
    ++heard;
    deepest = std::max(deepest, ++depth);
    if (depth < 5)
      for (const auto& write : writes) write();
    --depth;
  });
  t.SetAtNum(3, 8);
  EXPECT_EQ(t.GetAtNum(3), 8);
  EXPECT_EQ(deepest, 1);
  EXPECT_EQ(heard, 1);
  EXPECT_EQ(told, 1);
  t.ChangeWatchers.Unwatch(&t);
  // A coordinate that is not a number, read back as it is, is the value held too.
  t.SetCoords(1, 3, std::nanf(""));
  told = 0;
  t.SetCoords(1, 3, t.GetCoords(1, 3));
  t.SetAtomEntries(1, t.GetAtomEntries(1));
  EXPECT_EQ(told, 0);
}
