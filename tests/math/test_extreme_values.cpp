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

using namespace qyr;

namespace {

// Mean and variance of the values by each routine that computes them.
struct Routine {
  const char* name;
  std::function<void(const std::vector<double>&, double&, double&)> run;
};

std::vector<Routine> MeanVarRoutines() {
  return {
      {"TVector",
       [](const std::vector<double>& v, double& m, double& s2) {
         TVector x(nullptr);
         x.Resize(static_cast<int32_t>(v.size()));
         for (std::size_t i = 0; i < v.size(); ++i) x.SetVal(static_cast<int32_t>(i + 1), v[i]);
         x.MeanVar(0, 0, m, s2);
       }},
      {"TMatrix",
       [](const std::vector<double>& v, double& m, double& s2) {
         TMatrix x(nullptr);
         x.Resize(1, static_cast<int32_t>(v.size()));
         for (std::size_t i = 0; i < v.size(); ++i) x.SetVal(1, static_cast<int32_t>(i + 1), v[i]);
         x.MeanVar(0, 0, 0, 0, m, s2);
       }},
      {"TMat4D",
       [](const std::vector<double>& v, double& m, double& s2) {
         TMat4D x(nullptr);
         x.Resize(static_cast<int32_t>(v.size()), 1, 1, 1);
         for (std::size_t i = 0; i < v.size(); ++i) x.SetVal(static_cast<int32_t>(i + 1), 1, 1, 1, v[i]);
         x.MeanVar(0, 0, 0, 0, 0, 0, 0, 0, m, s2);
       }},
      {"MeanVarOfArray",
       [](const std::vector<double>& v, double& m, double& s2) {
         MeanVarOfArray(v, 0, static_cast<int32_t>(v.size()) - 1, m, s2);
       }},
      {"MeanVarOfArray 2-D",
       [](const std::vector<double>& v, double& m, double& s2) {
         const TDouble2DArray a = {v};
         MeanVarOfArray(a, 0, 0, 0, static_cast<int32_t>(v.size()) - 1, m, s2);
       }},
  };
}

}  // namespace

TEST(ExtremeValues, MeanVarBeyondTheDoubleRange) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  struct Case {
    std::vector<double> v;
    double mean, variance;  // the variance NaN: not checked
  };
  const Case cases[] = {
      // The squares overflow: the variance is beyond the range, the mean is not.
      {{1e200, -1e200, 1e200}, 1e200 / 3, kInf},
      {{1.5e308, -1.5e308, 1.5e308, -1.5e308}, 0.0, kInf},
      // The sum overflows, the variance (0) does not.
      {{1.7e308, 1.7e308, 1.7e308}, 1.7e308, 0.0},
      // Values whose squares are in range keep their usual results.
      {{1e150, -1e150, 1e150}, 1e150 / 3, 4e300 / 3},
      {{2.0, 4.0, 9.0}, 5.0, 13.0},
  };
  for (const Routine& r : MeanVarRoutines())
    for (const Case& c : cases) {
      double m = 0, s2 = 0;
      r.run(c.v, m, s2);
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
