/*
 * Turns a text list into pairwise similarities and then into a merge list for a dendrogram.
 * RunSimilarityAnalysis reads the data file; a presence list goes through ParsePresenceLines and
 * ComputePresenceSimilarities, a ready pair list through ParsePairLines and straight into the
 * matrix. A Run carries the matrix, the numbering and the last error id from step to step. The
 * matrix file has to be written before the clustering, which overwrites the cells with sums and
 * merge marks. Some failures are recorded and the run goes on, so a returned error id does not
 * mean that no output was made.
 */
#include "charts/PCorr.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <unordered_set>

#include "charts/ChartLineError.h"
#include "charts/HGrafikLib1.h"
#include "support/HSDsk17.h"
#include "support/HSfil2.h"
#include "support/HSmes3.h"
#include "support/HSstr1.h"
#include "support/hserr2.h"

// Set by a run once it has the largest item number, to that number plus 10, even when the size is
// then refused.
int32_t SimilarityMatrixDimension = 1000;

namespace {

// Entry 0 is a filler, so that coefficients 1 to 6 index the table directly.
const char *const kNames[7] = {"",
                               "Simple Correlation [C]",
                               "Simpson [C/N1 (N1<=N2)]",
                               "Correlation Ratio [(C*C)/(N1*N2)]",
                               "Jaccard Index [C/(N1+N2-C)]",
                               "Simple matching [(C+A)/(Nt+A)]",
                               "Baroni-Urbani [(SQRT(CA)+C)/(SQRT(CA)+E1+E2)]"};

bool HasFolder(const std::string &name) {
  return name.find('\\') != std::string::npos || name.find('/') != std::string::npos;
}

// Lines of a text file; false (error pushed with passedOn) when it cannot be opened.
bool ReadLines(std::string name, int32_t passedOn, const std::string &extra, std::vector<std::string> &lines,
               size_t maxLen, size_t maxLines = SIZE_MAX) {
  TextFile f;
  if (int32_t r = OpenTextFile(name, f, false, true, 0); r != 0) {
    PushErr(r, passedOn, extra);
    return false;
  }
  // Lines are appended to what the vector already holds. Its size is tested before the next read,
  // so at maxLines the reading just stops, without an error.
  std::string line;
  while (lines.size() < maxLines && ReadTextLine(f, line, maxLen)) lines.push_back(line);
  CloseFileQuiet(f);
  return true;
}

bool BlankLine(std::string_view s) { return s.find_first_not_of(" \t") == std::string_view::npos; }

}  // namespace

const char *SimilarityCoefficientName(int coefficient) {
  return coefficient >= 1 && coefficient <= 6 ? kNames[coefficient] : "";
}

// With c = 2, n1 = 3, n2 = 4 and largestChar = 10, U is 5 and A is 5. Coefficients 1 to 6 then
// give 2, 2/3, 4/12, 2/5, 7/10 and (3.162 + 2) / (3.162 + 1 + 2) = 0.838.
double SimilarityCoefficient(int coefficient, int32_t c, int32_t n1, int32_t n2, int32_t largestChar) {
  const double C = c, N1 = n1, N2 = n2;
  const double U = N1 + N2 - C;  // characteristics of either item
  // Not below 0 as long as each item counts a characteristic once and largestChar is the highest
  // number in use; a negative A would make the root in case 6 NaN.
  const double A = largestChar - U;  // characteristics of neither
  switch (coefficient) {
    case 1: return C;
    case 2: return N1 >= N2 ? C / N2 : C / N1;
    case 3: return (C * C) / (N1 * N2);
    case 4: return C / U;
    case 5: return (C + A) / (U + A);
    case 6: {
      const double s = std::sqrt(C * A);
      const double d = s + (N1 - C) + (N2 - C);
      // Identical items with no absent characteristic: the pair is as alike as can be.
      return d == 0 ? 1.0 : (s + C) / d;
    }
    default: return 0;
  }
}

