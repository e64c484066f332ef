// demtiler's manual walked as a user walks it: demtiler started as ./run.sh starts it for a
// new user (fresh home and settings folder), a GTOPO30 tile of the full size typed into the
// input, the boxes ticked and Start pressed, as the manual's step 1 says; the three sets are
// read back by numpy and compared with the tile, value for value. Then the manual's other
// sentences on a run: the boxes untick after a run, the 5' and 1° sets are made again from
// the .S30 that is there, a new input empties the labels, a file of another size stops with
// Error 3 and empties the input. Runs on a first start and a later one; any box fails it.
// Sentences the walk does not run are each the subject of a test:
//   "..." ticks all three boxes: DemWindow.OpenDialogRemembersTheFolderAndChecksAllSteps;
//   every error code of step 1: DemConvert.FailuresEndTheConversionAndLeaveNoHalfFile; of
//   step 2: DTBand_test.cpp;
//   the band tiles: DemWindow.BandStageRunsOnTheChosenFolder; "Convert all files":
//   DemWindow.ConvertAllFilesShowsAllAndEnablesStart, DemWindow.WalkOverAllTilesShowsEachTile;
//   no half tile after a cancel: DemWindow.CloseDuringARunCancelsCleanly.
#include "tests/common/manual_walk.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "demtiler/win/DTForm1.h"
#include "platform/qt/VxText.h"
#include "support/HSmes3.h"
#include "support/win/win_drive.h"
#include "common/vx_deadlines.h"

namespace {

namespace fs = std::filesystem;

// Writes a tile of cols x rows big-endian heights into folder/name, each 120 x 120 cells
// one height, so that the means of the coarser sets are the heights themselves.
const char *const kTileScript =
    "import sys, numpy as np\n"
    "name, cols, rows = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])\n"
    "r = np.arange(rows) // 120; c = np.arange(cols) // 120\n"
    "h = ((r[:, None] * 61 + c[None, :] * 7) % 5200 - 400).astype('>i2')\n"
    "h.tofile(name)\n";

// Compares the three sets of a tile with it: the 30" set is the tile in this machine's byte
// order, the 5' set every 10th, the 1° set every 120th value. Prints "ok" or what differs.
const char *const kCheckScript =
    "import sys, numpy as np\n"
    "base, cols, rows = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])\n"
    "h = np.fromfile(base + '.DEM', dtype='>i2').reshape(rows, cols)\n"
    "s30 = np.fromfile(base + '.S30', dtype='=i2')\n"
    "m05 = np.fromfile(base + '.M05', dtype='=i2')\n"
    "g01 = np.fromfile(base + '.G01', dtype='=i2')\n"
    "bad = []\n"
    "if s30.size != h.size or not (s30.reshape(rows, cols) == h).all(): bad.append('S30')\n"
    "if m05.size != h[::10, ::10].size or not (m05.reshape(rows // 10, cols // 10) == h[::10, ::10]).all(): bad.append('M05')\n"
    "if g01.size != h[::120, ::120].size or not (g01.reshape(rows // 120, cols // 120) == h[::120, ::120]).all(): bad.append('G01')\n"
    "print(' '.join(bad) if bad else 'ok')\n";

struct Walk {
  TForm1 *form = nullptr;
  std::vector<std::string> unexpected;

  std::vector<QLabel *> Labels() const { return {form->Label2, form->Label3, form->Label4}; }
  std::vector<QCheckBox *> Boxes() const { return {form->CheckBox1, form->CheckBox2, form->CheckBox3}; }
  std::vector<std::string> LabelTexts() const {
    std::vector<std::string> out;
    for (QLabel *l : Labels()) out.push_back(GetText(l));
    return out;
  }
  std::vector<bool> Ticked() const {
    std::vector<bool> out;
    for (QCheckBox *b : Boxes()) out.push_back(b->isChecked());
    return out;
  }
  // Types a file name into the input as a user does: click, select what is there, type.
  void TypeInput(const std::string &name) {
    wintest::DriveWindow d(form);
    ASSERT_TRUE(d.Click(form->Edit1));
    QTest::keyClick(form->Edit1, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(form->Edit1, Qt::Key_Delete);
    QTest::keyClicks(form->Edit1, QString::fromStdString(name));
  }
  // Ticks or unticks the boxes to want by clicks.
  void Tick(const std::vector<bool> &want) {
    for (size_t i = 0; i < want.size(); ++i)
      if (Boxes()[i]->isChecked() != want[i]) ASSERT_TRUE(wintest::DriveWindow::Click(Boxes()[i]));
    ASSERT_EQ(Ticked(), want);
  }
  void Start() {
    ASSERT_TRUE(form->Button2->isEnabled()) << "Start cannot be pressed";
    ASSERT_TRUE(wintest::DriveWindow::Click(form->Button2));
    ASSERT_TRUE(wintest::WaitUntil([&] { return !form->Running(); }, 120000)) << "the run did not end";
    QTest::qWait(20);
    if (QWidget *m = QApplication::activeModalWidget()) unexpected.push_back(m->objectName().toStdString());
  }
};

std::string CheckSets(const fs::path &base, int cols, int rows) {
  std::string out;
  manualwalk::Spawn(base.parent_path().string(), {},
                    {"/usr/bin/python3", "-c", kCheckScript, base.filename().string(), std::to_string(cols),
                     std::to_string(rows)},
                    out);
  return out;
}

void WalkChild() {
  StrLibInit();
  const auto savedBox = MsgBoxHook;
  MsgBoxHook = [](const std::string &caption, const std::string &text, int, intptr_t) -> int {
    ADD_FAILURE() << "a box: " << caption << " | " << text;
    return kIdOk;
  };
  manualwalk::CopySamples();
  if (::testing::Test::HasFatalFailure()) return;
  // The tiles as they come, without the .HDR and the other files of their archive. A first
  // start converts a tile of the rows 90N to 10S; a later one a tile of the row 60S, then
  // the coarser sets of the first tile again from the .S30 the first start made.
  const fs::path folder = fs::path(manualwalk::WorkFolder()) / "gtopo";
  const bool later = fs::exists(folder / "W020N40.S30");
  fs::create_directories(folder);
  const std::string tile = later ? "W180S60" : "W020N40";
  const int cols = later ? 7200 : 4800, rows = later ? 3600 : 6000;
  for (const char *set : {".S30", ".M05", ".G01"}) fs::remove(folder / (tile + set));
  std::string out;
  ASSERT_EQ(manualwalk::Spawn(folder.string(), {},
                              {"/usr/bin/python3", "-c", kTileScript, tile + ".DEM", std::to_string(cols), std::to_string(rows)},
                              out),
            0)
      << out;
  const uintmax_t cells = static_cast<uintmax_t>(cols) * static_cast<uintmax_t>(rows);
  ASSERT_EQ(fs::file_size(folder / (tile + ".DEM")), later ? 51840000u : 57600000u);
  starttest::Spit(folder / "SHORT.DEM", std::string(5760, '\x01'));

  Walk w;
  QPointer<TForm1> form = new TForm1(nullptr);
  w.form = form;
  form->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form, vxtest::kWindowMs));

