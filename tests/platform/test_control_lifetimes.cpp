// Controls freed from their own handlers, however the event came about: every kind of the
// platform against the events Qt delivers (press, move, release, wheel, keys, Tab, resize
// by the program and by the parent's alignment, paint), freeing the control or its form.
// The routines that raised the event return without touching what was freed; the
// sanitizer build reports any read or write (the fixture: tests/support/freed_in_handler.h).
#include <gtest/gtest.h>

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QMenuBar>
#include <QTabBar>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <iterator>
#include <string>
#include <typeinfo>
#include <vector>

#include "platform/ComCtrls.h"
#include "platform/Controls.h"
#include "platform/Dialogs.h"
#include "platform/ExtCtrls.h"
#include "platform/Forms.h"
#include "platform/Graphics.h"
#include "platform/Grids.h"
#include "platform/ImgList.h"
#include "platform/Menus.h"
#include "platform/Rollback.h"
#include "platform/StdCtrls.h"
#include "platform/TreeView.h"
#include "tests/support/freed_in_handler.h"
#include "tests/support/settings_guards.h"
#include "tests/support/test_files.h"

using namespace qyr;
using qyrtest::TFrees;
using qyrtest::TFreeScene;

// Each case builds a new form and a control at 100 x 40, then changes the control's size in one of
// three ways. The OnResize handler deletes the control and clears the captured pointer. The checks
// then show that the handler ran once, that it did the delete, and that the form no longer lists
// the control.
TEST(ControlLifetimes, OnResizeMayFreeTheControl) {
  // One way to resize a control: Make builds the control with the form as owner, and Resize is the
  // single call that should raise its OnResize.
  struct TCase {
    const char* Name;
    std::function<TControl*(TForm*)> Make;
    // Gets the control pointer before any handler runs, so the routine it calls must not touch the
    // control after OnResize returns.
    std::function<void(TControl*)> Resize;
  };
  // There are three ways to get a new size: bounds set directly to 200 x 90, a maximum width of 40
  // below the current width of 100, and an auto-sized label whose font size is tripled.
  const TCase cases[] = {
      {"bounds set", [](TForm* f) -> TControl* { return new TPanel(f); },
       [](TControl* c) { c->SetBounds(10, 10, 200, 90); }},
      {"size constraints", [](TForm* f) -> TControl* { return new TPanel(f); },
       [](TControl* c) { c->Constraints()->SetMaxWidth(40); }},
      {"label sized to a larger font",
       [](TForm* f) -> TControl* {
         auto* l = new TLabel(f);
         l->SetCaption("some text");
         // With AutoSize on, the label's bounds follow its caption, so tripling the font size is
         // what resizes it; the caption gives it text to measure.
         l->SetAutoSize(true);
         return l;
       },
       [](TControl* c) { c->Font()->SetSize(c->Font()->Size() * 3); }},
  };
  // Each case runs on its own form, so a control freed in one case cannot affect the next.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // The form lives on the stack for one case only, so each case starts with an empty form that
    // goes away at the end of the iteration.
    TForm form(nullptr);
    form.SetBounds(50, 50, 400, 300);
    // Make only constructs the control; parenting and bounds follow here, so every case starts
    // from the same 100 x 40 rectangle, which each Resize then changes.
    TControl* control = c.Make(&form);
    control->SetParent(&form);
    control->SetBounds(10, 10, 100, 40);
    // The handler is assigned only after Show, so any resize caused by showing the form is never
    // counted and cannot free the control early.
    form.Show();
    int resized = 0;
    // Captures control by reference, so setting it to null inside the handler is what lets the
    // check below show that the delete happened in the handler.
    control->OnResize = [&](TObject*) {
      ++resized;
      delete control;
      control = nullptr;
    };
    c.Resize(control);
    // Exactly one OnResize was raised by the single size change.
    EXPECT_EQ(resized, 1);
    EXPECT_EQ(control, nullptr);
    // Deleting the control from its own handler also removed it from its parent's list of
    // controls.
    EXPECT_EQ(form.ControlCount(), 0);
  }
}

