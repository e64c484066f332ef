// Work areas and table files: open, create and close .DBF tables, find areas and fields.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/HDDEF.h"

// OpenTable flags.
enum : int {
  otCheckKeyIndex = 1,
  otRebuildKeyIndex = 2,
  otCacheFirst = 4,
  otFormAliases = 8,
  otBase = 16,
  otReadOnly = 32,
  otNoSearch = 64,
  otLinkTarget = 128,
};

// Numbered settings of this module.
extern uint8_t AdmitLocalPrj;   // 130
extern uint8_t CheckConflicts;  // 140

// Compiled expressions made by table-definition files; fields and areas refer to them by
// 1-based number. An entry cleared keeps its place.
struct PrjEntry {
  NExType *expr = nullptr;
  uint8_t area = 0;
  uint8_t kind = 0;
};
constexpr size_t kPrjCapacity = 1024;
extern std::vector<PrjEntry> PrjList;
extern bool PrjListExists;
void EmptyPrjList();

// Field aliases of ADDALIAS lines.
struct AddAliasEntry {
  uint8_t area = 0;
  std::string alias;  // at most 12 characters
  uint8_t field = 0;
};
constexpr size_t kAddAliasCapacity = 256;
extern std::vector<AddAliasEntry> AddAliasList;

// Upward calls and neighbours that are reached through hooks; the defaults never block.
extern bool (*GlobalSymbolExistsHook)(const std::string &name);
extern int32_t (*ReleaseOwnerSymbolsHook)(int owner);      // all symbols of a work area
extern void (*ReleaseChainedFieldSymbolsHook)(WorkArea *area);
extern int32_t (*ReadTableDefinitionHook)(WorkArea *area, int flags, void *owner);
extern int32_t (*LoadFormAliasesHook)(WorkArea *area, void *owner);
// The hook's answer for a form file that is there and cannot be read (a failing disk, no
// rights): the table is not opened, since what is then saved from it would lose the form's names.
// error ids: 31017802
constexpr int32_t kFormFileUnreadable = 31017802;
extern int32_t (*LoadErrorNamesHook)(const std::string &fileName);  // default: the error-name loader
extern void (*FreeExprHook)(NExType *expr);

// Work-area table. InitWorkAreaTable is start check 6; it also gives the expression
// language its field information (FLDPOS, FLDLEN, FIELD, FLDINF).
int32_t InitWorkAreaTable();
void InstallFieldInfoHooks();
int32_t AllocWorkArea(WorkArea *&area, int wanted);
void FindWorkAreaSlot(const WorkArea *area, int &slot, int &freeSlot);
bool IsOpenWorkArea(const WorkArea *area);
int WorkAreaNumber(const WorkArea *area);
int WorkAreaOfFile(const std::string &fullName, bool alsoPool);
WorkArea *WorkAreaByFileName(const std::string &fileName);
int WorkAreaOfTableName(const std::string &tableName);
bool TableNameInUse(const std::string &fileName);

// Fields and aliases.
// Field names match case-blind (other programs write them in lower case); they are shown as stored.
bool SameFieldName(std::string_view a, std::string_view b);
int FieldNumber(const WorkArea *area, const std::string &fieldName);
std::string TableAlias(const WorkArea *area);
std::string FieldAlias(const WorkArea *area, int field);
bool RecordVisible(uint8_t deletionMark);
bool IsRecordDeleted(const WorkArea *area, const uint8_t *buffer);
int FieldOffsetByName(const WorkArea *area, const std::string &name);
int FieldLengthByName(const WorkArea *area, const std::string &name);
std::string FieldNameByNumber(const WorkArea *area, int n);
std::string FieldInfoText(const WorkArea *area, int n);

// Table files.
void ExpandTablePath(std::string &name);
int32_t NormalizeTableName(std::string &name, size_t maxLength = 255);
// The same for a table about to be written: a name its opener refuses (longer than 8.3) is
// refused before anything is written, with the opener's reason.
int32_t NormalizeNewTableName(std::string &name);
int32_t OpenTable(std::string name, WorkArea *&area, bool base, bool search, void *owner, int flags,
                  uint8_t mode);
int32_t OpenTableByFlags(const std::string &name, WorkArea *&area, int flags, void *owner);
int32_t CloseTableFile(WorkArea *area, bool skipHeader);
int32_t CloseWorkArea(WorkArea *&area, bool updateHeader);
int32_t CloseBaseWorkAreas(WorkArea *&area);
int32_t CloseAllWorkAreas(WorkArea *&area);
int32_t CreateTableFile(WorkArea *area, const std::string &fileName, void *owner, bool reopen);
void ReleaseAreaExpressions(WorkArea *area);

// Start check 8 and the exit: the PRJ list and the shared header and descriptor buffers.
int32_t AllocTableBuffers();
void FreeTableBuffers();

// Bare table name: no folder, no extension, upper case.
std::string BareTableName(const std::string &fileName);
// The table's full path as listings show it: spelled as on disk (the upper-case name the
// areas compare is no path on a file system where case matters).
std::string ShownFileName(const WorkArea *area);
// The full path of an existing file as spelled on disk, for texts a person reads; the name
// itself when it is not found.
std::string DiskSpelling(const std::string &name);
