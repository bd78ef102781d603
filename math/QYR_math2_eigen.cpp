// Covariance-type matrices, the Jacobi eigen decomposition of symmetric matrices and
// principal components.  The results of the process's last decomposition are kept in
// this file.
#include <algorithm>
#include <cmath>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

#include "internal/QYR_eigen.h"
#include "math/QYR_math2.h"
#include "math/QYR_matrix.h"
#include "math/internal/QYR_matrix_impl.h"
#include "math/internal/QYR_meanvar_impl.h"

namespace qyr {

namespace {

using detail::TEigenResult;

// The results of the process's last decomposition, read by GetEigenResult.  Every
// decomposition is computed into a result of its own and replaces these under the lock
// when it is done, so that a thread reading them while another computes reads one whole
// result.
std::mutex gEigLock;
TEigenResult gEig;

// Makes R the process's last result; R receives the one it replaces (freed by the caller,
// outside the lock).
void Publish(TEigenResult& R) {
  const std::lock_guard<std::mutex> lock(gEigLock);
  std::swap(gEig, R);
}

constexpr int32_t kMaxEigSize = 10000;
constexpr int32_t kMaxPasses = 100;

// The rows LowRow..LowRow + n - 1 of the columns LowCol..LowCol + a - 1 of a matrix are
// read block by block into a small buffer, row by row (element (r, c) of a block at
// r a + c; elements outside the matrix as 0, as GetVal gives them), so that no copy of
// the whole block is ever made and the product kernel packs the block contiguously.
class TRowBlocks {
 public:
  TRowBlocks(const TMatrix& M, int32_t LowCol, int32_t a, int32_t LowRow, int32_t n)
      : FM(M), FLowCol(LowCol), FA(a), FLowRow(LowRow), FN(n),
        FRows(std::clamp<int32_t>(kBufferDoubles / std::max<int32_t>(a, 1), 16, 512)),
        FBuf(static_cast<std::size_t>(FRows) * static_cast<std::size_t>(a)),
        FZero(static_cast<std::size_t>(FRows), 0.0) {}
  int32_t Rows() const { return FRows; }
  // Reads the block starting at offset r0 of the range; returns its height.  Column c is
  // stored in units of scale[c] (a power of two): x scale[c]; with shift, shift[c] (in the
  // same units) is subtracted as it is stored; with s, the stored values of column c are
  // added to s[c], row after row.
  int32_t Read(int32_t r0, double* s, const double* shift, const double* scale) {
    const int32_t h = std::min(FRows, FN - r0);
    const int32_t top = FLowRow + r0;
    // The part of the block inside the matrix: offsets lo..hi - 1.
    const int32_t lo = std::clamp(1 - top, 0, h), hi = std::clamp(FM.NrOfRows() + 1 - top, lo, h);
    auto outside = [&](int32_t k0, int32_t k1) {
      for (int32_t k = k0; k < k1; ++k)
        for (int32_t c = 0; c < FA; ++c) {
          Row(k)[c] = shift ? 0.0 - shift[c] : 0.0;
          if (s) s[c] += Row(k)[c];
        }
    };
    outside(0, lo);
    // Four columns at a time, so that their sums are four independent chains.
    for (int32_t c0 = 0; c0 < FA && hi > lo; c0 += 4) {
      switch (std::min(4, FA - c0)) {
        case 4: Columns<4>(c0, top + lo, lo, hi - lo, s, shift, scale); break;
        case 3: Columns<3>(c0, top + lo, lo, hi - lo, s, shift, scale); break;
        case 2: Columns<2>(c0, top + lo, lo, hi - lo, s, shift, scale); break;
        default: Columns<1>(c0, top + lo, lo, hi - lo, s, shift, scale); break;
      }
    }
    outside(hi, h);
    return h;
  }
  double* Row(int32_t r) { return FBuf.data() + static_cast<std::size_t>(r) * static_cast<std::size_t>(FA); }

