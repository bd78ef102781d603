// The control model: ownership and destruction, the window life cycle, parent font,
// colour and hints, borders and client area, anchors, constraints, dialog keys, focus,
// wheel steps, context menus, drag and drop, and the modal loops.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include "platform/Dialogs.h"
#include "platform/ExtCtrls.h"
#include "platform/Forms.h"
#include "platform/Menus.h"
#include "platform/QtGraphics.h"
#include "platform/StdCtrls.h"
#include "tests/support/values.h"

using namespace qyr;

namespace {

using qyrtest::L;

// Records its window life cycle and its paints.
class TLifeProbe : public TCustomControl {
 public:
  explicit TLifeProbe(TComponent* AOwner, std::vector<std::string>* Log = nullptr) : TCustomControl(AOwner), Log_(Log) {}
  int Paints = 0;
  using TWinControl::ClientInsets;

 protected:
  void CreateWnd() override {
    TCustomControl::CreateWnd();
    if (Log_) Log_->push_back("create " + Name());
  }
  void DestroyWnd() override {
    if (Log_) Log_->push_back("destroy " + Name());
    TCustomControl::DestroyWnd();
  }
  void Paint() override {
    ++Paints;
    TCustomControl::Paint();
  }

 private:
  std::vector<std::string>* Log_;
};

// Tells when a component it watches goes away.
class TWatcher : public TComponent {
 public:
  TWatcher() : TComponent(nullptr) {}
  std::vector<TComponent*> Gone;

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override {
    TComponent::Notification(AComponent, Operation);
    if (Operation == TOperation::opRemove) Gone.push_back(AComponent);
  }
};

}  // namespace

TEST(ControlModel, DestroyingAParentDestroysItsChildrenInEveryOrder) {
  // Delete a panel, then add controls to the form: the form's lists hold no freed control.
  TForm form(nullptr);
  auto* panel = new TPanel(&form);
  panel->SetParent(&form);
  panel->SetTabStop(true);
  auto* inner = new TPanel(nullptr);  // no owner: only its parent frees it
  inner->SetParent(panel);
  auto* edit = new TEdit(&form);     // owned by the form, parented by the panel
  edit->SetParent(panel);
  TWatcher w;
  edit->FreeNotification(&w);
  inner->FreeNotification(&w);
  EXPECT_EQ(form.ComponentCount(), 2);
  delete panel;
  EXPECT_EQ(form.ControlCount(), 0);
  EXPECT_EQ(form.ComponentCount(), 0);  // the owner was told
  EXPECT_EQ(w.Gone.size(), 2u);
  auto* b = new TButton(&form);
  b->SetParent(&form);
  b->SetTabOrder(0);
  EXPECT_EQ(b->TabOrder(), 0);
  EXPECT_EQ(form.GetTabOrderList().size(), 1u);

  // Nested controls destroyed child first, parent first, and through the owner.
  for (int order = 0; order < 3; ++order) {
    auto* f = new TForm(nullptr);
    auto* p = new TPanel(f);
    p->SetParent(f);
    auto* q = new TPanel(f);
    q->SetParent(p);
    auto* l = new TLabel(f);
    l->SetParent(q);
    if (order == 0) {
      delete l;
      delete q;
      delete p;
    } else if (order == 1) {
      delete p;
      EXPECT_EQ(f->ComponentCount(), 0);
    }
    delete f;
  }
}

