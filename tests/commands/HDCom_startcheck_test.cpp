// Start check 10 puts the index routines back behind every hook the earlier checks left
// reporting errors, FULLTEXT in conditions included.
#include "engine/HDIbuild.h"
#include "engine/HDSym.h"
#include "engine/NPScan.h"
#include "tests/commands/HDCom_testutil.h"

namespace comtest {
namespace {

TEST_F(CommandTest, StartCheckTenInstallsEveryIndexHook) {
  FullTextHook = nullptr;
  OpenIndexHook = nullptr;
  BuildIndexHook = nullptr;
  ProgramDir = VX_BIN_DIR;
  ASSERT_EQ(InstallCommandHooks(), 0);
  EXPECT_EQ(FullTextHook, &FullTextMatch);
  EXPECT_EQ(OpenIndexHook, &OpenAreaIndex);
  EXPECT_EQ(BuildIndexHook, &BuildIndex);
}

}  // namespace
}  // namespace comtest
