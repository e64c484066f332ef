// Code stream of the LZW coder: hand-worked vectors, width switches, restarts, round trips.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support/HSlzw1.h"
#include "support/hserr2.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct LzwCodeTest : ::testing::Test {
  void SetUp() override { ASSERT_TRUE(CreateErrorStack()); }
  void TearDown() override { FreeErrorStack(); }
};

Bytes Hex(const std::string &text) {
  Bytes out;
  std::istringstream in(text);
  std::string tok;
  while (in >> tok) out.push_back(static_cast<uint8_t>(std::stoul(tok, nullptr, 16)));
  return out;
}

// Packs (code, width) pairs most significant bit first, last byte padded with zeros.
Bytes Pack(const std::vector<std::pair<uint32_t, int>> &codes) {
  Bytes out;
  uint64_t acc = 0;
  int bits = 0;
  for (auto [code, width] : codes) {
    acc = (acc << width) | code;
    bits += width;
    while (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<uint8_t>(acc >> bits));
    }
  }
  if (bits) out.push_back(static_cast<uint8_t>(acc << (8 - bits)));
  return out;
}

Bytes Compress(const Bytes &in, int32_t *err = nullptr) {
  Bytes out(in.size() * 3 / 2 + 8);
  int32_t n = static_cast<int32_t>(out.size());
  int32_t r = LzwCompress(in.data(), out.data(), static_cast<int32_t>(in.size()), n);
  if (err) *err = r;
  out.resize(n);
  return out;
}

Bytes Decompress(const Bytes &in, size_t cap, int32_t *err = nullptr) {
  Bytes out(cap);
  int32_t n = static_cast<int32_t>(cap);
  int32_t r = LzwDecompress(in.data(), out.data(), static_cast<int32_t>(in.size()), n);
  if (err) *err = r;
  out.resize(n);
  return out;
}

// A byte sequence in which no two neighbouring pairs repeat (the start of a de Bruijn
// sequence over 256 symbols), so the coder never finds a match and sends every byte as its
// own code.
Bytes DistinctPairs(size_t n) {
  Bytes out;
  for (int a = 0; a < 256 && out.size() < n; ++a) {
    out.push_back(static_cast<uint8_t>(a));
    for (int b = a + 1; b < 256 && out.size() < n; ++b) {
      out.push_back(static_cast<uint8_t>(a));
      out.push_back(static_cast<uint8_t>(b));
    }
  }
  out.resize(n);
  return out;
}

// Width of the k-th code (0-based) when every code adds one entry: 9 bits up to code 256,
// 10 from 257, 11 from 769, 12 from 1793; the first code after the restart (3840) is still
// 12 bits wide and the next one is 9 again.
int WidthOfCode(size_t k) {
  const size_t cycle = 3840;
  if (k >= cycle + 1) k -= cycle;
  else if (k == cycle) return 12;
  if (k < 257) return 9;
  if (k < 769) return 10;
  if (k < 1793) return 11;
  return 12;
}

TEST_F(LzwCodeTest, HandWorkedVectors) {
  std::ifstream f(VX_FIXTURES "/lzw/vectors.txt");
  ASSERT_TRUE(f);
  std::string line;
  int count = 0;
  while (std::getline(f, line)) {
    if (line.empty() || line[0] == '#') continue;
    const auto bar1 = line.find('|'), bar2 = line.rfind('|');
    const Bytes input = Hex(line.substr(0, bar1));
    const Bytes stream = Hex(line.substr(bar2 + 1));
    SCOPED_TRACE(line);
    int32_t err = -1;
    EXPECT_EQ(Compress(input, &err), stream);
    EXPECT_EQ(err, 0);
    EXPECT_EQ(Decompress(stream, 64, &err), input);
    EXPECT_EQ(err, 0);
    ++count;
  }
  EXPECT_EQ(count, 5);
}

TEST_F(LzwCodeTest, LongStreamsMatchASecondCoder) {
  std::ifstream f(VX_FIXTURES "/lzw/streams.txt");
  ASSERT_TRUE(f);
  std::string line;
  int count = 0;
  while (std::getline(f, line)) {
    if (line.empty() || line[0] == '#') continue;
    SCOPED_TRACE(line);
    std::istringstream in(line);
    size_t n = 0, length = 0;
    uint32_t alphabet = 0, base = 0;
    std::string bar, hash;
    in >> n >> alphabet >> base >> bar >> length >> bar >> hash;
    Bytes input;
    uint32_t x = 12345;
    for (size_t i = 0; i < n; ++i) {
      x = (x * 1103515245u + 12345u) & 0x7FFFFFFFu;
      input.push_back(static_cast<uint8_t>(base + (x >> 16) % alphabet));
    }
    const Bytes packed = Compress(input);
    uint64_t h = 0xcbf29ce484222325ull;
    for (uint8_t b : packed) h = (h ^ b) * 0x100000001b3ull;
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llX", static_cast<unsigned long long>(h));
    EXPECT_EQ(packed.size(), length);
    EXPECT_EQ(std::string(hex), hash);
    EXPECT_EQ(Decompress(packed, n), input);
    ++count;
  }
  EXPECT_EQ(count, 3);
}

