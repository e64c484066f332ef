// Expression scanner, parser and evaluator: tables of expressions and what they give.
#include "engine/NPScan.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "engine/HDDEF.h"
#include "engine/NPScanTestHooks.h"
#include "support/HSmes3.h"
#include "support/hserr2.h"

namespace {

using npscan_test::FakeNames;
using npscan_test::Outcome;
using npscan_test::Eval;

// Gives each test a fresh error stack and a small table of names that stands behind the
// expressions. The values are picked to tell readings apart: with A=10, B=3 and C=4, "A MOD B * C"
// gives 4 when MOD is done first and would give 10 the other way round. N is stored as an INTEGER
// and X as a REAL, and the type tests rely on that.
struct ExprTest : ::testing::Test {
  FakeNames names;
  void SetUp() override {
    // A failed ASSERT here ends SetUp and keeps the test body from running, so no expression is
    // tried without an error stack.
    ASSERT_TRUE(CreateErrorStack());
    names.Install();
    names.Set("NAME", std::string("Smith"));
    names.Set("N", 5);
    names.Set("X", 2.5);
    names.Set("A", 10);
    names.Set("B", 3);
    names.Set("C", 4);
  }
  void TearDown() override {
    names.Remove();
    // The date format is shared by the whole process. Other tests expect "1.1.2000" to be read as
    // a date, so a test that changes the format must not leave its own behind.
    npscan_test::SetDateType(6);
    FreeErrorStack();
  }
};

// Expected outcome: an error id, or a value of a kind.
struct Case {
  const char *text;
  // Zero means the expression must succeed; then kind and one of the two value fields count. With
  // an error id the rest of the row is ignored.
  int32_t error;
  uint8_t kind;
  // A double holds each 32-bit integer exactly, so one field serves both number kinds, and
  // -2147483648 can be written without overflowing an int literal.
  double number;    // INTEGER or REAL
  const char *str;  // STRING
};
constexpr uint8_t kI = kExInteger, kR = kExReal, kS = kExString;

// True when the error stack holds id passed on as passedOn.
bool StackHas(int32_t id, int32_t passedOn) {
  // Slots are numbered from 1, and the whole stack is searched because an error on its way out may
  // leave further entries above the one wanted.
  for (int s = 1; s <= kErrorStackSlots; ++s)
    if (ErrorSlot(s).id == id && ErrorSlot(s).passedOnId == passedOn) return true;
  return false;
}

// Compares one outcome with its row. The error is checked first, and the value only when success
// was both expected and reached, so a wrong error gives one clear failure and not a second one
// about a value that was never set.
void Check(const Case &c, const Outcome &o, const std::string &label) {
  SCOPED_TRACE(label + c.text);
  EXPECT_EQ(o.error, c.error);
  if (c.error != 0 || o.error != 0) return;
  // The kinds are bytes, which the test library would print as characters; as int they show up as
  // numbers in a failure message.
  EXPECT_EQ(static_cast<int>(o.value.kind), static_cast<int>(c.kind));
  if (c.kind == kS) {
    // The expected text is a C string and ends at its first zero byte. A result holding CHR(0)
    // therefore cannot stand in a row, and "#0 = CHR(0)" makes that comparison inside the
    // expression.
    EXPECT_EQ(o.value.stringValue, c.str);
  } else if (c.kind == kI) {
    EXPECT_EQ(o.value.integerValue, static_cast<int32_t>(c.number));
  } else {
    // The tolerance is absolute for small numbers and relative above 1: 1e-9 for 0.15, but about
    // 2.1 for 2147483648.
    EXPECT_NEAR(o.value.realValue, c.number, 1e-9 * std::max(1.0, std::fabs(c.number)));
  }
}

// Several rows fix choices that are easy to break. "7 * 3 DIV 2" is 7 because DIV binds tighter (3
// DIV 2 = 1), and "2 ^ 3 ^ 2" is 64 because powers go from left to right. A minus sign directly
// before digits belongs to the literal and keeps INTEGER, while "-(1)" and "-N" give REAL. A time
// becomes seconds: 12:30 is 43200 + 1800 = 45000. What follows ";" is ignored, so "A=10;B=2" tests
// A alone. 2147483648 no longer fits an INTEGER and is read as a REAL.
const Case kScanParseCases[] = {
    {"1 + 2 * 3", 0, kI, 7, ""},
    {"10 - 2 - 3", 0, kI, 5, ""},
    {"7 * 3 DIV 2", 0, kI, 7, ""},
    {"2 ^ 3 ^ 2", 0, kI, 64, ""},
    {"-5", 0, kI, -5, ""},
    {"3 - -5", 0, kI, 8, ""},
    {"A -5", 0, kI, 5, ""},
    {"-(1)", 0, kR, -1.0, ""},
    {"-12:30", 12061701, 0, 0, ""},
    {"'it''s'", 12061301, 0, 0, ""},
    {"#65", 0, kS, 0, "A"},
    {"#300", 12030201, 0, 0, ""},
    {"$1F", 0, kI, 31, ""},
    {"$1f", 12061301, 0, 0, ""},
    {"A=1;B=2", 0, kI, 0, ""},
    {"A=10;B=2", 0, kI, 1, ""},
    {"24.12", 0, kR, 24.12, ""},
    {"()", 12061601, 0, 0, ""},
    {"AT('a',,'b')", 12061401, 0, 0, ""},
    {"1,2", 12062001, 0, 0, ""},
    {"(1+2", 12061101, 0, 0, ""},
    {"1+", 12062101, 0, 0, ""},
    {"SUBSTR('abc', 1, 2, 3)", 12070901, 0, 0, ""},
    {"LEN('a', 'b')", 12070601, 0, 0, ""},
    {"IFF(1, 'a', 2)", 12071001, 0, 0, ""},
    {"'a' + 1", 12070201, 0, 0, ""},
    {"'a' - 'b'", 12070401, 0, 0, ""},
    {"1.5 DIV 2", 12070101, 0, 0, ""},
    // Further scanner cases.
    {"", 12060101, 0, 0, ""},
    {"   ", 12060101, 0, 0, ""},
    {"; only a comment", 12060101, 0, 0, ""},
    {"2E3", 0, kR, 2000, ""},
    {"1.5e-1", 0, kR, 0.15, ""},
    {"1.2.3.4", 12010101, 0, 0, ""},
    {"12:30", 0, kI, 45000, ""},
    {"12:30:15", 0, kI, 45015, ""},
    {"25:00", 12010101, 0, 0, ""},
    {"#", 12060401, 0, 0, ""},
    {"1 -", 12060201, 0, 0, ""},
    {"$", 12060701, 0, 0, ""},
    {"$FFFFFFFF", 0, kI, -1, ""},
    {"#0 = CHR(0)", 0, kI, 1, ""},
    {"#99999999999", 12030101, 0, 0, ""},
    {"'abc", 12040101, 0, 0, ""},
    {"\"it's\"", 0, kS, 0, "it's"},
    {"'x' + \"y\"", 0, kS, 0, "xy"},
    {"NOSUCH(1)", 12050101, 0, 0, ""},
    {"len('abc')", 0, kI, 3, ""},
    {"UNKNOWN", 12090101, 0, 0, ""},
    {"1 2", 12061301, 0, 0, ""},
    {"1 + * 2", 12061201, 0, 0, ""},
    {"LEN 'a'", 12090101, 0, 0, ""},
    {"(1) 2", 12061501, 0, 0, ""},
    {"(1, 2)", 12071301, 0, 0, ""},
    {"(* 2)", 12061601, 0, 0, ""},
    {"(-3)", 0, kI, -3, ""},
    {"(-N)", 0, kR, -5, ""},
    {"-N", 0, kR, -5, ""},
    {"1 +)", 12061101, 0, 0, ""},
    {"(1))", 12061101, 0, 0, ""},
    {"2147483648", 0, kR, 2147483648.0, ""},
    {"-2147483648", 0, kR, -2147483648.0, ""},
    {"((((1))))", 0, kI, 1, ""},
    {"AT('b', 'abc') + LEN('xy')", 0, kI, 4, ""},
    {"SUBSTR('abc')", 0, kS, 0, "a"},
    {"STR(1, 2, 3, 4, 5)", 12071501, 0, 0, ""},
    {"LEN(5)", 12070701, 0, 0, ""},
    {"CHR(65.0)", 12070701, 0, 0, ""},
    {"ABS('a')", 12070801, 0, 0, ""},
    {"1 / 'a'", 12070301, 0, 0, ""},
    {"1 $ 'a'", 12070501, 0, 0, ""},
    {"'a' = 1", 12070201, 0, 0, ""},
};

TEST_F(ExprTest, ScannerAndParserCases) {
  // Rows are independent of each other. Check adds the expression's text to a failure message, so
  // the label can stay empty.
  for (const Case &c : kScanParseCases) Check(c, Eval(c.text), "");
}

TEST_F(ExprTest, BlankBeforeBracketMakesANameNotACall) {
  // LEN is also a built-in function. Giving the name a value makes sure that the error below comes
  // from two operands standing side by side, and not from an unknown name, which would be
  // 12090101.
  names.Set("LEN", 42);
  Outcome o = Eval("LEN (NAME)");  // a name followed by a bracket: two operands
  EXPECT_EQ(o.error, 12061301);
  // Without a bracket right after it, LEN is looked up as a name: 42 + 1 = 43.
  o = Eval("LEN + 1");
  EXPECT_EQ(o.error, 0);
  EXPECT_EQ(o.value.integerValue, 43);
}

// The same characters can be a date, a number or a subtraction, depending on the format. Under
// format 7 "5-3" is taken for a date and refused, while the blanks in "5 - 3" make it a
// subtraction. Under format 6 "24.12" stays a REAL, since a date needs its third part. Dates turn
// into day numbers: from 1.1.2000 (730486) to 24.12.2001 (731209) are 366 days of the leap year
// 2000 plus 357, together 723.
TEST_F(ExprTest, DateLiteralsFollowTheDateFormat) {
  const struct {
    int dateType;
    const char *text;
    int32_t error;
    uint8_t kind;
    double number;
  } cases[] = {
      {6, "24.12.2001", 0, kI, 731209},
      {6, "24.12", 0, kR, 24.12},
      {6, "31.4.2001", 12010101, 0, 0},
      {2, "2001-12-24", 0, kI, 731209},
      {7, "5-3", 12010101, 0, 0},
      {7, "5 - 3", 0, kI, 2},
      {3, "24/12/2001", 0, kI, 731209},
      {6, "1.1.2000", 0, kI, 730486},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    // The format must be set before Eval, because the literal is read while the text is scanned.
    // TearDown puts 6 back.
    npscan_test::SetDateType(c.dateType);
    Outcome o = Eval(c.text);
    EXPECT_EQ(o.error, c.error);
    if (o.error == 0 && c.error == 0) {
      EXPECT_EQ(o.value.kind, c.kind);
      if (c.kind == kI) {
        EXPECT_EQ(o.value.integerValue, static_cast<int32_t>(c.number));
      } else {
        EXPECT_DOUBLE_EQ(o.value.realValue, c.number);
      }
    }
  }
}

// Every operator at its level, and the binding order of the levels.
const Case kOperatorCases[] = {
    {"1 OR 0", 0, kI, 1, ""},
    {"0 | 0", 0, kI, 0, ""},
    {"-1 OR 0", 0, kI, 0, ""},
    {"2 AND 1", 0, kI, 0, ""},
    {"3 AND 1", 0, kI, 1, ""},
    {"3 & 1", 0, kI, 1, ""},
    {"1 = 1", 0, kI, 1, ""},
    {"1 <> 1", 0, kI, 0, ""},
    {"2 >= 2", 0, kI, 1, ""},
    {"2 > 2", 0, kI, 0, ""},
    {"1 <= 2", 0, kI, 1, ""},
    {"1 < 2", 0, kI, 1, ""},
    {"1 < 1.5", 0, kI, 1, ""},
    {"2.0 = 2", 0, kI, 1, ""},
    {"-16 SHR 28", 0, kI, 15, ""},
    {"1 SHL 33", 0, kI, 2, ""},
    {"1 SHL 31", 0, kI, -2147483648.0, ""},
    {"1 + 2", 0, kI, 3, ""},
    {"1 + 2.5", 0, kR, 3.5, ""},
    {"'ab' + 'cd'", 0, kS, 0, "abcd"},
    {"5 - 7", 0, kI, -2, ""},
    {"6 * 7", 0, kI, 42, ""},
    {"6 * 0.5", 0, kR, 3, ""},
    {"7 DIV 2", 0, kI, 3, ""},
    {"7 DIV -2", 0, kI, -3, ""},
    {"-7 DIV 2", 0, kI, -3, ""},
    {"7 / 2", 0, kR, 3.5, ""},
    {"7 MOD 3", 0, kI, 1, ""},
    {"-7 MOD 2", 0, kI, -1, ""},
    {"7 % -3", 0, kI, 1, ""},
    {"2 ^ 10", 0, kI, 1024, ""},
    {"2 SQR 3", 0, kI, 8, ""},
    {"(-2) ^ 3", 0, kI, -8, ""},
    {"0 ^ 0", 0, kI, 0, ""},
    {"5 ^ 0", 0, kI, 1, ""},
    {"2.0 ^ 0.5", 0, kR, 1.4142135623730951, ""},
    {"(-2.0) ^ 3.0", 0, kR, -8.0, ""},
    {"(-2.0) ^ 2.0", 0, kR, 4.0, ""},
    {"2.0 ^ 3.0 = 8", 0, kI, 1, ""},
    {"10.0 ^ 2 = 100", 0, kI, 1, ""},
    {"2 ^ 0.5", 0, kR, 1.4142135623730951, ""},
    {"0.0 ^ 2.0", 0, kR, 0, ""},
    {"'ab' $ 'xABy'", 0, kI, 1, ""},
    {"'ab' IN 'xaby'", 0, kI, 1, ""},
    {"'' $ 'abc'", 0, kI, 0, ""},
    {"'abc' $ 'ab'", 0, kI, 0, ""},
    // Binding: comparisons looser than arithmetic; "+" looser than "-", "*", DIV, "/", MOD.
    {"1 + 2 = 3", 0, kI, 1, ""},
    {"1 = 1 AND 2 = 2", 0, kI, 1, ""},
    {"1 = 2 OR 2 = 2", 0, kI, 1, ""},
    {"1 OR 0 AND 0", 0, kI, 1, ""},
    {"2 = 2 <> 0", 0, kI, 0, ""},
    {"A MOD B * C", 0, kI, 4, ""},
    {"10 - 2 * 3", 0, kI, 4, ""},
    {"10 - 4 + 3", 0, kI, 9, ""},
    {"2 * 3 ^ 2", 0, kI, 18, ""},
    {"8 / 2 ^ 2", 0, kR, 2, ""},
    {"1 SHL 2 + 1", 0, kI, 8, ""},
    {"'b' $ 'abc' = 1", 0, kI, 1, ""},
    {"(1 + 2) * 3", 0, kI, 9, ""},
};

// Some rows look wrong until the binding is worked out. "2 = 2 <> 0" is 0 because "<>" goes first:
// 2 <> 0 is 1, and 2 = 1 is 0. "1 SHL 2 + 1" is 1 SHL 3 = 8, and "1 OR 0 AND 0" is 1 because AND
// goes first. AND works on bits, so "2 AND 1" is 0 and "3 AND 1" is 1. "1 SHL 33" shifts by 33 -
// 32 = 1, and "-16 SHR 28" fills with zero bits and gives 15.
TEST_F(ExprTest, OperatorsAndPrecedence) {
  for (const Case &c : kOperatorCases) Check(c, Eval(c.text), "");
}

// Result types of the operators.
TEST_F(ExprTest, TypeRules) {
  // The kind is settled when the expression is compiled, from the kinds of the operands and not
  // from their values. "N / N" is REAL although 5 / 5 is whole, and "IFF(1, N, X)" is REAL
  // although the branch taken is an INTEGER.
  const struct {
    const char *text;
    uint8_t kind;
  } cases[] = {
      {"N + N", kI}, {"N + X", kR}, {"X + N", kR}, {"NAME + NAME", kS}, {"N - N", kI},
      {"N - X", kR}, {"N * N", kI}, {"X * X", kR}, {"N ^ N", kI}, {"N ^ X", kR},
      {"N / N", kR}, {"N DIV N", kI}, {"N MOD N", kI}, {"NAME = NAME", kI}, {"X < N", kI},
      {"NAME $ NAME", kI}, {"IFF(1, N, N)", kI}, {"IFF(1, N, X)", kR}, {"IFF(1, 'a', 'b')", kS},
      {"ABS(N)", kI}, {"ABS(X)", kR}, {"ROUND(N)", kR}, {"TRUNC(X)", kI}, {"SUBSTR(NAME)", kS},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    NExType e;
    // The arguments after the expression are the work area, the record buffer, the compare mode
    // and the owner for dialogs. This test needs none of them.
    InitExpr(e, nullptr, nullptr, 0, nullptr);
    ASSERT_EQ(CompileExpr(e, c.text), 0);
    // Read from the compiled tree without evaluating it, so a caller can know the kind before
    // there is a value.
    EXPECT_EQ(ExprResultKind(e), c.kind);
    DoneExpr(e);
  }
}

// Run-time failures give their ids, never undefined behaviour.
const Case kArithmeticCases[] = {
    {"1 / 0", 12080401, 0, 0, ""},
    {"1.5 / 0.0", 12080401, 0, 0, ""},
    {"5 DIV 0", 12080201, 0, 0, ""},
    {"5 MOD 0", 12080301, 0, 0, ""},
    {"2 ^ -1", 12080501, 0, 0, ""},
    {"10 ^ 40", 12080601, 0, 0, ""},
    {"2 ^ 31", 12080701, 0, 0, ""},
    {"(-2) ^ 31", 0, kI, -2147483648.0, ""},
    {"(-3) ^ 21", 12080701, 0, 0, ""},
    {"1 ^ 2000000000", 0, kI, 1, ""},
    {"(-1) ^ 2000000001", 0, kI, -1, ""},
    {"10.0 ^ 40.0", 12080701, 0, 0, ""},
    {"(-8.0) ^ 0.5", 12083100, 0, 0, ""},
    {"2147483647 + 1", 12083200, 0, 0, ""},
    {"-2147483647 - 2", 12083200, 0, 0, ""},
    {"65536 * 65536", 12083200, 0, 0, ""},
    {"(-2147483647 - 1) DIV -1", 12083200, 0, 0, ""},
    {"(-2147483647 - 1) MOD -1", 0, kI, 0, ""},
    {"ABS(-2147483647 - 1)", 12083200, 0, 0, ""},
    {"1E308 * 10.0", 12083000, 0, 0, ""},
    {"1E308 + 1E308", 12083000, 0, 0, ""},
    {"-1E308 - 1E308", 12083000, 0, 0, ""},
    {"1E300 / 1E-300", 12083000, 0, 0, ""},
    {"TRUNC(3000000000.0)", 12081801, 0, 0, ""},
    {"TRUNC(-3000000000.0)", 12083200, 0, 0, ""},
    {"LOG(10, 0)", 12082900, 0, 0, ""},
    {"LOG(10, -1)", 12083100, 0, 0, ""},
    {"LOG(3, 9)", 12083400, 0, 0, ""},
    {"ROUND(1.0, 400)", 12083000, 0, 0, ""},
    {"DOW(2147483647)", 0, kI, 6, ""},
};

// The rows sit on both sides of each limit. 2 ^ 31 is one more than the largest INTEGER and fails,
// while (-2) ^ 31 is exactly the smallest and succeeds. That smallest number is written as
// -2147483647 - 1, because the scanner turns 2147483648 into a REAL. Dividing it by -1 overflows,
// but its remainder is a plain 0. The huge exponents on 1 and -1 must give 1 and -1 without an
// overflow error.
TEST_F(ExprTest, ArithmeticFailures) {
  for (const Case &c : kArithmeticCases) Check(c, Eval(c.text), "");
}

// Every built-in function.
const Case kFunctionCases[] = {
    {"AT('b', 'abc')", 0, kI, 2, ""},
    {"AT('x', 'abc')", 0, kI, 0, ""},
    {"AT('', 'abc')", 0, kI, 0, ""},
    {"SUBSTR('abc', 2)", 0, kS, 0, "b"},
    {"SUBSTR('abc', 2, 5)", 0, kS, 0, "bc"},
    {"SUBSTR('abc', 9)", 0, kS, 0, ""},
    {"SUBSTR('', 1)", 0, kS, 0, ""},
    {"SUBSTR('')", 0, kS, 0, ""},
    {"SUBSTR('abc', 0)", 12081001, 0, 0, ""},
    {"SUBSTR('abc', 256)", 12081001, 0, 0, ""},
    {"SUBSTR('abc', 1, 0)", 12081101, 0, 0, ""},
    {"STR(42)", 0, kS, 0, "42"},
    {"STR(2.5)", 0, kS, 0, "2.5"},
    {"STR(3.0)", 0, kS, 0, "3"},
    {"STR(3.7, 5)", 0, kS, 0, "    3"},
    {"STR(42, 5)", 0, kS, 0, "   42"},
    {"STR(3.14159, 8, 2)", 0, kS, 0, "    3.14"},
    {"STR(42, 5, 2)", 0, kS, 0, "   42"},
    {"STR(3.7, 0)", 0, kS, 0, "3.7"},
    {"STR(1, 41)", 12081201, 0, 0, ""},
    {"STR(1.0, 8, 0)", 12081301, 0, 0, ""},
    {"STR(1.0, 8, 13)", 12081301, 0, 0, ""},
    {"STR(1.0, 41, 2)", 12081301, 0, 0, ""},
    {"STR(1.5, -3)", 0, kS, 0, "1.5"},
    {"VAL('1,5')", 0, kR, 1.5, ""},
    {"VAL(' 12 ')", 0, kR, 12, ""},
    {"VAL('abc')", 12081401, 0, 0, ""},
    {"LEN('abc')", 0, kI, 3, ""},
    {"LEN('')", 0, kI, 0, ""},
    {"LOCASE('AbC')", 0, kS, 0, "abc"},
    {"UPCASE('aBc')", 0, kS, 0, "ABC"},
    {"UPCASE(#132)", 0, kS, 0, "\x8E"},
    {"TRIM(' a b ')", 0, kS, 0, "ab"},
    {"CHR(65)", 0, kS, 0, "A"},
    {"CHR(256)", 12081501, 0, 0, ""},
    {"CHR(-1)", 12081501, 0, 0, ""},
    {"ORD('A')", 0, kI, 65, ""},
    {"ORD(#200)", 0, kI, 200, ""},
    {"ORD('AB')", 12081601, 0, 0, ""},
    {"ORD('')", 12081601, 0, 0, ""},
    {"TIMEVAL('1:01:01')", 0, kI, 3661, ""},
    {"TIMEVAL('x')", 12082501, 0, 0, ""},
    {"REPLSTR('aaa', 'a', 'b')", 0, kS, 0, "baa"},
    {"REPLSTR('abc', 'x', 'y')", 0, kS, 0, "abc"},
    {"REPLSTR('', 'a', 'b')", 0, kS, 0, ""},
    {"REPLSTR('abc', '', 'y')", 12081701, 0, 0, ""},
    {"IFF(2, 'x', 'y')", 0, kS, 0, "x"},
    {"IFF(0, 'x', 'y')", 0, kS, 0, "y"},
    {"IFF(1, 2, 2.5)", 0, kR, 2, ""},
    {"IFF(1, 1, 1 DIV 0)", 0, kI, 1, ""},
    {"IFF(0, 1 DIV 0, 7)", 0, kI, 7, ""},
    {"ROUND(2.5)", 0, kR, 3.0, ""},
    {"ROUND(-2.7)", 0, kR, -3.0, ""},
    {"ROUND(-2.5)", 0, kR, -3.0, ""},
    {"ROUND(-2.2)", 0, kR, -2.0, ""},
    {"ROUND(1.2345, 2)", 0, kR, 1.23, ""},
    {"ROUND(-1.2355, 3)", 0, kR, -1.236, ""},
    {"ROUND(17, -1)", 0, kR, 17, ""},
    {"ROUND(7)", 0, kR, 7, ""},
    {"DELETE('abcdef', 2, 3)", 0, kS, 0, "aef"},
    {"DELETE('abc', 5, 1)", 0, kS, 0, "abc"},
    {"DELETE('abc', 0, 1)", 0, kS, 0, "abc"},
    {"DELETE('abc', 2, 99)", 0, kS, 0, "a"},
    {"SIN(90)", 0, kR, 1.0, ""},
    {"SIN(0.0)", 0, kR, 0.0, ""},
    {"SIN(1E300)", 0, kR, 0.0, ""},
    {"TRUNC(-3.7)", 0, kI, -3, ""},
    {"TRUNC(3.7)", 0, kI, 3, ""},
    {"TRUNC(5)", 0, kI, 5, ""},
    {"LPOS('a', 'banana')", 0, kI, 6, ""},
    {"POS('a', 'banana')", 0, kI, 2, ""},
    {"POS('x', 'banana')", 0, kI, 0, ""},
    {"LPOS('ab', 'x')", 12081901, 0, 0, ""},
    {"POS('', 'x')", 12082001, 0, 0, ""},
    {"ABS(-3)", 0, kI, 3, ""},
    {"ABS(-2.5)", 0, kR, 2.5, ""},
    {"LTRIM('  a ')", 0, kS, 0, "a "},
    {"RTRIM('  a ')", 0, kS, 0, "  a"},
    {"ISNUM(' 1.5 ')", 0, kI, 1, ""},
    {"ISNUM('1.5x')", 0, kI, 0, ""},
    {"SPACE(3)", 0, kS, 0, "   "},
    {"SPACE(0)", 0, kS, 0, ""},
    {"SPACE(256)", 12082101, 0, 0, ""},
    {"NOT(0)", 0, kI, 1, ""},
    {"NOT(5)", 0, kI, 0, ""},
    {"REAL(3)", 0, kR, 3.0, ""},
    {"DELINS('abcdef', 2, 2, 'XY')", 0, kS, 0, "aXYdef"},
    {"DELINS('', 1, 1, 'XY')", 0, kS, 0, ""},
    {"INSERT('abc', 2, 'XY')", 0, kS, 0, "aXYbc"},
    {"INSERT('abc', 4, 'XY')", 0, kS, 0, "abcXY"},
    {"INSERT('abc', 5, 'XY')", 0, kS, 0, "abc"},
    {"INSERT('', 1, 'XY')", 0, kS, 0, ""},
    {"FULLTEXT('word')", 0, kI, 0, ""},
    {"FULLTEXT('word', 256)", 12083200, 0, 0, ""},
    {"FULLTEXT('word', 1, -1)", 12083200, 0, 0, ""},
    {"GETM(0)", 0, kS, 0, ""},
    {"GETMANSI(0)", 0, kS, 0, ""},
    {"HEX(255)", 0, kS, 0, "FF"},
    {"HEX(0)", 0, kS, 0, "0"},
    {"HEX(-255)", 0, kS, 0, "-FF"},
    {"DECIM('ff')", 0, kI, 255, ""},
    {"DECIM('$1F')", 0, kI, 31, ""},
    {"DECIM('-10')", 0, kI, -16, ""},
    {"DECIM('1G')", 12083301, 0, 0, ""},
    {"DATVAL('1.1.2000')", 0, kI, 730486, ""},
    {"DATVAL('31.4.2000')", 0, kI, 0, ""},
    {"DATSTR(730486)", 0, kS, 0, "01.01.2000"},
    {"DATSTR(0)", 12082301, 0, 0, ""},
    {"FLDPOS('X')", 0, kI, 0, ""},
    {"FLDLEN('X')", 0, kI, 0, ""},
    {"GRAW(1, 1)", 12082701, 0, 0, ""},
    {"GRAW(0, 1)", 12082401, 0, 0, ""},
    {"SIM('ABC', 'abc')", 0, kI, 100, ""},
    {"SIM('ABC', '')", 0, kI, 0, ""},
    {"TIMESTR(3600)", 0, kS, 0, " 1: 0"},
    {"TIMESTR(3661)", 0, kS, 0, " 1: 1: 1"},
    {"TIMESTR(86400)", 12082601, 0, 0, ""},
    {"TIMESTR(-1)", 12082601, 0, 0, ""},
    {"FUNCINFO(1)", 0, kS, 0, "AT(C,C) = I"},
    {"FUNCINFO(2)", 0, kS, 0, "SUBSTR(C,[I],[I]) = C"},
    {"FUNCINFO(13)", 0, kS, 0, "IFF(I,?,?) = ?"},
    {"FUNCINFO(20)", 0, kS, 0, "ABS(N) = N"},
    {"FUNCINFO(59)", 0, kS, 0, "invalid function number"},
    {"FUNCINFO(0)", 0, kS, 0, "invalid function number"},
    {"MONTH(730486)", 0, kI, 1, ""},
    {"MONTH(0)", 0, kI, 0, ""},
    {"DOY(730486 + 59)", 0, kI, 60, ""},
    {"DOY(0)", 0, kI, -1, ""},
    {"XSTR(1234)", 0, kS, 0, "1,234"},
    {"XSTR(999)", 0, kS, 0, "999"},
    {"XSTR(1234567.5, 0, 1)", 0, kS, 0, "1,234,567.5"},
    {"XSTR(-1234567)", 0, kS, 0, "-1,234,567"},
    {"XSTR(1234567890)", 0, kS, 0, "1234,567,890"},
    {"XSTR(1234, 8)", 0, kS, 0, "    1,234"},
    {"XSTR(1, 41)", 12081201, 0, 0, ""},
    {"INT(-3.7)", 0, kR, -3.0, ""},
    {"INT(3)", 0, kR, 3.0, ""},
    {"DOW(730486)", 0, kI, 6, ""},
    {"DOW(693962)", 0, kI, 1, ""},
    {"FIELD(1)", 0, kS, 0, ""},
    {"FLDINF(1)", 0, kS, 0, ""},
    {"SYMBOL('NOPE')", 0, kI, 0, ""},
    {"ASCII(#228)", 0, kS, 0, "\x84"},
    {"ANSI(#132)", 0, kS, 0, "\xE4"},
    {"DYEAR(730486)", 0, kI, 2000, ""},
    {"DYEAR(0)", 0, kI, -1, ""},
    {"DDAY(730486 + 40)", 0, kI, 10, ""},
    {"DDAY(0)", 0, kI, 0, ""},
    {"LOG(2, 8)", 0, kR, 3.0, ""},
    {"LOG(10, 1000.0)", 0, kR, 3.0, ""},
    {"ISDATE('29.2.2000')", 0, kI, 1, ""},
    {"ISDATE('31.4.2001')", 0, kI, 0, ""},
    {"ISDATE('x')", 0, kI, 0, ""},
};

TEST_F(ExprTest, EveryFunction) {
  // A few rows hold rules that are easily lost. REPLSTR changes the first match only ("aaa"
  // becomes "baa"), TRIM also drops inner blanks, and STR(3.7, 5) cuts the fraction off where
  // ROUND rounds halves away from zero. XSTR sets two commas at most, hence "1234,567,890". SIN
  // takes degrees. IFF evaluates just the branch it picks, so "1 DIV 0" in the other one does no
  // harm. DOY(730486 + 59) is 60, the 29th of February 2000.
  for (const Case &c : kFunctionCases) Check(c, Eval(c.text), "");
  // Every one of the 58 functions appears in the table above.
  for (int n = kFirstFunction; n <= kLastFunction; ++n) {
    // The bracket is part of the search text so that a longer name does not count for a shorter
    // one: "GETMANSI(0)" must not pass for GETM.
    std::string name = std::string(ExprFunction(n).name) + "(";
    bool found = false;
    for (const Case &c : kFunctionCases) found |= std::string(c.text).find(name) != std::string::npos;
    if (n >= 146 && n <= 148) found = true;  // the array functions have a test of their own
    EXPECT_TRUE(found) << name;
  }
}

// Two different rules meet at 255 characters. A computed string that grows too long is cut without
// an error, while a literal that is too long in the text is refused.
TEST_F(ExprTest, StringsAreCutAt255) {
  // 200 + 200 blanks would be 400 characters; the result keeps 255.
  Outcome o = Eval("SPACE(200) + SPACE(200)");
  ASSERT_EQ(o.error, 0);
  EXPECT_EQ(o.value.stringValue.size(), 255u);
  EXPECT_EQ(Eval("'" + std::string(256, 'x') + "'").error, 12040201);
  EXPECT_EQ(Eval("'" + std::string(255, 'x') + "'").error, 0);
  // The cut is made at the end, after the insertion: "abc" stays in front, followed by 252 of the
  // 255 blanks.
  o = Eval("INSERT(SPACE(255), 1, 'abc')");
  EXPECT_EQ(o.value.stringValue.size(), 255u);
  EXPECT_EQ(o.value.stringValue.substr(0, 3), "abc");
}

TEST_F(ExprTest, TooManyTokensAreRefused) {
  std::string text = "1";
  // One number and 127 pairs of "+" and "1" make 1 + 2 * 127 = 255 tokens, with the sum 128. The
  // next pair takes the count to 257, which is refused.
  for (int i = 0; i < 127; ++i) text += "+1";  // 255 tokens
  Outcome o = Eval(text);
  EXPECT_EQ(o.error, 0);
  EXPECT_EQ(o.value.integerValue, 128);
  EXPECT_EQ(Eval(text + "+1").error, 12062201);
}

// Texts of the error stack carry the positions.
TEST_F(ExprTest, ErrorTextsCarryPositions) {
  // Positions count from 1. In "A + 1,2" the comma is the 6th character, and in "1 + #300" the
  // position is 8, the last digit of the literal. A passedOn of 0 stands for the entry made where
  // the error arose; another value stands for the entry a caller added on the way out.
  const struct {
    const char *text;
    int32_t id;
    int32_t passedOn;
    const char *extra;
  } cases[] = {
      {"1 + (2", 12061101, 0, "@ Pos 6"},
      {"A + 1,2", 12062001, 0, "@ Pos 6"},
      {"1 + #", 12060401, 0, "@ Pos 5"},
      {"1 + #300", 12030201, 12060500, "@ Pos 8"},
      {"1 + 1x", 12061301, 0, " @ pos 6 : x..."},
      {"1 + * 2", 12061201, 0, " @ pos 5 : * 2..."},
      {"LEN 'a'", 12090101, 12050200, "LEN"},
      {"A + 'x'", 12070201, 0, "PLUS @ pos 3"},
      {"LEN(1)", 12070701, 0, "LEN @ pos 1"},
      {"1 + 2 DIV 0", 12080201, 0, "p^.wp=2"},
      {"3.5 DIV 2", 12071400 /*passed on*/, 12071400, "Objects"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    // Without this an entry left by an earlier row could satisfy the search below.
    ClearErrorStack();
    Eval(c.text);
    bool seen = false;
    for (int s = 1; s <= kErrorStackSlots; ++s) {
      const ErrorEntry &e = ErrorSlot(s);
      // The wanted id may stand in either field. The "3.5 DIV 2" row looks for the passed-on id
      // 12071400, whose entry has another id in its first field.
      if ((e.id == c.id || e.passedOnId == c.id) && e.passedOnId == c.passedOn &&
          e.extra.find(c.extra) != std::string::npos)
        seen = true;
    }
    EXPECT_TRUE(seen);
  }
}

// A name runs on over every letter of the tables' code page, not only over A to Z: written
// in code page 437, with letters Windows-1252 has and code page 437 lacks at their places.
TEST_F(ExprTest, NamesRunOnOverEveryLetterOfTheCodePage) {
  // Some literals are split in two because a hex escape in C++ takes in every hex digit that
  // follows: "\xE1E" would be read as one character, "\xE1" "E" is two.
  const struct {
    const char *name;   // code page 437
    const char *shown;  // as typed and shown, Windows-1252
  } cases[] = {
      {"H\x99HE", "H\xD6HE"},          // Ö
      {"STRA\xE1" "E", "STRA\xDF" "E"},  // ß
      {"\x90T\x90", "\xC9T\xC9"},      // É, first and last
      {"A\x8E\x99\x9A", "A\xC4\xD6\xDC"},
      {"\xA5" "ANDU", "\xD1" "ANDU"},  // Ñ
      {"NA\xDD" "E", "NA\x8A" "E"},    // Š, at the place of Windows-1252's Š
      {"M\xDF" "UF", "M\x8C" "UF"},    // Œ
      {"K\xE6M", "K\xB5M"},            // µ
      {"X\xA6\xA7", "X\xAA\xBA"},      // ª º
      {"\x9F" "X", "\x83" "X"},        // ƒ
      {"T\xFE", "T\x9F"},              // Ÿ
      {"A\xDA", "A\xDE"},              // Þ
  };
  int32_t value = 1;
  // Each name gets a value of its own, so a mix-up between two names shows as a wrong number and
  // not just as a missing name.
  for (const auto &n : cases) names.Set(n.name, value++);
  value = 1;
  for (const auto &n : cases) {
    SCOPED_TRACE(n.shown);
    // The name is tried alone, before an operator and before a closing bracket, so that a special
    // letter at its end is neither dropped nor allowed to swallow the sign after it.
    for (const std::string &text : {std::string(n.name), std::string(n.name) + "+1", "(" + std::string(n.name) + ")*2"}) {
      const Outcome o = Eval(text);
      ASSERT_EQ(o.error, 0) << text;
      // The last character tells which of the three forms is being run: with value 4 the name
      // alone gives 4, "+1" gives 5 and "*2" gives 8. This holds as long as no name in the table
      // ends in 1 or 2.
      const int32_t want = text.back() == '1' ? value + 1 : text.back() == '2' ? 2 * value : value;
      EXPECT_EQ(o.value.integerValue, want) << text;
    }
    // A name no one has is quoted whole, as typed.
    ClearErrorStack();
    // The added ending has a special letter of its own, which makes a name missing from the table
    // and puts such a letter at the very end of the quoted text.
    EXPECT_EQ(Eval(std::string(n.name) + "Q\x99").error, 12090101);
    EXPECT_TRUE(StackHas(12090101, 12050200));
    std::string quoted;
    for (int s = 1; s <= kErrorStackSlots; ++s)
      if (ErrorSlot(s).passedOnId == 12050200) quoted = ErrorSlot(s).extra;
    // The expression is in code page 437 but the error text is in Windows-1252, so \x99 has to
    // come back as \xD6.
    EXPECT_EQ(quoted, std::string(n.shown) + "Q\xD6");
    ++value;
  }
  // What is no letter still ends a name: signs, a box line and the Greek of code page 437,
  // which have no letter of Windows-1252 at their places.
  for (const char *text : {"A\xF8", "A\xFD", "A\xC5", "A\xE0", "A\xE3", "A\x9B"}) {
    SCOPED_TRACE(text);
    EXPECT_NE(Eval(text).error, 0);
    ClearErrorStack();
  }
}

// Mode 0 compares exactly and takes "*" as a plain character. Mode 1 minds case, and a "*" at the
// end matches every value that starts alike. Mode 2 ignores case and finds the text anywhere in
// the value, or at its start when a "*" ends it. An empty text equals an empty value alone in all
// three modes; it must not count as contained in "x". Order goes by unsigned bytes, so \x81 comes
// after "z".
TEST_F(ExprTest, CompareModes) {
  const struct {
    int mode;
    const char *value;
    const char *condition;
    bool holds;
  } cases[] = {
      {1, "Smith", "NAME = 'Sm*'", true},      {1, "Small", "NAME = 'Sm*'", true},
      {1, "smith", "NAME = 'Sm*'", false},     {1, "Jones", "NAME = 'Sm*'", false},
      {1, "Smith", "NAME <> 'Sm*'", false},    {1, "Jones", "NAME <> 'Sm*'", true},
      {1, "Smith", "NAME = 'Smith'", true},    {1, "Smithers", "NAME = 'Smith'", false},
      {2, "Smith", "NAME = 'mit'", true},      {2, "SMITHERS", "NAME = 'mit'", true},
      {2, "Jones", "NAME = 'mit'", false},     {2, "smith", "NAME = 'sm*'", true},
      {2, "SMALL", "NAME = 'sm*'", true},      {2, "Asm", "NAME = 'sm*'", false},
      {0, "Sm*", "NAME = 'Sm*'", true},        {0, "Smith", "NAME = 'Sm*'", false},
      {0, "Smith", "NAME = 'smith'", false},   {0, "Smith", "NAME = 'Smith'", true},
      {0, "", "NAME = ''", true},              {1, "", "NAME = ''", true},
      {2, "", "NAME = ''", true},              {0, "x", "NAME = ''", false},
      {1, "x", "NAME = ''", false},            {2, "x", "NAME = ''", false},
      {0, "abc", "NAME < 'abd'", true},        {0, "ab", "NAME < 'abc'", true},
      {0, "abc", "NAME > 'ab'", true},         {0, "b", "NAME >= 'abc'", true},
      {0, "\x81", "NAME > 'z'", true},         {1, "Smith", "NAME >= 'Sm*'", true},
      {1, "Sa", "NAME < 'Sm*'", true},         {2, "smith", "NAME <= 'SMITH'", true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.condition) + " with " + c.value + " mode " + std::to_string(c.mode));
    names.Set("NAME", std::string(c.value));
    NExType e;
    InitExpr(e, nullptr, nullptr, c.mode, nullptr);
    ASSERT_EQ(CompileExpr(e, c.condition), 0);
    // The result is not a bool: 0 means the condition holds, 1 that it does not, and other values
    // are error ids.
    EXPECT_EQ(TestExprCondition(e), c.holds ? 0 : 1);
    DoneExpr(e);
  }
}

TEST_F(ExprTest, ConditionTruth) {
  // A number is true when it is not zero, a string when it is not empty, so a single blank is
  // true. "1 DIV 0" compiles, and its error comes back in place of the 0 or 1, so a caller must
  // not read every result other than 0 as "false".
  const struct {
    const char *text;
    int32_t result;
  } cases[] = {
      {"1", 0}, {"-3", 0}, {"0", 1}, {"0.0", 1}, {"0.5", 0}, {"''", 1}, {"' '", 0}, {"2 AND 1", 1},
      {"1 DIV 0", 12080201},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    NExType e;
    InitExpr(e, nullptr, nullptr, 0, nullptr);
    ASSERT_EQ(CompileExpr(e, c.text), 0);
    EXPECT_EQ(TestExprCondition(e), c.result);
    DoneExpr(e);
  }
}

TEST_F(ExprTest, EvaluateExprTextWritesValuesAsText) {
  // The limit cuts numbers just as it cuts strings: 12345 with room for two characters gives "12",
  // with no error and no sign that digits are gone. A REAL with a whole value loses its ".0".
  const struct {
    const char *text;
    size_t max;
    const char *expected;
  } cases[] = {
      {"2.5", 255, "2.5"}, {"3.0", 255, "3"}, {"1 / 3", 255, "0.333333333333"},
      {"-42", 255, "-42"}, {"'abc'", 255, "abc"}, {"'abcdef'", 3, "abc"}, {"12345", 2, "12"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    NExType e;
    InitExpr(e, nullptr, nullptr, 0, nullptr);
    ASSERT_EQ(CompileExpr(e, c.text), 0);
    std::string text;
    EXPECT_EQ(EvaluateExprText(e, text, c.max), 0);
    EXPECT_EQ(text, c.expected);
    DoneExpr(e);
  }
}

// Each entry point returns the id of the original error unchanged and adds an entry with its own
// passed-on id on top of the stack. Callers can test the cause, and the stack still tells which
// way it came.
TEST_F(ExprTest, EntryPointsPassErrorsOn) {
  NExType e;
  InitExpr(e, nullptr, nullptr, 0, nullptr);
  ExprValue v;
  std::string t;
  EXPECT_EQ(EvaluateRoot(e), 12080101);  // nothing compiled
  ASSERT_EQ(CompileExpr(e, "1 DIV 0"), 0);
  ClearErrorStack();
  EXPECT_EQ(EvaluateExpr(e, v), 12080201);
  // ErrorCursor gives the newest slot, so this looks at the entry made last, by the entry point
  // itself.
  EXPECT_EQ(ErrorSlot(ErrorCursor()).passedOnId, 12120100);
  EXPECT_EQ(EvaluateExprText(e, t, 255), 12080201);
  EXPECT_EQ(ErrorSlot(ErrorCursor()).passedOnId, 12110100);
  EXPECT_EQ(TestExprCondition(e), 12080201);
  EXPECT_EQ(ErrorSlot(ErrorCursor()).passedOnId, 12130100);
  DoneExpr(e);
  // After DoneExpr the expression counts as not compiled again, with the same error as before the
  // first CompileExpr.
  EXPECT_EQ(EvaluateRoot(e), 12080101);
}

TEST_F(ExprTest, CompiledOnceEvaluatedManyTimes) {
  NExType e;
  InitExpr(e, nullptr, nullptr, 0, nullptr);
  ASSERT_EQ(CompileExpr(e, "N * 2 + X"), 0);
  for (int i = -3; i <= 3; ++i) {
    // The name is changed after compiling. The tree must fetch the value at each evaluation and
    // not keep the one from compile time: for i = -3 the result is -6 + 2.5 = -3.5.
    names.Set("N", i);
    ExprValue v;
    ASSERT_EQ(EvaluateExpr(e, v), 0);
    EXPECT_DOUBLE_EQ(v.realValue, i * 2 + 2.5);
  }
  DoneExpr(e);
}

TEST_F(ExprTest, FailedCompileLeavesNoTree) {
  NExType e;
  InitExpr(e, nullptr, nullptr, 0, nullptr);
  ASSERT_EQ(CompileExpr(e, "1 + 1"), 0);
  EXPECT_NE(e.root, nullptr);
  EXPECT_EQ(CompileExpr(e, "1 +"), 12062101);
  // The tree of the earlier successful compile must be gone, or an evaluation after the error
  // would quietly answer for the old text.
  EXPECT_EQ(e.root, nullptr);
  EXPECT_EQ(e.text, "1 +");
  DoneExpr(e);
}

// The kind tells what a lone operand is, and the code says which one. Kind 4 is a system variable,
// whose code is its place in the table: T is 3 and REQNO is 23. Brackets around the operand change
// nothing, but "T + 1" and a literal are no single name and give 0 for both. BIG shows that a code
// can be returned although the kind is 0.
TEST_F(ExprTest, OperandKindAndCode) {
  names.SetCode("FLD", 0x10000 + 3 * 256 + 7, kExString, std::string("f"));
  names.SetCode("RECNO", 0x10000 + 3 * 256 + 248, kExInteger, 1);
  names.SetCode("BIG", 0x1FFFF, kExInteger, 1);
  const struct {
    const char *text;
    int32_t kind;
    int32_t code;
  } cases[] = {
      {"FLD", 1, 0x10000 + 3 * 256 + 7}, {"RECNO", 3, 0x10000 + 3 * 256 + 248},
      {"N", 2, -1},  // a symbol of the fake table: code 8000h + slot
      {"T", 4, 3},   {"REQNO", 4, 23},  {"(T)", 4, 3}, {"T + 1", 0, 0}, {"1", 0, 0},
      {"BIG", 0, 0x1FFFF},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    NExType e;
    InitExpr(e, nullptr, nullptr, 0, nullptr);
    ASSERT_EQ(CompileExpr(e, c.text), 0);
    EXPECT_EQ(ExprOperandKind(e), c.kind);
    // A code of -1 in the table means that the slot given by the fake table is not fixed; only its
    // lower bound, 8000h, is checked.
    if (c.code >= 0) {
      EXPECT_EQ(ExprOperandCode(e), c.code);
    } else {
      EXPECT_GE(ExprOperandCode(e), 0x8000);
    }
    DoneExpr(e);
  }
}

TEST_F(ExprTest, SystemVariables) {
  names.Remove();  // the module's own resolver: system variables only
  const struct {
    const char *name;
    uint8_t kind;
    int32_t value;  // -1: not fixed
  } cases[] = {
      {"DATE", kS, -1},         {"TIME", kS, -1},       {"T", kI, 1},           {"F", kI, 0},
      {"TOTALFREE", kI, -1},    {"ALLOCATED", kI, -1},  {"HEAPSTAT", kI, 0},    {"RELEASE", kS, -1},
      {"LANGUAGE", kS, -1},     {"SYMBOLSTATUS", kI, -1}, {"USERPATH", kS, -1}, {"IDEOUTPUT", kI, -1},
      {"APPPATH", kS, -1},      {"PROGRAMNAME", kS, -1}, {"DOCPATH", kS, -1},   {"RANDOM", kR, -1},
      {"CURRDIR", kS, -1},      {"SCREENWIDTH", kI, -1}, {"SCREENHEIGHT", kI, -1},
      {"ALBUMMAXIMG", kI, 60},  {"REQOK", kI, 1},       {"REQYES", kI, 2},      {"REQNO", kI, 4},
      {"REQCANCEL", kI, 8},     {"REQOPTION", kI, 16},  {"SCREENRES", kI, -1},
  };
  // Ties the table above to the fixed 26 of the loop, so a row added or lost here is noticed.
  ASSERT_EQ(std::size(cases), 26u);
  for (int i = 0; i < 26; ++i) {
    const auto &c = cases[i];
    SCOPED_TRACE(c.name);
    EXPECT_STREQ(SystemVariable(i + 1).name, c.name);
    uint8_t type = 0;
    int32_t code = 0;
    ASSERT_EQ(SystemVariableCode(c.name, nullptr, nullptr, type, code), 0);
    // The code is the variable's place in the table, counted from 1. Programs use these numbers in
    // their hook, so the order of the rows is part of what is tested.
    EXPECT_EQ(code, i + 1);
    EXPECT_EQ(type, c.kind);
    Outcome o = Eval(c.name);
    ASSERT_EQ(o.error, 0);
    EXPECT_EQ(o.value.kind, c.kind);
    if (c.value >= 0) {
      EXPECT_EQ(o.value.integerValue, c.value);
    }
  }
  uint8_t type = 0;
  int32_t code = 0;
  // Upper and lower case do not matter in a variable's name, but a blank inside it is not skipped.
  EXPECT_EQ(SystemVariableCode("req ok", nullptr, nullptr, type, code), 12090101);
  EXPECT_EQ(SystemVariableCode("reqok", nullptr, nullptr, type, code), 0);
  ExprValue v;
  // 0 and 27 are the numbers just outside the table on either side.
  EXPECT_EQ(SystemVariableValue(0, v), 12100101);
  EXPECT_EQ(SystemVariableValue(27, v), 12100101);
  Outcome r = Eval("RANDOM");
  EXPECT_GE(r.value.realValue, 0.0);
  EXPECT_LT(r.value.realValue, 1.0);
  // The text of DATE must be readable by the module's own date functions; the same goes for TIME
  // and TIMEVAL below.
  Outcome d = Eval("ISDATE(DATE)");
  EXPECT_EQ(d.value.integerValue, 1);
  EXPECT_EQ(Eval("TIMEVAL(TIME) >= 0").value.integerValue, 1);
  EXPECT_EQ(Eval("LEN(CURRDIR) > 0").value.integerValue, 1);
}

TEST_F(ExprTest, ProgramsSupplyTheirOwnSystemValues) {
  names.Remove();
  // The hook is asked by number: 18 is SCREENWIDTH and 14 is PROGRAMNAME. It returns true when it
  // has set the value, and false leaves the variable to the module, which is why REQYES still
  // gives 2.
  SystemVariableHook = [](int32_t number, ExprValue &v) {
    if (number == 18) v.integerValue = 1600;
    else if (number == 14) v.stringValue = "C:\\PRG\\X.PRF";
    else return false;
    return true;
  };
  EXPECT_EQ(Eval("SCREENWIDTH").value.integerValue, 1600);
  EXPECT_EQ(Eval("PROGRAMNAME").value.stringValue, "C:\\PRG\\X.PRF");
  EXPECT_EQ(Eval("REQYES").value.integerValue, 2);
  // The hook outlives the test, so it is replaced by one that declines every number.
  SystemVariableHook = [](int32_t, ExprValue &) { return false; };
}

TEST_F(ExprTest, FunctionTableSignatures) {
  // FUNCINFO agrees with the argument counts the parser checks.
  for (int n = 1; n <= 58; ++n) {
    // FUNCINFO counts from 1 while the table's numbers start at 101, hence the 100.
    const ExprFunctionInfo &f = ExprFunction(100 + n);
    SCOPED_TRACE(f.name);
    // Counts the argument types up to the first undefined one, four at most. The bound is tested
    // first, so the fifth place is not read.
    int declared = 0;
    while (declared < 4 && f.argTypes[declared] != kExUndef) ++declared;
    if (f.argCount != 0) {
      EXPECT_EQ(f.argCount, declared);
    }
    std::string info = Eval("FUNCINFO(" + std::to_string(n) + ")").value.stringValue;
    // Searching backwards from position 0 can match at the start only, which makes this a test for
    // a prefix.
    EXPECT_EQ(info.rfind(std::string(f.name) + "(", 0), 0u) << info;
  }
  // 100 lies just before the first function and must give an empty name.
  EXPECT_EQ(ExprFunction(100).name, std::string(""));
  EXPECT_EQ(ExprTypeName(kExInteger), "INTEGER");
  EXPECT_EQ(ExprTypeName(kExUndef), "[UNDEF]");
  EXPECT_EQ(ExprOperatorName(kOpSmEqu), "SMEQU");
}

// The value of a name is fetched during evaluation, so a fetch that fails must end the whole
// expression with the fetcher's own id.
TEST_F(ExprTest, NameValuesComeThroughTheFetchHook) {
  names.SetFailing("BAD", kExInteger, 22070601);
  ClearErrorStack();
  Outcome o = Eval("1 + BAD");
  EXPECT_EQ(o.error, 22070601);
  // The newest entry was added further out; the evaluator's entry, which carries the position, is
  // one slot below it.
  const ErrorEntry &e = ErrorSlot(ErrorCursor() - 1);
  EXPECT_EQ(e.passedOnId, 12080800);
  // BAD starts at the 5th character of "1 + BAD".
  EXPECT_NE(e.extra.find(" @ pos 5"), std::string::npos) << e.extra;
  // A REAL value for an INTEGER name is taken as the name's type.
  names.SetCode("MIXED", 0x8000 + 90, kExInteger, 7.0);
  // The name is declared INTEGER but its value arrives as 7.0. The sum must be the INTEGER 8, in
  // line with the kind settled at compile time.
  o = Eval("MIXED + 1");
  EXPECT_EQ(o.value.kind, kExInteger);
  EXPECT_EQ(o.value.integerValue, 8);
}

// --- Placeholders and arrays ---

int32_t QbeAnswer(WorkArea *, std::string &condition, void *) {
  condition = "N = 5 & X > 1";
  return 0;
}
int32_t QbeEither(WorkArea *, std::string &condition, void *) {
  // Chosen so that brackets decide the result. In front of "& 0", "1 | 1 & 0" would give 1 because
  // "&" goes first, while "(1 | 1) & 0" gives 0.
  condition = "1 | 1";
  return 0;
}
int32_t QbeEmpty(WorkArea *, std::string &condition, void *) {
  condition.clear();
  return 0;
}
int32_t QbeFails(WorkArea *, std::string &, void *) { return PushErr(37010405); }
std::string g_placeholderText;
int32_t PickRecord7(WorkArea *, std::string &text, void *) {
  // Kept so that the test can see the text the hook was given before it was filled in.
  g_placeholderText = text;
  text.replace(text.find("??????"), 6, "000007");
  return 0;
}
int32_t PickCancelled(WorkArea *, std::string &, void *) { return PushErr(22160505); }

TEST_F(ExprTest, QueryByExamplePlaceholder) {
  // Its value is not used; its address serves as a non-null owner, which is what lets the
  // placeholder call the hook.
  int owner = 0;
  NExType e;
  InitExpr(e, nullptr, nullptr, 0, nullptr);
  EXPECT_EQ(CompileExpr(e, "?"), 12050501);  // no owner: no dialog
  DoneExpr(e);

  // The condition goes in as one operand: the query's own "|" does not reach past the "?".
  struct Case {
    QbeFn hook;
    const char *text, *expanded;
    int32_t test;
  };
  for (const Case &c :
       {Case{&QbeAnswer, "? & 1", "(N = 5 & X > 1) & 1", 0}, Case{&QbeEither, "? & 0", "(1 | 1) & 0", 1}}) {
    QbeHook = c.hook;
    InitExpr(e, nullptr, nullptr, 0, &owner);
    ASSERT_EQ(CompileExpr(e, c.text), 0);
    // The expression keeps the expanded text, so what is shown afterwards is what is really
    // evaluated.
    EXPECT_EQ(e.text, c.expanded);
    EXPECT_EQ(TestExprCondition(e), c.test);
    DoneExpr(e);
  }

  QbeHook = &QbeEmpty;
  InitExpr(e, nullptr, nullptr, 0, &owner);
  // An empty answer is an error of its own and not a condition that holds for everything.
  EXPECT_EQ(CompileExpr(e, "?"), 12050805);
  DoneExpr(e);

  QbeHook = &QbeFails;
  InitExpr(e, nullptr, nullptr, 0, &owner);
  ClearErrorStack();
  EXPECT_EQ(CompileExpr(e, "?"), 37010405);
  // The hook's id comes back unchanged, and the stack also notes that it was passed on while the
  // placeholder was being expanded.
  EXPECT_TRUE(StackHas(37010405, 12050700));
  DoneExpr(e);
  QbeHook = &QbeEmpty;
}

TEST_F(ExprTest, RecordPlaceholder) {
  int owner = 0;
  names.Set("LINK", 7);
  NExType e;
  InitExpr(e, nullptr, nullptr, 0, nullptr);
  // Without an owner this placeholder is refused as well, but with a different id from the plain
  // "?".
  EXPECT_EQ(CompileExpr(e, "?LINK"), 12050601);
  DoneExpr(e);

  RecordPlaceholderHook = &PickRecord7;
  InitExpr(e, nullptr, nullptr, 0, &owner);
  ASSERT_EQ(CompileExpr(e, "?LINK"), 0);
  // The hook gets a whole comparison with six question marks for the record number and replaces
  // them in place. The leading zeros are harmless: 000007 is read as 7, which equals LINK.
  EXPECT_EQ(g_placeholderText, "LINK=??????");
  EXPECT_EQ(e.text, "LINK=000007");
  EXPECT_EQ(TestExprCondition(e), 0);
  DoneExpr(e);

  RecordPlaceholderHook = &PickCancelled;
  InitExpr(e, nullptr, nullptr, 0, &owner);
  ClearErrorStack();
  EXPECT_EQ(CompileExpr(e, "?LINK"), 22160505);
  EXPECT_TRUE(StackHas(22160505, 12050300));
  DoneExpr(e);
}

// An element in square brackets is rewritten as a call that carries the array's code and the
// index, so the parser needs no rule of its own for arrays. ARR has code 8000h + 40 = 32808. The
// index may be an expression or another element: the fake ARR holds ten times the index, so
// ARR[ARR[1]] is ARR[10] = 100. The last letter of the call follows the element's kind.
TEST_F(ExprTest, ArrayElementsBecomeArrayCalls) {
  names.SetArray("ARR", 0x8000 + 40, kExInteger);
  names.SetArray("RA", 0x8000 + 41, kExReal);
  names.SetArray("SA", 0x8000 + 42, kExString);
  const struct {
    const char *text;
    const char *rewritten;
    int32_t error;
    double value;
  } cases[] = {
      {"ARR[2] + 1", "ARRAYI(32808,2) + 1", 0, 21},
      {"ARR[N - 3]", "ARRAYI(32808,N - 3)", 0, 20},
      {"RA[1] * 2", "ARRAYR(32809,1) * 2", 0, 3.0},
      {"LEN(SA[3])", "LEN(ARRAYS(32810,3))", 0, 3},
      {"ARR[ARR[1]]", "ARRAYI(32808,ARRAYI(32808,1))", 0, 100},
      {"ARR[99]", "ARRAYI(32808,99)", 22190201, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    NExType e;
    InitExpr(e, nullptr, nullptr, 0, nullptr);
    // Also true for ARR[99]: an index out of range is found when the element is fetched, not when
    // the text is compiled.
    ASSERT_EQ(CompileExpr(e, c.text), 0);
    EXPECT_EQ(e.text, c.rewritten);
    ExprValue v;
    ClearErrorStack();
    EXPECT_EQ(EvaluateExpr(e, v), c.error);
    if (c.error == 0) {
      EXPECT_DOUBLE_EQ(v.kind == kExReal ? v.realValue : v.integerValue, c.value);
    } else {
      EXPECT_TRUE(StackHas(22190201, 12082800));
    }
    DoneExpr(e);
  }
  // A name that is found but has this status is refused with an error that differs from the one
  // for an unknown name.
  names.SetStatus("BADARR", 3);
  EXPECT_EQ(Eval("BADARR").error, 12051001);
  names.SetArray("CH", 0x8000 + 43, kExChain);
  EXPECT_EQ(Eval("CH[1]").error, 12050901);
}

// GRAW takes a start, counted from 1, and a length. Bytes 5 to 9 of the record are two blanks,
// "xy" and a zero byte, and give "xy", so zero bytes at the end go as blanks do. A length past the
// end is cut there, and a start past the end gives an empty string. The last row would overflow 32
// bits if start and length were simply added.
TEST_F(ExprTest, GrawReadsTheBoundRecord) {
  WorkArea area;
  // Has to match the size of the buffer below, as it is the bound at which reading stops.
  area.recordLength = 12;
  std::vector<uint8_t> record = {' ', 'A', 'B', 'C', ' ', ' ', 'x', 'y', '\0', ' ', 'Z', 'Q'};
  const struct {
    const char *text;
    int32_t error;
    const char *value;
  } cases[] = {
      {"GRAW(2, 3)", 0, "ABC"},      {"GRAW(1, 6)", 0, "ABC"},    {"GRAW(5, 5)", 0, "xy"},
      {"GRAW(11, 99)", 0, "ZQ"},     {"GRAW(13, 1)", 0, ""},      {"GRAW(1, 0)", 12082401, ""},
      {"GRAW(-5, 2)", 12082401, ""}, {"GRAW(2147483647, 2147483647)", 0, ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    NExType e;
    InitExpr(e, &area, record.data(), 0, nullptr);
    ASSERT_EQ(CompileExpr(e, c.text), 0);
    ExprValue v;
    EXPECT_EQ(EvaluateExpr(e, v), c.error);
    if (c.error == 0) {
      EXPECT_EQ(v.stringValue, c.value);
    }
    DoneExpr(e);
  }
}

int32_t FieldOffsetFake(WorkArea *, std::string_view name) { return name == "NAME" ? 2 : 0; }
int32_t FieldLengthFake(WorkArea *, std::string_view name) { return name == "NAME" ? 20 : 0; }
std::string FieldNameFake(WorkArea *, int32_t n) { return n == 1 ? "NAME" : ""; }
std::string FieldInfoFake(WorkArea *, int32_t n) { return n == 1 ? "NAME,C,20" : ""; }
uint8_t FullTextFake(std::string_view words, WorkArea *, uint8_t *, int32_t mode, int32_t caseFlag) {
  // Packs both arguments into one number so that the defaults become visible: FULLTEXT('x') gives
  // 10, which means mode 1 and case flag 0.
  return static_cast<uint8_t>(words == "x" ? mode * 10 + caseFlag : 0);
}
bool SymbolFake(std::string_view name, WorkArea *) { return name == "S1"; }

TEST_F(ExprTest, FieldAndFullTextFunctionsUseTheirHooks) {
  // These hooks are shared by the whole process. SYMBOL uses two of them: S1 is answered with 1 by
  // the symbol hook, while NAME is answered with its field length, 20.
  FieldOffsetHook = &FieldOffsetFake;
  FieldLengthHook = &FieldLengthFake;
  FieldNameHook = &FieldNameFake;
  FieldInfoHook = &FieldInfoFake;
  FullTextHook = &FullTextFake;
  SymbolVisibleHook = &SymbolFake;
  const Case cases[] = {
      {"FLDPOS('NAME')", 0, kI, 2, ""},      {"FLDLEN('NAME')", 0, kI, 20, ""},
      {"FLDLEN('NONE')", 0, kI, 0, ""},      {"FIELD(1)", 0, kS, 0, "NAME"},
      {"FIELD(2)", 0, kS, 0, ""},            {"FLDINF(1)", 0, kS, 0, "NAME,C,20"},
      {"FULLTEXT('x')", 0, kI, 10, ""},      {"FULLTEXT('x', 2)", 0, kI, 20, ""},
      {"FULLTEXT('x', 0, 1)", 0, kI, 1, ""}, {"SYMBOL('S1')", 0, kI, 1, ""},
      {"SYMBOL('NAME')", 0, kI, 20, ""},     {"SYMBOL('NONE')", 0, kI, 0, ""},
  };
  for (const Case &c : cases) Check(c, Eval(c.text), "");
  // Needed for the other tests: with the fakes still in place FIELD(1) would give "NAME", where
  // EveryFunction expects an empty string.
  npscan_test::ResetFunctionHooks();
}

}  // namespace

namespace {

TEST(ExprMessages, ScannerErrorNamesLoadFromTheProgramFolder) {
  ASSERT_TRUE(LoadScannerErrors());
  const struct {
    int32_t id;
    const char *text;
  } cases[] = {
      {12061101, "ScanExprText: brackets do not match"},
      {12080401, "EvaluateNode: division by zero"},
      {12083200, "EvaluateNode: integer overflow or value out of range"},
      {12130100, "TestExprCondition: condition"},
  };
  for (const auto &c : cases) {
    int32_t cls, procedure, position, unit, message = 0;
    // An error id packs several numbers. They are taken apart here because the name table is
    // searched by unit, procedure and position.
    SplitErrorId(c.id, cls, procedure, position, unit);
    std::string text;
    LookupErrorName(unit, procedure, position, message, text);
    EXPECT_EQ(text, c.text) << c.id;
  }
  FreeErrorNames();
}

TEST(ExprMessages, GetmConvertsTheMessageToOem) {
  // This test does not use the fixture, so it has to create and free the error stack itself.
  ASSERT_TRUE(CreateErrorStack());
  ClearMessageTable();
  // The process id in the name keeps test runs that go on at the same time from sharing a file.
  std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("npscan_" + std::to_string(getpid()) + ".MSG");
  // The stream is a temporary and is closed at the end of this statement, so the whole line is on
  // disk before the file is loaded.
  std::ofstream(file, std::ios::binary) << "D 0011   Gr\xFC\xDF Gott\r\n";  // Windows-1252
  ASSERT_EQ(LoadMessageFile(file.string(), 0, 'D'), 0);
  EXPECT_EQ(npscan_test::Eval("GETMANSI(11)").value.stringValue, "Gr\xFC\xDF Gott");
  // The file is in Windows-1252. GETMANSI hands the text on as it is, while GETM converts it: \xFC
  // becomes \x81 and \xDF becomes \xE1.
  EXPECT_EQ(npscan_test::Eval("GETM(11)").value.stringValue, "Gr\x81\xE1 Gott");  // code page 437
  // An unknown message number gives an empty string.
  EXPECT_EQ(npscan_test::Eval("GETM(99999)").value.stringValue, "");
  std::filesystem::remove(file);
  ClearMessageTable();
  FreeErrorStack();
}

}  // namespace
