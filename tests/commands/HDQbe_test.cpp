// Query by example: the condition built from a record that a stand-in form fills, the AND
// or OR question, quoting, errors, and "?" and QBE in typed commands.
#include <cstring>
#include <map>

#include "commands/HDQbe.h"
#include "engine/HDUSE.h"
#include "engine/NPScan.h"
#include "support/HWpos.h"
#include "tests/commands/HDCom_testutil.h"

namespace comtest {
namespace {

using tabletest::ProgramAvailable;
using tabletest::RunProgram;

// The stand-in form: writes the planned texts into the fields of the blank record and
// leaves with Search, or cancels, or fails.
struct FakeForm {
  // Keys count from 1 as area->Field takes them. A text shorter than its field leaves the rest
  // blank and a longer one is cut, so {2, " 30"} fills all three bytes of AGE.
  static inline std::map<int, std::string> fill;  // field number -> typed text
  static inline int32_t saved = 1;
  // When nonzero, Edit pushes this error and returns before it writes a field, with result still
  // 0.
  static inline int32_t failure = 0;
  static inline int calls = 0;
  static inline bool queryMode = false;
  static inline bool blankOnEntry = false;
  static inline int left = -1, top = -1;

  // The signature has to match FormEntryHooks.editRecord. The two position arguments arrive as
  // top, then left. QueryByExample reads what was typed from the buffer, so the condition depends
  // only on the bytes written here.
  static int32_t Edit(WorkArea *area, uint8_t *buffer, void *, const std::string &, int32_t &result, int32_t, bool,
                      bool, bool query, bool, bool, int t, int l) {
    ++calls;
    queryMode = query;
    left = l;
    top = t;
    // Taken before the fill loop, which would otherwise destroy the evidence that the query handed
    // over an all-blank record.
    blankOnEntry = std::all_of(buffer, buffer + area->recordLength, [](uint8_t c) { return c == ' '; });
    result = 0;
    if (failure != 0) return PushErr(failure);
    for (const auto &[field, text] : fill) {
      const FieldDesc &f = area->Field(field);
      // Field offsets count from 1, hence the -1. The min keeps a long text from running into the
      // next field.
      std::memcpy(buffer + f.offset - 1, text.data(), std::min<size_t>(text.size(), f.length));
    }
    result = saved;
    // A cancel is not a failed call: the function still returns 0, and only result = 0 plus the
    // pushed 31080405 tell the caller about it.
    if (saved == 0) PushErr(31080405);
    return 0;
  }
};

// The AND/OR question: scripted answers, and the flags and texts each question showed.
struct Questions {
  // Used up from the front, one per question. An unplanned question finds the list empty and gets
  // kIdCancel, which makes the query fail instead of passing unnoticed.
  static inline std::vector<int> answers;
  static inline std::vector<int> flags;
  static inline std::vector<std::string> texts;
  static int Ask(const std::string &caption, const std::string &text, int f, intptr_t) {
    flags.push_back(f);
    texts.push_back(caption + "|" + text);
    if (answers.empty()) return kIdCancel;
    int a = answers.front();
    answers.erase(answers.begin());
    return a;
  }
};

// Only its address matters: it serves as the window handle that the queries pass on and the origin
// hook compares.
int ownerStandIn = 0;

class QbeTest : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    savedEntry_ = FormEntryHooks;
    savedChoice_ = QbeConnectorChoice;
    ASSERT_EQ(InstallCommandHooks(), 0);
    ASSERT_EQ(QbeHook, &QueryByExample);
    FormEntryHooks.editRecord = FakeForm::Edit;
    FakeForm::fill.clear();
    FakeForm::saved = 1;
    FakeForm::failure = 0;
    FakeForm::calls = 0;
    Questions::answers.clear();
    Questions::flags.clear();
    Questions::texts.clear();
    MsgBoxHook = Questions::Ask;
    // 1 makes Yes the default button of the first question. Without this reset a test would start
    // from the answer given in an earlier one.
    QbeConnectorChoice = 1;
    // NAME C 12, AGE N 3, ACTIVE L 1, NOTE M 10, BORN D 8
    std::vector<RawField> f = {
        {"NAME", 'C', 12, 0}, {"AGE", 'N', 3, 0}, {"ACTIVE", 'L', 1, 0}, {"NOTE", 'M', 10, 0}, {"BORN", 'D', 8, 0}};
    // One record only. TermsOfEachTypeSelectTheRecord types these same values and relies on them
    // to match.
    tabletest::WriteBytes(dir_ / "CLIENTS.DBF", tabletest::BuildDbf(f, {Rec(f, {"Smith", "30", "T", "", "19940101"})}));
    // The table has a memo field, so it gets a memo file beside it, here a single block of zeros.
    tabletest::WriteBytes(dir_ / "CLIENTS.DBT", std::vector<uint8_t>(512, 0));
    ASSERT_EQ(Run("USE CLIENTS"), 0);
  }
  void TearDown() override {
    FormEntryHooks = savedEntry_;
    QbeConnectorChoice = savedChoice_;
    WindowOriginHook_Set(nullptr);
    CommandTest::TearDown();
  }
  // Starts from "?" on each call, so a condition left over from an earlier query cannot pass for a
  // new result.
  int32_t Query(std::string &condition) {
    condition = "?";
    return QueryByExample(area, condition, &ownerStandIn);
  }
  // Hands over an owner window, which "?" and QBE need before they can ask. Run is used where that
  // window has to be absent.
  int32_t RunWithOwner(const std::string &line) {
    bool quit = false;
    return ExecuteCommandLine(area, quit, line, &memo, &ownerStandIn);
  }

