// Definition files of an application base, read each time the base is opened: the
// application description <APP>.APP, the suggestion, profile and action lists
// (DEFINES.DEF, PROFILES.DEF, ACTIONS.DEF), the sort orders (SORTED.DEF) and the tree-view
// definitions (TREEVIEW.DEF). All are code page 437 text; the base folder is current. Captions
// and prompts are kept in the screen's code page (Windows-1252), everything else as read.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "support/HWpos.h"

constexpr int kAppTableLines = 256;  // D/F lines of an application description
constexpr int kAppSlots = 20;        // table buttons of the main screen
constexpr int kDefListSize = 256;    // entries of "MRV_DEF"
constexpr int kDefFileEntries = 64;  // entries one .DEF file gives
constexpr int kSortEntries = 128;    // lines of SORTED.DEF
constexpr int kTreeSections = 32;    // sections of TREEVIEW.DEF

struct AppDescription {
  std::string mainTable;      // at most 200 characters
  std::string picture;        // background picture of the main screen
  std::string prefix = "*";   // three-character application prefix
  int tableCount = 0;         // D/F lines read
  std::array<std::string, kAppTableLines> tables{};  // bare names, at most 8 characters
  std::array<uint8_t, kAppTableLines> tableSlots{};  // slot of each D/F line (0 = list only)
  int mainSlot = 0;
  std::array<bool, kAppSlots> grid{};  // grid[s - 1]: slot s has a button
};

// Reads <appId with extension APP> (looked up in the current, start and pool folders).
// Returns 0 or the error id of a failed open or field; a description without main table,
// prefix or tables sets missingParts to 56011101 (its text pushed as the extra text).
int32_t ReadAppDescription(const std::string &appId, AppDescription &d, int32_t &missingParts);

enum DefKind : uint16_t { dkSuggestion = 0, dkProfile = 1, dkAction = 2 };

struct DefEntry {
  uint16_t kind = 0;
  std::string name;     // bare table name (30)
  std::string caption;  // (200) screen code page
  std::string field1;   // suggestion type letter [+ link] / program file (120)
  std::string field2;   // prompt (screen code page) or program (120)
  std::string field3;   // condition template (120)
  bool used = false;
};

// "MRV_DEF": entry n of a file of kind k at index k * 64 + n.
struct DefList {
  std::array<DefEntry, kDefListSize> entries{};
  int count = 0;  // entries stored
};
// Reads one .DEF file; a missing file adds nothing. 0 (the error stack cleared), or the error
// of a file there that could not be opened or read to its end (pushed, 56020200 passed on).
int32_t ReadDefFile(const std::string &fileName, DefKind kind, DefList &list);
// One line of a .DEF file as the reader stores it (language as set).
DefEntry ParseDefLine(std::string_view line, DefKind kind);
// The map profile of a table: a profile whose caption holds "/Map".
const DefEntry *MapProfile(const DefList &list, std::string_view table);

struct SortEntry {
  std::string table;    // bare name as written (30)
  std::string caption;  // (80) screen code page
  std::string key;      // (200)
  std::string index;    // index file without extension (8)
  int32_t keyWidth = 0;
  bool unopened = false;  // its table was not open: an empty entry
};
struct SortList {
  std::vector<SortEntry> entries;  // entry j at [j - 1]
  std::vector<int> sortableAreas;  // work areas with a sort order
};
// Reads SORTED.DEF of the current folder (none: no entries). 0 or an error that makes the
// opening of the base fail (51010400, 51010500, 51010700).
int32_t ReadSortedDef(SortList &list, WindowHandle owner);

struct TreeSection {
  std::string recordTable;  // R: (12)
  std::string mainTable;    // M: (12)
  std::array<std::string, 4> levelTables{};  // T1..T4 (12)
  std::string index;        // I: (12)
  std::string indexKey;     // S: (255)
  std::array<std::string, 4> levelExprs{};   // L1..L4 (255)
  std::array<std::string, 4> recordExprs{};  // N1..N4 (100)
};
struct TreeViewDef {
  std::array<TreeSection, kTreeSections> sections{};
  int count = 0;
};
// A missing file gives no sections; 0, or the error of a file there that could not be opened or
// read to its end (pushed, 56040200 passed on).
int32_t ReadTreeViewDef(const std::string &fileName, TreeViewDef &def);

// ---- the main screen of an opened base, the part without a window

struct WorkArea;

