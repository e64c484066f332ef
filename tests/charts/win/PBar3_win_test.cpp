// The percentage-bar window offscreen: its edits and their ranges, the label radios, the
// pie box, the messages shown once, the closing after a bar without total, the settings
// file, the page dialog, pictures, a screenshot, and chart kind 8.
#include "charts/win/PBar3.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QFontDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <filesystem>

#include "chartapp/ChartRun.h"
#include "charts/ChartIni.h"
#include "charts/HGrafikLib1.h"
#include "charts/win/ChartFormatDialogs.h"
#include "charts/win/chart_window_fixture.h"
#include "platform/qt/VxClickLabel.h"
#include "charts/win/chart_outputs_util.h"
#include "platform/qt/VxPagePlayer.h"
#include "platform/qt/VxText.h"
#include "support/HSstr1_test_run.h"

using wintest::ModalAnswer;

namespace {

// Each V line reads bar, legend entry, value. Core A holds 1, 1 and 2, a total of 4, so its shares
// are 25, 25 and 50 percent; Core B holds 3 and 1, so 75 and 25, and has no Silt. That gives five
// segments in file order: drawn[0] to drawn[2] belong to Core A, drawn[3] and drawn[4] to Core B.
// Several tests lean on these indexes and totals.
const char *kData =
    ";C: Samples\r\n;D: 8,PBAR.CFG,,0,0,0\r\nL 1,Sand,$0000FF\r\nL 2,Silt,$00C000\r\nL 3,Clay,$FF0000\r\n"
    "T 1,Core A\r\nV 1,1,1\r\nV 1,2,1\r\nV 1,3,2\r\nT 2,Core B\r\nV 2,1,3\r\nV 2,3,1\r\n";

// Fixture for the tests below. SetUp hands the run's file names over through the global
// ChartFiles, and Open builds a window that picks them up. A test that needs other data writes
// P.MVQ again before it calls Open, since the window reads the file while it opens.
class PercentBarWindow : public ChartWindowTest<TChBar> {
 protected:
  PercentBarWindow() : ChartWindowTest(cwChBar, "pbarwin") {}
  void SetUp() override {
    ChartWindowTest::SetUp();
    Keep(PercentBar);
    data_ = Write("P.MVQ", kData);
    ChartFiles.sourceFile = data_;
    ChartFiles.cfgFile = "PBAR.CFG";
  }
  // Builds the window as a run would, but without its modal loop, so the test body keeps control.
  // The controls are filled here only after the settings file was accepted; a test about a refused
  // file therefore makes its window by hand.
  TChBar *Open() {
    auto *w = new TChBar(nullptr, true);
    // Handed to the fixture before anything is read, so the window is already known there if a
    // later step fails.
    w_ = w;
    if (w->ReadCFGFile()) w->ParamsToControls();
    return Show();
  }
  // Pixels of the shown chart near a colour.
  static int Count(const QImage &img, QColor want) {
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) {
        const QColor c = img.pixelColor(x, y);
        // Each comparison adds 0 or 1. All three channels must lie less than 40 from the wanted
        // one: for pure red that means red from 216 up, with green and blue at 39 at most.
        n += std::abs(c.red() - want.red()) < 40 && std::abs(c.green() - want.green()) < 40 &&
             std::abs(c.blue() - want.blue()) < 40;
      }
    return n;
  }
  std::string data_;
};

TEST_F(PercentBarWindow, OpensOnTheRunsSourceAndDrawsTheBars) {
  TChBar *w = Open();
  EXPECT_EQ(w->SourceFileName, data_);
  EXPECT_EQ(w->CfgFileName, "PBAR.CFG");
  EXPECT_TRUE(std::filesystem::exists(User("PBAR.CFG")));  // created from the start values
  EXPECT_EQ(ChartFiles.targetFile, dir_.Path("P.WMF"));
  ASSERT_NE(w->PaintBox1->page(), nullptr);
  EXPECT_EQ(w->Model.data.barCount, 2);
  // Three segments of Core A and two of Core B. The entry without a value in Core B yields no
  // segment, not one of width zero.
  EXPECT_EQ(w->Model.drawn.size(), 5u);
  EXPECT_TRUE(w->rbNix->isChecked());
  // Distance and font of the segment labels have no use while no label is chosen, so both controls
  // start disabled.
  EXPECT_FALSE(w->edis->isEnabled());
  EXPECT_FALSE(w->ekfo->isEnabled());
  EXPECT_FALSE(w->Button5->isVisible());
  EXPECT_TRUE(dialogIds.empty());
  EXPECT_TRUE(boxes.empty());
}

