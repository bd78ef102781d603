// TMatrix: LU and Cholesky decompositions, inversion, balancing, norms, products and
// element-wise arithmetic; distance matrices.  The singular value decomposition is in
// QYR_matrix_svd.cpp.
//
// The LU decomposition and the inversion keep the order of the rounding steps of the
// textbook loops (every element receives its updates in ascending order of the
// elimination index), but walk the column-major store in cache-friendly order: the
// elimination is blocked, with the trailing update done by the packed product kernel
// (QYR_matrix_gemm.cpp), whose kernels all round as the textbook loops do: the results
// and the pivots are the same whichever kernel the processor gets.  The Cholesky factor
// is blocked the same way.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <optional>

#include "internal/QYR_cpudispatch.h"
#include "math/QYR_matrix.h"
#include "math/internal/QYR_matrix_impl.h"
#include "math/internal/QYR_meanvar_impl.h"

namespace qyr {

using namespace matimpl;

namespace {

typedef double v2d __attribute__((vector_size(16)));

enum class LUState { Ok, Tiny, Aborted };

// The row of the pivot among rows j..n-1 of column c: the last row whose scaled magnitude
// vv[i] |c[i]| is the largest (a NaN is never taken); j when every one is a NaN.
int32_t PivotRowPortable(const double* vv, const double* c, int32_t j, int32_t n) {
  double big = 0.0;
  int32_t imax = j;
  for (int32_t i = j; i < n; ++i) {
    const double t = vv[i] * std::fabs(c[i]);
    if (t >= big) {
      big = t;
      imax = i;
    }
  }
  return imax;
}

// The ncols columns of m rows of b (leading dimension ldb) := the solution with the unit
// lower triangle of the m x m array l (leading dimension ldl), m <= 16: every element
// takes its products in ascending order, each rounded and then subtracted.
void SolveUnitLowerPortable(const double* l, std::ptrdiff_t ldl, int32_t m, double* b, std::ptrdiff_t ldb,
                            int32_t ncols) {
  for (int32_t j = 0; j < ncols; ++j) {
    double* cj = b + j * ldb;
    for (int32_t k = 0; k < m; ++k) {
      const double x = cj[k];
      const double* lk = l + k * ldl;
      for (int32_t i = k + 1; i < m; ++i) cj[i] -= lk[i] * x;
    }
  }
}

#if QYR_X86_KERNELS
// The same search with eight lanes, each keeping its largest value and the last row that
// reached it; the largest of the lanes' values and, among the lanes holding it, the last
// row give the plain loop's answer.
QYR_TARGET("avx512f")
int32_t PivotRow512(const double* vv, const double* c, int32_t j, int32_t n) {
  __m512d big = _mm512_setzero_pd();
  __m512i row = _mm512_set1_epi64(-1);
  __m512i at = _mm512_add_epi64(_mm512_set1_epi64(j), _mm512_set_epi64(7, 6, 5, 4, 3, 2, 1, 0));
  const __m512i step = _mm512_set1_epi64(8);
  for (int32_t i = j; i < n; i += 8) {
    const __mmask8 in = n - i >= 8 ? static_cast<__mmask8>(0xFF) : static_cast<__mmask8>((1u << (n - i)) - 1);
    const __m512d t = _mm512_mul_pd(_mm512_maskz_loadu_pd(in, vv + i), _mm512_abs_pd(_mm512_maskz_loadu_pd(in, c + i)));
    const __mmask8 ge = _mm512_mask_cmp_pd_mask(in, t, big, _CMP_GE_OQ);
    big = _mm512_mask_mov_pd(big, ge, t);
    row = _mm512_mask_mov_epi64(row, ge, at);
    at = _mm512_add_epi64(at, step);
  }
  alignas(64) double lanes[8];
  alignas(64) int64_t lanesRow[8];
  _mm512_store_pd(lanes, big);
  _mm512_store_si512(lanesRow, row);
  double best = 0.0;
  for (double v : lanes) best = std::max(best, v);
  int64_t r = -1;
  for (int t = 0; t < 8; ++t)
    if (lanes[t] == best) r = std::max(r, lanesRow[t]);
  return r < 0 ? j : static_cast<int32_t>(r);
}

// The same solution with the columns held in two 512-bit registers (rows 0-7 and 8-15),
// four columns at a time; element k of a column is broadcast from its register once the
// products of rows 0..k-1 have been subtracted from it.  Lanes outside rows k+1..m-1 are
// left as they are (masked), as the plain loop leaves them.
QYR_TARGET("avx512f")
void SolveUnitLower512(const double* l, std::ptrdiff_t ldl, int32_t m, double* b, std::ptrdiff_t ldb,
                       int32_t ncols) {
  const __mmask8 lo = m >= 8 ? static_cast<__mmask8>(0xFF) : static_cast<__mmask8>((1u << m) - 1);
  const __mmask8 hi = m > 8 ? static_cast<__mmask8>((1u << (m - 8)) - 1) : static_cast<__mmask8>(0);
  const int32_t m0 = std::min<int32_t>(m, 8);
  constexpr int CB = 4;
  int32_t j = 0;
  for (; j < ncols; j += CB) {
    const int cb = std::min<int32_t>(CB, ncols - j);
    __m512d c0[CB], c1[CB];
    for (int t = 0; t < CB; ++t) {
      const double* cj = b + (j + std::min(t, cb - 1)) * ldb;
      c0[t] = _mm512_maskz_loadu_pd(lo, cj);
      c1[t] = _mm512_maskz_loadu_pd(hi, cj + 8);
    }
    for (int32_t k = 0; k < m0; ++k) {
      const __mmask8 below = static_cast<__mmask8>(lo & ~((2u << k) - 1));
      const __m512d l0 = _mm512_maskz_loadu_pd(below, l + k * ldl), l1 = _mm512_maskz_loadu_pd(hi, l + k * ldl + 8);
      const __m512i lane = _mm512_set1_epi64(k);
#pragma GCC unroll 4
      for (int t = 0; t < CB; ++t) {
        const __m512d x = _mm512_maskz_permutexvar_pd(0xFF, lane, c0[t]);
        c0[t] = _mm512_mask_sub_pd(c0[t], below, c0[t], _mm512_mul_pd(l0, x));
        c1[t] = _mm512_mask_sub_pd(c1[t], hi, c1[t], _mm512_mul_pd(l1, x));
      }
    }
    for (int32_t k = 8; k < m; ++k) {
      const __mmask8 below = static_cast<__mmask8>(hi & ~((2u << (k - 8)) - 1));
      const __m512d l1 = _mm512_maskz_loadu_pd(below, l + k * ldl + 8);
      const __m512i lane = _mm512_set1_epi64(k - 8);
#pragma GCC unroll 4
      for (int t = 0; t < CB; ++t) {
        const __m512d x = _mm512_maskz_permutexvar_pd(0xFF, lane, c1[t]);
        c1[t] = _mm512_mask_sub_pd(c1[t], below, c1[t], _mm512_mul_pd(l1, x));
      }
    }
    for (int t = 0; t < cb; ++t) {
      double* cj = b + (j + t) * ldb;
      _mm512_mask_storeu_pd(cj, lo, c0[t]);
      _mm512_mask_storeu_pd(cj + 8, hi, c1[t]);
    }
  }
}
#endif

// The two kernels of the elimination's small steps, chosen once per decomposition.
struct TLUKernels {
  int32_t (*PivotRow)(const double* vv, const double* c, int32_t j, int32_t n);
  void (*SolveUnitLower)(const double* l, std::ptrdiff_t ldl, int32_t m, double* b, std::ptrdiff_t ldb, int32_t ncols);
};
const TLUKernels& LUKernels() {
  static constexpr TLUKernels portable{PivotRowPortable, SolveUnitLowerPortable};
#if QYR_X86_KERNELS
  static constexpr TLUKernels wide{PivotRow512, SolveUnitLower512};
  if (dispatch::Has(dispatch::TCpuFeature::cfAVX512)) return wide;
#endif
  return portable;
}

// Crout elimination with implicit scaling and partial pivoting on the n x n column-major
// array a (leading dimension lda).  vv holds the row scales and is consumed.  Records the
// pivot rows in indx (0-based) and the parity of the exchanges.  With Ticks, every column
// makes a progress tick and tests the abort flag.
struct TLUWork {
  double* a;
  int32_t n;
  std::ptrdiff_t lda;
  std::vector<double>& vv;
  std::vector<int32_t>& indx;
  int32_t& Parity;
  bool Ticks;
  bool tiny = false;
  const TVectorOps& Ops = VectorOps();
  const TLUKernels& Kernels = LUKernels();
  double& A(int32_t i, int32_t j) { return a[i + j * lda]; }

