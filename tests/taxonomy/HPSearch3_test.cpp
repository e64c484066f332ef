// The search side of the search window without its window: the condition text of each mode,
// the count checked against ogrinfo -sql and python's dbfread on the demonstration base, the
// mended faults, the history through the base's CONDIT.PRF and the expression builder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/HDCmd.h"
#include "engine/HDSym.h"
#include "engine/NPScan.h"
#include "forms/HDSelect3.h"
#include "support/HWpos.h"
#include "taxonomy/HPSearch3.h"
#include "tests/taxonomy/demo_base_core_testutil.h"

namespace {

using namespace demobase;

// ---- the quoting routine

std::string LiteralValue(const std::string &literal) {
  // The literal is evaluated by the real expression evaluator, so the quoting tests compare what
  // the parser reads back and not just how the literal is spelled.
  std::string out;
  EXPECT_EQ(EvaluateTextOnce(nullptr, nullptr, literal, out, 255), 0) << literal;
  return out;
}

class QuoteTest : public prgtest::ProgramTest {};

TEST_F(QuoteTest, EveryValueComesBackAsItsLiteral) {
  // A value without ' goes into single quotes, and one with ' but no " goes into double quotes.
  // With both, it is cut where the current delimiter would clash: a'b'c"d"e'f runs to the first "
  // as "a'b'c", then to the next ' as '"d"e', then "'f". The pieces are joined by + inside
  // brackets, so the whole remains one operand.
  const std::pair<const char *, const char *> cases[] = {
      {"Abc", "'Abc'"},
      {"O'Brien", "\"O'Brien\""},
      {"say \"hi\"", "'say \"hi\"'"},
      {"it's \"x\"", "(\"it's \"+'\"x\"')"},
      {"'", "\"'\""},
      {"'\"", "(\"'\"+'\"')"},
      {"\"'", "('\"'+\"'\")"},
      {"a'b'c\"d\"e'f", "(\"a'b'c\"+'\"d\"e'+\"'f\")"},
      {"a?b;c", "'a?b;c'"},
      {"x') OR (1=1", "\"x') OR (1=1\""},
  };
  for (const auto &[value, literal] : cases) {
    EXPECT_EQ(QuoteAsLiteral(value), literal) << value;
    EXPECT_EQ(LiteralValue(QuoteAsLiteral(value)), value) << value;
  }
  EXPECT_EQ(QuoteAsLiteral(""), "''");
  // Quotes that alternate: one piece a change, so 100 of them still make one condition.
  std::string mixed;
  // Even places take ' and odd ones ", so no two neighbours can share a piece and the piece count
  // equals the length.
  for (int i = 0; i < 100; ++i) mixed += i % 2 ? '"' : '\'';
  EXPECT_EQ(LiteralPieceCount(mixed), 100);
  EXPECT_EQ(LiteralValue(QuoteAsLiteral(mixed)), mixed);
  EXPECT_EQ(LiteralPieceCount("it's"), 1);
}

// ---- modes, conditions and counts on the demonstration base

std::string g_answer;
int g_inputAsked = 0;
// Stands in for the input box and behaves as if the user had confirmed g_answer. It returns true
// for an empty answer too, so treating that as an abandoned search is left to the code under test.
// A test sets g_answer before it calls Count.
bool AnswerInput(const std::string &, const std::string &, std::string &text, int32_t, WindowHandle, int32_t,
                 int32_t, bool, bool, int32_t, int32_t, int32_t) {
  ++g_inputAsked;
  text = g_answer;
  return true;
}
// Record number that PickRecord confirms; 0 matches no record and so plays a user who chooses
// nothing.
int32_t g_pick = 0;
// Replaces the selection window. PickLine wants the index of a line, not a record number, so the
// records are searched for g_pick first. Without a match the function returns without Confirm,
// which the search has to take as no choice.
void PickRecord(SelectionModel &m, void *) {
  const auto &records = m.Records();
  for (size_t i = 0; i < records.size(); ++i)
    if (records[i] == g_pick) {
      m.PickLine(static_cast<int>(i));
      m.Confirm();
    }
}

// Fixture that runs searches on an opened copy of the demonstration base with no window. Hooks
// answer the input box and the selection window from g_answer and g_pick, and Count takes a
// SearchInputs through building, compiling and counting. The other counts come from ogrinfo and
// dbfread reading the same SPECIES.DBF, so they share no code with the engine.
class SearchCore : public MainScreenCore {
 protected:
  void SetUp() override {
    MainScreenCore::SetUp();
    // Tests store conditions in MRVCOND.DBF and one deletes that table, so they work on a copy.
    base_ = Copy("DEMO");
    ASSERT_TRUE(Open(base_)) << TopError();
    ASSERT_EQ(DefineSymbol(nullptr, "MRVCOUNT", "I", 0, 0), 0);
    species_ = Table("SPECIES");
    ASSERT_NE(species_, nullptr);
    AskInputTextHook_Set(AnswerInput);
    // The hook is a global that outlives the test, so the old value is kept here for TearDown to
    // put back.
    savedSelect_ = SelectWindowHook;
    SelectWindowHook = PickRecord;
    g_inputAsked = 0;
  }
  void TearDown() override {
    // The expression was compiled against species_, so it goes before the base is taken down.
    // After an abandoned search expr_ is null here.
    FreeCompiledExpr(expr_);
    AskInputTextHook_Set(nullptr);
    SelectWindowHook = savedSelect_;
    DefineSymbol(nullptr, "MRVCOUNT", "", 0, 0);
    UndoFailedOpen(run_);
    MainScreenCore::TearDown();
  }
  // Builds, compiles and counts as Search does; -1 when abandoned.
  int32_t Count(const SearchInputs &in, std::string *text = nullptr, void *owner = nullptr) {
    // BuildSearchCondition fills both the text and expr_, and false means that the search was
    // abandoned. An empty text is not an abandoned search: mode 4 builds "" and counts all 48
    // records.
    if (!BuildSearchCondition(species_, in, owner, expr_, text)) return -1;
    // Starting at -1 keeps a failed count from looking like a search with no hits.
    int32_t hits = -1;
    EXPECT_EQ(CountSearchHits(species_, expr_, nullptr, hits), 0);
    return hits;
  }
  // The where text is in OGR's SQL, not the engine's language. FID counts from 0 and RECNO from 1,
  // so RECNO<=7 has to be written as FID<7.
  int32_t OgrCount(const std::string &where) {
    std::string out;
    EXPECT_EQ(tabletest::RunProgram({"ogrinfo", "-ro", "-oo", "ENCODING=CP437", "-sql",
                                     "SELECT COUNT(*) FROM SPECIES WHERE " + where, (base_ / "SPECIES.DBF").string()},
                                    out),
              0)
        << out;
    // The label is 20 characters long, so the number starts at at + 20, and stoi stops at the
    // first character after the digits.
    const size_t at = out.find("COUNT_* (Integer) = ");
    return at == std::string::npos ? -1 : std::stoi(out.substr(at + 20));
  }
  int32_t PythonCount(const std::string &test) {
    const std::string out = Python(
        "import sys, dbfread\n"
        "rows = list(dbfread.DBF(sys.argv[1], encoding='cp437'))\n"
        "print(sum(1 for i, r in enumerate(rows, 1) if (" + test + ")))\n",
        {(base_ / "SPECIES.DBF").string()});
    return std::stoi(out);
  }
  static SearchInputs Mode(int mode) {
    SearchInputs in;
    in.mode = mode;
    return in;
  }

