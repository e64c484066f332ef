// Archive volumes and their directories: the writer, the volumes coded side by side and put in
// place together, what a volume file says, and the restore. The code stream is in HSlzw1.cpp,
// the folder walk in HSlzw1walk.cpp, the syncing of written files in HSlzw1sync.cpp.
#include "support/HSlzw1.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstring>
#include <ctime>
#include <deque>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <system_error>
#include <thread>

#include "platform/os/oschange.h"
#include "platform/os/osenv.h"
#include "platform/os/osfile.h"
#include "platform/os/oslist.h"
#include "platform/os/osnames.h"
#include "platform/os/ostemp.h"
#include "support/HSDsk17.h"
#include "support/HSbytes.h"
#include "support/HSfil2.h"
#include "support/HSlzw1code.h"
#include "support/HSlzw1sync.h"
#include "support/HSlzw1walk.h"
#include "support/HSmes3.h"
#include "support/HSstr1.h"
#include "support/HSuh58.h"
#include "support/hserr2.h"

using namespace lzwint;

int32_t ArchiveCoderThreads = 0;

namespace {

bool IsSeparator(char c) { return OsIsSeparator(c); }

std::string WithoutExt(std::string s) {
  StripExt(s);
  return s;
}

// The size of the file path (a system name, no lookup folders): -1 when there is no such file,
// -2 when it could not be looked at (LastIOResult says why).
int64_t SizeOrAbsent(const std::string &path) {
  bool there = false;
  int32_t r = OsFileLookup(path, there);
  if (r == kOsOk && !there) return -1;  // no such file (a folder of the name is none)
  OsFile f;
  int64_t size = 0;
  if (r == kOsOk) r = f.Open(path, kOsRead);
  if (r == kOsOk) r = f.Size(size);
  if (r == kOsOk) return size;
  LastIOResult = r;
  return -2;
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

std::string NativeDirOf(const std::string &nativePath) {
  const size_t slash = nativePath.rfind('/');
  return slash == std::string::npos ? std::string() : nativePath.substr(0, slash);
}

bool SameLetters(const std::string &a, const std::string &b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// The hidden names of a pack's volumes: ".~<stem><number>.HDA.<pid>.<n>.tmp", whatever the case.
bool IsPackLeftover(const std::string &what, const std::string &stem) {
  if (what.size() < stem.size() + 5 || !SameLetters(what.substr(0, stem.size()), stem) ||
      !SameLetters(what.substr(what.size() - 4), ".HDA"))
    return false;
  const std::string number = what.substr(stem.size(), what.size() - stem.size() - 4);
  return !number.empty() && std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool ProbeSet(const std::string &native, ArchiveVolumeInfo &info);

// Leftovers of earlier packs to the volumes <stem><number>.HDA in the folder dir (native). The
// volumes of the set keep (when given) stay: a backup killed while putting its volumes in place
// has its first volume in place and the others still hidden, and a restore takes them from there.
void RemovePackLeftovers(const std::string &dir, const std::string &stem, const ArchiveSetId *keep) {
  RemoveLeftovers(dir, [&](const std::string &what, const std::string &native) {
    if (!IsPackLeftover(what, stem)) return false;
    ArchiveVolumeInfo info;
    return !keep || !ProbeSet(native, info) || !info.hasSet || info.setId != *keep;
  });
}

// The extractor's output window; it grows only while dictionary strings still point further back.
constexpr size_t kWindow = 4 << 20;
constexpr size_t kWindowLimit = size_t{1} << 30;
constexpr size_t kSlack = 64;  // lets the decoder copy short strings in one 16-byte move
// A series of volumes without set fields is looked for this far.
constexpr int32_t kOlderSeriesMax = 255;

size_t DirectoryBytes(int32_t n) { return static_cast<size_t>(kArchiveRecordSize) * (static_cast<size_t>(n) + 1); }

}  // namespace

// The code of the volume kept for CloseArchiveWriter, made while its files were read: the
// files' bytes are held only as code, in a file without a name in the temporary folder (the
// close gives it the volume's name when both are on one file system, so the code is written
// once), or where there is no such file in memory mapped as the code reaches it.
struct ArchivePrecode {
  std::vector<uint8_t> directory;  // record 0 as the close stamps it
  size_t end = 0;                  // the image coded is this long
  int fd = -1;                     // the code's file
  int syncError = 0;               // errno of a sync of that file while it was written
  uint8_t *packed = nullptr;       // or the code in memory
  size_t mapped = 0;
  int32_t length = 0;

  ArchivePrecode() = default;
  ArchivePrecode(const ArchivePrecode &) = delete;
  ArchivePrecode &operator=(const ArchivePrecode &) = delete;
  ~ArchivePrecode() {
    if (packed) ::munmap(packed, mapped);
    if (fd >= 0) ::close(fd);
  }
  bool Map(size_t size) {
    void *p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return false;
    // First touch of fresh memory is dear: in pages of 2 MB the kernel takes one fault for
    // each 2 MB instead of one for each 4 KB, at the price of at most one such page unused.
    if (size >= (size_t{8} << 20)) ::madvise(p, size, MADV_HUGEPAGE);
    packed = static_cast<uint8_t *>(p);
    mapped = size;
    return true;
  }
  // The code in memory: mapped from its file when it is in one.
  const uint8_t *Code() {
    if (!packed && fd >= 0 && length > 0) {
      void *p = ::mmap(nullptr, static_cast<size_t>(length), PROT_READ, MAP_SHARED | MAP_POPULATE, fd, 0);
      if (p == MAP_FAILED) return nullptr;
      packed = static_cast<uint8_t *>(p);
      mapped = static_cast<size_t>(length);
    }
    return packed;
  }
};

namespace {

void DropPrecode(ArchiveWriter &w) { w.precode.reset(); }

// The kept image whole in the data buffer again, its files' bytes decoded from the code made
// while they were read: for files added to it, or an image that is not the one coded.
int32_t KeptImageBack(ArchiveWriter &w) {
  if (!w.precode) return 0;
  const std::shared_ptr<ArchivePrecode> pre = std::move(w.precode);
  // The code's file failed to reach the disk while it was written: what it reads back is not sure.
  if (pre->syncError) {
    LastIOResult = OsErrorFromErrno(pre->syncError);
    // error ids: 2130203
    return PushErr(2130203);
  }
  uint8_t *whole = nullptr;
  if (int32_t e = GetBlock(whole, w.bufferSize)) return e;
  int32_t n = w.bufferSize;
  const uint8_t *code = pre->Code();
  // error ids: 1040201
  int32_t e = code ? LzwDecompress(code, whole, pre->length, n) : PushErr(1040201);
  // error ids: 7060901
  if (!e && static_cast<size_t>(n) != pre->end) e = PushErr(kLzwErrImageTooShort);
  if (e) {
    FreeBlock(whole, w.bufferSize);
    return e;
  }
  std::memcpy(whole, w.data, DirectoryBytes(w.maxRecords));  // the directory as the writer holds it
  FreeBlock(w.data, w.dataCapacity);
  w.data = w.directory = whole;
  w.dataCapacity = w.bufferSize;
  return 0;
}

// Gives both buffers back; dataPlace and packedPlace name the caller's place for a failure.
// Volumes still hidden go too, unless the first is in place already (a restore needs them).
int32_t FreeWriter(ArchiveWriter &w, int32_t dataPlace = 0, int32_t packedPlace = 0) {
  DropPrecode(w);
  if (!w.committing)
    for (const std::string &tmp : w.pendingVolumes)
      if (!tmp.empty()) OsSysUnlink(tmp.c_str());
  w.pendingVolumes.clear();
  w.committing = false;
  int32_t r = 0;
  if (int32_t e = FreeBlock(w.data, w.dataCapacity)) r = PushErr(e, dataPlace);
  if (int32_t e = FreeBlock(w.packed, w.packedCapacity)) r = PushErr(e, packedPlace);
  w.data = w.packed = w.directory = nullptr;
  w.dataCapacity = w.packedCapacity = 0;
  return r;
}

void ResetVolume(ArchiveWriter &w) {
  const int32_t n = w.maxRecords;
  std::memset(w.data + kArchiveRecordSize, 0, static_cast<size_t>(kArchiveRecordSize) * static_cast<size_t>(n));
  w.recordCount = 1;
  w.packedLength = w.bufferSize;
  w.nextDataOffset = kArchiveRecordSize * n + 86;
}

std::string VolumeName(const std::string &base, int32_t n) { return base + std::to_string(n) + ".HDA"; }

// The volume's code stream goes to a hidden file beside it, which takes the volume's name
// only when it is whole.
struct TempOut {
  OsFile file;
  std::string path;
  ~TempOut() { Drop(); }
  void Drop() {
    if (path.empty()) return;
    file.Close();
    OsSysUnlink(path.c_str());
    path.clear();
  }
};

void StampVolume(uint8_t *record0, const ArchiveSetId &id, int32_t number, bool last);
int32_t ProbeVolume(const std::string &native, bool withDirectory, ArchiveVolumeInfo &info, std::string &bad);

// Where the volumes of base go on disk: the folder (native) and the stem of the hidden names.
bool VolumePlace(const std::string &base, std::string &dir, std::string &stem) {
  std::string native;
  if (OsResolveForCreate(VolumeName(base, 1), native, OsWant::File) != kOsOk) return false;
  char real[PATH_MAX];
  if (::realpath(native.c_str(), real)) native = real;
  dir = NativeDirOf(native);
  const std::string file = native.substr(native.rfind('/') + 1);
  if (file.size() < 5) return false;
  stem = file.substr(0, file.size() - 5);
  return true;
}

// A volume waiting to be coded: its directory as the volume stores it and the files whose
// bytes follow. Coded on a thread of its own, it reports what the caller pushes in its turn.
struct VolumeJob {
  std::string name;  // system name of the volume
  std::vector<uint8_t> directory;
  std::vector<PlannedFile> files;
  // What the coding left: the hidden file, whole and on disk, or the error to push.
  std::string temp;
  int32_t error = 0, place = 0, io = 0;
  std::string text;
  size_t filesDone = 0;  // files whose bytes were coded
  bool done = false;
  ~VolumeJob() {
    if (!temp.empty()) OsSysUnlink(temp.c_str());
  }
};

// The buffers of one coding thread, taken once for all the volumes it codes: one block in
// pages of 2 MB where the system gives them, since this memory is touched from the start and
// a fault for each 4 KB of it costs more than the coding of a part's first bytes.
struct CoderBuffers {
  uint8_t *in = nullptr, *ahead = nullptr, *out = nullptr, *table = nullptr;

  CoderBuffers() = default;
  CoderBuffers(const CoderBuffers &) = delete;
  CoderBuffers &operator=(const CoderBuffers &) = delete;
  ~CoderBuffers() {
    if (block_) ::munmap(block_, kBlock);
  }
  bool Take() {
    if (block_) return true;
    void *p = ::mmap(nullptr, kBlock + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return false;
    // The block starts on a 2 MB boundary; what lies before and after it goes back.
    const uintptr_t at = reinterpret_cast<uintptr_t>(p);
    const uintptr_t start = (at + kHugePage - 1) & ~(kHugePage - 1);
    if (start > at) ::munmap(p, start - at);
    if (const size_t after = at + kHugePage - start) ::munmap(reinterpret_cast<void *>(start + kBlock), after);
    block_ = reinterpret_cast<uint8_t *>(start);
    ::madvise(block_, kBlock, MADV_HUGEPAGE);
    in = block_;
    ahead = in + kChunk;
    out = ahead + kChunk;
    table = out + kChunk;
    return true;
  }

 private:
  static constexpr size_t kHugePage = size_t{2} << 20;
  static constexpr size_t kBlock = (3 * kChunk + kTableBytes + kHugePage - 1) & ~(kHugePage - 1);
  uint8_t *block_ = nullptr;
};

// The files of a volume in parts of kChunk, read on a thread of its own a part ahead of the
// coder: one part is read while the one before it is coded. Parts, and what ended the reading,
// come in file order. Without a thread each part is read when it is asked for.
class ReadAhead {
 public:
  struct Part {
    uint8_t *bytes = nullptr;
    size_t size = 0;
    bool endsFile = false;  // a file of no bytes has one empty part
  };
  // What ended the reading early: the error to push and its place, the path, the I/O result.
  int32_t error = 0, place = 0, io = 0;
  std::string path;

  ReadAhead(const std::vector<PlannedFile> &files, uint8_t *a, uint8_t *b, const std::atomic<bool> &stop)
      : files_(files), stop_(stop), first_(a), free_{a, b} {
    try {
      thread_ = std::thread([this] { Run(); });
    } catch (const std::system_error &) {
      // Read in turn with the coding.
    }
  }
  ReadAhead(const ReadAhead &) = delete;
  ReadAhead &operator=(const ReadAhead &) = delete;
  ~ReadAhead() {
    {
      std::lock_guard<std::mutex> lock(m_);
      quit_ = true;
    }
    cv_.notify_all();
    if (thread_.joinable()) thread_.join();
  }

  // The next part; false when the reading ended (error tells whether by a failure).
  bool Next(Part &part) {
    if (!thread_.joinable()) return !ended_ && (Step(first_, part) || (ended_ = true, false));
    std::unique_lock<std::mutex> lock(m_);
    cv_.wait(lock, [this] { return !full_.empty() || ended_; });
    if (full_.empty()) return false;
    part = full_.front();
    full_.pop_front();
    return true;
  }
  // The part was coded: its buffer takes the next but one.
  void Done(const Part &part) {
    if (!thread_.joinable()) return;
    {
      std::lock_guard<std::mutex> lock(m_);
      free_.push_back(part.bytes);
    }
    cv_.notify_all();
  }

 private:
  void Run() {
    for (bool more = true; more;) {
      uint8_t *bytes;
      {
        std::unique_lock<std::mutex> lock(m_);
        cv_.wait(lock, [this] { return quit_ || !free_.empty(); });
        if (quit_) return;
        bytes = free_.front();
        free_.pop_front();
      }
      Part part;
      more = !stop_.load(std::memory_order_relaxed) && Step(bytes, part);
      {
        std::lock_guard<std::mutex> lock(m_);
        if (more) full_.push_back(part);
        ended_ = !more;
      }
      cv_.notify_all();
    }
  }

  // Reads the next part into bytes; false at the end or on an error.
  bool Step(uint8_t *bytes, Part &part) {
    if (file_ == files_.size()) return false;
    const PlannedFile &f = files_[file_];
    if (!open_) {
      // error ids: 7040100
      if ((io = in_.Open(f.path, kOsRead))) return Fail(2040203, 7040100, f.path);
      ::posix_fadvise(in_.Fd(), 0, 0, POSIX_FADV_SEQUENTIAL);
      left_ = f.size;
      open_ = true;
    }
    const size_t n = static_cast<size_t>(std::min<int64_t>(left_, static_cast<int64_t>(kChunk)));
    if (n > 0) {
      size_t got = 0;
      io = in_.Read(bytes, n, got);
      if (io == kOsOk && got < n) io = kOsReadError;  // the file shrank since it was listed
      // error ids: 7040200
      if (io) return Fail(2130103, 7040200, f.path);
    }
    left_ -= static_cast<int64_t>(n);
    part = {bytes, n, left_ == 0};
    if (left_ == 0) {
      in_.Close();
      open_ = false;
      ++file_;
    }
    return true;
  }
  bool Fail(int32_t e, int32_t at, const std::string &p) {
    error = e, place = at, path = p;
    return false;
  }

  const std::vector<PlannedFile> &files_;
  const std::atomic<bool> &stop_;
  uint8_t *const first_;
  size_t file_ = 0;
  OsFile in_;
  bool open_ = false;
  int64_t left_ = 0;
  std::mutex m_;
  std::condition_variable cv_;
  std::deque<uint8_t *> free_;
  std::deque<Part> full_;
  bool ended_ = false, quit_ = false;
  std::thread thread_;  // last: it starts once the rest is made
};

// Codes the directory and the files' bytes, read in pieces, as one code stream into a hidden
// file beside the volume's name. Touches no state of the process beyond its own files, so that
// volumes can be coded side by side; stop (set by the caller) ends it early, leaving nothing.
void CodeVolume(VolumeJob &job, CoderBuffers &buf, const std::atomic<bool> &stop) {
  auto fail = [&job](int32_t error, int32_t place, const std::string &text, int32_t io = 0) {
    job.error = error;
    job.place = place;
    job.text = text;
    job.io = io;
  };
  if (!buf.Take()) return fail(1040301, 7040700, job.name);
  TempOut tmp;
  // A killed backup's hidden volumes may still be read by a restore: RemovePackLeftovers
  // decides which of them go, not the making of this one.
  if (int32_t io = tmp.file.CreateTempBeside(job.name, OsFile::Leftovers::Keep))
    return fail(2020203, 7040800, job.name, io);
  tmp.path = tmp.file.NativePath();
  int32_t writeIo = 0;
  SyncAhead ahead(tmp.file.Fd());
  const Encoder::Sink sink = [&](const uint8_t *data, size_t size) -> int32_t {
    size_t put = 0;
    if ((writeIo = tmp.file.Write(data, size, put))) return 2130203;
    ahead.Wrote(size);
    return 0;
  };
  Encoder e;
  e.out = buf.out;
  e.cap = static_cast<int32_t>(kChunk);
  e.sink = &sink;
  e.Attach(buf.table);
  if (!e.Feed(job.directory.data(), job.directory.size())) return fail(e.sinkError, 7040800, job.name, writeIo);
  {
    ReadAhead reader(job.files, buf.in, buf.ahead, stop);
    for (ReadAhead::Part part; reader.Next(part);) {
      if (stop.load(std::memory_order_relaxed)) return;
      if (!e.Feed(part.bytes, part.size)) return fail(e.sinkError, 7040800, job.name, writeIo);
      reader.Done(part);
      if (part.endsFile) ++job.filesDone;
    }
    if (reader.error) return fail(reader.error, reader.place, reader.path, reader.io);
    if (stop.load(std::memory_order_relaxed)) return;
  }
  const int aheadError = ahead.Finish();
  if (int32_t r = e.Finish()) return fail(r, 7040800, job.name, writeIo);
  // On disk before it can replace a volume: a rename may reach the disk before the data.
  int32_t io = tmp.file.Sync();
  if (io == kOsOk && aheadError) io = OsErrorFromErrno(aheadError);
  if (io == kOsOk) io = tmp.file.Close();
  if (io) return fail(2130203, 7040800, job.name, io);
  job.temp = tmp.path;
  tmp.path.clear();
}

// Threads on which the volumes of one backup are coded side by side. Each volume starts its
// code table anew, so the volumes are the same bytes however many are coded at once; they are
// taken back in their order, and the caller logs and pushes errors as if they were coded in turn.
class VolumeCoders {
 public:
  explicit VolumeCoders(size_t threads) : threads_(std::max<size_t>(threads, 1)) {}
  VolumeCoders(const VolumeCoders &) = delete;
  VolumeCoders &operator=(const VolumeCoders &) = delete;
  ~VolumeCoders() {
    stopCoding_ = true;
    {
      std::lock_guard<std::mutex> lock(m_);
      stop_ = true;
    }
    wake_.notify_all();
    for (std::thread &t : workers_) t.join();
  }

  void Submit(std::unique_ptr<VolumeJob> job) {
    std::lock_guard<std::mutex> lock(m_);
    waiting_.push_back(job.get());
    order_.push_back(std::move(job));
    if (workers_.size() < threads_ && idle_ == 0) {
      try {
        workers_.emplace_back([this] { Work(); });
      } catch (const std::system_error &) {
        // No thread to be had: those there are (or the caller, below) code it.
      }
    }
    wake_.notify_one();
  }

  size_t Pending() const { return order_.size(); }
  size_t Threads() const { return threads_; }

  // The oldest volume not yet taken back, once it is coded.
  std::unique_ptr<VolumeJob> TakeOldest() {
    std::unique_lock<std::mutex> lock(m_);
    VolumeJob *oldest = order_.front().get();
    if (workers_.empty()) {
      // Not even one thread: the volume is coded here.
      waiting_.erase(std::find(waiting_.begin(), waiting_.end(), oldest));
      lock.unlock();
      CodeVolume(*oldest, own_, stopCoding_);
      lock.lock();
      oldest->done = true;
    }
    done_.wait(lock, [oldest] { return oldest->done; });
    std::unique_ptr<VolumeJob> job = std::move(order_.front());
    order_.pop_front();
    return job;
  }

  // Volumes still being coded end early; those not begun are not begun.
  void Cancel() {
    stopCoding_ = true;
    std::lock_guard<std::mutex> lock(m_);
    for (VolumeJob *job : waiting_) job->done = true;
    waiting_.clear();
    done_.notify_all();
  }

 private:
  void Work() {
    CoderBuffers buffers;
    std::unique_lock<std::mutex> lock(m_);
    for (;;) {
      ++idle_;
      wake_.wait(lock, [this] { return stop_ || !waiting_.empty(); });
      --idle_;
      if (stop_) return;
      VolumeJob *job = waiting_.front();
      waiting_.pop_front();
      lock.unlock();
      CodeVolume(*job, buffers, stopCoding_);
      lock.lock();
      job->done = true;
      done_.notify_all();
    }
  }

  const size_t threads_;
  std::mutex m_;
  std::condition_variable wake_, done_;
  std::deque<std::unique_ptr<VolumeJob>> order_;  // submitted, not taken back, in volume order
  std::deque<VolumeJob *> waiting_;                // not yet begun
  std::vector<std::thread> workers_;
  size_t idle_ = 0;
  bool stop_ = false;
  std::atomic<bool> stopCoding_{false};
  CoderBuffers own_;
};

size_t CoderThreadCount() {
  if (ArchiveCoderThreads > 0) return static_cast<size_t>(ArchiveCoderThreads);
  const unsigned cpus = std::thread::hardware_concurrency();
  return std::clamp<size_t>(cpus, 1, 4);
}

// The next volume of the backup, its directory stamped and taken: it is coded on a coder
// thread while the walk goes on with an empty writer.
std::unique_ptr<VolumeJob> PlanVolume(ArchiveWriter &w, const std::string &base, std::vector<PlannedFile> &planned,
                                      bool last) {
  ++w.volumeNumber;
  auto job = std::make_unique<VolumeJob>();
  job->name = VolumeName(base, w.volumeNumber);
  StampVolume(w.data, w.setId, w.volumeNumber, last);
  job->directory.assign(w.data, w.data + DirectoryBytes(w.maxRecords));
  job->files.swap(planned);
  planned.clear();
  if (w.volumeNumber == 1) {
    // Hidden volumes of killed packs go, except those of the backup now in place.
    std::string dir, stem, first;
    if (VolumePlace(base, dir, stem)) {
      ArchiveVolumeInfo now;
      std::string bad;
      const bool inPlace = OsResolveExisting(VolumeName(base, 1), first, OsWant::File) == kOsOk &&
                           ProbeVolume(first, false, now, bad) == 0 && now.hasSet;
      RemovePackLeftovers(dir, stem, inPlace ? &now.setId : nullptr);
    }
  }
  ResetVolume(w);
  return job;
}

// Takes the oldest coded volume back: its files are logged and counted, its hidden file waits
// for the others, or its error is pushed (and the volumes after it are not wanted any more).
int32_t TakeVolume(VolumeCoders &coders, ArchiveWriter &w, ArchiveLog *logLines, int32_t &fileCount) {
  std::unique_ptr<VolumeJob> job = coders.TakeOldest();
  for (size_t i = 0; i < job->filesDone; ++i) {
    if (logLines) logLines->push_back(job->files[i].path);
    ++fileCount;
  }
  if (job->error) {
    // error ids: 1040301, 2020203, 2040203, 2130103, 2130203, 7040100, 7040200, 7040700, 7040800
    coders.Cancel();
    if (job->io) LastIOResult = job->io;
    return PushErr(job->error, job->place, job->text);
  }
  w.pendingVolumes.push_back(job->temp);
  job->temp.clear();
  return 0;
}

void SyncFolder(const std::string &dir) {
  const int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  OsSysFsync(fd);
  ::close(fd);
}

// The volumes of the old backup of the name beyond the new one's last (n): those that say they
// are that volume of another set, or, when the old first volume was of an older writer, the
// older writer's volumes. A volume of another backup whose name only looks like one of these
// (base "X" and "X1") says another number and stays.
void RemoveLaterVolumes(const std::string &base, int32_t n, const ArchiveSetId &setId, bool oldSeriesUnmarked) {
  const size_t cut = OsLastSeparator(base);
  const std::string folder = cut == std::string::npos ? std::string() : base.substr(0, cut + 1);
  const std::string stem = cut == std::string::npos ? base : base.substr(cut + 1);
  std::vector<OsDirEntry> entries;
  if (OsListFolder(folder.empty() ? std::string(".") : folder, "*.HDA", entries) != kOsOk) return;
  for (const OsDirEntry &e : entries) {
    if (e.isFolder || e.name.size() <= stem.size() + 4 || !OsSameNameCaseBlind(e.name.substr(0, stem.size()), stem))
      continue;
    const std::string number = e.name.substr(stem.size(), e.name.size() - stem.size() - 4);
    if (number.size() > 9 || number[0] == '0' ||
        !std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; }))
      continue;
    const int32_t k = std::stoi(number);
    if (k <= n) continue;
    std::string native, bad;
    ArchiveVolumeInfo info;
    if (OsResolveExisting(folder + e.name, native, OsWant::File) != kOsOk || ProbeVolume(native, false, info, bad) != 0)
      continue;
    if (info.hasSet ? info.number == k && info.setId != setId : oldSeriesUnmarked) OsDeleteFile(folder + e.name);
  }
}

// Puts the hidden volumes in place, the first one first: until then the old backup of the name
// is whole, and from then on the new one is, its later volumes taken from their hidden names
// by a restore when a kill comes between. Then the old backup's later volumes go.
int32_t CommitVolumes(ArchiveWriter &w, const std::string &base, ArchiveLog *logLines) {
  std::string firstNative, bad;
  ArchiveVolumeInfo old;
  const bool oldSeriesUnmarked = OsResolveExisting(VolumeName(base, 1), firstNative, OsWant::File) == kOsOk &&
                                 ProbeVolume(firstNative, false, old, bad) == 0 && !old.hasSet;
  const int32_t n = static_cast<int32_t>(w.pendingVolumes.size());
  std::vector<std::string> lines;
  bool allIn = true;
  for (int32_t k = 1; k <= n; ++k) {
    const std::string name = VolumeName(base, k);
    std::string &tmp = w.pendingVolumes[static_cast<size_t>(k - 1)];
    // error ids: 7040800
    if (k == 1 && (LastIOResult = OsReplaceWith(tmp, name))) return PushErr(2120103, 7040800, name);
    // The first volume in place is the point of no return: the new backup is the one of the
    // name. A later volume that does not take its name at once is tried again; one that still
    // does not stays under its hidden name, where a restore finds it, and the log says so.
    if (k > 1 && (LastIOResult = OsReplaceWith(tmp, name)) && (LastIOResult = OsReplaceWith(tmp, name))) {
      PushErr(2120103, 7040800, name);
      // messages: 1818
      lines.push_back(MsgText(1818) + name + " = " + OsToSystemName(tmp));
      allIn = false;
      w.committing = true;
      continue;
    }
    tmp.clear();
    w.committing = true;
    lines.push_back(MsgText(214) + name + " OK");
  }
  std::string dir, stem;
  if (VolumePlace(base, dir, stem)) {
    // The new names are on disk before the old volumes go.
    SyncFolder(dir);
    RemoveLaterVolumes(base, n, w.setId, oldSeriesUnmarked);
    // The hidden volumes of this backup, should any be left, are its own: they stay.
    RemovePackLeftovers(dir, stem, allIn ? nullptr : &w.setId);
  }
  if (logLines) logLines->insert(logLines->end(), lines.begin(), lines.end());
  // error ids: 7041204
  if (!allIn) PushHeadline(7041204, VolumeName(base, 1));
  return 0;
}

std::string StatusText(int32_t fileCount, int64_t byteCount) {
  std::string s = std::to_string(fileCount) + " files / ";
  if (byteCount > 10239) return s + std::to_string(byteCount / 1024) + " KB";
  return s + std::to_string(byteCount) + " Bytes";
}

// ---- the set fields, and what a volume file says

void NewSetId(ArchiveSetId &id) {
  size_t got = 0;
  while (got < id.size()) {
    const ssize_t k = ::getrandom(id.data() + got, id.size() - got, 0);
    if (k < 0 && errno == EINTR) continue;
    if (k <= 0) break;
    got += static_cast<size_t>(k);
  }
  if (got < id.size()) {
    // No random source: the clock, the process and a count still tell backups apart.
    static uint32_t count = 0;
    struct timespec t{};
    ::clock_gettime(CLOCK_REALTIME, &t);
    PutLE32(id.data(), static_cast<uint32_t>(t.tv_sec));
    PutLE32(id.data() + 4, static_cast<uint32_t>(t.tv_nsec));
    PutLE32(id.data() + 8, static_cast<uint32_t>(::getpid()));
    PutLE32(id.data() + 12, ++count);
  }
  if (std::all_of(id.begin(), id.end(), [](uint8_t b) { return b == 0; })) id[0] = 1;
}

void StampVolume(uint8_t *record0, const ArchiveSetId &id, int32_t number, bool last) {
  std::memcpy(record0 + kArchiveSetTagAt, kArchiveSetTag, 4);
  std::memcpy(record0 + kArchiveSetIdAt, id.data(), id.size());
  PutLE32(record0 + kArchiveVolumeAt, static_cast<uint32_t>(number));
  record0[kArchiveFlagsAt] = last ? kArchiveLastVolume : 0;
}

void ReadSetFields(const uint8_t *record0, ArchiveVolumeInfo &info) {
  info.hasSet = std::memcmp(record0 + kArchiveSetTagAt, kArchiveSetTag, 4) == 0;
  if (!info.hasSet) return;
  std::memcpy(info.setId.data(), record0 + kArchiveSetIdAt, info.setId.size());
  info.number = GetLEI32(record0 + kArchiveVolumeAt);
  info.last = (record0[kArchiveFlagsAt] & kArchiveLastVolume) != 0;
}

bool SameSetFields(const ArchiveVolumeInfo &a, const ArchiveVolumeInfo &b) {
  return a.hasSet == b.hasSet && (!a.hasSet || (a.setId == b.setId && a.number == b.number && a.last == b.last));
}

// The first bytes of the image of the volume file open at fd: want bytes, fewer when the
// image is shorter. A byte of the image takes at most 12 bits of the code stream.
bool ReadImageHead(int fd, size_t want, std::vector<uint8_t> &out) {
  std::vector<uint8_t> in(want * 3 / 2 + 16);
  size_t got = 0;
  while (got < in.size()) {
    const ssize_t k = OsSysPread(fd, in.data() + got, in.size() - got, static_cast<off_t>(got));
    if (k < 0 && errno == EINTR) continue;
    if (k < 0) return false;
    if (k == 0) break;
    got += static_cast<size_t>(k);
  }
  Decoder d(in.data(), got);
  if (d.Init() != 0) return false;
  out.assign(want + kSlack, 0);
  size_t pos = 0;
  if (d.Run(out.data(), want, pos) == Decoder::kFull) d.WritePartial(out.data(), want, pos);
  d.Free();
  out.resize(pos);
  return true;
}

// What the volume file at native says, read from the start of its image: 0, or the error id
// (not pushed) with bad holding the text for it where the path is not that text.
int32_t ProbeVolume(const std::string &native, bool withDirectory, ArchiveVolumeInfo &info, std::string &bad) {
  info = ArchiveVolumeInfo{};
  bad.clear();
  const int fd = OsSysOpen(native.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return 7060401;
  struct CloseFd {
    int fd;
    ~CloseFd() { ::close(fd); }
  } closeFd{fd};
  struct stat st{};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0) return 7060401;
  std::vector<uint8_t> head;
  if (!ReadImageHead(fd, kArchiveRecordSize, head)) return 7060300;
  if (head.size() < 8 || head[0] != 7 || std::memcmp(head.data() + 1, kArchiveSignature, 7) != 0) {
    if (!head.empty())
      bad.assign(reinterpret_cast<const char *>(head.data()) + 1, std::min<size_t>(head[0], head.size() - 1));
    return 7060501;
  }
  if (head.size() < static_cast<size_t>(kArchiveRecordSize)) return kLzwErrImageTooShort;
  ReadSetFields(head.data(), info);
  const int32_t count = GetLEI32(head.data() + 81);
  if (count < 0) return kLzwErrImageTooShort;
  info.records = count & 0xFFFF;
  if (!withDirectory) return 0;
  const size_t dirBytes = std::max<size_t>(kArchiveRecordSize, static_cast<size_t>(kArchiveRecordSize) * info.records);
  std::vector<uint8_t> dir;
  if (!ReadImageHead(fd, dirBytes, dir)) return 7060300;
  if (dir.size() < dirBytes) return kLzwErrImageTooShort;
  for (int32_t k = 1; k < info.records; ++k) {
    const uint8_t *rec = dir.data() + static_cast<size_t>(kArchiveRecordSize) * static_cast<size_t>(k);
    if (rec[0] == 0) continue;
    const std::string name(reinterpret_cast<const char *>(rec) + 1, std::min<size_t>(rec[0], kArchiveNameMax));
    if (rec[0] > kArchiveNameMax || !SafeStoredName(name)) {
      bad = name;
      return kLzwErrBadStoredName;
    }
    const int32_t size = GetLEI32(rec + 81);
    if (size < 0) return kLzwErrImageTooShort;
    ++info.files;
    info.dataBytes += size;
  }
  return 0;
}

bool ProbeSet(const std::string &native, ArchiveVolumeInfo &info) {
  std::string bad;
  return ProbeVolume(native, false, info, bad) == 0;
}

// Reads a volume by its system name; errors pushed.
int32_t ProbeByName(const std::string &path, ArchiveVolume &v) {
  v.path = path;
  std::string native, bad;
  if (const int32_t r = OsResolveExisting(path, native, OsWant::File); r != kOsOk)
    return PushErr(7060401, OsStepFailed(OsStep::Look, r), path);
  const int32_t e = ProbeVolume(native, true, v.info, bad);
  if (e == 0) return 0;
  return PushErr(e, 0, e == 7060501 || e == kLzwErrBadStoredName ? bad : path);
}

// A volume's image, decoded piece by piece from the file as the reader takes it. Only the
// output that dictionary strings still point to is kept.
class ImageReader {
 public:
  ImageReader(BinFile &file, int64_t size) : file_(file), left_(size), dec_(nullptr, 0) {}

  // 0 or an id to push with the caller's place.
  int32_t Init() {
    if (int32_t r = dec_.Init()) return r;
    try {
      in_.resize(static_cast<size_t>(std::min<int64_t>(left_, static_cast<int64_t>(kChunk))));
      // Small volumes get a small window; it grows as far as kWindow when the image does.
      win_.resize(static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(kWindow), std::max<int64_t>(left_ * 8, 65536))));
    } catch (const std::bad_alloc &) {
      return 1040301;
    }
    dec_.SetRefill([this](const uint8_t *&in, size_t &len) {
      if (left_ <= 0 || readError_) return false;
      const size_t n = static_cast<size_t>(std::min<int64_t>(left_, static_cast<int64_t>(in_.size())));
      if ((readError_ = TransferBlock(in_.data(), static_cast<int64_t>(n), file_, false))) return false;
      left_ -= static_cast<int64_t>(n);
      in = in_.data();
      len = n;
      return true;
    });
    return 0;
  }

  ~ImageReader() { dec_.Free(); }

  // Decodes until bytes are available or the image is over. 0, a read error, or 1040301.
  int32_t More() {
    while (taken_ == pos_ && !done_) {
      const size_t before = pos_;
      if (dec_.Run(win_.data(), win_.size(), pos_) == Decoder::kDone) done_ = true;
      if (readError_) return readError_;
      if (pos_ > before || done_) continue;
      const size_t drop = std::min(taken_, dec_.LowestLive());
      if (drop > 0) {
        std::memmove(win_.data(), win_.data() + drop, pos_ - drop);
        dec_.Shift(drop);
        pos_ -= drop;
        taken_ -= drop;
      }
      const size_t need = pos_ + dec_.PendingLength() + kSlack;
      if (need > win_.size()) {
        if (need > kWindowLimit) return 1040301;
        try {
          win_.resize(std::max(need, std::min(win_.size() * 2, kWindowLimit)));
        } catch (const std::bad_alloc &) {
          return 1040301;
        }
      } else if (pos_ > win_.size() / 2 && win_.size() < kWindow) {
        // Mostly still pointed to: room to decode ahead.
        try {
          win_.resize(std::min(win_.size() * 2, kWindow));
        } catch (const std::bad_alloc &) {
          return 1040301;
        }
      }
    }
    return 0;
  }

  const uint8_t *Data() const { return win_.data() + taken_; }
  size_t Available() const { return pos_ - taken_; }
  void Take(size_t n) { taken_ += n; }

  // Copies (dst set) or passes over up to n bytes; got is less than n only at the image's end.
  int32_t Read(uint8_t *dst, size_t n, size_t &got) {
    got = 0;
    while (got < n) {
      if (int32_t r = More()) return r;
      const size_t k = std::min(n - got, Available());
      if (k == 0) break;
      if (dst) std::memcpy(dst + got, Data(), k);
      Take(k);
      got += k;
    }
    return 0;
  }

 private:
  BinFile &file_;
  int64_t left_;
  int32_t readError_ = 0;
  std::vector<uint8_t> in_;
  std::vector<uint8_t> win_;
  size_t pos_ = 0;
  size_t taken_ = 0;
  bool done_ = false;
  Decoder dec_;
};

// A restored file is written under a hidden name in the target folder and takes its own name
// by a rename once the whole volume is read: a damaged volume leaves nothing, and a link
// standing under the name is replaced, never written through.
struct RestoredFile {
  std::string name;    // stored name
  std::string target;  // system name in the target folder
  std::string native;  // where it goes on disk
  std::string temp;    // native path of the hidden file
  size_t size = 0;
};

constexpr char kRestoreHidden[] = ".~restore";

int32_t CreateHiddenBeside(RestoredFile &f, int &fd) {
  static unsigned counter = 0;
  if ((LastIOResult = OsResolveForCreate(f.target, f.native, OsWant::File))) return 2020203;
  const std::string dir = f.native.substr(0, f.native.rfind('/') + 1);
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = dir + kRestoreHidden + "." + std::to_string(::getpid()) + "." + std::to_string(counter++) + ".tmp";
    fd = OsSysOpen(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0) {
      f.temp = std::move(name);
      return 0;
    }
    if (errno != EEXIST) break;
  }
  LastIOResult = kOsAccessDenied;
  return 2020203;
}

