// CREATE, MODIFY STRUCTURE and EDIT STRUCTURE: the field list, the length rules, the
// rebuilt table with its numbered backup, and failures and kills half-way.
#include <gtest/gtest.h>

#include <set>

#include "commands/hdapp4_testutil.h"
#include "engine/HDIbuild.h"
#include "engine/HDIbuild_fixture.h"
#include "tests/common/vx_kill.h"

using namespace bulktest;

namespace {

// Field lists typed by a user are played back from memory here: a scripted editor, installed in
// FieldListEditorHook by the fixture, hands back g_editorText and keeps what it was shown in
// g_shownText. A test sets these globals, runs a create, modify or edit call, then compares error
// numbers, the raw table bytes, the numbered backup and sometimes GDAL's reading of the table. The
// later tests break the rebuild off at named points, by a reported failure, a kill or a refused
// right, and check that the folder still holds a whole table.
std::string g_editorText;
bool g_editorCancels = false;
std::string g_shownText;

// The shown text is kept before the cancel check, so a cancelled call records it too. The
// comparison has to come before the assignment, because text is both input and output; the other
// way round, changed would be false on each call. A list handed back as shown returns true with
// changed false, which is a different outcome from a cancel.
bool ScriptedEditor(void *, const std::string &, int32_t, std::string &text, bool &changed) {
  g_shownText = text;
  if (g_editorCancels) return false;
  changed = g_editorText != text;
  text = g_editorText;
  return true;
}

// Each record is 23 bytes: the deletion flag, then 6 + 8 + 8 for the fields. In the first, the
// flag is a blank, NAME is "Anna  ", PRICE is "   12.50" and BORN is "19800101". The second starts
// with '*', so each test on this table also carries a deleted record.
const std::vector<RawField> kFields = {{"NAME", 'C', 6, 0}, {"PRICE", 'N', 8, 2}, {"BORN", 'D', 8, 0}};
const std::vector<std::string> kRecords = {" Anna     12.5019800101", "*Bert   1234.5619991231"};

// The hook is a global that outlives a test, so TearDown leaves one behind that cancels. The
// cancel flag and the text are reset in SetUp, so a test that sets no text gives the editor an
// empty list. A test may install its own hook, since TearDown replaces that one too.
class StructTest : public BulkTest {
 protected:
  void SetUp() override {
    BulkTest::SetUp();
    FieldListEditorHook = ScriptedEditor;
    g_editorCancels = false;
    g_editorText.clear();
  }
  void TearDown() override {
    FieldListEditorHook = [](void *, const std::string &, int32_t, std::string &, bool &) { return false; };
    BulkTest::TearDown();
  }
  WorkArea *Goods() { return Put("GOODS.DBF", kFields, kRecords); }
};

// A length or decimal count that breaks a rule is replaced, not refused. Decimals need two places
// fewer than the length, for the point and a digit before it: 8,6 stays, while 8,7 and 2,1 fall
// back to 0 decimals. A number of length 25 becomes 10 and keeps its 2 decimals, and a text field
// of 300 becomes 60. D, L and M get 8, 1 and 10 whatever was typed. Blanks around the parts go and
// the type letter is raised, but the name keeps its case here.
TEST_F(StructTest, FieldLinesAreHeldToTheLengthRules) {
  struct Case {
    const char *line;
    const char *result;  // FieldItemLine of the item read
  } cases[] = {
      {"PRICE,N,8,6", "PRICE,N,8,6"}, {"PRICE,N,8,7", "PRICE,N,8,0"}, {"NAME,C,300", "NAME,C,60"},
      {"BORN,D,20", "BORN,D,8"},      {"OK,L,5", "OK,L,1"},           {"TXT,M,4", "TXT,M,10"},
      {"QTY,N,25,2", "QTY,N,10,2"},   {"QTY,N,5", "QTY,N,5,0"},       {" city , c , 12 ", "city,C,12"},
      {"TINY,N,2,1", "TINY,N,2,0"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.line);
    std::vector<FieldItem> items;
    int count = 0;
    g_editorText = std::string(c.line) + "\r\n";
    ASSERT_EQ(EditFieldList(items, count, true, nullptr, "", "T"), 0);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(FieldItemLine(items[0], true), c.result);
  }
}

// A missing length and one that is no number share an error, while an empty type and an unknown
// type letter have different ones. Bad decimals are an error here, unlike decimals that are merely
// too many for the length.
TEST_F(StructTest, FieldListErrors) {
  struct Case {
    const char *text;
    int32_t id;
  } cases[] = {
      {"A,X,5\r\n", 29010501}, {"A,,5\r\n", 29011101}, {"A,C\r\n", 29010600},
      {"A,C,x\r\n", 29010600}, {"A,N,5,y\r\n", 29010700}, {"A\r\n", 29010400},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<FieldItem> items;
    int count = 0;
    g_editorText = c.text;
    EXPECT_EQ(EditFieldList(items, count, true, nullptr, "", "T"), c.id);
  }
  std::string many;
  // F0 to F245 make 246 valid lines, so the refusal comes from their count and not from any one of
  // them.
  for (int i = 0; i < 246; ++i) many += "F" + std::to_string(i) + ",C,1\r\n";
  g_editorText = many;
  std::vector<FieldItem> items;
  int count = 0;
  EXPECT_EQ(EditFieldList(items, count, true, nullptr, "", "T"), 29010801);
}

// The first two lines are passed over without an error and reading goes on to B. The blank line
// then stops it, so the valid C line behind is not read and the count is 1.
TEST_F(StructTest, EmptyNameOrLengthZeroIsSkippedAndAnEmptyLineEndsTheList) {
  g_editorText = ",C,5\r\nA,C,0\r\nB,C,3\r\n\r\nC,C,4\r\n";
  std::vector<FieldItem> items;
  int count = 0;
  ASSERT_EQ(EditFieldList(items, count, true, nullptr, "", "T"), 0);
  ASSERT_EQ(count, 1);
  EXPECT_EQ(items[0].name, "B");
}

// Names are raised to capitals before they are compared, so "code" and "CODE" collide and the
// later one is renamed. The new name carries the field's position: the repeated name in place 2
// becomes _FIELD_2 and the reserved STR in place 3 becomes _FIELD_3. The 19 letters of the last
// name are cut to 11.
TEST_F(StructTest, ReservedAndRepeatedNamesAreRenamed) {
  WorkArea a;
  std::vector<FieldItem> items = {{"code", ftChar, 3, 0}, {"CODE", ftNumeric, 4, 0}, {"STR", ftChar, 2, 0},
                                  {"AVERYLONGNAMEINDEED", ftChar, 1, 0}};
  ItemsToFields(&a, items, 4);
  EXPECT_EQ(a.Field(1).name, "CODE");
  EXPECT_EQ(a.Field(2).name, "_FIELD_2");
  EXPECT_EQ(a.Field(3).name, "_FIELD_3");
  EXPECT_EQ(a.Field(4).name, "AVERYLONGNA");
}

// With the last argument true the editor is left out and the table gets the one field KEYFLD.
// Asking GDAL for the count shows that a table without records is still readable to another
// program.
TEST_F(StructTest, CreateWithoutEditorMakesKeyField) {
  WorkArea *a = nullptr;
  void *owner = nullptr;
  ASSERT_EQ(CreateNewTable(a, "FRESH", owner, true), 0);
  ASSERT_NE(a, nullptr);
  EXPECT_TRUE(a->HasTableFile());
  TableBytes b = ReadTable(dir_ / "FRESH.DBF");
  EXPECT_EQ(b.fields, std::vector<std::string>{"KEYFLD,N,10,0"});
  EXPECT_EQ(GdalCount(dir_ / "FRESH.DBF"), 0);
}

// Fields are matched by name and not by place, so NAME keeps its text although it moves from first
// to last. For the second record, 1234.56 is rounded to " 1234.6" in 7 places, BORN follows
// unchanged, the new QTY is four blanks and Bert is padded to 10. The deletion mark stays in
// front.
TEST_F(StructTest, ModifyKeepsTheDataAndTheOldFileAsNextFreeBackup) {
  WorkArea *a = Goods();
  std::vector<uint8_t> before = ReadBytes(dir_ / "GOODS.DBF");
  WriteBytes(dir_ / "GOODS.~DBF1", {'1'});
  WriteBytes(dir_ / "GOODS.~DBF2", {'2'});
  // PRICE narrower with one decimal, a new field, NAME moved to the end and wider.
  g_editorText = "PRICE,N,7,1\r\nBORN,D,8\r\nQTY,N,4,0\r\nNAME,C,10\r\n";
  ASSERT_EQ(ModifyStructure(a, "", false, "", nullptr, 0, nullptr, false), 0);
  EXPECT_EQ(g_shownText, "NAME,C,6\r\nPRICE,N,8,2\r\nBORN,D,8\r\n");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->recordCount, 2);
  // The area is open for writing again after the exchange, so the caller can go on with the same
  // pointer.
  EXPECT_EQ(a->fileMode, 2);
  TableBytes b = ReadTable(dir_ / "GOODS.DBF");
  EXPECT_EQ(b.fields, (std::vector<std::string>{"PRICE,N,7,1", "BORN,D,8,0", "QTY,N,4,0", "NAME,C,10,0"}));
  EXPECT_EQ(b.records, (std::vector<std::string>{"    12.519800101    Anna      ", "* 1234.619991231    Bert      "}));
  EXPECT_EQ(b.headerCount, 2u);
  // Backups 1 and 2 exist, so the old table goes to number 3, byte for byte as it was before the
  // change.
  EXPECT_EQ(ReadBytes(dir_ / "GOODS.~DBF3"), before);
  EXPECT_FALSE(fs::exists(dir_ / "$$TEMP.DBF"));
  EXPECT_EQ(GdalCount(dir_ / "GOODS.DBF"), 2);
  std::string listing = GdalListing(dir_ / "GOODS.DBF");
  EXPECT_NE(listing.find("PRICE (Real) = 12.5"), std::string::npos) << listing;
  EXPECT_NE(listing.find("BORN (Date) = 1980/01/01"), std::string::npos) << listing;
}

