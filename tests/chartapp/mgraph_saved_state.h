// What an MGraph2 test changes, saved when made and put back when it goes: the chart
// font and page settings, folders, language, file-dialog size, error and box hooks, the
// current folder, XDG_CONFIG_HOME, the registry and the loaded messages.
#pragma once
#include <cstdlib>
#include <string>

#include "chartapp/ChartRun.h"
#include "chartapp/MGraphMain.h"
#include "charts/HGrafikLib1.h"
#include "commands/HDSettings.h"
#include "platform/os/osfile.h"
#include "support/HSReg1.h"
#include "support/HSfil2.h"
#include "support/HSmes3.h"
#include "support/HSstr1.h"
#include "support/HWpos.h"
#include "support/hserr2.h"

class SavedMGraphState {
 public:
  SavedMGraphState()
      : page_(PageSettings), user_(UserDataDir), docs_(DocumentsDir), font_(SystemFont),
        program_(ProgramName), cwd_(OsCurrentFolder()), language_(Language), selW_(XSelWidth),
        selH_(XSelHeight), fontSize_(SystemFontSize), dialog_(ErrorDialogHook), box_(MsgBoxHook) {
    const char *x = std::getenv("XDG_CONFIG_HOME");
    hadXdg_ = x != nullptr;
    xdg_ = x ? x : "";
  }
  ~SavedMGraphState() {
    ClearErrorStack();
    ChangeDir(cwd_);
    PageSettings = page_;
    UserDataDir = user_;
    DocumentsDir = docs_;
    SystemFont = font_;
    SystemFontSize = fontSize_;
    ProgramName = program_;
    Language = language_;
    XSelWidth = selW_;
    XSelHeight = selH_;
    ErrorDialogHook = dialog_;
    MsgBoxHook = box_;
    SourcePath.clear();
    ChartRunInMGraph2 = false;
    OpenChartWindows.fill(nullptr);
    if (hadXdg_) setenv("XDG_CONFIG_HOME", xdg_.c_str(), 1);
    else unsetenv("XDG_CONFIG_HOME");
    FreeRegistry();
    CreateRegistry();
    FreeErrorNames();
    LoadSystemMessages(true);
    LoadErrorFile("MGRAPH");
  }
  SavedMGraphState(const SavedMGraphState &) = delete;
  SavedMGraphState &operator=(const SavedMGraphState &) = delete;

 private:
  ChartPageSettings page_;
  std::string user_, docs_, font_, program_, cwd_, xdg_;
  uint8_t language_;
  int32_t selW_, selH_, fontSize_;
  ErrorDialogFn dialog_;
  MsgBoxHookFn box_;
  bool hadXdg_ = false;
};