TEST(ControlModel, WindowLifeCycleAndPaintingWaitForAWindow) {
  std::vector<std::string> log;
  auto* form = new TForm(nullptr);
  auto* outer = new TLifeProbe(form, &log);
  outer->SetName("outer");
  auto* inner = new TLifeProbe(form, &log);
  inner->SetName("inner");
  inner->SetParent(outer);
  outer->SetParent(form);
  outer->SetBounds(0, 0, 50, 50);
  EXPECT_FALSE(outer->HandleAllocated());
  outer->Repaint();
  EXPECT_EQ(outer->Paints, 0);  // no window yet: nothing paints
  auto* loose = new TLifeProbe(nullptr);
  EXPECT_THROW(loose->HandleNeeded(), EInvalidOperation);
  loose->Repaint();
  EXPECT_EQ(loose->Paints, 0);
  delete loose;

  form->Show();
  EXPECT_TRUE(outer->HandleAllocated());
  EXPECT_TRUE(inner->HandleAllocated());
  EXPECT_EQ(log, L({"create outer", "create inner"}));  // parents first
  outer->Repaint();
  EXPECT_EQ(outer->Paints, 1);
  // A hidden control does not paint.
  outer->Hide();
  outer->Repaint();
  EXPECT_EQ(outer->Paints, 1);
  outer->Show();
  // Leaving the parent destroys the windows, children first; coming back creates them.
  log.clear();
  outer->SetParent(nullptr);
  EXPECT_EQ(log, L({"destroy inner", "destroy outer"}));
  EXPECT_FALSE(inner->HandleAllocated());
  log.clear();
  outer->SetParent(form);
  EXPECT_EQ(log, L({"create outer", "create inner"}));
  // A control that joins a shown form gets its window at once, unless it is hidden.
  auto* late = new TLifeProbe(form, &log);
  late->SetName("late");
  late->Hide();
  late->SetParent(form);
  EXPECT_FALSE(late->HandleAllocated());
  late->Show();
  EXPECT_TRUE(late->HandleAllocated());
  delete form;
}

TEST(ControlModel, ParentFontColorAndHintsPropagate) {
  TForm form(nullptr);
  form.Font()->SetName("DejaVu Serif");
  form.Font()->SetSize(12);
  auto* panel = new TPanel(&form);
  panel->SetParent(&form);
  auto* label = new TLabel(&form);
  label->SetParent(panel);
  auto* own = new TLabel(&form);
  own->SetParent(panel);
  own->Font()->SetSize(20);  // a font of its own ends ParentFont
  EXPECT_FALSE(own->ParentFont());
  EXPECT_TRUE(label->ParentFont());
  EXPECT_EQ(label->Font()->Size(), 12);
  form.Font()->SetSize(14);  // reaches grandchildren through the panel
  EXPECT_EQ(panel->Font()->Size(), 14);
  EXPECT_EQ(label->Font()->Size(), 14);
  EXPECT_EQ(label->Font()->Name(), "DejaVu Serif");
  EXPECT_EQ(own->Font()->Size(), 20);
  own->SetParentFont(true);
  EXPECT_EQ(own->Font()->Size(), 14);

  // Labels follow their parent's colour, panels do not until asked.
  panel->SetColor(clYellow);
  EXPECT_EQ(label->Color(), clYellow);
  form.SetColor(clAqua);
  EXPECT_EQ(panel->Color(), clYellow);
  panel->SetParentColor(true);
  EXPECT_EQ(panel->Color(), clAqua);
  EXPECT_EQ(label->Color(), clAqua);
  label->SetColor(clRed);
  form.SetColor(clLime);
  EXPECT_EQ(label->Color(), clRed);
  EXPECT_FALSE(label->ParentColor());

  form.SetShowHint(true);
  EXPECT_TRUE(panel->ShowHint());
  EXPECT_TRUE(label->ShowHint());
  label->SetShowHint(false);
  EXPECT_FALSE(label->ParentShowHint());
  form.SetShowHint(false);
  form.SetShowHint(true);
  EXPECT_FALSE(label->ShowHint());
}

