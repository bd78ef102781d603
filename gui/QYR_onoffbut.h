// A two-state button drawn from pictures: switches, check boxes, lamps, arrows, smileys.
#pragma once

#include <memory>
#include <string>

#include "base/QYR_qyrbase.h"
#include "platform/Controls.h"
#include "platform/Graphics.h"
#include "platform/Export.h"

QYR_PUBLIC_BEGIN
namespace qyr {

enum class TOnOffButStyle {
  oobsUser, oobsCheckbox, oobsRadioBut, oobsSlideTB, oobsSlideLR, oobsColSlideTB, oobsColSlideLR,
  oobsLedRedGreen, oobsArrowTopRgt, oobsArrowUpDown, oobsArrowLeftRight, oobsTrafficLPed, oobsBeveledLed,
  oobsSmileyYellow, oobsSmileyRedGrn, oobsBulb, oobsButLamp, oobsHDLeft, oobsHDRight, oobsUser1, oobsUser2,
  oobsUser3, oobsUser4, oobsUser5
};
enum class TOOButMouseAction { oomaNone, oomaFocused, oomaPlain };
enum class TOOButMode { oobmNormalBut, oobmSpeedBut };

// The picture sheet of a style ("CHECKBOX" ...); empty for oobsUser.
std::string OnOffButSheetName(TOnOffButStyle Style);

// A button that shows an "on" and an "off" picture, each enabled and disabled, with up
// to four captions around the picture.  Buttons with the same GroupIndex on one parent
// behave like radio buttons; in speed-button mode the button is on only while pressed.
// Picture pixels of colour $EBBEEB show the background.
class TOnOffBut : public TGraphicControl {
 public:
  // A button to screen readers.
  TAccessibleRole AccessibleRole() const override { return TAccessibleRole::arButton; }
  explicit TOnOffBut(TComponent* AOwner);
  ~TOnOffBut() override;

  bool OnOff() const { return FOnOff; }
  void SetOnOff(bool Value);
  bool AllowAllOff() const { return FAllowAllOff; }
  void SetAllowAllOff(bool Value);
  bool AutoCenter() const { return FAutoCenter; }
  void SetAutoCenter(bool Value);
  TOnOffButStyle ButtonStyle() const { return FButStyle; }
  void SetButStyle(TOnOffButStyle Value);
  void SetButtonStyle(TOnOffButStyle Value) { SetButStyle(Value); }
  TColor ColorBackgnd() const { return FColorBakG; }
  void SetColorBakG(TColor Value);
  void SetColorBackgnd(TColor Value) { SetColorBakG(Value); }
  TColor ColorText() const { return FColorTxt; }
  void SetColorText(TColor Value);
  TColorScheme ColorScheme() const { return FColorScheme; }
  void SetColorScheme(TColorScheme Value);
  TFrameStyle FrameStyle() const { return FFrameStyle; }
  void SetFrameStyle(TFrameStyle Value);
  int32_t GroupIndex() const { return FGroupIndex; }
  void SetGroupIndex(int32_t Value);
  int32_t LeftSpace() const { return FLeftSpace; }
  void SetLeftSpace(int32_t Value);
  int32_t TopSpace() const { return FTopSpace; }
  void SetTopSpace(int32_t Value);
  const std::string& LeftText() const { return FLeftText; }
  void SetLeftText(const std::string& Value);
  const std::string& RightText() const { return FRightText; }
  void SetRightText(const std::string& Value);
  const std::string& TopText() const { return FTopText; }
  void SetTopText(const std::string& Value);
  const std::string& BottomText() const { return FBottomText; }
  void SetBottomText(const std::string& Value);
  TAlignment LeftTextAlignment() const { return FLTAlignment; }
  void SetLTAlignment(TAlignment Value);
  void SetLeftTextAlignment(TAlignment Value) { SetLTAlignment(Value); }
  TAlignment RightTextAlignment() const { return FRTAlignment; }
  void SetRTAlignment(TAlignment Value);
  void SetRightTextAlignment(TAlignment Value) { SetRTAlignment(Value); }
  TAlignment TopTextAlignment() const { return FTTAlignment; }
  void SetTTAlignment(TAlignment Value);
  void SetTopTextAlignment(TAlignment Value) { SetTTAlignment(Value); }
  TAlignment BottomTextAlignment() const { return FBTAlignment; }
  void SetBTAlignment(TAlignment Value);
  void SetBottomTextAlignment(TAlignment Value) { SetBTAlignment(Value); }
  TOOButMode Mode() const { return FMode; }
  void SetButMode(TOOButMode Value);
  void SetMode(TOOButMode Value) { SetButMode(Value); }
  TOOButMouseAction MouseAction() const { return FMouseAction; }
  void SetMouseAction(TOOButMouseAction Value);
  // Transparent: only captions, picture and frame are drawn; the parent shows elsewhere.
  bool Transparent() const { return FTransParent; }
  void SetTransparent(bool Value);
  void SetEnabled(bool Value) override;

