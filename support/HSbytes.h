// Little-endian (and the few big-endian) reads and writes of binary layouts: table and
// index headers, archives, stored settings. Byte by byte, so alignment and the host's
// byte order never matter.
#pragma once
#include <cstdint>
#include <cstring>

inline uint16_t GetLE16(const uint8_t *p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

inline uint32_t GetLE32(const uint8_t *p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

inline int32_t GetLEI32(const uint8_t *p) { return static_cast<int32_t>(GetLE32(p)); }

inline uint64_t GetLE64(const uint8_t *p) {
  return static_cast<uint64_t>(GetLE32(p)) | static_cast<uint64_t>(GetLE32(p + 4)) << 32;
}

inline double GetLEF64(const uint8_t *p) {
  uint64_t u = GetLE64(p);
  double v;
  std::memcpy(&v, &u, 8);
  return v;
}

inline void PutLE16(uint8_t *p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

inline void PutLE32(uint8_t *p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

inline void PutLE64(uint8_t *p, uint64_t v) {
  for (int i = 0; i < 8; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

inline void PutLEF64(uint8_t *p, double v) {
  uint64_t u;
  std::memcpy(&u, &v, 8);
  PutLE64(p, u);
}

inline uint32_t GetBE32(const uint8_t *p) {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 |
         static_cast<uint32_t>(p[3]);
}

inline void PutBE32(uint8_t *p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}
