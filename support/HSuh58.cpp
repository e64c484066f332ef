/*
 * Keeps fixed-size records in zero-filled heap blocks, ties each live list to a slot in a
 * process-wide table by address and name, and builds sorting, file loading and buffered file
 * output on top. A list has to pass through CreateRecordList before the other calls accept it.
 * Records then move by 1-based index, with Position as the running cursor and Count as the fill
 * level. Most failures come back as error ids, while a bad index in ListPut or ListGet goes to a
 * hook. A spool uses a list of 1-byte records as its buffer and has to be closed, since destroying
 * it frees the buffer without writing it.
 */
#include "support/HSuh58.h"

#include <fcntl.h>

#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "support/HSDsk17.h"
#include "support/HSfil2.h"
#include "support/HSstr1.h"
#include "support/hserr2.h"

namespace {
ListErrorHookFn g_listErrorHook = nullptr;

// An entry is free when it has neither list nor name. During creation the name is entered first
// and the list pointer follows once the block exists.
struct RegistryEntry {
  RecordList *list = nullptr;
  std::string name;
};

// Allocated once and never freed: lists in static storage may outlive any order of
// destruction.
RegistryEntry *Registry() {
  // One extra entry lets slots 1..256 index the array directly, so Slot 0 can mean "not
  // registered".
  static RegistryEntry *reg = new RegistryEntry[kListRegistrySize + 1];
  return reg;
}

// Gives each spool buffer its own name. It wraps after 65535, and a name still in use is then
// refused by CreateRecordList.
uint16_t g_spoolCounter = 0;

// error ids: 4120101
void ReportIndex(RecordList &list, char operation, int32_t index) {
  // With no hook installed the report is dropped. Otherwise the text is operation, name and index:
  // a put at 12 in list "A" gives "1/A/12".
  if (!g_listErrorHook) return;
  std::string text(1, operation);
  text += '/';
  text += ListName(list);
  text += '/';
  text += IntStr(index);
  g_listErrorHook(4120101, 0, text);
}

std::string NameCut(std::string_view name) { return std::string(name.substr(0, kListNameMax)); }
}  // namespace

void ListErrorHook_Set(ListErrorHookFn fn) { g_listErrorHook = fn; }

// ---- memory blocks

int32_t GetBlock(void *&p, int64_t size) {
  p = nullptr;
  if (size <= 0) return PushErr(1040401, 0, IntStr(static_cast<int32_t>(size)));
  // Zeroed by the allocator: a large block comes as fresh pages, which cost nothing until used
  // (a program's statement list is sized for the longest program).
  p = std::calloc(1, static_cast<size_t>(size));
  if (!p) return PushErr(1040201, 0, std::to_string(size));
  return 0;
}

int32_t FreeBlock(void *&p, int64_t size) {
  if (!p || size == 0) return 0;
  std::free(p);
  p = nullptr;
  return 0;
}

// ---- lists

RecordList::~RecordList() { FreeRecordList(*this); }

bool IsListValid(const RecordList &list) { return list.LiveMark == 'W' && list.Data != nullptr; }

// The slot number alone proves nothing: the entry must also point back to this very descriptor, so
// a stale Slot is not mistaken for a registration.
bool IsListRegistered(const RecordList &list) {
  if (!IsListValid(list) || list.Slot < 1 || list.Slot > kListRegistrySize) return false;
  const RegistryEntry &e = Registry()[list.Slot];
  return e.list == &list && !e.name.empty();
}

std::string ListName(const RecordList &list) {
  if (list.Slot < 1 || list.Slot > kListRegistrySize) return {};
  const RegistryEntry &e = Registry()[list.Slot];
  return e.list == &list ? e.name : std::string();
}

// Records of 1024 bytes fit up to a capacity of 65536, exactly 67108864 bytes. Capacity 0 passes
// here too, but GetBlock then refuses the empty block, so such a list cannot be created.
bool ListFits(int64_t recordSize, int64_t capacity, int64_t limit) {
  if (recordSize < 0 || capacity < 0) return false;
  int64_t bytes = recordSize * capacity;  // both at most 2^31: no overflow in 64 bits
  return bytes <= limit && bytes <= kMaxListBytes;
}

