// The browse window over the demonstration species table: headings, marks, caption, keys,
// picking, and the marks read back by python3-dbfread.
// The engine's headers name members "slots", which Qt defines as a macro: they come first.
#include "commands/HDBrowse.h"
#include "commands/HDCom_testutil.h"
#include "engine/HDIO.h"
#include "engine/HDIbuild.h"
#include "engine/HDUSE.h"
#include "engine/HDVX2.h"
#include "forms/HDSelect3.h"

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QCheckBox>
#include <QTableView>
#include <QTest>

#include "commands/win/HDBrowseWin.h"
#include "forms/win/HDForm6.h"
#include "forms/win/HDSelect3.h"
#include "platform/qt/VxText.h"
#include "support/win/win_drive.h"
#include "support/HSmes3.h"
#include "support/win/HWhooks.h"
#include "support/win/win_test_util.h"

namespace {

namespace fs = std::filesystem;
using tabletest::RunProgram;
using wintest::ModalAnswer;

// The messages and the window hooks of a browse; the tables come with each fixture.
class BrowseHooks : public comtest::CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    ASSERT_EQ(LoadMessageFile(std::string(VX_FIXTURES) + "/../../data/VENDRIX2.MSG", kMessagesReset, 'E'), 0);
    InstallWindowHooks();
    InstallBrowseWindowHooks();
    LastBrowse = BrowseMemory();
  }
  void TearDown() override {
    BrowseWindowHook = nullptr;
    BrowseFormHook = nullptr;
    RemoveWindowHooks();
    LastBrowse = BrowseMemory();
    ClearMessageTable();
    CommandTest::TearDown();
  }
  void CopyFrom(const char *folder, std::initializer_list<const char *> files) {
    for (const char *f : files) fs::copy_file(fs::path(VX_SOURCE_DIR) / "data" / folder / f, dir_ / f);
  }
  static std::unique_ptr<ModalAnswer> Answer(std::function<void(TDBBrowse *)> act) {
    return std::make_unique<ModalAnswer>("TDBBrowse", [act](QWidget *w) { act(static_cast<TDBBrowse *>(w)); });
  }
  static QString Cell(TDBBrowse *b, int row, int col) {
    return b->Model->data(b->Model->index(row, col), Qt::DisplayRole).toString();
  }
};

class BrowseWindow : public BrowseHooks {
 protected:
  void SetUp() override {
    BrowseHooks::SetUp();
    CopyFrom("demo", {"SPECIES.DBF", "SPECIES.DBT"});
    ASSERT_EQ(Run("USE SPECIES"), 0);
  }
};

TEST_F(BrowseWindow, SpeciesHeadingsMarkCaptionAndF8) {
  const int count = area->recordCount;
  ASSERT_GT(count, 2);
  std::vector<uint8_t> rec(static_cast<size_t>(area->recordLength));
  ASSERT_EQ(ReadRecord(area, 2, rec.data()), 0);
  rec[0] = '*';
  ASSERT_EQ(WriteRecord(area, 2, rec.data()), 0);
  const std::string alias = TableAlias(area);
  auto answer = Answer([&](TDBBrowse *b) {
    EXPECT_EQ(b->Caption(), alias + " : 1/" + std::to_string(count));
    EXPECT_EQ(b->Model->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), "Record");
    EXPECT_EQ(b->Model->columnCount(), area->fieldCount + 1);
    EXPECT_EQ(Cell(b, 0, 0), "       1");
    EXPECT_EQ(Cell(b, 1, 0), "*      2");
    wintest::SaveShot(b, "TDBBrowse");
    QTest::keyClick(b->Grid, Qt::Key_F8);  // record 1 marked at once
    EXPECT_EQ(Cell(b, 0, 0), "*      1");
    QTest::keyClick(b->Grid, Qt::Key_Down);
    EXPECT_EQ(b->Caption(), alias + " : 2/" + std::to_string(count));
    QTest::keyClick(b->Grid, Qt::Key_F8);  // record 2 recalled
    QTest::keyClick(b->Grid, Qt::Key_Escape);
  });
  ASSERT_EQ(Run("BROWSE"), 0);
  EXPECT_TRUE(answer->Done());
  EXPECT_EQ(LastBrowse.fileName, area->fileName);
  ASSERT_EQ(Run("USE"), 0);
  std::string out;
  if (RunProgram({"/usr/bin/python3", "-c", "import dbfread"}, out) != 0)
    GTEST_SKIP() << "python3-dbfread missing (scripts/setup.sh test)";
  const char *script =
      "import sys, dbfread\n"
      "t = dbfread.DBF(sys.argv[1], encoding='cp437', load=True)\n"
      "print(len(t.records) + len(t.deleted), len(t.deleted))\n";
  ASSERT_EQ(RunProgram({"/usr/bin/python3", "-c", script, (dir_ / "SPECIES.DBF").string()}, out), 0) << out;
  EXPECT_EQ(out, std::to_string(count) + " 1\n");
}

