// The window drive of the tests: input goes where a person's would, and input that could not
// land fails with its reason.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <memory>

#include "platform/qt/VxForm.h"
#include "support/win/win_test_util.h"
#include "common/vx_deadlines.h"

namespace {
using wintest::DriveWindow;

// The failure texts a call reported.
std::vector<std::string> FailuresOf(const std::function<void()> &f) {
  ::testing::TestPartResultArray results;
  {
    ::testing::ScopedFakeTestPartResultReporter r(
        ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
    // The inner scope ends the interception before the texts are read, so expectations after the
    // call report to the running test again. A fatal assertion inside f returns from f alone.
    f();
  }
  std::vector<std::string> texts;
  for (int i = 0; i < results.size(); ++i) texts.emplace_back(results.GetTestPartResult(i).message());
  return texts;
}

// A shown form with one button (x 10 to 110, y 10 to 40) and an edit below it; the tests place
// their covers and menus around these positions. The click handler keeps this, so a Window must
// stay where it was constructed.
struct Window {
  Window() : form(new TForm(nullptr, "TDriveTest")) {
    form->setGeometry(100, 100, 400, 300);
    ok = MakeControl<QPushButton>(form.get(), "BtOk");
    ok->setGeometry(10, 10, 100, 30);
    QObject::connect(ok, &QPushButton::clicked, [this] { ++clicks; });
    edit = MakeControl<QLineEdit>(form.get(), "Ed1");
    edit->setGeometry(10, 60, 200, 24);
    form->show();
    // An EXPECT, since a constructor cannot use gtest's fatal assertions: a form that is not
    // exposed in time fails the test but lets it run on.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(form.get(), vxtest::kWindowMs));
  }
  std::unique_ptr<TForm> form;
  QPushButton *ok;
  QLineEdit *edit;
  int clicks = 0;
};

TEST(DriveWindow, ClicksAndKeysReachTheWidgets) {
  Window w;
  DriveWindow d(w.form.get());
  EXPECT_TRUE(d.Click("BtOk"));
  EXPECT_EQ(w.clicks, 1);
  EXPECT_TRUE(d.ClickAndType("Ed1", "Ab 1"));
  EXPECT_EQ(w.edit->text(), "Ab 1");
  // No click precedes this key: it relies on the edit still having the focus, with the cursor
  // after the 1.
  EXPECT_TRUE(d.Key(Qt::Key_Backspace));
  EXPECT_EQ(w.edit->text(), "Ab ");
}

TEST(DriveWindow, AClickThatCannotLandFailsWithItsReason) {
  struct Case {
    const char *what;
    std::function<void(Window &)> spoil;
    const char *reason;
  };
  // Each case gets a Window of its own, so one spoiling cannot leak into the next. Off screen, the
  // button starts near x 1580 + 10 = 1590, which counts on a screen that ends before the point
  // clicked.
  const Case cases[] = {
      {"hidden", [](Window &w) { w.ok->hide(); }, "not visible"},
      {"disabled", [](Window &w) { w.ok->setEnabled(false); }, "disabled"},
      {"covered",
       [](Window &w) {
         auto *cover = MakeControl<QLabel>(w.form.get(), "Cover");
         // Spans x 0 to 200 and y 0 to 50, so the whole button lies beneath it. A child added to a
         // form already shown stays hidden until its own show().
         cover->setGeometry(0, 0, 200, 50);
         cover->show();
       },
       "covered by QLabel Cover"},
      {"off screen", [](Window &w) { w.form->move(1580, 100); }, "off the screen"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Window w;
    c.spoil(w);
    QTest::qWait(10);
    const auto failures = FailuresOf([&] { DriveWindow(w.form.get()).Click("BtOk"); });
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_NE(failures[0].find(c.reason), std::string::npos) << failures[0];
    // The reported failure is not enough: the click must not have reached the button either.
    EXPECT_EQ(w.clicks, 0);
  }
}

TEST(DriveWindow, AModalWindowOpenedByAClickIsAnsweredFromATimer) {
  Window w;
  int result = -1;
  QObject::connect(w.ok, &QPushButton::clicked, [&] {
    // Lives on the handler's stack, so the answer may use the box only while ShowModal runs.
    TForm box(w.form.get(), "TBox");
    box.setGeometry(200, 200, 200, 100);
    auto *yes = MakeControl<QPushButton>(&box, "BtYes");
    yes->setGeometry(10, 10, 80, 30);
    box.SetButtonModalResult(yes, mrYes);
    result = box.ShowModal();
  });
  // The owner is blocked while the box runs: its edit takes no click; the box's button does.
  wintest::ModalAnswer answer("TBox", [&](QWidget *box) {
    // If an assertion here stops the answer early, ModalAnswer closes the box itself, so ShowModal
    // still returns.
    const auto failures = FailuresOf([&] { DriveWindow(w.form.get()).Click("Ed1"); });
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_NE(failures[0].find("blocked by the modal window TBox"), std::string::npos) << failures[0];
    DriveWindow(box).Click("BtYes");
  });
  // The answer has to be set up before this click, which opens the box and its nested event loop;
  // the polling timer fires inside that loop.
  EXPECT_TRUE(DriveWindow(w.form.get()).Click("BtOk"));
  EXPECT_TRUE(answer.Done());
  EXPECT_EQ(result, mrYes);
}

TEST(DriveWindow, MenusAreWalkedByClicks) {
  Window w;
  auto *bar = new QMenuBar(w.form.get());
  bar->setGeometry(0, 250, 400, 24);
  QMenu *view = bar->addMenu("&View");
  int zoomed = 0;
  view->addAction("Zoom &in", [&] { ++zoomed; });
  QMenu *more = view->addMenu("&More");
  // Adds 10 where the other action adds 1, so the final 11 proves that each ran once.
  more->addAction("Reset", [&] { zoomed += 10; });
  bar->show();
  DriveWindow d(w.form.get());
  // Entries are named without the & of their mnemonics.
  EXPECT_TRUE(d.ChooseMenu({"View", "Zoom in"}));
  EXPECT_TRUE(wintest::WaitUntil([&] { return zoomed == 1; }));
  EXPECT_TRUE(d.ChooseMenu({"View", "More", "Reset"}));
  EXPECT_TRUE(wintest::WaitUntil([&] { return zoomed == 11; }));
  EXPECT_EQ(FailuresOf([&] { d.ChooseMenu({"View", "Nothing"}); }).size(), 1u);
  // The failed walk can leave the View menu open.
  if (QWidget *popup = QApplication::activePopupWidget()) popup->close();
}

TEST(DriveWindow, TheFrameCloseGoesThroughTheFormsClose) {
  struct Closing : TForm {
    Closing() : TForm(nullptr, "TClosing") {}
    void FormClose(CloseAction &a) override {
      ++closes;
      // Hiding keeps the stack-allocated form alive, so closes can be read after the window is
      // gone.
      a = CloseAction::Hide;
    }
    int closes = 0;
  } form;
  form.setGeometry(100, 100, 200, 100);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form, vxtest::kWindowMs));
  DriveWindow d(&form);
  EXPECT_TRUE(d.CloseByFrame());
  EXPECT_TRUE(d.WaitGone());
  EXPECT_EQ(form.closes, 1);
}
}  // namespace
