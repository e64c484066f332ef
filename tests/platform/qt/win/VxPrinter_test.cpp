// One test page with every primitive replayed in an image and through a PDF printer,
// compared with poppler and ImageMagick; printed jobs measured in the PDF; text widths
// alike on screens of any resolution.
#include "platform/qt/VxPrinter.h"

#include <gtest/gtest.h>

#include <QPrintDialog>
#include <QPrinter>
#include <QScreen>
#include <QTimer>
#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "common/vx_test_page.h"
#include "common/vx_tmpdir.h"
#include "platform/gdi/VxCanvas.h"
#include "platform/gdi/VxFonts.h"
#include "platform/qt/VxPagePlayer.h"
#include "support/HSstr1_test_run.h"

using namespace vxgdi;

namespace {

namespace fs = std::filesystem;

// Each test gets a temporary directory of its own, and SetUp stops the test if it could not be
// made. Tests derived from this hand the files they write there to outside programs through Run
// and judge the output text.
class PrintFiles : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir_.Ok()); }
  std::string Path(const std::string &n) const { return dir_.Path(n); }
  // A non-zero exit is recorded as a failure but does not stop the test, so callers still get
  // whatever output there was. The vector must not be empty, since the message reads args[0].
  static std::string Run(const std::vector<std::string> &args) {
    std::string out;
    EXPECT_EQ(RunProgram(args, out), 0) << args[0] << " failed (scripts/setup.sh test installs it)";
    return out;
  }
  VxTempDir dir_{"vx_print_"};
};

// Portable graymap or pixmap as written by pdftoppm: width, height and the bytes.
struct Pnm {
  int width = 0, height = 0, channels = 1;
  std::vector<uint8_t> data;
  // Rows are stored top down without padding. In a colour file this gives the first channel of the
  // pixel, and x and y are not range checked.
  int Gray(int x, int y) const { return data[(static_cast<size_t>(y) * width + x) * channels]; }
};
// Reads the text header with formatted input and the raster as raw bytes. The size check catches a
// truncated file or a header that does not match; it needs one byte a sample.
Pnm ReadPnm(const std::string &file) {
  std::ifstream in(file, std::ios::binary);
  Pnm p;
  std::string magic;
  int maxval = 0;
  in >> magic >> p.width >> p.height >> maxval;
  // Exactly one whitespace byte separates the maximum value from the raster. Left in the stream it
  // would shift every pixel by one byte and make the size check fail.
  in.get();
  p.channels = magic == "P6" ? 3 : 1;
  p.data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  EXPECT_EQ(p.data.size(), static_cast<size_t>(p.width) * p.height * p.channels) << file;
  return p;
}

// Prints to an A4 PDF; from 0 leaves the printer's range alone, so the whole job is printed. A
// failed ASSERT here returns only from this helper, and the calling test goes on.
void PrintToPdf(const std::vector<std::shared_ptr<const Page>> &pages, const std::string &file, int from, int to) {
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(QString::fromStdString(file));
  printer.setPageSize(QPageSize(QPageSize::A4));
  if (from > 0) {
    printer.setPrintRange(QPrinter::PageRange);
    printer.setFromTo(from, to);
  }
  ASSERT_EQ(PrintPages(printer, pages, "Vendrix test job"), 0);
  EXPECT_EQ(printer.docName(), "Vendrix test job");
}

