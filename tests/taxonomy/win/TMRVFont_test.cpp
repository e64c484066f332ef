// The font settings dialog: edits and their ranges, Cancel putting back what it found, the
// list height, the blue samples, and the dialog at the first start of the program.
// The symbol table names a member "slots", which Qt defines as a macro: it comes first.
#include "engine/HDSym.h"

#include <QApplication>
#include <QFontDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>
#include <QKeySequence>
#include <QScrollBar>
#include <QStyleOptionSlider>
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "commands/HDSettings.h"
#include "commands/win/HAMain2.h"
#include "common/vx_small_screen.h"
#include "platform/qt/VxClickLabel.h"
#include "platform/qt/VxScreen.h"
#include "platform/qt/VxText.h"
#include "support/HSmes3.h"
#include "support/HSstr1.h"
#include "support/HWpos.h"
#include "taxonomy/win/HPFont.h"
#include "tests/support/win/win_drive.h"
#include "tests/support/win/win_test_util.h"
#include "tests/taxonomy/win/demo_launcher_testutil.h"

namespace {

using demowin::ShotPath;
using wintest::DriveWindow;
using wintest::ModalAnswer;

// Checks the palette roles that labels (WindowText), edits and lists (Text) and buttons
// (ButtonText) write with, so one test fits every kind of sample. It reads the palette, not the
// painted pixels; BlueInk below checks those.
bool IsBlue(const QWidget *w) {
  const QPalette &p = w->palette();
  const QColor blue(0, 0, 255);
  return p.color(QPalette::WindowText) == blue || p.color(QPalette::Text) == blue ||
         p.color(QPalette::ButtonText) == blue;
}

// Types text over an edit's text and leaves it with Tab.
void TypeAndLeave(QLineEdit *e, const std::string &text) {
  // The Tab matters: leaving the edit is what makes the dialog take or refuse the text here, so
  // callers can check the setting straight afterwards. If the typing fails, Tab is not pressed and
  // the expectation reports the text.
  DriveWindow d(e);
  EXPECT_TRUE(d.ClickAndReplace(e, FromWin1252(text)) && d.Key(Qt::Key_Tab)) << text;
}

// Types text as a user does: the edit clicked, its text replaced key by key, and the edit
// not left.
void TypeWithFocus(QLineEdit *e, const char *text) {
  // No Tab follows, so the text is still pending in the edit when the caller closes the dialog.
  // The cases below use this to show that OK takes such text and Cancel, Esc and the frame's close
  // drop it.
  EXPECT_TRUE(DriveWindow(e).ClickAndReplace(e, QString::fromLatin1(text))) << text;
}

// Clicks a scroll bar's arrows until it stands at value (each click one step).
void StepScrollBarTo(QScrollBar *bar, int value) {
  // The option describes the bar's present state to the style, which alone knows where the arrows
  // are drawn. It is filled by hand because the scroll bar's own initStyleOption is protected.
  QStyleOptionSlider opt;
  opt.initFrom(bar);
  opt.orientation = bar->orientation();
  opt.minimum = bar->minimum();
  opt.maximum = bar->maximum();
  opt.sliderPosition = opt.sliderValue = bar->value();
  opt.singleStep = bar->singleStep();
  opt.pageStep = bar->pageStep();
  opt.upsideDown = bar->invertedAppearance();
  opt.subControls = QStyle::SC_All;
  // The centres are in the bar's own coordinates, as the click expects. They are worked out once,
  // since stepping moves the slider and not the arrows.
  const QPoint add = bar->style()->subControlRect(QStyle::CC_ScrollBar, &opt, QStyle::SC_ScrollBarAddLine, bar).center();
  const QPoint sub = bar->style()->subControlRect(QStyle::CC_ScrollBar, &opt, QStyle::SC_ScrollBarSubLine, bar).center();
  // The direction is chosen anew before each click, so the bar can be driven up or down. From 36
  // to 60 in steps of one takes 24 clicks; the limit of 500 ends the loop if the value can't be
  // reached, and the expectation after it then fails.
  for (int i = 0; i < 500 && bar->value() != value; ++i)
    if (!DriveWindow::Click(bar, Qt::LeftButton, {}, bar->value() < value ? add : sub)) break;
  EXPECT_EQ(bar->value(), value);
}

// A button pressed from the keyboard: its shortcut or underlined letter where it has one (the
// focus stays), else Tab to it and Space.
void PressByKey(QAbstractButton *b) {
  // Only the first combination of the key sequence is pressed, so a shortcut of several strokes
  // would not be triggered by this helper.
  QKeySequence keys = b->shortcut();
  if (keys.isEmpty()) keys = QKeySequence::mnemonic(b->text());
  DriveWindow d(b);
  if (!keys.isEmpty()) {
    EXPECT_TRUE(d.Key(keys[0].key(), keys[0].keyboardModifiers())) << b->text().toStdString();
    return;
  }
  // At most 30 Tabs, so a button outside the tab order ends in a failure and not in an endless
  // loop.
  for (int i = 0; i < 30 && !b->hasFocus(); ++i) d.Key(Qt::Key_Tab);
  // A failed ASSERT leaves only this helper; the calling test goes on and its own checks then fail
  // as well.
  ASSERT_TRUE(b->hasFocus()) << b->objectName().toStdString() << " not reached with Tab";
  EXPECT_TRUE(d.Key(Qt::Key_Space));
}

// Lets closed windows really disappear. processEvents alone does not carry out deleteLater, so the
// deferred deletions are sent explicitly: the first pass handles what closing has posted, the last
// what the deletions themselves post. Without this the isNull checks on the QPointers would still
// see the closed dialog.
void Flush() {
  QApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QApplication::processEvents();
}

// The font settings are global variables shared by the whole test program. saved_ is filled while
// the fixture is constructed, before SetUp overwrites them, and TearDown puts that copy back, so
// no test leaves its values to the next.
class FontDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Loaded before the dialog is made, because the tests compare its captions with the message
    // table. If this fails, SetUp ends with dialog_ still null, and TearDown still runs.
    ASSERT_EQ(LoadMessageFile(VX_SOURCE_DIR "/data/VENDRIX2.MSG", kMessagesReset, 'E'), 0);
    Language = 1;
    // Fixed starting values, set before the dialog is created so that it opens on them. The tests
    // count on them: a refused line height falls back to 30, a refused button height to 36. A
    // ListItemHeight of 0 stands for the standard list height.
    LineHeight = 30;
    ButtonHeight = 36;
    SystemBtHeight = 36;
    SystemButtonPt = 10;
    ListItemHeight = 0;
    EditFontName = "DejaVu Sans";
    EditFontSize = 10;
    dialog_ = new TMRVFont(nullptr);
    dialog_->show();
    QApplication::processEvents();
  }
  void TearDown() override {
    // dialog_ is null when the test has closed the dialog itself. The order counts: closing can
    // put settings back, so the dialog must be gone before the saved copy is restored.
    if (dialog_) dialog_->Close();
    Flush();
    RestoreFontSettings(saved_);
    ClearMessageTable();
  }
  FontSettingsCopy saved_ = SaveFontSettings();
  QPointer<TMRVFont> dialog_;
};

