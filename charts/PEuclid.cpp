/*
 * Turns a text file of measured characteristics into a matrix of values per item and writes the
 * files of a cluster run, a report, a bar chart and a point diagram from it. ReadEuclidData fills
 * the EuclidData first; WriteEuclidMatrix then puts it on disk for RunEuclidEngine to work on. The
 * report, chart and diagram writers take the order of the items from the leaf lines of S.TMP,
 * which must exist by then, and use the optional S.TAB for groups. They collect their text in
 * memory; when a step fails part-way, what was built so far is still written and the first error
 * is returned. Errors go on a stack, the cause first and then the id of the place that met it.
 */
#include "charts/PEuclid.h"

#include <cctype>
#include <cmath>
#include <cstdio>

#include "charts/ChartLineError.h"
#include "charts/ClusterEngine.h"
#include "support/HSDsk17.h"
#include "support/HSfil2.h"
#include "support/HSstr1.h"
#include "support/hserr2.h"
#include "textout/WDM20W2.h"

namespace {

// Pushes the cause with the place that passes it on and returns the place's id.
int32_t PassOn(int32_t cause, int32_t own, std::string_view text) {
  PushErr(cause, own, text);
  return own;
}

std::string Cut(std::string_view s, size_t n) { return std::string(s.substr(0, n)); }

void Put(std::string &out, std::string_view line) {
  out += line;
  out += "\r\n";
}

// A result file takes its name only when whole: a full or failing disk leaves the old one.
int32_t WriteWhole(const std::string &text, const std::string &name) {
  return WriteBufferToFile(text.data(), name, static_cast<int64_t>(text.size()), kWriteNew, true);
}

// The keyword must be given in upper case, because the copy of the line is upcased before the
// comparison. "header" with trailing blanks matches "HEADER", but a leading blank prevents the
// match.
bool IsKeyword(const std::string &line, const char *keyword) {
  std::string s = line;
  TrimStrRight(s);
  UpcaseStr(s);
  return s == keyword;
}

// Missing is a value whose integer part is 99 (texts and coverage) or exactly 99 (cells).
bool IntPartIs99(double v) { return std::trunc(v) == 99.0; }

// snprintf limits the text to 63 characters, so a huge finite value is cut short instead of
// overrunning the buffer.
std::string IntPartText(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.0f", std::trunc(v));
  return buf;
}

std::string ValueText(const EuclidData &d, int32_t c, int kind, double v1, double v2) {
  std::string t = d.catalogue[size_t(c - 1)].code;
  // From 10 upwards the number has one more character ("12.5" against "9.5"), hence 4 instead of
  // 3.
  auto measure = [](double v) { return RealStr(v, std::trunc(v) >= 10 ? 4 : 3, 1); };
  switch (kind) {
    case 1:
      t += " (T/F) : " + RealStr(v1, 3, 1);
      break;
    case 2:
      t += " (n/mm) : " + RealStr(v1, 3, 1) + " / " + IntPartText(v2);
      break;
    case 3:
      t += " : " + IntPartText(v1);
      if (!IntPartIs99(v2)) t += " - " + IntPartText(v2);
      break;
    case 4:
    case 5:
      t += " : " + measure(v1);
      if (!IntPartIs99(v2)) t += " - " + measure(v2);
      t += kind == 4 ? " mm" : " \xE6m";  // micro sign of code page 437
      break;
    default:
      break;
  }
  return t;
}

// Stores one data line in the matrix cells of item for each applied characteristic that uses
// catalogue number c. The first match decides: a ratio fills its own cell and ends the work, while
// V, B and D entries are filled as a run of neighbours with the same number. With "12V,12B,12D,"
// applied and the values 10 and 14, the three cells become 10, 14 and 12.
void ApplyValue(EuclidData &d, int32_t item, int32_t c, double v1, double v2, int32_t lineNo, const std::string &line) {
  const int32_t n = d.NChars();
  int32_t k = 0;
  while (k < n && d.chars[size_t(k)].number != c) ++k;
  // The data may hold catalogue numbers that are not applied; they only get a value text.
  if (k == n) return;
  const char letter = d.chars[size_t(k)].letter;
  if (letter == 'R') {
    // A ratio needs both values; returning here leaves the cell at the 99 it was initialised with.
    if (v1 == kEuclidMissing || v2 == kEuclidMissing) return;
    if (v2 == 0) {
      PushChartLineError(kEuRatioZero, 0, 80, lineNo, line);  // the ratio stays missing
      return;
    }
    d.Cell(k + 1, item) = v1 / v2;
    return;
  }
  if (letter != 'B' && letter != 'D' && letter != 'V') return;
  // The loop ends at the first entry with another number, so entries of one number are filled
  // together only when they stand side by side in the applied line.
  for (int32_t j = k; j < n && d.chars[size_t(j)].number == c; ++j) {
    double &cell = d.Cell(j + 1, item);
    switch (d.chars[size_t(j)].letter) {
      case 'V':
        cell = v1;
        break;
      case 'B':
        // A single value counts as its own maximum, and in the D case as its own average.
        cell = v2 == kEuclidMissing ? v1 : v2;
        break;
      case 'D':
        if (v1 != kEuclidMissing && v2 != kEuclidMissing) cell = (v1 + v2) / 2;
        else if (v2 == kEuclidMissing) cell = v1;
        break;
      default:
        break;
    }
  }
}

// The applied line: entries of a number and a letter, each followed by a comma.
int32_t ReadApplied(EuclidData &d, int32_t lineNo, const std::string &line) {
  std::string rest = line;
  for (size_t p; (p = rest.find(',')) != std::string::npos;) {
    std::string entry = rest.substr(0, p);
    rest.erase(0, p + 1);
    // Checked before each entry is stored: the matrix has room for 40 characteristics, and Cell
    // does not check its index.
    if (d.chars.size() == size_t(kEuclidCharsMax)) return PushChartLineError(kEuTooMany, 0, 80, lineNo, line);
    int32_t number = 0;
    int32_t r = 1010101;
    // An empty entry keeps the preset error code, which also avoids taking size() - 1 and back()
    // of an empty string.
    if (!entry.empty()) r = ParseInt(TrimmedCopy(std::string_view(entry).substr(0, entry.size() - 1)), number);
    if (r == 0 && (number < 1 || number > kEuclidCatalogueMax)) r = 1010201;
    if (r != 0) return PassOn(r, kEuAppliedEntry, ChartLineErrorText(80, lineNo, line));  // reading stops here
    EuclidCharacteristic ch;
    // The range check above makes the narrowing lossless, since 128 fits in a uint8_t.
    ch.number = static_cast<uint8_t>(number);
    ch.letter = entry.back();
    const std::string &base = d.catalogue[size_t(number - 1)].name;
    switch (ch.letter) {
      case 'V': ch.name = Cut(base + " (min value)", 77); break;
      case 'B': ch.name = Cut(base + " (max value)", 77); break;
      case 'D': ch.name = Cut(base + " (average)", 77); break;
      case 'R': ch.name = Cut(base, 77); break;
      default: break;
    }
    d.chars.push_back(ch);
  }
  return 0;
}

// Appends to lines without clearing it. On false, r holds the open error and the list is
// unchanged.
bool ReadLines(std::string name, std::vector<std::string> &lines, int32_t &r, size_t maxLen = 65536) {
  TextFile f;
  r = OpenTextFile(name, f, true, true, 0);
  if (r != 0) return false;
  std::string line;
  while (ReadTextLine(f, line, maxLen)) lines.push_back(line);
  CloseFileQuiet(f);
  return true;
}

// Leaf lines of the dendrogram's layout file: those beginning "N".
bool ReadLeafLines(const std::string &source, std::vector<std::string> &leaves, int32_t &r, std::string &name) {
  // Set before the file is opened, so the caller can put the name in its error text when the open
  // fails.
  name = EuclidFile(source, "TMP");
  std::vector<std::string> all;
  if (!ReadLines(name, all, r)) return false;
  for (std::string &l : all)
    if (!l.empty() && l[0] == 'N') leaves.push_back(std::move(l));
  return true;
}

// The item number of a leaf line (its second field), 1..n.
int32_t LeafItem(const std::string &leaf, int32_t n, int32_t own, int32_t &item) {
  if (int32_t r = ReadLineField(leaf, ';', 'I', 2, item, false); r != 0) return PassOn(r, own, leaf);
  if (item < 1 || item > n) return PushErr(own, 0, leaf);
  return 0;
}

// A group file (S.TAB) read line by line; empty lines are passed over.
struct GroupFile {
  TextFile f;
  bool open = false, more = false;
  std::string line;
  int32_t Open(std::string &name) {
    // Closing first lets the same object start the file again from the top, as the report does for
    // its second pass.
    Close();
    if (int32_t r = OpenTextFile(name, f, true, true, 0); r != 0) return r;
    open = true;
    return 0;
  }
  bool Next() {
    // Cleared first so that the end of the file, or a file that was never opened, leaves no stale
    // group line in use.
    more = false;
    if (!open) return false;
    while (ReadTextLine(f, line, 4096))
      if (!line.empty()) return more = true;
    return false;
  }
  void Close() {
    if (open) CloseFileQuiet(f);
    open = more = false;
  }
  ~GroupFile() { Close(); }
};

// The group file is used when it is there and not empty.
bool GroupFileUsed(const std::string &source, std::string &name) {
  name = EuclidFile(source, "TAB");
  return FileFound(name, true, true) && FileSizeOf(name, true) > 0;
}

std::string OemText(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  // The unsigned type keeps bytes above 127, such as the micro sign, from becoming negative codes.
  for (unsigned char c : s) out += RtfOemCharText(c);
  return out;
}

std::string WithoutBlanks(std::string s) {
  std::erase(s, ' ');
  return s;
}

void EraseIfThere(std::string name) {
  if (FileFound(name, false, true)) EraseFileQuiet(name);
}

}  // namespace

