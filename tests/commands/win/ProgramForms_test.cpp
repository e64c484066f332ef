// EDT, DSP, EDTM and EDM with the real windows: the data-entry form and the memo editor
// answered as a user would, the tables read back by python3-dbfread.
// The engine's headers name members "slots", which Qt defines as a macro: they come first.
#include "commands/HDPrg_testutil.h"
#include "engine/HDMemo.h"
#include "forms/HDForm6_testutil.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <memory>

#include "engine/win/HDMemo.h"
#include "forms/win/HDForm6.h"
#include "platform/qt/VxText.h"
#include "support/win/HWTEdit2.h"
#include "support/win/HWhooks.h"
#include "support/win/win_test_util.h"

namespace {

namespace fs = std::filesystem;
using wintest::ModalAnswer;

// The NAME of every record as python3-dbfread reads the table; "" when it is missing.
std::string DbfNames(const std::string &table) {
  std::string out;
  if (!tabletest::RunDbfread("t = dbfread.DBF(sys.argv[1], encoding='cp437')\n"
                             "sys.stdout.buffer.write('|'.join(r['NAME'] for r in t).encode('utf-8'))\n",
                             table, out))
    return "";
  return out;
}

class ProgramFormWindows : public formwin::FormWindowTest {
 protected:
  void SetUp() override {
    FormWindowTest::SetUp();
    Language = 1;
    DateType = 1;
    FormSize = 3;
    keepFrame_ = OpenWithinFrame;
    InstallWindowHooks();
    ErrorDialogHook = formwin::RecordShownErrors;
    InstallFormWindowHooks();
    InstallFormCommandHooks();
    ASSERT_EQ(DefineLastErrorSymbol(), 0);
    ASSERT_EQ(AddRecord({"Anna", "1.00"}), 0);
    ASSERT_EQ(AddRecord({"Bert", "2.00"}), 0);
    ASSERT_EQ(AddRecord({"Cleo", "3.00"}), 0);
    owner_ = std::make_unique<QWidget>();
    owner_->setGeometry(120, 80, 400, 300);
  }
  void TearDown() override {
    owner_.reset();
    OpenWithinFrame = keepFrame_;
    RemoveWindowHooks();
    FormWindowTest::TearDown();
  }
  // Runs the program with the table current: 0 ended well, 1 error, 2 user break.
  uint8_t Prg(const std::string &text) {
    std::ofstream(Path("T.PRF"), std::ios::binary) << text;
    HProgram prog;
    prog.ownerComponent = owner_.get();
    std::string err;
    uint8_t *buffer = nullptr;
    NExType *filter = nullptr;
    WorkArea *a = area_;
    const uint8_t r = InterpretProgram(prog, Path("T.PRF"), a, buffer, filter, "", nullptr, err, false, true, false,
                                       false, false);
    EXPECT_NE(r, 1) << err;
    return r;
  }
  // Answers the form that the program opens next.
  static std::unique_ptr<ModalAnswer> Answer(std::function<void(TDBEdit *)> act) {
    return std::make_unique<ModalAnswer>("TDBEdit", [act](QWidget *w) { act(static_cast<TDBEdit *>(w)); });
  }
  std::unique_ptr<QWidget> owner_;
  int32_t keepFrame_ = 0;
};

TEST_F(ProgramFormWindows, EditSavedAtTheOwnerWindow) {
  OpenWithinFrame = 1;
  auto answer = Answer([](TDBEdit *w) {
    EXPECT_EQ(w->x(), 120);
    EXPECT_EQ(GetText(w->ObjectControl(2)), "Bert");
    SetText(w->ObjectControl(2), "J\xE4ger");
    w->BtSp->click();
  });
  EXPECT_EQ(Prg("GO 2\nEDT\n"), 0);
  EXPECT_TRUE(answer->Done());
  // The form wrote the record itself: no FLSH in the program.
  const std::string names = DbfNames(Path("ENTRY.DBF"));
  if (names.empty()) GTEST_SKIP() << "python3-dbfread missing (scripts/setup.sh test)";
  EXPECT_EQ(names, "Anna|J\xC3\xA4ger|Cleo");
}

TEST_F(ProgramFormWindows, EditCancelledIsAUserBreak) {
  OpenWithinFrame = 0;
  auto answer = Answer([](TDBEdit *w) {
    EXPECT_EQ(w->x(), 0);
    w->BtAb->click();
  });
  EXPECT_EQ(Prg("GO 3\nEDT\nCLR\nFLSH\n"), 2);
  EXPECT_TRUE(answer->Done());
  // Captured by the program's error handling: LASTERROR 99 and the run goes on.
  answer = Answer([](TDBEdit *w) { w->BtAb->click(); });
  EXPECT_EQ(Prg("#ERROR 2\nGO 3\nEDT\n"), 0);
  const int32_t slot = FindSymbolSlot("LASTERROR", nullptr);
  ASSERT_NE(slot, 0);
  EXPECT_EQ(SymbolSlot(slot)->value.integerValue, 99);
  const std::string names = DbfNames(Path("ENTRY.DBF"));
  if (names.empty()) GTEST_SKIP() << "python3-dbfread missing (scripts/setup.sh test)";
  EXPECT_EQ(names, "Anna|Bert|Cleo");
}

TEST_F(ProgramFormWindows, DisplayShowsTheRecordReadOnly) {
  auto answer = Answer([](TDBEdit *w) {
    EXPECT_EQ(GetText(w->ObjectControl(2)), "Cleo");
    auto *name = qobject_cast<QPlainTextEdit *>(w->ObjectControl(2));
    ASSERT_NE(name, nullptr);
    EXPECT_TRUE(name->isReadOnly() || !name->isEnabled());
    wintest::SaveShot(w, "program-dsp");
    w->BtAb->click();
  });
  EXPECT_EQ(Prg("GO 3\nDSP\n"), 0);
  EXPECT_TRUE(answer->Done());
  EXPECT_FALSE(ErrorPending());
}

// EDTM from the current record; what the user saves there survives the program's FLSH.
TEST_F(ProgramFormWindows, EditTableFromTheCurrentRecord) {
  auto answer = Answer([](TDBEdit *w) {
    EXPECT_EQ(GetText(w->ObjectControl(2)), "Bert");
    SetText(w->ObjectControl(2), "Berta");
    w->BtSp->click();
  });
  EXPECT_EQ(Prg("GO 2\nEDTM\nFLSH\n"), 0);
  EXPECT_TRUE(answer->Done());
  const std::string names = DbfNames(Path("ENTRY.DBF"));
  if (names.empty()) GTEST_SKIP() << "python3-dbfread missing (scripts/setup.sh test)";
  EXPECT_EQ(names, "Anna|Berta|Cleo");
}

// EDM: the memo editor of the window library on a memo of the demonstration table.
class ProgramMemoWindow : public prgtest::ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    InstallWindowHooks();
    ErrorDialogHook = comtest::RecordErrorDialog;
    InstallTextEditorHooks();
  }
  void TearDown() override {
    RemoveTextEditorHooks();
    RemoveWindowHooks();
    ProgramTest::TearDown();
  }
};

