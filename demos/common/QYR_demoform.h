// Building the demonstration programs' forms by code: a component created, named,
// placed on its parent and positioned in one call; the smallest size of a form.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>

#include "platform/Classes.h"
#include "platform/Controls.h"
#include "platform/Forms.h"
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

// The room the controls placed in Parent (those not aligned) need: their right and bottom
// edges and 4 pixels beyond them.
inline TSize ContentExtent(const TWinControl* Parent) {
  TSize e{0, 0};
  for (int32_t i = 0; i < Parent->ControlCount(); ++i) {
    const TControl* c = Parent->Controls(i);
    if (!c->Visible() || c->Align() != TAlign::alNone) continue;
    e.cx = std::max(e.cx, c->Left() + c->Width() + 4);
    e.cy = std::max(e.cy, c->Top() + c->Height() + 4);
  }
  return e;
}

// The least room a chart or plot that fills the rest of a form keeps either way.
inline constexpr int32_t kChartRoom = 240;

// The smallest size of a form (its Constraints): the window cannot be made smaller.
inline void SetSmallestSize(TForm* Form, int32_t Width, int32_t Height) {
  Form->Constraints()->SetMinWidth(Width);
  Form->Constraints()->SetMinHeight(Height);
}

// A form with a fixed frame: its smallest size is the size it has.
inline void KeepSize(TForm* Form) { SetSmallestSize(Form, Form->Width(), Form->Height()); }

}  // namespace qyr::demos
