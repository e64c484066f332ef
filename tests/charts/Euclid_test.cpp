// The Euclidean analysis without its window: the characteristic file read into the value
// matrix, a whole run through the cluster engine and the dendrogram's layout, the report
// (read back by LibreOffice), the bar chart file and the point diagram file, each read by
// the chart's own reader.
#include "charts/PEuclid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "charts/PChart3b.h"
#include "charts/PDendro2.h"
#include "charts/PDia2.h"
#include "common/vx_file_text.h"
#include "common/vx_tmpdir.h"
#include "support/HSstr1.h"
#include "support/HSstr1_test_run.h"
#include "support/hserr2.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string> Lines(const std::string &text) {
  std::vector<std::string> out;
  std::stringstream s(text);
  for (std::string l; std::getline(s, l);) {
    if (!l.empty() && l.back() == '\r') l.pop_back();
    out.push_back(l);
  }
  return out;
}

std::string Crlf(const std::string &text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

std::vector<std::string> StackIds() {
  std::vector<std::string> ids;
  int32_t id = 0, passed = 0, io = 0;
  std::string text;
  while (NextErrorEntry(id, passed, io, text)) ids.push_back(IntStr(id) + "/" + IntStr(passed));
  return ids;
}

const char kCatalogue[] = "CHARS\n01\tLength\n02\tWidth\n03\tSpines\n";

// Catalogue 1..12 with 12 "Leaf length", and the applied entries given.
EuclidData Read(const std::string &applied, const std::string &data, int32_t *result = nullptr) {
  std::string text = "CHARS\n";
  for (int i = 1; i <= 11; ++i) text += "c" + IntStr(i) + "\tName " + IntStr(i) + "\n";
  text += "12\tLeaf length\nEND\nAPPLIED\n" + applied + "\n" + data;
  EuclidData d;
  const int32_t r = ParseEuclidLines(Lines(text), d);
  if (result) *result = r;
  return d;
}

class Euclid : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(CreateErrorStack());
    ClearErrorStack();
    ASSERT_TRUE(dir_.Ok());
    savedProgramDir_ = ProgramDir;
    // Started outside the program's folder: the report's conversion table, which ships beside
    // the programs, is found there all the same.
    ProgramDir = Path("start");
    fs::create_directories(ProgramDir);
  }
  void TearDown() override {
    ClearErrorStack();
    ProgramDir = savedProgramDir_;
  }
  std::string Path(const std::string &n) const { return dir_.Path(n); }
  std::string Write(const std::string &name, const std::string &text) {
    VxWriteFile(Path(name), Crlf(text));
    return Path(name);
  }
  // Six items in two clear groups; item E has no width and a ratio over 0.
  std::string Source() {
    return Write("S.MVQ",
                 ";C: S.MVQ : taxa\n;D: 80,E.CFG,,0,0,0\nHEADER\nNumerical taxonomy [Test taxa]|01|1\nEND\n"
                 "CHARS\n01\tLength\n02\tWidth\n03\tSpines\nEND\nAPPLIED\n1V,1B,1D,2D,3R,\n"
                 "INFO\nAlpha |01|2\nNorth|05|2\n\n-130\t-140\nDATA\n1;4;3.5;7.2\n2;4;1.0;99\n3;4;6;3\nIDNUM;101\n"
                 "INFO\nBeta |01|2\nNorth|05|2\n\n-131\t-141\nDATA\n1;4;3.6;7.0\n2;4;1.2;99\n3;4;6;2.9\nIDNUM;102\n"
                 "INFO\nGamma |01|2\nSouth|05|2\n\n-132\t-142\nDATA\n1;4;9.0;12.0\n2;4;3.0;99\n3;4;2;1\nIDNUM;103\n"
                 "INFO\nDelta |01|2\nSouth|05|2\n\n\nDATA\n1;4;9.2;12.5\n2;4;3.1;99\n3;4;2.1;1\nIDNUM;104\n"
                 "INFO\nEpsilon |01|2\nNorth|05|2\n\n-134\t-144\nDATA\n1;4;3.4;7.1\n3;4;6;0\nIDNUM;105\n"
                 "INFO\nZeta |01|2\nSouth|05|2\n\n-135 \t -145\nDATA\n1;4;9.1;12.2\n2;4;2.9;99\n3;4;2;1.05\nIDNUM;106\n");
  }
  // The cluster run as the window makes it, the dendrogram's layout standing in for its window.
  void Cluster(EuclidData &d, const std::string &src) {
    ASSERT_EQ(ReadEuclidData(src, d), 0);
    ClearErrorStack();  // the ratio's warning
    ASSERT_EQ(WriteEuclidMatrix(d, src), 0);
    ASSERT_EQ(RunEuclidEngine(d, src), 0);
    leaf_.assign(kEuclidLeafBlock, 0);
    DendrogramModel m;
    m.mergeListName = EuclidFile(src, "CLT");
    m.leafOrder = leaf_.data();
    ASSERT_EQ(m.ReadMergeList(m.mergeListName), 0);
    ASSERT_EQ(m.BuildLayout(), 0);
    order_.clear();
    for (const std::string &l : Lines(VxReadFile(EuclidFile(src, "TMP"))))
      if (!l.empty() && l[0] == 'N') order_.push_back(std::stoi(l.substr(2)));
    ASSERT_EQ(order_.size(), 6u);
  }
  VxTempDir dir_{"euclid"};
  std::string savedProgramDir_;
  std::vector<int32_t> leaf_;
  std::vector<int> order_;  // item numbers in leaf order
};

