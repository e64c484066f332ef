/*
 * Loads and saves the data the map works on: the object-type table, the five coastline indexes and
 * the height palette. OpenMapData runs the loaders in turn, stops at the first failure and then
 * sets the saved frame on the view; CloseMapData stores the frame, writes the table back and frees
 * the lists. Results land in MapCtx and VectorIndexLists, and a folder picked in FindMapDataFile
 * becomes MapCtx.SourcePath for the lookups after it.
 */
#include "map/MP_open.h"

#include <charconv>
#include <cmath>

#include "commands/HDCom.h"
#include "map/MapContext.h"
#include "map/MapObjects.h"
#include "support/HSDsk17.h"
#include "support/HSfil2.h"
#include "support/HSstr1.h"
#include "support/hserr2.h"

// Records each list can hold, by set number. OpenVectorSet multiplies by kVectorIndexRecord for
// the largest file it accepts: set 0 takes up to 9984 * 6 = 59904 bytes.
const int32_t VectorSetCapacity[kVectorSetCount] = {9984, 21888, 85248, 336384, 336384};
std::array<RecordList, kVectorSetCount> VectorIndexLists;

// Indexed by DataClass. ParseMptLine reads the class from the first character alone, so the digits
// must stay; class 10 is stored as 0. Literals are split after a hex escape, which would otherwise
// take in a following hex digit such as the e after \xDF.
const char *const DataClassNamesGerman[11] = {"",          "1Kontinent", "2Fl\xFC" "sse/Seen", "3Pol. Grenzen",
                                              "4Ozean",    "5Geologie",  "6Stra\xDF" "en",     "7Eisenbahn",
                                              "8St\xE4" "dte etc.", "9(Karte)", "0(Anwender)"};
const char *const DataClassNamesEnglish[11] = {"",         "1Continent", "2Rivers",     "3Pol.Borders",
                                               "4Ocean",   "5Geology",   "6Roads",      "7Railroad",
                                               "8Towns etc.", "9(Map)",  "0(User)"};
const char *const DataTypeNamesGerman[6] = {"Undefiniert", "Linie", "Punkt", "Objekt", "Text", "Polygon"};
// WriteObjectTypes stores these names whatever the language, because ParseMptLine goes by their
// letters.
const char *const DataTypeNamesEnglish[6] = {"Undefined", "Line", "Point", "Object", "Text", "Polygon"};

namespace {
constexpr size_t kNameMax = 80;
constexpr size_t kFontMax = 31;
// The leading semicolon makes ReadObjectTypes skip this line as a comment.
constexpr char kHeader[] =
    ";Number;data class;English name#German name;data type;show;color;attribute;show from;show to;"
    "|TextFont;Size;SymbolNum;StSize";

std::string Cut(std::string s, size_t n) {
  if (s.size() > n) s.resize(n);
  return s;
}

bool HasDirSep(const std::string &s) { return s.find_first_of("\\/") != std::string::npos; }

// Passed-on id of field k of an object-type line.
// error ids: 61010200, 61010300, 61010400, 61010500, 61010600, 61010700, 61010800, 61010900, 61011000
// error ids: 61011100, 61011200, 61011300, 61011400, 61011500, 61011600, 61011700, 61011800
int32_t MptFieldId(int k) {
  if (k == 18 || k == 20) return 61012000;
  if (k == 19) return 61011900;
  return 61010000 + 100 * (k + 1);
}

// A scale is stored in thousands; a fraction keeps scales below 1000 ("0.5" for 500).
std::string ScaleText(int32_t v) {
  // Widened first, since the lowest 32-bit value has no positive counterpart.
  const int64_t a = std::llabs(int64_t{v});
  std::string t = (v < 0 ? "-" : "") + std::to_string(a / 1000);
  if (a % 1000 != 0) {
    // Adding 1000 keeps the leading zeros: 25050 leaves 50, 1050 becomes 050, the end zero goes
    // and the text is 25.05.
    std::string f = std::to_string(a % 1000 + 1000).substr(1);
    while (f.back() == '0') f.pop_back();
    t += "." + f;
  }
  return t;
}

std::string HexText(int32_t v) {
  // The magnitude is taken in unsigned arithmetic, so the lowest 32-bit value does not overflow.
  // Negative values get a minus sign: -255 becomes -FF.
  const uint32_t mag = v < 0 ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v);
  char buf[16];
  auto r = std::to_chars(buf, buf + sizeof buf, mag, 16);
  std::string t(buf, r.ptr);
  for (char &c : t) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return (v < 0 ? "-" : "") + t;
}

