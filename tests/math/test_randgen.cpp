// TRandGen and TCrossValidator.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <vector>

#include "math/QYR_matrix.h"
#include "math/QYR_statis.h"
#include "math/QYR_vector.h"

using namespace qyr;

TEST(RandGen, TableAccessAndShapes) {
  TRandGen g(nullptr);
  EXPECT_EQ(g.Resolution(), 500);
  EXPECT_EQ(g.GetProbability(500), 1.0);
  g.SetResolution(5);
  EXPECT_EQ(g.Resolution(), 10);
  g.SetProbability(3, 1.5);
  EXPECT_EQ(g.GetProbability(3), 1.0);
  g.SetProbability(4, -2.0);
  EXPECT_EQ(g.GetProbability(4), 0.0);
  g.SetProbability(0, 0.5);
  g.SetProbability(11, 0.5);
  EXPECT_EQ(g.GetProbability(0), 0.0);
  EXPECT_EQ(g.GetProbability(11), 0.0);
  // Changing the resolution resets the table to uniform, so entry 4, set to 0 above, reads 1
  // again.
  g.SetResolution(5000);
  EXPECT_EQ(g.Resolution(), 4000);
  EXPECT_EQ(g.GetProbability(4), 1.0);  // reset to uniform
  g.SetResolution(20);
  g.SetLowBorder(-2.0);
  g.SetHighBorder(2.0);
  // Twenty cells over [-2, 2] give a step of 0.2 and lambda(i) = -2 + (i - 1) * 0.2, so lambda(11)
  // = 0. Indices outside 1..20 clamp to the borders.
  EXPECT_EQ(g.GetLambda(1), -2.0);
  EXPECT_DOUBLE_EQ(g.GetLambda(11), 0.0);
  EXPECT_EQ(g.GetLambda(0), -2.0);
  EXPECT_EQ(g.GetLambda(21), 2.0);
  // The reverse mapping clamps too: -2.1 gives 0 and 2.1 gives 21. The value 0.05 falls into the
  // cell of lambda(11) = 0, and -0.05 falls into the cell below it.
  EXPECT_EQ(g.IndexOfLambda(-2.0), 1);
  EXPECT_EQ(g.IndexOfLambda(2.0), 21);
  EXPECT_EQ(g.IndexOfLambda(-2.1), 0);
  EXPECT_EQ(g.IndexOfLambda(2.1), 21);
  EXPECT_EQ(g.IndexOfLambda(0.05), 11);
  EXPECT_EQ(g.IndexOfLambda(-0.05), 10);
  // shapes
  g.NormalDistri(0.6, 2.0);  // lambda(14) = -2 + 13 * 0.2 = 0.6
  EXPECT_DOUBLE_EQ(g.GetProbability(14), 1.0);
  // The peak is scaled to 1, not the area. lambda(1) = -2 lies 2.6 from the mean with sd 2, which
  // gives exp(-0.5 * 2.6^2 / 4).
  EXPECT_DOUBLE_EQ(g.GetProbability(1), std::exp(-0.5 * 2.6 * 2.6 / 4.0));
  g.tDistri(3);
  // lambda(5) = -2 + 4 * 0.2 = -1.2.
  EXPECT_DOUBLE_EQ(g.GetProbability(5), tDistriDensity(-1.2, 3));
  g.Chi2Distri(4);
  EXPECT_EQ(g.GetProbability(5), 0.0);
  // lambda(16) = -2 + 15 * 0.2 = 1.0. The chi-square density is 0 at the negative lambda(5).
  EXPECT_DOUBLE_EQ(g.GetProbability(16), Chi2DistriDensity(1.0, 4));
  g.FDistri(3, 5);
  EXPECT_EQ(g.GetProbability(11), 0.0);  // lambda 0
  EXPECT_DOUBLE_EQ(g.GetProbability(16), FDistriDensity(1.0, 3, 5));
  g.WeibullDistri(2.0, 1.0);
  EXPECT_DOUBLE_EQ(g.GetProbability(16), WeibullDensity(1.0, 2.0, 1.0));
  // Standardize returns true and rescales the Weibull table so that its largest entry is exactly
  // 1.
  EXPECT_TRUE(g.Standardize());
  double mx = 0;
  for (int i = 1; i <= 20; ++i) mx = std::max(mx, g.GetProbability(i));
  EXPECT_DOUBLE_EQ(mx, 1.0);
  g.UniformDistri();
  g.Normalize();  // constant: unchanged
  EXPECT_EQ(g.GetProbability(7), 1.0);
  for (int i = 1; i <= 20; ++i) g.SetProbability(i, 0.0);
  // An all-zero table has no maximum to scale by, so Standardize reports failure.
  EXPECT_FALSE(g.Standardize());
  for (int i = 1; i <= 20; ++i) g.SetProbability(i, 0.2 + 0.01 * i);
  // Normalize maps the minimum to 0 and the maximum to 1. Here 0.21 at entry 1 becomes 0 and 0.40
  // at entry 20 becomes 1.
  g.Normalize();
  EXPECT_DOUBLE_EQ(g.GetProbability(1), 0.0);
  EXPECT_DOUBLE_EQ(g.GetProbability(20), 1.0);
}

