// The singular value decomposition behind SingValDecompose, TMatrix::Norm(ntSpectral) and
// the solvers: A = U diag(w) V^T by Householder bidiagonalisation, accumulation of the
// transformations and implicit-shift QR sweeps on the bidiagonal form; from 100 columns
// on, divide and conquer on the bidiagonal form instead of the sweeps.  A matrix with
// fewer rows than columns is decomposed through its transpose.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "internal/QYR_cpudispatch.h"
#include "math/QYR_matrix.h"
#include "math/internal/QYR_matrix_impl.h"

namespace qyr {

using namespace matimpl;

namespace {

// Hypotenuse without overflow or destructive underflow.
inline double Pythag(double a, double b) {
  a = std::fabs(a);
  b = std::fabs(b);
  if (a > b) {
    const double r = b / a;
    return a * std::sqrt(1.0 + r * r);
  }
  if (b == 0.0) return 0.0;
  const double r = a / b;
  return b * std::sqrt(1.0 + r * r);
}

inline double Sign(double a, double b) { return b >= 0.0 ? std::fabs(a) : -std::fabs(a); }

// ---------------------------------------------------------------- plane rotations
//
// The QR sweeps on the bidiagonal form need nothing from U and V: they only rotate pairs
// of their columns.  So the sweeps write their rotations into a log, and the log is
// applied to U and V in blocks of rows (TRotationLog::Apply) once it is full and at the
// end.  A block of rows of all the columns the log touches is copied into a small panel,
// which stays in the cache while every rotation of the log passes over it; along a sweep,
// the column that two successive rotations share stays in registers.  Each element
// still receives the same rotations in the same order, each one rounded as before
// (products rounded, then added; no fused multiply-add), so U and V come out the same as
// when every rotation was applied to whole columns at once, on every processor.

typedef double v8d __attribute__((vector_size(64)));
// These helpers are always inlined into the kernels, so no 512-bit vector is ever passed
// between functions built for different instruction sets.
#pragma GCC diagnostic ignored "-Wpsabi"

// One entry of the log: the columns p, q := p c + q s, q c - p s; q < 0: p := -p.  Flags
// (set by TRotationLog::Apply) tell the kernel which column comes from registers and
// which one stays there for the next entry.
struct TRotation {
  int32_t p, q;
  double c, s;
  uint32_t flags;
};
constexpr uint32_t kPInReg = 1, kQInReg = 2, kKeepP = 4, kKeepQ = 8;

inline __attribute__((always_inline)) v8d LoadV(const double* p) {
  v8d v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
inline __attribute__((always_inline)) void StoreV(double* p, const v8d& v) { std::memcpy(p, &v, sizeof v); }
// x in every lane, bit for bit (also -0).  Its bits are added to integer zeros: the
// compiler makes that one broadcast, where a list of eight x (or x - 0 in every lane)
// would be assembled in memory inside the kernels' loops.
typedef long long v8i __attribute__((vector_size(64)));
inline __attribute__((always_inline)) v8d Splat(double x) {
  long long bits;
  std::memcpy(&bits, &x, sizeof bits);
  return reinterpret_cast<v8d>(v8i{} + bits);
}

// One rotation of the columns pc and qc of a panel of 8 NV rows; F (flags) says where
// the columns come from and which result stays in R.
template <int NV, uint32_t F>
inline __attribute__((always_inline)) void RotateStep(v8d (&R)[NV], double* pc, double* qc, double cs, double sn) {
  const v8d c = Splat(cs), s = Splat(sn);
#pragma GCC unroll 8
  for (int k = 0; k < NV; ++k) {
    const v8d y = (F & kPInReg) ? R[k] : LoadV(pc + 8 * k);
    const v8d z = (F & kQInReg) ? R[k] : LoadV(qc + 8 * k);
    const v8d np = y * c + z * s, nq = z * c - y * s;
    if (F & kKeepP)
      R[k] = np;
    else
      StoreV(pc + 8 * k, np);
    if (F & kKeepQ)
      R[k] = nq;
    else
      StoreV(qc + 8 * k, nq);
  }
}

// Applies the log to a panel of 8 NV rows (column j at panel + j 8 NV).  Written with
// generic vectors: each target below compiles it with its own registers; the lanes, and
// so the roundings, are the same everywhere.
template <int NV>
inline __attribute__((always_inline)) void RotatePanel(double* panel, const TRotation* log, std::size_t count) {
  constexpr std::ptrdiff_t H = 8 * NV;
  v8d R[NV] = {};
  for (std::size_t t = 0; t < count; ++t) {
    const TRotation& e = log[t];
    double* pc = panel + e.p * H;
    if (e.q < 0) {
#pragma GCC unroll 8
      for (int k = 0; k < NV; ++k) StoreV(pc + 8 * k, -LoadV(pc + 8 * k));
      continue;
    }
    double* qc = panel + e.q * H;
    switch (e.flags) {
      // Along a sweep: the second column goes on to the next rotation.
      case kPInReg | kKeepQ: RotateStep<NV, kPInReg | kKeepQ>(R, pc, qc, e.c, e.s); break;
      case kKeepQ: RotateStep<NV, kKeepQ>(R, pc, qc, e.c, e.s); break;
      case kPInReg: RotateStep<NV, kPInReg>(R, pc, qc, e.c, e.s); break;
      // Cancellation: the first column goes on.
      case kPInReg | kKeepP: RotateStep<NV, kPInReg | kKeepP>(R, pc, qc, e.c, e.s); break;
      case kKeepP: RotateStep<NV, kKeepP>(R, pc, qc, e.c, e.s); break;
      case kQInReg: RotateStep<NV, kQInReg>(R, pc, qc, e.c, e.s); break;
      case kQInReg | kKeepP: RotateStep<NV, kQInReg | kKeepP>(R, pc, qc, e.c, e.s); break;
      case kQInReg | kKeepQ: RotateStep<NV, kQInReg | kKeepQ>(R, pc, qc, e.c, e.s); break;
      default: RotateStep<NV, 0>(R, pc, qc, e.c, e.s); break;
    }
  }
}

// Rows r0.. (h of them, at most 8 NV) of the columns 0..cols-1 of x are copied into the
// panel (rows beyond h cleared), take the log and are copied back.
template <int NV>
inline __attribute__((always_inline)) void RotateRows(double* panel, double* x, std::ptrdiff_t ld,
                                                      std::ptrdiff_t cols, int32_t h, const TRotation* log,
                                                      std::size_t count) {
  constexpr int32_t H = 8 * NV;
  for (std::ptrdiff_t j = 0; j < cols; ++j) {
    const double* src = x + j * ld;
    double* dst = panel + j * H;
    if (h == H) {
#pragma GCC unroll 8
      for (int k = 0; k < NV; ++k) StoreV(dst + 8 * k, LoadV(src + 8 * k));
    } else {
      for (int32_t k = 0; k < H; ++k) dst[k] = k < h ? src[k] : 0.0;
    }
  }
  RotatePanel<NV>(panel, log, count);
  for (std::ptrdiff_t j = 0; j < cols; ++j) {
    const double* src = panel + j * H;
    double* dst = x + j * ld;
    if (h == H) {
#pragma GCC unroll 8
      for (int k = 0; k < NV; ++k) StoreV(dst + 8 * k, LoadV(src + 8 * k));
    } else {
      for (int32_t k = 0; k < h; ++k) dst[k] = src[k];
    }
  }
}

using TRotateKernel = void (*)(double* panel, double* x, std::ptrdiff_t ld, std::ptrdiff_t cols, int32_t h,
                               const TRotation* log, std::size_t count);
struct TRotateKernelInfo {
  int Rows;  // rows of the panel
  TRotateKernel Run;
};

void RotatePortable(double* panel, double* x, std::ptrdiff_t ld, std::ptrdiff_t cols, int32_t h,
                    const TRotation* log, std::size_t count) {
  RotateRows<1>(panel, x, ld, cols, h, log, count);
}
#if QYR_X86_KERNELS
QYR_TARGET("avx2")
void RotateAvx2(double* panel, double* x, std::ptrdiff_t ld, std::ptrdiff_t cols, int32_t h, const TRotation* log,
                std::size_t count) {
  RotateRows<2>(panel, x, ld, cols, h, log, count);
}
QYR_TARGET("avx512f")
void RotateAvx512(double* panel, double* x, std::ptrdiff_t ld, std::ptrdiff_t cols, int32_t h,
                  const TRotation* log, std::size_t count) {
  RotateRows<4>(panel, x, ld, cols, h, log, count);
}
#endif

TRotateKernelInfo ChooseRotateKernel() {
#if QYR_X86_KERNELS
  if (dispatch::Has(dispatch::TCpuFeature::cfAVX512)) return {32, RotateAvx512};
  if (dispatch::Has(dispatch::TCpuFeature::cfAVX2)) return {16, RotateAvx2};
#endif
  return {8, RotatePortable};
}

// The rotations of the sweeps of one matrix (U or V), waiting to be applied to its
// columns.
class TRotationLog {
 public:
  static constexpr std::size_t Capacity = 8192;

  TRotationLog(double* x, int32_t rows, std::ptrdiff_t ld) : FX(x), FRows(rows), FLd(ld) { FLog.reserve(Capacity); }

  // Columns p and q (0-based) := p c + q s, q c - p s.
  void Rotate(int32_t p, int32_t q, double c, double s) {
    FLog.push_back({p, q, c, s, 0});
    if (FLog.size() == Capacity) Apply();
  }
  // Column p := -p.
  void Negate(int32_t p) {
    FLog.push_back({p, -1, 0.0, 0.0, 0});
    if (FLog.size() == Capacity) Apply();
  }

  // Applies the logged rotations to the matrix and empties the log.
  void Apply() {
    if (FLog.empty()) return;
    int32_t lo = FLog[0].p, hi = FLog[0].p;
    for (const TRotation& e : FLog) {
      lo = std::min({lo, e.p, e.q < 0 ? e.p : e.q});
      hi = std::max({hi, e.p, e.q});
    }
    // Column indices relative to the panel, and which column a rotation leaves in
    // registers: the one the next rotation takes (a column held in registers is always
    // taken by the very next entry).
    const std::size_t count = FLog.size();
    for (std::size_t t = 0; t < count; ++t) {
      TRotation& e = FLog[t];
      e.p -= lo;
      if (e.q >= 0) e.q -= lo;
    }
    for (std::size_t t = 0; t < count; ++t) {
      TRotation& e = FLog[t];
      e.flags &= kPInReg | kQInReg;
      if (e.q < 0 || t + 1 == count) continue;
      TRotation& next = FLog[t + 1];
      if (next.q < 0) continue;
      if (next.p == e.q || next.q == e.q) {
        e.flags |= kKeepQ;
        next.flags |= next.p == e.q ? kPInReg : kQInReg;
      } else if (next.p == e.p || next.q == e.p) {
        e.flags |= kKeepP;
        next.flags |= next.p == e.p ? kPInReg : kQInReg;
      }
    }
    const TRotateKernelInfo K = ChooseRotateKernel();
    const std::ptrdiff_t H = K.Rows, cols = hi - lo + 1;
    FPanel.resize(static_cast<std::size_t>(H * cols));
    for (int32_t r0 = 0; r0 < FRows; r0 += K.Rows)
      K.Run(FPanel.data(), FX + lo * FLd + r0, FLd, cols, std::min(K.Rows, FRows - r0), FLog.data(), count);
    FLog.clear();
  }

 private:
  double* FX;
  int32_t FRows;
  std::ptrdiff_t FLd;
  std::vector<TRotation> FLog;
  std::vector<double> FPanel;
};

// ---------------------------------------------------------------- reflector kernels
//
// The Householder steps spend their time in three loops over columns, run through the
// dispatch point with the same generic-vector code as the rotations: the roundings are
// the same on every processor.  A dot product keeps sixteen partial sums (element k goes
// to sum k mod 16), sums k and k + 8 are added, then the eight results pairwise; the other
// loops round each element as the plain loop does (product rounded, then added).

// Sum of x[k] y[k], k < n, in the fixed order described above.
inline __attribute__((always_inline)) double Reduce16(const v8d& acc0, const v8d& acc1) {
  double lane[8];
  StoreV(lane, acc0 + acc1);
  return ((lane[0] + lane[4]) + (lane[2] + lane[6])) + ((lane[1] + lane[5]) + (lane[3] + lane[7]));
}

inline __attribute__((always_inline)) double Dot16(const double* x, const double* y, std::ptrdiff_t n) {
  v8d acc0 = {}, acc1 = {};
  std::ptrdiff_t k = 0;
  for (; k + 16 <= n; k += 16) {
    acc0 += LoadV(x + k) * LoadV(y + k);
    acc1 += LoadV(x + k + 8) * LoadV(y + k + 8);
  }
  if (k < n) {
    double tx[16] = {}, ty[16] = {};
    for (std::ptrdiff_t t = 0; t < n - k; ++t) {
      tx[t] = x[k + t];
      ty[t] = y[k + t];
    }
    acc0 += LoadV(tx) * LoadV(ty);
    acc1 += LoadV(tx + 8) * LoadV(ty + 8);
  }
  return Reduce16(acc0, acc1);
}

// Dot16 of x with y1 and with y2 (each rounded as Dot16 rounds it), reading x once.
inline __attribute__((always_inline)) void Dot16x2(const double* x, const double* y1, const double* y2,
                                                   std::ptrdiff_t n, double& s1, double& s2) {
  v8d a0 = {}, a1 = {}, b0 = {}, b1 = {};
  std::ptrdiff_t k = 0;
  for (; k + 16 <= n; k += 16) {
    const v8d x0 = LoadV(x + k), x1 = LoadV(x + k + 8);
    a0 += x0 * LoadV(y1 + k);
    a1 += x1 * LoadV(y1 + k + 8);
    b0 += x0 * LoadV(y2 + k);
    b1 += x1 * LoadV(y2 + k + 8);
  }
  if (k < n) {
    double tx[16] = {}, t1[16] = {}, t2[16] = {};
    for (std::ptrdiff_t t = 0; t < n - k; ++t) {
      tx[t] = x[k + t];
      t1[t] = y1[k + t];
      t2[t] = y2[k + t];
    }
    a0 += LoadV(tx) * LoadV(t1);
    a1 += LoadV(tx + 8) * LoadV(t1 + 8);
    b0 += LoadV(tx) * LoadV(t2);
    b1 += LoadV(tx + 8) * LoadV(t2 + 8);
  }
  s1 = Reduce16(a0, a1);
  s2 = Reduce16(b0, b1);
}

// y[k] += x[k] f, k < n.
inline __attribute__((always_inline)) void Axpy8(double* y, const double* x, double f, std::ptrdiff_t n) {
  const v8d fv = Splat(f);
  std::ptrdiff_t k = 0;
  for (; k + 8 <= n; k += 8) StoreV(y + k, LoadV(y + k) + LoadV(x + k) * fv);
  for (; k < n; ++k) y[k] += x[k] * f;
}

// y1[k] += x[k] f1 and y2[k] += x[k] f2, k < n, each rounded as Axpy8 rounds it.
inline __attribute__((always_inline)) void Axpy8x2(double* y1, double* y2, const double* x, double f1, double f2,
                                                   std::ptrdiff_t n) {
  const v8d fv1 = Splat(f1), fv2 = Splat(f2);
  std::ptrdiff_t k = 0;
  for (; k + 8 <= n; k += 8) {
    const v8d xv = LoadV(x + k);
    StoreV(y1 + k, LoadV(y1 + k) + xv * fv1);
    StoreV(y2 + k, LoadV(y2 + k) + xv * fv2);
  }
  for (; k < n; ++k) {
    y1[k] += x[k] * f1;
    y2[k] += x[k] * f2;
  }
}

// A Householder transformation as the steps apply it to a column c: s := the dot product
// of xd (nd elements) with c[offd...]; f := (s / div) mul; c[offa + k] += f xa[k], k < na.
struct TReflector {
  const double* xd;
  std::ptrdiff_t offd, nd;
  const double* xa;
  std::ptrdiff_t offa, na;
  double div, mul;
};

// Each of the columns base + j ld (j < ncols) takes the reflectors 0..count-1 in turn.
inline __attribute__((always_inline)) void ReflectColumnsT(double* base, std::ptrdiff_t ld, int32_t ncols,
                                                           const TReflector* refl, int32_t count) {
  int32_t j = 0;
  // Two columns at a time, so that the reflectors' vectors are read once for both.
  for (; j + 2 <= ncols; j += 2) {
    double* c1 = base + j * ld;
    double* c2 = c1 + ld;
    for (int32_t r = 0; r < count; ++r) {
      const TReflector& h = refl[r];
      double s1, s2;
      Dot16x2(h.xd, c1 + h.offd, c2 + h.offd, h.nd, s1, s2);
      Axpy8x2(c1 + h.offa, c2 + h.offa, h.xa, (s1 / h.div) * h.mul, (s2 / h.div) * h.mul, h.na);
    }
  }
  for (; j < ncols; ++j) {
    double* c = base + j * ld;
    for (int32_t r = 0; r < count; ++r) {
      const TReflector& h = refl[r];
      const double f = (Dot16(h.xd, c + h.offd, h.nd) / h.div) * h.mul;
      Axpy8(c + h.offa, h.xa, f, h.na);
    }
  }
}

// Each of the columns c = base + j ld (j < ncols) takes c[soff + k] += x[k] r[j] (k < sn),
// then the reflector h: the update of the rows of one step fused with the reflection of
// the columns of the next, in one pass.
inline __attribute__((always_inline)) void ScatterReflectT(double* base, std::ptrdiff_t ld, int32_t ncols,
                                                           const double* r, const double* x, std::ptrdiff_t soff,
                                                           std::ptrdiff_t sn, const TReflector& h) {
  for (int32_t j = 0; j < ncols; ++j) {
    double* c = base + j * ld;
    Axpy8(c + soff, x, r[j], sn);
    const double f = (Dot16(h.xd, c + h.offd, h.nd) / h.div) * h.mul;
    Axpy8(c + h.offa, h.xa, f, h.na);
  }
}

// y[k] += sum over the columns j < ncols of (base + j ld)[k] w[j ws], j ascending, k < n.
inline __attribute__((always_inline)) void GatherColumnsT(double* y, const double* base, std::ptrdiff_t ld,
                                                          int32_t ncols, const double* w, std::ptrdiff_t ws,
                                                          std::ptrdiff_t n) {
  for (int32_t j = 0; j < ncols; ++j) Axpy8(y, base + j * ld, w[j * ws], n);
}

// (base + j ld)[k] += x[k] r[j], j < ncols, k < n.
inline __attribute__((always_inline)) void ScatterColumnsT(double* base, std::ptrdiff_t ld, int32_t ncols,
                                                           const double* r, const double* x, std::ptrdiff_t n) {
  for (int32_t j = 0; j < ncols; ++j) Axpy8(base + j * ld, x, r[j], n);
}

struct TReflectKernels {
  void (*ReflectColumns)(double* base, std::ptrdiff_t ld, int32_t ncols, const TReflector* refl, int32_t count);
  void (*GatherColumns)(double* y, const double* base, std::ptrdiff_t ld, int32_t ncols, const double* w,
                        std::ptrdiff_t ws, std::ptrdiff_t n);
  void (*ScatterColumns)(double* base, std::ptrdiff_t ld, int32_t ncols, const double* r, const double* x,
                         std::ptrdiff_t n);
  void (*ScatterReflect)(double* base, std::ptrdiff_t ld, int32_t ncols, const double* r, const double* x,
                         std::ptrdiff_t soff, std::ptrdiff_t sn, const TReflector& h);
};

#define QYR_SVD_REFLECT_KERNELS(Prefix, Target)                                                              \
  Target void Prefix##Reflect(double* base, std::ptrdiff_t ld, int32_t ncols, const TReflector* refl,        \
                              int32_t count) {                                                               \
    ReflectColumnsT(base, ld, ncols, refl, count);                                                           \
  }                                                                                                          \
  Target void Prefix##Gather(double* y, const double* base, std::ptrdiff_t ld, int32_t ncols, const double* w, \
                             std::ptrdiff_t ws, std::ptrdiff_t n) {                                          \
    GatherColumnsT(y, base, ld, ncols, w, ws, n);                                                            \
  }                                                                                                          \
  Target void Prefix##Scatter(double* base, std::ptrdiff_t ld, int32_t ncols, const double* r, const double* x, \
                              std::ptrdiff_t n) {                                                            \
    ScatterColumnsT(base, ld, ncols, r, x, n);                                                               \
  }                                                                                                          \
  Target void Prefix##ScatterReflect(double* base, std::ptrdiff_t ld, int32_t ncols, const double* r,         \
                                     const double* x, std::ptrdiff_t soff, std::ptrdiff_t sn,                 \
                                     const TReflector& h) {                                                   \
    ScatterReflectT(base, ld, ncols, r, x, soff, sn, h);                                                     \
  }                                                                                                          \
  constexpr TReflectKernels k##Prefix##Reflect{Prefix##Reflect, Prefix##Gather, Prefix##Scatter,             \
                                               Prefix##ScatterReflect};

