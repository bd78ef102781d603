// A field set for a scope and put back at its end only while its owner still lives: a
// routine whose call outs (a handler, a watcher notice, a paint that raises paint events)
// may free the object that holds the field, however the scope ends (a handler may free
// the object and throw).  See TAlive in platform/Classes.h.
#pragma once

#include <type_traits>
#include <utility>

#include "platform/Classes.h"

namespace qyr::detail {

// TRollback (platform/Rollback.h) for a field of Owner where a call out inside the scope
// may free Owner: the field gets its former value back only while Owner lives.
template <class T>
class TOwnedRollback {
 public:
  TOwnedRollback(const TObject* Owner, T& Var, std::type_identity_t<T> NewValue) : FAlive(Owner), FVar(Var), FOld(Var) {
    FVar = std::move(NewValue);
  }
  ~TOwnedRollback() {
    if (!FAlive.Gone()) FVar = std::move(FOld);
  }
  TOwnedRollback(const TOwnedRollback&) = delete;
  TOwnedRollback& operator=(const TOwnedRollback&) = delete;
  const T& Old() const { return FOld; }

 private:
  TAlive FAlive;
  T& FVar;
  T FOld;
};

}  // namespace qyr::detail