bool WriteAll(int fd, const uint8_t *p, size_t n) {
  while (n > 0) {
    const ssize_t k = OsSysWrite(fd, p, n);
    if (k < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += k;
    n -= static_cast<size_t>(k);
  }
  return true;
}

// Codes the files of a fresh writer kept for CloseArchiveWriter as they are read, a part
// ahead of the coder into two reused buffers: the image is never whole in memory, only its
// code is kept (ArchivePrecode). False when the walk below must take them instead (they do not all fit: it gives the
// error at the file where they stop fitting); else r is the walk's outcome, the writer freed
// after an error.
bool ReadAndCodeKept(ArchiveWriter &w, const std::vector<PlannedFile> &files, ArchiveLog *logLines,
                     int32_t &fileCount, int32_t &r) {
  if (w.recordCount != 1 || files.empty() || files.size() >= static_cast<size_t>(w.maxRecords)) return false;
  int64_t end = w.nextDataOffset - 1;
  for (const PlannedFile &f : files) end += f.size;
  if (end + 1 > w.bufferSize) return false;
  const size_t dirBytes = DirectoryBytes(w.maxRecords);
  // The directory is known before any file is read.
  for (const PlannedFile &f : files) {
    uint8_t *rec = w.data + static_cast<size_t>(kArchiveRecordSize) * static_cast<size_t>(w.recordCount);
    std::memset(rec, 0, kArchiveRecordSize);
    rec[0] = static_cast<uint8_t>(f.stored.size());
    std::memcpy(rec + 1, f.stored.data(), f.stored.size());
    PutLE32(rec + 81, static_cast<int32_t>(f.size));
    ++w.recordCount;
  }
  auto failed = [&](int32_t error, int32_t place, const std::string &text) {
    r = PushErr(error, place, text);
    FreeWriter(w);
    return true;
  };
  std::shared_ptr<ArchivePrecode> pre;
  CoderBuffers buf;
  // The worst case of the code is 12 bits a byte; only what the code reaches takes memory.
  const size_t capacity = static_cast<size_t>(std::min<int64_t>(end * 3 / 2 + 16, std::numeric_limits<int32_t>::max()));
  try {
    pre = std::make_shared<ArchivePrecode>();
    pre->directory.assign(w.data, w.data + dirBytes);
  } catch (const std::bad_alloc &) {
    pre.reset();
  }
  if (pre) pre->fd = OsSysOpen(OsTempFolder().c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
  // error ids: 1040301, 7030100
  if (!pre || (pre->fd < 0 && !pre->Map(capacity)) || !buf.Take()) return failed(1040301, 7030100, files.front().path);
  StampVolume(pre->directory.data(), w.setId, 1, true);
  pre->end = static_cast<size_t>(end);
  std::optional<SyncAhead> ahead;  // while the code goes to its file
  const Encoder::Sink sink = [&](const uint8_t *data, size_t size) -> int32_t {
    // error ids: 2130203
    if (!WriteAll(pre->fd, data, size)) return 2130203;
    // On its way to the disk while the coding goes on: the close's sync then waits for little.
    ahead->Wrote(size);
    return 0;
  };
  size_t logged = 0;  // files logged and counted, by an earlier pass too
  for (;;) {
    Encoder e;
    e.out = pre->fd >= 0 ? buf.out : pre->packed;
    e.cap = static_cast<int32_t>(pre->fd >= 0 ? kChunk : capacity);
    if (pre->fd >= 0) {
      e.sink = &sink;
      ahead.emplace(pre->fd);
    }
    e.Attach(buf.table);
    bool coded = e.Feed(pre->directory.data(), dirBytes);
    const std::atomic<bool> stop{false};
    {
      ReadAhead reader(files, buf.in, buf.ahead, stop);
      size_t done = 0;
      for (ReadAhead::Part part; coded && reader.Next(part);) {
        coded = e.Feed(part.bytes, part.size);
        reader.Done(part);
        if (!part.endsFile || ++done <= logged) continue;
        if (logLines) logLines->push_back(files[logged].path);
        ++fileCount;
        ++logged;
      }
      if (reader.error) {
        if (reader.io) LastIOResult = reader.io;
        // error ids: 2040203, 2130103, 7040100, 7040200
        return failed(reader.error, reader.place, reader.path);
      }
    }
    if (ahead) pre->syncError = ahead->Finish();
    if (coded) coded = e.Finish() == 0;
    if (!coded && e.sinkError) {
      // No room for the code in the temporary folder: coded again, into memory.
      ::close(pre->fd);
      pre->fd = -1;
      if (!pre->Map(capacity)) return failed(1040301, 7030100, files.front().path);
      continue;
    }
    // error ids: 7010501
    if (!coded) return failed(7010501, 7030100, files.back().path);
    pre->length = pre->fd >= 0 ? static_cast<int32_t>(::lseek(pre->fd, 0, SEEK_CUR)) : e.pos;
    break;
  }
  w.nextDataOffset = static_cast<int32_t>(end) + 1;
  w.precode = std::move(pre);
  return true;
}

// Gives the kept volume's code file the volume's name where a whole file is written (a new one,
// or one replaced without a backup): as a save does, beside it under a hidden name first, on
// disk, then in place. 0, an error, or -1 when it must be written as bytes (another file
// system, or a mode that keeps or extends the file there).
int32_t PlaceCodeFile(ArchivePrecode &pre, const std::string &name, int32_t writeMode) {
  if (writeMode == kWriteAppend || writeMode == kWriteInPlace || writeMode == kWriteRefuse) return -1;
  if (writeMode == kWriteBackup) {
    // An old file is kept as the backup: the bytes are written the mode's way.
    const int64_t size = SizeOrAbsent(name);
    if (size == -2) return 2020203;
    if (size > 0) return -1;
  }
  if (int32_t r = CheckFileName(name, false)) return r;
  std::string existing;
  if (OsResolveExisting(name, existing, OsWant::File) == kOsOk && ::access(existing.c_str(), W_OK) != 0) {
    LastIOResult = kOsAccessDenied;
    // error ids: 2020203
    return 2020203;
  }
  OsRemoveDeadTemps(name);
  OsFile slot;
  if ((LastIOResult = slot.CreateTempBeside(name))) return 2020203;
  const std::string hidden = slot.NativePath();
  slot.Close();
  OsSysUnlink(hidden.c_str());
  if (OsSysLink(("/proc/self/fd/" + std::to_string(pre.fd)).c_str(), hidden.c_str()) != 0) return -1;
  if (OsSysFsync(pre.fd) != 0) {
    LastIOResult = kOsWriteError;
    OsSysUnlink(hidden.c_str());
    // error ids: 2130203
    return 2130203;
  }
  std::string onDisk;
  const std::string target =
      OsResolveExisting(name, onDisk, OsWant::File) == kOsOk ? OsToSystemName(onDisk) : name;
  if ((LastIOResult = OsReplaceWith(hidden, target))) {
    OsSysUnlink(hidden.c_str());
    // error ids: 2120103
    return 2120103;
  }
  return 0;
}

}  // namespace

int32_t InitArchiveWriter(ArchiveWriter &writer, int32_t bufferSize, int32_t maxRecords) {
  writer = ArchiveWriter{};
  const int32_t n = maxRecords & 0xFFFF;
  // A directory needs the header and one file record, and must fit the buffer.
  if (n < 2 || bufferSize < static_cast<int64_t>(kArchiveRecordSize) * (n + 1)) return PushErr(kLzwErrBadDirectorySize);
  // Only the directory is held now: volumes written to disk stream the files' bytes, and the
  // buffer for a volume kept in memory is taken when its first file comes.
  const int32_t dirBytes = static_cast<int32_t>(DirectoryBytes(n));
  if (int32_t r = GetBlock(writer.data, dirBytes)) return PushErr(r, 7030100);
  writer.dataCapacity = dirBytes;
  writer.bufferSize = bufferSize;
  writer.directory = writer.data;
  writer.maxRecords = n;
  writer.volumeNumber = 0;
  writer.data[0] = 7;
  std::memcpy(writer.data + 1, kArchiveSignature, 7);
  NewSetId(writer.setId);
  StampVolume(writer.data, writer.setId, 0, false);
  PutLE32(writer.data + 81, n);
  ResetVolume(writer);
  return 0;
}

int32_t AddFolderToArchive(ArchiveWriter &writer, const std::string &mask, const std::string &baseName,
                           ArchiveLog *logLines, int32_t &fileCount) {
  fileCount = 0;
  if (!writer.data) return PushErr(kLzwErrWriterClosed);
  // More files: the image coded so far is not the one to close.
  if (int32_t e = KeptImageBack(writer)) {
    FreeWriter(writer);
    return PushErr(e, 7030100, mask);
  }
  size_t cut = 0;
  for (size_t i = 0; i < mask.size(); ++i)
    if (IsSeparator(mask[i])) cut = i + 1;
  std::string folder = mask.substr(0, cut);
  std::string pattern = mask.substr(cut);
  if (cut == 0 && pattern.size() >= 2 && pattern[1] == ':') pattern.erase(0, 2);
  const std::string base = WithoutExt(baseName);
  writer.volumeNumber = 0;
  // Every file is looked at before anything is read or written: a file too large for any
  // volume, or a name a volume cannot give back as it is, stops the backup before it starts.
  std::vector<PlannedFile> files;
  int32_t r = PlanFolder(folder, pattern, writer.bufferSize - (kArchiveRecordSize * writer.maxRecords + 86), files,
                         logLines);
  if (r == 0 && base.empty() && ReadAndCodeKept(writer, files, logLines, fileCount, r)) return r;
  std::vector<PlannedFile> planned;
  VolumeCoders coders(base.empty() ? 1 : CoderThreadCount());
  for (size_t i = 0; r == 0 && i < files.size(); ++i) {
    const PlannedFile &f = files[i];
    const bool dataFull = writer.nextDataOffset + f.size > writer.bufferSize;
    if (dataFull || writer.recordCount == writer.maxRecords) {
      if (base.empty()) {
        // error ids: 7040201, 7040501
        r = PushErr(dataFull ? 7040501 : 7040201, 0, f.path);
        break;
      }
      coders.Submit(PlanVolume(writer, base, planned, false));
      // A few volumes ahead at most: each waiting one holds its directory.
      if (coders.Pending() > 2 * coders.Threads() && (r = TakeVolume(coders, writer, logLines, fileCount))) break;
    }
    if (base.empty()) {
      // The volume stays in memory for CloseArchiveWriter.
      if (writer.dataCapacity < writer.bufferSize) {
        uint8_t *whole = nullptr;
        if (int32_t e = GetBlock(whole, writer.bufferSize)) {
          r = PushErr(e, 7030100, f.path);
          break;
        }
        std::memcpy(whole, writer.data, DirectoryBytes(writer.maxRecords));
        FreeBlock(writer.data, writer.dataCapacity);
        writer.data = writer.directory = whole;
        writer.dataCapacity = writer.bufferSize;
      }
      if ((r = ReadFileBytes(f.path, writer.data + writer.nextDataOffset - 1, static_cast<size_t>(f.size), 7040100,
                             7040200)))
        break;
      if (logLines) logLines->push_back(f.path);
      ++fileCount;
    } else {
      planned.push_back(f);
    }
    uint8_t *rec = writer.data + static_cast<size_t>(kArchiveRecordSize) * static_cast<size_t>(writer.recordCount);
    std::memset(rec, 0, kArchiveRecordSize);
    rec[0] = static_cast<uint8_t>(f.stored.size());
    std::memcpy(rec + 1, f.stored.data(), f.stored.size());
    PutLE32(rec + 81, static_cast<int32_t>(f.size));
    writer.nextDataOffset += static_cast<int32_t>(f.size);
    ++writer.recordCount;
  }
  if (!r && !base.empty()) coders.Submit(PlanVolume(writer, base, planned, true));
  while (!r && coders.Pending() > 0) r = TakeVolume(coders, writer, logLines, fileCount);
  if (!r && !base.empty()) {
    r = CommitVolumes(writer, base, logLines);
    FreeWriter(writer);
  } else if (r) {
    FreeWriter(writer);
  }
  return r;
}

int32_t CloseArchiveWriter(ArchiveWriter &writer, bool write, const std::string &fileName, int32_t writeMode) {
  int32_t r = 0;
  if (write && !fileName.empty() && writer.data) {
    const int32_t used = writer.nextDataOffset - 1;
    StampVolume(writer.data, writer.setId, 1, true);
    std::shared_ptr<ArchivePrecode> pre = writer.precode;
    if (pre && (pre->end != static_cast<size_t>(used) ||
                std::memcmp(pre->directory.data(), writer.data, pre->directory.size()) != 0)) {
      // Not the image coded: coded again whole.
      pre.reset();
      if (int32_t e = KeptImageBack(writer)) r = PushErr(e, 7050100, fileName);
    }
    const uint8_t *code = nullptr;
    int32_t length = 0;
    int32_t placed = -1;
    if (r == 0 && pre && pre->syncError) {
      // Kept from the writing of the code: whichever way the volume would go, its code is not sure.
      LastIOResult = OsErrorFromErrno(pre->syncError);
      r = PushErr(2130203, 7050200, fileName);
    }
    if (r == 0 && pre && pre->fd >= 0) {
      if ((placed = PlaceCodeFile(*pre, fileName, writeMode)) > 0) r = PushErr(placed, 7050200, fileName);
    }
    if (r == 0 && placed == 0) {
      // In place already.
    } else if (r == 0 && pre) {
      code = pre->Code();  // coded while its files were read
      length = pre->length;
      // error ids: 1040201
      if (!code) r = PushErr(1040201, 7050100, fileName);
    } else if (r == 0) {
      // The worst case of the code is 12 bits a byte.
      writer.packedCapacity = static_cast<int32_t>(
          std::min<int64_t>(static_cast<int64_t>(used) * 3 / 2 + 16, std::numeric_limits<int32_t>::max()));
      if (int32_t e = GetBlock(writer.packed, writer.packedCapacity)) {
        writer.packedCapacity = 0;
        r = PushErr(e, 7050100, fileName);
      } else {
        writer.packedLength = writer.packedCapacity;
        if ((e = LzwCompress(writer.data, writer.packed, used, writer.packedLength))) r = PushErr(e, 7050100, fileName);
        code = writer.packed;
        length = writer.packedLength;
      }
    }
    if (r == 0 && placed != 0) {
      if (int32_t e = WriteBufferToFile(code, fileName, length, writeMode, false)) r = PushErr(e, 7050200, fileName);
    }
  }
  // error ids: 7050300, 7050400
  if (int32_t e = FreeWriter(writer, 7050300, 7050400)) r = e;
  return r;
}

namespace {

// Extracts the volume file path; with expect, its record 0 must say what expect says.
int32_t ExtractVolumeAt(const std::string &path, const ArchiveVolumeInfo *expect, const std::string &targetFolder,
                        ArchiveLog *logLines, const ArchiveStatus *statusControl, int32_t &fileCount,
                        int64_t &byteCount, int32_t fileDate) {
  const int64_t size = FileSizeOf(path, true);
  if (size < 0) return PushErr(7060401, OsStepFailed(OsStep::Look, LastIOResult), path);
  std::string openName = path;
  BinFile in;
  // error ids: 7060200
  if (int32_t e = OpenBinFile(openName, in, false, true, 0)) return PushErr(e, 7060200, path);
  struct CloseIn {
    BinFile &f;
    ~CloseIn() { CloseFileQuiet(f); }
  } closeIn{in};
  ImageReader image(in, size);
  // error ids: 7060300
  if (int32_t e = image.Init()) return PushErr(e, 7060300, path);
  auto read = [&](uint8_t *dst, size_t n, size_t &got) {
    const int32_t e = image.Read(dst, n, got);
    return e == 1040301 ? PushErr(e, 7060300, path) : e ? PushErr(e, 7060200, path) : 0;
  };

  uint8_t header[kArchiveRecordSize];
  size_t got = 0;
  if (int32_t e = read(header, sizeof header, got)) return e;
  if (got < 8 || header[0] != 7 || std::memcmp(header + 1, kArchiveSignature, 7) != 0) {
    const size_t len = got > 0 ? std::min<size_t>(header[0], got - 1) : 0;
    return PushErr(7060501, 0, std::string(reinterpret_cast<const char *>(header) + (got > 0), len));
  }
  if (got < kArchiveRecordSize) return PushErr(kLzwErrImageTooShort, 0, path);
  if (expect) {
    // The file changed since it was found.
    ArchiveVolumeInfo now;
    ReadSetFields(header, now);
    if (!SameSetFields(now, *expect)) return PushErr(kLzwErrForeignVolume, 0, path);
  }
  const int32_t count = GetLEI32(header + 81);
  const int32_t n = count & 0xFFFF;
  if (count < 0) return PushErr(kLzwErrImageTooShort, 0, path);
  const size_t dataStart = DirectoryBytes(count);
  const size_t dirBytes = std::max<size_t>(kArchiveRecordSize, static_cast<size_t>(kArchiveRecordSize) * n);
  std::vector<uint8_t> dir(dirBytes);
  std::memcpy(dir.data(), header, kArchiveRecordSize);
  if (int32_t e = read(dir.data() + kArchiveRecordSize, dirBytes - kArchiveRecordSize, got)) return e;
  if (got < dirBytes - kArchiveRecordSize) return PushErr(kLzwErrImageTooShort, 0, path);

  // Every record is checked before the first file is written.
  std::vector<RestoredFile> files;
  size_t end = dataStart;
  for (int32_t k = 1; k < n; ++k) {
    const uint8_t *rec = dir.data() + static_cast<size_t>(kArchiveRecordSize) * static_cast<size_t>(k);
    if (rec[0] == 0) continue;
    const std::string name(reinterpret_cast<const char *>(rec) + 1, std::min<size_t>(rec[0], kArchiveNameMax));
    if (rec[0] > kArchiveNameMax || !SafeStoredName(name)) return PushErr(kLzwErrBadStoredName, 0, name);
    const int32_t fileSize = GetLEI32(rec + 81);
    if (fileSize < 0 || end + static_cast<size_t>(fileSize) > std::numeric_limits<int32_t>::max())
      return PushErr(kLzwErrImageTooShort, 0, path);
    RestoredFile f;
    f.name = name;
    f.target = targetFolder + name;
    f.size = static_cast<size_t>(fileSize);
    files.push_back(std::move(f));
    end += static_cast<size_t>(fileSize);
  }
  if (files.empty()) return 0;
  struct DropTemps {
    std::vector<RestoredFile> &files;
    ~DropTemps() {
      for (RestoredFile &f : files)
        if (!f.temp.empty()) OsSysUnlink(f.temp.c_str());
    }
  } dropTemps{files};
  if (int32_t e = read(nullptr, dataStart - dirBytes, got)) return e;
  if (got < dataStart - dirBytes) return PushErr(kLzwErrImageTooShort, 0, path);
  for (RestoredFile &f : files) {
    int fd = -1;
    // error ids: 7060600
    if (int32_t e = CreateHiddenBeside(f, fd)) return PushErr(e, 7060600, f.name);
    if (&f == &files.front())
      RemoveLeftovers(NativeDirOf(f.temp), [](const std::string &what, const std::string &) {
        return what == kRestoreHidden + 2;
      });
    SyncAhead ahead(fd);
    for (size_t left = f.size; left > 0;) {
      if (int32_t e = image.More()) {
        ::close(fd);
        return e == 1040301 ? PushErr(e, 7060300, path) : PushErr(e, 7060200, path);
      }
      const size_t k = std::min(left, image.Available());
      if (k == 0) {
        ::close(fd);
        return PushErr(kLzwErrImageTooShort, 0, path);
      }
      if (!WriteAll(fd, image.Data(), k)) {
        LastIOResult = kOsAccessDenied;
        ::close(fd);
        return PushErr(2130203, 7060600, f.name);
      }
      ahead.Wrote(k);
      image.Take(k);
      left -= k;
    }
    const bool syncedAhead = ahead.Finish() == 0;
    // On disk before it replaces the user's file: a rename may reach the disk before the data.
    const bool synced = (OsSysFsync(fd) == 0 || errno == EINVAL) && syncedAhead;  // EINVAL: a file system that cannot sync
    if (::close(fd) != 0 || !synced) {
      LastIOResult = kOsAccessDenied;
      return PushErr(2130203, 7060600, f.name);
    }
  }
  for (RestoredFile &f : files) {
    if (OsSysRename(f.temp.c_str(), f.native.c_str()) != 0) {
      LastIOResult = kOsAccessDenied;
      return PushErr(2120103, 7060600, f.name);
    }
    f.temp.clear();
    if (fileDate != -1) SetFileDate(f.target, fileDate);
    ++fileCount;
    byteCount += static_cast<int64_t>(f.size);
    if (logLines) logLines->push_back(f.name);
    if (statusControl && *statusControl) (*statusControl)(StatusText(fileCount, byteCount));
  }
  return 0;
}

}  // namespace

int32_t ExtractArchiveVolume(const std::string &sourceFolder, const std::string &volumeName,
                             const std::string &targetFolder, ArchiveLog *logLines,
                             const ArchiveStatus *statusControl, int32_t &fileCount, int64_t &byteCount,
                             int32_t fileDate) {
  return ExtractVolumeAt(sourceFolder + WithoutExt(volumeName) + ".HDA", nullptr, targetFolder, logLines,
                         statusControl, fileCount, byteCount, fileDate);
}

int32_t ExtractFoundVolume(const ArchiveVolume &volume, const std::string &targetFolder, ArchiveLog *logLines,
                           const ArchiveStatus *statusControl, int32_t &fileCount, int64_t &byteCount,
                           int32_t fileDate) {
  return ExtractVolumeAt(volume.path, &volume.info, targetFolder, logLines, statusControl, fileCount, byteCount,
                         fileDate);
}

int32_t ReadArchiveVolumeInfo(const std::string &path, ArchiveVolumeInfo &info) {
  ArchiveVolume v;
  const int32_t r = ProbeByName(path, v);
  info = v.info;
  return r;
}

bool ProbeArchiveVolume(const std::string &path, ArchiveVolumeInfo &info, int32_t *readError) {
  info = ArchiveVolumeInfo{};
  if (readError) *readError = 0;
  std::string native;
  if (const int32_t r = OsResolveExisting(path, native, OsWant::File); r != kOsOk) {
    if (readError && r != kOsFileNotFound && r != kOsPathNotFound) *readError = r;
    return false;
  }
  std::string bad;
  // The open and the reads leave errno set when they fail; a file that is no volume does not.
  errno = 0;
  const int32_t r = ProbeVolume(native, false, info, bad);
  const int err = errno;
  if (r != 0 && readError && (r == 7060401 || r == 7060300) && err != 0) *readError = OsErrorFromErrno(err);
  return r == 0;
}

namespace {

// Volumes of a set still under the hidden names a killed backup left in the folder dir (native).
struct HiddenVolumes {
  bool scanned = false;
  std::map<int32_t, ArchiveVolume> byNumber;

  int32_t error = 0;  // a folder that could not be read, or a hidden file that could not be looked at

  const ArchiveVolume *Find(const std::string &dir, const ArchiveSetId &setId, int32_t number) {
    if (!scanned) {
      scanned = true;
      const std::string folder = dir.empty() ? std::string(".") : dir;
      std::vector<OsFolderEntry> entries;
      error = OsReadFolder(folder, entries, [](std::string_view name) {
        return name.size() >= 7 && name.substr(0, 2) == ".~" && name.substr(name.size() - 4) == ".tmp";
      });
      for (const OsFolderEntry &e : entries) {
        if (e.kind == OsEntryKind::Unknown && error == 0) error = e.error;
        if (e.kind != OsEntryKind::File || e.link) continue;
        const std::string native = folder + "/" + e.native;
        ArchiveVolume v;
        std::string bad;
        if (ProbeVolume(native, true, v.info, bad) != 0 || !v.info.hasSet || v.info.setId != setId) continue;
        v.path = OsToSystemName(native);
        byNumber.emplace(v.info.number, std::move(v));
      }
    }
    const auto it = byNumber.find(number);
    return it == byNumber.end() ? nullptr : &it->second;
  }
};

}  // namespace

int32_t FindArchiveVolumes(const std::string &sourceFolder, const std::string &baseName,
                           std::vector<ArchiveVolume> &volumes) {
  volumes.clear();
  std::string base = sourceFolder;
  if (!base.empty() && !IsSeparator(base.back())) base += '\\';
  base += baseName;
  const std::string first = VolumeName(base, 1);
  // error ids: 7070101, 7060401
  const int64_t firstSize = SizeOrAbsent(first);
  // The volume that could not be looked at, with the disk's answer.
  if (firstSize == -2) return PushErr(7060401, OsStepFailed(OsStep::Look, LastIOResult), first);
  if (firstSize <= 0) return PushErr(7070101, 0, first);
  ArchiveVolume v1;
  if (int32_t e = ProbeByName(first, v1)) return e;
  volumes.push_back(v1);
  if (v1.info.hasSet) {
    if (v1.info.number != 1) return PushErr(kLzwErrForeignVolume, 0, first);
    std::string firstNative;
    OsResolveExisting(first, firstNative, OsWant::File);
    HiddenVolumes hidden;
    for (int32_t n = 2; !volumes.back().info.last; ++n) {
      const std::string path = VolumeName(base, n);
      const int64_t size = SizeOrAbsent(path);
      // A volume that cannot be looked at is no missing one.
      if (size == -2) return PushErr(7060401, OsStepFailed(OsStep::Look, LastIOResult), path);
      const bool present = size > 0;
      ArchiveVolume v;
      std::string native, bad;
      int32_t e = 7060401, look = kOsOk;
      if (present && (look = OsResolveExisting(path, native, OsWant::File)) == kOsOk)
        e = ProbeVolume(native, true, v.info, bad);
      if (e == 0 && v.info.hasSet && v.info.setId == v1.info.setId && v.info.number == n) {
        v.path = path;
        volumes.push_back(std::move(v));
        continue;
      }
      if (const ArchiveVolume *h = hidden.Find(NativeDirOf(firstNative), v1.info.setId, n)) {
        volumes.push_back(*h);
        continue;
      }
      if (hidden.error != 0) return PushErr(7060401, OsStepFailed(OsStep::Look, hidden.error), path);
      if (!present) return PushErr(kLzwErrMissingVolume, 0, path);
      if (look != kOsOk) return PushErr(e, OsStepFailed(OsStep::Look, look), path);
      if (e != 0) return PushErr(e, 0, e == 7060501 || e == kLzwErrBadStoredName ? bad : path);
      return PushErr(kLzwErrForeignVolume, 0, path);
    }
    return 0;
  }
  // A series of an older writer: up to the first missing volume.
  for (int32_t n = 2; n <= kOlderSeriesMax; ++n) {
    const std::string path = VolumeName(base, n);
    const int64_t size = SizeOrAbsent(path);
    if (size == -2) return PushErr(7060401, OsStepFailed(OsStep::Look, LastIOResult), path);
    if (size <= 0) {
      // The series ends here only when no later volume is there, nor could be.
      for (int32_t m = n + 1; m <= kOlderSeriesMax; ++m) {
        const int64_t later = SizeOrAbsent(VolumeName(base, m));
        if (later == -2) return PushErr(7060401, OsStepFailed(OsStep::Look, LastIOResult), VolumeName(base, m));
        if (later > 0) return PushErr(kLzwErrMissingVolume, 0, path);
      }
      return 0;
    }
    ArchiveVolume v;
    if (int32_t e = ProbeByName(path, v)) return e;
    if (v.info.hasSet) return PushErr(kLzwErrForeignVolume, 0, path);
    volumes.push_back(std::move(v));
  }
  return 0;
}

int32_t ExtractArchive(const std::string &sourceFolder, const std::string &baseName,
                       const std::string &targetFolder, ArchiveLog *logLines, const ArchiveStatus *statusControl,
                       int32_t fileDate) {
  std::string target = targetFolder;
  if (!target.empty() && !IsSeparator(target.back())) target += '\\';
  // Every volume is found and read before the first file is written.
  std::vector<ArchiveVolume> volumes;
  if (int32_t e = FindArchiveVolumes(sourceFolder, WithoutExt(baseName), volumes)) return e;
  int32_t fileCount = 0;
  int64_t byteCount = 0;
  for (const ArchiveVolume &v : volumes) {
    if (logLines) logLines->push_back(MsgText(214) + v.path);
    if (int32_t e = ExtractFoundVolume(v, target, logLines, statusControl, fileCount, byteCount, fileDate)) return e;
  }
  return 0;
}
