/*
 * Keeps an index file of (key, record number) entries, sorted in linked fixed-size pages. Every
 * page's count, links, bounds and fences stay in memory, so a seek picks its page by binary search
 * along the chain and then searches inside it. Changes land in cached page slots and reach the
 * disk on eviction or close. A build runs CreateIndexFile, OpenIndexFile with acceptUnfinished,
 * PrepareBulkBuild, InsertIndexKey per record and CloseIndexFile, which sorts the collected keys,
 * fills the pages and marks the header finished last. The record layer calls in through the hooks
 * that InstallIndexServices sets.
 */
#include "engine/HDIndx3.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "engine/HDIO.h"
#include "engine/HDUSE.h"
#include "platform/os/oschange.h"
#include "support/HSbytes.h"
#include "support/HSstr1.h"
#include "support/hserr2.h"

// Memory for the keys of a bulk build. With key length 20, PrepareBulkBuild gets 8 * 1048576 / 29
// = 289262 keys out of it before it turns to run files.
int32_t BufferSizeMB = 8;
int32_t PageOpenKB = 512;

namespace {

// Byte offsets in the file header. The file name is a length byte and 255 characters, 1028 to
// 1283; the table name a length byte and 15, 1284 to 1299; four-byte numbers follow and the key
// type is a single byte.
constexpr int kOffKeyExpr = 4, kOffFileName = 1028, kOffTable = 1284, kOffKeyLength = 1300,
              kOffRecordCount = 1304, kOffDate = 1308, kOffCollation = 1312, kOffKeyType = 1316;
// The last byte of the key expression's room: the expression is kept one byte shorter, so a
// reader that takes the expression up to its zero never sees the mark.
constexpr int kOffKeyLayout = kOffFileName - 1;
// 1027 - 4 - 1 = 1022 characters, bytes 4 to 1025, so byte 1026 stays zero and ends the expression
// before the layout mark at 1027.
constexpr size_t kKeyExprMax = kOffKeyLayout - kOffKeyExpr - 1;
// The floor for the page cache, however small the budget. TakeSlot may evict neither the current
// nor the protected slot, so a split needs slots beyond those.
constexpr int kMinSlots = 4;

// Writes a length byte and then the text, cut to cap. The field needs cap + 1 bytes and cap may
// not exceed 255. Bytes behind the text are left alone, so callers zero the field first.
void PutShort(uint8_t *p, const std::string &s, size_t cap) {
  size_t n = std::min(s.size(), cap);
  p[0] = static_cast<uint8_t>(n);
  std::memcpy(p + 1, s.data(), n);
}
// The stored length is limited to cap, so a damaged length byte cannot make the read run past the
// field.
std::string GetShort(const uint8_t *p, size_t cap) {
  size_t n = std::min<size_t>(p[0], cap);
  return std::string(reinterpret_cast<const char *>(p + 1), n);
}

// Pages are numbered from 1 and page 1 lies directly behind the file header; page 3 starts two
// page sizes after it. n must not be 0.
int64_t PageOffset(uint32_t n) { return kIndexHeaderSize + static_cast<int64_t>(n - 1) * kIndexPageSize; }

// Repeats short reads until len bytes are in. LastIOResult becomes 38 when the file ends too early
// and 30 when the read itself fails; OpenIndexFile tells a cut file from a disk error by this.
bool ReadAt(IndexHandle *h, int64_t off, void *buf, size_t len) {
  size_t done = 0;
  auto *b = static_cast<uint8_t *>(buf);
  while (done < len) {
    ssize_t r = OsSysPread(h->file.os.Fd(), b + done, len - done, off + static_cast<int64_t>(done));
    if (r <= 0) {
      LastIOResult = r == 0 ? 38 : 30;
      return false;
    }
    done += static_cast<size_t>(r);
  }
  return true;
}
// Repeats short writes until everything is out. After a failure the front part may already be on
// disk, and LastIOResult is 29.
bool WriteAt(IndexHandle *h, int64_t off, const void *buf, size_t len) {
  size_t done = 0;
  auto *b = static_cast<const uint8_t *>(buf);
  while (done < len) {
    ssize_t r = OsSysPwrite(h->file.os.Fd(), b + done, len - done, off + static_cast<int64_t>(done));
    if (r <= 0) {
      LastIOResult = 29;
      return false;
    }
    done += static_cast<size_t>(r);
  }
  return true;
}

// Keys are compared over the key length: byte order, or collation weights.
int CompareKeys(const uint8_t *a, const uint8_t *b, int n, int collation) {
  // Collation 1 is plain byte order. Any other value goes through the weight table, where two
  // different bytes of equal weight count as the same.
  if (collation == 1) return std::memcmp(a, b, static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    uint8_t wa = CollationTable[a[i]], wb = CollationTable[b[i]];
    if (wa != wb) return wa < wb ? -1 : 1;
  }
  return 0;
}

// Positions count from 1. An entry is a length byte, the key and a four-byte record number,
// keyLength + 5 bytes: with key length 20 entry 3 starts 50 bytes behind the page header.
// entrySize must already be set by OpenIndexFile.
uint8_t *Entry(uint8_t *page, const IndexHandle *h, int32_t i) {
  return page + kIndexPageHeaderSize + static_cast<int64_t>(i - 1) * h->entrySize;
}
const uint8_t *Entry(const uint8_t *page, const IndexHandle *h, int32_t i) {
  return page + kIndexPageHeaderSize + static_cast<int64_t>(i - 1) * h->entrySize;
}
// In a page the record number is little-endian. The entries collected for a bulk build hold it
// big-endian, so the two forms cannot be copied into each other.
int32_t EntryRecord(const uint8_t *e, int keyLength) {
  return static_cast<int32_t>(GetLE32(e + 1 + keyLength));
}
std::string EntryKey(const uint8_t *e, int keyLength) {
  return std::string(reinterpret_cast<const char *>(e + 1), static_cast<size_t>(keyLength));
}

// (key, record) against an entry; record 0 sorts before every record of the key.
int CompareWithEntry(const IndexHandle *h, const uint8_t *key, int32_t record, const uint8_t *e) {
  int c = CompareKeys(key, e + 1, h->header.keyLength, h->collation);
  if (c != 0) return c;
  int32_t r = EntryRecord(e, h->header.keyLength);
  return record < r ? -1 : (record > r ? 1 : 0);
}

// The sort weights of a key's first eight bytes (fewer for a shorter key, zeros after them)
// as one number: keys whose prefixes differ compare as the prefixes do.
uint64_t KeyPrefix(const uint8_t *k, int n, int collation) {
  uint64_t v = 0;
  // The first byte ends up in the highest bits, which makes a number comparison run in key order:
  // "AB" with key length 2 in byte order gives hex 4142 followed by zeros.
  for (int i = 0; i < 8; ++i) v = v << 8 | (i >= n ? 0u : collation == 1 ? k[i] : CollationTable[k[i]]);
  return v;
}

// Last key, last record and prefix have to change together: CompareWithLast decides by the prefix
// alone when prefixes differ, so a stale one would send searches to the wrong page.
void SetLastEntry(const IndexHandle *h, IndexPageInfo &p, const uint8_t *key, int32_t record) {
  const int kl = h->header.keyLength;
  p.lastKey.assign(reinterpret_cast<const char *>(key), static_cast<size_t>(kl));
  p.lastRecord = record;
  p.lastPrefix = KeyPrefix(key, kl, h->collation);
}

// keyPrefix: KeyPrefix of key.
int CompareWithLast(const IndexHandle *h, const uint8_t *key, uint64_t keyPrefix, int32_t record,
                    const IndexPageInfo &p) {
  // Equal prefixes prove nothing about bytes after the eighth, so only then is the whole key
  // compared, and after it the record number.
  if (keyPrefix != p.lastPrefix) return keyPrefix < p.lastPrefix ? -1 : 1;
  int c = CompareKeys(key, reinterpret_cast<const uint8_t *>(p.lastKey.data()), h->header.keyLength, h->collation);
  if (c != 0) return c;
  return record < p.lastRecord ? -1 : (record > p.lastRecord ? 1 : 0);
}

// Every sixteenth entry, positions 1, 17, 33 and so on, is copied into memory as a fence. PeekPage
// then has to read at most the 15 entries between two of them.
constexpr int kFenceStep = 16;

// page must hold the entries that the count in the page list describes. A fence is key plus record
// number without the entry's length byte, hence keyLength + 4 bytes each.
void MakeFences(IndexHandle *h, uint32_t n, const uint8_t *page) {
  IndexPageInfo &p = h->pages[n];
  const size_t fl = static_cast<size_t>(h->header.keyLength) + 4;
  p.fences.clear();
  for (int32_t i = 1; i <= p.count; i += kFenceStep) p.fences.append(reinterpret_cast<const char *>(Entry(page, h, i) + 1), fl);
  p.fencesValid = true;
}

// The page list in memory is the authority for count, links and bounds. The header bytes of a
// cached page may be out of date until this builds them anew just before a write.
void SerializePageHeader(const IndexHandle *h, uint32_t n, uint8_t *page) {
  const IndexPageInfo &p = h->pages[n];
  std::memset(page, 0, kIndexPageHeaderSize);
  PutShort(page, p.firstKey, 255);
  PutShort(page + 256, p.lastKey, 255);
  PutLE32(page + 512, n);
  PutLE32(page + 516, p.prev);
  PutLE32(page + 520, p.next);
  PutLE16(page + 524, p.count);
  page[526] = 0;
}

// Fences are taken again here because the file now equals the buffer, which is what PeekPage needs
// when it reads from the file. If the write fails the slot stays marked as changed.
int32_t WriteSlot(IndexHandle *h, IndexCacheSlot &s) {
  SerializePageHeader(h, s.page, s.data.get());
  if (!WriteAt(h, PageOffset(s.page), s.data.get(), kIndexPageSize))
    return PushErr(21120203, 0, std::to_string(s.page));
  s.changed = false;
  MakeFences(h, s.page, s.data.get());
  return 0;
}

// A slot for page n; the slot of the current page is never taken.
int32_t TakeSlot(IndexHandle *h, uint32_t n, int32_t protect, int32_t &slot) {
  slot = -1;
  // Below the limit a new buffer is added and nothing is evicted. A buffer that cannot be
  // allocated is reported as an error, not thrown.
  if (static_cast<int32_t>(h->slots.size()) < h->slotLimit) {
    IndexCacheSlot s;
    s.data.reset(new (std::nothrow) uint8_t[kIndexPageSize]);
    if (!s.data) return PushErr(21140301, 0, std::to_string(n));
    h->slots.push_back(std::move(s));
    slot = static_cast<int32_t>(h->slots.size()) - 1;
  } else {
    // Evict the slot with the lowest use count; counts passed on the way are aged to 0.
    uint32_t best = UINT32_MAX;
    // With use counts 3, 0, 5 the first slot is noted and aged to 0, the second is taken at once
    // because nothing can be lower, and the third keeps its 5. protect is a slot number, not a
    // page number.
    for (int32_t i = 0; i < static_cast<int32_t>(h->slots.size()); ++i) {
      if (i == protect || i == h->currentSlot) continue;
      uint32_t u = h->slots[static_cast<size_t>(i)].uses;
      if (u < best) {
        best = u;
        slot = i;
      }
      h->slots[static_cast<size_t>(i)].uses = 0;
      if (u == 0) break;
    }
    if (slot < 0) return PushErr(21140301, 0, std::to_string(n));
    IndexCacheSlot &s = h->slots[static_cast<size_t>(slot)];
    // The victim's changes exist only in its buffer, so they are written before it gets a new
    // page. If that fails the slot keeps its old page.
    if (s.changed) {
      int32_t e = WriteSlot(h, s);
      if (e != 0) return PushErr(21140100, e, std::to_string(s.page));
    }
    // Page 0 marks a slot without a page, left behind by a failed load. Otherwise the old page has
    // to be noted as not cached, or later loads would find another page's bytes.
    if (s.page != 0) h->slotOf[s.page] = -1;
  }
  // Only the bookkeeping is done here. The buffer still holds the former page or nothing defined,
  // so the caller must read or zero it.
  IndexCacheSlot &s = h->slots[static_cast<size_t>(slot)];
  s.page = n;
  s.uses = 1;
  s.changed = false;
  h->slotOf[n] = slot;
  return 0;
}

// Element 0 of the page list and of slotOf stays unused, so both are indexed by page number. An
// empty page has a blank key and record 0 as bounds. Nothing is written yet.
void MakeFirstPage(IndexHandle *h) {
  h->pageCount = 1;
  h->pages.assign(2, IndexPageInfo{});
  h->pages[1].number = 1;
  h->pages[1].firstKey.assign(static_cast<size_t>(h->header.keyLength), ' ');
  SetLastEntry(h, h->pages[1], reinterpret_cast<const uint8_t *>(h->pages[1].firstKey.data()), 0);
  h->chain.assign(1, 1u);
  h->slotOf.assign(2, -1);
}

int32_t LoadIndexPage(IndexHandle *h, uint32_t n, int32_t protect = -1) {
  // The slot is checked too, because a seek answered by PeekPage names its page as current with
  // slot -1, and such a page still has to be loaded.
  if (n == h->currentPage && h->currentSlot >= 0) return 0;
  // An index file without pages gets its first page in memory. The slot is marked as changed so
  // that eviction or close writes it out.
  if (h->pageCount == 0 && n == 1) {
    MakeFirstPage(h);
    int32_t slot = -1;
    int32_t e = TakeSlot(h, 1, protect, slot);
    if (e != 0) return e;
    std::memset(h->slots[static_cast<size_t>(slot)].data.get(), 0, kIndexPageSize);
    h->slots[static_cast<size_t>(slot)].changed = true;
    h->currentPage = 1;
    h->currentSlot = slot;
    return 0;
  }
  if (n < 1 || n > h->pageCount) return PushErr(21130101, 0, std::to_string(n));
  int32_t slot = h->slotOf[n];
  if (slot >= 0) {
    ++h->slots[static_cast<size_t>(slot)].uses;
  } else {
    int32_t e = TakeSlot(h, n, protect, slot);
    if (e != 0) return e;
    IndexCacheSlot &s = h->slots[static_cast<size_t>(slot)];
    if (!ReadAt(h, PageOffset(n), s.data.get(), kIndexPageSize)) {
      // The slot is detached before the error is reported; otherwise the next load would find the
      // page in the cache and use a half-read buffer. Current page and slot stay as they were on
      // every failed load.
      h->slotOf[n] = -1;
      s.page = 0;
      return PushErr(21140203, 0, std::to_string(n));
    }
    uint32_t found = GetLE32(s.data.get() + 512);
    // Each page carries its own number, which shows whether the bytes read really belong to this
    // page.
    if (found != n) {
      h->slotOf[n] = -1;
      s.page = 0;
      return PushErr(21140401, 0, std::to_string(found));
    }
    MakeFences(h, n, s.data.get());
  }
  h->currentPage = n;
  h->currentSlot = slot;
  return 0;
}

// Needs a loaded current page. The pointer survives growth of the slot list, since buffers are
// allocated one by one, but not the eviction of its slot.
uint8_t *CurrentData(IndexHandle *h) { return h->slots[static_cast<size_t>(h->currentSlot)].data.get(); }
// While the buffer is ahead of the file the fences describe neither reliably, so they are invalid
// until WriteSlot makes them again.
void MarkChanged(IndexHandle *h) {
  h->slots[static_cast<size_t>(h->currentSlot)].changed = true;
  h->pages[h->currentPage].fencesValid = false;
}

// Header-only changes of a page that is not in the cache are written at once.
int32_t TouchPageHeader(IndexHandle *h, uint32_t n) {
  int32_t slot = h->slotOf[n];
  if (slot >= 0) {
    // Marking is enough for a cached page: the new link already stands in the page list and
    // WriteSlot copies it into the header bytes. The entries did not move.
    h->slots[static_cast<size_t>(slot)].changed = true;
    return 0;
  }
  uint8_t hdr[kIndexPageHeaderSize];
  SerializePageHeader(h, n, hdr);
  if (!WriteAt(h, PageOffset(n), hdr, kIndexPageHeaderSize)) return PushErr(21120203, 0, std::to_string(n));
  return 0;
}

// Page n has to be the current page, because the entries are read from the current buffer. An
// empty page keeps its old bounds, so users of the bounds look at the count first.
void RefreshBounds(IndexHandle *h, uint32_t n) {
  IndexPageInfo &p = h->pages[n];
  uint8_t *data = CurrentData(h);
  int kl = h->header.keyLength;
  if (p.count == 0) return;
  p.firstKey = EntryKey(Entry(data, h, 1), kl);
  const uint8_t *last = Entry(data, h, p.count);
  SetLastEntry(h, p, last + 1, EntryRecord(last, kl));
}

// Searching from the back finds the last page at once, which is the one that sorted inserts split.
// The chain's size is returned for a page that is not in it.
size_t ChainPosition(const IndexHandle *h, uint32_t n) {
  for (size_t i = h->chain.size(); i-- > 0;)
    if (h->chain[i] == n) return i;
  return h->chain.size();
}

// The first page along the chain whose last entry is not below (key, record), else the last.
uint32_t ChainPageFor(const IndexHandle *h, const uint8_t *k, int32_t record) {
  size_t lo = 0, hi = h->chain.size();
  // Page 1 stays at the head of the chain even when it is empty. With other pages behind it, it is
  // passed over, or its outdated bounds would mislead the search.
  if (hi > 1 && h->pages[h->chain[0]].count == 0) lo = 1;
  size_t first = lo;
  const uint64_t prefix = KeyPrefix(k, h->header.keyLength, h->collation);
  // With last entries C, F and K, a search for D looks at F, then at C, and ends on the page of F.
  // The chain must not be empty; callers test pageCount first.
  while (lo < hi) {
    size_t mid = (lo + hi) / 2;
    const IndexPageInfo &p = h->pages[h->chain[mid]];
    if (p.count == 0 || CompareWithLast(h, k, prefix, record, p) > 0) lo = mid + 1;
    else hi = mid;
  }
  // A key above every last entry runs off the end and is given the last page, where it would be
  // appended.
  if (lo >= h->chain.size()) lo = h->chain.size() - 1;
  if (lo < first) lo = first;
  return h->chain[lo];
}

// A seek on a page outside a full cache reads only the entries between two fences. False
// when the page is to be loaded whole: it is in the cache, or the cache has room for it, so
// that later seeks on it read no file. found receives key and record number of the entry at pos.
bool PeekPage(IndexHandle *h, uint32_t n, const uint8_t *k, int32_t record, int32_t &pos, std::string &found) {
  const IndexPageInfo &p = h->pages[n];
  if (h->slotOf[n] >= 0 || static_cast<int32_t>(h->slots.size()) < h->slotLimit || !p.fencesValid || p.count == 0)
    return false;
  const int kl = h->header.keyLength;
  const size_t fl = static_cast<size_t>(kl) + 4;
  const size_t nf = p.fences.size() / fl;
  auto fence = [&](size_t j) { return reinterpret_cast<const uint8_t *>(p.fences.data()) + j * fl; };
  auto below = [&](const uint8_t *f) {  // (f key, f record) < (key, record)
    int c = CompareKeys(f, k, kl, h->collation);
    if (c != 0) return c < 0;
    return static_cast<int32_t>(GetLE32(f + kl)) < record;
  };
  size_t lo = 0, hi = nf;
  while (lo < hi) {
    size_t mid = (lo + hi) / 2;
    if (below(fence(mid))) lo = mid + 1;
    else hi = mid;
  }
  const size_t fencesBelow = lo;
  // An answer from memory alone: fence j stands at entry 1 + 16 * j. Past the last fence the
  // position is count + 1 and found is empty, which the caller takes as no entry.
  auto atFence = [&](size_t j) {
    if (j < nf) {
      pos = static_cast<int32_t>(1 + j * kFenceStep);
      found.assign(reinterpret_cast<const char *>(fence(j)), fl);
    } else {
      pos = p.count + 1;
      found.clear();
    }
    return true;
  };
  if (fencesBelow == 0) return atFence(0);
  // Take 40 entries with fences at 1, 17 and 33. Two fences below the key leave entries 18 to 32
  // to read, three leave 34 to 40. With 33 entries and three fences below, start 34 exceeds end
  // 33, so the position is 34, past the end.
  const int32_t start = static_cast<int32_t>(2 + (fencesBelow - 1) * kFenceStep);
  const int32_t end = std::min<int32_t>(static_cast<int32_t>(fencesBelow * kFenceStep), p.count);
  if (start > end) return atFence(fencesBelow);
  std::string window(static_cast<size_t>(end - start + 1) * static_cast<size_t>(h->entrySize), '\0');
  int64_t off = PageOffset(n) + kIndexPageHeaderSize + static_cast<int64_t>(start - 1) * h->entrySize;
  // A failed read is not reported from here: false makes SeekIndexKey load the page whole, and
  // that load reports the error if it fails too.
  if (!ReadAt(h, off, window.data(), window.size())) return false;
  const auto *w = reinterpret_cast<const uint8_t *>(window.data());
  int32_t i = 0, j = end - start;
  while (i <= j) {
    int32_t m = (i + j) / 2;
    if (CompareWithEntry(h, k, record, w + static_cast<size_t>(m) * static_cast<size_t>(h->entrySize)) > 0) i = m + 1;
    else j = m - 1;
  }
  // Every entry read lies below the key, so the next fence, or the end of the page, is the answer
  // without another read.
  if (i > end - start) return atFence(fencesBelow);
  pos = start + i;
  found.assign(reinterpret_cast<const char *>(w + static_cast<size_t>(i) * static_cast<size_t>(h->entrySize) + 1), fl);
  return true;
}

// Loads the page where (key, record) is or belongs and gives the position there.
int32_t LocateIndexKey(IndexHandle *h, const std::string &key, int32_t record, int32_t &pos) {
  pos = 1;
  int32_t e = 0;
  // With no page yet, page 1 is created in memory and the entry belongs at position 1.
  if (h->pageCount == 0) {
    e = LoadIndexPage(h, 1);
    if (e != 0) return PushErr(21170300, e);
    return 0;
  }
  const auto *k = reinterpret_cast<const uint8_t *>(key.data());
  uint32_t n = ChainPageFor(h, k, record);
  e = LoadIndexPage(h, n);
  if (e != 0) return PushErr(21170300, e, std::to_string(n));
  uint8_t *data = CurrentData(h);
  // The loop ends at the first entry not below (key, record). Record 0 therefore lands on the
  // first of several equal keys, while a real record number lands on its own entry or where it
  // would go.
  int32_t i = 1, j = h->pages[n].count;
  while (i <= j) {
    int32_t m = (i + j) / 2;
    // The next probe is the middle of one half: both are asked for from memory at once.
    __builtin_prefetch(Entry(data, h, (i + m - 1) / 2) + 1);
    __builtin_prefetch(Entry(data, h, (m + 1 + j) / 2) + 1);
    if (CompareWithEntry(h, k, record, Entry(data, h, m)) > 0) i = m + 1;
    else j = m - 1;
  }
  pos = i;
  // A position past the end is moved to the first entry of the following page. It stays only on a
  // page with no successor, where it means append or not found.
  if (pos > h->pages[n].count && h->pages[n].next != 0 && h->pages[n].count > 0) {
    uint32_t next = h->pages[n].next;
    e = LoadIndexPage(h, next);
    if (e != 0) return PushErr(21160100, e, std::to_string(next));
    pos = 1;
  }
  return 0;
}

// The full page keeps its first keep entries (half when keep is 0) and the rest move to a new page.
int32_t SplitIndexPage(IndexHandle *h, int32_t keepCount = 0) {
  // The split leaves the full page current. The caller must compare its position with the new
  // count and load the page that its entry falls into.
  if (h->pageCount >= kIndexMaxPages) return PushErr(21180601, 0, h->header.fileName);
  uint32_t full = h->currentPage;
  int32_t fullSlot = h->currentSlot;
  uint32_t n = h->pageCount + 1;
  // Both lists grow before the slot is taken, because TakeSlot records the slot under the new page
  // number. On failure they shrink again, so no page number stays in use without a page.
  h->pages.emplace_back();
  h->slotOf.push_back(-1);
  h->pageCount = n;
  int32_t slot = -1;
  int32_t e = TakeSlot(h, n, fullSlot, slot);
  if (e != 0) {
    h->pages.pop_back();
    h->slotOf.pop_back();
    h->pageCount = n - 1;
    return PushErr(21180100, e);
  }
  // References into the page list are taken only now: adding the new page may have moved the list
  // in memory and left earlier ones dangling.
  IndexPageInfo &fp = h->pages[full];
  // With 100 entries a keep count of 0 leaves 50 and moves 50; a keep count of 90 moves 10. The
  // moved entries' bytes remain in the old page but lie beyond its count and are ignored.
  int32_t keep = keepCount > 0 && keepCount < fp.count ? keepCount : fp.count / 2;
  int32_t moved = fp.count - keep;
  uint8_t *src = h->slots[static_cast<size_t>(fullSlot)].data.get();
  uint8_t *dst = h->slots[static_cast<size_t>(slot)].data.get();
  std::memset(dst, 0, kIndexPageSize);
  std::memcpy(Entry(dst, h, 1), Entry(src, h, keep + 1), static_cast<size_t>(moved) * h->entrySize);
  IndexPageInfo &np = h->pages[n];
  np.number = n;
  np.count = static_cast<uint16_t>(moved);
  np.prev = full;
  np.next = fp.next;
  uint32_t oldNext = fp.next;
  fp.next = n;
  fp.count = static_cast<uint16_t>(keep);
  int kl = h->header.keyLength;
  np.firstKey = EntryKey(Entry(dst, h, 1), kl);
  SetLastEntry(h, np, Entry(dst, h, moved) + 1, EntryRecord(Entry(dst, h, moved), kl));
  SetLastEntry(h, fp, Entry(src, h, keep) + 1, EntryRecord(Entry(src, h, keep), kl));
  h->slots[static_cast<size_t>(fullSlot)].changed = true;
  h->slots[static_cast<size_t>(slot)].changed = true;
  // The chain list must follow the next links exactly, since searches use the list and stepping
  // uses the links.
  h->chain.insert(h->chain.begin() + static_cast<std::ptrdiff_t>(ChainPosition(h, full) + 1), n);
  // The page behind the new one has to point back to it; OpenIndexFile refuses an index whose back
  // links do not match.
  if (oldNext != 0) {
    h->pages[oldNext].prev = n;
    e = TouchPageHeader(h, oldNext);
    if (e != 0) return PushErr(21180400, e, std::to_string(oldNext));
  }
  return 0;
}

// Drops all cached pages without writing them, so changes have to be written first. The header and
// the file itself are not touched; callers close the file on their own.
void ReleaseHandle(IndexHandle *h) {
  h->slots.clear();
  h->slotOf.clear();
  h->pages.clear();
  h->chain.clear();
  h->collection.release();
  h->currentPage = 0;
  h->currentSlot = -1;
  h->cursor = 0;
  h->pageCount = 0;
  h->buildState = 0;
}

int32_t FinishBulkBuild(IndexHandle *h);
void DropRuns(IndexHandle *h);

}  // namespace

