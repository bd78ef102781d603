// Random numbers, compensated summation and primes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "math/QYR_math1.h"

using namespace qyr;

namespace {

// Kolmogorov-Smirnov statistic of a sample against a continuous distribution function.
template <class Cdf>
double KSStatistic(std::vector<double> x, Cdf cdf) {
  // The vector is taken by value, so sorting it leaves the caller's sample untouched. After
  // sorting, i/n and (i+1)/n are the empirical distribution just below and at each point.
  std::sort(x.begin(), x.end());
  const double n = static_cast<double>(x.size());
  double d = 0.0;
  for (std::size_t i = 0; i < x.size(); ++i) {
    const double f = cdf(x[i]);
    // D is the largest gap on either side of each step of the empirical distribution. For n = 2
    // with F values 0.3 and 0.9, the terms are 0.3, 0.2, 0.4 and 0.1, so D = 0.4.
    d = std::max({d, f - static_cast<double>(i) / n, static_cast<double>(i + 1) / n - f});
  }
  return d;
}

// Critical value of the KS statistic at the 0.1 % level for large samples.
double KSCritical(std::size_t n) { return 1.95 / std::sqrt(static_cast<double>(n)); }

// Brings GRandom to a state without a cached deviate; returns nothing useful otherwise.
void DrainGaussCache() {
  const int64_t before = RandSeed();
  // If the seed did not move, this call returned a cached deviate and the cache is now empty.
  GRandom();
  if (RandSeed() != before) GRandom();  // that call drew a pair: take the cached half too
}

}  // namespace

TEST(Math1Random, BRandom) {
  const int64_t seed = RandSeed();
  // Probabilities of 1 or more give true without a draw, which the unchanged seed below confirms.
  EXPECT_TRUE(BRandom(1.0));
  EXPECT_TRUE(BRandom(2.0));
  EXPECT_EQ(RandSeed(), seed);  // no uniform number consumed
  for (int i = 0; i < 100; ++i) EXPECT_FALSE(BRandom(0.0));
  int hits = 0;
  // Over 100000 draws the standard deviation of the hit rate is about 0.0014, so the 0.01
  // tolerance is roughly seven of them.
  for (int i = 0; i < 100000; ++i) hits += BRandom(0.3);
  EXPECT_NEAR(hits / 100000.0, 0.3, 0.01);
}

TEST(Math1Random, GRandomPolarMethodAndCache) {
  // Draining first makes the next GRandom draw a fresh pair from the seed set below, instead of
  // returning a half cached by an earlier test.
  DrainGaussCache();
  SetRandSeed(987654321);
  // The same draws computed here: p, q from two uniform numbers, until 0 < s < 1.
  double p, q, s;
  do {
    p = 2.0 * Random() - 1.0;
    q = 2.0 * Random() - 1.0;
    s = p * p + q * q;
  } while (!(s > 0.0 && s < 1.0));
  const double f = std::sqrt(-2.0 * std::log(s) / s);
  // GRandom must leave the generator at this seed after each of its two results.
  const int64_t afterPair = RandSeed();

  SetRandSeed(987654321);
  // Exact equality holds only if GRandom performs the same operations in the same order. The q
  // half comes first.
  EXPECT_EQ(GRandom(), q * f);
  EXPECT_EQ(RandSeed(), afterPair);
  EXPECT_EQ(GRandom(), p * f);  // the cached deviate, drawing nothing
  EXPECT_EQ(RandSeed(), afterPair);
}

TEST(Math1Random, GRandomIsStandardNormal) {
  SetRandSeed(4242);
  std::vector<double> x(40000);
  for (auto& v : x) v = GRandom();
  // 0.5·erfc(-t/√2) is the standard normal distribution function. With 40000 values the critical
  // value is 1.95/200 = 0.00975.
  const double d = KSStatistic(x, [](double t) { return 0.5 * std::erfc(-t / std::sqrt(2.0)); });
  EXPECT_LT(d, KSCritical(x.size()));
  // Against a slightly wrong scale the same statistic is far beyond the critical value.
  const double wrong = KSStatistic(x, [](double t) { return 0.5 * std::erfc(-t / (1.1 * std::sqrt(2.0))); });
  // A standard deviation of 1.1 instead of 1 must be detected, so passing the first check is not a
  // formality.
  EXPECT_GT(wrong, KSCritical(x.size()));
}

TEST(Math1Random, CRandomIsCauchy) {
  SetRandSeed(777);
  std::vector<double> x(40000);
  for (auto& v : x) v = CRandom(3.0, 2.0);
  auto cauchy = [](double loc, double scale) {
    // The Cauchy distribution function for the given location and scale.
    return [=](double t) { return 0.5 + std::atan((t - loc) / scale) / std::numbers::pi; };
  };
  EXPECT_LT(KSStatistic(x, cauchy(3.0, 2.0)), KSCritical(x.size()));
  // A scale 20 % too large, or a location shifted by a tenth of the scale, must each push the
  // statistic past the critical value.
  EXPECT_GT(KSStatistic(x, cauchy(3.0, 2.4)), KSCritical(x.size()));
  EXPECT_GT(KSStatistic(x, cauchy(3.2, 2.0)), KSCritical(x.size()));
}

