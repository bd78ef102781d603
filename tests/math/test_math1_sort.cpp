// Sorting, sorted insertion, selection and array statistics of plain arrays.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "math/QYR_math1.h"

using namespace qyr;

namespace {

// Records the progress hook's calls.
std::vector<double> gHookCalls;
// Appends each count the progress hook receives, so a test can check how many steps a sort
// reported and with which values.
void RecordHook(double count) { gHookCalls.push_back(count); }

// Installs RecordHook as MathFeedBackProc with an empty record for its scope, and removes the hook
// again on destruction so later code runs without it; it must be created before the calls it
// should count.
struct HookGuard {
  HookGuard() {
    gHookCalls.clear();
    MathFeedBackProc = &RecordHook;
  }
  ~HookGuard() { MathFeedBackProc = nullptr; }
};

// Number of passes of a comb sort that finds the data already in order: one per gap of
// the shrinking sequence n/1.3, ... down to 1.
int PassesWhenOrdered(int n) {
  // Arrays of zero or one element get no pass at all, as the single-element sort in the first test
  // confirms.
  if (n <= 1) return 0;
  int passes = 0;
  // The gap shrinks by truncating gap/1.3 at each step, e.g. n=10 gives gaps 7, 5, 3, 2, 1 and so
  // 5 passes.
  long double gap = n;
  do {
    gap = static_cast<long long>(gap / 1.3L);
    // Keeps the last gap at 1 so the final gap-1 pass is always counted.
    if (gap < 1) gap = 1;
    ++passes;
  } while (gap > 1);
  return passes;
}

}  // namespace

TEST(Math1Sort, SmallCaseMakesOneStepPerPass) {
  HookGuard hook;
  // ProcStat is a running count that is not reset per sort, so only differences from its value
  // here are compared.
  const double before = ProcStat;
  std::vector<double> a{3, 1, 2};
  SortArray(a, true);
  EXPECT_EQ(a, (std::vector<double>{1, 2, 3}));
  // gap 2, then gap 1 with an exchange, then gap 1 without.
  EXPECT_EQ(ProcStat - before, 3.0);
  ASSERT_EQ(gHookCalls.size(), 3u);
  // The hook receives ProcStat after each step, so its first call carries before+1 and its third
  // before+3.
  EXPECT_EQ(gHookCalls[0], before + 1);
  EXPECT_EQ(gHookCalls[2], before + 3);

  std::vector<double> one{7};
  SortArray(one, true);
  EXPECT_EQ(ProcStat - before, 3.0);  // one element: no pass
}

TEST(Math1Sort, CombSortAgreesWithStdSortAndCountsPasses) {
  // The fixed seed makes the random data the same on every run.
  std::mt19937 gen(12345);
  for (int n : {2, 3, 10, 1000, 4099}) {
    std::uniform_int_distribution<int32_t> dist(-1000, 1000);
    std::vector<int32_t> random(static_cast<std::size_t>(n));
    for (auto& x : random) x = dist(gen);
    std::vector<int32_t> sorted = random;
    std::sort(sorted.begin(), sorted.end());
    std::vector<int32_t> reversed(sorted.rbegin(), sorted.rend());
    std::vector<int32_t> equal(static_cast<std::size_t>(n), 42);

    // ordered marks data already in ascending order; only these data, sorted ascending, have an
    // exactly known pass count.
    struct Case { const char* name; std::vector<int32_t> data; bool ordered; } cases[] = {
        {"random", random, false}, {"sorted", sorted, true}, {"reversed", reversed, false}, {"equal", equal, true}};
    for (auto& c : cases) {
      for (bool ascending : {true, false}) {
        std::vector<int32_t> a = c.data;
        std::vector<int32_t> want = c.data;
        if (ascending) std::sort(want.begin(), want.end());
        else std::sort(want.begin(), want.end(), std::greater<>());
        // Created inside the loop so each sort's hook calls are counted from zero.
        HookGuard hook;
        SortArray(a, ascending);
        EXPECT_EQ(a, want) << c.name << " n=" << n;
        const int minimum = PassesWhenOrdered(n);
        // Ordered data sorted ascending never exchange, so exactly one pass per gap is reported.
        if (c.ordered && ascending) {
          EXPECT_EQ(static_cast<int>(gHookCalls.size()), minimum) << c.name << n;
        }
        // Every case visits each gap of the shrinking sequence at least once.
        EXPECT_GE(static_cast<int>(gHookCalls.size()), minimum) << c.name << n;
        // Comb sort needs O(log n) passes on such data, never anything near n.
        if (n >= 1000) {
          // For large inputs, allow at most 40 passes beyond one per gap.
          EXPECT_LT(static_cast<int>(gHookCalls.size()), minimum + 40) << c.name << n;
        }
      }
    }
  }
}

