#include "gui/QYR_repsbut.h"

#include <algorithm>

#include "platform/Forms.h"
#include "platform/Rollback.h"

namespace qyr {

TRepSpeedButton::TRepSpeedButton(TComponent* AOwner) : TSpeedButton(AOwner) {}

TRepSpeedButton::~TRepSpeedButton() { KillTimer(TimerID); }

void TRepSpeedButton::StartTimer(int32_t Interval) {
  if (!SetTimer(TimerID, static_cast<uint32_t>(Interval)))
    throw EQYRRepSpeedButton("Component \"" + Name() + "\": no timer available");
}

void TRepSpeedButton::InitTimer() {
  FIsStart = true;
  KillTimer(TimerID);
  if (FStartIv > 0 && FRClickTimerEnabled) StartTimer(FStartIv);
}

void TRepSpeedButton::UpdateTimer() {
  FIsStart = false;
  KillTimer(TimerID);
  if (FRepClickIv > 0 && FRClickTimerEnabled) StartTimer(FRepClickIv);
}

void TRepSpeedButton::SetRepeatClickInterval(int32_t Value) {
  Value = std::max(Value, 10);
  if (Value == FRepClickIv) return;
  FRepClickIv = Value;
  if (!ComponentState().Contains(TComponentStateItem::csDesigning)) UpdateTimer();
}

void TRepSpeedButton::SetStartClickInterval(int32_t Value) {
  Value = std::max(Value, 10);
  if (Value == FStartIv) return;
  FStartIv = Value;
  if (!ComponentState().Contains(TComponentStateItem::csDesigning)) InitTimer();
}

void TRepSpeedButton::SetOnRepeatClick(TNotifyEvent Value) {
  FOnRepeatClick = std::move(Value);
  if (!ComponentState().Contains(TComponentStateItem::csDesigning)) UpdateTimer();
}

void TRepSpeedButton::DoTimer() {
  if (FIsStart) UpdateTimer();
  const TAlive alive(this);
  RepeatClickEvent();  // a descendant's step may free the button
  if (alive.Gone()) return;
  (void)RaiseEvent(this, FOnRepeatClick, this);
}

void TRepSpeedButton::TimerFired(uint32_t ID) {
  if (ID == TimerID) DoTimer();
}

// The platform's handling raises the button's mouse events and its click: a handler may
// free the button, which then stops.
void TRepSpeedButton::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  const TAlive alive(this);
  TSpeedButton::MouseDown(Button, Shift, X, Y);
  if (alive.Gone()) return;
  if (Button == TMouseButton::mbLeft) {
    TRollback enabled(FRClickTimerEnabled, true);
    InitTimer();
    enabled.Keep();
  }
}

void TRepSpeedButton::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  const TAlive alive(this);
  TSpeedButton::MouseUp(Button, Shift, X, Y);
  if (alive.Gone()) return;
  if (Button == TMouseButton::mbLeft) {
    FRClickTimerEnabled = false;
    UpdateTimer();
  }
}

void TRepSpeedButton::MouseLeave() {
  const TAlive alive(this);
  TSpeedButton::MouseLeave();  // OnMouseLeave may free the button
  if (alive.Gone() || !FRClickTimerEnabled) return;
  // Leaving the held button ends the repetition and the press, as a release outside it
  // would: the release that follows is no click.
  FClicked = false;
  MouseUp(TMouseButton::mbLeft, TShiftState(), -1, -1);
}

}  // namespace qyr