// ---------------------------------------------------------------- header

void EncodeIndexHeader(const IndexHeader &h, uint8_t *out) {
  // out must have room for kIndexHeaderSize bytes. Zeroing them first ends the expression and
  // blanks the unused part of each text field.
  std::memset(out, 0, kIndexHeaderSize);
  PutLE32(out, h.signature);
  size_t n = std::min<size_t>(h.keyExpr.size(), kKeyExprMax);
  std::memcpy(out + kOffKeyExpr, h.keyExpr.data(), n);
  out[kOffKeyLayout] = h.keyLayout;
  PutShort(out + kOffFileName, h.fileName, 255);
  PutShort(out + kOffTable, h.tableName, 15);
  PutLE32(out + kOffKeyLength, static_cast<uint32_t>(h.keyLength));
  PutLE32(out + kOffRecordCount, static_cast<uint32_t>(h.recordCount));
  PutLE32(out + kOffDate, static_cast<uint32_t>(h.creationDate));
  PutLE32(out + kOffCollation, static_cast<uint32_t>(h.collation));
  out[kOffKeyType] = h.keyType;
}

void DecodeIndexHeader(const uint8_t *in, IndexHeader &h) {
  h.signature = GetLE32(in);
  const char *k = reinterpret_cast<const char *>(in + kOffKeyExpr);
  // Reads up to the first zero but never more than 1023 bytes, so an expression without its zero
  // cannot take in the layout mark.
  h.keyExpr.assign(k, strnlen(k, kOffKeyLayout - kOffKeyExpr));
  h.keyLayout = in[kOffKeyLayout];
  h.fileName = GetShort(in + kOffFileName, 255);
  h.tableName = GetShort(in + kOffTable, 15);
  h.keyLength = static_cast<int32_t>(GetLE32(in + kOffKeyLength));
  h.recordCount = static_cast<int32_t>(GetLE32(in + kOffRecordCount));
  h.creationDate = static_cast<int32_t>(GetLE32(in + kOffDate));
  h.collation = static_cast<int32_t>(GetLE32(in + kOffCollation));
  h.keyType = in[kOffKeyType];
}

