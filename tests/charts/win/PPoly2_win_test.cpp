// The polygon chart window offscreen: its colour list and colour dialog, the mode boxes,
// the raster and strip pen widths, the configuration file with its colours, the written
// pages, a screenshot with the areas at their computed places, and chart kinds 2 and 20
// of the dispatcher.
#include "charts/win/PPoly2.h"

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
#include <fstream>
#include <sstream>

#include "chartapp/ChartRun.h"
#include "charts/ChartIni.h"
#include "charts/HGrafikDraw.h"
#include "charts/HGrafikLib1.h"
#include "charts/PolygonParams.h"
#include "charts/win/HGrafikWin.h"
#include "charts/win/chart_outputs_util.h"
#include "charts/win/chart_window_fixture.h"
#include "common/vx_tmpdir.h"
#include "platform/qt/VxClickLabel.h"
#include "platform/qt/VxPagePlayer.h"
#include "platform/qt/VxText.h"
#include "support/HSfil2.h"
#include "support/HSmes3.h"
#include "support/HSstr1.h"
#include "support/hserr2.h"
#include "support/win/win_test_util.h"

using wintest::ModalAnswer;

namespace {

// Three named points with their colours (red, green, blue in the lowest byte first).
const char *kScale = "Late\t-10\tFF\r\nMiddle\t-20\tFF00\r\nEarly\t-30\tFF0000\r\n";
const char *kTime =
    ";C: Taxa\r\n;D: 2,PP.CFG,PP.PSC\r\nLABEL HEAD;Taxa in time\r\nDATA -25;-5\r\nDATA -15;0\r\nDATA -20;-20\r\n";
// Two polygons: a wide red one under a narrow blue one.
const char *kPolygons =
    ";C: Polygons\r\n;D: 20,PP.CFG,PP.PSC\r\nPOINT 0;-1\r\nLABEL NAME;Narrow\r\nPOINT -10;2\r\nPOINT -20;2\r\n"
    "POINT 0;-1\r\nLABEL NAME;Wide\r\nPOINT 0;6\r\nPOINT -10;6\r\nPOINT -20;6\r\n";

class PolygonWindow : public ChartWindowTest<TPpolygon> {
 protected:
  PolygonWindow() : ChartWindowTest(cwPpolygon, "ppolywin") {}
  void SetUp() override {
    ChartWindowTest::SetUp();
    Keep(Polygon);
    Keep(PolygonColours);
    scale_ = Write("PP.PSC", kScale);
    time_ = Write("TIME.MVQ", kTime);
    polygons_ = Write("POLY.MVQ", kPolygons);
  }
  // Opened as the dispatcher opens kinds 2 and 20.
  TPpolygon *Open(const std::string &source, int kind) {
    auto *w = new TPpolygon(nullptr, true);
    w->Model.kind = kind;
    w->Model.scaleFile = scale_;
    w->Model.firstReading = true;
    Prepare(w, source, "PP.CFG");
    return Show();
  }
  std::vector<std::string> Entries() {
    std::vector<std::string> v;
    for (int i = 0; i < w_->cbf->count(); ++i) v.push_back(ToWin1252(w_->cbf->itemText(i)));
    return v;
  }
  std::string scale_, time_, polygons_;
};

TEST_F(PolygonWindow, ShowsTheChartAndItsColourList) {
  TPpolygon *w = Open(time_, 2);
  ASSERT_NE(w->PaintBox1->page(), nullptr);
  EXPECT_EQ(dialogs, 0);
  EXPECT_EQ(w->windowTitle().toStdString(), "Chart");
  EXPECT_EQ(GetText(w->Label1), "Polygon");
  EXPECT_EQ(GetText(w->Label20), "Colours");
  EXPECT_EQ(GetText(w->ly2col), "Colour");
  EXPECT_EQ(GetText(w->cbAutoColor), "Automatic colours");
  EXPECT_EQ(GetText(w->ehd), "Taxa in time");
  EXPECT_EQ(GetText(w->erfile), scale_);
  EXPECT_TRUE(w->Button1->isEnabled());
  // Kind 2: one entry a band, with the colour its scale line gave.
  EXPECT_EQ(Entries(), (std::vector<std::string>{"Late (#FF)", "Middle (#FF00)", "Early (#FF0000)"}));
  EXPECT_EQ(w->cbf->currentIndex(), 0);
  EXPECT_FALSE(w->cbLegend->isEnabled());  // time data has no legend
  EXPECT_TRUE(w->cbf->isEnabled());        // colours chosen by hand at the start
}

TEST_F(PolygonWindow, ColourOfTheSelectedEntry) {
  TPpolygon *w = Open(time_, 2);
  w->cbf->setCurrentIndex(1);
  {
    ModalAnswer a("ColorDialog1", [](QWidget *d) {
      auto *c = static_cast<QColorDialog *>(d);
      c->setCurrentColor(Qt::blue);
      c->reject();
    });
    QTest::mouseClick(w->ly2col, Qt::LeftButton);
    EXPECT_TRUE(a.Done());
  }
  EXPECT_EQ(PolygonColours[1], 0xFF00);
  {
    ModalAnswer a("ColorDialog1", [](QWidget *d) {
      auto *c = static_cast<QColorDialog *>(d);
      c->setCurrentColor(QColor(0x12, 0x34, 0x56));
      c->accept();
    });
    QTest::mouseClick(w->ly2col, Qt::LeftButton);
    EXPECT_TRUE(a.Done());
  }
  EXPECT_EQ(PolygonColours[1], 0x563412);
  EXPECT_EQ(Entries()[1], "Middle (#563412)");
  EXPECT_EQ(w->cbf->currentIndex(), 1);
  EXPECT_EQ(w->Model.shapes[2].colour, 0x563412);  // band 2 redrawn in it
  w->cbf->setCurrentIndex(0);
  EXPECT_EQ(w->ly2col->palette().color(QPalette::WindowText), QColor(255, 0, 0));
}

TEST_F(PolygonWindow, CheckBoxesAndPenWidths) {
  TPpolygon *w = Open(polygons_, 20);
  PolygonSettings &d = Polygon;
  struct BoxCase {
    QCheckBox *box;
    bool *flag;
  } boxes[] = {{w->xcbpc, &d.scale100},     {w->cbEckig, &d.block},       {w->xcbps, &d.lineLabel},
               {w->xcbRaster, &d.drawRaster}, {w->cbLegend, &d.leftLegend}, {w->cbAutoColor, &d.autoColor},
               {w->cbBox, &d.box}};
  for (const BoxCase &b : boxes) {
    SCOPED_TRACE(b.box->objectName().toStdString());
    ASSERT_TRUE(b.box->isEnabled());
    QTest::mouseClick(b.box, Qt::LeftButton);
    EXPECT_TRUE(*b.flag);
    QTest::mouseClick(b.box, Qt::LeftButton);
    EXPECT_FALSE(*b.flag);
  }
  // The strip's own boxes only with the strip; switching it off clears them.
  EXPECT_FALSE(w->cbBoxFill->isEnabled());
  QTest::mouseClick(w->cbBox, Qt::LeftButton);
  ASSERT_TRUE(w->cbBoxFill->isEnabled());
  QTest::mouseClick(w->cbBoxFill, Qt::LeftButton);
  QTest::mouseClick(w->cbNoXAxis, Qt::LeftButton);
  EXPECT_TRUE(d.boxFill && d.noXAxis);
  QTest::mouseClick(w->cbBox, Qt::LeftButton);
  EXPECT_FALSE(d.boxFill || d.noXAxis);
  EXPECT_FALSE(w->cbBoxFill->isChecked());
  EXPECT_FALSE(w->cbNoXAxis->isEnabled());
  // Automatic colours take the colour choice away.
  QTest::mouseClick(w->cbAutoColor, Qt::LeftButton);
  EXPECT_FALSE(w->cbf->isEnabled());
  EXPECT_FALSE(w->ly2col->isEnabled());
  EXPECT_EQ(PolygonColours[0], AutoColours[0]);
  // The legend: one entry a polygon.
  QTest::mouseClick(w->cbLegend, Qt::LeftButton);
  EXPECT_TRUE(w->Model.legendDrawn);
  EXPECT_EQ(Entries(), (std::vector<std::string>{"Narrow", "Wide"}));
  // Pen widths: a number is taken as typed, anything else shows the one in use.
  struct EditCase {
    QLineEdit *edit;
    const char *text, *shown;
    double *value, want;
  } edits[] = {{w->edRaster, "2.5", "2.5", &d.rasterWidth, 2.5},
               {w->edRaster, "2,5x", "2.5", &d.rasterWidth, 2.5},
               {w->edBox, "3", "3", &d.boxWidth, 3}};
  for (const EditCase &c : edits) {
    SCOPED_TRACE(c.text);
    w->edRaster->setFocus();
    c.edit->clear();
    QTest::keyClicks(c.edit, QString::fromLatin1(c.text));
    EXPECT_EQ(GetText(c.edit), c.shown);
    EXPECT_EQ(*c.value, c.want);
  }
  Type(w->ehd, "Mine");
  EXPECT_EQ(d.header, "Mine");
  EXPECT_EQ(dialogs, 0);
}

TEST_F(PolygonWindow, FontDialogObeysCancel) {
  TPpolygon *w = Open(polygons_, 20);
  {
    ModalAnswer a("FontDialog1", [](QWidget *d) { static_cast<QFontDialog *>(d)->reject(); });
    QTest::mouseClick(w->lhfo, Qt::LeftButton);
    EXPECT_TRUE(a.Done());
  }
  EXPECT_EQ(Polygon.labelPoint, 18);
  {
    ModalAnswer a("FontDialog1", [](QWidget *d) { static_cast<QFontDialog *>(d)->reject(); });
    QTest::mouseClick(w->lpfo, Qt::LeftButton);
    EXPECT_TRUE(a.Done());
  }
  EXPECT_EQ(Polygon.lLabelPoint, 10);
}

TEST_F(PolygonWindow, ScaleFileChosen) {
  TPpolygon *w = Open(time_, 2);
  const std::string other = Write("OTHER.PSC", "Only\t-15\r\n");
  w->askScaleFile = [&](QWidget *) { return other; };
  QTest::mouseClick(w->brfile, Qt::LeftButton);
  EXPECT_EQ(GetText(w->erfile), other);
  EXPECT_EQ(w->Model.scaleCount, 1);
  EXPECT_EQ(Entries(), (std::vector<std::string>{"Only (#FF)"}));
  w->askScaleFile = [](QWidget *) { return std::string(); };  // Cancel keeps the file
  QTest::mouseClick(w->brfile, Qt::LeftButton);
  EXPECT_EQ(w->Model.scaleFile, other);
  // A name that is no file shows the one in use again.
  SetText(w->erfile, dir_.Path("NONE.PSC"));
  w->erfileChange();
  EXPECT_EQ(GetText(w->erfile), other);
}

// A scale file's name typed letter by letter as a keyboard gives them, the first one over the
// name shown: taken when the edit is left or by Show and Write (their Alt keys leave the focus
// there), never letter by letter; a name that names no file is said and nothing is written.
TEST_F(PolygonWindow, AScaleFileTypedLetterByLetterIsTakenWhenLeftOrByShowAndWrite) {
  struct Case {
    const char *what;
    Qt::Key key;
    Qt::KeyboardModifiers mods;
    const char *typed;  // "": the second scale file
  };
  const Case cases[] = {
      {"Tab", Qt::Key_Tab, Qt::NoModifier, ""},
      {"Alt+S", Qt::Key_S, Qt::AltModifier, ""},
      {"Alt+W, no such file", Qt::Key_W, Qt::AltModifier, "NONE.PSC"},
      {"Alt+S, half a name", Qt::Key_S, Qt::AltModifier, "PP.P"},
  };
  const std::string other = Write("OTHER.PSC", "Only\t-15\r\n");
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    TPpolygon *w = Open(time_, 2);
    dialogExtras.clear();
    const std::string typed = c.typed[0] ? dir_.Path(c.typed) : other;
    w->erfile->setFocus();
    w->erfile->selectAll();
    for (const QChar ch : QString::fromStdString(typed)) {
      QTest::sendKeyEvent(QTest::Click, QApplication::focusWidget(), Qt::Key_unknown, QString(ch), Qt::NoModifier);
      ASSERT_EQ(w->Model.scaleFile, scale_);  // nothing taken while typing
    }
    EXPECT_EQ(GetText(w->erfile), typed);
    QTest::keyClick(QApplication::focusWidget(), c.key, c.mods);
    QApplication::processEvents();
    if (!c.typed[0]) {
      EXPECT_EQ(w->Model.scaleFile, other);
      EXPECT_EQ(w->Model.scaleCount, 1);  // read and drawn
      EXPECT_TRUE(dialogExtras.empty());
    } else {
      EXPECT_EQ(w->Model.scaleFile, scale_);
      EXPECT_EQ(GetText(w->erfile), scale_);
      ASSERT_EQ(dialogExtras.size(), 1u);
      EXPECT_NE(dialogExtras[0].find(typed), std::string::npos) << dialogExtras[0];
      EXPECT_FALSE(std::filesystem::exists(dir_.Path("TIME.WMF")));
    }
    delete w_.data();
  }
}

