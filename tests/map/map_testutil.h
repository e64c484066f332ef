// Shared set-up of the map tests: a fresh map context, temporary start, user-data and
// current folders, and the error dialog caught into a list.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/vx_tmpdir.h"
#include "map/MP_open.h"
#include "map/MapContext.h"
#include "map/MapObjects.h"
#include "support/HSfil2.h"
#include "support/HSstr1.h"
#include "support/hserr2.h"

namespace maptest {

inline std::vector<std::string> &Shown() {
  static std::vector<std::string> shown;
  return shown;
}

// The ids on the error stack, oldest first.
inline std::vector<int32_t> StackIds() {
  std::vector<int32_t> ids;
  for (int s = 1; s <= kErrorStackSlots; ++s)
    if (ErrorSlot(s).id != 0) ids.push_back(ErrorSlot(s).id);
  return ids;
}

// The passed-on ids of the entries on the error stack, oldest first.
inline std::vector<int32_t> StackPassedOn() {
  std::vector<int32_t> ids;
  for (int s = 1; s <= kErrorStackSlots; ++s)
    if (ErrorSlot(s).id != 0) ids.push_back(ErrorSlot(s).passedOnId);
  return ids;
}

// The passed-on ids at each shown dialog.
inline std::vector<std::vector<int32_t>> &ShownPassedOn() {
  static std::vector<std::vector<int32_t>> ids;
  return ids;
}

// The stack's ids at each shown dialog.
inline std::vector<std::vector<int32_t>> &ShownIds() {
  static std::vector<std::vector<int32_t>> ids;
  return ids;
}

// The I/O result the oldest entry kept (the details' cause line) at each shown dialog.
inline std::vector<int32_t> &ShownCauseIoResults() {
  static std::vector<int32_t> results;
  return results;
}

inline void CatchDialog(void *, const std::string &, const std::string &extra, bool) {
  Shown().push_back(extra);
  ShownIds().push_back(StackIds());
  ShownPassedOn().push_back(StackPassedOn());
  ShownCauseIoResults().push_back(ErrorSlot(1).ioResult);
}

// The texts of the message boxes shown, answered with Answer.
inline std::vector<std::string> &Boxes() {
  static std::vector<std::string> boxes;
  return boxes;
}
template <int Answer>
int CatchBoxAnswer(const std::string &, const std::string &text, int, intptr_t) {
  Boxes().push_back(text);
  return Answer;
}

inline std::string ReadAll(const std::string &name) {
  std::ifstream in(name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void WriteAll(const std::string &name, const std::string &text) {
  std::ofstream out(name, std::ios::binary);
  out << text;
}

class MapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.Ok());
    namespace fs = std::filesystem;
    fs::create_directories(dir_.Path("user"));
    fs::create_directories(dir_.Path("start"));
    ASSERT_TRUE(CreateErrorStack());
    ClearErrorStack();
    ResetMapContext();
    UserDataDir = dir_.Path("user");
    ProgramDir = dir_.Path("start");
    PoolPath.clear();
    ShowWarningErrors = 0;
    ErrorDialogHook = CatchDialog;
    Shown().clear();
    ShownIds().clear();
    ShownPassedOn().clear();
    fs::current_path(ProgramDir);
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::current_path(cwd_, ec);
    ClearErrorStack();
    ResetMapContext();
    UserDataDir = user_;
    ProgramDir = program_;
    PoolPath = pool_;
    ShowWarningErrors = warn_;
    ErrorDialogHook = hook_;
  }
  VxTempDir dir_{"map"};

 private:
  std::filesystem::path cwd_ = std::filesystem::current_path();
  std::string user_ = UserDataDir, program_ = ProgramDir, pool_ = PoolPath;
  uint8_t warn_ = ShowWarningErrors;
  ErrorDialogFn hook_ = ErrorDialogHook;
};

// A map test with the object array "history" created (and freed after).
class MapObjectsTest : public MapTest {
 protected:
  void SetUp() override {
    MapTest::SetUp();
    ASSERT_EQ(CreateObjectArray(), 0);
  }
  void TearDown() override {
    FreeObjectArray();
    MapTest::TearDown();
  }
};

// Map coordinates of a longitude east and a latitude north in degrees.
constexpr int64_t Lon(double deg) { return static_cast<int64_t>(648000 + deg * 3600); }
constexpr int64_t Lat(double deg) { return static_cast<int64_t>(324000 - deg * 3600); }

// A map data folder of its own, set as Data.SourcePath; the index lists are freed after.
class MapFolderTest : public MapTest {
 protected:
  void SetUp() override {
    MapTest::SetUp();
    folder_ = dir_.Path("map") + "/";
    std::filesystem::create_directories(folder_);
    MapCtx.SourcePath = folder_;
  }
  void TearDown() override {
    for (RecordList &l : VectorIndexLists)
      if (IsListRegistered(l)) FreeRecordList(l);
    MapTest::TearDown();
  }
  std::string folder_;
};

}  // namespace maptest