// Needed before an EuclidData is filled again, because parsing appends header lines,
// characteristics and items to what is there. The matrix keeps its size and gets 99 in every cell,
// which Cell relies on.
void EuclidData::Reset() {
  header.clear();
  catalogue.fill({});
  chars.clear();
  nItems = 0;
  std::fill(matrix.begin(), matrix.end(), kEuclidMissing);
  texts.clear();
  coverage.clear();
}

std::string EuclidFile(const std::string &source, const char *ext) {
  std::string s = source;
  ForceExt(s, ext, int(kFileNameMax));
  return s;
}

std::string EuclidSuffixFile(const std::string &source, const char *suffix) { return NameWithoutExt(source) + suffix; }

// Runs a state machine over the lines, with sec naming the block being read. A full table or a bad
// applied line returns at once, before the coverage is counted; a bad value or IDNUM line is noted
// through fail and reading goes on with the next item. The result is the first noted error, and a
// ratio divided by zero does not count as one.
int32_t ParseEuclidLines(const std::vector<std::string> &lines, EuclidData &d) {
  enum class Section { None, Header, Chars, Applied, Info, Data } sec = Section::None;
  int32_t first = 0;
  int catalogueLine = 0, infoLine = 0, valueSlot = 5;
  auto fail = [&](int32_t id) {
    if (first == 0) first = id;
  };
  int32_t n = 0;
  for (const std::string &line : lines) {
    ++n;
    switch (sec) {
      case Section::None:
        if (line.empty() || line[0] == ';') break;
        if (IsKeyword(line, "HEADER")) {
          sec = Section::Header;
        } else if (IsKeyword(line, "CHARS")) {
          d.catalogue.fill({});
          catalogueLine = 0;
          sec = Section::Chars;
        } else if (IsKeyword(line, "APPLIED")) {
          sec = Section::Applied;
        } else if (IsKeyword(line, "INFO")) {
          // nItems and texts grow together, so Text is valid for items 1..nItems. The limit is the
          // column count of the matrix.
          if (d.nItems == kEuclidItemsMax) return PushChartLineError(kEuTooMany, 0, 80, n, line);
          ++d.nItems;
          d.texts.emplace_back();
          infoLine = 0;
          sec = Section::Info;
        }
        break;
      case Section::Header:
        if (IsKeyword(line, "END")) {
          sec = Section::None;
        } else {
          if (d.header.size() == size_t(kEuclidHeaderMax)) return PushChartLineError(kEuTooMany, 0, 80, n, line);
          d.header.push_back(line);
        }
        break;
      case Section::Chars:
        if (IsKeyword(line, "END")) {
          sec = Section::None;
        } else {
          if (catalogueLine == kEuclidCatalogueMax) return PushChartLineError(kEuTooMany, 0, 80, n, line);
          const size_t tab = line.find('\t');
          EuclidCatalogueEntry &e = d.catalogue[size_t(catalogueLine++)];
          e.code = Cut(line.substr(0, tab), 5);
          e.name = tab == std::string::npos ? std::string() : Cut(std::string_view(line).substr(tab + 1), 58);
        }
        break;
      // The block is just the one line after the keyword, whatever it holds, so the state returns
      // to None before it is read.
      case Section::Applied:
        sec = Section::None;
        if (int32_t r = ReadApplied(d, n, line); r != 0) return r;
        break;
      case Section::Info:
        if (IsKeyword(line, "DATA")) {
          // Slots are 1-based: value texts start at 5, after the four INFO lines, and the largest
          // allowed slot is 14.
          valueSlot = 5;
          sec = Section::Data;
        } else {
          if (infoLine == kEuclidInfoMax) return PushChartLineError(kEuTooMany, 0, 80, n, line);
          d.texts.back()[size_t(infoLine++)] = Cut(line, 255);
        }
        break;
      case Section::Data: {
        if (IsKeyword(line, "END")) {
          sec = Section::None;
          break;
        }
        // An IDNUM line also closes the item's data, with no END needed. Its number goes to index
        // 14, which is slot 15.
        if (line.rfind("IDNUM", 0) == 0) {
          sec = Section::None;
          int32_t id = 0;
          if (int32_t r = ReadLineField(line, ';', 'I', 2, id, false); r != 0) fail(PassOn(r, kEuIdNumber, ChartLineErrorText(80, n, line)));
          else d.texts.back()[14] = IntStr(id);
          break;
        }
        int32_t c = 0;
        uint8_t kind = 0;
        double v1 = 0, v2 = 0;
        int32_t r = ReadLineField(line, ';', 'I', 1, c, false);
        int field = 1;
        // Must come before ValueText, which indexes the catalogue with c.
        if (r == 0 && (c < 1 || c > kEuclidCatalogueMax)) r = 1010201;
        if (r == 0 && (r = ReadLineField(line, ';', 'B', 2, kind, false)) != 0) field = 2;
        if (r == 0 && (r = ReadLineField(line, ';', 'R', 3, v1, false)) != 0) field = 3;
        // NaN or infinity would slip past the tests for 99 and spread into ratios and averages.
        if (r == 0 && !std::isfinite(v1)) r = 1020101, field = 3;
        if (r == 0 && (r = ReadLineField(line, ';', 'R', 4, v2, false)) != 0) field = 4;
        if (r == 0 && !std::isfinite(v2)) r = 1020101, field = 4;
        if (r != 0) {
          // The id tells which field failed: a bad third field gives 73050400 + 200 = 73050600.
          fail(PassOn(r, kEuValueField + 100 * (field - 1), ChartLineErrorText(80, n, line)));
          sec = Section::None;  // the item's data end here
          break;
        }
        if (!IntPartIs99(v1)) {
          if (valueSlot > 4 + kEuclidValueTextsMax) return PushChartLineError(kEuTooMany, 0, 80, n, line);
          d.texts.back()[size_t(valueSlot++ - 1)] = Cut(ValueText(d, c, kind, v1, v2), 255);
        }
        // Runs even when no text was made for the line, since the two work from different tests
        // for a missing value.
        ApplyValue(d, d.nItems, c, v1, v2, n, line);
        break;
      }
    }
  }
  // Counted once all items are in, per characteristic over all items. The report divides by
  // nItems, so 3 filled cells among 4 items show as 75 %.
  d.coverage.assign(d.chars.size(), 0);
  for (int32_t k = 1; k <= d.NChars(); ++k)
    for (int32_t i = 1; i <= d.nItems; ++i)
      if (!IntPartIs99(d.Cell(k, i))) ++d.coverage[size_t(k - 1)];
  return first;
}