namespace {
// The long-period generator written out independently, in 64-bit arithmetic.
struct LongRandModel {
  // Each state stays below the modulus of its own multiplicative generator.
  int64_t s1 = 0, s2 = 0, s3 = 0;
  void Seed(int32_t seed) {
    // For example, -990924 % 990923 is -1, which gives s1 = 1.
    const int64_t s = seed % 990923;  // C++ %: the sign of the dividend
    // Keeps the low 32 bits as a signed value, which reproduces 32-bit wraparound. For |s| up to
    // 990922 the products s·256 and s·65536 can exceed the int32 range.
    auto low32 = [](int64_t v) { return static_cast<int64_t>(static_cast<int32_t>(static_cast<uint32_t>(v))); };
    s1 = s < 0 ? -s : s;
    const int64_t x2 = s ^ low32(s * 256), x3 = s ^ low32(s * 65536);
    s2 = (x2 < 0 ? -x2 : x2) % 990923;
    s3 = (x3 < 0 ? -x3 : x3) % 990923;
  }
  double Next() {
    // Each product stays below about 1.8e9, so int64 never overflows.
    s1 = s1 * 1187 % 1001003;
    s2 = s2 * 983 % 990923;
    s3 = s3 * 1283 % 1400423;
    // The three fractions sum to a value in [0, 3). It is formed in long double and rounded once
    // to double, and trunc then keeps only the part in [0, 1).
    const double v = static_cast<double>(static_cast<long double>(s1) / 1001003.0L +
                                         static_cast<long double>(s2) / 990923.0L +
                                         static_cast<long double>(s3) / 1400423.0L);
    return v - std::trunc(v);
  }
};
}  // namespace

TEST(Math1Random, LongRandAgainstModel) {
  // The seeds cover both int32 extremes, negative values, the largest residue 990922, and -990924,
  // whose remainder is -1.
  for (int32_t seed : {1, 12345, -12345, 990922, 2147483647, -2147483647 - 1, 65536 * 7, -990924}) {
    LongRandModel m;
    m.Seed(seed);
    // A nonzero seed reseeds and returns the first value. Zero continues the current sequence.
    EXPECT_EQ(LongRand(seed), m.Next()) << seed;
    for (int i = 0; i < 5000; ++i) {
      const double v = LongRand(0);
      ASSERT_EQ(v, m.Next()) << seed << " step " << i;
      ASSERT_GE(v, 0.0);
      ASSERT_LT(v, 1.0);
    }
  }
  EXPECT_EQ(LongRand(12345), LongRand(12345));
  const double a = LongRand(0), b = LongRand(0);
  EXPECT_NE(a, b);
  // A remainder of 0 makes s1 zero, and s XOR its wrapped products is zero too, so every state is
  // 0 and each multiplication keeps it there.
  EXPECT_EQ(LongRand(990923), 0.0);  // all three states 0: the generator stays at 0
  for (int i = 0; i < 10; ++i) EXPECT_EQ(LongRand(0), 0.0);
  LongRand(1);  // leave a working state behind
}

TEST(Math1Random, LongRandIsUniform) {
  LongRand(31337);
  std::vector<double> x(20000);
  for (auto& v : x) v = LongRand(0);
  EXPECT_LT(KSStatistic(x, [](double t) { return t; }), KSCritical(x.size()));
}

TEST(Math1Kahan, CompensatedSum) {
  TKahanSum k(nullptr);
  EXPECT_EQ(k.Sum, 0.0);
  k.Add(1.0);
  double plain = 1.0;
  // 1e-16 is less than half the spacing of doubles near 1 (about 2.2e-16), so each plain addition
  // rounds back to 1.0. Compensation keeps the lost parts: 1e7 · 1e-16 = 1e-9.
  for (int i = 0; i < 10000000; ++i) {
    k.Add(1e-16);
    plain += 1e-16;
  }
  EXPECT_EQ(plain, 1.0);
  EXPECT_NEAR(k.Sum, 1.000000001, 1e-15);
  k.Reset();
  EXPECT_EQ(k.Sum, 0.0);
  k.Add(0.1);
  k.Add(0.2);
  EXPECT_DOUBLE_EQ(k.Sum, 0.30000000000000004);
  // Owned by a component, destroyed with it.
  TComponent owner(nullptr);
  // No delete follows. The owner's count of 1 shows the sum registered itself with the component.
  auto* owned = new TKahanSum(&owner);
  EXPECT_EQ(owner.ComponentCount(), 1);
  EXPECT_EQ(owned->Owner(), &owner);
}

