// The factor analysis without its window: the value file, both centroid passes against an
// independent NumPy version and R's cor(), the refusals and the diagram file.
#include "charts/PFactor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <fstream>
#include <map>
#include <random>
#include <sstream>

#include "charts/HGrafikDraw.h"
#include "common/vx_file_text.h"
#include "common/vx_kill.h"
#include "common/vx_tmpdir.h"
#include "support/HSstr1.h"
#include "support/HSstr1_test_run.h"
#include "support/hserr2.h"

namespace {


// A value file of correlated variables; every 7th cell of var 3 and a few others missing.
std::string Fixture(int rows, int vars, bool withMissing, unsigned seed) {
  // The references read the file this text is written to, so no expected number depends on which
  // values the seed happens to give.
  std::mt19937 rng(seed);
  std::normal_distribution<double> nd(0, 1);
  std::ostringstream s;
  s << ";C: test data\n;D: 60,X.CFG\n";
  for (int v = 1; v <= vars; ++v) s << "#" << v << ";var" << v << "\n";
  for (int r = 1; r <= rows; ++r) {
    double f1 = nd(rng), f2 = nd(rng);
    for (int v = 1; v <= vars; ++v) {
      // Two hidden factors plus noise. Odd variables take 0.8 of f1 and even ones 0.3; multiples
      // of 3 take -0.7 of f2 and the others 0.2, so variable 3 is 0.8 f1 - 0.7 f2 + noise + 3. The
      // added v only shifts the mean, which the correlations must ignore.
      double x = (v % 2 ? 0.8 : 0.3) * f1 + (v % 3 ? 0.2 : -0.7) * f2 + 0.5 * nd(rng) + v;
      // The second condition scatters single gaps over the variables: row 5 of variable 1 (5 % 23
      // = 5) or row 4 of variable 7 (28 % 23 = 5).
      bool missing = withMissing && ((v == 3 && r % 7 == 0) || (r * v) % 23 == 5);
      s << r << ";" << v << ";";
      // A gap has to be written as 99. Leaving the line out would give the cell the value 0, which
      // counts as known.
      if (missing) s << "99\n";
      else s << RealStr(x, 0, 12) << "\n";
    }
  }
  return s.str();
}

// Runs the NumPy script on the file and collects its output by key, each line being a key such as
// "1.mean" followed by its numbers. An empty map means the script did not end with 0.
std::map<std::string, std::vector<double>> Reference(const std::string &file) {
  std::string out;
  std::map<std::string, std::vector<double>> m;
  if (RunProgram({"/usr/bin/python3", VX_SOURCE_DIR "/tests/charts/factor_reference.py", file}, out) != 0) return m;
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream ls(line);
    std::string key;
    ls >> key;
    double x;
    while (ls >> x) m[key].push_back(x);
  }
  return m;
}

std::vector<double> Flat(const FaMatrix &m) { return m.v; }

void ExpectNear(const std::vector<double> &got, const std::vector<double> &want, const std::string &what) {
  // The assertion leaves only this helper, not the calling test, so one wrong length does not hide
  // the later comparisons, and the loop cannot index past the shorter vector.
  ASSERT_EQ(got.size(), want.size()) << what;
  for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-9) << what << " [" << i << "]";
}

// A final line break adds no empty line at the end: "a\nb\n" gives two lines.
std::vector<std::string> SplitLines(const std::string &text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

class FactorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.Ok());
    // Refusals are recorded on an error stack that outlives a single test. It is emptied here so
    // that ErrorPending cannot answer for an earlier one.
    ASSERT_TRUE(CreateErrorStack());
    ClearErrorStack();
  }
  // Takes the text through a real file, then reader and analysis, and returns the first id that is
  // not 0. When reading fails, p stays as the caller passed it.
  int32_t Run(const std::string &text, FactorData &d, FactorPass p[2]) {
    std::string f = dir_.Path("F.MVQ");
    VxWriteFile(f, text);
    if (int32_t r = ReadFactorData(f, d); r != 0) return r;
    return RunFactorAnalysis(d, p);
  }
  VxTempDir dir_{"factor"};
};

