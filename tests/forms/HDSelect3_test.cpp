// The record selection model over a linked table of 30 names (accented ones included): the
// fill by type-ahead, strict mode, containment and restriction, deleted records, the
// selection index (.SFX) and its age, New, the cancel paths, multi-select, and the
// recent-selection file with its list of frequent choices.
//
// Expected orders were computed with Python: sorted() of the keys folded to plain ASCII and
// upper case (ties by record number), containment with `in` and strict mode with
// `startswith` on the upper-cased names, the recent lists with collections.Counter.
#include <filesystem>
#include <fstream>
#include <functional>

#include "tests/forms/HDSelect3_testutil.h"
#include "commands/HDPrgSelect.h"

using namespace formwin;
using namespace selecttest;

namespace {

std::vector<int32_t> Take(const std::vector<int32_t> &v, size_t n) { return {v.begin(), v.begin() + std::min(n, v.size())}; }

}  // namespace

// The main list for typed texts, strict mode and containment, as one table.
TEST_F(SelectTest, FillFollowsTheFoldedKeyOrder) {
  OpenNames(30);
  enum Kind { Typed, Containment, LeftBox };
  const struct {
    const char *name;
    Kind kind;
    std::string text;
    bool strict;
    int32_t maxShow;
    std::vector<int32_t> expected;
  } cases[] = {
      {"empty search lists all", Typed, "", false, 256, kAllInKeyOrder},
      {"MaxSelectShow cuts", Typed, "", false, 5, Take(kAllInKeyOrder, 5)},
      {"above 1024 is held to the arrays", Typed, "", false, 5000, kAllInKeyOrder},
      {"from the typed text on", Typed, "mu", false, 256, {21, 22, 20, 23, 24, 25, 26, 27, 28, 29, 30}},
      {"accented first letters fold", Typed, "\xE1" "b", false, 3, {1, 2, 3}},
      {"strict keeps the prefix only", Typed, "mu", true, 256, {21, 22, 23}},
      {"beyond the last key is empty", Typed, "x", false, 256, {}},
      {"containment of five characters", Containment, "abies", false, 256, {1, 2, 3, 25}},
      {"containment with an accent", Containment, "\xFC" "ller", false, 256, {20}},
      {"four characters wait", Containment, "abie", false, 256, kAllInKeyOrder},
      {"four characters when the box is left", LeftBox, "pinu", false, 256, {10, 26}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    MaxSelectShow = static_cast<uint16_t>(c.maxShow);
    StrictSelect = c.strict;
    SelectionModel m;
    ASSERT_TRUE(m.Open(Request(), c.kind == Typed ? c.text : ""));
    EXPECT_TRUE(m.IndexUsed());
    if (c.kind != Typed) {
      ASSERT_TRUE(m.ContainText(c.text, c.kind == LeftBox));
    }
    EXPECT_EQ(m.Records(), c.expected);
    ASSERT_EQ(m.Lines().size(), m.Records().size());
    if (c.kind != Typed && !c.expected.empty() && c.expected != kAllInKeyOrder) {
      EXPECT_EQ(m.SearchText(), "");
    }
    m.Cancel();
    m.Close();
    EXPECT_EQ(m.Result(), 0);
  }
  MaxSelectShow = 256;
  StrictSelect = false;
}

// Lines carry the deletion sign and the Windows text; deleted records can be left out; the
// restriction of the field applies unless ignored.
TEST_F(SelectTest, DeletedRecordsAndTheRestriction) {
  OpenNames(30, {1, 20});
  {
    SelectionModel m;
    ASSERT_TRUE(m.Open(Request(), "m\xFC"));
    ASSERT_FALSE(m.Lines().empty());
    EXPECT_EQ(m.SearchText(), "M\xFC");
    EXPECT_EQ(Take(m.Records(), 3), (std::vector<int32_t>{21, 22, 20}));
    EXPECT_EQ(m.Lines()[0], " Mueller");
    EXPECT_EQ(m.Lines()[2], "*M\xFC" "ller");
    m.Close();
  }
  ShowDeletedItems = 0;
  ShowDeleteSign = 0;
  {
    SelectionModel m;
    ASSERT_TRUE(m.Open(Request(), "a"));
    EXPECT_EQ(Take(m.Records(), 3), (std::vector<int32_t>{2, 3, 6}));
    EXPECT_EQ(m.Lines().front(), "Abies cephalonica");
    m.Close();
  }
  ShowDeletedItems = 1;
  ShowDeleteSign = 1;
  area_->Field(fRef).filterExpr = AddPrj("NAME = 'Pinus'", kPrjFilter);
  for (bool ignore : {false, true}) {
    SelectionModel m;
    SelectRequest rq = Request();
    rq.ignoreRestriction = ignore;
    ASSERT_TRUE(m.Open(rq, ""));
    EXPECT_EQ(m.Records().size(), ignore ? 30u : 1u) << ignore;
    m.Close();
  }
  area_->Field(fRef).filterExpr = 0;
}

// Several containment searches of one opening agree with the first: deleted records and the
// restriction leave records out, a text that nothing holds keeps the lines; a FIND pending on
// the linked table does not slip into the list.
TEST_F(SelectTest, ContainmentSearchesOfOneOpening) {
  OpenNames(30, {3, 25});
  ShowDeletedItems = 0;
  area_->Field(fRef).filterExpr = AddPrj("NAME <> 'Abies alba'", kPrjFilter);
  names_->pendingFind = 5;
  {
    SelectionModel m;
    ASSERT_TRUE(m.Open(Request(), ""));
    EXPECT_EQ(Take(m.Records(), 3), (std::vector<int32_t>{2, 6, 4}));
    const struct {
      const char *text;
      std::vector<int32_t> expected;
    } searches[] = {{"abies", {2}}, {"\xFC" "ller", {20}}, {"abies", {2}}, {"ALBA", {}}, {"us sy", {15}}};
    std::vector<int32_t> shown = m.Records();
    for (const auto &c : searches) {
      SCOPED_TRACE(c.text);
      ASSERT_TRUE(m.TypeText(""));
      shown = m.Records();
      ASSERT_TRUE(m.ContainText(c.text, true));
      if (c.expected.empty()) {
        EXPECT_EQ(m.Records(), shown);  // nothing holds it: the lines stay
        EXPECT_EQ(m.ContainmentText(), "");
      } else {
        EXPECT_EQ(m.Records(), c.expected);
      }
    }
    m.Close();
  }
  names_->pendingFind = 0;
  area_->Field(fRef).filterExpr = 0;
  ShowDeletedItems = 1;
}

// A selection index older than a record's text still decides the order of a containment
// search: the changed record stays where its old key put it.
TEST_F(SelectTest, ContainmentKeepsTheOrderOfAnOlderIndex) {
  OpenNames(30);
  {
    SelectionModel m;
    ASSERT_TRUE(m.Open(Request(), ""));
    m.Close();
  }
  std::vector<uint8_t> rec(static_cast<size_t>(names_->recordLength), ' ');
  ASSERT_EQ(ReadRecord(names_, 26, rec.data()), 0);
  ASSERT_EQ(PutFieldText(names_, rec.data(), 1, "Abies pinus", 255), 0);
  ASSERT_EQ(WriteRecord(names_, 26, rec.data()), 0);
  SelectionModel m;
  ASSERT_TRUE(m.Open(Request(), ""));
  ASSERT_TRUE(m.ContainText("abies", false));
  EXPECT_EQ(m.Records(), (std::vector<int32_t>{1, 2, 3, 25, 26}));
  EXPECT_EQ(m.Lines().back(), " Abies pinus");
  m.Close();
}

// Lines of a display expression that joins fields and literals are the texts the expression
// evaluator gives (trimmed fields, empty ones, deleted records), for the type-ahead list and a
// containment search; other expressions run through the evaluator.
TEST_F(SelectTest, LinesAreTheTextsOfTheDisplayExpression) {
  OpenNames(30, {4});
  std::vector<uint8_t> rec(static_cast<size_t>(names_->recordLength), ' ');
  const char *const colours[] = {"  red ", "", "green", " blue", "Grey"};
  for (int32_t r = 1; r <= 30; ++r) {
    ASSERT_EQ(ReadRecord(names_, r, rec.data()), 0);
    ASSERT_EQ(PutFieldText(names_, rec.data(), 7, colours[r % 5], 255), 0);
    ASSERT_EQ(WriteRecord(names_, r, rec.data()), 0);
  }
  const char *const expressions[] = {"NAME", "COLOUR + ' / ' + NAME", "'<' + (NAME + COLOUR) + '>'",
                                     "COLOUR", "UPCASE(NAME) + COLOUR"};
  for (const char *text : expressions) {
    SCOPED_TRACE(text);
    area_->Field(fRef).chooseExpr = AddPrj(text, kPrjChoose);
    std::error_code ec;
    fs::remove(Sfx(), ec);
    names_->keyIndexState = 0;
    auto expectedLine = [&](int32_t r) {
      std::string line;
      EXPECT_EQ(ReadRecord(names_, r, rec.data()), 0);
      EXPECT_EQ(EvaluateTextOnce(names_, rec.data(), text, line, 255), 0);
      TranslateStr(line, kOemToAnsi);
      return std::string(1, static_cast<char>(rec[0])) + line;
    };
    SelectionModel m;
    ASSERT_TRUE(m.Open(Request(), ""));
    ASSERT_EQ(m.Records().size(), 30u);
    for (size_t i = 0; i < m.Records().size(); ++i) EXPECT_EQ(m.Lines()[i], expectedLine(m.Records()[i])) << i;
    // The holders in the order of the full list; when none, the lines stay.
    const std::vector<int32_t> all = m.Records();
    std::vector<int32_t> holders;
    for (int32_t r : all) {
      std::string upper = expectedLine(r).substr(1);
      TranslateStr(upper, kAnsiToOem);
      UpcaseStr(upper);
      if (upper.find(" / A") != std::string::npos) holders.push_back(r);
    }
    ASSERT_TRUE(m.ContainText(" / a", true));
    EXPECT_EQ(m.Records(), holders.empty() ? all : holders);
    if (std::string(text).find(" / ") != std::string::npos) EXPECT_EQ(holders.size(), 6u);  // the A names, not the accented one
    m.Close();
  }
}

// A record written to the linked table while the dialog is open (beyond the copy taken at
// opening): the lists step the index again and still agree with the key order.
TEST_F(SelectTest, ListsAfterARecordIsAddedWhileOpen) {
  OpenNames(30);
  SelectionModel m;
  ASSERT_TRUE(m.Open(Request(), "b"));
  EXPECT_EQ(Take(m.Records(), 3), (std::vector<int32_t>{9, 8, 10}));
  std::vector<uint8_t> rec(static_cast<size_t>(names_->recordLength), ' ');
  ASSERT_EQ(PutFieldText(names_, rec.data(), 1, "Zelkova", 255), 0);
  ASSERT_EQ(WriteRecord(names_, names_->recordCount + 1, rec.data()), 0);
  ASSERT_EQ(names_->recordCount, 31);
  const struct {
    const char *typed, *contained;
    std::vector<int32_t> expected;
  } steps[] = {{"ac", "", {4, 5, 7}}, {"", "abies", {1, 2, 3, 25}}, {"mu", "", {21, 22, 20}}, {"", "\xFC" "ller", {20}}};
  MaxSelectShow = 3;
  for (const auto &s : steps) {
    SCOPED_TRACE(std::string(s.typed) + s.contained);
    ASSERT_TRUE(m.TypeText(s.typed));
    if (*s.contained) {
      MaxSelectShow = 256;
      ASSERT_TRUE(m.ContainText(s.contained, true));
    }
    EXPECT_EQ(m.Records(), s.expected);
    MaxSelectShow = 3;
  }
  MaxSelectShow = 256;
  m.Close();
}

// AB then ABC keeps the list when the first record found begins with ABC for both; taking a
// character back always refills.
TEST_F(SelectTest, ExtendingTheSearchTextKeepsTheList) {
  OpenNames(30);
  MaxSelectShow = 3;
  SelectionModel m;
  ASSERT_TRUE(m.Open(Request(), "ab"));
  EXPECT_EQ(m.Records(), (std::vector<int32_t>{1, 2, 3}));
  ASSERT_TRUE(m.TypeText("abi"));
  EXPECT_EQ(m.Records(), (std::vector<int32_t>{1, 2, 3}));
  ASSERT_TRUE(m.TypeText("Abies g"));  // first record differs: refilled
  EXPECT_EQ(m.Records(), (std::vector<int32_t>{3, 6, 4}));
  ASSERT_TRUE(m.TypeText("Abies "));
  EXPECT_EQ(m.Records(), (std::vector<int32_t>{1, 2, 3}));
  m.Close();
  MaxSelectShow = 256;
}

// 8 records: record order, no index; 9: the index is built when missing.
TEST_F(SelectTest, SmallTablesNeedNoIndex) {
  const struct {
    int count;
    bool index;
    std::vector<int32_t> expected;
  } cases[] = {{8, false, {1, 2, 3, 4, 5, 6, 7, 8}}, {9, true, {1, 2, 3, 6, 4, 5, 7, 9, 8}}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.count);
    const std::string table = "NAMES" + std::to_string(c.count);
    OpenNames(c.count, {}, table);
    SelectionModel m;
    ASSERT_TRUE(m.Open(Request(), ""));
    EXPECT_EQ(m.IndexUsed(), c.index);
    EXPECT_EQ(fs::exists(Path(table + ".SFX")), c.index);
    EXPECT_EQ(m.Records(), c.expected);
    m.Close();
  }
}

