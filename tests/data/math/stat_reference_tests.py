#!/usr/bin/env python3
"""Reference values of the two-sample tests and the analysis of variance, computed with
mpmath at 40 digits from the textbook formulas (t statistics with Student's and Welch's
degrees of freedom, one-way ANOVA F, Mann-Whitney U with exact counting or the normal
approximation with tie correction)."""
import mpmath as mp
mp.mp.dps = 40
def tsf(t, v):  # P(T > t)
    v = mp.mpf(v); t = mp.mpf(t)
    i = mp.betainc(v / 2, mp.mpf(1) / 2, 0, v / (v + t * t), regularized=True)
    return i / 2 if t >= 0 else 1 - i / 2
def mean(a): return mp.fsum(a) / len(a)
def var(a):
    m = mean(a); return mp.fsum((x - m) ** 2 for x in a) / (len(a) - 1)
A = [5.1, 4.9, 6.2, 5.8, 6.0, 5.5, 5.3, 6.6]
B = [4.2, 4.8, 5.1, 3.9, 4.4, 5.0, 4.6, 4.1, 4.5, 4.9]
n1, n2 = len(A), len(B)
m1, m2, v1, v2 = mean(A), mean(B), var(A), var(B)
sp = ((n1 - 1) * v1 + (n2 - 1) * v2) / (n1 + n2 - 2)
se = mp.sqrt(sp * (mp.mpf(1) / n1 + mp.mpf(1) / n2)); t = (m1 - m2) / se
print("homo", mp.nstr(t, 20), mp.nstr(2 * tsf(abs(t), n1 + n2 - 2), 20), mp.nstr(se, 20))
se = mp.sqrt(v1 / n1 + v2 / n2); t = (m1 - m2) / se
df = (v1 / n1 + v2 / n2) ** 2 / ((v1 / n1) ** 2 / (n1 - 1) + (v2 / n2) ** 2 / (n2 - 1))
print("welch", mp.nstr(t, 20), mp.nstr(2 * tsf(abs(t), df), 20), mp.nstr(df, 20), mp.nstr(se, 20))
P = B[:8]
d = [a - b for a, b in zip(A, P)]
se = mp.sqrt(var(d) / len(d)); t = mean(d) / se
print("paired", mp.nstr(t, 20), mp.nstr(2 * tsf(abs(t), len(d) - 1), 20), mp.nstr(tsf(abs(t), len(d) - 1), 20))
# one-way ANOVA
data = [6.1, 5.8, 7.0, 6.4, 5.2, 4.9, 5.6, 8.1, 7.7, 8.4, 7.9, 6.0, 5.5]
grp = [1, 1, 1, 1, 2, 2, 2, 3, 3, 3, 3, 1, 2]
gs = {}
for x, g in zip(data, grp): gs.setdefault(g, []).append(x)
N = len(data); k = len(gs); gm = mean(data)
ssb = mp.fsum(len(v) * (mean(v) - gm) ** 2 for v in gs.values())
ssw = mp.fsum(mp.fsum((x - mean(v)) ** 2 for x in v) for v in gs.values())
F = (ssb / (k - 1)) / (ssw / (N - k))
a, b = mp.mpf(k - 1) / 2, mp.mpf(N - k) / 2
p = 1 - mp.betainc(a, b, 0, (k - 1) * F / ((k - 1) * F + (N - k)), regularized=True)
print("anova", mp.nstr(ssb, 20), mp.nstr(ssw, 20), mp.nstr(F, 20), mp.nstr(p, 20))
# Mann-Whitney: U of the first sample = pairs (a, b) with a > b, ties count one half
def ustat(a, b): return sum(1 if x > y else (mp.mpf(1) / 2 if x == y else 0) for x in a for y in b)
def counts(m, n):
    from functools import lru_cache
    @lru_cache(None)
    def f(m, n, u):
        if u < 0: return 0
        if m == 0 or n == 0: return 1 if u == 0 else 0
        return f(m - 1, n, u - n) + f(m, n - 1, u)
    return [f(m, n, u) for u in range(m * n + 1)]
B2 = [4.2, 4.8, 5.15, 3.9, 4.4, 5.0, 4.6, 4.1, 4.5, 4.95]  # B without the values shared with A
U = ustat(A, B2); c = counts(n1, n2); tot = sum(c); umin = int(min(U, n1 * n2 - U))
pe = mp.mpf(sum(c[:umin + 1])) / tot
print("mw exact", U, mp.nstr(min(1, 2 * pe), 20), mp.nstr(pe, 20))
def mwnormal(C, D):
    U = ustat(C, D); m, n = len(C), len(D); NN = m + n
    ties = {}
    for v in C + D: ties[v] = ties.get(v, 0) + 1
    tc = mp.fsum(mp.mpf(t) ** 3 - t for t in ties.values())
    sig = mp.sqrt(mp.mpf(m * n) / 12 * ((NN + 1) - tc / (NN * (NN - 1))))
    z = (abs(U - mp.mpf(m * n) / 2) - mp.mpf(1) / 2) / sig
    return U, 2 * (1 - mp.ncdf(z))
U, pt = mwnormal(A, B)
print("mw ties A B", U, mp.nstr(pt, 20))
C = [1, 2, 2, 3, 5, 5, 5, 8]; D = [2, 4, 5, 6, 6, 7, 9, 9, 10]
U = ustat(C, D); m, n = len(C), len(D); NN = m + n
allv = C + D
ties = {}
for v in allv: ties[v] = ties.get(v, 0) + 1
tc = mp.fsum(mp.mpf(t) ** 3 - t for t in ties.values())
sig = mp.sqrt(mp.mpf(m * n) / 12 * ((NN + 1) - tc / (NN * (NN - 1))))
z = (abs(U - mp.mpf(m * n) / 2) - mp.mpf(1) / 2) / sig
print("mw ties", U, mp.nstr(2 * (1 - mp.ncdf(z)), 20))
