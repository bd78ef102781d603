// Ring perception, atom attributes, fragment codes, functional groups and the
// substructure search of the connection table.
#include <algorithm>
#include <array>
#include <numeric>
#include <string>
#include <vector>

#include "base/QYR_filesys.h"
#include "base/QYR_stringl.h"
#include "chem/QYR_cstruct.h"

namespace qyr {

namespace {

// Function-local static that holds the substructure trace file name; while it is empty,
// TSubMatcher::Log writes nothing.
std::string& TraceFileName() {
  static std::string name;
  return name;
}

// The used slots of one atom as (partner, bond type) pairs, for short loops.
template <class F>
void ForEachConn(const CTElem& a, F f) {
  // Used slots are packed from slot 1, so the first zero partner ends the list.
  for (int32_t j = 1; j <= MaxConn && a.ConnTo[j] != 0; ++j) f(static_cast<int32_t>(a.ConnTo[j]), static_cast<int32_t>(a.TypConn[j]));
}

// The list is 1-based: the count is raised first and then used as the index. When the list already
// holds MaxRings rings, the ring is dropped without notice. At most 64 path atoms are copied, each
// narrowed to uint8_t.
void AddRing(RingListType& list, const std::vector<int32_t>& path) {
  if (list.NrOfRings >= MaxRings) return;
  RingType& r = list.RList[++list.NrOfRings];
  r = RingType();
  r.RingSize = static_cast<uint8_t>(path.size());
  for (std::size_t i = 0; i < path.size() && i < 64; ++i) r.AtList[static_cast<int>(i) + 1] = static_cast<uint8_t>(path[i]);
}

// Builds the same ring as AddRing without storing it, so that a path can be tested against a list
// before it is added.
RingType MakeRing(const std::vector<int32_t>& path) {
  RingType r;
  r.RingSize = static_cast<uint8_t>(path.size());
  for (std::size_t i = 0; i < path.size() && i < 64; ++i) r.AtList[static_cast<int>(i) + 1] = static_cast<uint8_t>(path[i]);
  return r;
}

// Element index of the fragment code; -1 for an element the code does not know.
int32_t FragmentElementIndex(int32_t z) {
  // The result is a 4-bit index from 1 to 15, which is what lets FragmentCode pack it into four
  // bits. Atomic number 0 maps to 15, which FragmentStr prints as "RR".
  switch (z) {
    case 1: return 1;
    case 5: return 2;
    case 6: return 3;
    case 7: return 4;
    case 8: return 5;
    case 9: return 6;
    case 14: return 7;
    case 15: return 8;
    case 16: return 9;
    case 17: return 10;
    case 33: return 11;
    case 35: return 12;
    case 50: return 13;
    case 53: return 14;
    case 0: return 15;
    default: return -1;
  }
}

}  // namespace

// Read by SearchSubStruc for each search, so a new name takes effect at the next search.
const std::string& SubStrucTraceFile() { return TraceFileName(); }
void SetSubStrucTraceFile(const std::string& FileName) { TraceFileName() = FileName; }

namespace {

// The atoms of a ring as a set of bits (atom numbers 0..63); false when a number does
// not fit.
bool RingMask(const RingType& r, uint64_t& m) {
  // Atom n sets bit n. A number above 63 has no bit, and the false result makes RingInRingList
  // fall back to RingInRing.
  m = 0;
  for (int32_t k = 1; k <= std::min<int32_t>(r.RingSize, 64); ++k) {
    if (r.AtList[k] > 63) return false;
    m |= uint64_t{1} << r.AtList[k];
  }
  return true;
}

// True when every atom of small appears somewhere in big, in any order. This is the slow form of
// the bit-mask subset test, used when atom numbers exceed 63.
bool RingInRing(const RingType& small, const RingType& big) {
  for (int32_t i = 1; i <= std::min<int32_t>(small.RingSize, 64); ++i) {
    bool found = false;
    for (int32_t k = 1; k <= std::min<int32_t>(big.RingSize, 64) && !found; ++k) found = big.AtList[k] == small.AtList[i];
    if (!found) return false;
  }
  return true;
}

}  // namespace

// True when the atoms of Ring are a subset of the atoms of some listed ring. So the same ring
// walked the other way round counts as present, and so does a smaller ring inside a larger one.
// The count is capped at MaxRings.
bool RingInRingList(const RingType& Ring, const RingListType& RingList) {
  const int32_t n = std::min(RingList.NrOfRings, MaxRings);
  uint64_t need = 0, have = 0;
  const bool bits = RingMask(Ring, need);
  for (int32_t r = 1; r <= n; ++r) {
    const RingType& lr = RingList.RList[r];
    // Because && binds tighter than ?:, the masks are compared only when both rings fit in 64
    // bits; otherwise the pairwise scan decides.
    if (bits && RingMask(lr, have) ? (need & ~have) == 0 : RingInRing(Ring, lr)) return true;
  }
  return false;
}

// ---------------------------------------------------------------- rings

int32_t TCTab::RingsInMolecule() const {
  // Cyclomatic number: bonds minus atoms plus connected pieces. Benzene gives 6 - 6 + 1 = 1;
  // naphthalene gives 11 - 10 + 1 = 2.
  const int32_t n = FNumValidAtoms;
  std::array<int32_t, MaxAtoms + 1> parent{};
  std::iota(parent.begin(), parent.end(), 0);
  auto find = [&](int32_t x) {
    while (parent[static_cast<std::size_t>(x)] != x) x = parent[static_cast<std::size_t>(x)] = parent[static_cast<std::size_t>(parent[static_cast<std::size_t>(x)])];
    return x;
  };
  // Each bonded pair counts once, whether one list or both name it.
  std::array<std::array<bool, MaxAtoms + 1>, MaxAtoms + 1> seen{};
  int32_t bonds = 0, pieces = n;
  for (int32_t i = 1; i <= n; ++i)
    ForEachConn(FAtomEntries[i], [&](int32_t b, int32_t) {
      // Partners that are not valid atoms and bonds of an atom to itself are not counted as bonds.
      if (!ValidAtom(b) || b == i) return;
      const auto lo = static_cast<std::size_t>(std::min(i, b)), hi = static_cast<std::size_t>(std::max(i, b));
      if (seen[lo][hi]) return;
      seen[lo][hi] = true;
      ++bonds;
      const int32_t ra = find(i), rb = find(b);
      // A bond that joins two separate pieces merges them, so the number of pieces drops by one. A
      // bond inside one piece closes a ring instead.
      if (ra != rb) {
        parent[static_cast<std::size_t>(ra)] = rb;
        --pieces;
      }
    });
  return bonds - n + pieces;
}

namespace {

// The walk over simple paths from the start atom that collects the smallest rings through
// it, pruned at the best ring length so far.
struct TRingWalk {
  const TOneBased<CTElem, MaxAtoms>& Atoms;
  int32_t NAtoms;
  int32_t Start;
  int32_t Best;
  RingListType& Rings;
  std::array<bool, MaxAtoms + 1> Visited{};
  std::vector<int32_t> Path;

