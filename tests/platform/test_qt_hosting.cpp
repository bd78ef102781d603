// Controls inside an ordinary Qt program: their widgets in Qt layouts and containers,
// Qt destroying those widgets, Qt's own event loop ending with the main form, and the
// names and roles tools see.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QMainWindow>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <functional>

#include "platform/ExtCtrls.h"
#include "platform/Forms.h"
#include "platform/Grids.h"
#include "platform/QtGraphics.h"
#include "platform/StdCtrls.h"

using namespace qyr;

namespace {

// A self-drawn control that paints itself in Ink (its Color stays the default one, so
// that the ink shows a paint really ran) and counts its window's life cycle.
class TSwatch : public TCustomControl {
 public:
  explicit TSwatch(TComponent* AOwner, TColor C = clRed) : TCustomControl(AOwner), Ink(C) {
    SetBounds(0, 0, 150, 80);
  }
  TColor Ink;
  int Created = 0, Destroyed = 0;

 protected:
  void Paint() override {
    Canvas()->Brush()->SetColor(Ink);
    Canvas()->FillRect(ClientRect());
  }
  void CreateWnd() override {
    TCustomControl::CreateWnd();
    ++Created;
  }
  void DestroyWnd() override {
    ++Destroyed;
    TCustomControl::DestroyWnd();
  }
};

TColor PixelOf(QWidget* W, int X, int Y) { return FromQRgb(W->grab().toImage().pixel(X, Y)); }

void Settle(QWidget* Window) {
  ASSERT_TRUE(QTest::qWaitForWindowExposed(Window));
  QApplication::processEvents();
}

}  // namespace

TEST(QtHosting, ControlInAQtLayoutTakesQtsGeometryAndPaints) {
  QMainWindow win;
  auto* central = new QWidget;
  auto* lay = new QVBoxLayout(central);
  lay->setContentsMargins(0, 0, 0, 0);
  lay->setSpacing(0);
  lay->addWidget(new QPushButton("Go"));
  auto* c = new TSwatch(nullptr);
  c->Constraints()->SetMinHeight(40);
  int resizes = 0;
  c->OnResize = [&](TObject*) { ++resizes; };
  // A child that keeps its distance to the right and bottom edges.
  auto* corner = new TSwatch(c, clBlue);
  corner->SetParent(c);
  corner->SetBounds(130, 60, 10, 10);
  corner->SetAnchors(TAnchors{TAnchorKind::akRight, TAnchorKind::akBottom});
  QWidget* w = c->Widget();
  EXPECT_EQ(w->sizeHint(), QSize(150, 80));
  EXPECT_EQ(w->minimumSizeHint(), QSize(0, 40));
  EXPECT_FALSE(c->HandleAllocated());
  lay->addWidget(w);
  win.setCentralWidget(central);
  win.resize(300, 400);
  win.show();
  Settle(&win);

  EXPECT_TRUE(c->HandleAllocated());
  EXPECT_EQ(c->Created, 1);
  EXPECT_TRUE(corner->HandleAllocated());
  for (int step = 0; step < 2; ++step) {
    SCOPED_TRACE(step);
    EXPECT_EQ(c->Width(), w->width());
    EXPECT_EQ(c->Height(), w->height());
    EXPECT_EQ(c->ClientWidth(), w->width());
    EXPECT_EQ(c->Left(), w->x());
    EXPECT_EQ(c->Top(), w->y());
    EXPECT_GT(c->Height(), 80);  // the layout gave it the room the button leaves
    EXPECT_EQ(corner->Left(), c->Width() - 20);
    EXPECT_EQ(corner->Top(), c->Height() - 20);
    EXPECT_EQ(PixelOf(w, 5, 5), clRed);
    EXPECT_EQ(PixelOf(w, c->Width() - 15, c->Height() - 15), clBlue);
    // The size the program gave stays the widget's wish.
    EXPECT_EQ(w->sizeHint(), QSize(150, 80));
    int before = resizes;
    win.resize(460, 520);
    QApplication::processEvents();
    if (step == 0) { EXPECT_GT(resizes, before); }
  }
  EXPECT_EQ(c->Width(), central->width());
  delete c;
  EXPECT_EQ(lay->count(), 1);
}

