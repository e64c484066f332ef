#include "engine/HDIO.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "engine/HDUSE.h"
#include "engine/NPScan.h"
#include "platform/os/oschange.h"
#include "support/HSfil2.h"
#include "platform/os/osnames.h"
#include "support/HSuh58.h"
#include "support/hserr2.h"
#include "support/HSbytes.h"

uint8_t NoCacheMemory = 0;

namespace {

// error ids: 20190101
int32_t NoIndexRec(IndexHandle *, int32_t &) { return 20190101; }
int32_t NoIndexFind(IndexHandle *, const std::string &, int32_t, int32_t &) { return 20190101; }
int32_t NoIndexInsert(IndexHandle *, const std::string &, int32_t) { return 20190101; }
int32_t NoIndexReplace(IndexHandle *, const std::string &, const std::string &, int32_t) { return 20190101; }
int32_t NoIndexPages(IndexHandle *) { return 0; }
int32_t NoIndexClose(IndexHandle *, bool) { return 0; }
void NoIndexFree(IndexHandle *) {}
std::string NoIndexName(IndexHandle *) { return {}; }
// Key text through the expression module, bound to the record for the call.
int32_t ExprKeyText(WorkArea *area, NExType *expr, const uint8_t *record, std::string &key) {
  key.clear();
  if (!expr) return 20190101;
  uint8_t *keepBuffer = expr->recordBuffer;
  WorkArea *keepArea = expr->workArea;
  SetExprRecord(*expr, area, const_cast<uint8_t *>(record));
  int32_t r = EvaluateExprText(*expr, key, 255);
  SetExprRecord(*expr, keepArea, keepBuffer);
  return r;
}

int32_t g_cacheCounter = 0;

}  // namespace

IndexServices IndexHooks = {NoIndexRec,    NoIndexRec,   NoIndexRec,  NoIndexFind,
                            NoIndexInsert, NoIndexReplace, NoIndexPages, NoIndexClose,
                            NoIndexFree,   NoIndexName,  ExprKeyText, nullptr, nullptr};

// ---------------------------------------------------------------- file access

namespace {
// The area keeps its own descriptor; the file layer's handle closes its copy.
int32_t KeepDescriptor(BinFile &file, int &fd) {
  fd = ::fcntl(file.os.Fd(), F_DUPFD_CLOEXEC, 0);
  if (fd < 0) {
    LastIOResult = OsErrorFromErrno(errno);
    // error ids: 2040203
    return 2040203;
  }
  return 0;
}
}  // namespace

int32_t TableFileOpen(std::string &name, bool search, uint8_t mode, int &fd) {
  TableFileClose(fd);
  BinFile file;
  int32_t r = OpenBinFile(name, file, search, false, mode == 0 ? 0 : 2);
  return r != 0 ? r : KeepDescriptor(file, fd);
}

int32_t TableFileCreate(const std::string &name, int &fd) {
  TableFileClose(fd);
  BinFile file;
  int32_t r = CreateBinFile(name, file, false);
  return r != 0 ? r : KeepDescriptor(file, fd);
}

bool TableFileRead(int fd, int64_t offset, void *buf, size_t len) {
  LastIOResult = 0;
  auto *p = static_cast<uint8_t *>(buf);
  while (len > 0) {
    ssize_t n = OsSysPread(fd, p, len, offset);
    if (n < 0) {
      if (errno == EINTR) continue;
      LastIOResult = OsErrorFromErrno(errno);
      return false;
    }
    if (n == 0) {
      LastIOResult = kOsReadError;
      return false;
    }
    p += n;
    len -= static_cast<size_t>(n);
    offset += n;
  }
  return true;
}

bool TableFileWrite(int fd, int64_t offset, const void *buf, size_t len) {
  LastIOResult = 0;
  const auto *p = static_cast<const uint8_t *>(buf);
  while (len > 0) {
    ssize_t n = OsSysPwrite(fd, p, len, offset);
    if (n < 0) {
      if (errno == EINTR) continue;
      LastIOResult = OsErrorFromErrno(errno);
      return false;
    }
    if (n == 0) {
      LastIOResult = kOsWriteError;
      return false;
    }
    p += n;
    len -= static_cast<size_t>(n);
    offset += n;
  }
  return true;
}

