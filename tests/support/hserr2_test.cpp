#include "support/hserr2.h"
#include "support/hserr2staged.h"

#include <gtest/gtest.h>

#include "support/HSfil2.h"

namespace {
struct ErrorStackTest : ::testing::Test {
  void SetUp() override { ASSERT_TRUE(CreateErrorStack()); }
  void TearDown() override { FreeErrorStack(); }
};

TEST_F(ErrorStackTest, ZeroIdDoesNothingAndKeepsResult) {
  int32_t r = 77;
  EXPECT_FALSE(PushError(0, 0, r, "x"));
  EXPECT_EQ(r, 77);
  EXPECT_FALSE(ErrorPending());
}

TEST_F(ErrorStackTest, PushesFillSlotsAndWrapAfter32) {
  for (int i = 1; i <= 33; ++i) PushErr(1010100 + i, 0, "f");
  EXPECT_EQ(ErrorCursor(), 1);
  EXPECT_EQ(ErrorSlot(1).id, 1010133);
  EXPECT_EQ(ErrorSlot(2).id, 1010102);
}

TEST_F(ErrorStackTest, IoResultOnlyForClassWithValue2) {
  LastIOResult = 5;
  PushErr(2010103);
  PushErr(2010101);
  PushErr(2010106);
  EXPECT_EQ(ErrorSlot(1).ioResult, 5);
  EXPECT_EQ(ErrorSlot(2).ioResult, 0);
  EXPECT_EQ(ErrorSlot(3).ioResult, 5);
  LastIOResult = 0;
}

TEST_F(ErrorStackTest, ExtraTextIsCutTo127) {
  PushErr(1010101, 0, std::string(300, 'a'));
  EXPECT_EQ(ErrorSlot(1).extra.size(), 127u);
}

TEST_F(ErrorStackTest, SplitErrorId) {
  int32_t c, p, n, u;
  SplitErrorId(24031205, c, p, n, u);
  EXPECT_EQ(c, 5);
  EXPECT_EQ(n, 12);
  EXPECT_EQ(p, 3);
  EXPECT_EQ(u, 24);
}

TEST(ErrorStackHeadless, PushWithoutStackIsAcceptedAndDropped) {
  int32_t r = 0;
  EXPECT_TRUE(PushError(1010101, 0, r, ""));
  EXPECT_EQ(r, 0);
  EXPECT_FALSE(ErrorPending());
}
}  // namespace

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "support/HSmes3.h"

namespace {
namespace fs = std::filesystem;

// The stack with a small set of error names and messages loaded.
struct ErrorCauseTest : ::testing::Test {
  fs::path dir = fs::temp_directory_path() /
                 ("vx_names_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
                  std::to_string(::getpid()));
  struct Shown {
    void *owner;
    std::string message, extra;
    bool infoStyle;
  };
  static inline std::vector<Shown> shown;
  uint8_t savedShow = 0;