const RecordList *ListRegistryEntry(int n, std::string *name) {
  if (n < 1 || n > kListRegistrySize) return nullptr;
  if (name) *name = Registry()[n].name;
  return Registry()[n].list;
}

// All name, size and slot checks come before the descriptor is touched, so a refused call on a
// live list leaves it usable.
int32_t CreateRecordList(RecordList &list, std::string_view name, int32_t capacity, int32_t recordSize,
                         int32_t kind) {
  if (name.empty()) return PushErr(4020301);
  if (recordSize > kMaxRecordSize) return PushErr(4020201, 0, NameCut(name));
  if (recordSize <= 0) return PushErr(4020101, 0, NameCut(name));
  // Names are kept cut to 32 characters, so they are compared cut as well.
  std::string cut = NameCut(name);
  RegistryEntry *reg = Registry();
  int freeSlot = 0;
  // The scan runs to the end even after finding a free slot, because a duplicate name or the list
  // itself may sit further on. The highest free slot wins, so the first list gets 256.
  for (int i = 1; i <= kListRegistrySize; ++i) {
    if (reg[i].list == &list) return PushErr(4020501, 0, cut);
    if (!reg[i].name.empty() && reg[i].name == cut) return PushErr(4020601, 0, cut);
    if (reg[i].list == nullptr && reg[i].name.empty()) freeSlot = i;
  }
  if (freeSlot == 0) return PushErr(4020701, 0, cut);
  reg[freeSlot].name = cut;
  list.RecSize = recordSize;
  list.Position = 0;
  list.Count = 0;
  list.Capacity = capacity;
  list.Data = nullptr;
  list.Kind = 1;
  list.Slot = static_cast<uint16_t>(freeSlot);
  list.LiveMark = 0;
  int32_t r = 0;
  if (!ListFits(recordSize, capacity, kMaxListBytes))
    r = PushErr(4020401, 0, cut);
  else
    r = GetBlock(list.Data, static_cast<int64_t>(recordSize) * capacity);
  if (r != 0) {
    // Gives the reserved name back. The descriptor keeps its slot number, but with LiveMark 0 and
    // no back pointer it does not count as registered.
    reg[freeSlot] = RegistryEntry{};
    list.Data = nullptr;
    return r;
  }
  reg[freeSlot].list = &list;
  list.LiveMark = 'W';
  return 0;
}

// Can be called repeatedly: a second call finds no registration and just clears the fields again.
// The block goes first, because its size is computed from the fields cleared below.
void FreeRecordList(RecordList &list) {
  if (IsListRegistered(list)) {
    FreeBlock(list.Data, static_cast<int64_t>(list.RecSize) * list.Capacity);
    Registry()[list.Slot] = RegistryEntry{};
  }
  list.RecSize = list.Position = list.Count = list.Capacity = 0;
  list.Data = nullptr;
  list.Kind = 0;
  list.Slot = 0;
  list.LiveMark = 0;
}

void ReleaseRecordList(RecordList &list) { FreeRecordList(list); }

// Passing 0 repeatedly after a rewind fills records 1, 2, 3 and so on. Writing record 5 when Count
// is 2 makes Count 5, and records 3 and 4 keep whatever the block held. A refused put leaves
// Position alone.
void ListPut(RecordList &list, int32_t index, const void *record) {
  if (index == 0) index = list.Position + 1;
  if (index < 1 || index > list.Capacity || !IsListValid(list)) {
    ReportIndex(list, '1', index);
    return;
  }
  std::memcpy(list.Record(index), record, static_cast<size_t>(list.RecSize));
  list.Position = index;
  if (index > list.Count) list.Count = index;
}

// The bound is Capacity, not Count, so a record beyond Count is copied without a report; loops
// should test ListAtEnd first.
void ListGet(RecordList &list, int32_t index, void *record) {
  if (index == 0) index = list.Position + 1;
  if (index < 0) {
    ReportIndex(list, '3', index);
    return;
  }
  if (index > list.Capacity || !IsListValid(list)) {
    ReportIndex(list, '2', index);
    // The cursor moves on although nothing was copied. With Capacity 10 and Position 10, index 0
    // becomes 11 and Position ends at 11, so ListAtEnd holds and a reading loop can stop.
    list.Position = index;
    return;
  }
  std::memcpy(record, list.Record(index), static_cast<size_t>(list.RecSize));
  list.Position = index;
}

