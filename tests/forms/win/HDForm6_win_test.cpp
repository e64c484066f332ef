// The data-entry form window under the offscreen platform: widgets against their
// layouts, values shown, the grabbed image, and Save/Cancel through the entry point.
// The engine headers come first: Qt's "slots" keyword would clash with them.
#include "forms/HDForm6_testutil.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QPointer>
#include <QTimer>
#include <gtest/gtest.h>
#include <functional>

#include "common/vx_small_screen.h"
#include "forms/win/HDForm6.h"
#include "platform/os/osend.h"
#include "platform/qt/VxScreen.h"
#include "platform/qt/VxText.h"
#include "support/win/win_drive.h"
#include "support/win/win_test_util.h"

using namespace formwin;
using wintest::DriveWindow;
using wintest::ModalAnswer;

namespace {

// Object numbers on the form, as ObjectControl takes them. Objects 1 and 3 are the captions "Name"
// and "Amount". These are not field numbers: reading a record back uses fName and fAmount instead.
enum : int { oName = 2, oAmount = 4, oFound = 5, oAlive = 6, oKind = 7, oRef = 8, oColour = 9 };

// Gives each test a table with one record and two ways to a window. OpenSession fills s_ for a
// TDBEdit that the test builds and shows itself; InWindow goes through ShowTableForm, which builds
// its own window and runs it modally.
class FormWindowOnScreen : public FormWindowTest {
 protected:
  void SetUp() override {
    FormWindowTest::SetUp();
    Language = 1;
    DateType = 1;
    FormSize = 3;  // the setting's default
    InstallFormWindowHooks();
    // The name is in the DOS code page, where 0x81 is u umlaut; the widgets show it as Unicode and
    // the tests compare it in that form or as Windows-1252 0xFC. The colour 0000FF has blue first
    // and red last, so it appears as pure red.
    ASSERT_EQ(AddRecord({"M\x81ller", "2.25", "19991231", "T", "2", "42", "0000FF"}), 0);
  }
  void TearDown() override {
    // A form is present here just when the test called OpenSession. Tests that go through
    // ShowTableForm leave s_ untouched.
    if (s_.form) FreeFormDef(s_.form);
    FormWindowTest::TearDown();
  }
  // Prepares s_ in the order the steps depend on: the form is loaded before its layout is
  // computed, and the record is read before its values go to the controls. It returns void because
  // the ASSERT macros need that.
  void OpenSession() {
    // Sized before its address goes into the session; a later resize could move the bytes and
    // leave s_.buffer pointing at freed memory.
    buffer_.assign(static_cast<size_t>(area_->recordLength), ' ');
    s_.area = area_;
    s_.buffer = buffer_.data();
    ASSERT_EQ(LoadFormDef(area_, s_.form, nullptr, false, 0), 0);
    ASSERT_EQ(BuildFormLayout(s_.form, area_, s_.mode, ScreenWidth(), ScreenHeight(), 0, 0, nullptr, s_.layout), 0);
    // Fills the memory s_.buffer points to, so RecordToControls on the next line works on record 1
    // and not on blanks.
    ASSERT_EQ(ReadRecord(area_, 1, buffer_.data()), 0);
    ASSERT_EQ(s_.RecordToControls(), 0);
  }
  // Opens the record's window with ShowTableForm and runs script on it as a person would;
  // a window still up afterwards is left with Cancel. What ShowTableForm returned.
  bool InWindow(const std::function<void(TDBEdit &, DriveWindow &)> &script) {
    // Set up before the call that opens the window, since ShowTableForm returns only after the
    // window has closed and nothing could act on it from here in between.
    ModalAnswer answer("TDBEdit", [&](QWidget *w) {
      DriveWindow d(w);
      script(*static_cast<TDBEdit *>(w), d);
      // A failed ASSERT in the script leaves just the script, with the window still open. Cancel
      // then closes it, so that ShowTableForm can return and the test can report the failure.
      if (w->isVisible()) d.Click(static_cast<TDBEdit *>(w)->BtAb);
    });
    const bool r = ShowTableForm(area_, 0, 0, "ALL", nullptr, false, "", nullptr, 0, 0);
    EXPECT_TRUE(answer.Done()) << "the window did not come up";
    return r;
  }
  // Where a click into the object's control lands (a text box takes it in its viewport).
  static QWidget *Typed(TDBEdit &w, int object) {
    QWidget *c = w.ObjectControl(object);
    if (auto *m = qobject_cast<QPlainTextEdit *>(c)) return m->viewport();
    return c;
  }
  // Enters the text by mouse and keyboard rather than by setting it on the widget, so the form
  // reacts as it does to a person's typing.
  static bool Retype(TDBEdit &w, DriveWindow &d, int object, const QString &text) {
    return d.ClickAndReplace(Typed(w, object), text);
  }
  // True only if the page really changed: the index is checked after the click, so a click that
  // reached the tab without switching the page counts as a failure.
  static bool ShowPage(QTabWidget *pages, int page) {
    QTabBar *bar = pages->tabBar();
    return DriveWindow::Click(bar, Qt::LeftButton, {}, bar->tabRect(page).center()) && pages->currentIndex() == page;
  }
  // Turns a point in a control into the window's coordinates, which are those of a grab of the
  // whole window.
  static QPoint At(QWidget *window, QWidget *control, QPoint inControl) { return control->mapTo(window, inControl); }
  // Compares each channel on its own and strictly: a difference of 11 passes, 12 does not. The
  // slack allows for small differences in painting.
  static bool Near(QColor a, QColor b) {
    return std::abs(a.red() - b.red()) < 12 && std::abs(a.green() - b.green()) < 12 && std::abs(a.blue() - b.blue()) < 12;
  }
  // Counts text-like pixels, those with a grey value under 100. qGray weighs red, green and blue
  // 11:16:5, so pure red gives 255 * 11 / 32 = 87 and counts as dark too; on a red field this
  // count says nothing about text.
  static int DarkPixels(const QImage &img, QRect r) {
    int n = 0;
    // QRect's bottom and right are the last row and column inside it, hence the inclusive bounds.
    // The valid() test skips positions outside the image.
    for (int y = r.top(); y <= r.bottom(); ++y)
      for (int x = r.left(); x <= r.right(); ++x)
        if (img.valid(x, y) && qGray(img.pixel(x, y)) < 100) ++n;
    return n;
  }