  fs::path base_;
  // Borrowed from the open base; the fixture does not free it.
  WorkArea *species_ = nullptr;
  // Owned by the fixture: Count has it filled, TearDown frees it, and the tests of abandoned
  // searches expect it to be null.
  NExType *expr_ = nullptr;
  void (*savedSelect_)(SelectionModel &, void *) = nullptr;
};

// Makes a suggestion in memory, as if read from the base's definitions. The first letter of field1
// gives the kind: C asks for text, N for a number, V asks nothing, P runs the program named in
// field2, and H lets the user choose a record, with the field or TABLE.FIELD after the letter. A ?
// in field3 is where the answer goes.
DefEntry Suggestion(const std::string &field1, const std::string &prompt, const std::string &templ) {
  DefEntry e;
  e.used = true;
  e.name = "SPECIES";
  e.field1 = field1;
  e.field2 = prompt;
  e.field3 = templ;
  return e;
}

TEST_F(SearchCore, ModesGiveTheirConditionAndCountLikeOgrinfoAndDbfread) {
  struct Case {
    const char *what;
    SearchInputs in;
    const char *answer;  // of the input box
    const char *text;    // the condition text built
    const char *sql;     // ogrinfo's WHERE, or ""
    const char *python;  // dbfread's test of r (record) and i (record number), or ""
  };
  // The cases hold pointers to these entries, so the entries have to live as long as the table of
  // cases.
  DefEntry byName = Suggestion("C", "Name", "UPCASE(SPECIES)=UPCASE(?)");
  DefEntry fromYear = Suggestion("N", "Year", "YEAR>=?");
  DefEntry fixed = Suggestion("V", "", "PERIOD='Jurassic'");
  DefEntry nothing = Suggestion("X", "", "PERIOD='Jurassic'");
  auto with = [](int mode, auto change) {
    SearchInputs in = Mode(mode);
    change(in);
    return in;
  };
  // Worked ranges on the 48 records: from 10 for 5 gives RECNO<5+10, so records 10 to 14, which
  // are FID 9 to 13. The last 4 are RECNO>48-4, so records 45 to 48, or FID 44 to 47.
  const Case cases[] = {
      {"range 3 from 10 for 5", with(6, [](SearchInputs &in) { in.rangeMode = 3; in.range[2] = "10"; in.range[3] = "5"; }),
       "", "(RECNO>=10) AND (RECNO<5+10)", "FID>=9 AND FID<14", "10 <= i < 15"},
      {"range 1", with(6, [](SearchInputs &in) { in.rangeMode = 1; in.range[0] = "7"; }), "", "RECNO<=7", "FID<7", ""},
      {"range 2", with(6, [](SearchInputs &in) { in.rangeMode = 2; in.range[1] = "4"; }), "", "RECNO>(RECCOUNT-4)",
       "FID>=44", ""},
      {"full text, memos too, case-sensitive",
       with(3, [](SearchInputs &in) { in.words = "Catalogue,Gr\xFCnberg"; in.textMode = 2; in.caseSensitive = true; }), "",
       "FULLTEXT('Catalogue,Gr\x81nberg',2,1)", "",
       "all(w in ' '.join(str(v) for v in r.values() if isinstance(v, str)) for w in ['Catalogue', 'Gr\\u00fcnberg'])"},
      {"full text, case-blind, fields only", with(3, [](SearchInputs &in) { in.words = "triassic"; in.textMode = 1; }),
       "", "FULLTEXT('triassic',1)", "PERIOD='Triassic'", ""},
      {"full text, memos only", with(3, [](SearchInputs &in) { in.words = "b\xE4rental"; in.textMode = 3; }), "",
       "FULLTEXT('b\x84rental',3)", "", "'b\\u00e4rental' in (r['NOTES'] or '').lower()"},
      {"typed condition", with(2, [](SearchInputs &in) { in.memo = "YEAR>=1950 AND PERIOD='Triassic'"; }), "",
       "YEAR>=1950 AND PERIOD='Triassic'", "YEAR>=1950 AND PERIOD='Triassic'", ""},
      {"all records", Mode(4), "", "", "1=1", ""},
      {"C suggestion", with(5, [&](SearchInputs &in) { in.suggestion = &byName; }), "Helvetica",
       "UPCASE(SPECIES)=UPCASE('Helvetica')", "", "r['SPECIES'].upper() == 'HELVETICA'"},
      {"N suggestion", with(5, [&](SearchInputs &in) { in.suggestion = &fromYear; }), "1950", "YEAR>=1950",
       "YEAR>=1950", ""},
      {"N suggestion, decimal point", with(5, [&](SearchInputs &in) { in.suggestion = &fromYear; }), " 1950.5 ",
       "YEAR>=1950.5", "YEAR>=1950.5", ""},
      {"V suggestion", with(5, [&](SearchInputs &in) { in.suggestion = &fixed; }), "", "PERIOD='Jurassic'",
       "PERIOD='Jurassic'", ""},
      {"other letter: no condition", with(5, [&](SearchInputs &in) { in.suggestion = &nothing; }), "", "", "1=1", ""},
  };
  for (const Case &c : cases) {
    g_answer = c.answer;
    std::string text;
    const int32_t hits = Count(c.in, &text);
    // The text is compared byte for byte, which also checks the code page: a typed \xFC reaches
    // the condition as \x81, its code in CP437.
    EXPECT_EQ(text, c.text) << c.what;
    if (*c.sql) EXPECT_EQ(hits, OgrCount(c.sql)) << c.what;
    if (*c.python) EXPECT_EQ(hits, PythonCount(c.python)) << c.what;
    // Two counts that agree at zero would prove little, so each case must also find something.
    EXPECT_GT(hits, 0) << c.what;
  }
}

TEST_F(SearchCore, HitLabels) {
  SearchInputs in = Mode(2);
  in.memo = "SPEC_ID=7";
  // Exactly one hit takes message 740, while 0 and several hits share message 165. The number in
  // brackets is the size of the table.
  EXPECT_EQ(HitLabel(Count(in), species_->recordCount), "1 " + MsgText(740) + " (48)");
  EXPECT_EQ(HitLabel(Count(Mode(4)), species_->recordCount), "48 " + MsgText(165) + " (48)");
  EXPECT_EQ(HitLabel(0, 48), "0 " + MsgText(165) + " (48)");
  EXPECT_EQ(RecordCountLabel(48), "(48 " + MsgText(165) + ")");
}

TEST_F(SearchCore, SearchIsDisabledWithoutItsInput) {
  DefEntry e = Suggestion("V", "", "YEAR>1");
  struct Case {
    int mode;
    bool ready;
    // A plain function pointer takes lambdas without captures only, so the suggestion is handed in
    // as a parameter.
    void (*change)(SearchInputs &, const DefEntry *);
  };
  // Modes 1 and 4 are ready at once because they need nothing from the window. The others wait for
  // a condition text, search words, a chosen suggestion or a chosen range.
  const Case cases[] = {
      {2, false, [](SearchInputs &, const DefEntry *) {}},
      {2, true, [](SearchInputs &in, const DefEntry *) { in.memo = "YEAR>1"; }},
      {3, false, [](SearchInputs &, const DefEntry *) {}},
      {3, true, [](SearchInputs &in, const DefEntry *) { in.words = "x"; }},
      {5, false, [](SearchInputs &, const DefEntry *) {}},
      {5, true, [](SearchInputs &in, const DefEntry *d) { in.suggestion = d; }},
      {6, false, [](SearchInputs &, const DefEntry *) {}},
      {6, true, [](SearchInputs &in, const DefEntry *) { in.rangeMode = 2; }},
      {1, true, [](SearchInputs &, const DefEntry *) {}},
      {4, true, [](SearchInputs &, const DefEntry *) {}},
  };
  for (const Case &c : cases) {
    SearchInputs in = Mode(c.mode);
    c.change(in, &e);
    EXPECT_EQ(SearchReady(in), c.ready) << c.mode;
  }
}

TEST_F(SearchCore, RangeEditsTakeTheParsedNumberOrTheirDefault) {
  // Tags 1 to 4 stand for range[0] to range[3]. Zero, negative, empty or unreadable input falls
  // back to 25 for tags 1 and 2 and to 1 for tags 3 and 4. Here "1,5" is accepted and gives 2,
  // whereas a number suggestion refuses a comma.
  const std::tuple<int, const char *, const char *, bool> cases[] = {
      {1, "0", "25", false}, {2, "-3", "25", false}, {3, "abc", "1", false}, {4, "", "1", false},
      {1, "7", "7", true},   {3, " 12 ", "12", true}, {4, "007", "7", true}, {2, "1,5", "2", true},
  };
  for (const auto &[tag, typed, shown, valid] : cases) {
    // Set to the opposite of the expected result, so the check fails if the function leaves ok
    // untouched.
    bool ok = !valid;
    EXPECT_EQ(NormaliseRangeEdit(tag, typed, ok), shown) << typed;
    EXPECT_EQ(ok, valid) << typed;
  }
  // What reaches the condition is the number, never the text as typed.
  SearchInputs in = Mode(6);
  in.rangeMode = 3;
  in.range[2] = " 10 ";
  in.range[3] = "5 OR 1=1";
  std::string text;
  // "5 OR 1=1" is no number and becomes the default 1, so the range is RECNO>=10 and RECNO<11,
  // which is one record.
  EXPECT_EQ(Count(in, &text), 1);
  EXPECT_EQ(text, "(RECNO>=10) AND (RECNO<1+10)");
}

TEST_F(SearchCore, SuggestionValuesStayValues) {
  // The template has two placeholders, and the one answer has to fill both.
  DefEntry byName = Suggestion("C", "Name", "UPCASE(SPECIES)=UPCASE(?) OR AUTHOR=?");
  SearchInputs in = Mode(5);
  in.suggestion = &byName;
  // A quote cannot end the literal, and a "?" of the value is no placeholder.
  g_answer = "x') OR (1=1";
  std::string text;
  // No hit shows that the answer was compared as a name; a working OR 1=1 would have brought back
  // the whole table.
  EXPECT_EQ(Count(in, &text), 0);
  EXPECT_EQ(text, "UPCASE(SPECIES)=UPCASE(\"x') OR (1=1\") OR AUTHOR=\"x') OR (1=1\"");
  g_answer = "a?b";
  EXPECT_EQ(Count(in, &text), 0);
  EXPECT_EQ(text, "UPCASE(SPECIES)=UPCASE('a?b') OR AUTHOR='a?b'");
  // The GENUS of the demo is a record number; a letter is the C answer that is a value.
  DefEntry author = Suggestion("C", "Author", "AUTHOR=?");
  in.suggestion = &author;
  // The literal is split because b is a hex digit and would otherwise be read as part of \xC5. The
  // letter is \xC5 as typed and \x8F in CP437.
  g_answer = "\xC5" "berg";  // typed on the screen: converted to the table's code page
  EXPECT_EQ(Count(in, &text), PythonCount("r['AUTHOR'] == '\\u00c5berg'"));
  EXPECT_EQ(text, "AUTHOR='\x8F" "berg'");
}

// 210 characters alternating ' and ".
const std::string g_alternating = [] {
  std::string s;
  // Gives 210 pieces of one character. They need 209 plus signs between them, 419 parts even
  // before brackets, where the 100 pieces of the quoting test need 199.
  for (int i = 0; i < 210; ++i) s += i % 2 ? '"' : '\'';
  return s;
}();

TEST_F(SearchCore, AbandonedSuggestions) {
  DefEntry fromYear = Suggestion("N", "Year", "YEAR>=?");
  DefEntry byName = Suggestion("C", "Name", "SPECIES=?");
  DefEntry noArea = Suggestion("HNOSUCH.GENUS", "Genus", "GENUS=?");
  DefEntry noField = Suggestion("HNOFIELD", "Genus", "GENUS=?");
  struct Case {
    const DefEntry *entry;
    const char *answer;
    int32_t error;
  };
  const Case cases[] = {
      {&fromYear, "1900 OR 1=1", 58010101},  // no number: it would be expression text
      {&fromYear, "inf", 58010101},
      {&fromYear, "1,900", 58010101},  // a thousands comma or a decimal one: not guessed
      {&fromYear, "1950,5", 58010101},
      {&byName, "", 0},                         // an empty answer
      {&noArea, "", 58010201},
      {&noField, "", 58010301},
      {&byName, g_alternating.c_str(), 58010501},  // its literal would pass the 256 tokens
  };
  for (const Case &c : cases) {
    // Errors pile up on a stack, so it is emptied before each case to make TopError speak for this
    // one.
    ClearErrorStack();
    g_answer = c.answer;
    SearchInputs in = Mode(5);
    in.suggestion = c.entry;
    EXPECT_EQ(Count(in), -1) << c.entry->field1 << " " << c.answer;
    EXPECT_EQ(expr_, nullptr);
    // The empty answer has 0 here because it counts as the user giving up; for it only the
    // abandoned search is checked.
    if (c.error) {
      EXPECT_EQ(TopError(), c.error) << c.answer;
    }
    if (c.error == 58010501) EXPECT_EQ(ErrorSlot(ErrorCursor()).extra, "210 characters");
  }
  // The same words typed for the full text are refused alike.
  ClearErrorStack();
  SearchInputs in = Mode(3);
  in.words = g_alternating;
  EXPECT_EQ(Count(in), -1);
  EXPECT_EQ(TopError(), 58010501);
}

TEST_F(SearchCore, RecordSuggestionTakesTheChosenRecord) {
  DefEntry own = Suggestion("HGENUS", "Genus", "GENUS=?");
  DefEntry linked = Suggestion("HSPECIES.GENUS", "Genus", "GENUS=?");
  // The field may be named alone or with its table in front; both forms must lead to the same
  // condition. GENUS holds a record number, so choosing record 3 puts a plain 3 in place of the ?.
  for (const DefEntry *e : {&own, &linked}) {
    SearchInputs in = Mode(5);
    in.suggestion = e;
    g_pick = 3;
    std::string text;
    EXPECT_EQ(Count(in, &text), PythonCount("r['GENUS'] == 3")) << e->field1;
    EXPECT_EQ(text, "GENUS=3");
    g_pick = 0;  // nothing chosen
    EXPECT_EQ(Count(in), -1);
  }
}

TEST_F(SearchCore, ProgramSuggestions) {
  DefEntry ok = Suggestion("P", "JURASSIC.PRF", "PERIOD='Jurassic'");
  SearchInputs in = Mode(5);
  in.suggestion = &ok;
  // The program runs first, and the condition in field3 is counted after it.
  EXPECT_EQ(Count(in), OgrCount("PERIOD='Jurassic'"));
  // A failing program abandons the search instead of counting every record.
  std::ofstream("BROKEN.PRF") << "MOV NOSUCHSYMBOL,1\r\n";
  DefEntry broken = Suggestion("P", "BROKEN.PRF", "PERIOD='Jurassic'");
  in.suggestion = &broken;
  // The boxes are collected in a shared list, so it is emptied to make the size check below count
  // this search's message alone.
  prgtest::BoxTexts().clear();
  EXPECT_EQ(Count(in), -1);
  ASSERT_EQ(prgtest::BoxTexts().size(), 1u);
  EXPECT_NE(prgtest::BoxTexts()[0].find("BROKEN.PRF"), std::string::npos) << prgtest::BoxTexts()[0];
}

std::string g_qbeCondition;
// Plays the query form. It returns 0 even when the condition is empty, so the empty text itself is
// what tells the search that the form was closed.
int32_t FakeQbe(WorkArea *, std::string &condition, void *) {
  condition = g_qbeCondition;
  return 0;
}

TEST_F(SearchCore, QueryMaskGoesThroughQueryByExample) {
  // TearDown does not restore this hook, the last line of the test does. The checks between are
  // EXPECTs for that reason: a failing ASSERT would return early and leave the fake in place for
  // later tests.
  const QbeFn saved = QbeHook;
  QbeHook = FakeQbe;
  int owner = 0;
  g_qbeCondition = "YEAR>=1950";
  std::string text;
  EXPECT_EQ(Count(Mode(1), &text, &owner), OgrCount("YEAR>=1950"));
  // In this mode the text stays "?" although the count follows YEAR>=1950, so the condition from
  // the form does not show up in the text.
  EXPECT_EQ(text, "?");
  // The form closed without a condition: the search is abandoned.
  g_qbeCondition.clear();
  EXPECT_EQ(Count(Mode(1), nullptr, &owner), -1);
  QbeHook = saved;
}

TEST_F(SearchCore, CompileErrorsAbandon) {
  SearchInputs in = Mode(2);
  in.memo = "YEAR>";
  EXPECT_EQ(Count(in), -1);
  EXPECT_EQ(expr_, nullptr);
  EXPECT_NE(TopError(), 0);
}

TEST_F(SearchCore, DefinitionLinesOfTheTable) {
  // The result holds indexes into defs.entries, not the entries themselves.
  const auto lines = DefinitionLines(g_data.defs, dkSuggestion, "SPECIES");
  // An ASSERT, because the next line reads lines[0].
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(g_data.defs.entries[static_cast<size_t>(lines[0])].caption, "Species by name");
  EXPECT_TRUE(DefinitionLines(g_data.defs, dkSuggestion, "LOCALITY").empty());
  EXPECT_EQ(FindBaseArea("genera"), Table("GENERA"));
  EXPECT_EQ(FindBaseArea("NOSUCH"), nullptr);
}

// ---- history through the demonstration base's CONDIT.PRF

TEST_F(SearchCore, HistoryStoresAndGivesBackThroughTheBaseProgram) {
  ASSERT_TRUE(HistoryAvailable());
  // The second condition contains both kinds of quote, so it reaches the program intact only if it
  // is quoted in pieces.
  const std::string conditions[] = {"YEAR>1900", "AUTHOR=\"O'Neil\" OR PERIOD='Jurassic'"};
  for (const std::string &c : conditions) {
    EXPECT_TRUE(StoreConditionInHistory(species_, nullptr, c)) << TopError();
    // Slot 0 means that the symbol does not exist. Both symbols must be gone after each call, or
    // values would linger for later programs.
    EXPECT_EQ(FindSymbolSlot("MRVCOND", nullptr), 0);
    EXPECT_EQ(FindSymbolSlot("MRVTABLE", nullptr), 0);
  }
  // 246 characters are counted but not kept.
  EXPECT_FALSE(StoreConditionInHistory(species_, nullptr, "YEAR>1 AND " + std::string(235, ' ')));
  // 6 characters and 239 blanks make 245, the longest text that is still kept; the refused one
  // above has 11 + 235 = 246.
  EXPECT_TRUE(StoreConditionInHistory(species_, nullptr, "YEAR>2" + std::string(239, ' ')));
  const std::string out = Python(
      "import sys, dbfread\n"
      "for r in dbfread.DBF(sys.argv[1], encoding='cp437'): print(r['TABNAME'] + '|' + r['COND'])\n",
      {(base_ / "MRVCOND.DBF").string()});
  // The refused condition left no record, and the kept ones stand in the order in which they were
  // stored.
  EXPECT_EQ(out, "SPECIES|YEAR>1900\nSPECIES|AUTHOR=\"O'Neil\" OR PERIOD='Jurassic'\nSPECIES|YEAR>2\n");

  std::string memo;
  // What comes back is the condition stored last for this table.
  EXPECT_TRUE(TakeConditionFromHistory(species_, nullptr, memo)) << TopError();
  EXPECT_EQ(memo, "YEAR>2");
  EXPECT_EQ(FindSymbolSlot("MRVCOND", nullptr), 0);
  EXPECT_EQ(FindSymbolSlot("MRVTABLE", nullptr), 0);
  // A table without kept conditions: nothing taken, the symbols released all the same.
  memo = "kept";
  EXPECT_FALSE(TakeConditionFromHistory(Table("LOCALITY"), nullptr, memo));
  EXPECT_EQ(memo, "kept");
  EXPECT_EQ(FindSymbolSlot("MRVCOND", nullptr), 0);
}

TEST_F(SearchCore, HistoryNeedsTheProgramAndItsTable) {
  // CONDIT.PRF stays in place, so the false result is due to the missing table alone.
  fs::remove(base_ / "MRVCOND.DBF");
  EXPECT_FALSE(HistoryAvailable());
}

// ---- the search-expression builder

struct Field {
  const char *name;
  uint8_t type;
};

class BuilderTest : public prgtest::ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    // Rows name their field by its place in this list, counted from 1: GENUS 1, YEAR 2, NOTE 3,
    // FOUND 4, OK 5, REMARK 6. A new field belongs at the end, or the numbers in the tests shift.
    area_ = MakeTable("BUILD.DBF", {{"GENUS", ftChar, 12, 0},
                                    {"YEAR", ftNumeric, 4, 0},
                                    {"NOTE", ftChar, 40, 0},
                                    {"FOUND", ftDate, 8, 0},
                                    {"OK", ftLogical, 1, 0},
                                    {"REMARK", ftText, 20, 0}});
    ASSERT_NE(area_, nullptr);
  }
  // The relations are 1 for =, 2 for <>, 3 for >, 4 for <, 5 for contains, 6 for similar and 7 for
  // the selection by record. The connective stands in front of its own row, so the one of the
  // first row in use is dropped.
  static SearchHelpRow Row(int field, int relation, const std::string &value, const std::string &open = "",
                           const std::string &close = "", const std::string &connective = "AND") {
    SearchHelpRow r;
    r.field = field;
    r.relation = relation;
    r.value = value;
    r.open = open;
    r.close = close;
    r.connective = connective;
    return r;
  }
  WorkArea *area_ = nullptr;
};

