// Nearest neighbours, neighbour estimates, Gaussian kernels, k-means, centre finding and
// hierarchical agglomerative clustering.  The rows of a data matrix are the objects.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
#include <memory>
#include <span>
#include <vector>

#include "internal/QYR_cpudispatch.h"
#include "base/QYR_univconst.h"
#include "math/QYR_math1.h"
#include "math/QYR_math2.h"
#include "math/QYR_matrix.h"
#include "math/QYR_vector.h"
#include "math/internal/QYR_matrix_impl.h"
#include "math/internal/QYR_meanvar_impl.h"
#include "platform/SysUtils.h"
#include "platform/Types.h"

namespace qyr {

const std::array<std::string_view, 6> ClusterMethodID = {
    "single linkage", "complete linkage", "Ward's method", "average linkage", "flexible strategy",
    "unweighted pair group"};

namespace {

// The distance a neighbour list reports for a place that holds no row.
const double kListEmpty = static_cast<double>(uc_MaxReal);  // 1.7e38

// A fixed-length list of the smallest distances in ascending order with the row numbers
// kept in step; of equal distances the one entered later ranks first.  A place without a
// row holds +infinity and the row 0, so that every finite distance can enter (rows of
// 1e200 lie that far apart); a distance that is NaN or infinite does not.
struct TNearList {
  std::vector<double> dist;
  std::vector<int32_t> row;
  explicit TNearList(std::size_t len) : dist(len, HUGE_VAL), row(len, 0) {}
  void Reset() {
    std::fill(dist.begin(), dist.end(), HUGE_VAL);
    std::fill(row.begin(), row.end(), 0);
  }
  void Enter(double d, int32_t r) {
    if (!(d < HUGE_VAL)) return;
    // Quick rejection: not smaller than the last entry (SortIntoArray would not keep it).
    if (d > dist.back()) return;
    const int32_t p = SortIntoArray(std::span<double>(dist), d, true, true);
    if (p >= 0) InsertIntoArray(std::span<int32_t>(row), r, p);
  }
};

// The rows of a matrix, row-major and contiguous.
std::vector<double> RowMajor(const TMatrix* M, int32_t FirstRow, int32_t LastRow) {
  const int32_t p = M->NrOfColumns();
  const int32_t n = LastRow - FirstRow + 1;
  std::vector<double> x(static_cast<std::size_t>(std::max(n, 0)) * static_cast<std::size_t>(p));
  for (int32_t c = 1; c <= p; ++c)
    for (int32_t r = 0; r < n; ++r)
      x[static_cast<std::size_t>(r) * static_cast<std::size_t>(p) + static_cast<std::size_t>(c - 1)] =
          M->GetVal(c, FirstRow + r);
  return x;
}

double SqDist(const double* a, const double* b, int32_t p) {
  double s = 0.0;
  for (int32_t c = 0; c < p; ++c) {
    const double d = a[c] - b[c];
    s += d * d;
  }
  return s;
}

template <class T>
void EnsureObj(T*& p) {
  if (p == nullptr) p = new T(nullptr);
}

}  // namespace

// ====================================================================== neighbours

void FindNearestNeighbors(int32_t K, TMatrix* DataMat, int32_t FirstRow, int32_t LastRow, TVector* Probe,
                          TMatrix* NearList, TCalcDistFunc DistFunc) {
  if (DataMat == nullptr) return;
  const int32_t rows = DataMat->NrOfRows();
  K = std::min({K, 100, rows});
  DataMat->MakeValidRowRange(FirstRow, LastRow);
  TNearList list(101);
  const int32_t np = Probe != nullptr ? Probe->NrOfElem() : 0;
  std::vector<double> probe(static_cast<std::size_t>(np)), diff(static_cast<std::size_t>(np));
  for (int32_t c = 1; c <= np; ++c) probe[static_cast<std::size_t>(c - 1)] = Probe->GetVal(c);
  for (int32_t b = FirstRow; b <= LastRow; ++b) {
    double d;
    if (DistFunc != nullptr) {
      // A distance function marks a row without a distance by 1.7e38 or more.
      d = DistFunc(b);
      if (!(d < kListEmpty)) continue;
    } else {
      for (int32_t c = 1; c <= np; ++c)
        diff[static_cast<std::size_t>(c - 1)] = DataMat->GetVal(c, b) - probe[static_cast<std::size_t>(c - 1)];
      // Without overflow or underflow of the squares (rows of 1e200 or 1e-200).
      d = meanvarimpl::EuclideanNorm(np, [&diff](std::ptrdiff_t k) { return diff[static_cast<std::size_t>(k)]; });
    }
    list.Enter(d, b);
  }
  if (NearList == nullptr) return;
  for (int32_t r = 1; r <= K; ++r) {
    const int32_t row = list.row[static_cast<std::size_t>(r - 1)];
    NearList->SetVal(1, r, row);
    NearList->SetVal(2, r, row == 0 ? kListEmpty : list.dist[static_cast<std::size_t>(r - 1)]);
  }
}

void EstimateByKNN(TMatrix* DataMat, TVector* Observed, int32_t K, TKnnWMode Mode, double WidthFactor,
                   TVector* Probe, double& Estimate, double& MeanDist) {
  if (DataMat == nullptr || Observed == nullptr || Probe == nullptr)
    throw EQYRMath2Error("EstimateByKNN: DataMat, Observed and/or Probe is undefined");
  K = std::min(K, DataMat->NrOfRows());
  // The neighbour search returns at most 100 rows; more would leave empty neighbours.
  if (K < 1 || K > 100) throw EQYRMath2Error("EstimateByKNN: number of neighbors must be between 1 and 100");
  TMatrix near(nullptr);
  near.Resize(2, K);
  FindNearestNeighbors(K, DataMat, 1, DataMat->NrOfRows(), Probe, &near, nullptr);
  std::vector<double> y(static_cast<std::size_t>(K)), d(static_cast<std::size_t>(K));
  std::vector<int32_t> rowOf(static_cast<std::size_t>(K));
  for (int32_t r = 1; r <= K; ++r) {
    const double rowNum = near.GetVal(1, r);
    rowOf[static_cast<std::size_t>(r - 1)] = static_cast<int32_t>(Round(rowNum));
    y[static_cast<std::size_t>(r - 1)] = Observed->GetVal(rowOf[static_cast<std::size_t>(r - 1)]);
    d[static_cast<std::size_t>(r - 1)] = near.GetVal(2, r);
  }
  // A probe that is not finite has no neighbours, and a slot left empty (every row's
  // distance undefined) none to estimate from: both give NaN, as does a neighbour's
  // target of NaN.
  bool probeFinite = true;
  for (int32_t i = 1; i <= Probe->NrOfElem(); ++i) probeFinite = probeFinite && std::isfinite(Probe->GetVal(i));
  const bool slotsFilled = std::all_of(rowOf.begin(), rowOf.end(), [](int32_t r) { return r >= 1; });
  if (!probeFinite || !slotsFilled) {
    Estimate = MeanDist = std::numeric_limits<double>::quiet_NaN();
    return;
  }
  // The mean distance as every mean of the library is found (distances of 1e200 too).
  MeanDist = meanvarimpl::MeanOf(K, [&d](std::ptrdiff_t k) { return d[static_cast<std::size_t>(k)]; });
  if (std::any_of(y.begin(), y.end(), [](double v) { return std::isnan(v); })) {
    Estimate = std::numeric_limits<double>::quiet_NaN();
    return;
  }
  const double m = MeanDist == 0.0 ? 0.001 : MeanDist;
  // The weights of a width factor that is NaN are NaN, none of them positive: the
  // estimate is NaN, not the 0 of no positive weight.
  if (std::isnan(WidthFactor) && (Mode == TKnnWMode::kwmGauss || Mode == TKnnWMode::kwmLinear)) {
    Estimate = std::numeric_limits<double>::quiet_NaN();
    return;
  }
  Estimate = 0.0;
  switch (Mode) {
    case TKnnWMode::kwmGauss: {
      double sw = 0.0, swy = 0.0;
      for (std::size_t r = 0; r < y.size(); ++r) {
        const double t = WidthFactor * d[r] / m;
        const double w = std::exp(-t * t);
        sw += w;
        swy += w * y[r];
      }
      if (sw > 0.0) Estimate = swy / sw;
      break;
    }
    case TKnnWMode::kwmAverage: {
      double s = 0.0;
      for (double v : y) s += v;
      Estimate = s / K;
      break;
    }
    case TKnnWMode::kwmMedian: {
      TVector t(nullptr);
      t.Resize(K);
      for (int32_t r = 1; r <= K; ++r) t.SetVal(r, y[static_cast<std::size_t>(r - 1)]);
      double q1, q2, q3;
      t.Quartiles(1, K, q1, q2, q3);
      Estimate = q2;
      break;
    }
    case TKnnWMode::kwmLinear: {
      double sw = 0.0, swy = 0.0;
      for (std::size_t r = 0; r < y.size(); ++r) {
        const double w = 1.0 - d[r] / m / WidthFactor;
        if (w > 0.0) {
          sw += w;
          swy += w * y[r];
        }
      }
      Estimate = sw > 0.0 ? swy / sw : 0.0;
      break;
    }
    case TKnnWMode::kwmBiQuad: {
      const int32_t p = DataMat->NrOfColumns();
      const int32_t nc = 1 + 2 * p + p * (p - 1) / 2;
      // The regression in features centred on the probe and scaled by their largest
      // distance from it among the neighbours: far from zero the raw squares and products
      // differ in their last digits only, and the singular values are compared on
      // columns of like sizes.  The probe is the origin: the estimate is the constant.
      std::vector<double> scale(static_cast<std::size_t>(p), 0.0);
      for (int32_t r = 1; r <= K; ++r)
        for (int32_t i = 1; i <= p; ++i) {
          const double z = DataMat->GetVal(i, rowOf[static_cast<std::size_t>(r - 1)]) - Probe->GetVal(i);
          scale[static_cast<std::size_t>(i - 1)] = std::max(scale[static_cast<std::size_t>(i - 1)], std::fabs(z));
        }
      for (double& h : scale)
        if (h == 0.0) h = 1.0;  // NaN stays NaN
      // Fewer neighbours than coefficients: zero rows complete the design, which leaves
      // the least-squares (minimum-norm) solution unchanged.
      const int32_t nr = std::max(K, nc);
      TMatrix A(nullptr);
      TVector B(nullptr), X(nullptr);
      A.Resize(nc, nr);
      A.Fill(0.0);
      B.Resize(nr);
      B.Fill(0.0);
      X.Resize(nc);
      std::vector<double> z(static_cast<std::size_t>(p));
      for (int32_t r = 1; r <= K; ++r) {
        const int32_t row = rowOf[static_cast<std::size_t>(r - 1)];
        for (int32_t i = 1; i <= p; ++i)
          z[static_cast<std::size_t>(i - 1)] =
              (DataMat->GetVal(i, row) - Probe->GetVal(i)) / scale[static_cast<std::size_t>(i - 1)];
        int32_t c = 1;
        A.SetVal(c++, r, 1.0);
        for (int32_t i = 0; i < p; ++i) A.SetVal(c++, r, z[static_cast<std::size_t>(i)]);
        for (int32_t i = 0; i < p; ++i)
          A.SetVal(c++, r, z[static_cast<std::size_t>(i)] * z[static_cast<std::size_t>(i)]);
        for (int32_t i = 0; i < p; ++i)
          for (int32_t j = i + 1; j < p; ++j)
            A.SetVal(c++, r, z[static_cast<std::size_t>(i)] * z[static_cast<std::size_t>(j)]);
        B.SetVal(r, y[static_cast<std::size_t>(r - 1)]);
      }
      bool nearSingular = false;
      if (SolveBySingValDecomp(&A, &B, &X, nullptr, nearSingular)) Estimate = X.GetVal(1);
      break;
    }
  }
}

void MeanDistanceKNN(TMatrix* DataMat, int32_t K, int32_t FirstRow, int32_t LastRow, TVector*& MeanDist) {
  if (DataMat == nullptr) return;
  const int32_t rows = DataMat->NrOfRows();
  DataMat->MakeValidRowRange(FirstRow, LastRow);
  // K is limited to the rows of the range; a row with fewer than K defined distances (a
  // NaN or infinite value) has no mean distance: NaN.
  K = std::min({std::max(K, 1), 50, LastRow - FirstRow + 1});
  if (MeanDist == nullptr) {
    MeanDist = new TVector(nullptr);
    MeanDist->Resize(rows);
  }
  const int32_t p = DataMat->NrOfColumns();
  const std::vector<double> x = RowMajor(DataMat, FirstRow, LastRow);
  const int32_t n = LastRow - FirstRow + 1;
  TNearList list(51);
  for (int32_t i = 0; i < n; ++i) {
    list.Reset();
    const double* xi = x.data() + static_cast<std::size_t>(i) * static_cast<std::size_t>(p);
    for (int32_t j = 0; j < n; ++j) {
      const double* xj = x.data() + static_cast<std::size_t>(j) * static_cast<std::size_t>(p);
      // The distance without overflow or underflow of its squares (rows of 1e-200).
      list.Enter(meanvarimpl::EuclideanNorm(p, [xi, xj](std::ptrdiff_t c) { return xi[c] - xj[c]; }), FirstRow + j);
    }
    const bool filled = list.row[static_cast<std::size_t>(K - 1)] != 0;
    const auto dist = [&list](std::ptrdiff_t k) { return list.dist[static_cast<std::size_t>(k)]; };
    MeanDist->SetVal(FirstRow + i, filled ? meanvarimpl::MeanOf(K, dist) : meanvarimpl::kNaN);
  }
}

namespace {
// exp(-min(D / Width², 20)) for the squared distance D = Σ get(k)² of n differences, the
// sum taken in units of a power of two where the squares would leave the double range
// (rows of 1e200 or 1e-200): D / Width² is then the sum over (Width Scale)².  A ratio
// beyond the range is +infinity or 0 as the exact one is, which the bound of 20 or the
// exponential turns into the kernel's value.
template <class Get>
double GaussKernelOf(std::ptrdiff_t n, const Get& get, double Width) {
  double sum = 0.0, scale = 1.0;
  meanvarimpl::SumOfSquares(n, get, sum, scale);
  const double w = Width * scale;
  return std::exp(-std::min(sum / (w * w), 20.0));
}
}  // namespace

double CalcGaussKernel(TVector* Vec1, TVector* Vec2, double Width) {
  if (Vec1 == nullptr || Vec2 == nullptr) return 0.0;
  return GaussKernelOf(
      Vec2->NrOfElem(),
      [Vec1, Vec2](std::ptrdiff_t k) {
        const int32_t i = static_cast<int32_t>(k) + 1;
        return Vec1->GetVal(i) - Vec2->GetVal(i);
      },
      Width);
}

double CalcGaussKernelMat(TVector* Vec, TMatrix* Mat, int32_t Row, double Width) {
  if (Vec == nullptr || Mat == nullptr) return 0.0;
  return GaussKernelOf(
      Mat->NrOfColumns(),
      [Vec, Mat, Row](std::ptrdiff_t k) {
        const int32_t c = static_cast<int32_t>(k) + 1;
        return Vec->GetVal(c) - Mat->GetVal(c, Row);
      },
      Width);
}

// ====================================================================== k-means

namespace {

// One k-means pass: every object goes to the centre at the smallest squared distance
// (the first of equal ones); true when a membership changed.  ct holds the centres
// feature by feature (ct[f kp + c]); the distances of one object to all centres are
// summed side by side, each over the features in order.  The compiler vectorises the
// loop over the centres; the body is inlined into a portable kernel and an AVX2 one (the
// same operations in the same order, so the same results), chosen by AssignKernel.
[[gnu::always_inline]] inline bool AssignToCentresBody(const double* __restrict x, std::size_t n, std::size_t p,
                                                       const double* __restrict ct, std::size_t kp,
                                                       int32_t* __restrict memb) {
  bool changed = false;
  double dist[64];
  std::vector<double> big;
  double* __restrict d = dist;
  if (kp > 64) {
    big.resize(kp);
    d = big.data();
  }
  for (std::size_t i = 0; i < n; ++i) {
    const double* xi = x + i * p;
    for (std::size_t c = 0; c < kp; ++c) d[c] = 0.0;
    for (std::size_t f = 0; f < p; ++f) {
      const double v = xi[f];
      const double* cf = ct + f * kp;
      for (std::size_t c = 0; c < kp; ++c) {
        const double t = v - cf[c];
        d[c] += t * t;
      }
    }
    double best = DBL_MAX;
    int32_t bc = 0;
    for (std::size_t c = 0; c < kp; ++c)
      if (d[c] < best) {
        best = d[c];
        bc = static_cast<int32_t>(c) + 1;
      }
    if (bc != memb[i]) {
      memb[i] = bc;
      changed = true;
    }
  }
  return changed;
}

bool AssignToCentresPlain(const double* x, std::size_t n, std::size_t p, const double* ct, std::size_t kp,
                          int32_t* memb) {
  return AssignToCentresBody(x, n, p, ct, kp, memb);
}

#if QYR_X86_KERNELS
QYR_TARGET("avx2")
bool AssignToCentresAVX2(const double* x, std::size_t n, std::size_t p, const double* ct, std::size_t kp,
                         int32_t* memb) {
  return AssignToCentresBody(x, n, p, ct, kp, memb);
}
#endif

using TAssignToCentres = bool (*)(const double*, std::size_t, std::size_t, const double*, std::size_t, int32_t*);

TAssignToCentres AssignKernel() {
#if QYR_X86_KERNELS
  if (dispatch::Has(dispatch::TCpuFeature::cfAVX2)) return AssignToCentresAVX2;
#endif
  return AssignToCentresPlain;
}

double KMeans(TMatrix* DataMat, int32_t k, int32_t RandSeed, TMatrix*& Centers, TIntVector*& Membership,
              TIntVector*& ClusterSizes) {
  if (DataMat == nullptr) throw EQYRMath2Error("kMeansClustering: DataMat is undefined");
  const int32_t n = DataMat->NrOfRows(), p = DataMat->NrOfColumns();
  if (n < k) throw EQYRMath2Error("kMeansClustering: number of clusters is greater than number of objects");
  if (k < 1) throw EQYRMath2Error("kMeansClustering: number of clusters must be at least 1");
  // A NaN or infinite value lies at no finite distance from any centre: refused before
  // the outputs are touched, so that no finite error or centre comes from it.
  for (int32_t c = 1; c <= p; ++c) {
    const double* col = DataMat->ColumnData(c);
    for (int32_t r = 0; r < n; ++r)
      if (!std::isfinite(col[r])) throw EQYRMath2Error("kMeansClustering: a value is not a finite number");
  }
  EnsureObj(Centers);
  EnsureObj(Membership);
  EnsureObj(ClusterSizes);
  if (Centers->NrOfColumns() != p || Centers->NrOfRows() != k) Centers->Resize(p, k);
  if (Membership->NrOfElem() != n) Membership->Resize(n);
  if (ClusterSizes->NrOfElem() != k) ClusterSizes->Resize(k);

  const std::size_t un = static_cast<std::size_t>(n), up = static_cast<std::size_t>(p),
                    uk = static_cast<std::size_t>(k);
  // The objects in units of the power of two of their largest magnitude (1 for moderate
  // magnitudes), so that no squared distance leaves the double range; the centres and the
  // error are taken back to the data's units at the end.
  std::vector<double> x = RowMajor(DataMat, 1, n);
  const double unit = meanvarimpl::ScaleFor(meanvarimpl::MaxAbsOf(
      meanvarimpl::Run(static_cast<std::ptrdiff_t>(x.size()), [&x](std::ptrdiff_t i) { return x[i]; })));
  if (unit != 1.0)
    for (double& v : x) v *= unit;
  // Centres feature by feature: ct[f k + c], so that the distances of one object to all
  // centres are computed side by side, each summed over the features in order.
  std::vector<double> ct(up * uk, 0.0);
  if (RandSeed > 0) {
    SetRandSeed(RandSeed);
    for (std::size_t c = 0; c < uk; ++c) {
      const std::size_t r = static_cast<std::size_t>(Random(n));
      for (std::size_t f = 0; f < up; ++f) ct[f * uk + c] = x[r * up + f];
    }
  } else {
    for (std::size_t c = 0; c < uk; ++c)
      for (std::size_t f = 0; f < up; ++f) ct[f * uk + c] = x[c * up + f];
  }
  // Memberships of the previous pass (0 = none yet), 1-based cluster numbers.
  std::vector<int32_t> memb(un, 0);
  std::vector<int32_t> sizes(uk, 0);
  // The members of each cluster: those of cluster c at members[first[c]..first[c + 1] - 1].
  std::vector<std::size_t> members(un), first(uk + 1);
  // The centres padded to a multiple of four with infinite coordinates (never nearest),
  // so that the distance loop runs over whole vector registers.
  const std::size_t ukp = (uk + 3) / 4 * 4;
  std::vector<double> ctp(up * ukp, HUGE_VAL);
  bool overflow = false;
  const TAssignToCentres assignToCentres = AssignKernel();
  for (int32_t iter = 1;; ++iter) {
    ProgressStep();
    for (std::size_t f = 0; f < up; ++f) std::copy(ct.begin() + static_cast<std::ptrdiff_t>(f * uk),
                                                   ct.begin() + static_cast<std::ptrdiff_t>(f * uk + uk),
                                                   ctp.begin() + static_cast<std::ptrdiff_t>(f * ukp));
    const bool changed = assignToCentres(x.data(), un, up, ctp.data(), ukp, memb.data());
    if (changed) {
      // Each centre is the mean of its members, found as every mean of the library is;
      // an object at no finite distance from any centre (membership 0) belongs to none.
      std::fill(sizes.begin(), sizes.end(), 0);
      for (std::size_t i = 0; i < un; ++i)
        if (memb[i] != 0) ++sizes[static_cast<std::size_t>(memb[i] - 1)];
      first[0] = 0;
      for (std::size_t c = 0; c < uk; ++c) first[c + 1] = first[c] + static_cast<std::size_t>(sizes[c]);
      std::vector<std::size_t> at(first.begin(), first.end() - 1);
      for (std::size_t i = 0; i < un; ++i)
        if (memb[i] != 0) members[at[static_cast<std::size_t>(memb[i] - 1)]++] = i;
      for (std::size_t c = 0; c < uk; ++c) {
        const std::size_t* m = members.data() + first[c];
        for (std::size_t f = 0; f < up; ++f) {
          const double* xf = x.data() + f;
          ct[f * uk + c] = meanvarimpl::MeanOf(sizes[c], [m, xf, up](std::ptrdiff_t j) { return xf[m[j] * up]; });
        }
      }
    }
    if (AbortMathProc) break;
    // A pass after the thousandth ends the passes as an overflow, whether it changed
    // anything or not.
    if (iter > 1000) {
      overflow = true;
      break;
    }
    if (!changed) break;
  }
  auto store = [&](const std::vector<int32_t>& number) {
    // number[c] = the new number of old cluster c + 1.
    for (std::size_t c = 0; c < uk; ++c)
      for (std::size_t f = 0; f < up; ++f)
        Centers->SetVal(static_cast<int32_t>(f) + 1, number[c], ct[f * uk + c] / unit);
    for (std::size_t i = 0; i < un; ++i)
      Membership->SetVal(static_cast<int32_t>(i) + 1, memb[i] == 0 ? 0 : number[static_cast<std::size_t>(memb[i] - 1)]);
  };
  std::vector<int32_t> identity(uk);
  for (std::size_t c = 0; c < uk; ++c) identity[c] = static_cast<int32_t>(c) + 1;
  if (AbortMathProc) {
    store(identity);
    for (std::size_t c = 0; c < uk; ++c) ClusterSizes->SetVal(static_cast<int32_t>(c) + 1, sizes[c]);
    return 0.0;
  }
  double err = 0.0;
  for (std::size_t i = 0; i < un; ++i) {
    if (memb[i] == 0) continue;
    const std::size_t c = static_cast<std::size_t>(memb[i] - 1);
    const double* xi = x.data() + i * up;
    for (std::size_t f = 0; f < up; ++f) {
      const double t = xi[f] - ct[f * uk + c];
      err += t * t;
    }
  }
  // Renumbering by decreasing size.
  TIntMatrix pairs(nullptr);
  pairs.Resize(2, k);
  for (int32_t c = 1; c <= k; ++c) {
    pairs.SetVal(1, c, c);
    pairs.SetVal(2, c, sizes[static_cast<std::size_t>(c - 1)]);
    ClusterSizes->SetVal(c, sizes[static_cast<std::size_t>(c - 1)]);
  }
  pairs.SortRows(2, false, 1, 1, 2, k);
  ClusterSizes->SortElems(false, 1, k);
  std::vector<int32_t> number(uk);
  for (int32_t r = 1; r <= k; ++r) number[static_cast<std::size_t>(pairs.GetVal(1, r) - 1)] = r;
  store(number);
  if (overflow) throw EQYRMath2Error("kMeansClustering: max. number of iterations exceeded");
  return err / unit / unit;
}

}  // namespace

double kMeansClustering(TMatrix* DataMat, int32_t /*Unused1*/, int32_t /*Unused2*/, int32_t ClusterCount,
                        TMatrix*& Centers, TIntVector*& Membership) {
  const auto sizes = std::make_unique<TIntVector>(nullptr);  // asked for, not returned
  TIntVector* sizesOut = sizes.get();
  return KMeans(DataMat, ClusterCount, 0, Centers, Membership, sizesOut);
}

double kMeansClustering(TMatrix* DataMat, int32_t /*Unused1*/, int32_t /*Unused2*/, int32_t ClusterCount,
                        int32_t RandSeed, TMatrix*& Centers, TIntVector*& Membership, TIntVector*& ClusterSizes) {
  return KMeans(DataMat, ClusterCount, RandSeed, Centers, Membership, ClusterSizes);
}

int32_t kMeansEstimatedSteps(int32_t NumObjects, int32_t NumFeatures, int32_t NumClusters) {
  const double da = NumObjects, db = NumFeatures, dc = NumClusters;
  const double v = 0.18232 * std::sqrt(da * db) - 108.0 - 0.00092427 * da - 0.00017557 * da * dc +
                   0.38775 * std::sqrt(da * dc);
  if (!(v < 20.0)) {
    if (!std::isfinite(v) || v > 2147483647.0) throw EQYRMath2Error("kMeansEstimatedSteps: invalid arguments");
    return std::max<int32_t>(20, static_cast<int32_t>(Round(v)));
  }
  return 20;
}

// ====================================================================== FindCenters

void FindCenters(TMatrix* DataMat, int32_t FirstRow, int32_t LastRow, int32_t CenterCount, TMatrix* Centers,
                 double& MeanNearestDist) {
  if (DataMat == nullptr || Centers == nullptr) throw EQYRMath2Error("FindCenters: DataMat and/or Centers is undefined");
  if (CenterCount < 1) throw EQYRMath2Error("FindCenters: number of centers must be at least 1");
  DataMat->MakeValidRowRange(FirstRow, LastRow);
  const int32_t p = DataMat->NrOfColumns();
  const std::size_t up = static_cast<std::size_t>(p);
  // The merges work on a copy of the rows in memory; the data matrix is never changed.
  // Rows past the range (when CenterCount exceeds it) are read as they stand.
  const int32_t count = LastRow - FirstRow + 1;
  const int32_t total = std::max(count, CenterCount);
  std::vector<double> x = RowMajor(DataMat, FirstRow, FirstRow + total - 1);
  std::vector<double> w(static_cast<std::size_t>(count), 1.0);
  int32_t hi = count - 1;  // 0-based last working row
  while (hi + 1 > CenterCount) {
    ProgressStep();
    double best = HUGE_VAL;
    int32_t bi = -1, bj = -1;
    for (int32_t i = 0; i < hi; ++i) {
      const double* xi = x.data() + static_cast<std::size_t>(i) * up;
      for (int32_t j = i + 1; j <= hi; ++j) {
        const double d = SqDist(xi, x.data() + static_cast<std::size_t>(j) * up, p);
        if (d < best) {
          best = d;
          bi = i;
          bj = j;
        }
      }
    }
    if (bi < 0) {  // distances that are not numbers: merge the first two rows
      bi = 0;
      bj = 1;
    }
    double* ri = x.data() + static_cast<std::size_t>(bi) * up;
    double* rj = x.data() + static_cast<std::size_t>(bj) * up;
    const double wi = w[static_cast<std::size_t>(bi)], wj = w[static_cast<std::size_t>(bj)];
    for (int32_t c = 0; c < p; ++c) ri[c] = (ri[c] * wi + rj[c] * wj) / (wi + wj);
    w[static_cast<std::size_t>(bi)] = wi + wj;
    const double* rh = x.data() + static_cast<std::size_t>(hi) * up;
    std::copy(rh, rh + p, rj);
    w[static_cast<std::size_t>(bj)] = w[static_cast<std::size_t>(hi)];
    --hi;
  }
  for (int32_t r = 1; r <= CenterCount; ++r)
    for (int32_t c = 1; c <= Centers->NrOfColumns(); ++c)
      Centers->SetVal(c, r, c <= p ? x[static_cast<std::size_t>(r - 1) * up + static_cast<std::size_t>(c - 1)] : 0.0);
  // A centre with a value that is not finite lies at no defined distance from the others
  // (a NaN is never nearer than the start value, so it would pass for a centre far from
  // the rest): the mean nearest distance is NaN then.
  if (!std::all_of(x.begin(), x.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(CenterCount) * up),
                   [](double v) { return std::isfinite(v); })) {
    MeanNearestDist = meanvarimpl::kNaN;
    return;
  }
  double s = 0.0;
  for (int32_t i = 0; i < CenterCount; ++i) {
    double best = 1e10;
    for (int32_t j = 0; j < CenterCount; ++j) {
      if (j == i) continue;
      const double d = SqDist(x.data() + static_cast<std::size_t>(i) * up, x.data() + static_cast<std::size_t>(j) * up, p);
      if (d < best) best = d;
    }
    s += std::sqrt(best);
  }
  MeanNearestDist = s / CenterCount;
}

