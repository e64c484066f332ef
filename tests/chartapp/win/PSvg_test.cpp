// The SVG converter's window offscreen: chart kind 32 through the dispatcher, the edits
// that revert on bad text, the preview's aspect, the keys, and screenshots that show a
// fixture's red circle where the converter puts it.
#include "chartapp/win/PSvg.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QLineEdit>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "chartapp/ChartRun.h"
#include "chartapp/SvgConvert.h"
#include "charts/HGrafikLib1.h"
#include "charts/win/HGrafikWin.h"
#include "chartapp/svg_fixture.h"
#include "common/vx_tmpdir.h"
#include "platform/os/osend.h"
#include "platform/qt/VxPagePlayer.h"
#include "platform/qt/VxText.h"
#include "support/HSfil2.h"
#include "support/HSmes3.h"
#include "support/HSstr1.h"
#include "support/HSstr1_test_run.h"
#include "support/hserr2.h"
#include "support/win/win_test_util.h"

namespace {

QSize BigScreen() { return QSize(1600, 1200); }

void Type(QLineEdit *e, const char *text) {
  e->setFocus();
  e->selectAll();
  QTest::keyClicks(e, QString::fromLatin1(text));
  emit e->editingFinished();
}

std::vector<std::string> g_shown;
void RecordError(void *, const std::string &message, const std::string &extra, bool) {
  g_shown.push_back(message + " | " + extra);
}

// A red circle of radius 10 at (100, 100) on a drawing of 170 x 262: on A4 with the
// default margins one unit is 1 mm, so its centre lies at (125 mm, 120 mm) of the paper.
const char *kCircle =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 170 262\">\n"
    "<circle cx=\"100\" cy=\"100\" r=\"10\" fill=\"red\" stroke=\"none\"/>\n"
    "<rect x=\"10\" y=\"200\" width=\"40\" height=\"20\" fill=\"rgb(0,0,255)\"/>\n"
    "</svg>\n";

class SvgWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    savedPage_ = PageSettings;
    savedHook_ = ChartScreenSizeHook;
    savedUserData_ = UserDataDir;
    savedDialog_ = ErrorDialogHook;
    ErrorDialogHook = RecordError;
    g_shown.clear();
    ChartScreenSizeHook = BigScreen;
    ResetAllPageSettings();
    ResetChartRun();
    ChartWindowBounds = {};
    ASSERT_TRUE(CreateErrorStack());
    ClearErrorStack();
    ASSERT_TRUE(dir_.Ok());
    UserDataDir = dir_.Path();
    ASSERT_EQ(LoadMessageFile("VENDRIX2.MSG", kMessagesReset, 'E'), 0);
    ASSERT_EQ(LoadMessageFile("MVQ24.MSG", kMessagesMerge, 'E'), 0);
  }
  void TearDown() override {
    delete w_.data();
    ClearErrorStack();
    PageSettings = savedPage_;
    ChartScreenSizeHook = savedHook_;
    UserDataDir = savedUserData_;
    ErrorDialogHook = savedDialog_;
    SetChartWindowFactory(cwSvg, nullptr);
    ChartRunInMGraph2 = false;
    ResetChartRun();
    ChartWindowBounds = {};
    ClearMessageTable();
    if (namesLoaded_) FreeErrorNames();
  }
  // The boxes say what the errors' names say: the names of MGRAPH.ERR, until the test ends.
  void LoadErrorNames() {
    FreeErrorNames();
    namesLoaded_ = true;
    ASSERT_EQ(LoadErrorFile(std::string(VX_BIN_DIR) + "/MGRAPH.ERR"), 0);
  }
  std::string Write(const std::string &name, const std::string &text) {
    std::string p = dir_.Path(name);
    std::ofstream(p, std::ios::binary) << text;
    return p;
  }
  TSvg *Open(const std::string &source) {
    w_ = new TSvg(nullptr);
    w_->SourceFile = source;
    w_->ParamsToControls();
    w_->show();
    QApplication::processEvents();
    return w_;
  }
  // The colour the preview shows at a paper position in 0.1 mm.
  static QColor At(TSvg *w, int x, int y) {
    const QImage img = w->PaintBox1->grab().toImage();
    const QRect r = w->PaintBox1->PageRect();
    const vxgdi::Page &p = *w->PaintBox1->page();
    return img.pixelColor(r.x() + int(double(x) * r.width() / p.width),
                          r.y() + int(double(y) * r.height() / p.height));
  }
  ChartPageSettings savedPage_;
  QSize (*savedHook_)() = nullptr;
  std::string savedUserData_;
  ErrorDialogFn savedDialog_ = nullptr;
  VxTempDir dir_{"svgwin"};
  QPointer<TSvg> w_;
  bool namesLoaded_ = false;
};

