// TCurveFit: rank correlations (Kendall, Kruskal, Spearman) and circular means.
#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <vector>

#include "base/QYR_univconst.h"
#include "math/QYR_math1.h"
#include "math/QYR_math2.h"
#include "math/QYR_matrix.h"
#include "math/QYR_statis.h"
#include "platform/TextFile.h"

namespace qyr {

namespace {

int64_t PairsIn(int64_t t) { return t * (t - 1) / 2; }

// True when a coordinate of the first n points of Data is NaN.
bool PointsHaveNaN(const TMatrix* Data, int32_t n) {
  for (int32_t c = 1; c <= 2; ++c) {
    const double* p = Data->ColumnData(c);
    if (std::any_of(p, p + std::max(n, 0), [](double e) { return std::isnan(e); })) return true;
  }
  return false;
}

// Number of pairs i < j with v[i] > v[j], by merge sort (v is sorted on return).
int64_t CountInversions(std::vector<double>& v, std::vector<double>& tmp, std::size_t lo, std::size_t hi) {
  if (hi - lo < 2) return 0;
  std::size_t mid = lo + (hi - lo) / 2;
  int64_t inv = CountInversions(v, tmp, lo, mid) + CountInversions(v, tmp, mid, hi);
  std::size_t i = lo, j = mid, k = lo;
  while (i < mid && j < hi) {
    if (v[j] < v[i]) {
      inv += static_cast<int64_t>(mid - i);
      tmp[k++] = v[j++];
    } else {
      tmp[k++] = v[i++];
    }
  }
  while (i < mid) tmp[k++] = v[i++];
  while (j < hi) tmp[k++] = v[j++];
  std::copy(tmp.begin() + static_cast<std::ptrdiff_t>(lo), tmp.begin() + static_cast<std::ptrdiff_t>(hi),
            v.begin() + static_cast<std::ptrdiff_t>(lo));
  return inv;
}

}  // namespace

void TCurveFit::BasicRankCounts() {
  FKendallConcord = FKendallDiscord = FKendallTies1 = FKendallTies2 = 0;
  int32_t n = FNumData;
  // A NaN has no rank: no counts (the statistics are NaN, also of fewer than three
  // points), and no sorting of values that the comparison does not order.
  FKendallNaN = PointsHaveNaN(FData, n);
  if (n >= 3 && !FKendallNaN) {
    std::vector<double> x(static_cast<std::size_t>(n)), y(static_cast<std::size_t>(n));
    for (int32_t i = 1; i <= n; ++i) {
      x[static_cast<std::size_t>(i - 1)] = FData->GetVal(1, i);
      y[static_cast<std::size_t>(i - 1)] = FData->GetVal(2, i);
    }
    if (n <= 64) {
      // Each pair by the signs of its differences, found by comparing: the products of
      // differences of 1e-200 would underflow to 0 (a tie), and equal infinities have no
      // difference at all.
      for (std::size_t i = 0; i + 1 < x.size(); ++i)
        for (std::size_t j = i + 1; j < x.size(); ++j) {
          const int sx = (x[i] > x[j]) - (x[i] < x[j]), sy = (y[i] > y[j]) - (y[i] < y[j]), p = sx * sy;
          if (p > 0)
            ++FKendallConcord;
          else if (p < 0)
            ++FKendallDiscord;
          else if (sx != 0)
            ++FKendallTies1;
          else if (sy != 0)
            ++FKendallTies2;
        }
    } else {
      // Knight's method: sort by (x, y), count the pairs tied in x and in both, then the
      // discordant pairs as the inversions of y in that order.
      std::vector<std::size_t> ord(x.size());
      std::iota(ord.begin(), ord.end(), std::size_t{0});
      std::sort(ord.begin(), ord.end(), [&](std::size_t a, std::size_t b) {
        return x[a] < x[b] || (x[a] == x[b] && y[a] < y[b]);
      });
      int64_t tx = 0, txy = 0, ty = 0;
      std::size_t i = 0, m = ord.size();
      while (i < m) {
        std::size_t j = i;
        while (j + 1 < m && x[ord[j + 1]] == x[ord[i]]) ++j;
        tx += PairsIn(static_cast<int64_t>(j - i + 1));
        std::size_t a = i;
        while (a <= j) {
          std::size_t b = a;
          while (b + 1 <= j && y[ord[b + 1]] == y[ord[a]]) ++b;
          txy += PairsIn(static_cast<int64_t>(b - a + 1));
          a = b + 1;
        }
        i = j + 1;
      }
      std::vector<double> ys(m), tmp(m);
      for (std::size_t k = 0; k < m; ++k) ys[k] = y[ord[k]];
      int64_t D = CountInversions(ys, tmp, 0, m);
      i = 0;
      while (i < m) {  // ys is now sorted
        std::size_t j = i;
        while (j + 1 < m && ys[j + 1] == ys[i]) ++j;
        ty += PairsIn(static_cast<int64_t>(j - i + 1));
        i = j + 1;
      }
      int64_t n0 = PairsIn(static_cast<int64_t>(m));
      FKendallDiscord = D;
      FKendallConcord = n0 - tx - ty + txy - D;
      FKendallTies1 = ty - txy;
      FKendallTies2 = tx - txy;
    }
  }
  FKendallValid = true;
}

double TCurveFit::KendallsTau(double& p) {
  if (!FKendallValid) BasicRankCounts();
  if (FKendallNaN) {
    p = std::numeric_limits<double>::quiet_NaN();
    return p;
  }
  double C = static_cast<double>(FKendallConcord), D = static_cast<double>(FKendallDiscord);
  double T1 = static_cast<double>(FKendallTies1), T2 = static_cast<double>(FKendallTies2);
  double den = std::sqrt((C + D + T1) * (C + D + T2));
  if (den == 0.0) {
    p = 0.0;
    return 0.0;
  }
  double n = FNumData;
  double tau = (C - D) / den;
  double s = std::sqrt((4.0 * n + 10.0) / (9.0 * n * (n - 1.0)));
  p = 1.0 - ErfApprox(std::fabs(tau / s) / static_cast<double>(uc_sqrt2));
  return tau;
}

double TCurveFit::GetKruskalGamma() {
  if (!FKendallValid) BasicRankCounts();
  if (FKendallNaN) return std::numeric_limits<double>::quiet_NaN();
  double C = static_cast<double>(FKendallConcord), D = static_cast<double>(FKendallDiscord);
  return C + D == 0.0 ? 0.0 : (C - D) / (C + D);
}

namespace {
// Ranks 1..n of v (ascending), equal values sharing their mean rank; tie correction
// sum of t (t^2 - 1) / 12 over the runs of t equal values.
void RankWithTies(const std::vector<double>& v, std::vector<double>& rank, double& T) {
  std::size_t n = v.size();
  std::vector<std::size_t> ord(n);
  std::iota(ord.begin(), ord.end(), std::size_t{0});
  std::sort(ord.begin(), ord.end(), [&](std::size_t a, std::size_t b) { return v[a] < v[b]; });
  rank.assign(n, 0.0);
  T = 0.0;
  std::size_t i = 0;
  while (i < n) {
    std::size_t j = i;
    while (j + 1 < n && v[ord[j + 1]] == v[ord[i]]) ++j;
    double t = static_cast<double>(j - i + 1);
    double r = 0.5 * (static_cast<double>(i + 1) + static_cast<double>(j + 1));
    for (std::size_t k = i; k <= j; ++k) rank[ord[k]] = r;
    if (t > 1.0) T += t * (t * t - 1.0) / 12.0;
    i = j + 1;
  }
}
}  // namespace

double TCurveFit::GetSpearman() const {
  int32_t n = FNumData;
  // A NaN has no rank (and is not sorted).
  if (PointsHaveNaN(FData, n)) return std::numeric_limits<double>::quiet_NaN();
  if (n < 3) return 0.0;
  std::vector<double> x(static_cast<std::size_t>(n)), y(static_cast<std::size_t>(n)), rx, ry;
  for (int32_t i = 1; i <= n; ++i) {
    x[static_cast<std::size_t>(i - 1)] = FData->GetVal(1, i);
    y[static_cast<std::size_t>(i - 1)] = FData->GetVal(2, i);
  }
  double Tx, Ty;
  RankWithTies(x, rx, Tx);
  RankWithTies(y, ry, Ty);
  TKahanSum S(nullptr);
  for (std::size_t i = 0; i < rx.size(); ++i) S.Add((rx[i] - ry[i]) * (rx[i] - ry[i]));
  double nn = n, w = nn * (nn * nn - 1.0);
  if (Tx != 0.0 || Ty != 0.0) {
    if (12.0 * Tx == w || 12.0 * Ty == w) return 0.0;
    return (w - 6.0 * (S.Sum + Tx + Ty)) / std::sqrt((w - 12.0 * Tx) * (w - 12.0 * Ty));
  }
  return 1.0 - 6.0 * S.Sum / w;
}

double TCurveFit::CalcMeanDegrees(int32_t Column) const {
  if (Column != 1 && Column != 2) throw EQYRMath2Error("CalcMeanDegrees: column must be 1 or 2");
  const double rad = 3.14159265358979323846 / 180.0;
  double Ss = 0.0, Sc = 0.0;
  for (int32_t i = 1; i <= FNumData; ++i) {
    double a = FData->GetVal(Column, i) * rad;
    Ss += std::sin(a);
    Sc += std::cos(a);
  }
  // Opposite angles cancel up to rounding: a resultant that short has no direction.
  if (std::hypot(Ss, Sc) <= 1e-12 * FNumData || FNumData == 0)
    throw EQYRMath2Error("CalcMeanDegrees: the mean direction is undefined");
  double a = std::atan(Ss / Sc) / rad;
  if (Sc < 0.0) return a + 180.0;
  if (Ss < 0.0) return a + 360.0;
  return a;
}

// ---------------------------------------------------------------- ASC export

std::string TCurveFit::ExportAsASC(const std::string& FileName, const std::string& Comment, int32_t Precision) const {
  TTextFile f;
  try {
    f.AssignFile(FileName);
    f.Rewrite();
  } catch (const std::exception& e) {
    return e.what();
  }
  // A line end inside the title would break the header: carriage returns go as well.
  std::string title = Comment;
  for (char& ch : title)
    if (ch == '\n' || ch == '\r') ch = ' ';
  if (title.empty()) title = "Exported by QYR TCurveFit component: " + FileName;
  f.WriteLn(title);
  f.WriteLn("2\t;nr. of columns");
  f.WriteLn(std::to_string(FNumData) + "\t;nr. of rows");
  f.WriteLn("FALSE TRUE FALSE\t;row attributes, column names, row names");
  f.WriteLn("x   y");
  for (int32_t i = 1; i <= FNumData; ++i)
    f.WriteLn(strff(FData->GetVal(1, i), 1, Precision) + "\t" + strff(FData->GetVal(2, i), 1, Precision));
  f.CloseFile();
  return std::string();
}

}  // namespace qyr
