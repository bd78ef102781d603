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

#include <type_traits>
#include <utility>

#include "platform/Export.h"

QYR_PUBLIC_BEGIN
namespace qyr {

// Gives a variable back the value it had when the guard was made, when the scope ends
// normally or by an exception, unless Keep was called.
template <class T>
class TRollback {
 public:
  explicit TRollback(T& Var) : FVar(Var), FOld(Var) {}
  // Keeps the former value and assigns NewValue.  The guard is whole before the assignment,
  // so an assignment that throws gives the former value back too.
  TRollback(T& Var, std::type_identity_t<T> NewValue) : TRollback(TTakeOld{}, Var) { FVar = std::move(NewValue); }
  TRollback(const TRollback&) = delete;
  TRollback& operator=(const TRollback&) = delete;
  ~TRollback() {
    if (!FKept) FVar = std::move(FOld);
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
};

}  // namespace qyr
QYR_PUBLIC_END
