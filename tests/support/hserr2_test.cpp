#include "support/hserr2.h"

#include <gtest/gtest.h>

#include "support/HSfil2.h"

namespace {
struct ErrorStackTest : ::testing::Test {
  void SetUp() override { ASSERT_TRUE(CreateErrorStack()); }
  void TearDown() override { FreeErrorStack(); }
};

TEST_F(ErrorStackTest, ZeroIdDoesNothingAndKeepsResult) {
  int32_t r = 77;
  EXPECT_FALSE(PushError(0, 0, r, "x"));
  EXPECT_EQ(r, 77);
  EXPECT_FALSE(ErrorPending());
}

TEST_F(ErrorStackTest, PushesFillSlotsAndWrapAfter32) {
  for (int i = 1; i <= 33; ++i) PushErr(1010100 + i, 0, "f");
  EXPECT_EQ(ErrorCursor(), 1);
  EXPECT_EQ(ErrorSlot(1).id, 1010133);
  EXPECT_EQ(ErrorSlot(2).id, 1010102);
}

TEST_F(ErrorStackTest, IoResultOnlyForClassWithValue2) {
  LastIOResult = 5;
  PushErr(2010103);
  PushErr(2010101);
  PushErr(2010106);
  EXPECT_EQ(ErrorSlot(1).ioResult, 5);
  EXPECT_EQ(ErrorSlot(2).ioResult, 0);
  EXPECT_EQ(ErrorSlot(3).ioResult, 5);
  LastIOResult = 0;
}

TEST_F(ErrorStackTest, ExtraTextIsCutTo127) {
  PushErr(1010101, 0, std::string(300, 'a'));
  EXPECT_EQ(ErrorSlot(1).extra.size(), 127u);
}

TEST_F(ErrorStackTest, SplitErrorId) {
  int32_t c, p, n, u;
  SplitErrorId(24031205, c, p, n, u);
  EXPECT_EQ(c, 5);
  EXPECT_EQ(n, 12);
  EXPECT_EQ(p, 3);
  EXPECT_EQ(u, 24);
}

TEST(ErrorStackHeadless, PushWithoutStackIsAcceptedAndDropped) {
  int32_t r = 0;
  EXPECT_TRUE(PushError(1010101, 0, r, ""));
  EXPECT_EQ(r, 0);
  EXPECT_FALSE(ErrorPending());
}
}  // namespace
