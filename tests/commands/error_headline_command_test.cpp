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
    CommandTest::TearDown();
  }
  void UseLanguage(uint8_t language) {
    Language = language;
    ASSERT_EQ(LoadMessageFile(std::string(VX_BIN_DIR) + "/VENDRIX2.MSG", kMessagesReset, PrimaryLanguageLetter()), 0);
  }
  // Runs a line that must fail and shows its error as the command window does.
  std::string FailureShown(const std::string &line) {
    Headlines().clear();
    EXPECT_NE(Run(line), 0) << line;
    EXPECT_EQ(ShowError(nullptr, true, false), 1) << line;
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

}  // namespace
}  // namespace comtest