// ---- reading

struct ValueCase {
  const char *line;
  double v, b, d;
  const char *text;  // value text of the item ("" none)
};

TEST(EuclidRead, ValueLinesFormCellsAndTexts) {
  const ValueCase cases[] = {
      {"12;4;3.5;7.2", 3.5, 7.2, 5.35, "12 : 3.5 - 7.2 mm"},
      {"12;4;3.5;99", 3.5, 3.5, 3.5, "12 : 3.5 mm"},  // no maximum: the minimum stands for both
      {"12;4;99;7.2", 99, 7.2, 99, ""},               // no minimum: the average stays missing
      {"12;4;10.5;12", 10.5, 12, 11.25, "12 : 10.5 - 12.0 mm"},
      {"12;5;0.5;99", 0.5, 0.5, 0.5, "12 : 0.5 \xE6m"},
      {"12;3;7;9", 7, 9, 8, "12 : 7 - 9"},
      {"12;3;7.9;99", 7.9, 7.9, 7.9, "12 : 7"},
      {"12;2;3.5;4", 3.5, 4, 3.75, "12 (n/mm) : 3.5 / 4"},
      {"12;1;1;99", 1, 1, 1, "12 (T/F) : 1.0"},
      {"12;7;2;4", 2, 4, 3, "12"},
      {"5;4;2;4", 99, 99, 99, "c5 : 2.0 - 4.0 mm"},  // not applied: a text, no cell
  };
  for (const ValueCase &c : cases) {
    int32_t r = -1;
    EuclidData d = Read("12V,12B,12D,", std::string("INFO\nx\nDATA\n") + c.line + "\nEND\n", &r);
    SCOPED_TRACE(c.line);
    ASSERT_EQ(r, 0);
    ASSERT_EQ(d.nItems, 1);
    EXPECT_DOUBLE_EQ(d.Cell(1, 1), c.v);
    EXPECT_DOUBLE_EQ(d.Cell(2, 1), c.b);
    EXPECT_DOUBLE_EQ(d.Cell(3, 1), c.d);
    EXPECT_EQ(d.Text(1, 5), c.text);
  }
  EuclidData d = Read("12V,12B,12D,", "");
  ASSERT_EQ(d.NChars(), 3);
  EXPECT_EQ(d.chars[0].name, "Leaf length (min value)");
  EXPECT_EQ(d.chars[1].name, "Leaf length (max value)");
  EXPECT_EQ(d.chars[2].name, "Leaf length (average)");
}

