// Files written by the archive module reach the disk while they are written. Internal to the
// module.
#pragma once
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>

namespace lzwint {

// Archives stream through buffers of this size, whatever the size of the files.
constexpr size_t kChunk = 1 << 20;

// Brings a file to the disk while it is written. As each further part of kChunk is written its
// writeback is started, and the data so far are synced on a thread of its own: a disk with a
// write cache otherwise makes the sync before the file's rename wait for the whole file to leave
// that cache. One sync at a time: what is written while one runs goes with the next. The thread
// syncs a descriptor of its own, so the file may be closed first. Its error is kept: the file's
// own sync, on the same open file, may not report an error again that this one took.
class SyncAhead {
 public:
  explicit SyncAhead(int fd) : fd_(fd) {}
  SyncAhead(const SyncAhead &) = delete;
  SyncAhead &operator=(const SyncAhead &) = delete;
  ~SyncAhead();

  // size more bytes were written at the end of the file.
  void Wrote(size_t size);
  // Waits for the sync under way; 0, or the errno of a sync that failed.
  int Finish();

 private:
  void Run();

  const int fd_;
  int own_ = -1;
  int64_t written_ = 0, started_ = 0;
  std::mutex m_;
  std::condition_variable cv_;
  bool pending_ = false, done_ = false;
  int error_ = 0;
  std::thread thread_;
};

}  // namespace lzwint
