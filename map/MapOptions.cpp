/*
 * Carries the map settings between their stored form in MapCtx and the texts and flags of an
 * options form. ReadMapOptions fills the form and ApplyMapOptions writes it back, so a setting
 * added to one needs its counterpart in the other. Number fields are divided by a unit when shown
 * and multiplied by it when stored, and unchanged numbers are skipped because the division loses
 * the remainder. LayerChoice works on its own copy of the layer entries. Loading an object-type
 * file or a palette overwrites shared tables, so the old contents are copied first and put back
 * after a failure.
 */
#include "map/MapOptions.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "map/MP_open.h"
#include "map/MapContext.h"
#include "map/MapStart.h"
#include "support/HSfil2.h"
#include "support/HSstr1.h"
#include "support/hserr2.h"

// The remainder is lost: 125 and 130 are both shown as 5.
int32_t TopoQualityShown(int32_t stored) { return stored / 25; }

// The division comes first and rounds down to a multiple of five: 12 stores 250 and is shown again
// as 10, 100 stores 2500. On false, stored is untouched.
bool TopoQualityStored(int32_t shown, int32_t &stored) {
  if (shown < 1 || shown > 100) return false;
  // 1 to 4 would store 0, which switches the elevation off: the least the spinner steps to instead.
  stored = std::max(125, shown / 5 * 125);
  return true;
}

int32_t HistoryShown(int32_t stored) { return stored / 1024; }

// The range check bounds the product: 100 gives 102400. A refused number leaves stored alone.
bool HistoryStored(int32_t shown, int32_t &stored) {
  if (shown < 1 || shown > 100) return false;
  stored = shown * 1024;
  return true;
}

int32_t TransparentColorShown(int32_t stored) { return stored & ~kTransparentColorFlag; }
// The mask drops everything above the 24 colour bits before the flag is set: 0000FF hexadecimal
// becomes 020000FF.
int32_t TransparentColorStored(int32_t shown) { return (shown & 0xFFFFFF) | kTransparentColorFlag; }

int32_t JpegQualityFromText(const std::string &text) {
  std::string t = text;
  TrimStr(t);
  int32_t v = 0;
  // Empty and unreadable text give 100, while a readable number is clamped: "0" gives 1 and "250"
  // gives 100.
  if (t.empty() || ParseInt(t, v) != 0) return 100;
  return std::clamp(v, 1, 100);
}

std::string AlwaysLoadedListName(const std::string &path, const std::string &programDir) {
  if (programDir.empty()) return path;
  // The closing slash makes the comparison stop at a folder boundary: with "/opt/map", the file
  // "/opt/map2/a.ptm" must not match.
  const std::string folder = programDir.back() == '/' ? programDir : programDir + "/";
  // Only a file directly in the folder is shortened: "/opt/map/a.ptm" becomes "a.ptm", but
  // "/opt/map/sub/a.ptm" keeps its full path.
  if (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
      path.find('/', folder.size()) == std::string::npos)
    return path.substr(folder.size());
  return path;
}

// Only the count is checked; a path already in the list is added again.
bool AddAlwaysLoadedFile(std::vector<std::string> &list, const std::string &path, const std::string &programDir) {
  if (list.size() >= static_cast<size_t>(kFileListSize)) return false;
  list.push_back(AlwaysLoadedListName(path, programDir));
  return true;
}

// The sign picks the list and the position gives the order; entry 0 is not read. {1, 3, -2, 3, 0,
// 9, 4, 5} gives selected 3, 4, 5 and available 2, 6, 7, 8. Afterwards the two lists together hold
// each layer from 2 to 8 exactly once, which the other methods preserve.
LayerChoice::LayerChoice(const std::array<int32_t, 8> &entries) {
  // Indexed by the layer number itself, so slots 0 and 1 stay unused.
  std::array<bool, 9> seen{};
  for (int i = 1; i < 8; ++i) {
    const int32_t layer = std::abs(entries[i]);
    if (layer < 2 || layer > 8 || seen[layer]) continue;  // a damaged entry names no layer
    seen[layer] = true;
    (entries[i] > 0 ? selected_ : available_).push_back(layer);
  }
  // Every layer stays choosable, also one that damaged entries left out.
  for (int32_t layer = 2; layer <= 8; ++layer)
    if (!seen[layer]) available_.push_back(layer);
}

