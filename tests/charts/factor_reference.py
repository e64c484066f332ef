#!/usr/bin/python3
"""Centroid extraction of two factors written out with NumPy, as an independent check.

Reads a value file (";" comments, "#n;name", "row;var;value", 99 missing) and prints, per
pass, one line per quantity: a key and its numbers in repr form.
"""
import sys
import numpy as np

MISSING = 99.0


def read(path):
    cells = {}
    for line in open(path, encoding="latin-1"):
        line = line.strip()
        if not line or line[0] in ";#":
            continue
        r, v, x = line.split(";")[:3]
        cells[(int(r), int(v))] = float(x.replace(",", "."))
    rows = max(r for r, _ in cells)
    nvars = max(v for _, v in cells)
    m = np.zeros((rows, nvars))
    for (r, v), x in cells.items():
        m[r - 1, v - 1] = x
    return m


def greatest_off_diagonal(m):
    n = m.shape[0]
    off = np.where(np.eye(n, dtype=bool), -np.inf, m)
    return np.maximum(off.max(axis=1), 0.0) if n > 1 else np.zeros(n)


def one_pass(raw, diagonal, out, tag):
    known = raw != MISSING
    count = known.sum(axis=0)
    mean = np.where(known, raw, 0).sum(axis=0) / count
    dev = np.where(known, raw - mean, 0)
    q = (dev ** 2).sum(axis=0)
    sd = np.where(q > 0, np.sqrt(q / np.maximum(count - 1, 1)), 0.0)
    std = np.zeros_like(raw)
    for c in range(raw.shape[1]):
        if q[c] > 0:
            std[:, c] = np.where(known[:, c], (raw[:, c] - mean[c]) / sd[c], MISSING)
    sknown = std != MISSING
    smean = np.where(sknown, std, 0).sum(axis=0) / sknown.sum(axis=0)
    n = raw.shape[1]
    R = np.zeros((n, n))
    for i in range(n):
        for j in range(i + 1, n):
            both = sknown[:, i] & sknown[:, j]
            x = std[both, i] - smean[i]
            y = std[both, j] - smean[j]
            sxx, syy = (x * x).sum(), (y * y).sum()
            if sxx != 0 and syy != 0:
                R[i, j] = R[j, i] = (x * y).sum() / (np.sqrt(sxx) * np.sqrt(syy))
    corr = R.copy()
    d1 = greatest_off_diagonal(R) if diagonal is None else diagonal
    R[np.diag_indices(n)] = d1
    T = R.sum()
    a = R.sum(axis=0) / np.sqrt(T)
    R = R - np.outer(a, a)
    residual = R.copy()
    reflected = np.zeros(n, dtype=bool)
    for i in range(n):
        if (R[i, :] < -0.001).sum() > n // 2:
            reflected[i] = True
            for j in range(n):
                R[i, j] = R[j, i] = abs(R[i, j])
    R[np.diag_indices(n)] = greatest_off_diagonal(R)
    T2 = R.sum()
    b = R.sum(axis=0) / np.sqrt(abs(T2)) if T2 != 0 else np.zeros(n)
    b = np.where(reflected, -b, b)
    h = a * a + b * b
    for key, val in [("mean", mean), ("sd", sd), ("smean", smean), ("corr", corr.ravel()), ("diag", d1),
                     ("T", [T]), ("a", a), ("residual", residual.ravel()), ("reflected", reflected.astype(float)),
                     ("reflectedM", R.ravel()), ("T2", [T2]), ("b", b), ("h", h)]:
        out.append(tag + key + " " + " ".join(repr(float(x)) for x in val))
    return h


raw = read(sys.argv[1])
out = []
h = one_pass(raw, None, out, "1.")
one_pass(raw, h, out, "2.")
print("\n".join(out))
