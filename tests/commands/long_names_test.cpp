// Names longer than 8.3: every command that writes or opens a file by name
// refuses such a name before it writes anything, with the reason its opener
// gives (USE's headline), naming the file as the person typed it; a name it
// takes is one the file opens under again.
#include <set>

#include "commands/hdapp4.h"
#include "support/HSmes3.h"
#include "tests/commands/exchange_testutil.h"
#include "tests/commands/hdapp4_testutil.h"

namespace comtest {
namespace {

class LongNamesTest : public ExchangeFixture {
protected:
  void SetUp() override {
    ExchangeFixture::SetUp();
    Language = 1;
    FreeErrorNames();
    for (const char *f : {"HSYSTEM", "VENDRIX", "VX2COM", "NPSCAN"})
      ASSERT_EQ(LoadErrorFile(std::string(VX_BIN_DIR) + "/" + f + ".ERR"), 0)
          << f;
    ASSERT_EQ(LoadMessageFile(std::string(VX_BIN_DIR) + "/VENDRIX2.MSG",
                              kMessagesReset, PrimaryLanguageLetter()),
              0);
    MakePeople();
  }
  void TearDown() override {
    ClearMessageTable();
    FreeErrorNames();
    Language = 0;
    ExchangeFixture::TearDown();
  }
  // Every file and folder below the test's folder, hidden ones too.
  std::set<std::string> Files() const {
    std::set<std::string> out;
    for (const auto &e : fs::recursive_directory_iterator(dir_))
      out.insert(e.path().lexically_relative(dir_).string());
    return out;
  }
  // The headline of the error on the stack and the file it names; the stack is
  // cleared.
  static std::pair<std::string, std::string> Headline() {
    std::string text, extra;
    bool warning = false;
    if (!GetErrorCause(text, extra, warning))
      text = "(none)";
    ClearErrorStack();
    return {text, extra};
  }
};

// What USE says of a long name: the headline every command gives for it.
TEST_F(LongNamesTest, EveryCommandRefusesWhatItsOpenerRefuses) {
  struct Command {
    const char *what; // %s: the name
    bool needsFile;   // it opens the file: the rows run with it there and not
                      // there
  } commands[] = {
      {"COPY TO %s", false},
      {"COPY STRUCTURE TO %s", false},
      {"INDEX ON NAME TO %s", false},
      {"SET INDEX TO %s", true},
      {"LIST TO %s", false},
      {"DISPLAY STRUCTURE TO %s", false},
      {"APPEND RECORDS FROM %s", true},
      {"USE %s", true},
  };
  // USE on a table there under a long name: the headline every command gives
  // for one.
  const auto initial = Files();
  fs::copy_file(dir_ / "PEOPLE.DBF", dir_ / "LONGNAME9.DBF");
  EXPECT_NE(Run("USE LONGNAME9"), 0);
  const std::string useText = Headline().first;
  EXPECT_EQ(useText, MsgText(1828));
  fs::remove(dir_ / "LONGNAME9.DBF");
  const char *names[] = {"LONGNAM8",  "longnam8",      "LONGNAME9",
                         "longname9", "LONGNAM8.ABCD", "LONGNAME9.DBF"};
  for (const Command &c : commands)
    for (const char *n : names)
      for (bool there : {false, true}) {
        if (there && !c.needsFile)
          continue;
        std::string line = c.what;
        line.replace(line.find("%s"), 2, n);
        SCOPED_TRACE(line + (there ? " (there)" : ""));
        ASSERT_EQ(Run("USE PEOPLE"), 0);
        std::string stem = n;
        stem = UpperCopy(stem.substr(0, stem.find('.')));
        if (there) {
          // The file the command opens, under the name as asked.
          ASSERT_EQ(Run("COPY TO THERE"), 0);
          const std::string ext =
              std::string(c.what).find("INDEX") != std::string::npos ? ".FIX"
                                                                     : ".DBF";
          if (ext == ".FIX")
            ASSERT_EQ(Run("INDEX ON NAME TO THERE"), 0);
          fs::rename(dir_ / ("THERE" + ext), dir_ / (stem + ext));
          ASSERT_EQ(Run("USE PEOPLE"), 0);
        }
        const bool tooLong = stem.size() > 8;
        const auto before = Files();
        const int32_t r = Run(line);
        if (tooLong) {
          EXPECT_NE(r, 0) << "refused";
          const auto [text, file] = Headline();
          EXPECT_EQ(text, useText) << "the headline USE gives";
          EXPECT_EQ(UpperCopy(FileNamePart(file)).substr(0, stem.size()), stem)
              << file;
          EXPECT_EQ(file.find(".~"), std::string::npos)
              << "no hidden staging name: " << file;
          EXPECT_EQ(Files(), before) << "nothing written";
        } else if (r == 0 &&
                   std::string(c.what).find("TO ") != std::string::npos &&
                   std::string(c.what).find("INDEX") == std::string::npos &&
                   std::string(c.what).rfind("LIST", 0) != 0 &&
                   std::string(c.what).rfind("DISPLAY", 0) != 0) {
          // A table written opens under the name it was written under.
          EXPECT_EQ(Run("USE " + std::string(n)), 0);
        }
        ClearErrorStack();
        ASSERT_EQ(Run("CLOSE ALL"), 0);
        for (const auto &f : Files())
          if (!initial.count(f))
            fs::remove_all(dir_ / f);
      }
}

// The program statements that write a file by name: CPY (a table), STRM (the output channel)
// and TXT.CR (a text file), run by CALL. A name the opener refuses is refused before anything
// is written, with USE's headline in the run's report, naming the file; a file written opens
// again under the same name (a table with USE and dbfread, a text with TXT.OP, which like
// TXT.CR takes names longer than 8.3).
TEST_F(LongNamesTest, ProgramStatementsRefuseWhatTheirOpenerRefuses) {
  static std::vector<std::string> reports;
  const auto savedBox = MsgBoxHook;
  MsgBoxHook = [](const std::string &, const std::string &text, int, intptr_t) -> int {
    reports.push_back(text);
    return kIdOk;
  };
  struct Statement {
    const char *program; // %s: the name
    bool table;
    bool checksName; // TXT.CR and TXT.OP take any name: what one writes, the other opens
  } statements[] = {
      {"CPY %s,O\r\n", true, true},
      {"STRM %s,O\r\nOUTL 'x'\r\nSTRM\r\n", false, true},
      {"TXT.CR %s\r\nTXT.WL 'x'\r\nTXT.CL\r\n", false, false},
  };
  fs::copy_file(dir_ / "PEOPLE.DBF", dir_ / "LONGNAME9.DBF");
  EXPECT_NE(Run("USE LONGNAME9"), 0);
  const std::string useText = Headline().first;
  fs::remove(dir_ / "LONGNAME9.DBF");
  const char *names[] = {"LONGNAM8", "longnam8", "LONGNAM8.TXT", "LONGNAME9", "longname9",
                         "LONGNAM8.ABCD", "LONGNAME9.DBF"};
  const auto initial = Files();
  for (const Statement &st : statements)
    for (const char *n : names)
      for (bool there : {false, true}) {
        std::string program = st.program;
        program.replace(program.find("%s"), 2, n);
        SCOPED_TRACE(program + (there ? " (there)" : ""));
        std::string stem = UpperCopy(std::string(n));
        const std::string ext = stem.find('.') == std::string::npos ? "" : stem.substr(stem.find('.'));
        stem = stem.substr(0, stem.find('.'));
        // A table gets the extension DBF whatever was asked; a text keeps its name.
        const bool refused = st.checksName && (stem.size() > 8 || (!st.table && ext.size() > 4));
        ASSERT_EQ(Run("USE PEOPLE"), 0);
        const std::string written = st.table ? stem + ".DBF" : std::string(n);
        if (there) {
          ASSERT_EQ(Run("COPY TO THERE"), 0);
          fs::rename(dir_ / "THERE.DBF", dir_ / written);
        }
        tabletest::WriteBytes(dir_ / "W.PRF", std::vector<uint8_t>(program.begin(), program.end()));
        const auto before = Files();
        reports.clear();
        const int32_t r = Run("CALL W.PRF");
        ClearErrorStack();
        if (refused) {
          EXPECT_NE(r, 0) << "refused";
          ASSERT_EQ(reports.size(), 1u);
          EXPECT_NE(reports[0].find(useText), std::string::npos) << reports[0];
          EXPECT_NE(UpperCopy(reports[0]).find(stem), std::string::npos) << reports[0];
          EXPECT_EQ(reports[0].find(".~"), std::string::npos) << "no hidden staging name: " << reports[0];
          EXPECT_EQ(Files(), before) << "nothing written";
        } else {
          EXPECT_EQ(r, 0) << (reports.empty() ? "" : reports[0]);
          ASSERT_EQ(Run("CLOSE ALL"), 0);
          if (st.table) {
            EXPECT_EQ(Run("USE " + std::string(n)), 0) << "the table opens under its name";
            std::string out;
            if (tabletest::RunDbfread("print(len(list(dbfread.DBF(sys.argv[1]))))", (dir_ / written).string(), out)) {
              EXPECT_EQ(out, "7\n");  // the records not deleted
            }
          } else {
            const std::string reread = "DEFINE A,C\r\nTXT.OP " + std::string(n) + "\r\nTXT.RD A\r\nTXT.CL\r\n";
            tabletest::WriteBytes(dir_ / "R.PRF", std::vector<uint8_t>(reread.begin(), reread.end()));
            EXPECT_EQ(Run("CALL R.PRF"), 0) << "the text opens under its name";
          }
        }
        ClearErrorStack();
        ASSERT_EQ(Run("CLOSE ALL"), 0);
        for (const auto &f : Files())
          if (!initial.count(f))
            fs::remove_all(dir_ / f);
      }
  MsgBoxHook = savedBox;
}

} // namespace
} // namespace comtest
