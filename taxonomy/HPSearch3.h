// The search side of a table's search window without the window: the six search modes and
// the condition text each makes, the count, the history of typed conditions kept by the
// base's program "CONDIT.PRF", and the search-expression builder's rows and text.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "taxonomy/HPMain4.h"

struct WorkArea;
struct NExType;

enum SearchModeKind : int {
  smQueryMask = 1,
  smCondition = 2,
  smFullText = 3,
  smAllRecords = 4,
  smSuggestion = 5,
  smRecordRange = 6,
};

// Texts are as the window shows them (Windows-1252); the build converts to the table's code page.
struct SearchInputs {
  int mode = smQueryMask;
  int rangeMode = 0;              // 0 none, 1 first n, 2 last n, 3 a run
  std::string memo;               // condition (mode 2)
  std::string words;              // full-text words (mode 3)
  int textMode = 1;               // 1 text fields, 2 text fields and memos, 3 memos
  bool caseSensitive = false;
  const DefEntry *suggestion = nullptr;  // the chosen suggestion line (mode 5)
  std::array<std::string, 4> range{"25", "25", "1", "1"};  // EdR1, EdR2, EdR3v, EdR3b
  int compareMode = 0;            // of the query mask (setting 79)
};

// Search is possible with these inputs (the search half of the window's state update).
bool SearchReady(const SearchInputs &in);

// A range edit (tag 1..4) left: the parsed number as text, or its default when the text is
// no number above 0 (valid false then).
std::string NormaliseRangeEdit(int tag, const std::string &text, bool &valid);

// Typed words and "C" answers become one string literal each; one whose quotes change more
// often than this (pieces of LiteralPieceCount) is refused with 58010501 and its length:
// the condition would pass the 256 tokens an expression has.
constexpr int kLiteralPiecesMax = 100;
// The condition text of a mode without compiling it. False: abandoned (the reason is on the
// error stack or was shown). An empty text means every record counts.
bool BuildSearchConditionText(WorkArea *area, const SearchInputs &in, void *owner, std::string &text);
// The text compiled against area into expr (owner: the window). expr is freed first; on
// false it stays freed.
bool BuildSearchCondition(WorkArea *area, const SearchInputs &in, void *owner, NExType *&expr,
                          std::string *text = nullptr);

// COUNT over area with expr (all records when none) into the symbol MRVCOUNT. 0 or the
// error id; hits is 0 then.
int32_t CountSearchHits(WorkArea *area, NExType *expr, void *owner, int32_t &hits);
// The hit label after a count: "1 <740>" or "<n> <165>", then " (<record count>)".
std::string HitLabel(int32_t hits, int32_t recordCount);
// The label before the first count: "(<record count> <165>)".
std::string RecordCountLabel(int32_t recordCount);

// The suggestion lines of a table, in list order: entry numbers into list (at most 64).
std::vector<int> DefinitionLines(const DefList &list, DefKind kind, const std::string &table);
// The first base area 1..250 whose bare table name is name; nullptr when none.
WorkArea *FindBaseArea(const std::string &name);

// ---- history of conditions: CONDIT.PRF with MRVCOND.DBF
constexpr size_t kHistoryTextMax = 245;
bool HistoryAvailable();
// A condition chosen in CONDIT.PRF, or false (the error stack was shown when something failed).
bool TakeConditionFromHistory(WorkArea *area, void *owner, std::string &memo);
// Hands memo to CONDIT.PRF; false when not stored (too long, or failed and shown).
bool StoreConditionInHistory(WorkArea *area, void *owner, const std::string &memo);

// ---- search-expression builder
constexpr int kHelpRowsMax = 8;
constexpr size_t kHelpResultMax = 255;

struct SearchHelpRow {
  std::string open, close;  // "", "(", "((" / "", ")", "))"
  int field = 1;            // field number of the work area
  int relation = 1;         // entry 1..7 of the relation names
  std::string value;
  std::string connective = "AND";  // before this row (rows 2..8)
};

// Relation entries offered for a field's internal type.
std::vector<int> RelationsForType(uint8_t type);
// Relation name entry (1..7) in language 0..2.
std::string RelationName(int language, int entry);
// The field combo's line of a field.
std::string FieldChoiceText(const WorkArea *area, int field, int language);
// A bracket edit left: the text kept ("" when not allowed).
std::string CheckBracket(const std::string &text, bool open);
// The value edit left: the value kept ("" when refused).
std::string CheckRowValue(const WorkArea *area, const SearchHelpRow &row);
// The preview text of the rows; connectives stand only between rows that contribute.
std::string BuildSearchHelpText(const WorkArea *area, const std::vector<SearchHelpRow> &rows);
