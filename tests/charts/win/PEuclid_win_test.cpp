// The Euclidean analysis window opened through the dispatcher (kind 80), offscreen: a
// cluster run through the dendrogram, which hands back the leaf order, the report, the chart
// file and the point diagram; the options and a refused data file.
#include "charts/win/PEuclid.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <filesystem>

#include "chartapp/ChartRun.h"
#include "charts/HGrafikLib1.h"
#include "charts/win/PDendro2.h"
#include "charts/win/PDia2.h"
#include "common/vx_file_text.h"
#include "common/vx_tmpdir.h"
#include "platform/qt/VxText.h"
#include "support/HSfil2.h"
#include "support/HSmes3.h"
#include "support/HSstr1.h"
#include "support/hserr2.h"
#include "support/win/win_test_util.h"

using wintest::DriveWindow;
using wintest::ModalAnswer;
namespace fs = std::filesystem;

namespace {

int dialogs = 0;
std::string lastDialog;
void CountDialog(void *, const std::string &message, const std::string &extra, bool) {
  ++dialogs;
  lastDialog = message + " | " + extra;
}

const char kData[] =
    ";C: T.MVQ : taxa\r\n;D: 80,EU.CFG,,0,0,0\r\nHEADER\r\nNumerical taxonomy [Window]|01|1\r\nEND\r\n"
    "CHARS\r\n01\tLength\r\n02\tWidth\r\nEND\r\nAPPLIED\r\n1V,1B,2D,\r\n"
    "INFO\r\nAlpha|01|2\r\n\r\n\r\n-130\t-140\r\nDATA\r\n1;4;3.5;7.2\r\n2;4;1.0;99\r\nIDNUM;11\r\n"
    "INFO\r\nBeta|01|2\r\n\r\n\r\n-131\t-141\r\nDATA\r\n1;4;3.6;7.0\r\n2;4;1.1;99\r\nIDNUM;12\r\n"
    "INFO\r\nGamma|01|2\r\n\r\n\r\n\r\nDATA\r\n1;4;9.0;12.0\r\n2;4;3.0;99\r\nIDNUM;13\r\n"
    "INFO\r\nDelta|01|2\r\n\r\n\r\n-133\t-143\r\nDATA\r\n1;4;9.2;12.5\r\nIDNUM;14\r\n";

class EuclidWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    savedDialog_ = ErrorDialogHook;
    savedUserData_ = UserDataDir;
    savedProgramDir_ = ProgramDir;
    ErrorDialogHook = CountDialog;
    dialogs = 0;
    ASSERT_TRUE(dir_.Ok());
    fs::create_directories(dir_.Path("user"));
    UserDataDir = dir_.Path("user");
    ProgramDir = VX_BIN_DIR;  // the report's conversion table
    ResetChartRun();
    ASSERT_TRUE(CreateErrorStack());
    ClearErrorStack();
    ASSERT_EQ(LoadMessageFile(std::string(VX_BIN_DIR) + "/VENDRIX2.MSG", kMessagesReset, 'E'), 0);
    ASSERT_EQ(LoadMessageFile(std::string(VX_BIN_DIR) + "/MVQ24.MSG", kMessagesMerge, 'E'), 0);
    InstallEuclidWindow();
    InstallPointDiagramWindow();
  }
  void TearDown() override {
    ErrorDialogHook = savedDialog_;
    UserDataDir = savedUserData_;
    ProgramDir = savedProgramDir_;
    ClearErrorStack();
    ResetChartRun();
    ClearMessageTable();
  }
  std::string Write(const std::string &name, const std::string &text) {
    VxWriteFile(dir_.Path(name), text);
    return dir_.Path(name);
  }
  std::string Path(const std::string &name) const { return dir_.Path(name); }
  VxTempDir dir_{"euclidwin"};
  decltype(ErrorDialogHook) savedDialog_;
  std::string savedUserData_, savedProgramDir_;
};

// A source picked under a name with an umlaut is taken and names the target.
TEST_F(EuclidWindow, TakesAPickedSourceWithAnUmlaut) {
  const std::string data = Write("T.MVQ", kData);
  const std::string other = Write("Fundst\xC3\xA4tte.MVQ", kData);
  QWidget owner;
  std::string shown, target;
  ModalAnswer a("TEuclid", [&](QWidget *d) {
    auto *w = static_cast<TEuclid *>(d);
    ModalAnswer pick("ChartOpenFile", [&](QWidget *f) { wintest::AnswerFileDialog(f, other); });
    QTest::mouseClick(w->bsfile, Qt::LeftButton);
    EXPECT_TRUE(pick.Done());
    shown = GetText(w->esfile);
    target = GetText(w->etfile);
    w->close();
  });
  EXPECT_EQ(RunChartFile(&owner, data, false), 0);
  EXPECT_TRUE(a.Done());
  EXPECT_EQ(shown, Path("Fundst\xE4tte.MVQ"));
  EXPECT_EQ(target, Path("Fundst\xE4tte.WMF"));
}