QYR_SVD_REFLECT_KERNELS(Portable, )
#if QYR_X86_KERNELS
QYR_SVD_REFLECT_KERNELS(Avx2, QYR_TARGET("avx2"))
QYR_SVD_REFLECT_KERNELS(Avx512, QYR_TARGET("avx512f"))
#endif
#undef QYR_SVD_REFLECT_KERNELS

const TReflectKernels& ChooseReflectKernels() {
#if QYR_X86_KERNELS
  if (dispatch::Has(dispatch::TCpuFeature::cfAVX512)) return kAvx512Reflect;
  if (dispatch::Has(dispatch::TCpuFeature::cfAVX2)) return kAvx2Reflect;
#endif
  return kPortableReflect;
}

// ---------------------------------------------------------------- divide and conquer
//
// Large matrices take the singular vectors of the bidiagonal form by divide and conquer
// instead of the QR sweeps, whose rotations of U and V grow with n^3.  A block of r rows
// and c = r or r + 1 columns of the bidiagonal form (d on the diagonal, e above it) is
// split at its middle row k: the rows above (k x (k + 1)) and below are solved in turn,
// and their vectors turn the block into a matrix whose first row z is full and whose
// other rows hold the two halves' singular values on the diagonal.  Its singular values
// are the roots of the secular equation 1 + sum z_j^2 / (d_j^2 - s^2) = 0; its vectors
// follow from the roots, and the halves' vectors take them through the product kernel.
// Values that are close together, or whose z is negligible, are deflated first.  The
// vectors are computed from a z recomputed from the roots, so that they are orthogonal
// even when roots lie close together.

