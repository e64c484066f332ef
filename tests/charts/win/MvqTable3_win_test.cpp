// The table typesetter window offscreen: the column list and its width buttons, the
// settings edits, the page keys, writing and printing, the Edit button, a screenshot, and
// chart kind 31.
#include "charts/win/MvqTable3.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <filesystem>

#include "chartapp/ChartRun.h"
#include "charts/HGrafikLib1.h"
#include "charts/win/chart_outputs_util.h"
#include "charts/win/chart_window_fixture.h"
#include "platform/qt/VxClickLabel.h"
#include "platform/qt/VxPagePlayer.h"
#include "platform/qt/VxText.h"

using wintest::ModalAnswer;

namespace {

// Three columns on three pages, split by the two SET PAGE lines: Carex and Juncus on page 1, Typha
// on page 2, Lemna on page 3. The page, HTML and print tests rely on this split. The ";D:" line
// names chart kind 31 and the configuration file, which the last test needs.
const char *kData =
    ";C: Table\n;D: 31,TAB.CFG\n#Title\t1\n!S1!Species\tSite\tCount\n"
    "Carex\tNorth\t12\n\tSouth\t7\nJuncus\tEast pond, the long edge of it\t3\nSET PAGE\n"
    "Typha\tWest\t9\nSET PAGE\nLemna\t|Up\t1\n";

class TableWindow : public ChartWindowTest<TPTabs> {
 protected:
  TableWindow() : ChartWindowTest(cwPTabs, "tabwin") {}
  void SetUp() override {
    ChartWindowTest::SetUp();
    Keep(TableSettings);
    // Written anew for each test; a test that wants other rows overwrites the same file before it
    // opens the window.
    data_ = Write("TAB.MVQ", kData);
  }
  // Brings up the window and presses the show button, which reads the file and draws page 1.
  // Column widths, page count and the column list can be checked only after that.
  TPTabs *Open() {
    Prepare(new TPTabs(nullptr, true), data_, "TAB.CFG");
    Show();
    w_->Button1Click();
    return w_;
  }
  std::string data_;
};

TEST_F(TableWindow, ColumnListAndWidthButtons) {
  TPTabs *w = Open();
  ASSERT_TRUE(w->ComboBox1->isEnabled());
  ASSERT_EQ(w->ComboBox1->count(), 3);
  // Three equal columns share 1000 per mille, so the first gets 333. The list counts from 0 but
  // Table.columns from 1: entry 0 stands for columns[1].
  EXPECT_EQ(w->ComboBox1->itemText(0).toStdString(), "Column 1 (333%)");
  EXPECT_EQ(w->ComboBox1->currentIndex(), 0);
  EXPECT_EQ(GetText(w->PnColFnt), "(Standardfont)");
  // A step moves 2 per mille between the selected column and its right neighbour: 333 and 333
  // become 335 and 331. Two steps left then give 331 and 335, and the sum stays 666. The last
  // column has no right neighbour, so its buttons are disabled.
  w->BtRight->click();
  EXPECT_EQ(w->Table.columns[1].width, 335);
  EXPECT_EQ(w->Table.columns[2].width, 331);
  EXPECT_EQ(w->ComboBox1->itemText(0).toStdString(), "Column 1 (335%)");
  w->BTLeft->click();
  w->BTLeft->click();
  EXPECT_EQ(w->Table.columns[1].width, 331);
  EXPECT_EQ(w->Table.columns[2].width, 335);
  // Widths in 0.1 mm follow the per mille values and add up to the printable width.
  EXPECT_EQ(w->Table.SpanWidth(1, 3), PageGeometry.printWidth);
  w->ComboBox1->setCurrentIndex(2);  // the last column: no width buttons
  EXPECT_FALSE(w->BTLeft->isEnabled());
  EXPECT_FALSE(w->BtRight->isEnabled());
  w->ComboBox1->setCurrentIndex(1);
  EXPECT_TRUE(w->BtRight->isEnabled());
  // The vertical box sets the selected column's flag.
  w->cbvert->click();
  // The selected entry is 1, which is columns[2].
  EXPECT_EQ(w->Table.columns[2].vertical, 1);
  w->cbvert->click();
  EXPECT_EQ(w->Table.columns[2].vertical, 0);
  EXPECT_TRUE(dialogIds.empty());
}

TEST_F(TableWindow, FontPanelsTakeTheDialogsChoice) {
  TPTabs *w = Open();
  w->ComboBox1->setCurrentIndex(1);
  {
    ModalAnswer f("FontDialog1", [](QWidget *d) { static_cast<QFontDialog *>(d)->reject(); });
    // The click does not return until the font dialog is closed, so the answer must already be
    // waiting.
    QTest::mouseClick(w->PnColFnt, Qt::LeftButton);
    EXPECT_TRUE(f.Done());
  }
  EXPECT_TRUE(w->Table.columns[2].fontName.empty());  // Cancel keeps the standard font
  {
    ModalAnswer f("FontDialog1", [](QWidget *d) {
      auto *fd = static_cast<QFontDialog *>(d);
      QFont other(QStringLiteral("Liberation Mono"));
      other.setPointSize(16);
      other.setBold(true);
      fd->setCurrentFont(other);
      fd->accept();
    });
    QTest::mouseClick(w->PnColFnt, Qt::LeftButton);
    EXPECT_TRUE(f.Done());
  }
  const TableColumnStyle &cs = w->Table.columns[2];
  EXPECT_EQ(cs.fontName, "Liberation Mono");
  EXPECT_DOUBLE_EQ(cs.fontSize, 16);
  EXPECT_EQ(cs.fontStyle, 1);
  EXPECT_EQ(GetText(w->PnColFnt), "Liberation Mono 16 pt");
  {
    ModalAnswer f("FontDialog1", [](QWidget *d) {
      auto *fd = static_cast<QFontDialog *>(d);
      QFont other(QStringLiteral("Liberation Serif"));
      other.setPointSize(12);
      fd->setCurrentFont(other);
      fd->accept();
    });
    // This panel sets the font of the whole table in TableSettings, not that of the selected
    // column.
    QTest::mouseClick(w->PnObjFnt, Qt::LeftButton);
    EXPECT_TRUE(f.Done());
  }
  EXPECT_EQ(TableSettings.textFont, "Liberation Serif");
  EXPECT_EQ(TableSettings.textPt, 12);
  EXPECT_EQ(GetText(w->PnObjFnt), "Liberation Serif 12 pt");
  EXPECT_TRUE(dialogIds.empty());
}

TEST_F(TableWindow, SettingsEditsKeepValidValuesOnly) {
  Write("TAB.MVQ", "a\tb\nc\td\n");  // no "#" lines: they would set their values again
  TPTabs *w = Open();
  struct Case {
    QLineEdit *edit;
    const char *typed;
    std::string shown;
  };
  // The cases run in this order on the same edits, so a refused value shows what an earlier case
  // left: 101 falls back to 12, 50 to the 49 that was cut from 49.7, and "abc" to 60.5.
  const std::vector<Case> cases = {
      {w->EdCo, "12", "12"},  {w->EdCo, "101", "12"}, {w->EdBo, "-3", "-3"},  {w->EdMa, "49.7", "49"},
      {w->EdMa, "50", "49"},  {w->EdTL, "16", "0"},   {w->EdTL, "2", "2"},    {w->HyphZone, "10", "75"},
      {w->Edob, "60.5", "60.5"}, {w->Edob, "abc", "60.5"}, {w->PtCorr, "10", "1"}, {w->PtCorr, "0.9", "0.9"},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(std::string(k.edit->objectName().toStdString()) + " " + k.typed);
    Type(k.edit, k.typed);
    EXPECT_EQ(GetText(k.edit), k.shown);
  }
  // Accepted values must also reach TableSettings, not just the edits.
  EXPECT_EQ(TableSettings.leftInnerMargin, 12);
  EXPECT_EQ(TableSettings.lineThickness, 49);
  EXPECT_DOUBLE_EQ(TableSettings.lineHeight, 60.5);
  EXPECT_EQ(GetText(w->PnObjFnt), "Arial 10 pt");
  // The xCenter box is tied to textYCentre, which starts switched on, so one click clears it.
  w->xCenter->click();
  EXPECT_FALSE(TableSettings.textYCentre);
}

TEST_F(TableWindow, PageKeysStopAtTheFirstAndLastPage) {
  TPTabs *w = Open();
  EXPECT_EQ(w->Table.pageCount, 3);
  EXPECT_EQ(GetText(w->PgLabel), "Page 1 of 3 pages.");
  // Already on page 1, so the key must change nothing; PageDown on page 3 is checked in the same
  // way below.
  QTest::keyClick(w, Qt::Key_PageUp);
  EXPECT_EQ(w->PageShown(), 1);
  QTest::keyClick(w, Qt::Key_PageDown);
  EXPECT_EQ(w->PageShown(), 2);
  EXPECT_EQ(GetText(w->PgLabel), "Page 2 of 3 pages.");
  // The arrow keys turn pages as well: Down goes forward and Left goes back.
  QTest::keyClick(w, Qt::Key_Down);
  EXPECT_EQ(w->PageShown(), 3);
  QTest::keyClick(w, Qt::Key_PageDown);
  EXPECT_EQ(w->PageShown(), 3);
  QTest::keyClick(w, Qt::Key_Left);
  EXPECT_EQ(w->PageShown(), 2);
  w->Button1Click();  // the show button draws page 1
  EXPECT_EQ(w->PageShown(), 1);
  // Ctrl+W writes the three pages.
  QTest::keyClick(w, Qt::Key_W, Qt::ControlModifier);
  for (const char *n : {"TAB_1.WMF", "TAB_2.WMF", "TAB_3.WMF"}) EXPECT_TRUE(std::filesystem::exists(dir_.Path(n))) << n;
  // With several pages each name carries its number, and no file is left under the plain target
  // name.
  EXPECT_FALSE(std::filesystem::exists(dir_.Path("TAB.WMF")));
  EXPECT_TRUE(dialogIds.empty());
}

TEST_F(TableWindow, HtmlPagesEachHoldTheWholeTable) {
  TPTabs *w = Open();
  PageSettings.fileFormat = 4;
  ChartFiles.targetFile = dir_.Path("TAB.HTM");
  w->Button2->click();
  // Carex stands on page 1 and Lemna on page 3, so finding both in each file shows that the HTML
  // is not split at SET PAGE.
  for (const char *n : {"TAB_1.HTM", "TAB_2.HTM", "TAB_3.HTM"}) {
    const std::string html = ReadAll(dir_.Path(n));
    EXPECT_NE(html.find(">Carex"), std::string::npos) << n;
    EXPECT_NE(html.find(">Lemna"), std::string::npos) << n;
  }
  // A target folder that does not exist is reported, not skipped.
  ChartFiles.targetFile = dir_.Path("gone/TAB.HTM");
  w->Button2->click();
  ASSERT_FALSE(dialogIds.empty());
  EXPECT_NE(dialogExtras.back().find("TAB_1.HTM"), std::string::npos) << dialogExtras.back();
}

TEST_F(TableWindow, PrintingAsksForPagesAndPrintsTheRange) {
  TPTabs *w = Open();
  CancelPrintDialog answer;
  QTest::keyClick(w, Qt::Key_P, Qt::ControlModifier);
  EXPECT_EQ(answer.shown, 1);
  // The dialog is offered the table's page count as its upper limit.
  EXPECT_EQ(answer.pagesTo, 3);
  // The cancelled dialog printed nothing, so the range is tested with a printer set up here that
  // writes a PDF.
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(QString::fromStdString(dir_.Path("tab.pdf")));
  printer.setPageSize(QPageSize(QPageSize::A5));
  printer.setPrintRange(QPrinter::PageRange);
  printer.setFromTo(2, 3);
  ASSERT_EQ(w->PrintTablePages(printer), 0);
  const std::string info = chartout::Run({"/usr/bin/pdfinfo", dir_.Path("tab.pdf")});
  // The line end after the 2 keeps a count such as 20 from matching.
  EXPECT_NE(info.find("Pages:           2\n"), std::string::npos) << info;
  EXPECT_NE(info.find(" pts (A5)\n"), std::string::npos) << info;
  const std::string text = chartout::Run({"/usr/bin/pdftotext", dir_.Path("tab.pdf"), "-"});
  // Pages 2 and 3 were asked for: Typha from page 2 must be there, Carex from page 1 must not.
  EXPECT_NE(text.find("Typha"), std::string::npos) << text;
  EXPECT_EQ(text.find("Carex"), std::string::npos) << text;
}

TEST_F(TableWindow, EditOpensTheSourceWithItsProgram) {
  TPTabs *w = Open();
  // The edit names a file that does not exist, so the button must answer with exactly one message.
  w->esfile->setText(QString::fromStdString(dir_.Path("GONE.MVQ")));
  w->bsfile->click();
  ASSERT_EQ(dialogIds.size(), 1u);
  EXPECT_EQ(dialogIds[0], kTableOpen);
}

TEST_F(TableWindow, ReadingErrorIsShown) {
  // The width line addresses column 40, which is above the limit of 32.
  Write("TAB.MVQ", "a\tb\nSET WIDTH,40,3\n");
  Prepare(new TPTabs(nullptr, true), data_, "TAB.CFG");
  Show();
  // Open() is not used here, because the list has to be emptied between showing the window and
  // reading the file; what follows then comes from the reading.
  dialogIds.clear();
  w_->Button1Click();
  ASSERT_FALSE(dialogIds.empty());
  EXPECT_EQ(dialogIds.back(), kTableColumnAbove32);
}

TEST_F(TableWindow, ScreenshotShowsSpansAndABoldTitleRow) {
  Write("TAB.MVQ",
        "#Title\t1\n!S1!Species\tSite\tCount\nCarex acuta\tNorth bank\t12\n\tSouth bank\t7\n"
        "Wide cell over two columns\t\t5\nJuncus\tEast\t3\n");
  TPTabs *w = Open();
  w->resize(1200, 900);
  // Drawn again after the resize, so that the page belongs to the new window size.
  w->Button1Click();
  QApplication::processEvents();
  std::filesystem::create_directories(std::string(VX_BIN_DIR) + "/../screenshots");
  w->grab().save(QString::fromStdString(std::string(VX_BIN_DIR) + "/../screenshots/table_window.png"));
  const auto page = w->PaintBox1->page();
  ASSERT_NE(page, nullptr);
  bool boldTitle = false;
  // A font record holds for the texts after it until the next one. The loop therefore carries the
  // latest font along and looks at its style when it meets "Species".
  vxgdi::Font font;
  for (const vxgdi::Record &r : page->records) {
    if (const auto *f = std::get_if<vxgdi::RecFont>(&r)) font = f->font;
    if (const auto *t = std::get_if<vxgdi::RecText>(&r); t && t->text == "Species") boldTitle = font.style & vxgdi::kBold;
  }
  EXPECT_TRUE(boldTitle);
  // The picture shows black text and rules on white.
  const QImage box = w->PaintBox1->grab().toImage();
  // Counts pixels with a grey value below 100. More than 200 of them rule out an empty white box.
  int dark = 0;
  for (int y = 0; y < box.height(); ++y)
    for (int x = 0; x < box.width(); ++x) dark += qGray(box.pixel(x, y)) < 100;
  EXPECT_GT(dark, 200);
}

TEST_F(TableWindow, KindThirtyOneOpensTheWindowAndWritesItsConfiguration) {
  // Has to come before RunChartFile, so that kind 31 from the data's ";D:" line has a window to
  // open.
  InstallTableWindow();
  QWidget owner;
  bool opened = false;
  // RunChartFile blocks while the window is open, so the checks run inside this answer and are
  // kept in a flag. Alt+X then closes the window and lets the call return.
  ModalAnswer a("TPTabs", [&](QWidget *d) {
    auto *w = static_cast<TPTabs *>(d);
    opened = w->SourceFileName == data_ && w->Button1->isEnabled() && w->OpenedByDispatcher;
    QTest::keyClick(w, Qt::Key_X, Qt::AltModifier);
  });
  EXPECT_EQ(RunChartFile(&owner, data_, false), 0);
  EXPECT_TRUE(a.Done());
  EXPECT_TRUE(opened);
  // Closing must clear the window's slot, and the configuration named in the data must then be on
  // disk.
  EXPECT_EQ(OpenChartWindows[cwPTabs], nullptr);
  EXPECT_TRUE(std::filesystem::exists(User("TAB.CFG")));
}

}  // namespace