  void SetUp() override {
    ASSERT_TRUE(CreateErrorStack());
    fs::create_directories(dir);
    std::ofstream(dir / "T.ERR") << "2,7,2,13,OpenTextFile\n24,1,1,0,OpenTable\n31,2,3,31,Cancelled\n"
                                    "1,2,1,18,ParseReal\n2,1,6,1828,CheckFileName\n24,2,1,13,OpenIndex\n"
                                    "79,1,4,1702,PolygonData\n";
    std::ofstream(dir / "T.MSG") << "D 0013   Datei fehlt\nD 0031   Abgebrochen\nD 0018   Keine Zahl\n"
                                    "D 1828   Name zu lang\nD 1702   Diagramm: ein Wert ist keine Zahl\n";
    ASSERT_EQ(LoadErrorFile((dir / "T.ERR").string()), 0);
    ASSERT_EQ(LoadMessageFile((dir / "T.MSG").string(), kMessagesReset, 'D'), 0);
    shown.clear();
    savedShow = ShowWarningErrors;
    ErrorDialogHook = [](void *owner, const std::string &m, const std::string &e, bool info) {
      // The dialog runs while the entries are still there.
      EXPECT_TRUE(ErrorPending());
      shown.push_back({owner, m, e, info});
    };
  }
  void TearDown() override {
    ErrorDialogHook = nullptr;
    ShowWarningErrors = savedShow;
    FreeErrorNames();
    ClearMessageTable();
    FreeErrorStack();
    fs::remove_all(dir);
  }
};

TEST_F(ErrorCauseTest, CauseIsTheOldestEntry) {
  PushErr(2070203, 0, "ALPHA.TXT");
  PushErr(2070203, 24010100, "ALPHA");
  PushErr(9090901, 0, "");
  std::string text, extra;
  bool warning = true;
  for (int round = 0; round < 2; ++round) {  // asking twice gives the same answer
    ASSERT_TRUE(GetErrorCause(text, extra, warning));
    EXPECT_EQ(text, "Datei fehlt");
    EXPECT_EQ(extra, "ALPHA.TXT");
    EXPECT_FALSE(warning);
    EXPECT_EQ(ErrorCursor(), 1);
  }
  EXPECT_TRUE(ErrorPending());
  ClearErrorStack();
  EXPECT_FALSE(GetErrorCause(text, extra, warning));
  PushErr(24010100, 0, "x");  // named, but without a message
  ASSERT_TRUE(GetErrorCause(text, extra, warning));
  EXPECT_EQ(text, "[n/a]");
  ClearErrorStack();
  PushErr(9090901, 0, "");  // no name at all
  ASSERT_TRUE(GetErrorCause(text, extra, warning));
  EXPECT_EQ(text, "[n/a]");
  ClearErrorStack();
  PushErr(31020305, 0, "");
  ASSERT_TRUE(GetErrorCause(text, extra, warning));
  EXPECT_TRUE(warning);
  EXPECT_EQ(text, "Abgebrochen");
}

// A place (class 00) that passed on an error its routine returned without pushing it names
// where; the error it passed on names why, when that is an error with a message of the file
// layer or the place has no message of its own.
TEST_F(ErrorCauseTest, APlacePassingOnAnUnpushedErrorShowsThatError) {
  const struct {
    int32_t id, passedOn;
    const char *text;
    bool warning;
  } cases[] = {
      {24010100, 2070203, "Datei fehlt", false},  // the place has no message, the error has
      {24010100, 31020305, "[n/a]", false},       // a cancel passed on stays the place's
      {24010100, 9090901, "[n/a]", false},        // an error without a name
      {24010100, 24010100, "[n/a]", false},
      {2070203, 24010100, "Datei fehlt", false},  // an error with the place that passed it on
      // The file layer's error says why where the place's own words guess.
      {24020100, 2010603, "Name zu lang", false},
      // Any other routine's error: the place's own words say it in its terms (a chart's
      // value that is no number), unless the place has none.
      {79010400, 1020101, "Diagramm: ein Wert ist keine Zahl", false},
      {24010100, 1020101, "Keine Zahl", false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::to_string(c.id) + "/" + std::to_string(c.passedOn));
    ClearErrorStack();
    PushErr(c.id, c.passedOn, "X.TXT");
    PushErr(24010100, c.id, "X");
    std::string text, extra;
    bool warning = true;
    ASSERT_TRUE(GetErrorCause(text, extra, warning));
    EXPECT_EQ(text, c.text);
    EXPECT_EQ(extra, "X.TXT");
    EXPECT_EQ(warning, c.warning);
    EXPECT_EQ(ErrorCauseId(), c.id);
  }
  ClearErrorStack();
  EXPECT_EQ(ErrorCauseId(), 0);
}

TEST_F(ErrorCauseTest, DetailsListTheCauseThenThePlacesThatPassedItOn) {
  LastIOResult = 2;
  PushErr(2070203, 0, "ALPHA.TXT");
  LastIOResult = 0;
  PushErr(2070203, 24010100, "ALPHA");
  PushErr(24010100, 24010100, "same");  // passed-on id equal to the id: no line
  PushErr(2070201, 9090900, "");
  std::string memo = "first line\r\n";
  WriteErrorDetails(memo);
  EXPECT_EQ(memo,
            "first line\r\n"
            "CLASS  UNT PRC POS IOE ErrorMess\r\n"
            "Caused   2   7   2   2 OpenTextFile [ALPHA.TXT]\r\n"
            "Passed  24   1   1 ...OpenTable [ALPHA]\r\n"
            "Passed   9   9   9 ... [not available]\r\n");
  EXPECT_FALSE(ErrorPending());
  std::string empty;
  WriteErrorDetails(empty);
  EXPECT_EQ(empty, "");
}

// After more than 32 pushes the oldest surviving entry is the cause, and the listing
// runs from it to the newest.
TEST_F(ErrorCauseTest, DetailsAfterTheRingWrapped) {
  for (int i = 1; i <= 33; ++i) PushErr(2070203, 24010100 + i * 100, "E" + std::to_string(i));
  std::string text, extra;
  bool warning;
  ASSERT_TRUE(GetErrorCause(text, extra, warning));
  EXPECT_EQ(extra, "E2");
  std::string memo;
  WriteErrorDetails(memo);
  EXPECT_EQ(memo.find("Caused"), memo.find("\r\n") + 2);
  EXPECT_NE(memo.find("OpenTextFile [E2]\r\n"), std::string::npos);
  size_t first = memo.find("[E2]"), last = memo.find("[E33]");
  EXPECT_LT(first, last);
  EXPECT_EQ(memo.find("[E1]"), std::string::npos);
  int lines = 0;
  for (size_t p = memo.find("\r\n"); p != std::string::npos; p = memo.find("\r\n", p + 2)) ++lines;
  EXPECT_EQ(lines, 1 + 1 + 32);  // heading, cause, 32 passed lines (E2..E33)
  EXPECT_LT(memo.rfind("[E32]"), memo.rfind("[E33]"));
}

TEST_F(ErrorCauseTest, ShowErrorAndPushAndShow) {
  int owner = 0;
  PushErr(2070203, 0, "F");
  EXPECT_EQ(ShowError(&owner, false, false), 1);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].owner, &owner);
  EXPECT_EQ(shown[0].message, "Datei fehlt");
  EXPECT_EQ(shown[0].extra, "F");
  EXPECT_FALSE(shown[0].infoStyle);
  EXPECT_FALSE(ErrorPending());
  EXPECT_EQ(ShowError(nullptr, true, false), 0);  // nothing pending

  PushErr(31020305, 0, "");
  EXPECT_EQ(ShowError(nullptr, false, false), 0);  // a warning, warnings off
  EXPECT_FALSE(ErrorPending());
  PushErr(31020305, 0, "");
  EXPECT_EQ(ShowError(nullptr, true, true), 2);
  EXPECT_TRUE(shown.back().infoStyle);
  shown.clear();

  struct {
    uint8_t setting;
    int32_t id;
    size_t shownCount;
  } cases[] = {{0, 2070203, 0}, {1, 2070203, 1}, {1, 31020305, 0}, {0, 31020305, 0}};
  for (const auto &c : cases) {
    shown.clear();
    ShowWarningErrors = c.setting;
    EXPECT_TRUE(PushAndShowError(c.id, 0, nullptr, "notice"));
    EXPECT_EQ(shown.size(), c.shownCount) << int(c.setting) << " " << c.id;
    if (!shown.empty()) EXPECT_TRUE(shown[0].infoStyle);
    EXPECT_FALSE(ErrorPending());
  }
  // Entries pending before the notice go as well.
  ShowWarningErrors = 0;
  PushErr(24010100, 0, "older");
  EXPECT_TRUE(PushAndShowError(2070203, 0, nullptr, "notice"));
  EXPECT_FALSE(ErrorPending());
  EXPECT_FALSE(PushAndShowError(0, 0, nullptr, ""));
}

