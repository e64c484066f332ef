// A condition compiled once and evaluated over every record of a dBASE table opened by
// the table layer, names resolved by the symbol table; GDAL's ogrinfo counts the same
// records as the outside oracle.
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
#include "engine/HDIbuild.h"
#include "engine/HDIO.h"
#include "engine/HDSym.h"
#include "engine/HDUSE.h"
#include "engine/HDUSE_testutil.h"
#include "engine/NPScan.h"
#include "support/HSstr1.h"
#include "support/hserr2.h"
#include "support/HSbytes.h"

namespace fs = std::filesystem;

namespace {

// Tests conditions against a 600-record table that the fixture writes to disk and opens through
// the table layer. Count compiles a condition once, binds it to one record after another, and its
// totals are compared with ogrinfo's or with known numbers. Later tests evaluate one record by
// several routes, namely the standard hooks, wrappers around them, the tree walk and the flat
// form, and require the same result and the same error entries. Some of them write field bytes
// straight into the record buffer, so they depend on the column layout.
struct Column {
  const char *name;
  char type;
  uint8_t length;
  uint8_t decimals;
};
// One deletion byte comes before the fields, so NAME starts at offset 1, AGE at 21, WEIGHT at 24,
// BORN at 31 and ALIVE at 39, and a record is 40 bytes long. Tests below use these offsets as
// plain numbers; a changed order or width must be carried over to them.
const Column kColumns[] = {
    {"NAME", 'C', 20, 0}, {"AGE", 'N', 3, 0}, {"WEIGHT", 'N', 7, 2}, {"BORN", 'D', 8, 0},
    {"ALIVE", 'L', 1, 0},
};

void Put16(std::string &b, size_t at, uint16_t v) { PutLE16(reinterpret_cast<uint8_t *>(b.data()) + at, v); }
void Put32(std::string &b, size_t at, uint32_t v) { PutLE32(reinterpret_cast<uint8_t *>(b.data()) + at, v); }

// Returns exactly width characters, cutting a longer text at its end. Fit("7", 3, true) gives two
// blanks and the 7.
std::string Fit(std::string s, size_t width, bool right) {
  if (s.size() > width) s.resize(width);
  if (right) return std::string(width - s.size(), ' ') + s;
  return s + std::string(width - s.size(), ' ');
}

// Writes a dBASE III table of rows (texts already in field form) field by field.
void WriteDbf(const fs::path &path, const std::vector<std::array<std::string, 5>> &rows) {
  const int nFields = 5;
  // 32 bytes of file header, 32 for each column and one end byte: 32 + 160 + 1 = 193.
  uint16_t headerLength = static_cast<uint16_t>(32 + 32 * nFields + 1);
  // Starts at 1 for the deletion byte; the five column lengths bring it to 40.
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
    // The header was filled with nulls, so a name shorter than its slot is already terminated.
    for (size_t k = 0; k < name.size(); ++k) b[at + k] = name[k];
    b[at + 11] = kColumns[i].type;
    b[at + 16] = static_cast<char>(kColumns[i].length);
    b[at + 17] = static_cast<char>(kColumns[i].decimals);
  }
  b[headerLength - 1] = 0x0D;
  for (const auto &row : rows) {
    // A blank in the first byte marks the record as not deleted.
    b += ' ';
    for (int i = 0; i < nFields; ++i)
      b += Fit(row[i], kColumns[i].length, kColumns[i].type == 'N');
  }
  b += '\x1A';
  // The temporary stream is closed at the end of the statement, so the file is complete before the
  // table layer or ogrinfo opens it.
  std::ofstream(path, std::ios::binary) << b;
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
    std::string sql = "SELECT COUNT(*) FROM PEOPLE WHERE " + where;
    std::string file = dbf.string();
    // The arguments go to the program without a shell, so the quotes and stars in the WHERE text
    // need no escaping.
    execlp("ogrinfo", "ogrinfo", "-ro", "-q", "-dialect", "SQLite", "-sql", sql.c_str(), file.c_str(), nullptr);
    // Reached only when ogrinfo could not be started. The parent sees status 127 and returns -1,
    // and _exit keeps the child from running the test program's exit handlers.
    _exit(127);
  }
  // The parent has to give up its write end, or the read loop would never see the end of the
  // output.
  close(fds[1]);
  std::string out;
  char buf[4096];
  // Reads to the end before waiting for the child, because a child blocked on a full pipe would
  // never exit.
  for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) out.append(buf, static_cast<size_t>(n));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  size_t at = out.find("COUNT(*) (Integer) = ");
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || at == std::string::npos) return -1;
  // 21 is the length of the text searched for, so the number starts right behind it.
  return std::stoi(out.substr(at + 21));
}

