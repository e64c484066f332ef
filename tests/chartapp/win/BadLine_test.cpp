// A chart data file with one bad line, opened in MGraph2 as a person opens it (as the
// program's argument, and with the load button's file dialog): the error box names the
// chart kind, the line number and the line, for every kind MGraph2 lists. The box comes once:
// the chart window and MGraph2 activated again after it do not read the file again.
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "chartapp/ChartKinds.h"
#include "chartapp/ChartRun.h"
#include "chartapp/win/MGMain.h"
#include "charts/win/HGrafikWin.h"
#include "common/vx_tmpdir.h"
#include "platform/qt/VxText.h"
#include "support/HSReg1.h"
#include "support/HSfil2.h"
#include "support/HSmes3.h"
#include "support/hserr2.h"
#include "support/win/HWError3.h"
#include "support/win/HWFileSelect3.h"
#include "support/win/win_drive.h"
#include "support/win/win_test_util.h"
#include "tests/chartapp/mgraph_saved_state.h"
#include "tests/chartapp/win/mgraph2_drive.h"
#include "tests/chartapp/win/real_chart_windows.h"
#include "tests/chartapp/win/sample_folder.h"

namespace fs = std::filesystem;

namespace {

struct BadLineCase {
  const char *file;
  int kind;
  const char *text;     // the file, lines ending in CR LF
  const char *message;  // the box's cause
  const char *extra;    // the box's extra text: kind, line number, line
  std::vector<const char *> run = {};  // buttons of an analysis window that read the data
};

// Each beside the samples, whose configuration, raster, list and pattern files it uses.
const BadLineCase kBadLines[] = {
    {"BAD1.MVQ", 1,
     ";C: Ranges\r\n;D: 1,RANGES.CFG,BEDS.PSC\r\nArietites bucklandi\t10\t18\r\nPsiloceras planorbis\tx\t14\r\n",
     "Invalid number", "Chart kind 1, line 4: Psiloceras planorbis\tx\t14"},
    {"BAD2.MVQ", 2, ";C: Taxa in time\r\n;D: 2,TAXATIME.CFG,TIMESCAL.PSC\r\nDATA -25;-5\r\nDATA -15;x\r\n", "Chart: no ;D: line, or a value that is no number",
     "Chart kind 2, line 4: DATA -15;x"},
    {"BAD20.MVQ", 20,
     ";C: Diversity\r\n;D: 20,POLYGON.CFG,TIMESCAL.PSC\r\nPOINT 0;-1\r\nLABEL NAME;Brachiopods\r\nPOINT -10;x\r\n", "Chart: no ;D: line, or a value that is no number",
     "Chart kind 20, line 5: POINT -10;x"},
    {"BAD3.MVQ", 3, ";C: Specimens\r\n;D: 3,LINES.CFG,,0,0,0\r\nDATA;0;2;8\r\nDATA;a;b;c\r\nDATA;10;4;2\r\n", "Invalid number",
     "Chart kind 3, line 4: DATA;a;b;c"},
    {"BAD4.MVQ", 4, ";C: Species\r\n;D: 4,PRESENCE.CFG,PRESENCE.LST,0,0,0\r\n    1    1\r\n    1    2\r\n    2    x\r\n",
     "Invalid number", "Chart kind 4, line 5:     2    x", {"Button1"}},
    {"BAD11.MVQ", 11, ";C: Similarity\r\n;D: 11,SIMILAR.CFG,PRESENCE.LST,0,0,0\r\n1\t2\t0.8\r\n1\tx\t0.5\r\n", "Invalid number",
     "Chart kind 11, line 4: 1\tx\t0.5", {"Button1"}},
    {"BAD5.MVQ", 5,
     ";C: BAD5.MVQ : Ranges in Ma\r\n;D: 5,ADJUST.CFG,STAGES.PSC\r\nJurassic\tArietites\t199\t193\r\n"
     "Jurassic\tAsteroceras\tx\t191\r\n",
     "Invalid number", "Chart kind 5, line 4: Jurassic\tAsteroceras\tx\t191", {"Button2"}},
    {"BAD6.MVQ", 6,
     ";C: Shells\r\n;D: 6,POINTS.CFG,,0,0,0\r\nLABEL HEAD;Shell size\r\nDATA POINT;12;8;A1;$0000FF\r\n"
     "DATA POINT;x;9;A2;$0000FF\r\n",
     "Invalid number", "Chart kind 6, line 5: DATA POINT;x;9;A2;$0000FF"},
    {"BAD7.MVQ", 7, ";C: Cliff\r\n;D: 7,SECTION.CFG\r\nN;Cliff\r\nD;1;10;0;C0C0C0;1;Marl\r\nD;2;x;20;FFFF00;2;Sandstone\r\n",
     "Invalid number", "Chart kind 7, line 5: D;2;x;20;FFFF00;2;Sandstone"},
    {"BAD8.MVQ", 8, ";C: Grain\r\n;D: 8,GRAIN.CFG,,0,0,0\r\nL 1,Sand,$0000FF\r\nT 1,Core A\r\nV 1,1,5\r\nV 1,x,3\r\n", "Invalid number",
     "Chart kind 8, line 6: V 1,x,3"},
    {"BAD10.MVQ", 10, ";C: Base\r\n;D: 10,BASE.CFG,,0,0,0\r\nC+\r\nSpecies\r\nC-\r\nC-\r\n", "Chart: a line or a field is missing, or a line stands before the line it belongs to",
     "Chart kind 10, line 6: C-"},
    {"BAD30.MVQ", 30, ";C: Plate\r\n;D: 30,PLATE.CFG\r\nS\tx\r\nQ\tSHELL.GIF\r\n", "Invalid number", "Chart kind 30, line 3: S\tx"},
    {"BAD31.MVQ", 31, ";C: Finds\r\n;D: 31,TABLE.CFG\r\n!S1!Species\tLocality\r\nSET COLOUR,1\r\n", "Chart: a line of an unknown kind or with an unknown keyword",
     "Chart kind 31, line 4: SET COLOUR,1"},
    {"BAD32.SVG", 32,
     "<?xml version=\"1.0\"?>\r\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"200\" height=\"120\"\r\n"
     "  viewBox=\"0 0 0 120\">\r\n  <rect x=\"10\" y=\"10\" width=\"180\" height=\"100\" fill=\"none\" stroke=\"black\"/>\r\n"
     "</svg>\r\n",
     "Chart: parameter number or value outside its range (the default is used)", "Chart kind 32, line 3:   viewBox=\"0 0 0 120\">"},
    {"BAD60.MVQ", 60, ";C: Shells\r\n;D: 60,FACTORS.CFG\r\n#1;Length\r\n#2;Width\r\n1;1;12\r\n1;x;8\r\n", "Invalid number",
     "Chart kind 60, line 6: 1;x;8", {"Button1"}},
    {"BAD80.MVQ", 80,
     ";C: TAXA.MVQ : two species\r\n;D: 80,TAXA.CFG,,0,0,0\r\nHEADER\r\nNumerical taxonomy|01|1\r\nEND\r\nCHARS\r\n"
     "01\tLength\r\nEND\r\nAPPLIED\r\n1V,\r\nINFO\r\nArietites|01|2\r\nDATA\r\n1;4;3.5;7.2\r\nIDNUM;11\r\nINFO\r\n"
     "Uptonia|01|2\r\nDATA\r\n1;4;x;12.0\r\nIDNUM;13\r\n",
     "Invalid number", "Chart kind 80, line 19: 1;4;x;12.0", {"Button1"}},
};

// Clicks an analysis window's buttons in turn; once the first box was answered the window
// stays open a while (activated again, as after any box) and is then closed. A window it
// opens to draw in (what the lines before the bad one give) is closed too.
class ChartCloser {
 public:
  ChartCloser(const char *windowClass, std::vector<const char *> run, const std::vector<std::string> &said)
      : class_(windowClass), run_(std::move(run)) {
    open_.start();
    QObject::connect(&timer_, &QTimer::timeout, [this, &said] {
      QWidget *w = QApplication::activeModalWidget();
      if (!w || !w->isVisible() || w->objectName() != class_) return;
      if (!chart_) {
        chart_ = w;
        wintest::DriveWindow d(w);
        for (const char *b : run_)
          if (chart_) d.Click(b);
        return;
      }
      if (said.empty() && open_.elapsed() < wintest::kStateMs) return;
      if (!settle_.isValid()) settle_.start();
      if (settle_.elapsed() < 400) return;
      timer_.stop();
      wintest::DriveWindow(w).CloseByFrame();
    });
    timer_.start(10);
    QObject::connect(&drawn_, &QTimer::timeout, [this] { CloseOtherChartWindow(class_, chart_); });
    drawn_.start(50);
  }

