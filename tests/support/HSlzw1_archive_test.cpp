// Archive volumes: real folders packed into several volumes and restored byte for byte; the
// volumes of one backup know each other, and names come back as they were.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "platform/os/oschange.h"
#include "support/HSlzw1.h"
#include "support/HSmes3.h"
#include "support/hserr2.h"
#include "support/HSbytes.h"
#include "tests/support/HSlzw1_test_util.h"
#include "tests/common/vx_kill.h"
#include "tests/support/HSstr1_test_run.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

Bytes ReadBytes(const fs::path &p) {
  std::ifstream f(p, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

void WriteBytes(const fs::path &p, const Bytes &b) {
  std::ofstream f(p, std::ios::binary);
  f.write(reinterpret_cast<const char *>(b.data()), static_cast<std::streamsize>(b.size()));
}

Bytes Str(const std::string &s) { return Bytes(s.begin(), s.end()); }

// The error on top of the stack, for failure messages.
std::string TopError() {
  return ErrorCursor() > 0 ? std::to_string(ErrorSlot(ErrorCursor()).id) + " " + ErrorSlot(ErrorCursor()).extra : "";
}

// Names of the folder's entries, hidden ones too.
std::vector<std::string> Entries(const fs::path &dir) {
  std::vector<std::string> v;
  for (const auto &e : fs::directory_iterator(dir)) v.push_back(e.path().filename().string());
  std::sort(v.begin(), v.end());
  return v;
}

// Fixed-width records padded with blanks, as table files hold them.
Bytes BlankRecords(size_t size, int width, int seed) {
  Bytes out;
  for (int i = 0; out.size() < size; ++i) {
    std::string rec = " " + std::to_string(seed * 100000 + i) + " Ammonites Dorset";
    rec.resize(static_cast<size_t>(width), ' ');
    out.insert(out.end(), rec.begin(), rec.end());
  }
  out.resize(size);
  return out;
}

int32_t DosDateTime(int year, int month, int day, int hour, int minute, int second) {
  return static_cast<int32_t>(static_cast<uint32_t>(year - 1980) << 25 | static_cast<uint32_t>(month) << 21 |
                              static_cast<uint32_t>(day) << 16 | static_cast<uint32_t>(hour) << 11 |
                              static_cast<uint32_t>(minute) << 5 | static_cast<uint32_t>(second / 2));
}

struct ArchiveTest : ::testing::Test {
  fs::path root;
  void SetUp() override {
    ASSERT_TRUE(CreateErrorStack());
    const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
    root = fs::temp_directory_path() /
           ("vx_lzw_" + std::string(info->name()) + "_" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "src");
    fs::create_directories(root / "out");
    fs::create_directories(root / "restore");
  }
  void TearDown() override {
    FreeErrorStack();
    fs::remove_all(root);
  }
  std::string Dir(const char *sub) const { return (root / sub).string() + "/"; }

  // Packs src/<mask> into out/<base>n.HDA.
  int32_t Pack(int32_t bufferSize, int32_t maxRecords, const std::string &mask = "*.*",
               ArchiveLog *log = nullptr, int32_t *files = nullptr, const std::string &base = "BACKUP.ZIP") {
    ArchiveWriter w;
    if (int32_t r = InitArchiveWriter(w, bufferSize, maxRecords)) return r;
    int32_t count = -1;
    const int32_t r = AddFolderToArchive(w, Dir("src") + mask, Dir("out") + base, log, count);
    EXPECT_EQ(w.data, nullptr);  // freed after writing volumes, also after an error
    if (files) *files = count;
    return r;
  }

  std::vector<std::string> Volumes() const {
    std::vector<std::string> v;
    for (const auto &e : fs::directory_iterator(root / "out")) v.push_back(e.path().filename().string());
    std::sort(v.begin(), v.end());
    return v;
  }
};

using lzwtest::CodedWhole;

// An independent reading of one volume: its place in its backup and (name, bytes) of its used
// records.
struct Volume {
  int32_t count = 0;
  size_t imageSize = 0;
  Bytes setId;
  int32_t number = 0;
  bool last = false;
  std::vector<std::pair<std::string, Bytes>> files;
};

Volume ReadVolume(const fs::path &p) {
  const Bytes packed = ReadBytes(p);
  Bytes image;
  EXPECT_EQ(LzwDecompressAll(packed.data(), static_cast<int32_t>(packed.size()), image), 0);
  Volume v;
  v.imageSize = image.size();
  EXPECT_GE(image.size(), 85u);
  if (image.size() < 85) return v;
  EXPECT_EQ(std::string(image.begin(), image.begin() + 8), std::string("\x07LZW 1.1"));
  // The set fields, then zeros up to the count.
  EXPECT_EQ(std::string(image.begin() + 8, image.begin() + 12), std::string("SET\x01"));
  v.setId.assign(image.begin() + 12, image.begin() + 28);
  EXPECT_FALSE(std::all_of(v.setId.begin(), v.setId.end(), [](uint8_t b) { return b == 0; }));
  v.number = GetLEI32(image.data() + 28);
  EXPECT_LE(image[32], 1);
  v.last = image[32] == 1;
  EXPECT_TRUE(std::all_of(image.begin() + 33, image.begin() + 81, [](uint8_t b) { return b == 0; }));
  v.count = GetLEI32(image.data() + 81);
  const size_t n = static_cast<size_t>(v.count);
  size_t data = 85 * (n + 1);
  // The spare record after the directory stays zero.
  EXPECT_TRUE(std::all_of(image.begin() + 85 * n, image.begin() + 85 * (n + 1), [](uint8_t b) { return b == 0; }));
  for (size_t k = 1; k < n; ++k) {
    const uint8_t *rec = image.data() + 85 * k;
    if (rec[0] == 0) continue;
    const size_t size = GetLE32(rec + 81);
    EXPECT_LE(data + size, image.size());
    v.files.push_back({std::string(rec + 1, rec + 1 + rec[0]), Bytes(image.begin() + data, image.begin() + data + size)});
    data += size;
  }
  EXPECT_EQ(data, image.size());  // the image ends with the last file's last byte
  return v;
}

TEST_F(ArchiveTest, RealFolderInSeveralVolumesRestoredByteForByteWithDates) {
  std::mt19937 rng(5);
  std::map<std::string, Bytes> source;
  for (int i = 0; i < 120; ++i) {
    const std::string name = "file_" + std::to_string(1000 + i) + (i % 3 == 0 ? ".dbf" : i % 3 == 1 ? ".txt" : "");
    Bytes b;
    const size_t size = rng() % 30000;
    if (i % 4 == 0) {
      b.resize(size);
      for (auto &x : b) x = static_cast<uint8_t>(rng());
    } else {
      b = BlankRecords(size, 80 + i % 50, i);
    }
    if (i == 7) b.clear();  // an empty file
    WriteBytes(root / "src" / name, b);
    source[name] = b;
  }
  WriteBytes(root / "src" / ".hidden", Str("not packed"));
  fs::create_directories(root / "src" / "sub");
  WriteBytes(root / "src" / "sub" / "inner.txt", Str("not packed"));

  ArchiveLog log;
  int32_t files = 0;
  ASSERT_EQ(Pack(200000, 20, "*.*", &log, &files), 0);
  EXPECT_EQ(files, 120);
  const auto vols = Volumes();
  ASSERT_GE(vols.size(), 8u);
  std::map<std::string, Bytes> packed;
  const Bytes set = ReadVolume(root / "out" / "BACKUP1.HDA").setId;
  for (size_t v = 0; v < vols.size(); ++v) {
    const std::string name = "BACKUP" + std::to_string(v + 1) + ".HDA";
    EXPECT_NE(std::find(vols.begin(), vols.end(), name), vols.end()) << name;
    const Volume vol = ReadVolume(root / "out" / name);
    EXPECT_EQ(vol.setId, set);
    EXPECT_EQ(vol.number, static_cast<int32_t>(v + 1));
    EXPECT_EQ(vol.last, v + 1 == vols.size());
    EXPECT_EQ(vol.count, 20);
    EXPECT_LE(vol.files.size(), 19u);
    EXPECT_LT(vol.imageSize, 200000u);
    for (const auto &[n, b] : vol.files) packed[n] = b;
    EXPECT_NE(std::find_if(log.begin(), log.end(),
                           [&](const std::string &l) { return l.size() >= name.size() + 3 &&
                                                              l.compare(l.size() - name.size() - 3, std::string::npos,
                                                                        name + " OK") == 0; }),
              log.end());
  }
  EXPECT_EQ(packed, source);
  EXPECT_NE(std::find(log.begin(), log.end(), Dir("src") + "file_1000.dbf"), log.end());

  const int32_t date = DosDateTime(2019, 6, 14, 9, 41, 58);
  std::vector<std::string> status;
  const ArchiveStatus show = [&](const std::string &t) { status.push_back(t); };
  ArchiveLog restoreLog;
  ASSERT_EQ(ExtractArchive(Dir("out"), "BACKUP", Dir("restore"), &restoreLog, &show, date), 0);
  EXPECT_FALSE(ErrorPending());
  size_t total = 0;
  for (const auto &[name, bytes] : source) {
    EXPECT_EQ(ReadBytes(root / "restore" / name), bytes) << name;
    struct stat st{};
    ASSERT_EQ(::stat((root / "restore" / name).c_str(), &st), 0);
    std::tm tm{};
    localtime_r(&st.st_mtime, &tm);
    EXPECT_EQ((std::vector<int>{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec}),
              (std::vector<int>{2019, 6, 14, 9, 41, 58}))
        << name;
    total += bytes.size();
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(root / "restore"), fs::directory_iterator()), 120);
  ASSERT_EQ(status.size(), 120u);
  EXPECT_EQ(status.back(), "120 files / " + std::to_string(total / 1024) + " KB");
  const size_t first = source.begin()->second.size();
  EXPECT_EQ(status.front(), "1 files / " + (first > 10239 ? std::to_string(first / 1024) + " KB"
                                                          : std::to_string(first) + " Bytes"));
}

TEST_F(ArchiveTest, ThreeFilesAndThreeRecordsGiveTwoVolumes) {
  for (const char *n : {"a.dbf", "b.dbf", "c.dbf"}) WriteBytes(root / "src" / n, Str(std::string("data of ") + n));
  ASSERT_EQ(Pack(10000, 3), 0);
  EXPECT_EQ(Volumes(), (std::vector<std::string>{"BACKUP1.HDA", "BACKUP2.HDA"}));
  const Volume v1 = ReadVolume(root / "out" / "BACKUP1.HDA");
  const Volume v2 = ReadVolume(root / "out" / "BACKUP2.HDA");
  ASSERT_EQ(v1.files.size(), 2u);
  ASSERT_EQ(v2.files.size(), 1u);
  EXPECT_EQ(v1.files[0].first, "a.dbf");
  EXPECT_EQ(v1.files[1].first, "b.dbf");
  EXPECT_EQ(v2.files[0].first, "c.dbf");
  EXPECT_EQ(v2.files[0].second, Str("data of c.dbf"));
}

TEST_F(ArchiveTest, FileOfExactlyTheRoomLeftFitsOneMoreByteStartsAVolume) {
  // Four records: the data starts at the 1-based offset 85 x 4 + 86 = 426.
  const int32_t buffer = 5000;
  struct Case {
    size_t second;
    size_t volumes;
  } cases[] = {{size_t(buffer - 426 - 10), 1}, {size_t(buffer - 426 - 9), 2}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.second);
    fs::remove_all(root / "src");
    fs::remove_all(root / "out");
    fs::create_directories(root / "src");
    fs::create_directories(root / "out");
    WriteBytes(root / "src" / "a", Bytes(10, 'a'));
    WriteBytes(root / "src" / "b", Bytes(c.second, 'b'));
    ASSERT_EQ(Pack(buffer, 4), 0);
    EXPECT_EQ(Volumes().size(), c.volumes);
  }
}

