/*
 * Drives the progress window TCount from StartCount over repeated StepCount calls to EndCount,
 * first directly, then through the link that RunCountWindow returns, and last through a text
 * channel that counts its writes. StepCount updates labels and gauge and also handles waiting
 * events, and its false result is how a job learns that the person has cancelled. Input is
 * therefore queued with Post before a step and takes effect inside that step. EndCount takes the
 * window down, after an optional modal end box, so the TCount pointer must not be used after it.
 */
#include "support/win/HWCount3.h"
#include "common/vx_tmp.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QWindow>
#include <chrono>
#include <functional>
#include <optional>
#include <thread>

#include "platform/os/osend.h"
#include "platform/qt/VxText.h"
#include "support/win/HWAllCount3.h"
#include "HWTxEcho2_test_util.h"
#include "win_test_util.h"

namespace {
using txtwin::FindForm;
using txtwin::Later;
using txtwin::ModalWatch;
using txtwin::Post;

struct ProgressWindow : txtwin::ChannelWindows {
  // 182 is the message for the caption and 176 the one for Label1. s is the display step, and
  // autoInc makes StepCount advance the caller's counter itself. The window stays until EndCount,
  // so each test that starts one also has to end it.
  TCount *Start(int32_t label3Msg, int32_t s, int32_t start, int32_t total, bool autoInc,
                const std::string &title = "", QWidget *owner = nullptr) {
    auto *c = new TCount(owner);
    c->StartCount(182, 176, label3Msg, s, start, total, autoInc, title);
    return c;
  }
  // Ends the window without an end box.
  void End(TCount *c) { c->EndCount(0, 0, 0, ""); }
};

TEST_F(ProgressWindow, StartShowsTheTexts) {
  // A third message number of 0 means there is no second value: Label3 stays empty and SecondValue
  // is false.
  for (int32_t label3 : {0, 177}) {
    TCount *c = Start(label3, 1, 0, 10, false, "LIST.TXT");
    EXPECT_TRUE(c->isVisible());
    EXPECT_EQ(c->Caption(), MsgText(182) + " LIST.TXT");
    EXPECT_EQ(c->Left(), 64);
    EXPECT_EQ(c->Top(), 48);
    EXPECT_EQ(GetText(c->Label1), MsgText(176));
    EXPECT_EQ(GetText(c->Label2), "");
    EXPECT_EQ(GetText(c->Label3), label3 ? MsgText(177) : "");
    EXPECT_EQ(GetText(c->Label4), "");
    EXPECT_EQ(c->SecondValue, label3 != 0);
    EXPECT_EQ(GetText(c->CanBut), MsgText(179));
    // Being the default button doesn't mean that a typed Enter cancels: as the key tests below
    // show, the person must have clicked into the window first.
    EXPECT_TRUE(c->CanBut->isDefault());
    EXPECT_EQ(c->ProgressBar1->minimum(), 0);
    // The gauge runs in percent whatever the total is, here 0 to 100 for a total of 10.
    EXPECT_EQ(c->ProgressBar1->maximum(), 100);
    EXPECT_EQ(c->ProgressBar1->value(), 0);
    End(c);
  }
}

TEST_F(ProgressWindow, CounterShowsEveryStepthValue) {
  TCount *c = Start(0, 10, 0, 1000, true);
  int32_t counter = 0;
  std::vector<std::string> shown;
  for (int i = 0; i < 25; ++i) {
    // The counter is shown first and advanced afterwards, so call number i displays i. With a step
    // of 10 the label changes at 0, 10 and 20 and keeps its text in between.
    ASSERT_TRUE(c->StepCount(counter, 0));
    shown.push_back(GetText(c->Label2));
  }
  EXPECT_EQ(counter, 25);
  // The integer division rounds down to the last display step: for i = 24 it gives 24 / 10 * 10 =
  // 20.
  for (int i = 0; i < 25; ++i) EXPECT_EQ(shown[i], std::to_string(i / 10 * 10)) << i;  // never 5, 15 ...
  End(c);
}

TEST_F(ProgressWindow, GaugeAndRange) {
  const struct {
    int32_t start, total, counter;
    int gauge;
    // The range is total minus start. The expected gauge values fit (counter + 1) * 100 / range,
    // cut to a whole percent and kept within 0 to 100: 99 of 200 gives 50, 198 gives 99.5 and so
    // 99, 199 gives 100.
    const char *label2;
  } cases[] = {
      {0, 200, 0, 0, "0"},      {0, 200, 99, 50, "99"},  {0, 200, 198, 99, "198"},
      {0, 200, 199, 100, "199"}, {0, 200, 200, 100, "200"},
      {0, 200, 201, 0, ""},      // above the range: not shown at all
      {50, 50, 0, 0, "0"},       // range 0: the gauge stays at 0
      {50, 50, 1, 0, ""},
      {0, 10, -3, 0, "-3"},      // a negative counter never moves the gauge below 0
  };
  for (const auto &k : cases) {
    // A new window for each case: the empty Label2 expected above the range would otherwise still
    // hold the number of the case before.
    TCount *c = Start(0, 1, k.start, k.total, false);
    int32_t counter = k.counter;
    EXPECT_TRUE(c->StepCount(counter, 0));
    EXPECT_EQ(counter, k.counter);  // no auto-increment
    EXPECT_EQ(c->ProgressBar1->value(), k.gauge) << k.counter << " of " << k.total;
    EXPECT_EQ(GetText(c->Label2), k.label2);
    End(c);
  }
}

TEST_F(ProgressWindow, AboveTheRangeStillCounted) {
  TCount *c = Start(0, 1, 0, 5, true);
  // The counter may equal the range and is then still shown. The second call finds 6, which is
  // above it: the label keeps 5, but the counter goes on to 7 and the job isn't stopped.
  int32_t counter = 5;
  EXPECT_TRUE(c->StepCount(counter, 0));
  EXPECT_EQ(GetText(c->Label2), "5");
  EXPECT_TRUE(c->StepCount(counter, 0));
  EXPECT_EQ(counter, 7);
  EXPECT_EQ(GetText(c->Label2), "5");
  End(c);
}

// A job of 48 records steps the display every 5th: the last step shows 45. Its end count
// is shown all the same before the window waits behind an echo.
TEST_F(ProgressWindow, TheEndCountIsShownWhateverTheStep) {
  auto link = RunCountWindow(nullptr, 182, 176, 177, CountStep(48), 0, 48, false, "");
  TCount *c = FindForm<TCount>("TCount");
  ASSERT_NE(c, nullptr);
  for (int32_t i = 1; i <= 48; ++i) {
    // StepCount takes the counter by reference, so it gets a copy and the loop variable stays out
    // of its reach.
    int32_t counter = i;
    ASSERT_TRUE(link->StepCount(counter, i / 2));
  }
  // 46, 47 and 48 aren't multiples of 5, so the display still stands at 45 and the gauge at 46 *
  // 100 / 48 = 95.8, cut to 95.
  EXPECT_EQ(GetText(c->Label2), "45");
  EXPECT_EQ(c->ProgressBar1->value(), 95);
  // ShowCount pays no heed to the display step and brings both values and the gauge to their end,
  // while the window stays open until EndCount.
  link->ShowCount(48, 24);
  EXPECT_EQ(GetText(c->Label2), "48");
  EXPECT_EQ(GetText(c->Label4), "24");
  EXPECT_EQ(c->ProgressBar1->value(), 100);
  EXPECT_TRUE(c->isVisible());
  link->EndCount(0, 0, 0, "");
  EXPECT_EQ(FindForm<TCount>("TCount"), nullptr);
  // The headless window takes it too.
  StartCountHook_Set(nullptr);
  // With the hook taken away there is still a link, so a job can make the same calls without
  // asking whether a window exists.
  auto headless = StartCountWindow(nullptr, 182, 176, 0, 5, 0, 48, false, "");
  ASSERT_NE(headless, nullptr);
  headless->ShowCount(48, 0);
  headless->EndCount(0, 0, 0, "");
}

TEST_F(ProgressWindow, SecondValue) {
  TCount *c = Start(177, 1, 0, 100, false);
  int32_t counter = 1;
  c->StepCount(counter, 42);
  EXPECT_EQ(GetText(c->Label4), "42");
  c->StepCount(counter, -1);  // -1 leaves it as it is
  EXPECT_EQ(GetText(c->Label4), "42");
  // Unlike -1, a 0 is a real value and replaces the 42.
  c->StepCount(counter, 0);
  EXPECT_EQ(GetText(c->Label4), "0");
  End(c);
  // Without a second-value label the value is never shown.
  c = Start(0, 1, 0, 100, false);
  c->StepCount(counter, 42);
  EXPECT_EQ(GetText(c->Label4), "");
  End(c);
}

TEST_F(ProgressWindow, CancelByButtonEnterEscOrFrame) {
  const struct {
    const char *how;
    // For Enter and the blank, the action first clicks a part of the window that does nothing by
    // itself. That click is what makes the keys count as meant for this window; Esc and the
    // frame's close button work without it.
    std::function<void(TCount *)> act;
  } cases[] = {
      {"button", [](TCount *c) { wintest::DriveWindow::Click(c->CanBut); }},
      {"Enter once the person clicked into it",
       [](TCount *c) {
         wintest::DriveWindow::Click(c->Label1);
         wintest::DriveWindow(c).Key(Qt::Key_Return);
       }},
      {"a blank once the person clicked into it",
       [](TCount *c) {
         wintest::DriveWindow::Click(c->ProgressBar1);
         wintest::DriveWindow(c).Key(Qt::Key_Space);
       }},
      {"Esc", [](TCount *c) { wintest::DriveWindow(c).Key(Qt::Key_Escape); }},
      {"frame", [](TCount *c) { wintest::DriveWindow(c).CloseByFrame(); }},
  };
  // In a program run the cancel stops the run too (a break it holds until it has ended);
  // outside one it stops only the job.
  for (bool inRun : {false, true})
  for (const auto &k : cases) {
    // An engaged StopScope is a program run, an empty optional is none, so the same body covers
    // both.
    std::optional<StopScope> run;
    if (inRun) run.emplace(true);
    TCount *c = Start(0, 1, 0, 100, true);
    int32_t counter = 0;
    EXPECT_TRUE(c->StepCount(counter, 0));
    // The action waits in the event queue and is carried out inside the next StepCount, which must
    // already return false in that same call.
    Post([&] { k.act(c); });
    EXPECT_FALSE(c->StepCount(counter, 0)) << k.how;
    EXPECT_TRUE(c->Cancelled);
    EXPECT_EQ(StopRequested(), inRun) << k.how;
    // Ending the run gives up the break it held. Without this the stop request would carry over
    // into the next case.
    run.reset();
    EXPECT_FALSE(StopRequested()) << k.how;
    // After a cancel no end box comes.
    ModalWatch box("TECount", [](QWidget *w) { static_cast<TForm *>(w)->Close(); });
    // These are arguments that would normally bring up the end box, so it is the cancel alone that
    // keeps it away.
    c->EndCount(176, 182, 2, "");
    // Handles events a little longer, so that a box that comes late would still be noticed by the
    // check below.
    QTest::qWait(20);
    EXPECT_FALSE(box.Seen()) << k.how;
    EXPECT_EQ(FindForm<TCount>("TCount"), nullptr);
  }
}

// The window comes up by itself while the person may be typing on: Enter, a blank, Backspace,
// Tab or a character that reaches it then stops nothing, in a run or not, with or without the
// focus on the stop button.
TEST_F(ProgressWindow, KeysTypedOnStopNothing) {
  const struct {
    const char *how;
    Qt::Key key;
    // The key events carry their text as well, as those of a real keyboard do.
    QString text;
  } keys[] = {{"Enter", Qt::Key_Return, QStringLiteral("\r")}, {"keypad Enter", Qt::Key_Enter, QStringLiteral("\r")},
              {"blank", Qt::Key_Space, QStringLiteral(" ")},   {"Backspace", Qt::Key_Backspace, QStringLiteral("\b")},
              {"Tab", Qt::Key_Tab, QStringLiteral("\t")},      {"letter", Qt::Key_A, QStringLiteral("a")}};
  for (bool inRun : {false, true})
    for (bool buttonFocused : {false, true})
      for (const auto &k : keys) {
        SCOPED_TRACE(std::string(k.how) + (inRun ? " in a run" : "") + (buttonFocused ? ", button focused" : ""));
        std::optional<StopScope> run;
        if (inRun) run.emplace(true);
        TCount *c = Start(0, 1, 0, 100, true);
        int32_t counter = 0;
        EXPECT_TRUE(c->StepCount(counter, 0));
        if (buttonFocused) c->CanBut->setFocus();
        Post([&] {
          // The keys go to the native window handle and not to a chosen widget, so Qt's own focus
          // handling decides where they arrive.
          QWindow *win = c->windowHandle();
          QTest::sendKeyEvent(QTest::Click, win, k.key, k.text, {});
          // The key is sent twice because the first press must not make the window accept the
          // second one as a cancel.
          QTest::sendKeyEvent(QTest::Click, win, k.key, k.text, {});
        });
        EXPECT_TRUE(c->StepCount(counter, 0));
        // A further step gives a cancel that was only queued during the first one the chance to
        // show.
        EXPECT_TRUE(c->StepCount(counter, 0));
        EXPECT_FALSE(c->Cancelled);
        EXPECT_FALSE(StopRequested());
        End(c);
      }
}

// A slow job whose display steps lie far apart (each record a millisecond, the next display
// step 20,000 records on): the person is heard meanwhile. Esc typed into its counter and a
// click on Cancel stop it long before that step; a repaint asked of the window is done.
TEST_F(ProgressWindow, ASlowJobHearsThePersonBetweenDisplaySteps) {
  constexpr int32_t kStep = 20000;
  const struct {
    const char *how;
    std::function<void(TCount *)> act;
    bool cancels;
  } cases[] = {
      {"Esc", [](TCount *c) { wintest::DriveWindow(c).Key(Qt::Key_Escape); }, true},
      {"Cancel clicked", [](TCount *c) { wintest::DriveWindow::Click(c->CanBut); }, true},
      {"repaint", [](TCount *c) { c->Label1->update(); }, false},
  };
  for (const auto &k : cases) {
    SCOPED_TRACE(k.how);
    // The total is ten display steps, so the counter stays well inside the range for the whole
    // test.
    auto link = RunCountWindow(nullptr, 182, 176, 0, kStep, 0, 10 * kStep, true, "");
    TCount *c = FindForm<TCount>("TCount");
    ASSERT_NE(c, nullptr);
    int32_t counter = 0;
    // Shows 0 and moves the counter on to 1. The next display step is at 20,000, so whatever the
    // window notices before then comes from the handling of events between display steps.
    ASSERT_TRUE(link->StepCount(counter, 0));  // the first display step
    int paints = 0;
    // Counts the paint events that reach the label. Returning false lets each event go on to the
    // label, so watching doesn't change the painting.
    struct PaintCount : QObject {
      int *n;
      explicit PaintCount(int *p) : n(p) {}
      bool eventFilter(QObject *, QEvent *e) override {
        if (e->type() == QEvent::Paint) ++*n;
        return false;
      }
    } watch(&paints);
    c->Label1->installEventFilter(&watch);
    Post([&] { k.act(c); });
    bool going = true;
    // Ends on a cancel, at the next display step or, in the repaint case, after the first paint.
    // If nothing were heard, the loop would take 20,000 records of at least a millisecond, some 20
    // seconds, before the check on the counter fails.
    while (going && counter < kStep && (k.cancels || paints == 0)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));  // the record's work
      going = link->StepCount(counter, 0);
    }
    EXPECT_LT(counter, kStep) << "heard only at the next display step";
    EXPECT_EQ(going, !k.cancels);
    EXPECT_EQ(c->Cancelled, k.cancels);
    if (!k.cancels) EXPECT_GT(paints, 0);
    c->Label1->removeEventFilter(&watch);
    link->EndCount(0, 0, 0, "");
    EXPECT_EQ(FindForm<TCount>("TCount"), nullptr);
  }
}