// Cuts at the first zero or, where there is none, at 1024 characters.
std::string IndexKeyExprText(const IndexHeader &h) { return h.keyExpr.substr(0, std::min<size_t>(h.keyExpr.find('\0'), 1024)); }

int32_t IndexEntriesPerPage(int32_t keyLength) {
  // The five extra bytes are the length byte and the record number. An odd count is lowered by
  // one, say 163 to 162, so that a half split of a full page gives two equal pages.
  int32_t n = (kIndexPageSize - kIndexPageHeaderSize) / (keyLength + 5);
  return n % 2 == 1 ? n - 1 : n;
}

bool IndexStoredKey(const IndexHandle *h, const std::string &key, std::string &stored) {
  stored = key;
  // Number keys arrive as text and are turned into a form that sorts as the numbers do. Empty text
  // or text that is no number gives false, and then stored must not be used.
  if (h->header.keyType == 1 || h->header.keyType == 2) {
    TrimStr(stored);
    double x = 0.0;
    if (stored.empty() || ParseReal(stored, x) != 0) return false;
    if (!MakeNumericKey(stored, h->header.keyType == 1)) return false;
  }
  // Text is padded with blanks or cut, because all keys of an index have one length: with length 5
  // "AB" becomes "AB" and three blanks. Two texts that differ only behind the key length become
  // equal keys.
  stored.resize(static_cast<size_t>(h->header.keyLength), ' ');
  return true;
}