  // Depth-first walk over simple paths starting at Start. A path closes into a ring when the
  // current atom lists Start.
  void Visit(int32_t prev, int32_t cur) {
    Path.push_back(cur);
    bool closed = false;
    const CTElem& a = Atoms[cur];
    for (int32_t j = 1; j <= MaxConn; ++j) {
      const int32_t b = a.ConnTo[j];
      if (b == 0) break;
      // The check Start != prev keeps the first neighbour from closing a two-atom "ring" over the
      // bond it was reached by.
      if (b == Start && Start != prev) {
        closed = true;
        // Once the ring closes here, any path extended further from cur would give a longer ring,
        // so the rest of cur's partners are skipped.
        break;
      }
      if (b != prev && b <= NAtoms && !Visited[static_cast<std::size_t>(b)] &&
          static_cast<int32_t>(Path.size()) <= Best) {
        // cur is marked only when the walk goes deeper, so a path never passes through cur (or
        // Start) twice.
        Visited[static_cast<std::size_t>(cur)] = true;
        Visit(cur, b);
      }
    }
    if (closed) {
      const auto len = static_cast<int32_t>(Path.size());
      // A shorter ring makes every ring collected so far obsolete, so the list restarts with it.
      // An equal ring is added unless its atom set is already listed; each ring is walked once in
      // each direction, and the second walk adds nothing.
      if (len < Best) {
        Rings.NrOfRings = 0;
        AddRing(Rings, Path);
        Best = len;
      } else if (len == Best) {
        if (!RingInRingList(MakeRing(Path), Rings)) AddRing(Rings, Path);
      }
    }
    Path.pop_back();
    // Clearing the mark on the way back lets other paths pass through cur.
    Visited[static_cast<std::size_t>(cur)] = false;
  }
};

}  // namespace

bool TCTab::ListsSymmetric() const {
  // True only if every partner named by a valid atom is itself a valid atom, is not the atom
  // itself, and gives a nonzero CheckConnect in the reverse direction. The scan stops after the
  // first atom that fails.
  bool symmetric = true;
  for (int32_t i = 1; i <= FNumValidAtoms && symmetric; ++i)
    ForEachConn(FAtomEntries[i], [&](int32_t b, int32_t) {
      if (!ValidAtom(b) || b == i || CheckConnect(b, i) == 0) symmetric = false;
    });
  return symmetric;
}

int32_t TCTab::FindShortestRings(uint16_t AtomIx, RingListType& RingList) {
  // Checks symmetry for this one call. FindSSSR instead checks it once and passes the result to
  // every ShortestRings call.
  return ShortestRings(AtomIx, RingList, ListsSymmetric());
}

int32_t TCTab::ShortestRings(int32_t AtomIx, RingListType& RingList, bool symmetric) {
  RingList.NrOfRings = 0;
  // AtFlag of every valid atom is cleared, even when AtomIx turns out to be out of range.
  for (int32_t i = 1; i <= FNumValidAtoms; ++i) FAtomEntries[i].AtFlag = 0;
  if (AtomIx < 1 || AtomIx > FNumValidAtoms) return 0;
  const int32_t s = AtomIx;
  // The starting bound for pruning when neither search below sets it.
  int32_t best = 64;
  // With symmetric lists a breadth-first search finds the size of the smallest ring
  // through the atom: the walk then starts pruned at that size, which finds the same
  // rings in the same order, and atoms on no ring need no walk at all.
  if (symmetric) {
    std::array<int32_t, MaxAtoms + 1> dist, branch;
    dist.fill(-1);
    branch.fill(0);
    std::array<int32_t, MaxAtoms + 1> queue{};
    int32_t qh = 0, qt = 0;
    dist[static_cast<std::size_t>(s)] = 0;
    // Each first neighbour starts its own branch, labelled with that neighbour's number.
    ForEachConn(FAtomEntries[s], [&](int32_t b, int32_t) {
      if (dist[static_cast<std::size_t>(b)] != -1) return;
      dist[static_cast<std::size_t>(b)] = 1;
      branch[static_cast<std::size_t>(b)] = b;
      queue[static_cast<std::size_t>(qt++)] = b;
    });
    int32_t smallest = 0;
    while (qh < qt) {
      const int32_t u = queue[static_cast<std::size_t>(qh++)];
      const auto du = dist[static_cast<std::size_t>(u)];
      ForEachConn(FAtomEntries[u], [&](int32_t v, int32_t) {
        const auto vi = static_cast<std::size_t>(v);
        if (v == s) return;  // the bond back to the start belongs to the branch itself
        if (dist[vi] == -1) {
          dist[vi] = du + 1;
          branch[vi] = branch[static_cast<std::size_t>(u)];
          queue[static_cast<std::size_t>(qt++)] = v;
        } else if (branch[vi] != branch[static_cast<std::size_t>(u)]) {
          const int32_t len = du + dist[vi] + 1;
          if (smallest == 0 || len < smallest) smallest = len;
        }
      });
    }
    // No two branches met, so no ring passes through the atom; the list stays empty and no walk is
    // made.
    if (smallest == 0) return 0;
    best = smallest;
  } else {
    // Lists that name a partner on one side only are walked as they are: a ring is a
    // path from the start S over first neighbour x to an atom y that lists S, so its
    // smallest size is the shortest such path avoiding S, over every x and every y != x.
    int32_t smallest = 0;
    std::array<int32_t, MaxAtoms + 1> dist{}, queue{};
    ForEachConn(FAtomEntries[s], [&](int32_t x, int32_t) {
      if (!ValidAtom(x) || x == s) return;
      dist.fill(-1);
      int32_t qh = 0, qt = 0;
      dist[static_cast<std::size_t>(x)] = 0;
      queue[static_cast<std::size_t>(qt++)] = x;
      while (qh < qt) {
        const int32_t u = queue[static_cast<std::size_t>(qh++)];
        const int32_t du = dist[static_cast<std::size_t>(u)];
        ForEachConn(FAtomEntries[u], [&](int32_t v, int32_t) {
          if (v == s) {
            // u lists S, so the ring is S, x, ..., u, with du + 2 atoms. For a triangle S-x-y, y
            // has du = 1, giving 3. The test u != x keeps x's own bond back to S from counting.
            if (u != x && (smallest == 0 || du + 2 < smallest)) smallest = du + 2;
            return;
          }
          // S itself is never queued, because the branch above returns first; this keeps every
          // path off the start atom.
          if (!ValidAtom(v) || dist[static_cast<std::size_t>(v)] != -1) return;
          dist[static_cast<std::size_t>(v)] = du + 1;
          queue[static_cast<std::size_t>(qt++)] = v;
        });
      }
    });
    if (smallest == 0) return 0;
    best = smallest;
  }
  // The walk starts with Best already set to the smallest size. It therefore only collects rings
  // of that size, and because the first such ring is not shorter than Best, the list is not reset.
  TRingWalk walk{FAtomEntries, FNumValidAtoms, s, best, RingList, {}, {}};
  walk.Path.reserve(MaxAtoms + 1);
  walk.Visit(0, s);
  return RingList.NrOfRings;
}

// Collects, atom by atom, the smallest rings through each atom, and keeps every ring whose atom
// set is not already covered by a kept ring. The list is capped at MaxRings, and rings found after
// that point are skipped.
int32_t TCTab::FindSSSR(RingListType& RingList) {
  RingList.NrOfRings = 0;
  std::array<bool, MaxAtoms + 1> done{};
  RingListType rings;
  const bool symmetric = ListsSymmetric();
  for (int32_t a = 1; a <= FNumValidAtoms; ++a) {
    if (done[static_cast<std::size_t>(a)]) continue;
    const int32_t n = ShortestRings(a, rings, symmetric);
    for (int32_t r = 1; r <= n; ++r) {
      const RingType& ring = rings.RList[r];
      if (RingInRingList(ring, RingList) || RingList.NrOfRings >= MaxRings) continue;
      RingList.RList[++RingList.NrOfRings] = ring;
      // An atom with at most two bonds on a kept ring cannot lie on any other ring, so its own
      // ShortestRings walk is skipped.
      for (int32_t k = 1; k <= ring.RingSize; ++k)
        if (GetNBonds(ring.AtList[k]) <= 2) done[ring.AtList[k]] = true;
    }
  }
  return RingList.NrOfRings;
}

// Attrib bits: 0x20 marks any ring atom. 0x04 means a five-ring, 0x08 a six-ring and 0x02 a ring
// of any other size. 0x80 is added when an earlier ring already marked the atom. 0x01 marks a
// chain atom, with 0x40 added when it has one bond, and 0x10 marks any atom with more than two
// bonds. A naphthalene fusion atom gets 0x28, then 0xA8, then 0xB8.
int32_t TCTab::CalcAttributes() {
  // Every slot up to MaxAtoms is cleared, including unused ones, so stale bits never reach the
  // substructure match.
  for (int32_t i = 1; i <= MaxAtoms; ++i) FAtomEntries[i].Attrib = 0;
  RingListType rings;
  const int32_t n = FindSSSR(rings);
  for (int32_t r = 1; r <= n; ++r) {
    const RingType& ring = rings.RList[r];
    uint8_t code = 0x22;
    if (ring.RingSize == 5)
      code = 0x24;
    else if (ring.RingSize == 6)
      code = 0x28;
    for (int32_t k = 1; k <= ring.RingSize; ++k) {
      uint8_t& at = FAtomEntries[ring.AtList[k]].Attrib;
      // Every ring code includes 0x20, so this test is true exactly when an earlier ring has
      // already marked the atom.
      if (at & (0x02 | 0x04 | 0x08 | 0x20))
        at |= static_cast<uint8_t>(code | 0x80);
      else
        at |= code;
    }
  }
  for (int32_t i = 1; i <= FNumValidAtoms; ++i)
    if (FAtomEntries[i].Attrib == 0) FAtomEntries[i].Attrib = GetNBonds(i) == 1 ? 0x41 : 0x01;
  for (int32_t i = 1; i <= FNumValidAtoms; ++i)
    if (GetNBonds(i) > 2) FAtomEntries[i].Attrib |= 0x10;
  return n;
}

int32_t TCTab::StripfromChains() {
  // Deleting a terminal atom can make its neighbour terminal, so passes repeat until one of them
  // deletes nothing. What remains are ring atoms and the atoms that link rings.
  bool deleted = true;
  while (deleted) {
    deleted = false;
    for (int32_t i = 1; i <= FNumValidAtoms; ++i)
      if (GetNBonds(i) == 1) {
        DeleteAtom(i);
        deleted = true;
      }
  }
  // A single atom left over is no ring system, so the table is emptied.
  if (FNumValidAtoms == 1) {
    ClearCTElem(FAtomEntries[1]);
    FNumValidAtoms = 0;
  }
  return FNumValidAtoms;
}

// ---------------------------------------------------------------- fragments

int32_t TCTab::FragmentCode(int32_t AtIx, int32_t& NOuterBonds) const {
  // Returns -1 for an invalid atom or an element without an index, and -2 for more than four
  // bonds. NOuterBonds adds up the neighbours' bonds other than the one to this atom.
  NOuterBonds = 0;
  if (!ValidAtom(AtIx)) return -1;
  const CTElem& a = FAtomEntries[AtIx];
  const int32_t center = FragmentElementIndex(a.AtNum);
  if (center < 0) return -1;
  if (GetNBonds(AtIx) > 4) return -2;
  std::vector<int32_t> groups;
  bool unknown = false;
  ForEachConn(a, [&](int32_t b, int32_t t) {
    const int32_t e = FragmentElementIndex(GetAtNum(b));
    if (e < 0) unknown = true;
    // Each group holds 6 bits: the element index shifted left by two, plus the bond type mod 4. An
    // aromatic type 4 becomes 0 there.
    groups.push_back((e << 2) | (t % 4));
    NOuterBonds += GetNBonds(b) - 1;
  });
  if (unknown) return -1;
  // Sorting the groups in descending order makes the code independent of the slot order of the
  // partners.
  std::sort(groups.begin(), groups.end(), std::greater<>());
  int32_t code = center;
  // Group k sits at bit 4 + 6k, so four groups fill 28 bits. For example, a carbon (3) singly
  // bonded to an oxygen (5) gives group 21 and code 3 | 21 << 4 = 339.
  for (std::size_t k = 0; k < groups.size(); ++k) code |= groups[k] << (4 + 6 * static_cast<int>(k));
  return code;
}

std::string FragmentStr(int32_t FrgCode) {
  static constexpr std::array<const char*, 16> Symbols = {"",  "H",  "B",  "C",  "N",  "O",  "F", "Si",
                                                          "P", "S",  "Cl", "As", "Br", "Sn", "I", "RR"};
  if (FrgCode < 0) return "ERROR";
  // Reverses FragmentCode: 339 gives "C" from 339 & 15 = 3, then group 21, which is bond 1 and
  // symbol 5, giving "C1O".
  std::string s = Symbols[static_cast<std::size_t>(FrgCode & 15)];
  for (int k = 0; k < 4; ++k) {
    const int32_t g = (FrgCode >> (4 + 6 * k)) & 63;
    // Every element index is at least 1, so an empty group is 0 and only unused positions are
    // skipped.
    if (g == 0) continue;
    const int32_t bond = g & 3;
    // A bond field of 0 comes from type 4 (aromatic), so it is printed as '4'.
    s += bond == 0 ? '4' : static_cast<char>('0' + bond);
    s += Symbols[static_cast<std::size_t>(g >> 2)];
  }
  return s;
}

int32_t TCTab::FragmentCount(FrgType FrgCode) const {
  const int32_t n = FNumValidAtoms;
  auto z = [&](int32_t a) { return GetAtNum(a); };
  auto nb = [&](int32_t a) { return GetNBonds(a); };
  auto conns = [&](int32_t a) {
    std::vector<std::pair<int32_t, int32_t>> v;
    ForEachConn(FAtomEntries[a], [&](int32_t b, int32_t t) { v.emplace_back(b, t); });
    return v;
  };
  auto hasDblO = [&](int32_t a) {
    for (auto [b, t] : conns(a))
      if (t == 2 && z(b) == 8) return true;
    return false;
  };
  auto hasAroBond = [&](int32_t a) {
    for (auto [b, t] : conns(a))
      if (t == 4) return true;
    return false;
  };
  auto slotsOfType = [&](int32_t type, bool ccOnly) {
    int32_t c = 0;
    for (int32_t i = 1; i <= n; ++i) {
      if (ccOnly && z(i) != 6) continue;
      for (auto [b, t] : conns(i))
        if (t == type && (!ccOnly || z(b) == 6)) ++c;
    }
    // A bond listed at both of its atoms is counted once from each end, so the slot count is
    // halved. Benzene's 12 aromatic slots give 6 bonds.
    return c / 2;
  };
  int32_t count = 0;
  switch (FrgCode) {
    case FrgType::NSglBnd: return slotsOfType(1, false);
    case FrgType::NDblBnd: return slotsOfType(2, false);
    case FrgType::NTrplBnd: return slotsOfType(3, false);
    case FrgType::NAroBnd: return slotsOfType(4, false);
    case FrgType::NCCSgl: return slotsOfType(1, true);
    case FrgType::NCCDbl: return slotsOfType(2, true);
    case FrgType::NCCTrpl: return slotsOfType(3, true);
    default: break;
  }
  for (int32_t i = 1; i <= n; ++i) {
    const int32_t zi = z(i), ni = nb(i);
    const auto c = conns(i);
    // Per-atom tallies over its partners. sglON1 counts singly bound oxygens with one bond, sglONm
    // those with more. sglNN counts nitrogen partners of any bond type.
    int32_t dblO = 0, sglO = 0, sglON1 = 0, sglONm = 0, sglN = 0, sglNN = 0;
    for (auto [b, t] : c) {
      if (z(b) == 8 && t == 2) ++dblO;
      if (z(b) == 8 && t == 1) {
        ++sglO;
        if (nb(b) == 1) ++sglON1;
        if (nb(b) > 1) ++sglONm;
      }
      if (z(b) == 7 && t == 1) ++sglN;
      if (z(b) == 7) ++sglNN;
    }
    bool allSingle = true, carbonWithDblO = false;
    for (auto [b, t] : c) {
      if (t != 1) allSingle = false;
      if (z(b) == 6 && hasDblO(b)) carbonWithDblO = true;
    }
    switch (FrgCode) {
      case FrgType::NBranch: count += ni > 2; break;
      case FrgType::XCnt: count += zi == 17 || zi == 35; break;
      case FrgType::COOH: count += zi == 6 && ni == 3 && dblO > 0 && sglON1 > 0; break;
      case FrgType::COO: count += zi == 6 && ni == 3 && dblO > 0 && sglONm > 0; break;
      case FrgType::NO2:
        count += zi == 7 && ni == 3 && (dblO >= 2 || (dblO >= 1 && sglO >= 1 && FAtomEntries[i].Charge == 3));
        break;
      case FrgType::AnyCO: count += zi == 6 && ni <= 3 && dblO > 0; break;
      case FrgType::AroCl:
      case FrgType::AroBr:
        if (zi == (FrgCode == FrgType::AroCl ? 17 : 35) && !c.empty() && ValidAtom(c[0].first))
          count += hasAroBond(c[0].first);
        break;
      // The && order reaches c[0] only once ni == 1 holds. The same guard protects the other cases
      // that index c.
      case FrgType::AnyOH: count += zi == 8 && ni == 1 && c[0].second == 1; break;
      case FrgType::PhOH:
        count += zi == 8 && ni == 1 && c[0].second == 1 && z(c[0].first) == 6 && hasAroBond(c[0].first);
        break;
      case FrgType::NH2:
        count += zi == 7 && ni == 1 && c[0].second == 1 && z(c[0].first) != 7 &&
                 !(z(c[0].first) == 6 && hasDblO(c[0].first));
        break;
      // For NHR and NR2, the amine nitrogen must have only single bonds, no nitrogen partner, and
      // no partner that is a carbon carrying C=O, which rules out amides.
      case FrgType::NHR: count += zi == 7 && ni == 2 && allSingle && sglNN == 0 && !carbonWithDblO; break;
      case FrgType::NR2: count += zi == 7 && ni == 3 && allSingle && sglNN == 0 && !carbonWithDblO; break;
      case FrgType::NCON: count += zi == 6 && ni == 3 && dblO == 1 && sglN == 2; break;
      case FrgType::CONR2: count += zi == 6 && ni == 3 && dblO == 1 && sglN == 1; break;
      case FrgType::CN: {
        bool tripleN = false;
        for (auto [b, t] : c) tripleN = tripleN || (t == 3 && z(b) == 7);
        count += zi == 6 && ni == 2 && tripleN;
        break;
      }
      case FrgType::CHO:
        // A carbon whose two bonds are both double, as in O=C=O, is not counted.
        count += zi == 6 && ni <= 2 && dblO > 0 && !(ni == 2 && c[0].second == 2 && c[1].second == 2);
        break;
      case FrgType::COX: {
        bool halogen = false;
        for (auto [b, t] : c) halogen = halogen || z(b) == 17 || z(b) == 35 || z(b) == 53;
        count += zi == 6 && ni <= 3 && dblO > 0 && halogen;
        break;
      }
      case FrgType::AnySO: count += zi == 16 && ni <= 3 && dblO > 0; break;
      case FrgType::OCH3:
        count += zi == 8 && ni == 2 &&
                 ((z(c[0].first) == 6 && nb(c[0].first) == 1) || (z(c[1].first) == 6 && nb(c[1].first) == 1));
        break;
      case FrgType::NO: count += zi == 7 && ni == 2 && dblO > 0; break;
      case FrgType::NNH2:
        if (zi == 7 && ni == 2) {
          auto terminalN = [&](int32_t slot) {
            return z(c[static_cast<std::size_t>(slot)].first) == 7 && nb(c[static_cast<std::size_t>(slot)].first) == 1 &&
                   c[static_cast<std::size_t>(slot)].second < 3;
          };
          // Each slot order is tested separately: a single bond in one slot together with a
          // terminal nitrogen (bond type below 3) in the other. One atom can therefore add up to
          // 2.
          if (c[0].second == 1 && terminalN(1)) ++count;
          if (c[1].second == 1 && terminalN(0)) ++count;
        }
        break;
      default: break;
    }
  }
  return count;
}

// A positive An or Nb requires that atomic number or bond count, a negative one excludes it, and 0
// accepts any. Each nonzero TypB entry needs at least one bond of that type, so {2, 2} is met by a
// single double bond. Matches fill a 1-based list in atom order.
void TCTab::MatchAtomTemplate(int8_t An, int8_t Nb, const BondListType& TypB, AtListType& AtomsMatched) const {
  AtomsMatched = AtListType();
  for (int32_t i = 1; i <= FNumValidAtoms; ++i) {
    const CTElem& a = FAtomEntries[i];
    if (An > 0 && a.AtNum != An) continue;
    if (An < 0 && a.AtNum == -An) continue;
    const int32_t n = GetNBonds(i);
    if (Nb > 0 && n != Nb) continue;
    if (Nb < 0 && n == -Nb) continue;
    bool ok = true;
    for (int32_t k = 1; k <= MaxConn && ok; ++k) {
      if (TypB[k] == 0) continue;
      bool found = false;
      ForEachConn(a, [&](int32_t, int32_t t) { found = found || t == TypB[k]; });
      ok = found;
    }
    if (ok) AtomsMatched.AtList[++AtomsMatched.NrAtoms] = i;
  }
}

// ---------------------------------------------------------------- substructure search

bool TCTab::SumForContained(const TCTab* CTabSmall) const {
  // Necessary-condition check: for every element, the small table must not have more atoms of it
  // than this one. A small table with two N against one N here leaves a count of -1 and fails.
  if (!CTabSmall || CTabSmall->FNumValidAtoms > FNumValidAtoms) return false;
  struct Slot {
    bool Used = false;
    int32_t AtNum = 0;
    int32_t Count = 0;
  };
  std::array<Slot, 30> slots{};
  // Tallies go into up to 30 distinct atomic numbers; once all slots are in use, a new number is
  // not tallied.
  auto count = [&](int32_t z, int32_t d) {
    for (Slot& s : slots) {
      if (s.Used && s.AtNum == z) {
        s.Count += d;
        return;
      }
      if (!s.Used) {
        s = {true, z, d};
        return;
      }
    }
  };
  for (int32_t i = 1; i <= FNumValidAtoms; ++i) count(FAtomEntries[i].AtNum, 1);
  for (int32_t i = 1; i <= CTabSmall->FNumValidAtoms; ++i) count(CTabSmall->FAtomEntries[i].AtNum, -1);
  for (const Slot& s : slots)
    if (s.Count < 0) return false;
  return true;
}

namespace {

constexpr int32_t MaxArrangement = 10;

// The next arrangement of distinct values 1..m at positions 1..k (odometer order).
void NextArr(std::array<int32_t, MaxArrangement + 1>& p, int32_t k, int32_t m) {
  // Odometer over k-permutations of 1..m that wraps after the last one. Starting from the
  // identity, m!/(m-k)! calls visit each arrangement once and end on the identity; for k = 1, m =
  // 3 the values are 2, 3, 1.
  if (k == 0) return;
  auto taken = [&](int32_t v) {
    for (int32_t i = 1; i < k; ++i)
      if (p[static_cast<std::size_t>(i)] == v) return true;
    return false;
  };
  auto& pk = p[static_cast<std::size_t>(k)];
  do ++pk;
  while (taken(pk));
  // Overflow at position k: the digit restarts, the next digit to the left advances, and the digit
  // then takes the smallest value the left part leaves free.
  if (pk > m) {
    pk = 1;
    NextArr(p, k - 1, m);
    while (taken(pk)) ++pk;
  }
}

// Maps the atoms of S (the query) onto the atoms of L along a depth-first tree. Stack holds the
// S-to-L pairs of the current path, and OnStack marks the S atoms on that path. Matched marks the
// L atoms of the mapping.
struct TSubMatcher {
  const TCTab& L;
  const TCTab& S;
  bool CompareBonds;
  AtFlagType& Matched;
  const std::string& Trace;
  std::vector<std::pair<int32_t, int32_t>> Stack;  // (atom of S, atom of L)
  std::array<bool, MaxAtoms + 1> OnStack{};

