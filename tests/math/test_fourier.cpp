// Fast Fourier transform component: spectrum against a direct DFT, windows, spectral
// values, RMS, line/frequency conversion, extremes and sizing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

#include "internal/QYR_cpudispatch.h"
#include "math/QYR_fourier.h"
#include "platform/SysUtils.h"

using namespace qyr;

namespace {

using cld = std::complex<long double>;

// Direct DFT with the positive exponent, in extended precision, the angle reduced
// exactly (n k mod N) before the sine and cosine.
cld DirectLine(const std::vector<double>& x, std::size_t N, std::size_t k) {
  const long double twoPi = 6.283185307179586476925286766559005768L;
  cld s = 0;
  for (std::size_t n = 0; n < N; ++n) {
    const std::size_t r = (n * k) % N;
    const long double th = twoPi * static_cast<long double>(r) / static_cast<long double>(N);
    s += cld(x[2 * n], x[2 * n + 1]) * cld(std::cos(th), std::sin(th));
  }
  return s;
}

std::vector<double> RandomSignal(std::size_t N) {
  std::vector<double> x(2 * N);
  for (auto& v : x) v = Random() * 2.0 - 1.0;
  return x;
}

void Load(TFastFourier& f, const std::vector<double>& x) {
  f.SetNumData(static_cast<int32_t>(x.size() / 2));
  for (std::size_t j = 0; j < x.size() / 2; ++j) {
    f.SetRealVal(static_cast<int32_t>(j + 1), x[2 * j]);
    f.SetImagVal(static_cast<int32_t>(j + 1), x[2 * j + 1]);
  }
}

// Checks the transform of random data of N points on the given lines (all when empty).
void CheckAgainstDFT(std::size_t N, std::vector<std::size_t> lines) {
  TFastFourier f(nullptr);
  const std::vector<double> x = RandomSignal(N);
  Load(f, x);
  f.Transform();
  if (lines.empty())
    for (std::size_t k = 0; k < N; ++k) lines.push_back(k);
  // Rounding of an FFT grows like sqrt(N) log N times the unit roundoff of the values.
  const double tol = 4e-16 * std::sqrt(static_cast<double>(N)) * (std::log2(static_cast<double>(N)) + 1) * 4;
  for (std::size_t k : lines) {
    const cld ref = DirectLine(x, N, k);
    const int32_t e = static_cast<int32_t>(k + 1);
    EXPECT_NEAR(f.GetRealVal(e), static_cast<double>(ref.real()), tol) << "N=" << N << " line " << k;
    EXPECT_NEAR(f.GetImagVal(e), static_cast<double>(ref.imag()), tol) << "N=" << N << " line " << k;
  }
}

}  // namespace

TEST(FastFourier, CreateDefaults) {
  TFastFourier f(nullptr);
  EXPECT_EQ(f.SpectrumSize(), 256);
  EXPECT_EQ(f.FData.size(), 512u);
  EXPECT_EQ(f.WeightingWindow(), TFastFourierWgtWin::fwRectangle);
  for (int32_t j = 1; j <= 256; ++j) ASSERT_EQ(f.GetWgtVal(j), 1.0);
  EXPECT_EQ(f.GetWgtVal(0), 0.0);
  EXPECT_EQ(f.GetWgtVal(257), 0.0);
  EXPECT_EQ(f.GetRealVal(1), 0.0);
}

TEST(FastFourier, SpectrumMatchesDirectDFTAllSmallSizes) {
  for (std::size_t N = 2; N <= 2048; N *= 2) CheckAgainstDFT(N, {});
}

TEST(FastFourier, SpectrumMatchesDirectDFTLargeSizes) {
  // Sizes above the in-cache block size take the depth-first path (both parities).
  for (std::size_t N : {8192u, 16384u, 32768u, 131072u}) {
    std::vector<std::size_t> lines = {0, 1, 2, 3, N / 4, N / 2 - 1, N / 2, N / 2 + 1, N - 1};
    for (int i = 0; i < 12; ++i) lines.push_back(static_cast<std::size_t>(Random(static_cast<int32_t>(N))));
    CheckAgainstDFT(N, lines);
  }
}

