// Reference fields, linked records and the commands of the form window, as scripted user
// runs: a new linked record appended with its key in the key index, Insert on a reference,
// Enter, Space and type-ahead through the selection hook, the F3 choice list, and EDIT,
// DISPLAY and APPEND typed in the command window.
#include <functional>
#include <set>

#include "commands/HDCom.h"
#include "engine/HDIbuild.h"
#include "engine/HDIndx3.h"
#include "engine/NPScan.h"
#include "tests/forms/HDForm6_testutil.h"

using namespace formwin;

namespace {

enum : int { oName = 2, oAmount = 4, oRef = 8 };

std::function<void(FormSession &)> g_script;
std::vector<std::string> g_windows;  // alias of every window opened, in order
std::set<int32_t> &g_shown = ShownErrors();

void RunScript(FormSession &s) {
  g_windows.push_back(TableAlias(s.area));
  if (g_script) g_script(s);
  if (s.result == -1) s.result = 0;
}

class FormLinkTest : public FormWindowTest {
 protected:
  void SetUp() override {
    FormWindowTest::SetUp();
    g_script = nullptr;
    g_windows.clear();
    g_shown.clear();
    FormWindowHook = RunScript;
    ErrorDialogHook = RecordShownErrors;
    OpenIndexHook = OpenAreaIndex;
  }
  void TearDown() override {
    g_script = nullptr;
    if (key_) {
      DoneExpr(*key_);
      key_.reset();
    }
    FormWindowTest::TearDown();
  }

  // LINKED.DBF, made like ENTRY so that entry.FRM serves as its form, linked from ENTRY's
  // reference field.
  void OpenLinked(std::initializer_list<const char *> names) {
    tabletest::WriteBytes(dir_ / "LINKED.DBF", tabletest::BuildDbf(EntryFields(), {}));
    ASSERT_EQ(OpenTable("LINKED", linked_, false, false, nullptr, 0, 2), 0);
    linked_->formFile = EntryForm().string();
    std::vector<uint8_t> rec(static_cast<size_t>(linked_->recordLength), ' ');
    for (const char *n : names) {
      ASSERT_EQ(PutFieldText(linked_, rec.data(), 1, n, 255), 0);
      ASSERT_EQ(WriteRecord(linked_, linked_->recordCount + 1, rec.data()), 0);
    }
    area_->Field(fRef).linkedArea = static_cast<uint8_t>(WorkAreaNumber(linked_));
  }
  std::string Field(WorkArea *a, int record, int field) {
    std::vector<uint8_t> b(static_cast<size_t>(a->recordLength));
    EXPECT_EQ(ReadRecord(a, record, b.data()), 0);
    std::string t;
    EXPECT_EQ(GetFieldText(a, b.data(), field, t, 255), 0);
    return TrimmedCopy(t);
  }
  NExType *Key(WorkArea *a, const std::string &text) {
    key_ = std::make_unique<NExType>();
    InitExpr(*key_, a, nullptr, 0, nullptr);
    EXPECT_EQ(CompileExpr(*key_, text), 0);
    return key_.get();
  }
  // The record the key index finds for key, 0 none.
  int32_t Seek(WorkArea *a, const std::string &file, const std::string &key) {
    IndexHandle *ix = nullptr;
    NExType *k = nullptr;
    EXPECT_EQ(OpenAreaIndex(a, ix, k, false, false, Path(file), false, false), 0);
    int32_t rec = 0;
    if (ix) EXPECT_EQ(SeekIndexKey(ix, key, true, rec), 0);
    OpenAreaIndex(a, ix, k, false, false, "", false, false);
    return rec;
  }
  static void Type(FormSession &s, int object, const std::string &text) {
    s.EnterObject(object);
    s.view[static_cast<size_t>(object)].text = text;
    s.AnyChange(object);
    s.AnyExit(object);
  }

  WorkArea *linked_ = nullptr;
  std::unique_ptr<NExType> key_;
};

}  // namespace