TEST_F(PrintFiles, ImageAndPdfOfTheTestPageAgree) {
  auto page = TestPage();
  // 0.5 pixel a unit: 127 dpi, 1050 x 1485 pixels.
  ASSERT_EQ(SavePageImage(*page, Path("page.bmp"), 1050, 1485, PageImageKind::Bmp, 100), 0);
  PrintToPdf({page}, Path("page.pdf"), 0, 0);
  // Both scale options force the exact size of the bitmap, as the comparison is made pixel by
  // pixel.
  Run({"/usr/bin/pdftoppm", "-r", "127", "-scale-to-x", "1050", "-scale-to-y", "1485", "-singlefile", "-png",
       Path("page.pdf"), Path("pdf")});
  ASSERT_TRUE(fs::exists(Path("pdf.png")));
  auto meanDifference = [&](const std::string &a, const std::string &b) {
    const std::string out = Run({"/usr/bin/convert", a, b, "-compose", "difference", "-composite", "-colorspace",
                                 "gray", "-format", "%[fx:mean]", "info:"});
    // The mean runs from 0 for equal pictures to 1, so the limit of 0.01 below allows an average
    // difference of one percent of full brightness.
    return std::atof(out.c_str());
  };
  const double same = meanDifference(Path("page.bmp"), Path("pdf.png"));
  EXPECT_LT(same, 0.01) << "image and printed page differ";
  // The measure does see a page that differs: the same page without its last drawings.
  auto less = std::make_shared<Page>(*page);
  less->records.resize(page->records.size() / 2);
  ASSERT_EQ(SavePageImage(*less, Path("less.bmp"), 1050, 1485, PageImageKind::Bmp, 100), 0);
  // The added 0.005 keeps the check meaningful when the first difference is almost 0. With 0.004,
  // for example, the shortened page must differ by more than 0.017.
  EXPECT_GT(meanDifference(Path("less.bmp"), Path("pdf.png")), same * 3 + 0.005);
  EXPECT_EQ(Run({"/usr/bin/identify", "-format", "%m %w %h", Path("page.bmp")}), "BMP3 1050 1485");
  // The same page shown in a paint box on the screen.
  VxPageBox box;
  box.resize(1050, 1485);
  box.SetPage(page);
  box.show();
  QApplication::processEvents();
  const QImage shown = box.grab().toImage(), image = RenderPage(*page, 1050, 1485);
  ASSERT_EQ(shown.size(), image.size());
  // Only the colour bits are compared, as the alpha byte may differ between the two image formats.
  // Fewer than one pixel in a thousand may differ, here 1559 of 1559250.
  int differ = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) differ += (shown.pixel(x, y) & 0xFFFFFF) != (image.pixel(x, y) & 0xFFFFFF);
  EXPECT_LT(differ, image.width() * image.height() / 1000);
}

Page LinePage(int n) {
  // 2100 units span the 210 mm of A4, so one unit is 0.1 mm. For n = 2 the line lies at y = 1000,
  // 100 mm down, which tells the pages of a job apart.
  Page page{2100, 2970, 21000, 29700, {}};
  Canvas c(page);
  c.MoveTo(100, 500 * n);  // 100 mm long, n x 50 mm down
  c.LineTo(1100, 500 * n);
  return page;
}

// Printed texts go out as text in an embedded font (not as glyph outlines, which made a
// page's content hundreds of KB): a PDF reader finds the words where they were drawn, in
// regular, bold and italic faces.
TEST_F(PrintFiles, TextsArePrintedAsTextInEmbeddedFonts) {
  Page page{2100, 2970, 21000, 29700, {}};
  {
    Canvas c(page);
    c.font.height = 50;  // 5 mm
    c.TextOut(200, 300, "Plain words");
    c.font.style = kBold;
    c.TextOut(200, 600, "Bold words");
    c.font.style = kItalic;
    c.TextOut(200, 900, "Italic words");
  }
  PrintToPdf({std::make_shared<Page>(page)}, Path("text.pdf"), 0, 0);
  const std::string fonts = Run({"/usr/bin/pdffonts", Path("text.pdf")});
  // Counts lines, not entries, so a font with yes in several columns still adds one. The three
  // faces drawn above must give three lines.
  int embedded = 0;
  std::istringstream lines(fonts);
  for (std::string line; std::getline(lines, line);)
    if (line.find(" yes ") != std::string::npos) ++embedded;
  EXPECT_EQ(embedded, 3) << fonts;
  const std::string words = Run({"/usr/bin/pdftotext", "-bbox", Path("text.pdf"), "-"});
  // The numbers are the expected tops in mm: y = 300 units of 0.1 mm is 30 mm.
  for (const auto &[word, top] : std::vector<std::pair<std::string, double>>{{"Plain", 30}, {"Bold", 60}, {"Italic", 90}}) {
    const size_t at = words.find(">" + word + "<");
    ASSERT_NE(at, std::string::npos) << words;
    // The coordinates stand in the tag before the word, so the search goes back from the word to
    // the nearest opening tag.
    const size_t line = words.rfind("<word", at);
    double xMin = 0, yMin = 0;
    ASSERT_EQ(std::sscanf(words.c_str() + line, "<word xMin=\"%lf\" yMin=\"%lf\"", &xMin, &yMin), 2) << words;
    // The reader reports points, 72 to the inch: 20 mm is about 56.7 points.
    EXPECT_NEAR(xMin / 72 * 25.4, 20, 0.5) << word;  // mm from the paper's corner
    EXPECT_NEAR(yMin / 72 * 25.4, top, 1.5) << word;
  }
}