TEST_F(ArchiveTest, FileThatCannotFitAnEmptyVolumeIsRefused) {
  // 4990 bytes are below the buffer size but above the room after the directory (5000 - 426):
  // read into the buffer they would run past its end.
  for (size_t size : {size_t(4575), size_t(4990), size_t(6000)}) {
    SCOPED_TRACE(size);
    ClearErrorStack();
    fs::remove_all(root / "src");
    fs::create_directories(root / "src");
    WriteBytes(root / "src" / "big.dat", Bytes(size, 'x'));
    EXPECT_EQ(Pack(5000, 4), 7040601);
    EXPECT_EQ(ErrorSlot(1).extra, Dir("src") + "big.dat");
    EXPECT_TRUE(Volumes().empty());
  }
  fs::remove_all(root / "src");
  fs::create_directories(root / "src");
  WriteBytes(root / "src" / "big.dat", Bytes(4574, 'x'));
  EXPECT_EQ(Pack(5000, 4), 0);
}

TEST_F(ArchiveTest, MaskSelectsFilesCaseBlind) {
  for (const char *n : {"ONE.DBF", "two.dbf", "three.txt", "noext"}) WriteBytes(root / "src" / n, Str(n));
  int32_t files = 0;
  ASSERT_EQ(Pack(10000, 10, "*.DBF", nullptr, &files), 0);
  EXPECT_EQ(files, 2);
  fs::remove_all(root / "out");
  fs::create_directories(root / "out");
  ASSERT_EQ(Pack(10000, 10, "NO*.*", nullptr, &files), 0);
  EXPECT_EQ(files, 1);
  const Volume v = ReadVolume(root / "out" / "BACKUP1.HDA");
  ASSERT_EQ(v.files.size(), 1u);
  EXPECT_EQ(v.files[0].first, "noext");
}

TEST_F(ArchiveTest, SpecialFilesArePassedOverAndAccentedNamesComeBack) {
  WriteBytes(root / "src" / "caf\xC3\xA9.txt", Str("menu"));  // UTF-8 on disk
  ASSERT_EQ(::mkfifo((root / "src" / "pipe").c_str(), 0600), 0);  // reading it would block
  int32_t files = 0;
  ASSERT_EQ(Pack(10000, 4, "*.*", nullptr, &files), 0);
  EXPECT_EQ(files, 1);
  const Volume v = ReadVolume(root / "out" / "BACKUP1.HDA");
  ASSERT_EQ(v.files.size(), 1u);
  EXPECT_EQ(v.files[0].first, "caf\xE9.txt");  // stored in Windows-1252
  ASSERT_EQ(ExtractArchive(Dir("out"), "BACKUP", Dir("restore"), nullptr, nullptr, -1), 0);
  EXPECT_EQ(ReadBytes(root / "restore" / "caf\xC3\xA9.txt"), Str("menu"));
}

TEST_F(ArchiveTest, EmptyBaseKeepsTheWriterForCloseArchiveWriter) {
  WriteBytes(root / "src" / "x.dbf", BlankRecords(3000, 100, 1));
  WriteBytes(root / "src" / "y.dbf", BlankRecords(2000, 60, 2));
  ArchiveWriter w;
  ASSERT_EQ(InitArchiveWriter(w, 100000, 10), 0);
  int32_t files = 0;
  ASSERT_EQ(AddFolderToArchive(w, Dir("src") + "*.DBF", "", nullptr, files), 0);
  EXPECT_EQ(files, 2);
  EXPECT_TRUE(Volumes().empty());
  ASSERT_NE(w.data, nullptr);
  EXPECT_EQ(w.recordCount, 3);
  EXPECT_EQ(w.nextDataOffset, 85 * 10 + 86 + 5000);
  ASSERT_EQ(CloseArchiveWriter(w, true, Dir("out") + "ONE.HDA", 1), 0);
  EXPECT_EQ(w.data, nullptr);
  EXPECT_EQ(w.packed, nullptr);
  const Volume one = ReadVolume(root / "out" / "ONE.HDA");
  EXPECT_EQ(one.number, 1);
  EXPECT_TRUE(one.last);
  int32_t count = 0;
  int64_t bytes = 0;
  ASSERT_EQ(ExtractArchiveVolume(Dir("out"), "ONE", Dir("restore"), nullptr, nullptr, count, bytes, -1), 0);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(bytes, 5000);
  EXPECT_EQ(ReadBytes(root / "restore" / "x.dbf"), BlankRecords(3000, 100, 1));
  EXPECT_EQ(ReadBytes(root / "restore" / "y.dbf"), BlankRecords(2000, 60, 2));
}

// The kept volume is coded while its files are read; files added by a second call, or a close
// that writes nothing, leave that code unused, and the volume holds every file.
TEST_F(ArchiveTest, KeptVolumeGrownByASecondCallHoldsAllFiles) {
  const Bytes x = BlankRecords(300000, 100, 1), y = BlankRecords(200000, 60, 2), z = BlankRecords(5000, 40, 3);
  WriteBytes(root / "src" / "x.dbf", x);
  WriteBytes(root / "src" / "y.dbf", y);
  fs::create_directories(root / "more");
  WriteBytes(root / "more" / "z.txt", z);
  for (bool write : {true, false}) {
    SCOPED_TRACE(write);
    ArchiveWriter w;
    ASSERT_EQ(InitArchiveWriter(w, 1000000, 10), 0);
    int32_t files = 0;
    ASSERT_EQ(AddFolderToArchive(w, Dir("src") + "*.DBF", "", nullptr, files), 0);
    EXPECT_EQ(files, 2);
    ArchiveLog log;
    ASSERT_EQ(AddFolderToArchive(w, Dir("more") + "*.*", "", &log, files), 0);
    EXPECT_EQ(files, 1);
    EXPECT_EQ(log, ArchiveLog{Dir("more") + "z.txt"});
    EXPECT_EQ(w.recordCount, 4);
    ASSERT_EQ(CloseArchiveWriter(w, write, Dir("out") + "ONE.HDA", 1), 0);
    EXPECT_EQ(w.data, nullptr);
    EXPECT_EQ(w.precode, nullptr);
  }
  ASSERT_EQ(Volumes(), std::vector<std::string>{"ONE.HDA"});
  const Bytes volume = ReadBytes(root / "out" / "ONE.HDA");
  Bytes image;
  ASSERT_EQ(LzwDecompressAll(volume.data(), static_cast<int32_t>(volume.size()), image), 0);
  EXPECT_EQ(lzwtest::CodedWhole(image), volume);
  int32_t count = 0;
  int64_t bytes = 0;
  ASSERT_EQ(ExtractArchiveVolume(Dir("out"), "ONE", Dir("restore"), nullptr, nullptr, count, bytes, -1), 0);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(ReadBytes(root / "restore" / "x.dbf"), x);
  EXPECT_EQ(ReadBytes(root / "restore" / "y.dbf"), y);
  EXPECT_EQ(ReadBytes(root / "restore" / "z.txt"), z);
}

// The kept volume holds its files as code: its buffer stays the size of the directory however
// large the files, and the volume written is the whole image coded.
TEST_F(ArchiveTest, KeptVolumeHoldsItsCodeNotItsFiles) {
  std::mt19937 rng(5);
  Bytes noise(700000);
  for (uint8_t &b : noise) b = static_cast<uint8_t>(rng());
  const std::map<std::string, Bytes> files = {
      {"EMPTY.TXT", Bytes()}, {"NOISE.BIN", noise}, {"TAXA.DBF", BlankRecords(3000000, 120, 4)}};
  for (const auto &[n, b] : files) WriteBytes(root / "src" / n, b);
  ArchiveWriter w;
  ASSERT_EQ(InitArchiveWriter(w, 4000000, 6), 0);
  int32_t count = 0;
  ArchiveLog log;
  ASSERT_EQ(AddFolderToArchive(w, Dir("src") + "*.*", "", &log, count), 0);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(log, (ArchiveLog{Dir("src") + "EMPTY.TXT", Dir("src") + "NOISE.BIN", Dir("src") + "TAXA.DBF"}));
  EXPECT_EQ(w.dataCapacity, 85 * 7);
  EXPECT_EQ(w.nextDataOffset, 85 * 6 + 86 + 3700000);
  ASSERT_NE(w.precode, nullptr);
  ASSERT_EQ(CloseArchiveWriter(w, true, Dir("out") + "ONE.HDA", 1), 0);
  EXPECT_EQ(w.precode, nullptr);
  const Bytes volume = ReadBytes(root / "out" / "ONE.HDA");
  Bytes image;
  ASSERT_EQ(LzwDecompressAll(volume.data(), static_cast<int32_t>(volume.size()), image), 0);
  ASSERT_EQ(image.size(), 85u * 7 + 3700000);
  EXPECT_EQ(CodedWhole(image), volume);
  const Volume v = ReadVolume(root / "out" / "ONE.HDA");
  ASSERT_EQ(v.files.size(), 3u);
  for (const auto &[name, bytes] : v.files) EXPECT_TRUE(bytes == files.at(name)) << name;
}