// Expects a new or reset data. When an error is returned, data may hold the items read up to then
// and should not be clustered.
int32_t ReadEuclidData(const std::string &source, EuclidData &data) {
  std::vector<std::string> lines;
  int32_t r = 0;
  if (!ReadLines(source, lines, r)) return PassOn(r, kEuSourceOpen, source);
  if (int32_t p = ParseEuclidLines(lines, data); p != 0) return p;
  // No item to cluster: as empty as a file of 0 bytes, and no work file is written for it.
  if (data.nItems == 0) return PushErr(kEuNoItems, 0, source);
  return 0;
}

// S.LST gets one label "(i)" per item and S.MTX one line "k;i;value" per cell, running through all
// items of characteristic 1 first. Missing cells are written as 99 too, the value RunEuclidEngine
// names to the engine as missing.
int32_t WriteEuclidMatrix(const EuclidData &d, const std::string &source) {
  TextFile f;
  std::string name = EuclidFile(source, "LST");
  if (int32_t r = CreateTextFile(name, f, true); r != 0) return PassOn(r, kEuLstCreate, name);
  for (int32_t i = 1; i <= d.nItems; ++i) WriteTextLine(f, "(" + IntStr(i) + ")");
  // After creation, the result of closing is the only check on the written lines, so it must not
  // be dropped.
  if (int32_t r = CloseFileResult(f); r != 0) return PassOn(r, kEuLstCreate, name);
  name = EuclidFile(source, "MTX");
  if (int32_t r = CreateTextFile(name, f, true); r != 0) return PassOn(r, kEuMtxCreate, name);
  for (int32_t k = 1; k <= d.NChars(); ++k)
    for (int32_t i = 1; i <= d.nItems; ++i)
      WriteTextLine(f, IntStr(k) + ";" + IntStr(i) + ";" + RealStr(d.Cell(k, i), 10, 5, false));
  if (int32_t r = CloseFileResult(f); r != 0) return PassOn(r, kEuMtxCreate, name);
  return 0;
}

