// DO ?, DO *.HPR, CD ? and ED with a mask with the file selection dialog and the folder
// picker connected, as at Vendrix's start.
// The engine's headers name members "slots", which Qt defines as a macro: they come first.
#include "commands/HDCom_testutil.h"
#include "engine/HDMemo.h"

#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeView>

#include "commands/HDSettings.h"
#include "engine/win/HDMemo.h"
#include "platform/qt/VxText.h"
#include "support/win/HWFileHooks.h"
#include "support/win/HWFileSelect3.h"
#include "support/win/HWPSel.h"
#include "support/win/HWTEdit2.h"
#include "support/win/HWhooks.h"
#include "support/win/win_test_util.h"

namespace {

namespace fs = std::filesystem;
using comtest::CommandTest;
using wintest::ModalAnswer;

// Each test sets up its ModalAnswer before it calls Run, because the dialog is modal: Run returns
// only once the dialog has closed, so an answer set up afterwards would come too late.
class FileSelectHooks : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    savedUser_ = UserDataDir;
    savedWidth_ = XSelWidth;
    savedHeight_ = XSelHeight;
    UserDataDir.clear();  // no pick file written
    InstallWindowHooks();
    InstallTextEditorHooks();
    InstallFileSelectHooks();
  }
  // The hooks go in the reverse order of their installation. The three settings are globals that
  // outlive the fixture, so they get their former values back for the tests that follow.
  void TearDown() override {
    RemoveFileSelectHooks();
    RemoveTextEditorHooks();
    RemoveWindowHooks();
    UserDataDir = savedUser_;
    XSelWidth = savedWidth_;
    XSelHeight = savedHeight_;
    CommandTest::TearDown();
  }
  // Row order is kept, so a comparison with a vector checks the sorting as well as the texts.
  static std::vector<std::string> Items(QListWidget *l) {
    std::vector<std::string> out;
    for (int i = 0; i < l->count(); ++i) out.push_back(ToWin1252(l->item(i)->text()));
    return out;
  }
  std::string savedUser_;
  int32_t savedWidth_ = 0, savedHeight_ = 0;
};

TEST_F(FileSelectHooks, DoQuestionMarkListsCommandFilesByCaption) {
  // The caption stands twice in the file but is expected once in the list, in place of the file
  // name. OTHER.TXT has to stay out for both masks.
  WriteFile("SUMS.HPR", ";C: Two sums for the test\r\n;C: Two sums for the test\r\n? 1+2\r\n? 20+3\r\n");
  WriteFile("OTHER.TXT", "? 5\r\n");
  for (const char *line : {"DO ?", "DO *.HPR"}) {
    SCOPED_TRACE(line);
    // Without this the second line could pass on the output left by the first.
    memo.lines.clear();
    std::vector<std::string> listed;
    ModalAnswer answer("TFileSelect", [&](QWidget *w) {
      auto *d = static_cast<TFileSelect *>(w);
      listed = Items(d->ListBox1);
      // No row is set here, so the test relies on the dialog having its only entry selected
      // already.
      d->Button1->click();
    });
    ASSERT_EQ(Run(line), 0);
    EXPECT_TRUE(answer.Done());
    EXPECT_EQ(listed, (std::vector<std::string>{"Two sums for the test"}));
    // 20+3 is the last line of SUMS.HPR, so finding it shows that the file ran to its end.
    EXPECT_TRUE(std::any_of(memo.lines.begin(), memo.lines.end(),
                            [](const std::string &l) { return l.find("20+3 =") != std::string::npos; }));
  }
  EXPECT_EQ(fs::current_path(), dir_);
}

TEST_F(FileSelectHooks, DoWithAMaskCancelledRunsNothing) {
  WriteFile("SUMS.HPR", "? 1+2\r\n");
  ModalAnswer answer("TFileSelect", [](QWidget *w) { static_cast<TFileSelect *>(w)->Button2->click(); });
  // Cancelling counts as success, hence 0; the empty memo shows that "? 1+2" never ran.
  EXPECT_EQ(Run("DO S*"), 0);
  EXPECT_TRUE(answer.Done());
  EXPECT_TRUE(memo.lines.empty());
}

TEST_F(FileSelectHooks, CdQuestionMarkOpensTheFolderPicker) {
  fs::create_directories(dir_ / "PICKED");
  ModalAnswer answer("TSelectPath", [&](QWidget *w) {
    auto *p = static_cast<TSelectPath *>(w);
    EXPECT_EQ(p->Directory(), dir_.string());
    p->SetDirectory((dir_ / "PICKED").string());
    p->Button1->click();
  });
  ASSERT_EQ(Run("CD ?"), 0);
  EXPECT_TRUE(answer.Done());
  EXPECT_EQ(fs::current_path(), dir_ / "PICKED");
  // The current folder is now PICKED, and a cancelled picker must leave it so.
  ModalAnswer cancel("TSelectPath", [](QWidget *w) { static_cast<TSelectPath *>(w)->Button2->click(); });
  ASSERT_EQ(Run("CD ?"), 0);
  EXPECT_TRUE(cancel.Done());
  EXPECT_EQ(fs::current_path(), dir_ / "PICKED");
}

TEST_F(FileSelectHooks, EdWithAMaskChoosesTheFileFirst) {
  WriteFile("A.TXT", "first\r\n");
  WriteFile("B.TXT", "second file\r\n");
  ModalAnswer choose("TFileSelect", [](QWidget *w) {
    auto *d = static_cast<TFileSelect *>(w);
    EXPECT_EQ(Items(d->ListBox1), (std::vector<std::string>{"A.TXT", "B.TXT"}));
    // Rows count from 0, so this is B.TXT, not the first entry.
    d->ListBox1->setCurrentRow(1);
    d->Button1->click();
  });
  std::string edited;
  ModalAnswer edit("TEditText", [&](QWidget *w) {
    auto *e = static_cast<TEditText *>(w);
    edited = ToWin1252(e->MemPrg->toPlainText());
    e->Button2->click();
  });
  EXPECT_EQ(Run("ED *.TXT"), 0);
  EXPECT_TRUE(choose.Done());
  EXPECT_TRUE(edit.Done());
  // "second file" has 11 characters; the line end after it is left out of the comparison.
  EXPECT_EQ(edited.substr(0, 11), "second file");
}

TEST_F(FileSelectHooks, RemovedHooksAnswerAsCancelled) {
  // TearDown removes the hooks again, so removal has to bear being called twice. The hooks stay
  // callable afterwards.
  RemoveFileSelectHooks();
  EXPECT_EQ(SelectFileHook("*.HPR", nullptr), "");
  EXPECT_EQ(SelectFolderHook(".", nullptr), "");
  std::string chosen;
  EXPECT_FALSE(MemoFileSelectHook("*.TXT", chosen, nullptr));
}

}  // namespace
