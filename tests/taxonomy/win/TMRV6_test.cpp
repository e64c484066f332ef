// The options window: the size list with its brackets, the zoom and Alt key edits, what
// Cancel keeps, the reset offered only before a change, and the launcher's Options button.
// The symbol table names a member "slots", which Qt defines as a macro: it comes first.
#include "engine/HDSym.h"

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <string>

#include "commands/HDCom.h"
#include "commands/HDSettings.h"
#include "platform/qt/VxScreen.h"
#include "platform/qt/VxText.h"
#include "support/HSmes3.h"
#include "support/HSstr1.h"
#include "support/hserr2.h"
#include "taxonomy/win/HPOptions3.h"
#include "tests/support/win/win_test_util.h"
#include "tests/taxonomy/win/demo_launcher_testutil.h"

namespace {

using demowin::ShotPath;
using wintest::ModalAnswer;

int g_answer = kIdNo;
int g_asked = 0;
int FakeBox(const std::string &, const std::string &, int, intptr_t) {
  ++g_asked;
  return g_answer;
}

void Flush() {
  QApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QApplication::processEvents();
}

void Leave(QLineEdit *e, const std::string &text) {
  e->setText(FromWin1252(text));
  emit e->editingFinished();
}

class OptionsWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(LoadMessageFile(VX_SOURCE_DIR "/data/VENDRIX2.MSG", kMessagesReset, 'E'), 0);
    Language = 1;
    savedBox_ = MsgBoxHook;
    MsgBoxHook = FakeBox;
    g_asked = 0;
    FormSize = 6;
    HeightAddjust = 100;
    AltPlus = 'A';
    DecimalType = 0;
    ShowProfilError = 0;
    window_ = new TMRV6(nullptr);
    window_->show();
    QApplication::processEvents();
  }
  void TearDown() override {
    if (window_) window_->Close();
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    MsgBoxHook = savedBox_;
    ResetSettingsToStartValues();
    ClearMessageTable();
  }
  QPointer<TMRV6> window_;
  MsgBoxHookFn savedBox_ = nullptr;
};

TEST_F(OptionsWindowTest, EdgeCases) {
  const std::vector<FormSizeItem> items = FormSizeItems(ScreenWidth(), ScreenHeight());
  ASSERT_EQ(window_->LbFormSize->count(), static_cast<int>(items.size()));
  for (int i = 0; i < window_->LbFormSize->count(); ++i)
    EXPECT_EQ(ToWin1252(window_->LbFormSize->item(i)->text()), items[static_cast<size_t>(i)].text);
  EXPECT_EQ(window_->LbFormSize->currentRow(), 1);
  EXPECT_EQ(window_->BtRtf2->isEnabled(), StyleSheetButtonEnabled(ScreenWidth(), ScreenHeight()));
  EXPECT_TRUE(window_->DelAllButton->isEnabled());
  EXPECT_FALSE(window_->BtOK->isEnabled());
  EXPECT_FALSE(window_->BtUeb->isEnabled());
  QImage shot = window_->grab().toImage();
  EXPECT_TRUE(shot.save(QString::fromStdString(ShotPath("options_display"))));

  struct Step {
    const char *what;
    std::function<void(TMRV6 *)> act;
    std::function<void(TMRV6 *)> check;
  } steps[] = {
      {"a bracketed size keeps the previous choice",
       [&](TMRV6 *w) {
         for (size_t i = 0; i < items.size(); ++i)
           if (items[i].bracketed) w->LbFormSize->setCurrentRow(static_cast<int>(i));
       },
       [](TMRV6 *w) {
         EXPECT_EQ(w->LbFormSize->currentRow(), 1);
         EXPECT_EQ(FormSize, 6);
       }},
      {"zoom 75", [](TMRV6 *w) { Leave(w->edc, "75"); }, [](TMRV6 *) { EXPECT_EQ(HeightAddjust, 100); }},
      {"zoom 130", [](TMRV6 *w) { Leave(w->edc, "130"); }, [](TMRV6 *) { EXPECT_EQ(HeightAddjust, 100); }},
      {"Alt 1", [](TMRV6 *w) { QTest::keyClicks(w->EdAltPlus, "1"); },
       [](TMRV6 *w) { EXPECT_EQ(ToWin1252(w->EdAltPlus->text()), "A"); }},
      {"reset still offered", [](TMRV6 *) {}, [](TMRV6 *w) { EXPECT_TRUE(w->DelAllButton->isEnabled()); }},
      {"Alt k", [](TMRV6 *w) {
         w->EdAltPlus->clear();
         QTest::keyClicks(w->EdAltPlus, "k");
       },
       [](TMRV6 *w) {
         EXPECT_EQ(ToWin1252(w->EdAltPlus->text()), "K");
         EXPECT_FALSE(w->DelAllButton->isEnabled());
         EXPECT_TRUE(w->BtOK->isEnabled());
         EXPECT_EQ(ToWin1252(w->BtAbbr->text()), MsgText(179));
       }},
      {"decimal choice at once", [](TMRV6 *w) { w->cbdec->setCurrentIndex(1); },
       [](TMRV6 *) { EXPECT_EQ(DecimalType, 1); }},
      {"a check box waits for OK", [](TMRV6 *w) { w->Cb1->setChecked(true); },
       [](TMRV6 *) { EXPECT_EQ(ShowProfilError, 0); }},
  };
  for (const Step &s : steps) {
    SCOPED_TRACE(s.what);
    s.act(window_);
    s.check(window_);
  }
  QTest::mouseClick(window_->BtAbbr, Qt::LeftButton);
  Flush();
  EXPECT_TRUE(window_.isNull());
  EXPECT_EQ(DecimalType, 1);
  EXPECT_EQ(ShowProfilError, 0);
  EXPECT_EQ(AltPlus, 'A');
}

