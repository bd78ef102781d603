// Correlations, skewness and kurtosis, means of columns, rows and layers and standard
// deviations of layers, of data far from zero (against exact sums over the same doubles,
// exact_sums.h), of data with one value far from the rest, of constant data, of two to
// four values, of values that are not numbers, and of data near the ends of the double
// range (also the neighbour search, the mean neighbour distances and the kernels).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

#include "math/QYR_datatable.h"
#include "math/QYR_kohonen.h"
#include "math/QYR_math2.h"
#include "math/QYR_matrix.h"
#include "math/QYR_vector.h"
#include "tests/math/exact_sums.h"

using namespace qyr;
using namespace qyrtest;

namespace {

constexpr double kMomNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kMomInf = std::numeric_limits<double>::infinity();

// A routine that finds Pearson's correlation of two lists of values.
struct TCorrRoutine {
  const char* name;
  std::function<double(const std::vector<double>&, const std::vector<double>&)> run;
  bool fewPointsZero;  // 0 for two values (the matrix's and the table's rule)
};

void MomFillColumns(TMatrix& M, const std::vector<std::vector<double>>& Cols) {
  M.Resize(static_cast<int32_t>(Cols.size()), static_cast<int32_t>(Cols[0].size()));
  for (std::size_t c = 0; c < Cols.size(); ++c)
    for (std::size_t r = 0; r < Cols[c].size(); ++r)
      M.SetVal(static_cast<int32_t>(c + 1), static_cast<int32_t>(r + 1), Cols[c][r]);
}

void MomFillTable(TDataTable& T, const std::vector<std::vector<double>>& Cols) {
  T.Resize(static_cast<int32_t>(Cols.size()), static_cast<int32_t>(Cols[0].size()));
  for (std::size_t c = 0; c < Cols.size(); ++c)
    for (std::size_t r = 0; r < Cols[c].size(); ++r)
      T.SetElem(static_cast<int32_t>(c + 1), static_cast<int32_t>(r + 1), Cols[c][r]);
}

void MomFillVector(TVector& V, const std::vector<double>& v) {
  V.Resize(static_cast<int32_t>(v.size()));
  for (std::size_t i = 0; i < v.size(); ++i) V.SetVal(static_cast<int32_t>(i + 1), v[i]);
}

// The values get(1), ..., get(n).
template <class Get>
std::vector<double> MomValues(int32_t n, const Get& get) {
  std::vector<double> v;
  for (int32_t i = 1; i <= n; ++i) v.push_back(get(i));
  return v;
}

// Element (1, 2) of the covariance-type matrix of mode Mode of two columns.
double MomCovarOfMatrix(const std::vector<double>& x, const std::vector<double>& y, int Mode) {
  TMatrix D(nullptr), C(nullptr);
  MomFillColumns(D, {x, y});
  C.Resize(2, 2);
  EXPECT_TRUE(CalcCovar(&D, &C, 0, 0, 0, 0, Mode));
  return C.GetVal(1, 2);
}

double MomCovarOfTable(const std::vector<double>& x, const std::vector<double>& y, int Mode) {
  TDataTable T(nullptr);
  MomFillTable(T, {x, y});
  TMatrix C(nullptr);
  C.Resize(2, 2);
  EXPECT_TRUE(T.CalcCovar(&C, 1, 2, 1, static_cast<int32_t>(x.size()), Mode));
  return C.GetVal(1, 2);
}

std::vector<TCorrRoutine> MomCorrRoutines() {
  return {
      {"TVector.PearsonCorrCoeff",
       [](const std::vector<double>& x, const std::vector<double>& y) {
         TVector a(nullptr), b(nullptr);
         MomFillVector(a, x);
         MomFillVector(b, y);
         return a.PearsonCorrCoeff(&b);
       },
       false},
      {"TMatrix.Correlate",
       [](const std::vector<double>& x, const std::vector<double>& y) {
         TMatrix a(nullptr), b(nullptr);
         MomFillColumns(a, {x});
         MomFillColumns(b, {y});
         return a.Correlate(&b);
       },
       true},
      {"CalcCovar mode 2",
       [](const std::vector<double>& x, const std::vector<double>& y) { return MomCovarOfMatrix(x, y, 2); }, false},
      {"TDataTable.CalcCovar mode 2",
       [](const std::vector<double>& x, const std::vector<double>& y) { return MomCovarOfTable(x, y, 2); }, true},
  };
}

// Pearson's correlation of integers by the integer vector.
double MomIntPearson(const std::vector<double>& x, const std::vector<double>& y) {
  TIntVector a(nullptr), b(nullptr);
  a.Resize(static_cast<int32_t>(x.size()));
  b.Resize(static_cast<int32_t>(y.size()));
  for (std::size_t i = 0; i < x.size(); ++i) {
    a.SetVal(static_cast<int32_t>(i + 1), static_cast<int32_t>(x[i]));
    b.SetVal(static_cast<int32_t>(i + 1), static_cast<int32_t>(y[i]));
  }
  return a.PearsonCorrCoeff(&b);
}

// Integer data: the grid of 1 about Offset, a standard deviation of 1000.
TGridData MomIntData(double Offset) { return MakeGridData(Offset, 0.0, 100000, 1000.0, 1.0); }

// A routine that finds the skewness and the kurtosis of a list of values.
struct TSkewRoutine {
  const char* name;
  std::function<void(const std::vector<double>&, double&, double&)> run;
  bool integers;  // takes integer values only
};

std::vector<TSkewRoutine> MomSkewRoutines() {
  return {
      {"TVector",
       [](const std::vector<double>& v, double& s, double& k) {
         TVector x(nullptr);
         MomFillVector(x, v);
         x.SkewKurt(0, 0, s, k);
       },
       false},
      {"TMatrix",
       [](const std::vector<double>& v, double& s, double& k) {
         TMatrix x(nullptr);
         MomFillColumns(x, {v});
         x.SkewKurt(0, 0, 0, 0, s, k);
       },
       false},
      {"TIntVector",
       [](const std::vector<double>& v, double& s, double& k) {
         TIntVector x(nullptr);
         x.Resize(static_cast<int32_t>(v.size()));
         for (std::size_t i = 0; i < v.size(); ++i) x.SetVal(static_cast<int32_t>(i + 1), static_cast<int32_t>(v[i]));
         x.SkewKurt(0, 0, s, k);
       },
       true},
      {"TIntMatrix",
       [](const std::vector<double>& v, double& s, double& k) {
         TIntMatrix x(nullptr);
         x.Resize(1, static_cast<int32_t>(v.size()));
         for (std::size_t i = 0; i < v.size(); ++i)
           x.SetVal(1, static_cast<int32_t>(i + 1), static_cast<int32_t>(v[i]));
         x.SkewKurt(0, 0, 0, 0, s, k);
       },
       true},
  };
}

// Reference sums of the doubles themselves, in extended precision (whose range holds the
// squares of 1e154 and of 1e-160), about the mean found first: for the data near the ends
// of the range, which lie on no grid.
struct TMomLdSums {
  long double n = 0, sxx = 0, syy = 0, sxy = 0, cxy = 0;
  TMomLdSums(const std::vector<double>& x, const std::vector<double>& y) {
    n = static_cast<long double>(x.size());
    long double mx = 0, my = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
      mx += x[i];
      my += y[i];
      sxy += static_cast<long double>(x[i]) * y[i];
    }
    mx /= n;
    my /= n;
    for (std::size_t i = 0; i < x.size(); ++i) {
      const long double dx = x[i] - mx, dy = y[i] - my;
      sxx += dx * dx;
      syy += dy * dy;
      cxy += dx * dy;
    }
  }
  long double Correlation() const { return cxy / std::sqrt(sxx * syy); }
};

}  // namespace