// A new record saved in its form gets its key (Windows code page, ASCII look-alikes, upper
// case) in the key index; a cancelled one and one whose write failed get neither number nor key.
TEST_F(FormLinkTest, AppendRecordWithFormInsertsTheKey) {
  ASSERT_EQ(AddRecord({"Abel"}), 0);
  IndexHandle *none = nullptr;
  NExType *noKey = nullptr;
  ASSERT_EQ(BuildIndex(area_, none, noKey, nullptr, 1, false, false, 0, Path("ENTRY.SFX"), "NAME", false), 0);
  ClearErrorStack();
  enum Exit { Save, Cancel, FailedWrite };
  const struct {
    Exit exit;
    int32_t result, added;
    std::set<int32_t> shown;
  } cases[] = {
      {Save, 1, 2, {}},
      {Cancel, 0, 0, {}},
      {FailedWrite, 0, 0, {31070200, 20030101}},
  };
  static Exit exit;
  for (const auto &c : cases) {
    exit = c.exit;
    g_shown.clear();
    g_script = [](FormSession &s) {
      EXPECT_TRUE(s.area->appendInProgress);
      Type(s, oName, "M\xFCller");
      if (exit == Cancel) return s.CancelClick();
      if (exit == FailedWrite) s.area->fileMode = 0;
      s.SaveClick();
      s.area->fileMode = 2;
    };
    std::vector<uint8_t> buf(static_cast<size_t>(area_->recordLength), ' ');
    int32_t result = -5, added = -5;
    const int32_t before = area_->recordCount;
    EXPECT_EQ(AppendRecordWithForm(area_, buf.data(), nullptr, false, nullptr, 0, 0, 0, result, added, true, "",
                                   nullptr, Key(area_, "NAME")),
              0)
        << c.exit;
    DoneExpr(*key_);
    key_.reset();
    EXPECT_EQ(result, c.result) << c.exit;
    EXPECT_EQ(added, c.added) << c.exit;
    EXPECT_EQ(area_->recordCount, before + (c.exit == Save ? 1 : 0)) << c.exit;
    EXPECT_FALSE(area_->appendInProgress);
    std::set<int32_t> shown = g_shown;
    shown.erase(31070105);
    std::set<int32_t> expected = c.shown;
    expected.erase(31070105);
    EXPECT_EQ(shown, expected) << c.exit;
    ClearErrorStack();
  }
  EXPECT_EQ(Seek(area_, "ENTRY.SFX", "MULLER"), 2);
  EXPECT_EQ(Seek(area_, "ENTRY.SFX", "ABEL"), 1);
}

// Errors pending before the key index is opened stay; a key index that cannot be opened
// only marks the key index for a rebuild.
TEST_F(FormLinkTest, OpeningTheKeyIndexKeepsEarlierErrors) {
  tabletest::WriteBytes(dir_ / "ENTRY.SFX", std::vector<uint8_t>(40, 'x'));
  g_script = [](FormSession &s) {
    Type(s, oName, "Neu");
    s.SaveClick();
    PushErr(31060101);  // left pending by the window
  };
  std::vector<uint8_t> buf(static_cast<size_t>(area_->recordLength), ' ');
  int32_t result = 0, added = 0;
  area_->keyIndexState = 1;
  EXPECT_EQ(AppendRecordWithForm(area_, buf.data(), nullptr, false, nullptr, 0, 0, 0, result, added, true, "",
                                 nullptr, Key(area_, "NAME")),
            0);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(added, 1);
  EXPECT_EQ(area_->keyIndexState, 255);
  std::vector<int32_t> pending;
  for (const ErrorEntry &e : PendingErrors()) pending.push_back(e.id);
  EXPECT_EQ(pending, std::vector<int32_t>{31060101});
  ClearErrorStack();
}

