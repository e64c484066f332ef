// The browse window over the demonstration species table: headings, marks, caption, keys,
// picking, and the marks read back by python3-dbfread.
// The engine's headers name members "slots", which Qt defines as a macro: they come first.
#include "commands/HDBrowse.h"
#include "commands/HDCom_testutil.h"
#include "engine/HDIO.h"
#include "engine/HDUSE.h"

#include <QHeaderView>
#include <QTableView>
#include <QTest>

#include "commands/win/HDBrowseWin.h"
#include "support/HSmes3.h"
#include "support/win/HWhooks.h"
#include "support/win/win_test_util.h"

namespace {

namespace fs = std::filesystem;
using tabletest::RunProgram;
using wintest::ModalAnswer;

class BrowseWindow : public comtest::CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    ASSERT_EQ(LoadMessageFile(std::string(VX_FIXTURES) + "/../../data/VENDRIX2.MSG", kMessagesReset, 'E'), 0);
    InstallWindowHooks();
    InstallBrowseWindowHooks();
    LastBrowse = BrowseMemory();
    for (const char *f : {"SPECIES.DBF", "SPECIES.DBT"})
      fs::copy_file(fs::path(VX_SOURCE_DIR) / "data" / "demo" / f, dir_ / f);
    ASSERT_EQ(Run("USE SPECIES"), 0);
  }
  void TearDown() override {
    BrowseWindowHook = nullptr;
    BrowseFormHook = nullptr;
    RemoveWindowHooks();
    LastBrowse = BrowseMemory();
    ClearMessageTable();
    CommandTest::TearDown();
  }
  static std::unique_ptr<ModalAnswer> Answer(std::function<void(TDBBrowse *)> act) {
    return std::make_unique<ModalAnswer>("TDBBrowse", [act](QWidget *w) { act(static_cast<TDBBrowse *>(w)); });
  }
  static QString Cell(TDBBrowse *b, int row, int col) {
    return b->Model->data(b->Model->index(row, col), Qt::DisplayRole).toString();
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

}  // namespace
