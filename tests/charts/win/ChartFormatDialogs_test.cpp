/*
 * Drives the page settings, paper format and axis dialogs by keyboard and mouse and compares what
 * they show with what they store. The two page dialogs write an accepted entry straight into the
 * global PageSettings, so the tests read it while the dialog is still open; Cancel has to put the
 * old values back, while Escape keeps the new ones. The axis dialog hands its values back on OK
 * and drops them on any other way out. Dialogs are either shown without a modal loop through Open,
 * or run modally with a ModalAnswer set up beforehand that acts inside the loop and closes the
 * window.
 */
#include "charts/win/ChartFormatDialogs.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFontDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QTest>
#include <functional>
#include <memory>

#include "charts/HGrafikLib1.h"
#include "platform/qt/VxAskDialogs.h"
#include "platform/qt/VxClickLabel.h"
#include "platform/qt/VxText.h"
#include "support/HSmes3.h"
#include "support/HSstr1.h"
#include "charts/format_test_util.h"
#include "support/win/win_test_util.h"

using wintest::ModalAnswer;

namespace {

// Types a text into an edit as a user does and leaves the edit.
void Type(QLineEdit *e, const char *text) {
  // The old text is selected so that the typing replaces it. No focus change takes place here, so
  // the signal that makes the dialog check the entry is sent by hand.
  e->selectAll();
  QTest::keyClicks(e, QString::fromLatin1(text));
  emit e->editingFinished();
}

// The text comes back in an 8-bit encoding, which is why the expected strings below write the
// multiplication sign as \xD7.
std::string Shown(const QWidget *w) { return GetText(w); }

class ChartDialogs : public ChartFormatTest {
 protected:
  // A dialog shown without its modal loop, for typing into.
  template <class D>
  std::unique_ptr<D> Open() {
    // The dialog takes its first values from PageSettings, so a test has to set these before it
    // calls Open.
    auto d = std::make_unique<D>(nullptr);
    d->show();
    QApplication::processEvents();
    return d;
  }
};

// One entry typed into one edit. For a refused input, after is the value that was in force before;
// for an accepted one it is the number as the dialog writes it, so "0,5" becomes "0.5".
struct FieldCase {
  const char *dialog;  // "2" page settings, "P" paper format
  const char *field;
  const char *input;
  bool accepted;
  const char *after;  // the edit's text afterwards
};

// The limits follow from A4, 210 by 297 mm, with a top margin of 20 and the others 10. A bottom
// margin of 276 leaves 297 - 20 - 276 = 1 mm and is taken, 277 leaves 0 and is refused. Sideways
// 199 leaves 210 - 10 - 199 = 1 mm and 200 leaves 0.
TEST_F(ChartDialogs, PageFieldsTakeOnlyValidInput) {
  const FieldCase cases[] = {
      {"2", "eru", "276", true, "276"},  {"2", "eru", "277", false, "10"}, {"2", "eru", "278", false, "10"},
      {"P", "eru", "276", true, "276"},  {"P", "eru", "277", false, "10"}, {"P", "eru", "278", false, "10"},
      {"2", "err", "200", false, "10"},  {"P", "err", "199", true, "199"},  {"2", "err", "-3", false, "10"},  {"2", "ero", "287", false, "20"},
      {"P", "erl", "200", false, "10"},  {"2", "erth", "100", true, "100"}, {"2", "erth", "101", false, "3"},
      {"P", "erth", "0", true, "0"},     {"2", "eJpg", "1", true, "1"},     {"2", "eJpg", "0", false, "100"},
      {"2", "eJpg", "101", false, "100"}, {"2", "ersc", "0.2", true, "0.2"}, {"P", "ersc", "0", false, "0.131"},
      {"P", "ersc", "1.5", false, "0.131"}, {"2", "ersc", "0,5", true, "0.5"},
  };
  for (const FieldCase &c : cases) {
    // Each case starts from the same values; the refused rows rely on it, as their expected text
    // is the starting value, such as 10 for a margin or 0.131 for ersc.
    ResetAllPageSettings();
    PageSettings.topMargin = 20;
    PageSettings.fileFormat = 2;  // JPG: the quality edit is enabled
    std::unique_ptr<TFormatBase> d;
    if (c.dialog[0] == '2') d = Open<TFormat2>();
    else d = Open<TFormat>();
    SCOPED_TRACE(std::string(c.dialog) + " " + c.field + " '" + c.input + "'");
    // The table's field is the object name of the edit, so renaming a control in the dialog ends
    // this test here.
    auto *e = d->findChild<QLineEdit *>(c.field);
    ASSERT_NE(e, nullptr);
    const ChartPageSettings before = PageSettings;
    Type(e, c.input);
    EXPECT_EQ(Shown(e), c.after);
    // Compares the settings that the table's fields can reach. A new row marked as accepted must
    // type a value other than the starting one, or nothing changes and the row fails.
    const bool changed = PageSettings.topMargin != before.topMargin ||
                         PageSettings.bottomMargin != before.bottomMargin ||
                         PageSettings.leftMargin != before.leftMargin ||
                         PageSettings.rightMargin != before.rightMargin ||
                         PageSettings.frameThickness != before.frameThickness ||
                         PageSettings.jpgQuality != before.jpgQuality ||
                         PageSettings.fontCorrection != before.fontCorrection;
    EXPECT_EQ(changed, c.accepted);
  }
  // The edit shows a tenth of the setting: 0.5 is stored as 5.0, just as the starting 1.31 is
  // shown as 0.131. This holds as long as the ersc row stays last in the table.
  EXPECT_EQ(PageSettings.fontCorrection, 5.0);  // the last case: 0,5 with a comma
}

TEST_F(ChartDialogs, PrintableAreaFollowsMarginsAndPaper) {
  auto d = Open<TFormat2>();
  Type(d->ero, "20");
  Type(d->eru, "15");
  Type(d->erl, "25");
  Type(d->err, "15");
  // On A4 this is 210 - 25 - 15 = 170 wide and 297 - 20 - 15 = 262 high.
  EXPECT_EQ(Shown(d->Label22), "Printable area: 170 \xD7 262 mm");
  // A3 with large margins, then A5: the height no longer fits, top and bottom go back to 10.
  d->cbpaper->setCurrentIndex(4);
  // The handler is called outright, so the test does not depend on which signal the box sends when
  // code changes its index.
  d->cbpaperChange(4);
  Type(d->ero, "200");
  Type(d->eru, "150");
  EXPECT_EQ(PageSettings.topMargin, 200);
  // A5 is 210 mm high, less than the 200 + 150 mm now set for top and bottom, so both fall back.
  // The side margins still fit and stay: 148.5 - 25 - 15 = 108.5 wide, and 210 - 10 - 10 = 190
  // high.
  d->cbpaperChange(0);
  EXPECT_EQ(PageSettings.format, 0);
  EXPECT_EQ(PageSettings.topMargin, 10);
  EXPECT_EQ(PageSettings.bottomMargin, 10);
  EXPECT_EQ(Shown(d->ero), "10");
  EXPECT_EQ(PageSettings.leftMargin, 25);
  EXPECT_EQ(Shown(d->Label22), "Printable area: 108.5 \xD7 190 mm");
  // The top margin keeps a printable height above 0.
  Type(d->ero, "200");
  EXPECT_EQ(PageSettings.topMargin, 10);
}

TEST_F(ChartDialogs, FrameWidthZeroDisablesTheColourLabel) {
  for (bool older : {false, true}) {
    ResetAllPageSettings();
    std::unique_ptr<TFormatBase> d;
    if (older) d = Open<TFormat>();
    else d = Open<TFormat2>();
    EXPECT_TRUE(d->lrcol->isEnabled());
    Type(d->erth, "0");
    EXPECT_FALSE(d->lrcol->isEnabled());
    // A refused width returns to the last accepted one, here 0, and not to the width the dialog
    // opened with; the label therefore stays disabled until 4 is typed.
    Type(d->erth, "101");
    EXPECT_EQ(Shown(d->erth), "0");
    Type(d->erth, "4");
    EXPECT_TRUE(d->lrcol->isEnabled());
  }
}

// Of the formats, EMF (0) and WMF (1) allow a page without margins; choosing JPG, BMP or HTML must
// clear that setting as well as disable its box.
TEST_F(ChartDialogs, OutputFormatRadios) {
  PageSettings.noMargins = true;
  PageSettings.fileFormat = 0;
  auto d = Open<TFormat2>();
  EXPECT_TRUE(d->rbEMF->isChecked());
  EXPECT_TRUE(d->cbNoMargins->isChecked());
  EXPECT_FALSE(d->eJpg->isEnabled());
  // The HTML button can be clicked because the dialog is built directly here;
  // ShowPageSettingsDialog with its default options disables it.
  for (QRadioButton *r : {d->rbJPG, d->rbBMP, d->rbHTM}) {
    // Set again in each pass, since the pass before has cleared it and the check that it becomes
    // false would otherwise prove nothing.
    PageSettings.noMargins = true;
    QTest::mouseClick(r, Qt::LeftButton);
    EXPECT_EQ(PageSettings.fileFormat, Tag(r));
    EXPECT_FALSE(d->cbNoMargins->isChecked());
    EXPECT_FALSE(d->cbNoMargins->isEnabled());
    EXPECT_FALSE(PageSettings.noMargins);
    EXPECT_EQ(d->eJpg->isEnabled(), r == d->rbJPG);
  }
  QTest::mouseClick(d->rbWMF, Qt::LeftButton);
  EXPECT_EQ(PageSettings.fileFormat, 1);
  EXPECT_TRUE(d->cbNoMargins->isEnabled());
  QTest::mouseClick(d->cbNoMargins, Qt::LeftButton);
  EXPECT_TRUE(PageSettings.noMargins);
  // Opened for a chart that has no page without margins.
  d.reset();
  // Starts from JPG, so that the clicks on EMF and WMF are real changes of format. Both would
  // enable the box, as WMF did above, if AllowNoMargins were not false.
  PageSettings.fileFormat = 2;
  auto e = Open<TFormat2>();
  e->AllowNoMargins = false;
  e->cbNoMargins->setEnabled(false);
  QTest::mouseClick(e->rbEMF, Qt::LeftButton);
  EXPECT_FALSE(e->cbNoMargins->isEnabled());
  QTest::mouseClick(e->rbWMF, Qt::LeftButton);
  EXPECT_FALSE(e->cbNoMargins->isEnabled());
}

// The settings are read through functions, so that the value is fetched anew after the click.
// Comparing with the value before it makes the test independent of the defaults.
TEST_F(ChartDialogs, CheckBoxesByTag) {
  auto d = Open<TFormat2>();
  struct {
    QCheckBox *box;
    std::function<bool()> value;
  } rows[] = {
      {d->xForCorel, [] { return PageSettings.noFillRect; }},
      {d->cbCom, [] { return PageSettings.showComments; }},
      {d->cbStamp, [] { return PageSettings.dateStamp == 1; }},
      {d->cbArea, [] { return PageSettings.markArea; }},
  };
  for (auto &r : rows) {
    const bool was = r.value();
    QTest::mouseClick(r.box, Qt::LeftButton);
    EXPECT_NE(r.value(), was) << r.box->objectName().toStdString();
    EXPECT_EQ(r.box->isChecked(), r.value());
  }
}

// Unlike the other edits, this one stores on each key stroke: editingFinished is never sent here,
// and the setting still has to follow.
TEST_F(ChartDialogs, RasterTakesEveryNumberAsItIsTyped) {
  auto d = Open<TFormat2>();
  d->eRaster->selectAll();
  QTest::keyClicks(d->eRaster, "12");
  EXPECT_EQ(PageSettings.raster, 12);
  QTest::keyClick(d->eRaster, Qt::Key_X);  // "12x" is no number: back to 12
  EXPECT_EQ(Shown(d->eRaster), "12");
  EXPECT_EQ(PageSettings.raster, 12);
}

TEST_F(ChartDialogs, CancelRestoresEverythingOkAndEscapeKeep) {
  // The same edits are made three times and only the way out differs: Button3 cancels, Button1 is
  // OK, and Escape counts as OK.
  for (const char *how : {"cancel", "ok", "escape"}) {
    SCOPED_TRACE(how);
    ResetAllPageSettings();
    ModalAnswer a("TFormat2", [how](QWidget *w) {
      auto *d = static_cast<TFormat2 *>(w);
      d->cbpaper->setCurrentIndex(4);
      d->cbpaperChange(4);
      Type(d->ero, "30");
      d->eRaster->selectAll();
      QTest::keyClicks(d->eRaster, "5");
      QTest::mouseClick(d->cbStamp, Qt::LeftButton);
      QTest::mouseClick(d->rbBMP, Qt::LeftButton);
      Type(d->ersc, "0.5");
      if (std::string(how) == "cancel") QTest::mouseClick(d->Button3, Qt::LeftButton);
      else if (std::string(how) == "ok") QTest::mouseClick(d->Button1, Qt::LeftButton);
      else QTest::keyClick(d->ero, Qt::Key_Escape);
    });
    // Returns once the answer above has closed the dialog. The result tells the caller whether the
    // paper has changed, so it must be false after Cancel even though another paper was chosen in
    // between.
    const bool paperChanged = ShowPageSettingsDialog(nullptr);
    EXPECT_TRUE(a.Done());
    if (std::string(how) == "cancel") {
      // A freshly built ChartPageSettings holds the same starting values that ResetAllPageSettings
      // puts in force.
      const ChartPageSettings start;
      EXPECT_FALSE(paperChanged);
      EXPECT_EQ(PageSettings.format, start.format);
      EXPECT_EQ(PageSettings.topMargin, start.topMargin);
      EXPECT_EQ(PageSettings.raster, 0);
      EXPECT_EQ(PageSettings.dateStamp, 0);
      EXPECT_EQ(PageSettings.fileFormat, start.fileFormat);
      EXPECT_DOUBLE_EQ(PageSettings.fontCorrection, 1.31);
    } else {
      EXPECT_TRUE(paperChanged);
      EXPECT_EQ(PageSettings.format, 4);
      EXPECT_EQ(PageSettings.topMargin, 30);
      EXPECT_EQ(PageSettings.raster, 5);
      EXPECT_EQ(PageSettings.dateStamp, 1);
      // 3 is BMP, the last button clicked; the 0.5 typed as font correction is stored as 5.
      EXPECT_EQ(PageSettings.fileFormat, 3);
      EXPECT_DOUBLE_EQ(PageSettings.fontCorrection, 5);
    }
  }
}

TEST_F(ChartDialogs, PaperDialogCancelAndEscape) {
  // Paper and margin are both changed before Cancel, and both must be back afterwards: format 2
  // (A4) and a left margin of 10.
  ModalAnswer a("TFormat", [](QWidget *w) {
    auto *d = static_cast<TFormat *>(w);
    d->cbpaperChange(6);
    Type(d->erl, "40");
    QTest::mouseClick(d->Button3, Qt::LeftButton);
  });
  EXPECT_FALSE(ShowPaperFormatDialog(nullptr));
  EXPECT_TRUE(a.Done());
  EXPECT_EQ(PageSettings.format, 2);
  EXPECT_EQ(PageSettings.leftMargin, 10);
  ModalAnswer b("TFormat", [](QWidget *w) {
    auto *d = static_cast<TFormat *>(w);
    d->cbpaperChange(6);
    QTest::keyClick(d->erl, Qt::Key_Escape);
  });
  // Escape keeps the new paper, so this call reports a change and format 6 stays in force.
  EXPECT_TRUE(ShowPaperFormatDialog(nullptr));
  EXPECT_TRUE(b.Done());
  EXPECT_EQ(PageSettings.format, 6);
}

// Typed as a person does into either page dialog: a bottom margin that leaves no printable
// height goes back to the margin in force, and the printable area stays as it was.
TEST_F(ChartDialogs, NoPageWithoutPrintableAreaInEitherDialog) {
  for (const char *name : {"TFormat2", "TFormat"}) {
    SCOPED_TRACE(name);
    ResetAllPageSettings();
    PageSettings.format = 2;  // A4
    PageSettings.topMargin = 20;
    std::string area;
    ModalAnswer a(name, [&](QWidget *w) {
      wintest::DriveWindow d(w);
      ASSERT_TRUE(d.Click("eru"));
      // Here the keys go to whatever has the keyboard, and leaving the edit by Tab triggers the
      // check, without a signal sent by hand as in Type. 277 would leave 297 - 20 - 277 = 0 mm.
      d.Key(Qt::Key_A, Qt::ControlModifier);
      d.Type("277");
      d.Key(Qt::Key_Tab);
      EXPECT_EQ(Shown(d.Find("eru")), "10");
      // Character 7 tells the names apart: it is the '2' of "TFormat2" and the terminating zero of
      // "TFormat".
      if (name[7] == '2') area = Shown(d.Find("Label22"));  // the paper dialog shows no area
      // Escape keeps what was entered, so the bottom margin of 10 read after closing comes from
      // the refusal and not from a restore.
      d.Key(Qt::Key_Escape);
    });
    if (name[7] == '2') ShowPageSettingsDialog(nullptr);
    else ShowPaperFormatDialog(nullptr);
    EXPECT_TRUE(a.Done());
    // 210 - 10 - 10 = 190 wide and 297 - 20 - 10 = 267 high, with the bottom margin still at 10.
    if (name[7] == '2') EXPECT_EQ(area, "Printable area: 190 \xD7 267 mm");
    EXPECT_EQ(PageSettings.bottomMargin, 10);
  }
}

// The chart font colour is the enabled look; the disabled HTML choice stays grey.
TEST_F(ChartDialogs, DisabledChoiceLooksDisabledWithAChartFontColour) {
  // Has to be set before the dialog opens. The chart's font colour must reach the palette's active
  // text but not its disabled group, or the HTML button, disabled by default, would look as if it
  // could be chosen.
  PageSettings.globalFontColor = 0x0000FF;  // red
  QColor active, disabled, enabledRadio;
  ModalAnswer a("TFormat2", [&](QWidget *w) {
    wintest::DriveWindow d(w);
    QWidget *html = d.Find("rbHTM");
    ASSERT_NE(html, nullptr);
    EXPECT_FALSE(html->isEnabled());
    disabled = html->palette().color(QPalette::Disabled, QPalette::WindowText);
    active = w->palette().color(QPalette::Active, QPalette::WindowText);
    d.Key(Qt::Key_Escape);
  });
  ShowPageSettingsDialog(nullptr);
  EXPECT_TRUE(a.Done());
  EXPECT_EQ(active, QColor(255, 0, 0));
  EXPECT_NE(disabled, QColor(255, 0, 0));
}

TEST_F(ChartDialogs, ShiftEscapeDoesNotClose) {
  auto d = Open<TFormat>();
  QTest::keyClick(d->erl, Qt::Key_Escape, Qt::ShiftModifier);
  EXPECT_TRUE(d->isVisible());
}

TEST_F(ChartDialogs, ColourDialogCancelChangesNothing) {
  PageSettings.frameColour = 0x00FF00;
  auto d = Open<TFormat2>();
  {
    // The colour dialog runs modally inside the mouse click, so its answer must exist before the
    // click. The block ends this answer's life before a second one is made for the same window
    // name.
    ModalAnswer a("ColorDialog1", [](QWidget *w) {
      auto *c = static_cast<QColorDialog *>(w);
      EXPECT_EQ(c->currentColor(), QColor(0, 255, 0));  // preset
      // Another colour is picked before rejecting; without it, an unchanged frame colour would not
      // show that Cancel was honoured.
      c->setCurrentColor(Qt::red);
      c->reject();
    });
    QTest::mouseClick(d->lrcol, Qt::LeftButton);
    EXPECT_TRUE(a.Done());
  }
  EXPECT_EQ(PageSettings.frameColour, 0x00FF00);
  {
    ModalAnswer a("ColorDialog1", [](QWidget *w) {
      auto *c = static_cast<QColorDialog *>(w);
      c->setCurrentColor(QColor(0, 0, 255));
      c->accept();
    });
    QTest::mouseClick(d->lbBgrColor, Qt::LeftButton);
    EXPECT_TRUE(a.Done());
  }
  EXPECT_EQ(PageSettings.paperColour, 0xFF0000);  // blue as $00BBGGRR
  EXPECT_EQ(d->lbBgrColor->SwatchColour(), QColor(0, 0, 255));
  // The second label may write the paper colour alone; the frame colour is still the green set at
  // the start.
  EXPECT_EQ(PageSettings.frameColour, 0x00FF00);
}

TEST_F(ChartDialogs, TableTypesetterKeepsFrameColourOff) {
  ModalAnswer a("TFormat2", [](QWidget *w) {
    auto *d = static_cast<TFormat2 *>(w);
    EXPECT_FALSE(d->lrcol->isEnabled());
    EXPECT_TRUE(d->rbHTM->isEnabled());
    // A width above 0 enables the colour label in an ordinary dialog; with allowFrameColour false
    // it has to stay disabled here as well.
    Type(d->erth, "5");
    EXPECT_FALSE(d->lrcol->isEnabled());
    d->Button1Click();
  });
  PageDialogOptions o;
  o.disableHtml = false;
  o.allowFrameColour = false;
  ShowPageSettingsDialog(nullptr, o);
  EXPECT_TRUE(a.Done());
}

// ---------------------------------------------------------------------------------------------
using Axis = XYAxisArgs;

TEST_F(ChartDialogs, XYDialogFieldsAndOk) {
  // Needed before Edit, which reaches the dialog through these hooks.
  InstallChartFormatHooks();
  QWidget owner;
  owner.setGeometry(100, 80, 400, 300);
  Axis a;
  a.changed[4] = true;
  ModalAnswer m("TFormatXY", [](QWidget *w) {
    auto *d = static_cast<TFormatXY *>(w);
    // The dialog opens 50 pixels right of and below its owner: 100 + 50 and 80 + 50.
    EXPECT_EQ(d->pos(), QPoint(150, 130));
    EXPECT_EQ(Shown(d->exmin), "0");
    EXPECT_EQ(Shown(d->exdiv), "2");
    EXPECT_FALSE(d->eydiv->isEnabled());  // a negative step
    EXPECT_EQ(Shown(d->eydiv), "");
    EXPECT_FALSE(d->exOfs->isEnabled());
    EXPECT_EQ(Shown(d->CapFont), "Arial / 10 pt");
    // 10 divisions are not taken, nor is a line width of 20 below. The edits show 4 and 3 instead,
    // and these are the numbers that come back in xn and lw after OK.
    Type(d->exdivnum, "10");
    EXPECT_EQ(Shown(d->exdivnum), "4");
    Type(d->exdecim, "0");
    EXPECT_EQ(Shown(d->exdecim), "0");
    Type(d->eline, "20");
    EXPECT_EQ(Shown(d->eline), "3");
    Type(d->exmin, "-2,5");
    EXPECT_EQ(Shown(d->exmin), "-2.5");
    Type(d->eymax, "20");
    QTest::mouseClick(d->Button1, Qt::LeftButton);
  });
  a.Edit(&owner, false);
  EXPECT_TRUE(m.Done());
  EXPECT_EQ(a.xn, 4);
  EXPECT_EQ(a.xd, 0);
  EXPECT_EQ(a.lw, 3);
  EXPECT_EQ(a.xmin, -2.5);
  // Flag 4 went in as true and must come out true: the dialog adds to the flags and does not clear
  // them. Of the other five, just the first may be set after these entries.
  std::array<bool, 6> expect{true, false, false, false, true, false};
  EXPECT_EQ(a.changed, expect);
}

TEST_F(ChartDialogs, XYDialogCloseBoxAndEscapeChangeNothing) {
  InstallChartFormatHooks();
  // 0 is Escape, 1 the close box and 2 the Cancel button. Here Escape discards the entries, the
  // opposite of the two page dialogs.
  for (int how = 0; how < 3; ++how) {
    SCOPED_TRACE(how);
    Axis a, before;
    ModalAnswer m("TFormatXY", [how](QWidget *w) {
      auto *d = static_cast<TFormatXY *>(w);
      Type(d->exmin, "7");
      Type(d->exdivlen, "50");
      if (how == 0) QTest::keyClick(d->exmin, Qt::Key_Escape);
      else if (how == 1) d->close();  // the close box
      else QTest::mouseClick(d->Button3, Qt::LeftButton);
    });
    a.Edit(nullptr, true);
    EXPECT_TRUE(m.Done());
    EXPECT_TRUE(a == before);
  }
}

TEST_F(ChartDialogs, XYFontDialogCancelKeepsTheFont) {
  InstallChartFormatHooks();
  Axis a;
  a.fc = 0x0000FF;
  ModalAnswer m("TFormatXY", [](QWidget *w) {
    auto *d = static_cast<TFormatXY *>(w);
    EXPECT_EQ(d->CapFont->TextColour(), QColor(255, 0, 0));
    {
      // A modal dialog within a modal dialog: this runs inside the axis dialog's answer, and the
      // click on the label returns once the inner answer has closed the font dialog.
      ModalAnswer f("FontDialog1", [](QWidget *fw) {
        auto *fd = static_cast<QFontDialog *>(fw);
        EXPECT_EQ(fd->currentFont().pointSize(), 10);
        QFont other(QStringLiteral("Liberation Mono"));
        other.setPointSize(16);
        fd->setCurrentFont(other);
        fd->reject();
      });
      QTest::mouseClick(d->CapFont, Qt::LeftButton);
      EXPECT_TRUE(f.Done());
    }
    EXPECT_EQ(Shown(d->CapFont), "Arial / 10 pt");
    {
      ModalAnswer f("FontDialog1", [](QWidget *fw) {
        auto *fd = static_cast<QFontDialog *>(fw);
        QFont other(QStringLiteral("Liberation Mono"));
        other.setPointSize(16);
        fd->setCurrentFont(other);
        fd->accept();
      });
      QTest::mouseClick(d->CapFont, Qt::LeftButton);
      EXPECT_TRUE(f.Done());
    }
    EXPECT_EQ(Shown(d->CapFont), "Liberation Mono / 16 pt");
    QTest::mouseClick(d->Button1, Qt::LeftButton);
  });
  a.Edit(nullptr, true);
  EXPECT_TRUE(m.Done());
  EXPECT_EQ(a.fn, "Liberation Mono");
  EXPECT_EQ(a.fs, 16);
  // The font dialog changes name and size; the text colour passed in comes back as it was.
  EXPECT_EQ(a.fc, 0x0000FF);
}

// ---------------------------------------------------------------------------------------------
// What a user sees: message texts, the paper list, bold group labels, coloured labels.
bool HasPixelNear(const QImage &img, const QRect &r, const QColor &c) {
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x) {
      const QColor p = img.pixelColor(x, y);
      if (std::abs(p.red() - c.red()) < 60 && std::abs(p.green() - c.green()) < 60 &&
          std::abs(p.blue() - c.blue()) < 60)
        return true;
    }
  return false;
}

