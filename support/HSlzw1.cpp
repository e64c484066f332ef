#include "support/HSlzw1.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <limits>
#include <new>

#include "platform/os/osnames.h"
#include "support/HSDsk17.h"
#include "support/HSbytes.h"
#include "support/HSfil2.h"
#include "support/HSmes3.h"
#include "support/HSstr1.h"
#include "support/HSuh58.h"
#include "support/hserr2.h"

// ---------------------------------------------------------------------------
// Code stream
// ---------------------------------------------------------------------------

namespace {

constexpr int32_t kFirstCode = 256;
constexpr int32_t kLastCode = 4095;
constexpr int32_t kHashSlots = 16384;
constexpr uint32_t kHashMask = kHashSlots - 1;

// A memory block of the block routines, given back at the latest when it goes out of scope.
template <typename T>
class Block {
 public:
  Block() = default;
  Block(const Block &) = delete;
  Block &operator=(const Block &) = delete;
  ~Block() { FreeBlock(p_, bytes_); }
  int32_t Take(size_t count, int32_t passedOnId) {
    bytes_ = static_cast<int64_t>(count * sizeof(T));
    if (int32_t r = GetBlock(p_, bytes_)) return PushErr(r, passedOnId);
    return 0;
  }
  int32_t Give(int32_t passedOnId) {
    if (int32_t r = FreeBlock(p_, bytes_)) return PushErr(r, passedOnId);
    return 0;
  }
  T *get() const { return p_; }
  T &operator[](size_t i) const { return p_[i]; }

 private:
  T *p_ = nullptr;
  int64_t bytes_ = 0;
};

struct Encoder {
  const uint8_t *in;
  uint8_t *out;
  int32_t inLen;
  int32_t cap;
  int32_t pos = 0;
  uint32_t bitBuf = 0;
  int bits = 0;
  int width = 9;
  int32_t next = kFirstCode;
  uint32_t *keys = nullptr;   // entry code -> (prefix << 8) | byte
  int16_t *slots = nullptr;   // hash slot -> code, -1 when empty

  void SetWidth() {
    switch (next) {
      case 257: width = 9; break;
      case 513: width = 10; break;
      case 1025: width = 11; break;
      case 2049: width = 12; break;
      default: break;
    }
  }

  // False when a byte does not fit.
  bool Emit(uint32_t code) {
    SetWidth();
    bitBuf = (bitBuf << width) | code;
    bits += width;
    if (pos + 2 <= cap) {
      while (bits >= 8) {
        bits -= 8;
        out[pos++] = static_cast<uint8_t>(bitBuf >> bits);
      }
      return true;
    }
    while (bits >= 8) {
      if (pos >= cap) return false;
      bits -= 8;
      out[pos++] = static_cast<uint8_t>(bitBuf >> bits);
    }
    return true;
  }

  int32_t Run() {
    std::fill(slots, slots + kHashSlots, int16_t(-1));
    uint32_t w = in[0];
    for (int32_t i = 1; i < inLen; ++i) {
      const uint32_t c = in[i];
      const uint32_t key = (w << 8) | c;
      uint32_t slot = ((w << 3) ^ c) & kHashMask;
      int32_t code = slots[slot];
      if (code >= 0) {
        if (keys[code] == key) {
          w = static_cast<uint32_t>(code);
          continue;
        }
        slot = (slot + 8191) & kHashMask;
        code = slots[slot];
        if (code >= 0 && keys[code] == key) {
          w = static_cast<uint32_t>(code);
          continue;
        }
      }
      if (!Emit(w)) return PushErr(7010501);
      keys[next] = key;
      slots[slot] = static_cast<int16_t>(next);
      if (++next > kLastCode) {
        std::fill(slots, slots + kHashSlots, int16_t(-1));
        next = kFirstCode;
      }
      w = c;
    }
    if (!Emit(w)) return PushErr(7010501);
    if (bits > 0) {
      if (pos >= cap) return PushErr(7010401);
      out[pos++] = static_cast<uint8_t>(bitBuf << (8 - bits));
      bits = 0;
    }
    return 0;
  }
};

// Decoder that can stop when its output is full and go on once the caller gave it more room.
// Each entry is kept as the place and length of its string in the output written so far: the
// string of a new entry is the previous string plus one byte, and that is exactly what stands
// in the output at the previous string's place.
class Decoder {
 public:
  enum Status { kDone, kFull };
  enum Phase { kFirstCodePhase = 1, kKnownCodePhase = 2, kNewCodePhase = 3 };

