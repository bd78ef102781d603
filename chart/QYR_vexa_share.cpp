// Charts that show one item list: the owner of the list and up to four charts using it.
// The list is one object in shared ownership, so every change made through any of the
// charts is seen by all of them at once, and nobody holds an array another chart freed.
#include <algorithm>

#include "chart/QYR_vexa.h"
#include "platform/Dialogs.h"

namespace qyr {

namespace {

constexpr int32_t kMaxDataUsers = 4;

void Refuse(const char* Msg) { MessageDlg(Msg, TMsgDlgType::mtInformation, TMsgDlgButtons{TMsgDlgBtn::mbOK}); }

}  // namespace

TCustomVexa* TCustomVexa::DataUser(int32_t Index) const {
  return Index >= 0 && Index < FNumUsers ? FUsers[static_cast<size_t>(Index)] : nullptr;
}

void TCustomVexa::RemoveDataUser(TCustomVexa* User) {
  for (int32_t i = 0; i < FNumUsers; ++i) {
    if (FUsers[static_cast<size_t>(i)] != User) continue;
    for (int32_t j = i; j + 1 < FNumUsers; ++j) FUsers[static_cast<size_t>(j)] = FUsers[static_cast<size_t>(j + 1)];
    FUsers[static_cast<size_t>(FNumUsers - 1)] = nullptr;
    --FNumUsers;
    return;
  }
}

void TCustomVexa::SetUseDataOf(TCustomVexa* Value) {
  if (Value == this) {
    Refuse("Vexa: Cannot share data with myself");
    return;
  }
  if (Value && FNumUsers > 0) {
    Refuse("Vexa: Cannot use foreign data. Other Vexas are using my own data.");
    return;
  }
  if (Value == FUseDataOf) return;
  if (Value) {
    // Sharing is one level deep: the chart Value uses is the owner.
    TCustomVexa* owner = Value->FUseDataOf ? Value->FUseDataOf : Value;
    if (owner == FUseDataOf) return;
    if (owner->FNumUsers >= kMaxDataUsers) {
      Refuse("Vexa: Max. number of data shares exceeded");
      return;
    }
    if (FUseDataOf) {
      FUseDataOf->RemoveDataUser(this);
      RemoveFreeNotification(FUseDataOf);
    }
    FUseDataOf = owner;
    FList = owner->FList;
    owner->FUsers[static_cast<size_t>(owner->FNumUsers++)] = this;
    FreeNotification(owner);
  } else {
    // Back to a list of its own: a copy of what it showed; the owner keeps its list.
    FUseDataOf->RemoveDataUser(this);
    RemoveFreeNotification(FUseDataOf);
    FUseDataOf = nullptr;
    FList = std::make_shared<TChartItemList>(*FList);
  }
  RedrawRule();
}

void TCustomVexa::SyncSharedData() {
  // The owner and every user hold the owner's list object: handing it on only makes sure
  // each of them has it.
  TCustomVexa* owner = FUseDataOf ? FUseDataOf : this;
  if (owner != this && owner->FList != FList) owner->FList = FList;
  for (int32_t i = 0; i < owner->FNumUsers; ++i) {
    TCustomVexa* u = owner->FUsers[static_cast<size_t>(i)];
    if (u->FList != owner->FList) u->FList = owner->FList;
  }
}

void TCustomVexa::EndDataSharing() {
  if (FUseDataOf) {
    FUseDataOf->RemoveDataUser(this);
    RemoveFreeNotification(FUseDataOf);
    FUseDataOf = nullptr;
  }
  // Each user keeps a copy of the items and no reference to this chart.
  while (FNumUsers > 0) {
    TCustomVexa* u = FUsers[static_cast<size_t>(FNumUsers - 1)];
    FUsers[static_cast<size_t>(--FNumUsers)] = nullptr;
    u->FUseDataOf = nullptr;
    u->FList = std::make_shared<TChartItemList>(*FList);
    u->RemoveFreeNotification(this);
  }
}

void TCustomVexa::Notification(TComponent* AComponent, TOperation Operation) {
  TCustomControl::Notification(AComponent, Operation);
  if (Operation != TOperation::opRemove || !AComponent) return;
  if (AComponent == FUseDataOf) {
    // The owner goes: this chart keeps a copy of the items.
    FUseDataOf = nullptr;
    FList = std::make_shared<TChartItemList>(*FList);
  }
  for (int32_t i = 0; i < FNumUsers; ++i)
    if (static_cast<TComponent*>(FUsers[static_cast<size_t>(i)]) == AComponent) {
      RemoveDataUser(FUsers[static_cast<size_t>(i)]);
      break;
    }
}

}  // namespace qyr