// Stops at the first line in error; what was read before it stays in data. n also counts skipped
// lines, so messages give the line's place in the file, while count takes data lines alone,
// repeated ones included.
int32_t ParsePresenceLines(const std::vector<std::string> &lines, PresenceData &data) {
  data = PresenceData{};
  // Keys hold the item in the upper 32 bits and the characteristic in the lower: item 2 with
  // characteristic 3 is 2 * 2^32 + 3. Both are at least 1 when the key is built, so no sign bit
  // spills into the item's half.
  std::unordered_set<int64_t> seen;
  int32_t count = 0, n = 0;
  for (const std::string &whole : lines) {
    ++n;
    if (whole.empty()) continue;
    if (whole[0] == ';') {
      if (whole.size() >= 2 && whole[1] == 'I') {
        const size_t blank = whole.find(' ');
        // ";I Lake samples" gives "Lake samples"; a line without a blank is kept whole, its ";I"
        // included.
        std::string text = blank == std::string::npos ? whole : whole.substr(blank + 1);
        data.infoLines.push_back(text.substr(0, std::min<size_t>(200, kCommentLineMax)));
      }
      continue;
    }
    const std::string line = whole.substr(0, whole.find(';'));
    if (BlankLine(line)) continue;
    if (line[0] == '#') {
      if (data.hashLines.size() < kSimHashLinesMax) data.hashLines.push_back(line.substr(0, 80));
      continue;
    }
    if (++count > kSimRecordsMax) return PushErr(kSimTooManyRecords, 0, IntStr(count));
    // Fixed columns, not separated fields: "   12    7" is item 12 with characteristic 7, and
    // numbers of five digits may touch.
    const std::string itemField = line.substr(0, 5);
    const std::string charField = line.size() > 5 ? line.substr(5, 5) : std::string();
    int32_t item = 0, ch = 0;
    if (int32_t r = ParseInt(itemField, item); r != 0) {
      PushChartLineError(r, kSimItemField, 4, n, whole);
      return kSimItemField;
    }
    if (int32_t r = ParseInt(charField, ch); r != 0) {
      PushChartLineError(r, kSimCharField, 4, n, whole);
      return kSimCharField;
    }
    // Both numbers are tested before leaving, so one line can report several errors; the id of the
    // last one is returned.
    int32_t bad = 0;
    if (item < 1 || ch < 1) bad = PushChartLineError(kSimNumberBelowOne, 0, 4, n, whole);
    data.largestItem = std::max(data.largestItem, item);
    data.largestCharacteristic = std::max(data.largestCharacteristic, ch);
    // Testing the running maximum is the same as testing this line's number, because an earlier
    // excess would already have ended the reading.
    if (data.largestItem > kSimNumberMax) bad = PushChartLineError(kSimItemAbove, 0, 4, n, whole);
    if (data.largestCharacteristic > kSimNumberMax) bad = PushChartLineError(kSimCharAbove, 0, 4, n, whole);
    if (bad) return bad;
    // A pair given twice would let the item share the characteristic with itself.
    if (!seen.insert(static_cast<int64_t>(item) << 32 | ch).second) {
      // One message for the first repeat; later ones are just counted.
      if (data.repeated++ == 0) PushChartLineError(kSimRepeatedLine, 0, 4, n, whole);
      continue;
    }
    data.records.push_back({item, ch});
  }
  return 0;
}

// Fields are split at the first and the last tab: "3<tab>7<tab>0.25" is the pair 3, 7 with value
// 0.25. With a single tab or none the second item's field is empty.
int32_t ParsePairLines(const std::vector<std::string> &lines, PairData &data) {
  data = PairData{};
  int32_t n = 0;
  // The cause is pushed with the message, but the caller gets kSimPairLine whatever the cause was.
  auto fail = [&n](int32_t id, const std::string &line) {
    PushChartLineError(id, kSimPairLine, 11, n, line);
    return kSimPairLine;
  };
  for (const std::string &line : lines) {
    ++n;
    if (line.empty() || line[0] == ';' || BlankLine(line)) continue;
    const size_t first = line.find('\t'), last = line.rfind('\t');
    const std::string si = line.substr(0, first);
    const std::string sj = first == last ? std::string() : line.substr(first + 1, last - first - 1);
    const std::string sv = last == std::string::npos ? std::string() : line.substr(last + 1, 10);
    PairRecord p;
    if (int32_t r = ParseInt(si, p.i); r != 0) return fail(r, line);
    if (int32_t r = ParseInt(sj, p.j); r != 0) return fail(r, line);
    if (int32_t r = ParseReal(sv, p.value); r != 0) return fail(r, line);
    if (p.i < 1 || p.j < 1) return fail(kSimNumberBelowOne, line);
    if (p.i > kSimNumberMax || p.j > kSimNumberMax) return fail(kSimItemAbove, line);
    // Reached after all tests have passed, so the pairs kept before a bad line and the largest
    // item always agree.
    data.largestItem = std::max({data.largestItem, p.i, p.j});
    data.pairs.push_back(p);
  }
  return 0;
}

