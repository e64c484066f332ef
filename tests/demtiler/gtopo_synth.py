"""Synthetic GTOPO30 tiles and the block means the converter must give, made with numpy.

  make DEM COLS ROWS SEED EXP_M05 EXP_G01 MASK_M05 MASK_G01
      writes DEM (big-endian Int16) and its GTOPO30 header beside it (.HDR), the
      expected 5-minute and 1-degree sets (little-endian Int16) and, per cell of each,
      1 where the block is under the no-data limit (so a plain average of its valid
      cells must agree), else 0.
  avgcheck GDAL_FLOAT32_RAW OURS_INT16 MASK
      prints the number of cells under the limit where GDAL's average, truncated toward
      zero, differs from ours, and the number of such cells.
"""
import sys

import numpy as np

NODATA = -9999


def block_means(a, n, limit):
    rows, cols = a.shape
    b = a.reshape(rows // n, n, cols // n, n).astype(np.int32)  # 144 x 32768 fits
    valid = b != NODATA
    missing = (~valid).sum(axis=(1, 3))
    total = np.where(valid, b, 0).sum(axis=(1, 3))
    count = np.maximum(n * n - missing, 1)
    mean = np.sign(total) * (np.abs(total) // count)  # truncated toward zero
    under = missing <= limit
    return np.where(under, mean, NODATA).astype(np.int16), under.astype(np.uint8)


def header(path, cols, rows, west, north):
    cell = 30.0 / 3600.0
    with open(path, "w") as f:
        f.write("BYTEORDER      M\nLAYOUT         BIL\n")
        f.write(f"NROWS          {rows}\nNCOLS          {cols}\n")
        f.write("NBANDS         1\nNBITS          16\n")
        f.write(f"BANDROWBYTES   {cols * 2}\nTOTALROWBYTES  {cols * 2}\nBANDGAPBYTES   0\n")
        f.write(f"NODATA         {NODATA}\n")
        f.write(f"ULXMAP         {west + cell / 2!r}\nULYMAP         {north - cell / 2!r}\n")
        f.write(f"XDIM           {cell!r}\nYDIM           {cell!r}\n")


def make(dem, cols, rows, seed, exp_m05, exp_g01, mask_m05, mask_g01):
    rng = np.random.default_rng(seed)
    a = rng.integers(-500, 8800, size=(rows, cols), dtype=np.int16)
    # Ocean: each 10 x 10 block gets a share of no-data cells around the limit or beyond.
    share = rng.choice([0.0, 0.3, 0.5, 0.5, 0.5, 0.7, 1.0], size=(rows // 10, cols // 10))
    cellshare = np.repeat(np.repeat((share * 256).astype(np.int16), 10, axis=0), 10, axis=1)
    a[rng.integers(0, 256, size=(rows, cols), dtype=np.uint8) < cellshare] = NODATA
    # Blocks with exactly 50 and 51 no-data cells, then 1-degree blocks with 72 and 73
    # 5-minute no-data cells.
    for k, (r, c) in enumerate([(0, 0), (0, 10), (10, 0)]):
        blk = np.full(100, 7, dtype=np.int16)
        blk[: 50 + k % 2] = NODATA
        blk[-1] = -151 if k == 2 else 9
        a[r:r + 10, c:c + 10] = rng.permutation(blk).reshape(10, 10)
    for m, (r, c) in [(72, (120, 0)), (73, (120, 120))]:
        land = np.arange(144) >= m
        area = np.where(np.repeat(np.repeat(land.reshape(12, 12), 10, 0), 10, 1), 123, NODATA)
        a[r:r + 120, c:c + 120] = area
    a[-1, -1] = -32768
    a[-1, -2] = -1
    a.astype(">i2").tofile(dem)
    name = dem.rsplit("/", 1)[-1].upper()
    west = (-1 if name[0] == "W" else 1) * int(name[1:4])
    north = (-1 if name[4] == "S" else 1) * int(name[5:7])
    header(dem[: dem.rfind(".")] + ".HDR", cols, rows, west, north)
    m05, under5 = block_means(a, 10, 50)
    g01, under1 = block_means(m05, 12, 72)
    m05.astype("<i2").tofile(exp_m05)
    g01.astype("<i2").tofile(exp_g01)
    under5.tofile(mask_m05)
    under1.tofile(mask_g01)


def avgcheck(gdal_raw, ours, mask):
    g = np.fromfile(gdal_raw, dtype="<f4").astype(np.float64)
    o = np.fromfile(ours, dtype="<i2")
    m = np.fromfile(mask, dtype=np.uint8).astype(bool)
    # Float32 keeps an exact mean exactly; a hair is allowed for GDAL's own summing.
    t = np.trunc(g + np.sign(g) * 1e-3)
    print(int(((t != o) & m).sum()), int(m.sum()))


if __name__ == "__main__":
    if sys.argv[1] == "make":
        make(sys.argv[2], int(sys.argv[3]), int(sys.argv[4]), int(sys.argv[5]), *sys.argv[6:10])
    else:
        avgcheck(*sys.argv[2:5])