TEST(MomentsOffset, CorrelationsAgreeWithExactSums) {
  for (const TOffsetCase& k : OffsetCases()) {
    const TGridData t = MakeGridData(k.offset, k.drift, std::min(k.rows, 100000));
    for (const auto& [i, j] : {std::pair{0, 1}, std::pair{0, 2}, std::pair{1, 2}}) {
      const long double want = ExactCorrelation(t, i, j);
      const std::vector<double> x = t.Column(i), y = t.Column(j);
      for (const TCorrRoutine& r : MomCorrRoutines())
        EXPECT_NEAR(r.run(x, y), static_cast<double>(want), 1e-9)
            << r.name << " offset " << k.offset << " columns " << i + 1 << ", " << j + 1;
    }
  }
  // Integers about 2·10^9 and next to both ends of the 32-bit range.
  for (double offset : {2e9, 2147483647.0 - 6000.0, -2147483648.0 + 6000.0}) {
    const TGridData t = MomIntData(offset);
    for (const auto& [i, j] : {std::pair{0, 1}, std::pair{0, 2}})
      EXPECT_NEAR(MomIntPearson(t.Column(i), t.Column(j)), static_cast<double>(ExactCorrelation(t, i, j)), 1e-9)
          << "TIntVector offset " << offset;
  }
}

TEST(MomentsOffset, SkewnessAndKurtosisAgreeWithExactSums) {
  const auto check = [](const TGridData& t, bool integers) {
    for (int c = 0; c < kGridCols; ++c) {
      long double ws = 0, wk = 0;
      ExactSkewKurt(t, c, ws, wk);
      const std::vector<double> v = t.Column(c);
      for (const TSkewRoutine& r : MomSkewRoutines()) {
        if (r.integers != integers && r.integers) continue;
        double s = 0, k = 0;
        r.run(v, s, k);
        EXPECT_NEAR(s, static_cast<double>(ws), 1e-9) << r.name << " offset " << t.offset << " column " << c + 1;
        EXPECT_NEAR(k, static_cast<double>(wk), 1e-9) << r.name << " offset " << t.offset << " column " << c + 1;
      }
    }
  };
  for (const TOffsetCase& k : OffsetCases()) check(MakeGridData(k.offset, k.drift, std::min(k.rows, 100000)), false);
  for (double offset : {2e9, 2147483647.0 - 6000.0}) check(MomIntData(offset), true);
}

TEST(MomentsOffset, MeansOfColumnsRowsAndLayersAgreeWithExactSums) {
  // The means to within one unit in the last place of the exact mean.
  const auto expectMean = [](double got, long double want, const std::string& what) {
    EXPECT_LE(std::fabs(static_cast<long double>(got) - want), std::ldexp(std::fabs(want), -52)) << what;
  };
  for (const TOffsetCase& k : OffsetCases()) {
    const TGridData t = MakeGridData(k.offset, k.drift, std::min(k.rows, 100000));
    const int32_t n = t.Rows();
    TMatrix M(nullptr), Tr(nullptr);
    MomFillColumns(M, {t.Column(0), t.Column(1), t.Column(2)});
    // The same values as rows.
    Tr.Resize(n, kGridCols);
    for (int c = 0; c < kGridCols; ++c)
      for (int32_t r = 0; r < n; ++r) Tr.SetVal(r + 1, c + 1, t.Value(c, r));
    TVector cols(nullptr), rows(nullptr), edges(nullptr);
    TVector* edge = &edges;
    M.MeanVec(TDims::dimX, &cols);
    Tr.MeanVec(TDims::dimY, &rows);
    M.EdgeVector(TOrientation::orHoriz, TEdgeOp::eopMean, edge);
    // The columns as the layers of three pixels.
    TMat4D L(nullptr), S(nullptr);
    L.Resize(kGridCols, 1, 100, n / 100);
    for (int c = 0; c < kGridCols; ++c)
      for (int32_t r = 0; r < n; ++r) L.SetVal(c + 1, 1, r % 100 + 1, r / 100 + 1, t.Value(c, r));
    TMatrix lm(nullptr), ls(nullptr);
    L.MeanOfLayersToMatrix(&lm, 0, 0, 0, 0, 0, 0, 0, 0);
    L.StdDevOfLayersToMatrix(&ls, 0, 0, 0, 0, 0, 0, 0, 0);
    for (int c = 0; c < kGridCols; ++c) {
      const long double want = ExactMean(t, c);
      const std::string at = " offset " + std::to_string(k.offset) + " column " + std::to_string(c + 1);
      expectMean(cols.GetVal(c + 1), want, "MeanVec of columns" + at);
      expectMean(rows.GetVal(c + 1), want, "MeanVec of rows" + at);
      expectMean(edges.GetVal(c + 1), want, "EdgeVector" + at);
      expectMean(lm.GetVal(c + 1, 1), want, "MeanOfLayersToMatrix" + at);
      // The standard deviation of the layers: the population form.
      const long double sd = std::sqrt(ExactCovariance(t, c, c, true));
      EXPECT_NEAR(static_cast<double>((ls.GetVal(c + 1, 1) - sd) / sd), 0.0, 1e-9) << "StdDevOfLayersToMatrix" << at;
    }
  }
  // Integers far from zero, by the integer matrix.
  const TGridData t = MomIntData(2e9);
  TIntMatrix I(nullptr);
  I.Resize(kGridCols, t.Rows());
  for (int c = 0; c < kGridCols; ++c)
    for (int32_t r = 0; r < t.Rows(); ++r) I.SetVal(c + 1, r + 1, static_cast<int32_t>(t.Value(c, r)));
  TVector im(nullptr);
  I.MeanVec(TDims::dimX, &im);
  for (int c = 0; c < kGridCols; ++c) expectMean(im.GetVal(c + 1), ExactMean(t, c), "TIntMatrix.MeanVec");
}

