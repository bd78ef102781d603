// TVector and TIntVector: storage, events, arithmetic, statistics, order, integration,
// checksum, text files and stream records.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

#include "base/QYR_streams.h"
#include "math/QYR_math1.h"
#include "tests/support/exception_message.h"
#include "math/QYR_vector.h"
#include "tests/support/test_files.h"

using namespace qyr;

namespace {

template <class V>
void SetAll(V& v, const std::vector<typename V::TElem>& values) {
  v.Resize(static_cast<int32_t>(values.size()));
  for (std::size_t i = 0; i < values.size(); ++i) v.SetVal(static_cast<int32_t>(i + 1), values[i]);
}

template <class V>
std::vector<typename V::TElem> GetAll(const V& v) {
  std::vector<typename V::TElem> r;
  for (int32_t i = 1; i <= v.NrOfElem(); ++i) r.push_back(v.GetVal(i));
  return r;
}

std::string Data(const std::string& name) { return std::string(QYR_TEST_DATA_DIR) + "/math/" + name; }

int gProgressHook = 0;
void CountHook(double) { ++gProgressHook; }

}  // namespace

// ================================================================ storage and events

TEST(Vector, NewVectorAndElementAccess) {
  TVector v(nullptr);
  EXPECT_EQ(v.NrOfElem(), 1);
  EXPECT_EQ(v.GetVal(1), 0.0);
  EXPECT_TRUE(v.IsEmpty());
  int changes = 0;
  v.OnChange = [&](TObject* s) {
    EXPECT_EQ(s, &v);
    ++changes;
  };
  EXPECT_EQ(v.GetVal(0), 0.0);
  EXPECT_EQ(v.GetVal(2), 0.0);
  v.SetVal(2, 5);  // outside: ignored, no event
  v.SetVal(0, 5);
  EXPECT_EQ(changes, 0);
  EXPECT_TRUE(v.IsEmpty());
  v.SetElem(1, 3.5);
  EXPECT_EQ(v.Elem(1), 3.5);
  EXPECT_FALSE(v.IsEmpty());
  EXPECT_EQ(changes, 1);

  EXPECT_FALSE(v.Resize(0));
  EXPECT_FALSE(v.Resize(-3));
  v.SetVecSize(0);
  EXPECT_EQ(v.NrOfElem(), 1);
  EXPECT_TRUE(v.Resize(1));  // same size: no event
  EXPECT_EQ(changes, 1);
  EXPECT_TRUE(v.Resize(4));
  EXPECT_EQ(changes, 2);
  EXPECT_EQ(GetAll(v), (std::vector<double>{3.5, 0, 0, 0}));
  v.SetNrOfElem(2);
  EXPECT_EQ(GetAll(v), (std::vector<double>{3.5, 0}));

  v.Fill(2);
  EXPECT_EQ(GetAll(v), (std::vector<double>{2, 2}));
  v.Clear();
  EXPECT_TRUE(v.IsEmpty());
  EXPECT_EQ(GetAll(v), (std::vector<double>{0, 0}));
  EXPECT_EQ(changes, 5);
}

namespace {
// In a child process: limits the address space to 1 GiB beyond what is in use, so that
// a huge allocation fails quickly instead of filling the machine's memory.
void LimitMemory() {
  long pages = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld", &pages) != 1) pages = 0;
    std::fclose(f);
  }
  const rlim_t limit = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + (1ull << 30);
  rlimit rl{limit, limit};
  setrlimit(RLIMIT_AS, &rl);
}
}  // namespace

TEST(VectorDeathTest, AllocationFailuresAreReported) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer ends the program when operator new fails instead of throwing std::bad_alloc,"
                  " and it needs more address space than the limit leaves";
#endif
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Resize raises the vector's error and keeps the old size.
  EXPECT_EXIT(
      {
        LimitMemory();
        TVector v(nullptr);
        v.SetName("Big");
        try {
          v.Resize(2147483647);
        } catch (const EQYRVectorError& e) {
          std::exit(e.Message() == "Component \"Big\": not enough memory" && v.NrOfElem() == 1 ? 3 : 4);
        }
        std::exit(5);
      },
      ::testing::ExitedWithCode(3), "");
  // A file whose header asks for more elements than memory holds: false, no exception.
  const std::string path = qyrtest::TempPath("hugeheader.txt");
  WriteFileAtomically(path, "1 2000000000\r\n5\r\n");
  EXPECT_EXIT(
      {
        LimitMemory();
        TVector v(nullptr);
        TIntVector iv(nullptr);
        const bool a = v.LoadFromFile(path, true);
        const bool b = iv.LoadFromFile(path, true);
        std::exit(!a && !b && v.NrOfElem() == 1 && iv.NrOfElem() == 1 ? 3 : 4);
      },
      ::testing::ExitedWithCode(3), "");
  std::filesystem::remove(path);
}

TEST(Vector, CloneCopyFromAssign) {
  TVector a(nullptr), b(nullptr);
  SetAll(a, {1, 2, 3, 4, 5});
  int changes = 0;
  b.OnChange = [&](TObject*) { ++changes; };
  b.Clone(&a);
  EXPECT_EQ(GetAll(b), GetAll(a));
  EXPECT_EQ(changes, 1 + 5 + 1);  // resize, one per element, one at the end
  b.Clone(nullptr);
  // A vector cloned from itself keeps its values; an element that holds its value already
  // is not stored again, except the first, which makes the empty vector filled.
  TVector self(nullptr);
  SetAll(self, {0, 9, 0});
  self.SetIsEmpty(true);
  int selfChanges = 0;
  self.OnChange = [&](TObject*) { ++selfChanges; };
  self.Clone(&self);
  EXPECT_EQ(GetAll(self), (std::vector<double>{0, 9, 0}));
  EXPECT_FALSE(self.IsEmpty());
  EXPECT_EQ(selfChanges, 1 + 1);

  TVector c(nullptr);
  c.Resize(6);
  c.CopyFrom(&a, 4, 2, 5);  // reversed bounds: elements 2..4 to positions 5, 6 (7 dropped)
  EXPECT_EQ(GetAll(c), (std::vector<double>{0, 0, 0, 0, 2, 3}));
  c.CopyFrom(&a, -5, 100, 1);  // bounds limited to the source
  EXPECT_EQ(GetAll(c), (std::vector<double>{1, 2, 3, 4, 5, 3}));
  // Within one vector, overlapping ranges move intact.
  a.CopyFrom(&a, 1, 4, 2);
  EXPECT_EQ(GetAll(a), (std::vector<double>{1, 1, 2, 3, 4}));

  TVector d(nullptr);
  int sorts = 0;
  a.OnSortExchange = [&](TObject*, uint8_t, int32_t, int32_t, int32_t, int32_t) { ++sorts; };
  a.SetIsEmpty(true);
  int dChanges = 0;
  d.OnChange = [&](TObject*) { ++dChanges; };
  d.Assign(&a);
  EXPECT_EQ(dChanges, 0);  // Assign raises no event ...
  EXPECT_EQ(GetAll(d), GetAll(a));
  EXPECT_TRUE(d.IsEmpty());
  d.SortElems(false, 0, 0);  // ... but takes both handlers along
  EXPECT_GT(sorts, 0);
  EXPECT_EQ(changes, 7);
  TIntVector iv(nullptr);
  EXPECT_THROW(d.Assign(&iv), EConvertError);
  EXPECT_THROW(iv.Assign(&d), EConvertError);
}