// S.MTX must have been written from the same data, because the counts passed here describe its
// contents. The distances come first, as the merge step works from S.DIS.
int32_t RunEuclidEngine(const EuclidData &d, const std::string &source) {
  if (int32_t r = ComputeClusterDistances(EuclidFile(source, "MTX"), d.NChars(), d.nItems, kEuclidMissing, true);
      r != 0)
    return PassOn(r, kEuDistances, "");
  if (int32_t r = MergeClusters(EuclidFile(source, "DIS"), d.nItems); r != 0) return PassOn(r, kEuMerge, "");
  return 0;
}

void WriteEuclidSimilarityTable(const std::string &source, const std::vector<int32_t> &leaf) {
  std::string mds = EuclidFile(source, "MDS");
  TextFile in;
  if (OpenTextFile(mds, in, false, true, 0) != 0) return;
  std::string line, out;
  // Line n of S.MDS gets entry n of leaf, and 0 when the list is shorter. The length limit of npos
  // keeps long matrix lines whole.
  for (size_t n = 0; ReadTextLine(in, line, std::string::npos); ++n)
    Put(out, IntStr(n < leaf.size() ? leaf[n] : 0) + "\t" + line);
  CloseFileQuiet(in);
  WriteWhole(out, EuclidFile(source, "DAT"));
}