TEST(ControlModel, BordersShrinkTheClientArea) {
  TForm form(nullptr);
  form.SetBounds(0, 0, 300, 200);
  struct Case {
    TBorderStyle Style;
    int32_t BorderWidth;
    TBevelKind Kind;
    int32_t Inset;
  } cases[] = {
      {TBorderStyle::bsNone, 0, TBevelKind::bkNone, 0},
      {TBorderStyle::bsSingle, 0, TBevelKind::bkNone, 2},
      {TBorderStyle::bsNone, 3, TBevelKind::bkNone, 3},
      {TBorderStyle::bsSingle, 3, TBevelKind::bkTile, 2 + 2 + 3},  // two bevel cuts of one pixel
  };
  for (const auto& c : cases) {
    auto* p = new TLifeProbe(&form);
    p->SetParent(&form);
    p->SetBounds(10, 10, 100, 60);
    p->SetBorderStyle(c.Style);
    p->SetBorderWidth(c.BorderWidth);
    p->SetBevelKind(c.Kind);
    EXPECT_EQ(p->ClientWidth(), 100 - 2 * c.Inset);
    EXPECT_EQ(p->ClientHeight(), 60 - 2 * c.Inset);
    EXPECT_EQ(p->ClientRect(), Rect(0, 0, 100 - 2 * c.Inset, 60 - 2 * c.Inset));
    // Children sit in the client area: an alClient child fills exactly it.
    auto* child = new TLifeProbe(&form);
    child->SetAlign(TAlign::alClient);
    child->SetParent(p);
    EXPECT_EQ(child->BoundsRect(), p->ClientRect());
    EXPECT_EQ(child->Widget()->geometry(), QRect(c.Inset, c.Inset, 100 - 2 * c.Inset, 60 - 2 * c.Inset));
    p->SetClientWidth(50);
    EXPECT_EQ(p->Width(), 50 + 2 * c.Inset);
    delete p;
  }
}

TEST(ControlModel, AnchorsAndConstraintsFollowTheParent) {
  TForm form(nullptr);
  form.SetBounds(0, 0, 200, 100);
  using A = TAnchorKind;
  struct Case {
    TAnchors Anchors;
    TRect After;  // bounds after the form grows by 100 x 50
  } cases[] = {
      {{A::akLeft, A::akTop}, Rect(20, 10, 60, 30)},
      {{A::akRight, A::akBottom}, Rect(120, 60, 160, 80)},
      {{A::akLeft, A::akRight, A::akTop}, Rect(20, 10, 160, 30)},
      {{A::akLeft, A::akTop, A::akBottom}, Rect(20, 10, 60, 80)},
      {TAnchors{}, Rect(40, 20, 80, 40)},  // keeps its centre in proportion
  };
  for (const auto& c : cases) {
    form.SetBounds(0, 0, 200, 100);
    auto* p = new TLifeProbe(&form);
    p->SetParent(&form);
    p->SetBounds(20, 10, 40, 20);
    p->SetAnchors(c.Anchors);
    form.SetBounds(0, 0, 300, 150);
    EXPECT_EQ(p->BoundsRect(), c.After);
    delete p;
  }
  // Constraints and OnCanResize.
  TLifeProbe p(nullptr);
  p.Constraints()->SetMinWidth(30);
  p.Constraints()->SetMaxHeight(40);
  p.SetBounds(0, 0, 10, 90);
  EXPECT_EQ(p.Width(), 30);
  EXPECT_EQ(p.Height(), 40);
  p.OnCanResize = [](TObject*, int32_t& W, int32_t&, bool& Resize) {
    if (W > 100) Resize = false;
  };
  p.SetWidth(200);
  EXPECT_EQ(p.Width(), 30);
  p.SetWidth(80);
  EXPECT_EQ(p.Width(), 80);
}

