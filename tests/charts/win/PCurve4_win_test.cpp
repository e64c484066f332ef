// The line diagram window offscreen: its edits, colour labels and boxes, the scale file,
// the configuration file, a screenshot with the lines at their computed places, and chart
// kind 3 of the dispatcher.
#include "charts/win/PCurve4.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QFontDialog>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "chartapp/ChartRun.h"
#include "charts/ChartIni.h"
#include "charts/HGrafikFormat.h"
#include "charts/HGrafikLib1.h"
#include "charts/LineDiagramParams.h"
#include "charts/win/HGrafikWin.h"
#include "charts/win/chart_outputs_util.h"
#include "common/vx_tmpdir.h"
#include "platform/qt/VxClickLabel.h"
#include "platform/qt/VxPagePlayer.h"
#include "platform/qt/VxText.h"
#include "support/HSfil2.h"
#include "support/HSmes3.h"
#include "support/HSstr1.h"
#include "support/hserr2.h"
#include "support/win/win_test_util.h"
#include "charts/win/chart_window_fixture.h"
#include "common/vx_deadlines.h"

using wintest::ModalAnswer;

namespace {


// Red line 1, blue line 2, over x 0..10.
const char *kData =
    ";C: Lines\r\n;D: 3,LD.CFG,,0,0,0\r\nLABEL HEAD;Two lines\r\nLABEL X;Time\r\nLABEL     1;First\r\n"
    "LABEL     2;Second\r\nDATA;0;2;8\r\nDATA;5;6;4\r\nDATA;10;4;2\r\n";

// The fixture adds two things to the shared window fixture: the global LineDiagram settings, which
// both the window and the tests change, and a small data file with two lines. Every test then
// opens its window through Open, or through the dispatcher for kind 3.
class LineDiagramWindow : public ChartWindowTest<Tpcurv> {
 protected:
  LineDiagramWindow() : ChartWindowTest(cwPcurv, "pcurvwin") {}
  void SetUp() override {
    ChartWindowTest::SetUp();
    // LineDiagram has to be handed to Keep before a window or a test writes to it, since the
    // settings are global and would otherwise carry over into the next test.
    Keep(LineDiagram);
    data_ = Write("LD.MVQ", kData);
  }
  // Opened as the dispatcher opens kind 3: the configuration name is taken whatever the read gave.
  Tpcurv *Open(const std::string &source, const std::string &raster = "") {
    auto *w = new Tpcurv(nullptr, true);
    // The raster file goes into the model before Prepare and Show, so it is already set when the
    // window makes its first drawing.
    w->Model.rasterFile = raster;
    Prepare(w, source, "LD.CFG", true);
    return Show();
  }
  std::string data_;
};

TEST_F(LineDiagramWindow, ShowsTheDiagramAtOnce) {
  Tpcurv *w = Open(data_);
  ASSERT_NE(w->PaintBox1->page(), nullptr);
  EXPECT_EQ(dialogs, 0);
  EXPECT_EQ(GetText(w->ehd), "Two lines");
  EXPECT_EQ(GetText(w->ehx), "Time");
  EXPECT_EQ(GetText(w->LabelR), "Raster file");
  EXPECT_EQ(GetText(w->Label7), "Line colours :");
  EXPECT_EQ(GetText(w->ly2col), "Colour");
  EXPECT_EQ(GetText(w->xPolygon), "Polygone");
  EXPECT_EQ(GetText(w->ey1d), "5");
  EXPECT_EQ(GetText(w->eStaff), "0");
  EXPECT_TRUE(w->erfile->isReadOnly());
  // Each data row holds two values after its x, so the model finds a second line.
  EXPECT_TRUE(w->Model.line2Present);
}

TEST_F(LineDiagramWindow, EditsAndBoxes) {
  Tpcurv *w = Open(data_);
  // The cases run in order on one window, and a refused entry must bring back the last accepted
  // one. So "101" falls back to 5, but "x" falls back to the 12 typed just before it. Reordering
  // the rows changes what they should expect.
  struct Case {
    QLineEdit *edit;
    const char *text, *shown;
    int32_t *value;
    int32_t want;
  } cases[] = {
      {w->ey1d, "101", "5", &LineDiagram.lineThickness, 5},
      {w->ey1d, "12", "12", &LineDiagram.lineThickness, 12},
      {w->ey1d, "x", "12", &LineDiagram.lineThickness, 12},
      {w->eStaff, "4", "4", &w->Model.thicknessStep, 4},
      {w->eStaff, "-1", "4", &w->Model.thicknessStep, 4},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    Type(c.edit, c.text);
    EXPECT_EQ(GetText(c.edit), c.shown);
    EXPECT_EQ(*c.value, c.want);
  }
  struct BoxCase {
    QCheckBox *box;
    int32_t *flag;
  } boxes[] = {{w->xps, &LineDiagram.lineLabel},     {w->xRaster, &LineDiagram.drawRaster},
               {w->xBox, &LineDiagram.legendBox},    {w->xEckig, &LineDiagram.rectangleMode},
               {w->xEinzug, &LineDiagram.indention}, {w->xPolygon, &LineDiagram.polygon},
               {w->xNoXScale, &LineDiagram.noXScale}};
  // Every flag starts at 0, so the first click gives 1 and the second 0. All the boxes are off
  // again afterwards, which the single click on xEckig below relies on to switch step mode on.
  for (const BoxCase &b : boxes) {
    SCOPED_TRACE(b.box->objectName().toStdString());
    QTest::mouseClick(b.box, Qt::LeftButton);
    EXPECT_EQ(*b.flag, 1);
    QTest::mouseClick(b.box, Qt::LeftButton);
    EXPECT_EQ(*b.flag, 0);
  }
  // Step mode draws the steps: line 1 has two points a value and one more at the end.
  QTest::mouseClick(w->xEckig, Qt::LeftButton);
  EXPECT_EQ(w->Model.points[0].size(), 6u);
  Type(w->ehd, "Mine");
  EXPECT_EQ(LineDiagram.header, "Mine");
  EXPECT_EQ(dialogs, 0);
}

TEST_F(LineDiagramWindow, ColourAndFontDialogsObeyCancel) {
  Tpcurv *w = Open(data_);
  {
    // The answer must be in place before the click, because the click opens a modal dialog and
    // comes back only when that is closed. Done then proves that the dialog really came up.
    ModalAnswer a("ColorDialog1", [](QWidget *d) {
      auto *c = static_cast<QColorDialog *>(d);
      c->setCurrentColor(Qt::green);
      c->reject();
    });
    QTest::mouseClick(w->ly2col, Qt::LeftButton);
    EXPECT_TRUE(a.Done());
  }
  // Green was picked in the dialog before it was rejected, so an unchanged start colour shows that
  // the pick is taken over only on accept.
  EXPECT_EQ(LineDiagram.line2Color, kLine2ColourStart);
  {
    ModalAnswer a("ColorDialog1", [](QWidget *d) {
      auto *c = static_cast<QColorDialog *>(d);
      c->setCurrentColor(QColor(0, 255, 0));
      c->accept();
    });
    QTest::mouseClick(w->ly3col, Qt::LeftButton);
    EXPECT_TRUE(a.Done());
  }
  // Colours are held with red in the lowest byte, as in 0x0000FF for red elsewhere in these tests.
  // Green is the middle byte, so this value reads the same in either byte order.
  EXPECT_EQ(LineDiagram.line3Color, 0x00FF00);
  {
    ModalAnswer a("FontDialog1", [](QWidget *d) { static_cast<QFontDialog *>(d)->reject(); });
    QTest::mouseClick(w->lhfo, Qt::LeftButton);
    EXPECT_TRUE(a.Done());
  }
  EXPECT_EQ(LineDiagram.labelPoint, 18);
}

TEST_F(LineDiagramWindow, ScaleFileChosenAndDrawn) {
  Tpcurv *w = Open(data_);
  QTest::mouseClick(w->xBox, Qt::LeftButton);
  // A scale line is a name, a tab and an x value: "Spring" belongs at x = 5.
  const std::string scale = Write("S.PSC", "Spring\t5\r\n");
  // The hook takes the place of the file dialog, so the click on brfile gets its answer without a
  // modal window.
  w->askRasterFile = [&](QWidget *) { return scale; };
  QTest::mouseClick(w->brfile, Qt::LeftButton);
  EXPECT_EQ(GetText(w->erfile), scale);
  ASSERT_EQ(w->Model.scale.size(), 1u);
  // The drawing is kept as a list of records, so the text can be looked up with its exact place: 5
  // page units to the right of where PageX puts x = 5. One matching record is enough.
  bool named = false;
  for (const vxgdi::Record &r : w->PaintBox1->page()->records)
    if (auto t = std::get_if<vxgdi::RecText>(&r)) named |= t->text == "Spring" && t->p.x == w->Model.PageX(5) + 5;
  EXPECT_TRUE(named);
  w->askRasterFile = [](QWidget *) { return std::string(); };  // Cancel keeps the file
  QTest::mouseClick(w->brfile, Qt::LeftButton);
  EXPECT_EQ(w->Model.rasterFile, scale);
}

TEST_F(LineDiagramWindow, ConfigurationWrittenAtCloseButNeverOverAFailedOne) {
  Tpcurv *w = Open(data_);
  Type(w->ey1d, "9");
  w->Close();
  QApplication::processEvents();
  ChartIni ini;
  ASSERT_TRUE(ini.Load(User("LD.CFG")));
  EXPECT_EQ(ini.Get("Block 4", "LineThickness", ""), "9");
  // Unit-ID tells whose configuration a file holds: 78 is the line diagram's, while the 74 written
  // below makes the read fail.
  EXPECT_EQ(ini.Get("ID", "Unit-ID", ""), "78");
  // Another chart's file fails to read; the dispatcher gives the name anyway.
  delete w_.data();
  const std::string text = "[ID]\r\nUnit-ID=74\r\n[Block 4]\r\nLineThickness=33\r\n";
  Write("user/LD.CFG", text);
  // Cleared so that the count below covers only the second opening, which must report the failed
  // read exactly once.
  dialogIds.clear();
  w = Open(data_);
  // Neither the 33 of the refused file nor the 9 of the first window may get through.
  EXPECT_EQ(LineDiagram.lineThickness, 5);  // a new window's value
  EXPECT_EQ(dialogIds.size(), 1u);
  w->Close();
  QApplication::processEvents();
  // The text is compared in full: closing after a failed read must leave the other chart's file as
  // it was.
  EXPECT_EQ(ReadAll(User("LD.CFG")), text);
}

TEST_F(LineDiagramWindow, WritesEveryFormat) {
  Tpcurv *w = Open(data_);
  // The number is both the file format setting and the index into ext: 0 is EMF, 1 WMF, 2 JPG and
  // 3 BMP.
  for (int f : {0, 1, 2, 3}) {
    SCOPED_TRACE(f);
    PageSettings.fileFormat = f;
    w->Button2Click();
    const std::string ext[] = {"EMF", "WMF", "JPG", "BMP"};
    EXPECT_EQ(w->Model.writtenFile, dir_.Path("LD." + ext[f]));
    EXPECT_GT(std::filesystem::file_size(dir_.Path("LD." + ext[f])), 300u);
    EXPECT_EQ(GetText(w->etfile), dir_.Path("LD." + ext[f]));
    if (f >= 2) {  // pictures of the paint box's size, JPG at the page settings' quality
      const std::string got =
          chartout::Run({"/usr/bin/identify", "-format", "%m %w %h %Q", dir_.Path("LD." + ext[f])});
      std::string want = (f == 2 ? "JPEG " : "BMP3 ") + IntStr(w->PaintBox1->width()) + " " +
                         IntStr(w->PaintBox1->height());
      if (f == 2) want += " " + IntStr(PageSettings.jpgQuality);
      // Only the start of the answer is compared, because identify is asked for a quality with
      // both pictures while want holds one for the JPG alone.
      EXPECT_EQ(got.substr(0, want.size()), want);
    }
  }
  EXPECT_EQ(dialogs, 0);
}

TEST_F(LineDiagramWindow, ScreenshotShowsTheLinesAtTheirPlaces) {
  Tpcurv *w = Open(data_);
  // Setting the globals does not redraw anything. The thickness typed below does, and the drawing
  // it causes picks up these colours; a thickness of 20 also makes the lines wide enough to
  // sample.
  LineDiagram.line1Color = 0x0000FF;  // red
  LineDiagram.line2Color = 0xFF0000;  // blue
  Type(w->ey1d, "20");
  QApplication::processEvents();
  wintest::SaveShot(w, "line_diagram_window");
  const QImage img = w->PaintBox1->grab().toImage();
  const QRect r = w->PaintBox1->PageRect();
  const vxgdi::Page &p = *w->PaintBox1->page();
  const double sx = double(r.width()) / p.width, sy = double(r.height()) / p.height;
  // Turns page units into a pixel of the grabbed paint box, where the page fills only PageRect.
  // With a page 2100 units wide shown 420 pixels wide, sx is 0.2 and x = 1000 lies 200 pixels
  // right of the page's left edge.
  auto at = [&](int32_t x, int32_t y) { return img.pixelColor(r.x() + int(x * sx), r.y() + int(y * sy)); };
  const LineDiagramModel &m = w->Model;
  // Line 1 passes through (5, 6), line 2 through (5, 4); halfway along a segment too.
  QColor c = at(m.PageX(5), m.PageY(6));
  EXPECT_GT(c.red(), 180);
  EXPECT_LT(c.blue(), 100);
  c = at(m.PageX(7.5), m.PageY(5));
  EXPECT_GT(c.red(), 180);
  c = at(m.PageX(5), m.PageY(4));
  EXPECT_GT(c.blue(), 180);
  EXPECT_LT(c.red(), 100);
  EXPECT_GT(at(m.PageX(2), m.PageY(1)).lightness(), 240);  // below both lines: white
}

TEST_F(LineDiagramWindow, ScreenshotShowsTheLegendAndTheValueLabels) {
  Tpcurv *w = Open(data_);
  LineDiagram.line1Color = 0x0000FF;  // red
  LineDiagram.line2Color = 0xFF0000;  // blue
  // This click switches the value labels on and also causes the redraw that uses the two colours
  // set above.
  QTest::mouseClick(w->xps, Qt::LeftButton);
  QApplication::processEvents();
  wintest::SaveShot(w, "line_diagram_legend");
  const QImage img = w->PaintBox1->grab().toImage();
  const QRect r = w->PaintBox1->PageRect();
  const vxgdi::Page &p = *w->PaintBox1->page();
  const double sx = double(r.width()) / p.width, sy = double(r.height()) / p.height;
  auto at = [&](int32_t x, int32_t y) { return img.pixelColor(r.x() + int(x * sx), r.y() + int(y * sy)); };
  // Dark pixels inside a text's cell as recorded (the cell's height is the font's).
  auto inked = [&](const std::string &text) {
    // The first record with the text decides. A result of -1 means that no such text was recorded,
    // while 0 means it was recorded but left no dark pixel.
    for (const vxgdi::Record &rec : p.records) {
      auto t = std::get_if<vxgdi::RecText>(&rec);
      if (!t || t->text != text) continue;
      int32_t width = 0;
      for (int32_t a : t->advances) width += a;
      int dark = 0;
      // Samples are taken every second page unit, so where a screen pixel covers several of them
      // it is counted more than once. The limits in the checks are numbers of samples, not of
      // pixels.
      for (int32_t y = t->p.y; y < t->p.y + 40; y += 2)
        for (int32_t x = t->p.x; x < t->p.x + width; x += 2) dark += at(x, y).lightness() < 128;
      return dark;
    }
    return -1;
  };
  // The legend names both lines, each beside a sample of its colour.
  EXPECT_GT(inked("First"), 5);
  EXPECT_GT(inked("Second"), 5);
  // These point into the records of the page on show, so nothing may redraw the window while they
  // are in use.
  const vxgdi::RecText *first = nullptr, *second = nullptr;
  for (const vxgdi::Record &rec : p.records)
    if (auto t = std::get_if<vxgdi::RecText>(&rec)) {
      if (t->text == "First") first = t;
      if (t->text == "Second") second = t;
    }
  ASSERT_TRUE(first && second);
  // The sample: a short thick line left of the name, about halfway down its cell.
  auto sampled = [&](const vxgdi::RecText *t, auto colourTest) {
    // Walks down one column 60 units left of the name, from 10 units above the text's y to 49
    // below it, so the exact height of the sample does not matter.
    for (int32_t y = t->p.y - 10; y < t->p.y + 50; ++y)
      if (colourTest(at(t->p.x - 60, y))) return true;
    return false;
  };
  EXPECT_TRUE(sampled(first, [](QColor c) { return c.red() > 180 && c.blue() < 100 && c.green() < 100; }));
  EXPECT_TRUE(sampled(second, [](QColor c) { return c.blue() > 180 && c.red() < 100 && c.green() < 100; }));
  // A control: blue must not turn up beside the first name, or the two samples could be swapped
  // without notice.
  EXPECT_FALSE(sampled(first, [](QColor c) { return c.blue() > 180 && c.red() < 100; }));
  // Value labels over the points: 6 of line 1 and 4 of line 2 at x 5.
  EXPECT_GT(inked("6"), 2);
  EXPECT_GT(inked("4"), 2);
  // The value 9 is not in the data, so this also shows that the search can come back empty.
  EXPECT_EQ(inked("9"), -1);
}

TEST_F(LineDiagramWindow, AnotherSourceUnfixesTheXLimits) {
  // Overwrites the file from SetUp under the same name, so data_ now leads to a source that fixes
  // the x limits at -3 and 30.
  Write("LD.MVQ", std::string("#MIN\t-3\r\n#MAX\t30\r\n") + kData);
  Tpcurv *w = Open(data_);
  EXPECT_EQ(w->Model.axes.xMin, -3);
  const std::string other = Write("OTHER.MVQ", "DATA;0;1\r\nDATA;10;2\r\n");
  SetText(w->esfile, other);
  // SetText only fills the edit, so the exit handler is called by hand to take over the new name
  // before Button1Click draws from it.
  w->esfileExit();
  w->Button1Click();
  EXPECT_FALSE(w->Model.fixedXMin.has_value());
  EXPECT_FALSE(w->Model.fixedXMax.has_value());
  // The second source starts at x = 0 and fixes no limits, so a minimum still at -3 would be left
  // over from the first one.
  EXPECT_GT(w->Model.axes.xMin, -3);
}

XYFormatValues seenAxes;
// Plays the axis dialog: it copies the values it is offered before touching them, changes three
// and returns true as OK would. The test then compares seenAxes with the last drawing.
bool AnswerAxes(XYFormatValues &v, const XYDialogOptions &o) {
  seenAxes = v;
  EXPECT_TRUE(o.offsetsEnabled);
  v.yMax = 50;
  v.leftInnerMargin = 30;
  v.lineWidth = 7;
  return true;
}

TEST_F(LineDiagramWindow, AxisDialogFixesWhatChangedAndEditsTheInnerMargins) {
  Tpcurv *w = Open(data_);
  // The hook is global, so it is put back right after the click; otherwise later tests would get
  // this canned answer too.
  const XYFormatDialogFn saved = XYFormatDialogHook;
  XYFormatDialogHook = AnswerAxes;
  const double drawnXMin = w->Model.axes.xMin;
  w->Button5Click();
  XYFormatDialogHook = saved;
  EXPECT_EQ(seenAxes.xMin, drawnXMin);  // limits not fixed show the last drawing's
  // Of the axis limits only yMax was changed, and only its flag, number 4, may be set. A value
  // passed back unchanged must not become fixed.
  EXPECT_TRUE(w->Model.overridden[4]);
  EXPECT_FALSE(w->Model.overridden[0]);
  EXPECT_EQ(w->Model.axes.yMax, 50);  // at least the scanned maximum: used, not widened
  EXPECT_EQ(PageSettings.leftInnerMargin, 30);
  EXPECT_EQ(LineDiagram.legLineThickness, 7);
  // The margin is in millimetres and the page in tenths of one, so 30 moves the axis 300 units in
  // from offsetX.
  EXPECT_EQ(w->Model.X0(), PageGeometry.offsetX + 300);
}

TEST_F(LineDiagramWindow, KindThreeOfTheDispatcherOpensTheWindow) {
  InstallLineDiagramWindow();
  const std::string scale = Write("K3.PSC", "Mid\t1\r\n");
  // After ";D:" come the chart kind, the configuration file and the scale file; the second field
  // is left empty here.
  const std::string data = Write("KIND3.MVQ", ";C: Alone\r\n;D: 3,,K3.PSC\r\nDATA;0;1\r\nDATA;2;2\r\n");
  QWidget owner;
  bool shown = false;
  // RunChartFile returns only once the window is closed, so the window has to be examined inside
  // this answer. The outcome is kept in shown and checked afterwards.
  ModalAnswer a("Tpcurv", [&](QWidget *d) {
    auto *w = static_cast<Tpcurv *>(d);
    shown = w->PaintBox1->page() != nullptr && w->SourceFileName == data && w->Model.rasterFile == scale &&
            GetText(w->erfile) == scale;
    QTest::keyClick(w->Button4, Qt::Key_Escape);
  });
  EXPECT_EQ(RunChartFile(&owner, data, false), 0);
  EXPECT_TRUE(a.Done());
  EXPECT_TRUE(shown);
  EXPECT_EQ(ChartFiles.targetFile, dir_.Path("KIND3.WMF"));
  // Closing must also clear the window's slot in the table of open windows.
  EXPECT_EQ(OpenChartWindows[cwPcurv], nullptr);
  EXPECT_EQ(dialogs, 0);
}

// Kind 3 with its configuration file: the window shows the file's name beside the values
// read (the first run writes it at close, the second reads it).
TEST_F(LineDiagramWindow, KindThreeShowsItsConfigurationFile) {
  InstallLineDiagramWindow();
  const std::string data = Write("KC.MVQ", ";C: With CFG\r\n;D: 3,KC.CFG\r\nDATA;0;1\r\nDATA;2;2\r\n");
  QWidget owner;
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    std::string shown;
    ModalAnswer a("Tpcurv", [&](QWidget *d) {
      wintest::DriveWindow w(d);
      shown = GetText(w.Find("ecfile"));
      w.Key(Qt::Key_Escape);
    });
    EXPECT_EQ(RunChartFile(&owner, data, false), 0);
    EXPECT_TRUE(a.Done());
    // Only the second run is checked, since the file does not exist until the first one closes.
    // The folder is cut off and the case levelled before the comparison.
    if (run == 1) EXPECT_EQ(UpperCopy(FileNamePart(shown)), "KC.CFG") << shown;
  }
  EXPECT_TRUE(std::filesystem::exists(User("KC.CFG")));
  EXPECT_EQ(dialogs, 0);
}