// A root s of the secular equation, as s^2 = d[Org]^2 + Mu from the nearer pole d[Org].
struct TSecularRoot {
  int32_t Org;
  double Mu;
};

// Root i of 1 + sum w_j / (d_j^2 - s^2) = 0 (K poles 0 = d_0 < d_1 < ...; w_j > 0): it lies
// between d_i and d_(i+1), above d_(K-1) for i = K - 1.  The iteration works in Mu
// relative to the nearer pole, so that the differences d_j^2 - s^2 keep their digits; each
// step fits one pole to the sums on either side of the root (value and slope) and solves
// the resulting quadratic, falling back to bisection of the bracket when that leaves it.
TSecularRoot SecularRoot(const double* d, const double* w, int32_t K, int32_t i, double wsum) {
  constexpr double eps = 0x1p-53;
  int32_t org = i;
  double g = 0, psi = 0, dpsi = 0, phi = 0, dphi = 0;
  auto Eval = [&](double mu) {
    psi = dpsi = phi = dphi = 0;
    const double dor = d[org];
    for (int32_t j = 0; j <= i; ++j) {
      const double den = (d[j] - dor) * (d[j] + dor) - mu;
      const double t = w[j] / den;
      psi += t;
      dpsi += t / den;
    }
    for (int32_t j = i + 1; j < K; ++j) {
      const double den = (d[j] - dor) * (d[j] + dor) - mu;
      const double t = w[j] / den;
      phi += t;
      dphi += t / den;
    }
    g = 1.0 + psi + phi;
  };
  double lo, hi, mu;
  if (i == K - 1) {
    lo = 0.0;
    hi = wsum;
    mu = wsum / 2;
  } else {
    const double sm = (d[i] + d[i + 1]) / 2;
    mu = (sm - d[i]) * (sm + d[i]);
    Eval(mu);
    if (g >= 0.0) {
      lo = 0.0;
      hi = mu;
    } else {
      org = i + 1;
      mu = (sm - d[i + 1]) * (sm + d[i + 1]);
      lo = mu;
      hi = 0.0;
    }
  }
  const int32_t other = org == i ? i + 1 : i;
  const double pOther = i == K - 1 ? 0.0 : (d[other] - d[org]) * (d[other] + d[org]);
  const double pL = org == i ? 0.0 : pOther, pR = org == i ? pOther : 0.0;
  for (int iter = 0; iter < 200; ++iter) {
    Eval(mu);
    if (g == 0.0) break;
    const double bound = eps * (8.0 * (1.0 + std::fabs(psi) + std::fabs(phi)) + std::fabs(mu) * (dpsi + dphi));
    if (std::fabs(g) <= bound) break;
    if (g < 0.0)
      lo = mu;
    else
      hi = mu;
    if (hi - lo <= 2.0 * eps * std::max(std::fabs(lo), std::fabs(hi))) break;
    // One pole for each side: psi ~ aL + bL / (pL - x), phi ~ aR + bR / (pR - x).
    const double dL = pL - mu, bL = dpsi * dL * dL, aL = psi - dpsi * dL;
    double next;
    if (i == K - 1) {
      const double c0 = 1.0 + aL;
      next = c0 > 0.0 ? bL / c0 : lo;
    } else {
      const double dR = pR - mu, bR = dphi * dR * dR, aR = phi - dphi * dR;
      const double c0 = 1.0 + aL + aR;
      // u = |x - origin| solves cq u^2 - q u + b0 D = 0 (cq = s c0, q = cq D + b0 + b1).
      const double s = org == i ? 1.0 : -1.0, b0 = org == i ? bL : bR, b1 = org == i ? bR : bL;
      const double D = std::fabs(pOther), cq = s * c0, q = cq * D + b0 + b1;
      // The root in (0, D), without cancellation (q < 0 only when cq < 0).
      const double sq = std::sqrt(std::max(0.0, q * q - 4.0 * cq * b0 * D));
      const double uu = q >= 0.0 ? 2.0 * b0 * D / (q + sq) : (q - sq) / (2.0 * cq);
      next = std::isfinite(uu) ? s * uu : lo;
    }
    if (!(next > lo && next < hi)) next = lo + (hi - lo) / 2;
    if (std::fabs(next - mu) <= 2.0 * eps * std::fabs(mu)) {
      mu = next;
      break;
    }
    mu = next;
  }
  return {org, mu};
}