// The index is built once; 15 days old it is used again, 16 days old it is used once more and
// rebuilt at the next opening. The build keeps the table's descriptors.
TEST_F(SelectTest, IndexAgeDecidesTheRebuild) {
  OpenNames(30);
  auto headerBytes = [&] {
    std::ifstream in(Path("NAMES.DBF"), std::ios::binary);
    std::vector<char> b(32 + 32 * 7 + 1);
    in.read(b.data(), static_cast<std::streamsize>(b.size()));
    return b;
  };
  const std::vector<char> before = headerBytes();
  const int32_t today = TodayNumber();
  const struct {
    int32_t day;
    uint8_t stateAfter;
    bool built;
  } steps[] = {
      {today, 1, true},         // missing: built
      {today + 15, 1, false},   // used again
      {today + 16, 255, false}, // used, marked
      {today + 16, 1, true},    // rebuilt
  };
  for (const auto &s : steps) {
    g_today = s.day;
    const auto mtime = fs::exists(Sfx()) ? fs::last_write_time(Sfx()) : fs::file_time_type{};
    if (s.built && fs::exists(Sfx())) fs::last_write_time(Sfx(), mtime - std::chrono::hours(1));
    const auto stamp = fs::exists(Sfx()) ? fs::last_write_time(Sfx()) : fs::file_time_type{};
    SelectionModel m;
    ASSERT_TRUE(m.Open(Request(), "mu"));
    EXPECT_EQ(m.Records().front(), 21);
    EXPECT_EQ(names_->keyIndexState, s.stateAfter);
    EXPECT_EQ(fs::last_write_time(Sfx()) != stamp, s.built);
    m.Close();
  }
  EXPECT_EQ(names_->structureChanged, 1);
  WorkArea *a = names_;
  ASSERT_EQ(CloseWorkArea(a, true), 0);
  const std::vector<char> after = headerBytes();
  // Descriptors identical; the header differs at most in the date of last update (bytes 1-3).
  EXPECT_TRUE(std::equal(before.begin() + 32, before.end(), after.begin() + 32));
  EXPECT_EQ(before[0], after[0]);
  EXPECT_TRUE(std::equal(before.begin() + 4, before.begin() + 32, after.begin() + 4));
}

