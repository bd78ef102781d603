// A form or a panel disabled and enabled again gives the focus back to the control inside
// it that had it, while that control may still take it, and only within its own window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QTest>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ExtCtrls.h"
#include "platform/Forms.h"
#include "platform/StdCtrls.h"

using namespace qyr;

namespace {

void Settle() { QTest::qWait(20); }

void Activate(TForm* F) {
  F->Widget()->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(F->Widget()));
  Settle();
}

std::string NameOf(const QWidget* W) {
  for (; W; W = W->parentWidget())
    if (!W->objectName().isEmpty()) return W->objectName().toStdString();
  return "(none)";
}

// The control that has the keyboard focus now, by name.
std::string FocusNow() { return NameOf(QApplication::focusWidget()); }

// A form with an edit field, a button and a check box, and a panel below them with an
// edit field and a button, in that tab order; shown and active.
struct TFixture {
  // Before the form: the handlers write to it while the form goes.
  std::vector<std::string> log;
  std::unique_ptr<TForm> form;
  TEdit* first = nullptr;
  TButton* second = nullptr;
  TCheckBox* third = nullptr;
  TPanel* panel = nullptr;
  TEdit* innerEdit = nullptr;
  TButton* innerButton = nullptr;

  explicit TFixture(const std::string& Name, int32_t Left = 40) {
    form = std::make_unique<TForm>(nullptr);
    form->SetName(Name);
    form->SetBounds(Left, 40, 360, 200);
    first = Make<TEdit>("first", form.get(), 10, 10);
    second = Make<TButton>("second", form.get(), 10, 40);
    third = Make<TCheckBox>("third", form.get(), 10, 70);
    panel = Make<TPanel>("panel", form.get(), 150, 10);
    panel->SetBounds(150, 10, 180, 120);
    innerEdit = Make<TEdit>("innerEdit", panel, 10, 10);
    innerButton = Make<TButton>("innerButton", panel, 10, 50);
    form->Show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(form->Widget()));
    Activate(form.get());
  }
  template <class T>
  T* Make(const std::string& Name, TWinControl* Parent, int32_t X, int32_t Y) {
    auto* c = new T(form.get());
    c->SetName(Name);
    c->SetParent(Parent);
    c->SetBounds(X, Y, 120, 24);
    c->OnEnter = [this, Name](TObject*) { log.push_back("enter " + Name); };
    c->OnExit = [this, Name](TObject*) { log.push_back("exit " + Name); };
    return c;
  }
  // A click into a control placed on the form.
  void ClickOn(const TControl* C) const {
    QTest::mouseClick(form->Widget()->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(C->Left() + C->Width() / 2, C->Top() + C->Height() / 2));
  }
  TWinControl* Find(const std::string& Name) const { return dynamic_cast<TWinControl*>(form->FindComponent(Name)); }
  // Focuses the named control and starts the log afresh.
  void FocusOn(const std::string& Name) {
    Find(Name)->SetFocus();
    Settle();
    ASSERT_EQ(FocusNow(), Name);
    log.clear();
  }
};

}  // namespace

TEST(FocusAfterDisable, AFormOrPanelEnabledAgainGivesTheFocusBack) {
  const struct {
    const char* Container;
    const char* Focused;
  } cases[] = {
      {"form", "second"},      {"form", "first"},         // a self-drawn button, a native edit field
      {"form", "innerButton"}, {"panel", "innerButton"},  // deeper down
      {"panel", "innerEdit"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Container) + " " + c.Focused);
    TFixture f("Form1");
    TWinControl* container = c.Container == std::string("form") ? static_cast<TWinControl*>(f.form.get()) : f.panel;
    f.FocusOn(c.Focused);
    container->SetEnabled(false);
    Settle();
    EXPECT_NE(FocusNow(), c.Focused);
    container->SetEnabled(true);
    Settle();
    EXPECT_EQ(FocusNow(), c.Focused);
    EXPECT_EQ(f.form->ActiveControl(), f.Find(c.Focused));
    // From the form's view the control kept the focus all along.
    EXPECT_TRUE(f.log.empty()) << f.log.front();
    // The keys go on from there.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    Settle();
    EXPECT_NE(FocusNow(), c.Focused);
  }
}

