// The analysis of variance, the t tests, the Shapiro-Wilk test and the outlier and
// normality statistics on data far from zero, against exact sums over the same doubles
// (tests/math/grid_data.h): offsets up to 10^9, drifting data, equal values, two to four
// values, NaN, and data near the ends of the double range.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "math/QYR_statis.h"
#include "math/QYR_vector.h"
#include "tests/math/fill.h"
#include "tests/math/grid_data.h"
#include "tests/support/exception_message.h"

using namespace qyr;
using qyrtest::Int128;
using qyrtest::Ld;
using qyrtest::TGridSums;

namespace {

const double kStatNaN = std::numeric_limits<double>::quiet_NaN();

// Offsets far from zero; the third drifts by 10^6 over the sample.
struct TStatOffsetCase {
  double offset, drift;
  int n;  // values per group or sample
};
const TStatOffsetCase kStatOffsetCases[] = {
    {0.0, 0.0, 1000}, {1e4, 0.0, 1000}, {1e6, 1e6, 1000}, {1e8, 0.0, 100000}, {1e9, 0.0, 100000},
};

void FillGrid(TVector& V, double Offset, const std::vector<int64_t>& k) {
  V.Resize(static_cast<int32_t>(k.size()));
  for (std::size_t i = 0; i < k.size(); ++i) V.SetVal(static_cast<int32_t>(i + 1), qyrtest::GridValue(Offset, k[i]));
}

std::string StatisMessage(const std::function<void()>& fn) { return MessageOf<EQYRStatisError>(fn); }

}  // namespace

TEST(StatisOffset, AnalysisOfVarianceAgreesWithExactSums) {
  for (const TStatOffsetCase& c : kStatOffsetCases) {
    // Three groups whose means differ by a few hundredths of their deviation, the values
    // of the groups interleaved.
    qyrtest::TGridNormal gen(4711);
    const double shifts[3] = {0.0, 0.09, -0.05};
    std::vector<std::vector<int64_t>> k;
    for (double m : shifts) k.push_back(gen.Sample(c.n, m, 1.0, c.drift));
    std::vector<int64_t> all;
    std::vector<int32_t> label;
    for (int i = 0; i < c.n; ++i)
      for (int g = 0; g < 3; ++g) {
        all.push_back(k[static_cast<std::size_t>(g)][static_cast<std::size_t>(i)]);
        label.push_back(7 * g - 3);
      }
    TVector d(nullptr);
    TIntVector grp(nullptr);
    FillGrid(d, c.offset, all);
    grp.Resize(static_cast<int32_t>(label.size()));
    for (std::size_t i = 0; i < label.size(); ++i) grp.SetVal(static_cast<int32_t>(i + 1), label[i]);
    // Exact: SS within = sum of the groups' deviations, SS total = deviations of all,
    // SS between = sum of n_g (mean_g - mean)^2 = sum (N S_g - n_g S)^2 / (n_g N^2).
    const TGridSums t = TGridSums::Of(all);
    long double ssw = 0, ssb = 0;
    for (const auto& kg : k) {
      const TGridSums g = TGridSums::Of(kg);
      ssw += g.Dev();
      const Int128 num = t.n * g.s - g.n * t.s;
      ssb += Ld(num) * Ld(num) / (Ld(g.n) * Ld(t.n) * Ld(t.n)) * qyrtest::kGridStep2;
    }
    const long double sst = t.Dev();
    const long double F = (ssb / 2) / (ssw / (Ld(t.n) - 3));
    double SSb, SSw, SSt, f;
    int32_t dfb, dfw, dft;
    const double p = Anova1F(&d, &grp, SSb, SSw, SSt, dfb, dfw, dft, f);
    const std::string where = "offset " + std::to_string(c.offset);
    EXPECT_NEAR(static_cast<double>((SSb - ssb) / ssb), 0.0, 1e-9) << where;
    EXPECT_NEAR(static_cast<double>((SSw - ssw) / ssw), 0.0, 1e-9) << where;
    EXPECT_NEAR(static_cast<double>((SSt - sst) / sst), 0.0, 1e-9) << where;
    EXPECT_NEAR(static_cast<double>((f - F) / F), 0.0, 1e-9) << where;
    EXPECT_NEAR(p, 1.0 - FDistriIntegral(static_cast<double>(F), 2, 3 * c.n - 3), 1e-9) << where;
    EXPECT_EQ(dfb, 2);
    EXPECT_EQ(dfw, 3 * c.n - 3);
    EXPECT_EQ(dft, 3 * c.n - 1);
  }
}

