// The readers of a table through its active index, as typed: REPLACE, COPY TO, LIST and SUM
// over a table larger than the record window INDEX ON leaves, each seeing what the ones before
// it wrote (records added by APPEND RECORDS FROM too); then COPY TO in file order.
#include <algorithm>
#include <map>
#include <numeric>
#include <sstream>

#include "commands/hdapp4.h"
#include "engine/HDIbuild.h"
#include "tests/commands/HDCom_testutil.h"

namespace comtest {
namespace {

using tabletest::RunDbfread;

constexpr int32_t kRecords = 70000;  // more than a window holds
const std::vector<RawField> kFields = {{"NAME", 'C', 9, 0}, {"KEY", 'C', 5, 0}, {"NUM", 'N', 6, 0}};

std::string Name(int32_t i) {
  char b[16];
  snprintf(b, sizeof b, "n%08d", i);
  return b;
}
std::string Key(int32_t i) {
  char b[16];
  snprintf(b, sizeof b, "%05d", i * 37 % 1009);  // scattered over the file, with ties
  return b;
}

struct KeyOrderReaders : CommandTest {
  void SetUp() override {
    CommandTest::SetUp();
    InitIndexBuilding();
    ProgramDir = VX_BIN_DIR;
    ASSERT_EQ(InstallCommandHooks(), 0);
    std::vector<std::string> recs;
    for (int32_t i = 1; i <= kRecords; ++i) recs.push_back(Rec(kFields, {Name(i), Key(i), std::to_string(i % 1000)}));
    tabletest::WriteBytes(dir_ / "BIG.DBF", tabletest::BuildDbf(kFields, recs));
    tabletest::WriteBytes(dir_ / "MORE.DBF", tabletest::BuildDbf(kFields, {Rec(kFields, {"added1", "~~~~~", "1"}),
                                                                          Rec(kFields, {"added2", "!!!!0", "2"})}));
  }
  // NAME and NUM of each record of a table as python3-dbfread reads it, in file order.
  bool Names(const std::string &table, std::vector<std::string> &names, std::map<std::string, int> &nums) {
    std::string out;
    if (!RunDbfread("for r in dbfread.DBF(sys.argv[1]): print(r['NAME'], r['NUM'])", Path(table), out)) return false;
    std::istringstream lines(out);
    std::string name;
    int num = 0;
    while (lines >> name >> num) {
      names.push_back(name);
      nums[name] = num;
    }
    return true;
  }
};

TEST_F(KeyOrderReaders, EachReaderSeesWhatTheOnesBeforeWrote) {
  // Two records added, then the index built: it leaves a window smaller than the table.
  RunAll({"USE BIG", "APPEND RECORDS FROM MORE", "INDEX ON KEY TO BIGK"});
  ASSERT_NE(area, nullptr);
  ASSERT_EQ(area->recordCount, kRecords + 2);
  ASSERT_NE(area->masterIndex, nullptr);
  ASSERT_GT(area->cacheSize, 0);
  ASSERT_LT(area->cacheSize, area->recordCount) << "the window must be smaller than the table";
  // Changes near the end of the file (where the build left the window) and at its start; one
  // record gets the first key.
  RunAll({"REPLACE 69990 NUM WITH 222222", "REPLACE 5 NUM WITH 111111", "REPLACE 300 KEY WITH '!!!!!'"});

  std::string out;
  // Key order: by key, ties in file order.
  std::vector<int32_t> order(kRecords + 2);
  std::iota(order.begin(), order.end(), 1);
  auto keyOf = [](int32_t r) {
    if (r == 300) return std::string("!!!!!");
    return r == kRecords + 1 ? "~~~~~" : r == kRecords + 2 ? "!!!!0" : Key(r);
  };
  std::stable_sort(order.begin(), order.end(), [&](int32_t x, int32_t y) { return keyOf(x) < keyOf(y); });
  std::vector<std::string> want;
  for (int32_t r : order) want.push_back(r == kRecords + 1 ? "added1" : r == kRecords + 2 ? "added2" : Name(r));

  if (!RunDbfread("", Path("BIG.DBF"), out)) GTEST_SKIP() << "python3-dbfread missing";
  ASSERT_EQ(Run("LIST NAME, NUM TO OUT.TXT"), 0);
  const std::vector<std::string> listed = ReadLines(dir_ / "OUT.TXT");
  ASSERT_EQ(listed.size(), static_cast<size_t>(kRecords + 3));
  EXPECT_EQ(listed[1].substr(listed[1].find('\t') + 1), Name(300) + "\t300\t");
  EXPECT_EQ(listed[2].substr(listed[2].find('\t') + 1), "added2\t2\t");
  EXPECT_EQ(listed.back().substr(listed.back().find('\t') + 1), "added1\t1\t");

  EchoLines().clear();
  ASSERT_EQ(Run("SUM NUM FOR NUM > 100000"), 0);
  ASSERT_EQ(EchoLines().size(), 1u);
  EXPECT_EQ(EchoLines()[0].substr(0, 13), "NUM = 333333 ");
  EXPECT_NE(EchoLines()[0].find("@ 2 record(s)."), std::string::npos) << EchoLines()[0];

  ASSERT_EQ(Run("COPY TO OUT"), 0);
  std::vector<std::string> names;
  std::map<std::string, int> nums;
  ASSERT_TRUE(Names("OUT.DBF", names, nums));
  EXPECT_EQ(names, want);
  EXPECT_EQ(nums[Name(69990)], 222222);
  EXPECT_EQ(nums[Name(5)], 111111);
  EXPECT_EQ(nums["added2"], 2);

  // COPY opened the table again, without its index. In file order now, after a walk that took
  // the table into a window, and a change the window holds.
  RunAll({"LIST NAME FOR NUM > 100000 TO OUT2.TXT", "REPLACE 69995 NUM WITH 333333"});
  ASSERT_GT(area->cacheSize, 0);
  EXPECT_EQ(area->cacheChanged, 1) << "the window holds the change, the file not yet";
  ASSERT_EQ(Run("COPY TO INFILE"), 0);
  names.clear();
  nums.clear();
  ASSERT_TRUE(Names("INFILE.DBF", names, nums));
  ASSERT_EQ(names.size(), static_cast<size_t>(kRecords + 2));
  EXPECT_EQ(names[299], Name(300));
  EXPECT_EQ(nums[Name(69995)], 333333);
  EXPECT_EQ(nums[Name(69990)], 222222);
  EXPECT_EQ(nums[Name(5)], 111111);
}

}  // namespace
}  // namespace comtest
