// Written metafiles opened by other programs (libwmf, emf2svg, LibreOffice) look like the
// page's own replay: the shapes at their places in their colours, the texts there. And
// metafiles LibreOffice writes replay here like LibreOffice draws them.
#include "platform/gdi/VxMetafile.h"

#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "common/vx_test_page.h"
#include "common/vx_tmpdir.h"
#include "platform/qt/VxPagePlayer.h"
#include "support/HSstr1_test_run.h"

using namespace vxgdi;

namespace {

namespace fs = std::filesystem;

std::string ReadAll(const std::string &file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
void WriteAll(const std::string &file, const std::string &bytes) { std::ofstream(file, std::ios::binary) << bytes; }

// Colour classes the test page's fills fall in, also when a reader draws them half
// transparent over the paper.
bool Is(const std::string &kind, QRgb c) {
  const int r = qRed(c), g = qGreen(c), b = qBlue(c);
  if (kind == "green") return g > r + 40 && g > b + 40;
  if (kind == "blue") return b > r + 40 && b > g + 40;
  if (kind == "yellow") return r > 200 && g > 150 && b < g - 50;
  if (kind == "red") return r > g + 80 && r > b + 80;
  if (kind == "purple") return r > 60 && b > 60 && g < r - 30 && g < b - 30;
  if (kind == "teal") return g > 80 && b > 80 && r < g - 40;
  if (kind == "paper") return r > 235 && g > 235 && b > 220;
  return false;
}

struct Sample {
  int x, y;  // page units
  const char *kind;
};

// Where a picture puts the page: the box of everything that is not white.
QRect PageBox(const QImage &img) {
  int l = img.width(), t = img.height(), r = -1, b = -1;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      const QRgb c = img.pixel(x, y);
      if (qRed(c) < 250 || qGreen(c) < 250 || qBlue(c) < 250)
        l = std::min(l, x), t = std::min(t, y), r = std::max(r, x), b = std::max(b, y);
    }
  return r < 0 ? QRect() : QRect(QPoint(l, t), QPoint(r, b));
}

QPoint At(const QRect &box, int w, int h, int x, int y) {
  return {box.left() + static_cast<int>(static_cast<double>(x) * box.width() / w),
          box.top() + static_cast<int>(static_cast<double>(y) * box.height() / h)};
}

// Dark pixels in a box of the page, for texts.
int DarkIn(const QImage &img, const QRect &box, int w, int h, const QRect &area) {
  const QPoint a = At(box, w, h, area.left(), area.top()), b = At(box, w, h, area.right(), area.bottom());
  int n = 0;
  for (int y = a.y(); y <= b.y(); ++y)
    for (int x = a.x(); x <= b.x(); ++x) {
      const QRgb c = img.pixel(x, y);
      n += qRed(c) + qGreen(c) + qBlue(c) < 300;
    }
  return n;
}

// Pixels of a colour class in an area of the page.
int KindIn(const QImage &img, int w, int h, const QRect &area, const std::string &kind) {
  const QRect box = PageBox(img);
  const QPoint a = At(box, w, h, area.left(), area.top()), b = At(box, w, h, area.right(), area.bottom());
  int n = 0;
  for (int y = a.y(); y <= b.y(); ++y)
    for (int x = a.x(); x <= b.x(); ++x) n += Is(kind, img.pixel(x, y));
  return n;
}

void ExpectLike(const QImage &img, int w, int h, const std::vector<Sample> &samples,
                const std::vector<QRect> &texts) {
  ASSERT_FALSE(img.isNull());
  const QRect box = PageBox(img);
  ASSERT_TRUE(box.isValid());
  for (const Sample &s : samples) {
    const QPoint p = At(box, w, h, s.x, s.y);
    const QRgb c = img.pixel(p);
    EXPECT_TRUE(Is(s.kind, c)) << s.kind << " at " << s.x << "," << s.y << " is " << std::hex << c;
  }
  for (const QRect &t : texts) EXPECT_GT(DarkIn(img, box, w, h, t), 20) << "no text at " << t.x() << "," << t.y();
}

class MetafileReaders : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir_.Ok()); }
  std::string Path(const std::string &n) const { return dir_.Path(n); }
  static void Run(const std::vector<std::string> &args) {
    std::string out;
    ASSERT_EQ(RunProgram(args, out), 0) << args[0] << " failed (scripts/setup.sh test installs it)";
  }
  // LibreOffice with a profile of its own, so that parallel tests do not meet.
  void Office(const std::string &format, const std::string &file, const std::string &outDir) {
    Run({"/usr/bin/soffice", "-env:UserInstallation=file://" + Path("profile"), "--headless", "--convert-to", format,
         "--outdir", outDir, file});
  }
  QImage Svg(const std::string &svg, const std::string &png) {
    Run({"/usr/bin/rsvg-convert", "-b", "white", "-w", "1050", "-h", "1485", "-o", png, svg});
    return QImage(QString::fromStdString(png));
  }
  VxTempDir dir_{"vx_metaread_"};
};