TEST_F(FactorTest, BothPassesMatchNumPy) {
  for (bool missing : {false, true}) {
    SCOPED_TRACE(missing ? "with 99" : "complete");
    std::string f = dir_.Path(missing ? "M.MVQ" : "C.MVQ");
    VxWriteFile(f, Fixture(40, 7, missing, missing ? 11 : 5));
    auto ref = Reference(f);
    // The skip leaves the whole test, not just this round of the loop.
    if (ref.empty()) GTEST_SKIP() << "python3-numpy is missing (scripts/setup.sh installs it)";
    FactorData d;
    ASSERT_EQ(ReadFactorData(f, d), 0);
    ASSERT_EQ(d.nRows, 40);
    ASSERT_EQ(d.nVars, 7);
    EXPECT_EQ(d.names[6], "var7");
    FactorPass p[2];
    ASSERT_EQ(RunFactorAnalysis(d, p), 0);
    for (int k = 0; k < 2; ++k) {
      // Keys carry the pass number, "1." or "2.". A key the script did not print makes ref[]
      // insert an empty vector, which then fails the length check in ExpectNear instead of passing
      // unnoticed.
      std::string t = IntStr(k + 1) + ".";
      ExpectNear(p[k].rawStats.mean, ref[t + "mean"], t + "mean");
      ExpectNear(p[k].rawStats.sd, ref[t + "sd"], t + "sd");
      ExpectNear(p[k].stdStats.mean, ref[t + "smean"], t + "smean");
      ExpectNear(Flat(p[k].corr), ref[t + "corr"], t + "corr");
      ExpectNear(p[k].diag1, ref[t + "diag"], t + "diag");
      ExpectNear({p[k].total1}, ref[t + "T"], t + "T");
      ExpectNear(p[k].a, ref[t + "a"], t + "a");
      ExpectNear(Flat(p[k].residual), ref[t + "residual"], t + "residual");
      std::vector<double> refl;
      for (bool b : p[k].reflected) refl.push_back(b ? 1 : 0);
      ExpectNear(refl, ref[t + "reflected"], t + "reflected");
      ExpectNear(Flat(p[k].reflectedM), ref[t + "reflectedM"], t + "reflectedM");
      ExpectNear({p[k].total2}, ref[t + "T2"], t + "T2");
      ExpectNear(p[k].b, ref[t + "b"], t + "b");
      ExpectNear(p[k].h, ref[t + "h"], t + "h");
      // The centroid identities.
      double sa = 0;
      // First loadings are column sums divided by sqrt(T), so together they give T / sqrt(T) =
      // sqrt(T); a total of 9 means loadings adding up to 3. The communality h is the sum of both
      // squared loadings: 0.6 and 0.3 give 0.45.
      for (int i = 0; i < d.nVars; ++i) {
        sa += p[k].a[i];
        EXPECT_NEAR(p[k].h[i], p[k].a[i] * p[k].a[i] + p[k].b[i] * p[k].b[i], 1e-12);
      }
      EXPECT_NEAR(sa, std::sqrt(p[k].total1), 1e-9);
    }
    EXPECT_EQ(p[1].diag1, p[0].h);  // the second pass starts from the first's communalities
  }
}

