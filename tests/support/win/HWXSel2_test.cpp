// The file-type selection dialog: .BGM files listed by their captions (made with iconv in
// code page 437), the chosen caption whole, the names switch, masks, recent folders kept in
// "DirPick.pck", the multiple-selection limit and a screenshot with the texts a user sees.
#include "support/win/HWXSel2.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <fstream>

#include "common/vx_tmp.h"
#include "platform/qt/VxText.h"
#include "support/HSfil2.h"
#include "support/HSmes3.h"
#include "support/HSstr1.h"
#include "support/HSstr1_test_run.h"
#include "support/hserr2.h"
#include "win_test_util.h"

namespace fs = std::filesystem;

namespace {
using wintest::ModalAnswer;

// An unchecked cast: it holds only for windows found under the name TFileExtSel, which is what the
// ModalAnswer objects here ask for.
TFileExtSel *Dlg(QWidget *w) { return static_cast<TFileExtSel *>(w); }

// The list's texts in display order, turned into Windows-1252 so that they compare with plain
// strings.
std::vector<std::string> Items(QListWidget *l) {
  std::vector<std::string> out;
  for (int i = 0; i < l->count(); ++i) out.push_back(ToWin1252(l->item(i)->text()));
  return out;
}

// Texts of the message boxes caught so far. They are kept outside the fixture because CatchBox is
// a plain function and cannot reach a test's members; SetUp empties the list for each test.
std::vector<std::string> &Boxes() {
  static std::vector<std::string> boxes;
  return boxes;
}
// Answers a box at once with OK, so no real box blocks the test, and keeps its text for checking.
int CatchBox(const std::string &, const std::string &text, int, intptr_t) {
  Boxes().push_back(text);
  return kIdOk;
}

// Gives each test a temporary folder with map files and a user folder. The dialog works with
// process-wide state (current folder, UserDataDir, Language, ExtSelNames, MsgBoxHook), so SetUp
// sets it to known values and TearDown puts it back.
class ExtSelWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string t = VxTempTemplate("vxxselw");
    ASSERT_NE(mkdtemp(t.data()), nullptr);
    dir_ = t;
    fs::create_directories(dir_ / "maps");
    fs::create_directories(dir_ / "user");
    maps_ = (dir_ / "maps").string();
    oldCwd_ = fs::current_path();
    savedUser_ = UserDataDir;
    savedLanguage_ = Language;
    savedBox_ = MsgBoxHook;
    MsgBoxHook = CatchBox;
    Boxes().clear();
    UserDataDir = (dir_ / "user").string();
    Language = 1;
    ExtSelNames = false;
    CreateErrorStack();
    ASSERT_EQ(LoadMessageFile("VENDRIX2", kMessagesReset, 'E'), 0);
    Oem("EUROPE.BGM", ";C: Europe 1:1.000.000\r\neurope.bmp\r\n0\t36000\t1296000\t612000\r\n");
    // Two caption lines: the tests expect the later one, "The Alps from above".
    Oem("ALPEN.BGM", ";C: Alpen\r\n;C: The Alps from above\r\nalps.jpg\r\n1\t2\t3\t4\r\n");
    Oem("DISK.BGM", ";C: D:\\MAPS\\EUROPE.BMP\r\nx.bmp\r\n");
    // Without a caption line the file is listed by its name.
    Oem("PLAIN.BGM", "plain.bmp\r\n1\t2\t3\t4\r\n");
    // Does not match *.BGM, so it appears only with wider masks and raises the count from 4 to 5.
    Oem("notes.TXT", "Höhenstufen\r\n");
  }
  void TearDown() override {
    ClearMessageTable();
    FreeErrorStack();
    UserDataDir = savedUser_;
    Language = savedLanguage_;
    MsgBoxHook = savedBox_;
    ExtSelNames = false;
    // Leaves the temporary tree before it is deleted; otherwise the process could be left in a
    // folder that no longer exists, and the next SetUp could not read the current folder.
    fs::current_path(oldCwd_);
    fs::remove_all(dir_);
  }
  // A file of code page 437 made by iconv from UTF-8.
  void Oem(const std::string &name, const std::string &utf8) {
    const fs::path source = dir_ / "source.txt";
    // The stream is a temporary and closes at the end of this statement, so the text is on disk
    // before iconv reads it. The source lies outside "maps" and cannot show up in a listing.
    std::ofstream(source, std::ios::binary) << utf8;
    std::string out;
    ASSERT_EQ(RunProgram({"/usr/bin/iconv", "-f", "UTF-8", "-t", "CP437", source.string()}, out), 0);
    std::ofstream(dir_ / "maps" / name, std::ios::binary) << out;
    fs::remove(source);
  }
  // What the dialog hands back. File and folder stay empty when the user leaves without choosing.
  struct Result {
    std::string caption, folder, file;
  };
  Result Run(const std::string &name, int type, std::function<void(TFileExtSel *)> act,
             std::vector<FileSelectPick> *multi = nullptr) {
    Result r;
    // Must be set up before ShowFileExtSel, which returns only after the dialog has closed. The
    // act therefore has to end by choosing or cancelling; Done() then confirms that the dialog was
    // answered.
    ModalAnswer answer("TFileExtSel", [&](QWidget *w) { act(Dlg(w)); });
    ShowFileExtSel(maps_, name, type, multi, multi != nullptr, "", nullptr, r.caption, r.folder, r.file);
    EXPECT_TRUE(answer.Done());
    return r;
  }
  // Reads the recent folders in file order. The carriage return of each CR LF is cut and empty
  // lines are skipped; a missing file gives an empty list.
  std::vector<std::string> PickLines() {
    std::ifstream pick(dir_ / "user" / "DirPick.pck");
    std::vector<std::string> lines;
    for (std::string l; std::getline(pick, l);) {
      if (!l.empty() && l.back() == '\r') l.pop_back();
      if (!l.empty()) lines.push_back(l);
    }
    return lines;
  }
  fs::path dir_, oldCwd_;
  std::string maps_, savedUser_;
  uint8_t savedLanguage_ = 0;
  MsgBoxHookFn savedBox_ = nullptr;
};

