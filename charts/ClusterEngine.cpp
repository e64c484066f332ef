#include "charts/ClusterEngine.h"

#include <algorithm>
#include <chrono>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include <sched.h>
#include <unistd.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/os/osmem.h"
#include "support/HSDsk17.h"
#include "support/HSfil2.h"
#include "support/HSstr1.h"
#include "support/hserr2.h"

namespace {

std::string WithExt(std::string name, const char *ext) {
  ForceExt(name, ext);
  return name;
}

// A work list that would not fit is refused before anything is allocated.
bool FitsCells(int32_t n, size_t bytesPerCell) {
  const double cells = (static_cast<double>(n) + 1) * (static_cast<double>(n) + 1);
  return cells * static_cast<double>(bytesPerCell) < 4.0e9;
}

using Lanes = double __attribute__((vector_size(32)));

// Similarity sums of the clusters in the upper half of the square, row by row: the cell of
// a < b lies at base[a] + b, so a row is read in one run. A cluster is live until it is
// merged into another; the number of pairs behind a sum is the product of the two clusters'
// sizes (every pair is present). The size of a cluster merged away is infinite, so that its
// column averages to 0 and never wins without a test of its own.
struct MergeTriangle {
  int32_t n = 0;
  OsLargeArray<double> cell;
  std::vector<int64_t> base;
  std::vector<double> size;
  explicit MergeTriangle(int32_t items)
      : n(items), cell(Cells(items) + 4), base(static_cast<size_t>(items) + 1),
        size(static_cast<size_t>(items) + 5, 1.0) {
    for (int64_t a = 1; a <= n; ++a) base[static_cast<size_t>(a)] = (a - 1) * n - (a - 1) * a / 2 - a - 1;
    for (size_t k = static_cast<size_t>(n) + 1; k < size.size(); ++k) size[k] = kGone;
  }
  static constexpr double kGone = __builtin_inf();
  static size_t Cells(int32_t items) { return static_cast<size_t>(items) * static_cast<size_t>(items - 1) / 2; }
  double &At(int32_t a, int32_t b) { return cell[static_cast<size_t>(base[static_cast<size_t>(a)] + b)]; }
  double &Pair(int32_t a, int32_t b) { return a < b ? At(a, b) : At(b, a); }
  double Average(int32_t a, int32_t b) {
    return Pair(a, b) / (size[static_cast<size_t>(a)] * size[static_cast<size_t>(b)]);
  }
  bool Live(int32_t a) const { return size[static_cast<size_t>(a)] != kGone; }
};

// The first b > a with the greatest average above 0 in row a (0 when none), in one pass
// over the row: four lanes side by side, each keeping its greatest and where it first stood.
// kSingles: every cluster is still one item, so that an average is its sum (divided by 1).
template <bool kSingles = false>
int32_t BestInRow(MergeTriangle &m, int32_t a, double &best) {
  best = 0;
  const int32_t count = m.n - a;  // cells b = a + 1 .. n
  if (count <= 0) return 0;
  const double *row = &m.At(a, a + 1);
  const double *size = m.size.data() + a + 1;
  const double sa = m.size[static_cast<size_t>(a)];
  double first = -1;
  int32_t k = 0;
#if defined(__SSE2__)
  // Chosen by masks: the compiler's own lowering of a lane-wise choice goes through memory.
  const __m128d lsa = _mm_set1_pd(sa), step = _mm_set1_pd(4);
  __m128d top0 = _mm_setzero_pd(), top1 = top0, at0 = _mm_set1_pd(-1), at1 = at0;
  __m128d k0 = _mm_set_pd(1, 0), k1 = _mm_set_pd(3, 2);
  for (; k + 4 <= count; k += 4) {
    __m128d q0 = _mm_loadu_pd(row + k), q1 = _mm_loadu_pd(row + k + 2);
    if (!kSingles) {
      q0 = _mm_div_pd(q0, _mm_mul_pd(lsa, _mm_loadu_pd(size + k)));
      q1 = _mm_div_pd(q1, _mm_mul_pd(lsa, _mm_loadu_pd(size + k + 2)));
    }
    const __m128d h0 = _mm_cmpgt_pd(q0, top0), h1 = _mm_cmpgt_pd(q1, top1);
    top0 = _mm_or_pd(_mm_and_pd(h0, q0), _mm_andnot_pd(h0, top0));
    top1 = _mm_or_pd(_mm_and_pd(h1, q1), _mm_andnot_pd(h1, top1));
    at0 = _mm_or_pd(_mm_and_pd(h0, k0), _mm_andnot_pd(h0, at0));
    at1 = _mm_or_pd(_mm_and_pd(h1, k1), _mm_andnot_pd(h1, at1));
    k0 = _mm_add_pd(k0, step);
    k1 = _mm_add_pd(k1, step);
  }
  double top[4], at[4];
  _mm_storeu_pd(top, top0);
  _mm_storeu_pd(top + 2, top1);
  _mm_storeu_pd(at, at0);
  _mm_storeu_pd(at + 2, at1);
  best = std::max(std::max(top[0], top[1]), std::max(top[2], top[3]));
  if (best > 0)
    for (int l = 0; l < 4; ++l)
      if (top[l] == best && (first < 0 || at[l] < first)) first = at[l];
#endif
  for (; k < count; ++k) {
    const double q = kSingles ? row[k] : row[k] / (sa * size[k]);
    if (q > best) best = q, first = k;
  }
  if (!(best > 0) || first < 0) {
    best = 0;
    return 0;
  }
  return a + 1 + static_cast<int32_t>(first);
}

// Rows by their candidate's average, greatest first, the lower row first among equals; the
// position of each row is kept so that a row's value can change in place.
class RowHeap {
 public:
  RowHeap(int32_t n, const std::vector<double> &key) : key_(key), at_(static_cast<size_t>(n) + 1, -1) {
    for (int32_t a = 1; a <= n; ++a) Push(a);
  }
  int32_t Top() const { return heap_.empty() ? 0 : heap_[0]; }
  // Row a's key changed.
  void Update(int32_t a) {
    const int32_t i = at_[static_cast<size_t>(a)];
    if (i < 0) return;
    Up(i);
    Down(at_[static_cast<size_t>(a)]);
  }
  void Remove(int32_t a) {
    const int32_t i = at_[static_cast<size_t>(a)];
    if (i < 0) return;
    const int32_t last = heap_.back();
    heap_.pop_back();
    at_[static_cast<size_t>(a)] = -1;
    if (last == a) return;
    heap_[static_cast<size_t>(i)] = last;
    at_[static_cast<size_t>(last)] = i;
    Up(i);
    Down(at_[static_cast<size_t>(last)]);
  }