  Decoder(const uint8_t *in, size_t inLen) : in_(in), inLen_(inLen) {}

  int32_t Init() {
    // error ids: 7020100, 7020200
    if (int32_t r = offsets_.Take(kLastCode + 2, 7020100)) return r;
    return lengths_.Take(kLastCode + 2, 7020200);
  }

  int32_t Free() {
    // error ids: 7020600, 7020700
    const int32_t a = offsets_.Give(7020600);
    const int32_t b = lengths_.Give(7020700);
    return b ? b : a;
  }

  // Decodes into out[pos..cap). kFull: the next string does not fit; PendingLength says how long it is.
  Status Run(uint8_t *out, size_t cap, size_t &pos) {
    for (;;) {
      uint32_t q;
      if (hasPending_) {
        q = pending_;
      } else {
        if (done_ || !ReadCode(q)) {
          done_ = true;
          return kDone;
        }
      }
      if (!started_) {
        // A first code above the bytes has zero-filled entries: prefix 0 and byte 0.
        const size_t len = q < kFirstCode ? 1 : 2;
        if (pos + len > cap) return Stall(q, len, kFirstCodePhase);
        out[pos] = static_cast<uint8_t>(q < kFirstCode ? q : 0);
        if (len == 2) out[pos + 1] = 0;
        prevPos_ = pos;
        prevLen_ = len;
        pos += len;
        started_ = true;
        hasPending_ = false;
        continue;
      }
      const int32_t next = next_;
      size_t len;
      if (q < static_cast<uint32_t>(next)) {
        len = q < kFirstCode ? 1 : lengths_[q];
        if (pos + len > cap) return Stall(q, len, kKnownCodePhase);
        if (q < kFirstCode) {
          out[pos] = static_cast<uint8_t>(q);
        } else {
          Copy(out, cap, offsets_[q], pos, len);
        }
      } else if (q == static_cast<uint32_t>(next)) {
        len = prevLen_ + 1;
        if (pos + len > cap) return Stall(q, len, kNewCodePhase);
        Copy(out, cap, prevPos_, pos, prevLen_);
        out[pos + prevLen_] = out[prevPos_];
      } else {
        hasPending_ = false;
        done_ = true;
        return kDone;
      }
      hasPending_ = false;
      offsets_[next] = prevPos_;
      lengths_[next] = prevLen_ + 1;
      next_ = next + 1 > kLastCode ? kFirstCode : next + 1;
      prevPos_ = pos;
      prevLen_ = len;
      pos += len;
    }
  }

  // Decodes into buf (its size is the room, pos the bytes decoded), growing it as the data
  // comes, until target bytes are there or the stream is over. False when the output would
  // pass limit.
  bool RunGrowing(std::vector<uint8_t> &buf, size_t &pos, size_t target, size_t limit) {
    constexpr size_t kSlack = 64;  // lets short strings be copied in one 16-byte move
    while (pos < target) {
      if (Run(buf.data(), buf.size(), pos) == kDone) return true;
      if (pos >= target) return true;
      const size_t need = pos + pendingLen_;
      if (need > limit) return false;
      size_t size = buf.size() < limit / 2 ? buf.size() * 2 + 65536 : limit;
      size = std::min(size, std::max(target, need) + kSlack);
      size = std::max(size, need + kSlack);
      buf.resize(size);
    }
    return true;
  }

  size_t PendingLength() const { return hasPending_ ? pendingLen_ : 0; }
  Phase PendingPhase() const { return pendingPhase_; }
  bool Done() const { return done_; }

  // Writes the bytes of the pending string that fit in out[pos..cap).
  void WritePartial(uint8_t *out, size_t cap, size_t &pos) const {
    if (!hasPending_) return;
    const uint32_t q = pending_;
    const size_t n = std::min(pendingLen_, cap - pos);
    for (size_t i = 0; i < n; ++i) {
      uint8_t b;
      if (pendingPhase_ == kFirstCodePhase) {
        b = q < kFirstCode ? static_cast<uint8_t>(q) : 0;
      } else if (q < kFirstCode) {
        b = static_cast<uint8_t>(q);
      } else if (pendingPhase_ == kKnownCodePhase) {
        b = out[offsets_[q] + i];
      } else {
        b = i < prevLen_ ? out[prevPos_ + i] : out[prevPos_];
      }
      out[pos + i] = b;
    }
    pos += n;
  }

