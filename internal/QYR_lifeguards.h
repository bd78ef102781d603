// Scope guards for routines that call a handler in the middle of their work: a handler
// may free the object (and with it the canvas or the field the guard holds), so the guard
// touches them at the end of its scope only while they still exist.
//
//   const TLiveRollback<bool> quiet(this, FSuppressPaint, true);
//   const TLiveCanvasBatch batch(Canvas());
//   const TLiveMute mute(*Strings);
//   RaiseEvent(this, OnPaintItem, this);  // may free this and its canvas
#pragma once

#include <utility>

#include "platform/Classes.h"
#include "platform/Graphics.h"

namespace qyr::detail {

// A batch of drawing calls (TCanvasBatch) on a canvas that a handler called meanwhile may
// free, such as the control's own: the batch ends only when the canvas still exists.
class TLiveCanvasBatch {
 public:
  explicit TLiveCanvasBatch(TCanvas* Canvas) : FCanvas(Canvas), FAlive(Canvas) { FCanvas->BeginBatch(); }
  TLiveCanvasBatch(const TLiveCanvasBatch&) = delete;
  TLiveCanvasBatch& operator=(const TLiveCanvasBatch&) = delete;
  ~TLiveCanvasBatch() {
    if (!FAlive.Gone()) FCanvas->EndBatch();
  }

 private:
  TCanvas* FCanvas;
  TAlive FAlive;
};

// Gives a field of Owner back its former value when the scope ends (normally or by an
// exception), as TRollback does, unless Owner was freed meanwhile.
template <class T>
class TLiveRollback {
 public:
  TLiveRollback(const TObject* Owner, T& Var, T NewValue) : FAlive(Owner), FVar(Var), FOld(Var) {
    FVar = std::move(NewValue);
  }
  TLiveRollback(const TLiveRollback&) = delete;
  TLiveRollback& operator=(const TLiveRollback&) = delete;
  ~TLiveRollback() {
    if (!FAlive.Gone()) FVar = std::move(FOld);
  }
  const T& Old() const { return FOld; }

 private:
  TAlive FAlive;
  T& FVar;
  T FOld;
};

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
