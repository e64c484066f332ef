// EDT, DSP and EDTM: the current record and table handed to a scripted form runtime (what
// it is given, where it opens, what its answers become) and the headless answers.
#include "engine/HDIO.h"
#include "support/HWpos.h"
#include "support/hserr2.h"
#include "tests/commands/HDPrg_testutil.h"

namespace {

// What the scripted form does when it is shown.
enum class FormAnswer { Save, Cancel, Fail };

struct FormCall {
  int calls = 0;
  WorkArea *area = nullptr;
  uint8_t *buffer = nullptr;
  void *owner = nullptr;
  int32_t record = -1;
  std::string recordText;
  bool hadCondition = false;
  bool connections = false, displayOnly = false, query = true, writeBack = false, append = true;
  int top = -1, left = -1;
};

FormCall seen;
FormAnswer answer = FormAnswer::Save;
int32_t failId = 0;

int32_t ScriptedEdit(WorkArea *area, uint8_t *buffer, void *owner, const std::string &, int32_t &result,
                     int32_t record, bool connections, bool displayOnly, bool query, bool writeBack, bool append,
                     int top, int left) {
  ++seen.calls;
  seen.area = area;
  seen.buffer = buffer;
  seen.owner = owner;
  seen.record = record;
  seen.connections = connections;
  seen.displayOnly = displayOnly;
  seen.query = query;
  seen.writeBack = writeBack;
  seen.append = append;
  seen.top = top;
  seen.left = left;
  // The form may look at other records meanwhile.
  area->currentRecord = 1;
  switch (answer) {
    case FormAnswer::Save:
      EXPECT_EQ(PutFieldText(area, buffer, 1, "Zora", 255), 0);
      result = 1;
      return 0;
    case FormAnswer::Cancel:
      result = 0;
      PushErr(31080405);
      return 0;
    case FormAnswer::Fail:
      result = 0;
      return PushErr(failId);
  }
  return 0;
}

int32_t ScriptedTable(WorkArea *area, int32_t scopeRecord, int scopeMode, const std::string &recordText,
                      NExType *condition, bool displayOnly, const std::string &, void *owner, int top, int left) {
  ++seen.calls;
  seen.area = area;
  seen.owner = owner;
  seen.record = scopeRecord * 100 + scopeMode;
  seen.recordText = recordText;
  seen.hadCondition = condition != nullptr;
  seen.displayOnly = displayOnly;
  seen.top = top;
  seen.left = left;
  // The user changes the record shown first, saves and moves on.
  std::vector<uint8_t> rec(static_cast<size_t>(area->recordLength));
  const int32_t first = recordText.empty() ? 1 : std::stoi(recordText);
  EXPECT_EQ(ReadRecord(area, first, rec.data()), 0);
  EXPECT_EQ(PutFieldText(area, rec.data(), 1, "Zora", 255), 0);
  EXPECT_EQ(WriteRecord(area, first, rec.data()), 0);
  EXPECT_EQ(ReadRecord(area, 5, rec.data()), 0);
  return 0;
}

bool ScriptedOrigin(WindowHandle, int32_t &left, int32_t &top) {
  left = 300;
  top = 40;
  return true;
}

class ProgramFormTest : public prgtest::ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    keepEntry_ = FormEntryHooks;
    keepFrame_ = OpenWithinFrame;
    FormEntryHooks = FormEntryServices{};
    seen = FormCall();
    answer = FormAnswer::Save;
    MakePeople();
    ASSERT_EQ(Run("USE PEOPLE"), 0);
  }
  void TearDown() override {
    FormEntryHooks = keepEntry_;
    OpenWithinFrame = keepFrame_;
    WindowOriginHook_Set(nullptr);
    ProgramTest::TearDown();
  }
  // The error the program's statements ended with (captured; 0 when none).
  int32_t Prg(const std::string &text, void *owner = nullptr) {
    WriteFile("T.PRF", "#ERROR 2\n" + text);
    EXPECT_EQ(StoreSymbolInt("LASTERROR", 0), 0);
    HProgram prog;
    prog.ownerComponent = owner;
    std::string err;
    uint8_t *buffer = nullptr;
    NExType *filter = nullptr;
    EXPECT_EQ(InterpretProgram(prog, "T.PRF", area, buffer, filter, "", &memo, err, false, true, false, false, false),
              0)
        << err;
    return std::stoi(Sym("LASTERROR"));
  }
  std::string Name(int32_t record) {
    std::vector<uint8_t> rec(static_cast<size_t>(area->recordLength));
    std::string t;
    EXPECT_EQ(ReadRecord(area, record, rec.data()), 0);
    EXPECT_EQ(GetFieldText(area, rec.data(), 1, t, 255), 0);
    return TrimmedCopy(t);
  }
  void InstallScripted() {
    FormEntryHooks.editRecord = ScriptedEdit;
    FormEntryHooks.showTable = ScriptedTable;
  }
  FormEntryServices keepEntry_;
  int32_t keepFrame_ = 0;
};

