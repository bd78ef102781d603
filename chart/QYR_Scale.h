// The axis scale control: a base line, ticks, tick labels (numbers, elapsed times, dates
// and times, or texts of the user) and a caption.  A scale stands on a form by itself, or
// belongs to a chart or a colour scale that has it draw into a canvas of its own.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/QYR_qyrbase.h"
#include "platform/Controls.h"
#include "platform/Graphics.h"
#include "platform/Export.h"

QYR_PUBLIC_BEGIN
namespace qyr {

enum class TScaleUnitAnchor { uaSclTopLft, uaSclCenter, uaSclBotRgt };

using TScaleTickDrawnEvent = std::function<void(TObject* Sender, TCanvas* Canvas, TScaleType ScaleType,
                                                double CurrentTickPos, int32_t ChartX, int32_t ChartY)>;
using TBeforeTickLabelEvent =
    std::function<void(TObject* Sender, TScaleType ScaleType, double CurrentTickPos, std::string& TickLabel)>;
using TScaleRenderedEvent = std::function<void(TObject* Sender, TCanvas* Canvas)>;

// The number text of a tick: Decimals -1 the exponent form (sign character, two significant
// digits, 'E', exponent sign and two digits; '*' characters when the exponent needs more),
// Decimals >= 0 fixed-point right-aligned in Width characters.
void FormatScaleValue(int32_t Width, int32_t Decimals, std::string& Text, double Value);
// The n-th field (1-based) of a text of fields separated by '|'; the last field for any
// n beyond them.
std::string ExtractUserTickText(const std::string& Text, int32_t n);
// Prefix, or prefix and suffix round the first '&', applied to a number text; an empty
// number stays empty.
std::string ApplyScaleInscript(const std::string& Number, const std::string& Inscript);
// Sign character and hh:mm:ss of |Seconds| (hours not wrapped), with ".mmm" when
// WithMillis; empty when the hours do not fit 64 bits or the value is not finite.
std::string FormatElapsedTime(double Seconds, bool WithMillis);
// A date-time number as text by a pattern (h hh nn ss zz am/pm dd mm mmm yy yyyy and
// "quoted text"); empty for dates outside the years 1..9999.
std::string FormatScaleDateTime(const std::string& Pattern, double Value);

class TScale : public TCustomControl {
 public:
  explicit TScale(TComponent* AOwner);
  ~TScale() override;

  // ---- mapping and owner operations
  int32_t ValueToPixel(double Value) const;
  double PixelToValue(int32_t Pixel) const;
  double GetTickPos(int32_t Index) const;
  bool SuppressPaint() const { return FSuppressPaint; }
  void SetSuppressPaint(bool Value);
  void ForcePaint();
  void SetTargetCanvas(TCanvas* Canvas, int32_t X, int32_t Y);
  TCanvas* TargetCanvas() const { return FTargetCanvas; }
  bool Embedded() const { return FEmbedded; }
  void SetEmbedded(bool Value);
  void CalcScaleFactors();
  void UpdateScale();
  void DrawVertScale(TCanvas* Canvas, int32_t BaseX);
  void DrawHorizScale(TCanvas* Canvas, int32_t BaseY);
  void DateFormatChanged(TObject* Sender);

  void SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) override;
  void Loaded() override;
  void Assign(const TPersistent* Source) override;
  void MouseMove(TShiftState Shift, int32_t X, int32_t Y) override;