TEST_F(PolygonWindow, ConfigurationWithColoursWrittenAtCloseButNeverOverAFailedOne) {
  TPpolygon *w = Open(time_, 2);
  QTest::mouseClick(w->xcbps, Qt::LeftButton);
  w->Close();
  QApplication::processEvents();
  ChartIni ini;
  ASSERT_TRUE(ini.Load(User("PP.CFG")));
  EXPECT_EQ(ini.Get("Block 4", "LineLabel", ""), "1");
  EXPECT_EQ(ini.Get("ID", "Unit-ID", ""), "79");
  EXPECT_EQ(ini.Get("COLOURS", "COL0", ""), "255");
  EXPECT_EQ(ini.Get("COLOURS", "COL2", ""), "16711680");
  delete w_.data();
  const std::string text = "[ID]\r\nUnit-ID=74\r\n[Block 4]\r\nLineLabel=1\r\n";
  Write("user/PP.CFG", text);
  dialogIds.clear();
  w = Open(time_, 2);
  EXPECT_FALSE(Polygon.lineLabel);
  EXPECT_EQ(dialogIds.size(), 1u);
  w->CfgFileName = "PP.CFG";  // the dispatcher's name, whatever the read gave
  w->Close();
  QApplication::processEvents();
  EXPECT_EQ(ReadAll(User("PP.CFG")), text);
}