TEST(MomentsOffset, StdDevOfLayersOfSmallSpreads) {
  // Three pixels of 1000 layers and time slots about 10^8 and 10^4, with spreads of 1 and
  // of 1e-3.
  for (double offset : {1e4, 1e8})
    for (double spread : {1.0, 1e-3}) {
      const TGridData t = MakeGridData(offset, 0.0, 1000, spread);
      TMat4D L(nullptr);
      L.Resize(kGridCols, 1, 10, 100);
      for (int c = 0; c < kGridCols; ++c)
        for (int32_t r = 0; r < t.Rows(); ++r) L.SetVal(c + 1, 1, r / 100 + 1, r % 100 + 1, t.Value(c, r));
      TMatrix sd(nullptr);
      L.StdDevOfLayersToMatrix(&sd, 0, 0, 0, 0, 0, 0, 0, 0);
      for (int c = 0; c < kGridCols; ++c) {
        const long double want = std::sqrt(ExactCovariance(t, c, c, true));
        EXPECT_NEAR(static_cast<double>((sd.GetVal(c + 1, 1) - want) / want), 0.0, 1e-9)
            << "offset " << offset << " spread " << spread << " pixel " << c + 1;
      }
    }
}

TEST(MomentsOffset, ConstantDataFewPointsAndNaN) {
  // Pearson's coefficient: a constant list has no correlation (0); two distinct points
  // give +1 or -1 (0 where the routine's rule wants more than two values); a value that is
  // not a number, or infinite, gives NaN.
  const double b = 1e9;
  struct Case {
    const char* what;
    std::vector<double> x, y;
    double want;  // NaN: the result must be NaN
  };
  const Case cases[] = {
      {"constant", {1e8 + 0.3, 1e8 + 0.3, 1e8 + 0.3, 1e8 + 0.3, 1e8 + 0.3}, {1, 2, 3, 5, 4}, 0.0},
      {"constant second", {1, 2, 3, 5, 4}, {0.1, 0.1, 0.1, 0.1, 0.1}, 0.0},
      {"two points", {b + 1, b + 2}, {5, 3}, -1.0},
      {"two points rising", {b + 1, b + 3}, {1e-3, 2e-3}, 1.0},
      // (-1, 0, 1) against (-4/3, -1/3, 5/3): 3 / √(2 · 42/9).
      {"three points", {b, b + 1, b + 2}, {1, 2, 4}, 3.0 / std::sqrt(2.0 * 42.0 / 9.0)},
      // (-3, -1, 1, 3)/2 against (-1, -1, 1, 1): 4 / √(5 · 4).
      {"four points", {b, b + 1, b + 2, b + 3}, {1e8, 1e8, 1e8 + 2, 1e8 + 2}, 4.0 / std::sqrt(20.0)},
      {"NaN", {1, 2, kMomNaN, 4, 5}, {1, 3, 2, 5, 4}, kMomNaN},
      {"NaN second", {1, 2, 3, 4, 5}, {1, 3, kMomNaN, 5, 4}, kMomNaN},
      {"infinite", {1, 2, kMomInf, 4, 5}, {1, 3, 2, 5, 4}, kMomNaN},
      // Also where two values would give 0 by the routine's rule.
      {"NaN of two", {b + 1, kMomNaN}, {5, 3}, kMomNaN},
      {"infinite of two", {b + 1, b + 2}, {-kMomInf, 3}, kMomNaN},
      {"NaN of three", {b, b + 1, b + 2}, {1, kMomNaN, 4}, kMomNaN},
  };
  for (const Case& c : cases)
    for (const TCorrRoutine& r : MomCorrRoutines()) {
      const double got = r.run(c.x, c.y);
      if (std::isnan(c.want))
        EXPECT_TRUE(std::isnan(got)) << r.name << " " << c.what << ": " << got;
      else if (c.x.size() <= 2 && r.fewPointsZero)
        EXPECT_EQ(got, 0.0) << r.name << " " << c.what;
      else
        EXPECT_NEAR(got, c.want, 1e-15) << r.name << " " << c.what;
    }
  // One element each: no correlation (0), unless a value is not finite.
  for (const auto& [x, y, nan] : {std::tuple{b, 5.0, false}, std::tuple{kMomNaN, 5.0, true},
                                  std::tuple{b, kMomNaN, true}, std::tuple{kMomInf, 5.0, true},
                                  std::tuple{b, -kMomInf, true}})
    for (const TCorrRoutine& r : MomCorrRoutines()) {
      if (r.name == std::string("CalcCovar mode 2")) continue;  // refuses a single row
      const double got = r.run({x}, {y});
      if (nan)
        EXPECT_TRUE(std::isnan(got)) << r.name << " of " << x << " and " << y << ": " << got;
      else
        EXPECT_EQ(got, 0.0) << r.name << " of " << x << " and " << y;
    }
  // The integer vector: a constant vector and two points.
  EXPECT_EQ(MomIntPearson({7, 7, 7, 7}, {1, 2, 3, 4}), 0.0);
  EXPECT_EQ(MomIntPearson({2147483647, 2147483646}, {-2147483647 - 1, 0}), -1.0);

  // Constant data: the mean is the constant, the variance, skewness and kurtosis 0.
  for (double v : {1e8 + 0.3, 0.1, -2147483648.0}) {
    const std::vector<double> c(7, v);
    for (const TMeanVarRoutine& r : MeanVarRoutines()) {
      double m = 1, s2 = 1;
      r.run(c, m, s2);
      EXPECT_EQ(m, v) << r.name;
      EXPECT_EQ(s2, 0.0) << r.name;
    }
    for (const TSkewRoutine& r : MomSkewRoutines()) {
      double s = 1, k = 1;
      r.run(c, s, k);
      EXPECT_EQ(s, 0.0) << r.name;
      EXPECT_EQ(k, 0.0) << r.name;
    }
  }
  // The mean squared differences (mode 4) of a column that holds a NaN, on the diagonal
  // too, and of a single row, which has no degree of freedom.
  {
    TMatrix D(nullptr), C(nullptr);
    MomFillColumns(D, {{1e8, kMomNaN, 1e8 + 2}, {1, 2, 4}});
    C.Resize(2, 2);
    ASSERT_TRUE(CalcCovar(&D, &C, 0, 0, 0, 0, 4));
    EXPECT_TRUE(std::isnan(C.GetVal(1, 1)) && std::isnan(C.GetVal(1, 2))) << C.GetVal(1, 1) << " " << C.GetVal(1, 2);
    EXPECT_EQ(C.GetVal(2, 2), 0.0);
    EXPECT_TRUE(std::isnan(MomCovarOfTable({kMomNaN}, {1e8}, 4)));
    EXPECT_EQ(MomCovarOfTable({1e8 + 1}, {1e8}, 4), 0.0);
  }
  // The Kohonen map's standardization: a column that holds a NaN or an infinite value
  // keeps NaN as its mean, deviation and values (a constant column becomes 0 with the
  // deviation 0); the other columns are standardized.
  for (double bad : {kMomNaN, kMomInf}) {
    TKohonen k(nullptr);
    TMatrix a(nullptr);
    MomFillColumns(a, {{1e8, bad, 1e8 + 2, 1e8 + 1}, {1, 2, 4, 3}, {5, 5, 5, 5}});
    k.SetDataMat(&a);
    k.StandardizeData();
    EXPECT_TRUE(std::isnan(k.MeanVec()->GetVal(1)) || std::isinf(k.MeanVec()->GetVal(1))) << bad;
    EXPECT_TRUE(std::isnan(k.StdDevVec()->GetVal(1))) << bad << ": " << k.StdDevVec()->GetVal(1);
    for (int32_t r = 1; r <= 4; ++r)
      EXPECT_TRUE(std::isnan(k.TrainData()->GetVal(1, r)))
          << bad << " row " << r << ": " << k.TrainData()->GetVal(1, r);
    EXPECT_NEAR(k.StdDevVec()->GetVal(2), std::sqrt(5.0 / 3.0), 1e-15);
    EXPECT_EQ(k.StdDevVec()->GetVal(3), 0.0);
    EXPECT_EQ(k.MeanVec()->GetVal(3), 5.0);
    EXPECT_EQ(k.TrainData()->GetVal(3, 2), 0.0);
  }
  // The means alone of equal values are those values, also where their sum is not
  // exact (three times 0.1 is 0.30000000000000004).
  for (double v : {0.1, 1e8 + 0.3, 1.0 / 3.0})
    for (int32_t n : {2, 3, 5, 7, 1000}) {
      TMatrix M(nullptr), R(nullptr);
      MomFillColumns(M, {std::vector<double>(static_cast<std::size_t>(n), v)});
      R.Resize(n, 2);
      R.Fill(v);
      TVector cols(nullptr), rows(nullptr), edges(nullptr);
      TVector* edge = &edges;
      M.MeanVec(TDims::dimX, &cols);
      R.MeanVec(TDims::dimY, &rows);
      M.EdgeVector(TOrientation::orHoriz, TEdgeOp::eopMean, edge);
      EXPECT_EQ(cols.GetVal(1), v) << "MeanVec of a column, n " << n;
      EXPECT_EQ(rows.GetVal(1), v) << "MeanVec of rows, n " << n;
      EXPECT_EQ(edges.GetVal(1), v) << "EdgeVector, n " << n;
    }
  // Skewness and kurtosis of values that are not all numbers, also of fewer than four
  // values (whose skewness and kurtosis are otherwise 0), and in their sample forms.
  std::vector<TSkewRoutine> skew = MomSkewRoutines();
  skew.push_back({"TVector sample",
                  [](const std::vector<double>& v, double& s, double& k) {
                    TVector x(nullptr);
                    MomFillVector(x, v);
                    x.SkewKurtSample(0, 0, s, k);
                  },
                  false});
  skew.push_back({"TMatrix sample",
                  [](const std::vector<double>& v, double& s, double& k) {
                    TMatrix x(nullptr);
                    MomFillColumns(x, {v});
                    x.SkewKurtSample(0, 0, 0, 0, s, k);
                  },
                  false});
  for (const TSkewRoutine& r : skew) {
    if (r.integers) continue;
    for (const std::vector<double>& v : {std::vector<double>{1, 2, kMomNaN, 4, 5},
                                         {kMomNaN},
                                         {1, kMomNaN},
                                         {1e8, kMomNaN, 1e8 + 2},
                                         {1, -kMomInf, 3}}) {
      double s = 0, k = 0;
      r.run(v, s, k);
      EXPECT_TRUE(std::isnan(s) && std::isnan(k)) << r.name << " of " << v.size() << " values: " << s << " " << k;
    }
  }
}