TEST_F(ChartDialogs, ScreenshotOfThePageSettingsDialog) {
  PageSettings.frameColour = 0x0000FF;   // red
  PageSettings.paperColour = 0x00C000;   // green
  PageSettings.fileFormat = 2;
  auto d = Open<TFormat2>();
  EXPECT_EQ(d->windowTitle(), "Page set-up");
  EXPECT_EQ(Shown(d->Button3), "Cancel");
  EXPECT_EQ(Shown(d->Label2), "Page settings");
  EXPECT_EQ(d->cbpaper->count(), 13);
  EXPECT_EQ(d->cbpaper->itemText(2), QString::fromUtf8("A4 (210×297mm)"));
  EXPECT_EQ(d->cbpaper->currentIndex(), 2);
  for (QLabel *l : {d->Label3, d->Label4, d->Label18, d->Label21}) EXPECT_TRUE(l->font().bold());
  EXPECT_FALSE(d->Label7->font().bold());
  // The starting margins of 10 on all sides leave 210 - 20 = 190 by 297 - 20 = 277 on A4.
  EXPECT_EQ(Shown(d->Label22), "Printable area: 190 \xD7 277 mm");
  EXPECT_TRUE(d->eJpg->isEnabled());
  // Compares just the beginning, so that whatever follows it in the label may change without
  // breaking the test.
  EXPECT_TRUE(Shown(d->Label1).rfind("Morvanta/Graph Plugin ", 0) == 0);
  const QImage img = d->grab().toImage();
  wintest::SaveShot(d.get(), "chart_page_settings");
  EXPECT_TRUE(HasPixelNear(img, d->lrcol->geometry(), QColor(255, 0, 0)));
  EXPECT_TRUE(HasPixelNear(img, d->lbBgrColor->geometry(), QColor(0, 192, 0)));
  // The frame label must not show the paper's green, which would mean that the two colours had
  // been swapped.
  EXPECT_FALSE(HasPixelNear(img, d->lrcol->geometry(), QColor(0, 192, 0)));
}

