/*
 * Drives a text channel's echo window through whole jobs: open, write lines, close, with the
 * user's clicks and keys and the loss of the owner window mixed in. Everything runs on one thread,
 * and queued actions get their turn only while a write or close call processes messages. So an
 * action has to be queued with Post or Later before the call that is to run it, and the call's
 * result then shows how the job reacted. The channel belongs to the fixture and must be closed or
 * reset before the base fixture looks for left-over windows.
 */
#include "support/win/HWTxEcho2.h"
#include "common/vx_tmp.h"

#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <optional>
#include <vector>

#include "platform/os/osend.h"
#include "platform/qt/VxText.h"
#include "support/HWpos.h"
#include "HWTxEcho2_test_util.h"
#include "win_drive.h"
#include "platform/qt/VxScreen.h"
#include "win_test_util.h"

namespace {
using txtwin::FindForm;
using txtwin::Later;
using txtwin::ModalWatch;
using txtwin::Post;

// Adds one channel to the base fixture. The base installs the hooks and loads the message table
// first, since the tests compare button texts and captions with MsgText.
struct EchoWindow : txtwin::ChannelWindows {
  TextChannel ch;
  void SetUp() override {
    ChannelWindows::SetUp();
    InitTextChannel(ch, 0);
  }
  void TearDown() override {
    // Resetting drops an echo window that a failed test left open. It has to come before the base
    // TearDown, which reports a surviving TTextEcho as left over and removes the channel hooks.
    InitTextChannel(ch, 0);
    ChannelWindows::TearDown();
  }
  // A display-only channel with an echo window.
  TTextEcho *OpenEcho(bool live, int32_t step, QWidget *owner = nullptr) {
    // A failed open is recorded but does not end the test, so callers check the returned pointer
    // before using it. The step becomes the window's RefreshInterval, the number of lines between
    // two rounds of message processing.
    EXPECT_EQ(OpenTextChannel(ch, "", 182, 0, 0, step, 0, kTxtCreate, live, kTxtNoDisplay, owner, nullptr, false,
                              false),
              0);
    return FindForm<TTextEcho>("TTextEcho");
  }
  int32_t Write(int i) { return WriteTextChannel(ch, "line " + std::to_string(i), 0, 0, true); }
};

// Empty parts are skipped, so an empty memo gives an empty list and not one empty string. Blank
// lines in a memo would not be counted either.
QStringList MemoLines(TTextEcho *e) { return e->Memo1->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts); }

TEST_F(EchoWindow, FillsWhileTheJobWrites) {
  TTextEcho *e = OpenEcho(true, 1);
  ASSERT_NE(e, nullptr);
  EXPECT_TRUE(e->isVisible());
  EXPECT_EQ(e->Caption(), MsgText(182));
  EXPECT_EQ(GetText(e->Button1), MsgText(183));
  EXPECT_EQ(GetText(e->Button2), MsgText(179));
  // A third of the test screens is below the minimum of 600 x 600; centred.
  EXPECT_EQ(e->Width(), 600);
  // The size is clamped first and the position worked out from the clamped size: on a screen 1000
  // wide, Left would be (1000 - 600) / 2 = 200.
  EXPECT_EQ(e->Height(), 600);
  EXPECT_EQ(e->Left(), (ScreenWidth() - 600) / 2);
  EXPECT_EQ(e->Top(), (ScreenHeight() - 600) / 2);
  for (int i = 1; i <= 5; ++i) {
    ASSERT_EQ(Write(i), 0);
    // With a step of 1 the line is in the memo as soon as the write returns, so both counts follow
    // i exactly.
    EXPECT_EQ(MemoLines(e).size(), i);
    EXPECT_EQ(e->LineCount, i);
  }
  EXPECT_EQ(MemoLines(e).last(), "line 5");
  wintest::SaveShot(e, "TTextEcho");
  // Closing with wait: the job waits until the user presses the close button.
  bool checked = false;
  // Queued before the close because CloseTextChannel does not return until the button is pressed.
  // By the time this runs the job is done: the pause button is disabled and Button2 has changed
  // its text from message 179 to 170.
  Post([&] {
    EXPECT_FALSE(e->Button1->isEnabled());
    EXPECT_EQ(GetText(e->Button2), MsgText(170));
    checked = true;
    wintest::DriveWindow::Click(e->Button2);
  });
  EXPECT_EQ(CloseTextChannel(ch, false, true), 0);
  // Shows that the close really processed messages and waited; without this the checks in the
  // queued action could be missed unnoticed.
  EXPECT_TRUE(checked);
  EXPECT_EQ(FindForm<TTextEcho>("TTextEcho"), nullptr);
}

