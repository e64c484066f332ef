// The LZW code stream: buffers coded and decoded whole. The volumes are in HSlzw1vol.cpp, the
// folder walk of a backup in HSlzw1walk.cpp, the syncing of written files in HSlzw1sync.cpp.
#include "support/HSlzw1.h"

#include <algorithm>
#include <limits>
#include <new>

#include "support/HSlzw1code.h"
#include "support/hserr2.h"

using namespace lzwint;

// Codes and decodes whole buffers in one call, through an Encoder or Decoder that lives only for
// that call, so nothing carries over to the next. The compressor and the first decoder read the
// capacity from outputLength and replace it with the bytes written, while the last routine grows a
// vector instead. A decoder that runs out of room picks its error id by the phase it stopped in.
int32_t LzwCompress(const uint8_t *input, uint8_t *output, int32_t inputLength, int32_t &outputLength) {
  // Read before outputLength is zeroed; a negative capacity counts as 0.
  const int32_t cap = std::max<int32_t>(outputLength, 0);
  outputLength = 0;
  Block<uint8_t> slots;
  // error ids: 7010300
  if (int32_t r = slots.Take(kTableBytes, 7010300)) return r;
  int32_t r = 0;
  if (inputLength > 0) {
    Encoder e;
    e.out = output;
    e.cap = cap;
    e.Attach(slots.get());
    if (!e.Feed(input, static_cast<size_t>(inputLength))) {
      r = PushErr(7010501);
    } else if (int32_t f = e.Finish()) {
      r = PushErr(f);
    }
    // Set after a failed Feed or Finish too, so the caller gets the count reached.
    outputLength = e.pos;
  }
  // error ids: 7010800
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
  // Caps the output at 2147483647 bytes, the largest int32_t.
  constexpr size_t kLimit = std::numeric_limits<int32_t>::max();
  try {
    if (!d.RunGrowing(output, pos, kLimit, kLimit)) {
      // Output decoded up to the limit is kept, whereas running out of memory leaves the vector
      // empty.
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