TEST_F(PercentBarWindow, EditsTakeValuesInTheirRangesOnly) {
  TChBar *w = Open();
  // One row per whole-number edit: a text it must take, the number expected from it, a text it
  // must refuse, and the variable behind it. Most rows sit right on a limit, such as 500 against
  // 501 or 50 against 49, so a limit moved by one fails here; "x" stands for text that is no
  // number.
  struct Case {
    QLineEdit *edit;
    const char *good;
    int32_t want;
    const char *bad;
    int32_t *value;
  } cases[] = {
      {w->ebh, "80", 80, "4", &PercentBar.barHeight},
      {w->ecth, "40", 40, "501", &PercentBar.barDistance},
      {w->esth, "5", 5, "0", &PercentBar.lineThickness},
      {w->elth, "2", 2, "6", &PercentBar.columns},
      {w->elegx, "60", 60, "201", &PercentBar.legXValue},
      {w->elegy, "40", 40, "x", &PercentBar.legYValue},
      {w->eml, "0", 0, "-1", &PercentBar.innerLeft},
      {w->emo, "500", 500, "501", &PercentBar.innerTop},
      {w->edis, "-500", -500, "-501", &PercentBar.percentDistance},
      {w->epc, "-100", -100, "101", &PercentBar.pieCorrect},
      {w->eppc, "50", 50, "49", &PercentBar.piePercent},
      {w->epLn, "8", 8, "9", &w->Model.pieRows},
      {w->epCo, "1", 1, "0", &w->Model.pieColumns},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.edit->objectName().toStdString());
    // Some of these edits are disabled in the start state, such as the label distance and the pie
    // percentage, and a disabled widget takes no key strokes.
    c.edit->setEnabled(true);
    Type(c.edit, c.good);
    EXPECT_EQ(*c.value, c.want);
    // The refused text comes after the good one on purpose: the variable must still hold the good
    // number, and the edit must show it again in place of what was typed.
    Type(c.edit, c.bad);
    EXPECT_EQ(*c.value, c.want);
    EXPECT_EQ(GetText(c.edit), IntStr(c.want));
  }
  // The legend share is a double, so it stands outside the table of whole numbers. 96 is refused
  // and 12.5 stays in both the setting and the edit.
  Type(w->eleg, "12.5");
  EXPECT_DOUBLE_EQ(PercentBar.legend, 12.5);
  Type(w->eleg, "96");
  EXPECT_DOUBLE_EQ(PercentBar.legend, 12.5);
  EXPECT_EQ(GetText(w->eleg), "12.5");
  EXPECT_TRUE(w->elegfo->isEnabled());
  // Zero is a valid entry, and the font label of the legend is disabled with it.
  Type(w->eleg, "0");
  EXPECT_FALSE(w->elegfo->isEnabled());
  EXPECT_TRUE(dialogIds.empty());
}