// Errors at opening: the dialog is not shown and the result is 0.
TEST_F(SelectTest, OpeningChecks) {
  OpenNames(9);
  const struct {
    const char *name;
    std::function<void()> setUp;
    int32_t error;
  } cases[] = {
      {"field without link", [&] { area_->Field(fRef).linkedArea = 0; }, 35010101},
      {"link slot not open", [&] { area_->Field(fRef).linkedArea = 200; }, 35010201},
      {"no display expression", [&] { area_->Field(fRef).chooseExpr = 0; }, 35010601},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const uint8_t link = area_->Field(fRef).linkedArea;
    const uint16_t choose = area_->Field(fRef).chooseExpr;
    ShownErrors().clear();
    c.setUp();
    SelectionModel m;
    EXPECT_FALSE(m.Open(Request(true), ""));
    EXPECT_EQ(m.Result(), 0);
    EXPECT_TRUE(ShownErrors().count(c.error));
    area_->Field(fRef).linkedArea = link;
    area_->Field(fRef).chooseExpr = choose;
  }
}

// An empty table: without New nothing is shown; with New the question comes first: Yes
// appends (and the new record is the result, counted in the recent file), No returns 0,
// Cancel shows an empty list.
TEST_F(SelectTest, EmptyTableAndNew) {
  OpenNames(0);
  {
    SelectionModel m;
    EXPECT_FALSE(m.Open(Request(false), ""));
    EXPECT_EQ(g_asked, 0);
    EXPECT_EQ(m.Result(), 0);
  }
  static bool saveIt;
  FormWindowHook = [](FormSession &s) {
    if (saveIt) {
      s.EnterObject(2);
      s.view[2].text = "Zelkova";
      s.AnyChange(2);
      s.AnyExit(2);
      s.SaveClick();
    }
    if (s.result == -1) s.result = 0;
  };
  const struct {
    const char *name;
    int answer;
    bool save;
    bool shown;
    int32_t result;
  } cases[] = {
      {"No", kIdNo, false, false, 0},
      {"Cancel", kIdCancel, false, true, 0},
      {"Yes, cancelled in the form", kIdYes, false, false, 0},
      {"Yes, saved", kIdYes, true, false, 1},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    g_answer = c.answer;
    g_asked = 0;
    saveIt = c.save;
    SelectionModel m;
    EXPECT_EQ(m.Open(Request(true, true), ""), c.shown);
    EXPECT_EQ(g_asked, 1);
    EXPECT_TRUE(m.Lines().empty());
    m.Close();
    EXPECT_EQ(m.Result(), c.result);
  }
  std::ifstream frc(Path("ENTRY@REF.FRC"), std::ios::binary);
  std::vector<char> b((std::istreambuf_iterator<char>(frc)), std::istreambuf_iterator<char>());
  EXPECT_EQ(b, (std::vector<char>{1, 0, 0, 0}));
}

