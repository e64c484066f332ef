// The structure editor on GENERA of the demonstration base (list lines, marks, button states,
// a change applied and read back by GDAL) and the new-table window (name rules, the table
// made, the editor opened on it), each opened by the launcher's options, with screenshots.
// The symbol table names a member "slots", which Qt defines as a macro: it comes first.
#include "engine/HDSym.h"

#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "commands/HDCom.h"
#include "commands/HDSettings.h"
#include "engine/HDUSE.h"
#include "platform/qt/VxText.h"
#include "support/HSmes3.h"
#include "support/HSstr1.h"
#include "support/hserr2.h"
#include "support/win/HWError3.h"
#include "taxonomy/HPStructure2.h"
#include "taxonomy/win/HPCreate2.h"
#include "taxonomy/win/HPMain4.h"
#include "taxonomy/win/HPOptions3.h"
#include "taxonomy/win/HPStructure2.h"
#include "tests/engine/HDUSE_testutil.h"
#include "tests/support/win/win_drive.h"
#include "tests/support/win/win_test_util.h"
#include "tests/taxonomy/win/demo_launcher_testutil.h"

namespace fs = std::filesystem;

namespace {

using demowin::ShotPath;

std::vector<std::string> g_boxes;
int g_boxAnswer = kIdNo;
int FakeBox(const std::string &caption, const std::string &text, int, intptr_t) {
  g_boxes.push_back(caption + "|" + text);
  return g_boxAnswer;
}
std::string g_chosen;
std::string FakeChooser(void *) { return g_chosen; }
std::string g_folder;
std::string FakeFolder(const std::string &, WindowHandle) { return g_folder; }

template <class T>
T *TopLevel() {
  for (QWidget *t : QApplication::topLevelWidgets())
    if (auto *w = qobject_cast<T *>(t); w && w->isVisible()) return w;
  return nullptr;
}

std::string Text(const QWidget *w) {
  if (auto *e = qobject_cast<const QLineEdit *>(w)) return ToWin1252(e->text());
  if (auto *l = qobject_cast<const QLabel *>(w)) return ToWin1252(l->text());
  if (auto *b = qobject_cast<const QAbstractButton *>(w)) return ToWin1252(b->text());
  return "";
}

// Types text over an edit's text and leaves it with Tab, as a user tabbing on.
void TypeAndLeave(QLineEdit *e, const std::string &text) {
  wintest::DriveWindow d(e);
  EXPECT_TRUE(d.ClickAndReplace(e, FromWin1252(text)) && d.Key(Qt::Key_Tab)) << text;
}
// Ticks or clears a line's box of a list as a person does: the line clicked, then Space.
void ToggleLine(QListWidget *list, int row) {
  EXPECT_TRUE(wintest::DriveWindow::ClickRow(list, row) && wintest::DriveWindow(list).Key(Qt::Key_Space)) << row;
}

class StructureWindowTest : public demowin::DemoLauncherTest {
 protected:
  void SetUp() override {
    SetUpDemo("vxs");
    // The launcher lists the demonstration base and offers the options with their tools.
    starttest::Spit(dir_ / "config" / "Vendrix" / "MRV2.PCK", "Demonstration base | " + DemoStart() + " (Morvanta)\r\n");
    InstallOptionsWindow();
    ASSERT_NE(OpenLauncher(), nullptr);
    savedBox_ = MsgBoxHook;
    MsgBoxHook = FakeBox;
    savedFolder_ = SelectFolderHook;
    SelectFolderHook = FakeFolder;
    savedChooser_ = StructureTableChooserHook;
    StructureTableChooserHook = FakeChooser;
    base_ = dir_ / "bases" / "MRVDEMO";
    g_boxes.clear();
    g_boxAnswer = kIdNo;
  }
  void TearDown() override {
    MsgBoxHook = savedBox_;
    SelectFolderHook = savedFolder_;
    StructureTableChooserHook = savedChooser_;
    TMRV9::RememberedFolder().clear();
    OpenOptionsWindowHook = nullptr;
    DemoLauncherTest::TearDown();
  }
  // The launcher's Options, the tools' page, then the tool's button: act answers the tool's
  // window when it comes (it is left at once without one); whether it came.
  bool ToolFromTheOptions(const char *button, const char *window, const std::function<void(QWidget *)> &act) {
    bool shown = false;
    wintest::ModalAnswer options("TMRV6", [&](QWidget *w) {
      QTabBar *bar = w->findChild<QTabWidget *>()->tabBar();
      ASSERT_TRUE(wintest::DriveWindow::Click(bar, Qt::LeftButton, {}, bar->tabRect(2).center()));
      wintest::ModalAnswer answer(window, [&](QWidget *t) {
        QPointer<QWidget> tool(t);
        if (act) act(t);
        if (tool && tool->isVisible()) EXPECT_TRUE(wintest::DriveWindow::Click(tool->findChild<QPushButton *>("BtExit")));
      });
      EXPECT_TRUE(wintest::DriveWindow(w).Click(button));
      shown = answer.Done();
      EXPECT_TRUE(wintest::DriveWindow(w).Click("BtAbbr"));
    });
    EXPECT_TRUE(wintest::DriveWindow(launcher_).Click("BtOpt"));
    EXPECT_TRUE(options.Done());
    Flush();
    return shown;
  }
  // "Change a table structure" in the options: the structure editor.
  bool EditorFromTheOptions(const std::function<void(TMRV8 *)> &editor = nullptr) {
    return ToolFromTheOptions("BtNewField", "TMRV8", [&](QWidget *w) {
      auto *d = qobject_cast<TMRV8 *>(w);
      ASSERT_NE(d, nullptr);
      if (editor) editor(d);
    });
  }

