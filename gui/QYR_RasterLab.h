// A label that imitates a dot-matrix display, optionally scrolling.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "base/QYR_qyrbase.h"
#include "platform/Controls.h"
#include "platform/Graphics.h"
#include "platform/Export.h"

QYR_PUBLIC_BEGIN
namespace qyr {

class EQYRRasterLabError : public EQYRError {
 public:
  using EQYRError::EQYRError;
};

// How unlit dots show: not at all, as a raster with a blank dot column between
// characters, or as a full raster.
enum class TRDBlockMode { rdbmOff, rdbmOn, rdbmRaster };
enum class TRDScrollMode { rdsmOff, rdsmLeft, rdsmRight, rdsmDown, rdsmUp };

// A character matrix: for every code 0..255 its dot rows (bit j = column j, bit 0 the
// leftmost) and its first and last used column.
struct TRDCharMatrix {
  int32_t FontWidth = 0;
  int32_t FontHeight = 0;
  std::array<uint8_t, 256> LeftMostBit{};
  std::array<uint8_t, 256> RightMostBit{};
  std::array<std::array<uint32_t, 32>, 256> BitData{};
};

// Builds a character matrix from a platform font (drawn without antialiasing, at most 32
// x 32 dots), or the built-in 7 x 12 raster font when Font is null or named "default".
// A code without dots takes the space's columns, 0 .. FontWidth div 2.
TRDCharMatrix CreateBitFont(const TFont* Font);

class TRasterLab : public TGraphicControl {
 public:
  explicit TRasterLab(TComponent* AOwner);
  ~TRasterLab() override;

  std::string Text() const override { return FLabText; }
  void SetLabText(const std::string& Value);
  void SetText(const std::string& Value) override { SetLabText(Value); }
  bool AutoHeight() const { return FAutoHeight; }
  void SetAutoHeight(bool Value);
  bool AutoCenter() const { return FAutoCenter; }
  void SetAutoCenter(bool Value);
  TColor ColorLabBakG() const { return FColorLabBakG; }
  void SetColorLabBakG(TColor Value);
  TColor ColorDotOn() const { return FColorDotOn; }
  void SetColorDotOn(TColor Value);
  TColor ColorDotOff() const { return FColorDotOff; }
  void SetColorDotOff(TColor Value);
  TColorScheme ColorScheme() const { return FColorScheme; }
  void SetColorScheme(TColorScheme Value);
  // Gap between dots, 0..3 pixels.
  int32_t DotSpacing() const { return FDotSpacing; }
  void SetDotSpacing(int32_t Value);
  // Dot size, 1..32 pixels.
  int32_t DotSize() const { return FDotSize; }
  void SetDotSize(int32_t Value);
  TFrameStyle FrameStyle() const { return FFrameStyle; }
  void SetFrameStyle(TFrameStyle Value);
  // Position of the text's first dot.
  int32_t PosX() const { return FXPos; }
  void SetXPos(int32_t Value);
  void SetPosX(int32_t Value) { SetXPos(Value); }
  int32_t PosY() const { return FYPos; }
  void SetYPos(int32_t Value);
  void SetPosY(int32_t Value) { SetYPos(Value); }
  bool Proportional() const { return FProportional; }
  void SetProportional(bool Value);
  TRDScrollMode ScrollMode() const { return FScrollMode; }
  void SetScrollMode(TRDScrollMode Value);
  // Milliseconds between scroll steps, at least 10.
  int32_t ScrollInterval() const { return FScrollIv; }
  void SetScrollIv(int32_t Value);
  void SetScrollInterval(int32_t Value) { SetScrollIv(Value); }
  // Pixels per scroll step, at least 1.
  int32_t ScrollIncrement() const { return FScrollInc; }
  void SetScrollInc(int32_t Value);
  void SetScrollIncrement(int32_t Value) { SetScrollInc(Value); }
  bool ScrollLoop() const { return FScrollLoop; }
  void SetScrollLoop(bool Value);
  TRDBlockMode CharBlockMode() const { return FCharBlockMode; }
  void SetCharBlockMode(TRDBlockMode Value);
  const TRDCharMatrix& CharMatrix() const { return FCMat; }
  void SetCharMatrix(const TRDCharMatrix& Value);
  // The scroll offsets in pixels.
  int32_t ScrollPosX() const { return FScrollPosX; }
  int32_t ScrollPosY() const { return FScrollPosY; }
  // The width in pixels of the text last painted.
  int32_t TextBitLength() const { return FTextBitLength; }