TEST(FastFourier, EverySizeAgreesWithDirectDFTIncludingSizesVisitedAgain) {
  // One component walks through every size from 2 to 2^20 and then back to sizes it has
  // used (its tables of those sizes are reused): every transform agrees with the direct
  // DFT, and a revisited size gives exactly the result of a fresh component.
  const long double twoPi = 6.283185307179586476925286766559005768L;
  std::vector<int> walk;
  for (int L = 1; L <= 20; ++L) walk.push_back(L);
  for (int L : {12, 3, 20, 13, 12}) walk.push_back(L);
  std::vector<bool> seen(21, false);
  TFastFourier f(nullptr);
  for (int L : walk) {
    const std::size_t N = std::size_t{1} << L;
    const std::vector<double> x = RandomSignal(N);
    Load(f, x);
    f.Transform();
    // exp(2 pi i r / N) for r = 0 .. N-1, then the chosen lines of the direct DFT.
    std::vector<cld> w(N);
    for (std::size_t r = 0; r < N; ++r) {
      const long double th = twoPi * static_cast<long double>(r) / static_cast<long double>(N);
      w[r] = cld(std::cos(th), std::sin(th));
    }
    std::vector<std::size_t> lines;
    if (N <= 64) {
      for (std::size_t k = 0; k < N; ++k) lines.push_back(k);
    } else {
      lines = {0, 1, N / 8 - 1, N / 4 + 1, N / 2, 3 * N / 4 - 3, N - 1};
      for (int i = 0; i < 4; ++i) lines.push_back(static_cast<std::size_t>(Random(static_cast<int32_t>(N))));
    }
    const double tol = 4e-16 * std::sqrt(static_cast<double>(N)) * (L + 1) * 4;
    for (std::size_t k : lines) {
      cld ref = 0;
      for (std::size_t n = 0; n < N; ++n) ref += cld(x[2 * n], x[2 * n + 1]) * w[(n * k) % N];
      ASSERT_NEAR(f.FData[2 * k], static_cast<double>(ref.real()), tol) << "N=" << N << " line " << k;
      ASSERT_NEAR(f.FData[2 * k + 1], static_cast<double>(ref.imag()), tol) << "N=" << N << " line " << k;
    }
    if (seen[static_cast<std::size_t>(L)]) {
      TFastFourier fresh(nullptr);
      Load(fresh, x);
      fresh.Transform();
      EXPECT_EQ(f.FData, fresh.FData) << "N=" << N;
    }
    seen[static_cast<std::size_t>(L)] = true;
  }
}

TEST(FastFourier, TwoTonesOnTwoMillionPoints) {
  // x_n = exp(-2 pi i k1 n / N) + 0.5 exp(-2 pi i k2 n / N) has exactly the lines k1 (N)
  // and k2 (N/2) under the positive exponent; 2^21 points use the largest tiles.
  const std::size_t N = std::size_t{1} << 21, k1 = 12345, k2 = N - 777;
  const long double twoPi = 6.283185307179586476925286766559005768L;
  std::vector<double> x(2 * N);
  for (std::size_t n = 0; n < N; ++n) {
    const long double a1 = -twoPi * static_cast<long double>((n * k1) % N) / N;
    const long double a2 = -twoPi * static_cast<long double>((n * k2) % N) / N;
    x[2 * n] = static_cast<double>(std::cos(a1) + 0.5L * std::cos(a2));
    x[2 * n + 1] = static_cast<double>(std::sin(a1) + 0.5L * std::sin(a2));
  }
  TFastFourier f(nullptr);
  f.SetNumData(static_cast<int32_t>(N));
  f.FData = x;
  f.Transform();
  double worst = 0;
  for (std::size_t k = 0; k < N; ++k) {
    const double re = f.FData[2 * k], im = f.FData[2 * k + 1];
    const double want = k == k1 ? double(N) : (k == k2 ? double(N) / 2 : 0.0);
    worst = std::max(worst, std::hypot(re - want, im));
  }
  EXPECT_LT(worst, 1e-8);
  f.InverseTransform();
  double back = 0;
  for (std::size_t i = 0; i < 2 * N; ++i) back = std::max(back, std::fabs(f.FData[i] - x[i]));
  EXPECT_LT(back, 1e-14);
}

