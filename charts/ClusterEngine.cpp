#include "charts/ClusterEngine.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <vector>

#include "support/HSfil2.h"
#include "support/HSstr1.h"
#include "support/hserr2.h"

namespace {

size_t Cell(int32_t n, int32_t a, int32_t b) {
  if (a > b) std::swap(a, b);
  return static_cast<size_t>(n) * static_cast<size_t>(a) + static_cast<size_t>(b);
}

std::string WithExt(std::string name, const char *ext) {
  ForceExt(name, ext);
  return name;
}

// A work list that would not fit is refused before anything is allocated.
bool FitsCells(int32_t n, size_t bytesPerCell) {
  const double cells = (static_cast<double>(n) + 1) * (static_cast<double>(n) + 1);
  return cells * static_cast<double>(bytesPerCell) < 4.0e9;
}


constexpr double kRetired = -1.0;

// Average linkage over the cells of the pairs a < b (Sum, Count; Sum -1 retired). Each step
// merges the first pair, in the order a, then b ascending, with the greatest average above 0.
// scanAll scans every live cell per step (cubic); otherwise each row a keeps its best column
// and only rows whose cells changed are looked at again: the same pairs, ties included.
template <typename Emit>
void MergeLoop(std::vector<double> &sum, std::vector<int32_t> &count, int32_t n, bool scanAll, Emit emit) {
  auto avg = [&](int32_t a, int32_t b) { return sum[Cell(n, a, b)] / count[Cell(n, a, b)]; };
  std::vector<int32_t> rowBest(static_cast<size_t>(n) + 1, 0);  // 0: no live cell above 0
  std::vector<double> rowValue(static_cast<size_t>(n) + 1, 0.0);
  auto scanRow = [&](int32_t a) {
    double best = 0;
    int32_t bb = 0;
    for (int32_t b = a + 1; b <= n; ++b) {
      const size_t c = Cell(n, a, b);
      if (sum[c] == kRetired) continue;
      const double v = sum[c] / count[c];
      if (v > best) {
        best = v;
        bb = b;
      }
    }
    rowBest[static_cast<size_t>(a)] = bb;
    rowValue[static_cast<size_t>(a)] = best;
  };
  if (!scanAll)
    for (int32_t a = 1; a <= n; ++a) scanRow(a);
  double previous = 0;
  for (int32_t step = 1; step < n; ++step) {
    double best = 0;
    int32_t bi = 0, bj = 0;
    if (scanAll) {
      bool done = false;
      for (int32_t a = 1; a <= n && !done; ++a)
        for (int32_t b = a + 1; b <= n; ++b) {
          const size_t c = Cell(n, a, b);
          if (sum[c] == kRetired) continue;
          const double v = sum[c] / count[c];
          if (v > best) {
            best = v;
            bi = a;
            bj = b;
            if (best == previous) {  // nothing can lie above the last level
              done = true;
              break;
            }
          }
        }
    } else {
      for (int32_t a = 1; a <= n; ++a)
        if (rowBest[static_cast<size_t>(a)] && rowValue[static_cast<size_t>(a)] > best) {
          best = rowValue[static_cast<size_t>(a)];
          bi = a;
          bj = rowBest[static_cast<size_t>(a)];
        }
    }
    if (best == 0) break;
    previous = best;
    emit(bi, bj, best);
    for (int32_t i = 1; i <= n; ++i) {
      const size_t c1 = Cell(n, i, bi), c2 = Cell(n, i, bj);
      if (i == bi) {
        sum[c1] = kRetired;
      } else if (sum[c1] > kRetired && sum[c2] > kRetired) {
        sum[c1] += sum[c2];
        count[c1] += count[c2];
      }
      sum[c2] = kRetired;
    }
    if (scanAll) continue;
    rowBest[static_cast<size_t>(bj)] = 0;
    scanRow(bi);
    for (int32_t a = 1; a < bj; ++a) {
      if (a == bi) continue;
      const int32_t was = rowBest[static_cast<size_t>(a)];
      if (was == bi || was == bj) {
        scanRow(a);
      } else if (a < bi && sum[Cell(n, a, bi)] != kRetired) {
        const double v = avg(a, bi);
        if (v > rowValue[static_cast<size_t>(a)] || (v == rowValue[static_cast<size_t>(a)] && was && bi < was) ||
            (!was && v > 0)) {
          rowBest[static_cast<size_t>(a)] = bi;
          rowValue[static_cast<size_t>(a)] = v;
        }
      }
    }
  }
}


// The engine's own lines ("a;b;value", blanks before the value): read without the general
// field reader; anything else goes through it, so its errors stay the same.
bool QuickTriple(const std::string &line, int32_t &a, int32_t &b, double &v) {
  const char *p = line.data(), *end = p + line.size();
  auto r1 = std::from_chars(p, end, a);
  if (r1.ec != std::errc() || r1.ptr == end || *r1.ptr != ';') return false;
  auto r2 = std::from_chars(r1.ptr + 1, end, b);
  if (r2.ec != std::errc() || r2.ptr == end || *r2.ptr != ';') return false;
  p = r2.ptr + 1;
  while (p < end && *p == ' ') ++p;
  if (p == end || *p == '+') return false;
  auto r3 = std::from_chars(p, end, v);
  return r3.ec == std::errc() && r3.ptr == end && std::isfinite(v);
}

}  // namespace

