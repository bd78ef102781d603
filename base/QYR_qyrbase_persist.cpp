// The cross-hair settings and the date-time label format.
#include <algorithm>

#include "base/QYR_qyrbase.h"

namespace qyr {

// ---------------------------------------------------------------- TCrossHair

TCrossHair::TCrossHair(int32_t MaxLayer) : FMaxLayer(std::max(MaxLayer, 1)) {}

// Each setter returns early when the new value equals the stored one, so Changed, and through it
// the watchers, runs only on a real change; the other setters of both classes follow this same
// pattern.
void TCrossHair::SetCrossHPosX(double Value) {
  if (Value == FPosX) return;
  FPosX = Value;
  Changed();
}

void TCrossHair::SetCrossHPosY(double Value) {
  if (Value == FPosY) return;
  FPosY = Value;
  Changed();
}

void TCrossHair::SetCrossHColor(TColor Value) {
  if (Value == FColor) return;
  FColor = Value;
  Changed();
}

// The range is always valid because the constructor makes FMaxLayer at least 1. With FMaxLayer 4,
// a value of 0 becomes 1 and 9 becomes 4.
void TCrossHair::SetCrossHLayer(int32_t Value) {
  Value = std::clamp(Value, 1, FMaxLayer);
  if (Value == FLayer) return;
  FLayer = Value;
  Changed();
}

void TCrossHair::SetCrossHMode(TCrossHMode Value) {
  if (Value == FMode) return;
  FMode = Value;
  Changed();
}

void TCrossHair::SetCrossHLineType(TPenStyle Value) {
  if (Value == FLineType) return;
  FLineType = Value;
  Changed();
}

// The width is stored as given, with no range check.
void TCrossHair::SetCrossHLineWid(int32_t Value) {
  if (Value == FLineWid) return;
  FLineWid = Value;
  Changed();
}

// Moves both coordinates with a single notification, where calling SetCrossHPosX and then
// SetCrossHPosY would send two.
void TCrossHair::SetPos(double xpos, double ypos) {
  if (xpos == FPosX && ypos == FPosY) return;
  FPosX = xpos;
  FPosY = ypos;
  Changed();
}

void TCrossHair::Changed() { NotifyChange(this); }

// Fields and the OnChange handler are copied directly, bypassing the setters, so no notification
// is sent. FMaxLayer is kept, so the copied layer is not clamped to this object's limit.
void TCrossHair::Assign(const TPersistent* Source) {
  if (auto* src = dynamic_cast<const TCrossHair*>(Source)) {
    FPosX = src->FPosX;
    FPosY = src->FPosY;
    FColor = src->FColor;
    FLayer = src->FLayer;
    FMode = src->FMode;
    FLineType = src->FLineType;
    FLineWid = src->FLineWid;
    OnChange = src->OnChange;
    return;
  }
  // Any other source type goes to the base class.
  TPersistent::Assign(Source);
}

// A cross-hair destination pulls the values through its own Assign, so both directions copy the
// same fields.
void TCrossHair::AssignTo(TPersistent* Dest) const {
  if (auto* d = dynamic_cast<TCrossHair*>(Dest)) {
    d->Assign(this);
    return;
  }
  TPersistent::AssignTo(Dest);
}

// ---------------------------------------------------------------- TDTLabel

void TDTLabel::SetTimeFormat(TTimeFormat Value) {
  if (Value == FTimeFormat) return;
  FTimeFormat = Value;
  Changed();
}

void TDTLabel::SetDateSeparator(char Value) {
  if (Value == FDateSeparator) return;
  FDateSeparator = Value;
  Changed();
}

void TDTLabel::SetTimeSeparator(char Value) {
  if (Value == FTimeSeparator) return;
  FTimeSeparator = Value;
  Changed();
}

void TDTLabel::SetYearLength(TYearLength Value) {
  if (Value == FYearLength) return;
  FYearLength = Value;
  Changed();
}

void TDTLabel::SetMonthName(bool Value) {
  if (Value == FMonthName) return;
  FMonthName = Value;
  Changed();
}

void TDTLabel::SetDAteOrder(TDateOrder Value) {
  if (Value == FDateOrder) return;
  FDateOrder = Value;
  Changed();
}

void TDTLabel::SetDateForTime(TDateForTime Value) {
  if (Value == FDateForTime) return;
  FDateForTime = Value;
  Changed();
}

void TDTLabel::Changed() { NotifyChange(this); }

// Like TCrossHair::Assign, this copies the fields and the handler without sending a change
// notification.
void TDTLabel::Assign(const TPersistent* Source) {
  if (auto* src = dynamic_cast<const TDTLabel*>(Source)) {
    FTimeFormat = src->FTimeFormat;
    FDateSeparator = src->FDateSeparator;
    FTimeSeparator = src->FTimeSeparator;
    FYearLength = src->FYearLength;
    FMonthName = src->FMonthName;
    FDateOrder = src->FDateOrder;
    FDateForTime = src->FDateForTime;
    OnChange = src->OnChange;
    return;
  }
  TPersistent::Assign(Source);
}

void TDTLabel::AssignTo(TPersistent* Dest) const {
  if (auto* d = dynamic_cast<TDTLabel*>(Dest)) {
    d->Assign(this);
    return;
  }
  TPersistent::AssignTo(Dest);
}

}  // namespace qyr