TEST(Vector, MakeValidElemRange) {
  TVector v(nullptr);
  v.Resize(10);
  struct Case { int32_t lo, hi, wlo, whi; } cases[] = {
      {0, 0, 1, 10}, {3, 5, 3, 5}, {5, 3, 3, 5}, {-4, 20, 1, 10}, {0, 4, 1, 4}, {12, 0, 1, 10}};
  for (const auto& c : cases) {
    int32_t lo = c.lo, hi = c.hi;
    v.MakeValidElemRange(lo, hi);
    EXPECT_EQ(lo, c.wlo) << c.lo << "," << c.hi;
    EXPECT_EQ(hi, c.whi) << c.lo << "," << c.hi;
  }
}

// ================================================================ arithmetic

TEST(Vector, Arithmetic) {
  TVector a(nullptr), b(nullptr), c(nullptr);
  a.SetName("VecA");
  SetAll(a, {1, 2, 3});
  SetAll(b, {4, 5, 6});
  c.Resize(2);
  a.Add(&b);
  EXPECT_EQ(GetAll(a), (std::vector<double>{5, 7, 9}));
  a.Subtract(&b);
  EXPECT_EQ(GetAll(a), (std::vector<double>{1, 2, 3}));
  EXPECT_EQ(a.DotProduct(&b), 32.0);
  EXPECT_EQ(a.DotProduct(nullptr), 0.0);
  EXPECT_EQ(MessageOf<EQYRVectorError>([&] { a.Add(&c); }), "Component \"VecA\": vectors have different dimensions");
  EXPECT_EQ(MessageOf<EQYRVectorError>([&] { a.DotProduct(&c); }),
            "Component \"VecA\": vectors have different dimensions");
  EXPECT_EQ(MessageOf<EQYRVectorError>([&] { a.EuclideanDistance(&c); }),
            "EuclideanDistance: dimensions of vectors do not match");
  EXPECT_DOUBLE_EQ(a.EuclideanDistance(&b), std::sqrt(27.0));
  EXPECT_EQ(a.Correlate(&b, 1), 1 * 5 + 2 * 6 + 3 * 0.0);
  EXPECT_EQ(a.Correlate(&b, -1), 2 * 4 + 3 * 5.0);
  a.SMult(-2);
  a.AbsVal();
  EXPECT_EQ(GetAll(a), (std::vector<double>{2, 4, 6}));

  TVector p(nullptr), q(nullptr);
  SetAll(p, {0, 3});
  SetAll(q, {0, 0});
  EXPECT_EQ(p.EuclideanDistance(&q), 3.0);
  SetAll(p, {3, 4});
  EXPECT_EQ(p.CalcVecLeng(), 5.0);
  EXPECT_EQ(p.Leng(), 5.0);
  p.SetVecLeng(10);
  EXPECT_EQ(GetAll(p), (std::vector<double>{6, 8}));
  SetAll(p, {1e200, 1e200});  // no overflow in the length
  EXPECT_NEAR(p.CalcVecLeng() / 1.4142135623730951e200, 1.0, 1e-15);
  EXPECT_EQ(MessageOf<EQYRVectorError>([&] { q.SetVecLeng(1); }), "vector has zero length");

  TVector x(nullptr), y(nullptr);
  SetAll(x, {1, 2, 3, 4, 5});
  SetAll(y, {2, 4, 5, 4, 5});
  // Centred sums Sxy = 6, Sxx = 10, Syy = 6: r = 6 / sqrt(60).
  EXPECT_NEAR(x.PearsonCorrCoeff(&y), 0.7745966692414834, 1e-15);
  y.Fill(3);
  EXPECT_EQ(x.PearsonCorrCoeff(&y), 0.0);
  y.Resize(4);
  EXPECT_EQ(x.PearsonCorrCoeff(&y), 0.0);
}

TEST(IntVector, IntegerArithmeticAndStatistics) {
  TIntVector a(nullptr), b(nullptr);
  SetAll(a, {1, -2, 3});
  SetAll(b, {4, 5, 6});
  EXPECT_EQ(a.DotProduct(&b), 4 - 10 + 18);
  EXPECT_EQ(a.Sum(0, 0), 2);
  EXPECT_EQ(a.Correlate(&b, 1), 5 - 12);
  a.SMult(3);
  EXPECT_EQ(GetAll(a), (std::vector<int32_t>{3, -6, 9}));
  a.AbsVal();
  EXPECT_EQ(GetAll(a), (std::vector<int32_t>{3, 6, 9}));
  TIntVector big(nullptr);
  SetAll(big, {50000, 0});
  EXPECT_EQ(big.CalcVecLeng(), 50000.0);
  EXPECT_EQ(big.Leng(), 50000.0);

  TIntVector m(nullptr);
  SetAll(m, {-2147483647 - 1});
  int32_t mn, mx, imn, imx;
  m.MinMax(0, 0, mn, mx, imn, imx);
  EXPECT_EQ(mn, -2147483647 - 1);
  EXPECT_EQ(imn, 1);
  EXPECT_EQ(mx, -2147483647);
  EXPECT_EQ(imx, 0);
  double mean, var;
  SetAll(m, {2147483647, 2147483647, 2147483645});
  m.MeanVar(0, 0, mean, var);  // squares in floating point: no overflow
  EXPECT_NEAR(mean, 2147483646.3333333, 1e-6);
  EXPECT_NEAR(var, 4.0 / 3.0, 1e-9);
  EXPECT_EQ(m.Mode(0, 0), 2147483647);
}

