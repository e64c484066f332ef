// The file selection dialog: shown names, options, previews, multi-select, the recent-folder
// list, the settings it keeps and the caller's current folder.
#include "support/win/HWFileSelect3.h"
#include "support/win/HWGraph.h"
#include "common/vx_tmp.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextEdit>
#include <filesystem>
#include <fstream>

#include "commands/HDSettings.h"
#include "engine/HDUSE.h"
#include "platform/qt/VxText.h"
#include "support/HSfil2.h"
#include "support/HSmes3.h"
#include "support/HSstr1.h"
#include "support/hserr2.h"
#include "win_test_util.h"
#include "desktop/drag_on_desktop.h"
#include "common/vx_deadlines.h"

namespace fs = std::filesystem;

namespace {
using wintest::DriveWindow;
using wintest::ModalAnswer;

// Unchecked cast; it holds for the widgets that ModalAnswer hands over under the name TFileSelect.
TFileSelect *Dlg(QWidget *w) { return static_cast<TFileSelect *>(w); }

// Types a mask over the name box's text, then Enter.
bool TypeMask(TFileSelect *d, const QString &mask) {
  // Enter is sent only if the text could be replaced; otherwise the result is false and the old
  // mask stays in force.
  DriveWindow drive(d);
  return drive.ClickAndReplace(d->Edit1, mask) && drive.Key(Qt::Key_Return);
}

// Gives the rows in display order as Windows-1252 bytes, so expected strings in the tests are
// written in that encoding.
std::vector<std::string> Items(QListWidget *l) {
  std::vector<std::string> out;
  for (int i = 0; i < l->count(); ++i) out.push_back(ToWin1252(l->item(i)->text()));
  return out;
}

// A small table: NAME C 12, COUNT N 5, AREA N 8.2.
std::vector<uint8_t> SmallDbf() {
  // One 32-byte header, three 32-byte field descriptors and the end mark: 32 * 4 + 1 = 129 bytes.
  std::vector<uint8_t> b(32 * 4 + 1, 0);
  b[0] = 3;
  b[1] = 124;
  b[2] = b[3] = 1;
  b[4] = 2;  // 2 records
  // Low byte of the header length. 129 fits; with seven fields the header would be 257 bytes and
  // the next byte would be needed too.
  b[8] = static_cast<uint8_t>(b.size());
  // Record length: the deletion mark and the three field widths, 26 bytes in all. It has to agree
  // with the text in recs.
  b[10] = 1 + 12 + 5 + 8;
  const struct {
    const char *name;
    char type;
    uint8_t len, dec;
  } f[] = {{"NAME", 'C', 12, 0}, {"COUNT", 'N', 5, 0}, {"AREA", 'N', 8, 2}};
  for (int i = 0; i < 3; ++i) {
    // Descriptor i starts after the header, so AREA (i = 2) is at byte 96. The names are copied
    // without a terminator; the zeroed buffer pads them.
    uint8_t *d = b.data() + 32 + 32 * i;
    std::copy(f[i].name, f[i].name + strlen(f[i].name), d);
    d[11] = static_cast<uint8_t>(f[i].type);
    d[16] = f[i].len;
    d[17] = f[i].dec;
  }
  // Ends the field list. This has to come before the records are added, while back() is still the
  // last header byte.
  b.back() = 0x0D;
  // Two records of 26 characters without a separator; the blank in front of each name is the mark
  // of a record that is not deleted.
  const std::string recs = " Condor          3   12.50 Rhea            7    3.25";
  b.insert(b.end(), recs.begin(), recs.end());
  return b;
}

// Gives each test its own temporary folder with sample files and a user folder. SetUp saves the
// global settings it changes and TearDown puts them back, so sizes, hooks and language set by one
// test do not reach the next.
class FileSelectWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string t = VxTempTemplate("vxfsw");
    ASSERT_NE(mkdtemp(t.data()), nullptr);
    dir_ = t;
    fs::create_directories(dir_ / "files");
    fs::create_directories(dir_ / "user");
    files_ = (dir_ / "files").string();
    oldCwd_ = fs::current_path();
    // TearDown restores these by index, so the order names, width, height must be the same in both
    // places.
    saved_ = {ShowTruePrfNames, XSelWidth, XSelHeight};
    savedUser_ = UserDataDir;
    savedLanguage_ = Language;
    savedBox_ = MsgBoxHook;
    // Pick files are written under this folder, so pointing it into the temporary tree keeps the
    // tests away from real user data.
    UserDataDir = (dir_ / "user").string();
    ShowTruePrfNames = 0;
    XSelWidth = 880;
    XSelHeight = 640;
    CreateErrorStack();
    InitWorkAreaTable();
    ClearErrorStack();
    AllocTableBuffers();
    GlobalSymbolExistsHook = [](const std::string &) { return false; };
    // The text after ";C:" is the caption the tests expect. The two extensions differ in case on
    // purpose of the masks: *.PRF has to find both files.
    Write("birds.PRF", ";C: Birds of Chile\r\n;C: Birds of Chile\r\n" + std::string(60, ';') + "\r\n");
    Write("mammals.prf", ";C: Andean mammals\r\n;C: Andean mammals\r\n" + std::string(60, ';') + "\r\n");
    Write("notes.TXT", "A note\r\nsecond line\r\n");
    // Both SmallDbf() temporaries live until the end of the full statement, so the pointer stays
    // valid while write runs.
    std::ofstream(dir_ / "files" / "SPECIES.DBF", std::ios::binary)
        .write(reinterpret_cast<const char *>(SmallDbf().data()), static_cast<std::streamsize>(SmallDbf().size()));
  }
  void TearDown() override {
    WorkArea *none = nullptr;
    // Work areas are closed first, while the table buffers and the error stack they were set up
    // with still exist.
    CloseAllWorkAreas(none);
    FreeTableBuffers();
    FreeErrorStack();
    ShowTruePrfNames = saved_[0];
    XSelWidth = saved_[1];
    XSelHeight = saved_[2];
    UserDataDir = savedUser_;
    Language = savedLanguage_;
    MsgBoxHook = savedBox_;
    FileSelectPictureHook = savedPicture_;
    // Leaves the temporary tree before it is deleted, in case a test ended inside it.
    fs::current_path(oldCwd_);
    fs::remove_all(dir_);
  }
  void Write(const std::string &name, const std::string &body) {
    std::ofstream(dir_ / "files" / name, std::ios::binary) << body;
  }

  // Opens the dialog on start name (in the files folder unless it names its own), lets act
  // work on it, and returns what the caller gets.
  struct Result {
    bool ok = false;
    std::string file, folder, display;
  };
  // The call inside returns only when the dialog has closed, so act must end with something that
  // closes it. A failed ASSERT_ in act leaves just the callback, and the steps after it, the
  // closing click included, are skipped.
  Result Run(const std::string &start, uint8_t option, std::function<void(TFileSelect *)> act, bool multi = false,
             std::vector<FileSelectPick> *picks = nullptr, std::string folder = "") {
    Result r;
    r.file = start.find('/') == std::string::npos ? files_ + "/" + start : start;
    r.folder = folder;
    ModalAnswer answer("TFileSelect", [&](QWidget *w) { act(Dlg(w)); });
    r.ok = ShowFileSelect(r.file, 255, r.folder, 255, r.display, 255, option, nullptr, "", false, multi, picks);
    // If the dialog never came, the checks inside act never ran; this keeps such a test from
    // passing unnoticed.
    EXPECT_TRUE(answer.Done());
    return r;
  }

  fs::path dir_, oldCwd_;
  std::string files_;
  std::array<int32_t, 3> saved_{};
  std::string savedUser_;
  uint8_t savedLanguage_ = 0;
  MsgBoxHookFn savedBox_ = nullptr;
  // Taken when the fixture is built, before a test body can replace the hook.
  FileSelectPictureFn savedPicture_ = FileSelectPictureHook;
};

