// Colour tools of the base library: interpolation between colours, conversions between
// RGB and the HSI, CMY, CMYK and gray models, colour distance, random colours, colour
// texts, spectrum colours, the predefined colour tables and named palettes, and the
// palette component TColorArray.
//
// Colours are TColor values $00BBGGRR.  Every routine that builds a colour from channels
// returns a value whose high byte is 0.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "base/QYR_qyrbase.h"
#include "platform/Classes.h"
#include "platform/TextFile.h"
#include "platform/Types.h"

#include "platform/Export.h"

QYR_PUBLIC_BEGIN
namespace qyr {

// The exception class of the colour arrays.
class EQYRColArrayError : public EQYRError {
 public:
  using EQYRError::EQYRError;
};

// ---------------------------------------------------------------- tables

// The 16 standard colours, four further named colours and the system and special colours
// (high byte $FF, or clDefault and clNone), 47 in all.
extern const std::array<TColor, 47> PredefinedColors;
// The X11 and web colour names in alphabetical order, from aliceblue to yellowgreen.
extern const std::array<TColor, 145> X11Colors;

extern const std::array<TColor, 11> ColorArray_Geo1;
extern const std::array<TColor, 11> ColorArray_Geo2;
extern const std::array<TColor, 11> ColorArray_Geo3;
extern const std::array<TColor, 11> ColorArray_Rainbow;
extern const std::array<TColor, 7> ColorArray_Circle;
extern const std::array<TColor, 7> ColorArray_MorgenStemning;
extern const std::array<TColor, 16> ColorArray_Contrast;

// ---------------------------------------------------------------- routines

// Each channel c1 + (c2 - c1) * Frac, truncated toward zero; Frac is clamped to 0..1 and
// a Frac that is not a number counts as 1.
TColor InterpolateColor(TColor Color1, TColor Color2, double Frac);
// Color1 to Color2 over the first half of 0..1, Color2 to Color3 over the second.
TColor Interpolate3Colors(TColor Color1, TColor Color2, TColor Color3, double Frac);
TColor MeanColor(TColor Color1, TColor Color2);
// Red and blue exchanged.
TColor ReverseRGBColor(TColor Color);
// Every channel 255 minus the channel.
TColor InvertColor(TColor Color);
// The whole value as 8 upper-case hexadecimal digits.
std::string ColorToHexStr(TColor Color);
// Hexadecimal text (an optional "$" in front, blanks around) to a colour; empty gives 0.
TColor HexStrToColor(const std::string& s);

// Hue in degrees (0 up to 360), saturation and intensity in 0..1 to channel values
// 0..255.  Out-of-range arguments are clamped (a hue outside 0..360 counts as 0); an
// argument that is not a number counts as 0.
void HSItoRGB(double Hue, double Sat, double Intens, int32_t& R, int32_t& G, int32_t& B);
// Hue in degrees (0..360, -1 when undefined for a gray), saturation and intensity in
// 0..1 of the channel values R, G, B (0..255).
void RGBtoHSI(int32_t R, int32_t G, int32_t B, double& Hue, double& Sat, double& Intens);
// C, M, Y in 0..1 (clamped; not a number counts as 0) to channels.
void CMYtoRGB(double C, double M, double Y, uint8_t& R, uint8_t& G, uint8_t& B);
void RGBtoCMY(uint8_t R, uint8_t G, uint8_t B, double& C, double& M, double& Y);
// Adds K to each of C, M, Y and clamps them to 0..1.
void CMYKtoCMY(double& C, double& M, double& Y, double K);
// Clamps C, M, Y to 0..1 and moves their common part into K.
void CMYtoCMYK(double& C, double& M, double& Y, double& K);
// The gray level of a colour: Round(0.3 R + 0.59 G + 0.11 B), halves to even.
int32_t RGBtoGray(int32_t R, int32_t G, int32_t B);
TColor RGBtoGrayColor(int32_t R, int32_t G, int32_t B);
int32_t ColorToGray(TColor Color);
TColor ColorToGrayColor(TColor Color);
// Euclidean distance of the channels scaled to 0 (equal) .. 1 (black against white).
double RGBColorDistance(TColor Color1, TColor Color2);
// A colour from the platform's generator (draws in the order blue, green, red).
TColor RandomColor();
// Each channel Low + Random(High - Low + 1), modulo 256.
TColor RandomColor(uint8_t RLow, uint8_t RHigh, uint8_t GLow, uint8_t GHigh, uint8_t BLow, uint8_t BHigh);
// The colour of light of the wavelength (nanometres, 380..779 visible), each channel
// 255 * (share * intensity factor) ^ Gamma, kept within 0..255.
TColor WavelengthToColor(int32_t Wavelength, double Gamma);

// ---------------------------------------------------------------- TColorArray

// A palette of Size colours, elements 1..Size.  The palette text file is a line with the
// first and last element number and then one line of 8 hexadecimal digits per element
// (see docs/palette-files.md).
// Every change raises the change notice (see TChangeNotifier): the control that shows it
// watches its ChangeWatchers, OnChange is the program's.
class TColorArray : public TComponent, public TChangeNotifier {
 public:
  // Size 1000, filled by interpolation over ColorArray_Rainbow.
  explicit TColorArray(TComponent* AOwner);
  ~TColorArray() override;

  int32_t Size() const { return FSize; }
  // Resizes when Value is positive and differs.
  void SetSize(int32_t Value);
  // Element ix, clamped to 1..Size; 0 when there are no elements.
  TColor GetColorElem(int32_t ix) const;
  // Stores only for 1 <= ix <= Size.
  void SetColorElem(int32_t ix, TColor Value);

  // New size n (new elements black, old ones kept); false for n < 1.
  bool Resize(int32_t n);
  void Assign(const TPersistent* Source) override;
  bool IsEqual(const TColorArray* Other) const;
  void Fill(TColor Color);
  // Spreads the colours over the elements; DiscreteLevels > 0 gives that many flat bands.
  // An empty list leaves the palette as it is.
  void FillByInterpolation(int32_t DiscreteLevels, std::span<const TColor> Colors);
  void MirrorColors();
  void InvertColors();
  // The first element nearest to cl (distance below 1.0 required, else 1).
  int32_t ColorToIndex(TColor cl, double& distance) const;
  // Copies source elements SourceElemLo..SourceElemHi to DestElem onwards.
  void CopyFrom(const TColorArray* ColArraySource, int32_t SourceElemLo, int32_t SourceElemHi, int32_t DestElem);
  // Reads the palette text from an open file; with AdjustSize the palette takes the last
  // element number as its size.  False when the file cannot be read or does not fit.
  bool ReadFromOpenTextFile(TTextFile& TextFile, bool AdjustSize);
  bool LoadFromFile(const std::string& FileName, bool AdjustSize);
  bool WriteToOpenTextFile(TTextFile& TextFile, int32_t FirstElem, int32_t LastElem) const;
  bool StoreOnFile(int32_t FirstElem, int32_t LastElem, const std::string& FileName) const;
  void Changed();

 protected:
  void AssignTo(TPersistent* Dest) const override;

 private:
  int32_t FSize = 0;
  std::vector<TColor> FColors;  // element ix at FColors[ix - 1]
};

}  // namespace qyr
QYR_PUBLIC_END