TEST_F(EchoWindow, LiveCloseWithoutWaitEndsAtOnce) {
  TTextEcho *e = OpenEcho(true, 1);
  ASSERT_NE(e, nullptr);
  ASSERT_EQ(Write(1), 0);
  EXPECT_EQ(CloseTextChannel(ch, false, false), 0);
  EXPECT_EQ(FindForm<TTextEcho>("TTextEcho"), nullptr);
}

TEST_F(EchoWindow, PauseHoldsTheJobUntilContinue) {
  TTextEcho *e = OpenEcho(true, 1);
  ASSERT_NE(e, nullptr);
  std::vector<std::string> events;
  int linesWhilePaused = -1;
  for (int i = 1; i <= 8; ++i) {
    if (i == 4) {
      Post([&] {
        wintest::DriveWindow::Click(e->Button1);
        events.push_back("pause");
        EXPECT_TRUE(e->Paused);
        EXPECT_EQ(GetText(e->Button1), MsgText(194));
        // The second click needs its own timer: the pause is held by the write call, so no code
        // after Write(i) could release it.
        Later(40, [&] {
          linesWhilePaused = MemoLines(e).size();
          events.push_back("continue");
          wintest::DriveWindow::Click(e->Button1);
          EXPECT_FALSE(e->Paused);
          EXPECT_EQ(GetText(e->Button1), MsgText(183));
        });
      });
    }
    ASSERT_EQ(Write(i), 0);
    events.push_back("wrote " + std::to_string(i));
  }
  const std::vector<std::string> expected{"wrote 1", "wrote 2", "wrote 3", "pause",   "continue",
                                          "wrote 4", "wrote 5", "wrote 6", "wrote 7", "wrote 8"};
  EXPECT_EQ(events, expected);
  EXPECT_EQ(linesWhilePaused, 4);
  EXPECT_EQ(CloseTextChannel(ch, false, false), 0);
}

// Enter while the listing still runs, with the keyboard on its pause or stop button, neither
// pauses nor stops the job: it is the reader's OK typed early, and the listing closes once done.
TEST_F(EchoWindow, EnterWhileTheJobRunsClosesTheListingOnceItIsDone) {
  for (const char *focus : {"Button1", "Button2"}) {
    SCOPED_TRACE(focus);
    TTextEcho *e = OpenEcho(true, 1);
    ASSERT_NE(e, nullptr);
    // Becomes null when the window is destroyed, so the deadline below does not click on a window
    // that has already closed.
    QPointer<TTextEcho> alive(e);
    bool typed = false;
    for (int i = 1; i <= 6; ++i) {
      if (i == 3) {
        Post([&] {
          e->findChild<QPushButton *>(focus)->setFocus();
          typed = wintest::DriveWindow(e).Key(Qt::Key_Return);
          EXPECT_FALSE(e->Paused);
          EXPECT_FALSE(e->Stopped);
        });
      }
      ASSERT_EQ(Write(i), 0) << i;
    }
    EXPECT_TRUE(typed);
    EXPECT_EQ(MemoLines(e).size(), 6);
    // Were the end to wait for the reader after all, the deadline presses its OK.
    bool waited = false;
    // Local to the loop body, so leaving the round destroys the timer and a deadline from the
    // first button cannot fire in the second round.
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, [&] {
      if (!alive) return;
      waited = true;
      wintest::DriveWindow::Click(e->Button2);
    });
    deadline.start(60000);
    EXPECT_EQ(CloseTextChannel(ch, false, true), 0);
    EXPECT_FALSE(waited);
    EXPECT_EQ(FindForm<TTextEcho>("TTextEcho"), nullptr);
  }
}

