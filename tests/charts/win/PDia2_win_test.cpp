// The point diagram window offscreen: its edits, buttons and keys, the configuration file
// through the window's life, a screenshot with points and labels at their computed places,
// and chart kind 6 of the dispatcher.
#include "charts/win/PDia2.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "chartapp/ChartRun.h"
#include "charts/ChartIni.h"
#include "charts/HGrafikLib1.h"
#include "charts/PointDiagramParams.h"
#include "charts/win/HGrafikWin.h"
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

using wintest::ModalAnswer;

namespace {


// The first point gives its x as 1#3, and the screenshot test looks for it at x 2, the middle of
// the two. There is no LABEL Y line, so the y label is left for a test to type.
const char *kData =
    ";C: Points\r\n;D: 6,PD.CFG,,0,0,0\r\n#COMMENT Test note\r\nLABEL HEAD;Three points\r\nLABEL X;Length\r\n"
    "DATA POINT;1#3;2;Alpha;$0000FF\r\nDATA POINT;5;4;Beta;$0000FF\r\nDATA POINT;8;1;Gamma;$0000FF\r\n"
    "DATA LINE;0#10;0#5;L;$FF0000;20\r\n";

// Windows under test write their edits straight into the global PointDiagram, so the tests compare
// that structure with what the controls show.
class PointDiagramWindow : public ChartWindowTest<Tpdiagr2> {
 protected:
  PointDiagramWindow() : ChartWindowTest(cwPdiagr2, "pdiawin") {}
  void SetUp() override {
    ChartWindowTest::SetUp();
    // Several tests change this global, for example pointSize to 60, while others expect the
    // default 25. A value left over from one test would break the next.
    Keep(PointDiagram);
    // Written anew for every test, because one test deletes the file and another replaces its
    // text.
    data_ = Write("PD.MVQ", kData);
  }
  // A window opened as the dispatcher opens it, shown without its modal loop.
  Tpdiagr2 *Open(const std::string &source, const std::string &cfg = "PD.CFG") {
    // The flag true goes with reading the configuration file; the analyses' test passes false and
    // its file is left unread.
    Prepare(new Tpdiagr2(nullptr, true), source, cfg);
    return Show();
  }
  std::string data_;
};

TEST_F(PointDiagramWindow, ShowsTheDiagramAtOnce) {
  Tpdiagr2 *w = Open(data_);
  EXPECT_TRUE(w->Button1->isEnabled());
  EXPECT_TRUE(w->Button2->isEnabled());
  // No button has been pressed yet, so a page here means that opening the window was enough to
  // draw.
  ASSERT_NE(w->PaintBox1->page(), nullptr);
  EXPECT_EQ(dialogs, 0);
  EXPECT_EQ(GetText(w->ehd), "Three points");  // from the data file's LABEL lines
  EXPECT_EQ(GetText(w->ehx), "Length");
  EXPECT_EQ(GetText(w->esfile), data_);
  EXPECT_EQ(GetText(w->etfile), dir_.Path("PD.WMF"));
  // The edit shows the bare name, although the file itself lies in the user directory.
  EXPECT_EQ(GetText(w->ecfile), "PD.CFG");
  EXPECT_EQ(GetText(w->Label3), "Data file");
  EXPECT_EQ(GetText(w->Button1), "&Show");
  EXPECT_EQ(GetText(w->Button3), "&Quit");
  EXPECT_EQ(w->cbp->count(), 4);
  EXPECT_EQ(w->cbb->currentText(), "Without");
  EXPECT_EQ(GetText(w->lpfo), "Arial / 12 pt");
  EXPECT_TRUE(w->esfile->isReadOnly());
  EXPECT_TRUE(w->ecfile->isReadOnly());
}

TEST_F(PointDiagramWindow, EditsRefuseValuesOutsideTheirRange) {
  Tpdiagr2 *w = Open(data_);
  // The rows run in order and build on each other: "abc" falls back to 60 because the row before
  // set 60. A refused entry brings back the last accepted value and is not clamped, so 101 gives
  // 25 and not the upper limit.
  struct Case {
    QLineEdit *edit;
    const char *text, *shown;
    int32_t *value;
    int32_t want;
  } cases[] = {
      {w->epg, "101", "25", &PointDiagram.pointSize, 25},
      {w->epg, "60", "60", &PointDiagram.pointSize, 60},
      {w->epg, "abc", "60", &PointDiagram.pointSize, 60},
      {w->edx, "201", "5", &PointDiagram.boxLabelXDistance, 5},
      {w->edx, "200", "200", &PointDiagram.boxLabelXDistance, 200},
      {w->edy, "-1", "15", &PointDiagram.boxLabelYDistance, 15},
  };
  // Edit text and stored setting are compared separately, since a refused entry has to leave both
  // at the old value.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    Type(c.edit, c.text);
    EXPECT_EQ(GetText(c.edit), c.shown);
    EXPECT_EQ(*c.value, c.want);
  }
  // The list index is stored as the setting itself, so reordering the entries would change the
  // meaning of saved configurations. Index 3 is the last of the four.
  w->cbp->setCurrentIndex(3);
  EXPECT_EQ(PointDiagram.pointType, 3);
  w->cbb->setCurrentIndex(2);
  EXPECT_EQ(PointDiagram.arrangeBoxLabel, 2);
  // A click toggles the box, so the false expected here depends on swapBoxLabel being on at the
  // start.
  QTest::mouseClick(w->xw, Qt::LeftButton);
  EXPECT_FALSE(PointDiagram.swapBoxLabel);
  Type(w->ehd, "My header");
  EXPECT_EQ(PointDiagram.header, "My header");
  EXPECT_EQ(dialogs, 0);
}