TEST(FastFourier, BaselineKernelGivesIdenticalResults) {
  // An odd and an even power of two above the size done in one block, both directions.
  for (int32_t bits : {13, 14}) {
    const std::vector<double> x = RandomSignal(1 << bits);
    for (bool inverse : {false, true}) {
      TFastFourier a(nullptr), b(nullptr);
      Load(a, x);
      Load(b, x);
      inverse ? a.InverseTransform() : a.Transform();
      const bool old = dispatch::SetPortableOnly(true);
      inverse ? b.InverseTransform() : b.Transform();
      dispatch::SetPortableOnly(old);
      EXPECT_EQ(a.FData, b.FData) << bits << " " << inverse;
    }
  }
}

TEST(FastFourier, EveryKernelGivesThePortableResults) {
  // Each vector kernel the processor has (the widest, then AVX2 with the wider one switched
  // off) against the portable code: sizes done in one pass, through the work array (first
  // passes of radix 4 and 8), through the tiled bit reversal in one block, and in leaves
  // combined by larger passes (both parities); both directions; one component walking
  // back to sizes it has used.
  using dispatch::TCpuFeature;
  const int walk[] = {1, 2, 3, 4, 5, 7, 9, 10, 11, 12, 13, 14, 17, 11, 14, 4};
  std::vector<std::vector<TCpuFeature>> kernels = {{}, {TCpuFeature::cfAVX512}};
  for (const auto& switchedOff : kernels) {
    if (!dispatch::VectorKernelsBuilt()) break;
    for (TCpuFeature f : switchedOff) dispatch::SetFeatureOff(f, true);
    TFastFourier vec(nullptr), port(nullptr);
    for (int bits : walk) {
      const std::vector<double> x = RandomSignal(std::size_t{1} << bits);
      for (bool inverse : {false, true}) {
        Load(vec, x);
        Load(port, x);
        inverse ? vec.InverseTransform() : vec.Transform();
        const bool old = dispatch::SetPortableOnly(true);
        inverse ? port.InverseTransform() : port.Transform();
        dispatch::SetPortableOnly(old);
        ASSERT_EQ(vec.FData, port.FData) << "2^" << bits << (inverse ? " inverse" : " forward") << " with "
                                        << switchedOff.size() << " feature(s) off";
      }
    }
    for (TCpuFeature f : switchedOff) dispatch::SetFeatureOff(f, false);
  }
}

TEST(FastFourier, ConstantAndSingleToneSignals) {
  TFastFourier f(nullptr);
  for (int32_t j = 1; j <= 256; ++j) f.SetRealVal(j, 1.0);
  f.Transform();
  EXPECT_NEAR(f.GetRealVal(1), 256.0, 1e-12);
  EXPECT_NEAR(f.GetImagVal(1), 0.0, 1e-12);
  for (int32_t j = 2; j <= 256; ++j) {
    ASSERT_NEAR(f.GetRealVal(j), 0.0, 1e-12);
    ASSERT_NEAR(f.GetImagVal(j), 0.0, 1e-12);
  }
  EXPECT_NEAR(f.GetMagnitude(0), 1.0, 1e-15);
  EXPECT_NEAR(f.GetFSerCos(0), 1.0, 1e-15);
  EXPECT_NEAR(f.GetPowerSpec(0), 256.0, 1e-12);

  const double pi = 3.14159265358979323846;
  f.Clear();
  for (int32_t n = 0; n < 256; ++n) f.SetRealVal(n + 1, std::cos(2 * pi * 8 * n / 256));
  f.Transform();
  EXPECT_NEAR(f.GetMagnitude(8), 1.0, 1e-13);
  EXPECT_NEAR(f.GetFSerCos(8), 1.0, 1e-13);
  EXPECT_NEAR(f.GetPowerSpec(8), 128.0, 1e-11);
  f.Clear();
  for (int32_t n = 0; n < 256; ++n) f.SetRealVal(n + 1, std::sin(2 * pi * 8 * n / 256));
  f.Transform();
  EXPECT_NEAR(f.GetFSerSin(8), 1.0, 1e-13);
  EXPECT_NEAR(f.GetFSerCos(8), 0.0, 1e-13);
}

