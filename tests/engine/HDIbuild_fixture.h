// A table of the scratch folder in a work area, with the symbol table and index building set
// up for key expressions, and the index's record order read back.
#pragma once
#include <gtest/gtest.h>

#include <vector>

#include "engine/HDDEF.h"
#include "engine/HDIbuild.h"
#include "engine/HDIndx3.h"
#include "engine/HDSym.h"
#include "engine/HDUSE.h"
#include "engine/HDUSE_testutil.h"
#include "engine/NPScan.h"

namespace indextest {

// The record numbers in the order of the area's master index.
inline std::vector<int32_t> IndexOrder(WorkArea *area) {
  std::vector<int32_t> out;
  int32_t r = 0;
  EXPECT_EQ(FirstRecNo(area, area->masterIndex, r), 0);
  while (r != 0 && out.size() < 100000) {
    out.push_back(r);
    EXPECT_EQ(NextRecNo(area, area->masterIndex, r), 0);
  }
  return out;
}

class IndexedTableTest : public tabletest::TableTest {
 protected:
  void SetUp() override {
    tabletest::TableTest::SetUp();
    savedServices_ = IndexHooks;
    savedFullText_ = FullTextHook;
    savedFreeExpr_ = FreeExprHook;
    // Expressions of the work areas are made with new; another suite may have left a stand-in here.
    FreeExprHook = [](NExType *e) {
      if (!e) return;
      DoneExpr(*e);
      delete e;
    };
    ASSERT_TRUE(InitSymbolTable());
    InitIndexBuilding();
    ASCIISort = 1;
  }
  void TearDown() override {
    if (area_) CloseAreaIndex(area_, area_->masterIndex, area_->masterKey, true, true);
    tabletest::TableTest::TearDown();
    FreeSymbolTable();
    IndexHooks = savedServices_;
    FullTextHook = savedFullText_;
    FreeExprHook = savedFreeExpr_;
  }
  std::vector<int32_t> Order() { return IndexOrder(area_); }

  WorkArea *area_ = nullptr;
  IndexServices savedServices_{};
  FullTextFn savedFullText_ = nullptr;
  void (*savedFreeExpr_)(NExType *) = nullptr;
};

}  // namespace indextest
