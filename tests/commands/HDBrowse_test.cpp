// The browse core without a grid: columns, row texts, actions on rows, edits read back by
// python3-dbfread.
#include <gtest/gtest.h>

#include "commands/HDBrowse.h"
#include "commands/HDSettings.h"
#include "engine/HDIO.h"
#include "platform/os/osend.h"
#include "support/HSmes3.h"
#include "support/HSstr1.h"
#include "support/HWpos.h"
#include "tests/commands/HDPrg_testutil.h"

namespace {

using comtest::Rec;
using tabletest::RawField;

// KeepPosition, Language, LastBrowse and the two hooks are globals that outlive a test, so this
// fixture saves or clears them around each one. Tests then call PrepareBrowse, FillBrowseRow and
// BrowseRowAction directly, with no window between.
class BrowseCore : public comtest::CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    savedKeep_ = KeepPosition;
    savedLanguage_ = Language;
    // Starts each test with nothing remembered, so widths left by an earlier browse cannot reach a
    // test that expects its own.
    LastBrowse = BrowseMemory();
  }
  void TearDown() override {
    KeepPosition = savedKeep_;
    Language = savedLanguage_;
    // The tests' hook lambdas write through statics that may point at a finished test's locals, so
    // no hook may stay set after the test.
    BrowseWindowHook = nullptr;
    AskInputTextHook_Set(nullptr);
    LastBrowse = BrowseMemory();
    CommandTest::TearDown();
  }
  // NAME C 12, SIZE N 6.2, OK L 1, CODE N 4; record 2 marked deleted.
  void MakeBirds() {
    // The four codes 3, 0, 12 and blank, and the logical values T, F, ? and blank, are what the
    // later expectations count on. Changing a record here shifts the results of several tests.
    std::vector<RawField> f = {{"NAME", 'C', 12, 0}, {"SIZE", 'N', 6, 2}, {"OK", 'L', 1, 0}, {"CODE", 'N', 4, 0}};
    std::vector<std::string> recs = {
        Rec(f, {"Wren", "  9.50", "T", "   3"}), Rec(f, {"Robin", " 14.00", "F", "   0"}, true),
        Rec(f, {"Owl", " 40.25", "?", "  12"}),  Rec(f, {"Jay", " 34.00", "", ""}),
    };
    tabletest::WriteBytes(dir_ / "BIRDS.DBF", tabletest::BuildDbf(f, recs));
    ASSERT_EQ(Run("USE BIRDS"), 0);
  }
  // row counts from 0 within the session, not by record number. It expects every cell to succeed,
  // so a test of a failing column calls FillBrowseRow itself.
  std::vector<std::string> Row(BrowseSession &s, int row) {
    std::vector<std::string> cells;
    EXPECT_EQ(FillBrowseRow(s, row, cells), 0);
    return cells;
  }
  // Reads the record afresh through the table rather than through the session, so it shows what an
  // action has written. The text keeps its padding: a name of 5 letters comes back 12 long.
  std::string Stored(int rec, int field) {
    std::vector<uint8_t> b(static_cast<size_t>(area->recordLength));
    EXPECT_EQ(ReadRecord(area, rec, b.data()), 0);
    const FieldDesc &fd = area->Field(field);
    // Field offsets count from 1 and the buffer from 0, hence the - 1.
    return std::string(reinterpret_cast<char *>(b.data()) + fd.offset - 1, fd.length);
  }
  bool savedKeep_ = false;
  uint8_t savedLanguage_ = 0;
};

