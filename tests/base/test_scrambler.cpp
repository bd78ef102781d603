// The string scrambler: tables built at start-up, round trips, permutation properties.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "base/QYR_stringl.h"

using namespace qyr;

namespace {

std::string AllBytes() {
  std::string s(256, '\0');
  for (int i = 0; i < 256; ++i) s[static_cast<std::size_t>(i)] = static_cast<char>(i);
  return s;
}

}  // namespace

// Runs first in this program: no test before it has rebuilt the tables.
TEST(Scrambler, StartUpTablesComeFromTheFixedSeed) {
  const std::string startUp = Scramble(AllBytes());
  const int64_t seed = RandSeed();
  InitScramble(ScrambleSeed);
  EXPECT_EQ(Scramble(AllBytes()), startUp);
  SetRandSeed(seed);
}

TEST(Scrambler, RoundTripsForTextsAndSeeds) {
  const std::string texts[] = {
      "", "a", "hello world", "Grüße aus Köln – 東京", std::string("nul\0inside", 10), AllBytes(),
      std::string(1000, 'x'),
  };
  for (int32_t seed : {1, 42, -7, 2147483647, ScrambleSeed}) {
    InitScramble(seed);
    for (const auto& s : texts) {
      const std::string x = Scramble(s);
      EXPECT_EQ(DeScramble(x), s) << "seed " << seed;
      EXPECT_EQ(x.size(), s.size());
      EXPECT_EQ(std::set<char>(x.begin(), x.end()).size(), std::set<char>(s.begin(), s.end()).size());
    }
    // Code 0 stays 0; the codes 1..255 are permuted among themselves.
    const std::string all = Scramble(AllBytes());
    EXPECT_EQ(all[0], '\0');
    std::set<unsigned char> image;
    for (std::size_t i = 1; i < 256; ++i) image.insert(static_cast<unsigned char>(all[i]));
    EXPECT_EQ(image.size(), 255u);
    EXPECT_EQ(image.count(0), 0u);
  }
}

TEST(Scrambler, SameSeedSameTables) {
  InitScramble(5);
  const std::string a = Scramble(AllBytes());
  InitScramble(6);
  const std::string b = Scramble(AllBytes());
  InitScramble(5);
  EXPECT_EQ(Scramble(AllBytes()), a);
  EXPECT_NE(a, b);
  // The text is actually changed: most codes move.
  int fixed = 0;
  for (int i = 1; i < 256; ++i) fixed += static_cast<unsigned char>(a[static_cast<std::size_t>(i)]) == i;
  EXPECT_LT(fixed, 10);
}
