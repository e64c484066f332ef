// The user's request to stop a running program, from the program-running window.
#pragma once

// Text the running window's label shows once the user asked to stop.
inline constexpr const char *kUserBreakText = "User Break !";

// Set by the running window's cancel button; the interpreter reads (and clears) it while
// a program runs.
extern bool ProgramBreakRequested;