// The kept volume's code waits in the temporary folder and takes the volume's name at the close,
// whether that folder is on the volume's file system or not (or cannot hold it), in each write mode: the volume is
// the image coded whole, an old one is kept, replaced or refused as a save does, and nothing
// hidden is left beside it.
TEST_F(ArchiveTest, KeptVolumeTakesItsNameFromAnyTemporaryFolderInEveryMode) {
  const Bytes table = BlankRecords(2000000, 90, 6), old = Str("an older volume");
  WriteBytes(root / "src" / "TAXA.DBF", table);
  fs::create_directories(root / "tmp");
  std::vector<fs::path> temps{root / "tmp"};
  struct stat here{}, shm{};
  if (::stat(root.c_str(), &here) == 0 && ::stat("/dev/shm", &shm) == 0 && shm.st_dev != here.st_dev)
    temps.push_back("/dev/shm");  // another file system: the code is written as bytes
  if (fs::is_directory("/proc/self")) temps.push_back("/proc");  // no unnamed files: the code in memory
  struct RestoreTmpdir {
    const char *saved = std::getenv("TMPDIR");
    const std::string before = saved ? saved : "";
    ~RestoreTmpdir() {
      if (saved) ::setenv("TMPDIR", before.c_str(), 1);
      else ::unsetenv("TMPDIR");
    }
  } restore;
  struct Case {
    bool existing;
    int32_t mode, err;
  } cases[] = {{false, 1, 0}, {true, 1, 0}, {true, 2, 0}, {true, 3, 3030101}, {false, 2, 0}};
  for (const fs::path &temp : temps) {
    for (const Case &c : cases) {
      SCOPED_TRACE(temp.string() + " mode " + std::to_string(c.mode) + (c.existing ? " over a volume" : ""));
      ClearErrorStack();
      fs::remove_all(root / "out");
      fs::create_directories(root / "out");
      if (c.existing) WriteBytes(root / "out" / "ONE.HDA", old);
      ::setenv("TMPDIR", temp.c_str(), 1);
      ArchiveWriter w;
      ASSERT_EQ(InitArchiveWriter(w, 3000000, 4), 0);
      int32_t count = 0;
      ASSERT_EQ(AddFolderToArchive(w, Dir("src") + "*.*", "", nullptr, count), 0);
      EXPECT_EQ(CloseArchiveWriter(w, true, Dir("out") + "ONE.HDA", c.mode), c.err) << TopError();
      EXPECT_EQ(w.precode, nullptr);
      std::vector<std::string> expected{"ONE.HDA"};
      if (c.existing && c.mode == 2) expected.insert(expected.begin(), "ONE.BAK");
      EXPECT_EQ(Entries(root / "out"), expected);
      if (c.existing && c.mode == 2) {
        EXPECT_EQ(ReadBytes(root / "out" / "ONE.BAK"), old);
      }
      const Bytes volume = ReadBytes(root / "out" / "ONE.HDA");
      if (c.err) {
        EXPECT_EQ(volume, old);
        continue;
      }
      Bytes image;
      ASSERT_EQ(LzwDecompressAll(volume.data(), static_cast<int32_t>(volume.size()), image), 0);
      EXPECT_EQ(CodedWhole(image), volume);
      const Volume v = ReadVolume(root / "out" / "ONE.HDA");
      ASSERT_EQ(v.files.size(), 1u);
      EXPECT_TRUE(v.files[0].second == table);
    }
  }
}

// A temporary folder without room for the code (the first write of it fails as on a full disk):
// the files are coded again into memory, each logged and counted once, and the volume is whole.
TEST_F(ArchiveTest, KeptVolumeCodedIntoMemoryWhenTheTemporaryFolderIsFull) {
  const Bytes a = BlankRecords(1500000, 80, 7), b = Str("notes");
  WriteBytes(root / "src" / "A.DBF", a);
  WriteBytes(root / "src" / "B.TXT", b);
  ArchiveWriter w;
  ASSERT_EQ(InitArchiveWriter(w, 3000000, 4), 0);
  int32_t count = 0;
  ArchiveLog log;
  OsFailAtChange(2, ENOSPC);  // the unnamed file is made, its first write fails
  const int32_t r = AddFolderToArchive(w, Dir("src") + "*.*", "", &log, count);
  const int64_t left = OsChangesLeft();
  OsFailAtChange(0, 0);
  ASSERT_EQ(r, 0) << TopError();
  EXPECT_EQ(left, 0);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(log, (ArchiveLog{Dir("src") + "A.DBF", Dir("src") + "B.TXT"}));
  ASSERT_EQ(CloseArchiveWriter(w, true, Dir("out") + "ONE.HDA", 1), 0);
  const Volume v = ReadVolume(root / "out" / "ONE.HDA");
  ASSERT_EQ(v.files.size(), 2u);
  EXPECT_TRUE(v.files[0].second == a);
  EXPECT_TRUE(v.files[1].second == b);
  const Bytes volume = ReadBytes(root / "out" / "ONE.HDA");
  Bytes image;
  ASSERT_EQ(LzwDecompressAll(volume.data(), static_cast<int32_t>(volume.size()), image), 0);
  EXPECT_EQ(CodedWhole(image), volume);
}

// A file that gives fewer bytes than it was listed with stops the kept volume with its error:
// the files before it logged, the writer freed, nothing written.
TEST_F(ArchiveTest, KeptVolumeStopsAtAFileThatCannotBeReadWhole) {
  const fs::path shrinking = "/sys/kernel/mm/transparent_hugepage/enabled";
  struct stat st{};
  if (::stat(shrinking.c_str(), &st) != 0 || st.st_size != 4096) GTEST_SKIP() << "no " << shrinking;
  WriteBytes(root / "src" / "A.DBF", BlankRecords(2500000, 70, 1));
  fs::create_symlink(shrinking, root / "src" / "B.DBF");
  WriteBytes(root / "src" / "C.DBF", BlankRecords(1000, 70, 2));
  for (bool second : {false, true}) {
    SCOPED_TRACE(second);
    ClearErrorStack();
    ArchiveWriter w;
    ASSERT_EQ(InitArchiveWriter(w, 4000000, 6), 0);
    int32_t count = -1;
    ArchiveLog log;
    if (second) {
      // Added to a kept volume that holds files already: read into its image.
      fs::create_directories(root / "first");
      WriteBytes(root / "first" / "Z.TXT", Str("first call"));
      ASSERT_EQ(AddFolderToArchive(w, Dir("first") + "*.*", "", nullptr, count), 0);
    }
    EXPECT_EQ(AddFolderToArchive(w, Dir("src") + "*.*", "", &log, count), 2130103);
    EXPECT_EQ(ErrorSlot(ErrorCursor()).extra, Dir("src") + "B.DBF");
    EXPECT_EQ(count, 1);
    EXPECT_EQ(log, ArchiveLog{Dir("src") + "A.DBF"});
    EXPECT_EQ(w.data, nullptr);
    EXPECT_EQ(w.precode, nullptr);
    EXPECT_EQ(CloseArchiveWriter(w, true, Dir("out") + "ONE.HDA", 1), 0);
    EXPECT_TRUE(Volumes().empty());
  }
}

TEST_F(ArchiveTest, EmptyBaseFullDataOrDirectoryIsAnError) {
  WriteBytes(root / "src" / "a", Bytes(300, 'a'));
  WriteBytes(root / "src" / "b", Bytes(300, 'b'));
  struct Case {
    int32_t buffer, records, err;
  } cases[] = {{85 * 11 + 86 + 400, 10, 7040501}, {10000, 2, 7040201}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.err);
    ArchiveWriter w;
    ASSERT_EQ(InitArchiveWriter(w, c.buffer, c.records), 0);
    int32_t files = 0;
    EXPECT_EQ(AddFolderToArchive(w, Dir("src") + "*.*", "", nullptr, files), c.err);
    EXPECT_EQ(files, 1);
    EXPECT_EQ(w.data, nullptr);
    EXPECT_EQ(ErrorSlot(ErrorCursor()).extra, Dir("src") + "b");
  }
}

TEST_F(ArchiveTest, CloseArchiveWriterChecksTheShortName) {
  ArchiveWriter w;
  ASSERT_EQ(InitArchiveWriter(w, 10000, 4), 0);
  EXPECT_EQ(CloseArchiveWriter(w, true, Dir("out") + "LONGNAME9.HDA", 1), 2010601);
  EXPECT_EQ(ErrorSlot(1).passedOnId, 7050200);
  EXPECT_EQ(w.data, nullptr);
  EXPECT_TRUE(Volumes().empty());
  ASSERT_EQ(InitArchiveWriter(w, 10000, 4), 0);
  EXPECT_EQ(CloseArchiveWriter(w, false, Dir("out") + "A.HDA", 1), 0);
  EXPECT_TRUE(Volumes().empty());
}