  // Holds pointers into buffer_ and to a form that TearDown frees.
  FormSession s_;
  std::vector<uint8_t> buffer_;
};

TEST_F(FormWindowOnScreen, WidgetsFollowTheirSpecifications) {
  OpenSession();
  // Being local, the window is destroyed at the end of the test body, before TearDown frees the
  // form whose objects point at its widgets.
  TDBEdit w(nullptr, s_);
  w.show();
  // No modal loop runs here, so the events queued by show() are processed by hand before sizes are
  // read and the window is grabbed.
  QCoreApplication::processEvents();
  const FormGeometry &g = s_.layout.geo;
  EXPECT_EQ(w.width(), g.width);
  EXPECT_EQ(w.height(), g.height);
  EXPECT_EQ(g.sizeClass, 3);
  // Size class 3 is 768 high only where more than 816 pixels are available. A screen 1080 high
  // gives 768; one of 768, or of exactly 816, gives 720.
  EXPECT_EQ(g.height, ScreenHeight() > 768 + 48 ? 768 : 720);
  EXPECT_EQ(w.PC->geometry(), QRect(g.pages.left, g.pages.top, g.pages.width, g.pages.height));
  EXPECT_EQ(w.BtSp->geometry().x(), g.buttons[fbSave].left);
  EXPECT_EQ(GetText(w.BtSp), MsgText(227));
  EXPECT_TRUE(w.BtEdit->isHidden());
  ASSERT_EQ(w.PC->count(), 2);
  EXPECT_EQ(w.PC->tabText(0), "General");
  EXPECT_EQ(w.PC->tabText(1), "More");
  for (const FormControlSpec &spec : s_.layout.controls) {
    QWidget *c = w.ObjectControl(spec.object);
    ASSERT_NE(c, nullptr) << spec.object;
    EXPECT_EQ(c->geometry(), QRect(spec.rect.left, spec.rect.top, spec.rect.width, spec.rect.height)) << spec.object;
    // The tag is the object number plus 100, so object 8 carries 108.
    EXPECT_EQ(Tag(c), spec.object + 100);
    // isHidden and not isVisible: controls on the second page are not visible while the first is
    // up, yet they are not hidden themselves.
    EXPECT_EQ(c->isHidden(), spec.hidden);
    // The link runs both ways: the window finds the widget by object number, and the form
    // definition points back at the same widget.
    EXPECT_EQ(s_.form->Obj(spec.object).Control, c);
  }
  auto *name = qobject_cast<QPlainTextEdit *>(w.ObjectControl(oName));
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(name->toPlainText(), QString::fromUtf8("M\xC3\xBCller"));
  auto *amount = qobject_cast<QPlainTextEdit *>(w.ObjectControl(oAmount));
  ASSERT_NE(amount, nullptr);
  EXPECT_EQ(amount->toPlainText(), "2.25");
  // The alignment also carries the vertical flag, so the right-hand bit is masked out before
  // comparing.
  EXPECT_EQ(amount->document()->defaultTextOption().alignment() & Qt::AlignRight, Qt::AlignRight);
  EXPECT_EQ(GetText(w.ObjectControl(oFound)), DateText(DayNumber(31, 12, 1999)));
  auto *alive = qobject_cast<QCheckBox *>(w.ObjectControl(oAlive));
  ASSERT_NE(alive, nullptr);
  EXPECT_TRUE(alive->isChecked());
  EXPECT_EQ(GetText(alive), "Alive");
  auto *kind = qobject_cast<QComboBox *>(w.ObjectControl(oKind));
  ASSERT_NE(kind, nullptr);
  EXPECT_EQ(kind->count(), 4);
  // The record holds 2; the box shows the text belonging to that value.
  EXPECT_EQ(kind->currentText(), "green");
  EXPECT_EQ(GetText(w.ObjectControl(1)), "Name");
  EXPECT_EQ(GetText(w.ObjectControl(3)), "Amount");
  EXPECT_EQ(GetText(w.ObjectControl(oRef)), "42");

  // The grabbed pages: text where the name is, the reference colour and the field's colour.
  const QString shots = QString::fromStdString(std::string(VX_BIN_DIR) + "/../screenshots");
  QDir().mkpath(shots);
  // The same test also runs in a child process on a 1024x768 screen. With the size in the file
  // name, the two runs do not overwrite each other's images.
  const QString size = QString("%1x%2").arg(ScreenWidth()).arg(ScreenHeight());
  QImage page1 = w.grab().toImage();
  ASSERT_TRUE(page1.save(shots + "/form-window-page1-" + size + ".png"));
  EXPECT_GT(DarkPixels(page1, QRect(At(&w, name, QPoint(0, 0)), name->size())), 10);
  // A grab shows just the current page, so the second page has to be brought up before page2 is
  // taken.
  ASSERT_TRUE(ShowPage(w.PC, 1));
  QCoreApplication::processEvents();
  QImage page2 = w.grab().toImage();
  ASSERT_TRUE(page2.save(shots + "/form-window-page2-" + size + ".png"));
  QWidget *ref = w.ObjectControl(oRef);
  // SubFieldColor keeps red in the lowest byte, then green, then blue: 0x0000FF would unpack to
  // red 255, green 0, blue 0.
  const QColor refColour(SubFieldColor & 0xFF, (SubFieldColor >> 8) & 0xFF, (SubFieldColor >> 16) & 0xFF);
  // Samples the background six pixels in from the right edge at half height, inside the control's
  // border.
  EXPECT_TRUE(Near(page2.pixelColor(At(&w, ref, QPoint(ref->width() - 6, ref->height() / 2))), refColour));
  QWidget *colour = w.ObjectControl(oColour);
  EXPECT_TRUE(Near(page2.pixelColor(At(&w, colour, QPoint(colour->width() - 6, colour->height() / 2))), QColor(255, 0, 0)));
  EXPECT_GT(DarkPixels(page2, QRect(At(&w, ref, QPoint(0, 0)), ref->size())), 5);  // "42"
  w.hide();
}

// Save through the entry point writes what the user typed into the caller's buffer.
TEST_F(FormWindowOnScreen, SaveAndCancelThroughEditRecordWithForm) {
  // The caller owns this buffer and fills it first; the form edits it, and the checks below read
  // the fields back from it rather than from the file.
  std::vector<uint8_t> buf(static_cast<size_t>(area_->recordLength));
  ASSERT_EQ(ReadRecord(area_, 1, buf.data()), 0);
  bool backHidden = false;
  ModalAnswer save("TDBEdit", [&](QWidget *win) {
    auto &w = *static_cast<TDBEdit *>(win);
    DriveWindow d(win);
    // Taken while the window is up and checked afterwards, because the widgets cannot be relied on
    // once the call has returned.
    backHidden = w.BtBw->isHidden();
    ASSERT_TRUE(Retype(w, d, oName, QString::fromUtf8("J\xC3\xA4ger")));
    ASSERT_TRUE(Retype(w, d, oAmount, "1,5"));
    ASSERT_TRUE(d.Click(w.BtSp));
  });
  // A value that neither outcome gives, 1 for saved and 0 for cancelled, so the check shows that
  // the call really set it.
  int32_t result = -5;
  EXPECT_EQ(EditRecordWithForm(area_, buf.data(), nullptr, "", result, 1, true, false, false, true, false, 0, 0, 0,
                               nullptr),
            0);
  EXPECT_TRUE(save.Done());
  EXPECT_TRUE(backHidden);
  EXPECT_EQ(result, 1);
  std::string t;
  ASSERT_EQ(GetFieldText(area_, buf.data(), fName, t, 255), 0);
  // The typed a umlaut comes back in the record's DOS code page, where it is 0x84.
  EXPECT_EQ(t, "J\x84ger");
  ASSERT_EQ(GetFieldText(area_, buf.data(), fAmount, t, 255), 0);
  // The typed comma is taken as the decimal point and the number is laid out for a field of width
  // 5 with 2 decimals: 1,5 becomes 1.50 with one leading blank.
  EXPECT_EQ(t, " 1.50");

  ModalAnswer cancel("TDBEdit", [](QWidget *w) { DriveWindow(w).Click(static_cast<TDBEdit *>(w)->BtAb); });
  // Enters with result still 1 from the save, so the 0 expected below must come from the cancel.
  EXPECT_EQ(EditRecordWithForm(area_, buf.data(), nullptr, "", result, 1, true, false, false, true, false, 0, 0, 0,
                               nullptr),
            0);
  EXPECT_TRUE(cancel.Done());
  EXPECT_EQ(result, 0);
  // Cancelling returns 0 like a save but leaves an entry on the error stack, which is cleared so
  // that it does not outlive the test.
  EXPECT_EQ(TopError(), 31080405);
  ClearErrorStack();
}

// The window shows a graph field's picture in its image control and describes it.
TEST_F(FormWindowOnScreen, PictureShownInTheImageControl) {
  QImage img(4, 3, QImage::Format_RGB32);
  img.fill(Qt::green);
  // The file name is in capitals and the request below in small letters, so the lookup must not
  // depend on case. The description repeats the name as asked and adds width and height: bird.png
  // 4 x 3.
  ASSERT_TRUE(img.save(QString::fromStdString(Path("BIRD.PNG"))));
  QLabel label;
  label.resize(40, 30);
  FormDef *form = new FormDef();
  form->Obj(5).Control = &label;
  FormSession s;
  s.form = form;
  std::string info;
  EXPECT_TRUE(FormPictureHook(s, 5, "bird.png", info));
  EXPECT_EQ(info, "bird.png 4 x 3");
  EXPECT_FALSE(label.pixmap().isNull());
  EXPECT_FALSE(FormPictureHook(s, 5, "MISSING.PNG", info));
  // The label belongs to this test and not to the form, so the form lets go of it before being
  // freed.
  form->Obj(5).Control = nullptr;
  FreeFormDef(form);
}

// Runs the cases again in a child process with a small screen. The filter needs a suite name
// ending in OnScreen, so new cases join in by that name, while this suite does not match. The skip
// keeps a child from starting another one.
TEST(FormWindowSmallScreen, OnScreenCasesPassOn1024x768) {
  if (vxtest::InSmallScreenChild()) GTEST_SKIP() << "already the child";
  vxtest::ExpectPassOnSmallScreen("*OnScreen.*");
}

}  // namespace

