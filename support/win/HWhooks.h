// Connects the core's dialogs to the windows. A program calls this once at start,
// after the application object exists; without it the core stays headless.
#pragma once

void InstallWindowHooks();
// Back to the headless answers (tests).
void RemoveWindowHooks();