struct MptLine {
  int32_t number = 0;
  ObjectTypeDef def;
};

// Reads a whole line before anything changes; 0 or the field reader's id (pushed).
int32_t ParseMptLine(const std::string &line, MptLine &out) {
  ObjectTypeDef &d = out.def;
  // The first failing field sets err and the readers below then do nothing, so a bad line pushes
  // the error of one field and the calls need no checks between them.
  int32_t err = 0;
  auto fail = [&](int k, int32_t id) { return PushErr(id, MptFieldId(k), line); };
  auto integer = [&](int k, int32_t &v) {
    if (err == 0 && (err = ReadLineField(line, ';', 'I', k, v, false)) != 0) fail(k, err);
  };
  auto hex = [&](int k, int32_t &v) {
    if (err == 0 && (err = ReadLineField(line, ';', 'H', k, v, false)) != 0) fail(k, err);
  };
  auto text = [&](int k, std::string &v) {
    if (err == 0 && (err = ReadLineField(line, ';', 'S', k, v, false)) != 0) fail(k, err);
  };
  auto scale = [&](int k, int32_t &v) {
    double r = 0;
    if (err == 0 && (err = ReadLineField(line, ';', 'R', k, r, false)) != 0) fail(k, err);
    if (err != 0) return;
    const double s = std::nearbyint(r * 1000);
    // The negated comparison refuses NaN as well as values beyond 32 bits, before the cast.
    if (!(std::fabs(s) <= 2147483647.0)) {
      err = 1020101;
      fail(k, err);
      return;
    }
    v = static_cast<int32_t>(s);
  };
  integer(1, out.number);
  if (err) return err;
  // Checked here because ApplyMptLine uses the number as an index into ObjectTypes.
  if (out.number < 1 || out.number > kObjectTypeCount) return PushErr(61012201, 0, line);  // no such entry
  std::string cls, names, type, font, symbolFont;
  int32_t show = 0, labelShow = 0;
  text(2, cls);
  text(3, names);
  text(4, type);
  integer(5, show);
  hex(6, d.Color);
  integer(7, d.Attribute);
  scale(8, d.ShowFrom);
  scale(9, d.ShowTo);
  text(10, font);
  integer(11, d.Size);
  integer(12, d.SymbolNum);
  text(13, symbolFont);
  integer(14, d.SymbolSize);
  integer(15, d.SymbolStyle);
  hex(16, d.LabelColor);
  integer(17, d.ObjectSize);
  integer(18, labelShow);
  scale(19, d.LabelFrom);
  scale(20, d.LabelTo);
  if (err) return err;
  if (!cls.empty() && cls[0] >= '1' && cls[0] <= '9') d.DataClass = static_cast<uint8_t>(cls[0] - '0');
  else if (!cls.empty() && cls[0] == '0') d.DataClass = 10;
  const size_t hash = names.find('#');
  d.EnglishName = Cut(hash == std::string::npos ? names : names.substr(0, hash), kNameMax);
  d.GermanName = Cut(hash == std::string::npos ? names : names.substr(hash + 1), kNameMax);
  if (!type.empty()) {
    switch (type[0]) {
      case 'L': d.DataType = 1; break;
      case 'O': d.DataType = 3; break;
      case 'T': d.DataType = 4; break;
      // Point and Polygon both begin with P, so the third letter decides: Polygon gives 5, Point
      // or a bare P gives 2.
      case 'P': d.DataType = type.size() >= 3 && (type[2] == 'L' || type[2] == 'l') ? 5 : 2; break;
      default: break;
    }
  }
  d.Show = show != 0;
  d.LabelShow = labelShow != 0;
  d.TextFont = Cut(font, kFontMax);
  d.SymbolFont = Cut(symbolFont, kFontMax);
  if (d.LabelFrom == 0) d.LabelFrom = d.ShowFrom;
  return 0;
}

// Replaces the whole entry except for a class or type the line did not name. When a number occurs
// twice the later line wins, and the earlier one fills those two gaps.
void ApplyMptLine(const MptLine &l) {
  ObjectTypeDef &t = MapCtx.ObjectTypes[l.number];
  const uint8_t cls = l.def.DataClass ? l.def.DataClass : t.DataClass;
  const uint8_t type = l.def.DataType ? l.def.DataType : t.DataType;
  t = l.def;
  t.DataClass = cls;
  t.DataType = type;
}