  // The exchanges of pivot rows p0..p1-1 applied to the columns c0..c1-1.
  void Swaps(int32_t p0, int32_t p1, int32_t c0, int32_t c1) {
    for (int32_t c = c0; c < c1; ++c) {
      double* cc = a + c * lda;
      for (int32_t j = p0; j < p1; ++j)
        if (indx[j] != j) std::swap(cc[j], cc[indx[j]]);
    }
  }

  // Rows r0..r1-1 of the columns c0..c1-1 := the solution with the unit lower triangle
  // of rows and columns r0..r1-1 (every element takes its products in ascending order).
  void TrsmUnitLower(int32_t r0, int32_t r1, int32_t c0, int32_t c1) {
    if (r1 - r0 <= 16) {
      Kernels.SolveUnitLower(&A(r0, r0), lda, r1 - r0, &A(r0, c0), lda, c1 - c0);
      return;
    }
    const int32_t mid = (r0 + r1) / 2;
    TrsmUnitLower(r0, mid, c0, c1);
    Gemm(r1 - mid, c1 - c0, mid - r0, &A(mid, r0), 1, lda, &A(r0, c0), 1, lda, &A(mid, c0), lda, true);
    TrsmUnitLower(mid, r1, c0, c1);
  }

  // Factors the columns j0..j1-1 (rows j0..n-1), which have taken the updates of every
  // column left of them; exchanges rows only inside these columns.
  LUState Panel(int32_t j0, int32_t j1) {
    if (j1 - j0 <= 8) {
      for (int32_t j = j0; j < j1; ++j) {
        if (Ticks && TickAbort()) return LUState::Aborted;
        double* cj = a + j * lda;
        for (int32_t k = j0; k < j; ++k) Ops.AxpySub(cj + k + 1, a + k * lda + k + 1, cj[k], n - k - 1);
        const int32_t imax = Kernels.PivotRow(vv.data(), cj, j, n);
        if (imax != j) {
          for (int32_t c = j0; c < j1; ++c) std::swap(A(imax, c), A(j, c));
          Parity = -Parity;
          vv[imax] = vv[j];
        }
        indx[j] = imax;
        if (std::fabs(cj[j]) < 1e-100) {
          cj[j] = 1e-100;
          tiny = true;
        }
        if (j != n - 1) {
          const double piv = cj[j];
          Ops.Divide(cj + j + 1, piv, n - j - 1);
        }
      }
      return LUState::Ok;
    }
    const int32_t mid = (j0 + j1) / 2;
    if (Panel(j0, mid) == LUState::Aborted) return LUState::Aborted;
    Swaps(j0, mid, mid, j1);
    TrsmUnitLower(j0, mid, mid, j1);
    Gemm(n - mid, j1 - mid, mid - j0, &A(mid, j0), 1, lda, &A(j0, mid), 1, lda, &A(mid, mid), lda, true);
    if (Panel(mid, j1) == LUState::Aborted) return LUState::Aborted;
    Swaps(mid, j1, j0, mid);
    return LUState::Ok;
  }
};

// Crout elimination with implicit scaling and partial pivoting on the n x n column-major
// array a (leading dimension lda).  vv holds the row scales and is consumed.  Records the
// pivot rows in indx (0-based) and the parity of the exchanges.  With Ticks, every column
// makes a progress tick and tests the abort flag; an aborted elimination leaves a
// partial factorisation, which the callers discard.  Without LaterSwaps, the exchanges of
// each panel's later pivots are left out of the multipliers left of them (L's rows are
// then those of the elimination of the panel, see LaterRows); U is complete either way.
constexpr int32_t kLUBlock = 64;
LUState LUCore(double* a, int32_t n, std::ptrdiff_t lda, std::vector<double>& vv, std::vector<int32_t>& indx,
               int32_t& Parity, bool Ticks, bool LaterSwaps = true) {
  constexpr int32_t NB = kLUBlock;
  Parity = 1;
  indx.assign(static_cast<std::size_t>(n), 0);
  TLUWork w{a, n, lda, vv, indx, Parity, Ticks};
  for (int32_t k0 = 0; k0 < n; k0 += NB) {
    const int32_t k1 = std::min(n, k0 + NB);
    if (w.Panel(k0, k1) == LUState::Aborted) return LUState::Aborted;
    w.Swaps(k0, k1, k1, n);
    if (k1 >= n) break;
    // Rows of the panel right of it, then the trailing block A22 -= A21 A12.
    w.TrsmUnitLower(k0, k1, k1, n);
    Gemm(n - k1, n - k1, k1 - k0, &w.A(k1, k0), 1, lda, &w.A(k0, k1), 1, lda, &w.A(k1, k1), lda, true);
  }
  // The exchanges of later pivots in the columns of each earlier panel.  Those columns are
  // not read again once their panel is done, so the exchanges wait until here, where each
  // column takes all of them at once while it is in the cache.
  if (LaterSwaps)
    for (int32_t k0 = 0; k0 + NB < n; k0 += NB) w.Swaps(k0 + NB, n, k0, k0 + NB);
  return w.tiny ? LUState::Tiny : LUState::Ok;
}

// For the multipliers of the panel of columns k0.., factored by LUCore without its later
// exchanges: from (row of the complete factor) := rows[row - (k0 + kLUBlock)], the row of
// the panel's column that holds it, for the rows k0 + kLUBlock..n-1.
void LaterRows(const std::vector<int32_t>& indx, int32_t k0, int32_t n, std::vector<int32_t>& rows) {
  const int32_t first = k0 + kLUBlock;
  rows.resize(static_cast<std::size_t>(std::max(0, n - first)));
  for (int32_t i = first; i < n; ++i) rows[i - first] = i;
  for (int32_t j = first; j < n; ++j) std::swap(rows[j - first], rows[indx[j] - first]);
}

// Row scales 1 / (largest |element|) of a square column-major array; false for a zero row.
bool RowScales(const double* a, int32_t n, std::ptrdiff_t lda, std::vector<double>& vv) {
  vv.assign(static_cast<std::size_t>(n), 0.0);
  double* v = vv.data();
  // Each scale takes its row's elements column by column as std::max(scale, |x|) does,
  // which passes over a NaN; four columns per pass over the scales, two rows per step.
  typedef int64_t v2i __attribute__((vector_size(16)));
  const v2i noSign = {INT64_MAX, INT64_MAX};
  const auto take = [&](v2d s, const double* c) {
    v2d x;
    std::memcpy(&x, c, 16);
    x = reinterpret_cast<v2d>(reinterpret_cast<v2i>(x) & noSign);
    return x > s ? x : s;
  };
  int32_t j = 0;
  for (; j + 4 <= n; j += 4) {
    const double *c0 = a + j * lda, *c1 = c0 + lda, *c2 = c1 + lda, *c3 = c2 + lda;
    int32_t i = 0;
    for (; i + 2 <= n; i += 2) {
      v2d s;
      std::memcpy(&s, v + i, 16);
      s = take(take(take(take(s, c0 + i), c1 + i), c2 + i), c3 + i);
      std::memcpy(v + i, &s, 16);
    }
    for (; i < n; ++i)
      v[i] = std::max(std::max(std::max(std::max(v[i], std::fabs(c0[i])), std::fabs(c1[i])), std::fabs(c2[i])),
                      std::fabs(c3[i]));
  }
  for (; j < n; ++j) {
    const double* cj = a + j * lda;
    for (int32_t i = 0; i < n; ++i) v[i] = std::max(v[i], std::fabs(cj[i]));
  }
  bool ok = true;
  for (int32_t i = 0; i < n; ++i) {
    if (vv[i] == 0.0)
      ok = false;
    else
      vv[i] = 1.0 / vv[i];
  }
  return ok;
}

}  // namespace

// ---------------------------------------------------------------- norms

double TMatrix::Norm(TNormType nt) const {
  switch (nt) {
    case TNormType::ntColwise: {
      double best = 0.0;
      for (int32_t c = 1; c <= FNCol; ++c) {
        const double* p = ColPtr(c);
        double s = 0.0;
        for (int32_t r = 0; r < FNRow; ++r) s += std::fabs(p[r]);
        best = std::max(best, s);
      }
      return best;
    }
    case TNormType::ntRowwise: {
      if (FNRow == 0 || FNCol == 0) return 0.0;
      std::vector<double> rs(static_cast<std::size_t>(FNRow), 0.0);
      for (int32_t c = 1; c <= FNCol; ++c) {
        const double* p = ColPtr(c);
        for (int32_t r = 0; r < FNRow; ++r) rs[r] += std::fabs(p[r]);
      }
      return *std::max_element(rs.begin(), rs.end());
    }
    case TNormType::ntSpectral: {
      if (FNCol == 0 || FNRow == 0) return 0.0;
      // The values of a wide matrix are its transpose's, which needs no n x n V.
      const bool wide = FNRow < FNCol;
      const int32_t m = wide ? FNCol : FNRow, n = wide ? FNRow : FNCol;
      std::vector<double> a;
      std::vector<double> v, w;
      TSvdOutcome r;
      try {
        if (wide) {
          a.resize(static_cast<std::size_t>(m) * n);
          for (int32_t i = 0; i < n; ++i)
            for (int32_t j = 0; j < m; ++j) a[static_cast<std::size_t>(i) * m + j] = FMat[i + j * FLd];
        } else {
          a.assign(FMat.begin(), FMat.begin() + static_cast<std::ptrdiff_t>(FLd) * n);
        }
        v.assign(static_cast<std::size_t>(n) * n, 0.0);
        w.assign(static_cast<std::size_t>(n), 0.0);
        r = SvdOnStore(a.data(), m, n, wide ? m : FLd, v.data(), n, w.data());
      } catch (const std::bad_alloc&) {
        Fail("not enough memory on heap");
      }
      if (r != TSvdOutcome::Done) throw EQYRMatrixError("near singular covariance matrix");
      double best = 0.0;
      for (double x : w) best = std::max(best, x);
      return best;
    }
    case TNormType::ntFrobenius: {
      double s = 0.0;
      for (int32_t c = 1; c <= FNCol; ++c) {
        const double* p = ColPtr(c);
        for (int32_t r = 0; r < FNRow; ++r) s += p[r] * p[r];
      }
      return std::sqrt(s);
    }
  }
  return 0.0;
}

// ---------------------------------------------------------------- LU, determinant

bool TMatrix::LUdecompositionP(TMatrix* MatL, TMatrix* MatU, int32_t& Parity) const {
  Parity = 1;
  if (FNCol != FNRow || !MatL || !MatU || MatL == MatU || MatL == this) return false;
  const int32_t n = FNCol;
  MatL->Resize(n, n);
  // Every element of L is written below; a listener still sees L cleared first.
  if (MatL->ChangeHeard()) MatL->Fill(0);
  MatU->Clone(this);
  if (n == 0) return true;
  // A failed decomposition leaves L cleared.
  const auto fail = [MatL] {
    if (!MatL->ChangeHeard()) MatL->Fill(0);
    return false;
  };
  std::vector<double> vv;
  if (!RowScales(MatU->FMat.data(), n, MatU->FLd, vv)) return fail();
  std::vector<int32_t> indx;
  const LUState st = LUCore(MatU->FMat.data(), n, MatU->FLd, vv, indx, Parity, false, false);
  if (st != LUState::Ok) return fail();
  // L takes the multipliers below the diagonal of the factored matrix, which keeps U; the
  // rows below each panel take their later exchanges as they are copied.
  std::vector<int32_t> rows;
  for (int32_t j = 0; j < n; ++j) {
    if (j % kLUBlock == 0) LaterRows(indx, j, n, rows);
    const int32_t first = std::min(n, j - j % kLUBlock + kLUBlock);
    double* u = MatU->ColPtr(j + 1);
    double* l = MatL->ColPtr(j + 1);
    std::fill(l, l + j, 0.0);
    l[j] = 1.0;
    std::copy(u + j + 1, u + first, l + j + 1);
    for (int32_t i = first; i < n; ++i) l[i] = u[rows[i - first]];
    std::fill(u + j + 1, u + n, 0.0);
  }
  MatL->Changed();
  MatU->Changed();
  return true;
}

bool TMatrix::LUdecomposition(TMatrix*& MatL, TMatrix*& MatU) const {
  int32_t parity;
  return LUdecompositionP(MatL, MatU, parity);
}

double TMatrix::Determinant() const {
  if (FNCol != FNRow || FNCol == 0) return 0.0;
  const int32_t n = FNCol;
  std::vector<double> a;
  try {
    a.assign(FMat.begin(), FMat.begin() + static_cast<std::ptrdiff_t>(FLd) * n);
  } catch (const std::bad_alloc&) {
    Fail("not enough memory on heap");
  }
  std::vector<double> vv;
  if (!RowScales(a.data(), n, FLd, vv)) return 0.0;
  std::vector<int32_t> indx;
  int32_t parity = 1;
  if (LUCore(a.data(), n, FLd, vv, indx, parity, false, false) != LUState::Ok) return 0.0;
  double d = parity;
  for (int32_t i = 0; i < n; ++i) d *= a[static_cast<std::size_t>(i) * FLd + i];
  return d;
}

// ---------------------------------------------------------------- Cholesky

bool TMatrix::CholeskyDecomp(TMatrix*& MatL) {
  if (FNCol != FNRow || !MatL || MatL == this) return false;
  const int32_t n = FNCol;
  bool result = true;
  // The factor is built in place in MatL's lower triangle and diagonal, a block of NB
  // columns at a time: the block first takes the products of all columns left of it (one
  // call of the product kernel for the block's rows from its diagonal down; what that
  // writes above the diagonal is put back from a small buffer, so that MatL's upper
  // triangle keeps what it held), then is factored by halves.  The factor's element
  // L(j, i), j > i, is finally also kept above the diagonal of this matrix, at row i,
  // column j.  No work array of the matrix's size is needed.
  MatL->Resize(n, n);
  std::vector<double> p(static_cast<std::size_t>(n), 0.0);
  const std::ptrdiff_t ld = MatL->FLd;
  double* l = MatL->FMat.data();
  // The diagonal and lower triangle of the input.
  for (int32_t i = 0; i < n; ++i) {
    const double* ai = ColPtr(i + 1);
    std::copy(ai + i, ai + n, l + i * ld + i);
  }
  auto L = [&](int32_t r, int32_t c) -> double& { return l[c * ld + r]; };  // 0-based
  constexpr int32_t NB = 64;
  alignas(64) double upper[NB * NB];  // the diagonal block's upper triangle, kept aside
  const TVectorOps& ops = VectorOps();
  // Columns j0..j1-1 (rows j0..n-1) -= L(those rows, k0..k1-1) L(j0..j1-1, k0..k1-1)^T in
  // place; the upper triangle of the diagonal block is kept aside and put back.  At most
  // NB columns.
  auto update = [&](int32_t j0, int32_t j1, int32_t k0, int32_t k1) {
    const int32_t nb = j1 - j0, kk = k1 - k0;
    for (int32_t j = 1; j < nb; ++j) std::copy(&L(j0, j0 + j), &L(j0 + j, j0 + j), upper + j * NB);
    Gemm(n - j0, nb, kk, &L(j0, k0), 1, ld, &L(j0, k0), ld, 1, &L(j0, j0), ld, true);
    for (int32_t j = 1; j < nb; ++j) std::copy(upper + j * NB, upper + j * NB + j, &L(j0, j0 + j));
  };
  // Factors columns i0..i1-1, which have taken the products of every column left of i0:
  // halves, the right one updated by the left one through the product kernel, down to 16
  // columns done one by one.  Every element takes its products in ascending order.
  auto factor = [&](auto& self, int32_t i0, int32_t i1) -> void {
    if (i1 - i0 > 16) {
      const int32_t mid = (i0 + i1) / 2;
      self(self, i0, mid);
      update(mid, i1, i0, mid);
      self(self, mid, i1);
      return;
    }
    for (int32_t i = i0; i < i1; ++i) {
      double* ci = &L(0, i);
      for (int32_t k = i0; k < i; ++k) ops.AxpySub(ci + i, &L(i, k), L(i, k), n - i);
      const double sum = ci[i];
      // Not positive definite, or a NaN or infinite element has reached the pivot.
      if (!(sum > 0.0 && sum < HUGE_VAL))
        result = false;
      else
        p[i] = std::sqrt(sum);
      if (p[i] != 0.0)
        ops.Divide(ci + i + 1, p[i], n - i - 1);
      else
        std::fill(ci + i + 1, ci + n, 0.0);
      ci[i] = p[i];
    }
  };
  for (int32_t i0 = 0; i0 < n; i0 += NB) {
    const int32_t i1 = std::min(n, i0 + NB);
    if (i0 > 0) update(i0, i1, 0, i0);
    factor(factor, i0, i1);
  }
  // L transposed above the diagonal of this matrix, in tiles so that both sides stay in
  // the cache.
  constexpr int32_t TB = 32;
  for (int32_t c0 = 0; c0 < n; c0 += TB)
    for (int32_t r0 = 0; r0 <= c0; r0 += TB)
      for (int32_t c = c0; c < std::min(n, c0 + TB); ++c) {
        double* dst = ColPtr(c + 1);
        for (int32_t r = r0; r < std::min(c, r0 + TB); ++r) dst[r] = L(c, r);
      }
  MatL->Changed();
  return result;
}

// ---------------------------------------------------------------- inversion

namespace {

// The forward and back substitutions of the inversion for RB = 8 right-hand sides at
// once: x (n rows of 8) holds the permuted unit vectors and receives the solutions; f is
// the row-major copy of the factors.  Every element takes its products in ascending k.
void SubstitutePortable(const std::vector<double>& f, std::vector<double>& x, int32_t n) {
  constexpr int32_t RB = 8;
  // Forward substitution with the unit lower factor, k ascending.
  for (int32_t i = 1; i < n; ++i) {
    const double* fi = f.data() + static_cast<std::size_t>(i) * n;
    v2d s0, s1, s2, s3;
    double* xi = x.data() + static_cast<std::size_t>(i) * RB;
    std::memcpy(&s0, xi, 16);
    std::memcpy(&s1, xi + 2, 16);
    std::memcpy(&s2, xi + 4, 16);
    std::memcpy(&s3, xi + 6, 16);
    for (int32_t k = 0; k < i; ++k) {
      const double l = fi[k];
      if (l == 0.0) continue;
      const v2d lv = v2d{l, l};
      v2d x0, x1, x2, x3;
      const double* xk = x.data() + static_cast<std::size_t>(k) * RB;
      std::memcpy(&x0, xk, 16);
      std::memcpy(&x1, xk + 2, 16);
      std::memcpy(&x2, xk + 4, 16);
      std::memcpy(&x3, xk + 6, 16);
      s0 -= lv * x0;
      s1 -= lv * x1;
      s2 -= lv * x2;
      s3 -= lv * x3;
    }
    std::memcpy(xi, &s0, 16);
    std::memcpy(xi + 2, &s1, 16);
    std::memcpy(xi + 4, &s2, 16);
    std::memcpy(xi + 6, &s3, 16);
  }
  // Back substitution with the upper factor, k ascending.
  for (int32_t i = n - 1; i >= 0; --i) {
    const double* fi = f.data() + static_cast<std::size_t>(i) * n;
    v2d s0, s1, s2, s3;
    double* xi = x.data() + static_cast<std::size_t>(i) * RB;
    std::memcpy(&s0, xi, 16);
    std::memcpy(&s1, xi + 2, 16);
    std::memcpy(&s2, xi + 4, 16);
    std::memcpy(&s3, xi + 6, 16);
    for (int32_t k = i + 1; k < n; ++k) {
      const v2d uv = v2d{fi[k], fi[k]};
      v2d x0, x1, x2, x3;
      const double* xk = x.data() + static_cast<std::size_t>(k) * RB;
      std::memcpy(&x0, xk, 16);
      std::memcpy(&x1, xk + 2, 16);
      std::memcpy(&x2, xk + 4, 16);
      std::memcpy(&x3, xk + 6, 16);
      s0 -= uv * x0;
      s1 -= uv * x1;
      s2 -= uv * x2;
      s3 -= uv * x3;
    }
    const v2d d = v2d{fi[i], fi[i]};
    s0 /= d;
    s1 /= d;
    s2 /= d;
    s3 /= d;
    std::memcpy(xi, &s0, 16);
    std::memcpy(xi + 2, &s1, 16);
    std::memcpy(xi + 4, &s2, 16);
    std::memcpy(xi + 6, &s3, 16);
  }
}

#if QYR_X86_KERNELS
// The same substitutions for 32 right-hand sides (four 8-double vectors per row of x),
// rounding each element exactly as SubstitutePortable does; four independent chains per
// step keep the adder busy.
QYR_TARGET("avx512f")
void Substitute512(const std::vector<double>& f, std::vector<double>& x, int32_t n) {
  constexpr int32_t RB = 32;
  double* xp = x.data();
  for (int32_t i = 1; i < n; ++i) {
    const double* fi = f.data() + static_cast<std::size_t>(i) * n;
    double* xi = xp + static_cast<std::size_t>(i) * RB;
    __m512d s0 = _mm512_loadu_pd(xi), s1 = _mm512_loadu_pd(xi + 8), s2 = _mm512_loadu_pd(xi + 16),
            s3 = _mm512_loadu_pd(xi + 24);
    for (int32_t k = 0; k < i; ++k) {
      const double l = fi[k];
      if (l == 0.0) continue;
      const __m512d lv = _mm512_set1_pd(l);
      const double* xk = xp + static_cast<std::size_t>(k) * RB;
      s0 = _mm512_sub_pd(s0, _mm512_mul_pd(lv, _mm512_loadu_pd(xk)));
      s1 = _mm512_sub_pd(s1, _mm512_mul_pd(lv, _mm512_loadu_pd(xk + 8)));
      s2 = _mm512_sub_pd(s2, _mm512_mul_pd(lv, _mm512_loadu_pd(xk + 16)));
      s3 = _mm512_sub_pd(s3, _mm512_mul_pd(lv, _mm512_loadu_pd(xk + 24)));
    }
    _mm512_storeu_pd(xi, s0);
    _mm512_storeu_pd(xi + 8, s1);
    _mm512_storeu_pd(xi + 16, s2);
    _mm512_storeu_pd(xi + 24, s3);
  }
  for (int32_t i = n - 1; i >= 0; --i) {
    const double* fi = f.data() + static_cast<std::size_t>(i) * n;
    double* xi = xp + static_cast<std::size_t>(i) * RB;
    __m512d s0 = _mm512_loadu_pd(xi), s1 = _mm512_loadu_pd(xi + 8), s2 = _mm512_loadu_pd(xi + 16),
            s3 = _mm512_loadu_pd(xi + 24);
    for (int32_t k = i + 1; k < n; ++k) {
      const __m512d uv = _mm512_set1_pd(fi[k]);
      const double* xk = xp + static_cast<std::size_t>(k) * RB;
      s0 = _mm512_sub_pd(s0, _mm512_mul_pd(uv, _mm512_loadu_pd(xk)));
      s1 = _mm512_sub_pd(s1, _mm512_mul_pd(uv, _mm512_loadu_pd(xk + 8)));
      s2 = _mm512_sub_pd(s2, _mm512_mul_pd(uv, _mm512_loadu_pd(xk + 16)));
      s3 = _mm512_sub_pd(s3, _mm512_mul_pd(uv, _mm512_loadu_pd(xk + 24)));
    }
    const __m512d d = _mm512_set1_pd(fi[i]);
    _mm512_storeu_pd(xi, _mm512_div_pd(s0, d));
    _mm512_storeu_pd(xi + 8, _mm512_div_pd(s1, d));
    _mm512_storeu_pd(xi + 16, _mm512_div_pd(s2, d));
    _mm512_storeu_pd(xi + 24, _mm512_div_pd(s3, d));
  }
}
#endif

// RB = 32 right-hand sides with the 512-bit vectors (Wide), else 8.
void Substitute(bool Wide, const std::vector<double>& f, std::vector<double>& x, int32_t n) {
#if QYR_X86_KERNELS
  if (Wide) {
    Substitute512(f, x, n);
    return;
  }
#else
  (void)Wide;
#endif
  SubstitutePortable(f, x, n);
}

}  // namespace

bool TMatrix::Invert() {
  if (FNCol != FNRow || FNCol == 0) return false;
  const int32_t n = FNCol;
  // The factors are built in a copy of the matrix (FLd = n here); once they are copied
  // row by row for the substitutions, that copy receives the inverse, which replaces the
  // elements only when it is complete.
  std::vector<double> a, vv;
  std::vector<int32_t> indx;
  try {
    a.assign(FMat.begin(), FMat.begin() + static_cast<std::ptrdiff_t>(FLd) * n);
    vv.reserve(static_cast<std::size_t>(n));
    indx.reserve(static_cast<std::size_t>(n));
  } catch (const std::bad_alloc&) {
    Fail("not enough memory on heap");
  }
  bool result = true;
  // Row scales, with an abort test before each row.
  vv.assign(static_cast<std::size_t>(n), 0.0);
  for (int32_t j = 0; j < n; ++j) {
    const double* cj = a.data() + static_cast<std::size_t>(j) * FLd;
    for (int32_t i = 0; i < n; ++i) vv[i] = std::max(vv[i], std::fabs(cj[i]));
  }
  for (int32_t i = 0; i < n; ++i) {
    if (AbortMathProc) {
      result = false;
      break;
    }
    if (vv[i] == 0.0)
      result = false;
    else
      vv[i] = 1.0 / vv[i];
  }
  if (result) {
    int32_t parity;
    if (LUCore(a.data(), n, FLd, vv, indx, parity, true) != LUState::Ok) result = false;
  }
  if (result) {
    // Row-major copies of the two factors make the substitutions walk rows contiguously.
    std::vector<double> f;
    try {
      f.resize(static_cast<std::size_t>(n) * n);
    } catch (const std::bad_alloc&) {
      Fail("not enough memory on heap");
    }
    // In tiles, so that both the reads and the writes stay in the cache.
    constexpr int32_t TB = 32;
    for (int32_t j0 = 0; j0 < n; j0 += TB)
      for (int32_t i0 = 0; i0 < n; i0 += TB)
        for (int32_t j = j0; j < std::min(n, j0 + TB); ++j)
          for (int32_t i = i0; i < std::min(n, i0 + TB); ++i)
            f[static_cast<std::size_t>(i) * n + j] = a[static_cast<std::size_t>(j) * FLd + i];
    // Right-hand sides solved together: 32 in four 512-bit vectors, else 8.
    const bool wide = dispatch::Has(dispatch::TCpuFeature::cfAVX512);
    const int32_t RB = wide ? 32 : 8;
    std::vector<double> x(static_cast<std::size_t>(n) * RB);
    for (int32_t j0 = 0; j0 < n && result; j0 += RB) {
      const int32_t nb = std::min(RB, n - j0);
      for (int32_t t = 0; t < nb; ++t)
        if (TickAbort()) {
          result = false;
          break;
        }
      if (!result) break;
      // x(:, t) := e(j0 + t), permuted as the elimination exchanged the rows.
      std::fill(x.begin(), x.end(), 0.0);
      for (int32_t t = 0; t < nb; ++t) x[static_cast<std::size_t>(j0 + t) * RB + t] = 1.0;
      for (int32_t i = 0; i < n; ++i) {
        const int32_t ip = indx[i];
        if (ip != i)
          for (int32_t t = 0; t < RB; ++t) std::swap(x[static_cast<std::size_t>(ip) * RB + t], x[static_cast<std::size_t>(i) * RB + t]);
      }
      Substitute(wide, f, x, n);
      for (int32_t t = 0; t < nb; ++t) {
        double* col = a.data() + static_cast<std::size_t>(j0 + t) * FLd;
        for (int32_t i = 0; i < n; ++i) col[i] = x[static_cast<std::size_t>(i) * RB + t];
      }
    }
  }
  if (result) FMat.swap(a);  // both hold n columns of FLd = n elements
  Changed();
  return result;
}

// ---------------------------------------------------------------- balancing

bool TMatrix::Balance() {
  if (FNCol != FNRow) return false;
  const int32_t n = FNCol;
  double cmax;
  do {
    cmax = 0.0;
    for (int32_t i = 1; i <= n; ++i) {
      double r = 0.0, c = 0.0;
      const double* ci = ColPtr(i);
      for (int32_t j = 1; j <= n; ++j)
        if (j != i) {
          r += std::fabs(FMat[Idx(j, i)]);
          c += std::fabs(ci[j - 1]);
        }
      // A row or column whose off-diagonal part is zero cannot be scaled against the other.
      if (c != 0.0 && r != 0.0) {
        const double f = std::sqrt(r / c);
        for (int32_t j = 1; j <= n; ++j)
          if (j != i) {
            FMat[Idx(j, i)] /= f;
            FMat[Idx(i, j)] *= f;
          }
        if (f > cmax) cmax = f;
      }
    }
  } while (cmax >= 1.05);
  return true;
}

// ---------------------------------------------------------------- products

namespace {
void NotifyPerElement(TMatrix* M, int64_t count) {
  if (M->ChangeHeard())
    for (int64_t i = 0; i < count; ++i) M->Changed();
}
}  // namespace

namespace {
// The three products of two matrices: A·B, A·Bᵀ or Aᵀ·B, written into MatRes.
enum class TProductKind { AB, ABt, AtB };

bool MatrixProduct(TMatrix* A, TMatrix* B, TMatrix* MatRes, TProductKind Kind) {
  if (!B || !MatRes) return false;
  const bool transA = Kind == TProductKind::AtB, transB = Kind == TProductKind::ABt;
  const int32_t inner = transA ? A->NrOfRows() : A->NrOfColumns();
  if (inner != (transB ? B->NrOfColumns() : B->NrOfRows())) return false;
  if (MatRes == A || MatRes == B) {
    // A result that is also an operand: computed aside, then taken over.
    TMatrix tmp(nullptr);
    const bool r = MatrixProduct(A, B, &tmp, Kind);
    MatRes->Clone(&tmp);
    return r;
  }
  return A->ProductInto(B, MatRes, transA, transB);
}
}  // namespace

bool TMatrix::ProductInto(TMatrix* MatB, TMatrix* MatRes, bool TransA, bool TransB) {
  const int32_t m = TransA ? FNCol : FNRow, n = TransA ? FNRow : FNCol;
  const int32_t p = TransB ? MatB->FNRow : MatB->FNCol;
  MatRes->Resize(p, m);
  // Element (i, k) of A lies at i * rowStride + k * colStride, and likewise for B.
  const int64_t aRow = TransA ? FLd : 1, aCol = TransA ? 1 : FLd;
  const int64_t bRow = TransB ? MatB->FLd : 1, bCol = TransB ? 1 : MatB->FLd;
  Gemm(m, p, n, FMat.data(), aRow, aCol, MatB->FMat.data(), bRow, bCol, MatRes->FMat.data(), MatRes->FLd, false);
  NotifyPerElement(MatRes, static_cast<int64_t>(m) * p);
  Changed();
  return true;
}

bool TMatrix::Multiply(TMatrix* MatB, TMatrix* MatRes) { return MatrixProduct(this, MatB, MatRes, TProductKind::AB); }

bool TMatrix::MultiplyTransposed(TMatrix* MatB, TMatrix* MatRes) {
  return MatrixProduct(this, MatB, MatRes, TProductKind::ABt);
}

bool TMatrix::TransposeAndMultiply(TMatrix* MatB, TMatrix* MatRes) {
  return MatrixProduct(this, MatB, MatRes, TProductKind::AtB);
}

bool TMatrix::EMult(TMatrix* MatB, TMatrix* MatRes) {
  if (!MatB || !MatRes || MatB->FNCol != FNCol || MatB->FNRow != FNRow) return false;
  MatRes->Resize(FNCol, FNRow);
  for (int32_t c = 1; c <= FNCol; ++c) {
    const double* a = ColPtr(c);
    const double* b = MatB->ColPtr(c);
    double* r = MatRes->ColPtr(c);
    for (int32_t i = 0; i < FNRow; ++i) r[i] = a[i] * b[i];
  }
  NotifyPerElement(MatRes, static_cast<int64_t>(FNCol) * FNRow);
  Changed();
  return true;
}

bool TMatrix::Square(TMatrix* MatRes, double Norm) {
  if (!MatRes) return false;
  const int32_t n = FNCol;
  MatRes->Resize(n, n);
  for (int32_t i = 1; i <= n; ++i) {
    if (AbortMathProc) return false;
    ProgressStep();
    const double* ci = ColPtr(i);
    for (int32_t j = i; j <= n; ++j) {
      const double* cj = ColPtr(j);
      double s = 0.0;
      for (int32_t r = 0; r < FNRow; ++r) s += ci[r] * cj[r];
      s /= Norm;
      MatRes->FMat[MatRes->Idx(i, j)] = s;
      MatRes->FMat[MatRes->Idx(j, i)] = s;
    }
  }
  return true;
}

bool TMatrix::Add(const TMatrix* MatB) {
  if (!MatB || MatB->FNCol != FNCol || MatB->FNRow != FNRow) return false;
  for (int32_t c = 1; c <= FNCol; ++c) {
    double* a = ColPtr(c);
    const double* b = MatB->ColPtr(c);
    for (int32_t r = 0; r < FNRow; ++r) a[r] += b[r];
  }
  Changed();
  return true;
}

bool TMatrix::Subtract(const TMatrix* MatB) {
  if (!MatB || MatB->FNCol != FNCol || MatB->FNRow != FNRow) return false;
  for (int32_t c = 1; c <= FNCol; ++c) {
    double* a = ColPtr(c);
    const double* b = MatB->ColPtr(c);
    for (int32_t r = 0; r < FNRow; ++r) a[r] -= b[r];
  }
  Changed();
  return true;
}

void TMatrix::SMult(double Scalar) {
  for (int32_t c = 1; c <= FNCol; ++c) {
    double* a = ColPtr(c);
    for (int32_t r = 0; r < FNRow; ++r) a[r] *= Scalar;
  }
  Changed();
}

void TMatrix::SAdd(double Scalar) {
  for (int32_t c = 1; c <= FNCol; ++c) {
    double* a = ColPtr(c);
    for (int32_t r = 0; r < FNRow; ++r) a[r] += Scalar;
  }
  Changed();
}

// ---------------------------------------------------------------- distances

double TMatrix::DistanceOfObjects(TDistMode Mode, int32_t obj1, int32_t obj2) const {
  const bool in1 = obj1 >= 1 && obj1 <= FNRow, in2 = obj2 >= 1 && obj2 <= FNRow;
  auto x = [&](int32_t c) { return in1 ? FMat[Idx(c, obj1)] : 0.0; };
  auto y = [&](int32_t c) { return in2 ? FMat[Idx(c, obj2)] : 0.0; };
  switch (Mode) {
    case TDistMode::dmJaccard:
    case TDistMode::dmDice: {
      // Both rows in units of the power of two of their largest magnitude, so that the
      // sums of products neither overflow nor underflow; the ratios do not change.
      const double scale = meanvarimpl::ScaleFor(
          std::max(meanvarimpl::MaxAbsOf(meanvarimpl::Run(FNCol, [&](std::ptrdiff_t k) { return x(k + 1); })),
                   meanvarimpl::MaxAbsOf(meanvarimpl::Run(FNCol, [&](std::ptrdiff_t k) { return y(k + 1); }))));
      double sxy = 0, sxx = 0, syy = 0;
      for (int32_t c = 1; c <= FNCol; ++c) {
        const double a = x(c) * scale, b = y(c) * scale;
        sxy += a * b;
        sxx += a * a;
        syy += b * b;
      }
      // Two rows of zeros are taken as identical.
      if (Mode == TDistMode::dmJaccard) {
        const double d = sxx + syy - sxy;
        return d == 0.0 ? 1.0 : sxy / d;
      }
      const double d = sxx + syy;
      return d == 0.0 ? 1.0 : 2 * sxy / d;
    }
    case TDistMode::dmManhattan: {
      double s = 0;
      for (int32_t c = 1; c <= FNCol; ++c) s += std::fabs(x(c) - y(c));
      return s;
    }
    case TDistMode::dmEuclid:
    case TDistMode::dmEuclidSqr: {
      const auto diff = [&](std::ptrdiff_t k) {
        const int32_t c = static_cast<int32_t>(k + 1);
        return x(c) - y(c);
      };
      return Mode == TDistMode::dmEuclid ? meanvarimpl::EuclideanNorm(FNCol, diff)
                                         : meanvarimpl::SquaredNorm(FNCol, diff);
    }
    case TDistMode::dmUserDef: {
      double d = 0.0;
      (void)RaiseEvent(this, OnCalcDistance, const_cast<TMatrix*>(this), obj1, obj2, d);
      return d;
    }
  }
  return 0.0;
}

int32_t TMatrix::CalcDistMat(TDistMode Mode, TMatrix* DMat) const {
  if (!DMat) return -2;
  int32_t result = 0;
  if (DMat->FNCol != DMat->FNRow) result = -1;
  if (DMat->FNCol != FNRow) result = -2;
  if (result != 0) return result;
  const int32_t n = FNRow;
  const bool fast =
      Mode != TDistMode::dmUserDef && Mode != TDistMode::dmJaccard && Mode != TDistMode::dmDice && !DMat->ChangeHeard();
  if (fast && n > 1) {
    // Rows as contiguous vectors: a row-major copy of the objects.
    const int32_t nc = FNCol;
    std::vector<double> rows(static_cast<std::size_t>(n) * nc);
    for (int32_t c = 0; c < nc; ++c) {
      const double* p = ColPtr(c + 1);
      for (int32_t r = 0; r < n; ++r) rows[static_cast<std::size_t>(r) * nc + c] = p[r];
    }
    double* d = DMat->FMat.data();
    const std::ptrdiff_t ld = DMat->FLd;
    for (int32_t i = 0; i < n; ++i) {
      const double* xi = rows.data() + static_cast<std::size_t>(i) * nc;
      d[i + i * ld] = 0.0;
      for (int32_t j = i + 1; j < n; ++j) {
        const double* xj = rows.data() + static_cast<std::size_t>(j) * nc;
        const double s = matimpl::RowDistance(Mode, xi, xj, nc);
        d[i + j * ld] = s;
        d[j + i * ld] = s;
      }
    }
    return 0;
  }
  // The distance handler and the result's handlers may free either matrix: the filling
  // then ends.  Where none is called this matrix is only read, so that several threads may
  // fill distances of it at once (the checks of its life are the one state they share).
  std::optional<TAlive> alive, dest;
  if ((Mode == TDistMode::dmUserDef && OnCalcDistance) || DMat->ChangeHeard()) {
    alive.emplace(this);
    dest.emplace(DMat);
  }
  auto gone = [&] { return alive && (alive->Gone() || dest->Gone()); };
  for (int32_t i = 1; i <= n - 1; ++i) {
    DMat->SetVal(i, i, 0.0);
    if (gone()) return -3;
    for (int32_t j = i + 1; j <= n; ++j) {
      const double d = DistanceOfObjects(Mode, i, j);
      if (gone()) return -3;
      DMat->SetVal(i, j, d);
      if (gone()) return -3;
      DMat->SetVal(j, i, d);
      if (gone()) return -3;
    }
  }
  DMat->SetVal(n, n, 0.0);
  return gone() ? -3 : 0;
}

}  // namespace qyr
