// Random numbers, primes, and the unit's start-up.
#include <array>
#include <cmath>
#include <cstdlib>
#include <numeric>

#include "math/QYR_math1.h"

namespace qyr {

namespace {

// The cached second deviate of GRandom.
bool gGaussCached = false;
double gGaussCache = 0.0;

// The three states of LongRand.
int32_t gSt1 = 0, gSt2 = 0, gSt3 = 0;

constexpr long double kPi = 3.14159265358979323846264338327950288L;

// Every prime below 46341 (the integer square root of the largest 32-bit integer is 46340).
constexpr int kNumPrimes = 4792;
constexpr int kPrimeLimit = 46341;

struct PrimeTable {
  std::array<int32_t, kNumPrimes> p{};
  constexpr PrimeTable() {
    int n = 0;
    for (int32_t c = 2; c < kPrimeLimit && n < kNumPrimes; ++c) {
      bool prime = true;
      for (int i = 0; i < n && p[static_cast<std::size_t>(i)] * p[static_cast<std::size_t>(i)] <= c; ++i)
        if (c % p[static_cast<std::size_t>(i)] == 0) {
          prime = false;
          break;
        }
      if (prime) p[static_cast<std::size_t>(n++)] = c;
    }
  }
};

const PrimeTable& Primes() {
  static const PrimeTable table;
  return table;
}

// Unit start-up: clear the normal-deviate cache, seed the long generator from the
// platform's generator (not reseeding it), and leave the progress hook unset.
struct Math1Startup {
  Math1Startup() {
    gGaussCached = false;
    gSt1 = static_cast<int32_t>(std::nearbyint(Random() * 990000.0));
    gSt2 = static_cast<int32_t>(std::nearbyint(Random() * 990000.0));
    gSt3 = static_cast<int32_t>(std::nearbyint(Random() * 990000.0));
    MathFeedBackProc = nullptr;
  }
} gMath1Startup;

}  // namespace

// ---------------------------------------------------------------- random numbers

bool BRandom(double probability) {
  if (probability >= 1.0) return true;
  return Random() < probability;
}

double CRandom(double location, double scale) {
  long double r = Random();
  return static_cast<double>(location + scale * std::tan(kPi * (r - 0.5L)));
}

double GRandom() {
  if (gGaussCached) {
    gGaussCached = false;
    return gGaussCache;
  }
  gGaussCached = true;
  double p, q, s;
  do {
    p = 2.0 * Random() - 1.0;
    q = 2.0 * Random() - 1.0;
    s = p * p + q * q;
  } while (!(s > 0.0 && s < 1.0));
  double f = std::sqrt(-2.0 * std::log(s) / s);
  gGaussCache = p * f;
  return q * f;
}

double LongRand(int32_t seed) {
  if (seed != 0) {
    // 32-bit two's complement: shifts drop the bits above bit 31; mod keeps the sign of
    // the dividend (as C++ % does).
    const int32_t s = seed % 990923;
    const auto shl = [](int32_t v, int n) {
      return static_cast<int32_t>(static_cast<uint32_t>(v) << static_cast<unsigned>(n));
    };
    // |x| of the smallest 32-bit integer stays itself in 32-bit arithmetic; the following
    // mod brings it into range.
    const auto abs32 = [](int32_t v) {
      return v < 0 ? static_cast<int32_t>(0u - static_cast<uint32_t>(v)) : v;
    };
    gSt1 = abs32(s);
    gSt2 = abs32(s ^ shl(s, 8)) % 990923;
    gSt3 = abs32(s ^ shl(s, 16)) % 990923;
  }
  gSt1 = static_cast<int32_t>(static_cast<int64_t>(gSt1) * 1187 % 1001003);
  gSt2 = static_cast<int32_t>(static_cast<int64_t>(gSt2) * 983 % 990923);
  gSt3 = static_cast<int32_t>(static_cast<int64_t>(gSt3) * 1283 % 1400423);
  long double v = static_cast<long double>(gSt1) / 1001003.0L + static_cast<long double>(gSt2) / 990923.0L +
                  static_cast<long double>(gSt3) / 1400423.0L;
  double d = static_cast<double>(v);
  return d - std::trunc(d);
}

// ---------------------------------------------------------------- primes

int32_t ListOfPrimes(int32_t i) {
  if (i < 1 || i > kNumPrimes) return 0;
  return Primes().p[static_cast<std::size_t>(i - 1)];
}

bool IsPrime(int32_t x) {
  // Work with the magnitude in 64 bits, so that the smallest 32-bit integer has one.
  const int64_t a = std::llabs(static_cast<int64_t>(x));
  if (a < 2) return false;
  if (a < 4) return true;
  if (a % 2 == 0) return false;
  for (int64_t d = 3; d * d <= a; d += 2)
    if (a % d == 0) return false;
  return true;
}

TIntArray FindPrimeFactors(int32_t x) {
  TIntArray result;
  if (x <= 1) return result;
  result.reserve(32);
  const int32_t limit = static_cast<int32_t>(std::sqrt(static_cast<double>(x)));
  const PrimeTable& t = Primes();
  for (int i = 0; i < kNumPrimes; ++i) {
    const int32_t p = t.p[static_cast<std::size_t>(i)];
    if (p > limit) break;
    while (x % p == 0) {
      result.push_back(p);
      x /= p;
    }
  }
  if (x > 1) result.push_back(x);
  return result;
}

void CancelFraction(int32_t& numerator, int32_t& denominator) {
  // Dividing by the greatest common divisor leaves no common factor, as repeated division
  // by common factors would, in logarithmic time; 64 bits keep the magnitude of the
  // smallest 32-bit integer.
  const int64_t n = numerator, d = denominator;
  const int64_t an = n < 0 ? -n : n, ad = d < 0 ? -d : d;
  if (std::min(an, ad) < 2) return;
  const int64_t g = std::gcd(an, ad);
  if (g < 2) return;
  numerator = static_cast<int32_t>(n / g);
  denominator = static_cast<int32_t>(d / g);
}

}  // namespace qyr
