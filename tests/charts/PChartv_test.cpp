// The bar chart adjustment without its window: ranges counted on a regular raster and on a
// raster file, the written file, the refusals, and a cross-check against a count in Python.
#include "charts/PChartv.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "charts/ChartLineError.h"
#include "common/vx_file_text.h"
#include "common/vx_kill.h"
#include "common/vx_tmpdir.h"
#include "support/HSstr1.h"
#include "support/HSstr1_test_run.h"
#include "support/hserr2.h"

namespace {


// Takes both line ends: the written chart has CRLF, while the Python output in
// MatchesAnIndependentCount has plain LF. Head lines starting with ';' and copied '#' lines are
// dropped, so tests compare counts without them.
std::vector<std::string> DataLines(const std::string &text) {
  std::vector<std::string> v;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line[0] != ';' && line[0] != '#') v.push_back(line);
  }
  return v;
}

// Shared ground of the tests: a job whose source, target and raster lie in one temporary
// directory. The error stack must exist before a run can leave an error on it, hence
// CreateErrorStack in SetUp.
class AdjustTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.Ok());
    ASSERT_TRUE(CreateErrorStack());
    ClearErrorStack();
    job_.source = dir_.Path("S.MVQ");
    job_.target = dir_.Path("S-Ad.MVQ");
    job_.raster = dir_.Path("R.PSC");
    job_.cfg = "ES.CFG";
  }
  // Writes the source anew on each call and sets the accuracy back to 5 unless one is given. A
  // test that needs a missing source must therefore call AdjustBarChart itself, as the end of
  // Refusals does.
  int32_t Run(const std::string &source, double accuracy = 5) {
    VxWriteFile(job_.source, source);
    job_.accuracy = accuracy;
    return AdjustBarChart(job_, &res_);
  }
  VxTempDir dir_{"adjust"};
  AdjustJob job_;
  AdjustResult res_;
};

