// Record input/output: single records by number, the record cache and record-number scopes.
#pragma once
#include <cstdint>
#include <string>

#include "engine/HDDEF.h"

// Numbered setting 88: 1 builds no record cache.
extern uint8_t NoCacheMemory;

constexpr int32_t kCacheBudget = 60397920;       // bytes of one window
constexpr int64_t kLargestList = 64LL << 20;
constexpr int32_t kCacheMaxRecords = 65520;
constexpr int32_t kCacheMinRecords = 15;
constexpr int32_t kCacheLead = 10;
constexpr int32_t kAppendBufferBudget = 2096640;

// Scope modes: record-number conditions on r against the scope record s.
enum ScopeMode : int {
  smEqual = 1,      // r = s
  smAfter = 2,      // r > s
  smBefore = 3,     // r < s
  smFrom = 4,       // any r, starting at s
  smUpTo = 5,       // r <= s
  smFromOn = 6,     // r >= s
  smNotEqual = 7,   // r <> s
};

// Index and key services, reached through hooks until the index files are linked in.
// Every routine returns an error id; the defaults report that no index routines exist.
struct IndexServices {
  int32_t (*first)(IndexHandle *ix, int32_t &rec);
  int32_t (*next)(IndexHandle *ix, int32_t &rec);   // rec 0 gives the first entry
  int32_t (*prev)(IndexHandle *ix, int32_t &rec);
  int32_t (*find)(IndexHandle *ix, const std::string &key, int32_t tieRecord, int32_t &rec);
  int32_t (*insert)(IndexHandle *ix, const std::string &key, int32_t rec);
  int32_t (*replace)(IndexHandle *ix, const std::string &oldKey, const std::string &newKey, int32_t rec);
  int32_t (*pages)(IndexHandle *ix);
  int32_t (*close)(IndexHandle *ix, bool keepFile);  // header rewritten, or the file deleted
  void (*free)(IndexHandle *ix);
  std::string (*fileName)(IndexHandle *ix);
  // Key text of a compiled key expression on a record buffer.
  int32_t (*keyText)(WorkArea *area, NExType *expr, const uint8_t *record, std::string &key);
  // Marks an index that missed a record write, so its close keeps it for a rebuild.
  void (*failed)(IndexHandle *ix);
  // The index took the table's record write number write (counted by the work area).
  void (*wrote)(IndexHandle *ix, uint64_t write);
};
extern IndexServices IndexHooks;

int32_t ReadRecord(WorkArea *area, int32_t n, uint8_t *buffer);
int32_t WriteRecord(WorkArea *area, int32_t n, const uint8_t *buffer);
// WriteRecord, and a record the cache holds goes to the file too: what a user saved is on
// disk at once, whatever stops the program before the table closes.
int32_t WriteRecordThrough(WorkArea *area, int32_t n, const uint8_t *buffer);
int32_t FirstRecNo(WorkArea *area, IndexHandle *index, int32_t &r);
int32_t NextRecNo(WorkArea *area, IndexHandle *index, int32_t &r);
int32_t PrevRecNo(WorkArea *area, IndexHandle *index, int32_t &r);
int32_t ScopeFirstRecNo(WorkArea *area, uint8_t *buffer, IndexHandle *index, int32_t &r, int mode,
                        int32_t s, NExType *keyExpr);
int32_t ScopeNextRecNo(WorkArea *area, IndexHandle *index, int direction, int32_t &r, int mode, int32_t s);
bool ScopeHolds(int mode, int32_t r, int32_t s);

int32_t SetupRecordCache(WorkArea *area, int32_t wanted, int32_t percent, int mode);
int32_t FlushRecordCache(WorkArea *area);
int32_t DropRecordCache(WorkArea *area);
// Before a job closes a table the person still works with (to pack it, change its structure,
// open another table in its area): the records its cache holds that the file has not got yet
// (deletion marks among them) are written. A close drops what it could not write with the area,
// and the job's own failure would not say so. 0, or the error (pushed) with the area and its
// cache as they were, for a later close to write or tell.
int32_t WriteCacheBeforeClose(WorkArea *area);
int32_t FlushAllRecordCaches();
int32_t RebuildRecordCaches();
void RecordCacheLimits(const WorkArea *area, int32_t &bytes, int32_t &records);
uint8_t WorkAreaFileMode(const WorkArea *area);
int32_t CloseAreaIndex(WorkArea *area, IndexHandle *&index, NExType *&keyExpr, bool keepFile, bool clearPending);
int32_t CloseAllIndexes();

// Table file access: opened through the file layer (folder search, file-name rule, names
// found whatever their case), then read and written by position on the descriptor the area
// keeps. Each sets LastIOResult.
int32_t TableFileOpen(std::string &name, bool search, uint8_t mode, int &fd);
int32_t TableFileCreate(const std::string &name, int &fd);
bool TableFileRead(int fd, int64_t offset, void *buf, size_t len);
bool TableFileWrite(int fd, int64_t offset, const void *buf, size_t len);
int64_t TableFileSize(int fd);
void TableFileClose(int &fd);
// Whether the open table file was written (or its file replaced or given another time) after
// the file named was (another program may have changed it since); false when either time
// cannot be read.
bool TableWrittenAfter(int fd, const std::string &name);
// The file named takes the time of the open table file's last change.
void TakeTableFileTime(int fd, const std::string &name);