TEST_F(FileSelectWindow, CaptionsByKindAndTheChosenFile) {
  const Result r = Run("*.PRF *.TXT", fsoByKind, [](TFileSelect *d) {
    // Rows are sorted by the shown text, not the file name: mammals.prf comes first through its
    // caption "Andean mammals", and row 1 is birds.PRF.
    EXPECT_EQ(Items(d->ListBox1), (std::vector<std::string>{"Andean mammals", "Birds of Chile", "notes.TXT"}));
    EXPECT_EQ(GetText(d->Edit1), "*.PRF *.TXT");
    EXPECT_EQ(GetText(d->Button1), MsgText(262));
    EXPECT_EQ(GetText(d->cb1), MsgText(254));
    EXPECT_EQ(GetText(d->cb2), MsgText(1650));
    EXPECT_GE(d->width(), 880);
    EXPECT_GE(d->height(), 640);
    ASSERT_TRUE(DriveWindow::ClickRow(d->ListBox1, 1));
    EXPECT_EQ(GetText(d->eRealName), MsgText(214) + ": birds.PRF");
    EXPECT_EQ(d->Caption(), "Birds of Chile");
    DriveWindow::Click(d->Button1);
  });
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.file, "birds.PRF");
  EXPECT_EQ(r.folder, files_ + "/");
  EXPECT_EQ(r.display, "Birds of Chile");
  EXPECT_EQ(fs::current_path(), oldCwd_);  // the caller's folder is the same after the call
  // The folder went to the recent-folder pick file.
  std::ifstream pick(dir_ / "user" / "DirPick.pck");
  std::string first;
  std::getline(pick, first);
  // The file has "\r\n" line ends and getline removes only the "\n". The stored folder has no
  // closing slash, unlike the one returned to the caller.
  if (!first.empty() && first.back() == '\r') first.pop_back();
  EXPECT_EQ(first, files_);
}

