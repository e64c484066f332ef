#include "map/MapDrawnObjects.h"

#include <filesystem>
#include <system_error>

#include "map/MP_open.h"
#include "support/HSDsk17.h"
#include "support/HSfil2.h"
#include "support/HSstr1.h"
#include "support/hserr2.h"

void VectorStore::Clear() {
  Points.fill(VectorPoint{});
  Count = 0;
}

void VectorPositionAt(const MapView &view, int32_t px, int32_t py, int32_t width, int32_t height, int64_t &x,
                      int64_t &y) {
  x = view.X1 + (width > 0 ? int64_t{px} * view.DX / width : 0);
  y = view.Y1 + (height > 0 ? int64_t{py} * view.DY / height : 0);
  x = MapX(x);
}

int32_t TakeOverVector(VectorStore &store, bool &endsVectorMode) {
  endsVectorMode = false;
  if (store.Count <= 0) return 0;
  if (!IsListRegistered(MapObjects)) {
    if (int32_t err = CreateObjectArray()) return PushErr(err, kTakeOverNoRoom);
  }
  // All or nothing: a vector cut short would be a different line.
  if (store.Count > MapObjects.Capacity - MapObjects.Count)
    return PushErr(kTakeOverNoRoom, 0, std::to_string(store.Count));
  for (int32_t i = 1; i <= store.Count; ++i) {
    const VectorPoint &p = store.Points[i];
    MapObject o;
    o.X = static_cast<double>(p.X);
    o.Y = static_cast<double>(p.Y);
    o.Id = p.Color;
    o.TypeNo = p.TypeNo;
    o.Name = p.Name;
    o.Value13 = p.VertexFlag;
    o.FileIndex = 0;
    o.Ref1 = p.Width;
    o.Ref2 = p.FillColor;
    // The view it was drawn in: its segments are straight there and split at the other's seam.
    o.Centred = MapCtx.Center ? 1 : 0;
    PackMapObject(o, MapObjects.Record(++MapObjects.Count));
  }
  endsVectorMode = store.Points[store.Count].TypeNo == kVectorEndType;
  MapCtx.FileModified[0] = true;
  MapCtx.DrawnUnexported = true;
  store.Clear();
  return 0;
}

std::string MapObjectLine(const MapObject &o, bool *nameChanged) {
  std::string name = o.Name;
  bool changed = false;
  for (char &c : name) {
    if (c == ',' || c == '\r' || c == '\n') {
      c = c == ',' ? ';' : ' ';
      changed = true;
    }
  }
  if (nameChanged) *nameChanged = changed;
  std::string lat, lon;
  ArcSecToText(0, true, true, true, o.Y, false, lat);
  ArcSecToText(0, false, true, true, o.X, false, lon);
  std::string line = IntStr(o.TypeNo) + (o.Id == -1 ? ",-1," : "," + HexStr(o.Id) + ",");
  line += IntStr(o.Ref1) + "#" + (o.Ref2 == -1 ? std::string("-1") : HexStr(o.Ref2)) + "#";
  line += "," + name + "," + lat + "," + lon;
  // Fields 13 to 15 as far as the object needs them, so a reload gives the same object.
  const bool need15 = o.Value15 != 0, need14 = need15 || o.Centred != 0, need13 = need14 || o.Value13 != 0;
  if (need13) line += "," + IntStr(o.Value13);
  if (need14) line += "," + IntStr(o.Centred);
  if (need15) line += "," + IntStr(o.Value15);
  return line;
}

namespace {
bool SameFile(const std::string &a, const std::string &b) {
  std::error_code ec;
  return std::filesystem::equivalent(a, b, ec) && !ec;
}
}  // namespace

int32_t ExportMapObjects(const std::string &fileName, const std::array<bool, kMaxLoadedFiles + 1> &selected,
                         bool append, int32_t *written) {
  if (written) *written = 0;
  bool any = false;
  for (int i = 0; i <= MapCtx.LoadedFileCount && i <= kMaxLoadedFiles; ++i) any = any || selected[i];
  if (!any) return 0;
  std::string name = fileName;
  const bool exists = FileFound(name, false, true);
  // A file that is there but cannot be looked at is no new one: written new, it would lose what
  // it holds.
  if (!exists && append && !NotThereResult(LastIOResult)) return PushErr(2070203, kExportOpenFailed, fileName);
  if (exists && append) {
    for (int i = 1; i <= MapCtx.LoadedFileCount && i <= kMaxLoadedFiles; ++i)
      if (selected[i] && SameFile(MapCtx.LoadedFiles[i], fileName)) append = false;
  }
  int32_t result = 0;
  TextFile f;
  AppendStart start;
  if (exists && append) {
    if (int32_t err = OpenTextFile(name, f, false, true, 0)) return PushErr(err, kExportOpenFailed, fileName);
    // A file that cannot be appended to is kept: writing it new would lose what it holds.
    if (int32_t err = AppendTextFileFrom(f, start)) {
      CloseFileQuiet(f);
      return PushErr(err, kExportAppendFailed, fileName);
    }
  }
  // A file written new takes its name only when whole: a full or failing disk leaves the old
  // one (also a loaded file the objects came from), never one cut short.
  const bool whole = !(exists && append);
  std::string text;
  auto put = [&](const std::string &line) {
    if (!whole) return WriteTextLine(f, line);
    text += line + "\r\n";
    return int32_t{0};
  };
  int32_t io = 0, count = 0;
  std::string renamed;
  const int32_t total = IsListRegistered(MapObjects) ? MapObjects.Count : 0;
  for (int32_t q = 1; q <= total && io == 0; ++q) {
    MapObject o;
    UnpackMapObject(MapObjects.Record(q), o);
    if (o.FileIndex < 0 || o.FileIndex > kMaxLoadedFiles || !selected[o.FileIndex]) continue;
    if (q == 1 || q % 10 == 0) io = put("; " + IntStr(q) + ".." + IntStr(q + 9));
    bool changed = false;
    const std::string line = MapObjectLine(o, &changed);
    if (changed && renamed.empty()) renamed = o.Name;
    if (!io) io = put(line);
    if (!io) ++count;
  }
  // An append not written whole is taken back: the file as it was, not the lines so far.
  if (!io && start.from >= 0) io = FlushPendingText(f);
  int32_t err = io;
  if (whole) {
    err = WriteBufferToFile(text.data(), fileName, static_cast<int64_t>(text.size()), kWriteNew, true);
    // error ids: 2020203
    if (err == 2020203) return PushErr(err, kExportCreateFailed, fileName);
    if (err) count = 0;
  } else if (io) {
    TakeBackAppend(f, start);
    CloseFileQuiet(f);
    if (start.from >= 0) count = 0;
  } else {
    err = CloseTextFile(f);
  }
  if (err) PushErrFirst(err, kExportWriteFailed, result, fileName);
  if (!renamed.empty()) PushErrFirst(kExportNameChanged, 0, result, renamed);
  // Only a whole write counts: the close then asks no more for the drawn objects.
  if (!err && selected[0]) MapCtx.DrawnUnexported = false;
  if (written) *written = count;
  return result;
}