TEST_F(LzwCodeTest, FiveAsAreThreeNineBitCodesInFourBytes) {
  EXPECT_EQ(Compress(Bytes(5, 65)), Pack({{65, 9}, {256, 9}, {256, 9}}));
  EXPECT_EQ(Compress(Bytes(5, 65)).size(), 4u);
}

TEST_F(LzwCodeTest, WidthSwitchesAndRestartAfter4095) {
  // 3841 bytes fill the dictionary (entries 256..4095) and restart it; the ten bytes after it
  // repeat pairs from before the restart, which must not be found any more.
  Bytes input = DistinctPairs(3841);
  const Bytes again = DistinctPairs(10);
  input.insert(input.end(), again.begin(), again.end());
  std::vector<std::pair<uint32_t, int>> codes;
  for (size_t k = 0; k < input.size(); ++k) codes.push_back({input[k], WidthOfCode(k)});
  const Bytes expected = Pack(codes);
  // 257 x 9 + 512 x 10 + 1024 x 11 + 2048 x 12 + 10 x 9 bits.
  EXPECT_EQ(expected.size(), (257u * 9 + 512 * 10 + 1024 * 11 + 2048 * 12 + 10 * 9 + 7) / 8);
  int32_t err = -1;
  EXPECT_EQ(Compress(input, &err), expected);
  EXPECT_EQ(err, 0);
  EXPECT_EQ(Decompress(expected, input.size(), &err), input);
  EXPECT_EQ(err, 0);
}

TEST_F(LzwCodeTest, EmptyInputGivesEmptyOutputAndNoError) {
  uint8_t out[4] = {};
  int32_t n = 4;
  EXPECT_EQ(LzwCompress(nullptr, out, 0, n), 0);
  EXPECT_EQ(n, 0);
  n = 4;
  EXPECT_EQ(LzwDecompress(nullptr, out, 0, n), 0);
  EXPECT_EQ(n, 0);
  EXPECT_FALSE(ErrorPending());
}

TEST_F(LzwCodeTest, OutputOneByteTooSmall) {
  const Bytes five(5, 65);  // 27 bits: the last code's bytes, then the padded last byte
  const Bytes stream = Compress(five);
  struct Case {
    bool coder;
    size_t cap;
    int32_t err;
    size_t written;
  } cases[] = {
      {true, 3, 7010401, 3},   // the padded last byte does not fit
      {true, 2, 7010501, 2},   // a code's byte does not fit
      {false, 0, 7020301, 0},  // the first code's byte
      {false, 2, 7020501, 2},  // the entry being defined (AA), one byte of it written
      {false, 4, 7020401, 4},  // a known entry (AA), one byte of it written
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.err);
    ClearErrorStack();
    int32_t err = 0;
    const Bytes out = c.coder ? [&] {
      Bytes o(c.cap);
      int32_t n = static_cast<int32_t>(c.cap);
      err = LzwCompress(five.data(), o.data(), 5, n);
      o.resize(n);
      return o;
    }()
                              : Decompress(stream, c.cap, &err);
    EXPECT_EQ(err, c.err);
    EXPECT_EQ(out.size(), c.written);
    EXPECT_EQ(ErrorSlot(1).id, c.err);
    EXPECT_TRUE(ErrorSlot(1).extra.empty());
    if (c.coder) {
      EXPECT_TRUE(std::equal(out.begin(), out.end(), stream.begin()));
    } else {
      EXPECT_EQ(out, Bytes(c.written, 65));
    }
  }
}

Bytes Text(size_t n) {
  static const char *words[] = {"Ammonites", "of", "the", "Lower", "Jurassic", "from", "Dorset", "and",
                                "Yorkshire", "collected", "by", "museum", "staff", "in", "1921"};
  std::mt19937 rng(7);
  Bytes out;
  while (out.size() < n) {
    const char *w = words[rng() % 15];
    out.insert(out.end(), w, w + std::char_traits<char>::length(w));
    out.push_back(rng() % 9 == 0 ? '\n' : ' ');
  }
  out.resize(n);
  return out;
}

