/*
 * Opens the request box with different button masks and checks the answer number, the tick and the
 * layout. The mask has one bit for each button, 1 OK, 2 Yes, 4 No and 8 Cancel, and 16 adds the
 * check box. ShowRequest blocks until the box closes, so each test first makes a ModalAnswer that
 * presses a button or types a key. The answer letters depend on the global Language, which the
 * fixture saves and restores. Without window hooks the call answers as Esc at once.
 */
#include "support/win/HWREQ.h"

#include "platform/qt/VxText.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "support/win/HWhooks.h"
#include "support/HSmes3.h"
#include "support/HSstr1.h"
#include "support/hserr2.h"
#include "support/win/HWpos.h"
#include "win_test_util.h"

namespace {
using wintest::ModalAnswer;

struct RequestBox : ::testing::Test {
  void SetUp() override {
    InstallWindowHooks();
    // Language is global and one test changes it for each row; without the restore the last row's
    // value would reach later tests.
    savedLang_ = Language;
  }
  void TearDown() override { Language = savedLang_; }
  uint8_t savedLang_ = 0;
};

// Finds a button by its object name, hidden ones included; the result is null when there is none.
QPushButton *Bt(QWidget *w, const char *name) { return w->findChild<QPushButton *>(name); }

TEST_F(RequestBox, ButtonsStoreTheirTag) {
  const struct {
    const char *button;
    int32_t answer;
  } cases[] = {{"BtOK", kReqOK}, {"BtYes", kReqYes}, {"BtNo", kReqNo}, {"BtEsc", kReqCancel}};
  for (const auto &c : cases) {
    // Both start at -5, so the checks show that ShowRequest writes both. The tick ends as 0
    // because the mask has no 16 and thus no check box.
    int32_t answer = -5, ticked = -5;
    ModalAnswer a("TMYREQ", [&](QWidget *w) { wintest::DriveWindow::Click(Bt(w, c.button)); });
    ShowRequest(nullptr, "Question", "Go on?", 1 | 2 | 4 | 8, answer, ticked);
    EXPECT_TRUE(a.Done());
    EXPECT_EQ(answer, c.answer) << c.button;
    EXPECT_EQ(ticked, 0);
  }
}

TEST_F(RequestBox, CheckBoxTickedWhenAButtonIsPressed) {
  int32_t answer = 0, ticked = 0;
  ModalAnswer a("TMYREQ", [&](QWidget *w) {
    auto *cb = w->findChild<QCheckBox *>("CheckBox1");
    EXPECT_TRUE(cb->isVisible());
    EXPECT_TRUE(cb->isEnabled());
    wintest::DriveWindow::Click(cb);
    EXPECT_TRUE(cb->isChecked());
    wintest::DriveWindow::Click(Bt(w, "BtYes"));
  });
  // 2 | 4 | 16 shows Yes, No and the check box; the tick is reported once Yes closes the box.
  ShowRequest(nullptr, "Question", "Overwrite?", 2 | 4 | 16, answer, ticked);
  EXPECT_EQ(answer, kReqYes);
  EXPECT_EQ(ticked, 1);
}

// The box is ticked before Esc, but the caller still gets 0: only a button hands the tick over.
TEST_F(RequestBox, EscAnswers99AndLeavesTickedAlone) {
  int32_t answer = 0, ticked = 0;
  ModalAnswer a("TMYREQ", [&](QWidget *w) {
    wintest::DriveWindow::Click(w->findChild<QCheckBox *>("CheckBox1"));
    EXPECT_TRUE(w->findChild<QCheckBox *>("CheckBox1")->isChecked());
    wintest::DriveWindow(w).Key(Qt::Key_Escape);
  });
  ShowRequest(nullptr, "Question", "Text", 1 | 16, answer, ticked);
  EXPECT_EQ(answer, kReqEsc);
  EXPECT_EQ(ticked, 0);
}

TEST_F(RequestBox, NoButtonBitsShowNoButtonOnlyEscCloses) {
  int32_t answer = 0, ticked = 0;
  ModalAnswer a("TMYREQ", [&](QWidget *w) {
    // A mask of 16 has no button bit. Enter and a letter must then do nothing, since a hidden
    // button must not answer; Esc is the way out.
    for (auto *b : w->findChildren<QPushButton *>()) EXPECT_FALSE(b->isVisible()) << b->objectName().toStdString();
    wintest::DriveWindow d(w);
    d.Key(Qt::Key_Return);
    d.Type("y");
    EXPECT_TRUE(w->isVisible());
    d.Key(Qt::Key_Escape);
  });
  ShowRequest(nullptr, "Question", "Text", 16, answer, ticked);
  EXPECT_EQ(answer, kReqEsc);
}

// Language 0 takes j, n and a, language 1 takes y, n and c, language 2 takes s, n and c. A letter
// from another language or of a hidden button is ignored, and then the Esc typed at the end gives
// the answer.
TEST_F(RequestBox, AnswerLettersByLanguage) {
  const struct {
    uint8_t lang;
    const char *keys;  // keys typed before Esc
    int32_t mask;
    int32_t answer;
  } cases[] = {
      {0, "j", 15, kReqYes},  {0, "J", 15, kReqYes},   {0, "y", 15, kReqEsc}, {0, "n", 15, kReqNo},
      {0, "N", 15, kReqNo},   {0, "a", 15, kReqCancel}, {0, "c", 15, kReqEsc}, {1, "y", 15, kReqYes},
      {1, "Y", 15, kReqYes},  {1, "j", 15, kReqEsc},   {1, "n", 15, kReqNo},  {1, "c", 15, kReqCancel},
      {2, "s", 15, kReqYes},  {2, "n", 15, kReqNo},    {2, "c", 15, kReqCancel}, {2, "y", 15, kReqEsc},
      {1, "y", 1 | 4, kReqEsc},  // Yes is hidden
      {1, "yn", 1 | 4, kReqNo},
      {0, "a", 1, kReqEsc},      // Cancel is hidden
  };
  for (const auto &c : cases) {
    Language = c.lang;
    int32_t answer = 0, ticked = 0;
    ModalAnswer a("TMYREQ", [&](QWidget *w) {
      for (const char *k = c.keys; *k; ++k) {
        wintest::DriveWindow(w).Type(QString(QChar(*k)));
        // Stops as soon as a key has closed the box. For "yn" with Yes hidden, y leaves it open
        // and n closes it with No.
        if (!w->isVisible()) return;
      }
      // Reached when no letter was taken; without it the box would stay open and ShowRequest would
      // not return.
      wintest::DriveWindow(w).Key(Qt::Key_Escape);
    });
    ShowRequest(nullptr, "Question", "Text", c.mask, answer, ticked);
    EXPECT_EQ(answer, c.answer) << "language " << c.lang << " keys " << c.keys << " mask " << c.mask;
  }
}

// The tilde separates lines and the text area is at least three lines high: "a~b" has two lines
// but gets 3, "a~b~c~d" gets 4. The buttons column counts the button bits only, so 15 | 16 gives
// 4.
TEST_F(RequestBox, LayoutFollowsLinesAndButtons) {
  const struct {
    const char *text;
    int32_t mask;
    int lines;
    int buttons;
  } cases[] = {
      {"one line", 1, 3, 1},
      {"a~b", 1 | 8, 3, 2},
      {"a~b~c~d", 2 | 4 | 8, 4, 3},
      {"a~b~c~d~e", 15 | 16, 5, 4},
  };
  for (const auto &c : cases) {
    int32_t answer = 0, ticked = 0;
    ModalAnswer a("TMYREQ", [&](QWidget *w) {
      auto *form = static_cast<TForm *>(w);
      auto *l1 = w->findChild<QLabel *>("Label1");
      EXPECT_EQ(l1->y(), 10);
      EXPECT_EQ(l1->height(), ByDpi(c.lines * 30)) << c.text;
      EXPECT_EQ(l1->text().count('\n'), QString(c.text).count('~'));
      QPushButton *bt = Bt(w, "BtOK");
      const int bw = bt->width();
      // The free width is shared out in equal gaps, one more than there are buttons. For a client
      // width of 400 and three buttons of 80 the gap is (400 - 240) / 4 = 40, and they stand at
      // 40, 160 and 280.
      const int g = (form->ClientWidth() - c.buttons * bw) / (c.buttons + 1);
      int x = g;
      for (const char *n : {"BtOK", "BtYes", "BtNo", "BtEsc"}) {
        QPushButton *b = Bt(w, n);
        // Hidden buttons get the same row and height as shown ones. Three lines put the row at 3 *
        // 30 + 30 = 120 before ByDpi scales it.
        EXPECT_EQ(b->y(), ByDpi(c.lines * 30 + 30)) << n;
        EXPECT_EQ(b->height(), SystemBtHeight);
        // A button's tag is its bit in the mask. Only shown buttons move x on, so a hidden one
        // leaves no hole in the row.
        if (c.mask & Tag(b)) {
          EXPECT_TRUE(b->isVisible()) << n;
          EXPECT_EQ(b->x(), x) << c.text << " " << n;
          x += g + b->width();
        } else {
          EXPECT_FALSE(b->isVisible()) << n;
        }
      }
      auto *l2 = w->findChild<QLabel *>("Label2");
      // The window's height is measured from its lowest element, the second label when the check
      // box is asked for, otherwise the buttons.
      if (c.mask & 16) {
        EXPECT_EQ(l2->y(), BottomOf(bt) + 20);
        EXPECT_EQ(form->Height(), BottomOf(l2) + ByDpi(50));
      } else {
        EXPECT_FALSE(l2->isVisible());
        EXPECT_EQ(form->Height(), BottomOf(bt) + ByDpi(60));
      }
      wintest::DriveWindow(w).Key(Qt::Key_Escape);
    });
    ShowRequest(nullptr, "Caption", c.text, c.mask, answer, ticked);
  }
}

TEST_F(RequestBox, CaptionsAndScreenshot) {
  int32_t answer = 0, ticked = 0;
  ModalAnswer a("TMYREQ", [&](QWidget *w) {
    EXPECT_EQ(static_cast<TForm *>(w)->Caption(), "Replace file");
    EXPECT_EQ(GetText(Bt(w, "BtOK")), "OK");
    EXPECT_EQ(GetText(Bt(w, "BtYes")), MsgText(287));
    EXPECT_EQ(GetText(Bt(w, "BtNo")), MsgText(288));
    EXPECT_EQ(GetText(Bt(w, "BtEsc")), MsgText(179));
    EXPECT_EQ(GetText(w->findChild<QLabel *>("Label2")), MsgText(289));
    EXPECT_EQ(GetText(w->findChild<QLabel *>("Label1")), "C:\\DATA\\ALPHA.DBF exists.\nReplace it?");
    wintest::SaveShot(w, "TMYREQ");
    wintest::DriveWindow::Click(Bt(w, "BtNo"));
  });
  // The mask leaves OK out, yet its caption is checked above: captions are set on hidden buttons
  // too. The tilde in the text becomes the line break expected in Label1.
  ShowRequest(nullptr, "Replace file", "C:\\DATA\\ALPHA.DBF exists.~Replace it?", 2 | 4 | 8 | 16, answer, ticked);
  EXPECT_EQ(answer, kReqNo);
}

TEST(RequestBoxHeadless, AnswersEscWithoutWindow) {
  RemoveWindowHooks();
  // Both start at 3 to show that they are written even though no window opens.
  int32_t answer = 3, ticked = 3;
  ShowRequest(nullptr, "c", "t", 15, answer, ticked);
  EXPECT_EQ(answer, kReqEsc);
  EXPECT_EQ(ticked, 0);
  InstallWindowHooks();
}
}  // namespace