 private:
  QString class_;
  std::vector<const char *> run_;
  QTimer timer_, drawn_;
  QElapsedTimer open_, settle_;
  QPointer<QWidget> chart_;
};

class BadChartLines : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.Ok());
    session_ = std::make_unique<MGraph2Session>();
    StartSampleFolder(dir_.Path());
    if (HasFatalFailure()) return;
    env_ = SampleStartEnv(dir_.Path());
    for (const BadLineCase &c : kBadLines) std::ofstream(dir_.Path(c.file), std::ios::binary) << c.text;
  }
  void TearDown() override {
    delete main_.data();
    session_.reset();
    ResetChartRun();
    ClearMessageTable();
  }
  void Start(const std::vector<std::string> &args) {
    StartMGraph2(main_, args, &env_);
  }
  // The file chosen in the load button's dialog by the name shown below its caption.
  void Load(const std::string &file) { LoadByFileSelect(main_, dir_.Path(), file); }

  VxTempDir dir_{"badlines"};
  std::unique_ptr<MGraph2Session> session_;
  MGraphStartEnv env_;
  QPointer<Tpmainmenu> main_;
};

TEST_F(BadChartLines, TheBoxNamesKindLineNumberAndLine) {
  for (bool byArgument : {true, false}) {
    for (const BadLineCase &c : kBadLines) {
      if (!byArgument && !std::string(c.file).ends_with(".MVQ")) continue;  // the load button lists chart data files
      SCOPED_TRACE(std::string(c.file) + (byArgument ? " as argument" : " by the load button"));
      ClearErrorStack();
      const ChartKindRow *row = FindChartKind(c.kind, true);
      ASSERT_NE(row, nullptr);
      ErrorBoxes boxes;
      ChartCloser chart(row->className, c.run, boxes.said);
      if (byArgument) {
        delete main_.data();
        Start({"mgraph2", dir_.Path(c.file)});
      } else {
        if (!main_) Start({"mgraph2"});
        Load(c.file);
      }
      if (HasFatalFailure()) return;
      EXPECT_TRUE(wintest::WaitUntil([&] { return !boxes.said.empty() && !QApplication::activeModalWidget(); }, wintest::kStateMs));
      // The file is read once: one box, however often MGraph2 and the chart window are
      // activated after it.
      EXPECT_EQ(boxes.said.size(), 1u);
      for (const std::string &said : boxes.said) EXPECT_EQ(said, std::string(c.message) + " | " + c.extra);
      EXPECT_TRUE(wintest::WaitUntil([&] { return main_ && main_->isVisible(); }));  // back after the chart
    }
  }
}

}  // namespace
