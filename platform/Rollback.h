// A scope guard that gives a variable back its former value when the scope ends (however it
// ends) unless the change is to stay: the one guard for "set, work, put back" in every
// layer of the library.
//
//   {
//     const TRollback paint(FSuppressPaint, true);  // true from here on ...
//     Work();
//   }                                               // ... and as before from here on
//
//   TRollback keep(FSystemData.Revision, Value);
//   WriteSystemRecord();  // a failure here takes the old revision back
//   keep.Keep();
#pragma once

#include <exception>
#include <type_traits>
#include <utility>

#include "platform/Export.h"
#include "platform/Watchers.h"

QYR_PUBLIC_BEGIN
namespace qyr {

// Gives a variable back the value it had when the guard was made, when the scope ends
// normally or by an exception, unless Keep was called.  An assignment that fails to give
// it back leaves the variable as that assignment left it: when the scope ends by an
// exception, that exception goes on (the failure to give back is dropped); otherwise the
// failure goes on to the caller.
template <class T>
class TRollback {
 public:
  explicit TRollback(T& Var) : FVar(Var), FOld(Var) {}
  // Keeps the former value and assigns NewValue.  The guard is whole before the assignment,
  // so an assignment that throws gives the former value back too.
  TRollback(T& Var, std::type_identity_t<T> NewValue) : TRollback(TTakeOld{}, Var) { FVar = std::move(NewValue); }
  TRollback(const TRollback&) = delete;
  TRollback& operator=(const TRollback&) = delete;
  ~TRollback() noexcept(false) {
    if (FKept) return;
    THandlerErrors failed;
    failed.Call([this] { FVar = std::move(FOld); });
    if (std::uncaught_exceptions() <= FUnwinding) failed.Rethrow();
  }
  // The variable keeps the value it has now.
  void Keep() { FKept = true; }
  const T& Old() const { return FOld; }

 private:
  struct TTakeOld {};
  TRollback(TTakeOld, T& Var) : FVar(Var), FOld(std::move(Var)) {}

  T& FVar;
  T FOld;
  bool FKept = false;
  // The exceptions in flight when the guard was made: more at its end means the scope
  // ends by one.
  int FUnwinding = std::uncaught_exceptions();
};

}  // namespace qyr
QYR_PUBLIC_END
