// The windows that Morvanta's launcher and an opened base reach, installed as the Vendrix
// program installs them beside the launcher, and taken away again.
#pragma once
#include "commands/win/HAMain2.h"
#include "engine/win/HDMemo.h"
#include "support/win/HWFileHooks.h"
#include "taxonomy/HAMorvanta4.h"
#include "taxonomy/HDSfld2.h"
#include "taxonomy/win/HAMorvanta4.h"
#include "taxonomy/win/HDSfld2.h"
#include "taxonomy/win/HPFont.h"
#include "taxonomy/win/HPMain4.h"
#include "taxonomy/win/HPOptions3.h"
#include "taxonomy/win/HPReorg2.h"
#include "taxonomy/win/HPSearch3.h"

namespace morvantawin {

inline void InstallBaseWindows() {
  InstallFileSelectHooks();
  InstallTextEditorHooks();
  InstallFontSettings();
  InstallOptionsWindow();
  InstallMainScreen();
  InstallReorgWindows();
  InstallSearchWindow();
  InstallFieldPicker();
  InstallSearchOutput();
}

// The field picker keeps its own default, so a test restores the one it found.
inline void RemoveBaseWindows() {
  RemoveFileSelectHooks();
  RemoveTextEditorHooks();
  FirstStartFontDialogHook = nullptr;
  OpenOptionsWindowHook = nullptr;
  LoadMainScreenHook = nullptr;
  ShowMainScreenHook = nullptr;
  OpenSearchWindowHook = nullptr;
  OpenReorgWindowHook = nullptr;
  OpenRestoreWindowHook = nullptr;
  SearchOutputHook = nullptr;
}

}  // namespace morvantawin