TEST_F(ArchiveTest, InitRefusesADirectoryWithoutRoom) {
  struct Case {
    int32_t buffer, records, err;
  } cases[] = {{10000, 1, 7030301}, {10000, 0, 7030301}, {10000, 65536, 7030301},
               {85 * 5 - 1, 4, 7030301}, {85 * 5, 4, 0}, {10000, 65538, 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.records);
    ArchiveWriter w;
    EXPECT_EQ(InitArchiveWriter(w, c.buffer, c.records), c.err);
    if (c.err == 0) {
      EXPECT_EQ(w.maxRecords, c.records & 0xFFFF);
      EXPECT_EQ(w.nextDataOffset, 85 * (c.records & 0xFFFF) + 86);
      EXPECT_EQ(std::memcmp(w.data, "\x07LZW 1.1", 8), 0);
      EXPECT_EQ(w.data[81], c.records & 0xFF);
    } else {
      EXPECT_EQ(w.data, nullptr);
    }
    CloseArchiveWriter(w, false, "", 1);
  }
}

TEST_F(ArchiveTest, TablesFarBetterThan16To1RestoreFromAGrowingBuffer) {
  // Blank-padded table files pack far better than 16:1; a restore that sized its buffer as
  // 16 x the volume would fail on them.
  size_t total = 0;
  for (int i = 0; i < 3; ++i) {
    const Bytes t = BlankRecords(3000000, 500, i);
    WriteBytes(root / "src" / ("TABLE" + std::to_string(i) + ".DBF"), t);
    total += t.size();
  }
  ASSERT_EQ(Pack(16 << 20, 50), 0);
  ASSERT_EQ(Volumes(), std::vector<std::string>{"BACKUP1.HDA"});
  const auto packedSize = fs::file_size(root / "out" / "BACKUP1.HDA");
  EXPECT_GT(total, 16 * packedSize);
  ASSERT_EQ(ExtractArchive(Dir("out"), "BACKUP", Dir("restore"), nullptr, nullptr, -1), 0);
  for (int i = 0; i < 3; ++i) {
    const std::string n = "TABLE" + std::to_string(i) + ".DBF";
    EXPECT_EQ(ReadBytes(root / "restore" / n), ReadBytes(root / "src" / n)) << n;
  }
}

// A volume made by hand: records (name, size) and the data after the directory.
Bytes MakeImage(int32_t count, const std::vector<std::pair<std::string, int32_t>> &records, const Bytes &data,
                const std::string &signature = "LZW 1.1") {
  const size_t n = static_cast<size_t>(count & 0xFFFF);
  Bytes image(85 * (n + 1), 0);
  image[0] = static_cast<uint8_t>(signature.size());
  std::memcpy(image.data() + 1, signature.data(), signature.size());
  PutLE32(image.data() + 81, static_cast<uint32_t>(count));
  for (size_t k = 0; k < records.size(); ++k) {
    uint8_t *rec = image.data() + 85 * (k + 1);
    const std::string &name = records[k].first;
    rec[0] = static_cast<uint8_t>(name.size());
    std::memcpy(rec + 1, name.data(), std::min<size_t>(name.size(), 80));
    PutLE32(rec + 81, static_cast<uint32_t>(records[k].second));
  }
  image.insert(image.end(), data.begin(), data.end());
  return image;
}

Bytes Packed(const Bytes &image) {
  Bytes out(image.size() * 3 / 2 + 8);
  int32_t n = static_cast<int32_t>(out.size());
  EXPECT_EQ(LzwCompress(image.data(), out.data(), static_cast<int32_t>(image.size()), n), 0);
  out.resize(n);
  return out;
}

// The writer codes a volume piece by piece, the directory and then each file as it is read;
// the stream is the same as the whole image coded at once, wherever a piece ends (here in the
// middle of strings, next to dictionary restarts and width changes).
TEST_F(ArchiveTest, VolumeCodedInPiecesIsTheWholeImageCoded) {
  uint32_t x = 99;
  for (int i = 0; i < 400; ++i) {
    Bytes b;
    const size_t size = i % 7 == 0 ? 1 : 1 + (x = x * 1103515245u + 12345u) % 3000;
    for (size_t k = 0; k < size; ++k) {
      x = x * 1103515245u + 12345u;
      b.push_back(static_cast<uint8_t>(i % 3 == 0 ? ' ' + (x >> 16) % 4 : 'a' + (x >> 16) % 26));
    }
    WriteBytes(root / "src" / ("F" + std::to_string(i) + ".TXT"), b);
  }
  ASSERT_EQ(Pack(16 << 20, 500), 0);
  ASSERT_EQ(Volumes(), std::vector<std::string>{"BACKUP1.HDA"});
  const Bytes volume = ReadBytes(root / "out" / "BACKUP1.HDA");
  Bytes image;
  ASSERT_EQ(LzwDecompressAll(volume.data(), static_cast<int32_t>(volume.size()), image), 0);
  EXPECT_EQ(volume, CodedWhole(image));
}

