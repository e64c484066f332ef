// A request to end the program (a termination signal, Ctrl+C). Jobs that a user may break
// (program runs, listings, counted loops) stop as if the user had broken them, so that the
// windows can close and the exit procedure runs; jobs without a break finish first.
#pragma once

// Safe in a signal handler.
void RequestProgramEnd();
bool ProgramEndRequested();
// Forgets the request (tests).
void ClearProgramEndRequest();