TEST(ControlModel, OnlyFocusableControlsTakeTheFocusOnAClick) {
  TForm form(nullptr);
  form.SetBounds(100, 100, 300, 200);
  auto* edit = new TEdit(&form);
  edit->SetParent(&form);
  edit->SetBounds(10, 10, 100, 21);
  auto* panel = new TPanel(&form);
  panel->SetParent(&form);
  panel->SetBounds(10, 50, 100, 50);
  auto* probe = new TLifeProbe(&form);
  probe->SetParent(&form);
  probe->SetBounds(150, 50, 50, 50);
  std::vector<std::string> log;
  edit->OnExit = [&](TObject*) { log.push_back("exit edit"); };
  form.Show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form.Widget()));
  form.Widget()->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(form.Widget()));
  edit->SetFocus();
  QTest::qWait(10);
  ASSERT_TRUE(edit->Focused());
  QWindow* win = form.Widget()->windowHandle();
  QTest::mouseClick(win, Qt::LeftButton, Qt::NoModifier, QPoint(30, 70));  // the panel
  QTest::mouseClick(win, Qt::LeftButton, Qt::NoModifier, QPoint(170, 70));  // the probe
  QTest::qWait(10);
  EXPECT_TRUE(edit->Focused());
  EXPECT_TRUE(log.empty());
  probe->SetTabStop(true);  // a control that asks for the focus gets it
  QTest::mouseClick(win, Qt::LeftButton, Qt::NoModifier, QPoint(170, 70));
  QTest::qWait(10);
  EXPECT_TRUE(probe->Focused());
  EXPECT_EQ(log, L({"exit edit"}));
}

TEST(ControlModel, DialogKeysMoveTheFocusUnlessTheControlClaimsThem) {
  TForm form(nullptr);
  form.SetBounds(100, 100, 300, 200);
  auto* a = new TLifeProbe(&form);
  a->SetParent(&form);
  a->SetBounds(10, 10, 50, 50);
  a->SetTabStop(true);
  auto* b = new TLifeProbe(&form);
  b->SetParent(&form);
  b->SetBounds(70, 10, 50, 50);
  b->SetTabStop(true);
  std::vector<Word> keys;
  a->OnKeyDown = [&](TObject*, Word& Key, TShiftState) { keys.push_back(Key); };
  form.Show();
  form.Widget()->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(form.Widget()));
  struct Case {
    uint32_t DlgCode;
    Qt::Key Key;
    bool Moves;  // the focus goes to b
  } cases[] = {
      {0, Qt::Key_Tab, true},
      {0, Qt::Key_Right, true},
      {0, Qt::Key_Down, true},
      {DLGC_WANTTAB, Qt::Key_Tab, false},
      {DLGC_WANTARROWS, Qt::Key_Right, false},
      {DLGC_WANTARROWS, Qt::Key_Tab, true},
      {DLGC_WANTTAB | DLGC_WANTARROWS, Qt::Key_Up, false},
  };
  for (const auto& c : cases) {
    a->SetDlgCode(c.DlgCode);
    a->SetFocus();
    QTest::qWait(5);
    ASSERT_TRUE(a->Focused());
    keys.clear();
    QTest::keyClick(QApplication::focusWidget(), c.Key);
    QTest::qWait(5);
    EXPECT_EQ(b->Focused(), c.Moves) << c.DlgCode << " " << c.Key;
    EXPECT_EQ(keys.empty(), c.Moves) << "KeyDown only for a claimed key";
  }
  // Shift+Tab goes backwards and wraps around.
  a->SetDlgCode(0);
  a->SetFocus();
  QTest::qWait(5);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
  QTest::qWait(5);
  EXPECT_TRUE(b->Focused());
}

TEST(ControlModel, WheelTurnsCountInFullSteps) {
  TLifeProbe p(nullptr);
  std::vector<std::string> log;
  p.OnMouseWheelUp = [&](TObject*, TShiftState, TPoint, bool& Handled) {
    log.push_back("up");
    Handled = true;
  };
  p.OnMouseWheelDown = [&](TObject*, TShiftState, TPoint, bool& Handled) {
    log.push_back("down");
    Handled = true;
  };
  struct Case {
    int32_t Delta;
    std::vector<std::string> Steps;
  } cases[] = {{120, {"up"}}, {-240, {"down", "down"}}, {60, {}}, {60, {"up"}}, {-60, {}}, {120, {"up"}}};
  for (const auto& c : cases) {
    log.clear();
    bool handled = p.DoMouseWheel(TShiftState(), c.Delta, TPoint(0, 0));
    EXPECT_EQ(log, c.Steps) << c.Delta;
    EXPECT_EQ(handled, !c.Steps.empty());
  }
  // OnMouseWheel that handles the turn stops the steps.
  p.OnMouseWheel = [](TObject*, TShiftState, int32_t, TPoint, bool& Handled) { Handled = true; };
  log.clear();
  EXPECT_TRUE(p.DoMouseWheel(TShiftState(), 120, TPoint(0, 0)));
  EXPECT_TRUE(log.empty());
}

