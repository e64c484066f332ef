/*
 * Drives the modal question shown when a file already exists and checks the answer code, the texts
 * and the remembered choice. The asking calls block until the dialog closes, so a test arms a
 * ModalWatch first; its callback works on the open dialog while the call waits. Results come back
 * through the caller's variables and captured locals, and are compared after the call returns. The
 * last test reaches the same dialog through a text channel and checks what the answer does to real
 * files.
 */
#include "support/win/HWFEDLG.h"
#include "common/vx_tmp.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <utility>
#include <vector>

#include "platform/qt/VxText.h"
#include "HWTxEcho2_test_util.h"
#include "win_test_util.h"

namespace fs = std::filesystem;

namespace {
using txtwin::FindForm;
using txtwin::Later;
using txtwin::ModalWatch;

using FileDialog = txtwin::ChannelWindows;

// The cast is unchecked; it holds because the widgets come from a ModalWatch set for the name
// TFileDialog.
TFileDialog *Dlg(QWidget *w) { return static_cast<TFileDialog *>(w); }

TEST_F(FileDialog, ThreeAnswers) {
  const struct {
    const char *button;
    uint8_t answer;
  } cases[] = {{"UABut", kFileAnswerAppend}, {"UebBut", kFileAnswerOverwrite}, {"AbbrBut", kFileAnswerCancel}};
  for (const auto &c : cases) {
    // A start value the call has to replace, so an untouched variable does not pass for an answer.
    uint8_t answer = 99;
    std::string question;
    ModalWatch w("TFileDialog", [&](QWidget *d) {
      question = GetText(Dlg(d)->Label1);
      if (c.answer == kFileAnswerAppend) wintest::SaveShot(d, "TFileDialog");
      EXPECT_EQ(Dlg(d)->Caption(), MsgText(182));
      EXPECT_EQ(GetText(Dlg(d)->AbbrBut), MsgText(179));
      EXPECT_EQ(GetText(Dlg(d)->cbx), MsgText(286));
      EXPECT_FALSE(Dlg(d)->cbx->isEnabled());  // nothing to remember into
      EXPECT_FALSE(d->windowFlags() & Qt::WindowCloseButtonHint);
      // Looked up by object name, so the strings in the table must follow any renaming of the
      // buttons.
      wintest::DriveWindow::Click(d->findChild<QPushButton *>(c.button));
    });
    AskExistingFile(nullptr, "LIST.TXT", 2, answer, 0, nullptr);
    EXPECT_TRUE(w.Seen());
    EXPECT_EQ(answer, c.answer) << c.button;
    // With 0 as the fifth argument the question starts with message 176; the channel test below
    // gets message 237 in that place.
    EXPECT_EQ(question, MsgText(176) + " LIST.TXT " + MsgText(177));
    EXPECT_EQ(FindForm<TFileDialog>("TFileDialog"), nullptr);
  }
}

TEST_F(FileDialog, EscCancels) {
  uint8_t answer = 0;
  ModalWatch w("TFileDialog", [](QWidget *d) { wintest::DriveWindow(d).Key(Qt::Key_Escape); });
  AskExistingFile(nullptr, "LIST.TXT", 2, answer, 237, nullptr);
  EXPECT_TRUE(w.Seen());
  EXPECT_EQ(answer, kFileAnswerCancel);
}

// Enter cancels wherever the keyboard was moved in the dialog: it never appends or
// overwrites; Space on a focused answer still gives that answer.
TEST_F(FileDialog, EnterCancelsWhereverTheKeyboardIs) {
  // The focus starts on AbbrBut and each Backtab goes one button back, to UebBut and then UABut.
  // So two Backtabs and Return end on UABut and still cancel, while Space on UebBut overwrites.
  const struct {
    std::vector<std::pair<int, Qt::KeyboardModifiers>> keys;
    const char *focus;
    uint8_t answer;
  } cases[] = {
      {{{Qt::Key_Return, {}}}, "AbbrBut", kFileAnswerCancel},
      {{{Qt::Key_Backtab, Qt::ShiftModifier}, {Qt::Key_Return, {}}}, "UebBut", kFileAnswerCancel},
      {{{Qt::Key_Backtab, Qt::ShiftModifier}, {Qt::Key_Enter, Qt::KeypadModifier}}, "UebBut", kFileAnswerCancel},
      {{{Qt::Key_Backtab, Qt::ShiftModifier}, {Qt::Key_Backtab, Qt::ShiftModifier}, {Qt::Key_Return, {}}},
       "UABut",
       kFileAnswerCancel},
      {{{Qt::Key_Backtab, Qt::ShiftModifier}, {Qt::Key_Space, {}}}, "UebBut", kFileAnswerOverwrite},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.focus) + ", " + std::to_string(c.keys.size()) + " keys");
    uint8_t answer = 99;
    std::string focus;
    ModalWatch w("TFileDialog", [&](QWidget *d) {
      wintest::DriveWindow drive(d);
      // The last key is held back because it closes the dialog; the focus has to be read before
      // that. A row needs at least one key, since back() is taken below.
      for (size_t i = 0; i + 1 < c.keys.size(); ++i) drive.Key(c.keys[i].first, c.keys[i].second);
      if (QApplication::focusWidget()) focus = QApplication::focusWidget()->objectName().toStdString();
      drive.Key(c.keys.back().first, c.keys.back().second);
    });
    AskExistingFile(nullptr, "LIST.TXT", 2, answer, 0, nullptr);
    EXPECT_TRUE(w.Seen());
    EXPECT_EQ(focus, c.focus);
    EXPECT_EQ(answer, c.answer);
    EXPECT_EQ(FindForm<TFileDialog>("TFileDialog"), nullptr);
  }
}

