// The browse window's core: the columns and rows of a work area's records in scope, the text
// of each cell and the actions on a row. The window (commands/win) only draws what this holds;
// rows are kept as record numbers and their texts are made when a row is shown.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/HDDEF.h"
#include "engine/NPScan.h"
#include "support/HWpos.h"

constexpr int kBrowseMaxItems = 245;
constexpr int kBrowseAutoWidthRows = 10;

enum BrowseAction : int {
  kBrowseForm = 0, kBrowseToggleDown = 1, kBrowseLinked = 2, kBrowseCopy = 3, kBrowseClearLink = 4,
  kBrowseEditValue = 5, kBrowseToggle = 6, kBrowseToggleDeleted = 7,
};

struct BrowseColumn {
  std::string text;     // item or field name as compiled
  std::string heading;
  int field = 0;        // field shown directly, 0: an expression
  int width = 0;        // pixels; 0 until the widths are settled
  bool fixedWidth = false;
  std::unique_ptr<NExType> expr;
  NExType *shown = nullptr;  // a POINT field's SHOW expression of the table definition, not owned
};

struct BrowseOptions {
  bool inPlace = false;
  uint8_t selectionMode = 0;  // 0 browse, 1 pick a record, 2 form editor display-only
  std::string title;
  std::vector<std::string> items;    // empty: every field
  std::vector<std::string> headers;  // optional headings per item
  NExType *forExpr = nullptr;
  int scopeMode = 0;
  int32_t scopeRecord = 0;
  int gridWidth = 800;               // client width the widest column is measured against
};

struct BrowseSession {
  WorkArea *area = nullptr;
  WindowHandle owner = nullptr;
  BrowseOptions opt;
  std::vector<uint8_t> buffer;
  std::vector<BrowseColumn> columns;  // column 0: the record number
  std::vector<int32_t> rows;          // record number of each data row (grid row i + 1)
  NExType *display = nullptr;         // the table's KEY expression, shown in the caption
  // The table definition's expressions the browse bound to its buffer, with their former binding.
  struct Binding {
    NExType *expr;
    WorkArea *area;
    uint8_t *buffer;
  };
  std::vector<Binding> bindings;
  int32_t pickedRecord = 0;
  bool closeWithOk = false;
  int rowHeight = 0;

  BrowseSession() = default;
  BrowseSession(const BrowseSession &) = delete;
  BrowseSession &operator=(const BrowseSession &) = delete;
  ~BrowseSession();

  // "alias : n/count" for the row (0-based data row), then " : " and the table's display
  // expression for its record when the table has one; or the title when one was given.
  std::string Caption(int row);
};

// Builds the columns and the list of rows in scope; 0 or an error id of unit 38.
int32_t PrepareBrowse(BrowseSession &s, WorkArea *area, WindowHandle owner, const BrowseOptions &opt);
// Texts of data row row (0-based), one per column; a cell whose expression fails is empty.
int32_t FillBrowseRow(BrowseSession &s, int row, std::vector<std::string> &cells);

struct BrowseActionResult {
  bool moveDown = false;
  bool close = false;
  bool changed = false;
};
// Acts on the record of data row row: field is the column's field (0: none).
int32_t BrowseRowAction(BrowseSession &s, int row, int action, int field, const std::string &startText,
                        BrowseActionResult &result);

// Where the browse is placed and how wide its columns were when it last closed.
struct BrowseMemory {
  WorkArea *area = nullptr;
  int left = -1, top = 0, width = 0, height = 0;
  std::string fileName;
  std::vector<int> widths;
};
extern BrowseMemory LastBrowse;

// Shows the session modally; the window module sets it. 0 or an error id.
using BrowseWindowFn = int32_t (*)(BrowseSession &s);
extern BrowseWindowFn BrowseWindowHook;
// The data-entry form on a record buffer (saved: 1 saved, 0 cancelled); the forms module sets
// it. nullptr: "not available".
using BrowseFormFn = int32_t (*)(WorkArea *area, uint8_t *buffer, WindowHandle owner, int32_t record,
                                 bool displayOnly, int32_t &saved);
extern BrowseFormFn BrowseFormHook;
// The record selection for a linked column, the typed character as start text: the chosen
// record, 0 for none. The forms module sets it; nullptr: nothing is chosen.
using BrowseSelectFn = int32_t (*)(WorkArea *area, int field, const std::string &startText, WindowHandle owner);
extern BrowseSelectFn BrowseSelectHook;

// Opens the browse of area's records: 0 (also when no record is in scope), or an error id.
// In selection mode 1 record receives the picked record number.
int32_t BrowseRecords(WorkArea *area, WindowHandle owner, int32_t &record, const BrowseOptions &opt);

// True for the values of a logical field that mean true.
bool LogicalTextIsTrue(const std::string &text);

// BRW of the program language: the current table with the run's field list as columns and its
// filter; a second operand receives the picked record number.
struct ProgramRun;
struct ProgramStatement;
void RunBrowseStatement(ProgramRun &run, ProgramStatement &st);