TEST(StatisOffset, AnalysisOfVarianceOfFewAndEqualValues) {
  // Values as grid integers about 10^8 or 10^9, with the exact sums of squares and F (a
  // negative F marks 1.7e38) and the result (NaN for none).
  struct TCase {
    double offset;
    std::vector<int64_t> k;
    std::vector<int32_t> groups;
    double ssb, ssw, F, p;
  };
  const int64_t q = 262144;  // 0.25 in grid units
  const TCase cases[] = {
      // groups without variance within them: F = 1.7e38, p = 0
      {1e8, {q, q, q, 3 * q, 3 * q}, {1, 1, 1, 2, 2}, 0.3, 0.0, -1.0, 0.0},
      // all values equal: the code -3 and F = 0
      {1e8, {314572, 314572, 314572, 314572}, {1, 1, 2, 2}, 0.0, 0.0, 0.0, -3.0},
      // three values: 1, 2 | 4: means 1.5 and 4 about 7/3
      {1e9, {4 * q, 8 * q, 16 * q}, {1, 1, 2}, 150.0 / 36, 0.5, 150.0 / 36 / 0.5, kStatNaN},
      // four values in two groups of two
      {1e9, {0, 4 * q, 8 * q, 20 * q}, {5, 5, 6, 6}, 9.0, 5.0, 9.0 / 2.5, kStatNaN},
  };
  for (const TCase& c : cases) {
    TVector d(nullptr);
    TIntVector g(nullptr);
    FillGrid(d, c.offset, c.k);
    g.Resize(static_cast<int32_t>(c.groups.size()));
    for (std::size_t i = 0; i < c.groups.size(); ++i) g.SetVal(static_cast<int32_t>(i + 1), c.groups[i]);
    double ssb, ssw, sst, F;
    int32_t dfb, dfw, dft;
    const double p = Anova1F(&d, &g, ssb, ssw, sst, dfb, dfw, dft, F);
    EXPECT_NEAR(ssb, c.ssb, 1e-12 * c.ssb);
    EXPECT_EQ(ssw == 0.0, c.ssw == 0.0);
    EXPECT_NEAR(ssw, c.ssw, 1e-12 * c.ssw);
    EXPECT_NEAR(sst, c.ssb + c.ssw, 1e-12 * (c.ssb + c.ssw));
    if (c.F < 0) {
      EXPECT_EQ(F, 1.7e38);
      EXPECT_EQ(p, c.p);
    } else if (std::isnan(c.p)) {
      EXPECT_NEAR(F, c.F, 1e-12 * c.F);
      EXPECT_NEAR(p, 1.0 - FDistriIntegral(c.F, dfb, dfw), 1e-12);
    } else {
      EXPECT_EQ(F, c.F);
      EXPECT_EQ(p, c.p);
    }
  }
  // A NaN or an infinite value gives NaN, never a finite answer.
  for (double bad : {kStatNaN, HUGE_VAL}) {
    TVector d(nullptr);
    TIntVector g(nullptr);
    qyrtest::SetVec(d, {1.0, 2.0, bad, 4.0, 6.0});
    g.Resize(5);
    for (int i = 1; i <= 5; ++i) g.SetVal(i, i <= 2 ? 1 : 2);
    double ssb, ssw, sst, F;
    int32_t dfb, dfw, dft;
    EXPECT_TRUE(std::isnan(Anova1F(&d, &g, ssb, ssw, sst, dfb, dfw, dft, F))) << bad;
    EXPECT_TRUE(std::isnan(F)) << bad;
    EXPECT_TRUE(std::isnan(ssw)) << bad;
  }
}