// error ids: 61050200, 61050300, 61050400, 61050500
int32_t PaletteField(const std::string &line, int k, int32_t &v) {
  const int32_t err = ReadLineField(line, '\t', 'I', k, v, false);
  return err ? PushErr(err, 61050100 + 100 * k, line) : 0;
}
}  // namespace

// Tries a name with a separator as given, another under MapCtx.SourcePath, and asks for a folder
// until the file turns up or the user cancels. name stays unchanged until success, so each retry
// can take the bare file name from it.
int32_t FindMapDataFile(std::string &name, void *owner) {
  std::string candidate = HasDirSep(name) ? name : MapCtx.SourcePath + name;
  for (;;) {
    std::string probe = candidate;
    if (FileFound(probe, true, true)) {
      name = probe;
      return 0;
    }
    const int answer = ShowMsgBox("Warning !", "Cannot find data (" + candidate + "). Please indicate drive/directory !",
                                  kMbOkCancel, reinterpret_cast<intptr_t>(owner));
    if (answer != kIdOk) return PushErr(61040105, 0, candidate);
    std::string folder = SelectFolderHook("C:\\", owner);
    // A cancelled picker keeps the folder: "\" would send every later lookup to the root.
    if (folder.empty()) return PushErr(61040105, 0, candidate);
    if (!IsDirSep(folder.back())) folder += '\\';
    MapCtx.SourcePath = Cut(folder, 255);
    candidate = MapCtx.SourcePath + FileNamePart(name);
  }
}

// The table is emptied first and filled line by line. A bad line therefore leaves the entries
// before it in place, but with ObjectTypesLoaded false, which keeps CloseMapData from writing them
// back.
bool ReadObjectTypes(void *owner, const std::string &fileName) {
  MapCtx.ObjectTypes = {};
  MapCtx.ObjectTypesLoaded = false;
  std::string path;
  int32_t err = 0;
  // The copy in the user-data folder wins, looked up as the writer names it.
  if (!UserDataDir.empty()) {
    std::string own = UserDataDir + "/" + FileNamePart(fileName);
    // One there that cannot be opened is no missing one: the program's copy in its place would
    // be written over it at the close. Its open below tells the failure.
    if (FileFound(own, false, true) || !NotThereResult(LastIOResult)) path = own;
  }
  if (path.empty()) {
    path = fileName;
    err = FindMapDataFile(path, owner);
    if (err) PushErr(err, 61011900, fileName);
  }
  TextFile f;
  if (err == 0 && (err = OpenTextFile(path, f, true, true, 0)) != 0) PushErr(err, 61010100, path);
  bool any = false;
  if (err == 0) {
    std::string line;
    while (ReadTextLine(f, line, 255)) {
      TrimStr(line);
      if (line.empty() || line[0] == ';') continue;
      MptLine l;
      if ((err = ParseMptLine(line, l)) != 0) break;
      ApplyMptLine(l);
      any = true;
    }
    // A read that failed is no end of the file: the types before it are not the table, and
    // the close would write them back over it.
    const int32_t readError = f.readError;
    CloseFileQuiet(f);
    if (err == 0 && readError != 0) {
      // error ids: 61012301
      err = PushErr(61012301, OsStepFailed(OsStep::Read, readError), path);
    }
    // A file without a single entry is refused, else an empty table would count as loaded and be
    // written back.
    if (err == 0 && !any) err = PushErr(61012101, 0, path);
  }
  MapCtx.ObjectTypesLoaded = err == 0;
  return ShowError(owner, false, false) == 0;
}