TEST_F(ExtSelWindow, BackgroundCaptionsOnScreen) {
  const Result r = Run("", kFileTypeBackground, [&](TFileExtSel *d) {
    // With names switched off, captions carry a leading space and sort before the plain name; the
    // entry for DISK.BGM shows as "\MAPS". The order agrees with the character codes: space, then
    // P, then backslash.
    EXPECT_EQ(Items(d->ListBox1),
              (std::vector<std::string>{" Europe 1:1.000.000", " The Alps from above", "PLAIN.BGM", "\\MAPS"}));
    EXPECT_EQ(GetText(d->Edit1), "*.BGM");
    EXPECT_EQ(GetText(d->Button1), "Select");
    EXPECT_EQ(GetText(d->Button2), "Cancel");
    EXPECT_EQ(GetText(d->cb1), "Show file names");
    EXPECT_EQ(ToWin1252(d->DriveComboBox1->itemText(0)), "/");
    EXPECT_EQ(ToWin1252(d->DriveComboBox1->currentText()).front(), '/');
    d->DriveComboBox1Change(0);
    // Changing the drive moves the whole process to that folder, not just the display. That is why
    // the current folder is checked again after the dialog has closed.
    EXPECT_EQ(fs::current_path(), fs::path("/"));
    ASSERT_GT(d->DLB1->count(), 0);
    EXPECT_NE(ToWin1252(d->DLB1->item(0)->text()), "..") << "no parent above the root";
    d->SetFolder(maps_);
    EXPECT_GE(d->width(), 880);
    EXPECT_GE(d->height(), 640);
    d->ListBox1->setCurrentRow(0);
    EXPECT_EQ(GetText(d->Label1), "File : EUROPE.BGM");
    EXPECT_EQ(d->Caption(), "Europe 1:1.000.000");
    wintest::SaveShot(d, "TFileExtSel_bgm");
    const QImage shot = d->grab().toImage();
    EXPECT_GT(shot.width(), 800);
    d->Button1->click();
  });
  EXPECT_EQ(r.caption, "Europe 1:1.000.000") << "the caption comes back whole";
  EXPECT_EQ(r.file, "EUROPE.BGM");
  // The returned folder ends with a slash, while the line kept in DirPick.pck does not.
  EXPECT_EQ(r.folder, maps_ + "/");
  EXPECT_EQ(fs::current_path(), oldCwd_);
  EXPECT_EQ(PickLines(), std::vector<std::string>{maps_});
}