// The work of one decomposition by divide and conquer, with work arrays for blocks of up
// to n rows, allocated once.
class TBidiagDc {
 public:
  // work: two arrays of n x n elements for blocks of up to n rows.
  TBidiagDc(int32_t n, double* work) : FUb(work), FUs(work + static_cast<std::size_t>(n) * n) {}

  // A work array of n x n elements, free between calls of Solve.
  double* Work() { return FUb; }

  // B (r x c, c = r or r + 1; d on the diagonal, e[i] at row i, column i + 1) =
  // U [diag(s) 0] V^T, U at u (r x r), V at v (c x c), both zero on entry; the null vector
  // of a block with c = r + 1 is the last column of V.  False when aborted.
  bool Solve(int32_t r, int32_t c, const double* d, const double* e, double* u, std::ptrdiff_t ldu, double* v,
             std::ptrdiff_t ldv, double* s) {
    if (r == 0) {
      if (c == 1) v[0] = 1.0;
      return true;
    }
    if (TickAbort()) return false;
    const int32_t k = r / 2, rb = r - k - 1, cb = c - k - 1;
    if (!Solve(k, k + 1, d, e, u, ldu, v, ldv, s)) return false;
    if (cb > 0 && !Solve(rb, cb, d + k + 1, e + k + 1, u + (k + 1) * (1 + ldu), ldu, v + (k + 1) * (1 + ldv), ldv,
                         s + k + 1))
      return false;
    Merge(r, c, k, d[k], k + 1 < c ? e[k] : 0.0, u, ldu, v, ldv, s);
    return true;
  }

 private:
  double* const FUb;  // gathered vectors
  double* const FUs;  // small matrix

  // A rotation of the columns p and q of the gathered vectors: q := c q + s p,
  // p := c p - s q (of U too when UAlso).
  struct TDeflation {
    int32_t p, q;
    double c, s;
    bool UAlso;
  };

  static void RotateColumns(double* x, std::size_t len, int32_t p, int32_t q, double cg, double sg) {
    double* xp = x + static_cast<std::size_t>(p) * len;
    double* xq = x + static_cast<std::size_t>(q) * len;
    for (std::size_t i = 0; i < len; ++i) {
      const double a = xp[i], b = xq[i];
      xq[i] = cg * b + sg * a;
      xp[i] = cg * a - sg * b;
    }
  }

  // Positions of the gathered columns: the kept entries with rows in the upper half only
  // (mask 1), in both (3), in the lower half only (2), then the deflated entries in turn.
  // n1 and n2 count the kept columns of masks 1 and 2.
  static void Positions(const std::vector<int32_t>& kept, const std::vector<int32_t>& defl,
                        const std::vector<uint8_t>& mask, std::vector<int32_t>& pos, int32_t& n1, int32_t& n2) {
    int32_t at = 0;
    for (uint8_t m : {uint8_t(1), uint8_t(3), uint8_t(2)})
      for (int32_t t : kept)
        if (mask[t] == m) pos[t] = at++;
    for (int32_t t : defl) pos[t] = at++;
    n1 = n2 = 0;
    for (int32_t t : kept) {
      n1 += mask[t] == 1;
      n2 += mask[t] == 2;
    }
  }

  // Columns 0..K-1 of x (rows rows, ld) := the gathered columns xb (len apart) times the
  // small matrix sm (K x K, rows in the gathered order); the upper rows (< top) from the
  // columns with upper rows, the lower from those with lower rows.
  static void Combine(const double* xb, std::size_t len, const double* sm, int32_t K, int32_t n1, int32_t n2,
                      int32_t top, int32_t rows, double* x, std::ptrdiff_t ld) {
    const std::ptrdiff_t L = static_cast<std::ptrdiff_t>(len);
    Gemm(top, K, K - n2, xb, 1, L, sm, 1, K, x, ld, false);
    if (rows > top) Gemm(rows - top, K, K - n1, xb + top + n1 * L, 1, L, sm + n1, 1, K, x + top, ld, false);
  }

