// TRandGen (random numbers of a tabulated distribution) and TCrossValidator.
#include <algorithm>
#include <cmath>
#include <new>
#include <string>
#include <vector>

#include "math/QYR_math1.h"
#include "math/QYR_matrix.h"
#include "math/QYR_statis.h"
#include "math/QYR_vector.h"

namespace qyr {

// ---------------------------------------------------------------- TRandGen

TRandGen::TRandGen(TComponent* AOwner) : TComponent(AOwner) {
  // The table starts with 500 cells, all 1.0, so a new generator draws uniformly between
  // FLowBorder and FHighBorder.
  Allocate(500, "not enough memory on heap");
}

// Every cell is reset to 1.0, so any shape set before is lost. FResolution changes only after the
// assign succeeds.
void TRandGen::Allocate(int32_t n, const char* failText) {
  try {
    FDistVec.assign(static_cast<std::size_t>(n), 1.0);
  } catch (const std::bad_alloc&) {
    throw EQYRStatisError("Component \"" + Name() + "\": " + failText);
  }
  FResolution = n;
}

// Out-of-range requests are clamped, e.g. 5 becomes 10 and 9000 becomes 4000; the table is then
// reset to uniform.
void TRandGen::SetResolution(int32_t n) { Allocate(std::clamp(n, 10, 4000), "not enough memory"); }

// Cell indices are 1-based, and reads outside 1..FResolution give 0 instead of failing.
double TRandGen::GetProbability(int32_t Idx) const {
  return (Idx >= 1 && Idx <= FResolution) ? FDistVec[static_cast<std::size_t>(Idx - 1)] : 0.0;
}

void TRandGen::SetProbability(int32_t Idx, double Value) {
  // Writes outside 1..FResolution are ignored, and stored heights are clamped to [0,1].
  if (Idx >= 1 && Idx <= FResolution) FDistVec[static_cast<std::size_t>(Idx - 1)] = std::clamp(Value, 0.0, 1.0);
}

// Gives the left edge of cell ix. With borders 0 and 10 and 500 cells, cell 1 starts at 0 and cell
// 2 at 0.02; indices past either end give the matching border.
double TRandGen::GetLambda(int32_t ix) const {
  if (ix <= 0) return FLowBorder;
  if (ix > FResolution) return FHighBorder;
  return FLowBorder + (ix - 1) * (FHighBorder - FLowBorder) / FResolution;
}

// Maps a value back to its 1-based cell, the inverse of GetLambda; 0 means below the range and
// FResolution+1 means above it.
int32_t TRandGen::IndexOfLambda(double Lambda) const {
  if (Lambda < FLowBorder) return 0;
  if (Lambda > FHighBorder) return FResolution + 1;
  if (!(FHighBorder > FLowBorder)) return 1;  // an empty interval: its only cell
  return IntNeg((Lambda - FLowBorder) * FResolution / (FHighBorder - FLowBorder)) + 1;
}

// Rejection sampling: a cell k and an offset r inside it are drawn uniformly, and the point is
// kept with probability equal to the table height there. After 100001 rejected trials the last
// candidate is returned anyway.
double TRandGen::GetRandNum() {
  int32_t k = 1;
  double r = 0.0;
  for (int32_t trial = 1; trial <= 100001; ++trial) {
    k = qyr::Random(FResolution) + 1;
    r = qyr::Random();
    double pk = FDistVec[static_cast<std::size_t>(k - 1)];
    // Height is interpolated linearly toward the next cell, e.g. pk=0.2, next=0.6, r=0.5 gives
    // h=0.4; the last cell has no successor and falls linearly to 0.
    double h = (k == FResolution) ? pk * (1.0 - r) : pk + r * (FDistVec[static_cast<std::size_t>(k)] - pk);
    // Heights of 1 or more are accepted at once, so tables whose peak exceeds 1 lose their shape
    // above 1.
    if (h >= 1.0 || qyr::Random() < h) break;
  }
  return FLowBorder + (k - 1 + r) * (FHighBorder - FLowBorder) / FResolution;
}

void TRandGen::Normalize() {
  auto [lo, hi] = std::minmax_element(FDistVec.begin(), FDistVec.end());
  double mn = *lo, mx = *hi;
  // A constant table is left as it is, which avoids dividing by zero.
  if (mx == mn) return;
  // Maps the minimum to 0 and the maximum to 1, e.g. {2,4,6} becomes {0,0.5,1}.
  for (double& v : FDistVec) v = (v - mn) / (mx - mn);
}

// Only scales, so zeros stay zero and the peak becomes 1. It returns false and leaves the table
// untouched when the maximum is 0.
bool TRandGen::Standardize() {
  double mx = *std::max_element(FDistVec.begin(), FDistVec.end());
  if (mx == 0.0) return false;
  for (double& v : FDistVec) v /= mx;
  return true;
}

void TRandGen::UniformDistri() { std::fill(FDistVec.begin(), FDistVec.end(), 1.0); }

// Gaussian shape without its normalising constant: the height is 1 at m, and only relative heights
// matter to GetRandNum.
void TRandGen::NormalDistri(double m, double s) {
  for (int32_t i = 1; i <= FResolution; ++i) {
    double u = GetLambda(i) - m;
    FDistVec[static_cast<std::size_t>(i - 1)] = std::exp(-0.5 * u * u / (s * s));
  }
}

void TRandGen::WeibullDistri(double beta, double eta) {
  // The density is sampled at each cell's left edge and is not rescaled; calling Standardize
  // afterwards brings a peak above 1 back to 1.
  for (int32_t i = 1; i <= FResolution; ++i) FDistVec[static_cast<std::size_t>(i - 1)] = WeibullDensity(GetLambda(i), beta, eta);
}

void TRandGen::tDistri(int32_t df) {
  for (int32_t i = 1; i <= FResolution; ++i) FDistVec[static_cast<std::size_t>(i - 1)] = tDistriDensity(GetLambda(i), df);
}

void TRandGen::Chi2Distri(int32_t df) {
  for (int32_t i = 1; i <= FResolution; ++i) {
    double l = GetLambda(i);
    // Negative values lie outside the chi-square support and get height 0.
    FDistVec[static_cast<std::size_t>(i - 1)] = l < 0.0 ? 0.0 : Chi2DistriDensity(l, df);
  }
}

void TRandGen::FDistri(int32_t df1, int32_t df2) {
  for (int32_t i = 1; i <= FResolution; ++i) {
    double l = GetLambda(i);
    // Values at or below 0 lie outside the F support and get height 0.
    FDistVec[static_cast<std::size_t>(i - 1)] = l <= 0.0 ? 0.0 : FDistriDensity(l, df1, df2);
  }
}

// ---------------------------------------------------------------- TCrossValidator

TCrossValidator::TCrossValidator(TComponent* AOwner) : TComponent(AOwner) {
  // The five per-response result vectors are owned here and freed in the destructor.
  FPress = new TVector(nullptr);
  FTPCnt = new TVector(nullptr);
  FFPCnt = new TVector(nullptr);
  FTNCnt = new TVector(nullptr);
  FFNCnt = new TVector(nullptr);
  // No run yet: the results read as invalid (-1), not as a perfect prediction.
  Invalidate();
}

TCrossValidator::~TCrossValidator() {
  delete FPress;
  delete FTPCnt;
  delete FFPCnt;
  delete FTNCnt;
  delete FFNCnt;
}

void TCrossValidator::Invalidate() {
  // -1 is the marker for invalid results, and each getter passes it through as -1.
  for (TVector* v : {FPress, FTPCnt, FFPCnt, FTNCnt, FFNCnt}) v->Fill(-1.0);
}

void TCrossValidator::SetTestSize(int32_t n) {
  // Sizes of 0 or less become 1. Results from an earlier run no longer match the new size, so they
  // are discarded.
  FTestSize = n > 0 ? n : 1;
  Invalidate();
}

void TCrossValidator::SetXMat(TMatrix* Value) {
  // Unregisters from the old matrix and registers with the new one, so Notification can clear the
  // pointer if the matrix is freed.
  if (FXMat) RemoveFreeNotification(FXMat);
  FXMat = Value;
  if (FXMat) FreeNotification(FXMat);
}

void TCrossValidator::SetYMat(TMatrix* Value) {
  if (FYMat) RemoveFreeNotification(FYMat);
  FYMat = Value;
  if (FYMat) FreeNotification(FYMat);
}

void TCrossValidator::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation == TOperation::opRemove) {
    // Drops references to a matrix being freed, so Execute and GetRMSEP never reach a dangling
    // pointer.
    if (AComponent == FXMat) FXMat = nullptr;
    if (AComponent == FYMat) FYMat = nullptr;
  }
}

