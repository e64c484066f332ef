// Definition files of an application base, read each time the base is opened: the
// application description <APP>.APP, the suggestion, profile and action lists
// (DEFINES.DEF, PROFILES.DEF, ACTIONS.DEF), the sort orders (SORTED.DEF) and the tree-view
// definitions (TREEVIEW.DEF). All are code page 437 text; the base folder is current.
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
  std::array<uint8_t, kAppTableLines> slots{};       // slot of each D/F line (0 = list only)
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
  std::string caption;  // (200)
  std::string field1;   // suggestion type letter [+ link] / program file (120)
  std::string field2;   // prompt or program (120)
  std::string field3;   // condition template (120)
  bool used = false;
};

// "MRV_DEF": entry n of a file of kind k at index k * 64 + n.
struct DefList {
  std::array<DefEntry, kDefListSize> entries{};
  int count = 0;  // entries stored
};
// Reads one .DEF file; a file that cannot be opened adds nothing. Clears the error stack.
void ReadDefFile(const std::string &fileName, DefKind kind, DefList &list);
// One line of a .DEF file as the reader stores it (language as set).
DefEntry ParseDefLine(std::string_view line, DefKind kind);
// The map profile of a table: a profile whose caption holds "/Map".
const DefEntry *MapProfile(const DefList &list, std::string_view table);

struct SortEntry {
  std::string table;    // bare name as written (30)
  std::string caption;  // (80)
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
void ReadTreeViewDef(const std::string &fileName, TreeViewDef &def);