TEST_F(AdjustTest, Cases) {
  struct Case {
    // A count means overlap, not full cover: the range 143-136 lies only partly in -145..-140 and
    // in -140..-135, yet adds one to both, which gives the 2 in the second case.
    const char *what, *source;
    bool raster;
    const char *rasterText;
    std::vector<std::string> lines;  // data lines of the output
  };
  // max = -130 + trunc(15 / 20) = -130; boundaries -135, -140, ... ; intervals k >= 2, so the
  // topmost step -135..-130 is never counted though the range covers it.
  const Case cases[] = {
      {"145-130 Ma at accuracy 5", "A\tx\t145\t130\n", false, "",
       {"A\tx\t-145.00\t-140.00\t-1\t1", "A\tx\t-140.00\t-135.00\t-1\t1"}},
      {"two lines of one group and name add up", "A\tx\t145\t130\tP1\nA\tx\t143\t136\tP1\n", false, "",
       {"A\tx\t-145.00\t-140.00\tP1\t2", "A\tx\t-140.00\t-135.00\tP1\t2"}},
      {"runs written per group and name", "A\tx\t145\t130\nA\ty\t145\t130\nB\ty\t145\t130\n", false, "",
       {"A\tx\t-145.00\t-140.00\t-1\t1", "A\tx\t-140.00\t-135.00\t-1\t1", "A\ty\t-145.00\t-140.00\t-1\t1",
        "A\ty\t-140.00\t-135.00\t-1\t1", "B\ty\t-145.00\t-140.00\t-1\t1", "B\ty\t-140.00\t-135.00\t-1\t1"}},
      // Raster 0, -10, -20, -30: a range -20..-10 touches the intervals beside it only at bounds.
      {"touching a bound only is not counted", "A\tx\t20\t10\n", true, "a\t-10\nb\t-20\nc\t-30\n",
       {"A\tx\t -20.00\t -10.00\t-1\t1"}},
      {"comments, empty lines and field comments", ";C: S.MVQ : Title\n\nA\tx\t20\t10;note\n\n", true,
       "; raster\na\t-10\n\nb\t-20\nc\t-30\n", {"A\tx\t -20.00\t -10.00\t-1\t1"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ClearErrorStack();
    job_.useRasterFile = c.raster;
    VxWriteFile(job_.raster, c.rasterText);
    ASSERT_EQ(Run(c.source), 0);
    // Boundaries are padded to seven characters: -145.00 fills the field, while -20.00 gets a
    // leading blank. The blank is part of the expected text.
    EXPECT_EQ(DataLines(VxReadFile(job_.target)), c.lines);
  }
}

// The caption keeps the title but takes the target's file name and the suffix. A '#' line is cut
// to 80 characters: "# " and 78 of the 90 x. The raster path stands in the ;D: line even though no
// raster file is used.
TEST_F(AdjustTest, HeadLinesAndHashLines) {
  job_.useRasterFile = false;
  double greatest = -1;
  int lastDone = 0, lastTotal = 0;
  // The callbacks hold references to the locals above and stay set for the second run too, so
  // those locals must outlive both runs. The start values -1 and 0 differ from the expected 1, so
  // a callback that is not called shows up.
  job_.greatestCount = [&](double g) { greatest = g; };
  job_.progress = [&](int d, int t) { lastDone = d; lastTotal = t; };
  ASSERT_EQ(Run(";C: S.MVQ : Jurassic ranges\n#MIN=150\n# " + std::string(90, 'x') + "\nA\tx\t145\t130\n"), 0);
  std::string out = VxReadFile(job_.target);
  EXPECT_EQ(out.substr(0, out.find("A\t")), ";C: S-Ad.MVQ : Jurassic ranges / angepaszt\r\n;D: 1,ES.CFG," + job_.raster +
                                                "\r\n#MIN=150\r\n# " + std::string(78, 'x') + "\r\n");
  EXPECT_EQ(greatest, 1);
  // The source has four lines but only one range; the comment line and the '#' lines are not in
  // the total.
  EXPECT_EQ(lastDone, 1);
  EXPECT_EQ(lastTotal, 1);
  // A caption without ".MVQ" takes the file name.
  ASSERT_EQ(Run(";C: plain caption\nA\tx\t145\t130\n"), 0);
  // The 40 characters end exactly after ";D: 1,", so the configuration and raster names are not
  // compared here.
  EXPECT_EQ(VxReadFile(job_.target).substr(0, 40), std::string(";C: S-Ad.MVQ : S.MVQ / angepaszt\r\n;D: 1,").substr(0, 40));
}

TEST_F(AdjustTest, Refusals) {
  const std::pair<std::string, int32_t> cases[] = {
      {"A\n", kAdNameField},
      {"A\tx\tzz\t1\n", kAdFromField},
      {"A\tx\t1\n", kAdToField},
      {std::string(51, 'g') + "\tx\t1\t2\n", kAdTextTooLong},
      {"A\tx\t1\t2\t" + std::string(51, 'p') + "\n", kAdTextTooLong},
  };
  for (auto &[text, id] : cases) {
    SCOPED_TRACE(text);
    ClearErrorStack();
    EXPECT_EQ(Run(text), id);
  }
  // A field that cannot be read names itself and each later field.
  ClearErrorStack();
  EXPECT_EQ(Run("A\tx\tzz\t1\n"), kAdFromField);
  // Error slots count from 1, the array from 0. The order of the two errors on the stack is left
  // open; only the pair of ids is fixed.
  int32_t ids[2] = {0, 0};
  for (int s = 1; s <= 2; ++s) ids[s - 1] = ErrorSlot(s).passedOnId;
  EXPECT_TRUE((ids[0] == kAdFromField && ids[1] == kAdToField) || (ids[0] == kAdToField && ids[1] == kAdFromField));

  ClearErrorStack();
  std::string many;
  // The loop includes kAdMaxEntries, which gives one line more than the limit. The lines are
  // identical, so it is ranges that are limited, not different names.
  for (int i = 0; i <= kAdMaxEntries; ++i) many += "A\tx\t2\t1\n";
  EXPECT_EQ(Run(many), kAdTooManyRanges);
  ClearErrorStack();
  // The quotient is about 244,444 entries. ParseAccuracy accepts 0.009, so an accepted accuracy
  // can still lead to a raster that is too big for old ages.
  EXPECT_EQ(Run("A\tx\t2000\t1\n", 0.009), kAdRasterTooBig);  // 1.1 * 2000 / 0.009 entries
  ClearErrorStack();
  job_.useRasterFile = true;
  std::string raster;
  // The ages fall by 1 per line, so the raster is in valid order and only its length, one line
  // above the limit, can be refused.
  for (int i = 1; i <= kAdMaxEntries + 1; ++i) raster += "a\t-" + IntStr(i) + "\n";
  VxWriteFile(job_.raster, raster);
  EXPECT_EQ(Run("A\tx\t2\t1\n"), kAdTooManyRasterLines);
  ClearErrorStack();
  VxWriteFile(job_.raster, "a\tq\n");
  EXPECT_EQ(Run("A\tx\t2\t1\n"), kAdRasterField);
  ClearErrorStack();
  job_.raster = dir_.Path("none.PSC");
  EXPECT_EQ(Run("A\tx\t2\t1\n"), kAdRasterOpen);
  ClearErrorStack();
  // With the raster file off, the missing none.PSC no longer stops the run and it gets as far as
  // creating the target, whose directory does not exist.
  job_.useRasterFile = false;
  job_.target = dir_.Path("no/such/T.MVQ");
  EXPECT_EQ(Run("A\tx\t2\t1\n"), kAdTargetCreate);
  ClearErrorStack();
  job_.source = dir_.Path("none.MVQ");
  // Called without Run, which would create the source, and without a result, which is optional.
  EXPECT_EQ(AdjustBarChart(job_), kAdSourceOpen);
}

// A raster runs from the youngest boundary to the oldest: one listed oldest first, with a
// positive age or a boundary twice would count ranges in the wrong intervals or nowhere.
TEST_F(AdjustTest, RasterNotRunningYoungerToOlderIsRefusedNamingFileAndLine) {
  const struct {
    const char *what, *raster;
    int32_t lineNo;
    const char *line;
  } cases[] = {
      {"oldest first", "; stages\nHettangian\t-201\nSinemurian\t-199\n", 3, "Sinemurian\t-199"},
      {"positive ages", "a\t10\nb\t20\n", 1, "a\t10"},
      {"zero after the start", "a\t0\n", 1, "a\t0"},
      {"a boundary twice", "a\t-10\nb\t-20\nc\t-20\n", 3, "c\t-20"},
      {"one step back", "a\t-10\nb\t-30\nc\t-20\nd\t-40\n", 3, "c\t-20"},
  };
  job_.useRasterFile = true;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    ClearErrorStack();
    // Removed before the run so that the check at the end of the loop speaks about this run alone.
    std::filesystem::remove(job_.target);
    VxWriteFile(job_.raster, c.raster);
    EXPECT_EQ(Run("A\tx\t25\t5\n"), kAdRasterOrder);
    ASSERT_TRUE(ErrorPending());
    EXPECT_EQ(ErrorSlot(1).id, kAdRasterOrder);
    // The extra text must carry the line number, the line as it stands in the file and the
    // raster's path, so that a user can find the place.
    EXPECT_EQ(ErrorSlot(1).extra, ChartLineErrorText(5, c.lineNo, c.line, job_.raster));
    EXPECT_FALSE(std::filesystem::exists(job_.target)) << "no counts written";
  }
}

// The shipped sample: Arietites and Asteroceras in the Sinemurian, Uptonia in the Sinemurian
// and the Pliensbachian.
TEST_F(AdjustTest, ShippedStagesCountAsByHand) {
  job_.useRasterFile = true;
  job_.raster = std::string(VX_SOURCE_DIR) + "/data/samples/STAGES.PSC";
  // The sample is copied to the temporary directory by Run and the target is written there, so the
  // shipped data stay untouched. Changing either sample file means counting the expected lines
  // again.
  ASSERT_EQ(Run(VxReadFile(std::string(VX_SOURCE_DIR) + "/data/samples/ADJUST.MVQ")), 0);
  EXPECT_EQ(DataLines(VxReadFile(job_.target)),
            (std::vector<std::string>{"Jurassic\tArietites\t-199.00\t-191.00\t-1\t1",
                                      "Jurassic\tAsteroceras\t-199.00\t-191.00\t-1\t1",
                                      "Jurassic\tUptonia\t-199.00\t-191.00\t-1\t1",
                                      "Jurassic\tUptonia\t-191.00\t-183.00\t-1\t1"}));
}

TEST_F(AdjustTest, WriteErrorEndsTheRun) {
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  job_.target = "/dev/full";
  std::string many;
  // Each of the 3000 groups gets two data lines of at least 27 bytes, so the chart is over 162,000
  // bytes long.
  for (int i = 0; i < 3000; ++i) many += "G" + IntStr(i) + "\tx\t145\t130\n";
  const int32_t r = Run(many);
  // Whether the failure shows on creating or on writing is left open; either id is accepted, but
  // success is not.
  EXPECT_TRUE(r == kAdTargetWrite || r == kAdTargetCreate) << r;
  EXPECT_TRUE(ErrorPending());
  // Written beside and put in place: a device is never replaced by a plain file.
  struct stat st {};
  ASSERT_EQ(stat("/dev/full", &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode));
}

// A disk that fills up or fails at any change of the write: the run is told failed and the old
// chart stays byte for byte, or the new one is there whole.
TEST_F(AdjustTest, AChartNotWrittenWholeLeavesTheOldOne) {
  std::string many;
  for (int i = 0; i < 3000; ++i) many += "G" + IntStr(i) + "\tx\t145\t130\n";
  const std::string old = ";C: old chart\r\nG\tx\t-140.00\t-145.00\t-1\t1\r\n";
  // A run without failures gives the reference that a successful run below must match byte for
  // byte.
  ASSERT_EQ(Run(many), 0);
  const std::string whole = VxReadFile(job_.target);
  ASSERT_GT(whole.size(), 70000u);
  for (const int err : {ENOSPC, EIO}) {
    SCOPED_TRACE(err);
    int told = 0;
    const int points = vxkill::FailAtEachFileChange(
        [&] {
          // Puts the old chart back and empties the error stack, so that neither a finished chart
          // nor an error of an earlier run can satisfy the checks.
          VxWriteFile(job_.target, old);
          ClearErrorStack();
        },
        [&] { return AdjustBarChart(job_, &res_); },
        [&](int point, int32_t r) {
          SCOPED_TRACE(point);
          if (r == 0) {
            // Compared inside EXPECT_TRUE so that a mismatch does not print two charts of this
            // size.
            EXPECT_TRUE(VxReadFile(job_.target) == whole);
            return;
          }
          ++told;
          EXPECT_TRUE(r == kAdTargetWrite || r == kAdTargetCreate) << r;
          EXPECT_TRUE(ErrorPending());
          EXPECT_TRUE(VxReadFile(job_.target) == old) << VxReadFile(job_.target).size() << " bytes";
          // Only the source and the target may remain. A third entry would be a partly written
          // file left behind by the failed run.
          EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.Path()),
                                  std::filesystem::directory_iterator()),
                    2);
        },
        err, 100);
    // Without these two checks the test would also pass if no failure had ever reached the run.
    EXPECT_GT(points, 1);
    EXPECT_GT(told, 1);
  }
}