TEST_F(EuclidWindow, ClusterReportChartAndDiagram) {
  const std::string data = Write("T.MVQ", kData);
  QWidget owner;
  bool dendrogramShown = false, diagramShown = false, hiddenMeanwhile = false;
  std::vector<int32_t> leaf;
  std::string diagramSource;
  ModalAnswer a("TEuclid", [&](QWidget *d) {
    auto *w = static_cast<TEuclid *>(d);
    EXPECT_EQ(GetText(w->esfile), data);
    EXPECT_EQ(GetText(w->etfile), Path("T.WMF"));
    EXPECT_EQ(GetText(w->ecfgfile), "EU.CFG");
    EXPECT_EQ(GetText(w->Button1), "&Cluster");
    EXPECT_EQ(GetText(w->Label6), "Characteristic 1");
    EXPECT_TRUE(w->Button1->isEnabled());
    EXPECT_FALSE(w->Button2->isEnabled());
    EXPECT_FALSE(w->Button3->isEnabled());
    EXPECT_FALSE(w->cbM1->isEnabled());
    ModalAnswer b("Tdendrogramm", [&](QWidget *p) {
      auto *t = static_cast<Tdendrogramm *>(p);
      dendrogramShown = t->MergeListName == Path("T.CLT");
      hiddenMeanwhile = !w->isVisible() && !w->isEnabled();
      QTest::mouseClick(t->Button2, Qt::LeftButton);  // writes the chart: the report follows
      QTest::mouseClick(t->Button3, Qt::LeftButton);
    });
    QTest::mouseClick(w->Button1, Qt::LeftButton);
    EXPECT_TRUE(b.Done());
    EXPECT_TRUE(w->isVisible() && w->isEnabled());
    EXPECT_TRUE(w->DataRead);
    EXPECT_TRUE(w->DendrogramWritten);
    leaf.assign(w->LeafPositions.begin(), w->LeafPositions.begin() + 5);
    EXPECT_TRUE(w->Button2->isEnabled());
    EXPECT_TRUE(w->Button3->isEnabled());
    ASSERT_EQ(w->cbM1->count(), 3);
    EXPECT_EQ(w->cbM2->itemText(2).toStdString(), "Width (average)");
    wintest::SaveShot(w, "euclid_after_run");
    QTest::mouseClick(w->Button2, Qt::LeftButton);
    w->cbM2->setCurrentIndex(2);
    ModalAnswer c("Tpdiagr2", [&](QWidget *p) {
      auto *pd = static_cast<Tpdiagr2 *>(p);
      diagramSource = pd->SourceFileName;
      diagramShown = !w->isVisible();
      QTest::keyClick(pd, Qt::Key_Escape);
    });
    QTest::mouseClick(w->Button3, Qt::LeftButton);
    EXPECT_TRUE(c.Done());
    QTest::mouseClick(w->Button4, Qt::LeftButton);
  });
  EXPECT_EQ(RunChartFile(&owner, data, false), 0);
  EXPECT_TRUE(a.Done());
  EXPECT_TRUE(dendrogramShown);
  EXPECT_TRUE(hiddenMeanwhile);
  EXPECT_TRUE(diagramShown);
  EXPECT_EQ(diagramSource, Path("T_Diagramm.MVQ"));
  EXPECT_EQ(dialogs, 0) << lastDialog;
  // Every item has its leaf position; the two pairs lie side by side.
  std::vector<int32_t> sorted(leaf.begin(), leaf.begin() + 4);
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, (std::vector<int32_t>{1, 2, 3, 4}));
  EXPECT_EQ(leaf[4], 0);
  EXPECT_EQ(std::abs(leaf[0] - leaf[1]), 1);
  EXPECT_EQ(std::abs(leaf[2] - leaf[3]), 1);
  // The report, the similarity table, the chart file and the diagram stay; the work files,
  // the marked text and (by the dispatcher) the layout file are gone.
  for (const char *f : {"T.RTF", "T.DAT", "T.RES", "T_Chart.MVQ", "T_Diagramm.MVQ", "T.WMF"})
    EXPECT_TRUE(fs::exists(Path(f))) << f;
  for (const char *f : {"T.LST", "T.MTX", "T.DIS", "T.CLT", "T.MDS", "T.ASC", "T.TMP", "T_Diagramm.CFG"})
    EXPECT_FALSE(fs::exists(Path(f))) << f;
  const std::string dat = VxReadFile(Path("T.DAT"));
  EXPECT_EQ(dat.substr(0, 2), IntStr(leaf[0]) + "\t");
  const std::string dia = VxReadFile(Path("T_Diagramm.MVQ"));
  EXPECT_NE(dia.find("LABEL X;Length (min value)\r\nLABEL Y;Width (average)\r\n"), std::string::npos) << dia;
  EXPECT_EQ(std::count(dia.begin(), dia.end(), '\n'), 5 + 3);  // Delta has no width
  EXPECT_EQ(OpenChartWindows[cwEuclid], nullptr);
}