 private:
  bool Before(int32_t x, int32_t y) const {
    const double kx = key_[static_cast<size_t>(x)], ky = key_[static_cast<size_t>(y)];
    return kx > ky || (kx == ky && x < y);
  }
  void Place(int32_t i, int32_t row) {
    heap_[static_cast<size_t>(i)] = row;
    at_[static_cast<size_t>(row)] = i;
  }
  void Push(int32_t a) {
    heap_.push_back(a);
    at_[static_cast<size_t>(a)] = static_cast<int32_t>(heap_.size()) - 1;
    Up(static_cast<int32_t>(heap_.size()) - 1);
  }
  void Up(int32_t i) {
    const int32_t row = heap_[static_cast<size_t>(i)];
    while (i > 0) {
      const int32_t p = (i - 1) / 2;
      if (!Before(row, heap_[static_cast<size_t>(p)])) break;
      Place(i, heap_[static_cast<size_t>(p)]);
      i = p;
    }
    Place(i, row);
  }
  void Down(int32_t i) {
    const int32_t count = static_cast<int32_t>(heap_.size());
    const int32_t row = heap_[static_cast<size_t>(i)];
    for (;;) {
      int32_t c = 2 * i + 1;
      if (c >= count) break;
      if (c + 1 < count && Before(heap_[static_cast<size_t>(c) + 1], heap_[static_cast<size_t>(c)])) ++c;
      if (!Before(heap_[static_cast<size_t>(c)], row)) break;
      Place(i, heap_[static_cast<size_t>(c)]);
      i = c;
    }
    Place(i, row);
  }
  const std::vector<double> &key_;
  std::vector<int32_t> heap_;
  std::vector<int32_t> at_;
};

// Merge bj into bi (bi < bj): the sums of bi with every other live cluster grow by those of bj.
void MergeInto(MergeTriangle &m, const std::vector<int32_t> &live, int32_t bi, int32_t bj) {
  for (int32_t i : live) {
    if (i == bi || i == bj) continue;
    double &c = m.Pair(i, bi);
    c = c + m.Pair(i, bj);
  }
  m.size[static_cast<size_t>(bi)] += m.size[static_cast<size_t>(bj)];
  m.size[static_cast<size_t>(bj)] = MergeTriangle::kGone;
}

// Average linkage: each step merges the first pair, in the order a, then b ascending, with
// the greatest average above 0. scanAll scans every live pair per step (cubic), stopping at a
// pair that reaches the last level. Otherwise each row a keeps the first column b > a with
// its greatest average, in a heap of rows. A merge can only lower a row's greatest average
// unless it raises the cell of bi: a row whose candidate was merged is only marked, its old
// value kept as a bound, and searched again when it comes to the top. The same pairs, ties
// included.
template <typename Emit>
void MergeLoop(MergeTriangle &m, bool scanAll, Emit emit) {
  const int32_t n = m.n;
  std::vector<int32_t> live(static_cast<size_t>(n));
  for (int32_t a = 1; a <= n; ++a) live[static_cast<size_t>(a) - 1] = a;
  auto drop = [&](int32_t bj) { live.erase(std::lower_bound(live.begin(), live.end(), bj)); };
  if (scanAll) {
    double previous = 0;
    for (int32_t step = 1; step < n; ++step) {
      double best = 0;
      int32_t bi = 0, bj = 0;
      bool done = false;
      for (size_t x = 0; x < live.size() && !done; ++x)
        for (size_t y = x + 1; y < live.size(); ++y) {
          const double v = m.Average(live[x], live[y]);
          if (v > best) {
            best = v;
            bi = live[x];
            bj = live[y];
            if (best == previous) {  // nothing can lie above the last level
              done = true;
              break;
            }
          }
        }
      if (best == 0) break;
      previous = best;
      emit(bi, bj, best);
      MergeInto(m, live, bi, bj);
      drop(bj);
    }
    return;
  }
  std::vector<int32_t> rowBest(static_cast<size_t>(n) + 1, 0);  // 0: no live cell above 0
  std::vector<double> rowValue(static_cast<size_t>(n) + 1, 0.0);
  std::vector<char> stale(static_cast<size_t>(n) + 1, 0);       // rowValue only bounds the row
  auto scanRow = [&](int32_t a) {
    rowBest[static_cast<size_t>(a)] = BestInRow(m, a, rowValue[static_cast<size_t>(a)]);
    stale[static_cast<size_t>(a)] = 0;
  };
  for (int32_t a = 1; a <= n; ++a)
    rowBest[static_cast<size_t>(a)] = BestInRow<true>(m, a, rowValue[static_cast<size_t>(a)]);
  RowHeap heap(n, rowValue);
  for (int32_t step = 1; step < n; ++step) {
    int32_t bi = heap.Top();
    while (bi != 0 && stale[static_cast<size_t>(bi)] && rowValue[static_cast<size_t>(bi)] > 0) {
      scanRow(bi);
      heap.Update(bi);
      bi = heap.Top();
    }
    if (bi == 0 || !(rowValue[static_cast<size_t>(bi)] > 0)) break;
    const int32_t bj = rowBest[static_cast<size_t>(bi)];
    emit(bi, bj, rowValue[static_cast<size_t>(bi)]);
    // One pass over the live clusters adds bj's sums to bi's, brings the rows before bj up
    // to date and finds row bi's new candidate (the first greatest, as BestInRow would).
    const size_t ibi = static_cast<size_t>(bi);
    m.size[ibi] += m.size[static_cast<size_t>(bj)];
    m.size[static_cast<size_t>(bj)] = MergeTriangle::kGone;
    const double sbi = m.size[ibi];
    heap.Remove(bj);
    drop(bj);
    double rowTop = 0;
    int32_t rowAt = 0;
    // The live clusters fall in three runs: before bi (their cells of bi and bj lie in the
    // columns, a row apart each), between bi and bj (row bi, column bj) and after bj (rows
    // bi and bj). Each run has a loop of its own, without the tests of the others.
    const size_t liveCount = live.size();
    const size_t atBi = static_cast<size_t>(std::lower_bound(live.begin(), live.end(), bi) - live.begin());
    const size_t atBj = static_cast<size_t>(std::lower_bound(live.begin(), live.end(), bj) - live.begin());
    double *const cell = m.cell.data();
    const int64_t *const base = m.base.data();
    const double *const size = m.size.data();
    // Column cells are asked for well ahead, so that many are on their way at once.
    constexpr size_t kAhead = 16;
    for (size_t at = 0; at < atBi; ++at) {
      if (at + kAhead < atBi) {
        const int64_t p = base[live[at + kAhead]];
        __builtin_prefetch(cell + (p + bi), 1);
        __builtin_prefetch(cell + (p + bj), 0);
      } else if (at + kAhead < atBj && at + kAhead != atBi) {
        __builtin_prefetch(cell + (base[live[at + kAhead]] + bj), 0);
      }
      const int32_t a = live[at];
      const size_t ia = static_cast<size_t>(a);
      const int64_t p = base[ia];
      const double c = cell[p + bi] + cell[p + bj];
      cell[p + bi] = c;
      const int32_t was = rowBest[ia];
      const double v = c / (size[ia] * sbi);
      const double old = rowValue[ia];
      if (v < old) {  // the row keeps its greatest; a candidate merged away leaves a bound
        if (was == bi || was == bj) stale[ia] = 1;
        continue;
      }
      if (stale[ia]) {
        if (v > old) {
          rowBest[ia] = bi, rowValue[ia] = v, stale[ia] = 0;
          heap.Update(a);
        }
      } else if (was == bi || was == bj) {
        // bi stands before bj and every column before the old candidate lay below it.
        rowBest[ia] = bi, rowValue[ia] = v;
        heap.Update(a);
      } else if (v > old || (v == old && was && bi < was) || (!was && v > 0)) {
        rowBest[ia] = bi, rowValue[ia] = v;
        heap.Update(a);
      }
    }
    const int64_t pbi = base[ibi], pbj = base[static_cast<size_t>(bj)];
    for (size_t at = atBi + 1; at < atBj; ++at) {
      if (at + kAhead < atBj) __builtin_prefetch(cell + (base[live[at + kAhead]] + bj), 0);
      const int32_t a = live[at];
      const size_t ia = static_cast<size_t>(a);
      const double c = cell[pbi + a] + cell[base[ia] + bj];
      cell[pbi + a] = c;
      const double v = c / (sbi * size[ia]);
      if (v > rowTop) rowTop = v, rowAt = a;
      // Only the cell of bj left this row.
      if (!stale[ia] && rowBest[ia] == bj) stale[ia] = 1;
    }
    for (size_t at = atBj; at < liveCount; ++at) {
      const int32_t a = live[at];
      const double c = cell[pbi + a] + cell[pbj + a];
      cell[pbi + a] = c;
      const double v = c / (sbi * size[static_cast<size_t>(a)]);
      if (v > rowTop) rowTop = v, rowAt = a;
    }
    rowBest[ibi] = rowAt, rowValue[ibi] = rowTop, stale[ibi] = 0;
    heap.Update(bi);
  }
}

// x as "%*.5f" writes it (RealStr's text with width and 5 decimals): blanks before, no
// "-0", a comma for the point when asked. Returns the end.
char *PutFixed5(char *p, double x, int width, bool comma) {
  if (x == 0.0) x = 0.0;
  char tmp[400];
  size_t len = 0;
  // Most values: the nearest multiple of 0.00001 found from x * 100000; fma gives the exact
  // remainder, so a value near a halfway point is left to the exact conversion.
  if (x > 0 && x < 1e12) {
    const double k = std::nearbyint(x * 1e5);
    if (std::fabs(std::fma(x, 1e5, -k)) < 0.5 - 1e-6) {
      const uint64_t whole = static_cast<uint64_t>(k);
      char *q = std::to_chars(tmp, tmp + 20, whole / 100000).ptr;
      *q++ = '.';
      uint64_t frac = whole % 100000;
      for (int i = 4; i >= 0; --i, frac /= 10) q[i] = static_cast<char>('0' + frac % 10);
      len = static_cast<size_t>(q + 5 - tmp);
    }
  }
  if (len == 0) {
    auto r = std::to_chars(tmp, tmp + sizeof tmp, x, std::chars_format::fixed, 5);
    len = static_cast<size_t>(r.ptr - tmp);
    if (r.ec != std::errc()) {
      tmp[0] = '0';
      len = 1;
    }
  }
  for (size_t k = len; k < static_cast<size_t>(width); ++k) *p++ = ' ';
  for (size_t k = 0; k < len; ++k) *p++ = comma && tmp[k] == '.' ? ',' : tmp[k];
  return p;
}

// A square of n x n cells: the lower half copied from the upper one, block by block.
template <typename Cell>
void MirrorUpperHalf(int32_t first, int32_t last, Cell cell) {
  constexpr int32_t kBlock = 64;
  for (int32_t a0 = first; a0 <= last; a0 += kBlock)
    for (int32_t b0 = a0; b0 <= last; b0 += kBlock)
      for (int32_t a = a0; a < std::min(a0 + kBlock, last + 1); ++a)
        for (int32_t b = std::max(b0, a + 1); b < std::min(b0 + kBlock, last + 1); ++b) cell(b, a) = cell(a, b);
}

// Writes a large piece of text straight to the file, after what is pending; 0 or the I/O
// error (the file is closed then).
int32_t WritePiece(TextFile &f, std::string &out) {
  int32_t r = FlushPendingText(f);
  size_t put = 0;
  if (r == 0) r = f.os.Write(out.data(), out.size(), put);
  if (r == 0 && put < out.size()) r = kOsWriteError;
  out.clear();
  if (r != 0) CloseFileQuiet(f);
  return r;
}

char *PutInt(char *p, int32_t v) { return std::to_chars(p, p + 12, v).ptr; }

// A number of the engine's own form ("  12.34567": digits, one point, at most 15 digits) is
// the quotient of two exact doubles, which is the correctly rounded value from_chars gives.
constexpr double kTen[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
bool QuickFixed(const char *p, const char *end, double &v) {
  const bool negative = p < end && *p == '-';
  if (negative) ++p;
  int64_t mant = 0;
  int digits = 0, decimals = -1;
  for (; p < end; ++p) {
    if (*p >= '0' && *p <= '9') {
      // Longer numbers go to the general reader, before the mantissa could overflow.
      if (++digits > 15) return false;
      mant = mant * 10 + (*p - '0');
      if (decimals >= 0) ++decimals;
    } else if (*p == '.' && decimals < 0 && digits > 0) {
      decimals = 0;
    } else {
      return false;
    }
  }
  if (digits == 0 || digits > 15 || decimals == 0) return false;
  v = static_cast<double>(mant) / kTen[decimals < 0 ? 0 : decimals];
  if (negative) v = -v;
  return true;
}

// Eight digits given as byte values 0..9 (the text's first byte lowest) as their number.
inline uint32_t DigitsValue(uint64_t d) {
  d = (d * 10) + (d >> 8);
  d = (((d & 0x000000FF000000FFu) * (100 + (1000000ull << 32))) +
       (((d >> 16) & 0x000000FF000000FFu) * (1 + (10000ull << 32)))) >> 32;
  return static_cast<uint32_t>(d);
}

// The run of digits that x's bytes begin with (the text's first byte lowest), as a count
// and its value; 0 digits when x does not begin with one. Eight bytes at a time: a byte is a
// digit when neither byte - '0' borrows nor byte + 0x46 carries into its top bit, and no
// byte before the first other one carries or borrows into the next.
inline int LeadingDigits(uint64_t x, uint32_t &value) {
  const uint64_t other = ((x + 0x4646464646464646u) | (x - 0x3030303030303030u)) & 0x8080808080808080u;
  const int count = other ? __builtin_ctzll(other) / 8 : 8;
  if (count == 0) return 0;
  value = DigitsValue((x - 0x3030303030303030u) << (8 * (8 - count)));  // leading zeros in front
  return count;
}

inline uint64_t Load8(const char *p) {
  uint64_t x;
  std::memcpy(&x, p, sizeof x);
  return x;
}

// A line of the engine's own form at p: "a;b;" in plain digits, blanks, the value as
// QuickFixed reads it, then CR LF or LF. The text after p ends in a byte that none of these
// holds, with 8 more bytes readable after it. Returns where the next line begins, or null for
// any other line (which the general reader then takes).
const char *EngineLine(const char *p, int32_t &a, int32_t &b, double &v) {
  static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "digits are read eight bytes at a time");
  const char *const s = p;
  uint32_t x = 0;
  int n = LeadingDigits(Load8(p), x);
  if (n == 0 || n == 8 || p[n] != ';') return nullptr;
  a = static_cast<int32_t>(x);
  p += n + 1;
  n = LeadingDigits(Load8(p), x);
  if (n == 0 || n == 8 || p[n] != ';') return nullptr;
  b = static_cast<int32_t>(x);
  p += n + 1;
  while (*p == ' ') ++p;
  const bool negative = *p == '-';
  if (negative) ++p;
  // The whole part and the decimals, each at most 7 digits here; longer numbers go on to the
  // general reader.
  n = LeadingDigits(Load8(p), x);
  if (n == 0 || n == 8) return nullptr;
  uint64_t mant = x;
  p += n;
  int decimals = 0;
  if (*p == '.') {
    ++p;
    decimals = LeadingDigits(Load8(p), x);
    if (decimals == 0 || decimals == 8) return nullptr;
    mant = mant * static_cast<uint64_t>(kTen[decimals]) + x;
    p += decimals;
  }
  if (p - s > 4096) return nullptr;
  if (*p == '\r') ++p;
  if (*p != '\n') return nullptr;
  v = static_cast<double>(mant) / kTen[decimals];
  if (negative) v = -v;
  return p + 1;
}

// The engine's own lines ("a;b;value", blanks before the value): read without the general
// field reader; anything else goes through it, so its errors stay the same.
bool QuickTriple(std::string_view line, int32_t &a, int32_t &b, double &v) {
  const char *p = line.data(), *end = p + line.size();
  auto r1 = std::from_chars(p, end, a);
  if (r1.ec != std::errc() || r1.ptr == end || *r1.ptr != ';') return false;
  auto r2 = std::from_chars(r1.ptr + 1, end, b);
  if (r2.ec != std::errc() || r2.ptr == end || *r2.ptr != ';') return false;
  p = r2.ptr + 1;
  while (p < end && *p == ' ') ++p;
  if (p == end || *p == '+') return false;
  if (QuickFixed(p, end, v)) return true;
  auto r3 = std::from_chars(p, end, v);
  return r3.ec == std::errc() && r3.ptr == end && std::isfinite(v);
}

// The lines of an open text file as ReadTextLine gives them (CR LF, LF or CR end a line, a
// Ctrl+Z ends the text, a line is cut at maxLen), read in large pieces; fn returns false
// to stop.
template <typename Fn>
void ForEachLine(TextFile &f, size_t maxLen, Fn fn) {
  constexpr size_t kPiece = size_t(1) << 20;
  std::string buf;
  size_t pos = 0;
  bool eof = false;
  auto fill = [&]() {
    if (eof) return false;
    buf.erase(0, pos);
    pos = 0;
    const size_t old = buf.size();
    buf.resize(old + kPiece);
    size_t got = 0;
    const int32_t r = f.os.Read(buf.data() + old, kPiece, got);
    buf.resize(old + got);
    if (r != 0 || got == 0) {
      eof = true;
      return false;
    }
    const size_t z = buf.find('\x1A', old);
    if (z != std::string::npos) {
      buf.resize(z);
      eof = true;
    }
    return true;
  };
  for (;;) {
    if (pos >= buf.size() && !fill()) return;
    size_t e = pos;
    while (e < buf.size() && buf[e] != '\n' && buf[e] != '\r') ++e;
    if (e == buf.size() && !eof && fill()) continue;
    if (e + 1 == buf.size() && buf[e] == '\r' && !eof && fill()) continue;
    const std::string_view line(buf.data() + pos, std::min(e - pos, maxLen));
    size_t next = e;
    if (next < buf.size()) next += (buf[next] == '\r' && next + 1 < buf.size() && buf[next + 1] == '\n') ? 2 : 1;
    pos = next;
    if (!fn(line)) return;
  }
}

// The pair a part expects next and the text its line begins with ("a;b;"), so that a line of
// the engine's own form is known by comparing bytes instead of reading numbers.
struct NextPair {
  int32_t a = 0, b = 0, n = 0;
  int len = 0;  // 0: no pair can follow
  alignas(16) char text[32] = {};
#if defined(__SSE2__)
  // The text also held as a vector, stepped there with its last digit: read back from
  // memory right after a digit was stored, the wide load would wait for that store.
  __m128i held = _mm_setzero_si128(), unit = _mm_setzero_si128();
  void Hold() {
    alignas(16) static const char kUnit[32] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    held = _mm_load_si128(reinterpret_cast<const __m128i *>(text));
    unit = _mm_loadu_si128(reinterpret_cast<const __m128i *>(kUnit + 16 - (len - 2)));  // 1 at the last digit
  }
#else
  void Hold() {}
#endif
  // The pair after (a, b); none after the last.
  void Follow(int32_t pa, int32_t pb) {
    if (pb < n) {
      a = pa, b = pb + 1;
    } else {
      a = pa + 1, b = pa + 2;
    }
    if (b > n || a < 1) {
      len = 0;
      return;
    }
    char *p = PutInt(text, a);
    *p++ = ';';
    p = PutInt(p, b);
    *p++ = ';';
    len = static_cast<int>(p - text);
    Hold();
  }
  void Advance() {
    if (b == n) return Follow(a, b);
    // b + 1 in the text itself; a carry out of the first digit writes it anew.
    char *d = text + len - 2;
    if (*d != '9') {
      ++*d;
      ++b;
#if defined(__SSE2__)
      held = _mm_add_epi8(held, unit);
#endif
      return;
    }
    while (*d == '9') *d-- = '0';
    if (*d == ';') return Follow(a, b);
    ++*d;
    ++b;
    Hold();
  }
};

// The value of a line of the engine's own form after its pair: "dddd.ddddd" with blanks
// before the first digit of the whole part, then CR LF (a similarity below 10000, not
// negative). s has 16 bytes readable. The value is the one EngineLine reads from the same text.
inline bool EngineValue(const char *s, double &v) {
#if defined(__SSE2__)
  const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s));
  const int digit = _mm_movemask_epi8(
      _mm_and_si128(_mm_cmpgt_epi8(x, _mm_set1_epi8('0' - 1)), _mm_cmplt_epi8(x, _mm_set1_epi8('9' + 1))));
  const int blank = _mm_movemask_epi8(_mm_cmpeq_epi8(x, _mm_set1_epi8(' '))) & 0x7;
  const int marks = _mm_movemask_epi8(
      _mm_cmpeq_epi8(x, _mm_setr_epi8(0, 0, 0, 0, '.', 0, 0, 0, 0, 0, '\r', '\n', 0, 0, 0, 0)));
  // Digits at 3 and 5..9, the point and the line end in place, blanks only before the digits.
  if ((digit & 0x3E8) != 0x3E8 || (marks & 0xC10) != 0xC10 || ((digit | blank) & 0x7) != 0x7 ||
      (blank & (blank + 1)) != 0)
    return false;
  uint32_t whole, frac;
  std::memcpy(&whole, s, 4);
  std::memcpy(&frac, s + 5, 4);
  whole |= 0x10101010u;  // a blank becomes a '0'
  const uint64_t mant = uint64_t(DigitsValue((whole | (uint64_t(frac) << 32)) - 0x3030303030303030u)) * 10 + uint64_t(s[9] - '0');
  v = static_cast<double>(mant) / kTen[5];
  return true;