TEST(EuclidRead, RatioAndItsZeroDivisor) {
  ASSERT_TRUE(CreateErrorStack());
  ClearErrorStack();
  int32_t r = -1;
  EuclidData d = Read("12R,3X,", "INFO\na\nDATA\n12;4;6;3\nEND\nINFO\nb\nDATA\n12;4;6;0\nEND\nINFO\nc\nDATA\n12;4;6;99\nEND\n", &r);
  EXPECT_EQ(r, 0);
  EXPECT_EQ(d.chars[0].name, "Leaf length");
  EXPECT_EQ(d.chars[1].name, "");  // another letter: no name
  EXPECT_DOUBLE_EQ(d.Cell(1, 1), 2.0);
  EXPECT_EQ(d.Cell(1, 2), 99.0);  // a warning, the cell stays missing
  EXPECT_EQ(d.Cell(1, 3), 99.0);
  EXPECT_EQ(StackIds(), (std::vector<std::string>{"73050804/0"}));
  EXPECT_EQ(d.coverage, (std::vector<int32_t>{1, 0}));
}

TEST(EuclidRead, SectionsItemsAndIdentification) {
  EuclidData d;
  ASSERT_EQ(ParseEuclidLines(Lines(";comment\n\nheader\n Title|01|1\nline two\nend\nCHARS\n01\tLength of the longest leaf blade in the whole sample set of the study\nNOTAB\nEND\n"
                                   "Applied\n1D,2V,1V,\ninfo\nA\nB\nC\nD\nData\n1;4;2;4\nIDNUM;77\nINFO\nDATA\n2;4;5;99\nend\n"),
                             d),
            0);
  EXPECT_EQ(d.header, (std::vector<std::string>{" Title|01|1", "line two"}));
  EXPECT_EQ(d.catalogue[0].code, "01");
  EXPECT_EQ(d.catalogue[0].name.size(), 58u);
  EXPECT_EQ(d.catalogue[1].code, "NOTAB");
  EXPECT_EQ(d.nItems, 2);
  EXPECT_EQ(d.Text(1, 1), "A");
  EXPECT_EQ(d.Text(1, 4), "D");
  EXPECT_EQ(d.Text(1, 15), "77");
  EXPECT_EQ(d.Text(2, 15), "");
  // 1D then 2V: the entries of catalogue number 1 are taken from the first one on, while
  // the same number follows; the later 1V after 2V is not reached.
  EXPECT_EQ(d.Cell(1, 1), 3.0);
  EXPECT_EQ(d.Cell(3, 1), 99.0);
  EXPECT_EQ(d.Cell(2, 2), 5.0);
  EXPECT_EQ(d.coverage, (std::vector<int32_t>{1, 1, 0}));
}

struct FaultCase {
  const char *name;
  std::string text;
  int32_t result;
  int items;
};

TEST(EuclidRead, RefusedInput) {
  std::string manyHeader = "HEADER\n1\n2\n3\n4\n5\n6\nEND\n";
  std::string manyItems;
  for (int i = 0; i < 513; ++i) manyItems += "INFO\nx\nDATA\nEND\n";
  std::string manyApplied = "APPLIED\n";
  for (int i = 0; i < 41; ++i) manyApplied += "1V,";
  std::string manyTexts = "INFO\nx\nDATA\n";
  for (int i = 0; i < 11; ++i) manyTexts += "1;4;1;2\n";
  std::string manyCatalogue = "CHARS\n";
  for (int i = 0; i < 129; ++i) manyCatalogue += "c\tn\n";
  const FaultCase cases[] = {
      {"applied number", "APPLIED\n1V,xB,2D,\nINFO\na\nDATA\n1;4;1;2\nEND\n", kEuAppliedEntry, 0},
      {"applied range", "APPLIED\n129V,\nINFO\na\n", kEuAppliedEntry, 0},
      {"applied empty entry", "APPLIED\n1V,,\n", kEuAppliedEntry, 0},
      {"header lines", manyHeader, kEuTooMany, 0},
      {"items", manyItems, kEuTooMany, 512},
      {"applied entries", manyApplied + "\n", kEuTooMany, 0},
      {"value texts", manyTexts, kEuTooMany, 1},
      {"catalogue lines", manyCatalogue, kEuTooMany, 0},
      {"INFO lines", "INFO\n1\n2\n3\n4\n5\nDATA\n", kEuTooMany, 1},
      // A field error ends the item's data; the next item is still read.
      {"value kind", "APPLIED\n1V,\nINFO\na\nDATA\n1;x;1;2\n1;4;5;6\nINFO\nb\nDATA\n1;4;3;4\nEND\n", kEuValueField + 100, 2},
      {"value number", "INFO\na\nDATA\n200;4;1;2\n", kEuValueField, 1},
      {"value 2", "INFO\na\nDATA\n1;4;1\n", kEuValueField + 300, 1},
      {"value 1", "INFO\na\nDATA\n1;4;1e999;2\n", kEuValueField + 200, 1},
      {"identification", "INFO\na\nDATA\nIDNUM;z\n", kEuIdNumber, 1},
  };
  for (const FaultCase &c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(CreateErrorStack());
    ClearErrorStack();
    EuclidData d;
    EXPECT_EQ(ParseEuclidLines(Lines(std::string(kCatalogue) + "END\n" + c.text), d), c.result);
    EXPECT_EQ(d.nItems, c.items);
    EXPECT_TRUE(ErrorPending());
    ClearErrorStack();
  }
  // After the refused value line, only the next item's value is in.
  EuclidData d;
  ParseEuclidLines(Lines("CHARS\n1\tx\nEND\nAPPLIED\n1V,\nINFO\na\nDATA\n1;x;1;2\n1;4;5;6\nINFO\nb\nDATA\n1;4;3;4\nEND\n"), d);
  EXPECT_EQ(d.Cell(1, 1), 99.0);
  EXPECT_EQ(d.Cell(1, 2), 3.0);
  ClearErrorStack();
}

