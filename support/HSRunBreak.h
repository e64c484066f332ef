// The user's request to stop a running program, from the program-running window.
#pragma once

// Text the running window's label shows once the user asked to stop.
inline constexpr const char *kUserBreakText = "User Break !";

// Set by the running window's cancel button; the interpreter reads (and clears) it while
// a program runs.
extern bool ProgramBreakRequested;

// A break of the program run that a job (a listing's echo, a counted loop) belongs to: Esc in
// the run's window, its close, Halt. Set by the interpreter; no run, no break.
extern bool (*RunBreakHook)();
// The job is asked to stop from outside its own window: the program's end or a break of the
// run it serves.
bool JobStopRequested();