TEST_F(BrowseCore, RowsTextsMarksAndCaption) {
  MakeBirds();
  BrowseSession s;
  ASSERT_EQ(PrepareBrowse(s, area, nullptr, {}), 0);
  // The record column comes first, then the four fields, so with default columns the cell index
  // equals the field number: cell 3 is OK, field 3.
  ASSERT_EQ(s.columns.size(), 5u);
  EXPECT_EQ(s.rows, (std::vector<int32_t>{1, 2, 3, 4}));  // deleted records are shown, marked
  EXPECT_EQ(s.columns[0].heading, "Record");
  // The record cell is eight wide, with the deletion mark in its first place. Field texts come
  // without the padding they have in the table.
  EXPECT_EQ(Row(s, 0), (std::vector<std::string>{"       1", "Wren", "9.50", "<True>", "3"}));
  EXPECT_EQ(Row(s, 1), (std::vector<std::string>{"*      2", "Robin", "14.00", "<False>", "0"}));
  // '?' and blank are no true values of a logical field.
  EXPECT_EQ(Row(s, 2)[3], "<False>");
  EXPECT_EQ(Row(s, 3)[3], "<False>");
  // The row passed in counts from 0 but the caption counts from 1: row 1 of four gives 2/4.
  EXPECT_EQ(s.Caption(1), TableAlias(area) + " : 2/4");
}

// Gathering the rows of a large table runs no window events: an end request (a signal) is
// read there, or the program would end only once every record was read.
TEST_F(BrowseCore, AnEndRequestStopsGatheringTheRows) {
  MakeBirds();
  BrowseSession s;
  RequestProgramEnd();
  const int32_t r = PrepareBrowse(s, area, nullptr, {});
  // Cleared before the checks, so the request cannot stay set for the rest of the test or for
  // later ones.
  ClearProgramEndRequest();
  EXPECT_EQ(r, 38011201);
  EXPECT_TRUE(s.rows.empty());
  ClearErrorStack();
  BrowseSession again;
  // A second session gathers all four rows, which shows that the stopped run left nothing behind
  // that would stop the next one.
  ASSERT_EQ(PrepareBrowse(again, area, nullptr, {}), 0);
  EXPECT_EQ(again.rows.size(), 4u);
}

TEST_F(BrowseCore, LogicalWordsInPlaceByLanguage) {
  MakeBirds();
  struct Case { uint8_t lang; const char *t, *f; };
  // With inPlace the logical words follow Language and lose the angle brackets that the plain
  // browse puts around True and False.
  for (const Case &c : {Case{0, "JA", "NEIN"}, Case{1, "TRUE", "FALSE"}, Case{2, "SI", "NO"}}) {
    Language = c.lang;
    BrowseSession s;
    BrowseOptions o;
    o.inPlace = true;
    ASSERT_EQ(PrepareBrowse(s, area, nullptr, o), 0);
    EXPECT_EQ(Row(s, 0)[3], c.t);
    EXPECT_EQ(Row(s, 1)[3], c.f);
  }
}

TEST_F(BrowseCore, ItemsWidthsKeyFieldsAndLimits) {
  MakeBirds();
  struct Case {
    std::vector<std::string> items;
    int32_t result;
    std::string heading;
    int width;  // 0: automatic
  };
  // A number after ! fixes the width. With !12X the item is still accepted, but its width stays
  // automatic. The .KEY ending is dropped from the heading and the column still shows field 1. The
  // last case is one item over the limit.
  const std::vector<Case> cases = {
      {{"NAME!120"}, 0, "NAME", 120},
      {{"NAME!12X"}, 0, "NAME", 0},
      {{"NAME.KEY"}, 0, "NAME", 0},
      {{"NOSUCH.KEY"}, 38011601, "", 0},
      {{"NAME+"}, 38011100, "", 0},
      {std::vector<std::string>(246, "NAME"), 38011801, "", 0},
  };
  for (const Case &c : cases) {
    // A refused case leaves its error on the stack, so it is cleared before the next one.
    ClearErrorStack();
    BrowseSession s;
    BrowseOptions o;
    o.items = c.items;
    ASSERT_EQ(PrepareBrowse(s, area, nullptr, o), c.result) << c.items[0];
    if (c.result != 0) continue;
    EXPECT_EQ(s.columns[1].heading, c.heading);
    EXPECT_EQ(s.columns[1].field, 1);
    if (c.width) EXPECT_EQ(s.columns[1].width, c.width);
    else EXPECT_FALSE(s.columns[1].fixedWidth);
    EXPECT_EQ(Row(s, 0)[1], "Wren");
  }
  // 245 items are the most a browse shows.
  BrowseSession s;
  BrowseOptions o;
  // Together with the refused 246 above, this pins the limit from both sides.
  o.items.assign(245, "NAME");
  EXPECT_EQ(PrepareBrowse(s, area, nullptr, o), 0);
}