TEST_F(PercentBarWindow, RadiosChooseTheSegmentLabels) {
  TChBar *w = Open();
  w->rbPercent->click();
  EXPECT_EQ(PercentBar.caption, 1);
  EXPECT_TRUE(w->edis->isEnabled());
  EXPECT_TRUE(w->ekfo->isEnabled());
  // Sand is 1 of Core A's total of 4, hence 25.0 percent. The label is read from the drawn
  // segments, so this also proves that the click drew the chart again.
  EXPECT_EQ(w->Model.drawn[0].label, "25.0%");
  w->rbValue->click();
  EXPECT_EQ(PercentBar.caption, 2);
  // Clay of Core A, labelled with its plain value instead of its share of 50 percent.
  EXPECT_EQ(w->Model.drawn[2].label, "2");
  w->rbNix->click();
  EXPECT_EQ(PercentBar.caption, 0);
  EXPECT_FALSE(w->edis->isEnabled());
  EXPECT_EQ(w->Model.drawn[0].label, "");
  // A label kind beyond the three reads as none.
  PercentBar.caption = 5;
  // The stray number is put right in the setting itself, not just in what the radios show.
  w->ParamsToControls();
  EXPECT_EQ(PercentBar.caption, 0);
  EXPECT_TRUE(w->rbNix->isChecked());
}

TEST_F(PercentBarWindow, PieBoxSwitchesToPiesAndShowsTheGrid) {
  TChBar *w = Open();
  EXPECT_FALSE(w->eppc->isEnabled());
  w->xPieChart->click();
  EXPECT_EQ(PercentBar.pieChart, 1);
  EXPECT_TRUE(w->eppc->isEnabled());
  EXPECT_TRUE(w->epc->isEnabled());
  // Two pies on upright A4: one column, two rows, shown in the edits.
  EXPECT_EQ(GetText(w->epCo), "1");
  EXPECT_EQ(GetText(w->epLn), "2");
  ASSERT_EQ(w->Model.drawn.size(), 5u);
  // A slice carries its angle in sweep, so a positive value shows that pies were drawn and not
  // bars.
  EXPECT_GT(w->Model.drawn[0].sweep, 0);
  // The edits are changed one after the other, and each change is applied by itself. The check
  // waits until both are in, when the grid is two columns by one row.
  Type(w->epCo, "2");
  Type(w->epLn, "1");
  // drawn[3] is the first slice of the second pie. All slices of a pie share its box, so equal
  // tops mean that both pies stand in one row.
  EXPECT_EQ(w->Model.drawn[3].box.top, w->Model.drawn[0].box.top);  // side by side now
  w->xLabel->click();
  EXPECT_EQ(PercentBar.showLabel, 0);
  EXPECT_FALSE(w->elfo->isEnabled());
}

TEST_F(PercentBarWindow, MessagesOfFarNumbersShowOncePerWindow) {
  // Two legend numbers and two bar numbers are out of range, four bad lines in all. Each kind
  // gives one message, so two boxes are expected. The last line is a valid legend entry, but no
  // valid bar remains.
  Write("P.MVQ", ";D: 8,PBAR.CFG\r\nL 200,Far\r\nL 201,Far\r\nV 40,1,1\r\nV 41,1,1\r\nL 1,A,$FF\r\n");
  TChBar *w = Open();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0], MsgText(423) + "|" + MsgText(2330));
  EXPECT_EQ(boxes[1], MsgText(423) + "|" + MsgText(2038));
  // No bar was read: every drawing reads the file again, without the messages.
  w->Button1Click();
  w->Button1Click();
  EXPECT_EQ(boxes.size(), 2u);
  EXPECT_EQ(w->Model.data.barCount, 0);
}

