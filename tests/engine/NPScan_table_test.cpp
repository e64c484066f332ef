// A condition compiled once and evaluated over every record of a dBASE table;
// GDAL's ogrinfo counts the same records as the outside oracle.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "engine/HDDEF.h"
#include "engine/NPScan.h"
#include "support/HSstr1.h"
#include "support/hserr2.h"

namespace fs = std::filesystem;

namespace {

struct Column {
  const char *name;
  char type;
  uint8_t length;
  uint8_t decimals;
};
const Column kColumns[] = {
    {"NAME", 'C', 20, 0}, {"AGE", 'N', 3, 0}, {"WEIGHT", 'N', 7, 2}, {"BORN", 'D', 8, 0},
    {"ALIVE", 'L', 1, 0},
};

void Put16(std::string &b, size_t at, uint16_t v) {
  b[at] = static_cast<char>(v & 0xFF);
  b[at + 1] = static_cast<char>(v >> 8);
}
void Put32(std::string &b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

std::string Fit(std::string s, size_t width, bool right) {
  if (s.size() > width) s.resize(width);
  if (right) return std::string(width - s.size(), ' ') + s;
  return s + std::string(width - s.size(), ' ');
}

// Writes a dBASE III table of rows (texts already in field form) field by field.
void WriteDbf(const fs::path &path, const std::vector<std::array<std::string, 5>> &rows) {
  const int nFields = 5;
  uint16_t headerLength = static_cast<uint16_t>(32 + 32 * nFields + 1);
  uint16_t recordLength = 1;
  for (const Column &c : kColumns) recordLength = static_cast<uint16_t>(recordLength + c.length);
  std::string b(headerLength, '\0');
  b[0] = 0x03;
  b[1] = 126, b[2] = 12, b[3] = 12;
  Put32(b, 4, static_cast<uint32_t>(rows.size()));
  Put16(b, 8, headerLength);
  Put16(b, 10, recordLength);
  for (int i = 0; i < nFields; ++i) {
    size_t at = 32 + 32 * i;
    std::string name = kColumns[i].name;
    for (size_t k = 0; k < name.size(); ++k) b[at + k] = name[k];
    b[at + 11] = kColumns[i].type;
    b[at + 16] = static_cast<char>(kColumns[i].length);
    b[at + 17] = static_cast<char>(kColumns[i].decimals);
  }
  b[headerLength - 1] = 0x0D;
  for (const auto &row : rows) {
    b += ' ';
    for (int i = 0; i < nFields; ++i)
      b += Fit(row[i], kColumns[i].length, kColumns[i].type == 'N');
  }
  b += '\x1A';
  std::ofstream(path, std::ios::binary) << b;
}

// Reads the table back into a work area and its records.
void ReadDbf(const fs::path &path, WorkArea &area, std::vector<std::vector<uint8_t>> &records) {
  std::ifstream in(path, std::ios::binary);
  std::string b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto u8 = [&](size_t at) { return static_cast<uint8_t>(b[at]); };
  area.recordCount = u8(4) | u8(5) << 8 | u8(6) << 16 | u8(7) << 24;
  area.headerLength = static_cast<uint16_t>(u8(8) | u8(9) << 8);
  area.recordLength = u8(10) | u8(11) << 8;
  uint16_t offset = 2;
  for (size_t at = 32; u8(at) != 0x0D; at += 32) {
    FieldDesc f;
    f.name = std::string(b.data() + at, strnlen(b.data() + at, 11));
    char t = b[at + 11];
    f.type = t == 'N' ? ftNumeric : t == 'D' ? ftDate : t == 'L' ? ftLogical : ftChar;
    f.length = u8(at + 16);
    f.decimals = u8(at + 17);
    f.offset = offset;
    offset = static_cast<uint16_t>(offset + f.length);
    area.fields.push_back(f);
  }
  area.fieldCount = static_cast<uint16_t>(area.fields.size());
  area.fileName = path.string();
  for (int32_t r = 0; r < area.recordCount; ++r) {
    size_t at = area.headerLength + static_cast<size_t>(r) * area.recordLength;
    records.emplace_back(b.begin() + at, b.begin() + at + area.recordLength);
  }
}

// Field names resolve to 10000h + area 1 * 256 + field number, as the symbol table does.
int32_t ResolveField(std::string_view name, WorkArea *area, uint8_t *, uint8_t &type, int32_t &code) {
  for (int f = 1; area && f <= area->fieldCount; ++f) {
    const FieldDesc &d = area->Field(f);
    if (d.name != name) continue;
    code = 0x10000 + 256 + f;
    type = d.type == ftNumeric ? (d.decimals > 0 ? kExReal : kExInteger)
           : d.type == ftLogical ? kExInteger
                                 : kExString;
    return 0;
  }
  return SystemVariableCode(name, area, nullptr, type, code);
}

int32_t FetchField(int32_t code, WorkArea *area, uint8_t *record, ExprValue &value) {
  if (code < 0x8000) return SystemVariableValue(code, value);
  const FieldDesc &d = area->Field(code & 0xFF);
  std::string text(reinterpret_cast<const char *>(record) + d.offset - 1, d.length);
  TrimStr(text);
  if (d.type == ftDate && DbfDateToText(text) != 0) return PushErr(22071400);
  if (value.kind == kExString) value.stringValue = text;
  else if (d.type == ftLogical) value.integerValue = !text.empty() && (text[0] == 'T' || text[0] == '1');
  else if (value.kind == kExInteger) return ParseInt(text, value.integerValue) ? PushErr(22070601) : 0;
  else return ParseReal(text, value.realValue) ? PushErr(22070501) : 0;
  return 0;
}

// Runs ogrinfo with an argument list (SQLite dialect: GLOB and LIKE compare case by case,
// so case-blind tests go through lower()) and returns the COUNT(*) it prints, -1 on failure.
int OgrCount(const fs::path &dbf, const std::string &where) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[1], 1);
    close(fds[0]);
    std::string sql = "SELECT COUNT(*) FROM people WHERE " + where;
    std::string file = dbf.string();
    execlp("ogrinfo", "ogrinfo", "-ro", "-q", "-dialect", "SQLite", "-sql", sql.c_str(), file.c_str(), nullptr);
    _exit(127);
  }
  close(fds[1]);
  std::string out;
  char buf[4096];
  for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) out.append(buf, static_cast<size_t>(n));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  size_t at = out.find("COUNT(*) (Integer) = ");
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || at == std::string::npos) return -1;
  return std::stoi(out.substr(at + 21));
}