TEST_F(BrowseCore, ForConditionThatNoRecordMeetsShowsNothing) {
  MakeBirds();
  bool shown = false;
  // The lambda captures nothing, so it reaches the local variable through a static pointer, which
  // is set anew on each run of the test.
  static bool *flag;
  flag = &shown;
  BrowseWindowHook = [](BrowseSession &) -> int32_t { *flag = true; return 0; };
  NExType cond;
  InitExpr(cond, area, nullptr, 0, nullptr);
  ASSERT_EQ(CompileExpr(cond, "CODE=999"), 0);
  BrowseOptions o;
  // The options keep the address of cond, so cond must outlive their use. Compiling a new text
  // into it below changes the condition without touching the options.
  o.forExpr = &cond;
  int32_t rec = 0;
  EXPECT_EQ(BrowseRecords(area, nullptr, rec, o), 0);
  EXPECT_FALSE(shown);
  // No match counts as success: the result is 0 and no error is left for the caller to report.
  EXPECT_FALSE(ErrorPending());
  // A condition that holds for one record shows just that row.
  ASSERT_EQ(CompileExpr(cond, "CODE=12"), 0);
  BrowseSession s;
  ASSERT_EQ(PrepareBrowse(s, area, nullptr, o), 0);
  EXPECT_EQ(s.rows, std::vector<int32_t>{3});
  DoneExpr(cond);
}

TEST_F(BrowseCore, FailingColumnIsEmptyNotThePreviousRowsText) {
  MakeBirds();
  BrowseSession s;
  BrowseOptions o;
  // The divisor comes from the row: 100/3 gives a text for record 1, and CODE 0 makes record 2
  // fail.
  o.items = {"NAME", "100/CODE"};
  ASSERT_EQ(PrepareBrowse(s, area, nullptr, o), 0);
  std::vector<std::string> cells;
  ASSERT_EQ(FillBrowseRow(s, 0, cells), 0);
  ASSERT_FALSE(cells[2].empty());
  ClearErrorStack();
  // cells is passed in again on purpose, still holding row 0's texts, so a column that fails
  // without clearing its cell would show the old quotient.
  EXPECT_EQ(FillBrowseRow(s, 1, cells), 38030100);  // CODE 0: the division fails
  EXPECT_EQ(cells[2], "");
  // One failing column does not cost the row its other cells, although the call returns the error.
  EXPECT_EQ(cells[1], "Robin");
}

TEST_F(BrowseCore, PickModeHandsBackTheRecordNumber) {
  MakeBirds();
  BrowseWindowHook = [](BrowseSession &s) -> int32_t {
    BrowseActionResult res;
    // In selection mode the form action picks the row instead of opening a form. Row 2 counts from
    // 0, so the caller receives record 3.
    int32_t r = BrowseRowAction(s, 2, kBrowseForm, 0, "", res);
    EXPECT_TRUE(res.close);
    return r;
  };
  BrowseOptions o;
  o.selectionMode = 1;
  o.title = "Pick a bird";
  int32_t rec = 0;
  EXPECT_EQ(BrowseRecords(area, nullptr, rec, o), 0);
  EXPECT_EQ(rec, 3);
}