  MsgBoxHookFn savedBox_ = nullptr;
  SelectFolderFn savedFolder_ = nullptr;
  StructureTableChooserFn savedChooser_ = nullptr;
  fs::path base_;
};

TEST_F(StructureWindowTest, EditorOnGeneraAddsAndRemovesAField) {
  bool applied = false;
  EXPECT_TRUE(EditorFromTheOptions([&](TMRV8 *d) {
    EXPECT_EQ(ToWin1252(d->windowTitle()), MsgText(780));
    EXPECT_EQ(Text(d->Lb1), "...");
    EXPECT_FALSE(d->Ed1->isEnabled());
    EXPECT_FALSE(d->BtGo->isEnabled());

    g_chosen = (base_ / "GENERA.DBF").string();
    EXPECT_TRUE(wintest::DriveWindow::Click(d->Bt1));
    Flush();
    ASSERT_EQ(d->LBox->count(), 5);
    EXPECT_EQ(Text(d->Lb1), "Genera (GENERA.DBF)");
    EXPECT_EQ(fs::current_path(), base_);
    EXPECT_EQ(ToWin1252(d->LBox->item(0)->text()), "GEN_ID [Nummer/Number/N\xFAmero] N = 5");
    EXPECT_TRUE(d->Ed1->isEnabled());
    EXPECT_FALSE(d->rb[stChar]->isEnabled());

    // A new character field: the English alias takes the name as typed.
    TypeAndLeave(d->Ed1, "familia");
    EXPECT_EQ(Text(d->Ed1), "FAMILIA");
    EXPECT_EQ(Text(d->Ed1B), "familia");
    EXPECT_TRUE(d->rb[stChar]->isEnabled());
    EXPECT_FALSE(d->Bt3->isEnabled());
    EXPECT_TRUE(wintest::DriveWindow::Click(d->rb[stChar]));
    EXPECT_EQ(Text(d->Ed3), "50");
    EXPECT_TRUE(d->Ed3->isEnabled());
    EXPECT_FALSE(d->Ed2->isEnabled());
    TypeAndLeave(d->Ed3, "40");
    EXPECT_TRUE(wintest::DriveWindow(d).ClickAndReplace(d->Ed1A, "Familie"));
    EXPECT_TRUE(wintest::DriveWindow(d).ClickAndReplace(d->Ed1C, "Familia"));
    ASSERT_TRUE(d->Bt3->isEnabled());
    EXPECT_EQ(Text(d->Bt3), MsgText(791));
    EXPECT_TRUE(wintest::DriveWindow::Click(d->Bt3));
    ASSERT_EQ(d->LBox->count(), 6);
    EXPECT_EQ(ToWin1252(d->LBox->item(5)->text()), "N: FAMILIA [Familie/familia/Familia] C = 40");
    EXPECT_TRUE(d->BtGo->isEnabled());
    EXPECT_EQ(Text(d->Ed1), "");

    // FAMILY marked for removal: its line says so, the button turns to restore.
    ToggleLine(d->LBox, 4);
    EXPECT_TRUE(d->Bt4->isEnabled());
    EXPECT_EQ(Text(d->Bt3), MsgText(792));
    EXPECT_EQ(Text(d->Ed1), "FAMILY");
    EXPECT_TRUE(wintest::DriveWindow::Click(d->Bt4));
    EXPECT_EQ(ToWin1252(d->LBox->item(4)->text()), "FAMILY [Familie/Family/Familia] C = 16 - " + MsgText(794));
    EXPECT_EQ(d->LBox->item(4)->checkState(), Qt::Unchecked);
    ToggleLine(d->LBox, 4);
    EXPECT_EQ(Text(d->Bt4), MsgText(795));
    ToggleLine(d->LBox, 4);
    // A number with too many decimals falls back.
    TypeAndLeave(d->Ed1, "count");
    EXPECT_TRUE(wintest::DriveWindow::Click(d->rb[stNumber]));
    EXPECT_EQ(Text(d->Ed2), "5,0");
    TypeAndLeave(d->Ed2, "5,4");
    EXPECT_EQ(Text(d->Ed2), "5,0");
    TypeAndLeave(d->Ed2, "10,2");
    EXPECT_EQ(Text(d->Ed2), "10,2");
    EXPECT_FALSE(d->Bt2->isEnabled());
    EXPECT_TRUE(wintest::DriveWindow::Click(d->rb[stReference]));
    EXPECT_TRUE(d->Bt2->isEnabled());
    EXPECT_FALSE(d->Bt3->isEnabled());  // no table to refer to yet
    Flush();
    const QImage shot = d->grab().toImage();
    EXPECT_TRUE(shot.save(QString::fromStdString(ShotPath("TMRV8_genera"))));

    // Apply: the table gets FAMILIA and loses FAMILY; the layout question is answered No.
    EXPECT_TRUE(wintest::DriveWindow::Click(d->BtGo));
    applied = true;
  }));
  EXPECT_TRUE(applied);
  EXPECT_EQ(TopLevel<TMRV8>(), nullptr);
  ASSERT_EQ(g_boxes.size(), 1u);
  EXPECT_EQ(g_boxes[0], MsgText(359) + "|" + MsgText(kStructureLayoutQuestion));
  std::string info;
  if (tabletest::ProgramAvailable("ogrinfo")) {
    ASSERT_EQ(tabletest::RunProgram({"ogrinfo", "-al", "-so", (base_ / "GENERA.DBF").string()}, info), 0);
    EXPECT_NE(info.find("FAMILIA: String (40.0)"), std::string::npos) << info;
    EXPECT_EQ(info.find("FAMILY:"), std::string::npos) << info;
    EXPECT_NE(info.find("Feature Count: 12"), std::string::npos) << info;
  }
  for (int i = 1; i <= kWorkAreaSlots; ++i) EXPECT_EQ(WorkAreaTable[static_cast<size_t>(i)], nullptr) << i;
}

// The length and the number edits hold a value the person replaces: a click anywhere in
// them, or Tab and Shift+Tab, selects the value, so what is typed replaces it.
TEST_F(StructureWindowTest, TypedLengthReplacesThePrefilledOne) {
  EXPECT_TRUE(EditorFromTheOptions([&](TMRV8 *d) {
    g_chosen = (base_ / "GENERA.DBF").string();
    ASSERT_TRUE(wintest::DriveWindow::Click(d->Bt1));
    Flush();
    TypeAndLeave(d->Ed1, "familia");
    ASSERT_TRUE(wintest::DriveWindow::Click(d->rb[stChar]));
    ASSERT_EQ(Text(d->Ed3), "50");
    wintest::DriveWindow w(d);
    enum Entry { kClickLeft, kClickMiddle, kClickRight, kBacktab };
    const struct {
      Entry entry;
      const char *typed;
      const char *shown;
    } rows[] = {{kClickLeft, "30", "30"}, {kClickMiddle, "45", "45"}, {kClickRight, "12", "12"}, {kBacktab, "25", "25"}};
    for (const auto &r : rows) {
      SCOPED_TRACE(r.typed);
      const int mid = d->Ed3->height() / 2;
      switch (r.entry) {
        case kClickLeft: ASSERT_TRUE(w.Click(d->Ed3, Qt::LeftButton, {}, QPoint(3, mid))); break;
        case kClickMiddle: ASSERT_TRUE(w.Click(d->Ed3, Qt::LeftButton, {}, QPoint(d->Ed3->width() / 2, mid))); break;
        case kClickRight: ASSERT_TRUE(w.Click(d->Ed3, Qt::LeftButton, {}, QPoint(d->Ed3->width() - 4, mid))); break;
        case kBacktab:
          ASSERT_TRUE(w.Click(d->Ed3));
          ASSERT_TRUE(w.Key(Qt::Key_Tab));
          ASSERT_NE(QApplication::focusWidget(), d->Ed3);
          ASSERT_TRUE(w.Key(Qt::Key_Backtab, Qt::ShiftModifier));
          break;
      }
      ASSERT_EQ(QApplication::focusWidget(), d->Ed3);
      EXPECT_EQ(d->Ed3->selectedText(), d->Ed3->text());
      ASSERT_TRUE(w.Type(r.typed));
      ASSERT_TRUE(w.Key(Qt::Key_Tab));
      EXPECT_EQ(Text(d->Ed3), r.shown);
    }
    // A drag inside the value keeps what it selected.
    ASSERT_TRUE(wintest::DriveWindow::Drag(d->Ed3, QPoint(3, d->Ed3->height() / 2), QPoint(d->Ed3->width() - 4, d->Ed3->height() / 2)));
    EXPECT_EQ(d->Ed3->selectedText(), d->Ed3->text());
    ASSERT_TRUE(wintest::DriveWindow::Click(d->BtExit));
  }));
}

TEST_F(StructureWindowTest, NewTableWindowMakesATableAndOpensTheEditor) {
  WorkingDir = (dir_ / "work").string();
  bool editorSeen = false;
  EXPECT_TRUE(ToolFromTheOptions("BtNewFile", "TMRV9", [&](QWidget *t) {
    auto *d = qobject_cast<TMRV9 *>(t);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(ToWin1252(d->windowTitle()), MsgText(1520));
    EXPECT_EQ(Text(d->Edit1), WorkingDir);
    EXPECT_FALSE(d->BtGo->isEnabled());
    g_folder = base_.string();
    EXPECT_TRUE(wintest::DriveWindow::Click(d->Bt1));
    EXPECT_EQ(Text(d->Edit1), base_.string());

    // The base holds SPECIES.DBF already.
    TypeAndLeave(d->Ed1, "species");
    EXPECT_EQ(Text(d->Ed1), "");
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_EQ(g_boxes[0], MsgText(423) + "|" + MsgText(1524));
    TypeAndLeave(d->Ed1, "a-b");
    EXPECT_EQ(Text(d->Ed1), "");
    TypeAndLeave(d->Ed1, "taxa");
    EXPECT_EQ(Text(d->Ed1), "TAXA.DBF");
    EXPECT_EQ(Text(d->Ed3), "taxa");  // English is the language of the run
    TypeAndLeave(d->Ed1, Text(d->Ed1));
    EXPECT_EQ(Text(d->Ed1), "TAXA.DBF");
    EXPECT_TRUE(wintest::DriveWindow(d).ClickAndReplace(d->Ed2, "Taxa (deutsch)"));
    EXPECT_TRUE(wintest::DriveWindow(d).ClickAndReplace(d->Ed4, FromWin1252("Tax\xF3n")));
    EXPECT_TRUE(d->BtGo->isEnabled());
    Flush();
    const QImage shot = d->grab().toImage();
    EXPECT_TRUE(shot.save(QString::fromStdString(ShotPath("TMRV9_new"))));

    wintest::ModalAnswer editor("TMRV8", [&](QWidget *w) {
      auto *e = qobject_cast<TMRV8 *>(w);
      ASSERT_NE(e, nullptr);
      editorSeen = true;
      EXPECT_EQ(Text(e->Lb1), "Taxa (deutsch) (TAXA.DBF)");
      ASSERT_EQ(e->LBox->count(), 1);
      EXPECT_EQ(ToWin1252(e->LBox->item(0)->text()).substr(0, 6), "KEYFLD");
      EXPECT_TRUE(e->Ed1->isEnabled());
      const QImage s = e->grab().toImage();
      EXPECT_TRUE(s.save(QString::fromStdString(ShotPath("TMRV8_newtable"))));
      EXPECT_TRUE(wintest::DriveWindow::Click(e->BtExit));
    });
    EXPECT_TRUE(wintest::DriveWindow::Click(d->BtGo));
    EXPECT_TRUE(editor.Done());
  }));
  EXPECT_TRUE(editorSeen);
  EXPECT_EQ(TopLevel<TMRV9>(), nullptr);
  EXPECT_TRUE(fs::exists(base_ / "TAXA.DBF"));
  EXPECT_TRUE(fs::exists(base_ / "TAXA.VX2"));
  EXPECT_EQ(TMRV9::RememberedFolder(), base_.string());
}

}  // namespace

