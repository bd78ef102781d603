// Nearest neighbours, neighbour estimates, kernels, k-means, centre finding and
// agglomerative clustering.
// Linkage references: tests/data/math/analysis_linkage.txt, computed with mpmath at 40
// digits by tests/data/math/analysis_refs.py (single, complete and unweighted pair-group
// linkage from their set definitions; the others by the Lance-Williams recursions).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "internal/QYR_cpudispatch.h"
#include "math/QYR_math2.h"
#include "math/QYR_matrix.h"
#include "math/QYR_vector.h"
#include "platform/SysUtils.h"
#include "tests/support/exception_message.h"
#include "tests/math/fill.h"

using namespace qyr;

namespace {

// A distance function for FindNearestNeighbors that sees only a row number. Row 7 is at 0 and
// every other row is at 100 - ix, so within rows 5..20 the higher rows come nearer. Outside the
// range, a row such as 150 would be at -50 and would win if the range were not respected.
double DistToRow7(int32_t ix) { return ix == 7 ? 0.0 : 100.0 - ix; }

}  // namespace

// The 200 rows lie on the x axis at 1..200, and the probe is at 50, so row i is at distance |i -
// 50|.
TEST(Neighbors, NearestListOrderAndLimits) {
  TMatrix D(nullptr), near(nullptr);
  std::vector<std::vector<double>> rows;
  for (int i = 1; i <= 200; ++i) rows.push_back({static_cast<double>(i), 0.0});
  qyrtest::SetRows(D, rows);
  TVector probe(nullptr);
  qyrtest::SetVec(probe, {50.0, 0.0});
  // Each row of near holds one neighbour: column 1 is its row number and column 2 its distance.
  // Filling with -1 shows which slots the routine left unwritten.
  near.Resize(2, 150);
  near.Fill(-1);
  FindNearestNeighbors(150, &D, 1, 200, &probe, &near, nullptr);
  EXPECT_EQ(near.GetVal(1, 1), 50);
  EXPECT_EQ(near.GetVal(2, 1), 0.0);
  // Rows 49 and 51 are equally far: the later row comes first.
  EXPECT_EQ(near.GetVal(1, 2), 51);
  EXPECT_EQ(near.GetVal(1, 3), 49);
  EXPECT_EQ(near.GetVal(2, 3), 1.0);
  // 150 neighbours were asked for, but only the first 100 slots are written; slot 101 keeps the -1
  // fill.
  EXPECT_EQ(near.GetVal(1, 100), 100);  // 100 neighbours at most
  EXPECT_EQ(near.GetVal(1, 101), -1.0);
  // A distance function replaces the Euclidean distance; the row range is respected.
  near.Fill(-1);
  // With no probe, K 3 and rows 5..20, the order is row 7 (0), then row 20 (80), then row 19 (81).
  FindNearestNeighbors(3, &D, 5, 20, nullptr, &near, DistToRow7);
  EXPECT_EQ(near.GetVal(1, 1), 7);
  EXPECT_EQ(near.GetVal(1, 2), 20);
  EXPECT_EQ(near.GetVal(2, 2), 80.0);
  EXPECT_EQ(near.GetVal(1, 3), 19);
  near.Fill(-1);
  // K 0 writes no slot at all.
  FindNearestNeighbors(0, &D, 1, 200, &probe, &near, nullptr);
  EXPECT_EQ(near.GetVal(1, 1), -1.0);
}

// The values 0, 1, 3, 7 and 8 give each row's distances to the others directly, so the means can
// be checked by hand.
TEST(Neighbors, MeanDistanceKNN) {
  TMatrix D(nullptr);
  qyrtest::SetRows(D, {{0}, {1}, {3}, {7}, {8}});
  TVector* md = new TVector(nullptr);
  md->Resize(5);
  // With K 1 the only neighbour is the row itself, at distance 0.
  MeanDistanceKNN(&D, 1, 1, 5, md);
  for (int i = 1; i <= 5; ++i) EXPECT_EQ(md->GetVal(i), 0.0);
  MeanDistanceKNN(&D, 2, 1, 5, md);
  // With K 2 the row itself counts as one of the two, so the mean is half the gap to the nearest
  // other row. For the value 3, the nearest is 1, at 2, which gives 1.0.
  const double half[5] = {0.5, 0.5, 1.0, 0.5, 0.5};
  for (int i = 1; i <= 5; ++i) EXPECT_EQ(md->GetVal(i), half[i - 1]);
  // Only the range takes part, and K is limited to its rows (no empty list entries enter
  // the mean); the values are stored at the range's rows.
  md->Fill(-1);
  // The range is given as 4, 2 and covers rows 2..4, with the values 1, 3 and 7. K 9 is cut to 3,
  // so for row 2 the distances are 0, 2 and 6.
  MeanDistanceKNN(&D, 9, 4, 2, md);
  EXPECT_EQ(md->GetVal(1), -1.0);
  EXPECT_NEAR(md->GetVal(2), (0 + 2 + 6) / 3.0, 1e-15);
  EXPECT_NEAR(md->GetVal(3), (0 + 2 + 4) / 3.0, 1e-15);
  EXPECT_NEAR(md->GetVal(4), (0 + 4 + 6) / 3.0, 1e-15);
  EXPECT_EQ(md->GetVal(5), -1.0);
  delete md;
}

