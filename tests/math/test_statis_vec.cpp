// Statistical tests on vectors, the kernel density estimate and PLS model comments.
// Reference values computed with mpmath at 40 digits from the textbook formulas
// (tests/data/math/stat_reference_tests.py) or, where noted, with the standard
// definitions in double precision.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <unistd.h>
#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <vector>

#include "base/QYR_dstruct.h"
#include "math/QYR_math1.h"
#include "math/QYR_statis.h"
#include "math/QYR_vector.h"
#include "platform/Classes.h"
#include "tests/math/distrib_reference.h"
#include "tests/math/fill.h"

using namespace qyr;

namespace {
template <class Fn>
void ExpectMessage(Fn fn, const char* msg) {
  try {
    fn();
    ADD_FAILURE() << "no exception: " << msg;
  } catch (const EQYRStatisError& e) {
    EXPECT_EQ(e.Message(), msg);
  }
}
}  // namespace

TEST(OutlierTests, DeanDixon) {
  TVector v(nullptr);
  double stat;
  qyrtest::SetVec(v, {3, 100, 1, 2, 4});  // sorted 1, 2, 3, 4, 100: rHigh = 96/99
  EXPECT_EQ(DeanDixonTest(&v, TSignifLevelEx::Dot002, stat), 2);
  EXPECT_NEAR(stat, 96.0 / 99.0, 1e-15);
  EXPECT_EQ(v.GetVal(1), 3.0);  // the caller's vector is not sorted
  qyrtest::SetVec(v, {-50, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10});  // n = 11: r21 of the low end
  EXPECT_EQ(DeanDixonTest(&v, TSignifLevelEx::Dot010, stat), 1);
  EXPECT_NEAR(stat, (2.0 + 50.0) / (9.0 + 50.0), 1e-15);
  qyrtest::SetVec(v, {5, 5, 5, 5, 5});
  EXPECT_EQ(DeanDixonTest(&v, TSignifLevelEx::Dot050, stat), 0);
  EXPECT_EQ(stat, 0.0);
  qyrtest::SetVec(v, {1, 2, 3, 4, 5.5});
  EXPECT_EQ(DeanDixonTest(&v, TSignifLevelEx::Dot050, stat), 0);
  qyrtest::SetVec(v, {1, 2});
  ExpectMessage([&] { DeanDixonTest(&v, TSignifLevelEx::Dot050, stat); },
                "DeanDixonTest: number of data points is too low");
  v.Resize(101);
  ExpectMessage([&] { DeanDixonTest(&v, TSignifLevelEx::Dot050, stat); },
                "DeanDixonTest: number of data points is too high");
}

TEST(OutlierTests, Grubbs) {
  TVector v(nullptr);
  double stat = 1.0;
  qyrtest::SetVec(v, {4, 4, 4, 4, 4});
  EXPECT_EQ(GrubbsTest(&v, 0.05, stat), 0);
  EXPECT_EQ(stat, 0.0);
  qyrtest::SetVec(v, {10.1, 9.8, 10.0, 10.3, 9.9, 10.2, 14.5, 10.0, 9.7, 10.1});
  EXPECT_EQ(GrubbsTest(&v, 0.05, stat), 7);
  double m, var;
  v.MeanVar(1, 10, m, var);
  EXPECT_NEAR(stat, (14.5 - m) / std::sqrt(var), 1e-14);
  qyrtest::SetVec(v, {10.1, 9.8, 10.0, 10.3, 9.9, 10.2, 10.5, 10.0, 9.7, 10.1});
  EXPECT_EQ(GrubbsTest(&v, 0.05, stat), 0);
  ExpectMessage([&] { GrubbsTest(&v, 1.0, stat); }, "GrubbsTest: invalid level of significance");
  qyrtest::SetVec(v, {1, 2, 3});
  ExpectMessage([&] { GrubbsTest(&v, 0.05, stat); }, "GrubbsTest: number of data points is too low");
}

