#include "map/MapScript.h"

#include "map/MapContext.h"
#include "map/MapObjects.h"
#include "map/MapRedraw.h"
#include "support/HSfil2.h"
#include "support/HSstr1.h"
#include "support/HSuh58.h"
#include "support/hserr2.h"

namespace {

constexpr size_t kScriptLineMax = 255;

bool Begins(std::string_view s, std::string_view head) { return s.substr(0, head.size()) == head; }

// The arguments after a command word and its one separator character.
std::string_view ArgsOf(std::string_view line, size_t wordLength) {
  return line.size() > wordLength + 1 ? line.substr(wordLength + 1) : std::string_view();
}

std::string RightTrimmed(std::string_view s) {
  size_t n = s.size();
  while (n > 0 && (s[n - 1] == ' ' || s[n - 1] == '\t' || s[n - 1] == '\r')) --n;
  return std::string(s.substr(0, n));
}

bool ReadSide(std::string_view text, int32_t &mm) {
  const std::string t = TrimmedCopy(text);
  int32_t v = 0;
  if (t.empty() || ParseInt(t, v) != 0) return false;
  // A side of 0 (or a negative one) gives a paper the drawing cannot use.
  if (v < 1 || v > kScriptPaperMax) return false;
  mm = v;
  return true;
}

ScriptLine Format(std::string_view args, MapView &view, MapScriptHost &host) {
  const size_t comma = args.find(',');
  if (comma == std::string_view::npos) return ScriptLine::Ignored;
  int32_t w = 0, h = 0;
  if (!ReadSide(args.substr(0, comma), w) || !ReadSide(args.substr(comma + 1, 5), h)) return ScriptLine::Ignored;
  SetUserPaper(w, h);
  MapCtx.Format = kUserPaperRow;
  SetMapPaper(view, kUserPaperRow);
  if (host.paperChanged) host.paperChanged();
  if (host.reset) host.reset();
  return ScriptLine::Done;
}

void Clean() {
  if (IsListRegistered(MapObjects)) ListTruncate(MapObjects, 1);
  MapCtx.LoadedFiles.fill(std::string());
  MapCtx.FileModified.fill(false);
  MapCtx.LoadedFileCount = 0;
}

ScriptLine Raster(std::string_view args, MapView &view) {
  int32_t n = 0;
  const std::string t = TrimmedCopy(args);
  if (t.empty() || ParseInt(t, n) != 0 || n < 1 || n > kScriptRasterMax) return ScriptLine::Ignored;
  view.LongGridStep = view.LatGridStep = n;
  return ScriptLine::Done;
}

// West to east runs eastward, as the map's labels read. A frame across the seam of the view
// shown is drawn in the other view, which shows it whole; the script's end puts the window's
// view back.
ScriptLine Frame(std::string_view args, MapView &view) {
  MapFrame f;
  int64_t *targets[] = {&f.Y1, &f.Y2, &f.X1, &f.X2};
  for (int i = 0; i < 4; ++i) {
    const int64_t v = ReadDmsFields(args, 1 + 4 * i);
    if (v < 0) return ScriptLine::Stop;
    *targets[i] = v;
  }
  MapFrame shown = f;
  bool center = MapCtx.Center;
  FrameFit fit = LongitudesToView(shown, center);
  if (fit == FrameFit::Normal || fit == FrameFit::Pacific) {
    center = fit == FrameFit::Pacific;
    shown = f;
    fit = LongitudesToView(shown, center);
  }
  if (fit == FrameFit::Nowhere) {
    PushErr(60040401, 0, TrimmedCopy(args));
    return ScriptLine::Done;
  }
  if (fit == FrameFit::Equal) {
    PushErr(60040101, 0, TrimmedCopy(args));
    return ScriptLine::Done;
  }
  // A frame the check refuses leaves the view as well as the frame as they were: the frame
  // shown is in the view's x.
  if (ValidateFrame(shown) != 0) return ScriptLine::Done;
  const bool was = MapCtx.Center;
  MapCtx.Center = center;
  if (SetMapFrame(view, shown, false, true, false) != 0) MapCtx.Center = was;
  return ScriptLine::Done;
}

// The view the window showed before the script: its frame kept where that view shows it whole,
// else the world.
void PutViewBack(bool center, MapView &view, MapScriptHost &host) {
  MapFrame f = FrameAsRead(view);
  const bool had = view.Ready;
  MapCtx.Center = center;
  if (!had || LongitudesToView(f) != FrameFit::Here || SetMapFrame(view, f, false, true, false) != 0)
    SetMapFrame(view, MapFrame{0, kFrameTop, kWorldWidth, kFrameBottom}, true, true, true);
  if (host.refresh) host.refresh();
}

bool Relative(std::string_view name) {
  return !name.empty() && name[0] != '/' && name[0] != '\\' && !(name.size() >= 2 && name[1] == ':');
}

// A relative name beside the script: to read, only when it is there (else in the working
// folder, never the program's); to write, always.
std::string ScriptFileName(const std::string &given, const MapScriptHost &host, bool output) {
  if (!Relative(given)) return given;
  if (host.folder.empty()) return given;
  std::string beside = host.folder + given;
  if (output) return beside;
  return FileFound(beside, false, true) ? beside : MapWorkingFolder() + given;
}

ScriptLine Write(std::string_view args, MapScriptHost &host) {
  std::string name = RightTrimmed(args);
  int format = 1;
  if (name.size() >= 4) {
    const std::string tail = UpperCopy(std::string_view(name).substr(name.size() - 4));
    if (tail == ",BMP") format = 2;
    if (tail == ",JPG") format = 3;
    if (format != 1) name.resize(name.size() - 4);
  }
  if (host.write) host.write(ScriptFileName(name, host, true), format);
  return ScriptLine::Done;
}

}  // namespace