TEST(Neighbors, EstimateByKNNModes) {
  TMatrix D(nullptr);
  // For a probe at 1, the three nearest rows are 2 (distance 0), 1 and 3 (distance 1), with
  // observations 2, 1 and 6. Their mean is 3, their median is 2 and their mean distance m is 2/3.
  qyrtest::SetRows(D, {{0.0}, {1.0}, {2.0}, {10.0}, {11.0}});
  TVector obs(nullptr), probe(nullptr);
  qyrtest::SetVec(obs, {1, 2, 6, 50, 60});
  qyrtest::SetVec(probe, {1.0});
  double est = -1, md = -1;
  EstimateByKNN(&D, &obs, 3, TKnnWMode::kwmAverage, 1.0, &probe, est, md);
  EXPECT_EQ(est, 3.0);
  EXPECT_NEAR(md, 2.0 / 3, 1e-15);
  EstimateByKNN(&D, &obs, 3, TKnnWMode::kwmMedian, 1.0, &probe, est, md);
  EXPECT_EQ(est, 2.0);
  // Gauss weights exp(-(d / m)^2) with m = 2/3: neighbours at 0, 1, 1.
  EstimateByKNN(&D, &obs, 3, TKnnWMode::kwmGauss, 1.0, &probe, est, md);
  // For d 1 and m 2/3, (d / m)^2 = 2.25, while the row at distance 0 keeps weight 1.
  const double w1 = std::exp(-2.25);
  EXPECT_NEAR(est, (2 + w1 * 1 + w1 * 6) / (1 + 2 * w1), 1e-14);
  // Linear weights 1 - d / m / WidthFactor with WidthFactor 2: 1, 0.25, 0.25.
  EstimateByKNN(&D, &obs, 3, TKnnWMode::kwmLinear, 2.0, &probe, est, md);
  EXPECT_NEAR(est, (2 + 0.25 * 1 + 0.25 * 6) / 1.5, 1e-14);
  // WidthFactor 0.5: only the neighbour at distance 0 keeps a weight.
  EstimateByKNN(&D, &obs, 3, TKnnWMode::kwmLinear, 0.5, &probe, est, md);
  EXPECT_NEAR(est, 2.0, 1e-15);
  // Two neighbours at the mean distance with WidthFactor 1: no positive weight gives 0.
  qyrtest::SetVec(probe, {1.5});
  EstimateByKNN(&D, &obs, 2, TKnnWMode::kwmLinear, 1.0, &probe, est, md);
  EXPECT_EQ(md, 0.5);
  EXPECT_EQ(est, 0.0);
  qyrtest::SetVec(probe, {1.0});
  // All neighbours at distance 0 use m = 0.001.
  TMatrix same(nullptr);
  qyrtest::SetRows(same, {{4.0}, {4.0}, {4.0}});
  qyrtest::SetVec(probe, {4.0});
  // Each weight is exp(0) = 1, so the estimate is the plain mean of the observations 1, 2 and 6.
  EstimateByKNN(&same, &obs, 3, TKnnWMode::kwmGauss, 1.0, &probe, est, md);
  EXPECT_EQ(md, 0.0);
  EXPECT_NEAR(est, 3.0, 1e-15);
}

TEST(Neighbors, EstimateByKNNBiQuadFitsAQuadraticSurface) {
  // y = 1 + 2 a - b + 0.5 a^2 + 3 b^2 - a b on a grid; the local regression is exact.
  auto f = [](double a, double b) { return 1 + 2 * a - b + 0.5 * a * a + 3 * b * b - a * b; };
  std::vector<std::vector<double>> rows;
  std::vector<double> y;
  for (int i = 0; i < 5; ++i)
    for (int j = 0; j < 5; ++j) {
      // The grid is 5 x 5 with steps 0.5 and 0.7. A quadratic in two features has six
      // coefficients, so 12 neighbours overdetermine the fit.
      rows.push_back({i * 0.5, j * 0.7});
      y.push_back(f(i * 0.5, j * 0.7));
    }
  TMatrix D(nullptr);
  qyrtest::SetRows(D, rows);
  TVector obs(nullptr), probe(nullptr);
  qyrtest::SetVec(obs, y);
  qyrtest::SetVec(probe, {1.1, 1.3});
  double est = 0, md = 0;
  EstimateByKNN(&D, &obs, 12, TKnnWMode::kwmBiQuad, 1.0, &probe, est, md);
  EXPECT_NEAR(est, f(1.1, 1.3), 1e-10);
  // Fewer neighbours than coefficients still give a least-squares answer.
  EXPECT_NO_THROW(EstimateByKNN(&D, &obs, 4, TKnnWMode::kwmBiQuad, 1.0, &probe, est, md));
  EXPECT_TRUE(std::isfinite(est));
}

