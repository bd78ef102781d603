// Wavelet transform: the Daubechies filter tables, the step against direct convolutions
// in every extension mode, the level driver, reconstruction and the errors.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "internal/QYR_cpudispatch.h"
#include "math/QYR_wavelet.h"
#include "platform/SysUtils.h"

using namespace qyr;

namespace {

std::vector<double> RandomData(int32_t n) {
  std::vector<double> x(static_cast<std::size_t>(n));
  for (auto& v : x) v = Random() * 2.0 - 1.0;
  return x;
}

void Load(TWavelet1D& w, const std::vector<double>& x) {
  w.SetNumData(static_cast<int32_t>(x.size()));
  for (std::size_t i = 0; i < x.size(); ++i) w.SetDataVal(static_cast<int32_t>(i + 1), x[i]);
}

std::vector<double> Values(const TWavelet1D& w) {
  std::vector<double> v(static_cast<std::size_t>(w.Size()));
  for (int32_t i = 1; i <= w.Size(); ++i) v[static_cast<std::size_t>(i) - 1] = w.GetDataVal(i);
  return v;
}

// One forward step as a textbook decimated correlation a_j = sum_m h_m z_(2j+m) on the
// sequence z continued by `ext`, where z is the input delayed by 2p - 2 samples (the
// component's filter window of output j ends at sample 2j + 1).  Extended precision.
std::vector<double> DirectForwardStep(const std::vector<double>& x, const std::vector<double>& h,
                                      TWLSigExtMode mode) {
  const long n = static_cast<long>(x.size());
  const long L = static_cast<long>(h.size());
  auto sample = [&](long t, bool& use) -> long double {
    use = true;
    if (t >= 0) return x[static_cast<std::size_t>(t)];
    if (mode == TWLSigExtMode::wseZeroPad) {
      use = false;
      return 0;
    }
    long i = mode == TWLSigExtMode::wseWrap ? t : -t - 1;  // mirror: x(-1) = x(0), x(-2) = x(1)
    i = ((i % n) + n) % n;
    return x[static_cast<std::size_t>(i)];
  };
  std::vector<double> y(x.size());
  for (long j = 0; j < n / 2; ++j) {
    long double a = 0, d = 0;
    for (long m = 0; m < L; ++m) {
      bool use;
      const long double v = sample(2 * j + m - (L - 2), use);
      if (!use) continue;
      a += static_cast<long double>(h[static_cast<std::size_t>(m)]) * v;
      const long double g = ((m & 1) ? -1.0L : 1.0L) * h[static_cast<std::size_t>(L - 1 - m)];
      d += g * v;
    }
    y[static_cast<std::size_t>(j)] = static_cast<double>(a);
    y[static_cast<std::size_t>(n / 2 + j)] = static_cast<double>(d);
  }
  return y;
}

double MaxAbsDiff(const std::vector<double>& a, const std::vector<double>& b) {
  double m = 0;
  for (std::size_t i = 0; i < a.size(); ++i) m = std::max(m, std::fabs(a[i] - b[i]));
  return m;
}

class TWaveletProbe : public TWavelet1D {
 public:
  using TWavelet1D::TWavelet1D;
  using TWavelet1D::PartialWLT;
};

}  // namespace

TEST(Wavelet, FilterTablesHaveTheDefiningProperties) {
  for (int32_t p = 1; p <= 30; ++p) {
    const double* h = DaubechiesFilter(p);
    ASSERT_NE(h, nullptr);
    const int32_t L = 2 * p;
    long double sum = 0, energy = 0;
    for (int32_t k = 0; k < L; ++k) {
      sum += h[k];
      energy += static_cast<long double>(h[k]) * h[k];
    }
    EXPECT_NEAR(static_cast<double>(sum), std::sqrt(2.0), 4e-16) << "order " << p;
    EXPECT_NEAR(static_cast<double>(energy), 1.0, 4e-16) << "order " << p;
    // Orthogonal to its even shifts.
    for (int32_t s = 2; s < L; s += 2) {
      long double c = 0;
      for (int32_t k = 0; k + s < L; ++k) c += static_cast<long double>(h[k]) * h[k + s];
      EXPECT_NEAR(static_cast<double>(c), 0.0, 4e-16) << "order " << p << " shift " << s;
    }
    // p vanishing moments of the high-pass filter: sum (-1)^k k^j h_k = 0 for j < p, to
    // rounding relative to the size of the terms.
    for (int32_t j = 0; j < p; ++j) {
      long double m = 0, scale = 0;
      for (int32_t k = 0; k < L; ++k) {
        const long double t = ((k & 1) ? -1.0L : 1.0L) * std::pow(static_cast<long double>(k), j) * h[k];
        m += t;
        scale += std::fabs(t);
      }
      EXPECT_LT(std::fabs(static_cast<double>(m)), 1e-14 * static_cast<double>(scale))
          << "order " << p << " moment " << j;
    }
  }
  EXPECT_EQ(DaubechiesFilter(0), nullptr);
  EXPECT_EQ(DaubechiesFilter(31), nullptr);
}