// ====================================================================== AgglomClustering

namespace {

// Restores the distance handler of the data matrix when the routine leaves.
struct TDistHandlerGuard {
  TMatrix* M;
  TOnCalcDistanceEvent Saved;
  ~TDistHandlerGuard() { M->OnCalcDistance = Saved; }
};

// The upper triangle of a symmetric matrix with zero diagonal, n(n-1)/2 values row by row.
// The values are left unset (FillDistances writes every one): for thousands of objects,
// clearing the array first would cost a good part of the whole clustering.
struct TCondensedDist {
  explicit TCondensedDist(std::size_t N) : n(N), v(new double[N * (N - 1) / 2]) {}
  // Row g: the distance of g and h > g is at Row(g)[h - g - 1].
  double* Row(std::size_t g) { return v.get() + g * (2 * n - g - 1) / 2; }
  double& At(std::size_t a, std::size_t b) { return a < b ? Row(a)[b - a - 1] : Row(b)[a - b - 1]; }
  std::size_t n;
  std::unique_ptr<double[]> v;
};

// The distances of all pairs of rows, as TMatrix::CalcDistMat computes them (the same
// operations, in the same order, so the same values), into the condensed array.
void FillDistances(const TMatrix* M, TDistMode Mode, TCondensedDist& D) {
  const int32_t n = M->NrOfRows();
  if (Mode == TDistMode::dmManhattan || Mode == TDistMode::dmEuclid || Mode == TDistMode::dmEuclidSqr) {
    const int32_t nc = M->NrOfColumns();
    const std::vector<double> rows = RowMajor(M, 1, n);
    const std::size_t unc = static_cast<std::size_t>(nc);
    for (int32_t i = 0; i < n; ++i) {
      const double* xi = rows.data() + static_cast<std::size_t>(i) * unc;
      double* di = D.Row(static_cast<std::size_t>(i));
      for (int32_t j = i + 1; j < n; ++j) {
        const double* xj = rows.data() + static_cast<std::size_t>(j) * unc;
        di[j - i - 1] = matimpl::RowDistance(Mode, xi, xj, nc);
      }
    }
    return;
  }
  // Similarities and distances of the caller's handler: pair by pair, in the order
  // CalcDistMat asks for them.
  for (int32_t i = 1; i <= n - 1; ++i) {
    double* di = D.Row(static_cast<std::size_t>(i - 1));
    for (int32_t j = i + 1; j <= n; ++j) di[j - i - 1] = M->DistanceOfObjects(Mode, i, j);
  }
}

}  // namespace