void ListRewind(RecordList &list) { list.Position = 0; }
void ListToEnd(RecordList &list) { list.Position = list.Count; }
int32_t ListCount(const RecordList &list) { return list.Count; }
bool ListAtEnd(const RecordList &list) { return list.Position >= list.Count; }

int32_t ListMoveBytes(RecordList &list, void *buffer, int32_t byteCount, int32_t recordIndex,
                      int32_t direction) {
  if (!IsListValid(list)) return PushErr(4030101);
  // With 80-byte records, record 3 starts at byte 160. The bytes may run across several records,
  // and recordIndex 0 gives a negative start, which is refused. Count and Position are not
  // changed.
  int64_t start = (static_cast<int64_t>(recordIndex) - 1) * list.RecSize;
  int64_t blockBytes = static_cast<int64_t>(list.RecSize) * list.Capacity;
  if (byteCount < 0 || byteCount > 65535 || start < 0 || start + byteCount > blockBytes)
    return PushErr(4030201, 0, ListName(list) + "/" + IntStr(recordIndex) + "/" + IntStr(byteCount));
  if (byteCount == 0) return 0;
  if (direction == 1)
    std::memmove(list.Data + start, buffer, static_cast<size_t>(byteCount));
  else
    std::memmove(buffer, list.Data + start, static_cast<size_t>(byteCount));
  return 0;
}

// n names the first record to drop: 4 keeps three. Count can also grow this way, exposing records
// already in the block: with Count 2 and enough capacity, n = 6 makes it 5.
void ListTruncate(RecordList &list, int32_t n) {
  if (!IsListRegistered(list)) return;
  if (n <= 1) {
    list.Count = 0;
    list.Position = 0;
    std::memset(list.Data, 0, static_cast<size_t>(list.RecSize) * list.Capacity);
    return;
  }
  if (n - 1 > list.Capacity) return;
  list.Count = n - 1;
  list.Position = 0;
}

int32_t ListLoadFile(RecordList &list, std::string_view fileName, int32_t recordCount, int64_t &byteOffset) {
  if (!IsListRegistered(list)) return PushErr(4040101, 0, std::string(fileName));
  if (recordCount < 0 || recordCount > list.Capacity)
    return PushErr(4040301, 0, ListName(list) + "/" + IntStr(recordCount));
  int64_t limit = static_cast<int64_t>(recordCount != 0 ? recordCount : list.Capacity) * list.RecSize;
  // A global limit set just for this one read. It is put back to 0 before the result is examined,
  // so an error return does not leave it set.
  ReadByteLimit = static_cast<int32_t>(limit);
  int32_t read = 0;
  int32_t r = ReadFileToBuffer(list.Data, static_cast<size_t>(limit), fileName, list.RecSize, recordCount,
                               byteOffset, read, false);
  ReadByteLimit = 0;
  if (r != 0) return r;
  list.Count = read;
  list.Position = 0;
  // Count is clamped before reporting, because the other methods rely on it staying within
  // Capacity.
  if (read > list.Capacity) {
    list.Count = list.Capacity;
    return PushErr(4040201, 0, std::string(fileName));
  }
  return 0;
}

int32_t ListSaveFile(RecordList &list, std::string_view fileName, int32_t writeMode, bool skipCheck) {
  if (!IsListRegistered(list)) return PushErr(4050101, 0, std::string(fileName));
  return WriteBufferToFile(list.Data, fileName, static_cast<int64_t>(list.Count) * list.RecSize, writeMode,
                           skipCheck);
}