TEST_F(FileSelectWindow, OptionsZeroToFour) {
  // Sorting puts capitals before small letters, so SPECIES.DBF precedes birds.PRF. The order
  // changes with the option because the shown text is what is sorted.
  const struct {
    uint8_t option;
    std::vector<std::string> shown;
  } cases[] = {
      {fsoNames, {"SPECIES.DBF", "birds.PRF", "mammals.prf", "notes.TXT"}},
      {fsoCaptions, {"Andean mammals", "Birds of Chile", "SPECIES.DBF", "notes.TXT"}},
      {fsoNames2, {"SPECIES.DBF", "birds.PRF", "mammals.prf", "notes.TXT"}},
      {fsoAliases, {"SPECIES"}},  // every file is taken as a table: the others cannot be opened
      {fsoByKind, {"Andean mammals", "Birds of Chile", "SPECIES", "notes.TXT"}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(int(c.option));
    std::vector<std::string> shown;
    Run("", c.option, [&](TFileSelect *d) {
      // Copied out before the click, since the list belongs to the dialog and the comparison comes
      // after it has closed.
      shown = Items(d->ListBox1);
      DriveWindow::Click(d->Button2);
    });
    EXPECT_EQ(shown, c.shown);
    // Files that fail to open as tables are left out quietly; their errors must not stay pending
    // for the caller.
    EXPECT_FALSE(ErrorPending());
  }
}

TEST_F(FileSelectWindow, CancelEmptiesEverything) {
  const Result r = Run("*.*", fsoNames, [](TFileSelect *d) {
    // A row is chosen first, to show that Escape drops the choice as well as the folder
    // "/somewhere" passed in.
    ASSERT_TRUE(DriveWindow::ClickRow(d->ListBox1, 2));
    DriveWindow(d).Key(Qt::Key_Escape);
  }, false, nullptr, "/somewhere");
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.file, "");
  EXPECT_EQ(r.folder, "");
  EXPECT_EQ(r.display, "");
  EXPECT_EQ(fs::current_path(), oldCwd_);
}

TEST_F(FileSelectWindow, EnterAndDoubleClickConfirm) {
  Result r = Run("*.TXT", fsoNames, [](TFileSelect *d) {
    ASSERT_TRUE(DriveWindow::ClickRow(d->ListBox1, 0));
    DriveWindow(d).Key(Qt::Key_Return);
  });
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.file, "notes.TXT");
  r = Run("*.PRF", fsoNames, [](TFileSelect *d) {
    // Row 1 is mammals.prf, found by the mask *.PRF although its extension is in small letters.
    DriveWindow::DoubleClickRow(d->ListBox1, 1);
  });
  EXPECT_EQ(r.file, "mammals.prf");
}

