// The similarity analysis on small lists worked out by hand: the six coefficients, compact
// numbering, the matrix file, average linkage over stored pairs, the merge list and the
// errors of both readers.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "charts/similarity_test_util.h"
#include "support/HSmes3.h"
#include "support/HSstr1.h"

namespace {

// Run takes the text of a list and the settings, and results are read back from the temporary
// directory: S.CLT is the merge list, S.TXT the matrix file. L.LST holds the labels and S.SRT an
// optional order, and both stay in place between runs of one test.
class Similarity : public SimilarityFixture {};

// Every line of a file without its line end.
std::vector<std::string> Lines(const std::string &text) {
  std::vector<std::string> out;
  size_t p = 0;
  while (p < text.size()) {
    // Only CRLF ends a line; a bare LF would stay inside the text and fail the comparison. Empty
    // lines are kept, which matters for row indexes.
    size_t e = text.find("\r\n", p);
    // A last line without an end is still returned. Setting p two past the end then stops the
    // loop.
    if (e == std::string::npos) e = text.size();
    out.push_back(text.substr(p, e - p));
    p = e + 2;
  }
  return out;
}

// Empty cells count, including one after a trailing tab. In a matrix row cell 0 is the label, so
// without an order file the cell index equals the item number.
std::vector<std::string> Cells(const std::string &line) {
  std::vector<std::string> out;
  size_t p = 0;
  for (;;) {
    size_t e = line.find('\t', p);
    out.push_back(line.substr(p, e == std::string::npos ? std::string::npos : e - p));
    if (e == std::string::npos) return out;
    p = e + 1;
  }
}

TEST_F(Similarity, CoefficientsOfThePartCases) {
  struct Case {
    // c is the number of shared characteristics, n1 and n2 the counts of the two items. For 2, 3,
    // 3, 4 each item has one of its own, the union is 4 and nothing is absent from both, so
    // Jaccard gives 2 / (3 + 3 - 2) = 0.5.
    int coefficient, c, n1, n2, largest;
    double value;
  };
  // In the row with identical items the Baroni-Urbani divisor SQRT(CA)+E1+E2 is 0, and the value
  // must be 1. In the last row the union is 3 of 5, so A = 2 and CA = 2, which gives the square
  // roots.
  const Case cases[] = {
      {1, 2, 3, 3, 4, 2.0},      {2, 2, 3, 3, 4, 2.0 / 3}, {3, 2, 3, 3, 4, 4.0 / 9}, {4, 2, 3, 3, 4, 0.5},
      {5, 2, 3, 3, 4, 0.5},      {6, 2, 3, 3, 4, 1.0},     // A = 0: C / (E1 + E2)
      {2, 2, 2, 5, 9, 1.0},      {2, 2, 5, 2, 9, 1.0},     // Simpson divides by the smaller count
      {5, 1, 2, 2, 10, 0.8},     // absences up to the largest characteristic: (1 + 7) / (3 + 7)
      {6, 3, 3, 3, 3, 1.0},      // identical, nothing absent: no 0/0
      {6, 1, 2, 2, 5, (std::sqrt(2.0) + 1) / (std::sqrt(2.0) + 2)},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.coefficient);
    const double v = SimilarityCoefficient(k.coefficient, k.c, k.n1, k.n2, k.largest);
    EXPECT_TRUE(std::isfinite(v));
    EXPECT_NEAR(v, k.value, 1e-12);
  }
  EXPECT_STREQ(SimilarityCoefficientName(4), "Jaccard Index [C/(N1+N2-C)]");
  EXPECT_STREQ(SimilarityCoefficientName(6), "Baroni-Urbani [(SQRT(CA)+C)/(SQRT(CA)+E1+E2)]");
}

