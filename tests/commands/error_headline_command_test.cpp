// What the error window of the command window says when a typed command fails: the
// headline of the cause, in the user's language, through the error names the start check loads.
#include "engine/HDIbuild.h"
#include "support/HSmes3.h"
#include "support/HSstr1.h"
#include "tests/commands/HDCom_testutil.h"

namespace comtest {
namespace {

std::vector<std::string> &Headlines() {
  static std::vector<std::string> shown;
  return shown;
}

struct ErrorHeadlineCommandTest : CommandTest {
  void SetUp() override {
    CommandTest::SetUp();
    InitIndexBuilding();
    ProgramDir = VX_BIN_DIR;
    ASSERT_EQ(InstallCommandHooks(), 0);
    Headlines().clear();
    ErrorDialogHook = [](void *, const std::string &message, const std::string &, bool) {
      Headlines().push_back(message);
    };
  }
  void TearDown() override {
    ClearMessageTable();
    FreeErrorNames();
    CommandTest::TearDown();
  }
  void UseLanguage(uint8_t language) {
    Language = language;
    ASSERT_EQ(LoadMessageFile(std::string(VX_BIN_DIR) + "/VENDRIX2.MSG", kMessagesReset, PrimaryLanguageLetter()), 0);
  }
  // Runs a line that must fail and shows its error as the command window does (kind 1 an
  // error, 2 a warning).
  std::string FailureShown(const std::string &line, int kind = 1) {
    Headlines().clear();
    EXPECT_NE(Run(line), 0) << line;
    EXPECT_EQ(ShowError(nullptr, true, false), kind) << line;
    return Headlines().empty() ? std::string() : Headlines().back();
  }
};

TEST_F(ErrorHeadlineCommandTest, PackOfATableWithoutRecordsSaysSo) {
  const std::vector<RawField> f = {{"NAME", 'C', 12, 0}, {"AGE", 'N', 3, 0}};
  tabletest::WriteBytes(dir_ / "EMPTY.DBF", tabletest::BuildDbf(f, {}));
  const char *want[] = {"Die Tabelle hat keine Datens\xE4tze", "The table has no records",
                        "La tabla no tiene registros"};
  for (uint8_t language : {0, 1, 2}) {
    UseLanguage(language);
    ASSERT_EQ(Run("USE EMPTY"), 0);
    EXPECT_EQ(FailureShown("PACK"), want[language]);
  }
}

// A copy into a folder that is not there says the folder is missing, and names it: not that a
// file cannot be renamed or made. Nothing is left anywhere.
TEST_F(ErrorHeadlineCommandTest, ACopyIntoAMissingFolderSaysTheFolderIsMissing) {
  static std::vector<std::string> extras;
  ErrorDialogHook = [](void *, const std::string &message, const std::string &extra, bool) {
    Headlines().push_back(message);
    extras.push_back(extra);
  };
  MakePeople();
  tabletest::WriteBytes(dir_ / "FILE", {'x'});
  const char *want[] = {"Ordner nicht gefunden", "Folder not found", "Carpeta no encontrada"};
  const std::string lines[] = {"COPY TO NOWHERE/OUT", "COPY STRUCTURE TO NOWHERE/OUT", "COPY TO NO/WHERE/OUT",
                               "COPY TO FILE/OUT"};
  for (uint8_t language : {0, 1, 2}) {
    UseLanguage(language);
    ASSERT_EQ(Run("USE PEOPLE"), 0);
    for (const std::string &line : lines) {
      SCOPED_TRACE(line);
      extras.clear();
      EXPECT_EQ(FailureShown(line), want[language]);
      ASSERT_EQ(extras.size(), 1u);
      const std::string folder = line.substr(line.find(" TO ") + 4, line.rfind('/') - line.find(" TO ") - 4);
      EXPECT_EQ(extras[0], folder + "/");
      EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 2);
    }
  }
}

TEST_F(ErrorHeadlineCommandTest, IndexOfAnotherTableIsNamedAsSuch) {
  MakePeople();
  MakePeople("GUESTS.DBF");
  RunAll({"USE PEOPLE", "INDEX ON CITY TO CITIES", "USE GUESTS"});
  UseLanguage(1);
  EXPECT_EQ(FailureShown("SET INDEX TO CITIES").rfind("The key index cannot be built or used", 0), 0u);
  EXPECT_EQ(area->masterIndex, nullptr);
  UseLanguage(0);
  EXPECT_EQ(FailureShown("SET INDEX TO CITIES").rfind("Schl\xFCsselindex nicht aufzubauen oder zu benutzen", 0), 0u);
  // The file stays the other table's index, and that table still opens with it.
  RunAll({"USE PEOPLE", "SET INDEX TO CITIES"});
  EXPECT_NE(area->masterIndex, nullptr);
}


// The error names as the database program loads them.
void LoadProgramErrorNames() {
  FreeErrorNames();
  for (const char *f : {"HSYSTEM", "VENDRIX", "VX2COM", "NPSCAN"})
    ASSERT_EQ(LoadErrorFile(std::string(VX_BIN_DIR) + "/" + f + ".ERR"), 0) << f;
}

// COPY TO and COPY STRUCTURE TO of a table with memos where a folder stands in the place of the
// target's memo file: the copy is done but its memo file waits beside the target, and the
// person who typed the line reads that notice (it was pushed and never shown for COPY
// STRUCTURE TO, which then said only OK). The next open, once the folder is gone, takes it up.
TEST_F(ErrorHeadlineCommandTest, ACopyWhoseFilesWaitBesideTheTargetSaysSo) {
  static std::vector<std::string> extras;
  ErrorDialogHook = [](void *, const std::string &message, const std::string &extra, bool) {
    Headlines().push_back(message);
    extras.push_back(extra);
  };
  LoadProgramErrorNames();
  UseLanguage(1);
  std::vector<uint8_t> memo(512, 0);
  memo[0] = 2;
  const std::string body = "kept text\x1a\x1a";
  memo.insert(memo.end(), body.begin(), body.end());
  tabletest::WriteBytes(dir_ / "NOTES.DBF",
                        tabletest::BuildDbf({{"ID", 'N', 2, 0}, {"TEXT", 'M', 10, 0}}, {"  1         1", "  2          "}));
  tabletest::WriteBytes(dir_ / "NOTES.DBT", memo);
  const std::string waiting = MsgText(2013);
  ASSERT_FALSE(waiting.empty());
  struct Row {
    const char *line, *target;
    int records;
  };
  for (const Row &row : {Row{"COPY STRUCTURE TO EMPTYNOT", "EMPTYNOT", 0}, Row{"COPY TO COPYNOT", "COPYNOT", 2}}) {
    SCOPED_TRACE(row.line);
    fs::create_directories(dir_ / (std::string(row.target) + ".DBT") / "inside");
    ASSERT_EQ(Run("USE NOTES"), 0);
    Headlines().clear();
    extras.clear();
    EXPECT_EQ(Run(row.line), 0);
    EXPECT_EQ(Headlines(), std::vector<std::string>{waiting});
    // The notice names the file that waits, not the table, which is in.
    const std::string memoFile = std::string(row.target) + ".DBT";
    ASSERT_EQ(extras.size(), 1u);
    EXPECT_EQ(UpperCopy(fs::path(extras[0]).filename().string()), memoFile) << extras[0];
    ClearErrorStack();
    // A copy to the same target while that file still cannot go in is refused naming it too (the
    // table taken away for the while, so that no question about it comes first).
    const fs::path table = dir_ / (std::string(row.target) + ".DBF");
    const std::vector<uint8_t> copied = tabletest::ReadBytes(table);
    fs::remove(table);
    for (const char *again : {"COPY TO ", "COPY STRUCTURE TO "}) {
      SCOPED_TRACE(again);
      extras.clear();
      FailureShown(again + std::string(row.target));
      ASSERT_EQ(extras.size(), 1u);
      EXPECT_EQ(UpperCopy(fs::path(extras[0]).filename().string()), memoFile) << extras[0];
      EXPECT_TRUE(fs::is_directory(dir_ / memoFile / "inside"));
      EXPECT_FALSE(fs::exists(table));
    }
    tabletest::WriteBytes(table, copied);
    // While the folder stands the copy is not opened half in place; then it opens whole.
    EXPECT_NE(Run(std::string("USE ") + row.target), 0);
    ClearErrorStack();
    fs::remove_all(dir_ / (std::string(row.target) + ".DBT"));
    ASSERT_EQ(Run(std::string("USE ") + row.target), 0);
    EXPECT_EQ(area->recordCount, row.records);
    EXPECT_TRUE(fs::is_regular_file(dir_ / (std::string(row.target) + ".DBT")));
    ASSERT_EQ(Run("USE"), 0);
  }
}

// Every command that works on the open table, typed with none open (no work area yet, or
// one whose table is closed): the headline says that no table is open, never that the table
// is read-only.
TEST_F(ErrorHeadlineCommandTest, CommandsThatNeedATableSayNoneIsOpen) {
  LoadProgramErrorNames();
  UseLanguage(1);
  MakePeople("SPECIES.DBF");
  WriteFile("SITES.SDF", "Adams     0042\r\n");
  WriteFile("SITES.CDF", "\"Adams\",42\r\n");
  const char *lines[] = {"APPEND FIELDS FROM SPECIES", "APPEND RECORDS FROM SPECIES", "APPEND SDF FROM SITES.SDF",
                         "APPEND CDF FROM SITES.CDF", "LIST", "COUNT", "DELETE", "RECALL", "REPLACE NAME WITH 'x'",
                         "PACK", "COPY TO COPIED", "COPY STRUCTURE TO EMPTY", "COMPRESS TO SMALL", "FIND Adams",
                         "INDEX ON NAME TO NAMES", "MODIFY STRUCTURE", "SUM AGE", "SET INDEX TO NAMES",
                         "SET UNIQUE", "ADD RECORDS TO SPECIES", "ADD FIELDS TO SPECIES", "ADD FIELDS TO NOSUCH"};
  for (bool areaWithoutTable : {false, true}) {
    if (areaWithoutTable) {
      ASSERT_EQ(Run("USE SPECIES"), 0);
      ASSERT_EQ(Run("USE"), 0);
      ASSERT_NE(area, nullptr);
      ASSERT_FALSE(area->HasTableFile());
    } else {
      ASSERT_EQ(area, nullptr);
    }
    for (const char *line : lines)
      EXPECT_EQ(FailureShown(line), "No work area selected or no table open")
          << line << (areaWithoutTable ? " (a work area without its table)" : " (no work area)");
  }
}

// A table name of a spreadsheet's length: the headline gives the limit, in each language;
// the details still name the place.
TEST_F(ErrorHeadlineCommandTest, ANameTooLongForATableSaysTheLimit) {
  LoadProgramErrorNames();
  for (const char *name : {"FINDSANSI", "FINDSANS", "A23456789"}) MakePeople(std::string(name) + ".DBF");
  const char *want[] = {"Ein Dateiname darf vor dem Punkt h\xF6" "chstens 8 Zeichen haben und nach ihm h\xF6" "chstens 3",
                        "A file name may have at most 8 characters before the point and 3 after it",
                        "Un nombre de archivo puede tener como m\xE1ximo 8 caracteres antes del punto y 3 despu\xE9s"};
  for (uint8_t language : {0, 1, 2}) {
    UseLanguage(language);
    for (const char *line : {"USE FINDSANSI", "USE A23456789", "USE FINDSANSI.DBF"})
      EXPECT_EQ(FailureShown(line), want[language]) << line;
  }
  ASSERT_EQ(Run("USE FINDSANS"), 0);
  EXPECT_TRUE(area && area->HasTableFile());
  ASSERT_NE(Run("USE FINDSANSI"), 0);
  std::string details;
  WriteErrorDetails(details);
  EXPECT_NE(details.find("CheckFileName: name before the point longer than 8"), std::string::npos) << details;
}

// USE takes a table name and SHARED or EXCLUSIVE: any other word is refused and named, and
// nothing is opened.
TEST_F(ErrorHeadlineCommandTest, UseRefusesWordsItDoesNotTake) {
  LoadProgramErrorNames();
  UseLanguage(1);
  MakePeople("SPECIES.DBF");
  ErrorDialogHook = [](void *, const std::string &message, const std::string &extra, bool) {
    Headlines().push_back(message + "|" + extra);
  };
  const struct {
    const char *line;
    const char *shown;  // "" opens
  } cases[] = {
      {"USE SPECIES INDEX SPECIES", "Invalid option|INDEX SPECIES (SHARED, EXCLUSIVE)"},
      {"USE SPECIES SHARED INDEX SPECIES", "Invalid option|INDEX SPECIES (SHARED, EXCLUSIVE)"},
      {"USE SPECIES EXCLUSIVE ALIAS S", "Invalid option|ALIAS S (SHARED, EXCLUSIVE)"},
      {"USE SPECIES READONLY", "Invalid option|READONLY (SHARED, EXCLUSIVE)"},
      {"USE SPECIES SHARED", ""},
      {"USE SPECIES EXCLUSIVE", ""},
      {"USE SPECIES", ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.line);
    ASSERT_EQ(Run("USE"), 0);
    if (*c.shown) {
      EXPECT_EQ(FailureShown(c.line), c.shown);
      EXPECT_FALSE(area && area->HasTableFile());
    } else {
      EXPECT_EQ(Run(c.line), 0);
      EXPECT_TRUE(area && area->HasTableFile());
    }
  }
}

// A word COUNT, DELETE, DEFINE or PACK does not read is named in the error window, with the
// cause in every language.
TEST_F(ErrorHeadlineCommandTest, AWordTheCommandDoesNotReadIsNamed) {
  LoadProgramErrorNames();
  MakePeople("SPECIES.DBF");
  ASSERT_EQ(Run("USE SPECIES"), 0);
  ErrorDialogHook = [](void *, const std::string &message, const std::string &extra, bool) {
    Headlines().push_back(message + "|" + extra);
  };
  const char *want[] = {"Falsche Anzahl von Argumenten", "Wrong number of arguments", "N\xFAmero de argumentos incorrecto"};
  for (uint8_t language : {0, 1, 2}) {
    UseLanguage(language);
    for (const auto &[line, word] : {std::pair{"COUNT AGE > 30", "AGE"}, std::pair{"DELETE AGE>30", "AGE>30"},
                                     std::pair{"DEFINE N N 5", "5"}, std::pair{"PACK SPECIES", "SPECIES"}})
      EXPECT_EQ(FailureShown(line), std::string(want[language]) + "|" + word) << line;
  }
  ASSERT_NE(Run("COUNT NEXT 5"), 0);
  std::string details;
  WriteErrorDetails(details);
  EXPECT_NE(details.find("CheckCommand: an argument the verb does not take [NEXT]"), std::string::npos) << details;
}

// An index that records were added past: the headline says so and how to build it again
// (INDEX ON, which the command window takes), naming the file as it is called on disk.
TEST_F(ErrorHeadlineCommandTest, AnIndexBehindItsTableIsNamedAsOnDiskWithTheWayToRebuildIt) {
  LoadProgramErrorNames();
  MakePeople("SPECIES.DBF");
  MakePeople();
  RunAll({"USE SPECIES", "INDEX ON NAME TO SPECIES", "USE"});
  fs::rename(dir_ / "SPECIES.FIX", dir_ / "Species.fix");
  RunAll({"USE SPECIES", "APPEND FIELDS FROM PEOPLE"});
  ErrorDialogHook = [](void *, const std::string &message, const std::string &extra, bool) {
    Headlines().push_back(message + "|" + extra);
  };
  const char *want[] = {
      "Der Index passt nicht zur Tabelle (Datens\xE4tze ohne ihn hinzugef\xFCgt oder entfernt); mit INDEX ON "
      "Schl\xFCssel TO Datei neu aufbauen",
      "The index does not match the table (records added or removed without it); build it again with INDEX ON key "
      "TO file",
      "El \xEDndice no corresponde a la tabla (registros a\xF1" "adidos o quitados sin \xE9l); vuelva a crearlo con "
      "INDEX ON clave TO archivo"};
  for (uint8_t language : {0, 1, 2}) {
    UseLanguage(language);
    EXPECT_EQ(FailureShown("SET INDEX TO SPECIES", 2), std::string(want[language]) + "|" + (dir_ / "Species.fix").string());
    EXPECT_EQ(area->masterIndex, nullptr);
  }
  // What the headline says works, typed as it stands, the present index replaced.
  const IndexExistsQuestionFn kept = IndexExistsQuestionHook;
  IndexExistsQuestionHook = [](const std::string &, const std::string &, bool, const std::string &, void *) { return 2; };
  const int32_t r = Run("INDEX ON NAME TO Species");
  IndexExistsQuestionHook = kept;
  ASSERT_EQ(r, 0);
  EXPECT_NE(area->masterIndex, nullptr);
  ASSERT_EQ(Run("SET INDEX TO SPECIES"), 0);
  EXPECT_TRUE(fs::exists(dir_ / "Species.fix"));
}

}  // namespace
}  // namespace comtest
