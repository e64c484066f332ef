// A chart run's start as the sample tests need it: a clean error stack and page settings,
// the user-data folder inside the test's folder, English messages and a copy of the
// shipped samples, as a user makes one (the charts write their configurations beside them).
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "chartapp/ChartRun.h"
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