TEST(NormalityTests, KolmogorovSmirnovAndLilliefors) {
  // D from its definition, max |i/n - Phi(x_i)|, |(i-1)/n - Phi(x_i)|, computed with erfc
  TVector v(nullptr);
  qyrtest::SetVec(v, {-1.2, 0.3, 0.5, 2.0, -0.4, 0.05, -2.3, 1.1});
  EXPECT_NEAR(PerformKSNormalityTest(&v, false), 0.1449388058383725, 1e-9);
  EXPECT_EQ(v.GetVal(1), -2.3);  // sorted in place
  qyrtest::SetVec(v, {-1.2, 0.3, 0.5, 2.0, -0.4, 0.05, -2.3, 1.1});
  EXPECT_NEAR(PerformLillieforsTest(&v, false), 0.1380891315495606, 1e-9);
  double m, var;
  v.MeanVar(1, 8, m, var);
  EXPECT_NEAR(m, 0.0, 1e-15);  // standardized in place
  EXPECT_NEAR(var, 1.0, 1e-14);
}

TEST(NormalityTests, ShapiroWilk) {
  TVector v(nullptr);
  double W, p;
  // n = 3: W from a = (-sqrt 1/2, 0, sqrt 1/2), exact p = 6/pi (asin sqrt W - asin sqrt 3/4)
  qyrtest::SetVec(v, {4, 1, 2});
  ShapiroWilkTest(&v, 0, W, p);
  EXPECT_NEAR(W, 4.5 / (42.0 / 9.0), 1e-12);
  EXPECT_NEAR(p, 6.0 / M_PI * (std::asin(std::sqrt(W)) - std::asin(std::sqrt(0.75))), 1e-12);
  // expected normal scores look perfectly normal
  const int n = 30;
  v.Resize(n);
  for (int i = 1; i <= n; ++i) v.SetVal(i, nDistriQuantile((i - 0.375) / (n + 0.25)));
  EXPECT_FALSE(ShapiroWilkTest(&v, 0, W, p));
  EXPECT_GT(W, 0.99);
  EXPECT_GT(p, 0.9);
  // strongly skewed data are rejected
  for (int i = 1; i <= n; ++i) v.SetVal(i, std::exp(0.25 * i));
  EXPECT_TRUE(ShapiroWilkTest(&v, 0, W, p));
  EXPECT_LT(p, 0.001);
  // only the first NumData values take part
  v.SetVal(5, 1e6);
  ShapiroWilkTest(&v, 4, W, p);
  EXPECT_LT(std::fabs(W - 1.0), 0.2);
  // normal samples: the test rejects about 5 % of them (Monte Carlo with a fixed seed)
  for (int size : {8, 25}) {
    SetRandSeed(4711 + size);
    int rejected = 0;
    const int runs = 2000;
    v.Resize(size);
    for (int r = 0; r < runs; ++r) {
      for (int i = 1; i <= size; ++i) v.SetVal(i, GRandom());
      rejected += ShapiroWilkTest(&v, 0, W, p);
    }
    EXPECT_NEAR(rejected / double(runs), 0.05, 0.015) << size;
  }
  qyrtest::SetVec(v, {1, 2});
  ExpectMessage([&] { ShapiroWilkTest(&v, 0, W, p); }, "ShapiroWilkTest: number of data points is too low");
  qyrtest::SetVec(v, {2, 2, 2, 2});
  ExpectMessage([&] { ShapiroWilkTest(&v, 0, W, p); }, "ShapiroWilkTest: the data have no variance");
}

TEST(AnalysisOfVariance, OneWay) {
  TVector d(nullptr);
  TIntVector g(nullptr);
  qyrtest::SetVec(d, {6.1, 5.8, 7.0, 6.4, 5.2, 4.9, 5.6, 8.1, 7.7, 8.4, 7.9, 6.0, 5.5});
  const int labels[] = {1, 1, 1, 1, 2, 2, 2, 3, 3, 3, 3, 1, 2};
  g.Resize(13);
  for (int i = 0; i < 13; ++i) g.SetVal(i + 1, labels[i]);
  double ssb, ssw, sst, F;
  int32_t dfb, dfw, dft;
  double p = Anova1F(&d, &g, ssb, ssw, sst, dfb, dfw, dft, F);
  EXPECT_NEAR(ssb, 15.349730769230770507, 1e-11);
  EXPECT_NEAR(ssw, 1.4394999999999998526, 1e-11);
  EXPECT_NEAR(sst, ssb + ssw, 1e-11);
  EXPECT_NEAR(F, 53.316188847623383394, 1e-9);
  EXPECT_NEAR(p, 4.6334486386465400992e-6, 1e-12);
  EXPECT_EQ(dfb, 2);
  EXPECT_EQ(dfw, 10);
  EXPECT_EQ(dft, 12);
  // sentinel results leave the outputs alone
  g.Fill(7);
  F = 99.0;
  EXPECT_EQ(Anova1F(&d, &g, ssb, ssw, sst, dfb, dfw, dft, F), -1.0);
  EXPECT_EQ(F, 99.0);
  for (int i = 1; i <= 13; ++i) g.SetVal(i, i);
  EXPECT_EQ(Anova1F(&d, &g, ssb, ssw, sst, dfb, dfw, dft, F), -2.0);
  qyrtest::SetVec(d, {2, 2, 2, 2});
  g.Resize(4);
  for (int i = 1; i <= 4; ++i) g.SetVal(i, i <= 2 ? 1 : 2);
  EXPECT_EQ(Anova1F(&d, &g, ssb, ssw, sst, dfb, dfw, dft, F), -3.0);
  EXPECT_EQ(F, 0.0);
  qyrtest::SetVec(d, {1, 1, 3, 3});
  EXPECT_EQ(Anova1F(&d, &g, ssb, ssw, sst, dfb, dfw, dft, F), 0.0);
  EXPECT_EQ(F, 1.7e38);
}