namespace {
// The result is an index into the shortened from list: the item that moved up into the gap, or the
// new last one. Taking index 2 of three items returns 1. A bad index moves nothing and returns 0,
// or -1 if the list is empty.
int Move(std::vector<int32_t> &from, std::vector<int32_t> &to, int index) {
  if (index < 0 || index >= static_cast<int>(from.size())) return from.empty() ? -1 : 0;
  to.push_back(from[index]);
  from.erase(from.begin() + index);
  return from.empty() ? -1 : std::min(index, static_cast<int>(from.size()) - 1);
}
}  // namespace

int LayerChoice::Add(int index) { return Move(available_, selected_, index); }
int LayerChoice::Remove(int index) { return Move(selected_, available_, index); }

int LayerChoice::Up(int index) {
  if (!CanUp(index)) return index;
  std::swap(selected_[index], selected_[index - 1]);
  return index - 1;
}

int LayerChoice::Down(int index) {
  if (!CanDown(index)) return index;
  std::swap(selected_[index], selected_[index + 1]);
  return index + 1;
}

void LayerChoice::All() {
  selected_.insert(selected_.end(), available_.begin(), available_.end());
  available_.clear();
}

// The selected layers go in front of the available ones, so their drawing order survives a later
// All.
void LayerChoice::None() {
  available_.insert(available_.begin(), selected_.begin(), selected_.end());
  selected_.clear();
}

// Seven layers fill places 1 to 7. With only layer 3 selected and the rest in number order the
// result is {1, 3, -2, -4, -5, -6, -7, -8}; the constructor reads it back into the same lists.
std::array<int32_t, 8> LayerChoice::Entries() const {
  std::array<int32_t, 8> e{1, 0, 0, 0, 0, 0, 0, 0};
  size_t at = 1;
  for (int32_t l : selected_)
    if (at < e.size()) e[at++] = l;
  for (int32_t l : available_)
    if (at < e.size()) e[at++] = -l;
  return e;
}

bool ApplyObjectTypeFile(void *owner, const std::string &fileName) {
  // The table is large: the old one is kept on the heap while the new file is read.
  const auto old = std::make_unique<std::array<ObjectTypeDef, kObjectTypeCount + 1>>(MapCtx.ObjectTypes);
  const bool oldLoaded = MapCtx.ObjectTypesLoaded;
  ReadObjectTypes(owner, fileName);  // shows its own errors
  // Success is judged by the flag alone. Table and flag are put back together, since the flag
  // describes the table.
  if (!MapCtx.ObjectTypesLoaded) {
    MapCtx.ObjectTypes = *old;
    MapCtx.ObjectTypesLoaded = oldLoaded;
    return false;
  }
  MapCtx.MapConfigFile = fileName;
  return true;
}

// Colours, bands, band count and file name describe one palette, so all four are saved before the
// load and restored as a set.
bool ApplyTopoPalette(void *owner, const std::string &fileName) {
  struct Palette {
    decltype(MapCtx.HeightColour) colours;
    decltype(MapCtx.TopoBands) bands;
  };
  const auto old = std::make_unique<Palette>(Palette{MapCtx.HeightColour, MapCtx.TopoBands});
  const int32_t oldCount = MapCtx.TopoBandCount;
  const std::string oldName = MapCtx.TopoPalFile;
  if (LoadTopoPalette(fileName, owner)) return true;
  // A palette read in part would colour the map with a mix of both files.
  MapCtx.HeightColour = old->colours;
  MapCtx.TopoBands = old->bands;
  MapCtx.TopoBandCount = oldCount;
  MapCtx.TopoPalFile = oldName;
  return false;
}

