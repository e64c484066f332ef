// The manuals of the command window walked as a user walks them: a new user (fresh home
// and settings folder, no settings file) starts Vendrix as ./run.sh does, copies the
// samples with getting started's own command line, opens the command window with the start
// screen's button and types every example line of every manual in order, pressing Enter.
// What the window and its echo windows show, and the files the manuals show as written,
// must be what the manuals print, byte for byte; the tables are read back by dbfread. The
// walk runs on a first start and again on a later one; any box it did not expect fails it.
// The engine's headers name members "slots", which Qt defines as a macro: they come first.
#include "commands/HDCom.h"
#include "engine/HDIbuild.h"
#include "engine/HDSym.h"

#include "commands/win/HAComline2.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTimer>
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "commands/HAMain2_testutil.h"
#include "commands/manual_blocks_testutil.h"
#include "commands/win/start_child_testutil.h"
#include "platform/os/osenv.h"
#include "platform/os/osfile.h"
#include "platform/qt/VxText.h"
#include "platform/os/osnames.h"
#include "support/HSmes3.h"
#include "support/HSstr1.h"
#include "support/win/HWTxHooks.h"

namespace {

namespace fs = std::filesystem;
using startchild::Spawn;

const fs::path kDocs = fs::path(VX_SOURCE_DIR) / "docs";
const std::string kStartScript = std::string(VX_SOURCE_DIR) + "/scripts/start_program.sh";
const char *const kWalkFilter = "--gtest_filter=ManualWalk.CommandWindowManualsWordForWord";

using manualtest::Block;
using manualtest::Blocks;
using manualtest::Lines;

// The text of a file a program wrote in code page 437, as UTF-8.
std::string Cp437AsUtf8(std::string bytes) {
  TranslateStr(bytes, kOemToAnsi);
  return OsAnsiToUtf8(bytes);
}

// Closes the echo window of each listing and the count box of an append, keeping their
// lines, and notes every other box or error dialog (answered by its OK) as unexpected.
class Answerer : public QObject {
 public:
  Answerer() {
    timer_.setInterval(5);
    connect(&timer_, &QTimer::timeout, this, [this] { Poll(); });
    timer_.start();
  }
  std::vector<std::string> echoed;
  std::vector<std::string> unexpected;
  std::vector<std::string> questions;  // the answers given
  bool replaced_ = false;