  void Merge(int32_t r, int32_t c, int32_t k, double alpha, double beta, double* u, std::ptrdiff_t ldu, double* v,
             std::ptrdiff_t ldv, double* s) {
    constexpr double eps = 0x1p-53;
    const bool bottomNull = c > r;  // then the lower half has a null vector too
    const std::size_t R = static_cast<std::size_t>(r), C = static_cast<std::size_t>(c);
    // Entries 1..r-1 of the merged problem: the halves' values with their z (row k of B
    // times the halves' V) and the column of u and v they come from, ascending.
    std::vector<int32_t> src(R), order(R);
    std::vector<double> dv(R), zv(R);
    for (int32_t j = 0; j < k; ++j) {
      src[j + 1] = j;
      dv[j + 1] = s[j];
      zv[j + 1] = alpha * v[k + j * ldv];
    }
    for (int32_t j = k + 1; j < r; ++j) {
      src[j] = j;
      dv[j] = s[j];
      zv[j] = beta * v[(k + 1) + j * ldv];
    }
    for (int32_t t = 0; t < r; ++t) order[t] = t;
    // Ascending, ties by position; a NaN (which finite input does not produce) sorts last,
    // so that the comparison stays an ordering.
    const auto key = [&](int32_t t) { return std::isnan(dv[t]) ? HUGE_VAL : dv[t]; };
    std::sort(order.begin() + 1, order.end(),
              [&](int32_t a, int32_t b) { return key(a) < key(b) || (key(a) == key(b) && a < b); });
    // Entry 0: row k of U, and the halves' null vectors combined (the other combination is
    // the new null vector when c = r + 1).
    const double za = alpha * v[k + k * ldv], zb = bottomNull ? beta * v[(k + 1) + (c - 1) * ldv] : 0.0;
    const double z0 = std::hypot(za, zb);
    const double cr = z0 == 0.0 ? 1.0 : za / z0, sr = z0 == 0.0 ? 0.0 : zb / z0;
    std::vector<double> D(R), Z(R);
    std::vector<uint8_t> um(R), vm(R);
    double scale = std::max(std::fabs(alpha), std::fabs(beta));
    for (int32_t t = 1; t < r; ++t) {
      D[t] = dv[order[t]];
      Z[t] = zv[order[t]];
      um[t] = vm[t] = src[order[t]] < k ? 1 : 2;
      scale = std::max(scale, D[t]);
    }
    um[0] = 1;
    vm[0] = bottomNull ? 3 : 1;
    // Scaled to 1, so that the products of the roots neither overflow nor underflow; a
    // zero block deflates entirely, with tolerance 0.
    const double tol = scale == 0.0 ? 0.0 : 8.0 * eps;
    if (scale == 0.0) scale = 1.0;
    D[0] = 0.0;
    Z[0] = z0 / scale;
    for (int32_t t = 1; t < r; ++t) {
      D[t] /= scale;
      Z[t] /= scale;
    }
    // Deflation: an entry with a negligible z keeps its value and vectors; of two values
    // within the tolerance, a rotation moves the z of the first into the second, and the
    // first keeps its value.  A value within the tolerance of 0 gives its z to entry 0.
    std::vector<int32_t> kept{0}, defl;
    std::vector<TDeflation> rots;
    for (int32_t t = 1; t < r; ++t) {
      if (std::fabs(Z[t]) <= tol) {
        defl.push_back(t);
        continue;
      }
      const int32_t p = kept.back();
      if (D[t] - D[p] > tol) {
        kept.push_back(t);
        continue;
      }
      const double h = std::hypot(Z[p], Z[t]);
      if (p == 0) {
        rots.push_back({t, 0, Z[0] / h, Z[t] / h, false});
        vm[0] = vm[t] = vm[0] | vm[t];
        Z[0] = h;
        defl.push_back(t);
      } else {
        rots.push_back({p, t, Z[t] / h, Z[p] / h, true});
        um[p] = um[t] = um[p] | um[t];
        vm[p] = vm[t] = vm[p] | vm[t];
        Z[t] = h;
        kept.back() = t;
        defl.push_back(p);
      }
    }
    if (std::fabs(Z[0]) < tol) Z[0] = tol;
    const int32_t K = static_cast<int32_t>(kept.size());
    const std::size_t KK = static_cast<std::size_t>(K);
    std::vector<int32_t> pu(R), pv(R);
    int32_t nu1, nu2, nv1, nv2;
    Positions(kept, defl, um, pu, nu1, nu2);
    Positions(kept, defl, vm, pv, nv1, nv2);
    // The roots of the kept entries.
    std::vector<double> dk(KK), zk(KK), wk(KK), sig(KK), mu(KK);
    std::vector<int32_t> org(KK);
    for (int32_t j = 0; j < K; ++j) {
      dk[j] = D[kept[j]];
      zk[j] = Z[kept[j]];
      wk[j] = zk[j] * zk[j];
    }
    if (K == 1) {
      sig[0] = std::fabs(zk[0]);
    } else {
      double wsum = 0.0;
      for (int32_t j = 0; j < K; ++j) wsum += wk[j];
      for (int32_t i = 0; i < K; ++i) {
        const TSecularRoot rt = SecularRoot(dk.data(), wk.data(), K, i, wsum);
        const double o = dk[rt.Org];
        org[i] = rt.Org;
        mu[i] = rt.Mu;
        sig[i] = o + rt.Mu / (o + std::sqrt(o * o + rt.Mu));
      }
    }
    // d_j^2 - s_i^2, from the root's own origin.
    auto Den = [&](int32_t i, int32_t j) {
      const double o = dk[org[i]];
      return (dk[j] - o) * (dk[j] + o) - mu[i];
    };
    if (K > 1) {
      // The z for which the computed roots are exact.
      for (int32_t j = 0; j < K; ++j) {
        double p = -Den(K - 1, j);
        for (int32_t i = 0; i < j; ++i) p *= -Den(i, j) / ((dk[i] - dk[j]) * (dk[i] + dk[j]));
        for (int32_t i = j; i < K - 1; ++i) p *= -Den(i, j) / ((dk[i + 1] - dk[j]) * (dk[i + 1] + dk[j]));
        zk[j] = std::copysign(std::sqrt(std::fabs(p)), zk[j]);
      }
    }
    // U, then V: the halves' vectors gathered in their positions and rotated as the
    // deflation did; the kept ones times the small matrix of the merged problem's vectors
    // (v_i = (z_j / (d_j^2 - s_i^2))_j, u_i = (-1, (d_j z_j / (d_j^2 - s_i^2))_j), normed,
    // the rows in the gathered order); the deflated ones as they are.
    double* xb = FUb;
    double* xs = FUs;
    std::vector<double> x(KK);
    for (const bool isU : {true, false}) {
      const std::vector<int32_t>& pos = isU ? pu : pv;
      const std::size_t len = isU ? R : C;
      for (int32_t t = 0; t < r; ++t) {
        double* xc = xb + pos[t] * len;
        if (t > 0) {
          const int32_t col = src[order[t]];
          if (isU)
            std::copy(u + col * ldu, u + col * ldu + r, xc);
          else
            std::copy(v + col * ldv, v + col * ldv + c, xc);
        } else if (isU) {
          std::fill(xc, xc + R, 0.0);
          xc[k] = 1.0;
        } else {
          for (int32_t i = 0; i <= k; ++i) xc[i] = cr * v[i + k * ldv];
          for (int32_t i = k + 1; i < c; ++i) xc[i] = bottomNull ? sr * v[i + (c - 1) * ldv] : 0.0;
        }
      }
      if (!isU && bottomNull) {
        double* nc = xb + R * C;
        for (int32_t i = 0; i <= k; ++i) nc[i] = -sr * v[i + k * ldv];
        for (int32_t i = k + 1; i < c; ++i) nc[i] = cr * v[i + (c - 1) * ldv];
      }
      for (const TDeflation& g : rots)
        if (g.UAlso || !isU) RotateColumns(xb, len, pos[g.p], pos[g.q], g.c, g.s);
      if (K == 1) {
        xs[0] = isU ? -1.0 : (zk[0] >= 0.0 ? -1.0 : 1.0);
      } else {
        for (int32_t i = 0; i < K; ++i) {
          double nrm = isU ? 1.0 : 0.0;
          for (int32_t j = 0; j < K; ++j) {
            x[j] = zk[j] / Den(i, j);
            if (isU) x[j] = j == 0 ? 0.0 : dk[j] * x[j];
            nrm += x[j] * x[j];
          }
          if (isU) x[0] = -1.0;
          nrm = 1.0 / std::sqrt(nrm);
          double* sc = xs + i * KK;
          for (int32_t j = 0; j < K; ++j) sc[pos[kept[j]]] = x[j] * nrm;
        }
      }
      if (isU)
        Combine(xb, len, xs, K, nu1, nu2, k + 1, r, u, ldu);
      else
        Combine(xb, len, xs, K, nv1, nv2, k + 1, c, v, ldv);
      for (int32_t t : defl) {
        if (isU)
          std::copy(xb + pos[t] * len, xb + (pos[t] + 1) * len, u + pos[t] * ldu);
        else
          std::copy(xb + pos[t] * len, xb + (pos[t] + 1) * len, v + pos[t] * ldv);
      }
      if (!isU && bottomNull) std::copy(xb + R * C, xb + R * C + C, v + r * ldv);
    }
    for (int32_t i = 0; i < K; ++i) s[i] = sig[i] * scale;
    for (int32_t t : defl) s[pu[t]] = D[t] * scale;
  }
};