  // The size of one picture.
  int32_t GlyphWidth() const { return FGlyphWidth; }
  int32_t GlyphHeight() const { return FGlyphHeight; }
  // The picture in use for a state (on/off, enabled/disabled).
  const TBitmap* Glyph(bool On, bool Enabled) const { return FButImg[On ? 0 : 1][Enabled ? 0 : 1].get(); }

  // The pictures of style oobsUser from a 2 x 2 sheet: top row enabled, bottom row
  // disabled, left column on, right column off.  A sheet smaller than 2 x 2 pixels raises
  // EQYRError.
  void SetUserGlyph(const TBitmap* Img);
  // The same from a picture file (BMP, PNG, JPEG).
  void LoadUserGlyph(const std::string& FName);

  void Assign(const TPersistent* Source) override;
  // Places the picture in the middle of the control.
  void AdjustAutoCenter();
  void ProcessResize(TObject* Sender);
  // The group message: another button of group GroupIdx (Sender) was switched on or
  // changed its AllowAllOff.
  void CMButtonPressed(int32_t GroupIdx, TOnOffBut* Sender);

  void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  // Does nothing: OnClick comes from MouseUp.
  void Click() override;

 protected:
  void AssignTo(TPersistent* Dest) const override;
  void Paint() override;

 private:
  void LoadGlyphs();
  void ExtractGlyphs(const TBitmap* Sheet, std::unique_ptr<TBitmap> (&Dest)[2][2], bool TakeSize);
  void UpdateExclusive();
  void RepaintNow();
  bool MouseApplies(TMouseButton Button, int32_t X, int32_t Y) const;

  bool FOnOff = true;
  std::unique_ptr<TBitmap> FButImg[2][2];   // [on, off][enabled, disabled]
  std::unique_ptr<TBitmap> FUserImg[2][2];
  std::unique_ptr<TBitmap> FMask;
  bool FAutoCenter = true;
  TOnOffButStyle FButStyle = TOnOffButStyle::oobsColSlideLR;
  int32_t FGroupIndex = 0;
  TOOButMouseAction FMouseAction = TOOButMouseAction::oomaFocused;
  bool FAllowAllOff = true;
  TColor FColorBakG = clBtnFace;
  TColor FColorTxt = clBlack;
  int32_t FGlyphWidth = 0, FGlyphHeight = 0;
  int32_t FLeftSpace = 35, FTopSpace = 18;
  std::string FLeftText, FTopText, FBottomText, FRightText;
  TOOButMode FMode = TOOButMode::oobmNormalBut;
  TFrameStyle FFrameStyle = TFrameStyle::fsLowered;
  bool FTransParent = false;
  TAlignment FLTAlignment = TAlignment::taRightJustify, FTTAlignment = TAlignment::taCenter,
             FBTAlignment = TAlignment::taCenter, FRTAlignment = TAlignment::taLeftJustify;
  TColor FColBlackLine = TColor(0x000000), FColGrayLine = TColor(0x808080), FColWhiteLine = TColor(0xFFFFFF);
  TColorScheme FColorScheme = TColorScheme::csBWG;
};

}  // namespace qyr
QYR_PUBLIC_END