// The rows run in order on one dialog and build on each other: a refused text must bring back the
// last accepted value. So "19" leaves the starting 30, while "abc" leaves the 100 taken by the row
// before it. Moving a row changes what the next ones must expect.
TEST_F(FontDialogTest, EditsTakeOnlyValuesWithinTheirRange) {
  struct Case {
    // A pointer to member names the edit without a dialog; the loop applies it to dialog_.
    QLineEdit *TMRVFont::*edit;
    int32_t *setting;
    const char *text;
    int32_t expected;
  } cases[] = {
      {&TMRVFont::EdHeight, &LineHeight, "19", 30},   {&TMRVFont::EdHeight, &LineHeight, "20", 20},
      {&TMRVFont::EdHeight, &LineHeight, "100", 100}, {&TMRVFont::EdHeight, &LineHeight, "abc", 100},
      {&TMRVFont::EdBtH, &ButtonHeight, "23", 36},    {&TMRVFont::EdBtH, &ButtonHeight, "120", 120},
      {&TMRVFont::EdBtPt, &SystemButtonPt, "37", 10}, {&TMRVFont::EdBtPt, &SystemButtonPt, "12", 12},
      {&TMRVFont::EdBtHeight, &SystemBtHeight, "19", 36}, {&TMRVFont::EdBtHeight, &SystemBtHeight, "50", 50},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    TypeAndLeave(dialog_->*c.edit, c.text);
    EXPECT_EQ(*c.setting, c.expected);
    EXPECT_EQ(ToWin1252((dialog_->*c.edit)->text()), IntStr(c.expected));
  }
  // The samples follow: the data field is as high as the line height, the form button as
  // the button height.
  EXPECT_EQ(dialog_->EditFields->height(), 100);
  // 120 is the last button height accepted in the table above, as 100 is the last line height.
  EXPECT_EQ(dialog_->FormButton->height(), 120);
}