TEST_F(SvgWindow, KindThirtyTwoOpensTheConverterAndItsCloseWritesTheSettings) {
  InstallSvgWindow();
  ChartRunInMGraph2 = true;
  const std::string svg = Write("drawing.svg", kCircle);
  bool seen = false;
  wintest::ModalAnswer answer("TSvg", [&](QWidget *form) {
    auto *w = static_cast<TSvg *>(form);
    seen = true;
    EXPECT_EQ(w->SourceFile, svg);
    EXPECT_TRUE(w->Button1->isEnabled());
    ASSERT_TRUE(w->PaintBox1->page());
    const QColor c = At(w, 1250, 1200);
    EXPECT_GT(c.red(), 200);
    EXPECT_LT(c.green(), 60);
    wintest::SaveShot(w, "svg_converter_window");
    QTest::keyClick(w->Button1, Qt::Key_Escape);
  });
  EXPECT_EQ(RunChartFile(nullptr, svg, false), 0);
  EXPECT_TRUE(seen);
  EXPECT_TRUE(std::filesystem::exists(dir_.Path("PSVG.CFG")));
  EXPECT_EQ(ChartFiles.targetFile, dir_.Path("drawing.WMF"));
}

TEST_F(SvgWindow, WriteButtonWritesTheMetafileBesideTheSource) {
  InstallSvgWindow();
  ChartRunInMGraph2 = true;
  const std::string svg = Write("w.svg", kCircle);
  wintest::ModalAnswer answer("TSvg", [&](QWidget *form) {
    auto *w = static_cast<TSvg *>(form);
    w->Button2->click();
    w->Button3->click();
  });
  EXPECT_EQ(RunChartFile(nullptr, svg, false), 0);
  EXPECT_TRUE(std::filesystem::exists(dir_.Path("w.WMF")));
}

TEST_F(SvgWindow, MarginsAndThicknessRevertOnBadText) {
  TSvg *w = Open(Write("a.svg", kCircle));
  struct Case {
    QLineEdit *edit;
    const char *text;
    int32_t *value;
    int32_t expected;
    const char *shown;
  };
  ChartPageSettings &p = PageSettings;
  const Case cases[] = {
      {w->ero, "0", &p.topMargin, 0, "0"},         {w->ero, "100", &p.topMargin, 100, "100"},
      {w->ero, "101", &p.topMargin, 100, "100"},   {w->ero, "abc", &p.topMargin, 100, "100"},
      {w->ero, "-1", &p.topMargin, 100, "100"},    {w->eru, "7", &p.bottomMargin, 7, "7"},
      {w->erl, "", &p.leftMargin, 25, "25"},       {w->err, "2.5", &p.rightMargin, 15, "15"},
      {w->eld, "50", &p.frameThickness, 50, "50"}, {w->eld, "51", &p.frameThickness, 50, "50"},
      {w->eld, "0", &p.frameThickness, 0, "0"},    {w->eld, "x", &p.frameThickness, 0, "0"},
  };
  for (const Case &c : cases) {
    Type(c.edit, c.text);
    EXPECT_EQ(*c.value, c.expected) << c.edit->objectName().toStdString() << " " << c.text;
    EXPECT_EQ(GetText(c.edit), c.shown) << c.edit->objectName().toStdString() << " " << c.text;
  }
  w->xframe->click();
  EXPECT_FALSE(SvgSettings.frameOn);
  w->xForCorel->click();
  EXPECT_TRUE(PageSettings.noFillRect);
}