TEST(Neighbors, EstimateByKNNRefusesKOutsideItsTable) {
  std::vector<std::vector<double>> rows;
  std::vector<double> y;
  for (int i = 0; i < 150; ++i) {
    rows.push_back({static_cast<double>(i)});
    y.push_back(i);
  }
  TMatrix D(nullptr);
  qyrtest::SetRows(D, rows);
  TVector obs(nullptr), probe(nullptr);
  qyrtest::SetVec(obs, y);
  qyrtest::SetVec(probe, {3.0});
  double est = -7, md = -7;
  const std::string msg = "EstimateByKNN: number of neighbors must be between 1 and 100";
  // 101 and 0 fall outside the accepted range and raise the same message.
  EXPECT_EQ(MessageOf<EQYRMath2Error>([&] { EstimateByKNN(&D, &obs, 101, TKnnWMode::kwmAverage, 1, &probe, est, md); }), msg);
  EXPECT_EQ(MessageOf<EQYRMath2Error>([&] { EstimateByKNN(&D, &obs, 0, TKnnWMode::kwmAverage, 1, &probe, est, md); }), msg);
  // A refused call leaves the outputs as they were.
  EXPECT_EQ(est, -7.0);
  EstimateByKNN(&D, &obs, 100, TKnnWMode::kwmAverage, 1, &probe, est, md);
  // The rows 0..99 lie within 96 of the probe at 3, and row 100 is at 97, so these 100 rows are
  // the neighbours and their mean is 49.5.
  EXPECT_NEAR(est, 49.5, 1e-12);  // the values 0..99 are the nearest to 3
}

TEST(Neighbors, GaussKernels) {
  TVector a(nullptr), b(nullptr);
  qyrtest::SetVec(a, {0, 0, 100});
  qyrtest::SetVec(b, {1, 2});
  // Only the first two elements of a take part: the squared distance 1 + 4 = 5 over the width 2
  // squared gives exp(-5/4).
  EXPECT_NEAR(CalcGaussKernel(&a, &b, 2.0), std::exp(-5.0 / 4), 1e-15);  // only Vec2's elements
  qyrtest::SetVec(b, {1000, 0, 0});
  // The squared distance here is over a million, yet the result is exactly exp(-20), so the
  // exponent is held at -20.
  EXPECT_EQ(CalcGaussKernel(&a, &b, 1.0), std::exp(-20.0));
  TMatrix M(nullptr);
  qyrtest::SetRows(M, {{9, 9}, {1, 1}});
  // Row 2 of M, (1, 1), is compared with a's first two elements: the squared distance 2 with width
  // 1 gives exp(-2).
  EXPECT_NEAR(CalcGaussKernelMat(&a, &M, 2, 1.0), std::exp(-2.0), 1e-15);
}

TEST(KMeans, TwoClustersNumberedBySize) {
  TMatrix D(nullptr);
  // The worked run gives centres 0.05 and 10.2. The error is 2 * 0.05^2 + 2 * 0.2^2 = 0.085. The
  // three-member cluster is numbered 1.
  qyrtest::SetRows(D, {{0}, {0.1}, {10}, {10.2}, {10.4}});
  TMatrix* C = nullptr;
  TIntVector* memb = nullptr;
  const double err = kMeansClustering(&D, 0, 0, 2, C, memb);
  EXPECT_NEAR(err, 0.085, 1e-14);
  ASSERT_NE(C, nullptr);
  EXPECT_NEAR(C->GetVal(1, 1), 10.2, 1e-14);
  EXPECT_NEAR(C->GetVal(1, 2), 0.05, 1e-15);
  const int32_t expect[5] = {2, 2, 1, 1, 1};
  for (int i = 1; i <= 5; ++i) EXPECT_EQ(memb->GetVal(i), expect[i - 1]);

  // Memberships left from before the call play no part: here they equal what the first
  // pass assigns, which must not end the passes before the centres are computed.
  const int32_t firstPass[5] = {1, 2, 2, 2, 2};
  for (int i = 1; i <= 5; ++i) memb->SetVal(i, firstPass[i - 1]);
  EXPECT_NEAR(kMeansClustering(&D, 0, 0, 2, C, memb), 0.085, 1e-14);
  EXPECT_NEAR(C->GetVal(1, 1), 10.2, 1e-14);
  for (int i = 1; i <= 5; ++i) EXPECT_EQ(memb->GetVal(i), expect[i - 1]);
  delete C;
  delete memb;
}