TEST(StatisOffset, TTestsAgreeWithExactSums) {
  for (const TStatOffsetCase& c : kStatOffsetCases) {
    qyrtest::TGridNormal gen(1234);
    // Two samples about the same offset, their means 0.0086 deviations apart, the second
    // wider; the paired test pairs them element by element.
    const std::vector<int64_t> ka = gen.Sample(c.n, 0.0, 1.0, c.drift), kb = gen.Sample(c.n, -0.0086, 1.3, c.drift);
    TVector a(nullptr), b(nullptr);
    FillGrid(a, c.offset, ka);
    FillGrid(b, c.offset, kb);
    const TGridSums sa = TGridSums::Of(ka), sb = TGridSums::Of(kb);
    std::vector<int64_t> kd(ka.size());
    for (std::size_t i = 0; i < ka.size(); ++i) kd[i] = ka[i] - kb[i];
    const TGridSums sd = TGridSums::Of(kd);
    const long double n = c.n, va = sa.Dev() / (n - 1), vb = sb.Dev() / (n - 1);
    const long double md = sa.Mean() - sb.Mean();
    struct TWant {
      TtTestVersion version;
      long double se, df;
    };
    const long double qa = va / n, qb = vb / n;
    const TWant wants[] = {
        {TtTestVersion::ttPaired, std::sqrt(sd.Dev() / (n - 1) / n), n - 1},
        {TtTestVersion::ttHomoScedastic, std::sqrt((va + vb) / 2 * (2 / n)), 2 * n - 2},
        {TtTestVersion::ttHeteroScedastic, std::sqrt(qa + qb),
         (qa + qb) * (qa + qb) / (qa * qa / (n - 1) + qb * qb / (n - 1))},
    };
    for (const TWant& w : wants) {
      double m1, m2, s1, s2, mdiff, se, t;
      int32_t df;
      const double p = Perform2SampleTTest(&a, &b, w.version, true, m1, m2, s1, s2, mdiff, se, t, df);
      const long double T = md / w.se;
      const std::string where = "offset " + std::to_string(c.offset) + " version " + std::to_string(int(w.version));
      EXPECT_NEAR(static_cast<double>((mdiff - md) / md), 0.0, 1e-9) << where;
      EXPECT_NEAR(static_cast<double>((se - w.se) / w.se), 0.0, 1e-9) << where;
      EXPECT_NEAR(static_cast<double>((t - T) / T), 0.0, 1e-9) << where;
      EXPECT_NEAR(p, 2 * tDistriIntegralReal(-std::fabs(static_cast<double>(T)), static_cast<double>(w.df)), 1e-9)
          << where;
      EXPECT_NEAR(static_cast<double>((s1 * s1 - va) / va), 0.0, 1e-9) << where;
      EXPECT_NEAR(static_cast<double>((m1 - c.offset - sa.Mean()) / std::max(1.0, c.offset)), 0.0, 1e-15) << where;
    }
  }
}

