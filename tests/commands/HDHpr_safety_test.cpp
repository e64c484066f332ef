// Lines longer than a command line may be: cut, they would lose what stands at their end
// (a FOR clause), so they are refused whole.
#include "tests/commands/HDCom_testutil.h"

namespace comtest {
namespace {

struct LongLineTest : CommandTest {
  void SetUp() override {
    CommandTest::SetUp();
    MakePeople();
    ASSERT_EQ(Run("USE PEOPLE"), 0);
  }
  std::vector<std::string> Cities() {
    std::vector<std::string> out;
    std::vector<uint8_t> b(static_cast<size_t>(area->recordLength));
    for (int32_t r = 1; r <= area->recordCount; ++r) {
      EXPECT_EQ(ReadRecord(area, r, b.data()), 0);
      std::string t;
      GetFieldText(area, b.data(), 4, t, 255);
      out.push_back(t);
    }
    return out;
  }
  // REPLACE with its FOR clause beyond character 255.
  static std::string LongReplace() {
    return "REPLACE ALL CITY WITH 'Ulm'" + std::string(240, ' ') + "FOR AGE > 80";
  }
};

TEST_F(LongLineTest, TypedLineBeyond255CharactersIsRefusedWhole) {
  const std::vector<std::string> before = Cities();
  EXPECT_EQ(Run(LongReplace()), 33017401);
  ClearErrorStack();
  EXPECT_EQ(Cities(), before);
  // Trailing blanks do not count; a line of 255 characters runs.
  ASSERT_EQ(Run("REPLACE ALL CITY WITH 'Ulm' FOR AGE > 80" + std::string(300, ' ')), 0);
  std::string full = "REPLACE ALL CITY WITH 'Ulm' FOR AGE > 80 AND NAME <> '" + std::string(200, 'x') + "'";
  full.insert(full.size() - 1, 255 - full.size(), 'y');
  ASSERT_EQ(full.size(), 255u);
  ASSERT_EQ(Run(full), 0);
  std::vector<std::string> want = before;
  want[7] = "Ulm";  // Hanna, 88
  EXPECT_EQ(Cities(), want);
}

TEST_F(LongLineTest, CommandFileLineBeyond255CharactersFailsAndChangesNothing) {
  const std::vector<std::string> before = Cities();
  std::ofstream(dir_ / "LONG.HPR", std::ios::binary) << LongReplace() << "\r\n";
  EXPECT_EQ(Run("DO LONG"), 33016600);
  EXPECT_EQ(PassedOn(33016600), 39010201);
  ClearErrorStack();
  EXPECT_EQ(Cities(), before);
}

}  // namespace
}  // namespace comtest