TEST(KMeans, RandomStartSizesAndErrors) {
  // A fixed seed makes the data the same on each run. Rows with r % 3 = 0, 1 and 2 form groups
  // shifted to x 0, 10 and 20, and group 1 is also lifted by 5 in y.
  SetRandSeed(3);
  TMatrix D(nullptr);
  D.Resize(2, 300);
  for (int r = 1; r <= 300; ++r) {
    const int g = r % 3;
    D.SetVal(1, r, g * 10 + Random());
    D.SetVal(2, r, (g == 1 ? 5 : 0) + Random());
  }
  TMatrix* C = nullptr;
  TIntVector *memb = nullptr, *sizes = nullptr;
  // This overload also takes a seed (42) for the random start and returns the cluster sizes.
  const double e1 = kMeansClustering(&D, 0, 0, 3, 42, C, memb, sizes);
  std::vector<int32_t> m1;
  for (int i = 1; i <= 300; ++i) m1.push_back(memb->GetVal(i));
  const double e2 = kMeansClustering(&D, 0, 0, 3, 42, C, memb, sizes);
  EXPECT_EQ(e1, e2);  // the same seed gives the same run
  for (int i = 1; i <= 300; ++i) ASSERT_EQ(memb->GetVal(i), m1[static_cast<std::size_t>(i - 1)]);
  ASSERT_EQ(sizes->NrOfElem(), 3);
  // The clusters are numbered by size, largest first.
  EXPECT_GE(sizes->GetVal(1), sizes->GetVal(2));
  EXPECT_GE(sizes->GetVal(2), sizes->GetVal(3));
  EXPECT_EQ(sizes->GetVal(1) + sizes->GetVal(2) + sizes->GetVal(3), 300);
  // The error is the sum of squared distances to the centres.
  double chk = 0;
  // Each row is compared with the centre of its own cluster in both features.
  for (int i = 1; i <= 300; ++i)
    for (int c = 1; c <= 2; ++c) {
      const double t = D.GetVal(c, i) - C->GetVal(c, memb->GetVal(i));
      chk += t * t;
    }
  EXPECT_NEAR(e1, chk, 1e-9);

  // 301 clusters for 300 rows is refused.
  EXPECT_EQ(MessageOf<EQYRMath2Error>([&] { kMeansClustering(&D, 0, 0, 301, C, memb); }),
            "kMeansClustering: number of clusters is greater than number of objects");
  // An abort from the hook returns 0.
  MathFeedBackProc = [](double) { AbortMathProc = true; };
  const double ea = kMeansClustering(&D, 0, 0, 3, C, memb);
  MathFeedBackProc = nullptr;
  AbortMathProc = false;
  EXPECT_EQ(ea, 0.0);
  delete C;
  delete memb;
  delete sizes;
}

TEST(KMeans, VectorKernelGivesThePortableRun) {
  // The assignment pass runs in vector code where the processor has it: the run must be
  // the portable one exactly (error, centres, memberships, sizes), with numbers of
  // centres that leave every remainder of the vector width, beyond the 64 distances kept
  // on the stack, and integer data where distances tie.
  struct TCase {
    int32_t Rows, Cols, K;
    bool Grid;  // integer coordinates (ties)
  };
  // The cases cover 5, 13, 70, 6 and 3 centres. 70 goes past the 64 distances kept on the stack,
  // and the last two cases use integer data.
  const TCase cases[] = {{500, 3, 5, false}, {300, 7, 13, false}, {400, 2, 70, false}, {200, 2, 6, true},
                         {150, 1, 3, true}};
  for (const TCase& c : cases) {
    TMatrix D(nullptr);
    D.Resize(c.Cols, c.Rows);
    // The seed is reset for each case so that both passes see the same data.
    SetRandSeed(8);
    for (int32_t r = 1; r <= c.Rows; ++r)
      for (int32_t f = 1; f <= c.Cols; ++f)
        D.SetVal(f, r, c.Grid ? static_cast<double>(Random(5)) : (r % 4) * 3.0 + Random());
    struct TRun {
      double Error = 0;
      std::vector<double> Centres;
      std::vector<int32_t> Memb, Sizes;
    } runs[2];
    for (int pass = 0; pass < 2; ++pass) {
      // Pass 0 may use vector code and pass 1 is kept portable. The previous setting is returned
      // and put back after the run.
      const bool before = dispatch::SetPortableOnly(pass == 1);
      TMatrix* C = nullptr;
      TIntVector *memb = nullptr, *sizes = nullptr;
      // Both passes use the same random-start seed, 17, so any difference can come only from the
      // kernel.
      runs[pass].Error = kMeansClustering(&D, 0, 0, c.K, 17, C, memb, sizes);
      dispatch::SetPortableOnly(before);
      for (int32_t k = 1; k <= c.K; ++k)
        for (int32_t f = 1; f <= c.Cols; ++f) runs[pass].Centres.push_back(C->GetVal(f, k));
      for (int32_t r = 1; r <= c.Rows; ++r) runs[pass].Memb.push_back(memb->GetVal(r));
      for (int32_t k = 1; k <= c.K; ++k) runs[pass].Sizes.push_back(sizes->GetVal(k));
      delete C;
      delete memb;
      delete sizes;
    }
    const std::string at = std::to_string(c.Rows) + " x " + std::to_string(c.Cols) + ", k " + std::to_string(c.K);
    // Exact equality is required, not a tolerance.
    EXPECT_EQ(runs[0].Error, runs[1].Error) << at;
    EXPECT_EQ(runs[0].Centres, runs[1].Centres) << at;
    EXPECT_EQ(runs[0].Memb, runs[1].Memb) << at;
    EXPECT_EQ(runs[0].Sizes, runs[1].Sizes) << at;
  }
}

