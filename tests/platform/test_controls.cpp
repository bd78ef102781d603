// Controls driven by real Qt events, painting through backing images, timers, the modal
// hook, the clipboard and the printer.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QFileDialog>
#include <QListView>
#include <QStandardPaths>
#include <QTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <filesystem>
#include <functional>

#include "platform/Clipbrd.h"
#include "platform/Controls.h"
#include "platform/Dialogs.h"
#include "platform/Forms.h"
#include "platform/Printers.h"
#include "platform/QtGraphics.h"
#include "platform/Rollback.h"
#include "platform/StdCtrls.h"
#include "tests/support/settings_guards.h"
#include "tests/support/values.h"

using namespace qyr;
using SS = TShiftStateItem;

namespace {

// A self-drawn control that records its mouse and key handlers and paints a value.
class TProbe : public TCustomControl {
 public:
  // The white colour is what Paint fills behind the red bar, so the paint tests can tell the bar
  // (clRed) from the background (clWhite) pixel by pixel.
  explicit TProbe(TComponent* AOwner) : TCustomControl(AOwner) { SetColor(clWhite); }
  // Each overridden handler appends one entry as its call arrives, so tests compare whole
  // sequences such as "down 0 5,6", "move 150,120", "up 0 150,120".
  std::vector<std::string> Log;
  // Overwritten by every MouseDown and KeyDown, so it holds the shift state of the latest one
  // only.
  TShiftState LastShift;
  int Value() const { return FValue; }
  // A setter that repaints at once.
  void SetValue(int v) {
    // An equal value returns before Repaint, so Paints counts only real changes: SetValue(30)
    // twice paints once.
    if (v == FValue) return;
    FValue = v;
    // A synchronous repaint: the backing-image test reads pixels right after SetValue(30) without
    // processing any events.
    Repaint();
  }
  // Tests take a copy of Paints and compare it later to tell whether drawing or resizing ran
  // Paint.
  int Paints = 0;
  // Timers counts TimerFired calls and LastTimer keeps the id of the latest, so a test can wait
  // for two ticks and then check they came from id 7.
  int Timers = 0;
  uint32_t LastTimer = 0;
  using TControl::KillTimer;
  using TControl::SetTimer;

  // Logs the button as its enum value (the tests expect 0 for the left button and 1 for the right)
  // and the control-relative point, then calls the base so OnMouseDown and default handling still
  // run.
  void MouseDown(TMouseButton B, TShiftState Shift, int32_t X, int32_t Y) override {
    Log.push_back("down " + std::to_string(static_cast<int>(B)) + " " + std::to_string(X) + "," + std::to_string(Y));
    LastShift = Shift;
    TCustomControl::MouseDown(B, Shift, X, Y);
  }
  void MouseMove(TShiftState Shift, int32_t X, int32_t Y) override {
    // Only moves with the left button held are logged; hover moves sent by the window system would
    // otherwise make the drag sequences unpredictable.
    if (Shift.Contains(SS::ssLeft)) Log.push_back("move " + std::to_string(X) + "," + std::to_string(Y));
    TCustomControl::MouseMove(Shift, X, Y);
  }
  void MouseUp(TMouseButton B, TShiftState Shift, int32_t X, int32_t Y) override {
    Log.push_back("up " + std::to_string(static_cast<int>(B)) + " " + std::to_string(X) + "," + std::to_string(Y));
    TCustomControl::MouseUp(B, Shift, X, Y);
  }
  // Logged so the tests can check that Click lands between the press and the release, and never
  // for a release outside the control.
  void Click() override {
    Log.push_back("click");
    TCustomControl::Click();
  }
  void DblClick() override {
    Log.push_back("dblclick");
    TCustomControl::DblClick();
  }
  // The virtual key is logged in decimal: 'A' gives "keydown 65", Shift 16, Ctrl 17, Left 37.
  void KeyDown(Word& Key, TShiftState Shift) override {
    Log.push_back("keydown " + std::to_string(Key));
    LastShift = Shift;
    TCustomControl::KeyDown(Key, Shift);
  }
  // The character is logged as a number, so Escape reads "keypress 27" and Return "keypress 13".
  void KeyPress(char& Key) override {
    Log.push_back(std::string("keypress ") + std::to_string(static_cast<int>(Key)));
    TCustomControl::KeyPress(Key);
  }

 protected:
  // Fills the whole client area with Color, then a red bar FValue wide and 5 high; with FValue 30
  // the pixels x 0..29 of rows 0..4 are red and x 30 is white.
  void Paint() override {
    ++Paints;
    Canvas()->Brush()->SetColor(Color());
    Canvas()->FillRect(ClientRect());
    Canvas()->Brush()->SetColor(clRed);
    Canvas()->FillRect(Rect(0, 0, FValue, 5));
  }
  // Counts and records the id without calling the base handler.
  void TimerFired(uint32_t TimerID) override {
    ++Timers;
    LastTimer = TimerID;
  }

 private:
  // Starting at 0 makes the bar Rect(0, 0, 0, 5), which is empty, so a fresh probe paints only its
  // background.
  int FValue = 0;
};

// Each test gets a shown 300 x 200 form holding one probe at 10,20 sized 100 x 80; TearDown
// deletes the form, and the probe goes with it as an owned component.
struct FormFixture : testing::Test {
  void SetUp() override {
    form = new TForm(nullptr);
    form->SetBounds(50, 50, 300, 200);
    probe = new TProbe(form);
    probe->SetParent(form);
    probe->SetBounds(10, 20, 100, 80);
    form->Show();
    // Waiting for exposure means real mouse events reach widgets with their final geometry and
    // grab() sees painted content.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form->Widget()));
  }
  void TearDown() override { delete form; }
  TForm* form = nullptr;
  TProbe* probe = nullptr;
};

using qyrtest::L;

}  // namespace