// Each way of stopping runs inside a write, and that write already returns kTxtErrStopped. The
// window itself stays until the channel is closed.
TEST_F(EchoWindow, StopButtonEscAndFrameEndTheJob) {
  const struct {
    const char *how;
    std::function<void(TTextEcho *)> act;
  } cases[] = {
      {"stop button", [](TTextEcho *e) { wintest::DriveWindow::Click(e->Button2); }},
      {"Esc", [](TTextEcho *e) { wintest::DriveWindow(e).Key(Qt::Key_Escape); }},
      {"frame", [](TTextEcho *e) { wintest::DriveWindow(e).CloseByFrame(); }},
      {"stop while paused",
       [](TTextEcho *e) {
         wintest::DriveWindow::Click(e->Button1);
         // The stop comes from a timer because the job first has to be held in the pause. The
         // window pointer is captured by value, as the parameter e no longer exists when the timer
         // fires.
         Later(20, [e] { wintest::DriveWindow::Click(e->Button2); });
       }},
  };
  // In a program run the stop ends the run too (a break it holds until it has ended);
  // outside one only the job.
  for (bool inRun : {false, true})
  for (const auto &c : cases) {
    // Optional, so that the same loop body runs with and without a program run, and so that the
    // run can be ended by reset() before the last check.
    std::optional<StopScope> run;
    if (inRun) run.emplace(true);
    TTextEcho *e = OpenEcho(true, 1);
    ASSERT_NE(e, nullptr);
    ASSERT_EQ(Write(1), 0);
    Post([&] { c.act(e); });
    EXPECT_EQ(Write(2), kTxtErrStopped) << c.how;
    // The stop is lasting: no new action is queued here, yet the next write is refused as well.
    EXPECT_EQ(Write(3), kTxtErrStopped) << c.how;
    EXPECT_EQ(StopRequested(), inRun) << c.how;
    EXPECT_TRUE(FindForm<TTextEcho>("TTextEcho")) << c.how;  // still there until the close
    EXPECT_EQ(CloseTextChannel(ch, false, false), 0);
    EXPECT_EQ(FindForm<TTextEcho>("TTextEcho"), nullptr);
    ClearErrorStack();
    // Ending the run also withdraws its stop request. Were it to remain, the next round would
    // start with a stop already pending.
    run.reset();
    EXPECT_FALSE(StopRequested()) << c.how;
  }
}

TEST_F(EchoWindow, MessagesAreProcessedEveryNthLine) {
  for (int n : {1, 3}) {
    TTextEcho *e = OpenEcho(true, n);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->RefreshInterval, n);
    for (int round = 0; round < 2; ++round) {
      bool ran = false;
      Post([&] { ran = true; });
      for (int i = 1; i <= n; ++i) {
        ASSERT_EQ(Write(i), 0);
        EXPECT_EQ(ran, i == n) << "interval " << n << " line " << i;
      }
    }
    EXPECT_EQ(CloseTextChannel(ch, false, false), 0);
  }
}

TEST_F(EchoWindow, NotLiveShowsEverythingAtTheEnd) {
  for (bool byEsc : {false, true}) {
    TTextEcho *e = OpenEcho(false, 1);
    ASSERT_NE(e, nullptr);
    EXPECT_FALSE(e->isVisible());
    for (int i = 1; i <= 3; ++i) ASSERT_EQ(Write(i), 0);
    ASSERT_EQ(WriteTextChannel(ch, "tail", 0, 0, false), 0);  // a line that is never ended
    EXPECT_FALSE(e->isVisible());
    QStringList shown;
    // Has to exist before the close, which blocks in the modal window. The watch's timer finds the
    // window from within that wait and answers it.
    ModalWatch w("TTextEcho", [&](QWidget *) {
      shown = MemoLines(e);
      EXPECT_EQ(GetText(e->Button1), MsgText(170));
      EXPECT_FALSE(e->Button2->isVisible());
      if (byEsc) wintest::DriveWindow(e).Key(Qt::Key_Escape);
      else wintest::DriveWindow::Click(e->Button1);
    });
    EXPECT_EQ(CloseTextChannel(ch, false, true), 0);
    EXPECT_TRUE(w.Seen());
    // The close also delivers text whose line was never ended, so "tail" appears as a line of its
    // own.
    EXPECT_EQ(shown, (QStringList{"line 1", "line 2", "line 3", "tail"}));
    EXPECT_EQ(FindForm<TTextEcho>("TTextEcho"), nullptr);
  }
}

