#include "support/HSlzw1.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <new>

#include "support/hserr2.h"

// ---------------------------------------------------------------------------
// Code stream
// ---------------------------------------------------------------------------

namespace {

constexpr int32_t kFirstCode = 256;
constexpr int32_t kLastCode = 4095;
constexpr int32_t kHashSlots = 16384;
constexpr uint32_t kHashMask = kHashSlots - 1;

// Memory blocks are taken zero-filled; a failure is pushed as the block layer would.
template <typename T>
T *TakeBlock(size_t count, int32_t passedOnId, int32_t &result) {
  T *p = new (std::nothrow) T[count]();
  if (!p) {
    PushErr(1040201, passedOnId);
    result = 1040201;
  }
  return p;
}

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
    int32_t r = 0;
    offsets_.reset(TakeBlock<size_t>(kLastCode + 2, 7020100, r));
    if (r) return r;
    lengths_.reset(TakeBlock<size_t>(kLastCode + 2, 7020200, r));
    return r;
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
  std::unique_ptr<size_t[]> offsets_;
  std::unique_ptr<size_t[]> lengths_;
};

}  // namespace

int32_t LzwCompress(const uint8_t *input, uint8_t *output, int32_t inputLength, int32_t &outputLength) {
  const int32_t cap = std::max<int32_t>(outputLength, 0);
  outputLength = 0;
  int32_t r = 0;
  // One block holds prefix and byte of each entry together.
  std::unique_ptr<uint32_t[]> keys(TakeBlock<uint32_t>(kLastCode + 2, 7010100, r));
  if (r) return r;
  std::unique_ptr<int16_t[]> slots(TakeBlock<int16_t>(kHashSlots + 1, 7010300, r));
  if (r) return r;
  if (inputLength <= 0) return 0;
  Encoder e{input, output, inputLength, cap};
  e.keys = keys.get();
  e.slots = slots.get();
  r = e.Run();
  outputLength = e.pos;
  return r;
}

int32_t LzwDecompress(const uint8_t *input, uint8_t *output, int32_t inputLength, int32_t &outputLength) {
  const size_t cap = static_cast<size_t>(std::max<int32_t>(outputLength, 0));
  outputLength = 0;
  Decoder d(input, static_cast<size_t>(std::max<int32_t>(inputLength, 0)));
  if (int32_t r = d.Init()) return r;
  size_t pos = 0;
  if (d.Run(output, cap, pos) == Decoder::kFull) {
    d.WritePartial(output, cap, pos);
    outputLength = static_cast<int32_t>(pos);
    switch (d.PendingPhase()) {
      case Decoder::kFirstCodePhase: return PushErr(7020301);
      case Decoder::kKnownCodePhase: return PushErr(7020401);
      case Decoder::kNewCodePhase: return PushErr(7020501);
    }
  }
  outputLength = static_cast<int32_t>(pos);
  return 0;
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