TEST_F(FactorTest, CorrelationsOfCompleteDataAreRsCor) {
  std::string f = dir_.Path("R.MVQ");
  // The sizes 30 and 5 are repeated in the R script's matrix and must change together. The data
  // must be complete, since R would take 99 as an ordinary value.
  VxWriteFile(f, Fixture(30, 5, false, 3));
  FactorData d;
  ASSERT_EQ(ReadFactorData(f, d), 0);
  FactorPass p[2];
  ASSERT_EQ(RunFactorAnalysis(d, p), 0);
  std::string out;
  // The script keeps only lines starting with a digit, dropping the header and name lines, and
  // places each value by its row and variable number. It zeroes the diagonal because corr is
  // compared before any diagonal estimate is in it, and %.17g prints doubles without loss.
  ASSERT_EQ(RunProgram({"/usr/bin/Rscript", "-e",
                        "l <- readLines(commandArgs(TRUE)[1]); l <- l[grepl('^[0-9]', l)];"
                        " d <- do.call(rbind, strsplit(l, ';'));"
                        " m <- matrix(0, 30, 5); m[cbind(as.integer(d[,1]), as.integer(d[,2]))] <- as.numeric(d[,3]);"
                        " c <- cor(m); diag(c) <- 0; cat(sprintf('%.17g', t(c)), sep='\\n')",
                        f},
                       out),
            0);
  std::istringstream in(out);
  std::vector<double> r;
  double x;
  while (in >> x) r.push_back(x);
  ExpectNear(Flat(p[0].corr), r, "cor");
}

