// Kohonen map: defaults, setters, the training schedule, one hand-computed step, the
// neighbourhoods, abort and resume, ApplyIt and GetWeight.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "internal/QYR_cpudispatch.h"
#include "math/QYR_kohonen.h"
#include "platform/SysUtils.h"

using namespace qyr;

namespace {

// A matrix with one column per sensor and one row per object.
std::unique_ptr<TMatrix> MakeData(const std::vector<std::vector<double>>& rows) {
  auto m = std::make_unique<TMatrix>(nullptr);
  m->ResizeAndClear(static_cast<int32_t>(rows[0].size()), static_cast<int32_t>(rows.size()));
  for (std::size_t r = 0; r < rows.size(); ++r)
    for (std::size_t c = 0; c < rows[r].size(); ++c)
      m->SetVal(static_cast<int32_t>(c + 1), static_cast<int32_t>(r + 1), rows[r][c]);
  return m;
}

std::unique_ptr<TVector> MakeVec(const std::vector<double>& v) {
  auto p = std::make_unique<TVector>(nullptr);
  p->Resize(static_cast<int32_t>(v.size()));
  for (std::size_t i = 0; i < v.size(); ++i) p->SetVal(static_cast<int32_t>(i + 1), v[i]);
  return p;
}

}  // namespace

TEST(Kohonen, CreateDefaults) {
  TKohonen k(nullptr);
  EXPECT_EQ(k.SizeX(), 1);
  EXPECT_EQ(k.SizeY(), 1);
  EXPECT_EQ(k.NrOfInSens(), 1);
  EXPECT_EQ(k.NrOfTrnObj(), 1);
  EXPECT_EQ(k.InitialNeighbors(), 2);
  EXPECT_EQ(k.NrOfTrnSteps(), 200);
  EXPECT_EQ(k.InitialAlpha(), 1.0);
  EXPECT_FALSE(k.Cyclic());
  EXPECT_EQ(k.Comment(), "");
  EXPECT_EQ(k.KohMat()->NrOfColumns(), 1);
  EXPECT_EQ(k.KohMat()->NrOfLayers(), 1);
  EXPECT_EQ(k.MeanVec()->NrOfElem(), 1);
  EXPECT_EQ(k.TrainData()->NrOfColumns(), 1);
  EXPECT_EQ(k.TrainData()->NrOfRows(), 1);
  // Start weights are random in [-0.1, 0.1).
  const double w = k.KohMat()->GetVal(1, 1, 1);
  EXPECT_GE(w, -0.1);
  EXPECT_LT(w, 0.1);
}

TEST(Kohonen, SettersResizeAndIgnoreBadValues) {
  TKohonen k(nullptr);
  k.SetSizeX(0);
  k.SetSizeY(-2);
  k.SetNumInsens(0);
  EXPECT_EQ(k.SizeX(), 1);
  EXPECT_EQ(k.SizeY(), 1);
  EXPECT_EQ(k.NrOfInSens(), 1);
  const double w = k.KohMat()->GetVal(1, 1, 1);
  EXPECT_EQ(k.KohMat()->GetVal(1, 1, 1), w);  // unchanged
  k.SetSizeX(5);
  EXPECT_EQ(k.KohMat()->NrOfColumns(), 5);
  for (int32_t x = 1; x <= 5; ++x) EXPECT_EQ(k.KohMat()->GetVal(x, 1, 1), 0.0);
  k.SetSizeY(3);
  EXPECT_EQ(k.KohMat()->NrOfRows(), 3);
  k.SetNumInsens(4);
  EXPECT_EQ(k.KohMat()->NrOfLayers(), 4);
  EXPECT_EQ(k.TrainData()->NrOfColumns(), 4);
  EXPECT_EQ(k.TrainData()->NrOfRows(), 1);
  EXPECT_EQ(k.MeanVec()->NrOfElem(), 4);
  EXPECT_EQ(k.StdDevVec()->NrOfElem(), 4);
  // The number of steps must stay at least 1: the schedule divides by it.
  k.SetNrOfTrnSteps(0);
  EXPECT_EQ(k.NrOfTrnSteps(), 200);
  k.SetNrOfTrnSteps(-5);
  EXPECT_EQ(k.NrOfTrnSteps(), 200);
  k.SetNrOfTrnSteps(7);
  EXPECT_EQ(k.NrOfTrnSteps(), 7);
}