struct ExprTableTest : tabletest::TableTest {
  WorkArea *area = nullptr;
  fs::path file;

  void SetUp() override {
    tabletest::TableTest::SetUp();
    ASSERT_TRUE(InitSymbolTable());
    const char *first[] = {"Smith", "Small", "smith", "Jones", "Miller", "Schmidt", "Sm", "Grant"};
    const char *second[] = {"", " Anna", " Bo", " Christopher", " Di"};
    // A fixed seed, so running the same build again gives the same rows.
    std::mt19937 rng(7);
    std::vector<std::array<std::string, 5>> rows;
    for (int i = 0; i < 600; ++i) {
      std::string name = std::string(first[rng() % 8]) + second[rng() % 5];
      int age = static_cast<int>(rng() % 100);
      double weight = static_cast<double>(rng() % 15000) / 100.0;
      // Birth dates spread over 30000 days, about 82 years from 1930, so both the 1975 and the
      // 1990 conditions find records.
      int32_t born = DayNumber(1, 1, 1930) + static_cast<int32_t>(rng() % 30000);
      int32_t d, m, y;
      SplitDayNumber(born, d, m, y);
      char date[16];
      // A D field holds year, month and day as eight digits: 12 March 1950 becomes 19500312.
      std::snprintf(date, sizeof date, "%04d%02d%02d", y, m, d);
      rows.push_back({name, std::to_string(age), RealStr(weight, 7, 2), date, rng() % 3 ? "T" : "F"});
    }
    file = dir_ / "PEOPLE.DBF";
    WriteDbf(file, rows);
    ASSERT_EQ(OpenTable("PEOPLE", area, false, false, nullptr, 0, 0), 0);
    DateType = 6;
  }
  void TearDown() override {
    FreeSymbolTable();
    tabletest::TableTest::TearDown();
  }

  // Compiles once, then reads each record, binds it and counts those that hold.
  int Count(const std::string &condition, int mode) {
    NExType e;
    InitExpr(e, area, nullptr, mode, nullptr);
    EXPECT_EQ(CompileExpr(e, condition), 0) << condition;
    std::vector<uint8_t> buffer(static_cast<size_t>(area->recordLength));
    int n = 0;
    for (int32_t r = 1; r <= area->recordCount; ++r) {
      EXPECT_EQ(ReadRecord(area, r, buffer.data()), 0);
      // Binds the compiled expression to the bytes just read; the same buffer serves every record.
      SetExprRecord(e, area, buffer.data());
      int32_t t = TestExprCondition(e);
      EXPECT_TRUE(t == 0 || t == 1) << condition << " gave " << t;
      // TestExprCondition answers 0 when the condition holds and 1 when it does not, so the zeros
      // are counted.
      n += t == 0;
    }
    DoneExpr(e);
    return n;
  }
};

TEST_F(ExprTableTest, ConditionsCountTheSameRecordsAsOgr) {
  ASSERT_EQ(area->recordCount, 600);
  // The SQL side spells out what each mode has to mean. Mode 0 compares the whole text, mode 1
  // takes 'Sm*' as a pattern that respects case, and mode 2 ignores case and finds a text without
  // a star anywhere in the field.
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
    int oracle = OgrCount(file, c.ogrWhere);
    // Separates a failed ogrinfo run from a real difference in the counts.
    ASSERT_GE(oracle, 0) << "ogrinfo failed";
    EXPECT_EQ(mine, oracle);
    // A condition that matches no record would agree with the oracle without showing much.
    EXPECT_GT(mine, 0);
  }
}

TEST_F(ExprTableTest, FieldValuesHaveTheirTypes) {
  std::vector<uint8_t> record(static_cast<size_t>(area->recordLength));
  ASSERT_EQ(ReadRecord(area, 1, record.data()), 0);
  NExType e;
  InitExpr(e, area, record.data(), 0, nullptr);
  ASSERT_EQ(CompileExpr(e, "STR(AGE) + '/' + STR(WEIGHT, 8, 2) + '/' + BORN + '/' + STR(ALIVE)"), 0);
  std::string text;
  ASSERT_EQ(EvaluateExprText(e, text, 255), 0);
  const uint8_t *r = record.data();
  std::string age(reinterpret_cast<const char *>(r) + 21, 3);
  TrimStr(age);
  // The text before the first slash must be the AGE bytes of the record with their padding
  // trimmed.
  EXPECT_EQ(text.substr(0, text.find('/')), age);
  EXPECT_EQ(std::count(text.begin(), text.end(), '.'), 3);  // WEIGHT and the date's two points
  EXPECT_EQ(ExprResultKind(e), kExString);
  DoneExpr(e);
}

}  // namespace

