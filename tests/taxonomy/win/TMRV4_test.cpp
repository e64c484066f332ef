// The reorganisation dialog over the demonstration base's main screen (a run, its log, the
// close caption, the status report) and the launcher's restore dialog (its proposal, the
// name rule, a restore compared with diff -r and the entry it adds).
// The symbol table names a member "slots", which Qt defines as a macro: it comes first.
#include "engine/HDSym.h"

#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "commands/HDCom.h"
#include "commands/HDSettings.h"
#include "engine/HDUSE.h"
#include "platform/qt/VxScreen.h"
#include "platform/qt/VxText.h"
#include "support/HSReg1.h"
#include "support/HSmes3.h"
#include "support/HSstr1.h"
#include "support/HWpos.h"
#include "support/hserr2.h"
#include "support/win/HWError3.h"
#include "support/win/HWMsgBox.h"
#include "taxonomy/HAMorvanta4.h"
#include "taxonomy/HPReorg2.h"
#include "taxonomy/win/HAMorvanta4.h"
#include "taxonomy/win/HPMain4.h"
#include "taxonomy/win/HPReorg2.h"
#include "tests/engine/HDUSE_testutil.h"
#include "tests/taxonomy/win/demo_launcher_testutil.h"
#include "tests/support/win/win_drive.h"
#include "tests/support/win/win_test_util.h"

namespace fs = std::filesystem;

namespace {

using demowin::ShotPath;
using wintest::DriveWindow;

std::vector<std::string> g_boxes;
int FakeBox(const std::string &caption, const std::string &text, int, intptr_t) {
  g_boxes.push_back(caption + "|" + text);
  return kIdOk;
}
bool FakeDescription(const std::string &, const std::string &, std::string &text, int32_t, WindowHandle, int32_t,
                     int32_t, bool, bool, int32_t, int32_t, int32_t) {
  text = "Restored demo";
  return true;
}
std::string g_folderAnswer;
std::string FakeFolder(const std::string &, WindowHandle) { return g_folderAnswer; }

template <class T>
T *TopLevel() {
  for (QWidget *t : QApplication::topLevelWidgets())
    if (auto *w = qobject_cast<T *>(t); w && w->isVisible()) return w;
  return nullptr;
}

// Runs what when the modal dialog of type T comes up; keep the answer while the dialog runs.
template <class T>
std::unique_ptr<wintest::ModalAnswer> WhenShown(std::function<void(T *)> what) {
  return std::make_unique<wintest::ModalAnswer>(T::staticMetaObject.className(), [what](QWidget *w) {
    T *d = qobject_cast<T *>(w);
    ASSERT_NE(d, nullptr);
    what(d);
  });
}

std::string MemoText(QPlainTextEdit *m) { return ToWin1252(m->toPlainText()); }

using wintest::DarkShare;

class ReorgWindowTest : public demowin::DemoLauncherTest {
 protected:
  void SetUp() override {
    SetUpDemo("vxr");
    starttest::Spit(dir_ / "config" / "Vendrix" / "MRV2.PCK", "Demonstration base | " + DemoStart() + "\r\n");
    InstallMainScreen();
    InstallReorgWindows();
    savedBox_ = MsgBoxHook;
    MsgBoxHook = FakeBox;
    savedFolder_ = SelectFolderHook;
    SelectFolderHook = FakeFolder;
    AskInputTextHook_Set(FakeDescription);
    savedOptions_ = ReorgOptions;
    savedArc_ = ArcFileSize;
    savedArcNum_ = ArcFileNum;
    ReorgOptions = 15;
    g_boxes.clear();
  }
  void TearDown() override {
    if (screen_) {
      EXPECT_TRUE(DriveWindow::Click(screen_->BtClose));
      Flush();
    }
    OpenReorgWindowHook = nullptr;
    OpenRestoreWindowHook = nullptr;
    MsgBoxHook = savedBox_;
    SelectFolderHook = savedFolder_;
    AskInputTextHook_Set(nullptr);
    ReorgOptions = savedOptions_;
    ArcFileSize = savedArc_;
    ArcFileNum = savedArcNum_;
    DemoLauncherTest::TearDown();
  }
  TMRV1BXL *OpenBase() {
    if (!launcher_ && !OpenLauncher()) return nullptr;
    if (!DriveWindow::ClickRow(launcher_->ListBox1, 0) || !DriveWindow::Click(launcher_->BtOeffnen)) return nullptr;
    wintest::WaitUntil([&] { return (screen_ = TopLevel<TMRV1BXL>()) != nullptr; });
    return screen_;
  }