TEST_F(ExtSelWindow, NamesSwitchMasksAndQuit) {
  const Result r = Run("*", kFileTypeBackground, [&](TFileExtSel *d) {
    d->cb1->click();
    EXPECT_TRUE(ExtSelNames);
    // With names on, the list is ordered by file name and shows each caption whole, so DISK.BGM
    // now has its full text. Row 2 is EUROPE.BGM here, where it was row 0 before.
    EXPECT_EQ(Items(d->ListBox1),
              (std::vector<std::string>{"ALPEN.BGM :  The Alps from above", "DISK.BGM :  D:\\MAPS\\EUROPE.BMP",
                                        "EUROPE.BGM :  Europe 1:1.000.000", "PLAIN.BGM"}));
    d->Edit1->setText(QStringLiteral("*.BGM;*.TXT"));
    d->Edit1Exit();
    EXPECT_EQ(d->ListBox1->count(), 5);
    // A mask with a drive in it is not accepted and becomes "*.*", which again lists all five
    // files.
    d->Edit1->setText(QStringLiteral("C:\\*.BGM"));
    d->Edit1Exit();
    EXPECT_EQ(GetText(d->Edit1), "*.*");
    EXPECT_EQ(d->ListBox1->count(), 5);
    // Leaves without a choice, so the results below are empty, although the names switch keeps its
    // new state.
    QTest::keyClick(d->ListBox1, Qt::Key_Escape);
  });
  EXPECT_EQ(r.file, "");
  EXPECT_EQ(r.folder, "");
  EXPECT_TRUE(ExtSelNames) << "the switch lasts for the run";
  // Chosen with the switch on, the caption is the text alone.
  const Result named = Run("", kFileTypeBackground, [&](TFileExtSel *d) {
    EXPECT_TRUE(d->cb1->isChecked());
    d->ListBox1->setCurrentRow(2);
    QTest::keyClick(d->ListBox1, Qt::Key_Return);
  });
  EXPECT_EQ(named.caption, "Europe 1:1.000.000");
  EXPECT_EQ(named.file, "EUROPE.BGM");
}

TEST_F(ExtSelWindow, RecentFoldersDropTheVanishedAndKeepSixteen) {
  std::vector<std::string> folders;
  {
    // The inner block closes the stream, so the list is completely written before the dialog reads
    // it. Of the 20 folders f3 is never created, which leaves 19.
    std::ofstream pick(dir_ / "user" / "DirPick.pck", std::ios::binary);
    for (int i = 0; i < 20; ++i) {
      const fs::path f = dir_ / ("f" + std::to_string(i));
      if (i != 3) fs::create_directories(f);
      pick << f.string() << "\r\n";
      folders.push_back(f.string());
    }
  }
  Run("", kFileTypeBackground, [&](TFileExtSel *d) {
    EXPECT_EQ(d->Lb2->count(), 19) << "the vanished folder is dropped";
    for (int i = 0; i < d->Lb2->count(); ++i) EXPECT_NE(ToWin1252(d->Lb2->item(i)->text()), folders[3]);
    d->Lb2->setCurrentRow(0);
    // Enters f0, which is empty: nothing is listed and the select button is disabled until a
    // folder with files is opened.
    d->Lb2DblClick();
    EXPECT_EQ(d->ListBox1->count(), 0);
    EXPECT_FALSE(d->Button1->isEnabled());
    EXPECT_EQ(fs::current_path(), fs::path(folders[0]));
    d->SetFolder(maps_);
    d->ListBox1->setCurrentRow(0);
    d->Button1->click();
  });
  const auto lines = PickLines();
  // The dialog listed 19 folders, but only 16 are written back, with the folder of the final
  // choice first.
  ASSERT_EQ(lines.size(), 16u);
  EXPECT_EQ(lines[0], maps_);
  EXPECT_EQ(fs::current_path(), oldCwd_);
}