TEST(Wavelet, FilterValuesOfLowOrders) {
  // Closed forms: Haar 1/sqrt2; order 2 (1+sqrt3, 3+sqrt3, 3-sqrt3, 1-sqrt3)/(4 sqrt2).
  const double s2 = std::sqrt(2.0), s3 = std::sqrt(3.0);
  const double* h1 = DaubechiesFilter(1);
  EXPECT_DOUBLE_EQ(h1[0], 1 / s2);
  EXPECT_DOUBLE_EQ(h1[1], 1 / s2);
  const double* h2 = DaubechiesFilter(2);
  const double d2[4] = {(1 + s3) / (4 * s2), (3 + s3) / (4 * s2), (3 - s3) / (4 * s2), (1 - s3) / (4 * s2)};
  for (int k = 0; k < 4; ++k) EXPECT_NEAR(h2[k], d2[k], 4e-16);  // closed form rounded in doubles
  EXPECT_EQ(h2[0], 0.48296291314453416);
  EXPECT_EQ(h2[1], 0.8365163037378079);
  EXPECT_EQ(h2[2], 0.2241438680420134);
  EXPECT_EQ(h2[3], -0.12940952255126037);
  // Order 3 from its closed form (1 + sqrt10 + s, 5 + sqrt10 + 3s, 10 - 2 sqrt10 + 2s, ...) /
  // (16 sqrt2) with s = sqrt(5 + 2 sqrt10), computed with mpmath at 40 digits.
  const double d3[6] = {0.332670552950082615998511589139, 0.806891509311092576494493604089,
                        0.459877502118491570095151942148, -0.135011020010254588696389906699,
                        -0.0854412738820266616928191691818, 0.0352262918857095366027406647155};
  const double* h3 = DaubechiesFilter(3);
  for (int k = 0; k < 6; ++k) EXPECT_NEAR(h3[k], d3[k], 2e-16);
}

TEST(Wavelet, CreateAndOrder) {
  TWavelet1D w(nullptr);
  w.SetName("WL");
  EXPECT_EQ(w.Size(), 256);
  EXPECT_EQ(w.Order(), 2);
  EXPECT_EQ(w.SignalExtMode(), TWLSigExtMode::wseWrap);
  EXPECT_EQ(w.WaveletFamily(), TWaveletFamily::wlfDaubechies);
  EXPECT_EQ(w.CoeffsLP().size(), 4u);
  // g_k = (-1)^k h_(2p-1-k)
  const auto& h = w.CoeffsLP();
  const auto& g = w.CoeffsHP();
  EXPECT_EQ(g[0], h[3]);
  EXPECT_EQ(g[1], -h[2]);
  EXPECT_EQ(g[2], h[1]);
  EXPECT_EQ(g[3], -h[0]);
  for (int32_t bad : {0, 31, -1}) {
    try {
      w.SetOrder(bad);
      FAIL() << bad;
    } catch (const EQYRWaveletError& e) {
      EXPECT_EQ(e.Message(), "Component \"WL\": invalid order of Daubechies wavelet family");
    }
  }
  EXPECT_EQ(w.Order(), 2);
  w.SetOrder(30);
  EXPECT_EQ(w.CoeffsLP().size(), 60u);
  EXPECT_EQ(w.CoeffsHP().size(), 60u);
  EXPECT_EQ(w.CoeffsLP()[59], DaubechiesFilter(30)[59]);
}

