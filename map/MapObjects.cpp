/*
 * Reads map objects from text files into the shared list MapObjects, which the polygon and detail
 * drawing later walk record by record. LoadPointFile picks the reader by file name: a background
 * description goes into MapCtx.Backgrounds, while a point file or gazetteer is read line by line
 * into a MapObject, packed and appended to what the list already holds. A point file also takes a
 * slot in MapCtx.LoadedFiles, and its objects carry that slot's number as FileIndex. Errors gather
 * on the error stack, and Finish turns them into the result.
 */
#include "map/MapObjects.h"

#include <algorithm>
#include <cstring>

#include "map/MapContext.h"
#include "map/MapCoord.h"
#include "platform/os/osnames.h"
#include "support/HSbytes.h"
#include "support/HSfil2.h"
#include "support/HSmes3.h"
#include "support/HSmesMap.h"
#include "support/HSstr1.h"
#include "support/hserr2.h"

// Packed records numbered 1..Count. Their order matters: the drawing joins consecutive vertices of
// the same type and file into one line or polygon, so records must stay in file order.
RecordList MapObjects;

namespace {
constexpr char kGazetteerHeader[] = "RC\tUFI";

// Counts bytes, not characters, so the result fits the one-byte length and fixed name field of a
// packed record.
std::string Cut(std::string s, size_t n) {
  if (s.size() > n) s.resize(n);
  return s;
}

// Field 3: "empty", or Ref1 (decimal) "#" Ref2 (hexadecimal or "-1") "#".
void ReadReferences(const std::string &f, MapObject &o) {
  // -1 means not given, and the drawing then falls back to the object type's own values. "12#FF#"
  // gives Ref1 12 and Ref2 255; "12" alone sets only Ref1.
  o.Ref1 = o.Ref2 = -1;
  if (f.empty() || f == "empty") return;
  const size_t hash = f.find('#');
  int32_t v = 0;
  if (ParseInt(f.substr(0, hash), v) == 0) o.Ref1 = v;
  if (hash == std::string::npos) return;
  const size_t next = f.find('#', hash + 1);
  const std::string second = f.substr(hash + 1, next == std::string::npos ? std::string::npos : next - hash - 1);
  if (second != "-1" && !second.empty() && ParseHex(second, v)) o.Ref2 = v;
}

// One point-file line into o; 0 or the id pushed (the reading then stops).
int32_t ReadPointLine(const std::string &line, const std::string &errText, MapObject &o) {
  int32_t err = 0;
  // Keeps the first failure only: the later fields are still read, but their errors are not pushed
  // once err is set.
  auto need = [&](int32_t id, int32_t passedOn) {
    if (err == 0 && id != 0) err = PushErr(id, passedOn, errText);
  };
  std::string id, refs, name;
  char ns = 0, ew = 0;
  int32_t latDeg = 0, latMin = 0, lonDeg = 0, lonMin = 0;
  double latSec = 0, lonSec = 0;
  need(ReadLineField(line, ',', 'I', 1, o.TypeNo, false), 60070300);
  // The type indexes the object-type table: a number outside it refuses the line.
  if (err == 0 && (o.TypeNo < 1 || o.TypeNo > kObjectTypeCount)) err = PushErr(60072901, 0, errText);
  need(ReadLineField(line, ',', 'S', 2, id, false), 60070400);
  need(ReadLineField(line, ',', 'S', 3, refs, false), 60072800);
  need(ReadLineField(line, ',', 'S', 4, name, false), 60070500);
  need(ReadLineField(line, ',', 'I', 5, latDeg, false), 60070600);
  need(ReadLineField(line, ',', 'I', 6, latMin, false), 60070700);
  need(ReadLineField(line, ',', 'R', 7, latSec, false), 60070800);
  need(ReadLineField(line, ',', 'C', 8, ns, false), 60070900);
  need(ReadLineField(line, ',', 'I', 9, lonDeg, false), 60071000);
  need(ReadLineField(line, ',', 'I', 10, lonMin, false), 60071100);
  need(ReadLineField(line, ',', 'R', 11, lonSec, false), 60071200);
  need(ReadLineField(line, ',', 'C', 12, ew, false), 60071300);
  need(ReadLineField(line, ',', 'I', 13, o.Value13, true), 60072300);
  if (err) return err;
  // Fields 14 and 15 cannot refuse the line: a failed read, or a Centred other than 0 or 1,
  // becomes 0.
  if (ReadLineField(line, ',', 'I', 14, o.Centred, true) != 0 || (o.Centred != 0 && o.Centred != 1)) o.Centred = 0;
  if (ReadLineField(line, ',', 'I', 15, o.Value15, true) != 0) o.Value15 = 0;
  int32_t v = 0;
  // The id is hexadecimal. An empty or unreadable one becomes -1, which makes the drawing use the
  // type's colour.
  o.Id = !id.empty() && ParseHex(id, v) ? v : -1;
  ReadReferences(refs, o);
  o.Name = Cut(name, kMapObjectNameMax);
  if ((err = DmsToArcSecReal(latDeg, latMin, ns, latSec, o.Y)) != 0) return PushErr(err, 60071400, line);
  if ((err = DmsToArcSecReal(lonDeg, lonMin, ew, lonSec, o.X)) != 0) return PushErr(err, 60071500, line);
  return 0;
}

// Takes degrees, minutes and seconds packed as decimal digits: 123456 is 12 degrees 34 minutes 56
// seconds, so 43200 + 2040 + 56 = 45296. The sign is dropped here and applied by the caller;
// widening before llabs keeps the lowest int32_t from overflowing.
int64_t GazetteerSeconds(int32_t v) {
  const int64_t a = std::llabs(int64_t{v});
  return a / 10000 * 3600 + (a % 10000) / 100 * 60 + a % 100;
}

// One gazetteer line into o; false for a line that cannot be read.
bool ReadGazetteerLine(const std::string &line, MapObject &o) {
  int32_t lat = 0, lon = 0, place = 0;
  std::string cls, designation, full;
  if (ReadLineField(line, '\t', 'I', 6, lat, false) || ReadLineField(line, '\t', 'I', 7, lon, false) ||
      ReadLineField(line, '\t', 'S', 10, cls, false) || ReadLineField(line, '\t', 'S', 11, designation, false) ||
      ReadLineField(line, '\t', 'S', 24, full, false))
    return false;
  int32_t type = 0;
  switch (cls.empty() ? 0 : cls[0]) {
    case 'A': type = 226; break;
    case 'H': type = 231; break;
    case 'L': type = 228; break;
    case 'P':
      if (ReadLineField(line, '\t', 'I', 12, place, false)) return false;
      // The place number selects the type, so 3 gives 223. The check after the switch refuses a
      // sum outside the table.
      type = 220 + place;
      break;
    case 'R': type = 227; break;
    case 'S': type = 233; break;
    case 'T': type = 230; break;
    case 'U': type = 232; break;
    case 'V': type = 229; break;
    default: break;
  }
  // No type, or one past the table: the line would index outside the object types.
  if (type < 1 || type > kObjectTypeCount) return false;
  o = MapObject{};
  o.TypeNo = type;
  const int64_t y = GazetteerSeconds(lat), x = GazetteerSeconds(lon);
  // Y counts from the north pole and X eastward from 180 W, both in arc seconds. 10 N is 324000 -
  // 36000 = 288000, 10 S is 360000; 30 W is 648000 - 108000 = 540000.
  o.Y = static_cast<double>(lat < 0 ? 324000 + y : 324000 - y);
  o.X = static_cast<double>(lon < 0 ? 648000 - x : 648000 + x);
  o.Name = Cut(full.empty() ? designation : full + " [" + designation + "]", kMapObjectNameMax);
  // Gazetteer objects belong to no entry of LoadedFiles.
  o.FileIndex = -1;
  return true;
}

// A line of the file quoted in a message, cut to n characters: a file written in UTF-8 is
// quoted in the screen's code page, so its letters read as they were written.
std::string QuotedLine(const std::string &line, size_t n, bool alwaysDots = false) {
  // If the conversion fails, the line is quoted with its bytes as they are.
  std::string text;
  if (!OsUtf8ToAnsi(line, text)) text = line;
  if (text.size() <= n) return alwaysDots ? text + "..." : text;
  return text.substr(0, n) + "...";
}

// Ends a load: true only if no error is pending. With showErrors off the stack is cleared, so the
// caller learns of a failure from the result alone; ok must therefore be taken before the
// clearing.
bool Finish(void *owner, bool showErrors) {
  if (showErrors) return ShowError(owner, false, false) == 0;
  const bool ok = !ErrorPending();
  ClearErrorStack();
  return ok;
}

bool LoadBackground(const std::string &fileName, void *owner, bool showErrors) {
  std::string name = fileName;
  TextFile f;
  int32_t err = OpenTextFile(name, f, true, true, 0);
  if (err) {
    PushErr(err, 60072600, fileName);
    return Finish(owner, showErrors);
  }
  if (MapCtx.BitmapCount >= kBackgroundMax) {
    // The table is full: refused rather than written past.
    PushErr(60073001, 0, fileName);
    CloseFileQuiet(f);
    return Finish(owner, showErrors);
  }
  // The caption line is read only to reach the two lines after it, the picture's name and the
  // corners.
  std::string line1, picture, corners;
  ReadTextLine(f, line1, 255);
  ReadTextLine(f, picture, 255);
  ReadTextLine(f, corners, 255);
  CloseFileQuiet(f);
  BackgroundBitmap b;
  b.FileName = picture;
  int64_t *targets[] = {&b.X1, &b.Y1, &b.X2, &b.Y2};
  // The added tab ends the last number too, so each of the four is found the same way: X1, Y1, X2,
  // Y2.
  const std::string parts = corners + "\t";
  size_t at = 0;
  for (int64_t *t : targets) {
    const size_t tab = parts.find('\t', at);
    int32_t v = 0;
    if (tab == std::string::npos || ParseInt(parts.substr(at, tab - at), v) != 0) {
      PushErr(60072700, 0, corners);
      return Finish(owner, showErrors);
    }
    *t = v;
    at = tab + 1;
  }
  // Entries count from 1, and the count goes up only once all four corners have been read, so a
  // bad description leaves the table unchanged.
  MapCtx.Backgrounds[++MapCtx.BitmapCount] = b;
  return Finish(owner, showErrors);
}
}  // namespace