void DeleteEuclidWorkFiles(const std::string &source) {
  for (const char *ext : {"LST", "MTX", "DIS", "CLT", "MDS"}) EraseIfThere(EuclidFile(source, ext));
}

// Builds S.ASC in memory, and with renumber also S.RES, then converts S.ASC to RTF. The full form
// adds a head and a value table before the main list. The lambda body returns early on errors,
// while the closing and writing after it run in any case.
int32_t WriteEuclidReport(const EuclidData &d, const EuclidOptions &opt, const std::string &source,
                          std::string *rtfName) {
  const bool full = opt.textFull, renum = opt.renumber;
  const int32_t nItems = d.nItems, nChars = d.NChars();
  std::string asc = EuclidFile(source, "ASC");
  std::string out, res, resName;
  bool resOpen = false;
  auto line = [&](std::string_view s) { Put(out, OemText(s)); };
  auto text = [&](std::string_view s) { out += OemText(s); };
  GroupFile g;
  auto body = [&]() -> int32_t {
    for (const std::string &h : d.header)
      if (!h.empty()) line(h);
    if (full) {
      line("Sourcefile\t:\t" + source + "|01|1");
      line("Data sets\t:\t" + IntStr(nItems) + "|01|1");
      line("Date\t:\t" + TodayText() + "|01|1");
      line("Characteristics\t:\tNo\tDenomination\tData coverage|01|1");
      for (int32_t k = 1; k <= nChars; ++k) {
        const double cover = nItems > 0 ? 100.0 * d.coverage[size_t(k - 1)] / nItems : 0.0;
        line("\t\t" + IntStr(k) + ".\t" + d.chars[size_t(k - 1)].name + "\t[" + RealStr(cover, 5, 2) + " %]|01|1");
      }
    }
    // The two extra places let the 1-based positions 1..512 be used directly as an index.
    std::vector<uint8_t> marked(kEuclidItemsMax + 2, 0);
    {
      std::vector<std::string> sel;
      int32_t r = 0;
      // S.SEL is optional: without it no position is marked. Lines that are not a number from 1 to
      // 512 are passed over.
      if (ReadLines(EuclidFile(source, "SEL"), sel, r, 64))
        for (const std::string &s : sel) {
          int32_t n = 0;
          if (ParseInt(TrimmedCopy(s), n) == 0 && n >= 1 && n <= kEuclidItemsMax) marked[size_t(n)] = 1;
        }
    }
    auto isMarked = [&](int32_t pos) { return pos >= 1 && pos <= kEuclidItemsMax && marked[size_t(pos)]; };
    std::vector<std::string> leaves;
    std::string tmp, tab;
    if (int32_t r = 0; !ReadLeafLines(source, leaves, r, tmp)) return PassOn(r, kEuTmpOpen, tmp);
    const bool useTab = GroupFileUsed(source, tab);
    int32_t start = 0;
    if (useTab) {
      if (int32_t r = g.Open(tab); r != 0) return PassOn(r, kEuTabOpen, tab);
      if (g.Next())
        if (int32_t r = ReadLineField(g.line, ';', 'I', 1, start, false); r != 0) return PassOn(r, kEuGroupStart, g.line);
    }
    if (full) {
      line(" |01|3");
      std::string head = "\t";
      for (int32_t k = 1; k <= nChars; ++k) head += "\t" + IntStr(k);
      line(head + "|01|3");
      int32_t pos = 0;
      for (const std::string &leaf : leaves) {
        int32_t item = 0;
        if (int32_t r = LeafItem(leaf, nItems, kEuLeafItem, item); r != 0) return r;
        ++pos;
        if (g.more && (renum ? pos : item) == start) {
          line(g.line + "|03|6");
          if (g.Next())
            if (int32_t r = ReadLineField(g.line, ';', 'I', 1, start, false); r != 0)
              return PassOn(r, kEuGroupStartNext, g.line);
        }
        std::string l = "\t(" + IntStr(renum ? pos : item) + ")\t";
        for (int32_t k = 1; k <= nChars; ++k) {
          // The test is for exactly 99, so a stored 99.4 is printed as a value and not as a dash.
          const double v = d.Cell(k, item);
          l += (v == kEuclidMissing ? std::string(" -") : RealStr(v, 5, 1)) + "\t";
        }
        line(l + "|01|3");
        if (renum && isMarked(pos)) line(" |01|3");
      }
    }
    // The main list: the group file from its start again.
    struct Group {
      int32_t start = 0, number = 0;
      std::string name, label;
    } grp;
    bool resLines = renum;
    auto readGroup = [&](int32_t startId, int32_t nameId, int32_t labelId) -> int32_t {
      if (int32_t r = ReadLineField(g.line, ';', 'I', 1, grp.start, false); r != 0) return PassOn(r, startId, g.line);
      if (int32_t r = ReadLineField(g.line, ';', 'S', 2, grp.name, false); r != 0) return PassOn(r, nameId, g.line);
      if (int32_t r = ReadLineField(g.line, ';', 'S', 3, grp.label, false); r != 0) return PassOn(r, labelId, g.line);
      // The fourth field is optional. Without it the report goes on, but no further item lines are
      // added to S.RES.
      if (ReadLineField(g.line, ';', 'I', 4, grp.number, false) != 0) resLines = false;
      return 0;
    };
    if (useTab) {
      // The value table may have used up the group lines, so the main list opens the file anew.
      if (int32_t r = g.Open(tab); r != 0) return PassOn(r, kEuTabOpen, tab);
      if (g.Next())
        if (int32_t r = readGroup(kEuGroupStartList, kEuGroupName, kEuGroupLabel); r != 0) return r;
    }
    if (renum) {
      resName = EuclidFile(source, "RES");
      // Set only here, so an error before this point leaves an existing S.RES untouched.
      resOpen = true;
      const std::string h1 = d.header.empty() ? std::string() : d.header[0];
      const size_t open = h1.find('[');
      std::string inner;
      if (open != std::string::npos) {
        const size_t close = h1.find(']', open + 1);
        inner = h1.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1);
      }
      // The first header line is split at its brackets: "Finds [A1]" gives "; RES : Finds " and "P
      // A1". Without "[" the whole line goes to the first part; without "]" the rest of the line
      // goes to the second.
      Put(res, "; RES : " + h1.substr(0, open));
      Put(res, "P " + inner);
    }
    line(" |01|6");
    int32_t pos = 0, current = 0;
    for (const std::string &leaf : leaves) {
      int32_t item = 0;
      if (int32_t r = LeafItem(leaf, nItems, kEuLeafItemList, item); r != 0) return r;
      ++pos;
      // Only the group line read ahead is compared, so group lines must follow the leaf order: one
      // whose item has already gone by holds back all those after it. The number is kept in
      // current before the next line overwrites grp.
      if (g.more && item == grp.start) {
        current = grp.number;
        line(grp.label.empty() ? grp.name + "|06|6" : grp.label + " (" + grp.name + ")|06|6");
        if (g.Next())
          if (int32_t r = readGroup(kEuGroupStartListNext, kEuGroupNameNext, kEuGroupLabelNext); r != 0) return r;
      }
      text("\t(" + IntStr(renum ? pos : item) + ")\t|01");
      if (resOpen && resLines) {
        // A blank line opens the list and follows each marked position: a mark at 4 puts one
        // before position 5.
        if (pos == 1 || isMarked(pos - 1)) Put(res, "");
        Put(res, d.Text(item, 15) + ";" + IntStr(current) + ";" + IntStr(pos));
      }
      // The fourth INFO text is left out here; WriteEuclidChart uses it for the bar.
      text(d.Text(item, 1) + d.Text(item, 2) + d.Text(item, 3));
      int shown = 0;
      for (int s = 5; s <= 4 + kEuclidValueTextsMax; ++s) {
        const std::string &v = d.Text(item, s);
        if (v.empty()) continue;
        // Value texts are set five to a line with tabs between them. Seven texts give a full line
        // of five, then two that the line call after the loop ends. That call also ends the item's
        // line when there are no value texts at all.
        if (shown % 5 != 0) text("\t");
        text(v);
        if (++shown % 5 == 0) line("|05|2");
      }
      line(" |05|2");
      if (renum && isMarked(pos)) line(" |01|6");
    }
    if (!full) {
      line(" |01|3");
      line("Clusterdiagramm |02|1");
    }
    line(" |01|1");
    line(" |01|1");
    return 0;
  };
  int32_t result = body();
  g.Close();
  // The outcome of both writes is taken up only when nothing failed before, so the first error is
  // the one returned.
  if (int32_t r = resOpen ? WriteWhole(res, resName) : 0; r != 0 && result == 0) result = PassOn(r, kEuResCreate, resName);
  if (int32_t r = WriteWhole(out, asc); r != 0 && result == 0) result = PassOn(r, kEuAscCreate, asc);
  if (result != 0) return result;
  const std::string rtf = NameWithoutExt(source) + (full ? "" : "X") + ".RTF";
  if (rtfName) *rtfName = rtf;
  if (int32_t r = ConvertTextFile(asc, rtf, "EXAM14", kConvertRtf, kConvertBackup, nullptr, true, true); r != 0)
    return PassOn(r, kEuConvert, asc);
  // Reached only after a successful conversion, so a failed one leaves S.ASC and S.SEL in place.
  if (opt.deleteTemp) {
    EraseIfThere(asc);
    EraseIfThere(EuclidFile(source, "SEL"));
  }
  return 0;
}

