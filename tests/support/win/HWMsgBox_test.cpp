/*
 * Opens real message boxes and answers them by mouse, Enter, Esc or a button's letter, then
 * compares the returned number with the one for that button. ShowWindowMsgBox blocks while its box
 * is up, so a ModalAnswer with the code that checks and closes the box is made before each call.
 * Its Done tells afterwards whether that code ran. The flag number carries the button set, the
 * icon and the default button together, and the tables take these parts one by one.
 */
#include "support/win/HWMsgBox.h"

#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QWindow>

#include "support/HSstr1.h"
#include "win_test_util.h"

namespace {
using wintest::ModalAnswer;

// Each row joins a button set with icon bits, for example kMbYesNo | 0x20 for Yes and No with the
// question icon. The pressed button differs from row to row, so a fixed answer could not pass.
TEST(WindowMsgBox, ButtonsAndIconFollowTheFlagBits) {
  const struct {
    int flags;
    QMessageBox::StandardButtons buttons;
    QMessageBox::Icon icon;
    QMessageBox::StandardButton press;
    int answer;
  } cases[] = {
      {kMbOk, QMessageBox::Ok, QMessageBox::NoIcon, QMessageBox::Ok, kIdOk},
      {kMbOkCancel | 0x30, QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Warning, QMessageBox::Cancel,
       kIdCancel},
      {kMbYesNo | 0x20, QMessageBox::Yes | QMessageBox::No, QMessageBox::Question, QMessageBox::Yes, kIdYes},
      {kMbYesNoCancel | 0x20, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Question,
       QMessageBox::No, kIdNo},
      {kMbAbortRetryIgnore | 0x10, QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore,
       QMessageBox::Critical, QMessageBox::Ignore, kIdIgnore},
      {kMbRetryCancel | 0x40, QMessageBox::Retry | QMessageBox::Cancel, QMessageBox::Information,
       QMessageBox::Retry, kIdRetry},
  };
  for (const auto &c : cases) {
    ModalAnswer a("MsgBox", [&](QWidget *w) {
      auto *box = qobject_cast<QMessageBox *>(w);
      // A failed ASSERT here leaves only the lambda, not the test.
      ASSERT_NE(box, nullptr);
      EXPECT_EQ(box->standardButtons(), c.buttons) << c.flags;
      EXPECT_EQ(box->icon(), c.icon) << c.flags;
      // The text goes in as single bytes, where \xE4 is the a with two dots, and must arrive in Qt
      // as U+00E4.
      EXPECT_EQ(box->text(), QStringLiteral("Go on with \u00e4?"));
      wintest::DriveWindow::Click(box->button(c.press));
    });
    EXPECT_EQ(ShowWindowMsgBox("Caption", "Go on with \xE4?", c.flags, 0), c.answer) << c.flags;
    EXPECT_TRUE(a.Done());
  }
}

TEST(WindowMsgBox, TheFlagPicksTheSecondButtonAsDefault) {
  const struct {
    int flags;
    QMessageBox::StandardButton byDefault;
    int answer;  // of Enter
  } cases[] = {
      {kMbYesNoCancel | kMbDefButton2, QMessageBox::No, kIdNo},
      {kMbOkCancel | kMbDefButton2, QMessageBox::Cancel, kIdCancel},
      {kMbAbortRetryIgnore | kMbDefButton2, QMessageBox::Retry, kIdRetry},
      {kMbYesNoCancel, QMessageBox::Yes, kIdYes},
  };
  for (const auto &c : cases) {
    ModalAnswer a("MsgBox", [&](QWidget *w) {
      auto *box = qobject_cast<QMessageBox *>(w);
      ASSERT_NE(box, nullptr);
      // Without the flag Qt picks the default itself when the box shows.
      if (c.flags & kMbDefButton2) {
        EXPECT_EQ(box->defaultButton(), box->button(c.byDefault)) << c.flags;
      }
      // Enter checks the default by its effect as well: in the last row, without the flag, it has
      // to give Yes, the first button.
      wintest::DriveWindow(w).Key(Qt::Key_Return);
    });
    const int answer = ShowWindowMsgBox("Caption", "Text", c.flags, 0);
    EXPECT_TRUE(a.Done());
    EXPECT_EQ(answer, c.answer) << c.flags;
  }
}

TEST(WindowMsgBox, EscGivesTheCancelAnswer) {
  // The Yes and No box has no Cancel button, yet Esc must close it. The expected value comes from
  // MsgBoxCancelAnswer, so the window and that function have to agree for each set.
  for (int flags : {int(kMbYesNo) | 0x20, int(kMbOkCancel), int(kMbYesNoCancel)}) {
    ModalAnswer a("MsgBox", [](QWidget *w) { wintest::DriveWindow(w).Key(Qt::Key_Escape); });
    EXPECT_EQ(ShowWindowMsgBox("Caption", "Text", flags, 0), MsgBoxCancelAnswer(flags)) << flags;
  }
}

// Alt and a button's letter answers the box in the handling of the key: the box has gone
// before the next key typed, which goes to the window the person works in next.
TEST(WindowMsgBox, AltAndAButtonsLetterAnswersAtOnce) {
  const struct {
    int flags;
    QMessageBox::StandardButton press;
    int answer;
  } cases[] = {
      {kMbYesNo | 0x20, QMessageBox::Yes, kIdYes},
      {kMbYesNo | 0x20, QMessageBox::No, kIdNo},
      {kMbYesNoCancel | kMbDefButton2, QMessageBox::Yes, kIdYes},
  };
  for (const auto &c : cases) {
    bool goneInTheKey = false;
    ModalAnswer a("MsgBox", [&](QWidget *w) {
      auto *box = qobject_cast<QMessageBox *>(w);
      ASSERT_NE(box, nullptr);
      // The letter is read from the button, so the test holds whatever letter the button's text
      // marks.
      const QKeySequence letter = box->button(c.press)->shortcut();
      ASSERT_FALSE(letter.isEmpty());
      // The box may be deleted while the key is handled. The QPointer then turns null, where a
      // plain pointer would dangle in the check below.
      QPointer<QWidget> up(w);
      QTest::keyClick(w->windowHandle(), letter[0].key(), letter[0].keyboardModifiers());
      // Taken straight after the key, inside the answer code; after ShowWindowMsgBox has returned
      // the box would be gone in any case.
      goneInTheKey = !up || !up->isVisible();
    });
    EXPECT_EQ(ShowWindowMsgBox("Caption", "Text", c.flags, 0), c.answer) << c.flags;
    EXPECT_TRUE(a.Done());
    EXPECT_TRUE(goneInTheKey) << c.flags;
  }
}
}  // namespace