// Gauge of the base's size: 23 thresholds in thousands of filled values.
constexpr int kGaugeSteps = 23;
// Number of leading thresholds below thousands (0..23).
int GaugePosition(int32_t thousands);
// Bar colour (0x00BBGGRR) for the records added since the last reorganisation.
int32_t GaugeColour(int32_t recordsAdded);

// Table buttons lie on a grid of 4 columns and 5 rows; slot s (1..20) row by row.
enum class ArrowKey { Left, Right, Up, Down };
// The slot an arrow key moves to from slot s; s itself when no other used slot qualifies.
int ArrowKeyTarget(int slot, const std::array<bool, kAppSlots> &grid, ArrowKey key);

// A table of the base as the main screen lists it.
struct BaseTable {
  std::string alias;  // in the user's language (32)
  int area = 0;       // work-area number
  int slot = 0;       // 0: no button
};
constexpr int kBaseTablesMax = 256;

// The colours and the font correction of the table buttons, kept per base.
struct BaseLook {
  int32_t panelColour = 0x90EE90;
  int32_t labelColour = 0;
  int32_t fontCorrection = 0;  // 0..20
};
constexpr int32_t kDefaultPanelColour = 9498256;
constexpr int32_t kFontCorrectionMax = 20;
BaseLook LoadBaseLook(const std::string &baseKey);
// Writes the three registry values and copies them to settings 161, 157 and 156.
void SaveBaseLook(const std::string &baseKey, const BaseLook &look);
// Up raises while below 20, down lowers while above 0.
int32_t StepFontCorrection(int32_t correction, bool up);
// "+n" for a positive correction, else "".
std::string FontCorrectionText(int32_t correction);

// What the actions of the main screen may do on the current table.
struct MainActions {
  bool append = false, search = false, sort = false, tree = false;
};
// The section of TREEVIEW.DEF whose main table is the area's table; -1 when none.
int TreeSectionOfTable(const TreeViewDef &def, const WorkArea *area);
MainActions ActionsForTable(const WorkArea *area, const SortList &sorts, const TreeViewDef &tree);
// A table has a sort order while its second index is open.
bool HasSortOrder(const WorkArea *area);

// Everything the main screen loads from the base, apart from its picture and controls.
struct MainScreenData {
  AppDescription app;
  std::vector<BaseTable> tables;  // table i at [i - 1], work-area order
  int mainIndex = 0;              // 1-based; 0 when the main table is not open
  std::string picturePath;        // found background picture, '' when the .APP names none
  DefList defs;
  SortList sorts;
  TreeViewDef tree;
  bool globalSearch = false;  // ~GINDEX.DBF larger than 129 bytes
  int64_t dataSize = 0;       // record count x record length over the open areas
  int32_t error = 0;          // the first failure of the load
};
// Table and slot part of the load: the .APP file, the picture's place, the tables from the
// work areas and the definition files. 0 or the error id; the errors are on the stack.
int32_t LoadMainScreenData(const std::string &appId, MainScreenData &d, WindowHandle owner);
// Where the background picture is: the name itself, in the start folder, in the working
// folder; '' when none of them holds it.
std::string FindBackgroundPicture(const std::string &name);
bool GlobalSearchAvailable();
int64_t OpenDataSize();
// The table (1-based index) with slot s; 0 when none.
int TableOfSlot(const MainScreenData &d, int slot);

// Records added by an append: the counter of the opened base grows by the difference.
void CountAppendedRecords(int32_t before, int32_t after);

// The base-close work of every close of the main screen: RECORDSADDED and the window size
// under the screen height, the look of the buttons, the base's work areas, symbols and
// state. screenHeight names the size keys (the width key too). The tables the base's
// programs opened and left open close with it: those not in tablesBefore.
void CloseOpenedBase(const BaseLook &look, int screenHeight, int width, int height,
                     const std::vector<std::string> &tablesBefore);

// ---- global search over ~GINDEX
struct GlobalItem {
  std::string text;   // Windows-1252, as the list shows it
  std::string table;  // table file name
  int32_t record = 0;
};
// Reads ~GINDEX: 0, or the error id when the table cannot be opened (nothing listed).
int32_t ReadGlobalIndex(std::vector<GlobalItem> &items, WindowHandle owner);
// Opens the item's record in the data-entry form and writes it back when saved. A table
// opened for it is closed again.
int32_t EditGlobalItem(const GlobalItem &item, WindowHandle owner, int left, int top);
