// Little-endian bytes written and read one field at a time, for the metafile formats.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace vxgdi {

class LeWriter {
 public:
  std::vector<uint8_t> bytes;
  size_t Size() const { return bytes.size(); }
  void U8(uint32_t v) { bytes.push_back(static_cast<uint8_t>(v)); }
  void U16(uint32_t v) {
    U8(v & 0xFF);
    U8((v >> 8) & 0xFF);
  }
  void U32(uint32_t v) {
    U16(v & 0xFFFF);
    U16(v >> 16);
  }
  void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
  // Kept within 16 bits.
  void I16(int64_t v) { U16(static_cast<uint16_t>(static_cast<int16_t>(std::clamp<int64_t>(v, -32768, 32767)))); }
  void F32(float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    U32(v);
  }
  void Bytes(const uint8_t *p, size_t n) { bytes.insert(bytes.end(), p, p + n); }
  // Fills with zeros up to a multiple of align, counted from the start of the buffer: 6 bytes with
  // align 4 become 8. align must not be 0.
  void Pad(size_t align) {
    while (bytes.size() % align) U8(0);
  }
  // Overwrites bytes written earlier, for values known only later. It does not grow the buffer, so
  // at + 1 must already lie inside it.
  void PutU16(size_t at, uint32_t v) {
    bytes[at] = v & 0xFF;
    bytes[at + 1] = (v >> 8) & 0xFF;
  }
  void PutU32(size_t at, uint32_t v) {
    PutU16(at, v & 0xFFFF);
    PutU16(at + 2, v >> 16);
  }
};

// Reads within [data, data + size); a read past the end gives 0 and sets bad.
class LeReader {
 public:
  LeReader(const uint8_t *data, size_t size) : d_(data), n_(size) {}
  size_t size() const { return n_; }
  // Compares by subtraction because at + count could wrap. With 10 bytes, at = 8 and count = 4,
  // the test is 4 <= 2 and fails.
  bool Has(size_t at, size_t count) const { return at <= n_ && count <= n_ - at; }
  uint32_t U8(size_t at) {
    if (!Has(at, 1)) return Fail();
    return d_[at];
  }
  uint32_t U16(size_t at) {
    if (!Has(at, 2)) return Fail();
    return d_[at] | d_[at + 1] << 8;
  }
  int32_t I16(size_t at) { return static_cast<int16_t>(U16(at)); }
  uint32_t U32(size_t at) {
    if (!Has(at, 4)) return Fail();
    return d_[at] | d_[at + 1] << 8 | d_[at + 2] << 16 | static_cast<uint32_t>(d_[at + 3]) << 24;
  }
  int32_t I32(size_t at) { return static_cast<int32_t>(U32(at)); }
  float F32(size_t at) {
    uint32_t v = U32(at);
    float f;
    std::memcpy(&f, &v, 4);
    return f;
  }
  // No range check here and bad is not set, so the range is tested before the pointer is used.
  const uint8_t *Ptr(size_t at) const { return d_ + at; }
  // Stays set once a read has failed, so several reads can be checked together afterwards.
  bool bad = false;

 private:
  uint32_t Fail() {
    bad = true;
    return 0;
  }
  const uint8_t *d_;
  size_t n_;
};

}  // namespace vxgdi
