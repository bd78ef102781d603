// Smoothing, Savitzky-Golay derivatives, sinc kernels and Chebyshev filters.
// Reference values: tests/data/math/analysis_savgol.txt and analysis_cheb.txt, computed
// with mpmath at 40 digits by tests/data/math/analysis_refs.py (least-squares projection
// for the Savitzky-Golay weights; bilinear-transformed analog prototypes for the
// Chebyshev and Butterworth responses).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <limits>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "internal/QYR_cpudispatch.h"
#include "math/QYR_math2.h"
#include "math/QYR_matrix.h"
#include "math/QYR_vector.h"
#include "platform/SysUtils.h"
#include "tests/support/exception_message.h"
#include "tests/math/fill.h"

using namespace qyr;

namespace {

std::vector<double> GetVec(const TVector& V) {
  std::vector<double> r;
  for (int32_t i = 1; i <= V.NrOfElem(); ++i) r.push_back(V.GetVal(i));
  return r;
}
std::vector<std::vector<double>> ReadTable(const std::string& name) {
  std::ifstream in(std::string(QYR_TEST_DATA_DIR) + "/math/" + name);
  EXPECT_TRUE(in.good()) << name;
  std::vector<std::vector<double>> rows;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream ls(line);
    std::vector<double> row;
    double v;
    while (ls >> v) row.push_back(v);
    rows.push_back(row);
  }
  return rows;
}
using TSmoother = void (*)(TVector*, int32_t, int32_t, TVector*, int32_t);

}  // namespace

TEST(Smoothing, MovingFiltersOnSmallCases) {
  TVector src(nullptr), dst(nullptr);
  qyrtest::SetVec(src, {1, 2, 3, 4, 5, 6, 7});
  dst.Resize(7);
  MovingAverageSmooth(&src, 1, 7, &dst, 3);
  EXPECT_EQ(GetVec(dst), (std::vector<double>{2, 2, 3, 4, 5, 6, 6}));

  qyrtest::SetVec(src, {1, 1, 9, 1, 1});
  dst.Resize(5);
  MovingMedianSmooth(&src, 1, 5, &dst, 3);
  EXPECT_EQ(GetVec(dst), (std::vector<double>{1, 1, 1, 1, 1}));

  // Triangular weights 1, 2, 3, 2, 1 over 9: centre 5 of 0 0 9 0 0 ... gives 3.
  qyrtest::SetVec(src, {0, 0, 0, 0, 9, 0, 0, 0, 0});
  dst.Resize(9);
  WeightedAverageSmooth(&src, 1, 9, &dst, 5);
  EXPECT_EQ(GetVec(dst), (std::vector<double>{1, 1, 1, 2, 3, 2, 1, 1, 1}));
}

TEST(Smoothing, RangeIsMovedToTheStartAndEdgesRepeat) {
  TVector src(nullptr), dst(nullptr);
  qyrtest::SetVec(src, {100, 100, 1, 2, 3, 4, 5, 6, 100});
  dst.Resize(9);
  dst.Fill(-1);
  // Reversed bounds are exchanged; the result for 3..8 lands at 1..6.
  MovingAverageSmooth(&src, 8, 3, &dst, 3);
  EXPECT_EQ(GetVec(dst), (std::vector<double>{2, 2, 3, 4, 5, 5, -1, -1, -1}));
  // A destination shorter than the range keeps only what fits.
  TVector small(nullptr);
  small.Resize(2);
  MovingAverageSmooth(&src, 3, 8, &small, 3);
  EXPECT_EQ(GetVec(small), (std::vector<double>{2, 2}));
  // Smoothing a vector into itself reads the original values throughout.
  for (TSmoother f : {MovingAverageSmooth, MovingMedianSmooth}) {
    qyrtest::SetVec(src, {100, 100, 1, 2, 3, 4, 5, 6, 100});
    f(&src, 3, 8, &src, 3);
    EXPECT_EQ(GetVec(src), (std::vector<double>{2, 2, 3, 4, 5, 5, 5, 6, 100}));
  }
}