TEST_F(Euclid, SourceThatCannotBeOpened) {
  EuclidData d;
  EXPECT_EQ(ReadEuclidData(Path("none.mvq"), d), kEuSourceOpen);
}

// A file with no item holds no data: said so, as an empty file is, and nothing is written.
TEST_F(Euclid, SourceWithoutAnItemHoldsNoData) {
  for (const char *text : {"", "\n", " \n\t\n\n", ";C: T\n;D: 80,E.CFG,,0,0,0\n",
                           ";D: 80,E.CFG\nHEADER\nTaxa|01|1\nEND\nCHARS\n01\tLength\nEND\nAPPLIED\n1V,\n"}) {
    SCOPED_TRACE(text);
    ClearErrorStack();
    EuclidData d;
    EXPECT_EQ(ReadEuclidData(Write("NONE.MVQ", text), d), kEuNoItems);
    EXPECT_TRUE(ErrorPending());
  }
  ClearErrorStack();
}

// ---- the run

TEST_F(Euclid, WorkFilesSimilarityTableAndTheirDeletion) {
  const std::string src = Source();
  EuclidData d;
  Cluster(d, src);
  EXPECT_EQ(VxReadFile(Path("S.LST")), "(1)\r\n(2)\r\n(3)\r\n(4)\r\n(5)\r\n(6)\r\n");
  const std::vector<std::string> mtx = Lines(VxReadFile(Path("S.MTX")));
  ASSERT_EQ(mtx.size(), 30u);
  EXPECT_EQ(mtx[0], "1;1;   3.50000");
  EXPECT_EQ(mtx[6 * 3 + 4], "4;5;  99.00000");  // E has no width
  EXPECT_EQ(mtx[6 * 4 + 4], "5;5;  99.00000");  // nor a ratio (divisor 0)
  EXPECT_EQ(mtx[6 * 4 + 0], "5;1;   2.00000");
  // The two groups: A, B, E and C, D, F lie side by side in the leaf order.
  std::vector<int> pos(7);
  for (int i = 1; i <= 6; ++i) pos[size_t(i)] = leaf_[size_t(i - 1)];
  EXPECT_EQ(std::abs(pos[1] - pos[2]) <= 2 && std::abs(pos[1] - pos[5]) <= 2, true);
  EXPECT_EQ(std::abs(pos[3] - pos[4]) <= 2 && std::abs(pos[3] - pos[6]) <= 2, true);
  for (size_t k = 0; k < order_.size(); ++k) EXPECT_EQ(leaf_[size_t(order_[k] - 1)], int(k + 1));

  WriteEuclidSimilarityTable(src, leaf_);
  const std::vector<std::string> mds = Lines(VxReadFile(Path("S.MDS")));
  const std::vector<std::string> dat = Lines(VxReadFile(Path("S.DAT")));
  ASSERT_EQ(dat.size(), 6u);
  for (size_t n = 0; n < 6; ++n) EXPECT_EQ(dat[n], IntStr(leaf_[n]) + "\t" + mds[n]);

  VxWriteFile(Path("SX.MTX"), "a namesake");
  VxWriteFile(Path("S.MTX.OLD"), "not ours");
  DeleteEuclidWorkFiles(src);
  for (const char *n : {"S.LST", "S.MTX", "S.DIS", "S.CLT", "S.MDS"}) EXPECT_FALSE(fs::exists(Path(n))) << n;
  for (const char *n : {"SX.MTX", "S.MTX.OLD", "S.DAT", "S.TMP", "S.MVQ"}) EXPECT_TRUE(fs::exists(Path(n))) << n;
  // No S.MDS: S.DAT is left as it is, without a message.
  WriteEuclidSimilarityTable(src, leaf_);
  EXPECT_FALSE(ErrorPending());
}

