// Shared types of the table engine: the table of work areas, an open table and its fields.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "support/HSuh58.h"

struct IndexHandle;  // index files
struct NExType;      // compiled expressions

constexpr int kWorkAreaSlots = 250;
constexpr int kMaxTableFields = 245;
constexpr int32_t kMaxTableRecords = 2000000000;

// Internal field types; 5..8 come only from a table-definition file.
enum FieldType : uint8_t {
  ftChar = 0,
  ftNumeric = 1,
  ftDate = 2,
  ftLogical = 3,
  ftMemo = 4,
  ftText = 5,
  ftGraphic = 6,
  ftRelate = 7,
  ftPoint = 8,
};

// Letter of each internal type as it is stored in a descriptor.
constexpr char FieldTypeLetters[9] = {'C', 'N', 'D', 'L', 'M', 'C', 'C', 'N', 'N'};

// One field of an open table.
struct FieldDesc {
  std::string name;                 // string[11], as the file stores it
  std::array<std::string, 3> alias; // string[32]: German, English, Spanish
  uint8_t type = ftChar;
  uint8_t length = 0;
  uint8_t decimals = 0;             // numeric fields only
  uint16_t offset = 0;              // 1-based place in the record buffer; the mark is place 1
  uint8_t linkedArea = 0;           // RELATE/POINT
  std::string memoFile;             // string[80]
  uint8_t memoFlag = 0;
  uint16_t chooseExpr = 0;          // PRJ entries, 0 = none
  uint16_t showExpr = 0;
  uint8_t reindexFlag = 0;
  uint16_t filterExpr = 0;
  uint8_t listed = 0;
  uint8_t formStandard = 0;         // the form shows the field in its standard part
  uint8_t formShown = 0;            // the form shows the field: 1 editable, 2 read-only
  std::array<uint8_t, 3> recentBoxes{};  // the selection's recent-list boxes while the table is open
};

// A definition-file line that only a rewrite of the file needs (field 0: a line of the table).
struct KeptDefinitionLine {
  uint16_t field = 0;
  std::string text;
};

// One open table. A closed area has all members at their zero values.
struct WorkArea {
  int32_t recordCount = 0;
  int32_t recordLength = 0;
  uint16_t fieldCount = 0;
  std::vector<FieldDesc> fields;    // fieldCount entries; field n is fields[n - 1]
  uint16_t headerLength = 0;
  int32_t headerDate = 0;           // day number
  std::string fileName;             // upper-case full path of the .DBF
  std::string diskName;             // the same path as spelled on disk, for listings
  int tableFile = -1;               // descriptor of the open .DBF, -1 = none
  uint8_t fileMode = 0;             // 0 read-only, 2 read-write
  uint8_t baseArea = 0;
  int32_t currentRecord = 0;
  int32_t cacheStart = 0;
  int32_t cacheSize = 0;            // 0 = no cache
  std::unique_ptr<RecordList> cacheList;  // the window's records, "CA" + running number
  uint8_t cacheChanged = 0;
  uint8_t structureChanged = 0;
  uint8_t recordsWritten = 0;
  // Record writes since the table opened: an index that took every one of them may call
  // itself whole when it closes.
  uint64_t recordWrites = 0;
  std::vector<uint8_t> buffer1;     // record-length bytes each, for callers
  std::vector<uint8_t> buffer2;
  IndexHandle *masterIndex = nullptr;
  NExType *masterKey = nullptr;
  IndexHandle *secondIndex = nullptr;
  NExType *secondKey = nullptr;
  int32_t pendingFind = 0;
  uint16_t newRecExpr = 0;
  uint8_t keyIndexState = 0;        // 1 valid key index, 255 none
  std::array<std::string, 3> tableAlias;  // string[40]
  std::string formFile;
  std::string formLine;             // the SETFORM value as the definition file has it
  // A table made anew in a folder of its own before it takes its name: its definition file and
  // the memo files made with it lie there; everything else is found beside its name.
  std::string stagedFolder;
  std::string iniLines;
  std::string applCode;             // string[3]
  uint16_t keyExpr = 0;
  uint8_t keyNumber = 0;
  uint8_t foundElsewhere = 0;
  uint8_t carryOnFlag = 0;
  uint8_t shortListOff = 0;
  uint8_t appendOff = 0;
  uint8_t appendInProgress = 0;     // a data-entry form appends a record to this table
  std::vector<KeptDefinitionLine> keptLines;  // NEWREC, ADDALIAS, CLAUSE, DOMAIN, AUTOTEST

  bool HasTableFile() const { return tableFile >= 0; }
  const FieldDesc &Field(int n) const { return fields[static_cast<size_t>(n - 1)]; }
  FieldDesc &Field(int n) { return fields[static_cast<size_t>(n - 1)]; }
};

// Slots 1..250 (index 0 unused); nullptr = free.
extern std::array<WorkArea *, kWorkAreaSlots + 1> WorkAreaTable;

// Numbered setting 30: 1 shows deleted records.
extern uint8_t ShowDel;