int32_t ComputeClusterDistances(const std::string &nameIn, int32_t nChars, int32_t nItems, double missing,
                                bool useMtxExt) {
  if (nChars < 1 || nChars > kClusterCharsMax)
    return PushErr(kClusterLimits, 0, "characteristics " + IntStr(nChars));
  if (nItems < 1 || nItems > kClusterItemsMax) return PushErr(kClusterLimits, 0, "items " + IntStr(nItems));
  const size_t cells = static_cast<size_t>(nChars) * static_cast<size_t>(nItems);
  std::vector<double> value(cells, missing);
  std::vector<char> known(cells, 0);  // the mask: a value is known by its line, never by its size
  std::string name = nameIn;
  if (useMtxExt) ForceExt(name, "MTX");
  const std::string outBase = name;  // outputs stay beside the name given, not where lookup found it
  TextFile f;
  if (int32_t r = OpenTextFile(name, f, true, true, 0); r != 0) return PushErr(kClusterMtxOpen, r, name);
  std::string line;
  while (ReadTextLine(f, line, 4096)) {
    if (line.empty() || line[0] == ';') continue;
    int32_t i = 0, j = 0;
    double v = 0;
    if (QuickTriple(line, i, j, v) && i >= 1 && i <= nChars && j >= 1 && j <= nItems && v == v) {
      const size_t c = static_cast<size_t>(j - 1) * static_cast<size_t>(nChars) + static_cast<size_t>(i - 1);
      value[c] = v;
      known[c] = v != missing;
      continue;
    }
    int32_t r = ReadLineField(line, ';', 'L', 1, i, false);
    if (r != 0 || i < 1 || i > nChars) {
      CloseFileQuiet(f);
      return PushErr(kClusterMtxChar, r, line);
    }
    r = ReadLineField(line, ';', 'L', 2, j, false);
    if (r != 0 || j < 1 || j > nItems) {
      CloseFileQuiet(f);
      return PushErr(kClusterMtxItem, r, line);
    }
    r = ReadLineField(line, ';', 'R', 3, v, false);
    if (r != 0 || !std::isfinite(v)) {
      CloseFileQuiet(f);
      return PushErr(kClusterMtxValue, r, line);
    }
    const size_t c = static_cast<size_t>(j - 1) * static_cast<size_t>(nChars) + static_cast<size_t>(i - 1);
    value[c] = v;
    known[c] = v != missing;  // the caller's unknown value written into the file stays unknown
  }
  CloseFileQuiet(f);

  // Standardise: a characteristic whose known values do not vary drops out of every distance.
  std::vector<double> z(cells, 0.0);
  std::vector<char> zKnown(cells, 0);
  for (int32_t c = 0; c < nChars; ++c) {
    long double sum = 0;
    int32_t n = 0;
    for (int32_t j = 0; j < nItems; ++j) {
      const size_t k = static_cast<size_t>(j) * static_cast<size_t>(nChars) + static_cast<size_t>(c);
      if (known[k]) {
        sum += value[k];
        ++n;
      }
    }
    if (n == 0) return PushErr(kClusterNoKnownValue, 0, IntStr(c + 1));
    const long double mean = sum / n;
    long double sq = 0;
    for (int32_t j = 0; j < nItems; ++j) {
      const size_t k = static_cast<size_t>(j) * static_cast<size_t>(nChars) + static_cast<size_t>(c);
      if (known[k]) sq += (value[k] - mean) * (value[k] - mean);
    }
    const double dev = n < 2 ? 0.0 : static_cast<double>(std::sqrt(sq / (n - 1)));
    if (dev == 0.0) continue;
    for (int32_t j = 0; j < nItems; ++j) {
      const size_t k = static_cast<size_t>(j) * static_cast<size_t>(nChars) + static_cast<size_t>(c);
      if (!known[k]) continue;
      z[k] = static_cast<double>((value[k] - mean) / dev);
      zKnown[k] = 1;
    }
  }

  // Distances; pairs sharing no characteristic have no measured distance and take the largest.
  std::vector<double> d(static_cast<size_t>(nItems) * static_cast<size_t>(nItems), 0.0);
  std::vector<char> unmeasured;
  double maxD = 0;
  bool anyUnmeasured = false;
  std::string firstUnmeasured;
  for (int32_t a = 0; a < nItems; ++a) {
    for (int32_t b = a + 1; b < nItems; ++b) {
      long double sum = 0;
      int32_t shared = 0;
      const double *za = &z[static_cast<size_t>(a) * static_cast<size_t>(nChars)];
      const double *zb = &z[static_cast<size_t>(b) * static_cast<size_t>(nChars)];
      const char *ka = &zKnown[static_cast<size_t>(a) * static_cast<size_t>(nChars)];
      const char *kb = &zKnown[static_cast<size_t>(b) * static_cast<size_t>(nChars)];
      for (int32_t k = 0; k < nChars; ++k) {
        if (!ka[k] || !kb[k]) continue;
        const long double t = static_cast<long double>(za[k]) - zb[k];
        sum += t * t;
        ++shared;
      }
      const size_t p = static_cast<size_t>(a) * static_cast<size_t>(nItems) + static_cast<size_t>(b);
      if (shared == 0) {
        if (!anyUnmeasured) firstUnmeasured = IntStr(a + 1) + ";" + IntStr(b + 1);
        anyUnmeasured = true;
        d[p] = -1;
        continue;
      }
      d[p] = static_cast<double>(std::sqrt(sum));
      if (d[p] > maxD) maxD = d[p];
    }
  }
  if (anyUnmeasured) {
    for (int32_t a = 0; a < nItems; ++a)
      for (int32_t b = a + 1; b < nItems; ++b) {
        const size_t p = static_cast<size_t>(a) * static_cast<size_t>(nItems) + static_cast<size_t>(b);
        if (d[p] < 0) d[p] = maxD;
      }
    PushErr(kClusterNoSharedChar, 0, firstUnmeasured);
  }
  const double dmax = maxD + 1;

  const std::string disName = WithExt(outBase, "DIS");
  if (int32_t r = CreateTextFile(disName, f, true); r != 0) return PushErr(kClusterDisCreate, r, disName);
  char buf[96];
  for (int32_t a = 0; a < nItems; ++a)
    for (int32_t b = a + 1; b < nItems; ++b) {
      const int len = std::snprintf(buf, sizeof buf, "%d;%d;%10.5f", a + 1, b + 1,
                                    dmax - d[static_cast<size_t>(a) * static_cast<size_t>(nItems) + static_cast<size_t>(b)]);
      WriteTextLine(f, std::string_view(buf, static_cast<size_t>(std::clamp(len, 0, 95))));
    }
  if (int32_t r = CloseFileResult(f); r != 0) return PushErr(kClusterDisCreate, r, disName);

  const std::string mdsName = WithExt(outBase, "MDS");
  if (int32_t r = CreateTextFile(mdsName, f, true); r != 0) return PushErr(kClusterMdsCreate, r, mdsName);
  std::string row;
  for (int32_t r0 = 0; r0 < nItems; ++r0) {
    row.clear();
    for (int32_t c = 0; c < nItems; ++c) {
      const int32_t a = std::min(r0, c), b = std::max(r0, c);
      const double dist = a == b ? 0.0 : d[static_cast<size_t>(a) * static_cast<size_t>(nItems) + static_cast<size_t>(b)];
      if (c > 0) row += '\t';
      row += RealStr(dmax - dist, 10, 5);
    }
    WriteTextLine(f, row);
  }
  if (int32_t r = CloseFileResult(f); r != 0) return PushErr(kClusterMdsCreate, r, mdsName);
  return 0;
}

