// One-dimensional discrete wavelet transform with the orthonormal Daubechies filters of
// orders 1 to 30: Size samples (a power of two) transformed in place, level by level.
#pragma once

#include <cstdint>
#include <vector>

#include "base/QYR_qyrbase.h"
#include "platform/Classes.h"
#include "platform/Export.h"

QYR_PUBLIC_BEGIN
namespace qyr {

class EQYRWaveletError : public EQYRError {
 public:
  using EQYRError::EQYRError;
};

// How the signal continues before its first sample.
enum class TWLSigExtMode { wseWrap, wseZeroPad, wseSymmetric };
enum class TWaveletFamily { wlfDaubechies };

// The low-pass (scaling) filter of the given order, 2 * Order coefficients that sum to
// sqrt(2) and whose squares sum to 1; nullptr for an order outside 1..30.
const double* DaubechiesFilter(int32_t Order);

class TWavelet1D : public TComponent {
 public:
  explicit TWavelet1D(TComponent* AOwner);
  ~TWavelet1D() override;

  // Number of samples (a power of two, 1 .. 2^23).
  int32_t Size() const { return FNumData; }
  void SetNumData(int32_t N);
  void SetSize(int32_t N) { SetNumData(N); }

  // Order of the Daubechies filter, 1..30 (2 * Order coefficients).
  int32_t Order() const { return FOrder; }
  void SetOrder(int32_t p);

  TWLSigExtMode SignalExtMode() const { return FWLSigExtMode; }
  void SetSigExtMode(TWLSigExtMode m) { FWLSigExtMode = m; }
  void SetSignalExtMode(TWLSigExtMode m) { SetSigExtMode(m); }

  TWaveletFamily WaveletFamily() const { return FWaveletFam; }
  void SetWaveletFam(TWaveletFamily f) { FWaveletFam = f; }
  void SetWaveletFamily(TWaveletFamily f) { SetWaveletFam(f); }

  // Value ix (1..N); 0 / ignored outside.
  double GetDataVal(int32_t ix) const;
  void SetDataVal(int32_t ix, double v);
  double Data(int32_t ix) const { return GetDataVal(ix); }
  void SetData(int32_t ix, double v) { SetDataVal(ix, v); }

  // The filters in use: low pass h and high pass g_k = (-1)^k h_(2p-1-k).
  const std::vector<double>& CoeffsLP() const { return FCoeffsLP; }
  const std::vector<double>& CoeffsHP() const { return FCoeffsHP; }

  void Clear();
  // Forward transform over at most Level levels (blocks N, N/2, ...).  Each step leaves
  // the approximation (low-pass) coefficients in the first half of its block and the
  // details (high-pass) in the second half, so after L levels Data(1..N/2^L) holds the
  // approximation, Data(N/2^L + 1..N/2^(L-1)) the details of level L, ..., and
  // Data(N/2 + 1..N) the details of level 1 (the finest).  Data counts from 1; the filter
  // vectors CoeffsLP and CoeffsHP count from 0 (h_0 .. h_(2p-1)).
  void Transform(int32_t Level);
  // Inverse transform over at most Level levels (blocks 2, 4, ... up to N).
  void InverseTransform(int32_t Level);
  // One step over the whole array.
  void SingleStep(bool inverse);

 protected:
  // One step on the block of n values after the first Offset values.
  void PartialWLT(int32_t n, int32_t Offset, bool inverse);
  // The level driver.
  void DoWLT(int32_t Levels, bool inverse);

 private:
  // Raises EQYRWaveletError "Component "<Name>": <reason>", or for a component without a
  // name "TWavelet1D.<routine>: <reason>".
  [[noreturn]] void Fail(const char* routine, const char* reason) const;

  int32_t FNumData = 256;
  std::vector<double> FData;
  int32_t FOrder = 2;
  std::vector<double> FCoeffsLP;
  std::vector<double> FCoeffsHP;
  TWLSigExtMode FWLSigExtMode = TWLSigExtMode::wseWrap;
  TWaveletFamily FWaveletFam = TWaveletFamily::wlfDaubechies;
  std::vector<double> FTemp;  // work array of one step, reused
};


}  // namespace qyr
QYR_PUBLIC_END