// ================================================================ statistics

TEST(Vector, MinMaxMeanVarSum) {
  TVector v(nullptr);
  SetAll(v, {2, 5, 5, 1, 1});
  double mn, mx;
  int32_t imn, imx;
  v.MinMax(0, 0, mn, mx, imn, imx);
  EXPECT_EQ(mn, 1);
  EXPECT_EQ(imn, 4);
  EXPECT_EQ(mx, 5);
  EXPECT_EQ(imx, 2);
  v.MinMax(2, 3, mn, mx);
  EXPECT_EQ(mn, 5);
  EXPECT_EQ(mx, 5);
  double mean, var;
  v.MeanVar(0, 0, mean, var);
  EXPECT_DOUBLE_EQ(mean, 2.8);
  EXPECT_DOUBLE_EQ(var, 4.2);
  v.MeanVar(1, 2, mean, var);
  EXPECT_EQ(mean, 3.5);
  EXPECT_EQ(var, 1.0);  // two values: variance 1 by convention
  EXPECT_EQ(v.Sum(0, 0), 14.0);
  EXPECT_EQ(v.Sum(4, 2), 11.0);
}

TEST(Vector, GeometricAndHarmonicMeans) {
  TVector v(nullptr);
  v.SetName("GM");
  SetAll(v, {1, 2, 4, 8});
  EXPECT_NEAR(v.GeometricMean(0, 0), std::pow(64.0, 0.25), 1e-14);
  EXPECT_NEAR(v.HarmonicMean(0, 0), 4.0 / (1 + 0.5 + 0.25 + 0.125), 1e-15);
  SetAll(v, {1, 0, 4});
  EXPECT_EQ(v.GeometricMean(0, 0), 0.0);
  EXPECT_EQ(MessageOf<EQYRVectorError>([&] { v.HarmonicMean(0, 0); }),
            "Component \"GM\": negative or zero argument passed to HarmonicMean");
  SetAll(v, {1, -2, 4});
  EXPECT_EQ(MessageOf<EQYRVectorError>([&] { v.GeometricMean(0, 0); }),
            "Component \"GM\": negative argument passed to GeometricMean");
  EXPECT_NEAR(v.GeometricMean(3, 3), 4.0, 1e-15);
}

// Reference values: the moment definitions of scipy.stats (skew and kurtosis, with
// bias=True giving g1, g2 and bias=False giving G1, G2), computed with mpmath at 40
// digits (tests/data/math/vec_reference_values.py).  SkewKurt gives the moments scaled
// by the sample standard deviation, b1 = g1 ((n-1)/n)^1.5 and b2 = (g2 + 3) ((n-1)/n)^2
// - 3; SkewKurtSample gives G1, G2.
TEST(Vector, SkewnessAndKurtosisAgainstReferenceValues) {
  struct Case {
    std::vector<double> data;
    double b1, b2, G1, G2;
  } cases[] = {
      {{3.1, -2.4, 7.7, 0.0, 5.5, 5.5, -9.25, 12.0, 1.125, 4.0, 8.8},
       -0.57286042794258217694, -0.42449361593138840434, -0.77017901978947159344, 1.0272712078717000513},
      {{1, 2, 2, 3, 3, 3, 4, 10, 25},
       1.6895428390528392623, 1.4397155802966521391, 2.4438030350585710759, 6.1314572025008578354},
  };
  for (const auto& c : cases) {
    TVector v(nullptr);
    SetAll(v, c.data);
    double s, k;
    v.SkewKurt(0, 0, s, k);
    EXPECT_NEAR(s, c.b1, 1e-14);
    EXPECT_NEAR(k, c.b2, 1e-14);
    v.SkewKurtSample(0, 0, s, k);
    EXPECT_NEAR(s, c.G1, 1e-14);
    EXPECT_NEAR(k, c.G2, 1e-13);
    int32_t n;
    v.SkewKurtIntern(0, 0, s, k, n);
    EXPECT_EQ(n, static_cast<int32_t>(c.data.size()));
  }
  TVector few(nullptr);
  SetAll(few, {1, 2, 9});
  double s = 5, k = 5;
  few.SkewKurtSample(0, 0, s, k);
  EXPECT_EQ(s, 0.0);
  EXPECT_EQ(k, 0.0);
  few.Resize(4);
  few.SetVal(4, 1);
  TIntVector flat(nullptr);
  SetAll(flat, {3, 3, 3, 3, 3});
  flat.SkewKurt(0, 0, s, k);
  EXPECT_EQ(s, 0.0);
  EXPECT_EQ(k, 0.0);
}

// Reference values: numpy.percentile with method "linear" (the default) and method
// "weibull" for the quartiles, evaluated from their definitions with mpmath at 40 digits
// (tests/data/math/vec_reference_values.py).
TEST(Vector, PercentilesAgainstNumpyLinear) {
  TVector v(nullptr);
  SetAll(v, {3.1, -2.4, 7.7, 0.0, 5.5, 5.5, -9.25, 12.0, 1.125, 4.0, 8.8});
  struct Case { double p, want; } cases[] = {{0, -9.25},      {10, -2.4}, {25, 0.5625}, {33.3, 1.77675},
                                            {50, 4.0},       {66.6, 5.5}, {90, 8.8},    {99, 11.68},
                                            {100, 12.0},     {-5, -9.25}, {250, 12.0}};
  for (const auto& c : cases) EXPECT_NEAR(v.Percentile(c.p, 0, 0), c.want, 1e-13) << c.p;
  TVector w(nullptr);
  SetAll(w, {1, 2, 3, 4});
  EXPECT_EQ(w.Percentile(50, 0, 0), 2.5);
  EXPECT_EQ(w.Percentile(100, 0, 0), 4);
  EXPECT_EQ(w.Percentile(0, 0, 0), 1);
  EXPECT_EQ(w.Percentile(-5, 0, 0), 1);
  EXPECT_EQ(w.Percentile(30, 3, 3), 3);  // a single value
  TIntVector iv(nullptr);
  SetAll(iv, {1, 2, 3, 4});
  EXPECT_EQ(iv.Percentile(50, 0, 0), 2.5);  // interpolated
}

