// The section window offscreen: the spin buttons and edits of its panel, the column object
// list, stepping through the pages, a screenshot of a patterned column, and chart kind 7 of
// the dispatcher.
#include "charts/win/PGeo.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <filesystem>
#include <fstream>

#include "chartapp/ChartRun.h"
#include "charts/HGrafikLib1.h"
#include "charts/win/HGrafikWin.h"
#include "charts/win/chart_window_fixture.h"
#include "common/vx_tmpdir.h"
#include "platform/qt/VxClickLabel.h"
#include "platform/qt/VxPagePlayer.h"
#include "platform/qt/VxSpinButton.h"
#include "platform/qt/VxText.h"
#include "support/HSfil2.h"
#include "support/HSmes3.h"
#include "support/HSstr1.h"
#include "support/hserr2.h"
#include "support/win/win_test_util.h"

using wintest::ModalAnswer;

namespace {

// Open brings up a section window on a data file without a modal loop. The tests then type, click
// or change the global GeoSection, and read the outcome from the controls, that global, the drawn
// page or the written files.
class GeoWindow : public ChartWindowTest<TPGeoChart> {
 protected:
  GeoWindow() : ChartWindowTest(cwPGeoChart, "pgeowin") {}
  void SetUp() override {
    ChartWindowTest::SetUp();
    Keep(GeoSection);
    Keep(SectionObjects);
    // Called after Keep, so that the values handed over are those from before the reset.
    ResetSectionObjects();
    Write("PATTERN.PAR", "#\n0,0,100,100,1\n0,100,100,0,1\n");
    // The only rock signature, number 1, which layer 1 of Section refers to. Its name stands
    // nowhere in the data file, so "Marl" on a page must come from here.
    Write("LITHOL.PAR", "Marl\t1\tC0C0C0\n");
    Write("BIOGENE.PAR", "#\nCIRCLE,0,0,0,100,100\n");
  }
  // Three pages: 60 m in columns of about 24 m, two a page, and the legend.
  std::string Section() {
    // The layers are 10, 20 and 30 m thick. At 24.2 m a column, 60 m need 2.5 columns and so take
    // three, which fill one page and half of a second.
    return Write("G.MVQ", ";C: cliff\n;D: 7,GEO.CFG\nN;Cliff\nD;1;10;0;C0C0C0;1\nD;2;20;0;FFFFFF;0\nD;3;30;0;FFFFFF;0\n");
  }
  // Opened as the dispatcher opens it, shown without its modal loop.
  TPGeoChart *Open(const std::string &source) {
    w_ = new TPGeoChart(nullptr, false);
    w_->SourceFileName = source;
    ChartFiles.targetFile = source;
    w_->CfgFileName = "GEO.CFG";
    w_->ParamsToControls();
    // The source edit's handler is called directly, since no user leaves the edit here; it comes
    // after ParamsToControls, when the controls are filled.
    w_->esfileExit();
    return Show();
  }
};

TEST_F(GeoWindow, StartValuesAndCaptions) {
  TPGeoChart *w = Open(Section());
  EXPECT_EQ(w->windowTitle(), "Section");
  EXPECT_EQ(GetText(w->EdCo), "2");
  EXPECT_EQ(GetText(w->EdMa), "50");
  // The edit shows thousandths of GeoSection.legende, so 1 stands for 1000.
  EXPECT_EQ(GetText(w->EdTe), "1");
  EXPECT_EQ(w->cbpaper->count(), kPaperFormatCount);
  // The list positions 0 to 5 are also the indices into GeoSection.percent and SectionObjects.
  EXPECT_EQ(w->cbo->count(), 6);
  EXPECT_EQ(w->cbo->itemText(2), "Lithology");
  EXPECT_EQ(GetText(w->Edow), "15");
  // The caption is built with MsgText as well, so the check does not depend on the wording of the
  // message.
  EXPECT_EQ(GetText(w->Label16), MsgText(2166) + "100 %");
  EXPECT_EQ(GetText(w->xbiosym), MsgText(2167));
  EXPECT_TRUE(w->Button1->isEnabled());
  EXPECT_TRUE(w->DataRead());
  EXPECT_NE(w->PaintBox1->page(), nullptr);
  EXPECT_TRUE(dialogIds.empty());
}

TEST_F(GeoWindow, SpinButtonsKeepTheirRange) {
  TPGeoChart *w = Open(Section());
  // Both values start one step inside their limits: X goes 6, 5, 5, 5 and Y goes 199, 200, 200,
  // 200. They are set in the global only, and the buttons must work from there.
  GeoSection.patternXSize = 6;
  GeoSection.patternYSize = 199;
  for (int i = 0; i < 3; ++i) {
    QTest::mouseClick(w->xspin->DownButton(), Qt::LeftButton);
    QTest::mouseClick(w->yspin->UpButton(), Qt::LeftButton);
  }
  EXPECT_EQ(GeoSection.patternXSize, 5);
  EXPECT_EQ(GeoSection.patternYSize, 200);
  EXPECT_EQ(GetText(w->edxm), "5");
  EXPECT_EQ(GetText(w->edym), "200");
  QTest::mouseClick(w->xspin->UpButton(), Qt::LeftButton);
  QTest::mouseClick(w->yspin->DownButton(), Qt::LeftButton);
  EXPECT_EQ(GetText(w->edxm), "6");
  EXPECT_EQ(GetText(w->edym), "199");
  // The edits: X and Y 5..200, the line width up to 200.
  struct Case {
    QLineEdit *edit;
    const char *text;
    int32_t *value;
    int32_t want;
  } cases[] = {{w->edxm, "4", &GeoSection.patternXSize, 6},   {w->edxm, "120", &GeoSection.patternXSize, 120},
               {w->edym, "201", &GeoSection.patternYSize, 199}, {w->edym, "x", &GeoSection.patternYSize, 199},
               {w->edzm, "201", &GeoSection.patternZSize, 5},   {w->edzm, "12", &GeoSection.patternZSize, 12}};
  // The rows depend on the clicks above and on each other: 4 is below the range and leaves the 6
  // just reached, 201 leaves 199. A refused text is also replaced in the edit by the stored value.
  for (const Case &c : cases) {
    Type(c.edit, c.text);
    EXPECT_EQ(*c.value, c.want) << c.text;
    EXPECT_EQ(GetText(c.edit), IntStr(c.want));
  }
}

TEST_F(GeoWindow, RangeEdits) {
  TPGeoChart *w = Open(Section());
  struct Case {
    QLineEdit *edit;
    const char *text;
    // A function rather than a pointer, because the fields differ in type; each call reads the
    // current global and converts it to double.
    std::function<double()> value;
    double want;
    const char *shown;
  } cases[] = {
      {w->EdTe, "0,5", [] { return GeoSection.legende; }, 500, "0.5"},
      {w->EdTe, "1000", [] { return GeoSection.legende; }, 500, "0.5"},
      {w->EdTe, "0,001", [] { return GeoSection.legende; }, 500, "0.5"},
      {w->EdTe, "2", [] { return GeoSection.legende; }, 2000, "2"},
      {w->EdCo, "17", [] { return GeoSection.colums; }, 2, "2"},
      {w->EdCo, "3,7", [] { return GeoSection.colums; }, 3, "3"},
      {w->EdBo, "250", [] { return GeoSection.columMargin; }, 10, "10"},
      {w->Edob, "3", [] { return GeoSection.decimals; }, 3, "3"},
      {w->EdMa, "0", [] { return GeoSection.scale; }, 50, "50"},
      {w->EdMa, "12,5", [] { return GeoSection.scale; }, 12.5, "12.5"},
      {w->EdSymSize, "5", [] { return GeoSection.symbolsize; }, 50, "50"},
      {w->EdSymThick, "9", [] { return GeoSection.symbolwidth; }, 9, "9"},
      {w->EdFLine, "50", [] { return GeoSection.fragmentStrike; }, 2, "2"},
      {w->EdAbundSize, "0", [] { return GeoSection.abundanceSize; }, 0, "0"},
      {w->ero, "101", [] { return PageSettings.topMargin; }, 10, "10"},
      {w->ero, "30", [] { return PageSettings.topMargin; }, 30, "30"},
  };
  // Order matters here too. "0,5" stores 500, the next two texts are out of range and leave it,
  // and "2" stores 2000. Whole-number fields cut the fraction, so "3,7" columns become 3.
  for (const Case &c : cases) {
    Type(c.edit, c.text);
    EXPECT_DOUBLE_EQ(c.value(), c.want) << c.text;
    EXPECT_EQ(GetText(c.edit), c.shown) << c.text;
  }
  QTest::mouseClick(w->xCm, Qt::LeftButton);
  EXPECT_TRUE(GeoSection.scaleCm);
  QTest::mouseClick(w->xAdaptWidth, Qt::LeftButton);
  EXPECT_FALSE(GeoSection.controlWidth);
  EXPECT_TRUE(dialogIds.empty());
}

TEST_F(GeoWindow, ObjectListEdits) {
  TPGeoChart *w = Open(Section());
  // Changing the selection reloads the width and line edits with the values of the chosen object,
  // so what is typed next belongs to that object.
  w->cbo->setCurrentIndex(5);  // samples
  EXPECT_EQ(GetText(w->Edow), "30");
  EXPECT_EQ(GetText(w->EdLT), "10");
  // isVisibleTo asks about the panel relative to the window, so the answer does not hang on the
  // window itself being on screen.
  EXPECT_TRUE(w->PnObjFnt->isVisibleTo(w));
  w->cbo->setCurrentIndex(2);  // lithology: no font of its own
  EXPECT_FALSE(w->PnObjFnt->isVisibleTo(w));
  // The widths sum to 100: raising one is refused, lowering it is taken.
  Type(w->Edow, "20");
  // Raising 10 to 20 would make the sum 110, so the old width stays.
  EXPECT_EQ(GeoSection.percent[2], 10);
  EXPECT_EQ(GetText(w->Edow), "10");
  Type(w->Edow, "5");
  EXPECT_EQ(GeoSection.percent[2], 5);
  EXPECT_EQ(GetText(w->Label16), MsgText(2166) + "100 %");  // the sum before the change
  // Raising is accepted once there is room: with 5 the widths sum to 95, and 8 brings them to 98.
  Type(w->Edow, "8");
  EXPECT_EQ(GeoSection.percent[2], 8);
  Type(w->Edow, "101");
  EXPECT_EQ(GeoSection.percent[2], 8);
  Type(w->EdLT, "7");
  EXPECT_EQ(SectionObjects[2].width, 7);
  Type(w->EdLT, "z");
  EXPECT_EQ(GetText(w->EdLT), "7");
  // Written at close with the objects, in the user-data folder.
  w->Close();
  // Lets the close finish before the file is read.
  QApplication::processEvents();
  std::ifstream in(dir_.Path("user/GEO.CFG"));
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The file counts objects from 1, so list position 2 is Object3. The values are the last
  // accepted ones, 8 and 7, not the refused 101 and "z".
  EXPECT_NE(all.find("Object3%=8"), std::string::npos) << all;
  EXPECT_NE(all.find("Object3Width=7"), std::string::npos);
  EXPECT_NE(all.find("Unit-ID=81"), std::string::npos);
}

TEST_F(GeoWindow, PageUpAndDown) {
  TPGeoChart *w = Open(Section());
  // Gives columns of about 24.2 m whatever the paper height. The global is changed behind the
  // window's back, so Button1Click has to follow to lay out the pages again.
  GeoSection.scale = (PageGeometry.printHeight - 200) / 24.2;
  w->Button1Click();
  EXPECT_EQ(w->PageCount, 3);
  EXPECT_EQ(w->CurrentPage, 1);
  struct Step {
    Qt::Key key;
    int page;
  } steps[] = {{Qt::Key_PageUp, 1}, {Qt::Key_PageDown, 2}, {Qt::Key_PageDown, 3}, {Qt::Key_PageDown, 3},
               {Qt::Key_PageUp, 2}};
  // From page 1 the keys lead to 1, 2, 3, 3 and 2, so both ends stop.
  for (const Step &s : steps) {
    QTest::keyClick(w, s.key);
    EXPECT_EQ(w->CurrentPage, s.page);
    EXPECT_EQ(GetText(w->LbPage), IntStr(s.page) + " / 3");
  }
  // The legend page shows the rock signature.
  QTest::keyClick(w, Qt::Key_PageDown);
  bool marl = false;
  for (const vxgdi::Record &r : w->PaintBox1->page()->records)
    if (const auto *t = std::get_if<vxgdi::RecText>(&r)) marl |= t->text == "Marl";
  EXPECT_TRUE(marl);
  // Space presses the focused button, which shows the section again from page 1.
  w->Button1->setFocus();
  QTest::keyClick(w, Qt::Key_Space);
  EXPECT_EQ(w->CurrentPage, 1);
  // Writing makes one file a page.
  w->Button2Click();
  // The target was G.MVQ; each page replaces its extension and adds the page number, giving
  // G_1.WMF to G_3.WMF.
  for (int p = 1; p <= 3; ++p) EXPECT_TRUE(std::filesystem::exists(dir_.Path("G_" + IntStr(p) + ".WMF"))) << p;
  EXPECT_TRUE(dialogIds.empty());
}

TEST_F(GeoWindow, ScreenshotShowsAPatternedColumnAndItsScale) {
  TPGeoChart *w = Open(Section());
  GeoSection.backGroundColour = true;
  GeoSection.patternZSize = 10;
  GeoSection.scale = (PageGeometry.printHeight - 200) / 24.2;
  w->Button1Click();
  QApplication::processEvents();
  const QImage img = w->PaintBox1->grab().toImage();
  wintest::SaveShot(w, "geo_section_window");
  const QRect r = w->PaintBox1->PageRect();
  const vxgdi::Page &p = *w->PaintBox1->page();
  // The layout is in page units and the screenshot in pixels; these factors convert between them,
  // separately for each direction.
  const double sx = double(r.width()) / p.width, sy = double(r.height()) / p.height;
  const GeoLayout &l = w->Model.layout;
  // Layer 1 (10 m, grey, crossed lines) at the bottom of column 1: grey and dark pixels.
  const int32_t left = l.ObjStart(3, 1), right = left + l.objW[3] + l.objW[4];
  // Heights are measured upward from the base while y grows downward. At 24.2 m a column, the 10 m
  // layer takes about 41 % of the available height.
  const int32_t top = l.base - static_cast<int32_t>(l.avail * 10 / l.mpc);
  int grey = 0, dark = 0, white = 0;
  // The margins of 20 and 10 units keep the samples off the layer's own border lines, which would
  // count as dark.
  for (int32_t y = top + 20; y < l.base - 20; y += 5)
    for (int32_t x = left + 10; x < right - 10; x += 5) {
      const QColor c = img.pixelColor(r.x() + int(x * sx), r.y() + int(y * sy));
      // The fill C0C0C0 has lightness 192 and so counts as grey; the pattern lines fall below 100
      // and bare paper above 220.
      if (c.lightness() < 100) ++dark;
      else if (c.lightness() < 220) ++grey;
      else ++white;
    }
  EXPECT_GT(grey, 20);
  EXPECT_GT(dark, 5);
  EXPECT_LT(white, grey);
  // The scale: a dark vertical line at the scale column's right edge.
  const int32_t xs = l.ColLeft(1) + l.objW[1];
  int line = 0;
  // Takes 50 samples up the line and asks for more than 40, which leaves room for a few misses.
  for (int32_t y = l.base - 500; y < l.base; y += 10) {
    bool hit = false;
    // One pixel to either side is accepted, because converting page units to pixels can shift a
    // thin line.
    for (int dx = -1; dx <= 1; ++dx)
      hit |= img.pixelColor(r.x() + int(xs * sx) + dx, r.y() + int(y * sy)).lightness() < 128;
    line += hit ? 1 : 0;
  }
  EXPECT_GT(line, 40);
}

TEST_F(GeoWindow, UnreadableDataDisablesShowing) {
  // The thickness is "x". The file is refused as a whole: showing is disabled and the source edit
  // is emptied.
  TPGeoChart *w = Open(Write("BAD.MVQ", "D;1;x;0;0;0\n"));
  EXPECT_FALSE(w->Button1->isEnabled());
  EXPECT_EQ(GetText(w->esfile), "");
  ASSERT_FALSE(dialogIds.empty());
  EXPECT_EQ(dialogIds[0], 1020101);  // no number: the field's error comes first
}

TEST_F(GeoWindow, KindSevenOfTheDispatcherOpensTheWindow) {
  InstallGeoSectionWindow();
  const std::string data = Section();
  QWidget owner;
  bool shown = false;
  // Must exist before RunChartFile, which blocks in the modal loop until Escape is sent from here.
  ModalAnswer a("TPGeoChart", [&](QWidget *d) {
    auto *w = static_cast<TPGeoChart *>(d);
    QApplication::processEvents();
    shown = w->PaintBox1->page() != nullptr && w->DataRead();
    QTest::keyClick(w, Qt::Key_Escape);
  });
  EXPECT_EQ(RunChartFile(&owner, data, false), 0);
  EXPECT_TRUE(a.Done());
  EXPECT_TRUE(shown);
  EXPECT_TRUE(std::filesystem::exists(dir_.Path("user/GEO.CFG")));  // written at close
  // A section that cannot be read closes unshown.
  const std::string bad = Write("BAD.MVQ", ";D: 7,GEO.CFG\nO;1;1/1\n");
  // Cleared so that the last check sees only messages of the second run. That run has an O line
  // but no layer, and the dispatcher still returns 0; the failure shows only as a message.
  dialogIds.clear();
  EXPECT_EQ(RunChartFile(&owner, bad, false), 0);
  ASSERT_FALSE(dialogIds.empty());
}

}  // namespace