// ---------------------------------------------------------------- create, open, close

int32_t CreateIndexFile(IndexHeader *header, const std::string &keyText, const std::string &fileName,
                        uint8_t keyType, int32_t keyLength, const std::string &tableFileName) {
  if (!header) return PushErr(21010101);
  // Number keys have a fixed length by type, so the length passed in counts only for text keys. It
  // is set before the range test below.
  if (keyType == 1) keyLength = 30;
  if (keyType == 2) keyLength = 12;
  if (keyText.empty() || fileName.empty() || tableFileName.empty() || keyLength < 1 ||
      keyLength > kIndexMaxKeyLength || keyType > 2)
    return PushErr(21010201, 0, fileName);
  IndexHeader h;
  // The header goes to disk as unfinished. Until CloseIndexFile replaces the mark, only a call
  // with acceptUnfinished can open the file, so a build that breaks off is not taken for a usable
  // index.
  h.signature = kIndexUnfinished;
  h.keyExpr = keyText.substr(0, kKeyExprMax);
  h.keyLayout = kNumericKeyLayout;
  h.fileName = fileName.substr(0, 255);
  h.tableName = BareTableName(tableFileName).substr(0, 15);
  h.keyLength = keyLength;
  // -1 stands for not known yet: the record count test in OpenIndexFile skips a negative count,
  // and CloseIndexFile sets the date only while it is -1.
  h.recordCount = -1;
  h.creationDate = -1;
  h.collation = ASCIISort;
  h.keyType = keyType;
  *header = h;
  uint8_t bytes[kIndexHeaderSize];
  EncodeIndexHeader(h, bytes);
  BinFile f;
  int32_t r = CreateBinFile(fileName, f, false);
  if (r == 0) {
    int64_t done = 0;
    r = BlockWrite(f, bytes, kIndexHeaderSize, &done);
    // A short write without an error code still counts as a failure. The file is closed in either
    // case, and the first error is the one reported.
    if (r == 0 && done != kIndexHeaderSize) r = 1;
    int32_t c = CloseFileResult(f);
    if (r == 0) r = c;
  }
  if (r != 0) return PushErr(21010300, r, fileName);
  return 0;
}

int32_t OpenIndexFile(IndexHandle *h, std::string fileName, bool recordCountCheck, bool checkOnly,
                      int32_t tableRecordCount, bool search, bool acceptUnfinished, int64_t pageCacheBytes,
                      const std::string &tableFileName) {
  if (!h) return PushErr(21020101);
  // The handle can be used again, but whatever it still caches is dropped unwritten, so an open
  // index has to be closed first.
  ReleaseHandle(h);
  h->unique = 0;
  h->updateFailed = false;
  int32_t r = OpenBinFile(fileName, h->file, search, false, 2);
  if (r != 0) return PushErr(21020200, r, fileName);
  h->fileOpen = true;
  // Every failure after the file is open leaves through here, so the handle ends up empty and the
  // file closed.
  auto PushErrClosing = [&](int32_t id, int32_t passed, const std::string &text) {
    // The file is named as it is called on disk (Species.fix, not the SPECIES.FIX asked for).
    const std::string shown = text == fileName ? DiskSpelling(fileName) : text;
    ReleaseHandle(h);
    CloseFileQuiet(h->file);
    h->fileOpen = false;
    return PushErr(id, passed, shown);
  };
  uint8_t bytes[kIndexHeaderSize];
  // A file cut short is no index; one the disk fails to read keeps the disk's answer.
  // error ids: 21020302
  if (!ReadAt(h, 0, bytes, kIndexHeaderSize))
    return PushErrClosing(LastIOResult == 38 ? 21020300 : 21020302, 0, fileName);
  DecodeIndexHeader(bytes, h->header);
  const IndexHeader &hd = h->header;
  bool sigOk = hd.signature == kIndexFinished || (acceptUnfinished && hd.signature == kIndexUnfinished);
  // The table name was cut to 15 characters when stored, so the name compared with it is cut in
  // the same way.
  if (!sigOk || UpperCopy(hd.tableName) != BareTableName(tableFileName).substr(0, 15))
    return PushErrClosing(21020401, 0, fileName);
  // A valid file is the header and a whole number of pages. Anything else points to a write that
  // broke off.
  int64_t size = BinFileSize(h->file);
  if (size < kIndexHeaderSize || (size - kIndexHeaderSize) % kIndexPageSize != 0)
    return PushErrClosing(21020501, 0, fileName);
  if (hd.keyLength < 1 || hd.keyLength > kIndexMaxKeyLength || hd.keyType > 2)
    return PushErrClosing(21021501, 0, fileName);
  // Number keys of the older layout sort negative and very wide numbers elsewhere, so a FIND
  // would miss them without a word: such an index is built again, not used.
  if (hd.keyType != 0 && hd.keyLayout != kNumericKeyLayout) return PushErrClosing(21021801, 0, fileName);
  // A count of 0 passes only while the table is still empty: records added since went in
  // without this index.
  if (recordCountCheck && hd.recordCount >= 0 && hd.recordCount != tableRecordCount)
    return PushErrClosing(21021305, 0, fileName);
  // The entries lie in the order of the collation in force when the index was made; under another
  // one, binary searches would go astray.
  if (hd.collation != ASCIISort) return PushErrClosing(21021401, 0, fileName);
  // The check covers the header and the file size only, not pages or chain. It leaves the decoded
  // header in the handle and the file closed.
  if (checkOnly) {
    CloseFileQuiet(h->file);
    h->fileOpen = false;
    return 0;
  }
  int64_t pages = (size - kIndexHeaderSize) / kIndexPageSize;
  if (pages > kIndexMaxPages) return PushErrClosing(21021501, 0, fileName);
  h->pageCount = static_cast<uint32_t>(pages);
  h->entrySize = hd.keyLength + 5;
  h->entriesPerPage = static_cast<uint16_t>(IndexEntriesPerPage(hd.keyLength));
  // Memory for the page list, with room for 256 more pages, is taken off the budget and the rest
  // is divided into slots. There are never more than pages + 256 slots, and a budget that does not
  // even cover the list still yields four.
  int64_t headerBytes = (pages + 256) * kIndexPageHeaderSize;
  int64_t slots = (pageCacheBytes - headerBytes) / kIndexPageSize;
  slots = std::min<int64_t>(slots, pages + 256);
  h->slotLimit = static_cast<int32_t>(std::max<int64_t>(slots, kMinSlots));
  h->collation = hd.collation;
  // The name in the file may be from before a rename or move. CloseIndexFile opens or erases by
  // this field, so it must name the file opened now.
  h->header.fileName = fileName.substr(0, 255);
  try {
    h->pages.assign(static_cast<size_t>(pages) + 1, IndexPageInfo{});
    h->slotOf.assign(static_cast<size_t>(pages) + 1, -1);
  } catch (const std::bad_alloc &) {
    return PushErrClosing(21021000, 0, "HF");
  }
  int kl = hd.keyLength;
  // Every page is read once, a stretch of pages a read: its header goes to the list, its
  // fences are taken.
  constexpr uint32_t kPagesARead = 64;
  std::vector<uint8_t> block(static_cast<size_t>(std::min(h->pageCount, kPagesARead)) * kIndexPageSize);
  for (uint32_t n = 1; n <= h->pageCount; ++n) {
    // Pages 1, 65, 129 and so on start a new read. Page 70 has k = 5 and lies in the block read at
    // page 65.
    const uint32_t k = (n - 1) % kPagesARead;
    if (k == 0) {
      const uint32_t pages = std::min(kPagesARead, h->pageCount - n + 1);
      // After a failed block read its pages are read one at a time. If they all succeed, the open
      // goes on with that data.
      if (!ReadAt(h, PageOffset(n), block.data(), static_cast<size_t>(pages) * kIndexPageSize)) {
        // The page that cannot be read is the one named.
        for (uint32_t m = n; m < n + pages; ++m)
          if (!ReadAt(h, PageOffset(m), block.data() + static_cast<size_t>(m - n) * kIndexPageSize, kIndexPageSize))
            return PushErrClosing(21021100, 0, std::to_string(m));
      }
    }
    const uint8_t *buf = block.data() + static_cast<size_t>(k) * kIndexPageSize;
    IndexPageInfo &p = h->pages[n];
    p.number = GetLE32(buf + 512);
    p.prev = GetLE32(buf + 516);
    p.next = GetLE32(buf + 520);
    p.count = GetLE16(buf + 524);
    if (p.number != n) return PushErrClosing(21021100, 0, std::to_string(n));
    // Links index the page list and the count bounds the entries read below, so out-of-range
    // values must be refused before anything uses them.
    if (p.count > h->entriesPerPage || p.prev > h->pageCount || p.next > h->pageCount || p.prev == n || p.next == n)
      return PushErrClosing(21021601, 0, std::to_string(n));
    // The bounds are taken from the first and last entry, not from the copies in the page header.
    if (p.count > 0) {
      p.firstKey = EntryKey(Entry(buf, h, 1), kl);
      const uint8_t *last = Entry(buf, h, p.count);
      SetLastEntry(h, p, last + 1, EntryRecord(last, kl));
    } else {
      p.firstKey.assign(static_cast<size_t>(kl), ' ');
      SetLastEntry(h, p, reinterpret_cast<const uint8_t *>(p.firstKey.data()), 0);
    }
    MakeFences(h, n, buf);
  }
  // The chain from page 1: every link in range, each page once, back links matching.
  if (h->pageCount > 0) {
    // Without the seen marks a circular chain would never end. Pages outside the chain are
    // accepted, since DeleteIndexKey leaves emptied pages in the file. The list built here must
    // run in key order for ChainPageFor.
    std::vector<uint8_t> seen(h->pageCount + 1, 0);
    if (h->pages[1].prev != 0) return PushErrClosing(21021701, 0, "1");
    for (uint32_t n = 1; n != 0; n = h->pages[n].next) {
      if (seen[n]) return PushErrClosing(21021701, 0, std::to_string(n));
      seen[n] = 1;
      uint32_t next = h->pages[n].next;
      if (next != 0 && h->pages[next].prev != n) return PushErrClosing(21021701, 0, std::to_string(next));
      h->chain.push_back(n);
    }
    int32_t e = LoadIndexPage(h, 1);
    if (e != 0) return PushErrClosing(21021200, e, "Page 1");
  }
  // A cursor of 0 means no entry yet: IndexNext starts at the first entry from there and IndexPrev
  // at the last.
  h->cursor = 0;
  return 0;
}