namespace {

QString Shots() {
  const QString shots = QString::fromStdString(std::string(VX_BIN_DIR) + "/../screenshots");
  QDir().mkpath(shots);
  return shots;
}

}  // namespace

// Typing enables Save and recaptions Cancel; the caption shows alias, record and count and
// "*" after F8; Esc after a change asks with three buttons and a check box; No writes nothing.
TEST_F(FormWindowOnScreen, TypingF8AndEscAsk) {
  // A second record makes the count in the caption 2, so that record number and count can be told
  // apart in 1/2.
  ASSERT_EQ(AddRecord({"Zwei"}), 0);
  // RequestSave is global and put back as soon as the window has closed. No ASSERT may stand in
  // this body before that, since it would leave the test with the changed value in force.
  const int32_t keepRequest = RequestSave;
  RequestSave = 0;
  const std::string alias = TranslatedCopy(TableAlias(area_), kOemToAnsi);
  // The flags here and in Question start out as the opposite of what is expected, so a script that
  // stops early cannot pass the checks by default.
  struct Seen {
    QString title, titleAfterF8;
    bool saveBefore = true, saveAfter = false;
    std::string cancelBefore, cancelAfter;
  } seen;
  struct Question {
    int asked = 0;
    QString title;
    std::string label1, label2;
    bool checkShown = false, checkChecked = true;
    std::vector<std::pair<bool, std::string>> buttons;
    int shotWidth = 0;
  } question;
  const bool result = InWindow([&](TDBEdit &w, DriveWindow &d) {
    seen.title = w.windowTitle();
    seen.saveBefore = w.BtSp->isEnabled();
    seen.cancelBefore = GetText(w.BtAb);
    ASSERT_TRUE(Retype(w, d, oName, "Neu"));
    seen.saveAfter = w.BtSp->isEnabled();
    seen.cancelAfter = GetText(w.BtAb);
    ASSERT_TRUE(d.Key(Qt::Key_F8));
    seen.titleAfterF8 = w.windowTitle();
    QCoreApplication::processEvents();
    EXPECT_TRUE(w.grab().toImage().save(Shots() + "/form-window-changed.png"));
    // Nested in the form's own script: Esc opens the question on top of the form, and the key call
    // comes back after the question has been answered. The answer must therefore be ready before
    // the key is sent.
    ModalAnswer ask("TFormSub1", [&](QWidget *qw) {
      auto *q = static_cast<TFormSub1 *>(qw);
      ++question.asked;
      question.title = q->windowTitle();
      question.label1 = GetText(q->Label1);
      question.label2 = GetText(q->Label2);
      question.checkShown = q->cb1->isVisible();
      question.checkChecked = q->cb1->isChecked();
      for (QPushButton *b : {q->Button1, q->Button2, q->Button3}) question.buttons.push_back({b->isVisible(), GetText(b)});
      QCoreApplication::processEvents();
      const QImage shot = q->grab().toImage();
      EXPECT_TRUE(shot.save(Shots() + "/form-question.png"));
      question.shotWidth = shot.width();
      // Button2 is No: the form closes without writing, InWindow finds it gone and does not press
      // Cancel, and the result is false.
      DriveWindow(qw).Click(q->Button2);
    });
    ASSERT_TRUE(d.Key(Qt::Key_Escape));
    EXPECT_TRUE(ask.Done());
  });
  RequestSave = keepRequest;
  EXPECT_FALSE(result);
  EXPECT_EQ(seen.title, FromWin1252(alias + " : 1/2"));
  EXPECT_FALSE(seen.saveBefore);
  EXPECT_EQ(seen.cancelBefore, MsgText(170));
  EXPECT_TRUE(seen.saveAfter);
  EXPECT_EQ(seen.cancelAfter, MsgText(179));
  EXPECT_EQ(seen.titleAfterF8, FromWin1252(alias + " : 1/2*"));
  EXPECT_EQ(question.asked, 1);
  EXPECT_EQ(question.title, FromWin1252(MsgText(359)));
  EXPECT_EQ(question.label1, MsgText(368) + " " + MsgText(373));
  EXPECT_EQ(question.label2, MsgText(382));
  EXPECT_TRUE(question.checkShown);
  EXPECT_FALSE(question.checkChecked);
  EXPECT_EQ(question.buttons, (std::vector<std::pair<bool, std::string>>{
                                  {true, MsgText(370)}, {true, MsgText(371)}, {true, MsgText(179)}}));
  EXPECT_GT(question.shotWidth, 200);
  // Read afresh from the file. The first byte of a dBASE record is its deletion flag, blank for a
  // live record and an asterisk for a deleted one.
  std::vector<uint8_t> b(static_cast<size_t>(area_->recordLength));
  ASSERT_EQ(ReadRecord(area_, 1, b.data()), 0);
  EXPECT_EQ(b[0], ' ');  // F8 was not saved
  std::string t;
  ASSERT_EQ(GetFieldText(area_, b.data(), fName, t, 255), 0);
  EXPECT_EQ(t, "M\x81ller");
}

