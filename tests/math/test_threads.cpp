// The numerics on worker threads: every routine on the thread's own objects gives what it
// gives alone; the process-wide progress counter, abort flag, eigen results and random
// generators may be used from several threads at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <math.h>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "internal/QYR_eigen.h"
#include "math/QYR_datatable.h"
#include "math/QYR_math1.h"
#include "math/QYR_math2.h"
#include "math/QYR_matrix.h"
#include "math/QYR_statis.h"
#include "math/QYR_vector.h"
#include "platform/SysUtils.h"

using namespace qyr;

namespace {

// Normal numbers of a fixed seed of the standard library (not the library's generator,
// which the tests below draw from).
std::vector<double> ThreadTestNumbers(std::size_t n, unsigned Seed) {
  std::mt19937_64 gen(Seed);
  std::normal_distribution<double> g(0.0, 1.0);
  std::vector<double> v(n);
  for (double& x : v) x = g(gen);
  return v;
}

void ThreadTestMatrix(TMatrix& M, int Cols, int Rows, unsigned Seed) {
  const std::vector<double> v = ThreadTestNumbers(static_cast<std::size_t>(Cols) * Rows, Seed);
  M.Resize(Cols, Rows);
  for (int c = 1; c <= Cols; ++c)
    for (int r = 1; r <= Rows; ++r) M.SetVal(c, r, v[static_cast<std::size_t>((c - 1) * Rows + r - 1)] + 0.25 * c);
}

std::vector<double> MatrixValues(const TMatrix& M) {
  std::vector<double> out;
  for (int c = 1; c <= M.NrOfColumns(); ++c)
    for (int r = 1; r <= M.NrOfRows(); ++r) out.push_back(M.GetVal(c, r));
  return out;
}

// A job's result: Head, then the elements of each matrix.
std::vector<double> JobResult(std::vector<double> Head, std::initializer_list<const TMatrix*> Matrices) {
  for (const TMatrix* m : Matrices) {
    const std::vector<double> v = MatrixValues(*m);
    Head.insert(Head.end(), v.begin(), v.end());
  }
  return Head;
}

// The same bits: results computed alone and on a worker must not differ in the last digit.
bool SameBits(const std::vector<double>& a, const std::vector<double>& b) {
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0);
}

// Starts Count threads that wait for each other, so that they run Body at the same time.
void RunTogether(int Count, const std::function<void(int)>& Body) {
  std::atomic<int> ready{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < Count; ++t)
    threads.emplace_back([&, t] {
      ready.fetch_add(1);
      while (ready.load() < Count) std::this_thread::yield();
      Body(t);
    });
  for (std::thread& th : threads) th.join();
}

// Jobs of long routines, each on objects of its own; the result as numbers.
struct TThreadJob {
  const char* Name;
  std::function<std::vector<double>()> Run;
};

std::vector<TThreadJob> ThreadJobs() {
  return {
      {"sorting",
       [] {
         std::vector<double> v = ThreadTestNumbers(50000, 1);
         SortArray(v, true);
         return v;
       }},
      {"quartiles and percentiles",
       [] {
         TMatrix m(nullptr);
         ThreadTestMatrix(m, 4, 5000, 2);
         double q1, q2, q3;
         m.Quartiles(1, 1, 4, 5000, q1, q2, q3);
         return std::vector<double>{q1, q2, q3, m.Percentile(90.0, 1, 1, 4, 5000)};
       }},
      {"singular value decomposition",
       [] {
         TMatrix u(nullptr), v(nullptr);
         TVector w(nullptr);
         ThreadTestMatrix(u, 60, 120, 3);
         v.Resize(60, 60);
         w.Resize(60);
         std::vector<double> head{SingValDecompose(&u, &v, &w) ? 1.0 : 0.0};
         for (int i = 1; i <= 60; ++i) head.push_back(w.GetVal(i));
         return JobResult(head, {&u, &v});
       }},
      {"inverse",
       [] {
         TMatrix m(nullptr);
         ThreadTestMatrix(m, 80, 80, 4);
         const bool ok = m.Invert();
         return JobResult({ok ? 1.0 : 0.0}, {&m});
       }},
      {"k-means",
       [] {
         TMatrix m(nullptr);
         ThreadTestMatrix(m, 10, 5000, 5);
         TMatrix* centres = nullptr;
         TIntVector* members = nullptr;
         const double err = kMeansClustering(&m, 0, 0, 8, centres, members);
         std::vector<double> out = JobResult({err}, {centres});
         for (int i = 1; i <= members->NrOfElem(); ++i) out.push_back(members->GetVal(i));
         delete centres;
         delete members;
         return out;
       }},
      {"covariance",
       [] {
         TMatrix m(nullptr), cov(nullptr);
         ThreadTestMatrix(m, 20, 5000, 6);
         cov.Resize(20, 20);
         const bool ok = CalcCovar(&m, &cov, 1, 20, 0, 0, 1);
         return JobResult({ok ? 1.0 : 0.0}, {&cov});
       }},
      {"principal components",
       [] {
         TMatrix m(nullptr);
         ThreadTestMatrix(m, 6, 2000, 7);
         detail::TEigenResult r;
         std::vector<double> out{detail::CalcPrincCompInto(&m, 1, 6, 0, 0, 1, true, r) ? 1.0 : 0.0};
         out.insert(out.end(), r.Values.begin(), r.Values.end());
         out.insert(out.end(), r.Vectors.begin(), r.Vectors.end());
         return out;
       }},
      {"polynomial fit",
       [] {
         TCurveFit fit(nullptr);
         const std::vector<double> noise = ThreadTestNumbers(5000, 8);
         for (int i = 0; i < 5000; ++i) {
           const double x = i * 0.01;
           fit.EnterStatValue(x, 2.0 - x + 0.5 * x * x + noise[static_cast<std::size_t>(i)]);
         }
         std::vector<double> k(5);
         double q = 0;
         bool singular = false;
         std::vector<double> out{fit.CalcPolyFit(4, k, q, singular) ? 1.0 : 0.0, q};
         out.insert(out.end(), k.begin(), k.end());
         return out;
       }},
  };
}

