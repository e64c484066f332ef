// The bar chart's written pages read back by other programs: WMF by libwmf, EMF by
// emf2svg, both compared with the Qt replay; JPG and BMP by ImageMagick; a printed page
// range by poppler.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPrinter>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "charts/BarChartParams.h"
#include "charts/HGrafikLib1.h"
#include "charts/PChart3b.h"
#include "charts/bar_chart_test_util.h"
#include "charts/win/HGrafikWin.h"
#include "charts/win/PChart3b.h"
#include "charts/win/chart_outputs_util.h"
#include "common/vx_tmpdir.h"
#include "platform/qt/VxPagePlayer.h"
#include "platform/qt/VxPrinter.h"
#include "support/hserr2.h"

namespace {
namespace fs = std::filesystem;

// Fixture with a loaded chart of three pages, ready to be drawn into files, into a widget or for a
// printer. In the DrawChart calls below the first argument picks the page, with -1 for all of
// them, the second asks for files and the third for printing.
class BarChartOutputs : public BarChartFixture {
 protected:
  void SetUp() override {
    BarChartFixture::SetUp();
    // A fatal failure in the base only leaves the base's SetUp, so it has to be asked for here, or
    // the rest would run on a half-built fixture.
    if (HasFatalFailure()) return;
    // 21 lines a page less one head row leave 20 records, so 50 records fill pages of 20, 20 and
    // 10.
    std::string raster, data = ";D:1,T.CFG,t.psc\n#LinesPerPage\t21\n#TITLE Ranges\n";
    for (int c = 0; c < 8; ++c) raster += "Unit " + std::to_string(c) + "," + std::to_string(c * 10) + "\n";
    // Each bar is 25 wide and starts at 0 to 29, so the largest end is 54, inside the raster that
    // runs from 0 to 70. The colours differ from row to row.
    for (int i = 0; i < 50; ++i)
      data += "Taxon " + std::to_string(i) + "\t" + std::to_string(i % 30) + "\t" + std::to_string(i % 30 + 25) +
              "\t" + std::to_string((i * 3737) & 0xFFFFFF) + "\n";
    m_.rasterFileName = Write("t.psc", raster);
    m_.dataFileName = Write("t.dat", data);
    ASSERT_EQ(m_.LoadChartData(), 0);
    ChartFiles.targetFile = dir_.Path("out.WMF");
  }
  static std::string Run(const std::vector<std::string> &args) { return chartout::Run(args); }
  static double Difference(const std::string &a, const std::string &b) { return chartout::Difference(a, b); }
};

TEST_F(BarChartOutputs, MetafilesOpenInOtherProgramsAndLookLikeTheReplay) {
  for (int format : {0, 1}) {
    PageSettings.fileFormat = format;
    ASSERT_EQ(m_.DrawChart(-1, true, false), 0);
    ASSERT_EQ(m_.chartPageCount, 3);
    ASSERT_EQ(m_.writtenFiles.size(), 3u);
    // Kept as a copy, because the same model draws page 1 again further down.
    const std::string file = m_.writtenFiles[0];
    const std::string svg = dir_.Path(format == 1 ? "wmf.svg" : "emf.svg");
    if (format == 1) Run({"/usr/bin/wmf2svg", "-o", svg, file});
    else Run({"/usr/bin/emf2svg-conv", "-i", file, "-o", svg});
    std::ifstream in(svg);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t texts = 0;
    for (size_t p = text.find("<text"); p != std::string::npos; p = text.find("<text", p + 1)) ++texts;
    EXPECT_GT(texts, 20u) << svg << text.substr(0, 2000);  // head and legend texts (libwmf writes one element a character)
    // Rendered at 420 x 594 pixels beside the Qt replay of the same page, both blurred a
    // little so that smoothing and font stand-ins weigh less than what is drawn where.
    const std::string png = svg + ".png";
    // 420 by 594 pixels are two pixels per millimetre of A4. Both pictures need the same size for
    // the comparison.
    Run({"/usr/bin/rsvg-convert", "-w", "420", "-h", "594", "-b", "white", "-o", png, svg});
    // After the run over all pages, lastPage is not the first page, yet the file under test is.
    // Drawing page 1 alone brings the two together.
    ASSERT_EQ(m_.DrawChart(1, true, false), 0);
    ASSERT_TRUE(RenderPage(*m_.lastPage, 420, 594).save(QString::fromStdString(dir_.Path("qt.png"))));
    // A control the measure must tell apart: the same page with its bars and texts left out.
    auto bare = std::make_shared<vxgdi::Page>(*m_.lastPage);
    // Works on a copy, so the model's own page stays whole. Of 900 records the first 300 would be
    // kept.
    bare->records.resize(bare->records.size() / 3);
    ASSERT_TRUE(RenderPage(*bare, 420, 594).save(QString::fromStdString(dir_.Path("blank.png"))));
    const double replay = Difference(png, dir_.Path("qt.png"));
    const double empty = Difference(png, dir_.Path("blank.png"));
    std::printf("%s: difference to the replay %.4f, to a page without its bars %.4f\n", format == 1 ? "WMF" : "EMF", replay, empty);
    // Two limits apply together. Were the bare page 0.04 away, the replay would have to stay below
    // 0.028; from a bare distance of about 0.043 upwards the fixed limit of 0.03 is the tighter
    // one. The first shows that the measure sees the bars at all, the second that the pages really
    // agree.
    EXPECT_LT(replay, empty * 0.7) << (format == 1 ? "WMF" : "EMF");
    EXPECT_LT(replay, 0.03) << (format == 1 ? "WMF" : "EMF");
  }
}

TEST_F(BarChartOutputs, LibreOfficeOpensTheWrittenPages) {
  // A profile folder of its own keeps this run apart from a LibreOffice the person may have open
  // and from that person's settings.
  std::vector<std::string> args = {"/usr/bin/soffice", "-env:UserInstallation=file://" + dir_.Path("profile"),
                                   "--headless", "--convert-to", "png", "--outdir", dir_.Path("lo")};
  for (int format : {1, 0}) {
    PageSettings.fileFormat = format;
    ASSERT_EQ(m_.DrawChart(1, true, false), 0);
    // The two copies need different base names, since the converter swaps the ending for png and
    // would otherwise write both to one file.
    const std::string copy = dir_.Path(format == 1 ? "page_wmf.WMF" : "page_emf.EMF");
    fs::copy_file(m_.writtenFiles.at(0), copy);
    args.push_back(copy);
  }
  Run(args);  // one LibreOffice start for both pages
  for (const char *png : {"page_wmf.png", "page_emf.png"}) {
    const std::string file = dir_.Path("lo") + "/" + png;
    ASSERT_TRUE(fs::exists(file)) << file;
    const std::string size = Run({"/usr/bin/identify", "-format", "%w %h", file});
    int w = 0, h = 0;
    ASSERT_EQ(std::sscanf(size.c_str(), "%d %d", &w, &h), 2) << size;
    // 297 / 210 is about 1.414, so 1.364 to 1.464 passes. A page on its side would give about
    // 0.707.
    EXPECT_NEAR(double(h) / w, 297.0 / 210.0, 0.05) << png << " " << size;  // the A4 paper, upright
  }
}

TEST_F(BarChartOutputs, PicturesPassIdentify) {
  VxPageBox box;
  box.resize(600, 848);
  // Pictures are taken from a widget, so the model hands each page to the box first and then asks
  // for it to be saved. The box has to outlive every DrawChart call here, as both callbacks hold a
  // reference to it.
  m_.showPage = [&box](std::shared_ptr<const vxgdi::Page> p) { box.SetPage(std::move(p)); };
  m_.writeImage = [&box](const std::string &name) { return SavePaintBoxImage(&box, name, box.width(), box.height()); };
  PageSettings.fileFormat = 2;
  ASSERT_EQ(m_.DrawChart(-1, true, false), 0);
  // With several pages the number goes into the name before the ending. The size must be the box's
  // own, 600 by 848.
  EXPECT_EQ(Run({"/usr/bin/identify", "-format", "%m %w %h", dir_.Path("out_1.JPG")}), "JPEG 600 848");
  PageSettings.fileFormat = 3;
  ASSERT_EQ(m_.DrawChart(-1, true, false), 0);
  // The last page is checked here, so the run over all pages must have reached its end.
  EXPECT_EQ(Run({"/usr/bin/identify", "-format", "%m %w %h", dir_.Path("out_3.BMP")}), "BMP3 600 848");
}

TEST_F(BarChartOutputs, PrintedRangeHasItsPagesAndPaper) {
  std::vector<std::shared_ptr<const vxgdi::Page>> pages;
  m_.printPage = [&pages](std::shared_ptr<const vxgdi::Page> p) { pages.push_back(std::move(p)); };
  // With the third argument set, pages go to the printPage callback and are only collected; the
  // printer comes in afterwards.
  for (int p = 1; p <= 3; ++p) ASSERT_EQ(m_.DrawChart(p, false, true), 0);
  ASSERT_EQ(pages.size(), 3u);
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(QString::fromStdString(dir_.Path("chart.pdf")));
  printer.setPageSize(QPageSize(QPageSize::A4));
  printer.setPrintRange(QPrinter::PageRange);
  printer.setFromTo(2, 3);
  // All three pages are passed although the printer is set to 2 to 3. Choosing from them is the
  // job of PrintPages, and a document of three pages would mean that the range was ignored.
  ASSERT_EQ(PrintPages(printer, pages, "out"), 0);
  const std::string info = Run({"/usr/bin/pdfinfo", dir_.Path("chart.pdf")});
  // pdfinfo pads its columns, so the blanks are part of the pattern. The line end keeps 20 or more
  // pages from matching.
  EXPECT_NE(info.find("Pages:           2\n"), std::string::npos) << info;
  EXPECT_NE(info.find(" pts (A4)\n"), std::string::npos) << info;
}

// The window's print path: every page drawn for printing, the whole chart printed, and a
// job that cannot start reported on the error stack.
TEST_F(BarChartOutputs, WindowPrintPathPrintsEveryPageAndReportsAJobThatDidNotStart) {
  ASSERT_EQ(m_.DrawChart(1, false, false), 0);  // shown first, as the window does: counts the pages
  ASSERT_GT(m_.chartPageCount, 1);
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(QString::fromStdString(dir_.Path("all.pdf")));
  printer.setPageSize(QPageSize(QPageSize::A4));
  ASSERT_EQ(PrintBarChart(m_, printer, "out"), 0);
  // PrintBarChart uses the model's callback for its own collecting and must leave it empty, or
  // later drawings would still call into it.
  EXPECT_FALSE(m_.printPage);
  const std::string info = Run({"/usr/bin/pdfinfo", dir_.Path("all.pdf")});
  EXPECT_NE(info.find("Pages:           " + std::to_string(m_.chartPageCount) + "\n"), std::string::npos) << info;
  // Emptied first, so that the entry read below can only come from the failing job.
  ClearErrorStack();
  QPrinter nowhere(QPrinter::HighResolution);
  nowhere.setOutputFormat(QPrinter::PdfFormat);
  // The folder does not exist, so the output file cannot be opened and the job fails at its start.
  nowhere.setOutputFileName(QString::fromStdString(dir_.Path("no/such/folder/x.pdf")));
  EXPECT_EQ(PrintBarChart(m_, nowhere, "out"), kPrintErrStart);
  int32_t id = 0, passedOn = 0, io = 0;
  std::string text;
  ASSERT_TRUE(NextErrorEntry(id, passedOn, io, text));
  EXPECT_EQ(id, kPrintErrStart);
  // The stack is shared by the whole process, so the entry must not be left for the next test.
  ClearErrorStack();
}

}  // namespace
