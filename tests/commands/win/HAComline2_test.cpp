// The command window: a typed session on the demonstration tables, its history file, keys,
// status labels and the error dialog.
// The engine's headers name members "slots", which Qt defines as a macro: they come first.
#include "commands/HDBrowse.h"
#include "commands/HDCom.h"
#include "commands/HDQbe.h"
#include "commands/HDSettings.h"
#include "engine/HDIbuild.h"
#include "engine/HDIO.h"
#include "engine/HDSym.h"
#include "engine/HDUSE.h"
#include "forms/HDForm6.h"
#include "engine/HDUSE_testutil.h"

#include "commands/win/HAComline2.h"
#include "tests/commands/win/command_window_fixture.h"
#include "commands/win/HDBrowseWin.h"
#include "forms/win/HDForm6.h"
#include "platform/os/oschange.h"
#include "tests/common/vx_kill.h"
#include "tests/common/vx_told.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QGuiApplication>
#include <QWindow>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTableView>
#include <QFontInfo>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTextBlock>
#include <QPushButton>
#include <QCursor>
#include <QScrollBar>
#include <QWheelEvent>
#include <QTest>
#include <QTimer>
#include <QElapsedTimer>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include "platform/os/osend.h"
#include "platform/os/osfile.h"
#include "platform/qt/VxScreen.h"
#include "platform/qt/VxText.h"
#include "platform/qt/VxKeyHold.h"
#include "support/HSfil2.h"
#include "support/HSmes3.h"
#include "support/HSstr1.h"
#include "support/hserr2.h"
#include "support/win/HWMsgBox.h"
#include "support/win/HWCount3.h"
#include "support/win/HWTxHooks.h"
#include "support/win/HWhooks.h"
#include "support/win/win_test_util.h"
#include "support/win/win_paced_keys.h"
#include "support/win/HWTEdit2.h"
#include "engine/win/HDMemo.h"
#include "commands/HDPrg.h"
#include "commands/win/HDPrg.h"
#include "engine/HDUSE_testutil.h"
#include "desktop/drag_on_desktop.h"

namespace {

namespace fs = std::filesystem;

// Answers the windows a command opens: the echo of a listing, the end box of a count and
// the error dialog. What each showed is kept.
class WindowCloser : public QObject {
 public:
  WindowCloser() {
    timer_.setInterval(5);
    connect(&timer_, &QTimer::timeout, this, [this] { Poll(); });
    timer_.start();
  }
  std::vector<std::string> echoed;  // lines of the echo windows
  std::vector<std::string> boxes;   // labels of end boxes and error dialogs
  std::string echoShot;              // when set, the next echo window is saved under this name
  std::string noticeShot;            // when set, the next error dialog is saved under this name
  // Left edges of the tab columns 2 and 3 of each echo line with three tabs or more.
  std::vector<std::pair<int, int>> tabColumns;
  // What a progress window showed while the echo waited: counter text and gauge.
  std::vector<std::pair<std::string, int>> counts;

 private:
  void Poll() {
    for (QWidget *w : QApplication::topLevelWidgets()) {
      if (!w->isVisible()) continue;
      const QString name = w->objectName();
      if (name == "TTextEcho") {
        auto *close = FindCloseButton(w);
        if (!close) continue;
        for (const QString &l : w->findChild<QPlainTextEdit *>("Memo1")->toPlainText().split('\n'))
          echoed.push_back(ToWin1252(l));
        auto *memo = w->findChild<QPlainTextEdit *>("Memo1");
        for (QTextBlock b = memo->document()->begin(); b.isValid(); b = b.next()) {
          const QString t = b.text();
          const int second = t.indexOf('\t', t.indexOf('\t') + 1), third = t.indexOf('\t', second + 1);
          if (second < 0 || third < 0) continue;
          tabColumns.push_back({LeftOf(memo, b, second + 1), LeftOf(memo, b, third + 1)});
        }
        for (QWidget *c : QApplication::topLevelWidgets())
          if (c->objectName() == "TCount" && c->isVisible())
            counts.push_back({GetText(c->findChild<QLabel *>("Label2")),
                              c->findChild<QProgressBar *>("ProgressBar1")->value()});
        if (!echoShot.empty()) {
          wintest::SaveShot(w, echoShot);
          echoShot.clear();
        }
        wintest::DriveWindow::Click(close);
      } else if (name == "TECount" || name == "TErrorMes") {
        if (name == "TErrorMes" && !noticeShot.empty()) {
          wintest::SaveShot(w, noticeShot);
          noticeShot.clear();
        }
        for (const char *label : {"Label1", "Label2", "Label3"})
          if (auto *l = w->findChild<QLabel *>(label)) boxes.push_back(GetText(l));
        auto *ok = w->findChild<QPushButton *>(name == "TECount" ? "Button1" : "OKBut");
        if (ok) wintest::DriveWindow::Click(ok);
      }
    }
  }
  static int LeftOf(QPlainTextEdit *memo, const QTextBlock &b, int at) {
    QTextCursor c(b);
    c.setPosition(b.position() + at);
    return memo->cursorRect(c).left();
  }

 public:
  // The echo of an ended job shows one enabled button reading "OK".
  static QPushButton *FindCloseButton(QWidget *w) {
    for (const char *b : {"Button1", "Button2"}) {
      auto *p = w->findChild<QPushButton *>(b);
      if (p && p->isVisible() && p->isEnabled() && GetText(p) == MsgText(170)) return p;
    }
    return nullptr;
  }

 private:
  QTimer timer_;
};

class CommandWindowTest : public cmdwintest::CommandWindowFixture {
 protected:
  void SetUp() override {
    SetUpCommandEngine("vxcl", VX_SOURCE_DIR "/data/VX2COM.ERR");
    if (HasFatalFailure()) return;
    fs::create_directories(dir_ / "work");
    fs::create_directories(dir_ / "user");
    fs::copy(fs::path(VX_SOURCE_DIR) / "data" / "demo", dir_ / "work", fs::copy_options::recursive);
    fs::current_path(dir_ / "work");
    ProgramDir = (dir_ / "work").string();
    UserDataDir = (dir_ / "user").string();
    PoolPath.clear();
    InstallTextChannelHooks();
    owner_ = new QWidget();
    auto *quit = new QPushButton(owner_);
    quit->setObjectName("BT_QUIT");
  }
  void TearDown() override {
    delete window_.data();
    delete owner_;
    RemoveTextChannelHooks();
    CommandWindowFixture::TearDown();
  }
  TVX2CL *Open() { return OpenCommandWindow(owner_); }
  // Types a line into the input and presses Enter.
  void Type(const std::string &text) {
    wintest::DriveWindow d(window_);
    ASSERT_TRUE(d.Click(window_->ComboBox1->lineEdit()));
    ASSERT_TRUE(d.Type(FromWin1252(text)));
    ASSERT_TRUE(d.Key(Qt::Key_Return));
    QApplication::processEvents();
  }
  // A key to the control that has the focus.
  void Key(Qt::Key k) {
    ASSERT_TRUE(wintest::DriveWindow(window_).Key(k));
    QApplication::processEvents();
  }
  static bool Has(const std::vector<std::string> &lines, const std::string &text) {
    for (const auto &l : lines)
      if (l.find(text) != std::string::npos) return true;
    return false;
  }
  std::vector<std::string> HistoryFile() const {
    std::vector<std::string> out;
    std::ifstream f(dir_ / "user" / kHistoryFileName, std::ios::binary);
    std::string l;
    while (std::getline(f, l)) {
      if (!l.empty() && l.back() == '\r') l.pop_back();
      out.push_back(l);
    }
    return out;
  }

  QWidget *owner_ = nullptr;
};

TEST_F(CommandWindowTest, ASessionOnTheDemoTables) {
  WindowCloser closer;
  TVX2CL *w = Open();
  EXPECT_EQ(w->Caption(), "VDX " + IntStr(VersionMajor) + "." + IntStr(VersionMinor) + " Win - CommandLine");
  EXPECT_EQ(w->pos(), QPoint(0, 0));
  EXPECT_GE(w->width(), 680);
  EXPECT_GE(w->height(), 400);
  EXPECT_FALSE(owner_->isVisible());
  EXPECT_EQ(GetText(w->Label1), "Task 0/0");
  EXPECT_EQ(GetText(w->Label3), "No file");

  Type("USE SPECIES");
  auto memo = MemoLines();
  EXPECT_TRUE(Has(memo, "USE SPECIES"));
  EXPECT_TRUE(Has(memo, "GENUS          C    16"));
  EXPECT_EQ(memo.back(), "OK");
  EXPECT_EQ(GetText(w->Label1), "Task 1/1");
  EXPECT_EQ(GetText(w->Label3), "File SPECIES");
  EXPECT_EQ(GetText(w->Label5).rfind("Record ", 0), 0u);
  EXPECT_NE(GetText(w->Label5).find("/48"), std::string::npos);

  Type("LIST FOR PERIOD = 'Jurassic'");
  EXPECT_EQ(MemoLines().back(), "OK");
  ASSERT_FALSE(closer.echoed.empty());
  size_t jurassic = 0;
  for (const auto &l : closer.echoed) jurassic += l.find("Jurassic") != std::string::npos;
  EXPECT_GT(jurassic, 0u);

  Type("COUNT FOR PERIOD = 'Jurassic'");
  EXPECT_EQ(MemoLines().back(), "OK");
  EXPECT_TRUE(Has(closer.boxes, IntStr(static_cast<int32_t>(jurassic)) + " " + MsgText(248)));

  closer.echoed.clear();
  closer.echoShot = "command_window_structure";
  Type("DISPLAY STRUCTURE");
  EXPECT_EQ(MemoLines().back(), "OK");
  EXPECT_TRUE(Has(closer.echoed, "GENUS\t\tC\t    16"));
  EXPECT_TRUE(Has(closer.echoed, "NOTES\t\tM\t    10"));
  EXPECT_TRUE(Has(closer.echoed, "SPECIES.DBF EXCLUSIV"));

  Type("USE LOCALITY SHARED");
  EXPECT_EQ(GetText(w->Label3), "File locality");
  wintest::SaveShot(w, "command_window");

  // A failing line: the error dialog shows it, the memo says Error, the window stays.
  Type("USE NOSUCH");
  EXPECT_EQ(MemoLines().back(), "Error");
  EXPECT_TRUE(Has(closer.boxes, "NOSUCH"));
  EXPECT_TRUE(w->isVisible());

  EXPECT_EQ(w->History(), (std::vector<std::string>{"USE NOSUCH", "USE LOCALITY SHARED", "DISPLAY STRUCTURE",
                                                    "COUNT FOR PERIOD = 'Jurassic'", "LIST FOR PERIOD = 'Jurassic'",
                                                    "USE SPECIES"}));
  // Esc empties a line with text; on an empty line it quits.
  ASSERT_TRUE(wintest::DriveWindow(w).ClickAndType(QStringLiteral("ComboBox1"), QStringLiteral("LIST")));
  Key(Qt::Key_Escape);
  EXPECT_TRUE(w->ComboBox1->currentText().isEmpty());
  EXPECT_TRUE(w->isVisible());
  Key(Qt::Key_Escape);
  QApplication::processEvents();
  EXPECT_TRUE(window_.isNull() || !window_->isVisible());
  for (int i = 1; i <= kWorkAreaSlots; ++i) EXPECT_EQ(WorkAreaTable[static_cast<size_t>(i)], nullptr) << i;
  EXPECT_TRUE(owner_->isVisible());
  const auto hist = HistoryFile();
  ASSERT_FALSE(hist.empty());
  EXPECT_EQ(hist[0], "QUIT");
  EXPECT_EQ(hist.back(), "USE SPECIES");
}

TEST_F(CommandWindowTest, TheSameLineTwiceIsKeptOnce) {
  WindowCloser closer;
  TVX2CL *w = Open();
  Type("? 1+2");
  Type("? 1+2");
  Type("? 2+3");
  Type("? 1+2");
  EXPECT_EQ(w->History(), (std::vector<std::string>{"? 1+2", "? 2+3", "? 1+2"}));
}

TEST_F(CommandWindowTest, FortyHistoryLinesLoadAndThirtyTwoAreWrittenBack) {
  {
    std::ofstream f(dir_ / "user" / kHistoryFileName, std::ios::binary);
    for (int i = 1; i <= 40; ++i) f << "? " << i << "\r\n";
  }
  TVX2CL *w = Open();
  const auto h = w->History();
  ASSERT_EQ(h.size(), 40u);
  EXPECT_EQ(h.front(), "? 1");
  EXPECT_EQ(h.back(), "? 40");
  w->Close();
  QApplication::processEvents();
  const auto saved = HistoryFile();
  ASSERT_EQ(saved.size(), 32u);
  EXPECT_EQ(saved.front(), "? 1");
  EXPECT_EQ(saved.back(), "? 32");
}

// Empty lines in a history edited by hand are no earlier lines: every other line is in the list
// and written back at close (an empty entry ended what was written), and Down on the empty line
// recalls lines only.
TEST_F(CommandWindowTest, EmptyLinesOfAHistoryEditedByHandAreLeftOutAndTheRestKept) {
  const struct {
    const char *file;
    std::vector<std::string> list;
  } rows[] = {
      {"? 1\r\n\r\n? 2\r\n\r\n\r\n? 3\r\n", {"? 1", "? 2", "? 3"}},
      {"\r\n? 1\r\n? 2\r\n\r\n", {"? 1", "? 2"}},
      {"? 1\n\n? 2\n", {"? 1", "? 2"}},
      {"? 1\r\r? 2\r", {"? 1", "? 2"}},
      {"\r\n\r\n", {}},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.file);
    std::ofstream(dir_ / "user" / kHistoryFileName, std::ios::binary) << row.file;
    TVX2CL *w = Open();
    EXPECT_EQ(w->History(), row.list);
    for (const std::string &l : row.list) {
      Key(Qt::Key_Down);
      EXPECT_EQ(ToWin1252(w->ComboBox1->currentText()), l);
    }
    w->Close();
    ASSERT_TRUE(wintest::WaitUntil([&] { return !window_; }, wintest::kStateMs));
    EXPECT_EQ(HistoryFile(), row.list);
  }
}