TEST(KMeans, RefusesValuesThatAreNotFiniteNumbers) {
  // A NaN or infinite value anywhere (an initial centre, a later object, the last
  // feature) is refused, with the random start too, and the outputs are left as they were:
  // no finite error and no finite centres come from it.
  const double inf = std::numeric_limits<double>::infinity();
  const std::string msg = "kMeansClustering: a value is not a finite number";
  for (double bad : {std::numeric_limits<double>::quiet_NaN(), inf, -inf})
    for (const auto& [row, col] : {std::pair{1, 1}, std::pair{4, 2}, std::pair{6, 2}}) {
      TMatrix D(nullptr);
      qyrtest::SetRows(D, {{0, 0}, {0.1, 0.2}, {10, 10}, {10.2, 9.9}, {10.4, 10.1}, {0.2, 0.1}});
      D.SetVal(col, row, bad);
      TMatrix* C = new TMatrix(nullptr);
      TIntVector *memb = nullptr, *sizes = nullptr;
      // C is filled with -1 before the calls so that any write to it after a refusal would show.
      C->Resize(2, 2);
      C->Fill(-1);
      // Seed 0 and seed 5 are both checked: the description above says the random start is refused
      // too.
      for (int32_t seed : {0, 5}) {
        const std::string at = std::to_string(bad) + " at row " + std::to_string(row) + ", seed " + std::to_string(seed);
        EXPECT_EQ(MessageOf<EQYRMath2Error>([&] { kMeansClustering(&D, 0, 0, 2, seed, C, memb, sizes); }), msg) << at;
        EXPECT_EQ(C->GetVal(1, 1), -1.0) << at;
        EXPECT_EQ(C->GetVal(2, 2), -1.0) << at;
      }
      // The overload without a seed refuses the bad value as well.
      EXPECT_EQ(MessageOf<EQYRMath2Error>([&] { kMeansClustering(&D, 0, 0, 2, C, memb); }), msg);
      delete C;
      delete memb;
      delete sizes;
    }
}

TEST(KMeans, EstimatedSteps) {
  // Only the rounded step counts are checked.
  EXPECT_EQ(kMeansEstimatedSteps(100, 2, 3), 20);
  // 182.32 - 108 - 92.427 - 175.57 + 387.75 = 194.073
  EXPECT_EQ(kMeansEstimatedSteps(100000, 10, 10), 194);
}