TEST(MomentsOffset, CorrelationsAndCovariancesNearTheEndsOfTheRange) {
  // Normal noise times 1e-160 and times 1.2e154: the products of two values leave the
  // double range, the correlations and (at 1.2e154) the covariances do not.
  const TGridData t = MakeGridData(0.0, 0.0, 1000);
  for (double scale : {1e-160, 1.2e154}) {
    std::vector<std::vector<double>> cols(kGridCols);
    for (int c = 0; c < kGridCols; ++c) {
      cols[c] = t.Column(c);
      for (double& v : cols[c]) v *= scale;
    }
    // Every routine's correlation and the covariance-type matrices, modes 0 to 3.
    for (int i = 0; i < kGridCols; ++i)
      for (int j = i + 1; j < kGridCols; ++j) {
        const TMomLdSums e(cols[i], cols[j]);
        const long double r = e.Correlation();
        for (const TCorrRoutine& rt : MomCorrRoutines())
          EXPECT_NEAR(rt.run(cols[i], cols[j]), static_cast<double>(r), 1e-9) << rt.name << " scale " << scale;
        const long double want[4] = {e.sxy / (e.n - 1), e.cxy / (e.n - 1), r, r * r};
        for (int mode = 0; mode <= 3; ++mode)
          for (const auto& [what, got] : {std::pair{"CalcCovar", MomCovarOfMatrix(cols[i], cols[j], mode)},
                                          std::pair{"TDataTable.CalcCovar", MomCovarOfTable(cols[i], cols[j], mode)}}) {
            // Values below the normal range keep a few units of 4.9e-324.
            const long double tol = mode >= 2 ? 1e-9L : 1e-9L * std::fabs(want[mode]) + 2e-323L;
            EXPECT_NEAR(static_cast<double>(got - want[mode]), 0.0, static_cast<double>(tol))
                << what << " mode " << mode << " scale " << scale << " got " << got;
          }
      }
    // Principal components of every mode: the same shares and vectors at every scale,
    // although the covariances of 1e-160 lie below the normal doubles and the mean
    // squared differences of 1.2e154 beyond the range.
    TMatrix D(nullptr), U(nullptr);
    MomFillColumns(D, cols);
    MomFillColumns(U, {t.Column(0), t.Column(1), t.Column(2)});
    for (int mode = 0; mode <= 4; ++mode) {
      ASSERT_TRUE(CalcPrincComp(&D, 0, 0, 0, 0, mode)) << "mode " << mode << " scale " << scale;
      std::vector<double> got;
      for (int i = 1; i <= kGridCols; ++i)
        for (int j = 0; j <= kGridCols; ++j) got.push_back(GetEigenResult(i, j));
      ASSERT_TRUE(CalcPrincComp(&U, 0, 0, 0, 0, mode));
      for (int i = 1; i <= kGridCols; ++i)
        for (int j = 0; j <= kGridCols; ++j)
          EXPECT_NEAR(got[static_cast<std::size_t>((i - 1) * (kGridCols + 1) + j)], GetEigenResult(i, j), 1e-9)
              << "mode " << mode << " scale " << scale << " component " << i << " element " << j;
    }
  }
  // Without shares the eigenvalues are in the data's units: those of the data at 1 times
  // the square of the scale, a power of two here.
  TMatrix D(nullptr), U(nullptr);
  std::vector<std::vector<double>> cols(kGridCols);
  for (int c = 0; c < kGridCols; ++c) {
    cols[c] = t.Column(c);
    for (double& v : cols[c]) v = std::ldexp(v, -300);
  }
  MomFillColumns(D, cols);
  MomFillColumns(U, {t.Column(0), t.Column(1), t.Column(2)});
  for (int mode : {0, 1, 4}) {
    ASSERT_TRUE(CalcPrincComp(&D, 0, 0, 0, 0, mode, false));
    std::vector<double> got;
    for (int i = 1; i <= kGridCols; ++i) got.push_back(GetEigenResult(i, 0));
    ASSERT_TRUE(CalcPrincComp(&U, 0, 0, 0, 0, mode, false));
    for (int i = 1; i <= kGridCols; ++i) {
      const double want = std::ldexp(GetEigenResult(i, 0), -600);
      EXPECT_NEAR(got[static_cast<std::size_t>(i - 1)], want, 1e-12 * std::fabs(want)) << "mode " << mode;
    }
  }
}