TEST_F(FormFixture, MouseDragKeepsTheControlOutsideItsBounds) {
  QWidget* w = probe->Widget();
  // Pressing with Shift checks that LastShift carries both the held button (ssLeft) and the
  // modifier.
  QTest::mousePress(w, Qt::LeftButton, Qt::ShiftModifier, QPoint(5, 6));
  EXPECT_TRUE(probe->LastShift.Contains(SS::ssLeft));
  EXPECT_TRUE(probe->LastShift.Contains(SS::ssShift));
  // 150,120 lies outside the 100 x 80 probe, yet the move and the release are still reported to it
  // in its own coordinates.
  QTest::mouseMove(w, QPoint(150, 120));
  QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, QPoint(150, 120));
  // Released outside: no click.
  EXPECT_EQ(probe->Log, L({"down 0 5,6", "move 150,120", "up 0 150,120"}));

  // Through the window system: the implicit grab sends the moves outside the control to it.
  probe->Log.clear();
  QWindow* win = form->Widget()->windowHandle();
  ASSERT_NE(win, nullptr);
  // Window coordinates: the probe sits at 10,20, so window point 15,25 is probe point 5,5, and
  // 250,150 becomes 240,130 in the log.
  QTest::mousePress(win, Qt::LeftButton, Qt::NoModifier, QPoint(15, 25));
  QTest::mouseMove(win, QPoint(250, 150));
  QTest::mouseRelease(win, Qt::LeftButton, Qt::NoModifier, QPoint(250, 150));
  // The window system may add moves of its own, so only the first and last entries and the
  // presence of the target move are checked.
  ASSERT_GE(probe->Log.size(), 3u);
  EXPECT_EQ(probe->Log.front(), "down 0 5,5");
  EXPECT_NE(std::find(probe->Log.begin(), probe->Log.end(), "move 240,130"), probe->Log.end());
  EXPECT_EQ(probe->Log.back(), "up 0 240,130");

  // A press and release inside gives Click before MouseUp; events see the same calls.
  probe->Log.clear();
  int clicks = 0;
  probe->OnClick = [&](TObject* s) {
    EXPECT_EQ(s, probe);
    ++clicks;
  };
  // A press and release at the same point inside the probe.
  QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, QPoint(7, 8));
  EXPECT_EQ(probe->Log, L({"down 0 7,8", "click", "up 0 7,8"}));
  EXPECT_EQ(clicks, 1);
  // The right button is reported as such and gives no click.
  probe->Log.clear();
  // A right click logs button 1 for both the press and the release, with no "click" between them.
  QTest::mouseClick(w, Qt::RightButton, Qt::NoModifier, QPoint(3, 4));
  EXPECT_EQ(probe->Log, L({"down 1 3,4", "up 1 3,4"}));
}

TEST_F(FormFixture, DoubleClickGivesDblClickThenMouseDownWithDouble) {
  QWidget* w = probe->Widget();
  // mouseDClick sends press, release, then a second press flagged as a double click; the second
  // MouseDown must follow "dblclick" and carry ssDouble.
  QTest::mouseDClick(w, Qt::LeftButton, Qt::NoModifier, QPoint(9, 9));
  ASSERT_GE(probe->Log.size(), 2u);
  auto it = std::find(probe->Log.begin(), probe->Log.end(), "dblclick");
  ASSERT_NE(it, probe->Log.end());
  ASSERT_NE(it + 1, probe->Log.end());
  EXPECT_EQ(*(it + 1), "down 0 9,9");
  EXPECT_TRUE(probe->LastShift.Contains(SS::ssDouble));
  EXPECT_TRUE(probe->LastShift.Contains(SS::ssLeft));
  // A double click ends with the button let go; Qt's test click leaves it held.
  QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, QPoint(9, 9));
}

TEST_F(FormFixture, KeysGiveVirtualKeysAndCharacters) {
  QWidget* w = probe->Widget();
  // The probe claims the keys that would otherwise move the focus or press buttons.
  probe->SetDlgCode(DLGC_WANTARROWS | DLGC_WANTTAB | DLGC_WANTALLKEYS);
  Word seen = 0;
  probe->OnKeyDown = [&](TObject*, Word& Key, TShiftState) { seen = Key; };
  struct {
    Qt::Key key;
    Word vk;
  } keys[] = {{Qt::Key_Left, VK_LEFT},     {Qt::Key_Right, VK_RIGHT}, {Qt::Key_Up, VK_UP},
              {Qt::Key_Down, VK_DOWN},     {Qt::Key_Home, VK_HOME},   {Qt::Key_End, VK_END},
              {Qt::Key_PageUp, VK_PRIOR},  {Qt::Key_PageDown, VK_NEXT}, {Qt::Key_Delete, VK_DELETE},
              {Qt::Key_Insert, VK_INSERT}, {Qt::Key_Escape, VK_ESCAPE}, {Qt::Key_F1, VK_F1},
              {Qt::Key_F12, VK_F12},       {Qt::Key_Tab, VK_TAB},     {Qt::Key_Backspace, VK_BACK}};
  // Each Qt key must reach OnKeyDown as its virtual key; seen is reset first so a key that never
  // arrives shows as 0, not the previous key.
  for (const auto& k : keys) {
    seen = 0;
    QTest::keyClick(w, k.key);
    EXPECT_EQ(seen, k.vk) << k.key;
  }
  probe->Log.clear();
  // A printable key gives both calls with the same code, 65 for 'A'.
  QTest::keyClick(w, 'A');
  EXPECT_EQ(probe->Log, L({"keydown 65", "keypress 65"}));
  probe->Log.clear();
  QTest::keyClick(w, Qt::Key_Left, Qt::ShiftModifier | Qt::ControlModifier);
  // The modifiers arrive as key downs of their own (16 Shift, 17 Ctrl) before 37 Left, and no
  // KeyPress follows for an arrow.
  EXPECT_EQ(probe->Log, L({"keydown 16", "keydown 17", "keydown 37"}));  // the modifier keys come first
  EXPECT_TRUE(probe->LastShift.Contains(SS::ssShift));
  EXPECT_TRUE(probe->LastShift.Contains(SS::ssCtrl));
  EXPECT_FALSE(probe->LastShift.Contains(SS::ssAlt));
  probe->Log.clear();
  QTest::keyClick(w, Qt::Key_Return);
  // Return yields a KeyPress with character 13 as well as its key down.
  EXPECT_EQ(probe->Log, L({"keydown 13", "keypress 13"}));
  probe->Log.clear();
  QTest::keyClick(w, '7');
  EXPECT_EQ(probe->Log, L({"keydown 55", "keypress 55"}));
  // A handler may change the character.
  probe->OnKeyPress = [](TObject*, char& Key) { Key = 0; };
  QTest::keyClick(w, 'x');
}

TEST_F(FormFixture, KeyPreviewLetsTheFormSeeKeysFirst) {
  std::vector<std::string> formKeys;
  // With KeyPreview the form's OnKeyDown and OnKeyPress run before the probe's handlers.
  form->SetKeyPreview(true);
  form->OnKeyDown = [&](TObject*, Word& Key, TShiftState) {
    formKeys.push_back("down " + std::to_string(Key));
    // Zeroing the key in the form's handler keeps the key down from the probe.
    if (Key == VK_ESCAPE) Key = 0;  // the form takes Escape
  };
  form->OnKeyPress = [&](TObject*, char& Key) { formKeys.push_back(std::string("press ") + Key); };
  probe->Log.clear();
  QTest::keyClick(probe->Widget(), Qt::Key_Escape);
  QTest::keyClick(probe->Widget(), 'b');
  // Escape as seen by the form: down 27 and press of character 27; then 'b' arrives as key 66 and
  // character 'b'.
  EXPECT_EQ(formKeys, L({"down 27", "press \x1b", "down 66", "press b"}));
  // Escape's key down was taken by the form, yet its KeyPress still reaches the probe as 27; 'b'
  // gives keydown 66 and keypress 98.
  EXPECT_EQ(probe->Log, L({"keypress 27", "keydown 66", "keypress 98"}));
}