TEST(FindCenters, MergesInMemoryAndLeavesDataAlone) {
  namespace fs = std::filesystem;
  const fs::path old = fs::current_path();
  // The tick count makes a fresh directory name. Working there lets the test see every file the
  // routine might create.
  const fs::path dir = fs::temp_directory_path() / ("qyr_findcenters_" + std::to_string(GetTickCount64()));
  fs::create_directories(dir);
  fs::current_path(dir);
  {
    // A file of this name is planted so that the test can show the routine neither overwrites nor
    // deletes it.
    std::ofstream user("MAT.$$$");
    user << "a user's file";
  }
  TMatrix D(nullptr), C(nullptr);
  // Rows 1 and 7 lie outside the range 2..6, so only the five middle rows take part.
  qyrtest::SetRows(D, {{99, 99}, {0, 0}, {0, 1}, {10, 10}, {10, 12}, {30, 0}, {77, 77}});
  const std::string before = D.CRCofData();
  C.Resize(2, 3);
  double mnd = 0;
  const double ticks = ProcStat;
  // Five rows are reduced to three centres, which takes two merges: (0,0) with (0,1), and (10,10)
  // with (10,12).
  FindCenters(&D, 2, 6, 3, &C, mnd);
  EXPECT_EQ(ProcStat - ticks, 2.0);  // one tick per merge
  EXPECT_EQ(D.CRCofData(), before);
  EXPECT_EQ(C.GetVal(1, 1), 0.0);
  EXPECT_EQ(C.GetVal(2, 1), 0.5);
  EXPECT_EQ(C.GetVal(1, 2), 30.0);
  EXPECT_EQ(C.GetVal(2, 2), 0.0);
  EXPECT_EQ(C.GetVal(1, 3), 10.0);
  EXPECT_EQ(C.GetVal(2, 3), 11.0);
  // mnd is the mean of each centre's distance to its nearest other centre. (0,0.5) and (10,11) are
  // 14.5 apart, and the nearest to (30,0) is (10,11), at sqrt(400 + 121). The 30-wide pair does
  // not enter.
  EXPECT_NEAR(mnd, (14.5 + std::sqrt(521.0) + 14.5) / 3, 1e-12);
  // A single centre gives 1e5; the user's file is untouched and nothing else appeared.
  TMatrix one(nullptr);
  one.Resize(2, 1);
  FindCenters(&D, 2, 6, 1, &one, mnd);
  EXPECT_EQ(mnd, 1e5);
  EXPECT_EQ(D.CRCofData(), before);
  std::ifstream user("MAT.$$$");
  std::string content;
  std::getline(user, content);
  EXPECT_EQ(content, "a user's file");
  // The directory holds only the planted file.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
  fs::current_path(old);
  fs::remove_all(dir);
  // Zero centres is refused. This call comes after the directory is restored and removed.
  EXPECT_THROW(FindCenters(&D, 1, 7, 0, &C, mnd), EQYRMath2Error);
}

namespace {

struct TMerge {
  // a and b are the identifiers of the two merged clusters, c is the new identifier, and level is
  // their distance at the merge.
  int a, b, c;
  double level;
};

// The literal pair search over all active slots, for comparison with the routine.
std::vector<TMerge> NaiveLinkage(const std::vector<std::vector<double>>& D0, TClusterMethod m, double fw) {
  // The matrix is copied because the merges overwrite it.
  const int n = static_cast<int>(D0.size());
  auto D = D0;
  // Leaves are numbered 1..n, and the cluster made by merge s gets n + s.
  std::vector<int> ident(n), size(n, 1);
  std::vector<bool> active(n, true);
  for (int i = 0; i < n; ++i) ident[i] = i + 1;
  std::vector<TMerge> out;
  for (int s = 1; s < n; ++s) {
    // The starting value lies above any distance in the tests, so the first active pair is always
    // taken.
    double best = 1.7e38;
    int g = -1, h = -1;
    for (int a = 0; a < n; ++a)
      for (int b = a + 1; b < n; ++b)
        if (active[a] && active[b] && D[a][b] < best) {
          best = D[a][b];
          g = a;
          h = b;
        }
    // Each update is a Lance-Williams recursion. It reads D[g][h] and the old sizes before the
    // merge changes them.
    for (int k = 0; k < n; ++k) {
      if (!active[k] || k == g || k == h) continue;
      const double dg = D[g][k], dh = D[h][k], ng = size[g], nh = size[h], nk = size[k];
      double v = 0;
      switch (m) {
        case TClusterMethod::cmSingleLink: v = std::min(dg, dh); break;
        case TClusterMethod::cmCompleteLink: v = std::max(dg, dh); break;
        case TClusterMethod::cmWard: v = ((ng + nk) * dg + (nh + nk) * dh - nk * D[g][h]) / (ng + nh + nk); break;
        case TClusterMethod::cmAvgLink: v = (dg + dh) / 2; break;
        case TClusterMethod::cmFlexLink: v = (dg + dh) * fw + D[g][h] * (1 - 2 * fw); break;
        case TClusterMethod::cmUpgma: v = (ng * dg + nh * dh) / (ng + nh); break;
      }
      // Slot h takes the merged cluster's distances, and slot g is dropped, so its stale row is
      // never read again.
      D[h][k] = D[k][h] = v;
    }
    // The identifiers are recorded before ident[h] is replaced, so the record names the two
    // clusters as they were before this merge.
    out.push_back({ident[g], ident[h], n + s, best});
    ident[h] = n + s;
    size[h] += size[g];
    active[g] = false;
  }
  return out;
}

}  // namespace

