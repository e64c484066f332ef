/*
 * Runs the option dialog with its edit field and two check boxes, and checks what AskMoreOptions
 * writes back to the caller's variables. The call blocks, so a ModalAnswer made before it works
 * the controls, found by object name, and closes the window. OK writes all three values and
 * returns true; Cancel, Esc and a run without window hooks return false and leave the variables
 * alone. The texts come from message numbers, and the expected ones are fetched by the same
 * numbers.
 */
#include "support/win/HWOPT.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "platform/qt/VxText.h"
#include "support/win/HWhooks.h"
#include "support/HSmes3.h"
#include "support/HSstr1.h"
#include "support/hserr2.h"
#include "win_test_util.h"

namespace {
using wintest::ModalAnswer;

// The hooks stay installed after a test; the test without a window takes them out and puts them
// back itself.
struct OptionDialog : ::testing::Test {
  void SetUp() override { InstallWindowHooks(); }
};

TEST_F(OptionDialog, OkWritesEditAndBothCheckBoxes) {
  std::string edit = "PRN";
  // The second value goes in as true although its box is shown unticked, so the false after OK
  // proves that the box was read and not the old value kept.
  bool first = false, second = true;
  ModalAnswer a("TMoreOpt", [&](QWidget *w) {
    auto *e = w->findChild<QLineEdit *>("Edit1");
    EXPECT_EQ(e->text(), "PRN");
    wintest::DriveWindow d(w);
    ASSERT_TRUE(d.ClickAndReplace(e, "LIST.TXT"));
    auto *c1 = w->findChild<QCheckBox *>("CheckBox1");
    auto *c2 = w->findChild<QCheckBox *>("CheckBox2");
    EXPECT_TRUE(c1->isVisible());
    EXPECT_FALSE(c1->isChecked());
    EXPECT_TRUE(c2->isVisible());
    EXPECT_EQ(GetText(c2), MsgText(294));
    EXPECT_FALSE(c2->isChecked());  // shown unticked; left so
    ASSERT_TRUE(d.Click(c1));
    EXPECT_TRUE(c1->isChecked());
    wintest::SaveShot(w, "TMoreOpt");
    d.Click(w->findChild<QPushButton *>("BtOK"));
  });
  EXPECT_TRUE(AskMoreOptions(172, 166, 167, 739, edit, 255, first, second, nullptr));
  EXPECT_EQ(edit, "LIST.TXT");
  EXPECT_TRUE(first);
  EXPECT_FALSE(second);
}

TEST_F(OptionDialog, CancelAndEscWriteNothing) {
  // The text and the first tick are changed before leaving, so unchanged variables show that the
  // changes are dropped and not merely that none were made.
  for (bool byEsc : {false, true}) {
    std::string edit = "keep";
    bool first = true, second = true;
    ModalAnswer a("TMoreOpt", [&](QWidget *w) {
      wintest::DriveWindow d(w);
      ASSERT_TRUE(d.ClickAndReplace(w->findChild<QLineEdit *>("Edit1"), "changed"));
      ASSERT_TRUE(d.Click(w->findChild<QCheckBox *>("CheckBox1")));
      EXPECT_FALSE(w->findChild<QCheckBox *>("CheckBox1")->isChecked());
      if (byEsc) d.Key(Qt::Key_Escape);
      else d.Click(w->findChild<QPushButton *>("BtAbbr"));
    });
    EXPECT_FALSE(AskMoreOptions(0, 166, 167, 739, edit, 255, first, second, nullptr));
    EXPECT_TRUE(a.Done());
    EXPECT_EQ(edit, "keep");
    EXPECT_TRUE(first);
    EXPECT_TRUE(second);
  }
}

TEST_F(OptionDialog, MessageNumbersBelowOneLeaveElementsOut) {
  std::string edit = "text";
  bool first = true, second = false;
  ModalAnswer a("TMoreOpt", [&](QWidget *w) {
    auto *f = static_cast<TForm *>(w);
    // A caption number of 0 falls back to message 710.
    EXPECT_EQ(f->Caption(), MsgText(710));
    EXPECT_EQ(GetText(w->findChild<QLabel *>("Label1")), "");
    EXPECT_FALSE(w->findChild<QLabel *>("Label2")->isVisible());
    EXPECT_FALSE(w->findChild<QLineEdit *>("Edit1")->isVisible());
    EXPECT_FALSE(w->findChild<QCheckBox *>("CheckBox1")->isVisible());
    EXPECT_FALSE(w->findChild<QCheckBox *>("CheckBox2")->isVisible());
    EXPECT_EQ(GetText(w->findChild<QPushButton *>("BtAbbr")), MsgText(179));
    // With the edit field hidden the focus is on OK, and so Enter closes the dialog with true.
    EXPECT_TRUE(w->findChild<QPushButton *>("BtOK")->hasFocus());
    wintest::DriveWindow(w).Key(Qt::Key_Return);
  });
  EXPECT_TRUE(AskMoreOptions(0, -1, 0, 0, edit, 255, first, second, nullptr));
  // Hidden elements hand back what they hold: nothing.
  EXPECT_EQ(edit, "");
  // The value went in as true; the hidden box is unticked, and OK writes that back.
  EXPECT_FALSE(first);
  EXPECT_FALSE(second);
}

TEST_F(OptionDialog, EditTextCutToTheVariable) {
  std::string edit;
  bool first = false, second = false;
  ModalAnswer a("TMoreOpt", [&](QWidget *w) {
    EXPECT_EQ(static_cast<TForm *>(w)->Caption(), MsgText(172));
    wintest::DriveWindow d(w);
    ASSERT_TRUE(d.ClickAndReplace(w->findChild<QLineEdit *>("Edit1"), "ABCDEFGHIJ"));
    d.Click(w->findChild<QPushButton *>("BtOK"));
  });
  // The 8 is the longest text the variable takes: of the ten letters typed, "ABCDEFGH" comes back.
  EXPECT_TRUE(AskMoreOptions(172, 0, 167, 0, edit, 8, first, second, nullptr));
  EXPECT_EQ(edit, "ABCDEFGH");
}

// Without the hooks no dialog can be answered, so the call must return by itself, as a cancel. It
// uses no fixture because the fixture would install the hooks.
TEST(OptionDialogHeadless, CancelsWithoutWindow) {
  RemoveWindowHooks();
  std::string edit = "x";
  bool a = true, b = true;
  EXPECT_FALSE(AskMoreOptions(1, 2, 3, 4, edit, 255, a, b, nullptr));
  EXPECT_EQ(edit, "x");
  EXPECT_TRUE(a && b);
  // Puts the hooks back for tests that run later in the same program.
  InstallWindowHooks();
}
}  // namespace