TEST_F(BrowseCore, ActionsChangeOnlyFieldsWithFormFlagAndWriteAtOnce) {
  MakeBirds();
  BrowseSession s;
  ASSERT_EQ(PrepareBrowse(s, area, nullptr, {}), 0);
  BrowseActionResult res;
  // Without the form flag nothing changes.
  for (int action : {kBrowseToggleDown, kBrowseCopy, kBrowseClearLink, kBrowseEditValue, kBrowseToggle}) {
    // Without the flag an action still returns 0. Only res.changed tells the caller that nothing
    // was done.
    ASSERT_EQ(BrowseRowAction(s, 0, action, 3, "", res), 0);
    EXPECT_FALSE(res.changed) << action;
  }
  EXPECT_EQ(Stored(1, 3), "T");
  for (int f = 1; f <= area->fieldCount; ++f) area->Field(f).formShown = 1;
  struct Case { int row, action, field; std::string expect; bool down; };
  // The cases run in order on the same table. Record 1's OK goes from T to F with a step down,
  // then back to T without one. Clearing its CODE turns 3 into 0 and steps down, while record 2's
  // CODE is 0 already and no step is expected.
  const std::vector<Case> cases = {
      {0, kBrowseToggleDown, 3, "F", true}, {0, kBrowseToggle, 3, "T", false},
      {2, kBrowseToggle, 3, "T", false},  // '?' reads as false
      {0, kBrowseClearLink, 4, "   0", true}, {1, kBrowseClearLink, 4, "   0", false},
  };
  for (const Case &c : cases) {
    ASSERT_EQ(BrowseRowAction(s, c.row, c.action, c.field, "", res), 0);
    EXPECT_EQ(Stored(s.rows[static_cast<size_t>(c.row)], c.field), c.expect) << c.action;
    // res is shared by all cases, so a false expected after a true also checks that an action does
    // not leave the earlier moveDown standing.
    EXPECT_EQ(res.moveDown, c.down) << c.action;
  }
  // F8 toggles the mark and writes the record at once.
  ASSERT_EQ(BrowseRowAction(s, 1, kBrowseToggleDeleted, 0, "", res), 0);
  EXPECT_EQ(Row(s, 1)[0], "       2");
  ASSERT_EQ(BrowseRowAction(s, 0, kBrowseToggleDeleted, 0, "", res), 0);
  EXPECT_EQ(Row(s, 0)[0], "*      1");
  // Copy takes the carry buffer's value.
  area->buffer1.assign(static_cast<size_t>(area->recordLength), ' ');
  ASSERT_EQ(PutFieldText(area, area->buffer1.data(), 1, "Finch", 255), 0);
  ASSERT_EQ(BrowseRowAction(s, 3, kBrowseCopy, 1, "", res), 0);
  EXPECT_EQ(Stored(4, 1), "Finch       ");
  // The form editor is not there yet: an error, nothing changed.
  EXPECT_NE(BrowseRowAction(s, 0, kBrowseForm, 0, "", res), 0);
}