// Changes two unrelated settings, one by the scroll bar and one through the font dialog, and
// checks that both take effect at once. One Cancel must then undo both.
TEST_F(FontDialogTest, CancelRestoresTheButtonHeightAndTheFieldFont) {
  StepScrollBarTo(dialog_->StBtWip, 60);
  EXPECT_EQ(SystemBtHeight, 60);
  EXPECT_EQ(ToWin1252(dialog_->EdBtHeight->text()), "60");
  // The answer has to be waiting before the click that brings up the font dialog; Done()
  // afterwards tells whether the dialog came.
  ModalAnswer f("FontDialog1", [](QWidget *d) {
    auto *fd = static_cast<QFontDialog *>(d);
    QFont serif(QStringLiteral("DejaVu Serif"));
    serif.setPointSize(14);
    fd->setCurrentFont(serif);
    fd->accept();
  });
  EXPECT_TRUE(DriveWindow::Click(dialog_->EditFields));
  EXPECT_TRUE(f.Done());
  EXPECT_EQ(EditFontName, "DejaVu Serif");
  EXPECT_EQ(EditFontSize, 14);
  EXPECT_EQ(dialog_->EditFields->font().family(), QStringLiteral("DejaVu Serif"));
  EXPECT_EQ(dialog_->EditFields->font().pointSize(), 14);
  EXPECT_TRUE(IsBlue(dialog_->EditFields));
  QImage shot = dialog_->grab().toImage();
  EXPECT_TRUE(shot.save(QString::fromStdString(ShotPath("font_dialog"))));
  EXPECT_TRUE(DriveWindow::Click(dialog_->BtAbbr));
  Flush();
  EXPECT_TRUE(dialog_.isNull());
  EXPECT_EQ(SystemBtHeight, 36);
  EXPECT_EQ(EditFontName, "DejaVu Sans");
  EXPECT_EQ(EditFontSize, 10);
}

TEST_F(FontDialogTest, SamplesAreBlueAndLabelled) {
  // The casts give the list one element type, which the loop needs to deduce it from different
  // widget classes.
  for (QWidget *w : {static_cast<QWidget *>(dialog_->LabelStandard), static_cast<QWidget *>(dialog_->Button2),
                     static_cast<QWidget *>(dialog_->LabelField), static_cast<QWidget *>(dialog_->EditFields),
                     static_cast<QWidget *>(dialog_->ListBox), static_cast<QWidget *>(dialog_->FormButton)}) {
    SCOPED_TRACE(w->objectName().toStdString());
    EXPECT_TRUE(IsBlue(w));
  }
  // The counter-check: an ordinary button must not count as blue, or the loop above would prove
  // nothing.
  EXPECT_FALSE(IsBlue(dialog_->BtOK));
  EXPECT_EQ(ToWin1252(dialog_->windowTitle()), MsgText(1145));
  EXPECT_EQ(ToWin1252(dialog_->BtAbbr->text()), MsgText(179));
  EXPECT_EQ(dialog_->ListBox->count(), 3);
  EXPECT_TRUE(dialog_->LabelBox1->font().bold());
}

// Follows ListItemHeight through the two radio buttons: 0 while standard is chosen, a real height
// while owner-drawn is. The edit is disabled in standard mode but still shows 10.
TEST_F(FontDialogTest, StandardListHeightIsStoredAsZeroAndOwnerDrawnComesBack) {
  ASSERT_TRUE(dialog_->rbStandard->isChecked());
  EXPECT_FALSE(dialog_->EdListHeight->isEnabled());
  EXPECT_EQ(ToWin1252(dialog_->EdListHeight->text()), "10");
  // Owner-drawn starts at the list's own item height, at least 10.
  EXPECT_TRUE(DriveWindow::Click(dialog_->rbOwner));
  EXPECT_TRUE(dialog_->EdListHeight->isEnabled());
  // Remembered instead of written as a number, since the list's own height depends on font and
  // style. It is compared again after the switch to standard and back.
  const int owner = ListItemHeight;
  EXPECT_GE(owner, 10);
  TypeAndLeave(dialog_->EdListHeight, "24");
  EXPECT_EQ(ListItemHeight, 24);
  // Measures the row as laid out, so the height must reach the list and not just the setting.
  EXPECT_EQ(dialog_->ListBox->visualItemRect(dialog_->ListBox->item(0)).height(), 24);
  EXPECT_TRUE(DriveWindow::Click(dialog_->rbStandard));
  EXPECT_EQ(ListItemHeight, 0);
  // Back to owner-drawn: the list's own height again, never a lost value.
  EXPECT_TRUE(DriveWindow::Click(dialog_->rbOwner));
  // The 24 typed before is not what returns: choosing owner-drawn starts afresh from the list's
  // own height.
  EXPECT_EQ(ListItemHeight, owner);
  EXPECT_TRUE(DriveWindow::Click(dialog_->rbStandard));
  EXPECT_TRUE(DriveWindow::Click(dialog_->BtOK));
  Flush();
  EXPECT_TRUE(dialog_.isNull());
  EXPECT_EQ(ListItemHeight, 0);
}