TEST_F(FileSelectWindow, EmptyListDisablesSelect) {
  const Result r = Run("*.XYZ", fsoNames, [](TFileSelect *d) {
    EXPECT_EQ(d->ListBox1->count(), 0);
    EXPECT_FALSE(d->Button1->isEnabled());
    // There is no row to hit, so the click goes to the empty list area and puts the keyboard there
    // before Enter.
    DriveWindow::Click(d->ListBox1->viewport());
    DriveWindow(d).Key(Qt::Key_Return);  // nothing to confirm
    EXPECT_TRUE(d->isVisible());
    DriveWindow::Click(d->Button2);
  });
  EXPECT_FALSE(r.ok);
}

TEST_F(FileSelectWindow, TypedMaskWithAFolderListsEverything) {
  Run("*.PRF", fsoNames, [](TFileSelect *d) {
    EXPECT_EQ(d->ListBox1->count(), 2);
    // A mask that names a folder is replaced by "*.*", so the list grows from the two PRF files to
    // all four; an empty mask does the same.
    ASSERT_TRUE(TypeMask(d, QStringLiteral("sub\\*.TXT")));
    EXPECT_EQ(GetText(d->Edit1), "*.*");
    EXPECT_EQ(d->ListBox1->count(), 4);
    ASSERT_TRUE(TypeMask(d, QString()));
    EXPECT_EQ(GetText(d->Edit1), "*.*");
    ASSERT_TRUE(TypeMask(d, QStringLiteral("*.txt")));
    EXPECT_EQ(Items(d->ListBox1), (std::vector<std::string>{"notes.TXT"}));
    DriveWindow::Click(d->Button2);
  });
}

TEST_F(FileSelectWindow, FileNamesBesideCaptionsKeepTheSetting) {
  Run("*.PRF", fsoByKind, [](TFileSelect *d) {
    EXPECT_TRUE(d->cb1->isEnabled());
    DriveWindow::Click(d->cb1);
    // With names shown, the rows start with the file name and sort by it, so birds.PRF now
    // precedes mammals.prf.
    EXPECT_EQ(Items(d->ListBox1),
              (std::vector<std::string>{"birds.PRF : Birds of Chile", "mammals.prf : Andean mammals"}));
    DriveWindow::Click(d->Button2);
  });
  // The switch is kept even though the dialog was cancelled; the second run shows it is read again
  // on opening.
  EXPECT_EQ(ShowTruePrfNames, 1);
  Run("*.PRF", fsoByKind, [](TFileSelect *d) {
    EXPECT_TRUE(d->cb1->isChecked());
    DriveWindow::Click(d->Button2);
  });
}

TEST_F(FileSelectWindow, MultiSelect) {
  // One entry from before the call, to tell an untouched list from an emptied or replaced one.
  std::vector<FileSelectPick> picks = {{"/kept/", "OLD.TXT"}};
  // Cancel after selecting leaves the caller's list as it was.
  Result r = Run("*.*", fsoNames, [](TFileSelect *d) {
    ASSERT_TRUE(DriveWindow::ClickRow(d->ListBox1, 1));
    // Control adds to the selection. By name the rows are SPECIES.DBF, birds.PRF, mammals.prf,
    // notes.TXT, so rows 1 and 3 are birds.PRF and notes.TXT.
    ASSERT_TRUE(DriveWindow::ClickRow(d->ListBox1, 3, Qt::ControlModifier));
    DriveWindow::Click(d->Button2);
  }, true, &picks);
  EXPECT_FALSE(r.ok);
  ASSERT_EQ(picks.size(), 1u);
  EXPECT_EQ(picks[0].file, "OLD.TXT");
  r = Run("*.*", fsoNames, [](TFileSelect *d) {
    ASSERT_TRUE(DriveWindow::ClickRow(d->ListBox1, 1));
    ASSERT_TRUE(DriveWindow::ClickRow(d->ListBox1, 3, Qt::ControlModifier));
    DriveWindow::Click(d->Button1);
  }, true, &picks);
  EXPECT_TRUE(r.ok);
  // Confirming replaces the list instead of adding to it: two picks, not three, and OLD.TXT is
  // gone.
  ASSERT_EQ(picks.size(), 2u);
  EXPECT_EQ(picks[0].folder, files_ + "/");
  EXPECT_EQ(picks[0].file, "birds.PRF");
  EXPECT_EQ(picks[1].file, "notes.TXT");
}