TEST(FastFourier, InverseReturnsSamples) {
  for (std::size_t N : {1u, 2u, 4u, 8u, 64u, 1024u, 8192u, 32768u}) {
    TFastFourier f(nullptr);
    const std::vector<double> x = RandomSignal(N);
    Load(f, x);
    f.Transform();
    f.InverseTransform();
    for (std::size_t i = 0; i < 2 * N; ++i) ASSERT_NEAR(f.FData[i], x[i], 1e-14) << "N=" << N << " i=" << i;
  }
}

TEST(FastFourier, InverseIsNegativeExponentScaled) {
  // The inverse of a single line k is exp(-2 pi i n k / N) / N.
  TFastFourier f(nullptr);
  f.SetNumData(16);
  f.SetRealVal(4, 1.0);  // line 3
  f.InverseTransform();
  const double pi = 3.14159265358979323846;
  for (int32_t n = 0; n < 16; ++n) {
    EXPECT_NEAR(f.GetRealVal(n + 1), std::cos(2 * pi * 3 * n / 16) / 16, 1e-16);
    EXPECT_NEAR(f.GetImagVal(n + 1), -std::sin(2 * pi * 3 * n / 16) / 16, 1e-16);
  }
}

TEST(FastFourier, OneSampleTransformIsIdentity) {
  TFastFourier f(nullptr);
  f.SetNumData(1);
  EXPECT_EQ(f.SpectrumSize(), 1);
  f.SetRealVal(1, 2.5);
  f.SetImagVal(1, -1.5);
  f.Transform();
  EXPECT_EQ(f.GetRealVal(1), 2.5);
  EXPECT_EQ(f.GetImagVal(1), -1.5);
  f.InverseTransform();
  EXPECT_EQ(f.GetRealVal(1), 2.5);
}

// Window weights for N = 8, computed with mpmath at 30 digits from the window formulas
// (u = (j - N/2)/N; the triangle gives elements j and N+1-j the weight 2j/N).
TEST(FastFourier, WindowWeights) {
  struct Case {
    TFastFourierWgtWin win;
    double w[8];
  };
  const Case cases[] = {
      {TFastFourierWgtWin::fwRectangle, {1, 1, 1, 1, 1, 1, 1, 1}},
      {TFastFourierWgtWin::fwTriangle, {0.25, 0.5, 0.75, 1.0, 1.0, 0.75, 0.5, 0.25}},
      {TFastFourierWgtWin::fwCos2,
       {0.14644660940672624, 0.5, 0.85355339059327376, 1.0, 0.85355339059327376, 0.5, 0.14644660940672624, 0.0}},
      {TFastFourierWgtWin::fwGauss,
       {0.079559508718227682, 0.32465246735834973, 0.75483960198900734, 1.0, 0.75483960198900734,
        0.32465246735834973, 0.079559508718227682, 0.011108996538242306}},
      {TFastFourierWgtWin::fwHamming,
       {0.22066864359402484, 0.543478261, 0.86628787840597516, 1.0, 0.86628787840597516, 0.543478261,
        0.22066864359402484, 0.086956522}},
      {TFastFourierWgtWin::fwBlackman,
       {0.075469056734007961, 0.349742, 0.77771094326599204, 0.999998, 0.77771094326599204, 0.349742,
        0.075469056734007961, 0.006878}},
      {TFastFourierWgtWin::fwBlkmHarris,
       {0.021735837018679584, 0.21747, 0.69576416298132042, 1.0, 0.69576416298132042, 0.21747,
        0.021735837018679584, 6.0e-5}},
      {TFastFourierWgtWin::fwBlkmNuttall,
       {0.025205566515401819, 0.2269824, 0.70195823348459818, 1.0, 0.70195823348459818, 0.2269824,
        0.025205566515401819, 0.0003628}},
      {TFastFourierWgtWin::fwUserDef, {3, -1, 0.5, 0, 2, 7, -4, 1}},
  };
  for (const Case& c : cases) {
    TFastFourier f(nullptr);
    f.SetNumData(8);
    f.SetWgtWin(c.win);
    for (int32_t j = 1; j <= 8; ++j) {
      f.SetRealVal(j, 1.0);
      f.SetImagVal(j, -2.0);
      f.SetWgtVal(j, cases[8].w[j - 1]);
    }
    f.Transform();
    f.InverseTransform();
    for (int32_t j = 1; j <= 8; ++j) {
      EXPECT_NEAR(f.GetRealVal(j), c.w[j - 1], 2e-15) << static_cast<int>(c.win) << " j=" << j;
      EXPECT_NEAR(f.GetImagVal(j), -2.0 * c.w[j - 1], 4e-15) << static_cast<int>(c.win) << " j=" << j;
    }
  }
}