  FormEntryServices savedEntry_;
  int32_t savedChoice_ = 1;
};

TEST_F(QbeTest, TheFormStandsAtItsOwner) {
  std::string condition;
  EXPECT_EQ(Query(condition), 0);
  EXPECT_EQ(FakeForm::left, 0);  // headless: no place known
  EXPECT_EQ(FakeForm::top, 0);
  WindowOriginHook_Set([](WindowHandle owner, int32_t &left, int32_t &top) {
    // The answer depends on the owner, so 300 arrives only if the query passes its own window
    // through to the hook.
    left = owner == &ownerStandIn ? 300 : -1;
    top = 40;
    return true;
  });
  EXPECT_EQ(Query(condition), 0);
  EXPECT_EQ(FakeForm::left, 300);
  EXPECT_EQ(FakeForm::top, 40);
}

TEST_F(QbeTest, FilledFieldsBecomeTheCondition) {
  struct Case {
    const char *what;
    std::map<int, std::string> fill;
    std::vector<int> answers;
    std::string condition;
    size_t questions;
  };
  // The texts are stored as typed, blanks included: "  Smith" must lose its leading blanks and
  // "1,5" must become 1.5. A value with both kinds of quote is split where the kind changes: a"b'c
  // becomes 'a"b' + "'c", in parentheses so that the sum stays one operand.
  const Case cases[] = {
      {"two fields, Yes", {{1, "Smith"}, {2, " 30"}}, {kIdYes}, "NAME='Smith' & AGE=30", 1},
      {"two fields, No", {{1, "Smith"}, {2, " 30"}}, {kIdNo}, "NAME='Smith' | AGE=30", 1},
      {"one field asks nothing", {{1, "  Smith"}}, {}, "NAME='Smith'", 0},
      {"zero, F and a memo add no term", {{2, "  0"}, {3, "F"}, {4, "        12"}}, {}, "", 0},
      {"0.0 is zero too", {{2, "0.0"}}, {}, "", 0},
      {"nothing filled", {}, {}, "", 0},
      {"a logical T and a date", {{3, "T"}, {5, "20240131"}}, {kIdYes}, "ACTIVE=T & BORN='31.01.2024'", 1},
      {"the connector is asked once", {{1, "Smith"}, {2, "30"}, {3, "T"}}, {kIdNo},
       "NAME='Smith' | AGE=30 | ACTIVE=T", 1},
      {"a single quote", {{1, "O'Brien"}}, {}, "NAME=\"O'Brien\"", 0},
      {"both quotes", {{1, "a\"b'c"}}, {}, "NAME=('a\"b'+\"'c\")", 0},
      {"no number adds no term", {{2, "1|1"}}, {}, "", 0},
      {"a decimal comma", {{2, "1,5"}}, {}, "AGE=1.5", 0},
      {"a negative number", {{2, "-4"}}, {}, "AGE=-4", 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    FakeForm::fill = c.fill;
    Questions::answers = c.answers;
    Questions::flags.clear();
    std::string condition;
    EXPECT_EQ(Query(condition), 0);
    EXPECT_EQ(condition, c.condition);
    EXPECT_EQ(Questions::flags.size(), c.questions);
    EXPECT_TRUE(FakeForm::queryMode);
    EXPECT_TRUE(FakeForm::blankOnEntry);
  }
  // texts is not cleared inside the loop, so entry 0 still belongs to the first case, "two fields,
  // Yes".
  EXPECT_EQ(Questions::texts[0], MsgText(359) + "|" + MsgText(369));
  EXPECT_FALSE(ErrorPending());
}

// Linked-record fields hold record numbers: 0 is no link, anything but a number adds nothing.
TEST_F(QbeTest, LinkFieldsTakeRecordNumbers) {
  for (uint8_t type : {uint8_t(ftRelate), uint8_t(ftPoint)}) {
    // Retypes AGE in the open table and keeps its width of 3, so no typed text here may be longer.
    // A link number is taken over as typed, leading zeros included: "007" gives AGE=007.
    area->Field(2).type = type;
    for (const auto &[typed, condition] : std::vector<std::pair<std::string, std::string>>{
             {"0", ""}, {" 12", "AGE=12"}, {"1|1", ""}, {"007", "AGE=007"}}) {
      FakeForm::fill = {{2, typed}};
      std::string got;
      EXPECT_EQ(Query(got), 0);
      EXPECT_EQ(got, condition) << int(type) << " " << typed;
    }
  }
  // The table is still open, so the field gets its numeric type back before TearDown.
  area->Field(2).type = ftNumeric;
}

// The terms of every field type read back as conditions that hold for the record typed.
TEST_F(QbeTest, TermsOfEachTypeSelectTheRecord) {
  struct Case {
    std::map<int, std::string> fill;
    size_t lines;  // header and records
  };
  int n = 0;
  // The first case repeats the stored record, giving header plus one record, 2 lines. The second
  // is one day off in BORN, and joined with AND it leaves only the header, 1 line.
  for (const Case &c : {Case{{{1, "Smith"}, {2, "30"}, {3, "T"}, {5, "19940101"}}, 2},
                        Case{{{1, "Smith"}, {5, "19940102"}}, 1}}) {
    FakeForm::fill = c.fill;
    // One answer is enough even for four terms, since the connector is asked once per query.
    Questions::answers = {kIdYes};
    const std::string out = "T" + std::to_string(++n) + ".TXT";
    ASSERT_EQ(RunWithOwner("LIST FOR QBE TO " + out), 0);
    EXPECT_EQ(ReadLines(dir_ / out).size(), c.lines) << n;
  }
}

TEST_F(QbeTest, TheLastAnswerIsTheNextDefault) {
  FakeForm::fill = {{1, "Smith"}, {2, "30"}};
  std::string condition;
  // The choice starts at 1, so the first question shows the plain flags. No sets it to 2 and the
  // second question defaults to the second button; Yes takes it back for the third, and the last
  // No leaves 2.
  for (int answer : {kIdNo, kIdYes, kIdNo}) {
    Questions::answers = {answer};
    ASSERT_EQ(Query(condition), 0);
  }
  ASSERT_EQ(Questions::flags.size(), 3u);
  EXPECT_EQ(Questions::flags[0], kMbYesNoCancel);
  EXPECT_EQ(Questions::flags[1], kMbYesNoCancel | kMbDefButton2);
  EXPECT_EQ(Questions::flags[2], kMbYesNoCancel);
  EXPECT_EQ(QbeConnectorChoice, 2);
}

TEST_F(QbeTest, ErrorsAndCancels) {
  std::string condition;
  // No table: the condition stays "1".
  condition = "?";
  EXPECT_EQ(QueryByExample(nullptr, condition, &ownerStandIn), 37010601);
  EXPECT_EQ(condition, "1");
  WorkArea notOpen;
  // An area without an open table is refused just like a null one, and before the form is called,
  // which the count of 0 confirms.
  EXPECT_EQ(QueryByExample(&notOpen, condition, &ownerStandIn), 37010601);
  EXPECT_EQ(FakeForm::calls, 0);
  ClearErrorStack();

  // The question cancelled.
  FakeForm::fill = {{1, "Smith"}, {2, "30"}};
  EXPECT_EQ(Query(condition), 37010405);
  // A cancelled question leaves 0, neither Yes (1) nor No (2), which is how it differs from an
  // answer.
  EXPECT_EQ(QbeConnectorChoice, 0);
  ClearErrorStack();

  // A form that fails passes its error on; one left with Cancel is a cancel, nothing asked.
  FakeForm::failure = 31080101;
  // The query reports its own code and keeps the form's code beneath it, where PassedOn finds it.
  EXPECT_EQ(Query(condition), 37010200);
  EXPECT_EQ(PassedOn(37010200), 31080101);
  ClearErrorStack();
  FakeForm::failure = 0;
  FakeForm::saved = 0;
  Questions::flags.clear();
  // The form itself returned 0 here, so the query has to recognise the cancel from result. It
  // reports it as a warning under its own code.
  EXPECT_EQ(Query(condition), 37010705);
  EXPECT_TRUE(Questions::flags.empty());
  std::string cause, extra;
  bool warning = false;
  ASSERT_TRUE(GetErrorCause(cause, extra, warning));
  EXPECT_TRUE(warning);
  EXPECT_FALSE(OnStack(31080405));  // the form's "not saved" is no news of a query
  ClearErrorStack();

  // Without a form runtime the query says so.
  FormEntryHooks.editRecord = nullptr;
  EXPECT_EQ(Query(condition), 37010200);
  EXPECT_EQ(PassedOn(37010200), 33015801);
  ClearErrorStack();
}

// "?" in a typed condition: the query's own OR stays inside it.
class QbeCommandTest : public QbeTest {
 protected:
  // PEOPLE takes the place of the CLIENTS table opened by the base fixture, so field numbers now
  // mean its columns: 1 NAME, 2 AGE, 4 CITY. The memo is emptied of what the preparation wrote.
  void SetUp() override {
    QbeTest::SetUp();
    MakePeople();
    ASSERT_EQ(Run("USE PEOPLE"), 0);
    memo.lines.clear();
  }
  // Names of the records a listing file holds (second column).
  std::vector<std::string> ListedNames(const std::string &file) {
    std::vector<std::string> names;
    std::vector<std::string> lines = ReadLines(dir_ / file);
    // Starts at 1 to skip the header line. The name lies between the first two tabs: in
    // "1\tAnna\t42" they are at 1 and 6, so four characters are taken from position 2.
    for (size_t i = 1; i < lines.size(); ++i) {
      size_t a = lines[i].find('\t'), b = lines[i].find('\t', a + 1);
      names.push_back(lines[i].substr(a + 1, b - a - 1));
    }
    return names;
  }
};

TEST_F(QbeCommandTest, TheQueryIsOneOperand) {
  FakeForm::fill = {{1, "Anna"}, {4, "Kiel"}};
  Questions::answers = {kIdNo};
  // The query yields NAME='Anna' | CITY='Kiel'. Were it pasted in without grouping and & bound
  // tighter, the age limit would apply to Kiel alone and Anna would be listed too.
  ASSERT_EQ(RunWithOwner("LIST FOR ? & AGE > 60 TO OUT.TXT"), 0);
  EXPECT_EQ(ListedNames("OUT.TXT"), (std::vector<std::string>{"Dora", "Hanna"}));

  // Without a window to ask in, the placeholder is refused.
  EXPECT_NE(Run("LIST FOR ? TO OUT2.TXT"), 0);
  EXPECT_TRUE(OnStack(12050501));
  ClearErrorStack();

  // An empty query lists nothing, a cancelled one neither.
  FakeForm::fill.clear();
  EXPECT_NE(RunWithOwner("LIST FOR QBE TO OUT3.TXT"), 0);
  EXPECT_TRUE(OnStack(12050805));
  ClearErrorStack();
  FakeForm::fill = {{1, "Anna"}};
  FakeForm::saved = 0;
  EXPECT_NE(RunWithOwner("LIST FOR QBE TO OUT3.TXT"), 0);
  // Covers both refused commands, as they name the same output file.
  EXPECT_FALSE(fs::exists(dir_ / "OUT3.TXT"));
  ClearErrorStack();
}

TEST_F(QbeCommandTest, AQuoteMatchesExactlyThatValue) {
  ASSERT_EQ(Run("REPLACE 2 NAME WITH \"O'Brien\""), 0);
  // No single literal can hold both quotes, so the value is joined from parts; #39 is the single
  // quote, giving O'B"x.
  ASSERT_EQ(Run("REPLACE 4 NAME WITH 'O' + #39 + 'B\"x'"), 0);
  struct Case {
    std::string typed, listed;
  };
  for (const Case &c : {Case{"O'Brien", "O'Brien"}, Case{"O'B\"x", "O'B\"x"}}) {
    SCOPED_TRACE(c.typed);
    FakeForm::fill = {{1, c.typed}};
    // Removes the listing of the previous case, so that each pass reads only what its own command
    // wrote.
    fs::remove(dir_ / "Q.TXT");
    ASSERT_EQ(RunWithOwner("LIST FOR QBE TO Q.TXT"), 0);
    EXPECT_EQ(ListedNames("Q.TXT"), std::vector<std::string>{c.listed});
  }
}

// The records LIST FOR QBE writes are the ones GDAL selects with the same condition.
TEST_F(QbeCommandTest, ListForQbeAgreesWithOgrinfo) {
  if (!ProgramAvailable("ogrinfo")) GTEST_SKIP() << "ogrinfo not installed (scripts/setup.sh installs gdal-bin)";
  struct Case {
    std::map<int, std::string> fill;
    int answer;
    std::string where;
  };
  // Each where clause restates by hand what fill and answer should produce. The last case fills
  // one field, so its answer is never asked for.
  const Case cases[] = {
      {{{1, "Anna"}, {4, "Kiel"}}, kIdNo, "NAME='Anna' OR CITY='Kiel'"},
      {{{2, "42"}, {4, "Berlin"}}, kIdYes, "AGE=42 AND CITY='Berlin'"},
      {{{4, "Bonn"}}, kIdYes, "CITY='Bonn'"},
  };
  int n = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.where);
    FakeForm::fill = c.fill;
    Questions::answers = {c.answer};
    const std::string out = "QBE" + std::to_string(++n) + ".TXT";
    ASSERT_EQ(RunWithOwner("LIST FOR QBE TO " + out), 0);
    std::string text;
    ASSERT_EQ(RunProgram({"ogrinfo", "-ro", "-q", "-where", c.where, (dir_ / "PEOPLE.DBF").string(), "PEOPLE"}, text),
              0);
    std::vector<std::string> oracle;
    for (size_t at = text.find("NAME (String) = "); at != std::string::npos;
         at = text.find("NAME (String) = ", at + 1)) {
      size_t end = text.find('\n', at);
      // 16 is the length of the searched prefix "NAME (String) = "; the name runs from there to
      // the end of the line.
      oracle.push_back(text.substr(at + 16, end - at - 16));
    }
    // GDAL leaves out the deleted record 3.
    std::vector<std::string> mine = ListedNames(out);
    std::erase(mine, "Cleo");
    EXPECT_EQ(mine, oracle);
    // Two empty lists would also compare equal, so this makes sure that the case selected
    // something.
    EXPECT_FALSE(mine.empty());
  }
}

TEST_F(QbeTest, StringLiteralsReadBackAsTheText) {
  struct Case {
    std::string text, literal;
  };
  // Single quotes are preferred, and double ones are used when the text holds a single quote. With
  // both, each run gets the quote it does not contain: '"' becomes three pieces joined by +. Empty
  // text still gives a literal.
  const Case cases[] = {
      {"Smith", "'Smith'"},
      {"O'Brien", "\"O'Brien\""},
      {"say \"hi\"", "'say \"hi\"'"},
      {"'\"'", "(\"'\"+'\"'+\"'\")"},
      {"", "''"},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(QuoteAsLiteral(c.text), c.literal) << c.text;
    std::string back;
    // Evaluating the literal proves that the interpreter reads it back as the text, which
    // comparing spellings alone would not show.
    EXPECT_EQ(EvaluateTextOnce(area, nullptr, c.literal, back, 255), 0) << c.literal;
    EXPECT_EQ(back, c.text);
  }
}

}  // namespace
}  // namespace comtest