// One box at a time: the cause with the places that passed it on, then each warning pushed
// on its own after it, in order, each with its details; a wrapped ring keeps its order.
TEST_F(ErrorCauseTest, ShowOneErrorLeavesTheWarningsAfterItForBoxesOfTheirOwn) {
  struct Push {
    int32_t id, passedOnId;
    const char *extra;
  };
  struct Case {
    const char *what;
    std::vector<Push> pushes;
    std::vector<std::string> boxes;  // "message | extra"
    std::vector<int> results;
  };
  const std::string warning = "Diagramm: ein Wert ist keine Zahl";
  std::vector<Push> many;
  std::vector<std::string> manyBoxes;
  for (int i = 0; i < 40; ++i) {
    many.push_back({79010404, 0, nullptr});
    if (i >= 8) manyBoxes.push_back(warning + " | " + std::to_string(i));
  }
  const Case cases[] = {
      {"a warning going on in two more", {{79010404, 0, "a,"}, {79010404, 0, "b,"}, {79010404, 0, "c"}},
       {warning + " | a,", warning + " | b,", warning + " | c"}, {2, 2, 2}},
      {"an error passed on, then a warning",
       {{2070203, 0, "F"}, {24010100, 2070203, "T"}, {79010404, 0, "w"}},
       {"Datei fehlt | F", warning + " | w"}, {1, 2}},
      {"a warning with a place that passed it on", {{79010404, 0, "w"}, {24010100, 79010404, "T"}},
       {warning + " | w"}, {2}},
      {"an error after a warning stays with it", {{79010404, 0, "w"}, {2070203, 0, "F"}}, {warning + " | w"}, {2}},
      {"a wrapped ring", many, manyBoxes, std::vector<int>(32, 2)},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ClearErrorStack();
    shown.clear();
    for (size_t i = 0; i < c.pushes.size(); ++i)
      PushErr(c.pushes[i].id, c.pushes[i].passedOnId, c.pushes[i].extra ? c.pushes[i].extra : std::to_string(i));
    std::vector<int> results;
    for (int n = 0; n < 40 && ErrorPending(); ++n) results.push_back(ShowOneError(nullptr, true, false));
    EXPECT_FALSE(ErrorPending());
    std::vector<std::string> boxes;
    for (const Shown &s : shown) boxes.push_back(s.message + " | " + s.extra);
    EXPECT_EQ(boxes, c.boxes);
    EXPECT_EQ(results, c.results);
  }
  // Warnings off: the error's box, the warnings after it go without one.
  shown.clear();
  PushErr(2070203, 0, "F");
  PushErr(79010404, 0, "w");
  EXPECT_EQ(ShowOneError(nullptr, false, false), 1);
  EXPECT_TRUE(ErrorPending());
  EXPECT_EQ(ShowOneError(nullptr, false, false), 0);
  EXPECT_FALSE(ErrorPending());
  EXPECT_EQ(shown.size(), 1u);
}