// CancelKey and Esc press the same key; they are kept apart so that a case can say which it means.
enum class CloseBy { Ok, OkKey, Cancel, CancelKey, Esc, Frame };

// Chooses a font for the data-field sample through the font dialog.
void ChooseFieldFont(TMRVFont *d, const char *family, int size) {
  // Setting the font and accepting inside the answer stands for the user's choice; the dialog then
  // applies it to the sample and to the edit font settings.
  ModalAnswer f("FontDialog1", [family, size](QWidget *w) {
    auto *fd = static_cast<QFontDialog *>(w);
    QFont font{QString::fromLatin1(family)};
    font.setPointSize(size);
    fd->setCurrentFont(font);
    fd->accept();
  });
  EXPECT_TRUE(DriveWindow::Click(d->EditFields));
  EXPECT_TRUE(f.Done());
}

// Each case on a freshly opened dialog: what the user does, how the dialog closes, and the
// settings afterwards. OK keeps; Cancel, Esc and the frame's close put back what was there.
TEST_F(FontDialogTest, EdgeCasesAsTheDialogCloses) {
  // The fixture's dialog goes first, so that each row works with its own dialog as the only one
  // open.
  dialog_->Close();
  Flush();
  // The order of the steps is part of the test: before sets globals while no dialog exists, act
  // works on the open one, and after runs once it has been destroyed.
  struct Case {
    const char *what;
    std::function<void()> before;
    std::function<void(TMRVFont *)> act;
    CloseBy close;
    std::function<void()> after;
  } cases[] = {
      {"line height 19 refused", [] {},
       [](TMRVFont *d) {
         TypeAndLeave(d->EdHeight, "19");
         EXPECT_EQ(ToWin1252(d->EdHeight->text()), "30");
       },
       CloseBy::Ok, [] { EXPECT_EQ(LineHeight, 30); }},
      {"line height 20 taken", [] {}, [](TMRVFont *d) { TypeAndLeave(d->EdHeight, "20"); }, CloseBy::Ok,
       [] { EXPECT_EQ(LineHeight, 20); }},
      {"line height 100 taken", [] {},
       [](TMRVFont *d) {
         TypeAndLeave(d->EdHeight, "100");
         EXPECT_EQ(d->EditFields->height(), 100);
       },
       CloseBy::Ok, [] { EXPECT_EQ(LineHeight, 100); }},
      {"line height 101 refused", [] {}, [](TMRVFont *d) { TypeAndLeave(d->EdHeight, "101"); }, CloseBy::Ok,
       [] { EXPECT_EQ(LineHeight, 30); }},
      {"line height 20, then Cancel", [] {}, [](TMRVFont *d) { TypeAndLeave(d->EdHeight, "20"); },
       CloseBy::Cancel, [] { EXPECT_EQ(LineHeight, 30); }},
      {"standard list height and OK stores 0", [] { ListItemHeight = 24; },
       [](TMRVFont *d) {
         // A stored height other than 0 makes the dialog open on owner-drawn, with that height in
         // the edit.
         EXPECT_TRUE(d->rbOwner->isChecked());
         EXPECT_EQ(ToWin1252(d->EdListHeight->text()), "24");
         EXPECT_TRUE(DriveWindow::Click(d->rbStandard));
       },
       CloseBy::Ok, [] { EXPECT_EQ(ListItemHeight, 0); }},
      {"standard list height, then Cancel", [] { ListItemHeight = 24; },
       [](TMRVFont *d) {
         // The choice reaches the setting at once, so Cancel has to write the 24 back and not
         // merely skip saving.
         EXPECT_TRUE(DriveWindow::Click(d->rbStandard));
         EXPECT_EQ(ListItemHeight, 0);
       },
       CloseBy::Cancel, [] { EXPECT_EQ(ListItemHeight, 24); }},
      {"programme button height by its up-down, then Cancel", [] {},
       [](TMRVFont *d) {
         StepScrollBarTo(d->StBtWip, 60);
         EXPECT_EQ(SystemBtHeight, 60);
         EXPECT_EQ(d->Button2->height(), 60);
       },
       CloseBy::Cancel, [] { EXPECT_EQ(SystemBtHeight, 36); }},
      {"programme button height typed, then Esc", [] {}, [](TMRVFont *d) { TypeAndLeave(d->EdBtHeight, "50"); },
       CloseBy::Esc, [] { EXPECT_EQ(SystemBtHeight, 36); }},
      {"programme button height, then the frame's close", [] {},
       [](TMRVFont *d) { TypeAndLeave(d->EdBtHeight, "50"); }, CloseBy::Frame,
       [] { EXPECT_EQ(SystemBtHeight, 36); }},
      {"programme button height typed with the focus in the edit, then Esc", [] {},
       [](TMRVFont *d) {
         // The focus is checked because the case is about text that was never confirmed by leaving
         // the edit.
         TypeWithFocus(d->EdBtHeight, "50");
         EXPECT_TRUE(d->EdBtHeight->hasFocus());
       },
       CloseBy::Esc, [] { EXPECT_EQ(SystemBtHeight, 36); }},
      {"line height typed with the focus in the edit, then the frame's close", [] {},
       [](TMRVFont *d) { TypeWithFocus(d->EdHeight, "70"); }, CloseBy::Frame, [] { EXPECT_EQ(LineHeight, 30); }},
      {"button point size typed with the focus in the edit, then Cancel by keyboard", [] {},
       [](TMRVFont *d) { TypeWithFocus(d->EdBtPt, "20"); }, CloseBy::CancelKey,
       [] { EXPECT_EQ(SystemButtonPt, 10); }},
      {"line height typed with the focus in the edit, then OK takes it", [] {},
       [](TMRVFont *d) { TypeWithFocus(d->EdHeight, "70"); }, CloseBy::Ok, [] { EXPECT_EQ(LineHeight, 70); }},
      {"button height typed with the focus in the edit, then OK by keyboard takes it", [] {},
       [](TMRVFont *d) { TypeWithFocus(d->EdBtH, "80"); }, CloseBy::OkKey, [] { EXPECT_EQ(ButtonHeight, 80); }},
      {"programme button height 19 refused, 100 taken", [] {},
       [](TMRVFont *d) {
         // A refusal must not block the edit: the same dialog goes on to take 100.
         TypeAndLeave(d->EdBtHeight, "19");
         EXPECT_EQ(SystemBtHeight, 36);
         TypeAndLeave(d->EdBtHeight, "100");
       },
       CloseBy::Ok, [] { EXPECT_EQ(SystemBtHeight, 100); }},
      {"a data-field font shows at once in the blue sample, Cancel restores it", [] {},
       [](TMRVFont *d) {
         ChooseFieldFont(d, "DejaVu Serif", 14);
         EXPECT_EQ(d->EditFields->font().family(), QStringLiteral("DejaVu Serif"));
         EXPECT_EQ(d->EditFields->font().pointSize(), 14);
         EXPECT_TRUE(IsBlue(d->EditFields));
       },
       CloseBy::Cancel,
       [] {
         EXPECT_EQ(EditFontName, "DejaVu Sans");
         EXPECT_EQ(EditFontSize, 10);
       }},
      {"a data-field font, then OK keeps it", [] {}, [](TMRVFont *d) { ChooseFieldFont(d, "DejaVu Serif", 14); },
       CloseBy::Ok,
       [] {
         EXPECT_EQ(EditFontName, "DejaVu Serif");
         EXPECT_EQ(EditFontSize, 14);
       }},
  };
  // Taken after the fixture's dialog has closed and restored before each row, which keeps the rows
  // independent. The row typing 101 expects 30, although the row two before it kept 100 with OK.
  const FontSettingsCopy start = SaveFontSettings();
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    RestoreFontSettings(start);
    c.before();
    // The QPointer turns null when the dialog is deleted, which every way of closing must bring
    // about.
    QPointer<TMRVFont> d = new TMRVFont(nullptr);
    d->show();
    QApplication::processEvents();
    c.act(d);
    switch (c.close) {
      case CloseBy::Ok: EXPECT_TRUE(DriveWindow::Click(d->BtOK)); break;
      case CloseBy::Cancel: EXPECT_TRUE(DriveWindow::Click(d->BtAbbr)); break;
      case CloseBy::OkKey: PressByKey(d->BtOK); break;
      case CloseBy::CancelKey: EXPECT_TRUE(DriveWindow(d).Key(Qt::Key_Escape)); break;  // the cancel button's key
      case CloseBy::Esc: EXPECT_TRUE(DriveWindow(d).Key(Qt::Key_Escape)); break;
      case CloseBy::Frame: DriveWindow(d).CloseByFrame(); break;
    }
    // The deletion has to be complete before after() reads the settings, so that nothing done on
    // closing is missed.
    Flush();
    EXPECT_TRUE(d.isNull());
    c.after();
  }
}