// Bars that find no room above the legend even at their thinnest are named in a notice when
// the window opens and when the person asks for the chart again, and drawn are the others.
TEST_F(PercentBarWindow, BarsWithoutRoomAreNamedInANotice) {
  // All 32 bars have both legend entries, so every bar that is drawn adds exactly two segments.
  std::string text = ";D: 8,PBAR.CFG\r\nL 1,Sand,$FF\r\nL 2,Silt,$FF00\r\n";
  for (int t = 1; t <= 32; ++t)
    text += "T " + IntStr(t) + ",Bohrkern " + IntStr(t) + "\r\nV " + IntStr(t) + ",1,2\r\nV " + IntStr(t) + ",2,3\r\n";
  Write("P.MVQ", text);
  TChBar *w = Open();
  // How many bars fit follows from the layout, so the number is taken from the model. The bounds
  // make sure that the case is real: some bars drawn, some left out.
  const int drawn = w->Model.barsDrawn;
  ASSERT_GT(drawn, 1);
  ASSERT_LT(drawn, 32);
  ASSERT_EQ(dialogIds.size(), 1u);
  EXPECT_EQ(dialogIds[0], kPbBarsLeftOut);
  // The notice gives the range left out and its count. Were 20 bars drawn, it would read "21-32
  // (12)".
  EXPECT_EQ(dialogExtras[0], IntStr(drawn + 1) + "-32 (" + IntStr(32 - drawn) + ")");
  EXPECT_EQ(w->Model.drawn.size(), static_cast<size_t>(2 * drawn));
  EXPECT_NE(w->PaintBox1->page(), nullptr);
  // Asking for the chart again repeats the notice with the same text, unlike the messages for
  // numbers out of range, which show once per window.
  QTest::mouseClick(w->Button1, Qt::LeftButton);
  ASSERT_EQ(dialogIds.size(), 2u);
  EXPECT_EQ(dialogExtras[1], dialogExtras[0]);
}

TEST_F(PercentBarWindow, ABarWithoutTotalClosesTheWindowAfterTheDrawing) {
  // Bar 1 has a single value of 0, so there is no total to take shares of. Bar 2 is sound and the
  // page still gets drawn.
  Write("P.MVQ", ";D: 8,PBAR.CFG\r\nL 1,A,$FF\r\nV 1,1,0\r\nV 2,1,5\r\n");
  TChBar *w = Open();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], MsgText(423) + "|" + MsgText(2037));
  EXPECT_NE(w->PaintBox1->page(), nullptr);
  // Pending events are run before the check, because the window need not be gone by the time Show
  // returns.
  QApplication::processEvents();
  EXPECT_FALSE(w->isVisible());
}

TEST_F(PercentBarWindow, ReadingErrorShowsTheStackAndDrawsNothing) {
  Write("P.MVQ", ";D: 8,PBAR.CFG\r\nL 1,A,$FF\r\nV 1,x,1\r\n");
  TChBar *w = Open();
  ASSERT_EQ(dialogIds.size(), 1u);
  // The line number counts from 1 and includes the descriptor line, so the V line is the third.
  // The dialog also quotes the line as it stands in the file.
  EXPECT_EQ(dialogExtras[0], "Chart kind 8, line 3: V 1,x,1");
  EXPECT_EQ(w->PaintBox1->page(), nullptr);
}

TEST_F(PercentBarWindow, SettingsFileKeepsTheWindowSizeAndAFailedOneIsNotWrittenOver) {
  TChBar *w = Open();
  w->resize(1040, 820);
  w->Button3Click();
  ChartIni ini;
  ASSERT_TRUE(ini.Load(User("PBAR.CFG")));
  EXPECT_EQ(ini.Get("PSystem", "FormHeight", ""), "1040");
  EXPECT_EQ(ini.Get("PSystem", "FormWidth", ""), "820");
  // A file of another unit is refused and stays as it was after the close.
  delete w_.data();
  const std::string other = "[ID]\r\nUnit-ID=76\r\n";
  Write("user/PBAR.CFG", other);
  auto *again = new TChBar(nullptr, true);
  w_ = again;
  // Open is not used here because the refusal itself is checked. The window then drops the file
  // name, which leaves it nothing to write to when it closes.
  EXPECT_FALSE(again->ReadCFGFile());
  EXPECT_TRUE(again->CfgFileName.empty());
  Show();
  again->Button3Click();
  EXPECT_EQ(ReadAll(User("PBAR.CFG")), other);
  ASSERT_FALSE(dialogIds.empty());
  EXPECT_EQ(dialogIds[0], 74080401);
}

