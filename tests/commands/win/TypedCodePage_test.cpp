// What a person types or pastes into the command window, the text editor and a program's
// input dialog is what runs and what is stored: a character the tables cannot hold is not
// taken, and a notice names it; none becomes "?" on the way. Tables read back with
// python3-dbfread, files byte by byte.
// The engine's headers name members "slots", which Qt defines as a macro: they come first.
#include "tests/commands/win/command_window_fixture.h"
#include "engine/HDUSE_testutil.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QTest>
#include <fstream>
#include <iterator>

#include "common/vx_typed_chars.h"
#include "engine/win/HDMemo.h"
#include "support/HSTxt4.h"
#include "support/HSstr1.h"
#include "support/win/HWDialog2.h"
#include "support/win/HWTEdit2.h"
#include "support/win/win_paced_keys.h"
#include "support/win/win_test_util.h"

namespace {

namespace fs = std::filesystem;
using vxtyped::CharRow;

std::string Hex(const std::string &bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

// The text the end box of a record job shows after its message (REPLACE: the value stored).
std::string g_reported;
class CapturedCount : public CountWindowLink {
 public:
  bool StepCount(int32_t &, int32_t) override { return true; }
  void EndCount(int32_t, int32_t, int32_t, const std::string &text) override { g_reported = text; }
};
std::unique_ptr<CountWindowLink> CaptureCount(WindowHandle, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, bool,
                                              const std::string &) {
  return std::make_unique<CapturedCount>();
}

class TypedCodePage : public cmdwintest::CommandWindowFixture {
 protected:
  void SetUp() override {
    SetUpCommandEngine("vxtc", VX_SOURCE_DIR "/data/VX2COM.ERR");
    if (HasFatalFailure()) return;
    fs::create_directories(dir_ / "user");
    fs::copy_file(fs::path(VX_SOURCE_DIR) / "data" / "demo" / "LOCALITY.DBF", dir_ / "LOCALITY.DBF");
    fs::current_path(dir_);
    UserDataDir = (dir_ / "user").string();
    InstallTextEditorHooks();
    owner_ = new QWidget();
    OpenCommandWindow(owner_);
  }
  void TearDown() override {
    delete window_.data();
    delete owner_;
    RemoveTextEditorHooks();
    CommandWindowFixture::TearDown();
  }
  QWindow *Win() const { return window_->windowHandle(); }
  std::string File(const char *name) const {
    std::ifstream in(dir_ / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // The bytes of NAME in the first record of LOCALITY, as python3-dbfread reads them.
  bool StoredName(std::string &hex) {
    if (!tabletest::RunDbfread("t = list(dbfread.DBF(sys.argv[1], encoding='latin-1'))\n"
                               "print(t[0]['NAME'].encode('latin-1').hex())",
                               (dir_ / "LOCALITY.DBF").string(), hex))
      return false;
    if (!hex.empty() && hex.back() == '\n') hex.pop_back();
    return true;
  }
  // Types the start of a line into the command window's input, the row, and the end.
  void TypeLine(const std::string &start, const CharRow &r, bool pasted, const std::string &end) {
    wintest::DriveWindow d(window_);
    ASSERT_TRUE(d.Click(window_->ComboBox1->lineEdit()));
    vxtyped::TypeChars(Win(), FromWin1252(start));
    vxtyped::Enter(Win(), r, pasted);
    vxtyped::TypeChars(Win(), FromWin1252(end));
  }
  void CheckNotice(const CharRow &r, bool pasted) {
    const QString named = pasted ? r.pastedNamed : r.typedNamed;
    if (named.isEmpty()) EXPECT_TRUE(!Win1252Notice() || !Win1252Notice()->isVisible());
    else EXPECT_TRUE(vxtyped::NoticeNames(named)) << (Win1252Notice() ? GetText(Win1252Notice()) : "no notice");
  }
  QWidget *owner_ = nullptr;
};

// {typed, pasted} × characters: the input line shows what runs, ? shows it back, and REPLACE
// stores it (in code page 437 by the system's own table); what was not taken is named.
TEST_F(TypedCodePage, TheCommandLineRunsAndStoresWhatItShows) {
  for (bool pasted : {false, true})
    for (const CharRow &r : vxtyped::kRows) {
      SCOPED_TRACE(std::string(pasted ? "pasted, " : "typed, ") + r.name);
      const QString shown = vxtyped::Shown(r, pasted);
      vxtyped::HideNotice();
      TypeLine("? '", r, pasted, "'");
      EXPECT_EQ(window_->ComboBox1->currentText(), "? '" + shown + "'");
      CheckNotice(r, pasted);
      ASSERT_TRUE(wintest::DriveWindow(window_).Key(Qt::Key_Return));
      ASSERT_TRUE(wintest::WaitUntil([&] { return window_ && window_->isEnabled(); }));
      std::string memo;
      for (const std::string &l : MemoLines()) memo += l + "|";
      EXPECT_NE(memo.find("'" + ToWin1252(shown) + "'"), std::string::npos) << memo;

      Command("USE LOCALITY");
      vxtyped::HideNotice();
      g_reported = "(no end box)";
      StartCountHook_Set(&CaptureCount);
      TypeLine("REPLACE NAME WITH '", r, pasted, "'");
      EXPECT_EQ(window_->ComboBox1->currentText(), "REPLACE NAME WITH '" + shown + "'");
      CheckNotice(r, pasted);
      ASSERT_TRUE(wintest::DriveWindow(window_).Key(Qt::Key_Return));
      ASSERT_TRUE(wintest::WaitUntil([&] { return window_ && window_->isEnabled(); }));
      StartCountHook_Set(nullptr);
      // the end box names the value stored as the line showed it
      EXPECT_EQ(g_reported, "'" + ToWin1252(shown) + "'");
      Command("USE");
      std::string hex;
      if (!StoredName(hex)) GTEST_SKIP() << "python3-dbfread missing (scripts/setup.sh test)";
      EXPECT_EQ(hex, Hex(vxtyped::InOem(shown)));
    }
}

// The text editor (ED, the memo editor's window) saves what it shows.
TEST_F(TypedCodePage, TheTextEditorSavesWhatItShows) {
  for (bool pasted : {false, true})
    for (const CharRow &r : vxtyped::kRows) {
      SCOPED_TRACE(std::string(pasted ? "pasted, " : "typed, ") + r.name);
      std::ofstream(dir_ / "NOTE.TXT", std::ios::binary | std::ios::trunc) << "alpha\n";
      vxtyped::HideNotice();
      bool shown = false;
      wintest::ModalWatchdog watchdog(wintest::kStateMs);
      wintest::ModalAnswer editor("TEditText", [&](QWidget *w) {
        shown = true;
        auto *e = static_cast<TEditText *>(w);
        wintest::DriveWindow de(e);
        ASSERT_TRUE(de.Click(e->MemPrg->viewport()));
        ASSERT_TRUE(de.Key(Qt::Key_End, Qt::ControlModifier));
        vxtyped::Enter(e->windowHandle(), r, pasted);
        EXPECT_EQ(e->MemPrg->toPlainText(), "alpha" + vxtyped::Shown(r, pasted));
        CheckNotice(r, pasted);
        ASSERT_TRUE(de.Key(Qt::Key_F10));
      });
      Command("ED NOTE.TXT");
      EXPECT_TRUE(shown);
      EXPECT_FALSE(watchdog.Bit());
      EXPECT_EQ(Hex(File("NOTE.TXT")), Hex("alpha" + vxtyped::InOem(vxtyped::Shown(r, pasted)) + "\x1A"));
    }
}

// A program's input line (KBD) gives the program what it shows.
TEST_F(TypedCodePage, AProgramsInputLineGivesWhatItShows) {
  std::ofstream(dir_ / "KB.PRF", std::ios::binary)
      << "STRM R.TXT,O\r\nDEFINE S,C\r\nKBD 'Name',S\r\nOUTL S\r\nEXIT\r\n:ONERROR\r\nOUTL 'C'\r\nEXIT\r\n";
  for (bool pasted : {false, true})
    for (const CharRow &r : vxtyped::kRows) {
      SCOPED_TRACE(std::string(pasted ? "pasted, " : "typed, ") + r.name);
      fs::remove(dir_ / "R.TXT");
      vxtyped::HideNotice();
      bool shown = false;
      wintest::ModalWatchdog watchdog(wintest::kStateMs);
      wintest::ModalAnswer dialog("TPrgDlg", [&](QWidget *w) {
        shown = true;
        auto *memo = w->findChild<QPlainTextEdit *>("Memo1");
        ASSERT_NE(memo, nullptr);
        wintest::DriveWindow dd(w);
        ASSERT_TRUE(dd.Click(memo->viewport()));
        ASSERT_TRUE(wintest::WaitUntil([&] { return QApplication::focusWidget() == memo; }));
        vxtyped::Enter(w->windowHandle(), r, pasted);
        EXPECT_EQ(memo->toPlainText(), vxtyped::Shown(r, pasted));
        CheckNotice(r, pasted);
        ASSERT_TRUE(dd.Key(Qt::Key_Return));
      });
      Command("CALL KB.PRF");
      EXPECT_TRUE(shown);
      EXPECT_FALSE(watchdog.Bit());
      EXPECT_EQ(Hex(File("R.TXT")), Hex(vxtyped::InOem(vxtyped::Shown(r, pasted)) + "\r\n"));
    }
}

}  // namespace