// A history that is there but cannot be looked at or read whole leaves the list empty (or
// short), and the window's close never writes that list over it; a disk that fills up or fails
// while the history is written leaves the old history or the new one whole.
TEST_F(CommandWindowTest, AHistoryThatCannotBeReadOrWrittenWholeIsKept) {
  const fs::path file = dir_ / "user" / kHistoryFileName;
  std::string before;
  for (int i = 1; i <= 20; ++i) before += "? " + std::to_string(i) + "*2\r\n";
  const auto put = [&] {
    fs::remove_all(file);
    std::ofstream(file, std::ios::binary) << before;
  };
  const auto text = [&] {
    std::ifstream f(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
  };
  const auto closeWindow = [&] {
    if (!window_) return;
    window_->Close();
    QApplication::processEvents();
    delete window_.data();
  };
  // Every line of the old history is still in the file.
  const auto keepsTheOldLines = [&](const std::string &why) {
    const std::string now = text();
    for (int i = 1; i <= 20; ++i)
      EXPECT_NE(now.find("? " + std::to_string(i) + "*2\r\n"), std::string::npos) << why << ": line " << i << " lost";
  };
  struct Walk {
    const char *what;
    int (*run)(const std::function<void()> &, const std::function<int32_t()> &,
               const std::function<void(int, int32_t)> &, int, int);
    int err;
  };
  const Walk opens[] = {{"reads", vxkill::FailAtEachRead, EIO},
                        {"reads", vxkill::FailAtEachRead, EACCES},
                        {"lookups", vxkill::FailAtEachLookup, EIO}};
  ASSERT_EQ(LoadErrorFile(VX_SOURCE_DIR "/data/HSYSTEM.ERR"), 0);
  for (const Walk &w : opens) {
    // A history left out is told as the window opens, naming the file: the person learns then
    // why the lines are missing and why this session's lines will not be kept.
    WindowCloser opening;
    int told = 0;
    const int points = w.run(
        [&] {
          put();
          opening.boxes.clear();
        },
        [&] {
          Open();
          return 0;
        },
        [&](int point, int32_t) {
          const std::string why = std::string(w.what) + " " + std::to_string(w.err) + " point " + std::to_string(point);
          // Left out in part or whole: told. A read that failed after the last line is told too
          // (nothing showed the file had ended).
          const bool shown = Has(opening.boxes, file.string());
          if (window_->History().size() != 20) EXPECT_TRUE(shown) << why;
          told += shown;
          Type("? 6*7");
          closeWindow();
          keepsTheOldLines(why);
          ClearErrorStack();
        },
        w.err, 400);
    EXPECT_GT(points, 0) << w.what;
    if (w.run == vxkill::FailAtEachRead) EXPECT_GT(told, 0) << w.what;
  }
  // The close writing the history on a disk that fills up or fails at any point: a history left
  // as it was is told, naming the file.
  WindowCloser closer;
  for (const int err : {ENOSPC, EIO}) {
    int told = 0;
    const int points = vxkill::FailAtEachFileChange(
        [&] {
          put();
          Open();
          Type("? 6*7");
          closer.boxes.clear();
        },
        [&] {
          closeWindow();
          return 0;
        },
        [&](int point, int32_t) {
          const std::string why = "changes " + std::to_string(err) + " point " + std::to_string(point);
          keepsTheOldLines(why);
          if (text() == before) {
            ++told;
            EXPECT_TRUE(Has(closer.boxes, file.string())) << why;
          } else {
            EXPECT_TRUE(closer.boxes.empty()) << why;
          }
          ClearErrorStack();
        },
        err, 400);
    EXPECT_GT(points, 0);
    EXPECT_GT(told, 0);
  }
}

// A history in a folder that takes no new file (its own file writable), or a history file that
// may not be written: the close tells it, naming the file, and the file keeps the old lines byte
// for byte. Root passes every mode, so it is made immutable; anyone else gets a mode without
// write right.
TEST_F(CommandWindowTest, AHistoryThatCannotBeSavedIsToldAtTheClose) {
  ASSERT_EQ(LoadErrorFile(VX_SOURCE_DIR "/data/HSYSTEM.ERR"), 0);
  const fs::path folder = dir_ / "user", file = folder / kHistoryFileName;
  const std::string before = "? 1*2\r\n? 2*2\r\n";
  const auto lock = [](const fs::path &p, bool on) {
    std::string out;
    if (geteuid() == 0) ASSERT_EQ(vxtold::Run({"chattr", on ? "+i" : "-i", p.string()}, out), 0) << out;
    else fs::permissions(p, fs::perms::owner_write, on ? fs::perm_options::remove : fs::perm_options::add);
  };
  struct Case {
    const char *what;
    bool folderLocked, fileLocked;
    int message;
  };
  for (const Case &c : {Case{"the folder takes no new file", true, false, 2014},
                        Case{"the file may not be written", false, true, 14}}) {
    SCOPED_TRACE(c.what);
    std::ofstream(file, std::ios::binary) << before;
    WindowCloser closer;
    Open();
    Type("? 6*7");
    if (c.folderLocked) lock(folder, true);
    if (c.fileLocked) lock(file, true);
    window_->Close();
    EXPECT_TRUE(wintest::WaitUntil([&] { return closer.boxes.size() >= 3; }));
    if (c.fileLocked) lock(file, false);
    if (c.folderLocked) lock(folder, false);
    delete window_.data();
    ASSERT_EQ(closer.boxes.size(), 3u);
    EXPECT_EQ(closer.boxes[1], MsgText(c.message));
    EXPECT_EQ(closer.boxes[2], file.string());
    std::ofstream(dir_ / "expected", std::ios::binary) << before;
    std::string out;
    EXPECT_EQ(vxtold::Run({"cmp", file.string(), (dir_ / "expected").string()}, out), 0) << out;
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
  }
}

TEST_F(CommandWindowTest, HistoryFromTheCurrentFolderWhenTheUserFolderHasNone) {
  std::ofstream(dir_ / "work" / kHistoryFileName, std::ios::binary) << "USE SPECIES\r\nDIR\r\n";
  TVX2CL *w = Open();
  EXPECT_EQ(w->History(), (std::vector<std::string>{"USE SPECIES", "DIR"}));
}

TEST_F(CommandWindowTest, TheTypedLineRunsNotALongerOneFromTheHistory) {
  WindowCloser closer;
  TVX2CL *w = Open();
  Type("? 1+2");
  ASSERT_EQ(MemoLines().back(), "OK");
  wintest::DriveWindow d(w);
  ASSERT_TRUE(d.ClickAndType(QStringLiteral("ComboBox1"), QStringLiteral("? 1")));
  EXPECT_EQ(w->ComboBox1->currentText(), QStringLiteral("? 1"));
  ASSERT_TRUE(d.Key(Qt::Key_Return));
  QApplication::processEvents();
  EXPECT_EQ(w->History().front(), "? 1");
  const auto memo = MemoLines();
  ASSERT_GE(memo.size(), 3u);
  EXPECT_EQ(memo[memo.size() - 3], "? 1") << "echoed as typed";
  EXPECT_EQ(memo[memo.size() - 2].substr(0, 4), "1 = ");
  EXPECT_EQ(memo.back(), "OK");
}

// A failing line shows the cause a person can act on: the unknown word, the symbol's state,
// the words APPEND takes.
TEST_F(CommandWindowTest, FailingLinesNameTheirCause) {
  FreeErrorNames();
  for (const char *f : {"/data/VX2COM.ERR", "/data/VENDRIX.ERR", "/data/NPSCAN.ERR"})
    ASSERT_EQ(LoadErrorFile(std::string(VX_SOURCE_DIR) + f), 0) << f;
  WindowCloser closer;
  Open();
  Type("USE SPECIES");
  const struct {
    const char *line;
    std::vector<std::string> shown;
  } cases[] = {
      {"LIST NEXT 1", {"Unknown name (no field, symbol or system variable)", "NEXT"}},
      {"COUNT FOR SPEC_ID>3 .AND. SPEC_ID<10", {"Unknown name (no field, symbol or system variable)", ".AND."}},
      {"DEFINE N,I", {}},
      {"DEFINE N,I", {"Symbol already defined"}},
      {"DEFINE I,ABC", {"Invalid symbol type"}},
      {"APPEND FROM x.csv DELIMITED", {"FROM X.CSV DELIMITED (FIELDS, RECORDS, SDF, CDF)"}},
      {"APPEND DELIMITED FROM x.csv", {"Invalid option", "DELIMITED (FIELDS, RECORDS, SDF, CDF)"}},
  };
  for (const auto &c : cases) {
    closer.boxes.clear();
    Type(c.line);
    EXPECT_EQ(MemoLines().back(), c.shown.empty() ? "OK" : "Error") << c.line;
    for (const std::string &text : c.shown) EXPECT_TRUE(Has(closer.boxes, text)) << c.line << ": " << text;
  }
  // With the index on GENUS, a FIND without a hit says so; the next LIST starts at the top.
  Type("INDEX ON GENUS TO GEN");
  Type("FIND Zzz");
  const auto memo = MemoLines();
  ASSERT_GE(memo.size(), 2u);
  EXPECT_EQ(memo[memo.size() - 2], "No record with the key ZZZ");
  EXPECT_EQ(memo.back(), "OK");
}

// The headline of the box names the real cause of a typed line: the 8-character limit of a
// spreadsheet's long file name, a word USE does not take (nothing opened), and an index
// behind its table, named as it is on disk, with INDEX ON to build it again.
TEST_F(CommandWindowTest, TheBoxHeadlineNamesTheRealCause) {
  FreeErrorNames();
  for (const char *f : {"/data/VX2COM.ERR", "/data/VENDRIX.ERR", "/data/HSYSTEM.ERR"})
    ASSERT_EQ(LoadErrorFile(std::string(VX_SOURCE_DIR) + f), 0) << f;
  WindowCloser closer;
  Open();
  const fs::path work = dir_ / "work";
  fs::copy_file(work / "SPECIES.DBF", work / "FINDSANSI.DBF");
  Type("USE SPECIES");
  Type("INDEX ON GENUS TO GEN");
  Type("USE");
  fs::rename(work / "GEN.FIX", work / "Gen.fix");
  std::ofstream(work / "MORE.CSV", std::ios::binary) << "9001,Zzz\r\n";
  const struct {
    const char *line;
    std::vector<std::string> shown;  // empty: OK
  } cases[] = {
      {"USE FINDSANSI", {MsgText(1828)}},
      {"USE SPECIES INDEX SPECIES", {"Invalid option", "INDEX SPECIES (SHARED, EXCLUSIVE)"}},
      {"USE SPECIES", {}},
      {"APPEND CDF FROM MORE.CSV", {}},
      {"SET INDEX TO GEN", {MsgText(1829), (work / "Gen.fix").string()}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.line);
    closer.boxes.clear();
    Type(c.line);
    EXPECT_EQ(MemoLines().back(), c.shown.empty() ? "OK" : "Error");
    for (const std::string &text : c.shown) EXPECT_TRUE(Has(closer.boxes, text)) << text;
  }
  EXPECT_FALSE(Has(closer.boxes, "REINDEX"));
  Type("USE");
}

// SET INDEX typed with no table open says so: before any work area is used, after CLOSE ALL and
// in a work area whose table was closed (USE alone), never that the command could not be carried
// out for no reason given.
std::string Joined(const std::vector<std::string> &lines);

TEST_F(CommandWindowTest, SetIndexWithNoTableOpenSaysSo) {
  FreeErrorNames();
  for (const char *f : {"/data/VX2COM.ERR", "/data/VENDRIX.ERR", "/data/HSYSTEM.ERR"})
    ASSERT_EQ(LoadErrorFile(std::string(VX_SOURCE_DIR) + f), 0) << f;
  WindowCloser closer;
  Open();
  const auto setIndexSays = [&](const char *state) {
    SCOPED_TRACE(state);
    closer.boxes.clear();
    Type("SET INDEX TO GEN");
    EXPECT_EQ(MemoLines().back(), "Error");
    EXPECT_TRUE(Has(closer.boxes, MsgText(1960))) << Joined(closer.boxes);
  };
  setIndexSays("no work area yet");
  Type("USE SPECIES");
  Type("INDEX ON GENUS TO GEN");
  Type("USE");
  setIndexSays("the table closed by USE");
  Type("CLOSE ALL");
  setIndexSays("after CLOSE ALL");
  Type("USE SPECIES");
  closer.boxes.clear();
  Type("SET INDEX TO GEN");
  EXPECT_EQ(MemoLines().back(), "OK") << Joined(closer.boxes);
  Type("USE");
}

TEST_F(CommandWindowTest, EnterOnAnEmptyLineOpensTheHistory) {
  std::ofstream(dir_ / "user" / kHistoryFileName, std::ios::binary) << "USE SPECIES\r\n";
  TVX2CL *w = Open();
  Key(Qt::Key_Return);
  EXPECT_TRUE(w->ComboBox1->view()->isVisible());
  EXPECT_EQ(MemoLines(), std::vector<std::string>{""});
  w->ComboBox1->hidePopup();
}

// The window goes while its list of earlier lines is open (deleted as the program ends, or closed),
// also right after a key pressed on the list, before any other event: the list's parts are taken
// down after the input box, and nothing may reach the box then.
TEST_F(CommandWindowTest, TheWindowGoesWithItsListOfEarlierLinesOpen) {
  for (const bool deleted : {true, false})
    for (const bool keyPending : {false, true}) {
      SCOPED_TRACE(std::string(deleted ? "deleted" : "closed") + (keyPending ? ", a key just pressed" : ""));
      std::ofstream(dir_ / "user" / kHistoryFileName, std::ios::binary) << "USE SPECIES\r\n? 2*21\r\n";
      TVX2CL *w = Open();
      QPointer<TVX2CL> alive(w);
      Key(Qt::Key_Return);
      ASSERT_TRUE(wintest::WaitUntil([&] { return w->ComboBox1->view()->isVisible(); }, wintest::kStateMs));
      Key(Qt::Key_Down);
      ASSERT_TRUE(alive && w->ComboBox1->view()->isVisible());
      if (keyPending) QTest::keyPress(w->ComboBox1->view(), Qt::Key_Up);  // where the open list takes keys
      if (deleted)
        delete w;
      else
        w->close();
      ASSERT_TRUE(wintest::WaitUntil([&] { return alive.isNull(); }, wintest::kStateMs));
      // Closed by the person, the window gives its owner back.
      if (!deleted) EXPECT_TRUE(owner_->isEnabled());
    }
}

// The wheel turned over the input line with the list closed (down, then back up) leaves the line
// as it was: the line typed, or the empty line, not an earlier line for Enter to run (QUIT, the
// newest, closed the window).
TEST_F(CommandWindowTest, TheWheelOverTheInputLineLeavesTheLine) {
  std::ofstream(dir_ / "user" / kHistoryFileName, std::ios::binary) << "QUIT\r\n? 2*21\r\n";
  TVX2CL *w = Open();
  QPointer<TVX2CL> alive(w);
  QLineEdit *line = w->ComboBox1->lineEdit();
  auto turn = [&](int delta) {
    const QPoint at = line->rect().center();
    // To the box, as the line under the pointer passes a wheel turned by the person on to it (a
    // wheel event sent in a program goes to its receiver only).
    QComboBox *box = w->ComboBox1;
    QCoreApplication::postEvent(box, new QWheelEvent(line->mapTo(box, at), line->mapToGlobal(at), QPoint(),
                                                     QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                                                     Qt::NoScrollPhase, false));
    QApplication::processEvents();
  };
  for (const char *typed : {"? 5*5", ""}) {
    SCOPED_TRACE(std::string("typed \"") + typed + "\"");
    wintest::DriveWindow d(w);
    ASSERT_TRUE(d.Click(line));
    if (*typed) ASSERT_TRUE(d.Type(QString::fromLatin1(typed)));
    turn(-120);
    EXPECT_EQ(line->text().toStdString(), typed);
    turn(120);
    EXPECT_EQ(line->text().toStdString(), typed);
    ASSERT_TRUE(alive);
    EXPECT_FALSE(w->ComboBox1->view()->isVisible());
    if (*typed) {
      Key(Qt::Key_Return);
      ASSERT_TRUE(alive) << "QUIT ran";
      EXPECT_TRUE(Has(MemoLines(), "5*5 = 25"));
    }
  }
}

// The list of earlier lines that Enter on the empty input line opens is chosen from by moving
// in it: the line typed while it is open goes into the input line and runs, whatever the
// history holds (not the line the list found by the letters, nor the one it opened on).
std::string Joined(const std::vector<std::string> &lines);

struct OpenListRow {
  const char *name;
  std::vector<std::string> history;  // newest first
};

// A window system gives the keyboard back to the window under a list that closes; the offscreen
// platform leaves its focus window on the hidden list, where keys would find no window.
class KeyboardBackFromTheList : public QObject {
 public:
  explicit KeyboardBackFromTheList(QComboBox *combo) : combo_(combo) { combo->view()->window()->installEventFilter(this); }
  ~KeyboardBackFromTheList() override {
    if (combo_) combo_->view()->window()->removeEventFilter(this);
  }

 protected:
  bool eventFilter(QObject *, QEvent *e) override {
    if (e->type() == QEvent::Hide && combo_) {
      QPointer<QComboBox> combo(combo_);
      QTimer::singleShot(0, this, [combo] {
        QWindow *f = QGuiApplication::focusWindow();
        if (combo && (!f || !f->isVisible())) combo->window()->activateWindow();
      });
    }
    return false;
  }

 private:
  QPointer<QComboBox> combo_;
};

// A typed line longer than a command may be (255 characters) is refused whole, and the box says
// so: cut to 255 characters it would run without what stands at its end (the factor that makes
// the value nought; the FOR clause that keeps REPLACE to one record). It stays in the history
// whole, also once the window is opened again, so that chosen from there it is refused again.
TEST_F(CommandWindowTest, ALineLongerThanACommandIsRefusedWholeNotCut) {
  FreeErrorNames();
  for (const char *f : {"/data/VX2COM.ERR", "/data/VENDRIX.ERR"})
    ASSERT_EQ(LoadErrorFile(std::string(VX_SOURCE_DIR) + f), 0) << f;
  WindowCloser closer;
  TVX2CL *w = Open();
  Type("USE SPECIES");
  const std::string product = "? 2*21" + std::string(250, ' ') + "*0";
  const std::string replace = "REPLACE ALL AUTHOR WITH 'Nobody'" + std::string(230, ' ') + "FOR SPEC_ID = 1";
  ASSERT_GT(product.size(), 255u);
  ASSERT_GT(replace.size(), 255u);
  for (const std::string &line : {product, replace}) {
    SCOPED_TRACE(line.substr(0, 12));
    closer.boxes.clear();
    Type(line);
    EXPECT_EQ(MemoLines().back(), "Error") << Joined(MemoLines());
    EXPECT_TRUE(Has(closer.boxes, MsgText(1970))) << Joined(closer.boxes);
    EXPECT_EQ(w->History().front(), line);
  }
  EXPECT_FALSE(Has(MemoLines(), "= 42")) << "the line ran cut";
  closer.boxes.clear();
  Type("COUNT FOR AUTHOR = 'Nobody'");
  EXPECT_FALSE(Has(closer.boxes, "48 ")) << "REPLACE ran on every record: " << Joined(closer.boxes);
  // The same line within 255 characters runs, FOR clause and all.
  Type("REPLACE ALL AUTHOR WITH 'Nobody' FOR SPEC_ID = 1");
  EXPECT_EQ(MemoLines().back(), "OK") << Joined(MemoLines());
  closer.boxes.clear();
  Type("COUNT FOR AUTHOR = 'Nobody'");
  EXPECT_TRUE(Has(closer.boxes, "1 ")) << Joined(closer.boxes);
  Type("USE");
  w->Close();
  ASSERT_TRUE(wintest::WaitUntil([&] { return !window_; }, wintest::kStateMs));
  const auto hist = HistoryFile();
  EXPECT_TRUE(std::find(hist.begin(), hist.end(), replace) != hist.end());
  TVX2CL *again = Open();
  const auto lines = again->History();
  EXPECT_TRUE(std::find(lines.begin(), lines.end(), replace) != lines.end()) << "the earlier line came back cut";
}

// Keys typed on while a command runs go into the input line after it. An Enter among them on a
// line that was emptied again (a letter and Backspace) opens the list of earlier lines; the keys
// after it are keys to the open list as typed keys are: the line typed then runs, an Enter closes
// the list and runs nothing, Down moves to the line below, which Enter runs.
struct TypedOnRow {
  const char *name;
  std::vector<wintest::PacedKey> keys;
  const char *ran;  // the line the window ran after the command
  const char *shown;  // what it showed
};

std::vector<wintest::PacedKey> TypedOn(std::initializer_list<std::vector<wintest::PacedKey>> parts) {
  std::vector<wintest::PacedKey> keys;
  for (const auto &p : parts) keys.insert(keys.end(), p.begin(), p.end());
  return keys;
}

// The command window running CALL WAIT.PRF until the keys of a row are typed (CONX lets the
// window take them meanwhile), the keys coming paced while it runs.
class TypedDuringACall : public CommandWindowTest {
 protected:
  void TearDown() override {
    typing_.reset();
    keyboardBack_.reset();
    closer_.reset();
    ClearProgramEndRequest();
    RemoveProgramWindowHooks();
    CommandWindowTest::TearDown();
  }
  // Opens the window on the earlier lines given and runs CALL WAIT.PRF, keys typed at paceMs
  // while it runs (typing_ stays empty when none came meanwhile); the window while it is there.
  QPointer<TVX2CL> CallAndTypeOn(const char *history, const std::vector<wintest::PacedKey> &keys, int paceMs) {
    InstallProgramWindowHooks();
    std::ofstream(dir_ / "user" / kHistoryFileName, std::ios::binary) << history;
    std::ofstream(dir_ / "work" / "WAIT.PRF", std::ios::binary) << ":L\r\nCONX 'waiting'\r\nFILEX GO.TXT\r\nJNE L\r\n";
    closer_ = std::make_unique<WindowCloser>();
    TVX2CL *w = Open();
    QPointer<TVX2CL> alive(w);
    keyboardBack_ = std::make_unique<KeyboardBackFromTheList>(w->ComboBox1);
    QTimer t;
    t.setInterval(5);
    QObject::connect(&t, &QTimer::timeout, [&] {
      if (!typing_) {
        if (!Has(MemoLines(), "CALL WAIT.PRF")) return;
        typing_ = std::make_unique<wintest::PacedKeys>(keys, 0, paceMs);
      }
      if (typing_->Done() && !fs::exists(dir_ / "work" / "GO.TXT")) std::ofstream(dir_ / "work" / "GO.TXT") << "go\r\n";
    });
    t.start();
    Type("CALL WAIT.PRF");
    t.stop();
    return alive;
  }
  std::unique_ptr<wintest::PacedKeys> typing_;
  std::unique_ptr<WindowCloser> closer_;
  std::unique_ptr<KeyboardBackFromTheList> keyboardBack_;
};

class KeysTypedOnOpenTheList : public TypedDuringACall,
                               public ::testing::WithParamInterface<std::tuple<TypedOnRow, int>> {};

TEST_P(KeysTypedOnOpenTheList, TheLineTypedRunsAfterTheCommand) {
  const auto &[row, paceMs] = GetParam();
  const QPointer<TVX2CL> alive = CallAndTypeOn("QUIT\r\n? 2*21\r\n", row.keys, paceMs);
  TVX2CL *w = alive.data();
  ASSERT_TRUE(typing_) << "no key was typed while the command ran: " << Joined(MemoLines());
  ASSERT_TRUE(wintest::WaitUntil([&] { return !alive || Has(MemoLines(), row.shown); }, wintest::kStateMs))
      << Joined(MemoLines()) << " | line: " << w->ComboBox1->currentText().toStdString()
      << " | list open: " << w->ComboBox1->view()->isVisible();
  ASSERT_TRUE(alive) << "QUIT ran";
  EXPECT_TRUE(wintest::WaitUntil([&] { return keyhold::HeldCount() == 0 && MemoLines().back() == "OK"; }, wintest::kStateMs));
  EXPECT_EQ(typing_->Lost(), 0);
  const auto memo = MemoLines();
  ASSERT_GE(memo.size(), 3u);
  EXPECT_EQ(memo[memo.size() - 3], row.ran) << Joined(memo);
  EXPECT_FALSE(w->ComboBox1->view()->isVisible());
  EXPECT_TRUE(w->ComboBox1->currentText().isEmpty());
  EXPECT_EQ(w->History().front(), row.ran);
}

const wintest::PacedKey kBackspace{Qt::Key_Backspace, QStringLiteral("\b")};
const wintest::PacedKey kEnter{Qt::Key_Return, QStringLiteral("\r")};
const wintest::PacedKey kDown{Qt::Key_Down, QString()};

INSTANTIATE_TEST_SUITE_P(
    Rows, KeysTypedOnOpenTheList,
    ::testing::Combine(
        ::testing::Values(
            TypedOnRow{"ALineAfterTheListOpened",
                       TypedOn({wintest::KeysOf(QStringLiteral("x")), {kBackspace, kEnter}, wintest::KeysOf(QStringLiteral("? 5*5")), {kEnter}}),
                       "? 5*5", "5*5 = 25"},
            TypedOnRow{"EnterThenALine",
                       TypedOn({wintest::KeysOf(QStringLiteral("x")), {kBackspace, kEnter, kEnter}, wintest::KeysOf(QStringLiteral("? 5*5")), {kEnter}}),
                       "? 5*5", "5*5 = 25"},
            // The list opens on the newest line, the CALL; QUIT is below it, "? 2*21" below that.
            TypedOnRow{"DownToTheLineBelow",
                       TypedOn({wintest::KeysOf(QStringLiteral("x")), {kBackspace, kEnter, kDown, kDown, kEnter}}),
                       "? 2*21", "2*21 = 42"}),
        ::testing::Values(0, 60, 150)),
    [](const ::testing::TestParamInfo<std::tuple<TypedOnRow, int>> &i) {
      return std::string(std::get<0>(i.param).name) + "_" + std::to_string(std::get<1>(i.param)) + "ms";
    });

// Keys that only move, typed on during a command before any character of the next line: at rest
// Enter opens the list on the newest line and Down, Up walk it and back, so Enter runs nothing.
// Typed on, no earlier line may run (with QUIT the newest, the window closed and the start
// screen's Quit had the focus), and the input line stays empty for the line typed next.
struct MovedOnRow {
  const char *name;
  std::vector<wintest::PacedKey> keys;
};

class KeysThatOnlyMoveTypedOn : public TypedDuringACall,
                                public ::testing::WithParamInterface<std::tuple<MovedOnRow, int>> {};

TEST_P(KeysThatOnlyMoveTypedOn, RunNoEarlierLine) {
  const auto &[row, paceMs] = GetParam();
  const QPointer<TVX2CL> alive = CallAndTypeOn("QUIT\r\n? 2*21\r\n? 3*3\r\n", row.keys, paceMs);
  TVX2CL *w = alive.data();
  ASSERT_TRUE(typing_) << "no key was typed while the command ran: " << Joined(MemoLines());
  ASSERT_TRUE(wintest::WaitUntil([&] { return !alive || (keyhold::HeldCount() == 0 && MemoLines().back() == "OK"); },
                                 wintest::kStateMs))
      << Joined(MemoLines());
  ASSERT_TRUE(alive) << "QUIT ran";
  EXPECT_EQ(typing_->Lost(), 0);
  EXPECT_TRUE(w->ComboBox1->currentText().isEmpty()) << w->ComboBox1->currentText().toStdString();
  EXPECT_FALSE(w->ComboBox1->view()->isVisible());
  EXPECT_EQ(w->History().front(), "CALL WAIT.PRF");
  // The next line typed runs as typed, and nothing ran before it.
  Type("? 5*5");
  ASSERT_TRUE(alive) << "QUIT ran";
  ASSERT_TRUE(wintest::WaitUntil([&] { return Has(MemoLines(), "5*5 = 25"); }, wintest::kStateMs)) << Joined(MemoLines());
  const auto memo = MemoLines();
  for (const char *earlier : {"QUIT", "? 2*21", "? 3*3"}) EXPECT_FALSE(Has(memo, earlier)) << earlier << ": " << Joined(memo);
  EXPECT_EQ(std::count(memo.begin(), memo.end(), std::string("CALL WAIT.PRF")), 1) << Joined(memo);
  EXPECT_EQ(w->History().front(), "? 5*5");
}

const wintest::PacedKey kUp{Qt::Key_Up, QString()};
const wintest::PacedKey kPageDown{Qt::Key_PageDown, QString()};

INSTANTIATE_TEST_SUITE_P(
    Rows, KeysThatOnlyMoveTypedOn,
    ::testing::Combine(::testing::Values(MovedOnRow{"EnterDownUpEnter", {kEnter, kDown, kUp, kEnter}},
                                         MovedOnRow{"DownUpEnter", {kDown, kUp, kEnter}},
                                         MovedOnRow{"EnterDownDownUpUpEnter", {kEnter, kDown, kDown, kUp, kUp, kEnter}},
                                         MovedOnRow{"EnterPageDownUpEnter", {kEnter, kPageDown, kUp, kEnter}},
                                         MovedOnRow{"UpEnter", {kUp, kEnter}}),
                       ::testing::Values(0, 60, 150)),
    [](const ::testing::TestParamInfo<std::tuple<MovedOnRow, int>> &i) {
      return std::string(std::get<0>(i.param).name) + "_" + std::to_string(std::get<1>(i.param)) + "ms";
    });

class TypedIntoTheOpenList : public CommandWindowTest,
                             public ::testing::WithParamInterface<std::tuple<OpenListRow, int>> {};

TEST_P(TypedIntoTheOpenList, TheTypedLineRuns) {
  const auto &[row, paceMs] = GetParam();
  {
    std::ofstream f(dir_ / "user" / kHistoryFileName, std::ios::binary);
    for (const std::string &l : row.history) f << l << "\r\n";
  }
  WindowCloser closer;
  TVX2CL *w = Open();
  KeyboardBackFromTheList keyboardBack(w->ComboBox1);
  std::vector<wintest::PacedKey> keys = {{Qt::Key_Return, QStringLiteral("\r")}};
  for (const auto &k : wintest::KeysOf(QStringLiteral("? 5*5"))) keys.push_back(k);
  keys.push_back({Qt::Key_Return, QStringLiteral("\r")});
  wintest::PacedKeys typing(keys, 0, paceMs);
  ASSERT_TRUE(wintest::WaitUntil([&] { return typing.Done() && Has(MemoLines(), "OK"); }, wintest::kStateMs))
      << Joined(MemoLines()) << " | line: " << w->ComboBox1->currentText().toStdString() << " | lost: " << typing.Lost();
  EXPECT_EQ(typing.Lost(), 0);
  const auto memo = MemoLines();
  ASSERT_GE(memo.size(), 3u);
  EXPECT_EQ(memo[memo.size() - 3], "? 5*5") << Joined(memo);
  EXPECT_EQ(memo[memo.size() - 2], "5*5 = 25");
  EXPECT_EQ(memo.back(), "OK");
  EXPECT_FALSE(w->ComboBox1->view()->isVisible());
  ASSERT_TRUE(window_);
  w->Close();
  QApplication::processEvents();
  const auto hist = HistoryFile();
  ASSERT_FALSE(hist.empty());
  EXPECT_EQ(hist[0], "? 5*5");
}

const OpenListRow kOpenListRows[] = {
    {"TypedLineAbsent", {"? 2*21", "? N"}},
    {"AnEarlierLineBeginsAlike", {"? 5*55", "? 5*5*5", "? 2*21"}},
    {"TheSameLinePresent", {"? 2*21", "? 5*5", "? N"}},
    {"QuitNewest", {"QUIT", "? 2*21"}},
};

INSTANTIATE_TEST_SUITE_P(Rows, TypedIntoTheOpenList,
                         ::testing::Combine(::testing::ValuesIn(kOpenListRows), ::testing::Values(0, 60, 150, 500)),
                         [](const ::testing::TestParamInfo<std::tuple<OpenListRow, int>> &i) {
                           return std::string(std::get<0>(i.param).name) + "_" + std::to_string(std::get<1>(i.param)) +
                                  "ms";
                         });

// Enter on the open list runs nothing unless the person moved in it: Enter, Enter, Enter after
// a line, with QUIT newest in the history, leaves the window open and runs no other line;
// Down and Enter runs the line moved to; Esc closes the list only.
TEST_F(CommandWindowTest, EnterOnTheOpenListRunsOnlyALineMovedTo) {
  std::ofstream(dir_ / "user" / kHistoryFileName, std::ios::binary) << "QUIT\r\n? 2*21\r\n";
  WindowCloser closer;
  TVX2CL *w = Open();
  Type("? 7*6");
  ASSERT_EQ(MemoLines().back(), "OK");
  const size_t lines = MemoLines().size();
  for (int i = 0; i < 3; ++i) Key(Qt::Key_Return);
  QApplication::processEvents();
  ASSERT_TRUE(window_) << "the window closed";
  EXPECT_TRUE(w->isVisible());
  EXPECT_TRUE(w->ComboBox1->view()->isVisible()) << "the third Enter opens the list again";
  EXPECT_EQ(MemoLines().size(), lines) << Joined(MemoLines());
  EXPECT_TRUE(w->ComboBox1->currentText().isEmpty());
  Key(Qt::Key_Escape);
  ASSERT_TRUE(window_);
  EXPECT_FALSE(w->ComboBox1->view()->isVisible());
  EXPECT_EQ(MemoLines().size(), lines);
  // Moved to: the list holds "? 7*6", "QUIT", "? 2*21"; Down twice from the top is "? 2*21".
  Key(Qt::Key_Return);
  ASSERT_TRUE(w->ComboBox1->view()->isVisible());
  Key(Qt::Key_Home);
  Key(Qt::Key_Down);
  Key(Qt::Key_Down);
  Key(Qt::Key_Return);
  ASSERT_TRUE(wintest::WaitUntil([&] { return MemoLines().size() > lines + 1; }, wintest::kStateMs));
  ASSERT_TRUE(window_);
  const auto memo = MemoLines();
  EXPECT_EQ(memo[lines], "? 2*21") << Joined(memo);
  EXPECT_EQ(memo.back(), "OK");
}

// Up and Down on the closed input line at rest recall from the newest line, whatever ran before
// (a start, lines typed, a line chosen from the list, a recalled line emptied by Esc or erased
// key by key): Down gives
// the newest, Down again the one before, Up goes back towards the newest and, at rest, gives
// nothing. Enter runs the line shown there and no other.
struct RecallRow {
  const char *name;
  enum {
    Fresh,
    TwoLinesTyped,
    ChosenFromTheList,
    RecalledThenEmptied,
    RecalledThenErased,
    ListClosedByEsc,
    ListClosedByEnter
  } before;
  std::vector<Qt::Key> keys;
  const char *line;  // the input line after the keys
};

// The window over the history QUIT, ? 2*21, ? 3*3 (newest first); boxes answered, the keyboard
// back from the list when it closes.
class OverAShortHistory : public CommandWindowTest {
 protected:
  TVX2CL *OpenOverIt() {
    std::ofstream(dir_ / "user" / kHistoryFileName, std::ios::binary) << "QUIT\r\n? 2*21\r\n? 3*3\r\n";
    TVX2CL *w = Open();
    keyboardBack_ = std::make_unique<KeyboardBackFromTheList>(w->ComboBox1);
    return w;
  }
  // Enter on the empty input line opens the list on the newest line; Esc closes it again.
  void EnterOpensTheListOnTheNewestLine(TVX2CL *w) {
    ASSERT_TRUE(w->ComboBox1->currentText().isEmpty());
    Key(Qt::Key_Return);
    ASSERT_TRUE(w->ComboBox1->view()->isVisible());
    EXPECT_EQ(w->ComboBox1->view()->currentIndex().row(), 0) << "the list opens on the newest line";
    Key(Qt::Key_Escape);
    ASSERT_TRUE(window_);
    ASSERT_FALSE(w->ComboBox1->view()->isVisible());
  }

 private:
  WindowCloser closer_;
  std::unique_ptr<KeyboardBackFromTheList> keyboardBack_;
};

class RecallOnTheClosedLine : public OverAShortHistory, public ::testing::WithParamInterface<RecallRow> {};

TEST_P(RecallOnTheClosedLine, StartsFromTheNewestLine) {
  const RecallRow &row = GetParam();
  TVX2CL *w = OpenOverIt();
  if (row.before != RecallRow::Fresh && row.before != RecallRow::ChosenFromTheList) {
    Type("? 7*6");
    Type("? 8*8");
  }
  if (row.before == RecallRow::ChosenFromTheList) {
    Key(Qt::Key_Return);
    ASSERT_TRUE(w->ComboBox1->view()->isVisible());
    Key(Qt::Key_End);
    Key(Qt::Key_Return);
    ASSERT_TRUE(wintest::WaitUntil([&] { return Has(MemoLines(), "3*3 = 9") && MemoLines().back() == "OK"; },
                                   wintest::kStateMs))
        << Joined(MemoLines());
  }
  if (row.before == RecallRow::RecalledThenEmptied) {
    Key(Qt::Key_Down);
    Key(Qt::Key_Down);
    ASSERT_FALSE(w->ComboBox1->currentText().isEmpty());
    Key(Qt::Key_Escape);
    ASSERT_TRUE(window_);
    ASSERT_TRUE(w->ComboBox1->currentText().isEmpty());
  }
  if (row.before == RecallRow::RecalledThenErased) {
    Key(Qt::Key_Down);
    Key(Qt::Key_Down);
    ASSERT_EQ(ToWin1252(w->ComboBox1->currentText()), "? 7*6");
    for (int i = 0; i < 5; ++i) Key(Qt::Key_Backspace);
    // The erased line is the empty line at rest.
    ASSERT_NO_FATAL_FAILURE(EnterOpensTheListOnTheNewestLine(w));
  }
  // The memo's lines written (an empty memo shows one empty line).
  const auto written = [this] {
    std::vector<std::string> m = MemoLines();
    if (m.size() == 1 && m[0].empty()) m.clear();
    return m;
  };
  if (row.before == RecallRow::ListClosedByEsc || row.before == RecallRow::ListClosedByEnter) {
    // Opened and closed with nothing chosen (moved in, and back to the line it opened on).
    Key(Qt::Key_Return);
    ASSERT_TRUE(w->ComboBox1->view()->isVisible());
    Key(Qt::Key_Down);
    Key(Qt::Key_Up);
    Key(row.before == RecallRow::ListClosedByEsc ? Qt::Key_Escape : Qt::Key_Return);
    ASSERT_TRUE(window_);
    ASSERT_FALSE(w->ComboBox1->view()->isVisible());
    ASSERT_TRUE(w->ComboBox1->currentText().isEmpty());
  }
  const std::vector<std::string> memoBefore = written();
  for (Qt::Key k : row.keys) Key(k);
  ASSERT_TRUE(window_);
  EXPECT_FALSE(w->ComboBox1->view()->isVisible());
  ASSERT_EQ(ToWin1252(w->ComboBox1->currentText()), row.line);
  EXPECT_EQ(written(), memoBefore) << "a line ran";
  if (*row.line == 0 || std::string(row.line) == "QUIT") return;
  Key(Qt::Key_Return);
  ASSERT_TRUE(wintest::WaitUntil([&] { return written().size() >= memoBefore.size() + 3; }, wintest::kStateMs))
      << Joined(MemoLines());
  ASSERT_TRUE(window_);
  const auto memo = written();
  EXPECT_EQ(memo[memoBefore.size()], row.line) << Joined(memo);
  EXPECT_EQ(memo.back(), "OK");
  EXPECT_EQ(w->History().front(), row.line);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, RecallOnTheClosedLine,
    ::testing::Values(RecallRow{"FreshDown", RecallRow::Fresh, {Qt::Key_Down}, "QUIT"},
                      RecallRow{"FreshUp", RecallRow::Fresh, {Qt::Key_Up}, ""},
                      RecallRow{"FreshDownDown", RecallRow::Fresh, {Qt::Key_Down, Qt::Key_Down}, "? 2*21"},
                      RecallRow{"TypedDown", RecallRow::TwoLinesTyped, {Qt::Key_Down}, "? 8*8"},
                      RecallRow{"TypedPageDown", RecallRow::TwoLinesTyped, {Qt::Key_PageDown}, "? 8*8"},
                      RecallRow{"TypedUp", RecallRow::TwoLinesTyped, {Qt::Key_Up}, ""},
                      RecallRow{"TypedDownUp", RecallRow::TwoLinesTyped, {Qt::Key_Down, Qt::Key_Up}, "? 8*8"},
                      RecallRow{"TypedDownDown", RecallRow::TwoLinesTyped, {Qt::Key_Down, Qt::Key_Down}, "? 7*6"},
                      RecallRow{"TypedDownDownDownUp", RecallRow::TwoLinesTyped,
                                {Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Up}, "? 7*6"},
                      RecallRow{"ChosenDown", RecallRow::ChosenFromTheList, {Qt::Key_Down}, "? 3*3"},
                      RecallRow{"ChosenDownDown", RecallRow::ChosenFromTheList, {Qt::Key_Down, Qt::Key_Down}, "QUIT"},
                      RecallRow{"EmptiedDown", RecallRow::RecalledThenEmptied, {Qt::Key_Down}, "? 8*8"},
                      RecallRow{"ErasedDown", RecallRow::RecalledThenErased, {Qt::Key_Down}, "? 8*8"},
                      RecallRow{"ErasedUp", RecallRow::RecalledThenErased, {Qt::Key_Up}, ""},
                      RecallRow{"ListClosedByEscDown", RecallRow::ListClosedByEsc, {Qt::Key_Down}, "? 8*8"},
                      RecallRow{"ListClosedByEnterDownDown", RecallRow::ListClosedByEnter,
                                {Qt::Key_Down, Qt::Key_Down}, "? 7*6"}),
    [](const ::testing::TestParamInfo<RecallRow> &i) { return std::string(i.param.name); });

// A line the person erases by hand, in any of the ways a line edit offers, is the empty line at
// rest (Enter opens the list on the newest line, Down recalls the newest), and Undo gives the
// erased line back, as in any line edit: a long line typed and erased by a slip is not lost.
struct EraseRow {
  const char *name;
  bool recalled;  // the line erased came from the history; otherwise it was typed and never ran
  std::vector<std::pair<Qt::Key, Qt::KeyboardModifiers>> erase;
};

class ErasedByHand : public OverAShortHistory, public ::testing::WithParamInterface<EraseRow> {};

TEST_P(ErasedByHand, IsTheLineAtRestAndUndoGivesItBack) {
  const EraseRow &row = GetParam();
  TVX2CL *w = OpenOverIt();
  Type("? 7*6");
  Type("? 8*8");
  const std::string line = row.recalled ? "? 7*6" : "? 1+2+3";
  if (row.recalled) {
    Key(Qt::Key_Down);
    Key(Qt::Key_Down);
  } else {
    ASSERT_TRUE(wintest::DriveWindow(window_).Type(FromWin1252(line)));
  }
  ASSERT_EQ(ToWin1252(w->ComboBox1->currentText()), line);
  wintest::DriveWindow d(window_);
  for (const auto &[k, mods] : row.erase) ASSERT_TRUE(d.Key(k, mods));
  QApplication::processEvents();
  ASSERT_TRUE(window_);
  ASSERT_NO_FATAL_FAILURE(EnterOpensTheListOnTheNewestLine(w));
  ASSERT_TRUE(d.Key(Qt::Key_Z, Qt::ControlModifier));
  QApplication::processEvents();
  EXPECT_EQ(ToWin1252(w->ComboBox1->currentText()), line) << "Undo gives the erased line back";
  // Given back, it is a line typed: Down recalls the newest line in its place.
  Key(Qt::Key_Down);
  EXPECT_EQ(ToWin1252(w->ComboBox1->currentText()), "? 8*8");
  const size_t lines = MemoLines().size();
  Key(Qt::Key_Return);
  ASSERT_TRUE(wintest::WaitUntil([&] { return MemoLines().size() >= lines + 3; }, wintest::kStateMs))
      << Joined(MemoLines());
  ASSERT_TRUE(window_);
  EXPECT_EQ(MemoLines()[lines], "? 8*8") << Joined(MemoLines());
  EXPECT_EQ(MemoLines().back(), "OK");
}

const std::vector<std::pair<Qt::Key, Qt::KeyboardModifiers>> kSelectAll{{Qt::Key_End, {}},
                                                                        {Qt::Key_A, Qt::ControlModifier}};
std::vector<std::pair<Qt::Key, Qt::KeyboardModifiers>> Then(std::vector<std::pair<Qt::Key, Qt::KeyboardModifiers>> a,
                                                            std::pair<Qt::Key, Qt::KeyboardModifiers> k, int times = 1) {
  for (int i = 0; i < times; ++i) a.push_back(k);
  return a;
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ErasedByHand,
    ::testing::Values(
        EraseRow{"RecalledSelectAllBackspace", true, Then(kSelectAll, {Qt::Key_Backspace, {}})},
        EraseRow{"RecalledBackspaces", true, Then({{Qt::Key_End, {}}}, {Qt::Key_Backspace, {}}, 5)},
        EraseRow{"RecalledShiftHomeDelete", true, {{Qt::Key_End, {}}, {Qt::Key_Home, Qt::ShiftModifier}, {Qt::Key_Delete, {}}}},
        EraseRow{"RecalledCut", true, Then(kSelectAll, {Qt::Key_X, Qt::ControlModifier})},
        EraseRow{"RecalledDeletesFromTheStart", true, Then({{Qt::Key_Home, {}}}, {Qt::Key_Delete, {}}, 5)},
        EraseRow{"TypedSelectAllBackspace", false, Then(kSelectAll, {Qt::Key_Backspace, {}})},
        EraseRow{"TypedBackspaces", false, Then({{Qt::Key_End, {}}}, {Qt::Key_Backspace, {}}, 7)},
        EraseRow{"TypedCut", false, Then(kSelectAll, {Qt::Key_X, Qt::ControlModifier})},
        EraseRow{"RecalledEsc", true, {{Qt::Key_Escape, {}}}},
        EraseRow{"TypedEsc", false, {{Qt::Key_Escape, {}}}},
        EraseRow{"TypedSelectedPartEsc", false, {{Qt::Key_Home, Qt::ShiftModifier}, {Qt::Key_Escape, {}}}}),
    [](const ::testing::TestParamInfo<EraseRow> &i) { return std::string(i.param.name); });

// What the person does in the open list before Enter. Enter then runs the line highlighted
// where it is another line than the one the list opened on (a line moved to), and nothing where
// the highlight is on that line, stayed or came back: the window stays, the input line and the
// memo as they were. A click on a line takes it into the input line, the opening line too.
enum class ListMove {
  Up,
  DownThenUp,
  Home,
  End,
  PageUp,
  PageDown,
  PointerNudged,
  PointerOntoAnotherLine,
  Wheel,
  PageDownThenPageUp,
  PointerOffAndBack,
  PointerOffAndBackClicked
};

struct ListMoveName {
  ListMove move;
  const char *name;
};
const ListMoveName kListMoves[] = {
    {ListMove::Up, "Up"},
    {ListMove::DownThenUp, "DownThenUp"},
    {ListMove::Home, "Home"},
    {ListMove::End, "End"},
    {ListMove::PageUp, "PageUp"},
    {ListMove::PageDown, "PageDown"},
    {ListMove::PointerNudged, "PointerNudged1px"},
    {ListMove::PointerOntoAnotherLine, "PointerOntoAnotherLine"},
    {ListMove::Wheel, "Wheel"},
    {ListMove::PageDownThenPageUp, "PageDownThenPageUp"},
    {ListMove::PointerOffAndBack, "PointerOffAndBack"},
    {ListMove::PointerOffAndBackClicked, "PointerOffAndBackClicked"},
};

struct OpenedListState {
  const char *name;
  int lines;  // the history file: QUIT newest, then "? 1*1", "? 2*1" ...
  enum { Fresh, ALineTyped, TheLastLineChosen } before;
  // Per move of kListMoves in its order: 'y' the highlighted line at Enter is another than the
  // one the list opened on, '-' it is that line (stayed, or came back to it).
  const char *changes;
};
// The list opens on its first line, the newest, in every state: QUIT when fresh, the line typed,
// or the line chosen last from the list and run (it came in at the top). Up, Home and Page Up stay
// there; Down then Up and Page Down then Page Up come back to it.
const OpenedListState kOpenedListStates[] = {
    {"OneLine", 1, OpenedListState::Fresh, "------------"},
    {"SeveralQuitNewestHighlighted", 30, OpenedListState::Fresh, "---y-y-y----"},
    {"SeveralALineTypedNewest", 30, OpenedListState::ALineTyped, "---y-y-y----"},
    {"SeveralTheLastLineChosenNewest", 30, OpenedListState::TheLastLineChosen, "---y-y-y----"},
};

void PrintTo(const OpenedListState &s, std::ostream *os) { *os << s.name; }
void PrintTo(const ListMoveName &m, std::ostream *os) { *os << m.name; }

class MovedInTheOpenList : public CommandWindowTest,
                           public ::testing::WithParamInterface<std::tuple<OpenedListState, ListMoveName>> {
 protected:
  void TearDown() override {
    QCursor::setPos(cursorAtStart_);
    CommandWindowTest::TearDown();
  }
  const QPoint cursorAtStart_ = QCursor::pos();
};

TEST_P(MovedInTheOpenList, EnterRunsTheHighlightedLineOnlyWhereItChanged) {
  const auto &[state, move] = GetParam();
  const bool changes = state.changes[static_cast<int>(move.move)] == 'y';  // kListMoves is in the enum's order
  {
    std::ofstream f(dir_ / "user" / kHistoryFileName, std::ios::binary);
    f << "QUIT\r\n";
    for (int k = 1; k < state.lines; ++k) f << "? " << k << "*1\r\n";
  }
  WindowCloser closer;
  TVX2CL *w = Open();
  KeyboardBackFromTheList keyboardBack(w->ComboBox1);
  QComboBox *combo = w->ComboBox1;
  QAbstractItemView *view = combo->view();
  if (state.before == OpenedListState::ALineTyped) {
    Type("? 7*6");
    ASSERT_EQ(MemoLines().back(), "OK");
  } else if (state.before == OpenedListState::TheLastLineChosen) {
    Key(Qt::Key_Return);
    ASSERT_TRUE(view->isVisible());
    Key(Qt::Key_End);
    Key(Qt::Key_Return);
    const std::string last = "? " + std::to_string(state.lines - 1) + "*1";
    ASSERT_TRUE(wintest::WaitUntil([&] { return Has(MemoLines(), last) && MemoLines().back() == "OK"; },
                                   wintest::kStateMs))
        << Joined(MemoLines());
  }
  Key(Qt::Key_Return);
  ASSERT_TRUE(view->isVisible());
  const int opened = view->currentIndex().row();
  ASSERT_GE(opened, 0);
  EXPECT_EQ(opened, 0) << "the list opens on the newest line";
  const QModelIndex openedLine = view->model()->index(opened, combo->modelColumn(), combo->rootModelIndex());
  const bool pointer = move.move == ListMove::PointerNudged || move.move == ListMove::PointerOffAndBack ||
                       move.move == ListMove::PointerOffAndBackClicked;
  if (pointer) {
    // The pointer rests on the highlighted line when the list opens there.
    const QPoint on = view->viewport()->mapToGlobal(view->visualRect(openedLine).center());
    Key(Qt::Key_Escape);
    ASSERT_FALSE(view->isVisible());
    QCursor::setPos(on);
    Key(Qt::Key_Return);
    ASSERT_TRUE(view->isVisible());
    ASSERT_EQ(view->currentIndex().row(), opened);
    ASSERT_EQ(view->viewport()->mapToGlobal(view->visualRect(openedLine).center()), on);
  }
  switch (move.move) {
    case ListMove::Up: Key(Qt::Key_Up); break;
    case ListMove::DownThenUp:
      Key(Qt::Key_Down);
      Key(Qt::Key_Up);
      break;
    case ListMove::Home: Key(Qt::Key_Home); break;
    case ListMove::End: Key(Qt::Key_End); break;
    case ListMove::PageUp: Key(Qt::Key_PageUp); break;
    case ListMove::PageDown: Key(Qt::Key_PageDown); break;
    case ListMove::PageDownThenPageUp:
      Key(Qt::Key_PageDown);
      Key(Qt::Key_PageUp);
      break;
    case ListMove::PointerOffAndBack:
    case ListMove::PointerOffAndBackClicked: {
      const QPoint on = view->visualRect(openedLine).center();
      if (combo->count() > 1) {
        // Onto the next line (the one before on the last) and back, a few pixels each way.
        const int other = opened + 1 < combo->count() ? opened + 1 : opened - 1;
        const QRect r = view->visualRect(view->model()->index(other, combo->modelColumn(), combo->rootModelIndex()));
        ASSERT_TRUE(view->viewport()->rect().contains(r.center())) << "line " << other << " not in sight";
        ASSERT_TRUE(wintest::DriveWindow::Move(view->viewport(), r.center()));
        QApplication::processEvents();
        EXPECT_EQ(view->currentIndex().row(), other) << "the pointer moved the highlight nowhere";
      } else {
        ASSERT_TRUE(wintest::DriveWindow::Move(view->window(), QPoint(0, 0)));  // the list's edge
      }
      ASSERT_TRUE(wintest::DriveWindow::Move(view->viewport(), on));
      break;
    }
    case ListMove::PointerNudged:
      ASSERT_TRUE(wintest::DriveWindow::Move(view->viewport(), view->visualRect(openedLine).center() + QPoint(1, 0)));
      break;
    case ListMove::PointerOntoAnotherLine: {
      const int count = combo->count();
      const int target = opened + 1 < count ? opened + 1 : std::max(0, opened - 1);
      const QRect r = view->visualRect(view->model()->index(target, combo->modelColumn(), combo->rootModelIndex()));
      ASSERT_TRUE(view->viewport()->rect().contains(r.center())) << "line " << target << " not in sight";
      // From outside the list onto the line, as a hand moves it.
      ASSERT_TRUE(wintest::DriveWindow::Move(view->viewport(), r.center() + QPoint(0, r.height() / 4)));
      ASSERT_TRUE(wintest::DriveWindow::Move(view->viewport(), r.center()));
      break;
    }
    case ListMove::Wheel: {
      QScrollBar *bar = view->verticalScrollBar();
      const int scrolledBefore = bar->value();
      const QPoint at = view->viewport()->rect().center();
      QWidget *popup = view->window();
      const QPoint local = view->viewport()->mapTo(popup, at);
      // Away from the end the list stands at.
      const int turn = bar->value() < bar->maximum() ? -120 : 120;
      QCoreApplication::postEvent(popup->windowHandle(),
                                  new QWheelEvent(local, view->viewport()->mapToGlobal(at), QPoint(), QPoint(0, turn),
                                                  Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false));
      QApplication::processEvents();
      if (combo->count() > combo->maxVisibleItems()) EXPECT_NE(bar->value(), scrolledBefore) << "the wheel scrolled nothing";
      break;
    }
  }
  QApplication::processEvents();
  ASSERT_TRUE(view->isVisible());
  const int atEnter = view->currentIndex().row();
  if (!changes)
    EXPECT_EQ(atEnter, opened) << "the highlight is not on the line the list opened on";
  else
    EXPECT_NE(atEnter, opened) << "the highlight stayed";
  const std::string line = ToWin1252(combo->itemText(atEnter));
  // The memo's lines written (an empty memo shows one empty line).
  const auto written = [this] {
    std::vector<std::string> m = MemoLines();
    if (m.size() == 1 && m[0].empty()) m.clear();
    return m;
  };
  const std::vector<std::string> memoBefore = written(), historyBefore = w->History();
  if (move.move == ListMove::PointerOffAndBackClicked) {
    // The click takes the line under the pointer into the input line; Enter there runs it.
    ASSERT_TRUE(wintest::DriveWindow::Click(view->viewport(), Qt::LeftButton, {}, view->visualRect(openedLine).center()));
    ASSERT_TRUE(wintest::WaitUntil([&] { return !view->isVisible(); }, wintest::kStateMs)) << "the click left the list open";
    ASSERT_TRUE(window_) << "the window closed";
    EXPECT_EQ(ToWin1252(combo->currentText()), line);
    EXPECT_EQ(written(), memoBefore) << "a line ran at the click: " << Joined(written());
    EXPECT_EQ(w->History(), historyBefore);
    Key(Qt::Key_Return);
    if (line == "QUIT") {
      ASSERT_TRUE(wintest::WaitUntil([&] { return !window_ || !window_->isVisible(); }, wintest::kStateMs))
          << "QUIT, the line clicked, did not run";
      return;
    }
    ASSERT_TRUE(wintest::WaitUntil([&] { return written().size() >= memoBefore.size() + 3; }, wintest::kStateMs))
        << "the line clicked did not run: " << Joined(written());
    EXPECT_EQ(written()[memoBefore.size()], line) << Joined(written());
    EXPECT_EQ(written().back(), "OK");
    return;
  }
  Key(Qt::Key_Return);
  QApplication::processEvents();
  if (changes && line == "QUIT") {
    ASSERT_TRUE(wintest::WaitUntil([&] { return !window_ || !window_->isVisible(); }, wintest::kStateMs))
        << "QUIT, the line moved to, did not run";
    return;
  }
  ASSERT_TRUE(window_) << "the window closed";
  EXPECT_TRUE(w->isVisible());
  EXPECT_FALSE(view->isVisible());
  if (!changes) {
    EXPECT_EQ(written(), memoBefore) << "a line ran: " << Joined(written());
    EXPECT_TRUE(combo->currentText().isEmpty()) << combo->currentText().toStdString();
    EXPECT_EQ(w->History(), historyBefore);
    // The window takes the next line typed.
    Type("? 5*5");
    ASSERT_TRUE(wintest::WaitUntil(
        [&] { return written().size() >= memoBefore.size() + 3 && written().back() == "OK"; }, wintest::kStateMs))
        << Joined(written());
    EXPECT_EQ(written().size(), memoBefore.size() + 3) << Joined(written());
    EXPECT_EQ(written()[memoBefore.size()], "? 5*5");
    return;
  }
  ASSERT_TRUE(wintest::WaitUntil([&] { return written().size() >= memoBefore.size() + 3; }, wintest::kStateMs))
      << "the line moved to did not run: " << Joined(written());
  const std::vector<std::string> memo = written();
  EXPECT_EQ(memo.size(), memoBefore.size() + 3) << Joined(memo);
  EXPECT_EQ(memo[memoBefore.size()], line) << Joined(memo);
  EXPECT_EQ(memo.back(), "OK");
  EXPECT_EQ(ToWin1252(combo->itemText(0)), line);
  EXPECT_TRUE(combo->currentText().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Table, MovedInTheOpenList,
                         ::testing::Combine(::testing::ValuesIn(kOpenedListStates), ::testing::ValuesIn(kListMoves)),
                         [](const ::testing::TestParamInfo<std::tuple<OpenedListState, ListMoveName>> &i) {
                           return std::string(std::get<0>(i.param).name) + "_" + std::get<1>(i.param).name;
                         });

TEST_F(CommandWindowTest, ClosingReleasesTheWindowsSymbolsAndAreas) {
  WindowCloser closer;
  TVX2CL *w = Open();
  Type("DEFINE TOTAL R");
  Type("USE OCCURR");
  ASSERT_NE(FindSymbolSlot("TOTAL", nullptr), 0);
  w->Close();
  QApplication::processEvents();
  EXPECT_EQ(FindSymbolSlot("TOTAL", nullptr), 0);
  for (int i = 1; i <= kWorkAreaSlots; ++i) EXPECT_EQ(WorkAreaTable[static_cast<size_t>(i)], nullptr) << i;
  EXPECT_TRUE(owner_->isVisible());
  EXPECT_TRUE(owner_->isEnabled());
}

// F2 and F3 run the query-by-example lines of browsing and editing at once.
TEST_F(CommandWindowTest, F2AndF3RunTheQueryLines) {
  WindowCloser closer;
  TVX2CL *w = Open();
  Type("USE SPECIES");
  Key(Qt::Key_F2);
  auto memo = MemoLines();
  ASSERT_GE(memo.size(), 3u);
  // The line, what its box said (no query by example here), its outcome.
  EXPECT_EQ(memo[memo.size() - 3], "BROW FOR ?");
  EXPECT_EQ(memo.back(), "Error");
  Key(Qt::Key_F3);
  EXPECT_EQ(w->History()[0], "EDIT FOR ?");
  EXPECT_EQ(w->History()[1], "BROW FOR ?");
  EXPECT_TRUE(w->ComboBox1->currentText().isEmpty());
}

TEST_F(CommandWindowTest, EscInTheMemoActsAsInTheInputLine) {
  TVX2CL *w = Open();
  Type("USE SPECIES");
  wintest::DriveWindow d(w);
  ASSERT_TRUE(d.ClickAndType(QStringLiteral("ComboBox1"), QStringLiteral("LIST")));
  ASSERT_TRUE(d.Click(w->Memo1->viewport()));
  ASSERT_TRUE(w->Memo1->hasFocus());
  ASSERT_TRUE(d.Key(Qt::Key_Escape));
  EXPECT_TRUE(w->ComboBox1->currentText().isEmpty());
  ASSERT_TRUE(d.Key(Qt::Key_Escape));
  QApplication::processEvents();
  EXPECT_TRUE(window_.isNull() || !window_->isVisible());
  EXPECT_EQ(WorkAreaTable[1], nullptr);
}

TEST_F(CommandWindowTest, ResizingKeepsTheLayout) {
  TVX2CL *w = Open();
  // Laid out in the size it is given, also higher than the screen: the window manager owns it.
  w->resize(1000, 3000);
  QApplication::processEvents();
  EXPECT_EQ(w->height(), 3000);
  EXPECT_EQ(w->ComboBox1->geometry().topLeft(), QPoint(25, 55));
  EXPECT_EQ(w->ComboBox1->width(), 1000 - 40);
  EXPECT_EQ(w->Memo1->y(), BottomOf(w->ComboBox1) + 20);
  EXPECT_EQ(BottomOf(w->Memo1), w->height() - 16);
  EXPECT_EQ(w->Label1->x(), 25);
  EXPECT_EQ(w->Label3->x(), 200);
  EXPECT_EQ(w->Label5->x(), 750);
}

// Closing the window while a listing waits in its echo window is refused: the listing's
// table stays open until the command has ended.
// The window's close while a typed command runs (a listing whose echo waits for the user)
// stops the command as a break: the echo ends, and the window closes once the command has
// ended; the table stays open until then.
TEST_F(CommandWindowTest, CloseWhileACommandRunsStopsItThenCloses) {
  TVX2CL *w = Open();
  QPointer<QWidget> shown(w);
  Type("USE OCCURR");
  bool tried = false, stayed = false;
  QTimer t;
  t.setInterval(5);
  QObject::connect(&t, &QTimer::timeout, [&] {
    if (tried || !shown) return;
    for (QWidget *e : QApplication::topLevelWidgets()) {
      if (e->objectName() != "TTextEcho" || !e->isVisible()) continue;
      tried = true;
      EXPECT_TRUE(wintest::DriveWindow(w).CloseByFrame());
      stayed = shown && w->isVisible() && WorkAreaTable[1] && WorkAreaTable[1]->HasTableFile();
      return;
    }
  });
  t.start();
  wintest::DriveWindow d(w);
  ASSERT_TRUE(d.ClickAndType(QStringLiteral("ComboBox1"), QStringLiteral("DISPLAY STRUCTURE")));
  d.Key(Qt::Key_Return);  // back once the command has ended
  t.stop();
  EXPECT_TRUE(tried);
  EXPECT_TRUE(stayed);
  EXPECT_TRUE(wintest::WaitGone(shown));
  EXPECT_FALSE(StopRequested());
  EXPECT_TRUE(owner_->isVisible());
  for (int i = 1; i <= kWorkAreaSlots; ++i) EXPECT_EQ(WorkAreaTable[static_cast<size_t>(i)], nullptr) << i;
}

// A program that runs on and on, started by a typed CALL: the window manager's close of the
// command window stops it as a user break and closes the window after it; the record the
// program wrote before is in the table, which the close closed.
TEST_F(CommandWindowTest, CloseDuringAnEndlessProgramBreaksItThenCloses) {
  InstallProgramWindowHooks();
  std::ofstream(dir_ / "work" / "LOOP.PRF", std::ios::binary)
      << "FILE LOCALITY\r\nAPB\r\nMOV NAME,'one'\r\nFLSH\r\nDEFINE N,I,,,0\r\n:L\r\nINC N\r\nJMP L\r\n";
  TVX2CL *w = Open();
  QPointer<QWidget> shown(w);
  bool closed = false;
  QElapsedTimer clock;
  clock.start();
  QTimer t;
  t.setInterval(20);
  QObject::connect(&t, &QTimer::timeout, [&] {
    if (!closed && ProgramDepth > 0 && clock.elapsed() > 300) {
      closed = true;
      EXPECT_TRUE(wintest::DriveWindow(w).CloseByFrame());
    }
    if (clock.elapsed() > wintest::kStateMs && ProgramRunActive() && RequestBreak()) ADD_FAILURE() << "the run went on; broken by the test";
  });
  t.start();
  wintest::DriveWindow d(w);
  ASSERT_TRUE(d.ClickAndType(QStringLiteral("ComboBox1"), QStringLiteral("CALL LOOP.PRF")));
  d.Key(Qt::Key_Return);  // back once the run has ended
  t.stop();
  EXPECT_TRUE(closed);
  EXPECT_TRUE(wintest::WaitGone(shown));
  EXPECT_TRUE(owner_->isVisible());
  for (int i = 1; i <= kWorkAreaSlots; ++i) EXPECT_EQ(WorkAreaTable[static_cast<size_t>(i)], nullptr) << i;
  RemoveProgramWindowHooks();
  std::string rows;
  if (!tabletest::RunDbfread("t = list(dbfread.DBF(sys.argv[1], encoding='cp437'))\nprint(len(t), t[-1]['NAME'])",
                             (dir_ / "work" / "LOCALITY.DBF").string(), rows))
    GTEST_SKIP() << "python3-dbfread missing (scripts/setup.sh test)";
  EXPECT_EQ(rows, "37 one\n");
}

// Every way to stop a program a typed CALL runs, in every #ERROR mode: the run ends after the
// statement it is in as a user break, which no mode captures, asks about or hands to a
// handler; no record is written after the request, and Esc leaves the input line alone.
// (The status window and its step panel belong to the editor's runs: tested there.)
enum class StopBy { kEscInCommandWindow, kClose, kEndSignal };

struct StopRow {
  StopBy by;
  const char *mode;
};

class StopsWhenAsked : public CommandWindowTest, public ::testing::WithParamInterface<StopRow> {
 protected:
  void TearDown() override {
    ClearProgramEndRequest();
    RemoveProgramWindowHooks();
    CommandWindowTest::TearDown();
  }
  static int32_t LogRecords() {
    for (int i = 1; i <= kWorkAreaSlots; ++i) {
      WorkArea *a = WorkAreaTable[static_cast<size_t>(i)];
      if (a && a->HasTableFile() && a->fileName.ends_with("LOGT.DBF")) return a->recordCount;
    }
    return -1;
  }
};

TEST_P(StopsWhenAsked, EndsAsUserBreak) {
  const StopRow &c = GetParam();
  InstallProgramWindowHooks();
  tabletest::WriteBytes(dir_ / "work" / "LOGT.DBF", tabletest::BuildDbf({{"K", 'N', 8, 0}}, {}));
  std::ofstream(dir_ / "work" / "STOP.PRF", std::ios::binary)
      << "FILE LOGT\r\n#ERROR " << c.mode
      << "\r\nDEFINE N,I,,,0\r\n:L\r\nINC N\r\nAPB\r\nMOV K,N\r\nFLSH\r\nJMP L\r\n:ONERROR\r\nMOV N,1000\r\n";
  TVX2CL *w = Open();
  QPointer<QWidget> shown(w);
  int32_t atRequest = -1;
  QElapsedTimer clock;
  clock.start();
  QTimer t;
  t.setInterval(20);
  QObject::connect(&t, &QTimer::timeout, [&] {
    if (atRequest < 0 && ProgramDepth > 0 && LogRecords() >= 3) {
      atRequest = LogRecords();
      switch (c.by) {
        case StopBy::kEscInCommandWindow:
          EXPECT_TRUE(wintest::DriveWindow(w).Key(Qt::Key_Escape));
          break;
        case StopBy::kClose: EXPECT_TRUE(wintest::DriveWindow(w).CloseByFrame()); break;
        case StopBy::kEndSignal: RequestProgramEnd(); break;  // what the SIGTERM and SIGINT handler does
      }
    }
    if (clock.elapsed() > wintest::kStateMs && ProgramRunActive() && RequestBreak()) ADD_FAILURE() << "the run went on; broken by the test";
  });
  t.start();
  wintest::DriveWindow d(w);
  ASSERT_TRUE(d.ClickAndType(QStringLiteral("ComboBox1"), QStringLiteral("CALL STOP.PRF")));
  d.Key(Qt::Key_Return);  // back once the run has ended
  t.stop();
  ASSERT_GE(atRequest, 0);
  if (c.by == StopBy::kClose) {
    EXPECT_TRUE(wintest::WaitGone(shown));
  } else {
    ASSERT_TRUE(shown);
    const std::vector<std::string> lines = MemoLines();
    EXPECT_TRUE(Has(lines, "User break.")) << c.mode;
    EXPECT_FALSE(Has(lines, "Captured"));
    EXPECT_EQ(ToWin1252(w->ComboBox1->currentText()), "");  // Esc typed no QUIT
    Type("CLOSE ALL");
  }
  std::string rows;
  // The records the loop wrote, numbered 1, 2, ...; the last one blank when the stop came
  // between its APB and its FLSH.
  if (!tabletest::RunDbfread("k = [r['K'] for r in dbfread.DBF(sys.argv[1])]\n"
                             "print(len(k), k[:-1] == list(range(1, len(k))) and k[-1] in (None, len(k)))",
                             (dir_ / "work" / "LOGT.DBF").string(), rows))
    GTEST_SKIP() << "python3-dbfread missing (scripts/setup.sh test)";
  EXPECT_EQ(rows, std::to_string(atRequest) + " True\n");
}

std::string StopRowName(const ::testing::TestParamInfo<StopRow> &i) {
  static const char *const by[] = {"EscInCommandWindow", "Close", "EndSignal"};
  return std::string(by[static_cast<int>(i.param.by)]) + "_Error" + i.param.mode;
}

INSTANTIATE_TEST_SUITE_P(Rows, StopsWhenAsked, ::testing::ValuesIn([] {
                           std::vector<StopRow> v;
                           for (StopBy by : {StopBy::kEscInCommandWindow, StopBy::kClose, StopBy::kEndSignal})
                             for (const char *mode : {"ON", "1", "OFF"}) v.push_back(StopRow{by, mode});
                           return v;
                         }()),
                         StopRowName);

// A counter of a statement in a run (an index built in a loop that takes its own errors),
// typed as CALL or as a command file of several lines: every source of a stop ends the run
// as a user break in every #ERROR mode, and no later statement or line starts. A cancel of
// the counter is such a stop too: as an error 99 the program would take it and go on.
enum class CounterStopBy { kEscInCommandWindow, kCloseCommandWindow, kEndRequest, kEscInCounter, kCancelClick, kCloseCounter };

// LOGT: one field K N(8), records numbered 1..count; enough of them for an index build that
// shows its counter a while.
void WriteNumberedTable(const fs::path &file, int count) {
  std::vector<std::string> rows;
  for (int i = 1; i <= count; ++i) {
    const std::string k = std::to_string(i);
    rows.push_back(" " + std::string(8 - k.size(), ' ') + k);
  }
  tabletest::WriteBytes(file, tabletest::BuildDbf({{"K", 'N', 8, 0}}, rows));
}

// The index builder's progress window and replace question, as the program connects them,
// for the life of a test.
class IndexDialogsConnected {
 public:
  IndexDialogsConnected() : progress_(IndexProgressHooks), question_(IndexExistsQuestionHook) { ConnectIndexDialogs(); }
  ~IndexDialogsConnected() {
    IndexProgressHooks = progress_;
    IndexExistsQuestionHook = question_;
  }

 private:
  IndexProgressService progress_;
  IndexExistsQuestionFn question_;
};

struct CounterStopRow {
  CounterStopBy by;
  const char *mode;
  bool commandFile;
};

class CounterStops : public CommandWindowTest, public ::testing::WithParamInterface<CounterStopRow> {
 protected:
  void TearDown() override {
    ClearProgramEndRequest();
    RemoveProgramWindowHooks();
    CommandWindowTest::TearDown();
  }
  static constexpr int kRecords = 60000;
};

TEST_P(CounterStops, EndAsUserBreakAndNothingRunsAfter) {
  const CounterStopRow &c = GetParam();
  IndexDialogsConnected dialogs;
  InstallProgramWindowHooks();
  WriteNumberedTable(dir_ / "work" / "LOGT.DBF", kRecords);
  std::ofstream(dir_ / "work" / "CNT.PRF", std::ios::binary)
      << "#ERROR " << c.mode << "\r\nFILE LOGT\r\n:L\r\nINDEX K,BIGI\r\nCON LASTERROR\r\nJMP L\r\n:ONERROR\r\nJMP L\r\n";
  std::ofstream(dir_ / "work" / "W.PRF", std::ios::binary) << "FILE LOGT\r\nAPB\r\nMOV K,2\r\nFLSH\r\n";
  std::ofstream(dir_ / "work" / "ONE.TXT", std::ios::binary) << "77\r\n";
  std::ofstream(dir_ / "work" / "D.HPR", std::ios::binary)
      << "CALL CNT.PRF\r\nCALL W.PRF\r\nUSE LOGT\r\nAPPEND SDF FROM ONE.TXT\r\nUSE\r\n";
  TVX2CL *w = Open();
  QPointer<QWidget> shown(w);
  bool acted = false;
  QElapsedTimer clock;
  clock.start();
  QTimer t;
  t.setInterval(5);
  QObject::connect(&t, &QTimer::timeout, [&] {
    QWidget *counter = wintest::TopLevel(QStringLiteral("TCount"));
    if (!acted && counter && counter->isVisible()) {
      acted = true;
      wintest::DriveWindow d(counter);
      switch (c.by) {
        case CounterStopBy::kEscInCommandWindow: EXPECT_TRUE(wintest::DriveWindow(w).Key(Qt::Key_Escape)); break;
        case CounterStopBy::kCloseCommandWindow: EXPECT_TRUE(wintest::DriveWindow(w).CloseByFrame()); break;
        case CounterStopBy::kEndRequest: RequestProgramEnd(); break;  // what the SIGTERM and SIGINT handler does
        case CounterStopBy::kEscInCounter: EXPECT_TRUE(d.Key(Qt::Key_Escape)); break;
        case CounterStopBy::kCancelClick: EXPECT_TRUE(d.Click(QStringLiteral("CanBut"))); break;
        case CounterStopBy::kCloseCounter: EXPECT_TRUE(d.CloseByFrame()); break;
      }
    }
    if (clock.elapsed() > wintest::kStateMs && ProgramRunActive() && RequestBreak()) ADD_FAILURE() << "the run went on; broken by the test";
  });
  t.start();
  wintest::DriveWindow d(w);
  ASSERT_TRUE(d.ClickAndType(QStringLiteral("ComboBox1"), c.commandFile ? QStringLiteral("DO D") : QStringLiteral("CALL CNT.PRF")));
  d.Key(Qt::Key_Return);  // back once the run (and the file) has ended
  t.stop();
  ASSERT_TRUE(acted);
  if (c.by == CounterStopBy::kCloseCommandWindow) {
    EXPECT_TRUE(wintest::WaitGone(shown, 60000));
  } else {
    ASSERT_TRUE(shown);
    const std::vector<std::string> lines = MemoLines();
    EXPECT_EQ(lines.back(), "User break.");
    EXPECT_FALSE(Has(lines, "99")) << "the cancel was taken as an error of the program";
    EXPECT_FALSE(Has(lines, "Captured"));
    EXPECT_FALSE(Has(lines, "CALL W")) << "a later line of the file ran";
    EXPECT_EQ(StopRequested(), c.by == CounterStopBy::kEndRequest);
    ClearProgramEndRequest();
    Type("CLOSE ALL");
  }
  std::string rows;
  if (!tabletest::RunDbfread("k = [r['K'] for r in dbfread.DBF(sys.argv[1])]\nprint(len(k), k[-1])",
                             (dir_ / "work" / "LOGT.DBF").string(), rows))
    GTEST_SKIP() << "python3-dbfread missing (scripts/setup.sh test)";
  EXPECT_EQ(rows, std::to_string(kRecords) + " " + std::to_string(kRecords) + "\n");
}

std::string CounterStopRowName(const ::testing::TestParamInfo<CounterStopRow> &i) {
  static const char *const by[] = {"EscInCommandWindow", "CloseCommandWindow", "EndRequest",
                                   "EscInCounter",       "CancelClick",        "CloseCounter"};
  return std::string(by[static_cast<int>(i.param.by)]) + "_Error" + i.param.mode + (i.param.commandFile ? "_Do" : "_Call");
}

INSTANTIATE_TEST_SUITE_P(Rows, CounterStops, ::testing::ValuesIn([] {
                           std::vector<CounterStopRow> v;
                           for (CounterStopBy by : {CounterStopBy::kEscInCommandWindow, CounterStopBy::kCloseCommandWindow,
                                                    CounterStopBy::kEndRequest, CounterStopBy::kEscInCounter,
                                                    CounterStopBy::kCancelClick, CounterStopBy::kCloseCounter})
                             for (const char *mode : {"ON", "1", "OFF"})
                               for (bool file : {false, true}) v.push_back(CounterStopRow{by, mode, file});
                           return v;
                         }()),
                         CounterStopRowName);

// Outside a program run a counter's cancel stops only its command: no break is set (a run
// around it would go on), the memo tells of the stop, and the window takes the next command at
// once.
TEST_F(CommandWindowTest, ACounterCancelOutsideARunStopsOnlyItsCommand) {
  WriteNumberedTable(dir_ / "work" / "LOGT.DBF", 60000);
  IndexDialogsConnected dialogs;
  WindowCloser closer;  // answers a box, should one come up
  TVX2CL *w = Open();
  Type("USE LOGT");
  bool acted = false, breakSet = true;
  QTimer t;
  t.setInterval(5);
  QObject::connect(&t, &QTimer::timeout, [&] {
    QWidget *counter = wintest::TopLevel(QStringLiteral("TCount"));
    if (acted || !counter || !counter->isVisible()) return;
    acted = true;
    EXPECT_TRUE(wintest::DriveWindow(counter).Key(Qt::Key_Escape));
    breakSet = StopRequested();
  });
  t.start();
  Type("INDEX ON K TO BIGI");
  t.stop();
  ASSERT_TRUE(acted);
  EXPECT_FALSE(breakSet);
  EXPECT_EQ(MemoLines().back(), "User break.");
  Type("? 6*7");
  EXPECT_TRUE(Has(MemoLines(), "42"));
  EXPECT_EQ(MemoLines().back(), "OK");
  (void)w;
}

// The next command typed while a counter is up: the counter takes the keyboard by itself as
// it comes up, and what the person types on belongs to the input line (Enter and a blank too):
// the job and the run it is part of go on, and the typed line runs after them. Only Esc, or a
// key once the person has clicked into the counter, cancels.
struct TypeAheadRow {
  const char *name;
  const char *toCommandWindow;  // typed just before the counter took the keyboard
  const char *toCounter;        // typed while the counter has it ('\x1b' is Esc)
  bool clickCounterFirst;
  bool cancels;
  // Each key after the first goes to the window that has the keyboard then, as on a desktop
  // (the counter hands it back to the input line's window with the first key typed on).
  bool whereTheKeyboardIs = false;
};

class TypeAheadWhileCounting : public CommandWindowTest,
                               public ::testing::WithParamInterface<std::tuple<TypeAheadRow, bool>> {
 protected:
  void TearDown() override {
    ClearProgramEndRequest();
    RemoveProgramWindowHooks();
    CommandWindowTest::TearDown();
  }
};

std::string Joined(const std::vector<std::string> &lines) {
  std::string all;
  for (const std::string &l : lines) all += l + " | ";
  return all;
}

void SendKeys(QWindow *to, const char *text, bool followKeyboard = false) {
  for (const char *c = text; *c; ++c) {
    if (followKeyboard && c != text && QGuiApplication::focusWindow()) to = QGuiApplication::focusWindow();
    if (*c == '\r') QTest::sendKeyEvent(QTest::Click, to, Qt::Key_Return, QStringLiteral("\r"), {});
    else if (*c == '\x1b') QTest::sendKeyEvent(QTest::Click, to, Qt::Key_Escape, QString(QChar(0x1b)), {});
    else QTest::sendKeyEvent(QTest::Click, to, wintest::KeysOf(QString(QChar(*c)))[0].key, QString(QChar(*c)), {});
  }
}

TEST_P(TypeAheadWhileCounting, OnlyEscOrTheCountersOwnKeysCancel) {
  const auto &[row, inRun] = GetParam();
  IndexDialogsConnected dialogs;
  InstallProgramWindowHooks();
  WindowCloser closer;  // answers the end box and the error dialog of a cancelled build
  WriteNumberedTable(dir_ / "work" / "LOGT.DBF", 200000);
  std::ofstream(dir_ / "work" / "IX.PRF", std::ios::binary) << "FILE LOGT\r\nINDEX K,BIGI\r\n";
  TVX2CL *w = Open();
  if (!inRun) Type("USE LOGT");
  bool acted = false, cancelled = false, keyboardWithCounter = false;
  QTimer t;
  t.setInterval(5);
  QObject::connect(&t, &QTimer::timeout, [&] {
    auto *counter = static_cast<TCount *>(wintest::TopLevel(QStringLiteral("TCount")));
    if (counter && acted) cancelled = cancelled || counter->Cancelled;
    if (acted || !counter || !counter->isVisible()) return;
    acted = true;
    keyboardWithCounter = QGuiApplication::focusWindow() == counter->windowHandle();
    SendKeys(w->windowHandle(), row.toCommandWindow);
    if (row.clickCounterFirst) EXPECT_TRUE(wintest::DriveWindow::Click(counter->Label1));
    SendKeys(counter->windowHandle(), row.toCounter, row.whereTheKeyboardIs);
    if (QPointer<TCount> c = counter) cancelled = cancelled || c->Cancelled;
  });
  t.start();
  Type(inRun ? "CALL IX.PRF" : "INDEX ON K TO BIGI");
  t.stop();
  ASSERT_TRUE(acted) << "no counter came up: " << Joined(MemoLines());
  EXPECT_TRUE(keyboardWithCounter) << "the counter did not have the keyboard";
  if (row.cancels) {
    EXPECT_TRUE(cancelled);
    if (inRun) EXPECT_TRUE(wintest::WaitUntil([&] { return Has(MemoLines(), "User break."); }, 60000));
  } else {
    EXPECT_FALSE(cancelled);
    EXPECT_FALSE(StopRequested());
    // The typed line ran whole after the job, Enter included.
    const auto ranAfter = [&] {
      const std::vector<std::string> lines = MemoLines();
      for (size_t i = 0; i < lines.size(); ++i)
        if (TrimmedCopy(lines[i]) == "? 4*4")
          for (size_t j = i + 1; j < lines.size(); ++j)
            if (lines[j] == "4*4 = 16") return true;
      return false;
    };
    EXPECT_TRUE(wintest::WaitUntil(ranAfter, vxtest::kStateMs)) << Joined(MemoLines());
    EXPECT_TRUE(wintest::WaitUntil([&] { return w->isEnabled() && MemoLines().back() == "OK"; }, 60000));
    EXPECT_FALSE(Has(MemoLines(), "User break."));
    bool indexWritten = false;
    for (const auto &f : fs::directory_iterator(dir_ / "work"))
      indexWritten = indexWritten || f.path().stem().string() == "BIGI";
    EXPECT_TRUE(indexWritten);
  }
  wintest::WaitUntil([] { return keyhold::HeldCount() == 0; }, 60000);
  Type("CLOSE ALL");
}

INSTANTIATE_TEST_SUITE_P(
    Rows, TypeAheadWhileCounting,
    ::testing::Combine(::testing::Values(TypeAheadRow{"LineThenEnter", "? 4*4", "\r", false, false},
                                         TypeAheadRow{"WholeLine", "", "? 4*4\r", false, false},
                                         TypeAheadRow{"BlankThenEnter", "? 4*4", " \r", false, false},
                                         TypeAheadRow{"Esc", "", "\x1b", false, true},
                                         TypeAheadRow{"EscAfterALine", "? 4*4", "\x1b", false, true},
                                         TypeAheadRow{"LineThenEscWhereTheKeyboardIs", "", "? 4*4\x1b", false, true, true},
                                         TypeAheadRow{"EscToTheInputLinesWindow", "? 4*4\x1b", "", false, true},
                                         TypeAheadRow{"LineThenEnterWhereTheKeyboardIs", "", "? 4*4\r", false, false, true},
                                         TypeAheadRow{"EnterThenLine", "", "\r? 4*4\r", false, false},
                                         TypeAheadRow{"EnterThenLineWhereTheKeyboardIs", "", "\r? 4*4\r", false, false, true},
                                         TypeAheadRow{"EnterTwiceThenLine", "", "\r\r? 4*4\r", false, false, true},
                                         TypeAheadRow{"ALineThenTheListThenTheLine", "", "? 5*5\r\r? 4*4\r", false, false},
                                         TypeAheadRow{"ClickThenEnter", "", "\r", true, true},
                                         TypeAheadRow{"ClickThenBlank", "", " ", true, true}),
                       ::testing::Bool()),
    [](const ::testing::TestParamInfo<std::tuple<TypeAheadRow, bool>> &i) {
      return std::string(std::get<0>(i.param).name) + (std::get<1>(i.param) ? "_InARun" : "_Typed");
    });

// Esc typed while a command runs stops its job whenever it comes: typed before the job's
// counter is up (the keys wait until the program reads its input again), while it is up or
// after it went (the run goes on meanwhile). What the person typed on around the Esc is the
// next line: it stays in the input line, not run. Keys go, at a person's pace, to the window
// the keyboard is with, as on a desktop.
enum class EscAt { kBeforeTheCounter, kWhileItIsUp, kAfterIt };

struct EscRow {
  const char *name;
  EscAt at;
  bool inRun;
  const char *before;  // typed on before the Esc
  const char *after;   // typed on after it
};

class EscWhileAJobRuns : public CommandWindowTest, public ::testing::WithParamInterface<std::tuple<EscRow, int>> {
 protected:
  void TearDown() override {
    ClearProgramEndRequest();
    RemoveProgramWindowHooks();
    CommandWindowTest::TearDown();
  }
};

TEST_P(EscWhileAJobRuns, StopsItAndKeepsTheTypedLine) {
  const auto &[row, paceMs] = GetParam();
  IndexDialogsConnected dialogs;
  InstallProgramWindowHooks();
  WindowCloser closer;  // answers the error dialog of a build cancelled outside a run
  WriteNumberedTable(dir_ / "work" / "LOGT.DBF", 300000);
  // Endless: only a stop ends it. While it is up, the counters come and go with each build;
  // after the first one the run goes on without any; before it, the run has yet to get there.
  const char *const program[] = {":B\r\nINC N\r\nJMP B\r\n:L\r\nINDEX K,BIGI\r\nJMP L\r\n",
                                 ":L\r\nINDEX K,BIGI\r\nJMP L\r\n", "INDEX K,BIGI\r\n:L\r\nINC N\r\nJMP L\r\n"};
  std::ofstream(dir_ / "work" / "IX.PRF", std::ios::binary)
      << "FILE LOGT\r\nDEFINE N,I,,,0\r\n" << program[static_cast<int>(row.at)];
  TVX2CL *w = Open();
  if (!row.inRun) Type("USE LOGT");
  wintest::DriveWindow d(w);
  ASSERT_TRUE(d.ClickAndType(QStringLiteral("ComboBox1"), row.inRun ? QStringLiteral("CALL IX.PRF")
                                                                   : QStringLiteral("INDEX ON K TO BIGI")));
  const QString keys = QString::fromLatin1(row.before) + QChar(0x1b) + QString::fromLatin1(row.after);
  std::vector<wintest::PacedKey> paced;
  for (const QChar c : keys)
    paced.push_back(c == QChar(0x1b) ? wintest::PacedKey{Qt::Key_Escape, QString(c)} : wintest::KeysOf(QString(c))[0]);
  std::unique_ptr<wintest::PacedKeys> typing;
  bool counterSeen = false;
  QElapsedTimer typedAt;
  QTimer t;
  t.setInterval(5);
  QObject::connect(&t, &QTimer::timeout, [&] {
    QWidget *counter = wintest::TopLevel(QStringLiteral("TCount"));
    counterSeen = counterSeen || counter;
    if (!typing) {
      const bool due = row.at == EscAt::kWhileItIsUp ? counter != nullptr
                                                     : row.at == EscAt::kAfterIt && counterSeen && !counter;
      if (!due) return;
      typing = std::make_unique<wintest::PacedKeys>(paced, 0, paceMs);
    }
    if (typing->Done() && !typedAt.isValid()) typedAt.start();
    if (typedAt.isValid() && typedAt.elapsed() > wintest::kStateMs && ProgramRunActive() && RequestBreak())
      ADD_FAILURE() << "the Esc did not stop the run; broken by the test";
  });
  t.start();
  if (row.at == EscAt::kBeforeTheCounter) {
    // Typed right after the Enter: the program reads them when it first looks at its input (a
    // run between its statements, a typed command once its counter is up).
    QTimer::singleShot(0, [&] { typing = std::make_unique<wintest::PacedKeys>(paced, 0, row.inRun ? paceMs : 0); });
  }
  d.Key(Qt::Key_Return);  // back once the job (and the run) has ended
  ASSERT_TRUE(typing) << "no key was typed: " << Joined(MemoLines());
  EXPECT_TRUE(wintest::WaitUntil([&] { return typing->Done(); }, wintest::kStateMs));
  t.stop();
  EXPECT_EQ(typing->Lost(), 0);
  if (row.at == EscAt::kBeforeTheCounter && row.inRun) EXPECT_FALSE(counterSeen) << "the run got to its counter";
  if (row.inRun) EXPECT_TRUE(Has(MemoLines(), "User break.")) << Joined(MemoLines());
  EXPECT_NE(MemoLines().back(), "OK") << "the job ran to its end";
  const QString want = QString::fromLatin1(row.before) + QString::fromLatin1(row.after);
  EXPECT_TRUE(wintest::WaitUntil([&] { return keyhold::HeldCount() == 0 && w->isEnabled(); }, wintest::kStateMs));
  EXPECT_EQ(w->ComboBox1->currentText().toStdString(), want.toStdString()) << Joined(MemoLines());
  EXPECT_FALSE(Has(MemoLines(), "5*5 = 25")) << "the line typed on ran";
  w->ComboBox1->setEditText(QString());
  Type("CLOSE ALL");
}

INSTANTIATE_TEST_SUITE_P(
    Rows, EscWhileAJobRuns,
    ::testing::Combine(::testing::Values(EscRow{"BeforeTheCounter_Typed", EscAt::kBeforeTheCounter, false, "", ""},
                                         EscRow{"BeforeTheCounter_InARun", EscAt::kBeforeTheCounter, true, "", ""},
                                         EscRow{"LineBeforeTheCounter_Typed", EscAt::kBeforeTheCounter, false, "? 5*5", ""},
                                         EscRow{"LineBeforeTheCounter_InARun", EscAt::kBeforeTheCounter, true, "? 5*5", ""},
                                         EscRow{"AroundTheEscBeforeTheCounter_InARun", EscAt::kBeforeTheCounter, true, "? 5", "*5"},
                                         EscRow{"WhileItIsUp_Typed", EscAt::kWhileItIsUp, false, "", ""},
                                         EscRow{"WhileItIsUp_InARun", EscAt::kWhileItIsUp, true, "", ""},
                                         EscRow{"LineWhileItIsUp_Typed", EscAt::kWhileItIsUp, false, "? 5*5", ""},
                                         EscRow{"LineWhileItIsUp_InARun", EscAt::kWhileItIsUp, true, "? 5*5", ""},
                                         EscRow{"AroundTheEscWhileItIsUp_Typed", EscAt::kWhileItIsUp, false, "? 5", "*5"},
                                         EscRow{"AroundTheEscWhileItIsUp_InARun", EscAt::kWhileItIsUp, true, "? 5", "*5"},
                                         EscRow{"AfterIt_InARun", EscAt::kAfterIt, true, "", ""},
                                         EscRow{"LineAfterIt_InARun", EscAt::kAfterIt, true, "? 5*5", ""},
                                         EscRow{"AroundTheEscAfterIt_InARun", EscAt::kAfterIt, true, "? 5", "*5"}),
                       ::testing::Values(30, 150)),
    [](const ::testing::TestParamInfo<std::tuple<EscRow, int>> &i) {
      return std::string(std::get<0>(i.param).name) + "_" + std::to_string(std::get<1>(i.param)) + "ms";
    });

// Esc at a counter of a command file (DO) stops the file as it stops a program run: no question
// whether to go on with the next line (whose blank, typed on, would answer Yes), no later line,
// and the line typed on around the Esc stays in the input line.
TEST_F(CommandWindowTest, EscAtACounterOfACommandFileStopsTheFile) {
  IndexDialogsConnected dialogs;
  WindowCloser closer;  // answers a question box, should one come up
  WriteNumberedTable(dir_ / "work" / "LOGT.DBF", 300000);
  // Builds enough that the file still runs when the Esc comes, on a fast build of the program too.
  constexpr int kBuilds = 24;
  const auto indexFile = [&](int i) { return dir_ / "work" / ("IX" + std::to_string(i) + ".FIX"); };
  {
    std::ofstream file(dir_ / "work" / "IX2.HPR", std::ios::binary);
    file << "USE LOGT\r\n";
    for (int i = 1; i <= kBuilds; ++i) file << "INDEX ON K TO IX" << i << "\r\n";
    file << "? 9*9\r\n";
  }
  TVX2CL *w = Open();
  for (int paceMs : {30, 150}) {
    SCOPED_TRACE(paceMs);
    std::error_code ec;
    for (int i = 1; i <= kBuilds; ++i) fs::remove(indexFile(i), ec);
    wintest::DriveWindow d(w);
    ASSERT_TRUE(d.ClickAndType(QStringLiteral("ComboBox1"), QStringLiteral("DO IX2")));
    std::vector<wintest::PacedKey> paced = wintest::KeysOf(QStringLiteral("? 5"));
    paced.push_back(wintest::PacedKey{Qt::Key_Escape, QString(QChar(0x1b))});
    for (const auto &k : wintest::KeysOf(QStringLiteral("*5"))) paced.push_back(k);
    std::unique_ptr<wintest::PacedKeys> typing;
    QTimer t;
    t.setInterval(5);
    QObject::connect(&t, &QTimer::timeout, [&] {
      if (!typing && wintest::TopLevel(QStringLiteral("TCount")))
        typing = std::make_unique<wintest::PacedKeys>(paced, 0, paceMs);
    });
    t.start();
    d.Key(Qt::Key_Return);  // back once the file has ended
    ASSERT_TRUE(typing) << "no counter came up: " << Joined(MemoLines());
    EXPECT_TRUE(wintest::WaitUntil([&] { return typing->Done(); }, wintest::kStateMs));
    t.stop();
    EXPECT_EQ(typing->Lost(), 0);
    EXPECT_TRUE(wintest::WaitUntil([&] { return keyhold::HeldCount() == 0 && w->isEnabled(); }, wintest::kStateMs));
    EXPECT_EQ(MemoLines().back(), "User break.") << Joined(MemoLines());
    EXPECT_FALSE(Has(MemoLines(), "Error")) << "the file asked whether to go on";
    EXPECT_FALSE(Has(MemoLines(), "9*9 = 81")) << "a later line ran";
    int built = 0;
    while (built < kBuilds && fs::exists(indexFile(built + 1))) ++built;
    EXPECT_LT(built, kBuilds - 1) << "the file did not stop";
    EXPECT_FALSE(fs::exists(indexFile(built + 2))) << "a build after the stopped one ran";
    EXPECT_EQ(w->ComboBox1->currentText().toStdString(), "? 5*5") << Joined(MemoLines());
    w->ComboBox1->setEditText(QString());
  }
  Type("CLOSE ALL");
}

// Esc pressed twice to stop a job, at a person's pace: the first stops it; the second comes
// while the stop is carried out or once the run has ended, before the person could have seen
// the window at rest. Neither is QUIT: the window stays and the next line typed runs. Once the
// person has done something else there, Esc at rest is QUIT as always.
enum class EscJob { kAppendCounter, kCall };

class EscTwiceOverAJob : public CommandWindowTest {
 protected:
  void SetUp() override {
    CommandWindowTest::SetUp();
    if (HasFatalFailure()) return;
    InstallProgramWindowHooks();
    tabletest::WriteBytes(dir_ / "work" / "LOGT.DBF", tabletest::BuildDbf({{"K", 'N', 8, 0}}, {}));
    std::ofstream text(dir_ / "work" / "MORE.TXT", std::ios::binary);
    for (int i = 1; i <= 300000; ++i) text << std::string(8 - std::to_string(i).size(), ' ') << i << "\r\n";
    std::ofstream(dir_ / "work" / "LOOP.PRF", std::ios::binary) << "DEFINE N,I,,,0\r\n:L\r\nINC N\r\nJMP L\r\n";
  }
  void TearDown() override {
    ClearProgramEndRequest();
    RemoveProgramWindowHooks();
    CommandWindowTest::TearDown();
  }
  // Starts the job in the open window and types keys (to the window with the keyboard, from the
  // first at pace) once it runs: its counter is up, or the program is in its loop. Back once
  // the job has ended and the keys are typed and taken; false when the job was not seen.
  bool StopWith(EscJob job, const std::vector<wintest::PacedKey> &keys, int paceMs) {
    wintest::DriveWindow d(window_);
    if (job == EscJob::kAppendCounter) Type("USE LOGT");
    if (!d.ClickAndType(QStringLiteral("ComboBox1"), job == EscJob::kAppendCounter ? QStringLiteral("APPEND SDF FROM MORE.TXT")
                                                                                   : QStringLiteral("CALL LOOP.PRF")))
      return false;
    std::unique_ptr<wintest::PacedKeys> typing;
    QElapsedTimer clock;
    clock.start();
    QTimer t;
    t.setInterval(5);
    QObject::connect(&t, &QTimer::timeout, [&] {
      QWidget *counter = wintest::TopLevel(QStringLiteral("TCount"));
      const bool runs = job == EscJob::kAppendCounter ? counter && counter->isVisible() : ProgramDepth > 0;
      if (!typing && runs) typing = std::make_unique<wintest::PacedKeys>(keys, 0, paceMs);
      if (clock.elapsed() > wintest::kStateMs && RequestBreak()) ADD_FAILURE() << "the job went on; broken by the test";
    });
    t.start();
    d.Key(Qt::Key_Return);  // back once the job has ended
    const bool typed = typing && wintest::WaitUntil([&] { return typing->Done(); });
    t.stop();
    EXPECT_EQ(typing ? typing->Lost() : 0, 0);
    return typed && wintest::KeysTaken() && wintest::WaitUntil([&] { return !window_ || window_->isEnabled(); });
  }
  static std::vector<wintest::PacedKey> Escs(int n) {
    return std::vector<wintest::PacedKey>(static_cast<size_t>(n), wintest::PacedKey{Qt::Key_Escape, QString(QChar(0x1b))});
  }
  // The line typed on at pace to the window with the keyboard, then Enter; back once it ran.
  bool TypeOn(const QString &line, int paceMs, const std::string &said) {
    std::vector<wintest::PacedKey> keys = wintest::KeysOf(line);
    keys.push_back({Qt::Key_Return, QStringLiteral("\r")});
    wintest::PacedKeys typing(keys, 0, paceMs);
    return wintest::WaitUntil([&] { return typing.Done(); }) && wintest::KeysTaken() &&
           wintest::WaitUntil([&] { return !window_ || (Has(MemoLines(), said) && MemoLines().back() == "OK"); }) &&
           window_;
  }
  // The records appended, read by dbfread: K numbered 1, 2, ... with none lost or torn.
  void ExpectAppendedInOrder() {
    std::string rows;
    if (!tabletest::RunDbfread("k = [r['K'] for r in dbfread.DBF(sys.argv[1])]\n"
                               "print(len(k) < 300000, k == list(range(1, len(k) + 1)))",
                               (dir_ / "work" / "LOGT.DBF").string(), rows))
      GTEST_SKIP() << "python3-dbfread missing (scripts/setup.sh test)";
    EXPECT_EQ(rows, "True True\n");
  }
};

class EscTwiceRows : public EscTwiceOverAJob, public ::testing::WithParamInterface<std::tuple<EscJob, int>> {};

TEST_P(EscTwiceRows, TheWindowStaysAndTheNextLineRuns) {
  const auto &[job, paceMs] = GetParam();
  QPointer<TVX2CL> w = Open();
  ASSERT_TRUE(StopWith(job, Escs(2), paceMs)) << "the job was not seen running: " << Joined(MemoLines());
  ASSERT_TRUE(w && w->isVisible()) << "the second Esc closed the command window";
  EXPECT_TRUE(Has(MemoLines(), "User break.")) << Joined(MemoLines());
  EXPECT_EQ(ToWin1252(w->ComboBox1->currentText()), "");
  ASSERT_TRUE(TypeOn(QStringLiteral("? 5*5"), paceMs, "5*5 = 25")) << "the next line did not run";
  ASSERT_TRUE(w && w->isVisible());
  if (job == EscJob::kAppendCounter) {
    Type("USE");
    ExpectAppendedInOrder();
  }
  // An Esc at rest now is the person's: QUIT.
  Key(Qt::Key_Escape);
  EXPECT_TRUE(wintest::WaitGone(QPointer<QWidget>(w.data()))) << "Esc at rest did not close the window";
}

INSTANTIATE_TEST_SUITE_P(Rows, EscTwiceRows,
                         ::testing::Combine(::testing::Values(EscJob::kAppendCounter, EscJob::kCall),
                                            ::testing::Values(0, 30, 60, 150, 250)),
                         [](const ::testing::TestParamInfo<std::tuple<EscJob, int>> &i) {
                           return std::string(std::get<0>(i.param) == EscJob::kAppendCounter ? "AppendCounter" : "Call") +
                                  "_" + std::to_string(std::get<1>(i.param)) + "ms";
                         });

// Esc held down in the command window or over a window of its command: the first press does
// what one press does (empties the line typed, undoably; closes the open list, the error box or
// the listing; QUIT at rest); the keyboard's repeats, marked as such by Qt or not, one or many,
// close nothing more. The window stays and the next line runs; at rest the start screen under
// it stays (its cancel button is Quit, which would end the program).
enum class HeldOver { kLineTyped, kOpenList, kErrorBox, kListing, kRest };

class EscHeldRows
    : public CommandWindowTest,
      public ::testing::WithParamInterface<std::tuple<HeldOver, wintest::HeldKey::Repeats, int>> {};

TEST_P(EscHeldRows, OneHeldEscDoesWhatOnePressDoes) {
  const auto &[over, kind, repeats] = GetParam();
  wintest::QuitOnEsc start;
  window_ = static_cast<TVX2CL *>(CreateCommandWindow(&start.Form()));
  window_->ShowChained();
  QPointer<TVX2CL> w = window_.data();
  ASSERT_TRUE(wintest::WaitUntil([&] { return w && w->isActiveWindow(); }));
  std::unique_ptr<wintest::HeldKey> held;
  const auto hold = [&] { held = wintest::HeldEsc(repeats, kind); };
  if (over == HeldOver::kLineTyped) {
    ASSERT_TRUE(wintest::DriveWindow(w).ClickAndType(QStringLiteral("ComboBox1"), QStringLiteral("? 1")));
    hold();
  } else if (over == HeldOver::kOpenList) {
    Type("? 2*21");
    KeyboardBackFromTheList keyboardBack(w->ComboBox1);
    Key(Qt::Key_Return);
    ASSERT_TRUE(w->ComboBox1->view()->isVisible());
    hold();
    ASSERT_TRUE(wintest::WaitUntil([&] { return held->Done(); }));
    EXPECT_FALSE(w->ComboBox1->view()->isVisible());
  } else if (over == HeldOver::kErrorBox) {
    wintest::ModalAnswer box("TErrorMes", [&](QWidget *) { hold(); });
    Type("USE NOSUCH");
    EXPECT_TRUE(box.Done());
  } else if (over == HeldOver::kListing) {
    WriteNumberedTable(dir_ / "work" / "LOGT.DBF", 200000);
    Type("USE LOGT");
    QTimer t;
    t.setInterval(2);
    QObject::connect(&t, &QTimer::timeout, [&] {
      QWidget *echo = wintest::TopLevel(QStringLiteral("TTextEcho"));
      // Up and still being filled (no close button yet): the Esc is the listing's stop.
      if (!held && echo && echo->isVisible() && !WindowCloser::FindCloseButton(echo)) hold();
    });
    t.start();
    Type("LIST");
    t.stop();
  } else {
    ASSERT_TRUE(wintest::DriveWindow(w).Click(w->ComboBox1->lineEdit()));
    hold();
  }
  ASSERT_TRUE(held) << "the window to hold Esc over did not come";
  ASSERT_TRUE(wintest::WaitUntil([&] { return held->Done(); }));
  EXPECT_EQ(held->Lost(), 0);
  ASSERT_TRUE(wintest::KeysTaken());
  QApplication::processEvents();
  EXPECT_EQ(start.Quits(), 0) << "the repeats pressed the start screen's Quit";
  if (over == HeldOver::kRest) {
    EXPECT_TRUE(wintest::WaitGone(QPointer<QWidget>(w.data())));
    EXPECT_TRUE(start.Form().isVisible());
    return;
  }
  ASSERT_TRUE(w && w->isVisible()) << "the repeats closed the command window";
  EXPECT_TRUE(wintest::WaitUntil([&] { return w->isEnabled(); }));
  EXPECT_EQ(ToWin1252(w->ComboBox1->currentText()), "");
  EXPECT_TRUE(w->History().empty() || w->History().front() != "QUIT") << "a repeat was taken for QUIT";
  if (over == HeldOver::kLineTyped) {
    ASSERT_TRUE(wintest::DriveWindow(w).Key(Qt::Key_Z, Qt::ControlModifier));
    EXPECT_EQ(ToWin1252(w->ComboBox1->currentText()), "? 1") << "Undo gives the line back";
    Key(Qt::Key_Escape);
  }
  if (over == HeldOver::kErrorBox) EXPECT_EQ(MemoLines().back(), "Error") << Joined(MemoLines());
  if (over == HeldOver::kListing) EXPECT_EQ(MemoLines().back(), "User break.") << Joined(MemoLines());
  Type("? 6*7");
  EXPECT_TRUE(Has(MemoLines(), "42")) << Joined(MemoLines());
  ASSERT_TRUE(w && w->isVisible());
}

INSTANTIATE_TEST_SUITE_P(
    Rows, EscHeldRows,
    ::testing::Combine(::testing::Values(HeldOver::kLineTyped, HeldOver::kOpenList, HeldOver::kErrorBox,
                                         HeldOver::kListing, HeldOver::kRest),
                       ::testing::Values(wintest::HeldKey::Repeats::kMarked, wintest::HeldKey::Repeats::kUnmarked),
                       ::testing::Values(1, 15)),
    [](const ::testing::TestParamInfo<std::tuple<HeldOver, wintest::HeldKey::Repeats, int>> &i) {
      const HeldOver over = std::get<0>(i.param);
      return std::string(over == HeldOver::kLineTyped  ? "LineTyped"
                         : over == HeldOver::kOpenList ? "OpenList"
                         : over == HeldOver::kErrorBox ? "ErrorBox"
                         : over == HeldOver::kListing  ? "Listing"
                                                       : "AtRest") +
             (std::get<1>(i.param) == wintest::HeldKey::Repeats::kMarked ? "_Marked" : "_Unmarked") + "_" +
             std::to_string(std::get<2>(i.param)) + "Repeats";
    });

// How many Escs at rest close the window after a stop: the stop takes one Esc more than the
// one that asked for it, wherever that one is read (in the run or after it); a key typed, a
// click or a second Esc already read in the run end that, and an Esc is QUIT again.
TEST_F(EscTwiceOverAJob, AfterAStopEscIsQuitOnceThePersonActedAtRest) {
  enum After { kNothing, kTyped, kClick };
  const struct {
    const char *name;
    int escsInTheRun;  // typed at once (both read before the end)
    After after;
    int escsToClose;
  } rows[] = {
      {"one Esc, nothing after", 1, kNothing, 2},
      {"two Escs at once, nothing after", 2, kNothing, 1},
      {"one Esc, a line typed and cleared", 1, kTyped, 2},
      {"one Esc, a click into the memo", 1, kClick, 1},
  };
  for (const auto &r : rows)
    for (EscJob job : {EscJob::kCall, EscJob::kAppendCounter}) {
      SCOPED_TRACE(std::string(r.name) + (job == EscJob::kCall ? " (CALL)" : " (APPEND)"));
      QPointer<TVX2CL> w = Open();
      ASSERT_TRUE(StopWith(job, Escs(r.escsInTheRun), 0)) << Joined(MemoLines());
      ASSERT_TRUE(w && w->isVisible());
      wintest::DriveWindow d(w);
      if (r.after == kTyped) {
        // Typed and then cleared by Esc (the line was not empty): that Esc is one of those here.
        ASSERT_TRUE(d.Type(QStringLiteral("? 1")));
      } else if (r.after == kClick) {
        ASSERT_TRUE(wintest::DriveWindow::Click(w->Memo1->viewport()));
      }
      for (int i = 1; i < r.escsToClose; ++i) {
        Key(Qt::Key_Escape);
        ASSERT_TRUE(w && w->isVisible()) << "closed by Esc " << i;
        EXPECT_EQ(ToWin1252(w->ComboBox1->currentText()), "");
      }
      Key(Qt::Key_Escape);
      EXPECT_TRUE(wintest::WaitGone(QPointer<QWidget>(w.data()))) << "Esc " << r.escsToClose << " did not close the window";
      if (w) delete w.data();
    }
}

TEST_F(CommandWindowTest, SizeAndFontComeFromTheSettingsAndTheSizeGoesBack) {
  ComLineWidth = 900;
  ComLineHeight = 500;
  MemoFont = "Courier New";
  MemoFontPt = 12;
  MemoStyle = kStyleBold;
  MemoColour = 0x0000FF;  // red as 00BBGGRR
  TVX2CL *w = Open();
  EXPECT_EQ(w->size(), QSize(900, 500));
  EXPECT_EQ(QFontInfo(w->Memo1->font()).family(), "Liberation Mono");
  EXPECT_EQ(w->Memo1->font().pointSize(), 12);
  EXPECT_TRUE(w->ComboBox1->font().bold());
  EXPECT_EQ(w->Memo1->palette().color(QPalette::Text), QColor(255, 0, 0));
  w->resize(1000, 600);
  w->Close();
  QApplication::processEvents();
  EXPECT_EQ(ComLineWidth, 1000);
  EXPECT_EQ(ComLineHeight, 600);
}

// What a new user meets: the memo in the mapped face of setting 126, listings whose tab
// columns line up, the table's path as it is on disk, the progress window at its end count
// behind the echo, and a clean memo after CLS.
TEST_F(CommandWindowTest, WhatANewUserSees) {
  WindowCloser closer;
  TVX2CL *w = Open();
  ASSERT_EQ(MemoFont, "Arial");
  EXPECT_EQ(QFontInfo(w->Memo1->font()).family(), "Liberation Sans");
  EXPECT_EQ(QFontInfo(w->ComboBox1->font()).family(), "Liberation Sans");

  Type("USE SPECIES");
  EXPECT_EQ(MemoLines().back(), "OK");
  wintest::SaveShot(w, "command_window_use");

  closer.echoShot = "command_window_list";
  Type("LIST");
  EXPECT_EQ(MemoLines().back(), "OK");
  ASSERT_EQ(closer.counts.size(), 1u);
  EXPECT_EQ(closer.counts[0], (std::pair<std::string, int>{"48", 100}));
  wintest::SaveShot(w, "command_window_list_done");

  closer.echoed.clear();
  closer.tabColumns.clear();
  closer.echoShot = "command_window_structure_columns";
  Type("DISPLAY STRUCTURE");
  EXPECT_EQ(MemoLines().back(), "OK");
  ASSERT_GE(closer.tabColumns.size(), 5u);
  for (const auto &cols : closer.tabColumns) {
    EXPECT_EQ(cols.first, closer.tabColumns[0].first);
    EXPECT_EQ(cols.second, closer.tabColumns[0].second);
  }
  std::string path;
  for (const auto &l : closer.echoed) {
    const size_t end = l.find(" EXCLUSIV");
    if (l.rfind(MsgText(214), 0) == 0 && end != std::string::npos)
      path = l.substr(MsgText(214).size(), end - MsgText(214).size());
  }
  ASSERT_FALSE(path.empty());
  EXPECT_TRUE(fs::exists(path)) << path;
  EXPECT_TRUE(fs::equivalent(path, dir_ / "work" / "SPECIES.DBF")) << path;

  Type("CLS");
  EXPECT_EQ(MemoLines(), std::vector<std::string>{"OK"});
  wintest::SaveShot(w, "command_window_cls");
}

// A UTF-8 file with a header line appended to the localities: the records written, then a
// notice for each kind of value not taken as written, by line and field, and OK; LIST and
// other readers show the letters.
TEST_F(CommandWindowTest, AppendFromAUtf8FileNamesLinesAndFieldsThenSaysOk) {
  std::ofstream(dir_ / "work" / "fossils.csv", std::ios::binary)
      << "LOC_ID,NAME,COUNTRY,LAT,LON,FORMATION\r\n"
         "37,Carri\xC3\xA8re de l'\xC3\xA9glise,France,48.8500,2.3500,Calcaire grossier\r\n"
         "38,\xC3\x98sterby Klint,Danmark,55.1000,11.2000,\xE2\x80\x9EGr\xC3\xB8nsand\xE2\x80\x9C\r\n"
         "39,Grube Messel,Deutschland,49.9200,8.7500,Messel-Formation\r\n";
  WindowCloser closer;
  Open();
  Type("USE LOCALITY");
  ASSERT_EQ(MemoLines().back(), "OK");
  closer.boxes.clear();
  closer.noticeShot = "command_window_append_notice";
  Type("APPEND CDF FROM fossils.csv");
  EXPECT_EQ(MemoLines().back(), "OK");
  EXPECT_EQ(closer.boxes, (std::vector<std::string>{"4 " + MsgText(185),
                                                    MsgText(258), MsgText(1551), "1: LOC_ID, LAT, LON",
                                                    MsgText(258), MsgText(1866), "3: NAME, FORMATION"}));
  closer.echoed.clear();
  Type("LIST NAME, FORMATION FOR LOC_ID > 36");
  EXPECT_EQ(MemoLines().back(), "OK");
  for (const char *shown : {"Carri\xE8re de l'\xE9glise", "\xD8sterby Klint", "\x84Gr\xF8nsand\x93"})
    EXPECT_TRUE(Has(closer.echoed, shown)) << shown;
  Type("USE");
  std::string out;
  if (!tabletest::RunDbfread("for r in dbfread.DBF(sys.argv[1], encoding='cp437'):\n"
                             "  if r['LOC_ID'] and r['LOC_ID'] > 36: print(r['LOC_ID'], r['NAME'], r['LAT'])\n",
                             (dir_ / "work" / "LOCALITY.DBF").string(), out))
    GTEST_SKIP() << "python3-dbfread is missing";
  EXPECT_EQ(out, "37 Carri\xC3\xA8re de l'\xC3\xA9glise 48.85\n38 \xE2\x95\x94sterby Klint 55.1\n"
                 "39 Grube Messel 49.92\n");
}

// MODIFY STRUCTURE and EDIT STRUCTURE whose field list is saved as it was (a letter typed
// and taken back, saved with a click on Save or with F10, keys at a person's pace) or left
// with OK (clicked, or reached by Shift+Tab and pressed with Enter; F10 with nothing typed):
// no box, OK, and the table untouched. Left without saving (Esc, the frame's close, Cancel
// after an edit or after one taken back) is no failure either: no box, OK. CREATE the same,
// of a table there and of a new one left unsaved.
TEST_F(CommandWindowTest, AFieldListSavedAsItWasShowsNoBox) {
  FreeErrorNames();
  for (const char *f : {"/data/VX2COM.ERR", "/data/VENDRIX.ERR"})
    ASSERT_EQ(LoadErrorFile(std::string(VX_SOURCE_DIR) + f), 0) << f;
  InstallTextEditorHooks();
  WindowCloser closer;
  Open();
  Type("USE SPECIES");
  const fs::path work = dir_ / "work";
  const auto bytes = [&] {
    std::ifstream f(work / "SPECIES.DBF", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  };
  const std::string before = bytes();
  enum How { kClickSave, kKeysThenF10, kEsc, kClickOk, kBacktabToOkEnter, kF10Only, kEditThenCancel, kFrameClose,
             kEditTakenBackThenCancel };
  const struct {
    const char *line;
    How how;
    std::vector<std::string> boxes;
  } cases[] = {
      {"MODIFY STRUCTURE", kClickSave, {}},
      {"MODIFY STRUCTURE", kKeysThenF10, {}},
      {"MODI STRU", kKeysThenF10, {}},
      {"EDIT STRUCTURE", kClickSave, {}},
      {"EDIT STRUCTURE", kKeysThenF10, {}},
      {"MODIFY STRUCTURE", kEsc, {}},
      {"MODIFY STRUCTURE", kClickOk, {}},
      {"EDIT STRUCTURE", kClickOk, {}},
      {"MODIFY STRUCTURE", kBacktabToOkEnter, {}},
      {"EDIT STRUCTURE", kBacktabToOkEnter, {}},
      {"MODIFY STRUCTURE", kF10Only, {}},
      {"EDIT STRUCTURE", kF10Only, {}},
      {"EDIT STRUCTURE", kEsc, {}},
      {"MODIFY STRUCTURE", kEditThenCancel, {}},
      {"EDIT STRUCTURE", kEditThenCancel, {}},
      {"MODIFY STRUCTURE", kEditTakenBackThenCancel, {}},
      {"EDIT STRUCTURE", kEditTakenBackThenCancel, {}},
      {"MODIFY STRUCTURE", kFrameClose, {}},
      {"EDIT STRUCTURE", kFrameClose, {}},
      // A new table is made only from a list the person saved.
      {"CREATE NEWT", kClickOk, {MsgText(1990)}},
      // One the person leaves unsaved is none: no box, nothing made.
      {"CREATE NEWT", kEsc, {}},
      {"CREATE NEWT", kEditThenCancel, {}},
      {"CREATE NEWT", kFrameClose, {}},
      // CREATE of a table that is there changes its structure as MODIFY STRUCTURE does.
      {"CREATE SPECIES", kEsc, {}},
      {"CREATE SPECIES", kClickOk, {}},
      {"CREATE SPECIES", kEditTakenBackThenCancel, {}},
      {"CREATE SPECIES", kFrameClose, {}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.line) + " " + std::to_string(c.how));
    closer.boxes.clear();
    std::unique_ptr<wintest::PacedKeys> keys;
    wintest::ModalAnswer answer("TEditText", [&](QWidget *w) {
      auto *e = static_cast<TEditText *>(w);
      wintest::DriveWindow d(e);
      if (c.how == kClickSave) {
        ASSERT_TRUE(d.Type(QStringLiteral("x")));
        ASSERT_TRUE(d.Key(Qt::Key_Backspace));
        EXPECT_TRUE(e->Button1->isEnabled());
        EXPECT_TRUE(wintest::DriveWindow::Click(e->Button1));
      } else if (c.how == kKeysThenF10) {
        keys = std::make_unique<wintest::PacedKeys>(
            std::vector<wintest::PacedKey>{{Qt::Key_X, "x"}, {Qt::Key_Backspace, ""}, {Qt::Key_F10, ""}}, 40, 60);
      } else if (c.how == kClickOk) {
        EXPECT_EQ(GetText(e->Button2), MsgText(170));
        EXPECT_TRUE(wintest::DriveWindow::Click(e->Button2));
      } else if (c.how == kBacktabToOkEnter) {
        for (int i = 0; i < 4 && QApplication::focusWidget() != e->Button2; ++i) {
          ASSERT_TRUE(d.Key(Qt::Key_Backtab, Qt::ShiftModifier));
        }
        ASSERT_EQ(QApplication::focusWidget(), e->Button2);
        EXPECT_EQ(GetText(e->Button2), MsgText(170));
        EXPECT_TRUE(d.Key(Qt::Key_Return));
      } else if (c.how == kF10Only) {
        EXPECT_TRUE(d.Key(Qt::Key_F10));
      } else if (c.how == kEditThenCancel) {
        ASSERT_TRUE(d.Type(QStringLiteral("x")));
        EXPECT_EQ(GetText(e->Button2), MsgText(179));
        EXPECT_TRUE(wintest::DriveWindow::Click(e->Button2));
      } else if (c.how == kEditTakenBackThenCancel) {
        ASSERT_TRUE(d.Type(QStringLiteral("x")));
        ASSERT_TRUE(d.Key(Qt::Key_Backspace));
        EXPECT_EQ(GetText(e->Button2), MsgText(179));
        EXPECT_TRUE(wintest::DriveWindow::Click(e->Button2));
      } else if (c.how == kFrameClose) {
        e->close();
      } else {
        EXPECT_TRUE(d.Key(Qt::Key_Escape));
      }
    });
    Type(c.line);
    ASSERT_TRUE(wintest::WaitUntil([&] { return answer.Done() && window_->isEnabled(); }));
    if (keys) {
      EXPECT_EQ(keys->Lost(), 0);
    }
    EXPECT_EQ(MemoLines().back(), c.boxes.empty() ? "OK" : "Error");
    for (const std::string &b : c.boxes) EXPECT_TRUE(Has(closer.boxes, b)) << b;
    if (c.boxes.empty()) {
      EXPECT_TRUE(closer.boxes.empty()) << closer.boxes.front();
    }
    EXPECT_EQ(bytes(), before);
    EXPECT_FALSE(fs::exists(work / "SPECIES.~DBF1"));
    EXPECT_FALSE(fs::exists(work / "NEWT.DBF"));
  }
  // A real change is made: the table is built again with the new field.
  wintest::ModalAnswer change("TEditText", [&](QWidget *w) {
    auto *e = static_cast<TEditText *>(w);
    wintest::DriveWindow d(w);
    ASSERT_TRUE(d.Key(Qt::Key_End, Qt::ControlModifier));
    if (!e->MemPrg->textCursor().block().text().isEmpty()) {
      ASSERT_TRUE(d.Key(Qt::Key_Return));
    }
    ASSERT_TRUE(d.Type(QStringLiteral("FOUND,D,8")));
    EXPECT_TRUE(wintest::DriveWindow::Click(e->Button1));
  });
  closer.boxes.clear();
  Type("MODIFY STRUCTURE");
  ASSERT_TRUE(wintest::WaitUntil([&] { return change.Done() && window_->isEnabled(); }));
  EXPECT_EQ(MemoLines().back(), "OK") << (closer.boxes.empty() ? "" : closer.boxes.front() + " " + closer.boxes.back());
  EXPECT_TRUE(fs::exists(work / "SPECIES.~DBF1"));
  Type("USE SPECIES");
  EXPECT_TRUE(Has(MemoLines(), "FOUND          D     8"));
  RemoveTextEditorHooks();
}

// With a fixed-pitch face the blank-padded field listing of USE lines up.
TEST_F(CommandWindowTest, UseListsFieldsInColumnsWithCourierNew) {
  MemoFont = "Courier New";
  TVX2CL *w = Open();
  EXPECT_EQ(QFontInfo(w->Memo1->font()).family(), "Liberation Mono");
  Type("USE SPECIES");
  wintest::SaveShot(w, "command_window_use_courier");
  std::vector<int> typeColumn;
  for (QTextBlock b = w->Memo1->document()->begin(); b.isValid(); b = b.next()) {
    const QString t = b.text();
    if (t.size() < 22 || t.startsWith("USE ")) continue;
    QTextCursor c(b);
    c.setPosition(b.position() + 15);
    typeColumn.push_back(w->Memo1->cursorRect(c).left());
    EXPECT_NE(t[15], ' ') << t.toStdString();
  }
  ASSERT_GE(typeColumn.size(), 5u);
  for (int x : typeColumn) EXPECT_EQ(x, typeColumn[0]);
}

// Started in a working folder without tables, the window stays there and names the
// demonstration tables that the start copied beside, one CD away; without that copy, or
// elsewhere, it names nothing (the copy beside the program is refreshed by every build).
TEST_F(CommandWindowTest, AFolderWithoutTablesNamesTheDemoTablesAndIsKept) {
  const std::string saved = WorkingDir;
  const fs::path work = dir_ / "working";
  fs::create_directories(work);
  WorkingDir = work.string() + "/";
  EXPECT_EQ(DemoFolder(), "");
  fs::current_path(work);
  Open();
  EXPECT_FALSE(Has(MemoLines(), MsgText(2396)));
  delete window_.data();
  fs::copy(fs::path(VX_SOURCE_DIR) / "data" / "demo", work / "demo", fs::copy_options::recursive);
  const std::string demo = DemoFolder();
  EXPECT_EQ(demo, (work / "demo").string());
  fs::create_directories(dir_ / "empty");
  fs::current_path(dir_ / "empty");
  Open();
  EXPECT_FALSE(Has(MemoLines(), MsgText(2396)));  // CD demo would lead nowhere here
  delete window_.data();
  fs::current_path(work);
  WindowCloser closer;
  TVX2CL *w = Open();
  EXPECT_TRUE(Has(MemoLines(), MsgText(2396) + demo));
  EXPECT_EQ(fs::canonical(OsCurrentFolder()), fs::canonical(work));
  Type("CD demo");
  EXPECT_EQ(MemoLines().back(), "OK");
  Type("USE SPECIES");
  EXPECT_EQ(MemoLines().back(), "OK");
  EXPECT_EQ(GetText(w->Label3), "File SPECIES");
  WorkingDir = saved;
}

TEST_F(CommandWindowTest, AFolderWithTablesIsKept) {
  TVX2CL *w = Open();
  EXPECT_FALSE(Has(MemoLines(), MsgText(2396)));
  EXPECT_EQ(OsCurrentFolder(), (dir_ / "work").string());
  (void)w;
}

// Answers the modal windows of a query one after another, each once: the query form, the
// AND/OR question, then the browse or edit window.
class ModalSteps : public QObject {
 public:
  struct Step {
    const char *name;
    std::function<void(QWidget *)> act;
  };
  explicit ModalSteps(std::vector<Step> steps) : steps_(std::move(steps)) {
    timer_.setInterval(2);
    connect(&timer_, &QTimer::timeout, this, [this] { Poll(); });
    timer_.start();
  }
  size_t Done() const { return next_; }

 private:
  void Poll() {
    QWidget *w = QApplication::activeModalWidget();
    if (next_ < steps_.size() && w && w != last_ && w->isVisible() && w->objectName() == steps_[next_].name) {
      last_ = w;
      steps_[next_++].act(w);
    } else if (++tries_ > 5000) {
      timer_.stop();
      ADD_FAILURE() << "stuck before step " << next_;
      wintest::GiveUp(w);
    }
  }
  std::vector<Step> steps_;
  size_t next_ = 0;
  int tries_ = 0;
  QPointer<QWidget> last_;
  QTimer timer_;
};

// The form and browse windows of the program, put back as they were after the test.
struct QueryWindows {
  QueryWindows() {
    InstallFormWindowHooks();
    InstallBrowseWindowHooks();
    MsgBoxHook = ShowWindowMsgBox;
  }
  ~QueryWindows() {
    FormEntryHooks = entry;
    FormWindowHook = window;
    AskFormQuestionHook = ask;
    BrowseWindowHook = browse;
    BrowseFormHook = browseForm;
    MsgBoxHook = box;
    QbeConnectorChoice = choice;
  }
  FormEntryServices entry = FormEntryHooks;
  decltype(FormWindowHook) window = FormWindowHook;
  decltype(AskFormQuestionHook) ask = AskFormQuestionHook;
  BrowseWindowFn browse = BrowseWindowHook;
  BrowseFormFn browseForm = BrowseFormHook;
  MsgBoxHookFn box = MsgBoxHook;
  int32_t choice = QbeConnectorChoice;
};

// The query form's control of a field, typed into.
void TypeIntoField(TDBEdit *form, int field, const std::string &text) {
  FormDef *def = form->Session().form;
  for (int n = 1; n <= kFormSlots; ++n)
    if (def->Obj(n).FieldNo == field && form->ObjectControl(n)) {
      SetText(form->ObjectControl(n), text);
      return;
    }
  ADD_FAILURE() << "no control for field " << field;
}

// F2 asks for a query in the table's form and browses the records it finds; F3 edits them.
TEST_F(CommandWindowTest, F2BrowsesAndF3EditsTheQueriedRecords) {
  QueryWindows windows;
  QbeConnectorChoice = 1;
  WindowCloser closer;
  Open();
  Type("USE SPECIES");
  WorkArea *area = WorkAreaTable[1];
  ASSERT_NE(area, nullptr);
  // Fields: 2 GENUS, 5 YEAR, 6 PERIOD.
  auto recordsWhere = [area](auto test) {
    std::vector<int> out;
    std::vector<uint8_t> b(static_cast<size_t>(area->recordLength));
    std::string genus, year, period;
    for (int32_t r = 1; r <= area->recordCount; ++r) {
      EXPECT_EQ(ReadRecord(area, r, b.data()), 0);
      GetFieldText(area, b.data(), 2, genus, 255);
      GetFieldText(area, b.data(), 5, year, 255);
      GetFieldText(area, b.data(), 6, period, 255);
      if (test(genus, TrimmedCopy(year), period)) out.push_back(r);
    }
    return out;
  };
  auto answerNo = [](bool noIsDefault) {
    return [noIsDefault](QWidget *w) {
      auto *box = static_cast<QMessageBox *>(w);
      EXPECT_EQ(box->windowTitle(), FromWin1252(MsgText(359)));
      EXPECT_EQ(box->defaultButton() == box->button(QMessageBox::No), noIsDefault);
      box->button(QMessageBox::No)->click();
    };
  };

  const std::vector<int> browsed = recordsWhere(
      [](const std::string &g, const std::string &, const std::string &p) { return p == "Jurassic" || g == "Kalliptera"; });
  ASSERT_GE(browsed.size(), 4u);
  std::vector<int> shown;
  ModalSteps f2({{"TDBEdit",
                  [](QWidget *w) {
                    auto *form = static_cast<TDBEdit *>(w);
                    EXPECT_TRUE(form->Session().mode.query);
                    EXPECT_EQ(GetText(form->BtSp), MsgText(293));
                    TypeIntoField(form, 6, "Jurassic");
                    TypeIntoField(form, 2, "Kalliptera");
                    wintest::SaveShot(form, "TDBEdit_query");
                    form->BtSp->click();
                  }},
                 {"MsgBox", answerNo(false)},
                 {"TDBBrowse", [&shown](QWidget *w) {
                    auto *b = static_cast<TDBBrowse *>(w);
                    for (int row = 0; row < b->Model->rowCount(); ++row)
                      shown.push_back(b->Model->data(b->Model->index(row, 0), Qt::DisplayRole).toString().toInt());
                    wintest::SaveShot(b, "TDBBrowse_query");
                    QTest::keyClick(b->Grid, Qt::Key_Escape);
                  }}});
  Key(Qt::Key_F2);
  EXPECT_EQ(f2.Done(), 3u);
  EXPECT_EQ(shown, browsed);
  EXPECT_EQ(MemoLines().back(), "OK");

  // The answer No is the default of the next question; the edit window goes through the
  // records found.
  const std::vector<int> edited = recordsWhere(
      [](const std::string &, const std::string &y, const std::string &p) { return p == "Jurassic" || y == "2011"; });
  ASSERT_GE(edited.size(), 2u);
  std::vector<int> editedShown;
  ModalSteps f3({{"TDBEdit",
                  [](QWidget *w) {
                    auto *form = static_cast<TDBEdit *>(w);
                    TypeIntoField(form, 6, "Jurassic");
                    TypeIntoField(form, 5, "2011");
                    form->BtSp->click();
                  }},
                 {"MsgBox", answerNo(true)},
                 {"TDBEdit", [&editedShown](QWidget *w) {
                    auto *form = static_cast<TDBEdit *>(w);
                    EXPECT_FALSE(form->Session().mode.query);
                    editedShown.push_back(form->Session().record);
                    wintest::SaveShot(form, "TDBEdit_queried");
                    form->BtFw->click();
                    QApplication::processEvents();
                    editedShown.push_back(form->Session().record);
                    form->BtAb->click();
                  }}});
  Key(Qt::Key_F3);
  EXPECT_EQ(f3.Done(), 3u);
  EXPECT_EQ(editedShown, (std::vector<int>{edited[0], edited[1]}));

  // A query form left with Cancel browses nothing and says the query was cancelled.
  ModalSteps cancelled({{"TDBEdit", [](QWidget *w) {
                          auto *form = static_cast<TDBEdit *>(w);
                          TypeIntoField(form, 6, "Jurassic");
                          form->BtAb->click();
                        }}});
  const size_t boxes = closer.boxes.size();
  Key(Qt::Key_F2);
  EXPECT_EQ(cancelled.Done(), 1u);
  QApplication::processEvents();
  ASSERT_GT(closer.boxes.size(), boxes);
  EXPECT_TRUE(std::find(closer.boxes.begin() + static_cast<std::ptrdiff_t>(boxes), closer.boxes.end(),
                        MsgText(31)) != closer.boxes.end());
  EXPECT_TRUE(std::find(closer.boxes.begin(), closer.boxes.end(), MsgText(1506)) == closer.boxes.end());
}

// As a person works: BROWSE, Enter on a row opens its form, OK there: the browse window is
// back in its run at once, and what the form left to say is said then, not at a later
// command.
TEST_F(CommandWindowTest, BrowseComesBackAfterTheRecordForm) {
  QueryWindows windows;
  WindowCloser closer;
  Open();
  Type("USE SPECIES");
  bool back = false, pendingWhenBack = true;
  wintest::ModalAnswer browse("TDBBrowse", [&](QWidget *b) {
    wintest::DriveWindow drive(b);
    wintest::ModalAnswer form("TDBEdit", [](QWidget *f) { wintest::DriveWindow(f).Click("BtAb"); });  // reads OK: nothing changed
    ASSERT_TRUE(drive.Key(Qt::Key_Return));
    EXPECT_TRUE(form.Answered());
    back = b->isVisible() && static_cast<TForm *>(b)->InModalLoop();
    pendingWhenBack = ErrorPending();
    drive.Key(Qt::Key_Escape);
  });
  Type("BROWSE");
  EXPECT_TRUE(browse.Answered());
  EXPECT_TRUE(back);
  EXPECT_FALSE(pendingWhenBack);
  // Left without a change: nothing was to be saved, and nothing says it was not.
  EXPECT_TRUE(std::find(closer.boxes.begin(), closer.boxes.end(), MsgText(1506)) == closer.boxes.end());
  EXPECT_TRUE(window_->isVisible());
  EXPECT_EQ(MemoLines().back(), "OK");
}

// The start screen going while a listing that the command window's Enter started is open:
// the command window leaves the screen, but lives until its key handler has returned.
TEST_F(CommandWindowTest, CommandWindowOutlivesItsOwnerUntilItsCommandEnds) {
  Open();
  Type("USE SPECIES");
  bool seen = false, hidden = false, alive = false;
  QTimer watch;
  watch.setInterval(2);
  QObject::connect(&watch, &QTimer::timeout, [&] {
    QPointer<QWidget> echo = wintest::TopLevel("TTextEcho");
    QPushButton *close = echo ? WindowCloser::FindCloseButton(echo) : nullptr;
    if (seen || !close) return;
    seen = true;
    delete owner_;
    owner_ = nullptr;
    hidden = window_ && !window_->isVisible();
    QTest::qWait(60);
    alive = !window_.isNull();
    // The listing's OK ends the job.
    if (echo)
      if (QPushButton *ok = WindowCloser::FindCloseButton(echo))
        wintest::DriveWindow::Click(ok, Qt::LeftButton, {}, ok->rect().center());
  });
  watch.start();
  Type("LIST");
  EXPECT_TRUE(seen);
  EXPECT_TRUE(hidden);
  EXPECT_TRUE(alive);
  EXPECT_TRUE(wintest::WaitUntil([&] { return window_.isNull(); }, wintest::kStateMs));
}

// A job the person stops while it runs, at its listing (Esc, stop button or frame) or at its
// counter (Esc, Cancel), ends quietly: no error box, "User break." in the memo (not "OK": the
// job did not end), and the next line typed runs at once. A command that fails for another
// reason still shows its box.
TEST_F(CommandWindowTest, AJobStoppedByThePersonEndsQuietly) {
  WindowCloser closer;
  IndexDialogsConnected dialogs;
  WriteNumberedTable(dir_ / "work" / "LOGT.DBF", 200000);
  {
    std::ofstream text(dir_ / "work" / "MORE.TXT", std::ios::binary);
    for (int i = 1; i <= 300000; ++i) text << std::string(8 - std::to_string(i).size(), ' ') << i << "\r\n";
  }
  TVX2CL *w = Open();
  Type("USE LOGT");
  enum How { kEsc, kStopButton, kFrame, kCounterEsc, kCounterCancel };
  const struct {
    const char *line;
    How how;
  } cases[] = {
      {"LIST", kEsc},
      {"LIST", kStopButton},
      {"LIST", kFrame},
      {"LIST K FOR K > 5", kEsc},
      {"LIST TO OUT.TXT", kCounterEsc},
      {"LIST TO OUT.TXT", kCounterCancel},
      {"COUNT FOR K > 5", kCounterEsc},
      {"INDEX ON K TO BIGI", kCounterEsc},
      {"INDEX ON K TO BIGI", kCounterCancel},
      {"APPEND SDF FROM MORE.TXT", kCounterEsc},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.line) + " " + std::to_string(c.how));
    closer.boxes.clear();
    std::error_code ec;
    for (const char *f : {"OUT.TXT", "BIGI.FIX"}) fs::remove(dir_ / "work" / f, ec);
    bool acted = false;
    QTimer t;
    t.setInterval(2);
    QObject::connect(&t, &QTimer::timeout, [&] {
      if (acted) return;
      const bool toCounter = c.how == kCounterEsc || c.how == kCounterCancel;
      QWidget *win = wintest::TopLevel(QString::fromLatin1(toCounter ? "TCount" : "TTextEcho"));
      if (!win || !win->isVisible() || (!toCounter && WindowCloser::FindCloseButton(win))) return;
      acted = true;
      switch (c.how) {
        case kEsc:
        case kCounterEsc: wintest::DriveWindow(win).Key(Qt::Key_Escape); break;
        case kStopButton: wintest::DriveWindow::Click(win->findChild<QPushButton *>("Button2")); break;
        case kFrame: wintest::DriveWindow(win).CloseByFrame(); break;
        case kCounterCancel: wintest::DriveWindow::Click(win->findChild<QPushButton *>("CanBut")); break;
      }
    });
    t.start();
    Type(c.line);
    t.stop();
    ASSERT_TRUE(acted) << "the job was not seen running";
    EXPECT_TRUE(wintest::WaitUntil([&] { return w->isEnabled(); }, wintest::kStateMs));
    EXPECT_EQ(closer.boxes, std::vector<std::string>{});
    EXPECT_EQ(MemoLines().back(), "User break.") << Joined(MemoLines());
    EXPECT_FALSE(StopRequested());
    Type("? 6*7");
    EXPECT_TRUE(Has(MemoLines(), "42"));
  }
  // Not a stop: the box stays.
  closer.boxes.clear();
  Type("LIST NOSUCH");
  EXPECT_EQ(MemoLines().back(), "Error");
  EXPECT_FALSE(closer.boxes.empty());
  Type("USE");
}


// On a desktop, resized by the mouse: the window lays itself out in every size the window
// manager gives it; under the maximise button it stays maximised and whole on the screen.
TEST_F(CommandWindowTest, ResizedByTheMouseOnADesktopStaysWhole) {
  if (!dragtest::OnDesktop()) {
    for (const QSize screen : {QSize(1600, 1200), QSize(1024, 768)}) {
      SCOPED_TRACE(screen.width());
      dragtest::ExpectPassOnDesktop(screen.width(), screen.height(),
                                    "CommandWindowTest.ResizedByTheMouseOnADesktopStaysWhole");
    }
    return;
  }
  TVX2CL *w = Open();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w, vxtest::kWindowMs));
  dragtest::WindowRows(w, [w](const std::string &) { EXPECT_EQ(BottomOf(w->Memo1), w->height() - 16); });
}

}  // namespace