// From this many columns on, the bidiagonal form is diagonalised by divide and conquer,
// and the accumulations take their blocks of transformations through the product kernel.
constexpr int32_t kDivideMinColumns = 100;

// The columns c + j ldc (j < ncols) take the transformations refl[0..b-1] in turn, all at
// once: with x_q the vector of the dot product and y_q = xa_q mul_q / div_q (each placed at
// its rows), the transformations are I + y_q x_q^T, and their product is I + Y T X^T with
// T lower triangular (T(q, q) = 1, row q before the diagonal = x_q^T Y T of the earlier
// ones), so that c := c + Y (T (X^T c)), three products.
void ReflectBlock(double* c, std::ptrdiff_t ldc, int32_t ncols, const TReflector* refl, int32_t b,
                  std::vector<double>& work) {
  // A block whose transformations all vanished (zero columns) leaves the columns as they are.
  if (b == 0 || ncols <= 0) return;
  std::ptrdiff_t r0 = refl[0].offa, r1 = 0;
  for (int32_t q = 0; q < b; ++q) {
    r0 = std::min({r0, refl[q].offa, refl[q].offd});
    r1 = std::max({r1, refl[q].offa + refl[q].na, refl[q].offd + refl[q].nd});
  }
  const std::ptrdiff_t L = r1 - r0, B = b;
  const std::size_t LB = static_cast<std::size_t>(L * B), BB = static_cast<std::size_t>(B * B),
                    BN = static_cast<std::size_t>(B) * static_cast<std::size_t>(ncols);
  if (work.size() < 2 * LB + 2 * BB + 2 * BN) work.resize(2 * LB + 2 * BB + 2 * BN);
  double* X = work.data();
  double* Y = X + LB;  // holds -Y
  double* S = Y + LB;
  double* T = S + BB;
  double* W = T + BB;
  double* W2 = W + BN;
  for (int32_t q = 0; q < b; ++q) {
    const TReflector& h = refl[q];
    double* xq = X + q * L;
    double* yq = Y + q * L;
    std::fill(xq, xq + L, 0.0);
    std::fill(yq, yq + L, 0.0);
    // x_q is brought to a largest element near 1 and y_q scaled the other way, by a power
    // of two.  A transformation of a tiny column (below about 1e-154) has a mul / div
    // beyond the range of doubles, while x_q, y_q and their product are of moderate size
    // once scaled.  Zero x_q: the transformation is the identity.
    double xmax = 0.0;
    for (std::ptrdiff_t k = 0; k < h.nd; ++k) xmax = std::max(xmax, std::fabs(h.xd[k]));
    if (!(xmax > 0.0)) continue;
    const int e = std::max(std::ilogb(xmax), -1022);
    const double down = std::ldexp(1.0, -e), f = h.mul * std::ldexp(1.0, e);
    for (std::ptrdiff_t k = 0; k < h.nd; ++k) xq[(h.offd - r0) + k] = h.xd[k] * down;
    for (std::ptrdiff_t k = 0; k < h.na; ++k) yq[(h.offa - r0) + k] = -((h.xa[k] / h.div) * f);
  }
  std::fill(T, T + BB, 0.0);
  // S = X^T (-Y); T(q, j) = sum over p = j..q-1 of x_q^T y_p T(p, j).
  Gemm(b, b, static_cast<int32_t>(L), X, L, 1, Y, 1, L, S, B, false);
  for (int32_t q = 0; q < b; ++q) {
    for (int32_t j = 0; j < q; ++j) {
      double t = 0.0;
      for (int32_t p = j; p < q; ++p) t -= S[q + p * B] * T[p + j * B];
      T[q + j * B] = t;
    }
    T[q + q * B] = 1.0;
  }
  Gemm(b, ncols, static_cast<int32_t>(L), X, L, 1, c + r0, 1, ldc, W, B, false);
  Gemm(b, ncols, b, T, 1, B, W, 1, B, W2, B, false);
  Gemm(static_cast<int32_t>(L), ncols, b, Y, 1, L, W2, 1, B, c + r0, ldc, true);
}

// Work memory of the divide and conquer.  Up to 4 MiB of it stays with the thread between
// calls, so that repeated decompositions of moderate size do not fault fresh pages in each
// time (a decomposition started from the progress hook of another gets its own).
class TDcWork {
 public:
  explicit TDcWork(std::size_t count) {
    constexpr std::size_t kKeep = std::size_t(1) << 19;
    thread_local std::unique_ptr<double[]> kept;
    thread_local std::size_t keptCount = 0;
    thread_local bool inUse = false;
    if (count <= kKeep && !inUse) {
      if (keptCount < count) {
        // Nothing is kept while the larger block is asked for (it may not be had).
        kept.reset();
        keptCount = 0;
        kept.reset(new double[count]);
        keptCount = count;
      }
      FData = kept.get();
      FInUse = &inUse;
      inUse = true;
    } else {
      FOwn.reset(new double[count]);
      FData = FOwn.get();
    }
  }
  ~TDcWork() {
    if (FInUse) *FInUse = false;
  }
  TDcWork(const TDcWork&) = delete;
  TDcWork& operator=(const TDcWork&) = delete;
  double* Data() { return FData; }

 private:
  std::unique_ptr<double[]> FOwn;
  double* FData = nullptr;
  bool* FInUse = nullptr;
};

// x (xm x n, ldx) := x f (f n x n), in blocks of n rows copied into rows (n x n).
void TimesInPlace(double* x, int32_t xm, std::ptrdiff_t ldx, const double* f, int32_t n, double* rows) {
  const std::size_t N = static_cast<std::size_t>(n);
  for (int32_t i0 = 0; i0 < xm; i0 += n) {
    const int32_t mb = std::min(n, xm - i0);
    for (int32_t j = 0; j < n; ++j) std::copy(x + i0 + j * ldx, x + i0 + j * ldx + mb, rows + j * N);
    Gemm(mb, n, n, rows, 1, n, f, 1, n, x + i0, ldx, false);
  }
}

// True when no element of the column-major m x n array a is a NaN or infinite.
bool AllFinite(const double* a, int32_t m, int32_t n, std::ptrdiff_t lda) {
  for (int32_t j = 0; j < n; ++j) {
    const double* c = a + j * lda;
    // x - x is 0 for a finite x and NaN otherwise; the sum over a column is 0 exactly
    // when every element is finite.
    double z = 0.0;
    for (int32_t i = 0; i < m; ++i) z += c[i] - c[i];
    if (z != 0.0) return false;
  }
  return true;
}