 private:
  void Poll() {
    for (QWidget *w : QApplication::topLevelWidgets()) {
      if (!w->isVisible()) continue;
      const QString name = w->objectName();
      if (name == "TTextEcho") {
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
        std::string text;
        for (QLabel *l : w->findChildren<QLabel *>())
          if (!l->text().isEmpty()) text += (text.empty() ? "" : " ") + l->text().toStdString();
        echoed.push_back(text);
        if (auto *ok = w->findChild<QPushButton *>("Button1")) wintest::DriveWindow::Click(ok);
      } else if (name == "TFileDialog" && !replaced_) {
        // A second walk finds the index of the first: the manual says to build it anew.
        for (QPushButton *b : w->findChildren<QPushButton *>())
          if (b->isVisible() && b->isEnabled() && ToWin1252(b->text()).find(MsgText(1362)) != std::string::npos) {
            replaced_ = true;
            questions.push_back(MsgText(1362));
            wintest::DriveWindow::Click(b);
            break;
          }
      } else if (name == "TErrorMes" || name == "TFileDialog") {
        std::string text = name.toStdString();
        for (QLabel *l : w->findChildren<QLabel *>()) text += " | " + l->text().toStdString();
        unexpected.push_back(text);
        for (QPushButton *b : w->findChildren<QPushButton *>())
          if (b->isVisible() && b->isEnabled()) {
            wintest::DriveWindow::Click(b);
            break;
          }
      }
    }
  }
  QTimer timer_;
};

std::vector<std::string> g_boxes;

// The child: Vendrix as ./run.sh starts it (the working folder is the current folder).
void WalkChild() {
  StrLibInit();
  // The hooks the program sets for the command window: listings in echo windows, the
  // index's dialogs, the window itself.
  InstallTextChannelHooks();
  ConnectIndexDialogs();
  CreateCommandWindowHook = CreateCommandWindow;
  startchild::StartedVendrix vendrix;
  ASSERT_EQ(vendrix.screen->StartError(), 0);
  MsgBoxHook = [](const std::string &caption, const std::string &text, int, intptr_t) -> int {
    g_boxes.push_back(caption + " | " + text);
    return kIdOk;
  };
  const std::string work = OsDocumentsFolder() + "/Vendrix";

  // Getting started's copy step, as written, from the checkout; the programs of this build
  // stand where a release build puts them.
  std::string copy;
  for (const std::string &l : Lines(starttest::Slurp(kDocs / "getting-started.md")))
    if (l.find("cp -r build/release/bin/samples") != std::string::npos) copy = l.substr(l.find("cp -r"));
  ASSERT_FALSE(copy.empty()) << "getting started shows no copy step";
  const std::string bin = fs::relative(VX_BIN_DIR, VX_SOURCE_DIR).string();
  copy.replace(copy.find("build/release/bin"), 17, bin);
  std::string out;
  ASSERT_EQ(Spawn(VX_SOURCE_DIR, {}, {"/bin/sh", "-c", copy}, out), 0) << copy << "\n" << out;
  ASSERT_TRUE(fs::exists(fs::path(work) / "samples" / "SITES.DBF")) << copy;

  const bool later = fs::exists(fs::path(work) / "samples" / "SITN.FIX");
  Answerer answers;
  // Each manual in a command window of its own, opened by the start screen's button.
  QPointer<TVX2CL> window;
  const auto openWindow = [&] {
    wintest::DriveWindow start(vendrix.screen);
    ASSERT_TRUE(start.Click("BT_CL"));
    window.clear();
    ASSERT_TRUE(wintest::WaitUntil([&] {
      for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *c = qobject_cast<TVX2CL *>(w); c && c->isVisible()) window = c;
      return !window.isNull();
    }));
    EXPECT_EQ(fs::canonical(OsCurrentFolder()), fs::canonical(work)) << "the command window is not in the working folder";
  };
  const auto memoLines = [&] {
    std::vector<std::string> l;
    for (QTextBlock b = window->Memo1->document()->begin(); b.isValid(); b = b.next())
      l.push_back(b.text().toStdString());
    return l;
  };
  const auto echoShown = [] {
    for (QWidget *w : QApplication::topLevelWidgets())
      if (w->isVisible() && w->objectName() == "TTextEcho") return true;
    return false;
  };