// A rebuild that copied just the records on show would lose Bert for good, since ShowDel is 0
// here. The setting is global, so it must also read 0 after the call.
TEST_F(StructTest, DeletedRecordsAreKeptWhateverTheShowDeletedSetting) {
  ShowDel = 0;
  WorkArea *a = Goods();
  g_editorText = "NAME,C,6\r\n";
  ASSERT_EQ(ModifyStructure(a, "", false, "", nullptr, 0, nullptr, false), 0);
  EXPECT_EQ(ReadTable(dir_ / "GOODS.DBF").records, (std::vector<std::string>{" Anna  ", "*Bert  "}));
  EXPECT_EQ(ShowDel, 0);
}

// GOODS.DBF is a link to the real file in another folder. Renaming the link as the backup would
// save no old data, as it would still lead to the file that is rebuilt. So the link must remain,
// the new table must be read through it, and the backup beside the link must hold the old bytes.
TEST_F(StructTest, TableReachedThroughALinkKeepsItsOldDataInTheBackup) {
  fs::create_directories(dir_ / "store");
  WriteBytes(dir_ / "store" / "REAL.DBF", BuildDbf(kFields, kRecords));
  std::vector<uint8_t> before = ReadBytes(dir_ / "store" / "REAL.DBF");
  fs::create_symlink(dir_ / "store" / "REAL.DBF", dir_ / "GOODS.DBF");
  WorkArea *a = nullptr;
  ASSERT_EQ(OpenTable("GOODS", a, false, true, nullptr, 0, 2), 0);
  g_editorText = "NAME,C,6\r\n";
  ASSERT_EQ(ModifyStructure(a, "", false, "", nullptr, 0, nullptr, false), 0);
  EXPECT_TRUE(fs::is_symlink(dir_ / "GOODS.DBF"));
  EXPECT_EQ(ReadTable(dir_ / "GOODS.DBF").fields, std::vector<std::string>{"NAME,C,6,0"});
  EXPECT_EQ(ReadBytes(dir_ / "GOODS.~DBF1"), before);
}