// A list that is already registered is truncated and reused, so a changed MaxDrawHistory takes
// effect only after FreeObjectArray. A new list gets room for at least one record.
int32_t CreateObjectArray() {
  if (IsListRegistered(MapObjects)) {
    ListTruncate(MapObjects, 1);
    return 0;
  }
  return CreateRecordList(MapObjects, "history", std::max<int32_t>(1, MapCtx.MaxDrawHistory), kMapObjectSize);
}

void FreeObjectArray() {
  if (IsListRegistered(MapObjects)) FreeRecordList(MapObjects);
}

// Little-endian layout: X at 0, Y at 8, Id at 16, TypeNo at 20, the name's length at 24 and its
// bytes from 25, then six integers from 88 to 111. The name must therefore stay within 63 bytes.
// UnpackMapObject reads the same offsets and the same order of the tail, so change both together.
void PackMapObject(const MapObject &o, uint8_t *r) {
  std::memset(r, 0, kMapObjectSize);
  PutLEF64(r, o.X);
  PutLEF64(r + 8, o.Y);
  PutLE32(r + 16, static_cast<uint32_t>(o.Id));
  PutLE32(r + 20, static_cast<uint32_t>(o.TypeNo));
  const std::string name = Cut(o.Name, kMapObjectNameMax);
  r[24] = static_cast<uint8_t>(name.size());
  std::memcpy(r + 25, name.data(), name.size());
  const int32_t tail[] = {o.Value13, o.FileIndex, o.Ref1, o.Ref2, o.Centred, o.Value15};
  for (int i = 0; i < 6; ++i) PutLE32(r + 88 + 4 * i, static_cast<uint32_t>(tail[i]));
}