 private:
  Status Stall(uint32_t q, size_t len, Phase phase) {
    hasPending_ = true;
    pending_ = q;
    pendingLen_ = len;
    pendingPhase_ = phase;
    return kFull;
  }

  bool ReadCode(uint32_t &code) {
    switch (next_) {
      case 256: width_ = 9; break;
      case 512: width_ = 10; break;
      case 1024: width_ = 11; break;
      case 2048: width_ = 12; break;
      default: break;
    }
    if (bits_ < width_) {
      if (inPos_ + 6 <= inLen_ && bits_ <= 8) {
        // Refill 6 bytes at once (48 + up to 8 pending bits fit in 64).
        uint64_t v = 0;
        for (int i = 0; i < 6; ++i) v = (v << 8) | in_[inPos_ + i];
        bitBuf_ = (bitBuf_ << 48) | v;
        bits_ += 48;
        inPos_ += 6;
      } else {
        while (bits_ < width_) {
          if (inPos_ >= inLen_) return false;
          bitBuf_ = (bitBuf_ << 8) | in_[inPos_++];
          bits_ += 8;
        }
      }
    }
    bits_ -= width_;
    code = static_cast<uint32_t>(bitBuf_ >> bits_) & ((1u << width_) - 1);
    return true;
  }

  // Copies len bytes that stand earlier in the output (from + len <= to).
  static void Copy(uint8_t *out, size_t cap, size_t from, size_t to, size_t len) {
    if (len <= 16 && to + 16 <= cap) {
      uint8_t tmp[16];
      std::memcpy(tmp, out + from, 16);
      std::memcpy(out + to, tmp, 16);
    } else {
      std::memcpy(out + to, out + from, len);
    }
  }

  const uint8_t *in_;
  size_t inLen_;
  size_t inPos_ = 0;
  uint64_t bitBuf_ = 0;
  int bits_ = 0;
  int width_ = 9;
  int32_t next_ = kFirstCode;
  bool started_ = false;
  bool done_ = false;
  bool hasPending_ = false;
  uint32_t pending_ = 0;
  size_t pendingLen_ = 0;
  Phase pendingPhase_ = kFirstCodePhase;
  size_t prevPos_ = 0;
  size_t prevLen_ = 0;
  Block<size_t> offsets_;
  Block<size_t> lengths_;
};

}  // namespace

int32_t LzwCompress(const uint8_t *input, uint8_t *output, int32_t inputLength, int32_t &outputLength) {
  const int32_t cap = std::max<int32_t>(outputLength, 0);
  outputLength = 0;
  // One block holds prefix and byte of each entry together.
  Block<uint32_t> keys;
  Block<int16_t> slots;
  // error ids: 7010100, 7010300
  if (int32_t r = keys.Take(kLastCode + 2, 7010100)) return r;
  if (int32_t r = slots.Take(kHashSlots + 1, 7010300)) return r;
  int32_t r = 0;
  if (inputLength > 0) {
    Encoder e{input, output, inputLength, cap};
    e.keys = keys.get();
    e.slots = slots.get();
    r = e.Run();
    outputLength = e.pos;
  }
  // error ids: 7010600, 7010800
  if (int32_t f = keys.Give(7010600)) r = f;
  if (int32_t f = slots.Give(7010800)) r = f;
  return r;
}

int32_t LzwDecompress(const uint8_t *input, uint8_t *output, int32_t inputLength, int32_t &outputLength) {
  const size_t cap = static_cast<size_t>(std::max<int32_t>(outputLength, 0));
  outputLength = 0;
  Decoder d(input, static_cast<size_t>(std::max<int32_t>(inputLength, 0)));
  if (int32_t r = d.Init()) return r;
  size_t pos = 0;
  int32_t r = 0;
  if (d.Run(output, cap, pos) == Decoder::kFull) {
    d.WritePartial(output, cap, pos);
    switch (d.PendingPhase()) {
      case Decoder::kFirstCodePhase: r = PushErr(7020301); break;
      case Decoder::kKnownCodePhase: r = PushErr(7020401); break;
      case Decoder::kNewCodePhase: r = PushErr(7020501); break;
    }
  }
  outputLength = static_cast<int32_t>(pos);
  if (int32_t f = d.Free()) r = f;
  return r;
}

