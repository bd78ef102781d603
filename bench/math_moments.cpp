// Means, variances, skewness and kurtosis, correlations and standard deviations of layers,
// on 10^5 values about 10^8, and the neighbour search, the mean neighbour distances and
// the Gaussian kernel on the same values as rows of 10 features: the library's routines
// against copies of the formulas they used before (kept here only, as the baseline of
// their time) and against the GNU Scientific Library doing the same work.  The other
// routines that changed with them (the means of columns and rows, the data table's, the
// covariance matrices', k-means, the distances, the regressions') are compared by running
// this program built on the former library, and so are the moments of 10^6 values about
// 1.7 * 10^9 (the BM_Million... benchmarks).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <span>
#include <vector>

#include "bench/bench_main.h"
#include "math/QYR_datatable.h"
#include "math/QYR_math1.h"
#include "math/QYR_math2.h"
#include "math/QYR_matrix.h"
#include "math/QYR_vector.h"
#include "math/internal/QYR_meanvar_impl.h"
#ifdef QYR_HAVE_GSL
#include <gsl/gsl_statistics_double.h>
#endif

namespace {

constexpr int kN = 100000;
constexpr int kMillion = 1000000;

// The data: two correlated columns of normal noise.  Set 0: 10^5 values about 10^8.  Set
// 1: 10^6 readings of a clock near 1.7 * 10^9 s with a jitter of a microsecond (a few
// units in their last place), whose moments are compared before and after a change by
// running this program built on each library.
struct TDataSet {
  int n;
  double offset, unit;
  uint64_t seed;
};
constexpr TDataSet kSets[2] = {{kN, 1e8, 1.0, 64}, {kMillion, 1.7e9 + 0.3, 1e-6, 1000000}};

const std::vector<double>& Column(int c, int Set = 0) {
  static std::vector<std::vector<double>> cols[2];
  std::vector<std::vector<double>>& v = cols[Set];
  if (v.empty()) {
    const TDataSet& d = kSets[Set];
    std::mt19937_64 gen(d.seed);
    std::normal_distribution<double> z;
    v.assign(2, std::vector<double>(static_cast<std::size_t>(d.n)));
    for (std::size_t i = 0; i < v[0].size(); ++i) {
      const double a = z(gen), b = z(gen);
      v[0][i] = d.offset + d.unit * a;
      v[1][i] = d.offset + d.unit * (0.44 * a + 0.9 * b);
    }
  }
  return v[static_cast<std::size_t>(c)];
}

qyr::TVector* Vec(int c, int Set = 0) {
  static qyr::TVector* v[2][2] = {{nullptr, nullptr}, {nullptr, nullptr}};
  qyr::TVector*& x = v[Set][c];
  if (!x) {
    x = new qyr::TVector(nullptr);
    const std::vector<double>& col = Column(c, Set);
    x->Resize(static_cast<int32_t>(col.size()));
    for (std::size_t i = 0; i < col.size(); ++i) x->SetVal(static_cast<int32_t>(i + 1), col[i]);
  }
  return x;
}

// The columns as matrices of Cols columns (column-major, as the matrix stores them).
qyr::TMatrix* Mat(int c, int Cols, int Set = 0) {
  static std::map<int, qyr::TMatrix*> m;
  qyr::TMatrix*& x = m[(Set * 2 + c) * 1000 + Cols];
  if (!x) {
    x = new qyr::TMatrix(nullptr);
    const std::vector<double>& col = Column(c, Set);
    const int n = static_cast<int>(col.size()), rows = n / Cols;
    x->Resize(Cols, rows);
    for (int i = 0; i < n; ++i) x->SetVal(i / rows + 1, i % rows + 1, col[static_cast<std::size_t>(i)]);
  }
  return x;
}

// Both columns as the columns of a matrix (Pair) and of a data table (Table).
template <class T>
T* TwoColumns(int Set) {
  static T* t[2] = {nullptr, nullptr};
  if (!t[Set]) {
    t[Set] = new T(nullptr);
    t[Set]->Resize(2, kSets[Set].n);
    for (int c = 0; c < 2; ++c)
      for (int i = 0; i < kSets[Set].n; ++i) t[Set]->SetElem(c + 1, i + 1, Column(c, Set)[static_cast<std::size_t>(i)]);
  }
  return t[Set];
}
qyr::TMatrix* Pair(int Set = 0) { return TwoColumns<qyr::TMatrix>(Set); }
qyr::TDataTable* Table(int Set = 0) { return TwoColumns<qyr::TDataTable>(Set); }

// ---------------------------------------------------------------- the former formulas

// Pearson's coefficient from raw sums, as the vector and Correlate computed it.
double OldPearson(const double* x, const double* y, int n) {
  double sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0;
  for (int i = 0; i < n; ++i) {
    sx += x[i];
    sy += y[i];
    sxx += x[i] * x[i];
    syy += y[i] * y[i];
    sxy += x[i] * y[i];
  }
  if (sxx <= 0.0 || syy <= 0.0) return 0.0;
  const double vx = sxx - sx * sx / n, vy = syy - sy * sy / n;
  if (vx == 0.0 || vy == 0.0) return 0.0;
  return (sxy - sx * sy / n) / std::sqrt(std::fabs(vx * vy));
}

// Mean and variance from sums about the first value, in one pass.
void OldMeanVar(const double* x, int n, double& m, double& v) {
  const double shift = x[0];
  double s = 0, q = 0;
  for (int i = 0; i < n; ++i) {
    const double d = x[i] - shift;
    s += d;
    q += d * d;
  }
  m = shift + s / n;
  const double dev = q - s * s / n;
  v = dev < 0 ? 0.0 : dev / (n - 1);
}

// The vector's skewness and kurtosis: two passes in extended precision.
void OldVecSkewKurt(const double* x, int n, double& sk, double& ku) {
  long double sum = 0;
  for (int i = 0; i < n; ++i) sum += x[i];
  const long double mean = sum / n;
  long double s1 = 0, s2 = 0, s3 = 0, s4 = 0;
  for (int i = 0; i < n; ++i) {
    const long double c = x[i] - mean, c2 = c * c;
    s1 += c;
    s2 += c2;
    s3 += c2 * c;
    s4 += c2 * c2;
  }
  const long double s = std::sqrt((s2 - s1 * s1 / n) / (n - 1));
  sk = static_cast<double>(s3 / n / (s * s * s));
  ku = static_cast<double>(s4 / n / (s * s * s * s) - 3);
}

// The matrix's skewness and kurtosis: a copy of the block, then two passes in doubles.
void OldMatSkewKurt(const double* x, int n, double& sk, double& ku) {
  const std::vector<double> v(x, x + n);
  double s = 0;
  for (double a : v) s += a;
  const double m = s / n;
  double s1 = 0, s2 = 0, s3 = 0, s4 = 0;
  for (double a : v) {
    const double d = a - m, d2 = d * d;
    s1 += d;
    s2 += d2;
    s3 += d2 * d;
    s4 += d2 * d2;
  }
  const double sd = std::sqrt((s2 - s1 * s1 / n) / (n - 1));
  sk = s3 / n / (sd * sd * sd);
  ku = s4 / n / (sd * sd * sd * sd) - 3;
}

// ---------------------------------------------------------------- Pearson

void BM_Pearson(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(Vec(0)->PearsonCorrCoeff(Vec(1)));
}
void BM_PearsonOld(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(OldPearson(Column(0).data(), Column(1).data(), kN));
}

void BM_Correlate(benchmark::State& state) {
  const int cols = static_cast<int>(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(Mat(0, cols)->Correlate(Mat(1, cols)));
}
void BM_CorrelateOld(benchmark::State& state) {
  // Column by column over the store, as Correlate summed.
  const int cols = static_cast<int>(state.range(0)), rows = kN / cols;
  for (auto _ : state) {
    double sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0;
    for (int c = 1; c <= cols; ++c) {
      const double* px = &Mat(0, cols)->ColumnData(c)[0];
      const double* py = &Mat(1, cols)->ColumnData(c)[0];
      for (int r = 0; r < rows; ++r) {
        const double x = px[r], y = py[r];
        sx += x;
        sy += y;
        sxx += x * x;
        syy += y * y;
        sxy += x * y;
      }
    }
    const double n = kN, cx = sxx - sx * sx / n, cy = syy - sy * sy / n;
    benchmark::DoNotOptimize((sxy - sx * sy / n) / std::sqrt(std::fabs(cx * cy)));
  }
}

// ---------------------------------------------------------------- means and variances

// Times F(a, b), a routine with two results.
template <class F>
void TwoResults(benchmark::State& state, const F& f) {
  double a = 0, b = 0;
  for (auto _ : state) {
    f(a, b);
    benchmark::DoNotOptimize(a);
    benchmark::DoNotOptimize(b);
  }
}
void BM_VecMeanVar(benchmark::State& state) {
  TwoResults(state, [](double& m, double& v) { Vec(0)->MeanVar(0, 0, m, v); });
}
void BM_VecMeanVarOld(benchmark::State& state) {
  TwoResults(state, [](double& m, double& v) { OldMeanVar(Column(0).data(), kN, m, v); });
}
void BM_MatMeanVar(benchmark::State& state) {
  TwoResults(state, [](double& m, double& v) { Mat(0, 1)->MeanVar(0, 0, 0, 0, m, v); });
}
void BM_VecSkewKurt(benchmark::State& state) {
  TwoResults(state, [](double& s, double& k) { Vec(0)->SkewKurt(0, 0, s, k); });
}
void BM_VecSkewKurtOld(benchmark::State& state) {
  TwoResults(state, [](double& s, double& k) { OldVecSkewKurt(Column(0).data(), kN, s, k); });
}
void BM_MatSkewKurt(benchmark::State& state) {
  TwoResults(state, [](double& s, double& k) { Mat(0, 1)->SkewKurt(0, 0, 0, 0, s, k); });
}
void BM_MatSkewKurtOld(benchmark::State& state) {
  TwoResults(state, [](double& s, double& k) { OldMatSkewKurt(Column(0).data(), kN, s, k); });
}

// The means of 10 columns of 10^4 rows, and of 10^4 rows of 10 columns.
void BM_MeanVecColumns(benchmark::State& state) {
  qyr::TVector means(nullptr);
  for (auto _ : state) Mat(0, 10)->MeanVec(qyr::TDims::dimX, &means);
}
void BM_MeanVecRows(benchmark::State& state) {
  qyr::TVector means(nullptr);
  for (auto _ : state) Mat(0, 10)->MeanVec(qyr::TDims::dimY, &means);
}
// ---------------------------------------------------------------- 4-D matrix

// 10 x 10 pixels, 1000 layers: the standard deviation of each pixel over its layers.
qyr::TMat4D* Cube() {
  static qyr::TMat4D* q = [] {
    auto* m = new qyr::TMat4D(nullptr);
    m->Resize(10, 10, 1000, 1);
    for (int i = 0; i < kN; ++i)
      m->SetVal(i % 10 + 1, i / 10 % 10 + 1, i / 100 + 1, 1, Column(0)[static_cast<std::size_t>(i)]);
    return m;
  }();
  return q;
}
void BM_StdDevOfLayers(benchmark::State& state) {
  qyr::TMatrix d(nullptr);
  for (auto _ : state) Cube()->StdDevOfLayersToMatrix(&d, 0, 0, 0, 0, 0, 0, 0, 0);
}
void BM_StdDevOfLayersOld(benchmark::State& state) {
  // One pass per pixel of the sum and the sum of squares (with the extremes that the
  // shared loop kept), over the store's layout: column fastest, then row, layer, slot.
  qyr::TMat4D* q = Cube();
  std::vector<double> store(kN);
  for (int i = 0; i < kN; ++i)
    store[static_cast<std::size_t>(i)] = q->GetVal(i % 10 + 1, i / 10 % 10 + 1, i / 100 + 1, 1);
  qyr::TMatrix d(nullptr);
  for (auto _ : state) {
    d.Resize(10, 10);
    d.Fill(0);
    for (int x = 0; x < 10; ++x)
      for (int y = 0; y < 10; ++y) {
        double s = 0, sq = 0, mx = -1.7e308, mn = 1.7e308;
        for (int z = 0; z < 1000; ++z) {
          const double v = store[static_cast<std::size_t>((z * 10 + y) * 10 + x)];
          s += v;
          sq += v * v;
          if (v > mx) mx = v;
          if (v < mn) mn = v;
        }
        const double m = s / 1000, var = sq / 1000 - m * m;
        d.SetVal(x + 1, y + 1, var < 0 ? 0.0 : std::sqrt(var));
        benchmark::DoNotOptimize(mx);
        benchmark::DoNotOptimize(mn);
      }
  }
}

// ---------------------------------------------------------------- without a copy here

void BM_TableMeanVar(benchmark::State& state) {
  double m, v;
  for (auto _ : state) {
    Table()->MeanVarOfNumCells(1, 1, 1, kN, m, v);
    benchmark::DoNotOptimize(v);
  }
}
void BM_TableCovar(benchmark::State& state) {
  qyr::TMatrix c(nullptr);
  c.Resize(2, 2);
  for (auto _ : state) Table()->CalcCovar(&c, 1, 2, 1, kN, static_cast<int32_t>(state.range(0)));
}
void BM_MatCovar(benchmark::State& state) {
  qyr::TMatrix c(nullptr);
  c.Resize(2, 2);
  for (auto _ : state) qyr::CalcCovar(Pair(), &c, 0, 0, 0, 0, static_cast<int32_t>(state.range(0)));
}

// Standardized rows of 10 columns (a fresh copy each time, not timed).
void BM_StandardizeRows(benchmark::State& state) {
  qyr::TMatrix m(nullptr);
  for (auto _ : state) {
    state.PauseTiming();
    m.Clone(Mat(0, 10));
    state.ResumeTiming();
    m.StandardizeRows(nullptr, nullptr);
  }
}
// The table of 10 columns of 10^4 rows filled afresh before each call of Standardize (not
// timed).
template <class F>
void TableStandardize(benchmark::State& state, const F& Standardize) {
  qyr::TDataTable t(nullptr);
  for (auto _ : state) {
    state.PauseTiming();
    t.Resize(10, kN / 10);
    for (int i = 0; i < kN; ++i)
      t.SetElem(i / (kN / 10) + 1, i % (kN / 10) + 1, Column(0)[static_cast<std::size_t>(i)]);
    state.ResumeTiming();
    Standardize(t);
  }
}
void BM_TableStandardizeRows(benchmark::State& state) {
  TableStandardize(state, [](qyr::TDataTable& t) { t.StandardizeNumCellRows(nullptr, nullptr); });
}
void BM_TableStandardizeColumns(benchmark::State& state) {
  TableStandardize(state, [](qyr::TDataTable& t) { t.StandardizeNumCellColumns(nullptr, nullptr); });
}

// k-means of 5 * 10^4 objects of two features into 3 clusters.
void BM_KMeans(benchmark::State& state) {
  static qyr::TMatrix* d = [] {
    auto* x = new qyr::TMatrix(nullptr);
    x->Resize(2, kN / 2);
    for (int i = 0; i < kN / 2; ++i)
      for (int c = 0; c < 2; ++c) x->SetVal(c + 1, i + 1, Column(c)[static_cast<std::size_t>(i)] + 10.0 * (i % 3));
    return x;
  }();
  qyr::TMatrix* centres = nullptr;
  qyr::TIntVector* memb = nullptr;
  for (auto _ : state) benchmark::DoNotOptimize(qyr::kMeansClustering(d, 0, 0, 3, centres, memb));
  delete centres;
  delete memb;
}
// The distance matrix of 500 objects of 200 features (10^5 values).
void BM_DistMat(benchmark::State& state) {
  qyr::TMatrix dm(nullptr);
  dm.Resize(500, 500);
  for (auto _ : state) Mat(0, 200)->CalcDistMat(qyr::TDistMode::dmEuclid, &dm);
}
void BM_EuclideanDistance(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(Vec(0)->EuclideanDistance(Vec(1)));
}
// Ridge regression with standardized predictors and SIMPLS: 10^5 values in X.
void BM_RidgeRegStd(benchmark::State& state) {
  static qyr::TVector* y = [] {
    auto* v = new qyr::TVector(nullptr);
    v->Resize(kN / 10);
    for (int i = 0; i < kN / 10; ++i) v->SetVal(i + 1, Column(1)[static_cast<std::size_t>(i)]);
    return v;
  }();
  qyr::TVector b(nullptr), c(nullptr), m(nullptr), s(nullptr);
  bool ns;
  for (auto _ : state) qyr::RidgeRegStd(Mat(0, 10), y, 0.1, &b, &c, &m, &s, ns);
}
void BM_SimPLS(benchmark::State& state) {
  static qyr::TMatrix* y = [] {
    auto* x = new qyr::TMatrix(nullptr);
    x->Resize(1, kN / 10);
    for (int i = 0; i < kN / 10; ++i) x->SetVal(1, i + 1, Column(1)[static_cast<std::size_t>(i)]);
    return x;
  }();
  qyr::TMatrix *W = nullptr, *P = nullptr, *Q = nullptr, *T = nullptr, *U = nullptr, *V = nullptr, *B = nullptr;
  qyr::TVector *mx = nullptr, *my = nullptr;
  for (auto _ : state) qyr::SimPLS(Mat(0, 10), y, 3, true, W, P, Q, T, U, V, mx, my, B);
  for (qyr::TObject* o :
       {static_cast<qyr::TObject*>(W), static_cast<qyr::TObject*>(P), static_cast<qyr::TObject*>(Q),
        static_cast<qyr::TObject*>(T), static_cast<qyr::TObject*>(U), static_cast<qyr::TObject*>(V),
        static_cast<qyr::TObject*>(B), static_cast<qyr::TObject*>(mx), static_cast<qyr::TObject*>(my)})
    delete o;
}

// ---------------------------------------------------------------- neighbours and kernels

// 10^4 objects of 10 features (Mat(0, 10) read row by row) and a probe, the first object
// moved by 0.5 in each feature.
qyr::TVector* Probe() {
  static qyr::TVector* v = [] {
    auto* x = new qyr::TVector(nullptr);
    x->Resize(10);
    for (int c = 1; c <= 10; ++c) x->SetVal(c, Mat(0, 10)->GetVal(c, 1) + 0.5);
    return x;
  }();
  return v;
}
// The list of the nearest rows as the neighbour search kept it before: the distances with
// 1.7e38 in the free places, the row numbers in step.
struct TOldNearList {
  std::vector<double> dist;
  std::vector<int32_t> row;
  explicit TOldNearList(std::size_t len) : dist(len, 1.7e38), row(len, 0) {}
  void Enter(double d, int32_t r) {
    if (!(d < 1.7e38) || d > dist.back()) return;
    const int32_t p = qyr::SortIntoArray(std::span<double>(dist), d, true, true);
    if (p >= 0) qyr::InsertIntoArray(std::span<int32_t>(row), r, p);
  }
};
// The 10 nearest of the 10^4 rows.
void BM_NearestNeighbors(benchmark::State& state) {
  qyr::TMatrix near(nullptr);
  near.Resize(2, 10);
  for (auto _ : state) qyr::FindNearestNeighbors(10, Mat(0, 10), 1, kN / 10, Probe(), &near, nullptr);
}
void BM_NearestNeighborsOld(benchmark::State& state) {
  // The squared distance summed plainly, element by element through GetVal.
  qyr::TMatrix* m = Mat(0, 10);
  qyr::TMatrix near(nullptr);
  near.Resize(2, 10);
  for (auto _ : state) {
    TOldNearList list(101);
    for (int32_t b = 1; b <= kN / 10; ++b) {
      double s = 0.0;
      for (int32_t c = 1; c <= 10; ++c) {
        const double t = m->GetVal(c, b) - Probe()->GetVal(c);
        s += t * t;
      }
      list.Enter(std::sqrt(s), b);
    }
    for (int32_t r = 1; r <= 10; ++r) {
      near.SetVal(1, r, list.row[static_cast<std::size_t>(r - 1)]);
      near.SetVal(2, r, list.dist[static_cast<std::size_t>(r - 1)]);
    }
  }
}
// The mean distance of each of 1000 rows of 10 features to its 5 nearest rows.
qyr::TMatrix* Rows1000() {
  static qyr::TMatrix* x = [] {
    auto* m = new qyr::TMatrix(nullptr);
    m->Resize(10, 1000);
    for (int r = 1; r <= 1000; ++r)
      for (int c = 1; c <= 10; ++c) m->SetVal(c, r, Mat(0, 10)->GetVal(c, r));
    return m;
  }();
  return x;
}
void BM_MeanDistanceKNN(benchmark::State& state) {
  qyr::TVector* md = nullptr;
  for (auto _ : state) qyr::MeanDistanceKNN(Rows1000(), 5, 0, 0, md);
  delete md;
}
void BM_MeanDistanceKNNOld(benchmark::State& state) {
  // The former routine: the rows copied row-major, every distance by the norm without
  // overflow, the mean of the first K places of the list.
  qyr::TMatrix* m = Rows1000();
  qyr::TVector md(nullptr);
  md.Resize(1000);
  for (auto _ : state) {
    std::vector<double> x(10000);
    for (int c = 1; c <= 10; ++c)
      for (int r = 0; r < 1000; ++r) x[static_cast<std::size_t>(r * 10 + c - 1)] = m->GetVal(c, r + 1);
    for (int i = 0; i < 1000; ++i) {
      TOldNearList list(51);
      const double* xi = x.data() + i * 10;
      for (int j = 0; j < 1000; ++j) {
        const double* xj = x.data() + j * 10;
        list.Enter(qyr::meanvarimpl::EuclideanNorm(10, [xi, xj](std::ptrdiff_t c) { return xi[c] - xj[c]; }), j + 1);
      }
      double s = 0.0;
      for (int r = 0; r < 5; ++r) s += list.dist[static_cast<std::size_t>(r)];
      md.SetVal(i + 1, s / 5);
    }
  }
}
// The Gaussian kernel of the probe and each of the 10^4 rows.
void BM_GaussKernelMat(benchmark::State& state) {
  for (auto _ : state) {
    double s = 0.0;
    for (int32_t r = 1; r <= kN / 10; ++r) s += qyr::CalcGaussKernelMat(Probe(), Mat(0, 10), r, 2.0);
    benchmark::DoNotOptimize(s);
  }
}
void BM_GaussKernelMatOld(benchmark::State& state) {
  // The squared distance summed plainly, element by element through GetVal.
  qyr::TMatrix* m = Mat(0, 10);
  for (auto _ : state) {
    double s = 0.0;
    for (int32_t r = 1; r <= kN / 10; ++r) {
      double D = 0.0;
      for (int32_t c = 1; c <= 10; ++c) {
        const double t = Probe()->GetVal(c) - m->GetVal(c, r);
        D += t * t;
      }
      s += std::exp(-std::min(D / (2.0 * 2.0), 20.0));
    }
    benchmark::DoNotOptimize(s);
  }
}

// ---------------------------------------------------------------- 10^6 values

// The moments of data set 1, before and after a change (this program built on each).
void BM_MillionVecMeanVar(benchmark::State& state) {
  TwoResults(state, [](double& m, double& v) { Vec(0, 1)->MeanVar(0, 0, m, v); });
}
void BM_MillionVecSkewKurt(benchmark::State& state) {
  TwoResults(state, [](double& s, double& k) { Vec(0, 1)->SkewKurt(0, 0, s, k); });
}
void BM_MillionPearson(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(Vec(0, 1)->PearsonCorrCoeff(Vec(1, 1)));
}
void BM_MillionMatMeanVar(benchmark::State& state) {
  TwoResults(state, [](double& m, double& v) { Pair(1)->MeanVar(1, 0, 1, 0, m, v); });
}
void BM_MillionMatCovar(benchmark::State& state) {
  qyr::TMatrix c(nullptr);
  c.Resize(2, 2);
  for (auto _ : state) qyr::CalcCovar(Pair(1), &c, 0, 0, 0, 0, static_cast<int32_t>(state.range(0)));
}
void BM_MillionTableMeanVar(benchmark::State& state) {
  TwoResults(state, [](double& m, double& v) { Table(1)->MeanVarOfNumCells(1, 1, 1, kMillion, m, v); });
}
void BM_MillionTableCovar(benchmark::State& state) {
  qyr::TMatrix c(nullptr);
  c.Resize(2, 2);
  for (auto _ : state) Table(1)->CalcCovar(&c, 1, 2, 1, kMillion, static_cast<int32_t>(state.range(0)));
}
// Standardized rows of 10 columns (a fresh copy each time, not timed).
void BM_MillionStandardizeRows(benchmark::State& state) {
  qyr::TMatrix m(nullptr);
  for (auto _ : state) {
    state.PauseTiming();
    m.Clone(Mat(0, 10, 1));
    state.ResumeTiming();
    m.StandardizeRows(nullptr, nullptr);
  }
}
BENCHMARK(BM_MillionVecMeanVar)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MillionVecSkewKurt)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MillionPearson)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MillionMatMeanVar)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MillionMatCovar)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MillionTableMeanVar)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MillionTableCovar)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MillionStandardizeRows)->Iterations(20)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------- the peer

