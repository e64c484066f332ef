// The error box of the command window, answered as a person does who reads the message and
// types on: whatever key or click closes it, the focus is back in the input line and the
// next line typed is whole.
// The engine's headers name members "slots", which Qt defines as a macro: they come first.
#include "tests/commands/win/command_window_fixture.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>

#include "support/win/win_test_util.h"

namespace {

namespace fs = std::filesystem;

class CommandErrorBox : public cmdwintest::CommandWindowFixture {
 protected:
  void SetUp() override {
    SetUpCommandEngine("vxeb", VX_SOURCE_DIR "/data/VX2COM.ERR");
    if (HasFatalFailure()) return;
    fs::create_directories(dir_ / "user");
    fs::current_path(dir_);
    UserDataDir = (dir_ / "user").string();
    owner_ = new QWidget();
  }
  void TearDown() override {
    delete window_.data();
    delete owner_;
    CommandWindowFixture::TearDown();
  }
  QWidget *owner_ = nullptr;
};

TEST_F(CommandErrorBox, KeysAfterTheBoxGoToTheInputLine) {
  enum Close { kReturn, kEnter, kEsc, kSpace, kClickOk };
  const struct {
    Close close;
    int paceMs;  // between the keys of the next line
  } rows[] = {{kReturn, 0}, {kReturn, 120}, {kEnter, 0}, {kEsc, 60}, {kSpace, 0}, {kClickOk, 250}};
  OpenCommandWindow(owner_);
  ASSERT_TRUE(window_);
  QLineEdit *input = window_->ComboBox1->lineEdit();
  wintest::DriveWindow d(window_);
  for (const auto &r : rows) {
    SCOPED_TRACE(static_cast<int>(r.close));
    bool detailsOpened = false;
    wintest::ModalAnswer box("TErrorMes", [&](QWidget *w) {
      wintest::DriveWindow b(w);
      EXPECT_EQ(QApplication::focusWidget(), w->findChild<QPushButton *>("OKBut"));
      switch (r.close) {
        case kReturn: b.Key(Qt::Key_Return); break;
        case kEnter: b.Key(Qt::Key_Enter, Qt::KeypadModifier); break;
        case kEsc: b.Key(Qt::Key_Escape); break;
        case kSpace: b.Key(Qt::Key_Space); break;
        case kClickOk: b.Click(w->findChild<QPushButton *>("OKBut")); break;
      }
      detailsOpened = w->findChild<QWidget *>("DetailTxt")->isVisible();
      if (w->isVisible()) wintest::GiveUp(w);
    });
    ASSERT_TRUE(d.Click(input));
    ASSERT_TRUE(d.Type("USE NOSUCH"));
    ASSERT_TRUE(d.Key(Qt::Key_Return));
    EXPECT_TRUE(box.Done());
    EXPECT_FALSE(detailsOpened);
    ASSERT_TRUE(wintest::WaitUntil([&] { return window_ && window_->isEnabled(); }));
    // The input line (the editable list box that holds it) has the focus.
    EXPECT_TRUE(QApplication::focusWidget() == input || QApplication::focusWidget() == window_->ComboBox1);
    for (const QChar c : QStringLiteral("CD ../samples")) {
      ASSERT_TRUE(d.Type(QString(c)));
      if (r.paceMs) QTest::qWait(r.paceMs);
    }
    EXPECT_EQ(ToWin1252(input->text()), "CD ../samples");
    input->clear();
  }
}

}  // namespace