TEST_F(FileSelectWindow, TablePreviewShowsTheStructure) {
  Run("*.DBF", fsoAliases, [&](TFileSelect *d) {
    DriveWindow::Click(d->cb2);
    EXPECT_TRUE(d->Preview);
    EXPECT_GE(d->width(), 1150);
    ASSERT_TRUE(d->Memo1->isVisible());
    // Decimals are given only where a field has them: AREA ends in 8,2, COUNT stops at its width
    // 5.
    EXPECT_EQ(GetText(d->Memo1), files_ + "/SPECIES.DBF\n2 records\n---\nNAME,C,12\nCOUNT,N,5\nAREA,N,8,2\n");
    EXPECT_GT(d->Memo1->x(), RightOf(d->ListBox1));
    wintest::SaveShot(d, "TFileSelect_table");
    DriveWindow::Click(d->Button2);
  });
  // The preview has to read the table, but must leave no work area open on it after the dialog
  // closes.
  EXPECT_EQ(WorkAreaByFileName(files_ + "/SPECIES.DBF"), nullptr);
  // Closing with the preview on keeps the width without the preview column.
  EXPECT_LT(XSelWidth, 1150);
  EXPECT_GE(XSelWidth, 700);
}

TEST_F(FileSelectWindow, TextPreviewUpToItsLimit) {
  // The two sizes sit on either side of the limit: 64000 bytes give the message kFileTooLarge,
  // 63999 are shown in full.
  Write("big.TXT", std::string(64000, 'x'));
  Write("limit.TXT", std::string(63999, 'y'));
  // Byte 0x94 is an o with umlaut in the DOS code pages and 0xF6 in Windows-1252. The TXT file is
  // converted for display; the same bytes in the MVQ file are shown unconverted.
  Write("oem.TXT", "K\x94ln");
  Write("oem.MVQ", "K\x94ln");
  Run("*.TXT *.MVQ", fsoNames, [](TFileSelect *d) {
    DriveWindow::Click(d->cb2);
    const struct {
      const char *file;
      std::string text;
    } cases[] = {{"big.TXT", kFileTooLarge}, {"limit.TXT", std::string(63999, 'y')},
                 {"oem.TXT", "K\xF6ln"},     {"oem.MVQ", "K\x94ln"},
                 {"notes.TXT", "A note\nsecond line"}};
    for (const auto &c : cases) {
      SCOPED_TRACE(c.file);
      const auto &e = d->Entries();
      const auto it = std::find_if(e.begin(), e.end(), [&](const FileSelectEntry &x) { return x.file == c.file; });
      ASSERT_NE(it, e.end());
      // The position in Entries() serves as the row number, so the entries and the rows of
      // ListBox1 must stay in the same order.
      ASSERT_TRUE(DriveWindow::ClickRow(d->ListBox1, static_cast<int>(it - e.begin())));
      EXPECT_TRUE(d->Memo1->isVisible());
      // Compares only the beginning, so text that follows the expected part does not fail the row.
      EXPECT_EQ(GetText(d->Memo1).substr(0, c.text.size()), c.text);
      EXPECT_FALSE(d->Image1->isVisible());
    }
    DriveWindow::Click(d->Button2);
  });
}

