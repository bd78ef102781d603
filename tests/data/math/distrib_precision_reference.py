#!/usr/bin/env python3
# Reference values of the special functions and distributions over their whole ranges,
# for tests/math/test_distrib_precision.cpp.  Every argument is taken as the exact double
# the library receives (mpf of the float) and every value is computed with mpmath at 50
# significant digits or more: the closed forms and mpmath's own functions where they
# converge, and for parameters beyond their reach (shapes from 1e5 on) the defining
# integrals by quadrature in the variable of the standard deviation, at a working
# precision raised by the digits that the logarithms of the large parameters cancel.
# Run once; the output is pasted into the test.
import mpmath as mp

DIGITS = 50


def dps_for(*vals):
    big = max([abs(mp.mpf(v)) for v in vals] + [mp.mpf(1)])
    return DIGITS + 20 + int(mp.log10(big * (1 + abs(mp.log(big)))))


def quad_side(lnf, w0, below):
    # The integral of exp(lnf(w)) from -infinity to w0 (below) or from w0 to infinity, in
    # pieces that follow the decay away from w0.  For parameters from 1e4 on the
    # integrand 100 standard deviations away from w0 (|w0| <= 45) is below e^-4000, and
    # the ends of the range (t = 0 or 1) lie further out.
    steps = [0, 0.5, 2, 6, 15, 40, 100]
    pts = [w0 - s for s in steps][::-1] if below else [w0 + s for s in steps]
    return mp.quad(lambda w: mp.exp(lnf(w)), pts)


def gamma_pq(a, x):
    """P(a, x) and Q(a, x)."""
    a, x = mp.mpf(a), mp.mpf(x)
    if a < 1e4:
        with mp.workdps(DIGITS + 20):
            p = mp.gammainc(a, 0, x, regularized=True)
            q = mp.gammainc(a, x, mp.inf, regularized=True)
            return +p, +q
    with mp.workdps(dps_for(a, x)):
        sd = mp.sqrt(a)
        lng = mp.loggamma(a)
        # t = a + w sd: density of t times sd
        lnf = lambda w: (a - 1) * mp.log(a + w * sd) - (a + w * sd) - lng + mp.log(sd)
        w0 = (x - a) / sd
        # 45 standard deviations out the smaller side lies below e^-780 (no double)
        if w0 < -45:
            return mp.mpf(0), mp.mpf(1)
        if w0 > 45:
            return mp.mpf(1), mp.mpf(0)
        if x < a:
            p = quad_side(lnf, w0, True)
            return p, 1 - p
        q = quad_side(lnf, w0, False)
        return 1 - q, q


def beta_iq(x, a, b):
    """I_x(a, b) and 1 - I_x(a, b)."""
    x, a, b = mp.mpf(x), mp.mpf(a), mp.mpf(b)
    if min(a, b) < 1e3 or max(a, b) < 1e4:
        with mp.workdps(DIGITS + 20):
            i = mp.betainc(a, b, 0, x, regularized=True)
            j = mp.betainc(a, b, x, 1, regularized=True)
            return +i, +j
    with mp.workdps(dps_for(a, b)):
        c = a + b
        x0 = a / c
        sd = mp.sqrt(x0 * (1 - x0) / c)
        lnb = mp.loggamma(a) + mp.loggamma(b) - mp.loggamma(c)
        lnf = lambda w: (a - 1) * mp.log(x0 + w * sd) + (b - 1) * mp.log(1 - x0 - w * sd) - lnb + mp.log(sd)
        w0 = (x - x0) / sd
        if w0 < -45:
            return mp.mpf(0), mp.mpf(1)
        if w0 > 45:
            return mp.mpf(1), mp.mpf(0)
        if x < x0:
            i = quad_side(lnf, w0, True)
            return i, 1 - i
        j = quad_side(lnf, w0, False)
        return 1 - j, j


def ln_beta(a, b):
    a, b = mp.mpf(a), mp.mpf(b)
    with mp.workdps(dps_for(a, b)):
        return mp.loggamma(a) + mp.loggamma(b) - mp.loggamma(a + b)


def f(v):
    # values below the smallest denormal double are 0 for the test
    return mp.nstr(v, 20, min_fixed=1, max_fixed=0) if abs(v) >= mp.mpf("1e-330") else "0.0"


def g(v):
    return repr(float(v))