TEST_F(SvgWindow, APaperChangeGivesThePreviewThePapersAspect) {
  TSvg *w = Open(Write("a.svg", kCircle));
  for (int i = 0; i < kPaperFormatCount; ++i) {
    w->cbpaper->setCurrentIndex(i);
    w->cbpaperChange();
    const PaperFormat &paper = PaperFormats[i];
    const double shown = double(w->PaintBox1->width()) / w->PaintBox1->height();
    EXPECT_NEAR(shown, paper.width / paper.height, 2.0 / w->PaintBox1->height()) << paper.name;
    EXPECT_EQ(PageSettings.format, i);
  }
}

TEST_F(SvgWindow, EscClosesAndSpaceConverts) {
  const std::string svg = Write("a.svg", kCircle);
  TSvg *w = Open(svg);
  auto before = w->PaintBox1->page();
  w->Button3->setFocus();
  QTest::keyClick(w->Button3, Qt::Key_Space, Qt::NoModifier);
  EXPECT_NE(w->PaintBox1->page(), before);  // drawn again
  // A blank typed into a file edit stays there.
  before = w->PaintBox1->page();
  w->ezfile->setFocus();
  QTest::keyClick(w->ezfile, Qt::Key_Space);
  EXPECT_EQ(w->PaintBox1->page(), before);
  QTest::keyClick(w->Button1, Qt::Key_Escape);
  QApplication::processEvents();
  EXPECT_FALSE(w->isVisible());
}