  // ---- published properties
  TFrameStyle FrameStyle() const { return FFrameStyle; }
  void SetFrameStyle(TFrameStyle Value);
  TColor ColorScale() const { return FColorScale; }
  void SetColorScale(TColor Value);
  TColor ColorBackGnd() const { return FColorBackGnd; }
  void SetColorBackGnd(TColor Value);
  TColorScheme ColorScheme() const { return FColorScheme; }
  void SetColorScheme(TColorScheme Value);
  bool Logarithmic() const { return FLogarithmic; }
  void SetLogarithmic(bool Value);
  double RangeHigh() const { return FRangeHigh; }
  void SetRangeHigh(double Value);
  double RangeLow() const { return FRangeLow; }
  void SetRangeLow(double Value);
  bool ShortTicks() const { return FShortTicks; }
  void SetShortTicks(bool Value);
  int32_t NumTicks() const { return FNumTicks; }
  int32_t MinTicks() const { return FMinTicks; }
  void SetMinTicks(int32_t Value);
  int32_t DecPlaces() const { return FDecPlaces; }
  void SetDecPlaces(int32_t Value);
  bool ShowBaseLine() const { return FShowBaseLine; }
  void SetShowBaseLine(bool Value);
  bool Transparent() const { return FTransparent; }
  void SetTransparent(bool Value);
  TFigType LabelType() const { return FLabelType; }
  void SetLabelType(TFigType Value);
  TDTLabel* DateFormat() const { return FDateFormat.get(); }
  void SetDateFormat(const TDTLabel* Value);
  int32_t MarginTop() const { return FMarginTop; }
  void SetMarginTop(int32_t Value);
  int32_t MarginBottom() const { return FMarginBottom; }
  void SetMarginBottom(int32_t Value);
  int32_t MarginLeft() const { return FMarginLeft; }
  void SetMarginLeft(int32_t Value);
  int32_t MarginRight() const { return FMarginRight; }
  void SetMarginRight(int32_t Value);
  int32_t CaptionPosX() const { return FCaptionPosX; }
  void SetCaptionPosX(int32_t Value);
  int32_t CaptionPosY() const { return FCaptionPosY; }
  void SetCaptionPosY(int32_t Value);
  TAlignment CaptionAlignment() const { return FCaptionAlignment; }
  void SetCaptionAlignment(TAlignment Value);
  TScaleUnitAnchor CaptionAnchor() const { return FCaptionAnchor; }
  void SetCaptionAnchor(TScaleUnitAnchor Value);
  const std::string& UserTickText() const { return FUserTickText; }
  void SetUserTickText(const std::string& Value);
  const std::string& ScaleInscript() const { return FScaleInscript; }
  void SetScaleInscript(const std::string& Value);
  const std::string& Caption() const { return FCaption; }
  void SetCaption(const std::string& Value);
  TScaleType ScaleType() const { return FScaleType; }
  void SetScaleType(TScaleType Value);

  TScaleTickDrawnEvent OnScaleTickDrawn;
  TBeforeTickLabelEvent OnBeforeTickLabel;
  TScaleRenderedEvent OnBeforeScaleRendered;
  TScaleRenderedEvent OnAfterScaleRendered;

  // Factor and offset of the mapping (pixels per unit, pixel of 0).
  double ScaleFactor() const { return FFactor; }
  double ScaleOffset() const { return FOffset; }

 protected:
  void AssignTo(TPersistent* Dest) const override;
  void CreateWnd() override;
  void Paint() override;

 private:
  struct Walk;
  friend struct Walk;
  bool Horizontal() const { return FScaleType == TScaleType::sctXB || FScaleType == TScaleType::sctXT; }
  bool LogMapping() const { return FLogarithmic && FLogFactors; }
  // False when a handler of the tick events freed the scale.
  bool DrawScale(TCanvas* Canvas, int32_t Base);
  void DrawBaseLine(TCanvas* Canvas, int32_t Base);
  int32_t BasePosition(int32_t dx, int32_t dy) const;
  void DrawCaption(TCanvas* Canvas, int32_t Base);
  void DrawMessage(TCanvas* Canvas, int32_t Base, bool Invalid);
  int32_t CalcAutoDecPlaces() const;
  int32_t CalcLogAutoDecPlaces(double Upper, double Lower) const;
  void RecordTick(double Pos);

  TFrameStyle FFrameStyle = TFrameStyle::fsLowered;
  TColor FColorScale = clBlack;
  TColor FColorBackGnd = clBtnFace;
  TColor FColorFrameDark = clBlack;
  TColor FColorFrameShadow = 0x808080;
  TColor FColorFrameHighlight = 0xFFFFFF;
  TColorScheme FColorScheme = TColorScheme::csBWG;
  bool FLogarithmic = false;
  bool FLogFactors = false;  // factor and offset were computed on the logarithm
  double FFactor = 1.0;
  double FOffset = 0.0;
  double FRangeHigh = 100.0;
  double FRangeLow = 0.0;
  bool FShortTicks = true;
  int32_t FNumTicks = 0;
  int32_t FMinTicks = 3;
  int32_t FDecPlaces = -2;
  bool FLoadingFlag = true;
  bool FShowBaseLine = true;
  bool FTransparent = false;
  TFigType FLabelType = TFigType::ftNum;
  std::unique_ptr<TDTLabel> FDateFormat;
  int32_t FMarginTop = 20, FMarginBottom = 20, FMarginRight = 20, FMarginLeft = 20;
  bool FEmbedded = false;
  int32_t FCaptionPosX = 4, FCaptionPosY = 4;
  TAlignment FCaptionAlignment = TAlignment::taCenter;
  TScaleUnitAnchor FCaptionAnchor = TScaleUnitAnchor::uaSclTopLft;
  std::string FUserTickText;
  std::string FScaleInscript;
  std::vector<double> FTickList;
  std::string FCaption;
  TCanvas* FTargetCanvas = nullptr;
  int32_t FTargetX = 0, FTargetY = 0;
  TScaleType FScaleType = TScaleType::sctXB;
  bool FSuppressPaint = true;
};

}  // namespace qyr
QYR_PUBLIC_END