// The largest heights and a large label font: OK and Cancel sit inside the window, below the
// samples when the screen has room, and the window stays on the screen.
TEST_F(FontDialogTest, LargeHeightsKeepOkAndCancelInsideTheWindowAndOnTheScreen) {
  dialog_->Close();
  Flush();
  // These are set before the new dialog is made, because its layout is worked out from them. 100
  // and 120 are the largest values the range test sees accepted.
  SystemBtHeight = 100;
  ButtonHeight = 120;
  LineHeight = 100;
  LabelFontSize = 24;
  SystemFontSize = 20;
  QPointer<TMRVFont> d = new TMRVFont(nullptr);
  d->show();
  QApplication::processEvents();
  // The window may use the screen height less 40 pixels; the same limit decides below whether the
  // buttons have room under the samples.
  const int room = ScreenHeight() - 40;
  EXPECT_LE(d->height(), room);
  EXPECT_LE(d->y() + d->height(), ScreenHeight());
  EXPECT_GE(d->y(), 0);
  for (QPushButton *b : {d->BtOK, d->BtAbbr}) {
    EXPECT_EQ(b->height(), 100);
    EXPECT_LE(BottomOf(b), d->height());
  }
  // 40 is spacing and 100 the height of the buttons. On a screen 768 high, room is 728, so the
  // buttons must stand below the form button if that ends at 588 or higher up. With less room only
  // the checks above apply.
  if (BottomOf(d->FormButton) + 40 + 100 <= room)
    EXPECT_GE(d->BtOK->y(), BottomOf(d->FormButton));
  for (QWidget *l : {static_cast<QWidget *>(d->LabelField), static_cast<QWidget *>(d->LabelStandard)}) {
    SCOPED_TRACE(l->objectName().toStdString());
    // A label lower than its size hint would cut off the 24-point text.
    EXPECT_GE(l->height(), l->sizeHint().height());
  }
  EXPECT_GE(d->Button2->y(), BottomOf(d->LabelStandard));
  EXPECT_GE(d->EditFields->y(), BottomOf(d->LabelField));
  d->Close();
  Flush();
}