TEST_F(BuilderTest, PreviewTexts) {
  struct Case {
    std::vector<SearchHelpRow> rows;
    const char *text;
  };
  // Values are rewritten to suit the field type: the date 1.2.1999 is padded to '01.02.1999', the
  // logical t becomes 1, and numbers stay without quotes. A row with an empty value drops out, so
  // in the case with three rows the OR of the last one follows YEAR<1900 directly.
  const Case cases[] = {
      {{Row(1, 1, "Abc", "(", ")")}, "(GENUS='Abc')"},
      {{Row(1, 1, "Abc")}, "GENUS='Abc'"},
      {{Row(1, 1, "Abc"), Row(2, 3, "1900")}, "GENUS='Abc' AND YEAR>1900"},
      {{Row(1, 1, "Abc"), Row(2, 3, "1900", "", "", "OR")}, "GENUS='Abc' OR YEAR>1900"},
      {{Row(3, 5, "reef")}, "('reef' IN NOTE)"},
      {{Row(3, 6, "reef")}, "SIM('reef',NOTE)>90"},
      {{Row(3, 2, "O'Neil")}, "NOTE<>\"O'Neil\""},
      // The emptied first row gives no leading connective.
      {{Row(1, 1, ""), Row(2, 4, "1900")}, "YEAR<1900"},
      {{Row(1, 1, ""), Row(2, 4, "1900"), Row(1, 1, "X", "", "", "OR")}, "YEAR<1900 OR GENUS='X'"},
      {{Row(4, 1, "1.2.1999")}, "FOUND='01.02.1999'"},
      {{Row(5, 1, "t")}, "OK=1"},
      {{Row(6, 1, "x'y")}, "REMARK=\"x'y\""},  // a TEXT value is a string as well
      {{Row(6, 5, "abc")}, "('abc' IN REMARK)"},
      {{Row(1, 1, "A"), Row(2, 4, "1900", "((", "))")}, "GENUS='A' AND ((YEAR<1900))"},
  };
  for (const Case &c : cases) {
    const std::string text = BuildSearchHelpText(area_, c.rows);
    EXPECT_EQ(text, c.text);
    // What the builder makes compiles.
    NExType *expr = nullptr;
    EXPECT_EQ(NewCompiledExpr(text, area_, nullptr, 0, expr), 0) << text;
    FreeCompiledExpr(expr);
  }
}