void UnpackMapObject(const uint8_t *r, MapObject &o) {
  o.X = GetLEF64(r);
  o.Y = GetLEF64(r + 8);
  o.Id = GetLEI32(r + 16);
  o.TypeNo = GetLEI32(r + 20);
  // The stored length is capped, so a damaged length byte cannot make the name run on into the
  // rest of the record.
  o.Name.assign(reinterpret_cast<const char *>(r + 25), std::min<size_t>(r[24], kMapObjectNameMax));
  int32_t *tail[] = {&o.Value13, &o.FileIndex, &o.Ref1, &o.Ref2, &o.Centred, &o.Value15};
  for (int i = 0; i < 6; ++i) *tail[i] = GetLEI32(r + 88 + 4 * i);
}

// Returns a copy, so a change must be packed back into the record to last. An index outside
// 1..Count, or no list, gives a default MapObject.
MapObject GetMapObject(int32_t i) {
  MapObject o;
  if (IsListRegistered(MapObjects) && i >= 1 && i <= MapObjects.Count) UnpackMapObject(MapObjects.Record(i), o);
  return o;
}

bool LoadPointFile(const std::string &fileName, void *owner, bool showErrors) {
  // Only a copy is upper-cased: the file is opened and listed by its own name.
  const std::string upper = UpperCopy(fileName);
  if (upper.find(".BGM") != std::string::npos) return LoadBackground(fileName, owner, showErrors);
  const bool pointFile = upper.find(".PTM") != std::string::npos;
  if (!IsListRegistered(MapObjects)) {
    const int32_t err = CreateObjectArray();
    if (err) {
      PushErr(err, 60070100, fileName);
      return Finish(owner, showErrors);
    }
  }
  std::string name = fileName;
  TextFile f;
  int32_t err = OpenTextFile(name, f, true, true, 0);
  if (err) {
    PushErr(err, 60070100, fileName);
    return Finish(owner, showErrors);
  }
  std::string line;
  const bool hasFirst = ReadTextLine(f, line, 4096);
  // Without .PTM in its name, the file must begin with the six characters of the gazetteer header.
  // That line is then consumed and not read as data.
  if (!pointFile && !(hasFirst && line.compare(0, 6, kGazetteerHeader) == 0)) {
    CloseFileQuiet(f);
    // messages: 1865
    // Says what the loader looks for and what the file begins with instead.
    const std::string shown = hasFirst ? QuotedLine(line, 40) : "";
    PushErr(60070201, 0, MapMsgText(1865) + " \"" + shown + "\" (" + FileNamePart(fileName) + ")");
    return Finish(owner, showErrors);
  }
  int32_t fileIndex = -1;
  if (pointFile) {
    for (int i = 1; i <= MapCtx.LoadedFileCount; ++i) {
      if (UpperCopy(MapCtx.LoadedFiles[i]) == upper) {  // loaded already: its objects are there
        CloseFileQuiet(f);
        return Finish(owner, showErrors);
      }
    }
    if (MapCtx.LoadedFileCount >= kMaxLoadedFiles) {
      CloseFileQuiet(f);
      PushAndShowError(60073101, 0, owner, fileName);  // told, not dropped in silence
      return false;
    }
    // The slot is taken before any line is read because the objects need its number; the
    // failed-read branch below gives it back.
    fileIndex = ++MapCtx.LoadedFileCount;
    MapCtx.LoadedFiles[fileIndex] = Cut(fileName, 255);
  }
  int32_t lineNo = 1, bad = 0;
  const int32_t countBefore = MapObjects.Count;
  bool take = pointFile && hasFirst;  // a point file's first line is data too
  for (;;) {
    if (!take) {
      if (!ReadTextLine(f, line, 4096)) break;
      ++lineNo;
    }
    take = false;
    if (line.empty() || line[0] == ';') continue;
    const std::string errText = "Line " + std::to_string(lineNo) + ": " + QuotedLine(line, 50, true);
    MapObject o;
    if (pointFile) {
      // A bad line ends a point file, keeping the objects before it, whereas a bad gazetteer line
      // is only counted and skipped.
      if (ReadPointLine(line, errText, o) != 0) break;
      o.FileIndex = fileIndex;
    } else if (!ReadGazetteerLine(line, o)) {
      ++bad;
      continue;
    }
    if (MapObjects.Count >= MapObjects.Capacity) {
      PushErr(60071601);
      break;
    }
    PackMapObject(o, MapObjects.Record(++MapObjects.Count));
  }
  const int32_t readError = f.readError;
  CloseFileQuiet(f);
  // A read that failed is no end of the file: loaded in part, the file would later be written
  // back (an export into it) without the objects after the failure. It is not loaded at all.
  if (readError != 0) {
    // Lowering Count is enough to drop this load's records, since they were appended last; later
    // loads overwrite them. The file's slot is also the last one, so it is cleared and the count
    // lowered. A gazetteer has fileIndex -1 and no slot to return.
    MapObjects.Count = countBefore;
    if (fileIndex > 0) MapCtx.LoadedFiles[MapCtx.LoadedFileCount--].clear();
    LastIOResult = readError;
    // error ids: 2130103
    PushErr(2130103, 60070100, fileName);
    return Finish(owner, showErrors);
  }
  if (bad > 0) {
    const std::string text = fileName + " / " + std::to_string(bad) + " lines";
    // An error already pending keeps its place; the notice joins it.
    if (ErrorPending()) PushErr(60071701, 0, text);
    else PushAndShowError(60071701, 0, owner, text);
  }
  return Finish(owner, showErrors);
}