// As a person runs it: Cluster, Quit on the dendrogram: the window is back in its run with
// Chart and Diagram to click; the diagram's close brings it back again.
TEST_F(EuclidWindow, ComesBackWithChartAndDiagramAfterTheDendrogram) {
  const std::string data = Write("T.MVQ", kData);
  QWidget owner;
  bool backAfterDendrogram = false, chart = false, diagram = false, backAfterDiagram = false;
  ModalAnswer a("TEuclid", [&](QWidget *d) {
    auto *w = static_cast<TEuclid *>(d);
    DriveWindow drive(w);
    {
      ModalAnswer quit("Tdendrogramm", [](QWidget *p) { DriveWindow(p).Click("Button3"); });
      ASSERT_TRUE(drive.Click("Button1"));
      EXPECT_TRUE(quit.Done());
    }
    backAfterDendrogram = w->isVisible() && w->isEnabled() && w->InModalLoop();
    chart = wintest::WhyNotClickable(w->Button2, w->Button2->rect().center()).empty();
    diagram = wintest::WhyNotClickable(w->Button3, w->Button3->rect().center()).empty();
    drive.Click("Button2");
    {
      ModalAnswer close("Tpdiagr2", [](QWidget *p) { DriveWindow(p).CloseByFrame(); });
      ASSERT_TRUE(drive.Click("Button3"));
      EXPECT_TRUE(close.Done());
    }
    backAfterDiagram = w->isVisible() && w->isEnabled() && w->InModalLoop();
    drive.Click("Button4");
  });
  EXPECT_EQ(RunChartFile(&owner, data, false), 0);
  EXPECT_TRUE(a.Done());
  EXPECT_TRUE(backAfterDendrogram);
  EXPECT_TRUE(chart);
  EXPECT_TRUE(diagram);
  EXPECT_TRUE(backAfterDiagram);
  EXPECT_TRUE(fs::exists(Path("T_Chart.MVQ")));
  EXPECT_EQ(dialogs, 0) << lastDialog;
  EXPECT_EQ(OpenChartWindows[cwEuclid], nullptr);
}

// Without writing the dendrogram there is no report; with the option off the work files stay.
TEST_F(EuclidWindow, NoReportWithoutWrittenDendrogramAndWorkFilesKept) {
  const std::string data = Write("K.MVQ", kData);
  TEuclid w(nullptr);
  w.SourceFileName = data;
  w.ParamsToControls();
  QTest::mouseClick(w.xdeltemp, Qt::LeftButton);
  EXPECT_FALSE(w.Options.deleteTemp);
  ModalAnswer b("Tdendrogramm", [&](QWidget *p) { QTest::mouseClick(static_cast<Tdendrogramm *>(p)->Button3, Qt::LeftButton); });
  w.Button1Click();
  EXPECT_TRUE(b.Done());
  EXPECT_FALSE(w.DendrogramWritten);
  EXPECT_TRUE(w.DataRead);
  for (const char *f : {"K.LST", "K.MTX", "K.DIS", "K.CLT", "K.MDS", "K.TMP", "K.DAT"}) EXPECT_TRUE(fs::exists(Path(f))) << f;
  EXPECT_FALSE(fs::exists(Path("K.RTF")));
  EXPECT_FALSE(fs::exists(Path("K.ASC")));
  EXPECT_EQ(dialogs, 0) << lastDialog;
}

TEST_F(EuclidWindow, OptionsFollowEachOther) {
  TEuclid w(nullptr);
  EXPECT_FALSE(w.Button1->isEnabled());  // no source yet
  EXPECT_FALSE(w.xText->isEnabled());
  w.SourceFileName = Write("O.MVQ", kData);
  w.ParamsToControls();
  EXPECT_TRUE(w.Button1->isEnabled());
  EXPECT_TRUE(w.xText->isEnabled() && w.xBezneu->isEnabled() && w.xTextfull->isEnabled());
  QTest::mouseClick(w.xText, Qt::LeftButton);
  EXPECT_FALSE(w.Options.text);
  EXPECT_FALSE(w.xTextfull->isChecked());
  EXPECT_FALSE(w.xTextfull->isEnabled());
  EXPECT_FALSE(w.Options.textFull);
  QTest::mouseClick(w.xText, Qt::LeftButton);
  EXPECT_TRUE(w.xTextfull->isEnabled());
  EXPECT_FALSE(w.xTextfull->isChecked());  // turned on again by hand only
  QTest::mouseClick(w.xcluster, Qt::LeftButton);
  EXPECT_FALSE(w.Button1->isEnabled());
  EXPECT_FALSE(w.xText->isEnabled());
  EXPECT_FALSE(w.xBezneu->isEnabled());
  // A source edit naming no file shows the source before.
  w.esfile->setText(QString::fromStdString(Path("none.MVQ")));
  w.esfileExit();
  EXPECT_EQ(GetText(w.esfile), Path("O.MVQ"));
  // An existing file: the target follows it.
  const std::string other = Write("P.MVQ", kData);
  w.esfile->setText(QString::fromStdString(other));
  w.esfileExit();
  EXPECT_EQ(w.SourceFileName, other);
  EXPECT_EQ(GetText(w.etfile), Path("P.WMF"));
  EXPECT_EQ(ChartFiles.targetFile, Path("P.WMF"));
  EXPECT_EQ(w.pos(), QPoint((1600 - w.width()) / 2, (1200 - w.height()) / 2));
}