TEST_F(Euclid, EngineFailureIsPassedOn) {
  EuclidData d;
  ASSERT_EQ(ParseEuclidLines(Lines("CHARS\n1\tx\nEND\nAPPLIED\n1V,\nINFO\na\nDATA\nEND\nINFO\nb\nDATA\nEND\n"), d), 0);
  const std::string src = Path("N.MVQ");
  ASSERT_EQ(WriteEuclidMatrix(d, src), 0);
  EXPECT_EQ(RunEuclidEngine(d, src), kEuDistances);
  EXPECT_EQ(StackIds(), (std::vector<std::string>{"71011001/73010300"}));
}

// The report full with renumbering (and marked leaf positions), and short without.
TEST_F(Euclid, ReportFullRenumberedAndShort) {
  const std::string src = Source();
  EuclidData d;
  Cluster(d, src);
  Write("S.SEL", "3\n");
  EuclidOptions o;
  o.deleteTemp = false;
  std::string rtf;
  ASSERT_EQ(WriteEuclidReport(d, o, src, &rtf), 0) << StackIds().size();
  EXPECT_EQ(rtf, Path("S.RTF"));
  ASSERT_TRUE(fs::exists(rtf));
  const std::vector<std::string> asc = Lines(VxReadFile(Path("S.ASC")));
  ASSERT_GT(asc.size(), 20u);
  EXPECT_EQ(asc[0], "Numerical taxonomy [Test taxa]|01|1");
  EXPECT_EQ(asc[1], "Sourcefile\t:\t" + src + "|01|1");
  EXPECT_EQ(asc[3], "Date\t:\t" + TodayText() + "|01|1");
  EXPECT_EQ(asc[2], "Data sets\t:\t6|01|1");
  EXPECT_EQ(asc[4], "Characteristics\t:\tNo\tDenomination\tData coverage|01|1");
  EXPECT_EQ(asc[5], "\t\t1.\tLength (min value)\t[100.00 %]|01|1");
  EXPECT_EQ(asc[8], "\t\t4.\tWidth (average)\t[83.33 %]|01|1");
  EXPECT_EQ(asc[9], "\t\t5.\tSpines\t[83.33 %]|01|1");
  EXPECT_EQ(asc[10], " |01|3");
  EXPECT_EQ(asc[11], "\t\t1\t2\t3\t4\t5|01|3");
  // Value rows in leaf order, labelled by position; a marked position 3 is followed by a gap.
  size_t at = 12;
  for (int p = 1; p <= 6; ++p, ++at) {
    const int item = order_[size_t(p - 1)];
    std::string row = "\t(" + IntStr(p) + ")\t";
    for (int k = 1; k <= 5; ++k) row += (d.Cell(k, item) == 99.0 ? std::string(" -") : RealStr(d.Cell(k, item), 5, 1)) + "\t";
    EXPECT_EQ(asc[at], row + "|01|3");
    if (p == 3) EXPECT_EQ(asc[++at], " |01|3");
  }
  EXPECT_EQ(asc[at++], " |01|6");
  // The main list: INFO lines 1-3 and the value texts after "|01".
  const int first = order_[0];
  EXPECT_EQ(asc[at], "\t(1)\t|01" + d.Text(first, 1) + d.Text(first, 2) + d.Text(first, 3) + d.Text(first, 5) +
                         "\t" + d.Text(first, 6) + (d.Text(first, 7).empty() ? "" : "\t" + d.Text(first, 7)) + " |05|2");
  EXPECT_EQ(asc[asc.size() - 1], " |01|1");
  EXPECT_EQ(asc[asc.size() - 2], " |01|1");
  EXPECT_EQ(std::count(asc.begin(), asc.end(), " |01|6"), 2);  // the list's opening and the mark
  // S.RES: identification; group (none); position, a blank line before 1 and after the mark.
  std::vector<std::string> res = Lines(VxReadFile(Path("S.RES")));
  ASSERT_EQ(res.size(), 10u);
  EXPECT_EQ(res[0], "; RES : Numerical taxonomy ");
  EXPECT_EQ(res[1], "P Test taxa");
  EXPECT_EQ(res[2], "");
  EXPECT_EQ(res[3], IntStr(100 + order_[0]) + ";0;1");
  EXPECT_EQ(res[6], "");
  EXPECT_EQ(res[7], IntStr(100 + order_[3]) + ";0;4");

  // Short, labelled by item numbers: SX.RTF, no S.RES, the placeholder at the end.
  fs::remove(Path("S.RES"));
  o.textFull = false;
  o.renumber = false;
  o.deleteTemp = true;
  ASSERT_EQ(WriteEuclidReport(d, o, src, &rtf), 0);
  EXPECT_EQ(rtf, Path("SX.RTF"));
  EXPECT_TRUE(fs::exists(Path("SX.RTF")));
  EXPECT_FALSE(fs::exists(Path("S.RES")));
  EXPECT_FALSE(fs::exists(Path("S.ASC")));
  EXPECT_FALSE(fs::exists(Path("S.SEL")));
  std::string out;
  ASSERT_EQ(RunProgram({"/usr/bin/unrtf", "--text", Path("SX.RTF")}, out), 0);
  const std::string notice = "### invalid font number 0\n";
  for (size_t p; (p = out.find(notice)) != std::string::npos;) out.erase(p, notice.size());
  const size_t cd = out.rfind("Clusterdiagramm");
  ASSERT_NE(cd, std::string::npos) << out;
  EXPECT_EQ(out.find_first_not_of(" \n", cd + 15), std::string::npos) << out.substr(cd);
  EXPECT_NE(out.find("(" + IntStr(order_[0]) + ")"), std::string::npos);
  EXPECT_EQ(out.find("Sourcefile"), std::string::npos);
}