TEST_F(PercentBarWindow, ColourAndFontDialogsChangeNothingOnCancel) {
  TChBar *w = Open();
  // A value that neither dialog below offers, so a change by the cancelled one would show.
  PercentBar.lineColor = 0x123456;
  {
    ModalAnswer a("ColorDialog1", [](QWidget *d) {
      auto *c = static_cast<QColorDialog *>(d);
      c->setCurrentColor(Qt::green);
      // The colour is picked first and then cancelled; closing an untouched dialog would prove
      // nothing.
      c->reject();
    });
    QTest::mouseClick(w->lscol, Qt::LeftButton);
    EXPECT_TRUE(a.Done());
  }
  EXPECT_EQ(PercentBar.lineColor, 0x123456);
  {
    ModalAnswer a("ColorDialog1", [](QWidget *d) {
      auto *c = static_cast<QColorDialog *>(d);
      c->setCurrentColor(QColor(0, 255, 0));
      c->accept();
    });
    QTest::mouseClick(w->lscol, Qt::LeftButton);
    EXPECT_TRUE(a.Done());
  }
  EXPECT_EQ(PercentBar.lineColor, 0x00FF00);
  // The font label for segment texts is disabled until a label kind is chosen, and a click on it
  // would open no dialog. The copy of the settings is taken after this click, as the click itself
  // changes one of them.
  w->rbPercent->click();
  const PercentBarSettings before = PercentBar;
  for (TClickLabel *l : {w->ekfo, w->elfo, w->elegfo}) {
    ModalAnswer a("FontDialog1", [](QWidget *d) {
      auto *f = static_cast<QFontDialog *>(d);
      f->setCurrentFont(QFont("Courier", 30));
      f->reject();
    });
    QTest::mouseClick(l, Qt::LeftButton);
    EXPECT_TRUE(a.Done()) << l->objectName().toStdString();
  }
  EXPECT_EQ(PercentBar.perTextFont, before.perTextFont);
  EXPECT_EQ(PercentBar.perTextPt, before.perTextPt);
  EXPECT_EQ(PercentBar.legendTextPt, before.legendTextPt);
  EXPECT_EQ(PercentBar.legend2TextPt, before.legend2TextPt);
}

TEST_F(PercentBarWindow, PageDialogResetsThePieGridAndNamesTheTarget) {
  TChBar *w = Open();
  Type(w->epLn, "3");
  Type(w->epCo, "3");
  bool htmlOffered = true;
  // Both start values are the opposite of what is expected or impossible, so the checks also fail
  // if the dialog code did not run.
  int rows = -1;
  ModalAnswer a("TFormat2", [&](QWidget *d) {
    auto *f = static_cast<TFormat2 *>(d);
    // Read while the dialog is open: the grid is already back to 0 then, before anything in the
    // dialog was confirmed.
    rows = w->Model.pieRows;
    htmlOffered = f->rbHTM->isEnabled();
    f->rbBMP->click();
    f->Button1->click();
  });
  w->Button4->click();
  EXPECT_TRUE(a.Done());
  EXPECT_EQ(rows, 0);
  EXPECT_FALSE(htmlOffered);
  EXPECT_EQ(PageSettings.fileFormat, 3);
  EXPECT_EQ(ChartFiles.targetFile, dir_.Path("P.BMP"));
  // The label shows the last 30 characters of the path, so this check needs a target of at least
  // 30 characters; with a shorter one the unsigned subtraction would wrap and substr would throw.
  EXPECT_EQ(GetText(w->Label4), "Out: ..." + ChartFiles.targetFile.substr(ChartFiles.targetFile.size() - 30));
}

TEST_F(PercentBarWindow, JpgAndBmpPassIdentify) {
  TChBar *w = Open();
  for (int format : {2, 3}) {
    // Only the format number is set. The file name takes its ending from it at writing, without a
    // visit to the page dialog.
    PageSettings.fileFormat = format;
    w->Button2Click();
    const std::string name = dir_.Path(format == 2 ? "P.JPG" : "P.BMP");
    ASSERT_TRUE(std::filesystem::exists(name)) << name;
    const std::string info = chartout::Run({"/usr/bin/identify", name});
    // The pattern for bitmaps has no closing blank, because the tool may add a version digit to
    // the name, as in BMP3.
    EXPECT_NE(info.find(format == 2 ? " JPEG " : " BMP"), std::string::npos) << info;
  }
  EXPECT_TRUE(dialogIds.empty());
}