 private:
  // Columns c0..c0 + G - 1 of the rows row.. row + count - 1 of the matrix into the rows
  // at..at + count - 1 of the buffer.
  template <int G>
  void Columns(int32_t c0, int32_t row, int32_t at, int32_t count, double* s, const double* shift,
               const double* scale) {
    if (s && shift)
      Columns<G, true, true>(c0, row, at, count, s, shift, scale);
    else if (s)
      Columns<G, true, false>(c0, row, at, count, s, shift, scale);
    else if (shift)
      Columns<G, false, true>(c0, row, at, count, s, shift, scale);
    else
      Columns<G, false, false>(c0, row, at, count, s, shift, scale);
  }
  template <int G, bool Sums, bool Shift>
  void Columns(int32_t c0, int32_t row, int32_t at, int32_t count, double* s, const double* shift,
               const double* scale) {
    const double* src[G];
    double sub[G], ls[G], sc[G];
    for (int j = 0; j < G; ++j) {
      const int32_t col = FLowCol + c0 + j;
      src[j] = col >= 1 && col <= FM.NrOfColumns() ? FM.ColumnData(col) + (row - 1) : FZero.data();
      sub[j] = Shift ? shift[c0 + j] : 0.0;
      ls[j] = Sums ? s[c0 + j] : 0.0;
      sc[j] = scale[c0 + j];
    }
    const std::size_t ua = static_cast<std::size_t>(FA);
    double* dst = Row(at) + c0;
    for (int32_t k = 0; k < count; ++k, dst += ua)
      for (int j = 0; j < G; ++j) {
        const double x = Shift ? src[j][k] * sc[j] - sub[j] : src[j][k] * sc[j];
        if constexpr (Sums) ls[j] += x;
        dst[j] = x;
      }
    if constexpr (Sums)
      for (int j = 0; j < G; ++j) s[c0 + j] = ls[j];
  }