TEST(Smoothing, EveryStoreAndTheEndNotifyTheDestination) {
  // 1..7 with W = 3: five centres and one edge value at either end, then the final
  // notification.
  TVector src(nullptr), dst(nullptr);
  qyrtest::SetVec(src, {1, 2, 3, 4, 5, 6, 7});
  dst.Resize(7);
  for (TSmoother f : {MovingAverageSmooth, MovingMedianSmooth, WeightedAverageSmooth}) {
    // From zeros, so that every store changes its element.
    dst.Fill(0);
    int calls = 0;
    dst.OnChange = [&](TObject*) { ++calls; };
    f(&src, 1, 7, &dst, 3);
    dst.OnChange = nullptr;
    EXPECT_EQ(calls, 8);
  }
}

TEST(Smoothing, MedianFilterMatchesSortedWindows) {
  SetRandSeed(7);
  std::vector<double> x(400);
  for (double& v : x) v = std::floor(Random() * 20.0);  // many ties
  TVector src(nullptr), dst(nullptr);
  qyrtest::SetVec(src, x);
  dst.Resize(400);
  for (int32_t W : {3, 5, 11, 25}) {
    MovingMedianSmooth(&src, 1, 400, &dst, W);
    const int32_t h = W / 2;
    for (int32_t e = h; e < 400 - h; ++e) {
      std::vector<double> w(x.begin() + e - h, x.begin() + e + h + 1);
      std::nth_element(w.begin(), w.begin() + h, w.end());
      ASSERT_EQ(dst.GetVal(e + 1), w[static_cast<std::size_t>(h)]) << "W " << W << " centre " << e;
    }
  }
  // A value that is not a number makes the median of the windows it reaches NaN and
  // leaves the others unaffected.
  src.SetVal(200, std::nan(""));
  MovingMedianSmooth(&src, 1, 400, &dst, 5);
  for (int32_t e = 2; e < 398; ++e) {
    if (e >= 197 && e <= 201) {
      EXPECT_TRUE(std::isnan(dst.GetVal(e + 1))) << e;
      continue;
    }
    std::vector<double> w(x.begin() + e - 2, x.begin() + e + 3);
    std::nth_element(w.begin(), w.begin() + 2, w.end());
    ASSERT_EQ(dst.GetVal(e + 1), w[2]) << e;
  }
}