namespace {
// Indexed by the value of OptionNumber, so the order must match the enum. Both limits are
// inclusive and in shown units: {2, 9999} for MaxCellNumber means 2000 to 9999000 stored.
constexpr OptionNumberRange kRanges[kOptionNumberCount] = {{10, 90}, {120, 1000}, {1, 10}, {1, 10}, {0, 50},
                                                           {1, 50},  {1, 100},    {1, 100}, {2, 9999}, {1, 49}};

bool WholeNumber(const std::string &text, int32_t &v) {
  std::string t = text;
  TrimStr(t);
  return !t.empty() && ParseInt(t, v) == 0;
}

bool NumberIn(OptionNumber field, const std::string &text, int32_t &v) {
  const OptionNumberRange r = OptionRange(field);
  return WholeNumber(text, v) && v >= r.min && v <= r.max;
}

// Invalid text is ignored without a message. An AspectLimit stored as 5400 is shown as 1; storing
// that unchanged 1 would turn it into 3600.
void StoreNumber(OptionNumber field, const std::string &text) {
  int32_t v = 0;
  if (!NumberIn(field, text, v)) return;
  // A field left as it was shown keeps its value: the shown number may be a rounded one.
  if (v == OptionNumberShown(field)) return;
  // Each factor here must undo the divisor in OptionNumberShown.
  switch (field) {
    case OptionNumber::PlusEnlarge: MapCtx.PlusEnlarge = v; break;
    case OptionNumber::MinusReduce: MapCtx.MinusReduce = v; break;
    case OptionNumber::MinLongGrid: MapCtx.MinLongGrid = v; break;
    case OptionNumber::MinLatGrid: MapCtx.MinLatGrid = v; break;
    case OptionNumber::RasterMargin: MapCtx.RasterMargin = v; break;
    case OptionNumber::MinFrameSelect: MapCtx.MinFrameSelect = v; break;
    case OptionNumber::AspectLimit: MapCtx.AspectLimit = v * 3600; break;
    case OptionNumber::TopoQuality: TopoQualityStored(v, MapCtx.TopographyQuality); break;
    case OptionNumber::MaxCellNumber: MapCtx.MaxCellNumber = v * 1000; break;
    case OptionNumber::EditPointSize: MapCtx.EditPointSize = v; break;
  }
}
}  // namespace

OptionNumberRange OptionRange(OptionNumber field) { return kRanges[static_cast<int>(field)]; }

int32_t OptionNumberShown(OptionNumber field) {
  switch (field) {
    case OptionNumber::PlusEnlarge: return MapCtx.PlusEnlarge;
    case OptionNumber::MinusReduce: return MapCtx.MinusReduce;
    case OptionNumber::MinLongGrid: return MapCtx.MinLongGrid;
    case OptionNumber::MinLatGrid: return MapCtx.MinLatGrid;
    case OptionNumber::RasterMargin: return MapCtx.RasterMargin;
    case OptionNumber::MinFrameSelect: return MapCtx.MinFrameSelect;
    case OptionNumber::AspectLimit: return MapCtx.AspectLimit / 3600;
    case OptionNumber::TopoQuality: return TopoQualityShown(MapCtx.TopographyQuality);
    case OptionNumber::MaxCellNumber: return MapCtx.MaxCellNumber / 1000;
    case OptionNumber::EditPointSize: return MapCtx.EditPointSize;
  }
  return 0;
}

bool OptionNumberValid(OptionNumber field, const std::string &text) {
  int32_t v = 0;
  return NumberIn(field, text, v);
}