TEST_F(FileSelectWindow, RtfPreviewShowsTheDocumentText) {
  // Bold marks and the font table must vanish, each \par becomes a line end, and \'f6 becomes the
  // single byte 0xF6.
  Write("doc.rtf", "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\pard Birds of {\\b Chile}\\par K\\'f6ln\\par}");
  Run("*.RTF", fsoNames, [](TFileSelect *d) {
    // No row is clicked: switching the preview on shows the file the dialog already stands on.
    DriveWindow::Click(d->cb2);
    EXPECT_TRUE(d->RText->isVisible());
    EXPECT_FALSE(d->Memo1->isVisible());
    EXPECT_EQ(ToWin1252(d->RText->toPlainText()), "Birds of Chile\nK\xF6ln\n");
    EXPECT_EQ(d->RText->geometry(), d->Memo1->geometry());
    DriveWindow::Click(d->Button2);
  });
}

TEST_F(FileSelectWindow, PicturePreviewGoesThroughItsHook) {
  Write("map.JPG", std::string(200, 'j'));
  // Without a picture display connected, no picture is shown.
  Run("*.JPG", fsoNames, [](TFileSelect *d) {
    DriveWindow::Click(d->cb2);
    EXPECT_FALSE(d->Image1->isVisible());
    EXPECT_FALSE(d->Memo1->isVisible());
    DriveWindow::Click(d->Button2);
  });
  // The hook lambda captures nothing, so what it receives is passed out through statics.
  static std::string shownFile;
  static QSize box;
  FileSelectPictureHook = [](QWidget *, int w, int h, const std::string &file, QWidget *) {
    shownFile = file;
    box = QSize(w, h);
    return true;
  };
  Run("*.JPG", fsoNames, [&](TFileSelect *d) {
    DriveWindow::Click(d->cb2);
    EXPECT_TRUE(d->Image1->isVisible());
    EXPECT_EQ(d->Image1->geometry(), d->Memo1->geometry());
    // The hook is given the size of the preview area, the same place the text preview uses.
    EXPECT_EQ(box, d->Memo1->size());
    DriveWindow::Click(d->Button2);
  });
  EXPECT_EQ(shownFile, files_ + "/map.JPG");
}

// Opened on a mixed-case folder by its upper-cased name, the previews are given and show
// paths that exist on disk.
TEST_F(FileSelectWindow, PreviewPathsExistInAMixedCaseFolder) {
  const fs::path folder = dir_ / "files" / "Data Mixed" / "Pics";
  fs::create_directories(folder);
  std::ofstream(folder / "Find.JPG", std::ios::binary) << std::string(200, 'j');
  std::ofstream(folder / "Species.Dbf", std::ios::binary)
      .write(reinterpret_cast<const char *>(SmallDbf().data()), static_cast<std::streamsize>(SmallDbf().size()));
  static std::string shownFile;
  // A static keeps its value between runs of the test in one process, so an old path could pass
  // the checks below.
  shownFile.clear();
  FileSelectPictureHook = [](QWidget *, int, int, const std::string &file, QWidget *) {
    shownFile = file;
    return true;
  };
  // The folder on disk is "Data Mixed/Pics"; the previews must give that spelling, not the one
  // typed here.
  Run(files_ + "/DATA MIXED/PICS/*.*", fsoNames, [&](TFileSelect *d) {
    DriveWindow::Click(d->cb2);
    const auto &e = d->Entries();
    // The table comes last because its structure is read from Memo1 after the loop; the picture's
    // path was already caught by the hook.
    for (const char *name : {"Find.JPG", "Species.Dbf"}) {
      SCOPED_TRACE(name);
      const auto it = std::find_if(e.begin(), e.end(), [&](const FileSelectEntry &x) { return x.file == name; });
      ASSERT_NE(it, e.end());
      ASSERT_TRUE(DriveWindow::ClickRow(d->ListBox1, static_cast<int>(it - e.begin())));
    }
    // The table's structure starts with its path.
    const std::string memo = GetText(d->Memo1);
    const std::string tablePath = memo.substr(0, memo.find('\n'));
    EXPECT_TRUE(fs::exists(tablePath)) << tablePath;
    EXPECT_EQ(tablePath, (folder / "Species.Dbf").string());
    DriveWindow::Click(d->Button2);
  });
  EXPECT_TRUE(fs::exists(shownFile)) << shownFile;
  EXPECT_EQ(shownFile, (folder / "Find.JPG").string());
}