TEST_F(ArchiveTest, BadVolumesAreRefusedAndWriteNothing) {
  const Bytes good = MakeImage(4, {{"GOOD.TXT", 5}}, Str("hello"));
  Bytes truncated = Packed(MakeImage(4, {{"GOOD.TXT", 5000}}, Bytes(5000, 'g')));
  truncated.resize(truncated.size() / 2);
  struct Case {
    const char *what;
    Bytes volume;
    int32_t err;
    std::string extra;
  } cases[] = {
      {"parent folder", Packed(MakeImage(4, {{"GOOD.TXT", 5}, {"..\\EVIL.TXT", 4}}, Str("helloevil"))), 7060801,
       "..\\EVIL.TXT"},
      {"slash", Packed(MakeImage(4, {{"../EVIL.TXT", 4}}, Str("evil"))), 7060801, "../EVIL.TXT"},
      {"dot dot", Packed(MakeImage(4, {{"..", 4}}, Str("evil"))), 7060801, ".."},
      {"drive", Packed(MakeImage(4, {{"C:EVIL.TXT", 4}}, Str("evil"))), 7060801, "C:EVIL.TXT"},
      {"sub folder", Packed(MakeImage(4, {{"SUB\\EVIL.TXT", 4}}, Str("evil"))), 7060801, "SUB\\EVIL.TXT"},
      {"name too long", Packed(MakeImage(4, {{std::string(90, 'N'), 4}}, Str("evil"))), 7060801,
       std::string(80, 'N')},
      {"size past data", Packed(MakeImage(4, {{"GOOD.TXT", 5}, {"MORE.TXT", 1000}}, Str("hello12345"))), 7060901, ""},
      {"negative size", Packed(MakeImage(4, {{"GOOD.TXT", -5}}, Str("hello"))), 7060901, ""},
      {"negative count", Packed(MakeImage(-65532, {{"GOOD.TXT", 5}}, Str("hello"))), 7060901, ""},
      {"directory cut", Packed(Bytes(good.begin(), good.begin() + 200)), 7060901, ""},
      {"header only", Packed(Bytes(good.begin(), good.begin() + 8)), 7060901, ""},
      {"truncated volume", truncated, 7060901, ""},
      {"other signature", Packed(MakeImage(4, {{"GOOD.TXT", 5}}, Str("hello"), "LZW 1.0")), 7060501, "LZW 1.0"},
      {"not compressed", Str("just some text file"), 7060501, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ClearErrorStack();
    fs::remove_all(root / "restore");
    fs::create_directories(root / "restore" / "target");
    WriteBytes(root / "out" / "BAD1.HDA", c.volume);
    EXPECT_EQ(ExtractArchive(Dir("out"), "BAD", Dir("restore") + "target", nullptr, nullptr, -1), c.err);
    EXPECT_EQ(ErrorSlot(1).id, c.err);
    if (!c.extra.empty()) {
      EXPECT_EQ(ErrorSlot(1).extra, c.extra);
    }
    // Nothing at all is written, inside or outside the target folder.
    EXPECT_EQ(std::distance(fs::recursive_directory_iterator(root / "restore"), fs::recursive_directory_iterator()),
              1);
  }
  if (!::testing::Test::HasFailure()) {
    ClearErrorStack();
    WriteBytes(root / "out" / "BAD1.HDA", Packed(good));
    EXPECT_EQ(ExtractArchive(Dir("out"), "BAD", Dir("restore") + "target", nullptr, nullptr, -1), 0);
    EXPECT_EQ(ReadBytes(root / "restore" / "target" / "GOOD.TXT"), Str("hello"));
  }
}

TEST_F(ArchiveTest, RestoreReplacesLinksAndNeverWritesThroughThem) {
  WriteBytes(root / "src" / "data.dbf", Str("records"));
  WriteBytes(root / "src" / "new.txt", Str("fresh"));
  ASSERT_EQ(Pack(10000, 4), 0);
  WriteBytes(root / "outside.txt", Str("keep"));
  fs::create_symlink(root / "outside.txt", root / "restore" / "data.dbf");
  fs::create_symlink(root / "nowhere.txt", root / "restore" / "new.txt");  // dangling
  ASSERT_EQ(ExtractArchive(Dir("out"), "BACKUP", Dir("restore"), nullptr, nullptr, -1), 0);
  for (const char *n : {"data.dbf", "new.txt"}) {
    SCOPED_TRACE(n);
    EXPECT_FALSE(fs::is_symlink(root / "restore" / n));
    EXPECT_TRUE(fs::is_regular_file(root / "restore" / n));
  }
  EXPECT_EQ(ReadBytes(root / "restore" / "data.dbf"), Str("records"));
  EXPECT_EQ(ReadBytes(root / "restore" / "new.txt"), Str("fresh"));
  EXPECT_EQ(ReadBytes(root / "outside.txt"), Str("keep"));
  EXPECT_FALSE(fs::exists(root / "nowhere.txt"));
  // No hidden files are left behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(root / "restore"), fs::directory_iterator()), 2);
}

TEST_F(ArchiveTest, LongRunsAndNoiseStreamThroughTheRestoreWindow) {
  // Zeros make the longest dictionary strings (the window must keep what they point to);
  // noise makes the image far larger than the window.
  Bytes noise(9 << 20);
  uint32_t x = 7;
  for (uint8_t &b : noise) b = static_cast<uint8_t>((x = x * 1664525u + 1013904223u) >> 24);
  WriteBytes(root / "src" / "NOISE.BIN", noise);
  WriteBytes(root / "src" / "ZERO.BIN", Bytes(40 << 20, 0));
  ASSERT_EQ(Pack(64 << 20, 4), 0);
  ASSERT_EQ(ExtractArchive(Dir("out"), "BACKUP", Dir("restore"), nullptr, nullptr, -1), 0);
  EXPECT_TRUE(ReadBytes(root / "restore" / "NOISE.BIN") == noise);
  EXPECT_TRUE(ReadBytes(root / "restore" / "ZERO.BIN") == Bytes(40 << 20, 0));
}

TEST_F(ArchiveTest, MissingVolumes) {
  // No first volume.
  EXPECT_EQ(ExtractArchive(Dir("out"), "BACKUP", Dir("restore"), nullptr, nullptr, -1), 7070101);
  EXPECT_EQ(ErrorSlot(1).extra, Dir("out") + "BACKUP1.HDA");
  ClearErrorStack();

  for (const char *n : {"a", "b", "c"}) WriteBytes(root / "src" / n, Str(n));
  ASSERT_EQ(Pack(10000, 2), 0);  // one file a volume
  ASSERT_EQ(Volumes().size(), 3u);

  // The second volume knows it is not the last: without the third the backup is incomplete,
  // and nothing at all is written.
  for (const char *gone : {"BACKUP3.HDA", "BACKUP2.HDA"}) {
    SCOPED_TRACE(gone);
    ClearErrorStack();
    fs::rename(root / "out" / gone, root / gone);
    EXPECT_EQ(ExtractArchive(Dir("out"), "BACKUP", Dir("restore"), nullptr, nullptr, -1), kLzwErrMissingVolume);
    EXPECT_EQ(ErrorSlot(1).extra, Dir("out") + gone);
    EXPECT_TRUE(fs::is_empty(root / "restore"));
    fs::rename(root / gone, root / "out" / gone);
  }
  // An empty volume counts as missing.
  ClearErrorStack();
  const Bytes second = ReadBytes(root / "out" / "BACKUP2.HDA");
  WriteBytes(root / "out" / "BACKUP2.HDA", {});
  EXPECT_EQ(ExtractArchive(Dir("out"), "BACKUP", Dir("restore"), nullptr, nullptr, -1), kLzwErrMissingVolume);
  WriteBytes(root / "out" / "BACKUP2.HDA", second);
  ClearErrorStack();
  ASSERT_EQ(ExtractArchive(Dir("out"), "BACKUP", Dir("restore"), nullptr, nullptr, -1), 0);
  EXPECT_EQ(Entries(root / "restore"), (std::vector<std::string>{"a", "b", "c"}));
}

// Volumes of an older writer carry no set fields: their series ends where a volume is missing.
TEST_F(ArchiveTest, AnOlderSeriesEndsAtTheFirstMissingVolume) {
  for (int v = 1; v <= 3; ++v) {
    const std::string name = "F" + std::to_string(v);
    WriteBytes(root / "out" / ("OLD" + std::to_string(v) + ".HDA"),
               Packed(MakeImage(4, {{name, 2}}, Str("v" + std::to_string(v)))));
  }
  ASSERT_EQ(ExtractArchive(Dir("out"), "OLD", Dir("restore"), nullptr, nullptr, -1), 0);
  EXPECT_EQ(Entries(root / "restore"), (std::vector<std::string>{"F1", "F2", "F3"}));
  // The last one missing cannot be told from the end of the series.
  fs::remove_all(root / "restore");
  fs::create_directories(root / "restore");
  fs::rename(root / "out" / "OLD3.HDA", root / "OLD3.HDA");
  EXPECT_EQ(ExtractArchive(Dir("out"), "OLD", Dir("restore"), nullptr, nullptr, -1), 0);
  EXPECT_EQ(Entries(root / "restore"), (std::vector<std::string>{"F1", "F2"}));
  // One missing before a later one is an error, found before anything is written.
  fs::remove_all(root / "restore");
  fs::create_directories(root / "restore");
  fs::rename(root / "OLD3.HDA", root / "out" / "OLD3.HDA");
  fs::rename(root / "out" / "OLD2.HDA", root / "OLD2.HDA");
  EXPECT_EQ(ExtractArchive(Dir("out"), "OLD", Dir("restore"), nullptr, nullptr, -1), kLzwErrMissingVolume);
  EXPECT_EQ(ErrorSlot(1).extra, Dir("out") + "OLD2.HDA");
  EXPECT_TRUE(fs::is_empty(root / "restore"));
}

// A volume of another backup, or one in another place, ends the restore before anything is
// written: never a mix of two backups.
TEST_F(ArchiveTest, ForeignVolumesAreRefusedBeforeAnythingIsWritten) {
  for (const char *n : {"a", "b", "c"}) WriteBytes(root / "src" / n, Str(n));
  ASSERT_EQ(Pack(10000, 2, "*.*", nullptr, nullptr, "OTHER"), 0);
  ASSERT_EQ(Pack(10000, 2), 0);
  const fs::path out = root / "out";
  const Bytes v2 = ReadBytes(out / "BACKUP2.HDA"), v3 = ReadBytes(out / "BACKUP3.HDA");
  const Bytes older = Packed(MakeImage(4, {{"b", 1}}, Str("b")));
  struct Case {
    const char *what;
    fs::path into;
    Bytes bytes;
    std::string volume;
  } cases[] = {
      {"volume of another backup", out / "BACKUP2.HDA", ReadBytes(out / "OTHER2.HDA"), "BACKUP2.HDA"},
      {"third volume as the second", out / "BACKUP2.HDA", v3, "BACKUP2.HDA"},
      {"second volume as the third", out / "BACKUP3.HDA", v2, "BACKUP3.HDA"},
      {"volume of an older writer", out / "BACKUP2.HDA", older, "BACKUP2.HDA"},
      {"a later volume as the first", out / "BACKUP1.HDA", v2, "BACKUP1.HDA"},
  };
  const Bytes v1 = ReadBytes(out / "BACKUP1.HDA");
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ClearErrorStack();
    const Bytes kept = ReadBytes(c.into);
    WriteBytes(c.into, c.bytes);
    EXPECT_EQ(ExtractArchive(Dir("out"), "BACKUP", Dir("restore"), nullptr, nullptr, -1), kLzwErrForeignVolume);
    EXPECT_EQ(ErrorSlot(1).extra, Dir("out") + c.volume);
    EXPECT_TRUE(fs::is_empty(root / "restore"));
    WriteBytes(c.into, kept);
  }
  // A volume with set fields in a series of an older writer.
  ClearErrorStack();
  WriteBytes(out / "OLD1.HDA", Packed(MakeImage(4, {{"a", 1}}, Str("a"))));
  WriteBytes(out / "OLD2.HDA", v2);
  EXPECT_EQ(ExtractArchive(Dir("out"), "OLD", Dir("restore"), nullptr, nullptr, -1), kLzwErrForeignVolume);
  EXPECT_TRUE(fs::is_empty(root / "restore"));
  ClearErrorStack();
  ASSERT_EQ(ExtractArchive(Dir("out"), "BACKUP", Dir("restore"), nullptr, nullptr, -1), 0);
  EXPECT_EQ(Entries(root / "restore"), (std::vector<std::string>{"a", "b", "c"}));
}

// A backup under the name of an older one replaces the older set whole: its later volumes go,
// those of another backup whose names look alike stay, and a failed backup changes nothing.
TEST_F(ArchiveTest, ANewBackupReplacesTheOldSetWhole) {
  const fs::path out = root / "out";
  auto files = [&](const std::map<std::string, std::string> &m) {
    fs::remove_all(root / "src");
    fs::create_directories(root / "src");
    for (const auto &[n, t] : m) WriteBytes(root / "src" / n, Str(t));
  };
  auto restored = [&](const std::string &base) {
    fs::remove_all(root / "restore");
    fs::create_directories(root / "restore");
    ClearErrorStack();
    std::map<std::string, std::string> m;
    EXPECT_EQ(ExtractArchive(Dir("out"), base, Dir("restore"), nullptr, nullptr, -1), 0) << base;
    for (const std::string &n : Entries(root / "restore")) {
      const Bytes b = ReadBytes(root / "restore" / n);
      m[n] = std::string(b.begin(), b.end());
    }
    return m;
  };
  // "BACKUP1" makes BACKUP11.HDA and BACKUP12.HDA, which look like volumes 11 and 12 of "BACKUP".
  files({{"x", "x1"}, {"y", "y1"}});
  ASSERT_EQ(Pack(10000, 2, "*.*", nullptr, nullptr, "BACKUP1"), 0);
  const std::map<std::string, std::string> old = {{"a", "1"}, {"b", "2"}, {"c", "3"}, {"d", "4"}, {"e", "5"}};
  files(old);
  ASSERT_EQ(Pack(10000, 2), 0);  // five volumes
  EXPECT_EQ(Volumes(), (std::vector<std::string>{"BACKUP1.HDA", "BACKUP11.HDA", "BACKUP12.HDA", "BACKUP2.HDA",
                                                 "BACKUP3.HDA", "BACKUP4.HDA", "BACKUP5.HDA"}));
  // A backup that fails leaves every volume as it was.
  std::map<std::string, Bytes> before;
  for (const std::string &v : Volumes()) before[v] = ReadBytes(out / v);
  files({{"a", "new"}, {"big", std::string(20000, 'x')}});
  EXPECT_EQ(Pack(10000, 10), 7040601);
  for (const auto &[v, b] : before) EXPECT_TRUE(ReadBytes(out / v) == b) << v;
  EXPECT_EQ(Entries(out).size(), before.size());  // nothing hidden left
  EXPECT_EQ(restored("BACKUP"), old);
  // One volume now: BACKUP2..5 go, BACKUP11 and BACKUP12 stay.
  const std::map<std::string, std::string> fresh = {{"a", "new"}, {"f", "6"}};
  files(fresh);
  ASSERT_EQ(Pack(10000, 10), 0);
  EXPECT_EQ(Volumes(), (std::vector<std::string>{"BACKUP1.HDA", "BACKUP11.HDA", "BACKUP12.HDA"}));
  EXPECT_EQ(restored("BACKUP"), fresh);
  EXPECT_EQ(restored("BACKUP1"), (std::map<std::string, std::string>{{"x", "x1"}, {"y", "y1"}}));
  // The volumes of an older writer go the same way.
  for (int v = 1; v <= 3; ++v)
    WriteBytes(out / ("OLD" + std::to_string(v) + ".HDA"), Packed(MakeImage(4, {{"o", 1}}, Str(std::to_string(v)))));
  ASSERT_EQ(Pack(10000, 10, "*.*", nullptr, nullptr, "OLD"), 0);
  EXPECT_TRUE(fs::exists(out / "OLD1.HDA"));
  EXPECT_FALSE(fs::exists(out / "OLD2.HDA") || fs::exists(out / "OLD3.HDA"));
  EXPECT_EQ(restored("OLD"), fresh);
}