TEST(Vector, QuartilesAgainstNumpyWeibull) {
  const std::vector<double> x{3.1, -2.4, 7.7, 0.0, 5.5, 5.5, -9.25, 12.0, 1.125, 4.0, 8.8};
  struct Case { std::size_t n; double q1, q2, q3; } cases[] = {
      {11, 0.0, 4.0, 7.7}, {8, -1.8, 4.3, 7.15}, {2, -2.4, 0.35, 3.1}, {5, -1.2, 3.1, 6.6}};
  for (const auto& c : cases) {
    TVector v(nullptr);
    SetAll(v, std::vector<double>(x.begin(), x.begin() + static_cast<long>(c.n)));
    double q1, q2, q3;
    EXPECT_TRUE(v.Quartiles(0, 0, q1, q2, q3));
    EXPECT_NEAR(q1, c.q1, 1e-13) << c.n;
    EXPECT_NEAR(q2, c.q2, 1e-13) << c.n;
    EXPECT_NEAR(q3, c.q3, 1e-13) << c.n;
  }
  TVector v(nullptr);
  SetAll(v, {1, 2, 3, 4, 5, 6, 7});
  double q1, q2, q3;
  v.Quartiles(0, 0, q1, q2, q3);
  EXPECT_EQ(q1, 2);
  EXPECT_EQ(q2, 4);
  EXPECT_EQ(q3, 6);
  SetAll(v, {1, 2});
  v.Quartiles(0, 0, q1, q2, q3);
  EXPECT_EQ(q1, 1);
  EXPECT_EQ(q2, 1.5);
  EXPECT_EQ(q3, 2);
  SetAll(v, {5});
  v.Quartiles(0, 0, q1, q2, q3);
  EXPECT_EQ(q1, 5);
  EXPECT_EQ(q3, 5);
}

TEST(Vector, ModeAndProgressSteps) {
  TVector v(nullptr);
  SetAll(v, {3, 1, 3, 2, 2});
  gProgressHook = 0;
  MathFeedBackProc = &CountHook;
  EXPECT_EQ(v.Mode(0, 0), 2);  // equal runs: the smaller value
  EXPECT_GT(gProgressHook, 0);  // the sorted copy makes progress steps
  const int afterMode = gProgressHook;
  v.Percentile(50, 0, 0);
  EXPECT_GT(gProgressHook, afterMode);
  MathFeedBackProc = nullptr;
  SetAll(v, {4, 9, 1});
  EXPECT_EQ(v.Mode(0, 0), 1);
  SetAll(v, {4, 9, 9, 1, 1, 1, 9});
  EXPECT_EQ(v.Mode(0, 0), 1);
  EXPECT_EQ(v.Mode(2, 3), 9);
  TIntVector iv(nullptr);
  SetAll(iv, {7, 7, 2, 2, 2});
  EXPECT_EQ(iv.Mode(0, 0), 2);
}

TEST(Vector, StandardizeQNormalizeMeanCenter) {
  TVector v(nullptr);
  int changes = 0;
  SetAll(v, {2, 4, 4, 4, 5, 5, 7, 9});
  v.OnChange = [&](TObject*) { ++changes; };
  double mean, sd;
  v.Standardize(mean, sd);
  EXPECT_EQ(mean, 5);
  EXPECT_NEAR(sd, std::sqrt(32.0 / 7.0), 1e-15);
  EXPECT_NEAR(v.GetVal(1), -3 / std::sqrt(32.0 / 7.0), 1e-15);
  SetAll(v, {1, 2, 3, 4, 5});
  changes = 0;
  double med, qd;
  v.QNormalize(75, med, qd);
  EXPECT_EQ(med, 3);
  EXPECT_EQ(qd, 1);
  EXPECT_EQ(GetAll(v), (std::vector<double>{-2, -1, 0, 1, 2}));
  SetAll(v, {1, 2, 6});
  changes = 0;
  EXPECT_EQ(v.MeanCenter(), 3);
  EXPECT_EQ(GetAll(v), (std::vector<double>{-2, -1, 3}));
  EXPECT_EQ(changes, 0);
  v.Fill(1);
  v.Standardize(mean, sd);  // no spread: unchanged
  EXPECT_EQ(GetAll(v), (std::vector<double>{1, 1, 1}));
}

TEST(Vector, Histogram) {
  TVector v(nullptr);
  v.SetName("H");
  TIntVector h(nullptr);
  int32_t under, over, maxCnt;
  SetAll(v, {0.5, 1.5, 1.6, 9});
  EXPECT_TRUE(v.Histogram(1, 4, 0, 3, 1, &h, under, over, maxCnt));
  EXPECT_EQ(GetAll(h), (std::vector<int32_t>{1, 2, 0}));
  EXPECT_EQ(under, 0);
  EXPECT_EQ(over, 1);
  EXPECT_EQ(maxCnt, 2);
  EXPECT_FALSE(v.Histogram(1, 4, 0, 501, 1, &h, under, over, maxCnt));
  EXPECT_EQ(h.NrOfElem(), 3);

  // Every value is counted: one in a bin, under or over.  3.5 lies below LastBin +
  // BinWidth but past the last bin; it counts as overflow.  Positions beyond the vector
  // read 0 and count as well.
  SetAll(v, {-1, 0, 2.999, 3.5, 4, 1e300, std::nan("")});
  EXPECT_TRUE(v.Histogram(0, 9, 0, 3, 1, &h, under, over, maxCnt));
  int32_t inBins = 0;
  for (int32_t i = 1; i <= h.NrOfElem(); ++i) inBins += h.GetVal(i);
  EXPECT_EQ(under, 1);
  EXPECT_EQ(inBins + under + over, 10);
  EXPECT_EQ(GetAll(h), (std::vector<int32_t>{4, 0, 1}));  // 0 (element), 0, 0, 0 (outside), 2.999
  EXPECT_EQ(over, 4);

  // Bins that do not divide the range evenly: nothing is lost either.
  SetAll(v, {0, 0.9, 1.0, 2.4, 2.5, 2.6});
  EXPECT_TRUE(v.Histogram(1, 6, 0, 2.4, 1, &h, under, over, maxCnt));
  EXPECT_EQ(h.NrOfElem(), 2);
  EXPECT_EQ(GetAll(h), (std::vector<int32_t>{2, 1}));
  EXPECT_EQ(over, 3);

  // 500.5 bins round to 500 (halves to even) and are accepted; 501 are not.
  EXPECT_TRUE(v.Histogram(1, 6, 0, 500.5, 1, &h, under, over, maxCnt));
  EXPECT_EQ(h.NrOfElem(), 500);
  EXPECT_FALSE(v.Histogram(1, 6, 0, 500.75, 1, &h, under, over, maxCnt));

  // FirstBin = LastBin asks for 0 bins, which Resize refuses: Histo keeps its size, and
  // the values of [FirstBin, FirstBin + BinWidth) count in its first bin.
  h.Resize(3);
  SetAll(v, {2, 2.5, 3, 1.9});
  EXPECT_TRUE(v.Histogram(1, 4, 2, 2, 1, &h, under, over, maxCnt));
  EXPECT_EQ(GetAll(h), (std::vector<int32_t>{2, 0, 0}));
  EXPECT_EQ(under, 1);
  EXPECT_EQ(over, 1);
  EXPECT_EQ(maxCnt, 2);

  EXPECT_EQ(MessageOf<EQYRVectorError>([&] { v.Histogram(1, 6, 0, 3, 0, &h, under, over, maxCnt); }),
            "Component \"H\": Histogram: invalid bin width");
  EXPECT_THROW(v.Histogram(1, 6, 0, 3, -1, &h, under, over, maxCnt), EQYRVectorError);
  EXPECT_TRUE(v.Histogram(5, 2, 0, 3, 1, &h, under, over, maxCnt));  // empty element range
  EXPECT_EQ(under + over + maxCnt, 0);
}

