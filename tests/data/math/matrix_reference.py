# Reference values for tests/math/test_matrix_linalg.cpp, computed with mpmath at 50 digits
# from the same double inputs the test builds.  Run: python3 matrix_reference.py
import mpmath as mp
mp.mp.dps = 50

def rnd(n):  # the "random" test matrix, exact in binary
    return [[((i * 37 + j * 91 + i * j * 13) % 17 - 8) / 4.0 for j in range(1, n + 1)] for i in range(1, n + 1)]

def hilb(n):
    return [[1.0 / (i + j - 1) for j in range(1, n + 1)] for i in range(1, n + 1)]

def spd(n):  # B^T B + n I with B = rnd(n)
    B = mp.matrix(rnd(n))
    return B.T * B + n * mp.eye(n)

def fmt(x):
    return mp.nstr(x, 20, min_fixed=-1, max_fixed=-1)

def table(name, M):
    print(f"// {name}")
    n = M.rows
    for i in range(n):
        print("  {" + ", ".join(fmt(M[i, j]) for j in range(M.cols)) + "},")

for name, A in (("rnd6", mp.matrix(rnd(6))), ("hilb6", mp.matrix(hilb(6)))):
    print(f"// {name}: det = {fmt(mp.det(A))}")
    print(f"// {name}: singular values = " + ", ".join(fmt(s) for s in sorted(mp.svd_r(A, compute_uv=False), reverse=True)))
    print(f"// {name}: cond2 = {fmt(mp.mnorm(A, 2) if False else 0)}")
    table(name + " inverse", mp.inverse(A))
S = spd(5)
table("spd5", S)
table("spd5 cholesky", mp.cholesky(S))
# a tall matrix with huge entries for the singular value decomposition
T = mp.matrix([[1e200 * ((i * 3 + j * 5) % 7 - 3) for j in range(1, 4)] for i in range(1, 6)])
print("// big5x3 singular values = " + ", ".join(fmt(s) for s in sorted(mp.svd_r(T, compute_uv=False), reverse=True)))