#else
  (void)s;
  (void)v;
  return false;
#endif
}

inline bool StartsWith(const char *s, const NextPair &next) {
#if defined(__SSE2__)
  const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s));
  const int want = (1 << next.len) - 1;
  return (_mm_movemask_epi8(_mm_cmpeq_epi8(x, next.held)) & want) == want;
#else
  return std::memcmp(s, next.text, static_cast<size_t>(next.len)) == 0;
#endif
}

int32_t gClusterThreads = 0;  // 0: one for each processor this process may run on

// Processors this process may run on. The reading takes them all, busy machine or not:
// measured beside busy loops and other builds, a part per processor ended sooner than one
// thread alone (the scheduler shares by thread, so more threads get more of the machine).
int32_t Processors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  int32_t cpus = sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 0;
  if (cpus <= 0) cpus = static_cast<int32_t>(std::max(1u, std::thread::hardware_concurrency()));
  return cpus;
}

// The engine's own distance file: every pair once and in order (1;2, 1;3 .. 1;n, 2;3 ..),
// each line "a;b;" and the value. Read in parts side by side, each from its own stretch of
// the file (a part takes the lines that begin in it); false as soon as any part meets
// another line, and then nothing of what was stored counts. threads: at most so many parts.
bool ReadEnginePairs(int fd, int64_t fileSize, MergeTriangle &m, int32_t threads) {
  const int32_t n = m.n;
  if (fileSize <= 0) return n == 1;
  constexpr int64_t kPart = int64_t(1) << 20;  // a part is worth a thread from here on
  const int parts = static_cast<int>(std::clamp<int64_t>(std::min<int64_t>(fileSize / kPart, threads), 1, 8));
  struct Part {
    int64_t from = 0, to = 0;
    bool ok = true;
    int32_t firstA = 0, firstB = 0, lastA = 0, lastB = 0;  // 0: no line began in the part
  };
  std::vector<Part> part(static_cast<size_t>(parts));
  for (int k = 0; k < parts; ++k) {
    part[static_cast<size_t>(k)].from = fileSize * k / parts;
    part[static_cast<size_t>(k)].to = fileSize * (k + 1) / parts;
  }
  auto run = [&](Part &p) {
    constexpr size_t kPiece = size_t(1) << 20;
    constexpr size_t kRoom = kPiece + 8192;
    constexpr size_t kPad = 32;  // zeros after the text: no line matches into them
    const std::unique_ptr<char[]> buf(new char[kRoom + kPad]);
    size_t have = 0;
    int64_t at = p.from;  // file offset of buf[0]
    bool skipping = p.from > 0;
    if (skipping) --at;  // a line begins at from when the byte before it ends one
    int32_t a = 0, b = 0;
    NextPair next;
    next.n = n;
    bool eof = false;
    for (;;) {
      if (!eof && have < kPiece) {
        const ssize_t got = ::pread(fd, buf.get() + have, kRoom - have, at + static_cast<int64_t>(have));
        if (got < 0) return void(p.ok = false);
        if (got == 0) eof = true;
        have += static_cast<size_t>(got);
      }
      std::memset(buf.get() + have, 0, kPad);
      size_t pos = 0;
      // Where a part ends, as a place in the buffer.
      const size_t stop = p.to - at <= 0 ? 0 : static_cast<size_t>(std::min<int64_t>(p.to - at, static_cast<int64_t>(have)));
      while (pos < have) {
        // The lines that are exactly the pair expected next, one after another.
        if (next.len > 0) {
          double *cell = &m.At(next.a, next.b);
          while (pos < stop) {
            const char *s = buf.get() + pos;
            double v;
            if (!StartsWith(s, next) || !EngineValue(s + next.len, v)) break;
            *cell++ = v;
            pos += static_cast<size_t>(next.len) + 12;
            a = next.a, b = next.b;
            next.Advance();
            if (next.len == 0) break;
          }
          p.lastA = a, p.lastB = b;
          if (pos >= have) break;
        }
        const int64_t lineAt = at + static_cast<int64_t>(pos);
        const char *s = buf.get() + pos;
        int32_t x = 0, y = 0;
        double v = 0;
        const char *nextLine = skipping || lineAt >= p.to ? nullptr : EngineLine(s, x, y, v);
        if (nextLine) {
          pos = static_cast<size_t>(nextLine - buf.get());
        } else {
          const char *nl = static_cast<const char *>(std::memchr(s, '\n', have - pos));
          if (!nl && !eof) break;  // the rest of the line comes with the next piece
          const char *end = nl ? nl : buf.get() + have;
          pos = static_cast<size_t>(end - buf.get()) + (nl ? 1 : 0);
          if (skipping) {
            skipping = false;
            continue;
          }
          if (lineAt >= p.to) return;
          if (end > s && end[-1] == '\r') --end;
          if (end - s > 4096 || !QuickTriple(std::string_view(s, static_cast<size_t>(end - s)), x, y, v))
            return void(p.ok = false);
        }
        if (a == 0) {
          if (x < 1 || y <= x || y > n) return void(p.ok = false);
          p.firstA = x, p.firstB = y;
        } else if (b < n ? (x != a || y != b + 1) : (x != a + 1 || y != a + 2)) {
          return void(p.ok = false);
        }
        a = x, b = y;
        p.lastA = a, p.lastB = b;
        m.At(a, b) = v;
        next.Follow(a, b);
      }
      if (pos == 0 && have >= kPiece) return void(p.ok = false);  // a line far too long
      std::memmove(buf.get(), buf.get() + pos, have - pos);
      at += static_cast<int64_t>(pos);
      have -= pos;
      if (eof && have == 0) return;
    }
  };
  std::vector<std::thread> threadList;
  int started = 1;
  try {
    for (; started < parts; ++started) threadList.emplace_back(run, std::ref(part[static_cast<size_t>(started)]));
  } catch (const std::system_error &) {  // no more threads: the rest here
  }
  run(part[0]);
  for (int k = started; k < parts; ++k) run(part[static_cast<size_t>(k)]);
  for (std::thread &t : threadList) t.join();
  // The parts must join into the whole sequence.
  int32_t a = 1, b = 1;  // before the pair (1, 2)
  for (const Part &p : part) {
    if (!p.ok) return false;
    if (p.firstA == 0) continue;
    const int32_t na = b < n ? a : a + 1, nb = b < n ? b + 1 : a + 2;
    if (p.firstA != na || p.firstB != nb) return false;
    a = p.lastA, b = p.lastB;
  }
  return a == n - 1 && b == n;
}

}  // namespace

