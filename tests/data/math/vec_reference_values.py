#!/usr/bin/env python3
"""Reference values of the vector statistics tests (tests/math/test_vector.cpp).

Computed with mpmath at 40 digits from the published definitions:
- numpy.percentile, method "linear": h = (n-1) p / 100, interpolation between the
  sorted values at floor(h) and floor(h) + 1 (0-based).
- numpy.percentile, method "weibull": h = (n+1) p - 1 (0-based, p as a fraction),
  clipped to 0..n-1, then the same interpolation (used for the quartiles).
- scipy.stats.skew / kurtosis: g1 = m3 / m2^1.5, g2 = m4 / m2^2 - 3 (bias=True) and
  G1 = g1 sqrt(n(n-1)) / (n-2), G2 = ((n+1) g2 + 6)(n-1) / ((n-2)(n-3)) (bias=False),
  with m_k the central moments dividing by n.  The vector's SkewKurt scales the moments
  by the sample standard deviation: b1 = g1 ((n-1)/n)^1.5, b2 = (g2+3) ((n-1)/n)^2 - 3.
Run it to print the tables; the tests hold the printed values.
"""
from mpmath import mp, mpf, sqrt, floor

mp.dps = 40
X = [mpf(s) for s in "3.1 -2.4 7.7 0.0 5.5 5.5 -9.25 12.0 1.125 4.0 8.8".split()]
Y = [mpf(v) for v in [1, 2, 2, 3, 3, 3, 4, 10, 25]]


def interpolate(s, h):
    k = int(floor(h))
    if k + 1 >= len(s):
        return s[-1]
    return s[k] + (h - k) * (s[k + 1] - s[k])


def linear(data, p):
    s = sorted(data)
    return interpolate(s, (len(s) - 1) * mpf(p) / 100)


def weibull(data, p):
    s = sorted(data)
    n = len(s)
    h = min(max((n + 1) * mpf(p) - 1, mpf(0)), mpf(n - 1))
    return interpolate(s, h)


def moments(d):
    n = len(d)
    m = sum(d) / n
    m2, m3, m4 = (sum((v - m) ** k for v in d) / n for k in (2, 3, 4))
    g1 = m3 / m2 ** mpf(1.5)
    g2 = m4 / m2 ** 2 - 3
    G1 = g1 * sqrt(n * (n - 1)) / (n - 2)
    G2 = ((n + 1) * g2 + 6) * (n - 1) / ((n - 2) * (n - 3))
    b1 = g1 * (mpf(n - 1) / n) ** mpf(1.5)
    b2 = (g2 + 3) * (mpf(n - 1) / n) ** 2 - 3
    return b1, b2, G1, G2


if __name__ == "__main__":
    for p in ["0", "10", "25", "33.3", "50", "66.6", "90", "99", "100"]:
        print("percentile", p, mp.nstr(linear(X, p), 20))
    for n in (11, 8, 2, 5):
        print("quartiles n =", n, [mp.nstr(weibull(X[:n], p), 20) for p in ("0.25", "0.5", "0.75")])
    for d in (X, Y):
        print("b1 b2 G1 G2", [mp.nstr(v, 20) for v in moments(d)])