TEST(Wavelet, SizeErrorsAndAccessors) {
  TWavelet1D w(nullptr);
  w.SetName("WL");
  w.SetDataVal(5, 3.0);
  for (int32_t bad : {3, 0, -4, 100, 1 << 24, (1 << 24) + 2}) {
    try {
      w.SetNumData(bad);
      FAIL() << bad;
    } catch (const EQYRWaveletError& e) {
      EXPECT_EQ(e.Message(), "Component \"WL\": data length must be power of 2");
    }
  }
  EXPECT_EQ(w.Size(), 256);
  EXPECT_EQ(w.GetDataVal(5), 3.0);
  EXPECT_EQ(w.GetDataVal(0), 0.0);
  EXPECT_EQ(w.GetDataVal(257), 0.0);
  w.SetDataVal(0, 1.0);
  w.SetDataVal(257, 1.0);
  w.SetNumData(8);
  EXPECT_EQ(w.Size(), 8);
  for (int32_t i = 1; i <= 8; ++i) EXPECT_EQ(w.GetDataVal(i), 0.0);
  w.SetDataVal(2, 4.0);
  w.Clear();
  EXPECT_EQ(w.GetDataVal(2), 0.0);
  // Size 1: transforms do nothing.
  w.SetNumData(1);
  w.SetDataVal(1, 2.5);
  w.Transform(5);
  w.InverseTransform(5);
  w.SingleStep(false);
  EXPECT_EQ(w.GetDataVal(1), 2.5);
}

TEST(Wavelet, ComponentWithoutNameIsKnownByTheRoutine) {
  TWavelet1D w(nullptr);
  const struct {
    std::function<void()> call;
    const char* message;
  } cases[] = {
      {[&] { w.SetNumData(100); }, "TWavelet1D.SetNumData: data length must be power of 2"},
      {[&] { w.SetOrder(31); }, "TWavelet1D.SetOrder: invalid order of Daubechies wavelet family"},
  };
  for (const auto& c : cases) {
    try {
      c.call();
      ADD_FAILURE() << c.message;
    } catch (const EQYRWaveletError& e) {
      EXPECT_EQ(e.Message(), c.message);
    }
  }
}

TEST(Wavelet, HaarExampleInEveryMode) {
  const double r = 1 / std::sqrt(2.0);
  for (TWLSigExtMode mode : {TWLSigExtMode::wseWrap, TWLSigExtMode::wseZeroPad, TWLSigExtMode::wseSymmetric}) {
    TWavelet1D w(nullptr);
    w.SetOrder(1);
    w.SetSigExtMode(mode);
    Load(w, {1, 2, 3, 4});
    w.Transform(1);
    const double one[4] = {3 * r, 7 * r, -r, -r};
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(w.GetDataVal(i + 1), one[i], 4e-15);
    Load(w, {1, 2, 3, 4});
    w.Transform(2);
    const double two[4] = {5, -2, -r, -r};
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(w.GetDataVal(i + 1), two[i], 4e-15);
    w.InverseTransform(2);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(w.GetDataVal(i + 1), i + 1.0, 4e-15);
  }
}

TEST(Wavelet, StepMatchesDirectConvolutionEveryOrderAndMode) {
  for (TWLSigExtMode mode : {TWLSigExtMode::wseWrap, TWLSigExtMode::wseZeroPad, TWLSigExtMode::wseSymmetric}) {
    for (int32_t p = 1; p <= 30; ++p) {
      // 64 samples, and 16 so that high orders wrap around the block more than once.
      for (int32_t n : {64, 16}) {
        TWavelet1D w(nullptr);
        w.SetOrder(p);
        w.SetSigExtMode(mode);
        const std::vector<double> x = RandomData(n);
        Load(w, x);
        w.SingleStep(false);
        const std::vector<double> ref = DirectForwardStep(x, w.CoeffsLP(), mode);
        EXPECT_LT(MaxAbsDiff(Values(w), ref), 1e-14) << "order " << p << " n " << n << " mode "
                                                     << static_cast<int>(mode);
      }
    }
  }
}

TEST(Wavelet, MultiLevelTransformRepeatsTheStepOnTheApproximation) {
  TWavelet1D w(nullptr);
  w.SetOrder(4);
  const std::vector<double> x = RandomData(128);
  Load(w, x);
  w.Transform(3);
  std::vector<double> ref = x;
  for (std::size_t len = 128; len >= 32; len /= 2) {
    std::vector<double> head(ref.begin(), ref.begin() + static_cast<long>(len));
    head = DirectForwardStep(head, w.CoeffsLP(), TWLSigExtMode::wseWrap);
    std::copy(head.begin(), head.end(), ref.begin());
  }
  EXPECT_LT(MaxAbsDiff(Values(w), ref), 1e-14);
  // Levels <= 0 count as one.
  Load(w, x);
  w.Transform(0);
  const std::vector<double> one = Values(w);
  Load(w, x);
  w.Transform(1);
  EXPECT_EQ(Values(w), one);
  Load(w, x);
  w.Transform(-3);
  EXPECT_EQ(Values(w), one);
}