int32_t AgglomClustering(TObject* Sender, TMatrix* DataMat, TDistMode DistMode, TClusterMethod LinkMethod,
                         double FlexWeight, TIntMatrix*& Dendrogram, TVector*& MergeLevels, TVector*& DrawPos,
                         TFeedbackProc FeedBackProc, TOnCalcDistanceEvent CalcDistFunc) {
  if (DataMat == nullptr) throw EQYRMath2Error("AgglomClustering: DataMat is undefined");
  const int32_t n = DataMat->NrOfRows();
  if (n < 2) throw EQYRMath2Error("AgglomClustering: at least two objects are needed");
  if (FeedBackProc != nullptr) FeedBackProc(Sender, ProcStat, 0);
  FlexWeight = std::clamp(FlexWeight, 0.5, 1.0);
  const std::size_t un = static_cast<std::size_t>(n);
  // The distances of all pairs g < h in one condensed array of n(n-1)/2 values, row by
  // row: row g holds the distances to h = g+1 .. n-1.
  TCondensedDist D(un);
  {
    TDistHandlerGuard guard{DataMat, DataMat->OnCalcDistance};
    DataMat->OnCalcDistance = CalcDistFunc;
    FillDistances(DataMat, DistMode, D);
  }
  EnsureObj(Dendrogram);
  EnsureObj(MergeLevels);
  EnsureObj(DrawPos);
  if (MergeLevels->NrOfElem() != n - 1) MergeLevels->Resize(n - 1);
  if (DrawPos->NrOfElem() != 2 * n - 1) DrawPos->Resize(2 * n - 1);
  if (Dendrogram->NrOfColumns() != 3 || Dendrogram->NrOfRows() != n - 1) Dendrogram->Resize(3, n - 1);

  std::vector<int32_t> ident(un), size(un);
  std::vector<char> active(un, 1);
  for (std::size_t k = 0; k < un; ++k) {
    ident[k] = static_cast<int32_t>(k) + 1;
    size[k] = 1;
  }
  // For every active slot g the smallest distance to an active slot h > g and the first
  // such h (-1 when none is below the start value).
  const double kStart = kListEmpty;
  std::vector<double> rowMin(un, kStart);
  std::vector<int32_t> rowArg(un, -1);
  auto rescan = [&](std::size_t g) {
    double b = kStart;
    int32_t a = -1;
    const double* dg = D.Row(g);  // dg[h - g - 1] for h > g
    for (std::size_t h = g + 1; h < un; ++h)
      if (active[h] && dg[h - g - 1] < b) {
        b = dg[h - g - 1];
        a = static_cast<int32_t>(h);
      }
    rowMin[g] = b;
    rowArg[g] = a;
  };
  for (std::size_t g = 0; g < un; ++g) rescan(g);

  std::vector<int32_t> first(un), second(un);  // members of merge s (index s - 1)
  std::vector<double> newD(un);
  AbortMathProc = false;
  for (int32_t s = 1; s <= n - 1 && !AbortMathProc; ++s) {
    ProgressStep();
    if (FeedBackProc != nullptr) FeedBackProc(Sender, ProcStat, 100.0 * s / n);
    double best = kStart;
    int32_t g = -1, h = -1;
    for (std::size_t k = 0; k < un; ++k)
      if (active[k] && rowArg[k] >= 0 && rowMin[k] < best) {
        best = rowMin[k];
        g = static_cast<int32_t>(k);
        h = rowArg[k];
      }
    if (g < 0) {
      // No distance below the start value (infinite or undefined distances): merge the
      // first two active slots.
      for (std::size_t k = 0; k < un && h < 0; ++k)
        if (active[k]) {
          if (g < 0)
            g = static_cast<int32_t>(k);
          else
            h = static_cast<int32_t>(k);
        }
      best = D.At(static_cast<std::size_t>(g), static_cast<std::size_t>(h));
    }
    const std::size_t ug = static_cast<std::size_t>(g), uh = static_cast<std::size_t>(h);
    const double dgh = D.At(ug, uh);
    const double ng = size[ug], nh = size[uh];
    for (std::size_t k = 0; k < un; ++k) {
      if (!active[k] || k == ug || k == uh) continue;
      const double dgk = D.At(ug, k), dhk = D.At(uh, k), nk = size[k];
      double v = 0.0;
      switch (LinkMethod) {
        case TClusterMethod::cmSingleLink: v = std::min(dgk, dhk); break;
        case TClusterMethod::cmCompleteLink: v = std::max(dgk, dhk); break;
        case TClusterMethod::cmWard: v = ((ng + nk) * dgk + (nh + nk) * dhk - nk * dgh) / (ng + nh + nk); break;
        case TClusterMethod::cmAvgLink: v = (dgk + dhk) / 2.0; break;
        case TClusterMethod::cmFlexLink: v = (dgk + dhk) * FlexWeight + dgh * (1.0 - 2.0 * FlexWeight); break;
        case TClusterMethod::cmUpgma: v = (ng * dgk + nh * dhk) / (ng + nh); break;
      }
      newD[k] = v;
    }
    for (std::size_t k = 0; k < un; ++k) {
      if (!active[k] || k == ug || k == uh) continue;
      D.At(uh, k) = newD[k];
    }
    first[static_cast<std::size_t>(s - 1)] = ident[ug];
    second[static_cast<std::size_t>(s - 1)] = ident[uh];
    Dendrogram->SetVal(1, s, ident[ug]);
    Dendrogram->SetVal(2, s, ident[uh]);
    Dendrogram->SetVal(3, s, n + s);
    MergeLevels->SetVal(s, best);
    ident[uh] = n + s;
    size[uh] = size[ug] + size[uh];
    ident[ug] = 0;
    size[ug] = 0;
    active[ug] = 0;
    // Keep the row minima current.
    rescan(uh);
    for (std::size_t k = 0; k < uh; ++k) {
      if (!active[k]) continue;
      const double v = D.Row(k)[uh - k - 1];
      if (rowArg[k] == g) {
        rescan(k);
      } else if (rowArg[k] == h) {
        if (v < rowMin[k])
          rowMin[k] = v;
        else if (v > rowMin[k] || v != v)
          rescan(k);
      } else if (v < rowMin[k] || (rowArg[k] >= 0 && v == rowMin[k] && h < rowArg[k])) {
        rowMin[k] = v;
        rowArg[k] = h;
      }
    }
  }
  if (AbortMathProc) {
    DrawPos->Clear();
    MergeLevels->Clear();
    Dendrogram->Fill(0);
    return -1;
  }
  // Leaf order: the members of the last merge, each merged cluster replaced by its second
  // member followed by its first.
  std::vector<int32_t> order;
  order.reserve(un);
  std::vector<int32_t> stack{second[un - 2], first[un - 2]};
  while (!stack.empty()) {
    const int32_t id = stack.back();
    stack.pop_back();
    if (id <= n) {
      order.push_back(id);
    } else {
      const std::size_t m = static_cast<std::size_t>(id - n - 1);
      stack.push_back(first[m]);
      stack.push_back(second[m]);
    }
  }
  std::vector<double> pos(2 * un, 0.0);
  for (std::size_t e = 0; e < order.size(); ++e) pos[static_cast<std::size_t>(order[e])] = static_cast<double>(e + 1);
  for (int32_t s = 1; s <= n - 1; ++s)
    pos[static_cast<std::size_t>(n + s)] =
        (pos[static_cast<std::size_t>(first[static_cast<std::size_t>(s - 1)])] +
         pos[static_cast<std::size_t>(second[static_cast<std::size_t>(s - 1)])]) / 2.0;
  for (int32_t i = 1; i <= 2 * n - 1; ++i) DrawPos->SetVal(i, pos[static_cast<std::size_t>(i)]);
  return 0;
}

}  // namespace qyr