TEST(MomentsOffset, DistancesNearTheEndsOfTheRange) {
  // Rows of 1e-200 and of 1e200: the Euclidean distance, and the similarities, which do not
  // depend on the scale; the distance matrix agrees with the single distances.
  for (double scale : {1e-200, 1e200}) {
    const std::vector<std::vector<double>> rows = {{3, 1, -2, 5}, {-1, 4, 0, 2}};
    TMatrix M(nullptr), U(nullptr);
    M.Resize(4, 2);
    U.Resize(4, 2);
    long double sq = 0;
    for (int c = 0; c < 4; ++c) {
      for (int r = 0; r < 2; ++r) {
        M.SetVal(c + 1, r + 1, rows[r][c] * scale);
        U.SetVal(c + 1, r + 1, rows[r][c]);
      }
      const long double d = static_cast<long double>(rows[0][c] * scale) - rows[1][c] * scale;
      sq += d * d;
    }
    const double want = static_cast<double>(std::sqrt(sq));
    EXPECT_NEAR(M.DistanceOfObjects(TDistMode::dmEuclid, 1, 2), want, 1e-14 * want) << scale;
    for (TDistMode mode : {TDistMode::dmJaccard, TDistMode::dmDice})
      EXPECT_NEAR(M.DistanceOfObjects(mode, 1, 2), U.DistanceOfObjects(mode, 1, 2), 1e-14) << scale;
    TMatrix D(nullptr);
    D.Resize(2, 2);
    ASSERT_EQ(M.CalcDistMat(TDistMode::dmEuclid, &D), 0);
    EXPECT_EQ(D.GetVal(1, 2), M.DistanceOfObjects(TDistMode::dmEuclid, 1, 2));
    // The vector's distance and length.
    TVector a(nullptr), b(nullptr);
    MomFillVector(a, {rows[0][0] * scale, rows[0][1] * scale, rows[0][2] * scale, rows[0][3] * scale});
    MomFillVector(b, {rows[1][0] * scale, rows[1][1] * scale, rows[1][2] * scale, rows[1][3] * scale});
    EXPECT_NEAR(a.EuclideanDistance(&b), want, 1e-14 * want) << scale;
    EXPECT_NEAR(a.CalcVecLeng(), std::sqrt(39.0) * scale, 1e-14 * std::sqrt(39.0) * scale) << scale;
  }
}

TEST(MomentsOffset, RegressionMeansAndDeviationsAgreeWithExactSums) {
  // The means and standard deviations that the standardized ridge regression reports.
  for (const TOffsetCase& k : OffsetCases()) {
    const TGridData t = MakeGridData(k.offset, k.drift, std::min(k.rows, 100000));
    TMatrix X(nullptr);
    MomFillColumns(X, {t.Column(0), t.Column(2)});
    TVector y(nullptr), sc(nullptr), c(nullptr), mn(nullptr), sd(nullptr);
    MomFillVector(y, t.Column(1));
    bool ns = false;
    RidgeRegStd(&X, &y, 0.0, &sc, &c, &mn, &sd, ns);
    for (int i = 0; i < 2; ++i) {
      const int col = i == 0 ? 0 : 2;
      const long double mean = ExactMean(t, col), dev = std::sqrt(ExactCovariance(t, col, col));
      EXPECT_LE(std::fabs(static_cast<long double>(mn.GetVal(i + 1)) - mean), std::ldexp(std::fabs(mean), -52))
          << "offset " << k.offset << " column " << col + 1;
      EXPECT_NEAR(static_cast<double>((sd.GetVal(i + 1) - dev) / dev), 0.0, 1e-9) << "offset " << k.offset;
    }
  }
}