// The same pair through the whole run: the matrix file shows each coefficient.
TEST_F(Similarity, WholeRunWritesEachCoefficientIntoTheMatrixFile) {
  Write("L.LST", "Erste\r\nZweite\r\n");
  const std::string list = PresenceList({{1, {1, 2, 3}}, {2, {2, 3, 4}}});
  // Index 0 is a filler so that the coefficient number is the index. The pair has the same counts
  // as the first six cases above: 2 shared, 3 each, largest 4.
  const char *const expected[7] = {"", "2.0000", "0.6667", "0.4444", "0.5000", "0.5000", "1.0000"};
  for (int c = 1; c <= 6; ++c) {
    SCOPED_TRACE(c);
    SimilaritySettings s;
    s.coefficient = c;
    s.writeMatrixFile = true;
    s.decimals = 4;
    ASSERT_EQ(Run(list, s), 0);
    const auto rows = Lines(Read("S.TXT"));
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0], "\t\t1\t2");
    // The diagonal is the fixed text "0.0" and ignores the four decimals asked for.
    EXPECT_EQ(rows[1], std::string("Erste\t0.0\t") + expected[c]);
    EXPECT_EQ(rows[2], std::string("Zweite\t") + expected[c] + "\t0.0");
    EXPECT_EQ(view_.commentLine1, SimilarityCoefficientName(c));
  }
}

TEST_F(Similarity, AnItemSharingNothingIsLeftOut) {
  Write("L.LST", "a\r\nb\r\nc\r\nd\r\n");
  SimilaritySettings s;
  s.writeMatrixFile = true;
  s.coefficient = 4;
  // Items 1, 3 and 4 share one characteristic in each pair, so Jaccard is 1 / (2 + 2 - 1) = 0.33.
  // Item 2 has only characteristic 7, which no other item has.
  ASSERT_EQ(Run(PresenceList({{1, {1, 2}}, {2, {7}}, {3, {2, 3}}, {4, {1, 3}}}), s), 0);
  const auto rows = Lines(Read("S.TXT"));
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(rows[2], "b\t0.0\t0.0\t0.0\t0.0");
  EXPECT_EQ(rows[1], "a\t0.0\t0.0\t0.33\t0.33");
  // Items 1, 3 and 4 take compact numbers 1, 2, 3: two merges, item 2 in none.
  const auto merges = Lines(Read("S.CLT"));
  ASSERT_EQ(merges.size(), 2u);
  // Characters 5 to 9 hold the second number of a merge. The list must show item numbers, not
  // compact ones: item 3 has the compact number 2, which would appear here if it were not
  // translated back.
  for (const std::string &m : merges) EXPECT_EQ(m.substr(5, 5).find('2'), std::string::npos) << m;
  // The 7 is the largest characteristic number, not how many different ones occur; that would be
  // 4.
  EXPECT_EQ(view_.values, "4 " + MsgText(2061) + " / 7 " + MsgText(2062));
}

TEST_F(Similarity, CompactNumbersFollowThePairOrder) {
  PresenceData d;
  // Items 1 and 2 share nothing, so (1,3) is the first pair stored and item 3 gets its number
  // before item 2. itemOf leads from compact number to item, with index 0 unused.
  ASSERT_EQ(ParsePresenceLines(Lines(PresenceList({{1, {5}}, {2, {6}}, {3, {5, 6}}})), d), 0);
  PresenceSimilarities out;
  ASSERT_EQ(ComputePresenceSimilarities(d, 1, out), 0);
  // (1,3) numbers 1 then 3, (2,3) numbers 2.
  EXPECT_EQ(out.itemOf, (std::vector<int32_t>{0, 1, 3, 2}));
  EXPECT_EQ(out.stored, 2);
}

TEST_F(Similarity, NoSharedPairEndsWithoutDendrogram) {
  EXPECT_EQ(Run(PresenceList({{1, {1}}, {2, {2}}, {3, {3}}})), kSimNoPair);
  EXPECT_EQ(view_.dendrograms, 0);
  EXPECT_TRUE(merge_.empty());
  // The refused runs in PresenceListErrors end with this status as well, while a run with only a
  // warning, in RepeatedLineCountsOnce, must not.
  EXPECT_EQ(view_.statuses.back(), 172);
}