TEST_F(FormFixture, TransparentControlShowsItsParent) {
  form->SetColor(clYellow);
  form->Repaint();
  auto* glass = new TProbe(form);
  glass->SetParent(form);
  glass->SetBounds(150, 20, 50, 50);
  // With a transparent background, pixels left clear in the backing image show the parent through.
  glass->SetTransparentBackground(true);
  glass->SetValue(10);  // paints a red bar on a white background: make the background clear
  glass->OnPaint = nullptr;
  // SetValue painted a white background; clearing the whole image and drawing only the red bar
  // leaves everything else transparent.
  glass->BackingImage().fill(Qt::transparent);
  glass->Canvas()->Brush()->SetColor(clRed);
  glass->Canvas()->FillRect(Rect(0, 0, 10, 5));
  // Pushes the changed image to the screen without calling Paint.
  glass->UpdateScreen();
  QImage shot = form->Widget()->grab().toImage();
  // Form point 155,22 is glass point 5,2, inside the 10 x 5 bar; 175,40 is glass point 25,20,
  // clear, so the form's yellow shows.
  EXPECT_EQ(FromQRgb(shot.pixel(155, 22)), clRed);
  EXPECT_EQ(FromQRgb(shot.pixel(175, 40)), clYellow);
}

TEST_F(FormFixture, FocusAndTabOrder) {
  auto* second = new TProbe(form);
  second->SetParent(form);
  second->SetBounds(150, 20, 50, 50);
  probe->SetTabStop(true);
  second->SetTabStop(true);
  // Tab orders follow the order of the SetTabStop calls; moving second to 0 shifts probe to 1, so
  // the orders stay a sequence from 0.
  EXPECT_EQ(probe->TabOrder(), 0);
  EXPECT_EQ(second->TabOrder(), 1);
  second->SetTabOrder(0);
  EXPECT_EQ(second->TabOrder(), 0);
  EXPECT_EQ(probe->TabOrder(), 1);
  std::vector<std::string> log;
  probe->OnEnter = [&](TObject*) { log.push_back("enter probe"); };
  probe->OnExit = [&](TObject*) { log.push_back("exit probe"); };
  second->OnEnter = [&](TObject*) { log.push_back("enter second"); };
  // SetFocus only takes effect in the active window, so the form is activated first.
  form->Widget()->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(form->Widget()));
  probe->SetFocus();
  QTest::qWait(20);
  EXPECT_TRUE(probe->Focused());
  EXPECT_EQ(form->ActiveControl(), probe);
  second->SetFocus();
  QTest::qWait(20);
  EXPECT_TRUE(second->Focused());
  EXPECT_FALSE(probe->Focused());
  // Enter and exit events keep their order: the old control exits before the new one enters.
  EXPECT_EQ(log, L({"enter probe", "exit probe", "enter second"}));
  EXPECT_TRUE(probe->CanFocus());
  // A disabled control can no longer take the focus.
  probe->SetEnabled(false);
  EXPECT_FALSE(probe->CanFocus());
}

TEST_F(FormFixture, PaintingGoesThroughTheBackingImage) {
  QImage& img = probe->BackingImage();
  // The backing image has the control's size, 100 x 80.
  EXPECT_EQ(img.width(), 100);
  EXPECT_EQ(img.height(), 80);
  probe->SetValue(30);  // repaints synchronously
  // The bar set by SetValue(30) ends at x 29; x 30 is the white background.
  EXPECT_EQ(FromQRgb(img.pixel(29, 2)), clRed);
  EXPECT_EQ(FromQRgb(img.pixel(30, 2)), clWhite);
  // The screen shows the backing image.
  QImage shot = probe->Widget()->grab().toImage();
  EXPECT_EQ(FromQRgb(shot.pixel(29, 2)), clRed);
  // Drawing outside Paint (a rubber band) goes into the image and reaches the screen
  // without a repaint.
  int paints = probe->Paints;
  // XOR with white over the white background turns the rectangle's edge black (white xor white),
  // without Paint being called.
  probe->Canvas()->Pen()->SetMode(TPenMode::pmXor);
  probe->Canvas()->Pen()->SetColor(clWhite);
  probe->Canvas()->Brush()->SetStyle(TBrushStyle::bsClear);
  probe->Canvas()->Rectangle(40, 40, 60, 60);
  probe->UpdateScreen();
  EXPECT_EQ(FromQRgb(img.pixel(40, 40)), clBlack);
  shot = probe->Widget()->grab().toImage();
  EXPECT_EQ(FromQRgb(shot.pixel(40, 40)), clBlack);
  // An unchanged Paints count shows that UpdateScreen only copied the image to the screen.
  EXPECT_EQ(probe->Paints, paints);
  // A resize repaints at the next paint event with the new size.
  probe->SetBounds(10, 20, 120, 90);
  EXPECT_EQ(probe->BackingImage().width(), 120);
  probe->Update();
  EXPECT_GT(probe->Paints, paints);
  EXPECT_EQ(FromQRgb(probe->BackingImage().pixel(29, 2)), clRed);
  EXPECT_EQ(FromQRgb(probe->BackingImage().pixel(40, 40)), clWhite);
}

// A control makes its backing image when something first needs it: whatever the sizes,
// colours and transparency it went through before, the image then holds the pixels of one
// made at the start and kept through them all; a canvas taken before the control had any
// size draws onto the image it gets later.
TEST(Controls, ABackingImageMadeWhenFirstNeededIsTheOneKeptFromTheStart) {
  using TSteps = std::function<void(TProbe&)>;
  // Each case applies the same steps to a control whose image already exists and to one that makes
  // it only at the end.
  const std::vector<std::pair<const char*, TSteps>> cases{
      {"sizes", [](TProbe& p) { p.SetBounds(0, 0, 40, 30); p.SetBounds(0, 0, 20, 60); p.SetBounds(0, 0, 50, 50); }},
      {"colour between sizes",
       [](TProbe& p) { p.SetBounds(0, 0, 40, 30); p.SetColor(clBlue); p.SetBounds(0, 0, 60, 50); }},
      {"transparent between sizes",
       [](TProbe& p) { p.SetBounds(0, 0, 40, 30); p.SetTransparentBackground(true); p.SetBounds(0, 0, 60, 50); }},
      {"transparent and back",
       [](TProbe& p) {
         p.SetTransparentBackground(true);
         p.SetBounds(0, 0, 40, 30);
         p.SetTransparentBackground(false);
         p.SetColor(clLime);
         p.SetBounds(0, 0, 70, 20);
       }},
      {"no size between",
       [](TProbe& p) { p.SetBounds(0, 0, 40, 30); p.SetBounds(0, 0, 0, 0); p.SetColor(clRed); p.SetBounds(0, 0, 50, 50); }},
  };
  for (const auto& [name, steps] : cases) {
    SCOPED_TRACE(name);
    TProbe early(nullptr), late(nullptr);
    (void)early.BackingImage();  // made at once, and kept through every step
    steps(early);
    steps(late);
    const QImage& a = early.BackingImage();
    const QImage& b = late.BackingImage();
    EXPECT_EQ(a.format(), b.format());
    EXPECT_EQ(a.devicePixelRatio(), b.devicePixelRatio());
    // Format, pixel ratio and every pixel must match, so no step may leave traces that depend on
    // when the image was made.
    EXPECT_TRUE(a == b);
  }
  // A canvas taken while the control has no size at all.
  TProbe p(nullptr);
  p.SetBounds(0, 0, 0, 0);
  TCanvas* c = p.Canvas();
  // After the resize, the canvas taken earlier draws into the new 20 x 20 image: 2,2 is red, 12,12
  // keeps the white from the constructor's colour.
  p.SetBounds(0, 0, 20, 20);
  c->Brush()->SetColor(clRed);
  c->FillRect(Rect(0, 0, 5, 5));
  EXPECT_EQ(FromQRgb(p.BackingImage().pixel(2, 2)), clRed);
  EXPECT_EQ(FromQRgb(p.BackingImage().pixel(12, 12)), clWhite);
}

