// The path a new user takes with Morvanta, through the windows and hooks the program
// installs: the first start's font dialog, the empty launcher, the demonstration base added
// with Search, opened, searched in full text, its finds listed into a file, reorganised with
// a backup, closed, restored from that backup and the restored copy opened.
// The symbol table names a member "slots", which Qt defines as a macro: it comes first.
#include "engine/HDSym.h"
#include "engine/HDIbuild.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "commands/HDSettings.h"
#include "engine/HDUSE.h"
#include "engine/win/HDMemo.h"
#include "platform/qt/VxText.h"
#include "support/HSmes3.h"
#include "support/hserr2.h"
#include "support/win/HWDialog2.h"
#include "support/win/HWFileHooks.h"
#include "support/win/HWFileSelect3.h"
#include "support/win/HWMsgBox.h"
#include "support/win/HWPSel.h"
#include "taxonomy/HDSfld2.h"
#include "taxonomy/HPSearch3.h"
#include "taxonomy/win/HAMorvanta4.h"
#include "taxonomy/win/HDSfld2.h"
#include "taxonomy/win/HPFont.h"
#include "taxonomy/win/HPMain4.h"
#include "taxonomy/win/HPOptions3.h"
#include "taxonomy/win/HPReorg2.h"
#include "taxonomy/win/HPSearch3.h"
#include "tests/common/saved_globals.h"
#include "tests/engine/HDUSE_testutil.h"
#include "tests/support/win/win_drive.h"
#include "tests/support/win/win_test_util.h"
#include "platform/os/osfile.h"
#include "tests/taxonomy/win/demo_launcher_testutil.h"
#include "tests/taxonomy/win/morvanta_windows.h"

namespace fs = std::filesystem;

namespace {

using wintest::ModalAnswer;

std::set<int32_t> g_errors;
void RecordErrors(void *, const std::string &, const std::string &, bool) {
  for (int i = 1; i <= kErrorStackSlots; ++i)
    if (ErrorSlot(i).id) g_errors.insert(ErrorSlot(i).id);
}

// A modal window that nobody answers fails the test and is closed, instead of hanging it.
class UnansweredModalGuard : public QObject {
 public:
  UnansweredModalGuard() {
    timer_.setInterval(100);
    QObject::connect(&timer_, &QTimer::timeout, this, [this] { Poll(); });
    timer_.start();
  }

 private:
  void Poll() {
    QWidget *w = QApplication::activeModalWidget();
    if (w != seen_) {
      seen_ = w;
      ticks_ = 0;
      return;
    }
    if (w && ++ticks_ > 150) {
      ADD_FAILURE() << "an unanswered modal window: " << w->objectName().toStdString() << " "
                    << ToWin1252(w->windowTitle());
      w->close();
      ticks_ = 0;
    }
  }
  QTimer timer_;
  QPointer<QWidget> seen_;
  int ticks_ = 0;
};

// The file selection dialog moved to folder, the entry of file chosen.
void ChooseInFileSelect(QWidget *w, const fs::path &folder, const std::string &file) {
  auto *d = static_cast<TFileSelect *>(w);
  ASSERT_TRUE(d->SetFolder(folder.string()));
  int row = -1;
  for (size_t i = 0; i < d->Entries().size(); ++i)
    if (d->Entries()[i].file == file) row = static_cast<int>(i);
  ASSERT_GE(row, 0) << file << " not listed in " << folder;
  d->ListBox1->setCurrentRow(row);
  QTest::mouseClick(d->Button1, Qt::LeftButton);
}

// The description question of a base: the user types text and presses OK.
void AnswerDescription(QWidget *w, const std::string &text) {
  auto *d = static_cast<TPrgDlg *>(w);
  d->Memo1->setPlainText(QString::fromStdString(text));
  QTest::mouseClick(d->Button1, Qt::LeftButton);
}

// A screenshot of a step, for a look at what the user saw.
void Shot(QWidget *w, const std::string &name) {
  EXPECT_TRUE(w->grab().save(QString::fromStdString(demowin::ShotPath(name))));
}

std::vector<std::string> Items(QListWidget *list) {
  std::vector<std::string> out;
  for (int i = 0; i < list->count(); ++i) out.push_back(ToWin1252(list->item(i)->text()));
  return out;
}

class NewUserPathTest : public demowin::DemoLauncherTest {
 protected:
  void SetUp() override {
    SetUpDemo("vxu");
    // What the program installs beside the launcher (see programs/vendrix).
    morvantawin::InstallBaseWindows();
    MsgBoxHook = ShowWindowMsgBox;
    // Errors are collected, not shown: the path expects none.
    ErrorDialogHook = RecordErrors;
    g_errors.clear();
  }
  void TearDown() override {
    for (TForm *w : {static_cast<TForm *>(search_.data()), static_cast<TForm *>(screen_.data())})
      if (w) w->Close();
    Flush();
    morvantawin::RemoveBaseWindows();
    DemoLauncherTest::TearDown();
  }
  template <class T>
  static T *Shown() {
    for (QWidget *t : QApplication::topLevelWidgets())
      if (auto *w = qobject_cast<T *>(t); w && w->isVisible()) return w;
    return nullptr;
  }
  // The table's record count as the search window shows it before a count.
  int32_t ShownRecordCount(TMRV1BXL *s, int row) {
    s->ListBox1->setCurrentRow(row);
    QTest::mouseClick(s->BtRech, Qt::LeftButton);
    Flush();
    TMRV2XL *w = Shown<TMRV2XL>();
    if (!w) return -1;
    const std::string label = GetText(w->CLabel);  // "(48 records)"
    QTest::mouseClick(w->BtAbbr, Qt::LeftButton);
    Flush();
    return label.size() > 1 ? std::atoi(label.c_str() + 1) : -1;
  }
  // Each listed table by its alias: the count shown.
  std::map<std::string, int32_t> ShownRecordCounts(TMRV1BXL *s) {
    std::map<std::string, int32_t> counts;
    for (int row = 0; row < s->ListBox1->count(); ++row)
      counts[ToWin1252(s->ListBox1->item(row)->text())] = ShownRecordCount(s, row);
    return counts;
  }
  // python3-dbfread's record count of a table file.
  static int32_t DbfreadCount(const fs::path &table) {
    std::string out;
    if (!tabletest::RunDbfread("print(len(dbfread.DBF(sys.argv[1])))", table.string(), out)) return -1;
    return std::atoi(out.c_str());
  }

