// The text editor opened by ED in the command window, typed into as a person types: keys
// typed on right after F2 while the character map comes up, or after a character is picked
// in it, go on in order, and F10 saves what was typed.
// The engine's headers name members "slots", which Qt defines as a macro: they come first.
#include "tests/commands/win/command_window_fixture.h"

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <fstream>
#include <iterator>

#include "engine/win/HDMemo.h"
#include "support/HSstr1.h"
#include "support/win/HWChar2.h"
#include "support/win/HWTEdit2.h"
#include "support/win/win_paced_keys.h"
#include "support/win/win_test_util.h"

namespace {

namespace fs = std::filesystem;

class TextEditorTyping : public cmdwintest::CommandWindowFixture {
 protected:
  void SetUp() override {
    SetUpCommandEngine("vxet", VX_SOURCE_DIR "/data/VX2COM.ERR");
    if (HasFatalFailure()) return;
    fs::create_directories(dir_ / "user");
    fs::current_path(dir_);
    UserDataDir = (dir_ / "user").string();
    InstallTextEditorHooks();
    owner_ = new QWidget();
  }
  void TearDown() override {
    delete window_.data();
    delete owner_;
    RemoveTextEditorHooks();
    CommandWindowFixture::TearDown();
  }
  std::string NoteText() const {
    std::ifstream in(dir_ / "NOTE.TXT", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  QWidget *owner_ = nullptr;
};

TEST_F(TextEditorTyping, KeysTypedAfterF2GoOnInOrderAndF10Saves) {
  enum Act { kEsc, kPickE };  // what the person does in the map: Esc, or a click on é
  enum When { kWhileOpening, kOnceShown };
  const struct Row {
    Act act;
    int paceMs;
    When when;
  } rows[] = {{kEsc, 0, kWhileOpening},   {kEsc, 30, kWhileOpening}, {kEsc, 60, kWhileOpening},
              {kEsc, 120, kWhileOpening}, {kEsc, 250, kWhileOpening}, {kEsc, 60, kOnceShown},
              {kPickE, 0, kOnceShown},    {kPickE, 60, kOnceShown},   {kPickE, 250, kOnceShown}};
  OpenCommandWindow(owner_);
  ASSERT_TRUE(window_);
  wintest::DriveWindow d(window_);
  wintest::KeyboardComesLate desktop("TCharSet", 150);
  int n = 0;
  for (const Row &r : rows) {
    SCOPED_TRACE("row " + std::to_string(++n) + ", " + std::to_string(r.paceMs) + " ms");
    {
      std::ofstream out(dir_ / "NOTE.TXT", std::ios::binary);
      out << "alpha\nbeta\n";
    }
    std::vector<wintest::PacedKey> typed;
    if (r.act == kEsc) typed.push_back({Qt::Key_Escape, QString()});
    for (const wintest::PacedKey &k : wintest::KeysOf(QStringLiteral("xyz"))) typed.push_back(k);
    typed.push_back({Qt::Key_F10, QString()});
    wintest::ModalWatchdog watchdog(wintest::kStateMs);
    std::unique_ptr<wintest::PacedKeys> keys;
    bool mapShown = false, editorShown = false;
    wintest::ModalAnswer map("TCharSet", [&](QWidget *w) {
      mapShown = true;
      if (r.when == kOnceShown) keys = std::make_unique<wintest::PacedKeys>(typed, r.paceMs, r.paceMs, &desktop);
      if (r.act == kPickE) ASSERT_TRUE(wintest::DriveWindow::Click(static_cast<TCharSet *>(w)->Chars[0xE9 - 32]));
      QPointer<QWidget> up(w);
      wintest::WaitUntil([&] { return !up || !up->isVisible(); }, wintest::kStateMs);
    });
    wintest::ModalAnswer editor("TEditText", [&](QWidget *w) {
      editorShown = true;
      auto *e = static_cast<TEditText *>(w);
      wintest::DriveWindow de(e);
      ASSERT_TRUE(de.Click(e->MemPrg));
      ASSERT_TRUE(de.Key(Qt::Key_End, Qt::ControlModifier));
      ASSERT_TRUE(QTest::qWaitForWindowActive(e, wintest::kStateMs));  // no key typed before F2
      if (r.when == kWhileOpening) keys = std::make_unique<wintest::PacedKeys>(typed, r.paceMs, r.paceMs, &desktop);
      ASSERT_TRUE(de.Key(Qt::Key_F2));
      QPointer<QWidget> up(w);
      wintest::WaitUntil([&] { return !up || !up->isVisible(); }, wintest::kStateMs);
    });
    ASSERT_TRUE(d.Click(window_->ComboBox1->lineEdit()));
    ASSERT_TRUE(d.Type("ED NOTE.TXT"));
    ASSERT_TRUE(d.Key(Qt::Key_Return));
    // On a loaded machine the line may still wait in the key hold when Enter returns.
    wintest::WaitUntil([&] { return editorShown && mapShown && keys && keys->Done(); }, wintest::kStateMs);
    ASSERT_TRUE(wintest::WaitUntil([&] { return window_ && window_->isEnabled(); }));
    EXPECT_TRUE(editorShown);
    EXPECT_TRUE(mapShown);
    ASSERT_TRUE(keys);
    EXPECT_TRUE(keys->Done());
    EXPECT_EQ(keys->Lost(), 0);
    EXPECT_FALSE(watchdog.Bit());
    const std::string picked = r.act == kPickE ? std::string(1, static_cast<char>(AnsiToOemTable[0xE9])) : "";
    EXPECT_EQ(NoteText(), "alpha\r\nbeta" + picked + "xyz\x1A");
  }
  EXPECT_EQ(desktop.Count(), n);
}

}  // namespace