int32_t LzwDecompressAll(const uint8_t *input, int32_t inputLength, std::vector<uint8_t> &output) {
  output.clear();
  Decoder d(input, static_cast<size_t>(std::max<int32_t>(inputLength, 0)));
  if (int32_t r = d.Init()) return r;
  size_t pos = 0;
  constexpr size_t kLimit = std::numeric_limits<int32_t>::max();
  try {
    if (!d.RunGrowing(output, pos, kLimit, kLimit)) {
      output.resize(pos);
      return PushErr(d.PendingPhase() == Decoder::kFirstCodePhase ? 7020301
                     : d.PendingPhase() == Decoder::kKnownCodePhase ? 7020401 : 7020501);
    }
  } catch (const std::bad_alloc &) {
    output.clear();
    output.shrink_to_fit();
    return PushErr(1040301, 7020300);
  }
  output.resize(pos);
  return 0;
}

// ---------------------------------------------------------------------------
// Archive volumes
// ---------------------------------------------------------------------------

namespace {

bool IsSeparator(char c) { return OsIsSeparator(c); }

// File names are Windows-1252 system names, so they are upper-cased by that code page's rule.
std::string UpperName(std::string s) {
  for (char &c : s) c = static_cast<char>(OsFoldChar(static_cast<unsigned char>(c)));
  return s;
}

std::string WithoutExt(std::string s) {
  StripExt(s);
  return s;
}

// Reads exactly n bytes of a file, so a file that grew since its size was taken cannot
// overrun the buffer. passedOnId: the place id for an open (first) or a read error (second).
int32_t ReadFileBytes(const std::string &name, uint8_t *buffer, size_t n, int32_t openPlace, int32_t readPlace) {
  std::string openName = name;
  BinFile f;
  if (int32_t r = OpenBinFile(openName, f, false, true, 0)) return PushErr(r, openPlace, name);
  if (int32_t r = TransferBlock(buffer, static_cast<int64_t>(n), f, false)) {
    CloseFileQuiet(f);
    return PushErr(r, readPlace, name);
  }
  CloseFileQuiet(f);
  return 0;
}

// Sets a file's modification time from a packed DOS date and time (local time).
void SetFileDate(const std::string &name, int32_t dosDateTime) {
  std::string native;
  if (OsResolveExisting(name, native, OsWant::File) != kOsOk) return;
  const uint32_t d = static_cast<uint32_t>(dosDateTime);
  std::tm tm{};
  tm.tm_year = static_cast<int>(80 + ((d >> 25) & 0x7F));
  tm.tm_mon = static_cast<int>(((d >> 21) & 0x0F)) - 1;
  tm.tm_mday = static_cast<int>((d >> 16) & 0x1F);
  tm.tm_hour = static_cast<int>((d >> 11) & 0x1F);
  tm.tm_min = static_cast<int>((d >> 5) & 0x3F);
  tm.tm_sec = static_cast<int>((d & 0x1F) * 2);
  tm.tm_isdst = -1;
  const time_t t = std::mktime(&tm);
  if (t == static_cast<time_t>(-1)) return;
  struct timespec times[2];
  times[0].tv_sec = 0;
  times[0].tv_nsec = UTIME_OMIT;
  times[1].tv_sec = t;
  times[1].tv_nsec = 0;
  ::utimensat(AT_FDCWD, native.c_str(), times, 0);
}

// Plain files of a folder that the pattern matches, in name order. Names that begin with "."
// are hidden; folders and special files (a pipe would block the read) are passed over.
std::vector<std::string> ListFiles(const std::string &folder, const std::string &pattern) {
  std::vector<std::string> names;
  std::vector<OsDirEntry> entries;
  if (pattern.empty() || OsListFolder(folder.empty() ? std::string(".") : folder, pattern, entries) != kOsOk)
    return names;
  for (const OsDirEntry &e : entries) {
    if (e.isFolder || e.name.empty() || e.name[0] == '.') continue;
    std::string native;
    struct stat st{};
    if (OsResolveExisting(folder + e.name, native, OsWant::File) != kOsOk || ::stat(native.c_str(), &st) != 0 ||
        !S_ISREG(st.st_mode))
      continue;
    names.push_back(e.name);
  }
  return names;
}

// Gives both buffers back; dataPlace and packedPlace name the caller's place for a failure.
int32_t FreeWriter(ArchiveWriter &w, int32_t dataPlace = 0, int32_t packedPlace = 0) {
  int32_t r = 0;
  if (int32_t e = FreeBlock(w.data, w.bufferSize)) r = PushErr(e, dataPlace);
  if (int32_t e = FreeBlock(w.packed, w.packedCapacity)) r = PushErr(e, packedPlace);
  w.data = w.packed = w.directory = nullptr;
  return r;
}

void ResetVolume(ArchiveWriter &w) {
  const int32_t n = w.maxRecords;
  std::memset(w.data + kArchiveRecordSize, 0, static_cast<size_t>(kArchiveRecordSize) * static_cast<size_t>(n));
  w.recordCount = 1;
  w.packedLength = w.packedCapacity;
  w.nextDataOffset = kArchiveRecordSize * n + 86;
}

int32_t WriteArchiveVolume(ArchiveWriter &w, const std::string &base, ArchiveLog *logLines) {
  ++w.volumeNumber;
  const std::string name = base + std::to_string(w.volumeNumber) + ".HDA";
  w.packedLength = w.packedCapacity;
  if (int32_t r = LzwCompress(w.data, w.packed, w.nextDataOffset - 1, w.packedLength))
    return PushErr(r, 7040700, name);
  if (int32_t r = WriteBufferToFile(w.packed, name, w.packedLength, kWriteNew, true))
    return PushErr(r, 7040800, name);
  if (logLines) logLines->push_back(MsgText(214) + name + " OK");
  ResetVolume(w);
  return 0;
}

std::string StatusText(int32_t fileCount, int64_t byteCount) {
  std::string s = std::to_string(fileCount) + " files / ";
  if (byteCount > 10239) return s + std::to_string(byteCount / 1024) + " KB";
  return s + std::to_string(byteCount) + " Bytes";
}

// A stored name must name a file right in the target folder.
bool SafeStoredName(const std::string &name) {
  if (name == "." || name == "..") return false;
  for (char c : name)
    if (IsSeparator(c) || c == ':' || c == '\0') return false;
  return true;
}

}  // namespace