struct ExprTableTest : ::testing::Test {
  fs::path dir;
  WorkArea area;
  std::vector<std::vector<uint8_t>> records;
  ResolveNameFn resolve = ResolveNameHook;
  FetchNameValueFn fetch = FetchNameValueHook;

  void SetUp() override {
    ASSERT_TRUE(CreateErrorStack());
    dir = fs::temp_directory_path() / ("npscan_table_" + std::to_string(getpid()));
    fs::create_directories(dir);
    const char *first[] = {"Smith", "Small", "smith", "Jones", "Miller", "Schmidt", "Sm", "Grant"};
    const char *second[] = {"", " Anna", " Bo", " Christopher", " Di"};
    std::mt19937 rng(7);
    std::vector<std::array<std::string, 5>> rows;
    for (int i = 0; i < 600; ++i) {
      std::string name = std::string(first[rng() % 8]) + second[rng() % 5];
      int age = static_cast<int>(rng() % 100);
      double weight = static_cast<double>(rng() % 15000) / 100.0;
      int32_t born = DayNumber(1, 1, 1930) + static_cast<int32_t>(rng() % 30000);
      int32_t d, m, y;
      SplitDayNumber(born, d, m, y);
      char date[16];
      std::snprintf(date, sizeof date, "%04d%02d%02d", y, m, d);
      rows.push_back({name, std::to_string(age), RealStr(weight, 7, 2), date, rng() % 3 ? "T" : "F"});
    }
    WriteDbf(dir / "people.dbf", rows);
    ReadDbf(dir / "people.dbf", area, records);
    ResolveNameHook = &ResolveField;
    FetchNameValueHook = &FetchField;
    DateType = 6;
  }
  void TearDown() override {
    ResolveNameHook = resolve;
    FetchNameValueHook = fetch;
    fs::remove_all(dir);
    FreeErrorStack();
  }