namespace {

TEST_F(ExprTableTest, PseudoFieldsAndRawFieldBytes) {
  // Record numbers 1 to 600 contain 200 multiples of three.
  EXPECT_EQ(Count("RECNO MOD 3 = 0", 0), 200);
  // The table is written with five columns and no deleted record, so this has to hold everywhere.
  EXPECT_EQ(Count("FIELDCOUNT = 5 AND RECCOUNT = 600 AND NOT(DELETED)", 0), 600);
  // Ties the position and length reported for AGE to the value decoded from the same bytes.
  EXPECT_EQ(Count("GRAW(FLDPOS('AGE'), FLDLEN('AGE')) = STR(AGE)", 0), 600);
  EXPECT_EQ(Count("FIELD(2) = 'AGE' AND SYMBOL('WEIGHT') = 7", 0), 600);
}

}  // namespace

namespace {

// The same hooks behind another address: the evaluator then cannot tell that they are
// quiet and evaluates both sides of every AND.
int32_t FetchPlain(int32_t code, WorkArea *area, uint8_t *recordBuffer, ExprValue &value) {
  return FetchNameValue(code, area, recordBuffer, value);
}
uint8_t FullTextPlain(std::string_view words, WorkArea *area, uint8_t *recordBuffer, int32_t mode, int32_t caseFlag) {
  return FullTextMatch(words, area, recordBuffer, mode, caseFlag);
}

// Every error entry, as one text; the stack is left empty.
std::string TakeErrors() {
  // Each entry starts with a blank, and a result number contains none, so a blank in an Outcome
  // text means that at least one error was reported.
  std::string out;
  int32_t id = 0, passed = 0, io = 0;
  std::string text;
  while (NextErrorEntry(id, passed, io, text)) out += " " + std::to_string(id) + "/" + std::to_string(passed) + ":" + text;
  ClearErrorStack();
  return out;
}

// Result and every error entry of one evaluation.
std::string Outcome(NExType &e) {
  // Kept in a statement of its own: the condition must run before its errors are taken, and within
  // one sum the order of the two calls would be open.
  const std::string result = std::to_string(TestExprCondition(e));
  return result + TakeErrors();
}

TEST_F(ExprTableTest, AndLeavesOutOnlyRightSidesThatCannotFail) {
  FullTextFn keepFullText = FullTextHook;
  // The right sides are of both kinds. 10 / (AGE - AGE) divides by zero, so leaving it out where
  // NAME is not Miller would lose an error that the other route reports, while a plain comparison
  // of NAME can be left out unseen.
  const char *const conditions[] = {
      "AGE > 50 AND NAME = 'Smith'",
      "NAME = 'Smith' AND AGE > 50",
      "AGE > 50 AND FULLTEXT('anna')",
      "NAME = 'Sm*' AND FULLTEXT('smith,anna', 1)",
      "NAME = 'Jones' AND FULLTEXT('ANNA', 0, 1)",
      "NAME = 'Jones' AND FULLTEXT('anna', 300)",
      "NAME = 'Jones' AND (AGE > 10 OR FULLTEXT('bo'))",
      "NAME = 'Miller' AND 10 / (AGE - AGE) = 1",
      "(NAME = 'Grant' AND NAME = 'Sm') AND AGE > 1",
      "ALIVE AND NAME = 'Smith' AND FULLTEXT('anna') AND AGE > 3",
      "1 = 0 AND AGE > 3",
      "NAME = 'Smith' AND BORN = '01.01.1950'",
      "NAME = 'Smith' AND NAME = 'Sm*' OR AGE > 90",
  };
  std::vector<uint8_t> buffer(static_cast<size_t>(area->recordLength));
  int errors = 0;
  for (const char *condition : conditions) {
    SCOPED_TRACE(condition);
    NExType e;
    InitExpr(e, area, nullptr, 1, nullptr);
    ASSERT_EQ(CompileExpr(e, condition), 0);
    for (int32_t r = 1; r <= area->recordCount; ++r) {
      ASSERT_EQ(ReadRecord(area, r, buffer.data()), 0);
      // Changes records 7, 14 and so on up to 595, which makes 85 per condition. The change is
      // made before binding, so both runs see the same bytes.
      if (r % 7 == 0) std::copy_n("x 9", 3, buffer.begin() + 21);  // AGE that is no number
      SetExprRecord(e, area, buffer.data());
      // Both runs share the compiled expression and the buffer; only the hook addresses differ, so
      // a different outcome must come from the route taken.
      FetchNameValueHook = FetchNameValue;
      FullTextHook = FullTextMatch;
      const std::string fast = Outcome(e);
      FetchNameValueHook = FetchPlain;
      FullTextHook = FullTextPlain;
      const std::string plain = Outcome(e);
      EXPECT_EQ(fast, plain) << "record " << r;
      errors += fast.find(' ') != std::string::npos;
    }
    DoneExpr(e);
  }
  FetchNameValueHook = FetchNameValue;
  FullTextHook = keepFullText;
  EXPECT_GT(errors, 0);  // the bad AGE values are reported on both paths
}

// Field names read straight from the record give what the fetch hook gives: values and errors.
TEST_F(ExprTableTest, DirectFieldFetchMatchesTheHook) {
  // Each text is exactly three characters, as copy_n takes that many. They cover both alignments,
  // signs, blanks, stars and forms that are not plain whole numbers.
  const char *const ages[] = {"  7", "-12", "7  ", " 7 ", "***", "   ", "x 9", "1.5", "+5 ", "1e2", "0-1"};
  // The explicit length keeps the two null bytes in the third name; without it the string would
  // end at the h.
  const std::string names[] = {"Smith", "  Smith", std::string("Smith\0\0", 7), "", "O'Neil"};
  const char alive[] = {'T', 'F', '?', ' '};
  const char *const conditions[] = {
      "AGE = 7", "AGE = -12", "AGE > 0 AND NAME = 'Smith'", "NAME = 'Smith'", "LEN(NAME) > 4",
      "ALIVE", "AGE + 1 > 0", "WEIGHT > 0 OR AGE = 0", "NAME + STR(AGE) <> ''",
  };
  std::vector<uint8_t> buffer(static_cast<size_t>(area->recordLength));
  // Supplies real bytes for WEIGHT and BORN, which the loops below leave alone.
  ASSERT_EQ(ReadRecord(area, 1, buffer.data()), 0);
  int hits = 0;
  for (const char *condition : conditions) {
    SCOPED_TRACE(condition);
    NExType e;
    InitExpr(e, area, buffer.data(), 0, nullptr);
    ASSERT_EQ(CompileExpr(e, condition), 0);
    for (const char *age : ages)
      for (const std::string &n : names)
        for (char a : alive) {
          // Blanks the whole field first, so a short name does not keep the tail of the one before
          // it.
          std::fill_n(buffer.begin() + 1, 20, ' ');
          std::copy(n.begin(), n.end(), buffer.begin() + 1);
          std::copy_n(age, 3, buffer.begin() + 21);
          buffer[39] = static_cast<uint8_t>(a);
          FetchNameValueHook = FetchNameValue;
          const std::string direct = Outcome(e);
          FetchNameValueHook = FetchPlain;
          const std::string plain = Outcome(e);
          // Put back in every round, so the standard hook is also in place when the test ends.
          FetchNameValueHook = FetchNameValue;
          EXPECT_EQ(direct, plain) << "AGE '" << age << "' NAME '" << n << "' ALIVE " << a;
          // The text is exactly "0" only when the condition holds and no error was reported.
          hits += direct == "0";
        }
    DoneExpr(e);
  }
  // Without one condition that holds, the two routes could agree on failures alone.
  EXPECT_GT(hits, 0);
}

}  // namespace