// A group file: without renumbering both passes start a group at its item number.
TEST_F(Euclid, ReportWithGroupsReadByLibreOffice) {
  const std::string src = Source();
  EuclidData d;
  Cluster(d, src);
  Write("S.TAB", IntStr(order_[0]) + ";First group;G1;1\n" + IntStr(order_[3]) + ";Second group;;2\n");
  EuclidOptions o;
  o.renumber = false;
  o.deleteTemp = false;
  ASSERT_EQ(WriteEuclidReport(d, o, src), 0);
  const std::string ascText = VxReadFile(Path("S.ASC"));
  EXPECT_NE(ascText.find(IntStr(order_[0]) + ";First group;G1;1|03|6\r\n\t(" + IntStr(order_[0]) + ")"), std::string::npos);
  EXPECT_NE(ascText.find(IntStr(order_[3]) + ";Second group;;2|03|6\r\n\t(" + IntStr(order_[3]) + ")"), std::string::npos);
  const char *names[] = {"", "Alpha", "Beta", "Gamma", "Delta", "Epsilon", "Zeta"};
  EXPECT_NE(ascText.find("G1 (First group)|06|6\r\n\t(" + IntStr(order_[0]) + ")\t|01" + names[order_[0]]),
            std::string::npos);
  EXPECT_NE(ascText.find("Second group|06|6\r\n\t(" + IntStr(order_[3]) + ")"), std::string::npos);

  const std::string profile = "-env:UserInstallation=file://" + Path("profile");
  std::string out;
  ASSERT_EQ(RunProgram({"/usr/bin/soffice", profile, "--headless", "--convert-to", "txt", "--outdir", Path("lo"),
                        Path("S.RTF")},
                       out),
            0)
      << out;
  std::string text = VxReadFile(Path("lo/S.txt"));
  ASSERT_FALSE(text.empty()) << out;
  // Headings, then the items of the main list in leaf order.
  const size_t g1 = text.find("G1 (First group)"), g2 = text.find("Second group\n");
  ASSERT_NE(g1, std::string::npos) << text;
  ASSERT_NE(g2, std::string::npos) << text;
  EXPECT_LT(g1, g2);
  size_t last = g1;
  for (size_t k = 0; k < 6; ++k) {
    const size_t p = text.find(std::string("(") + IntStr(order_[k]) + ")\t" + names[order_[k]], g1);
    ASSERT_NE(p, std::string::npos) << names[order_[k]] << "\n" << text;
    EXPECT_GT(p, last);
    if (k == 3) EXPECT_GT(p, g2);
    last = p;
  }
  EXPECT_NE(text.find("Length (min value)"), std::string::npos);
  EXPECT_NE(text.find("3.5 - 7.2 mm"), std::string::npos);
  std::error_code ec;
  fs::remove_all(Path("profile"), ec);
}