TEST(Kohonen, SetDataMatCopiesAndResets) {
  TKohonen k(nullptr);
  k.SetSizeX(2);
  auto m = MakeData({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}});
  k.SetDataMat(m.get());
  m->SetVal(1, 1, 99.0);  // the caller keeps its matrix; the network has a copy
  EXPECT_EQ(k.TrainData()->GetVal(1, 1), 1.0);
  EXPECT_EQ(k.NrOfInSens(), 3);
  EXPECT_EQ(k.NrOfTrnObj(), 3);
  EXPECT_EQ(k.KohMat()->NrOfLayers(), 3);
  EXPECT_EQ(k.KohMat()->NrOfColumns(), 2);
  EXPECT_EQ(k.KohMat()->GetVal(2, 1, 3), 0.0);
  EXPECT_EQ(k.MeanVec()->NrOfElem(), 3);
  k.StandardizeData();
  EXPECT_DOUBLE_EQ(k.MeanVec()->GetVal(1), 4.0);
  EXPECT_DOUBLE_EQ(k.StdDevVec()->GetVal(1), 3.0);
  EXPECT_DOUBLE_EQ(k.TrainData()->GetVal(1, 1), -1.0);
  EXPECT_DOUBLE_EQ(k.TrainData()->GetVal(3, 3), 1.0);
}

// Schedule: q = (T - t)/T, R = round(q^2 (R0 - 1) + 1), alpha = q^2 alpha0.
TEST(Kohonen, ScheduleAndFeedbackOfTrainit) {
  TKohonen k(nullptr);
  std::vector<int32_t> percents, steps;
  int32_t r1 = -1, r150 = -1;
  double a1 = -1, a150 = -1;
  k.OnFeedback = [&](TObject* Sender, int32_t p) {
    EXPECT_EQ(Sender, &k);
    percents.push_back(p);
    steps.push_back(k.CurrentStep());
    if (k.CurrentStep() == 1) {
      r1 = k.CurrentNeighbors();
      a1 = k.CurrentAlpha();
    }
    if (k.CurrentStep() == 150) {
      r150 = k.CurrentNeighbors();
      a150 = k.CurrentAlpha();
    }
  };
  k.Trainit();
  ASSERT_EQ(percents.size(), 199u);
  for (int32_t t = 1; t <= 199; ++t) {
    EXPECT_EQ(steps[static_cast<std::size_t>(t) - 1], t);
    EXPECT_EQ(percents[static_cast<std::size_t>(t) - 1], static_cast<int32_t>(std::nearbyint(t * 100.0 / 200)));
  }
  EXPECT_EQ(percents[0], 0);  // 0.5 rounds to even
  EXPECT_EQ(percents[2], 2);  // 1.5 rounds to even
  EXPECT_EQ(k.CurrentStep(), 200);
  EXPECT_EQ(r1, 2);
  EXPECT_DOUBLE_EQ(a1, 0.990025);
  EXPECT_EQ(r150, 1);
  EXPECT_DOUBLE_EQ(a150, 0.0625);
  // Nothing more to do once the last step is reached: no step with q <= 0 is run.
  percents.clear();
  const double w = k.KohMat()->GetVal(1, 1, 1);
  k.ContinueTraining();
  EXPECT_TRUE(percents.empty());
  EXPECT_EQ(k.KohMat()->GetVal(1, 1, 1), w);
  EXPECT_EQ(k.CurrentStep(), 200);
}