// Runs the test above again on a small screen, choosing it by name, so the pattern has to change
// if that test is renamed. The skip keeps the child from starting a child of its own.
TEST_F(FontDialogTest, OnASmallScreen) {
  if (vxtest::InSmallScreenChild()) GTEST_SKIP() << "already the child";
  vxtest::ExpectPassOnSmallScreen("FontDialogTest.LargeHeights*");
}

// The blue ink of the grab within a control: its pixel count and its height.
struct Ink {
  int pixels = 0, height = 0;
};
// shot must be a grab of the whole window: the control's rectangle is mapped to window coordinates
// and used directly as pixel positions.
Ink BlueInk(const QImage &shot, const QWidget *w) {
  const QRect r(w->mapTo(w->window(), QPoint(0, 0)), w->size());
  Ink ink;
  // The limits start at the opposite edges, so the first blue pixel found sets both of them.
  int top = r.bottom(), bottom = r.top() - 1;
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x) {
      const QColor c = shot.pixelColor(x, y);
      // Counts a pixel when blue exceeds both other channels by at least 80. Pure blue gives 255,
      // white, grey and black give 0, and a smoothed edge of 128, 128, 255 gives 127 and still
      // counts, while a faint 180, 180, 255 gives 75 and does not.
      if (c.blue() - std::max(c.red(), c.green()) < 80) continue;
      ++ink.pixels;
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  // Both end rows count: ink from row 10 to row 19 is 10 high.
  ink.height = bottom - top + 1;
  return ink;
}

