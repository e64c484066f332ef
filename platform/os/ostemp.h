// Hidden files that a writer makes beside its target (OsFile::CreateTempBeside names them
// ".~<name>.<pid>.<n>.tmp") stay on disk when the process is killed before it renames them;
// CreateTempBeside removes the dead ones of its name before it makes its own.
#pragma once
#include <string_view>

// Removes the hidden files beside the file sysName whose process is gone; those of a
// running process stay (it may still rename its file into place).
void OsRemoveDeadTemps(std::string_view sysName);