TEST(FastFourier, SpectralValuesFollowTheirDefinitions) {
  const std::size_t N = 64;
  TFastFourier f(nullptr);
  const std::vector<double> x = RandomSignal(N);
  Load(f, x);
  f.Transform();
  std::vector<cld> X(N);
  for (std::size_t k = 0; k < N; ++k) X[k] = DirectLine(x, N, k);
  const double n = static_cast<double>(N);
  for (int32_t k = 0; k <= 32; ++k) {
    const cld a = X[k], b = X[(N - k) % N];
    const double ar = static_cast<double>(a.real()), ai = static_cast<double>(a.imag());
    const double br = static_cast<double>(b.real()), bi = static_cast<double>(b.imag());
    double pw, mg, fc, fs, ph;
    if (k == 0) {
      pw = (ar * ar + ai * ai) / n;
      mg = std::sqrt(ar * ar + ai * ai) / n;
      fc = ar / n;
      fs = 0;
      ph = 0;
    } else {
      pw = (ar * ar + ai * ai + br * br + bi * bi) / n;
      mg = std::sqrt((ar + br) * (ar + br) + (ai - bi) * (ai - bi)) / n;
      fc = (ar + br) / n;
      fs = (ai - bi) / n;
      ph = std::atan(ai / ar);
    }
    EXPECT_NEAR(f.GetPowerSpec(k), pw, 1e-12) << k;
    EXPECT_NEAR(f.GetMagnitude(k), mg, 1e-13) << k;
    EXPECT_NEAR(f.GetFSerCos(k), fc, 1e-13) << k;
    EXPECT_NEAR(f.GetFSerSin(k), fs, 1e-13) << k;
    EXPECT_NEAR(f.GetPhase(k), ph, 1e-12) << k;
  }
  // Lines outside 0..N/2 give 0.
  for (int32_t k : {-1, 33, 64}) {
    EXPECT_EQ(f.GetPowerSpec(k), 0.0);
    EXPECT_EQ(f.GetMagnitude(k), 0.0);
    EXPECT_EQ(f.GetFSerCos(k), 0.0);
    EXPECT_EQ(f.GetFSerSin(k), 0.0);
    EXPECT_EQ(f.GetPhase(k), 0.0);
  }
  EXPECT_EQ(f.GetPhase(0), 0.0);
  EXPECT_EQ(f.GetFSerSin(0), 0.0);
}

TEST(FastFourier, PhaseWithZeroRealPart) {
  TFastFourier f(nullptr);
  f.SetNumData(8);
  f.SetImagVal(2, 3.0);   // line 1: re 0, im > 0
  f.SetImagVal(3, -3.0);  // line 2: re 0, im < 0
  const double piH = 1.5707963267948966;
  EXPECT_DOUBLE_EQ(f.GetPhase(1), piH);
  EXPECT_DOUBLE_EQ(f.GetPhase(2), -piH);
  EXPECT_DOUBLE_EQ(f.GetPhase(3), -piH);  // 0 + 0i
}

