// A chart run's start as the sample tests need it: a clean error stack and page settings,
// the user-data folder inside the test's folder, English messages and a copy of the
// shipped samples, as a user makes one (the charts write their configurations beside them).
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "chartapp/ChartRun.h"
#include "chartapp/MGraphMain.h"
#include "charts/HGrafikLib1.h"
#include "support/HSfil2.h"
#include "support/HSmes3.h"
#include "support/hserr2.h"

inline void StartSampleFolder(const std::string &folder) {
  namespace fs = std::filesystem;
  ASSERT_TRUE(CreateErrorStack());
  ClearErrorStack();
  ResetAllPageSettings();
  ResetChartRun();
  fs::create_directories(folder + "/user");
  UserDataDir = folder + "/user";
  ASSERT_EQ(LoadMessageFile(std::string(VX_BIN_DIR) + "/VENDRIX2.MSG", kMessagesReset, 'E'), 0);
  ASSERT_EQ(LoadMessageFile(std::string(VX_BIN_DIR) + "/MVQ24.MSG", kMessagesMerge, 'E'), 0);
  for (const auto &e : fs::directory_iterator(fs::path(VX_BIN_DIR) / "samples"))
    fs::copy(e.path(), fs::path(folder) / e.path().filename());
}

// MGraph2's start on the folder: a fresh settings home inside it (XDG_CONFIG_HOME, which the
// test's saved state puts back), the build's program folder and a 1600 x 1200 screen.
inline MGraphStartEnv SampleStartEnv(const std::string &folder) {
  namespace fs = std::filesystem;
  const fs::path home = fs::path(folder) / "home";
  fs::create_directories(home / "Vendrix");
  setenv("XDG_CONFIG_HOME", home.c_str(), 1);
  MGraphStartEnv env;
  env.programFolder = std::string(VX_BIN_DIR) + "/";
  env.screenWidth = 1600;
  env.screenHeight = 1200;
  return env;
}