TEST(Math1Sort, DoublesSinglesAndUntypedKinds) {
  std::vector<double> d{2.5, -1, 1e300, -1e-300, 0};
  SortArray(d, false);
  // The tiny negative value sorts between 0 and -1, and the extreme magnitudes keep their places.
  EXPECT_EQ(d, (std::vector<double>{1e300, 2.5, 0, -1e-300, -1}));
  std::vector<float> f{3, 1, 2};
  SortArray(f, true);
  EXPECT_EQ(f, (std::vector<float>{1, 2, 3}));

  double raw[4] = {4, 3, 2, 1};
  // The untyped overload takes a buffer, a count and a kind; here rnum goes with doubles, lnum
  // with int32_t and snum with float.
  SortArray(raw, 4, TVarKind::rnum, true);
  EXPECT_EQ(raw[0], 1);
  EXPECT_EQ(raw[3], 4);
  int32_t ri[3] = {5, -5, 0};
  SortArray(ri, 3, TVarKind::lnum, true);
  EXPECT_EQ(ri[0], -5);
  float rf[3] = {1, 3, 2};
  SortArray(rf, 3, TVarKind::snum, false);
  EXPECT_EQ(rf[0], 3);

  // Boolean and string kinds are left alone and make no progress step.
  HookGuard hook;
  int32_t untouched[3] = {3, 2, 1};
  // Bool and strg kinds leave the buffer as it was and report no progress step.
  SortArray(untouched, 3, TVarKind::Bool, true);
  SortArray(untouched, 3, TVarKind::strg, true);
  EXPECT_EQ(untouched[0], 3);
  EXPECT_TRUE(gHookCalls.empty());
}

TEST(Math1Sort, SortIntoArray) {
  std::vector<double> a{1, 3, 5, 7};
  // The typed form returns the 0-based place of the inserted value; the array keeps its length, so
  // the last element (7) drops off.
  EXPECT_EQ(SortIntoArray(a, 4.0, true, true), 2);
  EXPECT_EQ(a, (std::vector<double>{1, 3, 4, 5}));
  a = {1, 3, 5, 7};
  // A value that would land past the end is not inserted, -1 is returned and the array stays
  // unchanged.
  EXPECT_EQ(SortIntoArray(a, 9.0, true, true), -1);
  EXPECT_EQ(a, (std::vector<double>{1, 3, 5, 7}));
  // With the last argument false, a value already present is refused with -1; with true it goes in
  // before the following element.
  EXPECT_EQ(SortIntoArray(a, 3.0, true, false), -1);
  EXPECT_EQ(SortIntoArray(a, 3.0, true, true), 1);
  EXPECT_EQ(a, (std::vector<double>{1, 3, 3, 5}));
  EXPECT_EQ(SortIntoArray(a, 0.0, true, true), 0);
  EXPECT_EQ(a, (std::vector<double>{0, 1, 3, 3}));

  std::vector<int32_t> desc{9, 5, 1};
  // With the ascending flag false, the array is treated as descending and 6 lands between 9 and 5.
  EXPECT_EQ(SortIntoArray(desc, int32_t(6), false, true), 1);
  EXPECT_EQ(desc, (std::vector<int32_t>{9, 6, 5}));
  std::vector<float> fl{1, 2};
  EXPECT_EQ(SortIntoArray(fl, 1.5f, true, true), 1);

  // Untyped: 1-based positions, 0 when nothing was inserted.
  double raw[4] = {1, 3, 5, 7};
  const double v4 = 4, v9 = 9;
  // The untyped form counts places from 1, so 4 lands at place 3 and a refusal gives 0.
  EXPECT_EQ(SortIntoArray(raw, 4, TVarKind::dnum, &v4, true, true), 3);
  EXPECT_EQ(raw[2], 4);
  EXPECT_EQ(SortIntoArray(raw, 4, TVarKind::dnum, &v9, true, true), 0);
  const int32_t i3 = 3;
  int32_t ri[3] = {1, 3, 5};
  EXPECT_EQ(SortIntoArray(ri, 3, TVarKind::inum, &i3, true, false), 0);
  // The strg kind inserts nothing and answers 0.
  EXPECT_EQ(SortIntoArray(ri, 3, TVarKind::strg, &i3, true, true), 0);
}