TEST(IntVector, Histogram) {
  TIntVector v(nullptr), h(nullptr);
  v.SetName("IH");
  int32_t under, over, maxCnt;
  SetAll(v, {1, 2, 2, 5, 9});
  EXPECT_TRUE(v.Histogram(1, 5, 1, 4, 1, &h, under, over, maxCnt));
  EXPECT_EQ(GetAll(h), (std::vector<int32_t>{1, 2, 0, 0}));
  EXPECT_EQ(over, 2);
  EXPECT_EQ(maxCnt, 2);
  EXPECT_EQ(MessageOf<EQYRVectorError>([&] { v.Histogram(1, 5, 1, 600, 1, &h, under, over, maxCnt); }),
            "Component \"IH.Histogram\": invalid number of bins");
  EXPECT_EQ(MessageOf<EQYRVectorError>([&] { v.Histogram(1, 5, 5, 4, 1, &h, under, over, maxCnt); }),
            "Component \"IH.Histogram\": invalid number of bins");
  // A bin width of 0 or below counts as 1.
  for (int32_t width : {0, -3}) {
    h.Resize(7);
    EXPECT_TRUE(v.Histogram(1, 5, 1, 4, width, &h, under, over, maxCnt)) << width;
    EXPECT_EQ(GetAll(h), (std::vector<int32_t>{1, 2, 0, 0})) << width;
    EXPECT_EQ(over, 2) << width;
    EXPECT_EQ(maxCnt, 2) << width;
  }
  // Width 2 over 1..4: bins [1,3) and [3,5); 5 lies below LastBin + BinWidth = 6 but
  // beyond the bins and counts as overflow.
  SetAll(v, {0, 1, 2, 3, 4, 5, 6, -2147483647 - 1, 2147483647});
  EXPECT_TRUE(v.Histogram(1, 9, 1, 4, 2, &h, under, over, maxCnt));
  EXPECT_EQ(GetAll(h), (std::vector<int32_t>{2, 2}));
  EXPECT_EQ(under, 2);
  EXPECT_EQ(over, 3);
}

// ================================================================ order and search

TEST(Vector, SortElemsWithExchangeEvents) {
  TVector v(nullptr);
  const std::vector<double> data{5, -1, 3.5, 3.5, 0, 8, 2, -7, 4, 1};
  SetAll(v, data);
  std::vector<double> replay = data;
  int changes = 0;
  v.OnChange = [&](TObject*) { ++changes; };
  v.OnSortExchange = [&](TObject*, uint8_t what, int32_t i1, int32_t i2, int32_t f, int32_t l) {
    EXPECT_EQ(what, 0);
    EXPECT_EQ(f, 0);
    EXPECT_EQ(l, 0);
    std::swap(replay[static_cast<std::size_t>(i1 - 1)], replay[static_cast<std::size_t>(i2 - 1)]);
  };
  v.SortElems(true, 0, 0);
  std::vector<double> want = data;
  std::sort(want.begin(), want.end());
  EXPECT_EQ(GetAll(v), want);
  EXPECT_EQ(replay, want);  // the events describe every exchange
  EXPECT_EQ(changes, 1);
  v.SortElems(false, 8, 3);  // a part, descending
  std::sort(want.begin() + 2, want.begin() + 8, std::greater<>());
  EXPECT_EQ(GetAll(v), want);
  v.SortElems(true, 4, 4);  // one element: nothing, no event
  EXPECT_EQ(changes, 2);
  v.Mirror();
  std::reverse(want.begin(), want.end());
  EXPECT_EQ(GetAll(v), want);
}

TEST(Vector, ShuffleKeepsTheSeededSequenceAndIsUnbiased) {
  TVector v(nullptr);
  SetAll(v, {1, 2, 3, 4, 5, 6});
  SetRandSeed(99);
  v.ShuffleElems();
  const std::vector<double> first = GetAll(v);
  const double nextRandom = Random();
  SetAll(v, {1, 2, 3, 4, 5, 6});
  SetRandSeed(99);
  v.ShuffleElems();
  EXPECT_EQ(GetAll(v), first);          // reproducible under the host's seed
  EXPECT_EQ(Random(), nextRandom);      // and the generator was not reseeded
  std::vector<double> sorted = first;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, (std::vector<double>{1, 2, 3, 4, 5, 6}));

  // All 6 orders of three elements appear equally often (chi-square, 5 degrees of
  // freedom: 20.5 is the 0.1 % critical value).
  std::map<std::vector<double>, int> counts;
  const int trials = 60000;
  TVector w(nullptr);
  for (int t = 0; t < trials; ++t) {
    SetAll(w, {1, 2, 3});
    w.ShuffleElems();
    ++counts[GetAll(w)];
  }
  ASSERT_EQ(counts.size(), 6u);
  double chi2 = 0;
  for (const auto& [order, n] : counts) chi2 += (n - trials / 6.0) * (n - trials / 6.0) / (trials / 6.0);
  EXPECT_LT(chi2, 20.5);
}

