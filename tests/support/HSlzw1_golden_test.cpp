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