TEST(Agglom, ThreeRowsExample) {
  TMatrix D(nullptr);
  // The single-link trace: 0 and 1 merge at 1 into cluster 4, then cluster 4 and the point 10
  // merge at min(10, 9) = 9 into cluster 5.
  qyrtest::SetRows(D, {{0}, {1}, {10}});
  TIntMatrix* dend = nullptr;
  TVector *levels = nullptr, *pos = nullptr;
  // A result of 0 marks a finished run.
  ASSERT_EQ(AgglomClustering(nullptr, &D, TDistMode::dmEuclid, TClusterMethod::cmSingleLink, 0.5, dend, levels, pos,
                             nullptr, nullptr),
            0);
  // Each dendrogram row is a merge: column 1 and column 2 hold the merged clusters and column 3
  // holds the new one.
  const int rows[2][3] = {{1, 2, 4}, {4, 3, 5}};
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 3; ++c) EXPECT_EQ(dend->GetVal(c + 1, r + 1), rows[r][c]);
  EXPECT_EQ(levels->GetVal(1), 1.0);
  EXPECT_EQ(levels->GetVal(2), 9.0);
  // The leaves are drawn at 2, 1 and 3. Node 4 sits at (2 + 1) / 2 = 1.5, and node 5 at (1.5 + 3)
  // / 2 = 2.25.
  const double dp[5] = {2, 1, 3, 1.5, 2.25};
  ASSERT_EQ(pos->NrOfElem(), 5);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(pos->GetVal(i + 1), dp[i]);
  delete dend;
  delete levels;
  delete pos;
}

TEST(Agglom, LinkageHeightsMatchReferences) {
  std::ifstream in(std::string(QYR_TEST_DATA_DIR) + "/math/analysis_linkage.txt");
  ASSERT_TRUE(in.good());
  std::string line, word;
  std::vector<std::vector<double>> pts;
  double flexw = 0;
  // The file lists the methods in enum order. Each "method" line moves to the next list, so the
  // first one moves from -1 to 0.
  int method = -1;
  std::vector<std::vector<TMerge>> ref(6);
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream ls(line);
    if (line.rfind("points", 0) == 0) {
      ls >> word;
      double x, y;
      while (ls >> x >> y) pts.push_back({x, y});
    } else if (line.rfind("flexweight", 0) == 0) {
      ls >> word >> flexw;
    } else if (line.rfind("method", 0) == 0) {
      ++method;
    } else {
      TMerge m{};
      ls >> m.a >> m.b >> m.c >> m.level;
      ref[static_cast<std::size_t>(method)].push_back(m);
    }
  }
  ASSERT_EQ(pts.size(), 12u);
  TMatrix D(nullptr);
  qyrtest::SetRows(D, pts);
  for (int m = 0; m < 6; ++m) {
    TIntMatrix* dend = nullptr;
    TVector *levels = nullptr, *pos = nullptr;
    // The cast relies on the file's method order matching the enum values 0..5.
    ASSERT_EQ(AgglomClustering(nullptr, &D, TDistMode::dmEuclid, static_cast<TClusterMethod>(m), flexw, dend, levels,
                               pos, nullptr, nullptr),
              0);
    const auto& r = ref[static_cast<std::size_t>(m)];
    ASSERT_EQ(r.size(), 11u);
    for (int s = 1; s <= 11; ++s) {
      const TMerge& e = r[static_cast<std::size_t>(s - 1)];
      EXPECT_EQ(dend->GetVal(1, s), e.a) << ClusterMethodID[static_cast<std::size_t>(m)] << " step " << s;
      EXPECT_EQ(dend->GetVal(2, s), e.b) << ClusterMethodID[static_cast<std::size_t>(m)] << " step " << s;
      EXPECT_EQ(dend->GetVal(3, s), e.c);
      EXPECT_NEAR(levels->GetVal(s), e.level, 1e-12) << ClusterMethodID[static_cast<std::size_t>(m)] << " step " << s;
    }
    // Drawing positions: the leaves take 1..n, a merge sits midway between its members.
    std::vector<double> leaves;
    for (int i = 1; i <= 12; ++i) leaves.push_back(pos->GetVal(i));
    std::sort(leaves.begin(), leaves.end());
    // The sorted leaf positions must be exactly 1..12, with one leaf per position.
    for (int i = 0; i < 12; ++i) EXPECT_EQ(leaves[static_cast<std::size_t>(i)], i + 1.0);
    for (int s = 1; s <= 11; ++s)
      EXPECT_EQ(pos->GetVal(12 + s), (pos->GetVal(dend->GetVal(1, s)) + pos->GetVal(dend->GetVal(2, s))) / 2);
    delete dend;
    delete levels;
    delete pos;
  }
  const char* const names[6] = {"single linkage",    "complete linkage",  "Ward's method",
                                "average linkage",   "flexible strategy", "unweighted pair group"};
  for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(ClusterMethodID[i], names[i]);
}