// Singular value decomposition on a column-major m x n array (m >= n) of finite elements;
// see SingValDecompose.  With nul, the m - n columns at nul (leading dimension ldnul)
// receive an orthonormal basis of the complement of U's columns.  False when aborted,
// when a value did not converge, or when a non-finite number came out.
bool SvdCore(double* a, int32_t m, int32_t n, std::ptrdiff_t lda, double* v, std::ptrdiff_t ldv, double* w,
             double* nul, std::ptrdiff_t ldnul) {
  if (n <= 0) return true;
  // The accumulations run in blocks of NB steps (below).  Large matrices take their work
  // memory first, before anything is changed.
  constexpr int32_t NB = 64;
  const bool blocked = n >= kDivideMinColumns;
  const std::size_t N = static_cast<std::size_t>(n), M = static_cast<std::size_t>(m);
  std::unique_ptr<TDcWork> work;
  std::unique_ptr<TBidiagDc> dc;
  std::vector<double> sig, blockWork;
  if (blocked) {
    work = std::make_unique<TDcWork>(3 * N * N);
    dc = std::make_unique<TBidiagDc>(n, work->Data() + N * N);
    sig.resize(N);
    // What ReflectBlock asks for at most: blocks of NB transformations of up to m rows,
    // applied to up to max(n, m - n) columns.
    blockWork.reserve(2 * NB * (M + NB + std::max(N, M - N)));
  }
  // Entries of extreme magnitude are brought near 1 by a power of two, which changes no
  // rounding step, so that the squares in the shift cannot overflow.
  double amax = 0.0;
  for (int32_t j = 0; j < n; ++j)
    for (int32_t i = 0; i < m; ++i) amax = std::max(amax, std::fabs(a[i + j * lda]));
  int scaleExp = 0;
  if (std::isfinite(amax) && amax > 0.0 && (amax > 0x1p400 || amax < 0x1p-400)) {
    scaleExp = std::ilogb(amax);
    for (int32_t j = 0; j < n; ++j)
      for (int32_t i = 0; i < m; ++i) a[i + j * lda] = std::ldexp(a[i + j * lda], -scaleExp);
  }
  auto A = [&](int32_t i, int32_t j) -> double& { return a[(i - 1) + (j - 1) * lda]; };
  auto V = [&](int32_t i, int32_t j) -> double& { return v[(i - 1) + (j - 1) * ldv]; };
  auto W = [&](int32_t i) -> double& { return w[i - 1]; };
  std::vector<double> rv1v(static_cast<std::size_t>(n) + 1, 0.0), tmpv(static_cast<std::size_t>(std::max(m, n)) + 2);
  double* rv1 = rv1v.data();  // 1-based use
  double* tmp = tmpv.data();
  const TReflectKernels& K = ChooseReflectKernels();
  bool result = true;
  double g = 0.0, scale = 0.0, anorm = 0.0, s, f, h;
  int32_t l = 1;
  // Householder reduction to bidiagonal form.  The update of the rows l..m by the row
  // transformation of step i (rv1, tmp) waits until step i + 1, which makes it together
  // with its column transformation in one pass over the columns; each column still takes
  // the two in the same order.
  bool pending = false;
  for (int32_t i = 1; i <= n; ++i) {
    if (TickAbort()) {
      if (pending) K.ScatterColumns(&A(i, i), lda, n - i + 1, rv1 + i, tmp + i, m - i + 1);
      return false;
    }
    l = i + 1;
    // Column i takes the waiting update first: it is read right away.  (Its rows are
    // i..m; the update of step i - 1 covers rows i..m of the columns i..n.)
    if (pending) K.ScatterColumns(&A(i, i), lda, 1, rv1 + i, tmp + i, m - i + 1);
    rv1[i] = scale * g;
    g = s = scale = 0.0;
    bool reflected = false;
    if (i <= m) {
      double* ci = &A(1, i);
      for (int32_t k = i; k <= m; ++k) scale += std::fabs(ci[k - 1]);
      if (scale != 0.0) {
        for (int32_t k = i; k <= m; ++k) {
          ci[k - 1] /= scale;
          s += ci[k - 1] * ci[k - 1];
        }
        f = ci[i - 1];
        g = -Sign(std::sqrt(s), f);
        h = f * g - s;
        ci[i - 1] = f - g;
        if (i != n) {
          const TReflector r{ci + i - 1, i - 1, m - i + 1, ci + i - 1, i - 1, m - i + 1, h, 1.0};
          if (pending)
            K.ScatterReflect(&A(1, l), lda, n - l + 1, rv1 + l, tmp + i, i - 1, m - i + 1, r);
          else
            K.ReflectColumns(&A(1, l), lda, n - l + 1, &r, 1);
          reflected = true;
        }
        for (int32_t k = i; k <= m; ++k) ci[k - 1] *= scale;
      }
    }
    if (pending && !reflected) K.ScatterColumns(&A(i, l), lda, n - l + 1, rv1 + l, tmp + i, m - i + 1);
    pending = false;
    W(i) = scale * g;
    g = s = scale = 0.0;
    if (i <= m && i != n) {
      for (int32_t k = l; k <= n; ++k) scale += std::fabs(A(i, k));
      if (scale != 0.0) {
        for (int32_t k = l; k <= n; ++k) {
          A(i, k) /= scale;
          s += A(i, k) * A(i, k);
        }
        f = A(i, l);
        g = -Sign(std::sqrt(s), f);
        h = f * g - s;
        A(i, l) = f - g;
        for (int32_t k = l; k <= n; ++k) rv1[k] = A(i, k) / h;
        if (i != m) {
          // tmp(j) = sum over k of A(j, k) A(i, k), accumulated column by column; the rows
          // l..m of the columns l..n then take A(j, k) += rv1(k) tmp(j) (waiting).
          std::fill(tmp + l, tmp + m + 1, 0.0);
          K.GatherColumns(tmp + l, &A(l, l), lda, n - l + 1, &A(i, l), lda, m - l + 1);
          pending = true;
        }
        for (int32_t k = l; k <= n; ++k) A(i, k) *= scale;
      }
    }
    anorm = std::max(anorm, std::fabs(W(i)) + std::fabs(rv1[i]));
  }
  // The two accumulations run in blocks of NB steps.  Inside a block, each step works as
  // written on the columns of the block; the columns right of the block take the block's
  // transformations afterwards (Deferred), one column at a time while it stays in the
  // first-level cache, the transformations' vectors being kept aside meanwhile.  Every
  // element receives the same operations in the same order as step by step: a column j
  // takes the transformation of step i < j, which only reads and writes its rows below i,
  // and has its row i cleared, which nothing of the later steps of the block reads before.
  std::vector<TReflector> refl;
  refl.reserve(NB);
  // A block holds at most min(NB, n) transformations: of the right-hand ones two vectors of
  // n + 1 each, of the left-hand ones one of m + 1.  (A tall matrix of few columns keeps
  // few vectors; sized by NB alone, a fit of 10^5 points took 100 MB here.)
  // Every vector is written before it is read: the memory is left as it comes.
  const std::unique_ptr<double[]> keptStore(
      new double[static_cast<std::size_t>(std::min(NB, n)) * std::max(2 * (N + 1), M + 1)]);
  double* const kept = keptStore.get();
  int32_t hi = n;  // last column of the current block
  // Large matrices take the block's transformations at once through the product kernel.
  // Rows lo..hi of the columns right of the block are cleared, then take the block's
  // transformations.
  auto Deferred = [&](double* x, std::ptrdiff_t ldx, int32_t lo) {
    if (hi < n) {
      for (int32_t j = hi + 1; j <= n; ++j) std::fill(x + (j - 1) * ldx + lo - 1, x + (j - 1) * ldx + hi, 0.0);
      if (blocked)
        ReflectBlock(x + hi * ldx, ldx, n - hi, refl.data(), static_cast<int32_t>(refl.size()), blockWork);
      else
        K.ReflectColumns(x + hi * ldx, ldx, n - hi, refl.data(), static_cast<int32_t>(refl.size()));
    }
    refl.clear();
  };
  // Large matrices find the bidiagonal form's vectors first, by divide and conquer: V's
  // go straight into v and take the right-hand transformations there (the last first,
  // NB at a time), U's wait in ub for the accumulated left-hand ones.
  double* ub = nullptr;
  if (blocked) {
    ub = work->Data();
    std::fill(ub, ub + N * N, 0.0);
    for (int32_t j = 0; j < n; ++j) std::fill(v + j * ldv, v + j * ldv + n, 0.0);
    const std::vector<double> diag(w, w + n);
    if (!dc->Solve(n, n, diag.data(), rv1 + 2, ub, n, v, ldv, sig.data())) return false;
    for (int32_t i = n; i >= 1; --i) {
      if (TickAbort()) return false;
      if (i < n && g != 0.0) {
        // Row i of a and the transformation's other vector, as the accumulation forms it.
        double* d = kept + refl.size() * 2 * (N + 1);
        for (int32_t k = l; k <= n; ++k) {
          d[k - l] = A(i, k);
          d[n + 1 + k - l] = (A(i, k) / A(i, l)) / g;
        }
        refl.push_back({d, l - 1, n - l + 1, d + n + 1, l - 1, n - l + 1, 1.0, 1.0});
      }
      if (!refl.empty() && (refl.size() == NB || i == 1)) {
        ReflectBlock(v, ldv, n, refl.data(), static_cast<int32_t>(refl.size()), blockWork);
        refl.clear();
      }
      g = rv1[i];
      l = i;
    }
  } else {
    // Accumulation of the right-hand transformations.
    for (int32_t i = n; i >= 1; --i) {
      if (TickAbort()) {
        Deferred(v, ldv, i + 1);
        return false;
      }
      if (i < n) {
        if (g != 0.0) {
          for (int32_t j = l; j <= n; ++j) V(j, i) = (A(i, j) / A(i, l)) / g;
          // The transformation's two vectors (row i of a, column i of v) are kept aside.
          double* d = kept + refl.size() * 2 * (static_cast<std::size_t>(n) + 1);
          for (int32_t k = l; k <= n; ++k) d[k - l] = A(i, k);
          std::copy(&V(l, i), &V(l, i) + (n - l + 1), d + n + 1);
          const TReflector r{d, l - 1, n - l + 1, d + n + 1, l - 1, n - l + 1, 1.0, 1.0};
          if (hi >= l) K.ReflectColumns(&V(1, l), ldv, hi - l + 1, &r, 1);
          refl.push_back(r);
        }
        for (int32_t j = l; j <= hi; ++j) V(i, j) = 0.0;
        for (int32_t j = l; j <= n; ++j) V(j, i) = 0.0;
      }
      V(i, i) = 1.0;
      g = rv1[i];
      l = i;
      if (hi - i + 1 == NB || i == 1) {
        Deferred(v, ldv, i);
        hi = i - 1;
      }
    }
  }
  // Accumulation of the left-hand transformations.  The complement of U's columns, when
  // asked for, is the product of the transformations (the last one too) applied to the
  // unit vectors n + 1..m, which the columns at nul take a block at a time.
  if (nul)
    for (int32_t j = 0; j < m - n; ++j) {
      std::fill(nul + j * ldnul, nul + j * ldnul + m, 0.0);
      nul[n + j + j * ldnul] = 1.0;
    }
  const auto complement = [&] {
    if (!nul || refl.empty()) return;
    if (blocked)
      ReflectBlock(nul, ldnul, m - n, refl.data(), static_cast<int32_t>(refl.size()), blockWork);
    else
      K.ReflectColumns(nul, ldnul, m - n, refl.data(), static_cast<int32_t>(refl.size()));
  };
  hi = n;
  for (int32_t i = n; i >= 1; --i) {
    if (TickAbort()) {
      Deferred(a, lda, i + 1);
      return false;
    }
    l = i + 1;
    g = W(i);
    for (int32_t j = l; j <= hi; ++j) A(i, j) = 0.0;
    double* ci = &A(1, i);
    if (g != 0.0) {
      g = 1.0 / g;
      if (i != n || nul) {
        // The transformation's vector (column i from row i down) is kept aside.
        double* d = kept + refl.size() * (static_cast<std::size_t>(m) + 1);
        std::copy(ci + i - 1, ci + m, d);
        const TReflector r{d + 1, l - 1, m - l + 1, d, i - 1, m - i + 1, d[0], g};
        if (hi >= l) K.ReflectColumns(&A(1, l), lda, hi - l + 1, &r, 1);
        refl.push_back(r);
      }
      for (int32_t j = i; j <= m; ++j) ci[j - 1] *= g;
    } else {
      for (int32_t j = i; j <= m; ++j) ci[j - 1] = 0.0;
    }
    ci[i - 1] += 1.0;
    if (hi - i + 1 == NB || i == 1) {
      complement();
      Deferred(a, lda, i);
      hi = i - 1;
    }
  }

  // Every size gives finite factors or reports failure.
  const auto finite = [&] {
    return AllFinite(w, n, 1, n) && AllFinite(a, m, n, lda) && AllFinite(v, n, n, ldv) &&
           (!nul || AllFinite(nul, m, m - n, ldnul));
  };
  if (blocked) {
    TimesInPlace(a, m, lda, ub, n, dc->Work());
    for (int32_t i = 1; i <= n; ++i) W(i) = scaleExp != 0 ? std::ldexp(sig[i - 1], scaleExp) : sig[i - 1];
    return finite();
  }

  // Diagonalisation of the bidiagonal form; the rotations of U (in a) and V wait in logs.
  TRotationLog logU(a, m, lda), logV(v, n, ldv);
  for (int32_t k = n; k >= 1; --k) {
    if (TickAbort()) {
      logU.Apply();
      logV.Apply();
      return false;
    }
    for (int32_t its = 1; its <= 30; ++its) {
      bool flag = true;
      int32_t nm = 0;
      for (l = k; l >= 1; --l) {
        nm = l - 1;
        if (std::fabs(rv1[l]) + anorm == anorm) {
          flag = false;
          break;
        }
        if (std::fabs(W(nm)) + anorm == anorm) break;
      }
      if (flag) {
        double c = 0.0;
        s = 1.0;
        for (int32_t i = l; i <= k; ++i) {
          f = s * rv1[i];
          rv1[i] = c * rv1[i];
          if (std::fabs(f) + anorm == anorm) continue;
          g = W(i);
          h = Pythag(f, g);
          W(i) = h;
          h = 1.0 / h;
          c = g * h;
          s = -f * h;
          logU.Rotate(nm - 1, i - 1, c, s);
        }
      }
      double z = W(k);
      if (l == k) {
        if (z < 0.0) {
          W(k) = -z;
          logV.Negate(k - 1);
        }
        break;
      }
      if (its == 30) result = false;
      double x = W(l);
      nm = k - 1;
      double y = W(nm);
      g = rv1[nm];
      h = rv1[k];
      f = ((y - z) * (y + z) + (g - h) * (g + h)) / (2.0 * h * y);
      g = Pythag(f, 1.0);
      f = ((x - z) * (x + z) + h * ((y / (f + Sign(g, f))) - h)) / x;
      double c = 1.0;
      s = 1.0;
      for (int32_t j = l; j <= nm; ++j) {
        const int32_t i = j + 1;
        g = rv1[i];
        y = W(i);
        h = s * g;
        g = c * g;
        z = Pythag(f, h);
        rv1[j] = z;
        c = f / z;
        s = h / z;
        f = x * c + g * s;
        g = g * c - x * s;
        h = y * s;
        y *= c;
        logV.Rotate(j - 1, i - 1, c, s);
        z = Pythag(f, h);
        W(j) = z;
        if (z != 0.0) {
          z = 1.0 / z;
          c = f * z;
          s = h * z;
        }
        f = c * g + s * y;
        x = c * y - s * g;
        logU.Rotate(j - 1, i - 1, c, s);
      }
      rv1[l] = 0.0;
      rv1[k] = f;
      W(k) = x;
    }
  }
  logU.Apply();
  logV.Apply();
  if (scaleExp != 0)
    for (int32_t i = 1; i <= n; ++i) W(i) = std::ldexp(W(i), scaleExp);
  return result && finite();
}

}  // namespace