TEST_F(PointDiagramWindow, ShowAndWriteOnlyWithASource) {
  Tpdiagr2 *w = Open("");
  EXPECT_FALSE(w->Button1->isEnabled());
  EXPECT_FALSE(w->Button2->isEnabled());
  // The handler is called directly because a mouse click on a disabled button would not reach it.
  // It has to do nothing by itself when there is no source.
  w->Button2Click();
  // Space must not draw either while no source is named; the page stays null.
  QTest::keyClick(w->Button4, Qt::Key_Space);
  EXPECT_EQ(w->PaintBox1->page(), nullptr);
  // Either half of the condition means the same for the target: PD.WMF was not written.
  EXPECT_TRUE(std::filesystem::is_empty(dir_.Path()) || !std::filesystem::exists(dir_.Path("PD.WMF")));
  // The first window goes before the second opens, as OpenChartWindows has one slot for this kind
  // of window.
  delete w_.data();
  w = Open(data_);
  ASSERT_TRUE(w->Button2->isEnabled());
  QTest::mouseClick(w->Button2, Qt::LeftButton);
  // 300 bytes is a floor well above the size of a metafile's headers, so it shows that drawing
  // records follow them.
  EXPECT_GT(std::filesystem::file_size(dir_.Path("PD.WMF")), 300u);
  // A typed metafile name is written as that kind.
  Type(w->etfile, (dir_.Path("other.EMF")).c_str());
  EXPECT_EQ(ChartFiles.targetFile, dir_.Path("other.EMF"));
  QTest::mouseClick(w->Button2, Qt::LeftButton);
  // An enhanced metafile carries the signature " EMF" at byte 40 of its header, after two 4-byte
  // fields and two 16-byte rectangles.
  EXPECT_EQ(ReadAll(dir_.Path("other.EMF")).substr(40, 4), " EMF");
  EXPECT_FALSE(PageSettings.enhancedWmf);  // the setting stays
}

TEST_F(PointDiagramWindow, EscClosesAndTheConfigurationIsWrittenAtClose) {
  Tpdiagr2 *w = Open(data_);
  Type(w->epg, "40");
  w->resize(1200, 900);
  // The key goes to a button and not to the form, so this also checks that Esc pressed in a child
  // control closes the window.
  QTest::keyClick(w->Button4, Qt::Key_Escape);
  QApplication::processEvents();
  EXPECT_FALSE(w->isVisible());
  ChartIni ini;
  // No PD.CFG was written beforehand, so the file found here comes from the close.
  ASSERT_TRUE(ini.Load(User("PD.CFG")));
  EXPECT_EQ(ini.Get("Block 3", "PointSize", ""), "40");
  EXPECT_EQ(ini.Get("PSystem", "FormWidth", ""), "1200");
  // The header came from the data file's LABEL line and not from typing, yet it is saved with the
  // other settings.
  EXPECT_EQ(ini.Get("Block 4", "Header", ""), "Three points");
  // Space in an edit is typed, not a redraw.
  PointDiagram = PointDiagramSettings{};
  // This window finds the PD.CFG that the first one wrote at its close.
  w = Open(data_);
  Type(w->ehy, "a b");
  EXPECT_EQ(PointDiagram.yLabel, "a b");
}

TEST_F(PointDiagramWindow, AnotherChartsFileIsNeitherTakenNorWritten) {
  // Unit-ID 74 marks the file as another chart's; this window writes 76. The 77 would show up in
  // pointSize if the file were taken all the same.
  const std::string text = "[ID]\r\nUnit-ID=74\r\n[Block 3]\r\nPointSize=77\r\n";
  Write("user/PD.CFG", text);
  Tpdiagr2 *w = Open(data_);
  ASSERT_EQ(dialogIds.size(), 1u);
  EXPECT_EQ(dialogIds[0], 76040401);
  EXPECT_EQ(PointDiagram.pointSize, 25);
  // The window drops the name of the refused file, and the file's text is the same after the
  // close.
  EXPECT_TRUE(w->CfgFileName.empty());
  w->Close();
  QApplication::processEvents();
  EXPECT_EQ(ReadAll(User("PD.CFG")), text);
}