TEST_F(FileDialog, ButtonFlags) {
  // Bit 0 changes the append text from 180 to 181, bit 1 enables appending, and bit 2 changes the
  // overwrite text from 178 to 1362. So 7 = 4 + 2 + 1 gives all three, and 4 alone leaves append
  // disabled.
  const struct {
    int32_t flags;
    bool appendEnabled;
    int32_t appendMsg, overwriteMsg;
  } cases[] = {{0, false, 180, 178}, {1, false, 181, 178}, {2, true, 180, 178},
               {3, true, 181, 178},  {4, false, 180, 1362}, {7, true, 181, 1362}};
  for (const auto &c : cases) {
    uint8_t answer = 0;
    ModalWatch w("TFileDialog", [&](QWidget *d) {
      EXPECT_EQ(Dlg(d)->UABut->isEnabled(), c.appendEnabled) << c.flags;
      EXPECT_EQ(GetText(Dlg(d)->UABut), MsgText(c.appendMsg)) << c.flags;
      EXPECT_EQ(GetText(Dlg(d)->UebBut), MsgText(c.overwriteMsg)) << c.flags;
      // A disabled button takes no click: a person then cancels.
      wintest::DriveWindow::Click(Dlg(d)->UABut->isEnabled() ? Dlg(d)->UABut : Dlg(d)->AbbrBut);
    });
    AskExistingFile(nullptr, "A.TXT", c.flags, answer, 0, nullptr);
    EXPECT_EQ(answer, c.appendEnabled ? kFileAnswerAppend : kFileAnswerCancel) << c.flags;
  }
}

TEST_F(FileDialog, RememberedAnswer) {
  int32_t remembered = 0;
  uint8_t answer = 0;
  ModalWatch w("TFileDialog", [&](QWidget *d) {
    EXPECT_TRUE(Dlg(d)->cbx->isEnabled());
    // The box has to be ticked before the answer, since the answer button closes the dialog.
    wintest::DriveWindow::Click(Dlg(d)->cbx);
    EXPECT_TRUE(Dlg(d)->cbx->isChecked());
    wintest::DriveWindow::Click(Dlg(d)->UebBut);
  });
  AskExistingFile(nullptr, "A.TXT", 2, answer, 0, &remembered);
  EXPECT_TRUE(w.Seen());
  EXPECT_EQ(answer, kFileAnswerOverwrite);
  // 33 is 32 + 1: bit 0 is set, which lets the following calls answer from the variable without
  // asking.
  EXPECT_EQ(remembered, 33);

  // 33 answers without a window; the dialog object itself also knows the rule.
  answer = 0;
  AskExistingFile(nullptr, "B.TXT", 2, answer, 0, &remembered);
  EXPECT_EQ(answer, kFileAnswerOverwrite);
  // Must come from new, because the call below deletes the object; d is not to be used after it.
  auto *d = new TFileDialog(nullptr);
  answer = 0;
  d->AskExistingFile("C.TXT", 2, answer, 0, &remembered);  // frees itself
  EXPECT_EQ(answer, kFileAnswerOverwrite);
  EXPECT_EQ(FindForm<TFileDialog>("TFileDialog"), nullptr);

  // 32 has bit 0 clear: the dialog comes; unticked, the variable stays.
  remembered = 32;
  ModalWatch w2("TFileDialog", [&](QWidget *d) { wintest::DriveWindow::Click(Dlg(d)->UABut); });
  AskExistingFile(nullptr, "D.TXT", 2, answer, 0, &remembered);
  EXPECT_TRUE(w2.Seen());
  EXPECT_EQ(answer, kFileAnswerAppend);
  EXPECT_EQ(remembered, 32);
}