TEST(QtHosting, EveryQtContainerHostsAControl) {
  // Each case builds a window around the widget.
  struct Case {
    const char* Name;
    std::function<QWidget*(QWidget* W)> Put;
  };
  const Case cases[] = {
      {"own window", [](QWidget* w) { return w; }},
      {"layout",
       [](QWidget* w) {
         auto* top = new QWidget;
         (new QVBoxLayout(top))->addWidget(w);
         return top;
       }},
      {"splitter",
       [](QWidget* w) {
         auto* s = new QSplitter;
         s->addWidget(new QWidget);
         s->addWidget(w);
         return static_cast<QWidget*>(s);
       }},
      {"scroll area",
       [](QWidget* w) {
         auto* a = new QScrollArea;
         a->setWidget(w);
         return static_cast<QWidget*>(a);
       }},
      {"central widget",
       [](QWidget* w) {
         auto* m = new QMainWindow;
         m->setCentralWidget(w);
         return static_cast<QWidget*>(m);
       }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.Name);
    auto* c = new TSwatch(nullptr, clLime);
    QWidget* top = k.Put(c->Widget());
    top->resize(320, 240);
    top->show();
    Settle(top);
    EXPECT_TRUE(c->HandleAllocated());
    EXPECT_EQ(c->Width(), c->Widget()->width());
    EXPECT_EQ(c->Height(), c->Widget()->height());
    EXPECT_GT(c->Width(), 0);
    EXPECT_EQ(PixelOf(c->Widget(), c->Width() / 2, c->Height() / 2), clLime);
    // The container goes first: the control is left without a window, and goes after.
    delete top;
    EXPECT_FALSE(c->HandleAllocated());
    EXPECT_EQ(c->Destroyed, 1);
    delete c;
  }
}

TEST(QtHosting, ControlOutlivesTheQtContainerThatHeldItsWidget) {
  // Kinds: a native edit field (its text survives), a panel with a child button, a
  // self-drawn control.
  struct Case {
    const char* Name;
    std::function<TWinControl*()> Make;
  };
  const Case cases[] = {
      {"edit",
       [] {
         auto* e = new TEdit(nullptr);
         e->SetText("12.5");
         return static_cast<TWinControl*>(e);
       }},
      {"panel",
       [] {
         auto* p = new TPanel(nullptr);
         auto* b = new TButton(p);
         b->SetParent(p);
         b->SetBounds(4, 4, 60, 24);
         return static_cast<TWinControl*>(p);
       }},
      {"self-drawn", [] { return static_cast<TWinControl*>(new TSwatch(nullptr)); }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.Name);
    TWinControl* c = k.Make();
    c->SetName("Hosted");
    QPointer<QWidget> child;
    if (c->ControlCount() > 0) child = c->Controls(0)->Widget();
    auto* box = new QWidget;
    (new QVBoxLayout(box))->addWidget(c->Widget());
    box->show();
    Settle(box);
    ASSERT_TRUE(c->HandleAllocated());
    QPointer<QWidget> old(c->Widget());
    delete box;
    EXPECT_TRUE(old.isNull());
    ASSERT_NE(c->Widget(), nullptr);
    EXPECT_EQ(c->Widget()->parentWidget(), nullptr);
    EXPECT_FALSE(c->Widget()->isVisible());
    EXPECT_FALSE(c->HandleAllocated());
    EXPECT_EQ(c->Widget()->objectName(), "Hosted");
    if (child) { EXPECT_EQ(child->parentWidget(), c->Widget()); }
    if (auto* e = dynamic_cast<TEdit*>(c)) {
      EXPECT_EQ(e->Text(), "12.5");
      e->SetText("7");
      EXPECT_EQ(e->Text(), "7");
    }
    // Used again in another container, then deleted while that one still holds it.
    QWidget again;
    (new QVBoxLayout(&again))->addWidget(c->Widget());
    again.show();
    Settle(&again);
    EXPECT_TRUE(c->HandleAllocated());
    EXPECT_TRUE(c->Showing());
    delete c;
  }
}

