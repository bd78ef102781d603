// Scope guards for routines whose call outs (a handler, a watcher notice, a paint that
// raises paint events) may free the object they work on, and with it what the object
// holds: a canvas batch, a field put back and a change notice muted, each ended only while
// its owner still lives (see TAlive in platform/Classes.h).  Every package shares them.
#pragma once

#include <type_traits>
#include <utility>

#include "platform/Classes.h"
#include "platform/Graphics.h"
#include "platform/internal/OwnedRollback.h"

namespace qyr::detail {

// A batch of drawing calls on a canvas that a handler called during the batch may free,
// with the control or the bitmap that holds it: TCanvasBatch itself ends a batch only on a
// canvas that still lives.
using TLiveBatch = TCanvasBatch;

// TOwnedRollback: a field of an object put back only while the object lives
// (platform/internal/OwnedRollback.h, which the platform's controls use too).

// Mutes the change notice of Source (an object with a TChangeNotifier) for the guard's
// scope, as TChangeMute does, unless a handler called meanwhile freed it: a routine that
// makes many small changes of one object and tells them once, when the object holds them
// all, or makes changes nobody is to hear (a picture drawn with other colours).
template <class T>
class TLiveMute {
 public:
  explicit TLiveMute(T& Source) : FSource(Source), FAlive(&Source) { FSource.MuteChanges(); }
  TLiveMute(const TLiveMute&) = delete;
  TLiveMute& operator=(const TLiveMute&) = delete;
  ~TLiveMute() {
    if (!FAlive.Gone()) FSource.UnmuteChanges();
  }

 private:
  T& FSource;
  TAlive FAlive;
};

}  // namespace qyr::detail
