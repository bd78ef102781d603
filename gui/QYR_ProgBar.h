// A bar indicator: a track filled from one end in proportion to a value, in one colour or
// a colour gradient, with grid lines, frames, a background picture, a rotated value text
// and an optional automatic increment on a timer.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>

#include "base/QYR_qyrbase.h"
#include "platform/Controls.h"
#include "platform/Graphics.h"
#include "platform/Export.h"

QYR_PUBLIC_BEGIN
namespace qyr {

// How the gradient lies over the bar: fixed to the track and uncovered by the bar
// (cgmCover), stretched over the bar (cgmStretch), or fixed in size and moving with the
// bar's tip (cgmMove).
enum class TColorMapping { cgmCover, cgmStretch, cgmMove };

using TBeforeShowValueEvent = std::function<void(TObject* Sender, std::string& ValueText)>;

class EQYRProgBar : public EQYRError {
 public:
  using EQYRError::EQYRError;
};

class TProgBar : public TGraphicControl {
 public:
  static constexpr int32_t NrBarColors = 1024;

  explicit TProgBar(TComponent* AOwner);
  ~TProgBar() override;

  void Assign(const TPersistent* Source) override;

  // The smaller of the two becomes Min, the larger Max.
  void SetRange(double min, double max);

  double Value() const { return FProgValue; }
  void SetPBarValue(double Value);
  void SetValue(double Value) { SetPBarValue(Value); }
  double Min() const { return FProgMin; }
  void SetPBarMin(double Value);
  void SetMin(double Value) { SetPBarMin(Value); }
  double Max() const { return FProgMax; }
  void SetPBarMax(double Value);
  void SetMax(double Value) { SetPBarMax(Value); }

  // One entry (0..1023) of the gradient, without repainting.  An index outside raises
  // EQYRProgBar.
  TColor GetBarColorElem(int32_t ix) const;
  void SetBarColorElem(int32_t ix, TColor Value);
  TColor ColorMin() const { return GetColorMin(); }
  TColor ColorMax() const { return GetColorMax(); }
  TColor GetColorMin() const { return FBarColorArray[0]; }
  TColor GetColorMax() const { return FBarColorArray[NrBarColors - 1]; }
  // Sets entry 0 or 1023 and interpolates the entries between them.
  void SetColorMin(TColor Value);
  void SetColorMax(TColor Value);

  bool AutoInc() const { return FTimerEnabled; }
  void SetAutoInc(bool Value);
  double AutoIncStep() const { return FAutoIncStep; }
  // Zero is ignored.
  void SetAutoIncStep(double Value);
  int32_t RepeatInterval() const { return FRepeatIv; }
  void SetRepeatIv(int32_t Value);
  void SetRepeatInterval(int32_t Value) { SetRepeatIv(Value); }
  int32_t StartInterval() const { return FStartIv; }
  void SetStartIv(int32_t Value);
  void SetStartInterval(int32_t Value) { SetStartIv(Value); }
  const TNotifyEvent& OnAutoInc() const { return FOnAutoInc; }
  void SetOnAutoInc(TNotifyEvent Value);

