// The cluster engine: value matrix -> distances and similarity table -> merge list, on small
// files whose results are worked out by hand, and against R's hclust (average linkage).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <array>
#include <map>
#include <random>
#include <sstream>
#include <vector>

#include "chartapp/ChartRun.h"
#include "chartapp/ClusterRun.h"
#include "charts/ClusterEngine.h"
#include "common/vx_tmpdir.h"
#include "support/HSstr1.h"
#include "support/HSstr1_test_run.h"
#include "support/hserr2.h"

namespace {

class ClusterEngine : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(CreateErrorStack());
    ClearErrorStack();
    ASSERT_TRUE(dir_.Ok());
    savedDecimal_ = DecimalType;
  }
  void TearDown() override {
    ClearErrorStack();
    DecimalType = savedDecimal_;
  }
  std::string Write(const std::string &name, const std::string &text) {
    std::string p = dir_.Path(name);
    std::ofstream(p, std::ios::binary) << text;
    return p;
  }
  std::string Read(const std::string &name) {
    std::ifstream in(dir_.Path(name), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // The oldest entry on the error stack (the cause).
  static int32_t FirstError(std::string *text = nullptr) {
    int32_t id = 0, passed = 0, io = 0;
    std::string t;
    if (!NextErrorEntry(id, passed, io, t)) return 0;
    if (text) *text = t;
    return id;
  }
  static std::string Matrix(const std::vector<std::vector<double>> &rows) {  // rows: items
    std::string s;
    for (size_t j = 0; j < rows.size(); ++j)
      for (size_t i = 0; i < rows[j].size(); ++i) {
        char buf[80];
        std::snprintf(buf, sizeof buf, "%zu;%zu;%.10g\r\n", i + 1, j + 1, rows[j][i]);
        s += buf;
      }
    return s;
  }
  VxTempDir dir_{"cluster"};
  int32_t savedDecimal_ = 0;
};

TEST_F(ClusterEngine, OneItem) {
  Write("A.MTX", "1;1;4.5\r\n2;1;1\r\n");
  ASSERT_EQ(ComputeClusterDistances(dir_.Path("A.DAT"), 2, 1, 99.0, true), 0);
  EXPECT_EQ(Read("A.DIS"), "");
  EXPECT_EQ(Read("A.MDS"), "   1.00000\r\n");
  ASSERT_EQ(MergeClusters(dir_.Path("A.DIS"), 1), 0);
  EXPECT_EQ(Read("A.CLT"), "");
}

TEST_F(ClusterEngine, MergeTable) {
  struct Case {
    const char *name;
    int n;
    std::string dis;
    int32_t result;
    std::string clt;
  };
  const std::vector<Case> cases = {
      {"average of 3 and 1", 3, "1;2;   5.00000\r\n1;3;   3.00000\r\n2;3;   1.00000\r\n", 0,
       "    1    2   5.00000    1\r\n    1    3   2.00000    1\r\n"},
      {"lines ending in LF, CR and a Ctrl+Z end", 3,
       "1;2;   5.00000\n1;3;   3.00000\r2;3;   1.00000\r\n\x1A" "1;2;junk\r\n", 0,
       "    1    2   5.00000    1\r\n    1    3   2.00000    1\r\n"},
      {"values in other forms", 3, "1;2;5e0\r\n1;3;+3\r\n2;3;1.\r\n", 0,
       "    1    2   5.00000    1\r\n    1    3   2.00000    1\r\n"},
      {"more digits than a quick read takes", 3, "1;2;   00000000000000005.00000\r\n1;3;   3.00000\r\n2;3;   1.00000\r\n",
       0, "    1    2   5.00000    1\r\n    1    3   2.00000    1\r\n"},
      {"ties take the first pair", 4,
       "1;2;2\r\n1;3;4\r\n1;4;1\r\n2;3;1\r\n2;4;4\r\n3;4;1\r\n", 0,
       "    1    3   4.00000    1\r\n    2    4   4.00000    2\r\n    1    2   1.25000    1\r\n"},
      {"all at or below 0", 3, "1;2;0\r\n1;3;-1\r\n2;3;-2.5\r\n", 0, ""},
      // Sums at or below -1 are sums like any other: merged clusters average them in.
      {"a similarity of -1 still counts", 3, "1;2;10\r\n1;3;-1\r\n2;3;5\r\n", 0,
       "    1    2  10.00000    1\r\n    1    3   2.00000    1\r\n"},
      {"a negative sum is added", 3, "1;2;10\r\n1;3;-3\r\n2;3;5\r\n", 0,
       "    1    2  10.00000    1\r\n    1    3   1.00000    1\r\n"},
      {"a comment line", 3, ";x\r\n1;2;5\r\n1;3;3\r\n2;3;1\r\n", kClusterDisFirst, ""},
      {"an empty line", 3, "1;2;5\r\n\r\n1;3;3\r\n2;3;1\r\n", kClusterDisFirst, ""},
      {"item beyond the items", 3, "1;2;5\r\n1;4;3\r\n2;3;1\r\n", kClusterDisSecond, ""},
      {"item with itself", 3, "1;1;5\r\n1;3;3\r\n2;3;1\r\n", kClusterDisSecond, ""},
      {"first item 0", 3, "0;2;5\r\n1;3;3\r\n2;3;1\r\n", kClusterDisFirst, ""},
      {"no similarity", 3, "1;2;x\r\n1;3;3\r\n2;3;1\r\n", kClusterDisValue, ""},
      {"a pair lacking", 3, "1;2;5\r\n2;3;1\r\n", kClusterDisPairMissing, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ClearErrorStack();
    std::remove(dir_.Path("M.CLT").c_str());
    Write("M.DIS", c.dis);
    EXPECT_EQ(MergeClusters(dir_.Path("M.DIS"), c.n), c.result);
    if (c.result == 0) EXPECT_EQ(Read("M.CLT"), c.clt);
    else EXPECT_EQ(FirstError(), c.result);
  }
}

// A similarity written out in full to 1e308 is read, not wrapped on its way in.
TEST_F(ClusterEngine, ThreeHundredDigitsReadAsTheirValue) {
  std::ifstream in(VX_FIXTURES "/fuzz/ClusterEngine/long_digits.txt", std::ios::binary);
  std::stringstream dis;
  dis << in.rdbuf();
  Write("L.DIS", dis.str().substr(1));  // the fuzz seed's first byte picks the reader
  ASSERT_EQ(MergeClusters(dir_.Path("L.DIS"), 4), 0);
  const std::string clt = Read("L.CLT");
  EXPECT_EQ(clt.substr(0, 10), "    1    2");  // the largest similarity merges first
  EXPECT_EQ(std::count(clt.begin(), clt.end(), '\n'), 3);
}

TEST_F(ClusterEngine, DistanceFilesAndFaults) {
  // Two characteristics, three items; characteristic 2 constant, so only 1 counts.
  // z of 1,2,3 = -1,0,1: distances 1, 2, 1 -> Dmax 3.
  Write("B.MTX", "; a comment\r\n\r\n1;1;1\r\n1;2;2\r\n1;3;3\r\n2;1;7\r\n2;2;7\r\n2;3;7\r\n");
  ASSERT_EQ(ComputeClusterDistances(dir_.Path("B.MTX"), 2, 3, 99.0, false), 0);
  EXPECT_EQ(Read("B.DIS"), "1;2;   2.00000\r\n1;3;   1.00000\r\n2;3;   2.00000\r\n");
  EXPECT_EQ(Read("B.MDS"),
            "   3.00000\t   2.00000\t   1.00000\r\n   2.00000\t   3.00000\t   2.00000\r\n"
            "   1.00000\t   2.00000\t   3.00000\r\n");
  DecimalType = 1;
  ASSERT_EQ(ComputeClusterDistances(dir_.Path("B.MTX"), 2, 3, 99.0, false), 0);
  EXPECT_EQ(Read("B.MDS").substr(0, 11), "   3,00000\t");
  EXPECT_EQ(Read("B.DIS").substr(0, 14), "1;2;   2.00000");  // the distance file keeps the point
  ASSERT_EQ(MergeClusters(dir_.Path("B.DIS"), 3), 0);
  EXPECT_EQ(Read("B.CLT"), "    1    2   2.00000    1\r\n    1    3   1.50000    1\r\n");

  struct Case {
    const char *name;
    std::string mtx;
    int chars;
    int32_t result;
    std::string extra;
  };
  const std::vector<Case> cases = {
      {"no known value", "1;1;1\r\n1;2;2\r\n", 2, kClusterNoKnownValue, "2"},
      {"characteristic beyond", "1;1;1\r\n3;2;2\r\n", 2, kClusterMtxChar, "3;2;2"},
      {"item beyond", "1;1;1\r\n1;4;2\r\n", 1, kClusterMtxItem, "1;4;2"},
      {"item 0", "1;0;1\r\n", 1, kClusterMtxItem, "1;0;1"},
      {"no value", "1;1;\r\n", 1, kClusterMtxValue, "1;1;"},
      {"not finite", "1;1;1e999\r\n", 1, kClusterMtxValue, "1;1;1e999"},
      {"too many characteristics", "1;1;1\r\n", kClusterCharsMax + 1, kClusterLimits, "characteristics 4097"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ClearErrorStack();
    Write("C.MTX", c.mtx);
    EXPECT_EQ(ComputeClusterDistances(dir_.Path("C.MTX"), c.chars, 3, 99.0, false), c.result);
    std::string extra;
    EXPECT_EQ(FirstError(&extra), c.result);
    EXPECT_EQ(extra, c.extra);
  }
  ClearErrorStack();
  EXPECT_EQ(ComputeClusterDistances(dir_.Path("NONE.MTX"), 1, 3, 99.0, false), kClusterMtxOpen);
}

TEST_F(ClusterEngine, ValueAtItsMeanIsAValue) {
  // Item 2 sits at the mean (z = 0); it is a value, so items 1 and 3 are not its twins.
  Write("Z.MTX", "1;1;1\r\n1;2;2\r\n1;3;3\r\n");
  ASSERT_EQ(ComputeClusterDistances(dir_.Path("Z.MTX"), 1, 3, 99.0, false), 0);
  EXPECT_EQ(Read("Z.DIS"), "1;2;   2.00000\r\n1;3;   1.00000\r\n2;3;   2.00000\r\n");
  // With 0.0 as the unknown value (the chart run), a raw 0.0 is unknown.
  Write("Y.MTX", "1;1;0\r\n1;2;2\r\n1;3;4\r\n");
  ASSERT_EQ(ComputeClusterDistances(dir_.Path("Y.MTX"), 1, 3, 0.0, false), 0);
  EXPECT_EQ(FirstError(), kClusterNoSharedChar);  // item 1 shares nothing with anyone
}

TEST_F(ClusterEngine, ItemsSharingNothingTakeTheLargestDistance) {
  // Items 1 and 2 know different characteristics; they must not merge first.
  Write("S.MTX",
        "1;1;1\r\n2;2;5\r\n1;3;2\r\n2;3;6\r\n1;4;9\r\n2;4;1\r\n1;5;1.5\r\n2;5;5.5\r\n");
  ASSERT_EQ(ComputeClusterDistances(dir_.Path("S.MTX"), 2, 5, 99.0, false), 0);
  std::string extra;
  EXPECT_EQ(FirstError(&extra), kClusterNoSharedChar);
  EXPECT_EQ(extra, "1;2");
  std::istringstream dis(Read("S.DIS"));
  std::string first;
  std::getline(dis, first);
  EXPECT_EQ(first, "1;2;   1.00000\r");  // Dmax - largest = 1, the least similar
  ClearErrorStack();
  ASSERT_EQ(MergeClusters(dir_.Path("S.DIS"), 5), 0);
  EXPECT_NE(Read("S.CLT").substr(0, 10), "    1    2");
}

TEST_F(ClusterEngine, ChartRunWritesTheWorkFiles) {
  auto saved = ClusterRunHook;
  InstallClusterRun();
  EXPECT_EQ(ClusterRunHook, &RunClusterOnChartFile);
  ClusterRunHook = saved;
  std::string m = ";D:12\r\n";
  for (int j = 1; j <= 55; ++j)
    for (int i = 1; i <= 54; ++i) m += IntStr(i) + ";" + IntStr(j) + ";" + IntStr(1 + (i * 7 + j * 13) % 17) + "\r\n";
  Write("X.MVQ", m);
  ASSERT_EQ(RunClusterOnChartFile(dir_.Path("X.MVQ")), 0);
  std::istringstream clt(Read("X.CLT"));
  int lines = 0;
  for (std::string l; std::getline(clt, l);) ++lines;
  EXPECT_EQ(lines, 54);
  EXPECT_FALSE(Read("X.MDS").empty());
}

// A distance file or table that cannot be written is refused with its own id; the other
// file is closed, not left open.
TEST_F(ClusterEngine, UnwritableOutputs) {
  const std::string mtx = Write("W.MTX", "1;1;1\r\n1;2;2\r\n1;3;4\r\n");
  for (const char *blocked : {"W.DIS", "W.MDS"}) {
    SCOPED_TRACE(blocked);
    ClearErrorStack();
    std::filesystem::remove_all(dir_.Path("W.DIS"));
    std::filesystem::remove_all(dir_.Path("W.MDS"));
    std::filesystem::create_directory(dir_.Path(blocked));  // a folder of that name
    EXPECT_EQ(ComputeClusterDistances(mtx, 1, 3, 99.0, false),
              std::string(blocked) == "W.DIS" ? kClusterDisCreate : kClusterMdsCreate);
  }
  std::filesystem::remove_all(dir_.Path("W.MDS"));
  ClearErrorStack();
  ASSERT_EQ(ComputeClusterDistances(mtx, 1, 3, 99.0, false), 0);
  // z = (x - 7/3) / 1.52753: distances 0.65465, 1.96396, 1.30931 from Dmax 2.96396.
  EXPECT_EQ(Read("W.DIS"), "1;2;   2.30931\r\n1;3;   1.00000\r\n2;3;   1.65465\r\n");
}

// The work files' number text is printf's and RealStr's, halfway cases included.
TEST(ClusterValueText, AgreesWithPrintfAndRealStr) {
  std::mt19937_64 rng(205);
  std::vector<double> values = {0.0, -0.0, 1.0, 1.000005, 2.000015, 0.000005, 0.0000049999999, 99.0, 123456.789015,
                                1e11 + 0.000005, 1e12, 1e15, -3.25, 0.1 + 0.2, 4.999995, 7.0000050000001};
  std::uniform_real_distribution<double> wide(0, 1e6), narrow(0, 20);
  for (int i = 0; i < 200000; ++i) {
    values.push_back(wide(rng));
    values.push_back(narrow(rng));
    values.push_back(std::round(narrow(rng) * 2e5) / 2e5);  // on or near a halfway point
  }
  char buf[512];
  for (double v : values) {
    std::snprintf(buf, sizeof buf, "%10.5f", v == 0.0 ? 0.0 : v);
    ASSERT_EQ(ClusterValueText(v, false), buf) << v;
    ASSERT_EQ(ClusterValueText(v, true), RealStr(v, 10, 5, true)) << v;
  }
}

TEST_F(ClusterEngine, QuickSearchWritesTheFullScansMergeList) {
  struct Case {
    int n;
    int levels;  // few distinct similarities: many ties
    unsigned seed;
  };
  for (const Case &c : std::vector<Case>{{300, 4, 1}, {300, 50, 2}, {120, 3, 3}, {60, 1000000, 4}}) {
    SCOPED_TRACE(c.n * 1000 + c.levels);
    std::mt19937 rng(c.seed);
    std::string dis;
    for (int a = 1; a < c.n; ++a)
      for (int b = a + 1; b <= c.n; ++b)
        dis += IntStr(a) + ";" + IntStr(b) + ";" + IntStr(static_cast<int>(rng() % static_cast<unsigned>(c.levels)) - 1) + "\r\n";
    Write("Q.DIS", dis);
    ASSERT_EQ(MergeClusters(dir_.Path("Q.DIS"), c.n, true), 0);
    const std::string scanned = Read("Q.CLT");
    ASSERT_EQ(MergeClusters(dir_.Path("Q.DIS"), c.n), 0);
    EXPECT_EQ(Read("Q.CLT"), scanned);
    EXPECT_GT(scanned.size(), 0u);
  }
}

// Small sizes round the four lanes of a row's search and the look-ahead of the merge (16 live
// clusters), with ties and levels at or below 0: the quick search writes the full scan's list.
TEST_F(ClusterEngine, QuickSearchAgreesRoundLanesAndLookAhead) {
  struct Levels {
    int count, lowest;  // similarities lowest .. lowest + count - 1
  };
  for (int n : {2, 3, 4, 5, 6, 7, 8, 9, 15, 16, 17, 18, 19, 20, 31, 32, 33, 34, 35, 50})
    for (const Levels &l : std::vector<Levels>{{2, -1}, {2, 0}, {3, 0}, {3, -1}, {5, 0}, {1000000, -1}}) {
      SCOPED_TRACE(IntStr(n) + " items, " + IntStr(l.count) + " levels from " + IntStr(l.lowest));
      std::mt19937 rng(static_cast<unsigned>(n * 31 + l.count + l.lowest));
      std::string dis;
      for (int a = 1; a < n; ++a)
        for (int b = a + 1; b <= n; ++b)
          dis += IntStr(a) + ";" + IntStr(b) + ";" + IntStr(static_cast<int>(rng() % static_cast<unsigned>(l.count)) + l.lowest) + "\r\n";
      Write("L.DIS", dis);
      ASSERT_EQ(MergeClusters(dir_.Path("L.DIS"), n, true), 0);
      const std::string scanned = Read("L.CLT");
      ASSERT_EQ(MergeClusters(dir_.Path("L.DIS"), n), 0);
      EXPECT_EQ(Read("L.CLT"), scanned);
      // Only -1 and 0: nothing lies above 0, so nothing merges.
      if (l.count == 2 && l.lowest == -1) {
        EXPECT_EQ(scanned, "");
      }
      if (l.count == 1000000) {
        EXPECT_EQ(std::count(scanned.begin(), scanned.end(), '\n'), n - 1);
      }
    }
}

// The engine's own distance file is read in parts side by side; any other file line by line.
// Both give the same merge list, and a fault anywhere is reported as the line reader reports it.
TEST_F(ClusterEngine, DistanceFileReadInPartsOrLineByLine) {
  constexpr int n = 480;  // over 2 MB of distances: two parts and more
  std::mt19937 rng(5);
  std::normal_distribution<double> noise(0, 1);
  std::vector<std::vector<double>> x(n, std::vector<double>(6));
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < 6; ++i) x[static_cast<size_t>(j)][static_cast<size_t>(i)] = (j % 9) * (i % 3) + noise(rng);
  Write("E.MTX", Matrix(x));
  ASSERT_EQ(ComputeClusterDistances(dir_.Path("E.MTX"), 6, n, 1e300, false), 0);
  const std::string dis = Read("E.DIS");
  ASSERT_GT(dis.size(), 2u << 20);
  ASSERT_EQ(MergeClusters(dir_.Path("E.DIS"), n), 0);
  const std::string merged = Read("E.CLT");
  ASSERT_EQ(std::count(merged.begin(), merged.end(), '\n'), n - 1);
  std::vector<std::string> lines;
  for (size_t at = 0; at < dis.size();) {
    const size_t end = dis.find("\r\n", at);
    lines.push_back(dis.substr(at, end - at));
    at = end + 2;
  }
  auto join = [](const std::vector<std::string> &ls, const char *eol) {
    std::string t;
    for (const std::string &l : ls) t += l + eol;
    return t;
  };
  // The same pairs backwards, some written b;a, with LF ends and a pair given twice (the later counts).
  std::vector<std::string> back(lines.rbegin(), lines.rend());
  for (size_t k = 0; k < back.size(); k += 3) {
    const size_t s1 = back[k].find(';'), s2 = back[k].find(';', s1 + 1);
    back[k] = back[k].substr(s1 + 1, s2 - s1 - 1) + ";" + back[k].substr(0, s1) + back[k].substr(s2);
  }
  back.insert(back.begin(), "1;2;   0.00000");
  Write("F.DIS", join(back, "\n"));
  ASSERT_EQ(MergeClusters(dir_.Path("F.DIS"), n), 0);
  EXPECT_EQ(Read("F.CLT"), merged);
  // The engine's file without its last line's end is still read whole.
  Write("G.DIS", dis.substr(0, dis.size() - 2));
  ASSERT_EQ(MergeClusters(dir_.Path("G.DIS"), n), 0);
  EXPECT_EQ(Read("G.CLT"), merged);

  struct Case {
    const char *what;
    std::vector<std::string> lines;
    int32_t result;
    std::string extra;
  };
  std::vector<std::string> missing = lines, bad = lines, empty = lines, early = lines;
  const std::string gone = lines[lines.size() / 2];
  missing.erase(missing.begin() + static_cast<long>(lines.size() / 2));
  bad[lines.size() - 5] = "479;x;   1.00000";
  empty.insert(empty.begin() + static_cast<long>(lines.size() / 3), "");
  early.back() = "1;3;   1.00000";
  for (const Case &c : std::vector<Case>{
           {"a pair missing", missing, kClusterDisPairMissing, gone.substr(0, gone.find(';', gone.find(';') + 1))},
           {"a bad line near the end", bad, kClusterDisSecond, "479;x;   1.00000"},
           {"an empty line", empty, kClusterDisFirst, ""},
           {"a pair again instead of the last", early, kClusterDisPairMissing, IntStr(n - 1) + ";" + IntStr(n)},
       }) {
    SCOPED_TRACE(c.what);
    ClearErrorStack();
    Write("H.DIS", join(c.lines, "\r\n"));
    EXPECT_EQ(MergeClusters(dir_.Path("H.DIS"), n), c.result);
    std::string extra;
    EXPECT_EQ(FirstError(&extra), c.result);
    EXPECT_EQ(extra.substr(0, c.extra.size()), c.extra);
  }
}

// A file in the engine's order whose numbers are written in other forms (no blanks, leading
// zeros, more or fewer decimals, long whole parts, an exponent, LF ends) holds the same values:
// it gives the engine's merge list, whichever reader takes each line.
TEST_F(ClusterEngine, DistanceFileNumbersInOtherForms) {
  constexpr int n = 400;  // over 1 MB: read in parts
  std::mt19937 rng(7);
  std::normal_distribution<double> noise(0, 1);
  std::vector<std::vector<double>> x(n, std::vector<double>(5));
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < 5; ++i) x[static_cast<size_t>(j)][static_cast<size_t>(i)] = (j % 6) * (i % 4) + noise(rng);
  Write("N.MTX", Matrix(x));
  ASSERT_EQ(ComputeClusterDistances(dir_.Path("N.MTX"), 5, n, 1e300, false), 0);
  ASSERT_EQ(MergeClusters(dir_.Path("N.DIS"), n), 0);
  const std::string merged = Read("N.CLT");
  const std::string dis = Read("N.DIS");
  // Each line's pair and value written again in one of these forms, in turn.
  auto form = [](int k, int a, int b, const std::string &value) -> std::string {
    const double v = std::stod(value);
    const std::string plain = value.substr(value.find_first_not_of(' '));
    const std::string pair = IntStr(a) + ";" + IntStr(b) + ";";
    char buf[80];
    switch (k % 9) {
      case 0: return pair + value + "\r\n";                      // the engine's own
      case 1: return pair + plain + "\n";                         // no blanks, LF
      case 2: return "000" + IntStr(a) + ";0" + IntStr(b) + ";" + value + "\r\n";
      case 3: return "0000000" + IntStr(a) + ";" + IntStr(b) + ";" + value + "\r\n";  // 8 digits and more
      case 4: return pair + "00000000" + plain + "\r\n";          // a long whole part
      case 5: return pair + plain + "000\r\n";                    // more decimals
      case 6: std::snprintf(buf, sizeof buf, "%.17e", v); return pair + buf + "\r\n";
      case 7: return pair + "        " + plain + "\r\n";
      default: return pair + "  " + (v == std::floor(v) ? IntStr(static_cast<int>(v)) : plain) + "\r\n";
    }
  };
  std::string other;
  int k = 0;
  for (size_t at = 0; at < dis.size(); ++k) {
    const size_t end = dis.find("\r\n", at);
    const std::string line = dis.substr(at, end - at);
    at = end + 2;
    const size_t s1 = line.find(';'), s2 = line.find(';', s1 + 1);
    other += form(k, std::stoi(line.substr(0, s1)), std::stoi(line.substr(s1 + 1, s2 - s1 - 1)), line.substr(s2 + 1));
  }
  ASSERT_GT(other.size(), 1u << 20);
  Write("O.DIS", other);
  ASSERT_EQ(MergeClusters(dir_.Path("O.DIS"), n), 0);
  EXPECT_EQ(Read("O.CLT"), merged);
}

// The engine's own lines are read by their bytes, in parts side by side and in pieces of a
// megabyte: files round those sizes, on 1, 2, 3 and 8 threads, give the merge list of the
// same values read line by line (LF ends). The values mix the engine's form with wider,
// negative and unpadded ones; the items pass 10, 100 and 1000, so the pair's text grows.
TEST_F(ClusterEngine, DistanceFileReadRoundPartAndPieceSizes) {
  struct Size {
    int n;
    int wideEvery;  // every so many lines a value outside "dddd.ddddd", 0: none
  };
  // 329/330 items round 1 MB; 331/332 round the first piece read (1 MB and 8 KB); 463/464
  // round 2 MB (two parts from there), 566/567 round 3 MB (three); 922 over 8 MB (eight).
  for (const Size &z : std::vector<Size>{{2, 0}, {12, 3}, {101, 0}, {329, 0}, {330, 7}, {331, 0}, {332, 0},
                                         {463, 0}, {464, 11}, {566, 0}, {567, 0}, {922, 0}, {1002, 5}}) {
    std::mt19937 rng(static_cast<unsigned>(z.n));
    std::uniform_int_distribution<int> level(0, 99999999);
    std::string crlf, lf;
    int k = 0;
    for (int a = 1; a < z.n; ++a)
      for (int b = a + 1; b <= z.n; ++b, ++k) {
        double v = level(rng) / 1e5;
        if (z.wideEvery && k % z.wideEvery == 0) v = k % 2 ? v * 37 + 10000 : -v;
        std::string value = ClusterValueText(v, false);
        if (z.wideEvery && k % (z.wideEvery * 3) == 1) value = value.substr(value.find_first_not_of(' '));
        const std::string pair = IntStr(a) + ";" + IntStr(b) + ";" + value;
        crlf += pair + "\r\n";
        lf += pair + "\n";
      }
    Write("L.DIS", lf);
    SetClusterThreads(1);
    ASSERT_EQ(MergeClusters(dir_.Path("L.DIS"), z.n), 0);
    const std::string want = Read("L.CLT");
    ASSERT_FALSE(want.empty());
    Write("C.DIS", crlf);
    for (int threads : {1, 2, 3, 8}) {
      SCOPED_TRACE(IntStr(z.n) + " items, " + IntStr(static_cast<int>(crlf.size())) + " bytes, threads " + IntStr(threads));
      SetClusterThreads(threads);
      ClusterMergeTimes times;
      std::remove(dir_.Path("C.CLT").c_str());
      ASSERT_EQ(MergeClusters(dir_.Path("C.DIS"), z.n, false, &times), 0);
      EXPECT_EQ(times.threads, threads);
      EXPECT_EQ(Read("C.CLT"), want);
    }
    // A line broken anywhere is still found, whichever part it falls in.
    std::string broken = crlf;
    broken[broken.size() * 2 / 3] = 'x';
    Write("B.DIS", broken);
    for (int threads : {1, 3}) {
      SetClusterThreads(threads);
      ClearErrorStack();
      EXPECT_NE(MergeClusters(dir_.Path("B.DIS"), z.n), 0);
    }
  }
  SetClusterThreads(0);
}

// Where the pair's text gains a digit (b passes 10, 100 and 1000) or a row ends, a pair given
// again in place of the next is a missing pair, never read as the next one; two pairs swapped
// there are both read. On one thread and on eight.
TEST_F(ClusterEngine, DistanceFilePairAgainOrSwappedWhereItsTextGrows) {
  struct Size {
    int n;
    std::vector<std::pair<int, int>> places;  // the pair given again or swapped with the one before
    std::vector<int> threads;
  };
  for (const Size &z : std::vector<Size>{
           {120, {{1, 10}, {1, 11}, {8, 100}, {8, 101}, {4, 5}, {97, 100}, {118, 119}, {119, 120}}, {1, 8}},
           {1000, {{3, 1000}}, {8}}}) {
    std::mt19937 rng(static_cast<unsigned>(z.n));
    std::uniform_int_distribution<int> level(0, 99999999);
    std::vector<std::string> lines;
    std::map<std::pair<int, int>, size_t> at;
    for (int a = 1; a < z.n; ++a)
      for (int b = a + 1; b <= z.n; ++b) {
        at[{a, b}] = lines.size();
        lines.push_back(IntStr(a) + ";" + IntStr(b) + ";" + ClusterValueText(level(rng) / 1e5, false));
      }
    auto join = [](const std::vector<std::string> &ls) {
      std::string t;
      for (const std::string &l : ls) t += l + "\r\n";
      return t;
    };
    Write("W.DIS", join(lines));
    SetClusterThreads(1);
    ASSERT_EQ(MergeClusters(dir_.Path("W.DIS"), z.n), 0);
    const std::string want = Read("W.CLT");
    ASSERT_EQ(std::count(want.begin(), want.end(), '\n'), z.n - 1);
    for (const auto &place : z.places)
      for (int threads : z.threads) {
        const size_t k = at.at(place);
        const std::string name = IntStr(place.first) + ";" + IntStr(place.second);
        SCOPED_TRACE(IntStr(z.n) + " items, " + name + ", threads " + IntStr(threads));
        SetClusterThreads(threads);
        std::vector<std::string> again = lines;
        again[k] = again[k - 1];
        Write("A.DIS", join(again));
        ClearErrorStack();
        EXPECT_EQ(MergeClusters(dir_.Path("A.DIS"), z.n), kClusterDisPairMissing);
        std::string extra;
        EXPECT_EQ(FirstError(&extra), kClusterDisPairMissing);
        EXPECT_EQ(extra, name);
        std::vector<std::string> swapped = lines;
        std::swap(swapped[k - 1], swapped[k]);
        Write("S.DIS", join(swapped));
        std::remove(dir_.Path("S.CLT").c_str());
        ASSERT_EQ(MergeClusters(dir_.Path("S.DIS"), z.n), 0);
        EXPECT_EQ(Read("S.CLT"), want);
      }
  }
  SetClusterThreads(0);
}

// The heap of rows picks the pairs that a scan of every pair picks, on the engine's files.
TEST_F(ClusterEngine, QuickSearchAgreesOnEngineFiles) {
  for (unsigned seed : {1u, 2u, 3u}) {
    SCOPED_TRACE(seed);
    constexpr int n = 260;
    std::mt19937 rng(seed);
    std::normal_distribution<double> noise(0, seed);
    std::vector<std::vector<double>> x(n, std::vector<double>(4));
    for (int j = 0; j < n; ++j)
      for (int i = 0; i < 4; ++i) x[static_cast<size_t>(j)][static_cast<size_t>(i)] = (j % 5) * i + noise(rng);
    Write("Q.MTX", Matrix(x));
    ASSERT_EQ(ComputeClusterDistances(dir_.Path("Q.MTX"), 4, n, 1e300, false), 0);
    ASSERT_EQ(MergeClusters(dir_.Path("Q.DIS"), n, true), 0);
    const std::string scanned = Read("Q.CLT");
    ASSERT_EQ(MergeClusters(dir_.Path("Q.DIS"), n), 0);
    EXPECT_EQ(Read("Q.CLT"), scanned);
  }
}

// R's hclust on the same standardised data: the same merges (R names a cluster by its merge
// step, the list by its lower item) and levels Dmax - height; the table Dmax - distance.
TEST_F(ClusterEngine, AgreesWithHclust) {
  const std::vector<std::vector<double>> x = {
      {1.0, 2.0, 3.1}, {1.3, 2.2, 2.9}, {5.0, 7.1, 0.4}, {5.5, 6.6, 0.9}, {9.1, 1.2, 4.4},
      {8.2, 1.9, 4.0}, {3.3, 4.7, 8.8}, {2.6, 5.4, 7.3}, {7.7, 3.5, 2.2}, {0.4, 9.8, 5.6}};
  Write("R.MTX", Matrix(x));
  ASSERT_EQ(ComputeClusterDistances(dir_.Path("R.MTX"), 3, 10, 99.0, false), 0);
  ASSERT_EQ(MergeClusters(dir_.Path("R.DIS"), 10), 0);
  std::string rows;
  for (const auto &r : x) {
    for (size_t i = 0; i < r.size(); ++i) rows += (rows.empty() ? "" : ",") + std::to_string(r[i]);
  }
  const std::string script = Write("h.R",
      "x <- matrix(c(" + rows + "), ncol = 3, byrow = TRUE)\n"
      "d <- dist(scale(x)); h <- hclust(d, 'average')\n"
      "for (i in seq_len(nrow(x) - 1)) cat('M', h$merge[i, 1], h$merge[i, 2], sprintf('%.8f', h$height[i]), '\\n')\n"
      "m <- as.matrix(d); cat('D', sprintf('%.8f', max(d)), '\\n')\n"
      "for (r in seq_len(nrow(x))) cat('T', sprintf('%.8f', m[r, ]), '\\n')\n");
  std::string out;
  ASSERT_EQ(RunProgram({"/usr/bin/Rscript", "--vanilla", script}, out), 0) << out;
  std::istringstream in(out);
  std::vector<std::array<double, 3>> merges;
  std::vector<std::vector<double>> table;
  double dmax = 0;
  for (std::string tag; in >> tag;) {
    if (tag == "M") {
      double a, b, h;
      in >> a >> b >> h;
      merges.push_back({a, b, h});
    } else if (tag == "D") {
      in >> dmax;
      dmax += 1;
    } else if (tag == "T") {
      std::vector<double> row(10);
      for (double &v : row) in >> v;
      table.push_back(row);
    }
  }
  ASSERT_EQ(merges.size(), 9u);
  std::vector<int> name(10);
  std::istringstream clt(Read("R.CLT"));
  for (size_t i = 0; i < merges.size(); ++i) {
    auto nameOf = [&](double m) { return m < 0 ? static_cast<int>(-m) : name[static_cast<size_t>(m)]; };
    int a = nameOf(merges[i][0]), b = nameOf(merges[i][1]);
    if (a > b) std::swap(a, b);
    name[i + 1] = a;
    std::string l;
    ASSERT_TRUE(std::getline(clt, l));
    SCOPED_TRACE(l);
    EXPECT_EQ(std::stoi(l.substr(0, 5)), a);
    EXPECT_EQ(std::stoi(l.substr(5, 5)), b);
    EXPECT_NEAR(std::stod(l.substr(10, 10)), dmax - merges[i][2], 1e-5);
  }
  std::istringstream mds(Read("R.MDS"));
  for (int r = 0; r < 10; ++r) {
    std::string l;
    ASSERT_TRUE(std::getline(mds, l));
    std::istringstream cells(l);
    for (int c = 0; c < 10; ++c) {
      double v;
      cells >> v;
      EXPECT_NEAR(v, dmax - table[static_cast<size_t>(r)][static_cast<size_t>(c)], 1e-5);
    }
  }
}

}  // namespace
