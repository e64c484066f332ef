// The error box of the command window, answered as a person does who reads the message and
// types on: whatever key or click closes it, the focus is back in the input line and the
// next line typed is whole.
// The engine's headers name members "slots", which Qt defines as a macro: they come first.
#include "tests/commands/win/command_window_fixture.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "support/win/win_paced_keys.h"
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
    EXPECT_TRUE(box.Answered());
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

// Enter and the next line typed on at once after the line that fails, at a person's pace,
// while the box comes up (the desktop gives it the keyboard late) or once it is up: Enter
// closes the box and the next line lands whole in the input line and runs.
TEST_F(CommandErrorBox, KeysTypedWhileTheBoxComesUpCloseItAndRunTheNextLine) {
  enum When { kWhileOpening, kOnceShown };
  const struct {
    int paceMs;
    When when;
  } rows[] = {{0, kWhileOpening},  {30, kWhileOpening}, {60, kWhileOpening}, {120, kWhileOpening},
              {250, kWhileOpening}, {0, kOnceShown},     {60, kOnceShown},    {250, kOnceShown}};
  fs::create_directories(dir_ / "a");
  OpenCommandWindow(owner_);
  ASSERT_TRUE(window_);
  QLineEdit *input = window_->ComboBox1->lineEdit();
  wintest::DriveWindow d(window_);
  wintest::KeyboardComesLate desktop("TErrorMes", 150);
  std::vector<wintest::PacedKey> next{{Qt::Key_Return, QStringLiteral("\r")}};
  for (const wintest::PacedKey &k : wintest::KeysOf(QStringLiteral("CD .."))) next.push_back(k);
  next.push_back({Qt::Key_Return, QStringLiteral("\r")});
  int n = 0;
  for (const auto &r : rows) {
    SCOPED_TRACE("row " + std::to_string(++n) + ", " + std::to_string(r.paceMs) + " ms");
    fs::current_path(dir_ / "a");
    wintest::ModalWatchdog watchdog(wintest::kStateMs);
    std::unique_ptr<wintest::PacedKeys> keys;
    bool detailsOpened = false;
    wintest::ModalAnswer box("TErrorMes", [&](QWidget *w) {
      if (r.when == kOnceShown) keys = std::make_unique<wintest::PacedKeys>(next, r.paceMs, r.paceMs, &desktop);
      QPointer<QWidget> up(w);
      wintest::WaitUntil([&] { return !up || !up->isVisible() || up->findChild<QWidget *>("DetailTxt")->isVisible(); },
                         wintest::kStateMs);
      detailsOpened = up && up->findChild<QWidget *>("DetailTxt")->isVisible();
    });
    ASSERT_TRUE(d.Click(input));
    ASSERT_TRUE(d.Type("USE NOSUCH"));
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_.data(), wintest::kStateMs));  // no key typed before Enter
    if (r.when == kWhileOpening) keys = std::make_unique<wintest::PacedKeys>(next, r.paceMs, r.paceMs, &desktop);
    ASSERT_TRUE(d.Key(Qt::Key_Return));
    EXPECT_TRUE(box.Answered());
    ASSERT_TRUE(wintest::WaitUntil([&] { return keys && keys->Done(); }, wintest::kStateMs));
    // The line ran: the folder above is the current one.
    const fs::path top = fs::canonical(dir_);
    ASSERT_TRUE(wintest::WaitUntil([&] { return window_ && window_->isEnabled() && fs::canonical(fs::current_path()) == top; },
                                   wintest::kStateMs))
        << "input: " << ToWin1252(input->text()) << ", last line typed: "
        << (window_ && !window_->History().empty() ? window_->History().front() : std::string());
    EXPECT_EQ(keys->Lost(), 0);
    EXPECT_FALSE(detailsOpened);
    EXPECT_FALSE(watchdog.Bit());
    EXPECT_EQ(ToWin1252(input->text()), "");
  }
  EXPECT_EQ(desktop.Count(), n);
}

// A name typed with letters beyond ASCII: the box names it as typed (upper-cased outside
// quotes), and a table in a folder of such a name opens.
TEST_F(CommandErrorBox, TheBoxNamesAFolderAsTyped) {
  const struct {
    QString letter, upper;
  } rows[] = {{QStringLiteral("\u00e4"), QStringLiteral("\u00c4")}, {QStringLiteral("\u00f6"), QStringLiteral("\u00d6")},
              {QStringLiteral("\u00fc"), QStringLiteral("\u00dc")}, {QStringLiteral("\u00df"), QStringLiteral("\u00df")},
              {QStringLiteral("\u00e9"), QStringLiteral("\u00c9")}, {QStringLiteral("\u017e"), QStringLiteral("\u017e")}};
  OpenCommandWindow(owner_);
  ASSERT_TRUE(window_);
  QLineEdit *input = window_->ComboBox1->lineEdit();
  wintest::DriveWindow d(window_);
  for (const auto &r : rows) {
    const QString folder = "G" + r.letter + "rten";
    SCOPED_TRACE(folder.toStdString());
    fs::create_directories(dir_ / folder.toStdString());
    fs::copy_file(VX_SOURCE_DIR "/data/demo/SPECIES.DBF", dir_ / folder.toStdString() / "SPECIES.DBF");
    fs::copy_file(VX_SOURCE_DIR "/data/demo/SPECIES.DBT", dir_ / folder.toStdString() / "SPECIES.DBT");
    for (const QString &line : {"USE " + folder, "USE \"" + folder + "/Nosuch\""}) {
      QString shown;
      wintest::ModalAnswer box("TErrorMes", [&](QWidget *w) {
        shown = w->findChild<QLabel *>("Label3")->text();
        wintest::DriveWindow(w).Key(Qt::Key_Return);
        if (w->isVisible()) wintest::GiveUp(w);
      });
      ASSERT_TRUE(d.Click(input));
      ASSERT_TRUE(d.Type(line));
      ASSERT_TRUE(d.Key(Qt::Key_Return));
      EXPECT_TRUE(box.Answered());
      ASSERT_TRUE(wintest::WaitUntil([&] { return window_ && window_->isEnabled(); }));
      const QString wanted = line.startsWith("USE \"") ? folder + "/Nosuch" : "G" + r.upper + "RTEN";
      // Tables are named upper-cased.
      EXPECT_TRUE(shown.contains(wanted, Qt::CaseInsensitive)) << shown.toStdString();
      EXPECT_EQ(LastMemoLine(), "Error");
    }
    Command(ToWin1252("USE " + folder + "/SPECIES"));
    EXPECT_EQ(LastMemoLine(), "OK");
    Command("USE");
  }
}

}  // namespace
