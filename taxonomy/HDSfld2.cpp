/*
 * Keeps a table's fields in two ordered lists, available and selected, and turns the selected one
 * into a name buffer or a text file. The constructor leaves both lists empty, so Fill or Load has
 * to run before the moves have anything to work on. Add, Remove, Up and Down then shift lines
 * between and within the lists, and Confirm and Save read the selected list alone, in its order.
 * The window is reached through a function pointer, which keeps this code free of any dialog.
 */
#include "taxonomy/HDSfld2.h"

#include <algorithm>

#include "engine/HDDEF.h"
#include "engine/HDUSE.h"
#include "platform/os/osnames.h"
#include "support/HSDsk17.h"
#include "support/HSfil2.h"
#include "support/HSstr1.h"
#include "support/hserr2.h"

namespace {

// Zeroes the count but leaves the buffer as the caller passed it.
bool NoPicker(WorkArea *, uint16_t &count, FieldListBuffer &, bool, bool, bool, int, int, void *) {
  count = 0;
  return false;
}

// The smaller of the stated count and the descriptors present, so loops over 1..n stay within the
// vector: a count of 12 with 10 descriptors gives 10. A null area has no fields.
int FieldCount(const WorkArea *area) {
  return area ? std::min<int>(area->fieldCount, static_cast<int>(area->fields.size())) : 0;
}

// The alias shown for a field (the definition reader keeps them in the screen code page);
// empty when it has none of its own.
std::string DistinctAlias(const WorkArea *area, int field) {
  // The comparison is exact, so an alias that differs from the name only in case still counts as
  // distinct.
  std::string alias = FieldAlias(area, field);
  if (alias == area->Field(field).name) alias.clear();
  return alias;
}

// The table's file name without folder and extension, as spelled on disk.
std::string TableBaseName(const WorkArea *area) {
  std::string name = FileNamePart(area->diskName.empty() ? area->fileName : area->diskName);
  StripExt(name);
  return name;
}

}  // namespace

FieldPickerFn FieldPickerHook = NoPicker;

// "Area.key" gives "Area"; an entry shorter than the suffix comes back unchanged, and ".KEY" alone
// gives an empty string.
std::string WithoutKeySuffix(const std::string &entry) {
  const size_t n = std::char_traits<char>::length(kFieldListKeySuffix);
  if (entry.size() < n || UpperCopy(entry.substr(entry.size() - n)) != kFieldListKeySuffix) return entry;
  return entry.substr(0, entry.size() - n);
}

bool ShowFieldPicker(WorkArea *area, uint16_t &count, FieldListBuffer &buffer, bool loadAndSave, bool allTypes,
                     bool keyNames, int startSide, int labelMessage, void *owner) {
  // Without an area the hook is not called and count keeps the caller's value.
  if (!area) return false;
  return FieldPickerHook(area, count, buffer, loadAndSave, allTypes, keyNames, startSide, labelMessage, owner);
}

std::string FieldPickLineText(const WorkArea *area, int field) {
  const std::string number = " (" + std::to_string(field) + ")";
  const std::string &name = area->Field(field).name;
  const std::string alias = DistinctAlias(area, field);
  return alias.empty() ? name + number : alias + " [" + name + "]" + number;
}

std::string FieldPickDisplayName(const WorkArea *area, int field) {
  const std::string alias = DistinctAlias(area, field);
  return alias.empty() ? area->Field(field).name : alias;
}

FieldPickerModel::FieldPickerModel(WorkArea *area, const FieldListBuffer &previous, bool allTypes, bool keyNames)
    : area_(area), previous_(previous), allTypes_(allTypes), keyNames_(keyNames) {}

std::string FieldPickerModel::EntryName(int field) const {
  const FieldDesc &f = area_->Field(field);
  std::string name = f.name;
  if (keyNames_ && f.type == ftPoint) name += kFieldListKeySuffix;
  // The cut comes after the suffix is added, so the limit covers both together.
  return name.substr(0, kFieldListNameMax);
}

void FieldPickerModel::List(int field, bool selected) {
  (selected ? selected_ : available_).push_back({FieldPickLineText(area_, field), field});
  // Counts the lines of both lists; moves leave this total unchanged.
  ++lineCount_;
}