#ifdef QYR_HAVE_GSL
void BM_GslCorrelation(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(gsl_stats_correlation(Column(0).data(), 1, Column(1).data(), 1, kN));
}
void BM_GslMeanVar(benchmark::State& state) {
  for (auto _ : state) {
    const double m = gsl_stats_mean(Column(0).data(), 1, kN);
    benchmark::DoNotOptimize(gsl_stats_variance_m(Column(0).data(), 1, kN, m));
  }
}
void BM_GslSkewKurt(benchmark::State& state) {
  for (auto _ : state) {
    const double m = gsl_stats_mean(Column(0).data(), 1, kN);
    const double sd = gsl_stats_sd_m(Column(0).data(), 1, kN, m);
    benchmark::DoNotOptimize(gsl_stats_skew_m_sd(Column(0).data(), 1, kN, m, sd));
    benchmark::DoNotOptimize(gsl_stats_kurtosis_m_sd(Column(0).data(), 1, kN, m, sd));
  }
}
BENCHMARK(BM_GslCorrelation)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GslMeanVar)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GslSkewKurt)->Unit(benchmark::kMillisecond);
#endif

BENCHMARK(BM_Pearson)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PearsonOld)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Correlate)->Arg(1)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CorrelateOld)->Arg(1)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VecMeanVar)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VecMeanVarOld)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MatMeanVar)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VecSkewKurt)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VecSkewKurtOld)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MatSkewKurt)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MatSkewKurtOld)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MeanVecColumns)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MeanVecRows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StdDevOfLayers)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StdDevOfLayersOld)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TableMeanVar)->Unit(benchmark::kMillisecond);
// A fresh copy before each of these (not timed) costs more than the routine: a fixed
// number of iterations keeps the program's run short.
BENCHMARK(BM_StandardizeRows)->Iterations(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TableStandardizeRows)->Iterations(50)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TableStandardizeColumns)->Iterations(50)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TableCovar)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MatCovar)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KMeans)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NearestNeighbors)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NearestNeighborsOld)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MeanDistanceKNN)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MeanDistanceKNNOld)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GaussKernelMat)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GaussKernelMatOld)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DistMat)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EuclideanDistance)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RidgeRegStd)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SimPLS)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  qyr::bench::Initialize(argc, argv);
  qyr::bench::TMedianReporter rep;
  benchmark::RunSpecifiedBenchmarks(&rep);
  qyr::bench::PrintRatios(rep, "New / former formula (medians, 10^5 values about 10^8):",
                          {{"TVector.PearsonCorrCoeff", "BM_Pearson", "BM_PearsonOld"},
                           {"TMatrix.Correlate, 1 column", "BM_Correlate/1", "BM_CorrelateOld/1"},
                           {"TMatrix.Correlate, 100 columns", "BM_Correlate/100", "BM_CorrelateOld/100"},
                           {"TVector.MeanVar", "BM_VecMeanVar", "BM_VecMeanVarOld"},
                           {"TMatrix.MeanVar", "BM_MatMeanVar", "BM_VecMeanVarOld"},
                           {"TVector.SkewKurt", "BM_VecSkewKurt", "BM_VecSkewKurtOld"},
                           {"TMatrix.SkewKurt", "BM_MatSkewKurt", "BM_MatSkewKurtOld"},
                           {"TMat4D.StdDevOfLayersToMatrix", "BM_StdDevOfLayers", "BM_StdDevOfLayersOld"},
                           {"FindNearestNeighbors, 10^4 x 10", "BM_NearestNeighbors", "BM_NearestNeighborsOld"},
                           {"MeanDistanceKNN, 1000 x 10", "BM_MeanDistanceKNN", "BM_MeanDistanceKNNOld"},
                           {"CalcGaussKernelMat, 10^4 rows", "BM_GaussKernelMat", "BM_GaussKernelMatOld"}},
                          qyr::bench::TClock::Cpu);
  qyr::bench::PrintRatios(
      rep, "Library / GSL (medians):",
      {{"TVector.PearsonCorrCoeff / gsl_stats_correlation", "BM_Pearson", "BM_GslCorrelation"},
       {"TMatrix.Correlate / gsl_stats_correlation", "BM_Correlate/100", "BM_GslCorrelation"},
       {"TVector.MeanVar / gsl_stats_mean, _variance_m", "BM_VecMeanVar", "BM_GslMeanVar"},
       {"TVector.SkewKurt / gsl_stats_skew_m_sd, _kurtosis_m_sd", "BM_VecSkewKurt", "BM_GslSkewKurt"}},
      qyr::bench::TClock::Cpu);
  benchmark::Shutdown();
  return 0;
}
