// Statistics over the cells of a data table.
#include <algorithm>
#include <cmath>
#include <new>
#include <optional>
#include <set>

#include "base/QYR_guards.h"
#include "base/QYR_univconst.h"
#include "math/QYR_datatable.h"
#include "math/QYR_matrix.h"
#include "math/QYR_vector.h"
#include "math/internal/QYR_meanvar_impl.h"
#include "math/internal/QYR_order_impl.h"

namespace qyr {

namespace {

constexpr uint8_t kNotNumber = 3;

// The count and the plain sum of values.
struct Acc {
  int32_t n = 0;
  double s = 0.0;
  void Add(double x) {
    ++n;
    s += x;
  }
};

// The number, mean and variance of the values Cells(put) hands to put: the variance with
// the divisor n - 1, and 1 below three values; the mean 0 without values.
template <class Cells>
int32_t MeanVarOfCells(const Cells& cells, double& Mean, double& Variance) {
  const meanvarimpl::TSums m = meanvarimpl::Moments<2>(meanvarimpl::Gathered(cells));
  Mean = m.Mean();
  Variance = m.VarianceOr1();
  return static_cast<int32_t>(m.N);
}

bool StatsIsCat(TMScaleType t) { return t == TMScaleType::stNominal || t == TMScaleType::stOrdinal; }

}  // namespace

// Visits the normalised range column by column and calls f(c, r, value, state).
#define QYR_DT_VISIT(LowCol, LowRow, HighCol, HighRow, BODY)                  \
  MakeValidColRange(LowCol, HighCol);                                         \
  MakeValidRowRange(LowRow, HighRow);                                         \
  for (int32_t c = LowCol; c <= HighCol; ++c) {                               \
    const std::size_t base_ = CellIx(c, 1);                                   \
    const bool num_ = IsNumScale(c);                                          \
    (void)num_;                                                               \
    for (int32_t r = LowRow; r <= HighRow; ++r) {                             \
      const uint8_t st = FCState[base_ + static_cast<std::size_t>(r - 1)];    \
      (void)st;                                                               \
      BODY                                                                    \
    }                                                                         \
  }

// Calls put(value) for the cells of the normalised range for which pred(column has a
// numeric scale, state) holds, column by column, reading the store directly.
template <class Pred, class Put>
void TDataTable::VisitCells(int32_t LowCol, int32_t LowRow, int32_t HighCol, int32_t HighRow, Pred pred,
                            Put put) const {
  MakeValidColRange(LowCol, HighCol);
  MakeValidRowRange(LowRow, HighRow);
  for (int32_t c = LowCol; c <= HighCol; ++c) {
    const bool num = IsNumScale(c);
    const double* v = NumericData->ColumnData(c);
    const uint8_t* st = FCState.data() + CellIx(c, 1);
    for (int32_t r = LowRow - 1; r < HighRow; ++r)
      if (pred(num, st[r])) put(v[r]);
  }
}

template <class Pred>
std::vector<double> TDataTable::CollectCells(int32_t LowCol, int32_t LowRow, int32_t HighCol, int32_t HighRow,
                                             Pred pred) const {
  std::vector<double> v;
  MakeValidColRange(LowCol, HighCol);
  MakeValidRowRange(LowRow, HighRow);
  if (HighCol >= LowCol && HighRow >= LowRow)
    v.reserve(static_cast<std::size_t>(HighCol - LowCol + 1) * static_cast<std::size_t>(HighRow - LowRow + 1));
  VisitCells(LowCol, LowRow, HighCol, HighRow, pred, [&v](double x) { v.push_back(x); });
  return v;
}

// ---------------------------------------------------------------- counts

int32_t TDataTable::CountNumCells(int32_t LowCol, int32_t LowRow, int32_t HighCol, int32_t HighRow) const {
  int32_t n = 0;
  QYR_DT_VISIT(LowCol, LowRow, HighCol, HighRow, if (num_ && (st & kNotNumber) == 0) ++n;)
  return n;
}

int32_t TDataTable::CountValidCells(int32_t LowCol, int32_t LowRow, int32_t HighCol, int32_t HighRow) const {
  int32_t n = 0;
  QYR_DT_VISIT(LowCol, LowRow, HighCol, HighRow, if ((st & kNotNumber) == 0) ++n;)
  return n;
}

int32_t TDataTable::CountEmptyCells(int32_t LowCol, int32_t LowRow, int32_t HighCol, int32_t HighRow) const {
  int32_t n = 0;
  QYR_DT_VISIT(LowCol, LowRow, HighCol, HighRow, if (st & csEmpty) ++n;)
  return n;
}

int32_t TDataTable::CountImputedCells(int32_t LowCol, int32_t LowRow, int32_t HighCol, int32_t HighRow) const {
  int32_t n = 0;
  QYR_DT_VISIT(LowCol, LowRow, HighCol, HighRow, if (st & csImputed) ++n;)
  return n;
}

// ---------------------------------------------------------------- sums, means, variances

double TDataTable::SumOfNumCells(int32_t LowCol, int32_t LowRow, int32_t HighCol, int32_t HighRow,
                                 int32_t& NumData) const {
  Acc a;
  QYR_DT_VISIT(LowCol, LowRow, HighCol, HighRow, if (num_ && (st & kNotNumber) == 0) a.Add(RawVal(c, r));)
  NumData = a.n;
  return a.s;
}

double TDataTable::SumOfMarkedCells(int32_t LowCol, int32_t LowRow, int32_t HighCol, int32_t HighRow,
                                    uint8_t CellState, int32_t& NumData) const {
  Acc a;
  QYR_DT_VISIT(LowCol, LowRow, HighCol, HighRow,
               if (num_ && (st & kNotNumber) == 0 && (st & CellState & 252) != 0) a.Add(RawVal(c, r));)
  NumData = a.n;
  return a.s;
}

int32_t TDataTable::MeanVarOfNumCells(int32_t LowCol, int32_t LowRow, int32_t HighCol, int32_t HighRow,
                                      double& Mean, double& Variance) const {
  const auto cells = [&](auto put) {
    VisitCells(LowCol, LowRow, HighCol, HighRow, [](bool num, uint8_t st) { return num && (st & kNotNumber) == 0; },
               put);
  };
  return MeanVarOfCells(cells, Mean, Variance);
}

int32_t TDataTable::MeanVarOfMarkedCells(int32_t LowCol, int32_t LowRow, int32_t HighCol, int32_t HighRow,
                                         uint8_t CellState, double& Mean, double& Variance) const {
  const auto cells = [&](auto put) {
    VisitCells(
        LowCol, LowRow, HighCol, HighRow,
        [CellState](bool num, uint8_t st) { return num && (st & kNotNumber) == 0 && (st & CellState & 252) != 0; },
        put);
  };
  return MeanVarOfCells(cells, Mean, Variance);
}

double TDataTable::GeometricMeanOfNumCells(int32_t LowCol, int32_t LowRow, int32_t HighCol, int32_t HighRow,
                                           int32_t& NumData) const {
  double sl = 0.0;
  bool zero = false;
  int32_t n = 0;
  QYR_DT_VISIT(LowCol, LowRow, HighCol, HighRow, if (num_ && (st & kNotNumber) == 0) {
    const double x = RawVal(c, r);
    if (x < 0) throw EQYRMatrixError(CompName() + "negative argument passed to GeometricMean");
    if (x == 0) {
      zero = true;
    } else {
      sl += std::log(x);
      ++n;
    }
  })
  NumData = n;
  if (zero || n == 0) return 0.0;
  return std::exp(sl / n);
}

double TDataTable::HarmonicMeanOfNumCells(int32_t LowCol, int32_t LowRow, int32_t HighCol, int32_t HighRow,
                                          int32_t& NumData) const {
  double s = 0.0;
  int32_t n = 0;
  QYR_DT_VISIT(LowCol, LowRow, HighCol, HighRow, if (num_ && (st & kNotNumber) == 0) {
    const double x = RawVal(c, r);
    if (x <= 0) throw EQYRMatrixError(CompName() + "negative or zero argument passed to HarmonicMean");
    s += 1.0 / x;
    ++n;
  })
  NumData = n;
  return n > 0 ? n / s : 0.0;
}

// ---------------------------------------------------------------- extremes

// The extremes of the cells pred(number scale, state) selects; with RoundCategorial the
// values of nominal and ordinal columns are rounded half to even first.
template <class Pred>
int32_t TDataTable::MinMaxOfCells(int32_t LowCol, int32_t LowRow, int32_t HighCol, int32_t HighRow, Pred pred,
                                  bool RoundCategorial, double& Minimum, double& Maximum) const {
  Minimum = static_cast<double>(uc_MaxReal);
  Maximum = -static_cast<double>(uc_MaxReal);
  int32_t n = 0;
  QYR_DT_VISIT(LowCol, LowRow, HighCol, HighRow, if (pred(num_, st)) {
    double x = RawVal(c, r);
    if (RoundCategorial && StatsIsCat(VType(c).MScaleType)) x = std::nearbyint(x);
    ++n;
    if (x < Minimum) Minimum = x;
    if (x > Maximum) Maximum = x;
  })
  return n;
}

int32_t TDataTable::MinMaxOfNumCells(int32_t LowCol, int32_t LowRow, int32_t HighCol, int32_t HighRow,
                                     double& Minimum, double& Maximum) const {
  return MinMaxOfCells(
      LowCol, LowRow, HighCol, HighRow, [](bool num, uint8_t st) { return num && (st & kNotNumber) == 0; }, false,
      Minimum, Maximum);
}

// Marked cells of every column, whatever its scale.
int32_t TDataTable::MinMaxOfMarkedCells(int32_t LowCol, int32_t LowRow, int32_t HighCol, int32_t HighRow,
                                        uint8_t CellState, double& Minimum, double& Maximum) const {
  return MinMaxOfCells(
      LowCol, LowRow, HighCol, HighRow,
      [CellState](bool, uint8_t st) { return (st & kNotNumber) == 0 && (st & CellState & 252) != 0; }, false, Minimum,
      Maximum);
}

int32_t TDataTable::MinMaxOfValidCells(int32_t LowCol, int32_t LowRow, int32_t HighCol, int32_t HighRow,
                                       double& Minimum, double& Maximum) const {
  return MinMaxOfCells(
      LowCol, LowRow, HighCol, HighRow, [](bool, uint8_t st) { return (st & kNotNumber) == 0; }, true, Minimum,
      Maximum);
}

// ---------------------------------------------------------------- order statistics

bool TDataTable::QuartilesOfNumCells(int32_t LowCol, int32_t LowRow, int32_t HighCol, int32_t HighRow, double& Q1,
                                     double& Q2, double& Q3, int32_t& NumData) const {
  std::vector<double> x;
  try {
    x = CollectCells(LowCol, LowRow, HighCol, HighRow,
                     [](bool num, uint8_t st) { return num && (st & kNotNumber) == 0; });
  } catch (const std::bad_alloc&) {
    RaiseNoMemory();
  }
  const int32_t n = static_cast<int32_t>(x.size());
  NumData = n;
  if (n == 0) {
    Q1 = Q2 = Q3 = 0.0;
    return true;
  }
  if (orderimpl::HoldsNaN(x.begin(), x.end())) {
    Q1 = Q2 = Q3 = orderimpl::kNaN;  // numbers with a NaN have no order
    return true;
  }
  std::sort(x.begin(), x.end());
  const auto at = [&x](int64_t k) { return x[static_cast<std::size_t>(k - 1)]; };  // 1-based
  Q1 = orderimpl::QuartileOfSorted(n, at, 0.25);
  Q2 = orderimpl::QuartileOfSorted(n, at, 0.5);
  Q3 = orderimpl::QuartileOfSorted(n, at, 0.75);
  return true;
}

namespace {
// The percentile of the numbers x (reordered): 0 without numbers, NaN when one is NaN.
double PercentileOf(std::vector<double>& x, double prob) {
  if (x.empty()) return 0.0;
  if (orderimpl::HoldsNaN(x.begin(), x.end())) return orderimpl::kNaN;
  std::sort(x.begin(), x.end());
  return orderimpl::PercentileOfSorted(
      static_cast<int64_t>(x.size()), [&x](int64_t k) { return x[static_cast<std::size_t>(k)]; }, prob);
}
}  // namespace

double TDataTable::PercentileOfNumCells(double prob, int32_t LowCol, int32_t LowRow, int32_t HighCol,
                                        int32_t HighRow, int32_t& NumData) const {
  if (!(prob >= 0.0)) prob = 0.0;
  if (prob > 100.0) prob = 100.0;
  std::vector<double> x;
  try {
    x = CollectCells(LowCol, LowRow, HighCol, HighRow,
                     [](bool num, uint8_t st) { return num && (st & kNotNumber) == 0; });
  } catch (const std::bad_alloc&) {
    throw EQYRMatrixError(CompName() + "not enough memory on heap");
  }
  NumData = static_cast<int32_t>(x.size());
  return PercentileOf(x, prob);
}

double TDataTable::PercentileOfMarkedCells(double prob, int32_t LowCol, int32_t LowRow, int32_t HighCol,
                                           int32_t HighRow, uint8_t CellState, int32_t& NumData) const {
  if (!(prob >= 0.0)) prob = 0.0;
  if (prob > 100.0) prob = 100.0;
  std::vector<double> x;
  try {
    x = CollectCells(LowCol, LowRow, HighCol, HighRow, [CellState](bool num, uint8_t st) {
      return num && (st & kNotNumber) == 0 && (st & CellState & 252) != 0;
    });
  } catch (const std::bad_alloc&) {
    throw EQYRMatrixError(CompName() + "not enough memory on heap");
  }
  NumData = static_cast<int32_t>(x.size());
  return PercentileOf(x, prob);
}

// ---------------------------------------------------------------- transfers and column tests

int32_t TDataTable::CopyCellsToVector(int32_t LowCol, int32_t LowRow, int32_t HighCol, int32_t HighRow,
                                      uint8_t CellState, TVector* DestVect) const {
  std::vector<double> x = CollectCells(LowCol, LowRow, HighCol, HighRow, [CellState](bool, uint8_t st) {
    return (st & kNotNumber) == 0 && (CellState == 255 || (st & CellState) != 0);
  });
  const int32_t n = static_cast<int32_t>(x.size());
  if (DestVect && n > 0) {
    // The vector's handlers may free it: the copy then ends.
    const TAlive dest(DestVect);
    DestVect->Resize(n);
    for (int32_t i = 0; i < n && !dest.Gone(); ++i) DestVect->SetVal(i + 1, x[static_cast<std::size_t>(i)]);
  }
  return n;
}

bool TDataTable::CheckDichotomousColumn(int32_t col, double& v1, double& v2) const {
  v1 = v2 = 0.0;
  if (FNrOfRows < 2 || col < 1 || col > FNrOfCols) return false;
  v1 = RawVal(col, 1);
  v2 = v1;
  bool second = false;
  for (int32_t r = 2; r <= FNrOfRows; ++r) {
    const double x = RawVal(col, r);
    if (x == v1) continue;
    if (!second) {
      v2 = x;
      second = true;
    } else if (x != v2) {
      return false;
    }
  }
  return second;
}

bool TDataTable::IsConstantColumn(int32_t ColIx) const {
  if (ColIx < 1 || ColIx > FNrOfCols) return false;
  const double v = RawVal(ColIx, 1);
  for (int32_t r = 2; r <= FNrOfRows; ++r)
    if (RawVal(ColIx, r) != v) return false;
  return true;
}

// ---------------------------------------------------------------- attributes

namespace {
template <class Better>
int32_t ExtremeAttrib(const TIntArray& a, int32_t First, int32_t Last, int32_t& Index, Better better) {
  Index = 0;
  if (Last < First) return 0;
  int32_t m = a[static_cast<std::size_t>(First - 1)];
  for (int32_t i = First + 1; i <= Last; ++i)
    if (better(a[static_cast<std::size_t>(i - 1)], m)) {
      m = a[static_cast<std::size_t>(i - 1)];
      Index = i;
    }
  return m;
}
int32_t Levels(const TIntArray& a) { return static_cast<int32_t>(std::set<int32_t>(a.begin(), a.end()).size()); }
}  // namespace

int32_t TDataTable::MaxRowAttrib(int32_t FirstRow, int32_t LastRow, int32_t& Row) const {
  MakeValidRowRange(FirstRow, LastRow);
  return ExtremeAttrib(FRowAtt, FirstRow, LastRow, Row, [](int32_t a, int32_t b) { return a > b; });
}
int32_t TDataTable::MinRowAttrib(int32_t FirstRow, int32_t LastRow, int32_t& Row) const {
  MakeValidRowRange(FirstRow, LastRow);
  return ExtremeAttrib(FRowAtt, FirstRow, LastRow, Row, [](int32_t a, int32_t b) { return a < b; });
}
int32_t TDataTable::MaxColAttrib(int32_t FirstCol, int32_t LastCol, int32_t& Col) const {
  MakeValidColRange(FirstCol, LastCol);
  return ExtremeAttrib(FColAtt, FirstCol, LastCol, Col, [](int32_t a, int32_t b) { return a > b; });
}
int32_t TDataTable::MinColAttrib(int32_t FirstCol, int32_t LastCol, int32_t& Col) const {
  MakeValidColRange(FirstCol, LastCol);
  return ExtremeAttrib(FColAtt, FirstCol, LastCol, Col, [](int32_t a, int32_t b) { return a < b; });
}
// Every distinct attribute value counts as one level, whatever its size.
int32_t TDataTable::RowAttribLevels() const { return Levels(FRowAtt); }
int32_t TDataTable::ColAttribLevels() const { return Levels(FColAtt); }

// ---------------------------------------------------------------- covariance

bool TDataTable::CalcCovar(TMatrix* CovarMat, int32_t LoC, int32_t HiC, int32_t LoR, int32_t HiR,
                           int32_t Mode) const {
  AbortMathProc = false;
  if (!CovarMat) return false;
  // The block is cut to the table: cells outside it hold no numbers.
  LoC = std::max(LoC, 1);
  HiC = std::min(HiC, FNrOfCols);
  LoR = std::max(LoR, 1);
  HiR = std::min(HiR, FNrOfRows);
  const int32_t m = HiC - LoC + 1;
  if (m < 1) return false;
  if (CovarMat->NrOfColumns() < m || CovarMat->NrOfRows() < m) return false;
  const std::size_t um = static_cast<std::size_t>(m) + 1;
  // Each column's mean as MeanVarOfNumCells finds it: the first mean (the shift of the
  // sums below) and its correction (in the column's units), which mode 1 applies exactly.
  std::vector<double> mean(um, 0.0), correction(um, 0.0), scale(um, 1.0), big(um, 0.0);
  // The result's handlers may free it or this table: the calculation then ends (false).
  // The checks of their lives are made once the result has a handler, so that where it has
  // none the table is only read and several threads may take covariances of it at once
  // (the checks on the table are the one state they would share).
  std::optional<TAlive> alive, result;
  const auto store = [&](int32_t c, int32_t r, double value) {
    if (!alive && CovarMat->ChangeHeard()) {
      alive.emplace(this);
      result.emplace(CovarMat);
    }
    CovarMat->SetVal(c, r, value);
    return !alive || !(alive->Gone() || result->Gone());
  };
  if (Mode >= 1) {
    for (int32_t i = 1; i <= m; ++i) {
      if (HiR >= LoR) {
        const int32_t c = LoC + i - 1;
        const meanvarimpl::TSums own = meanvarimpl::Moments<2>(meanvarimpl::Gathered([&](auto put) {
          VisitCells(c, LoR, c, HiR, [](bool num, uint8_t st) { return num && (st & kNotNumber) == 0; }, put);
        }));
        mean[static_cast<std::size_t>(i)] = own.Shift;
        correction[static_cast<std::size_t>(i)] = own.N > 0.0 ? own.C() / own.Scale : 0.0;
      }
      ProgressStep();
    }
  }
  // The cells of column i (1..m) of the block, read directly: whether row r holds a number,
  // and its value as GetElem gives it (nominal and ordinal values rounded).  The pointers
  // are taken again after every call out (the progress hook, the result's handlers), which
  // may have changed the table: cells no longer in it hold no numbers.
  std::vector<const double*> vals(um, nullptr);
  std::vector<const uint8_t*> states(um, nullptr);
  std::vector<char> rounded(um, 0);
  int32_t rowsEnd = HiR;
  const auto refresh = [&] {
    rowsEnd = std::min(HiR, FNrOfRows);
    for (int32_t i = 1; i <= m; ++i) {
      const int32_t c = LoC + i - 1;
      const bool in = c <= FNrOfCols;
      vals[static_cast<std::size_t>(i)] = in ? NumericData->ColumnData(c) : nullptr;
      states[static_cast<std::size_t>(i)] = in ? FCState.data() + CellIx(c, 1) : nullptr;
      rounded[static_cast<std::size_t>(i)] = in && StatsIsCat(VType(c).MScaleType);
    }
  };
  refresh();
  const auto isNumber = [&](std::size_t i, int32_t r) {
    return r <= rowsEnd && states[i] != nullptr && (states[i][r - 1] & kNotNumber) == 0;
  };
  const auto cell = [&](std::size_t i, int32_t r) {
    const double v = vals[i][r - 1];
    return rounded[i] ? std::nearbyint(v) : v;
  };
  // Each column is summed in units of the power of two of its largest magnitude, so that
  // neither products nor squares leave the double range (values of 1e154 or 1e-160).
  for (std::size_t i = 1; i < um; ++i) {
    double b = 0.0;
    for (int32_t r = LoR; r <= HiR; ++r)
      if (isNumber(i, r)) b = std::max(b, std::fabs(cell(i, r)));
    big[i] = b;
    scale[i] = meanvarimpl::ScaleFor(b);
  }
  for (int32_t i = 1; i <= m && !AbortMathProc; ++i) {
    ProgressStep();
    refresh();
    const std::size_t ui = static_cast<std::size_t>(i);
    for (int32_t j = 1; j <= i; ++j) {
      const std::size_t uj = static_cast<std::size_t>(j);
      // The rows where both cells are numbers.
      const auto rows = [&](auto put) {
        for (int32_t r = LoR; r <= HiR; ++r)
          if (isNumber(ui, r) && isNumber(uj, r)) put(cell(ui, r), cell(uj, r));
      };
      double value = 0.0;
      if (Mode >= 0 && Mode <= 3) {
        // Mode 0 sums the products about 0, mode 1 about the columns' own means; the
        // correlations take the sums about the means of the rows both columns share.  The
        // sums are taken about the columns' first means and corrected exactly to the shared
        // rows' means (Cxy); mode 1 adds n ax ay, ax and ay the distances of the shared rows'
        // means from the columns' own means.
        const meanvarimpl::TPairSums p = meanvarimpl::CoMomentsAbout(
            meanvarimpl::GatheredPairs(rows), mean[ui], scale[ui], mean[uj], scale[uj]);
        const double n = p.N;
        if (!p.Finite()) {
          value = meanvarimpl::kNaN;  // a NaN or an infinity among the values
        } else if (Mode == 0) {
          value = n >= 2 ? p.Sxy / (n - 1) / p.ScaleX / p.ScaleY : 0.0;
        } else if (Mode == 1) {
          const double ax = p.Sx / n - correction[ui] * p.ScaleX, ay = p.Sy / n - correction[uj] * p.ScaleY;
          value = n >= 2 ? (p.Cxy() + n * ax * ay) / (n - 1) / p.ScaleX / p.ScaleY : 0.0;
        } else if (i == j) {
          value = 1.0;
        } else if (n > 2) {
          const double r = p.Correlation();
          value = Mode == 2 ? r : r * r;
        }
      } else if (Mode == 4) {
        // The squared differences in one unit for both columns.
        const double sc = meanvarimpl::ScaleFor(std::max(big[ui], big[uj]));
        double sum = 0.0, n = 0.0;
        rows([&](double x, double y) {
          const double d = x * sc - y * sc;
          sum += d * d;
          n += 1.0;
        });
        // Fewer than two rows give 0, unless a value was not finite.
        value = n >= 2 ? sum / (n - 1) / sc / sc : !std::isfinite(sum) ? meanvarimpl::kNaN : 0.0;
      }
      if (!store(j, i, value) || !store(i, j, value)) return false;
      refresh();
    }
  }
  return !AbortMathProc;
}

// ---------------------------------------------------------------- standardising and centring

namespace {
void EnsureSize(TVector* v, int32_t n) {
  if (v && v->NrOfElem() < n) v->Resize(n);
}

// The moments of every row's numeric cells (those of the columns with NumCol set whose
// states mark a number) of a table of Cols x Rows values M with the states States
// (column-major), handed to Out(r, sums), r 0-based.
template <int Order, class OutF>
void NumCellRowMoments(const TMatrix& M, const std::vector<uint8_t>& States, const std::vector<char>& NumCol,
                       int32_t Cols, int32_t Rows, const OutF& Out) {
  if (Cols < 1 || Rows < 1) return;
  const double* p = M.ColumnData(1);
  const std::ptrdiff_t ld = Cols >= 2 ? M.ColumnData(2) - p : Rows;
  const uint8_t* st = States.data();
  meanvarimpl::RowMoments<Order>(p, ld, Cols, Rows, Out, [&](std::ptrdiff_t c, std::ptrdiff_t r) {
    return NumCol[static_cast<std::size_t>(c)] != 0 && (st[c * Rows + r] & kNotNumber) == 0;
  });
}
}  // namespace

// Hands a result to a vector of the caller (its handler's exception collected); false when
// that handler freed the table.
bool TDataTable::PutResult(TVector* v, int32_t i, double x) {
  if (!v) return true;
  const TAlive alive(this);
  Collect([&] { v->SetVal(i, x); });
  return !alive.Gone();
}

void TDataTable::StandardizeNumCellColumns(TVector* Means, TVector* StdDevs) {
  const TWork op(*this);
  EnsureSize(Means, FNrOfCols);
  EnsureSize(StdDevs, FNrOfCols);
  if (op.Gone()) return;
  bool changed = false;
  {
    const TMatrixEdit quiet(*this);
    for (int32_t c = 1; c <= FNrOfCols; ++c) {
      if (!IsNumScale(c)) continue;
      // The mean and the deviation of the column's numeric cells as MeanVarOfNumCells
      // finds them; the deviation from the moments, not as the root of a variance that
      // may lie below the normal doubles.
      const meanvarimpl::TSums m = meanvarimpl::Moments<2>(meanvarimpl::Gathered([&](auto put) {
        VisitCells(c, 0, c, 0, [](bool, uint8_t st) { return (st & kNotNumber) == 0; }, put);
      }));
      const double mean = m.Mean(), sd = m.StdDevOr1();
      // Each cell's distance from the first mean less the correction (data far from zero
      // keep their digits); a column with a value that is not finite becomes NaN.
      if ((sd > 0 || std::isnan(sd)) && m.N > 0) {
        for (int32_t r = 1; r <= FNrOfRows; ++r)
          if ((FCState[CellIx(c, r)] & kNotNumber) == 0) RawSet(c, r, m.Standardized(RawVal(c, r), sd));
        changed = true;
      }
      if (!PutResult(Means, c, mean) || !PutResult(StdDevs, c, sd)) return;
    }
  }
  if (changed && !op.Gone()) ChangedData();
}

void TDataTable::MeanCenterNumCellColumns(TVector* Means) {
  const TWork op(*this);
  EnsureSize(Means, FNrOfCols);
  if (op.Gone()) return;
  {
    const TMatrixEdit quiet(*this);
    for (int32_t c = 1; c <= FNrOfCols; ++c) {
      if (!IsNumScale(c)) continue;
      double mean = 0.0, var = 0.0;
      int32_t lc = c, hc = c, lr = 0, hr = 0;
      MeanVarOfNumCells(lc, lr, hc, hr, mean, var);
      for (int32_t r = 1; r <= FNrOfRows; ++r)
        if ((FCState[CellIx(c, r)] & kNotNumber) == 0) RawSet(c, r, RawVal(c, r) - mean);
      if (!PutResult(Means, c, mean)) return;
    }
  }
  if (!op.Gone()) ChangedData();
}

void TDataTable::StandardizeNumCellRows(TVector* Means, TVector* StdDevs) {
  for (const auto& v : FVType)
    if (StatsIsCat(v.MScaleType))
      throw EQYRDataTableError("standardization of rows is not possible with nominal or ordinal variables");
  const TWork op(*this);
  EnsureSize(Means, FNrOfRows);
  EnsureSize(StdDevs, FNrOfRows);
  if (op.Gone()) return;
  // The rows' means and deviations as MeanVarOfNumCells finds them, all at once; the
  // deviations from the moments, not as the roots of variances that may lie below the
  // normal doubles.
  std::vector<char> numCol(static_cast<std::size_t>(std::max(FNrOfCols, 0)));
  for (int32_t c = 1; c <= FNrOfCols; ++c) numCol[static_cast<std::size_t>(c - 1)] = IsNumScale(c);
  std::vector<meanvarimpl::TSums> rows(static_cast<std::size_t>(std::max(FNrOfRows, 0)));
  NumCellRowMoments<2>(
      *NumericData, FCState, numCol, FNrOfCols, FNrOfRows,
      [&rows](std::ptrdiff_t r, const meanvarimpl::TSums& m) { rows[static_cast<std::size_t>(r)] = m; });
  {
    const TMatrixEdit quiet(*this);
    for (int32_t r = 1; r <= FNrOfRows; ++r) {
      const meanvarimpl::TSums& m = rows[static_cast<std::size_t>(r - 1)];
      const double mean = m.Mean(), sd = m.StdDevOr1();
      if ((sd > 0 || std::isnan(sd)) && m.N > 0)
        for (int32_t c = 1; c <= FNrOfCols; ++c)
          if ((FCState[CellIx(c, r)] & kNotNumber) == 0) RawSet(c, r, m.Standardized(RawVal(c, r), sd));
      if (!PutResult(Means, r, mean) || !PutResult(StdDevs, r, sd)) return;
    }
  }
  if (!op.Gone()) ChangedData();
}

void TDataTable::MeanCenterNumCellRows(TVector* Means) {
  for (const auto& v : FVType)
    if (StatsIsCat(v.MScaleType))
      throw EQYRDataTableError("mean centering of rows is not possible with nominal or ordinal variables");
  const TWork op(*this);
  EnsureSize(Means, FNrOfRows);
  if (op.Gone()) return;
  // The rows' means as MeanVarOfNumCells finds them, all at once.
  std::vector<char> numCol(static_cast<std::size_t>(std::max(FNrOfCols, 0)));
  for (int32_t c = 1; c <= FNrOfCols; ++c) numCol[static_cast<std::size_t>(c - 1)] = IsNumScale(c);
  std::vector<double> means(static_cast<std::size_t>(std::max(FNrOfRows, 0)), 0.0);
  NumCellRowMoments<1>(
      *NumericData, FCState, numCol, FNrOfCols, FNrOfRows,
      [&means](std::ptrdiff_t r, const meanvarimpl::TSums& m) { means[static_cast<std::size_t>(r)] = m.Mean(); });
  {
    const TMatrixEdit quiet(*this);
    for (int32_t r = 1; r <= FNrOfRows; ++r) {
      const double mean = means[static_cast<std::size_t>(r - 1)];
      for (int32_t c = 1; c <= FNrOfCols; ++c)
        if ((FCState[CellIx(c, r)] & kNotNumber) == 0) RawSet(c, r, RawVal(c, r) - mean);
      if (!PutResult(Means, r, mean)) return;
    }
  }
  if (!op.Gone()) ChangedData();
}

}  // namespace qyr

#undef QYR_DT_VISIT
