// Small .DBF tables on disk, opened into work-area slots, for the symbol tests.
#pragma once
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/HDDEF.h"
#include "engine/HDSym.h"
#include "support/hserr2.h"
#include "support/HSbytes.h"

namespace symtest {

// Describes one column. The type is both copied into the FieldDesc and used as an index into
// FieldTypeLetters, and a name longer than 11 bytes would run into the type letter at byte 11 of
// its descriptor.
struct FieldSpec {
  std::string name;
  uint8_t type;  // internal type
  uint8_t length;
  uint8_t decimals = 0;
  uint8_t linkedArea = 0;
};

// Writes a dBASE table with the given records (texts are padded into the fields) and opens it
// into the work-area table at the given slot.
inline WorkArea *OpenTestTable(int slot, const std::filesystem::path &path, const std::vector<FieldSpec> &fields,
                               const std::vector<std::vector<std::string>> &records, uint8_t fileMode = 2,
                               const std::vector<bool> &deleted = {}) {
  auto *a = new WorkArea();
  a->fieldCount = static_cast<uint16_t>(fields.size());
  // Starts at 1 for the deletion flag in front of the fields. Field offsets count from 1, so a
  // single field of length 4 gets offset 2 and the record length becomes 5.
  a->recordLength = 1;
  for (const FieldSpec &s : fields) {
    FieldDesc fd;
    fd.name = s.name;
    fd.type = s.type;
    fd.length = s.length;
    fd.decimals = s.decimals;
    fd.linkedArea = s.linkedArea;
    fd.offset = static_cast<uint16_t>(a->recordLength + 1);
    a->recordLength += s.length;
    a->fields.push_back(fd);
  }
  // The main header and each field descriptor take 32 bytes, and one more byte holds the closing
  // carriage return: one field gives 65.
  a->headerLength = static_cast<uint16_t>(32 * fields.size() + 33);
  a->recordCount = static_cast<int32_t>(records.size());
  a->fileName = path.string();
  a->fileMode = fileMode;

  std::string file(a->headerLength, '\0');
  file[0] = 3;
  file[1] = 126;
  file[2] = 1;
  file[3] = 1;
  uint8_t *head = reinterpret_cast<uint8_t *>(file.data());
  PutLE32(head + 4, static_cast<uint32_t>(a->recordCount));
  PutLE16(head + 8, a->headerLength);
  PutLE16(head + 10, static_cast<uint32_t>(a->recordLength));
  for (size_t i = 0; i < fields.size(); ++i) {
    size_t d = 32 + 32 * i;
    file.replace(d, fields[i].name.size(), fields[i].name);
    file[d + 11] = FieldTypeLetters[fields[i].type];
    file[d + 16] = static_cast<char>(fields[i].length);
    file[d + 17] = static_cast<char>(fields[i].decimals);
  }
  file[a->headerLength - 1] = '\r';
  for (size_t r = 0; r < records.size(); ++r) {
    // A blank record comes first, so a row with fewer texts than fields leaves the remaining
    // fields blank.
    std::string rec(static_cast<size_t>(a->recordLength), ' ');
    if (r < deleted.size() && deleted[r]) rec[0] = '*';
    for (size_t f = 0; f < fields.size() && f < records[r].size(); ++f) {
      // Cutting the text to the field length also keeps the padding subtraction below from
      // wrapping around.
      std::string v = records[r][f].substr(0, fields[f].length);
      // These types are right-aligned, so "5" in a field of length 4 becomes three blanks and the
      // digit. Other types stay left-aligned with trailing blanks.
      if (fields[f].type == ftNumeric || fields[f].type == ftRelate || fields[f].type == ftPoint)
        v = std::string(fields[f].length - v.size(), ' ') + v;
      rec.replace(a->fields[f].offset - 1, v.size(), v);
    }
    file += rec;
  }
  file += '\x1A';
  FILE *fp = std::fopen(path.c_str(), "wb");
  std::fwrite(file.data(), 1, file.size(), fp);
  std::fclose(fp);
  a->tableFile = ::open(path.c_str(), fileMode == 2 ? O_RDWR : O_RDONLY);
  // Both buffers start as zero bytes, not as a record; a test that needs record data in one calls
  // LoadRecord.
  a->buffer1.assign(static_cast<size_t>(a->recordLength), 0);
  a->buffer2.assign(static_cast<size_t>(a->recordLength), 0);
  // The table slot now owns the area until CloseTestTable deletes it, so the slot must be empty
  // beforehand.
  WorkAreaTable[slot] = a;
  return a;
}

// An empty slot is accepted, which lets TearDown walk over all slots whether or not a test used
// them.
inline void CloseTestTable(int slot) {
  WorkArea *a = WorkAreaTable[slot];
  if (!a) return;
  if (a->tableFile >= 0) ::close(a->tableFile);
  delete a;
  WorkAreaTable[slot] = nullptr;
}

// The raw bytes of record n of a table file.
inline std::string RecordBytes(const WorkArea *a, int32_t n) {
  // Reads through a separate handle, so the result is what the file holds and not what the buffers
  // hold. Records count from 1. A short read shortens the result: one past the last record returns
  // just the end-of-file byte.
  std::string rec(static_cast<size_t>(a->recordLength), '\0');
  FILE *fp = std::fopen(a->fileName.c_str(), "rb");
  std::fseek(fp, a->headerLength + static_cast<long>(n - 1) * a->recordLength, SEEK_SET);
  size_t got = std::fread(rec.data(), 1, rec.size(), fp);
  std::fclose(fp);
  rec.resize(got);
  return rec;
}

// Reads record n into a buffer as the table layer would.
inline void LoadRecord(WorkArea *a, int32_t n, uint8_t *buffer) {
  std::string rec = RecordBytes(a, n);
  std::copy(rec.begin(), rec.end(), buffer);
  a->currentRecord = n;
}

inline int32_t TopErrorId() {
  int cur = ErrorCursor();
  return cur == 0 ? 0 : ErrorSlot(cur).id;
}

inline std::string TopErrorText() {
  int cur = ErrorCursor();
  return cur == 0 ? std::string() : ErrorSlot(cur).extra;
}

class SymbolTest : public ::testing::Test {
 protected:
  // The directory name combines process id and test name, so tests running in parallel processes
  // do not share files.
  void SetUp() override {
    CreateErrorStack();
    ASSERT_TRUE(InitSymbolTable());
    dir_ = std::filesystem::temp_directory_path() /
           ("vxsym_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    FreeSymbolTable();
    // Work areas are closed before their directory is removed, and the error stack outlives both
    // the symbol table and the areas.
    for (int s = 1; s <= kWorkAreaSlots; ++s) CloseTestTable(s);
    std::filesystem::remove_all(dir_);
    FreeErrorStack();
  }
  std::filesystem::path dir_;
};

}  // namespace symtest
