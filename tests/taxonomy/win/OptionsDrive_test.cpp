// The options window's tools as a person uses them from the launcher: the launcher stays
// hidden while the options run, whatever tool ran meanwhile; the layout editor opened from
// there takes clicks on its buttons and on the object property box, which stands on the
// screen.
// The symbol table names a member "slots", which Qt defines as a macro: it comes first.
#include "engine/HDSym.h"

#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "forms/HDForm6edit.h"
#include "forms/win/HDForm6edit.h"
#include "platform/qt/VxText.h"
#include "support/HSstr1.h"
#include "support/win/HWFileSelect3.h"
#include "taxonomy/win/HPOptions3.h"
#include "tests/support/win/win_test_util.h"
#include "tests/taxonomy/win/demo_launcher_testutil.h"

namespace {

namespace fs = std::filesystem;
using wintest::DriveWindow;
using wintest::ModalAnswer;

// The file selection dialog: a click on the file's line and one on the select button, or
// on cancel when file is empty.
void ChooseByClick(QWidget *w, const std::string &file) {
  auto *d = static_cast<TFileSelect *>(w);
  DriveWindow drive(d);
  for (int i = 0; !file.empty() && i < static_cast<int>(d->Entries().size()); ++i)
    if (UpperCopy(d->Entries()[static_cast<size_t>(i)].file) == file) {
      QListWidgetItem *item = d->ListBox1->item(i);
      d->ListBox1->scrollToItem(item);
      DriveWindow::Click(d->ListBox1->viewport(), Qt::LeftButton, {},
                         d->ListBox1->visualItemRect(item).center());
      drive.Click("Button1");
      return;
    }
  if (!file.empty()) ADD_FAILURE() << "no file " << file << " to choose";
  drive.Click("Button2");
}

// A click on the tab of the options window's page.
bool ClickTab(QWidget *options, int page) {
  QTabBar *bar = options->findChild<QTabWidget *>()->tabBar();
  return DriveWindow::Click(bar, Qt::LeftButton, {}, bar->tabRect(page).center());
}

class OptionsDriveTest : public demowin::DemoLauncherTest {
 protected:
  void SetUp() override {
    SetUpDemo("vxd");
    keptEditor_ = LayoutEditorWindowHook;
    InstallOptionsWindow();
    InstallLayoutEditorHooks();
    ASSERT_NE(OpenLauncher(), nullptr);
    for (const char *f : {"SPECIES.DBF", "SPECIES.DBT", "SPECIES.FRM"})
      fs::copy_file(fs::path(VX_SOURCE_DIR) / "data" / "demo" / f, dir_ / "work" / f);
  }
  void TearDown() override {
    OpenOptionsWindowHook = nullptr;
    LayoutEditorWindowHook = keptEditor_;
    DemoLauncherTest::TearDown();
  }
  // Options from the launcher, the Tools page, then inOptions; Cancel closes the options.
  void WithOptions(const std::function<void(QWidget *)> &inOptions) {
    ASSERT_TRUE(launcher_->BtOpt->isEnabled());
    demowin::WithOptions(launcher_, [&](QWidget *w) {
      ASSERT_TRUE(ClickTab(w, 2));
      inOptions(w);
    });
    EXPECT_TRUE(launcher_->isEnabled());
  }
  void (*keptEditor_)(LayoutEditor &) = nullptr;
};

TEST_F(OptionsDriveTest, TheLauncherStaysHiddenUntilTheOptionsCloseAfterATool) {
  bool launcherHidden = false, optionsBack = false;
  WithOptions([&](QWidget *options) {
    ModalAnswer structure("TMRV8", [](QWidget *w) { DriveWindow(w).Click("BtExit"); });
    ASSERT_TRUE(DriveWindow(options).Click("BtNewField"));
    EXPECT_TRUE(structure.Done());
    launcherHidden = !launcher_->isVisible();
    optionsBack = options->isVisible() && static_cast<TForm *>(options)->InModalLoop();
  });
  EXPECT_TRUE(launcherHidden);
  EXPECT_TRUE(optionsBack);
}

TEST_F(OptionsDriveTest, TheLayoutEditorTakesClicksAndItsPropertyBoxStandsOnTheScreen) {
  const fs::path form = dir_ / "work" / "SPECIES.FRM";
  bool boxOnScreen = false, moved = false, optionsBack = false;
  std::string boxPlace;
  WithOptions([&](QWidget *options) {
    std::unique_ptr<ModalAnswer> done;  // the file dialog that follows the editor
    ModalAnswer pick("TFileSelect", [](QWidget *w) { ChooseByClick(w, "SPECIES.DBF"); });
    ModalAnswer editor("TLayoutEdit", [&](QWidget *w) {
      auto *e = static_cast<TLayoutEdit *>(w);
      const FormSession &s = e->Editor().s;
      int genus = 0;
      for (int n = 1; n <= kFormSlots && !genus; ++n) {
        const FormObject &o = s.form->Obj(n);
        if (o.FieldNo >= 1 && o.FieldNo <= static_cast<int>(s.area->fields.size()) &&
            UpperCopy(s.area->Field(o.FieldNo).name) == "GENUS" && e->ObjectControl(n) && !o.Generated)
          genus = n;
      }
      ASSERT_NE(genus, 0);
      QWidget *control = e->ObjectControl(genus);
      ASSERT_TRUE(DriveWindow::DoubleClick(control, QPoint(8, 8)));
      TEdFormHelp *box = e->PropertyBox();
      ASSERT_NE(box, nullptr);
      ASSERT_TRUE(wintest::WaitUntil([&] { return box->isVisible(); }));
      const QRect screen = QGuiApplication::primaryScreen()->geometry();
      boxOnScreen = screen.contains(box->geometry());
      boxPlace = std::to_string(box->x()) + "," + std::to_string(box->y());
      // A new left edge typed into the box and OK: the control goes there.
      DriveWindow drive(box);
      ASSERT_TRUE(drive.Click("mePL"));
      drive.Key(Qt::Key_A, Qt::ControlModifier);
      drive.Type("40");
      ASSERT_TRUE(drive.Click("BtOK"));
      moved = wintest::WaitUntil([&] { return control->x() == 40; }, 2000);
      done = std::make_unique<ModalAnswer>("TFileSelect", [](QWidget *f) { ChooseByClick(f, ""); });
      ASSERT_TRUE(DriveWindow(e).Click("BtSp"));
    });
    ASSERT_TRUE(DriveWindow(options).Click("BtEditForm"));
    EXPECT_TRUE(pick.Done());
    EXPECT_TRUE(editor.Done());
    EXPECT_TRUE(done && done->Done());
    optionsBack = options->isVisible() && static_cast<TForm *>(options)->InModalLoop();
  });
  EXPECT_TRUE(boxOnScreen) << boxPlace;
  EXPECT_TRUE(moved);
  EXPECT_TRUE(optionsBack);
  EXPECT_TRUE(fs::exists(dir_ / "work" / "SPECIES.~FRM1"));  // saved: the old form kept as backup
  EXPECT_TRUE(fs::exists(form));
}

}  // namespace