TEST(Controls, AlignmentPlacesChildren) {
  TForm form(nullptr);
  form.SetBounds(0, 0, 200, 100);
  auto* top = new TProbe(&form);
  top->SetHeight(20);
  top->SetAlign(TAlign::alTop);
  top->SetParent(&form);
  auto* left = new TProbe(&form);
  left->SetWidth(30);
  left->SetAlign(TAlign::alLeft);
  left->SetParent(&form);
  auto* client = new TProbe(&form);
  client->SetAlign(TAlign::alClient);
  client->SetParent(&form);
  // alTop takes the full width and its own height 20; alLeft fills the height below it (20..100)
  // at width 30; alClient takes the rest, x 30..200 and y 20..100.
  EXPECT_EQ(top->BoundsRect(), Rect(0, 0, 200, 20));
  EXPECT_EQ(left->BoundsRect(), Rect(0, 20, 30, 100));
  EXPECT_EQ(client->BoundsRect(), Rect(30, 20, 200, 100));
  int resized = 0;
  client->OnResize = [&](TObject*) { ++resized; };
  // Growing the form to 300 x 150 stretches the client child to 30,20,300,150 and fires its
  // OnResize once.
  form.SetBounds(0, 0, 300, 150);
  EXPECT_EQ(client->BoundsRect(), Rect(30, 20, 300, 150));
  EXPECT_EQ(resized, 1);
  EXPECT_EQ(form.ControlCount(), 3);
  delete left;  // removes itself from its parent
  EXPECT_EQ(form.ControlCount(), 2);
  // With the left child deleted, the client child widens back to x 0.
  EXPECT_EQ(client->BoundsRect(), Rect(0, 20, 300, 150));
}

TEST(Controls, TimersFireAndStop) {
  TTimer timer(nullptr);
  int ticks = 0;
  timer.OnTimer = [&](TObject* s) {
    EXPECT_EQ(s, &timer);
    ++ticks;
  };
  timer.SetInterval(15);
  // Polls at most 100 times 10 ms until three ticks arrive, so a slow machine has about a second
  // and a fast one leaves early.
  for (int i = 0; i < 100 && ticks < 3; ++i) QTest::qWait(10);
  EXPECT_GE(ticks, 3);
  timer.SetEnabled(false);
  int stopped = ticks;
  // 60 ms at a 15 ms interval would give several ticks if the disabled timer were still running.
  QTest::qWait(60);
  EXPECT_EQ(ticks, stopped);

  TProbe p(nullptr);
  // Starts a control timer with id 7 every 10 ms, delivered to TimerFired.
  EXPECT_TRUE(p.SetTimer(7, 10));
  for (int i = 0; i < 100 && p.Timers < 2; ++i) QTest::qWait(10);
  EXPECT_GE(p.Timers, 2);
  EXPECT_EQ(p.LastTimer, 7u);
  EXPECT_TRUE(p.KillTimer(7));
  // The second KillTimer finds no timer with that id and returns false.
  EXPECT_FALSE(p.KillTimer(7));
  int fired = p.Timers;
  QTest::qWait(50);
  EXPECT_EQ(p.Timers, fired);
  // No timer available: SetTimer says so.
  int before = ActiveWindowTimerCount();
  // A limit equal to the current count leaves no room for another timer, so SetTimer fails; -1
  // lifts the limit and the timer count grows by one.
  SetWindowTimerLimit(before);
  EXPECT_FALSE(p.SetTimer(1, 10));
  SetWindowTimerLimit(-1);
  EXPECT_TRUE(p.SetTimer(1, 10));
  EXPECT_EQ(ActiveWindowTimerCount(), before + 1);
}

TEST(Controls, TimerCallbackMayDestroyItsOwner) {
  auto* p = new TProbe(nullptr);
  bool gone = false;
  class TSelfKill : public TProbe {
   public:
    using TProbe::TProbe;
    bool* Flag = nullptr;

   protected:
    void TimerFired(uint32_t) override {
      *Flag = true;
      // The control frees itself inside its own timer callback; the test passes only if timer
      // delivery does not touch the object afterwards.
      delete this;
    }
  };
  delete p;
  auto* k = new TSelfKill(nullptr);
  k->Flag = &gone;
  ASSERT_TRUE(k->SetTimer(1, 10));
  for (int i = 0; i < 50 && !gone; ++i) QTest::qWait(10);
  EXPECT_TRUE(gone);
  // The extra wait gives any timer event still queued for the freed control a chance to run.
  QTest::qWait(30);
}

// A control's timer that throws: the application object is told, naming the control, both
// when the clock fires it and when a test steps it.
TEST(Controls, ATimerExceptionGoesToTheApplicationWithItsControl) {
  class TThrowingTimer : public TProbe {
   public:
    using TProbe::TProbe;

   protected:
    void TimerFired(uint32_t) override { throw EInvalidOperation("timer failed"); }
  };
  TThrowingTimer t(nullptr);
  std::vector<TObject*> senders;
  // The handler checks the message and records each sender, so the test can count reports from
  // both sources.
  const TRollback<decltype(Application()->OnException)> handler(
      Application()->OnException, [&](TObject* Sender, const std::exception& E) {
        EXPECT_STREQ(E.what(), "timer failed");
        senders.push_back(Sender);
      });
  ASSERT_TRUE(t.SetTimer(3, 10));
  // FireTimer runs the callback synchronously and no event has been processed since SetTimer, so
  // exactly one report exists before the clock ticks.
  t.FireTimer(3);
  ASSERT_EQ(senders.size(), 1u);
  // Then up to a second of real ticks must add at least one more report.
  for (int i = 0; i < 100 && senders.size() < 2; ++i) QTest::qWait(10);
  ASSERT_GE(senders.size(), 2u);
  // Both the stepped and the clocked reports must name the control as the sender.
  for (TObject* s : senders) EXPECT_EQ(s, &t);
  t.KillTimer(3);
}