TEST_F(Similarity, AverageLinkageOverStoredPairs) {
  SimilaritySettings s;
  s.pairInput = true;
  view_.answer = true;
  // 1 and 2 merge first at 0.8 and go on under the smaller number 1. Their similarity to 3 is then
  // the mean of the two stored pairs, (0.5 + 0.3) / 2 = 0.4.
  ASSERT_EQ(Run(PairLine(1, 2, "0.8") + PairLine(1, 3, "0.5") + PairLine(2, 3, "0.3"), s), 0);
  EXPECT_EQ(Read("S.CLT"),
            "    1    2   0.8000000    1\r\n"
            "    1    3   0.4000000    1\r\n");
  EXPECT_EQ(view_.dendrograms, 1);
  EXPECT_EQ(view_.dendrogramList, dir_.Path("S.CLT"));
  EXPECT_EQ(view_.dendrogramLabels, dir_.Path("L.LST"));
  EXPECT_EQ(view_.statuses, (std::vector<int>{2071, 2073, 2074}));
  EXPECT_EQ(view_.gauges.back(), 100);
  EXPECT_EQ(view_.commentLine1, "Simple Correlation [C]");
}

TEST_F(Similarity, MergeLineColumns) {
  // Two numbers in five columns each, the value in twelve with seven decimals, then the first
  // number again. Wider numbers run into their neighbour, as the next line shows, so the columns
  // cannot be split at blanks.
  EXPECT_EQ(MergeListLine(3, 17, 0.75), "    3   17   0.7500000    3");
  EXPECT_EQ(MergeListLine(123456, 2, 12.5), "123456    2  12.5000000123456");  // wider numbers are not cut
}

TEST_F(Similarity, PairListCases) {
  struct Case {
    const char *name;
    std::string text;
    // An unreadable line returns kSimPairLine, yet the pairs before it are still clustered. If no
    // pair is left, as with the single line for item -3, the result is kSimNoPair instead.
    int32_t result;
    std::string clt;
  };
  // Both orders of a pair share one value, so 2-1 replaces 1-2. In the -20 case a plain mean would
  // be (-20 + 0.6) / 2 = -9.7, which lies above -10 and would be merged; the expected list
  // therefore stops after the first merge.
  const Case cases[] = {
      {"later value of a pair stays", PairLine(1, 2, "0.5") + PairLine(2, 1, "0.7"), 0,
       "    1    2   0.7000000    1\r\n"},
      {"early end leaves two trees", PairLine(1, 2, "0.9") + PairLine(3, 4, "0.8"), 0,
       "    1    2   0.9000000    1\r\n    3    4   0.8000000    3\r\n"},
      {"a value of -10 is never chosen", PairLine(1, 2, "-10") + PairLine(2, 3, "0.4"), 0,
       "    2    3   0.4000000    2\r\n"},
      {"values at or below -10 are not summed",
       PairLine(1, 2, "0.9") + PairLine(1, 3, "-20") + PairLine(2, 3, "0.6"), 0,
       "    1    2   0.9000000    1\r\n"},
      {"comments and empty lines", ";x\r\n\r\n" + PairLine(1, 2, "0,25"), 0, "    1    2   0.2500000    1\r\n"},
      {"the pairs before an unreadable line are used", PairLine(1, 2, "0.5") + "1\tx\t0.3\r\n", kSimPairLine,
       "    1    2   0.5000000    1\r\n"},
      {"item 0 is refused", PairLine(1, 2, "0.5") + PairLine(0, 2, "0.3"), kSimPairLine,
       "    1    2   0.5000000    1\r\n"},
      {"a negative item is refused", PairLine(-3, 2, "0.3"), kSimNoPair, ""},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.name);
    ClearErrorStack();
    SimilaritySettings s;
    s.pairInput = true;
    EXPECT_EQ(Run(k.text, s), k.result);
    // The cases share one directory, so S.CLT may come from an earlier case. It is read only when
    // this run filled merge_.
    EXPECT_EQ(merge_.empty() ? std::string() : Read("S.CLT"), k.clt);
  }
}

