// What a box of a typed command says is part of its outcome: whether the person reads it and
// presses Enter, or types the next line on at once (the box then closes on the first
// character), its text stays in the memo above the command's OK or Error, and the next line
// runs whole. Every box a command shows as it ends: the count of APPEND, its notices, a
// warning, an error, and the message of a CALL whose program failed.
// The engine's headers name members "slots", which Qt defines as a macro: they come first.
#include "tests/commands/win/command_window_fixture.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QAbstractButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "support/win/HWMsgBox.h"
#include "support/win/HWTxHooks.h"
#include "support/win/win_paced_keys.h"
#include "support/win/win_test_util.h"

namespace {

namespace fs = std::filesystem;

// The boxes that came up, each with the lines it showed (message, extra).
class BoxWatch : public QObject {
 public:
  BoxWatch() { qApp->installEventFilter(this); }
  ~BoxWatch() override { qApp->removeEventFilter(this); }
  struct Box {
    std::string kind, text, extra;
  };
  std::vector<Box> boxes;

 protected:
  bool eventFilter(QObject *o, QEvent *e) override {
    if (e->type() != QEvent::Show || !o->isWidgetType() || !static_cast<QWidget *>(o)->isWindow()) return false;
    const QString name = o->objectName();
    auto label = [o](const char *n) {
      auto *l = o->findChild<QLabel *>(n);
      return l ? GetText(l) : std::string();
    };
    if (name == "TErrorMes") {
      auto *extra = o->findChild<QLabel *>("Label3");
      boxes.push_back({"TErrorMes", label("Label2"), extra && !extra->isHidden() ? GetText(extra) : ""});
    } else if (name == "TECount") {
      boxes.push_back({"TECount", label("Label1"), ""});
    } else if (auto *m = qobject_cast<QMessageBox *>(o)) {
      boxes.push_back({"MsgBox", ToWin1252(m->text()), ""});
    }
    return false;
  }
};

class WhatTheBoxSays : public cmdwintest::CommandWindowFixture {
 protected:
  void SetUp() override {
    SetUpCommandEngine("vxbs", VX_SOURCE_DIR "/data/VX2COM.ERR");
    if (HasFatalFailure()) return;
    fs::create_directories(dir_ / "user");
    fs::copy(fs::path(VX_SOURCE_DIR) / "data" / "samples", dir_ / "samples", fs::copy_options::recursive);
    fs::current_path(dir_ / "samples");
    UserDataDir = (dir_ / "user").string();
    InstallTextChannelHooks();
    savedMsgBox_ = MsgBoxHook;
    MsgBoxHook = ShowWindowMsgBox;  // as the program sets it
    Write("BADNUM.CSV", "x01,\"Talca\",\"Chile\",-35.4,-71.6,\"Andes\"\r\n");
    // A curly apostrophe code page 437 lacks (a stand-in), a quote never closed, a record
    // longer than 2048 characters.
    Write("STANDIN.CSV", "701,\"Bassin d\xE2\x80\x99Orbigny\",\"France\",44.8,-0.6,\"Craie\"\r\n");
    Write("UNCLOSED.CSV", "705,\"Talca\r\n706,Andes\r\n");
    Write("LONGREC.CSV", "706,\"" + std::string(2100, 'a') + "\",\"Chile\",-35.4,-71.6,\"Andes\"\r\n");
    Write("BADRUN.PRF", "NOSUCHSTATEMENT 1\r\n");
    owner_ = new QWidget();
  }
  void TearDown() override {
    delete window_.data();
    delete owner_;
    RemoveTextChannelHooks();
    MsgBoxHook = savedMsgBox_;
    CommandWindowFixture::TearDown();
  }
  void Write(const char *name, const std::string &text) {
    std::ofstream(dir_ / "samples" / name, std::ios::binary) << text;
  }
  QWidget *owner_ = nullptr;
  MsgBoxHookFn savedMsgBox_ = nullptr;
};

struct BoxRow {
  const char *name;
  const char *line;
  const char *outcome;                  // the memo line after the boxes' texts
  std::vector<std::string> mustSay;     // what the memo keeps, besides every box's own text
  bool indexLost = false;               // an index file of the table cannot be built again
};

// The texts the memo keeps of the boxes a typed command shows.
std::vector<BoxRow> Rows() {
  return {
      {"DoneAndUnconverted", "APPEND CDF FROM BADNUM.CSV", "OK", {"1 " + MsgText(185), MsgText(1551) + " 1: LOC_ID"}},
      {"StandIns", "APPEND CDF FROM STANDIN.CSV", "OK", {MsgText(1866) + " 1: NAME"}},
      {"QuoteNeverClosed", "APPEND CDF FROM UNCLOSED.CSV", "OK", {MsgText(1827)}},
      {"LongRecord", "APPEND CDF FROM LONGREC.CSV", "OK", {MsgText(1831) + " 1"}},
      {"Error", "USE NOSUCH", "Error", {}},
      {"CallNotFound", "CALL NOSUCH.PRF", "Error", {MsgText(153) + " : NOSUCH.PRF."}},
      {"CallRunFails", "CALL BADRUN.PRF", "Error", {}},
      {"IndexNotBuiltAgain", "PACK", "OK", {MsgText(1817)}, true},
  };
}

bool HasLine(const std::vector<std::string> &lines, size_t from, size_t to, const std::string &text) {
  for (size_t i = from; i < to && i < lines.size(); ++i)
    if (lines[i].find(text) != std::string::npos) return true;
  return false;
}

// Each box kind × the pace of the next line × its first key (Enter to the box, or the next
// line typed on at once), the keys coming while the box comes up, the desktop giving the box
// the keyboard late.
TEST_F(WhatTheBoxSays, ItStaysInTheMemoAndTheNextLineRunsWhole) {
  OpenCommandWindow(owner_);
  ASSERT_TRUE(window_);
  QLineEdit *input = window_->ComboBox1->lineEdit();
  wintest::DriveWindow d(window_);
  ASSERT_TRUE(d.Click(input));
  ASSERT_TRUE(d.Type("USE SITES"));
  ASSERT_TRUE(d.Key(Qt::Key_Return));
  ASSERT_TRUE(wintest::WaitUntil([&] { return window_->isEnabled() && LastMemoLine() == "OK"; }));
  wintest::KeyboardComesLate desktop(QStringList{"TErrorMes", "TECount", "MsgBox"}, 150);
  int n = 0;
  for (const BoxRow &row : Rows()) {
    for (int paceMs : {0, 60, 150, 500}) {
      for (bool enterFirst : {false, true}) {
        ++n;
        SCOPED_TRACE(std::string(row.name) + ", " + std::to_string(paceMs) + " ms, " +
                     (enterFirst ? "Enter first" : "typed on"));
        const std::string product = std::to_string(n) + "*7";
        const std::string answer = product + " = " + std::to_string(n * 7);
        std::vector<wintest::PacedKey> next;
        if (enterFirst) next.push_back({Qt::Key_Return, QStringLiteral("\r")});
        for (const wintest::PacedKey &k : wintest::KeysOf(QString::fromStdString("? " + product))) next.push_back(k);
        next.push_back({Qt::Key_Return, QStringLiteral("\r")});
        wintest::ModalWatchdog watchdog(wintest::kStateMs);
        BoxWatch watch;
        if (row.indexLost) {
          // The index is open; its file's place is then taken by a folder, so PACK cannot build
          // it again (a warning: the pack itself is done).
          std::error_code ec;
          fs::remove_all(dir_ / "samples" / "SITESN.FIX", ec);
          Command("USE SITES");
          Command("INDEX ON NAME TO SITESN");
          ASSERT_EQ(LastMemoLine(), "OK");
          fs::remove(dir_ / "samples" / "SITESN.FIX");
          fs::create_directory(dir_ / "samples" / "SITESN.FIX");
        }
        const size_t before = MemoLines().size();
        ASSERT_TRUE(d.Click(input));
        ASSERT_TRUE(d.Type(QString::fromLatin1(row.line)));
        ASSERT_TRUE(QTest::qWaitForWindowActive(window_.data(), wintest::kStateMs));
        wintest::PacedKeys keys(next, paceMs, paceMs, &desktop);
        ASSERT_TRUE(d.Key(Qt::Key_Return));
        ASSERT_TRUE(wintest::WaitUntil([&] { return keys.Done(); }, wintest::kStateMs));
        ASSERT_TRUE(wintest::WaitUntil(
            [&] {
              const auto lines = MemoLines();
              return window_ && window_->isEnabled() && !QApplication::activeModalWidget() &&
                     HasLine(lines, before, lines.size(), answer);
            },
            wintest::kStateMs))
            << "the next line did not run; input: " << ToWin1252(input->text());
        EXPECT_EQ(keys.Lost(), 0);
        EXPECT_FALSE(watchdog.Bit());
        EXPECT_EQ(ToWin1252(input->text()), "");
        // The command's line, the boxes' texts, its outcome, then the next line.
        const auto lines = MemoLines();
        size_t at = before;
        while (at < lines.size() && lines[at] != row.line) ++at;
        size_t next_line = at;
        while (next_line < lines.size() && lines[next_line] != "? " + product) ++next_line;
        ASSERT_LT(next_line, lines.size());
        ASSERT_GT(next_line, at + 1);
        EXPECT_EQ(lines[next_line - 1], row.outcome);
        EXPECT_FALSE(watch.boxes.empty());
        std::string memo;
        for (size_t i = at; i <= next_line; ++i) memo += lines[i] + "|";
        SCOPED_TRACE("memo: " + memo);
        for (const auto &b : watch.boxes) {
          // A text of several lines stays line by line.
          std::istringstream said(b.text);
          for (std::string part; std::getline(said, part);) {
            part.erase(std::remove(part.begin(), part.end(), '\r'), part.end());
            if (!part.empty()) EXPECT_TRUE(HasLine(lines, at + 1, next_line - 1, part)) << b.kind << " said: " << part;
          }
          if (!b.extra.empty()) EXPECT_TRUE(HasLine(lines, at + 1, next_line - 1, b.extra)) << b.extra;
        }
        for (const std::string &said : row.mustSay)
          EXPECT_TRUE(HasLine(lines, at + 1, next_line - 1, said)) << "not in the memo: " << said;
      }
    }
  }
}

// A command file whose CALL fails: the run's message is its box (no second error box for the
// same failure), the line counts as an error: the file asks whether to go on (No) and stops.
TEST_F(WhatTheBoxSays, AFailedCallInACommandFileIsAnErrorShownOnce) {
  Write("CALLS.HPR", "CALL NOSUCH.PRF\r\n? 6*7\r\n");
  OpenCommandWindow(owner_);
  ASSERT_TRUE(window_);
  std::vector<std::string> shown;
  QTimer answer;
  QObject::connect(&answer, &QTimer::timeout, [&] {
    QWidget *w = QApplication::activeModalWidget();
    if (!w || !w->isVisible()) return;
    if (auto *m = qobject_cast<QMessageBox *>(w)) {
      shown.push_back(ToWin1252(m->text()));
      if (QAbstractButton *no = m->button(QMessageBox::No)) wintest::DriveWindow::Click(no);
      else wintest::DriveWindow(w).Key(Qt::Key_Return);
    } else {
      shown.push_back(w->objectName().toStdString());
      wintest::GiveUp(w);
    }
  });
  answer.start(5);
  Command("DO CALLS");
  ASSERT_TRUE(wintest::WaitUntil([&] { return window_->isEnabled() && !QApplication::activeModalWidget(); }));
  answer.stop();
  const auto lines = MemoLines();
  EXPECT_FALSE(HasLine(lines, 0, lines.size(), "6*7 = 42"));
  std::string memo;
  for (const auto &l : lines) memo += l + "|";
  for (const auto &b : shown) memo += " [" + b + "]";
  ASSERT_EQ(shown.size(), 3u) << memo;
  EXPECT_EQ(shown[0], MsgText(153) + " : NOSUCH.PRF.");
  EXPECT_EQ(shown[1], MsgText(331));  // go on?
  EXPECT_EQ(shown[2], "TErrorMes");   // the file stopped
  EXPECT_EQ(LastMemoLine(), "Error");
}

// A CALL whose program runs well is OK, as before.
TEST_F(WhatTheBoxSays, ACallThatRunsIsOk) {
  Write("GOOD.PRF", "DEFINE N,I\r\nMOV N,1\r\n");
  OpenCommandWindow(owner_);
  ASSERT_TRUE(window_);
  Command("CALL GOOD.PRF");
  EXPECT_EQ(LastMemoLine(), "OK");
}

// The memo shows its last lines, what a box said and OK or Error, after every command: also
// once a line wider than the memo made it scroll sideways (a German notice is one), and
// after the person clicked into the memo to read it or selected it all to copy it.
TEST_F(WhatTheBoxSays, TheMemoShowsItsLastLinesAfterEveryCommand) {
  OpenCommandWindow(owner_);
  ASSERT_TRUE(window_);
  window_->resize(700, 420);
  QPlainTextEdit *memo = window_->Memo1;
  // Scrolled to its end: the last line in sight, not one hidden below.
  const auto lastLineShown = [&] {
    const QScrollBar *bar = memo->verticalScrollBar();
    return wintest::WaitUntil([&] { return bar->value() == bar->maximum(); });
  };
  // A line wider than the memo while it still has room (the German hint it starts with is
  // one), then lines until it is full and more.
  Command("? \"" + std::string(150, 'w') + "\"");
  for (int i = 0; i < 12; ++i) {
    Command("? " + std::to_string(i));
    ASSERT_TRUE(lastLineShown()) << "after ? " << i;
  }
  struct Step {
    const char *what;
    std::function<void()> before;
    std::string line;
  } steps[] = {
      {"a line wider than the memo", [] {}, "? \"" + std::string(150, 'w') + "\""},
      {"the next command", [] {}, "? 2+2"},
      {"a notice", [] {}, "APPEND CDF FROM BADNUM.CSV"},
      {"a failed CALL", [] {}, "CALL NOSUCH.PRF"},
      {"a click into the memo first", [&] { wintest::DriveWindow::Click(memo->viewport(), Qt::LeftButton, {}, QPoint(20, 20)); },
       "? 3+3"},
      {"Ctrl+A in the memo first",
       [&] {
         wintest::DriveWindow::Click(memo->viewport(), Qt::LeftButton, {}, QPoint(20, 20));
         wintest::DriveWindow(window_).Key(Qt::Key_A, Qt::ControlModifier);
       },
       "? 4+4"},
  };
  Command("USE SITES");
  for (const Step &s : steps) {
    SCOPED_TRACE(s.what);
    s.before();
    // A notice or error box is answered as a person does, by Enter.
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
      if (QWidget *box = QApplication::activeModalWidget()) wintest::DriveWindow(box).Key(Qt::Key_Return);
    });
    answer.start(50);
    Command(s.line);
    ASSERT_TRUE(wintest::WaitUntil([&] { return !QApplication::activeModalWidget(); }));
    answer.stop();
    ASSERT_TRUE(lastLineShown()) << "last line: " << LastMemoLine();
  }
}

}  // namespace
