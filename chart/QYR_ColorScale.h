// The colour scale control: the colours of a palette spread over a value interval, with
// a value axis along the bar, a caption and a cross-hair line the user can drag.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "base/QYR_qyrbase.h"
#include "base/QYR_qyrcolors.h"
#include "chart/QYR_Scale.h"
#include "platform/Controls.h"
#include "platform/Graphics.h"
#include "platform/Export.h"

QYR_PUBLIC_BEGIN
namespace qyr {

// Horizontal puts the axis below the bar, vertical puts it to the bar's right (see ArrangeScale).
enum class TColScaleOrientation { csoHorizontal, csoVertical };

using TMouseMoveInColorScaleEvent =
    std::function<void(TObject* Sender, bool InScale, TShiftState Shift, double rMousePos)>;
// The colour scale's own render event (the chart declares another one).
using TRenderEvent = std::function<void(TObject* Sender, TCanvas* Canvas)>;

// A custom control that owns a TScale for its axis, a TColorArray palette, a cross-hair and the
// bitmap each paint is built in. The bar spans ColorLow..ColorHigh in scale values, clipped to the
// area inside the margins.
class TColorScale : public TCustomControl {
 public:
  explicit TColorScale(TComponent* AOwner);
  ~TColorScale() override;

  // The palette of the bar (elements 1..Size).
  TColorArray* ColorArray() const { return FColorArray; }
  // The value axis along the bar.
  TScale* Scale() const { return FScale; }

  const std::string& Caption() const { return FCaption; }
  void SetCaption(const std::string& Value);
  TFontStyles CaptionStyle() const { return FCaptionStyle; }
  void SetCaptionStyle(TFontStyles Value);
  TColor CaptionColor() const { return FCaptionColor; }
  void SetCaptionColor(TColor Value);
  int32_t CaptionPosX() const { return FCaptionPosX; }
  void SetCaptionPosX(int32_t Value);
  int32_t CaptionPosY() const { return FCaptionPosY; }
  void SetCaptionPosY(int32_t Value);
  int32_t CaptionSize() const { return FCaptionSize; }
  void SetCaptionSize(int32_t Value);
  TFrameStyle FrameStyle() const { return FFrameStyle; }
  void SetFrameStyle(TFrameStyle Value);
  bool FramedColorScale() const { return FFramedColorScale; }
  void SetFramedColorScale(bool Value);
  bool ExtendColors() const { return FExtendColors; }
  void SetExtendColors(bool Value);
  TColor ColorSclBkgd() const { return FColorSclBkgd; }
  void SetColorSclBkgd(TColor Value);
  TColor ColorOfScale() const { return FColorOfScale; }
  void SetColorOfScale(TColor Value);
  TColorScheme ColorScheme() const { return FColorScheme; }
  void SetColorScheme(TColorScheme Value);
  TCrossHair* CrossHair() const { return FCrossHair.get(); }
  void SetCrossHair(const TCrossHair* Value);
  double ScaleRangeLow() const { return FScaleRangeLow; }
  void SetScaleRangeLow(double Value);
  double ScaleRangeHigh() const { return FScaleRangeHigh; }
  void SetScaleRangeHigh(double Value);
  double ColorLow() const { return FColorLow; }
  void SetColorLow(double Value);
  double ColorHigh() const { return FColorHigh; }
  void SetColorHigh(double Value);
  int32_t MarginTop() const { return FMarginTop; }
  void SetMarginTop(int32_t Value);
  int32_t MarginBottom() const { return FMarginBottom; }
  void SetMarginBottom(int32_t Value);
  int32_t MarginLeft() const { return FMarginLeft; }
  void SetMarginLeft(int32_t Value);
  int32_t MarginRight() const { return FMarginRight; }
  void SetMarginRight(int32_t Value);
  TColScaleOrientation Orientation() const { return FOrientation; }
  void SetOrientation(TColScaleOrientation Value);
  TMouseActMode MouseAction() const { return FMouseAction; }
  // Takes effect on the next mouse move; no repaint follows.
  void SetMouseAction(TMouseActMode Value) { FMouseAction = Value; }

  // Raised at the end of each MouseMove with the axis value under the pointer and whether the
  // pointer lies inside the margins.
  TMouseMoveInColorScaleEvent OnMouseMoveInScale;
  // Raised after each drag step, once the cross-hair has moved and been repainted.
  TNotifyEvent OnCrossHairMove;
  // Raised in Paint with the bitmap's canvas, after the bar, axis and caption and before the
  // cross-hair and frame; Assign copies it.
  TRenderEvent OnDataRendered;

  // Fits the scale to the control and the current orientation; it returns at once while no scale
  // exists.
  void ArrangeScale();
  void SubObjectChanged(TObject* Sender);
  void SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) override;
  void Assign(const TPersistent* Source) override;
  void MouseMove(TShiftState Shift, int32_t X, int32_t Y) override;

 protected:
  void AssignTo(TPersistent* Dest) const override;
  void Paint() override;

 private:
  void PaintNow();
  bool Vertical() const { return FOrientation == TColScaleOrientation::csoVertical; }

  TFrameStyle FFrameStyle = TFrameStyle::fsLowered;
  std::string FCaption;
  TColor FCaptionColor = clBlack;
  int32_t FCaptionPosX = 10, FCaptionPosY = 10;
  int32_t FCaptionSize = 12;
  TFontStyles FCaptionStyle{TFontStyle::fsBold};
  // The range ends as last read back from the scale by the setters; ScaleRangeLow/High report
  // these values.
  double FScaleRangeLow = -10.0, FScaleRangeHigh = 10.0;
  std::unique_ptr<TCrossHair> FCrossHair;
  bool FExtendColors = false;
  // Set by the first MouseMove with the left button held in maDragCrossH mode; the cross-hair
  // moves only while it is set.
  bool FDragging = false;
  // Bar margins in pixels; each setter caps its margin so at least one pixel remains between
  // opposite margins.
  int32_t FMarginTop = 8, FMarginBottom = 22, FMarginLeft = 16, FMarginRight = 16;
  TMouseActMode FMouseAction = TMouseActMode::maNone;
  bool FFramedColorScale = true;
  // The value interval the palette spans; the setters keep Low <= High.
  double FColorLow = -10.0, FColorHigh = 10.0;
  TColScaleOrientation FOrientation = TColScaleOrientation::csoHorizontal;
  TColor FColorSclBkgd = clSilver;
  TColor FColorOfScale = clBlack;
  TColor FColorFrameDark = clBlack, FColorFrameShadow = 0x808080, FColorFrameHighlight = 0xFFFFFF;
  TColorScheme FColorScheme = TColorScheme::csBWG;
  TScale* FScale = nullptr;             // owned through the component tree
  std::unique_ptr<TBitmap> FBitmap;
  TColorArray* FColorArray = nullptr;  // owned through the component tree
};

}  // namespace qyr
QYR_PUBLIC_END