TEST(Controls, AHandlerMayFreeItsOwnControl) {
  TForm form(nullptr);
  form.SetBounds(0, 0, 100, 100);
  auto* p = new TProbe(&form);
  p->SetParent(&form);
  p->SetBounds(0, 0, 50, 50);
  form.Show();
  bool freed = false;
  p->OnClick = [&](TObject* s) {
    // Deletes the control from inside its own OnClick during the mouse release; ControlCount 0
    // shows it left its parent.
    delete static_cast<TProbe*>(s);
    freed = true;
  };
  QTest::mouseClick(p->Widget(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
  EXPECT_TRUE(freed);
  EXPECT_EQ(form.ControlCount(), 0);
  // Lets any event still queued for the freed control be processed.
  QTest::qWait(20);
}

TEST(Screen, CursorsAreApplicationWide) {
  // The cursor is set as an application-wide override; crDefault removes the override entirely
  // (nullptr).
  Screen()->SetCursor(crHourGlass);
  ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
  Screen()->SetCursor(crCross);
  EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::CrossCursor);
  Screen()->SetCursor(crDefault);
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  // A registered cursor is shown by the controls that ask for its number.
  TBitmap pic(16, 16);
  pic.Canvas()->Brush()->SetColor(clBlack);
  pic.Canvas()->FillRect(Rect(4, 4, 12, 12));
  // Registers the picture as cursor number 5 with its hot spot at 8,8; a control asking for 5 gets
  // a bitmap cursor.
  Screen()->SetCursors(5, pic, 8, 8);
  EXPECT_TRUE(Screen()->HasCursor(5));
  EXPECT_FALSE(Screen()->HasCursor(6));
  TProbe p(nullptr);
  p.SetCursor(5);
  EXPECT_EQ(p.Widget()->cursor().shape(), Qt::BitmapCursor);
  EXPECT_EQ(p.Widget()->cursor().hotSpot(), QPoint(8, 8));
  p.SetCursor(crHandPoint);
  EXPECT_EQ(p.Widget()->cursor().shape(), Qt::PointingHandCursor);
  // The screen reports 96 pixels per inch.
  EXPECT_EQ(Screen()->PixelsPerInch(), 96);
  EXPECT_GT(Screen()->Width(), 0);
}

// ---------------------------------------------------------------- modal hook

TEST(Dialogs, ModalHookAnswersMessagesAndInput) {
  std::vector<TModalRequest> seen;
  // Records every request; an input request is answered with "typed" and mrOk, any other with mrNo
  // when No is offered and mrOk otherwise.
  qyrtest::ScopedHook g([&](TModalRequest& r) {
    seen.push_back(r);
    if (r.Kind == TModalKind::mkInput) {
      r.Value = "typed";
      return mrOk;
    }
    // mbYesNo contains mbNo, so the confirmation returns mrNo; {mbOK} alone returns mrOk.
    return r.Buttons.Contains(TMsgDlgBtn::mbNo) ? mrNo : mrOk;
  });
  EXPECT_EQ(MessageDlg("Delete it?", TMsgDlgType::mtConfirmation, mbYesNo), mrNo);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].Kind, TModalKind::mkMessage);
  // The caption comes from the dialog type: mtConfirmation gives "Confirmation", mtError "Error".
  EXPECT_EQ(seen[0].Caption, "Confirmation");
  EXPECT_EQ(seen[0].Text, "Delete it?");
  EXPECT_EQ(seen[0].DlgType, TMsgDlgType::mtConfirmation);
  EXPECT_EQ(MessageDlg("Stop", TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}), mrOk);
  EXPECT_EQ(seen[1].Caption, "Error");
  ShowMessage("Hello");
  EXPECT_EQ(seen[2].Text, "Hello");
  EXPECT_EQ(seen[2].Buttons, TMsgDlgButtons{TMsgDlgBtn::mbOK});
  std::string v = "old";
  EXPECT_TRUE(InputQuery("Name", "Enter a name", v));
  EXPECT_EQ(v, "typed");
  // The request carries the old value in, and the hook's "typed" comes back in v.
  EXPECT_EQ(seen[3].Value, "old");
  // MB_YESNO offers No, so the hook answers mrNo and MessageBox returns IDNO; MB_ICONQUESTION maps
  // to mtConfirmation.
  EXPECT_EQ(Application()->MessageBox("Sure?", "Title", MB_YESNO | MB_ICONQUESTION), IDNO);
  EXPECT_EQ(seen[4].DlgType, TMsgDlgType::mtConfirmation);
  // Exceptions from event handlers are reported as error messages.
  try {
    throw EInOutError("Cannot open file \"x\"");
  } catch (...) {
    // Called inside catch, it reports the exception being handled as an error message whose text
    // gains a final full stop.
    Application()->HandleException(nullptr);
  }
  EXPECT_EQ(seen.back().DlgType, TMsgDlgType::mtError);
  EXPECT_EQ(seen.back().Text, "Cannot open file \"x\".");
}

TEST(Dialogs, FileColourFontAndFormsThroughTheHook) {
  QTemporaryDir dir;
  const std::string existing = dir.path().toStdString() + "/data.txt";
  WriteFileAtomically(existing, "x");
  TModalResult overwriteAnswer = mrNo;
  int messages = 0;
  qyrtest::ScopedHook g([&](TModalRequest& r) -> TModalResult {
    switch (r.Kind) {
      case TModalKind::mkOpenFile:
      case TModalKind::mkSaveFile:
        EXPECT_EQ(r.Filter, "Text|*.txt|All|*.*");
        // The answer has no extension; with DefaultExt "txt" the dialog turns "data" into the
        // existing data.txt.
        r.FileName = dir.path().toStdString() + "/data";
        r.FilterIndex = 2;
        return mrOk;
      case TModalKind::mkColor:
        r.Color = clTeal;
        return mrOk;
      case TModalKind::mkFont:
        r.Font->SetName("Courier New");
        r.Font->SetStyle({TFontStyle::fsBold});
        return mrOk;
      // The hook sets the form's result and returns mrNone; ShowModal returns mrYes, so the form's
      // own result is the one used.
      case TModalKind::mkForm:
        r.Form->SetModalResult(mrYes);
        return mrNone;
      case TModalKind::mkMessage:
        ++messages;
        // Only the overwrite prompt reaches this branch here; overwriteAnswer decides whether
        // replacing is allowed.
        return overwriteAnswer;
      default: return mrCancel;
    }
  });
  TOpenDialog od(nullptr);
  od.SetFilter("Text|*.txt|All|*.*");
  od.SetDefaultExt("txt");
  ASSERT_TRUE(od.Execute());
  EXPECT_EQ(od.FileName(), existing);  // the default extension is added
  EXPECT_EQ(od.FilterIndex(), 2);
  EXPECT_EQ(od.Files()->Count(), 1);

  TSaveDialog sd(nullptr);
  sd.SetFilter("Text|*.txt|All|*.*");
  sd.SetDefaultExt("txt");
  sd.SetOptions({TOpenOption::ofOverwritePrompt});
  // data.txt exists and ofOverwritePrompt asks; the hook's mrNo refuses, so Execute fails after
  // exactly one message.
  EXPECT_FALSE(sd.Execute());  // replacing refused
  EXPECT_EQ(messages, 1);
  overwriteAnswer = mrYes;
  EXPECT_TRUE(sd.Execute());
  EXPECT_EQ(sd.FileName(), existing);

  TColorDialog cd(nullptr);
  ASSERT_TRUE(cd.Execute());
  EXPECT_EQ(cd.Color(), clTeal);
  TFontDialog fd(nullptr);
  ASSERT_TRUE(fd.Execute());
  EXPECT_EQ(fd.Font()->Name(), "Courier New");
  EXPECT_TRUE(fd.Font()->Style().Contains(TFontStyle::fsBold));

  TForm f(nullptr);
  EXPECT_EQ(f.ShowModal(), mrYes);
  // Once ShowModal has returned, the form no longer counts as modal.
  EXPECT_FALSE(f.Modal());
}