// One step on a 3 x 1 map of 2 sensors from fixed weights, computed by hand:
// step t = 0 of T = 4: q = 1, R = 2, alpha = 0.5.
TEST(Kohonen, OneStepByHand) {
  TKohonen k(nullptr);
  k.SetNrOfTrnSteps(4);
  k.SetInitialAlpha(0.5);
  auto data = MakeData({{1, 0.5}, {0, 0}});
  k.SetDataMat(data.get());
  k.SetSizeX(3);
  TMat3D* w = k.KohMat();
  w->SetVal(1, 1, 1, 0.0);
  w->SetVal(1, 1, 2, 0.0);
  w->SetVal(2, 1, 1, 0.5);
  w->SetVal(2, 1, 2, 0.5);
  w->SetVal(3, 1, 1, 1.0);
  w->SetVal(3, 1, 2, 1.0);
  k.OnFeedback = [&](TObject*, int32_t) { k.AbortTraining(); };
  k.ContinueTraining();
  EXPECT_EQ(k.CurrentStep(), 1);
  EXPECT_EQ(k.CurrentNeighbors(), 2);
  EXPECT_EQ(k.CurrentAlpha(), 0.5);
  // Row (1, 0.5): distances 1.25, 0.25, 0.25; cell 2 wins (the first of equals).
  //   cell 1: factor 0.5/(1 + sqrt(1)) = 0.25 -> (0.25, 0.125)
  //   cell 2: factor 0.5 -> (0.75, 0.5); cell 3: factor 0.5 -> (1, 0.75)
  // Row (0, 0): distances 0.078125, 0.8125, 1.5625; cell 1 wins.
  //   cell 1: factor 0.5 -> (0.125, 0.0625)
  //   cell 2: factor f2 = 0.5/(1 + sqrt(0.734375)) -> (0.75, 0.5) (1 - f2)
  //   cell 3: factor f3 = 0.5/(1 + sqrt(1.484375)) -> (1, 0.75) (1 - f3)
  const double f2 = 0.5 / (1 + std::sqrt(0.734375));
  const double f3 = 0.5 / (1 + std::sqrt(1.484375));
  EXPECT_DOUBLE_EQ(w->GetVal(1, 1, 1), 0.125);
  EXPECT_DOUBLE_EQ(w->GetVal(1, 1, 2), 0.0625);
  EXPECT_DOUBLE_EQ(w->GetVal(2, 1, 1), 0.75 * (1 - f2));
  EXPECT_DOUBLE_EQ(w->GetVal(2, 1, 2), 0.5 * (1 - f2));
  EXPECT_DOUBLE_EQ(w->GetVal(3, 1, 1), 1.0 * (1 - f3));
  EXPECT_DOUBLE_EQ(w->GetVal(3, 1, 2), 0.75 * (1 - f3));
}

TEST(Kohonen, SingleCellGetsFullAlphaEveryStep) {
  TKohonen k(nullptr);
  k.SetNrOfTrnSteps(4);
  k.SetInitialAlpha(0.5);
  auto data = MakeData({{1.0}});
  k.SetDataMat(data.get());
  k.KohMat()->SetVal(1, 1, 1, 0.0);
  k.ContinueTraining();  // steps t = 0..3, alpha = 0.5, 0.28125, 0.125, 0.03125
  double w = 0;
  for (double a : {0.5, 0.28125, 0.125, 0.03125}) w += (1 - w) * a;
  EXPECT_DOUBLE_EQ(k.KohMat()->GetVal(1, 1, 1), w);
  EXPECT_EQ(k.CurrentStep(), 4);
}

