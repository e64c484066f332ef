// Connects the core's file and folder questions (DO ?, CALL ?, CD ?, ED with a mask) to the
// file selection dialog and the folder picker. A program calls this once at start.
#pragma once

void InstallFileSelectHooks();
// Back to the headless answers (tests).
void RemoveFileSelectHooks();
