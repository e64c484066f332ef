// Without the window library every dialog answers at once as a user who cancels.
#include "support/HWpos.h"

#include <gtest/gtest.h>

namespace {
TEST(HeadlessDialogs, AnswerAsCancelledWithoutBlocking) {
  std::string text = "typed";
  EXPECT_FALSE(AskInputText("c", "l", text, 255, nullptr, -1, -1, true, true, 0, 0, 0));
  // A cancelled input box empties the caller's text, while AskMoreOptions below leaves its
  // arguments as they were.
  EXPECT_EQ(text, "");

  // ticked starts at 1, so the 0 expected below must have been written by the call.
  int32_t answer = 1, ticked = 1;
  ShowRequest(nullptr, "c", "a~b", kReqYes | kReqNo | kReqCheckBox, answer, ticked);
  EXPECT_EQ(answer, kReqEsc);
  EXPECT_EQ(ticked, 0);

  std::string edit = "keep";
  bool first = true, second = false;
  EXPECT_FALSE(AskMoreOptions(1, 2, 3, 4, edit, 255, first, second, nullptr));
  EXPECT_EQ(edit, "keep");
  EXPECT_TRUE(first);
  EXPECT_FALSE(second);
}

bool g_called = false;
// Sets ticked to 1, where the dialog without a hook gives 0, so the test can tell which of them
// answered.
void FakeRequest(WindowHandle, const std::string &, const std::string &text, int32_t, int32_t &answer,
                 int32_t &ticked) {
  g_called = true;
  answer = text == "yes?" ? kReqYes : kReqNo;
  ticked = 1;
}

TEST(HeadlessDialogs, HooksTakeOverAndGiveBack) {
  ShowRequestHook_Set(&FakeRequest);
  int32_t answer = 0, ticked = 0;
  ShowRequest(nullptr, "c", "yes?", 15, answer, ticked);
  EXPECT_TRUE(g_called);
  EXPECT_EQ(answer, kReqYes);
  EXPECT_EQ(ticked, 1);
  // Null brings the cancelling answer back. The hook outlives the test, so one left set would
  // answer for later tests too.
  ShowRequestHook_Set(nullptr);
  ShowRequest(nullptr, "c", "yes?", 15, answer, ticked);
  EXPECT_EQ(answer, kReqEsc);
}

TEST(HeadlessDialogs, PlacementValuesBeforeAnyWindow) {
  // These are globals, so the values hold only while nothing run earlier in the process has
  // changed them.
  EXPECT_DOUBLE_EQ(DpiFactor, 0.8);
  EXPECT_EQ(LastInputLeft, 0);
  EXPECT_EQ(LastInputTop, 0);
  EXPECT_EQ(OpenWithinFrame, 0);
  EXPECT_EQ(SystemFont, "Arial");
  EXPECT_EQ(SystemFontSize, 7);
  EXPECT_EQ(SystemButtonPt, 10);
  EXPECT_EQ(SystemBtHeight, 36);
}
}  // namespace
