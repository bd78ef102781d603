// lumvar: a signal synthesised by the inverse Fourier transform from 15 coefficients (the
// cosine parts of the spectrum indexes 1 .. 8 and the sine parts of 2 .. 8), set with
// scroll bars or from four presets, and drawn over two periods.
#pragma once

#include <array>
#include <cstdint>

#include "base/QYR_qyrbase.h"
#include "platform/Forms.h"

namespace qyr {
class TScrollBar;
class TBitBtn;
class TLabel;
class TVexa;
class TFastFourier;
}  // namespace qyr

namespace qyr::lumvar {

// The bar positions of a preset: the cosine bars ScrollBar1 .. ScrollBar8 and the sine
// bars ScrollBar10 .. ScrollBar16.
struct TPreset {
  std::array<int32_t, 8> Cosine;
  std::array<int32_t, 7> Sine;
};
inline constexpr TPreset kSquare{{0, -100, 0, 33, 0, -20, 0, 16}, {0, 0, 0, 0, 0, 0, 0}};
inline constexpr TPreset kSawTooth{{0, 0, 0, 0, 0, 0, 0, 0}, {-64, -32, -21, -16, -13, -11, -9}};
inline constexpr TPreset kHalfSine{{-32, -50, -21, 0, 4, 0, -2, 0}, {0, 0, 0, 0, 0, 0, 0}};
inline constexpr TPreset kTriangle{{0, 0, 0, 0, 0, 0, 0, 0}, {-81, 0, 9, 0, -3, 0, 2}};
inline constexpr TPreset kReset{{0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0}};

class TForm1 : public TForm {
 public:
  explicit TForm1(TComponent* AOwner);

  TLabel* Label1;
  TScrollBar* ScrollBar1;
  TScrollBar* ScrollBar2;
  TScrollBar* ScrollBar3;
  TScrollBar* ScrollBar4;
  TScrollBar* ScrollBar5;
  TScrollBar* ScrollBar6;
  TScrollBar* ScrollBar7;
  TScrollBar* ScrollBar8;
  TScrollBar* ScrollBar10;
  TScrollBar* ScrollBar11;
  TScrollBar* ScrollBar12;
  TScrollBar* ScrollBar13;
  TScrollBar* ScrollBar14;
  TScrollBar* ScrollBar15;
  TScrollBar* ScrollBar16;
  TBitBtn* BButSquare;
  TBitBtn* BButSaw;
  TBitBtn* BButHalfSine;
  TBitBtn* BButTriangle;
  TBitBtn* BButReset;
  TBitBtn* BButExit;
  TVexa* Vexa1;
  TFastFourier* FastFourier1;

  // The cosine bars (index 0 .. 7 for the spectrum indexes 1 .. 8) and the sine bars
  // (index 0 .. 6 for the spectrum indexes 2 .. 8).
  std::array<TScrollBar*, 8> CosineBars() const;
  std::array<TScrollBar*, 7> SineBars() const;

  void FormCreate(TObject* Sender);
  void ScrollBar8Change(TObject* Sender);
  void BButSquareClick(TObject* Sender);
  void BButSawClick(TObject* Sender);
  void BButHalfSineClick(TObject* Sender);
  void BButTriangleClick(TObject* Sender);
  void BButResetClick(TObject* Sender);
  void BButExitClick(TObject* Sender);

 private:
  // Sets the bars without drawing, then transforms and draws once.
  void ApplyPreset(const TPreset& Preset);

  // While false, a change of a bar only stores the coefficients.
  bool FRedrawFlag = false;
};

}  // namespace qyr::lumvar