TEST_F(PolygonWindow, WritesEveryFormat) {
  TPpolygon *w = Open(polygons_, 20);
  for (int f : {0, 1, 2, 3}) {
    SCOPED_TRACE(f);
    PageSettings.fileFormat = f;
    w->Button2Click();
    const std::string ext[] = {"EMF", "WMF", "JPG", "BMP"};
    EXPECT_EQ(w->Model.writtenFile, dir_.Path("POLY." + ext[f]));
    EXPECT_GT(std::filesystem::file_size(dir_.Path("POLY." + ext[f])), 300u);
    EXPECT_EQ(GetText(w->etfile), dir_.Path("POLY." + ext[f]));
    if (f >= 2) {
      const std::string got =
          chartout::Run({"/usr/bin/identify", "-format", "%m %w %h %Q", dir_.Path("POLY." + ext[f])});
      std::string want = (f == 2 ? "JPEG " : "BMP3 ") + IntStr(w->PaintBox1->width()) + " " +
                         IntStr(w->PaintBox1->height());
      if (f == 2) want += " " + IntStr(PageSettings.jpgQuality);
      EXPECT_EQ(got.substr(0, want.size()), want);
    }
  }
  EXPECT_EQ(dialogs, 0);
}

TEST_F(PolygonWindow, ScreenshotShowsTheAreasAtTheirPlaces) {
  TPpolygon *w = Open(polygons_, 20);
  PolygonColours[0] = 0xFF0000;  // blue
  PolygonColours[1] = 0x0000FF;  // red
  // Room for the tick labels and the legend in the margins.
  PageSettings.leftMargin = PageSettings.bottomMargin = 25;
  QTest::mouseClick(w->cbLegend, Qt::LeftButton);
  QTest::mouseClick(w->cbBox, Qt::LeftButton);
  w->Button1Click();
  QApplication::processEvents();
  wintest::SaveShot(w, "polygon_window");
  const QImage img = w->PaintBox1->grab().toImage();
  const QRect r = w->PaintBox1->PageRect();
  const vxgdi::Page &p = *w->PaintBox1->page();
  const double sx = double(r.width()) / p.width, sy = double(r.height()) / p.height;
  auto at = [&](int32_t x, int32_t y) { return img.pixelColor(r.x() + int(x * sx), r.y() + int(y * sy)); };
  const PolygonChartModel &m = w->Model;
  // The narrow blue polygon (0, on top) covers value 1 between -20 and -10.
  QColor c = at(m.PageX(-15), m.PageY(1));
  EXPECT_GT(c.blue(), 180);
  EXPECT_LT(c.red(), 100);
  // Above it, the wide red one.
  c = at(m.PageX(-15), m.PageY(4));
  EXPECT_GT(c.red(), 180);
  EXPECT_LT(c.blue(), 100);
  // Points without a POINT line are 0: the narrow one falls to 0 at value 0.
  c = at(m.PageX(-3), m.PageY(2));
  EXPECT_GT(c.red(), 180);
  // The legend's colour boxes inside the frame's left, up the axis as drawn.
  EXPECT_TRUE(m.legendDrawn);
  const int32_t legendX = InsideFrame().left + 20;
  EXPECT_GT(at(legendX, m.Y0()).blue(), 180);
  EXPECT_GT(at(legendX, m.YTop()).red(), 180);
  // Above both: white.
  EXPECT_GT(at(m.PageX(-15), m.PageY(8)).lightness(), 240);
}

TEST_F(PolygonWindow, KindsTwoAndTwentyOfTheDispatcherOpenTheWindow) {
  InstallPolygonWindow();
  for (int kind : {2, 20}) {
    SCOPED_TRACE(kind);
    const std::string data = kind == 2 ? time_ : polygons_;
    QWidget owner;
    bool shown = false;
    ModalAnswer a("TPpolygon", [&](QWidget *d) {
      auto *w = static_cast<TPpolygon *>(d);
      shown = w->PaintBox1->page() != nullptr && w->SourceFileName == data && w->Model.kind == kind &&
              w->Model.scaleFile == scale_ && !w->Model.shapes.empty();
      QTest::keyClick(w->Button4, Qt::Key_Escape);
    });
    EXPECT_EQ(RunChartFile(&owner, data, false), 0);
    EXPECT_TRUE(a.Done());
    EXPECT_TRUE(shown);
    EXPECT_EQ(ChartFiles.targetFile, NameWithoutExt(data) + ".WMF");
    EXPECT_EQ(OpenChartWindows[cwPpolygon], nullptr);
  }
  EXPECT_EQ(dialogs, 0);
}

}  // namespace