TEST_F(PercentBarWindow, ScreenshotShowsSegmentsAndPiesInTheirColours) {
  TChBar *w = Open();
  w->resize(1100, 850);
  QApplication::processEvents();
  std::filesystem::create_directories(std::string(VX_BIN_DIR) + "/../screenshots");
  for (bool pie : {false, true}) {
    // The box toggles, so it is clicked in the second round only; the first round shows the bars.
    if (pie) w->xPieChart->click();
    w->Button1Click();
    QApplication::processEvents();
    w->grab().toImage().save(QString::fromStdString(std::string(VX_BIN_DIR) + "/../screenshots/percent_" +
                                                    (pie ? "pies" : "bars") + ".png"));
    const QImage box = w->PaintBox1->grab().toImage();
    // Segment boxes are in paper units and the picture is in pixels. With a paper 2100 units wide
    // and a box of 420 pixels the factor is 0.2, and x = 1000 lands on pixel 200. This takes the
    // paper to fill the whole paint box.
    const double sx = double(box.width()) / PaperWidth10(), sy = double(box.height()) / PaperHeight10();
    // Each segment's middle shows its legend colour.
    for (const DrawnSegment &s : w->Model.drawn) {
      // For a bar this is the middle of the segment; for a slice it is the centre of the pie, from
      // where the point is moved outwards below.
      int32_t x = (s.box.left + s.box.right) / 2, y = (s.box.top + s.box.bottom) / 2;
      if (pie) {
        // Half way out along the slice's middle angle.
        const double mid = [&] {
          double start = 0;
          for (const DrawnSegment &o : w->Model.drawn) {
            // Comparing addresses works because both loops run over references into the same
            // vector.
            if (&o == &s) break;
            if (o.bar == s.bar) start += o.sweep;
          }
          return start + s.sweep / 2;
        }();
        // The box is as wide as the pie, so a quarter of it is half the radius: a box of 800 gives
        // a radius of 400 and a point 200 from the centre.
        const vxgdi::Point q = PiePoint(x, y, (s.box.right - s.box.left) / 4.0, mid);
        x = q.x;
        y = q.y;
      }
      const QColor c = box.pixelColor(int(x * sx), int(y * sy));
      const int32_t want = w->Model.data.legend[static_cast<size_t>(s.legend)].colour;
      // The match is exact, with no tolerance. It holds because the label radios are left on none,
      // so no text covers the point.
      EXPECT_EQ(c.red(), vxgdi::RedOf(want)) << s.bar << "/" << s.legend << (pie ? " pie" : " bar");
      EXPECT_EQ(c.green(), vxgdi::GreenOf(want));
      EXPECT_EQ(c.blue(), vxgdi::BlueOf(want));
    }
  }
  EXPECT_GT(Count(w->PaintBox1->grab().toImage(), QColor(255, 0, 0)), 10);  // the red grid
}

TEST_F(PercentBarWindow, KindEightOpensTheWindow) {
  InstallPercentBarWindow();
  QWidget owner;
  bool opened = false;
  size_t segments = 0;
  // RunChartFile blocks until the window closes, so the answer must be set up before the call.
  // What the test wants to know is copied out while the window still lives; Escape then ends the
  // run.
  ModalAnswer a("TChBar", [&](QWidget *d) {
    auto *w = static_cast<TChBar *>(d);
    opened = w->SourceFileName == data_ && w->CfgFileName == "PBAR.CFG";
    segments = w->Model.drawn.size();
    QTest::keyClick(w, Qt::Key_Escape);
  });
  EXPECT_EQ(RunChartFile(&owner, data_, false), 0);
  EXPECT_TRUE(a.Done());
  EXPECT_TRUE(opened);
  EXPECT_EQ(segments, 5u);
  EXPECT_EQ(OpenChartWindows[cwChBar], nullptr);
  EXPECT_TRUE(std::filesystem::exists(User("PBAR.CFG")));
}

}  // namespace
