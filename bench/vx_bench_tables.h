// Set-up shared by the benchmarks that time tables beside SQLite.
#pragma once
#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>

#include "engine/HDUSE.h"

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