// White paper on a grey dialog: the "Colour" label keeps the dialog's text colour and shows
// the colour as a framed square before its text, so it stays readable.
TEST_F(ChartDialogs, PaperColourLabelReadableWithWhitePaper) {
  PageSettings.paperColour = 0xFFFFFF;
  auto d = Open<TFormat2>();
  TClickLabel *l = d->lbBgrColor;
  EXPECT_EQ(l->SwatchColour(), QColor(255, 255, 255));
  EXPECT_EQ(l->TextColour(), d->palette().color(QPalette::Active, QPalette::WindowText));
  EXPECT_EQ(Shown(l), MsgText(2100));
  const QImage img = l->grab().toImage();
  // The swatch is a square as high as the label at its left end, so the text is looked for from
  // side + 4 on. With a height of 20, the white is searched in columns 2 to 11 of rows 9 and 10,
  // inside the frame.
  const int side = l->height();
  // The swatch: white inside a dark frame, then the text in dark pixels.
  EXPECT_GT(wintest::DarkShare(img, QRect(side + 4, 0, img.width() - side - 4, img.height())), 0.03);
  EXPECT_TRUE(HasPixelNear(img, QRect(2, img.height() / 2 - 1, side / 2, 2), QColor(255, 255, 255)));
  wintest::SaveShot(d.get(), "chart_page_settings_white_paper");
}