// A form with a fixed frame shows at the size it was given after its border style.
TEST(Forms, FixedFrameShowsAtTheSizeSetAfterTheBorderStyle) {
  for (TFormBorderStyle style : {TFormBorderStyle::bsDialog, TFormBorderStyle::bsSingle}) {
    TForm f(nullptr);
    f.SetBorderStyle(style);
    f.SetBounds(10, 10, 500, 300);
    f.Show();
    // Both the widget and its grabbed image keep the 500 x 300 set after the border style.
    EXPECT_EQ(f.Widget()->size(), QSize(500, 300)) << static_cast<int>(style);
    EXPECT_EQ(f.Widget()->grab().size(), QSize(500, 300));
  }
}

// What the real file dialog of a request shows: its folder, its chosen filter and the names
// it lists, read once the folder has been read; the dialog is then cancelled.
struct TShownFileDialog {
  QString Folder, Filter;
  QStringList Names;
};
// Runs the real dialog: the hook is emptied during RunModal, and a queued poll reads what the
// dialog shows and rejects it, so RunModal returns mrCancel; the old hook is then put back.
TShownFileDialog ShowFileDialog(TModalRequest R) {
  TShownFileDialog shown;
  int tries = 0;
  // Reschedules itself every 10 ms while there is no modal file dialog or its list is still empty,
  // at most 500 times (about 5 s); after that it reads whatever is there.
  std::function<void()> look = [&] {
    auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    auto* view = d ? d->findChild<QListView*>("listView") : nullptr;
    const int rows = view ? view->model()->rowCount(view->rootIndex()) : 0;
    if ((!d || rows == 0) && ++tries < 500) {
      QTimer::singleShot(10, look);
      return;
    }
    // With no dialog found, shown is returned empty.
    if (!d) return;
    shown.Folder = d->directory().absolutePath();
    shown.Filter = d->selectedNameFilter();
    for (int i = 0; i < rows; ++i) shown.Names << view->model()->index(i, 0, view->rootIndex()).data().toString();
    shown.Names.sort();
    // Rejecting ends the dialog, so RunModal returns mrCancel.
    d->reject();
  };
  // A zero delay runs the first look once RunModal's event loop is spinning.
  QTimer::singleShot(0, look);
  const TModalHook old = SetModalHook(TModalHook{});
  EXPECT_EQ(RunModal(R), mrCancel);
  SetModalHook(old);
  return shown;
}

