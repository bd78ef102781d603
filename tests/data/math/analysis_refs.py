#!/usr/bin/env python3
# Generates the reference tables of the filter, eigen and clustering tests with mpmath
# (40 significant digits), from the published definitions:
#  - Savitzky-Golay weights: least-squares projection onto polynomials of degree 2
#    (row d of (A^T A)^-1 A^T times d!, A the Vandermonde matrix of the offsets -h..h),
#    coefficients in the order of the window (dot-product form);
#  - Chebyshev / Butterworth: squared magnitude of the bilinear-transformed analog
#    prototype, (1 + e^2) / (1 + e^2 T_N(k W)^2) with W = tan(pi f) / tan(pi fc) (low-pass)
#    or tan(pi fc) / tan(pi f) (high-pass), k = cosh(acosh(1/e) / N); 1 / (1 + W^(2N))
#    for ripple 0;
#  - eigenvalues and eigenvectors: mpmath.eigsy, sorted descending, each vector's
#    largest component made positive;
#  - linkage heights: single, complete and unweighted pair-group linkage from their set
#    definitions (min, max and mean of the point distances), the others by the
#    Lance-Williams recursions.
# Run: python3 analysis_refs.py  (writes analysis_*.txt next to this script)
import os
import mpmath as mp

mp.mp.dps = 40
here = os.path.dirname(os.path.abspath(__file__))


def fmt(x):
    return mp.nstr(mp.mpf(x), 25, min_fixed=-5, max_fixed=5) if x != 0 else "0"


# ---------------------------------------------------------------- Savitzky-Golay
with open(os.path.join(here, "analysis_savgol.txt"), "w") as f:
    f.write("# kind W weights for offsets -h..h (kind 0 smoothing, 1 first, 2 second derivative)\n")
    for W in range(5, 27, 2):
        h = (W - 1) // 2
        A = mp.matrix(W, 3)
        for r, e in enumerate(range(-h, h + 1)):
            for c in range(3):
                A[r, c] = mp.mpf(e) ** c
        P = (A.T * A) ** -1 * A.T
        for d in range(3):
            row = [P[d, r] * mp.factorial(d) for r in range(W)]
            f.write("%d %d %s\n" % (d, W, " ".join(fmt(v) for v in row)))

# ---------------------------------------------------------------- Chebyshev
designs = [(2, 0, "0.1", "0"), (4, 0, "0.1", "0.5"), (6, 1, "0.25", "5"), (4, 1, "0.05", "0"),
           (8, 0, "0.2", "2"), (20, 0, "0.3", "0.5"), (10, 1, "0.4", "10")]
with open(os.path.join(here, "analysis_cheb.txt"), "w") as f:
    f.write("# NPoles HighPass CutOff Ripple then pairs f |H(f)|^2\n")
    for N, hp, fc, rp in designs:
        fc = mp.mpf(fc)
        rp = mp.mpf(rp)
        vals = []
        for i in range(1, 50):
            fr = mp.mpf(i) / 100
            W = mp.tan(mp.pi * fr) / mp.tan(mp.pi * fc)
            if hp:
                W = 1 / W
            if rp == 0:
                H2 = 1 / (1 + W ** (2 * N))
            else:
                e = mp.sqrt((100 / (100 - rp)) ** 2 - 1)
                k = mp.cosh(mp.acosh(1 / e) / N)
                H2 = (1 + e * e) / (1 + e * e * mp.chebyt(N, k * W) ** 2)
            vals.append((fr, H2))
        f.write("%d %d %s %s %s\n" % (N, hp, fmt(fc), fmt(rp), " ".join("%s %s" % (fmt(a), fmt(b)) for a, b in vals)))

# ---------------------------------------------------------------- eigen analysis
S = [[4, 1, -2, 2, 0, 1], [1, 2, 0, 1, 3, 0], [-2, 0, 3, -2, 1, 1], [2, 1, -2, -1, 0, 2],
     [0, 3, 1, 0, 5, -1], [1, 0, 1, 2, -1, 6]]
data = [[2.5, 0.5, 2.2, 1.9, 3.1, 2.3, 2.0, 1.0, 1.5, 1.1, 0.7, 2.8],
        [2.4, 0.7, 2.9, 2.2, 3.0, 2.7, 1.6, 1.1, 1.6, 0.9, 1.2, 2.5],
        [1.0, 3.2, 0.4, 1.7, 0.2, 2.9, 1.1, 2.4, 0.8, 3.3, 1.9, 0.6],
        [5.0, 4.1, 6.2, 5.5, 4.8, 5.9, 6.1, 4.4, 5.2, 4.9, 5.7, 6.0]]  # 4 columns x 12 rows