TEST_F(ProgressWindow, EndBoxShowsTheCount) {
  TCount *c = Start(0, 1, 0, 100, true);
  int32_t counter = 0;
  for (int i = 0; i < 3; ++i) c->StepCount(counter, 0);
  std::string label, caption;
  bool hiddenMeanwhile = false;
  // EndCount returns only after the box has closed, so the box is examined and clicked from this
  // callback. The progress window still exists then, but has to be hidden.
  ModalWatch box("TECount", [&](QWidget *w) {
    auto *e = static_cast<TECount *>(w);
    label = GetText(e->Label1);
    caption = e->Caption();
    EXPECT_EQ(GetText(e->Button1), "OK");
    EXPECT_TRUE(e->windowFlags() & Qt::WindowCloseButtonHint);
    hiddenMeanwhile = !c->isVisible();
    wintest::SaveShot(e, "TECount");
    wintest::DriveWindow::Click(e->Button1);
  });
  // The arguments are the message, the caption, the count and a text to follow. The three steps
  // above have brought the counter to 3, and the label reads count, message, text with a blank
  // between them.
  c->EndCount(176, 182, counter, "(LIST.TXT)");
  EXPECT_TRUE(box.Seen());
  EXPECT_TRUE(hiddenMeanwhile);
  EXPECT_EQ(label, "3 " + MsgText(176) + " (LIST.TXT)");
  EXPECT_EQ(caption, MsgText(182));
  EXPECT_EQ(FindForm<TCount>("TCount"), nullptr);
}

