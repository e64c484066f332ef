// Runs the screen-dependent cases of this program once more on a small screen; loads the
// message texts for every test of this program.
#include <QCoreApplication>

#include "common/vx_small_screen.h"
#include "platform/qt/VxScreen.h"
#include "support/HSmes3.h"
#include "support/HSstr1.h"
#include "win_test_util.h"

bool wintest::ScreenIs(int w, int h) { return ScreenWidth() == w && ScreenHeight() == h; }

namespace {
// The dialogs show the shipped English texts (each test may run in a process of its own).
class EnglishMessages : public ::testing::Environment {
 public:
  void SetUp() override {
    Language = 1;
    ASSERT_TRUE(LoadSystemMessages(false));
  }
  void TearDown() override { FreeErrorNames(); }
};
const auto *const kMessages = ::testing::AddGlobalTestEnvironment(new EnglishMessages);
}  // namespace

TEST(SmallScreen, ScreenCasesPassOn1024x768) {
  if (vxtest::InSmallScreenChild()) GTEST_SKIP() << "already the child";
  vxtest::ExpectPassOnSmallScreen("*OnScreen*:*Screen/*");
}
