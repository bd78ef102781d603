// A scrollable grid of numbered slides whose pictures the host program supplies.
#pragma once

#include <functional>
#include <memory>

#include "base/QYR_dstruct.h"
#include "base/QYR_qyrbase.h"
#include "platform/Controls.h"
#include "platform/Graphics.h"
#include "platform/Export.h"

QYR_PUBLIC_BEGIN
namespace qyr {

enum class TImageRequestProcessing { irpShowEmpty, irpShowSlide, irpShowFrameOnly, irpShowNothing };
enum class TSlideSelectMode { ssmDisabled, ssmSingle, ssmMultiple };

// Asked for every slide while painting.  ImgBuffer arrives pointing at the control's own
// bitmap: the handler may draw into it or point it at a bitmap of its own, which the
// control only reads.
using TImageRequestEvent = std::function<void(TObject* Sender, int32_t ThumbID, TImageRequestProcessing& HowToProcess,
                                              int32_t& MarkIt, TBitmap*& ImgBuffer)>;
using TImageClickEvent = std::function<void(TObject* Sender, int32_t X, int32_t Y, int32_t ThumbID)>;
using TSlideRenderedEvent = std::function<void(TObject* Sender, TCanvas* Canvas, int32_t X, int32_t Y, int32_t ThumbID)>;

// Slides numbered Min..Max in rows as wide as the control allows.  FirstThumbIdx is the
// scroll position: its integer part is the first slide of the top row, its fraction the
// part of a row scrolled out at the top.
class TThumbnails : public TGraphicControl {
 public:
  explicit TThumbnails(TComponent* AOwner);
  ~TThumbnails() override;

  TSlideSelectMode SlideSelectMode() const { return FSelectMode; }
  void SetSlideSelectMode(TSlideSelectMode Value);
  bool AntiAlias() const { return FAntiAlias; }
  void SetAntiAlias(bool Value);
  TColor ColorBackGnd() const { return FColorBG; }
  void SetColorBG(TColor Value);
  void SetColorBackGnd(TColor Value) { SetColorBG(Value); }
  TColor ColorCover() const { return FColorCover; }
  void SetColorCover(TColor Value);
  TColor ColorSelected() const { return FColorSelected; }
  void SetColorSelected(TColor Value);
  TColor ColorFocus() const { return FColorHilite; }
  void SetColorHilite(TColor Value);
  void SetColorFocus(TColor Value) { SetColorHilite(Value); }
  TColor ColorMark() const { return FMarkColor; }
  void SetMarkColor(TColor Value);
  void SetColorMark(TColor Value) { SetMarkColor(Value); }
  TColorScheme ColorScheme() const { return FColorScheme; }
  void SetColorScheme(TColorScheme Value);
  TFrameStyle FrameStyle() const { return FFrameStyle; }
  void SetFrameStyle(TFrameStyle Value);
  TFrameStyle InnerFrameStyle() const { return FInnerFrameStyle; }
  void SetInnerFrameStyle(TFrameStyle Value);
  TFrameStyle OuterFrameStyle() const { return FOuterFrameStyle; }
  void SetOuterFrameStyle(TFrameStyle Value);
  // Lines of the focus frame, 0..10 (0: no focus frame).
  int32_t FocusLinewidth() const { return FHiliteThickness; }
  void SetHiliteThickn(int32_t Value);
  void SetFocusLinewidth(int32_t Value) { SetHiliteThickn(Value); }
  int32_t FocusedSlide() const { return FLastHiLite; }
  int32_t Max() const { return FMax; }
  void SetFMax(int32_t Value);
  void SetMax(int32_t Value) { SetFMax(Value); }
  int32_t Min() const { return FMin; }
  void SetMin(int32_t Value);
  // Image area of a slide, at least 50 and at most the control's width.
  int32_t SlideSize() const { return FThumbBaseSize; }
  void SetBaseSize(int32_t Value);
  void SetSlideSize(int32_t Value) { SetBaseSize(Value); }
  int32_t SlideDistance() const { return FSLideDist; }
  void SetSlideDist(int32_t Value);
  void SetSlideDistance(int32_t Value) { SetSlideDist(Value); }
  int32_t SlideMargin() const { return FSlideMargin; }
  void SetSlideMargin(int32_t Value);

