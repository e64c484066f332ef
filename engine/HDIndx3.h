// Index files: a chain of sorted 16 KB pages behind a 1,317-byte header. The page headers
// are kept in memory (with the chain order), whole pages pass through a small cache.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/os/osmem.h"
#include "support/HSfil2.h"

constexpr uint32_t kIndexFinished = 0x001A0403u;
constexpr uint32_t kIndexUnfinished = 0x001A0FFFu;
constexpr int kIndexHeaderSize = 1317;
constexpr int kIndexPageSize = 16384;
constexpr int kIndexPageHeaderSize = 527;
constexpr int kIndexMaxKeyLength = 250;
constexpr int kIndexMaxPages = 65535;

// Numbered settings read by the index files.
extern int32_t BufferSizeMB;  // 64: bulk-build budget
extern int32_t PageOpenKB;    // 75: page cache of an ordinary open

struct IndexHeader {
  uint32_t signature = 0;
  std::string keyExpr;    // at most 1,023 characters
  std::string fileName;   // string[255]
  std::string tableName;  // string[15]
  int32_t keyLength = 0;
  int32_t recordCount = -1;
  int32_t creationDate = -1;
  int32_t collation = 1;
  uint8_t keyType = 0;    // 0 text, 1 real, 2 integer
  // kNumericKeyLayout in files whose number keys sort in the present order; older files
  // have 0 there and their number keys cannot be trusted.
  uint8_t keyLayout = 0;
};
constexpr uint8_t kNumericKeyLayout = 'N';

void EncodeIndexHeader(const IndexHeader &h, uint8_t *out);  // kIndexHeaderSize bytes
void DecodeIndexHeader(const uint8_t *in, IndexHeader &h);

// Header of one page as kept in memory.
struct IndexPageInfo {
  std::string firstKey;  // padded to the key length
  std::string lastKey;
  int32_t lastRecord = 0;
  // The first eight bytes of lastKey as sort weights, most significant first: the search for
  // a key's page compares these and reads lastKey only where they are equal.
  uint64_t lastPrefix = 0;
  uint32_t number = 0, prev = 0, next = 0;
  uint16_t count = 0;
  // Every 16th entry (key and record number) of the page as last read or written, so that a
  // seek on a page outside the cache reads only the entries between two of them.
  std::string fences;
  bool fencesValid = false;
};

struct IndexCacheSlot {
  std::unique_ptr<uint8_t[]> data;  // kIndexPageSize bytes
  uint32_t page = 0;                // 0 = free
  uint32_t uses = 0;
  bool changed = false;
};

// The keys a bulk build collects: entries of key length + 4 bytes in one block, in huge pages
// where the system has them (its first touch is most of the cost of collecting a key).
struct IndexCollection {
  std::unique_ptr<void, OsLargeBlockFree> block;
  size_t size = 0, capacity = 0;
  uint8_t *data() const { return static_cast<uint8_t *>(block.get()); }
  bool empty() const { return size == 0; }
  void clear() { size = 0; }
  void release() {
    block.reset();
    size = capacity = 0;
  }
  // False when the block cannot be had; the collection is then empty.
  bool reserve(size_t bytes) {
    release();
    block = OsAllocLarge(bytes);
    if (!block) return false;
    capacity = bytes;
    return true;
  }
};

struct WorkArea;

struct IndexHandle {
  IndexHeader header;
  BinFile file;
  bool fileOpen = false;
  uint16_t entriesPerPage = 0;
  uint32_t pageCount = 0;
  int32_t entrySize = 0;
  int32_t cursor = 0;
  uint32_t currentPage = 0;          // 0 = none loaded
  int32_t currentSlot = -1;
  std::vector<IndexPageInfo> pages;  // [n] = page n; [0] unused
  std::vector<uint32_t> chain;       // page numbers in key order
  std::vector<IndexCacheSlot> slots;
  std::vector<int32_t> slotOf;       // [n] = slot holding page n, -1 = none
  int32_t slotLimit = 0;
  uint8_t unique = 0;
  uint8_t buildState = 0;            // 0 normal, 1 collecting, 2 inserting sorted keys
  IndexCollection collection;        // bulk build: key + big-endian record number
  int32_t collectionCapacity = 0;
  int32_t chunkLimit = 0;            // keys held at once; more go to sorted run files
  int64_t collected = 0;
  std::vector<std::string> runFiles;
  int32_t collation = 1;             // comparison chosen at open
  std::string lastStepKey;           // unique stepping: key last returned
  bool haveLastStepKey = false;
  bool updateFailed = false;         // an insert or replace did not complete
  WorkArea *area = nullptr;          // owner, when opened for a work area
  // With an owner: the index matched the table when it was opened, and the owner's record
  // writes it took in order. Only such an index gets the table's count when it closes.
  bool inStep = false;
  uint64_t writesSeen = 0;
};

int32_t CreateIndexFile(IndexHeader *header, const std::string &keyText, const std::string &fileName,
                        uint8_t keyType, int32_t keyLength, const std::string &tableFileName);
int32_t OpenIndexFile(IndexHandle *h, std::string fileName, bool recordCountCheck, bool checkOnly,
                      int32_t tableRecordCount, bool search, bool acceptUnfinished, int64_t pageCacheBytes,
                      const std::string &tableFileName);
// Writes the header with the table's record count only for an index that is whole: one
// without an owner, or one that was in step with its table and took every record write
// since. Any other index keeps the header it had, so the record-count check refuses it.
int32_t CloseIndexFile(IndexHandle *h, bool deleteFile, int32_t tableRecordCount);
// Ties an open index to the table it indexes, from the table's present state on.
void AttachIndexToArea(IndexHandle *h, WorkArea *area);

int32_t InsertIndexKey(IndexHandle *h, const std::string &key, int32_t record);
int32_t DeleteIndexKey(IndexHandle *h, const std::string &key, int32_t record);
int32_t ReplaceIndexKey(IndexHandle *h, const std::string &oldKey, const std::string &newKey, int32_t record);
// record: in, the record-number tie-break (0 = none); out, the record found or 0.
int32_t SeekIndexKey(IndexHandle *h, const std::string &key, bool exact, int32_t &record);
// After a seek that found a record: whether the key there begins with key (a text key over
// key's length without its trailing blanks and without regard to case, a numeric key
// whole). False when the index has no position.
bool IndexKeyHereBeginsWith(IndexHandle *h, const std::string &key);
int32_t IndexFirst(IndexHandle *h, int32_t &record);
int32_t IndexNext(IndexHandle *h, int32_t &record);
int32_t IndexPrev(IndexHandle *h, int32_t &record);
void SetIndexUniqueOn(IndexHandle *h);
void SetIndexUniqueOff(IndexHandle *h);
void GetIndexPosition(const IndexHandle *h, int32_t &cursor, uint32_t &page);
int32_t SetIndexPosition(IndexHandle *h, int32_t cursor, uint32_t page);
std::string IndexKeyExprText(const IndexHeader &h);
int32_t PrepareBulkBuild(IndexHandle *h, int32_t recordCount);

// Entries per page for a key length (even).
int32_t IndexEntriesPerPage(int32_t keyLength);
// The key as it is stored: numeric keys in their sortable form, padded or cut to the key length.
// False when a numeric key is no number.
bool IndexStoredKey(const IndexHandle *h, const std::string &key, std::string &stored);

// Puts the index routines behind the record layer's index services.
void InstallIndexServices();