TEST(QtHosting, DeletingAWidgetInsideAFormLeavesItsControlHiddenInPlace) {
  // Either the widget of a button or that of the panel holding it.
  for (bool panelGoes : {false, true}) {
    SCOPED_TRACE(panelGoes);
    auto* form = new TForm(nullptr);
    form->SetBounds(100, 100, 300, 200);
    auto* panel = new TSwatch(form, clYellow);
    panel->SetParent(form);
    panel->SetBounds(10, 10, 150, 80);
    auto* button = new TButton(nullptr);  // no owner: the parent frees it
    button->SetParent(panel);
    button->SetBounds(5, 5, 60, 24);
    form->Show();
    Settle(form->Widget());
    ASSERT_TRUE(button->HandleAllocated());
    TWinControl* victim = panelGoes ? static_cast<TWinControl*>(panel) : button;
    QPointer<QWidget> buttonWidget(button->Widget());
    delete victim->Widget();
    EXPECT_FALSE(victim->HandleAllocated());
    EXPECT_FALSE(victim->Visible());
    EXPECT_EQ(victim->Parent(), panelGoes ? static_cast<TWinControl*>(form) : panel);
    EXPECT_EQ(victim->Widget()->parentWidget(), victim->Parent()->Widget());
    if (panelGoes) {
      EXPECT_EQ(panel->Destroyed, 1);
      EXPECT_FALSE(buttonWidget.isNull());
      EXPECT_FALSE(button->HandleAllocated());
    }
    // Shown again, it gets a window and paints.
    victim->Show();
    QApplication::processEvents();
    EXPECT_TRUE(victim->HandleAllocated());
    EXPECT_TRUE(victim->Showing());
    if (panelGoes) { EXPECT_EQ(PixelOf(panel->Widget(), 140, 70), clYellow); }
    delete form;
  }
}

TEST(QtHosting, TabFromAQtButtonReachesTheControlsAndLeavesThem) {
  QWidget win;
  auto* lay = new QVBoxLayout(&win);
  auto* push = new QPushButton("Go");
  lay->addWidget(push);
  auto* edit = new TEdit(nullptr);
  lay->addWidget(edit->Widget());
  auto* drawn = new TSwatch(nullptr);
  drawn->SetTabStop(true);
  lay->addWidget(drawn->Widget());
  int entered = 0;
  edit->OnEnter = [&](TObject*) { ++entered; };
  win.show();
  Settle(&win);
  win.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&win));
  // The single-line field keeps its height; the drawing takes the rest.
  EXPECT_EQ(edit->Height(), 21);
  EXPECT_EQ(edit->Widget()->height(), 21);
  push->setFocus();
  QTest::keyClick(push, Qt::Key_Tab);
  EXPECT_TRUE(edit->Focused());
  EXPECT_EQ(entered, 1);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  EXPECT_TRUE(drawn->Focused());
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  EXPECT_TRUE(push->hasFocus());
  QTest::keyClick(push, Qt::Key_Backtab);
  EXPECT_TRUE(drawn->Focused());
  delete edit;
  delete drawn;
}

TEST(QtHosting, ClosingTheMainFormEndsQtsOwnLoop) {
  auto* form = new TForm(nullptr);
  Application()->SetMainForm(form);
  int queries = 0, closes = 0;
  form->OnCloseQuery = [&](TObject*, bool& can) { can = ++queries > 1; };
  form->OnClose = [&](TObject*, TCloseAction& a) {
    ++closes;
    a = TCloseAction::caFree;
  };
  QPointer<QWidget> w(form->Widget());
  form->Show();
  // The first close is refused and the loop goes on; the second ends it.
  QTimer::singleShot(1, [&] { form->Close(); });
  QTimer::singleShot(2, [&] { form->Close(); });
  // Only a safeguard against a loop that never ends.
  QTimer guard;
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(99); });
  guard.start(60000);
  int r = QApplication::exec();
  guard.stop();
  EXPECT_EQ(r, 0);
  EXPECT_EQ(queries, 2);
  EXPECT_EQ(closes, 1);
  QApplication::processEvents();
  EXPECT_TRUE(w.isNull());  // caFree
  EXPECT_EQ(Application()->MainForm(), nullptr);
  // Qt's loop runs again afterwards (nothing of the exit is left over).
  QTimer::singleShot(0, [] { QCoreApplication::exit(3); });
  EXPECT_EQ(QApplication::exec(), 3);
}

