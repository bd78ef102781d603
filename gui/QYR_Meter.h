// An analog panel meter: a circular scale of 90 to 360 degrees with a main and a second
// needle, coloured scale bands, limit-watch lamps, a caption, a background picture and an
// anchor cover over the needle pivot.
//
// Angles: a dial angle runs clockwise from straight down (0 at six o'clock, 180 at
// twelve); the scale runs from dial angle 180 - A/2 (minimum) to 180 + A/2 (maximum) for
// an arc of A degrees.  Drawing uses the plot angle A/2 + 90 - A * f, counterclockwise
// from three o'clock, for the scale fraction f.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "base/QYR_qyrbase.h"
#include "platform/Controls.h"
#include "platform/Export.h"
#include "platform/Graphics.h"
#include "platform/Watchers.h"

QYR_PUBLIC_BEGIN
namespace qyr {

enum class TMeterLayout { mlCirc90, mlCirc120, mlCirc180, mlCirc270, mlCirc300, mlCirc360 };

using TmtBeforeDrawScaleLabelEvent =
    std::function<void(TObject* Sender, TCanvas* Canvas, std::string& CurrentTickLabel, int32_t ChartX, int32_t ChartY)>;
using TMeterRenderedEvent = std::function<void(TObject* Sender, TCanvas* Canvas)>;
using TMouseMoveInMeterEvent =
    std::function<void(TObject* Sender, bool WithinRange, TShiftState Shift, double MeterValue)>;
using TBeforeDrawNeedleEvent = std::function<void(TObject* Sender, TCanvas* Canvas, bool& NeedleDrawn)>;

// The look of one needle.  Every setter stores a changed value and tells of the change: the
// meter watches ChangeWatchers, OnChange is the program's.
class TNeedleLayout : public TPersistent, public TChangeNotifier {
 public:
  TColor ColorBody() const { return FColorFill; }
  void SetColorBody(TColor Value);
  TColor ColorOutline() const { return FColorLine; }
  void SetColorOutline(TColor Value);
  // Length of the head's barbs in pixels.
  int32_t HeadSize() const { return FSize1; }
  void SetHeadSize(int32_t Value);
  // Width of the shaft in pixels; 0 is a single line.
  int32_t Thickness() const { return FThickness; }
  void SetThickness(int32_t Value);
  // Length in percent of the scale radius less 4, clamped to 0..100.
  int32_t PercentNeedleLength() const { return FPctNeedleLeng; }
  void SetNeedleLength(int32_t Value);
  void SetPercentNeedleLength(int32_t Value) { SetNeedleLength(Value); }
  // Opening angle of the head in degrees, clamped to 0..180.
  int32_t HeadAngle() const { return FAngle1; }
  void SetArrowAngle1(int32_t Value);
  void SetHeadAngle(int32_t Value) { SetArrowAngle1(Value); }
  // Distance from the tip back to where the shaft meets the head.
  int32_t HeadMidLeng() const { return FBackShift1; }
  void SetHeadMidLeng(int32_t Value);
  // The shadow is drawn displaced by (-ShadowDx, -ShadowDy); none while both are 0.
  int32_t ShadowDx() const { return FShadowDx; }
  void SetShadowDx(int32_t Value);
  int32_t ShadowDy() const { return FShadowDy; }
  void SetShadowDy(int32_t Value);
  TColor ShadowColor() const { return FShadowColor; }
  void SetShadowColor(TColor Value);
  bool Visible() const { return FVisible; }
  void SetVisible(bool Value);

  // Copies every setting (not the OnChange binding) and raises OnChange.
  void Assign(const TPersistent* Source) override;
  void Changed();

 private:
  TColor FColorFill = TColor(0xC0C0C0);
  TColor FColorLine = clBlack;
  int32_t FSize1 = 20;
  int32_t FThickness = 0;
  int32_t FPctNeedleLeng = 100;
  int32_t FAngle1 = 30;
  int32_t FBackShift1 = 20;
  int32_t FShadowDx = 0, FShadowDy = 0;
  TColor FShadowColor = TColor(0x808080);
  bool FVisible = true;
};

class TMeter : public TGraphicControl {
 public:
  explicit TMeter(TComponent* AOwner);
  ~TMeter() override;

  void Loaded() override;
  void SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) override;

