/*
 * Drives the modal input dialog behind AskInputText, which takes the initial text and gives the
 * answer back in the same string. Ask wraps the call: it sets up a ModalAnswer whose action types,
 * checks and closes the dialog, and it passes on the result, true when the person confirmed and
 * false on cancel, where the string comes back empty. The tests share state outside the dialog:
 * OpenWithinFrame decides what it is centred on, and LastInputLeft and LastInputTop keep where it
 * last stood.
 */
#include "support/win/HWDialog2.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "platform/qt/VxScreen.h"
#include "platform/qt/VxText.h"
#include "support/win/HWChar2.h"
#include "support/win/HWhooks.h"
#include "support/HSmes3.h"
#include "support/HSstr1.h"
#include "support/hserr2.h"
#include "support/win/HWpos.h"
#include "win_test_util.h"

namespace {
using wintest::ModalAnswer;

struct InputDialog : ::testing::Test {
  void SetUp() override {
    InstallWindowHooks();
    // The position test changes this global setting. Restoring it in TearDown works even when a
    // check in the test has failed.
    saved_ = OpenWithinFrame;
  }
  void TearDown() override { OpenWithinFrame = saved_; }
  int32_t saved_ = 0;
};

QPlainTextEdit *Memo(QWidget *w) { return w->findChild<QPlainTextEdit *>("Memo1"); }

// act has to close the dialog, since AskInputText doesn't return before that. The check on Done
// shows that a dialog really came up, so that a false result isn't mistaken for a cancel.
bool Ask(std::string &text, const std::function<void(QWidget *)> &act, int32_t left = 100, int32_t top = 100,
         int32_t textMax = 255, int32_t maxInput = 0, bool singleLine = true, bool selectAll = false,
         const std::string &label = "Name:", int32_t labelHeight = 0, int32_t width = 0, void *owner = nullptr) {
  ModalAnswer a("TPrgDlg", act);
  const bool r = AskInputText("Input", label, text, textMax, owner, left, top, singleLine, selectAll, maxInput,
                              labelHeight, width);
  EXPECT_TRUE(a.Done());
  return r;
}

TEST_F(InputDialog, ConfirmKeysAndButton) {
  const struct {
    const char *how;
    Qt::Key key;
  } cases[] = {{"Enter", Qt::Key_Return}, {"keypad Enter", Qt::Key_Enter}, {"F10", Qt::Key_F10},
               {"F12", Qt::Key_F12},      {"Button1", Qt::Key_unknown}};
  for (const auto &c : cases) {
    std::string text = "ab";
    const bool ok = Ask(text, [&](QWidget *w) {
      // Without selectAll the caret stands behind the initial text, so typing adds to ab instead
      // of replacing it.
      wintest::DriveWindow(w).Type("cd");
      if (c.key == Qt::Key_unknown) wintest::DriveWindow::Click(w->findChild<QPushButton *>("Button1"));
      else wintest::DriveWindow(w).Key(c.key);
    });
    EXPECT_TRUE(ok) << c.how;
    EXPECT_EQ(text, "abcd") << c.how;
  }
}

TEST_F(InputDialog, EscAndCancelEmptyTheText) {
  for (bool byButton : {false, true}) {
    // A cancel doesn't restore the initial text but empties it. A caller that still needs the old
    // value has to keep a copy.
    std::string text = "keep me";
    const bool ok = Ask(text, [&](QWidget *w) {
      wintest::DriveWindow(w).Type("typed");
      if (byButton) wintest::DriveWindow::Click(w->findChild<QPushButton *>("Button2"));
      else wintest::DriveWindow(w).Key(Qt::Key_Escape);
    });
    EXPECT_FALSE(ok);
    EXPECT_EQ(text, "");
  }
}

TEST_F(InputDialog, LimitsOfInputAndAnswer) {
  // Three limits are at work. maxInput 5 stops the typing itself, so the memo never shows more
  // than abcde. textMax 3 lets the typing pass and cuts the answer on return. And 255 characters
  // are the most that come back, even with a textMax of 1000.
  std::string text;
  Ask(text, [&](QWidget *w) {
    wintest::DriveWindow(w).Type("abcdefgh");
    EXPECT_EQ(Memo(w)->toPlainText(), "abcde");
    wintest::DriveWindow(w).Key(Qt::Key_Return);
  }, 100, 100, 255, 5);
  EXPECT_EQ(text, "abcde");
  text = "";
  Ask(text, [&](QWidget *w) {
    wintest::DriveWindow(w).Type("abcdefgh");
    wintest::DriveWindow(w).Key(Qt::Key_Return);
  }, 100, 100, 3);
  EXPECT_EQ(text, "abc");  // cut to the variable's length
  text = std::string(300, 'x');
  Ask(text, [&](QWidget *w) { wintest::DriveWindow(w).Key(Qt::Key_F10); }, 100, 100, 1000);
  EXPECT_EQ(text.size(), 255u);
}

TEST_F(InputDialog, Windows1252TextRoundTrip) {
  // FC, DF and 80 are ü, ß and € in Windows-1252, which become Unicode in the memo and the same
  // bytes again in the answer. The literal is split because the e is a hex digit and would
  // otherwise be read as part of the escape.
  std::string text = "Gr\xFC\xDF" "e \x80";
  Ask(text, [&](QWidget *w) {
    EXPECT_EQ(Memo(w)->toPlainText(), QString::fromUtf8("Grüße €"));
    wintest::DriveWindow(w).Key(Qt::Key_Return);
  });
  EXPECT_EQ(text, "Gr\xFC\xDF" "e \x80");
}

TEST_F(InputDialog, SelectAllReplacesTheInitialText) {
  std::string text = "old";
  Ask(text, [&](QWidget *w) {
    // The initial text has to be selected when the dialog opens, so that the first letter typed
    // replaces it.
    EXPECT_EQ(Memo(w)->textCursor().selectedText(), "old");
    wintest::DriveWindow(w).Type("new");
    wintest::DriveWindow(w).Key(Qt::Key_Return);
  }, 100, 100, 255, 0, true, true);
  EXPECT_EQ(text, "new");
}

TEST_F(InputDialog, LayoutOnScreen) {
  // 96 dpi: DpiFactor 0.8
  const double sf = ScreenFactor;
  const struct {
    const char *label;
    int32_t labelHeight, width;
    bool singleLine;
    // A width of 0 or 199 falls back to 450, while 300 is taken as given. A label height of 30
    // becomes 30 x 0.8 = 24, and 0 gives 32. The memo starts 16 below that height, at 40 or 48,
    // but moves up to 6 when there is no label text.
    int wantFormW, wantLabelH, wantMemoTop, wantMemoH;
  } cases[] = {
      {"Name:", 0, 0, true, int(std::nearbyint(450 * sf)), 32, 48, 26},
      {"Name:", 30, 300, true, int(std::nearbyint(300 * sf)), 24, 40, 26},
      {"Name:", 0, 199, false, int(std::nearbyint(450 * sf)), 32, 48, 120},
      {"", 0, 0, true, int(std::nearbyint(450 * sf)), 32, 6, 26},  // 10 x 0.8 = 8, then 8 x 0.8
  };
  for (const auto &c : cases) {
    std::string text;
    Ask(text, [&](QWidget *w) {
      auto *f = static_cast<TForm *>(w);
      auto *l1 = w->findChild<QLabel *>("Label1");
      auto *b1 = w->findChild<QPushButton *>("Button1");
      auto *b2 = w->findChild<QPushButton *>("Button2");
      EXPECT_EQ(f->Width(), c.wantFormW) << c.width;
      EXPECT_EQ(l1->height(), c.wantLabelH) << c.labelHeight;
      EXPECT_EQ(l1->x(), ByScreen(14));
      EXPECT_EQ(l1->width(), c.wantFormW - ByScreen(28));
      EXPECT_EQ(Memo(w)->y(), c.wantMemoTop) << c.label << c.labelHeight;
      EXPECT_EQ(Memo(w)->height(), c.wantMemoH);
      EXPECT_EQ(Memo(w)->x(), l1->x());
      // The client area is divided into five equal strips, with the buttons in the second and the
      // fourth. A client width of 450 would put them at 90 and 270, each 90 wide.
      const int bw = f->ClientWidth() / 5;
      EXPECT_EQ(b1->x(), bw);
      EXPECT_EQ(b2->x(), 3 * bw);
      EXPECT_EQ(b1->width(), bw);
      EXPECT_EQ(b1->height(), SystemBtHeight);
      // The heights build on each other: the buttons hang below the memo and the window ends below
      // the buttons, so a taller memo moves everything under it.
      EXPECT_EQ(b1->y(), BottomOf(Memo(w)) + ByDpi(16));
      EXPECT_EQ(f->Height(), BottomOf(b1) + ByDpi(48));
      EXPECT_EQ(GetText(b1), "OK");
      EXPECT_EQ(GetText(b2), MsgText(179));
      wintest::DriveWindow(w).Key(Qt::Key_Escape);
    }, 100, 100, 255, 0, c.singleLine, false, c.label, c.labelHeight, c.width);
  }
}

TEST_F(InputDialog, PositionGivenOrCentredOnOwnerAndRemembered) {
  std::string text;
  Ask(text, [&](QWidget *w) {
    EXPECT_EQ(w->x(), 123);
    EXPECT_EQ(w->y(), 45);
    // What is remembered is the place where the dialog stood when it closed, so the move has to
    // win over the 123, 45 it was opened at.
    w->move(130, 50);
    wintest::DriveWindow(w).Key(Qt::Key_Escape);
  }, 123, 45);
  EXPECT_EQ(LastInputLeft, 130);
  EXPECT_EQ(LastInputTop, 50);

  // -1 centres on the owner; the layout's size is what gets centred.
  OpenWithinFrame = 1;
  TForm owner(nullptr, "TOwner");
  owner.setGeometry(200, 100, 1000, 800);
  Ask(text, [&](QWidget *w) {
    // One -1 is enough to centre both ways: the top of 300 given below is ignored. The expected
    // place is 200 + 550 / 2 = 475 across and 100 + 540 / 2 = 370 down.
    EXPECT_EQ(w->x(), 200 + (1000 - 450) / 2);
    EXPECT_EQ(w->y(), 100 + (800 - 260) / 2);
    wintest::DriveWindow(w).Key(Qt::Key_Escape);
  }, -1, 300, 255, 0, true, false, "Name:", 0, 0, &owner);
  OpenWithinFrame = 0;
  // With the setting off the owner no longer counts and the screen is used. This time the -1 is in
  // the top value, and the given left of 300 is ignored.
  Ask(text, [&](QWidget *w) {
    EXPECT_EQ(w->x(), (ScreenWidth() - 450) / 2);
    wintest::DriveWindow(w).Key(Qt::Key_Escape);
  }, 300, -1, 255, 0, true, false, "Name:", 0, 0, &owner);
}

TEST_F(InputDialog, F2InsertsACharacterAtTheCaret) {
  std::string text = "abc";
  int mapX = 0, mapY = 0;
  Ask(text, [&](QWidget *w) {
    // The caret after the first letter, as a person puts it there.
    ASSERT_TRUE(wintest::DriveWindow(w).Key(Qt::Key_Home));
    ASSERT_TRUE(wintest::DriveWindow(w).Key(Qt::Key_Right));
    ASSERT_EQ(Memo(w)->textCursor().position(), 1);
    // The map runs its own modal loop inside the F2 key press, so its answer must be waiting
    // before the key is sent. By the time Key returns, the character has been inserted and the map
    // has closed.
    ModalAnswer map("TCharSet", [&](QWidget *m) {
      mapX = m->x() - w->x();
      mapY = m->y() - w->y();
      auto *cell = m->findChild<QLabel *>("Char233");  // e acute
      ASSERT_NE(cell, nullptr);
      wintest::DriveWindow::Click(cell);
    });
    wintest::DriveWindow(w).Key(Qt::Key_F2);
    EXPECT_TRUE(map.Done());
    EXPECT_TRUE(w->isEnabled());
    EXPECT_EQ(Memo(w)->textCursor().position(), 2);
    wintest::DriveWindow(w).Key(Qt::Key_Return);
  });
  // 233 is hex E9. The literal is split because b and c are hex digits and would be taken into the
  // escape.
  EXPECT_EQ(text, "a\xE9" "bc");
  // The map opens 50 to the right of and 50 below the dialog, at 150, 150 for the default position
  // of 100, 100.
  EXPECT_EQ(mapX, 50);
  EXPECT_EQ(mapY, 50);
}

TEST_F(InputDialog, Screenshot) {
  std::string text = "Stratigraphie";
  Ask(text, [&](QWidget *w) {
    wintest::SaveShot(w, "TPrgDlg");
    wintest::DriveWindow(w).Key(Qt::Key_Escape);
  }, -1, -1, 255, 0, true, true, "Name of the new table:");
}

TEST(InputDialogHeadless, CancelsWithoutWindow) {
  // The hooks apply to the whole program, so they are installed again at the end for the tests
  // that follow. Without them AskInputText answers like a cancel: false, with the text emptied.
  RemoveWindowHooks();
  std::string text = "x";
  EXPECT_FALSE(AskInputText("c", "l", text, 255, nullptr, 0, 0, true, false, 0, 0, 0));
  EXPECT_EQ(text, "");
  InstallWindowHooks();
}
}  // namespace