std::string ClusterValueText(double x, bool comma) {
  char buf[420];
  return std::string(buf, PutFixed5(buf, x, 10, comma));
}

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
  // Only characteristics that vary count; when each of them is known for every item the
  // sums need no mask. The square is kept whole so that the table's rows are read in order.
  std::vector<int32_t> active;
  for (int32_t c = 0; c < nChars; ++c)
    for (int32_t j = 0; j < nItems; ++j)
      if (zKnown[static_cast<size_t>(j) * static_cast<size_t>(nChars) + static_cast<size_t>(c)]) {
        active.push_back(c);
        break;
      }
  const size_t m = active.size();
  std::vector<double> za(static_cast<size_t>(nItems) * m), ka(static_cast<size_t>(nItems) * m);
  bool allKnown = true;
  for (int32_t j = 0; j < nItems; ++j)
    for (size_t k = 0; k < m; ++k) {
      const size_t src = static_cast<size_t>(j) * static_cast<size_t>(nChars) + static_cast<size_t>(active[k]);
      za[static_cast<size_t>(j) * m + k] = zKnown[src] ? z[src] : 0.0;
      ka[static_cast<size_t>(j) * m + k] = zKnown[src] ? 1.0 : 0.0;
      allKnown = allKnown && zKnown[src];
    }
  std::vector<double>().swap(z);
  const size_t nn = static_cast<size_t>(nItems);
  OsLargeArray<double> d(nn * nn);
  if (!d.Ok()) return PushErr(kClusterLimits, 0, "items " + IntStr(nItems));
  double maxD = 0;
  bool anyUnmeasured = false;
  std::string firstUnmeasured;
  for (int32_t a = 0; a < nItems; ++a) {
    const double *pa = za.data() + static_cast<size_t>(a) * m;
    const double *qa = ka.data() + static_cast<size_t>(a) * m;
    d[static_cast<size_t>(a) * nn + static_cast<size_t>(a)] = 0;
    for (int32_t b = a + 1; b < nItems; ++b) {
      const double *pb = za.data() + static_cast<size_t>(b) * m;
      double s0 = 0, s1 = 0, s2 = 0, s3 = 0, shared = static_cast<double>(m);
      size_t k = 0;
      if (allKnown) {
        // Four running sums, each over every fourth characteristic, side by side.
        Lanes acc = {0, 0, 0, 0};
        for (; k + 4 <= m; k += 4) {
          Lanes x, y;
          std::memcpy(&x, pa + k, sizeof x);
          std::memcpy(&y, pb + k, sizeof y);
          const Lanes t = x - y;
          acc += t * t;
        }
        s0 = acc[0];
        s1 = acc[1];
        s2 = acc[2];
        s3 = acc[3];
        for (; k < m; ++k) s0 += (pa[k] - pb[k]) * (pa[k] - pb[k]);
      } else {
        const double *qb = ka.data() + static_cast<size_t>(b) * m;
        shared = 0;
        for (; k < m; ++k) {
          const double both = qa[k] * qb[k];
          const double t = (pa[k] - pb[k]) * both;
          s0 += t * t;
          shared += both;
        }
      }
      const size_t p = static_cast<size_t>(a) * nn + static_cast<size_t>(b);
      if (shared == 0) {
        if (!anyUnmeasured) firstUnmeasured = IntStr(a + 1) + ";" + IntStr(b + 1);
        anyUnmeasured = true;
        d[p] = -1;
        continue;
      }
      d[p] = std::sqrt((s0 + s1) + (s2 + s3));
      if (d[p] > maxD) maxD = d[p];
    }
  }
  if (anyUnmeasured) {
    for (int32_t a = 0; a < nItems; ++a)
      for (int32_t b = a + 1; b < nItems; ++b) {
        const size_t p = static_cast<size_t>(a) * nn + static_cast<size_t>(b);
        if (d[p] < 0) d[p] = maxD;
      }
    PushErr(kClusterNoSharedChar, 0, firstUnmeasured);
  }
  const double dmax = maxD + 1;
  MirrorUpperHalf(0, nItems - 1, [&](int32_t a, int32_t b) -> double & {
    return d[static_cast<size_t>(a) * nn + static_cast<size_t>(b)];
  });

  // The texts are put together here: the files are large (a line per pair, a value per
  // cell). The table goes to its file from a second thread while the distances are written;
  // it only formats and writes, and its result is looked at after it has ended.
  constexpr size_t kChunk = size_t(1) << 20;
  const std::string disName = WithExt(outBase, "DIS");
  if (int32_t r = CreateTextFile(disName, f, true); r != 0) return PushErr(kClusterDisCreate, r, disName);
  const std::string mdsName = WithExt(outBase, "MDS");
  TextFile mf;
  if (int32_t r = CreateTextFile(mdsName, mf, true); r != 0) {
    CloseFileQuiet(f);
    return PushErr(kClusterMdsCreate, r, mdsName);
  }
  const bool comma = DecimalType == 1;  // RealStr's form
  int32_t mdsResult = 0;
  std::thread table([&] {
    std::string out;
    out.reserve(kChunk + 512);
    char buf[512];
    for (size_t r0 = 0; r0 < nn && mdsResult == 0; ++r0) {
      const double *row = &d[r0 * nn];
      for (size_t c = 0; c < nn; ++c) {
        char *p = buf;
        if (c > 0) *p++ = '\t';
        p = PutFixed5(p, dmax - row[c], 10, comma);
        out.append(buf, p);
      }
      out += "\r\n";
      if (out.size() >= kChunk || r0 + 1 == nn) {
        size_t put = 0;
        mdsResult = mf.os.Write(out.data(), out.size(), put);
        if (mdsResult == 0 && put < out.size()) mdsResult = kOsWriteError;
        out.clear();
      }
    }
  });
  int32_t disResult = 0;
  {
    std::string out;
    out.reserve(kChunk + 512);
    char buf[512];
    for (int32_t a = 0; a < nItems && disResult == 0; ++a)
      for (int32_t b = a + 1; b < nItems; ++b) {
        char *p = PutInt(buf, a + 1);
        *p++ = ';';
        p = PutInt(p, b + 1);
        *p++ = ';';
        p = PutFixed5(p, dmax - d[static_cast<size_t>(a) * nn + static_cast<size_t>(b)], 10, false);
        *p++ = '\r';
        *p++ = '\n';
        out.append(buf, p);
        if (out.size() >= kChunk && (disResult = WritePiece(f, out)) != 0) break;
      }
    if (disResult == 0) disResult = WritePiece(f, out);
  }
  table.join();
  if (disResult == 0) disResult = CloseFileResult(f);  // a failed piece closed it already
  if (disResult != 0) {
    CloseFileQuiet(mf);
    return PushErr(kClusterDisCreate, disResult, disName);
  }
  if (mdsResult != 0) {
    CloseFileQuiet(mf);
    return PushErr(kClusterMdsCreate, mdsResult, mdsName);
  }
  if (int32_t r = CloseFileResult(mf); r != 0) return PushErr(kClusterMdsCreate, r, mdsName);
  return 0;
}