TEST_F(EchoWindow, TextWithoutLineEndWaitsForTheRestOfTheLine) {
  TTextEcho *e = OpenEcho(true, 1);
  ASSERT_NE(e, nullptr);
  // The unfinished text is held back from both the memo and the line count until a later write
  // ends the line; "ab" and "cd" then arrive as the single line "abcd".
  ASSERT_EQ(WriteTextChannel(ch, "ab", 0, 0, false), 0);
  EXPECT_TRUE(MemoLines(e).isEmpty());
  EXPECT_EQ(e->LineCount, 0);
  ASSERT_EQ(WriteTextChannel(ch, "cd", 0, 0, true), 0);
  EXPECT_EQ(MemoLines(e), QStringList{"abcd"});
  EXPECT_EQ(e->LineCount, 1);
  // Windows-1252 texts reach the screen as they are meant.
  ASSERT_EQ(WriteTextChannel(ch, "gr\xFC\xDF", 0, 0, true), 0);
  EXPECT_EQ(MemoLines(e).last(), QString::fromUtf8("grüß"));
  EXPECT_EQ(CloseTextChannel(ch, false, false), 0);
}

TEST_F(EchoWindow, LayoutFollowsTheSize) {
  TTextEcho *e = OpenEcho(true, 1);
  ASSERT_NE(e, nullptr);
  e->resize(900, 700);
  QApplication::processEvents();
  const int bh = SystemBtHeight;
  // At a width of 900 the buttons cover 20 to 430 and 450 to 860, 20 apart. The memo ends 32 above
  // the place where the buttons end at the window's bottom edge less bh, which leaves 16 between
  // memo and buttons.
  EXPECT_EQ(e->Button1->geometry(), QRect(20, 700 - bh - 16, 410, bh));
  EXPECT_EQ(e->Button2->geometry(), QRect(450, 700 - bh - 16, 410, bh));
  EXPECT_EQ(e->Memo1->geometry(), QRect(20, 25, 860, 700 - bh - 25 - 32));
  e->resize(300, 300);
  EXPECT_EQ(e->Width(), 600);  // never below the minimum
  EXPECT_EQ(CloseTextChannel(ch, false, false), 0);
}

TEST_F(EchoWindow, MemoTakesTheLinesInsteadOfAWindow) {
  auto *memo = new QPlainTextEdit;
  memo->setPlainText("old text");
  TMemoLink link(memo);
  ASSERT_EQ(OpenTextChannel(ch, "", 182, 0, 0, 1, 0, kTxtCreate, true, kTxtNoDisplay, nullptr, &link, false, false),
            0);
  EXPECT_EQ(FindForm<TTextEcho>("TTextEcho"), nullptr);
  EXPECT_TRUE(memo->toPlainText().isEmpty());
  ASSERT_EQ(Write(1), 0);
  ASSERT_EQ(WriteTextChannel(ch, "half", 0, 0, false), 0);
  ASSERT_EQ(Write(2), 0);
  EXPECT_EQ(memo->toPlainText(), "line 1\nhalf\nline 2");
  delete memo;  // the caller's memo goes away: lines are dropped, nothing breaks
  EXPECT_EQ(Write(3), 0);
  EXPECT_EQ(CloseTextChannel(ch, false, false), 0);
}

// ---- the owner closes while a job runs