// Samples of the test page every reader must draw alike (the pie and the arc are left to
// the readers that draw them).
const std::vector<Sample> kSamples = {{450, 900, "green"},   {1050, 900, "blue"}, {1650, 900, "yellow"},
                                      {1200, 1290, "purple"}, {1150, 2350, "teal"}, {1000, 600, "paper"}};
const std::vector<QRect> kTexts = {QRect(200, 1910, 700, 80), QRect(200, 2060, 450, 80)};

TEST_F(MetafileReaders, QtReplayIsTheReference) {
  const QImage img = RenderPage(*TestPage(), 1050, 1485);
  auto samples = kSamples;
  samples.push_back({620, 1380, "red"});
  ExpectLike(img, 2100, 2970, samples, kTexts);
}

TEST_F(MetafileReaders, Libwmf) {
  ASSERT_EQ(WritePlaceableWmf(*TestPage(), Path("page.wmf")), 0);
  Run({"/usr/bin/wmf2svg", "-o", Path("page.svg"), Path("page.wmf")});
  // libwmf writes Latin-1 without saying so and uses xlink without declaring it.
  std::string svg = ReadAll(Path("page.svg"));
  ASSERT_NE(svg.find("<svg "), std::string::npos);
  svg.replace(svg.find("<?xml version=\"1.0\""), 19, "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"");
  svg.replace(svg.find("<svg "), 5, "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" ");
  WriteAll(Path("page.svg"), svg);
  EXPECT_GE(std::count(svg.begin(), svg.end(), '<') , 40);  // one element a character of text
  ExpectLike(Svg(Path("page.svg"), Path("page.png")), 2100, 2970, kSamples, kTexts);
}

TEST_F(MetafileReaders, Emf2svg) {
  ASSERT_EQ(WriteEmf(*TestPage(), Path("page.emf")), 0);
  Run({"/usr/bin/emf2svg-conv", "-i", Path("page.emf"), "-o", Path("page.svg")});
  const std::string svg = ReadAll(Path("page.svg"));
  EXPECT_NE(svg.find("Vendrix page \xC3\xA4\xC3\xB6\xC3\xBC \xE2\x82\xAC"), std::string::npos) << "text from Windows-1252";
  EXPECT_NE(svg.find("font-family=\"Arial\""), std::string::npos);
  auto samples = kSamples;
  samples.push_back({620, 1380, "red"});
  ExpectLike(Svg(Path("page.svg"), Path("page.png")), 2100, 2970, samples, kTexts);
}

TEST_F(MetafileReaders, LibreOfficeBothFormats) {
  ASSERT_EQ(WritePlaceableWmf(*TestPage(), Path("w/page.wmf")), kMetaErrWrite);  // no folder yet
  fs::create_directories(Path("w"));
  fs::create_directories(Path("e"));
  ASSERT_EQ(WritePlaceableWmf(*TestPage(), Path("w/page.wmf")), 0);
  ASSERT_EQ(WriteEmf(*TestPage(), Path("e/page.emf")), 0);
  for (const std::string kind : {"w", "e"}) {
    SCOPED_TRACE(kind);
    Office("pdf", Path(kind + (kind == "w" ? "/page.wmf" : "/page.emf")), Path(kind));
    Run({"/usr/bin/pdftoppm", "-r", "96", "-singlefile", "-png", Path(kind + "/page.pdf"), Path(kind + "/page")});
    auto samples = kSamples;
    samples.push_back({620, 1380, "red"});
    ExpectLike(QImage(QString::fromStdString(Path(kind + "/page.png"))), 2100, 2970, samples, kTexts);
  }
}

// LibreOffice puts a picture on its own A4 page; the picture keeps the paper's shape.
// All eight pictures go through one LibreOffice start: each start costs far more than a page.
TEST_F(MetafileReaders, LibreOfficeKeepsThePaper) {
  struct Paper {
    const char *name;
    int w, h;
  };
  const std::vector<Paper> papers = {
      {"a4", 2100, 2970}, {"a4ls", 2970, 2100}, {"letter", 2159, 2794}, {"a2ls", 5940, 4200}};
  const std::string folder = Path("papers");
  fs::create_directories(folder);
  std::vector<std::string> args = {"/usr/bin/soffice", "-env:UserInstallation=file://" + Path("profile"),
                                   "--headless", "--convert-to", "pdf", "--outdir", folder};
  for (const Paper &p : papers) {
    Page page{p.w, p.h, p.w * 10, p.h * 10, {}};
    Canvas c(page);
    c.brush.colour = Rgb(255, 0, 0);
    c.pen.colour = Rgb(255, 0, 0);
    c.Rectangle(0, 0, p.w, p.h);
    for (const bool emf : {false, true}) {
      const std::string file = folder + "/" + p.name + (emf ? "_e.emf" : "_w.wmf");
      ASSERT_EQ(emf ? WriteEmf(page, file) : WritePlaceableWmf(page, file), 0);
      args.push_back(file);
    }
  }
  Run(args);
  for (const Paper &p : papers) {
    for (const char *kind : {"_w", "_e"}) {
      const std::string base = folder + "/" + p.name + kind;
      SCOPED_TRACE(base);
      std::string info;
      ASSERT_EQ(RunProgram({"/usr/bin/pdfinfo", base + ".pdf"}, info), 0);
      EXPECT_NE(info.find("595.276 x 841.89 pts (A4)"), std::string::npos) << info;
      Run({"/usr/bin/pdftoppm", "-r", "72", "-singlefile", "-png", base + ".pdf", base});
      const QRect box = PageBox(QImage(QString::fromStdString(base + ".png")));
      ASSERT_TRUE(box.isValid());
      EXPECT_NEAR(static_cast<double>(box.width()) / box.height(), static_cast<double>(p.w) / p.h, 0.02);
    }
  }
}

// Metafiles LibreOffice writes from an SVG drawing: read here, replayed by Qt, and drawn
// by LibreOffice itself, the shapes and the text are alike.
TEST_F(MetafileReaders, LibreOfficeMetafilesReplayHere) {
  const std::string svg = std::string(VX_FIXTURES) + "/metafiles/shapes.svg";
  const std::vector<Sample> samples = {{350, 300, "green"}, {1000, 300, "blue"}, {1450, 300, "red"},
                                       {1650, 300, "paper"}, {300, 600, "paper"}};
  const std::vector<QRect> texts = {QRect(1100, 700, 500, 100)};
  for (const std::string format : {"wmf", "emf"}) {
    SCOPED_TRACE(format);
    const std::string folder = Path(format);
    fs::create_directories(folder);
    Office(format, svg, folder);
    const std::string file = folder + "/shapes." + format;
    Page page;
    ASSERT_EQ(ReadMetafileFile(file, page), 0);
    ASSERT_GT(page.records.size(), 5u);
    EXPECT_GE(page.Count<RecText>(), 1u);
    // Played into a rectangle of a page of our own, as the picture display does.
    Page host{2000, 1000, 0, 0, {}};
    Canvas c(host);
    ASSERT_EQ(PlayMetafileFile(file, c, {0, 0, 2000, 1000}), 0);
    const QImage ours = RenderPage(host, 1000, 500);
    ExpectLike(ours, 2000, 1000, samples, texts);
    Office("png", file, folder + "/lo");
    const QImage theirs(QString::fromStdString(folder + "/lo/shapes.png"));
    ExpectLike(theirs, 2000, 1000, samples, texts);
    // The thick purple line below the shapes, about as much of it in both.
    const int a = KindIn(ours, 2000, 1000, QRect(50, 600, 900, 380), "purple");
    const int b = KindIn(theirs, 2000, 1000, QRect(50, 600, 900, 380), "purple");
    const double areaA = PageBox(ours).width() * PageBox(ours).height();
    const double areaB = PageBox(theirs).width() * PageBox(theirs).height();
    EXPECT_GT(a, 0);
    EXPECT_NEAR(a / areaA, b / areaB, 0.3 * b / areaB);
  }
}

}  // namespace