TEST(Agglom, TiesFollowTheFirstPairAsTheFullSearchDoes) {
  // Integer points with Manhattan distances: many equal distances.
  SetRandSeed(5);
  const int n = 60;
  std::vector<std::vector<double>> pts;
  // With Random(8), the points lie on a small integer grid, so many Manhattan distances tie.
  for (int i = 0; i < n; ++i) pts.push_back({static_cast<double>(Random(8)), static_cast<double>(Random(8))});
  TMatrix D(nullptr);
  qyrtest::SetRows(D, pts);
  std::vector<std::vector<double>> D0(n, std::vector<double>(n));
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) D0[i][j] = std::fabs(pts[i][0] - pts[j][0]) + std::fabs(pts[i][1] - pts[j][1]);
  for (int m = 0; m < 6; ++m) {
    const auto meth = static_cast<TClusterMethod>(m);
    // A flexible weight of 0.75 is used for every method, but only the flexible strategy reads it.
    const auto ref = NaiveLinkage(D0, meth, 0.75);
    TIntMatrix* dend = nullptr;
    TVector *levels = nullptr, *pos = nullptr;
    ASSERT_EQ(AgglomClustering(nullptr, &D, TDistMode::dmManhattan, meth, 0.75, dend, levels, pos, nullptr, nullptr), 0);
    for (int s = 1; s < n; ++s) {
      const TMerge& e = ref[static_cast<std::size_t>(s - 1)];
      ASSERT_EQ(dend->GetVal(1, s), e.a) << m << " " << s;
      ASSERT_EQ(dend->GetVal(2, s), e.b) << m << " " << s;
      // The levels are compared exactly, so the updates must match the naive recursions operation
      // for operation.
      ASSERT_EQ(levels->GetVal(s), e.level) << m << " " << s;
    }
    delete dend;
    delete levels;
    delete pos;
  }
}

namespace {
int gFeedbackCalls = 0;
double gLastPercent = -1;
// Counts the calls and keeps the last percentage reported.
void CountFeedback(TObject*, double, double Percent) {
  ++gFeedbackCalls;
  gLastPercent = Percent;
}
void AbortFeedback(TObject*, double, double Percent) {
  // Only a call with a positive percentage sets the abort flag, so the run gets past its first
  // report.
  if (Percent > 0) AbortMathProc = true;
}
}  // namespace

TEST(Agglom, UserDistancesFeedbackAbortAndErrors) {
  TMatrix D(nullptr);
  qyrtest::SetRows(D, {{0}, {1}, {2}, {3}});
  bool oldCalled = false;
  // This handler should stay unused during the run and be back in place afterwards; oldCalled
  // shows which.
  D.OnCalcDistance = [&](TObject*, int32_t, int32_t, double& d) {
    oldCalled = true;
    d = 0;
  };
  // User distances |r1 - r2|^2 through the handler given to the routine.
  TIntMatrix* dend = nullptr;
  TVector *levels = nullptr, *pos = nullptr;
  gFeedbackCalls = 0;
  // The distance handler passed to the routine stands in for D's own handler during the run.
  ASSERT_EQ(AgglomClustering(nullptr, &D, TDistMode::dmUserDef, TClusterMethod::cmCompleteLink, 0.5, dend, levels,
                             pos, CountFeedback,
                             [](TObject*, int32_t r1, int32_t r2, double& d) { d = (r1 - r2) * (r1 - r2) + 0.01 * r1; }),
            0);
  EXPECT_FALSE(oldCalled);
  // With four objects there are three merges, and the last report gives 75.
  EXPECT_EQ(gFeedbackCalls, 4);  // the start and one per merge
  EXPECT_EQ(gLastPercent, 75.0);
  EXPECT_NEAR(levels->GetVal(3), 9.01, 1e-12);
  // The previous handler is back in place.
  double d = -1;
  D.OnCalcDistance(nullptr, 1, 2, d);
  EXPECT_TRUE(oldCalled);

  // The abort makes the routine return -1.
  EXPECT_EQ(AgglomClustering(nullptr, &D, TDistMode::dmEuclid, TClusterMethod::cmSingleLink, 0.5, dend, levels, pos,
                             AbortFeedback, nullptr),
            -1);
  // The flag is global and would otherwise abort later runs.
  AbortMathProc = false;
  // After an abort every output is zero-filled: three levels, seven positions and a 3 x 3
  // dendrogram.
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(levels->GetVal(i), 0.0);
  for (int i = 1; i <= 7; ++i) EXPECT_EQ(pos->GetVal(i), 0.0);
  for (int s = 1; s <= 3; ++s)
    for (int c = 1; c <= 3; ++c) EXPECT_EQ(dend->GetVal(c, s), 0);

  TMatrix one(nullptr);
  // One object is refused with a message.
  one.Resize(2, 1);
  EXPECT_EQ(MessageOf<EQYRMath2Error>([&] {
              AgglomClustering(nullptr, &one, TDistMode::dmEuclid, TClusterMethod::cmSingleLink, 0.5, dend, levels, pos,
                               nullptr, nullptr);
            }),
            "AgglomClustering: at least two objects are needed");
  delete dend;
  delete levels;
  delete pos;
}