print("// IncompleteGamma: x, a, P(a, x)")
gamma_cases = [
    (1e-300, 1e-300), (1e-10, 0.5), (0.5, 1e-3), (3.0, 1.0), (2.0, 5.0), (40.0, 50.0), (2.5, 30.0), (0.1, 0.01),
    (19.0, 19.5), (21.0, 20.0), (15.0, 25.0), (140.0, 100.0), (700.0, 1000.0), (1300.0, 1000.0),
    (2.0e4, 3.0e4), (5.0e5, 4.9e5), (1e6 - 3e3, 1e6), (1e8 + 3e4, 1e8), (1e12 + 7e6, 1e12),
    (1e13, 1e13), (1e14, 1e14), (1e20 - 1e10, 1e20), (1e20 + 3e10, 1e20), (1e50, 1e50), (1e50 + 2.1e34, 1e50), (1e30 + 1.5e15, 1e30), (1e26 - 2e13, 1e26),
    (1e100, 1e100), (1e300, 1e300), (9e307, 9e307),
    (1.34e154, 0.5), (1e200, 3.0), (1e300, 1e10), (1e300, 1e299), (2e4, 1e4), (1e4 * 0.35, 1e4),
    (0.5 * 1520, 0.5 * 1000), (0.5 * 40, 0.5 * 2147483647), (0.5 * 2147483647, 0.5 * 2147483647),
    (0.5 * (2147483647 + 4e5), 0.5 * 2147483647),
]
for x, a in gamma_cases:
    p, q = gamma_pq(a, x)
    print("      {%s, %s, %s}," % (g(x), g(a), f(p)))

print("// IncompleteBeta: x, a, b, I_x(a, b), 1 - I_x(a, b)")
beta_cases = [
    (0.3, 2.0, 3.0), (1e-10, 0.5, 0.5), (0.999, 3.0, 0.7), (0.45, 50.0, 60.0), (0.2, 1e-3, 2.0), (0.9, 5.0, 1e-4),
    (0.4, 200.0, 300.0), (0.25, 600.0, 600.0), (0.5005, 1e6, 1e6), (0.4999, 1e8, 1e8), (0.5, 1e16, 1e16),
    (0.5 + 2e-9, 1e16, 1e16), (0.5 - 6e-11, 1e20, 1e20), (0.5, 1e20, 1e20), (0.3, 3e15, 7e15), (0.3 + 1e-8, 3e15, 7e15), (0.5, 1e100, 1e100), (0.7, 1e5, 4.3e4), (0.01, 1e6, 1e10), (1e-4 * (1 + 3e-4), 1e8, 1e12),
    (0.9999, 1e6, 2.5), (0.36, 2000.0, 3000.0), (0.25, 30.0, 80.0), (0.5, 1e300, 1e300),
    (0.4, 1.5e3, 2e3), (0.6, 5e4, 5e4),
]
for x, a, b in beta_cases:
    i, j = beta_iq(x, a, b)
    print("      {%s, %s, %s, %s, %s}," % (g(x), g(a), g(b), f(i), f(j)))

print("// LnBeta: a, b, ln B(a, b)")
lnbeta_cases = [
    (2.5, 4.0), (0.5, 0.5), (1e-300, 2.0), (1e-3, 1e3), (1.0, 1e15), (1.0, 1e20), (1e4, 1e20), (3.0, 1e100),
    (1e4, 1e100), (1e100, 1e100), (1e300, 1e300), (1e5, 1e6), (30.0, 40.0), (15.0, 500.0), (1e8, 3e8), (0.5, 1e300),
    (19.5, 20.5), (7.0, 1e7), (1e-7, 50.0), (3e-6, 1e10), (9.9e-6, 25.0),
]
for a, b in lnbeta_cases:
    print("      {%s, %s, %s}," % (g(a), g(b), f(ln_beta(a, b))))

mp.mp.dps = DIGITS + 20
print("// LnGamma: x, ln Gamma(x)")
for x in [1e-300, 1e-7, 9.9e-6, 0.5, 19.9, 20.0, 150.5, 1e10, 1e300]:
    print("      {%s, %s}," % (g(x), f(mp.loggamma(mp.mpf(x)))))

print("// Erf: x, erf(x)")
for x in [1e-300, 1e-10, 0.1, 0.5, 0.9, 1.5, 2.5, 3.5, 5.0, 6.0, 27.0, 1.16e77, 1e200, 1.34e154]:
    print("      {%s, %s}," % (g(x), f(mp.erf(mp.mpf(x)))))

