#include "math/QYR_kohonen.h"

#include <algorithm>
#include <cmath>

#include "internal/QYR_cpudispatch.h"
#include "base/QYR_univconst.h"
#include "platform/Types.h"

namespace qyr {

namespace {

// The per-row kernels of the training, on weights kept sensor by sensor (W[z * cells + c]).
// Each value is computed with the same operations in the same order whatever the vector
// width (no reassociation, no fused multiply-add), so the scalar and the AVX2 versions
// give identical results.

// D[c] = sum over z of (W[z][c] - x[z])^2, summed in the order of z.
void DistancesScalar(double* D, const double* W, const double* x, std::size_t S, std::size_t cells) {
  for (std::size_t c = 0; c < cells; ++c) {
    const double d = W[c] - x[0];
    D[c] = d * d;
  }
  for (std::size_t z = 1; z < S; ++z) {
    const double* w = W + z * cells;
    const double xz = x[z];
    for (std::size_t c = 0; c < cells; ++c) {
      const double d = w[c] - xz;
      D[c] += d * d;
    }
  }
}

// The first cell with the smallest distance (a later cell must be strictly closer).
std::size_t ArgMinScalar(const double* D, std::size_t cells) {
  std::size_t best = 0;
  double dBest = D[0];
  for (std::size_t c = 1; c < cells; ++c)
    if (D[c] < dBest) {
      dBest = D[c];
      best = c;
    }
  return best;
}

// Learning factors of the cells whose distances are D[0..len-1]: alpha / (1 + sqrt(D - dBest)).
void FactorsScalar(double* F, const double* D, std::size_t len, double dBest, double alpha) {
  for (std::size_t k = 0; k < len; ++k) F[k] = alpha / (1.0 + std::sqrt(D[k] - dBest));
}

// Moves the cells c0 .. c0+len-1 towards the row x with their factors F.
void UpdateRunScalar(double* W, std::size_t cells, std::size_t c0, std::size_t len, const double* F, const double* x,
                     std::size_t S) {
  for (std::size_t z = 0; z < S; ++z) {
    double* p = W + z * cells + c0;
    const double xz = x[z];
    for (std::size_t k = 0; k < len; ++k) p[k] = p[k] + (xz - p[k]) * F[k];
  }
}

#if QYR_X86_KERNELS

QYR_TARGET("avx2") void DistancesAVX(double* D, const double* W, const double* x, std::size_t S, std::size_t cells) {
  std::size_t c = 0;
  // Sixteen cells at a time: four independent sums keep the adder busy.
  for (; c + 16 <= cells; c += 16) {
    const __m256d x0 = _mm256_set1_pd(x[0]);
    __m256d d0 = _mm256_sub_pd(_mm256_loadu_pd(W + c), x0);
    __m256d d1 = _mm256_sub_pd(_mm256_loadu_pd(W + c + 4), x0);
    __m256d d2 = _mm256_sub_pd(_mm256_loadu_pd(W + c + 8), x0);
    __m256d d3 = _mm256_sub_pd(_mm256_loadu_pd(W + c + 12), x0);
    __m256d a0 = _mm256_mul_pd(d0, d0), a1 = _mm256_mul_pd(d1, d1);
    __m256d a2 = _mm256_mul_pd(d2, d2), a3 = _mm256_mul_pd(d3, d3);
    for (std::size_t z = 1; z < S; ++z) {
      const double* w = W + z * cells + c;
      const __m256d xz = _mm256_set1_pd(x[z]);
      d0 = _mm256_sub_pd(_mm256_loadu_pd(w), xz);
      d1 = _mm256_sub_pd(_mm256_loadu_pd(w + 4), xz);
      d2 = _mm256_sub_pd(_mm256_loadu_pd(w + 8), xz);
      d3 = _mm256_sub_pd(_mm256_loadu_pd(w + 12), xz);
      a0 = _mm256_add_pd(a0, _mm256_mul_pd(d0, d0));
      a1 = _mm256_add_pd(a1, _mm256_mul_pd(d1, d1));
      a2 = _mm256_add_pd(a2, _mm256_mul_pd(d2, d2));
      a3 = _mm256_add_pd(a3, _mm256_mul_pd(d3, d3));
    }
    _mm256_storeu_pd(D + c, a0);
    _mm256_storeu_pd(D + c + 4, a1);
    _mm256_storeu_pd(D + c + 8, a2);
    _mm256_storeu_pd(D + c + 12, a3);
  }
  for (; c + 4 <= cells; c += 4) {
    __m256d d = _mm256_sub_pd(_mm256_loadu_pd(W + c), _mm256_set1_pd(x[0]));
    __m256d acc = _mm256_mul_pd(d, d);
    for (std::size_t z = 1; z < S; ++z) {
      d = _mm256_sub_pd(_mm256_loadu_pd(W + z * cells + c), _mm256_set1_pd(x[z]));
      acc = _mm256_add_pd(acc, _mm256_mul_pd(d, d));
    }
    _mm256_storeu_pd(D + c, acc);
  }
  for (; c < cells; ++c) {
    double d = W[c] - x[0];
    double acc = d * d;
    for (std::size_t z = 1; z < S; ++z) {
      d = W[z * cells + c] - x[z];
      acc += d * d;
    }
    D[c] = acc;
  }
}

QYR_TARGET("avx2") std::size_t ArgMinAVX(const double* D, std::size_t cells) {
  if (cells < 8) return ArgMinScalar(D, cells);
  __m256d m = _mm256_loadu_pd(D);
  // Distances that are not numbers make the vector minimum meaningless: the scalar search
  // decides then.
  __m256d nan = _mm256_cmp_pd(m, m, _CMP_UNORD_Q);
  std::size_t c = 4;
  for (; c + 4 <= cells; c += 4) {
    const __m256d v = _mm256_loadu_pd(D + c);
    nan = _mm256_or_pd(nan, _mm256_cmp_pd(v, v, _CMP_UNORD_Q));
    m = _mm256_min_pd(m, v);
  }
  if (_mm256_movemask_pd(nan) != 0) return ArgMinScalar(D, cells);
  alignas(32) double lanes[4];
  _mm256_store_pd(lanes, m);
  double mv = std::min(std::min(lanes[0], lanes[1]), std::min(lanes[2], lanes[3]));
  for (; c < cells; ++c) {
    if (std::isnan(D[c])) return ArgMinScalar(D, cells);
    mv = std::min(mv, D[c]);
  }
  const __m256d mvv = _mm256_set1_pd(mv);
  c = 0;
  for (; c + 4 <= cells; c += 4) {
    const int mask = _mm256_movemask_pd(_mm256_cmp_pd(_mm256_loadu_pd(D + c), mvv, _CMP_EQ_OQ));
    if (mask != 0) return c + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
  }
  for (; c < cells; ++c)
    if (D[c] == mv) return c;
  return ArgMinScalar(D, cells);
}

QYR_TARGET("avx2") void FactorsAVX(double* F, const double* D, std::size_t len, double dBest, double alpha) {
  const __m256d one = _mm256_set1_pd(1.0), av = _mm256_set1_pd(alpha), db = _mm256_set1_pd(dBest);
  std::size_t k = 0;
  for (; k + 4 <= len; k += 4)
    _mm256_storeu_pd(F + k,
                     _mm256_div_pd(av, _mm256_add_pd(one, _mm256_sqrt_pd(_mm256_sub_pd(_mm256_loadu_pd(D + k), db)))));
  if (k == len) return;
  // The last cells: unused lanes get D = dBest, a harmless factor.
  alignas(32) double dl[4] = {dBest, dBest, dBest, dBest};
  alignas(32) double fl[4];
  for (std::size_t i = k; i < len; ++i) dl[i - k] = D[i];
  _mm256_store_pd(fl, _mm256_div_pd(av, _mm256_add_pd(one, _mm256_sqrt_pd(_mm256_sub_pd(_mm256_load_pd(dl), db)))));
  for (std::size_t i = k; i < len; ++i) F[i] = fl[i - k];
}

QYR_TARGET("avx2") void UpdateRunAVX(double* W, std::size_t cells, std::size_t c0, std::size_t len, const double* F,
                           const double* x, std::size_t S) {
  for (std::size_t z = 0; z < S; ++z) {
    double* p = W + z * cells + c0;
    const double xz = x[z];
    const __m256d xv = _mm256_set1_pd(xz);
    std::size_t k = 0;
    for (; k + 4 <= len; k += 4) {
      const __m256d w = _mm256_loadu_pd(p + k);
      _mm256_storeu_pd(p + k, _mm256_add_pd(w, _mm256_mul_pd(_mm256_sub_pd(xv, w), _mm256_loadu_pd(F + k))));
    }
    for (; k < len; ++k) p[k] = p[k] + (xz - p[k]) * F[k];
  }
}
#endif  // QYR_X86_KERNELS

struct TTrainKernels {
  void (*Distances)(double*, const double*, const double*, std::size_t, std::size_t);
  std::size_t (*ArgMin)(const double*, std::size_t);
  void (*Factors)(double*, const double*, std::size_t, double, double);
  void (*UpdateRun)(double*, std::size_t, std::size_t, std::size_t, const double*, const double*, std::size_t);
};

const TTrainKernels& TrainKernels() {
  static const TTrainKernels base{DistancesScalar, ArgMinScalar, FactorsScalar, UpdateRunScalar};
#if QYR_X86_KERNELS
  static const TTrainKernels wide{DistancesAVX, ArgMinAVX, FactorsAVX, UpdateRunAVX};
  if (dispatch::Has(dispatch::TCpuFeature::cfAVX2)) return wide;
#endif
  return base;
}

}  // namespace


TKohonen::TKohonen(TComponent* AOwner) : TComponent(AOwner) {
  FSizeX = 1;
  FSizeY = 1;
  FNrInSens = 1;
  FNrTrnObj = 1;
  FKohMat = std::make_unique<TMat3D>(nullptr);
  FKohMat->ResizeAndClear(1, 1, 1);
  FMeanVec = std::make_unique<TVector>(nullptr);
  FStdDevVec = std::make_unique<TVector>(nullptr);
  NewStatVectors();
  FDataMat = std::make_unique<TMatrix>(nullptr);
  FDataMat->ResizeAndClear(1, 1);
  FMaxNeighb = 2;
  FMaxSteps = 200;
  FMaxAlpha = 1.0;
  FCyclic = false;
  FReserved = true;
  SetWeigtsToRandom();
}

TKohonen::~TKohonen() = default;

void TKohonen::Fail(const std::string& reason) const {
  throw EQYRKohonenError("Component \"" + Name() + "\": " + reason);
}

// The storage is resized before the sizes change, so a failed allocation (raised by the
// matrix classes) leaves the sizes and the storage in agreement.
void TKohonen::NewWeightCube() { FKohMat->ResizeAndClear(FSizeX, FSizeY, FNrInSens); }

void TKohonen::NewStatVectors() {
  FMeanVec->Resize(FNrInSens);
  FMeanVec->Fill(0.0);
  FStdDevVec->Resize(FNrInSens);
  FStdDevVec->Fill(0.0);
}

void TKohonen::SetNrOfTrnSteps(int32_t v) {
  if (v > 0) FMaxSteps = v;
}

void TKohonen::SetSizeX(int32_t n) {
  if (n <= 0) return;
  FKohMat->ResizeAndClear(n, FSizeY, FNrInSens);
  FSizeX = n;
}

void TKohonen::SetSizeY(int32_t n) {
  if (n <= 0) return;
  FKohMat->ResizeAndClear(FSizeX, n, FNrInSens);
  FSizeY = n;
}

void TKohonen::SetNumInsens(int32_t n) {
  if (n <= 0) return;
  FKohMat->ResizeAndClear(FSizeX, FSizeY, n);
  FDataMat->ResizeAndClear(n, FNrTrnObj);
  FNrInSens = n;
  NewStatVectors();
}

void TKohonen::SetDataMat(const TMatrix* Value) {
  if (Value == nullptr) return;
  FKohMat->ResizeAndClear(FSizeX, FSizeY, Value->NrOfColumns());
  FDataMat->Clone(Value);
  FNrInSens = Value->NrOfColumns();
  FNrTrnObj = Value->NrOfRows();
  NewStatVectors();
  FNeedsData = false;
}

// A column without spread (one value throughout) is only centred: its values become
// value - mean = 0 and its standard deviation is recorded as 0, which ApplyIt and
// GetWeight read as "centred, not scaled", so training and use treat the column alike.
// The column is recognised by its values, not by a computed variance that rounding may
// leave slightly off zero.  A column with a NaN or an infinite value becomes NaN.
void TKohonen::StandardizeData() {
  const int32_t rows = FDataMat->NrOfRows();
  const int32_t cols = FDataMat->NrOfColumns();
  std::vector<bool> constant(static_cast<std::size_t>(std::max(cols, 0)) + 1, false);
  std::vector<double> value(constant.size(), 0.0);
  for (int32_t z = 1; z <= cols; ++z) {
    bool same = rows >= 1;
    const double v0 = FDataMat->GetVal(z, 1);
    for (int32_t r = 2; r <= rows && same; ++r) same = FDataMat->GetVal(z, r) == v0;
    constant[static_cast<std::size_t>(z)] = same;
    value[static_cast<std::size_t>(z)] = v0;
  }
  FDataMat->StandardizeColumns(FMeanVec.get(), FStdDevVec.get());
  for (int32_t z = 1; z <= cols; ++z) {
    const double sd = FStdDevVec->GetVal(z);
    // A column that holds a NaN or an infinite value has no deviation: its deviation
    // stays NaN and its values become NaN, so that no finite number comes from it.
    if (std::isnan(sd)) {
      for (int32_t r = 1; r <= rows; ++r) FDataMat->SetVal(z, r, sd);
      continue;
    }
    if (!constant[static_cast<std::size_t>(z)] && sd != 0.0 && std::isfinite(sd)) continue;
    if (constant[static_cast<std::size_t>(z)]) FMeanVec->SetVal(z, value[static_cast<std::size_t>(z)]);
    FStdDevVec->SetVal(z, 0.0);
    for (int32_t r = 1; r <= rows; ++r) FDataMat->SetVal(z, r, 0.0);
  }
}

double TKohonen::GetWeight(int32_t ix, int32_t iy, int32_t wi) const {
  const double w = FKohMat->GetVal(ix, iy, wi);
  const double sd = FStdDevVec->GetVal(wi);
  const double m = FMeanVec->GetVal(wi);
  // An unscaled sensor (standard deviation 0, also every sensor of a network whose data
  // were not standardized) keeps its weight in the units of the data.
  if (sd == 0.0) return w + m;
  return w * sd + m;
}

void TKohonen::SetWeigtsToRandom() {
  for (int32_t x = 1; x <= FKohMat->NrOfColumns(); ++x)
    for (int32_t y = 1; y <= FKohMat->NrOfRows(); ++y)
      for (int32_t z = 1; z <= FKohMat->NrOfLayers(); ++z) FKohMat->SetVal(x, y, z, (Random() - 0.5) * 0.2);
}

bool TKohonen::DoFeedback(int32_t PercentDone) { return RaiseEvent(this, OnFeedback, this, PercentDone); }

void TKohonen::CheckTrainable() const {
  if (FNeedsData) Fail("no training data: the network was loaded from a file; set new training data first");
  if (FMaxSteps <= 0) Fail("the number of training steps must be at least 1");
  if (FDataMat->NrOfColumns() != FNrInSens || FKohMat->NrOfColumns() != FSizeX ||
      FKohMat->NrOfRows() != FSizeY || FKohMat->NrOfLayers() != FNrInSens)
    Fail("the training data do not match the number of sensors");
}

void TKohonen::Trainit() {
  CheckTrainable();
  FCurStep = 1;
  SetWeigtsToRandom();
  ContinueTraining();
}

void TKohonen::ContinueTraining() {
  FAbort = false;
  CheckTrainable();
  const int32_t T = FMaxSteps;
  const std::size_t S = static_cast<std::size_t>(FNrInSens);
  std::vector<double> X, W, D, F;
  std::vector<std::size_t> Runs;
  const TTrainKernels& kern = TrainKernels();
  // A step at or beyond T would have q <= 0, and q^2 would let the learning rate grow
  // again: such a call does nothing.
  while (FCurStep < T) {
    // The data and weights are taken afresh every step: the feedback handler may change
    // them.
    CheckTrainable();
    const int32_t t = FCurStep;
    const int32_t sx = FSizeX, sy = FSizeY;
    const std::size_t cells = static_cast<std::size_t>(sx) * static_cast<std::size_t>(sy);
    const int32_t rows = FDataMat->NrOfRows();
    X.resize(static_cast<std::size_t>(rows) * S);
    for (int32_t z = 1; z <= FNrInSens; ++z)
      for (int32_t r = 1; r <= rows; ++r)
        X[static_cast<std::size_t>(r - 1) * S + static_cast<std::size_t>(z - 1)] = FDataMat->GetVal(z, r);
    // Weights sensor by sensor: W[z * cells + c], cell c = (x - 1) * SizeY + (y - 1).
    W.resize(S * cells);
    for (int32_t x = 1; x <= sx; ++x)
      for (int32_t y = 1; y <= sy; ++y) {
        const std::size_t c = static_cast<std::size_t>(x - 1) * static_cast<std::size_t>(sy) + (y - 1);
        for (std::size_t z = 0; z < S; ++z) W[z * cells + c] = FKohMat->GetVal(x, y, static_cast<int32_t>(z + 1));
      }
    D.resize(cells);
    F.resize(cells);
    Runs.resize(4 * static_cast<std::size_t>(sx));

    const double q = (static_cast<double>(T) - static_cast<double>(t)) / static_cast<double>(T);
    const double q2 = q * q;
    FCurNeighb = static_cast<int32_t>(Round(q2 * (static_cast<double>(FMaxNeighb) - 1.0) + 1.0));
    FCurAlpha = q2 * FMaxAlpha;
    // The radii and the ranges below are 64-bit: a radius near the limits of a 32-bit
    // integer must not overflow when it is added to a position.
    int64_t Rx = FCurNeighb, Ry = FCurNeighb;
    if (FCyclic) {
      Rx = std::max<int64_t>(0, std::min<int64_t>(FCurNeighb, sx / 2 - 1));
      Ry = std::max<int64_t>(0, std::min<int64_t>(FCurNeighb, sy / 2 - 1));
    }
    const double alpha = FCurAlpha;

    // The neighbourhood of a cell, as runs of consecutive cells along y (at most two per
    // x when it wraps).  Each cell is met once, and its distance was computed with its
    // weights before this row changed any of them.
    for (int32_t r = 0; r < rows; ++r) {
      const double* xr = X.data() + static_cast<std::size_t>(r) * S;
      kern.Distances(D.data(), W.data(), xr, S, cells);
      const std::size_t best = kern.ArgMin(D.data(), cells);
      const double dBest = D[best];
      const int32_t bx = static_cast<int32_t>(best / static_cast<std::size_t>(sy)) + 1;
      const int32_t by = static_cast<int32_t>(best % static_cast<std::size_t>(sy)) + 1;
      int64_t runs[2][2];
      int32_t nRuns = 0;
      const int64_t jlo = by - Ry, jhi = by + Ry;
      if (!FCyclic) {
        runs[0][0] = std::max<int64_t>(jlo, 1);
        runs[0][1] = std::min<int64_t>(jhi, sy);
        nRuns = runs[0][0] <= runs[0][1] ? 1 : 0;
      } else if (jlo < 1) {
        runs[0][0] = jlo + sy;
        runs[0][1] = sy;
        runs[1][0] = 1;
        runs[1][1] = jhi;
        nRuns = 2;
      } else if (jhi > sy) {
        runs[0][0] = jlo;
        runs[0][1] = sy;
        runs[1][0] = 1;
        runs[1][1] = jhi - sy;
        nRuns = 2;
      } else {
        runs[0][0] = jlo;
        runs[0][1] = jhi;
        nRuns = 1;
      }
      // All factors first (their square roots and divisions overlap), then the updates.
      // Without wrap the range of x is clipped to the map at once.
      std::size_t nCells = 0, nRunsAll = 0;
      const int64_t ilo = FCyclic ? bx - Rx : std::max<int64_t>(bx - Rx, 1);
      const int64_t ihi = FCyclic ? bx + Rx : std::min<int64_t>(bx + Rx, sx);
      for (int64_t i = ilo; i <= ihi; ++i) {
        int64_t ii = i;
        if (FCyclic) {
          if (ii < 1) ii += sx;
          if (ii > sx) ii -= sx;
        }
        for (int32_t u = 0; u < nRuns; ++u) {
          const std::size_t c0 =
              static_cast<std::size_t>(ii - 1) * static_cast<std::size_t>(sy) + static_cast<std::size_t>(runs[u][0] - 1);
          const std::size_t len = static_cast<std::size_t>(runs[u][1] - runs[u][0] + 1);
          kern.Factors(F.data() + nCells, D.data() + c0, len, dBest, alpha);
          Runs[2 * nRunsAll] = c0;
          Runs[2 * nRunsAll + 1] = len;
          ++nRunsAll;
          nCells += len;
        }
      }
      for (std::size_t u = 0, pos = 0; u < nRunsAll; ++u) {
        kern.UpdateRun(W.data(), cells, Runs[2 * u], Runs[2 * u + 1], F.data() + pos, xr, S);
        pos += Runs[2 * u + 1];
      }
    }
    for (int32_t x = 1; x <= sx; ++x)
      for (int32_t y = 1; y <= sy; ++y) {
        const std::size_t c = static_cast<std::size_t>(x - 1) * static_cast<std::size_t>(sy) + (y - 1);
        for (std::size_t z = 0; z < S; ++z) FKohMat->SetVal(x, y, static_cast<int32_t>(z + 1), W[z * cells + c]);
      }
    // A handler that frees the network ends the training at once.
    if (!DoFeedback(static_cast<int32_t>(Round(static_cast<double>(t) * 100.0 / static_cast<double>(T))))) return;
    FCurStep = t + 1;
    if (FAbort) break;
  }
  FAbort = false;
}

void TKohonen::ApplyIt(const TVector* InData, int32_t& BestIx, int32_t& BestIy, double& Distance) const {
  Distance = static_cast<double>(uc_MaxDouble);
  const int32_t S = FNrInSens;
  std::vector<double> s(static_cast<std::size_t>(std::max(S, 0)));
  for (int32_t z = 1; z <= S; ++z) {
    const double v = InData != nullptr ? InData->GetVal(z) : 0.0;
    const double sd = FStdDevVec->GetVal(z);
    s[static_cast<std::size_t>(z) - 1] = sd != 0.0 ? (v - FMeanVec->GetVal(z)) / sd : v - FMeanVec->GetVal(z);
  }
  for (int32_t x = 1; x <= FSizeX; ++x)
    for (int32_t y = 1; y <= FSizeY; ++y) {
      double d = 0.0;
      for (int32_t z = 1; z <= S; ++z) {
        const double e = FKohMat->GetVal(x, y, z) - s[static_cast<std::size_t>(z) - 1];
        d += e * e;
      }
      if (d < Distance) {
        Distance = d;
        BestIx = x;
        BestIy = y;
      }
    }
}

}  // namespace qyr