TEST_F(PointDiagramWindow, AnalysesOpenItWithoutReadingTheFile) {
  // The creator sets the names and the owner: the file is not read, but written at close.
  Write("user/FAC.CFG", "[Block 3]\r\nPointSize=77\r\n");
  QWidget owner;
  owner.show();
  // With false the creator fills in the names itself. ParamsToControls comes after the names are
  // set, so that the controls show them, and the owner is named before it is disabled and hidden.
  w_ = new Tpdiagr2(&owner, false);
  w_->hide();
  w_->SourceFileName = data_;
  ChartFiles.targetFile = dir_.Path("PD.WMF");
  w_->CfgFileName = "FAC.CFG";
  w_->ParamsToControls();
  w_->OwnerWindow = &owner;
  owner.setEnabled(false);
  owner.hide();
  w_->show();
  QApplication::processEvents();
  EXPECT_EQ(PointDiagram.pointSize, 25);
  w_->Close();
  QApplication::processEvents();
  // Closing undoes both steps taken with the owner above: it is shown and enabled again.
  EXPECT_TRUE(owner.isVisible());
  EXPECT_TRUE(owner.isEnabled());
  ChartIni ini;
  ASSERT_TRUE(ini.Load(User("FAC.CFG")));
  // The 77 in the file has become 25, the value in memory, which proves that the file was written
  // without having been read.
  EXPECT_EQ(ini.Get("Block 3", "PointSize", ""), "25");
  EXPECT_EQ(ini.Get("ID", "Unit-ID", ""), "76");
}

TEST_F(PointDiagramWindow, FailingRedrawOnActivationShowsItsErrorOnce) {
  Tpdiagr2 *w = Open(data_);
  ASSERT_EQ(dialogs, 0);
  std::filesystem::remove(data_);
  for (int i = 0; i < 3; ++i) {  // each error dialog's close activates the window again
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(w, &activate);
    QApplication::processEvents();  // the drawing runs after the event
  }
  // Three activations give one dialog. If each failed redraw reported again, closing the dialog
  // would activate the window and bring up the next one without end.
  EXPECT_EQ(dialogs, 1);
  // Asked for again, the error shows again; once the file is back the window draws.
  w->Button1Click();
  // A drawing asked for by the button reports its error even though the same error was shown
  // before.
  EXPECT_EQ(dialogs, 2);
  Write("PD.MVQ", kData);
  w->Button1Click();
  EXPECT_EQ(dialogs, 2);
  QEvent activate(QEvent::WindowActivate);
  QApplication::sendEvent(w, &activate);
  QApplication::processEvents();
  EXPECT_EQ(dialogs, 2);
}

TEST_F(PointDiagramWindow, HashLinesRefreshTheControls) {
  // The # lines stand before the data and carry settings, name and value parted by a tab.
  Write("PD.MVQ", std::string("#PointSize\t44\r\n#ArrangeBoxLabel\t1\r\n") + kData);
  Tpdiagr2 *w = Open(data_);
  EXPECT_EQ(GetText(w->epg), "44");
  EXPECT_EQ(w->cbb->currentIndex(), 1);
  Type(w->epg, "30");
  // The file still says 44. Taking its # lines again at this drawing would overwrite the 30 just
  // typed.
  w->Button1Click();
  EXPECT_EQ(GetText(w->epg), "30");  // later drawings leave the window's values alone
}

