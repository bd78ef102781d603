// Generates the critical values of the Dixon ratios used by the outlier test: for each
// n = 3..100 and each level alpha, the c with P(r > c) = alpha for normal samples, where
// r = (x(n) - x(n-j)) / (x(n) - x(i)) (r10: j = 1, i = 1 for n = 3..7; r11: j = 1, i = 2
// for n = 8..10; r21: j = 2, i = 2 for n = 11..13; r22: j = 2, i = 3 for n = 14..100).
//
// With t = x(n) and s = x(n-j) fixed, r > c holds when fewer than i of the n - j - 1
// values below s lie below w = t - (t - s) / c, which gives the double integral
//   P(r > c) = n! / ((n-j-1)! (j-1)!) * int int phi(t) phi(s) (Phi(t) - Phi(s))^(j-1)
//              * sum_{k<i} C(n-j-1, k) Phi(w)^k (Phi(s) - Phi(w))^(n-j-1-k) ds dt,
// evaluated with composite Gauss-Legendre rules (s = t - v, t in [-8, 8], v in [0, 16]).
// Build: g++ -O2 -std=c++20 stat_dixon_generator.cpp -o dixon && ./dixon
#include <cmath>
#include <cstdio>
#include <thread>
#include <vector>

static double Phi(double x) { return 0.5 * std::erfc(-x / std::sqrt(2.0)); }
static double PhiDiff(double hi, double lo) {  // Phi(hi) - Phi(lo), accurate in the upper tail
  if (lo > 0) return 0.5 * (std::erfc(lo / std::sqrt(2.0)) - std::erfc(hi / std::sqrt(2.0)));
  return Phi(hi) - Phi(lo);
}
static double phi(double x) { return std::exp(-0.5 * x * x) / std::sqrt(2.0 * M_PI); }

struct Rule { std::vector<double> x, w; };
static Rule GL(double a, double b, int panels) {
  static const double gx[10] = {-0.9739065285171717, -0.8650633666889845, -0.6794095682990244, -0.4333953941292472,
                                -0.1488743389816312, 0.1488743389816312, 0.4333953941292472, 0.6794095682990244,
                                0.8650633666889845, 0.9739065285171717};
  static const double gw[10] = {0.0666713443086881, 0.1494513491505806, 0.2190863625159820, 0.2692667193099963,
                                0.2955242247147529, 0.2955242247147529, 0.2692667193099963, 0.2190863625159820,
                                0.1494513491505806, 0.0666713443086881};
  Rule r;
  double h = (b - a) / panels;
  for (int p = 0; p < panels; ++p)
    for (int k = 0; k < 10; ++k) {
      r.x.push_back(a + h * (p + 0.5 + 0.5 * gx[k]));
      r.w.push_back(0.5 * h * gw[k]);
    }
  return r;
}

static double lchoose(int n, int k) { return std::lgamma(n + 1.0) - std::lgamma(k + 1.0) - std::lgamma(n - k + 1.0); }

// Grid values that do not depend on c.
struct Grid {
  std::vector<double> t, s, wgt, mid;  // per node: t, s, weight * phi(t) phi(s) (Phi(t) - Phi(s))^(j-1)
};
static Grid MakeGrid(const Rule& T, const Rule& V, int j) {
  Grid g;
  for (std::size_t a = 0; a < T.x.size(); ++a)
    for (std::size_t b = 0; b < V.x.size(); ++b) {
      double t = T.x[a], s = t - V.x[b];
      double mid = j > 1 ? std::pow(PhiDiff(t, s), j - 1) : 1.0;
      double w = T.w[a] * V.w[b] * phi(t) * phi(s) * mid;
      if (w < 1e-300) continue;
      g.t.push_back(t);
      g.s.push_back(s);
      g.wgt.push_back(w);
    }
  return g;
}

static double Tail(int n, int i, int j, double c, const Grid& g) {
  int m = n - j - 1;
  double lc = std::lgamma(n + 1.0) - std::lgamma(m + 1.0) - std::lgamma(j - 1 + 1.0);
  double lk[3];
  for (int k = 0; k < i; ++k) lk[k] = lchoose(m, k) + lc;
  double sum = 0.0;
  for (std::size_t q = 0; q < g.t.size(); ++q) {
    double t = g.t[q], s = g.s[q], w = t - (t - s) / c;
    double pw = Phi(w), d = PhiDiff(s, w);
    if (d <= 0) continue;
    double ld = std::log(d), lpw = pw > 0 ? std::log(pw) : -1e300;
    double bin = 0.0;
    for (int k = 0; k < i; ++k) bin += std::exp(lk[k] + k * lpw + (m - k) * ld);
    sum += g.wgt[q] * bin;
  }
  return sum;
}

int main() {
  const double levels[9] = {0.001, 0.002, 0.005, 0.01, 0.02, 0.05, 0.1, 0.2, 0.5};
  Rule T = GL(-8.0, 8.0, 40), V = GL(0.0, 16.0, 40);
  std::vector<double> out(98 * 9);
  auto work = [&](int first, int step) {
    for (int n = 3 + first; n <= 100; n += step) {
      int i, j;
      if (n <= 7) { i = 1; j = 1; } else if (n <= 10) { i = 2; j = 1; } else if (n <= 13) { i = 2; j = 2; } else { i = 3; j = 2; }
      Grid g = MakeGrid(T, V, j);
      for (int l = 0; l < 9; ++l) {
        double lo = 1e-4, hi = 1.0 - 1e-12;  // P(r > c) decreases in c
        for (int it = 0; it < 26; ++it) {
          double mid = 0.5 * (lo + hi);
          if (Tail(n, i, j, mid, g) > levels[l]) lo = mid; else hi = mid;
        }
        out[(n - 3) * 9 + l] = 0.5 * (lo + hi);
      }
    }
  };
  std::vector<std::thread> th;
  for (int k = 0; k < 3; ++k) th.emplace_back(work, k, 3);
  for (auto& t : th) t.join();
  for (int n = 3; n <= 100; ++n) {
    std::printf("    {");
    for (int l = 0; l < 9; ++l) std::printf("%.3f%s", out[(n - 3) * 9 + l], l < 8 ? ", " : "");
    std::printf("},  // %d\n", n);
  }
}