// What a user sees: every sample written in blue, and the data-field sample growing with the
// size chosen for it.
TEST_F(FontDialogTest, ScreenshotShowsTheSamplesBlueInTheChosenFontAndSize) {
  QImage shot = dialog_->grab().toImage();
  for (QWidget *w : {static_cast<QWidget *>(dialog_->LabelStandard), static_cast<QWidget *>(dialog_->Button2),
                     static_cast<QWidget *>(dialog_->LabelField), static_cast<QWidget *>(dialog_->EditFields),
                     static_cast<QWidget *>(dialog_->ListBox), static_cast<QWidget *>(dialog_->FormButton)}) {
    SCOPED_TRACE(w->objectName().toStdString());
    EXPECT_GT(BlueInk(shot, w).pixels, 20);
  }
  EXPECT_EQ(BlueInk(shot, dialog_->BtOK).pixels, 0);
  // Measured before anything changes, with the 10-point font and the line height of 30, as the
  // base for the comparison.
  const Ink small = BlueInk(shot, dialog_->EditFields);
  // The data field is as high as the line height, so this makes room for the 18-point text.
  TypeAndLeave(dialog_->EdHeight, "44");
  ChooseFieldFont(dialog_, "DejaVu Serif", 18);
  QApplication::processEvents();
  // The first image is a fixed copy; the change shows only in a new grab.
  shot = dialog_->grab().toImage();
  EXPECT_TRUE(shot.save(QString::fromStdString(ShotPath("font_dialog_field_font"))));
  const Ink large = BlueInk(shot, dialog_->EditFields);
  // Going from 10 to 18 points is a factor of 1.8, so asking for more than 1.5 leaves some margin
  // for rounding and the other typeface. In whole numbers, ink 11 high must grow beyond 16.
  EXPECT_GT(large.height, small.height * 3 / 2) << small.height << " " << large.height;
  EXPECT_GT(large.pixels, small.pixels);
  EXPECT_EQ(dialog_->EditFields->font().family(), QStringLiteral("DejaVu Serif"));
}

// The start screen shows the dialog on the first start of the program.
class FirstStartTest : public demowin::DemoLauncherTest {};

TEST_F(FirstStartTest, TheStartScreenShowsTheFontDialog) {
  SetUpDemo("vxf");
  InstallFontSettings();
  // 0 marks a program that has never been started, which makes the start screen bring up the
  // dialog; afterwards the count must be 1.
  Run26 = 0;
  bool seen = false;
  // Set up before the launcher is opened, because the dialog comes up during that call.
  ModalAnswer f("TMRVFont", [&seen](QWidget *d) {
    auto *dialog = static_cast<TMRVFont *>(d);
    // Both must hold: the sample is blue and the dialog belongs to an owner window. The result is
    // kept and checked after the launcher is open.
    seen = IsBlue(dialog->LabelStandard) && dialog->Owner() != nullptr;
    TypeAndLeave(dialog->EdHeight, "44");
    EXPECT_TRUE(DriveWindow::Click(dialog->BtOK));
  });
  ASSERT_NE(OpenLauncher(), nullptr);
  EXPECT_TRUE(f.Done());
  EXPECT_TRUE(seen);
  EXPECT_EQ(LineHeight, 44);
  EXPECT_EQ(Run26, 1);
  // The choice is in the settings file at once, with the first start counted.
  std::ifstream file(dir_ / "config" / "Vendrix" / kSettingsFile26, std::ios::binary);
  // Reads the whole file; it was opened in binary mode so that the line ends stay as \r\n for the
  // searches below.
  std::stringstream text;
  text << file.rdbuf();
  // The line ends on both sides make the search match a complete line, number, tab and value: a
  // line starting with 17 or a value of 440 would not pass for this one.
  EXPECT_NE(text.str().find("\r\n7\t44\r\n"), std::string::npos);
  EXPECT_NE(text.str().find("\r\n13\t1\r\n"), std::string::npos);
  // The hook is global, so it is cleared to keep later tests that open a launcher from getting the
  // dialog.
  FirstStartFontDialogHook = nullptr;
}

}  // namespace