// A name typed that names no file (half typed, misspelt), Show or Write pressed with the
// focus still in the name: one box says the name typed, and the drawing shown before is
// neither shown again as if it were the typed one nor written.
TEST_F(SvgWindow, ShowAndWriteOfANameThatNamesNoFileSayItAndWriteNothing) {
  struct Case {
    const char *what;
    Qt::Key key;  // with Alt; Qt::Key_unknown: clicked
    bool write;
    const char *typed;
  };
  const Case cases[] = {
      {"Alt+S, half typed", Qt::Key_S, false, "re"},
      {"Show clicked, misspelt", Qt::Key_unknown, false, "rde.svg"},
      {"Alt+W, misspelt", Qt::Key_W, true, "rde.svg"},
      {"Write clicked, with blanks and umlauts", Qt::Key_unknown, true, "H\u00f6hle S\u00fcd.svg"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const std::string red = Write("red.svg", kCircle);
    TSvg *w = Open(red);
    w->Button1->click();
    ASSERT_GT(At(w, 1250, 1200).red(), 200);
    const auto before = w->PaintBox1->page();
    wintest::ErrorBoxAnswers boxes;
    w->esfile->setFocus();
    w->esfile->selectAll();
    const QString typed = QString::fromStdString(dir_.Path("")) + QString::fromUtf8(c.typed);
    for (const QChar ch : typed)  // letters outside ASCII as a keyboard gives them: a key with its text
      QTest::sendKeyEvent(QTest::Click, w->esfile, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    QPushButton *button = c.write ? w->Button2 : w->Button1;
    if (c.key == Qt::Key_unknown) QTest::mouseClick(button, Qt::LeftButton);
    else QTest::keyClick(QApplication::focusWidget(), c.key, Qt::AltModifier);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_NE(boxes.shown[0].find(ToWin1252(typed)), std::string::npos) << boxes.shown[0];
    EXPECT_EQ(w->SourceFile, red);
    EXPECT_EQ(w->PaintBox1->page(), before);  // not drawn again as the typed one
    EXPECT_FALSE(std::filesystem::exists(dir_.Path("red.WMF")));
    EXPECT_FALSE(std::filesystem::exists(dir_.Path("rde.WMF")));
    delete w_.data();
  }
}

// A file name typed over the one shown, the focus still in its edit: Show and Write by their
// keys (Alt+S, Alt+W to the focus widget) or by the mouse take the drawing typed; an output
// name typed after it stays what Write writes.
TEST_F(SvgWindow, ShowAndWriteTakeTheFileNameJustTyped) {
  struct Case {
    const char *what;
    Qt::Key key;     // with Alt; Qt::Key_unknown: Show clicked
    const char *out; // typed into the output name after the file ("": none)
    const char *written;
  };
  const Case cases[] = {
      {"Alt+S", Qt::Key_S, "", ""},
      {"Show clicked", Qt::Key_unknown, "", ""},
      {"Alt+W", Qt::Key_W, "", "blue.WMF"},
      {"Alt+W after an output name typed", Qt::Key_W, "named", "named.WMF"},
  };
  std::string blue = kCircle;
  blue.replace(blue.find("fill=\"red\""), 10, "fill=\"#0000ff\"");
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(dir_.Path("blue.WMF"));
    std::filesystem::remove(dir_.Path("named.WMF"));
    const std::string red = Write("red.svg", kCircle), typed = Write("blue.svg", blue);
    TSvg *w = Open(red);
    w->Button1->click();
    ASSERT_GT(At(w, 1250, 1200).red(), 200);
    w->esfile->setFocus();
    w->esfile->selectAll();
    QTest::keyClicks(w->esfile, QString::fromStdString(typed));
    if (*c.out) {
      QTest::mouseClick(w->ezfile, Qt::LeftButton);
      ASSERT_EQ(QApplication::focusWidget(), w->ezfile);
      w->ezfile->selectAll();
      QTest::keyClicks(w->ezfile, QString::fromStdString(dir_.Path(c.out)));
    }
    if (c.key == Qt::Key_unknown) QTest::mouseClick(w->Button1, Qt::LeftButton);
    else QTest::keyClick(QApplication::focusWidget(), c.key, Qt::AltModifier);
    EXPECT_EQ(w->SourceFile, typed);
    const QColor centre = At(w, 1250, 1200);
    EXPECT_GT(centre.blue(), 200);
    EXPECT_LT(centre.red(), 60);
    if (*c.written) EXPECT_TRUE(std::filesystem::exists(dir_.Path(c.written)));
    EXPECT_FALSE(std::filesystem::exists(dir_.Path("red.WMF")));
    delete w_.data();
  }
}

TEST_F(SvgWindow, ScreenshotShowsTheRedCircleAtItsComputedPlace) {
  TSvg *w = Open(Write("a.svg", kCircle));
  wintest::SaveShot(w, "svg_converter_circle");
  const QColor centre = At(w, 1250, 1200);
  EXPECT_GT(centre.red(), 200);
  EXPECT_LT(centre.green(), 60);
  EXPECT_LT(centre.blue(), 60);
  const QColor outside = At(w, 1250, 1400);  // 10 mm below the circle's edge
  EXPECT_GT(outside.green(), 200);
  const QColor blue = At(w, 250 + 300, 200 + 2100);
  EXPECT_GT(blue.blue(), 200);
  EXPECT_LT(blue.red(), 60);
}

TEST_F(SvgWindow, ReplayedPageMatchesRsvgConvert) {
  // Paper without margins: one unit of the drawing is one millimetre of A4.
  const std::string svg = Write("fixture.svg", kRsvgFixture);
  ResetSvgSettings();
  PageSettings.topMargin = PageSettings.bottomMargin = PageSettings.leftMargin = PageSettings.rightMargin = 0;
  SvgSettings.frameOn = false;
  vxgdi::Page page;
  ASSERT_EQ(ConvertSvg(svg, false, page), 0);
  const QImage ours = RenderPage(page, kRsvgWidth, kRsvgHeight).convertToFormat(QImage::Format_RGB32);
  std::string out;
  const std::string png = dir_.Path("theirs.png");
  ASSERT_EQ(RunProgram({"/usr/bin/rsvg-convert", "-b", "white", "-w", std::to_string(kRsvgWidth), "-h",
                        std::to_string(kRsvgHeight), "-o", png, svg},
                       out),
            0);
  const QImage theirs = QImage(QString::fromStdString(png)).convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(theirs.size(), ours.size());
  for (const RsvgProbe &p : kRsvgProbes) {
    const QColor a = theirs.pixelColor(p.x, p.y), b = ours.pixelColor(p.x, p.y);
    EXPECT_LE(std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()), 60)
        << p.what << ": rsvg " << a.name().toStdString() << ", ours " << b.name().toStdString();
  }
  SvgSettings.frameOn = true;
}

