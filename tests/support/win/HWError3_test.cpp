/*
 * Drives the error dialog TErrorMes through its three ways in: ShowErrorDialog shows the texts it
 * is given, ShowError takes them from the oldest entry of the error stack, and PushAndShowError
 * pushes an entry and shows it if the setting allows. The dialog and the stack work together: its
 * details listing is built from the stack, and in these tests the stack is empty after each way
 * out, whether or not a window was shown. Entries must therefore be pushed again before each
 * further call. ShowWarningErrors is shared as well, since the dialog's check box edits it.
 */
#include "support/win/HWError3.h"

#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "platform/qt/VxScreen.h"
#include "platform/qt/VxText.h"
#include "support/hserr2.h"
#include "support/win/HWhooks.h"
#include "support/HSmes3.h"
#include "support/HSstr1.h"
#include "support/win/HWpos.h"
#include "win_test_util.h"

namespace {
using wintest::ModalAnswer;

struct ErrorDialog : ::testing::Test {
  void SetUp() override {
    InstallWindowHooks();
    ASSERT_TRUE(CreateErrorStack());
    // Both settings are global, and the check box test changes one of them through the dialog, so
    // they are put back in TearDown.
    savedShow_ = ShowWarningErrors;
    savedLang_ = Language;
    Language = 1;
    // Set again for each test, which also undoes the long name that one of the tests below
    // assigns.
    ProgramName = "Vendrix";
  }
  void TearDown() override {
    FreeErrorStack();
    ShowWarningErrors = savedShow_;
    Language = savedLang_;
  }
  uint8_t savedShow_ = 0, savedLang_ = 0;
};

template <class T>
T *Get(QWidget *w, const char *name) {
  // Finds the control by its object name. The check is not fatal: a wrong name is reported here,
  // and the null pointer still goes back to the caller.
  T *c = w->findChild<T *>(name);
  EXPECT_NE(c, nullptr) << name;
  return c;
}

// The colour of the heading tells the two styles apart: red for an error, black for a notice.
QColor HeadingColour(QWidget *w) { return Get<QLabel>(w, "Label1")->palette().color(QPalette::WindowText); }

TEST_F(ErrorDialog, ShowsMessageAndExtraInErrorStyle) {
  // This entry doesn't supply the texts checked below, which come from the arguments of
  // ShowErrorDialog. It is there so that the OK click has something to clear.
  PushErr(2010103, 0, "ALPHA.DBF");
  ModalAnswer a("TErrorMes", [&](QWidget *w) {
    auto *f = static_cast<TForm *>(w);
    EXPECT_EQ(f->Caption(), MsgText(172));
    EXPECT_EQ(GetText(Get<QLabel>(w, "Label1")), MsgText(171));
    EXPECT_EQ(HeadingColour(w), QColor(Qt::red));
    EXPECT_EQ(GetText(Get<QLabel>(w, "Fehler")), MsgText(166));
    EXPECT_EQ(GetText(Get<QLabel>(w, "Label2")), "File not found");
    EXPECT_EQ(GetText(Get<QLabel>(w, "Zusatz")), MsgText(167));
    EXPECT_EQ(GetText(Get<QLabel>(w, "Label3")), "ALPHA.DBF");
    EXPECT_TRUE(Get<QLabel>(w, "Label3")->isVisible());
    EXPECT_EQ(GetText(Get<QPushButton>(w, "OKBut")), MsgText(170));
    EXPECT_EQ(GetText(Get<QPushButton>(w, "DetailBut")), MsgText(169));
    EXPECT_EQ(GetText(Get<QCheckBox>(w, "cb1")), MsgText(739));
    // The listing and its two buttons exist from the start but stay hidden until Details is
    // clicked.
    EXPECT_FALSE(Get<QPlainTextEdit>(w, "DetailTxt")->isVisible());
    EXPECT_FALSE(Get<QPushButton>(w, "CloseBut")->isVisible());
    EXPECT_FALSE(Get<QPushButton>(w, "BtZW")->isVisible());
    EXPECT_TRUE(Get<QPushButton>(w, "OKBut")->isDefault());
    EXPECT_FALSE(Get<QPushButton>(w, "DetailBut")->isDefault());
    EXPECT_EQ(QApplication::focusWidget(), Get<QPushButton>(w, "OKBut"));
    // Layout: one step of 40 x DpiFactor between the lines, centred on the screen.
    const int step = ByDpi(40);
    EXPECT_EQ(f->Height(), ByDpi(275));
    EXPECT_EQ(Get<QLabel>(w, "Label1")->y(), 15);
    EXPECT_EQ(Get<QLabel>(w, "Label2")->y(), 15 + step);
    EXPECT_EQ(Get<QLabel>(w, "Label3")->y(), 15 + 2 * step);
    EXPECT_EQ(Get<QPushButton>(w, "OKBut")->y(), 15 + 3 * step);
    EXPECT_EQ(Get<QCheckBox>(w, "cb1")->y(), 15 + 4 * step + SystemFontSize);
    EXPECT_EQ(f->Left(), (ScreenWidth() - f->Width()) / 2);
    EXPECT_EQ(f->Top(), (ScreenHeight() - f->Height()) / 2);
    wintest::DriveWindow::Click(Get<QPushButton>(w, "OKBut"));
  });
  ShowErrorDialog(nullptr, "File not found", "ALPHA.DBF", false);
  EXPECT_TRUE(a.Done());
  EXPECT_FALSE(ErrorPending());  // OK clears the stack
}

TEST_F(ErrorDialog, InfoStyleAndNoExtra) {
  ModalAnswer a("TErrorMes", [&](QWidget *w) {
    EXPECT_EQ(static_cast<TForm *>(w)->Caption(), MsgText(423));
    EXPECT_EQ(GetText(Get<QLabel>(w, "Label1")), MsgText(258));
    EXPECT_EQ(HeadingColour(w), QColor(Qt::black));
    // An empty extra text hides its caption as well, so no heading is left standing without a
    // value.
    EXPECT_FALSE(Get<QLabel>(w, "Zusatz")->isVisible());
    EXPECT_FALSE(Get<QLabel>(w, "Label3")->isVisible());
    wintest::DriveWindow(w).Key(Qt::Key_Escape);
  });
  ShowErrorDialog(nullptr, "Notice text", "", true);
  EXPECT_TRUE(a.Done());
}

TEST_F(ErrorDialog, EscClearsTheStack) {
  PushErr(2010103, 0, "A");
  ModalAnswer a("TErrorMes", [&](QWidget *w) {
    // The stack has to stay full while the dialog is open, because a click on Details would still
    // need it. Closing is what empties it.
    EXPECT_TRUE(ErrorPending());
    wintest::DriveWindow(w).Key(Qt::Key_Escape);
  });
  ShowErrorDialog(nullptr, "x", "", false);
  EXPECT_FALSE(ErrorPending());
}

TEST_F(ErrorDialog, DetailsListingAndCopyToClipboard) {
  PushErr(2010103, 0, "ALPHA.DBF");
  PushErr(2010103, 24010100, "ALPHA");
  // A known old content, so that a copy that did nothing would show up in the comparison.
  ClipboardSetText("before");
  std::string details, clip;
  ModalAnswer a("TErrorMes", [&](QWidget *w) {
    auto *f = static_cast<TForm *>(w);
    wintest::DriveWindow::Click(Get<QPushButton>(w, "DetailBut"));
    auto *memo = Get<QPlainTextEdit>(w, "DetailTxt");
    auto *close = Get<QPushButton>(w, "CloseBut");
    auto *zw = Get<QPushButton>(w, "BtZW");
    EXPECT_TRUE(memo->isVisible());
    EXPECT_TRUE(memo->isReadOnly());
    EXPECT_TRUE(close->isVisible());
    EXPECT_TRUE(zw->isVisible());
    EXPECT_EQ(GetText(zw), MsgText(746));
    EXPECT_FALSE(Get<QPushButton>(w, "OKBut")->isEnabled());
    EXPECT_FALSE(Get<QPushButton>(w, "DetailBut")->isEnabled());
    // 600 high, or half of a screen of at least 1200 pixels.
    EXPECT_EQ(f->Height(), ScreenHeight() >= 1200 ? ScreenHeight() / 2 : 600);
    const int gap = ByDpi(10);
    // The memo takes what is left between the check box and the Close button, with the same gap
    // above and below it. Close itself is placed from the bottom of the window.
    EXPECT_EQ(memo->y(), BottomOf(Get<QCheckBox>(w, "cb1")) + gap);
    EXPECT_EQ(close->y(), f->ClientHeight() - close->height() - gap);
    EXPECT_EQ(BottomOf(memo), close->y() - gap);
    EXPECT_EQ(zw->y(), close->y());
    EXPECT_EQ(f->Top(), (ScreenHeight() - f->Height()) / 2);
    details = GetText(memo);
    EXPECT_FALSE(ErrorPending());  // the listing empties the stack
    wintest::DriveWindow::Click(zw);
    clip = ClipboardGetText();
    wintest::DriveWindow::Click(close);
  });
  ShowErrorDialog(nullptr, "File not found", "ALPHA.DBF", false);
  EXPECT_TRUE(a.Done());
  // rfind with a start of 0 can match only at the very beginning, so this checks that the listing
  // opens with program name, version and date.
  EXPECT_EQ(details.rfind("Vendrix V." + VersionText(true) + " / " + TodayText() + "\n", 0), 0u)
      << details;
  EXPECT_NE(details.find("\nCLASS  UNT PRC POS IOE ErrorMess\n"), std::string::npos) << details;
  EXPECT_EQ(clip, details);
}

// The cause is the oldest entry, named through the error names and the message table.
TEST_F(ErrorDialog, ShowErrorNamesTheOldestEntry) {
  PushErr(1010101, 0, "A.TXT");       // ParseInt: no number, message 18
  // The second entry stands for a caller that passes the same error on and adds its own place,
  // 1030401. The listing shows such a place by its digit groups, here as 1, 3 and 4.
  PushErr(1010101, 1030401, "LINE 3");
  std::string label2, label3, details;
  ModalAnswer a("TErrorMes", [&](QWidget *w) {
    label2 = GetText(Get<QLabel>(w, "Label2"));
    label3 = GetText(Get<QLabel>(w, "Label3"));
    EXPECT_EQ(static_cast<TForm *>(w)->Caption(), MsgText(172));
    EXPECT_EQ(HeadingColour(w), QColor(Qt::red));
    wintest::SaveShot(w, "TErrorMes");
    wintest::DriveWindow::Click(Get<QPushButton>(w, "DetailBut"));
    details = GetText(Get<QPlainTextEdit>(w, "DetailTxt"));
    wintest::SaveShot(w, "TErrorMes-details");
    wintest::DriveWindow::Click(Get<QPushButton>(w, "CloseBut"));
  });
  // The result is 1 for an error, 2 for a warning that was shown and 0 for a warning that wasn't.
  // The second argument asks for warnings to be shown.
  EXPECT_EQ(ShowError(nullptr, false, false), 1);
  EXPECT_TRUE(a.Done());
  EXPECT_EQ(label2, MsgText(18));
  EXPECT_FALSE(label2.empty());
  EXPECT_EQ(label3, "A.TXT");
  // The listing itself belongs to the error stack; the dialog shows it below its first line.
  const size_t caused = details.find("\nCaused   1   1   1   0");
  const size_t passed = details.find("\nPassed   1   3   4 ...");
  EXPECT_NE(caused, std::string::npos) << details;
  EXPECT_NE(passed, std::string::npos) << details;
  // The cause is listed first and the places that passed it on come after it.
  EXPECT_LT(caused, passed);
  EXPECT_NE(details.find("ParseInt: no number [A.TXT]\n"), std::string::npos) << details;
  EXPECT_FALSE(ErrorPending());
}

TEST_F(ErrorDialog, CauseWithoutMessageShowsNotAvailable) {
  PushErr(1090901, 0, "");  // no error name for this place
  std::string label2;
  ModalAnswer a("TErrorMes", [&](QWidget *w) {
    label2 = GetText(Get<QLabel>(w, "Label2"));
    EXPECT_FALSE(Get<QLabel>(w, "Label3")->isVisible());
    wintest::DriveWindow(w).Key(Qt::Key_Escape);
  });
  EXPECT_EQ(ShowError(nullptr, false, false), 1);
  // A cause without a name still gets a dialog, with this text in place of the message.
  EXPECT_EQ(label2, "[n/a]");
}

TEST_F(ErrorDialog, WarningsOnlyWhenAsked) {
  PushErr(1010105, 0, "stopped");  // warning class
  {
    // This answer is not expected to be used. Should a window come up after all, it closes it, so
    // the test fails on the next check instead of hanging. The inner block ends it before another
    // answer for the same window is set up.
    ModalAnswer none("TErrorMes", [&](QWidget *w) { wintest::DriveWindow(w).Key(Qt::Key_Escape); });
    EXPECT_EQ(ShowError(nullptr, false, false), 0);
    EXPECT_FALSE(none.Done());
  }
  // A warning that isn't shown is taken off the stack all the same, which is why it is pushed
  // again below.
  EXPECT_FALSE(ErrorPending());
  PushErr(1010105, 0, "stopped");
  ModalAnswer a("TErrorMes", [&](QWidget *w) { wintest::DriveWindow(w).Key(Qt::Key_Escape); });
  EXPECT_EQ(ShowError(nullptr, true, false), 2);
  EXPECT_TRUE(a.Done());
}

TEST_F(ErrorDialog, PushAndShowErrorFollowsTheSetting) {
  ShowWarningErrors = 0;
  {
    ModalAnswer none("TErrorMes", [&](QWidget *w) { wintest::DriveWindow(w).Key(Qt::Key_Escape); });
    // True comes back here with the setting off, and below also for a dropped warning and for an
    // error that was shown, so the result doesn't tell whether the person saw a window.
    EXPECT_TRUE(PushAndShowError(1010101, 0, nullptr, "A.TXT"));
    EXPECT_FALSE(none.Done());
  }
  EXPECT_FALSE(ErrorPending());

  ShowWarningErrors = 1;
  {
    // A warning is dropped even with the setting on.
    ModalAnswer none("TErrorMes", [&](QWidget *w) { wintest::DriveWindow(w).Key(Qt::Key_Escape); });
    EXPECT_TRUE(PushAndShowError(1010105, 0, nullptr, "A.TXT"));
    EXPECT_FALSE(none.Done());
  }
  EXPECT_FALSE(ErrorPending());

  ModalAnswer a("TErrorMes", [&](QWidget *w) {
    // Shown this way, an error comes in the notice style with a black heading, while ShowError
    // shows the same number in red.
    EXPECT_EQ(static_cast<TForm *>(w)->Caption(), MsgText(423));
    EXPECT_EQ(GetText(Get<QLabel>(w, "Label1")), MsgText(258));
    EXPECT_EQ(HeadingColour(w), QColor(Qt::black));
    EXPECT_EQ(GetText(Get<QLabel>(w, "Label2")), MsgText(18));
    // The box reflects ShowWarningErrors, which must be on here, or the dialog wouldn't have come
    // up.
    EXPECT_TRUE(Get<QCheckBox>(w, "cb1")->isChecked());
    wintest::DriveWindow::Click(Get<QPushButton>(w, "OKBut"));
  });
  EXPECT_TRUE(PushAndShowError(1010101, 0, nullptr, "A.TXT"));
  EXPECT_TRUE(a.Done());
  EXPECT_FALSE(ErrorPending());
}

TEST(ErrorDialogHeadless, NothingShownWithoutWindowLibrary) {
  RemoveWindowHooks();
  // This test does without the fixture, so it creates and frees the stack itself.
  ASSERT_TRUE(CreateErrorStack());
  PushErr(1010101, 0, "A.TXT");
  // Without a window the result is the same as for a shown error, and the stack is emptied too, so
  // callers needn't tell the two apart.
  EXPECT_EQ(ShowError(nullptr, true, false), 1);
  EXPECT_FALSE(ErrorPending());
  FreeErrorStack();
  InstallWindowHooks();
}

TEST_F(ErrorDialog, LongProgramNameCutTo33WithVersionMark) {
  ProgramName = std::string(40, 'P');
  std::string details;
  ModalAnswer a("TErrorMes", [&](QWidget *w) {
    wintest::DriveWindow::Click(Get<QPushButton>(w, "DetailBut"));
    details = GetText(Get<QPlainTextEdit>(w, "DetailTxt"));
    // Esc closes the dialog in its enlarged state too, not just the Close button.
    wintest::DriveWindow(w).Key(Qt::Key_Escape);
  });
  ShowErrorDialog(nullptr, "x", "", false);
  // Of the 40 letters 33 remain and the version follows directly, whereas a short name such as
  // Vendrix has " V." in between.
  EXPECT_EQ(details.rfind(std::string(33, 'P') + VersionText(true), 0), 0u) << details;
}

TEST_F(ErrorDialog, CheckBoxEditsShowWarningErrors) {
  for (uint8_t start : {uint8_t(0), uint8_t(1)}) {
    ShowWarningErrors = start;
    ModalAnswer a("TErrorMes", [&](QWidget *w) {
      auto *cb = Get<QCheckBox>(w, "cb1");
      EXPECT_EQ(cb->isChecked(), start != 0);
      // The click is aimed at the box at the left end, because the middle of a check box wider
      // than its text may not react to the mouse.
      wintest::DriveWindow::Click(cb, Qt::LeftButton, {}, QPoint(8, cb->height() / 2));
      // The setting changes with the click itself and doesn't wait for OK.
      EXPECT_EQ(ShowWarningErrors, start ? 0 : 1);
      wintest::DriveWindow::Click(Get<QPushButton>(w, "OKBut"));
    });
    ShowErrorDialog(nullptr, "x", "", false);
    EXPECT_TRUE(a.Done());
  }
}
}  // namespace
