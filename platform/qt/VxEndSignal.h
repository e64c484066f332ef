// Ctrl+C and termination requests end a program through its main window.
#pragma once

class TForm;

// On SIGINT or SIGTERM the window is closed as a user would close it, so what it does on
// closing (saving, the exit procedure, cancelling a job) still happens; once the window is
// gone the application quits. Call after the application object exists.
void CloseOnEndSignals(TForm *window);

// Catches SIGINT and SIGTERM from the start on: a request that comes while the program is
// still starting is kept and closes the window once CloseOnEndSignals is called. A modal box
// open while a request waits (also one of the start) is closed as by its close button.
void CatchEndSignals();
