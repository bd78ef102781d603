// Scope guards for what a change keeps by hand: the former value of a variable, given
// back when the scope ends (TRollback, from the platform layer, so that it is one guard in
// every layer), and an OnChange event silenced while many small changes make one.
//
//   {
//     const TRollback paint(FSuppressPaint, true);  // true from here on ...
//     Work();
//   }                                               // ... and as before from here on
//
//   const TChangeMute mute(m.OnChange);  // no event until the end of the scope
#pragma once

#include <utility>

#include "platform/Export.h"
#include "platform/Rollback.h"

QYR_PUBLIC_BEGIN
namespace qyr {

// Takes an event out of its slot for the guard's scope and puts it back when the scope
// ends, normally or by an exception.
template <class TEvent>
class TChangeMute {
 public:
  explicit TChangeMute(TEvent& Event) : FEvent(Event), FKept(std::move(Event)) { FEvent = nullptr; }
  TChangeMute(const TChangeMute&) = delete;
  TChangeMute& operator=(const TChangeMute&) = delete;
  ~TChangeMute() { FEvent = std::move(FKept); }
  // The event taken out, to be raised by hand.
  const TEvent& Kept() const { return FKept; }

 private:
  TEvent& FEvent;
  TEvent FKept;
};

}  // namespace qyr
QYR_PUBLIC_END
