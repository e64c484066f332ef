// MGraph2: the chart and statistics program. Its main window lists the recent chart data
// files and runs their charts; the program ends when that window closes.
#pragma once
#include <string>
#include <vector>

// Everything of the program once the application object exists; args is the command line
// (args[0] the program). Returns the exit code.
int RunMGraph2(const std::vector<std::string> &args);
