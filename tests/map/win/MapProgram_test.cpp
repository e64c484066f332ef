// MRVMap run as a program in a child process: a termination request closes its window the
// way the user would, so the map data and "MrvMap.cfg" are stored.
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>
#include <csignal>
#include <filesystem>

#include "common/vx_tmpdir.h"
#include "map/map_testutil.h"

namespace {
namespace fs = std::filesystem;

class MapProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.Ok());
    program_ = dir_.Path("prog") + "/";
    fs::create_directories(program_);
    for (const char *f : {"HSYSTEM.ERR", "VENDRIX2.MSG", "MMAP222.MSG", "mrvmap.ERR"})
      fs::copy_file(std::string(VX_BIN_DIR) + "/" + f, program_ + f);
    fs::copy(std::string(VX_BIN_DIR) + "/map", program_ + "MAP", fs::copy_options::recursive);
    // The program finds its files beside its own path: a link, not a copy of the large file.
    std::error_code ec;
    fs::create_hard_link(std::string(VX_BIN_DIR) + "/mrvmap", program_ + "mrvmap", ec);
    if (ec) fs::copy_file(std::string(VX_BIN_DIR) + "/mrvmap", program_ + "mrvmap");
  }

  // Starts the program on a screen of the test configurations.
  void Start(const char *screen) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", QString::fromStdString(dir_.Path("home")));
    env.insert("XDG_CONFIG_HOME", QString::fromStdString(dir_.Path("config")));
    env.insert("QT_QPA_PLATFORM", QString("offscreen:configfile=") + VX_SCREEN_CONFIG_DIR + "/" + screen);
    proc_.setProcessEnvironment(env);
    proc_.setWorkingDirectory(QString::fromStdString(dir_.Path("")));
    proc_.start(QString::fromStdString(program_ + "mrvmap"), {});
    ASSERT_TRUE(proc_.waitForStarted(60000));
  }

  // Waits until the start has made the user-data folder: signals are caught from then on.
  bool WaitForUserFolder() {
    for (int i = 0; i < 2400 && proc_.state() == QProcess::Running; ++i) {
      if (fs::exists(UserFolder())) return true;
      QTest::qWait(50);
    }
    return fs::exists(UserFolder());
  }

  // Sends the termination request and waits for the end; the exit code, -1 for a crash.
  int Terminate() {
    ::kill(static_cast<pid_t>(proc_.processId()), SIGTERM);
    if (!proc_.waitForFinished(120000)) {
      proc_.kill();
      proc_.waitForFinished();
      ADD_FAILURE() << "the program did not end after the termination request";
      return -1;
    }
    if (proc_.exitStatus() != QProcess::NormalExit) return -1;
    return proc_.exitCode();
  }

  std::string UserFolder() const { return dir_.Path("config") + "/Vendrix"; }
  std::string Output() { return QString::fromLocal8Bit(proc_.readAllStandardError()).toStdString(); }

  VxTempDir dir_{"mapprog"};
  std::string program_;
  QProcess proc_;
};

TEST_F(MapProgram, TerminationClosesTheWindowAndStoresTheConfiguration) {
  Start("screen-1600x1200.json");
  ASSERT_TRUE(WaitForUserFolder()) << Output();
  EXPECT_EQ(Terminate(), 0) << Output();
  const std::string cfg = maptest::ReadAll(UserFolder() + "/MrvMap.cfg");
  EXPECT_NE(cfg.find("; Frame.X1"), std::string::npos) << cfg;
  // The close went through the map data too: the object-type table is written back.
  EXPECT_TRUE(fs::exists(UserFolder() + "/MRVMAP.MPT"));
}

TEST_F(MapProgram, TerminationDuringTheStartBoxesEndsTheStart) {
  // Without the coastline index the start asks for the folder, shows the error and fails
  // with step 9: every box waits for an answer that the request gives as a cancel.
  fs::remove(program_ + "MAP/D0.TAB");
  Start("screen-1600x1200.json");
  ASSERT_TRUE(WaitForUserFolder()) << Output();
  EXPECT_EQ(Terminate(), 9) << Output();
  EXPECT_FALSE(fs::exists(UserFolder() + "/MrvMap.cfg"));
}
}  // namespace
