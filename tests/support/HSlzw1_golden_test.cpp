// Volumes must stay byte for byte what the coder has always written: the figures below were
// taken from the whole-image writer, before the writer streamed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/HSlzw1.h"
#include "support/hserr2.h"
#include "tests/support/HSlzw1_test_util.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

uint64_t Fnv(const Bytes &b) {
  uint64_t h = 1469598103934665603ull;
  for (uint8_t c : b) h = (h ^ c) * 1099511628211ull;
  return h;
}

struct Lcg {
  uint32_t s;
  uint32_t Next() { return s = s * 1664525u + 1013904223u; }
};

// Table rows, prose, a long run of zeros and noise: the coder's every path (long strings,
// dictionary restarts, hash slots taken by other entries).
std::vector<std::pair<std::string, Bytes>> Files() {
  Lcg g{12345};
  Bytes table;
  for (int i = 0; table.size() < 1500000; ++i) {
    std::string rec = " " + std::to_string(100000 + i) + (i % 3 ? " Ammonites Dorset" : " Belemnites Yorkshire") +
                      " " + std::to_string(g.Next() % 100000);
    rec.resize(120, ' ');
    table.insert(table.end(), rec.begin(), rec.end());
  }
  static const char *kWords[] = {"the", "shell", "of", "a", "specimen", "was", "found", "near", "Lyme", "Regis",
                                 "in", "1811", "by", "Mary", "Anning", "and", "her", "brother", "Joseph", "ichthyosaur"};
  Bytes text;
  while (text.size() < 1000000) {
    const std::string w = kWords[g.Next() % 20];
    text.insert(text.end(), w.begin(), w.end());
    text.push_back(g.Next() % 11 == 0 ? '\n' : ' ');
  }
  Bytes noise(200000);
  for (uint8_t &b : noise) b = static_cast<uint8_t>(g.Next() >> 24);
  return {{"TABLE.DBF", table}, {"NOTES.TXT", text}, {"ZERO.BIN", Bytes(300000, 0)}, {"NOISE.BIN", noise}};
}