TEST(Kohonen, NeighbourhoodsClippedAndCyclic) {
  // 10 x 10 map, one sensor; cell (1, 1) is closest to the single data value.  R0 = 8 at
  // step 0 gives R = 8: clipped to 1..10 without wrap (cells 1..9 in each direction), and
  // capped at 10 div 2 - 1 = 4 with wrap (9 cells per direction: 7..10 and 1..5).
  for (bool cyclic : {false, true}) {
    TKohonen k(nullptr);
    auto data = MakeData({{1.0}});
    k.SetDataMat(data.get());
    k.SetSizeX(10);
    k.SetSizeY(10);
    k.SetInitialNeighbors(8);
    k.SetNrOfTrnSteps(1000);
    k.SetCyclic(cyclic);
    k.KohMat()->Fill(10.0);
    k.KohMat()->SetVal(1, 1, 1, 0.9);
    k.OnFeedback = [&](TObject*, int32_t) { k.AbortTraining(); };
    k.ContinueTraining();
    EXPECT_EQ(k.CurrentNeighbors(), 8);
    auto inRange = [&](int32_t i) {
      if (!cyclic) return i <= 9;
      return i <= 5 || i >= 7;
    };
    for (int32_t x = 1; x <= 10; ++x)
      for (int32_t y = 1; y <= 10; ++y) {
        const bool changed = k.KohMat()->GetVal(x, y, 1) != (x == 1 && y == 1 ? 0.9 : 10.0);
        EXPECT_EQ(changed, inRange(x) && inRange(y)) << cyclic << " " << x << " " << y;
      }
  }
}