  static constexpr int32_t kBufferDoubles = 1 << 15;
  const TMatrix& FM;
  int32_t FLowCol, FA, FLowRow, FN, FRows;
  std::vector<double> FBuf;
  std::vector<double> FZero;  // a column outside the matrix
};

// The first means and the scales of the columns LowCol..LowCol + a - 1 over the rows
// LowRow..LowRow + n - 1 (elements outside the matrix as 0), from the first pass of the
// moments: the cross products are centred on these means and corrected by the sums of the
// centred values, and taken in units of these powers of two.  With Centred false only the
// scales are found (the means stay 0).
void ColumnShifts(const TMatrix& M, int32_t LowCol, int32_t a, int32_t LowRow, int32_t n, bool Centred,
                  std::vector<double>& Mean, std::vector<double>& Scale) {
  Mean.assign(static_cast<std::size_t>(a), 0.0);
  Scale.assign(static_cast<std::size_t>(a), 1.0);
  const int32_t lo = std::max(LowRow, 1), hi = std::min(LowRow + n - 1, M.NrOfRows());
  const int32_t inside = std::max(hi - lo + 1, 0);
  for (int32_t c = 0; c < a; ++c) {
    const int32_t col = LowCol + c;
    if (col < 1 || col > M.NrOfColumns() || inside == 0) continue;  // zeros only
    const double* p = M.ColumnData(col) + (lo - 1);
    const auto column = [&](auto& sink) {
      sink.Run(inside, [p](std::ptrdiff_t k) { return p[k]; });
      sink.Repeat(0.0, static_cast<double>(n - inside));  // the rows outside the matrix
    };
    meanvarimpl::TSumPass first;
    column(first);
    double m0 = 0.0;
    meanvarimpl::FirstMean(column, first, m0, Scale[static_cast<std::size_t>(c)]);
    if (Centred) Mean[static_cast<std::size_t>(c)] = m0;
  }
}

}  // namespace

namespace {

// CalcCovar; with CommonUnit the sums of modes 0, 1 and 4 are left in the unit of the
// largest column (Unit, a power of two: the values are the covariances times Unit
// squared), so that data near the ends of the double range give a matrix of normal
// doubles, whose eigenvectors and shares are those of the same data at 1.
bool CovarInUnit(TMatrix* InMat, TMatrix* CovMat, int32_t LowCol, int32_t HighCol, int32_t LowRow, int32_t HighRow,
                 int32_t Mode, bool CommonUnit, double& Unit) {
  Unit = 1.0;
  AbortMathProc = false;
  if (InMat == nullptr || CovMat == nullptr) return false;
  if (LowCol == 0 && HighCol == 0) {
    LowCol = 1;
    HighCol = InMat->NrOfColumns();
  }
  if (LowRow == 0 && HighRow == 0) {
    LowRow = 1;
    HighRow = InMat->NrOfRows();
  }
  const int32_t a = HighCol - LowCol + 1;
  if (a < 1 || CovMat->NrOfColumns() < a || CovMat->NrOfRows() < a) return false;
  const int32_t n = HighRow - LowRow + 1;
  // Fewer than two rows leave no degree of freedom for the divisor n - 1.
  if (n < 2) return false;
  const std::size_t ua = static_cast<std::size_t>(a);
  const bool products = Mode >= 0 && Mode <= 3;
  const bool centred = Mode >= 1 && Mode <= 3;

  // Two passes over the rows, as every mean and variance of the library is found.  The
  // first finds each column's first mean and the power of two its values are taken in, so
  // that no product leaves the double range (one tick per row for the modes above 0).
  // The second reads the rows in blocks, in those units and, for the centred modes,
  // centred on those means, and adds their cross products through the product kernel,
  // and the sums of the centred values.  Those sums are what the means lost in rounding;
  // they correct the products at the end.  The variances of the correlation modes are the
  // centred products of the diagonal.  Mode 4 adds the squared differences of all pairs
  // instead, every column in the unit of the largest.
  std::vector<double> shift, scale, s(ua, 0.0), sums(ua * ua, 0.0);
  ColumnShifts(*InMat, LowCol, a, LowRow, n, centred, shift, scale);
  // The squared differences of mode 4 take every column in one unit, the largest.
  const double unit = *std::min_element(scale.begin(), scale.end());
  if (Mode == 4) std::fill(scale.begin(), scale.end(), unit);
  // The factor of each column that turns its unit into the common one (1 without it).
  std::vector<double> toUnit(ua, 1.0);
  if (CommonUnit) {
    Unit = unit;
    for (std::size_t c = 0; c < ua; ++c) toUnit[c] = unit / scale[c];
  }
  for (std::size_t c = 0; c < ua; ++c) shift[c] *= scale[c];
  if (Mode > 0) matimpl::ProgressSteps(n);
  if (products || Mode == 4) {
    TRowBlocks blocks(*InMat, LowCol, a, LowRow, n);
    for (int32_t r0 = 0; r0 < n; r0 += blocks.Rows()) {
      const int32_t h =
          blocks.Read(r0, centred ? s.data() : nullptr, centred ? shift.data() : nullptr, scale.data());
      if (products) {
        // The kernel subtracts: the cross products are summed negated.
        matimpl::Gemm(a, a, h, blocks.Row(0), 1, a, blocks.Row(0), a, 1, sums.data(), a, true);
      } else {
        for (int32_t r = 0; r < h; ++r) {
          const double* x = blocks.Row(r);
          // The diagonal too: 0, or NaN from a value that is not finite.
          for (std::size_t i = 0; i < ua; ++i)
            for (std::size_t j = 0; j <= i; ++j) {
              const double d = x[i] - x[j];
              sums[i * ua + j] += d * d;
            }
        }
      }
    }
  }
  // The sum of the products of the deviations of columns ci and cj, in units of their
  // scales.
  auto deviations = [&](std::size_t ci, std::size_t cj) {
    const double nn = static_cast<double>(n);
    return meanvarimpl::Corrected(-sums[ci * ua + cj], s[ci], s[cj], nn);
  };

  const double dn = static_cast<double>(n - 1);
  for (int32_t i = 1; i <= a; ++i) {
    if (AbortMathProc) break;
    const std::size_t ci = static_cast<std::size_t>(i - 1);
    for (int32_t j = 1; j <= i; ++j) {
      matimpl::ProgressAdd(n);
      const std::size_t cj = static_cast<std::size_t>(j - 1);
      double v = 0.0;
      switch (Mode) {
        case 0:
          v = CommonUnit ? -sums[ci * ua + cj] / dn * toUnit[ci] * toUnit[cj]
                         : -sums[ci * ua + cj] / dn / scale[ci] / scale[cj];
          break;
        case 1:
          v = CommonUnit ? deviations(ci, cj) / dn * toUnit[ci] * toUnit[cj]
                         : deviations(ci, cj) / dn / scale[ci] / scale[cj];
          break;
        case 4: v = CommonUnit ? sums[ci * ua + cj] / dn : sums[ci * ua + cj] / dn / scale[ci] / scale[cj]; break;
        case 2:
        case 3: {
          // The correlation; 0 where a column has no variance (its products with any other
          // column are then 0).
          v = meanvarimpl::CorrelationOf(deviations(ci, cj), deviations(ci, ci), deviations(cj, cj), n);
          if (Mode == 3) v = v * v;
          break;
        }
        default:
          v = 0.0;
          break;
      }
      CovMat->SetVal(j, i, v);
      CovMat->SetVal(i, j, v);
      if (Mode == 2 && i == j && !std::isnan(v)) CovMat->SetVal(i, i, 1.0);
    }
  }
  return !AbortMathProc;
}

}  // namespace

bool CalcCovar(TMatrix* InMat, TMatrix* CovMat, int32_t LowCol, int32_t HighCol, int32_t LowRow, int32_t HighRow,
               int32_t Mode) {
  double unit;
  return CovarInUnit(InMat, CovMat, LowCol, HighCol, LowRow, HighRow, Mode, false, unit);
}

namespace {

// Releases the process's results after a decomposition of n columns found no memory: no
// results of another size stay behind, so that GetEigenResult then returns 0.
[[noreturn]] void NoEigenMemory(int32_t n) {
  TEigenResult old;
  {
    const std::lock_guard<std::mutex> lock(gEigLock);
    std::swap(gEig, old);
    gEig.Size = n;
  }
  throw EQYRMath2Error("CalcEigVec: not enough memory");
}

// The Jacobi decomposition of InMat into R (CalcEigVec's answer).  R holds the results of
// InMat's size whenever the method ran, also when it failed or was aborted; false without
// it (no matrix, too large) leaves R empty.  Done, when given, is called with R when the
// results are complete, before the elements of InMat are written back (its handlers run).
bool Jacobi(TMatrix* InMat, TEigenResult& R, bool& Ran, void (*Done)(TEigenResult&) = nullptr) {
  Ran = false;
  if (InMat == nullptr) return false;
  const int32_t n = InMat->NrOfColumns();
  if (n > kMaxEigSize) return false;
  const std::size_t un = static_cast<std::size_t>(n);
  std::vector<double> a, b, z;
  // The eigenvectors are rotated as rows of vt (vt[p n + j] = component j of vector p),
  // so that each rotation runs over contiguous memory; transposed in place at the end,
  // vt becomes the result's vectors.
  std::vector<double> vt;
  try {
    R.Size = n;
    R.Values.assign(un, 0.0);
    a.assign(un * un, 0.0);
    b.assign(un, 0.0);
    z.assign(un, 0.0);
    vt.assign(un * un, 0.0);
  } catch (const std::bad_alloc&) {
    R = TEigenResult();
    NoEigenMemory(n);
  }
  Ran = true;
  // Working copy of the upper triangle: a[p * n + q] = a_pq (p < q, 0-based) = InMat[q, p].
  for (int32_t q = 1; q <= n; ++q)
    for (int32_t p = 1; p <= q; ++p)
      a[static_cast<std::size_t>(p - 1) * un + static_cast<std::size_t>(q - 1)] = InMat->GetVal(q, p);
  double* v = vt.data();
  double* d = R.Values.data();
  auto A = [&](int32_t p, int32_t q) -> double& { return a[static_cast<std::size_t>(p) * un + static_cast<std::size_t>(q)]; };
  AbortMathProc = false;
  for (std::size_t p = 0; p < un; ++p) {
    v[p * un + p] = 1.0;
    d[p] = b[p] = a[p * un + p];
  }
  bool converged = false;
  bool failed = false;
  for (int32_t i = 1; !converged && !AbortMathProc; ++i) {
    ProgressStep();
    double sm = 0.0;
    for (int32_t p = 0; p < n - 1; ++p)
      for (int32_t q = p + 1; q < n; ++q) sm += std::fabs(A(p, q));
    if (sm == 0.0) {
      converged = true;
    } else {
      const double tresh = i < 4 ? 0.2 * sm / (static_cast<double>(n) * n) : 0.0;
      for (int32_t p = 0; p < n - 1 && !AbortMathProc; ++p) {
        for (int32_t q = p + 1; q < n; ++q) {
          if (AbortMathProc) break;
          ProgressStep();
          const double apq = A(p, q);
          const double g = 200.0 * std::fabs(apq);
          if (i > 4 && std::fabs(d[p]) + g == std::fabs(d[p]) && std::fabs(d[q]) + g == std::fabs(d[q])) {
            A(p, q) = 0.0;
          } else if (std::fabs(apq) > tresh) {
            double h = d[q] - d[p];
            double t;
            if (std::fabs(h) + g == std::fabs(h)) {
              t = apq / h;
            } else {
              const double theta = 0.5 * h / apq;
              t = 1.0 / (std::fabs(theta) + std::sqrt(1.0 + theta * theta));
              if (theta < 0.0) t = -t;
            }
            const double c = 1.0 / std::sqrt(1.0 + t * t);
            const double s = t * c;
            const double tau = s / (1.0 + c);
            h = t * apq;
            z[static_cast<std::size_t>(p)] -= h;
            z[static_cast<std::size_t>(q)] += h;
            d[p] -= h;
            d[q] += h;
            A(p, q) = 0.0;
            auto rot = [&](double& gg, double& hh) {
              const double g0 = gg, h0 = hh;
              gg = g0 - s * (h0 + g0 * tau);
              hh = h0 + s * (g0 - h0 * tau);
            };
            for (int32_t j = 0; j < p; ++j) rot(A(j, p), A(j, q));
            for (int32_t j = p + 1; j < q; ++j) rot(A(p, j), A(j, q));
            for (int32_t j = q + 1; j < n; ++j) rot(A(p, j), A(q, j));
            double* vp = v + static_cast<std::size_t>(p) * un;
            double* vq = v + static_cast<std::size_t>(q) * un;
            for (std::size_t j = 0; j < un; ++j) rot(vp[j], vq[j]);
          }
        }
      }
      for (std::size_t p = 0; p < un; ++p) {
        b[p] += z[p];
        d[p] = b[p];
        z[p] = 0.0;
      }
    }
    if (i + 1 > kMaxPasses) {
      failed = true;
      break;
    }
  }
  for (std::size_t p = 0; p < un; ++p)
    for (std::size_t j = p + 1; j < un; ++j) std::swap(vt[p * un + j], vt[j * un + p]);
  R.Vectors = std::move(vt);
  if (Done != nullptr) Done(R);
  // The elements above the diagonal of the input are left as the rotations left them.
  for (int32_t q = 2; q <= n; ++q)
    for (int32_t p = 1; p < q; ++p) InMat->SetVal(q, p, A(p - 1, q - 1));
  if (AbortMathProc || failed) return false;
  return converged;
}

// Principal components of the block into R (CalcPrincComp's answer).  Decomposed tells
// whether the eigen decomposition ran: R then holds its results, sorted and scaled when
// it succeeded.
bool PrincComp(TMatrix* DataMat, int32_t LowCol, int32_t HighCol, int32_t LowRow, int32_t HighRow, int32_t Mode,
               bool AsShares, TEigenResult& R, bool& Decomposed) {
  Decomposed = false;
  if (DataMat == nullptr) return false;
  // 0 and 0 take all columns, as in CalcCovar, which then finds the temporary fitting.
  if (LowCol == 0 && HighCol == 0) {
    LowCol = 1;
    HighCol = DataMat->NrOfColumns();
  }
  // The matrix in the unit of the largest column, so that data of 1e-160 or 1e154 are
  // decomposed as the same data at 1: the eigenvalues are taken back to the data's units
  // (or made shares) afterwards.
  bool ok;
  double unit = 1.0;
  {
    TMatrix tmp(nullptr);
    const int32_t a = HighCol - LowCol + 1;
    if (a >= 1) tmp.Resize(a, a);
    ok = CovarInUnit(DataMat, &tmp, LowCol, HighCol, LowRow, HighRow, Mode, true, unit) &&
         Jacobi(&tmp, R, Decomposed);
  }
  if (!ok) return false;
  const std::size_t un = static_cast<std::size_t>(R.Size);
  std::vector<double>& val = R.Values;
  std::vector<double>& vec = R.Vectors;
  if (unit != 1.0 && Mode != 2 && Mode != 3 && !AsShares)
    for (double& e : val) e = e / unit / unit;
  if (AsShares) {
    double s = 0.0;
    for (double e : val) s += std::fabs(e);
    if (s != 0.0)
      for (double& e : val) e /= s;
  }
  for (std::size_t i = 0; i < un; ++i) {
    std::size_t best = i;
    double bestVal = 0.0;
    for (std::size_t j = i; j < un; ++j)
      if (val[j] > bestVal) {
        bestVal = val[j];
        best = j;
      }
    if (best != i) {
      std::swap(val[i], val[best]);
      for (std::size_t k = 0; k < un; ++k) std::swap(vec[k * un + i], vec[k * un + best]);
    }
  }
  return true;
}

}  // namespace

bool CalcEigVec(TMatrix* InMat) {
  // Published before InMat's handlers hear of the elements written back.
  TEigenResult r;
  bool ran;
  return Jacobi(InMat, r, ran, Publish);
}

double GetEigenResult(int32_t Index, int32_t Component) {
  const std::lock_guard<std::mutex> lock(gEigLock);
  return gEig.Get(Index, Component);
}

int32_t GetEigenSize() {
  const std::lock_guard<std::mutex> lock(gEigLock);
  return gEig.Size;
}

void RemoveEigenMatrix() {
  std::vector<double> val, vec;  // freed outside the lock
  const std::lock_guard<std::mutex> lock(gEigLock);
  std::swap(gEig.Values, val);
  std::swap(gEig.Vectors, vec);
}

bool CalcPrincComp(TMatrix* DataMat, int32_t LowCol, int32_t HighCol, int32_t LowRow, int32_t HighRow, int32_t Mode,
                   bool AsShares) {
  TEigenResult r;
  bool decomposed;
  const bool ok = PrincComp(DataMat, LowCol, HighCol, LowRow, HighRow, Mode, AsShares, r, decomposed);
  if (decomposed) Publish(r);
  return ok;
}

bool detail::CalcPrincCompInto(TMatrix* DataMat, int32_t LowCol, int32_t HighCol, int32_t LowRow, int32_t HighRow,
                               int32_t Mode, bool AsShares, TEigenResult& Result) {
  Result = TEigenResult();
  bool decomposed;
  const bool ok = PrincComp(DataMat, LowCol, HighCol, LowRow, HighRow, Mode, AsShares, Result, decomposed);
  if (decomposed) {
    TEigenResult copy = Result;
    Publish(copy);
  }
  return ok;
}

bool CalcPrincComp(TMatrix* DataMat, int32_t LowCol, int32_t HighCol, int32_t LowRow, int32_t HighRow, int32_t Mode) {
  return CalcPrincComp(DataMat, LowCol, HighCol, LowRow, HighRow, Mode, true);
}

}  // namespace qyr