namespace {

// A base's main screen hides the launcher, the only window offering the options, so the
// open base is set here: the refusal is the error dialog, and no editor comes.
TEST_F(StructureWindowTest, RefusedWhileABaseIsOpen) {
  BaseAppId = "MRV";
  std::vector<std::string> shown;
  wintest::ModalAnswer error("TErrorMes", [&](QWidget *w) {
    auto *m = qobject_cast<TErrorMes *>(w);
    ASSERT_NE(m, nullptr);
    shown.push_back(ToWin1252(m->Label2->text()));
    EXPECT_TRUE(wintest::DriveWindow::Click(m->OKBut));
  });
  EXPECT_FALSE(EditorFromTheOptions());
  BaseAppId = "NONE";
  EXPECT_TRUE(error.Done());
  EXPECT_EQ(TopLevel<TMRV8>(), nullptr);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0], "Close the application base first");
  EXPECT_TRUE(launcher_->isVisible());
}

// A base opened from the launcher and closed on its main screen leaves no base open, as at
// the start: the editor comes up from the options and works on the base's tables.
TEST_F(StructureWindowTest, OpenAgainOnceTheBaseIsClosed) {
  auto savedDialog = ErrorDialogHook;
  static int errors = 0;
  errors = 0;
  ErrorDialogHook = [](void *, const std::string &, const std::string &, bool) { ++errors; };
  InstallMainScreen();
  ASSERT_TRUE(wintest::DriveWindow::ClickRow(launcher_->ListBox1, 0));
  ASSERT_TRUE(wintest::DriveWindow::Click(launcher_->BtOeffnen));
  QPointer<TMRV1BXL> screen;
  ASSERT_TRUE(wintest::WaitUntil([&] { return (screen = TopLevel<TMRV1BXL>()) != nullptr; }));
  EXPECT_TRUE(BaseIsOpen());
  EXPECT_TRUE(wintest::DriveWindow::Click(screen->BtClose));
  Flush();
  ASSERT_TRUE(launcher_->isVisible());
  EXPECT_FALSE(BaseIsOpen());
  int fields = 0;
  g_chosen = (base_ / "GENERA.DBF").string();
  EXPECT_TRUE(EditorFromTheOptions([&](TMRV8 *d) {
    EXPECT_TRUE(wintest::DriveWindow::Click(d->Bt1));
    fields = d->LBox->count();
  }));
  ErrorDialogHook = savedDialog;
  EXPECT_EQ(fields, 5);
  EXPECT_EQ(errors, 0);
}

}  // namespace
