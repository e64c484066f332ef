// The command window on a scratch folder: the engine with the command hooks, English
// messages, the window hooks, and command lines typed as a person types them.
#pragma once
// The engine's headers name members "slots", which Qt defines as a macro: they come first.
#include "commands/HDCom.h"
#include "commands/HDSettings.h"
#include "engine/HDIndx3.h"
#include "engine/HDSym.h"
#include "engine/HDUSE.h"

#include "commands/win/HAComline2.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QStringList>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/qt/VxText.h"
#include "support/HSfil2.h"
#include "support/HSmes3.h"
#include "support/HSstr1.h"
#include "support/hserr2.h"
#include "support/win/HWhooks.h"
#include "support/win/win_drive.h"

namespace cmdwintest {

namespace fs = std::filesystem;

class CommandWindowFixture : public ::testing::Test {
 protected:
  // A scratch folder /tmp/<prefix>XXXXXX (dir_), the engine with the command hooks, English
  // messages, the error names of errorFile and the window hooks. The working folder stays.
  void SetUpCommandEngine(const std::string &prefix, const std::string &errorFile) {
    old_ = fs::current_path();
    savedProgramDir_ = ProgramDir;
    savedPoolPath_ = PoolPath;
    savedSymbolExists_ = GlobalSymbolExistsHook;
    std::string tmpl = "/tmp/" + prefix + "XXXXXX";
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
    ASSERT_TRUE(CreateErrorStack());
    ASSERT_EQ(InitWorkAreaTable(), 0);
    AllocTableBuffers();
    ASSERT_TRUE(InitSymbolTable());
    InstallFieldInfoHooks();
    InstallIndexServices();
    ASSERT_EQ(InstallCommandHooks(), 0);
    Language = 1;
    ASSERT_EQ(LoadMessageFile(VX_SOURCE_DIR "/data/VENDRIX2.MSG", kMessagesReset, 'E'), 0);
    ASSERT_EQ(LoadErrorFile(errorFile), 0);
    GlobalSymbolExistsHook = [](const std::string &) { return false; };
    InstallWindowHooks();
  }
  void TearDown() override {
    delete window_.data();
    ResetSettingsToStartValues();
    RemoveWindowHooks();
    WorkArea *none = nullptr;
    CloseAllWorkAreas(none);
    FreeSymbolTable();
    FreeTableBuffers();
    FreeErrorNames();
    FreeErrorStack();
    ClearMessageTable();
    UserDataDir.clear();
    ProgramDir = savedProgramDir_;
    PoolPath = savedPoolPath_;
    GlobalSymbolExistsHook = savedSymbolExists_;
    Language = 0;
    fs::current_path(old_);
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  // The command window of owner, shown.
  TVX2CL *OpenCommandWindow(QWidget *owner) {
    window_ = static_cast<TVX2CL *>(CreateCommandWindow(owner));
    window_->ShowChained();
    EXPECT_TRUE(wintest::WaitUntil([&] { return window_ && window_->isVisible(); }));
    return window_;
  }
  // Types a command line as a person does and presses Enter; returns once the window takes
  // input again.
  void Command(const std::string &line) {
    wintest::DriveWindow d(window_);
    ASSERT_TRUE(d.Click(window_->ComboBox1->lineEdit()));
    ASSERT_TRUE(d.Type(FromWin1252(line)));
    ASSERT_TRUE(d.Key(Qt::Key_Return));
    ASSERT_TRUE(wintest::WaitUntil([&] { return window_ && window_->isEnabled(); }));
  }
  std::vector<std::string> MemoLines() const {
    std::vector<std::string> out;
    for (const QString &l : window_->Memo1->toPlainText().split('\n')) out.push_back(ToWin1252(l));
    return out;
  }
  std::string LastMemoLine() const {
    const QStringList lines = window_->Memo1->toPlainText().split('\n', Qt::SkipEmptyParts);
    return lines.isEmpty() ? std::string() : ToWin1252(lines.back());
  }

  fs::path old_, dir_;
  QPointer<TVX2CL> window_;

 private:
  std::string savedProgramDir_, savedPoolPath_;
  decltype(GlobalSymbolExistsHook) savedSymbolExists_ = nullptr;
};

}  // namespace cmdwintest