  // Step 1: choose a .DEM file (typed here) and convert it; all three steps end well.
  w.TypeInput("gtopo/" + tile + ".DEM");
  if (::testing::Test::HasFatalFailure()) return;
  EXPECT_EQ(GetText(form->Edit2), "gtopo/" + tile + ".S30");
  EXPECT_EQ(GetText(form->Edit3), "gtopo/" + tile + ".M05");
  EXPECT_EQ(GetText(form->Edit4), "gtopo/" + tile + ".G01");
  w.Tick({true, true, true});
  w.Start();
  if (::testing::Test::HasFatalFailure()) return;
  EXPECT_EQ(w.LabelTexts(), (std::vector<std::string>{"Done.", "Done.", "Done."}));
  // A step that ends well unticks its box.
  EXPECT_EQ(w.Ticked(), (std::vector<bool>{false, false, false}));
  EXPECT_EQ(fs::file_size(folder / (tile + ".S30")), cells * 2);
  EXPECT_EQ(fs::file_size(folder / (tile + ".M05")), cells / 100 * 2);
  EXPECT_EQ(fs::file_size(folder / (tile + ".G01")), cells / 14400 * 2);
  EXPECT_EQ(CheckSets(folder / tile, cols, rows), "ok\n");

  if (later) {
    // Without the 30" step the 5' and 1° sets are made from the .S30 that is there; the new
    // input empties the labels of the run before.
    w.TypeInput("gtopo/W020N40.DEM");
    EXPECT_EQ(w.LabelTexts(), (std::vector<std::string>{"", "", ""}));
    fs::remove(folder / "W020N40.M05");
    fs::remove(folder / "W020N40.G01");
    w.Tick({false, true, true});
    w.Start();
    if (::testing::Test::HasFatalFailure()) return;
    EXPECT_EQ(w.LabelTexts(), (std::vector<std::string>{"", "Done.", "Done."}));
    EXPECT_EQ(w.Ticked(), (std::vector<bool>{false, false, false}));
    EXPECT_EQ(CheckSets(folder / "W020N40", 4800, 6000), "ok\n");
  }

  // A new file typed empties the labels of the run before; one of another size than a
  // tile stops the 30" step with Error 3, empties the input, and the steps after it wait.
  w.TypeInput("gtopo/SHORT.DEM");
  EXPECT_EQ(w.LabelTexts(), (std::vector<std::string>{"", "", ""}));
  w.Tick({true, true, true});
  w.Start();
  if (::testing::Test::HasFatalFailure()) return;
  EXPECT_EQ(w.LabelTexts()[0], "Error 3");
  EXPECT_NE(w.LabelTexts()[1], "Done.");
  EXPECT_NE(w.LabelTexts()[2], "Done.");
  EXPECT_EQ(GetText(form->Edit1), "");
  EXPECT_FALSE(form->Button2->isEnabled());
  for (const char *set : {"SHORT.S30", "SHORT.M05", "SHORT.G01"})
    EXPECT_FALSE(fs::exists(folder / set)) << set << ": a step ran after the failed one, or half a set was left";

  EXPECT_TRUE(w.unexpected.empty()) << w.unexpected.front();
  ASSERT_TRUE(wintest::DriveWindow::Click(form->Button3));  // Close
  ASSERT_TRUE(wintest::WaitUntil([&] { return form.isNull() || !form->isVisible(); }));
  delete form.data();
  MsgBoxHook = savedBox;
}

TEST(ManualWalk, DemtilerManualWordForWord) {
  if (manualwalk::InChild()) {
    WalkChild();
    return;
  }
  manualwalk::RunAsNewUser("ManualWalk.DemtilerManualWordForWord");
}

}  // namespace