TEST(QtHosting, ClosingTheMainFormOutsideAnyLoopLeavesLaterLoopsAlone) {
  TForm form(nullptr);
  Application()->SetMainForm(&form);
  form.Show();
  form.Close();
  EXPECT_FALSE(form.Visible());
  Application()->SetMainForm(nullptr);
  QEventLoop loop;
  QTimer::singleShot(0, [&] { loop.exit(5); });
  EXPECT_EQ(loop.exec(), 5);
}

TEST(QtHosting, WidgetsCarryTheNameAndAFittingRole) {
  TForm form(nullptr);
  struct Case {
    TControl* Control;
    const char* Name;
    const char* Caption;
    QAccessible::Role Role;
    const char* Spoken;
  };
  auto put = [&](TControl* c) {
    c->SetParent(&form);
    return c;
  };
  const Case cases[] = {
      {put(new TButton(&form)), "RunButton", "&Run", QAccessible::Button, "Run"},
      {put(new TEdit(&form)), "Field1", nullptr, QAccessible::EditableText, "Field1"},
      {put(new TCheckBox(&form)), "Log", "&Log steps", QAccessible::CheckBox, "Log steps"},
      {put(new TStringGrid(&form)), "Table", nullptr, QAccessible::Table, "Table"},
      {put(new TSwatch(&form)), "Plot", nullptr, QAccessible::Graphic, "Plot"},
      {put(new TPanel(&form)), "Side", nullptr, QAccessible::Grouping, "Side"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.Name);
    k.Control->SetName(k.Name);
    if (k.Caption) k.Control->SetCaption(k.Caption);
    EXPECT_EQ(form.Widget()->findChild<QWidget*>(k.Name), k.Control->Widget());
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(k.Control->Widget());
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->role(), k.Role);
    EXPECT_EQ(a->text(QAccessible::Name), k.Spoken);
  }
  // A new name replaces the old one.
  cases[1].Control->SetName("Field2");
  EXPECT_EQ(form.Widget()->findChild<QWidget*>("Field1"), nullptr);
  EXPECT_EQ(form.Widget()->findChild<QWidget*>("Field2"), cases[1].Control->Widget());
}

// Left and Top place the frame of the window, as the forms were designed for: a form at
// (0, 0) shows its caption on the screen.  The test platform draws a frame of a few
// pixels around every window, so the client area lies inside the frame's corner (a window
// manager adds its frame a little later).
TEST(QtHosting, FormLeftAndTopPlaceTheWindowFrame) {
  struct Case {
    int32_t Left, Top;
  };
  for (Case c : {Case{0, 0}, Case{120, 75}}) {
    TForm form(nullptr);
    form.SetBounds(c.Left, c.Top, 300, 200);
    form.Show();
    QWidget* w = form.Widget();
    EXPECT_TRUE(QTest::qWaitFor([&] { return w->geometry().top() > w->frameGeometry().top(); }, 3000))
        << "the test platform gives windows no frame";
    QApplication::processEvents();
    EXPECT_EQ(w->frameGeometry().topLeft(), QPoint(c.Left, c.Top)) << c.Left << "," << c.Top;
    EXPECT_EQ(w->size(), QSize(300, 200));
    EXPECT_EQ(form.Left(), c.Left);
    EXPECT_EQ(form.Top(), c.Top);
    form.Hide();
  }
}