TEST_F(BrowseCore, EditValueFormatsNumbersAndDbfreadReadsTheEdits) {
  MakeBirds();
  for (int f = 1; f <= area->fieldCount; ++f) area->Field(f).formShown = 1;
  BrowseSession s;
  ASSERT_EQ(PrepareBrowse(s, area, nullptr, {}), 0);
  // Static because the hook lambda captures nothing. Each case sets it before the action asks for
  // input.
  static std::string answer;
  AskInputTextHook_Set([](const std::string &, const std::string &, std::string &text, int32_t, WindowHandle, int32_t,
                          int32_t, bool, bool, int32_t, int32_t, int32_t) {
    text = answer;
    return true;
  });
  struct Case { std::string typed; std::string expect; };
  // Order matters: a comma is taken as the decimal point, giving 3.50, and abc is no number, so
  // that 3.50 stays. 7.999 is rounded to the field's two decimals, and an empty answer stores
  // zero.
  const std::vector<Case> cases = {{"3,5", "  3.50"}, {"abc", "  3.50"}, {"7.999", "  8.00"}, {"", "  0.00"}};
  BrowseActionResult res;
  for (const Case &c : cases) {
    answer = c.typed;
    ASSERT_EQ(BrowseRowAction(s, 0, kBrowseEditValue, 2, "", res), 0) << c.typed;
    EXPECT_EQ(Stored(1, 2), c.expect) << c.typed;
  }
  // The last case left 0.00, so 3.50 is stored again for the outside readers to find.
  answer = "3,5";
  ASSERT_EQ(BrowseRowAction(s, 0, kBrowseEditValue, 2, "", res), 0);
  answer = "Blackbird";
  ASSERT_EQ(BrowseRowAction(s, 2, kBrowseEditValue, 1, "", res), 0);
  // Record 2 loses its mark here, which is why the script below counts four records and none
  // deleted, and why rs[2] is record 3.
  ASSERT_EQ(BrowseRowAction(s, 1, kBrowseToggleDeleted, 0, "", res), 0);
  ASSERT_EQ(Run("USE"), 0);
  std::string out;
  if (tabletest::ProgramAvailable("ogrinfo")) {
    // GDAL reads the edited name and the number as the field's own decimals.
    ASSERT_EQ(tabletest::RunProgram({"ogrinfo", "-ro", "-al", "-q", (dir_ / "BIRDS.DBF").string()}, out), 0) << out;
    EXPECT_NE(out.find("NAME (String) = Blackbird"), std::string::npos) << out;
    EXPECT_NE(out.find("SIZE (Real) = 3.50"), std::string::npos) << out;
  }
  // Trying the import alone tells a missing module, which skips the rest, from a failure to read
  // the table, which fails the test.
  if (tabletest::RunProgram({"/usr/bin/python3", "-c", "import dbfread"}, out) != 0)
    GTEST_SKIP() << "python3-dbfread missing (scripts/setup.sh test)";
  const char *script =
      "import sys, dbfread\n"
      "t = dbfread.DBF(sys.argv[1], encoding='cp437')\n"
      "rs = list(t)\n"
      "print(rs[0]['SIZE'], rs[2]['NAME'], len(rs), len(t.deleted))\n";
  ASSERT_EQ(tabletest::RunProgram({"/usr/bin/python3", "-c", script, (dir_ / "BIRDS.DBF").string()}, out), 0) << out;
  EXPECT_EQ(out, "3.5 Blackbird 4 0\n");
}

TEST_F(BrowseCore, KeepPositionReopensWithTheLastWidths) {
  MakeBirds();
  KeepPosition = true;
  {
    BrowseSession s;
    ASSERT_EQ(PrepareBrowse(s, area, nullptr, {}), 0);
    LastBrowse.fileName = area->fileName;
    LastBrowse.area = area;
    LastBrowse.left = 40;
    // One width for each of the five columns, the record column first. Only the 333 of NAME is
    // checked.
    LastBrowse.widths = {MinXWidth, 333, 0, 0, 0};
  }
  BrowseSession s;
  ASSERT_EQ(PrepareBrowse(s, area, nullptr, {}), 0);
  EXPECT_EQ(s.columns[1].width, 333);
  KeepPosition = false;
  BrowseSession t;
  // LastBrowse is still filled at this point, so the differing width shows that KeepPosition alone
  // decides whether it is used.
  ASSERT_EQ(PrepareBrowse(t, area, nullptr, {}), 0);
  EXPECT_NE(t.columns[1].width, 333);
}

TEST_F(BrowseCore, Refusals) {
  int32_t rec = 0;
  EXPECT_EQ(BrowseRecords(nullptr, nullptr, rec, {}), 38010101);
}

}  // namespace