// What became of the remembered control while the container was disabled decides whether
// it gets the focus back; nothing dangles.
TEST(FocusAfterDisable, OnlyAControlThatMayStillTakeTheFocusGetsItBack) {
  const struct {
    const char* What;
    std::function<void(TFixture&)> Meanwhile;
    bool Back;
  } cases[] = {
      {"nothing", [](TFixture&) {}, true},
      {"freed", [](TFixture& f) { delete f.innerButton; }, false},
      {"hidden", [](TFixture& f) { f.innerButton->Hide(); }, false},
      {"disabled itself", [](TFixture& f) { f.innerButton->SetEnabled(false); }, false},
      {"moved out of the panel", [](TFixture& f) { f.innerButton->SetParent(f.form.get()); }, false},
      {"another child of the panel freed", [](TFixture& f) { delete f.innerEdit; }, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    TFixture f("Form1");
    f.FocusOn("innerButton");
    const TWinControl* remembered = f.innerButton;
    f.panel->SetEnabled(false);
    Settle();
    c.Meanwhile(f);
    Settle();
    f.panel->SetEnabled(true);
    Settle();
    if (c.Back) {
      EXPECT_EQ(FocusNow(), "innerButton");
      continue;
    }
    EXPECT_NE(FocusNow(), "innerButton");
    EXPECT_EQ(f.form->FindComponent("innerButton") == nullptr, c.What == std::string("freed"));
    if (c.What == std::string("freed")) {
      EXPECT_NE(f.form->ActiveControl(), remembered);
      EXPECT_NE(f.form->FocusedControl(), remembered);
    }
    // The freed or hidden control is not remembered for later either.
    f.panel->SetEnabled(false);
    f.panel->SetEnabled(true);
    Settle();
    EXPECT_NE(FocusNow(), "innerButton");
  }
}

// Nested containers: the focus comes back once the last of them is enabled, whichever
// order they are disabled and enabled in.
TEST(FocusAfterDisable, NestedContainersGiveItBackWhenTheLastIsEnabled) {
  const struct {
    const char* Steps;  // f/p: form/panel; - disables, + enables
  } cases[] = {{"f-p-f+p+"}, {"f-p-p+f+"}, {"p-f-f+p+"}, {"p-f-p+f+"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Steps);
    TFixture f("Form1");
    f.FocusOn("innerEdit");
    const std::string s = c.Steps;
    for (std::size_t i = 0; i < s.size(); i += 2) {
      TWinControl* w = s[i] == 'f' ? static_cast<TWinControl*>(f.form.get()) : f.panel;
      w->SetEnabled(s[i + 1] == '+');
      Settle();
      if (i + 2 < s.size()) {
        EXPECT_NE(FocusNow(), "innerEdit") << "after step " << i / 2 + 1;
      }
    }
    EXPECT_EQ(FocusNow(), "innerEdit");
  }
}

// A program disables its form while a small window shows the progress, then hides that
// window and enables the form: when the form is active again, the focus is where it was,
// not on the first control of the tab order.
TEST(FocusAfterDisable, AFormActiveAgainAfterAProgressWindowHasItsFocusBack) {
  TFixture f("Form1");
  f.FocusOn("second");
  const QImage focused = f.second->Widget()->grab().toImage();
  auto progress = std::make_unique<TForm>(nullptr);
  progress->SetBounds(420, 40, 200, 100);
  auto* abort = new TButton(progress.get());
  abort->SetParent(progress.get());
  abort->SetTabStop(true);
  f.form->SetEnabled(false);
  progress->Show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(progress->Widget()));
  Activate(progress.get());
  abort->SetFocus();
  // The button is painted meanwhile (the click that started the work), without the focus.
  f.second->Repaint();
  Settle();
  progress->Hide();
  f.form->SetEnabled(true);
  Settle();
  Activate(f.form.get());
  EXPECT_EQ(FocusNow(), "second");
  EXPECT_EQ(f.form->ActiveControl(), f.second);
  EXPECT_TRUE(f.log.empty()) << f.log.front();
  // It shows the focus again.
  EXPECT_EQ(f.second->Widget()->grab().toImage(), focused);
}

// The user went to another form meanwhile: that form keeps the focus, and the first one
// gives it to its control when the user comes back.
TEST(FocusAfterDisable, AnotherFormTheUserWentToKeepsTheFocus) {
  TFixture b("FormB", 420);
  TFixture a("FormA");
  a.FocusOn("second");
  a.form->SetEnabled(false);
  Settle();
  Activate(b.form.get());
  b.FocusOn("first");
  a.form->SetEnabled(true);
  Settle();
  EXPECT_EQ(QApplication::activeWindow(), b.form->Widget());
  EXPECT_TRUE(b.first->Focused());
  EXPECT_FALSE(a.second->Focused());
  EXPECT_TRUE(b.log.empty()) << b.log.front();
  Activate(a.form.get());
  EXPECT_TRUE(a.second->Focused());
  EXPECT_EQ(a.form->ActiveControl(), a.second);
}

