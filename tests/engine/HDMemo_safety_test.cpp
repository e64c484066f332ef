// Memos saved from the editor go behind whatever the memo file holds when they are saved, so
// a memo another program added while the editor was open is never written over.
#include "HDUSE_testutil.h"
#include "engine/HDMemo.h"
#include "engine/HDSym.h"

using namespace tabletest;

namespace {

constexpr int kMemoField = 2;
std::string g_memoFile;

class MemoSaveSafetyTest : public TableTest {
 protected:
  void TearDown() override {
    MemoEditorHook = [](MemoEditSession &s) { s.saved = false; };
    TableTest::TearDown();
  }
};

TEST_F(MemoSaveSafetyTest, MemoAddedWhileEditingIsKept) {
  WriteBytes(dir_ / "NOTES.DBF", BuildDbf({{"NAME", 'C', 8, 0}, {"TEXT", 'M', 10, 0}}, {" ROW1    2         "}));
  std::vector<uint8_t> memo(1024, 0);
  const std::string old = "old text\x1A";
  memo.insert(memo.end(), old.begin(), old.end());
  memo.resize(1536, 0);
  WriteBytes(dir_ / "NOTES.DBT", memo);
  g_memoFile = Path("NOTES.DBT");
  WorkArea *a = nullptr;
  ASSERT_EQ(OpenTable("NOTES.DBF", a, false, false, nullptr, 0, 2), 0);
  std::vector<uint8_t> rec(static_cast<size_t>(a->recordLength), ' ');
  ASSERT_EQ(PutFieldText(a, rec.data(), kMemoField, "2", 255), 0);
  MemoEditorHook = [](MemoEditSession &s) {
    // Another program stores a memo in block 3 meanwhile.
    std::vector<uint8_t> m = ReadBytes(g_memoFile);
    const std::string other = "another record's memo\x1A";
    m.insert(m.end(), other.begin(), other.end());
    m.resize(2048, 0);
    WriteBytes(g_memoFile, m);
    s.lines = {std::string(700, 'n')};  // longer than the old memo's block: appended
    s.saved = true;
    s.modified = true;
  };
  bool editable = true;
  ASSERT_EQ(EditMemoField(a, rec.data(), kMemoField, 0, 10, "memo", editable, nullptr), 0);
  EXPECT_TRUE(editable);
  std::string field;
  ASSERT_EQ(GetFieldText(a, rec.data(), kMemoField, field, 255), 0);
  EXPECT_EQ(field, "4");
  const std::vector<uint8_t> after = ReadBytes(dir_ / "NOTES.DBT");
  ASSERT_GE(after.size(), 2048u);
  const std::string other = "another record's memo\x1A";
  EXPECT_EQ(std::string(after.begin() + 1536, after.begin() + 1536 + static_cast<long>(other.size())), other);
  std::vector<uint8_t> buf(kMemoBufferSize);
  int32_t length = kMemoBufferSize;
  ASSERT_EQ(ReadMemo(a, rec.data(), kMemoField, buf.data(), length), 0);
  EXPECT_EQ(std::string(buf.begin(), buf.begin() + length), std::string(700, 'n'));
}

}  // namespace
