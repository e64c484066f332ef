// COUNT FOR and LIST FOR ... TO file over a 1,000,000-record table, typed as commands, with a
// string condition, a numeric range and two conditions with functions; beside SQLite on the
// same rows (the sqlite3 library, one in-memory table, statements prepared once and stepped
// inside one read transaction) and GDAL's ogrinfo -sql on the same .DBF file. The rows
// counter of each pair must agree.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "commands/HDCom.h"
#include "commands/hdseq3.h"
#include "engine/HDIO.h"
#include "engine/HDSym.h"
#include "engine/HDUSE.h"
#include "support/HSstr1.h"
#include "support/hserr2.h"
#include "vx_bench_tables.h"
#include "support/HSbytes.h"

// Times the same counts and listings in three engines: typed commands on a .DBF table, prepared
// SQLite statements and ogrinfo runs. S builds one shared Setup on first use, which writes the
// table, opens it with USE and fills an in-memory SQLite table from the same MakeRow function.
// Typed, SqliteCount, SqliteList and Ogr hold the timed loops, and the BM_ functions supply the
// columns, condition and output file. After its loop each run publishes a rows counter, by which
// the engines can be compared.
extern char **environ;

namespace {

namespace fs = std::filesystem;
constexpr int32_t kRecords = 1000000;

// MakeRow picks from these tables with % 10 and % 8, so the moduli and the array sizes have to
// change together. All names fit the widths that WriteTable gives their columns.
const char *const kCities[10] = {"Bonn", "Berlin", "Kiel", "Koeln", "Mainz", "Essen", "Jena", "Ulm", "Trier", "Hof"};
const char *const kNames[8] = {"Anna", "Bert", "Cleo", "Dora", "Emil", "Fritz", "Gerd", "Hanna"};

// Row i: NAME C 20, CITY C 12, AGE N 3, WEIGHT N 7.2, NOTE C 30.
struct Row {
  std::string name, city, note;
  int age;
  double weight;
};
Row MakeRow(int32_t i) {
  // The product wraps at 32 bits and scatters neighbouring row numbers. Row 1 gives h = 2654435761
  // and from it "Bert 1", Hof, age 55 and weight 22.35. As the row depends on i alone, the .DBF
  // file and the SQLite table get equal contents.
  uint32_t h = static_cast<uint32_t>(i) * 2654435761u;
  Row r;
  r.name = std::string(kNames[h % 8]) + " " + std::to_string(i % 9973);
  r.city = kCities[(h >> 8) % 10];
  r.age = static_cast<int>((h >> 12) % 100);
  // Whole hundredths from 0.00 to 149.99, so the two decimals of the .DBF field lose nothing
  // against the REAL column in SQLite.
  r.weight = static_cast<double>((h >> 4) % 15000) / 100.0;
  r.note = "row " + std::to_string(i);
  return r;
}

// The .DBF written directly, byte by byte.
bool WriteTable(const std::string &path) {
  // DbfHeader fills in the record length, so rl may be used only after that call. The widths add
  // up to 1 + 20 + 12 + 3 + 7 + 30 = 73 bytes.
  uint16_t rl = 0;
  const std::string head = DbfHeader(
      {{"NAME", 'C', 20, 0}, {"CITY", 'C', 12, 0}, {"AGE", 'N', 3, 0}, {"WEIGHT", 'N', 7, 2}, {"NOTE", 'C', 30, 0}},
      kRecords, rl);
  FILE *f = fopen(path.c_str(), "wb");
  if (!f) return false;
  fwrite(head.data(), 1, head.size(), f);
  std::string rec;
  char num[32];
  for (int32_t i = 1; i <= kRecords; ++i) {
    Row r = MakeRow(i);
    // Blanks the whole record, including byte 0, where a blank means that the record is not
    // deleted.
    rec.assign(rl, ' ');
    // The second argument is the offset in the record and the third the width. Each offset is the
    // sum of the one before and its width (1, 21, 33, 36, 43), so a changed width in the header
    // moves all later ones.
    PutPadded(rec, 1, 20, r.name, false);
    PutPadded(rec, 21, 12, r.city, false);
    PutPadded(rec, 33, 3, std::to_string(r.age), true);
    snprintf(num, sizeof num, "%.2f", r.weight);
    PutPadded(rec, 36, 7, num, true);
    PutPadded(rec, 43, 30, r.note, false);
    fwrite(rec.data(), 1, rec.size(), f);
  }
  // The end-of-file mark of the dBASE format.
  fputc(0x1A, f);
  // fclose writes out what is still buffered, so its result also tells of a disk that filled up at
  // the end.
  return fclose(f) == 0;
}

struct Setup {
  std::string dir, table;
  sqlite3 *db = nullptr;
  WorkArea *area = nullptr;
  // The order counts: the table must be on disk and its folder current before USE PEOPLE can find
  // it by its bare name, and the engine's tables and buffers are set up before the first command.
  Setup() {
    char tmpl[] = "/tmp/vxseqbenchXXXXXX";
    if (!mkdtemp(tmpl)) return;
    dir = tmpl;
    table = dir + "/PEOPLE.DBF";
    WriteTable(table);
    fs::current_path(dir);
    CreateErrorStack();
    InitWorkAreaTable();
    AllocTableBuffers();
    InitSymbolTable();
    // 9 is the code of the tab, the separator SqliteList also writes, which keeps the listings
    // alike.
    ListDelim = 9;
    bool quit = false;
    ExecuteCommandLine(area, quit, "USE PEOPLE", nullptr, nullptr);

    sqlite3_open(":memory:", &db);
    sqlite3_exec(db, "CREATE TABLE people(name TEXT, city TEXT, age INTEGER, weight REAL, note TEXT)", nullptr,
                 nullptr, nullptr);
    SqliteFillRows(db, "INSERT INTO people VALUES(?,?,?,?,?)", kRecords, [](sqlite3_stmt *ins, int32_t i) {
      const Row r = MakeRow(i);
      // The row dies when the lambda returns, so SQLite is told to take its own copy of each text.
      sqlite3_bind_text(ins, 1, r.name.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(ins, 2, r.city.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_int(ins, 3, r.age);
      sqlite3_bind_double(ins, 4, r.weight);
      sqlite3_bind_text(ins, 5, r.note.c_str(), -1, SQLITE_TRANSIENT);
    });
  }
  ~Setup() {
    sqlite3_close(db);
    LeaveBenchFolder(dir);
  }
};
Setup &S() {
  // One setup serves all benchmarks of the process. The functions fetch it ahead of their loops,
  // so building a million rows twice is not timed.
  static Setup s;
  return s;
}

// Each condition has a twin that must select the same rows, or the rows counters stop agreeing.
// Change both sides together.
const char *const kStringCond = "CITY = 'Bonn'";
const char *const kRangeCond = "AGE >= 30 AND AGE < 40";
const char *const kSqlString = "city = 'Bonn'";
const char *const kSqlRange = "age >= 30 AND age < 40";
const char *const kUpcaseCond = "UPCASE(CITY) = 'BONN'";
const char *const kSubstrCond = "SUBSTR(NAME,1,4) = 'Anna' AND WEIGHT > 100";
const char *const kSqlUpcase = "upper(city) = 'BONN'";
const char *const kSqlSubstr = "substr(name,1,4) = 'Anna' AND weight > 100";
// Without wildcards ILIKE compares the whole value, so this selects the same rows as the UPCASE
// condition.
const char *const kOgrUpcase = "CITY ILIKE 'BONN'";

// Lines of a text file.
double LinesOf(const std::string &path) {
  FILE *f = fopen(path.c_str(), "rb");
  if (!f) return -1;
  double n = 0;
  // Counts line feeds, so a last line without one is not counted. A file that cannot be opened
  // gives -1, which differs from an empty one.
  for (int c; (c = fgetc(f)) != EOF;) n += c == '\n';
  fclose(f);
  return n;
}

void Typed(benchmark::State &state, const std::string &line) {
  Setup &s = S();
  for (auto _ : state) {
    bool quit = false;
    // The command goes in as text, so reading and interpreting the line is timed along with the
    // pass over the table.
    int32_t r = ExecuteCommandLine(s.area, quit, line, nullptr, nullptr);
    if (r != 0) {
      state.SkipWithError("command failed");
      // Clears the errors of the failed command so that they do not carry over into the next
      // benchmark.
      ClearErrorStack();
      break;
    }
  }
}

// The count lands in a symbol, shown as the rows counter.
void TypedCount(benchmark::State &state, const char *cond) {
  Setup &s = S();
  bool quit = false;
  ExecuteCommandLine(s.area, quit, "DEFINE NCOUNT N", nullptr, nullptr);
  // The result of DEFINE is not looked at, and any error it left is dropped here, so the timed
  // command starts with an empty stack.
  ClearErrorStack();
  Typed(state, std::string("COUNT TO NCOUNT FOR ") + cond);
  std::string n;
  EvaluateTextOnce(s.area, nullptr, "NCOUNT", n, 255);
  // An empty text would make stod throw, so it is shown as -1 instead.
  state.counters["rows"] = std::stod(n.empty() ? "-1" : n);
}

void TypedList(benchmark::State &state, const char *columns, const char *cond, const char *file) {
  // Gives, for example, LIST NAME, AGE, WEIGHT FOR CITY = 'Bonn' TO OUT1.TXT/O.
  Typed(state, std::string("LIST ") + columns + " FOR " + cond + " TO " + file + "/O");
  // One line of the listing is not counted as a row. The file is read back only after the timed
  // loop.
  state.counters["rows"] = LinesOf(S().dir + "/" + file) - 1;
}

void BM_CountForString(benchmark::State &state) { TypedCount(state, kStringCond); }
void BM_CountForRange(benchmark::State &state) { TypedCount(state, kRangeCond); }
void BM_ListForStringToFile(benchmark::State &state) {
  TypedList(state, "NAME, AGE, WEIGHT", kStringCond, "OUT1.TXT");
}
void BM_ListForRangeToFile(benchmark::State &state) {
  TypedList(state, "NAME, CITY, WEIGHT", kRangeCond, "OUT2.TXT");
}

// Prepared once, stepped inside one read transaction.
void SqliteCount(benchmark::State &state, const char *where) {
  Setup &s = S();
  std::string sql = std::string("SELECT COUNT(*) FROM people WHERE ") + where;
  int rows = -1;
  sqlite3_stmt *st = nullptr;
  sqlite3_prepare_v2(s.db, sql.c_str(), -1, &st, nullptr);
  // With one transaction around the loop, SQLite does not have to begin and end one for each
  // statement.
  sqlite3_exec(s.db, "BEGIN", nullptr, nullptr, nullptr);
  for (auto _ : state) {
    // COUNT(*) without grouping yields exactly one row, so a single step has the result.
    sqlite3_step(st);
    rows = sqlite3_column_int(st, 0);
    // Puts the statement back to its start; without it the next step would report the end and not
    // a new count.
    sqlite3_reset(st);
  }
  sqlite3_exec(s.db, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_finalize(st);
  state.counters["rows"] = rows;
}
void SqliteList(benchmark::State &state, const char *columns, const char *where, const char *file) {
  Setup &s = S();
  // rowid is put before the named columns, so three named columns give four fields a line. The
  // rows were inserted in order into an empty table, so it matches the record number.
  std::string sql = std::string("SELECT rowid, ") + columns + " FROM people WHERE " + where;
  sqlite3_stmt *st = nullptr;
  sqlite3_prepare_v2(s.db, sql.c_str(), -1, &st, nullptr);
  const int cols = sqlite3_column_count(st);
  sqlite3_exec(s.db, "BEGIN", nullptr, nullptr, nullptr);
  for (auto _ : state) {
    // Opening with wb empties the file, so it holds the rows of one iteration only. Opening and
    // closing it are timed.
    FILE *out = fopen((s.dir + "/" + file).c_str(), "wb");
    while (sqlite3_step(st) == SQLITE_ROW) {
      for (int c = 0; c < cols; ++c) {
        // sqlite3_column_text also turns the numeric columns into text. The pointer is good only
        // until the next step, so it is written out at once.
        fputs(reinterpret_cast<const char *>(sqlite3_column_text(st, c)), out);
        fputc('\t', out);
      }
      fputs("\r\n", out);
    }
    sqlite3_reset(st);
    fclose(out);
  }
  sqlite3_exec(s.db, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_finalize(st);
  // No heading is written here, so each line is a row and nothing is subtracted.
  state.counters["rows"] = LinesOf(s.dir + "/" + file);
}
void BM_CountForUpcase(benchmark::State &state) { TypedCount(state, kUpcaseCond); }
void BM_CountForSubstr(benchmark::State &state) { TypedCount(state, kSubstrCond); }
void BM_ListForUpcaseToFile(benchmark::State &state) { TypedList(state, "NAME, AGE, WEIGHT", kUpcaseCond, "OUT3.TXT"); }
void BM_ListForSubstrToFile(benchmark::State &state) { TypedList(state, "NAME, CITY, WEIGHT", kSubstrCond, "OUT4.TXT"); }
void BM_SqliteCountUpcase(benchmark::State &state) { SqliteCount(state, kSqlUpcase); }
void BM_SqliteCountSubstr(benchmark::State &state) { SqliteCount(state, kSqlSubstr); }
void BM_SqliteListUpcaseToFile(benchmark::State &state) { SqliteList(state, "name, age, weight", kSqlUpcase, "S3.TXT"); }
void BM_SqliteListSubstrToFile(benchmark::State &state) { SqliteList(state, "name, city, weight", kSqlSubstr, "S4.TXT"); }
void BM_SqliteCountString(benchmark::State &state) { SqliteCount(state, kSqlString); }
void BM_SqliteCountRange(benchmark::State &state) { SqliteCount(state, kSqlRange); }
void BM_SqliteListStringToFile(benchmark::State &state) { SqliteList(state, "name, age, weight", kSqlString, "S1.TXT"); }
void BM_SqliteListRangeToFile(benchmark::State &state) { SqliteList(state, "name, city, weight", kSqlRange, "S2.TXT"); }

// ogrinfo -sql on the same file, its output to a file.
void Ogr(benchmark::State &state, const std::string &sql, const char *file) {
  Setup &s = S();
  std::string out = s.dir + "/" + file;
  for (auto _ : state) {
    // The process start and the opening of the table are part of each iteration, as ogrinfo keeps
    // nothing between runs.
    if (!RunToFile({"ogrinfo", "-ro", "-q", "-sql", sql, s.table}, out)) {
      state.SkipWithError("ogrinfo missing");
      break;
    }
  }
  // Rows: the count it printed, or the features it listed.
  FILE *f = fopen(out.c_str(), "rb");
  // Without an output file there is nothing to count, and the rows counter is left out.
  if (!f) return;
  std::string text;
  char chunk[65536];
  for (size_t n; (n = fread(chunk, 1, sizeof chunk, f)) > 0;) text.append(chunk, n);
  fclose(f);
  size_t at = text.find("  COUNT");
  double rows = 0;
  // A count query prints a COUNT field followed by "= " and the number; stod starts just after
  // those two characters and stops at the first one that is not part of the number.
  if (at != std::string::npos && text.find("= ", at) != std::string::npos) {
    rows = std::stod(text.substr(text.find("= ", at) + 2));
  } else {
    // A listing has no such field, so its features are counted by the word that opens each one.
    // Searching on from p + 1 keeps the same match from being found again.
    for (size_t p = text.find("OGRFeature("); p != std::string::npos; p = text.find("OGRFeature(", p + 1)) ++rows;
  }
  state.counters["rows"] = rows;
}
void BM_OgrCountString(benchmark::State &state) {
  // OGR takes this condition as it stands, so the typed command and ogrinfo share one string.
  // G0.TXT can serve all count runs, since each reads its result before the next one starts.
  Ogr(state, std::string("SELECT COUNT(*) FROM PEOPLE WHERE ") + kStringCond, "G0.TXT");
}
void BM_OgrCountRange(benchmark::State &state) {
  Ogr(state, std::string("SELECT COUNT(*) FROM PEOPLE WHERE ") + kRangeCond, "G0.TXT");
}
void BM_OgrListStringToFile(benchmark::State &state) {
  Ogr(state, std::string("SELECT NAME, AGE, WEIGHT FROM PEOPLE WHERE ") + kStringCond, "G1.TXT");
}
void BM_OgrListRangeToFile(benchmark::State &state) {
  Ogr(state, std::string("SELECT NAME, CITY, WEIGHT FROM PEOPLE WHERE ") + kRangeCond, "G2.TXT");
}
// OGR SQL has no UPPER: its users compare without case by ILIKE; SUBSTR it has.
void BM_OgrCountUpcase(benchmark::State &state) {
  Ogr(state, std::string("SELECT COUNT(*) FROM PEOPLE WHERE ") + kOgrUpcase, "G0.TXT");
}
void BM_OgrCountSubstr(benchmark::State &state) {
  Ogr(state, std::string("SELECT COUNT(*) FROM PEOPLE WHERE ") + kSubstrCond, "G0.TXT");
}
void BM_OgrListUpcaseToFile(benchmark::State &state) {
  Ogr(state, std::string("SELECT NAME, AGE, WEIGHT FROM PEOPLE WHERE ") + kOgrUpcase, "G3.TXT");
}
void BM_OgrListSubstrToFile(benchmark::State &state) {
  Ogr(state, std::string("SELECT NAME, CITY, WEIGHT FROM PEOPLE WHERE ") + kSubstrCond, "G4.TXT");
}

}  // namespace

// Real time lets the ogrinfo child count in full, and three fixed iterations bound the run time.
// The benchmarks are registered in threes, command, SQLite and OGR, so rows counters that must
// agree stand together in the report.
#define VX_SEQ_BENCH(fn) BENCHMARK(fn)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3)
VX_SEQ_BENCH(BM_CountForString);
VX_SEQ_BENCH(BM_SqliteCountString);
VX_SEQ_BENCH(BM_OgrCountString);
VX_SEQ_BENCH(BM_CountForRange);
VX_SEQ_BENCH(BM_SqliteCountRange);
VX_SEQ_BENCH(BM_OgrCountRange);
VX_SEQ_BENCH(BM_ListForStringToFile);
VX_SEQ_BENCH(BM_SqliteListStringToFile);
VX_SEQ_BENCH(BM_OgrListStringToFile);
VX_SEQ_BENCH(BM_ListForRangeToFile);
VX_SEQ_BENCH(BM_SqliteListRangeToFile);
VX_SEQ_BENCH(BM_OgrListRangeToFile);
// Conditions with functions.
VX_SEQ_BENCH(BM_CountForUpcase);
VX_SEQ_BENCH(BM_SqliteCountUpcase);
VX_SEQ_BENCH(BM_OgrCountUpcase);
VX_SEQ_BENCH(BM_CountForSubstr);
VX_SEQ_BENCH(BM_SqliteCountSubstr);
VX_SEQ_BENCH(BM_OgrCountSubstr);
VX_SEQ_BENCH(BM_ListForUpcaseToFile);
VX_SEQ_BENCH(BM_SqliteListUpcaseToFile);
VX_SEQ_BENCH(BM_OgrListUpcaseToFile);
VX_SEQ_BENCH(BM_ListForSubstrToFile);
VX_SEQ_BENCH(BM_SqliteListSubstrToFile);
VX_SEQ_BENCH(BM_OgrListSubstrToFile);

BENCHMARK_MAIN();