// Names come back as they were backed up, with their case; a name that a volume cannot give
// back so is refused, named, before anything is written.
TEST_F(ArchiveTest, NamesKeepTheirCaseAndNamesThatCannotComeBackAreRefused) {
  const std::string a90 = std::string(90, 'A') + ".TXT", a80 = std::string(80, 'A') + "B.TXT";
  struct Case {
    const char *what;
    std::vector<std::string> files;  // names on disk (UTF-8 or any bytes)
    int32_t err;
    std::string named;
  } cases[] = {
      {"differ only in case", {"notes.txt", "NOTES.TXT"}, kLzwErrNamesDifferInCase, "NOTES.TXT / notes.txt"},
      {"longer than 80 characters", {a90, a80}, kLzwErrNameTooLong, a90},
      {"80 characters and more", {a80}, kLzwErrNameTooLong, a80},
      {"not in Windows-1252", {"\xE6\x97\xA5\xE6\x9C\xAC.txt"}, kLzwErrNameNotStorable, "[U+65E5][U+672C].txt"},
      {"no UTF-8", {"BAD\xFF.TXT"}, kLzwErrNameNotStorable, "BAD[FF].TXT"},
      {"drive character", {"a:b.txt"}, kLzwErrNameNotStorable, "a:b.txt"},
      {"folder character", {"a\\b.txt"}, kLzwErrNameNotStorable, "a\\b.txt"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ClearErrorStack();
    fs::remove_all(root / "src");
    fs::create_directories(root / "src");
    WriteBytes(root / "src" / "fine.txt", Str("fine"));
    for (const std::string &n : c.files) WriteBytes(root / "src" / n, Str(n));
    EXPECT_EQ(Pack(100000, 10), c.err);
    EXPECT_EQ(ErrorSlot(1).id, c.err);
    EXPECT_EQ(ErrorSlot(1).extra, c.named);
    EXPECT_TRUE(fs::is_empty(root / "out"));
  }
  // Accents, case and an 80-character name come back byte for byte.
  fs::remove_all(root / "src");
  fs::create_directories(root / "src");
  const std::vector<std::string> names = {"Fundst\xC3\xA4tte B\xC3\xA4rental.jpg", "notes.txt", "Notes2.TXT",
                                          std::string(76, 'A') + ".TXT"};
  for (const std::string &n : names) WriteBytes(root / "src" / n, Str(n));
  ClearErrorStack();
  ASSERT_EQ(Pack(100000, 10), 0);
  const Volume v = ReadVolume(root / "out" / "BACKUP1.HDA");
  std::vector<std::string> stored;
  for (const auto &f : v.files) stored.push_back(f.first);
  EXPECT_NE(std::find(stored.begin(), stored.end(), "Fundst\xE4tte B\xE4rental.jpg"), stored.end());
  ASSERT_EQ(ExtractArchive(Dir("out"), "BACKUP", Dir("restore"), nullptr, nullptr, -1), 0);
  std::vector<std::string> sorted = names;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(Entries(root / "restore"), sorted);
  for (const std::string &n : names) EXPECT_EQ(ReadBytes(root / "restore" / n), Str(n)) << n;
}

// The backup of a base packs "*.*" of the current folder: a listed name is a name inside that
// folder, never read again as a path ("a:b.txt" is no drive, whatever lies in the root). Every
// plain file is stored and restored equal, or the backup stops, naming it, before it writes.
TEST_F(ArchiveTest, NamesListedInTheCurrentFolderAreTakenAsNames) {
  const std::string inRoot = "vx_lzw_root_" + std::to_string(::getpid()) + ".txt";
  const bool rootWritable = ::access("/", W_OK) == 0;
  if (rootWritable) WriteBytes(fs::path("/") / inRoot, Str("not of the base"));
  const fs::path before = fs::current_path();
  fs::current_path(root / "src");
  struct Case {
    const char *what;
    std::vector<std::string> files;  // besides fine.txt
    int32_t err;                     // 0: all restored equal
    std::string named;
  } cases[] = {
      {"drive-shaped name", {"a:b.txt"}, kLzwErrNameNotStorable, "a:b.txt"},
      {"drive-shaped name of a file in the root", {"a:" + inRoot}, kLzwErrNameNotStorable, "a:" + inRoot},
      {"drive letter and a name", {"C:notes.txt"}, kLzwErrNameNotStorable, "C:notes.txt"},
      {"colon later", {"ab:c.txt"}, kLzwErrNameNotStorable, "ab:c.txt"},
      {"time in the name", {"12:30 find.jpg"}, kLzwErrNameNotStorable, "12:30 find.jpg"},
      {"dash, blanks, accents, 80 characters",
       {"-notes.txt", " lead.txt", "trail ", "NAME WITH SPACE.TXT", "Fundst\xC3\xA4tte B\xC3\xA4rental.jpg",
        std::string(76, 'A') + ".TXT"},
       0, ""},
      {"81 characters", {std::string(77, 'A') + ".TXT"}, kLzwErrNameTooLong, std::string(77, 'A') + ".TXT"},
      {"case pair with accents", {"\xC3\xA4.txt", "\xC3\x84.txt"}, kLzwErrNamesDifferInCase, "\xC4.txt / \xE4.txt"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ClearErrorStack();
    for (const char *d : {"src", "out", "restore"}) {
      fs::remove_all(root / d);
      fs::create_directories(root / d);
    }
    fs::current_path(root / "src");
    WriteBytes(root / "src" / "fine.txt", Str("fine"));
    for (const std::string &n : c.files) WriteBytes(root / "src" / n, Str("bytes of " + n));
    ArchiveWriter w;
    ASSERT_EQ(InitArchiveWriter(w, 100000, 20), 0);
    int32_t count = -1;
    ASSERT_EQ(AddFolderToArchive(w, "*.*", Dir("out") + "BACKUP.ZIP", nullptr, count), c.err) << TopError();
    if (c.err != 0) {
      EXPECT_EQ(ErrorSlot(1).extra, c.named);
      EXPECT_TRUE(fs::is_empty(root / "out"));
      continue;
    }
    EXPECT_EQ(count, static_cast<int32_t>(c.files.size() + 1));
    ASSERT_EQ(ExtractArchive(Dir("out"), "BACKUP", Dir("restore"), nullptr, nullptr, -1), 0) << TopError();
    std::string out;
    EXPECT_EQ(RunProgram({"/usr/bin/diff", "-r", (root / "src").string(), (root / "restore").string()}, out), 0)
        << out;
  }
  fs::current_path(before);
  if (rootWritable) fs::remove(fs::path("/") / inRoot);
}

// A link is backed up as the bytes of its file; a file the user may not read stops the backup
// before anything is written.
TEST_F(ArchiveTest, LinksGiveTheirFilesAndUnreadableFilesStopTheBackup) {
  WriteBytes(root / "target.bin", Str("linked bytes"));
  fs::create_symlink(root / "target.bin", root / "src" / "link.txt");
  fs::create_symlink(root / "nowhere.bin", root / "src" / "dead.txt");  // no bytes to take
  ASSERT_EQ(Pack(10000, 10), 0) << TopError();
  ASSERT_EQ(ExtractArchive(Dir("out"), "BACKUP", Dir("restore"), nullptr, nullptr, -1), 0);
  EXPECT_EQ(Entries(root / "restore"), std::vector<std::string>{"link.txt"});
  EXPECT_EQ(ReadBytes(root / "restore" / "link.txt"), Str("linked bytes"));
  fs::remove_all(root / "out");
  fs::create_directories(root / "out");
  WriteBytes(root / "src" / "secret.txt", Str("secret"));
  fs::permissions(root / "src" / "secret.txt", fs::perms::none);
  auto refused = [&] {
    ClearErrorStack();
    return Pack(10000, 10) == 7040403 && ErrorSlot(1).extra == Dir("src") + "secret.txt" && fs::is_empty(root / "out");
  };
  if (::geteuid() != 0) {
    EXPECT_TRUE(refused()) << TopError();
    return;
  }
  // Root reads every file: the backup runs as a user without rights in a child process.
  for (const fs::path &p : {root, root / "src", root / "out"}) fs::permissions(p, fs::perms::all);
  const pid_t child = ::fork();
  if (child == 0) {
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) _exit(2);
    _exit(refused() ? 0 : 1);
  }
  int status = -1;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

TEST_F(ArchiveTest, LogLinesNameVolumesAndFiles) {
  ASSERT_EQ(LoadMessageFile(VX_SOURCE_DIR "/data/VENDRIX2.MSG", kMessagesReset, 'E'), 0);
  WriteBytes(root / "src" / "data.dbf", Str("records"));
  ArchiveLog log;
  ASSERT_EQ(Pack(10000, 4, "*.*", &log), 0);
  EXPECT_EQ(log, (ArchiveLog{Dir("src") + "data.dbf", "File " + Dir("out") + "BACKUP1.HDA OK"}));
  log.clear();
  ASSERT_EQ(ExtractArchive(Dir("out"), "BACKUP", Dir("restore"), &log, nullptr, -1), 0);
  // The volume knows it is the last: no second one is looked for.
  EXPECT_EQ(log, (ArchiveLog{"File " + Dir("out") + "BACKUP1.HDA", "data.dbf"}));
  ClearMessageTable();
}

TEST_F(ArchiveTest, RestoreWithoutTrailingSeparatorsAndExtension) {
  WriteBytes(root / "src" / "data.dbf", Str("records"));
  ASSERT_EQ(Pack(10000, 4), 0);
  ASSERT_EQ(ExtractArchive((root / "out").string(), "BACKUP.ZIP", (root / "restore").string(), nullptr, nullptr, -1),
            0);
  EXPECT_EQ(ReadBytes(root / "restore" / "data.dbf"), Str("records"));
}

// A process number that no process has any more, and one of a process that still runs.
struct Pids {
  pid_t dead = 0, live = 0;
  Pids() {
    dead = ::fork();
    if (dead == 0) _exit(0);
    ::waitpid(dead, nullptr, 0);
    live = ::fork();
    if (live == 0) {
      ::pause();
      _exit(0);
    }
  }
  ~Pids() {
    ::kill(live, SIGKILL);
    ::waitpid(live, nullptr, 0);
  }
};

TEST_F(ArchiveTest, HiddenFilesOfDeadRestoresAndPacksAreRemovedByTheNext) {
  const Pids pids;
  const std::string dead = std::to_string(pids.dead), live = std::to_string(pids.live);
  WriteBytes(root / "src" / "data.dbf", Str("records"));
  struct Case {
    const char *folder;
    std::string name;
    bool removed;
  } cases[] = {
      {"restore", ".~restore." + dead + ".3.tmp", true},
      {"restore", ".~restore." + live + ".3.tmp", false},  // a restore still running
      {"restore", ".~restore." + dead + ".x.tmp", false},
      {"restore", ".~restore.x." + dead + ".tmp", false},
      {"restore", ".~OTHER.TXT." + dead + ".1.tmp", false},  // some other program's file
      {"restore", ".~BACKUP1.HDA." + dead + ".1.tmp", false},
      {"out", ".~BACKUP1.HDA." + dead + ".0.tmp", true},
      {"out", ".~backup12.hda." + dead + ".7.tmp", true},
      {"out", ".~BACKUP1.HDA." + live + ".0.tmp", false},  // a pack still running
      {"out", ".~BACKUPX1.HDA." + dead + ".0.tmp", false},
      {"out", ".~OTHER1.HDA." + dead + ".0.tmp", false},
      {"out", ".~BACKUP.HDA." + dead + ".0.tmp", false},
      {"out", ".~restore." + dead + ".1.tmp", false},
  };
  for (const Case &c : cases) WriteBytes(root / c.folder / c.name, Str("left"));
  fs::create_directories(root / "restore" / (".~restore." + dead + ".4.tmp"));  // a folder is never ours
  ASSERT_EQ(Pack(10000, 4), 0);
  ASSERT_EQ(ExtractArchive(Dir("out"), "BACKUP", Dir("restore"), nullptr, nullptr, -1), 0);
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.folder) + "/" + c.name);
    EXPECT_EQ(fs::exists(root / c.folder / c.name), !c.removed);
  }
  EXPECT_TRUE(fs::is_directory(root / "restore" / (".~restore." + dead + ".4.tmp")));
  EXPECT_EQ(ReadBytes(root / "restore" / "data.dbf"), Str("records"));
}

