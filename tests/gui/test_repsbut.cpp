/*
 * Tests for the repeating speed button: a fixture places one button on a form and counts its
 * repeat events and plain clicks separately. Each test presses and releases it with synthetic
 * mouse events, fires its timer by hand and reads the timer period, where zero means nothing is
 * armed. TearDown resets the window timer limit so that a test which refused timers does not
 * affect the next one.
 */
#include "gui/QYR_repsbut.h"
#include "platform/Dialogs.h"
#include "tests/gui/calsel_support.h"

using namespace qyr;
using calsel::FormFixture;
using calsel::Mouse;

namespace {

struct RepButton : FormFixture {
  void SetUp() override {
    FormFixture::SetUp();
    b = Add<TRepSpeedButton>(20, 20, 40, 30);
    b->SetName("Plus");
    b->SetOnRepeatClick([this](TObject*) { ++repeats; });
    b->OnClick = [this](TObject*) { ++clicks; };
  }
  void TearDown() override {
    // Restores the limit lowered to zero by the refused-timer test, even if that test failed
    // partway.
    SetWindowTimerLimit(-1);
    FormFixture::TearDown();
  }
  uint32_t Period() const { return b->TimerPeriod(TRepSpeedButton::TimerID); }
  TRepSpeedButton* b = nullptr;
  int repeats = 0, clicks = 0;
};

}  // namespace

// Traced: the press arms the 500 start delay; the first fire gives one repeat and re-arms at 200.
// Release stops the timer and counts one click, and a later fire adds no repeat.
TEST_F(RepButton, HeldButtonArmsTheStartDelayThenTheInterval) {
  EXPECT_EQ(b->StartClickInterval(), 500);
  EXPECT_EQ(b->RepeatClickInterval(), 200);
  EXPECT_EQ(Period(), 0u);
  Mouse(b, QEvent::MouseButtonPress, 10, 10);
  EXPECT_TRUE(b->RepeatTimerEnabled());
  EXPECT_EQ(Period(), 500u);
  b->FireTimer(TRepSpeedButton::TimerID);
  EXPECT_EQ(repeats, 1);
  EXPECT_EQ(Period(), 200u);
  b->FireTimer(TRepSpeedButton::TimerID);
  b->FireTimer(TRepSpeedButton::TimerID);
  EXPECT_EQ(repeats, 3);
  EXPECT_EQ(Period(), 200u);
  Mouse(b, QEvent::MouseButtonRelease, 10, 10);
  EXPECT_EQ(Period(), 0u);
  EXPECT_FALSE(b->RepeatTimerEnabled());
  EXPECT_EQ(clicks, 1);
  b->FireTimer(TRepSpeedButton::TimerID);
  EXPECT_EQ(repeats, 3);
}

// Values below ten are raised to ten (5 and -3 both become 10). The last case leaves 350 in both
// intervals, so the press arms 350, and each later setter re-arms the held timer at once.
TEST_F(RepButton, IntervalsAreAtLeastTenAndApplyWhileHeld) {
  struct Case {
    int32_t set, stored;
  } cases[] = {{5, 10}, {-3, 10}, {10, 10}, {350, 350}};
  for (const auto& c : cases) {
    b->SetRepeatClickInterval(c.set);
    EXPECT_EQ(b->RepeatClickInterval(), c.stored);
    b->SetStartClickInterval(c.set);
    EXPECT_EQ(b->StartClickInterval(), c.stored);
  }
  // Not held: a new interval starts nothing.
  EXPECT_EQ(Period(), 0u);
  Mouse(b, QEvent::MouseButtonPress, 10, 10);
  EXPECT_EQ(Period(), 350u);
  b->SetRepeatClickInterval(120);
  EXPECT_EQ(Period(), 120u);
  b->SetStartClickInterval(700);
  EXPECT_EQ(Period(), 700u);
  Mouse(b, QEvent::MouseButtonRelease, 10, 10);
}

// Only the left button arms the timer, and a leave cancels the press, so the later release gives
// no click.
TEST_F(RepButton, RightPressArmsNothingAndLeavingStopsWithoutAClick) {
  Mouse(b, QEvent::MouseButtonPress, 10, 10, Qt::RightButton);
  EXPECT_EQ(Period(), 0u);
  EXPECT_FALSE(b->RepeatTimerEnabled());
  Mouse(b, QEvent::MouseButtonRelease, 10, 10, Qt::RightButton);

  Mouse(b, QEvent::MouseButtonPress, 10, 10);
  b->FireTimer(TRepSpeedButton::TimerID);
  EXPECT_EQ(repeats, 1);
  // A move out of the held button: the platform reports the leave at once.
  Mouse(b, QEvent::MouseMove, 80, 10);
  EXPECT_EQ(Period(), 0u);
  EXPECT_FALSE(b->RepeatTimerEnabled());
  // Back in and released: still no click, the leave ended the press.
  Mouse(b, QEvent::MouseMove, 10, 10);
  Mouse(b, QEvent::MouseButtonRelease, 10, 10);
  EXPECT_EQ(clicks, 0);
  EXPECT_EQ(repeats, 1);
}

// A timer limit of zero makes arming fail. The hook captures the reported text instead of showing
// a dialog, and rfind at position 0 checks only the prefix.
TEST_F(RepButton, RefusedTimerRaisesTheComponentMessage) {
  SetWindowTimerLimit(0);
  std::string message;
  TModalHook old = SetModalHook([&](TModalRequest& r) {
    message = r.Text;
    return mrOk;
  });
  Mouse(b, QEvent::MouseButtonPress, 10, 10);
  SetModalHook(old);
  // The application's handler reports the message (with its closing period).
  EXPECT_EQ(message.rfind("Component \"Plus\": no timer available", 0), 0u) << message;
  EXPECT_FALSE(b->RepeatTimerEnabled());
  Mouse(b, QEvent::MouseButtonRelease, 10, 10);
  SetWindowTimerLimit(-1);
  // With timers allowed again, changing an interval must not raise anything.
  try {
    b->SetStartClickInterval(100);
  } catch (...) {
    ADD_FAILURE();
  }
}