struct ReportFault {
  const char *name;
  const char *tab;  // "" no group file
  bool removeTmp;
  int32_t result;
};

TEST_F(Euclid, ReportFaults) {
  const std::string src = Source();
  EuclidData d;
  Cluster(d, src);
  const std::string tmp = VxReadFile(Path("S.TMP"));
  const ReportFault cases[] = {
      {"no layout file", "", true, kEuTmpOpen},
      {"group start", "x;A;a;1\n", false, kEuGroupStart},
      {"group name", "1\n", false, kEuGroupName},
      {"group label", "1;A\n", false, kEuGroupLabel},
  };
  for (const ReportFault &c : cases) {
    SCOPED_TRACE(c.name);
    ClearErrorStack();
    VxWriteFile(Path("S.TMP"), tmp);
    if (c.removeTmp) fs::remove(Path("S.TMP"));
    fs::remove(Path("S.TAB"));
    if (*c.tab) Write("S.TAB", c.tab);
    EuclidOptions o;
    o.renumber = false;
    o.textFull = std::string(c.name) != "group name" && std::string(c.name) != "group label";
    EXPECT_EQ(WriteEuclidReport(d, o, src), c.result);
    EXPECT_TRUE(fs::exists(Path("S.ASC")));  // written so far, and closed
  }
  // A leaf line naming no item of the data.
  ClearErrorStack();
  fs::remove(Path("S.TAB"));
  VxWriteFile(Path("S.TMP"), "N;9;5121\r\n");
  EXPECT_EQ(WriteEuclidReport(d, EuclidOptions{}, src), kEuLeafItem);
  EXPECT_EQ(WriteEuclidChart(d, EuclidOptions{}, src), kEuChartLeafItem);
  EXPECT_EQ(WriteEuclidDiagram(d, EuclidOptions{}, src, 1, 2), kEuDiagramLeafItem);
}

// ---- chart and diagram files

TEST_F(Euclid, ChartFileReadByTheBarChart) {
  const std::string src = Source();
  EuclidData d;
  Cluster(d, src);
  Write("S.TAB", IntStr(order_[0]) + ";First group;G1;1\n" + IntStr(order_[3]) + ";Second group;G2;2\n");
  EuclidOptions o;  // deleting temporary files does not touch the chart file
  ASSERT_EQ(WriteEuclidChart(d, o, src), 0);
  const std::vector<std::string> l = Lines(VxReadFile(Path("S_Chart.MVQ")));
  ASSERT_EQ(l.size(), 8u);
  EXPECT_EQ(l[0], ";C: S_Chart.MVQ : Chart aus S");
  EXPECT_EQ(l[1], ";D: 1,EUCHART.CFG,,0,0,0");
  for (int p = 1; p <= 6; ++p) {
    const int item = order_[size_t(p - 1)];
    const std::string values = item == 4 ? "-150\t-145" : item == 6 ? "-135\t-145" : d.Text(item, 4);
    EXPECT_EQ(l[size_t(p + 1)], std::string(p <= 3 ? "G1" : "G2") + "\t'  " + IntStr(p) + "'\t" + values);
  }
  BarChartModel bar;
  bar.dataFileName = Path("S_Chart.MVQ");
  bar.rasterFileName = Write("R.PSC", "; raster\nlow\t-150\nmid\t-140\nhigh\t-130\n");
  ASSERT_EQ(bar.LoadChartData(), 0);
  ASSERT_EQ(bar.lines.size(), 6u);
  for (const ChartLineRecord &r : bar.lines) {
    EXPECT_LE(r.value1, -130);
    EXPECT_GE(r.value1, -150);
  }
  // Without renumbering the labels are the item numbers.
  o.renumber = false;
  fs::remove(Path("S.TAB"));
  ASSERT_EQ(WriteEuclidChart(d, o, src), 0);
  EXPECT_EQ(Lines(VxReadFile(Path("S_Chart.MVQ")))[2].substr(0, 6), "\t'  " + IntStr(order_[0]) + "'");
  // Faults of the group file end the chart; what was written stays.
  Write("S.TAB", "1;A\n");
  EXPECT_EQ(WriteEuclidChart(d, o, src), kEuChartGroupLabel);
  EXPECT_EQ(Lines(VxReadFile(Path("S_Chart.MVQ"))).size(), 2u);
  fs::remove(Path("S.TMP"));
  fs::remove(Path("S.TAB"));
  EXPECT_EQ(WriteEuclidChart(d, o, src), kEuChartTmpOpen);
}