void SetUserPaper(double width, double height) {
  MapPapers[kUserPaperRow].width = width;
  MapPapers[kUserPaperRow].height = height;
}

int64_t ReadDmsFields(std::string_view line, int firstField) {
  int32_t deg = 0, min = 0, sec = 0;
  char hemisphere = 0;
  if (ReadLineField(line, ',', 'I', firstField, deg, false) != 0 ||
      ReadLineField(line, ',', 'I', firstField + 1, min, false) != 0 ||
      ReadLineField(line, ',', 'I', firstField + 2, sec, false) != 0 ||
      ReadLineField(line, ',', 'C', firstField + 3, hemisphere, false) != 0)
    return -1;
  int32_t arcSec = 0;
  if (DmsToArcSec(deg, min, sec, hemisphere, arcSec) != 0) return -1;
  return arcSec;
}

ScriptLine RunMapScriptLine(const std::string &line, MapView &view, MapScriptHost &host) {
  if (line.empty() || line[0] == ';') return ScriptLine::Ignored;
  // Only the words are compared in upper case: file names keep their case.
  const std::string upper = UpperCopy(line);
  const std::string whole = RightTrimmed(upper);
  if (Begins(upper, "FORMAT")) return Format(ArgsOf(upper, 6), view, host);
  if (whole == "CLEAN") {
    Clean();
    return ScriptLine::Done;
  }
  if (Begins(upper, "RASTER")) return Raster(ArgsOf(upper, 6), view);
  if (whole == "RESET") {
    if (host.reset) host.reset();
    return ScriptLine::Done;
  }
  if (whole == "REFRESH") {
    if (host.refresh) host.refresh();
    return ScriptLine::Done;
  }
  if (Begins(upper, "FRAME")) return Frame(ArgsOf(upper, 5), view);
  if (Begins(upper, "READ")) {
    const std::string file = ScriptFileName(RightTrimmed(ArgsOf(line, 4)), host, false);
    if (host.read) {
      host.read(file);
      return ScriptLine::Done;
    }
    // A map without the points it was written for is not written: the script ends here,
    // with the box that names the file.
    return LoadPointFile(file, host.owner, true) ? ScriptLine::Done : ScriptLine::Stop;
  }
  if (Begins(upper, "WRITE")) return Write(ArgsOf(line, 5), host);
  return ScriptLine::Ignored;
}

void RunMapScriptText(std::string_view text, MapView &view, MapScriptHost &host) {
  const int32_t format = MapCtx.Format;
  const bool center = MapCtx.Center;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find_first_of("\r\n", at);
    if (end == std::string_view::npos) end = text.size();
    const std::string line(text.substr(at, std::min(end - at, kScriptLineMax)));
    at = end;
    if (at < text.size() && text[at] == '\r') ++at;
    if (at < text.size() && text[at] == '\n') ++at;
    if (RunMapScriptLine(line, view, host) == ScriptLine::Stop) break;
  }
  if (MapCtx.Center != center) PutViewBack(center, view, host);
  if (MapCtx.Format != format) {
    MapCtx.Format = format;
    SetMapPaper(view, format);
    if (host.paperChanged) host.paperChanged();
    if (host.reset) host.reset();
  }
  // What went wrong is told now, not at the head of some later box with another cause.
  if (ErrorPending()) ShowError(host.owner, ShowWarningErrors == 1, false);
}

bool RunMapScript(const std::string &fileName, MapView &view, MapScriptHost &host) {
  std::string name = fileName;
  TextFile f;
  if (OpenTextFile(name, f, true, true, 0) != 0) return false;
  std::string text, line;
  while (ReadTextLine(f, line, kScriptLineMax)) text += line + "\n";
  // A read that failed is no end of the script: its first part alone is not run.
  const int32_t readError = f.readError;
  CloseFileQuiet(f);
  if (readError != 0) {
    LastIOResult = readError;
    return false;
  }
  MapScriptHost beside = host;
  if (beside.folder.empty()) beside.folder = DirPart(name);
  RunMapScriptText(text, view, beside);
  return true;
}
