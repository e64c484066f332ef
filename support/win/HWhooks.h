// Connects the core's dialogs to the windows. A program calls this once at start,
// after the application object exists; without it the core stays headless.
#pragma once
#include <string>

void InstallWindowHooks();
// Back to the headless answers (tests).
void RemoveWindowHooks();
// The value InstallWindowHooks gives OsOpenFailedHook: an opener's end is watched on a
// thread of its own, and its box is shown on the window thread.
void PostOpenerFailure(const std::string &target, int exitCode, const std::string &said);