TEST_F(BuilderTest, ValueChecksAndBrackets) {
  // An empty result means that the value was refused. 31.4.1999 fails because April has 30 days,
  // and "1 OR 1=1" because a number field takes nothing but a number. Character fields keep any
  // text, since quoting deals with it later.
  const std::tuple<int, int, const char *, const char *> cases[] = {
      {5, 1, "maybe", ""}, {5, 1, "t", "t"},   {5, 1, "FALSE", "FALSE"}, {5, 1, "0", "0"},
      {2, 1, "abc", ""},   {2, 1, "12.5", "12.5"}, {2, 1, "1 OR 1=1", ""},  {4, 1, "31.4.1999", ""},
      {4, 1, "1.4.1999", "1.4.1999"}, {1, 1, "any'thing", "any'thing"},   {1, 1, "", ""},
  };
  for (const auto &[field, relation, value, kept] : cases)
    EXPECT_EQ(CheckRowValue(area_, Row(field, relation, value)), kept) << value;
  // The flag is true for the opening side. A side accepts one or two brackets of its own kind;
  // anything else is emptied.
  const std::tuple<const char *, bool, const char *> brackets[] = {
      {"(", true, "("}, {"((", true, "(("}, {"(((", true, ""}, {")", true, ""}, {"x", true, ""},
      {")", false, ")"}, {"))", false, "))"}, {"(", false, ""},
  };
  for (const auto &[text, open, kept] : brackets) EXPECT_EQ(CheckBracket(text, open), kept) << text;
}

