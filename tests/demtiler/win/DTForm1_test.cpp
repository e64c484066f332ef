// demtiler's window, offscreen: the input check, "Convert all files", a run on the worker
// thread, the band stage, and Close during a run.
#include "demtiler/win/DTForm1.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include "demtiler/DT_testutil.h"
#include "demtiler/DTBand_test.h"
#include "platform/qt/VxText.h"
#include "common/vx_deadlines.h"

using namespace dttest;

namespace {

// The pictures go to a folder beside the one of the binaries, not to the scratch folder, so they
// outlive the test.
std::string ShotPath(const std::string &name) {
  const fs::path dir = fs::path(VX_BIN_DIR).parent_path() / "screenshots";
  fs::create_directories(dir);
  return (dir / (name + ".png")).string();
}

// Each test gets a fresh, visible window with small tiles. The two dialogs are replaced by
// functions that return a prepared answer, so a click on their buttons never waits for a user; an
// empty answer stands for a cancelled dialog.
class DemWindow : public DemTest {
 protected:
  void SetUp() override {
    DemTest::SetUp();
    // This must follow DemTest::SetUp, which sets the scratch folder used by Path and saves the
    // old ProgramDir that TearDown puts back.
    ProgramDir = Path("nowhere");
    form_ = new TForm1(nullptr);
    form_->Geometry = SmallGeometry();
    form_->OpenDemDialog = [this](QWidget *, const std::string &start) {
      openStarts_.push_back(start);
      return openAnswer_;
    };
    form_->ChooseFolderDialog = [this](QWidget *) { return folderAnswer_; };
    form_->show();
  }
  void TearDown() override {
    // The window goes first, while the scratch folder still exists and is the current one.
    delete form_;
    DemTest::TearDown();
  }
  // The four accessors are indexed by step, 0 to 2. Edit1 is the input field and Label1 its
  // caption, so outputs and step labels start at number 2, while gauges and boxes start at 1.
  std::array<QLineEdit *, 3> Outputs() const { return {form_->Edit2, form_->Edit3, form_->Edit4}; }
  std::array<QLabel *, 3> Labels() const { return {form_->Label2, form_->Label3, form_->Label4}; }
  std::array<QProgressBar *, 3> Gauges() const { return {form_->Gauge1, form_->Gauge2, form_->Gauge3}; }
  std::array<QCheckBox *, 3> Boxes() const { return {form_->CheckBox1, form_->CheckBox2, form_->CheckBox3}; }
  void WaitForEnd() {
    // The wait keeps handling events, which the window needs to receive the worker's reports; the
    // extra round afterwards delivers what is still queued when the run ends. After 60 seconds the
    // wait is recorded as failed.
    QTRY_VERIFY_WITH_TIMEOUT(!form_->Running(), 60000);
    QCoreApplication::processEvents();
  }