print("// nDistriIntegral: x, Phi(x)")
for x in [-1e300, -1.9e154, -1.64e77, -38.4, -37.0, -20.0, -9.5, -8.0, -3.0, -1.0, -1e-10, 0.3, 2.0, 5.0, 8.3, 9.0,
          1.64e77]:
    # beyond |x| = 1e5 mpmath's series give up; Phi lies e^-5e9 from 0 or 1 there
    v = mp.ncdf(mp.mpf(x)) if abs(x) < 1e5 else mp.mpf(0 if x < 0 else 1)
    print("      {%s, %s}," % (g(x), f(v)))

print("// nDistriQuantile: p, x")
for p in [1e-320, 1e-300, 1e-100, 1e-20, 1e-10, 1e-5, 0.02425, 0.075, 0.3, 0.5, 0.7, 0.925, 0.975, 1 - 1e-10]:
    pm = mp.mpf(p)
    z0 = mp.sqrt(2) * mp.erfinv(2 * pm - 1) if p > 1e-15 else -mp.sqrt(-2 * mp.log(pm) - mp.log(-4 * mp.pi * mp.log(pm)))
    x = mp.findroot(lambda z: mp.log(mp.ncdf(z)) - mp.log(pm), z0)
    print("      {%s, %s}," % (g(p), f(x)))

print("// chi2DistriIntegral: x, df, P")
for x, df in [(3.84, 1), (1e-300, 1), (20.0, 10), (150.0, 100), (1e-4, 2), (2.7e154, 3), (1e300, 1000), (60.0, 120),
              (1100.0, 1000), (950.0, 1000), (2147483647.0 + 2e5, 2147483647), (2147483647.0 - 3e5, 2147483647),
              (1e7 + 1.5e4, 10000000), (40.0, 2147483647)]:
    p, q = gamma_pq(mp.mpf(df) / 2, mp.mpf(x) / 2)
    print("      {%s, %d, %s}," % (g(x), df, f(p)))

print("// Chi2DistriDensity: x, df, density")
for x, df in [(1.5, 1), (1e-300, 1), (3.0, 4), (12.0, 9), (38.0, 40), (1e7 - 2e3, 10000000), (1e8 + 3e4, 100000000),
              (2147483647.0, 2147483647), (2147483647.0 + 9e4, 2147483647), (1400.0, 1), (1e3, 1200), (0.5, 80)]:
    h = mp.mpf(df) / 2
    xm = mp.mpf(x)
    with mp.workdps(dps_for(df, x)):
        d = mp.exp((h - 1) * mp.log(xm) - xm / 2 - h * mp.log(2) - mp.loggamma(h))
    print("      {%s, %d, %s}," % (g(x), df, f(d)))

print("// FDistriDensity: x, df1, df2, density")
for x, d1, d2 in [(1e-300, 3, 7), (0.8, 3, 12), (2.5, 5, 2), (1e-200, 1, 5), (1e250, 4, 6), (1.01, 100000, 100000),
                  (0.99, 2147483647, 3000000), (3.0, 40, 60)]:
    a, b, xm = mp.mpf(d1), mp.mpf(d2), mp.mpf(x)
    with mp.workdps(dps_for(d1, d2, x)):
        lnd = (a / 2) * mp.log(a / b) + (a / 2 - 1) * mp.log(xm) - ((a + b) / 2) * mp.log1p(a * xm / b) - (
            mp.loggamma(a / 2) + mp.loggamma(b / 2) - mp.loggamma((a + b) / 2))
        d = mp.exp(lnd)
    print("      {%s, %d, %d, %s}," % (g(x), d1, d2, f(d)))

print("// FDistriIntegral: x, df1, df2, P")
for x, d1, d2 in [(3.0, 2, 10), (0.5, 5, 7), (12.0, 3, 40), (1.0, 20, 20), (1.02, 1000, 1000), (0.9, 300, 700),
                  (1.001, 2147483647, 2147483647), (0.99, 100000000, 300000000), (5.0, 1, 1), (1e-100, 4, 9)]:
    a, b, xm = mp.mpf(d1), mp.mpf(d2), mp.mpf(x)
    z = a * xm / (a * xm + b)
    i, j = beta_iq(z, a / 2, b / 2)
    print("      {%s, %d, %d, %s}," % (g(x), d1, d2, f(i)))
