// The manuals walked as a user walks them. The test runs itself again as a child, started by
// scripts/start_program.sh as ./run.sh starts a program, with a fresh home and settings folder
// and no settings file, once as a first start and once as a later one. The child copies the
// samples with getting started's own command line and does what a manual shows in the
// program's window; boxes it did not expect fail it.
// The engine's headers name members "slots", which Qt defines as a macro: include this first.
#pragma once
#include "commands/HDCom.h"
#include "engine/HDIbuild.h"
#include "engine/HDSym.h"

#include "commands/win/HAComline2.h"

#include <QApplication>
#include <algorithm>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTimer>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "commands/HAMain2_testutil.h"
#include "commands/manual_blocks_testutil.h"
#include "commands/win/start_child_testutil.h"
#include "platform/os/osenv.h"
#include "platform/os/osfile.h"
#include "platform/os/osnames.h"
#include "platform/qt/VxText.h"
#include "support/HSmes3.h"
#include "support/HSstr1.h"
#include "support/win/HWTxHooks.h"
#include "taxonomy/win/HPFont.h"

namespace manualwalk {

namespace fs = std::filesystem;
using manualtest::Block;
using manualtest::Blocks;
using manualtest::Lines;
using startchild::Spawn;

inline const fs::path kDocs = fs::path(VX_SOURCE_DIR) / "docs";

inline std::string Manual(const std::string &name) { return starttest::Slurp(kDocs / name); }

// The text of a file a program wrote in code page 437, as UTF-8.
inline std::string Cp437AsUtf8(std::string bytes) {
  TranslateStr(bytes, kOemToAnsi);
  return OsAnsiToUtf8(bytes);
}

// True in the child that a walk test starts.
inline bool InChild() { return std::getenv("VX_WALK_CHILD") != nullptr; }

// The parent's side: the test named by filter runs in a child as a new user starts a program,
// a first time and a later time in the same home. afterEach checks the folders after a run
// (home, settings folder).
inline void RunAsNewUser(const std::string &filter,
                         const std::function<void(const fs::path &home, const fs::path &config)> &afterEach = {}) {
  std::string tmpl = (fs::temp_directory_path() / "vxwalkXXXXXX").string();
  ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
  const fs::path dir = tmpl, home = dir / "home", config = dir / "config";
  fs::create_directories(home);
  const std::string self = fs::read_symlink("/proc/self/exe").string();
  const std::string script = std::string(VX_SOURCE_DIR) + "/scripts/start_program.sh";
  for (const char *run : {"first start", "later start"}) {
    SCOPED_TRACE(run);
    std::string out;
    const int rc = Spawn(VX_SOURCE_DIR,
                         {{"HOME", home.string()}, {"XDG_CONFIG_HOME", config.string()}, {"VX_WALK_CHILD", "1"}},
                         {script, self, "--gtest_filter=" + filter}, out);
    EXPECT_EQ(rc, 0) << out;
    EXPECT_NE(out.find("[  PASSED  ] 1 test"), std::string::npos) << out;
    if (afterEach) afterEach(home, config);
  }
  std::error_code ec;
  fs::remove_all(dir, ec);
}

// The working folder the child was started in: <documents>/Vendrix.
inline std::string WorkFolder() { return OsDocumentsFolder() + "/Vendrix"; }

// Getting started's copy step, as written, run from the checkout; the programs of this build
// stand where a release build puts them.
inline void CopySamples() {
  std::string copy;
  for (const std::string &l : Lines(Manual("getting-started.md")))
    if (l.find("cp -r build/release/bin/samples") != std::string::npos) copy = l.substr(l.find("cp -r"));
  ASSERT_FALSE(copy.empty()) << "getting started shows no copy step";
  const std::string bin = fs::relative(VX_BIN_DIR, VX_SOURCE_DIR).string();
  copy.replace(copy.find("build/release/bin"), 17, bin);
  std::string out;
  ASSERT_EQ(Spawn(VX_SOURCE_DIR, {}, {"/bin/sh", "-c", copy}, out), 0) << copy << "\n" << out;
  ASSERT_TRUE(fs::exists(fs::path(WorkFolder()) / "samples" / "SITES.DBF")) << copy;
}

// The fenced blocks of a manual with the given first info word.
inline std::vector<Block> BlocksOf(const std::string &manual, const std::string &kind) {
  std::vector<Block> out;
  for (const Block &b : Blocks(Manual(manual)))
    if (!b.info.empty() && b.info[0] == kind) out.push_back(b);
  return out;
}

// The visible texts of a window's labels, in the order of their children.
inline std::string LabelTexts(QWidget *w) {
  std::string text;
  for (QLabel *l : w->findChildren<QLabel *>())
    if (!l->text().isEmpty()) text += (text.empty() ? "" : " ") + l->text().toStdString();
  return text;
}

// Clicks the first visible, enabled button of w.
inline void ClickAnyButton(QWidget *w) {
  for (QPushButton *b : w->findChildren<QPushButton *>())
    if (b->isVisible() && b->isEnabled()) {
      wintest::DriveWindow::Click(b);
      return;
    }
}

// Answers the windows a walk meets: the echo window of each listing and the count box of an
// append are closed, keeping their lines; other handles by their object name what a walk
// expects; every other box or error dialog (answered by a button) is noted as unexpected.
class Answerer : public QObject {
 public:
  Answerer() {
    timer_.setInterval(5);
    connect(&timer_, &QTimer::timeout, this, [this] { Poll(); });
    timer_.start();
  }
  std::vector<std::string> echoed;
  std::vector<std::string> boxSaid;  // the count boxes' texts, which the memo keeps too
  std::vector<std::string> unexpected;
  std::vector<std::string> questions;  // the answers given
  // Expected windows by object name: the handler answers one and says whether it did.
  std::vector<std::pair<QString, std::function<bool(QWidget *)>>> other;
  bool replaceIndex = true;  // a second walk finds the index of the first and builds it anew
  bool replaced = false;
  int fontsAsked = 0;  // the font dialog of a first start, answered with OK

