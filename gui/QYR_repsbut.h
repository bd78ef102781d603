// A speed button that repeats OnRepeatClick while the left mouse button holds it.
#pragma once

#include "base/QYR_qyrbase.h"
#include "platform/Export.h"
#include "platform/ExtCtrls.h"

QYR_PUBLIC_BEGIN
namespace qyr {

class EQYRRepSpeedButton : public EQYRError {
 public:
  using EQYRError::EQYRError;
};

class TRepSpeedButton : public TSpeedButton {
 public:
  explicit TRepSpeedButton(TComponent* AOwner);
  ~TRepSpeedButton() override;

  // Milliseconds between the repeated clicks (at least 10).
  int32_t RepeatClickInterval() const { return FRepClickIv; }
  void SetRepeatClickInterval(int32_t Value);
  // Milliseconds from the press to the first repeated click (at least 10).
  int32_t StartClickInterval() const { return FStartIv; }
  void SetStartClickInterval(int32_t Value);
  const TNotifyEvent& OnRepeatClick() const { return FOnRepeatClick; }
  void SetOnRepeatClick(TNotifyEvent Value);
  // True while the left button holds the button.
  bool RepeatTimerEnabled() const { return FRClickTimerEnabled; }

  static constexpr uint32_t TimerID = 1;

 protected:
  // One tick of the timer: the first switches from the start delay to the interval.
  virtual void DoTimer();
  // Called on every tick before OnRepeatClick.
  virtual void RepeatClickEvent() {}
  void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseLeave() override;
  void TimerFired(uint32_t ID) override;

 private:
  void InitTimer();
  void UpdateTimer();
  void StartTimer(int32_t Interval);

  bool FRClickTimerEnabled = false;
  TNotifyEvent FOnRepeatClick;
  int32_t FRepClickIv = 200;
  int32_t FStartIv = 500;
  bool FIsStart = true;
};

}  // namespace qyr
QYR_PUBLIC_END
