// The code stream's coder and decoder, shared by the functions that code a buffer whole and by
// the volumes, which stream their images through them. Internal to the archive module.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#include "support/HSuh58.h"
#include "support/hserr2.h"

namespace lzwint {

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

// Codes are packed into out[0..cap). Without a sink a full buffer stops the coder; with one the
// full buffer is handed to it and filled again, so a stream of any length runs in a fixed buffer.
//
// The dictionary is a hash table of 16384 slots, probed at a key's slot and, when that holds
// another entry, once more 8191 slots on; a new entry goes to the first slot when it is free,
// else to the second, over what stands there. Which entries are lost that way is part of the
// code stream the volumes hold. A key's slot is its prefix's code times 8 xor its byte, less
// the top bit of the prefix.
// The coder's time is the chain from one byte's lookup to the next and how much of the table
// stays in the processor's nearest cache (a restart every 3840 codes keeps it full). So a slot
// holds its entry's code times 8 less that top bit: the next slot is that xor the next byte,
// with nothing to take off. Apart from it a tag tells the entry from the others that can stand
// there: the top five bits of its byte (the slot gives the other three and the prefix's bits
// but the top one), the top bit of its prefix, whether it was placed by the second probe, and
// a bit that the slot is used (a free slot is 0). The top bit of the entry's own code, needed
// for the tag of the next lookup and for the code written, is a bit of a side array. Codes,
// tags and those bits take 50 KB together.
constexpr size_t kTableBytes = kHashSlots * (sizeof(uint16_t) + sizeof(uint8_t)) + kHashSlots / 8;

struct Encoder {
  using Sink = std::function<int32_t(const uint8_t *data, size_t size)>;

  uint8_t *out = nullptr;
  int32_t cap = 0;
  int32_t pos = 0;
  const Sink *sink = nullptr;
  int32_t sinkError = 0;
  uint64_t bitBuf = 0;
  uint32_t bits = 0;  // below 8 between codes
  uint32_t width = 9;
  uint32_t next = kFirstCode;
  uint32_t w = 0;   // the current string's code times 8, less its top bit
  uint32_t hi = 0;  // that top bit, as the tag's bit 2
  bool started = false;
  uint16_t *codes = nullptr;
  uint8_t *tags = nullptr;
  uint8_t *high = nullptr;  // a bit a slot: its entry's code has the top bit

  static constexpr uint32_t kUsed = 1, kSecond = 2, kHigh = 4;

  // The table in a block of kTableBytes.
  void Attach(uint8_t *block) {
    codes = reinterpret_cast<uint16_t *>(block);
    tags = block + kHashSlots * sizeof(uint16_t);
    high = tags + kHashSlots;
  }
  void Clear() { std::memset(tags, 0, kHashSlots + kHashSlots / 8); }

  bool Flush() {
    if (pos > 0 && (sinkError = (*sink)(out, static_cast<size_t>(pos)))) return false;
    pos = 0;
    return true;
  }

  // Codes go out most significant bit first. False when a byte does not fit (or the sink failed).
  bool Emit(uint32_t code) {
    bitBuf = (bitBuf << width) | code;
    bits += width;
    if (pos + 8 > cap) {
      if (!sink) {
        // The whole bytes one by one.
        while (bits >= 8) {
          if (pos >= cap) return false;
          bits -= 8;
          out[pos++] = static_cast<uint8_t>(bitBuf >> bits);
        }
        return true;
      }
      if (!Flush()) return false;  // a sink's buffer holds more than 8 bytes
    }
    // Eight bytes are stored and the whole ones kept: no test of how many there are.
    const uint64_t top = __builtin_bswap64(bitBuf << (64 - bits));
    std::memcpy(out + pos, &top, 8);
    pos += static_cast<int32_t>(bits >> 3);
    bits &= 7;
    return true;
  }

  bool Feed(const uint8_t *in, size_t n) {
    if (!started) {
      if (n == 0) return true;
      Clear();
      w = static_cast<uint32_t>(in[0]) << 3;
      hi = 0;
      started = true;
      ++in, --n;
    }
    const uint8_t *p = in, *const end = in + n;
    // Only the counts where something happens stop the run (limit).
    uint32_t limit = next < 513 ? 513 : next < 1025 ? 1025 : next < 2049 ? 2049 : kLastCode + 1;
    if (next == kFirstCode) limit = kFirstCode + 1;
    for (;;) {
      switch (Run(p, end, limit)) {
        case kRanOut: return true;
        case kOutputFull:
          if (!sink || !Flush()) return false;
          continue;
        case kLimit: break;
      }
      // An entry was made: the next code may need one bit more (9 bits up to 512 entries, one
      // more for each doubling), or the table restarts; the code after a restart keeps the old
      // width.
      switch (next) {
        case 513: width = 10, limit = 1025; break;
        case 1025: width = 11, limit = 2049; break;
        case 2049: width = 12, limit = kLastCode + 1; break;
        case kLastCode + 1: Clear(), next = kFirstCode, limit = kFirstCode + 1; break;
        default: width = 9, limit = 513; break;  // the first entry of a table
      }
    }
  }

  enum RunEnd { kRanOut, kOutputFull, kLimit };