  const TNotifyEvent& OnScrollTimer() const { return FOnScrollTimer; }
  void SetOnScrollTimer(const TNotifyEvent& Value);
  TNotifyEvent OnScrollLoopRestart;

  int32_t CalcTextBitLength(const std::string& s) const;
  void AdjustAutoHeight();
  void AdjustAutoCenter();
  void UpdateTimer();
  void Assign(const TPersistent* Source) override;

  // Draws character Ch (a Windows-1252 code) with its lit dots at (X, Y); returns the
  // width drawn, (last column - first column + 1) x (DotSize + DotSpacing).
  int32_t PaintChar(TCanvas* Canvas, const TRDCharMatrix& CMat, int32_t X, int32_t Y, uint8_t Ch,
                           int32_t DotSize, int32_t DotSpacing, TColor ColorOn, TColor ColorOff, TColor ColorBakG,
                           bool FixedWidth) const;
  // Draws Text (UTF-8) from (X, Y); Width receives the pixels covered.  With rdbmOn a
  // stripe of ColorBakG one dot wide and as high as the control separates the characters.
  void PaintString(TCanvas* Canvas, const TRDCharMatrix& CMat, int32_t X, int32_t Y, const std::string& Text,
                          int32_t DotSize, int32_t DotSpacing, TColor ColorOn, TColor ColorOff, TColor ColorBakG,
                          TRDBlockMode BlockMode, bool Proportional, int32_t& Width) const;

 protected:
  void AssignTo(TPersistent* Dest) const override;
  void Paint() override;
  void FontChanged() override;
  void TimerFired(uint32_t TimerID) override;
  // One timer tick: scrolls, then raises OnScrollTimer.
  virtual void DoTimer();
  virtual void DoScrLoopRestart();
  void ScrollTimerEvent();

 private:
  int32_t FrameWidth() const;
  void FontChangedNow();
  // The automatic height and centring, then the picture.
  void Relayout();
  // AdjustAutoHeight; false when OnResize freed the label.
  bool FitAutoHeight();

  TRDCharMatrix FCMat;
  TFrameStyle FFrameStyle = TFrameStyle::fsLowered;
  TRDScrollMode FScrollMode = TRDScrollMode::rdsmOff;
  int32_t FScrollPosX = 0, FScrollPosY = 0;
  bool FScrollLoop = true;
  bool FScrTimerEnabled = false;
  bool FAutoCenter = false;
  int32_t FTextBitLength = 0;
  TNotifyEvent FOnScrollTimer;
  int32_t FScrollIv = 100;
  int32_t FScrollInc = 1;
  std::string FLabText = "Text";
  TColor FColorLabBakG = TColor(0x000000);
  TColor FColorDotOn = TColor(0x00FF00);
  TColor FColorDotOff = TColor(0x404040);
  TColor FColBlackLine = clBlack, FColGrayLine = clGray, FColWhiteLine = clWhite;
  bool FAutoHeight = false;
  TRDBlockMode FCharBlockMode = TRDBlockMode::rdbmOn;
  TColorScheme FColorScheme = TColorScheme::csBWG;
  bool FProportional = true;
  int32_t FDotSize = 3;
  int32_t FDotSpacing = 1;
  int32_t FXPos = 1, FYPos = 1;
  bool FConstructed = false;
};

}  // namespace qyr
QYR_PUBLIC_END