 private:
  void Poll() {
    for (QWidget *w : QApplication::topLevelWidgets()) {
      if (!w->isVisible()) continue;
      const QString name = w->objectName();
      bool handled = false;
      for (auto &[n, handler] : other)
        if (n == name && handler(w)) handled = true;
      if (handled) continue;
      if (name == "TMRVFont") {
        if (auto *ok = w->findChild<QPushButton *>("BtOK"); ok && ok->isVisible() && w->isEnabled()) {
          ++fontsAsked;
          wintest::DriveWindow::Click(ok);
        }
      } else if (name == "TTextEcho") {
        QPushButton *close = nullptr;  // shown, once the listing ended, as the one "OK"
        for (const char *b : {"Button1", "Button2"})
          if (auto *p = w->findChild<QPushButton *>(b); p && p->isVisible() && p->isEnabled() &&
                                                          ToWin1252(p->text()) == MsgText(170))
            close = p;
        if (!close) continue;
        for (const QString &l : w->findChild<QPlainTextEdit *>("Memo1")->toPlainText().split('\n'))
          echoed.push_back(l.toStdString());
        wintest::DriveWindow::Click(close);
      } else if (name == "TECount") {  // the count box of APPEND: the manual shows its text
        echoed.push_back(LabelTexts(w));
        boxSaid.push_back(LabelTexts(w));
        if (auto *ok = w->findChild<QPushButton *>("Button1")) wintest::DriveWindow::Click(ok);
      } else if (name == "TFileDialog" && replaceIndex && !replaced) {
        for (QPushButton *b : w->findChildren<QPushButton *>())
          if (b->isVisible() && b->isEnabled() && ToWin1252(b->text()).find(MsgText(1362)) != std::string::npos) {
            replaced = true;
            questions.push_back(MsgText(1362));
            wintest::DriveWindow::Click(b);
            break;
          }
      } else if (name == "TErrorMes" || name == "TFileDialog") {
        std::string text = name.toStdString();
        for (QLabel *l : w->findChildren<QLabel *>()) text += " | " + l->text().toStdString();
        unexpected.push_back(text);
        ClickAnyButton(w);
      }
    }
  }
  QTimer timer_;
};

// Vendrix started in the child as the program starts it, with the hooks of the command window
// (listings in echo windows, the index's dialogs) and message boxes noted as unexpected.
class VendrixWalk {
 public:
  // install sets further hooks of the program before the start screen is made (its buttons
  // are enabled by the hooks that are set).
  explicit VendrixWalk(const std::function<void()> &install = {}) {
    StrLibInit();
    InstallTextChannelHooks();
    ConnectIndexDialogs();
    CreateCommandWindowHook = CreateCommandWindow;
    InstallFontSettings();  // the font dialog of the first start
    if (install) install();
    vendrix = std::make_unique<startchild::StartedVendrix>();
    EXPECT_EQ(vendrix->screen->StartError(), 0);
    MsgBoxHook = [](const std::string &caption, const std::string &text, int, intptr_t) -> int {
      Boxes().push_back(caption + " | " + text);
      return kIdOk;
    };
  }
  static std::vector<std::string> &Boxes() {
    static std::vector<std::string> boxes;
    return boxes;
  }

  // A command window opened by the start screen's button; it must stand in the working folder.
  void OpenCommandWindow() {
    wintest::DriveWindow start(vendrix->screen);
    ASSERT_TRUE(start.Click("BT_CL"));
    window.clear();
    ASSERT_TRUE(wintest::WaitUntil([&] {
      for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *c = qobject_cast<TVX2CL *>(w); c && c->isVisible()) window = c;
      return !window.isNull();
    }));
    EXPECT_EQ(fs::canonical(OsCurrentFolder()), fs::canonical(WorkFolder()))
        << "the command window is not in the working folder";
  }
  void CloseCommandWindow() {
    ASSERT_TRUE(wintest::DriveWindow(window).CloseByFrame());
    ASSERT_TRUE(wintest::WaitUntil([&] { return window.isNull() || !window->isVisible(); }));
  }