  void Log(const std::string& line) const {
    if (!Trace.empty()) AppendToTextFile(Trace, line);
  }

  void Reset() {
    Stack.clear();
    OnStack.fill(false);
    Matched.Fill(0);
  }

  static std::vector<int32_t> Neighbours(const TCTab& t, int32_t a, int32_t except) {
    std::vector<int32_t> v;
    for (int32_t j = 1; j <= MaxConn; ++j) {
      const int32_t b = t.GetConnTo(a, j);
      if (b == 0) break;
      if (b != except) v.push_back(b);
    }
    return v;
  }

  bool Match(int32_t prevL, int32_t prevS, int32_t l, int32_t s) {
    if (!Trace.empty())
      Log("level=" + std::to_string(Stack.size()) + "  " + std::to_string(prevL) + " " + std::to_string(prevS) + " " +
          std::to_string(l) + " " + std::to_string(s));
    // Both atoms must be in range and have the same element. Below, the L atom must also carry all
    // nonzero attribute bits of the S atom, have at least as many bonds, and, with CompareBonds,
    // give the same CheckConnect result for the bond it was reached by.
    bool ok = l >= 1 && l <= L.NAtoms() && s >= 1 && s <= S.NAtoms() && L.GetAtNum(l) == S.GetAtNum(s);
    if (ok) {
      const int32_t as = S.GetAttrib(s);
      if (as != 0 && (L.GetAttrib(l) & as) != as) ok = false;
    }
    if (ok && L.GetNBonds(l) < S.GetNBonds(s)) ok = false;
    if (ok && CompareBonds && prevS != 0 && S.CheckConnect(prevS, s) != L.CheckConnect(prevL, l)) ok = false;
    bool ringClosed = false;
    if (ok) {
      for (int32_t j = 1; j <= MaxConn && ok; ++j) {
        const int32_t c = S.GetConnTo(s, j);
        if (c == 0) break;
        // An S neighbour already on the path closes a ring. The L atom paired with it must be
        // bonded to l, or the match fails.
        if (c == prevS || !OnStack[static_cast<std::size_t>(c)]) continue;
        int32_t paired = 0;
        for (auto it = Stack.rbegin(); it != Stack.rend(); ++it)
          if (it->first == c) {
            paired = it->second;
            break;
          }
        if (L.CheckConnect(l, paired) == 0)
          ok = false;
        else
          ringClosed = true;
      }
    }
    if (!Trace.empty()) Log(BoolToStr(ok, 1) + " " + BoolToStr(ringClosed, 1));
    if (!ok) {
      Log("final: F");
      Log("--------------");
      return false;
    }
    OnStack[static_cast<std::size_t>(s)] = true;
    Stack.emplace_back(s, l);
    Matched[l] = 1;
    bool result = true;
    const std::vector<int32_t> ls = Neighbours(S, s, prevS);
    const auto k = static_cast<int32_t>(ls.size());
    // After a ring closure no further neighbours are expanded. Otherwise every injective
    // assignment of S's remaining neighbours to L's is tried, m!/(m-k)! trials in all (6 for k =
    // 2, m = 3). It fails when L has fewer than k neighbours or more than MaxArrangement.
    if (k > 0 && !ringClosed) {
      const std::vector<int32_t> ll = Neighbours(L, l, prevL);
      const auto m = static_cast<int32_t>(ll.size());
      result = false;
      if (k <= m && m <= MaxArrangement) {
        std::array<int32_t, MaxArrangement + 1> p{};
        for (int32_t i = 1; i <= MaxArrangement; ++i) p[static_cast<std::size_t>(i)] = i;
        int64_t trials = 1;
        for (int32_t i = 0; i < k; ++i) trials *= m - i;
        for (int64_t t = 0; t < trials && !result; ++t) {
          NextArr(p, k, m);
          bool all = true;
          for (int32_t i = 1; i <= k && all; ++i)
            all = Match(l, s, ll[static_cast<std::size_t>(p[static_cast<std::size_t>(i)] - 1)],
                        ls[static_cast<std::size_t>(i - 1)]);
          result = all;
        }
      }
    }
    // The pair leaves the path, so that sibling branches see only their own ancestors.
    OnStack[static_cast<std::size_t>(s)] = false;
    Stack.pop_back();
    // A successful match keeps l marked, so that Matched ends up holding the L atoms of the whole
    // mapping.
    if (!result) Matched[l] = 0;
    Log(std::string("final: ") + (result ? "T" : "F"));
    Log("--------------");
    return result;
  }
};

}  // namespace

bool TCTab::SearchSubStruc(const TCTab* CTabSmall, AtFlagType& MatchedAtoms, bool CompareBonds) const {
  MatchedAtoms.Fill(0);
  // Quick rejections: the element counts must fit, and this table needs at least as many
  // independent rings as the query.
  if (!CTabSmall || !SumForContained(CTabSmall) || RingsInMolecule() < CTabSmall->RingsInMolecule()) return false;
  const int32_t ns = CTabSmall->NAtoms();
  if (ns == 0) return false;
  int32_t start = ns;
  // Picks the first query atom that is not carbon among atoms 1..ns-1, falling back to ns.
  // Starting from a rarer element means fewer L atoms are tried.
  for (int32_t i = 1; i < ns; ++i)
    if (CTabSmall->GetAtNum(i) != 6) {
      start = i;
      break;
    }
  TSubMatcher m{*this, *CTabSmall, CompareBonds, MatchedAtoms, SubStrucTraceFile(), {}, {}};
  bool result = false;
  // If the chosen start is still carbon, query atom 1 is tried against every L atom. Otherwise the
  // start atom is tried only against L atoms of its own element.
  if (CTabSmall->GetAtNum(start) == 6) {
    for (int32_t l = 1; l <= FNumValidAtoms && !result; ++l) {
      // Each start begins with an empty path and no matched atoms.
      m.Reset();
      result = m.Match(0, 0, l, 1);
    }
  } else {
    const int32_t z = CTabSmall->GetAtNum(start);
    for (int32_t l = 1; l <= FNumValidAtoms && !result; ++l) {
      if (FAtomEntries[l].AtNum != z) continue;
      m.Reset();
      result = m.Match(0, 0, l, start);
    }
  }
  // A failed search leaves no marks behind.
  if (!result) MatchedAtoms.Fill(0);
  return result;
}

}  // namespace qyr
