// The definition files of an application base: the application description, the three
// .DEF lists, the sort orders and the tree view, over small files written in the test.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "platform/os/osnames.h"
#include "support/HSmes3.h"
#include "support/HSstr1.h"
#include "taxonomy/HPMain4.h"
#include "tests/engine/HDUSE_testutil.h"
#include "tests/common/vx_kill.h"

namespace {

namespace fs = std::filesystem;

class DefinitionFiles : public tabletest::TableTest {
 protected:
  void SetUp() override {
    TableTest::SetUp();
    savedShow_ = ShowWarningErrors;
    ShowWarningErrors = 0;
  }
  void TearDown() override {
    ShowWarningErrors = savedShow_;
    TableTest::TearDown();
  }
  void Write(const std::string &name, const std::string &text) { std::ofstream(dir_ / name, std::ios::binary) << text; }
  uint8_t savedShow_ = 0;
};

TEST_F(DefinitionFiles, ApplicationDescriptions) {
  struct Case {
    const char *name, *text;
    int32_t result, missing;
    const char *mainTable, *prefix;
    int tables, mainSlot;
    const char *grid;  // used slots, "." for none
  };
  const Case cases[] = {
      {"plain", "M,GENERA\r\nI,MRV\r\nD,GENERA,1\r\nD,SPECIES,3\r\nD,LOCALITY,0\r\n", 0, 0, "GENERA", "MRV", 3, 1, "1,3"},
      {"lower and F", "m,genera\r\nk,mrvx\r\nf,species,2\r\nd,genera,5\r\n", 0, 0, "GENERA", "MRV", 2, 5, "2,5"},
      {"M after D", "I,ABC\r\nD,SPECIES,4\r\nD,GENERA,7\r\nM,GENERA\r\n", 0, 0, "GENERA", "ABC", 2, 4, "4,7"},
      {"main twice", "M,GENERA\r\nI,ABC\r\nD,GENERA,2\r\nD,GENERA,9\r\n", 0, 0, "GENERA", "ABC", 2, 9, "2,9"},
      {"comments", "; c\r\n\r\nM,A\r\nX,ignored\r\nI,P01\r\nD,A,20\r\n", 0, 0, "A", "P01", 1, 20, "20"},
      {"no I line", "M,GENERA\r\nD,GENERA,1\r\n", 0, 56011101, "GENERA", "*", 1, 1, "1"},
      {"nothing", "; empty\r\n", 0, 56011101, "", "*", 0, 0, "."},
      {"slot 21", "M,A\r\nI,P\r\nD,A,21\r\nD,B,1\r\n", 0, 0, "A", "P", 2, 1, "1"},
      {"slot no number", "M,A\r\nI,P\r\nD,A,X\r\n", 56010300, 0, "A", "P", 0, 0, "."},
      {"slot missing", "M,A\r\nI,P\r\nD\r\n", 56010300, 0, "A", "P", 0, 0, "."},
      {"long table name", "M,A\r\nI,PQRS\r\nD,VERYLONGNAME,1\r\n", 0, 0, "A", "PQR", 1, 0, "1"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Write("TEST.APP", c.text);
    ClearErrorStack();
    AppDescription d;
    int32_t missing = -1;
    const int32_t r = ReadAppDescription("TEST", d, missing);
    if (c.result == 0) {
      EXPECT_EQ(r, 0);
      EXPECT_EQ(missing, c.missing);
    } else {
      EXPECT_NE(r, 0);
      EXPECT_EQ(ErrorSlot(ErrorCursor()).passedOnId, c.result);
      continue;
    }
    EXPECT_EQ(d.mainTable, c.mainTable);
    EXPECT_EQ(d.prefix, c.prefix);
    EXPECT_EQ(d.tableCount, c.tables);
    if (std::string(c.name) != "long table name") EXPECT_EQ(d.mainSlot, c.mainSlot);
    std::string grid;
    for (int s = 1; s <= kAppSlots; ++s)
      if (d.grid[static_cast<size_t>(s - 1)]) grid += (grid.empty() ? "" : ",") + std::to_string(s);
    EXPECT_EQ(grid.empty() ? "." : grid, c.grid);
  }
  // The parts a description lacks, named in the extra text.
  Write("TEST.APP", "; nothing\r\n");
  ClearErrorStack();
  AppDescription d;
  int32_t missing = 0;
  ASSERT_EQ(ReadAppDescription("TEST.XYZ", d, missing), 0);
  EXPECT_EQ(ErrorSlot(ErrorCursor()).extra, "MAIN FILE / APP ID / FILES /");
  // A missing file.
  ClearErrorStack();
  EXPECT_NE(ReadAppDescription("NOSUCH", d, missing), 0);
  EXPECT_EQ(ErrorSlot(ErrorCursor()).passedOnId, 56010100);
  EXPECT_EQ(d.tableCount, 0);
}

// A description whose read fails part-way is an error: never a base with the tables read so
// far (or none, told only as a description that lacks them).
TEST_F(DefinitionFiles, ADescriptionReadOnlyInPartIsAnError) {
  std::string text = "M,T1\r\nI,ABC\r\n";
  for (int i = 1; i <= 200; ++i) text += "; " + std::string(400, 'c') + "\r\n";
  for (int i = 1; i <= 20; ++i) text += "D,T" + std::to_string(i) + "," + std::to_string(i) + "\r\n";
  for (const int err : {EIO, EACCES}) {
    SCOPED_TRACE(err);
    int told = 0;
    const int points = vxkill::FailAtEachRead(
        [&] {
          Write("PART.APP", text);
          ClearErrorStack();
        },
        [&] {
          AppDescription d;
          int32_t missing = -1;
          const int32_t r = ReadAppDescription("PART", d, missing);
          if (r == 0) {
            EXPECT_EQ(missing, 0);
            EXPECT_EQ(d.tableCount, 20);
          }
          return r;
        },
        [&](int, int32_t r) {
          if (r != 0) {
            ++told;
            EXPECT_EQ(ErrorSlot(ErrorCursor()).passedOnId, 56010100);
          }
        },
        err, 100);
    EXPECT_GT(points, 1);
    EXPECT_GT(told, 1);
  }
}

// The .DEF lists, the sort orders and the tree view whose open or read fails (a disk or network
// error, a look that fails) are an error naming the file, never a base with the entries read so
// far or none, as a missing file is. A read told done has every entry.
TEST_F(DefinitionFiles, AListReadOnlyInPartIsAnError) {
  // Long comment lines first: the entries come after several reads.
  std::string comments;
  for (int i = 1; i <= 120; ++i) comments += "; " + std::string(900, 'c') + "\r\n";
  std::string defines = comments, tree = comments, sorted;
  for (int i = 1; i <= 20; ++i) defines += "T|caption " + std::to_string(i) + "|V;;X\r\n";
  for (int i = 1; i <= 20; ++i) tree += "M:T" + std::to_string(i) + "\r\n";
  for (int i = 1; i <= 100; ++i) sorted += "; " + std::string(900, 's') + "\r\n";
  struct Case {
    const char *file;
    std::string text;
    int32_t place;
    std::function<int32_t(int &entries)> read;
    int whole;  // the entries of a whole read
  };
  const Case cases[] = {
      {"DEFINES.DEF", defines, 56020200,
       [](int &n) {
         DefList list;
         const int32_t r = ReadDefFile("DEFINES.DEF", dkSuggestion, list);
         n = list.count;
         return r;
       },
       20},
      {"TREEVIEW.DEF", tree, 56040200,
       [](int &n) {
         TreeViewDef def;
         const int32_t r = ReadTreeViewDef("TREEVIEW.DEF", def);
         n = def.count;
         return r;
       },
       20},
      {"SORTED.DEF", sorted, 51010500,
       [](int &n) {
         SortList list;
         const int32_t r = ReadSortedDef(list, nullptr);
         n = static_cast<int>(list.entries.size());
         return r;
       },
       100},
  };
  for (const Case &c : cases) {
    for (const int err : {EIO, EACCES}) {
      SCOPED_TRACE(std::string(c.file) + " " + std::to_string(err));
      int told = 0;
      const auto check = [&](int point, int32_t r, int entries) {
        if (r == 0) {
          EXPECT_EQ(entries, c.whole) << "point " << point;
          return;
        }
        ++told;
        EXPECT_EQ(ErrorCauseId(), r);
        const ErrorEntry &cause = ErrorSlot(ErrorCursor());
        EXPECT_EQ(cause.passedOnId, c.place);
        EXPECT_EQ(UpperCopy(fs::path(cause.extra).filename().string()), c.file) << cause.extra;
        EXPECT_EQ(cause.ioResult, OsErrorFromErrno(err));
      };
      int entries = 0;
      const auto reset = [&] {
        Write(c.file, c.text);
        ClearErrorStack();
      };
      const auto read = [&] { return c.read(entries); };
      const auto checkRead = [&](int point, int32_t r) { check(point, r, entries); };
      const int points = vxkill::FailAtEachRead(reset, read, checkRead, err, 100);
      EXPECT_GT(points, 1);
      EXPECT_GT(told, 1);
      // A look that fails: a file opened by its name as spelled needs none, but a read told done
      // is still whole.
      vxkill::FailAtEachLookup(reset, read, checkRead, err, 100);
    }
    // A missing file is no error: no entries.
    fs::remove(dir_ / c.file);
    ClearErrorStack();
    int entries = -1;
    EXPECT_EQ(c.read(entries), 0);
    EXPECT_EQ(entries, 0);
    EXPECT_FALSE(ErrorPending());
  }
}

TEST_F(DefinitionFiles, MoreThan256TableLinesAreNeverStored) {
  std::string text = "M,T1\r\nI,ABC\r\n";
  for (int i = 1; i <= 300; ++i) text += "D,T" + std::to_string(i) + "," + std::to_string(i % 21) + "\r\n";
  Write("BIG.APP", text);
  AppDescription d;
  int32_t missing = -1;
  ASSERT_EQ(ReadAppDescription("BIG", d, missing), 0);
  EXPECT_EQ(d.tableCount, kAppTableLines);
  EXPECT_EQ(d.tables[255], "T256");
  EXPECT_EQ(d.mainSlot, 1);
}

TEST_F(DefinitionFiles, DefLines) {
  struct Case {
    uint8_t language;
    DefKind kind;
    const char *line, *name, *caption, *f1, *f2, *f3;
  };
  const Case cases[] = {
      {0, dkSuggestion, "SPECIES|Nach Name;By name|c;Name#Name of it;NAME=?", "SPECIES", "Nach Name", "C", "Name", "NAME=?"},
      {1, dkSuggestion, "SPECIES|Nach Name;By name|c;Name#Name of it;NAME=?", "SPECIES", "By name", "C",
       "Name of it", "NAME=?"},
      {2, dkSuggestion, "SPECIES|A;B;C|hgenus;x;GENUS=?;more", "SPECIES", "B;C", "HGENUS", "x", "GENUS=?;more"},
      {3, dkSuggestion, "SPECIES|A;B|V;;X", "SPECIES", "A;B", "V", "", "X"},
      {1, dkProfile, "OCCURR|Karte/Map;Map/Map|OccMap.prf", "OCCURR", "Map/Map", "OccMap.prf", "", ""},
      {0, dkAction, "OCCURR|Nur|", "OCCURR", "Nur", "", "", ""},
      {0, dkAction, "no bar at all", "", "", "", "", ""},
      {0, dkAction, "ONLYNAME|caption", "ONLYNAME", "caption", "", "", ""},
      {0, dkSuggestion, "A_NAME_LONGER_THAN_THIRTY_CHARACTERS|c|V;;1", "A_NAME_LONGER_THAN_THIRTY_CHAR", "c", "V", "",
       "1"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.line);
    Language = c.language;
    const DefEntry e = ParseDefLine(c.line, c.kind);
    EXPECT_EQ(e.kind, c.kind);
    EXPECT_EQ(e.name, std::string(c.name).substr(0, 30));
    EXPECT_EQ(e.caption, c.caption);
    EXPECT_EQ(e.field1, c.f1);
    EXPECT_EQ(e.field2, c.f2);
    EXPECT_EQ(e.field3, c.f3);
  }
}

TEST_F(DefinitionFiles, DefFilesHoldAtMost64EntriesEach) {
  std::string text = "; suggestions\r\n\r\n   \r\n";
  for (int i = 1; i <= 70; ++i) text += "T|caption " + std::to_string(i) + "|V;;X\r\n";
  Write("DEFINES.DEF", text);
  Write("PROFILES.DEF", "T|List|L.PRF\r\n\r\nT|Map/Map|M.PRF\r\n");
  DefList list;
  ReadDefFile("DEFINES.DEF", dkSuggestion, list);
  ReadDefFile("PROFILES.DEF", dkProfile, list);
  ReadDefFile("ACTIONS.DEF", dkAction, list);  // missing: no entries
  EXPECT_EQ(list.count, 66);
  EXPECT_EQ(list.entries[1].caption, "caption 1");  // blank lines do not count
  EXPECT_EQ(list.entries[64].caption, "caption 64");
  EXPECT_EQ(list.entries[65].caption, "List");  // the 65th suggestion never lands on a profile
  EXPECT_EQ(list.entries[66].caption, "Map/Map");
  ASSERT_NE(MapProfile(list, "t"), nullptr);
  EXPECT_EQ(MapProfile(list, "t")->field1, "M.PRF");
  EXPECT_EQ(ErrorCursor(), 0);  // the reader leaves nothing on the stack
}

TEST_F(DefinitionFiles, SortOrders) {
  MakeTable("SPECIES.DBF", {{"NAME", ftChar, 10, 0}});
  MakeTable("GENERA.DBF", {{"NAME", ftChar, 10, 0}});
  Language = 1;
  std::string text =
      "; sort orders\r\n"
      "SPECIES|Nach Name;By name|UPCASE(NAME)|SPNAME|10\r\n"
      "\r\n"
      "LOST|Verloren;Lost|NAME|LOST|4\r\n"
      "GENERA|Gattung|NAME|GENNAME_TOO_LONG|wide\r\n";
  for (int i = 0; i < 130; ++i) text += "SPECIES|More|NAME|M|1\r\n";
  Write("SORTED.DEF", text);
  SortList list;
  ASSERT_EQ(ReadSortedDef(list, nullptr), 0);
  ASSERT_EQ(list.entries.size(), static_cast<size_t>(kSortEntries));
  EXPECT_EQ(list.entries[0].table, "");  // a comment gives an empty entry
  EXPECT_EQ(list.entries[1].caption, "By name");
  EXPECT_EQ(list.entries[1].key, "UPCASE(NAME)");
  EXPECT_EQ(list.entries[1].index, "SPNAME");
  EXPECT_EQ(list.entries[1].keyWidth, 10);
  EXPECT_EQ(list.entries[2].table, "");
  // A table the base did not open gives an empty entry, flagged, never the raw line.
  EXPECT_TRUE(list.entries[3].unopened);
  EXPECT_EQ(list.entries[3].table, "");
  EXPECT_EQ(list.entries[3].key, "");
  EXPECT_EQ(list.entries[4].caption, "Gattung");
  EXPECT_EQ(list.entries[4].index, "GENNAME_");
  EXPECT_EQ(list.entries[4].keyWidth, 0);
  EXPECT_EQ(list.sortableAreas.size(), 2u);
  // No SORTED.DEF: no entries.
  fs::remove(dir_ / "SORTED.DEF");
  ASSERT_EQ(ReadSortedDef(list, nullptr), 0);
  EXPECT_TRUE(list.entries.empty());
}

// A letter as the list files hold it (code page 437) and as the windows show it (Windows-1252).
struct ListLetter {
  const char *cp437, *screen;
};
constexpr ListLetter kListLetters[] = {{"\x81", "\xFC"}, {"\x94", "\xF6"}, {"\x84", "\xE4"},
                                       {"\xE1", "\xDF"}, {"\x82", "\xE9"}, {"\xA4", "\xF1"}};

// Each list file's captions, in each language: read into the screen's code page once.
TEST_F(DefinitionFiles, CaptionsAreReadIntoTheScreenCodePage) {
  MakeTable("SPECIES.DBF", {{"NAME", ftChar, 10, 0}});
  struct File {
    const char *name;
    int kind;  // DefKind, or -1 for SORTED.DEF
    const char *rest;
  };
  const File files[] = {{"DEFINES.DEF", dkSuggestion, "V;;NAME='x'"},
                        {"ACTIONS.DEF", dkAction, "CHECK.PRF"},
                        {"SORTED.DEF", -1, "NAME|SPNAME|10"},
                        {"PROFILES.DEF", dkProfile, "SPLIST.PRF"}};
  for (const File &f : files) {
    std::string text;
    for (const ListLetter &l : kListLetters)
      text += std::string("SPECIES|de ") + l.cp437 + ";xx " + l.cp437 + "|" + f.rest + "\r\n";
    Write(f.name, text);
    for (uint8_t language : {0, 1, 2}) {
      Language = language;
      std::vector<std::string> captions;
      if (f.kind < 0) {
        SortList list;
        ASSERT_EQ(ReadSortedDef(list, nullptr), 0);
        for (const SortEntry &e : list.entries) captions.push_back(e.caption);
      } else {
        DefList list;
        ReadDefFile(f.name, static_cast<DefKind>(f.kind), list);
        for (int n = 1; n <= list.count; ++n) captions.push_back(list.entries[static_cast<size_t>(f.kind * kDefFileEntries + n)].caption);
      }
      ASSERT_EQ(captions.size(), std::size(kListLetters)) << f.name;
      for (size_t i = 0; i < captions.size(); ++i) {
        SCOPED_TRACE(std::string(f.name) + " language " + std::to_string(language) + " letter " + std::to_string(i));
        EXPECT_EQ(captions[i], std::string(language == 0 ? "de " : "xx ") + kListLetters[i].screen);
      }
    }
    // Reading writes nothing back: the file is as it was written.
    std::ifstream in(dir_ / f.name, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), text) << f.name;
  }
  Language = 0;
}

// A suggestion's second field is shown when it is a prompt (C, N, H); a program name (P) and
// every condition template stay as read, the table's text.
TEST_F(DefinitionFiles, PromptsAreReadIntoTheScreenCodePageProgramsAndTemplatesAsWritten) {
  struct Case {
    uint8_t language;
    const char *line, *field1, *field2, *field3;
  };
  const Case cases[] = {
      {0, "T|c|C;Gr\x94\xE1" "e#Size \x82;NAME='\x81'", "C", "Gr\xF6\xDF" "e", "NAME='\x81'"},
      {1, "T|c|C;Gr\x94\xE1" "e#Size \x82;NAME='\x81'", "C", "Size \xE9", "NAME='\x81'"},
      {2, "T|c|n;J\x84hr#A\xA4o;YEAR>=?", "N", "A\xF1o", "YEAR>=?"},
      {0, "T|c|HGENUS;Gattung \x81#Genus;GENUS=?", "HGENUS", "Gattung \xFC", "GENUS=?"},
      {0, "T|c|P;PR\x81" "F.PRF;NAME='\xA4'", "P", "PR\x81" "F.PRF", "NAME='\xA4'"},
      {1, "T|c|V;\x81;NAME='\xA4'", "V", "\x81", "NAME='\xA4'"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.line);
    Language = c.language;
    const DefEntry e = ParseDefLine(c.line, dkSuggestion);
    EXPECT_EQ(e.field1, c.field1);
    EXPECT_EQ(e.field2, c.field2);
    EXPECT_EQ(e.field3, c.field3);
  }
  // A profile's and an action's fields are program names: as written.
  for (DefKind kind : {dkProfile, dkAction}) {
    const DefEntry e = ParseDefLine("T|K\x81r|PRUEF.PRF;\x81;\x94", kind);
    EXPECT_EQ(e.caption, "K\xFCr");
    EXPECT_EQ(e.field1, "PRUEF.PRF");
    EXPECT_EQ(e.field2, "\x81");
    EXPECT_EQ(e.field3, "\x94");
  }
  Language = 0;
}

TEST_F(DefinitionFiles, TreeView) {
  std::string text =
      "R:BEFORE\r\n"
      "; comment\r\n"
      "m:species\r\n"
      "R:SPECIES\r\n"
      "T1:GENERA\r\n"
      "T5:IGNORED\r\n"
      "L1:STR(GENUS,5)\r\n"
      "N2:GENUS\r\n"
      "I:SPGEN\r\n"
      "S:STR(GENUS,5)+NAME\r\n"
      "X:OTHER\r\n"
      "T:BAD\r\n";
  for (int i = 0; i < 40; ++i) text += "M:T" + std::to_string(i) + "\r\n";
  Write("TREEVIEW.DEF", text);
  TreeViewDef def;
  ReadTreeViewDef("TREEVIEW.DEF", def);
  EXPECT_EQ(def.count, kTreeSections);
  const TreeSection &s = def.sections[0];
  EXPECT_EQ(s.mainTable, "SPECIES");
  EXPECT_EQ(s.recordTable, "SPECIES");
  EXPECT_EQ(s.levelTables[0], "GENERA");
  EXPECT_EQ(s.levelTables[3], "");
  EXPECT_EQ(s.levelExprs[0], "STR(GENUS,5)");
  EXPECT_EQ(s.recordExprs[1], "GENUS");
  EXPECT_EQ(s.index, "SPGEN");
  EXPECT_EQ(s.indexKey, "STR(GENUS,5)+NAME");
  EXPECT_EQ(def.sections[1].mainTable, "T0");
  EXPECT_EQ(def.sections[31].mainTable, "T30");
  // A missing file: every section empty.
  ReadTreeViewDef("NOSUCH.DEF", def);
  EXPECT_EQ(def.count, 0);
  EXPECT_EQ(def.sections[0].mainTable, "");
}

}  // namespace