TEST(FastFourier, NyquistPowerCountsTwice) {
  TFastFourier f(nullptr);
  f.SetNumData(8);
  for (int32_t j = 1; j <= 8; ++j) f.SetRealVal(j, (j % 2) ? 1.0 : -1.0);
  f.Transform();
  EXPECT_NEAR(f.GetRealVal(5), 8.0, 1e-14);
  EXPECT_NEAR(f.GetPowerSpec(4), 2 * 64.0 / 8, 1e-13);
}

TEST(FastFourier, RMSCountsNyquistLineOnce) {
  // An alternating +-1 signal has all its energy in the Nyquist line; its RMS is 1.
  for (int32_t N : {2, 8, 256}) {
    TFastFourier f(nullptr);
    f.SetNumData(N);
    for (int32_t j = 1; j <= N; ++j) f.SetRealVal(j, (j % 2) ? 1.0 : -1.0);
    f.Transform();
    EXPECT_NEAR(f.RMS(0, N / 2), 1.0, 1e-14) << N;
  }
  // Parseval: RMS over all lines equals the RMS of the samples.
  const std::size_t N = 128;
  TFastFourier f(nullptr);
  const std::vector<double> x = RandomSignal(N);
  Load(f, x);
  double s = 0;
  for (double v : x) s += v * v;
  f.Transform();
  EXPECT_NEAR(f.RMS(0, 64), std::sqrt(s / N), 1e-14);
  EXPECT_DOUBLE_EQ(f.RMS(5, 2), f.RMS(2, 5));
  EXPECT_DOUBLE_EQ(f.RMS(-3, 1000), f.RMS(0, 64));
  // A band: lines 2..5 with their mirrors.
  double band = 0;
  for (int32_t k = 2; k <= 5; ++k) band += f.GetPowerSpec(k) * N;
  EXPECT_NEAR(f.RMS(2, 5), std::sqrt(band) / N, 1e-14);
}

TEST(FastFourier, FrequencyAndLine) {
  TFastFourier f(nullptr);
  EXPECT_DOUBLE_EQ(f.FreqOfLine(1, 0.001), 3.90625);
  EXPECT_DOUBLE_EQ(f.FreqOfLine(128, 0.001), 500.0);
  EXPECT_EQ(f.FreqOfLine(0, 0.001), 0.0);
  EXPECT_EQ(f.FreqOfLine(129, 0.001), 0.0);
  EXPECT_EQ(f.LineOfFreq(3.90625, 0.001), 1);
  EXPECT_EQ(f.LineOfFreq(500.0, 0.001), 128);
  EXPECT_EQ(f.LineOfFreq(501.0, 0.001), 128);  // 128.256 lines
  EXPECT_EQ(f.LineOfFreq(503.0, 0.001), 0);    // above the Nyquist limit
  EXPECT_EQ(f.LineOfFreq(1e300, 1e300), 0);   // far beyond any line
  EXPECT_EQ(f.LineOfFreq(1.0, 0.001), 0);     // rounds to line 0
  EXPECT_EQ(f.LineOfFreq(-3.90625, 0.001), 0);
  EXPECT_EQ(f.LineOfFreq(std::nan(""), 0.001), 0);
  // Halves go to the even line: 2.5 lines -> 2, 3.5 lines -> 4.
  EXPECT_EQ(f.LineOfFreq(2.5 * 3.90625, 0.001), 2);
  EXPECT_EQ(f.LineOfFreq(3.5 * 3.90625, 0.001), 4);
}