TEST_F(EuclidWindow, RefusedDataShowsTheErrorAndOpensNoDendrogram) {
  const std::string data = Write("B.MVQ", "CHARS\r\n01\tx\r\nEND\r\nAPPLIED\r\n1V,zB,\r\nINFO\r\na\r\nDATA\r\n1;4;1;2\r\nEND\r\n");
  TEuclid w(nullptr);
  w.SourceFileName = data;
  w.ParamsToControls();
  ModalAnswer never("Tdendrogramm", [](QWidget *p) { static_cast<Tdendrogramm *>(p)->close(); });
  w.Button1Click();
  EXPECT_FALSE(never.Done());
  EXPECT_EQ(dialogs, 1);
  EXPECT_NE(lastDialog.find("1V,zB,"), std::string::npos) << lastDialog;
  EXPECT_FALSE(w.DataRead);
  EXPECT_FALSE(w.Button2->isEnabled());
  EXPECT_FALSE(fs::exists(Path("B.MTX")));
}

// The dendrogram opened by a click on Cluster or by Alt+C typed in the data file edit, and left
// by Quit, Alt+Q or Esc, after the data file was picked in its edit: the window comes back with
// Chart and Diagram to click (the data file edit, left as it was, does not count as a new file).
TEST_F(EuclidWindow, ChartAndDiagramStayAfterTheDendrogramLeftByTheKeyboard) {
  const std::string data = Write("T.MVQ", kData);
  // Cluster by a click, or by Alt+C with the focus still in the data file edit.
  enum Start { kClickCluster, kAltC };
  enum Leave { kQuitButton, kAltQ, kEsc };
  const struct {
    Start start;
    Leave leave;
  } rows[] = {{kClickCluster, kQuitButton}, {kClickCluster, kAltQ}, {kClickCluster, kEsc},
              {kAltC, kQuitButton},         {kAltC, kAltQ},         {kAltC, kEsc}};
  for (const auto &r : rows) {
    SCOPED_TRACE(std::to_string(r.start) + "/" + std::to_string(r.leave));
    QWidget owner;
    bool chart = false, diagram = false, left = false;
    ModalAnswer a("TEuclid", [&](QWidget *d) {
      auto *w = static_cast<TEuclid *>(d);
      DriveWindow drive(w);
      ASSERT_TRUE(drive.Click(w->esfile));
      {
        ModalAnswer quit("Tdendrogramm", [&](QWidget *p) {
          DriveWindow dp(p);
          if (r.leave == kQuitButton) dp.Click("Button3");
          else if (r.leave == kAltQ) dp.Key(Qt::Key_Q, Qt::AltModifier);
          else dp.Key(Qt::Key_Escape);
          left = wintest::WaitGone(p, 2000);
          if (!left) wintest::GiveUp(p);
        });
        if (r.start == kClickCluster) {
          ASSERT_TRUE(drive.Click("Button1"));
        } else {
          ASSERT_EQ(QApplication::focusWidget(), w->esfile);
          ASSERT_TRUE(drive.Key(Qt::Key_C, Qt::AltModifier));
          // The button's shortcut clicks it as the mouse does, shown pressed for a moment.
          wintest::WaitUntil([&] { return quit.Done() && w->isEnabled(); }, wintest::kStateMs);
        }
        EXPECT_TRUE(quit.Done());
      }
      EXPECT_TRUE(w->DataRead);
      chart = wintest::WhyNotClickable(w->Button2, w->Button2->rect().center()).empty();
      diagram = wintest::WhyNotClickable(w->Button3, w->Button3->rect().center()).empty();
      drive.Click("Button4");
    });
    EXPECT_EQ(RunChartFile(&owner, data, false), 0);
    EXPECT_TRUE(a.Done());
    EXPECT_TRUE(left);
    EXPECT_TRUE(chart);
    EXPECT_TRUE(diagram);
  }
}

}  // namespace