void SetClusterThreads(int32_t count) { gClusterThreads = std::max(0, count); }

int32_t MergeClusters(const std::string &nameIn, int32_t nItems, bool scanAll, ClusterMergeTimes *times) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point start = Clock::now();
  auto since = [](Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); };
  if (nItems < 1 || nItems > kClusterItemsMax || !FitsCells(nItems, 8))
    return PushErr(kClusterLimits, 0, "items " + IntStr(nItems));
  MergeTriangle m(nItems);
  if (!m.cell.Ok()) return PushErr(kClusterLimits, 0, "items " + IntStr(nItems));
  std::string name = nameIn;
  ForceExt(name, "DIS");
  const std::string cltName = WithExt(nameIn, "CLT");
  TextFile f;
  if (int32_t r = OpenTextFile(name, f, true, true, 0); r != 0) return PushErr(kClusterDisOpen, r, name);
  int64_t fileSize = 0;
  int32_t failed = 0;
  const int32_t threads = gClusterThreads > 0 ? gClusterThreads : Processors();
  if (times) times->threads = threads;
  if (f.os.Size(fileSize) != 0 || !ReadEnginePairs(f.os.Fd(), fileSize, m, threads)) {
    // Any other file line by line: the first bad line stops the reading, a later line of a
    // pair replaces an earlier one, and every pair must be there.
    std::vector<bool> seen(MergeTriangle::Cells(nItems), false);
    f.os.Seek(0);
    ForEachLine(f, 4096, [&](std::string_view view) {
      int32_t a = 0, b = 0;
      double s = 0;
      if (!(QuickTriple(view, a, b, s) && a >= 1 && a <= nItems && b >= 1 && b <= nItems && a != b)) {
        const std::string line(view);
        int32_t r = ReadLineField(line, ';', 'L', 1, a, false);
        if (r != 0 || a < 1 || a > nItems) {
          failed = PushErr(kClusterDisFirst, r, line);
          return false;
        }
        r = ReadLineField(line, ';', 'L', 2, b, false);
        if (r != 0 || b < 1 || b > nItems || b == a) {
          failed = PushErr(kClusterDisSecond, r, line);
          return false;
        }
        r = ReadLineField(line, ';', 'R', 3, s, false);
        if (r != 0 || !std::isfinite(s)) {
          failed = PushErr(kClusterDisValue, r, line);
          return false;
        }
      }
      if (a > b) std::swap(a, b);
      m.At(a, b) = s;
      seen[static_cast<size_t>(m.base[static_cast<size_t>(a)] + b)] = true;
      return true;
    });
    // Every pair needs its similarity: an average over no pairs means nothing.
    for (int32_t a = 1; a <= nItems && failed == 0; ++a)
      for (int32_t b = a + 1; b <= nItems; ++b)
        if (!seen[static_cast<size_t>(m.base[static_cast<size_t>(a)] + b)]) {
          failed = PushErr(kClusterDisPairMissing, 0, IntStr(a) + ";" + IntStr(b));
          break;
        }
  }
  CloseFileQuiet(f);
  if (failed != 0) return failed;

  if (times) times->read = since(start);

  const Clock::time_point merging = Clock::now();
  struct Merge {
    int32_t bi, bj;
    double level;
  };
  std::vector<Merge> merges;
  merges.reserve(static_cast<size_t>(nItems));
  MergeLoop(m, scanAll, [&](int32_t bi, int32_t bj, double level) { merges.push_back({bi, bj, level}); });
  const Clock::time_point writing = Clock::now();
  if (times) times->merge = std::chrono::duration<double>(writing - merging).count();
  char buf[80];
  std::string out;
  for (const Merge &g : merges) {
    std::snprintf(buf, sizeof buf, "%5d%5d%10.5f%5d", g.bi, g.bj, g.level, g.bi);
    out += buf;
    out += "\r\n";
  }
  // The merge list takes its name only when whole: a full or failing disk leaves the old one.
  const int32_t closed = WriteBufferToFile(out.data(), cltName, static_cast<int64_t>(out.size()), kWriteNew, true);
  if (times) times->write = since(writing);
  if (closed != 0) return PushErr(kClusterCltCreate, closed, cltName);
  return 0;
}

int32_t RunClusterOnChartFile(const std::string &fileName) {
  if (int32_t r = ComputeClusterDistances(fileName, 54, 55, 0.0, false); r != 0) return r;
  return MergeClusters(WithExt(fileName, "DIS"), 55);
}