// Three causes end in the same returned number, 29030600, so a caller has to look on the error
// stack to tell an unchanged list from a cancel or a bad line. The stack is cleared after the
// first call because the second asserts that the unchanged mark is absent.
TEST_F(StructTest, UnchangedListOrCancelChangesNothing) {
  WorkArea *a = Goods();
  std::vector<uint8_t> before = ReadBytes(dir_ / "GOODS.DBF");
  // This must equal the text the editor is shown, character for character, or the scripted editor
  // reports a change. A date line therefore carries its length but no decimals.
  g_editorText = "NAME,C,6\r\nPRICE,N,8,2\r\nBORN,D,8\r\n";
  EXPECT_EQ(ModifyStructure(a, "", false, "", nullptr, 0, nullptr, false), 29030600);
  EXPECT_TRUE(OnStack(kFieldListUnchanged));
  ClearErrorStack();
  g_editorCancels = true;
  EXPECT_EQ(ModifyStructure(a, "", false, "", nullptr, 0, nullptr, false), 29030600);
  EXPECT_TRUE(OnStack(29010205));
  EXPECT_FALSE(OnStack(kFieldListUnchanged));
  g_editorCancels = false;
  g_editorText = "NAME,X,6\r\n";
  EXPECT_EQ(ModifyStructure(a, "", false, "", nullptr, 0, nullptr, false), 29030600);
  EXPECT_TRUE(OnStack(29010501));
  EXPECT_EQ(ReadBytes(dir_ / "GOODS.DBF"), before);
  EXPECT_FALSE(fs::exists(dir_ / "GOODS.~DBF1"));
  EXPECT_TRUE(a->HasTableFile());
}

