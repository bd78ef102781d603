// Random numbers, primes, and the unit's start-up.
#include <array>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <numeric>

#include "math/QYR_math1.h"

namespace qyr {

namespace {

// The cached second deviate of GRandom, one per thread (each thread draws its deviates
// from the one uniform generator).
struct TGaussCache {
  bool Cached = false;
  double Value = 0.0;
};
__attribute__((tls_model("initial-exec"))) thread_local TGaussCache tGauss;

// The three states of LongRand, st1 in bits 0..20, st2 in bits 21..41 and st3 in bits
// 42..62 (each below its modulus, under 2^21), replaced at once by every step, so that
// threads may draw at the same time.
std::atomic<uint64_t> gLongRand{0};

uint64_t PackLongRand(int32_t St1, int32_t St2, int32_t St3) {
  return static_cast<uint64_t>(St1) | static_cast<uint64_t>(St2) << 21 | static_cast<uint64_t>(St3) << 42;
}
int32_t LongRandState(uint64_t Packed, int Index) {
  return static_cast<int32_t>((Packed >> (21 * Index)) & ((uint64_t{1} << 21) - 1));
}

constexpr long double kRandomPi = 3.14159265358979323846264338327950288L;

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
    tGauss.Cached = false;
    const int32_t st1 = static_cast<int32_t>(std::nearbyint(Random() * 990000.0));
    const int32_t st2 = static_cast<int32_t>(std::nearbyint(Random() * 990000.0));
    const int32_t st3 = static_cast<int32_t>(std::nearbyint(Random() * 990000.0));
    gLongRand.store(PackLongRand(st1, st2, st3));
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
  return static_cast<double>(location + scale * std::tan(kRandomPi * (r - 0.5L)));
}

double GRandom() {
  TGaussCache& cache = tGauss;
  if (cache.Cached) {
    cache.Cached = false;
    return cache.Value;
  }
  double p, q, s;
  do {
    p = 2.0 * Random() - 1.0;
    q = 2.0 * Random() - 1.0;
    s = p * p + q * q;
  } while (!(s > 0.0 && s < 1.0));
  double f = std::sqrt(-2.0 * std::log(s) / s);
  cache.Value = p * f;
  cache.Cached = true;
  return q * f;
}

double LongRand(int32_t seed) {
  int32_t st1 = 0, st2 = 0, st3 = 0;
  const auto step = [&](uint64_t From) {
    st1 = static_cast<int32_t>(static_cast<int64_t>(LongRandState(From, 0)) * 1187 % 1001003);
    st2 = static_cast<int32_t>(static_cast<int64_t>(LongRandState(From, 1)) * 983 % 990923);
    st3 = static_cast<int32_t>(static_cast<int64_t>(LongRandState(From, 2)) * 1283 % 1400423);
    return PackLongRand(st1, st2, st3);
  };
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
    gLongRand.store(step(PackLongRand(abs32(s), abs32(s ^ shl(s, 8)) % 990923, abs32(s ^ shl(s, 16)) % 990923)));
  } else {
    uint64_t old = gLongRand.load(std::memory_order_relaxed);
    while (!gLongRand.compare_exchange_weak(old, step(old), std::memory_order_relaxed)) {
    }
  }
  long double v = static_cast<long double>(st1) / 1001003.0L + static_cast<long double>(st2) / 990923.0L +
                  static_cast<long double>(st3) / 1400423.0L;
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
