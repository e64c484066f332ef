// The MGraph2 program as a whole: started offscreen, it comes up and, ended by a
// termination request, saves its settings and list as the exit button does.
#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/vx_tmpdir.h"
#include "common/vx_deadlines.h"

namespace fs = std::filesystem;

namespace {

TEST(MGraphProgram, TerminationRequestSavesLikeTheExitButton) {
  const fs::path exe = fs::path(VX_BIN_DIR) / "mgraph2";
  if (!fs::exists(exe)) GTEST_SKIP() << "mgraph2 is not built";
  VxTempDir dir("mgprog");
  ASSERT_TRUE(dir.Ok());
  const std::string chart = dir.Path("probe.mvq");
  std::ofstream(chart, std::ios::binary) << ";C: Probe\r\n;D: 6,P.CFG,,0,0,0\r\n1 2 3 4 5 6 7 8 9 10 11 12 13\r\n";
  fs::create_directories(fs::path(dir.Path()) / "Vendrix");
  std::ofstream(fs::path(dir.Path()) / "Vendrix" / "MGRAPH2.PCK", std::ios::binary) << chart << "\r\n";

  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("XDG_CONFIG_HOME", QString::fromStdString(dir.Path()));
  env.insert("QT_QPA_PLATFORM", QString("offscreen:configfile=") + VX_SCREEN_CONFIG_DIR + "/screen-1600x1200.json");
  p.setProcessEnvironment(env);
  p.start(QString::fromStdString(exe.string()), {});
  ASSERT_TRUE(p.waitForStarted(vxtest::kWindowMs));
  // The start checks end in the user-data folder: the program is up once it is there.
  const fs::path cwdLink = fs::path("/proc") / std::to_string(p.processId()) / "cwd";
  const fs::path userData = fs::path(dir.Path()) / "Vendrix";
  bool up = false;
  for (int i = 0; i < 600 && !up && p.state() == QProcess::Running; ++i) {
    std::error_code ec;
    up = fs::read_symlink(cwdLink, ec) == userData;
    if (!up) p.waitForFinished(100);
  }
  ASSERT_TRUE(up) << p.readAllStandardError().toStdString();
  EXPECT_FALSE(p.waitForFinished(1500)) << "ended by itself: " << p.readAllStandardError().toStdString();
  p.terminate();
  ASSERT_TRUE(p.waitForFinished(vxtest::kStateMs));
  EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
  std::ifstream ini(fs::path(dir.Path()) / "Vendrix" / "MGRAPH.INI", std::ios::binary);
  std::stringstream text;
  text << ini.rdbuf();
  EXPECT_NE(text.str().find("Unit-ID=75"), std::string::npos);
  std::ifstream list(fs::path(dir.Path()) / "Vendrix" / "MGRAPH2.PCK", std::ios::binary);
  std::string first;
  std::getline(list, first);
  if (!first.empty() && first.back() == '\r') first.pop_back();
  EXPECT_EQ(first, chart);
}

TEST(MGraphProgram, SmallScreenEndsAtOnceWithoutSaving) {
  const fs::path exe = fs::path(VX_BIN_DIR) / "mgraph2";
  if (!fs::exists(exe)) GTEST_SKIP() << "mgraph2 is not built";
  VxTempDir dir("mgprog");
  ASSERT_TRUE(dir.Ok());
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("XDG_CONFIG_HOME", QString::fromStdString(dir.Path()));
  env.insert("QT_QPA_PLATFORM", QString("offscreen:configfile=") + VX_SCREEN_CONFIG_DIR + "/screen-1024x768.json");
  p.setProcessEnvironment(env);
  p.start(QString::fromStdString(exe.string()), {});
  // The "Warning" box waits for its OK; a termination request leaves the box unanswered,
  // so the program is ended from outside here after it has shown it.
  ASSERT_TRUE(p.waitForStarted(vxtest::kWindowMs));
  p.waitForFinished(4000);
  if (p.state() != QProcess::NotRunning) {
    p.kill();
    p.waitForFinished(30000);
  }
  EXPECT_FALSE(fs::exists(fs::path(dir.Path()) / "Vendrix" / "MGRAPH.INI"));
}

}  // namespace