TEST_F(FileSelectWindow, SizeSettingsReadAndWritten) {
  XSelWidth = 1000;
  XSelHeight = 700;
  Run("*.*", fsoNames, [](TFileSelect *d) {
    EXPECT_EQ(d->width(), 1000);
    EXPECT_EQ(d->height(), 700);
    d->resize(1040, 720);
    // Lets the new size take effect before the click closes the dialog and the settings are
    // written.
    QApplication::processEvents();
    DriveWindow::Click(d->Button2);
  });
  EXPECT_EQ(XSelWidth, 1040);
  EXPECT_EQ(XSelHeight, 720);
  XSelWidth = 100;  // never below the minimum
  XSelHeight = 100;
  Run("*.*", fsoNames, [](TFileSelect *d) {
    EXPECT_GE(d->width(), 880);
    EXPECT_GE(d->height(), 640);
    DriveWindow::Click(d->Button2);
  });
}

TEST_F(FileSelectWindow, VanishedRecentFolderDropsOut) {
  fs::create_directories(dir_ / "other");
  {
    // The inner block closes the stream, so both lines are on disk before the dialog reads the
    // file.
    std::ofstream pick(dir_ / "user" / "DirPick.pck", std::ios::binary);
    pick << (dir_ / "other").string() << "\r\n" << (dir_ / "gone").string() << "\r\n";
  }
  Run("*.*", fsoNames, [&](TFileSelect *d) {
    // The folder "gone" was never created, so it is missing from the list, and below also from the
    // file written back.
    EXPECT_EQ(Items(d->Lb2), (std::vector<std::string>{(dir_ / "other").string()}));
    // A double click moves there.
    ASSERT_TRUE(DriveWindow::DoubleClickRow(d->Lb2, 0));
    EXPECT_EQ(d->Caption(), (dir_ / "other").string() + "/*.*");
    EXPECT_EQ(d->ListBox1->count(), 0);
    DriveWindow::Click(d->Button2);
  });
  std::ifstream pick(dir_ / "user" / "DirPick.pck");
  std::string all((std::istreambuf_iterator<char>(pick)), {});
  EXPECT_EQ(all.find("gone"), std::string::npos);
  EXPECT_NE(all.find("other"), std::string::npos);
  EXPECT_EQ(fs::current_path(), oldCwd_);
}

TEST_F(FileSelectWindow, FolderListEntersSubfolders) {
  fs::create_directories(dir_ / "files" / "deeper");
  std::ofstream(dir_ / "files" / "deeper" / "inner.TXT") << "x";
  const Result r = Run("*.TXT", fsoNames, [](TFileSelect *d) {
    const auto folders = Items(d->DLB1);
    // The parent entry comes first, so "deeper" is row 1 for the double click.
    ASSERT_EQ(folders, (std::vector<std::string>{"..", "deeper"}));
    ASSERT_TRUE(DriveWindow::DoubleClickRow(d->DLB1, 1));
    EXPECT_EQ(Items(d->ListBox1), (std::vector<std::string>{"inner.TXT"}));
    // No row was clicked after entering the folder; Select takes the file the list stands on.
    DriveWindow::Click(d->Button1);
  });
  EXPECT_EQ(r.folder, files_ + "/deeper/");
  EXPECT_EQ(r.file, "inner.TXT");
  EXPECT_EQ(fs::current_path(), oldCwd_);
}

TEST_F(FileSelectWindow, RefusedStartFolderIsReported) {
  static std::string caption, text;
  MsgBoxHook = [](const std::string &c, const std::string &t, int, intptr_t) -> int {
    caption = c;
    text = t;
    // Answers at once in place of a real message box. The dialog still opens after the report, so
    // the callback below has to close it.
    return kIdOk;
  };
  const Result r = Run("/no/such/folder/*.TXT", fsoNames, [](TFileSelect *d) { DriveWindow::Click(d->Button2); });
  EXPECT_EQ(caption, MsgText(423));
  EXPECT_EQ(text, MsgText(139) + " : /no/such/folder/");
  EXPECT_FALSE(r.ok);
}

