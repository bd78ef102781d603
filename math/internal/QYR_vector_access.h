// Block stores into a vector for the library's routines that compute many elements at
// once (not part of the vector's interface).
#pragma once

#include <algorithm>
#include <cstdint>

#include "math/QYR_vector.h"

namespace qyr {

struct TVectorAccess {
  // Stores Values[0 .. Count-1] into the elements FirstElem .. FirstElem + Count - 1 with
  // the effect of that many SetVal calls: elements outside 1..NrOfElem are ignored; with an
  // change heard (an OnChange handler or a watcher) every store raises it, in order.  Otherwise nobody
  // can tell the stores apart, so the values are copied at once.
  template <class T, class D>
  static void Store(TVectorTemplate<T, D>* V, int32_t FirstElem, const T* Values, int32_t Count) {
    if (V->ChangeHeard()) {
      for (int32_t i = 0; i < Count; ++i) V->SetVal(FirstElem + i, Values[i]);
      return;
    }
    // The part of the range inside the vector.
    const int64_t lo = std::max<int64_t>(FirstElem, 1);
    const int64_t hi = std::min<int64_t>(static_cast<int64_t>(FirstElem) + Count - 1, V->FNElem);
    if (lo > hi) return;
    std::copy(Values + (lo - FirstElem), Values + (hi - FirstElem + 1), V->FVec.begin() + (lo - 1));
    V->FIsEmpty = false;
  }

  // The elements of V for reading (element e at [e - 1]).
  template <class T, class D>
  static const T* Elements(const TVectorTemplate<T, D>* V) {
    return V->FVec.data();
  }

  // The elements of V for a routine that is about to write some of them in place, or null
  // when a change is heard (every store must then go through SetVal).  The
  // vector is marked as holding values.
  template <class T, class D>
  static T* QuietElements(TVectorTemplate<T, D>* V) {
    if (V->ChangeHeard()) return nullptr;
    V->FIsEmpty = false;
    return V->FVec.data();
  }
};

}  // namespace qyr
