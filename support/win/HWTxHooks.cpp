/*
 * Points the text channel's three hooks at functions that open real windows, and on removal sets
 * the same three to null.
 */
#include "support/win/HWTxHooks.h"

#include "support/HSTxt4.h"
#include "support/win/HWCount3.h"
#include "support/win/HWFEDLG.h"
#include "support/win/HWTxEcho2.h"

void InstallTextChannelHooks() {
  OpenEchoHook_Set(&RunEchoWindow);
  StartCountHook_Set(&RunCountWindow);
  AskFileHook_Set(&RunFileDialog);
}

void RemoveTextChannelHooks() {
  OpenEchoHook_Set(nullptr);
  StartCountHook_Set(nullptr);
  AskFileHook_Set(nullptr);
}