// Writes one line per leaf: the label of its group, its number in quotes and the bar values from
// the item's fourth INFO text. The label in current carries on until the next group starts and is
// empty before the first one.
int32_t WriteEuclidChart(const EuclidData &d, const EuclidOptions &opt, const std::string &source) {
  const std::string chart = EuclidSuffixFile(source, "_Chart.MVQ");
  std::string out;
  Put(out, ";C: " + FileNamePart(chart) + " : Chart aus " + FileNamePart(NameWithoutExt(source)));
  Put(out, ";D: 1,EUCHART.CFG,,0,0,0");
  GroupFile g;
  auto body = [&]() -> int32_t {
    std::vector<std::string> leaves;
    std::string tmp, tab;
    if (int32_t r = 0; !ReadLeafLines(source, leaves, r, tmp)) return PassOn(r, kEuChartTmpOpen, tmp);
    int32_t start = 0;
    std::string label, current;
    auto readGroup = [&](int32_t startId, int32_t labelId) -> int32_t {
      if (int32_t r = ReadLineField(g.line, ';', 'I', 1, start, false); r != 0) return PassOn(r, startId, g.line);
      if (int32_t r = ReadLineField(g.line, ';', 'S', 3, label, false); r != 0) return PassOn(r, labelId, g.line);
      return 0;
    };
    if (GroupFileUsed(source, tab)) {
      if (int32_t r = g.Open(tab); r != 0) return PassOn(r, kEuChartTabOpen, tab);
      if (g.Next())
        if (int32_t r = readGroup(kEuChartGroupStart, kEuChartGroupLabel); r != 0) return r;
    }
    int32_t pos = 0;
    for (const std::string &leaf : leaves) {
      int32_t item = 0;
      if (int32_t r = LeafItem(leaf, d.nItems, kEuChartLeafItem, item); r != 0) return r;
      ++pos;
      if (g.more && item == start) {
        current = label;
        if (g.Next())
          if (int32_t r = readGroup(kEuChartGroupStartNext, kEuChartGroupLabelNext); r != 0) return r;
      }
      // Only blanks are removed; tabs stay, as they separate the fields of the line.
      const std::string values = WithoutBlanks(d.Text(item, 4));
      Put(out, current + "\t'" + IntStr(opt.renumber ? pos : item, 3) + "'\t" +
                             (values.empty() ? std::string("-150\t-145") : values));
    }
    return 0;
  };
  int32_t result = body();
  g.Close();
  if (int32_t r = WriteWhole(out, chart); r != 0 && result == 0) result = PassOn(r, kEuChartCreate, chart);
  return result;
}

