// Named record lists: arrays of fixed-size records in one zero-filled block each,
// registered under a unique name; write-behind spool files built on them; and the
// memory-block routines every block of the system is taken and given back with.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

// ---- memory blocks
// Allocates size bytes, zero-filled. 1040401 size 0 (or below), 1040201 no memory,
// 1040301 the allocation failed otherwise. p is nil on failure.
int32_t GetBlock(void *&p, int64_t size);
// Frees p and sets it to nil; nothing when p is nil or size is 0.
int32_t FreeBlock(void *&p, int64_t size);

template <class T>
int32_t GetBlock(T *&p, int64_t size) {
  void *v = nullptr;
  int32_t r = GetBlock(v, size);
  p = static_cast<T *>(v);
  return r;
}
template <class T>
int32_t FreeBlock(T *&p, int64_t size) {
  void *v = p;
  int32_t r = FreeBlock(v, size);
  p = static_cast<T *>(v);
  return r;
}

// ---- lists
constexpr int32_t kMaxRecordSize = 1048576;
constexpr int64_t kMaxListBytes = 67108864;
constexpr int kListRegistrySize = 256;
constexpr size_t kListNameMax = 32;
constexpr int32_t kSortToCount = 268435456;  // ListSort's "to the last record"

// A list's descriptor; the block belongs to the list. Registered by its address, so it
// is neither copied nor moved. A live list is freed when its descriptor goes away.
struct RecordList {
  int32_t RecSize = 0;   // bytes per record
  int32_t Position = 0;  // record last put or got (0: before the first)
  int32_t Count = 0;     // records in use
  int32_t Capacity = 0;  // records the block holds
  uint8_t *Data = nullptr;
  uint8_t Kind = 0;
  uint16_t Slot = 0;     // registry entry 1..256
  char LiveMark = 0;     // 'W' while alive

  RecordList() = default;
  RecordList(const RecordList &) = delete;
  RecordList &operator=(const RecordList &) = delete;
  ~RecordList();
  // Address of record i (1-based); the caller keeps i within 1..Capacity.
  uint8_t *Record(int32_t i) { return Data + static_cast<int64_t>(i - 1) * RecSize; }
  const uint8_t *Record(int32_t i) const { return Data + static_cast<int64_t>(i - 1) * RecSize; }
};

// Reports an index beyond a list's capacity; the error stack installs itself here.
using ListErrorHookFn = void (*)(int32_t id, int32_t passedOnId, const std::string &extra);
void ListErrorHook_Set(ListErrorHookFn fn);

int32_t CreateRecordList(RecordList &list, std::string_view name, int32_t capacity, int32_t recordSize,
                         int32_t kind = 1);
void FreeRecordList(RecordList &list);
void ReleaseRecordList(RecordList &list);

// Index 0 means Position + 1. An index outside 1..Capacity is reported through the
// error hook (4120101) and nothing is copied.
void ListPut(RecordList &list, int32_t index, const void *record);
void ListGet(RecordList &list, int32_t index, void *record);

void ListRewind(RecordList &list);
void ListToEnd(RecordList &list);
int32_t ListCount(const RecordList &list);
bool ListAtEnd(const RecordList &list);

// Moves byteCount bytes between buffer and the block from record recordIndex on
// (direction 1: into the list, else out of it). 4030101 list not valid, 4030201 the
// bytes do not lie inside the block.
int32_t ListMoveBytes(RecordList &list, void *buffer, int32_t byteCount, int32_t recordIndex,
                      int32_t direction);
// Count := n - 1, Position := 0; n <= 1 empties the list and zero-fills the block.
// An n beyond Capacity + 1 changes nothing.
void ListTruncate(RecordList &list, int32_t n);

// Reads the file (recordCount 0) or recordCount records from byteOffset on into the block.
int32_t ListLoadFile(RecordList &list, std::string_view fileName, int32_t recordCount, int64_t &byteOffset);
int32_t ListSaveFile(RecordList &list, std::string_view fileName, int32_t writeMode, bool skipCheck);
// Appends every line of a text file as one record holding a short string.
int32_t ListLoadText(std::string_view fileName, RecordList &list);
// Sorts records from..to ascending by the key at the 1-based keyPosition: key type 0
// byte, 1 16-bit word, 2 32-bit integer, 3 short string. to = kSortToCount means Count.
int32_t ListSort(RecordList &list, int32_t from, int32_t to, int32_t keyPosition, int32_t keyType);

bool IsListValid(const RecordList &list);
bool IsListRegistered(const RecordList &list);
// The name a list is registered under ("" when it is not).
std::string ListName(const RecordList &list);
constexpr int64_t MaxListBytes() { return kMaxListBytes; }
bool ListFits(int64_t recordSize, int64_t capacity, int64_t limit);
// Registry entry n (1..256): the list and its name, for inspection.
const RecordList *ListRegistryEntry(int n, std::string *name = nullptr);

// ---- spool files: writes gathered in a buffer list and appended to a file
struct SpoolFile {
  RecordList buffer;       // "$SP<n>", 1-byte records
  int32_t bufferSize = 0;  // bytes
  int32_t nextFree = 0;    // 1-based next free byte of the buffer
  std::string fileName;
  // Each written block is handed to the disk at once, for a file synced when complete:
  // the sync then has little left to wait for.
  bool writeBack = false;
};

// Creates the buffer (bufferBytes rounded down to a multiple of 4) and prepares the file
// by writing 0 bytes to it in writeMode.
int32_t OpenSpool(SpoolFile &spool, int32_t bufferBytes, std::string_view fileName, int32_t kind,
                  int32_t writeMode, bool skipCheck);
int32_t SpoolWrite(SpoolFile &spool, const void *data, int32_t byteCount, bool skipCheck);
int32_t CloseSpool(SpoolFile &spool, bool skipCheck);