int32_t InitArchiveWriter(ArchiveWriter &writer, int32_t bufferSize, int32_t maxRecords) {
  writer = ArchiveWriter{};
  const int32_t n = maxRecords & 0xFFFF;
  // A directory needs the header and one file record, and must fit the buffer.
  if (n < 2 || bufferSize < static_cast<int64_t>(kArchiveRecordSize) * (n + 1)) return PushErr(kLzwErrBadDirectorySize);
  if (int32_t r = GetBlock(writer.data, bufferSize)) return PushErr(r, 7030100);
  writer.bufferSize = bufferSize;
  // The packed buffer takes the worst case of the code (12 bits a byte), so files that do not
  // compress can be kept too.
  writer.packedCapacity = static_cast<int32_t>(
      std::min<int64_t>(static_cast<int64_t>(bufferSize) * 3 / 2 + 16, std::numeric_limits<int32_t>::max()));
  if (int32_t r = GetBlock(writer.packed, writer.packedCapacity)) {
    PushErr(r, 7030200);
    FreeWriter(writer);
    return r;
  }
  writer.directory = writer.data;
  writer.maxRecords = n;
  writer.volumeNumber = 0;
  writer.data[0] = 7;
  std::memcpy(writer.data + 1, kArchiveSignature, 7);
  PutLE32(writer.data + 81, n);
  ResetVolume(writer);
  return 0;
}