// A job that failed on its staging file names the person's file in every entry, in the
// spelling the folder has on disk; the disk's error stays with its entry.
TEST_F(ErrorCauseTest, AStagingFileIsNamedAsTheFileItWasFor) {
  fs::create_directories(dir / "Data");
  std::ofstream(dir / "Data" / "Species.dbf") << "x";
  const std::string folder = (dir / "DATA").string() + "/";  // upper-cased, as tables are named
  const std::string shown = (dir / "Data").string() + "/";
  const struct {
    std::string staged, pushed, table, want;
  } rows[] = {
      {folder + "$$$VX2.DBF", folder + "$$$VX2.DBF", folder + "SPECIES.DBF", shown + "Species.dbf"},
      {folder + "$$$VX2.DBF", folder + "$$$vx2.dbf", folder + "SPECIES.DBF", shown + "Species.dbf"},
      {folder + "$$TEMP.DBT", folder + "$$TEMP.DBT", folder + "SPECIES.DBT", shown + "SPECIES.DBT"},
      {folder + "$$TEMP.DBF", folder + "OTHER.DBF", folder + "SPECIES.DBF", shown + "OTHER.DBF"},
      {folder + "$$TEMP.DBF", "", folder + "SPECIES.DBF", ""},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.pushed);
    ClearErrorStack();
    LastIOResult = 28;  // no room left on the device
    PushErr(2070203, 0, row.pushed);
    LastIOResult = 0;
    PushErr(2070203, 24010100, row.pushed);
    NameStagedFileAs(row.staged, row.table);
    EXPECT_EQ(ErrorSlot(1).extra, row.want);
    EXPECT_EQ(ErrorSlot(1).ioResult, 28);
    EXPECT_EQ(ErrorSlot(2).extra, row.want);
    EXPECT_EQ(ErrorSlot(2).ioResult, 0);
  }
  // A long name is cut as every entry is.
  ClearErrorStack();
  PushErr(2070203, 0, folder + "$$TEMP.DBF");
  NameStagedFileAs(folder + "$$TEMP.DBF", folder + std::string(200, 'A') + ".DBF");
  EXPECT_EQ(ErrorSlot(1).extra.size(), kErrorExtraMax);
  ClearErrorStack();
}

