#include "platform/os/osmem.h"

#include <sys/mman.h>

#include <cstdint>

namespace {
constexpr size_t kHugePage = size_t(2) << 20;
size_t Rounded(size_t bytes) { return (bytes + kHugePage - 1) / kHugePage * kHugePage; }
}  // namespace

void OsLargeBlockFree::operator()(void *p) const {
  if (p) munmap(p, Rounded(bytes));
}

std::unique_ptr<void, OsLargeBlockFree> OsAllocLarge(size_t bytes) {
  if (bytes == 0) bytes = 1;
  const size_t n = Rounded(bytes);
  if (n < bytes) return {nullptr, OsLargeBlockFree{}};
  // One huge page more, so that the block can start on a huge-page boundary.
  void *raw = mmap(nullptr, n + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) return {nullptr, OsLargeBlockFree{}};
  const uintptr_t start = reinterpret_cast<uintptr_t>(raw);
  const uintptr_t aligned = (start + kHugePage - 1) / kHugePage * kHugePage;
  if (aligned > start) munmap(raw, aligned - start);
  const uintptr_t end = start + n + kHugePage;
  if (end > aligned + n) munmap(reinterpret_cast<void *>(aligned + n), end - (aligned + n));
  void *p = reinterpret_cast<void *>(aligned);
#ifdef MADV_HUGEPAGE
  madvise(p, n, MADV_HUGEPAGE);  // a hint: without huge pages the block works all the same
#endif
  return {p, OsLargeBlockFree{bytes}};
}