TEST(StatisOffset, TTestsOfFewEqualAndUndefinedValues) {
  // Two values each, far from zero: 1, 2 against 4, 7 (plus 10^9).
  TVector a(nullptr), b(nullptr);
  qyrtest::SetVec(a, {1e9 + 1, 1e9 + 2});
  qyrtest::SetVec(b, {1e9 + 4, 1e9 + 7});
  double m1, m2, s1, s2, md, se, t;
  int32_t df;
  // pooled variance (0.5 + 4.5) / 2, standard error sqrt(2.5), paired differences -3, -5
  Perform2SampleTTest(&a, &b, TtTestVersion::ttHomoScedastic, true, m1, m2, s1, s2, md, se, t, df);
  EXPECT_DOUBLE_EQ(md, -4.0);
  EXPECT_DOUBLE_EQ(t, -4.0 / std::sqrt(2.5));
  Perform2SampleTTest(&a, &b, TtTestVersion::ttPaired, true, m1, m2, s1, s2, md, se, t, df);
  EXPECT_DOUBLE_EQ(t, -4.0);
  // Samples of equal values each have no variance, whatever their distance from zero.
  qyrtest::SetVec(a, std::vector<double>(5, 1e8 + 0.3));
  qyrtest::SetVec(b, std::vector<double>(5, 1e8 + 0.7));
  for (TtTestVersion v : {TtTestVersion::ttPaired, TtTestVersion::ttHomoScedastic, TtTestVersion::ttHeteroScedastic})
    EXPECT_EQ(StatisMessage([&] { Perform2SampleTTest(&a, &b, v, true); }),
              "Perform2SampleTTest: the samples have no variance");
  // A NaN or infinite value is refused.
  for (double bad : {kStatNaN, -HUGE_VAL}) {
    qyrtest::SetVec(a, {1.0, bad, 3.0});
    qyrtest::SetVec(b, {2.0, 5.0, 4.0});
    for (TtTestVersion v : {TtTestVersion::ttPaired, TtTestVersion::ttHomoScedastic, TtTestVersion::ttHeteroScedastic})
      EXPECT_EQ(StatisMessage([&] { Perform2SampleTTest(&b, &a, v, true); }),
                "Perform2SampleTTest: a value is not a finite number");
    // The tests that order the values refuse it too (a NaN has no place in an order).
    qyrtest::SetVec(a, {1.0, bad, 3.0, 2.5, 7.0});
    double statistic = 0.0, p = 0.0;
    EXPECT_EQ(StatisMessage([&] { DeanDixonTest(&a, TSignifLevelEx::Dot050, statistic); }),
              "DeanDixonTest: a value is not a finite number");
    EXPECT_EQ(StatisMessage([&] { PerformMannWhitneyUTest(&b, &a, true, p); }),
              "PerformMannWhitneyUTest: a value is not a finite number");
  }
}

TEST(StatisOffset, ShapiroWilkDoesNotChangeWithAShift) {
  qyrtest::TGridNormal gen(99);
  const std::vector<int64_t> k = gen.Sample(50, 0.0, 1.0);
  TVector v(nullptr);
  double W0, p0;
  FillGrid(v, 0.0, k);
  ShapiroWilkTest(&v, 0, W0, p0);
  for (double offset : {1e4, 1e6, 1e8, 1e9}) {
    FillGrid(v, offset, k);
    double W, p;
    ShapiroWilkTest(&v, 0, W, p);
    EXPECT_NEAR(W, W0, 1e-13) << offset;
    EXPECT_NEAR(p, p0, 1e-12) << offset;
  }
  qyrtest::SetVec(v, {1.0, 2.0, kStatNaN, 4.0});
  EXPECT_EQ(StatisMessage([&] {
              double W, p;
              ShapiroWilkTest(&v, 0, W, p);
            }),
            "ShapiroWilkTest: a value is not a finite number");
}

