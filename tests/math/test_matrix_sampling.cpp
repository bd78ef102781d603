// Sampled percentiles draw from the shared generator without reseeding it, so a host
// program that fixes the seed gets the same sample every time.
#include <gtest/gtest.h>

#include <functional>

#include "math/QYR_matrix.h"
#include "platform/SysUtils.h"

using namespace qyr;

// Fills one matrix of each of the four kinds from seed 99. Then, for each kind, it calls
// Percentile with the generator set to 12345. It checks that five more calls from that same seed
// return the same value and leave the generator in the same state.
TEST(MatrixSampling, SampledPercentilesFollowTheHostSeed) {
  TMatrix m(nullptr);
  TIntMatrix im(nullptr);
  TMat3D m3(nullptr);
  TMat4D m4(nullptr);
  m.Resize(40, 50);
  im.Resize(40, 50);
  m3.Resize(10, 10, 20);
  m4.Resize(5, 5, 8, 10);
  // Seeding before the fill gives every run the same matrix contents.
  SetRandSeed(99);
  for (int c = 1; c <= 40; ++c)
    for (int r = 1; r <= 50; ++r) {
      m.SetVal(c, r, Random() * 1000 - 300);
      im.SetVal(c, r, Random(2000) - 700);
    }
  for (int x = 1; x <= 10; ++x)
    for (int y = 1; y <= 10; ++y)
      for (int z = 1; z <= 20; ++z) m3.SetVal(x, y, z, Random() * 1000 - 300);
  for (int x = 1; x <= 5; ++x)
    for (int y = 1; y <= 5; ++y)
      for (int z = 1; z <= 8; ++z)
        for (int t = 1; t <= 10; ++t) m4.SetVal(x, y, z, t, Random() * 1000 - 300);

  struct Case {
    const char* name;
    std::function<double()> sample;
  } cases[] = {
      {"TMatrix", [&] { return m.Percentile(37.0, 0, 0, 0, 0, 25); }},
      {"TIntMatrix", [&] { return im.Percentile(37.0, 0, 0, 0, 0, 25); }},
      {"TMat3D", [&] { return m3.Percentile(37.0, 0, 0, 0, 0, 0, 0, 25); }},
      {"TMat4D", [&] { return m4.Percentile(37.0, 0, 0, 0, 0, 0, 0, 0, 0, 25); }},
  };
  for (const auto& c : cases) {
    SetRandSeed(12345);
    const double first = c.sample();
    // This is the generator's state after one call. Equal states on the repeats show that the call
    // only advances the generator from 12345 and never sets its own seed.
    const int64_t after = RandSeed();
    for (int k = 0; k < 5; ++k) {
      SetRandSeed(12345);
      EXPECT_EQ(c.sample(), first) << c.name;
      EXPECT_EQ(RandSeed(), after) << c.name << ": the generator must only be advanced, never reseeded";
    }
  }
}
