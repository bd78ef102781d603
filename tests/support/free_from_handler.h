// Controls freed from their own handlers: each case builds a control on a shown form,
// arms one of its events with a handler that deletes the control, and raises the event
// as a program or Qt does (a setter, a timer, or real mouse, key and paint events sent
// to the control's widget).  The routine that raised the event must stop there: the
// sanitizer build reports any later touch of the freed control, and the case checks that
// the handler ran once.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QPoint>
#include <QTest>
#include <QWheelEvent>
#include <QWidget>

#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "platform/Controls.h"
#include "platform/ExtCtrls.h"
#include "platform/Forms.h"
#include "platform/StdCtrls.h"

namespace qyr::test {

// Deletes the control under test once (later calls do nothing).
using TFreeIt = std::function<void()>;

struct TFreeCase {
  std::string Kind;   // e.g. "meter"
  std::string Event;  // e.g. "OnOverFlow by SetValue"
  // Makes the control on Parent, with its bounds and what the case needs.
  std::function<TControl*(TWinControl* Parent)> Make;
  // Assigns Free to the event of the case.
  std::function<void(TControl* Control, const TFreeIt& Free)> Arm;
  // Raises the event; Widget is the control's widget, taken before.  Nothing of Control
  // may be used after the call that raises the event, nor Widget after a call of the
  // program's that raises it (the widget of a control freed outside Qt's events goes at
  // once): a step that would raise the event too early runs with the handler set aside.
  std::function<void(TControl* Control, QWidget* Widget)> Drive;
  // The control fills a panel (alClient) whose size the case changes.
  bool InPanel = false;
};

inline std::ostream& operator<<(std::ostream& os, const TFreeCase& c) { return os << c.Kind << " / " << c.Event; }

// A test name for the case: letters and digits of kind and event.
inline std::string FreeCaseName(const testing::TestParamInfo<TFreeCase>& Info) {
  std::string n;
  for (const std::string& part : {Info.param.Kind, std::string("_"), Info.param.Event})
    for (char ch : part)
      if ((ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') || ch == '_') n += ch;
  return n + "_" + std::to_string(Info.index);
}

// Widget coordinates of a point of the control's client area.
inline QPoint ClientPoint(const TControl* C, int32_t X, int32_t Y) {
  const TPoint o = C->ClientOrigin();
  return QPoint(X + o.X, Y + o.Y);
}

// The mouse as Qt delivers it.
inline void Press(QWidget* W, QPoint P, Qt::KeyboardModifiers M = Qt::NoModifier) {
  QTest::mousePress(W, Qt::LeftButton, M, P);
}
inline void Release(QWidget* W, QPoint P, Qt::KeyboardModifiers M = Qt::NoModifier) {
  QTest::mouseRelease(W, Qt::LeftButton, M, P);
}
inline void Click(QWidget* W, QPoint P) { QTest::mouseClick(W, Qt::LeftButton, Qt::NoModifier, P); }
inline void DoubleClick(QWidget* W, QPoint P) { QTest::mouseDClick(W, Qt::LeftButton, Qt::NoModifier, P); }
// A move to P with the buttons held.
inline void Move(QWidget* W, QPoint P, Qt::MouseButtons Held = Qt::NoButton) {
  QMouseEvent e(QEvent::MouseMove, P, W->mapToGlobal(P), Qt::NoButton, Held, Qt::NoModifier);
  QApplication::sendEvent(W, &e);
}
// A drag with the left button: pressed at From, moved to To in a few steps.
inline void Drag(QWidget* W, QPoint From, QPoint To) {
  QTest::mousePress(W, Qt::LeftButton, Qt::NoModifier, From);
  for (int i = 1; i <= 3; ++i) Move(W, From + (To - From) * i / 3, Qt::LeftButton);
}
inline void Wheel(QWidget* W, QPoint P, int Delta) {
  QWheelEvent e(P, W->mapToGlobal(P), QPoint(), QPoint(0, Delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                false);
  QApplication::sendEvent(W, &e);
}
inline void Key(QWidget* W, Qt::Key K, Qt::KeyboardModifiers M = Qt::NoModifier) { QTest::keyClick(W, K, M); }
// A paint event of the widget, as Qt sends it when the window shows it.
inline void PaintEvent(QWidget* W) { W->repaint(); }

// Gives the focus to the form's other control (the one Tab moves to).
inline void FocusElsewhere(TControl* C) {
  TWinControl* form = GetParentForm(C);
  for (int32_t i = 0; i < form->ControlCount(); ++i)
    if (auto* e = dynamic_cast<TEdit*>(form->Controls(i))) e->SetFocus();
}

// Builds the control of the case on a shown form, arms the event and raises it.
inline void RunFreeCase(const TFreeCase& Case) {
  // Outlive the form: the control's destructor may still raise an event of the case
  // when the handler never ran.
  int freed = 0;
  TControl* target = nullptr;
  const TFreeIt free = [&] {
    if (!target) return;
    ++freed;
    TControl* t = target;
    target = nullptr;
    delete t;
  };
  {
    TForm form(nullptr);
    form.SetBounds(40, 40, 560, 440);
    TWinControl* parent = &form;
    if (Case.InPanel) {
      auto* panel = new TPanel(&form);
      panel->SetParent(&form);
      panel->SetBounds(5, 5, 400, 300);
      parent = panel;
    }
    TControl* c = Case.Make(parent);
    if (Case.InPanel) c->SetAlign(TAlign::alClient);
    // Where Tab moves the focus to.
    auto* next = new TEdit(&form);
    next->SetParent(&form);
    next->SetBounds(440, 400, 100, 24);
    form.Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.Widget()));
    form.Widget()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.Widget()));
    c->Repaint();
    target = c;
    Case.Arm(c, free);
    QWidget* w = c->Widget();
    Case.Drive(c, w);
    // The widget of a control freed inside a Qt event goes once Qt has returned.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(freed, 1) << "the handler of " << Case << " did not run once";
  }
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

template <class C>
C* As(TControl* Control) {
  return static_cast<C*>(Control);
}

// A control of class C on Parent at (10, 10) of the given size.
template <class C>
TControl* Place(TWinControl* Parent, int32_t W, int32_t H) {
  auto* c = new C(Parent);
  c->SetParent(Parent);
  c->SetBounds(10, 10, W, H);
  return c;
}

using TMake = std::function<TControl*(TWinControl*)>;

// The cases of a test program: those raised by the control's own routines (Now), and those
// that also pass through routines of the platform after the handler (the paint routine after
// Paint, the wheel after OnMouseWheel, the grid's and the tree's keys, exit and the grid's
// click, the speed button's mouse), which must stop there as well.
struct TCases {
  std::vector<TFreeCase> Now, ThroughPlatform;
};

enum class TKindOf { Graphic, Windowed, Grid, SpeedButton };

// The drawing events come by a paint event of the widget and by the program's Repaint: the
// cases "... by a paint event" of V get their twins "... by Repaint".
inline void AddRepaintTwins(std::vector<TFreeCase>& V) {
  const std::string paint = " by a paint event";
  const std::size_t n = V.size();
  for (std::size_t i = 0; i < n; ++i) {
    const std::string& e = V[i].Event;
    if (e.size() < paint.size() || e.compare(e.size() - paint.size(), paint.size(), paint) != 0) continue;
    TFreeCase twin = V[i];
    twin.Event = e.substr(0, e.size() - paint.size()) + " by Repaint";
    twin.Drive = [](TControl* c, QWidget*) { c->Repaint(); };
    V.push_back(std::move(twin));
  }
}

// The events every control has: the mouse and its wheel, a click, the size set by the
// program or by the parent's alignment, and for windowed controls a key (one no control
// leaves to the form) and Tab.
inline void AddCommonCases(TCases& cases, const std::string& kind, const TMake& make, TKindOf of) {
  const bool windowed = of == TKindOf::Windowed || of == TKindOf::Grid;
  auto& now = cases.Now;
  auto& speedButton = of == TKindOf::SpeedButton ? cases.ThroughPlatform : cases.Now;
  auto& grid = of == TKindOf::Grid ? cases.ThroughPlatform : cases.Now;
  auto centre = [](TControl* c) { return ClientPoint(c, c->ClientWidth() / 2, c->ClientHeight() / 2); };
  speedButton.push_back({kind, "OnMouseDown by a press", make,
                         [](TControl* c, const TFreeIt& f) {
                           c->OnMouseDown = [f](TObject*, TMouseButton, TShiftState, int32_t, int32_t) { f(); };
                         },
                         [centre](TControl* c, QWidget* w) { Press(w, centre(c)); }});
  speedButton.push_back(
      {kind, "OnMouseMove by a move", make,
       [](TControl* c, const TFreeIt& f) { c->OnMouseMove = [f](TObject*, TShiftState, int32_t, int32_t) { f(); }; },
       [centre](TControl* c, QWidget* w) { Move(w, centre(c)); }});
  speedButton.push_back({kind, "OnMouseUp by a release", make,
                         [](TControl* c, const TFreeIt& f) {
                           c->OnMouseUp = [f](TObject*, TMouseButton, TShiftState, int32_t, int32_t) { f(); };
                         },
                         [centre](TControl* c, QWidget* w) {
                           const QPoint p = centre(c);
                           Press(w, p);
                           Release(w, p);
                         }});
  grid.push_back({kind, "OnClick by a click", make,
                  [](TControl* c, const TFreeIt& f) { c->OnClick = [f](TObject*) { f(); }; },
                  // A grid clicks on a cell: the point lies in the second row and column.
                  [](TControl* c, QWidget* w) { Click(w, ClientPoint(c, c->ClientWidth() / 4, c->ClientHeight() / 4)); }});
  cases.ThroughPlatform.push_back({kind, "OnMouseWheel by a wheel turn", make,
                                   [](TControl* c, const TFreeIt& f) {
                                     c->OnMouseWheel = [f](TObject*, TShiftState, int32_t, TPoint, bool&) { f(); };
                                   },
                                   [centre](TControl* c, QWidget* w) { Wheel(w, centre(c), -120); }});
  now.push_back({kind, "OnResize by SetBounds", make,
                 [](TControl* c, const TFreeIt& f) { c->OnResize = [f](TObject*) { f(); }; },
                 [](TControl* c, QWidget*) { c->SetBounds(12, 12, c->Width() + 40, c->Height() + 30); }});
  now.push_back({kind, "OnResize by the parent's alignment", make,
                 [](TControl* c, const TFreeIt& f) { c->OnResize = [f](TObject*) { f(); }; },
                 [](TControl* c, QWidget*) {
                   TWinControl* panel = c->Parent();
                   panel->SetBounds(5, 5, panel->Width() + 50, panel->Height() + 40);
                 },
                 true});
  if (!windowed) return;
  grid.push_back({kind, "OnKeyDown by a key", make,
                  [](TControl* c, const TFreeIt& f) {
                    As<TWinControl>(c)->OnKeyDown = [f](TObject*, Word&, TShiftState) { f(); };
                  },
                  [](TControl* c, QWidget* w) {
                    As<TWinControl>(c)->SetFocus();
                    Key(w, Qt::Key_A);
                  }});
  // Tab reaches the control's key handling when it claims the key and moves the focus on
  // otherwise: either way a handler of the control hears it.
  grid.push_back({kind, "OnKeyDown or OnExit by Tab", make,
                  [](TControl* c, const TFreeIt& f) {
                    As<TWinControl>(c)->OnKeyDown = [f](TObject*, Word&, TShiftState) { f(); };
                    As<TWinControl>(c)->OnExit = [f](TObject*) { f(); };
                  },
                  [](TControl* c, QWidget* w) {
                    As<TWinControl>(c)->SetFocus();
                    Key(w, Qt::Key_Tab);
                  }});
}

}  // namespace qyr::test

// The test of a program's cases: TheRaisingRoutineStops for every case of Cases (a TCases),
// those of Now as "Kinds/...", those through the platform's routines as
// "KindsThroughPlatformRoutines/...".
#define QYR_FREE_FROM_HANDLER_TESTS(Suite, Cases)                                                           \
  class Suite : public testing::TestWithParam<qyr::test::TFreeCase> {};                                     \
  TEST_P(Suite, TheRaisingRoutineStops) { qyr::test::RunFreeCase(GetParam()); }                             \
  INSTANTIATE_TEST_SUITE_P(Kinds, Suite, testing::ValuesIn((Cases).Now), qyr::test::FreeCaseName);          \
  INSTANTIATE_TEST_SUITE_P(KindsThroughPlatformRoutines, Suite, testing::ValuesIn((Cases).ThroughPlatform), \
                           qyr::test::FreeCaseName)
