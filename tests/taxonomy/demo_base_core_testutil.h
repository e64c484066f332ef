// The demonstration base opened through the launcher without windows: a copy of data/MRVDEMO,
// the launcher's open with the main screen's data loaded by a test hook, and python's dbfread.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/HDIO.h"
#include "engine/HDIbuild.h"
#include "engine/HDVX2.h"
#include "forms/HDForm6.h"
#include "support/HSReg1.h"
#include "taxonomy/HAMorvanta4.h"
#include "taxonomy/HPMain4.h"
#include "tests/commands/HDPrg_testutil.h"

namespace demobase {

namespace fs = std::filesystem;
// Test fixture that opens copies of the demonstration base through the launcher's own open, with
// hooks in place of the windows. A test copies the base, may alter the copy, then calls Open; the
// launcher hands over to LoadData, which fills the shared g_data and g_loadError for the test to
// check. SetUp swaps in the hooks and TearDown puts the shared state back, so one test's base does
// not leak into the next.
inline const fs::path kDemo = fs::path(VX_SOURCE_DIR) / "data" / "MRVDEMO";

inline MainScreenData g_data;
inline int32_t g_loadError = 0;
inline std::vector<std::string> g_tablesBefore;  // of the last open's handover
// The table list is taken before loading, so it is there even when the load fails. A failed load
// returns null and leaves its code in g_loadError.
inline void *LoadData(const MainScreenHandover &h) {
  g_tablesBefore = h.tablesBefore;
  g_loadError = LoadMainScreenData(h.appId, g_data, nullptr);
  return g_loadError == 0 ? &g_data : nullptr;
}
inline int g_asked = 0;
inline int g_answer = 0;
// Stands in for the question box: a test sets g_answer beforehand and reads from g_asked how often
// it was asked.
inline int CountingExistsQuestion(const std::string &, const std::string &, bool, const std::string &, void *) {
  ++g_asked;
  return g_answer;
}

class MainScreenCore : public prgtest::ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    savedDefinition_ = ReadTableDefinitionHook;
    ReadTableDefinitionHook = ReadTableDefinition;
    savedQuestion_ = IndexExistsQuestionHook;
    IndexExistsQuestionHook = CountingExistsQuestion;
    // Only saved here, so a test may set its own form hook and TearDown still restores the old
    // one.
    savedForm_ = FormWindowHook;
    InitIndexBuilding();
    savedUserData_ = UserDataDir;
    UserDataDir.clear();
    ASSERT_TRUE(CreateRegistry());
    ASSERT_EQ(DefineLauncherSymbols(), 0);
    LoadMainScreenHook = LoadData;
    Language = 1;
    g_asked = 0;
    g_answer = 0;
  }
  void TearDown() override {
    ReleaseLauncherSymbols();
    ReleaseSymbols(nullptr, false, kOwnerBase);
    FreeRegistry();
    ReadTableDefinitionHook = savedDefinition_;
    IndexExistsQuestionHook = savedQuestion_;
    FormWindowHook = savedForm_;
    UserDataDir = savedUserData_;
    LoadMainScreenHook = nullptr;
    ClearOpenedBase();
    BaseAppId = BaseFolderName = "NONE";
    g_data = MainScreenData{};
    ProgramTest::TearDown();
  }
  // A copy of the demonstration base; change alters it before the open.
  fs::path Copy(const std::string &name) {
    // Only the parent is created, because the recursive copy makes the last folder itself.
    const fs::path b = dir_ / "bases" / name;
    fs::create_directories(b.parent_path());
    fs::copy(kDemo, b, fs::copy_options::recursive);
    return b;
  }
  bool Open(const fs::path &base) {
    // A list entry is a title, " | " and the path of the base's MRV file; index 0 picks this
    // single entry.
    list_.items = {"Base | " + (base / "MRVDEMO.MRV").string()};
    return OpenSelectedBase(list_, 0, run_);
  }
  static int OpenTables() {
    int n = 0;
    // Work areas count from 1, and a slot may be null or hold no table file.
    for (int i = 1; i <= kWorkAreaSlots; ++i)
      if (WorkAreaTable[static_cast<size_t>(i)] && WorkAreaTable[static_cast<size_t>(i)]->HasTableFile()) ++n;
    return n;
  }
  static WorkArea *Table(const std::string &name) {
    const int n = WorkAreaOfTableName(name);
    return n > 0 ? WorkAreaTable[static_cast<size_t>(n)] : nullptr;
  }
  // What python's dbfread makes of a table: a script's output.
  static std::string Python(const std::string &script, const std::vector<std::string> &args) {
    // With -c, the script finds args from sys.argv[1] on.
    std::vector<std::string> argv = {"/usr/bin/python3", "-c", script};
    argv.insert(argv.end(), args.begin(), args.end());
    std::string out;
    EXPECT_EQ(tabletest::RunProgram(argv, out), 0) << out;
    return out;
  }

  StringPickList list_;
  LauncherRun run_;
  int32_t (*savedDefinition_)(WorkArea *, int, void *) = nullptr;
  IndexExistsQuestionFn savedQuestion_ = nullptr;
  void (*savedForm_)(FormSession &) = nullptr;
  std::string savedUserData_;
};

}  // namespace demobase