TEST(Math1Primes, TableMatchesSieve) {
  // The sieve runs to 46341, whose square exceeds the int32 maximum 2147483647 while 46340² does
  // not.
  std::vector<bool> composite(46341, false);
  std::vector<int32_t> primes;
  for (int32_t i = 2; i < 46341; ++i) {
    if (composite[static_cast<std::size_t>(i)]) continue;
    primes.push_back(i);
    // Marking starts at i², because smaller multiples were already marked by smaller primes.
    for (int64_t j = int64_t(i) * i; j < 46341; j += i) composite[static_cast<std::size_t>(j)] = true;
  }
  ASSERT_EQ(primes.size(), 4792u);
  // ListOfPrimes is 1-based: index i maps to primes[i-1]. Indices outside 1..4792 give 0, as
  // checked below.
  for (int32_t i = 1; i <= 4792; ++i) ASSERT_EQ(ListOfPrimes(i), primes[static_cast<std::size_t>(i - 1)]) << i;
  EXPECT_EQ(ListOfPrimes(1), 2);
  EXPECT_EQ(ListOfPrimes(4792), 46337);
  EXPECT_EQ(ListOfPrimes(0), 0);
  EXPECT_EQ(ListOfPrimes(4793), 0);
  EXPECT_EQ(ListOfPrimes(-1), 0);
}

TEST(Math1Primes, IsPrime) {
  struct Case { int32_t x; bool prime; } cases[] = {
      {0, false}, {1, false}, {-1, false}, {2, true}, {3, true}, {-7, true}, {9, false}, {-4, false},
      {25, false}, {46337, true}, {46339, false /* 149*311 */}, {2147483647, true},
      {-2147483647, true}, {-2147483647 - 1, false}, {2147483646, false}, {1000000007, true},
      {999999937, true}, {999999939, false}};
  // Negative inputs are judged by magnitude, so -7 and -2147483647 are prime. INT_MIN is expected
  // not to be prime.
  for (const auto& c : cases) EXPECT_EQ(IsPrime(c.x), c.prime) << c.x;
}

TEST(Math1Primes, FindPrimeFactors) {
  EXPECT_EQ(FindPrimeFactors(12), (TIntArray{2, 2, 3}));
  EXPECT_EQ(FindPrimeFactors(2147483647), (TIntArray{2147483647}));
  EXPECT_TRUE(FindPrimeFactors(1).empty());
  EXPECT_TRUE(FindPrimeFactors(0).empty());
  EXPECT_TRUE(FindPrimeFactors(-12).empty());
  // 2^30 gives thirty factors of 2.
  EXPECT_EQ(FindPrimeFactors(1073741824), TIntArray(30, 2));
  EXPECT_EQ(FindPrimeFactors(2147483646), (TIntArray{2, 3, 3, 7, 11, 31, 151, 331}));
  // 46337² = 2147117569 still fits in int32. It is the square of the largest tabled prime.
  EXPECT_EQ(FindPrimeFactors(46337 * 46337 - 0), (TIntArray{46337, 46337}));
  // For every x from 2 to 2999, each factor must be prime, the list must not decrease, and the
  // factors must multiply back to x. The product is kept in int64.
  for (int32_t x = 2; x < 3000; ++x) {
    const TIntArray f = FindPrimeFactors(x);
    int64_t product = 1;
    for (std::size_t i = 0; i < f.size(); ++i) {
      ASSERT_TRUE(IsPrime(f[i])) << x;
      if (i > 0) {
        ASSERT_LE(f[i - 1], f[i]);
      }
      product *= f[i];
    }
    ASSERT_EQ(product, x);
  }
}

TEST(Math1Primes, CancelFraction) {
  struct Case { int32_t n, d, wn, wd; } cases[] = {
      {12, 18, 2, 3},
      {-6, 4, -3, 2},
      {0, 5, 0, 5},
      {5, 0, 5, 0},
      {5, -10, 1, -2},
      {7, 7, 1, 1},
      {1, 7, 1, 7},
      {-2147483647 - 1, 2, -1073741824, 1},
      {-2147483647 - 1, -2147483647 - 1, -1, -1},
      {-2147483647 - 1, 6, -1073741824, 3},
      {2147483647, 2147483646, 2147483647, 2147483646},  // a large coprime pair
      {2147483646, 1073741823, 2, 1},
  };
  // Each sign is expected to stay where it started (5/-10 gives 1/-2). A zero numerator or
  // denominator leaves the pair unchanged. The INT_MIN rows keep signs too: INT_MIN/INT_MIN gives
  // -1/-1, not 1/1.
  for (const auto& c : cases) {
    int32_t n = c.n, d = c.d;
    CancelFraction(n, d);
    EXPECT_EQ(n, c.wn) << c.n << "/" << c.d;
    EXPECT_EQ(d, c.wd) << c.n << "/" << c.d;
  }
}