TEST_F(FileDialog, QuestionTextOfTheCaller) {
  uint8_t answer = 0;
  std::string question;
  ModalWatch w("TFileDialog", [&](QWidget *d) {
    question = GetText(Dlg(d)->Label1);
    wintest::DriveWindow::Click(Dlg(d)->UebBut);
  });
  // The caller's sentence is the whole question here; no message text is put around it.
  AskExistingFileText(6, "Replace the index KEY.NDX?", answer, nullptr, nullptr);
  EXPECT_EQ(question, "Replace the index KEY.NDX?");
  EXPECT_EQ(answer, kFileAnswerOverwrite);
}

TEST_F(FileDialog, OwnerClosingWhileAskingCancels) {
  auto *owner = new QWidget;
  owner->show();
  uint8_t answer = 0;
  int32_t remembered = 0;
  ModalWatch w("TFileDialog", [&](QWidget *d) {
    wintest::DriveWindow::Click(Dlg(d)->cbx);
    // Deleted through Later and not in place, so this callback is finished with the dialog before
    // the owner goes.
    Later(10, [&] { delete owner; });
  });
  AskExistingFile(owner, "A.TXT", 2, answer, 0, &remembered);
  EXPECT_TRUE(w.Seen());
  EXPECT_EQ(answer, kFileAnswerCancel);
  // The box was ticked, but a cancel forced by the owner is not remembered.
  EXPECT_EQ(remembered, 0);
  EXPECT_EQ(FindForm<TFileDialog>("TFileDialog"), nullptr);
}

TEST_F(FileDialog, ChannelAsksAndActsOnTheAnswer) {
  std::string tmplText = VxTempTemplate("vxfedlg");
    char *tmpl = tmplText.data();
  // mkdtemp writes the final name into the buffer it is given, so it needs writable memory and
  // tmplText has to outlive tmpl.
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::string dir = tmpl;
  const std::string name = dir + "/REPORT.TXT";
  const struct {
    const char *button;
    int32_t result;
    const char *report;
    bool backup;
  } cases[] = {{"UABut", 0, "old\r\nnew\r\n", false},
               {"UebBut", 0, "new\r\n", true},
               {"AbbrBut", kTxtErrCancelled, "old\r\n", false}};
  for (const auto &c : cases) {
    // Removed in each round, so the check for a backup speaks for the current row only.
    fs::remove(dir + "/REPORT.BAK");
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // channel opens it.
    std::ofstream(name, std::ios::binary) << "old\r\n";
    std::string question;
    ModalWatch w("TFileDialog", [&](QWidget *d) {
      question = GetText(Dlg(d)->Label1);
      wintest::DriveWindow::Click(d->findChild<QPushButton *>(c.button));
    });
    TextChannel ch;
    InitTextChannel(ch, 0);
    EXPECT_EQ(OpenTextChannel(ch, name, 182, 0, 0, 1, 0, kTxtAsk, false, kTxtNoDisplay, nullptr, nullptr, true,
                              false),
              c.result);
    EXPECT_EQ(question, MsgText(237) + " " + name + " " + MsgText(177));
    // After a cancel no channel is open for writing, and the old text must stay as it was.
    if (c.result == 0) {
      EXPECT_EQ(WriteTextChannel(ch, "new", 0, 0, true), 0);
    }
    EXPECT_EQ(CloseTextChannel(ch, false, false), 0);
    std::ifstream in(name, std::ios::binary);
    // Appending keeps "old" and adds "new" with its line end; overwriting leaves only "new" and
    // moves the old file to REPORT.BAK.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), c.report) << c.button;
    EXPECT_EQ(fs::exists(dir + "/REPORT.BAK"), c.backup) << c.button;
    // Keeps an error from the cancelled open out of whatever runs next.
    ClearErrorStack();
  }
  fs::remove_all(dir);
}

}  // namespace