// marked is indexed by field number, so it needs one element more than there are fields; element 0
// is unused.
void FieldPickerModel::ListUnmarked(const std::vector<bool> &marked) {
  for (int i = 1; i <= FieldCount(area_); ++i)
    if (!marked[static_cast<size_t>(i)]) List(i, false);
}

void FieldPickerModel::Fill(int startSide) {
  available_.clear();
  selected_.clear();
  lineCount_ = 0;
  const int n = FieldCount(area_);
  // Without a previous choice startSide decides: 0 selects, any other value makes available. The
  // type filter works only in this branch; with a previous choice the fields of every type are
  // listed.
  if (previous_.Empty()) {
    for (int i = 1; i <= n; ++i) {
      const uint8_t t = area_->Field(i).type;
      if (!allTypes_ && t != ftChar && t != ftNumeric && t != ftGraphic && t != ftPoint) continue;
      List(i, startSide == 0);
    }
    return;
  }
  std::vector<bool> marked(static_cast<size_t>(n) + 1, false);
  // The first empty name ends the previous choice. Its order becomes the order of the selected
  // list, and an entry that matches no field is dropped.
  for (int k = 0; k < n && k < kFieldListMax && !previous_.names[static_cast<size_t>(k)].empty(); ++k) {
    const std::string entry = WithoutKeySuffix(previous_.names[static_cast<size_t>(k)]);
    for (int i = 1; i <= n; ++i)
      if (SameFieldName(area_->Field(i).name, entry)) {
        List(i, true);
        marked[static_cast<size_t>(i)] = true;
        break;
      }
  }
  ListUnmarked(marked);
}

void FieldPickerModel::All() {
  // With the previous choice still there, Fill would ignore the side and rebuild that choice.
  previous_.Clear();
  Fill(0);
}

void FieldPickerModel::None() {
  previous_.Clear();
  Fill(1);
}

namespace {
// Appends the line to the end of the target and returns the source index to select next. Moving
// index 0 of 3 returns 0, the line that followed; moving index 2 of 3 returns 1, the new last
// line. An index out of range moves nothing.
int MoveLine(std::vector<FieldPickLine> &from, std::vector<FieldPickLine> &to, int index) {
  if (index < 0 || index >= static_cast<int>(from.size())) return from.empty() ? -1 : index;
  to.push_back(from[static_cast<size_t>(index)]);
  from.erase(from.begin() + index);
  if (from.empty()) return -1;
  return std::min(index, static_cast<int>(from.size()) - 1);
}
}  // namespace

int FieldPickerModel::Add(int availableIndex) { return MoveLine(available_, selected_, availableIndex); }
int FieldPickerModel::Remove(int selectedIndex) { return MoveLine(selected_, available_, selectedIndex); }

int FieldPickerModel::Up(int i) {
  if (i <= 0 || i >= static_cast<int>(selected_.size())) return i;
  std::swap(selected_[static_cast<size_t>(i)], selected_[static_cast<size_t>(i - 1)]);
  return i - 1;
}

int FieldPickerModel::Down(int i) {
  if (i < 0 || i + 1 >= static_cast<int>(selected_.size())) return i;
  std::swap(selected_[static_cast<size_t>(i)], selected_[static_cast<size_t>(i + 1)]);
  return i + 1;
}

FieldPickButtons FieldPickerModel::Buttons(int a, int s) const {
  FieldPickButtons b;
  const int na = static_cast<int>(available_.size()), ns = static_cast<int>(selected_.size());
  b.add = na > 0 && a >= 0 && a < na;
  b.remove = ns > 0 && s >= 0 && s < ns;
  // Building on remove means s is already known to be a valid index; with 3 lines, s = 0 allows
  // only down and s = 2 only up.
  b.up = b.remove && s > 0;
  b.down = b.remove && s < ns - 1;
  b.all = na > 0;
  b.none = b.ok = ns > 0;
  return b;
}

uint16_t FieldPickerModel::Confirm(FieldListBuffer &result) const {
  // Filled apart and assigned whole, so no name of an earlier result remains behind the new
  // entries.
  FieldListBuffer out;
  uint16_t count = 0;
  for (const FieldPickLine &l : selected_) {
    if (count >= kFieldListMax) break;
    // A skipped field does not advance count; a gap would end the list early, as an empty name
    // marks its end.
    if (l.field < 1 || l.field > FieldCount(area_)) continue;
    out.names[count++] = EntryName(l.field);
  }
  result = out;
  return count;
}