TEST(StatisOffset, OutlierAndNormalityStatisticsDoNotChangeWithAShiftOrAScale) {
  // Normal noise with one value 5 standard deviations off: Grubbs' statistic (the largest
  // deviation from the mean in standard deviations), Dean and Dixon's ratio and the
  // Lilliefors distance (of the standardized values) of the same data shifted, and of the
  // same data times 1e-160 and 1.2e154, whose squares leave the double range.
  qyrtest::TGridNormal gen(98);
  std::vector<int64_t> k = gen.Sample(25, 0.0, 1.0);
  k[7] += 5 * (int64_t{1} << 20);
  TVector v(nullptr);
  FillGrid(v, 0.0, k);
  double g0 = 0, q0 = 0;
  const int32_t i0 = GrubbsTest(&v, 0.05, g0);
  const int32_t j0 = DeanDixonTest(&v, TSignifLevelEx::Dot050, q0);
  const double d0 = PerformLillieforsTest(&v, false);
  EXPECT_EQ(i0, 8);
  // The same data shifted far from zero, or scaled to the ends of the double range.
  const std::pair<double, double> shiftsAndScales[] = {{1e4, 1.0},  {1e8, 1.0},    {1e9, 1.0},
                                                       {-1e9, 1.0}, {0.0, 1e-160}, {0.0, 1.2e154}};
  for (const auto& [offset, scale] : shiftsAndScales) {
    FillGrid(v, offset, k);
    for (int32_t i = 1; i <= v.NrOfElem(); ++i) v.SetVal(i, v.GetVal(i) * scale);
    double g = 0, q = 0;
    EXPECT_EQ(GrubbsTest(&v, 0.05, g), i0) << offset << " " << scale;
    EXPECT_NEAR(g, g0, 1e-12) << offset << " " << scale;
    EXPECT_EQ(DeanDixonTest(&v, TSignifLevelEx::Dot050, q), j0) << offset << " " << scale;
    EXPECT_NEAR(q, q0, 1e-12) << offset << " " << scale;
    EXPECT_NEAR(PerformLillieforsTest(&v, false), d0, 1e-12) << offset << " " << scale;
  }
  // A value that is not a number, or is infinite: no statistic, and no outlier; the
  // normality distances are NaN too, also of the values left unstandardized.
  for (double bad : {kStatNaN, std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()}) {
    qyrtest::SetVec(v, {1.0, 2.0, bad, 4.0, 3.0, 2.5, 1.5});
    double g = 0;
    EXPECT_EQ(GrubbsTest(&v, 0.05, g), 0) << bad;
    EXPECT_TRUE(std::isnan(g)) << bad << ": " << g;
    const double d = PerformLillieforsTest(&v, false);
    EXPECT_TRUE(std::isnan(d)) << bad << ": " << d;
    qyrtest::SetVec(v, {0.1, -0.2, bad, 0.4, 0.3, -1.5, 1.5});
    const double ks = PerformKSNormalityTest(&v, false);
    EXPECT_TRUE(std::isnan(ks)) << bad << ": " << ks;
  }
}

TEST(StatisOffset, ExtremeScalesGiveTheStatisticsOfScaleOne) {
  // F, t, W and their p-values do not depend on the unit of the data: the same grid data
  // in units of 2^-531 (about 1e-160) and 2^511 (about 1e154) give what they give in units
  // of 1, though their sums of squares leave the double range.
  qyrtest::TGridNormal gen(3);
  const std::vector<int64_t> ka = gen.Sample(40, 0.0, 1.0), kb = gen.Sample(40, 0.4, 1.3);
  std::vector<int64_t> all = ka;
  all.insert(all.end(), kb.begin(), kb.end());
  TIntVector g(nullptr);
  g.Resize(80);
  for (int i = 1; i <= 80; ++i) g.SetVal(i, i <= 40 ? 1 : 2);
  struct TResult {
    double F, pF, t, pt, W, pW;
  };
  auto run = [&](double unit) {
    TVector d(nullptr), a(nullptr), b(nullptr);
    FillGrid(d, 0.0, all);
    FillGrid(a, 0.0, ka);
    FillGrid(b, 0.0, kb);
    for (TVector* v : {&d, &a, &b})
      for (int i = 1; i <= v->NrOfElem(); ++i) v->SetVal(i, v->GetVal(i) * unit);
    TResult r{};
    double ssb, ssw, sst, m1, m2, s1, s2, md, se;
    int32_t dfb, dfw, dft, df;
    r.pF = Anova1F(&d, &g, ssb, ssw, sst, dfb, dfw, dft, r.F);
    r.pt = Perform2SampleTTest(&a, &b, TtTestVersion::ttHeteroScedastic, true, m1, m2, s1, s2, md, se, r.t, df);
    ShapiroWilkTest(&d, 0, r.W, r.pW);
    return r;
  };
  const TResult one = run(1.0);
  for (double unit : {0x1p-531, 0x1p511}) {
    const TResult r = run(unit);
    EXPECT_NEAR(r.F, one.F, 1e-12 * one.F) << unit;
    EXPECT_NEAR(r.pF, one.pF, 1e-12) << unit;
    EXPECT_NEAR(r.t, one.t, 1e-12 * std::fabs(one.t)) << unit;
    EXPECT_NEAR(r.pt, one.pt, 1e-12) << unit;
    EXPECT_NEAR(r.W, one.W, 1e-12) << unit;
    EXPECT_NEAR(r.pW, one.pW, 1e-12) << unit;
  }
}