// A stop's close (the end request closing the windows, a break closing a run's form) is not
// the person's: the form that holds a typed change closes at once, asks nothing, saves
// nothing. A form a stop finds still to be opened does not come up at all.
TEST_F(FormWindowOnScreen, AStopsCloseAsksNothingAndSavesNothing) {
  ASSERT_EQ(AddRecord({"Zwei"}), 0);
  const int32_t keepRequest = RequestSave;
  RequestSave = 0;
  int asked = 0, shownWhileStopped = 0;
  bool secondOpen = false;
  // Polls for windows that should not appear, where a ModalAnswer would wait for one that should.
  // The timer also fires inside modal loops, so an unexpected window is counted and closed instead
  // of blocking the test.
  QTimer watch;
  watch.setInterval(2);
  QObject::connect(&watch, &QTimer::timeout, [&] {
    QWidget *m = QApplication::activeModalWidget();
    if (m && m->objectName() == "TFormSub1" && m->isVisible()) {
      ++asked;
      DriveWindow(m).Click(static_cast<TFormSub1 *>(m)->Button1);  // Yes: would save
    } else if (secondOpen && m && m->objectName() == "TDBEdit" && m->isVisible()) {
      ++shownWhileStopped;
      DriveWindow(m).Click(static_cast<TDBEdit *>(m)->BtAb);
    }
  });
  watch.start();
  bool goneAtOnce = false;
  const bool result = InWindow([&](TDBEdit &w, DriveWindow &d) {
    ASSERT_TRUE(Retype(w, d, oName, "Neu"));
    RequestProgramEnd();  // what the SIGTERM and SIGINT handler does
    // Becomes null if closing deletes the window, so the check below does not touch a dead widget.
    QPointer<QWidget> form(&w);
    EXPECT_TRUE(d.CloseByFrame());  // as the end closes the windows
    goneAtOnce = form.isNull() || !form->isVisible();
  });
  secondOpen = true;
  // Opened while the end request is still pending, which is why the request is cleared only
  // afterwards. Left set, it would keep later tests' windows from opening.
  const bool openedWhileStopped = ShowTableForm(area_, 0, 0, "ALL", nullptr, false, "", nullptr, 0, 0);
  ClearProgramEndRequest();
  watch.stop();
  RequestSave = keepRequest;
  EXPECT_TRUE(goneAtOnce);
  EXPECT_EQ(asked, 0);
  EXPECT_FALSE(result);
  EXPECT_FALSE(openedWhileStopped);
  EXPECT_EQ(shownWhileStopped, 0);
  std::vector<uint8_t> b(static_cast<size_t>(area_->recordLength));
  ASSERT_EQ(ReadRecord(area_, 1, b.data()), 0);
  std::string t;
  ASSERT_EQ(GetFieldText(area_, b.data(), fName, t, 255), 0);
  EXPECT_EQ(t, "M\x81ller");
}

