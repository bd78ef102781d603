// Building the demonstration programs' forms by code: a component created, named,
// placed on its parent and positioned in one call.
#pragma once

#include <cstdint>
#include <string>

#include "platform/Classes.h"
#include "platform/Controls.h"
#include "platform/Types.h"

namespace qyr::demos {

// Creates a T owned by Owner, names it Name (an empty Name leaves it unnamed), puts it on
// Parent and gives it the bounds X, Y, W, H, in that order.
template <class T>
T* Place(TComponent* Owner, TWinControl* Parent, const std::string& Name, int32_t X, int32_t Y, int32_t W, int32_t H) {
  auto* c = new T(Owner);
  c->SetName(Name);
  c->SetParent(Parent);
  c->SetBounds(X, Y, W, H);
  return c;
}

// The same with the bounds given as a rectangle.
template <class T>
T* Place(TComponent* Owner, TWinControl* Parent, const std::string& Name, const TRect& R) {
  return Place<T>(Owner, Parent, Name, R.Left, R.Top, R.Right - R.Left, R.Bottom - R.Top);
}

}  // namespace qyr::demos