// A second append into a table whose append window is open shows message 349 and creates
// nothing; result and record number are 0 and an error id comes back.
TEST_F(FormLinkTest, SecondAppendIntoTheSameTableIsRefused) {
  static std::string boxText, boxCaption;
  boxText.clear();
  MsgBoxHook = [](const std::string &caption, const std::string &text, int, intptr_t) -> int {
    boxCaption = caption;
    boxText = text;
    return kIdOk;
  };
  static int32_t innerResult, innerAdded, innerError;
  g_script = [](FormSession &s) {
    std::vector<uint8_t> other(static_cast<size_t>(s.area->recordLength), ' ');
    innerResult = innerAdded = -5;
    innerError = AppendRecordWithForm(s.area, other.data(), nullptr, false, nullptr, 0, 0, 0, innerResult, innerAdded,
                                      true, "", nullptr, nullptr);
    s.CancelClick();
  };
  std::vector<uint8_t> buf(static_cast<size_t>(area_->recordLength), ' ');
  int32_t result = 0, added = 0;
  AppendRecordWithForm(area_, buf.data(), nullptr, false, nullptr, 0, 0, 0, result, added, true, "", nullptr, nullptr);
  EXPECT_EQ(g_windows.size(), 1u);
  EXPECT_EQ(innerError, 31050701);
  EXPECT_EQ(innerResult, 0);
  EXPECT_EQ(innerAdded, 0);
  EXPECT_EQ(boxCaption, MsgText(423));
  EXPECT_EQ(boxText, MsgText(349) + " \"" + TranslatedCopy(TableAlias(area_), kOemToAnsi) + "\"");
  EXPECT_EQ(area_->recordCount, 0);
  EXPECT_FALSE(area_->appendInProgress);
  ClearErrorStack();

  // The same while APPEND enters records into the table.
  innerError = 0;
  g_windows.clear();
  AppendWithForm(area_, "", nullptr, 0, 0);
  EXPECT_EQ(g_windows.size(), 1u);
  EXPECT_EQ(innerError, 31050701);
  EXPECT_FALSE(area_->appendInProgress);
  ClearErrorStack();
}

// Insert on a reference field: 0 appends a linked record in its own form and links it; a
// number edits that record, which is written when saved.
TEST_F(FormLinkTest, InsertOnAReferenceAppendsOrEditsTheLinkedRecord) {
  OpenLinked({"Erster"});
  ASSERT_EQ(AddRecord({"A", "1", "", "", "", "0"}), 0);
  const struct {
    const char *reference;   // REF before
    const char *typed;       // into the linked form
    bool saveLinked;
    const char *after;       // REF after, Save of the entry window
    int32_t linkedCount;
    const char *linkedName;  // name of the last linked record
  } cases[] = {
      {"0", "Neuer", true, "2 save", 2, "Neuer"},
      {"0", "Nichts", false, "0 -", 2, "Neuer"},
      {"1", "Anders", true, "1 -", 2, "Neuer"},
  };
  static const char *typed;
  static bool saveLinked;
  static std::string after;
  for (const auto &c : cases) {
    std::vector<uint8_t> b(static_cast<size_t>(area_->recordLength));
    ASSERT_EQ(ReadRecord(area_, 1, b.data()), 0);
    ASSERT_EQ(PutFieldText(area_, b.data(), fRef, c.reference, 255), 0);
    ASSERT_EQ(WriteRecord(area_, 1, b.data()), 0);
    typed = c.typed;
    saveLinked = c.saveLinked;
    g_windows.clear();
    g_script = [this](FormSession &s) {
      if (s.area == linked_) {
        Type(s, oName, typed);
        return saveLinked ? s.SaveClick() : s.CancelClick();
      }
      EXPECT_TRUE(s.KeyDown(fkInsert, oRef));
      std::string t;
      GetFieldText(s.area, s.buffer, fRef, t, 255);
      after = TrimmedCopy(t) + (s.saveEnabled ? " save" : " -");
      s.SaveClick();
    };
    ShowTableForm(area_, 0, 0, "1", nullptr, false, "", nullptr, 0, 0);
    const std::string linkedAlias = TableAlias(linked_), entryAlias = TableAlias(area_);
    EXPECT_EQ(g_windows, (std::vector<std::string>{entryAlias, linkedAlias})) << c.typed;
    EXPECT_EQ(after, c.after) << c.typed;
    EXPECT_EQ(linked_->recordCount, c.linkedCount) << c.typed;
    EXPECT_EQ(Field(linked_, linked_->recordCount, 1), c.linkedName) << c.typed;
  }
  EXPECT_EQ(Field(linked_, 1, 1), "Anders");
  EXPECT_EQ(Field(area_, 1, fRef), "1");
}

