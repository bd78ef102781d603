// The singular value decomposition behind SingValDecompose, TMatrix::Norm(ntSpectral) and
// the solvers: A = U diag(w) V^T by Householder bidiagonalisation, accumulation of the
// transformations and implicit-shift QR sweeps on the bidiagonal form.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/QYR_cpudispatch.h"
#include "math/QYR_matrix.h"
#include "math/internal/QYR_matrix_impl.h"

namespace qyr {

using namespace matimpl;

namespace {

typedef double v2d __attribute__((vector_size(16)));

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

inline v2d Load2(const double* p) {
  v2d v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
inline void Store2(double* p, v2d v) { std::memcpy(p, &v, sizeof v); }

// y(0..n-1) := y + a x.
inline void AxpyAdd(double* __restrict y, const double* __restrict x, double a, std::ptrdiff_t n) {
  const v2d av = {a, a};
  std::ptrdiff_t i = 0;
  for (; i + 4 <= n; i += 4) {
    Store2(y + i, Load2(y + i) + Load2(x + i) * av);
    Store2(y + i + 2, Load2(y + i + 2) + Load2(x + i + 2) * av);
  }
  for (; i < n; ++i) y[i] += x[i] * a;
}

// Plane rotation of two columns: p := p c + q s, q := q c - p s.
inline void Rotate(double* __restrict p, double* __restrict q, std::ptrdiff_t n, double c, double s) {
  const v2d cv = {c, c}, sv = {s, s};
  std::ptrdiff_t i = 0;
  for (; i + 2 <= n; i += 2) {
    const v2d y = Load2(p + i), z = Load2(q + i);
    Store2(p + i, y * cv + z * sv);
    Store2(q + i, z * cv - y * sv);
  }
  for (; i < n; ++i) {
    const double y = p[i], z = q[i];
    p[i] = y * c + z * s;
    q[i] = z * c - y * s;
  }
}

// Singular value decomposition on a column-major m x n array (m >= n); see
// SingValDecompose.
bool SvdCore(double* a, int32_t m, int32_t n, std::ptrdiff_t lda, double* v, std::ptrdiff_t ldv, double* w) {
  if (n <= 0) return true;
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
  bool result = true;
  double g = 0.0, scale = 0.0, anorm = 0.0, s, f, h;
  int32_t l = 1;
  // Householder reduction to bidiagonal form.
  for (int32_t i = 1; i <= n; ++i) {
    if (TickAbort()) return false;
    l = i + 1;
    rv1[i] = scale * g;
    g = s = scale = 0.0;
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
        if (i != n)
          for (int32_t j = l; j <= n; ++j) {
            double* cj = &A(1, j);
            s = 0.0;
            for (int32_t k = i; k <= m; ++k) s += ci[k - 1] * cj[k - 1];
            f = s / h;
            AxpyAdd(cj + i - 1, ci + i - 1, f, m - i + 1);
          }
        for (int32_t k = i; k <= m; ++k) ci[k - 1] *= scale;
      }
    }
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
          // s(j) = sum over k of A(j, k) A(i, k), accumulated column by column.
          std::fill(tmp + l, tmp + m + 1, 0.0);
          for (int32_t k = l; k <= n; ++k) {
            const double aik = A(i, k);
            AxpyAdd(tmp + l, &A(1, k) + l - 1, aik, m - l + 1);
          }
          for (int32_t k = l; k <= n; ++k) {
            const double r = rv1[k];
            AxpyAdd(&A(1, k) + l - 1, tmp + l, r, m - l + 1);
          }
        }
        for (int32_t k = l; k <= n; ++k) A(i, k) *= scale;
      }
    }
    anorm = std::max(anorm, std::fabs(W(i)) + std::fabs(rv1[i]));
  }
  // Accumulation of the right-hand transformations.
  for (int32_t i = n; i >= 1; --i) {
    if (TickAbort()) return false;
    if (i < n) {
      if (g != 0.0) {
        for (int32_t j = l; j <= n; ++j) V(j, i) = (A(i, j) / A(i, l)) / g;
        for (int32_t k = l; k <= n; ++k) tmp[k] = A(i, k);
        const double* vi = &V(1, i);
        for (int32_t j = l; j <= n; ++j) {
          double* vj = &V(1, j);
          s = 0.0;
          for (int32_t k = l; k <= n; ++k) s += tmp[k] * vj[k - 1];
          AxpyAdd(vj + l - 1, vi + l - 1, s, n - l + 1);
        }
      }
      for (int32_t j = l; j <= n; ++j) V(i, j) = V(j, i) = 0.0;
    }
    V(i, i) = 1.0;
    g = rv1[i];
    l = i;
  }
  // Accumulation of the left-hand transformations.
  for (int32_t i = n; i >= 1; --i) {
    if (TickAbort()) return false;
    l = i + 1;
    g = W(i);
    if (i < n)
      for (int32_t j = l; j <= n; ++j) A(i, j) = 0.0;
    double* ci = &A(1, i);
    if (g != 0.0) {
      g = 1.0 / g;
      if (i != n)
        for (int32_t j = l; j <= n; ++j) {
          double* cj = &A(1, j);
          s = 0.0;
          for (int32_t k = l; k <= m; ++k) s += ci[k - 1] * cj[k - 1];
          f = (s / ci[i - 1]) * g;
          AxpyAdd(cj + i - 1, ci + i - 1, f, m - i + 1);
        }
      for (int32_t j = i; j <= m; ++j) ci[j - 1] *= g;
    } else {
      for (int32_t j = i; j <= m; ++j) ci[j - 1] = 0.0;
    }
    ci[i - 1] += 1.0;
  }

  // Diagonalisation of the bidiagonal form.
  for (int32_t k = n; k >= 1; --k) {
    if (TickAbort()) return false;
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
          Rotate(&A(1, nm), &A(1, i), m, c, s);
        }
      }
      double z = W(k);
      if (l == k) {
        if (z < 0.0) {
          W(k) = -z;
          double* vk = &V(1, k);
          for (int32_t j = 0; j < n; ++j) vk[j] = -vk[j];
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
        Rotate(&V(1, j), &V(1, i), n, c, s);
        z = Pythag(f, h);
        W(j) = z;
        if (z != 0.0) {
          z = 1.0 / z;
          c = f * z;
          s = h * z;
        }
        f = c * g + s * y;
        x = c * y - s * g;
        Rotate(&A(1, j), &A(1, i), m, c, s);
      }
      rv1[l] = 0.0;
      rv1[k] = f;
      W(k) = x;
    }
  }
  if (scaleExp != 0)
    for (int32_t i = 1; i <= n; ++i) W(i) = std::ldexp(W(i), scaleExp);
  return result;
}

}  // namespace

// Runs the decomposition on a matrix of at least as many rows as columns; a wide matrix is
// decomposed as if it had zero rows appended (those rows of U are dropped).
bool matimpl::SvdOnStore(std::vector<double>& a, int32_t m, int32_t n, int32_t lda, double* v, std::ptrdiff_t ldv, double* w) {
  if (m >= n) return SvdCore(a.data(), m, n, lda, v, ldv, w);
  std::vector<double> pad(static_cast<std::size_t>(n) * n, 0.0);
  for (int32_t j = 0; j < n; ++j)
    std::copy(a.data() + static_cast<std::size_t>(j) * lda, a.data() + static_cast<std::size_t>(j) * lda + m,
              pad.data() + static_cast<std::size_t>(j) * n);
  const bool r = SvdCore(pad.data(), n, n, n, v, ldv, w);
  for (int32_t j = 0; j < n; ++j)
    std::copy(pad.data() + static_cast<std::size_t>(j) * n, pad.data() + static_cast<std::size_t>(j) * n + m,
              a.data() + static_cast<std::size_t>(j) * lda);
  return r;
}

}  // namespace qyr
