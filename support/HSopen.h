// Documents and web links opened with the desktop's program, and the box that says why
// one did not open.
#pragma once
#include <cstdint>
#include <string>

// The text of that box: the document, then what is missing. result is OsOpenWithProgram's
// answer (0 when the opener ran), exitCode the opener's exit status when it ran and failed,
// said the last line of its error output.
std::string OpenFailureText(const std::string &name, int32_t result, int exitCode, const std::string &said = {});

// Opens name (a file as the system names it, or a web link) with its program. A failure
// known at once (no such file, no opener) is shown in a box owned by owner and returned;
// one that comes later is shown through the window layer's OsOpenFailedHook.
int32_t OpenWithProgram(const std::string &name, intptr_t owner);

// The box of an opener that failed after it started; target as the file system names it.
void ShowOpenerFailure(const std::string &target, int exitCode, const std::string &said = {});
