// A label whose caption is drawn at any angle around an anchor point.
#pragma once

#include "base/QYR_qyrbase.h"
#include "platform/Export.h"
#include "platform/StdCtrls.h"

QYR_PUBLIC_BEGIN
namespace qyr {

class TRotLab : public TCustomLabel {
 public:
  explicit TRotLab(TComponent* AOwner);

  void Assign(const TPersistent* Source) override;

  // Angle of the text in degrees, counter-clockwise.
  int32_t TextAngle() const { return FTextAngle; }
  void SetTextAngle(int32_t Value);
  // The anchor point in client pixels; ignored while AutoCenter keeps it in the middle.
  int32_t PosX() const { return FTextPosX; }
  void SetTextPosX(int32_t Value);
  void SetPosX(int32_t Value) { SetTextPosX(Value); }
  int32_t PosY() const { return FTextPosY; }
  void SetTextPosY(int32_t Value);
  void SetPosY(int32_t Value) { SetTextPosY(Value); }
  bool AntiAlias() const { return FAntiAlias; }
  void SetAntiAlias(bool Value);
  bool AutoCenter() const { return FAutoCenter; }
  void SetAutoCenter(bool Value);
  TColor Color() const { return FBgColor; }
  void SetColor(TColor Value);
  // A transparent label leaves its background to the parent.
  bool Transparent() const { return FTransparent; }
  void SetTransparent(bool Value);
  // Where the anchor lies on the text: its start, end or centre.
  TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment Value);
  TFrameStyle FrameStyle() const { return FFrameStyle; }
  void SetFrameStyle(TFrameStyle Value);

  // Puts the anchor at the centre of the control.
  void AdjustAutoCenter();
  // The resize handler (OnResize): keeps the anchor centred.
  void ProcessResize(TObject* Sender);

 protected:
  void AssignTo(TPersistent* Dest) const override;
  void Paint() override;
  void DoDrawText(TRect& Rect, uint32_t Flags) override;

 private:
  void RepaintLabel();

  int32_t FTextAngle = 0;
  int32_t FTextPosX = 10;
  int32_t FTextPosY = 10;
  bool FAntiAlias = true;
  bool FAutoCenter = true;
  TColor FBgColor = clBtnFace;
  bool FTransparent = true;
  TAlignment FAlignment = TAlignment::taCenter;
  TFrameStyle FFrameStyle = TFrameStyle::fsLowered;
};

}  // namespace qyr
QYR_PUBLIC_END
