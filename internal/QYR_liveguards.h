// Scope guards for routines whose call outs (a handler, a watcher notice, a paint that
// raises paint events) may free the object they work on, and with it what the object
// holds: a canvas batch and a field put back only while their owner still lives (see
// TAlive in platform/Classes.h).  The charts and the 3-D plots share them.
#pragma once

#include <optional>
#include <type_traits>
#include <utility>

#include "platform/Classes.h"
#include "platform/Graphics.h"

namespace qyr::detail {

// A batch of drawing calls (as TCanvasBatch) on a canvas that a handler called during the
// batch may free, with the control or the bitmap that holds it: the batch is ended only on
// a canvas that still lives.  A null canvas makes no batch.
class TLiveBatch {
 public:
  explicit TLiveBatch(TCanvas* Canvas) : FCanvas(Canvas) {
    if (!FCanvas) return;
    FAlive.emplace(FCanvas);
    FCanvas->BeginBatch();
  }
  ~TLiveBatch() {
    if (FCanvas && !FAlive->Gone()) FCanvas->EndBatch();
  }
  TLiveBatch(const TLiveBatch&) = delete;
  TLiveBatch& operator=(const TLiveBatch&) = delete;

 private:
  TCanvas* FCanvas;
  std::optional<TAlive> FAlive;
};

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