TEST(Math1Sort, InsertIntoArray) {
  std::vector<double> a{1, 2, 3};
  // Inserts at a 0-based index, shifting later elements up and dropping the last one; an index
  // beyond the last one changes nothing.
  InsertIntoArray(a, 9.0, 1);
  EXPECT_EQ(a, (std::vector<double>{1, 9, 2}));
  InsertIntoArray(a, 7.0, 3);  // beyond High
  EXPECT_EQ(a, (std::vector<double>{1, 9, 2}));
  std::vector<int32_t> b{1, 2, 3};
  InsertIntoArray(b, int32_t(0), 0);
  EXPECT_EQ(b, (std::vector<int32_t>{0, 1, 2}));
  int32_t raw[3] = {1, 2, 3};
  const int32_t nine = 9;
  // The untyped form counts from 1, so index 3 overwrites the last element, while index 4 is
  // ignored.
  InsertIntoArray(raw, 3, TVarKind::lnum, &nine, 3);  // 1-based: the last element
  EXPECT_EQ(raw[2], 9);
  InsertIntoArray(raw, 3, TVarKind::lnum, &nine, 4);
  EXPECT_EQ(raw[2], 9);
  EXPECT_EQ(raw[1], 2);
}

TEST(Math1Select, QuickSelectAgreesWithSorting) {
  std::vector<double> a{5, 1, 4, 2, 3};
  // Returns the k-th smallest value (0-based) within lo..hi: for {5,1,4,2,3} and k=2 this is 3.
  EXPECT_EQ(QuickSelect(a, 2, 0, 4), 3);
  std::vector<double> eq{7, 7, 7};
  EXPECT_EQ(QuickSelect(eq, 1, 0, 2), 7);
  // When hi is below lo, 0 is returned.
  EXPECT_EQ(QuickSelect(eq, 1, 2, 1), 0);  // hi < lo

  std::mt19937 gen(7);
  // Values from 0 to 20 in arrays of up to 37 elements force many equal keys.
  std::uniform_int_distribution<int> dist(0, 20);  // many duplicates
  for (int trial = 0; trial < 200; ++trial) {
    std::vector<double> v(static_cast<std::size_t>(1 + trial % 37));
    for (auto& x : v) x = dist(gen);
    std::vector<double> sorted = v;
    std::sort(sorted.begin(), sorted.end());
    const int32_t hi = static_cast<int32_t>(v.size()) - 1;
    for (int32_t k = 0; k <= hi; ++k) {
      // Each call gets a fresh copy, since QuickSelect rearranges the array it works on.
      std::vector<double> work = v;
      EXPECT_EQ(QuickSelect(work, k, 0, hi), sorted[static_cast<std::size_t>(k)]) << trial << " k=" << k;
    }
  }
  // k beyond hi: the value data[lo] held on entry; k below lo still terminates.
  std::vector<double> b{5, 1, 4, 2, 3};
  EXPECT_EQ(QuickSelect(b, 9, 0, 4), 5);
  std::vector<double> c{5, 1, 4, 2, 3};
  // With lo=1 and a k below lo, the answer equals c[1], the element at lo.
  EXPECT_EQ(QuickSelect(c, -3, 1, 4), 1);
}