TEST_F(FileSelectWindow, CompactLayoutHidesTheFolders) {
  // Called directly and not through Run, which passes fixed lengths of 255, an empty pick file
  // name and no compact layout.
  std::string name = files_ + "/*.TXT", folder, display;
  ModalAnswer answer("TFileSelect", [](QWidget *w) {
    TFileSelect *d = Dlg(w);
    EXPECT_FALSE(d->DLB1->isVisible());
    EXPECT_FALSE(d->Lb2->isVisible());
    EXPECT_FALSE(d->DriveBox->isVisible());
    EXPECT_FALSE(d->cb2->isVisible());
    EXPECT_TRUE(d->ListBox1->isVisible());
    EXPECT_EQ(d->Edit1->x(), 20);
    EXPECT_GT(d->Button1->y(), BottomOf(d->eRealName));
    DriveWindow::Click(d->Button1);
  });
  EXPECT_TRUE(ShowFileSelect(name, 5, folder, 255, display, 3, fsoNames, nullptr, "MY.pck", true, false, nullptr));
  EXPECT_EQ(name, "notes");  // cut to the caller's lengths
  EXPECT_EQ(display, "not");
  // The caller's pick file name is used in place of DirPick.pck, in the same user folder.
  EXPECT_TRUE(fs::exists(dir_ / "user" / "MY.pck"));
}

TEST_F(FileSelectWindow, SelectFilePathGivesFolderAndName) {
  std::string name = files_ + "/*.PRF";
  // Select without a row click takes the first row, which is mammals.prf because fsoByKind sorts
  // by caption.
  ModalAnswer answer("TFileSelect", [](QWidget *w) { DriveWindow::Click(Dlg(w)->Button1); });
  EXPECT_TRUE(SelectFilePath(name, 255, nullptr, fsoByKind));
  EXPECT_EQ(name, files_ + "/mammals.prf");
  // The first call replaced the mask with the chosen path, so it has to be set again; a cancel
  // then empties it.
  name = files_ + "/*.PRF";
  ModalAnswer cancel("TFileSelect", [](QWidget *w) { DriveWindow::Click(Dlg(w)->Button2); });
  EXPECT_FALSE(SelectFilePath(name, 255, nullptr, fsoByKind));
  EXPECT_EQ(name, "");
}

// On a desktop whose screen is narrower than the dialog placed in its middle and then widened
// for the preview: the preview switched on by the mouse keeps the window on the screen.
TEST_F(FileSelectWindow, PreviewSwitchedOnByTheMouseOnADesktopKeepsTheWindowOnTheScreen) {
  if (!dragtest::OnDesktop()) {
    // The string is this test's full name and has to follow any renaming.
    dragtest::ExpectPassOnDesktop(1280, 1024,
                                  "FileSelectWindow.PreviewSwitchedOnByTheMouseOnADesktopKeepsTheWindowOnTheScreen");
    return;
  }
  Run("*.PRF", fsoNames, [](TFileSelect *d) {
    // Position and size mean nothing until the window is really shown, and the click point below
    // is worked out from them.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(d, vxtest::kWindowMs));
    ASSERT_TRUE(dragtest::WaitSizesAgree(d));
    // A point near the left edge at half height, where the box mark is, in screen coordinates
    // because the mouse is moved on the desktop itself.
    const QPoint at = d->cb2->mapToGlobal(QPoint(8, d->cb2->height() / 2));
    dragtest::Xdo({"mousemove", dragtest::N(at.x()), dragtest::N(at.y()), "click", "1"});
    // The click comes in from outside the program, so its effect has to be waited for; the second
    // wait lets the widened window settle before it is measured.
    ASSERT_TRUE(wintest::WaitUntil([d] { return d->Preview; }, dragtest::kMs));
    ASSERT_TRUE(dragtest::WaitSizesAgree(d));
    const QRect screen(QPoint(0, 0), QGuiApplication::primaryScreen()->geometry().size());
    const QRect x = dragtest::XGeometry(d);
    EXPECT_GE(x.width(), 1150);
    EXPECT_TRUE(screen.contains(x)) << "window at " << x.x() << "," << x.y() << " " << x.width() << "x"
                                    << x.height() << " on a screen " << screen.width() << " wide";
    DriveWindow::Click(d->Button2);
  });
}

}  // namespace