// Enter, Space and Ctrl+V on a reference open the selection with no start text, another
// character starts it with that character; Enter elsewhere, and on a reference of a
// display-only window, only moves the focus on.
TEST_F(FormLinkTest, TypedKeysOnReferenceFields) {
  OpenLinked({"Erster", "Zweiter"});
  ASSERT_EQ(AddRecord({"A", "1", "", "", "", "0"}), 0);
  static std::vector<std::string> asked;
  static int32_t answer;
  SelectReferenceHook = [](WorkArea *, int field, const std::string &start, bool query, void *) -> int32_t {
    asked.push_back(std::to_string(field) + "[" + start + "]" + (query ? "q" : ""));
    return answer;
  };
  const struct {
    const char *name;
    char ch;
    int object;
    bool displayOnly;
    int32_t answer;
    bool swallowed;
    std::vector<std::string> asked;
    const char *after;  // REF field, save state, focus moved
  } cases[] = {
      {"Enter", '\r', oRef, false, 2, true, {"6[]"}, "2 s f"},
      {"Space", ' ', oRef, false, 2, true, {"6[]"}, "2 s f"},
      {"Ctrl+V", kCtrlV, oRef, false, 2, true, {"6[]"}, "2 s f"},
      {"type-ahead", 'z', oRef, false, 2, true, {"6[z]"}, "2 s f"},
      {"nothing chosen", 'z', oRef, false, 0, true, {"6[z]"}, "0 - -"},
      // Nothing of a display-only window takes the focus.
      {"Enter display-only", '\r', oRef, true, 2, true, {}, "0 - -"},
      {"Enter on a text", '\r', oName, false, 2, true, {}, "0 - f"},
      {"a letter on a text", 'z', oName, false, 2, false, {}, "0 - -"},
  };
  static const char *result;
  for (const auto &c : cases) {
    asked.clear();
    answer = c.answer;
    static bool swallowed;
    static int object;
    static std::string after;
    object = c.object;
    static char ch;
    ch = c.ch;
    g_script = [](FormSession &s) {
      s.focus = object;
      swallowed = s.KeyPress(ch, object);
      std::string t;
      GetFieldText(s.area, s.buffer, fRef, t, 255);
      after = TrimmedCopy(t) + (s.saveEnabled ? " s" : " -") + (s.focus != object ? " f" : " -");
      s.CancelClick();
    };
    ShowTableForm(area_, 0, 0, "1", nullptr, c.displayOnly, "", nullptr, 0, 0);
    EXPECT_EQ(swallowed, c.swallowed) << c.name;
    EXPECT_EQ(asked, c.asked) << c.name;
    EXPECT_EQ(after, c.after) << c.name;
  }
  (void)result;
}

// F3 in query mode: the distinct values (case ignored) containing the text, sorted; a table of
// 20 records shows no list; the chosen value replaces the text, none keeps it.
TEST_F(FormLinkTest, ChoiceListOfF3) {
  static std::vector<std::string> offered;
  static std::string choose;
  ChoiceListHook = [](const std::vector<std::string> &entries, void *) {
    offered = entries;
    return choose;
  };
  // A screen whose size class offers F3 (at least 1024 x 768).
  FormScreenSizeHook = [](int &w, int &h) {
    w = 1600;
    h = 1200;
  };
  FormSize = 3;
  const char *names[] = {"Picea abies", "Abies alba", "ABIES ALBA", "abies alba", "Abies grandis", "Pinus"};
  for (int i = 0; i < 20; ++i) ASSERT_EQ(AddRecord({names[i % 6]}), 0);
  const struct {
    int extra;            // records added before
    const char *text;
    int sizeClass;        // -1: as built
    const char *chosen;
    bool swallowed;
    const char *shown;
    std::vector<std::string> offered;
  } cases[] = {
      {0, "abies", -1, "Abies alba", true, "abies", {}},
      {1, "abies", -1, "Abies grandis", true, "Abies grandis",
       {"Abies alba", "Abies grandis", "Picea abies"}},
      {0, "abies", -1, "", true, "abies", {"Abies alba", "Abies grandis", "Picea abies"}},
      {0, "M\xFC", -1, "", false, "M\xFC", {}},
      {0, "abies", 1, "Abies alba", false, "abies", {}},
  };
  static int sizeClass;
  static const char *text;
  static bool swallowed;
  static std::string shown;
  for (const auto &c : cases) {
    for (int i = 0; i < c.extra; ++i) ASSERT_EQ(AddRecord({"M\x81ller"}), 0);
    offered.clear();
    choose = c.chosen;
    sizeClass = c.sizeClass;
    text = c.text;
    g_script = [](FormSession &s) {
      if (sizeClass >= 0) s.layout.geo.sizeClass = sizeClass;
      s.view[oName].text = text;
      swallowed = s.KeyDown(fkF3, oName);
      shown = s.view[oName].text;
    };
    std::vector<uint8_t> buf(static_cast<size_t>(area_->recordLength), ' ');
    int32_t result = 0;
    EditRecordWithForm(area_, buf.data(), nullptr, "", result, 0, false, false, true, false, false, 0, 0, 0, nullptr);
    ClearErrorStack();
    EXPECT_EQ(swallowed, c.swallowed) << c.text << " " << c.extra;
    EXPECT_EQ(shown, c.shown) << c.text << " " << c.extra;
    EXPECT_EQ(offered, c.offered) << c.text << " " << c.extra;
  }
  // Umlauts fold through the code page: "MÜLL" finds "Müller".
  std::vector<std::string> entries;
  ASSERT_TRUE(ChoiceListEntries(area_, fName, "m\xDCll", entries));
  EXPECT_EQ(entries, std::vector<std::string>{"M\xFCller"});
}