// The fixed seed makes the 200000 draws repeatable. Ten cells over [0, 10] give draws in [0, 10),
// and bin c counts draws in [c, c + 1).
TEST(RandGen, DrawsFollowTheTable) {
  SetRandSeed(99);
  TRandGen g(nullptr);
  g.SetResolution(10);
  g.SetHighBorder(10.0);
  const int N = 200000;
  std::vector<int> bins(10, 0);
  for (int i = 0; i < N; ++i) {
    double v = g.GetRandNum();
    ASSERT_GE(v, 0.0);
    ASSERT_LT(v, 10.0);
    // The cast truncates v to its integer part. Because v < 10, the index stays within 0..9.
    ++bins[static_cast<std::size_t>(v)];
  }
  // uniform cells 1..9, the last cell's density falls linearly to 0: weight 1/2
  for (int c = 0; c < 9; ++c) EXPECT_NEAR(bins[static_cast<std::size_t>(c)] / double(N), 1.0 / 9.5, 0.004) << c;
  // Nine full cells plus a half-weight cell total 9.5. Each full cell gets about 1/9.5 = 0.105 and
  // the last one 0.5/9.5 = 0.053.
  EXPECT_NEAR(bins[9] / double(N), 0.5 / 9.5, 0.003);
  // a normal shape
  g.SetResolution(400);
  g.SetLowBorder(-5.0);
  g.SetHighBorder(7.0);
  g.NormalDistri(1.0, 1.5);
  double s = 0, q = 0;
  for (int i = 0; i < 50000; ++i) {
    double v = g.Random();
    s += v;
    q += v * v;
  }
  // The sd comes from E[v^2] - m^2 over the 50000 draws.
  double m = s / 50000, sd = std::sqrt(q / 50000 - m * m);
  EXPECT_NEAR(m, 1.0, 0.03);
  EXPECT_NEAR(sd, 1.5, 0.03);
  // an all-zero table runs its full trials and still answers inside the interval
  for (int i = 1; i <= 400; ++i) g.SetProbability(i, 0.0);
  // The normal shape is overwritten with zeros first, so no cell has weight.
  double v = g.GetRandNum();
  EXPECT_GE(v, -5.0);
  EXPECT_LT(v, 7.0);
}