// The text for BORN must read back as a date of 8, or saving an untouched list would change the
// type. SetUp left g_editorText empty, so the four fields cannot have come from the scripted
// editor. The old record gains just five blanks for NOTE.
TEST_F(StructTest, DateFieldStaysADateWhenSavedUnchanged) {
  WorkArea *a = Goods();
  // An extra line adds a field without the editor; the other lines come back as shown.
  ASSERT_EQ(ModifyStructure(a, "", false, "NOTE,C,5", nullptr, 0, nullptr, false), 0);
  TableBytes b = ReadTable(dir_ / "GOODS.DBF");
  EXPECT_EQ(b.fields, (std::vector<std::string>{"NAME,C,6,0", "PRICE,N,8,2", "BORN,D,8,0", "NOTE,C,5,0"}));
  EXPECT_EQ(b.records[0], kRecords[0] + "     ");
}

// With numbers 1 to 99 all in use there is no place for the old table, so the change stops before
// the table is touched. The size check at the end shows that no older backup was overwritten to
// make room.
TEST_F(StructTest, AllBackupNamesTakenRefusesAndKeepsTheTable) {
  WorkArea *a = Goods();
  std::vector<uint8_t> before = ReadBytes(dir_ / "GOODS.DBF");
  for (int n = 1; n <= 99; ++n) WriteBytes(dir_ / ("GOODS.~DBF" + std::to_string(n)), {'x'});
  g_editorText = "NAME,C,6\r\n";
  EXPECT_EQ(ModifyStructure(a, "", false, "", nullptr, 0, nullptr, false), 29031501);
  EXPECT_EQ(ReadBytes(dir_ / "GOODS.DBF"), before);
  EXPECT_TRUE(a->HasTableFile());
  for (int n = 1; n <= 99; ++n) EXPECT_EQ(ReadBytes(dir_ / ("GOODS.~DBF" + std::to_string(n))).size(), 1u);
}

// Number 1 is taken, so the file moves to 2. A file that does not exist also returns 0: there is
// nothing to keep, and a caller may go on to write it.
TEST_F(StructTest, RenameToFreeBackupTakesTheFirstFreeNumber) {
  WriteBytes(dir_ / "FORM.FRM", {'a'});
  WriteBytes(dir_ / "FORM.~FRM1", {'b'});
  EXPECT_EQ(RenameToFreeBackup((dir_ / "FORM.FRM").string(), 255, "~FRM"), 0);
  EXPECT_FALSE(fs::exists(dir_ / "FORM.FRM"));
  EXPECT_EQ(ReadBytes(dir_ / "FORM.~FRM2"), std::vector<uint8_t>{'a'});
  EXPECT_EQ(RenameToFreeBackup((dir_ / "NONE.FRM").string(), 255, "~FRM"), 0);
}

