// The children of a parent taken at one moment, each with a check of its life: a routine
// that calls out for each child in turn (placing them, passing a notice on) may see a
// handler free any of them, or the parent.
#pragma once

#include <cstddef>
#include <deque>
#include <vector>

#include "platform/Classes.h"
#include "platform/Controls.h"

namespace qyr::detail {

class TLiveControls {
 public:
  explicit TLiveControls(const std::vector<TControl*>& Controls) : FControls(Controls) {
    for (TControl* c : FControls) FChecks.emplace_back(c);
  }
  TLiveControls(const TLiveControls&) = delete;
  TLiveControls& operator=(const TLiveControls&) = delete;

  std::size_t Count() const { return FControls.size(); }
  // The control at Index, nullptr once it was freed.
  TControl* Live(std::size_t Index) const { return FChecks[Index].Gone() ? nullptr : FControls[Index]; }

 private:
  std::vector<TControl*> FControls;
  std::deque<TAlive> FChecks;  // a deque: a check never moves once made
};

}  // namespace qyr::detail