// A pair list numbers its own matrix: an earlier presence run left a small dimension.
TEST_F(Similarity, PairListSizesItsMatrixFromItsOwnNumbers) {
  ASSERT_EQ(Run(PresenceList({{1, {1}}, {2, {1}}})), 0);
  // The largest item number plus 10, here 2 + 10. The value outlives the run, so the pair list has
  // to set it again: 25 + 10 = 35 below.
  EXPECT_EQ(SimilarityMatrixDimension, 12);
  SimilaritySettings s;
  s.pairInput = true;
  s.writeMatrixFile = true;
  std::string labels;
  for (int k = 1; k <= 25; ++k) labels += "n" + std::to_string(k) + "\r\n";
  Write("L.LST", labels);
  // With 12 columns the cell of (1, 25) was the cell of (3, 1).
  ASSERT_EQ(Run(PairLine(1, 25, "0.9") + PairLine(3, 1, "0.2"), s), 0);
  EXPECT_EQ(SimilarityMatrixDimension, 35);
  const auto rows = Lines(Read("S.TXT"));
  ASSERT_EQ(rows.size(), 26u);
  EXPECT_EQ(Cells(rows[1])[25], "0.90");
  EXPECT_EQ(Cells(rows[1])[3], "0.20");
  EXPECT_EQ(Cells(rows[3])[1], "0.20");
}

TEST_F(Similarity, MatrixFileOrderLabelsAndDiagonal) {
  Write("L.LST", "\xC4pfel\r\nBirne\r\nQuitte\r\n");
  // The order applies to rows and columns alike: 3, 1, then 0 for the missing third entry. Row
  // "Quitte" therefore shows 3-3, 3-1 and an empty place.
  Write("S.SRT", "; order\r\n3\r\n1\r\n");  // shorter than the label list
  SimilaritySettings s;
  s.pairInput = true;
  s.writeMatrixFile = true;
  s.asciiLabels = true;
  s.decimals = 1;
  ASSERT_EQ(Run(PairLine(1, 2, "0.84") + PairLine(1, 3, "0.5") + PairLine(2, 3, "0.25"), s), 0);
  const auto rows = Lines(Read("S.TXT"));
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[1], "Quitte\t0.0\t0.5\t0.0");
  EXPECT_EQ(rows[2], "\x8Epfel\t0.5\t0.0\t0.0");  // code page 437; the numbers unchanged
  EXPECT_EQ(rows[3], "\t0.0\t0.0\t0.0");         // order 0: no label, no values
  // Without an order file: the diagonal is "0.0".
  std::remove(dir_.Path("S.SRT").c_str());
  s.asciiLabels = false;
  // The pair 2-2 puts a value on the diagonal, which must still be written as "0.0". With one
  // decimal 0.84 becomes 0.8 and 0.26 becomes 0.3.
  ASSERT_EQ(Run(PairLine(1, 2, "0.84") + PairLine(1, 3, "0.5") + PairLine(2, 3, "0.26") + PairLine(2, 2, "0.9"), s), 0);
  const auto plain = Lines(Read("S.TXT"));
  EXPECT_EQ(plain[1], "\xC4pfel\t0.0\t0.8\t0.5");
  EXPECT_EQ(plain[2], "Birne\t0.8\t0.0\t0.3");
  EXPECT_EQ(plain[3], "Quitte\t0.5\t0.3\t0.0");
}