TEST(Wavelet, WrapTransformIsPeriodizedConvolutionOfRotatedInput) {
  // Textbook periodic DWT, level by level: a_j = sum_m h_m z_((2j+m) mod n) and
  // d_j = sum_m g_m z_((2j+m) mod n), where z is the block rotated right by 2p - 2 places
  // (z_i = x_((i - 2p + 2) mod n)): the filter window of output j ends at sample 2j + 1.
  for (int32_t p : {1, 2, 5, 12, 30}) {
    TWavelet1D w(nullptr);
    w.SetOrder(p);
    const std::vector<double> x = RandomData(64);
    Load(w, x);
    w.Transform(6);
    const std::vector<double>& h = w.CoeffsLP();
    const std::size_t L = h.size();
    std::vector<double> ref = x;
    for (std::size_t n = 64; n >= 2; n /= 2) {
      std::vector<double> z(ref.begin(), ref.begin() + static_cast<long>(n));
      std::rotate(z.rbegin(), z.rbegin() + static_cast<long>((L - 2) % n), z.rend());
      for (std::size_t j = 0; j < n / 2; ++j) {
        long double a = 0, d = 0;
        for (std::size_t m = 0; m < L; ++m) {
          const long double v = z[(2 * j + m) % n];
          a += static_cast<long double>(h[m]) * v;
          d += ((m & 1) ? -1.0L : 1.0L) * static_cast<long double>(h[L - 1 - m]) * v;
        }
        ref[j] = static_cast<double>(a);
        ref[n / 2 + j] = static_cast<double>(d);
      }
    }
    EXPECT_LT(MaxAbsDiff(Values(w), ref), 1e-13) << "order " << p;
  }
}

TEST(Wavelet, WrapRoundTripAndEnergyEveryOrder) {
  for (int32_t p = 1; p <= 30; ++p) {
    TWavelet1D w(nullptr);
    w.SetOrder(p);
    const std::vector<double> x = RandomData(256);
    Load(w, x);
    double e0 = 0;
    for (double v : x) e0 += v * v;
    w.Transform(8);
    double e1 = 0;
    for (double v : Values(w)) e1 += v * v;
    EXPECT_NEAR(e1, e0, 1e-12 * e0) << "order " << p;
    w.InverseTransform(8);
    EXPECT_LT(MaxAbsDiff(Values(w), x), 1e-13) << "order " << p;
  }
}

TEST(Wavelet, ZeroPadAndSymmetricRoundTrips) {
  // The inverse step is the transpose of the forward one; without the periodic
  // continuation the values near the block's ends come back changed (the last ones when
  // zero padded, the first and the last ones when mirrored), the rest exactly.
  for (TWLSigExtMode mode : {TWLSigExtMode::wseZeroPad, TWLSigExtMode::wseSymmetric}) {
    TWavelet1D w(nullptr);
    w.SetOrder(2);
    w.SetSigExtMode(mode);
    std::vector<double> x(64);
    for (std::size_t i = 0; i < x.size(); ++i) x[i] = 1.0 + 0.1 * static_cast<double>(i % 7);
    Load(w, x);
    w.SingleStep(false);
    w.SingleStep(true);
    const std::vector<double> y = Values(w);
    EXPECT_GT(std::fabs(y[62] - x[62]) + std::fabs(y[63] - x[63]), 1e-3) << static_cast<int>(mode);
    if (mode == TWLSigExtMode::wseSymmetric) {
      EXPECT_GT(std::fabs(y[0] - x[0]) + std::fabs(y[1] - x[1]), 1e-3);
    }
    for (std::size_t i = 2; i < 62; ++i) EXPECT_NEAR(y[i], x[i], 1e-14) << static_cast<int>(mode) << " " << i;
    // Over all levels the small blocks of the last steps are shorter than the filter, the
    // lost terms reach the coarse coefficients, and the full inverse changes the first
    // values as well.
    Load(w, x);
    w.Transform(6);
    w.InverseTransform(6);
    const std::vector<double> z = Values(w);
    EXPECT_GT(std::fabs(z[0] - x[0]) + std::fabs(z[1] - x[1]), 1e-3) << static_cast<int>(mode);
  }
}