// A name cut to the length allowed is the name looked at: the cut name of a taken number
// never meets an older backup.
TEST_F(StructTest, RenameToFreeBackupLooksAtTheNameAsCut) {
  const std::string form = (dir_ / "FORM.FRM").string();
  // The limit counts the whole path, with room for one digit. A two-digit number loses its last
  // digit when cut, so without a look at the cut name, number 10 would land on backup 1.
  const size_t cut = (dir_ / "FORM.~FRM1").string().size();
  // FORM.~FRM1..9 cut to the length of FORM.~FRM1 are themselves; FORM.~FRM10 cut is FORM.~FRM1.
  for (int n = 1; n <= 9; ++n) WriteBytes(dir_ / ("FORM.~FRM" + std::to_string(n)), {static_cast<uint8_t>('0' + n)});
  WriteBytes(dir_ / "FORM.FRM", {'a'});
  // The result is 0 although nothing was renamed, so a 0 from this call does not by itself mean
  // that the old name is free.
  EXPECT_EQ(RenameToFreeBackup(form, cut, "~FRM"), 0);
  for (int n = 1; n <= 9; ++n)
    EXPECT_EQ(ReadBytes(dir_ / ("FORM.~FRM" + std::to_string(n))), std::vector<uint8_t>{static_cast<uint8_t>('0' + n)});
  EXPECT_EQ(ReadBytes(dir_ / "FORM.FRM"), std::vector<uint8_t>{'a'}) << "no free name as cut: kept";
  // One cut name free: taken.
  fs::remove(dir_ / "FORM.~FRM4");
  // With number 4 free again, the cut name equals the full name and the rename goes through.
  EXPECT_EQ(RenameToFreeBackup(form, cut, "~FRM"), 0);
  EXPECT_FALSE(fs::exists(dir_ / "FORM.FRM"));
  EXPECT_EQ(ReadBytes(dir_ / "FORM.~FRM4"), std::vector<uint8_t>{'a'});
}

// A backup name that cannot be looked at may hold an older backup: it is never given out as
// free, whichever look fails (spelled on disk in another case, it is looked for by reading the
// folder).
TEST_F(StructTest, ABackupNameThatCannotBeLookedAtIsNotFree) {
  // The backup on disk is in small letters while the name asked for is in capitals, so a plain
  // look under the exact name misses it.
  WriteBytes(dir_ / "goods.~dbf1", {'x'});
  const std::string table = (dir_ / "GOODS.DBF").string(), taken = (dir_ / "GOODS.~DBF1").string();
  int given = 0;
  // The same search is run with a lookup failing at one point after another. Refusing to give a
  // name is a valid answer to a failure, and so is a higher number; giving out number 1 is not.
  const int points = vxkill::FailAtEachLookup(
      [] {},
      [&] {
        std::string backup;
        const bool free = FreeBackupName(table, "~DBF", backup);
        EXPECT_NE(backup, taken);
        given += free;
        return free ? 0 : 1;
      },
      [&](int point, int32_t) { EXPECT_EQ(ReadBytes(dir_ / "goods.~dbf1"), std::vector<uint8_t>{'x'}) << point; }, EIO);
  EXPECT_GT(points, 1);
  // Without this, a search that refused in all runs would pass the test.
  EXPECT_GT(given, 0);
}

// CREATE refuses a name longer than 8.3 before it writes anything, with the reason the name
// check gives; a name of 8.3 is made and opens under that name again.
TEST_F(StructTest, CreateRefusesANameLongerThanEightThreeBeforeWriting) {
  // Names are gathered from subfolders too, so a stray temporary or half-made table anywhere below
  // the test folder shows up in the comparison.
  auto files = [&] {
    std::set<std::string> out;
    for (const auto &e : fs::recursive_directory_iterator(dir_)) out.insert(e.path().filename().string());
    return out;
  };
  for (const char *n : {"LONGNAME9", "longname9", "LONGNAM8.ABCD", "LONGNAME9.DBF", "LONGNAM8", "longnam8"}) {
    SCOPED_TRACE(n);
    for (bool editor : {false, true}) {
      ClearErrorStack();
      g_editorText = "KEYFLD,N,10,0\nTAXON,C,40";
      // The check takes its name by reference and may rewrite it, so it works on a copy. Its
      // answer serves as the expected reason: nonzero means that CREATE must fail with that number
      // on the stack, with the editor or without it.
      std::string checked = n;
      const int32_t why = NormalizeNewTableName(checked);
      const auto before = files();
      WorkArea *a = nullptr;
      void *owner = nullptr;
      const int32_t r = CreateNewTable(a, n, owner, !editor);
      if (why != 0) {
        EXPECT_NE(r, 0);
        EXPECT_TRUE(OnStack(why));
        EXPECT_EQ(files(), before) << "nothing written";
        continue;
      }
      ASSERT_EQ(r, 0);
      ASSERT_NE(a, nullptr);
      EXPECT_TRUE(a->HasTableFile());
      CloseWorkArea(a, true);
      WorkArea *again = nullptr;
      EXPECT_EQ(OpenTable(n, again, false, false, owner, 0, 2), 0);
      if (again) CloseWorkArea(again, true);
      // Both spellings are removed because the loop tries both, and a table left behind would make
      // the next round work on an existing name. Removing a file that is not there is no error.
      fs::remove(dir_ / "LONGNAM8.DBF");
      fs::remove(dir_ / "longnam8.dbf");
    }
  }
}

