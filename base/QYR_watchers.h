// The controls that watch an object the program can reach (a structure shown, a table
// edited, a label drawn) listen here instead of on the object's public events, so that a
// program which assigns one of those events does not cut the control off.  The object
// raises its watchers first and then its public event.
#pragma once

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

#include "platform/Export.h"

QYR_PUBLIC_BEGIN
namespace qyr {

template <class... Args>
class TWatchers {
 public:
  using THandler = std::function<void(Args...)>;

  // Adds the handler of Key, or replaces the one Key has.
  void Watch(const void* Key, THandler Handler) {
    for (auto& w : FList)
      if (w.first == Key) {
        w.second = std::move(Handler);
        return;
      }
    FList.emplace_back(Key, std::move(Handler));
  }
  void Unwatch(const void* Key) {
    FList.erase(std::remove_if(FList.begin(), FList.end(), [Key](const auto& w) { return w.first == Key; }),
                FList.end());
  }
  bool Watched(const void* Key) const {
    return std::any_of(FList.begin(), FList.end(), [Key](const auto& w) { return w.first == Key; });
  }
  bool Empty() const { return FList.empty(); }

  // Calls every handler; a handler may add or remove watchers (one removed meanwhile is
  // not called any more).
  void Notify(Args... A) const {
    const auto list = FList;
    for (const auto& w : list)
      if (Watched(w.first) && w.second) w.second(A...);
  }

 private:
  std::vector<std::pair<const void*, THandler>> FList;
};

}  // namespace qyr
QYR_PUBLIC_END