TEST(AnalysisOfVariance, PValueOfLargeGroupsIsExactInTheTail) {
  // Three groups of 10^5 values about 1e9 (two degrees of freedom between, 299997
  // within): P(F > f) = (1 + 2f / 299997)^(-299997/2) exactly.  The p-value used to be
  // one less a value near 1 from a series that ran out of steps (20 times 1e-6 off).
  const int32_t n = 300000;
  TVector d(nullptr);
  TIntVector g(nullptr);
  d.Resize(n);
  g.Resize(n);
  for (double shift : {0.004, 0.012}) {
    for (int32_t i = 1; i <= n; ++i) {
      const int32_t group = (i - 1) % 3;
      // Deviations of a fixed uneven pattern, the same in every group, plus the shift.
      d.SetVal(i, 1e9 + std::fmod(0.618033988749895 * i, 1.0) - 0.5 + shift * group);
      g.SetVal(i, group + 1);
    }
    double ssb, ssw, sst, F;
    int32_t dfb, dfw, dft;
    const double p = Anova1F(&d, &g, ssb, ssw, sst, dfb, dfw, dft, F);
    ASSERT_EQ(dfw, n - 3);
    const double want = static_cast<double>(std::exp(-0.5L * dfw * std::log1p(2.0L * F / dfw)));
    EXPECT_NEAR(p, want, 1e-11 * want) << F;
  }
}

TEST(RunsTests, ExactNormalAndSerial) {
  TBitFld b(nullptr);
  b.SetSize(5);
  for (int i = 0; i <= 5; ++i) b.SetBit(i, i % 2 == 1);  // 0,1,0,1,0,1: six runs
  double p;
  EXPECT_FALSE(RunsTest(&b, p));
  EXPECT_NEAR(p, ExactRunsTest(3, 3, 6), 1e-15);
  EXPECT_NEAR(p, 1.0, 1e-15);
  b.SetSize(59);  // 60 bits, 30 + 30, alternating: z far above 0
  for (int i = 0; i <= 59; ++i) b.SetBit(i, i % 2 == 1);
  EXPECT_TRUE(RunsTest(&b, p));
  double mu = 31.0, sigma = std::sqrt(2.0 * 900 * (1800 - 60) / (3600.0 * 59));
  EXPECT_NEAR(p, 1.0 - nDistriIntegral((60 - mu) / sigma), 1e-12);
  for (int i = 0; i <= 59; ++i) b.SetBit(i, true);  // one kind only: sigma = 0
  EXPECT_TRUE(RunsTest(&b, p));
  EXPECT_EQ(p, 0.0);
  TVector v(nullptr);
  v.Resize(20);
  for (int i = 1; i <= 20; ++i) v.SetVal(i, i);  // all low values first: two runs
  EXPECT_TRUE(RunsTestSerial(&v, p));
  EXPECT_NEAR(p, ExactRunsTest(10, 10, 2), 1e-15);
}