// The matrix file reads no order number or label that is not there.
TEST_F(Similarity, MatrixFileStaysInsideItsLists) {
  SimilaritySettings s;
  s.pairInput = true;
  s.writeMatrixFile = true;
  Write("L.LST", "a\r\nb\r\n");
  // Item 9 is a valid item of the pair list but lies beyond the two labels, so its row keeps its
  // values and gets an empty label.
  Write("S.SRT", "2\r\n9\r\n");
  ASSERT_EQ(Run(PairLine(1, 2, "0.5") + PairLine(2, 9, "0.4"), s), 0);
  EXPECT_EQ(Lines(Read("S.TXT"))[2], "\t0.40\t0.0");  // item 9 has no label
  std::string order;
  for (int k = 1; k <= 501; ++k) order += std::to_string(k) + "\r\n";
  Write("S.SRT", order);
  // The first run left a matrix file; it has to go, or the check below would find that one.
  std::remove(dir_.Path("S.TXT").c_str());
  EXPECT_EQ(Run(PairLine(1, 2, "0.5"), s), kSimOrderTooLong);
  EXPECT_FALSE(std::filesystem::exists(dir_.Path("S.TXT")));
  EXPECT_EQ(view_.dendrograms, 2);  // the clustering still ran
  // Without this the long order list would be refused again and the label limit not be reached.
  std::remove(dir_.Path("S.SRT").c_str());
  std::string labels;
  for (int k = 1; k <= 501; ++k) labels += "x\r\n";
  Write("L.LST", labels);
  ClearErrorStack();
  EXPECT_EQ(Run(PairLine(1, 2, "0.5"), s), kSimTooManyLabels);
  EXPECT_FALSE(std::filesystem::exists(dir_.Path("S.TXT")));
  ClearErrorStack();
  // The 501 labels are still in place, yet the unreadable order line is the error returned.
  Write("S.SRT", "1\r\nzwei\r\n");
  EXPECT_EQ(Run(PairLine(1, 2, "0.5"), s), kSimOrderLine);
  ClearErrorStack();
  std::remove(dir_.Path("S.SRT").c_str());
  std::remove(dir_.Path("L.LST").c_str());
  EXPECT_EQ(Run(PairLine(1, 2, "0.5"), s), kSimLabelLoad);
}

TEST_F(Similarity, CommentAndHashLines) {
  // ";I " with a blank passes its text on as a comment line, ";Ixx" is kept whole and "; ignored"
  // is dropped. The lines from the data start at index 2. The '#' line goes to the head of the
  // merge list instead.
  const std::string text = ";I Fundort: Kalkberg\r\n;Ixx\r\n; ignored\r\n#COMMENT Probe A\r\n" +
                           PresenceList({{1, {1, 2}}, {2, {2}}}) + "    3    2 ; a comment\r\n";
  ASSERT_EQ(Run(text), 0);
  EXPECT_EQ(CommentLines.count, 4);
  EXPECT_EQ(CommentLines.lines[2], "Fundort: Kalkberg");
  EXPECT_EQ(CommentLines.lines[3], ";Ixx");
  const auto lines = Lines(Read("S.CLT"));
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "#COMMENT Probe A");
  // Start again: the same merge list, comment lines rebuilt.
  const std::string first = Read("S.CLT");
  ASSERT_EQ(Run(text), 0);
  EXPECT_EQ(Read("S.CLT"), first);
  EXPECT_EQ(CommentLines.count, 4);
}

TEST_F(Similarity, PresenceListErrors) {
  struct Case {
    const char *name;
    std::string text;
    // The stack and the result can differ: for an unreadable field the stack holds 1010101, while
    // the run returns which field it was.
    std::vector<int32_t> ids;  // on the stack
    int32_t result;
  };
  std::string many;
  // 50 items times 1000 characteristics gives 50000 different lines, so no repeated-line warning
  // joins the expected error.
  for (int k = 0; k < 50000; ++k) many += PresenceLine(1 + k % 50, 1 + k / 50);
  // Fields are five columns wide and need no blank between them: "    110001" is item 1 with
  // characteristic 10001.
  const Case cases[] = {
      {"item field", "   x1    2\r\n", {1010101}, kSimItemField},
      {"characteristic field", "    1  2y2\r\n", {1010101}, kSimCharField},
      {"item 0", "    0    2\r\n", {kSimNumberBelowOne}, kSimNumberBelowOne},
      {"characteristic missing", "    4\r\n", {kSimNumberBelowOne}, kSimNumberBelowOne},
      {"negative item", "   -4    2\r\n", {kSimNumberBelowOne}, kSimNumberBelowOne},
      {"item above 10000", "10001    2\r\n", {kSimItemAbove}, kSimItemAbove},
      {"characteristic above 10000", "    110001\r\n", {kSimCharAbove}, kSimCharAbove},
      {"50000th record", many, {kSimTooManyRecords}, kSimTooManyRecords},
      {"matrix too large", PresenceLine(2355, 1) + PresenceLine(1, 1), {kSimMatrixCreate}, kSimMatrixCreate},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.name);
    ClearErrorStack();
    // Fresh for each case, so the last status cannot come from the case before.
    view_ = RecordingView{};
    EXPECT_EQ(Run(k.text), k.result);
    std::vector<int32_t> ids = Errors();
    EXPECT_EQ(ids, k.ids);
    EXPECT_TRUE(merge_.empty());
    EXPECT_EQ(view_.statuses.back(), 172);
  }
  ClearErrorStack();
  EXPECT_EQ(Run(PresenceLine(2354, 1) + PresenceLine(1, 1)), 0);  // the largest that fits
}