TEST(ControlModel, PopupMenusOpenThroughTheModalHookAndRunShortcuts) {
  TForm form(nullptr);
  form.SetBounds(50, 50, 200, 150);
  auto* menu = new TPopupMenu(&form);
  auto* copy = new TMenuItem(menu);
  copy->SetCaption("&Copy");
  copy->SetShortCut(ShortCut('C', TShiftState{TShiftStateItem::ssCtrl}));
  auto* sub = new TMenuItem(menu);
  sub->SetCaption("View");
  auto* a = new TMenuItem(menu);
  a->SetCaption("A");
  a->SetRadioItem(true);
  a->SetAutoCheck(true);
  auto* b = new TMenuItem(menu);
  b->SetCaption("B");
  b->SetRadioItem(true);
  b->SetAutoCheck(true);
  sub->Add(a);
  sub->Add(b);
  menu->Items()->Add(copy);
  menu->Items()->Add(sub);
  std::vector<std::string> log;
  menu->OnPopup = [&](TObject*) { log.push_back("popup"); };
  copy->OnClick = [&](TObject*) { log.push_back("copy"); };
  auto* probe = new TLifeProbe(&form);
  probe->SetParent(&form);
  probe->SetBounds(10, 10, 80, 80);
  probe->SetTabStop(true);
  probe->SetPopupMenu(menu);
  form.Show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form.Widget()));
  TMenuItem* choose = copy;
  TPoint where;
  SetModalHook([&](TModalRequest& R) -> TModalResult {
    EXPECT_EQ(R.Kind, TModalKind::mkPopupMenu);
    EXPECT_EQ(R.Sender, menu);
    where = R.PopupPos;
    R.MenuItem = choose;
    return mrOk;
  });
  QTest::mouseClick(probe->Widget(), Qt::RightButton, Qt::NoModifier, QPoint(5, 6));
  EXPECT_EQ(log, L({"popup", "copy"}));
  EXPECT_EQ(where, probe->ClientToScreen(TPoint(5, 6)));
  EXPECT_EQ(menu->PopupComponent(), probe);
  // Radio items of one group: checking B unchecks A.
  choose = a;
  menu->Popup(0, 0);
  choose = b;
  menu->Popup(0, 0);
  EXPECT_FALSE(a->Checked());
  EXPECT_TRUE(b->Checked());
  // A disabled item is not run; the menu key opens the menu too.
  log.clear();
  copy->SetEnabled(false);
  choose = copy;
  probe->SetFocus();
  QTest::keyClick(probe->Widget(), Qt::Key_Menu);
  EXPECT_EQ(log, L({"popup"}));
  // Shortcuts of the control's popup menu work from the keyboard.
  copy->SetEnabled(true);
  log.clear();
  QTest::keyClick(probe->Widget(), Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(log, L({"copy"}));
  SetModalHook(nullptr);
  // The menu going away leaves no dangling pointer in the control.
  delete menu;
  EXPECT_EQ(probe->PopupMenu(), nullptr);
}