  // ---- values
  double Value() const { return FValue; }
  void SetValue(double Value);
  double ValueSec() const { return FValue2; }
  void SetValue2(double Value);
  void SetValueSec(double Value) { SetValue2(Value); }
  double MeterMinValue() const { return FMinValue; }
  void SetMinValue(double Value);
  void SetMeterMinValue(double Value) { SetMinValue(Value); }
  double MeterMaxValue() const { return FMaxValue; }
  void SetMaxValue(double Value);
  void SetMeterMaxValue(double Value) { SetMaxValue(Value); }
  double ThresholdLow() const { return FLowThreshold; }
  void SetLowThreshold(double Value);
  void SetThresholdLow(double Value) { SetLowThreshold(Value); }
  double ThresholdHigh() const { return FHighThreshold; }
  void SetHighThreshold(double Value);
  void SetThresholdHigh(double Value) { SetHighThreshold(Value); }
  bool Logarithmic() const { return FLogarithmic; }
  void SetLogarithmic(bool Value);
  // The lamps: lit high (overflow) and low (underflow).
  bool OverflowLit() const { return FOFL; }
  bool UnderflowLit() const { return FUFL; }

  // ---- layout
  TMeterLayout MeterLayout() const { return FMeterLayout; }
  void SetMeterLayout(TMeterLayout Value);
  double ScaleRadius() const { return FMeterRadius; }
  int32_t OriginX() const { return FMeterCenterX; }
  int32_t OriginY() const { return FMeterCenterY; }
  int32_t MeterAngle() const { return FMeterAngle; }
  int32_t RimBottom() const { return FBRim; }
  void SetBRim(int32_t Value);
  void SetRimBottom(int32_t Value) { SetBRim(Value); }
  int32_t RimSide() const { return FSRim; }
  void SetSRim(int32_t Value);
  void SetRimSide(int32_t Value) { SetSRim(Value); }
  int32_t RimTop() const { return FTRim; }
  void SetTRim(int32_t Value);
  void SetRimTop(int32_t Value) { SetTRim(Value); }

  // ---- scale
  bool ScaleVisible() const { return FScaleVis; }
  void SetScaleVis(bool Value);
  void SetScaleVisible(bool Value) { SetScaleVis(Value); }
  // 0..4, or -2 for decimals chosen by the range (CalcM).
  int32_t MeterDecPlaces() const { return FDecPlaces; }
  void SetDecPlaces(int32_t Value);
  void SetMeterDecPlaces(int32_t Value) { SetDecPlaces(Value); }
  int32_t MeterNrTicks() const { return FNrTicks; }
  void SetNrTicks(int32_t Value);
  void SetMeterNrTicks(int32_t Value) { SetNrTicks(Value); }
  bool MeterShortTicks() const { return FShortTicks; }
  void SetShortTicks(bool Value);
  void SetMeterShortTicks(bool Value) { SetShortTicks(Value); }
  bool MeterScaleLine() const { return FScaleLine; }
  void SetScaleLine(bool Value);
  void SetMeterScaleLine(bool Value) { SetScaleLine(Value); }
  TColor ColorScale() const { return FColorScale; }
  void SetColorScale(TColor Value);
  double ScaleBkWidth() const { return FScaleBakWidth; }
  void SetScaleBkWidth(double Value);
  bool ScaleBkVisible() const { return FScaleBkVis; }
  void SetScaleBkVis(bool Value);
  void SetScaleBkVisible(bool Value) { SetScaleBkVis(Value); }
  TColor ColorSclBkLow() const { return FColorBakGLow; }
  void SetColorBakgLow(TColor Value);
  void SetColorSclBkLow(TColor Value) { SetColorBakgLow(Value); }
  TColor ColorSclBkNorm() const { return FColorBakGNorm; }
  void SetColorBakgNorm(TColor Value);
  void SetColorSclBkNorm(TColor Value) { SetColorBakgNorm(Value); }
  TColor ColorSclBkHigh() const { return FColorBakGHigh; }
  void SetColorBakgHigh(TColor Value);
  void SetColorSclBkHigh(TColor Value) { SetColorBakgHigh(Value); }