int32_t AddFolderToArchive(ArchiveWriter &writer, const std::string &mask, const std::string &baseName,
                           ArchiveLog *logLines, int32_t &fileCount) {
  fileCount = 0;
  if (!writer.data || !writer.packed) return PushErr(kLzwErrWriterClosed);
  size_t cut = 0;
  for (size_t i = 0; i < mask.size(); ++i)
    if (IsSeparator(mask[i])) cut = i + 1;
  std::string folder = mask.substr(0, cut);
  std::string pattern = mask.substr(cut);
  if (cut == 0 && pattern.size() >= 2 && pattern[1] == ':') pattern.erase(0, 2);
  const std::string base = WithoutExt(baseName);
  writer.volumeNumber = 0;
  int32_t r = 0;
  for (const std::string &name : ListFiles(folder, pattern)) {
    const std::string path = folder + name;
    const int64_t size = FileSizeOf(path, true);
    if (size < 0) {
      r = PushErr(7040401, 0, path);
      break;
    }
    // A file that would not fit even an empty volume is refused before any volume is written.
    if (size > writer.bufferSize - (kArchiveRecordSize * writer.maxRecords + 86)) {
      r = PushErr(7040601, 0, path);
      break;
    }
    const bool dataFull = writer.nextDataOffset + size > writer.bufferSize;
    if (dataFull || writer.recordCount == writer.maxRecords) {
      if (base.empty()) {
        // error ids: 7040201, 7040501
        r = PushErr(dataFull ? 7040501 : 7040201, 0, path);
        break;
      }
      if ((r = WriteArchiveVolume(writer, base, logLines))) break;
    }
    // error ids: 7040100, 7040200
    if ((r = ReadFileBytes(path, writer.data + writer.nextDataOffset - 1, static_cast<size_t>(size), 7040100,
                           7040200)))
      break;
    if (logLines) logLines->push_back(path);
    ++fileCount;
    uint8_t *rec = writer.data + static_cast<size_t>(kArchiveRecordSize) * static_cast<size_t>(writer.recordCount);
    const std::string stored = UpperName(name).substr(0, kArchiveNameMax);
    std::memset(rec, 0, kArchiveRecordSize);
    rec[0] = static_cast<uint8_t>(stored.size());
    std::memcpy(rec + 1, stored.data(), stored.size());
    PutLE32(rec + 81, static_cast<int32_t>(size));
    writer.nextDataOffset += static_cast<int32_t>(size);
    ++writer.recordCount;
  }
  if (!r && !base.empty()) {
    r = WriteArchiveVolume(writer, base, logLines);
    FreeWriter(writer);
  } else if (r) {
    FreeWriter(writer);
  }
  return r;
}

int32_t CloseArchiveWriter(ArchiveWriter &writer, bool write, const std::string &fileName, int32_t writeMode) {
  int32_t r = 0;
  if (write && !fileName.empty() && writer.data && writer.packed) {
    writer.packedLength = writer.packedCapacity;
    if (int32_t e = LzwCompress(writer.data, writer.packed, writer.nextDataOffset - 1, writer.packedLength)) {
      r = PushErr(e, 7050100, fileName);
    } else if ((e = WriteBufferToFile(writer.packed, fileName, writer.packedLength, writeMode,
                                      false))) {
      r = PushErr(e, 7050200, fileName);
    }
  }
  // error ids: 7050300, 7050400
  if (int32_t e = FreeWriter(writer, 7050300, 7050400)) r = e;
  return r;
}

