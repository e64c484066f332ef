// A record write whose new key cannot be worked out must not leave the table silently
// without its key index: the index stays on disk marked unfinished and the key index is
// flagged for its rebuild, as after any other failed index update.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/HDDEF.h"
#include "engine/HDIO.h"
#include "engine/HDIbuild.h"
#include "engine/HDIndx3.h"
#include "engine/HDSym.h"
#include "engine/HDUSE.h"
#include "engine/HDUSE_testutil.h"
#include "support/hserr2.h"

namespace {

class KeyFailTest : public tabletest::TableTest {
 protected:
  void SetUp() override {
    tabletest::TableTest::SetUp();
    savedServices_ = IndexHooks;
    savedFreeExpr_ = FreeExprHook;
    FreeExprHook = [](NExType *e) {
      if (!e) return;
      DoneExpr(*e);
      delete e;
    };
    ASSERT_TRUE(InitSymbolTable());
    InitIndexBuilding();
  }
  void TearDown() override {
    if (area_) CloseAreaIndex(area_, area_->masterIndex, area_->masterKey, true, true);
    tabletest::TableTest::TearDown();
    FreeSymbolTable();
    IndexHooks = savedServices_;
    FreeExprHook = savedFreeExpr_;
  }
  static std::vector<uint8_t> Row(const std::string &name) {
    std::string t = " " + name + std::string(10 - name.size(), ' ');
    return {t.begin(), t.end()};
  }
  WorkArea *area_ = nullptr;
  IndexServices savedServices_{};
  void (*savedFreeExpr_)(NExType *) = nullptr;
};

TEST_F(KeyFailTest, UnworkableKeyKeepsTheKeyIndexAndFlagsItForRebuild) {
  area_ = MakeTable("T.DBF", {{"NAME", ftChar, 10, 0}});
  ASSERT_NE(area_, nullptr);
  ASSERT_EQ(WriteRecord(area_, 1, Row("12").data()), 0);
  ASSERT_EQ(WriteRecord(area_, 2, Row("7").data()), 0);
  // The table's key index, on a key that only numbers give.
  ASSERT_EQ(BuildIndex(area_, area_->masterIndex, area_->masterKey, nullptr, 1, false, true, 0, Path("T.SFX"),
                       "VAL(NAME)", true),
            0);
  ASSERT_NE(area_->masterIndex, nullptr);
  area_->keyIndexState = 1;
  ClearErrorStack();

  EXPECT_NE(WriteRecord(area_, 3, Row("abc").data()), 0) << "the key of this record cannot be worked out";
  EXPECT_EQ(area_->masterIndex, nullptr);
  EXPECT_TRUE(tabletest::fs::exists(dir_ / "T.SFX")) << "the key index is kept for its rebuild, not deleted";
  EXPECT_EQ(area_->keyIndexState, 255) << "the key index is flagged as missing";
  ClearErrorStack();
  // Nothing trusts the index any more.
  EXPECT_NE(OpenAreaIndex(area_, area_->masterIndex, area_->masterKey, true, false, Path("T.SFX"), false, true), 0);
  ClearErrorStack();
}

}  // namespace