namespace {

// The tree walk alone with the standard hooks: what TestExprCondition answers without its
// flat form.
std::string TreeOutcome(NExType &e) {
  std::string out;
  if (int32_t err = EvaluateRoot(e); err != 0) {
    // Reports the failure with its number and the expression text, because the error entries are
    // compared as well as the result.
    PushErr(err, 12130100, e.text);
    out = std::to_string(err);
  } else {
    const ExprNode &r = *e.root;
    // A zero number or an empty string counts as not holding and gives "1", in line with the
    // answers of TestExprCondition.
    const bool empty = r.type == kExInteger ? r.value.integerValue == 0
                     : r.type == kExReal    ? r.value.realValue == 0.0
                                            : r.value.stringValue.empty();
    out = empty ? "1" : "0";
  }
  return out + TakeErrors();
}

// The flat form of a condition answers as the tree walk does, errors included, for every byte
// pattern of the fields it reads; where it cannot (a number that is no plain number, a date,
// a memo beside FULLTEXT) the tree walk answers. flat: the flat form must answer some records.
TEST_F(ExprTableTest, FlatConditionMatchesTheTreeWalk) {
  struct Case {
    const char *condition;
    bool flat;
  };
  const Case cases[] = {
      {"AGE = 7", true},
      {"AGE <> 7", true},
      {"AGE >= -12", true},
      {"7 > AGE", true},
      {"AGE = 1.5", true},
      {"AGE", true},
      {"WEIGHT > 1", true},
      {"WEIGHT = 1.5", true},
      {"WEIGHT <= -0.25", true},
      {"WEIGHT <> 0", true},
      {"AGE = WEIGHT", true},
      {"NAME = 'Smith'", true},
      {"NAME <> 'Smith'", true},
      {"NAME > 'Sm'", true},
      {"NAME < 'smith'", true},
      {"'Smith' <= NAME", true},
      {"NAME = \"O'Neil\"", true},
      {"NAME = ''", true},
      {"NAME = ' Smith'", true},
      {"NAME <> 'Smith '", true},
      {"'Sm' = NAME OR NAME = 'smith'", true},
      {"NAME = 'Sm*'", true},
      {"ALIVE", true},
      {"ALIVE AND AGE > 5", true},
      {"ALIVE OR NAME = 'Sm'", true},
      {"AGE > 5 AND NAME = 'Smith'", true},
      {"NAME = 'Smith' AND AGE > 5", true},
      {"NAME = 'Smith' OR AGE > 5", true},
      {"AGE > 5 OR NAME = 'Smith'", true},
      {"(AGE > 5 OR WEIGHT < 0) AND NAME <> ''", true},
      {"NAME = 'Smith' AND (ALIVE OR AGE = 7) AND WEIGHT > 0", true},
      {"1 = 0 AND AGE > 3", true},
      {"NAME = 'Smith' AND FULLTEXT('smi')", true},
      {"AGE > 5 AND FULLTEXT('SMITH', 0, 1)", true},
      {"NAME = 'Sm' OR FULLTEXT('neil', 1, 1)", true},
      {"FULLTEXT(\"smith,o'neil\", 1) AND AGE < 50", true},
      {"NAME = 'x' AND FULLTEXT('smith', 3)", true},
      {"NAME = 'Jones' AND FULLTEXT('anna', 300)", false},
      {"NAME = 'Smith' AND BORN = '01.01.1950'", false},
      {"BORN = '01.01.1950' OR NAME = 'Smith'", false},
      {"DELETED OR NAME = 'Smith'", false},
      {"ALIVE + 0 > 0", false},
      {"NAME = 'Miller' AND 10 / (AGE - AGE) = 1", false},
      {"UPCASE(NAME) = 'SMITH'", false},
  };
  // Again three bytes each. copy_n counts and does not stop at a null, so the entry of three nulls
  // reaches the record whole.
  const char *const ages[] = {"  7", "-12", "7  ", " 7 ", "***", "   ", "x 9", "1.5", "+5 ", "1e2", "0-1", "\0\0\0", " -0"};
  // Each text fills the seven bytes of WEIGHT, with exponents, bare points, a lone sign and stars
  // among them.
  const char *const weights[] = {"   1.50", "  -0.25", "*******", "       ", " 1e+2  ", "    .5 ", "  12.  ", "   -   "};
  const std::string names[] = {"Smith", "  Smith", std::string("Smith\0\0", 7), "", "O'Neil", "smith", "Sm", "Smith*",
                               "\xE4rger"};
  const char alive[] = {'T', 'F', '?', ' ', '1'};
  // As the table was opened; NAME made a memo field; WEIGHT made a character field.
  const uint8_t nameTypes[] = {area->Field(1).type, ftMemo, area->Field(1).type};
  // Read with the same index as nameTypes, so each layout changes at most one of the two fields.
  const uint8_t weightTypes[] = {area->Field(3).type, area->Field(3).type, ftChar};
  std::vector<uint8_t> buffer(static_cast<size_t>(area->recordLength));
  ASSERT_EQ(ReadRecord(area, 1, buffer.data()), 0);
  FullTextFn keepFullText = FullTextHook;
  FullTextHook = FullTextMatch;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.condition);
    NExType e;
    InitExpr(e, area, buffer.data(), 0, nullptr);
    ASSERT_EQ(CompileExpr(e, c.condition), 0);
    int answered = 0;
    // Each condition meets 3 layouts, 13 ages, 8 weights and 9 names, which makes 2808 records.
    for (size_t layout = 0; layout < std::size(nameTypes); ++layout) {
      // Retyped in place after compiling: the flat form must see it at the next test.
      area->Field(1).type = nameTypes[layout];
      area->Field(3).type = weightTypes[layout];
      for (const char *age : ages)
        for (const char *weight : weights)
          for (size_t k = 0; k < std::size(names); ++k) {
            const std::string &n = names[k];
            std::fill_n(buffer.begin() + 1, 20, ' ');
            std::copy(n.begin(), n.end(), buffer.begin() + 1);
            std::copy_n(age, 3, buffer.begin() + 21);
            std::copy_n(weight, 7, buffer.begin() + 24);
            // Derives the ALIVE byte from the other two choices, where a further loop would
            // multiply the rounds by five. With k = 2 and an age that starts with a blank, (2 +
            // 32) % 5 is 4, which picks '1'.
            buffer[39] = static_cast<uint8_t>(alive[(k + static_cast<size_t>(age[0])) % std::size(alive)]);
            // Marks the record as deleted for names 0, 4 and 8, so the DELETED condition meets
            // both states.
            buffer[0] = k % 4 == 0 ? '*' : ' ';
            // Asked directly, because the outcome text does not tell which form gave the answer. A
            // negative number means that the flat form gave none.
            answered += TestFlatCondition(e) >= 0;
            // Each of the three outcomes empties the error stack, so the entries of one route
            // cannot show up in the next.
            const std::string flat = Outcome(e);
            const std::string tree = TreeOutcome(e);
            FetchNameValueHook = FetchPlain;
            FullTextHook = FullTextPlain;
            const std::string plain = Outcome(e);
            FetchNameValueHook = FetchNameValue;
            FullTextHook = FullTextMatch;
            EXPECT_EQ(flat, tree) << "AGE '" << age << "' WEIGHT '" << weight << "' NAME '" << n << "' layout " << layout;
            EXPECT_EQ(flat, plain) << "AGE '" << age << "' WEIGHT '" << weight << "' NAME '" << n << "' layout " << layout;
          }
    }
    // Entry 0 holds the types as opened, so the next condition is compiled against the original
    // layout.
    area->Field(1).type = nameTypes[0];
    area->Field(3).type = weightTypes[0];
    // Works both ways: a case marked false also fails if the flat form answers even one record.
    EXPECT_EQ(answered > 0, c.flat);
    DoneExpr(e);
  }
  FullTextHook = keepFullText;
}

