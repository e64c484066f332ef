// Vendrix: the database program. Its only main window is the start screen, which runs
// the start sequence; the program ends when the start screen closes.
#pragma once

// Everything of the program once the application object exists: the hooks, the start
// screen and the message loop; returns the exit code. The command line is read from the
// application object.
int RunVendrix();