TEST_F(ExtSelWindow, MultipleSelectionAndItsLimit) {
  // The old entry must be replaced and not added to: four files selected give exactly four picks,
  // in list order.
  std::vector<FileSelectPick> picks{{"stale", "entry"}};
  Run("", kFileTypeBackground, [&](TFileExtSel *d) {
    d->ListBox1->selectAll();
    d->Button1->click();
  }, &picks);
  ASSERT_EQ(picks.size(), 4u);
  EXPECT_EQ(picks[0].folder, maps_ + "/");
  EXPECT_EQ(picks[0].file, "EUROPE.BGM");

  fs::create_directories(dir_ / "many");
  // One file more than the limit, 1025 in all, so that selecting everything is just too much.
  // Opening the stream is enough to create an empty file.
  for (int i = 0; i < kExtSelMultiMax + 1; ++i) std::ofstream(dir_ / "many" / ("m" + std::to_string(i) + ".TXT"));
  std::string caption, folder, file;
  ModalAnswer answer("TFileExtSel", [&](QWidget *w) {
    TFileExtSel *d = Dlg(w);
    EXPECT_EQ(d->ListBox1->count(), kExtSelMultiMax + 1);
    d->ListBox1->selectAll();
    d->Button1->click();  // refused: the dialog stays
    EXPECT_TRUE(d->isVisible());
    // The box is caught during the click itself, so its text can be checked at once while the
    // dialog is still open for a smaller selection.
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0], "Too many files selected (1024 at most)");
    d->ListBox1->clearSelection();
    d->ListBox1->item(5)->setSelected(true);
    d->Button1->click();
  });
  ShowFileExtSel((dir_ / "many").string(), "*.TXT", kFileTypeOwnMask, &picks, true, "", nullptr, caption, folder, file);
  EXPECT_TRUE(answer.Done());
  ASSERT_EQ(picks.size(), 1u);
}

TEST_F(ExtSelWindow, AStartFolderThatCannotBeEnteredIsReported) {
  // Gives the dialog a folder to fall back on: with "gone" missing it keeps to the current one and
  // lists its four map files.
  fs::current_path(maps_);
  std::string caption, folder, file;
  ModalAnswer answer("TFileExtSel", [&](QWidget *w) {
    TFileExtSel *d = Dlg(w);
    EXPECT_EQ(d->ListBox1->count(), 4) << "the folder that was current stays";
    d->Button2->click();
  });
  ShowFileExtSel((dir_ / "gone").string(), "", kFileTypeBackground, nullptr, false, "", nullptr, caption, folder, file);
  EXPECT_TRUE(answer.Done());
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0], "Folder not found : " + (dir_ / "gone").string());
  EXPECT_EQ(folder, "");
  EXPECT_EQ(fs::current_path(), fs::path(maps_));
}

TEST_F(ExtSelWindow, SelectMapFileGivesFolderAndName) {
  std::string name;
  // SelectMapFile is given no folder, so it starts from the current one. Row 1 is ALPEN.BGM,
  // listed by its caption.
  fs::current_path(maps_);
  ModalAnswer answer("TFileExtSel", [&](QWidget *w) {
    TFileExtSel *d = Dlg(w);
    d->ListBox1->setCurrentRow(1);
    d->Button1->click();
  });
  SelectMapFile(name, nullptr, kFileTypeBackground);
  EXPECT_TRUE(answer.Done());
  EXPECT_EQ(name, maps_ + "/ALPEN.BGM");
  ModalAnswer quit("TFileExtSel", [&](QWidget *w) { Dlg(w)->Button2->click(); });
  // The name still holds the path from the first call; cancelling must clear it and not leave the
  // old choice standing.
  SelectMapFile(name, nullptr, kFileTypeBackground);
  EXPECT_EQ(name, "");
}

}  // namespace