int32_t CloseIndexFile(IndexHandle *h, bool deleteFile, int32_t tableRecordCount) {
  if (!h || (h->header.signature != kIndexFinished && h->header.signature != kIndexUnfinished))
    return PushErr(21100101);
  int32_t res = 0;
  // The collected keys are still only in memory and run files, so they have to go into the pages
  // before the slots are written. For a file about to be deleted that work is skipped.
  if (h->buildState == 1 && !deleteFile) {
    int32_t e = FinishBulkBuild(h);
    if (e != 0) res = PushErr(21100200, e, h->header.fileName);
  }
  h->collection.release();
  DropRuns(h);
  h->buildState = 0;
  if (h->fileOpen) {
    if (!deleteFile) {
      // Goes on after a failed page so that the others still reach the disk. Only the first error
      // is reported.
      for (IndexCacheSlot &s : h->slots) {
        if (s.page != 0 && s.changed) {
          int32_t e = WriteSlot(h, s);
          if (e != 0 && res == 0) res = PushErr(21100400, e, std::to_string(s.page));
        }
      }
    }
    int32_t e = CloseFileResult(h->file);
    if (e != 0 && res == 0) res = PushErr(21100800, e, h->header.fileName);
    h->fileOpen = false;
  }
  std::string name = h->header.fileName;
  // An index that missed a write of its table is not made to look whole.
  const bool whole = !h->updateFailed && (!h->area || (h->inStep && IsOpenWorkArea(h->area) &&
                                                       h->writesSeen == h->area->recordWrites));
  // The header changes only if all went well, no update failed and, for an attached index, it
  // began in step with its table and has seen every record write. A handle without an area has no
  // writes to compare.
  if (res == 0 && !deleteFile && whole &&
      (h->header.signature == kIndexUnfinished || tableRecordCount != h->header.recordCount)) {
    // The finished mark is written last, after the pages are out and the file is closed without
    // error. An interruption before this leaves the old mark, so a half-written new index stays
    // unfinished.
    h->header.signature = kIndexFinished;
    if (h->header.creationDate == -1) {
      int32_t day = 0;
      if (ParseDate(TodayText(), day) != 0) day = 0;
      h->header.creationDate = day;
    }
    h->header.recordCount = tableRecordCount;
    h->header.collation = ASCIISort;
    uint8_t bytes[kIndexHeaderSize];
    EncodeIndexHeader(h->header, bytes);
    BinFile f;
    std::string n = name;
    // The handle's file is already closed, so the header is rewritten through a file of its own.
    int32_t r = OpenBinFile(n, f, false, false, 2);
    if (r == 0) {
      int64_t done = 0;
      r = BlockWrite(f, bytes, kIndexHeaderSize, &done);
      int32_t c = CloseFileResult(f);
      if (r == 0) r = c;
    }
    if (r != 0) res = PushErr(21100900, r, name);
  }
  // When the file is to go, earlier errors no longer matter and the result is 0.
  if (deleteFile) {
    EraseFileQuiet(name);
    res = 0;
  }
  ReleaseHandle(h);
  h->header = IndexHeader{};
  return res;
}

// In step means finished and made for as many records as the area has now. Counting of writes
// starts at the area's present number, so this has to run before further records are written.
void AttachIndexToArea(IndexHandle *h, WorkArea *area) {
  if (!h) return;
  h->area = area;
  h->inStep = area && h->header.signature == kIndexFinished && h->header.recordCount == area->recordCount;
  h->writesSeen = area ? area->recordWrites : 0;
}

// ---------------------------------------------------------------- keys

int32_t PrepareBulkBuild(IndexHandle *h, int32_t recordCount) {
  // Returning 0 without setting the build state is not an error: InsertIndexKey then puts each key
  // directly into the pages. The same happens when the memory cannot be had.
  if (!h || recordCount < 1) return 0;
  int64_t budget = static_cast<int64_t>(BufferSizeMB) * 1048576 / (h->header.keyLength + 9);
  // Beyond the budget the keys are sorted in runs of the budget's size on disk and merged.
  int64_t chunk = std::min<int64_t>(recordCount, std::max<int64_t>(budget, 1024));
  if (!h->collection.reserve(static_cast<size_t>(chunk) * static_cast<size_t>(h->header.keyLength + 4))) return 0;
  h->collectionCapacity = recordCount;
  // A limit of 0 means everything is sorted in memory. With room for 289262 keys, a table of
  // 500000 records writes one run of that size and keeps the remaining 210738 keys in memory for
  // the merge.
  h->chunkLimit = recordCount >= budget ? static_cast<int32_t>(chunk) : 0;
  h->collected = 0;
  h->runFiles.clear();
  h->buildState = 1;
  return 0;
}

namespace {

// key: the stored key, key length bytes.
int32_t InsertStored(IndexHandle *h, const uint8_t *key, int32_t record) {
  int32_t pos = 0, e = 0;
  const int kl = h->header.keyLength;
  auto keyText = [&] { return std::string(reinterpret_cast<const char *>(key), static_cast<size_t>(kl)); };
  // State 2 delivers keys in sorted order, so each one goes behind the last entry of the last page
  // and no search is needed. Out-of-order keys would break the index here.
  if (h->buildState == 2) {
    if (h->currentSlot < 0) {
      e = LoadIndexPage(h, h->chain.empty() ? 1 : h->chain.back());
      if (e != 0) return PushErr(21190400, e, keyText());
    }
    pos = h->pages[h->currentPage].count + 1;
  } else {
    e = LocateIndexKey(h, keyText(), record, pos);
    if (e != 0) return PushErr(21190400, e, keyText());
  }
  if (h->pages[h->currentPage].count >= h->entriesPerPage) {
    uint32_t full = h->currentPage;
    // Sorted keys only ever go to the last page: a half split would leave every page behind
    // half empty, so the bulk build leaves them nine tenths full (room for later inserts).
    const int32_t keep = h->buildState == 2 ? h->entriesPerPage - std::max(h->entriesPerPage / 10, 1) : 0;
    e = SplitIndexPage(h, keep);
    if (e != 0) return PushErr(21190500, e, keyText());
    // After a half split of 100 entries, position 70 becomes 20 on the new page and position 50
    // stays. In a bulk build with 162 per page, 146 are kept, so the entry for position 163
    // becomes the 17th of the new page.
    int32_t lower = h->pages[full].count;
    if (pos > lower) {
      e = LoadIndexPage(h, h->pages[full].next);
      if (e != 0) return PushErr(21190600, e, keyText());
      pos -= lower;
    } else {
      e = LoadIndexPage(h, full);
      if (e != 0) return PushErr(21190700, e, keyText());
    }
  }
  uint32_t n = h->currentPage;
  // Page reference and buffer are fetched after the split, which may have enlarged the page list
  // and changed the current slot.
  IndexPageInfo &p = h->pages[n];
  uint8_t *data = CurrentData(h);
  uint8_t *at = Entry(data, h, pos);
  if (pos <= p.count)
    std::memmove(at + h->entrySize, at, static_cast<size_t>(p.count - pos + 1) * h->entrySize);
  at[0] = static_cast<uint8_t>(kl);
  std::memcpy(at + 1, key, static_cast<size_t>(kl));
  PutLE32(at + 1 + kl, static_cast<uint32_t>(record));
  // The count is raised before the test for the last position, so pos equals p.count exactly when
  // the new entry is the last one.
  ++p.count;
  const char *k = reinterpret_cast<const char *>(key);
  if (pos == 1) p.firstKey.assign(k, static_cast<size_t>(kl));
  if (pos == p.count) SetLastEntry(h, p, key, record);
  MarkChanged(h);
  return 0;
}

// The order of the collected entries: by key (sort weights), then by the record number, which
// follows the key big-endian and is compared as a number, never through the collation. A
// most-significant-byte radix sort of entry numbers; a byte all entries of a group share costs
// one counting pass, small groups are sorted by comparison.
class CollectionSorter {
 public:
  explicit CollectionSorter(const IndexHandle *h)
      : base_(h->collection.data()),
        rs_(static_cast<size_t>(h->header.keyLength) + 4),
        kl_(static_cast<size_t>(h->header.keyLength)),
        weights_(h->collation != 1),
        count_(h->collection.size / rs_) {}