bool FieldPickerModel::Load(const std::string &fileName) {
  std::string name = fileName;
  TextFile f;
  if (OpenTextFile(name, f, false, true, 0) != 0) {
    // Kept across ClearErrorStack and put back before PushErr. A file that is simply not there
    // pushes nothing.
    const int32_t io = LastIOResult;
    ClearErrorStack();
    if (!NotThereResult(io)) {
      LastIOResult = io;
      PushErr(kFieldListErrRead, 0, fileName);
    }
    return false;
  }
  // Read whole first: a list cut short by a failed read would be taken, and saved, as the list.
  std::vector<std::string> lines;
  for (std::string line; ReadTextLine(f, line, 255);) lines.push_back(line);
  const int32_t readError = f.readError;
  CloseFileQuiet(f);
  if (readError != 0) {
    LastIOResult = readError;
    PushErr(kFieldListErrRead, 0, fileName);
    return false;
  }
  const int n = FieldCount(area_);
  std::vector<bool> marked(static_cast<size_t>(n) + 1, false);
  // The lists are cleared only now, after the whole file was read, so the failures above leave
  // them as they were.
  available_.clear();
  selected_.clear();
  lineCount_ = 0;
  bool first = true;
  for (std::string &line : lines) {
    if (first) {
      first = false;
      continue;
    }
    // FileLine can leave a blank after the name, which must go before the lookup.
    TrimStr(line);
    const int field = FieldNumber(area_, line);
    if (field < 1 || field > n) continue;
    List(field, true);
    marked[static_cast<size_t>(field)] = true;
  }
  ListUnmarked(marked);
  return true;
}

// For a table Species, "short" becomes "Species_short.FDL", while "SPECIES_short" keeps its own
// spelling of the prefix.
std::string FieldPickerModel::SaveName(const std::string &chosen) const {
  const std::string table = TableBaseName(area_);
  std::string file = FileNamePart(chosen);
  const std::string prefix = table + "_";
  if (UpperCopy(file.substr(0, prefix.size())) != UpperCopy(prefix)) file = prefix + file;
  ForceExt(file, "FDL", 255);
  return DirPart(chosen) + file;
}

std::string FieldPickerModel::FileLine(int field) const {
  const std::string &name = area_->Field(field).name;
  // A line without alias is written as its text up to the "(": the name and one blank.
  return DistinctAlias(area_, field).empty() ? name + " " : name.substr(0, 15);
}

// For Species_short.FDL with the fields shown as Art and YEAR the line is ";C: short = Art | YEAR
// ". At most seven fields are named; the field lines below it carry the full list.
std::string FieldPickerModel::DescriptionLine(const std::string &fileName) const {
  const std::string table = TableBaseName(area_);
  std::string own = FileNamePart(fileName);
  StripExt(own);
  if (UpperCopy(own.substr(0, table.size() + 1)) == UpperCopy(table + "_")) own = own.substr(table.size() + 1);
  std::string line = ";C: " + own + " = ";
  for (size_t i = 0; i < selected_.size() && i < 7; ++i) {
    if (i > 0) line += "| ";
    line += FieldPickDisplayName(area_, selected_[i].field) + " ";
  }
  return TranslatedCopy(line, kAnsiToOem);
}

int32_t FieldPickerModel::Save(const std::string &fileName) const {
  // Written whole beside an older list and then put in its place: a failed or cut save
  // leaves the older list as it was.
  std::string text = DescriptionLine(fileName) + "\r\n";
  // With nothing selected the file holds just its description line, and loading it makes every
  // field available.
  for (const auto &s : selected_) text += FileLine(s.field) + "\r\n";
  // Whether the file exists after the failure decides between the write and the create error.
  if (int32_t r = WriteBufferToFile(text.data(), fileName, static_cast<int64_t>(text.size()), kWriteNew, true))
    return PushErr(OsFileExists(fileName) ? kFieldListErrWrite : kFieldListErrCreate, r, fileName);
  return 0;
}