// Runs in rounds: draw unused rows as a test set, request a model built from the rest, apply it to
// each test row, and sum squared errors and hit/miss counts per response column.
bool TCrossValidator::Execute() {
  if (!FXMat || !FYMat) throw EQYRStatisError("TCrossValidator.Execute: data matrix not assigned");
  if (FXMat->NrOfRows() != FYMat->NrOfRows())
    throw EQYRStatisError("TCrossValidator.Execute: number of rows of XMat and YMat not equal");
  if (!OnModelApplyRequest) throw EQYRStatisError("TCrossValidator: OnModelApplyRequest event is not assigned");
  if (!OnModelCreateRequest) throw EQYRStatisError("TCrossValidator: OnModelCreateRequest event is not assigned");
  const int32_t n = FXMat->NrOfRows(), nx = FXMat->NrOfColumns(), ny = FYMat->NrOfColumns();
  // Caps the test set at n/2+1, e.g. 6 for n=10. The stored FTestSize itself is lowered.
  if (FTestSize > n / 2 + 1) FTestSize = n / 2 + 1;
  // Rows are 1-based, so slot 0 of these flags is never used.
  std::vector<char> used(static_cast<std::size_t>(n + 1), 0), test(static_cast<std::size_t>(n + 1), 0);
  TDoubleArray pred(static_cast<std::size_t>(nx)), resp(static_cast<std::size_t>(ny));
  for (TVector* v : {FPress, FTPCnt, FFPCnt, FTNCnt, FFNCnt}) {
    // Keeps at least one element even when YMat has no columns.
    v->Resize(std::max(ny, 1));
    v->Fill(0.0);
  }
  int32_t done = 0, nUsed = 0, failedRounds = 0;
  bool abort = false;
  FIsRunning = true;
  // A handler may free the validator: the run then ends at once (false), touching nothing.
  const TAlive alive(this);
  try {
    while (nUsed < n && !abort) {
      std::fill(test.begin(), test.end(), 0);
      // The final round takes every remaining row, even if that is fewer than FTestSize.
      if (FTestSize >= n - nUsed) {
        for (int32_t j = 1; j <= n; ++j)
          if (!used[static_cast<std::size_t>(j)]) {
            used[static_cast<std::size_t>(j)] = 1;
            test[static_cast<std::size_t>(j)] = 1;
          }
        nUsed = n;
      } else {
        for (int32_t c = 0; c < FTestSize; ++c) {
          // Starts at a random row and probes forward, wrapping n back to 1. A free row always
          // exists here because FTestSize < n - nUsed.
          int32_t j = qyr::Random(n) + 1;
          while (used[static_cast<std::size_t>(j)]) j = j % n + 1;
          used[static_cast<std::size_t>(j)] = 1;
          test[static_cast<std::size_t>(j)] = 1;
          ++nUsed;
        }
      }
      TIntArray testList, trainList;
      for (int32_t j = 1; j <= n; ++j) (test[static_cast<std::size_t>(j)] ? testList : trainList).push_back(j);
      bool success = false;
      // Progress is the percentage of rows evaluated, e.g. 3 of 12 gives 25. A false return ends
      // the run at once.
      if (!RaiseEvent(this, OnModelCreateRequest, this,
                      static_cast<int32_t>(Round(static_cast<double>(done) / n * 100.0)), trainList, success))
        return false;
      if (success) {
        failedRounds = 0;
        for (int32_t j : testList) {
          if (abort) break;
          ++done;
          for (int32_t c = 1; c <= nx; ++c) pred[static_cast<std::size_t>(c - 1)] = FXMat->GetVal(c, j);
          if (!RaiseEvent(this, OnModelApplyRequest, this,
                          static_cast<int32_t>(Round(static_cast<double>(done) / n * 100.0)), pred, resp))
            return false;
          for (int32_t k = 1; k <= ny; ++k) {
            double y = FYMat->GetVal(k, j);
            // If the handler returns fewer responses than YMat has columns, the missing ones count
            // as 0.
            double yh = static_cast<std::size_t>(k - 1) < resp.size() ? resp[static_cast<std::size_t>(k - 1)] : 0.0;
            FPress->SetVal(k, FPress->GetVal(k) + (yh - y) * (yh - y));
            bool hit = std::fabs(yh - y) < 0.001;
            // y==1 is the positive class. A prediction within 0.001 counts as a hit: positives go
            // to TP or FN, all other values to TN or FP.
            TVector* cnt = (y == 1.0) ? (hit ? FTPCnt : FFNCnt) : (hit ? FTNCnt : FFPCnt);
            cnt->SetVal(k, cnt->GetVal(k) + 1.0);
          }
          if (!RaiseEvent(this, OnCheckAbort, this, abort)) return false;
        }
      } else {
        // A failed round puts its test rows back into the pool so they can be drawn again. Only
        // consecutive failures count toward MaxFailedRounds.
        for (int32_t j = 1; j <= n; ++j)
          if (test[static_cast<std::size_t>(j)]) {
            used[static_cast<std::size_t>(j)] = 0;
            --nUsed;
          }
        if (++failedRounds >= MaxFailedRounds)
          throw EQYRStatisError("TCrossValidator.Execute: the model could not be created (" +
                                std::to_string(MaxFailedRounds) + " attempts in a row failed)");
      }
    }
  } catch (...) {  // any failure of the model's handlers: no partial results are left, then it goes on
    // If the validator was freed, its members are not touched.
    if (alive.Gone()) throw;
    FIsRunning = false;
    Invalidate();
    throw;
  }
  FIsRunning = false;
  // An abort requested through OnCheckAbort discards the partial sums and reports false.
  if (abort) {
    Invalidate();
    return false;
  }
  return true;
}

