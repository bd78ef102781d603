#include "math/QYR_kohonen.h"

#include <algorithm>
#include <cmath>

#include <immintrin.h>

#include "base/QYR_univconst.h"
#include "platform/Types.h"

namespace qyr {

namespace {

// D[c] += (W[c] - x)^2 for c = 0..n-1: one sensor's contribution to the squared distance
// of every cell.  Each cell's sum is built sensor by sensor in the same order whatever
// the vector width, so both versions give identical results.
void AddSquaredDiffs(double* D, const double* W, double x, std::size_t n) {
  for (std::size_t c = 0; c < n; ++c) {
    const double d = W[c] - x;
    D[c] += d * d;
  }
}

__attribute__((target("avx2"))) void AddSquaredDiffsAVX(double* D, const double* W, double x, std::size_t n) {
  const __m256d xv = _mm256_set1_pd(x);
  std::size_t c = 0;
  for (; c + 4 <= n; c += 4) {
    const __m256d d = _mm256_sub_pd(_mm256_loadu_pd(W + c), xv);
    _mm256_storeu_pd(D + c, _mm256_add_pd(_mm256_loadu_pd(D + c), _mm256_mul_pd(d, d)));
  }
  for (; c < n; ++c) {
    const double d = W[c] - x;
    D[c] += d * d;
  }
}

using AddFn = void (*)(double*, const double*, double, std::size_t);

AddFn PickAdd() {
  static const AddFn fn = __builtin_cpu_supports("avx2") ? AddSquaredDiffsAVX : AddSquaredDiffs;
  return fn;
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
  FSizeX = n;
  NewWeightCube();
}

void TKohonen::SetSizeY(int32_t n) {
  if (n <= 0) return;
  FSizeY = n;
  NewWeightCube();
}

void TKohonen::SetNumInsens(int32_t n) {
  if (n <= 0) return;
  FNrInSens = n;
  NewWeightCube();
  FDataMat->ResizeAndClear(n, FNrTrnObj);
  NewStatVectors();
}

void TKohonen::SetDataMat(const TMatrix* Value) {
  if (Value == nullptr) return;
  FNrInSens = Value->NrOfColumns();
  FDataMat->Clone(Value);
  FNrTrnObj = Value->NrOfRows();
  NewWeightCube();
  NewStatVectors();
  FNeedsData = false;
}

// A column without spread (one value throughout) is only centred: its values become
// value - mean = 0 and its standard deviation is recorded as 0, which ApplyIt and
// GetWeight read as "centred, not scaled", so training and use treat the column alike.
// The column is recognised by its values, not by a computed variance that rounding may
// leave slightly off zero.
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

void TKohonen::DoFeedback(int32_t PercentDone) {
  if (OnFeedback) OnFeedback(this, PercentDone);
}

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
  std::vector<double> X, W, D;
  const AddFn addSquaredDiffs = PickAdd();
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

    const double q = static_cast<double>(T - t) / static_cast<double>(T);
    const double q2 = q * q;
    FCurNeighb = static_cast<int32_t>(Round(q2 * (FMaxNeighb - 1) + 1));
    FCurAlpha = q2 * FMaxAlpha;
    int32_t Rx = FCurNeighb, Ry = FCurNeighb;
    if (FCyclic) {
      Rx = std::max(0, std::min(FCurNeighb, sx / 2 - 1));
      Ry = std::max(0, std::min(FCurNeighb, sy / 2 - 1));
    }
    const double alpha = FCurAlpha;

    for (int32_t r = 0; r < rows; ++r) {
      const double* xr = X.data() + static_cast<std::size_t>(r) * S;
      std::fill(D.begin(), D.end(), 0.0);
      for (std::size_t z = 0; z < S; ++z) addSquaredDiffs(D.data(), W.data() + z * cells, xr[z], cells);
      std::size_t best = 0;
      double dBest = D[0];
      for (std::size_t c = 1; c < cells; ++c)
        if (D[c] < dBest) {
          dBest = D[c];
          best = c;
        }
      const int32_t bx = static_cast<int32_t>(best / static_cast<std::size_t>(sy)) + 1;
      const int32_t by = static_cast<int32_t>(best % static_cast<std::size_t>(sy)) + 1;
      // Each cell of the neighbourhood is met once, and its distance was computed with
      // its weights before this row changed any of them.
      for (int32_t i = bx - Rx; i <= bx + Rx; ++i) {
        int32_t ii = i;
        if (FCyclic) {
          if (ii < 1) ii += sx;
          if (ii > sx) ii -= sx;
        } else if (ii < 1 || ii > sx) {
          continue;
        }
        for (int32_t j = by - Ry; j <= by + Ry; ++j) {
          int32_t jj = j;
          if (FCyclic) {
            if (jj < 1) jj += sy;
            if (jj > sy) jj -= sy;
          } else if (jj < 1 || jj > sy) {
            continue;
          }
          const std::size_t c = static_cast<std::size_t>(ii - 1) * static_cast<std::size_t>(sy) + (jj - 1);
          const double factor = alpha / (1.0 + std::sqrt(D[c] - dBest));
          for (std::size_t z = 0; z < S; ++z) {
            double& w = W[z * cells + c];
            w = w + (xr[z] - w) * factor;
          }
        }
      }
    }
    for (int32_t x = 1; x <= sx; ++x)
      for (int32_t y = 1; y <= sy; ++y) {
        const std::size_t c = static_cast<std::size_t>(x - 1) * static_cast<std::size_t>(sy) + (y - 1);
        for (std::size_t z = 0; z < S; ++z) FKohMat->SetVal(x, y, static_cast<int32_t>(z + 1), W[z * cells + c]);
      }
    DoFeedback(static_cast<int32_t>(Round(static_cast<double>(t) * 100.0 / static_cast<double>(T))));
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
