// Runs the screen-dependent cases of this program once more on a small screen; loads the
// message texts for every test of this program.
#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>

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
  if (qEnvironmentVariableIsSet("VX_SMALL_SCREEN_CHILD")) GTEST_SKIP() << "already the child";
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", QString("offscreen:configfile=") + VX_SCREEN_CONFIG_DIR + "/screen-1024x768.json");
  env.insert("VX_SMALL_SCREEN_CHILD", "1");
  p.setProcessEnvironment(env);
  p.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=*OnScreen*:*Screen/*"});
  ASSERT_TRUE(p.waitForFinished(120000));
  const QString out = QString::fromLocal8Bit(p.readAllStandardOutput());
  EXPECT_EQ(p.exitCode(), 0) << out.toStdString() << QString::fromLocal8Bit(p.readAllStandardError()).toStdString();
  EXPECT_TRUE(out.contains("PASSED")) << out.toStdString();
}