TEST(TwoSampleTests, StudentT) {
  TVector a(nullptr), b(nullptr);
  qyrtest::SetVec(a, {5.1, 4.9, 6.2, 5.8, 6.0, 5.5, 5.3, 6.6});
  qyrtest::SetVec(b, {4.2, 4.8, 5.1, 3.9, 4.4, 5.0, 4.6, 4.1, 4.5, 4.9});
  double m1, m2, s1, s2, md, se, t;
  int32_t df;
  double p = Perform2SampleTTest(&a, &b, TtTestVersion::ttHomoScedastic, true, m1, m2, s1, s2, md, se, t, df);
  EXPECT_NEAR(t, 4.85388601267930192, 1e-12);
  EXPECT_NEAR(se, 0.23177305710543663569, 1e-14);
  EXPECT_NEAR(p, 0.0001759278389572624256, 1e-11);
  EXPECT_EQ(df, 16);
  EXPECT_NEAR(m1, 5.675, 1e-14);
  p = Perform2SampleTTest(&a, &b, TtTestVersion::ttHeteroScedastic, true, m1, m2, s1, s2, md, se, t, df);
  EXPECT_NEAR(t, 4.6580217442914013725, 1e-12);
  EXPECT_NEAR(p, 0.00054528219290932463964, 1e-10);
  EXPECT_EQ(df, 12);  // 12.06 rounded
  EXPECT_NEAR(Perform2SampleTTest(&a, &b, TtTestVersion::ttHeteroScedastic, false), 0.00054528219290932463964 / 2,
              1e-10);
  b.Resize(8);  // paired with the first eight values of b
  p = Perform2SampleTTest(&a, &b, TtTestVersion::ttPaired, true, m1, m2, s1, s2, md, se, t, df);
  EXPECT_NEAR(t, 4.1573051175861474906, 1e-12);
  EXPECT_NEAR(p, 0.0042560599826197817741, 1e-10);
  EXPECT_NEAR(Perform2SampleTTest(&a, &b, TtTestVersion::ttPaired, false), 0.002128029991309890887, 1e-10);
  EXPECT_EQ(df, 7);
  b.Resize(6);
  ExpectMessage([&] { Perform2SampleTTest(&a, &b, TtTestVersion::ttPaired, true); },
                "Perform2SampleTTest: paired samples must have the same size");
  qyrtest::SetVec(a, {1, 1, 1});
  qyrtest::SetVec(b, {1, 1, 1});
  ExpectMessage([&] { Perform2SampleTTest(&a, &b, TtTestVersion::ttHomoScedastic, true); },
                "Perform2SampleTTest: the samples have no variance");
  qyrtest::SetVec(b, {1});
  ExpectMessage([&] { Perform2SampleTTest(&a, &b, TtTestVersion::ttHomoScedastic, true); },
                "Perform2SampleTTest: number of data points is too low");
}

TEST(TwoSampleTests, StudentTOfLargeSamplesIsExact) {
  // 10^5 values about 1e8 in each sample, equal variances: 199998 degrees of freedom.
  // The p-value is the exact two-sided tail at the returned t (it used to be 3 times 1e-6
  // off).
  const int32_t n = 100000;
  TVector a(nullptr), b(nullptr);
  a.Resize(n);
  b.Resize(n);
  for (double shift : {0.002, 0.01}) {
    for (int32_t i = 1; i <= n; ++i) {
      a.SetVal(i, 1e8 + std::fmod(0.618033988749895 * i, 1.0));
      b.SetVal(i, 1e8 + std::fmod(0.414213562373095 * i, 1.0) + shift);
    }
    double m1, m2, s1, s2, md, se, t;
    int32_t df;
    const double p = Perform2SampleTTest(&a, &b, TtTestVersion::ttHomoScedastic, true, m1, m2, s1, s2, md, se, t, df);
    ASSERT_EQ(df, 2 * n - 2);
    const double want = static_cast<double>(2 * qyrtest::StudentUpper(std::fabs(t), df));
    EXPECT_NEAR(p, want, 1e-11 * want) << t;
  }
}

