// Connects the text channel to its windows: echo, progress and file-exists dialog.
// A program calls this once at start, after the application object exists; without it
// the channel stays headless.
#pragma once

void InstallTextChannelHooks();
// Back to the headless windows (tests).
void RemoveTextChannelHooks();