TEST_F(LzwCodeTest, RoundTripsAcrossManyRestarts) {
  std::mt19937 rng(42);
  std::vector<std::pair<const char *, Bytes>> inputs;
  Bytes random(200000);
  for (auto &b : random) b = static_cast<uint8_t>(rng());
  inputs.push_back({"random", random});
  inputs.push_back({"text", Text(300000)});
  inputs.push_back({"one byte value", Bytes(2000000, ' ')});
  Bytes records;  // blank-padded fixed-width records
  for (int i = 0; records.size() < 1000000; ++i) {
    std::string rec = " Specimen " + std::to_string(i * 37 % 1000) + " Dorset";
    rec.resize(120, ' ');
    records.insert(records.end(), rec.begin(), rec.end());
  }
  inputs.push_back({"records", records});
  Bytes small;  // few distinct bytes: many hash collisions and evictions
  for (int i = 0; i < 100000; ++i) small.push_back(static_cast<uint8_t>(rng() % 3 * 8));
  inputs.push_back({"three symbols", small});
  inputs.push_back({"two bytes", Bytes{1, 2}});
  inputs.push_back({"one byte", Bytes{255}});
  for (const auto &[name, in] : inputs) {
    SCOPED_TRACE(name);
    int32_t err = -1;
    const Bytes packed = Compress(in, &err);
    ASSERT_EQ(err, 0);
    EXPECT_EQ(Decompress(packed, in.size(), &err), in);
    EXPECT_EQ(err, 0);
    Bytes all;
    EXPECT_EQ(LzwDecompressAll(packed.data(), static_cast<int32_t>(packed.size()), all), 0);
    EXPECT_EQ(all, in);
  }
}

TEST_F(LzwCodeTest, BlankRecordsCompressFarBetterThan16To1) {
  Bytes records;
  for (int i = 0; records.size() < 4000000; ++i) {
    std::string rec = " " + std::to_string(i);
    rec.resize(400, ' ');
    records.insert(records.end(), rec.begin(), rec.end());
  }
  const Bytes packed = Compress(records);
  EXPECT_GT(records.size(), packed.size() * 16);
  Bytes all;
  EXPECT_EQ(LzwDecompressAll(packed.data(), static_cast<int32_t>(packed.size()), all), 0);
  EXPECT_EQ(all, records);
}

// Each code defines the entry it names, so string lengths grow 1, 2, 3 ... up to the restart;
// right after it the first new entry's prefix is the last entry of the old round. The stream
// is not one the coder makes, but it must decode to a finite result.
TEST_F(LzwCodeTest, EntryAfterRestartBuiltOnOldRoundDecodes) {
  std::vector<std::pair<uint32_t, int>> codes{{65, 9}};
  int width = 9;
  auto widthAt = [&](int next) {
    if (next == 256) width = 9;
    if (next == 512) width = 10;
    if (next == 1024) width = 11;
    if (next == 2048) width = 12;
    return width;
  };
  for (int next = 256; next <= 4095; ++next) codes.push_back({uint32_t(next), widthAt(next)});
  codes.push_back({256, widthAt(256)});  // defines 256 again from 4095's string
  codes.push_back({256, widthAt(257)});  // and uses it
  const Bytes stream = Pack(codes);
  Bytes out;
  EXPECT_EQ(LzwDecompressAll(stream.data(), static_cast<int32_t>(stream.size()), out), 0);
  const size_t expected = 3842u * 3843 / 2 + 3842;
  EXPECT_EQ(out.size(), expected);
  EXPECT_EQ(out, Bytes(expected, 65));
}

TEST_F(LzwCodeTest, StreamEndsQuietlyAtCodeBeyondNextOrPartialCode) {
  // 65, then 300 while the next entry would be 256: the stream is over.
  EXPECT_EQ(Decompress(Pack({{65, 9}, {300, 9}, {66, 9}}), 16), Bytes{65});
  // A first code above the byte range stands for two zero bytes (empty entries).
  EXPECT_EQ(Decompress(Pack({{300, 9}}), 16), (Bytes{0, 0}));
  // Fewer than 9 bits left: nothing more.
  EXPECT_EQ(Decompress(Bytes{0x20}, 16), Bytes{});
  EXPECT_FALSE(ErrorPending());
}

TEST_F(LzwCodeTest, GarbageStreamsNeverOverrun) {
  std::mt19937 rng(3);
  for (int i = 0; i < 300; ++i) {
    Bytes junk(rng() % 3000);
    for (auto &b : junk) b = static_cast<uint8_t>(rng());
    Bytes all;
    EXPECT_EQ(LzwDecompressAll(junk.data(), static_cast<int32_t>(junk.size()), all), 0);
    int32_t err = 0;
    const Bytes part = Decompress(junk, 512, &err);
    EXPECT_TRUE(std::equal(part.begin(), part.end(), all.begin()));
  }
}

}  // namespace