// Next and Back page through the records in the window; Next on the last is disabled.
TEST_F(FormWindowOnScreen, NextAndBackInTheWindow) {
  ASSERT_EQ(AddRecord({"Zwei"}), 0);
  std::vector<std::string> seen;
  InWindow([&](TDBEdit &w, DriveWindow &d) {
    // Notes one state as text: the caption from its colon on, the name shown, and n or - for Next
    // enabled or disabled.
    auto note = [&] {
      const std::string title = ToWin1252(w.windowTitle());
      seen.push_back(title.substr(title.find(':')) + " " + GetText(w.ObjectControl(oName)) +
                     (w.BtFw->isEnabled() ? " n" : " -"));
    };
    note();
    ASSERT_TRUE(d.Click(w.BtFw));
    note();
    // Already on record 2 of 2: this click finds no further record, keeps the one shown and
    // disables Next. That is why 2/2 is expected twice, first with n and then with -.
    ASSERT_TRUE(d.Click(w.BtFw));
    note();
    // Next has just been disabled, so a click into a field gives the keyboard a definite place
    // before Page Up is sent.
    ASSERT_TRUE(d.Click(Typed(w, oName)));
    ASSERT_TRUE(d.Key(Qt::Key_PageUp));
    note();
  });
  EXPECT_EQ(seen, (std::vector<std::string>{": 1/2 M\xFCller n", ": 2/2 Zwei n", ": 2/2 Zwei -", ": 1/2 M\xFCller n"}));
}