namespace {

using TMake = TFreeScene::TMaker;

// A named recipe for one kind of control set up as a program would; ControlKinds lists them and
// MakeOf finds one by Name.
struct TKind {
  // Used in the failure traces and as the key MakeOf searches for.
  const char* Name;
  TMake Make;
};

// Two entries give the list kinds something to show and something for a Down arrow to move to.
void AddTwoItems(TStrings* Items) {
  Items->Add("one");
  Items->Add("two");
}

// Every kind of control the platform offers, each as a program would set it up.
std::vector<TKind> ControlKinds() {
  // Most makers only construct the control and leave the parent to the scene. The radio group,
  // page control and tree view get the form as parent inside their maker, before their items,
  // sheets or nodes are added.
  return {
      {"label",
       [](TForm* f) -> TControl* {
         auto* c = new TLabel(f);
         // A caption gives the label text to paint and measure.
         c->SetCaption("Label");
         return c;
       }},
      {"button", [](TForm* f) -> TControl* { return new TButton(f); }},
      {"bit button",
       [](TForm* f) -> TControl* {
         auto* c = new TBitBtn(f);
         // The bit button is set to its OK kind instead of being left with no kind.
         c->SetKind(TBitBtnKind::bkOK);
         return c;
       }},
      {"check box", [](TForm* f) -> TControl* { return new TCheckBox(f); }},
      {"radio button", [](TForm* f) -> TControl* { return new TRadioButton(f); }},
      {"group box", [](TForm* f) -> TControl* { return new TGroupBox(f); }},
      {"edit", [](TForm* f) -> TControl* { return new TEdit(f); }},
      {"memo", [](TForm* f) -> TControl* { return new TMemo(f); }},
      {"combo box",
       [](TForm* f) -> TControl* {
         auto* c = new TComboBox(f);
         // The combo box starts with two items, so a Down arrow can choose the second one.
         AddTwoItems(c->Items());
         return c;
       }},
      {"scroll bar", [](TForm* f) -> TControl* { return new TScrollBar(f); }},
      {"panel", [](TForm* f) -> TControl* { return new TPanel(f); }},
      {"radio group",
       [](TForm* f) -> TControl* {
         // Parented before its items are added.
         auto* c = new TRadioGroup(f);
         c->SetParent(f);
         // Two items give the group two buttons, so Buttons(1) exists for the click case.
         AddTwoItems(c->Items());
         return c;
       }},
      {"splitter", [](TForm* f) -> TControl* { return new TSplitter(f); }},
      {"speed button", [](TForm* f) -> TControl* { return new TSpeedButton(f); }},
      {"speed button in a group",
       [](TForm* f) -> TControl* {
         auto* c = new TSpeedButton(f);
         // Group 1 with AllowAllUp set, so a click on the button may also release it again.
         c->SetGroupIndex(1);
         c->SetAllowAllUp(true);
         return c;
       }},
      {"date picker", [](TForm* f) -> TControl* { return new TDateTimePicker(f); }},
      {"page control",
       [](TForm* f) -> TControl* {
         // The page control is parented first; then two sheets, both owned by the form, are
         // attached to it through SetPageControl.
         auto* c = new TPageControl(f);
         c->SetParent(f);
         for (const char* caption : {"One", "Two"}) {
           auto* sheet = new TTabSheet(f);
           sheet->SetCaption(caption);
           // The second sheet is the page that a tab click or Ctrl+Tab switches to, and whose
           // OnShow fires in the sheet cases.
           sheet->SetPageControl(c);
         }
         return c;
       }},
      {"draw grid", [](TForm* f) -> TControl* { return new TDrawGrid(f); }},
      {"string grid",
       [](TForm* f) -> TControl* {
         auto* c = new TStringGrid(f);
         // Forty rows give arrows and Page Down rows to move through within a scene only about 100
         // to 120 pixels high.
         c->SetRowCount(40);
         // Options() + goEditing adds editing to the default options, so typing or F2 opens the
         // cell editor the string grid cases depend on.
         c->SetOptions(c->Options() + TGridOption::goEditing);
         return c;
       }},
      {"tree view",
       [](TForm* f) -> TControl* {
         // Parented before any node is added.
         auto* c = new TTreeView(f);
         c->SetParent(f);
         // Builds the top nodes a and b, with a1 under a.
         TTreeNode* a = c->Items()->Add(nullptr, "a");
         c->Items()->AddChild(a, "a1");
         c->Items()->Add(nullptr, "b");
         // Node a starts selected and has a child, so a Right arrow on the selection has something
         // to expand.
         c->SetSelected(a);
         return c;
       }},
      {"paint box", [](TForm* f) -> TControl* { return new TGraphicControl(f); }},
      {"custom control", [](TForm* f) -> TControl* { return new TCustomControl(f); }},
      {"form", [](TForm* f) -> TControl* { return f; }},
  };
}

// An event every control may have: Bind assigns the freeing handler (false when the kind
// has no such event), Raise makes Qt deliver what raises it.
struct TEvent {
  // Shown in the failure trace with the kind's name.
  const char* Name;
  // Returns false to skip the case when the kind lacks the event or cannot receive it; the comma
  // form in the lambdas assigns the handler and then yields true.
  std::function<bool(TControl*, TFreeScene&)> Bind;
  // Makes Qt deliver input or runs the program call that raises the bound event.
  std::function<void(TFreeScene&)> Raise;
};

// Eight pixels in from the control's top-left corner, inside even the smallest scene control, used
// as the spot for most mouse events.
const TPoint kAt(8, 8);

// Yields null for any other kind, which the Bind functions treat as "no such event".
template <class T>
T* AsKind(TControl* C) {
  return dynamic_cast<T*>(C);
}

// Binds the freeing handler to an event of the windowed controls (OnKeyDown, OnKeyPress ...).
template <auto Event>
bool BindWindowed(TControl* C, TFreeScene& S) {
  // Controls that are not windowed get no handler and make the case skip, because && stops before
  // the assignment.
  auto* w = dynamic_cast<TWinControl*>(C);
  // Event is a pointer to a member of TWinControl, so one template serves OnKeyDown, OnKeyPress
  // and OnKeyUp.
  return w && (w->*Event = S.Freer(), true);
}

// A control that wraps a Qt widget (an edit field, a list): Qt's widget has its own clicks.
bool Wrapped(TControl* C) { return C->Widget()->focusProxy() != nullptr; }

// OnPaint of the kinds whose painting raises it (the others paint themselves whole).
bool BindOnPaint(TControl* C, TFreeScene& S) {
  // Compares exact types, not dynamic_cast, so grids, the tree view and the other descendants that
  // paint themselves are left out even though they derive from these classes.
  if (typeid(*C) == typeid(TGraphicControl)) return static_cast<TGraphicControl*>(C)->OnPaint = S.Freer(), true;
  // The form's OnPaint is reached through its TCustomControl part, like a plain custom control's.
  if (typeid(*C) == typeid(TCustomControl) || typeid(*C) == typeid(TForm))
    return static_cast<TCustomControl*>(C)->OnPaint = S.Freer(), true;
  // Any other kind has no OnPaint to bind here.
  return false;
}

// OnExit of a control that takes the focus (the scene gives it the focus).
bool BindExit(TControl* c, TFreeScene& s) {
  // Controls that are not windowed cannot hold the focus, so they have no OnExit to test.
  auto* w = AsKind<TWinControl>(c);
  // The form itself is skipped, and so is any control that will not take the focus, since neither
  // would lose the focus in these cases.
  if (!w || w == s.Form() || !w->TakesFocus()) return false;
  // The comma form assigns the handler and then reports true.
  return w->OnExit = s.Freer(), true;
}

// A second control that takes the focus, for the events of Tab.
TEdit* AddSibling(TFreeScene& S) {
  // An edit owned by the form and parented to it, which gives Tab and the focus somewhere to go.
  auto* e = new TEdit(S.Form());
  e->SetParent(S.Form());
  // The sibling is placed at (250, 200), outside the scene control's 20..180 by 20..120 area, so
  // mouse events at kAt never land on it.
  e->SetBounds(250, 200, 100, 24);
  return e;
}

// Each entry pairs a binding of the freeing handler with the input that should raise it. Every
// entry runs against every kind, both freeing the control and freeing the form.
std::vector<TEvent> CommonEvents() {
  return {
      {"press", [](TControl* c, TFreeScene& s) { return c->OnMouseDown = s.Freer(), true; },
       [](TFreeScene& s) { s.Press(kAt); }},
      {"right press", [](TControl* c, TFreeScene& s) { return c->OnMouseDown = s.Freer(), true; },
       [](TFreeScene& s) { s.Press(kAt, Qt::RightButton); }},
      {"move", [](TControl* c, TFreeScene& s) { return c->OnMouseMove = s.Freer(), true; },
       [](TFreeScene& s) { s.Move(kAt); }},
      {"drag",
       [](TControl* c, TFreeScene& s) {
         // A no-op handler, so the press itself frees nothing and only the move with the button
         // held reaches the freeing handler; the generic lambda fits the mouse-down signature
         // whatever it is.
         c->OnMouseDown = [](auto&&...) {};
         return c->OnMouseMove = s.Freer(), true;
       },
       [](TFreeScene& s) {
         // Press at (8, 8), then move to (38, 12) with the left button held, which gives a drag of
         // 30 pixels across and 4 down.
         s.Press(kAt);
         s.Move(TPoint(kAt.X + 30, kAt.Y + 4), Qt::LeftButton);
       }},
      {"release", [](TControl* c, TFreeScene& s) { return c->OnMouseUp = s.Freer(), true; },
       [](TFreeScene& s) { s.Click(kAt); }},
      {"right release", [](TControl* c, TFreeScene& s) { return c->OnMouseUp = s.Freer(), true; },
       [](TFreeScene& s) { s.Click(kAt, Qt::RightButton); }},
      {"click",
       [](TControl* c, TFreeScene& s) {
         // The kinds that click when pressed and released (the grid clicks on its cells, the
         // wrapped Qt widgets have clicks of their own kind).
         const bool clicks = c->ControlStyle().Contains(TControlStyleItem::csClickEvents) || AsKind<TSpeedButton>(c);
         // Kinds without csClickEvents are skipped unless they are speed buttons, and so are
         // wrapped widgets, since the click they report is not the plain press and release sent
         // here.
         if (!clicks || Wrapped(c)) return false;
         return c->OnClick = s.Freer(), true;
       },
       [](TFreeScene& s) { s.Click(TPoint(30, 12)); }},
      {"double click",
       [](TControl* c, TFreeScene& s) {
         // Only kinds whose style accepts double clicks get an OnDblClick.
         if (!c->ControlStyle().Contains(TControlStyleItem::csDoubleClicks)) return false;
         return c->OnDblClick = s.Freer(), true;
       },
       [](TFreeScene& s) { s.DoubleClick(TPoint(30, 12)); }},
      {"context menu", [](TControl* c, TFreeScene& s) { return c->OnContextPopup = s.Freer(), true; },
       [](TFreeScene& s) { s.Click(kAt, Qt::RightButton); }},
      {"wheel", [](TControl* c, TFreeScene& s) { return c->OnMouseWheel = s.Freer(), true; },
       [](TFreeScene& s) { s.Wheel(kAt, -2 * WHEEL_DELTA); }},
      {"wheel down", [](TControl* c, TFreeScene& s) { return c->OnMouseWheelDown = s.Freer(), true; },
       [](TFreeScene& s) { s.Wheel(kAt, -2 * WHEEL_DELTA); }},
      {"wheel up", [](TControl* c, TFreeScene& s) { return c->OnMouseWheelUp = s.Freer(), true; },
       [](TFreeScene& s) { s.Wheel(kAt, 2 * WHEEL_DELTA); }},
      {"key down arrow",
       [](TControl* c, TFreeScene& s) {
         // An arrow that the control does not claim moves the focus instead.
         auto* w = AsKind<TWinControl>(c);
         // Binds only when GetDlgCode claims the arrows; otherwise the Down arrow would move the
         // focus, the handler would never run and the case would fail.
         return w && (w->GetDlgCode() & DLGC_WANTARROWS) && (w->OnKeyDown = s.Freer(), true);
       },
       [](TFreeScene& s) { s.Key(Qt::Key_Down); }},
      {"key down Home", BindWindowed<&TWinControl::OnKeyDown>, [](TFreeScene& s) { s.Key(Qt::Key_Home); }},
      {"key down space", BindWindowed<&TWinControl::OnKeyDown>, [](TFreeScene& s) { s.Key(Qt::Key_Space); }},
      {"key press", BindWindowed<&TWinControl::OnKeyPress>, [](TFreeScene& s) { s.Type('a'); }},
      {"key up", BindWindowed<&TWinControl::OnKeyUp>, [](TFreeScene& s) { s.Key(Qt::Key_Space); }},
      {"exit by Tab", BindExit,
       [](TFreeScene& s) {
         // The sibling is added only now, after binding, so Tab moves the focus from the control
         // to it; processEvents delivers the focus change that raises OnExit.
         AddSibling(s);
         s.Key(Qt::Key_Tab);
         QCoreApplication::processEvents();
       }},
      // A control that holds the focus gives it up when it moves to another parent or
      // leaves its own: its OnExit runs inside SetParent.
      {"exit by a new parent", BindExit,
       [](TFreeScene& s) {
         // The control moves into a new panel while it holds the focus, and its OnExit runs during
         // SetParent.
         AddSibling(s);
         auto* panel = new TPanel(s.Form());
         panel->SetParent(s.Form());
         // The scene's control must still exist when SetParent is called, because its OnExit can
         // free it inside this call.
         s.Control()->SetParent(panel);
         QCoreApplication::processEvents();
       }},
      {"exit by leaving the parent", BindExit,
       [](TFreeScene& s) {
         // SetParent(nullptr) takes the focused control out of the form; the sibling is there to
         // receive the focus.
         AddSibling(s);
         s.Control()->SetParent(nullptr);
         QCoreApplication::processEvents();
       }},
      {"a sibling's enter as the control leaves its parent",
       [](TControl* c, TFreeScene& s) {
         // Runs only for controls that can hold the focus. Their own OnExit is then cleared, so
         // the freeing comes from the sibling's OnEnter as the focus passes to it.
         if (!BindExit(c, s)) return false;
         static_cast<TWinControl*>(c)->OnExit = nullptr;
         AddSibling(s)->OnEnter = s.Freer();
         return true;
       },
       [](TFreeScene& s) {
         // Removing the focused control from the form passes the focus to the sibling, whose
         // OnEnter then frees the scene's object while SetParent is still running.
         s.Control()->SetParent(nullptr);
         QCoreApplication::processEvents();
       }},
      {"enter by Tab",
       [](TControl* c, TFreeScene& s) {
         // Tab only moves to tab stops, so TabStop is required on top of the checks BindExit
         // makes.
         auto* w = AsKind<TWinControl>(c);
         if (!w || w == s.Form() || !w->TakesFocus() || !w->TabStop()) return false;
         return w->OnEnter = s.Freer(), true;
       },
       [](TFreeScene& s) {
         // The sibling takes the focus first and processEvents lets that settle, so the Tab that
         // follows moves the focus onto the control and raises its OnEnter.
         TEdit* e = AddSibling(s);
         e->SetFocus();
         QCoreApplication::processEvents();
         s.Key(Qt::Key_Tab);
         QCoreApplication::processEvents();
       }},
      {"resize", [](TControl* c, TFreeScene& s) { return c->OnResize = s.Freer(), true; },
       [](TFreeScene& s) { s.Control()->SetBounds(10, 10, 190, 120); }},
      {"can resize", [](TControl* c, TFreeScene& s) { return c->OnCanResize = s.Freer(), true; },
       [](TFreeScene& s) { s.Control()->SetBounds(10, 10, 190, 120); }},
      {"constrained resize", [](TControl* c, TFreeScene& s) { return c->OnConstrainedResize = s.Freer(), true; },
       [](TFreeScene& s) { s.Control()->SetBounds(10, 10, 190, 120); }},
      {"new constraints", [](TControl* c, TFreeScene& s) { return c->OnConstrainedResize = s.Freer(), true; },
       [](TFreeScene& s) { s.Control()->Constraints()->SetMinHeight(130); }},
      {"aligned resize",
       [](TControl* c, TFreeScene& s) {
         // Alignment places a child within its parent, so the form itself has no aligned case.
         if (c == s.Form()) return false;
         // Aligned to the top, the control's width follows the form, so resizing the form to 520 x
         // 360 resizes the control and raises its OnResize.
         c->SetAlign(TAlign::alTop);
         return c->OnResize = s.Freer(), true;
       },
       [](TFreeScene& s) { s.ResizeForm(520, 360); }},
      {"client aligned resize",
       [](TControl* c, TFreeScene& s) {
         // The form is excluded for the same reason as above.
         if (c == s.Form()) return false;
         // Client alignment makes the control fill the form, so changing the form's bounds through
         // SetBounds resizes it too.
         c->SetAlign(TAlign::alClient);
         return c->OnResize = s.Freer(), true;
       },
       [](TFreeScene& s) { s.Form()->SetBounds(50, 50, 420, 310); }},
      {"paint", BindOnPaint, [](TFreeScene& s) { s.Paint(); }},
      {"repaint", BindOnPaint, [](TFreeScene& s) { s.Control()->Repaint(); }},
  };
}

// Binds and raises Event on a fresh scene of Kind, freeing What; false when the kind has
// no such event.  The handler must have run (and freed).
bool RunCase(const TKind& Kind, const TEvent& Event, TFrees What) {
  // Each combination gets its own scene with the control at (20, 20) sized 160 x 100, so what one
  // case freed cannot leak into the next.
  TFreeScene s(Kind.Make, Bounds(20, 20, 160, 100), What);
  // A declined binding raises nothing and is not counted.
  if (!Event.Bind(s.Control(), s)) return false;
  Event.Raise(s);
  // Flush runs after the event and before Freed is checked, as in every test here.
  TFreeScene::Flush();
  EXPECT_TRUE(s.Freed()) << "the handler never ran";
  return true;
}

}  // namespace