TEST_F(ProgramMemoWindow, EditMemoOpensTheMemoEditor) {
  for (const char *f : {"SPECIES.DBF", "SPECIES.DBT"})
    fs::copy_file(fs::path(VX_SOURCE_DIR) / "data" / "demo" / f, dir_ / f);
  ASSERT_EQ(Run("USE SPECIES"), 0);
  const int32_t keepSize = MemoFontSize;
  MemoFontSize = 14;
  auto answer = std::make_unique<ModalAnswer>("TEditText", [this](QWidget *w) {
    auto *e = static_cast<TEditText *>(w);
    EXPECT_EQ(e->Caption(), MsgText(355) + "\"" + TranslatedCopy(FieldAlias(area, 7), kOemToAnsi) + "\"");
    EXPECT_FALSE(e->MemPrg->isReadOnly());
    EXPECT_EQ(e->MemPrg->font().pointSize(), 14);
    e->MemPrg->moveCursor(QTextCursor::End);
    QTest::keyClick(e->MemPrg, Qt::Key_Return);
    QTest::keyClicks(e->MemPrg, "Checked by EDM");
    e->Button1->click();
  });
  // EDM changes the buffer; FLSH writes the record with the memo's new place.
  EXPECT_EQ(RunText("GO 1\nEDM NOTES\nFLSH\n"), 0);
  EXPECT_TRUE(answer->Done());
  MemoFontSize = keepSize;
  ASSERT_EQ(Run("USE"), 0);
  std::string out;
  if (!tabletest::RunDbfread("r = next(iter(dbfread.DBF(sys.argv[1], encoding='cp437')))\n"
                             "sys.stdout.write(r['NOTES'].split('\\r\\n')[-1])\n",
                             Path("SPECIES.DBF"), out))
    GTEST_SKIP() << "python3-dbfread missing (scripts/setup.sh test)";
  EXPECT_EQ(out, "Checked by EDM");
}

}  // namespace
