// Numeric label: a left text, a framed box with one number and a right text in one row.
#pragma once

#include <functional>
#include <string>

#include "base/QYR_qyrbase.h"
#include "platform/Controls.h"
#include "platform/Graphics.h"
#include "platform/Export.h"

QYR_PUBLIC_BEGIN
namespace qyr {

// How the number is written (see TNumLab::NumberText).
enum class TDisplay {
  dtFloat, dtFixP, dtExp, dtHex, dtZeroInt, dtInt, dtDateTime, dtState, dtBin, dtOct, dtDeg, dtDegMin,
  dtDegMinSec, dtEEng, dtEEngNoDP
};

// Lets a program change the text of the number before it is shown.
using TBeforeDisplayEvent = std::function<void(TObject* Sender, std::string& Text)>;

// A display-only label for one number, drawn through an off-screen bitmap.  A number that
// does not fit the box (or cannot be written in the display type) is replaced by the
// overflow indicator.
class TNumLab : public TGraphicControl {
 public:
  explicit TNumLab(TComponent* AOwner);
  ~TNumLab() override;

  // Width of the left text area; the box starts here.  Negative values are ignored; at
  // most the control's width.
  int32_t LeftSpace() const { return FLeftSpace; }
  void SetLeftSpace(int32_t Value);
  // Shows the framed box without a number.
  bool Empty() const { return FEmpty; }
  void SetEmpty(bool Value);
  int32_t LabelWidth() const { return FLabWidth; }
  void SetLabWidth(int32_t Value);
  void SetLabelWidth(int32_t Value) { SetLabWidth(Value); }
  // Digits or decimals by display type, 0..15 (negative values are ignored).
  int32_t Precision() const { return FDecP; }
  void SetDecP(int32_t Value);
  void SetPrecision(int32_t Value) { SetDecP(Value); }
  // The decimal comma instead of the point.
  bool Comma() const { return FComma; }
  void SetFComma(bool Value);
  void SetComma(bool Value) { SetFComma(Value); }
  // "+" in front of positive numbers.
  bool ForcePlusSign() const { return FPlusSign; }
  void SetFPlusSign(bool Value);
  void SetForcePlusSign(bool Value) { SetFPlusSign(Value); }
  // The parent shows through outside the box.
  bool Transparent() const { return FTransParent; }
  void SetTransparent(bool Value);
  const std::string& LeftText() const { return FLeftText; }
  void SetLeftText(const std::string& Value);
  const std::string& RightText() const { return FRightText; }
  void SetRightText(const std::string& Value);
  TFrameStyle FrameStyle() const { return FFrameStyle; }
  void SetFrameStyle(TFrameStyle Value);
  // The text of dtState.
  const std::string& StateText() const { return FStateText; }
  void SetStateText(const std::string& Value);
  // The number in the box; the left and the right text.
  TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment Value);
  TAlignment LeftTextAlignment() const { return FLTAlignment; }
  void SetLTAlignment(TAlignment Value);
  void SetLeftTextAlignment(TAlignment Value) { SetLTAlignment(Value); }
  TAlignment RightTextAlignment() const { return FRTAlignment; }
  void SetRTAlignment(TAlignment Value);
  void SetRightTextAlignment(TAlignment Value) { SetRTAlignment(Value); }
  // Where the mouse was last seen: 0 over the left text, 1 over the box, 2 right of it.
  int32_t MouseAreaCode() const { return FMouseAreaCode; }
  // Shown when the number does not fit or cannot be written.
  const std::string& OverflowIndicator() const { return FOverFlowIndi; }
  void SetOverFlowIndi(const std::string& Value);
  void SetOverflowIndicator(const std::string& Value) { SetOverFlowIndi(Value); }
  double Value() const { return FLabValue; }
  void SetLabValue(double Value);
  void SetValue(double Value) { SetLabValue(Value); }
  void SetEnabled(bool Value) override;
  // The box and the right text side by side, one line of text high.
  TSize MinTextSize() const override;
  TColor ColorLabBakG() const { return FColorLabBakG; }
  void SetColorLabBakG(TColor Value);
  TColor ColorLabText() const { return FColorLabText; }
  void SetColorLabText(TColor Value);
  TColor ColorOutBakG() const { return FColorOutBakG; }
  void SetColorOutBakG(TColor Value);
  TColor ColorOutText() const { return FColorOutText; }
  void SetColorOutText(TColor Value);
  // csBWG: the frame's line colours black, clGray and clWhite; csSystem: the system's
  // button shadow and highlight for the gray and white lines.
  TColorScheme ColorScheme() const { return FColorScheme; }
  void SetColorScheme(TColorScheme Value);
  TDisplay DisplayType() const { return FDisplayType; }
  void SetDisplayType(TDisplay Value);
  // The date-time pattern of dtDateTime.
  const std::string& DTFormat() const { return FDtFormat; }
  void SetDtFormat(const std::string& Value);
  void SetDTFormat(const std::string& Value) { SetDtFormat(Value); }

  // Another TNumLab: everything but Comma, ForcePlusSign, DTFormat and the event.
  void Assign(const TPersistent* Source) override;

  TBeforeDisplayEvent OnBeforeDisplay;

 protected:
  void AssignTo(TPersistent* Dest) const override;
  void Paint() override;
  void MouseMove(TShiftState Shift, int32_t X, int32_t Y) override;
  // The text of the number as shown, measured in the font of Canvas: the display type's
  // text, changed by OnBeforeDisplay, and the overflow indicator when it is wider than
  // LabelWidth - 6 (except for dtState).  OnBeforeDisplay may free the label: the caller
  // then touches nothing of it.
  std::string NumberText(TCanvas* Canvas);

 private:
  // Repaints at once, or lets the parent repaint beneath a transparent label.
  void Changed();

  int32_t FLeftSpace = 35;
  bool FEmpty = false;
  int32_t FLabWidth = 80;
  int32_t FDecP = 2;
  bool FComma = false;
  bool FPlusSign = false;
  bool FTransParent = false;
  std::string FLeftText;
  std::string FRightText;
  TFrameStyle FFrameStyle = TFrameStyle::fsLowered;
  std::string FStateText = "undefined";
  TAlignment FAlignment = TAlignment::taCenter;
  TAlignment FLTAlignment = TAlignment::taRightJustify;
  TAlignment FRTAlignment = TAlignment::taLeftJustify;
  int32_t FMouseAreaCode = 0;
  std::string FOverFlowIndi = "*********";
  double FLabValue = 0;
  bool FEnabled = true;
  TColor FColorLabBakG = clBtnFace;
  TColor FColorLabText = clBlack;
  TColor FColorOutBakG = clBtnFace;
  TColor FColorOutText = clBlack;
  TColor FColBlackLine = clBlack;
  TColor FColGrayLine = clGray;
  TColor FColWhiteLine = clWhite;
  TColorScheme FColorScheme = TColorScheme::csBWG;
  TDisplay FDisplayType = TDisplay::dtFixP;
  std::string FDtFormat = "mmm-dd, yyyy";
};

}  // namespace qyr
QYR_PUBLIC_END
