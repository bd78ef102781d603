// Small helpers that build connection tables for the chemistry tests.
#pragma once

#include <initializer_list>
#include <string>
#include <tuple>
#include <vector>

#include "chem/QYR_CData.h"
#include "chem/QYR_cstruct.h"

namespace chemtest {

struct B {
  int a, b, type;
};

// Atoms by symbol (mass numbers from the element table), bonds entered on both sides.
inline void Build(qyr::TCTab& t, std::initializer_list<const char*> atoms, std::initializer_list<B> bonds) {
  t.Clear();
  for (const char* s : atoms) {
    qyr::CTElem e;
    e.AtNum = static_cast<uint8_t>(qyr::AtomicNumber(s));
    e.AtWeight = static_cast<uint16_t>(qyr::IntAtWeight(e.AtNum));
    t.AddAtom(e);
  }
  for (const B& b : bonds) t.MakeConnection(b.a, b.b, static_cast<uint8_t>(b.type));
}

// A ring of n carbons with the given bond type, atoms 1..n.
inline void Ring(qyr::TCTab& t, int n, int type) {
  t.Clear();
  for (int i = 0; i < n; ++i) {
    qyr::CTElem e;
    e.AtNum = 6;
    e.AtWeight = 12;
    t.AddAtom(e);
  }
  for (int i = 1; i <= n; ++i) t.MakeConnection(i, i % n + 1, static_cast<uint8_t>(type));
}

// Used slots packed from slot 1, no atom twice in a list, every bond on both sides (with
// one type unless AnyTypes), all partners in use.
inline std::string CheckLists(const qyr::TCTab& t, bool AnyTypes = false) {
  for (int i = 1; i <= t.NAtoms(); ++i) {
    bool gap = false;
    for (int j = 1; j <= qyr::MaxConn; ++j) {
      int b = t.GetConnTo(i, j);
      if (b == 0) {
        gap = true;
        if (t.GetTypConn(i, j) != 0) return "type in empty slot of atom " + std::to_string(i);
        continue;
      }
      if (gap) return "list of atom " + std::to_string(i) + " not packed";
      if (b < 1 || b > t.NAtoms() || b == i) return "bad partner in atom " + std::to_string(i);
      for (int k = j + 1; k <= qyr::MaxConn; ++k)
        if (t.GetConnTo(i, k) == b) return "duplicate in atom " + std::to_string(i);
      if (t.CheckConnect(b, i) == 0 || (!AnyTypes && t.CheckConnect(b, i) != t.GetTypConn(i, j)))
        return "bond " + std::to_string(i) + "-" + std::to_string(b) + " not symmetric";
    }
  }
  return "";
}

}  // namespace chemtest