MapOptionsForm ReadMapOptions(bool showBitmaps) {
  MapOptionsForm f;
  // FileList counts from 1 and ends at its first empty entry; the size test must come before the
  // access.
  for (int i = 1; i <= kFileListSize && !MapCtx.FileList[i].empty(); ++i) f.files.push_back(MapCtx.FileList[i]);
  f.sourcePath = MapCtx.SourcePath;
  f.poolPath = PoolPath;
  f.objectTypeFile = MapCtx.MapConfigFile;
  f.lastImportDir = MapCtx.LastImportDir;
  f.lastMapImportDir = MapCtx.LastMapImportDir;
  f.paletteFile = MapCtx.TopoPalFile;
  f.language = MapCtx.Language;
  f.history = IntStr(HistoryShown(MapCtx.MaxDrawHistory));
  for (int i = 0; i < kOptionNumberCount; ++i) f.numbers[i] = IntStr(OptionNumberShown(static_cast<OptionNumber>(i)));
  f.jpegQuality = IntStr(MapCtx.JPGQuality);
  f.aspect = MapCtx.Aspect;
  f.snapToGrid = MapCtx.SnapToGrid == 1;
  f.showTopography = MapCtx.ShowTopography != 0;
  f.showFinestTopoData = MapCtx.ShowFinestTopoData;
  // This flag comes from the caller, and ApplyMapOptions does not write it back.
  f.showBitmaps = showBitmaps;
  f.bitmapsTransparent = MapCtx.BitMapsTransparent;
  f.adaptLines = MapCtx.AdaptLinesToObjectsize != 0;
  f.showVectorSet4 = MapCtx.ShowVectorSet4;
  f.center = MapCtx.Center;
  f.adaptToCdr = MapCtx.AdaptToCdr;
  f.askForVectorNames = MapCtx.AskForVectorNames;
  f.adaptMapSize = MapCtx.AdaptMapSize;
  f.showWarningErrors = ShowWarningErrors == 1;
  f.backgroundColour = MapCtx.BackGroundColour;
  f.seaWaterColour = MapCtx.SeaWaterColour;
  f.transparentColour = TransparentColorShown(MapCtx.TransparentColor);
  f.layers = MapCtx.Layer;
  return f;
}

void ApplyMapOptions(const MapOptionsForm &f, void *owner) {
  // Slots beyond the form's list are emptied, so removed files do not linger; surplus names are
  // ignored.
  for (int i = 1; i <= kFileListSize; ++i)
    MapCtx.FileList[i] = static_cast<size_t>(i) <= f.files.size() ? f.files[i - 1] : std::string();
  MapCtx.SourcePath = f.sourcePath;
  PoolPath = f.poolPath.size() > 2 ? f.poolPath : std::string();  // as the configuration stores it
  ChangeObjectTypeFile(f.objectTypeFile, owner);
  MapCtx.LastImportDir = f.lastImportDir;
  MapCtx.LastMapImportDir = f.lastMapImportDir;
  if (f.language >= 0 && f.language <= 3) ChangeMapLanguage(f.language, owner);
  int32_t v = 0;
  // Compared in shown units to keep the remainder: a stored 1500 is shown as 1 and stays 1500
  // while the field still says 1.
  if (WholeNumber(f.history, v) && v != HistoryShown(MapCtx.MaxDrawHistory)) HistoryStored(v, MapCtx.MaxDrawHistory);
  // The palette is read only when its name differs; after a failed load the old one simply stays
  // in use.
  if (f.paletteFile != MapCtx.TopoPalFile) ApplyTopoPalette(owner, f.paletteFile);
  MapCtx.SnapToGrid = f.snapToGrid ? 1 : 0;
  MapCtx.Aspect = f.aspect;
  MapCtx.ShowTopography = f.showTopography ? 1 : 0;
  MapCtx.ShowFinestTopoData = f.showFinestTopoData;
  MapCtx.BitMapsTransparent = f.bitmapsTransparent;
  MapCtx.AdaptLinesToObjectsize = f.adaptLines ? 1 : 0;
  MapCtx.ShowVectorSet4 = f.showVectorSet4;
  MapCtx.Center = f.center;
  MapCtx.BackGroundColour = f.backgroundColour;
  MapCtx.SeaWaterColour = f.seaWaterColour;
  MapCtx.TransparentColor = TransparentColorStored(f.transparentColour);
  // Each field stands alone: a bad text keeps that one value and the others are still stored.
  for (int i = 0; i < kOptionNumberCount; ++i) StoreNumber(static_cast<OptionNumber>(i), f.numbers[i]);
  MapCtx.AdaptToCdr = f.adaptToCdr;
  MapCtx.AskForVectorNames = f.askForVectorNames;
  MapCtx.AdaptMapSize = f.adaptMapSize;
  MapCtx.JPGQuality = JpegQualityFromText(f.jpegQuality);
  ShowWarningErrors = f.showWarningErrors ? 1 : 0;
  MapCtx.Layer = f.layers;
}