TEST_F(SvgWindow, AWrongUnitIdIsShownAndTheFileIsRewrittenAtClose) {
  const std::string cfg = Write("PSVG.CFG", "[ID]\r\nUnit-ID=70\r\n[Block 2]\r\nFormat=5\r\n");
  TSvg *w = Open("");
  EXPECT_FALSE(g_shown.empty());
  EXPECT_EQ(PageSettings.format, 2);
  w->Close();
  std::ifstream in(cfg);
  std::stringstream s;
  s << in.rdbuf();
  EXPECT_NE(s.str().find("Unit-ID=86"), std::string::npos) << s.str();
}

// Drawings as producers write them, the file typed and Show clicked: the notice names what
// the page leaves out, in one box a showing; a drawing converted whole shows none.
TEST_F(SvgWindow, TheNoticeOfWhatIsLeftOutIsShownOnceAShowing) {
  struct Case {
    const char *file;
    const char *notice;  // "" no box
  };
  const Case cases[] = {
      {"hand_groups.svg", ""},
      {"inkscape_layers.svg", ""},
      {"drawing_export.svg", "clip-path 1, path 1"},
      {"matplotlib_fonttype_none.svg", "path 2, clip-path 1, transform 1"},
      {"r_cairo.svg", "path 2, clip-path 1, use 2"},
  };
  // The box says what the error's name says.
  ASSERT_NO_FATAL_FAILURE(LoadErrorNames());
  TSvg *w = Open("");
  for (const Case &c : cases) {
    SCOPED_TRACE(c.file);
    const std::string svg = dir_.Path(c.file);
    std::filesystem::copy_file(std::string(VX_FIXTURES) + "/svg/" + c.file, svg,
                               std::filesystem::copy_options::overwrite_existing);
    wintest::ErrorBoxAnswers boxes;
    w->esfile->setFocus();
    w->esfile->selectAll();
    QTest::keyClicks(w->esfile, QString::fromStdString(svg));
    QTest::keyClick(w->esfile, Qt::Key_Tab);
    ASSERT_EQ(w->SourceFile, svg);
    QTest::mouseClick(w->Button1, Qt::LeftButton);
    if (*c.notice == 0) {
      EXPECT_TRUE(boxes.shown.empty()) << boxes.shown.front();
      continue;
    }
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0], MsgText(1847) + " | " + c.notice);
  }
}