int32_t ListLoadText(std::string_view fileName, RecordList &list) {
  if (!IsListRegistered(list)) return PushErr(4070101, 0, std::string(fileName));
  std::string name(fileName);
  TextFile file;
  int32_t r = OpenTextFile(name, file, true, true, 0);
  if (r != 0) return r;
  std::vector<uint8_t> rec(static_cast<size_t>(list.RecSize));
  // The first byte of a record holds the length, leaving RecSize - 1 for text: 80 characters in an
  // 81-byte record, unless kShortStrMax is lower. Longer lines are cut.
  size_t maxChars = std::min<size_t>(static_cast<size_t>(list.RecSize - 1), kShortStrMax);
  std::string line;
  while (ReadTextLine(file, line, kShortStrMax)) {
    // Tested after a line has been read, so a file that exactly fills the list loads without
    // error. Lines stored before an overflow stay in the list.
    if (list.Count >= list.Capacity) {
      r = PushErr(4070301, 0, name);
      break;
    }
    // Clears the tail left by a longer previous line.
    std::fill(rec.begin(), rec.end(), 0);
    size_t n = std::min(line.size(), maxChars);
    rec[0] = static_cast<uint8_t>(n);
    std::memcpy(rec.data() + 1, line.data(), n);
    ListPut(list, list.Count + 1, rec.data());
  }
  // The loop ends the same way at end of file and on a read error; LastIOResult tells them apart.
  // An overflow already found keeps its own error.
  if (r == 0 && LastIOResult != 0) r = PushErr(4070203, 0, name);
  CloseFileQuiet(file);
  list.Position = 0;
  return r;
}

namespace {
// Quicksort over list records; recursion only into the smaller part, so the depth
// stays below log2 of the record count.
struct Sorter {
  RecordList &list;
  uint8_t *pivot;
  uint8_t *swap;
  size_t size;
  int32_t keyType;
  int32_t keyAt;   // 0-based offset of the key in a record
  size_t keyRoom;  // characters a short-string key can hold inside the record

  // A short-string key's length byte may claim more than the record holds (a list read
  // from a file): the text is taken only up to the end of the record.
  std::string_view Text(const uint8_t *rec) const {
    const uint8_t *k = rec + keyAt;
    return {reinterpret_cast<const char *>(k + 1), std::min<size_t>(k[0], keyRoom)};
  }
  bool Less(const uint8_t *a, const uint8_t *b) const {
    return keyType == 3 ? KeyLessStr(Text(a), Text(b)) : SelectedKeyLess(a, b);
  }

  // The pivot is a copy, since swaps may move its record. Both scans stop at equal keys, which
  // keeps them inside the range but means records with equal keys may change their order.
  void Sort(int32_t lo, int32_t hi) {
    while (lo < hi) {
      std::memcpy(pivot, list.Record(lo + (hi - lo) / 2), size);
      int32_t i = lo, j = hi;
      do {
        while (Less(list.Record(i), pivot)) ++i;
        while (Less(pivot, list.Record(j))) --j;
        if (i <= j) {
          if (i < j) {
            std::memcpy(swap, list.Record(i), size);
            std::memcpy(list.Record(i), list.Record(j), size);
            std::memcpy(list.Record(j), swap, size);
          }
          ++i;
          --j;
        }
      } while (i <= j);
      // With lo 1, hi 10, j 3 and i 5, the left part is smaller: 1..3 is sorted by recursion and
      // the loop goes on with 5..10. Record 4 is already in place.
      if (j - lo < hi - i) {
        if (lo < j) Sort(lo, j);
        lo = i;
      } else {
        if (i < hi) Sort(i, hi);
        hi = j;
      }
    }
  }
};

int KeyBytes(int32_t keyType) {
  switch (keyType) {
    case 0: return 1;
    case 1: return 2;
    case 2: return 4;
    case 3: return 1;  // the length byte; the text is bounded by the record below
    default: return -1;
  }
}
}  // namespace

int32_t ListSort(RecordList &list, int32_t from, int32_t to, int32_t keyPosition, int32_t keyType) {
  if (to == kSortToCount) to = list.Count;
  // A range outside the block or a key outside the record would reach beyond the list.
  int kb = KeyBytes(keyType);
  // In a 10-byte record a 4-byte key may start at position 7 (6 + 4 = 10) but not at 8. The
  // unknown key type's -1 is refused here as well.
  if (to <= 0 || to < from || from < 1 || !IsListRegistered(list) || to > list.Capacity || kb < 0 ||
      keyPosition < 1 || keyPosition - 1 + kb > list.RecSize)
    return PushErr(4080101, 0, ListName(list));
  if (from == to) return 0;
  uint8_t *pivot = nullptr;
  uint8_t *swap = nullptr;
  int32_t r = GetBlock(pivot, list.RecSize);
  if (r == 0) r = GetBlock(swap, list.RecSize);
  if (r == 0) {
    // Less uses SelectedKeyLess for key types 0 to 2, so the comparison has to be selected before
    // Sort runs.
    SelectKeyCompare(pivot, list.RecSize, keyPosition, keyType);
    Sorter s{list,    pivot,           swap, static_cast<size_t>(list.RecSize),
             keyType, keyPosition - 1, static_cast<size_t>(list.RecSize - keyPosition)};
    s.Sort(from, to);
  }
  // Both frees also run after a failed allocation, as FreeBlock ignores nil.
  FreeBlock(pivot, list.RecSize);
  FreeBlock(swap, list.RecSize);
  return r;
}