  // Compiles once, then binds each record and counts those that hold.
  int Count(const std::string &condition, int mode) {
    NExType e;
    InitExpr(e, &area, nullptr, mode, nullptr);
    EXPECT_EQ(CompileExpr(e, condition), 0) << condition;
    int n = 0;
    for (auto &r : records) {
      SetExprRecord(e, &area, r.data());
      int32_t t = TestExprCondition(e);
      EXPECT_TRUE(t == 0 || t == 1) << condition << " gave " << t;
      n += t == 0;
    }
    DoneExpr(e);
    return n;
  }
};

TEST_F(ExprTableTest, ConditionsCountTheSameRecordsAsOgr) {
  ASSERT_EQ(records.size(), 600u);
  const struct {
    const char *condition;
    int mode;
    const char *ogrWhere;
  } cases[] = {
      {"NAME = 'Sm*'", 1, "NAME GLOB 'Sm*'"},
      {"NAME <> 'Sm*'", 1, "NOT NAME GLOB 'Sm*'"},
      {"NAME = 'mit'", 2, "lower(NAME) LIKE '%mit%'"},
      {"NAME = 'sm*'", 2, "lower(NAME) LIKE 'sm%'"},
      {"NAME = 'Smith'", 0, "NAME GLOB 'Smith'"},
      {"AGE >= 30 AND AGE < 50", 0, "AGE >= 30 AND AGE < 50"},
      {"WEIGHT > 75.5 OR AGE = 7", 0, "WEIGHT > 75.5 OR AGE = 7"},
      {"DATVAL(BORN) >= DATVAL('01.01.1990')", 0, "BORN >= '1990-01-01'"},
      {"DYEAR(DATVAL(BORN)) = 1975", 0, "BORN >= '1975-01-01' AND BORN <= '1975-12-31'"},
      {"UPCASE(SUBSTR(NAME, 1, 1)) = 'S' & ALIVE", 0, "substr(NAME, 1, 1) GLOB '[Ss]' AND ALIVE = 'T'"},
      {"NOT(ALIVE) AND 'Anna' $ NAME", 0, "ALIVE = 'F' AND lower(NAME) LIKE '%anna%'"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.condition);
    int mine = Count(c.condition, c.mode);
    int oracle = OgrCount(dir / "people.dbf", c.ogrWhere);
    ASSERT_GE(oracle, 0) << "ogrinfo failed";
    EXPECT_EQ(mine, oracle);
    EXPECT_GT(mine, 0);
  }
}

TEST_F(ExprTableTest, FieldValuesHaveTheirTypes) {
  NExType e;
  InitExpr(e, &area, records[0].data(), 0, nullptr);
  ASSERT_EQ(CompileExpr(e, "STR(AGE) + '/' + STR(WEIGHT, 8, 2) + '/' + BORN + '/' + STR(ALIVE)"), 0);
  std::string text;
  ASSERT_EQ(EvaluateExprText(e, text, 255), 0);
  const uint8_t *r = records[0].data();
  std::string age(reinterpret_cast<const char *>(r) + 21, 3);
  TrimStr(age);
  EXPECT_EQ(text.substr(0, text.find('/')), age);
  EXPECT_EQ(std::count(text.begin(), text.end(), '.'), 3);  // WEIGHT and the date's two points
  EXPECT_EQ(ExprResultKind(e), kExString);
  DoneExpr(e);
}

}  // namespace