TEST(Wavelet, InverseStepIsTheTransposeOfTheForwardStep) {
  // <F x, y> = <x, F^T y> for every mode, so the inverse step is the exact transpose.
  for (TWLSigExtMode mode : {TWLSigExtMode::wseWrap, TWLSigExtMode::wseZeroPad, TWLSigExtMode::wseSymmetric}) {
    for (int32_t p : {1, 3, 7}) {
      const std::vector<double> x = RandomData(32), y = RandomData(32);
      TWavelet1D w(nullptr);
      w.SetOrder(p);
      w.SetSigExtMode(mode);
      Load(w, x);
      w.SingleStep(false);
      const std::vector<double> fx = Values(w);
      Load(w, y);
      w.SingleStep(true);
      const std::vector<double> fty = Values(w);
      double a = 0, b = 0;
      for (std::size_t i = 0; i < 32; ++i) {
        a += fx[i] * y[i];
        b += x[i] * fty[i];
      }
      EXPECT_NEAR(a, b, 1e-13) << static_cast<int>(mode) << " order " << p;
    }
  }
}

TEST(Wavelet, InverseOfUnitValueGivesAWavelet) {
  TWavelet1D w(nullptr);
  w.SetNumData(256);
  w.SetDataVal(6, 1.0);
  w.InverseTransform(10);  // stops at block length 256 after 8 steps
  const std::vector<double> shape = Values(w);
  double e = 0;
  for (double v : shape) e += v * v;
  EXPECT_NEAR(e, 1.0, 1e-14);
  w.Clear();
  w.SetDataVal(6, 1.0);
  w.InverseTransform(8);
  EXPECT_EQ(Values(w), shape);
  // Coefficient 6 is a detail coefficient (positions 5..8 hold the details of the step on
  // the first 8 values): its shape, like every wavelet, sums to 0.
  double s0 = 0;
  for (double v : shape) s0 += v;
  EXPECT_NEAR(s0, 0.0, 1e-14);
  w.Transform(8);
  for (int32_t i = 1; i <= 256; ++i) EXPECT_NEAR(w.GetDataVal(i), i == 6 ? 1.0 : 0.0, 1e-14);
}

TEST(Wavelet, PartialStepOnABlock) {
  TWaveletProbe w(nullptr);
  w.SetNumData(16);
  const std::vector<double> x = RandomData(16);
  Load(w, x);
  w.PartialWLT(8, 4, false);  // values 5..12
  const std::vector<double> ref =
      DirectForwardStep(std::vector<double>(x.begin() + 4, x.begin() + 12), w.CoeffsLP(), TWLSigExtMode::wseWrap);
  const std::vector<double> y = Values(w);
  for (std::size_t i = 0; i < 16; ++i) {
    if (i < 4 || i >= 12) {
      EXPECT_EQ(y[i], x[i]);
    } else {
      EXPECT_NEAR(y[i], ref[i - 4], 1e-15);
    }
  }
  // Blocks outside the data and blocks of one value do nothing.
  Load(w, x);
  w.PartialWLT(8, 12, false);
  w.PartialWLT(1, 0, false);
  w.PartialWLT(8, -1, false);
  EXPECT_EQ(Values(w), x);
}

TEST(Wavelet, BaselineKernelGivesIdenticalResults) {
  for (int32_t p : {1, 2, 3, 10, 30}) {
    const std::vector<double> x = RandomData(1024);
    std::vector<double> out[2];
    for (int pass = 0; pass < 2; ++pass) {
      dispatch::SetPortableOnly(pass == 1);
      TWavelet1D w(nullptr);
      w.SetOrder(p);
      Load(w, x);
      w.Transform(10);
      out[pass] = Values(w);
      for (TWLSigExtMode mode : {TWLSigExtMode::wseWrap, TWLSigExtMode::wseZeroPad, TWLSigExtMode::wseSymmetric}) {
        w.SetSigExtMode(mode);
        Load(w, x);
        w.InverseTransform(10);
        const std::vector<double> inv = Values(w);
        out[pass].insert(out[pass].end(), inv.begin(), inv.end());
      }
    }
    dispatch::SetPortableOnly(false);
    EXPECT_EQ(out[0], out[1]) << "order " << p;
  }
}