// Single cases, each on a small file.
TEST_F(FactorTest, Cases) {
  struct Case {
    const char *what;
    std::string text;
    std::function<void(const FactorData &, const FactorPass *)> check;
  };
  const Case cases[] = {
      {"constant variable stays unstandardised with r = 0 and diagonal 0",
       "1;1;1\n2;1;2\n3;1;4\n1;2;5\n2;2;5\n3;2;5\n1;3;2\n2;3;1\n3;3;5\n",
       [](const FactorData &, const FactorPass *p) {
         // Variables count from 1 in the file and from 0 in the arrays, so variable 2 is column 1
         // here.
         EXPECT_FALSE(p[0].rawStats.standardised[1]);
         EXPECT_EQ(p[0].rawStats.sd[1], 0);
         for (int r = 0; r < 3; ++r) EXPECT_EQ(p[0].standard(r, 1), 0);
         EXPECT_EQ(p[0].corr(0, 1), 0);
         EXPECT_EQ(p[0].corr(2, 1), 0);
         EXPECT_EQ(p[0].diag1[1], 0);
       }},
      {"single known value: not standardised",
       "1;1;1\n2;1;2\n3;1;4\n1;2;7\n2;2;99\n3;2;99\n1;3;2\n2;3;1\n3;3;5\n",
       [](const FactorData &, const FactorPass *p) {
         EXPECT_FALSE(p[0].rawStats.standardised[1]);
         EXPECT_EQ(p[0].rawStats.count[1], 1);
         EXPECT_EQ(p[0].corr(0, 1), 0);
         EXPECT_EQ(p[0].diag1[1], 0);
       }},
      {"unnamed cells are 0, only 99 is missing",
       "1;1;1\n3;1;4\n1;2;1\n2;2;99\n3;2;3\n",
       [](const FactorData &d, const FactorPass *p) {
         // Row 2 has no line for variable 1. Its 0 counts as a known value, giving a count of 3
         // and a mean of (1 + 0 + 4) / 3, while the 99 in variable 2 lowers that count to 2.
         EXPECT_EQ(d.raw(1, 0), 0);
         EXPECT_EQ(p[0].rawStats.count[0], 3);
         EXPECT_EQ(p[0].rawStats.count[1], 2);
         EXPECT_DOUBLE_EQ(p[0].rawStats.mean[0], 5.0 / 3);
         EXPECT_EQ(p[0].standard(1, 1), kFaMissing);
       }},
      {"empty lines are skipped, names kept to 64, a longer one ending in the mark",
       "\n#2;" + std::string(70, 'n') + "\n\n1;1;1\n2;1;2\n3;1;4\n\n1;2;2\n2;2;1\n3;2;5\n",
       [](const FactorData &d, const FactorPass *) {
         EXPECT_EQ(d.names[1], std::string(63, 'n') + kShortenedMark);
         EXPECT_EQ(d.nRows, 3);
       }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ClearErrorStack();
    // Fresh data and passes for each case, so nothing from the previous one can satisfy a check.
    FactorData d;
    FactorPass p[2];
    ASSERT_EQ(Run(c.text, d, p), 0);
    c.check(d, p);
  }
}

TEST_F(FactorTest, AllCorrelationsNegativeGiveFirstDiagonalsZero) {
  // Two variables moving against each other.
  FactorData d;
  d.nRows = 4;
  d.nVars = 2;
  d.names.assign(kFaMaxVars, "");
  d.raw.Resize(4, 2);
  double x[4] = {1, 2, 3, 5};
  // The second column becomes -2, -4, -5.5, -10: strongly opposed to the first, but not an exact
  // multiple of it.
  for (int r = 0; r < 4; ++r) { d.raw(r, 0) = x[r]; d.raw(r, 1) = -2 * x[r] + (r == 2 ? 0.5 : 0); }
  FactorPass p;
  // Every diagonal 0 and a negative total: refused rather than a NaN loading.
  EXPECT_EQ(RunFactorPass(d, {}, p), kFaTotalNotPositive);
  // The pass fills in its correlations and diagonals before refusing. With both diagonals 0 the
  // total is just twice the negative correlation, whose square root would be NaN.
  EXPECT_LT(p.corr(0, 1), 0);
  EXPECT_EQ(p.diag1[0], 0);
  EXPECT_EQ(p.diag1[1], 0);
}

TEST_F(FactorTest, Refusals) {
  // Most of these are refused while reading. The two constant variables read without error, but
  // their correlations and diagonals are all 0, so the total is 0 and the analysis refuses them.
  const std::pair<const char *, int32_t> cases[] = {
      {"1;17;3\n", kFaVarRange},       {"257;1;3\n", kFaRowRange},    {"0;1;3\n", kFaRowRange},
      {"1;0;3\n", kFaVarRange},        {"-1;1;3\n", kFaRowRange},     {"#17;name\n", kFaVarRange},
      {"#x;name\n", kFaVarNumber},     {"a;1;3\n", kFaRowField},      {"1;b;3\n", kFaVarField},
      {"1;1;c\n", kFaValueField},      {"1;1\n", kFaValueField},
      {"1;1;99\n2;1;99\n1;2;1\n2;2;3\n", kFaNoKnownValue},
      {"1;1;1\n2;1;1\n1;2;1\n2;2;1\n", kFaTotalNotPositive},
      // No value line: the file holds no data (not a chart of nothing).
      {"", kFaNoValues},               {"\n", kFaNoValues},          {"\r\n \r\n   \r\n", kFaNoValues},
      {";C: F\r\n;D: 60,FA.CFG\r\n#1;a\r\n#2;b\r\n", kFaNoValues},
  };
  for (auto &[text, id] : cases) {
    SCOPED_TRACE(text);
    ClearErrorStack();
    FactorData d;
    FactorPass p[2];
    EXPECT_EQ(Run(text, d, p), id);
    EXPECT_TRUE(ErrorPending());
  }
  FactorData d;
  EXPECT_EQ(ReadFactorData(dir_.Path("none.MVQ"), d), kFaSourceOpen);
}

// A bad line after good ones: the counts and the cells agree, holding the values read.
TEST_F(FactorTest, BadLineAfterGoodOnesKeepsTheValuesRead) {
  // In the second case the refused variable 17 must not widen the data: the counts stay at the 2
  // rows and 2 variables already read.
  const std::pair<const char *, int32_t> cases[] = {
      {"1;1;1\n1;2;2\n2;1;3\n2;2;3,4x\n", kFaValueField},
      {"1;1;1\n1;2;2\n2;1;3\n1;17;4\n", kFaVarRange},
  };
  for (auto &[text, id] : cases) {
    SCOPED_TRACE(text);
    ClearErrorStack();
    FactorData d;
    EXPECT_EQ(ParseFactorLines(SplitLines(text), d), id);
    ASSERT_EQ(d.nRows, 2);
    ASSERT_EQ(d.nVars, 2);
    ASSERT_EQ(d.raw.rows, 2);
    ASSERT_EQ(d.raw.cols, 2);
    EXPECT_EQ(d.raw(0, 1), 2);
    EXPECT_EQ(d.raw(1, 0), 3);
  }
}

TEST_F(FactorTest, SumTexts) {
  // Trailing zeros are dropped, and a small negative that rounds to zero must not appear as "-0".
  // FaCellText differs in keeping three decimals.
  const std::pair<double, const char *> cases[] = {
      {2.5, "2.5"}, {0.0, "0"}, {-0.0001, "0"}, {1.25, "1.25"}, {-3.1, "-3.1"}, {10, "10"}, {0.123, "0.123"}};
  for (auto &[x, t] : cases) EXPECT_EQ(FaSumText(x), t) << x;
  EXPECT_EQ(FaCellText(2.5), "2.500");
}

TEST_F(FactorTest, DiagramFile) {
  // The dot in the directory x.y must not be taken for the start of the extension.
  EXPECT_EQ(FactorDiagramName("/data/x.y/X.MVQ"), "/data/x.y/X_D.MVQ");
  EXPECT_EQ(FactorDiagramName("X.MVQ"), "X_D.MVQ");
  std::string src = dir_.Path("X.MVQ");
  std::string dia = FactorDiagramName(src);
  ASSERT_EQ(WriteFactorDiagram(src, dia, {"a b", "c"}, {0.5, -0.25}, {0.125, 1}), 0);
  // Coordinates are padded to six characters, so 0.5 is written with a leading blank where -0.25
  // has its minus sign.
  EXPECT_EQ(VxReadFile(dia), ";C: Faktorendiagramm aus " + dir_.Path("X") + "\r\n;D: 6,MVQFAC.CFG,,0,0,0\r\n"
                          "LABEL X;f1\r\nLABEL Y;f2\r\nLABEL HEAD;X.MVQ\r\n"
                          "DATA POINT; 0.500; 0.125;a b\r\nDATA POINT;-0.250; 1.000;c\r\n");
  ClearErrorStack();
  EXPECT_EQ(WriteFactorDiagram(src, dir_.Path("no/such/D.MVQ"), {"a"}, {1}, {1}), kFaDiagramWrite);
}

// A diagram written over an old one on a disk that fills up or fails at any change: told, the
// old diagram byte for byte, or the new one whole.
TEST_F(FactorTest, ADiagramNotWrittenWholeLeavesTheOldOne) {
  const std::string src = dir_.Path("X.MVQ");
  const std::string dia = FactorDiagramName(src);
  ASSERT_EQ(WriteFactorDiagram(src, dia, {"a b", "c"}, {0.5, -0.25}, {0.125, 1}), 0);
  // An undisturbed write supplies the text that a successful round must match.
  const std::string whole = VxReadFile(dia);
  const std::string old = ";C: the old diagram\r\n";
  for (const int err : {ENOSPC, EIO}) {
    SCOPED_TRACE(err);
    int told = 0;
    const int points = vxkill::FailAtEachFileChange(
        [&] {
          // Each round starts from the old diagram again, as an earlier round may have replaced
          // it.
          VxWriteFile(dia, old);
          ClearErrorStack();
        },
        [&] { return WriteFactorDiagram(src, dia, {"a b", "c"}, {0.5, -0.25}, {0.125, 1}); },
        [&](int point, int32_t r) {
          SCOPED_TRACE(point);
          // A result of 0 is accepted only with the complete new file in place, any other only
          // with the old one untouched; a mixture fails either way.
          if (r == 0) {
            EXPECT_EQ(VxReadFile(dia), whole);
            return;
          }
          ++told;
          EXPECT_EQ(r, kFaDiagramWrite);
          EXPECT_EQ(VxReadFile(dia), old);
        },
        err, 100);
    // These guard against an empty run: several file changes must have been reached, and at least
    // one failure must have been reported.
    EXPECT_GT(points, 1);
    EXPECT_GT(told, 0);
  }
  ClearErrorStack();
}

}  // namespace