TEST(Kohonen, AbortFromFeedbackAndResume) {
  TKohonen k(nullptr);
  k.SetNrOfTrnSteps(10);
  std::vector<int32_t> seen;
  k.OnFeedback = [&](TObject*, int32_t) {
    seen.push_back(k.CurrentStep());
    if (k.CurrentStep() == 3) k.AbortTraining();
  };
  k.Trainit();
  EXPECT_EQ(seen, (std::vector<int32_t>{1, 2, 3}));
  EXPECT_EQ(k.CurrentStep(), 4);
  k.ContinueTraining();
  EXPECT_EQ(seen, (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
  EXPECT_EQ(k.CurrentStep(), 10);
  // An abort requested before the call is cleared by it.
  k.OnFeedback = nullptr;
  k.AbortTraining();
  k.Trainit();
  EXPECT_EQ(k.CurrentStep(), 10);
}

TEST(Kohonen, ApplyItStandardizesInputs) {
  TKohonen k(nullptr);
  k.SetNumInsens(2);
  k.SetSizeX(2);
  k.SetSizeY(2);
  TMat3D* w = k.KohMat();
  // cell (1,1) (0,0); (1,2) (1,1); (2,1) (-1,2); (2,2) (1,1) again
  const double cells[4][2] = {{0, 0}, {1, 1}, {-1, 2}, {1, 1}};
  for (int32_t x = 1; x <= 2; ++x)
    for (int32_t y = 1; y <= 2; ++y)
      for (int32_t z = 1; z <= 2; ++z) w->SetVal(x, y, z, cells[(x - 1) * 2 + (y - 1)][z - 1]);
  // Sensor 1 standardized with mean 10 and sd 2; sensor 2 only centred (sd 0, mean 3).
  k.MeanVec()->SetVal(1, 10.0);
  k.StdDevVec()->SetVal(1, 2.0);
  k.MeanVec()->SetVal(2, 3.0);
  k.StdDevVec()->SetVal(2, 0.0);
  auto in = MakeVec({12.0, 4.0});  // -> (1, 1): cells (1,2) and (2,2) both at 0
  int32_t bx = -1, by = -1;
  double d = 0;
  k.ApplyIt(in.get(), bx, by, d);
  EXPECT_EQ(bx, 1);
  EXPECT_EQ(by, 2);
  EXPECT_EQ(d, 0.0);
  auto in2 = MakeVec({8.0, 5.0});  // -> (-1, 2)
  k.ApplyIt(in2.get(), bx, by, d);
  EXPECT_EQ(bx, 2);
  EXPECT_EQ(by, 1);
  auto in3 = MakeVec({10.5, 3.0});  // -> (0.25, 0): nearest (0,0), distance 0.0625
  k.ApplyIt(in3.get(), bx, by, d);
  EXPECT_EQ(bx, 1);
  EXPECT_EQ(by, 1);
  EXPECT_DOUBLE_EQ(d, 0.0625);
  // A distance that is not finite improves on nothing: the indices stay as they were.
  auto bad = MakeVec({1e308, 0.0});
  bx = by = -7;
  k.ApplyIt(bad.get(), bx, by, d);
  EXPECT_EQ(bx, -7);
  EXPECT_EQ(d, 1.7e308);
}

TEST(Kohonen, GetWeightInDataUnits) {
  TKohonen k(nullptr);
  k.SetNumInsens(2);
  k.KohMat()->SetVal(1, 1, 1, 0.5);
  k.KohMat()->SetVal(1, 1, 2, -0.25);
  // Not standardized (means and deviations 0): the weight itself, not the mean.
  EXPECT_EQ(k.GetWeight(1, 1, 1), 0.5);
  EXPECT_EQ(k.GetWeight(1, 1, 2), -0.25);
  k.MeanVec()->SetVal(1, 10.0);
  k.StdDevVec()->SetVal(1, 2.0);
  k.MeanVec()->SetVal(2, 3.0);  // centred only
  EXPECT_EQ(k.GetWeight(1, 1, 1), 11.0);
  EXPECT_EQ(k.GetWeight(1, 1, 2), 2.75);
  EXPECT_EQ(k.GetWeight(2, 1, 1), 10.0);  // outside the map: weight 0
}

TEST(Kohonen, ConstantColumnIsTreatedAlikeInTrainingAndUse) {
  // Column 2 is constant: standardizing leaves it without spread.  Training must see it
  // centred (as ApplyIt does), so the trained weight is near 0 and a row of the data maps
  // close to its cell.  (0.1 is not exact in binary: its variance need not come out as
  // exactly 0.)
  TKohonen k(nullptr);
  auto data = MakeData({{-1, 0.1}, {1, 0.1}, {-1, 0.1}, {1, 0.1}, {0.5, 0.1}});
  k.SetDataMat(data.get());
  k.StandardizeData();
  EXPECT_EQ(k.StdDevVec()->GetVal(2), 0.0);
  EXPECT_EQ(k.MeanVec()->GetVal(2), 0.1);
  for (int32_t r = 1; r <= 5; ++r) EXPECT_EQ(k.TrainData()->GetVal(2, r), 0.0);
  k.SetNrOfTrnSteps(50);
  k.Trainit();
  EXPECT_NEAR(k.KohMat()->GetVal(1, 1, 2), 0.0, 1e-12);
  EXPECT_NEAR(k.GetWeight(1, 1, 2), 0.1, 1e-12);
  auto row = MakeVec({1.0, 0.1});
  int32_t bx = 0, by = 0;
  double d = 0;
  k.ApplyIt(row.get(), bx, by, d);
  EXPECT_LT(d, 3.0);  // |standardized x1| < 1.2; the constant sensor adds nothing
}

TEST(Kohonen, TrainingDataMustMatchTheNetwork) {
  TKohonen k(nullptr);
  k.SetName("Koh");
  auto data = MakeData({{1, 2}, {3, 4}});
  k.SetDataMat(data.get());
  k.SetNrOfTrnSteps(5);
  k.Trainit();
  EXPECT_EQ(k.CurrentStep(), 5);
  // A data matrix changed behind the network's back (other column count) is refused.
  k.TrainData()->SetNCols(3);
  try {
    k.ContinueTraining();
    FAIL();
  } catch (const EQYRKohonenError& e) {
    EXPECT_EQ(e.Message(), "Component \"Koh\": the training data do not match the number of sensors");
  }
}

namespace {

// Trains a sx x sy map from the seed's start weights with the wide kernels (pass 0) and
// the baseline ones (pass 1); the weights of both, cell by cell.
void TrainBothKernels(const TMatrix* data, bool standardize, int32_t sx, int32_t sy, int32_t R0, int32_t T,
                      bool cyclic, int64_t seed, std::vector<double> (&result)[2]) {
  for (int pass = 0; pass < 2; ++pass) {
    dispatch::SetPortableOnly(pass == 1);
    TKohonen k(nullptr);
    k.SetDataMat(data);
    if (standardize) k.StandardizeData();
    k.SetSizeX(sx);
    k.SetSizeY(sy);
    k.SetInitialNeighbors(R0);
    k.SetNrOfTrnSteps(T);
    k.SetCyclic(cyclic);
    SetRandSeed(seed);
    k.Trainit();
    result[pass].clear();
    for (int32_t x = 1; x <= sx; ++x)
      for (int32_t y = 1; y <= sy; ++y)
        for (int32_t z = 1; z <= k.NrOfInSens(); ++z) result[pass].push_back(k.KohMat()->GetVal(x, y, z));
  }
  dispatch::SetPortableOnly(false);
}

}  // namespace

TEST(Kohonen, BaselineKernelsGiveIdenticalTraining) {
  // A map whose sizes are not multiples of the vector width, cyclic and not.
  for (bool cyclic : {false, true}) {
    std::vector<std::vector<double>> rows;
    for (int r = 0; r < 60; ++r) rows.push_back({Random(), Random() * 3, Random() - 0.5});
    auto data = MakeData(rows);
    std::vector<double> result[2];
    TrainBothKernels(data.get(), true, 7, 9, 5, 12, cyclic, 77, result);
    EXPECT_EQ(result[0], result[1]) << cyclic;
  }
}

namespace {

// The training step written out plainly from its description, on a weight cube indexed
// (x, y, z): search with the first strictly closer cell winning, radii capped when
// cyclic, neighbourhood clipped or wrapped, factor alpha / (1 + sqrt(D - Dbest)).
void ReferenceStep(std::vector<double>& w, int32_t sx, int32_t sy, int32_t S, const std::vector<std::vector<double>>& rows,
                   int32_t t, int32_t T, int32_t R0, double a0, bool cyclic) {
  auto W = [&](int32_t x, int32_t y, int32_t z) -> double& {
    return w[(static_cast<std::size_t>(x - 1) * sy + (y - 1)) * S + (z - 1)];
  };
  auto dist = [&](int32_t x, int32_t y, const std::vector<double>& r) {
    double d = 0;
    for (int32_t z = 1; z <= S; ++z) d += (W(x, y, z) - r[z - 1]) * (W(x, y, z) - r[z - 1]);
    return d;
  };
  const double q = static_cast<double>(T - t) / T;
  const int32_t R = static_cast<int32_t>(std::nearbyint(q * q * (R0 - 1) + 1));
  const double alpha = q * q * a0;
  for (const auto& r : rows) {
    int32_t bx = 0, by = 0;
    double best = 0;
    for (int32_t x = 1; x <= sx; ++x)
      for (int32_t y = 1; y <= sy; ++y) {
        const double d = dist(x, y, r);
        if (bx == 0 || d < best) {
          best = d;
          bx = x;
          by = y;
        }
      }
    int32_t rx = R, ry = R;
    if (cyclic) {
      rx = std::max(0, std::min(R, sx / 2 - 1));
      ry = std::max(0, std::min(R, sy / 2 - 1));
    }
    for (int32_t i = bx - rx; i <= bx + rx; ++i)
      for (int32_t j = by - ry; j <= by + ry; ++j) {
        int32_t ii = i, jj = j;
        if (cyclic) {
          ii = ii < 1 ? ii + sx : (ii > sx ? ii - sx : ii);
          jj = jj < 1 ? jj + sy : (jj > sy ? jj - sy : jj);
        } else if (ii < 1 || ii > sx || jj < 1 || jj > sy) {
          continue;
        }
        const double f = alpha / (1 + std::sqrt(dist(ii, jj, r) - best));
        for (int32_t z = 1; z <= S; ++z) W(ii, jj, z) = W(ii, jj, z) + (r[z - 1] - W(ii, jj, z)) * f;
      }
  }
}

}  // namespace

TEST(Kohonen, TrainingMatchesPlainReference) {
  for (bool cyclic : {false, true}) {
    for (bool baseline : {false, true}) {
      dispatch::SetPortableOnly(baseline);
      const int32_t sx = 6, sy = 5, S = 3, T = 9;
      std::vector<std::vector<double>> rows;
      for (int r = 0; r < 40; ++r) rows.push_back({Random() * 2, Random() - 0.5, Random() * Random()});
      auto data = MakeData(rows);
      TKohonen k(nullptr);
      k.SetDataMat(data.get());
      k.SetSizeX(sx);
      k.SetSizeY(sy);
      k.SetInitialNeighbors(4);
      k.SetInitialAlpha(0.8);
      k.SetNrOfTrnSteps(T);
      k.SetCyclic(cyclic);
      k.SetWeigtsToRandom();
      std::vector<double> w;
      for (int32_t x = 1; x <= sx; ++x)
        for (int32_t y = 1; y <= sy; ++y)
          for (int32_t z = 1; z <= S; ++z) w.push_back(k.KohMat()->GetVal(x, y, z));
      k.ContinueTraining();  // steps 0 .. T-1
      for (int32_t t = 0; t < T; ++t) ReferenceStep(w, sx, sy, S, rows, t, T, 4, 0.8, cyclic);
      std::size_t i = 0;
      for (int32_t x = 1; x <= sx; ++x)
        for (int32_t y = 1; y <= sy; ++y)
          for (int32_t z = 1; z <= S; ++z, ++i)
            ASSERT_EQ(k.KohMat()->GetVal(x, y, z), w[i]) << cyclic << baseline << " " << x << " " << y << " " << z;
    }
  }
  dispatch::SetPortableOnly(false);
}

TEST(Kohonen, RadiiAtTheLimitsOfTheInitialNeighbours) {
  // An initial radius near the largest or smallest 32-bit value: without wrap the whole
  // map, or no cell at all, is updated; with wrap the radius is capped (at 0 for a
  // negative one, so only the best cell moves).
  struct Case {
    int32_t r0;
    bool cyclic;
    int32_t changed;  // cells expected to move
  };
  const Case cases[] = {{2147483647, false, 12}, {-2147483647 - 1, false, 0}, {-2147483647 - 1, true, 1},
                        {2147483647, true, 3}};  // 4 x 3 cyclic: Rx = 1, Ry = 0
  for (const Case& c : cases) {
    TKohonen k(nullptr);
    auto data = MakeData({{1.0}});
    k.SetDataMat(data.get());
    k.SetSizeX(4);
    k.SetSizeY(3);
    k.SetInitialNeighbors(c.r0);
    k.SetCyclic(c.cyclic);
    k.KohMat()->Fill(5.0);
    k.KohMat()->SetVal(2, 2, 1, 0.0);
    k.OnFeedback = [&](TObject*, int32_t) { k.AbortTraining(); };
    k.ContinueTraining();
    EXPECT_EQ(k.CurrentNeighbors(), c.r0);
    int32_t changed = 0;
    for (int32_t x = 1; x <= 4; ++x)
      for (int32_t y = 1; y <= 3; ++y) changed += k.KohMat()->GetVal(x, y, 1) != (x == 2 && y == 2 ? 0.0 : 5.0);
    EXPECT_EQ(changed, c.changed) << c.r0 << " " << c.cyclic;
  }
}

TEST(Kohonen, BaselineKernelsAgreeWhenDistancesAreNotNumbers) {
  // A row with a missing value (NaN) spoils the weights of the cells it reaches; the
  // search over the later rows must then decide exactly as the plain loop does.
  std::vector<std::vector<double>> rows;
  for (int r = 0; r < 30; ++r) rows.push_back({Random(), Random() * 3, Random() - 0.5});
  rows[4][1] = std::nan("");
  auto data = MakeData(rows);
  std::vector<double> result[2];
  TrainBothKernels(data.get(), false, 6, 7, 1, 6, false, 5, result);
  ASSERT_EQ(result[0].size(), result[1].size());
  std::size_t finite = 0;
  for (std::size_t i = 0; i < result[0].size(); ++i) {
    if (std::isnan(result[1][i])) {
      EXPECT_TRUE(std::isnan(result[0][i])) << i;
    } else {
      ++finite;
      EXPECT_EQ(result[0][i], result[1][i]) << i;
    }
  }
  EXPECT_GT(finite, 0u);  // the spoilt cells are only a part of the map
}
