// Table structure: CREATE, MODIFY STRUCTURE and EDIT STRUCTURE, the field-list editor and
// the safe replacement of a rebuilt table file with a numbered backup of the old one.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/HDDEF.h"

// One line of the field list.
struct FieldItem {
  std::string name;
  uint8_t type = ftChar;  // 0 C, 1 N, 2 D, 3 L, 4 M
  int32_t length = 0;
  int32_t decimals = 0;
};
constexpr int kMaxFieldItems = 245;

// By internal type 0..4.
constexpr int32_t kFieldDefaultLength[5] = {60, 10, 8, 1, 10};
constexpr int32_t kFieldMaxLength[5] = {250, 20, 8, 1, 10};

// CreateNewTable's result r was a field list left without a change: that of the table there
// by any way, that of a new one unsaved (Cancel, Esc, its frame's close). Nothing was to be
// done, which is no failure: the error stack is cleared. A new one closed with OK and nothing
// saved is a failure all the same: no table was made.
bool CreateLeftAsItWas(int32_t r);
int32_t CreateNewTable(WorkArea *&area, const std::string &fileName, void *&owner, bool noEditor);
int32_t ModifyStructure(WorkArea *&area, std::string fileName, bool newTable, const std::string &extraLine,
                        void *owner, int itemCount, const std::vector<FieldItem> *items, bool noEditor);
int32_t EditStructure(WorkArea *&area, void *&owner);
// Builds the table of area with the fields of items into newFile (a table name of its own in
// the same file system), every record copied (deleted ones too, memo block numbers as they
// are); a memo field gets newFile's memo file. Afterwards the table is closed. On failure
// newFile is gone and the table is open again as it was. 0, or the pushed id.
int32_t RebuildTableInto(WorkArea *&area, const std::vector<FieldItem> &items, const std::string &newFile,
                         void *owner);
// Moves an existing file to the first free name <name>.<prefix><n>, n = 1..99. When all
// 99 exist the file keeps its name and the result is success.
int32_t RenameToFreeBackup(const std::string &fileName, size_t maxLength, const std::string &prefix);
// What EditFieldList gives when the editor was closed with OK and no change, and when it
// was left otherwise (Cancel, Esc, its frame's close): nothing changes.
constexpr int32_t kFieldListUnchanged = 29011205;
constexpr int32_t kFieldListCancelled = 29010205;
// What CreateNewTable gives when the field list of a new table, or of the table there, failed.
constexpr int32_t kNewTableListFailed = 29040400;
constexpr int32_t kTableThereListFailed = 29040700;
int32_t EditFieldList(std::vector<FieldItem> &items, int &count, bool withLengths, void *owner,
                      const std::string &extraLine, const std::string &title);

// Field-list helpers.
void CheckFieldItem(FieldItem &item, bool withLengths);
std::string FieldItemLine(const FieldItem &item, bool withLengths);
void FieldsToItems(const WorkArea *area, std::vector<FieldItem> &items);
void ItemsToFields(WorkArea *area, const std::vector<FieldItem> &items, int count);
void RenameClashingFields(WorkArea *area);

// The text editor as the field list sees it: shows text modally with the prompt message
// and title; returns false when cancelled, sets changed when the text was edited. The
// default answers as a user who cancels.
using FieldListEditorFn = bool (*)(void *owner, const std::string &title, int32_t promptMsg, std::string &text,
                                   bool &changed);
extern FieldListEditorFn FieldListEditorHook;

// Copies all records of the table file sourceName into the open table target, fields
// matched by name (set by the command layer; the default reports that no append routine
// is linked in).
extern int32_t (*StructureAppendHook)(WorkArea *target, const std::string &sourceName, void *owner);

// ---- rebuilding a table file safely

// The folder part of a file name with its trailing separator ("" when none), and the
// name without its extension.
std::string FolderOf(const std::string &fileName);
std::string WithoutExtension(const std::string &fileName);

// Places where a rebuild can be made to fail in tests; the hook returns true to fail
// there. The default never fails.
enum RewritePoint : int {
  rpRecordsCopied = 1,   // the new file is complete, nothing renamed yet
  rpBackupMade = 2,      // the old file also has its backup name
  rpReplaced = 3,        // the new file holds the table's name (a failure there is no failure: a kill point)
  rpAppendWrite = 4,     // an append is about to write its records
};
extern bool (*RewriteFaultHook)(int point);

// The first n in 1..99 for which <name without extension>.<prefix><n> does not exist;
// false when all are taken. With maxLength, each name is cut to it before it is looked at.
bool FreeBackupName(const std::string &fileName, const std::string &prefix, std::string &backupName,
                    size_t maxLength = 0);
// Flushes a file's data to the disk (0, or the I/O error).
int32_t SyncFileToDisk(const std::string &fileName);
// Puts the rebuilt file newFile in place of tableFile, the old file keeping backupName.
// The table's name always holds a whole table: the old one keeps its name until the
// rename that replaces it. That rename is the point of no return: 0 once it is made (a folder
// sync failing after it changes nothing of that), else the I/O error of the step that failed,
// with tableFile as it was and no backupName made.
int32_t ReplaceTableFile(const std::string &tableFile, const std::string &newFile, const std::string &backupName);
// An index file open on a table whose records are about to be renumbered or reshaped.
struct IndexToRebuild {
  std::string fileName;
  std::string keyText;
  int32_t keyLength = 0;
  bool second = false;
};
std::vector<IndexToRebuild> IndexesToRebuild(const WorkArea *area);
// Builds each index file again on the reopened table and opens it in its place. One that is not
// built again is marked unfinished (or removed), so no open takes its old record numbers;
// staleLeft tells that one could be neither.
int32_t RebuildIndexFiles(WorkArea *area, const std::vector<IndexToRebuild> &indexes, void *owner,
                          bool *staleLeft = nullptr);
// Marks each index file unfinished (or removes it) when its table's records were renumbered
// without it; true when one could be neither (29070202 pushed for it).
bool SetStaleIndexesAside(const std::vector<IndexToRebuild> &indexes);

// Writes the record count that the file size gives into the header, and flushes it.
int32_t StoreHeaderRecordCount(const std::string &tableFile);