  int commands = 0;
  for (const char *manual : {"getting-started.md", "commands.md", "programs.md"}) {
    openWindow();
    if (::testing::Test::HasFatalFailure()) return;
    QLineEdit *input = window->ComboBox1->lineEdit();
    for (const Block &b : Blocks(starttest::Slurp(kDocs / manual))) {
      if (!b.info.empty() && b.info[0] == "vendrix") {
        for (size_t i = 0; i < b.lines.size();) {
          const std::string line = b.lines[i];
          ASSERT_EQ(line.rfind(". ", 0), 0u) << manual << ": output before any command: " << line;
          const std::string command = line.substr(2);
          std::vector<std::string> want;
          for (++i; i < b.lines.size() && b.lines[i].rfind(". ", 0) != 0; ++i) want.push_back(b.lines[i]);
          SCOPED_TRACE(std::string(manual) + ": " + command);
          const size_t before = memoLines().size();
          answers.echoed.clear();
          wintest::DriveWindow d(window);
          ASSERT_TRUE(d.Click(input));
          QTest::keyClicks(input, QString::fromStdString(command));
          QTest::keyClick(input, Qt::Key_Return);
          ASSERT_TRUE(wintest::WaitUntil(
              [&] {
                const std::vector<std::string> m = memoLines();
                return window->isEnabled() && !echoShown() && !QApplication::activeModalWidget() &&
                       m.size() > before + 1 &&
                       (m.back() == "OK" || m.back() == "Error");
              },
              30000));
          QTest::qWait(20);
          ++commands;
          const std::vector<std::string> m = memoLines();
          ASSERT_GE(m.size(), before + 2);
          EXPECT_EQ(m[before], command);
          EXPECT_EQ(m.back(), "OK");
          std::vector<std::string> got = answers.echoed;
          got.insert(got.end(), m.begin() + static_cast<long>(before) + 1, m.end() - 1);
          EXPECT_EQ(got, want);
        }
      }
      if (b.info.size() == 2 && b.info[0] == "text") {
        SCOPED_TRACE(std::string(manual) + ": " + b.info[1]);
        const fs::path written = fs::path(OsCurrentFolder()) / b.info[1];
        ASSERT_TRUE(fs::exists(written));
        std::string want;
        for (const std::string &l : b.lines) want += l + "\r\n";
        EXPECT_EQ(Cp437AsUtf8(starttest::Slurp(written)), want);
      }
    }
    ASSERT_TRUE(wintest::DriveWindow(window).CloseByFrame());
    ASSERT_TRUE(wintest::WaitUntil([&] { return window.isNull() || !window->isVisible(); }));
  }
  EXPECT_GE(commands, 12);
  EXPECT_TRUE(answers.unexpected.empty()) << answers.unexpected.front();
  EXPECT_EQ(answers.questions, later ? std::vector<std::string>{MsgText(1362)} : std::vector<std::string>{});
  EXPECT_TRUE(g_boxes.empty()) << g_boxes.front();

  // The table as other programs read it: the records the manuals appended and deleted.
  std::string dbf;
  ASSERT_EQ(Spawn(work + "/samples", {},
                  {"/usr/bin/python3", "-c",
                   "import dbfread\n"
                   "t = dbfread.DBF('SITES.DBF', encoding='cp437', load=True)\n"
                   "print(len(t.records), len(t.deleted))\n"
                   "for r in t.records: print(r['LOC_ID'], r['NAME'])\n"
                   "for r in t.deleted: print('*', r['LOC_ID'], r['NAME'])\n"},
                  dbf),
            0)
      << dbf;
  EXPECT_EQ(dbf, "4 0\n101 H\xC3\xB6hlenstein\n102 Ca\xC3\xB1" "ada Honda\n103 Saint-\xC3\x89tienne\n104 J\xC3\xB6kuls\xC3\xA1\n");
}

TEST(ManualWalk, CommandWindowManualsWordForWord) {
  if (std::getenv("VX_WALK_CHILD")) {
    WalkChild();
    return;
  }
  std::string tmpl = (fs::temp_directory_path() / "vxwalkXXXXXX").string();
  ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
  const fs::path dir = tmpl, home = dir / "home", config = dir / "config";
  fs::create_directories(home);
  const std::string self = fs::read_symlink("/proc/self/exe").string();
  for (const char *run : {"first start", "later start"}) {
    SCOPED_TRACE(run);
    std::string out;
    const int rc = Spawn(VX_SOURCE_DIR,
                         {{"HOME", home.string()}, {"XDG_CONFIG_HOME", config.string()}, {"VX_WALK_CHILD", "1"}},
                         {kStartScript, self, kWalkFilter}, out);
    EXPECT_EQ(rc, 0) << out;
    EXPECT_NE(out.find("[  PASSED  ] 1 test"), std::string::npos) << out;
    EXPECT_TRUE(fs::exists(config / "Vendrix" / "Vendrix26.dat")) << "the start wrote no settings";
  }
  std::error_code ec;
  fs::remove_all(dir, ec);
}

}  // namespace
