#include "map/MapOptions.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "map/MP_open.h"
#include "map/MapContext.h"
#include "support/HSstr1.h"

int32_t TopoQualityShown(int32_t stored) { return stored / 25; }

bool TopoQualityStored(int32_t shown, int32_t &stored) {
  if (shown < 1 || shown > 100) return false;
  stored = shown / 5 * 125;
  return true;
}

int32_t HistoryShown(int32_t stored) { return stored / 1024; }

bool HistoryStored(int32_t shown, int32_t &stored) {
  if (shown < 1 || shown > 100) return false;
  stored = shown * 1024;
  return true;
}

int32_t TransparentColorShown(int32_t stored) { return stored & ~kTransparentColorFlag; }
int32_t TransparentColorStored(int32_t shown) { return (shown & 0xFFFFFF) | kTransparentColorFlag; }

int32_t JpegQualityFromText(const std::string &text) {
  std::string t = text;
  TrimStr(t);
  int32_t v = 0;
  if (t.empty() || ParseInt(t, v) != 0) return 100;
  return std::clamp(v, 1, 100);
}

std::string AlwaysLoadedListName(const std::string &path, const std::string &programDir) {
  if (programDir.empty()) return path;
  const std::string folder = programDir.back() == '/' ? programDir : programDir + "/";
  if (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
      path.find('/', folder.size()) == std::string::npos)
    return path.substr(folder.size());
  return path;
}

bool AddAlwaysLoadedFile(std::vector<std::string> &list, const std::string &path, const std::string &programDir) {
  if (list.size() >= static_cast<size_t>(kFileListSize)) return false;
  list.push_back(AlwaysLoadedListName(path, programDir));
  return true;
}

LayerChoice::LayerChoice(const std::array<int32_t, 8> &entries) {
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

void LayerChoice::None() {
  available_.insert(available_.begin(), selected_.begin(), selected_.end());
  selected_.clear();
}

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
  const bool shownNothing = ReadObjectTypes(owner, fileName);
  if (!MapCtx.ObjectTypesLoaded) {
    MapCtx.ObjectTypes = *old;
    MapCtx.ObjectTypesLoaded = oldLoaded;
    return false;
  }
  MapCtx.MapConfigFile = fileName;
  return shownNothing;
}