// CREATE over a file of the name that is no table keeps that file, also when a look at the name
// fails: a failed look is no missing file to write an empty table over.
TEST_F(StructTest, CreateOverAFileThatCannotBeLookedAtKeepsIt) {
  // These five bytes are no table, and the file name differs in case from the name created, so
  // finding it depends on the lookups that are made to fail.
  const std::vector<uint8_t> notes = {'n', 'o', 't', 'e', 's'};
  int kept = 0;
  const int points = vxkill::FailAtEachLookup(
      [&] {
        WriteBytes(dir_ / "notes.dbf", notes);
        ClearErrorStack();
      },
      [&] {
        WorkArea *a = nullptr;
        void *owner = nullptr;
        return CreateNewTable(a, "NOTES", owner, true);
      },
      [&](int point, int32_t r) {
        EXPECT_NE(r, 0) << point;
        EXPECT_EQ(ReadBytes(dir_ / "notes.dbf"), notes) << point;
        kept += r != 0;
      },
      EIO);
  EXPECT_GT(points, 1);
  // The check runs once for each failing point and once more with no failure, hence the added one.
  // CREATE has to refuse in that undisturbed run as well, since the file is no table.
  EXPECT_EQ(kept, points + 1);
}

// The last argument of OpenTable is the mode: 0 gives a read-only area and 2 a writable one. Both
// commands refuse each kind of area, with numbers of their own.
TEST_F(StructTest, ReadOnlyAndBaseAreasAreRefused) {
  Put("GOODS.DBF", kFields, kRecords);
  WorkArea *ro = nullptr;
  ASSERT_EQ(OpenTable("GOODS", ro, false, true, nullptr, 0, 0), 0);
  void *owner = nullptr;
  EXPECT_EQ(ModifyStructure(ro, "", false, "", nullptr, 0, nullptr, false), 29030201);
  EXPECT_EQ(EditStructure(ro, owner), 29020201);
  WorkArea *rw = nullptr;
  ASSERT_EQ(OpenTable("GOODS", rw, false, true, nullptr, 0, 2), 0);
  // The mark is set by hand on an ordinary writable area, so the refusal can come from nothing
  // else. It is put back at the end, before the area is closed.
  rw->baseArea = 1;
  EXPECT_EQ(ModifyStructure(rw, "", false, "", nullptr, 0, nullptr, false), 29030301);
  EXPECT_EQ(EditStructure(rw, owner), 29020301);
  rw->baseArea = 0;
}

// These lines hold a name and a type but no length, because the command rewrites the field
// descriptions and leaves the records alone. The number of lines must match the fields: two lines
// for three fields are refused. PRICE turned into text keeps its 8 places and drops its decimals,
// and the record bytes stay identical.
TEST_F(StructTest, EditStructureRenamesInPlace) {
  WorkArea *a = Goods();
  void *owner = nullptr;
  g_editorText = "NAME,C\r\nPRICE,N\r\n";
  EXPECT_EQ(EditStructure(a, owner), 29020500);
  EXPECT_TRUE(OnStack(29010901));
  g_editorText = "TITLE,C\r\nPRICE,C\r\nBORN,D\r\n";
  ASSERT_EQ(EditStructure(a, owner), 0);
  TableBytes b = ReadTable(dir_ / "GOODS.DBF");
  EXPECT_EQ(b.fields, (std::vector<std::string>{"TITLE,C,6,0", "PRICE,C,8,0", "BORN,D,8,0"}));
  EXPECT_EQ(b.records, kRecords);
  EXPECT_EQ(GdalCount(dir_ / "GOODS.DBF"), 2);
}