TEST_F(ProgramFormTest, WithoutATableOrAFormRuntime) {
  struct {
    const char *program;
    bool table;
    int32_t error;
  } cases[] = {
      // No current table: nothing is shown.
      {"EDT", false, 8801},
      {"DSP", false, 16201},
      {"EDTM", false, 9101},
      // No form runtime: as a user who cancels.
      {"GO 2\nEDT", true, 99},
      {"GO 2\nDSP", true, 0},
      {"GO 2\nEDTM", true, 0},
  };
  for (const auto &c : cases) {
    if (!c.table) ASSERT_EQ(Run("USE"), 0);
    EXPECT_EQ(Prg(c.program), c.error) << c.program;
    if (!c.table) ASSERT_EQ(Run("USE PEOPLE"), 0);
  }
  InstallScripted();
  ASSERT_EQ(Run("USE"), 0);
  EXPECT_EQ(Prg("EDT"), 8801);
  EXPECT_EQ(seen.calls, 0);
}

TEST_F(ProgramFormTest, EditRecordAnswers) {
  InstallScripted();
  struct {
    FormAnswer answer;
    int32_t failId;
    int32_t error;
  } cases[] = {
      {FormAnswer::Cancel, 0, 99},        {FormAnswer::Fail, 31080100, 8802},
      {FormAnswer::Fail, 31080304, 99},  // a cancel id
      {FormAnswer::Fail, 31080201, 8802}, {FormAnswer::Save, 0, 0},
  };
  for (const auto &c : cases) {
    answer = c.answer;
    failId = c.failId;
    seen = FormCall();
    EXPECT_EQ(Prg("GO 4\nEDT\nFLSH"), c.error) << c.failId;
    EXPECT_EQ(seen.calls, 1);
    EXPECT_EQ(seen.area, area);
    EXPECT_EQ(seen.record, 4);
    EXPECT_TRUE(seen.connections);
    EXPECT_FALSE(seen.displayOnly);
    EXPECT_FALSE(seen.query);
    EXPECT_TRUE(seen.writeBack);
    EXPECT_FALSE(seen.append);
    // The edited buffer is the program's and record 4 stays current whatever the form
    // read: FLSH after a save writes it there.
    EXPECT_EQ(Name(4), c.error == 0 ? "Zora" : "Dora");
    EXPECT_EQ(Name(1), "Anna");
  }
}