// Follows the same folder rule as ReadObjectTypes, so the next start finds this copy first. The
// folder in path matters only when UserDataDir is empty.
int32_t WriteObjectTypes(const std::string &path) {
  const std::string target = UserDataDir.empty() ? path : UserDataDir + "/" + FileNamePart(path);
  const bool german = MapCtx.Language == 0;  // Spanish is written in English
  std::string out = std::string(kHeader) + "\r\n";
  for (int n = 1; n <= kObjectTypeCount; ++n) {
    const ObjectTypeDef &t = MapCtx.ObjectTypes[n];
    if (t.DataClass == 0 || t.DataClass > 10) continue;
    // The order is the field numbering of ParseMptLine, 1 to 20; a change here needs the same
    // change there.
    const std::string fields[] = {std::to_string(n),
                                  german ? DataClassNamesGerman[t.DataClass] : DataClassNamesEnglish[t.DataClass],
                                  t.EnglishName + "#" + t.GermanName,
                                  DataTypeNamesEnglish[t.DataType <= 5 ? t.DataType : 0],
                                  t.Show ? "1" : "0",
                                  HexText(t.Color),
                                  std::to_string(t.Attribute),
                                  ScaleText(t.ShowFrom),
                                  ScaleText(t.ShowTo),
                                  Cut(t.TextFont, kFontMax),
                                  std::to_string(t.Size),
                                  std::to_string(t.SymbolNum),
                                  Cut(t.SymbolFont, kFontMax),
                                  std::to_string(t.SymbolSize),
                                  std::to_string(t.SymbolStyle),
                                  HexText(t.LabelColor),
                                  std::to_string(t.ObjectSize),
                                  t.LabelShow ? "1" : "0",
                                  ScaleText(t.LabelFrom),
                                  ScaleText(t.LabelTo)};
    for (const std::string &f : fields) out += f + ";";
    out += "\r\n";
  }
  // Written beside and moved into place, every write checked: a failure keeps the old table.
  if (WriteBufferToFile(out.data(), target, static_cast<int64_t>(out.size()), kWriteNew, true) != 0)
    return PushErr(2060203, 61020100, target);
  return 0;
}

// Fills HeightColour for single heights and TopoBands for runs of one colour, from tab-separated
// lines of height, red, green and blue. TopoBandCount stays 0 unless the file is read without an
// error.
bool LoadTopoPalette(const std::string &fileName, void *owner) {
  MapCtx.TopoBandCount = 0;
  std::string probe = fileName;
  if (!FileFound(probe, true, true)) probe = MapCtx.SourcePath + fileName;
  TextFile f;
  int32_t err = OpenTextFile(probe, f, true, true, 0);
  if (err != 0) {
    PushErr(err, 61050100, fileName);
    ShowError(owner, false, false);
    return false;
  }
  // Set once the file has opened, so a name that cannot be opened does not replace the configured
  // one.
  MapCtx.TopoPalFile = Cut(fileName, 255);
  MapCtx.TopoBands = {};
  int32_t current = -1, count = 0, last = 0;
  std::string line;
  while (ReadTextLine(f, line, 255)) {
    int32_t h = 0, r = 0, g = 0, b = 0;
    if ((err = PaletteField(line, 1, h)) || (err = PaletteField(line, 2, r)) || (err = PaletteField(line, 3, g)) ||
        (err = PaletteField(line, 4, b)))
      break;
    last = h;
    // Also guards the array index below: -410 maps to 0 and 8760 to 9170, the last element.
    if (h < kLowestHeight || h > kHighestHeight) continue;
    // Red sits in the lowest byte: 255, 128, 0 gives 255 + 256 * 128 = 33023.
    const int32_t colour = static_cast<int32_t>(static_cast<uint32_t>(r) + 256u * static_cast<uint32_t>(g) +
                                                65536u * static_cast<uint32_t>(b));
    MapCtx.HeightColour[h - kLowestHeight] = colour;
    // A change of colour opens a band and closes the one before it: one colour from -410 and
    // another from 0 give a first band of -410 to -1. Once kTopoBandMax bands exist no more are
    // opened, while HeightColour is still filled.
    if (colour != current && count < kTopoBandMax) {
      if (count > 0) MapCtx.TopoBands[count - 1].HighHeight = h - 1;
      MapCtx.TopoBands[count] = TopoBand{colour, h, 0};
      ++count;
      current = colour;
    }
  }
  CloseFileQuiet(f);
  if (err == 0) {
    MapCtx.TopoBandCount = count;
    // With fewer than two bands there is no band before the last to close.
    if (count >= 2) MapCtx.TopoBands[count - 2].HighHeight = last - 1;
    if (count >= 1) MapCtx.TopoBands[count - 1].HighHeight = 8848;
  }
  const bool ok = !ErrorPending();
  ShowError(owner, false, false);
  return ok;
}