TEST_F(ChartDialogs, ScreenshotsOfThePaperAndAxisDialogs) {
  auto p = Open<TFormat>();
  EXPECT_EQ(Shown(p->Label2), "Paper format");
  EXPECT_EQ(Shown(p->Label6), "Paper");
  EXPECT_EQ(Shown(p->ersc), "0.131");
  EXPECT_EQ(p->cbpaper->itemText(8), QString::fromUtf8("Letter (216×279mm)"));
  wintest::SaveShot(p.get(), "chart_paper_format");
  XYFormatValues v;
  v.fontName = "Arial";
  v.lineColour = 0x0000FF;
  v.xDivCount = 5;
  // Built straight from its values, so neither the hooks nor a modal loop is needed to take the
  // picture.
  auto x = std::make_unique<TFormatXY>(nullptr, v);
  x->show();
  QApplication::processEvents();
  EXPECT_EQ(x->windowTitle(), "Page set-up");
  EXPECT_EQ(Shown(x->Button3), "Cancel");
  EXPECT_EQ(Shown(x->exdivnum), "5");
  const QImage img = x->grab().toImage();
  wintest::SaveShot(x.get(), "chart_xy_format");
  EXPECT_TRUE(HasPixelNear(img, x->lrcol->geometry(), QColor(255, 0, 0)));
}

