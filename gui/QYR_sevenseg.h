// A row of slanted seven-segment digits, like an LED display.
#pragma once

#include <memory>
#include <string>

#include "base/QYR_qyrbase.h"
#include "platform/Controls.h"
#include "platform/Graphics.h"
#include "platform/Export.h"

QYR_PUBLIC_BEGIN
namespace qyr {

// Shows Caption as NumDigits positions of seven-segment glyphs: the digits, A..F (either
// case), minus, plus, colon, the degree sign and decimal points.  The glyphs are drawn
// once at a large size from the segment pictures and scaled into a cache when colours,
// digit count, margin, gap or size change; a paint only copies from the cache.
class TSevenSeg : public TGraphicControl {
 public:
  explicit TSevenSeg(TComponent* AOwner);
  ~TSevenSeg() override;

  const std::string& Caption() const { return FCaption; }
  void SetCaption(const std::string& Value) override;
  TColor ColorBackGnd() const { return FColorBakG; }
  void SetColorBakG(TColor Value);
  void SetColorBackGnd(TColor Value) { SetColorBakG(Value); }
  TColor ColorText() const { return FColorTxt; }
  void SetColorText(TColor Value);
  TColorScheme ColorScheme() const { return FColorScheme; }
  void SetColorScheme(TColorScheme Value);
  TFrameStyle FrameStyle() const { return FFrameStyle; }
  void SetFrameStyle(TFrameStyle Value);
  // Gap between digits in pixels, 0..255.
  int32_t InterDigDist() const { return FInterDigDist; }
  void SetInterDigDist(int32_t Value);
  // Margin around the digits, at most (height div 2) - 1.
  int32_t Margin() const { return FMargin; }
  void SetMargin(int32_t Value);
  // Digit positions, 1..32; other values are refused.
  int32_t NumDigits() const { return FNumDigits; }
  void SetNumDigits(int32_t Value);

  void Assign(const TPersistent* Source) override;

  // Replaces the shape colour of the segment pictures by Color ($FFFFFF becomes $FEFEFE,
  // as white is the pictures' background).
  void ColorizeSegments(TColor Color);
  // Draws character Ch (its segments, and the point when WithDot) into the master image.
  void CreateDigit(const std::string& Ch, bool WithDot);
  // Scales the 21 glyphs into the cache.
  void CreateImageCache();
  void ProcessResize(TObject* Sender);

  // The master image of one character and the glyph cache (for inspection).
  const TBitmap* DigitImage() const { return DigImg.get(); }
  const TBitmap* ImageCache() const { return ImgCache.get(); }

 protected:
  void AssignTo(TPersistent* Dest) const override;
  void Paint() override;

 private:
  // The glyph width and the digit pitch for the current size.
  void Pitch(int32_t& a, int32_t& g) const;
  void Rebuild();

  TColor FColorBakG = TColor(0x333333);
  TColor FColorTxt = clRed;
  std::unique_ptr<TBitmap> DigImg;
  int32_t FNumDigits = 4;
  std::string FCaption = "8.8.8.8.";
  TFrameStyle FFrameStyle = TFrameStyle::fsLowered;
  int32_t FMargin = 8;
  int32_t FInterDigDist = 2;
  int32_t FWidth = 216, FHeight = 76;
  std::unique_ptr<TBitmap> SegHorz, SegVert, SegDot, SegPlus, SegColon, SegDeg;
  std::unique_ptr<TBitmap> ImgCache;
  TColor FColBlackLine = TColor(0x000000), FColGrayLine = TColor(0x808080), FColWhiteLine = TColor(0xFFFFFF);
  TColorScheme FColorScheme = TColorScheme::csBWG;
  bool FCacheValid = false;
};

}  // namespace qyr
QYR_PUBLIC_END
