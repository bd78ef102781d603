// Statistics of values at the ends of the double range and of a probability that is not
// a number.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "math/QYR_math1.h"
#include "math/QYR_matrix.h"
#include "math/QYR_vector.h"
#include "tests/math/exact_sums.h"

using namespace qyr;
using namespace qyrtest;

TEST(ExtremeValues, MeanVarBeyondTheDoubleRange) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    std::vector<double> v;
    double mean, variance;  // both NaN: a value is not finite, neither result may be finite
  };
  const Case cases[] = {
      // The squares overflow: the variance is beyond the range, the mean is not.
      {{1e200, -1e200, 1e200}, 1e200 / 3, kInf},
      {{1.5e308, -1.5e308, 1.5e308, -1.5e308}, 0.0, kInf},
      // The sum overflows, the variance (0) does not.
      {{1.7e308, 1.7e308, 1.7e308}, 1.7e308, 0.0},
      // The squares overflow, the variance does not.
      {{1.2e154, -1.2e154, 1.2e154, -1.2e154, 0.0}, 0.0, 1.44e308},
      // Values whose squares are in range keep their usual results.
      {{1e150, -1e150, 1e150}, 1e150 / 3, 4e300 / 3},
      {{2.0, 4.0, 9.0}, 5.0, 13.0},
      // A value that is not a number, or infinite, propagates (also where two values would
      // give the variance 1).
      {{2.0, kNaN, 9.0}, kNaN, kNaN},
      {{kNaN, 1.0}, kNaN, kNaN},
      {{2.0, kInf, 9.0}, kNaN, kNaN},
  };
  for (const TMeanVarRoutine& r : MeanVarRoutines())
    for (const Case& c : cases) {
      double m = 0, s2 = 0;
      r.run(c.v, m, s2);
      if (std::isnan(c.mean)) {
        EXPECT_FALSE(std::isfinite(m)) << r.name << " " << c.v[0] << " " << c.v[1];
        EXPECT_TRUE(std::isnan(s2)) << r.name << " " << c.v[0] << " " << c.v[1];
        continue;
      }
      EXPECT_NEAR(m, c.mean, 1e-14 * std::fabs(c.mean)) << r.name << " " << c.v[0];
      if (std::isinf(c.variance))
        EXPECT_EQ(s2, c.variance) << r.name << " " << c.v[0];
      else
        EXPECT_NEAR(s2, c.variance, 1e-12 * c.variance) << r.name << " " << c.v[0];
    }
}

TEST(ExtremeValues, PercentileOfNaNRaises) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  TVector v(nullptr);
  v.Resize(3);
  v.SetVal(1, 5);
  v.SetVal(2, 1);
  v.SetVal(3, 3);
  EXPECT_THROW(v.Percentile(nan, 0, 0), EQYRVectorError);
  EXPECT_EQ(v.Percentile(0.0, 0, 0), 1.0);
  TIntVector iv(nullptr);
  iv.Resize(2);
  EXPECT_THROW(iv.Percentile(nan, 0, 0), EQYRVectorError);
  TMatrix m(nullptr);
  m.Resize(2, 2);
  EXPECT_THROW(m.Percentile(nan, 0, 0, 0, 0), EQYRMatrixError);
  EXPECT_THROW(m.Percentile(nan, 0, 0, 0, 0, 2), EQYRMatrixError);
}