// The progress hook of the counting test: every count it hears, once.
std::vector<std::atomic<int>>* gHeardCounts = nullptr;
double gHeardFrom = 0;
void HearCount(double Count) {
  const double i = Count - gHeardFrom - 1;
  if (i >= 0 && i < static_cast<double>(gHeardCounts->size())) (*gHeardCounts)[static_cast<std::size_t>(i)].fetch_add(1);
}

}  // namespace

TEST(Threads, JobsOnWorkersGiveWhatTheyGiveAlone) {
  const std::vector<TThreadJob> jobs = ThreadJobs();
  std::vector<std::vector<double>> alone;
  for (const TThreadJob& j : jobs) alone.push_back(j.Run());
  // Every job twice, all at once.
  const int count = static_cast<int>(jobs.size()) * 2;
  std::vector<std::vector<double>> together(static_cast<std::size_t>(count));
  RunTogether(count, [&](int t) { together[static_cast<std::size_t>(t)] = jobs[static_cast<std::size_t>(t) / 2].Run(); });
  for (int t = 0; t < count; ++t) {
    const std::size_t j = static_cast<std::size_t>(t) / 2;
    EXPECT_TRUE(SameBits(together[static_cast<std::size_t>(t)], alone[j])) << jobs[j].Name;
  }
}

TEST(Threads, ProgressCountsEveryStepOfEveryThread) {
  constexpr int kThreads = 4, kSteps = 200000;
  std::vector<std::atomic<int>> heard(kThreads * kSteps);
  gHeardCounts = &heard;
  gHeardFrom = ProcStat;
  MathFeedBackProc = &HearCount;
  RunTogether(kThreads, [](int) {
    for (int i = 0; i < kSteps; ++i) ProgressStep();
  });
  MathFeedBackProc = nullptr;
  EXPECT_EQ(ProcStat - gHeardFrom, kThreads * kSteps);
  // The hook heard each count once, on the thread that made the step.
  int wrong = 0;
  for (const std::atomic<int>& h : heard) wrong += h.load() != 1;
  EXPECT_EQ(wrong, 0);
  // Without a hook too.
  const double before = ProcStat;
  RunTogether(kThreads, [](int) {
    for (int i = 0; i < kSteps; ++i) ProgressStep();
  });
  EXPECT_EQ(ProcStat - before, kThreads * kSteps);
}

TEST(Threads, CancelOnTheGuiThreadStopsAWorker) {
  // A decomposition that runs for seconds when nobody stops it.
  TMatrix m(nullptr);
  ThreadTestMatrix(m, 700, 700, 9);
  for (int c = 1; c <= 700; ++c)
    for (int r = c + 1; r <= 700; ++r) m.SetVal(r, c, m.GetVal(c, r));
  AbortMathProc = true;  // left set by an earlier run: the routine clears it as it starts
  const double start = ProcStat;
  std::atomic<bool> done{false};
  bool result = true;
  std::thread worker([&] {
    result = CalcEigVec(&m);
    done = true;
  });
  // The GUI thread watches the counter, as a timer would, and cancels once it moves.
  while (ProcStat == start && !done) std::this_thread::yield();
  const bool finishedFirst = done;
  AbortMathProc = true;
  worker.join();
  AbortMathProc = false;
  ASSERT_FALSE(finishedFirst);
  EXPECT_FALSE(result);
}