// n picks the file, D0.TAB to D4.TAB, and indexes VectorSetCapacity, so it must be 0 to 4. The
// size check comes before the old list is freed: a file that is too long leaves a list already
// loaded as it was.
int32_t OpenVectorSet(RecordList &list, int n) {
  std::string name = "D" + std::to_string(n) + ".TAB";
  int32_t err = FindMapDataFile(name, nullptr);
  if (err) return PushErr(err, 61030800, name);
  // A longer index than its list holds would be cut off silently: refused whole.
  const int64_t size = FileSizeOf(name, true);
  if (size > int64_t{VectorSetCapacity[n]} * kVectorIndexRecord) return PushErr(61030901, 61030200, name);
  if (IsListRegistered(list)) FreeRecordList(list);
  err = CreateRecordList(list, "TAB" + std::to_string(n), VectorSetCapacity[n], kVectorIndexRecord);
  if (err) return PushErr(err, 61030100);
  int64_t offset = 0;
  err = ListLoadFile(list, name, 0, offset);
  if (err) PushErr(err, 61030200, name);
  return err;
}

// Set 0 is required. Set 1 decides about the rest: if it fails, sets 2 to 4 are not tried and the
// call still succeeds; if it loads, they must load as well.
int32_t OpenVectorSets() {
  int32_t err = OpenVectorSet(VectorIndexLists[0], 0);
  if (err) return PushErr(err, 61030300);
  if (OpenVectorSet(VectorIndexLists[1], 1) != 0) {
    MapCtx.DetailSetsAvailable = false;  // the map works with set 0 alone
    ClearErrorStack();
    return 0;
  }
  const int32_t passedOn[] = {61030500, 61030600, 61030700};
  for (int n = 2; n < kVectorSetCount; ++n)
    if ((err = OpenVectorSet(VectorIndexLists[n], n)) != 0) return PushErr(err, passedOn[n - 2]);
  return 0;
}

bool OpenMapData(MapView &view, void *owner) {
  // The configuration keeps the frame as the map's labels read it; one that this view cannot
  // show whole (kept in the other view, or by an older version) gives way to the world.
  MapFrame frame{MapCtx.FrameX1, MapCtx.FrameY1, MapCtx.FrameX2, MapCtx.FrameY2};
  const FrameFit fit = LongitudesToView(frame);
  if (fit == FrameFit::Normal || fit == FrameFit::Pacific || fit == FrameFit::Nowhere)
    frame = MapFrame{0, frame.Y1, kWorldWidth, frame.Y2};
  bool ok = ReadObjectTypes(owner, MapCtx.MapConfigFile);
  if (ok) ok = OpenVectorSets() == 0;
  if (ok) ok = LoadTopoPalette(MapCtx.TopoPalFile, owner);
  // Neither snapped nor fitted to the paper, so the saved corners are not moved to a grid; the
  // grid steps are computed afresh.
  if (ok) ok = SetMapFrame(view, frame, false, true, false) == 0;
  if (!ok) ShowError(owner, false, false);
  return ok;
}

void CloseMapData(MapView &view, void *owner) {
  // A view that never held a frame (a failed start) must not store 0, 0, 0, 0.
  if (view.DX > 0 && view.DY > 0) {
    // The conversion depends on MapCtx.Center, which must still be the setting the view was framed
    // with.
    const MapFrame f = FrameAsRead(view);
    MapCtx.FrameX1 = static_cast<int32_t>(f.X1);
    MapCtx.FrameY1 = static_cast<int32_t>(f.Y1);
    MapCtx.FrameX2 = static_cast<int32_t>(f.X2);
    MapCtx.FrameY2 = static_cast<int32_t>(f.Y2);
  }
  view.Ready = false;
  // Marks the view as holding no frame, so a second close does not store one.
  view.DX = view.DY = 0;
  // Only a table read whole goes back: a cancelled or failed reading left it empty.
  if (MapCtx.ObjectTypesLoaded && WriteObjectTypes(MapCtx.SourcePath + MapCtx.MapConfigFile) != 0)
    ShowError(owner, false, false);
  for (RecordList &l : VectorIndexLists)
    if (IsListRegistered(l)) FreeRecordList(l);
  FreeObjectArray();
  for (std::string &s : MapCtx.LoadedFiles) s.clear();
  MapCtx.FileModified = {};
  MapCtx.LoadedFileCount = 0;
}