  TFrameStyle FrameStyleOuter() const { return FOuterFrameSt; }
  void SetOuterFrameStyle(TFrameStyle Value);
  void SetFrameStyleOuter(TFrameStyle Value) { SetOuterFrameStyle(Value); }
  TFrameStyle FrameStyleInner() const { return FInnerFrameSt; }
  void SetInnerFrameStyle(TFrameStyle Value);
  void SetFrameStyleInner(TFrameStyle Value) { SetInnerFrameStyle(Value); }
  TDirection Direction() const { return FDirection; }
  void SetDirection(TDirection Value);
  TColor ColorMargin() const { return FColorMargin; }
  void SetColorMargin(TColor Value);
  TColor ColorBackGnd() const { return FColorBakG; }
  void SetColorBakG(TColor Value);
  void SetColorBackGnd(TColor Value) { SetColorBakG(Value); }
  bool ShowColorGradient() const { return FColorGrad; }
  void SetColorGrad(bool Value);
  void SetShowColorGradient(bool Value) { SetColorGrad(Value); }
  TColor ColorGrid() const { return FColorGrid; }
  void SetColorGrid(TColor Value);
  int32_t GridDist() const { return FGridDist; }
  void SetGridDist(int32_t Value);
  TColorScheme ColorScheme() const { return FColorScheme; }
  void SetColorScheme(TColorScheme Value);
  TColorMapping ColorMapMode() const { return FColorMapMode; }
  void SetColorMapMode(TColorMapping Value);
  int32_t MarginLeft() const { return FMarginLeft; }
  void SetMarginLeft(int32_t Value);
  int32_t MarginRight() const { return FMarginRight; }
  void SetMarginRight(int32_t Value);
  int32_t MarginTop() const { return FMarginTop; }
  void SetMarginTop(int32_t Value);
  int32_t MarginBottom() const { return FMarginBottom; }
  void SetMarginBottom(int32_t Value);
  // A picture stretched over the track.  A name that cannot be loaded leaves the old one;
  // an empty name removes the picture.
  const std::string& BackGroundImg() const { return FBakGndFile; }
  void SetBakGndFile(const std::string& Value);
  void SetBackGroundImg(const std::string& Value) { SetBakGndFile(Value); }
  int32_t TextPosX() const { return FTextPosX; }
  void SetTextPosX(int32_t Value);
  int32_t TextPosY() const { return FTextPosY; }
  void SetTextPosY(int32_t Value);
  // Decimals of the value text, -2..10: -1 exponent form, -2 the automatic form.
  int32_t TextDecPlaces() const { return FTextDecPlaces; }
  void SetTextDecPl(int32_t Value);
  void SetTextDecPlaces(int32_t Value) { SetTextDecPl(Value); }
  // Counterclockwise, 0..360 degrees.
  int32_t TextAngle() const { return FTextAngle; }
  void SetTextAngle(int32_t Value);
  TAlignment TextAlignment() const { return FAlignment; }
  void SetAlignment(TAlignment Value);
  void SetTextAlignment(TAlignment Value) { SetAlignment(Value); }
  bool TextVisible() const { return FShowValue; }
  void SetShowValue(bool Value);
  void SetTextVisible(bool Value) { SetShowValue(Value); }

  // The value text as drawn (before OnShowValue).
  std::string ValueText() const;
  // The number of pixels the bar covers along the track (may exceed the track or be
  // negative for values outside the range).
  int32_t BarLength() const;

  TBeforeShowValueEvent OnShowValue;

 protected:
  void AssignTo(TPersistent* Dest) const override;
  void Paint() override;
  void TimerFired(uint32_t TimerID) override;
  // A timer period passed: leaves the start phase, steps the value, raises OnAutoInc.
  virtual void DoTimer();
  void AutoIncEvent();

 private:
  void InitTimer();
  void UpdateTimer();
  bool Designing() const { return IsDesigning(); }
  void InterpolateBarColors();
  void DrawBarFrame(TCanvas* c, TFrameStyle Style, int32_t l, int32_t t, int32_t r, int32_t b) const;

  bool FTimerHandle = false;  // a timer of the control is running
  bool FTimerEnabled = false;
  TNotifyEvent FOnAutoInc;
  double FAutoIncStep = 1;
  int32_t FRepeatIv = 700;
  int32_t FStartIv = 1500;
  bool FIsStart = true;
  TFrameStyle FOuterFrameSt = TFrameStyle::fsRaised;
  TFrameStyle FInnerFrameSt = TFrameStyle::fsLowered;
  double FProgValue = 10;
  double FProgMax = 100;
  double FProgMin = 0;
  TDirection FDirection = TDirection::dirRightward;
  std::array<TColor, NrBarColors> FBarColorArray{};
  std::unique_ptr<TBitmap> AuxBmp;
  TColor FColorMargin = TColor(0xC0C0C0);
  TColor FColorBakG = clSilver;
  bool FColorGrad = false;
  TColor FColorGrid = clBlack;
  int32_t FGridDist = 0;
  TColor FColBlackLine = clBlack;
  TColor FColGrayLine = clGray;
  TColor FColWhiteLine = clWhite;
  TColorScheme FColorScheme = TColorScheme::csBWG;
  TColorMapping FColorMapMode = TColorMapping::cgmStretch;
  int32_t FMarginLeft = 4, FMarginRight = 4, FMarginTop = 4, FMarginBottom = 4;
  std::string FBakGndFile;
  int32_t FTextPosX = 14;
  int32_t FTextPosY = 14;
  int32_t FTextDecPlaces = 0;
  int32_t FTextAngle = 0;
  TAlignment FAlignment = TAlignment::taCenter;
  bool FShowValue = true;
};

}  // namespace qyr
QYR_PUBLIC_END