// Every kind, every common event, the control freed and the form freed.
TEST(ControlLifetimes, EveryKindMayFreeItselfFromItsOwnHandlers) {
  // Counts only the combinations whose Bind accepted.
  int cases = 0;
  for (const TKind& kind : ControlKinds())
    for (const TEvent& event : CommonEvents())
      for (TFrees what : {TFrees::Control, TFrees::Form}) {
        // The trace names the kind and the event, and whether the form was the object freed.
        SCOPED_TRACE(std::string(kind.Name) + ", " + event.Name + (what == TFrees::Form ? ", form freed" : ""));
        cases += RunCase(kind, event, what) ? 1 : 0;
      }
  // There are 23 kinds, 30 events and two ways of freeing, so 1380 combinations in all; more than
  // 600 of them must actually run, so Bind functions that decline too often would fail the test.
  EXPECT_GT(cases, 600);
}

namespace {

// Like TEvent, but each entry is written for one kind, so Bind always assigns and returns nothing.
struct TKindEvent {
  const char* Name;
  TMake Make;
  std::function<void(TControl*, TFreeScene&)> Bind;
  std::function<void(TFreeScene&)> Raise;
};

// A linear search over ControlKinds by name; an unknown name records a failure that names it and
// yields an empty maker.
TMake MakeOf(const char* Kind) {
  for (const TKind& k : ControlKinds())
    if (std::string(k.Name) == Kind) return k.Make;
  ADD_FAILURE() << "no kind " << Kind;
  return nullptr;
}

// Clicks the point P of widget W (its own coordinates).
void ClickWidget(QWidget* W, QPoint P) {
  // QPointer becomes null if a handler of the press deletes the widget, so the release is sent
  // only to a widget that still exists.
  QPointer<QWidget> w(W);
  QTest::mousePress(W, Qt::LeftButton, Qt::NoModifier, P);
  if (w) QTest::mouseRelease(W, Qt::LeftButton, Qt::NoModifier, P);
}

// Clicks the second tab of the scene's page control.
void ClickSecondTab(TFreeScene& S) {
  // The scene's Target for a page control is used as its QTabBar.
  auto* bar = static_cast<QTabBar*>(S.Target());
  // Clicks the middle of tab 1, the second sheet's tab, so the page changes from the first sheet
  // to the second.
  ClickWidget(bar, bar->tabRect(1).center());
}

// A splitter beside a panel aligned to the left, which it sizes.
TMake SplitterBesidePanel(TResizeStyle Style) {
  // The splitter is built beside a panel aligned to the left at width 100 and is placed at left
  // 120. Style sets how the splitter follows a drag; the two splitter cases use rsPattern and
  // rsUpdate.
  return [Style](TForm* f) -> TControl* {
    auto* left = new TPanel(f);
    left->SetParent(f);
    left->SetAlign(TAlign::alLeft);
    left->SetWidth(100);
    auto* s = new TSplitter(f);
    s->SetParent(f);
    s->SetLeft(120);
    s->SetResizeStyle(Style);
    return s;
  };
}

void DragSplitter(TFreeScene& S) {
  // Press one pixel inside the splitter, move 29 pixels to the right with the button held, then
  // release there.
  S.Press(TPoint(1, 20));
  S.Move(TPoint(30, 20), Qt::LeftButton);
  S.Release(TPoint(30, 20));
}

// Events that only some kinds have, each bound and raised by hand, with the control freed and then
// the form freed.
std::vector<TKindEvent> KindEvents() {
  return {
      {"edit: typing", MakeOf("edit"), [](TControl* c, TFreeScene& s) { AsKind<TEdit>(c)->OnChange = s.Freer(); },
       [](TFreeScene& s) { s.Type('x'); }},
      {"edit in capitals: typing", MakeOf("edit"),
       [](TControl* c, TFreeScene& s) {
         // With upper-case CharCase, the typed 'x' passes through the edit's case setting before
         // OnChange fires.
         AsKind<TEdit>(c)->SetCharCase(TEditCharCase::ecUpperCase);
         AsKind<TEdit>(c)->OnChange = s.Freer();
       },
       [](TFreeScene& s) { s.Type('x'); }},
      {"memo with tabs: Tab", MakeOf("memo"),
       [](TControl* c, TFreeScene& s) {
         // WantTabs keeps Tab in the memo as a key, so it reaches OnKeyDown instead of moving the
         // focus.
         AsKind<TMemo>(c)->SetWantTabs(true);
         AsKind<TMemo>(c)->OnKeyDown = s.Freer();
       },
       [](TFreeScene& s) { s.Key(Qt::Key_Tab); }},
      {"memo: typing", MakeOf("memo"), [](TControl* c, TFreeScene& s) { AsKind<TMemo>(c)->OnChange = s.Freer(); },
       [](TFreeScene& s) { s.Type('x'); }},
      {"combo box: typing", MakeOf("combo box"),
       [](TControl* c, TFreeScene& s) { AsKind<TComboBox>(c)->OnChange = s.Freer(); },
       [](TFreeScene& s) { s.Type('x'); }},
      {"combo box: item chosen by key", MakeOf("combo box"),
       [](TControl* c, TFreeScene& s) { AsKind<TComboBox>(c)->OnSelect = s.Freer(); },
       [](TFreeScene& s) { s.Key(Qt::Key_Down); }},
      {"combo box: click on choosing", MakeOf("combo box"), [](TControl* c, TFreeScene& s) { c->OnClick = s.Freer(); },
       [](TFreeScene& s) { s.Key(Qt::Key_Down); }},
      {"check box: space", MakeOf("check box"), [](TControl* c, TFreeScene& s) { c->OnClick = s.Freer(); },
       [](TFreeScene& s) { s.Key(Qt::Key_Space); }},
      {"button: space", MakeOf("button"), [](TControl* c, TFreeScene& s) { c->OnClick = s.Freer(); },
       [](TFreeScene& s) { s.Key(Qt::Key_Space); }},
      {"button: Enter", MakeOf("button"), [](TControl* c, TFreeScene& s) { c->OnClick = s.Freer(); },
       [](TFreeScene& s) { s.Key(Qt::Key_Return); }},
      {"radio button: arrow onto it",
       [](TForm* f) -> TControl* {
         // A first radio button at (20, 150), checked, is parented here; the second one, returned
         // to the scene, is the one whose OnClick frees.
         auto* first = new TRadioButton(f);
         first->SetParent(f);
         first->SetBounds(20, 150, 100, 20);
         first->SetChecked(true);
         // The Down arrow from the first, checked button moves onto this second button and clicks
         // it.
         return new TRadioButton(f);
       },
       [](TControl* c, TFreeScene& s) { c->OnClick = s.Freer(); },
       [](TFreeScene& s) {
         // Controls(0) is the first radio button, because it was the first child given to the
         // form.
         static_cast<TRadioButton*>(s.Form()->Controls(0))->SetFocus();
         QCoreApplication::processEvents();
         s.Key(Qt::Key_Down);
       }},
      {"scroll bar: page down", MakeOf("scroll bar"),
       [](TControl* c, TFreeScene& s) { AsKind<TScrollBar>(c)->OnChange = s.Freer(); },
       [](TFreeScene& s) { s.Key(Qt::Key_PageDown); }},
      {"scroll bar: scroll", MakeOf("scroll bar"),
       [](TControl* c, TFreeScene& s) { AsKind<TScrollBar>(c)->OnScroll = s.Freer(); },
       [](TFreeScene& s) { s.Key(Qt::Key_PageDown); }},
      {"scroll bar: thumb released",
       [](TForm* f) -> TControl* {
         // The maker assigns a do-nothing OnScroll, which Bind then replaces with the freeing one.
         auto* c = new TScrollBar(f);
         c->OnScroll = [](TObject*, TScrollCode Code, int32_t&) { (void)Code; };
         return c;
       },
       [](TControl* c, TFreeScene& s) {
         AsKind<TScrollBar>(c)->OnScroll = [&s](TObject*, TScrollCode Code, int32_t&) {
           // Frees only on scPosition, the code for the thumb's release, so the scroll codes
           // raised while the thumb is held down free nothing.
           if (Code == TScrollCode::scPosition) s.Free();
         };
       },
       [](TFreeScene& s) {
         // The thumb sits just right of the left arrow button.
         s.Control()->SetBounds(20, 20, 200, 17);
         // The bar is 200 x 17, so the press lands at (21, 8): just past the 17-pixel left arrow
         // button, on the thumb, at mid-height.
         QWidget* bar = s.Target();
         const QPoint thumb(bar->height() + 4, bar->height() / 2);
         QTest::mousePress(bar, Qt::LeftButton, Qt::NoModifier, thumb);
         // The release is sent only if the press did not already free the control.
         if (!s.Freed()) QTest::mouseRelease(bar, Qt::LeftButton, Qt::NoModifier, thumb);
       }},
      {"date picker: arrow", MakeOf("date picker"),
       [](TControl* c, TFreeScene& s) { AsKind<TDateTimePicker>(c)->OnChange = s.Freer(); },
       [](TFreeScene& s) { s.Key(Qt::Key_Up); }},
      {"page control: tab clicked, changing", MakeOf("page control"),
       [](TControl* c, TFreeScene& s) { AsKind<TPageControl>(c)->OnChanging = s.Freer(); }, ClickSecondTab},
      {"page control: tab clicked, changed", MakeOf("page control"),
       [](TControl* c, TFreeScene& s) { AsKind<TPageControl>(c)->OnChange = s.Freer(); }, ClickSecondTab},
      {"page control: sheet shown", MakeOf("page control"),
       [](TControl* c, TFreeScene& s) { AsKind<TPageControl>(c)->Pages(1)->OnShow = s.Freer(); }, ClickSecondTab},
      {"page control: sheet hidden", MakeOf("page control"),
       [](TControl* c, TFreeScene& s) { AsKind<TPageControl>(c)->Pages(0)->OnHide = s.Freer(); }, ClickSecondTab},
      {"page control: Ctrl+Tab", MakeOf("page control"),
       [](TControl* c, TFreeScene& s) { AsKind<TPageControl>(c)->OnChange = s.Freer(); },
       [](TFreeScene& s) { s.Key(Qt::Key_Tab, Qt::ControlModifier); }},
      {"draw grid: cell clicked", MakeOf("draw grid"),
       [](TControl* c, TFreeScene& s) { AsKind<TDrawGrid>(c)->OnSelectCell = s.Freer(); },
       [](TFreeScene& s) { s.Click(TPoint(80, 30)); }},
      {"draw grid: click", MakeOf("draw grid"), [](TControl* c, TFreeScene& s) { c->OnClick = s.Freer(); },
       [](TFreeScene& s) { s.Click(TPoint(80, 30)); }},
      {"draw grid: arrow", MakeOf("draw grid"),
       [](TControl* c, TFreeScene& s) { AsKind<TDrawGrid>(c)->OnSelectCell = s.Freer(); },
       [](TFreeScene& s) { s.Key(Qt::Key_Down); }},
      {"draw grid: Tab", MakeOf("draw grid"),
       [](TControl* c, TFreeScene& s) {
         auto* g = AsKind<TDrawGrid>(c);
         // goTabs makes Tab move between cells, which is what raises OnSelectCell here.
         g->SetOptions(g->Options() + TGridOption::goTabs);
         g->OnSelectCell = s.Freer();
       },
       [](TFreeScene& s) { s.Key(Qt::Key_Tab); }},
      {"draw grid: page down", MakeOf("draw grid"),
       [](TControl* c, TFreeScene& s) { AsKind<TDrawGrid>(c)->OnTopLeftChanged = s.Freer(); },
       [](TFreeScene& s) { s.Key(Qt::Key_PageDown); }},
      {"draw grid: wheel", MakeOf("draw grid"),
       [](TControl* c, TFreeScene& s) { AsKind<TDrawGrid>(c)->OnSelectCell = s.Freer(); },
       [](TFreeScene& s) { s.Wheel(TPoint(80, 30), -WHEEL_DELTA); }},
      {"draw grid: cell drawn", MakeOf("draw grid"),
       [](TControl* c, TFreeScene& s) { AsKind<TDrawGrid>(c)->OnDrawCell = s.Freer(); },
       [](TFreeScene& s) { s.Paint(); }},
      {"string grid: typed into a cell", MakeOf("string grid"),
       [](TControl* c, TFreeScene& s) { AsKind<TStringGrid>(c)->OnGetEditText = s.Freer(); },
       [](TFreeScene& s) { s.Type('x'); }},
      {"string grid: edit stored by Enter", MakeOf("string grid"),
       [](TControl* c, TFreeScene& s) { AsKind<TStringGrid>(c)->OnSetEditText = s.Freer(); },
       [](TFreeScene& s) {
         // Typing 'x' opens the cell editor with that text, and Return stores it, raising
         // OnSetEditText.
         s.Type('x');
         s.Key(Qt::Key_Return);
       }},
      {"string grid: editor's key", MakeOf("string grid"),
       [](TControl* c, TFreeScene& s) {
         AsKind<TStringGrid>(c)->OnKeyDown = [&s](TObject*, Word& Key, TShiftState) {
           // Frees only on Delete, so the key events from typing 'x' first, which opens the
           // editor, pass through.
           if (Key == VK_DELETE) s.Free();
         };
       },
       [](TFreeScene& s) {
         s.Type('x');
         s.Key(Qt::Key_Delete);
       }},
      {"string grid: editor left by arrow", MakeOf("string grid"),
       [](TControl* c, TFreeScene& s) { AsKind<TStringGrid>(c)->OnSetEditText = s.Freer(); },
       [](TFreeScene& s) {
         // The Down arrow leaves the open editor, which stores its text and raises OnSetEditText.
         s.Type('x');
         s.Key(Qt::Key_Down);
       }},
      {"string grid: F2", MakeOf("string grid"),
       [](TControl* c, TFreeScene& s) { AsKind<TStringGrid>(c)->OnGetEditText = s.Freer(); },
       [](TFreeScene& s) { s.Key(Qt::Key_F2); }},
      {"tree view: node clicked", MakeOf("tree view"),
       [](TControl* c, TFreeScene& s) { AsKind<TTreeView>(c)->OnChanging = s.Freer(); },
       [](TFreeScene& s) {
         // DisplayRect(true) is the node's text rectangle; the click lands 2 pixels inside its
         // top-left corner, so the selection changes and OnChanging fires.
         const TRect r = s.As<TTreeView>()->Items()->Item(2)->DisplayRect(true);
         s.Click(TPoint(r.Left + 2, r.Top + 2));
       }},
      {"tree view: arrow", MakeOf("tree view"),
       [](TControl* c, TFreeScene& s) { AsKind<TTreeView>(c)->OnChange = s.Freer(); },
       [](TFreeScene& s) { s.Key(Qt::Key_End); }},
      {"tree view: expanded by key", MakeOf("tree view"),
       [](TControl* c, TFreeScene& s) { AsKind<TTreeView>(c)->OnExpanding = s.Freer(); },
       [](TFreeScene& s) { s.Key(Qt::Key_Right); }},
      {"tree view: expanded", MakeOf("tree view"),
       [](TControl* c, TFreeScene& s) { AsKind<TTreeView>(c)->OnExpanded = s.Freer(); },
       [](TFreeScene& s) { s.Key(Qt::Key_Right); }},
      {"tree view: collapsed by double click", MakeOf("tree view"),
       [](TControl* c, TFreeScene& s) {
         // Node 0 is expanded first, so a double click on the top row at (40, 4) has something to
         // collapse.
         AsKind<TTreeView>(c)->Items()->Item(0)->Expand(false);
         AsKind<TTreeView>(c)->OnCollapsing = s.Freer();
       },
       [](TFreeScene& s) { s.DoubleClick(TPoint(40, 4)); }},
      {"tree view: image asked while painting", MakeOf("tree view"),
       [](TControl* c, TFreeScene& s) { AsKind<TTreeView>(c)->OnGetImageIndex = s.Freer(); },
       [](TFreeScene& s) { s.Paint(); }},
      {"tree view: editing asked by F2", MakeOf("tree view"),
       [](TControl* c, TFreeScene& s) { AsKind<TTreeView>(c)->OnEditing = s.Freer(); },
       [](TFreeScene& s) { s.Key(Qt::Key_F2); }},
      {"tree view: edited, Enter", MakeOf("tree view"),
       [](TControl* c, TFreeScene& s) { AsKind<TTreeView>(c)->OnEdited = s.Freer(); },
       [](TFreeScene& s) {
         // F2 opens the node editor, and processEvents lets it appear before 'z' is typed into it;
         // Return then ends the edit and raises OnEdited.
         s.Key(Qt::Key_F2);
         QCoreApplication::processEvents();
         s.Type('z');
         s.Key(Qt::Key_Return);
       }},
      {"radio group: button clicked", MakeOf("radio group"), [](TControl* c, TFreeScene& s) { c->OnClick = s.Freer(); },
       [](TFreeScene& s) {
         auto* group = s.As<TRadioGroup>();
         // Button 1 is the group's second button; its own widget gets the click at (5, 5), not a
         // point in scene coordinates.
         QWidget* button = group->Buttons(1)->Widget();
         ClickWidget(button, QPoint(5, 5));
       }},
      {"splitter: moved", SplitterBesidePanel(TResizeStyle::rsPattern),
       [](TControl* c, TFreeScene& s) { AsKind<TSplitter>(c)->OnMoved = s.Freer(); }, DragSplitter},
      {"splitter: can resize", SplitterBesidePanel(TResizeStyle::rsUpdate),
       [](TControl* c, TFreeScene& s) { AsKind<TSplitter>(c)->OnCanResize = s.Freer(); }, DragSplitter},
      {"speed button in a group: click", MakeOf("speed button in a group"),
       [](TControl* c, TFreeScene& s) { c->OnClick = s.Freer(); }, [](TFreeScene& s) { s.Click(kAt); }},
      {"speed button: enter", MakeOf("speed button"),
       [](TControl* c, TFreeScene& s) {
         // A flat speed button; its OnMouseEnter is raised by an enter event sent straight to its
         // widget, with the local, window and screen positions all at (5, 5).
         AsKind<TSpeedButton>(c)->SetFlat(true);
         c->OnMouseEnter = s.Freer();
       },
       [](TFreeScene& s) {
         QEnterEvent e(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
         QCoreApplication::sendEvent(s.Control()->Widget(), &e);
       }},
      {"speed button: leave", MakeOf("speed button"),
       [](TControl* c, TFreeScene& s) {
         // The leave event is sent straight to the widget, so no real pointer movement is needed.
         AsKind<TSpeedButton>(c)->SetFlat(true);
         c->OnMouseLeave = s.Freer();
       },
       [](TFreeScene& s) {
         QEvent e(QEvent::Leave);
         QCoreApplication::sendEvent(s.Control()->Widget(), &e);
       }},
      {"form: close query", MakeOf("form"),
       [](TControl* c, TFreeScene& s) { AsKind<TForm>(c)->OnCloseQuery = s.Freer(); },
       [](TFreeScene& s) { s.Form()->Widget()->close(); }},
      {"form: close", MakeOf("form"), [](TControl* c, TFreeScene& s) { AsKind<TForm>(c)->OnClose = s.Freer(); },
       [](TFreeScene& s) { s.Form()->Widget()->close(); }},
      {"form: hidden", MakeOf("form"), [](TControl* c, TFreeScene& s) { AsKind<TForm>(c)->OnHide = s.Freer(); },
       [](TFreeScene& s) { s.Form()->Hide(); }},
      {"form: deactivated", MakeOf("form"),
       [](TControl* c, TFreeScene& s) { AsKind<TForm>(c)->OnDeactivate = s.Freer(); },
       [](TFreeScene& s) {
         // WindowDeactivate is sent straight to the form's widget instead of activating another
         // window.
         QEvent e(QEvent::WindowDeactivate);
         QCoreApplication::sendEvent(s.Form()->Widget(), &e);
       }},
      {"form: window resized", MakeOf("form"), [](TControl* c, TFreeScene& s) { c->OnResize = s.Freer(); },
       [](TFreeScene& s) { s.ResizeForm(480, 330); }},
      {"form: key previewed",
       [](TForm* f) -> TControl* {
         // KeyPreview makes the form's key handlers see keys aimed at its controls. The returned
         // edit gets the keystrokes, and the handler is bound on the form, so Bind ignores its
         // control argument.
         f->SetKeyPreview(true);
         return new TEdit(f);
       },
       [](TControl*, TFreeScene& s) { s.Form()->OnKeyDown = s.Freer(); }, [](TFreeScene& s) { s.Key(Qt::Key_A); }},
      {"form: character previewed",
       [](TForm* f) -> TControl* {
         f->SetKeyPreview(true);
         return new TEdit(f);
       },
       [](TControl*, TFreeScene& s) { s.Form()->OnKeyPress = s.Freer(); }, [](TFreeScene& s) { s.Type('a'); }},
  };
}

}  // namespace

// The events of single kinds: typing, choosing, tabs, cells, nodes, the form's window.
TEST(ControlLifetimes, KindsMayFreeThemselvesFromTheirOwnEvents) {
  // Every entry runs twice, freeing the control and then the form. Bind never declines, so each
  // entry must raise its event in both runs.
  for (const TKindEvent& e : KindEvents())
    for (TFrees what : {TFrees::Control, TFrees::Form}) {
      SCOPED_TRACE(std::string(e.Name) + (what == TFrees::Form ? ", form freed" : ""));
      // A larger scene than in the common events, 200 x 120, so the grid and tree points such as
      // (80, 30) fall inside the control.
      TFreeScene s(e.Make, Bounds(20, 20, 200, 120), what);
      e.Bind(s.Control(), s);
      e.Raise(s);
      TFreeScene::Flush();
      EXPECT_TRUE(s.Freed()) << "the handler never ran";
    }
}

// A form's aligned children, one of them freeing itself, the next one or the form from its
// OnResize while the form places them.
TEST(ControlLifetimes, AlignmentGoesOnWhenAChildFreesItselfASiblingOrTheForm) {
  // Next and Previous are the panels after and before the middle one in the order they were
  // created.
  enum class TWhom { Itself, Next, Previous, Form };
  // The five alignments, each tried with all four choices of what to free, which makes 20 forms.
  const TAlign aligns[] = {TAlign::alTop, TAlign::alBottom, TAlign::alLeft, TAlign::alRight, TAlign::alClient};
  for (TAlign align : aligns)
    for (TWhom whom : {TWhom::Itself, TWhom::Next, TWhom::Previous, TWhom::Form}) {
      SCOPED_TRACE(std::to_string(static_cast<int>(align)) + " " + std::to_string(static_cast<int>(whom)));
      // The form is on the heap because the Form case deletes it from a handler.
      auto* form = new TForm(nullptr);
      form->SetBounds(50, 50, 400, 300);
      std::vector<TPanel*> panels;
      // Three panels share one alignment. Their starting bounds are offset by 10 pixels each and
      // they are 60 x 40, so each has a place the alignment pass changes.
      for (int i = 0; i < 3; ++i) {
        auto* p = new TPanel(form);
        p->SetParent(form);
        p->SetBounds(10 * i, 10 * i, 60, 40);
        p->SetAlign(align);
        panels.push_back(p);
      }
      // A sibling placed by its anchors only (it grows with the form).
      auto* anchored = new TPanel(form);
      anchored->SetParent(form);
      anchored->SetBounds(300, 200, 50, 50);
      // All four anchors make this panel stretch when the form grows from 400 x 300 to 460 x 350,
      // so it gets an OnResize in the same pass.
      anchored->SetAnchors({TAnchorKind::akLeft, TAnchorKind::akTop, TAnchorKind::akRight, TAnchorKind::akBottom});
      form->Show();
      QPointer<QWidget> formWidget(form->Widget());
      int calls = 0;
      bool formGone = false;
      // The middle panel has a sibling on each side, so Next and Previous both have a target.
      TPanel* middle = panels[1];
      middle->OnResize = [&](TObject*) {
        ++calls;
        // Only the first call frees; any later OnResize of the middle panel in the same placement
        // pass is counted and ignored.
        if (calls > 1) return;
        switch (whom) {
          case TWhom::Itself: delete middle; break;
          case TWhom::Next: delete panels[2]; break;
          case TWhom::Previous: delete panels[0]; break;
          case TWhom::Form:
            formGone = true;
            delete form;
            break;
        }
      };
      // The anchored sibling frees itself as well when the form is not gone.
      anchored->OnResize = [&](TObject*) {
        // When the form is gone, the anchored panel is left alone. Otherwise it frees itself too,
        // so two of the four children go and two remain.
        if (!formGone) delete anchored;
        anchored = nullptr;
      };
      // The Qt widget is resized directly, and processEvents delivers the resize, so the form lays
      // out its children from Qt's resize event.
      form->Widget()->resize(460, 350);
      QCoreApplication::processEvents();
      EXPECT_GE(calls, 1);
      // Four children minus the one freed panel and the anchored panel leaves 2. The form is then
      // deleted here, because no handler did it.
      if (!formGone) {
        EXPECT_EQ(form->ControlCount(), 2);
        delete form;
      }
      TFreeScene::Flush();
    }
}

// The other objects of the platform that raise events: menus, dialogs, image lists, timers.
TEST(ControlLifetimes, MenusDialogsListsAndTimersMayBeFreedFromTheirHandlers) {
  {
    // Ctrl+Q, pressed while the edit has the focus, reaches the form's main menu through the
    // item's shortcut, and the item's OnClick frees the form.
    SCOPED_TRACE("menu item by its shortcut frees the form");
    TFreeScene s([](TForm* f) -> TControl* { return new TEdit(f); }, Bounds(20, 20, 100, 24), TFrees::Form);
    auto* menu = new TMainMenu(s.Form());
    auto* item = new TMenuItem(menu);
    item->SetCaption("Quit");
    // The shortcut is built from 'Q' and Ctrl, to match the key sent with ControlModifier below.
    item->SetShortCut(ShortCut('Q', TShiftState{TShiftStateItem::ssCtrl}));
    menu->Items()->Add(item);
    s.Form()->SetMenu(menu);
    item->OnClick = s.Freer();
    s.Key(Qt::Key_Q, Qt::ControlModifier);
    TFreeScene::Flush();
    EXPECT_TRUE(s.Freed());
  }
  {
    SCOPED_TRACE("menu bar item frees the form");
    // The form itself is the scene's control, with 1 x 1 bounds, since only the menu bar matters
    // here.
    TFreeScene s([](TForm* f) -> TControl* { return f; }, Bounds(0, 0, 1, 1), TFrees::Form);
    auto* menu = new TMainMenu(s.Form());
    auto* item = new TMenuItem(menu);
    item->SetCaption("Quit");
    // AutoCheck makes the item also toggle its check when clicked, so work remains around the
    // OnClick that frees the form.
    item->SetAutoCheck(true);
    menu->Items()->Add(item);
    s.Form()->SetMenu(menu);
    item->OnClick = s.Freer();
    // Finds the QMenuBar that the form's menu produced in its widget, and triggers the first
    // action directly instead of clicking it.
    auto* bar = s.Form()->Widget()->findChild<QMenuBar*>();
    ASSERT_NE(bar, nullptr);
    ASSERT_FALSE(bar->actions().isEmpty());
    bar->actions().front()->trigger();
    TFreeScene::Flush();
    EXPECT_TRUE(s.Freed());
  }
  // The popup menu, answered by the modal hook: freed while it pops up, after it closed,
  // or its item frees the control that asked for it.
  enum class TPopupCase { FreedOnPopup, FreedOnClose, ItemFreesControl };
  // Each case sets up a popup menu for the panel; only the handler chosen by the case frees
  // anything.
  for (TPopupCase c : {TPopupCase::FreedOnPopup, TPopupCase::FreedOnClose, TPopupCase::ItemFreesControl}) {
    SCOPED_TRACE(static_cast<int>(c));
    TFreeScene s([](TForm* f) -> TControl* { return new TPanel(f); });
    auto* popup = new TPopupMenu(s.Form());
    auto* item = new TMenuItem(popup);
    item->SetCaption("Remove");
    popup->Items()->Add(item);
    s.Control()->SetPopupMenu(popup);
    bool popupGone = false;
    auto freePopup = [&](TObject*) {
      popupGone = true;
      delete popup;
    };
    // The popup deletes itself from OnPopup or from OnClose, which test freeing while it opens and
    // after it has closed.
    if (c == TPopupCase::FreedOnPopup) popup->OnPopup = freePopup;
    if (c == TPopupCase::FreedOnClose) popup->OnClose = freePopup;
    if (c == TPopupCase::ItemFreesControl) item->OnClick = s.Freer();
    // The hook answers the popup's modal request by choosing item and returning mrOk, so the menu
    // never waits for the user.
    const qyrtest::ScopedHook hook([&](TModalRequest& r) -> TModalResult {
      r.MenuItem = item;
      return mrOk;
    });
    // A right click at kAt makes the panel show its popup menu.
    s.Click(kAt, Qt::RightButton);
    TFreeScene::Flush();
    // The item case must have freed the scene; the other two must have deleted the popup.
    EXPECT_TRUE(c == TPopupCase::ItemFreesControl ? s.Freed() : popupGone);
  }
  // Dialogs freed while they show, by their type change or when they close.
  for (int when = 0; when < 3; ++when) {
    SCOPED_TRACE(when);
    auto* dialog = new TOpenDialog(nullptr);
    // Two file types, so the dialog has a type change to report.
    dialog->SetFilter("Text|*.txt|All|*");
    bool gone = false;
    auto freeIt = [&](TObject*) {
      gone = true;
      delete dialog;
    };
    // Each pass frees the dialog at a different moment: when it shows, when its type changes, or
    // when it closes.
    if (when == 0) dialog->OnShow = freeIt;
    if (when == 1) dialog->OnTypeChange = freeIt;
    if (when == 2) dialog->OnClose = freeIt;
    const qyrtest::ScopedHook hook([&](TModalRequest& r) -> TModalResult {
      // The hook runs the type change, when the request offers one, before answering with a file
      // name and mrOk.
      if (r.TypeChange) r.TypeChange();
      r.FileName = "/tmp/chosen.txt";
      return mrOk;
    });
    // Execute returns false in all three passes, even though the hook answered mrOk, because the
    // dialog was freed before it finished.
    EXPECT_FALSE(dialog->Execute());
    EXPECT_TRUE(gone);
  }
  {
    SCOPED_TRACE("image list freed by its change");
    auto* list = new TImageList(nullptr);
    bool gone = false;
    list->OnChange = [&](TObject*) {
      gone = true;
      delete list;
    };
    TBitmap b(16, 16);
    // Add still returns index 0, the first image, although OnChange freed the list during the
    // call.
    EXPECT_EQ(list->Add(&b, nullptr), 0);
    EXPECT_TRUE(gone);
  }
  for (bool formToo : {false, true}) {
    SCOPED_TRACE(formToo ? "timer frees its form" : "timer frees itself");
    auto* form = new TForm(nullptr);
    auto* timer = new TTimer(form);
    // A 1 ms interval, so the timer fires within the wait below.
    timer->SetInterval(1);
    bool gone = false;
    timer->OnTimer = [&](TObject*) {
      // Guards against a second tick reaching a handler that has already freed.
      if (gone) return;
      gone = true;
      if (formToo)
        delete form;
      else
        delete timer;
    };
    // At most 500 waits of 2 ms, about one second, stopping as soon as the handler has freed.
    for (int i = 0; i < 500 && !gone; ++i) QTest::qWait(2);
    EXPECT_TRUE(gone);
    // When the timer freed only itself, the form still exists and is deleted here.
    if (!formToo) delete form;
    TFreeScene::Flush();
  }
}

// Pictures, canvases and string lists freed from their own events: the drawing call, the
// load or save and the list operation stop there (and a save writes no file).
TEST(ControlLifetimes, PicturesCanvasesAndListsMayBeFreedFromTheirHandlers) {
  // Fourteen canvas calls, each of which changes pixels. Each is tried with the bitmap freed from
  // OnChanging, before the drawing, and from OnChange, after it, which makes 28 cases.
  const std::function<void(TCanvas*)> draws[] = {
      [](TCanvas* c) { c->FillRect(Rect(1, 1, 9, 9)); },
      [](TCanvas* c) { c->FrameRect(Rect(1, 1, 9, 9)); },
      [](TCanvas* c) { c->DrawFocusRect(Rect(1, 1, 9, 9)); },
      [](TCanvas* c) { c->Rectangle(1, 1, 9, 9); },
      [](TCanvas* c) { c->Rectangle(1, 1, 3, 3); },
      [](TCanvas* c) { c->Ellipse(1, 1, 9, 9); },
      [](TCanvas* c) { c->LineTo(8, 5); },
      [](TCanvas* c) {
        c->Polygon({TPoint(1, 1), TPoint(8, 2), TPoint(4, 8)});
      },
      [](TCanvas* c) { c->SetPixels(2, 2, clRed); },
      [](TCanvas* c) { c->FloodFill(2, 2, clRed, TFillStyle::fsBorder); },
      [](TCanvas* c) { c->TextOut(1, 1, "x"); },
      [](TCanvas* c) { c->TextRect(Rect(0, 0, 9, 9), 1, 1, "x"); },
      [](TCanvas* c) {
        TBitmap other(4, 4);
        c->CopyRect(Rect(0, 0, 4, 4), other.Canvas(), Rect(0, 0, 4, 4));
      },
      [](TCanvas* c) {
        TBitmap other(4, 4);
        c->Draw(2, 2, &other);
      },
  };
  for (size_t i = 0; i < std::size(draws); ++i)
    for (bool before : {true, false}) {
      SCOPED_TRACE(std::to_string(i) + (before ? " changing" : " changed"));
      // A new 10 x 10 bitmap each time; its canvas handler deletes it.
      auto* b = new TBitmap(10, 10);
      // The brush colour is set before the handler is assigned, so only the drawing call can raise
      // the notice.
      b->Canvas()->Brush()->SetColor(clWhite);
      bool gone = false;
      (before ? b->Canvas()->OnChanging : b->Canvas()->OnChange) = [&](TObject*) {
        // Only the first notice deletes; any later one from the same call returns at once.
        if (gone) return;
        gone = true;
        delete b;
      };
      // The drawing call must return without touching the bitmap after the notice that freed it.
      draws[i](b->Canvas());
      EXPECT_TRUE(gone);
    }
  // A picture freed by its progress while it is saved or loaded.
  const std::string file = qyrtest::TempPath("freed_by_progress.bmp");
  {
    // A 40 x 30 file written with no handler attached, to be loaded in the loading cases.
    TBitmap picture(40, 30);
    picture.SaveToFile(file);
  }
  // Three stages, each with saving and with loading, which makes six cases.
  for (TProgressStage stage : {TProgressStage::psStarting, TProgressStage::psRunning, TProgressStage::psEnding})
    for (bool save : {true, false}) {
      SCOPED_TRACE(std::to_string(static_cast<int>(stage)) + (save ? " saving" : " loading"));
      const std::string target = qyrtest::TempPath("freed_while_saved.bmp");
      // The target is removed first, so the existence check below reflects this save alone.
      std::filesystem::remove(target);
      auto* b = new TBitmap(40, 30);
      bool gone = false;
      b->OnProgress = [&](TObject*, TProgressStage Stage, uint8_t, bool, const TRect&, const std::string&) {
        // Frees only at the stage under test, and only once.
        if (gone || Stage != stage) return;
        gone = true;
        delete b;
      };
      if (save) {
        b->SaveToFile(target);
        // Freed before the file was written: there is none.
        EXPECT_EQ(std::filesystem::exists(target), stage == TProgressStage::psEnding);
      } else {
        b->LoadFromFile(file);
      }
      // The handler never fired in this case, so the test deletes the picture itself.
      if (!gone) delete b;
      // The expectation says every save reaches each stage, while a load reaches psStarting and
      // psEnding but not psRunning.
      EXPECT_EQ(gone, save || stage != TProgressStage::psRunning);
    }
  std::filesystem::remove(file);
  // A string list freed by OnChanging or OnChange of its own operations.
  const std::function<void(TStringList*)> edits[] = {
      [](TStringList* l) { l->Add("z"); },   [](TStringList* l) { l->Insert(0, "z"); },
      [](TStringList* l) { l->Delete(0); },  [](TStringList* l) { l->Put(0, "z"); },
      [](TStringList* l) { l->Move(0, 1); }, [](TStringList* l) { l->Sort(); },
      [](TStringList* l) { l->Clear(); },    [](TStringList* l) { l->SetSorted(true); },
  };
  for (size_t i = 0; i < std::size(edits); ++i)
    for (bool before : {true, false}) {
      SCOPED_TRACE(std::to_string(i) + (before ? " changing" : " changed"));
      // Starts with "b" then "a", so Delete(0), Put(0), Move(0, 1), Sort and SetSorted(true) all
      // have something to change.
      auto* l = new TStringList();
      l->Add("b");
      l->Add("a");
      bool gone = false;
      (before ? l->OnChanging : l->OnChange) = [&](TObject*) {
        // Only the first notice deletes; later notices from the same operation return at once.
        if (gone) return;
        gone = true;
        delete l;
      };
      // Eight operations, each freed from OnChanging and from OnChange, which makes 16 cases.
      edits[i](l);
      EXPECT_TRUE(gone);
    }
}

// A notice of a copy whose handler makes the target smaller or frees the source: the copy
// writes inside the target as it is after the notice, from the source's pixels as they were
// (the sanitizer build reports a write past the rows or a read of a freed picture).
TEST(ControlLifetimes, ACopysNoticeMayResizeTheTargetOrFreeTheSource) {
  struct TCase {
    const char* Name;
    // When the handler shrinks the target, the copy has to fit into 4 x 4; when it frees the
    // source, the copy has to use pixels taken before that.
    bool Shrink;     // the handler makes the target 4 x 4, else it frees the source
    // A 20 x 20 From area copies 1:1; a 10 x 10 From area is stretched to 20 x 20.
    TRect To, From;  // 1:1 goes straight through the rows; other sizes through the painter
  };
  const TCase cases[] = {
      {"row copy, target shrinks", true, Rect(0, 0, 20, 20), Rect(0, 0, 20, 20)},
      {"row copy, source freed", false, Rect(0, 0, 20, 20), Rect(0, 0, 20, 20)},
      {"stretched copy, target shrinks", true, Rect(0, 0, 20, 20), Rect(0, 0, 10, 10)},
      {"stretched copy, source freed", false, Rect(0, 0, 20, 20), Rect(0, 0, 10, 10)},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TBitmap target(20, 20);
    // The source is on the heap and filled red, so the handler can free it and the result can be
    // checked by colour.
    auto* source = new TBitmap(20, 20);
    source->Canvas()->Brush()->SetColor(clRed);
    source->Canvas()->FillRect(Rect(0, 0, 20, 20));
    int heard = 0;
    target.Canvas()->OnChanging = [&](TObject*) {
      // Only the first notice acts; any later one is counted and ignored.
      if (++heard > 1) return;
      if (c.Shrink) {
        target.SetSize(4, 4);
      } else {
        delete source;
        // Clearing the pointer makes the delete at the end of the case do nothing once the handler
        // has freed the source.
        source = nullptr;
      }
    };
    target.Canvas()->CopyRect(c.To, source->Canvas(), c.From);
    EXPECT_GE(heard, 1);
    // The bottom-right pixel must be red: (3, 3) after shrinking to 4, and (19, 19) when the
    // source was freed, since the copy then used the source's pixels as they were before the
    // notice.
    const int32_t side = c.Shrink ? 4 : 20;
    EXPECT_EQ(target.Width(), side);
    EXPECT_EQ(target.Canvas()->Pixels(side - 1, side - 1), clRed);
    delete source;
  }
  // Rows written by the program: a notice that makes the picture smaller leaves nothing to
  // write into the rows the program was promised.
  TBitmap target(20, 20);
  // Every notice shrinks the picture from 20 x 20 to 4 x 4.
  target.Canvas()->OnChanging = [&](TObject*) { target.SetSize(4, 4); };
  int rows = 0;
  // WriteRows32 reports false and never calls back for a row, because the 20 rows it was asked for
  // no longer exist after the notice.
  EXPECT_FALSE(target.Canvas()->WriteRows32(Rect(0, 0, 20, 20), [&](int32_t, uint32_t*) { ++rows; }));
  EXPECT_EQ(rows, 0);
  EXPECT_EQ(target.Width(), 4);
}

// A drag between two panels, freeing the source, the target or the form from each of the
// drag's events.
TEST(ControlLifetimes, DragAndDropGoesOnWhenAHandlerFreesTheSourceOrTheTarget) {
  enum class TWhat { Source, Target, Form };
  // Five drag events, each freeing the source, the target or the form, which makes 15 cases.
  const char* const events[] = {"start", "enter", "over", "drop", "end"};
  for (const char* event : events)
    for (TWhat what : {TWhat::Source, TWhat::Target, TWhat::Form}) {
      SCOPED_TRACE(std::string(event) + " " + std::to_string(static_cast<int>(what)));
      // The source panel is the scene's control at (10, 10), 60 x 60; freeing the form or the
      // control goes through the scene.
      TFreeScene s([](TForm* f) -> TControl* { return new TPanel(f); }, Bounds(10, 10, 60, 60),
                   what == TWhat::Form ? TFrees::Form : TFrees::Control);
      // The target panel sits at (150, 10), clear of the source, so the drag has to cross to reach
      // it.
      auto* target = new TPanel(s.Form());
      target->SetParent(s.Form());
      target->SetBounds(150, 10, 60, 60);
      TControl* src = s.Control();
      // With automatic drag mode, pressing and moving the source starts a drag without any call
      // from the program.
      src->SetDragMode(TDragMode::dmAutomatic);
      bool freed = false;
      auto free = [&] {
        // The free runs once, so a later event of the same drag cannot free again.
        if (freed) return;
        freed = true;
        if (what == TWhat::Target) {
          delete target;
          target = nullptr;
        } else {
          s.Free();
        }
      };
      const std::string e = event;
      src->OnStartDrag = [&](TObject*, TDragObject*&) {
        if (e == "start") free();
      };
      target->OnDragOver = [&](TObject*, TObject*, int32_t, int32_t, TDragState State, bool& Accept) {
        // Always accepts, so the drag can go on to a drop; the enter and over cases free on the
        // matching drag state only.
        Accept = true;
        if ((e == "enter" && State == TDragState::dsDragEnter) || (e == "over" && State == TDragState::dsDragMove))
          free();
      };
      target->OnDragDrop = [&](TObject*, TObject*, int32_t, int32_t) {
        if (e == "drop") free();
      };
      src->OnEndDrag = [&](TObject*, TObject*, int32_t, int32_t) {
        if (e == "end") free();
      };
      QWidget* w = src->Widget();
      // The drop point (20, 30) on the target is taken in screen coordinates before anything is
      // freed.
      const QPoint to = target->Widget()->mapToGlobal(QPoint(20, 30));
      s.Press(TPoint(5, 5));
      // The cursor is placed over the press point, so the drag starts from where Qt thinks the
      // pointer is.
      QCursor::setPos(w->mapToGlobal(QPoint(5, 5)));
      // The move is sent to the source widget with no button changing and the left button held, at
      // the drop point mapped into the source's coordinates; it is skipped if the press already
      // freed.
      if (!s.Freed()) {
        QMouseEvent move(QEvent::MouseMove, w->mapFromGlobal(to), to, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(w, &move);
      }
      // The release is sent at the drop point in source coordinates, to end the drag over the
      // target, but only if nothing was freed yet.
      if (!s.Freed()) {
        const QPoint at = w->mapFromGlobal(to);
        s.Release(TPoint(at.x(), at.y()));
      }
      TFreeScene::Flush();
      // Every event must have reached its handler, whatever was freed.
      EXPECT_TRUE(freed);
    }
}

// A handler that frees the control (or the form) and then throws: the routines the
// exception passes through on its way out (painting, the size Qt gives, the parent placing
// its children) touch nothing of what was freed, and the exception reaches the program
// once, through the caller or the application's OnException (which is not handed the
// freed control as its sender).
TEST(ControlLifetimes, AHandlerMayFreeTheControlAndThenThrow) {
  int reported = 0;
  // Each case fills this with the objects it frees, before freeing them.
  std::vector<const TObject*> freed;  // never handed to OnException as its sender
  // For this test, the application's OnException counts every exception reported and checks that
  // none arrives with a freed object as its sender.
  const TRollback<decltype(Application()->OnException)> handler(
      Application()->OnException, [&](TObject* Sender, const std::exception&) {
        ++reported;
        EXPECT_EQ(std::find(freed.begin(), freed.end(), Sender), freed.end());
      });
  auto panel = [](TForm* f) -> TControl* { return new TPanel(f); };
  auto paintBox = [](TForm* f) -> TControl* { return new TCustomControl(f); };
  struct TCase {
    const char* Name;
    TFreeScene::TMaker Make;
    TFrees What;
    // Sets Handler on the event of the case.
    std::function<void(TControl*, const std::function<void()>&)> Arm;
    std::function<void(TFreeScene&)> Raise;
  };
  const auto onPaint = [](TControl* c, const std::function<void()>& h) {
    // Paint events and Repaint raise OnPaint on the custom control.
    static_cast<TCustomControl*>(c)->OnPaint = [h](TObject*) { h(); };
  };
  const auto onResize = [](TControl* c, const std::function<void()>& h) {
    // Client alignment makes a new form size reach the panel through the form's alignment.
    c->SetAlign(TAlign::alClient);
    c->OnResize = [h](TObject*) { h(); };
  };
  const TCase cases[] = {
      {"OnPaint by a paint event, the control freed", paintBox, TFrees::Control, onPaint,
       [](TFreeScene& s) { s.Paint(); }},
      {"OnPaint by a paint event, the form freed", paintBox, TFrees::Form, onPaint, [](TFreeScene& s) { s.Paint(); }},
      {"OnPaint by Repaint", paintBox, TFrees::Control, onPaint, [](TFreeScene& s) { s.Control()->Repaint(); }},
      {"OnResize by the window's new size, the form freed", panel, TFrees::Form, onResize,
       [](TFreeScene& s) { s.ResizeForm(330, 250); }},
      {"OnResize by the window's new size, the control freed", panel, TFrees::Control, onResize,
       [](TFreeScene& s) { s.ResizeForm(330, 250); }},
      {"OnResize by the form's alignment, the form freed", panel, TFrees::Form, onResize,
       [](TFreeScene& s) { s.Form()->SetBounds(50, 50, 340, 260); }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Each case starts its count of reports from zero.
    reported = 0;
    int thrown = 0, caught = 0;
    {
      // The scene lives in an inner block, so it is gone before the counts are checked.
      TFreeScene s(c.Make, Bounds(20, 20, 160, 100), c.What);
      c.Arm(s.Control(), [&] {
        // Runs only once: a later call finds the scene already freed and returns without throwing
        // again.
        if (s.Freed()) return;
        // Records the freed control, and the form too when it is the object freed, for the
        // OnException check.
        freed = {s.Control()};
        if (c.What == TFrees::Form) freed.push_back(s.Form());
        s.Free();
        ++thrown;
        throw Exception("refused");
      });
      try {
        c.Raise(s);
      } catch (const Exception&) {
        ++caught;
      }
      TFreeScene::Flush();
      EXPECT_TRUE(s.Freed());
    }
    EXPECT_EQ(thrown, 1);
    // The exception must reach the program exactly once, either caught here or reported through
    // OnException, never both and never lost.
    EXPECT_EQ(caught + reported, 1);
  }

  // The widget of a control in a Qt layout gets its size from Qt.
  QWidget host;
  auto* layout = new QVBoxLayout(&host);
  // A panel with no owner, whose widget is placed in a Qt layout, so Qt sets its size rather than
  // the platform.
  auto* c = new TPanel(nullptr);
  layout->addWidget(c->Widget());
  host.resize(300, 200);
  host.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
  reported = 0;
  // The handler frees the panel and throws during the resize that the layout performs.
  c->OnResize = [&](TObject*) {
    freed = {c};
    delete c;
    c = nullptr;
    throw Exception("refused");
  };
  // The resize comes from Qt's event loop with no caller in the test, so the exception can only
  // arrive through OnException, exactly once.
  host.resize(260, 180);
  QCoreApplication::processEvents();
  TFreeScene::Flush();
  EXPECT_EQ(c, nullptr);
  EXPECT_EQ(reported, 1);
}

// The same for the routines that hold a setting of their object while they call out: a
// modal form or a dialog whose answer (the program's hook) frees it and throws, and a tree
// whose OnEdited frees it and throws.  The exception reaches the caller once.
TEST(ControlLifetimes, AModalAnswerOrAnEditMayFreeItsObjectAndThenThrow) {
  struct TCase {
    const char* Name;
    std::function<TComponent*()> Make;
    std::function<void(TComponent*)> Run;
  };
  const TCase cases[] = {
      {"modal form", [] { return new TForm(nullptr); }, [](TComponent* c) { static_cast<TForm*>(c)->ShowModal(); }},
      {"open dialog", [] { return new TOpenDialog(nullptr); },
       [](TComponent* c) { static_cast<TOpenDialog*>(c)->Execute(); }},
      {"save dialog", [] { return new TSaveDialog(nullptr); },
       [](TComponent* c) { static_cast<TSaveDialog*>(c)->Execute(); }},
      {"file save dialog", [] { return new TFileSaveDialog(nullptr); },
       [](TComponent* c) { static_cast<TFileSaveDialog*>(c)->Execute(); }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TComponent* object = c.Make();
    int answered = 0, caught = 0;
    // The hook counts its call, frees the object that asked for the answer, clears the pointer,
    // and throws.
    const qyrtest::ScopedHook hook([&](TModalRequest&) -> TModalResult {
      ++answered;
      delete object;
      object = nullptr;
      throw Exception("refused");
    });
    try {
      // Run holds the object while the hook frees it; the exception must still come out of this
      // call exactly once.
      c.Run(object);
    } catch (const Exception&) {
      ++caught;
    }
    EXPECT_EQ(answered, 1);
    EXPECT_EQ(caught, 1);
    EXPECT_EQ(object, nullptr);
  }

  TFreeScene s([](TForm* f) -> TControl* {
    auto* t = new TTreeView(f);
    // ReadOnly off allows the node's text to be edited.
    t->SetReadOnly(false);
    t->Items()->Add(nullptr, "one");
    return t;
  });
  auto* tree = s.As<TTreeView>();
  // OnEdited frees the scene and throws, so EndEdit must unwind without touching the tree.
  tree->OnEdited = [&](TObject*, TTreeNode*, std::string&) {
    s.Free();
    throw Exception("refused");
  };
  // EditText must start editing the node, or there would be no edit for EndEdit to end.
  ASSERT_TRUE(tree->Items()->Item(0)->EditText());
  int caught = 0;
  try {
    // Ending the edit raises OnEdited, whose exception must reach the caller here once.
    tree->Items()->Item(0)->EndEdit(false);
  } catch (const Exception&) {
    ++caught;
  }
  TFreeScene::Flush();
  EXPECT_TRUE(s.Freed());
  EXPECT_EQ(caught, 1);
}