  TForm1 *form_ = nullptr;
  std::string openAnswer_, folderAnswer_;
  std::vector<std::string> openStarts_;
};

TEST_F(DemWindow, StartsWithItsTextsAndStartDisabled) {
  EXPECT_EQ(form_->Caption(), "Convert GTOPO30 - V.1.1");
  EXPECT_EQ(GetText(form_->Label1), "Inputfile");
  EXPECT_EQ(GetText(form_->Button1), "...");
  EXPECT_EQ(GetText(form_->CheckBox1), "30\" set");
  EXPECT_EQ(GetText(form_->CheckBox2), "5' set");
  // The degree sign is the single byte B0, not its two-byte UTF-8 form.
  EXPECT_EQ(GetText(form_->CheckBox3), "1\xB0 set");
  EXPECT_EQ(GetText(form_->cball), "Convert all files");
  EXPECT_EQ(GetText(form_->Button2), "Start");
  EXPECT_EQ(GetText(form_->Button4), "V.2.0 -> V.2.1");
  EXPECT_EQ(GetText(form_->Button3), "Close");
  for (QLabel *l : Labels()) EXPECT_EQ(GetText(l), "");
  EXPECT_FALSE(form_->Button2->isEnabled());
  EXPECT_EQ(form_->RememberedFolder(), "");
}

// The check runs at every change of the text. It needs only a file that exists, so two bytes are
// enough here; the size is judged when the run starts.
TEST_F(DemWindow, InputCheckFillsOrEmptiesTheOutputs) {
  fs::create_directory("gtopo.v1");
  WriteBytes("gtopo.v1/W180N90.DEM", {1, 2});
  // The name is typed in lower case while the file is in upper case: it is found all the same, and
  // the outputs keep the typed spelling. The dot in the folder name shows that only the last
  // extension is replaced.
  form_->Edit1->setText("gtopo.v1/w180n90.dem");
  EXPECT_TRUE(form_->Button2->isEnabled());
  EXPECT_EQ(GetText(form_->Edit2), "gtopo.v1/w180n90.S30");
  EXPECT_EQ(GetText(form_->Edit3), "gtopo.v1/w180n90.M05");
  EXPECT_EQ(GetText(form_->Edit4), "gtopo.v1/w180n90.G01");
  form_->Edit1->setText("gtopo.v1/W140N90.DEM");
  EXPECT_FALSE(form_->Button2->isEnabled());
  for (QLineEdit *e : Outputs()) EXPECT_EQ(GetText(e), "");
  // Fills the outputs again, so that the clear that follows has something to empty.
  form_->Edit1->setText("gtopo.v1/W180N90.DEM");
  form_->Edit1->clear();
  EXPECT_FALSE(form_->Button2->isEnabled());
  for (QLineEdit *e : Outputs()) EXPECT_EQ(GetText(e), "");
}

TEST_F(DemWindow, ConvertAllFilesShowsAllAndEnablesStart) {
  QTest::mouseClick(form_->cball, Qt::LeftButton);
  ASSERT_TRUE(form_->cball->isChecked());
  EXPECT_EQ(GetText(form_->Edit1), "(all)");
  for (QLineEdit *e : Outputs()) EXPECT_EQ(GetText(e), "(all)");
  EXPECT_TRUE(form_->Button2->isEnabled());
  QTest::mouseClick(form_->cball, Qt::LeftButton);
  EXPECT_EQ(GetText(form_->Edit1), "");
  for (QLineEdit *e : Outputs()) EXPECT_EQ(GetText(e), "");
  EXPECT_FALSE(form_->Button2->isEnabled());
}

TEST_F(DemWindow, OpenDialogRemembersTheFolderAndChecksAllSteps) {
  fs::create_directory("tiles");
  WriteBytes("tiles/E020N40.DEM", {1, 2});
  // An unchecked box and an old error are put in place first, otherwise the reset by the dialog
  // could not be seen.
  form_->CheckBox2->setChecked(false);
  form_->Label3->setText("Error 8");
  openAnswer_ = Path("tiles") + "/E020N40.DEM";
  QTest::mouseClick(form_->Button1, Qt::LeftButton);
  EXPECT_EQ(form_->RememberedFolder(), Path("tiles") + "/");
  EXPECT_EQ(GetText(form_->Edit1), openAnswer_);
  EXPECT_EQ(GetText(form_->Edit4), Path("tiles") + "/E020N40.G01");
  for (QCheckBox *b : Boxes()) EXPECT_TRUE(b->isChecked());
  for (QLabel *l : Labels()) EXPECT_EQ(GetText(l), "");
  openAnswer_.clear();  // cancelled: nothing changes
  QTest::mouseClick(form_->Button1, Qt::LeftButton);
  // The first dialog started without a folder, the second in the folder of the first choice,
  // although the second was then cancelled.
  EXPECT_EQ(openStarts_, (std::vector<std::string>{"", Path("tiles") + "/"}));
  EXPECT_EQ(GetText(form_->Edit1), Path("tiles") + "/E020N40.DEM");
}

TEST_F(DemWindow, RunShowsDoneAndFullGauges) {
  const DemGeometry geo = SmallGeometry();
  std::vector<int16_t> heights(static_cast<size_t>(geo.wideCols) * geo.wideRows);
  // Heights run from -100 to 2899 and repeat, so negative values and both bytes of a value are in
  // use.
  for (size_t i = 0; i < heights.size(); ++i) heights[i] = static_cast<int16_t>(i % 3000) - 100;
  WriteBytes("W180N90.DEM", Encode(heights, true));
  form_->Edit1->setText(QString::fromStdString(Path("W180N90.DEM")));
  ASSERT_TRUE(form_->Button2->isEnabled());
  QTest::mouseClick(form_->Button2, Qt::LeftButton);
  WaitForEnd();
  for (int s = 0; s < 3; ++s) {
    EXPECT_EQ(GetText(Labels()[static_cast<size_t>(s)]), "Done.") << s;
    EXPECT_EQ(Gauges()[static_cast<size_t>(s)]->value(), Gauges()[static_cast<size_t>(s)]->maximum()) << s;
    // A gauge with value equal to maximum could also be one that was never set up; a maximum above
    // 1 rules out a bare 0 or 1.
    EXPECT_GT(Gauges()[static_cast<size_t>(s)]->maximum(), 1) << s;
    EXPECT_FALSE(Boxes()[static_cast<size_t>(s)]->isChecked()) << s;
  }
  EXPECT_EQ(fs::file_size("W180N90.G01"), static_cast<uintmax_t>(geo.G01Bytes(true)));
  EXPECT_TRUE(form_->Button2->isEnabled());
  EXPECT_TRUE(form_->Button4->isEnabled());
  const QImage shot = form_->grab().toImage();
  ASSERT_TRUE(shot.save(QString::fromStdString(ShotPath("TForm1_done"))));
  // Each gauge is filled with the highlight (blue) to its end, not just begun.
  for (QProgressBar *g : Gauges()) {
    // Two points in each gauge, 4 pixels in from the left and right ends at half height; the right
    // one is coloured only if the bar reaches the end.
    for (const QPoint at : {g->geometry().topLeft() + QPoint(4, g->height() / 2),
                            g->geometry().topRight() + QPoint(-4, g->height() / 2)}) {
      const QRgb p = shot.pixel(at);
      EXPECT_GT(qBlue(p), qRed(p) + 60) << g->objectName().toStdString() << " " << at.x();
    }
  }
}

// Enter in the input field starts the run, as Start does; the "..." before it opens nothing.
TEST_F(DemWindow, EnterInTheInputStarts) {
  const DemGeometry geo = SmallGeometry();
  WriteBytes("W180N90.DEM", Encode(std::vector<int16_t>(static_cast<size_t>(geo.wideCols) * geo.wideRows, 7), true));
  // The field can take the keyboard focus only once the window is really shown, and the key below
  // depends on that focus.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form_, vxtest::kWindowMs));
  QTest::mouseClick(form_->Edit1, Qt::LeftButton);
  ASSERT_TRUE(form_->Edit1->hasFocus());
  form_->Edit1->setText(QString::fromStdString(Path("W180N90.DEM")));
  ASSERT_TRUE(form_->Button2->isEnabled());
  // The key goes to the window, not straight to the field, so it takes the same way through focus
  // and default buttons as a real key press.
  QTest::keyClick(form_->windowHandle(), Qt::Key_Return);
  WaitForEnd();
  EXPECT_TRUE(openStarts_.empty());
  for (QLabel *l : Labels()) EXPECT_EQ(GetText(l), "Done.");
  EXPECT_EQ(fs::file_size("W180N90.G01"), static_cast<uintmax_t>(geo.G01Bytes(true)));
}

// After a run, a new input typed and found empties the step labels as "..." does, so the
// labels of a second run say nothing of the first; a name not (yet) found leaves them.
TEST_F(DemWindow, ANewInputFoundEmptiesTheLabelsOfTheRunBefore) {
  const DemGeometry geo = SmallGeometry();
  WriteBytes("W180N90.DEM", Encode(std::vector<int16_t>(static_cast<size_t>(geo.wideCols) * geo.wideRows, 7), true));
  // With the small geometry a tile has 57,600 bytes (120 x 240 x 2) or 86,400 (360 x 120 x 2).
  // 5,760 is neither, so the file passes the input check and fails only in the run.
  WriteBytes("W140N90.DEM", std::vector<uint8_t>(5760, 0));  // no tile size
  form_->Edit1->setText(QString::fromStdString(Path("W180N90.DEM")));
  QTest::mouseClick(form_->Button2, Qt::LeftButton);
  WaitForEnd();
  for (QLabel *l : Labels()) ASSERT_EQ(GetText(l), "Done.");
  form_->Edit1->selectAll();
  // The keys arrive one by one and the check runs after each; without the final M no such file
  // exists, so the old labels must stay.
  QTest::keyClicks(form_->Edit1, QString::fromStdString(Path("W140N90.DE")));
  for (QLabel *l : Labels()) EXPECT_EQ(GetText(l), "Done.");  // not found yet
  QTest::keyClicks(form_->Edit1, QStringLiteral("M"));
  for (QLabel *l : Labels()) EXPECT_EQ(GetText(l), "");
  // Only the 30" step: the labels then tell of this run alone.
  QTest::mouseClick(form_->CheckBox1, Qt::LeftButton);
  // The first run unchecked the box of each finished step, so one click leaves the first step as
  // the only one chosen.
  ASSERT_TRUE(form_->CheckBox1->isChecked());
  ASSERT_FALSE(form_->CheckBox2->isChecked());
  QTest::mouseClick(form_->Button2, Qt::LeftButton);
  WaitForEnd();
  EXPECT_EQ(GetText(form_->Label2), "Error 3");
  EXPECT_EQ(GetText(form_->Label3), "");
  EXPECT_EQ(GetText(form_->Label4), "");
}

TEST_F(DemWindow, AFailedRunEmptiesTheInputAndDisablesStart) {
  // The input check accepts this file, so Start is enabled and the error comes from the run
  // itself. The failed run must also leave no output behind.
  WriteBytes("W180N90.DEM", std::vector<uint8_t>(1000, 0));  // no tile size
  form_->Edit1->setText("W180N90.DEM");
  QTest::mouseClick(form_->Button2, Qt::LeftButton);
  WaitForEnd();
  EXPECT_EQ(GetText(form_->Label2), "Error 3");
  EXPECT_EQ(GetText(form_->Edit1), "");
  EXPECT_FALSE(form_->Button2->isEnabled());
  EXPECT_FALSE(fs::exists("W180N90.S30"));
}

TEST_F(DemWindow, WalkOverAllTilesShowsEachTile) {
  const DemGeometry geo = SmallGeometry();
  // Only this one tile is present; the walk has to pass over the names without a file and still
  // end with Done.
  WriteBytes("E120S60.DEM", Encode(std::vector<int16_t>(static_cast<size_t>(geo.southCols) * geo.southRows, 5), true));
  QTest::mouseClick(form_->cball, Qt::LeftButton);
  QTest::mouseClick(form_->Button2, Qt::LeftButton);
  WaitForEnd();
  // The last tile was found: its names stand in the fields and its steps are done.
  EXPECT_EQ(GetText(form_->Edit1), "E120S60.DEM");
  EXPECT_EQ(GetText(form_->Edit2), "E120S60.S30");
  for (QLabel *l : Labels()) EXPECT_EQ(GetText(l), "Done.");
  // A south tile of 360 x 120 cells gives 3 x 1 one-degree cells, and the mean of a constant 5 is
  // 5.
  EXPECT_EQ(ReadLE("E120S60.G01"), std::vector<int16_t>(static_cast<size_t>(geo.southCols / 120), 5));
}

TEST_F(DemWindow, BandStageRunsOnTheChosenFolder) {
  // Only the 1-degree sets are written, so the two finer levels must end with an error while the
  // third still runs to its end.
  World(3).WriteTiles(dir_);
  // A cancelled folder choice must not start a run.
  folderAnswer_.clear();
  QTest::mouseClick(form_->Button4, Qt::LeftButton);
  EXPECT_FALSE(form_->Running());
  folderAnswer_ = dir_.string();
  QTest::mouseClick(form_->Button4, Qt::LeftButton);
  WaitForEnd();
  EXPECT_EQ(GetText(form_->Label2), "Error 11");
  EXPECT_EQ(GetText(form_->Label3), "Error 11");
  EXPECT_EQ(GetText(form_->Label4), "Done.");
  EXPECT_EQ(form_->Gauge3->value(), 4);
  EXPECT_TRUE(fs::exists(dir_ / "TTILE36.G01"));
}

TEST_F(DemWindow, CloseDuringARunCancelsCleanly) {
  // A full-size tile takes long enough to be interrupted.
  form_->Geometry = DemGeometry();
  // 4800 x 6000 cells of two bytes are 57,600,000 bytes, the size of a full wide tile, so the run
  // passes the size check and gets to work.
  WriteBytes("W180N90.DEM", std::vector<uint8_t>(57600000, 1));
  form_->Edit1->setText("W180N90.DEM");
  QTest::mouseClick(form_->Button2, Qt::LeftButton);
  ASSERT_TRUE(form_->Running());
  QTest::mouseClick(form_->Button3, Qt::LeftButton);
  // There is no wait between the click and this line: Close itself must have ended the run by the
  // time it returns.
  EXPECT_FALSE(form_->Running());
  EXPECT_FALSE(form_->isVisible());
  // Reports still queued from the stopped run are delivered now, to a window that is already
  // closed, and must do no harm.
  QCoreApplication::processEvents();
  // The input is the only name left, so neither finished nor half-written outputs remain after the
  // cancel.
  EXPECT_EQ(Entries(), std::vector<std::string>{"W180N90.DEM"});
}

}  // namespace