TEST_F(Euclid, DiagramFileReadByThePointDiagram) {
  const std::string src = Source();
  EuclidData d;
  Cluster(d, src);
  Write("S.TAB", "1;Small 1-5,0.5-1.5;S;1\n2;Large 8-10,2-4;L-x;2\n0;end\n9;bad\n");
  EuclidOptions o;
  ASSERT_EQ(WriteEuclidDiagram(d, o, src, 1, 4), 0);
  const std::vector<std::string> l = Lines(VxReadFile(Path("S_Diagramm.MVQ")));
  ASSERT_EQ(l.size(), 12u);  // five lines of head, two areas, five points (E has no width)
  EXPECT_EQ(l[0], ";C: S_Diagramm.MVQ : Merkmalsdiagramm aus " + src);
  EXPECT_EQ(l[1], ";D: 6,,,0,0,0");
  EXPECT_EQ(l[2], "LABEL HEAD;S_Diagramm.MVQ");
  EXPECT_EQ(l[3], "LABEL X;Length (min value)");
  EXPECT_EQ(l[4], "LABEL Y;Width (average)");
  EXPECT_EQ(l[5], "DATA AREA;1#5;0.5#1.5;S");
  EXPECT_EQ(l[6], "DATA AREA;8#10;2#4;L#x");
  size_t at = 7;
  for (int p = 1; p <= 6; ++p) {
    const int item = order_[size_t(p - 1)];
    if (item == 5) continue;  // left out, but counted
    EXPECT_EQ(l[at++], "DATA POINT;" + RealStr(d.Cell(1, item), 6, 1) + ";" + RealStr(d.Cell(4, item), 6, 1) + ";" +
                           IntStr(p));
  }
  PointDiagramModel m;
  m.sourceFile = Path("S_Diagramm.MVQ");
  ASSERT_EQ(m.ScanDiagramRanges(), 0);
  EXPECT_EQ(std::count_if(m.items.begin(), m.items.end(), [](const DiagramLine &x) { return x.item == DiagramItem::Point; }), 5);
  EXPECT_EQ(std::count_if(m.items.begin(), m.items.end(), [](const DiagramLine &x) { return x.item == DiagramItem::Area; }), 2);
  EXPECT_LE(m.axes.xMin, 3.4);
  EXPECT_GE(m.axes.xMax, 10.0);
  // A group line without a third field ends the file before the points.
  Write("S.TAB", "1;Small 1-5,1-2\n");
  EXPECT_EQ(WriteEuclidDiagram(d, o, src, 1, 4), kEuGroupStart);
  EXPECT_EQ(Lines(VxReadFile(Path("S_Diagramm.MVQ"))).size(), 5u);
  ClearErrorStack();
  fs::remove(Path("S.TAB"));
  fs::remove(Path("S.TMP"));
  EXPECT_EQ(WriteEuclidDiagram(d, o, src, 1, 4), kEuDiagramTmpOpen);
}

}  // namespace
