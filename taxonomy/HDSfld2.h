// The field-list picker without its window: which fields it offers on which side, the line
// a field shows, the moves between the lists, the chosen list handed back, and the
// field-list files (.FDL) beside a table.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct WorkArea;

constexpr int kFieldListMax = 250;
constexpr size_t kFieldListNameMax = 128;
constexpr const char *kFieldListKeySuffix = ".KEY";
constexpr const char *kFieldListPickFile = "FDLPick.pck";

// The caller's chosen fields: entries 1..count at names[0..count-1], the rest empty.
struct FieldListBuffer {
  std::array<std::string, kFieldListMax> names{};
  void Clear() { names.fill(std::string()); }
  bool Empty() const { return names[0].empty(); }
};

// One line of either list; the field travels with the line, never parsed from its text.
struct FieldPickLine {
  std::string text;  // Windows-1252, as shown
  int field = 0;     // 1-based field number
};

// An entry without its key mark: only a trailing ".KEY" (any case) is the mark.
std::string WithoutKeySuffix(const std::string &entry);

// The line of field n: alias [NAME] (n) when the alias in the user's language differs from
// the name, else NAME (n). Lines are Windows-1252, as the aliases of an open table are.
std::string FieldPickLineText(const WorkArea *area, int field);
// The name a field-list file shows for a line: the alias, or the name without a distinct alias.
std::string FieldPickDisplayName(const WorkArea *area, int field);

struct FieldPickButtons {
  bool add = false, remove = false, up = false, down = false, all = false, none = false, ok = false;
};

class FieldPickerModel {
 public:
  // The caller's buffer holds the previous choice (empty: none).
  FieldPickerModel(WorkArea *area, const FieldListBuffer &previous, bool allTypes, bool keyNames);

  // Opening, All (side 0: everything selected) and None (side 1: everything available).
  // The previous choice decides the sides only at opening.
  void Fill(int startSide);
  void All();
  void None();
  int LineCount() const { return lineCount_; }

  // Moves: the index of the line to move; the result is the index the source list
  // selects afterwards (-1 when it is empty). Up and down return the line's new index.
  int Add(int availableIndex);
  int Remove(int selectedIndex);
  int Up(int selectedIndex);
  int Down(int selectedIndex);
  FieldPickButtons Buttons(int availableIndex, int selectedIndex) const;

  // OK: the chosen names in the chosen order (".KEY" on POINT fields when key names are
  // asked for); the count of entries, 0..250.
  uint16_t Confirm(FieldListBuffer &result) const;

  // Loads a field-list file: false (nothing changed) when it cannot be opened; one that is
  // there and cannot be opened or read whole also leaves kFieldListErrRead on the error stack.
  bool Load(const std::string &fileName);
  // The file name a save dialog's answer becomes: the chosen folder, the table's name,
  // "_" and the chosen name, extension FDL; a name that already starts with the table's
  // prefix keeps it once.
  std::string SaveName(const std::string &chosen) const;
  // Writes the selected list into the file (SaveName's result). 0 or the error id (pushed,
  // with the file name); a file that could not be written whole is removed.
  int32_t Save(const std::string &fileName) const;
  // Line 1 of a field-list file (code page 437, without line end).
  std::string DescriptionLine(const std::string &fileName) const;
  // The field line of a selected field.
  std::string FileLine(int field) const;

  const std::vector<FieldPickLine> &Available() const { return available_; }
  const std::vector<FieldPickLine> &Selected() const { return selected_; }
  WorkArea *Area() const { return area_; }
  std::string EntryName(int field) const;

 private:
  void List(int field, bool selected);
  void ListUnmarked(const std::vector<bool> &marked);

  WorkArea *area_;
  FieldListBuffer previous_;
  bool allTypes_, keyNames_;
  int lineCount_ = 0;
  std::vector<FieldPickLine> available_, selected_;
};

// The picker's window, set by the window library; the default (no window) chooses nothing.
// Returns true when OK closed it with at least one field; the buffer and count then hold
// the choice. Cancel empties the buffer and leaves the count 0.
using FieldPickerFn = bool (*)(WorkArea *area, uint16_t &count, FieldListBuffer &buffer, bool loadAndSave,
                               bool allTypes, bool keyNames, int startSide, int labelMessage, void *owner);
extern FieldPickerFn FieldPickerHook;
bool ShowFieldPicker(WorkArea *area, uint16_t &count, FieldListBuffer &buffer, bool loadAndSave, bool allTypes,
                     bool keyNames, int startSide, int labelMessage, void *owner);

// Error ids of the picker.
constexpr int32_t kFieldListErrCreate = 59010100;
constexpr int32_t kFieldListErrWrite = 59010200;
constexpr int32_t kFieldListErrRead = 59010302;  // the file is there and cannot be read
