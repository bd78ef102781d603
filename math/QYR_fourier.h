// Fast Fourier transform component: a complex data record of SpectrumSize samples (a
// power of two), weighting windows, the forward and inverse transform in place, and the
// spectral values derived from the result.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "base/QYR_qyrbase.h"
#include "platform/Classes.h"
#include "platform/Export.h"

QYR_PUBLIC_BEGIN
namespace qyr {

class EQYRFourierError : public EQYRError {
 public:
  using EQYRError::EQYRError;
};

enum class TFastFourierWgtWin {
  fwRectangle, fwTriangle, fwCos2, fwGauss, fwHamming, fwBlackman, fwBlkmHarris, fwBlkmNuttall, fwUserDef
};

class TFastFourier : public TComponent {
 public:
  explicit TFastFourier(TComponent* AOwner);
  ~TFastFourier() override;

  // Number N of complex samples (a power of two, 1 .. 2^23).
  int32_t SpectrumSize() const { return FNumData; }
  void SetNumData(int32_t N);
  void SetSpectrumSize(int32_t N) { SetNumData(N); }

  TFastFourierWgtWin WeightingWindow() const { return FWgtWin; }
  void SetWgtWin(TFastFourierWgtWin w) { FWgtWin = w; }
  void SetWeightingWindow(TFastFourierWgtWin w) { SetWgtWin(w); }

  // Element ix (1..N): real and imaginary part; 0 / ignored outside.
  double GetRealVal(int32_t ix) const;
  double GetImagVal(int32_t ix) const;
  void SetRealVal(int32_t ix, double v);
  void SetImagVal(int32_t ix, double v);
  double RealSpec(int32_t ix) const { return GetRealVal(ix); }
  double ImagSpec(int32_t ix) const { return GetImagVal(ix); }
  void SetRealSpec(int32_t ix, double v) { SetRealVal(ix, v); }
  void SetImagSpec(int32_t ix, double v) { SetImagVal(ix, v); }

  // User weight of element ix (1..N) for the window fwUserDef.
  double GetWgtVal(int32_t ix) const;
  void SetWgtVal(int32_t ix, double v);
  double WgtFunction(int32_t ix) const { return GetWgtVal(ix); }
  void SetWgtFunction(int32_t ix, double v) { SetWgtVal(ix, v); }

  void Clear();
  void ClearReal();
  void ClearImag();

  // Weights the samples with the selected window, then the forward transform
  // X_k = sum_n x_n exp(+2 pi i n k / N), without scaling.
  void Transform();
  // The inverse transform (negative exponent), scaled by 1/N; no window.
  void InverseTransform();

  // Spectral values of line ix (0 .. N/2, counted from 0: line 0 is the constant part,
  // line N/2 the Nyquist line; element ix + 1 holds line ix and element N + 1 - ix its
  // mirror N - ix); 0 outside.  For real samples x_n = c0 + sum_k (c_k cos(2 pi k n / N)
  // + s_k sin(2 pi k n / N)), with c_k = GetFSerCos(k), s_k = GetFSerSin(k):
  //   GetFSerCos(0) = mean of the samples; GetFSerCos(k) = (re_k + re_(N-k)) / N;
  //   GetFSerSin(k) = (im_k - im_(N-k)) / N, 0 at lines 0 and N/2;
  //   GetMagnitude(k) = sqrt(c_k^2 + s_k^2), the amplitude A of A cos(2 pi k n / N + phi)
  //     (|mean| at line 0);
  //   GetPowerSpec(k) = (|X_k|^2 + |X_(N-k)|^2) / N = A^2 N / 2 (N mean^2 at line 0);
  //   GetPhase(k) = arctan(im_k / re_k) of line k alone, in -pi/2..pi/2 (+-pi/2 when
  //     re_k = 0, 0 at line 0): with the positive exponent of Transform a cosine
  //     A cos(2 pi k n / N + phi) gives -phi, modulo pi.
  // The Nyquist line is its own mirror and counts twice: a (-1)^n gives 2a as its cosine
  // coefficient and magnitude and 2 a^2 N as its power (RMS counts it once).
  double GetPowerSpec(int32_t ix) const;
  double GetMagnitude(int32_t ix) const;
  double GetPhase(int32_t ix) const;
  double GetFSerCos(int32_t n) const;
  double GetFSerSin(int32_t n) const;
  double PowerSpec(int32_t ix) const { return GetPowerSpec(ix); }
  double Magnitude(int32_t ix) const { return GetMagnitude(ix); }
  double Phase(int32_t ix) const { return GetPhase(ix); }
  double FourSerCosCoeff(int32_t n) const { return GetFSerCos(n); }
  double FourSerSinCoeff(int32_t n) const { return GetFSerSin(n); }

  // Root mean square of the signal carried by the lines FirstIx..LastIx.
  double RMS(int32_t FirstIx, int32_t LastIx) const;
  double FreqOfLine(int32_t ix, double SampleTime) const;
  int32_t LineOfFreq(double f, double SampleTime) const;

  // Cached extremes of the data; recomputed when the data have changed.
  double GetMaxReal();
  double GetMaxImag();
  double GetMinReal();
  double GetMinImag();
  double GetMaxPower();
  double GetMaxMagni();
  double RealMax() { return GetMaxReal(); }
  double ImagMax() { return GetMaxImag(); }
  double RealMin() { return GetMinReal(); }
  double ImagMin() { return GetMinImag(); }
  double PowerMax() { return GetMaxPower(); }
  double MagniMax() { return GetMaxMagni(); }

  // Interleaved samples or spectrum: element j (1..N) at 2j-2 (real) and 2j-1 (imaginary).
  std::vector<double> FData;

 protected:
  // The in-place transform with direction isign (+1 forward, -1 inverse scaled by 1/N).
  void FFT(int32_t isign);
  void CalcMaxValues();

 private:
  // Raises EQYRFourierError "Component "<Name>": <reason>", or for a component without a
  // name "TFastFourier.<routine>: <reason>".
  [[noreturn]] void Fail(const char* routine, const char* reason) const;
  // The tables of one transform size: the twiddle factors of its stages and, below 1024
  // points, the bit-reversed start of every group of the first pass (a few per cent of the
  // data's memory).
  struct TSizeTables {
    std::vector<double> Twiddles;     // the stages of blocks up to the in-cache size
    std::vector<double> BigTwiddles;  // two-level tables of the larger stages
    std::vector<uint32_t> Rev;
    bool Ready = false;
  };
  // The tables of the current size, made on its first transform and kept afterwards.
  const TSizeTables& PrepareTables();
  double CachedExtreme(const double& Field);

  int32_t FNumData = 256;
  TFastFourierWgtWin FWgtWin = TFastFourierWgtWin::fwRectangle;
  std::vector<double> FUserWgt;
  bool FMaxValuesValid = false;
  double FMaxReal = 0, FMaxImag = 0, FMinReal = 0, FMinImag = 0, FMaxPower = 0, FMaxMagni = 0;
  // The tables of every size transformed so far, by log2 of the size (1 .. 2^23), so that
  // returning to a size costs nothing.
  std::array<TSizeTables, 24> FTables;
};


}  // namespace qyr
QYR_PUBLIC_END
