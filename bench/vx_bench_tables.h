// Set-up shared by the benchmarks that time tables beside SQLite.
#pragma once
#include <sqlite3.h>

#include <cstdint>
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include "engine/HDUSE.h"
#include "support/HSbytes.h"

// Fills a table as its users would: one prepared INSERT, every row in one transaction.
// bind(statement, row) binds the values of row 1..rows.
template <class Bind>
void SqliteFillRows(sqlite3 *db, const char *insert, int32_t rows, Bind bind) {
  sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  sqlite3_stmt *ins = nullptr;
  sqlite3_prepare_v2(db, insert, -1, &ins, nullptr);
  for (int32_t i = 1; i <= rows; ++i) {
    bind(ins, i);
    sqlite3_step(ins);
    sqlite3_reset(ins);
  }
  sqlite3_finalize(ins);
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
}

// Closes every work area and removes the benchmark's folder, leaving it first.
inline void LeaveBenchFolder(const std::string &dir) {
  WorkArea *none = nullptr;
  CloseAllWorkAreas(none);
  std::filesystem::current_path("/");
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

struct BenchField {
  const char *name;
  char type;
  uint8_t len, dec;
};

// The header of a dBASE III table of these fields and that many records, ended by 0Dh;
// recordLength receives the length of one record with its deletion mark.
inline std::string DbfHeader(std::initializer_list<BenchField> fields, int32_t records, uint16_t &recordLength) {
  const uint16_t hl = static_cast<uint16_t>(32 * fields.size() + 33);
  recordLength = 1;
  for (const BenchField &f : fields) recordLength = static_cast<uint16_t>(recordLength + f.len);
  std::string head(hl, '\0');
  head[0] = 3;
  head[1] = 126;
  head[2] = 1;
  head[3] = 1;
  auto *bytes = reinterpret_cast<uint8_t *>(head.data());
  PutLE32(bytes + 4, static_cast<uint32_t>(records));
  PutLE16(bytes + 8, hl);
  PutLE16(bytes + 10, recordLength);
  size_t d = 32;
  for (const BenchField &f : fields) {
    head.replace(d, strlen(f.name), f.name);
    head[d + 11] = f.type;
    head[d + 16] = static_cast<char>(f.len);
    head[d + 17] = static_cast<char>(f.dec);
    d += 32;
  }
  head[hl - 1] = '\r';
  return head;
}

// A table of one character field NAME of nameLength, row i holding name(i), written byte by byte.
template <class MakeName>
bool WriteNameTable(const std::string &path, int32_t records, uint8_t nameLength, MakeName name) {
  uint16_t rl = 0;
  const std::string head = DbfHeader({{"NAME", 'C', nameLength, 0}}, records, rl);
  FILE *f = fopen(path.c_str(), "wb");
  if (!f) return false;
  fwrite(head.data(), 1, head.size(), f);
  std::string rec;
  for (int32_t i = 1; i <= records; ++i) {
    rec.assign(rl, ' ');
    const std::string n = name(i);
    rec.replace(1, std::min(n.size(), static_cast<size_t>(nameLength)), n);
    fwrite(rec.data(), 1, rec.size(), f);
  }
  fputc(0x1A, f);
  return fclose(f) == 0;
}

// A value into its field of a record: left-aligned, or right-aligned for numbers.
inline void PutPadded(std::string &rec, size_t at, size_t len, const std::string &v, bool right) {
  std::string s = v.substr(0, len);
  std::string pad(len - s.size(), ' ');
  rec.replace(at, len, right ? pad + s : s + pad);
}

// Runs a program (found on PATH) with its standard output into a file; false when it could
// not be started.
inline bool RunToFile(std::vector<std::string> args, const std::string &out) {
  extern char **environ;
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<char *> argv;
  for (auto &a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  if (spawned != 0) return false;
  int status = 0;
  waitpid(pid, &status, 0);
  return true;
}