namespace {
// "DATA AREA;" text of a group line's second and third field: two ranges "a-b", the
// first up to a comma, then the label; "-" becomes the diagram's range mark "#".
std::string AreaText(const std::string &f2, const std::string &f3) {
  auto dropNonDigits = [](std::string &s) {
    size_t i = 0;
    while (i < s.size() && !std::isdigit(static_cast<unsigned char>(s[i]))) ++i;
    s.erase(0, i);
  };
  std::string t = f2;
  dropNonDigits(t);
  size_t comma = t.find(',');
  std::string out = t.substr(0, comma) + ";";
  t = comma == std::string::npos ? std::string() : t.substr(comma + 1);
  dropNonDigits(t);
  out += t.substr(0, t.find(',')) + ";" + f3;
  for (char &c : out)
    if (c == '-') c = '#';
  return out;
}
}  // namespace

// Writes one area line per group and one point per leaf that has both values, with x and y naming
// applied characteristics by position, not by catalogue number.
int32_t WriteEuclidDiagram(const EuclidData &d, const EuclidOptions &opt, const std::string &source, int x, int y) {
  // Checked before anything is built, because chars and Cell are indexed with x and y unchecked.
  if (x < 1 || x > d.NChars() || y < 1 || y > d.NChars()) return PushErr(kEuDiagramCreate, 0, source);
  const std::string dia = EuclidSuffixFile(source, "_Diagramm.MVQ");
  std::string out;
  Put(out, ";C: " + FileNamePart(dia) + " : Merkmalsdiagramm aus " + source);
  Put(out, ";D: 6,,,0,0,0");
  Put(out, "LABEL HEAD;" + FileNamePart(dia));
  Put(out, "LABEL X;" + Cut(d.chars[size_t(x - 1)].name, 85));
  Put(out, "LABEL Y;" + Cut(d.chars[size_t(y - 1)].name, 85));
  GroupFile g;
  auto body = [&]() -> int32_t {
    std::string tab = EuclidFile(source, "TAB");
    // A group file that cannot be opened is no error here; the diagram just has no areas.
    if (g.Open(tab) == 0) {
      while (g.Next()) {
        std::string f2, f3;
        if (int32_t r = ReadLineField(g.line, ';', 'S', 2, f2, false); r != 0) return PassOn(r, kEuGroupStart, g.line);
        // A second field of exactly "end" stops the areas, and lines after it are not read.
        if (f2 == "end") break;
        if (int32_t r = ReadLineField(g.line, ';', 'S', 3, f3, false); r != 0) return PassOn(r, kEuGroupStart, g.line);
        Put(out, "DATA AREA;" + AreaText(f2, f3));
      }
    }
    std::vector<std::string> leaves;
    std::string tmp;
    if (int32_t r = 0; !ReadLeafLines(source, leaves, r, tmp)) return PassOn(r, kEuDiagramTmpOpen, tmp);
    int32_t pos = 0;
    for (const std::string &leaf : leaves) {
      int32_t item = 0;
      if (int32_t r = LeafItem(leaf, d.nItems, kEuDiagramLeafItem, item); r != 0) return r;
      ++pos;
      const double vx = d.Cell(x, item), vy = d.Cell(y, item);
      if (vx == kEuclidMissing || vy == kEuclidMissing) continue;  // numbering still counts the item
      Put(out, "DATA POINT;" + RealStr(vx, 6, 1) + ";" + RealStr(vy, 6, 1) + ";" +
                             IntStr(opt.renumber ? pos : item));
    }
    return 0;
  };
  int32_t result = body();
  g.Close();
  if (int32_t r = WriteWhole(out, dia); r != 0 && result == 0) result = PassOn(r, kEuDiagramCreate, source);
  return result;
}