Bytes ReadBytes(const fs::path &p) {
  std::ifstream f(p, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

using lzwtest::CodedWhole;

struct LzwGoldenTest : ::testing::Test {
  fs::path root;
  void SetUp() override {
    ASSERT_TRUE(CreateErrorStack());
    root = fs::temp_directory_path() / ("vx_lzw_golden_" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "src");
    fs::create_directories(root / "out");
    fs::create_directories(root / "back");
  }
  void TearDown() override {
    FreeErrorStack();
    fs::remove_all(root);
  }
};

TEST_F(LzwGoldenTest, VolumesCodeAsBefore) {
  const auto files = Files();
  for (const auto &[name, bytes] : files) {
    std::ofstream f(root / "src" / name, std::ios::binary);
    f.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  ArchiveWriter w;
  ASSERT_EQ(InitArchiveWriter(w, 1600000, 3), 0);
  int32_t count = 0;
  ASSERT_EQ(AddFolderToArchive(w, (root / "src").string() + "/*.*", (root / "out" / "GOLD").string(), nullptr, count),
            0);
  EXPECT_EQ(count, 4);
  struct Golden {
    const char *name;
    size_t size;
    uint64_t fnv;
  } golden[] = {
      {"GOLD1.HDA", 459128, 0xcc3c93c180c6c678ull},
      {"GOLD2.HDA", 127880, 0xddf2b991ede38888ull},
      {"GOLD3.HDA", 971, 0x5253efe413ec2f9aull},
  };
  size_t volumes = 0;
  for (const auto &e : fs::directory_iterator(root / "out")) {
    (void)e;
    ++volumes;
  }
  EXPECT_EQ(volumes, std::size(golden));
  for (const Golden &g : golden) {
    // Each volume is its image's code stream; with the set fields of record 0 (a new set id
    // each backup) made zero again the image codes to the stream it always did.
    const Bytes v = ReadBytes(root / "out" / g.name);
    Bytes image;
    ASSERT_EQ(LzwDecompressAll(v.data(), static_cast<int32_t>(v.size()), image), 0) << g.name;
    ASSERT_GT(image.size(), 33u);
    EXPECT_EQ(CodedWhole(image), v) << g.name;
    std::fill(image.begin() + 8, image.begin() + 33, 0);
    const Bytes before = CodedWhole(image);
    EXPECT_EQ(before.size(), g.size) << g.name;
    EXPECT_EQ(Fnv(before), g.fnv) << g.name;
  }
  ASSERT_EQ(ExtractArchive((root / "out").string(), "GOLD", (root / "back").string(), nullptr, nullptr, -1), 0);
  for (const auto &[name, bytes] : files) EXPECT_EQ(ReadBytes(root / "back" / name), bytes) << name;
}

// Small forms of the archive benchmark's inputs: blank-padded records of a taxonomic table,
// text of words of skewed frequency, and the two alternating in stretches of 256 KB (a table
// restarting mid-way through each kind).
Bytes BenchTable(size_t size) {
  static const char *kGenera[] = {"Amaltheus", "Dactylioceras", "Hildoceras", "Harpoceras", "Phylloceras",
                                  "Lytoceras", "Arietites", "Asteroceras", "Promicroceras", "Echioceras"};
  static const char *kPlaces[] = {"Charmouth, Dorset", "Whitby, Yorkshire", "Robin Hood's Bay", "Lyme Regis",
                                  "Holzmaden", "Ilminster, Somerset", "Seatown", "Port Mulgrave"};
  Lcg g{11};
  Bytes out;
  std::string rec;
  auto field = [&rec](std::string v, size_t width) {
    v.resize(width, ' ');
    rec += v;
  };
  for (int i = 0; out.size() < size; ++i) {
    rec.assign(" ");
    field(std::to_string(100000 + i), 8);
    field(kGenera[g.Next() >> 8 & 7], 30);
    field(g.Next() % 3 ? "sp." : "cf. communis", 40);
    field(kPlaces[g.Next() >> 8 & 7], 60);
    field(g.Next() % 5 ? "" : "Collected from loose blocks below the cliff", 120);
    field(std::to_string(1850 + (g.Next() >> 8) % 170), 4);
    field(std::to_string((g.Next() >> 8) % 100000), 10);
    out.insert(out.end(), rec.begin(), rec.end());
  }
  out.resize(size);
  return out;
}

Bytes BenchText(size_t size) {
  static const char *kSyllables[] = {"ta", "ro", "men", "sil", "ur", "an", "ce", "di", "pho", "lit", "os", "ra",
                                     "ne", "ul", "ka", "the", "ri", "mo", "as", "ven", "gra", "tis", "el", "por"};
  Lcg g{17};
  std::vector<std::string> vocab;
  for (int i = 0; i < 5000; ++i) {
    std::string w;
    for (uint32_t k = 0, n = 1 + (g.Next() >> 8) % 4; k < n; ++k) w += kSyllables[(g.Next() >> 8) % 24];
    vocab.push_back(w);
  }
  Bytes out;
  size_t line = 0;
  while (out.size() < size) {
    // The product of two uniform picks: the first words far more often than the last.
    const uint64_t a = (g.Next() >> 8) % 5000, b = (g.Next() >> 8) % 5000;
    std::string w = vocab[a * b / 5000];
    if (g.Next() % 12 == 0) w += '.';
    out.insert(out.end(), w.begin(), w.end());
    line += w.size() + 1;
    out.push_back(line > 72 ? '\n' : ' ');
    if (line > 72) line = 0;
  }
  out.resize(size);
  return out;
}

Bytes Alternating(const Bytes &a, const Bytes &b, size_t stretch) {
  Bytes out;
  for (size_t off = 0; off < a.size() || off < b.size(); off += stretch)
    for (const Bytes *s : {&a, &b})
      if (off < s->size()) out.insert(out.end(), s->begin() + off, s->begin() + std::min(off + stretch, s->size()));
  return out;
}

struct BenchCase {
  const char *file;
  Bytes bytes;
  size_t volumeSize;  // the volume's code stream with its set fields zero, as the coder wrote it before
  uint64_t volumeFnv;
  size_t codedSize;  // the bytes alone through the in-memory coder
  uint64_t codedFnv;
};

std::vector<BenchCase> BenchCases() {
  const Bytes table = BenchTable(1u << 20), text = BenchText(1u << 20);
  return {
      {"TAXA.DBF", table, 108123, 0x290fc5bc231659c0ull, 107247, 0x2a79527d4d6b0091ull},
      {"NOTES.TXT", text, 455244, 0xea70ae8371df791dull, 454722, 0xb1d0b1346643078aull},
      {"MIXED.DAT", Alternating(table, text, 256u << 10), 567480, 0x8153f886a20a5da7ull, 564966, 0x266d969ce5dff571ull},
  };
}

// The volume's image with the set fields of record 0 (a new set id each time) made zero, coded
// again: what the coder has always made of it. The volume itself must be its image's code.
void ExpectCodedAsBefore(const Bytes &volume, const BenchCase &c, const char *writer) {
  SCOPED_TRACE(std::string(c.file) + " " + writer);
  Bytes image;
  ASSERT_EQ(LzwDecompressAll(volume.data(), static_cast<int32_t>(volume.size()), image), 0);
  ASSERT_GT(image.size(), 33u);
  EXPECT_EQ(CodedWhole(image), volume);
  std::fill(image.begin() + 8, image.begin() + 33, 0);
  const Bytes before = CodedWhole(image);
  EXPECT_EQ(before.size(), c.volumeSize);
  EXPECT_EQ(Fnv(before), c.volumeFnv);
}

// One large file, packed by the writer that keeps its one volume for CloseArchiveWriter and by a
// backup to volumes on disk: the same bytes as before, and restored as they were.
TEST_F(LzwGoldenTest, OneLargeFileCodesAsBeforeByBothWriters) {
  for (const BenchCase &c : BenchCases()) {
    SCOPED_TRACE(c.file);
    fs::remove_all(root / "src");
    fs::remove_all(root / "out");
    fs::create_directories(root / "src");
    fs::create_directories(root / "out");
    {
      std::ofstream f(root / "src" / c.file, std::ios::binary);
      f.write(reinterpret_cast<const char *>(c.bytes.data()), static_cast<std::streamsize>(c.bytes.size()));
    }
    const std::string mask = (root / "src").string() + "/*.*";
    const int32_t buffer = static_cast<int32_t>(c.bytes.size()) + (6u << 20);
    ArchiveWriter w;
    ASSERT_EQ(InitArchiveWriter(w, buffer, 16), 0);
    int32_t count = 0;
    ASSERT_EQ(AddFolderToArchive(w, mask, "", nullptr, count), 0);
    EXPECT_EQ(count, 1);
    ASSERT_EQ(CloseArchiveWriter(w, true, (root / "out" / "ONE.HDA").string(), 1), 0);
    ExpectCodedAsBefore(ReadBytes(root / "out" / "ONE.HDA"), c, "one volume");
    ASSERT_EQ(InitArchiveWriter(w, buffer, 16), 0);
    ASSERT_EQ(AddFolderToArchive(w, mask, (root / "out" / "BACKUP").string(), nullptr, count), 0);
    EXPECT_EQ(count, 1);
    ExpectCodedAsBefore(ReadBytes(root / "out" / "BACKUP1.HDA"), c, "backup");
    for (const char *base : {"ONE", "BACKUP1"}) {
      fs::remove_all(root / "back");
      fs::create_directories(root / "back");
      int32_t files = 0;
      int64_t bytes = 0;
      ASSERT_EQ(ExtractArchiveVolume((root / "out").string() + "/", base, (root / "back").string() + "/", nullptr,
                                     nullptr, files, bytes, -1),
                0)
          << base;
      EXPECT_EQ(ReadBytes(root / "back" / c.file), c.bytes) << base;
    }
    Bytes out(c.bytes.size() * 3 / 2 + 16);
    int32_t n = static_cast<int32_t>(out.size());
    ASSERT_EQ(LzwCompress(c.bytes.data(), out.data(), static_cast<int32_t>(c.bytes.size()), n), 0);
    out.resize(static_cast<size_t>(n));
    EXPECT_EQ(out.size(), c.codedSize);
    EXPECT_EQ(Fnv(out), c.codedFnv);
  }
}

TEST_F(LzwGoldenTest, InMemoryCoderIsByteForByteAsBefore) {
  Bytes all;
  for (const auto &[name, bytes] : Files()) all.insert(all.end(), bytes.begin(), bytes.end());
  Bytes out(all.size() * 3 / 2 + 16);
  int32_t n = static_cast<int32_t>(out.size());
  ASSERT_EQ(LzwCompress(all.data(), out.data(), static_cast<int32_t>(all.size()), n), 0);
  out.resize(static_cast<size_t>(n));
  EXPECT_EQ(out.size(), 587507u);
  EXPECT_EQ(Fnv(out), 0xd2ce76f5d27aff91ull);
  Bytes back;
  ASSERT_EQ(LzwDecompressAll(out.data(), n, back), 0);
  EXPECT_EQ(back, all);
}

}  // namespace