// The choice list: its caption counts the entries; Enter without a selection does nothing,
// Enter on a clicked entry chooses it; Esc closes without a choice.
TEST_F(FormWindowOnScreen, ChoiceListShowsItsCount) {
  std::string captured, ok, cancel, second;
  int count = 0, dark = 0;
  bool listFocused = false, upAfterEnter = false;
  ModalAnswer choose("TSearchDB", [&](QWidget *win) {
    auto *list = static_cast<TSearchDB *>(win);
    DriveWindow d(win);
    QCoreApplication::processEvents();
    captured = ToWin1252(list->windowTitle());
    ok = GetText(list->Button1);
    cancel = GetText(list->Button2);
    count = list->ListBox1->count();
    second = count > 1 ? ToWin1252(list->ListBox1->item(1)->text()) : std::string();
    const QImage shot = list->grab().toImage();
    EXPECT_TRUE(shot.save(Shots() + "/form-choice-list.png"));
    dark = DarkPixels(shot, QRect(QPoint(0, 0), list->ListBox1->geometry().bottomRight()));
    listFocused = list->ListBox1->hasFocus() && list->ListBox1->selectedItems().isEmpty();
    // The list has the focus but no selected entry, so the window must survive this Enter; the one
    // after the row click closes it.
    ASSERT_TRUE(d.Key(Qt::Key_Return));
    upAfterEnter = list->isVisible();
    // Rows count from 0, so row 1 is the second of the three entries, the one the hook is expected
    // to return.
    ASSERT_TRUE(DriveWindow::ClickRow(list->ListBox1, 1));
    ASSERT_TRUE(d.Key(Qt::Key_Return));
  });
  EXPECT_EQ(ChoiceListHook({"Abel", "M\xFCller", "Zorn"}, nullptr), "M\xFCller");
  EXPECT_TRUE(choose.Done());
  EXPECT_EQ(captured, MsgText(835) + " (3)");
  EXPECT_EQ(ok, MsgText(405));
  EXPECT_EQ(cancel, MsgText(170));
  EXPECT_EQ(count, 3);
  EXPECT_EQ(second, "M\xFC" "ller");
  EXPECT_GT(dark, 20);
  EXPECT_TRUE(listFocused);
  EXPECT_TRUE(upAfterEnter);

  ModalAnswer escape("TSearchDB", [](QWidget *win) {
    DriveWindow d(win);
    // Selecting an entry is not yet choosing it: Esc after the click still gives an empty result.
    ASSERT_TRUE(DriveWindow::ClickRow(static_cast<TSearchDB *>(win)->ListBox1, 0));
    ASSERT_TRUE(d.Key(Qt::Key_Escape));
  });
  EXPECT_EQ(ChoiceListHook({"Abel"}, nullptr), "");
  EXPECT_TRUE(escape.Done());
}

