#!/usr/bin/env python3
"""Reference values of the solver and curve-fit tests, computed with mpmath at 40 digits:
least squares by the normal equations, pseudo-inverses by (A^T A)^-1 A^T or mpmath's SVD,
polynomial fits by the normal equations, the circle by the algebraic (Kasa) fit."""
import mpmath as mp
mp.mp.dps = 40
def show(name, M):
    print(name, "{" + ", ".join(mp.nstr(x, 20) for x in M) + "}")

# least squares: A (6 x 3, rows listed), b
A = mp.matrix([[1, 2, 0.5], [0.3, -1, 2], [4, 0.2, -1], [1, 1, 1], [-2, 3, 0.7], [0.5, 0.25, 3]])
b = mp.matrix([1, -2, 3.5, 0.25, 2, -1])
x = mp.lu_solve(A.T * A, A.T * b)
show("lsq_x", x)
cov = mp.inverse(A.T * A)
show("lsq_sd", [mp.sqrt(cov[i, i]) for i in range(3)])
# pseudo-inverse of a 3x2 (full column rank) and of a 2x4 (wide) matrix
P = mp.matrix([[1, 2], [3, 4], [5, 6.5]])
show("pinv32", list((mp.inverse(P.T * P) * P.T)))  # row by row (2 rows x 3 columns)
Wd = mp.matrix([[1, 0, 2, -1], [0.5, 3, 1, 1]])
show("pinv24", list(Wd.T * mp.inverse(Wd * Wd.T)))  # 4 rows x 2 columns
# rank-deficient 3x3: pinv by SVD
R = mp.matrix([[1, 2, 3], [2, 4, 6], [1, 0, 1]])
U, S, V = mp.svd_r(R)
Sp = mp.matrix(3, 3)
for i in range(3):
    if S[i] > 1e-20: Sp[i, i] = 1 / S[i]
show("pinvrank2", list(V.T * Sp * U.T))
# polynomial fit of degree 3
xs = [0.0, 0.5, 1.1, 1.9, 2.4, 3.3, 4.0, 4.2, 5.5, 6.1]
ys = [1.2, 0.8, 1.9, 3.7, 3.1, 6.8, 9.5, 10.1, 19.8, 24.0]
X = mp.matrix([[mp.mpf(xv) ** k for k in range(4)] for xv in xs])
c = mp.lu_solve(X.T * X, X.T * mp.matrix(ys))
show("poly3", c)
fit = X * c
my = mp.fsum(ys) / len(ys); mf = mp.fsum(fit) / len(ys)
r = mp.fsum((fit[i] - mf) * (ys[i] - my) for i in range(len(ys))) / mp.sqrt(mp.fsum((fit[i] - mf) ** 2 for i in range(len(ys))) * mp.fsum((y - my) ** 2 for y in ys))
show("poly3_r2", [r * r])
# straight line
X1 = mp.matrix([[1, xv] for xv in xs])
show("line", mp.lu_solve(X1.T * X1, X1.T * mp.matrix(ys)))
# circle: x^2 + y^2 + D x + E y + F = 0 in least squares
cx = [7.1, 4.0, -1.2, -2.9, 0.4, 5.8, 3.3]
cy = [3.2, 7.9, 6.6, 1.1, -1.8, -0.7, -2.1]
M = mp.matrix([[xv, yv, 1] for xv, yv in zip(cx, cy)])
rhs = mp.matrix([-(xv * xv + yv * yv) for xv, yv in zip(cx, cy)])
D, E, F = mp.lu_solve(M.T * M, M.T * rhs)
show("circle", [-D / 2, -E / 2, mp.sqrt(D * D / 4 + E * E / 4 - F)])
# multiple linear regression with intercept: y on two variables
X2 = [[1.0, 2.0], [2.0, 1.5], [3.0, 3.7], [4.0, 2.2], [5.0, 5.1], [6.0, 4.4], [7.0, 6.9]]
y2 = [3.1, 3.9, 7.2, 6.1, 9.8, 9.9, 13.1]
D2 = mp.matrix([[1] + row for row in X2])
beta = mp.lu_solve(D2.T * D2, D2.T * mp.matrix(y2))
res = mp.matrix(y2) - D2 * beta
s2 = mp.fsum(v * v for v in res) / (len(y2) - 3)
cv = mp.inverse(D2.T * D2)
show("mlr", beta)
show("mlr_se", [mp.sqrt(s2 * cv[i, i]) for i in range(3)])
# ridge with lambda = 2 on centred data
lam = 2
n = len(y2)
mx = [mp.fsum(r[j] for r in X2) / n for j in range(2)]
ym = mp.fsum(y2) / n
Xc = mp.matrix([[r[j] - mx[j] for j in range(2)] for r in X2])
bc = mp.lu_solve(Xc.T * Xc + lam * mp.eye(2), Xc.T * mp.matrix([v - ym for v in y2]))
show("ridge", [ym - bc[0] * mx[0] - bc[1] * mx[1], bc[0], bc[1]])