// Restores and packs killed at random moments: every file of the user's (and every volume) is
// then the old one or the new one, whole; the next run finishes and removes what the killed one
// left hidden.
// Sets how many threads code the volumes, and puts the setting back.
struct CoderThreads {
  int32_t saved = ArchiveCoderThreads;
  explicit CoderThreads(int32_t n) { ArchiveCoderThreads = n; }
  ~CoderThreads() { ArchiveCoderThreads = saved; }
};

// Volumes coded side by side are the bytes one coder makes of each whole image, whatever the
// number of threads, and restore: for files over several volumes, an empty file, a file that
// fills a volume exactly and many small files.
TEST_F(ArchiveTest, VolumesCodedSideBySideAreTheBytesOfOneCoder) {
  constexpr int32_t kBuffer = 300000, kRecords = 8;
  constexpr size_t kRoom = kBuffer - (85 * kRecords + 86);  // a file of this size fills a volume
  struct Case {
    const char *what;
    std::vector<std::pair<std::string, size_t>> files;  // name, size
    size_t volumes;
  };
  std::vector<Case> cases = {
      {"several volumes", {{"A.DBF", 250000}, {"B.TXT", 120000}, {"C.DBF", 200000}, {"D.TXT", 290000},
                           {"E.DBF", 60000}, {"F.TXT", 180000}}, 5},
      {"an empty file", {{"EMPTY.DBF", 0}, {"X.TXT", 1000}}, 1},
      {"only an empty file", {{"EMPTY.DBF", 0}}, 1},
      {"a file of exactly one volume", {{"A.DBF", 10}, {"FULL.DBF", kRoom}, {"Z.TXT", 10}}, 3},
      {"many small files", {}, 0},
  };
  for (int i = 0; i < 100; ++i) cases.back().files.push_back({"S" + std::to_string(1000 + i) + ".DBF", 37u * i});
  cases.back().volumes = 15;  // 7 files a volume
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(root / "src");
    fs::create_directories(root / "src");
    std::map<std::string, Bytes> source;
    int seed = 0;
    for (const auto &[name, size] : c.files) {
      Bytes b = BlankRecords(size, 60 + seed % 40, seed);
      for (size_t k = 0; k < b.size(); k += 53) b[k] = static_cast<uint8_t>('a' + (k / 53 + seed) % 26);
      ++seed;
      WriteBytes(root / "src" / name, b);
      source[name] = b;
    }
    std::vector<std::vector<Bytes>> images;  // per thread count, each volume's image without its set id
    for (int32_t threads : {1, 4}) {
      SCOPED_TRACE(threads);
      CoderThreads use(threads);
      fs::remove_all(root / "out");
      fs::create_directories(root / "out");
      ArchiveLog log;
      int32_t files = 0;
      ASSERT_EQ(Pack(kBuffer, kRecords, "*.*", &log, &files), 0) << TopError();
      EXPECT_EQ(files, static_cast<int32_t>(c.files.size()));
      // The files logged in their order, then each volume.
      ASSERT_EQ(log.size(), c.files.size() + c.volumes);
      for (size_t k = 0; k < c.files.size(); ++k) EXPECT_EQ(log[k], Dir("src") + c.files[k].first);
      ASSERT_EQ(Volumes().size(), c.volumes);
      std::vector<Bytes> mine;
      for (size_t v = 1; v <= c.volumes; ++v) {
        const Bytes volume = ReadBytes(root / "out" / ("BACKUP" + std::to_string(v) + ".HDA"));
        Bytes image;
        ASSERT_EQ(LzwDecompressAll(volume.data(), static_cast<int32_t>(volume.size()), image), 0);
        EXPECT_TRUE(volume == CodedWhole(image)) << "volume " << v;
        std::fill(image.begin() + 12, image.begin() + 28, 0);  // the set id differs from backup to backup
        mine.push_back(image);
      }
      images.push_back(mine);
      fs::remove_all(root / "restore");
      fs::create_directories(root / "restore");
      ASSERT_EQ(ExtractArchive(Dir("out"), "BACKUP", Dir("restore"), nullptr, nullptr, -1), 0) << TopError();
      std::map<std::string, Bytes> back;
      for (const std::string &n : Entries(root / "restore")) back[n] = ReadBytes(root / "restore" / n);
      EXPECT_TRUE(back == source);
    }
    EXPECT_TRUE(images[0] == images[1]);
  }
}

// A file that cannot be read whole while later volumes are being coded: the backup stops with
// its error, the files before it logged in their order, the old backup left whole and nothing
// hidden left behind.
TEST_F(ArchiveTest, AFailedVolumeAmongOthersLeavesTheOldBackupAndNothingHidden) {
  // A system file that says 4096 bytes and gives fewer.
  const fs::path shrinking = "/sys/kernel/mm/transparent_hugepage/enabled";
  struct stat st{};
  if (::stat(shrinking.c_str(), &st) != 0 || st.st_size != 4096) GTEST_SKIP() << "no " << shrinking;
  CoderThreads use(4);
  for (int i = 0; i < 4; ++i) WriteBytes(root / "src" / ("OLD" + std::to_string(i) + ".DBF"), BlankRecords(5000, 70, i));
  ASSERT_EQ(Pack(10000, 4), 0);
  std::map<std::string, Bytes> before;
  for (const std::string &v : Volumes()) before[v] = ReadBytes(root / "out" / v);
  ASSERT_EQ(before.size(), 4u);  // one file a volume
  fs::remove_all(root / "src");
  fs::create_directories(root / "src");
  std::vector<std::string> names;
  for (int i = 0; i < 24; ++i) {
    const std::string name = "F" + std::to_string(100 + i) + ".DBF";
    names.push_back(name);
    if (i == 9) {
      fs::create_symlink(shrinking, root / "src" / name);  // in the fourth volume of three files each
    } else {
      WriteBytes(root / "src" / name, BlankRecords(3000, 70, i));
    }
  }
  ArchiveLog log;
  int32_t files = -1;
  EXPECT_EQ(Pack(10000, 4, "*.*", &log, &files), 2130103);
  EXPECT_EQ(ErrorSlot(ErrorCursor()).extra, Dir("src") + names[9]);
  EXPECT_EQ(files, 9);
  ASSERT_EQ(log.size(), 9u);
  for (size_t k = 0; k < log.size(); ++k) EXPECT_EQ(log[k], Dir("src") + names[k]);
  EXPECT_EQ(Entries(root / "out").size(), before.size());
  for (const auto &[v, b] : before) EXPECT_TRUE(ReadBytes(root / "out" / v) == b) << v;
}

