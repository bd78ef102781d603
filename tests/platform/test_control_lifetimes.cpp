// A control freed by its own OnResize, however the resize came about: the routine that
// resized it returns without touching it (the sanitizer build reports any read).
#include <gtest/gtest.h>

#include <functional>

#include "platform/Controls.h"
#include "platform/ExtCtrls.h"
#include "platform/Forms.h"
#include "platform/StdCtrls.h"

using namespace qyr;

TEST(ControlLifetimes, OnResizeMayFreeTheControl) {
  struct TCase {
    const char* Name;
    std::function<TControl*(TForm*)> Make;
    std::function<void(TControl*)> Resize;
  };
  const TCase cases[] = {
      {"bounds set", [](TForm* f) -> TControl* { return new TPanel(f); },
       [](TControl* c) { c->SetBounds(10, 10, 200, 90); }},
      {"size constraints", [](TForm* f) -> TControl* { return new TPanel(f); },
       [](TControl* c) { c->Constraints()->SetMaxWidth(40); }},
      {"label sized to a larger font",
       [](TForm* f) -> TControl* {
         auto* l = new TLabel(f);
         l->SetCaption("some text");
         l->SetAutoSize(true);
         return l;
       },
       [](TControl* c) { c->Font()->SetSize(c->Font()->Size() * 3); }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TForm form(nullptr);
    form.SetBounds(50, 50, 400, 300);
    TControl* control = c.Make(&form);
    control->SetParent(&form);
    control->SetBounds(10, 10, 100, 40);
    form.Show();
    int resized = 0;
    control->OnResize = [&](TObject*) {
      ++resized;
      delete control;
      control = nullptr;
    };
    c.Resize(control);
    EXPECT_EQ(resized, 1);
    EXPECT_EQ(control, nullptr);
    EXPECT_EQ(form.ControlCount(), 0);
  }
}