void SimilarityMatrix::Create(int32_t dimension) {
  dim_ = dimension;
  // Widened before multiplying, so the product is formed in size_t. Row and column 0 exist but
  // stay unused, as numbering starts at 1; the dimension must therefore exceed the highest number
  // stored.
  const size_t cells = static_cast<size_t>(dimension) * dimension;
  value_.assign(cells, 0.0);
  count_.assign(cells, 0);
}

int32_t ComputePresenceSimilarities(const PresenceData &data, int coefficient, PresenceSimilarities &out,
                                    const std::function<void(int)> &gauge) {
  const int32_t last = data.largestItem;
  // Sized by item number although the cells are indexed by compact number. Compact numbers cannot
  // outrun item numbers, so they fit. The highest item number accepted is 2354, as 2354 + 10 =
  // 2364.
  const int32_t dim = last + 10;
  SimilarityMatrixDimension = dim;
  if (dim > kSimDimensionMax) return PushErr(kSimMatrixCreate, 0, IntStr(dim));
  out.matrix.Create(dim);
  out.compactOf.assign(static_cast<size_t>(kSimNumberMax) + 1, 0);
  // The filler at index 0 makes the vector's size the next free compact number.
  out.itemOf.assign(1, 0);
  out.stored = 0;
  std::vector<int32_t> n(static_cast<size_t>(last) + 1, 0);
  std::vector<std::vector<int32_t>> byItem(static_cast<size_t>(last) + 1),
      byChar(static_cast<size_t>(data.largestCharacteristic) + 1);
  for (const PresenceRecord &r : data.records) {
    ++n[static_cast<size_t>(r.item)];
    byItem[static_cast<size_t>(r.item)].push_back(r.characteristic);
    byChar[static_cast<size_t>(r.characteristic)].push_back(r.item);
  }
  // Sorted so that upper_bound can skip p and the items before it: each pair is counted once, from
  // its lower item.
  for (auto &items : byChar) std::sort(items.begin(), items.end());
  // Shared characteristics of p with every later item, counted through the items of each
  // of p's characteristics: the same C as comparing the two record lists.
  std::vector<int32_t> shared(static_cast<size_t>(last) + 1, 0);
  // The items with a nonzero count for the present p, so that the rest of shared need not be
  // searched or cleared.
  std::vector<int32_t> touched;
  int32_t result = 0;
  // Numbers are given on first use. An item that shares nothing with another keeps 0 and appears
  // neither in the clustering nor with values in the matrix file.
  auto compact = [&](int32_t item) {
    int32_t &k = out.compactOf[static_cast<size_t>(item)];
    if (k == 0) {
      k = static_cast<int32_t>(out.itemOf.size());
      out.itemOf.push_back(item);
    }
    return k;
  };
  for (int32_t p = 1; p <= last; ++p) {
    if (n[static_cast<size_t>(p)] == 0) continue;
    touched.clear();
    for (int32_t ch : byItem[static_cast<size_t>(p)]) {
      const auto &items = byChar[static_cast<size_t>(ch)];
      for (auto it = std::upper_bound(items.begin(), items.end(), p); it != items.end(); ++it)
        if (shared[static_cast<size_t>(*it)]++ == 0) touched.push_back(*it);
    }
    // Compact numbers follow the order of this list, and the clustering settles ties by compact
    // number; sorting makes both independent of the order of the characteristics.
    std::sort(touched.begin(), touched.end());
    for (int32_t q : touched) {
      const int32_t c = shared[static_cast<size_t>(q)];
      // Cleared at once, since the next p relies on finding all counts at 0.
      shared[static_cast<size_t>(q)] = 0;
      const double v = SimilarityCoefficient(coefficient, c, n[static_cast<size_t>(p)], n[static_cast<size_t>(q)],
                                             data.largestCharacteristic);
      const size_t needed = (out.compactOf[static_cast<size_t>(p)] == 0) + (out.compactOf[static_cast<size_t>(q)] == 0);
      if (out.itemOf.size() - 1 + needed >= static_cast<size_t>(kSimNumberMax)) {
        PushErr(kSimCompactFull, 0,
                IntStr(static_cast<int32_t>(out.itemOf.size() - 1)) + "/10000/" + IntStr(p) + "/" + IntStr(q));
        result = kSimCompactFull;
        continue;
      }
      // p need not get the lower number: if 1 shares with 3, they become 1 and 2, and item 2
      // sharing with 3 later becomes 3. Store then swaps the indexes into the upper triangle.
      const int32_t a = compact(p), b = compact(q);
      out.matrix.Store(a, b, v);
      ++out.stored;
    }
    if (gauge) gauge(static_cast<int>(static_cast<int64_t>(p) * 100 / last));
  }
  return result;
}