TEST(Math1Stats, MinMaxOfArray) {
  const TDoubleArray a{2, 5, 5, 1, 1};
  double mn, mx;
  int32_t imn, imx;
  // Returns 0 on success; with ties the first index wins (the minimum 1 at index 3, the maximum 5
  // at index 1).
  EXPECT_EQ(MinMaxOfArray(a, 0, 4, mn, mx, imn, imx), 0);
  EXPECT_EQ(mn, 1);
  EXPECT_EQ(imn, 3);
  EXPECT_EQ(mx, 5);
  EXPECT_EQ(imx, 1);
  // Bounds outside the array return -1 and leave mn at 1.7e308 and mx at -1.7e308.
  EXPECT_EQ(MinMaxOfArray(a, -1, 4, mn, mx, imn, imx), -1);
  EXPECT_EQ(mn, 1.7e308);
  EXPECT_EQ(mx, -1.7e308);
  EXPECT_EQ(MinMaxOfArray(a, 0, 5, mn, mx, imn, imx), -1);
  // An empty range (lo above hi) still returns 0 and reports index 0.
  EXPECT_EQ(MinMaxOfArray(a, 3, 2, mn, mx, imn, imx), 0);  // empty range
  EXPECT_EQ(imn, 0);

  const TDouble2DArray m{{1, 9, 3}, {-4, 5, 9}};
  int32_t o1, i1, o2, i2;
  // The bounds run outer-low, inner-low, outer-high, inner-high; the maximum 9 occurs twice, and
  // the first one, at [0][1], is reported.
  EXPECT_EQ(MinMaxOfArray(m, 0, 0, 1, 2, mn, mx, o1, i1, o2, i2), 0);
  EXPECT_EQ(mn, -4);
  EXPECT_EQ(o1, 1);
  EXPECT_EQ(i1, 0);
  EXPECT_EQ(mx, 9);
  EXPECT_EQ(o2, 0);
  EXPECT_EQ(i2, 1);
  // An outer or inner upper bound past the data returns -1.
  EXPECT_EQ(MinMaxOfArray(m, 0, 0, 2, 2, mn, mx, o1, i1, o2, i2), -1);
  EXPECT_EQ(MinMaxOfArray(m, 0, 0, 1, 3, mn, mx, o1, i1, o2, i2), -1);
}

TEST(Math1Stats, MeanVarOfArray) {
  double mean, var;
  EXPECT_EQ(MeanVarOfArray(TDoubleArray{3, 5}, 0, 1, mean, var), 0);
  EXPECT_EQ(mean, 4);
  EXPECT_EQ(var, 1);
  EXPECT_EQ(MeanVarOfArray(TDoubleArray{1, 2, 3}, 0, 2, mean, var), 0);
  EXPECT_DOUBLE_EQ(var, 1.0);
  EXPECT_EQ(MeanVarOfArray(TDoubleArray{2, 2, 2}, 0, 2, mean, var), 0);
  EXPECT_EQ(var, 0.0);
  // An upper bound past the data returns -1 with the mean set to 0.
  EXPECT_EQ(MeanVarOfArray(TDoubleArray{2, 2, 2}, 0, 3, mean, var), -1);
  EXPECT_EQ(mean, 0);
  // Data far from zero keep their variance.
  EXPECT_EQ(MeanVarOfArray(TDoubleArray{1e9 + 1, 1e9 + 2, 1e9 + 3, 1e9 + 4}, 0, 3, mean, var), 0);
  EXPECT_DOUBLE_EQ(mean, 1e9 + 2.5);
  EXPECT_NEAR(var, 5.0 / 3.0, 1e-9);
  EXPECT_EQ(MeanVarOfArray(TDouble2DArray{{1, 2}, {3, 4}}, 0, 0, 1, 1, mean, var), 0);
  EXPECT_DOUBLE_EQ(mean, 2.5);
  EXPECT_NEAR(var, 5.0 / 3.0, 1e-15);
}