def eig_sorted(M):
    E, Q = mp.eigsy(M)
    n = M.rows
    items = []
    for j in range(n):
        v = [Q[i, j] for i in range(n)]
        big = max(range(n), key=lambda i: abs(v[i]))
        if v[big] < 0:
            v = [-x for x in v]
        items.append((E[j], v))
    items.sort(key=lambda t: -t[0])
    return items


def covar(cols, mode):
    a = len(cols)
    n = len(cols[0])
    mean = [mp.fsum(c) / n for c in cols]
    var = [mp.fsum((x - m) ** 2 for x in c) / (n - 1) for c, m in zip(cols, mean)]
    M = mp.matrix(a, a)
    for i in range(a):
        for j in range(a):
            s = mp.fsum((cols[i][r] - mean[i]) * (cols[j][r] - mean[j]) for r in range(n)) / (n - 1)
            if mode == 2:
                s = s / mp.sqrt(var[i] * var[j])
            M[i, j] = s
    return M


with open(os.path.join(here, "analysis_eigen.txt"), "w") as f:
    f.write("# case: eigenvalue then the eigenvector, one line per eigenpair, descending\n")
    f.write("matrix\n")
    for val, vec in eig_sorted(mp.matrix(S)):
        f.write("%s %s\n" % (fmt(val), " ".join(fmt(x) for x in vec)))
    cols = [[mp.mpf(str(x)) for x in c] for c in data]
    for mode in (1, 2):
        M = covar(cols, mode)
        f.write("covariance %d\n" % mode)
        for i in range(M.rows):
            f.write(" ".join(fmt(M[i, j]) for j in range(M.cols)) + "\n")
        items = eig_sorted(M)
        tot = mp.fsum(abs(v) for v, _ in items)
        f.write("pca %d\n" % mode)
        for val, vec in items:
            f.write("%s %s\n" % (fmt(val / tot), " ".join(fmt(x) for x in vec)))

# ---------------------------------------------------------------- linkage
pts = [(0.0, 0.0), (1.0, 0.3), (4.1, 4.0), (5.2, 3.3), (0.4, 1.7), (9.0, 9.5), (8.1, 7.7), (4.6, 5.9),
       (2.2, 0.9), (7.3, 1.1), (6.6, 2.4), (3.0, 8.2)]
n = len(pts)
P = [(mp.mpf(str(x)), mp.mpf(str(y))) for x, y in pts]
D0 = [[mp.sqrt((a[0] - b[0]) ** 2 + (a[1] - b[1]) ** 2) for b in P] for a in P]
methods = ["single", "complete", "ward", "avglink", "flex", "upgma"]
flexw = mp.mpf("0.625")


def run(method):
    # slots 0..n-1; each slot: identifier, member set
    ident = list(range(1, n + 1))
    members = [{i} for i in range(n)]
    active = [True] * n
    size = [1] * n
    D = [row[:] for row in D0]
    out = []
    for s in range(1, n):
        best = mp.mpf("1.7e38")
        g = h = -1
        for a in range(n):
            if not active[a]:
                continue
            for b in range(a + 1, n):
                if active[b] and D[a][b] < best:
                    best, g, h = D[a][b], a, b
        new = {}
        for k in range(n):
            if not active[k] or k in (g, h):
                continue
            if method in ("single", "complete", "upgma"):
                pairs = [D0[i][j] for i in members[g] | members[h] for j in members[k]]
                v = min(pairs) if method == "single" else max(pairs) if method == "complete" else mp.fsum(pairs) / len(pairs)
            elif method == "ward":
                ng, nh, nk = size[g], size[h], size[k]
                v = ((ng + nk) * D[g][k] + (nh + nk) * D[h][k] - nk * D[g][h]) / (ng + nh + nk)
            elif method == "avglink":
                v = (D[g][k] + D[h][k]) / 2
            else:
                v = (D[g][k] + D[h][k]) * flexw + D[g][h] * (1 - 2 * flexw)
            new[k] = v
        for k, v in new.items():
            D[h][k] = D[k][h] = v
        out.append((ident[g], ident[h], n + s, best))
        ident[h] = n + s
        members[h] = members[g] | members[h]
        size[h] += size[g]
        active[g] = False
    return out


with open(os.path.join(here, "analysis_linkage.txt"), "w") as f:
    f.write("# points, then per method: merges (first, second, new identifier, level)\n")
    f.write("points %s\n" % " ".join("%r %r" % p for p in pts))
    f.write("flexweight %s\n" % fmt(flexw))
    for m in methods:
        f.write("method %s\n" % m)
        for a, b, c, lev in run(m):
            f.write("%d %d %d %s\n" % (a, b, c, fmt(lev)))
