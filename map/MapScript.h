// Map scripts (.MSF): one command a line that sets the paper, the frame and the grid, loads
// point files and writes the map. The window supplies what needs it (redraw, reset, write).
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "map/MapCoord.h"

constexpr int32_t kUserPaperRow = 13;
constexpr int32_t kScriptPaperMax = 99999;  // mm; the height is read from at most five digits
constexpr int64_t kScriptRasterMax = 144000;

// Row 13 of the paper table, set by FORMAT (mm).
void SetUserPaper(double width, double height);

// Fields n..n+3 of a comma-separated line as degrees, minutes, seconds and hemisphere,
// in arc-seconds; -1 when a field is missing or the coordinate does not convert.
int64_t ReadDmsFields(std::string_view line, int firstField);

// What a script asks of its map window.
struct MapScriptHost {
  std::function<void()> refresh;             // REFRESH
  std::function<void()> reset;               // RESET, and after a paper change
  std::function<void()> paperChanged;        // the window's resize handler
  std::function<void(const std::string &file)> read;  // READ (default: LoadPointFile, errors shown)
  std::function<void(const std::string &file, int format)> write;  // WRITE: 1 WMF, 2 BMP, 3 JPG
  void *owner = nullptr;
  // The script's own folder (with its separator): a relative READ name is taken there first,
  // else in the working folder; a relative WRITE name goes there. Empty: names as given.
  std::string folder;
};

enum class ScriptLine { Done, Ignored, Stop };

// One line of a script. Command words match in any case; file arguments keep theirs.
ScriptLine RunMapScriptLine(const std::string &line, MapView &view, MapScriptHost &host);

// Runs a script file to its end, a bad FRAME coordinate or a point file that READ cannot
// load; a paper set by FORMAT is put back at the end (and the map reset), so is the view
// (normal or Pacific) when a FRAME needed the other one, and the errors the script left are
// shown then. Relative names are taken beside the script. False when the
// file cannot be opened.
bool RunMapScript(const std::string &fileName, MapView &view, MapScriptHost &host);

// The same over a script's text (the lines it would read from a file).
void RunMapScriptText(std::string_view text, MapView &view, MapScriptHost &host);