// ---- spool files

int32_t OpenSpool(SpoolFile &spool, int32_t bufferBytes, std::string_view fileName, int32_t kind,
                  int32_t writeMode, bool skipCheck) {
  ++g_spoolCounter;
  // 1026 becomes 1024. Anything below 4 becomes 0, and creating the buffer then fails.
  int32_t capacity = bufferBytes > 0 ? bufferBytes / 4 * 4 : 0;
  int32_t r = CreateRecordList(spool.buffer, "$SP" + IntStr(g_spoolCounter), capacity, 1, kind);
  if (r != 0) return r;
  spool.bufferSize = capacity;
  spool.nextFree = 1;
  spool.fileName = std::string(fileName);
  // The caller's writeMode applies to this first write alone; later blocks go out with mode 0. If
  // it fails, the buffer is released again, so the spool is not left half open.
  r = WriteBufferToFile(nullptr, spool.fileName, 0, writeMode, skipCheck);
  if (r != 0) {
    FreeRecordList(spool.buffer);
    spool.bufferSize = spool.nextFree = 0;
    spool.fileName.clear();
  }
  return r;
}

namespace {
// Starts writing the file's changed pages to the disk without waiting for them.
void StartWriteBack(const std::string &fileName) {
  OsFile f;
  // Offset 0 with length 0 covers the file to its end. The call's result is ignored: this is a
  // head start for a later sync and does not replace it.
  if (f.Open(fileName, kOsRead) == kOsOk) ::sync_file_range(f.Fd(), 0, 0, SYNC_FILE_RANGE_WRITE);
}

// The buffer is emptied whether or not the write succeeded, so a failed block is not retried and
// the caller must act on the error.
int32_t FlushSpool(SpoolFile &spool, bool skipCheck) {
  spool.buffer.Count = spool.nextFree - 1;
  int32_t r = spool.buffer.Count > 0 ? ListSaveFile(spool.buffer, spool.fileName, 0, skipCheck) : 0;
  if (r == 0 && spool.writeBack && spool.buffer.Count > 0) StartWriteBack(spool.fileName);
  spool.nextFree = 1;
  spool.buffer.Count = 0;
  return r;
}
}  // namespace

int32_t SpoolWrite(SpoolFile &spool, const void *data, int32_t byteCount, bool skipCheck) {
  if (!IsListRegistered(spool.buffer)) return PushErr(4100101, 0, spool.fileName);
  if (byteCount <= 0) return 0;
  // With a 1024-byte buffer and nextFree 1001, 24 more bytes still fit (1000 + 24), while 25 cause
  // a flush first.
  if (spool.nextFree - 1 + static_cast<int64_t>(byteCount) > spool.bufferSize) {
    int32_t r = FlushSpool(spool, skipCheck);
    if (r != 0) return r;
  }
  // A block larger than the buffer has always caused the flush above, so writing it directly keeps
  // the bytes in order.
  if (byteCount > spool.bufferSize) return WriteBufferToFile(data, spool.fileName, byteCount, 0, skipCheck);
  std::memcpy(spool.buffer.Record(spool.nextFree), data, static_cast<size_t>(byteCount));
  spool.nextFree += byteCount;
  spool.buffer.Count = spool.nextFree - 1;
  return 0;
}

// The buffer is released even when the last flush fails; the flush error is still returned.
int32_t CloseSpool(SpoolFile &spool, bool skipCheck) {
  if (!IsListRegistered(spool.buffer)) return PushErr(4110101, 0, spool.fileName);
  int32_t r = FlushSpool(spool, skipCheck);
  FreeRecordList(spool.buffer);
  spool.bufferSize = spool.nextFree = 0;
  spool.fileName.clear();
  return r;
}
