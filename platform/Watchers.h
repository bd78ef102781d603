// The controls that watch an object the program can reach (a structure shown, a matrix
// plotted, a label drawn, a font, a list of items) listen here instead of on the object's
// public events, so that a program which assigns one of those events does not cut the
// control off.  The object raises its watchers first and then its public event.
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
    if (FList.empty()) return;
    const auto list = FList;
    for (const auto& w : list)
      if (Watched(w.first) && w.second) w.second(A...);
  }

 private:
  std::vector<std::pair<const void*, THandler>> FList;
};

class TObject;

// The change notice of an object the program and the controls both hear: the program
// assigns OnChange as it likes, the controls that show the object watch ChangeWatchers
// (with themselves as key, unwatching before they go).  NotifyChange raises the watchers,
// then OnChange.  While the changes are muted (a bulk change made of many small ones, see
// TChangeMute) neither is raised; the bulk change raises once when it is done.
// Copying an object copies its OnChange but none of its watchers.
class TChangeNotifier {
 public:
  TChangeNotifier() = default;
  TChangeNotifier(const TChangeNotifier& Src) : OnChange(Src.OnChange) {}
  TChangeNotifier& operator=(const TChangeNotifier& Src) {
    OnChange = Src.OnChange;
    return *this;
  }

  std::function<void(TObject* Sender)> OnChange;
  TWatchers<TObject*> ChangeWatchers;

  // Muting nests: changes are heard again when every MuteChanges has had its UnmuteChanges.
  void MuteChanges() { ++FMuteCount; }
  void UnmuteChanges() { --FMuteCount; }
  bool ChangesMuted() const { return FMuteCount > 0; }
  // True when a change now would be heard by someone: a routine that changes many parts
  // one by one may write them at once (quietly) when nobody hears.
  bool ChangeHeard() const { return FMuteCount == 0 && (OnChange || !ChangeWatchers.Empty()); }

 protected:
  ~TChangeNotifier() = default;
  void NotifyChange(TObject* Sender) {
    if (FMuteCount > 0) return;
    ChangeWatchers.Notify(Sender);
    // Through a copy, so that the handler may replace itself.
    if (OnChange) {
      const auto handler = OnChange;
      handler(Sender);
    }
  }

 private:
  int FMuteCount = 0;
};

}  // namespace qyr
QYR_PUBLIC_END