TEST(TwoSampleTests, MannWhitney) {
  TVector a(nullptr), b(nullptr);
  qyrtest::SetVec(a, {5.1, 4.9, 6.2, 5.8, 6.0, 5.5, 5.3, 6.6});
  qyrtest::SetVec(b, {4.2, 4.8, 5.1, 3.9, 4.4, 5.0, 4.6, 4.1, 4.5, 4.9});
  double p;
  // a and b share 5.1 and 4.9: ties, normal approximation
  double U = PerformMannWhitneyUTest(&a, &b, true, p);
  EXPECT_EQ(U, 77.0);
  EXPECT_NEAR(p, 0.0011684898107331787194, 1e-11);  // normal integral good to about 1e-8 relative
  qyrtest::SetVec(b, {4.2, 4.8, 5.15, 3.9, 4.4, 5.0, 4.6, 4.1, 4.5, 4.95});  // no ties: exact
  U = PerformMannWhitneyUTest(&a, &b, true, p);
  EXPECT_EQ(U, 76.0);
  EXPECT_NEAR(p, 0.00054847113670643082408, 1e-15);
  PerformMannWhitneyUTest(&a, &b, false, p);
  EXPECT_NEAR(p, 0.00027423556835321541204, 1e-15);
  qyrtest::SetVec(a, {1, 2, 2, 3, 5, 5, 5, 8});
  qyrtest::SetVec(b, {2, 4, 5, 6, 6, 7, 9, 9, 10});
  U = PerformMannWhitneyUTest(&a, &b, true, p);
  EXPECT_EQ(U, 15.5);
  EXPECT_NEAR(p, 0.051937595723945021536, 1e-9);
}

TEST(DensityEstimate, GridCallbackAndNormalisation) {
  static int calls = 0;
  static double lastPercent = 0.0;
  calls = 0;
  TFeedbackProc cb = [](TObject* Sender, double StateCnt, double Percent) {
    EXPECT_EQ(Sender, nullptr);
    ++calls;
    EXPECT_EQ(StateCnt, double(calls));
    lastPercent = Percent;
  };
  TVector d(nullptr);
  qyrtest::SetVec(d, {0.3, -1.0, 1.0, 0.0, -0.3, 0.6, -0.6});
  TVector* res = nullptr;
  int32_t imin = -7, imax = -7;
  EstimateProbDensity(&d, res, -2.0, 2.0, 1.0, 0.5, 5, imin, imax, cb);  // 5 becomes 10 intervals
  ASSERT_NE(res, nullptr);
  EXPECT_EQ(res->NrOfElem(), 11);
  EXPECT_EQ(calls, 7 + 11);
  EXPECT_NEAR(lastPercent, 18.0 / 17.0 * 100.0, 1e-12);  // steps counted against n + N
  EXPECT_EQ(d.GetVal(1), -1.0);  // sorted in place
  EXPECT_EQ(imax, 6);            // symmetric data: the peak at 0
  EXPECT_TRUE(imin == 1 || imin == 11);
  // local widths: mean of the gaps within 0.5 of each point (gaps 0.4, 0.3, 0.3, 0.3, 0.3, 0.4)
  const double xs[] = {-1.0, -0.6, -0.3, 0.0, 0.3, 0.6, 1.0}, ws[] = {0.4, 0.35, 0.3, 0.3, 0.3, 0.35, 0.4};
  double want = 0.0;
  for (int i = 0; i < 7; ++i) want += std::exp(-0.5 * (xs[i] / ws[i]) * (xs[i] / ws[i])) / ws[i];
  want *= 0.3989422804014327 / 7.0;
  EXPECT_NEAR(res->GetVal(6), want, 1e-14);
  // a wide grid integrates to about 1
  EstimateProbDensity(&d, res, -6.0, 6.0, 1.0, 0.5, 2000, imin, imax, nullptr);
  double s = 0.0;
  for (int i = 1; i <= 2001; ++i) s += res->GetVal(i);
  EXPECT_NEAR(s * 12.0 / 2000.0, 1.0, 1e-6);
  delete res;
}

TEST(PLSModel, CommentOfModelFile) {
  auto dir = std::filesystem::temp_directory_path() / (std::string("qyr_stat_pls") + "_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::string f = (dir / "model.xml").string();
  {
    TStringList l;
    l.Add("<?xml version=\"1.0\"?>");
    l.Add("<PLSModel factors=\"2\">");
    l.Add("  <comment>Calibration &amp; test &lt;2024&gt;</comment>");
    l.Add("</PLSModel>");
    l.SaveToFile(f);
  }
  std::string c = "x";
  EXPECT_TRUE(LoadPLSModelComment(f, c));
  EXPECT_EQ(c, "Calibration & test <2024>");
  {
    TStringList l;
    l.Add("<plsmodel></plsmodel><comment>outside</comment>");
    l.SaveToFile(f);
  }
  EXPECT_FALSE(LoadPLSModelComment(f, c));
  EXPECT_EQ(c, "");
  EXPECT_THROW(LoadPLSModelComment((dir / "missing.xml").string(), c), EInOutError);
  std::filesystem::remove_all(dir);
}