namespace {

// What LookingWindow saw at its last call. shown adds up over calls while the other members are
// replaced, so tests reset the whole struct before each statement they count.
struct Seen {
  int shown = 0;
  std::vector<std::string> headings;
  std::vector<int32_t> rows;
  std::string caption;
  uint8_t mode = 0;
};
Seen seen;

// A window that looks at what it would show and picks the last row.
int32_t LookingWindow(BrowseSession &s) {
  ++seen.shown;
  seen.headings.clear();
  for (const BrowseColumn &c : s.columns) seen.headings.push_back(c.heading);
  seen.rows = s.rows;
  seen.caption = s.Caption(0);
  seen.mode = s.opt.selectionMode;
  // Outside selection mode the window closes at once with success and acts on no row.
  if (s.opt.selectionMode != 1) return 0;
  BrowseActionResult res;
  // Needs at least one row, as the index is the row count less one.
  return BrowseRowAction(s, static_cast<int>(s.rows.size()) - 1, kBrowseForm, 0, "", res);
}

// Runs whole statements, typed or as program text, with LookingWindow in place of the real window.
// SetUp only writes the table, so each test opens it itself with USE or FILE.
class BrowseStatements : public prgtest::ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    seen = Seen();
    BrowseWindowHook = LookingWindow;
    std::vector<RawField> f = {{"NAME", 'C', 12, 0}, {"CODE", 'N', 4, 0}};
    std::vector<std::string> recs = {Rec(f, {"Wren", "   3"}), Rec(f, {"Robin", "   0"}, true),
                                     Rec(f, {"Owl", "  12"}), Rec(f, {"Jay", "   7"})};
    tabletest::WriteBytes(dir_ / "BIRDS.DBF", tabletest::BuildDbf(f, recs));
  }
  void TearDown() override {
    BrowseWindowHook = nullptr;
    ProgramTest::TearDown();
  }
};

TEST_F(BrowseStatements, TypedBrowseOpensTheWindowWithItemsAndCondition) {
  ASSERT_EQ(Run("USE BIRDS"), 0);
  struct Case { std::string line; int shown; std::vector<int32_t> rows; size_t columns; };
  // The codes are 3, 0, 12 and 7, so CODE>5 leaves records 3 and 4. Column counts include the
  // record column: NAME alone makes two. When no window opens, seen keeps its reset values, hence
  // 0 columns.
  const std::vector<Case> cases = {
      {"BROWSE", 1, {1, 2, 3, 4}, 3},
      {"BROWSE NAME FOR CODE>5", 1, {3, 4}, 2},
      {"BROWSE FOR CODE>500", 0, {}, 0},  // nothing met: no window, no error
  };
  for (const Case &c : cases) {
    seen = Seen();
    ClearErrorStack();
    EXPECT_EQ(Run(c.line), 0) << c.line;
    EXPECT_EQ(seen.shown, c.shown) << c.line;
    EXPECT_EQ(seen.rows, c.rows) << c.line;
    EXPECT_EQ(seen.headings.size(), c.columns) << c.line;
    EXPECT_FALSE(ErrorPending()) << c.line;
  }
  BrowseWindowHook = nullptr;  // no window in this build: "not available"
  EXPECT_EQ(Run("BROWSE"), 33010900);
  // Run reports the statement's general code 33010900 for different failures. The code found
  // through PassedOn tells them apart: here no window, in a later test an item that is no
  // expression.
  EXPECT_EQ(PassedOn(33010900), 33015801);
}

// BROWSE REC 3 showed every record with the first one current: a RECORD clause is refused
// before any window opens, as for the other record verbs.
TEST_F(BrowseStatements, ARecordClauseIsRefusedAndNoWindowOpens) {
  ASSERT_EQ(Run("USE BIRDS"), 0);
  // The clause is tried shortened, written out after an item, and in small letters behind a
  // condition with blanks in it.
  for (const char *line : {"BROWSE REC 3", "BROWSE NAME RECORD 3", "browse for code > 1 rec 3"}) {
    SCOPED_TRACE(line);
    seen = Seen();
    ClearErrorStack();
    EXPECT_EQ(Run(line), 33015900);
    EXPECT_EQ(PassedOn(33015900), 23030601);
    EXPECT_EQ(seen.shown, 0);
  }
}

