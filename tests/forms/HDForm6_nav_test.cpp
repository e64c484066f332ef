// Scripted user runs through the form controller on the fixture table ENTRY: paging over the
// scope, FOR conditions, saving, display-only windows, appends with carry-on and the caption.
// What is written is checked through the engine and through python's dbfread.
#include <functional>
#include <memory>
#include <set>

#include "engine/NPScan.h"
#include "platform/os/osnames.h"
#include "support/HSfil2.h"
#include "tests/common/vx_error_box.h"
#include "tests/forms/HDForm6_testutil.h"

using namespace formwin;

namespace {

enum : int { oName = 2, oAmount = 4 };

// The user's actions while the window is open; the hook runs them.
std::function<void(FormSession &)> g_script;
int g_windows;
std::set<int32_t> &g_shown = ShownErrors();

void RunScript(FormSession &s) {
  ++g_windows;
  if (g_script) g_script(s);
  if (s.result == -1) s.result = 0;
}

class FormNavTest : public FormWindowTest {
 protected:
  void SetUp() override {
    FormWindowTest::SetUp();
    g_windows = 0;
    g_shown.clear();
    g_script = nullptr;
    FormWindowHook = RunScript;
    ErrorDialogHook = RecordShownErrors;
    keepCarry_ = CarryOn;
    keepDel_ = BetterDelInfo;
  }
  void TearDown() override {
    g_script = nullptr;
    CarryOn = keepCarry_;
    BetterDelInfo = keepDel_;
    if (cond_) DoneExpr(*cond_);
    FormWindowTest::TearDown();
  }
  void AddNames(std::initializer_list<const char *> names) {
    for (const char *n : names) ASSERT_EQ(AddRecord({n, "1"}), 0);
  }
  static std::string Trim(const std::string &t) { return TrimmedCopy(t); }
  std::string StoredName(int record) {
    std::vector<uint8_t> b(static_cast<size_t>(area_->recordLength));
    EXPECT_EQ(ReadRecord(area_, record, b.data()), 0);
    std::string t;
    EXPECT_EQ(GetFieldText(area_, b.data(), fName, t, 255), 0);
    return t;
  }
  // A record as python's dbfread reads it: deleted flag and the raw fields.
  std::string Dbfread(int record) {
    std::string out;
    const std::string script =
        "import sys, dbfread\n"
        "t = dbfread.DBF(sys.argv[1], raw=True, load=True)\n"
        "rows = [(False, r) for r in t.records] + [(True, r) for r in t.deleted]\n"
        "n = int(sys.argv[2])\n"
        "live = len(t.records)\n"
        "sys.stdout.buffer.write(repr(len(t.records) + len(t.deleted)).encode() + b'|')\n"
        "import struct\n"
        "data = open(sys.argv[1], 'rb').read()\n"
        "hl, rl = struct.unpack('<HH', data[8:12])\n"
        "rec = data[hl + (n - 1) * rl: hl + n * rl]\n"
        "mark = rec[:1]\n"
        "target = t.deleted if mark == b'*' else t.records\n"
        "names = [r['NAME'].rstrip() for r in target]\n"
        "sys.stdout.buffer.write(mark + b'|' + rec[1:21].rstrip() + b'|' + rec[21:26] + b'|' + (b'listed' if rec[1:21].rstrip() in names else b'missing'))\n";
    int rc = tabletest::RunProgram({"/usr/bin/python3", "-c", script, Path("ENTRY.DBF"), std::to_string(record)}, out);
    EXPECT_EQ(rc, 0) << out;
    if (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
  }
  NExType *Condition(const std::string &text) {
    cond_ = std::make_unique<NExType>();
    InitExpr(*cond_, area_, nullptr, 0, nullptr);
    EXPECT_EQ(CompileExpr(*cond_, text), 0);
    return cond_.get();
  }
  static void Type(FormSession &s, int object, const std::string &text) {
    s.EnterObject(object);
    s.view[static_cast<size_t>(object)].text = text;
    s.AnyChange(object);
    s.AnyExit(object);
  }

  std::unique_ptr<NExType> cond_;
  uint8_t keepCarry_ = 0;
  bool keepDel_ = false;
};

}  // namespace

// Next walks the scope; on the last record it reads that record again, stays open and
// disables Next; Back enables it again.
TEST_F(FormNavTest, NextOnTheLastRecordRereadsItAndDisablesNext) {
  AddNames({"A", "B", "C"});
  static std::vector<std::string> seen;
  seen.clear();
  g_script = [](FormSession &s) {
    auto note = [&] {
      seen.push_back(std::to_string(s.record) + Trim(s.view[oName].text) + (s.open ? "o" : "c") +
                     (s.backEnabled ? "b" : "-") + (s.nextEnabled ? "n" : "-"));
    };
    note();
    for (bool back : {false, false, false, true, true, true}) {
      s.MoveClick(back);
      note();
    }
    s.CancelClick();
    note();
  };
  EXPECT_FALSE(ShowTableForm(area_, 0, 0, "ALL", nullptr, false, "", nullptr, 0, 0));
  const std::vector<std::string> expected = {"1Aobn", "2Bobn", "3Cobn", "3Cob-", "2Bobn", "1Aobn", "1Ao-n", "0Ac-n"};
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(g_windows, 1);
  EXPECT_TRUE(g_shown.empty() || g_shown == std::set<int32_t>{31070105});
}

// FOR conditions: the window opens on the first record that meets it, steps over the
// others, and closes at once when nothing meets it.
TEST_F(FormNavTest, ForConditionTable) {
  AddNames({"A", "B", "C", "B"});
  const struct {
    const char *condition;
    int windows;
    std::vector<int32_t> records;  // shown, then after each Next
  } cases[] = {
      {"NAME = 'B'", 1, {2, 4, 4}},
      {"NAME = 'A'", 1, {1, 1}},
      {"NAME = 'Z'", 0, {}},
  };
  static std::vector<int32_t> seen;
  for (const auto &c : cases) {
    g_windows = 0;
    seen.clear();
    const size_t moves = c.records.empty() ? 0 : c.records.size() - 1;
    static size_t steps;
    steps = moves;
    g_script = [](FormSession &s) {
      seen.push_back(s.record);
      for (size_t i = 0; i < steps; ++i) {
        s.MoveClick(false);
        seen.push_back(s.record);
      }
    };
    EXPECT_FALSE(ShowTableForm(area_, 0, 0, "ALL", Condition(c.condition), false, "", nullptr, 0, 0)) << c.condition;
    DoneExpr(*cond_);
    cond_.reset();
    EXPECT_EQ(g_windows, c.windows) << c.condition;
    EXPECT_EQ(seen, c.records) << c.condition;
  }
}

// Saving: typed text is written when Save is pressed, "1,5" is stored as " 1.50", Cancel
// and an unchanged record write nothing; a display-only window writes nothing on any exit.
TEST_F(FormNavTest, SaveAndExitTable) {
  enum Exit { Save, Cancel, Next, Back };
  const struct {
    bool displayOnly;
    bool typed;
    Exit exit;
    int32_t result;       // after the exit
    const char *stored;   // dbfread: mark|name|amount|listed
  } cases[] = {
      {false, true, Save, 1, " |Neu| 1.50|listed"},
      {false, true, Cancel, 0, " |B| 1.00|listed"},
      {false, false, Save, 0, " |B| 1.00|listed"},
      {false, true, Next, -1, " |Neu| 1.50|listed"},
      {false, true, Back, -1, " |Neu| 1.50|listed"},
      {true, true, Save, 0, " |B| 1.00|listed"},
      {true, true, Cancel, 0, " |B| 1.00|listed"},
      {true, true, Next, -1, " |B| 1.00|listed"},
      {true, true, Back, -1, " |B| 1.00|listed"},
  };
  AddNames({"A", "B", "C"});
  static Exit exit;
  static bool typed;
  static int32_t result;
  static bool saveOffered;
  for (const auto &c : cases) {
    std::vector<uint8_t> b(static_cast<size_t>(area_->recordLength));
    ASSERT_EQ(ReadRecord(area_, 2, b.data()), 0);
    ASSERT_EQ(PutFieldText(area_, b.data(), fName, "B", 255), 0);
    ASSERT_EQ(PutFieldText(area_, b.data(), fAmount, "1", 255), 0);
    ASSERT_EQ(WriteRecord(area_, 2, b.data()), 0);
    exit = c.exit;
    typed = c.typed;
    g_script = [](FormSession &s) {
      if (typed) {
        Type(s, oName, "Neu");
        Type(s, oAmount, "1,5");
        // A display-only window leaves its disabled edits alone.
        EXPECT_EQ(s.view[oAmount].text, s.mode.displayOnly ? "1,5" : " 1.50");
      } else {
        // The buffer changed behind the window's back: no edit, nothing to write.
        ASSERT_EQ(PutFieldText(s.area, s.buffer, fName, "Behind", 255), 0);
      }
      saveOffered = s.saveEnabled;
      switch (exit) {
        case Save: s.SaveClick(); break;
        case Cancel: s.CancelClick(); break;
        case Next: s.MoveClick(false); break;
        case Back: s.MoveClick(true); break;
      }
      result = s.result;
    };
    ShowTableForm(area_, 0, 0, "2", nullptr, c.displayOnly, "", nullptr, 0, 0);
    EXPECT_EQ(result, c.result) << c.stored << " exit " << c.exit;
    EXPECT_EQ(saveOffered, c.typed && !c.displayOnly) << c.exit;
    ASSERT_EQ(FlushRecordCache(area_), 0);
    EXPECT_EQ(Dbfread(2), std::string("3|") + c.stored) << "exit " << c.exit << " display-only " << c.displayOnly;
  }
}

// Save and Next put the record in the file at once, while the table stays open with its
// cache: a program killed before the table closes keeps what the user saved.
TEST_F(FormNavTest, SavedRecordsAreInTheFileBeforeTheTableCloses) {
  // Enough records for the window's cache.
  for (int i = 0; i < 40; ++i) ASSERT_EQ(AddRecord({"R" + std::to_string(i), "1"}), 0);
  std::string afterNext;
  g_script = [this, &afterNext](FormSession &s) {
    Type(s, oName, "First");
    s.MoveClick(false);
    afterNext = Dbfread(1);
    Type(s, oName, "Second");
    s.SaveClick();
  };
  ShowTableForm(area_, 0, 0, "ALL", nullptr, false, "", nullptr, 0, 0);
  EXPECT_GT(area_->cacheSize, 0) << "the cache stays for reading";
  EXPECT_EQ(afterNext, "40| |First| 1.00|listed");
  EXPECT_EQ(Dbfread(2), "40| |Second| 1.00|listed");
  EXPECT_EQ(Trim(StoredName(2)), "Second");
}

// A failed write reports no save: the error is shown and the window stays open on what was
// typed; closed then, the caller gets 0 and the table keeps its record.
TEST_F(FormNavTest, FailedWriteReportsNoSaveAndKeepsTheWindowOpen) {
  AddNames({"A"});
  static int32_t result;
  g_script = [](FormSession &s) {
    Type(s, oName, "X");
    s.area->fileMode = 0;
    s.SaveClick();
    s.area->fileMode = 2;
    EXPECT_EQ(s.result, -1);
    EXPECT_TRUE(s.open);
    EXPECT_EQ(s.view[oName].text, "X");
    EXPECT_TRUE(s.saveEnabled);
    s.CancelClick();
    result = s.result;
    EXPECT_FALSE(s.open);
  };
  ShowTableForm(area_, 0, 0, "ALL", nullptr, false, "", nullptr, 0, 0);
  EXPECT_EQ(result, 0);
  EXPECT_TRUE(g_shown.count(31070200));
  EXPECT_EQ(Trim(StoredName(1)), "A");
}

// Appends come one after another: Next writes the new record and offers the next one, Save
// writes the last, an untouched new record is not written; carry-on copies the last one.
TEST_F(FormNavTest, AppendsOneAfterAnother) {
  const struct {
    bool carryOn;
    std::vector<std::string> stored;
  } cases[] = {{false, {" |N1| 1.50|listed", " |N2| 0.00|listed"}},
               {true, {" |N1| 1.50|listed", " |N2| 1.50|listed"}}};
  for (const auto &c : cases) {
    const int32_t base = area_->recordCount;
    CarryOn = c.carryOn ? 1 : 0;
    area_->carryOnFlag = c.carryOn ? 1 : 0;
    area_->buffer1.assign(static_cast<size_t>(area_->recordLength), ' ');
    static std::vector<std::string> steps;
    steps.clear();
    g_script = [](FormSession &s) {
      steps.push_back(std::to_string(s.record) + (s.nextEnabled ? "n" : "-") + (s.backVisible ? "b" : "-"));
      Type(s, oName, "N1");
      Type(s, oAmount, "1,5");
      steps.push_back(std::string(s.nextEnabled ? "n" : "-") + MsgText(s.cancelCaptionMsg));
      s.MoveClick(false);
      steps.push_back(std::to_string(s.record) + "/" + std::to_string(s.area->recordCount) +
                      Trim(s.view[oAmount].text) + (s.nextEnabled ? "n" : "-"));
      Type(s, oName, "N2");
      s.SaveClick();
      steps.push_back(std::to_string(s.result) + "/" + std::to_string(s.area->recordCount));
    };
    AppendWithForm(area_, "", nullptr, 0, 0);
    const std::string carried = c.carryOn ? "1.50" : "";
    const std::vector<std::string> expected = {
        std::to_string(base + 1) + "--", "n" + MsgText(179),
        std::to_string(base + 2) + "/" + std::to_string(base + 1) + carried + "-", "1/" + std::to_string(base + 2)};
    EXPECT_EQ(steps, expected) << c.carryOn;
    ASSERT_EQ(FlushRecordCache(area_), 0);
    for (size_t i = 0; i < c.stored.size(); ++i)
      EXPECT_EQ(Dbfread(base + static_cast<int>(i) + 1), std::to_string(base + 2) + "|" + c.stored[i])
          << c.carryOn << " record " << i + 1;
  }

  // Save on a new record nobody touched writes nothing.
  const int32_t before = area_->recordCount;
  CarryOn = 0;
  g_script = [](FormSession &s) { s.SaveClick(); };
  AppendWithForm(area_, "", nullptr, 0, 0);
  EXPECT_EQ(area_->recordCount, before);
}

// Memo fields are copied as blanks (dbfread: no memo), never as zero bytes.
TEST_F(FormNavTest, CopyPreviousRecordBlanksMemoFields) {
  AddNames({"A"});
  const uint8_t keepType = area_->Field(fColour).type;
  area_->Field(fColour).type = ftMemo;
  area_->buffer1.assign(static_cast<size_t>(area_->recordLength), 'Q');
  std::vector<uint8_t> b(static_cast<size_t>(area_->recordLength), 0);
  CopyPreviousRecord(area_, b.data());
  area_->Field(fColour).type = keepType;
  const FieldDesc &memo = area_->Field(fColour);
  EXPECT_EQ(std::string(b.begin() + memo.offset - 1, b.begin() + memo.offset - 1 + memo.length),
            std::string(memo.length, ' '));
  EXPECT_EQ(b[area_->Field(fName).offset - 1], 'Q');
}

// The caption: alias, record and count; "*" or the deletion message on a deleted record;
// a caption from the caller once; the new record in append mode.
TEST_F(FormNavTest, CaptionTable) {
  AddNames({"A", "B"});
  FormSession s;
  s.area = area_;
  std::vector<uint8_t> b(static_cast<size_t>(area_->recordLength), ' ');
  s.buffer = b.data();
  const std::string alias = TranslatedCopy(TableAlias(area_), kOemToAnsi);
  const struct {
    bool append, query, deleted, better;
    const char *caption;
    std::string expected;
  } cases[] = {
      {false, false, false, false, "", alias + " : 2/2"},
      {false, false, true, false, "", alias + " : 2/2*"},
      {false, false, true, true, "", alias + " : 2/2" + MsgText(725)},
      {false, false, false, false, "Mine", "Mine"},
      {true, false, false, false, "", MsgText(354) + " " + alias + " : 2"},
      {false, true, false, false, "", MsgText(353) + " " + alias},
  };
  for (const auto &c : cases) {
    s.mode.append = c.append;
    s.mode.query = c.query;
    s.record = 2;
    b[0] = c.deleted ? '*' : ' ';
    BetterDelInfo = c.better;
    s.caption = c.caption;
    s.SetFormCaption();
    EXPECT_EQ(s.windowCaption, c.expected);
    EXPECT_TRUE(s.caption.empty());
  }
}

// Save and the Cancel caption follow the changed flag; a display-only window never offers Save.
TEST_F(FormNavTest, SaveStateTable) {
  const struct {
    bool displayOnly, design, append, changed;
    bool save, next;
    int cancel;
  } cases[] = {
      {false, false, false, true, true, true, 179},  {false, false, false, false, false, true, 170},
      {true, false, false, true, false, true, 170},  {true, true, false, true, true, true, 179},
      {false, false, true, true, true, true, 179},   {false, false, true, false, false, false, 170},
  };
  for (const auto &c : cases) {
    FormSession s;
    s.mode.displayOnly = c.displayOnly;
    s.mode.design = c.design;
    s.mode.append = c.append;
    s.saveEnabled = true;
    s.SetSaveState(false);
    if (c.append) EXPECT_FALSE(s.nextEnabled);
    s.SetSaveState(c.changed);
    EXPECT_EQ(s.saveEnabled, c.save);
    EXPECT_EQ(s.nextEnabled, c.next);
    EXPECT_EQ(s.cancelCaptionMsg, c.cancel);
  }
}

// ---------------------------------------------------------------- keys

namespace {
int g_answer, g_tick, g_asked;
int Answer(int captionMsg, int questionMsg, int extraMsg, int checkMsg, void *, int &check) {
  ++g_asked;
  EXPECT_EQ(captionMsg, 359);
  EXPECT_EQ(questionMsg, 368);
  EXPECT_EQ(extraMsg, 373);
  EXPECT_EQ(checkMsg, 382);
  if (g_answer != 2) check = g_tick;
  return g_answer;
}
}  // namespace

class FormKeyTest : public FormNavTest {
 protected:
  void SetUp() override {
    FormNavTest::SetUp();
    keepAsk_ = AskFormQuestionHook;
    keepRequest_ = RequestSave;
    keepHelp_ = FormHelpLineShown;
    AskFormQuestionHook = Answer;
    PickCharacterHook = [](const std::string &, void *) -> int32_t { return 0xE9; };
    g_asked = 0;
    AddNames({"A", "B", "C"});
  }
  void TearDown() override {
    AskFormQuestionHook = keepAsk_;
    RequestSave = keepRequest_;
    FormHelpLineShown = keepHelp_;
    FormNavTest::TearDown();
  }
  int (*keepAsk_)(int, int, int, int, void *, int &) = nullptr;
  int32_t keepRequest_ = 0;
  bool keepHelp_ = false;
};

// One key on record 2 of three; what the window shows afterwards and what the file holds.
TEST_F(FormKeyTest, KeyTable) {
  struct Case {
    const char *name;
    int key;
    int object;
    bool typeFirst;         // "Neu" typed into the name first
    bool displayOnly;
    int32_t requestSave;
    int answer;             // of the question box
    bool swallowed;
    const char *after;      // record, name shown, o(pen)/c(losed), s(ave enabled)/-
    const char *stored;     // name of record 2 in the file
    int asked;
  };
  const Case cases[] = {
      {"PageDown", fkPageDown, oName, false, false, 0, 2, true, "3Co-", "B", 0},
      {"PageUp", fkPageUp, oName, false, false, 0, 2, true, "1Ao-", "B", 0},
      {"PageDown writes a change", fkPageDown, oName, true, false, 0, 2, true, "3Co-", "Neu", 0},
      {"F10 unchanged", fkF10, oName, false, false, 0, 2, false, "0Bc-", "B", 0},
      {"F12 changed", fkF12, oName, true, false, 0, 2, true, "0Neucs", "Neu", 0},
      {"Esc unchanged", fkEsc, oName, false, false, 0, 2, true, "0Bc-", "B", 0},
      {"Esc RequestSave 1", fkEsc, oName, true, false, 1, 2, true, "0Neucs", "B", 0},
      {"Esc asked, No", fkEsc, oName, true, false, 0, 7, true, "0Neucs", "B", 1},
      {"Esc asked, Cancel stays", fkEsc, oName, true, false, 0, 2, true, "2Neuos", "B", 1},
      {"Esc asked, Yes saves", fkEsc, oName, true, false, 0, 6, true, "0Neucs", "Neu", 1},
      {"Backspace on a character field", fkBackspace, oName, false, false, 0, 2, false, "2Bo-", "B", 0},
      {"Backspace on a check box", fkBackspace, 6, false, false, 0, 2, true, "2Bos", "B", 0},
      {"Backspace display-only", fkBackspace, 6, false, true, 0, 2, false, "2Bo-", "B", 0},
      {"F8 display-only", fkF8, oName, false, true, 0, 2, false, "2Bo-", "B", 0},
      {"Up on an object", fkUp, oName, false, false, 0, 2, true, "2Bo-", "B", 0},
      {"F2 inserts the picked character", fkF2, oName, false, false, 0, 2, true, "2B\xE9os", "B", 0},
      {"F2 display-only", fkF2, oName, false, true, 0, 2, false, "2Bo-", "B", 0},
      {"F7 moves on", fkF7, oName, false, false, 0, 2, true, "2Bo-", "B", 0},
      {"F3 outside query mode", fkF3, oName, false, false, 0, 2, false, "2Bo-", "B", 0},
      {"Insert on a character field", fkInsert, oName, false, false, 0, 2, false, "2Bo-", "B", 0},
      {"Insert display-only", fkInsert, 8, false, true, 0, 2, false, "2Bo-", "B", 0},
  };
  static const Case *now;
  static bool swallowed;
  static std::string after;
  for (const Case &c : cases) {
    now = &c;
    RequestSave = c.requestSave;
    g_answer = c.answer;
    g_tick = 0;
    g_asked = 0;
    g_script = [](FormSession &s) {
      if (now->typeFirst) Type(s, oName, "Neu");
      swallowed = s.KeyDown(now->key, now->object);
      after = std::to_string(s.record) + Trim(s.view[oName].text) + (s.open ? "o" : "c") + (s.saveEnabled ? "s" : "-");
    };
    ShowTableForm(area_, 0, 0, "2", nullptr, c.displayOnly, "", nullptr, 0, 0);
    EXPECT_EQ(swallowed, c.swallowed) << c.name;
    EXPECT_EQ(after, c.after) << c.name;
    EXPECT_EQ(g_asked, c.asked) << c.name;
    EXPECT_EQ(Trim(StoredName(2)), c.stored) << c.name;
    // Put record 2 back for the next case.
    std::vector<uint8_t> b(static_cast<size_t>(area_->recordLength));
    ASSERT_EQ(ReadRecord(area_, 2, b.data()), 0);
    ASSERT_EQ(PutFieldText(area_, b.data(), fName, "B", 255), 0);
    ASSERT_EQ(WriteRecord(area_, 2, b.data()), 0);
  }
}

// Ticking the box of the question stops later questions: Esc then closes without asking.
TEST_F(FormKeyTest, TickedQuestionStopsAsking) {
  g_answer = 7;
  g_tick = 1;
  g_script = [](FormSession &s) {
    Type(s, oName, "Neu");
    s.KeyDown(fkEsc, oName);
  };
  ShowTableForm(area_, 0, 0, "2", nullptr, false, "", nullptr, 0, 0);
  EXPECT_EQ(g_asked, 1);
  EXPECT_EQ(RequestSave, 1);
  ShowTableForm(area_, 0, 0, "2", nullptr, false, "", nullptr, 0, 0);
  EXPECT_EQ(g_asked, 1);
  EXPECT_EQ(Trim(StoredName(2)), "B");
}

// F8 marks the record deleted; the caption shows "*"; after Save dbfread lists it as deleted.
// F8 again removes the mark.
TEST_F(FormKeyTest, F8TogglesTheDeletionMark) {
  static std::vector<std::string> captions;
  captions.clear();
  g_script = [](FormSession &s) {
    EXPECT_TRUE(s.KeyDown(fkF8, oName));
    captions.push_back(s.windowCaption);
    EXPECT_TRUE(s.saveEnabled);
    s.SaveClick();
  };
  ShowTableForm(area_, 0, 0, "2", nullptr, false, "", nullptr, 0, 0);
  ASSERT_EQ(FlushRecordCache(area_), 0);
  EXPECT_EQ(Dbfread(2), "3|*|B| 1.00|listed");
  ShowTableForm(area_, 0, 0, "2", nullptr, false, "", nullptr, 0, 0);
  ASSERT_EQ(FlushRecordCache(area_), 0);
  EXPECT_EQ(Dbfread(2), "3| |B| 1.00|listed");
  const std::string alias = TranslatedCopy(TableAlias(area_), kOemToAnsi);
  EXPECT_EQ(captions, (std::vector<std::string>{alias + " : 2/3*", alias + " : 2/3"}));
}

// Numpad + copies the value last saved for the field, else the previous record's; Alt+C
// copies the whole previous record; F1 switches the help line for later windows too.
TEST_F(FormKeyTest, CopyKeysAndHelpLine) {
  const struct {
    const char *remembered, *previous, *expected;
    bool copied;
  } cases[] = {{"Mem", "Prev", "Mem", true}, {"", "Prev", "Prev", true}, {"B", "Prev", "Prev", true},
               {"", "", "B", false},         {"B", "B", "B", false}};
  static std::string shown;
  static bool swallowPlus;
  for (const auto &c : cases) {
    area_->buffer1.assign(static_cast<size_t>(area_->recordLength), ' ');
    area_->buffer2.assign(static_cast<size_t>(area_->recordLength), ' ');
    ASSERT_EQ(PutFieldText(area_, area_->buffer2.data(), fName, c.remembered, 255), 0);
    ASSERT_EQ(PutFieldText(area_, area_->buffer1.data(), fName, c.previous, 255), 0);
    g_script = [](FormSession &s) {
      EXPECT_TRUE(s.KeyDown(fkNumPlus, oName));
      shown = Trim(s.view[oName].text);
      swallowPlus = s.swallowPlus;
    };
    ShowTableForm(area_, 0, 0, "2", nullptr, false, "", nullptr, 0, 0);
    EXPECT_EQ(shown, c.expected) << c.remembered << "/" << c.previous;
    EXPECT_TRUE(swallowPlus);
  }

  ASSERT_EQ(PutFieldText(area_, area_->buffer1.data(), fName, "Prev", 255), 0);
  static bool help;
  g_script = [](FormSession &s) {
    EXPECT_TRUE(s.KeyDown(fkAltC, oName));
    shown = Trim(s.view[oName].text);
    EXPECT_TRUE(s.saveEnabled);
    help = s.layout.helpShown;
    s.KeyDown(fkF1, 0);
  };
  ShowTableForm(area_, 0, 0, "2", nullptr, false, "", nullptr, 0, 0);
  EXPECT_EQ(shown, "Prev");
  EXPECT_FALSE(help);
  ShowTableForm(area_, 0, 0, "2", nullptr, false, "", nullptr, 0, 0);
  EXPECT_TRUE(help);  // switched on by F1 in the window before
  EXPECT_EQ(Trim(StoredName(2)), "B");
}

// Up and Down follow the links past objects that take no input; both stop on a ring that
// never returns to the start.
TEST_F(FormKeyTest, UpAndDownFollowTheLinks) {
  static int down, ringDown, ringUp;
  static bool swallowed;
  g_script = [](FormSession &s) {
    down = s.NeighbourObject(oName, true);
    swallowed = s.KeyDown(fkDown, oName);
    EXPECT_EQ(s.focus, down);
    FormObject &o = s.form->Obj(oName);
    FormObject &loop = s.form->Obj(1000);  // no control: passed over
    const FormObject keep = o, keepLoop = loop;
    o.NextObject = o.PrevObject = 1000;
    loop.NextObject = loop.PrevObject = 1000;
    loop.Page = o.Page;
    ringDown = s.NeighbourObject(oName, true);
    ringUp = s.NeighbourObject(oName, false);
    o = keep;
    loop = keepLoop;
  };
  ShowTableForm(area_, 0, 0, "2", nullptr, false, "", nullptr, 0, 0);
  EXPECT_EQ(down, oAmount);  // the label between them takes no input
  EXPECT_TRUE(swallowed);
  EXPECT_EQ(ringDown, 0);
  EXPECT_EQ(ringUp, 0);
}

namespace {

// After a record window the person's cancel is dropped and what stays is shown as it was
// pushed: a write the disk refused keeps the disk's answer, though files read since went through.
TEST_F(FormNavTest, ErrorsShownAfterARecordWindowKeepTheDisksAnswer) {
  ClearErrorStack();
  LastIOResult = kOsDiskFull;
  PushErr(2130203, 0, "ENTRY.DBF");
  LastIOResult = 0;
  PushErr(31080405, 0, "ENTRY.DBF");
  vxbox::Recorder recorder;
  EXPECT_EQ(ShowErrorsAfterRecordWindow(nullptr), 1);
  ASSERT_EQ(vxbox::Shown().size(), 1u);
  const std::string &details = vxbox::Shown()[0].details;
  EXPECT_NE(details.find(vxbox::CausedLine(2130203, kOsDiskFull)), std::string::npos) << details;
  EXPECT_FALSE(ErrorPending());
}

}  // namespace