namespace {

// What happens while the panel is disabled (the focus on its edit field before), and the
// control with the focus once the panel is enabled again.
struct TMeanwhileCase {
  const char* What;
  std::function<void(TFixture&)> Meanwhile;
  const char* Then;
};

void CheckFocusAfterPanelEnabled(const TMeanwhileCase& C) {
  SCOPED_TRACE(C.What);
  TFixture f("Form1");
  f.FocusOn("innerEdit");
  f.panel->SetEnabled(false);
  Settle();
  C.Meanwhile(f);
  Settle();
  const std::string before = FocusNow();
  f.log.clear();
  f.panel->SetEnabled(true);
  Settle();
  EXPECT_EQ(FocusNow(), C.Then);
  // Where the focus stays, nothing enters or leaves.
  if (before == C.Then) {
    EXPECT_TRUE(f.log.empty()) << f.log.front();
  }
}

}  // namespace

// Where the program or the user put the focus while the panel was disabled, it stays when
// the panel is enabled; only the focus that the disabling took away comes back.
TEST(FocusAfterDisable, TheFocusStaysWhereItWasPutMeanwhile) {
  const TMeanwhileCase cases[] = {
      {"nothing", [](TFixture&) {}, "innerEdit"},
      {"the program focuses another control", [](TFixture& f) { f.second->SetFocus(); }, "second"},
      {"a click on another control", [](TFixture& f) { f.ClickOn(f.first); }, "first"},
      {"Tab", [](TFixture& f) { QTest::keyClick(f.form->Widget()->windowHandle(), Qt::Key_Tab); }, "first"},
      // Qt passes the focus on along the tab order, past the disabled panel, to the first
      // control: that is no longer where the disabling left it either.
      {"the program focuses another control, which is freed",
       [](TFixture& f) {
         f.third->SetFocus();
         Settle();
         delete f.third;
       },
       "first"},
      {"the program focuses another control, which is hidden",
       [](TFixture& f) {
         f.third->SetFocus();
         Settle();
         f.third->Hide();
       },
       "first"},
  };
  for (const auto& c : cases) CheckFocusAfterPanelEnabled(c);
}

// The window's activation, which gives its first control the focus that the disabling left
// nowhere, does not move it away from the panel; the user who moves it from there does.
TEST(FocusAfterDisable, AWindowActivatedMeanwhileStillGetsItBack) {
  const TMeanwhileCase cases[] = {
      {"another window is active for a while",
       [](TFixture& f) {
         TFixture other("FormB", 420);
         Activate(f.form.get());
       },
       "innerEdit"},
      {"another window is active for a while, and the form's OnActivate focuses a control",
       [](TFixture& f) {
         f.form->OnActivate = [&f](TObject*) { f.second->SetFocus(); };
         TFixture other("FormB", 420);
         Activate(f.form.get());
       },
       "second"},
      {"another window is active for a while, then Tab and Shift+Tab",
       [](TFixture& f) {
         TFixture other("FormB", 420);
         Activate(f.form.get());
         ASSERT_EQ(FocusNow(), "first");
         QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
         Settle();
         ASSERT_EQ(FocusNow(), "second");
         QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
       },
       "first"},
  };
  for (const auto& c : cases) CheckFocusAfterPanelEnabled(c);
}

// The container that gives the focus back after a nested one was enabled first still
// leaves the focus where the program or the user put it meanwhile.
TEST(FocusAfterDisable, NestedContainersLeaveTheFocusWhereItWasPut) {
  const struct {
    // f/p: form/panel, - disables, + enables; s: SetFocus on the button, c: a click on the
    // first edit field
    const char* Steps;
    const char* Then;
  } cases[] = {
      {"p-sf-f+p+", "second"},  // the form gives the focus back to the button, the panel leaves it
      {"f-p-f+cp+", "first"},   // the form passes the focus on to the panel, which leaves it
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Steps);
    TFixture f("Form1");
    f.FocusOn("innerEdit");
    const std::string s = c.Steps;
    for (std::size_t i = 0; i < s.size(); ++i) {
      if (s[i] == 's') {
        f.second->SetFocus();
      } else if (s[i] == 'c') {
        f.ClickOn(f.first);
      } else {
        TWinControl* w = s[i] == 'f' ? static_cast<TWinControl*>(f.form.get()) : f.panel;
        w->SetEnabled(s[++i] == '+');
      }
      Settle();
    }
    EXPECT_EQ(FocusNow(), c.Then);
  }
}