// Filters show their patterns as written and list names in either case; a mask given as
// the file name chooses the filter of that mask; without a folder the dialog opens in the
// user's documents (or home) folder, not where the program was started.
TEST(Dialogs, FileFiltersShowThePatternAndMatchEitherCase) {
  // Each "name|patterns" pair becomes "name (patterns)" with semicolons turned into spaces, pairs
  // are joined by ";;", and "*.*" becomes "*".
  EXPECT_EQ(QtFileFilter("Text files|*.txt;*.asc|All|*.*"), "Text files (*.txt *.asc);;All (*)");
  EXPECT_EQ(QtFileFilter("XML Files|*.xml"), "XML Files (*.xml)");
  QTemporaryDir dir;
  // Four names differ only in case; map.jpeg and notes.txt must not match *.jpg.
  for (const char* name : {"MAP.JPG", "map.jpg", "Map.JpG", "map.jpeg", "notes.txt"}) {
    QFile f(dir.filePath(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  TModalRequest r;
  r.Kind = TModalKind::mkOpenFile;
  r.Filter = "Pictures|*.jpg|Text|*.txt";
  r.InitialDir = dir.path().toStdString();
  TShownFileDialog shown = ShowFileDialog(r);
  EXPECT_EQ(shown.Filter, "Pictures (*.jpg)");
  // The three .jpg names in any case are listed (sorted, upper case first); map.jpeg is not.
  EXPECT_EQ(shown.Names, (QStringList{"MAP.JPG", "Map.JpG", "map.jpg"}));

  r.Kind = TModalKind::mkSaveFile;
  // With the folder cleared, the folder comes from the file name, and the mask *.TXT picks the
  // Text filter despite its case.
  r.FileName = dir.filePath("*.TXT").toStdString();
  r.InitialDir.clear();
  shown = ShowFileDialog(r);
  EXPECT_EQ(shown.Filter, "Text (*.txt)");
  EXPECT_EQ(shown.Names, QStringList{"notes.txt"});

  // A bare mask names no folder, so the dialog opens in the documents folder when it exists, else
  // the home folder.
  r.FileName = "*.txt";
  shown = ShowFileDialog(r);
  const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  EXPECT_EQ(shown.Folder, QDir(!docs.isEmpty() && QDir(docs).exists() ? docs : QDir::homePath()).absolutePath());
}

// A mask left as the chosen name is no file: the dialog chose nothing.
TEST(Dialogs, AMaskAsTheAnswerChoosesNoFile) {
  TSaveDialog d(nullptr);
  d.SetFilter("Bitmap Files|*.bmp");
  d.SetFileName("*.bmp");
  const TModalHook old = SetModalHook([](TModalRequest& R) {
    // The hook answers with the mask itself as the chosen file, which Execute does not accept.
    R.Files = {R.FileName};
    return mrOk;
  });
  EXPECT_FALSE(d.Execute());
  SetModalHook(old);
}

// The print dialog's choice of a file is where the output goes; answered as it came, the
// output stays where it was.
TEST(Printer, ThePrintDialogsFileIsTheOutput) {
  QTemporaryDir dir;
  const std::string first = dir.filePath("first.pdf").toStdString(), chosen = dir.filePath("chosen.pdf").toStdString();
  Printer()->SetOutputFileName(first);
  TPrintDialog pd(nullptr);
  std::string offered;
  const TModalHook old = SetModalHook([&](TModalRequest& R) {
    offered = R.FileName;
    return mrOk;
  });
  // The first hook returns the request unchanged, so the output stays at first.pdf.
  EXPECT_TRUE(pd.Execute());
  EXPECT_EQ(offered, first);
  EXPECT_EQ(Printer()->OutputFileName(), first);
  SetModalHook([&](TModalRequest& R) {
    R.FileName = chosen;
    return mrOk;
  });
  EXPECT_TRUE(pd.Execute());
  SetModalHook(old);
  EXPECT_EQ(Printer()->OutputFileName(), chosen);
  EXPECT_TRUE(Printer()->PrintsToFile());
  // Clears the output name of the shared Printer so later tests start without it.
  Printer()->SetOutputFileName("");
}

// Without a printer or a choice, the page goes to the user's own documents folder (made
// when missing), never to a fixed name in the shared temporary folder.
TEST(Printer, TheDefaultFileIsTheUsersOwn) {
  QTemporaryDir home;
  const QByteArray oldHome = qgetenv("HOME"), oldXdg = qgetenv("XDG_CONFIG_HOME");
  // Pointing HOME and XDG_CONFIG_HOME into a temporary folder makes the documents location resolve
  // inside it.
  qputenv("HOME", home.path().toUtf8());
  qputenv("XDG_CONFIG_HOME", home.filePath(".config").toUtf8());
  TPrinter* p = Printer();
  p->SetOutputFileName("");
  const std::string expected = QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
                                   .filePath("qyr-print.pdf")
                                   .toStdString();
  // With a system printer the output does not go to a file, so the file checks cannot run.
  if (!p->PrintsToFile()) GTEST_SKIP() << "a system printer is installed";
  EXPECT_EQ(p->OutputFileName(), expected);
  // rfind at position 0 is a prefix check: the expected path must lie inside the temporary home.
  EXPECT_EQ(expected.rfind(home.path().toStdString(), 0), 0u) << expected;
  p->BeginDoc();
  p->Canvas()->Rectangle(0, 0, 100, 100);
  p->EndDoc();
  EXPECT_TRUE(std::filesystem::exists(expected));
  // Puts the environment back, unsetting XDG_CONFIG_HOME when it was not set before.
  qputenv("HOME", oldHome);
  if (oldXdg.isNull())
    qunsetenv("XDG_CONFIG_HOME");
  else
    qputenv("XDG_CONFIG_HOME", oldXdg);
  p->SetOutputFileName("");
}

// A drop-down list shows a text that is none of its items with no item selected.
TEST(Controls, DropDownListShowsATextThatIsNoItem) {
  TForm f(nullptr);
  auto* cb = new TComboBox(&f);
  cb->SetParent(&f);
  cb->SetStyle(TComboBoxStyle::csDropDownList);
  cb->SetBounds(0, 0, 140, 24);
  for (const char* s : {"Rectangle", "Triangle"}) cb->Items()->Add(s);
  f.Show();
  // The picture before any text is set, to compare against later.
  const QImage blank = cb->Widget()->grab().toImage();
  cb->SetText("None");
  // "None" is no item, so nothing is selected, yet the text is kept and drawn (the grab differs).
  EXPECT_EQ(cb->ItemIndex(), -1);
  EXPECT_EQ(cb->Text(), "None");
  EXPECT_NE(cb->Widget()->grab().toImage(), blank);
  // A text equal to an item selects it: "Triangle" is index 1.
  cb->SetText("Triangle");
  EXPECT_EQ(cb->ItemIndex(), 1);
  EXPECT_EQ(cb->Text(), "Triangle");
  cb->SetItemIndex(-1);
  EXPECT_EQ(cb->Text(), "");
}

TEST(Dialogs, ModalFormAndRunWithoutHookUseTheirOwnLoops) {
  // No hook is set, so ShowModal and Run use their own event loops.
  ASSERT_FALSE(ModalHook());
  TForm f(nullptr);
  TTimer t(nullptr);
  t.SetInterval(30);
  // The handler stops the timer first so it fires once, then sets mrRetry, which ends the modal
  // loop.
  t.OnTimer = [&](TObject*) {
    t.SetEnabled(false);
    f.SetModalResult(mrRetry);
  };
  EXPECT_EQ(f.ShowModal(), mrRetry);
  EXPECT_FALSE(f.Visible());
  // Closing a modal form ends it with mrCancel.
  t.OnTimer = [&](TObject*) {
    t.SetEnabled(false);
    f.Close();
  };
  // Re-enabled because the previous handler left it disabled.
  t.SetEnabled(true);
  EXPECT_EQ(f.ShowModal(), mrCancel);
  // The application runs until its main form closes.
  TForm mainForm(nullptr);
  Application()->SetMainForm(&mainForm);
  t.OnTimer = [&](TObject*) {
    t.SetEnabled(false);
    mainForm.Close();
  };
  t.SetEnabled(true);
  // Run returns once the main form closes, leaving the application terminated.
  Application()->Run();
  EXPECT_TRUE(Application()->Terminated());
  EXPECT_FALSE(mainForm.Visible());
  Application()->SetMainForm(nullptr);
}

TEST(Dialogs, FormEventsAndClose) {
  std::vector<std::string> log;
  TForm f(nullptr);
  f.OnCreate = [&](TObject*) { log.push_back("create"); };
  f.OnShow = [&](TObject*) { log.push_back("show"); };
  int queries = 0;
  f.OnCloseQuery = [&](TObject*, bool& can) {
    log.push_back("query");
    // The first query refuses (queries becomes 1) and the second allows the close.
    can = ++queries > 1;
  };
  f.OnClose = [&](TObject*, TCloseAction& a) {
    log.push_back("close");
    // caHide hides the form instead of freeing it, so the stack object stays valid.
    a = TCloseAction::caHide;
  };
  // Loading twice still fires OnCreate once, as the log shows.
  LoadedAll(&f);
  LoadedAll(&f);  // OnCreate only once
  f.SetCaption("Main");
  EXPECT_EQ(f.Widget()->windowTitle().toStdString(), "Main");
  f.Show();
  f.Close();  // refused by OnCloseQuery
  EXPECT_TRUE(f.Visible());
  f.Close();
  EXPECT_FALSE(f.Visible());
  EXPECT_EQ(log, L({"create", "show", "query", "query", "close"}));
}

// ---------------------------------------------------------------- clipboard and printer

TEST(Clipboard, RoundTripsTextAndPictures) {
  // Tab, CR-LF and the comma must come back unchanged.
  Clipboard()->SetAsText("alpha\tbeta\r\n1,5");
  EXPECT_TRUE(Clipboard()->HasFormat(CF_TEXT));
  EXPECT_EQ(Clipboard()->AsText(), "alpha\tbeta\r\n1,5");

  TBitmap b(7, 5);
  b.Canvas()->Brush()->SetColor(clWhite);
  b.Canvas()->FillRect(Rect(0, 0, 7, 5));
  // A single purple pixel at 3,2 on white shows the picture comes back intact.
  b.Canvas()->SetPixels(3, 2, clPurple);
  Clipboard()->Assign(&b);
  EXPECT_TRUE(Clipboard()->HasFormat(CF_BITMAP));
  TBitmap r;
  r.Assign(Clipboard());
  EXPECT_EQ(r.Width(), 7);
  EXPECT_EQ(r.Height(), 5);
  EXPECT_EQ(r.Canvas()->Pixels(3, 2), clPurple);
  EXPECT_EQ(r.Canvas()->Pixels(0, 0), clWhite);

  TMetafile m;
  m.SetWidth(20);
  m.SetHeight(20);
  {
    TMetafileCanvas mc(&m);
    mc.Brush()->SetColor(clBlue);
    mc.FillRect(Rect(0, 0, 20, 20));
  }
  // Putting a metafile on the clipboard offers both the metafile and a bitmap format.
  Clipboard()->Assign(&m);
  EXPECT_TRUE(Clipboard()->HasFormat(CF_ENHMETAFILE));
  EXPECT_TRUE(Clipboard()->HasFormat(CF_BITMAP));
  TMetafile back;
  back.Assign(Clipboard());
  EXPECT_EQ(back.Width(), 20);
  Clipboard()->Clear();
  EXPECT_FALSE(Clipboard()->HasFormat(CF_BITMAP));
  // After Clear there is no bitmap to read, so Assign throws EInvalidGraphic.
  EXPECT_THROW(r.Assign(Clipboard()), EInvalidGraphic);
}

// A print job that fails while drawing prints nothing and leaves the printer's canvas as a
// new document finds it; one that ends writes its file.
TEST(Printer, AJobLeftByAFailureIsAborted) {
  QTemporaryDir dir;
  const std::string fn = dir.path().toStdString() + "/job.pdf";
  TPrinter* p = Printer();
  p->SetOutputFileName(fn);
  for (bool fail : {true, false}) {
    try {
      // On the failing pass the throw leaves this scope before End; the checks below expect the
      // job aborted, clip and mapping reset and no file written.
      TPrintJob job(p);
      EXPECT_TRUE(p->Printing());
      TCanvas* c = p->Canvas();
      // Mapping and clipping are set so the checks after the job can show they were reset.
      c->SetMappingIsotropic(TPoint{0, 0}, TSize{96, 96}, TPoint{10, 10}, TSize{300, 300});
      c->SetClipRect(Rect(0, 0, 50, 50));
      c->Rectangle(0, 0, 40, 40);
      if (fail) throw EInvalidOperation("drawing failed");
      c->ResetClip();
      c->ResetMapping();
      job.End();
    } catch (const EInvalidOperation&) {
    }
    EXPECT_FALSE(p->Printing()) << fail;
    EXPECT_EQ(p->Aborted(), fail);
    EXPECT_FALSE(p->Canvas()->Clipping()) << fail;
    EXPECT_FALSE(p->Canvas()->Mapped()) << fail;
    EXPECT_EQ(std::filesystem::exists(fn), !fail);
  }
  p->SetOutputFileName("");
}

TEST(Printer, WritesAPdfFile) {
  QTemporaryDir dir;
  const std::string fn = dir.path().toStdString() + "/out.pdf";
  TPrinter* p = Printer();
  p->SetOutputFileName(fn);
  EXPECT_TRUE(p->PrintsToFile());
  p->SetTitle("Test page");
  p->SetOrientation(TPrinterOrientation::poLandscape);
  EXPECT_EQ(p->Orientation(), TPrinterOrientation::poLandscape);
  p->SetOrientation(TPrinterOrientation::poPortrait);
  TCanvas* c = p->Canvas();
  EXPECT_EQ(c, Printer()->Canvas());
  p->BeginDoc();
  EXPECT_TRUE(p->Printing());
  // A second BeginDoc while a document is open throws EPrinter.
  EXPECT_THROW(p->BeginDoc(), EPrinter);
  EXPECT_GE(p->PixelsPerInchX(), 300);
  EXPECT_GT(p->PageWidth(), 1000);
  EXPECT_GT(p->PageHeight(), p->PageWidth());  // portrait
  EXPECT_GE(p->PhysicalWidth(), p->PageWidth());
  EXPECT_FALSE(c->IsRaster());
  // Fonts keep their point size at printer resolution.
  c->Font()->SetSize(10);
  // Height is minus the pixel height rounded to nearest: at 300 dpi 3000/72 is 41 with remainder
  // 48, which is at least 36, so -42.
  EXPECT_EQ(c->Font()->Height(), -10 * p->PixelsPerInchY() / 72 - ((10 * p->PixelsPerInchY()) % 72 >= 36 ? 1 : 0));
  EXPECT_GT(c->TextHeight("Hg"), 100);
  c->Rectangle(100, 100, 2000, 1000);
  c->MoveTo(0, 0);
  c->LineTo(3000, 3000);
  c->TextOut(200, 1200, "Printed text");
  // While the document is open nothing exists at the target name.
  EXPECT_FALSE(std::filesystem::exists(fn));  // nothing half-written at the target
  p->NewPage();
  EXPECT_EQ(p->PageNumber(), 2);
  c->Ellipse(100, 100, 500, 500);
  TBitmap pic(20, 10);
  pic.Canvas()->Brush()->SetColor(clRed);
  pic.Canvas()->FillRect(Rect(0, 0, 20, 10));
  // The 20 x 10 bitmap is stretched twelve times, to 240 x 120.
  c->StretchDraw(Rect(600, 600, 600 + 20 * 12, 600 + 10 * 12), &pic);
  p->EndDoc();
  EXPECT_FALSE(p->Printing());
  ASSERT_TRUE(std::filesystem::exists(fn));
  std::string pdf = ReadWholeFile(fn);
  EXPECT_EQ(pdf.substr(0, 4), "%PDF");
  // Two pages from NewPage, and the title set earlier appears in the file.
  EXPECT_NE(pdf.find("/Count 2"), std::string::npos);  // two pages
  EXPECT_NE(pdf.find("/Title"), std::string::npos);
  // EndDoc with no open document throws EPrinter.
  EXPECT_THROW(p->EndDoc(), EPrinter);

  // An aborted document leaves no file and no temporary file; a file of the target's name
  // and any other file beside it keep their content.
  const std::string fn2 = dir.path().toStdString() + "/aborted.pdf";
  // A file already at the target name and another named like a temporary beside it; an abort must
  // leave both untouched.
  WriteFileAtomically(fn2, "old");
  WriteFileAtomically(fn2 + ".part", "unrelated");
  p->SetOutputFileName(fn2);
  p->BeginDoc();
  c->Rectangle(0, 0, 100, 100);
  p->Abort();
  EXPECT_TRUE(p->Aborted());
  EXPECT_FALSE(p->Printing());
  EXPECT_EQ(ReadWholeFile(fn2), "old");
  EXPECT_EQ(ReadWholeFile(fn2 + ".part"), "unrelated");
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir.path().toStdString()))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  // After the abort the folder holds only these three files.
  EXPECT_EQ(names, (std::vector<std::string>{"aborted.pdf", "aborted.pdf.part", "out.pdf"}));
  p->SetOutputFileName("");
}