  std::vector<uint32_t> Sort() {
    const size_t n = count_;
    std::vector<uint32_t> order(n);
    // Only entry numbers are moved, never the entries, which keeps the collection in place for the
    // readers that follow the order.
    for (size_t i = 0; i < n; ++i) order[i] = static_cast<uint32_t>(i);
    std::vector<uint32_t> scratch(n);
    struct Group {
      size_t at, count, depth;
    };
    // Groups wait on a list instead of in recursive calls, so long common prefixes cannot exhaust
    // the stack. The groups do not overlap, so the order of handling them does not matter.
    std::vector<Group> todo;
    if (n > 1) todo.push_back({0, n, 0});
    while (!todo.empty()) {
      Group g = todo.back();
      todo.pop_back();
      uint32_t *a = order.data() + g.at;
      while (g.depth < rs_ && g.count > kSmallGroup) {
        uint32_t counts[256] = {};
        for (size_t i = 0; i < g.count; ++i) ++counts[ByteOf(a[i], g.depth)];
        if (counts[ByteOf(a[0], g.depth)] == g.count) {
          ++g.depth;
          continue;
        }
        uint32_t starts[256];
        uint32_t sum = 0;
        for (int b = 0; b < 256; ++b) {
          starts[b] = sum;
          sum += counts[b];
        }
        // First bytes B, A, B would give starts A = 0 and B = 1 and so the order second, first,
        // third entry. Entries with the same byte keep their relative order.
        for (size_t i = 0; i < g.count; ++i) scratch[starts[ByteOf(a[i], g.depth)]++] = a[i];
        std::memcpy(a, scratch.data(), g.count * sizeof(uint32_t));
        size_t at = 0;
        for (int b = 0; b < 256; ++b) {
          // A group of one is already in its final place. Larger ones go on with the next byte.
          if (counts[b] > 1) todo.push_back({g.at + at, counts[b], g.depth + 1});
          at += counts[b];
        }
        g.count = 0;
      }
      // At full depth the entries are identical in everything compared, so nothing is left to
      // sort.
      if (g.count > 1 && g.depth < rs_)
        std::sort(a, a + g.count, [&](uint32_t x, uint32_t y) { return Less(x, y, g.depth); });
    }
    return order;
  }

 private:
  static constexpr size_t kSmallGroup = 32;
  // Weights apply to key bytes only. The four bytes behind them are the record number and are
  // taken as they are.
  uint8_t ByteOf(uint32_t i, size_t d) const {
    const uint8_t c = base_[static_cast<size_t>(i) * rs_ + d];
    return weights_ && d < kl_ ? CollationTable[c] : c;
  }
  // Entries x and y agree before byte d.
  bool Less(uint32_t x, uint32_t y, size_t d) const {
    const uint8_t *p = base_ + static_cast<size_t>(x) * rs_, *q = base_ + static_cast<size_t>(y) * rs_;
    if (weights_) {
      for (; d < kl_; ++d) {
        const uint8_t wp = CollationTable[p[d]], wq = CollationTable[q[d]];
        if (wp != wq) return wp < wq;
      }
    }
    // With weights, d has reached the end of the key by now and only the record number decides. In
    // byte order the rest of the key and the record number are compared in one go.
    return std::memcmp(p + d, q + d, rs_ - d) < 0;
  }

  const uint8_t *base_;
  size_t rs_, kl_;
  bool weights_;
  size_t count_;
};

std::vector<uint32_t> SortCollection(const IndexHandle *h) { return CollectionSorter(h).Sort(); }

// Turns the big-endian record number of a collected entry back into a number. FinishBulkBuild must
// have set state 2, so that the entry is appended.
int32_t InsertCollected(IndexHandle *h, const uint8_t *r) {
  const int kl = h->header.keyLength;
  int32_t rec = static_cast<int32_t>(GetBE32(r + kl));
  int32_t e = InsertStored(h, r, rec);
  return e != 0 ? PushErr(21091400, e, std::string(reinterpret_cast<const char *>(r), static_cast<size_t>(kl))) : 0;
}

void DropRuns(IndexHandle *h) {
  for (const std::string &f : h->runFiles) EraseFileQuiet(f);
  h->runFiles.clear();
}

// Keys beyond the memory budget: each full collection is sorted and written to a run file,
// and the runs are merged at the end.
int32_t SpillRun(IndexHandle *h) {
  static uint32_t counter = 0;
  std::string folder;
  GetTempFolder(folder);
  // Process number and counter keep the runs of several programs, and of several builds in one
  // program, apart in the shared folder.
  std::string name = folder + "VXRUN" + std::to_string(::getpid()) + "_" + std::to_string(++counter) + ".TMP";
  BinFile f;
  int32_t r = CreateBinFile(name, f, true);
  if (r != 0) return PushErr(21090200, r, name);
  // Noted as soon as the file exists, so that DropRuns erases it even when writing it fails.
  h->runFiles.push_back(name);
  const size_t rs = static_cast<size_t>(h->header.keyLength + 4);
  const std::vector<uint32_t> order = SortCollection(h);
  std::vector<uint8_t> out;
  out.reserve(std::min<size_t>(order.size() * rs, 1 << 20));
  for (size_t i = 0; i < order.size() && r == 0; ++i) {
    const uint8_t *rec = h->collection.data() + static_cast<size_t>(order[i]) * rs;
    out.insert(out.end(), rec, rec + rs);
    // Entries go out in pieces of about a megabyte; the second condition writes what is left after
    // the last one.
    if (out.size() >= (1u << 20) || i + 1 == order.size()) {
      r = BlockWrite(f, out.data(), static_cast<int64_t>(out.size()));
      out.clear();
    }
  }
  int32_t c = CloseFileResult(f);
  if (r == 0) r = c;
  if (r != 0) return PushErr(21090300, r, name);
  // The collection is emptied only once the run is completely on disk.
  h->collection.clear();
  return 0;
}

// A sorted run: a run file read in blocks, or the last collection in memory through its order.
struct RunReader {
  BinFile file;
  std::vector<uint8_t> buf;
  size_t pos = 0, len = 0;
  const uint8_t *base = nullptr;
  const uint32_t *order = nullptr;
  size_t count = 0, at = 0;
  // Valid only after Fill or Next has answered true, and only until the next call of either.
  const uint8_t *Peek(size_t rs) const { return order ? base + static_cast<size_t>(order[at]) * rs : buf.data() + pos; }
  bool Next(size_t rs) {
    if (order) return ++at < count;
    pos += rs;
    return Fill(rs);
  }
  bool Fill(size_t rs) {
    if (order) return at < count;
    // With 24-byte entries a 65536-byte buffer holds 2730 whole entries and 16 bytes of the next.
    // Those 16 are moved to the front and the next block is read behind them. False means that
    // less than one entry is left.
    if (pos + rs <= len) return true;
    size_t keep = len - pos;
    std::memmove(buf.data(), buf.data() + pos, keep);
    int64_t got = 0;
    BlockRead(file, buf.data() + keep, static_cast<int64_t>(buf.size() - keep), &got);
    len = keep + static_cast<size_t>(std::max<int64_t>(got, 0));
    pos = 0;
    return len >= rs;
  }
};

// The run files and the last collection (in the order last gives) are merged into the pages.
int32_t MergeRuns(IndexHandle *h, const std::vector<uint32_t> &last) {
  const size_t rs = static_cast<size_t>(h->header.keyLength + 4);
  const int kl = h->header.keyLength;
  // The collection in memory gets a reader of its own behind those of the files, unless it is
  // empty. Reader i therefore belongs to run file i.
  std::vector<RunReader> runs(h->runFiles.size() + (last.empty() ? 0 : 1));
  for (size_t i = 0; i < h->runFiles.size(); ++i) {
    std::string name = h->runFiles[i];
    int32_t r = OpenBinFile(name, runs[i].file, false, true, 0);
    if (r != 0) {
      for (size_t j = 0; j < i; ++j) CloseFileQuiet(runs[j].file);
      return PushErr(21090400, r, name);
    }
    runs[i].buf.resize(std::max<size_t>(rs * 2, 1 << 16));
  }
  if (!last.empty()) {
    RunReader &m = runs.back();
    m.base = h->collection.data();
    m.order = last.data();
    m.count = last.size();
  }
  const int collation = h->collation;
  // Heap of run numbers, the run whose entry comes first on top.
  auto greater = [&](size_t a, size_t b) {
    const uint8_t *x = runs[a].Peek(rs), *y = runs[b].Peek(rs);
    // In byte order key and big-endian record number compare as one.
    if (collation == 1) return std::memcmp(x, y, rs) > 0;
    int c = CompareKeys(x, y, kl, collation);
    if (c != 0) return c > 0;
    return std::memcmp(x + kl, y + kl, 4) > 0;
  };
  std::vector<size_t> heap;
  // Only runs that have an entry take part, because the comparison looks at the current entry of
  // both sides.
  for (size_t i = 0; i < runs.size(); ++i)
    if (runs[i].Fill(rs)) heap.push_back(i);
  int32_t e = 0;
  // A few runs: the first entry is found by looking at each, cheaper than keeping a heap.
  while (heap.size() <= 8 && !heap.empty() && e == 0) {
    size_t best = 0;
    for (size_t j = 1; j < heap.size(); ++j)
      if (greater(heap[best], heap[j])) best = j;
    const size_t i = heap[best];
    e = InsertCollected(h, runs[i].Peek(rs));
    if (!runs[i].Next(rs)) heap.erase(heap.begin() + static_cast<std::ptrdiff_t>(best));
  }
  // With up to eight runs the loop above has emptied the list unless an error stopped it. More
  // than eight are merged entirely by the heap.
  std::make_heap(heap.begin(), heap.end(), greater);
  while (!heap.empty() && e == 0) {
    // pop_heap moves the run with the smallest entry to the back. It goes back into the heap with
    // its next entry, or is removed when it has none.
    std::pop_heap(heap.begin(), heap.end(), greater);
    const size_t i = heap.back();
    e = InsertCollected(h, runs[i].Peek(rs));
    if (runs[i].Next(rs)) std::push_heap(heap.begin(), heap.end(), greater);
    else heap.pop_back();
  }
  for (size_t i = 0; i < h->runFiles.size(); ++i) CloseFileQuiet(runs[i].file);
  return e;
}

int32_t FinishBulkBuild(IndexHandle *h) {
  // Must be set before the first insert: in state 1 keys are collected, in state 2 InsertStored
  // appends them to the last page.
  h->buildState = 2;
  const size_t rs = static_cast<size_t>(h->header.keyLength + 4);
  int32_t res = 0;
  if (h->runFiles.empty()) {
    const std::vector<uint32_t> order = SortCollection(h);
    for (size_t i = 0; i < order.size() && res == 0; ++i)
      res = InsertCollected(h, h->collection.data() + static_cast<size_t>(order[i]) * rs);
  } else {
    // The last collection joins the merge from memory.
    res = MergeRuns(h, SortCollection(h));
  }
  // The merge has closed the run files, so they can be erased, after an error as well. State 0
  // sends later inserts through the search again.
  DropRuns(h);
  h->buildState = 0;
  h->collection.release();
  return res;
}

}  // namespace