  // ---- look
  const std::string& Caption() const { return FCaption; }
  void SetUnitLabel(const std::string& Value);
  void SetCaption(const std::string& Value) override { SetUnitLabel(Value); }
  TFont* FontCaption() const { return FFontCaption.get(); }
  void SetFontCaption(const TFont* Value);
  TFrameStyle FrameStyle() const { return FFrameStyle; }
  void SetFrameStyle(TFrameStyle Value);
  TColor ColorBakG() const { return FColorBakG; }
  void SetColorBakG(TColor Value);
  TColor ColorCover() const { return FColorCover; }
  void SetColorCover(TColor Value);
  TColorScheme ColorScheme() const { return FColorScheme; }
  void SetColorScheme(TColorScheme Value);
  bool AnchorCovered() const { return FAnchorCovrd; }
  void SetAnchorCovrd(bool Value);
  void SetAnchorCovered(bool Value) { SetAnchorCovrd(Value); }
  int32_t AnchorSize() const { return FSizeAnchor; }
  void SetSizeAnchor(int32_t Value);
  void SetAnchorSize(int32_t Value) { SetSizeAnchor(Value); }
  // Picture files; a name whose file is missing or unreadable is cleared.
  const std::string& BackGroundImg() const { return FBakGndFName; }
  void SetBakGndFname(const std::string& Value);
  void SetBackGroundImg(const std::string& Value) { SetBakGndFname(Value); }
  TBkgFill BkgndFillMode() const { return FBGFillMode; }
  void SetBGFillMode(TBkgFill Value);
  void SetBkgndFillMode(TBkgFill Value) { SetBGFillMode(Value); }
  const std::string& AnchorImage() const { return FACoverFName; }
  void SetACoverFname(const std::string& Value);
  void SetAnchorImage(const std::string& Value) { SetACoverFname(Value); }
  bool LimWatchHighOn() const { return FLimWatHighOn; }
  void SetLimWatHighOn(bool Value);
  void SetLimWatchHighOn(bool Value) { SetLimWatHighOn(Value); }
  bool LimWatchLowOn() const { return FLimWatLowOn; }
  void SetLimWatLowOn(bool Value);
  void SetLimWatchLowOn(bool Value) { SetLimWatLowOn(Value); }
  TColor LimWatchActColor() const { return FLimWatActCol; }
  void SetLimWatActCol(TColor Value);
  void SetLimWatchActColor(TColor Value) { SetLimWatActCol(Value); }
  TColor LimWatchPsvColor() const { return FLimWatPsvCol; }
  void SetLimWatPsvCol(TColor Value);
  void SetLimWatchPsvColor(TColor Value) { SetLimWatPsvCol(Value); }
  TNeedleLayout* NeedleLayout() const { return FNeedleLayout.get(); }
  void SetNeedleLayout(const TNeedleLayout* Value);
  TNeedleLayout* NeedleLayoutSec() const { return FNeedle2Layout.get(); }
  void SetNeedle2Layout(const TNeedleLayout* Value);
  void SetNeedleLayoutSec(const TNeedleLayout* Value) { SetNeedle2Layout(Value); }

  // ---- conversions
  // The dial angle of a value (clamped to the range).
  double CalcNeedleAngle(double value) const;
  // The pixel at pctradius percent of the scale radius in the direction of value.
  void ConvertToPixelCoords(double value, double pctradius, int32_t& X, int32_t& Y) const;
  // The value under a pixel; false (and 0) outside the scale's arc.
  bool ConvertPixelToValue(int32_t XPos, int32_t YPos, double& MeterValue) const;
  // Decimals of the scale labels: DecPlaces, or for -2 a number chosen by the span.
  static int32_t CalcM(int32_t DecPlaces, double Value1, double Value2);
  // The scale fraction of a value (0 at the minimum, 1 at the maximum).
  double ScaleFraction(double v) const;
  // The plot angle in degrees of a value.
  double PlotAngle(double v) const;
  void CalcMeterLayoutParams();

  TMouseMoveInMeterEvent OnMouseMoveInMeter;
  TNotifyEvent OnOverFlow;
  TNotifyEvent OnUnderFlow;
  TNotifyEvent OnNormalRange;
  TmtBeforeDrawScaleLabelEvent OnBeforeDrawScaleLabel;
  TMeterRenderedEvent OnMeterRendered;
  TBeforeDrawNeedleEvent OnBeforeDrawNeedle;

  void MouseMove(TShiftState Shift, int32_t X, int32_t Y) override;

