// Scope guards for what a change keeps by hand: the former value of a variable, given
// back when the scope ends (TRollback, from the platform layer, so that it is one guard in
// every layer), and a change notice silenced while many small changes make one.
//
//   {
//     const TRollback paint(FSuppressPaint, true);  // true from here on ...
//     Work();
//   }                                               // ... and as before from here on
//
//   const TChangeMute mute(m.OnChange);  // no event until the end of the scope
//   const TChangeMute quiet(*matrix);     // neither its watchers nor its OnChange
//
// Both forms behave alike: what is silenced is heard again when the scope ends, and a
// handler the program assigns meanwhile stays.
#pragma once

#include <concepts>
#include <type_traits>
#include <utility>

#include "platform/Export.h"
#include "platform/Rollback.h"
#include "platform/Watchers.h"

QYR_PUBLIC_BEGIN
namespace qyr {

// Takes an event out of its slot for the guard's scope and puts it back when the scope
// ends, normally or by an exception.  A handler assigned to the slot meanwhile stays.
template <class TEvent>
class TChangeMute {
 public:
  explicit TChangeMute(TEvent& Event) : FEvent(Event), FKept(std::move(Event)) { FEvent = nullptr; }
  TChangeMute(const TChangeMute&) = delete;
  TChangeMute& operator=(const TChangeMute&) = delete;
  ~TChangeMute() {
    if (!FEvent) FEvent = std::move(FKept);
  }
  // The event taken out, to be raised by hand.
  const TEvent& Kept() const { return FKept; }

 private:
  TEvent& FEvent;
  TEvent FKept;
};

// Mutes an object's change notice (its watchers and its OnChange) for the guard's scope.
// The program may assign OnChange meanwhile; what it assigns stays.
template <>
class TChangeMute<TChangeNotifier> {
 public:
  explicit TChangeMute(TChangeNotifier& Source) : FSource(Source) { FSource.MuteChanges(); }
  TChangeMute(const TChangeMute&) = delete;
  TChangeMute& operator=(const TChangeMute&) = delete;
  ~TChangeMute() { FSource.UnmuteChanges(); }

 private:
  TChangeNotifier& FSource;
};

template <class T>
  requires std::derived_from<T, TChangeNotifier>
TChangeMute(T&) -> TChangeMute<TChangeNotifier>;

}  // namespace qyr
QYR_PUBLIC_END