// Write through the window, the file typed and Write clicked, for drawings that rsvg-convert
// draws otherwise than the page: the metafile is written, and each warning of the notice
// comes in a box of its own, in order, closed by Enter or Esc; together they say the whole
// notice, nothing cut or left out.
TEST_F(SvgWindow, WriteSaysEachWarningOfTheNoticeInABoxOfItsOwn) {
  const std::string head = "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 170 262\">\n";
  std::string utf16 = "\xFF\xFE";
  for (const char ch : head + "<rect x=\"10\" y=\"10\" width=\"50\" height=\"30\" fill=\"blue\"/></svg>\n")
    utf16 += std::string{ch, '\0'};
  struct Case {
    const char *file;
    std::string text;
    Qt::Key key;
    size_t boxes;
  };
  const Case cases[] = {
      {"tspan.svg",
       head + "<text x=\"10\" y=\"40\" fill=\"blue\">Vor<tspan fill=\"red\" font-weight=\"bold\">rot</tspan></text></svg>\n",
       Qt::Key_Return, 0},
      {"utf16.svg", utf16, Qt::Key_Return, 0},
      {"outline.svg", head + "<text x=\"10\" y=\"40\" fill=\"none\" stroke=\"black\">OUTLINE</text></svg>\n",
       Qt::Key_Escape, 1},
      {"many.svg",
       head + "<path d=\"M0 0L10 10\"/><ellipse cx=\"5\" cy=\"5\" rx=\"2\" ry=\"1\"/><polygon points=\"0,0 5,5 0,5\"/>\n"
              "<polyline points=\"0,0 5,5\"/><image href=\"x.png\" width=\"5\" height=\"5\"/><use href=\"#a\"/>\n"
              "<foreignObject width=\"5\" height=\"5\"/>\n"
              "<rect x=\"1\" y=\"1\" width=\"5\" height=\"5\" rx=\"1\" stroke-dasharray=\"1\" filter=\"url(#f)\" "
              "clip-path=\"url(#c)\" mask=\"url(#m)\"/>\n"
              "<line x1=\"0\" y1=\"0\" x2=\"5\" y2=\"5\" stroke=\"black\" marker-end=\"url(#m)\"/>\n"
              "<text x=\"1\" y=\"9\" style=\"writing-mode:tb\">V</text></svg>\n",
       Qt::Key_Return, 2},
      {"many2.svg", "", Qt::Key_Escape, 2},
  };
  ASSERT_NO_FATAL_FAILURE(LoadErrorNames());
  TSvg *w = Open("");
  std::string last;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.file);
    const std::string text = c.text.empty() ? last : c.text;
    last = text;
    const std::string svg = Write(c.file, text);
    // The notice as the converter words it.
    SvgTagWatch watch;
    const auto none = [](const SvgElement &) {};
    watch.Feed(text, none);
    watch.Finish(none);
    const std::string notice = watch.NotConverted();
    wintest::ErrorBoxAnswers boxes(c.key);
    w->esfile->setFocus();
    w->esfile->selectAll();
    QTest::keyClicks(w->esfile, QString::fromStdString(svg));
    QTest::keyClick(w->esfile, Qt::Key_Tab);
    ASSERT_EQ(w->SourceFile, svg);
    const std::string wmf = svg.substr(0, svg.size() - 4) + ".WMF";
    ASSERT_EQ(ChartFiles.targetFile, wmf);
    std::filesystem::remove(wmf);
    QTest::mouseClick(w->Button2, Qt::LeftButton);
    EXPECT_TRUE(wintest::WaitUntil([&] { return QApplication::activeModalWidget() == nullptr && boxes.Settled(); }));
    EXPECT_TRUE(std::filesystem::exists(wmf));
    ASSERT_EQ(boxes.shown.size(), c.boxes) << notice;
    std::string said;
    for (size_t i = 0; i < boxes.shown.size(); ++i) {
      EXPECT_TRUE(boxes.closed[i]) << "box " << i;
      const std::string prefix = MsgText(1847) + " | ";
      ASSERT_EQ(boxes.shown[i].substr(0, prefix.size()), prefix);
      std::string extra = boxes.shown[i].substr(prefix.size());
      // A warning that goes on in the next box ends in a comma.
      if (i + 1 < boxes.shown.size()) {
        ASSERT_EQ(extra.back(), ',') << extra;
        extra += ' ';
      }
      said += extra;
    }
    EXPECT_EQ(said, notice);
    EXPECT_TRUE(w->isVisible());
  }
}

// The end of the program asked while a large drawing is converted: the conversion stops,
// and the part it read was then shown, which for a million circles took seconds of painting
// before the program could end. What the window shows stays as it was.
TEST_F(SvgWindow, TheProgramsEndLeavesThePreviewAsItWas) {
  TSvg *w = Open(Write("a.svg", kCircle));
  const auto before = w->PaintBox1->page();
  ASSERT_TRUE(before);
  RequestProgramEnd();  // what the SIGTERM and SIGINT handler does
  QTest::mouseClick(w->Button1, Qt::LeftButton);
  const auto after = w->PaintBox1->page();
  ClearProgramEndRequest();
  EXPECT_EQ(after, before);
  // Without it, Show draws anew.
  QTest::mouseClick(w->Button1, Qt::LeftButton);
  EXPECT_NE(w->PaintBox1->page(), before);
}

}  // namespace
