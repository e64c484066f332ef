// The structure window offscreen: its panel's range-checked edits, the page count label,
// the page keys, writing, the colour and font dialogs, its configuration file, a
// screenshot of boxes and connectors in their colours, and chart kind 10 of the dispatcher.
#include "charts/win/PDbs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFontDialog>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <filesystem>

#include "chartapp/ChartRun.h"
#include "charts/HGrafikLib1.h"
#include "charts/win/chart_window_fixture.h"
#include "platform/qt/VxClickLabel.h"
#include "platform/qt/VxPagePlayer.h"
#include "platform/qt/VxText.h"
#include "support/HSstr1.h"
#include "support/win/win_test_util.h"

using wintest::ModalAnswer;

namespace {

// Fixture that gives a test known chart settings, writes a structure data file with Rows and puts
// a TDBStru on it with Open. The window edits the global settings directly, so a test reads
// results from Structure and PageSettings as well as from the controls.
class StructureWindow : public ChartWindowTest<TDBStru> {
 protected:
  StructureWindow() : ChartWindowTest(cwDBStru, "pdbswin") {}
  void SetUp() override {
    ChartWindowTest::SetUp();
    // The Keep calls must come before the assignment below, so that they still see the column
    // count from before the test.
    Keep(Structure);
    Keep(ColumnCount);
    ColumnCount = kStructureStartColumns;
  }
  // The root and n further links below it: n + 1 rows.
  std::string Rows(int n, const std::string &name = "B.MVQ") {
    // The C+ that opens Taxa stays open until the final C- added at the return; the rows nest
    // inside it. Rows(2) therefore gives Taxa, Row 0, Row 1 and Row 2, which is four texts on the
    // page for three rows.
    std::string body = ";C: Base structure of B.DBF\r\n;D: 10,BASE.CFG,,0,0,0\r\nC+\r\nTaxa\r\nS+\r\n.f\r\nC+\r\nRow 0\r\nC-\r\n";
    for (int i = 1; i <= n; ++i) body += "R+\r\n.f\r\nC+\r\nRow " + IntStr(i) + "\r\nC-\r\n";
    return Write(name, body + "C-\r\n");
  }
  // Created, given its names and shown as the dispatcher does it (without the modal loop).
  TDBStru *Open(const std::string &source, bool show = true) {
    // The file names have to be in place before ParamsToControls and esfileExit run, because the
    // controls take their texts from them: ecfile then shows BASE.CFG. With show false the window
    // stays undrawn, so a test can still change settings ahead of the first page.
    w_ = new TDBStru(nullptr, false);
    w_->SourceFileName = source;
    ChartFiles.targetFile = NameWithoutExt(source) + ".WMF";
    w_->CfgFileName = "BASE.CFG";
    w_->ParamsToControls();
    w_->esfileExit();
    return show ? Show() : w_.data();
  }
};

TEST_F(StructureWindow, StartValuesCaptionsAndTheFirstPage) {
  TDBStru *w = Open(Rows(2));
  EXPECT_EQ(w->windowTitle(), "Database Structure");
  EXPECT_EQ(GetText(w->Label2), "Database Structure");
  EXPECT_FALSE(w->Button4->isVisible());
  EXPECT_FALSE(w->Button5->isVisible());
  EXPECT_EQ(w->cbpaper->count(), kPaperFormatCount);
  EXPECT_EQ(w->cbpaper->currentIndex(), 2);
  const std::pair<QLineEdit *, const char *> values[] = {{w->elpp, "50"}, {w->ero, "20"}, {w->eru, "15"},
                                                         {w->erl, "25"},  {w->err, "15"}, {w->erth, "5"},
                                                         {w->ecth, "15"}, {w->esth, "3"}};
  for (const auto &[edit, text] : values) EXPECT_EQ(GetText(edit), text) << edit->objectName().toStdString();
  EXPECT_EQ(GetText(w->elfo), "Arial / 12 pt");
  EXPECT_EQ(GetText(w->ekfo), "Arial / 10 pt");
  EXPECT_EQ(GetText(w->ecfile), "BASE.CFG");
  EXPECT_EQ(ChartFiles.targetFile, dir_.Path("B.WMF"));
  EXPECT_TRUE(w->Button1->isEnabled());
  // Shown: page 1 drawn, three boxes.
  ASSERT_NE(w->PaintBox1->page(), nullptr);
  EXPECT_EQ(w->PaintBox1->page()->Count<vxgdi::RecText>(), 4u);  // Taxa and three rows
  EXPECT_EQ(GetText(w->Label23), "1 pages");
  EXPECT_EQ(w->CurrentPage, 1);
  EXPECT_TRUE(dialogIds.empty());
}

TEST_F(StructureWindow, GermanTextsForLanguageZero) {
  Language = 0;
  TDBStru *w = Open(Rows(0));
  EXPECT_EQ(GetText(w->Label23), "1 Seiten");
  EXPECT_EQ(GetText(w->Label13), "Kästchen (0.1 mm)");
}

TEST_F(StructureWindow, RangeCheckedEditsAndNoRedraw) {
  TDBStru *w = Open(Rows(2));
  // Taken before any edit, so that comparing pointers later tells whether something drew a new
  // page.
  const auto page = w->PaintBox1->page();
  struct Case {
    QLineEdit *edit;
    const char *typed;
    const char *shown;
    // Points into the global settings, so the loop sees what the window stored and not a copy from
    // before the typing.
    const int32_t *value;
    int32_t want;
  } cases[] = {
      {w->elpp, "0", "50", &Structure.linesPerPage, 50},
      {w->elpp, "120", "50", &Structure.linesPerPage, 50},
      {w->elpp, "x", "50", &Structure.linesPerPage, 50},
      {w->elpp, "119", "119", &Structure.linesPerPage, 119},
      {w->elpp, "1", "1", &Structure.linesPerPage, 1},
      {w->ero, "101", "20", &PageSettings.topMargin, 20},
      {w->ero, "0", "0", &PageSettings.topMargin, 0},
      {w->err, "100", "100", &PageSettings.rightMargin, 100},
      {w->erl, "-1", "25", &PageSettings.leftMargin, 25},
      {w->ecth, "101", "15", &Structure.chartLineThickness, 15},
      {w->ecth, "0", "0", &Structure.chartLineThickness, 0},
      {w->esth, "7", "7", &Structure.columLineThickness, 7},
      {w->erth, "0", "0", &PageSettings.frameThickness, 0},
  };
  // The cases share one window and run in order, so a refused entry shows the last accepted value:
  // 120 falls back to 50 because 119 has not been typed yet. The last accepted entries also carry
  // over into the checks after the loop.
  for (const Case &c : cases) {
    Type(c.edit, c.typed);
    EXPECT_EQ(GetText(c.edit), c.shown) << c.edit->objectName().toStdString() << " " << c.typed;
    EXPECT_EQ(*c.value, c.want) << c.edit->objectName().toStdString() << " " << c.typed;
  }
  // A colour label is enabled exactly when its pen is drawn.
  EXPECT_FALSE(w->lccol->isEnabled());
  EXPECT_FALSE(w->lrcol->isEnabled());
  EXPECT_TRUE(w->lscol->isEnabled());
  w->cbpaper->setCurrentIndex(4);
  EXPECT_EQ(PageSettings.format, 4);
  QTest::mouseClick(w->xCDR, Qt::LeftButton);
  EXPECT_TRUE(PageSettings.noFillRect);
  // None of these redrew.
  EXPECT_EQ(w->PaintBox1->page(), page);
  // The explicit draw picks up everything typed so far. Lines per page ended at 1, so the three
  // rows of Rows(2) fill three pages.
  w->Button1Click();
  EXPECT_NE(w->PaintBox1->page(), page);
  EXPECT_EQ(GetText(w->Label23), "3 pages");  // one row a page
}

TEST_F(StructureWindow, PageKeysAndWriting) {
  // Rows that hold the box font: fewer than the 50 set, so 31 rows make two pages.
  TDBStru *w = Open(Rows(30));
  // Fatal, because the page steps below are written for exactly two pages.
  ASSERT_EQ(w->PageCount, 2);
  struct Step {
    Qt::Key key;
    int page;
  } steps[] = {{Qt::Key_PageUp, 1}, {Qt::Key_PageDown, 2}, {Qt::Key_PageDown, 2}, {Qt::Key_PageUp, 1}};
  // Covers both ends: Page Up on page 1 stays at 1, and a second Page Down stays at 2 instead of
  // running past the last page.
  for (const Step &s : steps) {
    QTest::keyClick(w, s.key);
    EXPECT_EQ(w->CurrentPage, s.page);
  }
  // The loop ended on page 1; the last row, Row 30, is on page 2.
  QTest::keyClick(w, Qt::Key_PageDown);
  // Reads the page afresh at each call and keeps the drawing order, so back() is the text drawn
  // last.
  auto texts = [w] {
    std::vector<std::string> t;
    for (const vxgdi::Record &r : w->PaintBox1->page()->records)
      if (auto x = std::get_if<vxgdi::RecText>(&r)) t.push_back(x->text);
    return t;
  };
  // Must stop the test when nothing was drawn, since back() on an empty vector is undefined.
  ASSERT_FALSE(texts().empty());
  EXPECT_EQ(texts().back(), "Row 30");
  // With two pages the number goes into the file name, B_1 and B_2, and no plain B.WMF appears. A
  // chart of one page gets the plain name.
  w->Button2Click();
  EXPECT_TRUE(std::filesystem::exists(dir_.Path("B_1.WMF")));
  EXPECT_TRUE(std::filesystem::exists(dir_.Path("B_2.WMF")));
  EXPECT_FALSE(std::filesystem::exists(dir_.Path("B.WMF")));
  // Writing leaves no page current: Page Up does nothing, Page Down shows page 1.
  EXPECT_EQ(w->CurrentPage, 0);
  QTest::keyClick(w, Qt::Key_PageUp);
  EXPECT_EQ(w->CurrentPage, 0);
  QTest::keyClick(w, Qt::Key_PageDown);
  EXPECT_EQ(w->CurrentPage, 1);
  // Space draws page 1.
  QTest::keyClick(w, Qt::Key_PageDown);
  // The Page Down before this moved to page 2, so ending on page 1 is the work of the space key.
  w->Button1->setFocus();
  QTest::keyClick(w, Qt::Key_Space);
  EXPECT_EQ(w->CurrentPage, 1);
  EXPECT_TRUE(dialogIds.empty());
}

// Write as soon as the window is up, before or while its first drawing comes: the page is
// written all the same, never nothing without a word.
TEST_F(StructureWindow, WriteBeforeTheFirstDrawingWritesThePage) {
  // Left unshown, so the page count is still 0 although the write button is already enabled.
  TDBStru *w = Open(Rows(1), false);
  EXPECT_EQ(w->PageCount, 0);
  EXPECT_TRUE(w->Button2->isEnabled());
  w->show();
  // No events are processed between show and this click, so the write cannot count on a finished
  // first drawing.
  QTest::mouseClick(w->Button2, Qt::LeftButton);
  EXPECT_TRUE(std::filesystem::exists(dir_.Path("B.WMF")));
}

TEST_F(StructureWindow, ColourAndFontDialogsObeyCancel) {
  TDBStru *w = Open(Rows(1));
  {
    // The answer has to exist before the click, because the click does not return until the modal
    // dialog is closed. The braces end its life before the next one for the same dialog name is
    // made.
    ModalAnswer a("ColorDialog1", [](QWidget *d) {
      static_cast<QColorDialog *>(d)->setCurrentColor(Qt::green);
      static_cast<QColorDialog *>(d)->reject();
    });
    QTest::mouseClick(w->lccol, Qt::LeftButton);
    EXPECT_TRUE(a.Done());
  }
  // Green was selected and then rejected, so the colour must still be the starting 0.
  EXPECT_EQ(Structure.chartLineColor, 0);
  {
    ModalAnswer a("ColorDialog1", [](QWidget *d) {
      static_cast<QColorDialog *>(d)->setCurrentColor(QColor(0, 0, 255));
      static_cast<QColorDialog *>(d)->accept();
    });
    QTest::mouseClick(w->lscol, Qt::LeftButton);
    EXPECT_TRUE(a.Done());
  }
  // Colours are stored with blue in the high byte and red in the low one: QColor(0, 0, 255)
  // becomes 0xFF0000.
  EXPECT_EQ(Structure.columLineColor, 0xFF0000);
  EXPECT_EQ(w->lscol->TextColour(), QColor(0, 0, 255));
  {
    ModalAnswer a("FontDialog1", [](QWidget *d) {
      auto *f = static_cast<QFontDialog *>(d);
      QFont font = f->currentFont();
      font.setPointSize(30);
      f->setCurrentFont(font);
      f->reject();
    });
    QTest::mouseClick(w->elfo, Qt::LeftButton);
    EXPECT_TRUE(a.Done());
  }
  // The 30 points set in the rejected dialog must reach neither the setting nor the label.
  EXPECT_EQ(Structure.boxTextPt, 12);
  EXPECT_EQ(GetText(w->elfo), "Arial / 12 pt");
}

TEST_F(StructureWindow, AConfigurationThatFailedToReadIsNotWrittenOverAtClose) {
  // LinesPerPage=9 lies within the accepted range, so finding 50 afterwards shows that nothing was
  // taken from the refused file.
  const std::string bad = "[ID]\nUnit-ID=74\n[Block 2]\nLinesPerPage=9\n";
  Write("user/BASE.CFG", bad);
  TDBStru *w = Open(Rows(1));
  ASSERT_FALSE(dialogIds.empty());
  EXPECT_EQ(dialogIds[0], 74080401);
  EXPECT_EQ(Structure.linesPerPage, 50);
  w->Close();
  QApplication::processEvents();
  // Compared byte for byte: closing normally writes the configuration, which would replace the
  // user's file with default values here.
  EXPECT_EQ(ReadAll(User("BASE.CFG")), bad);
  // FormCreate's own name reads nothing and creates nothing when it is missing.
  EXPECT_FALSE(std::filesystem::exists(User("PDBS.CFG")));
}

TEST_F(StructureWindow, ASettingsFileIsReadWhenShownAndWrittenAtClose) {
  // Has no ID section and is still read without a message. Heading=5 is the odd value: it does not
  // survive, and the file written at close holds Heading=0.
  Write("user/BASE.CFG", "[Block 2]\nLinesPerPage=2\n[Block 5]\nBoxTextPt=14\nHeading=5\n");
  TDBStru *w = Open(Rows(4));
  EXPECT_TRUE(dialogIds.empty());
  EXPECT_EQ(GetText(w->elpp), "2");
  EXPECT_EQ(GetText(w->elfo), "Arial / 14 pt");
  // Rows(4) makes five rows, and two lines a page split them 2 + 2 + 1.
  EXPECT_EQ(w->PageCount, 3);
  // Not drawn again before closing: an accepted edit is enough for the value to be saved.
  Type(w->elpp, "10");
  w->Close();
  QApplication::processEvents();
  const std::string cfg = ReadAll(User("BASE.CFG"));
  EXPECT_NE(cfg.find("LinesPerPage=10"), std::string::npos) << cfg;
  EXPECT_NE(cfg.find("Heading=0"), std::string::npos) << cfg;
  EXPECT_NE(cfg.find("Unit-ID=82"), std::string::npos) << cfg;
}

TEST_F(StructureWindow, ScreenshotShowsBoxesAndConnectorsInTheirColours) {
  // Opened unshown so that the colours and thicknesses below are set before the first drawing;
  // edits alone would not redraw.
  TDBStru *w = Open(Rows(2), false);
  Structure.chartLineColor = vxgdi::Rgb(255, 0, 0);
  Structure.chartLineThickness = 20;
  Structure.columLineColor = vxgdi::Rgb(0, 0, 255);
  Structure.columLineThickness = 12;
  Show();
  QApplication::processEvents();
  wintest::SaveShot(w, "structure_window");
  const QImage img = w->PaintBox1->grab().toImage();
  const QRect r = w->PaintBox1->PageRect();
  const vxgdi::Page &p = *w->PaintBox1->page();
  const double sx = double(r.width()) / p.width, sy = double(r.height()) / p.height;
  // Turns page coordinates into a pixel of the grabbed image, with the offset of the page inside
  // the paint box added.
  auto at = [&](int32_t x, int32_t y) { return img.pixelColor(r.x() + int(x * sx), r.y() + int(y * sy)); };
  auto reddish = [](const QColor &c) { return c.red() > 180 && c.green() < 120 && c.blue() < 120; };
  auto bluish = [](const QColor &c) { return c.blue() > 180 && c.red() < 120 && c.green() < 120; };
  const PageGeometryRec &g = PageGeometry;
  // Integer geometry that multiplies before dividing, to lose less. A column 300 wide gives an
  // inset o of 60; a row 100 high puts the first box 25 below the top and makes it 75 high. These
  // fractions must match the drawing code, or the samples miss the lines.
  const int32_t colW = g.printWidth / ColumnCount, o = colW * 60 / 300, h = w->Model.rowHeight;
  const int32_t x0 = g.offsetX, y0 = g.offsetY + h * 75 / 300;
  // The root's box: its left edge in column 0, its top edge on row 0; and the row 1 box in column 1.
  const std::pair<int32_t, int32_t> boxes[] = {{x0 + o, y0}, {x0 + colW + o, y0 + h}};
  for (const auto &[bx, top] : boxes) {
    int red = 0;
    // Walks down the left edge and looks two pixels to either side, which absorbs the rounding of
    // the scale.
    for (int32_t y = top; y < top + h * 75 / 100; y += 4)
      for (int dx = -2; dx <= 2; ++dx) red += reddish(img.pixelColor(r.x() + int(bx * sx) + dx, r.y() + int(y * sy)));
    EXPECT_GT(red, 3) << bx << "," << top;
  }
  // The vertical connector on column 1's left edge between rows 0 and 2.
  int blue = 0;
  // The connector runs at the column edge itself, o to the left of the box edge, so the red box
  // lines are not in the sampled strip.
  for (int32_t y = y0 + h; y < y0 + 2 * h; y += 4)
    for (int dx = -2; dx <= 2; ++dx) blue += bluish(img.pixelColor(r.x() + int((x0 + colW) * sx) + dx, r.y() + int(y * sy)));
  EXPECT_GT(blue, 3);
  // The columns on the right stay empty.
  EXPECT_GT(at(x0 + 3 * colW + o + colW * 30 / 100, y0 + h / 2).lightness(), 200);
}

TEST_F(StructureWindow, KindTenOfTheDispatcherOpensTheWindow) {
  InstallStructureWindow();
  // The D line that Rows writes carries 10 and BASE.CFG, from which the dispatcher gets the chart
  // kind and the configuration name.
  const std::string data = Rows(1, "K.MVQ");
  QWidget owner;
  std::string label;
  bool drawn = false;
  // Results are copied into locals because the window is gone once RunChartFile returns, as the
  // empty OpenChartWindows entry confirms.
  ModalAnswer a("TDBStru", [&](QWidget *d) {
    auto *w = static_cast<TDBStru *>(d);
    QApplication::processEvents();
    drawn = w->PaintBox1->page() != nullptr;
    label = GetText(w->Label23);
    QTest::keyClick(w, Qt::Key_Escape);
  });
  EXPECT_EQ(RunChartFile(&owner, data, false), 0);
  EXPECT_TRUE(a.Done());
  EXPECT_TRUE(drawn);
  EXPECT_EQ(label, "1 pages");
  EXPECT_EQ(ChartFiles.targetFile, dir_.Path("K.WMF"));
  EXPECT_TRUE(std::filesystem::exists(User("BASE.CFG")));  // written at close
  EXPECT_EQ(OpenChartWindows[cwDBStru], nullptr);
}

}  // namespace