// A cell holds a sum and the number of pairs in it. With (1,2) = 0.9, (1,3) = 0.4 and (2,3) = 0.6,
// items 1 and 2 merge at 0.9, cell (1,3) becomes 1.0 with count 2, and 3 joins at 0.5. The matrix
// is used up by this.
void ClusterSimilarities(SimilarityMatrix &m, int32_t n, bool scanAll,
                         const std::function<void(int32_t, int32_t, double)> &emit,
                         const std::function<void(int)> &gauge) {
  constexpr double kMerged = SimilarityMatrix::kMerged;
  // The average of a cell still in play.
  auto live = [&](int32_t a, int32_t b, double &v) {
    const double value = m.Value(a, b);
    const int32_t count = m.Count(a, b);
    if (value == kMerged || count == 0) return false;
    v = value / count;
    return true;
  };
  // The plain search: the first cell in scan order with the greatest average, but a cell
  // at the level of the previous merge is taken as soon as the scan meets it.
  auto plainScan = [&](double previous, int32_t &bi, int32_t &bj) {
    double best = 0;
    bi = bj = 0;
    for (int32_t i = 1; i <= n; ++i)
      for (int32_t j = i + 1; j <= n; ++j) {
        double v;
        if (!live(i, j, v) || !(v > best)) continue;
        best = v;
        bi = i;
        bj = j;
        if (best == previous) return best;
      }
    return best;
  };
  // The quick search keeps the best cell of each row (the first of equal ones).
  std::vector<int32_t> rowBest(static_cast<size_t>(n) + 1, 0);
  std::vector<double> rowValue(static_cast<size_t>(n) + 1, 0.0);
  auto scanRow = [&](int32_t a) {
    double best = 0;
    int32_t bb = 0;
    for (int32_t b = a + 1; b <= n; ++b) {
      double v;
      if (live(a, b, v) && v > best) {
        best = v;
        bb = b;
      }
    }
    rowBest[static_cast<size_t>(a)] = bb;
    rowValue[static_cast<size_t>(a)] = best;
  };
  if (!scanAll)
    for (int32_t a = 1; a <= n; ++a) scanRow(a);
  // Lower than any level the search can return, so the stop rule cannot apply in the first step.
  double previous = -9999;
  for (int32_t k = 1; k <= n - 1; ++k) {
    int32_t bi = 0, bj = 0;
    double best = 0;
    if (scanAll) {
      best = plainScan(previous, bi, bj);
    } else {
      for (int32_t a = 1; a <= n; ++a)
        if (rowBest[static_cast<size_t>(a)] && rowValue[static_cast<size_t>(a)] > best) {
          best = rowValue[static_cast<size_t>(a)];
          bi = a;
          bj = rowBest[static_cast<size_t>(a)];
        }
      // Averages do not rise above the last level unless rounding or values at or below
      // the merged mark make them: then the plain search decides, stop rule and all.
      if (k > 1 && best > previous) best = plainScan(previous, bi, bj);
    }
    // The searches start from 0 and take greater values alone, so 0 means no positive average is
    // left; groups without similarity stay unjoined.
    if (best == 0) break;
    previous = best;
    if (gauge) gauge(static_cast<int>(static_cast<int64_t>(k) * 100 / (n - 1)));
    emit(bi, bj, best);
    // Row bj is added to row bi and marked as merged, so bi stands for the joined group from here
    // on. A pair without a value adds 0 to both sum and count and does not lower the average.
    for (int32_t x = 1; x <= n; ++x) {
      double &xv = m.Value(x, bi);
      double &yv = m.Value(x, bj);
      if (x == bi) {
        xv = kMerged;
      } else if (xv > kMerged && yv > kMerged) {
        xv += yv;
        m.Count(x, bi) += m.Count(x, bj);
      }
      yv = kMerged;
    }
    if (scanAll) continue;
    rowBest[static_cast<size_t>(bj)] = 0;
    rowValue[static_cast<size_t>(bj)] = 0;
    scanRow(bi);
    // Rows after bj hold no cell of column bi or bj and keep their best. A row whose best was in
    // either column has lost or changed it and is scanned again.
    for (int32_t a = 1; a < bj; ++a) {
      if (a == bi) continue;
      const int32_t was = rowBest[static_cast<size_t>(a)];
      if (was == bi || was == bj) {
        scanRow(a);
        continue;
      }
      // The new cell can also win by position. If row 1 has its best 0.5 in column 5, (1,3) is
      // empty and (1,7) is 0.5, merging 3 and 7 puts 0.5 into column 3, which a full scan would
      // meet first.
      double v;
      if (a < bi && live(a, bi, v) &&
          (v > rowValue[static_cast<size_t>(a)] || (v == rowValue[static_cast<size_t>(a)] && was && bi < was))) {
        rowBest[static_cast<size_t>(a)] = bi;
        rowValue[static_cast<size_t>(a)] = v;
      }
    }
  }
}