TEST(MomentsOffset, SimPLSNearTheEndsOfTheRange) {
  // SIMPLS of data times 1e-160 and times 1.2e154 is SIMPLS of the data, in their units:
  // the same scores, the regression coefficients divided by the scale of X and multiplied
  // by that of Y.
  const TGridData t = MakeGridData(0.0, 0.0, 200);
  const auto run = [&](double sx, double sy, bool stdz, TMatrix*& B, TMatrix*& T) {
    TMatrix X(nullptr), Y(nullptr);
    std::vector<std::vector<double>> xc = {t.Column(0), t.Column(2)}, yc = {t.Column(1)};
    for (auto& col : xc)
      for (double& v : col) v *= sx;
    for (double& v : yc[0]) v *= sy;
    MomFillColumns(X, xc);
    MomFillColumns(Y, yc);
    TMatrix *W = nullptr, *P = nullptr, *Q = nullptr, *U = nullptr, *V = nullptr;
    TVector *mx = nullptr, *my = nullptr;
    SimPLS(&X, &Y, 2, stdz, W, P, Q, T, U, V, mx, my, B);
    for (TObject* o : std::initializer_list<TObject*>{W, P, Q, U, V, mx, my}) delete o;
  };
  for (bool stdz : {false, true}) {
    TMatrix *B0 = nullptr, *T0 = nullptr;
    run(1.0, 1.0, stdz, B0, T0);
    for (const auto& [sx, sy] :
         {std::pair{1e-160, 1.0}, std::pair{1e-160, 1e-160}, std::pair{1.2e154, 1.2e154}, std::pair{1.0, 1.2e154}}) {
      TMatrix *B = nullptr, *T = nullptr;
      ASSERT_NO_THROW(run(sx, sy, stdz, B, T)) << sx << " " << sy;
      for (int i = 1; i <= 2; ++i)
        EXPECT_NEAR(B->GetVal(1, i) * sx / sy, B0->GetVal(1, i), 1e-9 * std::fabs(B0->GetVal(1, i)))
            << "scales " << sx << ", " << sy << " standardized " << stdz;
      for (int r = 1; r <= t.Rows(); r += 37)
        EXPECT_NEAR(T->GetVal(1, r), T0->GetVal(1, r), 1e-9) << "scales " << sx << ", " << sy;
      delete B;
      delete T;
    }
    delete B0;
    delete T0;
  }
}

TEST(MomentsOffset, StandardizationFarFromZeroAndNearTheEndsOfTheRange) {
  // Standardized data of 1e-160 are the standardized data themselves: the deviation is
  // found without a variance below the normal doubles; standardized time stamps of about
  // 1e9 keep their digits (each value's distance from the mean is not taken from the
  // rounded mean).  Every routine that standardizes.
  struct TCase {
    double offset, scale;
  };
  for (const TCase c : {TCase{0.0, 1e-160}, TCase{0.0, 1.2e154}, TCase{1e9, 1.0}, TCase{1.7e9 + 0.3, 1.0}}) {
    const TGridData t = MakeGridData(c.offset, 0.0, 500);
    const std::vector<double> v = t.Column(0);
    const double sd = static_cast<double>(std::sqrt(ExactCovariance(t, 0, 0)));
    const double scale = c.scale;
    std::vector<double> w = v;
    for (double& x : w) x *= scale;
    // Each routine returns the standardized values and the deviation it found.
    const std::vector<std::pair<const char*, std::function<std::vector<double>(double&)>>> routines = {
        {"TVector.Standardize",
         [&](double& s) {
           TVector a(nullptr);
           MomFillVector(a, w);
           double m = 0;
           a.Standardize(m, s);
           return MomValues(a.NrOfElem(), [&](int32_t i) { return a.GetVal(i); });
         }},
        {"TMatrix.StandardizeColumns",
         [&](double& s) {
           TMatrix a(nullptr);
           MomFillColumns(a, {w});
           TVector means(nullptr), devs(nullptr);
           a.StandardizeColumns(&means, &devs);
           s = devs.GetVal(1);
           return MomValues(a.NrOfRows(), [&](int32_t i) { return a.GetVal(1, i); });
         }},
        {"TDataTable.StandardizeNumCellColumns",
         [&](double& s) {
           TDataTable a(nullptr);
           MomFillTable(a, {w});
           TVector means(nullptr), devs(nullptr);
           a.StandardizeNumCellColumns(&means, &devs);
           s = devs.GetVal(1);
           return MomValues(a.NrOfRows(), [&](int32_t i) { return a.GetElem(1, i); });
         }},
        {"TKohonen.StandardizeData",
         [&](double& s) {
           TKohonen k(nullptr);
           TMatrix a(nullptr);
           MomFillColumns(a, {w});
           k.SetDataMat(&a);
           k.StandardizeData();
           s = k.StdDevVec()->GetVal(1);
           return MomValues(k.TrainData()->NrOfRows(), [&](int32_t i) { return k.TrainData()->GetVal(1, i); });
         }},
    };
    for (const auto& [name, run] : routines) {
      double s = 0;
      const std::vector<double> r = run(s);
      EXPECT_NEAR(s / scale / sd, 1.0, 1e-9) << name << " scale " << scale << " offset " << c.offset;
      const long double mean = ExactMean(t, 0);
      for (std::size_t i = 0; i < r.size(); i += 23)
        EXPECT_NEAR(r[i], static_cast<double>((v[i] - mean) / sd), 1e-9)
            << name << " scale " << scale << " offset " << c.offset;
    }
  }
}

