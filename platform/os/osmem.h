// Large work blocks (hundreds of megabytes): asked for in huge pages where the system offers
// them, since touching each small page of such a block for the first time costs more than
// the work done on it.
#pragma once
#include <cstddef>
#include <memory>

struct OsLargeBlockFree {
  size_t bytes = 0;
  void operator()(void *p) const;
};

// A zero-filled block of bytes, or an empty pointer when the system refuses it.
std::unique_ptr<void, OsLargeBlockFree> OsAllocLarge(size_t bytes);

// The same as an array of T (T trivially constructible; all bytes zero).
template <typename T>
class OsLargeArray {
 public:
  explicit OsLargeArray(size_t count) : block_(OsAllocLarge(count * sizeof(T))) {}
  bool Ok() const { return block_ != nullptr; }
  T *data() const { return static_cast<T *>(block_.get()); }
  T &operator[](size_t i) const { return data()[i]; }

 private:
  std::unique_ptr<void, OsLargeBlockFree> block_;
};