// The code of a large file is synced on another thread while it is written; when such a sync
// fails (a failing disk), the file's own last sync may no longer report it. Backup, kept volume
// and restore must each fail on it with the write error and leave what stood there before.
TEST_F(ArchiveTest, ASyncFailingWhileTheCodeIsWrittenFailsTheJobAndKeepsTheOldFiles) {
  std::mt19937 rng(5);
  Bytes big(12 << 20);  // its code and its restored bytes are written in several parts
  for (uint8_t &b : big) b = static_cast<uint8_t>(rng());
  const Bytes old = Str("the old bytes");
  // Runs the job with every sync made while writing failing, until one such sync came.
  auto withFailingSyncs = [](const std::function<int32_t()> &job) {
    int32_t r = 0;
    int64_t failed = 0;
    for (int attempt = 0; attempt < 5 && failed == 0; ++attempt) {
      OsFailSyncsAhead(EIO);
      r = job();
      failed = OsSyncsAheadFailed();
      OsFailSyncsAhead(0);
    }
    EXPECT_GT(failed, 0) << "no sync came while the code was written";
    return r;
  };
  struct Row {
    const char *name;
    std::function<void()> before;  // what stands there first
    std::function<int32_t()> job;
    fs::path kept;                 // the file that must keep its bytes
  };
  const Row rows[] = {
      {"backup",
       [&] {
         WriteBytes(root / "src" / "OLD.DBF", old);
         ASSERT_EQ(Pack(32 << 20, 8), 0) << TopError();
         fs::remove(root / "src" / "OLD.DBF");
         WriteBytes(root / "src" / "BIG.DBF", big);
       },
       [&] { return Pack(32 << 20, 8); }, root / "out" / "BACKUP1.HDA"},
      {"kept volume",
       [&] {
         WriteBytes(root / "out" / "ONE.HDA", old);
         WriteBytes(root / "src" / "BIG.DBF", big);
       },
       [&] {
         ArchiveWriter w;
         int32_t count = 0;
         if (int32_t r = InitArchiveWriter(w, 32 << 20, 4)) return r;
         if (int32_t r = AddFolderToArchive(w, Dir("src") + "*.*", "", nullptr, count)) return r;
         return CloseArchiveWriter(w, true, Dir("out") + "ONE.HDA", 1);
       },
       root / "out" / "ONE.HDA"},
      {"restore",
       [&] {
         WriteBytes(root / "src" / "BIG.DBF", big);
         ASSERT_EQ(Pack(32 << 20, 8), 0) << TopError();
         WriteBytes(root / "restore" / "BIG.DBF", old);
       },
       [&] { return ExtractArchive(Dir("out"), "BACKUP", Dir("restore"), nullptr, nullptr, -1); },
       root / "restore" / "BIG.DBF"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    for (const char *sub : {"src", "out", "restore"}) {
      fs::remove_all(root / sub);
      fs::create_directories(root / sub);
    }
    row.before();
    const Bytes before = ReadBytes(row.kept);
    const std::vector<std::string> out = Entries(root / "out"), restore = Entries(root / "restore");
    EXPECT_EQ(withFailingSyncs(row.job), 2130203) << TopError();
    EXPECT_TRUE(ReadBytes(row.kept) == before);
    EXPECT_EQ(Entries(root / "out"), out);  // nothing hidden left
    EXPECT_EQ(Entries(root / "restore"), restore);
    // The same job with the syncs going through.
    EXPECT_EQ(row.job(), 0) << TopError();
    const bool restored = std::string(row.name) == "restore";
    EXPECT_TRUE((restored ? ReadBytes(row.kept) : ReadVolume(row.kept).files.at(0).second) == big);
  }
}

struct ArchiveKillTest : ArchiveTest {
  std::map<std::string, Bytes> old_, new_;  // file name -> bytes

  void SetUp() override {
    ArchiveTest::SetUp();
    std::mt19937 rng(21);
    for (int i = 0; i < 6; ++i) {
      const std::string name = "FILE" + std::to_string(i) + (i % 2 ? ".DBF" : ".TXT");
      Bytes b = BlankRecords(200000 + 100000 * static_cast<size_t>(i), 120, i);
      for (size_t k = 0; k < b.size(); k += 97) b[k] = static_cast<uint8_t>(rng());
      new_[name] = b;
      old_[name] = Bytes(1000 + static_cast<size_t>(i), static_cast<uint8_t>('a' + i));
    }
  }
  void Write(const fs::path &dir, const std::map<std::string, Bytes> &files) {
    for (const auto &[n, b] : files) WriteBytes(dir / n, b);
  }
  void Clear(const fs::path &dir) {
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  // Packs the new files into out/ (volumes of about 1 MB) and returns the volumes' bytes.
  std::map<std::string, Bytes> PackNew() {
    Clear(root / "src");
    Write(root / "src", new_);
    EXPECT_EQ(Pack(1 << 20, 8), 0);
    std::map<std::string, Bytes> vols;
    for (const std::string &v : Volumes()) vols[v] = ReadBytes(root / "out" / v);
    return vols;
  }
  // The hidden files in dir: only those the killed child made.
  void OnlyChildLeftovers(const fs::path &dir, const std::vector<std::string> &visible) {
    for (const std::string &n : Entries(dir)) {
      if (std::find(visible.begin(), visible.end(), n) != visible.end()) continue;
      EXPECT_EQ(n.rfind(".~", 0), 0u) << n;
    }
  }
};

TEST_F(ArchiveKillTest, KilledRestoreLeavesEachFileOldOrNewAndTheNextFinishes) {
  const auto vols = PackNew();
  ASSERT_GE(vols.size(), 2u);
  std::vector<std::string> names{"MINE.TXT"};
  for (const auto &f : new_) names.push_back(f.first);
  const int killed = vxkill::KillAtRandom(
      [&] {
        Clear(root / "restore");
        Write(root / "restore", old_);
        WriteBytes(root / "restore" / "MINE.TXT", Str("not in the archive"));
      },
      [&] { ExtractArchive(Dir("out"), "BACKUP", Dir("restore"), nullptr, nullptr, -1); },
      [&] {
        for (const auto &[n, b] : new_) {
          SCOPED_TRACE(n);
          const Bytes now = ReadBytes(root / "restore" / n);
          EXPECT_TRUE(now == b || now == old_[n]) << now.size() << " bytes";
        }
        EXPECT_EQ(ReadBytes(root / "restore" / "MINE.TXT"), Str("not in the archive"));
        OnlyChildLeftovers(root / "restore", names);
        ClearErrorStack();
        ASSERT_EQ(ExtractArchive(Dir("out"), "BACKUP", Dir("restore"), nullptr, nullptr, -1), 0);
        for (const auto &[n, b] : new_) EXPECT_TRUE(ReadBytes(root / "restore" / n) == b) << n;
        std::vector<std::string> want = names;
        std::sort(want.begin(), want.end());
        EXPECT_EQ(Entries(root / "restore"), want);
      },
      2020);
  EXPECT_GE(killed, 4);
}

// A pack killed at each of its file changes in turn: the volumes under the name are the old
// backup or the new one, whole, and a restore gives back the one or the other, never a mix; the
// next pack finishes and leaves nothing hidden.
TEST_F(ArchiveKillTest, KilledPackLeavesTheOldOrTheNewBackupAtEveryFileChange) {
  // The older backup of other files, one file a volume.
  Clear(root / "src");
  Write(root / "src", old_);
  ASSERT_EQ(Pack(4000, 2), 0);
  std::map<std::string, Bytes> olds;
  for (const std::string &v : Volumes()) olds[v] = ReadBytes(root / "out" / v);
  ASSERT_EQ(olds.size(), old_.size());
  Clear(root / "src");
  Write(root / "src", new_);
  auto restored = [&] {
    Clear(root / "restore");
    std::map<std::string, Bytes> m;
    ClearErrorStack();
    EXPECT_EQ(ExtractArchive(Dir("out"), "BACKUP", Dir("restore"), nullptr, nullptr, -1), 0) << TopError();
    for (const std::string &n : Entries(root / "restore")) m[n] = ReadBytes(root / "restore" / n);
    return m;
  };
  std::set<std::string> seen;
  const int points = vxkill::KillAtEachFileChange(
      [&] {
        Clear(root / "out");
        for (const auto &[n, b] : olds) WriteBytes(root / "out" / n, b);
      },
      [&] {
        ArchiveWriter w;
        int32_t files = 0;
        if (InitArchiveWriter(w, 1 << 20, 8) == 0)
          AddFolderToArchive(w, Dir("src") + "*.*", Dir("out") + "BACKUP", nullptr, files);
      },
      [&](int point) {
        SCOPED_TRACE(point);
        const auto now = restored();
        const bool isOld = now == old_, isNew = now == new_;
        EXPECT_TRUE(isOld || isNew) << now.size() << " files";
        seen.insert(isOld ? "old" : isNew ? "new" : "mixed");
        if (point == 0) {
          EXPECT_TRUE(isNew);
          for (const std::string &n : Entries(root / "out")) EXPECT_NE(n.rfind(".~", 0), 0u) << n;
          return;
        }
        // The next pack finishes, removes the old volumes and what the killed one left.
        ClearErrorStack();
        ASSERT_EQ(Pack(1 << 20, 8), 0) << TopError();
        EXPECT_EQ(restored(), new_);
        std::vector<std::string> left;
        for (const std::string &n : Entries(root / "out"))
          if (n.rfind("BACKUP", 0) != 0) left.push_back(n);
        EXPECT_TRUE(left.empty()) << left.front();
      });
  EXPECT_GT(points, 10);
  EXPECT_EQ(seen, (std::set<std::string>{"old", "new"}));
}

}  // namespace