  QPointer<TMRV1BXL> screen_;
  MsgBoxHookFn savedBox_ = nullptr;
  SelectFolderFn savedFolder_ = nullptr;
  int32_t savedOptions_ = 0, savedArc_ = 0, savedArcNum_ = 0;
};

TEST_F(ReorgWindowTest, ARunLogsItsStepsAndClosesWithOk) {
  TMRV1BXL *s = OpenBase();
  ASSERT_NE(s, nullptr);
  ASSERT_TRUE(s->BtReorg->isEnabled());
  const fs::path base = dir_ / "bases" / "MRVDEMO";
  fs::remove(base / "GINDEX.FIX");
  RecordsAdded = 40;
  bool checked = false;
  const auto answer1 = WhenShown<TMRV4>([&](TMRV4 *d) {
    EXPECT_EQ(ToWin1252(d->windowTitle()), MsgText(687));
    // Every box whose program the base has, checked as ReorgOptions 15 says.
    for (QCheckBox *b : {d->cbReorg, d->cbDelTemp, d->cbReorgPlus, d->cbGenIndex}) {
      EXPECT_TRUE(b->isEnabled()) << b->objectName().toStdString();
      EXPECT_TRUE(b->isChecked()) << b->objectName().toStdString();
    }
    for (QCheckBox *b : {d->cbCheckBase, d->cbKatastrophe, d->cbConsist, d->cbReg})
      EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    EXPECT_TRUE(d->cbSikos->isEnabled());
    EXPECT_FALSE(d->cbSikos->isChecked());
    EXPECT_FALSE(d->eSIKO->isEnabled());
    EXPECT_FALSE(d->Memo1->isVisible());
    EXPECT_EQ(ToWin1252(d->BtGo->text()), MsgText(685));
    EXPECT_EQ(ToWin1252(d->BtAbbr->text()), MsgText(638));
    EXPECT_TRUE(DriveWindow::Click(d->BtGo));
    EXPECT_TRUE(d->Completed());
    EXPECT_TRUE(d->Memo1->isVisible());
    const std::string log = MemoText(d->Memo1);
    for (const std::string &line : {std::string("Check FRC files ..."), std::string("OCCURR@SPECIES.FRC"),
                                    std::string("FRC files done."), MsgText(688), MsgText(691) + "Genera",
                                    MsgText(691) + "Species", MsgText(698)})
      EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
    EXPECT_EQ(ToWin1252(d->BtGo->text()), MsgText(170));
    EXPECT_FALSE(d->BtAbbr->isVisible());
    EXPECT_FALSE(d->BtSt->isVisible());
    const QImage shot = d->grab().toImage();
    EXPECT_TRUE(shot.save(QString::fromStdString(ShotPath("TMRV4_run"))));
    // The log fills the dialog above the buttons and shows its lines.
    EXPECT_LT(d->Memo1->geometry().bottom(), d->BtGo->geometry().top());
    EXPECT_GT(DarkShare(shot, d->Memo1->geometry().adjusted(4, 4, -20, -20)), 0.005);
    checked = true;
    EXPECT_TRUE(DriveWindow::Click(d->BtGo));  // closes after a completed run
  });
  EXPECT_TRUE(DriveWindow::Click(s->BtReorg));
  Flush();
  EXPECT_TRUE(checked);
  EXPECT_EQ(TopLevel<TMRV4>(), nullptr);
  EXPECT_EQ(RecordsAdded, 0);
  EXPECT_EQ(ReorgOptions, 15);
  EXPECT_TRUE(fs::exists(base / "GINDEX.FIX"));
  EXPECT_EQ(fs::file_size(base / "OCCURR@SPECIES.FRC"), 2048u);
  EXPECT_GT(BaseSizeValue, 0);
  EXPECT_TRUE(s->BtGlobal->isEnabled());
}

TEST_F(ReorgWindowTest, BackupFromTheDialogAndTheStatusReport) {
  TMRV1BXL *s = OpenBase();
  ASSERT_NE(s, nullptr);
  const fs::path back = dir_ / "back";
  fs::create_directories(back);
  ArcFileSize = 600000;
  g_folderAnswer = back.string() + "/";
  const auto answer2 = WhenShown<TMRV4>([&](TMRV4 *d) {
    for (QCheckBox *b : d->boxes)
      if (b->isChecked()) EXPECT_TRUE(DriveWindow::Click(b)) << b->objectName().toStdString();
    EXPECT_FALSE(d->Button1->isEnabled());
    EXPECT_TRUE(DriveWindow::Click(d->cbSikos));
    EXPECT_TRUE(d->Button1->isEnabled());
    EXPECT_TRUE(d->eSIKO->isEnabled());
    EXPECT_TRUE(DriveWindow::Click(d->Button1));
    EXPECT_TRUE(d->cbSikos->isChecked());
    EXPECT_EQ(ToWin1252(d->eSIKO->text()), g_folderAnswer);
    EXPECT_TRUE(DriveWindow::Click(d->BtGo));
    EXPECT_TRUE(d->Completed());
    EXPECT_NE(MemoText(d->Memo1).find(MsgText(693) + " : "), std::string::npos) << MemoText(d->Memo1);
    EXPECT_TRUE(DriveWindow::Click(d->BtGo));
  });
  EXPECT_TRUE(DriveWindow::Click(s->BtReorg));
  Flush();
  EXPECT_EQ(ReorgOptions, 0x80);
  int volumes = 0, notes = 0;
  for (const auto &e : fs::directory_iterator(back)) {
    EXPECT_EQ(e.path().filename().string().rfind("MRVDEMO - " + MsgText(697) + " ", 0), 0u) << e.path();
    if (e.path().extension() == ".HDA")
      ++volumes;
    else if (e.path().string() == BackupNoteName(BackupArchiveName(back.string(), "MRVDEMO", BackupDateText(TodayText()))))
      ++notes;
    else
      ADD_FAILURE() << e.path();
  }
  EXPECT_GE(volumes, 1);
  EXPECT_EQ(notes, 1);  // which base made the set

  // The status report: the log shows it and STATUS.TXT holds the same lines.
  const auto answer3 = WhenShown<TMRV4>([&](TMRV4 *d) {
    EXPECT_TRUE(DriveWindow::Click(d->BtSt));
    EXPECT_TRUE(d->Memo1->isVisible());
    EXPECT_EQ(ToWin1252(d->BtGo->text()), MsgText(170));
    EXPECT_FALSE(d->BtSt->isVisible());
    const std::string shown = MemoText(d->Memo1);
    EXPECT_EQ(shown.rfind("(" + MsgText(326) + ")", 0), 0u);
    const QImage shot = d->grab().toImage();
    EXPECT_TRUE(shot.save(QString::fromStdString(ShotPath("TMRV4_status"))));
    // Esc with the log shown: back to the boxes, the dialog stays (no completed run).
    EXPECT_TRUE(DriveWindow(d).Key(Qt::Key_Escape));
    EXPECT_FALSE(d->Memo1->isVisible());
    EXPECT_TRUE(d->isVisible());
    EXPECT_TRUE(DriveWindow(d).Key(Qt::Key_Escape));  // closes in the idle state
  });
  EXPECT_TRUE(DriveWindow::Click(s->BtReorg));
  Flush();
  EXPECT_EQ(TopLevel<TMRV4>(), nullptr);
  std::string text;
  {
    std::ifstream in(dir_ / "bases" / "MRVDEMO" / "STATUS.TXT", std::ios::binary);
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  EXPECT_EQ(text.rfind("(" + MsgText(326) + ")\r\n[  1] ", 0), 0u);
  EXPECT_NE(text.find("\r\nTask "), std::string::npos);
}

// Another base folder named MRVDEMO backed up today into the same folder: the dialog's backup
// asks before it replaces that set. No keeps it byte for byte and the error dialog names the set
// and its base; Yes replaces it with this base's set, and the next backup asks nothing.
TEST_F(ReorgWindowTest, BackupAsksBeforeItReplacesAnotherBasesSetOfTheSameName) {
  const fs::path back = dir_ / "back", other = dir_ / "elsewhere" / "MRVDEMO";
  fs::create_directories(back);
  fs::create_directories(other.parent_path());
  fs::copy(dir_ / "bases" / "MRVDEMO", other, fs::copy_options::recursive);
  starttest::Spit(other / "SECOND.TXT", "Only in the other base.\r\n");
  TMRV1BXL *s = OpenBase();  // the messages the name is made of come with it
  ASSERT_NE(s, nullptr);
  const std::string name = BackupArchiveName(back.string(), "MRVDEMO", BackupDateText(TodayText()));
  const fs::path here = fs::current_path();
  fs::current_path(other);
  int32_t volumes = 0;
  ASSERT_EQ(BackupBaseFolder(name, nullptr, volumes), 0);
  fs::current_path(here);
  std::map<std::string, std::string> otherSet;
  for (const auto &e : fs::directory_iterator(back)) otherSet[e.path().filename().string()] = starttest::Slurp(e.path());
  ASSERT_EQ(otherSet.size(), 2u);
  const std::string otherBase = fs::canonical(other).string(), thisBase = fs::canonical(dir_ / "bases" / "MRVDEMO").string();

  MsgBoxHook = ShowWindowMsgBox;  // the real box, answered below
  g_folderAnswer = back.string() + "/";
  // One run of the dialog: the backup only, the question answered with the button given.
  const auto run = [&](QMessageBox::StandardButton press, bool expectQuestion) {
    std::string question, cause;
    bool asked = false, errorShown = false;
    const auto dialog = WhenShown<TMRV4>([&](TMRV4 *d) {
      for (QCheckBox *b : d->boxes)
        if (b->isChecked()) EXPECT_TRUE(DriveWindow::Click(b)) << b->objectName().toStdString();
      EXPECT_TRUE(DriveWindow::Click(d->cbSikos));
      EXPECT_TRUE(DriveWindow::Click(d->Button1));
      // Each box is answered only where it must come (an answer waits for its box).
      std::unique_ptr<wintest::ModalAnswer> box, error;
      if (expectQuestion)
        box = std::make_unique<wintest::ModalAnswer>("MsgBox", [&](QWidget *w) {
          auto *m = qobject_cast<QMessageBox *>(w);
          ASSERT_NE(m, nullptr);
          asked = true;
          question = ToWin1252(m->text());
          EXPECT_EQ(m->defaultButton(), m->button(QMessageBox::No));
          EXPECT_TRUE(DriveWindow::Click(m->button(press)));
        });
      if (press == QMessageBox::No)
        error = std::make_unique<wintest::ModalAnswer>("TErrorMes", [&](QWidget *e) {
          errorShown = true;
          cause = ToWin1252(qobject_cast<TErrorMes *>(e)->Label3->text());
          EXPECT_TRUE(DriveWindow(e).Click("OKBut"));
        });
      EXPECT_TRUE(DriveWindow::Click(d->BtGo));
      const std::string log = MemoText(d->Memo1);
      EXPECT_EQ(asked, expectQuestion);
      if (press == QMessageBox::No) {
        EXPECT_FALSE(d->Completed());
        EXPECT_TRUE(errorShown);
        EXPECT_NE(cause.find(fs::path(name + "1.HDA").filename().string()), std::string::npos) << cause;
        // However deep the folders, the base's end is named.
        EXPECT_NE(cause.find(otherBase.substr(otherBase.size() - std::min<size_t>(otherBase.size(), 40))), std::string::npos)
            << cause;
        EXPECT_NE(log.find(MsgText(1370)), std::string::npos) << log;
      } else {
        EXPECT_TRUE(d->Completed()) << log;
        EXPECT_NE(log.find(MsgText(693) + " : "), std::string::npos) << log;
      }
      if (expectQuestion) {
        EXPECT_NE(question.find(fs::path(name + "1.HDA").filename().string()), std::string::npos) << question;
        EXPECT_NE(question.find(otherBase), std::string::npos) << question;
        EXPECT_NE(question.find(MsgText(1824)), std::string::npos) << question;
      }
      EXPECT_TRUE(DriveWindow(d).Key(Qt::Key_Escape));
      if (d->isVisible()) EXPECT_TRUE(DriveWindow(d).Key(Qt::Key_Escape));
    });
    EXPECT_TRUE(DriveWindow::Click(s->BtReorg));
    Flush();
    EXPECT_EQ(TopLevel<TMRV4>(), nullptr);
  };
  run(QMessageBox::No, true);
  std::map<std::string, std::string> now;
  for (const auto &e : fs::directory_iterator(back)) now[e.path().filename().string()] = starttest::Slurp(e.path());
  EXPECT_TRUE(now == otherSet);  // kept byte for byte
  std::string recorded;
  EXPECT_EQ(BackupSetMakerOf(name, thisBase, recorded), BackupSetMaker::OtherBase);
  run(QMessageBox::Yes, true);
  EXPECT_EQ(BackupSetMakerOf(name, thisBase, recorded), BackupSetMaker::ThisBase);
  run(QMessageBox::Yes, false);  // its own set: replaced whole, nobody asked
  EXPECT_EQ(BackupSetMakerOf(name, thisBase, recorded), BackupSetMaker::ThisBase);
}

TEST_F(ReorgWindowTest, RestoreFromTheLauncher) {
  // A backup of the demonstration base to restore.
  const fs::path base = dir_ / "bases" / "MRVDEMO";
  const fs::path back = dir_ / "back";
  fs::create_directories(back);
  ArcFileSize = 600000;
  ArcFileNum = 10;
  ASSERT_NE(OpenLauncher(), nullptr);  // the messages of the name are loaded
  const fs::path here = fs::current_path();
  fs::current_path(base);
  int32_t volumes = 0;
  const std::string name = BackupArchiveName(back.string(), "MRVDEMO", "10-12-2024");
  ASSERT_EQ(BackupBaseFolder(name, nullptr, volumes), 0);
  fs::current_path(here);
  ASSERT_TRUE(launcher_->BtSiko->isEnabled());
  fs::create_directories(dir_ / "work" / "MRVDEMO");  // the proposal is taken
  const int entries = launcher_->ListBox1->count();
  bool checked = false;
  const auto answer4 = WhenShown<TMRV3>([&](TMRV3 *d) {
    EXPECT_EQ(ToWin1252(d->windowTitle()), MsgText(670));
    EXPECT_FALSE(d->BtOK->isEnabled());
    EXPECT_EQ(ToWin1252(d->Edit1->text()), "NEW");
    EXPECT_EQ(ToWin1252(d->mVerzeichnis->text()), (dir_ / "work").string());
    d->ArchiveChosen(name + "1.HDA");
    // MRVDEMO exists: seven characters, the 7th no number, so the numbers start at 1.
    EXPECT_EQ(ToWin1252(d->Edit1->text()), "MRVDEM1");
    EXPECT_EQ(ToWin1252(d->mVerzeichnis->text()), (dir_ / "work").string() + "/");
    EXPECT_TRUE(d->BtOK->isEnabled());
    const QImage shot = d->grab().toImage();
    EXPECT_TRUE(shot.save(QString::fromStdString(ShotPath("TMRV3"))));
    // The proposal and the archive are drawn in their fields; the progress field is empty.
    EXPECT_GT(DarkShare(shot, d->Edit1->geometry().adjusted(2, 2, -2, -2)), 0.01);
    EXPECT_GT(DarkShare(shot, d->lDatei->geometry().adjusted(2, 2, -2, -2)), 0.01);
    EXPECT_EQ(DarkShare(shot, d->EdStatus->geometry().adjusted(3, 3, -3, -3)), 0.0);
    EXPECT_NE(ToWin1252(d->lDatei->text()).find("1.HDA"), std::string::npos);
    // A blank or "~" empties the name; "$" is taken.
    for (const char *bad : {"MY BASE", "A~B"}) {
      EXPECT_TRUE(DriveWindow(d).ClickAndReplace(d->Edit1, QString::fromLatin1(bad)) && DriveWindow(d).Key(Qt::Key_Tab));
      EXPECT_EQ(d->Edit1->text(), "") << bad;
      EXPECT_FALSE(d->BtOK->isEnabled()) << bad;
    }
    EXPECT_TRUE(DriveWindow(d).ClickAndReplace(d->Edit1, QStringLiteral("$demo")) && DriveWindow(d).Key(Qt::Key_Tab));
    EXPECT_EQ(ToWin1252(d->Edit1->text()), "$DEMO");
    EXPECT_TRUE(d->BtOK->isEnabled());
    EXPECT_TRUE(DriveWindow::Click(d->BtOK));
    checked = true;
  });
  EXPECT_TRUE(DriveWindow::Click(launcher_->BtSiko));
  Flush();
  EXPECT_TRUE(checked);
  EXPECT_TRUE(launcher_->isVisible());
  ASSERT_EQ(g_boxes.size(), 1u);
  EXPECT_EQ(g_boxes[0].rfind(MsgText(670) + "|" + MsgText(677), 0), 0u) << g_boxes[0];
  std::string out;
  EXPECT_EQ(tabletest::RunProgram({"diff", "-r", base.string(), (dir_ / "work" / "$DEMO").string()}, out), 0) << out;
  ASSERT_EQ(launcher_->ListBox1->count(), entries + 1);
  EXPECT_EQ(ToWin1252(launcher_->ListBox1->item(0)->text()),
            "Restored demo | " + (dir_ / "work" / "$DEMO" / "MRVDEMO.MRV").string());
}

// Driven as a person does: a backup whose second volume belongs to another backup is refused
// with its error id, and no folder is left under the proposed name.
TEST_F(ReorgWindowTest, RestoreOfAMixedBackupIsRefusedAndLeavesNoFolder) {
  const fs::path base = dir_ / "bases" / "MRVDEMO";
  const fs::path work = dir_ / "work", other = dir_ / "other";
  fs::create_directories(other);
  ASSERT_NE(OpenLauncher(), nullptr);
  ArcFileSize = 600000;
  ArcFileNum = 4;  // three files a volume
  const fs::path here = fs::current_path();
  fs::current_path(base);
  int32_t volumes = 0;
  const std::string name = BackupArchiveName(work.string(), "MRVDEMO", "10-12-2024");
  ASSERT_EQ(BackupBaseFolder(name, nullptr, volumes), 0);
  ASSERT_GE(volumes, 2);
  const std::string otherName = BackupArchiveName(other.string(), "MRVDEMO", "10-12-2024");
  ASSERT_EQ(BackupBaseFolder(otherName, nullptr, volumes), 0);
  fs::current_path(here);
  fs::copy_file(otherName + "2.HDA", name + "2.HDA", fs::copy_options::overwrite_existing);
  const int entries = launcher_->ListBox1->count();
  bool ran = false;
  wintest::ModalAnswer restore("TMRV3", [&](QWidget *w) {
    wintest::DriveWindow d(w);
    wintest::ModalAnswer pick("TFileSelect", [&](QWidget *f) {
      wintest::DriveWindow chooser(f);
      auto *list = chooser.Find<QListWidget>("ListBox1");
      const QString first = FromWin1252(fs::path(name + "1.HDA").filename().string());
      const QList<QListWidgetItem *> items =
          list ? list->findItems(first, Qt::MatchExactly) : QList<QListWidgetItem *>();
      if (items.size() == 1 &&
          wintest::DriveWindow::Click(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(items[0]).center())) {
        chooser.Click("Button1");
      } else {
        ADD_FAILURE() << "the first volume is not listed once";
        chooser.Key(Qt::Key_Escape);
      }
    });
    d.Click("Button1");
    EXPECT_TRUE(pick.Done());
    EXPECT_EQ(ToWin1252(d.Find<QLineEdit>("Edit1")->text()), "MRVDEMO");
    // After the box the error dialog names the volume that belongs to another backup.
    std::string cause;
    size_t boxesBefore = 0;
    wintest::ModalAnswer error("TErrorMes", [&](QWidget *e) {
      auto *m = qobject_cast<TErrorMes *>(e);
      ASSERT_NE(m, nullptr);
      boxesBefore = g_boxes.size();
      cause = ToWin1252(m->Label3->text());
      wintest::DriveWindow(e).Click("OKBut");
    });
    const size_t boxesAtStart = g_boxes.size();
    d.Click("BtOK");
    EXPECT_TRUE(error.Done());
    EXPECT_EQ(boxesBefore, boxesAtStart + 1);  // the box came first
    EXPECT_NE(cause.find(fs::path(name + "2.HDA").filename().string()), std::string::npos) << cause;
    EXPECT_FALSE(ErrorPending());
    EXPECT_EQ(g_boxes.empty() ? std::string() : g_boxes.back(), MsgText(670) + "|" + MsgText(678) + "3/" + std::to_string(kLzwErrForeignVolume));
    for (const auto &e : fs::directory_iterator(work))
      EXPECT_FALSE(e.is_directory()) << e.path();  // no base folder, no hidden one
    EXPECT_EQ(ToWin1252(d.Find<QLineEdit>("Edit1")->text()), "MRVDEMO");
    ran = true;
    d.Click("BtAbbr");
  });
  wintest::DriveWindow(launcher_).Click("BtSiko");
  EXPECT_TRUE(restore.Done());
  EXPECT_TRUE(ran);
  EXPECT_EQ(launcher_->ListBox1->count(), entries);
}

TEST_F(ReorgWindowTest, RestoreCancelledOrFailedAddsNothing) {
  ASSERT_NE(OpenLauncher(), nullptr);
  const int entries = launcher_->ListBox1->count();
  // Esc keeps the caller's variables, the folder is never made: no entry.
  const auto answer5 = WhenShown<TMRV3>([&](TMRV3 *d) {
    d->ArchiveChosen((dir_ / "back" / "NONE - Backup 1.HDA").string());
    EXPECT_TRUE(DriveWindow(d).Key(Qt::Key_Escape));
  });
  EXPECT_TRUE(DriveWindow::Click(launcher_->BtSiko));
  Flush();
  EXPECT_EQ(launcher_->ListBox1->count(), entries);
  // A missing first volume: step 3 with its error id, the dialog stays with a fresh name.
  const auto answer6 = WhenShown<TMRV3>([&](TMRV3 *d) {
    d->ArchiveChosen((dir_ / "NONE - Backup 1.HDA").string());
    EXPECT_EQ(ToWin1252(d->Edit1->text()), "NONE");
    wintest::ModalAnswer error("TErrorMes", [&](QWidget *e) {
      EXPECT_NE(ToWin1252(qobject_cast<TErrorMes *>(e)->Label3->text()).find("NONE - Backup 1.HDA"), std::string::npos);
      EXPECT_TRUE(DriveWindow(e).Click("OKBut"));
    });
    EXPECT_TRUE(DriveWindow::Click(d->BtOK));
    EXPECT_TRUE(error.Done());
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(d->Outcome().step, 3);
    EXPECT_TRUE(d->BtAbbr->isEnabled());
    EXPECT_EQ(ToWin1252(d->Edit1->text()), "NONE");  // a failed restore leaves no folder
    EXPECT_FALSE(fs::exists(dir_ / "work" / "NONE"));
    EXPECT_TRUE(DriveWindow::Click(d->BtAbbr));
  });
  EXPECT_TRUE(DriveWindow::Click(launcher_->BtSiko));
  Flush();
  ASSERT_EQ(g_boxes.size(), 1u);
  EXPECT_EQ(g_boxes[0], MsgText(670) + "|" + MsgText(678) + "3/7070101");
  EXPECT_EQ(launcher_->ListBox1->count(), entries);
}

}  // namespace