// Items 3 and 12 at 0.5 give "    3   12   0.5000000    3"; the last number is the one the joined
// group goes by in later lines.
std::string MergeListLine(int32_t a, int32_t b, double level) {
  char buf[96];
  std::snprintf(buf, sizeof buf, "%5d%5d%12.7f%5d", a, b, level, a);
  return buf;
}

namespace {

// One run's state: what every step reads and the errors it records.
struct Run {
  // Data file name and settings are kept as references, so both must outlive the Run.
  Run(const std::string &d, const SimilaritySettings &st, SimilarityView *v) : dataFile(d), s(st), view(v) {}
  const std::string &dataFile;
  const SimilaritySettings &s;
  SimilarityView *view;
  std::string labelFile;
  int32_t result = 0;  // the last error id recorded
  std::vector<std::string> hashLines;
  SimilarityMatrix *matrix = nullptr;
  std::vector<int32_t> compactOf;  // item -> compact (presence lists)
  std::vector<int32_t> itemOf;     // compact -> item
  int32_t n = 0;
  int32_t stored = 0;
  bool identity = false;  // a pair list: item numbers are compact numbers

  void Status(int msg, bool alert) {
    if (view) view->ShowStatus(msg, alert);
  }
  void Gauge(int p) {
    if (view) view->ShowGauge(p);
  }
  // 0 means that the item has no row in the matrix; callers must test for it before indexing.
  int32_t CompactOf(int32_t item) const {
    if (identity) return item >= 1 && item <= n ? item : 0;
    return item >= 1 && item < static_cast<int32_t>(compactOf.size()) ? compactOf[static_cast<size_t>(item)] : 0;
  }
  int32_t ItemOf(int32_t k) const {
    if (identity) return k;
    return k >= 1 && k < static_cast<int32_t>(itemOf.size()) ? itemOf[static_cast<size_t>(k)] : 0;
  }
  void WriteMatrixFile();
  void Cluster(bool scanAll, std::string &mergeListName);
};

void Run::WriteMatrixFile() {
  // Entry r is the item shown in row and column r. An SRT file shorter than the label list leaves
  // zeros, which give rows without label or similarity.
  std::vector<int32_t> order(kSimOrderMax + 1, 0);
  std::string srt = dataFile;
  ForceExt(srt, "SRT");
  bool orderError = false;
  std::vector<std::string> lines;
  if (FileFound(srt, false, true) && ReadLines(srt, 0, srt, lines, 255)) {
    int k = 0, lineNo = 0;
    for (const std::string &line : lines) {
      ++lineNo;
      if (!line.empty() && line[0] == ';') continue;
      if (k == kSimOrderMax) {
        result = PushErr(kSimOrderTooLong, 0, srt);
        orderError = true;
        break;
      }
      int32_t v = 0;
      if (int32_t r = ParseInt(line, v); r != 0) {
        PushChartLineError(r, kSimOrderLine, s.pairInput ? 11 : 4, lineNo, line, srt);
        result = kSimOrderLine;
        orderError = true;
        break;
      }
      order[static_cast<size_t>(++k)] = v;
    }
  } else {
    for (int k = 1; k <= kSimOrderMax; ++k) order[static_cast<size_t>(k)] = k;
  }
  if (orderError) return;
  std::vector<std::string> labels;
  // Line u of the label file belongs to item u. The number of labels also sets the size of the
  // table.
  if (!ReadLines(labelFile, kSimLabelLoad, labelFile, labels, kSimLabelMax, kSimLabelsMax)) {
    result = kSimLabelLoad;
    return;
  }
  const int32_t L = static_cast<int32_t>(labels.size());
  if (L > kSimOrderMax) {
    result = PushErr(kSimTooManyLabels, 0, IntStr(L));
    return;
  }
  std::string name = dataFile;
  ForceExt(name, "TXT");
  std::string out;
  std::string line = "\t";
  for (int32_t k = 1; k <= L; ++k) line += "\t" + IntStr(k);
  out += line + "\r\n";
  for (int32_t r = 1; r <= L; ++r) {
    const int32_t u = order[static_cast<size_t>(r)];
    line = u >= 1 && u <= L ? labels[static_cast<size_t>(u - 1)] : std::string();
    if (s.asciiLabels) TranslateStr(line, kAnsiToOem);
    const int32_t cu = CompactOf(u);
    for (int32_t c = 1; c <= L; ++c) {
      const int32_t cw = CompactOf(order[static_cast<size_t>(c)]);
      const double v = cu && cw ? matrix->Value(cu, cw) : 0;
      line += "\t";
      // Absent pairs, the diagonal and values not above 0 all appear as "0.0", whatever the
      // decimals setting.
      line += v > 0 ? TrimmedCopy(RealStr(v, 10, s.decimals)) : std::string("0.0");
    }
    out += line + "\r\n";
  }
  // The results take the file's name only when whole: a full or failing disk leaves the old ones.
  if (int32_t r = WriteBufferToFile(out.data(), name, static_cast<int64_t>(out.size()), kWriteNew, true); r != 0) {
    PushErr(r, kSimMatrixFileCreate, name);
    result = kSimMatrixFileCreate;
  }
}

void Run::Cluster(bool scanAll, std::string &mergeListName) {
  // Leaves mergeListName empty, by which the caller knows that there is no dendrogram to open.
  if (stored == 0) {
    result = PushErr(kSimNoPair);
    return;
  }
  std::string name = dataFile;
  ForceExt(name, "CLT");
  mergeListName = name;
  std::string out;
  for (const std::string &h : hashLines) out += h + "\r\n";
  Status(2073, false);
  Gauge(0);
  ClusterSimilarities(
      *matrix, n, scanAll,
      [&](int32_t i, int32_t j, double level) { out += MergeListLine(ItemOf(i), ItemOf(j), level) + "\r\n"; },
      [&](int p) { Gauge(p); });
  if (int32_t r = WriteBufferToFile(out.data(), name, static_cast<int64_t>(out.size()), kWriteNew, true); r != 0) {
    PushErr(r, kSimMergeCreate, name);
    result = kSimMergeCreate;
  }
}

}  // namespace

