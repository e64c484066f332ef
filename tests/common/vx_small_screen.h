// Runs the screen-dependent tests of this test program once more, in a child process on
// the small 1024 x 768 screen.
#pragma once
#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

namespace vxtest {

// True in the child: the test that starts it skips itself there.
inline bool InSmallScreenChild() { return qEnvironmentVariableIsSet("VX_SMALL_SCREEN_CHILD"); }

// Expects the tests that gtestFilter selects to pass on the screen of screenConfig (a file
// of tests/qpa); the child is told by InSmallScreenChild.
inline void ExpectPassOnScreen(const char *screenConfig, const QString &gtestFilter) {
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", QString("offscreen:configfile=") + VX_SCREEN_CONFIG_DIR + "/" + screenConfig);
  env.insert("VX_SMALL_SCREEN_CHILD", "1");
  p.setProcessEnvironment(env);
  p.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=" + gtestFilter});
  ASSERT_TRUE(p.waitForFinished(120000));
  const QString out = QString::fromLocal8Bit(p.readAllStandardOutput());
  EXPECT_EQ(p.exitCode(), 0) << out.toStdString() << QString::fromLocal8Bit(p.readAllStandardError()).toStdString();
  EXPECT_TRUE(out.contains("PASSED")) << out.toStdString();
}

// Expects the tests that gtestFilter selects to pass on the small screen.
inline void ExpectPassOnSmallScreen(const QString &gtestFilter) { ExpectPassOnScreen("screen-1024x768.json", gtestFilter); }

}  // namespace vxtest