TEST(ControlModel, ShortCutTexts) {
  using S = TShiftStateItem;
  struct Case {
    Word Key;
    TShiftState Shift;
    const char* Text;
  } cases[] = {{'S', {S::ssCtrl}, "Ctrl+S"}, {VK_F10, {S::ssShift}, "Shift+F10"}, {VK_DELETE, {}, "Del"},
               {'1', {S::ssCtrl, S::ssAlt}, "Ctrl+Alt+1"}, {VK_RETURN, {S::ssAlt}, "Alt+Enter"}};
  for (const auto& c : cases) {
    TShortCut s = ShortCut(c.Key, c.Shift);
    EXPECT_EQ(ShortCutToText(s), c.Text);
    EXPECT_EQ(TextToShortCut(c.Text), s);
  }
  EXPECT_EQ(TextToShortCut("Ctrl+Nothing"), scNone);
  EXPECT_EQ(StripHotkey("Save &as && close"), "Save as & close");
  EXPECT_EQ(GetHotkey("Save &as"), 'a');
  EXPECT_EQ(GetHotkey("R&&D"), 0);
}

TEST(ControlModel, DragAndDropBetweenControls) {
  TForm form(nullptr);
  form.SetBounds(100, 100, 300, 200);
  auto* src = new TLifeProbe(&form);
  src->SetParent(&form);
  src->SetBounds(10, 10, 60, 60);
  src->SetDragMode(TDragMode::dmAutomatic);
  auto* dst = new TLifeProbe(&form);
  dst->SetParent(&form);
  dst->SetBounds(150, 10, 60, 60);
  std::vector<std::string> log;
  src->OnStartDrag = [&](TObject*, TDragObject*&) { log.push_back("start"); };
  dst->OnDragOver = [&](TObject*, TObject* Source, int32_t, int32_t, TDragState State, bool& Accept) {
    EXPECT_EQ(Source, src);
    log.push_back(State == TDragState::dsDragEnter ? "enter" : State == TDragState::dsDragLeave ? "leave" : "over");
    Accept = true;
  };
  dst->OnDragDrop = [&](TObject*, TObject* Source, int32_t X, int32_t Y) {
    EXPECT_EQ(Source, src);
    log.push_back("drop " + std::to_string(X) + "," + std::to_string(Y));
  };
  src->OnEndDrag = [&](TObject*, TObject* Target, int32_t, int32_t) { log.push_back(Target == dst ? "end dst" : "end none"); };
  int clicks = 0;
  src->OnClick = [&](TObject*) { ++clicks; };
  form.Show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form.Widget()));
  QWidget* w = src->Widget();
  // A press and release without moving is a click, not a drag.
  QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
  EXPECT_EQ(clicks, 1);
  EXPECT_TRUE(log.empty());
  EXPECT_FALSE(src->Dragging());
  // Press, move past the threshold onto the target, release there.
  QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
  QCursor::setPos(w->mapToGlobal(QPoint(5, 5)));
  QPoint target = dst->Widget()->mapToGlobal(QPoint(20, 30));
  QMouseEvent move(QEvent::MouseMove, w->mapFromGlobal(target), target, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w, &move);
  EXPECT_TRUE(src->Dragging());
  QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, w->mapFromGlobal(target));
  EXPECT_FALSE(src->Dragging());
  EXPECT_EQ(log, L({"start", "enter", "over", "leave", "drop 20,30", "end dst"}));
  EXPECT_EQ(clicks, 1);
  // A target that refuses: the drag ends without a drop.
  log.clear();
  dst->OnDragOver = [&](TObject*, TObject*, int32_t, int32_t, TDragState, bool& Accept) { Accept = false; };
  src->BeginDrag(true);
  src->EndDrag(true);
  EXPECT_EQ(log, L({"start", "end none"}));
}

