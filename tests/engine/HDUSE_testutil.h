// Shared helpers of the table tests: a scratch folder, hex fixtures, tables built from field lists.
#pragma once
#include <gtest/gtest.h>
#include "common/vx_tmp.h"
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "engine/HDDEF.h"
#include "engine/HDIO.h"
#include "engine/HDUSE.h"
#include "support/HSfil2.h"
#include "support/HSmes3.h"
#include "support/HSstr1.h"
#include "support/hserr2.h"
#include "support/HSbytes.h"

extern char **environ;

namespace tabletest {

namespace fs = std::filesystem;

inline std::vector<uint8_t> ReadBytes(const fs::path &p) {
  std::ifstream f(p, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const fs::path &p, const std::vector<uint8_t> &b) {
  std::ofstream f(p, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char *>(b.data()), static_cast<std::streamsize>(b.size()));
}

// Hex bytes separated by blanks; '#' starts a comment line.
inline std::vector<uint8_t> ReadHexFixture(const fs::path &p) {
  std::ifstream f(p);
  std::vector<uint8_t> out;
  std::string line;
  while (std::getline(f, line)) {
    if (!line.empty() && line[0] == '#') continue;
    std::istringstream s(line);
    std::string tok;
    while (s >> tok) out.push_back(static_cast<uint8_t>(std::stoul(tok, nullptr, 16)));
  }
  return out;
}

// Raw table bytes: fields as (name, letter, length, decimals), records as full texts with the mark.
struct RawField {
  std::string name;
  char letter;
  uint8_t length;
  uint8_t decimals;
};
inline std::vector<uint8_t> BuildDbf(const std::vector<RawField> &fields, const std::vector<std::string> &records,
                                     uint8_t version = 0x03) {
  size_t n = fields.size();
  uint16_t headerLength = static_cast<uint16_t>(32 * n + 33);
  uint16_t recordLength = 1;
  for (auto &f : fields) recordLength = static_cast<uint16_t>(recordLength + f.length);
  std::vector<uint8_t> b(headerLength, 0);
  b[0] = version;
  b[1] = 124;
  b[2] = 6;
  b[3] = 15;
  uint32_t count = static_cast<uint32_t>(records.size());
  PutLE32(b.data() + 4, count);
  PutLE16(b.data() + 8, headerLength);
  PutLE16(b.data() + 10, recordLength);
  for (size_t i = 0; i < n; ++i) {
    uint8_t *d = b.data() + 32 + 32 * i;
    for (size_t k = 0; k < fields[i].name.size() && k < 11; ++k) d[k] = static_cast<uint8_t>(fields[i].name[k]);
    d[11] = static_cast<uint8_t>(fields[i].letter);
    d[16] = fields[i].length;
    d[17] = fields[i].decimals;
  }
  b[32 + 32 * n] = 0x0D;
  for (auto &r : records) b.insert(b.end(), r.begin(), r.end());
  return b;
}

struct FieldSpec {
  const char *name;
  FieldType type;
  uint8_t length;
  uint8_t decimals;
};

// Runs a program with an argument list (no shell); returns its exit code, output in out.
inline int RunProgram(const std::vector<std::string> &args, std::string &out) {
  int pipefd[2];
  if (pipe(pipefd) != 0) return -1;
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, pipefd[1], 1);
  posix_spawn_file_actions_adddup2(&fa, pipefd[1], 2);
  posix_spawn_file_actions_addclose(&fa, pipefd[0]);
  std::vector<char *> argv;
  for (auto &a : args) argv.push_back(const_cast<char *>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  close(pipefd[1]);
  out.clear();
  char buf[4096];
  ssize_t n;
  while ((n = read(pipefd[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
  close(pipefd[0]);
  if (rc != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline bool ProgramAvailable(const std::string &name) {
  std::string out;
  return RunProgram({name, "--version"}, out) == 0;
}

// Runs a python3-dbfread script on a table (sys.argv[1]); false when dbfread is missing.
// A failing script is a test failure; out holds what it printed.
inline bool RunDbfread(const std::string &script, const std::string &table, std::string &out) {
  if (RunProgram({"/usr/bin/python3", "-c", "import dbfread"}, out) != 0) return false;
  EXPECT_EQ(RunProgram({"/usr/bin/python3", "-c", "import sys, dbfread\n" + script, table}, out), 0) << out;
  return true;
}

// A fresh scratch folder as the current folder, an error stack and an empty work-area table.
class TableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmplText = VxTempTemplate("vxtab");
    char *tmpl = tmplText.data();
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    oldCwd_ = fs::current_path();
    fs::current_path(dir_);
    CreateErrorStack();
    EXPECT_EQ(InitWorkAreaTable(), 0);
    ClearErrorStack();
    AllocTableBuffers();
    ProgramDir = "/nonexistent-program-folder";
    PoolPath.clear();
    Language = 0;
    GlobalSymbolExistsHook = [](const std::string &) { return false; };
  }
  void TearDown() override {
    WorkArea *none = nullptr;
    CloseAllWorkAreas(none);
    FreeTableBuffers();
    FreeErrorNames();
    FreeErrorStack();
    fs::current_path(oldCwd_);
    std::error_code ec;
    fs::remove_all(dir_, ec);
    NoCacheMemory = 0;
    Language = 0;
    PoolPath.clear();
    ShowDel = 1;
    CheckConflicts = 1;
  }

  // Creates name in the scratch folder with the fields given and opens it read-write.
  WorkArea *MakeTable(const std::string &name, const std::vector<FieldSpec> &fields) {
    WorkArea *a = nullptr;
    EXPECT_EQ(AllocWorkArea(a, 0), 0);
    for (const auto &f : fields) {
      FieldDesc d;
      d.name = f.name;
      d.type = f.type;
      d.length = f.length;
      d.decimals = f.decimals;
      a->fields.push_back(d);
    }
    a->fieldCount = static_cast<uint16_t>(fields.size());
    EXPECT_EQ(CreateTableFile(a, name, nullptr, true), 0);
    return a;
  }

  static std::vector<uint8_t> Record(const std::string &text) { return {text.begin(), text.end()}; }

  std::string Path(const std::string &name) const { return (dir_ / name).string(); }

  // The first error id on the stack, 0 when none.
  static int32_t TopError() {
    const ErrorEntry &e = ErrorSlot(ErrorCursor());
    return ErrorCursor() ? e.id : 0;
  }

  fs::path dir_;
  fs::path oldCwd_;
};

inline void TodayBytes(uint8_t &yy, uint8_t &mm, uint8_t &dd) {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  yy = static_cast<uint8_t>(tm.tm_year);
  mm = static_cast<uint8_t>(tm.tm_mon + 1);
  dd = static_cast<uint8_t>(tm.tm_mday);
}

}  // namespace tabletest
