#!/usr/bin/env python3
"""Reference values of the statistics tests, computed with mpmath at 40 digits from the
standard definitions (regularized incomplete gamma and beta functions, exact counting
for the discrete distributions, exact rational arithmetic for the Kolmogorov-Smirnov
distribution).  Prints the C++ table rows pasted into the tests."""
from fractions import Fraction
from math import comb, factorial
import mpmath as mp

mp.mp.dps = 40

def P(a, x): return mp.gammainc(a, 0, x, regularized=True)
def I(x, a, b): return mp.betainc(a, b, 0, x, regularized=True)
def Phi(x): return mp.ncdf(x)
def tcdf(x, v):
    v = mp.mpf(v); x = mp.mpf(x)
    i = I(v / (v + x * x), v / 2, mp.mpf(1) / 2)
    return 1 - i / 2 if x >= 0 else i / 2
def chi2cdf(x, v): return P(mp.mpf(v) / 2, mp.mpf(x) / 2)
def fcdf(x, a, b):
    a = mp.mpf(a); b = mp.mpf(b); x = mp.mpf(x)
    return I(a * x / (a * x + b), a / 2, b / 2)
def quant(cdf, p, lo, hi):
    # bisection on a bracket [lo, hi], then the value is exact to far below double precision
    lo = mp.mpf(lo); hi = mp.mpf(hi)
    for _ in range(200):
        mid = (lo + hi) / 2
        if cdf(mid) < p: lo = mid
        else: hi = mid
    return (lo + hi) / 2

def row(*v): print("    {" + ", ".join(mp.nstr(mp.mpf(x), 20) if not isinstance(x, int) else str(x) for x in v) + "},")

print("// IncompleteGamma: x, a, P(a, x)")
for x, a in [(0.5, 0.5), (3, 1), (2, 5), (12, 10), (40, 50), (0.1, 0.01), (2.5, 30), (100, 100), (0.5, 3), (7, 2.5)]:
    row(x, a, P(mp.mpf(a), mp.mpf(x)))
print("// IncompleteBeta: x, a, b, I_x(a, b)")
for x, a, b in [(0.3, 2, 3), (0.9, 0.5, 0.5), (0.01, 10, 2), (0.7, 20, 30), (0.45, 50, 60), (0.999, 3, 0.7), (0.2, 1, 1)]:
    row(x, a, b, I(mp.mpf(x), mp.mpf(a), mp.mpf(b)))
print("// LnGamma")
for x in [0.1, 0.5, 1.5, 3.7, 10, 100, 1000]:
    row(x, mp.loggamma(mp.mpf(x)))
print("// Erf")
for x in [0.1, 0.5, 1, 2, 3.5]:
    row(x, mp.erf(mp.mpf(x)))
print("// nDistriIntegral")
for x in [-37, -20, -8, -3, -1, 0.3, 2, 5]:
    row(x, Phi(mp.mpf(x)))
print("// nDistriQuantile")
for p in ['1e-300', '1e-20', '1e-10', '1e-5', '0.025', '0.3', '0.5', '0.975', '0.999999999999']:
    pp = mp.mpf(float(p))  # the double the test passes
    row(float(pp), mp.sqrt(2) * mp.erfinv(2 * pp - 1) if pp > 1e-20 else quant(Phi, pp, -40, 0))
print("// tDistriIntegral: x, df, P")
for x, v in [(2.0, 5), (-3.5, 3), (0.7, 30), (-10, 1), (1.5, 2), (-25, 4), (0.001, 7)]:
    row(x, v, tcdf(x, v))
print("// tDistriQuantile: p, df, t")
for p, v in [(0.975, 10), (0.995, 3), (1e-6, 4), (0.9, 1), (0.2, 2), (0.6, 25), (0.05, 120)]:
    row(p, v, quant(lambda t: tcdf(t, v), mp.mpf(p), -100, 100))
print("// tDistriDensity: x, df, f")
for x, v in [(0.5, 3), (-2, 10), (4, 1)]:
    v = mp.mpf(v); x = mp.mpf(x)
    row(x, int(v), mp.gamma((v + 1) / 2) / (mp.sqrt(v * mp.pi) * mp.gamma(v / 2)) * (1 + x * x / v) ** (-(v + 1) / 2))
print("// chi2DistriIntegral: x, df, P")
for x, v in [(3.84, 1), (20, 10), (0.5, 3), (150, 100), (1e-4, 2)]:
    row(x, v, chi2cdf(x, v))
print("// chi2DistriQuantile: p, df, x")
for p, v in [(0.95, 1), (0.01, 5), (0.999, 20), (1e-8, 2), (0.5, 60)]:
    row(p, v, quant(lambda x: chi2cdf(x, v), mp.mpf(p), 0, 200))