TEST_F(AdjustTest, AccuracyEdit) {
  // Accepted are 0.009 to 1, with a decimal comma as well as a point. Refused text must leave the
  // value passed in as it was, which is why acc is set to the default for each case.
  const std::pair<const char *, bool> cases[] = {{"0.005", false}, {"0.009", true}, {"1", true},  {"1.5", false},
                                                 {"0,5", true},    {"abc", false},  {"", false}, {"0.02", true}};
  for (auto &[text, ok] : cases) {
    double acc = kAdAccuracyDefault;
    EXPECT_EQ(ParseAccuracy(text, acc), ok) << text;
    if (!ok) EXPECT_EQ(acc, kAdAccuracyDefault);
  }
  EXPECT_EQ(AccuracyText(0.02), "0.02");
  EXPECT_EQ(AccuracyText(1), "1");
}

// 500 random ranges counted by a few lines of Python on the same raster file.
TEST_F(AdjustTest, MatchesAnIndependentCount) {
  // The seed repeats the data with one standard library; another may draw other numbers. That does
  // no harm, since the expected counts are worked out from the same files.
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> age(0, 100);
  std::uniform_int_distribution<int> pick(0, 4);
  std::string src, raster;
  // Forty boundaries from -2.50 to -100.00 cover the whole span the ages are drawn from.
  for (int b = 1; b <= 40; ++b) raster += "s\t" + RealStr(-b * 2.5, 0, 2) + "\n";
  for (int i = 0; i < 500; ++i) {
    double a = age(rng), b = age(rng);
    // The larger age comes first, as the older end. Group and name are drawn for each line without
    // sorting, so a pair can come back later; its counts then start again in a new block instead
    // of adding to the earlier one.
    src += "G" + IntStr(pick(rng)) + "\tN" + IntStr(pick(rng)) + "\t" + RealStr(std::max(a, b), 0, 3) + "\t" +
           RealStr(std::min(a, b), 0, 3) + "\n";
  }
  job_.useRasterFile = true;
  VxWriteFile(job_.raster, raster);
  ASSERT_EQ(Run(src), 0);
  std::string out;
  // In bd, index 0 is unused and index 1 is the implied 0, so k = 2 is the interval -2.5..0. Both
  // comparisons are strict: a range 4 to 3 gives f = -4 and t = -3, counts in -5..-2.5 (-4 < -2.5
  // and -3 > -5), but not in -2.5..0.
  ASSERT_EQ(RunProgram({"/usr/bin/python3", "-c",
                        "import sys\n"
                        "bd=[None,0.0]+[float(l.split('\\t')[1]) for l in open(sys.argv[2]) if l.strip()]\n"
                        "rows=[l.rstrip('\\n').split('\\t') for l in open(sys.argv[1]) if l.strip()]\n"
                        "out=[];cur=None;cnt={}\n"
                        "def flush():\n"
                        "  for k in range(len(bd)-1,1,-1):\n"
                        "    if cnt.get(k): out.append('%s\\t%s\\t%7.2f\\t%7.2f\\t-1\\t%d'%(cur[0],cur[1],bd[k],bd[k-1],cnt[k]))\n"
                        "for g,n,f,t in rows:\n"
                        "  f=-abs(float(f));t=-abs(float(t))\n"
                        "  if cur!=(g,n):\n"
                        "    if cur: flush()\n"
                        "    cur=(g,n);cnt={}\n"
                        "  for k in range(len(bd)-1,1,-1):\n"
                        "    if f<bd[k-1] and t>bd[k]: cnt[k]=cnt.get(k,0)+1\n"
                        "if cur: flush()\n"
                        "print('\\n'.join(out))\n",
                        job_.source, job_.raster},
                       out),
            0);
  std::vector<std::string> want = DataLines(out);
  EXPECT_EQ(DataLines(VxReadFile(job_.target)), want);
  // Guards against two nearly empty lists that agree.
  EXPECT_GT(want.size(), 100u);
}

}  // namespace
