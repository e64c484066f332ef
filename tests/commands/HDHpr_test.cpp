// Command files run through the executor: typed commands end to end, headless.
#include "commands/HDPrg.h"
#include "platform/os/osend.h"
#include "tests/commands/HDCom_testutil.h"
#include "tests/engine/HDUSE_testutil.h"
#include "tests/common/vx_kill.h"

namespace comtest {
namespace {

// Runs command files with DO through the same executor as typed lines, and checks the memo, the
// error entries and the files left on disk. SetUp puts the people table and the fixture files into
// the scratch folder. A file works on the caller's area, so a USE inside it is still in force when
// DO returns, and the tests read records through that area. A failed line asks through the message
// box hook whether to go on, which MsgBoxAnswer decides. CommandFileStop writes its own files and
// interrupts them from the hooks.
struct CommandFileTest : CommandTest {
  void SetUp() override {
    CommandTest::SetUp();
    MakePeople();
    for (const char *f :
         {"SETUP.HPR", "COMMENTS.HPR", "FAILING.HPR", "QUITS.HPR", "SELF.HPR", "SETUP.TXT", "DAY.HPR", "CARD.RFM"})
      fs::copy_file(fs::path(VX_FIXTURES) / "commands" / f, dir_ / f);
  }
  // Reads the record through the current area, so a table must be open. The first byte of a record
  // is its mark, '*' when deleted.
  bool Deleted(int32_t rec) {
    std::vector<uint8_t> b(static_cast<size_t>(area->recordLength));
    EXPECT_EQ(ReadRecord(area, rec, b.data()), 0);
    return b[0] == '*';
  }
};

TEST_F(CommandFileTest, DoRunsTheLinesAndNumbersThemInTheMemo) {
  ASSERT_EQ(Run("DO SETUP"), 0);
  ASSERT_NE(area, nullptr);  // USE in the file opened the caller's area
  // The adults of Bonn are records 1, 3 and 7. Record 3 is marked deleted and is still listed,
  // with a star after its number. The tabs come from ListDelim, which the fixture sets to 9.
  EXPECT_EQ(ReadLines(dir_ / "ADULTS.TXT"), (std::vector<std::string>{"RECNO\tNAME\tAGE\t", "1  \tAnna\t34\t",
                                                                     "3 *\tCleo\t27\t", "7  \tGerd\t19\t"}));
  EXPECT_EQ(memo.lines[0], "1 : ; Opens the people table and lists the adults of Bonn");
  EXPECT_EQ(memo.lines[1], "2 : USE PEOPLE");
  EXPECT_EQ(memo.lines.back(), "OK");
  EXPECT_EQ(std::stod(memo.lines[memo.lines.size() - 2].substr(4)), 3.0);
  // The empty line 3 is counted and shown, not run.
  EXPECT_EQ(std::count(memo.lines.begin(), memo.lines.end(), "3 : "), 1);
}

TEST_F(CommandFileTest, NamesWithAnExtensionKeepIt) {
  ASSERT_EQ(Run("DO SETUP.TXT"), 0);
  // MakePeople leaves record 4 unmarked, so the mark shows that SETUP.TXT itself ran and not
  // SETUP.HPR.
  EXPECT_TRUE(Deleted(4));
  EXPECT_EQ(Run("DO NOTHERE"), 33016600);
  // The same outer id covers every failed DO here; the id passed on tells a file not found,
  // 39010100, from a line that failed, 39010201.
  EXPECT_EQ(PassedOn(33016600), 39010100);
}

TEST_F(CommandFileTest, QuestionMarkAsksForAFileWithTheMask) {
  // Static, so that the lambda can write to it without a capture.
  static std::string asked;
  SelectFileHook = [](const std::string &mask, WindowHandle) {
    asked = mask;
    return std::string("SETUP.TXT");
  };
  ASSERT_EQ(Run("DO ?"), 0);
  SelectFileHook = [](const std::string &, WindowHandle) { return std::string(); };
  EXPECT_EQ(asked, "*.HPR");
  EXPECT_TRUE(Deleted(4));
}

// A command file whose read fails part-way is told failed: its lines after the failure did not
// run, never a file told done.
TEST_F(CommandFileTest, AFileReadOnlyInPartIsToldFailed) {
  // About 150 KB of comment lines, 3001 with the END line, so that the file takes several reads
  // and failures can fall in the middle.
  std::string text;
  for (int i = 1; i <= 3000; ++i) text += "; line " + std::to_string(i) + " of a file long enough for several reads\n";
  text += "; END\n";
  for (const int err : {EIO, EACCES}) {
    SCOPED_TRACE(err);
    int told = 0;
    // Before each run the file is written anew and the memo and error stack are emptied, so each
    // result belongs to one failing read.
    const int points = vxkill::FailAtEachRead(
        [&] {
          std::ofstream(dir_ / "LONG.HPR", std::ios::binary) << text;
          memo.lines.clear();
          ClearErrorStack();
        },
        [&] { return Run("DO LONG"); },
        [&](int point, int32_t r) {
          // A run may return 0 only if it got as far as the last line, number 3001. Comments add
          // no OK, so that line ends the memo.
          if (r != 0) ++told;
          else EXPECT_EQ(memo.lines.empty() ? "" : memo.lines.back(), "3001 : ; END") << point;
        },
        err, 200);
    // Without these two limits the test would pass even if no read had been made to fail.
    EXPECT_GT(points, 2);
    EXPECT_GT(told, 2);
  }
}

TEST_F(CommandFileTest, CommentsOnlyWritesTheLinesAndSucceeds) {
  ASSERT_EQ(Run("DO COMMENTS"), 0);
  // Comment lines are numbered and shown with their leading blanks, but no OK follows, as nothing
  // was run.
  EXPECT_EQ(memo.lines, (std::vector<std::string>{"1 : ; only comments", "2 : ;", "3 :    ; indented comment"}));
}

TEST_F(CommandFileTest, AFailedLineAsksWhetherToGoOn) {
  MsgBoxAnswer = kIdYes;
  ASSERT_EQ(Run("DO FAILING"), 0);
  // The mark on record 2 is set by a line after the failing one, so it shows whether the file went
  // on.
  EXPECT_TRUE(Deleted(2));
  EXPECT_NE(std::find(memo.lines.begin(), memo.lines.end(), "Error"), memo.lines.end());
  EXPECT_EQ(ShownErrors().size(), 1u);

  // Takes the mark off again and closes the table, so the second run starts as the first did.
  RunAll({"RECALL ALL", "CLOSE ALL"});
  memo.lines.clear();
  MsgBoxAnswer = kIdNo;
  EXPECT_EQ(Run("DO FAILING"), 33016600);
  EXPECT_EQ(PassedOn(33016600), 39010201);
  EXPECT_FALSE(Deleted(2));
  // The memo gets its "Error" line when the file goes on; when it stops, the failure is told by
  // the returned id instead.
  EXPECT_EQ(std::find(memo.lines.begin(), memo.lines.end(), "Error"), memo.lines.end());
}

TEST_F(CommandFileTest, QuitEndsTheFileOnly) {
  bool quit = false;
  ASSERT_EQ(ExecuteCommandLine(area, quit, "DO QUITS", &memo, nullptr), 0);
  // QUIT inside the file closes the work areas, but the caller's flag stays false, so the program
  // itself goes on.
  EXPECT_FALSE(quit);
  EXPECT_EQ(area, nullptr);
  EXPECT_EQ(WorkAreaTable[1], nullptr);
  EXPECT_EQ(memo.lines.back(), "OK");
  EXPECT_EQ(memo.lines[memo.lines.size() - 2], "2 : QUIT");
}

TEST_F(CommandFileTest, AFileThatRunsItselfStopsAtTheDepthLimit) {
  // With No as the answer, each level ends at the failure of the one below it instead of going on
  // with its next line.
  MsgBoxAnswer = kIdNo;
  ASSERT_EQ(Run("DEFINE NLEVEL N"), 0);
  EXPECT_EQ(Run("DO SELF"), 33016600);
  ASSERT_FALSE(ShownErrors().empty());
  EXPECT_EQ(ShownErrors().front(), "SELF.HPR");
  EXPECT_EQ(Run("? NLEVEL"), 0);
  // NLEVEL holds how many levels ran, and it equals the limit: the run beyond it did not start.
  // Nine characters cut off "NLEVEL = ".
  EXPECT_EQ(std::stod(memo.lines.back().substr(9)), kMaxCommandFileDepth);
}

TEST_F(CommandFileTest, ADayOfWorkEndToEndReadBackByGdalAndXmllint) {
  ASSERT_EQ(Run("DO DAY"), 0);
  EXPECT_EQ(std::count(memo.lines.begin(), memo.lines.end(), "OK"), 10);
  EXPECT_EQ(ReadLines(dir_ / "CARDS.TXT"),
            (std::vector<std::string>{"Dora\tRom", "65 years", "", "Hanna\tRom", "88 years", ""}));
  auto all = ReadLines(dir_ / "ALL.TXT");
  // A heading and the eight records, so all[n] is record n. The file has turned two marks round:
  // record 3 began deleted and record 5 did not. Weights lose trailing zeros, 55.00 becoming 55.
  ASSERT_EQ(all.size(), 9u);
  EXPECT_EQ(all[3], "3  \tCleo\t27\t55\tBonn\t");
  EXPECT_EQ(all[5], "5 *\tEmil\t8\t30.1\t\t");

  std::string out;
  ASSERT_TRUE(tabletest::ProgramAvailable("xmllint"));
  EXPECT_EQ(tabletest::RunProgram({"xmllint", "--noout", (dir_ / "PEOPLE.XML").string()}, out), 0) << out;
  EXPECT_EQ(tabletest::RunProgram({"xmllint", "--xpath", "count(//record)", (dir_ / "PEOPLE.XML").string()}, out), 0);
  EXPECT_EQ(out.substr(0, out.find_last_not_of("\n") + 1), "5");
  ASSERT_TRUE(tabletest::ProgramAvailable("ogrinfo"));
  ASSERT_EQ(tabletest::RunProgram({"ogrinfo", "-ro", "-q", "-sql", "SELECT COUNT(*) FROM PEOPLE WHERE CITY = 'Rom'",
                                   (dir_ / "PEOPLE.DBF").string()},
                                  out),
            0);
  // Dora and Hanna, who began in Kiel, are the two in Rom; the count is taken by GDAL from the
  // table on disk, not from the engine's memory.
  EXPECT_NE(out.find("= 2"), std::string::npos) << out;
  ASSERT_EQ(Run("? OLD"), 0);
  EXPECT_EQ(std::stod(memo.lines.back().substr(6)), 2.0);
}

// A stop while a command file runs, the user's break (Esc, the window's close, Halt) or the
// end request (SIGTERM, SIGINT): the line it hit ends as a break, no later line starts, and a
// break is over once the file has ended; the end request stays.
struct FileStopCase {
  // True for the end request, false for the user's break.
  bool signal;
  bool inQuestion;  // the request comes while the question after a failed line shows
  bool nested;      // the file runs from another command file
};

class CommandFileStop : public CommandFileTest, public ::testing::WithParamInterface<FileStopCase> {
 protected:
  void TearDown() override {
    // An end request stays until it is cleared, and would stop the commands of the tests that
    // follow.
    ClearProgramEndRequest();
    ProgramMessagesHook = [](HProgram &) {};
    CommandFileTest::TearDown();
  }
  static void Request() {
    if (GetParam().signal) RequestProgramEnd();  // what the SIGTERM and SIGINT handler does
    else EXPECT_TRUE(RequestBreak());
  }
};

TEST_P(CommandFileStop, NoLaterLineStarts) {
  const FileStopCase &c = GetParam();
  tabletest::WriteBytes(dir_ / "LOGT.DBF", tabletest::BuildDbf({{"K", 'N', 8, 0}}, {}));
  // The loop has no end of its own; the stop asked for by the hook below is what ends it.
  WriteFile("LOOP.PRF", "#STATUS ON\nDEFINE N,I,,,0\n:L\nINC N\nJMP L\n");
  // Appends a record with K at 2, so a row in LOGT proves that a line after the stop was run.
  WriteFile("W.PRF", "FILE LOGT\nAPB\nMOV K,2\nFLSH\n");
  WriteFile("ONE.TXT", "77\n");
  WriteFile("D.HPR", std::string(c.inQuestion ? "USE NOSUCHTAB\n" : "CALL LOOP\n") +
                         "CALL W\nUSE LOGT\nAPPEND SDF FROM ONE.TXT\nUSE\n");
  // Its CALL W checks that the stop also holds in the outer file once the inner one has ended.
  WriteFile("OUTER.HPR", "DO D\nCALL W\n");
  // The loop asks to stop once it has gone round a few times.
  ProgramMessagesHook = [](HProgram &p) {
    // StopRequested keeps the request from being made again while the first is still pending.
    if (p.opCount > 20 && !StopRequested()) Request();
  };
  MsgBoxHook = [](const std::string &, const std::string &, int, intptr_t) -> int {
    Request();
    return kIdYes;  // what a person would answer; the stop closed the box before
  };
  Run(c.nested ? "DO OUTER" : "DO D");
  // Taken before anything else runs, as it must show the state right at the end of the file.
  const bool after = StopRequested();
  EXPECT_EQ(after, c.signal) << "a break holds until the file has ended, the end request until the program ends";
  // Lines are written to the memo as they start, so a missing text means that the line did not
  // start.
  for (const std::string &l : memo.lines) {
    EXPECT_EQ(l.find("CALL W"), std::string::npos) << l;
    EXPECT_EQ(l.find("APPEND"), std::string::npos) << l;
  }
  if (!c.inQuestion) EXPECT_NE(std::find(memo.lines.begin(), memo.lines.end(), "User break."), memo.lines.end());
  std::string rows;
  if (!tabletest::RunDbfread("print([r['K'] for r in dbfread.DBF(sys.argv[1])])", (dir_ / "LOGT.DBF").string(), rows))
    GTEST_SKIP() << "python3-dbfread missing (scripts/setup.sh test)";
  EXPECT_EQ(rows, "[]\n");
  // The end request is still in force here, so a further command could not be expected to run
  // normally.
  if (c.signal) return;
  // Once the break is over the next typed command runs as ever.
  EXPECT_EQ(Run("CALL W"), 0);
  // The row appears now, which also shows that the empty list above was due to the stop and not to
  // a CALL W that writes nothing.
  ASSERT_TRUE(tabletest::RunDbfread("print([r['K'] for r in dbfread.DBF(sys.argv[1])])", (dir_ / "LOGT.DBF").string(), rows));
  EXPECT_EQ(rows, "[2]\n");
}

// All eight combinations of the three flags, with names such as Break_InLoop_Nested.
INSTANTIATE_TEST_SUITE_P(Cases, CommandFileStop, ::testing::ValuesIn([] {
                           std::vector<FileStopCase> v;
                           for (bool signal : {false, true})
                             for (bool question : {false, true})
                               for (bool nested : {false, true}) v.push_back(FileStopCase{signal, question, nested});
                           return v;
                         }()),
                         [](const ::testing::TestParamInfo<FileStopCase> &i) {
                           return std::string(i.param.signal ? "EndRequest" : "Break") +
                                  (i.param.inQuestion ? "_InQuestion" : "_InLoop") + (i.param.nested ? "_Nested" : "");
                         });

}  // namespace
}  // namespace comtest