// A wide matrix is decomposed through its transpose, at the cost of that: A^T = P diag(s)
// Q^T (P in the first m columns of v, Q m x m) gives A = Q diag(s) P^T, so that U = [Q 0],
// W = (s, 0) and V = [P N], N the complement of P's columns, which the accumulation of
// the transpose's left-hand transformations yields in the last n - m columns of v.
TSvdOutcome matimpl::SvdOnStore(double* a, int32_t m, int32_t n, std::ptrdiff_t lda, double* v, std::ptrdiff_t ldv,
                                double* w) {
  if (!AllFinite(a, m, n, lda)) return TSvdOutcome::NotFinite;
  if (m >= n) return SvdCore(a, m, n, lda, v, ldv, w, nullptr, 0) ? TSvdOutcome::Done : TSvdOutcome::Failed;
  std::vector<double> q(static_cast<std::size_t>(m) * m);
  for (int32_t i = 0; i < m; ++i) {
    double* vi = v + i * ldv;
    for (int32_t j = 0; j < n; ++j) vi[j] = a[i + j * lda];
  }
  const bool ok = SvdCore(v, n, m, ldv, q.data(), m, w, v + m * ldv, ldv);
  for (int32_t j = 0; j < n; ++j) {
    double* aj = a + j * lda;
    if (j < m)
      std::copy(q.data() + static_cast<std::size_t>(j) * m, q.data() + static_cast<std::size_t>(j + 1) * m, aj);
    else
      std::fill(aj, aj + m, 0.0);
  }
  std::fill(w + m, w + n, 0.0);
  return ok ? TSvdOutcome::Done : TSvdOutcome::Failed;
}

}  // namespace qyr
