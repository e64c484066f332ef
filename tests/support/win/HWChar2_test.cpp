/*
 * Drives the modal character map through PickCharCode, which returns the clicked code or -1, and
 * through ShowCharSet, which also places the window and can put the character into an edit
 * control. Both calls come back after the window has closed, so a ModalAnswer is set up beforehand
 * to act on the window from inside the call. What a test wants to know about the window is read
 * there too, because afterwards the holder is null again. Expected sizes are computed with the
 * same scaling helpers as the layout, so the checks hold on the wide and on the small test screen.
 */
#include "support/win/HWChar2.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "platform/qt/VxScreen.h"
#include "platform/qt/VxText.h"
#include "support/win/HWhooks.h"
#include "support/HSmes3.h"
#include "support/HSstr1.h"
#include "support/hserr2.h"
#include "support/win/HWpos.h"
#include "win_test_util.h"

namespace {
using wintest::ModalAnswer;

struct CharMap : ::testing::Test {
  void SetUp() override { InstallWindowHooks(); }
};

TEST_F(CharMap, EmptyFontNameGivesMinusOneWithoutWindow) {
  // No ModalAnswer is waiting here: a window that did open would find nobody to close it, and the
  // call would not return.
  EXPECT_EQ(PickCharCode("", nullptr), -1);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(CharMap, PickReturnsTheClickedCode) {
  TForm owner(nullptr, "TOwner");
  owner.show();
  ModalAnswer a("TCharSet", [&](QWidget *w) {
    EXPECT_EQ(static_cast<TForm *>(w)->Caption(), "Liberation Serif");
    // Each cell is a label named Char plus its decimal code, so Char65 is the letter A and the
    // call below has to return 65.
    wintest::DriveWindow::Click(w->findChild<QLabel *>("Char65"));
  });
  EXPECT_EQ(PickCharCode("Liberation Serif", &owner), 65);
  // The modal window must leave its owner enabled again, or the person could not go on working in
  // it.
  EXPECT_TRUE(owner.isEnabled());
}

TEST_F(CharMap, CloseButtonAndEscGiveMinusOne) {
  for (bool byEsc : {false, true}) {
    ModalAnswer a("TCharSet", [&](QWidget *w) {
      if (byEsc) wintest::DriveWindow(w).Key(Qt::Key_Escape);
      else wintest::DriveWindow::Click(w->findChild<QPushButton *>("BtAbr"));
    });
    EXPECT_EQ(PickCharCode("Arial", nullptr), -1);
    EXPECT_TRUE(a.Done());
  }
}

TEST_F(CharMap, MouseOverShowsCharacterAndCode) {
  ModalAnswer a("TCharSet", [&](QWidget *w) {
    QTest::mouseMove(w->findChild<QLabel *>("Char200"));
    QApplication::processEvents();
    auto *map = static_cast<TCharSet *>(w);
    // Chars starts at the blank, so code 200 sits at index 168. Calling the handler directly keeps
    // the label checks independent of whether the platform delivers the simulated mouse move.
    map->AnyMove(map->Chars[200 - 32]);
    // The label text comes back as a single Windows-1252 byte: 200 is hex C8, not a UTF-8 pair.
    EXPECT_EQ(GetText(map->Label1), "\xC8");
    EXPECT_EQ(GetText(map->Label2), "200");
    EXPECT_EQ(Tag(map->Label1), 512);
    EXPECT_EQ(Tag(map->BtAbr), 256);
    EXPECT_FALSE(map->Bevel1->isVisible());
    wintest::SaveShot(w, "TCharSet");
    wintest::DriveWindow(w).Key(Qt::Key_Escape);
  });
  PickCharCode("Liberation Sans", nullptr);
}

// Sizes and font sizes follow the screen (96 dpi on both test screens).
TEST_F(CharMap, GridOnScreen) {
  const bool wide = ScreenWidth() >= 1200;
  ModalAnswer a("TCharSet", [&](QWidget *w) {
    auto *map = static_cast<TCharSet *>(w);
    EXPECT_EQ(map->Width(), CharMapWidth);
    EXPECT_EQ(map->Height(), CharMapHeight);
    EXPECT_EQ(CharMapHeight, 480);
    EXPECT_EQ(CharMapWidth, wide ? 640 : 480);
    // Sixteen codes make a row and the low four bits give the column. Code 65 is in column 1 (65 %
    // 16) and row factor 3 (65 / 16 - 1), so its cell sits at x = cw + ByScreen(6) - 4 and y = 3 *
    // ch - ByDpi(28).
    const int cw = ByScreen(30), ch = ByDpi(32);
    for (int c : {32, 47, 48, 65, 255}) {
      QLabel *l = map->Chars[c - 32];
      EXPECT_EQ(Tag(l), c);
      EXPECT_EQ(l->x(), (c % 16) * cw + ByScreen(6) - 4) << c;
      EXPECT_EQ(l->y(), (c / 16 - 1) * ch - ByDpi(28)) << c;
      EXPECT_EQ(l->width(), ByScreen(28));
      EXPECT_EQ(l->height(), ch);
      EXPECT_EQ(l->font().pointSize(), wide ? 14 : 13);
    }
    EXPECT_EQ(map->Chars[47 - 32]->y(), map->Chars[32 - 32]->y());  // first row 32..47
    EXPECT_EQ(map->Chars[48 - 32]->y(), map->Chars[32 - 32]->y() + ch);
    EXPECT_EQ(map->BtAbr->width(), ByScreen(130));
    EXPECT_EQ(map->BtAbr->x(), CharMapWidth - (ByScreen(30) + ByScreen(130)));
    EXPECT_EQ(map->BtAbr->y(), CharMapHeight - (ByDpi(60) + SystemBtHeight));
    EXPECT_EQ(GetText(map->BtAbr), MsgText(170));
    wintest::DriveWindow(w).Key(Qt::Key_Escape);
  });
  PickCharCode("Arial", nullptr);
}

TEST_F(CharMap, MovedUpAndLeftToFitOnScreen) {
  // On a 1024 x 768 screen the map is 480 x 480. A top of 700 would end at 1180, so the window
  // moves up to 768 - 40 - 480 = 248; a left of 924 becomes 1024 - 5 - 480 = 539.
  const int sw = ScreenWidth(), sh = ScreenHeight();
  const struct {
    int left, top, wantLeft, wantTop;
  } cases[] = {
      {10, 20, 10, 20},
      {10, 700, 10, sh - 40 - CharMapHeight},       // bottom ends at screen height - 40
      {sw - 100, 20, sw - 5 - CharMapWidth, 20},    // right edge ends at screen width - 5
      {0, sh - 10, 0, sh - 40 - CharMapHeight},     // a left of 0 stays
      {-30, -30, 0, 0},                             // above or left of 0: the screen's edge
  };
  for (const auto &c : cases) {
    int x = 0, y = 0;
    ModalAnswer a("TCharSet", [&](QWidget *w) {
      x = w->x();
      y = w->y();
      wintest::DriveWindow(w).Key(Qt::Key_Escape);
    });
    TCharSet *holder = nullptr;
    // 7 is neither -1 nor the code of a cell, so the -1 found afterwards must have been written by
    // ShowCharSet on Esc.
    int32_t code = 7;
    ShowCharSet(holder, "Arial", nullptr, nullptr, c.left, c.top, &code);
    EXPECT_EQ(holder, nullptr);
    EXPECT_EQ(code, -1);
    EXPECT_EQ(x, c.wantLeft) << c.left << "," << c.top;
    EXPECT_EQ(y, c.wantTop) << c.left << "," << c.top;
  }
}

TEST_F(CharMap, SmallScreenCaseOnScreen) {
  if (!wintest::ScreenIs(1024, 768)) GTEST_SKIP() << "runs on the 1024 x 768 screen";
  int y = 0;
  ModalAnswer a("TCharSet", [&](QWidget *w) {
    y = w->y();
    wintest::DriveWindow(w).Key(Qt::Key_Escape);
  });
  TCharSet *holder = nullptr;
  // The code pointer may be null when the caller doesn't need the answer. The bottom edge expected
  // below is 768 - 40 = 728.
  ShowCharSet(holder, "Arial", nullptr, nullptr, 10, 700, nullptr);
  EXPECT_EQ(y + CharMapHeight, 728);
}

// abc with the caret after a: no selection inserts, one selected character is
// replaced, a longer selection stays behind the new character.
TEST_F(CharMap, InsertAtCaret) {
  const struct {
    int selStart, selLen;
    const char *want;
    int wantCaret;
  } cases[] = {{1, 0, "aAbc", 2}, {1, 1, "aAc", 2}, {1, 2, "aAbc", 2}, {3, 0, "abcA", 4}, {0, 3, "Aabc", 1}};
  for (const auto &c : cases) {
    QLineEdit edit;
    edit.setText("abc");
    edit.setSelection(c.selStart, c.selLen);
    // A length of 0 selects nothing, so the caret is placed explicitly.
    if (c.selLen == 0) edit.setCursorPosition(c.selStart);
    QPlainTextEdit memo;
    memo.setPlainText("abc");
    QTextCursor cur = memo.textCursor();
    cur.setPosition(c.selStart);
    // The first setPosition moves anchor and caret together, this one moves the caret alone; what
    // lies between them is the selection.
    cur.setPosition(c.selStart + c.selLen, QTextCursor::KeepAnchor);
    memo.setTextCursor(cur);
    // The single-line and the multi-line control go through the same call and must end with the
    // same text and caret.
    for (QWidget *target : {static_cast<QWidget *>(&edit), static_cast<QWidget *>(&memo)}) {
      int32_t code = 0;
      ModalAnswer a("TCharSet", [&](QWidget *w) { wintest::DriveWindow::Click(w->findChild<QLabel *>("Char65")); });
      TCharSet *holder = nullptr;
      ShowCharSet(holder, "Arial", nullptr, target, 50, 50, &code);
      EXPECT_EQ(code, 65);
    }
    EXPECT_EQ(GetText(&edit), c.want) << c.selStart << "+" << c.selLen;
    EXPECT_EQ(edit.cursorPosition(), c.wantCaret);
    // setText clears the modified flag, so a set flag shows that the insertion counts as an edit
    // by the person.
    EXPECT_TRUE(edit.isModified());
    EXPECT_EQ(GetText(&memo), c.want) << c.selStart << "+" << c.selLen;
    EXPECT_EQ(memo.textCursor().position(), c.wantCaret);
    EXPECT_TRUE(memo.document()->isModified());
  }
}
}  // namespace