TEST(ControlModel, ModalFormEndsFromATimerAndRefusesAVisibleForm) {
  ASSERT_FALSE(ModalHook());
  auto* f = new TForm(nullptr);
  auto* ok = new TButton(f);
  ok->SetParent(f);
  ok->SetModalResult(mrOk);
  ok->SetDefault(true);
  // Enter presses the default button, whose result ends the modal run.
  QTimer::singleShot(20, [&] { QTest::keyClick(f->Widget(), Qt::Key_Return); });
  EXPECT_EQ(f->ShowModal(), mrOk);
  // The form closed from a timer: the run ends at once, not at a polling tick.
  QTimer::singleShot(20, [&] { f->Close(); });
  EXPECT_EQ(f->ShowModal(), mrCancel);
  f->Show();
  EXPECT_THROW(f->ShowModal(), EInvalidOperation);
  f->Hide();
  // A form freed from a timer while it runs modally ends the run.
  QTimer::singleShot(20, [&] { delete f; });
  EXPECT_EQ(f->ShowModal(), mrCancel);
}

TEST(ControlModel, ActiveControlOfAHiddenFormGetsTheFocusWhenShown) {
  TForm form(nullptr);
  form.SetBounds(100, 100, 200, 100);
  auto* a = new TEdit(&form);
  a->SetParent(&form);
  auto* b = new TEdit(&form);
  b->SetParent(&form);
  b->SetTop(40);
  form.SetActiveControl(b);
  EXPECT_EQ(form.ActiveControl(), b);
  TForm other(nullptr);
  auto* stranger = new TEdit(&other);
  stranger->SetParent(&other);
  EXPECT_THROW(form.SetActiveControl(stranger), EInvalidOperation);
  form.Show();
  form.Widget()->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(form.Widget()));
  EXPECT_TRUE(b->Focused());
  EXPECT_EQ(form.ActiveControl(), b);
  // A requested control that goes away before the form is shown is forgotten.
  form.Hide();
  form.SetActiveControl(a);
  delete a;
  EXPECT_NE(form.ActiveControl(), a);
  form.Show();
}

TEST(ControlModel, MainMenuBarShortcutsAndClientArea) {
  TForm form(nullptr);
  form.SetBounds(100, 100, 300, 200);
  auto* menu = new TMainMenu(&form);
  auto* file = new TMenuItem(menu);
  file->SetCaption("&File");
  auto* save = new TMenuItem(menu);
  save->SetCaption("&Save");
  save->SetShortCut(TextToShortCut("Ctrl+S"));
  file->Add(save);
  menu->Items()->Add(file);
  int saves = 0;
  save->OnClick = [&](TObject*) { ++saves; };
  auto* client = new TPanel(&form);
  client->SetAlign(TAlign::alClient);
  client->SetParent(&form);
  int before = form.ClientHeight();
  form.SetMenu(menu);
  EXPECT_GT(form.ClientOrigin().Y, 0);
  EXPECT_EQ(form.ClientHeight(), before - form.ClientOrigin().Y);
  EXPECT_EQ(client->Widget()->geometry().top(), form.ClientOrigin().Y);  // below the bar
  EXPECT_EQ(client->Height(), form.ClientHeight());
  auto* edit = new TEdit(&form);
  edit->SetParent(client);
  form.Show();
  form.Widget()->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(form.Widget()));
  edit->SetFocus();
  QTest::qWait(5);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
  EXPECT_EQ(saves, 1);
  EXPECT_EQ(edit->Text(), "");  // the shortcut does not reach the edit field
  // A disabled item's shortcut does nothing; the bar's entry runs the item.
  save->SetEnabled(false);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
  EXPECT_EQ(saves, 1);
  save->SetEnabled(true);
  QMenuBar* bar = form.Widget()->findChild<QMenuBar*>();
  ASSERT_NE(bar, nullptr);
  ASSERT_EQ(bar->actions().size(), 1);
  QMenu* sub = bar->actions()[0]->menu();
  ASSERT_NE(sub, nullptr);
  sub->actions()[0]->trigger();
  EXPECT_EQ(saves, 2);
  // Freeing the menu takes the bar away.
  delete menu;
  EXPECT_EQ(form.Menu(), nullptr);
  EXPECT_EQ(form.ClientOrigin().Y, 0);
}
