// PACK builds its open index files again: the rebuilt index must be the one INDEX ON made
// (same key length, keys as typed), however often the table is packed.
#include <gtest/gtest.h>

#include "commands/hdapp4_testutil.h"
#include "engine/HDIbuild.h"
#include "engine/HDIndx3.h"

using namespace bulktest;

namespace {

const std::vector<RawField> kFields = {{"NAME", 'C', 6, 0}, {"TOWN", 'C', 4, 0}};
// Lower-case "bonn" sorts after "Ulm" when keys are kept as typed.
const std::vector<std::string> kRecords = {
    " Anna  bonn", "*Bert  Kiel", " Cora  Ulm ", " Emil  Hof ",
};

class ReindexTest : public BulkTest {
 protected:
  std::vector<std::string> NamesInIndexOrder(WorkArea *a) {
    std::vector<std::string> names;
    std::vector<uint8_t> rec(static_cast<size_t>(a->recordLength));
    int32_t r = 0;
    EXPECT_EQ(FirstRecNo(a, a->masterIndex, r), 0);
    while (r != 0 && names.size() < 10) {
      EXPECT_EQ(ReadRecord(a, r, rec.data()), 0);
      names.emplace_back(reinterpret_cast<const char *>(rec.data()) + 1, 4);
      EXPECT_EQ(NextRecNo(a, a->masterIndex, r), 0);
    }
    return names;
  }
};

TEST_F(ReindexTest, PackKeepsKeyLengthAndKeysAsTyped) {
  InitIndexBuilding();
  WorkArea *a = Put("TOWNS.DBF", kFields, kRecords);
  // As INDEX ON builds it: length from the keys, keys as typed.
  ASSERT_EQ(BuildIndex(a, a->masterIndex, a->masterKey, nullptr, 2, false, true, 0, Path("TOWNS.NDX"), "TOWN", true),
            0);
  ASSERT_NE(a->masterIndex, nullptr);
  const int32_t length = a->masterIndex->header.keyLength;
  const std::vector<std::string> order = {"Emil", "Cora", "Anna"};
  EXPECT_EQ(NamesInIndexOrder(a), (std::vector<std::string>{"Emil", "Bert", "Cora", "Anna"}));
  for (int pass = 1; pass <= 3; ++pass) {
    SCOPED_TRACE(pass);
    ASSERT_EQ(PackTable(a, 0, nullptr), 0);
    ASSERT_NE(a->masterIndex, nullptr);
    EXPECT_EQ(a->masterIndex->header.keyLength, length);
    EXPECT_EQ(NamesInIndexOrder(a), order);
  }
}

}  // namespace