  std::vector<std::string> MemoLines() const {
    std::vector<std::string> l;
    for (QTextBlock b = window->Memo1->document()->begin(); b.isValid(); b = b.next())
      l.push_back(b.text().toStdString());
    return l;
  }

  // Types command and Enter; waits until the window says OK or Error with no listing and no
  // modal window left. Returns what the command showed (listing and count-box lines, then
  // the memo's lines between the command and its OK); the memo must say OK.
  std::vector<std::string> Type(const std::string &command) {
    const size_t before = MemoLines().size();
    answers.echoed.clear();
    answers.boxSaid.clear();
    // Typed as a person types: to the control that has the keyboard, which is the input
    // line once the window is up and after every command, with no click into it first.
    QLineEdit *input = window->ComboBox1->lineEdit();
    // (an editable combo box keeps the focus itself and hands the keys to its line)
    EXPECT_TRUE(wintest::WaitUntil([&] {
      QWidget *f = QApplication::focusWidget();
      return f == input || f == window->ComboBox1;
    }))
        << command << ": the input line has no keyboard; it is with "
        << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "nobody");
    QWidget *focus = QApplication::focusWidget() ? QApplication::focusWidget() : input;
    QTest::keyClicks(focus, QString::fromStdString(command));
    QTest::keyClick(focus, Qt::Key_Return);
    const auto echoShown = [] {
      for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->objectName() == "TTextEcho") return true;
      return false;
    };
    const bool ended = wintest::WaitUntil(
        [&] {
          const std::vector<std::string> m = MemoLines();
          return window->isEnabled() && !echoShown() && !QApplication::activeModalWidget() &&
                 m.size() > before + 1 && (m.back() == "OK" || m.back() == "Error");
        },
        wintest::kStateMs);
    EXPECT_TRUE(ended) << command << " did not end";
    QTest::qWait(20);
    ++commands;
    const std::vector<std::string> m = MemoLines();
    if (m.size() < before + 2) {
      ADD_FAILURE() << command << ": the memo shows no reply";
      return {};
    }
    EXPECT_EQ(m[before], command);
    EXPECT_EQ(m.back(), "OK") << command;
    std::vector<std::string> got = answers.echoed;
    std::vector<std::string> said = answers.boxSaid;
    for (auto l = m.begin() + static_cast<long>(before) + 1; l != m.end() - 1; ++l) {
      // What a count box said stands in the memo too: the manual shows it once, as the box.
      if (auto s = std::find(said.begin(), said.end(), *l); s != said.end()) {
        said.erase(s);
        continue;
      }
      got.push_back(*l);
    }
    EXPECT_TRUE(said.empty()) << command << ": the memo does not keep what the box said";
    return got;
  }

  // A "vendrix" block: lines ". command" each followed by what it shows.
  void RunBlock(const std::string &manual, const Block &b) {
    for (size_t i = 0; i < b.lines.size();) {
      const std::string line = b.lines[i];
      ASSERT_EQ(line.rfind(". ", 0), 0u) << manual << ": output before any command: " << line;
      const std::string command = line.substr(2);
      std::vector<std::string> want;
      for (++i; i < b.lines.size() && b.lines[i].rfind(". ", 0) != 0; ++i) want.push_back(b.lines[i]);
      SCOPED_TRACE(manual + ": " + command);
      EXPECT_EQ(Type(command), want);
      if (::testing::Test::HasFatalFailure()) return;
    }
  }

  // A "text NAME" block: the file a command wrote (code page 437, CR LF), byte for byte.
  static void CheckWrittenText(const std::string &manual, const Block &b) {
    SCOPED_TRACE(manual + ": " + b.info[1]);
    const fs::path written = fs::path(OsCurrentFolder()) / b.info[1];
    ASSERT_TRUE(fs::exists(written));
    std::string want;
    for (const std::string &l : b.lines) want += l + "\r\n";
    EXPECT_EQ(Cp437AsUtf8(starttest::Slurp(written)), want);
  }

  // What every walk checks at its end: no box it did not expect.
  void CheckNoUnexpectedBox() {
    EXPECT_TRUE(answers.unexpected.empty()) << answers.unexpected.front();
    EXPECT_TRUE(Boxes().empty()) << Boxes().front();
  }

  std::unique_ptr<startchild::StartedVendrix> vendrix;
  Answerer answers;
  QPointer<TVX2CL> window;
  int commands = 0;
};

// The table as other programs read it: dbfread's view of file in folder, the script's output.
inline std::string DbfRead(const std::string &folder, const std::string &script) {
  std::string out;
  EXPECT_EQ(Spawn(folder, {}, {"/usr/bin/python3", "-c", "import dbfread\n" + script}, out), 0) << out;
  return out;
}

}  // namespace manualwalk
