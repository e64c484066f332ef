#include "engine/NPScan.h"

#include <gtest/gtest.h>

#include "support/hserr2.h"

namespace {

struct ExprTest : ::testing::Test {
  void SetUp() override { ASSERT_TRUE(CreateErrorStack()); }
  void TearDown() override { FreeErrorStack(); }
};

TEST_F(ExprTest, CompilesAndEvaluatesArithmetic) {
  NExType e;
  InitExpr(e, nullptr, nullptr, 0, nullptr);
  ASSERT_EQ(CompileExpr(e, "1 + 2 * 3"), 0);
  ExprValue v;
  ASSERT_EQ(EvaluateExpr(e, v), 0);
  EXPECT_EQ(v.kind, kExInteger);
  EXPECT_EQ(v.integerValue, 7);
  DoneExpr(e);
}

}  // namespace
