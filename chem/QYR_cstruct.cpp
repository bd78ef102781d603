// The connection table: atoms, bonds, hydrogen counts, formula, CAS number, geometry,
// copying and merging.
#include "chem/QYR_cstruct.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <type_traits>
#include <vector>

#include "base/QYR_univconst.h"
#include "chem/QYR_CData.h"
#include "internal/QYR_eigen.h"
#include "math/QYR_math2.h"
#include "math/QYR_matrix.h"

namespace qyr {

// Resets every field, the display attribute included, to the record's default values.
void ClearCTElem(CTElem& AtomRec) { AtomRec = CTElem(); }

TCTab::TCTab(TComponent* AOwner) : TComponent(AOwner) {
  // All MaxAtoms slots are cleared, not only the valid ones.
  for (int32_t i = 1; i <= MaxAtoms; ++i) ClearCTElem(FAtomEntries[i]);
}

void TCTab::Clear() {
  FNumValidAtoms = 0;
  FStrucName.clear();
  FCoordUnit = CoordUnitType::cuUnknown;
  FCASNr = 0;
  // All slots are reset, display attributes included, and a single change notice goes out at the
  // end.
  for (int32_t i = 1; i <= MaxAtoms; ++i) ClearCTElem(FAtomEntries[i]);
  Changed();
}

void TCTab::Changed() { NotifyChange(this); }

void TCTab::SetNAtoms(int32_t Value) {
  // Only the count changes: slots above it keep their data, no bond list is touched and no change
  // notice is sent.
  if (Value >= 0 && Value <= MaxAtoms) FNumValidAtoms = Value;
}

// ---------------------------------------------------------------- accessors

int32_t TCTab::GetAtNum(int32_t AtIx) const { return ValidAtom(AtIx) ? FAtomEntries[AtIx].AtNum : 0; }
int32_t TCTab::GetAtWeight(int32_t AtIx) const { return ValidAtom(AtIx) ? FAtomEntries[AtIx].AtWeight : 0; }
int32_t TCTab::GetAtFlag(int32_t AtIx) const { return ValidAtom(AtIx) ? FAtomEntries[AtIx].AtFlag : 0; }
int32_t TCTab::GetAttrib(int32_t AtIx) const { return ValidAtom(AtIx) ? FAtomEntries[AtIx].Attrib : 0; }
int32_t TCTab::GetCharge(int32_t AtIx) const { return ValidAtom(AtIx) ? FAtomEntries[AtIx].Charge : 0; }

int32_t TCTab::GetConnTo(int32_t AtIx, int32_t ConnIx) const {
  return ValidAtom(AtIx) && BondListType::InRange(ConnIx) ? FAtomEntries[AtIx].ConnTo[ConnIx] : 0;
}

int32_t TCTab::GetTypConn(int32_t AtIx, int32_t ConnIx) const {
  return ValidAtom(AtIx) && BondListType::InRange(ConnIx) ? FAtomEntries[AtIx].TypConn[ConnIx] : 0;
}

float TCTab::GetCoords(int32_t AtIx, int32_t DimIx) const {
  return ValidAtom(AtIx) && DimIx >= 1 && DimIx <= 3 ? FAtomEntries[AtIx].Coords[DimIx] : 0.0f;
}

CTElem TCTab::GetAtomEntries(int32_t AtIx) const { return ValidAtom(AtIx) ? FAtomEntries[AtIx] : CTElem(); }

int32_t TCTab::GetNBonds(int32_t AtIx) const {
  if (!ValidAtom(AtIx)) return 0;
  int32_t n = 0;
  // Counts every non-empty slot, without stopping at the first empty one as CheckConnect and
  // NrHAtoms do. The two agree only while lists are packed from slot 1, which DropFromList and
  // DeleteAtom keep.
  for (int32_t j = 1; j <= MaxConn; ++j)
    if (FAtomEntries[AtIx].ConnTo[j] != 0) ++n;
  return n;
}

namespace {

// Stores Value in an atom's field: true when that changed it.  A setter given the value
// held tells nobody, so that a handler which writes what is there does not hear itself
// without end.
// Two values of a field alike: equal, or both not a number (a coordinate read back as it
// is, NaN included, is the value held).
template <class T>
bool Same(const T& A, const T& B) {
  if constexpr (std::is_floating_point_v<T>)
    return A == B || (std::isnan(A) && std::isnan(B));
  else
    return A == B;
}

template <class TField, class TValue>
bool Replace(TField& Field, TValue Value) {
  // The value is cast to the field's type before the comparison; the setters' range checks come
  // first.
  const auto v = static_cast<TField>(Value);
  if (Same(Field, v)) return false;
  Field = v;
  return true;
}

// Two atom records alike, field by field as Same takes them.
bool SameAtom(const CTElem& A, const CTElem& B) {
  // The coordinates are compared with Same, then zeroed in the copies, so the record comparison
  // decides on the other fields only.
  CTElem a = A, b = B;
  for (int32_t d = 1; d <= 3; ++d) {
    if (!Same(A.Coords[d], B.Coords[d])) return false;
    a.Coords[d] = b.Coords[d] = 0.0f;
  }
  return a == b;
}

}  // namespace

void TCTab::SetAtNum(int32_t AtIx, int32_t Value) {
  if (!ValidAtom(AtIx) || Value < 1 || Value > MaxAtomicNumber) return;
  // Changed fires only on a real change, so writing the held value again is silent.
  if (Replace(FAtomEntries[AtIx].AtNum, Value)) Changed();
}

void TCTab::SetAtWeight(int32_t AtIx, int32_t Value) {
  if (!ValidAtom(AtIx) || Value < 0 || Value > 65535) return;
  if (Replace(FAtomEntries[AtIx].AtWeight, Value)) Changed();
}

void TCTab::SetAtFlag(int32_t AtIx, int32_t Value) {
  if (!ValidAtom(AtIx) || Value < 0 || Value > 255) return;
  if (Replace(FAtomEntries[AtIx].AtFlag, Value)) Changed();
}

void TCTab::SetAttrib(int32_t AtIx, int32_t Value) {
  if (!ValidAtom(AtIx) || Value < 0 || Value > 255) return;
  if (Replace(FAtomEntries[AtIx].Attrib, Value)) Changed();
}

void TCTab::SetCharge(int32_t AtIx, int32_t Value) {
  if (!ValidAtom(AtIx) || Value < -128 || Value > 127) return;
  if (Replace(FAtomEntries[AtIx].Charge, Value)) Changed();
}

void TCTab::SetConnTo(int32_t AtIx, int32_t ConnIx, int32_t Value) {
  if (!ValidAtom(AtIx) || !BondListType::InRange(ConnIx) || Value < 0 || Value > MaxAtoms) return;
  // Only this atom's list changes. The partner's list is not updated, so a bond set this way is
  // listed on one side only.
  if (Replace(FAtomEntries[AtIx].ConnTo[ConnIx], Value)) Changed();
}

void TCTab::SetTypConn(int32_t AtIx, int32_t ConnIx, int32_t Value) {
  if (!ValidAtom(AtIx) || !BondListType::InRange(ConnIx) || Value < 0 || Value > 255) return;
  if (Replace(FAtomEntries[AtIx].TypConn[ConnIx], Value)) Changed();
}

void TCTab::SetCoords(int32_t AtIx, int32_t DimIx, float Value) {
  if (!ValidAtom(AtIx) || DimIx < 1 || DimIx > 3) return;
  if (Replace(FAtomEntries[AtIx].Coords[DimIx], Value)) Changed();
}

void TCTab::SetAtomEntries(int32_t AtIx, const CTElem& AE) {
  // A record equal to the held one is ignored. Otherwise every field, the display attribute
  // included, is replaced.
  if (!ValidAtom(AtIx) || SameAtom(FAtomEntries[AtIx], AE)) return;
  FAtomEntries[AtIx] = AE;
  Changed();
}

// ---------------------------------------------------------------- atoms and bonds

bool TCTab::AddAtom(const CTElem& AtomRec) {
  // A full table returns false and changes nothing.
  if (FNumValidAtoms >= MaxAtoms) return false;
  ++FNumValidAtoms;
  CTElem& a = FAtomEntries[FNumValidAtoms];
  // The record's display attribute is not copied; the slot keeps its own.
  a.AtNum = AtomRec.AtNum;
  a.Coords = AtomRec.Coords;
  a.Charge = AtomRec.Charge;
  a.AtWeight = AtomRec.AtWeight;
  a.AtFlag = AtomRec.AtFlag;
  a.Attrib = AtomRec.Attrib;
  for (int32_t j = 1; j <= MaxConn; ++j)
    if (AtomRec.ConnTo[j] != 0) EnterConn(FNumValidAtoms, AtomRec.ConnTo[j], AtomRec.TypConn[j]);
  return true;
}

void TCTab::EnterConn(int32_t AtIx, int32_t Connto, int32_t TypConn) {
  // The range checks use MaxAtoms, not the valid count, so a bond to an atom not yet added can be
  // entered.
  if (AtIx < 1 || AtIx > MaxAtoms || Connto < 1 || Connto > MaxAtoms || TypConn < 0 || TypConn > 255) return;
  CTElem& a = FAtomEntries[AtIx];
  // Scans up to the first empty slot. An existing partner only gets its type replaced and a new
  // one takes that slot. A list full with MaxConn partners drops the bond without notice.
  for (int32_t j = 1; j <= MaxConn; ++j) {
    if (a.ConnTo[j] == Connto) {
      a.TypConn[j] = static_cast<uint8_t>(TypConn);
      return;
    }
    if (a.ConnTo[j] == 0) {
      a.ConnTo[j] = static_cast<uint8_t>(Connto);
      a.TypConn[j] = static_cast<uint8_t>(TypConn);
      return;
    }
  }
}

namespace {

// Removes every slot naming atom b from the list and packs the used slots from slot 1;
// true when a slot naming b went.
bool DropFromList(CTElem& a, int32_t b) {
  // Example: list 3, 0, 5, 3 with b = 3 becomes 5, 0, 0, 0 and returns true.
  bool removed = false;
  int32_t w = 1;
  for (int32_t j = 1; j <= MaxConn; ++j) {
    if (a.ConnTo[j] == 0) continue;
    if (a.ConnTo[j] == b) {
      removed = true;
      continue;
    }
    a.ConnTo[w] = a.ConnTo[j];
    a.TypConn[w] = a.TypConn[j];
    ++w;
  }
  for (; w <= MaxConn; ++w) {
    a.ConnTo[w] = 0;
    a.TypConn[w] = 0;
  }
  return removed;
}

}  // namespace

bool TCTab::MakeConnection(int32_t At1, int32_t At2, uint8_t CType) {
  if (!ValidAtom(At1) || !ValidAtom(At2)) return false;
  // A non-zero type sets or overwrites the bond on both sides and returns true, even when a full
  // list could not take it. Type 0 removes the bond from both sides.
  if (CType != 0) {
    EnterConn(At1, At2, CType);
    EnterConn(At2, At1, CType);
    return true;
  }
  bool r1 = DropFromList(FAtomEntries[At1], At2);
  bool r2 = DropFromList(FAtomEntries[At2], At1);
  return r1 || r2;
}

void TCTab::MakeSymmetricConnections() {
  for (int32_t i = 1; i <= FNumValidAtoms; ++i)
    for (int32_t j = 1; j <= MaxConn; ++j) {
      const int32_t b = FAtomEntries[i].ConnTo[j];
      // Stops at the first empty slot, so lists must be packed.
      if (b == 0) break;
      // The reverse entry takes this side's type, and atoms are visited in order. So when atoms 1
      // and 2 list each other with types 1 and 2, atom 2's entry becomes 1 and is then copied
      // back: the lower-numbered atom's type wins.
      if (ValidAtom(b)) EnterConn(b, i, FAtomEntries[i].TypConn[j]);
    }
}

// Only At1's list is read. If At2 appears twice, the last slot's type is returned; 0 means no bond
// or an At1 that is not valid.
uint8_t TCTab::CheckConnect(int32_t At1, int32_t At2) const {
  if (!ValidAtom(At1)) return 0;
  uint8_t t = 0;
  const CTElem& a = FAtomEntries[At1];
  for (int32_t j = 1; j <= MaxConn && a.ConnTo[j] != 0; ++j)
    if (a.ConnTo[j] == At2) t = a.TypConn[j];
  return t;
}

void TCTab::DeleteAtom(int32_t AtomNr) {
  if (!ValidAtom(AtomNr)) return;
  const CTElem del = FAtomEntries[AtomNr];
  // Re-links that found no free slot: (atom, partner it could not take).
  std::vector<std::pair<int32_t, int32_t>> dropped;
  // 1. Neighbours of the deleted atom are bonded to its other neighbours.
  for (int32_t i = 1; i <= FNumValidAtoms; ++i) {
    if (i == AtomNr) continue;
    CTElem& a = FAtomEntries[i];
    for (int32_t j = 1; j <= MaxConn; ++j) {
      if (a.ConnTo[j] != AtomNr) continue;
      a.ConnTo[j] = 0;
      a.TypConn[j] = 0;
      // Each other neighbour m of the deleted atom is bonded to i with the deleted bond's type, so
      // deleting atom 2 of a chain 1-2-3 leaves 1-3. Slot j was just freed, so at least the first
      // re-link fits.
      for (int32_t k = 1; k <= MaxConn; ++k) {
        const int32_t m = del.ConnTo[k];
        if (m == 0 || m == i) continue;
        bool placed = false;
        for (int32_t f = 1; f <= MaxConn && !placed; ++f)
          if (a.ConnTo[f] == 0) {
            a.ConnTo[f] = static_cast<uint8_t>(m);
            a.TypConn[f] = del.TypConn[k];
            placed = true;
          }
        if (!placed) dropped.emplace_back(i, m);
      }
    }
  }
  // 2. The last atom takes the freed number (keeping the slot's display attribute).
  const int32_t last = FNumValidAtoms;
  // Deleting the last atom needs no move.
  if (last != AtomNr) {
    const CTElem& src = FAtomEntries[last];
    CTElem& dst = FAtomEntries[AtomNr];
    dst.ConnTo = src.ConnTo;
    dst.TypConn = src.TypConn;
    dst.AtNum = src.AtNum;
    dst.AtWeight = src.AtWeight;
    dst.Charge = src.Charge;
    dst.AtFlag = src.AtFlag;
    dst.Attrib = src.Attrib;
    dst.Coords = src.Coords;
  }
  // 3. References to the old last number follow it.
  --FNumValidAtoms;
  // Runs after the decrement, so only the remaining atoms are renumbered; the old last slot is
  // cleared next.
  for (int32_t i = 1; i <= FNumValidAtoms; ++i)
    for (int32_t j = 1; j <= MaxConn; ++j)
      if (FAtomEntries[i].ConnTo[j] == last) FAtomEntries[i].ConnTo[j] = static_cast<uint8_t>(AtomNr);
  ClearCTElem(FAtomEntries[last]);
  // A re-link dropped for want of a slot on one side is taken back on the other, so that
  // no bond is left listed by one of its atoms only.
  for (auto [i, m] : dropped) {
    // The pair was recorded with the old numbers, so the moved atom is translated to its new one.
    if (i == last) i = AtomNr;
    if (m == last) m = AtomNr;
    bool listed = false;
    for (int32_t j = 1; j <= MaxConn; ++j) listed = listed || FAtomEntries[i].ConnTo[j] == m;
    if (!listed) DropFromList(FAtomEntries[m], i);
  }
  // 4. Tidying: no atom twice in one list, used slots packed from slot 1.
  for (int32_t i = 1; i <= FNumValidAtoms; ++i) {
    CTElem& a = FAtomEntries[i];
    // A re-linked partner can already have been a neighbour, so duplicates are removed, keeping
    // the first slot.
    for (int32_t j = 1; j < MaxConn; ++j)
      if (a.ConnTo[j] != 0)
        for (int32_t k = j + 1; k <= MaxConn; ++k)
          if (a.ConnTo[k] == a.ConnTo[j]) {
            a.ConnTo[k] = 0;
            a.TypConn[k] = 0;
          }
    // With b = 0 nothing matches, so this call only packs the list.
    DropFromList(a, 0);
  }
}

void TCTab::RemoveHydrogen() {
  int32_t i = 1;
  while (i <= FNumValidAtoms) {
    // After a deletion the last atom sits at i, so i is checked again rather than advanced. For H,
    // C, H the first H goes, the last H moves to 1 and goes too, and carbon ends at 1.
    if (FAtomEntries[i].AtNum == 1)
      DeleteAtom(i);
    else
      ++i;
  }
}

int32_t TCTab::MaxNBonds(int32_t& AtIx) const {
  // AtIx is written only when some atom has a bond; with none the result is 0 and AtIx keeps its
  // value. A tie goes to the lower number.
  int32_t best = 0;
  for (int32_t i = 1; i <= FNumValidAtoms; ++i) {
    int32_t n = GetNBonds(i);
    if (n > best) {
      best = n;
      AtIx = i;
    }
  }
  return best;
}

bool TCTab::ContainsUnconnectedAtom() const {
  for (int32_t i = 1; i <= FNumValidAtoms; ++i)
    if (GetNBonds(i) == 0) return true;
  return false;
}

int32_t TCTab::AtomCount(uint8_t AtNum) const {
  int32_t n = 0;
  for (int32_t i = 1; i <= FNumValidAtoms; ++i)
    if (FAtomEntries[i].AtNum == AtNum) ++n;
  return n;
}

int32_t TCTab::FindNextEndAtom(int32_t AtIx) const {
  // AtIx itself is tested, so pass a found end atom plus 1 to continue past it. The result is 0
  // when none remains.
  for (int32_t i = std::max(AtIx, 1); i <= FNumValidAtoms; ++i)
    if (GetNBonds(i) == 1) return i;
  return 0;
}

// ---------------------------------------------------------------- hydrogens, formula

namespace {

int32_t StandardValence(int32_t z) {
  switch (z) {
    case 1: case 9: case 17: case 35: case 53: return 1;
    case 5: case 7: case 15: return 3;
    case 6: case 14: case 32: return 4;
    case 8: case 16: return 2;
    // Unlisted elements get 0, so NrHAtoms gives them only the hydrogen atoms bonded to them.
    default: return 0;
  }
}

}  // namespace

int32_t TCTab::NrHAtoms(int32_t AtIx) const {
  if (!ValidAtom(AtIx)) return 0;
  const CTElem& a = FAtomEntries[AtIx];
  if (a.AtNum == 1) return 0;
  int32_t explicitH = 0, aromatic = 0, order = 0;
  for (int32_t j = 1; j <= MaxConn && a.ConnTo[j] != 0; ++j) {
    const int32_t b = a.ConnTo[j];
    if (ValidAtom(b) && FAtomEntries[b].AtNum == 1) ++explicitH;
    // An aromatic bond (type 4) counts as order 1, and the atom gets one extra valence once for
    // all its aromatic bonds. A benzene carbon has 2 + 1 = 3 < 4, so it gets one hydrogen.
    if (a.TypConn[j] == 4) {
      aromatic = 1;
      order += 1;
    } else {
      order += a.TypConn[j];
    }
  }
  // The result is the whole count, listed hydrogens included, because they were taken off through
  // order: carbon with one listed H gives 4 - 1 + 1 = 4. The charge is added, so an unbonded
  // nitrogen with charge +1 gives 3 + 1 = 4.
  const int32_t v = StandardValence(a.AtNum);
  // A large negative charge would take more hydrogens than the valences left give; the
  // hydrogen atoms bonded to the atom are there whatever its charge.
  if (order + aromatic < v) return std::max(v - order - aromatic + explicitH + a.Charge, explicitH);
  // The recursion is shallow: BalancedIsocyanideCarbon calls NrHAtoms only on a one-bond carbon,
  // and a carbon returns from it at once with 0.
  if (BalancedIsocyanideCarbon(AtIx) != 0) return explicitH - 1;
  if (a.AtNum == 15 && order == 4) return explicitH + 1;
  return explicitH;
}

// The terminal carbon of an isocyanide R-N#C gets a hydrogen by the valence rule; its
// nitrogen, the carbon's only neighbour, takes it back, so that the sum over the atoms is
// right.  Only a neutral nitrogen does: a charged one (R-N+#CH, the C#N+-O- of a nitrile
// oxide) is counted as it stands.  A nitrogen with no other neighbour (cyanide, HCN) or a
// carbon that got none has nothing to balance.  The carbon lists one atom only, so no two
// nitrogens take back its hydrogen.
int32_t TCTab::BalancedIsocyanideCarbon(int32_t AtIx) const {
  if (!ValidAtom(AtIx)) return 0;
  const CTElem& a = FAtomEntries[AtIx];
  if (a.AtNum != 7 || a.Charge != 0) return 0;
  // Counts neighbours up to the first empty slot.
  int32_t neighbours = 0;
  while (neighbours < MaxConn && a.ConnTo[neighbours + 1] != 0) ++neighbours;
  if (neighbours < 2) return 0;
  for (int32_t j = 1; j <= neighbours; ++j) {
    const int32_t b = a.ConnTo[j];
    if (a.TypConn[j] == 3 && ValidAtom(b) && FAtomEntries[b].AtNum == 6 && GetNBonds(b) == 1 &&
        CheckConnect(b, AtIx) != 0 && NrHAtoms(b) > 0)
      return b;
  }
  return 0;
}

int32_t TCTab::CalcMissingH() const {
  int32_t n = 0;
  // Hydrogen atoms give 0 themselves, and each heavy atom's count includes its listed hydrogens.
  // The sum is therefore the molecule's whole hydrogen count, not only the implicit ones.
  for (int32_t i = 1; i <= FNumValidAtoms; ++i) n += NrHAtoms(i);
  return n;
}

bool TCTab::CalcMolecularFormula(TFormulaRec& BForm) const {
  struct Entry {
    int32_t AtNum, Wgt, Cnt;
  };
  std::vector<Entry> list;
  // The hydrogen count includes the hydrogen atoms of the table; those with a mass number
  // of their own (deuterium, tritium) are counted under it, each as often as the hydrogen
  // count takes it (once for each heavy atom that lists it).
  std::vector<Entry> labelled;
  int32_t nLabelled = 0;
  for (int32_t i = 1; i <= FNumValidAtoms; ++i) {
    if (FAtomEntries[i].AtNum == 1) continue;
    for (int32_t j = 1; j <= MaxConn && FAtomEntries[i].ConnTo[j] != 0; ++j) {
      const int32_t b = FAtomEntries[i].ConnTo[j];
      if (!ValidAtom(b) || FAtomEntries[b].AtNum != 1) continue;
      const int32_t m = FAtomEntries[b].AtWeight;
      // Mass 0 or 1 means ordinary hydrogen, which stays in the plain count.
      if (m == 0 || m == 1) continue;
      ++nLabelled;
      auto e = std::find_if(labelled.begin(), labelled.end(), [m](const Entry& x) { return x.Wgt == m; });
      if (e != labelled.end())
        ++e->Cnt;
      else
        labelled.push_back({1, m, 1});
    }
  }
  // Example: CH3-O with a mass-2 hydrogen listed by the oxygen gives a total of 4 with one
  // labelled, so H3 plus one entry of mass 2.
  const int32_t h = CalcMissingH() - nLabelled;
  if (h > 0) list.push_back({1, 1, h});
  for (const Entry& e : labelled) {
    if (static_cast<int32_t>(list.size()) >= MaxFormulaEntries) return false;
    list.push_back(e);
  }
  for (int32_t i = 1; i <= FNumValidAtoms; ++i) {
    const CTElem& a = FAtomEntries[i];
    if (a.AtNum == 1) continue;
    bool found = false;
    // Heavy atoms are grouped by element and mass number. So carbons of mass 12 and 13 are
    // separate entries, and so is an atom whose mass number is 0.
    for (Entry& e : list)
      if (e.AtNum == a.AtNum && e.Wgt == a.AtWeight) {
        ++e.Cnt;
        found = true;
        break;
      }
    if (!found) {
      // More than 20 distinct entries fail and leave BForm as it was.
      if (static_cast<int32_t>(list.size()) >= MaxFormulaEntries) return false;
      list.push_back({a.AtNum, a.AtWeight, 1});
    }
  }
  TFormulaRec r;
  std::vector<bool> used(list.size(), false);
  auto put = [&](std::size_t k) {
    ++r.FLeng;
    r.AtNum[r.FLeng] = static_cast<uint8_t>(list[k].AtNum);
    r.AtWgt[r.FLeng] = static_cast<uint16_t>(list[k].Wgt);
    // Counts above 65535 are held at 65535.
    r.AtCnt[r.FLeng] = static_cast<uint16_t>(std::min(list[k].Cnt, 65535));
    used[k] = true;
  };
  // The order is C, H, N, O, S, P, F, Cl, Br, I, then the other elements in order of first
  // appearance. Labelled hydrogens follow plain H in the hydrogen pass. Ethanol without listed H
  // gives C2 H6 O1.
  for (int32_t z : {6, 1, 7, 8, 16, 15, 9, 17, 35, 53})
    for (std::size_t k = 0; k < list.size(); ++k)
      if (list[k].AtNum == z) put(k);
  for (std::size_t k = 0; k < list.size(); ++k)
    if (!used[k]) put(k);
  BForm = r;
  return true;
}

double TCTab::CalcChemMolWeight() const {
  // Only average weights are used, so labelled hydrogens and heavy atoms' mass numbers do not
  // change the result.
  double w = CalcMissingH() * ChemAtWeight(1);
  for (int32_t i = 1; i <= FNumValidAtoms; ++i)
    if (FAtomEntries[i].AtNum != 1) w += ChemAtWeight(FAtomEntries[i].AtNum);
  return w;
}

// ---------------------------------------------------------------- CAS number

std::string TCTab::GetCASNr() const { return FormatCASNr(FCASNr); }

// A number that does not read, or the one held, changes nothing and tells no one.
void TCTab::SetCASNr(const std::string& s) {
  int64_t v = 0;
  if (!ConvertStrToCASNr(s, v) || v == FCASNr) return;
  FCASNr = v;
  Changed();
}

// The qyr:: qualification calls the namespace function, which this member's name would otherwise
// hide.
bool TCTab::CheckCASNr(int64_t CASNr) const { return qyr::CheckCASNr(CASNr); }

// ---------------------------------------------------------------- geometry

bool TCTab::GetCoordsPresent() const {
  for (int32_t i = 1; i <= FNumValidAtoms; ++i)
    for (int32_t d = 1; d <= 3; ++d)
      if (FAtomEntries[i].Coords[d] != 0.0f) return true;
  return false;
}

void TCTab::SetCoordsPresent(bool Value) {
  // Only false does anything: it zeroes the valid atoms' coordinates and notifies, and only if any
  // coordinate was non-zero.
  if (Value || !GetCoordsPresent()) return;
  for (int32_t i = 1; i <= FNumValidAtoms; ++i) FAtomEntries[i].Coords.Fill(0.0f);
  Changed();
}

void TCTab::CalcMolCenter(double& spx, double& spy, double& spz) const {
  spx = spy = spz = 0.0;
  // An empty table gives the origin without dividing by zero.
  if (FNumValidAtoms == 0) return;
  for (int32_t i = 1; i <= FNumValidAtoms; ++i) {
    spx += FAtomEntries[i].Coords[1];
    spy += FAtomEntries[i].Coords[2];
    spz += FAtomEntries[i].Coords[3];
  }
  spx /= FNumValidAtoms;
  spy /= FNumValidAtoms;
  spz /= FNumValidAtoms;
}

double TCTab::CalcMolExtents(double& MinX, double& MinY, double& MaxX, double& MaxY, double& CentX,
                             double& CentY) const {
  // Fewer than two atoms give a fixed frame of 1..10000 by 1..7000, centred at (5000, 3500), with
  // mean length 0.
  if (FNumValidAtoms < 2) {
    MinX = 1;
    MaxX = 10000;
    MinY = 1;
    MaxY = 7000;
    CentX = 5000;
    CentY = 3500;
    return 0.0;
  }
  // The minima start at 10000 and 7000 and the maxima at 0, so the results always take in those
  // values. Atoms all at x > 10000 still give MinX = 10000, and atoms all at x < 0 give MaxX = 0.
  MinX = 10000;
  MinY = 7000;
  MaxX = 0;
  MaxY = 0;
  float sx = 0.0f, sy = 0.0f;
  double lengths = 0.0;
  int32_t pairs = 0;
  for (int32_t i = 1; i <= FNumValidAtoms; ++i) {
    const CTElem& a = FAtomEntries[i];
    const double x = a.Coords[1], y = a.Coords[2];
    MinX = std::min(MinX, x);
    MinY = std::min(MinY, y);
    MaxX = std::max(MaxX, x);
    MaxY = std::max(MaxY, y);
    sx += a.Coords[1];
    sy += a.Coords[2];
    for (int32_t j = 1; j <= MaxConn && a.ConnTo[j] != 0; ++j) {
      const int32_t b = a.ConnTo[j];
      if (!ValidAtom(b)) continue;
      // Lengths are measured in the x-y plane. A bond listed by both atoms is counted twice, which
      // leaves the mean unchanged.
      lengths += std::hypot(x - FAtomEntries[b].Coords[1], y - FAtomEntries[b].Coords[2]);
      ++pairs;
    }
  }
  CentX = sx / static_cast<float>(FNumValidAtoms);
  CentY = sy / static_cast<float>(FNumValidAtoms);
  return pairs > 0 ? lengths / pairs : 0.0;
}

int32_t TCTab::FindAtomInBox(double x, double y, double z, double XRange, double YRange, double ZRange) const {
  // Scans from the highest number down, so among overlapping atoms the one added last is found.
  // The result is -1 when none is found, not 0.
  for (int32_t i = FNumValidAtoms; i >= 1; --i) {
    const CTElem& a = FAtomEntries[i];
    if (std::fabs(x - a.Coords[1]) <= XRange && std::fabs(y - a.Coords[2]) <= YRange &&
        std::fabs(z - a.Coords[3]) <= ZRange)
      return i;
  }
  return -1;
}

void TCTab::FindClosestAtom(double x, double y, double z, int32_t& ClosestAtom, double& Dist) const {
  ClosestAtom = 0;
  Dist = static_cast<double>(uc_MaxDouble);
  for (int32_t i = 1; i <= FNumValidAtoms; ++i) {
    const CTElem& a = FAtomEntries[i];
    const double dx = x - a.Coords[1], dy = y - a.Coords[2], dz = z - a.Coords[3];
    const double d = std::sqrt(dx * dx + dy * dy + dz * dz);
    // The test is strict, so on a tie the lower number stays. With no atoms, ClosestAtom is 0 and
    // Dist is uc_MaxDouble.
    if (d < Dist) {
      Dist = d;
      ClosestAtom = i;
    }
  }
}

void TCTab::RotateWithPCA() {
  if (FNumValidAtoms < 1) return;
  std::unique_ptr<TMatrix> m(new TMatrix(nullptr));
  if (!m->Resize(3, FNumValidAtoms)) return;
  for (int32_t j = 1; j <= FNumValidAtoms; ++j) {
    m->SetElem(1, j, FAtomEntries[j].Coords[1]);
    m->SetElem(2, j, FAtomEntries[j].Coords[2]);
    // z is set to 0, so only the x-y positions enter the decomposition.
    m->SetElem(3, j, 0.0);
  }
  // The decomposition of this call, not the process's last one, which another thread may
  // have replaced meanwhile.
  detail::TEigenResult pca;
  if (!detail::CalcPrincCompInto(m.get(), 1, 3, 1, FNumValidAtoms, 1, true, pca)) return;
  // The array is 1-based like the matrix; row and column 0 are unused.
  double ev[4][4];
  for (int32_t i = 1; i <= 3; ++i)
    for (int32_t k = 1; k <= 3; ++k) ev[i][k] = pca.Get(i, k);
  for (int32_t j = 1; j <= FNumValidAtoms; ++j)
    for (int32_t i = 1; i <= 3; ++i) {
      double s = 0.0;
      for (int32_t k = 1; k <= 3; ++k) s += m->Elem(k, j) * ev[i][k];
      // New coordinate i is the sum of the atom's (x, y, 0) times row i of the eigenvectors,
      // rounded to a whole number, so 12.6 becomes 13. A non-finite value becomes 0.
      FAtomEntries[j].Coords[i] = std::isfinite(s) ? static_cast<float>(std::nearbyint(s)) : 0.0f;
    }
}

// ---------------------------------------------------------------- copying, merging

void TCTab::CopyFrom(const TCTab* CTabSource) {
  if (!CTabSource) return;
  if (CTabSource != this) {
    FNumValidAtoms = CTabSource->FNumValidAtoms;
    FStrucName = CTabSource->FStrucName;
    FCoordUnit = CTabSource->FCoordUnit;
    FCASNr = CTabSource->FCASNr;
    for (int32_t i = 1; i <= MaxAtoms; ++i) {
      // Each slot keeps this table's display attribute. Every other field, bonds included, comes
      // from the source, for all MaxAtoms slots.
      const int32_t keep = FAtomEntries[i].AtDispAtb;
      FAtomEntries[i] = CTabSource->FAtomEntries[i];
      FAtomEntries[i].AtDispAtb = keep;
    }
  }
  // The notice goes out even when copying from itself or when nothing differed.
  Changed();
}

void TCTab::JoinFragment(const TCTab* CTabSource) {
  if (!CTabSource) return;
  // No change notice is sent by either fragment merge.
  const int32_t n = CTabSource->FNumValidAtoms;
  // A private copy: the source may be this table itself.
  const TOneBased<CTElem, MaxAtoms> src = CTabSource->FAtomEntries;
  std::vector<int32_t> map(static_cast<std::size_t>(n) + 1, 0);
  int32_t next = FNumValidAtoms;
  // Example: this table has 5 atoms, with atom 4 flagged 7. Source atom 1, flagged 7, maps to 4,
  // and unflagged source atom 2 maps to 6.
  for (int32_t s = 1; s <= n; ++s) {
    const uint8_t flag = src[s].AtFlag;
    int32_t target = 0;
    // The anchor is the highest-numbered atom of this table with the same flag, because later
    // matches overwrite target.
    if (flag != 0)
      for (int32_t t = 1; t <= FNumValidAtoms; ++t)
        if (FAtomEntries[t].AtFlag == flag) target = t;
    // Unflagged atoms, and flagged atoms without an anchor, become new atoms.
    map[static_cast<std::size_t>(s)] = target != 0 ? target : ++next;
  }
  // The join is refused as a whole, before any change, when the new atoms would not fit.
  if (next > MaxAtoms) return;
  const int32_t oldCount = FNumValidAtoms;
  for (int32_t s = 1; s <= n; ++s) {
    CTElem a = src[s];
    BondListType conn, typ;
    int32_t w = 0;
    for (int32_t j = 1; j <= MaxConn; ++j) {
      const int32_t b = a.ConnTo[j];
      // Partners outside the source's atoms are dropped, and the rest are packed from slot 1 under
      // their mapped numbers.
      if (b < 1 || b > n) continue;
      ++w;
      conn[w] = static_cast<uint8_t>(map[static_cast<std::size_t>(b)]);
      typ[w] = a.TypConn[j];
    }
    a.ConnTo = conn;
    a.TypConn = typ;
    const int32_t t = map[static_cast<std::size_t>(s)];
    // New atoms are added in source order, so AddAtom gives each the number the map chose. Bonds
    // to new atoms not yet added are entered ahead, which EnterConn allows.
    if (t > oldCount && t > FNumValidAtoms) {
      AddAtom(a);
    } else {
      CTElem& dst = FAtomEntries[t];
      // An anchor takes the source atom's element, mass and charge, and the source's bonds are
      // added to its list. Its coordinates, flag and attribute stay.
      dst.AtNum = a.AtNum;
      dst.AtWeight = a.AtWeight;
      dst.Charge = a.Charge;
      for (int32_t j = 1; j <= w; ++j) EnterConn(t, conn[j], typ[j]);
    }
  }
}

void TCTab::LinkFragment(const TCTab* CtabSource) {
  if (!CtabSource) return;
  const int32_t n = CtabSource->FNumValidAtoms;
  const int32_t old = FNumValidAtoms;
  // The link is refused as a whole when the atoms would not fit.
  if (old + n > MaxAtoms) return;
  const TOneBased<CTElem, MaxAtoms> src = CtabSource->FAtomEntries;
  for (int32_t s = 1; s <= n; ++s) {
    CTElem a = src[s];
    BondListType conn, typ;
    int32_t w = 0;
    for (int32_t j = 1; j <= MaxConn; ++j) {
      const int32_t b = a.ConnTo[j];
      if (b < 1 || b > n) continue;
      ++w;
      // Source numbers shift by the old count: with 5 atoms here, source bond 1-2 becomes 6-7.
      conn[w] = static_cast<uint8_t>(b + old);
      typ[w] = a.TypConn[j];
    }
    a.ConnTo = conn;
    a.TypConn = typ;
    // The whole record is copied, display attribute included.
    FAtomEntries[old + s] = a;
  }
  FNumValidAtoms = old + n;
  for (int32_t i = 1; i <= old; ++i) {
    const uint8_t flag = FAtomEntries[i].AtFlag;
    if (flag == 0) continue;
    for (int32_t k = old + 1; k <= FNumValidAtoms; ++k)
      if (FAtomEntries[k].AtFlag == flag) {
        // Each old atom with a non-zero flag gets a single bond, entered on both sides, to each
        // new atom with the same flag.
        EnterConn(i, k, 1);
        EnterConn(k, i, 1);
      }
  }
}

uint16_t TCTab::CompareWith(const TCTab* CTabSource) const {
  // The bits below reach 0x3FFF at most, so 0xFFFF for a missing table cannot be a mask.
  if (!CTabSource) return 0xFFFF;
  uint16_t r = 0;
  // Upper-casing covers only a to z, so names differing only in those letters' case compare equal.
  auto upper = [](std::string s) {
    for (char& c : s)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
  };
  if (FNumValidAtoms != CTabSource->FNumValidAtoms) r |= 0x1;
  if (upper(FStrucName) != upper(CTabSource->FStrucName)) r |= 0x2;
  if (FCoordUnit != CTabSource->FCoordUnit) r |= 0x4;
  if (FCASNr != CTabSource->FCASNr) r |= 0x8;
  // All MaxAtoms slots are compared through GetAtomEntries, which gives a blank record past each
  // table's count, so an extra atom sets the bits where it differs from blank. Display attributes
  // are not compared. Example: the same table with one charge changed gives 0x100.
  for (int32_t i = 1; i <= MaxAtoms; ++i) {
    const CTElem a = GetAtomEntries(i), b = CTabSource->GetAtomEntries(i);
    if (a.AtNum != b.AtNum) r |= 0x10;
    if (a.AtWeight != b.AtWeight) r |= 0x20;
    if (a.AtFlag != b.AtFlag) r |= 0x40;
    if (a.Attrib != b.Attrib) r |= 0x80;
    if (a.Charge != b.Charge) r |= 0x100;
    if (a.Coords[1] != b.Coords[1]) r |= 0x200;
    if (a.Coords[2] != b.Coords[2]) r |= 0x400;
    if (a.Coords[3] != b.Coords[3]) r |= 0x800;
    if (a.ConnTo != b.ConnTo) r |= 0x1000;
    if (a.TypConn != b.TypConn) r |= 0x2000;
  }
  return r;
}

void TCTab::ClearAttributes() {
  // Only the valid atoms are cleared, and no change notice is sent.
  for (int32_t i = 1; i <= FNumValidAtoms; ++i) FAtomEntries[i].Attrib = 0;
}

}  // namespace qyr
