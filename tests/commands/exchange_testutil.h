// Shared set-up of the table-exchange tests: the command tests' folder and hooks, index
// building, the command hooks installed, and no injected faults.
#pragma once
#include "engine/HDIbuild.h"
#include "engine/HDStruct.h"
#include "tests/commands/HDCom_testutil.h"

namespace comtest {

class ExchangeFixture : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    InitIndexBuilding();
    ProgramDir = VX_BIN_DIR;
    ASSERT_EQ(InstallCommandHooks(), 0);
    RewriteFaultHook = [](int) { return false; };
  }
  void TearDown() override {
    RewriteFaultHook = [](int) { return false; };
    CommandTest::TearDown();
  }
  // The value of an expression as ? shows it in the command memo.
  double Value(const std::string &expr) {
    EXPECT_EQ(Run("? " + expr), 0) << expr;
    return memo.lines.empty() ? -1 : std::stod(memo.lines.back().substr(4));
  }
};

}  // namespace comtest
