/*
 * Syncs a growing file in the background: Wrote counts bytes and raises pending_, Run clears it
 * and syncs, Finish stops and joins the thread. The flags are shared under m_; written_ and
 * started_ stay with the writing side.
 */
#include "support/HSlzw1sync.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "platform/os/oschange.h"

namespace lzwint {

SyncAhead::~SyncAhead() {
  Finish();
  if (own_ >= 0) ::close(own_);
}

void SyncAhead::Wrote(size_t size) {
  const int64_t before = written_;
  written_ += static_cast<int64_t>(size);
  // With writes of 600000 bytes, the second crosses 1048576 (0 becomes 1) and starts writeback of
  // all 1200000; the third, at 1800000, returns here.
  if (before / static_cast<int64_t>(kChunk) == written_ / static_cast<int64_t>(kChunk)) return;
  ::sync_file_range(fd_, started_, written_ - started_, SYNC_FILE_RANGE_WRITE);
  started_ = written_;
  std::unique_lock<std::mutex> lock(m_);
  if (done_) return;
  pending_ = true;
  if (thread_.joinable()) {
    lock.unlock();
    cv_.notify_one();
    return;
  }
  try {
    if ((own_ = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0)) >= 0) thread_ = std::thread([this] { Run(); });
  } catch (const std::system_error &) {
  }
  if (!thread_.joinable()) done_ = true;  // the file's own sync does it all
}

int SyncAhead::Finish() {
  {
    std::lock_guard<std::mutex> lock(m_);
    done_ = true;
  }
  cv_.notify_one();
  if (thread_.joinable()) thread_.join();
  // Read without the lock, since the thread that sets it has ended.
  return error_;
}

void SyncAhead::Run() {
  std::unique_lock<std::mutex> lock(m_);
  for (;;) {
    cv_.wait(lock, [this] { return pending_ || done_; });
    // Tested before pending_, so a sync requested but not begun is dropped at Finish.
    if (done_) return;
    pending_ = false;
    lock.unlock();
    const int r = OsSysSyncAhead(own_);
    const int err = r != 0 && errno != EINVAL ? errno : 0;  // EINVAL: a file system that cannot sync
    lock.lock();
    if (err && !error_) error_ = err;
  }
}

}  // namespace lzwint