int32_t RunSimilarityAnalysis(const std::string &dataFile, const SimilaritySettings &settings,
                              SimilarityView *view, std::string &mergeListName, bool scanAll) {
  Run run{dataFile, settings, view};
  run.Status(2071, true);
  run.labelFile = settings.labelFile;
  if (!HasFolder(run.labelFile)) run.labelFile = DirPart(dataFile) + run.labelFile;
  // Line 1 takes the coefficient's name, line 2 the dendrogram's scale note.
  CommentLines.count = 2;
  for (size_t k = 2; k < CommentLines.lines.size(); ++k) CommentLines.lines[k].clear();
  mergeListName.clear();

  // Both matrices live until the function returns, because run.matrix points at one of them.
  PresenceSimilarities presence;
  SimilarityMatrix pairMatrix;
  auto end = [&] {
    if (run.result != 0) run.Status(172, true);
    return run.result;
  };
  std::vector<std::string> lines;
  if (!ReadLines(dataFile, kSimDataOpen, dataFile, lines, 1024)) {
    run.result = kSimDataOpen;
    return end();
  }
  if (!settings.pairInput) {
    PresenceData data;
    const int32_t r = ParsePresenceLines(lines, data);
    // Taken over before the result is tested, so the comments read so far are set even when the
    // list has an error.
    for (const std::string &t : data.infoLines)
      if (++CommentLines.count <= kMaxCommentLines) CommentLines.lines[static_cast<size_t>(CommentLines.count - 1)] = t;
    if (r != 0) {
      run.result = r;
      return end();
    }
    if (view)
      view->ShowValues(IntStr(data.largestItem) + " " + MsgText(2061) + " / " + IntStr(data.largestCharacteristic) +
                       " " + MsgText(2062));
    run.Status(2072, false);
    run.Gauge(0);
    if (int32_t e = ComputePresenceSimilarities(data, settings.coefficient, presence, [&](int p) { run.Gauge(p); });
        e != 0) {
      run.result = e;
      if (e == kSimMatrixCreate) return end();
    }
    run.hashLines = std::move(data.hashLines);
    run.matrix = &presence.matrix;
    run.compactOf = std::move(presence.compactOf);
    run.itemOf = std::move(presence.itemOf);
    // Index 0 is the filler, hence one less than the size.
    run.n = static_cast<int32_t>(run.itemOf.size()) - 1;
    run.stored = presence.stored;
  } else {
    PairData data;
    // The pairs before an unreadable line are used; the error is shown at the end.
    if (ParsePairLines(lines, data) != 0) run.result = kSimPairLine;
    // Sized from the list's own numbers: the dimension of an earlier run could put a large
    // number into another pair's cell.
    const int32_t dim = data.largestItem + 10;
    SimilarityMatrixDimension = dim;
    if (dim > kSimDimensionMax) {
      run.result = PushErr(kSimMatrixCreate, 0, IntStr(dim));
      return end();
    }
    pairMatrix.Create(dim);
    for (const PairRecord &p : data.pairs) {
      if (p.i == p.j) continue;  // no item is compared with itself
      pairMatrix.Store(p.i, p.j, p.value);
    }
    // Counted from the cells, not the lines: a pair given again, also as (7, 3) after (3, 7),
    // overwrites its cell and counts once.
    for (int32_t i = 1; i <= data.largestItem; ++i)
      for (int32_t j = i + 1; j <= data.largestItem; ++j) run.stored += pairMatrix.Count(i, j);
    run.matrix = &pairMatrix;
    run.identity = true;
    run.n = data.largestItem;
  }
  // Must come before Cluster, which destroys the similarities. If it fails, the clustering still
  // runs and the error is returned at the end.
  if (settings.writeMatrixFile) run.WriteMatrixFile();
  run.Cluster(scanAll, mergeListName);
  // The name is set before the file is written, so the result has to be tested as well.
  if (!mergeListName.empty() && run.result != kSimMergeCreate) {
    CommentLines.lines[0] = std::string(SimilarityCoefficientName(settings.coefficient)).substr(0, kCommentLineMax);
    const bool written = view && view->ShowDendrogram(mergeListName, run.labelFile);
    run.Status(written ? 2074 : 2075, false);
    run.Gauge(100);
  }
  return end();
}