 protected:
  void Paint() override;
  void StyleChanged(TObject* Sender);
  // Raise the range events; false when the handler freed the meter.
  bool DoUnderFlowEvent();
  bool DoOverFlowEvent();
  bool DoNormalRangeEvent();
  void MouseMoveInMeter(TShiftState Shift, int32_t X, int32_t Y);

 private:
  void LoadBackground();
  void LoadAnchor();
  void BuildAnchorMask();
  // Raises the range event Event (none: nullptr) of a value just set, then repaints.  A
  // handler that frees the meter ends it; after one that throws the meter still shows
  // its new state, and the exception goes on to the caller.
  using TRangeEvent = bool (TMeter::*)();
  void RangeEventAndRepaint(TRangeEvent Event);
  // Raises Event, keeping what it throws in Errors; false when the handler freed the meter.
  bool RaiseRangeEvent(TRangeEvent Event, THandlerErrors& Errors);
  // Lights the lamp of the range of a needle's new value (both are out before) and
  // answers the range's event.
  TRangeEvent RangeOf(double v);
  // False when a handler freed the meter (the drawing stops there).
  bool DrawScale(TCanvas* c, int32_t W, int32_t H);
  // The centre of the first label drawn on the scale: a later label centred on the same
  // place (the end of a full circle, where the first label stands) is left out.
  struct TFirstLabel {
    bool Drawn = false;
    TPoint At;
  };
  bool DrawScaleLabel(TCanvas* c, double v, int32_t dp, double gw, double gh, TFirstLabel& First);
  void DrawTick(TCanvas* c, double v, double r1, double r2);
  void DrawNeedle(TCanvas* c, double p, const TNeedleLayout& L, int32_t dx, int32_t dy, TColor line, TColor fill);
  void DrawAnchor(TCanvas* c, int32_t W, int32_t H);
  void DrawLamp(TCanvas* c, int32_t l, int32_t t, bool lit);
  void DrawOuterFrame(TCanvas* c, int32_t W, int32_t H);
  TPoint PolarPoint(double p, double d) const;
  bool LogScale() const;
  double ClampToRange(double v) const;

  bool FAnchorCovrd = true;
  std::unique_ptr<TBitmap> AuxBGBmp, AuxACBmp, AuxACMaskBmp;
  std::string FBakGndFName;
  TBkgFill FBGFillMode = TBkgFill::bfSimple;
  std::string FACoverFName;
  bool FLogarithmic = false;
  bool FScaleVis = true;
  int32_t FSizeAnchor = 24;
  bool FLimWatHighOn = true, FLimWatLowOn = true;
  TColor FLimWatActCol = TColor(0x0000FF);
  TColor FLimWatPsvCol = TColor(0x808080);
  bool FOFL = false, FUFL = false;
  TColor FColorScale = TColor(0x800000);
  std::string FCaption;
  TFrameStyle FFrameStyle = TFrameStyle::fsRaised;
  int32_t FDecPlaces = 1;
  int32_t FNrTicks = 3;
  int32_t FBRim = 10, FSRim = 10, FTRim = 8;
  bool FShortTicks = true;
  bool FScaleLine = true;
  TColor FColorBakG = TColor(0xFFFFFF);
  TColor FColorCover = clBtnFace;
  TColor FColBlackLine = clBlack, FColGrayLine = TColor(0x808080), FColWhiteLine = TColor(0xFFFFFF);
  TColorScheme FColorScheme = TColorScheme::csBWG;
  TColor FColorBakGLow = TColor(0x00FF00), FColorBakGNorm = TColor(0x0080FF), FColorBakGHigh = TColor(0x0000FF);
  std::unique_ptr<TFont> FFontCaption;
  double FScaleBakWidth = 0;
  bool FScaleBkVis = false;
  double FLowThreshold = 0, FHighThreshold = 1;
  std::unique_ptr<TNeedleLayout> FNeedleLayout, FNeedle2Layout;
  TMeterLayout FMeterLayout = TMeterLayout::mlCirc90;
  int32_t FMeterAngle = 90;
  double FMeterRadius = 0;
  int32_t FMeterCenterX = 0, FMeterCenterY = 0;
  double FValue = 0, FValue2 = 0;
  double FMinValue = 0, FMaxValue = 1;
};

}  // namespace qyr
QYR_PUBLIC_END