TEST_F(StructTest, InjectedFailureAtEachStepLosesNothing) {
  for (int point : {rpAppendWrite, rpRecordsCopied, rpBackupMade}) {
    SCOPED_TRACE(point);
    WorkArea *a = Goods();
    std::vector<uint8_t> before = ReadBytes(dir_ / "GOODS.DBF");
    // The hook's lambda captures nothing, so the point it compares with has to live in a static
    // variable.
    static int s_point = 0;
    s_point = point;
    RewriteFaultHook = [](int p) { return p == s_point; };
    g_editorText = "NAME,C,9\r\n";
    ClearErrorStack();
    EXPECT_NE(ModifyStructure(a, "", false, "", nullptr, 0, nullptr, false), 0);
    // The hook is switched off before the checks, so that nothing after the failed call meets the
    // injected failure.
    RewriteFaultHook = [](int) { return false; };
    EXPECT_EQ(ReadBytes(dir_ / "GOODS.DBF"), before);
    EXPECT_FALSE(fs::exists(dir_ / "$$TEMP.DBF"));
    EXPECT_FALSE(fs::exists(dir_ / "GOODS.~DBF1"));
    // After a failure the caller must still hold a usable area: the pointer is set, the table is
    // open and both records are counted. The temporary table and the backup name are gone as well,
    // so a second try starts from the same folder.
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(a->HasTableFile());
    EXPECT_EQ(a->recordCount, 2);
    WorkArea *none = nullptr;
    CloseAllWorkAreas(none);
  }
}

// Another's table in a folder where only owners may replace files (the sticky bit, as /tmp): the
// change is refused and the folder is left as it was, without a backup name of the owner's file.
TEST_F(StructTest, AChangeRefusedOverAnothersTableInAStickyFolderLeavesTheFolderAsItWas) {
  // Root is needed to give a table to another user and to become that user in the child.
  if (geteuid() != 0) GTEST_SKIP() << "needs a table of another user: run as root";
  constexpr uid_t kPerson = 65534;
  struct Case {
    const char *what;
    bool persons;  // the table is the person's own
  } cases[] = {{"another's table", false}, {"the person's own table", true}};
  const fs::path stk = dir_ / "stk";
  // The child loses root's rights and must still be able to pass through the test folder to reach
  // the sticky one.
  fs::permissions(dir_, fs::perms::all);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(stk);
    fs::create_directory(stk);
    fs::permissions(stk, fs::perms::all | fs::perms::sticky_bit);
    WriteBytes(stk / "GOODS.DBF", BuildDbf(kFields, kRecords));
    // Others may write it: a second name of it may be made by anyone.
    fs::permissions(stk / "GOODS.DBF", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                           fs::perms::group_write | fs::perms::others_read | fs::perms::others_write);
    if (c.persons) ASSERT_EQ(::chown((stk / "GOODS.DBF").c_str(), kPerson, kPerson), 0);
    const std::vector<uint8_t> before = ReadBytes(stk / "GOODS.DBF");
    std::set<std::string> namesBefore;
    for (const auto &e : fs::directory_iterator(stk)) namesBefore.insert(e.path().filename().string());
    g_editorText = "NAME,C,9\r\n";
    // The change runs as the person, in a child: root may replace any file. Its exit: 0 done,
    // 1 refused.
    const std::string table = (stk / "GOODS.DBF").string();
    const pid_t child = ::fork();
    if (child == 0) {
      // The group is changed first, because after setuid the process no longer has the right to
      // change it. Exits 3 and 4 mark a failed preparation and match neither expected result, so
      // they cannot pass for a refusal. _exit ends the child without running the test program's
      // own exit work there.
      if (::setgid(kPerson) != 0 || ::setuid(kPerson) != 0) _exit(3);
      WorkArea *a = nullptr;
      if (OpenTable(table, a, false, true, nullptr, 0, 2) != 0) _exit(4);
      _exit(ModifyStructure(a, "", false, "", nullptr, 0, nullptr, false) == 0 ? 0 : 1);
    }
    int status = -1;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    std::set<std::string> namesAfter;
    for (const auto &e : fs::directory_iterator(stk)) namesAfter.insert(e.path().filename().string());
    // The owner's case proves that the refusal comes from who owns the table and not from the
    // folder's rights in general. It must leave just the new table and one backup.
    if (c.persons) {
      EXPECT_EQ(WEXITSTATUS(status), 0);
      EXPECT_EQ(ReadTable(stk / "GOODS.DBF").fields, std::vector<std::string>{"NAME,C,9,0"});
      EXPECT_EQ(ReadBytes(stk / "GOODS.~DBF1"), before);
      EXPECT_EQ(namesAfter, (std::set<std::string>{"GOODS.DBF", "GOODS.~DBF1"}));
    } else {
      EXPECT_EQ(WEXITSTATUS(status), 1);
      EXPECT_EQ(ReadBytes(stk / "GOODS.DBF"), before);
      EXPECT_EQ(namesAfter, namesBefore);
    }
  }
}