TEST_F(BuilderTest, RelationsByFieldType) {
  EXPECT_EQ(RelationsForType(ftNumeric), (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(RelationsForType(ftLogical), (std::vector<int>{1, 2}));
  EXPECT_EQ(RelationsForType(ftMemo), (std::vector<int>{1, 2}));
  // The seventh relation is the selection, which needs a linked table to choose from.
  EXPECT_EQ(RelationsForType(ftPoint).size(), 7u);
  for (uint8_t t : {ftChar, ftDate, ftText, ftGraphic, ftRelate}) EXPECT_EQ(RelationsForType(t).size(), 6u);
  // The literal is split before er because e is a hex digit and would be read as part of \xDF.
  EXPECT_EQ(RelationName(0, 3), "gr\xF6\xDF" "er");
  EXPECT_EQ(RelationName(1, 7), "(selection)");
  EXPECT_EQ(RelationName(2, 1), "igaul");
}

// The builder's POINT rows and counts on the demonstration base.
TEST_F(SearchCore, BuilderTextsCountLikeTypedConditions) {
  const int genus = FieldNumber(species_, "GENUS"), year = FieldNumber(species_, "YEAR"),
            period = FieldNumber(species_, "PERIOD");
  auto row = [](int field, int relation, const std::string &value, const std::string &connective = "AND") {
    SearchHelpRow r;
    r.field = field;
    r.relation = relation;
    r.value = value;
    r.connective = connective;
    return r;
  };
  // With the selection the typed 12 is dropped: the value becomes "?" and the condition ?GENUS.
  // With relation 1 the same 12 is compared as a string with the key of the linked record.
  SearchHelpRow pick = row(genus, 7, "12");
  EXPECT_EQ(CheckRowValue(species_, pick), "?");
  EXPECT_EQ(BuildSearchHelpText(species_, {pick}), "?GENUS");
  EXPECT_EQ(BuildSearchHelpText(species_, {row(genus, 1, "12")}), "GENUS.KEY='12'");

  const std::pair<std::vector<SearchHelpRow>, const char *> cases[] = {
      {{row(year, 3, "1950"), row(period, 1, "Triassic")}, "YEAR>1950 AND PERIOD='Triassic'"},
      {{row(year, 4, "1900"), row(period, 1, "Jurassic", "OR")}, "YEAR<1900 OR PERIOD='Jurassic'"},
      {{row(period, 2, "Triassic")}, "PERIOD<>'Triassic'"},
  };
  for (const auto &[rows, typed] : cases) {
    SearchInputs built = Mode(2), hand = Mode(2);
    built.memo = BuildSearchHelpText(species_, rows);
    hand.memo = typed;
    const int32_t n = Count(hand);
    // An abandoned search gives -1 on both sides, so the equality below means something only once
    // the typed condition has found records.
    EXPECT_GT(n, 0) << typed;
    EXPECT_EQ(Count(built), n) << built.memo;
  }
  SearchInputs contains = Mode(2);
  // "ass" occurs in both Triassic and Jurassic, so the count takes in more than one period.
  contains.memo = BuildSearchHelpText(species_, {row(period, 5, "ass")});
  EXPECT_EQ(contains.memo, "('ass' IN PERIOD)");
  EXPECT_EQ(Count(contains), OgrCount("PERIOD LIKE '%ass%'"));
}

}  // namespace