// Type-ahead on the reference field of the window goes to the selection hook with the
// typed character; Enter on a text field moves the focus on.
TEST_F(FormWindowOnScreen, TypeAheadOnTheReferenceField) {
  // Static because the hook is set from a lambda without captures, which can reach no local
  // variable. It is cleared as it keeps its value if the test runs again in the same process.
  static std::string started;
  started.clear();
  const auto keepHook = SelectReferenceHook;
  SelectReferenceHook = [](WorkArea *, int, const std::string &start, bool, void *) -> int32_t {
    started = start;
    // The record number the hook answers with; it replaces the 42 in the field and counts as a
    // change, which enables Save.
    return 7;
  };
  bool moved = false, saveEnabled = false;
  std::string ref;
  InWindow([&](TDBEdit &w, DriveWindow &d) {
    QWidget *name = w.ObjectControl(oName);
    ASSERT_TRUE(d.Click(Typed(w, oName)));
    ASSERT_TRUE(d.Key(Qt::Key_Return));
    // Enter must both take the focus away and leave no line break in the text box, which would
    // otherwise accept one.
    moved = !name->hasFocus() && GetText(name).find('\n') == std::string::npos;
    ASSERT_TRUE(ShowPage(w.PC, 1));
    ASSERT_TRUE(d.Click(Typed(w, oRef)));
    ASSERT_TRUE(d.Type("k"));
    ref = GetText(w.ObjectControl(oRef));
    saveEnabled = w.BtSp->isEnabled();
  });
  SelectReferenceHook = keepHook;
  EXPECT_EQ(started, "k");
  EXPECT_TRUE(moved);
  EXPECT_EQ(ref, "7");
  EXPECT_TRUE(saveEnabled);
}

