// Changing the structure of a table of an application base: the field table that the
// structure editor edits (names, aliases, types, lengths, references, reindex and key marks)
// and the run that applies it: the table rebuilt, its definition file extended and written
// again, its form given objects for the new fields. No window here.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/HDDEF.h"

struct FormDef;

constexpr int kStructureMaxEntries = 245;
constexpr int32_t kStructureMaxCharLength = 254;
constexpr int32_t kStructureMaxNumberLength = 20;
constexpr size_t kStructureMaxNameLength = 10;
constexpr int32_t kStructureLayoutQuestion = 1525;  // open the layout editor after a change
constexpr int32_t kStructureReindexCaption = 1528;  // a table file holds 10 characters of a name

// Types the editor offers, 1..7 (0 none); the button's Tag.
enum StructureType : int {
  stNone = 0, stChar = 1, stNumber = 2, stLogical = 3, stText = 4, stGraphic = 5, stReference = 6, stDate = 7
};
struct StructureTypeDef {
  const char *button;  // control name
  int32_t message;     // caption
  char letter;         // stored dBASE type
  uint8_t internal;    // internal type
  int32_t length;      // default length when chosen
};
extern const std::array<StructureTypeDef, 8> kStructureTypes;  // index by StructureType
// The type whose letter stands at position n - 1 of this string selects button n.
constexpr const char *kStructureTypeLetters = "CNLMGHD";

struct StructureEntry {
  std::string name;
  std::array<std::string, 3> alias;  // German, English, Spanish (Windows-1252)
  char letter = 'C';
  uint8_t internal = ftChar;
  int32_t length = 0;
  int32_t decimals = 0;
  int state = 3;  // 1 read, 2 read and changed, 3 new; negated when marked for removal
  bool standard = false;
  std::string refTable;
  std::array<std::string, 3> lines;  // POINT/MEMO/TYPE, SHOW, CHOOSE; empty or ";;..."
  bool reindex = false;
  bool key = false;
};

// The inputs of the editor window as the model sees them.
struct StructureInputs {
  std::string name;                  // Ed1
  std::array<std::string, 3> alias;  // Ed1A, Ed1B, Ed1C
  std::string number;                // Ed2: "length,decimals"
  std::string length;                // Ed3
  std::string refTable;              // Lb4
  int checkedType = stNone;          // the checked type button, 0 none
  bool reindex = false;              // cbx1
  bool key = false;                  // cbx2
};

struct StructureStates {
  bool namesEnabled = false;
  bool typesEnabled = false;
  bool numberEnabled = false;
  bool lengthEnabled = false;
  bool referenceEnabled = false;
  bool addEnabled = false;
  bool removeEnabled = false;
  bool goEnabled = false;
  int32_t addCaption = 791;
  int32_t removeCaption = 793;
};

// The fields a reference shows and chooses by: the field picker on the chosen table (caption
// message) fills picked with field names in picking order; false when cancelled. Set by the
// window library once the picker exists; the default cancels.
using StructureFieldPickerFn = bool (*)(void *owner, WorkArea *table, int32_t captionMsg,
                                        std::vector<std::string> &picked);
extern StructureFieldPickerFn StructureFieldPickerHook;

// A table (.DBF) chosen with the file selection dialog and its pick list "DBFPick.pck": the
// path, or "" when cancelled (the default). Set by the window library.
using StructureTableChooserFn = std::string (*)(void *owner);
extern StructureTableChooserFn StructureTableChooserHook;
constexpr const char *kStructurePickList = "DBFPick.pck";

class StructureModel {
 public:
  std::vector<StructureEntry> entries;
  std::vector<std::string> lines;  // the list lines, one per entry
  std::vector<bool> checked;       // their check marks
  std::string tableFile;           // as chosen (a path, or a name in the current folder)
  std::string displayText;
  std::string tableLabel = "...";  // Lb1
  WorkArea *area = nullptr;
  bool noApplId = false;
  int selected = -1;
  int currentType = stNone;
  int32_t currentLength = 0;
  int32_t currentDecimals = 0;
  std::array<std::string, 3> pending;
  StructureInputs in;
  StructureStates st;

  // Opens tableFile as a base table (read-only, no lookup) and fills the list. 0 or the
  // error id (pushed); on failure every work area is closed and no table is shown.
  int32_t Load(void *owner);
  void ClearInputs();
  // Ed1 left.
  void NameExit();
  // A type button clicked or left.
  void TypeChosen(int type);
  // Ed2 and Ed3 left.
  void NumberExit();
  void LengthExit();
  // The user's check marks changed (checked holds them).
  void LineClicked();
  void Select(int i);
  // Bt3, Bt4.
  void AddOrChange();
  void RemoveOrRestore();
  // Bt1 and F8 with the table chosen ("" cancelled): every work area closed, the current
  // folder made the table's, the table loaded. 0 or the load's error id.
  int32_t ChooseTable(const std::string &chosen, void *owner);
  // Bt2 with the table the file selection returned (empty: cancelled).
  void DefineReference(const std::string &chosenFile, void *owner);
  void UpdateStates();
  std::string ListLine(int i) const;
  int Count() const { return static_cast<int>(entries.size()); }
  // Entries that are not marked for removal.
  int KeptCount() const;
};

// Name rules of a typed field name: upper-cased; empty when it holds another character than
// A..Z, 0..9 and "_", is longer than 10, starts with a digit or "_", or is a function,
// operator, system variable or global symbol name.
std::string CheckedFieldName(const std::string &typed);
// Number input "length,decimals": false when it is no number, too long or the decimals do
// not fit (decimals 0, or at most length - 2, as the table engine keeps them).
bool ValidNumberInput(const std::string &text, int32_t &length, int32_t &decimals);
bool ValidDecimals(int32_t length, int32_t decimals);
// The fields of the key expression, marked on the entries that stand in it.
void MarkKeyFields(const std::string &keyText, std::vector<StructureEntry> &entries);
// The key expression of the entries with the key mark ("" when none adds a part).
std::string StructureKeyExpression(const std::vector<StructureEntry> &entries);

// ---- applying the change

struct StructureRun {
  std::function<void(const std::string &line)> log;  // the memo
  void *owner = nullptr;
  std::string today;  // date text of the definition lines; "" = today
};
// The lines appended to the definition file (code page 437 for the aliases).
std::vector<std::string> StructureDefinitionLines(const std::vector<StructureEntry> &entries,
                                                  const std::string &today);
// Adds the objects of the new entries to form: a private page when needed, a field object,
// labels or a picture page each (fields numbered as in area).
void AddNewFieldObjects(FormDef &form, WorkArea *area, const std::vector<StructureEntry> &entries, bool applId);
// Runs the change of model's table. Every step's failure is pushed and ends the run; the error
// stack is shown at the end. 0 or the first error id.
int32_t ApplyStructureChange(StructureModel &model, StructureRun &run);