  double FirstThumbIdx() const { return FFirstThumbIx; }
  void SetFirstThumbIx(double Value);
  void SetFirstThumbIdx(double Value) { SetFirstThumbIx(Value); }
  int32_t NumSlidesHoriz() const { return FNumSldX; }
  int32_t NumSlidesVert() const { return FNumSldY; }
  bool GetSelectedSlide(int32_t SlideNum) const;
  void SetSelectedSlide(int32_t SlideNum, bool Value);
  bool SelectedSlide(int32_t SlideNum) const { return GetSelectedSlide(SlideNum); }
  // The lowest selected slide; Min - 1 when none is selected.
  int32_t FirstSelectedSlide() const;
  int32_t NumSlidesSelected() const;
  // The slide selected by the last click (0: none).
  int32_t LastClickedSlide() const { return FLastClickedSlide; }
  void ResetAllSelections();
  // The top-left corner of a slide for the current scroll position.
  void CalcSlidePos(int32_t SldNum, int32_t& XPos, int32_t& YPos) const;
  // The slide under a point, 0 when none.
  int32_t CalcSlideIndex(int32_t XPos, int32_t YPos) const;

  void Assign(const TPersistent* Source) override;

  TImageRequestEvent OnImageRequest;
  TSlideRenderedEvent OnSlideRendered;
  TImageClickEvent OnImageClick;
  TImageClickEvent OnImageDblClick;
  TNotifyEvent OnFocusChange;
  TNotifyEvent OnFirstImageRequest;
  TNotifyEvent OnLastImageRequest;

  void MouseMove(TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;

 protected:
  void AssignTo(TPersistent* Dest) const override;
  void Paint() override;

 private:
  int32_t Cell() const { return FThumbBaseSize + FSLideDist + 2 * FSlideMargin; }
  // The slide number a scroll position stands for with n slides per row.
  static double SlidePosition(double Value, int32_t n);
  // Normalises Value for n slides per row.
  double Normalised(double Value, int32_t n) const;
  void ResizeSelection();
  bool PaintSlide(TBitmap& OwnBuffer, int32_t SldNum, int32_t X, int32_t Y);
  void PaintEdges();
  void RepaintSlide(int32_t SldNum);
  void HiLite(int32_t SldNum);
  void ResetLastHiLite();
  void DrawFocusFrame(int32_t SldNum, TColor Color);

  TFrameStyle FFrameStyle = TFrameStyle::fsLowered;
  TColor FColorBG = clBtnFace;
  TColor FColBlackLine = TColor(0x000000), FColGrayLine = TColor(0x808080), FColWhiteLine = TColor(0xFFFFFF);
  TColorScheme FColorScheme = TColorScheme::csBWG;
  double FFirstThumbIx = 1.0;
  int32_t FMin = 1, FMax = 100;
  int32_t FNumSldX = 2, FNumSldY = 0;
  int32_t FThumbBaseSize = 120;
  int32_t FSLideDist = 2;
  int32_t FSlideMargin = 7;
  TFrameStyle FOuterFrameStyle = TFrameStyle::fsRaised, FInnerFrameStyle = TFrameStyle::fsLowered;
  bool FAntiAlias = false;
  TColor FColorCover = clSilver;
  TColor FColorSelected = clNavy;
  TColor FColorHilite = clBlue;
  TColor FMarkColor = clBlack;
  int32_t FLastHiLite = 0;
  int32_t FHiliteThickness = 1;
  bool FIsWorking = false;
  std::unique_ptr<TBitFld> FSelectedSlide;
  TSlideSelectMode FSelectMode = TSlideSelectMode::ssmSingle;
  int32_t FLastClickedSlide = 0;
};

}  // namespace qyr
QYR_PUBLIC_END