TEST_F(ProgressWindow, EndBoxClosesByItsFrameToo) {
  // There is no delete for this object: closing the box has to dispose of it, which the last check
  // of the test confirms.
  auto *e = new TECount(nullptr);
  ModalWatch box("TECount", [](QWidget *w) { wintest::DriveWindow(w).CloseByFrame(); });
  e->ShowEndMessage(176, 182, 7, "");
  EXPECT_TRUE(box.Seen());
  EXPECT_EQ(FindForm<TECount>("TECount"), nullptr);
}

TEST_F(ProgressWindow, ChannelCountsBesideAFile) {
  std::string tmplText = VxTempTemplate("vxcount");
    // mkdtemp writes the final directory name into this buffer. tmpl points into tmplText, so the
    // string has to live, unchanged, until the rmdir at the end.
    char *tmpl = tmplText.data();
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::string file = std::string(tmpl) + "/OUT.TXT";
  TextChannel ch;
  InitTextChannel(ch, 0);
  ASSERT_EQ(OpenTextChannel(ch, file, 182, 176, 177, 2, 10, kTxtCreate, true, kTxtProgress, nullptr, nullptr, true,
                            false),
            0);
  TCount *c = FindForm<TCount>("TCount");
  ASSERT_NE(c, nullptr);
  // The channel is told the record number with every write, so the window must not count by
  // itself.
  EXPECT_FALSE(c->AutoIncrement);
  EXPECT_EQ(c->Step, 2);
  // With a step of 2 the display changes at records 2 and 4. It ends with 4 and the second value
  // 40, and the gauge stands at (4 + 1) * 100 / 10 = 50.
  for (int32_t i = 1; i <= 4; ++i) ASSERT_EQ(WriteTextChannel(ch, "x", i, i * 10, true), 0);
  EXPECT_EQ(GetText(c->Label2), "4");
  EXPECT_EQ(GetText(c->Label4), "40");
  wintest::SaveShot(c, "TCount");
  EXPECT_EQ(c->ProgressBar1->value(), 50);
  Post([&] { wintest::DriveWindow::Click(c->CanBut); });
  // The queued click is handled inside this write, which reports the stop to the caller. Closing
  // the channel afterwards still succeeds and takes the window away.
  EXPECT_EQ(WriteTextChannel(ch, "x", 6, 0, true), kTxtErrStopped);
  EXPECT_EQ(CloseTextChannel(ch, false, false), 0);
  EXPECT_EQ(FindForm<TCount>("TCount"), nullptr);
  // rmdir removes only an empty directory, so the file goes first.
  std::remove(file.c_str());
  rmdir(tmpl);
}

