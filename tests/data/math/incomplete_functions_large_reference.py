#!/usr/bin/env python3
# Reference values of the regularized incomplete gamma and beta functions for large
# parameters, by their power series summed with mpmath at 50 digits.  Run once; the
# output is pasted into tests/math/test_distrib.cpp
# (IncompleteGamma(x, a) = P(a, x), IncompleteBeta(x, a, b) = I_x(a, b)).
import mpmath as mp

mp.mp.dps = 50


def gamma_p(a, x):
    # P(a, x) = x^a e^-x / Gamma(a + 1) * sum x^n / ((a + 1) ... (a + n))
    a, x = mp.mpf(a), mp.mpf(x)
    term, total, n = mp.mpf(1), mp.mpf(1), 0
    while term > total * mp.mpf(10) ** -45:
        n += 1
        term *= x / (a + n)
        total += term
    return mp.exp(a * mp.log(x) - x - mp.loggamma(a + 1)) * total


def beta_i(x, a, b):
    # I_x(a, b) = x^a y^b / (a B(a, b)) * sum (a + b)_n / (a + 1)_n x^n, for x below the mean;
    # above it, 1 - I_(1 - x)(b, a).
    x, a, b = mp.mpf(x), mp.mpf(a), mp.mpf(b)
    if x > a / (a + b):
        return 1 - beta_i(1 - x, b, a)
    term, total, n = mp.mpf(1), mp.mpf(1), 0
    while term > total * mp.mpf(10) ** -45:
        term *= (a + b + n) * x / (a + 1 + n)
        total += term
        n += 1
    lnb = mp.loggamma(a) + mp.loggamma(b) - mp.loggamma(a + b)
    return mp.exp(a * mp.log(x) + b * mp.log(1 - x) - lnb) / a * total


gamma_cases = [  # (x, a)
    (1e4, 1e4), (1e6, 1e6), (1e8, 1e8),
    (1e6 - 2e3, 1e6), (1e6 + 3e3, 1e6), (1e8 + 1e4, 1e8), (1e8 - 3e4, 1e8),
    (55.0, 50.0), (500.0, 520.0),
]
beta_cases = [  # (x, a, b)
    (0.5005, 1e6, 1e6), (0.4999, 1e8, 1e8), (0.30001, 3e7, 7e7), (0.7, 1e5, 4.3e4),
    (0.9999, 1e6, 2.5), (0.25, 30.0, 80.0),
]
print("  // x, a, P(a, x)")
for x, a in gamma_cases:
    print("      {%r, %r, %s}," % (x, a, mp.nstr(gamma_p(a, x), 20)))
print("  // x, a, b, I_x(a, b)")
for x, a, b in beta_cases:
    print("      {%r, %r, %r, %s}," % (x, a, b, mp.nstr(beta_i(x, a, b), 20)))