// EDIT and DISPLAY with a number, ALL or nothing, and APPEND, typed as commands.
TEST_F(FormLinkTest, CommandsOpenTheForm) {
  for (const char *n : {"A", "B", "C"}) ASSERT_EQ(AddRecord({n, "1"}), 0);
  WorkArea *area = area_;
  bool quit = false;
  FormEntryHooks = FormEntryServices{};
  EXPECT_EQ(ExecuteCommandLine(area, quit, "EDIT 2", nullptr, nullptr), 33015801);
  ClearErrorStack();
  InstallFormCommandHooks();
  static std::vector<std::string> seen;
  g_script = [](FormSession &s) {
    seen.push_back(std::to_string(s.record) + (s.mode.displayOnly ? "d" : "") + (s.mode.append ? "a" : ""));
    Type(s, oName, "Typed");
    s.SaveClick();
  };
  const struct {
    const char *line;
    const char *seen;
    int32_t count;
    const char *name2;  // record 2 afterwards
  } cases[] = {
      {"DISPLAY 2", "2d", 3, "B"},
      {"DISPLAY ALL", "1d", 3, "B"},
      {"EDIT ALL", "1", 3, "B"},
      {"EDIT 2", "2", 3, "Typed"},
      {"APPEND", "4a", 4, "Typed"},
  };
  for (const auto &c : cases) {
    seen.clear();
    EXPECT_EQ(ExecuteCommandLine(area, quit, c.line, nullptr, nullptr), 0) << c.line;
    EXPECT_EQ(seen, std::vector<std::string>{c.seen}) << c.line;
    EXPECT_EQ(area_->recordCount, c.count) << c.line;
    EXPECT_EQ(Field(area_, 2, fName), c.name2) << c.line;
  }
  EXPECT_EQ(Field(area_, 4, fName), "Typed");
  EXPECT_EQ(Field(area_, 1, fName), "Typed");  // EDIT ALL saved the first record
}

// The demonstration table SPECIES comes with a two-page form that EDIT opens.
TEST_F(FormLinkTest, DemoSpeciesFormOpensWithEdit) {
  for (const char *f : {"SPECIES.DBF", "SPECIES.DBT", "SPECIES.FRM"})
    tabletest::fs::copy_file(tabletest::fs::path(VX_SOURCE_DIR) / "data" / "demo" / f, dir_ / f);
  WorkArea *species = nullptr;
  ASSERT_EQ(OpenTable("SPECIES", species, false, false, nullptr, 0, 2), 0);
  InstallFormCommandHooks();
  static std::vector<std::string> pages;
  static std::string genus, caption;
  g_script = [](FormSession &s) {
    pages = s.layout.tabCaptions;
    genus = s.view[2].text;
    caption = s.windowCaption;
    s.CancelClick();
  };
  bool quit = false;
  EXPECT_EQ(ExecuteCommandLine(species, quit, "EDIT 3", nullptr, nullptr), 0);
  EXPECT_EQ(pages.size(), 2u);
  EXPECT_FALSE(genus.empty());
  EXPECT_EQ(genus, TranslatedCopy(Field(species, 3, 2), kOemToAnsi));
  EXPECT_EQ(caption, TranslatedCopy(TableAlias(species), kOemToAnsi) + " : 3/48");
  EXPECT_TRUE(g_shown.empty() || g_shown == std::set<int32_t>{31070105}) << *g_shown.begin();
}
