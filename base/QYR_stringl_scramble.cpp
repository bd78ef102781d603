// The string scrambler: a permutation of the byte codes 1..255 drawn from the platform's
// generator, and its inverse.
#include <array>

#include "base/QYR_stringl.h"

namespace qyr {

namespace {

std::array<uint8_t, 256> gForward{};  // F
std::array<uint8_t, 256> gInverse{};  // G

std::string Translate(const std::string& s, const std::array<uint8_t, 256>& table) {
  std::string out(s.size(), '\0');
  for (std::size_t i = 0; i < s.size(); ++i) out[i] = static_cast<char>(table[static_cast<uint8_t>(s[i])]);
  return out;
}

// The package's start-up builds the tables from the fixed seed without disturbing the
// generator's sequence of the host program.
const bool gScrambleReady = [] {
  const int64_t saved = RandSeed();
  InitScramble(ScrambleSeed);
  SetRandSeed(saved);
  return true;
}();

}  // namespace

void InitScramble(int32_t Seed) {
  SetRandSeed(Seed);
  gForward.fill(0);
  gInverse.fill(0);
  // Each code in turn gets a code drawn at random among those not yet taken.
  for (int i = 1; i <= 255; ++i) {
    int a;
    do {
      a = Random(255);
    } while (gInverse[static_cast<std::size_t>(a + 1)] != 0);
    gForward[static_cast<std::size_t>(i)] = static_cast<uint8_t>(a + 1);
    gInverse[static_cast<std::size_t>(a + 1)] = static_cast<uint8_t>(i);
  }
}

std::string Scramble(const std::string& s) { return Translate(s, gForward); }

std::string DeScramble(const std::string& s) { return Translate(s, gInverse); }

}  // namespace qyr