TEST(MomentsOffset, StandardizationOfDataWithAValueThatIsNotANumber) {
  // A line with a NaN or an infinite value has no mean and no deviation: every value of it
  // becomes NaN (no finite number comes from it), and the other lines are standardized.
  for (const double bad : {kMomNaN, kMomInf}) {
    const std::vector<double> good = {1.0, 2.0, 4.0, 8.0}, spoilt = {1.0, bad, 4.0, 8.0};
    TVector v(nullptr);
    MomFillVector(v, spoilt);
    double m = 0, s = 0;
    v.Standardize(m, s);
    EXPECT_TRUE(std::isnan(s));
    for (int32_t i = 1; i <= 4; ++i) EXPECT_TRUE(std::isnan(v.GetVal(i))) << "vector " << i;
    TMatrix a(nullptr);
    MomFillColumns(a, {good, spoilt});
    TVector means(nullptr), devs(nullptr);  // the matrix does not size them
    means.Resize(2);
    devs.Resize(2);
    a.StandardizeColumns(&means, &devs);
    EXPECT_TRUE(std::isnan(devs.GetVal(2)));
    for (int32_t i = 1; i <= 4; ++i) {
      EXPECT_TRUE(std::isnan(a.GetVal(2, i))) << "matrix " << i;
      EXPECT_FALSE(std::isnan(a.GetVal(1, i))) << "matrix " << i;
    }
    TDataTable d(nullptr);
    MomFillTable(d, {good, spoilt});
    d.StandardizeNumCellColumns(&means, &devs);
    EXPECT_TRUE(std::isnan(devs.GetVal(2)));
    for (int32_t i = 1; i <= 4; ++i) {
      EXPECT_TRUE(std::isnan(d.GetElem(2, i))) << "table " << i;
      EXPECT_FALSE(std::isnan(d.GetElem(1, i))) << "table " << i;
    }
  }
}

TEST(MomentsOffset, KMeansCentresAndNeighbourDistances) {
  // Two groups of 20000 objects, 100 apart, far from zero: the centres are the groups'
  // exact means; and the same groups times 1e200 and 1e-200 fall into the same clusters.
  const TGridData a = MakeGridData(1e9, 0.0, 20000, 1.0, 1.0 / kGrid, 1),
                  b = MakeGridData(1e9 + 100, 0.0, 20000, 1.0, 1.0 / kGrid, 2);
  const auto fill = [&](TMatrix& M, double scale) {
    M.Resize(2, 40000);
    // Alternate rows, so that the first two rows (the initial centres) lie in different groups.
    for (int32_t r = 0; r < 20000; ++r)
      for (int c = 0; c < 2; ++c) {
        M.SetVal(c + 1, 2 * r + 1, a.Value(c, r) * scale);
        M.SetVal(c + 1, 2 * r + 2, b.Value(c, r) * scale);
      }
  };
  TMatrix M(nullptr);
  fill(M, 1.0);
  TMatrix* centres = nullptr;
  TIntVector* memb = nullptr;
  kMeansClustering(&M, 0, 0, 2, centres, memb);
  for (int c = 0; c < 2; ++c) {
    const long double wa = ExactMean(a, c), wb = ExactMean(b, c);
    // The two clusters are of equal size: either may be numbered first.
    const double ga = memb->GetVal(1) == 1 ? centres->GetVal(c + 1, 1) : centres->GetVal(c + 1, 2);
    const double gb = memb->GetVal(1) == 1 ? centres->GetVal(c + 1, 2) : centres->GetVal(c + 1, 1);
    EXPECT_LE(std::fabs(static_cast<long double>(ga) - wa), std::ldexp(wa, -52)) << "feature " << c + 1;
    EXPECT_LE(std::fabs(static_cast<long double>(gb) - wb), std::ldexp(wb, -52)) << "feature " << c + 1;
  }
  for (double scale : {1e-200, 1e200}) {
    TMatrix S(nullptr);
    // The groups about 0 and 100, so that the scaled values keep their spread.
    S.Resize(2, 400);
    for (int32_t r = 0; r < 200; ++r)
      for (int c = 0; c < 2; ++c) {
        S.SetVal(c + 1, 2 * r + 1, (a.Value(c, r) - 1e9) * scale);
        S.SetVal(c + 1, 2 * r + 2, (b.Value(c, r) - 1e9) * scale);
      }
    TMatrix* sc = nullptr;
    TIntVector* sm = nullptr;
    const double err = kMeansClustering(&S, 0, 0, 2, sc, sm);
    for (int32_t r = 1; r <= 400; ++r) ASSERT_EQ(sm->GetVal(r), sm->GetVal(1 + (r + 1) % 2)) << "scale " << scale;
    EXPECT_NE(sm->GetVal(1), sm->GetVal(2)) << "scale " << scale;
    // The total squared error lies beyond the double range: 0 and infinity.
    EXPECT_EQ(err, scale < 1 ? 0.0 : kMomInf) << "scale " << scale;
    // The mean distance to the nearest other row: that of the values without the scale.
    TMatrix U(nullptr);
    U.Resize(2, 400);
    for (int32_t r = 1; r <= 400; ++r)
      for (int c = 1; c <= 2; ++c) U.SetVal(c, r, S.GetVal(c, r) / scale);
    TVector *du = nullptr, *ds = nullptr;
    MeanDistanceKNN(&U, 2, 0, 0, du);
    MeanDistanceKNN(&S, 2, 0, 0, ds);
    if (scale < 1) {
      for (int32_t r = 1; r <= 400; r += 7)
        EXPECT_NEAR(ds->GetVal(r) / scale, du->GetVal(r), 1e-12 * du->GetVal(r)) << "row " << r;
    }
    for (TObject* o : std::initializer_list<TObject*>{sc, sm, du, ds}) delete o;
  }
  delete centres;
  delete memb;
}