TEST(Vector, FindAndFindInSortedVector) {
  TVector v(nullptr);
  SetAll(v, {1, 3, 5, 7});
  EXPECT_EQ(v.FindInSortedVector(true, 4), 3);  // equal distance: the upper one
  EXPECT_EQ(v.FindInSortedVector(true, 5), 3);
  EXPECT_EQ(v.FindInSortedVector(true, 100), 4);
  EXPECT_EQ(v.FindInSortedVector(true, -100), 1);
  EXPECT_EQ(v.FindInSortedVector(true, 3.9), 2);
  SetAll(v, {9, 6, 2});
  EXPECT_EQ(v.FindInSortedVector(false, 5), 2);
  EXPECT_EQ(v.FindInSortedVector(false, 0), 3);
  SetAll(v, {4, 1, 9, 1.5, 1});
  EXPECT_EQ(v.Find(0, 0, 1.2), 2);  // first on ties
  EXPECT_EQ(v.Find(3, 5, 1.2), 5);
  EXPECT_EQ(v.Find(0, 0, 100), 3);
  TIntVector iv(nullptr);
  SetAll(iv, {10, 20, 30});
  EXPECT_EQ(iv.FindInSortedVector(true, 24), 2);
  EXPECT_EQ(iv.Find(0, 0, 29), 3);
}

TEST(Vector, FillRandom) {
  TVector v(nullptr);
  v.Resize(20000);
  int changes = 0;
  v.OnChange = [&](TObject*) { ++changes; };
  v.FillRandomUniform(-2, 3);
  double mn, mx;
  v.MinMax(0, 0, mn, mx);
  EXPECT_GE(mn, -2);
  EXPECT_LT(mx, 3);
  EXPECT_EQ(changes, 1);
  v.FillRandomGauss(10, 2);
  double mean, var;
  v.MeanVar(0, 0, mean, var);
  EXPECT_NEAR(mean, 10, 0.1);
  EXPECT_NEAR(std::sqrt(var), 2, 0.1);
  EXPECT_EQ(changes, 2);
  EXPECT_FALSE(v.IsEmpty());
}

// ================================================================ integration

TEST(Vector, IntegrateTable) {
  TVector v(nullptr);
  SetAll(v, {1, 2, 3, 4, 5});
  using M = TIntegMethod;
  struct Case { double lo, hi; M m; double want; } cases[] = {
      {1, 5, M::imTrapezoidal, 12}, {1, 5, M::imSimpson, 12}, {1, 5, M::imSimple, 12},
      {2.5, 2.7, M::imTrapezoidal, 0.52}, {2.5, 2.7, M::imSimple, 0.5}, {2.5, 2.7, M::imSimpson, 0.52},
      {-10, 50, M::imTrapezoidal, 12},  // bounds limited to 1..5
      {5, 1, M::imSimpson, 12},         // bounds swapped
      {1.5, 4.5, M::imTrapezoidal, 9},  // end pieces
      {1.5, 4.5, M::imSimpson, 9},
      {3, 3, M::imTrapezoidal, 0},
  };
  for (const auto& c : cases)
    EXPECT_NEAR(v.Integrate(c.lo, c.hi, c.m), c.want, 1e-13) << c.lo << ".." << c.hi << " " << static_cast<int>(c.m);
}

TEST(Vector, SimpsonRulesAreExactForCubics) {
  // f(x) = 2x^3 - 3x^2 + x - 4 sampled at 1..n; its integral from 1 to n exactly.
  auto f = [](double x) { return 2 * x * x * x - 3 * x * x + x - 4; };
  auto F = [](double x) { return 0.5 * x * x * x * x - x * x * x + 0.5 * x * x - 4 * x; };
  for (int n = 3; n <= 14; ++n) {
    TVector v(nullptr);
    v.Resize(n);
    for (int i = 1; i <= n; ++i) v.SetVal(i, f(i));
    EXPECT_NEAR(v.Integrate(1, n, TIntegMethod::imSimpson), F(n) - F(1), 1e-9 * std::fabs(F(n))) << n;
    // The trapezoidal rule is not exact for a cubic: the Simpson rules do real work.
    EXPECT_GT(std::fabs(v.Integrate(1, n, TIntegMethod::imTrapezoidal) - (F(n) - F(1))), 0.1) << n;
  }
}

// ================================================================ checksum

TEST(Vector, CRCofData) {
  // CRC-32 of the single byte 0 is D202EF8D: every register was fed one zero byte.
  TVector v(nullptr);
  std::string want;
  for (int i = 0; i < 8; ++i) want += "D202EF8D";
  EXPECT_EQ(v.CRCofData(), want);
  TIntVector iv(nullptr);
  EXPECT_EQ(iv.CRCofData(), want.substr(0, 32));
  // 1.0 = 00 00 00 00 00 00 F0 3F: registers 6 and 7 see F0 and 3F.
  v.SetVal(1, 1.0);
  const std::string crc = v.CRCofData();
  ASSERT_EQ(crc.size(), 64u);
  EXPECT_EQ(crc.substr(0, 48), want.substr(0, 48));
  EXPECT_NE(crc.substr(48, 8), "D202EF8D");
  // After two elements 1.0 register 6 has seen F0 F0 and register 7 3F 3F: compared with
  // the bitwise definition of the standard CRC-32.
  auto crc32 = [](const std::vector<uint8_t>& bytes) {
    uint32_t c = 0xFFFFFFFFu;
    for (uint8_t b : bytes) {
      c ^= b;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
    }
    return ~c;
  };
  EXPECT_EQ(crc32({0x00}), 0xD202EF8Du);
  v.Resize(2);
  v.SetVal(2, 1.0);
  char hex[9];
  std::snprintf(hex, sizeof hex, "%08X", crc32({0xF0, 0xF0}));
  EXPECT_EQ(v.CRCofData().substr(48, 8), hex);
  std::snprintf(hex, sizeof hex, "%08X", crc32({0x3F, 0x3F}));
  EXPECT_EQ(v.CRCofData().substr(56, 8), hex);
}

// ================================================================ text files