namespace {
// Host records what the validator asks of its callbacks. The multiset of tested object numbers
// exposes any object tested twice. failFirst, alwaysFail and abortAfter steer failures and aborts.
struct Host {
  int creates = 0, applies = 0;
  std::vector<size_t> trainSizes;
  std::multiset<int> tested;
  int failFirst = 0;
  bool alwaysFail = false;
  double prediction = -1.0;  // < 0: predict the true value
  TMatrix* Y = nullptr;
  int abortAfter = -1;
  TIntArray lastTrain;
  void Bind(TCrossValidator& cv) {
    cv.OnModelCreateRequest = [this](TObject*, int32_t, const TIntArray& objs, bool& ok) {
      ++creates;
      trainSizes.push_back(objs.size());
      lastTrain = objs;
      // A creation succeeds only after failFirst calls have failed. With failFirst = 3, calls 1 to
      // 3 fail and later calls succeed.
      ok = !alwaysFail && creates > failFirst;
    };
    cv.OnModelApplyRequest = [this](TObject*, int32_t, const TDoubleArray& x, TDoubleArray& r) {
      ++applies;
      // This relies on MakeData writing j as the first x value of object j.
      int obj = static_cast<int>(x[0]);  // column 1 holds the object number
      tested.insert(obj);
      // With no fixed prediction, r[k] is the true value of response k + 1, so Y must be set
      // before Execute.
      for (std::size_t k = 0; k < r.size(); ++k)
        r[k] = prediction >= 0 ? prediction : Y->GetVal(static_cast<int32_t>(k + 1), obj);
    };
    cv.OnCheckAbort = [this](TObject*, bool& abort) {
      // A negative abortAfter never aborts. Otherwise the abort is raised once applies reaches
      // abortAfter.
      if (abortAfter >= 0 && applies >= abortAfter) abort = true;
    };
  }
};
// Builds n objects. Response 1 is 1 for odd j and 0 for even j. Response 2 is always 1, so it has
// no negatives.
void MakeData(TMatrix& X, TMatrix& Y, int n) {
  X.Resize(2, n);
  Y.Resize(2, n);
  for (int j = 1; j <= n; ++j) {
    X.SetVal(1, j, j);
    X.SetVal(2, j, 0.5 * j);
    Y.SetVal(1, j, j % 2);  // responses 1 and 0
    Y.SetVal(2, j, 1.0);
  }
}
}  // namespace