TEST_F(ProgressWindow, OwnerClosingWhileTheJobRuns) {
  auto *owner = new QWidget;
  owner->show();
  TextChannel ch;
  InitTextChannel(ch, 0);
  std::string tmplText = VxTempTemplate("vxcount");
    char *tmpl = tmplText.data();
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::string file = std::string(tmpl) + "/OUT.TXT";
  ASSERT_EQ(OpenTextChannel(ch, file, 182, 176, 0, 1, 100, kTxtCreate, true, kTxtProgress, owner, nullptr, true,
                            false),
            0);
  ASSERT_EQ(WriteTextChannel(ch, "a", 1, 0, true), 0);
  // The owner is deleted inside the next write, while the channel still has a progress window
  // belonging to it. That write and the one after it both have to report a stop, and the close
  // must still work.
  Post([&] { delete owner; });
  EXPECT_EQ(WriteTextChannel(ch, "b", 2, 0, true), kTxtErrStopped);
  EXPECT_EQ(WriteTextChannel(ch, "c", 3, 0, true), kTxtErrStopped);
  EXPECT_EQ(CloseTextChannel(ch, false, false), 0);
  std::remove(file.c_str());
  rmdir(tmpl);
}

TEST_F(ProgressWindow, OwnerClosingWhileTheEndBoxIsShown) {
  auto *owner = new QWidget;
  owner->show();
  TCount *c = Start(0, 1, 0, 10, true, "", owner);
  // Nothing here clicks the end box away. The deletion comes while EndCount is waiting for the box
  // and has to end that wait, or the test would hang.
  Later(30, [&] { delete owner; });
  c->EndCount(176, 182, 1, "");
  EXPECT_EQ(FindForm<TCount>("TCount"), nullptr);
  EXPECT_EQ(FindForm<TECount>("TECount"), nullptr);
}

}  // namespace