TEST(Threads, EigenResultsReadWhileOtherThreadsDecompose) {
  // Two data sets of 3 and 5 columns, and their results alone.
  TMatrix a(nullptr), b(nullptr);
  ThreadTestMatrix(a, 3, 200, 10);
  ThreadTestMatrix(b, 5, 200, 11);
  auto resultOf = [](TMatrix& m) {
    std::vector<double> r;
    EXPECT_TRUE(CalcPrincComp(&m, 0, 0, 0, 0, 1));
    for (int i = 1; i <= 5; ++i)
      for (int k = 0; k <= 5; ++k) r.push_back(GetEigenResult(i, k));
    return r;
  };
  const std::vector<double> ra = resultOf(a), rb = resultOf(b);
  std::atomic<int> running{2};
  std::atomic<int> foreign{0}, sizes{0};
  RunTogether(3, [&](int t) {
    if (t < 2) {
      TMatrix& m = t == 0 ? a : b;
      for (int rep = 0; rep < 1000; ++rep) CalcPrincComp(&m, 0, 0, 0, 0, 1);
      running.fetch_sub(1);
      return;
    }
    // Each number read is that of one whole result or the other (0 outside the smaller).
    while (running.load() > 0) {
      const int32_t n = GetEigenSize();
      sizes += n != 3 && n != 5;
      for (int i = 1; i <= 5; ++i)
        for (int k = 0; k <= 5; ++k) {
          const double v = GetEigenResult(i, k);
          const std::size_t at = static_cast<std::size_t>((i - 1) * 6 + k);
          foreign += !(v == ra[at] || v == rb[at]);
        }
    }
  });
  EXPECT_EQ(foreign.load(), 0);
  EXPECT_EQ(sizes.load(), 0);
}

TEST(Threads, ConstReadersOfACurveFitShareItsCache) {
  // The first point far from the others: the sums about it have lost their digits, and
  // the first reader takes them again about a point near the means.
  auto fill = [](TCurveFit& f) {
    f.EnterStatValue(1e7, -3e6);
    const std::vector<double> v = ThreadTestNumbers(2000, 12);
    for (int i = 0; i < 1000; ++i)
      f.EnterStatValue(v[static_cast<std::size_t>(i)], 2.0 * v[static_cast<std::size_t>(i)] + v[static_cast<std::size_t>(1000 + i)]);
    f.RemoveStatValue(1);
  };
  auto readAll = [](const TCurveFit& f) {
    double k = 0, d = 0, q = 0, p0 = 0, p1 = 0, p2 = 0, pq = 0;
    f.CalcLinFit(k, d, q);
    f.CalcParabolFit(p0, p1, p2, pq);
    return std::vector<double>{f.GetStdDevX(), f.GetMeanY(), f.GetRxy(), f.GetStdDevDiff(), k, d, q, p0, p1, p2, pq};
  };
  TCurveFit reference(nullptr);
  fill(reference);
  const std::vector<double> expected = readAll(reference);
  int wrong = 0;
  for (int rep = 0; rep < 40; ++rep) {
    TCurveFit fit(nullptr);
    fill(fit);
    const TCurveFit& shared = fit;
    std::vector<std::vector<double>> seen(4);
    RunTogether(4, [&](int t) { seen[static_cast<std::size_t>(t)] = readAll(shared); });
    for (const auto& s : seen) wrong += !SameBits(s, expected);
  }
  EXPECT_EQ(wrong, 0);
}

TEST(Threads, TheGeneratorsHandEachNumberToOneThread) {
  constexpr int kThreads = 4, kDraws = 100000;
  // The numbers the threads drew, sorted.
  auto drawnBy = [](int Count, const std::function<double()>& Draw) {
    std::vector<std::vector<double>> drawn(kThreads);
    RunTogether(kThreads, [&](int t) {
      for (int i = 0; i < Count; ++i) drawn[static_cast<std::size_t>(t)].push_back(Draw());
    });
    std::vector<double> all;
    for (const auto& d : drawn) all.insert(all.end(), d.begin(), d.end());
    std::sort(all.begin(), all.end());
    return all;
  };
  auto noneTwice = [](const std::vector<double>& Sorted) {
    return std::adjacent_find(Sorted.begin(), Sorted.end()) == Sorted.end();
  };
  // Uniform numbers: no two threads draw the same state.
  EXPECT_TRUE(noneTwice(drawnBy(kDraws, [] { return Random(); })));
  // Normal deviates: each from uniform numbers of its own, none handed out twice.
  EXPECT_TRUE(noneTwice(drawnBy(kDraws, [] { return GRandom(); })));
  // The long-period generator: the threads together draw its sequence, each step once.
  LongRand(4711);
  const std::vector<double> together = drawnBy(kDraws / 5, [] { return LongRand(0); });
  LongRand(4711);
  std::vector<double> alone;
  for (int i = 0; i < kThreads * kDraws / 5; ++i) alone.push_back(LongRand(0));
  std::sort(alone.begin(), alone.end());
  EXPECT_TRUE(SameBits(together, alone));
}