// RMSEP is sqrt(PRESS/n), e.g. PRESS 8 over 2 rows gives 2. It returns -1 while results are
// invalid.
double TCrossValidator::GetRMSEP(int32_t ix) const {
  if (!FXMat) throw EQYRStatisError("TCrossValidator.GetRMSEP: data matrix not assigned");
  int32_t n = FXMat->NrOfRows();
  double press = FPress->GetVal(ix);
  if (press < 0.0) return -1.0;
  if (n < 1) throw EQYRStatisError("TCrossValidator.GetRMSEP: the data matrix holds no objects");
  return std::sqrt(press / n);
}

// Rate is tp/(tp+fn), or 0 when no positive rows were seen.
double TCrossValidator::GetTPRate(int32_t ix) const {
  double tp = FTPCnt->GetVal(ix), fn = FFNCnt->GetVal(ix);
  if (tp < 0.0 || fn < 0.0) return -1.0;
  return tp + fn == 0.0 ? 0.0 : tp / (tp + fn);
}

// Rate is fp/(fp+tn), or 1 when no negative rows were seen.
double TCrossValidator::GetFPRate(int32_t ix) const {
  double fp = FFPCnt->GetVal(ix), tn = FTNCnt->GetVal(ix);
  if (fp < 0.0 || tn < 0.0) return -1.0;
  return fp + tn == 0.0 ? 1.0 : fp / (fp + tn);
}

}  // namespace qyr