// An EDT left without saving ends in 99 and its handler runs: the window's "not saved" notice is
// told by that 99 and gone, so a box the handler's next statement shows is that statement's own
// (also a cancel the form answered by its id, and whether notices are shown or not).
TEST_F(ProgramFormTest, ACancelledEditLeavesNoNoticeForTheHandlersBox) {
  InstallScripted();
  FormEntryHooks.showTable = [](WorkArea *, int32_t, int, const std::string &, NExType *, bool, const std::string &,
                                void *, int, int) -> int32_t { return PushErr(31010100, 0, "PEOPLE.FRM"); };
  static std::vector<int32_t> shown;
  const ErrorDialogFn keptHook = ErrorDialogHook;
  ErrorDialogHook = [](void *, const std::string &, const std::string &, bool) { shown.push_back(ErrorCauseId()); };
  const uint8_t keptWarnings = ShowWarningErrors;
  const struct {
    FormAnswer answer;
    int32_t failId;
  } cases[] = {{FormAnswer::Cancel, 0}, {FormAnswer::Fail, 31080304}};
  for (const auto &c : cases) {
    for (const uint8_t warnings : {0, 1}) {
      SCOPED_TRACE(std::to_string(c.failId) + " " + std::to_string(warnings));
      answer = c.answer;
      failId = c.failId;
      ShowWarningErrors = warnings;
      shown.clear();
      ClearErrorStack();
      WriteFile("T.PRF", "EDT\nEXIT\n:ONERROR\nEDTM\n");
      HProgram prog;
      std::string err;
      uint8_t *buffer = nullptr;
      NExType *filter = nullptr;
      EXPECT_EQ(InterpretProgram(prog, "T.PRF", area, buffer, filter, "", &memo, err, false, true, false, false, false),
                2);
      EXPECT_EQ(shown, std::vector<int32_t>{31010100});
    }
  }
  ShowWarningErrors = keptWarnings;
  ErrorDialogHook = keptHook;
}

TEST_F(ProgramFormTest, ShowRecordIsDisplayOnlyAndDropsErrors) {
  InstallScripted();
  for (FormAnswer a : {FormAnswer::Save, FormAnswer::Cancel, FormAnswer::Fail}) {
    answer = a;
    failId = 31080100;
    seen = FormCall();
    EXPECT_EQ(Prg("GO 2\nDSP"), 0);
    EXPECT_EQ(seen.calls, 1);
    EXPECT_TRUE(seen.displayOnly);
    EXPECT_FALSE(seen.connections);
    EXPECT_EQ(seen.record, 2);
    EXPECT_FALSE(ErrorPending());
  }
}

// EDTM: the table from the current record, with the run's filter; the record the user saved
// there survives a later FLSH of the program's buffer.
TEST_F(ProgramFormTest, EditTableFromTheCurrentRecord) {
  InstallScripted();
  EXPECT_EQ(Prg("GO 2\nEDTM\nFLSH"), 0);
  EXPECT_EQ(seen.calls, 1);
  EXPECT_EQ(seen.area, area);
  EXPECT_EQ(seen.record, 0);  // all records
  EXPECT_EQ(seen.recordText, "2");
  EXPECT_FALSE(seen.hadCondition);
  EXPECT_FALSE(seen.displayOnly);
  EXPECT_EQ(Name(2), "Zora");
  EXPECT_EQ(Name(5), "Emil");

  seen = FormCall();
  EXPECT_EQ(Prg("SFLT AGE>30\nGO 4\nEDTM"), 0);
  EXPECT_TRUE(seen.hadCondition);
  EXPECT_EQ(seen.recordText, "4");
}

// With setting 90 the forms open at the program's owner window, else at 0, 0.
TEST_F(ProgramFormTest, FormsOpenAtTheOwnerWithinFrame) {
  InstallScripted();
  int owner = 0;
  struct {
    int32_t withinFrame;
    bool owner, windows;  // windows: the window library tells where the owner is
    int left, top;
  } cases[] = {{1, true, true, 300, 40}, {0, true, true, 0, 0}, {1, false, true, 0, 0},
               {2, true, true, 300, 40}, {1, true, false, 0, 0}};
  for (const auto &c : cases) {
    OpenWithinFrame = c.withinFrame;
    WindowOriginHook_Set(c.windows ? ScriptedOrigin : nullptr);
    for (const char *program : {"GO 3\nEDT", "GO 3\nDSP", "GO 3\nEDTM"}) {
      seen = FormCall();
      Prg(program, c.owner ? &owner : nullptr);
      EXPECT_EQ(seen.owner, c.owner ? &owner : nullptr) << program;
      EXPECT_EQ(seen.left, c.left) << program << " " << c.withinFrame;
      EXPECT_EQ(seen.top, c.top) << program << " " << c.withinFrame;
    }
  }
}

}  // namespace