TEST(Vector, StoreOnFileByteForByte) {
  TVector v(nullptr);
  SetAll(v, {1.5, 2});
  const std::string path = qyrtest::TempPath("store.txt");
  EXPECT_TRUE(v.StoreOnFile(1, 2, 2, path));
  EXPECT_EQ(ReadWholeFile(path), "1 2\r\n1.50\r\n2.00\r\n");
  EXPECT_TRUE(v.StoreOnFile(2, 1, -3, path));  // bounds swapped, precision -3 becomes 2
  EXPECT_EQ(ReadWholeFile(path), "1 2\r\n1.50\r\n2.00\r\n");
  EXPECT_TRUE(v.StoreOnFile(0, 9, 25, path));  // bounds limited, precision at most 20
  EXPECT_EQ(ReadWholeFile(path), "1 2\r\n1.50000000000000000000\r\n2.00000000000000000000\r\n");
  SetAll(v, {-123456.75, 0.00125});
  EXPECT_TRUE(v.StoreOnFile(1, 2, -1, path));
  EXPECT_EQ(ReadWholeFile(path), "1 2\r\n-1.2346E+0005\r\n 1.2500E-0003\r\n");
  EXPECT_TRUE(v.StoreOnFile(1, 1, -2, path));
  EXPECT_EQ(ReadWholeFile(path), "1 1\r\n-1.23456750000000000E+0005\r\n");
  EXPECT_TRUE(v.StoreOnFile(2, 2, 0, path));
  EXPECT_EQ(ReadWholeFile(path), "2 2\r\n0\r\n");
  EXPECT_FALSE(v.StoreOnFile(1, 2, 2, "/nonexistent-dir/x/vec.txt"));

  // Round trip with the size adjusted.
  SetAll(v, {1.5, 2});
  v.StoreOnFile(1, 2, 2, path);
  TVector r(nullptr);
  EXPECT_TRUE(r.LoadFromFile(path, true));
  EXPECT_EQ(GetAll(r), (std::vector<double>{1.5, 2}));
  std::filesystem::remove(path);
}

TEST(Vector, StoreOnFileKeepsHugeMagnitudes) {
  // The fixed form switches to an exponent form for magnitudes of 1e36 and more; the
  // stored text keeps every significant digit of such values.
  TVector v(nullptr);
  SetAll(v, {1.2345678901234567e36, -9.87654321e300, 123.456, 1e-40});
  const std::string path = qyrtest::TempPath("huge.txt");
  ASSERT_TRUE(v.StoreOnFile(1, 4, 3, path));
  EXPECT_EQ(ReadWholeFile(path),
            "1 4\r\n1.23456789012345669E+0036\r\n-9.87654321000000037E+0300\r\n123.456\r\n0.000\r\n");
  TVector r(nullptr);
  ASSERT_TRUE(r.LoadFromFile(path, true));
  EXPECT_EQ(r.GetVal(1), 1.2345678901234567e36);
  EXPECT_EQ(r.GetVal(2), -9.87654321e300);
  std::filesystem::remove(path);
}

TEST(Vector, LoadFromFileRules) {
  TVector v(nullptr);
  int changes = 0;
  v.OnChange = [&](TObject*) { ++changes; };
  // Header 1 3, values 2.5, 3.5 and abc: the unreadable value leaves its element alone.
  v.Resize(3);
  v.Fill(-1);
  changes = 0;
  EXPECT_TRUE(v.LoadFromFile(Data("vec_header_bad_value.txt"), false));
  EXPECT_EQ(GetAll(v), (std::vector<double>{2.5, 3.5, -1}));
  EXPECT_EQ(changes, 3);  // two stored values and the final notification
  // The vector is too small and may not grow: false, nothing read.
  TVector small(nullptr);
  EXPECT_FALSE(small.LoadFromFile(Data("vec_header_bad_value.txt"), false));
  EXPECT_EQ(small.GetVal(1), 0.0);
  // Numbers separated by any white space, lines do not matter; positions from "first".
  TVector w(nullptr);
  EXPECT_TRUE(w.LoadFromFile(Data("vec_free_layout.txt"), true));
  EXPECT_EQ(GetAll(w), (std::vector<double>{0, 10, 20, -0.5}));
  EXPECT_FALSE(w.LoadFromFile(Data("no-such-file.txt"), true));
  const std::string path = qyrtest::TempPath("badheader.txt");
  WriteFileAtomically(path, "1 x\r\n5\r\n");
  EXPECT_FALSE(w.LoadFromFile(path, true));
  std::filesystem::remove(path);
}

TEST(Vector, LoadFromFileAutoDetect) {
  TVector v(nullptr);
  v.Fill(-9);
  EXPECT_TRUE(v.LoadFromFile(Data("vec_bare_values.txt"), true, true));
  // Four lines hold a digit; the unreadable "n/a" leaves its element unchanged.
  EXPECT_EQ(GetAll(v), (std::vector<double>{1.5, 22.5, 0, 7}));
  TVector fixed(nullptr);
  fixed.Resize(2);
  EXPECT_TRUE(fixed.LoadFromFile(Data("vec_bare_values.txt"), false, true));
  EXPECT_EQ(GetAll(fixed), (std::vector<double>{1.5, 22.5}));
  // AutoDetect false is the header form.
  TVector h(nullptr);
  EXPECT_TRUE(h.LoadFromFile(Data("vec_header_bad_value.txt"), true, false));
  EXPECT_EQ(h.NrOfElem(), 3);
}

TEST(IntVector, TextFiles) {
  TIntVector v(nullptr);
  SetAll(v, {7, -2147483647 - 1, 0});
  const std::string path = qyrtest::TempPath("int.txt");
  EXPECT_TRUE(v.StoreOnFile(3, 1, path));
  EXPECT_EQ(ReadWholeFile(path), "1 3\r\n7\r\n-2147483648\r\n0\r\n");
  TIntVector r(nullptr);
  EXPECT_TRUE(r.LoadFromFile(path, true));
  EXPECT_EQ(GetAll(r), GetAll(v));
  // Values are read as numbers and rounded, halves to the even neighbour.
  SetAll(r, {9, 9, 9});
  EXPECT_TRUE(r.LoadFromFile(Data("vec_header_bad_value.txt"), false));
  EXPECT_EQ(GetAll(r), (std::vector<int32_t>{2, 4, 9}));
  WriteFileAtomically(path, "1 2\r\n1e20\r\n-3.5\r\n");  // out of range: unchanged
  EXPECT_TRUE(r.LoadFromFile(path, false));
  EXPECT_EQ(GetAll(r), (std::vector<int32_t>{2, -4, 9}));
  std::filesystem::remove(path);
}