  // Codes the bytes from p on until they end, the output needs room (the byte at p not yet
  // coded) or next reaches limit. No call inside: the coder's state stays in registers.
  RunEnd Run(const uint8_t *&p, const uint8_t *const end, const uint32_t limit) {
    uint32_t cur = w, curHigh = hi, made = next, pending = bits;
    const uint32_t codeWidth = width;
    uint64_t buf = bitBuf;
    uint8_t *const o = out;
    uint8_t *at = o + pos;
    uint8_t *const lastWide = o + (cap - 8);  // the last place where an 8-byte store fits
    uint16_t *const codeAt = codes;
    uint8_t *const tagAt = tags;
    uint8_t *const highAt = high;
    const uint8_t *q = p;
    RunEnd why;
    for (;;) {
      // The string goes on while the table holds it: the first probe alone, in a loop of its own.
      uint32_t c, s1, t1, want;
      for (;;) {
        if (__builtin_expect(q == end, 0)) {
          why = kRanOut;
          goto done;
        }
        c = *q++;
        s1 = cur ^ c;
        t1 = tagAt[s1];
        want = (c & 0xF8) | curHigh | kUsed;
        if (__builtin_expect(t1 != want, 0)) break;
        cur = codeAt[s1];
        curHigh = ((highAt[s1 >> 3] >> (s1 & 7)) & 1) * kHigh;
      }
      const uint32_t s2 = (s1 + 8191) & kHashMask;
      if (t1 != 0 && tagAt[s2] == (want | kSecond)) {
        cur = codeAt[s2];
        curHigh = ((highAt[s2 >> 3] >> (s2 & 7)) & 1) * kHigh;
        continue;
      }
      // Codes go out most significant bit first; eight bytes are stored and the whole ones kept.
      if (__builtin_expect(at > lastWide, 0)) {
        if (sink) {
          --q;  // coded again once the sink took the buffer
          why = kOutputFull;
          goto done;
        }
        // The last bytes of a fixed buffer one by one.
        buf = (buf << codeWidth) | (cur >> 3) | (curHigh << 9);
        pending += codeWidth;
        for (; pending >= 8; pending -= 8) {
          if (at == o + cap) {
            pos = cap;
            return kOutputFull;
          }
          *at++ = static_cast<uint8_t>(buf >> (pending - 8));
        }
      } else {
        buf = (buf << codeWidth) | (cur >> 3) | (curHigh << 9);
        pending += codeWidth;
        const uint64_t top = __builtin_bswap64(buf << (64 - pending));
        std::memcpy(at, &top, 8);
        at += pending >> 3;
        pending &= 7;
      }
      const bool firstFree = t1 == 0;
      const uint32_t slot = firstFree ? s1 : s2;
      tagAt[slot] = static_cast<uint8_t>(firstFree ? want : (want | kSecond));
      codeAt[slot] = static_cast<uint16_t>((made << 3) & kHashMask);
      const uint32_t bit = 1u << (slot & 7);
      highAt[slot >> 3] = static_cast<uint8_t>((highAt[slot >> 3] & ~bit) | ((made >> 11) & 1 ? bit : 0));
      cur = c << 3;
      curHigh = 0;
      if (__builtin_expect(++made == limit, 0)) {
        why = kLimit;
        goto done;
      }
    }
  done:
    p = q;
    w = cur, hi = curHigh, next = made;
    bits = pending, bitBuf = buf, pos = static_cast<int32_t>(at - o);
    return why;
  }

  // 0, or 7010501 / 7010401 when the output is full, or the sink's error.
  int32_t Finish() {
    if (!started) return 0;
    if (!Emit((w >> 3) | (hi << 9))) return sinkError ? sinkError : 7010501;
    if (bits > 0) {
      if (pos >= cap && !(sink && Flush())) return sinkError ? sinkError : 7010401;
      out[pos++] = static_cast<uint8_t>(bitBuf << (8 - bits));
      bits = 0;
    }
    if (sink && !Flush()) return sinkError;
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
      if (next > defined_) defined_ = next;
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

  // For a stream read in pieces: called when the input is used up; gives the next piece
  // (false at its end).
  using Refill = std::function<bool(const uint8_t *&in, size_t &len)>;
  void SetRefill(Refill refill) { refill_ = std::move(refill); }

  // The lowest output position that entries or the previous string still point to: the
  // output before it may be dropped.
  size_t LowestLive() const {
    size_t low = prevPos_;
    for (int32_t k = kFirstCode; k <= defined_; ++k) low = std::min(low, offsets_[k]);
    return low;
  }

  // The output was moved down by n bytes.
  void Shift(size_t n) {
    prevPos_ -= n;
    for (int32_t k = kFirstCode; k <= defined_; ++k) offsets_[k] -= n;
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
          if (inPos_ >= inLen_) {
            if (!refill_ || !refill_(in_, inLen_)) return false;
            inPos_ = 0;
            if (inLen_ == 0) return false;
          }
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
  int32_t defined_ = kFirstCode - 1;  // highest code that holds an entry
  Refill refill_;
  Block<size_t> offsets_;
  Block<size_t> lengths_;
};

}  // namespace lzwint