namespace {
constexpr int32_t kFirstUserType = 128;
constexpr uint8_t kUserClass = 10;
bool IsLineKind(int32_t kind) { return kind == 1 || kind == 5; }
bool IsPointKind(int32_t kind) { return kind == 2 || kind == 4; }
int32_t DataTypeOf(int32_t type) {
  return type >= 1 && type <= kObjectTypeCount ? MapCtx.ObjectTypes[type].DataType : 0;
}
}  // namespace

VectorClick DrawnVectors::Click(int64_t x, int64_t y) {
  if (Store.Full()) return VectorClick::Overflow;
  VectorPoint &p = Store.Points[++Store.Count];
  // An entry dropped by a cancel may hold old values: each field is set anew.
  p = VectorPoint{};
  p.X = x, p.Y = y, p.TypeNo = Type;
  if (Mode != 0 && Type != 0 && (!MapCtx.AskForVectorNames || !IsPointKind(Kind))) {
    if (IsLineKind(Kind)) p.VertexFlag = kVectorNextVertex;
    Mode = 1;
    return VectorClick::Added;
  }
  return VectorClick::AskName;
}

void DrawnVectors::Answer(const VectorNameAnswer &a) {
  if (Store.Count <= 0) return;
  if (a.Type == 0) {
    --Store.Count;
    Type = 0;
    Mode = 0;
    return;
  }
  Type = a.Type;
  VectorPoint *p = &Store.Points[Store.Count];
  p->Name = a.Name.substr(0, kMapObjectNameMax);
  Kind = DataTypeOf(Type);
  if (IsLineKind(Kind)) {
    if (!a.Name.empty()) {
      p->TypeNo = kVectorLabelType;
      p->VertexFlag = kVectorSinglePoint;
      Store.Points[Store.Count + 1] = *p;  // room is kept by the store's reserve
      p = &Store.Points[++Store.Count];
    }
    p->VertexFlag = kVectorFirstVertex;
  }
  p->Color = a.Color, p->FillColor = a.FillColor, p->Width = a.Width;
  p->TypeNo = Type;
  MapCtx.RecVecType = Type;
  Mode = 1;
}

int32_t DrawnVectors::Toggle(bool editMode) {
  switch (Mode) {
    case 0:
      if (!editMode) Mode = 1;
      return 0;
    case 1: {
      if (Store.Count == 0) {
        Mode = 0;
        return 0;
      }
      bool ends = false;
      if (int32_t err = TakeOverVector(Store, ends)) return err;
      Type = 0;
      Mode = ends ? 0 : 2;
      return 0;
    }
    default:
      Store.Clear();
      Mode = 0;
      return 0;
  }
}

void DrawnVectors::EndMode(bool discard) {
  Mode = Type = Kind = 0;
  if (discard) Store.Clear();
}

std::vector<VectorTypeItem> VectorTypeItems(int32_t language) {
  std::vector<VectorTypeItem> items;
  const bool english = language != 0;
  for (int32_t n = kFirstUserType; n <= kObjectTypeCount; ++n) {
    const ObjectTypeDef &t = MapCtx.ObjectTypes[n];
    if (t.DataClass != kUserClass) continue;
    const int dt = t.DataType <= 5 ? t.DataType : 0;
    items.push_back({n, IntStr(n, 3) + " " + (english ? t.EnglishName : t.GermanName) + " (" +
                            (english ? DataTypeNamesEnglish : DataTypeNamesGerman)[dt] + " )"});
  }
  return items;
}

int VectorTypePreselect(const std::vector<VectorTypeItem> &items, int32_t recVecType) {
  for (size_t i = 0; i < items.size(); ++i)
    if (items[i].Number == recVecType) return static_cast<int>(i);
  return 0;
}

bool VectorTypeNamedSingly(int32_t type) { return IsPointKind(DataTypeOf(type)); }