// Blanks part the items: NAME + 'x' is three items, and the window does not open with the
// one that is no expression; typed without blanks it is one column.
TEST_F(BrowseStatements, AnItemTypedWithBlanksIsSeveralAndNoWindowOpensForAPieceThatIsNoExpression) {
  ASSERT_EQ(Run("USE BIRDS"), 0);
  EXPECT_EQ(Run("BROWSE NAME + 'x'"), 33010900);
  EXPECT_EQ(PassedOn(33010900), 38011100);
  EXPECT_EQ(seen.shown, 0);
  ClearErrorStack();
  ASSERT_EQ(Run("BROWSE NAME+'x'"), 0);
  EXPECT_EQ(seen.shown, 1);
  // Two headings are the record column and the one expression.
  EXPECT_EQ(seen.headings.size(), 2u);
}

// Headings and errors show the items as they were typed, and a field's alias (kept in the
// tables' code page) as the window shows text.
TEST_F(BrowseStatements, HeadingsAndErrorsShowTheItemsAsTyped) {
  ASSERT_EQ(Run("USE BIRDS"), 0);
  ASSERT_EQ(Run("BROWSE NAME+'K\xF6ln'"), 0);
  ASSERT_EQ(seen.headings.size(), 2u);
  EXPECT_EQ(seen.headings[1], "NAME+'K\xF6ln'");
  // The bytes 94 and E1 are ö and ß in the tables' code page and must come out as F6 and DF. The
  // literal is split before the e because a hex escape would take that letter as another digit.
  area->Field(1).alias = {"Gr\x94\xE1" "e", "Gr\x94\xE1" "e", "Gr\x94\xE1" "e"};  // Größe
  seen = Seen();
  ASSERT_EQ(Run("BROWSE"), 0);
  ASSERT_EQ(seen.headings.size(), 3u);
  EXPECT_EQ(seen.headings[1], "Gr\xF6\xDF" "e");
  struct Case {
    const char *line;
    int32_t place;
    const char *quoted;
  } cases[] = {{"BROWSE NAME+'\x80'+", 38011100, "NAME+'\x80'+"}, {"BROWSE K\xF6ln.KEY", 38011601, "K\xD6LN"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.line);
    ClearErrorStack();
    EXPECT_NE(Run(c.line), 0);
    // Stays in place when no slot holds the expected code, so the failure message says so instead
    // of showing an empty text.
    std::string extra = "(not on the stack)";
    for (int i = 1; i <= kErrorStackSlots; ++i)
      if (ErrorSlot(i).id == c.place) extra = ErrorSlot(i).extra;
    EXPECT_NE(extra.find(c.quoted), std::string::npos) << extra;
  }
}

TEST_F(BrowseStatements, BrwPicksIntoASymbolWithFieldListAndFilter) {
  std::string report;
  // AFL limits the columns to NAME, and SFLT keeps codes 3, 12 and 7, that is records 1, 3 and 4.
  // LookingWindow picks the last row, so PICKED receives 4.
  ASSERT_EQ(RunText("DEFINE PICKED,I,1041,,0\n"
                    "FILE BIRDS\n"
                    "AFL NAME\n"
                    "SFLT CODE>2\n"
                    "BRW 'Pick a bird',PICKED\n",
                    &report),
            0)
      << report;
  EXPECT_EQ(seen.shown, 1);
  EXPECT_EQ(seen.mode, 1);
  EXPECT_EQ(seen.caption, "Pick a bird");
  EXPECT_EQ(seen.rows, (std::vector<int32_t>{1, 3, 4}));
  EXPECT_EQ(seen.headings, (std::vector<std::string>{"Record", "NAME"}));
  std::string picked;
  // PICKED is read after the program has ended, so the symbol must outlive the run. STR may pad
  // its result, hence the trimming.
  ASSERT_EQ(EvaluateTextOnce(nullptr, nullptr, "STR(PICKED)", picked, 255), 0);
  EXPECT_EQ(TrimmedCopy(picked), "4");
  // Without a table the statement fails with its own code.
  ASSERT_EQ(Run("USE"), 0);
  EXPECT_EQ(RunText("BRW 'x'\n", &report), 1);
  EXPECT_NE(report.find("Statement = BRW"), std::string::npos) << report;
  EXPECT_NE(report.find("Error number = 8001\n"), std::string::npos) << report;
}

}  // namespace