TEST(FastFourier, ExtremesAreCachedAndInvalidated) {
  TFastFourier f(nullptr);
  f.SetNumData(8);
  const double re[8] = {1, -2, 3, 0.5, 0, 0, 0, 0};
  const double im[8] = {0, 4, -1, 0, 0, 0, 0, 2};
  for (int32_t j = 1; j <= 8; ++j) {
    f.SetRealVal(j, re[j - 1]);
    f.SetImagVal(j, im[j - 1]);
  }
  EXPECT_EQ(f.RealMax(), 3.0);
  EXPECT_EQ(f.RealMin(), -2.0);
  EXPECT_EQ(f.ImagMax(), 4.0);
  EXPECT_EQ(f.ImagMin(), -1.0);
  double pmax = 0, mmax = 0;
  for (int32_t k = 1; k <= 3; ++k) pmax = std::max(pmax, f.GetPowerSpec(k));
  for (int32_t k = 1; k <= 4; ++k) mmax = std::max(mmax, f.GetMagnitude(k));
  EXPECT_EQ(f.PowerMax(), pmax);
  EXPECT_EQ(f.MagniMax(), mmax);
  // Line 0 takes no part; the Nyquist line only in the magnitude.
  f.SetRealVal(1, 100.0);
  EXPECT_EQ(f.PowerMax(), pmax);
  EXPECT_EQ(f.RealMax(), 100.0);
  f.SetRealVal(5, 50.0);
  EXPECT_EQ(f.PowerMax(), pmax);
  EXPECT_DOUBLE_EQ(f.MagniMax(), 100.0 / 8);
  f.ClearReal();
  EXPECT_EQ(f.RealMax(), 0.0);
  f.ClearImag();
  EXPECT_EQ(f.ImagMin(), 0.0);
  EXPECT_EQ(f.PowerMax(), 0.0);
  // One point: both ranges are empty.
  f.SetNumData(1);
  f.SetRealVal(1, 5);
  EXPECT_EQ(f.PowerMax(), 0.0);
  EXPECT_EQ(f.MagniMax(), 0.0);
  EXPECT_EQ(f.RealMin(), 5.0);
}

TEST(FastFourier, SizingErrorsAndUserWeights) {
  TFastFourier f(nullptr);
  f.SetName("FFT1");
  f.SetRealVal(3, 7.0);
  for (int32_t bad : {100, 0, 3, -8, 1 << 24, (1 << 24) + 8, -2147483647 - 1 + 8}) {
    try {
      f.SetNumData(bad);
      FAIL() << "accepted " << bad;
    } catch (const EQYRFourierError& e) {
      EXPECT_EQ(e.Message(), "Component \"FFT1\": data length must be power of 2");
    }
  }
  EXPECT_EQ(f.SpectrumSize(), 256);
  EXPECT_EQ(f.GetRealVal(3), 7.0);
  f.SetNumData(1 << 23);
  EXPECT_EQ(f.SpectrumSize(), 1 << 23);
  f.SetNumData(512);
  EXPECT_EQ(f.FData.size(), 1024u);
  EXPECT_EQ(f.GetRealVal(3), 0.0);
  for (int32_t j = 1; j <= 512; ++j) ASSERT_EQ(f.GetWgtVal(j), 0.0);
  for (int32_t j = 1; j <= 512; ++j) f.SetRealVal(j, 1.0 + j);
  f.SetWgtWin(TFastFourierWgtWin::fwUserDef);
  f.Transform();
  for (int32_t j = 1; j <= 512; ++j) ASSERT_EQ(f.GetRealVal(j), 0.0);
  // Out-of-range accessors are ignored.
  f.SetRealVal(0, 1.0);
  f.SetImagVal(513, 1.0);
  f.SetWgtVal(600, 1.0);
  EXPECT_EQ(f.GetRealVal(0), 0.0);
  EXPECT_EQ(f.GetImagVal(513), 0.0);
}

TEST(FastFourier, ComponentWithoutNameIsKnownByTheRoutine) {
  TFastFourier f(nullptr);
  try {
    f.SetNumData(100);
    FAIL() << "accepted 100";
  } catch (const EQYRFourierError& e) {
    EXPECT_EQ(e.Message(), "TFastFourier.SetNumData: data length must be power of 2");
  }
}

TEST(FastFourier, TransformAfterResizeUsesNewSize) {
  // The twiddle tables follow the size; alternate sizes with both parities.
  for (std::size_t N : {16u, 8u, 32u, 4096u, 2048u, 16u}) CheckAgainstDFT(N, {0, 1, N / 2 - 1, N - 1});
}