TEST_F(BrowseWindow, EnterPicksTheRowsRecord) {
  auto answer = Answer([&](TDBBrowse *b) {
    EXPECT_EQ(b->Caption(), "Choose");
    QTest::keyClick(b->Grid, Qt::Key_Down);
    QTest::keyClick(b->Grid, Qt::Key_Down);
    QTest::keyClick(b->Grid, Qt::Key_X);  // typing does nothing while picking
    QTest::keyClick(b->Grid, Qt::Key_Return);
  });
  BrowseOptions o;
  o.selectionMode = 1;
  o.title = "Choose";
  int32_t rec = 0;
  ASSERT_EQ(BrowseRecords(area, nullptr, rec, o), 0);
  EXPECT_TRUE(answer->Done());
  EXPECT_EQ(rec, 3);
}

// Cells are Windows-1252 after the OEM-to-ANSI conversion: the code-page-437 letters that
// land in 80h-9Fh show as those characters, not as control codes.
TEST_F(BrowseWindow, CellsReadConvertedBytesAsWindows1252) {
  std::vector<uint8_t> rec(static_cast<size_t>(area->recordLength));
  ASSERT_EQ(ReadRecord(area, 1, rec.data()), 0);
  const int f = FieldNumber(area, "AUTHOR");
  ASSERT_GT(f, 0);
  ASSERT_EQ(PutFieldText(area, rec.data(), f, "\x9Fx \xFAy \x84z \xECw", 255), 0);
  ASSERT_EQ(WriteRecord(area, 1, rec.data()), 0);
  auto answer = Answer([&](TDBBrowse *b) {
    EXPECT_EQ(Cell(b, 0, f), QString::fromUtf8("\u0192x \u2022y \u00E4z \u2014w")) << Cell(b, 0, f).toStdString();
    wintest::DriveWindow(b).Key(Qt::Key_Escape);
  });
  ASSERT_EQ(Run("BROWSE"), 0);
  EXPECT_TRUE(answer->Done());
}

// A base table whose POINT field has a SHOW expression: the grid shows the linked name, the
// caption adds the table's KEY value, and a letter typed on the column opens the record
// selection on that letter, without New or recent list.
class BrowseLinkedField : public BrowseHooks {
 protected:
  void SetUp() override {
    BrowseHooks::SetUp();
    keepDefinition_ = ReadTableDefinitionHook;
    keepSelect_ = SelectLinkedRecordHook;
    keepBrowseSelect_ = BrowseSelectHook;
    InstallSelectHooks();
    InstallSelectWindowHooks();
    keepBuild_ = BuildIndexHook;
    keepOpen_ = OpenIndexHook;
    InitIndexBuilding();  // the selection builds the linked table's selection index
    ReadTableDefinitionHook = ReadTableDefinition;
    CopyFrom("MRVDEMO", {"SPECIES.DBF", "SPECIES.DBT", "GENERA.DBF"});
    WriteFile("SPECIES.VX2",
              "DBALIAS\t\"Arten\",\"Species\",\"Especies\"\r\n"
              "MEMO\tNOTES FROM SPECIES , 1\r\n"
              "POINT\tGENUS TO GENERA\r\n"
              "SHOW\tGENUS WITH GENUS.NAME , 80\r\n"
              "CHOOSE\tGENUS WITH UPCASE(NAME) , 0\r\n"
              "KEY\tTRIM(SPECIES) , 1\r\n");
    ASSERT_EQ(OpenTableByFlags(Path("SPECIES"), species_, otBase, nullptr), 0);
    genus_ = FieldNumber(species_, "GENUS");
    ASSERT_GT(genus_, 0);
    ASSERT_EQ(species_->Field(genus_).type, ftPoint);
    species_->Field(genus_).formShown = 1;  // the form loader's mark of an editable field
  }
  void TearDown() override {
    if (species_) CloseAllWorkAreas(species_);
    ReadTableDefinitionHook = keepDefinition_;
    SelectLinkedRecordHook = keepSelect_;
    BrowseSelectHook = keepBrowseSelect_;
    BuildIndexHook = keepBuild_;
    OpenIndexHook = keepOpen_;
    BrowseHooks::TearDown();
  }
  WorkArea *species_ = nullptr;
  int genus_ = 0;
  decltype(ReadTableDefinitionHook) keepDefinition_ = nullptr;
  SelectLinkedRecordFn keepSelect_ = nullptr;
  BrowseSelectFn keepBrowseSelect_ = nullptr;
  BuildIndexFn keepBuild_ = nullptr;
  OpenIndexFn keepOpen_ = nullptr;
};