  QPointer<TMRV1BXL> screen_;
  QPointer<TMRV2XL> search_;
  vxtest::Saved<decltype(ArcFileSize), decltype(ArcFileNum), decltype(ReorgOptions), decltype(MsgBoxHook),
                decltype(FieldPickerHook)>
      saved_{ArcFileSize, ArcFileNum, ReorgOptions, MsgBoxHook, FieldPickerHook};
};

TEST_F(NewUserPathTest, FromTheFirstStartToTheRestoredBase) {
  if (ScreenWidth() < 1200) GTEST_SKIP() << "the program refuses screens below its minimum at start";
  UnansweredModalGuard guard;
  const fs::path base = dir_ / "bases" / "MRVDEMO";
  const fs::path back = dir_ / "back";
  fs::create_directories(back);

  // The first start shows the font dialog; the user keeps its values.
  auto font = std::make_unique<ModalAnswer>("TMRVFont", [](QWidget *d) {
    QTest::mouseClick(static_cast<TMRVFont *>(d)->BtOK, Qt::LeftButton);
  });
  TVX2MRV2 *l = OpenLauncher();
  ASSERT_NE(l, nullptr);
  EXPECT_TRUE(font->Done());
  EXPECT_EQ(Run26, 1);

  // The launcher of a new user lists nothing: Open is disabled, Search and Restore are not.
  EXPECT_TRUE(l->isVisible());
  EXPECT_EQ(l->ListBox1->count(), 0);
  EXPECT_FALSE(l->BtOeffnen->isEnabled());
  EXPECT_TRUE(l->BtSuchen->isEnabled());
  EXPECT_TRUE(l->BtSiko->isEnabled());
  EXPECT_TRUE(l->BtOpt->isEnabled());

  // Search: the demonstration base's start file, and a description for it.
  {
    ModalAnswer pick("TFileSelect", [&](QWidget *d) { ChooseInFileSelect(d, base, "MRVDEMO.MRV"); });
    ModalAnswer describe("TPrgDlg", [](QWidget *d) { AnswerDescription(d, "Demonstration base"); });
    QTest::mouseClick(l->BtSuchen, Qt::LeftButton);
    Flush();
    EXPECT_TRUE(pick.Done());
    EXPECT_TRUE(describe.Done());
  }
  ASSERT_EQ(Items(l->ListBox1), std::vector<std::string>{"Demonstration base | " + DemoStart()});
  EXPECT_TRUE(l->BtOeffnen->isEnabled());
  Shot(l, "newuser_1_launcher");

  // Open: the main screen with the base's tables.
  QTest::mouseClick(l->BtOeffnen, Qt::LeftButton);
  Flush();
  screen_ = Shown<TMRV1BXL>();
  ASSERT_NE(screen_, nullptr) << (g_errors.empty() ? 0 : *g_errors.begin());
  EXPECT_FALSE(l->isVisible());
  EXPECT_EQ(screen_->Caption(), "Morvanta : Demonstration base");
  ASSERT_EQ(screen_->ListBox1->count(), 4);
  const std::map<std::string, int32_t> counts = ShownRecordCounts(screen_);
  ASSERT_EQ(counts.size(), 4u);
  for (const char *table : {"GENERA", "SPECIES", "OCCURR", "LOCALITY"}) {
    const WorkArea *a = WorkAreaTable[static_cast<size_t>(WorkAreaOfTableName(table))];
    ASSERT_NE(a, nullptr) << table;
    ASSERT_TRUE(counts.count(TableAlias(a))) << table;
    EXPECT_EQ(counts.at(TableAlias(a)), DbfreadCount(base / (std::string(table) + ".DBF"))) << table;
  }

  // A full-text search in the species: the count shown equals dbfread's.
  QTest::mouseClick(screen_->ButtonLabel(3), Qt::LeftButton);
  QTest::mouseClick(screen_->BtRech, Qt::LeftButton);
  Flush();
  search_ = Shown<TMRV2XL>();
  ASSERT_NE(search_, nullptr);
  EXPECT_FALSE(screen_->isVisible());
  QTest::mouseClick(search_->rb_SMVt, Qt::LeftButton, {}, QPoint(8, search_->rb_SMVt->height() / 2));
  EXPECT_TRUE(search_->rb_SMVt->isChecked());
  QTest::keyClicks(search_->e_smvt, "triassic");
  ASSERT_TRUE(search_->BtSuch->isEnabled());
  QTest::mouseClick(search_->BtSuch, Qt::LeftButton);
  std::string found;
  ASSERT_TRUE(tabletest::RunDbfread(
      "t = dbfread.DBF(sys.argv[1], encoding='cp437')\n"
      "text = [f.name for f in t.fields if f.type == 'C']\n"
      "for i, r in enumerate(t, 1):\n"
      "    if any('triassic' in r[n].lower() for n in text): print(i, r['SPECIES'].strip())\n",
      (base / "SPECIES.DBF").string(), found));
  std::map<int, std::string> expected;
  {
    std::istringstream in(found);
    int recno = 0;
    std::string name;
    while (in >> recno >> name) expected[recno] = name;
  }
  ASSERT_GT(expected.size(), 1u);
  EXPECT_EQ(GetText(search_->CLabel), std::to_string(expected.size()) + " " + MsgText(165) + " (48)");
  Shot(search_, "newuser_2_search");

  // A listing into a file the user names: one line per find, read against dbfread.
  QTest::mouseClick(search_->rb_VEList, Qt::LeftButton, {}, QPoint(8, search_->rb_VEList->height() / 2));
  EXPECT_TRUE(search_->rb_VEList->isChecked());
  EXPECT_TRUE(search_->rb_AUText->isChecked());
  const fs::path listing = dir_ / "work" / "TRIASSIC.TXT";
  {
    ModalAnswer save("TargetSave", [&](QWidget *d) { wintest::AnswerFileDialog(d, listing.string()); });
    QTest::mouseClick(search_->bt_ztxt, Qt::LeftButton);
    Flush();
    EXPECT_TRUE(save.Done());
  }
  EXPECT_EQ(GetText(search_->e_AUText), listing.string());
  ASSERT_TRUE(search_->btAusgabe->isEnabled());
  QTest::mouseClick(search_->btAusgabe, Qt::LeftButton);
  Flush();
  EXPECT_TRUE(search_->isVisible());
  EXPECT_TRUE(g_errors.empty()) << *g_errors.begin();
  std::vector<std::string> lines;
  {
    std::ifstream in(listing, std::ios::binary);
    ASSERT_TRUE(in.good()) << listing;
    for (std::string line; std::getline(in, line);)
      if (!line.empty() && line != "\r") lines.push_back(line);
  }
  ASSERT_EQ(lines.size(), expected.size() + 1) << "a heading and the finds";
  EXPECT_EQ(lines[0].rfind("RECNO", 0), 0u) << lines[0];
  auto want = expected.begin();
  for (size_t i = 1; i < lines.size() && want != expected.end(); ++i, ++want) {
    EXPECT_EQ(std::atoi(lines[i].c_str()), want->first) << lines[i];
    EXPECT_NE(lines[i].find(want->second), std::string::npos) << want->second << " in " << lines[i];
  }

  // Back to the main screen.
  QTest::mouseClick(search_->BtAbbr, Qt::LeftButton);
  Flush();
  EXPECT_TRUE(search_.isNull());
  EXPECT_TRUE(screen_->isVisible());

  // Reorganisation with a backup into a folder chosen with the folder picker.
  bool ran = false;
  {
    ModalAnswer reorg("TMRV4", [&](QWidget *w) {
      auto *d = static_cast<TMRV4 *>(w);
      QTest::mouseClick(d->cbSikos, Qt::LeftButton, {}, QPoint(8, d->cbSikos->height() / 2));
      ASSERT_TRUE(d->Button1->isEnabled());
      ModalAnswer folder("TSelectPath", [&](QWidget *p) {
        static_cast<TSelectPath *>(p)->SetDirectory(back.string());
        QTest::mouseClick(static_cast<TSelectPath *>(p)->Button1, Qt::LeftButton);
      });
      QTest::mouseClick(d->Button1, Qt::LeftButton);
      EXPECT_TRUE(folder.Done());
      EXPECT_TRUE(d->cbSikos->isChecked());
      EXPECT_EQ(fs::path(ToWin1252(d->eSIKO->text())), fs::path(back.string() + "/"));
      QTest::mouseClick(d->BtGo, Qt::LeftButton);
      EXPECT_TRUE(d->Completed());
      const std::string log = ToWin1252(d->Memo1->toPlainText());
      EXPECT_NE(log.find(MsgText(693) + " : "), std::string::npos) << log;
      EXPECT_EQ(GetText(d->BtGo), MsgText(170));
      Shot(d, "newuser_3_reorganisation");
      ran = true;
      QTest::mouseClick(d->BtGo, Qt::LeftButton);
    });
    QTest::mouseClick(screen_->BtReorg, Qt::LeftButton);
    Flush();
  }
  EXPECT_TRUE(ran);
  EXPECT_TRUE(screen_->isVisible());
  std::vector<std::string> volumes;
  for (const auto &e : fs::directory_iterator(back)) volumes.push_back(e.path().filename().string());
  ASSERT_FALSE(volumes.empty());
  std::string first;
  for (const std::string &v : volumes) {
    EXPECT_EQ(v.rfind("MRVDEMO - " + MsgText(697) + " ", 0), 0u) << v;
    // Beside the volumes, the note of the base that made them.
    if (v.size() > 8 && v.compare(v.size() - 8, 8, "BASE.TXT") == 0) continue;
    EXPECT_EQ(fs::path(v).extension(), ".HDA") << v;
    if (v.size() > 5 && v.compare(v.size() - 5, 5, "1.HDA") == 0) first = v;
  }
  ASSERT_FALSE(first.empty());

  // Close: the launcher comes back.
  QTest::mouseClick(screen_->BtClose, Qt::LeftButton);
  Flush();
  EXPECT_TRUE(screen_.isNull());
  EXPECT_TRUE(l->isVisible());

  // Restore the backup into the working folder under the proposed name.
  bool restored = false;
  {
    ModalAnswer restore("TMRV3", [&](QWidget *w) {
      auto *d = static_cast<TMRV3 *>(w);
      EXPECT_FALSE(d->BtOK->isEnabled());
      ModalAnswer pick("TFileSelect", [&](QWidget *f) { ChooseInFileSelect(f, back, first); });
      QTest::mouseClick(d->Button1, Qt::LeftButton);
      EXPECT_TRUE(pick.Done());
      EXPECT_EQ(fs::path(ToWin1252(d->lDatei->text())), back / first);
      EXPECT_EQ(ToWin1252(d->Edit1->text()), "MRVDEMO");
      EXPECT_EQ(ToWin1252(d->mVerzeichnis->text()), (dir_ / "work").string() + "/");
      ASSERT_TRUE(d->BtOK->isEnabled());
      Shot(d, "newuser_4_restore");
      std::string told;
      ModalAnswer done("MsgBox", [&](QWidget *b) {
        told = ToWin1252(static_cast<QMessageBox *>(b)->text());
        static_cast<QMessageBox *>(b)->accept();
      });
      QTest::mouseClick(d->BtOK, Qt::LeftButton);
      EXPECT_TRUE(done.Done());
      EXPECT_EQ(told.rfind(MsgText(677), 0), 0u) << told;
      restored = true;
    });
    ModalAnswer describe("TPrgDlg", [](QWidget *d) { AnswerDescription(d, "Restored demonstration base"); });
    QTest::mouseClick(l->BtSiko, Qt::LeftButton);
    Flush();
    EXPECT_TRUE(describe.Done());
  }
  ASSERT_TRUE(restored);
  const fs::path copy = dir_ / "work" / "MRVDEMO";
  ASSERT_TRUE(l->isVisible());
  ASSERT_EQ(l->ListBox1->count(), 2);
  EXPECT_EQ(Items(l->ListBox1)[0], "Restored demonstration base | " + (copy / "MRVDEMO.MRV").string());
  EXPECT_EQ(l->ListBox1->currentRow(), 0);

  // The restored copy opens into its main screen with the same tables and record counts.
  QTest::mouseClick(l->BtOeffnen, Qt::LeftButton);
  Flush();
  screen_ = Shown<TMRV1BXL>();
  ASSERT_NE(screen_, nullptr) << (g_errors.empty() ? 0 : *g_errors.begin());
  EXPECT_EQ(screen_->Caption(), "Morvanta : Restored demonstration base");
  const WorkArea *species = WorkAreaTable[static_cast<size_t>(WorkAreaOfTableName("SPECIES"))];
  ASSERT_NE(species, nullptr);
  EXPECT_EQ(fs::path(ShownFileName(species)).parent_path(), copy);
  EXPECT_EQ(ShownRecordCounts(screen_), counts);
  Shot(screen_, "newuser_5_restored");
  // The tables came back as they were; the rest of the base was reorganised after the backup.
  for (const char *table : {"GENERA.DBF", "SPECIES.DBF", "SPECIES.DBT", "OCCURR.DBF", "LOCALITY.DBF"}) {
    std::string out;
    EXPECT_EQ(tabletest::RunProgram({"cmp", (base / table).string(), (copy / table).string()}, out), 0) << out;
  }
  QTest::mouseClick(screen_->BtClose, Qt::LeftButton);
  Flush();
  EXPECT_TRUE(l->isVisible());
  EXPECT_TRUE(g_errors.empty()) << *g_errors.begin();
}

// A new user without a documents folder: the start makes the working folder in it, with the
// demonstration base, so Restore's Archive ... opens there instead of saying that the
// folder is not found.
std::vector<std::string> g_boxTexts;
TEST_F(NewUserPathTest, WithoutADocumentsFolderRestoreOpensInTheMadeWorkingFolder) {
  if (ScreenWidth() < 1200) GTEST_SKIP() << "the program refuses screens below its minimum at start";
  UnansweredModalGuard guard;
  fs::remove_all(dir_ / "home" / "Documents");
  const fs::path work = dir_ / "home" / "Documents" / "Vendrix";
  g_boxTexts.clear();
  MsgBoxHook = [](const std::string &, const std::string &text, int, intptr_t) -> int {
    g_boxTexts.push_back(text);
    return kIdOk;
  };
  ModalAnswer font("TMRVFont", [](QWidget *d) { QTest::mouseClick(static_cast<TMRVFont *>(d)->BtOK, Qt::LeftButton); });
  start_ = new TVX2Base(nullptr);
  start_->show();
  Flush();
  ASSERT_EQ(start_->StartError(), 0);
  EXPECT_TRUE(font.Done());
  EXPECT_EQ(fs::path(WorkingDir), work / "");
  EXPECT_TRUE(fs::exists(work / "MRVDEMO" / "MRVDEMO.MRV"));
  ASSERT_TRUE(wintest::DriveWindow(start_).Click("BT_MRV"));
  Flush();
  TVX2MRV2 *l = Shown<TVX2MRV2>();
  ASSERT_NE(l, nullptr);
  std::string shownFolder;
  ModalAnswer restore("TMRV3", [&](QWidget *w) {
    auto *d = static_cast<TMRV3 *>(w);
    ModalAnswer pick("TFileSelect", [&](QWidget *f) {
      shownFolder = OsCurrentFolder();
      QTest::mouseClick(static_cast<TFileSelect *>(f)->Button2, Qt::LeftButton);
    });
    ASSERT_TRUE(wintest::DriveWindow(d).Click(d->Button1));
    EXPECT_TRUE(pick.Done());
    wintest::DriveWindow(d).Click(d->BtAbbr);
  });
  ASSERT_TRUE(wintest::DriveWindow(l).Click(l->BtSiko));
  Flush();
  EXPECT_TRUE(restore.Done());
  EXPECT_TRUE(fs::equivalent(shownFolder, work)) << shownFolder;
  for (const std::string &t : g_boxTexts) EXPECT_EQ(t.find(MsgText(139)), std::string::npos) << t;
}

}  // namespace
