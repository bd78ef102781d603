// quiba: a synthetic signal (sine and cosine waves plus adjustable noise) and one of seven
// spectra of it, computed by the fast Fourier transform with a chosen weighting window.
#pragma once

#include <cstdint>
#include <string>

#include "base/QYR_qyrbase.h"
#include "platform/Forms.h"

namespace qyr {
class TScrollBar;
class TCheckBox;
class TComboBox;
class TRadioGroup;
class TBitBtn;
class TLabel;
class TVexa;
class TFastFourier;
}  // namespace qyr

namespace qyr::quiba {

// The number of samples of the signal (and of the transform).
inline constexpr int32_t kSamples = 512;
// The sampling time that makes the spectrum's x axis the frequency in Hz.
inline constexpr double kSampleTime = 0.001;

// What the spectrum chart shows for each item of the spectrum type group.
struct TSpectrumKind {
  double YLow, YHigh;
  const char* Caption;
};
inline constexpr TSpectrumKind kSpectrumKinds[7] = {
    {0, 10, "Magnitude Spectrum"},
    {0, 50000, "Power Spectrum"},
    {-2, 2, "Phase Angle"},
    {-10, 10, "Cosine Terms"},
    {-10, 10, "Sine Terms"},
    {-2000, 2000, "Real Part of Complex Spectrum"},
    {-2000, 2000, "Imaginary Part of Complex Spectrum"}};
// The lower limit of a logarithmic spectrum axis: the magnitude's and the others'.
inline constexpr double kLogLowMagnitude = 0.0001;
inline constexpr double kLogLowOther = 1e-6;

class TForm1 : public TForm {
 public:
  explicit TForm1(TComponent* AOwner);

  TLabel* LblNoise;
  TScrollBar* ScrollBar1;
  TLabel* LblFreq;
  TScrollBar* SBFreq1;
  TCheckBox* CBLogY;
  TLabel* LblWind;
  TComboBox* CBoxWind;
  TRadioGroup* RGSpecType;
  TBitBtn* BButExit;
  TVexa* Vexa1;
  TVexa* Vexa2;
  TFastFourier* QUIBA1;

  void FormActivate(TObject* Sender);
  void ScrollBar1Change(TObject* Sender);
  void SBFreq1Change(TObject* Sender);
  void CBoxWindChange(TObject* Sender);
  void RGSpecTypeClick(TObject* Sender);
  void CBLogYClick(TObject* Sender);
  void BButExitClick(TObject* Sender);

 private:
  // Makes the signal, draws it, transforms it and draws the chosen spectrum.
  void ShowSignalAndSpectrum();
  // The spectrum axis is logarithmic exactly while "Log. Y Axis" is enabled and checked,
  // from the lower limit of the chosen spectrum type.
  void ApplyLogYRule();
  // The value of line j of the chosen spectrum type.
  double SpectrumValue(int32_t j) const;

  bool FActivated = false;
};

}  // namespace qyr::quiba