// With 10 objects and the default test set of 2, there are 5 rounds. Each round trains on 8
// objects, and every object is tested exactly once.
TEST(CrossValidator, RoundsAndCounts) {
  TMatrix X(nullptr), Y(nullptr);
  MakeData(X, Y, 10);
  TCrossValidator cv(nullptr);
  EXPECT_EQ(cv.SizeTestSet(), 2);
  EXPECT_FALSE(cv.IsExecuting());
  cv.SetXMat(&X);
  cv.SetYMat(&Y);
  Host h;
  h.Y = &Y;
  h.Bind(cv);
  EXPECT_TRUE(cv.Execute());
  EXPECT_EQ(h.creates, 5);
  EXPECT_EQ(h.applies, 10);
  for (size_t s : h.trainSizes) EXPECT_EQ(s, 8u);
  EXPECT_EQ(h.tested, std::multiset<int>({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  // Exact predictions give RMSEP 0, TP rate 1 and FP rate 0 for response 1.
  EXPECT_EQ(cv.GetRMSEP(1), 0.0);
  EXPECT_EQ(cv.GetTPRate(1), 1.0);
  EXPECT_EQ(cv.GetFPRate(1), 0.0);
  EXPECT_EQ(cv.GetFPRate(2), 1.0);  // column 2 has no negatives
  EXPECT_FALSE(cv.IsExecuting());

  // a too large test set is reduced to n div 2 + 1
  cv.SetSizeTestSet(100);
  EXPECT_EQ(cv.GetTPRate(1), -1.0);  // results invalid after the change
  EXPECT_EQ(cv.GetRMSEP(1), -1.0);
  Host h2;
  h2.Y = &Y;
  h2.prediction = 0.9995;  // within 0.001 of 1: positives count as true
  h2.Bind(cv);
  EXPECT_TRUE(cv.Execute());
  // 100 is cut to 10 div 2 + 1 = 6. The first round tests 6 objects and trains on 4; the second
  // tests the remaining 4 and trains on 6.
  EXPECT_EQ(cv.SizeTestSet(), 6);
  ASSERT_EQ(h2.trainSizes.size(), 2u);
  EXPECT_EQ(h2.trainSizes[0], 4u);
  EXPECT_EQ(h2.trainSizes[1], 6u);
  EXPECT_EQ(cv.GetTPRate(1), 1.0);
  EXPECT_EQ(cv.GetFPRate(1), 1.0);  // every negative predicted as 0.9995
  EXPECT_EQ(cv.GetTPRate(2), 1.0);
  // The five positives miss by 0.0005 and the five negatives by 0.9995, and RMSEP = sqrt(PRESS /
  // 10).
  double press = 5 * 0.0005 * 0.0005 + 5 * 0.9995 * 0.9995;
  EXPECT_NEAR(cv.GetRMSEP(1), std::sqrt(press / 10), 1e-12);
  // no positives: TP rate 0
  for (int j = 1; j <= 10; ++j) Y.SetVal(1, j, 0.0);
  EXPECT_TRUE(cv.Execute());
  EXPECT_EQ(cv.GetTPRate(1), 0.0);
}

// Each misconfiguration is fixed in turn, so every step checks the next error message in order.
TEST(CrossValidator, FailedCreationsAbortsAndErrors) {
  TMatrix X(nullptr), Y(nullptr);
  MakeData(X, Y, 10);
  TCrossValidator cv(nullptr);
  // errors in their order
  auto expectMsg = [&](const char* msg) {
    try {
      cv.Execute();
      ADD_FAILURE() << msg;
    } catch (const EQYRStatisError& e) {
      EXPECT_EQ(e.Message(), msg);
    }
  };
  expectMsg("TCrossValidator.Execute: data matrix not assigned");
  // Without a Y matrix, asking for a result throws instead of returning -1.
  EXPECT_THROW(cv.GetRMSEP(1), EQYRStatisError);  // no data: an error, not a crash
  // before any run the results are invalid, not an error-free prediction
  {
    TCrossValidator fresh(nullptr);
    fresh.SetXMat(&X);
    EXPECT_EQ(fresh.GetRMSEP(1), -1.0);
    EXPECT_EQ(fresh.GetTPRate(1), -1.0);
    EXPECT_EQ(fresh.GetFPRate(1), -1.0);
  }
  // Y9 has 9 rows against the 10 of X.
  TMatrix Y9(nullptr);
  Y9.Resize(1, 9);
  cv.SetXMat(&X);
  cv.SetYMat(&Y9);
  expectMsg("TCrossValidator.Execute: number of rows of XMat and YMat not equal");
  cv.SetYMat(&Y);
  expectMsg("TCrossValidator: OnModelApplyRequest event is not assigned");
  cv.OnModelApplyRequest = [](TObject*, int32_t, const TDoubleArray&, TDoubleArray&) {};
  expectMsg("TCrossValidator: OnModelCreateRequest event is not assigned");

  // creations that fail at first: their objects are drawn again; every object once
  Host h;
  h.Y = &Y;
  h.failFirst = 3;
  h.Bind(cv);
  EXPECT_TRUE(cv.Execute());
  // Three failed creations plus five successful rounds make 8 calls. The objects of a failed round
  // are drawn again, so none is lost or repeated.
  EXPECT_EQ(h.creates, 8);
  EXPECT_EQ(h.tested, std::multiset<int>({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));

  // a model that can never be created: a clear error instead of an endless loop
  Host never;
  never.Y = &Y;
  never.alwaysFail = true;
  never.Bind(cv);
  try {
    cv.Execute();
    ADD_FAILURE();
  } catch (const EQYRStatisError& e) {
    EXPECT_EQ(e.Message(),
              "TCrossValidator.Execute: the model could not be created (100 attempts in a row failed)");
  }
  // Exactly MaxFailedRounds consecutive failures are tried before the throw. After it, the
  // executing flag is cleared and the results read as invalid.
  EXPECT_EQ(never.creates, TCrossValidator::MaxFailedRounds);
  EXPECT_FALSE(cv.IsExecuting());
  EXPECT_EQ(cv.GetTPRate(1), -1.0);

  // abort from OnCheckAbort
  Host ab;
  ab.Y = &Y;
  ab.abortAfter = 3;
  ab.Bind(cv);
  // The abort stops the run after 3 applies. Execute then returns false and every result reads -1.
  EXPECT_FALSE(cv.Execute());
  EXPECT_EQ(ab.applies, 3);
  EXPECT_EQ(cv.GetRMSEP(1), -1.0);
  EXPECT_EQ(cv.GetFPRate(2), -1.0);

  // a freed matrix is dropped
  {
    // Deleting a matrix that was passed to SetXMat clears the validator's pointer, so GetRMSEP
    // then throws as if no data were assigned.
    auto* tmp = new TMatrix(nullptr);
    cv.SetXMat(tmp);
    delete tmp;
  }
  EXPECT_EQ(cv.XMat(), nullptr);
  EXPECT_THROW(cv.GetRMSEP(1), EQYRStatisError);
}
