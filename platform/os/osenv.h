// The user's folders, the temporary folder, the program's folder and version, and
// starting other programs (always with an argument list, never through a shell).
#pragma once
#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// $TMPDIR when it names a folder, else /tmp; with a trailing separator.
std::string OsTempFolder();

// Folder of the running executable, without a trailing separator ("" when unknown).
std::string OsProgramFolder();

// Version of the programs: major, minor, release, build.
struct OsVersion {
  uint8_t major = 0, minor = 0, release = 0, build = 0;
};
OsVersion OsProgramVersion();

// Base of per-user settings: $XDG_CONFIG_HOME when absolute, else $HOME/.config;
// "" when neither is known.
std::string OsConfigHome();
// The documents folder: XDG_DOCUMENTS_DIR of user-dirs.dirs, else $HOME/Documents;
// "" when $HOME is unknown.
std::string OsDocumentsFolder();

// Starts program (found on PATH when it has no '/') with args. With wait, waits for it
// and stores its exit status in exitCode; otherwise it runs on its own and is reaped in
// the background. Returns 0 or an error code (2 when the program is missing).
int32_t OsStartProgram(const std::string &program, const std::vector<std::string> &args,
                       bool wait = false, int *exitCode = nullptr);

// The native path of an existing file that may be started as a program (a regular file the
// user may execute that is a binary or a "#!" script), written so that it is never looked up on
// PATH; "" for anything else (a document, a folder, a missing file).
std::string OsProgramFile(std::string_view sysName);

// Opens a document or a web link with the program the desktop registered for it
// (xdg-open). A file name is handed over as an absolute path, found whatever its case;
// a missing file gives 2 and starts nothing, a missing opener gives 2 as well. Without wait
// the call returns once the opener started; its end is watched on a thread of its own, and
// an opener that ends with a failure, however late, goes to OsOpenFailedHook. With settleMs
// the call waits that long for an opener that fails at once (no program for the type): it
// then gives kOsNoAssociation instead (program statements report it as their error).
int32_t OsOpenWithProgram(std::string_view sysNameOrLink, bool wait = false, int *exitCode = nullptr,
                          int settleMs = 0);
// Told of an opener that failed: the target it was handed, its exit status (xdg-open:
// 3 no program for the type, 4 the program failed; -1 ended by a signal) and the last line
// it wrote to its error output (what it found missing, in its own words; "" when none).
// Called on the watching thread: a window layer hands it on to its own thread. Unset:
// nothing is told.
using OsOpenFailedFn = void (*)(const std::string &target, int exitCode, const std::string &said);
extern std::atomic<OsOpenFailedFn> OsOpenFailedHook;
// When set, OsOpenWithProgram hands the resolved target (absolute path or link) to it
// instead of starting xdg-open and returns its answer: tests watch what would be opened.
using OsOpenFn = int32_t (*)(const std::string &target);
extern OsOpenFn OsOpenHook;
// No program is registered for the document's type (the code the system has always shown).
constexpr int32_t kOsNoAssociation = 1155;
