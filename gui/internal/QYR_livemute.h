// A change notice muted while its object lives: for the report list, whose store a handler
// called during a batch may free (with the view or the list that holds it).
#pragma once

#include "platform/Classes.h"

namespace qyr::detail {

// Mutes the change notice of Source (an object with a TChangeNotifier) for the guard's
// scope, as TChangeMute does, unless a handler called meanwhile freed it.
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