// A line given twice counts once: Simpson stays at 1 and a warning is left.
TEST_F(Similarity, RepeatedLineCountsOnce) {
  SimilaritySettings s;
  s.coefficient = 2;
  s.pairInput = false;
  // Shared 2 over the smaller count 2 gives 1. If the two extra lines raised the count of item 1
  // to 4, it would be 2 / 3. Two repeats leave one warning, and the run still returns 0.
  ASSERT_EQ(Run(PresenceList({{1, {1, 2}}, {2, {1, 2, 3}}}) + PresenceLine(1, 2) + PresenceLine(1, 2), s), 0);
  EXPECT_EQ(Read("S.CLT"), "    1    2   1.0000000    1\r\n");
  EXPECT_EQ(Errors(), (std::vector<int32_t>{kSimRepeatedLine}));
  EXPECT_NE(view_.statuses.back(), 172);
}

// The quick search writes what the plain scan writes, ties included.
TEST_F(Similarity, QuickSearchEqualsPlainScan) {
  std::mt19937 rng(46);
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    std::string text;
    // Six values spread over up to 44,850 pairs make ties common, and a tie is where two searches
    // could choose different pairs.
    const char *const levels[] = {"0.1", "0.2", "0.25", "0.5", "0.75", "1"};
    for (int i = 1; i <= 300; ++i)
      for (int j = i + 1; j <= 300; ++j)
        if (rng() % (round + 2) != 0) text += PairLine(i, j, levels[rng() % 6]);
    SimilaritySettings s;
    s.pairInput = true;
    ASSERT_EQ(Run(text, s, "Q.MVQ", false), 0);
    // Read before the next run, which writes the same file with the plain scan.
    const std::string quick = Read("Q.CLT");
    ASSERT_EQ(Run(text, s, "Q.MVQ", true), 0);
    EXPECT_EQ(quick, Read("Q.CLT"));
    // Full clustering of 300 items gives 299 merges; the bound rules out agreement between two
    // short lists.
    EXPECT_GT(Lines(quick).size(), 250u);
  }
  // Presence lists with few characteristics tie often.
  std::map<int, std::set<int>> items;
  for (int i = 1; i <= 300; ++i)
    for (int k = 0; k < 3; ++k) items[i].insert(1 + static_cast<int>(rng() % 12));
  for (int c = 1; c <= 6; ++c) {
    SCOPED_TRACE(c);
    SimilaritySettings s;
    s.coefficient = c;
    ASSERT_EQ(Run(PresenceList(items), s, "P.MVQ", false), 0);
    const std::string quick = Read("P.CLT");
    ASSERT_EQ(Run(PresenceList(items), s, "P.MVQ", true), 0);
    EXPECT_EQ(quick, Read("P.CLT"));
  }
}

TEST_F(Similarity, DataFileMissing) {
  const std::string name = dir_.Path("NONE.MVQ");
  // Called directly because the fixture's Run starts from a list text, while this file must not
  // exist.
  EXPECT_EQ(RunSimilarityAnalysis(name, {}, &view_, merge_), kSimDataOpen);
  ASSERT_FALSE(Errors().empty());
  EXPECT_EQ(ErrorSlot(1).passedOnId, kSimDataOpen);
  EXPECT_EQ(ErrorSlot(1).extra, name);
}

}  // namespace