TEST_F(PrintFiles, PagesTwoToThreeOfAThreePageJob) {
  std::vector<std::shared_ptr<const Page>> pages;
  for (int n = 1; n <= 3; ++n) pages.push_back(std::make_shared<Page>(LinePage(n)));
  PrintToPdf(pages, Path("job.pdf"), 2, 3);
  const std::string info = Run({"/usr/bin/pdfinfo", Path("job.pdf")});
  EXPECT_NE(info.find("Pages:           2\n"), std::string::npos) << info;
  EXPECT_NE(info.find(" pts (A4)\n"), std::string::npos) << info;
  EXPECT_NE(info.find("Title:           Vendrix test job"), std::string::npos) << info;
  // At 254 dpi one pixel is 0.1 mm: the first printed page is the job's second.
  Run({"/usr/bin/pdftoppm", "-r", "254", "-gray", "-f", "1", "-l", "1", "-singlefile", Path("job.pdf"), Path("p1")});
  const Pnm p = ReadPnm(Path("p1.pgm"));
  ASSERT_GT(p.height, 1100);
  // The outer loop stops through row, because the break leaves only the inner one. Row becomes the
  // topmost one with a dark pixel.
  int row = -1, first = -1, last = -1;
  for (int y = 0; y < p.height && row < 0; ++y)
    for (int x = 0; x < p.width; ++x)
      if (p.Gray(x, y) < 128) {
        row = y;
        break;
      }
  ASSERT_GE(row, 0);
  // The second page's line is at 1000 units, which is pixel row 1000; the first page's would be at
  // 500 and the third's at 1500.
  EXPECT_NEAR(row, 1000, 2);
  for (int x = 0; x < p.width; ++x)
    if (p.Gray(x, row) < 128) {
      if (first < 0) first = x;
      last = x;
    }
  EXPECT_NEAR(first, 100, 2);  // from the paper's corner
  // Both end pixels count, hence the + 1. A line of 1000 pixels gives 1000 / 254 * 72 = 283.46
  // points, and the tolerance of 0.6 is about two pixels.
  const double points = (last - first + 1) / 254.0 * 72.0;
  EXPECT_NEAR(points, 283.5, 0.6);
}

TEST_F(PrintFiles, EmptyRangeAndNoPrinter) {
  std::vector<std::shared_ptr<const Page>> pages{std::make_shared<Page>(LinePage(1))};
  QPrinter printer;
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(QString::fromStdString(Path("none.pdf")));
  printer.setPrintRange(QPrinter::PageRange);
  // The job has one page, so the range 4 to 5 selects none. The call must report that without
  // leaving an empty file behind.
  printer.setFromTo(4, 5);
  EXPECT_EQ(PrintPages(printer, pages, "x"), kPrintErrNoPage);
  EXPECT_FALSE(fs::exists(Path("none.pdf")));
  QPrinter nowhere;
  nowhere.setOutputFormat(QPrinter::PdfFormat);
  nowhere.setOutputFileName(QString::fromStdString(Path("no/such/folder/x.pdf")));
  EXPECT_EQ(PrintPages(nowhere, pages, "x"), kPrintErrStart);
}