int32_t MergeClusters(const std::string &nameIn, int32_t nItems, bool scanAll) {
  if (nItems < 1 || nItems > kClusterItemsMax || !FitsCells(nItems, 12))
    return PushErr(kClusterLimits, 0, "items " + IntStr(nItems));
  const size_t cells = (static_cast<size_t>(nItems) + 1) * (static_cast<size_t>(nItems) + 1);
  std::vector<double> sum(cells, 0.0);
  std::vector<int32_t> count(cells, 0);
  std::string name = nameIn;
  ForceExt(name, "DIS");
  const std::string cltName = WithExt(nameIn, "CLT");
  TextFile f;
  if (int32_t r = OpenTextFile(name, f, true, true, 0); r != 0) return PushErr(kClusterDisOpen, r, name);
  std::string line;
  while (ReadTextLine(f, line, 4096)) {
    int32_t a = 0, b = 0;
    double s = 0;
    if (QuickTriple(line, a, b, s) && a >= 1 && a <= nItems && b >= 1 && b <= nItems && a != b) {
      const size_t c = Cell(nItems, a, b);
      sum[c] = s;
      count[c] = 1;
      continue;
    }
    int32_t r = ReadLineField(line, ';', 'L', 1, a, false);
    if (r != 0 || a < 1 || a > nItems) {
      CloseFileQuiet(f);
      return PushErr(kClusterDisFirst, r, line);
    }
    r = ReadLineField(line, ';', 'L', 2, b, false);
    if (r != 0 || b < 1 || b > nItems || b == a) {
      CloseFileQuiet(f);
      return PushErr(kClusterDisSecond, r, line);
    }
    r = ReadLineField(line, ';', 'R', 3, s, false);
    if (r != 0 || !std::isfinite(s)) {
      CloseFileQuiet(f);
      return PushErr(kClusterDisValue, r, line);
    }
    const size_t c = Cell(nItems, a, b);
    sum[c] = s;
    count[c] = 1;
  }
  CloseFileQuiet(f);
  // Every pair needs its similarity: an average over no pairs means nothing.
  for (int32_t a = 1; a <= nItems; ++a)
    for (int32_t b = a + 1; b <= nItems; ++b)
      if (count[Cell(nItems, a, b)] == 0) return PushErr(kClusterDisPairMissing, 0, IntStr(a) + ";" + IntStr(b));

  if (int32_t r = CreateTextFile(cltName, f, true); r != 0) return PushErr(kClusterCltCreate, r, cltName);
  char buf[80];
  MergeLoop(sum, count, nItems, scanAll, [&](int32_t bi, int32_t bj, double level) {
    std::snprintf(buf, sizeof buf, "%5d%5d%10.5f%5d", bi, bj, level, bi);
    WriteTextLine(f, buf);
  });
  if (int32_t r = CloseFileResult(f); r != 0) return PushErr(kClusterCltCreate, r, cltName);
  return 0;
}

int32_t RunClusterOnChartFile(const std::string &fileName) {
  if (int32_t r = ComputeClusterDistances(fileName, 54, 55, 0.0, false); r != 0) return r;
  return MergeClusters(WithExt(fileName, "DIS"), 55);
}