int64_t TableFileSize(int fd) {
  struct stat st;
  if (fd < 0 || ::fstat(fd, &st) != 0) return -1;
  return st.st_size;
}

void TableFileClose(int &fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

bool TableWrittenAfter(int fd, const std::string &name) {
  struct stat table {}, other {};
  std::string native;
  if (fd < 0 || ::fstat(fd, &table) != 0 || OsResolveExisting(name, native, OsWant::File) != kOsOk ||
      ::stat(native.c_str(), &other) != 0)
    return false;
  // The change time, not the modification time: a copy or restore that keeps an older file
  // time (cp -p, tar, unzip, touch) still changes it, and no program can set it back.
  const timespec &a = table.st_ctim, &b = other.st_mtim;
  return a.tv_sec != b.tv_sec ? a.tv_sec > b.tv_sec : a.tv_nsec > b.tv_nsec;
}

void TakeTableFileTime(int fd, const std::string &name) {
  struct stat table {};
  std::string native;
  if (fd < 0 || ::fstat(fd, &table) != 0 || OsResolveExisting(name, native, OsWant::File) != kOsOk) return;
  const struct timespec times[2] = {{0, UTIME_OMIT}, table.st_ctim};
  ::utimensat(AT_FDCWD, native.c_str(), times, 0);
}

// ---------------------------------------------------------------- helpers

namespace {

int64_t RecordOffset(const WorkArea *a, int32_t n) {
  return static_cast<int64_t>(n - 1) * a->recordLength + a->headerLength;
}

std::string FileAndNumber(const WorkArea *a, int32_t n) { return a->fileName + " : " + std::to_string(n); }

bool WindowHolds(const WorkArea *a, int32_t n) {
  return a->cacheSize > 0 && a->cacheList && a->cacheList->Count > 0 && a->cacheStart <= n &&
         n < a->cacheStart + a->cacheList->Count;
}

// A run of records (a walk in file order, either way) starts with this much in the window,
// which then doubles while the run goes on, up to its full size.
constexpr int32_t kRunStartBytes = 16384;

int32_t RecordsInFile(const WorkArea *a) {
  const int64_t size = TableFileSize(a->tableFile);
  const int64_t n = size > a->headerLength ? (size - a->headerLength) / a->recordLength : 0;
  return static_cast<int32_t>(std::min<int64_t>(n, kMaxTableRecords));
}

// Reads records from..from+count-1 (cut at the file's end) into the window from slot `slot`
// on; the window then ends with them.
int32_t LoadWindowSlots(WorkArea *a, int32_t slot, int32_t from, int32_t count) {
  RecordList &list = *a->cacheList;
  count = std::max(0, std::min(count, RecordsInFile(a) - from + 1));
  const int64_t offset = RecordOffset(a, from);
  if (count > 0 && !TableFileRead(a->tableFile, offset, list.Record(slot), static_cast<size_t>(count) * a->recordLength)) {
    int32_t res = 0;
    // A window cut short by the file's end, or one the disk failed to read (its answer kept).
    PushErrFirst(LastIOResult == kOsReadError ? 20010401 : 20010403, 0, res, std::to_string(offset));
    return res;
  }
  list.Count = slot - 1 + count;
  return 0;
}

// The window moved to hold start..start+count-1: its changes go to the file first.
int32_t MoveWindow(WorkArea *a, int32_t start, int32_t count) {
  int32_t res = 0;
  if (int32_t r = FlushRecordCache(a); r != 0) {
    PushErrFirst(20010100, r, res, a->fileName);
    return res;
  }
  a->cacheList->Count = 0;
  a->cacheStart = start;
  return LoadWindowSlots(a, 1, start, count);
}

// Record n is outside the window. The table's handle stays open (the area's file is the one it
// opened, whatever its name leads to now). A walk in file order (a step of a few records from
// the one read last, either way) takes the window along, a few pages first and doubling up to
// the window's size while the walk goes on; a table the window can hold is read whole, and the
// first read fills it; a record reached by a jump (records in key order) is read alone and
// leaves the window where it is. Either way the bytes are the file's, or the window's where it
// holds changes not yet written.
int32_t ReadOutsideWindow(WorkArea *a, int32_t n, uint8_t *buffer) {
  RecordList &list = *a->cacheList;
  const int32_t capacity = std::min(list.Capacity, a->cacheSize);
  const int32_t start = a->cacheStart, count = list.Count, end = start + count;
  const int32_t prev = a->currentRecord;
  const bool step = prev > 0 && n != prev && std::abs(n - prev) <= kCacheLead;
  // A walk that leaves the window doubles it; a new one starts with a few pages.
  const int32_t first = std::max(kRunStartBytes / a->recordLength, 2 * kCacheLead + 1);
  const int32_t run = std::min(capacity, WindowHolds(a, prev) ? std::max(2 * count, first) : first);
  int32_t r = -1;
  if (step && n > prev && count > 0 && n >= end && n - end <= kCacheLead && n < start + capacity) {
    r = LoadWindowSlots(a, count + 1, end, std::min(capacity, std::max(2 * count, first)) - count);
  } else if (a->recordCount <= capacity) {
    r = MoveWindow(a, 1, a->recordCount);
  } else if (step) {
    r = MoveWindow(a, n > prev ? std::max(1, n - kCacheLead) : std::max(1, n + kCacheLead - run + 1), run);
  } else if (count == 0) {
    r = MoveWindow(a, std::max(1, n - kCacheLead), capacity);
  }
  if (r > 0) return r;
  if (r == 0) {
    if (!WindowHolds(a, n)) return 20010401;
    std::memcpy(buffer, list.Record(n - a->cacheStart + 1), static_cast<size_t>(a->recordLength));
    return 0;
  }
  // A jump: the record alone, from the file (the window does not hold it, so the file has it).
  if (!TableFileRead(a->tableFile, RecordOffset(a, n), buffer, static_cast<size_t>(a->recordLength))) {
    int32_t res = 0;
    PushErrFirst(20020503, 0, res, a->fileName);
    return res;
  }
  return 0;
}

}  // namespace

// ---------------------------------------------------------------- records

int32_t ReadRecord(WorkArea *area, int32_t n, uint8_t *buffer) {
  if (!buffer) return PushErr(20020701, 0, "");
  if (!area || !area->HasTableFile()) return PushErr(20020101, 0, "");
  if (n < 1 || n > area->recordCount) return PushErr(20020201, 0, FileAndNumber(area, n));
  int32_t res = 0;
  size_t len = static_cast<size_t>(area->recordLength);
  if (area->cacheSize > 0 && area->cacheList) {
    if (WindowHolds(area, n)) {
      std::memcpy(buffer, area->cacheList->Record(n - area->cacheStart + 1), len);
    } else if (int32_t r = ReadOutsideWindow(area, n, buffer); r != 0) {
      PushErrFirst(20020300, r, res, FileAndNumber(area, n));
      return res;
    }
  } else if (!TableFileRead(area->tableFile, RecordOffset(area, n), buffer, len)) {
    PushErrFirst(20020503, 0, res, area->fileName);
    return res;
  }
  area->currentRecord = n;
  return 0;
}

int32_t WriteRecord(WorkArea *area, int32_t n, const uint8_t *buffer) {
  if (!buffer || !area || !area->HasTableFile()) return PushErr(20030701, 0, area ? area->fileName : "");
  // A read-only table takes no writes; saying so keeps the caller from believing it did.
  if (area->fileMode == 0) return PushErr(20030101, 0, FileAndNumber(area, n));
  int32_t res = 0, r = 0;
  if (n < 1 || n > area->recordCount + 1) return PushErr(20030201, 0, FileAndNumber(area, n));
  size_t len = static_cast<size_t>(area->recordLength);

  std::string oldKey = "@@@";
  if (area->masterIndex && n <= area->recordCount) {
    std::vector<uint8_t> old;
    try {
      old.resize(len);
    } catch (const std::bad_alloc &) {
      old.clear();
    }
    if (!old.empty()) {
      int32_t keep = area->currentRecord;
      r = ReadRecord(area, n, old.data());
      area->currentRecord = keep;
      if (r != 0) {
        PushErrFirst(20030300, r, res, std::to_string(n));
        return res;
      }
      r = IndexHooks.keyText(area, area->masterKey, old.data(), oldKey);
      if (r != 0) {
        PushErrFirst(20030400, r, res, oldKey);
        return res;
      }
    }
  }

  // Whole records past the count this area keeps were added by another program (or through
  // another work area on the same file): an added record would go over the first of them. The
  // window may hold them too (it reads up to the file's end).
  const int64_t fileSize = n > area->recordCount ? TableFileSize(area->tableFile) : -1;
  if (fileSize > area->headerLength && area->recordLength > 0 &&
      (fileSize - area->headerLength) / area->recordLength > area->recordCount)
    return PushErr(20031200, 0, FileAndNumber(area, n));
  uint8_t mark = buffer[0] == '*' ? '*' : ' ';
  if (WindowHolds(area, n)) {
    uint8_t *slot = area->cacheList->Record(n - area->cacheStart + 1);
    std::memcpy(slot, buffer, len);
    slot[0] = mark;
    area->cacheChanged = 1;
  } else {
    // A record added: the file's end as it was, to put back when the disk fills part way
    // through the record, so that no reader finds half a record after the last one.
    const int64_t at = RecordOffset(area, n);
    const int64_t sizeBefore = n > area->recordCount ? fileSize : -1;
    std::vector<uint8_t> tailBefore;
    if (sizeBefore > at) {
      tailBefore.resize(static_cast<size_t>(std::min<int64_t>(sizeBefore - at, static_cast<int64_t>(len))));
      if (!TableFileRead(area->tableFile, at, tailBefore.data(), tailBefore.size())) tailBefore.clear();
    }
    bool ok;
    if (buffer[0] == mark) {
      ok = TableFileWrite(area->tableFile, at, buffer, len);
    } else {
      ok = TableFileWrite(area->tableFile, at, &mark, 1) && TableFileWrite(area->tableFile, at + 1, buffer + 1, len - 1);
    }
    if (!ok) {
      PushErrFirst(20031000, 0, res, FileAndNumber(area, n));
      if (sizeBefore >= 0) {
        const auto keep = LastIOResult;
        if (TableFileSize(area->tableFile) > sizeBefore) OsSysFtruncate(area->tableFile, static_cast<off_t>(sizeBefore));
        if (!tailBefore.empty()) TableFileWrite(area->tableFile, at, tailBefore.data(), tailBefore.size());
        LastIOResult = keep;
      }
      return res;
    }
    if (n > area->recordCount) {
      int64_t size = TableFileSize(area->tableFile);
      int64_t count = size > area->headerLength ? (size - area->headerLength) / area->recordLength : 0;
      area->recordCount = static_cast<int32_t>(std::min<int64_t>(count, kMaxTableRecords));
      // Keep the header's count current, so that a reader after a crash sees every record
      // appended so far. The date is set when the table closes.
      uint8_t c[4];
      PutLE32(c, static_cast<uint32_t>(area->recordCount));
      if (!TableFileWrite(area->tableFile, 4, c, 4)) {
        PushErrFirst(20031100, 0, res, FileAndNumber(area, n));
      }
    }
  }
  area->recordsWritten = 1;
  const uint64_t write = ++area->recordWrites;
  if (res != 0) return res;

  if (area->masterIndex) {
    std::string newKey;
    std::vector<uint8_t> rec(buffer, buffer + len);
    rec[0] = mark;
    r = IndexHooks.keyText(area, area->masterKey, rec.data(), newKey);
    if (r != 0) {
      PushErrFirst(20030500, r, res, newKey);
      if (IndexHooks.failed) IndexHooks.failed(area->masterIndex);
    } else if (oldKey == "@@@") {
      r = IndexHooks.insert(area->masterIndex, newKey, n);
      if (r != 0) PushErrFirst(20030800, r, res, newKey);
    } else if (oldKey != newKey) {
      r = IndexHooks.replace(area->masterIndex, oldKey, newKey, n);
      if (r != 0) PushErrFirst(20030600, r, res, newKey);
    }
  }
  if (res == 0 && area->masterIndex && IndexHooks.wrote) IndexHooks.wrote(area->masterIndex, write);
  if (n > area->recordCount) area->recordCount = n;
  if (res != 0 && area->masterIndex) {
    // The table write stands; an index that missed it is removed to be rebuilt.
    CloseAreaIndex(area, area->masterIndex, area->masterKey, false, true);
  }
  return res;
}

int32_t WriteRecordThrough(WorkArea *area, int32_t n, const uint8_t *buffer) {
  // The record as the cache held it: a record the file refuses must not reach it later, when
  // the cache is written out, as if it had been saved.
  std::vector<uint8_t> before;
  if (area && buffer && WindowHolds(area, n)) {
    const uint8_t *held = area->cacheList->Record(n - area->cacheStart + 1);
    before.assign(held, held + area->recordLength);
  }
  // A window with nothing of its own to write before is the file again once this record is
  // there: written back whole later, it would put back records others changed meanwhile.
  const bool windowClean = area && !area->cacheChanged;
  const int32_t res = WriteRecord(area, n, buffer);
  if (!area || !buffer || !WindowHolds(area, n)) return res;  // the file has it already
  const size_t len = static_cast<size_t>(area->recordLength);
  const uint8_t *slot = area->cacheList->Record(n - area->cacheStart + 1);
  // Only a record the cache took (an index fault may come after it did).
  if (len == 0 || std::memcmp(slot + 1, buffer + 1, len - 1) != 0) return res;
  if (!TableFileWrite(area->tableFile, RecordOffset(area, n), slot, len) && res == 0) {
    const int32_t err = PushErr(20031000, 0, FileAndNumber(area, n));
    // The old record goes back into the cache and its key into the index.
    if (before.size() == len) WriteRecord(area, n, before.data());
    return err;
  }
  if (res == 0 && windowClean) area->cacheChanged = 0;
  return res;
}

// ---------------------------------------------------------------- stepping

int32_t FirstRecNo(WorkArea *area, IndexHandle *index, int32_t &r) {
  if (!index) {
    r = 1;
    return 0;
  }
  int32_t rec = 0;
  int32_t e = IndexHooks.first(index, rec);
  if (e != 0) {
    PushErr(20110100, e, area ? area->fileName : "");
    r = 1;
    return 20110100;
  }
  r = rec;
  return 0;
}

int32_t NextRecNo(WorkArea *area, IndexHandle *index, int32_t &r) {
  // The pending position is a place in the master order; a walk of another order keeps it.
  if (area && area->pendingFind != 0 && index == area->masterIndex) {
    r = area->pendingFind;
    area->pendingFind = 0;
    return 0;
  }
  if (index) {
    int32_t rec = r;
    int32_t e = IndexHooks.next(index, rec);
    if (e != 0) return PushErr(20120100, e, std::to_string(r));
    r = rec;
    return 0;
  }
  int32_t count = area ? area->recordCount : 0;
  if (r >= count || r < 0) r = 0;
  else r = r + 1;
  return 0;
}

int32_t PrevRecNo(WorkArea *area, IndexHandle *index, int32_t &r) {
  if (index) {
    int32_t rec = r;
    int32_t e = IndexHooks.prev(index, rec);
    if (e != 0) return PushErr(20130100, e, std::to_string(r));
    r = rec;
    return 0;
  }
  r = r > 1 ? r - 1 : 0;
  return 0;
}

bool ScopeHolds(int mode, int32_t r, int32_t s) {
  switch (mode) {
    case smEqual: return r == s;
    case smAfter: return r > s;
    case smBefore: return r < s;
    case smFrom: return true;
    case smUpTo: return r <= s;
    case smFromOn: return r >= s;
    case smNotEqual: return r != s;
    default: return true;
  }
}

int32_t ScopeFirstRecNo(WorkArea *area, uint8_t *buffer, IndexHandle *index, int32_t &r, int mode, int32_t s,
                        NExType *keyExpr) {
  int32_t res = 0, e = 0;
  if (s == 0) {
    if (area && area->pendingFind > 0 && index == area->masterIndex) {
      r = area->pendingFind;
      area->pendingFind = 0;
      return 0;
    }
    e = FirstRecNo(area, index, r);
    if (e != 0) PushErrFirst(20050400, e, res, area ? area->fileName : "");
    return res;
  }
  if (!index) {
    switch (mode) {
      case smEqual: case smFrom: case smFromOn: r = s; break;
      case smAfter: r = s + 1; break;
      case smBefore: r = s == 1 ? 0 : 1; break;
      case smUpTo: r = 1; break;
      case smNotEqual:
        if (s != 1) r = 1;
        else r = (area && area->recordCount >= 2) ? 2 : 0;
        break;
      default: r = s; break;
    }
    return 0;
  }
  e = ReadRecord(area, s, buffer);
  if (e != 0) {
    PushErrFirst(20050100, e, res, area ? area->fileName : "");
    return res;
  }
  std::string key;
  e = IndexHooks.keyText(area, keyExpr, buffer, key);
  if (e != 0) {
    PushErrFirst(20050200, e, res, key);
    return res;
  }
  int32_t rec = 0;
  e = IndexHooks.find(index, key, s, rec);
  if (e != 0) {
    PushErrFirst(20050300, e, res, key);
    return res;
  }
  r = rec;
  return 0;
}

int32_t ScopeNextRecNo(WorkArea *area, IndexHandle *index, int direction, int32_t &r, int mode, int32_t s) {
  int32_t res = 0;
  for (;;) {
    int32_t e = 0;
    if (direction == 0) {
      e = NextRecNo(area, index, r);
      if (e != 0) PushErrFirst(20060100, e, res, "");
    } else if (direction == 1) {
      e = PrevRecNo(area, index, r);
      if (e != 0) PushErrFirst(20060200, e, res, "");
    } else {
      r = 0;
    }
    if (s == 0 || res != 0 || r == 0 || ScopeHolds(mode, r, s)) break;
    // In natural order nothing further can qualify once these modes are passed.
    if (!index && direction == 0 && r > s && (mode == smEqual || mode == smBefore || mode == smUpTo)) {
      r = 0;
      break;
    }
    if (!index && direction == 1 && r < s && (mode == smEqual || mode == smAfter || mode == smFromOn)) {
      r = 0;
      break;
    }
  }
  return res;
}

// ---------------------------------------------------------------- record cache

int32_t SetupRecordCache(WorkArea *area, int32_t wanted, int32_t percent, int mode) {
  if (NoCacheMemory != 0 || !area || !area->HasTableFile() || area->recordLength <= 0) return 0;
  int32_t res = 0;
  int64_t w = wanted;
  int64_t count = area->recordCount;
  int64_t rl = area->recordLength;
  if ((mode == 1 || mode == 2) && area->masterIndex && IndexHooks.pages(area->masterIndex) > 2) mode = 0;
  int64_t quarter = (count / 100) * 25;
  if (mode == 1 && area->cacheSize > 0 && area->cacheSize == quarter) return 0;
  if (mode == 0 || mode == 2) {
    if (area->cacheSize > 0 && area->cacheSize >= count) return 0;
    w = count;
  }
  if (mode == 3 && area->cacheSize > 0) return 0;
  int32_t e = DropRecordCache(area);
  if (e != 0) {
    PushErrFirst(20070200, e, res, area->fileName);
    return res;
  }
  if (w == 0) {
    if (percent < 1 || percent > 100) return 0;
    w = static_cast<int64_t>(kCacheBudget) / 100 * percent / rl;
  }
  w = std::min<int64_t>({w, count, kCacheMaxRecords});
  if (w < kCacheMinRecords) return 0;
  while (w > 0 && (w * rl > kCacheBudget || w * rl > kLargestList)) w -= w / 10 + 1;
  if (w < count && (mode == 0 || area->masterIndex)) return 0;
  if (w < kCacheMinRecords) return 0;
  if (mode == 1 && w < count && quarter < w) w = quarter;
  if (w < 1) return 0;
  auto list = std::unique_ptr<RecordList>(new (std::nothrow) RecordList());
  // error ids: 4010200
  e = list ? CreateRecordList(*list, "CA" + std::to_string(++g_cacheCounter), static_cast<int32_t>(w),
                              static_cast<int32_t>(rl), 1)
           : 4010200;
  if (e != 0) {
    PushErrFirst(20070300, e, res, area->fileName);
    return res;
  }
  area->cacheList = std::move(list);
  area->cacheSize = static_cast<int32_t>(w);
  area->cacheStart = 0;
  return 0;
}

int32_t FlushRecordCache(WorkArea *area) {
  if (!area || !area->cacheChanged || area->fileMode != 2 || !area->cacheList) return 0;
  RecordList &list = *area->cacheList;
  if (!IsListValid(list) || list.RecSize != area->recordLength) return PushErr(20080401, 0, area->fileName);
  int32_t res = 0;
  if (list.Count > 0) {
    int64_t offset = RecordOffset(area, area->cacheStart);
    if (!TableFileWrite(area->tableFile, offset, list.Data,
                        static_cast<size_t>(list.Count) * area->recordLength)) {
      PushErrFirst(20080302, 0, res, area->fileName);
      return res;
    }
  }
  area->cacheChanged = 0;
  return 0;
}

int32_t WriteCacheBeforeClose(WorkArea *area) {
  if (!IsOpenWorkArea(area) || !area->HasTableFile()) return 0;
  if (int32_t e = FlushRecordCache(area); e != 0) return PushErr(20100100, e, area->fileName);
  return 0;
}

int32_t DropRecordCache(WorkArea *area) {
  if (!IsOpenWorkArea(area) || !area->cacheList) return 0;
  int32_t res = 0;
  int32_t e = FlushRecordCache(area);
  if (e != 0) {
    // The window keeps records the file does not have yet.
    PushErrFirst(20090100, e, res, area->fileName);
    return res;
  }
  area->cacheSize = 0;
  area->cacheStart = 0;
  area->cacheList.reset();
  return res;
}

int32_t FlushAllRecordCaches() {
  int32_t res = 0;
  for (int i = 1; i <= kWorkAreaSlots && res == 0; ++i) {
    WorkArea *a = WorkAreaTable[static_cast<size_t>(i)];
    if (!a || !a->HasTableFile() || a->fileMode != 2) continue;
    int32_t e = FlushRecordCache(a);
    if (e != 0) PushErrFirst(20140100, e, res, a->fileName);
  }
  return res;
}

int32_t RebuildRecordCaches() {
  int32_t res = 0;
  int32_t e = FlushAllRecordCaches();
  if (e != 0) {
    PushErrFirst(20170100, e, res, "");
    return res;
  }
  for (int i = 1; i <= kWorkAreaSlots; ++i) {
    WorkArea *a = WorkAreaTable[static_cast<size_t>(i)];
    if (!a || !a->masterIndex) continue;
    e = SetupRecordCache(a, a->recordCount, 0, 1);
    if (e != 0) PushErrFirst(20170200, e, res, a->fileName);
  }
  return res;
}

void RecordCacheLimits(const WorkArea *area, int32_t &bytes, int32_t &records) {
  bytes = kAppendBufferBudget;
  records = (area && area->recordLength > 0) ? kAppendBufferBudget / area->recordLength : 0;
}

uint8_t WorkAreaFileMode(const WorkArea *area) {
  if (!IsOpenWorkArea(area) || !area->HasTableFile()) return 255;
  return area->fileMode;
}

int32_t CloseAreaIndex(WorkArea *area, IndexHandle *&index, NExType *&keyExpr, bool keepFile, bool clearPending) {
  if (!IsOpenWorkArea(area)) return 0;
  int32_t res = 0;
  // A pending FIND position belongs to the order it was found in: whatever closes or
  // replaces the master index drops it.
  if (clearPending || &index == &area->masterIndex) area->pendingFind = 0;
  if (index) {
    std::string name = IndexHooks.fileName(index);
    int32_t e = IndexHooks.close(index, keepFile);
    if (e != 0) PushErrFirst(20150100, e, res, name);
    IndexHooks.free(index);
  }
  if (keyExpr) FreeExprHook(keyExpr);
  index = nullptr;
  keyExpr = nullptr;
  return res;
}

int32_t CloseAllIndexes() {
  int32_t res = 0;
  for (int i = 1; i <= kWorkAreaSlots && res == 0; ++i) {
    WorkArea *a = WorkAreaTable[static_cast<size_t>(i)];
    if (!a) continue;
    int32_t e = CloseAreaIndex(a, a->masterIndex, a->masterKey, true, false);
    if (e != 0) PushErrFirst(20160100, e, res, a->fileName);
    e = DropRecordCache(a);
    if (e != 0) PushErrFirst(20160200, e, res, a->fileName);
  }
  return res;
}