// Leaving a numeric field formats what was typed; a page shown focuses its first input
// object; Page Down on the second page shows the first page again and keeps the record.
TEST_F(FormWindowOnScreen, LeavingFieldsAndShowingPages) {
  ASSERT_EQ(AddRecord({"Zwei"}), 0);
  std::string amount, title;
  bool refFocused = false, nameFocused = false;
  InWindow([&](TDBEdit &w, DriveWindow &d) {
    ASSERT_TRUE(Retype(w, d, oAmount, "1,5"));
    // Clicking into another field is what makes the amount lose the focus and be formatted; the
    // text is read after that.
    ASSERT_TRUE(d.Click(Typed(w, oName)));
    amount = GetText(w.ObjectControl(oAmount));
    ASSERT_TRUE(ShowPage(w.PC, 1));
    refFocused = w.ObjectControl(oRef)->hasFocus();
    ASSERT_TRUE(d.Key(Qt::Key_PageDown));
    title = ToWin1252(w.windowTitle());
    nameFocused = w.PC->currentIndex() == 0 && w.ObjectControl(oName)->hasFocus();
  });
  EXPECT_EQ(amount, " 1.50");  // N(5,2)
  EXPECT_TRUE(refFocused);
  EXPECT_EQ(title.substr(title.find(':')), ": 1/2");
  EXPECT_TRUE(nameFocused);
}

// The question after a change in the form answers to the underlined letters of its buttons,
// typed to whatever has the keyboard when it comes up, as to Enter (the focused Yes) and Esc.
TEST_F(FormWindowOnScreen, QuestionAnsweredByItsLettersEnterAndEsc) {
  // Finds the letter after the ampersand, in lower case: a text like &No gives n. Without an
  // ampersand, or with one at the very end, it gives an empty string.
  const auto letter = [](int msg) {
    const std::string t = MsgText(msg);
    const size_t amp = t.find('&');
    return amp == std::string::npos || amp + 1 >= t.size() ? QString() : QString(QChar(t[amp + 1])).toLower();
  };
  struct Case {
    const char *name;
    QString typed;  // a letter typed, else the key
    int key;
    // The answer as a number, as in Windows message boxes: 6 for Yes, 7 for No, 2 for Cancel.
    int want;
  };
  const Case cases[] = {
      {"the letter of No", letter(371), 0, 7},
      {"the letter of No in capitals", letter(371).toUpper(), 0, 7},
      {"the letter of Yes", letter(370), 0, 6},
      {"Enter", QString(), Qt::Key_Return, 6},
      {"Esc", QString(), Qt::Key_Escape, 2},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // A message text without a marked letter would leave the case with nothing to send; it fails
    // here before a question is opened.
    ASSERT_FALSE(c.typed.isEmpty() && c.key == 0);
    ModalAnswer a("TFormSub1", [&](QWidget *w) {
      DriveWindow d(w);
      if (!c.typed.isEmpty()) d.Type(c.typed);
      else d.Key(c.key);
      // If the key did not close the question, the failure is recorded and Button3 is pressed,
      // because AskFormQuestion below does not return while the question is up.
      if (w->isVisible()) {
        ADD_FAILURE() << "the question stayed";
        DriveWindow(w).Click(static_cast<TFormSub1 *>(w)->Button3);
      }
    });
    int check = 0;
    EXPECT_EQ(AskFormQuestion(359, 368, 373, 382, nullptr, check), c.want);
    EXPECT_TRUE(a.Done());
  }
}