TEST_F(StructTest, KilledAtEachStepLeavesAWholeTable) {
  for (int point : {rpAppendWrite, rpRecordsCopied, rpBackupMade, rpReplaced}) {
    SCOPED_TRACE(point);
    // A killed run has no chance to tidy up, so whatever the previous round left is removed before
    // the next one.
    for (const auto &e : fs::directory_iterator(dir_)) fs::remove(e.path());
    WriteBytes(dir_ / "GOODS.DBF", BuildDbf(kFields, kRecords));
    std::vector<uint8_t> before = ReadBytes(dir_ / "GOODS.DBF");
    g_editorText = "NAME,C,9\r\n";
    bool killed = RunUntilKilledAt(point, [] {
      WorkArea *a = nullptr;
      if (OpenTable("GOODS", a, false, true, nullptr, 0, 2) == 0)
        ModifyStructure(a, "", false, "", nullptr, 0, nullptr, false);
    });
    ASSERT_TRUE(killed);
    TableBytes now = ReadTable(dir_ / "GOODS.DBF");
    // Once the replacement is done, the new table is in place and the old bytes are in backup 1.
    // At the three earlier points the original must be untouched under its own name, so there is
    // no moment at which GOODS.DBF is missing or half written.
    if (point == rpReplaced) {
      EXPECT_EQ(now.fields, std::vector<std::string>{"NAME,C,9,0"});
      EXPECT_EQ(now.records, (std::vector<std::string>{" Anna     ", "*Bert     "}));
      EXPECT_EQ(ReadBytes(dir_ / "GOODS.~DBF1"), before);
    } else {
      EXPECT_EQ(ReadBytes(dir_ / "GOODS.DBF"), before);
    }
    EXPECT_EQ(GdalCount(dir_ / "GOODS.DBF"), 2);
  }
}

// TOWN grows from 4 to 6 places, so the keys of the open index change length and the old index no
// longer fits the table. Bonn, Kiel and Ulm are records 2, 3 and 1, which is the order expected
// from the index while the file stays in entry order.
TEST_F(StructTest, ModifyKeepsTheRecordOrderAndBuildsTheOpenIndexAgain) {
  InitIndexBuilding();
  WorkArea *a = Put("TOWNS.DBF", {{"TOWN", 'C', 4, 0}, {"N", 'N', 2, 0}},
                    {" Ulm  1", " Bonn 2", " Kiel 3"});
  ASSERT_EQ(BuildIndex(a, a->masterIndex, a->masterKey, nullptr, 2, false, false, 0, Path("T.NDX"), "TOWN", false), 0);
  ASSERT_EQ(OpenAreaIndex(a, a->masterIndex, a->masterKey, false, false, Path("T.NDX"), false, false), 0);
  g_editorText = "TOWN,C,6\r\nN,N,2,0\r\n";
  ASSERT_EQ(ModifyStructure(a, "", false, "", nullptr, 0, nullptr, false), 0);
  // The file keeps its order; the index, built again, gives the key order.
  EXPECT_EQ(ReadTable(dir_ / "TOWNS.DBF").records, (std::vector<std::string>{" Ulm    1", " Bonn   2", " Kiel   3"}));
  ASSERT_NE(a->masterIndex, nullptr);
  EXPECT_EQ(indextest::IndexOrder(a), (std::vector<int32_t>{2, 3, 1}));
}

// The name given to CREATE belongs to a table already open in another area. That area must survive
// and take on the new layout: the same pointer then shows four fields, with its two records kept.
TEST_F(StructTest, CreateOfAnOpenTableLeavesItOpen) {
  WorkArea *other = Goods();
  FieldListEditorHook = [](void *, const std::string &, int32_t, std::string &text, bool &changed) {
    text = "NAME,C,6\r\nPRICE,N,8,2\r\nBORN,D,8\r\nQTY,N,3,0\r\n";
    changed = true;
    return true;
  };
  WorkArea *mine = nullptr;
  void *owner = nullptr;
  ASSERT_EQ(CreateNewTable(mine, "GOODS", owner, false), 0);
  EXPECT_TRUE(IsOpenWorkArea(other));
  EXPECT_TRUE(other->HasTableFile());
  EXPECT_EQ(other->fieldCount, 4);
  EXPECT_EQ(other->recordCount, 2);
}

}  // namespace
