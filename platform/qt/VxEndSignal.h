// Ctrl+C and termination requests end a program through its windows.
#pragma once

class TForm;

// On SIGINT or SIGTERM the program ends as a user would end it: a running job stops as by
// the user's break (ProgramEndRequested), open boxes are answered as by their close button,
// then the shown windows close one by one from the newest of the owner chain, each through
// its own close, and the main window last, so that what each writes on closing (settings,
// lists, the exit procedure) is written. A window that keeps refusing, a second request or
// a few seconds without an end end the message loop instead; the program then frees its
// main window. Call after the application object exists.
void CloseOnEndSignals(TForm *window);

// Shows the program's main window and runs the message loop until the window is gone: its
// end is the program's end, whatever other window is still up, and end signals close it as
// above. Frees the window if the loop ended without it; returns the loop's code.
int RunMainWindow(TForm *window);

// Catches SIGINT and SIGTERM from the start on: a request that comes while the program is
// still starting is kept and closes the window once CloseOnEndSignals is called. A modal box
// open while a request waits (also one of the start) is closed as by its close button.
void CatchEndSignals();

// True once an end request had to end the message loop (a second request, a window that
// kept refusing, or the time limit) instead of every window closing on its own.
bool EndWasForced();
