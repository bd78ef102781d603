// The controls that watch an object the program can reach (a structure shown, a matrix
// plotted, a label drawn, a font, a list of items, a data table) listen here instead of on
// the object's public events, so that a program which assigns one of those events does not
// cut the control off.  The object raises its watchers first and then its public event.
//
// What a notice promises, for every object that raises one:
// - A handler may free the object that tells it (or the control that watches): the notice
//   then ends at once, and nothing of the freed object is touched any more.
// - A watcher removed during a notice is not called by it; a watcher registered during a
//   notice under a key new to the list is not called by it.  Watch on a key that is in the
//   list (or was removed during the notice under way) replaces the handler in its place:
//   the notice calls the new handler when it reaches that place, if it has not passed it.
// - A handler that throws does not end the notice: the watchers after it and OnChange
//   still hear the change, and then the first exception goes on to the one who made the
//   change (later ones are dropped).  When a handler frees the object, the exception
//   thrown so far goes on at once.
// - Registration, removal and a notice cost time in proportion to the number of watchers
//   at most; a notice allocates nothing.  A handler is kept alive while it runs, whatever
//   it does to the list.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/Export.h"

QYR_PUBLIC_BEGIN
namespace qyr {

// Tells a routine of an object whether a handler it called has freed the object.  The
// object keeps a TLifeline; the routine puts a TLifeline::TCheck on its stack before it
// calls out and asks Gone() afterwards.  Nothing is allocated.
class TLifeline {
 public:
  TLifeline() = default;
  // A copy or a moved-to object is a new life: checks stay with the object they were made on.
  TLifeline(const TLifeline&) noexcept {}
  TLifeline& operator=(const TLifeline&) noexcept { return *this; }
  ~TLifeline() {
    for (TCheck* c = FChecks; c; c = c->FOuter) c->FGone = true;
  }

  class TCheck {
   public:
// The check is on the caller's stack by design and takes itself out of the list in its
// destructor; GCC cannot see that and warns about the stored address.
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ >= 12
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdangling-pointer"
#endif
    explicit TCheck(TLifeline& Line) : FLine(&Line), FOuter(Line.FChecks) { Line.FChecks = this; }
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ >= 12
#pragma GCC diagnostic pop
#endif
    TCheck(const TCheck&) = delete;
    TCheck& operator=(const TCheck&) = delete;
    ~TCheck() {
      if (!FGone) FLine->FChecks = FOuter;
    }
    bool Gone() const { return FGone; }

   private:
    friend class TLifeline;
    TLifeline* FLine;
    TCheck* FOuter;
    bool FGone = false;
  };

 private:
  TCheck* FChecks = nullptr;
};

// Collects the exception of a throwing handler while the others still run (and of anything
// else that must run whatever failed before it, such as a rollback giving a value back).
class THandlerErrors {
 public:
  template <class F>
  void Call(F&& Handler) {
    try {
      Handler();
    } catch (...) {  // any exception of a handler: the others still run, the first goes on after them
      if (!FFirst) FFirst = std::current_exception();
    }
  }
  void Rethrow() const {
    if (FFirst) std::rethrow_exception(FFirst);
  }

 private:
  std::exception_ptr FFirst;
};

template <class... Args>
class TWatchers {
 public:
  using THandler = std::function<void(Args...)>;

  TWatchers() = default;
  // The watchers go with a moved list; a notice under way on the old list ends.
  TWatchers(TWatchers&& Src) noexcept { TakeFrom(Src); }
  TWatchers& operator=(TWatchers&& Src) noexcept {
    if (this != &Src) TakeFrom(Src);
    return *this;
  }
  TWatchers(const TWatchers&) = delete;
  TWatchers& operator=(const TWatchers&) = delete;

  // Adds the handler of Key, or replaces the one Key has (in its place).
  void Watch(const void* Key, THandler Handler) {
    auto handler = std::make_shared<THandler>(std::move(Handler));
    const auto it = FIndex.find(Key);
    if (it != FIndex.end()) {
      TEntry& e = FList[it->second];
      e.Handler = std::move(handler);
      if (!e.Live) {
        e.Live = true;
        --FDead;
      }
      return;
    }
    // Room first, so that the list cannot fail once the key is in the index.
    if (FList.size() == FList.capacity()) FList.reserve(std::max<std::size_t>(8, 2 * FList.size()));
    FIndex.emplace(Key, FList.size());
    FList.push_back(TEntry{Key, std::move(handler), true});
  }