int32_t ExtractArchiveVolume(const std::string &sourceFolder, const std::string &volumeName,
                             const std::string &targetFolder, ArchiveLog *logLines,
                             const ArchiveStatus *statusControl, int32_t &fileCount, int64_t &byteCount,
                             int32_t fileDate) {
  const std::string path = sourceFolder + WithoutExt(volumeName) + ".HDA";
  const int64_t size = FileSizeOf(path, true);
  if (size < 0) return PushErr(7060401, 0, path);
  std::vector<uint8_t> packed;
  std::vector<uint8_t> image;
  try {
    packed.resize(static_cast<size_t>(size));
  } catch (const std::bad_alloc &) {
    return PushErr(1040301, 7060100, path);
  }
  // error ids: 7060200
  if (int32_t e = ReadFileBytes(path, packed.data(), packed.size(), 7060200, 7060200)) return e;

  // The image is decoded as far as each step needs it, into a buffer that grows with the data.
  Decoder dec(packed.data(), packed.size());
  if (int32_t e = dec.Init()) return PushErr(e, 7060300, path);
  size_t pos = 0;
  constexpr size_t kImageLimit = std::numeric_limits<int32_t>::max();
  auto decodeTo = [&](size_t target) {
    try {
      dec.RunGrowing(image, pos, target, kImageLimit);
    } catch (const std::bad_alloc &) {
      return PushErr(1040301, 7060300, path);
    }
    return 0;
  };
  if (int32_t e = decodeTo(kArchiveRecordSize)) return e;
  if (pos < 8 || image[0] != 7 || std::memcmp(image.data() + 1, kArchiveSignature, 7) != 0) {
    const size_t len = pos > 0 ? std::min<size_t>(image[0], pos - 1) : 0;
    return PushErr(7060501, 0, std::string(reinterpret_cast<const char *>(image.data()) + (pos > 0), len));
  }
  if (pos < kArchiveRecordSize) return PushErr(kLzwErrImageTooShort, 0, path);
  const int32_t count = GetLEI32(image.data() + 81);
  const int32_t n = count & 0xFFFF;
  if (count < 0) return PushErr(kLzwErrImageTooShort, 0, path);
  const size_t dataStart = static_cast<size_t>(kArchiveRecordSize) * (static_cast<size_t>(count) + 1);
  if (int32_t e = decodeTo(static_cast<size_t>(kArchiveRecordSize) * static_cast<size_t>(n))) return e;
  if (pos < static_cast<size_t>(kArchiveRecordSize) * static_cast<size_t>(n))
    return PushErr(kLzwErrImageTooShort, 0, path);

  // Every record is checked before the first file is written, so a damaged volume writes nothing.
  struct Entry {
    std::string name;
    size_t offset;
    size_t size;
  };
  std::vector<Entry> entries;
  size_t end = dataStart;
  for (int32_t k = 1; k < n; ++k) {
    const uint8_t *rec = image.data() + static_cast<size_t>(kArchiveRecordSize) * static_cast<size_t>(k);
    if (rec[0] == 0) continue;
    const std::string name(reinterpret_cast<const char *>(rec) + 1, std::min<size_t>(rec[0], kArchiveNameMax));
    if (rec[0] > kArchiveNameMax || !SafeStoredName(name)) return PushErr(kLzwErrBadStoredName, 0, name);
    const int32_t fileSize = GetLEI32(rec + 81);
    if (fileSize < 0 || end + static_cast<size_t>(fileSize) > kImageLimit)
      return PushErr(kLzwErrImageTooShort, 0, path);
    entries.push_back({name, end, static_cast<size_t>(fileSize)});
    end += static_cast<size_t>(fileSize);
  }
  if (!entries.empty()) {
    if (int32_t e = decodeTo(end)) return e;
    if (pos < end) return PushErr(kLzwErrImageTooShort, 0, path);
  }
  for (const Entry &entry : entries) {
    const std::string target = targetFolder + entry.name;
    if (int32_t e = WriteBufferToFile(image.data() + entry.offset, target, static_cast<int64_t>(entry.size), kWriteNew, true))
      return PushErr(e, 7060600, entry.name);
    if (fileDate != -1) SetFileDate(target, fileDate);
    ++fileCount;
    byteCount += static_cast<int64_t>(entry.size);
    if (logLines) logLines->push_back(entry.name);
    if (statusControl && *statusControl) (*statusControl)(StatusText(fileCount, byteCount));
  }
  return 0;
}

int32_t ExtractArchive(const std::string &sourceFolder, const std::string &baseName,
                       const std::string &targetFolder, ArchiveLog *logLines, const ArchiveStatus *statusControl,
                       int32_t fileDate) {
  const std::string base = WithoutExt(baseName);
  auto withSeparator = [](std::string f) {
    if (!f.empty() && !IsSeparator(f.back())) f += '\\';
    return f;
  };
  const std::string source = withSeparator(sourceFolder);
  const std::string target = withSeparator(targetFolder);
  int32_t fileCount = 0;
  int64_t byteCount = 0;
  auto volumeName = [&](int n) { return source + base + std::to_string(n) + ".HDA"; };
  for (int n = 1; n <= 255; ++n) {
    const std::string volume = volumeName(n);
    if (logLines) logLines->push_back(MsgText(214) + volume);
    if (FileSizeOf(volume, true) <= 0) {
      if (n == 1) return PushErr(7070101, 0, volume);
      // The end of the series, unless a later volume shows that this one is lost.
      for (int m = n + 1; m <= 255; ++m)
        if (FileSizeOf(volumeName(m), true) > 0) return PushErr(kLzwErrMissingVolume, 0, volume);
      return 0;
    }
    if (int32_t e = ExtractArchiveVolume("", volume, target, logLines, statusControl, fileCount, byteCount, fileDate))
      return e;
  }
  return 0;
}