TEST_F(BrowseLinkedField, PointColumnShowsAndTypingOpensTheSelection) {
  bool selectionSeen = false;
  ModalAnswer pick("THSelect", [&](QWidget *w) {
    auto *sel = static_cast<THSelect *>(w);
    selectionSeen = true;
    EXPECT_EQ(ToWin1252(sel->Edit1->text()), "K");
    EXPECT_FALSE(sel->cbx->isVisible());  // no recent list
    EXPECT_FALSE(sel->BtNeu->isEnabled());
    // At the browse window's right edge, its height fixed.
    QRect browse;
    for (QWidget *t : QApplication::topLevelWidgets())
      if (qobject_cast<TDBBrowse *>(t) && t->isVisible()) browse = t->frameGeometry();
    EXPECT_LT(sel->width(), browse.width());
    EXPECT_EQ(sel->geometry().right(), browse.right()) << sel->width() << " of " << browse.width();
    EXPECT_EQ(sel->minimumHeight(), sel->maximumHeight());
    ASSERT_GE(sel->ListBox1->count(), 1);
    EXPECT_TRUE(sel->ListBox1->item(0)->text().trimmed().startsWith("KALLIPTERA")) << sel->ListBox1->item(0)->text().toStdString();
    QListWidgetItem *first = sel->ListBox1->item(0);
    wintest::DriveWindow::DoubleClick(sel->ListBox1->viewport(), sel->ListBox1->visualItemRect(first).center());
  });
  bool browsed = false;
  auto answer = Answer([&](TDBBrowse *b) {
    browsed = true;
    EXPECT_EQ(Cell(b, 0, genus_), "Ammonitella");
    EXPECT_EQ(Cell(b, 6, genus_), "Graptolina");
    EXPECT_EQ(b->Caption(), TableAlias(species_) + " : 1/48 : helvetica");
    wintest::DriveWindow d(b);
    d.Key(Qt::Key_Down);
    EXPECT_EQ(b->Caption(), TableAlias(species_) + " : 2/48 : elegans");
    d.Key(Qt::Key_Up);
    while (b->Grid->currentIndex().column() < genus_) d.Key(Qt::Key_Right);
    d.Type("K");  // the selection runs modally and stores the pick
    EXPECT_TRUE(selectionSeen);
    EXPECT_EQ(Cell(b, 0, genus_), "Kalliptera");
    d.Key(Qt::Key_Escape);
  });
  NExType *show = PrjExpression(species_->Field(genus_).showExpr);
  ASSERT_NE(show, nullptr);
  uint8_t *const formerBuffer = show->recordBuffer;
  int32_t rec = 0;
  ASSERT_EQ(BrowseRecords(species_, nullptr, rec, BrowseOptions()), 0);
  EXPECT_TRUE(browsed);
  EXPECT_TRUE(pick.Done());
  std::vector<uint8_t> buf(static_cast<size_t>(species_->recordLength));
  ASSERT_EQ(ReadRecord(species_, 1, buf.data()), 0);
  std::string value;
  ASSERT_EQ(GetFieldText(species_, buf.data(), genus_, value, 255), 0);
  EXPECT_EQ(value.substr(value.find_first_not_of(' ')), "11");
  // The SHOW expression is back on its former buffer once the browse is gone.
  EXPECT_EQ(show->recordBuffer, formerBuffer);
}

}  // namespace