  void Unwatch(const void* Key) {
    const auto it = FIndex.find(Key);
    if (it == FIndex.end() || !FList[it->second].Live) return;
    TEntry& e = FList[it->second];
    e.Live = false;
    e.Handler.reset();
    ++FDead;
    // During a notice the place stays (a Watch of the same key takes it again); it is
    // cleared when the notice ends.
    if (FDepth == 0) {
      FIndex.erase(it);
      if (FDead > 8 && FDead * 2 > FList.size()) Compact();
    }
  }

  bool Watched(const void* Key) const {
    const auto it = FIndex.find(Key);
    return it != FIndex.end() && FList[it->second].Live;
  }
  bool Empty() const { return FList.size() == FDead; }
  std::size_t Count() const { return FList.size() - FDead; }

  // Calls every handler (see the top of this file).  False when a handler freed this list.
  bool Notify(Args... A) {
    THandlerErrors errors;
    if (!Notify(errors, A...)) {
      errors.Rethrow();
      return false;
    }
    errors.Rethrow();
    return true;
  }
  // The same, with the exceptions of the handlers left in Errors.
  bool Notify(THandlerErrors& Errors, Args... A) {
    if (Empty()) return true;
    const TLifeline::TCheck check(FLife);
    ++FDepth;
    const std::size_t n = FList.size();
    for (std::size_t i = 0; i < n && i < FList.size(); ++i) {
      if (!FList[i].Live || !FList[i].Handler || !*FList[i].Handler) continue;
      // The handler is held while it runs, however it changes the list (or frees it).
      const std::shared_ptr<THandler> handler = FList[i].Handler;
      Errors.Call([&] { (*handler)(A...); });
      if (check.Gone()) return false;
    }
    if (--FDepth == 0 && FDead > 0) Compact();
    return true;
  }

 private:
  struct TEntry {
    const void* Key;
    std::shared_ptr<THandler> Handler;  // shared with a notice that is running it
    bool Live;
  };

  void Compact() {
    std::size_t k = 0;
    for (std::size_t i = 0; i < FList.size(); ++i) {
      if (!FList[i].Live) {
        FIndex.erase(FList[i].Key);
        continue;
      }
      if (k != i) FList[k] = std::move(FList[i]);
      FIndex[FList[k].Key] = k;
      ++k;
    }
    FList.resize(k);
    FDead = 0;
  }

  void TakeFrom(TWatchers& Src) {
    FList = std::move(Src.FList);
    FIndex = std::move(Src.FIndex);
    FDead = Src.FDead;
    Src.FList.clear();
    Src.FIndex.clear();
    Src.FDead = 0;
  }

  std::vector<TEntry> FList;
  std::unordered_map<const void*, std::size_t> FIndex;
  std::size_t FDead = 0;  // entries of FList no longer live
  int FDepth = 0;         // notices under way
  TLifeline FLife;
};

class TObject;

// The change notice of an object the program and the controls both hear: the program
// assigns OnChange as it likes, the controls that show the object watch ChangeWatchers
// (with themselves as key, unwatching before they go).  NotifyChange raises the watchers,
// then OnChange (see the top of this file for handlers that free the object or throw).
// While the changes are muted (a bulk change made of many small ones, see TChangeMute)
// neither is raised; the bulk change raises once when it is done.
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
  TLifeline& ChangeLifeline() { return FLife; }
  // False when a handler freed the object: the caller must not touch it any more.
  bool NotifyChange(TObject* Sender) {
    if (FMuteCount > 0) return true;
    THandlerErrors errors;
    if (!ChangeWatchers.Notify(errors, Sender)) {
      errors.Rethrow();
      return false;
    }
    const TLifeline::TCheck check(FLife);
    // Through a copy, so that the handler may replace itself.
    if (OnChange) {
      const auto handler = OnChange;
      errors.Call([&] { handler(Sender); });
    }
    errors.Rethrow();
    return !check.Gone();
  }

 private:
  int FMuteCount = 0;
  TLifeline FLife;
};

}  // namespace qyr
QYR_PUBLIC_END