TEST_F(ChartDialogs, CaptionsInGermanAndSpanish) {
  struct {
    uint8_t language;
    char letter;
    const char *cancel;
    const char *top;
  } langs[] = {{0, 'D', "Abbrechen", "Oben"}, {2, 'S', "Cancelar", "Superior"}, {1, 'E', "Cancel", "Top"}};
  // The language setting picks the second letter the file is read with: each row sets its own.
  struct KeepLanguage {
    uint8_t saved = Language;
    ~KeepLanguage() { Language = saved; }
  } keep;
  for (const auto &l : langs) {
    Language = l.language;
    ASSERT_EQ(LoadMessageFile("MVQ24.MSG", kMessagesReset, l.letter), 0);
    // Opened after the message file is loaded, as the captions must come from the language of this
    // row.
    auto d = Open<TFormat2>();
    EXPECT_EQ(Shown(d->Button3), l.cancel);
    EXPECT_EQ(Shown(d->Label7), l.top);
    for (int n : {2058, 2059, 2100, 2219}) EXPECT_FALSE(MsgText(n).empty()) << n;
    for (int n = 2290; n <= 2309; ++n)
      if (n != 2303) EXPECT_FALSE(MsgText(n).empty()) << l.letter << n;
  }
}

}  // namespace

// Enter is OK in either page dialog, also typed in the margin just entered by Tab from the
// paper list that has the keyboard when the dialog comes up: the margin typed counts.
TEST_F(ChartDialogs, EnterInAMarginTakesItAndIsOk) {
  for (const char *name : {"TFormat2", "TFormat"}) {
    SCOPED_TRACE(name);
    ResetAllPageSettings();
    PageSettings.format = 2;  // A4
    PageSettings.topMargin = 20;
    bool paperHadKeyboard = false;
    // Enter may already have destroyed the window when it is looked at below; the QPointer is then
    // null, where the plain pointer w would dangle.
    QPointer<QWidget> dialog;
    ModalAnswer a(name, [&](QWidget *w) {
      dialog = w;
      wintest::DriveWindow d(w);
      paperHadKeyboard = QApplication::focusWidget() == d.Find("cbpaper");
      d.Key(Qt::Key_Tab);  // the top margin, entered whole
      d.Type("33");
      // The edit has not been left when Enter comes, so its text has to be taken before the dialog
      // closes; otherwise the top margin would still be 20.
      d.Key(Qt::Key_Return);
      if (dialog && dialog->isVisible()) {
        ADD_FAILURE() << "Enter left the dialog open";
        // Ends the modal loop, so that a failure is reported and the run does not hang.
        d.Key(Qt::Key_Escape);
      }
    });
    if (name[7] == '2') ShowPageSettingsDialog(nullptr);
    else ShowPaperFormatDialog(nullptr);
    EXPECT_TRUE(a.Done());
    EXPECT_TRUE(paperHadKeyboard);
    EXPECT_EQ(PageSettings.topMargin, 33);
  }
}