print("// Chi2DistriDensity: x, df, f")
for x, v in [(1.5, 1), (3, 4), (12, 9)]:
    x = mp.mpf(x); h = mp.mpf(v) / 2
    row(x, v, x ** (h - 1) * mp.e ** (-x / 2) / (2 ** h * mp.gamma(h)))
print("// FDistriIntegral: x, df1, df2, P")
for x, a, b in [(3.0, 2, 10), (0.5, 5, 7), (4.2, 1, 30), (1.0, 20, 20), (12, 3, 40)]:
    row(x, a, b, fcdf(x, a, b))
print("// FDistriQuantile: p, df1, df2, x")
for p, a, b in [(0.95, 3, 12), (0.01, 4, 4), (0.999, 10, 2), (0.5, 1, 1)]:
    row(p, a, b, quant(lambda x: fcdf(x, a, b), mp.mpf(p), 0, 2000))
print("// FDistriDensity: x, df1, df2, f")
for x, a, b in [(0.8, 3, 12), (2.5, 5, 2)]:
    x = mp.mpf(x); A = mp.mpf(a); B = mp.mpf(b)
    row(x, a, b, mp.sqrt((A * x) ** A * B ** B / (A * x + B) ** (A + B)) / (x * mp.beta(A / 2, B / 2)))
print("// WeibullDensity(1.3, 2.5, 1.1), HyperGeoDistriDensity(0.3, 50, 10, 4)")
x, b_, e_ = mp.mpf('1.3'), mp.mpf('2.5'), mp.mpf('1.1')
row(b_ / e_ * (x / e_) ** (b_ - 1) * mp.e ** (-(x / e_) ** b_))
row(mp.mpf(comb(15, 4) * comb(35, 6)) / comb(50, 10))

def ucounts(n1, n2):
    # number of arrangements with U = u, by the recursion f(m, n, u) = f(m-1, n, u-n) + f(m, n-1, u)
    from functools import lru_cache
    import sys; sys.setrecursionlimit(100000)
    @lru_cache(None)
    def f(m, n, u):
        if u < 0: return 0
        if m == 0 or n == 0: return 1 if u == 0 else 0
        return f(m - 1, n, u - n) + f(m, n - 1, u)
    return [f(n1, n2, u) for u in range(n1 * n2 + 1)]
print("// UDistriIntegral: n1, n2, u, P(U <= u); UDistriDensity: P(U = u)")
for n1, n2, u in [(5, 7, 5), (10, 12, 30), (4, 4, 8), (3, 9, 0), (20, 25, 150)]:
    c = ucounts(n1, n2); tot = sum(c)
    row(n1, n2, u, mp.mpf(sum(c[:u + 1])) / tot, mp.mpf(c[u]) / tot)
print("// UDistriQuantile: n1, n2, p, u")
for n1, n2, p in [(8, 9, 0.05), (5, 7, 0.5), (10, 12, 0.99)]:
    c = ucounts(n1, n2); tot = sum(c); s = 0
    for u, v in enumerate(c):
        s += v
        if Fraction(s, tot) >= Fraction(p).limit_denominator(10**9): break
    row(n1, n2, p, u)

def ks_exact(n, d):
    # Durbin's matrix method (Marsaglia, Tsang and Wang) in exact rational arithmetic:
    # P(D_n < d); returns P(D_n >= d).
    d = Fraction(d)
    k = int(n * d) + 1; m = 2 * k - 1; h = k - n * d
    H = [[Fraction(1) if i - j + 1 >= 0 else Fraction(0) for j in range(m)] for i in range(m)]
    for i in range(m):
        H[i][0] -= h ** (i + 1)
        H[m - 1][i] -= h ** (m - i)
    if 2 * h - 1 > 0: H[m - 1][0] += (2 * h - 1) ** m
    for i in range(m):
        for j in range(m):
            if i - j + 1 > 0: H[i][j] /= factorial(i - j + 1)
    def mul(A, B):
        return [[sum(A[i][t] * B[t][j] for t in range(m)) for j in range(m)] for i in range(m)]
    R = None; A = H; e = n
    while e:
        if e & 1: R = A if R is None else mul(R, A)
        e >>= 1
        if e: A = mul(A, A)
    q = R[k - 1][k - 1] * Fraction(factorial(n), n ** n)
    return 1 - q
print("// KSPValue: n, d, P(D >= d)")
for n, d in [(5, '0.5'), (10, '0.274'), (20, '0.2'), (50, '0.15'), (30, '0.05'), (8, '0.9')]:
    row(n, float(Fraction(d)), mp.mpf(ks_exact(n, Fraction(d)).numerator) / ks_exact(n, Fraction(d)).denominator)