// Every way of cancelling returns 0 and appends nothing; OK after a choice gives the record;
// multi-select returns the selected lines in list order ending with 0.
TEST_F(SelectTest, ClosingAndMultiSelect) {
  OpenNames(30);
  for (int way = 0; way < 2; ++way) {
    SelectionModel m;
    ASSERT_TRUE(m.Open(Request(false, true), ""));
    m.PickLine(4);
    if (way == 0) m.Cancel();
    m.Close();
    EXPECT_EQ(m.Result(), 0);
  }
  EXPECT_FALSE(fs::exists(Path("ENTRY@REF.FRC")));
  {
    SelectionModel m;
    ASSERT_TRUE(m.Open(Request(false, true), ""));
    m.PickLine(4);
    m.Confirm();
    m.Close();
    EXPECT_EQ(m.Result(), 4);
  }
  SelectRequest rq = Request();
  rq.multiSelect = true;
  SelectionModel m;
  ASSERT_TRUE(m.Open(rq, ""));
  m.Confirm({5, 0, 3});
  EXPECT_EQ(m.MultiResult(), (std::vector<int32_t>{1, 6, 5, 0}));
  m.Close();
}

// The recent-selection file: its name and bytes, counting cuts, frequency and text order,
// the lower bound, and deleting it.
TEST_F(SelectTest, RecentAndFrequentList) {
  OpenNames(30);
  auto writeFrc = [&](const std::vector<int32_t> &numbers, size_t extraBytes = 0) {
    std::ofstream out(Path("ENTRY@REF.FRC"), std::ios::binary | std::ios::trunc);
    for (int32_t n : numbers) out.write(reinterpret_cast<const char *>(&n), 4);
    for (size_t i = 0; i < extraBytes; ++i) out.put('\x01');
  };
  const struct {
    const char *name;
    std::vector<int32_t> file;
    size_t extra;
    int32_t minCheck, show;
    bool frequency, fromText;
    std::string search;
    std::vector<int32_t> expected;
  } cases[] = {
      {"only records chosen twice", {17, 5, 5, 5}, 0, 512, 32, true, false, "", {5}},
      {"FrecShow 2 in text order", {1, 30, 1, 30, 1, 12, 12, 30, 12, 12}, 0, 512, 2, false, false, "", {1, 12}},
      {"FrecShow 2 by frequency", {1, 30, 1, 30, 1, 12, 12, 30, 12, 12}, 0, 512, 2, true, false, "", {12, 1}},
      {"equal counts keep first appearance", {30, 12, 30, 12}, 0, 512, 32, true, false, "", {30, 12}},
      {"FrecMinCheck 4 counts the last 4", {9, 9, 9, 9, 9, 9, 2, 2, 3, 3}, 0, 4, 32, true, false, "", {2, 3}},
      {"lower bound from the search text", {1, 1, 26, 26, 20, 20}, 0, 512, 32, false, true, "m", {20, 26}},
      {"numbers beyond the table are skipped", {40, 40, 7, 7, -3, -3}, 0, 512, 32, true, false, "", {7}},
      {"a 0 ends the counting", {7, 7, 0, 8, 8}, 0, 512, 32, true, false, "", {7}},
      {"trailing bytes do not shift the counts", {4, 4}, 3, 512, 32, true, false, "", {4}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    writeFrc(c.file, c.extra);
    FrecMinCheck = c.minCheck;
    FrecShow = c.show;
    area_->Field(fRef).recentBoxes = {1, static_cast<uint8_t>(c.frequency), static_cast<uint8_t>(c.fromText)};
    SelectionModel m;
    ASSERT_TRUE(m.Open(Request(false, true), c.search));
    EXPECT_EQ(m.RecentFileName(), Path("ENTRY@REF.FRC"));
    EXPECT_EQ(m.RecentRecords(), c.expected);
    m.Close();
  }
  FrecMinCheck = 512;
  FrecShow = 32;
  // A choice appends its number; Btdel then OK erases the file and appends nothing.
  writeFrc({3, 3});
  {
    SelectionModel m;
    ASSERT_TRUE(m.Open(Request(false, true), ""));
    m.PickRecentLine(0);
    m.Confirm();
    m.Close();
    EXPECT_EQ(m.Result(), 3);
  }
  EXPECT_EQ(fs::file_size(Path("ENTRY@REF.FRC")), 12u);
  {
    SelectionModel m;
    ASSERT_TRUE(m.Open(Request(false, true), ""));
    m.DeleteRecentFile();
    m.PickLine(0);
    m.Confirm();
    m.Close();
    EXPECT_EQ(m.Result(), 1);
  }
  EXPECT_FALSE(fs::exists(Path("ENTRY@REF.FRC")));
}

// A condition's "?REF" placeholder chosen through the engine's hook becomes the record
// number with six digits; an unreadable index is built anew on the way.
TEST_F(SelectTest, ConditionPlaceholderThroughTheEngineHook) {
  OpenNames(30);
  tabletest::WriteBytes(dir_ / "NAMES.SFX", std::vector<uint8_t>(40, 'x'));
  const auto keepEngine = SelectLinkedRecordHook;
  const auto keepReference = SelectReferenceHook;
  InstallSelectHooks();
  SelectWindowHook = [](SelectionModel &m, void *) {
    EXPECT_FALSE(m.NewAllowed());
    EXPECT_EQ(m.Placement(), 5);
    m.PickLine(19);  // Mueller
    m.Confirm();
  };
  int owner = 0;
  std::string text = "REF=??????";
  EXPECT_EQ(PickRecordPlaceholder(area_, text, &owner), 0);
  EXPECT_EQ(text, "REF=000021");
  EXPECT_EQ(names_->keyIndexState, 1);
  SelectLinkedRecordHook = keepEngine;
  SelectReferenceHook = keepReference;
  ProgramSelectHook_Reset();
}

// The programs' selection: a linked field, or the table itself with its buffer and line
// expression; placement 5; the width the dialog closed with and the lines chosen come back.
TEST_F(SelectTest, ProgramSelectionThroughTheHook) {
  OpenNames(30);
  const auto keepEngine = SelectLinkedRecordHook;
  const auto keepReference = SelectReferenceHook;
  InstallSelectHooks();
  static ProgramSelection *asked = nullptr;
  SelectWindowHook = [](SelectionModel &m, void *) {
    EXPECT_EQ(m.Placement(), 5);
    EXPECT_EQ(m.Caption(), asked->caption);
    EXPECT_EQ(m.NewAllowed(), asked->newAllowed);
    EXPECT_EQ(m.MultiSelect(), asked->multi);
    EXPECT_FALSE(m.RecentOffered());
    EXPECT_EQ(m.Request().height, 600);
    EXPECT_EQ(m.ClosedWidth(), asked->width);
    EXPECT_EQ(m.SearchText(), asked->searchText);
    m.SetClosedWidth(777);
    m.PickLine(2);
    m.Confirm({2, 0});
  };
  ProgramSelection s;
  s.area = area_;
  s.field = fRef;
  s.caption = "Pick";
  s.height = 600;
  s.width = 500;
  s.newAllowed = true;
  asked = &s;
  EXPECT_EQ(ProgramSelectHook(s), 3);  // Abies grandis
  EXPECT_EQ(s.width, 777);
  EXPECT_TRUE(s.chosen.empty());

  std::vector<uint8_t> buffer(static_cast<size_t>(names_->recordLength), ' ');
  ProgramSelection m;
  m.area = names_;
  m.buffer = buffer.data();
  m.lineExpr = PrjExpression(AddPrj("UPCASE(NAME)", kPrjKey));
  m.caption = "Welche?";
  m.searchText = "0";
  m.height = 600;
  m.multi = true;
  asked = &m;
  EXPECT_EQ(ProgramSelectHook(m), 1);
  EXPECT_EQ(m.chosen, (std::vector<int32_t>{1, 3, 0}));

  // Without a window the width stays and nothing is chosen.
  SelectWindowHook = keepWindow_;
  m.width = 640;
  EXPECT_EQ(ProgramSelectHook(m), 0);
  EXPECT_EQ(m.width, 640);
  SelectLinkedRecordHook = keepEngine;
  SelectReferenceHook = keepReference;
  ProgramSelectHook_Reset();
}

// The counting on its own, for arbitrary bytes: whole numbers from the start of the file.
TEST(RecentCount, CountsWholeNumbersOnly) {
  const std::vector<uint8_t> bytes = {2, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 9, 9};
  EXPECT_EQ(CountRecentChoices(bytes, 512, 10), (std::vector<std::pair<int32_t, int32_t>>{{2, 2}, {1, 1}}));
  EXPECT_TRUE(CountRecentChoices({}, 512, 10).empty());
  EXPECT_EQ(CountRecentChoices(bytes, 1, 10), (std::vector<std::pair<int32_t, int32_t>>{{1, 1}}));
}