int32_t InsertIndexKey(IndexHandle *h, const std::string &key, int32_t record) {
  if (!h || (h->header.signature != kIndexFinished && h->header.signature != kIndexUnfinished))
    return PushErr(21190101);
  const size_t kl = static_cast<size_t>(h->header.keyLength);
  std::string stored;
  // A text key is stored padded or cut to the key length: collected in place, without a copy.
  const bool numeric = h->header.keyType == 1 || h->header.keyType == 2;
  // The stored form is made here for number keys being collected and for direct inserts. A key in
  // state 2 already has its stored form, and converting a number a second time would spoil it.
  if ((h->buildState != 1 || numeric) && h->buildState != 2 && !IndexStoredKey(h, key, stored))
    return PushErr(21190201, 0, key);
  if (h->buildState == 1) {
    // The collection was planned for the record count given to PrepareBulkBuild; one key more is
    // an error.
    if (h->collected >= h->collectionCapacity) return PushErr(21190300, 0, key);
    // A full collection is written out before the new key is added, so the last collection always
    // has something in it for the merge.
    if (h->chunkLimit > 0 &&
        static_cast<int64_t>(h->collection.size) >= static_cast<int64_t>(h->chunkLimit) * (h->header.keyLength + 4)) {
      int32_t e = SpillRun(h);
      if (e != 0) return PushErr(21190300, e, key);
    }
    ++h->collected;
    const std::string &k = numeric ? stored : key;
    const size_t at = h->collection.size;
    if (at + kl + 4 > h->collection.capacity) return PushErr(21190300, 0, key);
    h->collection.size = at + kl + 4;
    uint8_t *e = h->collection.data() + at;
    const size_t n = std::min(k.size(), kl);
    std::memcpy(e, k.data(), n);
    std::memset(e + n, ' ', kl - n);
    // Big-endian, so that comparing bytes orders the record numbers: 255 ends in 00 FF and 256 in
    // 01 00.
    PutBE32(e + kl, static_cast<uint32_t>(record));
    return 0;
  }
  if (h->buildState == 2) {
    stored = key;
    stored.resize(kl, ' ');
  }
  return InsertStored(h, reinterpret_cast<const uint8_t *>(stored.data()), record);
}

int32_t DeleteIndexKey(IndexHandle *h, const std::string &key, int32_t record) {
  if (!h || h->header.signature != kIndexFinished) return PushErr(21070101);
  std::string stored;
  if (!IndexStoredKey(h, key, stored)) return PushErr(21070201, 0, key);
  int32_t pos = 0;
  // The record number is part of the search, so among equal keys this finds the very entry of that
  // record.
  int32_t e = LocateIndexKey(h, stored, record, pos);
  if (e != 0) return PushErr(21070300, e, key);
  uint32_t n = h->currentPage;
  IndexPageInfo &p = h->pages[n];
  uint8_t *data = CurrentData(h);
  int kl = h->header.keyLength;
  // A missing key and a key that is there only for another record get different errors. In both
  // cases the index is unchanged.
  if (pos > p.count ||
      CompareKeys(reinterpret_cast<const uint8_t *>(stored.data()), Entry(data, h, pos) + 1, kl, h->collation) != 0)
    return PushErr(21070401, 0, key);
  if (EntryRecord(Entry(data, h, pos), kl) != record) return PushErr(21070501, 0, key);
  uint8_t *at = Entry(data, h, pos);
  if (pos < p.count) std::memmove(at, at + h->entrySize, static_cast<size_t>(p.count - pos) * h->entrySize);
  --p.count;
  std::memset(Entry(data, h, p.count + 1), 0, static_cast<size_t>(h->entrySize));
  // Has to follow the lower count, because the last entry is found through it. For a page that is
  // now empty it does nothing.
  RefreshBounds(h, n);
  MarkChanged(h);
  // Page 1 remains in the chain when it is empty, since OpenIndexFile starts the chain there.
  if (p.count == 0 && n != 1) {
    // An empty page leaves the chain; it stays in the file unused.
    uint32_t prev = p.prev, next = p.next;
    if (next != 0) {
      h->pages[next].prev = prev;
      e = TouchPageHeader(h, next);
      if (e != 0) return PushErr(21070600, e, std::to_string(next));
    }
    if (prev != 0) {
      h->pages[prev].next = next;
      e = TouchPageHeader(h, prev);
      if (e != 0) return PushErr(21070700, e, std::to_string(prev));
    }
    size_t at2 = ChainPosition(h, n);
    if (at2 < h->chain.size()) h->chain.erase(h->chain.begin() + static_cast<std::ptrdiff_t>(at2));
    // The emptied page lost its links, so stepping cannot go on from it. The cursor goes back to 0
    // and the next step starts from an end of the index.
    p.prev = p.next = 0;
    if (h->cursor > 0) h->cursor = 0;
  } else if (h->cursor > p.count) {
    h->cursor = p.count;
  }
  return 0;
}

int32_t ReplaceIndexKey(IndexHandle *h, const std::string &oldKey, const std::string &newKey, int32_t record) {
  if (!h || h->header.signature != kIndexFinished) return PushErr(21070101);
  // The new key is tested first: if it is no valid number, the old entry must not have been
  // removed already.
  std::string probe;
  if (!IndexStoredKey(h, newKey, probe)) return PushErr(21070201, 0, newKey);
  int32_t e = DeleteIndexKey(h, oldKey, record);
  if (e != 0) {
    // After a failure the index no longer matches its table. The flag stops CloseIndexFile from
    // renewing the header.
    h->updateFailed = true;
    return PushErr(21080100, e, oldKey);
  }
  e = InsertIndexKey(h, newKey, record);
  if (e != 0) {
    h->updateFailed = true;
    return PushErr(21080200, e, newKey);
  }
  return 0;
}

// ---------------------------------------------------------------- seek and step

int32_t SeekIndexKey(IndexHandle *h, const std::string &key, bool exact, int32_t &record) {
  if (!h) return PushErr(21040501);
  if (h->header.signature != kIndexFinished) return PushErr(21040101);
  std::string stored;
  if (!IndexStoredKey(h, key, stored)) return PushErr(21040201, 0, key);
  // On entry record breaks ties: 0 asks for the first entry of the key, a record number for the
  // entry of that record or the one after it. On return it is the record found, or 0.
  int32_t tie = record;
  int32_t pos = 0;
  if (h->pageCount > 0) {
    const auto *k = reinterpret_cast<const uint8_t *>(stored.data());
    uint32_t n = ChainPageFor(h, k, tie);
    std::string found;
    if (PeekPage(h, n, k, tie, pos, found)) {
      // Nothing at or above the key exists. Page and cursor stay as they were, so stepping goes on
      // from the former place.
      if (pos > h->pages[n].count) {
        record = 0;
        return 0;
      }
      h->currentPage = n;
      h->currentSlot = -1;  // loaded when stepping goes on from here
      h->cursor = pos;
      const int kl = h->header.keyLength;
      const auto *f = reinterpret_cast<const uint8_t *>(found.data());
      record = static_cast<int32_t>(GetLE32(f + kl));
      // An exact seek that misses gives record 0, yet the cursor now stands on the next greater
      // entry.
      if (exact && CompareKeys(k, f, kl, h->collation) != 0) record = 0;
      return 0;
    }
  }
  uint32_t remembered = h->currentPage;
  int32_t e = LocateIndexKey(h, stored, tie, pos);
  if (e != 0) return PushErr(21040300, e, key);
  const IndexPageInfo &p = h->pages[h->currentPage];
  if (pos > p.count) {
    record = 0;
    // The search made another page current, but the cursor still counts within the former one.
    // That page is loaded again so that both fit together.
    if (remembered != 0 && remembered != h->currentPage) {
      e = LoadIndexPage(h, remembered);
      if (e != 0) return PushErr(21040500, e, std::to_string(remembered));
    }
    return 0;
  }
  h->cursor = pos;
  const uint8_t *en = Entry(CurrentData(h), h, pos);
  record = EntryRecord(en, h->header.keyLength);
  if (exact && CompareKeys(reinterpret_cast<const uint8_t *>(stored.data()), en + 1, h->header.keyLength,
                           h->collation) != 0)
    record = 0;
  return 0;
}

bool IndexKeyHereBeginsWith(IndexHandle *h, const std::string &key) {
  if (!h || h->header.signature != kIndexFinished || h->currentPage == 0 || h->cursor < 1) return false;
  std::string stored;
  if (!IndexStoredKey(h, key, stored)) return false;
  const int kl = h->header.keyLength;
  // A seek answered by PeekPage left the page unloaded, so it is fetched before its entry is read.
  if (h->currentSlot < 0 && LoadIndexPage(h, h->currentPage) != 0) return false;
  if (h->cursor > h->pages[h->currentPage].count) return false;
  std::string found = EntryKey(Entry(CurrentData(h), h, h->cursor), kl);
  if (h->header.keyType != 0) return found == stored;
  // Typed lines reach FIND in capitals, while keys keep the case of the records: a text
  // key is compared without regard to case, over the length of the text typed.
  const size_t end = key.find_last_not_of(' ');
  // Trailing blanks of the typed text do not count: "Smi" with two blanks compares 3 characters.
  // Text of blanks alone compares none and so matches any entry.
  const int n = end == std::string::npos ? 0 : static_cast<int>(std::min(end + 1, static_cast<size_t>(kl)));
  for (int i = 0; i < n; ++i) {
    stored[static_cast<size_t>(i)] = UpperOemChar(stored[static_cast<size_t>(i)]);
    found[static_cast<size_t>(i)] = UpperOemChar(found[static_cast<size_t>(i)]);
  }
  return CompareKeys(reinterpret_cast<const uint8_t *>(stored.data()), reinterpret_cast<const uint8_t *>(found.data()),
                     n, h->collation) == 0;
}