TEST(Smoothing, SavitzkyGolayTablesEqualLeastSquaresWeights) {
  // The rows of the shortest window as the tables hold them.
  const int32_t poly5[14] = {35, 17, 12, -3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  const int32_t deriv5[14] = {7, -2, -1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  for (int i = 0; i < 14; ++i) {
    EXPECT_EQ(GolayPoly[0][i], poly5[i]);
    EXPECT_EQ(Golay2ndDeriv[0][i], deriv5[i]);
  }
  const auto rows = ReadTable("analysis_savgol.txt");
  ASSERT_EQ(rows.size(), 33u);
  for (const auto& r : rows) {
    const int kind = static_cast<int>(r[0]);
    const int W = static_cast<int>(r[1]), h = W / 2;
    if (kind == 1) continue;  // the first derivative has no table
    const int32_t* t = (kind == 0 ? GolayPoly : Golay2ndDeriv)[(W - 5) / 2];
    for (int i = 0; i <= 12; ++i) {
      const double ref = i <= h ? r[static_cast<std::size_t>(2 + h + i)] : 0.0;
      EXPECT_NEAR(static_cast<double>(t[i + 1]) / t[0], ref, 1e-15) << "kind " << kind << " W " << W << " i " << i;
    }
  }
}

TEST(Smoothing, SavitzkyGolayRoutinesApplyTheWeights) {
  const auto rows = ReadTable("analysis_savgol.txt");
  SetRandSeed(11);
  const int32_t n = 80;
  std::vector<double> x(n);
  for (double& v : x) v = Random() * 10.0 - 5.0;
  TVector src(nullptr), dst(nullptr);
  qyrtest::SetVec(src, x);
  dst.Resize(n);
  const TSmoother routines[3] = {PolynomialSmooth, FirstDeriv, SecondDeriv};
  for (const auto& r : rows) {
    const int kind = static_cast<int>(r[0]);
    const int W = static_cast<int>(r[1]), h = W / 2;
    routines[kind](&src, 1, n, &dst, W);
    for (int e = h; e < n - h; ++e) {
      double ref = 0.0;
      for (int j = -h; j <= h; ++j) ref += r[static_cast<std::size_t>(2 + h + j)] * x[static_cast<std::size_t>(e + j)];
      ASSERT_NEAR(dst.GetVal(e + 1), ref, 1e-12) << "kind " << kind << " W " << W << " centre " << e;
    }
    // Edges repeat the first and the last computed values.
    EXPECT_EQ(dst.GetVal(1), dst.GetVal(h + 1));
    EXPECT_EQ(dst.GetVal(n), dst.GetVal(n - h));
  }
}

TEST(Smoothing, VectorKernelsGiveThePortableValuesBitForBit) {
  // The window routines compute their values with vector kernels where the processor has
  // them; every value must be the portable code's, bit for bit (signs of zero included;
  // any not-a-number for a not-a-number).  Ranges from the shortest possible to beyond two
  // blocks of 4096 centres, with lengths that leave every remainder of the vector width,
  // starting at the first element or inside the source (unaligned), written into a new
  // vector, into the source itself and into a vector with a listener (the stores one by
  // one).  The Savitzky-Golay values are also each sum divided by the divisor.
  const int32_t n = 8300;
  std::vector<double> x(n);
  SetRandSeed(23);
  for (double& v : x) v = (Random() - 0.5) * std::pow(10.0, Random(7) - 3);
  for (int32_t i = 100; i < 140; ++i) x[static_cast<std::size_t>(i)] = (i % 3 == 0) ? -0.0 : 0.0;
  x[5000] = 1e308;
  x[5001] = 1e308;  // sums that overflow
  x[6000] = std::numeric_limits<double>::infinity();
  x[7000] = std::numeric_limits<double>::quiet_NaN();
  x[7002] = 4.9e-324;  // the smallest subnormal
  auto same = [](double a, double b) {
    if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
    uint64_t ua = 0, ub = 0;
    std::memcpy(&ua, &a, sizeof a);
    std::memcpy(&ub, &b, sizeof b);
    return ua == ub;
  };
  struct TKind {
    const char* Name;
    TSmoother Run;
    std::vector<int32_t> Windows;
  };
  const TKind kinds[] = {{"average", MovingAverageSmooth, {3, 5, 9, 31}},
                         {"weighted", WeightedAverageSmooth, {3, 11, 27}},
                         {"Savitzky-Golay", PolynomialSmooth, {5, 7, 11, 13, 25}},
                         {"first derivative", FirstDeriv, {5, 11, 25}},
                         {"second derivative", SecondDeriv, {5, 11, 25}}};
  // mode 0: a quiet vector; 1: the source itself; 2: a vector with a listener.  The
  // vectors are made once (fresh memory is slow to touch on some machines).
  TVector src(nullptr), dst(nullptr), heard(nullptr);
  src.Resize(n);
  dst.Resize(n);
  heard.Resize(n);
  heard.OnChange = [](TObject*) {};
  // kernel 0: the processor's; 1: the portable one; 2: AVX2 on a processor with wider ones.
  const bool wider = dispatch::Has(dispatch::TCpuFeature::cfAVX512);
  auto run = [&](const TKind& k, int32_t W, int32_t first, int32_t len, int mode, int kernel) {
    const bool before = dispatch::SetPortableOnly(kernel == 1);
    if (kernel == 2) dispatch::SetFeatureOff(dispatch::TCpuFeature::cfAVX512, true);
    for (int32_t i = 1; i <= n; ++i) src.SetVal(i, x[static_cast<std::size_t>(i - 1)]);
    TVector* d = mode == 0 ? &dst : mode == 1 ? &src : &heard;
    if (mode != 1) d->Fill(-7);
    k.Run(&src, first, first + len - 1, d, W);
    if (kernel == 2) dispatch::SetFeatureOff(dispatch::TCpuFeature::cfAVX512, false);
    dispatch::SetPortableOnly(before);
    std::vector<double> r(static_cast<std::size_t>(n));
    for (int32_t i = 1; i <= n; ++i) r[static_cast<std::size_t>(i - 1)] = d->GetVal(i);
    return r;
  };
  for (const TKind& k : kinds)
    for (int32_t W : k.Windows) {
      const int32_t h = W / 2;
      for (int32_t len : {W + 1, W + 2, W + 3, W + 12, 4096 + 2 * h - 1, 4096 + 2 * h, 4096 + 2 * h + 5, 8192 + 2 * h + 7})
        for (int32_t first : {1, 4})
          for (int mode : {0, 1, 2}) {
            const std::vector<double> plain = run(k, W, first, len, mode, 1);
            for (int kernel : {0, 2}) {
              if (kernel == 2 && !wider) continue;
              const std::vector<double> fast = run(k, W, first, len, mode, kernel);
              int32_t differ = 0;
              for (std::size_t i = 0; i < plain.size(); ++i) differ += !same(plain[i], fast[i]);
              ASSERT_EQ(differ, 0) << k.Name << " W " << W << " length " << len << " first " << first << " mode "
                                   << mode << " kernel " << kernel;
            }
          }
    }
  // The Savitzky-Golay smoothing in the order of its formula, divided (not multiplied by
  // a reciprocal): c0 x(e) + c1 (x(e+1) + x(e-1)) + ..., then / divisor.
  for (int32_t W : {5, 11, 25}) {
    const int32_t h = W / 2, len = 300;
    const int32_t* row = GolayPoly[(W - 5) / 2];
    const std::vector<double> got = run(kinds[2], W, 1, len, 0, 0);
    for (int32_t e = h; e < len - h; ++e) {
      const double* p = x.data() + e;
      double s = row[1] * p[0];
      for (int32_t i = 1; i <= h; ++i) s += row[i + 1] * (p[i] + p[-i]);
      ASSERT_TRUE(same(got[static_cast<std::size_t>(e)], s / row[0])) << "W " << W << " centre " << e;
    }
  }
}

TEST(Smoothing, PolynomialsArePreservedInTheInterior) {
  const int32_t n = 60;
  std::vector<double> line(n), parab(n), lin3(n), sq(n);
  for (int32_t i = 1; i <= n; ++i) {
    line[static_cast<std::size_t>(i - 1)] = 2.5 * i - 7;
    parab[static_cast<std::size_t>(i - 1)] = 0.3 * i * i - 2 * i + 1;
    lin3[static_cast<std::size_t>(i - 1)] = 3.0 * i;
    sq[static_cast<std::size_t>(i - 1)] = static_cast<double>(i) * i;
  }
  TVector a(nullptr), b(nullptr), c(nullptr), d(nullptr), dst(nullptr);
  qyrtest::SetVec(a, line);
  qyrtest::SetVec(b, parab);
  qyrtest::SetVec(c, lin3);
  qyrtest::SetVec(d, sq);
  dst.Resize(n);
  for (int32_t W = 5; W <= 25; W += 2) {
    const int32_t h = W / 2;
    PolynomialSmooth(&a, 1, n, &dst, W);
    for (int32_t e = h + 1; e <= n - h; ++e) ASSERT_NEAR(dst.GetVal(e), line[static_cast<std::size_t>(e - 1)], 1e-10);
    PolynomialSmooth(&b, 1, n, &dst, W);
    for (int32_t e = h + 1; e <= n - h; ++e) ASSERT_NEAR(dst.GetVal(e), parab[static_cast<std::size_t>(e - 1)], 1e-9);
    FirstDeriv(&c, 1, n, &dst, W);
    for (int32_t e = 1; e <= n; ++e) ASSERT_NEAR(dst.GetVal(e), 3.0, 1e-12);
    SecondDeriv(&d, 1, n, &dst, W);
    for (int32_t e = h + 1; e <= n - h; ++e) ASSERT_NEAR(dst.GetVal(e), 2.0, 1e-9);
  }
}

TEST(Smoothing, ErrorsComeInTheirOrderAndWriteNothing) {
  TVector src(nullptr), dst(nullptr);
  qyrtest::SetVec(src, std::vector<double>(40, 1.0));
  dst.Resize(40);
  dst.Fill(-3);
  struct TCase {
    TSmoother f;
    const char* name;
    bool golay;
  };
  const TCase cases[] = {{MovingAverageSmooth, "MovingAverageSmooth", false},
                         {MovingMedianSmooth, "MovingMedianSmooth", false},
                         {WeightedAverageSmooth, "WeightedAverageSmooth", false},
                         {PolynomialSmooth, "PolynomialSmooth", true},
                         {FirstDeriv, "FirstDeriv", true},
                         {SecondDeriv, "SecondDeriv", true}};
  for (const TCase& c : cases) {
    const std::string n = c.name;
    const std::string what = c.golay ? "polynomial" : "smoothing window";
    EXPECT_EQ(MessageOf<EQYRMath2Error>([&] { c.f(nullptr, 1, 40, &dst, 5); }), n + ": either SourceVec or DestVec is undefined");
    EXPECT_EQ(MessageOf<EQYRMath2Error>([&] { c.f(&src, 1, 40, nullptr, 5); }), n + ": either SourceVec or DestVec is undefined");
    const std::string range = n == "FirstDeriv" ? "calculation" : "smoothing";
    const std::string len = c.golay ? "the length of the polynomial" : "the length of the smoothing windows";
    EXPECT_EQ(MessageOf<EQYRMath2Error>([&] { c.f(&src, 3, 6, &dst, 5); }),
              n + ": specified range for " + range + " is smaller than " + len);
    EXPECT_EQ(MessageOf<EQYRMath2Error>([&] { c.f(&src, 1, 40, &dst, -3); }), n + ": length of " + what + " is out of range");
    EXPECT_EQ(MessageOf<EQYRMath2Error>([&] { c.f(&src, 1, 40, &dst, 4); }),
              n + (c.golay ? ": length of polynomial is out of range" : ": length of smoothing window must be odd"));
    if (c.golay) {
      EXPECT_EQ(MessageOf<EQYRMath2Error>([&] { c.f(&src, 1, 40, &dst, 27); }), n + ": length of polynomial is out of range");
      EXPECT_EQ(MessageOf<EQYRMath2Error>([&] { c.f(&src, 1, 40, &dst, 3); }), n + ": length of polynomial is out of range");
    } else {
      EXPECT_EQ(MessageOf<EQYRMath2Error>([&] { c.f(&src, 1, 40, &dst, 2); }), n + ": length of smoothing window is out of range");
    }
  }
  for (int32_t i = 1; i <= 40; ++i) ASSERT_EQ(dst.GetVal(i), -3.0);
}

TEST(SincKernels, LowPassHighPassBandKernels) {
  TDoubleArray k;
  CalcSincLPKernel(5, 0.0, 0, k);
  EXPECT_EQ(k, (TDoubleArray{0, 0, 0, 0, 0}));
  TDoubleArray a, b;
  CalcSincLPKernel(31, 0.7, 1, a);
  CalcSincLPKernel(31, 0.5, 1, b);
  EXPECT_EQ(a, b);  // above 0.5 acts as 0.5

  for (int32_t win : {0, 1, 2}) {
    CalcSincLPKernel(41, 0.1, win, k);
    double s = 0;
    for (double v : k) s += v;
    EXPECT_NEAR(s, 1.0, 1e-14);
    // Element m = N div 2 + 1 is the centre: symmetric around it.
    for (int i = 0; i < 20; ++i) EXPECT_NEAR(k[static_cast<std::size_t>(i)], k[static_cast<std::size_t>(40 - i)], 1e-15);
    CalcSincHPKernel(41, 0.1, win, k);
    s = 0;
    for (double v : k) s += v;
    EXPECT_NEAR(s, 0.0, 1e-14);
  }
  // Windowed values against the formula (Blackman, N = 9, CutOff 0.2, before scaling).
  CalcSincLPKernel(9, 0.2, 2, k);
  std::vector<double> raw(9);
  double s = 0;
  for (int i = 1; i <= 9; ++i) {
    const double w = 2 * std::numbers::pi * 0.2;
    double v = i == 5 ? w : std::sin(w * (i - 5)) / (i - 5);
    v *= 0.42 - 0.5 * std::cos(2 * std::numbers::pi * i / 10) + 0.08 * std::cos(4 * std::numbers::pi * i / 10);
    raw[static_cast<std::size_t>(i - 1)] = v;
    s += v;
  }
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(k[static_cast<std::size_t>(i)], raw[static_cast<std::size_t>(i)] / s, 1e-15);

  // Band-stop = low-pass(lo) + high-pass(hi); band-pass is its complement; the order of
  // the cut-offs does not matter; the vector forms equal the array forms.
  TDoubleArray lp, hp, bs, bp, bs2;
  CalcSincLPKernel(33, 0.1, 1, lp);
  CalcSincHPKernel(33, 0.3, 1, hp);
  CalcSincBSKernel(33, 0.3, 0.1, 1, bs);
  CalcSincBSKernel(33, 0.1, 0.3, 1, bs2);
  CalcSincBPKernel(33, 0.1, 0.3, 1, bp);
  EXPECT_EQ(bs, bs2);
  for (int i = 0; i < 33; ++i) {
    EXPECT_NEAR(bs[static_cast<std::size_t>(i)], lp[static_cast<std::size_t>(i)] + hp[static_cast<std::size_t>(i)], 1e-16);
    EXPECT_NEAR(bp[static_cast<std::size_t>(i)], (i == 16 ? 1.0 : 0.0) - bs[static_cast<std::size_t>(i)], 1e-16);
  }
  TVector kv(nullptr);
  TVector* kp = &kv;
  CalcSincBPKernel(33, 0.1, 0.3, 1, kp);
  EXPECT_EQ(GetVec(kv), bp);
  CalcSincHPKernel(33, 0.3, 1, &kv);
  EXPECT_EQ(GetVec(kv), hp);
  // Negative lengths give an empty array and leave a vector alone.
  CalcSincLPKernel(-4, 0.1, 0, k);
  EXPECT_TRUE(k.empty());
  CalcSincLPKernel(-4, 0.1, 0, &kv);
  EXPECT_EQ(kv.NrOfElem(), 33);
}

TEST(SincKernels, MovingKernelFilterRepeatsTheRangeEnds) {
  TVector src(nullptr), dst(nullptr), ker(nullptr);
  qyrtest::SetVec(src, {9, 1, 2, 3, 4, 5, 9});
  qyrtest::SetVec(ker, {1, 10, 100});
  dst.Resize(2);
  // Range 2..6: padded 1 1 2 3 4 5 5; out[b] = sum x[b + e - 1] * k[e].
  MovingKernelFilter(&src, 2, 6, &dst, &ker);
  EXPECT_EQ(dst.NrOfElem(), 7);  // resized to the source's length
  EXPECT_EQ(GetVec(dst), (std::vector<double>{1 + 10 + 200, 1 + 20 + 300, 2 + 30 + 400, 3 + 40 + 500, 4 + 50 + 500, 0, 0}));
  EXPECT_EQ(MessageOf<EQYRMath2Error>([&] { MovingKernelFilter(&src, 2, 4, &dst, &ker); }),
            "MovingKernelfilter: specified range for smoothing is smaller than the length of the kernel");
  EXPECT_EQ(MessageOf<EQYRMath2Error>([&] { MovingKernelFilter(&src, 1, 7, &dst, nullptr); }),
            "MovingKernelfilter: SourceVec, DestVec and/or FilterKernel is undefined");
}

namespace {
// |H(f)|^2 of y[k] = A0 x[k] + sum a_j x[k-j] + b_j y[k-j].
double Response2(double A0, const TMatrix& C, double f) {
  const std::complex<double> z1 = std::polar(1.0, -2 * std::numbers::pi * f);
  std::complex<double> num = A0, den = 1.0, zj = 1.0;
  for (int32_t j = 1; j <= C.NrOfRows(); ++j) {
    zj *= z1;
    num += C.GetVal(1, j) * zj;
    den -= C.GetVal(2, j) * zj;
  }
  return std::norm(num / den);
}
}  // namespace

TEST(Chebyshev, ResponseMatchesTheAnalogPrototype) {
  const auto rows = ReadTable("analysis_cheb.txt");
  ASSERT_EQ(rows.size(), 7u);
  for (const auto& r : rows) {
    const int32_t np = static_cast<int32_t>(r[0]);
    const bool hp = r[1] != 0;
    double A0 = 0;
    TMatrix C(nullptr);
    CalcChebFilterCoeffs(np, hp, r[2], r[3], A0, &C);
    ASSERT_EQ(C.NrOfColumns(), 2);
    ASSERT_EQ(C.NrOfRows(), np);
    for (std::size_t i = 4; i + 1 < r.size(); i += 2)
      EXPECT_NEAR(Response2(A0, C, r[i]), r[i + 1], 2e-8 * std::max(1.0, r[i + 1]))
          << "poles " << np << " hp " << hp << " fc " << r[2] << " ripple " << r[3] << " f " << r[i];
    // Unit gain in the pass band: (sum a) / (1 - sum b) with the signs of the band edge.
    double sa = A0, sb = 0;
    for (int32_t j = 1; j <= np; ++j) {
      const double s = hp && j % 2 ? -1.0 : 1.0;
      sa += s * C.GetVal(1, j);
      sb += s * C.GetVal(2, j);
    }
    EXPECT_NEAR(sa / (1 - sb), 1.0, 1e-9);
  }
}

TEST(Chebyshev, DesignRefusesWhatItCannotHold) {
  double A0 = 0;
  TMatrix C(nullptr);
  auto msg = [&](int32_t np, double fc, double ripple) {
    return MessageOf<EQYRMath2Error>([&] { CalcChebFilterCoeffs(np, false, fc, ripple, A0, &C); });
  };
  EXPECT_EQ(msg(3, 0.1, 0), "CalcChebFilterCoeffs: NPoles must be even");
  EXPECT_EQ(msg(3, 0.9, 50), "CalcChebFilterCoeffs: NPoles must be even");
  EXPECT_EQ(msg(4, 0.9, 50), "CalcChebFilterCoeffs: invalid Ripple value");
  EXPECT_EQ(msg(4, 0.1, -1), "CalcChebFilterCoeffs: invalid Ripple value");
  EXPECT_EQ(msg(4, 0.6, 0), "CalcChebFilterCoeffs: invalid cutoff frequency");
  // The sound form: more poles than the working arrays hold, and the singular cut-offs.
  EXPECT_EQ(msg(22, 0.1, 0), "CalcChebFilterCoeffs: NPoles must lie between 2 and 20");
  EXPECT_EQ(msg(0, 0.1, 0), "CalcChebFilterCoeffs: NPoles must lie between 2 and 20");
  EXPECT_EQ(msg(4, 0.0, 0), "CalcChebFilterCoeffs: invalid cutoff frequency");
  EXPECT_EQ(msg(4, 0.5, 0), "CalcChebFilterCoeffs: invalid cutoff frequency");
  EXPECT_EQ(msg(4, std::nan(""), 0), "CalcChebFilterCoeffs: invalid cutoff frequency");
  EXPECT_NO_THROW(CalcChebFilterCoeffs(20, true, 0.45, 29, A0, &C));
  EXPECT_EQ(C.NrOfRows(), 20);
}

TEST(Chebyshev, ZeroPhaseFilterKeepsConstantsAndSinusoidsInPlace) {
  double A0 = 0;
  TMatrix C(nullptr);
  CalcChebFilterCoeffs(4, false, 0.1, 0.5, A0, &C);
  const int32_t n = 400;
  TVector src(nullptr), dst(nullptr);
  src.Resize(n);
  src.Fill(3.0);
  dst.Resize(n);
  dst.Fill(-1);
  ChebychevFilter(&src, 1, n, &dst, A0, &C);
  for (int32_t e = 100; e <= 300; ++e) ASSERT_NEAR(dst.GetVal(e), 3.0, 1e-6);
  // A slow sine passes without phase shift; only First..Last is written.
  for (int32_t i = 1; i <= n; ++i) src.SetVal(i, std::sin(2 * std::numbers::pi * 0.01 * i));
  dst.Fill(-1);
  ChebychevFilter(&src, 150, n, &dst, A0, &C);
  EXPECT_EQ(dst.GetVal(149), -1.0);
  const double g2 = Response2(A0, C, 0.01);
  for (int32_t e = 150; e <= 300; ++e) ASSERT_NEAR(dst.GetVal(e), g2 * src.GetVal(e), 1e-6);
  EXPECT_THROW(ChebychevFilter(&src, 1, n, nullptr, A0, &C), EQYRMath2Error);
}

TEST(Chebyshev, ZeroPhaseFilterFollowsTheRecursionLiterally) {
  // The forward and backward recursions written out with p = NP + 1 leading zeros: the
  // signal is read from element 1 on, past Last as far as the source reaches (elements
  // beyond it count as 0); only First..Last is stored, at the source's positions.
  double A0 = 0;
  TMatrix C(nullptr);
  CalcChebFilterCoeffs(6, true, 0.2, 2, A0, &C);
  const int32_t n = 60, First = 7, Last = 50, NP = 6, p = NP + 1, total = Last + 2 * p;
  TVector src(nullptr), dst(nullptr);
  SetRandSeed(5);
  src.Resize(n);
  for (int32_t i = 1; i <= n; ++i) src.SetVal(i, Random() * 4 - 2);
  dst.Resize(Last + 3);
  dst.Fill(-9);
  ChebychevFilter(&src, First, Last, &dst, A0, &C);
  auto x = [&](int32_t i) { return i >= 1 && i <= n ? src.GetVal(i) : 0.0; };
  std::vector<double> y1(static_cast<std::size_t>(total + NP + 2), 0.0), y2(y1.size(), 0.0);
  for (int32_t k = 1; k <= total; ++k) {
    double s = A0 * x(k - p);
    for (int32_t j = 1; j <= NP; ++j) {
      s += C.GetVal(1, j) * x(k - j - p);
      if (k - j >= 1) s += C.GetVal(2, j) * y1[static_cast<std::size_t>(k - j)];
    }
    y1[static_cast<std::size_t>(k)] = s;
  }
  for (int32_t k = total; k >= 1; --k) {
    double s = A0 * y1[static_cast<std::size_t>(k)];
    for (int32_t j = 1; j <= NP && k + j <= total; ++j)
      s += C.GetVal(1, j) * y1[static_cast<std::size_t>(k + j)] + C.GetVal(2, j) * y2[static_cast<std::size_t>(k + j)];
    y2[static_cast<std::size_t>(k)] = s;
  }
  for (int32_t e = 1; e <= Last + 3; ++e) {
    const double want = e >= First && e <= Last ? y2[static_cast<std::size_t>(e + p)] : -9.0;
    ASSERT_NEAR(dst.GetVal(e), want, 1e-12) << e;
  }
  // The elements after Last take part: changing one changes the stored values.
  const double before = dst.GetVal(Last);
  src.SetVal(Last + 2, 100.0);
  ChebychevFilter(&src, First, Last, &dst, A0, &C);
  EXPECT_NE(dst.GetVal(Last), before);
}

TEST(Filters, StoresWithAndWithoutAListenerGiveTheSameVector) {
  // Without a change handler the filters store their values in blocks; with one, element
  // by element with a notification each.  Both must leave the same vector, for ranges
  // longer than the blocks, starting inside the source, into destinations that are
  // longer than the range (the rest untouched) or shorter (the values that do not fit
  // dropped).
  const int32_t n = 9000;
  TVector src(nullptr), kernel(nullptr);
  src.Resize(n);
  SetRandSeed(17);
  for (int32_t i = 1; i <= n; ++i) src.SetVal(i, std::sin(0.003 * i) + Random() - 0.5);
  CalcSincLPKernel(31, 0.1, 1, &kernel);
  double A0 = 0;
  TMatrix C(nullptr);
  CalcChebFilterCoeffs(4, false, 0.1, 0.5, A0, &C);
  struct TCase {
    const char* Name;
    std::function<void(TVector*)> Run;
    int32_t Stores;  // element stores of the run on a long destination
  };
  const TCase cases[] = {
      {"average", [&](TVector* d) { MovingAverageSmooth(&src, 5, 8700, d, 7); }, 8696},
      {"median", [&](TVector* d) { MovingMedianSmooth(&src, 5, 8700, d, 7); }, 8696},
      {"weighted", [&](TVector* d) { WeightedAverageSmooth(&src, 5, 8700, d, 9); }, 8696},
      {"Savitzky-Golay", [&](TVector* d) { PolynomialSmooth(&src, 5, 8700, d, 11); }, 8696},
      {"first derivative", [&](TVector* d) { FirstDeriv(&src, 5, 8700, d, 11); }, 8696},
      {"second derivative", [&](TVector* d) { SecondDeriv(&src, 5, 8700, d, 11); }, 8696},
      {"kernel", [&](TVector* d) { MovingKernelFilter(&src, 5, 8700, d, &kernel); }, 8696},
      {"Chebyshev", [&](TVector* d) { ChebychevFilter(&src, 5, 8700, d, A0, &C); }, 8696},
  };
  for (const TCase& c : cases)
    for (int32_t size : {n, 5000}) {
      TVector quiet(nullptr), heard(nullptr);
      quiet.Resize(size);
      heard.Resize(size);
      quiet.Fill(-7);
      heard.Fill(-7);
      int calls = 0;
      heard.OnChange = [&](TObject*) { ++calls; };
      c.Run(&quiet);
      c.Run(&heard);
      heard.OnChange = nullptr;
      EXPECT_EQ(GetVec(quiet), GetVec(heard)) << c.Name << " " << size;
      EXPECT_FALSE(quiet.IsEmpty()) << c.Name;
      if (size == n) {
        EXPECT_EQ(calls, c.Stores + 1) << c.Name;  // every store and the final notification
      }
    }
}