// A recompiled condition gets a new flat form; a freed one has none.
TEST_F(ExprTableTest, FlatConditionFollowsTheCompiledText) {
  std::vector<uint8_t> buffer(static_cast<size_t>(area->recordLength));
  NExType e;
  InitExpr(e, area, buffer.data(), 0, nullptr);
  // One NExType is compiled 40 times here with no DoneExpr in between, so a flat form left over
  // from an earlier text would show up as a wrong answer.
  for (int32_t r = 1; r <= 20; ++r) {
    ASSERT_EQ(ReadRecord(area, r, buffer.data()), 0);
    const std::string name = std::string(FieldTextInPlace(area->Field(1), buffer.data()));
    ASSERT_EQ(CompileExpr(e, "NAME = " + QuoteAsLiteral(name)), 0);
    EXPECT_EQ(TestExprCondition(e), 0) << name;
    ASSERT_EQ(CompileExpr(e, "NAME <> " + QuoteAsLiteral(name)), 0);
    // Only the operator changed, so the answer on the same record must turn from 0 to 1.
    EXPECT_EQ(TestExprCondition(e), 1) << name;
  }
  DoneExpr(e);
  EXPECT_EQ(e.flat, nullptr);
  // Once freed, the expression has to report that it has no flat answer.
  EXPECT_EQ(TestFlatCondition(e), -1);
}

}  // namespace