int32_t IndexFirst(IndexHandle *h, int32_t &record) {
  if (!h) return PushErr(21050301);
  // With the cursor at 0, IndexNext goes to page 1 and gives the first entry.
  h->cursor = 0;
  return IndexNext(h, record);
}

int32_t IndexNext(IndexHandle *h, int32_t &record) {
  record = 0;
  if (!h || h->header.signature != kIndexFinished) return PushErr(21050301);
  int kl = h->header.keyLength;
  bool havePrev = false;
  std::string prevKey;
  int32_t e = 0;
  if (h->cursor != 0 && h->currentSlot < 0 && h->currentPage != 0) {
    e = LoadIndexPage(h, h->currentPage);
    if (e != 0) return PushErr(21050200, e, std::to_string(h->currentPage));
  }
  if (h->cursor == 0) {
    e = LoadIndexPage(h, 1);
    if (e != 0) return PushErr(21050100, e);
  } else if (h->unique && h->cursor <= h->pages[h->currentPage].count) {
    // With unique on, the key being left is remembered so that its duplicates can be skipped. From
    // the start or from past the end there is none, and the first entry met is taken.
    prevKey = EntryKey(Entry(CurrentData(h), h, h->cursor), kl);
    havePrev = true;
  }
  for (;;) {
    ++h->cursor;
    // A loop, because an empty page, such as an emptied page 1, has to be passed over as well.
    while (h->cursor > h->pages[h->currentPage].count && h->pages[h->currentPage].next != 0) {
      uint32_t next = h->pages[h->currentPage].next;
      e = LoadIndexPage(h, next);
      if (e != 0) return PushErr(21050200, e, std::to_string(next));
      h->cursor = 1;
    }
    if (h->cursor > h->pages[h->currentPage].count) {
      // Parks just behind the last entry: more calls stay there with record 0, and IndexPrev comes
      // back to the last entry.
      h->cursor = h->pages[h->currentPage].count + 1;
      record = 0;
      return 0;
    }
    const uint8_t *en = Entry(CurrentData(h), h, h->cursor);
    record = EntryRecord(en, kl);
    if (!h->unique) return 0;
    // With keys A, A, B the step from the first A goes to B.
    if (havePrev && CompareKeys(reinterpret_cast<const uint8_t *>(prevKey.data()), en + 1, kl, h->collation) == 0)
      continue;
    return 0;
  }
}

int32_t IndexPrev(IndexHandle *h, int32_t &record) {
  record = 0;
  if (!h || h->header.signature != kIndexFinished) return PushErr(21060501);
  int kl = h->header.keyLength;
  int32_t e = 0;
  bool havePrev = false;
  std::string prevKey;
  if (h->cursor != 0 && h->currentSlot < 0 && h->currentPage != 0) {
    e = LoadIndexPage(h, h->currentPage);
    if (e != 0) return PushErr(21060400, e, std::to_string(h->currentPage));
  }
  // Cursor 0 means coming from the end, so the last page is taken with the cursor behind its last
  // entry. Stepping off the front also leaves 0, so a further call starts at the end again.
  if (h->cursor == 0 || h->currentSlot < 0) {
    uint32_t last = h->chain.empty() ? 1 : h->chain.back();
    e = LoadIndexPage(h, last);
    if (e != 0) return PushErr(21060300, e, std::to_string(last));
    h->cursor = h->pages[h->currentPage].count + 1;
  } else if (h->unique && h->cursor >= 1 && h->cursor <= h->pages[h->currentPage].count) {
    prevKey = EntryKey(Entry(CurrentData(h), h, h->cursor), kl);
    havePrev = true;
  }
  for (;;) {
    --h->cursor;
    while (h->cursor <= 0 && h->pages[h->currentPage].prev != 0) {
      uint32_t prev = h->pages[h->currentPage].prev;
      e = LoadIndexPage(h, prev);
      if (e != 0) return PushErr(21060400, e, std::to_string(prev));
      h->cursor = h->pages[h->currentPage].count;
    }
    if (h->cursor <= 0) {
      h->cursor = 0;
      record = 0;
      return 0;
    }
    const uint8_t *en = Entry(CurrentData(h), h, h->cursor);
    record = EntryRecord(en, kl);
    if (!h->unique) return 0;
    // Going back, the last entry of a group of equal keys is met first and the rest are skipped;
    // IndexNext stops at the group's first entry.
    if (havePrev && CompareKeys(reinterpret_cast<const uint8_t *>(prevKey.data()), en + 1, kl, h->collation) == 0)
      continue;
    return 0;
  }
}

void SetIndexUniqueOn(IndexHandle *h) {
  if (!h) return;
  h->unique = 1;
  // The position is given up with the change, so the next step starts from an end of the index.
  h->cursor = 0;
}

void SetIndexUniqueOff(IndexHandle *h) {
  if (!h) return;
  h->unique = 0;
  h->cursor = 0;
}

// Cursor and page belong together, as the cursor counts within its page. A saved pair holds only
// while the index is unchanged, since inserts, deletes and splits move entries.
void GetIndexPosition(const IndexHandle *h, int32_t &cursor, uint32_t &page) {
  cursor = h ? h->cursor : 0;
  page = h ? h->currentPage : 0;
}

int32_t SetIndexPosition(IndexHandle *h, int32_t cursor, uint32_t page) {
  if (!h) return PushErr(21050301);
  // Page 0 stands for no page, so nothing is loaded and only the cursor is set. The cursor is not
  // compared with the page's count.
  if (page != 0) {
    int32_t e = LoadIndexPage(h, page);
    if (e != 0) return e;
  }
  h->cursor = cursor;
  return 0;
}

// ---------------------------------------------------------------- record layer services

namespace {

int32_t TableCountOf(IndexHandle *h) {
  // The live count is used while the area is open. Otherwise the stored one is handed back, so the
  // close does not alter it.
  if (h->area && IsOpenWorkArea(h->area)) return h->area->recordCount;
  return h->header.recordCount;
}

int32_t HookFirst(IndexHandle *h, int32_t &rec) { return IndexFirst(h, rec); }
// Record 0 asks for the start, whatever the cursor says. Any other value continues from the
// cursor, not from that record.
int32_t HookNext(IndexHandle *h, int32_t &rec) { return rec == 0 ? IndexFirst(h, rec) : IndexNext(h, rec); }
int32_t HookPrev(IndexHandle *h, int32_t &rec) { return IndexPrev(h, rec); }
int32_t HookFind(IndexHandle *h, const std::string &key, int32_t tie, int32_t &rec) {
  // SeekIndexKey takes the tie record and gives its answer in the same variable. Without exact, a
  // missing key finds the next greater entry.
  rec = tie;
  return SeekIndexKey(h, key, false, rec);
}
int32_t HookInsert(IndexHandle *h, const std::string &key, int32_t rec) {
  int32_t e = InsertIndexKey(h, key, rec);
  // The flag stays set until the index is opened again; HookClose acts on it.
  if (e != 0 && h) h->updateFailed = true;
  return e;
}
int32_t HookReplace(IndexHandle *h, const std::string &o, const std::string &n, int32_t rec) {
  int32_t e = ReplaceIndexKey(h, o, n, rec);
  if (e != 0 && h) h->updateFailed = true;
  return e;
}
int32_t HookPages(IndexHandle *h) { return h ? static_cast<int32_t>(h->pageCount) : 0; }

// An index that missed a record write is kept on disk, marked unfinished so that no
// check takes it for valid, and a key index is flagged for its rebuild.
int32_t HookClose(IndexHandle *h, bool keepFile) {
  if (!h) return 0;
  int32_t count = TableCountOf(h);
  // With keepFile false, an index whose updates all succeeded is erased. One with a failed update
  // goes on to the part below.
  if (keepFile || !h->updateFailed) return CloseIndexFile(h, !keepFile, count);
  // Name and area are copied first, because closing resets the header that holds the name.
  std::string name = h->header.fileName;
  WorkArea *area = h->area;
  int32_t e = CloseIndexFile(h, false, count);
  BinFile f;
  std::string n = name;
  int32_t r = OpenBinFile(n, f, false, false, 2);
  if (r == 0) {
    // Only the first four bytes, the signature, are replaced; the rest of the header and the pages
    // stay.
    uint8_t sig[4];
    PutLE32(sig, kIndexUnfinished);
    int64_t done = 0;
    r = BlockWrite(f, sig, 4, &done);
    int32_t c = CloseFileResult(f);
    if (r == 0) r = c;
  }
  if (r != 0) e = PushErr(21100900, r, name);
  if (area && IsOpenWorkArea(area)) {
    std::string sfx = area->fileName;
    ForceExt(sfx, "SFX");
    // Folder and letter case are ignored when deciding whether this is the table's own SFX index.
    if (UpperCopy(FileNamePart(name)) == UpperCopy(FileNamePart(sfx))) area->keyIndexState = 255;
  }
  return e;
}
void HookFailed(IndexHandle *h) {
  if (h) h->updateFailed = true;
}
void HookWrote(IndexHandle *h, uint64_t write) {
  // Writes are numbered and must arrive without a gap. If 7 was the last seen, 8 is taken; if 9 is
  // then missed, 10 is not taken, so the index stays behind for good and CloseIndexFile does not
  // renew its header.
  if (h && h->writesSeen + 1 == write) h->writesSeen = write;
}
void HookFree(IndexHandle *h) { delete h; }
std::string HookName(IndexHandle *h) { return h ? h->header.fileName : std::string(); }

}  // namespace

// Has to run before the record layer first uses an index, because it reaches the functions above
// through this table.
void InstallIndexServices() {
  IndexHooks.first = HookFirst;
  IndexHooks.next = HookNext;
  IndexHooks.prev = HookPrev;
  IndexHooks.find = HookFind;
  IndexHooks.insert = HookInsert;
  IndexHooks.replace = HookReplace;
  IndexHooks.pages = HookPages;
  IndexHooks.close = HookClose;
  IndexHooks.free = HookFree;
  IndexHooks.fileName = HookName;
  IndexHooks.failed = HookFailed;
  IndexHooks.wrote = HookWrote;
}