TEST(Threads, ASeedGivesItsSequenceToAThreadThatDrawsAlone) {
  auto draws = [] {
    std::vector<double> v;
    for (int i = 0; i < 300; ++i) v.push_back(Random());
    for (int i = 0; i < 100; ++i) v.push_back(Random(1000));
    for (int i = 0; i < 100; ++i) v.push_back(GRandom());
    v.push_back(static_cast<double>(RandSeed()));
    return v;
  };
  // Two threads one after the other (each starts without a cached normal deviate), and
  // the uniform numbers on this one.
  std::vector<double> first, second;
  for (std::vector<double>* out : {&first, &second}) {
    std::thread worker([out, &draws] {
      SetRandSeed(777);
      *out = draws();
    });
    worker.join();
  }
  EXPECT_TRUE(SameBits(first, second));
  SetRandSeed(777);
  for (int i = 0; i < 300; ++i) EXPECT_EQ(Random(), first[static_cast<std::size_t>(i)]);
  // The state after the draws is where the sequence goes on, as on one thread.
  SetRandSeed(777);
  for (int i = 0; i < 150; ++i) Random();
  const int64_t mid = RandSeed();
  const double next = Random();
  SetRandSeed(mid);
  EXPECT_EQ(Random(), next);
}

TEST(Threads, DistributionsLeaveTheSignOfGammaOfTheCLibraryAlone) {
  // signgam belongs to the C library's lgamma: a thread of the program may be reading it.
  signgam = -1;
  const double values[] = {IncompleteBeta(0.05, 2.0, 30.0), IncompleteBeta(0.5, 15.0, 12.0),
                           IncompleteGamma(30.0, 25.0), FDistriIntegral(1.5, 4, 40), tDistriIntegral(1.2, 25)};
  for (double v : values) EXPECT_TRUE(v > 0.0 && v < 1.0) << v;
  EXPECT_EQ(signgam, -1);
}

TEST(Threads, ConstReadersOfAMatrixFillTheirDistancesTogether) {
  TMatrix objects(nullptr);
  ThreadTestMatrix(objects, 6, 150, 13);
  for (int c = 1; c <= 6; ++c)
    for (int r = 1; r <= 150; ++r) objects.SetVal(c, r, objects.GetVal(c, r) > 0.5 ? 1.0 : 0.0);
  const TMatrix& shared = objects;
  for (TDistMode mode : {TDistMode::dmJaccard, TDistMode::dmDice, TDistMode::dmEuclid}) {
    TMatrix single(nullptr);
    single.Resize(150, 150);
    ASSERT_EQ(shared.CalcDistMat(mode, &single), 0);
    const std::vector<double> expected = MatrixValues(single);
    std::vector<std::vector<double>> seen(4);
    RunTogether(4, [&](int t) {
      TMatrix d(nullptr);
      d.Resize(150, 150);
      if (shared.CalcDistMat(mode, &d) == 0) seen[static_cast<std::size_t>(t)] = MatrixValues(d);
    });
    for (const auto& s : seen) EXPECT_TRUE(SameBits(s, expected));
  }
}

TEST(Threads, ConstReadersOfATableTakeItsCovariancesTogether) {
  // A fresh table each round: a life check of the table lost between the readers would
  // show when the table is freed.
  for (int rep = 0; rep < 40; ++rep) {
    TDataTable table(nullptr);
    table.Resize(5, 300);
    const std::vector<double> v = ThreadTestNumbers(5 * 300, 14);
    for (int c = 1; c <= 5; ++c)
      for (int r = 1; r <= 300; ++r) table.SetElem(c, r, v[static_cast<std::size_t>((c - 1) * 300 + r - 1)] + c);
    const TDataTable& shared = table;
    for (int mode : {1, 2, 4}) {
      TMatrix single(nullptr);
      single.Resize(5, 5);
      ASSERT_TRUE(shared.CalcCovar(&single, 1, 5, 1, 300, mode));
      const std::vector<double> expected = MatrixValues(single);
      std::vector<std::vector<double>> seen(4);
      RunTogether(4, [&](int t) {
        TMatrix m(nullptr);
        m.Resize(5, 5);
        if (shared.CalcCovar(&m, 1, 5, 1, 300, mode)) seen[static_cast<std::size_t>(t)] = MatrixValues(m);
      });
      for (const auto& s : seen) ASSERT_TRUE(SameBits(s, expected)) << "mode " << mode;
    }
  }
}