TEST_F(OptionsWindowTest, AcceptAppliesAndOkCloses) {
  window_->Cb1->setChecked(true);
  QTest::keyClicks(window_->EdAltPlus, "q");
  QTest::mouseClick(window_->BtUeb, Qt::LeftButton);
  EXPECT_EQ(ShowProfilError, 1);
  EXPECT_EQ(AltPlus, 'Q');
  EXPECT_FALSE(window_->BtUeb->isEnabled());
  EXPECT_TRUE(window_->BtOK->isEnabled());
  window_->Cb1->setChecked(false);
  QTest::mouseClick(window_->BtOK, Qt::LeftButton);
  Flush();
  EXPECT_TRUE(window_.isNull());
  EXPECT_EQ(ShowProfilError, 0);
}

TEST_F(OptionsWindowTest, ResetAsksAndThenIsNoLongerOffered) {
  Font1 = "Some Font";
  g_answer = kIdNo;
  QTest::mouseClick(window_->DelAllButton, Qt::LeftButton);
  EXPECT_EQ(g_asked, 1);
  EXPECT_EQ(Font1, "Some Font");
  EXPECT_TRUE(window_->DelAllButton->isEnabled());
  g_answer = kIdYes;
  QTest::mouseClick(window_->DelAllButton, Qt::LeftButton);
  EXPECT_EQ(g_asked, 2);
  EXPECT_NE(Font1, "Some Font");
  EXPECT_FALSE(window_->DelAllButton->isEnabled());
  g_answer = kIdNo;
}

std::string g_folder;
std::string FakeFolder(const std::string &, WindowHandle) { return g_folder; }

TEST_F(OptionsWindowTest, ColourAndFolderButtonsFillTheirEditsAndOkAppliesThem) {
  {
    ModalAnswer a("ColorDialog1", [](QWidget *d) { static_cast<QDialog *>(d)->reject(); });
    window_->Btc1->click();
    EXPECT_TRUE(a.Done());
  }
  EXPECT_FALSE(window_->BtOK->isEnabled());  // a cancelled dialog changes nothing
  {
    ModalAnswer a("ColorDialog1", [](QWidget *d) {
      auto *cd = static_cast<QColorDialog *>(d);
      cd->setCurrentColor(QColor(0x11, 0x22, 0x33));
      cd->accept();
    });
    window_->Btc1->click();
    EXPECT_TRUE(a.Done());
  }
  EXPECT_EQ(ToWin1252(window_->EdColor1->text()), "#332211");  // blue, green, red as the setting holds them
  EXPECT_TRUE(window_->BtOK->isEnabled());
  const SelectFolderFn savedFolder = SelectFolderHook;
  SelectFolderHook = FakeFolder;
  g_folder = "/data/pool";
  window_->BtP1->click();
  EXPECT_EQ(ToWin1252(window_->EdPoolPath->text()), "/data/pool");
  g_folder = "";
  window_->BTSelDir->click();  // nothing chosen: the folder stays
  QTest::mouseClick(window_->BtOK, Qt::LeftButton);
  Flush();
  EXPECT_EQ(SubFieldColor, 0x332211);
  EXPECT_EQ(PoolPath, "/data/pool/");
  SelectFolderHook = savedFolder;
}

// The launcher's Options button opens the window and the launcher comes back.
class LauncherOptionsTest : public demowin::DemoLauncherTest {};

TEST_F(LauncherOptionsTest, OptionsOpenAndTheLauncherReturns) {
  SetUpDemo("vxo");
  InstallOptionsWindow();
  TVX2MRV2 *launcher = OpenLauncher();
  ASSERT_NE(launcher, nullptr);
  ASSERT_TRUE(launcher->BtOpt->isEnabled());
  bool launcherHidden = false;
  ModalAnswer a("TMRV6", [&](QWidget *w) {
    launcherHidden = !launcher->isVisible();
    static_cast<TMRV6 *>(w)->BtAbbr->click();
  });
  QTest::mouseClick(launcher->BtOpt, Qt::LeftButton);
  EXPECT_TRUE(a.Done());
  EXPECT_TRUE(launcherHidden);
  EXPECT_TRUE(launcher->isVisible());
  EXPECT_TRUE(launcher->isEnabled());
  OpenOptionsWindowHook = nullptr;
}

TEST_F(OptionsWindowTest, TheNewTableToolHidesTheOptionsMeanwhile) {
  window_->Cb3->setChecked(!window_->Cb3->isChecked());
  EXPECT_EQ(ToWin1252(window_->BtAbbr->text()), MsgText(179));
  bool hidden = false;
  ModalAnswer a("TMRV9", [&](QWidget *w) {
    hidden = !window_->isVisible();
    static_cast<TForm *>(w)->Close();
  });
  window_->BtNewFile->click();
  EXPECT_TRUE(a.Done());
  EXPECT_TRUE(hidden);
  EXPECT_TRUE(window_->isVisible());
  EXPECT_EQ(ToWin1252(window_->BtAbbr->text()), MsgText(170));
}

}  // namespace