// A file cut short loads as nothing: false, and the vector keeps its size and values,
// whether it may take the file's size or not.  Cuts: inside the header, just after it,
// before the last value, and inside the last line end (the values are all there).
template <class V>
void CheckCutTextFiles(const std::vector<typename V::TElem>& values, const std::vector<typename V::TElem>& other) {
  V v(nullptr);
  SetAll(v, values);
  const std::string path = qyrtest::TempPath("cut.txt");
  if constexpr (std::is_same_v<V, TVector>)
    ASSERT_TRUE(v.StoreOnFile(1, static_cast<int32_t>(values.size()), 2, path));
  else
    ASSERT_TRUE(v.StoreOnFile(1, static_cast<int32_t>(values.size()), path));
  const std::string whole = ReadWholeFile(path);
  const std::size_t header = whole.find("\r\n") + 2;
  const std::size_t lastValue = whole.rfind("\r\n", whole.size() - 3) + 2;
  struct TCase {
    std::size_t Length;
    bool Loads;
  };
  const TCase cases[] = {{whole.size(), true},
                         {whole.size() - 1, true},
                         {whole.size() - 2, true},
                         {lastValue, false},
                         {header, false},
                         {1, false},
                         {0, false}};
  for (const TCase& c : cases)
    for (const bool adjust : {true, false}) {
      SCOPED_TRACE("cut at " + std::to_string(c.Length) + (adjust ? ", size adjusted" : ""));
      WriteFileAtomically(path, whole.substr(0, c.Length));
      V r(nullptr);
      SetAll(r, other);
      int changes = 0;
      r.OnChange = [&](TObject*) { ++changes; };
      EXPECT_EQ(r.LoadFromFile(path, adjust), c.Loads);
      if (c.Loads) {
        std::vector<typename V::TElem> want = values;
        if (!adjust)
          std::copy(other.begin() + static_cast<std::ptrdiff_t>(values.size()), other.end(), std::back_inserter(want));
        EXPECT_EQ(GetAll(r), want);
      } else {
        EXPECT_EQ(GetAll(r), other);
        EXPECT_EQ(changes, 0);
      }
    }
  std::filesystem::remove(path);
}

TEST(Vector, TextFileCutShortChangesNothing) {
  CheckCutTextFiles<TVector>({1.5, -2.25, 3}, {9, 8, 7, 6, 5});
  CheckCutTextFiles<TIntVector>({7, -20, 300}, {9, 8, 7, 6, 5});
}

// ================================================================ stream records

TEST(Vector, StreamRecordBytes) {
  TVector v(nullptr);
  SetAll(v, {1.0, -2.0, 0.75});
  TMemoryStream* ms = nullptr;
  v.SaveToStream(ms, 0, 0);
  ASSERT_NE(ms, nullptr);
  std::unique_ptr<TMemoryStream> owned(ms);
  ASSERT_EQ(ms->Size(), 50);
  // 80-bit extended little-endian: 8 mantissa bytes, then sign and exponent.
  const std::vector<uint8_t> want{
      0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x3F,     // first = 1
      0, 0, 0, 0, 0, 0, 0, 0xC0, 0x00, 0x40,     // last = 3
      0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x3F,     // 1.0
      0, 0, 0, 0, 0, 0, 0, 0x80, 0x00, 0xC0,     // -2.0
      0, 0, 0, 0, 0, 0, 0, 0xC0, 0xFE, 0x3F};    // 0.75
  EXPECT_EQ(ms->Bytes(), want);

  // Appending a part, reading back from the current position.
  v.SaveToStream(ms, 3, 2);
  EXPECT_EQ(ms->Size(), 50 + 40);
  ms->SetPosition(0);
  TVector r(nullptr);
  int changes = 0;
  r.OnChange = [&](TObject*) { ++changes; };
  EXPECT_TRUE(r.LoadFromStream(ms, true));
  EXPECT_EQ(GetAll(r), GetAll(v));
  EXPECT_EQ(changes, 1 + 3 + 1);
  r.Fill(0);
  EXPECT_TRUE(r.LoadFromStream(ms, false));
  EXPECT_EQ(GetAll(r), (std::vector<double>{0, -2, 0.75}));
  EXPECT_FALSE(r.LoadFromStream(ms, false));  // at the end: nothing to read
  EXPECT_FALSE(r.LoadFromStream(static_cast<TMemoryStream*>(nullptr), false));

  // A record cut off in its values: false, nothing changed (the record is checked whole
  // before it is applied).
  TMemoryStream cut;
  cut.WriteBuffer(want.data(), 35);
  cut.SetPosition(0);
  TVector c(nullptr);
  c.Resize(3);
  c.Fill(7);
  EXPECT_FALSE(c.LoadFromStream(&cut, false));
  EXPECT_EQ(GetAll(c), (std::vector<double>{7, 7, 7}));
  // A vector smaller than "last" without adjusting: false, nothing read.
  TVector tiny(nullptr);
  cut.SetPosition(0);
  EXPECT_FALSE(tiny.LoadFromStream(&cut, false));
  EXPECT_EQ(tiny.GetVal(1), 0.0);
}

TEST(Vector, StreamThroughFile) {
  TVector v(nullptr);
  SetAll(v, {3.25, 1e-300, -7});
  const std::string path = qyrtest::TempPath("vec.bin");
  {
    auto* fs = new TFileStream(path, fmCreate);
    v.SaveToStream(fs, 0, 0);
    delete fs;
  }
  EXPECT_EQ(std::filesystem::file_size(path), 50u);
  TFileStream in(path, fmOpenRead);
  TVector r(nullptr);
  EXPECT_TRUE(r.LoadFromStream(&in, true));
  EXPECT_EQ(GetAll(r), GetAll(v));
  std::filesystem::remove(path);
}

TEST(IntVector, StreamRecordBytes) {
  TIntVector v(nullptr);
  SetAll(v, {1, -2, 300});
  TMemoryStream* ms = nullptr;
  v.SaveToStream(ms, 0, 0);
  std::unique_ptr<TMemoryStream> owned(ms);
  const std::vector<uint8_t> want{1, 0, 0, 0, 3, 0, 0, 0, 1, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF, 0x2C, 1, 0, 0};
  EXPECT_EQ(ms->Bytes(), want);
  ms->SetPosition(0);
  TIntVector r(nullptr);
  EXPECT_TRUE(r.LoadFromStream(ms, true));
  EXPECT_EQ(GetAll(r), GetAll(v));
}

TEST(Vector, OwnedByComponent) {
  TComponent owner(nullptr);
  auto* v = new TVector(&owner);
  auto* iv = new TIntVector(&owner);
  v->SetName("V1");
  EXPECT_EQ(owner.FindComponent("V1"), v);
  EXPECT_EQ(owner.ComponentCount(), 2);
  delete iv;  // freed early: leaves its owner
  EXPECT_EQ(owner.ComponentCount(), 1);
}