TEST(MomentsOffset, NeighboursAndKernelsNearTheEndsOfTheRange) {
  // Sixty objects of three features times 1e-200 and times 1e200, whose squared distances
  // leave the double range: the neighbour lists hold the same rows, nearest first, with
  // the distances times the scale; so do the mean neighbour distances and the neighbour
  // estimate's mean distance, while its estimate stays; the Gaussian kernels of a width
  // scaled alike do not change.
  const TGridData t = MakeGridData(0.0, 0.0, 60);
  const int32_t n = t.Rows();
  const auto fill = [&](TMatrix& M, double scale) {
    M.Resize(kGridCols, n);
    for (int c = 0; c < kGridCols; ++c)
      for (int32_t r = 0; r < n; ++r) M.SetVal(c + 1, r + 1, t.Value(c, r) * scale);
  };
  struct TRun {
    std::vector<double> rows, dists, meanDist;
    double estimate = 0, estDist = 0, kernel = 0, kernelMat = 0;
  };
  TVector obs(nullptr);
  MomFillVector(obs, MomValues(n, [](int32_t i) { return static_cast<double>(i % 7); }));
  const auto run = [&](double scale) {
    TRun r;
    TMatrix M(nullptr), near(nullptr);
    fill(M, scale);
    TVector probe(nullptr), other(nullptr);
    MomFillVector(probe, {0.3 * scale, -0.2 * scale, 0.1 * scale});
    MomFillVector(other, {M.GetVal(1, 9), M.GetVal(2, 9), M.GetVal(3, 9)});
    near.Resize(2, 12);
    FindNearestNeighbors(12, &M, 1, n, &probe, &near, nullptr);
    for (int32_t k = 1; k <= 12; ++k) {
      r.rows.push_back(near.GetVal(1, k));
      r.dists.push_back(near.GetVal(2, k) / scale);
    }
    TVector* md = nullptr;
    MeanDistanceKNN(&M, 4, 0, 0, md);
    for (int32_t i = 1; i <= n; ++i) r.meanDist.push_back(md->GetVal(i) / scale);
    delete md;
    EstimateByKNN(&M, &obs, 6, TKnnWMode::kwmGauss, 1.0, &probe, r.estimate, r.estDist);
    r.estDist /= scale;
    r.kernel = CalcGaussKernel(&probe, &other, 1.5 * scale);
    r.kernelMat = CalcGaussKernelMat(&probe, &M, 23, 2.0 * scale);
    return r;
  };
  const TRun one = run(1.0);
  ASSERT_GT(one.kernel, 1e-3);
  ASSERT_GT(one.kernelMat, 1e-3);
  for (double scale : {1e-200, 1e200}) {
    const TRun r = run(scale);
    EXPECT_EQ(r.rows, one.rows) << scale;
    for (std::size_t k = 0; k < one.dists.size(); ++k)
      EXPECT_NEAR(r.dists[k], one.dists[k], 1e-13 * one.dists[k]) << scale << " neighbour " << k + 1;
    for (std::size_t i = 0; i < one.meanDist.size(); ++i)
      EXPECT_NEAR(r.meanDist[i], one.meanDist[i], 1e-13 * one.meanDist[i]) << scale << " row " << i + 1;
    EXPECT_NEAR(r.estimate, one.estimate, 1e-12) << scale;
    EXPECT_NEAR(r.estDist, one.estDist, 1e-13 * one.estDist) << scale;
    EXPECT_NEAR(r.kernel, one.kernel, 1e-13) << scale;
    EXPECT_NEAR(r.kernelMat, one.kernelMat, 1e-13) << scale;
  }
  // A row with a NaN has no defined distance to any row: its mean neighbour distance is
  // NaN, and so is that of every row with fewer than K defined distances; the list's
  // empty entries (1.7e38) never enter a mean.
  TMatrix D(nullptr);
  D.Resize(1, 5);
  const double v[5] = {0, 1, kMomNaN, 7, 8};
  for (int32_t r = 1; r <= 5; ++r) D.SetVal(1, r, v[r - 1]);
  TVector* md = nullptr;
  MeanDistanceKNN(&D, 2, 0, 0, md);
  const double two[5] = {0.5, 0.5, kMomNaN, 0.5, 0.5};
  for (int32_t r = 1; r <= 5; ++r)
    if (std::isnan(two[r - 1]))
      EXPECT_TRUE(std::isnan(md->GetVal(r))) << "K 2, row " << r << ": " << md->GetVal(r);
    else
      EXPECT_EQ(md->GetVal(r), two[r - 1]) << "K 2, row " << r;
  MeanDistanceKNN(&D, 5, 0, 0, md);
  for (int32_t r = 1; r <= 5; ++r) EXPECT_TRUE(std::isnan(md->GetVal(r))) << "K 5, row " << r << ": " << md->GetVal(r);
  delete md;
  // A NaN in either vector gives a NaN kernel.
  TVector a(nullptr), b(nullptr);
  MomFillVector(a, {1, kMomNaN});
  MomFillVector(b, {1, 2});
  EXPECT_TRUE(std::isnan(CalcGaussKernel(&a, &b, 1.0)));
  EXPECT_TRUE(std::isnan(CalcGaussKernelMat(&b, &D, 3, 1.0)));
}

TEST(MomentsOffset, SkewnessAndKurtosisOfOneValueFarFromTheRest) {
  // Normal noise with one value 10^3, 10^6 or 10^9 standard deviations off, the noise
  // about 0 and about 10^9, the far value first, in the middle or last: the skewness
  // (about √n) and the kurtosis (about n) of the vector and the matrix, in their
  // population and sample forms, against exact sums over the grid.
  const int32_t n = 1000;
  for (double offset : {0.0, 1e9})
    for (double far : {1e3, 1e6, 1e9})
      for (int32_t at : {0, n / 2, n - 1}) {
        TGridData t = MakeGridData(offset, 0.0, n);
        t.d[0][static_cast<std::size_t>(at)] += std::llround(far * kGrid);
        long double ws = 0, wk = 0;
        ExactSkewKurt(t, 0, ws, wk);
        const long double m = n;
        const long double sampleK =
            (wk + 3) * m * m * (m + 1) / ((m - 1) * (m - 2) * (m - 3)) - 3 * (m - 1) * (m - 1) / ((m - 2) * (m - 3));
        const long double sampleS = ws * m * m / ((m - 1) * (m - 2));
        const std::vector<double> v = t.Column(0);
        TVector x(nullptr);
        TMatrix M(nullptr);
        MomFillVector(x, v);
        MomFillColumns(M, {v});
        struct TGot {
          const char* what;
          double s, k;
          long double ws, wk;
        } got[4] = {{"TVector", 0, 0, ws, wk},
                    {"TMatrix", 0, 0, ws, wk},
                    {"TVector sample", 0, 0, sampleS, sampleK},
                    {"TMatrix sample", 0, 0, sampleS, sampleK}};
        x.SkewKurt(0, 0, got[0].s, got[0].k);
        M.SkewKurt(0, 0, 0, 0, got[1].s, got[1].k);
        x.SkewKurtSample(0, 0, got[2].s, got[2].k);
        M.SkewKurtSample(0, 0, 0, 0, got[3].s, got[3].k);
        for (const TGot& g : got) {
          const std::string at_ = std::string(g.what) + " offset " + std::to_string(offset) + " far " +
                                  std::to_string(far) + " at " + std::to_string(at);
          EXPECT_NEAR(g.s, static_cast<double>(g.ws), 1e-9) << at_;
          EXPECT_NEAR(g.k, static_cast<double>(g.wk), static_cast<double>(1e-9L * std::max(1.0L, std::fabs(g.wk))))
              << at_;
        }
      }
}
