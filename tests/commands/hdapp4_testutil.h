// Helpers of the bulk-copy and structure tests: tables written as raw bytes, records read
// back from the file, GDAL's view of a table, and a child process killed half-way.
#pragma once
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "commands/hdapp4.h"
#include "engine/HDStruct.h"
#include "engine/HDSym.h"
#include "engine/HDUSE_testutil.h"
#include "support/HSbytes.h"

namespace bulktest {

using namespace tabletest;

// The records of a table file as texts (mark included), as its header describes them.
struct TableBytes {
  uint32_t headerCount = 0;
  uint16_t headerLength = 0, recordLength = 0;
  std::vector<std::string> fields;  // "NAME,C,10,0"
  std::vector<std::string> records;
  size_t size = 0;
};

inline TableBytes ReadTable(const fs::path &p) {
  TableBytes t;
  std::vector<uint8_t> b = ReadBytes(p);
  t.size = b.size();
  if (b.size() < 32) return t;
  t.headerCount = GetLE32(b.data() + 4);
  t.headerLength = GetLE16(b.data() + 8);
  t.recordLength = GetLE16(b.data() + 10);
  for (size_t d = 32; d + 32 <= t.headerLength && b[d] != 0x0D && b[d] != 0x20; d += 32) {
    std::string name(reinterpret_cast<const char *>(&b[d]), 11);
    name.resize(name.find('\0') == std::string::npos ? 11 : name.find('\0'));
    t.fields.push_back(name + "," + static_cast<char>(b[d + 11]) + "," + std::to_string(b[d + 16]) + "," +
                       std::to_string(b[d + 17]));
  }
  for (size_t off = t.headerLength; t.recordLength && off + t.recordLength <= b.size(); off += t.recordLength)
    t.records.emplace_back(reinterpret_cast<const char *>(&b[off]), t.recordLength);
  return t;
}

// The feature count that GDAL reads from the table; -1 when ogrinfo fails.
inline int GdalCount(const fs::path &p) {
  std::string out;
  if (RunProgram({"ogrinfo", "-ro", "-al", "-so", p.string()}, out) != 0) return -1;
  size_t at = out.find("Feature Count: ");
  return at == std::string::npos ? -1 : std::stoi(out.substr(at + 15));
}

// Every feature as ogrinfo -al lists it, to see that the values read back.
inline std::string GdalListing(const fs::path &p) {
  std::string out;
  RunProgram({"ogrinfo", "-ro", "-al", "-oo", "ENCODING=CP437", p.string()}, out);
  return out;
}

// True when id stands on the error stack, as an id or as the id passed on.
inline bool OnStack(int32_t id) {
  for (int s = 1; s <= kErrorStackSlots; ++s) {
    const ErrorEntry &e = ErrorSlot(s);
    if (e.id == id || e.passedOnId == id) return true;
  }
  return false;
}

// Runs job in a child process that dies (as if killed) the first time the rewrite
// reaches point; returns true when the child died there.
inline bool RunUntilKilledAt(int point, const std::function<void()> &job) {
  static int s_point = 0;
  s_point = point;
  pid_t pid = fork();
  if (pid == 0) {
    RewriteFaultHook = [](int p) -> bool {
      if (p == s_point) _exit(77);
      return false;
    };
    job();
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 77;
}

// Base fixture: the append routines installed for the structure change, no faults.
class BulkTest : public TableTest {
 protected:
  void SetUp() override {
    TableTest::SetUp();
    ASSERT_TRUE(InitSymbolTable());
    InstallAppendHooks();
    RewriteFaultHook = [](int) { return false; };
    AppendCdfMarker = 44;
  }
  void TearDown() override {
    RewriteFaultHook = [](int) { return false; };
    FreeSymbolTable();
    TableTest::TearDown();
  }

  // Writes a table file and opens it read-write.
  WorkArea *Put(const std::string &name, const std::vector<RawField> &fields, const std::vector<std::string> &recs) {
    WriteBytes(dir_ / name, BuildDbf(fields, recs));
    WorkArea *a = nullptr;
    EXPECT_EQ(OpenTable(name, a, false, true, nullptr, 0, 2), 0);
    return a;
  }
};

}  // namespace bulktest