TEST(PrintDialog, PageRangeWithoutPrintToFile) {
  QPrinter printer;
  bool seen = false;
  // AskPrinter blocks while its dialog is open, so the check is queued first and runs inside the
  // dialog's event loop. Rejecting the dialog ends that loop and makes AskPrinter return false.
  QTimer::singleShot(0, [&] {
    for (QWidget *w : QApplication::topLevelWidgets())
      if (auto *d = qobject_cast<QPrintDialog *>(w); d && d->isVisible()) {
        seen = true;
        EXPECT_FALSE(d->testOption(QAbstractPrintDialog::PrintToFile));
        EXPECT_TRUE(d->testOption(QAbstractPrintDialog::PrintPageRange));
        EXPECT_EQ(d->minPage(), 1);
        EXPECT_EQ(d->maxPage(), 3);
        d->reject();
      }
  });
  EXPECT_FALSE(AskPrinter(nullptr, printer, 3));
  // Without this the test would also pass if AskPrinter returned false and no dialog had come up.
  EXPECT_TRUE(seen);
}

// Run in a child process on a screen of the resolution the parent asks for: prints the
// screen's resolution and where the glyphs of a text end on a page shown in a box.
TEST(TextOnScreens, Probe) {
  if (!std::getenv("VX_TEXT_PROBE")) GTEST_SKIP() << "run by TextOnScreens.SameWidthsAt96And144Dpi";
  Page page{1000, 200, 0, 0, {}};
  Canvas c(page);
  c.font.height = 60;
  c.brush.style = BrushStyle::Clear;
  c.TextOut(10, 10, "The quick brown fox jumps");
  c.font.name = "Times New Roman";
  c.TextOut(10, 100, "over the lazy dog");
  VxPageBox box;
  box.resize(1000, 200);
  box.SetKeepAspect(false);
  box.SetPage(std::make_shared<Page>(page));
  const QImage img = box.grab().toImage();
  int right = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if (qGray(img.pixel(x, y)) < 128) right = std::max(right, x);
  // The ink's end in the box's own pixels, whatever the screen's pixel ratio.
  std::printf("PROBE dpi=%d widths=%d,%d ink=%d\n", static_cast<int>(std::lround(96 * img.devicePixelRatio())),
              TextWidth(page.Find<RecFont>()->font, "The quick brown fox jumps"),
              TextWidth(page.Find<RecFont>(1)->font, "over the lazy dog"),
              static_cast<int>(std::lround((right + 1) / img.devicePixelRatio())));
}

// Runs this same test program again with another screen configuration and returns its PROBE line
// without the newline. If there is no such line the whole output comes back, so the caller's
// failure message shows it.
std::string Probe(const char *screenConfig) {
  const std::string exe = fs::read_symlink("/proc/self/exe").string();
  const std::string qpa = std::string("QT_QPA_PLATFORM=offscreen:configfile=") + VX_SCREEN_CONFIG_DIR + "/" + screenConfig;
  std::vector<std::string> env{qpa, "VX_TEXT_PROBE=1"};
  // The inherited platform setting is dropped, since otherwise the child would find two entries
  // with the same name. 16 is the length of the prefix including the equals sign.
  for (char **e = environ; *e; ++e)
    if (std::strncmp(*e, "QT_QPA_PLATFORM=", 16) != 0) env.emplace_back(*e);
  std::vector<char *> envp;
  // The pointers are taken only once env is complete; adding a string later could move the others
  // and leave them dangling.
  for (auto &s : env) envp.push_back(s.data());
  envp.push_back(nullptr);
  char **keep = environ;
  environ = envp.data();
  std::string out;
  const int rc = RunProgram({exe, "--gtest_filter=TextOnScreens.Probe"}, out);
  // Must come before the function returns, as environ points into local vectors until then.
  environ = keep;
  EXPECT_EQ(rc, 0) << out;
  const size_t at = out.find("PROBE ");
  return at == std::string::npos ? out : out.substr(at, out.find('\n', at) - at);
}

TEST(TextOnScreens, SameWidthsAt96And144Dpi) {
  const std::string at96 = Probe("screen-1600x1200.json"), at144 = Probe("screen-1600x1200-144dpi.json");
  // rfind at position 0 tests for a prefix. It also proves that the child really ran at the
  // resolution asked for.
  ASSERT_EQ(at96.rfind("PROBE dpi=96 ", 0), 0u) << at96;
  ASSERT_EQ(at144.rfind("PROBE dpi=144 ", 0), 0u) << at144;
  // The prefixes are 13 and 14 characters long, so what remains is the widths and the ink end,
  // which must match exactly.
  EXPECT_EQ(at96.substr(13), at144.substr(14));
}

}  // namespace