TEST_F(EchoWindow, OwnerClosingDuringALiveJob) {
  auto *owner = new QWidget;
  owner->show();
  TTextEcho *e = OpenEcho(true, 1, owner);
  ASSERT_NE(e, nullptr);
  int32_t r = 0;
  int lines = 0;
  for (int i = 1; i <= 10 && r == 0; ++i) {
    // Deletes the owner from within Write(4), which takes the echo window with it. The same write
    // must notice this and return kTxtErrStopped, so the loop ends with lines at 4 and e must not
    // be used any more.
    if (i == 4) Post([&] { delete owner; });
    r = Write(i);
    ++lines;
  }
  EXPECT_EQ(r, kTxtErrStopped);
  EXPECT_EQ(lines, 4);
  EXPECT_EQ(FindForm<TTextEcho>("TTextEcho"), nullptr);
  EXPECT_EQ(CloseTextChannel(ch, false, true), 0);
}

TEST_F(EchoWindow, OwnerClosingWhilePaused) {
  auto *owner = new QWidget;
  owner->show();
  TTextEcho *e = OpenEcho(true, 1, owner);
  ASSERT_NE(e, nullptr);
  Post([&] {
    // The owner goes while the write is held by the pause. The write has to come back with
    // kTxtErrStopped, as nobody is left to press continue.
    wintest::DriveWindow::Click(e->Button1);
    Later(20, [&] { delete owner; });
  });
  EXPECT_EQ(Write(1), kTxtErrStopped);
  EXPECT_EQ(CloseTextChannel(ch, false, true), 0);
}

TEST_F(EchoWindow, OwnerClosingBetweenLinesOfAHiddenEcho) {
  auto *owner = new QWidget;
  owner->show();
  ASSERT_NE(OpenEcho(false, 1, owner), nullptr);
  ASSERT_EQ(Write(1), 0);
  // Deleted directly and not through a queued action, so no write is running at that moment. The
  // loss is noticed by the next write.
  delete owner;
  EXPECT_EQ(Write(2), kTxtErrStopped);
  EXPECT_EQ(CloseTextChannel(ch, false, true), 0);
}

TEST_F(EchoWindow, OwnerClosingWhileTheEndWaits) {
  for (bool live : {true, false}) {
    auto *owner = new QWidget;
    owner->show();
    ASSERT_NE(OpenEcho(live, 1, owner), nullptr);
    ASSERT_EQ(Write(1), 0);
    // Fires while the close waits for the reader. Losing the owner ends that wait, and the close
    // still reports success, both for a live window and for one shown only at the end.
    Later(20, [&] { delete owner; });
    EXPECT_EQ(CloseTextChannel(ch, false, true), 0) << live;
    EXPECT_EQ(FindForm<TTextEcho>("TTextEcho"), nullptr);
  }
}

TEST_F(EchoWindow, ChannelDroppedWithoutCloseLeavesNoWindow) {
  ASSERT_NE(OpenEcho(true, 1), nullptr);
  ASSERT_EQ(Write(1), 0);
  // Resetting an open channel must release its window; the fixture's TearDown relies on this.
  InitTextChannel(ch, 0);
  EXPECT_EQ(FindForm<TTextEcho>("TTextEcho"), nullptr);
}

TEST_F(EchoWindow, EchoBesideAFile) {
  // mkdtemp writes the final name into the buffer it is given, so it needs the string's own
  // writable characters.
  std::string tmplText = VxTempTemplate("vxecho");
    char *tmpl = tmplText.data();
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::string file = std::string(tmpl) + "/OUT.TXT";
  ASSERT_EQ(OpenTextChannel(ch, file, 182, 0, 0, 1, 0, kTxtCreate, true, kTxtEcho, nullptr, nullptr, true, false), 0);
  TTextEcho *e = FindForm<TTextEcho>("TTextEcho");
  ASSERT_NE(e, nullptr);
  ASSERT_EQ(Write(1), 0);
  EXPECT_EQ(MemoLines(e), QStringList{"line 1"});
  EXPECT_EQ(CloseTextChannel(ch, false, false), 0);
  // The file has to go first, since rmdir removes only an empty directory.
  std::remove(file.c_str());
  rmdir(tmpl);
}

}  // namespace