// A file of five lines: three are drawn, and one box a drawing names the two left out,
// when the window comes up and when Show is clicked.
TEST_F(LineDiagramWindow, LinesAboveThreeAreNamedOnceADrawing) {
  const std::string five =
      Write("FIVE.MVQ", ";C: Five lines\r\n;D: 3,LD.CFG,,0,0,0\r\nLABEL     1;Ammonites\r\nLABEL     2;Belemnites\r\n"
                        "LABEL     3;Crinoids\r\nLABEL     4;Bivalves\r\nLABEL     5;Brachiopods\r\n"
                        "DATA;0;2;8;3;4;5\r\nDATA;5;6;4;2;1;7\r\nDATA;10;4;2;5;3;1\r\n");
  const std::string three = Write("THREE.MVQ", ";C: Three\r\n;D: 3,LD.CFG,,0,0,0\r\nDATA;0;2;8;3\r\nDATA;5;6;4;2\r\n");
  // The box says what the error's name says.
  FreeErrorNames();
  ASSERT_EQ(LoadErrorFile(std::string(VX_BIN_DIR) + "/MGRAPH.ERR"), 0);
  // Frees the loaded error names however the test ends, since a failed ASSERT leaves the function
  // early.
  struct Names {
    ~Names() { FreeErrorNames(); }
  } names;
  for (const std::string &file : {five, three}) {
    SCOPED_TRACE(file);
    wintest::ErrorBoxAnswers boxes;
    // Each pass needs a window of its own, so the one from the pass before has to go first.
    delete w_.data();
    Tpcurv *w = Open(file);
    const size_t expected = file == five ? 1 : 0;
    // The first drawing comes once the window is up.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return w->Model.lastPage && boxes.shown.size() >= expected && !QApplication::activeModalWidget(); },
        vxtest::kStateMs));
    QTest::mouseClick(w->Button1, Qt::LeftButton);
    EXPECT_TRUE(w->Model.line2Present);
    EXPECT_TRUE(w->Model.line3Present);
    // A line can be drawn in several runs, and the set reduces them to the line numbers, which
    // count from 0 here.
    std::set<int> lines;
    for (const DrawnRun &r : w->Model.drawnRuns) lines.insert(r.line);
    EXPECT_EQ(lines, (std::set<int>{0, 1, 2}));
    // There were two drawings, the first one and the one from the click: 2 * 1 boxes for five
    // lines and none for three.
    ASSERT_EQ(boxes.shown.size(), 2 * expected) << ::testing::PrintToString(boxes.shown);
    // The message counts lines from 1, so the two left out are 4 and 5.
    for (const std::string &shown : boxes.shown) EXPECT_EQ(shown, MsgText(1754) + " | 4, 5");
    if (file == five) EXPECT_EQ(w->Model.lineNames[2], "Crinoids");
  }
}

}  // namespace