TEST_F(PointDiagramWindow, ScreenshotShowsPointsAndLabelsAtTheirPlaces) {
  PointDiagram.pointSize = 60;
  Tpdiagr2 *w = Open(data_);
  Type(w->epg, "60");
  QApplication::processEvents();
  wintest::SaveShot(w, "point_diagram_window");
  const QImage img = w->PaintBox1->grab().toImage();
  const QRect r = w->PaintBox1->PageRect();
  const vxgdi::Page &p = *w->PaintBox1->page();
  // Scale from page units to pixels: a page 2000 units wide shown 500 pixels wide gives 0.25, so
  // page x 400 lies 100 pixels right of the page's left edge.
  const double sx = double(r.width()) / p.width, sy = double(r.height()) / p.height;
  auto at = [&](int32_t x, int32_t y) { return img.pixelColor(r.x() + int(x * sx), r.y() + int(y * sy)); };
  const PointDiagramModel &m = w->Model;
  // The red points (filled circles) where the model puts them.
  for (auto [x, y] : {std::pair{2.0, 2.0}, {5.0, 4.0}, {8.0, 1.0}}) {
    // The data file's $0000FF is red because the low byte holds the red part. The limits leave
    // room for smoothing.
    const QColor c = at(m.PageX(x), m.PageY(y));
    EXPECT_GT(c.red(), 200) << x;
    EXPECT_LT(c.green(), 80) << x;
    EXPECT_LT(c.blue(), 80) << x;
  }
  // Each label beside its point (right of it where that is free, else at another side):
  // dark pixels in the text's box there.
  struct Label {
    double x, y;
    const char *text;
  };
  for (const Label &l : {Label{2.0, 2.0, "Alpha"}, Label{5.0, 4.0, "Beta"}, Label{8.0, 1.0, "Gamma"}}) {
    SCOPED_TRACE(l.text);
    const vxgdi::RecText *t = nullptr;
    for (const auto &rec : p.records)
      if (auto x = std::get_if<vxgdi::RecText>(&rec); x && x->text == l.text) t = x;
    ASSERT_NE(t, nullptr);
    // 400 page units either way allow for a label placed at whichever side of its point was free.
    EXPECT_LT(std::abs(t->p.x - m.PageX(l.x)), 400);
    EXPECT_LT(std::abs(t->p.y - m.PageY(l.y)), 400);
    int dark = 0;
    // 30 steps across and 9 down give 270 samples; more than 3 dark ones count as text.
    for (int dx = 0; dx < 150; dx += 5)
      for (int dy = 0; dy <= 40; dy += 5) dark += at(t->p.x + dx, t->p.y + dy).lightness() < 100;
    EXPECT_GT(dark, 3);
  }
  // Between the points and away from the line the page is white.
  EXPECT_GT(at(m.PageX(3.5), m.PageY(3.5)).lightness(), 240);
}

TEST_F(PointDiagramWindow, KindSixOfTheDispatcherOpensTheWindow) {
  InstallPointDiagramWindow();
  // The ;D line names the kind alone, so the configuration name is derived from the data file,
  // KIND6.CFG, and one notice says so.
  const std::string data = Write("KIND6.MVQ", ";C: Alone\r\n;D: 6\r\nDATA POINT;1;1;A\r\nDATA POINT;2;2;B\r\n");
  QWidget owner;
  bool shown = false;
  // Set up before RunChartFile, which does not return until the window has closed. The window's
  // slot is filled while it is open and null afterwards.
  ModalAnswer a("Tpdiagr2", [&](QWidget *d) {
    auto *w = static_cast<Tpdiagr2 *>(d);
    shown = w->PaintBox1->page() != nullptr && w->SourceFileName == data;
    EXPECT_EQ(OpenChartWindows[cwPdiagr2] != nullptr, true);
    QTest::keyClick(w->Button4, Qt::Key_Escape);
  });
  EXPECT_EQ(RunChartFile(&owner, data, false), 0);
  EXPECT_TRUE(a.Done());
  EXPECT_TRUE(shown);
  EXPECT_EQ(ChartFiles.cfgFile, "KIND6.CFG");
  EXPECT_EQ(ChartFiles.targetFile, dir_.Path("KIND6.WMF"));
  ASSERT_EQ(boxes.size(), 1u);  // the notice that a default name is used
  EXPECT_NE(boxes[0].find("KIND6.CFG"), std::string::npos) << boxes[0];
  EXPECT_TRUE(std::filesystem::exists(User("KIND6.CFG")));
  EXPECT_EQ(OpenChartWindows[cwPdiagr2], nullptr);
  EXPECT_EQ(dialogs, 0);
}

}  // namespace

namespace {

TEST_F(PointDiagramWindow, GermanCaptionsAndChoices) {
  Language = 0;
  // The first load resets the message table and the second merges into it; in the other order the
  // merged texts would be lost.
  ASSERT_EQ(LoadMessageFile(std::string(VX_BIN_DIR) + "/VENDRIX2.MSG", kMessagesReset, 'D'), 0);
  ASSERT_EQ(LoadMessageFile(std::string(VX_BIN_DIR) + "/MVQ24.MSG", kMessagesMerge, 'D'), 0);
  Tpdiagr2 *w = Open(data_);
  EXPECT_EQ(GetText(w->Label3), "Datendatei");
  EXPECT_EQ(GetText(w->Label6), "Punkte");
  EXPECT_EQ(GetText(w->Button1), "&Zeigen");
  EXPECT_EQ(w->cbp->itemText(0).toStdString(), "Kreis voll");
  EXPECT_EQ(w->cbp->itemText(3).toStdString(), "Viereck leer");
  // DF is the sharp s in Windows-1252. The literal is split because the e after it is a hex digit
  // and would be read as part of the escape.
  EXPECT_EQ(ToWin1252(w->cbb->itemText(2)), "Au\xDF" "en");
}

}  // namespace