// An entry cut short anywhere inside the hidden folder's name (a long path before it) names
// the person's folder, never a piece of the hidden one.
TEST_F(ErrorCauseTest, AnEntryCutInsideTheHiddenFolderNamesThePersonsFolder) {
  fs::create_directories(dir / "base");
  const std::string base = (dir / "base").string(), hidden = base + "/.~SPECIES.set.28728";
  const std::string inside = hidden + "/SPECIES.VX2 @ line 5";
  for (size_t cut = base.size() + 1; cut <= inside.size(); ++cut) {
    // A filler before the hidden path so that the entry is cut after cut letters of it.
    const size_t fill = kErrorExtraMax > cut ? kErrorExtraMax - cut : 0;
    if (fill < 3) continue;
    SCOPED_TRACE(inside.substr(0, cut));
    ClearErrorStack();
    PushErr(2070203, 0, std::string(fill - 3, 'X') + " / " + inside);
    ASSERT_EQ(ErrorSlot(1).extra.size(), kErrorExtraMax);
    NameStagedFolderAs(hidden, base);
    const std::string &told = ErrorSlot(1).extra;
    EXPECT_EQ(told.find("/.~"), std::string::npos) << told;
    EXPECT_EQ(told.rfind(std::string(fill - 3, 'X') + " / " + base, 0), 0u) << told;
  }
  // A name that merely starts with a dot is no hidden folder's.
  ClearErrorStack();
  const std::string other = base + "/.x";
  PushErr(2070203, 0, std::string(kErrorExtraMax - other.size(), 'X') + other);
  NameStagedFolderAs(hidden, base);
  EXPECT_EQ(ErrorSlot(1).extra.substr(kErrorExtraMax - other.size()), other);
  ClearErrorStack();
}

// An entry naming a staged file and, cut short, the hidden folder again (a memo looked for in
// the staged folder, "<memo> / <definition> @ line n"): naming the staged files first shortens
// it, and its cut end still names the person's folder.
TEST_F(ErrorCauseTest, AnEntryCutInsideTheHiddenFolderAfterAStagedFileNamesThePersonsFolder) {
  // Folders of every length, with and without a letter before, cut the entry at every place
  // of its second half.
  for (size_t n = 1; n < kErrorExtraMax; ++n) {
    for (const char *before : {"", "X"}) {
      const std::string base = "/" + std::string(n, 'b'), hidden = base + "/.~SPECIES.set.28728";
      const std::string pushed = before + hidden + "/SPECIES.DBT / " + hidden + "/SPECIES.VX2 @ line 5";
      if (pushed.size() <= kErrorExtraMax) continue;
      SCOPED_TRACE(pushed.substr(0, kErrorExtraMax));
      ClearErrorStack();
      PushErr(2070203, 0, pushed);
      // As a structure change names them: its staged files, then their folder.
      NameStagedFileAs(hidden + "/SPECIES.VX2", base + "/SPECIES.VX2");
      NameStagedFileAs(hidden + "/SPECIES.DBT", base + "/SPECIES.DBT");
      NameStagedFolderAs(hidden, base);
      const std::string &told = ErrorSlot(1).extra;
      EXPECT_EQ(told.find("/.~"), std::string::npos) << told;
      if ((before + hidden + "/SPECIES.DBT / ").size() <= kErrorExtraMax)
        EXPECT_EQ(told.rfind(before + base + "/SPECIES.DBT / ", 0), 0u) << told;
    }
  }
  ClearErrorStack();
}

TEST(ErrorStackHeadless, ShowingWithoutADialogNeverBlocks) {
  ASSERT_TRUE(CreateErrorStack());
  PushErr(2070203, 0, "F");
  EXPECT_EQ(ShowError(nullptr, false, false), 1);
  EXPECT_FALSE(ErrorPending());
  FreeErrorStack();
  std::string text, extra;
  bool warning;
  EXPECT_TRUE(PushAndShowError(2070203, 0, nullptr, ""));
  EXPECT_FALSE(GetErrorCause(text, extra, warning));
  EXPECT_EQ(ShowError(nullptr, true, false), 0);
}
}  // namespace
