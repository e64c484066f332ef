// Text typed or pasted into any line edit or text edit is text the tables can hold: a
// character without a Windows-1252 byte is not taken, and a short notice names it; an accent
// typed after its letter joins it. Nothing shown differs from what is given on.
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <memory>

#include "common/vx_typed_chars.h"
#include "desktop/drag_on_desktop.h"
#include "platform/qt/VxText.h"
#include "support/HSmes3.h"
#include "support/win/win_drive.h"
#include "support/win/win_test_util.h"

namespace {

using vxtyped::NoticeNames;
using wintest::DriveWindow;
using namespace dragtest;

enum class Kind { kLine, kCombo, kPlain, kRich };
const char *const kKindName[] = {"line edit", "combo box", "plain text edit", "text edit"};
enum class Way { kTyped, kCtrlV, kShiftInsert, kMenu };
const char *const kWayName[] = {"typed", "Ctrl+V", "Shift+Insert", "menu Paste"};

class InputKeepsWin1252 : public ::testing::Test {
 protected:
  void SetUp() override {
    Language = 1;
    ASSERT_EQ(LoadMessageFile(VX_SOURCE_DIR "/data/VENDRIX2.MSG", kMessagesReset, 'E'), 0);
    window_ = std::make_unique<QWidget>();
    window_->setObjectName("InputWindow");
    auto *layout = new QVBoxLayout(window_.get());
    line_ = new QLineEdit(window_.get());
    combo_ = new QComboBox(window_.get());
    combo_->setEditable(true);
    plain_ = new QPlainTextEdit(window_.get());
    rich_ = new QTextEdit(window_.get());
    rich_->setAcceptRichText(false);
    for (QWidget *w : {static_cast<QWidget *>(line_), static_cast<QWidget *>(combo_), static_cast<QWidget *>(plain_),
                       static_cast<QWidget *>(rich_)})
      layout->addWidget(w);
    window_->resize(400, 400);
    window_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
  }
  void TearDown() override {
    window_.reset();
    ClearMessageTable();
    Language = 0;
  }
  QWidget *Control(Kind k) const {
    switch (k) {
      case Kind::kLine: return line_;
      case Kind::kCombo: return combo_->lineEdit();
      case Kind::kPlain: return plain_;
      case Kind::kRich: return rich_;
    }
    return nullptr;
  }
  // What has the focus while the control is typed into (an editable combo box keeps it).
  QWidget *Focus(Kind k) const { return k == Kind::kCombo ? combo_ : Control(k); }
  QWidget *ClickTarget(Kind k) const {
    if (k == Kind::kPlain) return plain_->viewport();
    if (k == Kind::kRich) return rich_->viewport();
    return Control(k);
  }
  QString Shown(Kind k) const {
    switch (k) {
      case Kind::kLine: return line_->text();
      case Kind::kCombo: return combo_->currentText();
      case Kind::kPlain: return plain_->toPlainText();
      case Kind::kRich: return rich_->toPlainText();
    }
    return {};
  }
  void TypeChars(const QString &text) { vxtyped::TypeChars(window_->windowHandle(), text); }
  // Pastes the clipboard into the focus control through its context menu.
  void PasteByMenu(Kind k) {
    ASSERT_TRUE(DriveWindow::Click(ClickTarget(k), Qt::RightButton));
    QMenu *menu = nullptr;
    ASSERT_TRUE(wintest::WaitUntil([&] {
      menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
      return menu && menu->isVisible();
    }));
    QAction *paste = nullptr;
    for (QAction *a : menu->actions())
      if (a->objectName() == QStringLiteral("edit-paste") || a->text().remove('&').startsWith(QStringLiteral("Paste")))
        paste = a;
    if (!paste) {
      QTest::keyClick(menu, Qt::Key_Escape);
      FAIL() << "no Paste in the menu";
    }
    ASSERT_TRUE(paste->isEnabled());
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(paste).center());
    ASSERT_TRUE(wintest::WaitUntil([&] { return !QApplication::activePopupWidget(); }));
    // the offscreen screen gives the window back no activation when a popup closes
    window_->activateWindow();
    ASSERT_TRUE(wintest::WaitUntil([&] { return QApplication::focusWidget() == Focus(k); }));
  }
  std::unique_ptr<QWidget> window_;
  QLineEdit *line_ = nullptr;
  QComboBox *combo_ = nullptr;
  QPlainTextEdit *plain_ = nullptr;
  QTextEdit *rich_ = nullptr;
};

// Every kind of edit × typed and pasted (keys and menu) × characters with and without a byte:
// what the edit shows has a byte for every character, and is what it gives on; what is not
// taken is named.
TEST_F(InputKeepsWin1252, EveryEditTakesOnlyWhatItCanGiveOnAndNamesTheRest) {
  for (Kind k : {Kind::kLine, Kind::kCombo, Kind::kPlain, Kind::kRich})
    for (Way way : {Way::kTyped, Way::kCtrlV, Way::kShiftInsert, Way::kMenu})
      for (const vxtyped::CharRow &r : vxtyped::kRows) {
        SCOPED_TRACE(std::string(kKindName[static_cast<int>(k)]) + ", " + kWayName[static_cast<int>(way)] + ", " + r.name);
        line_->clear();
        combo_->setEditText(QString());
        plain_->clear();
        rich_->clear();
        vxtyped::HideNotice();
        ASSERT_TRUE(DriveWindow::Click(ClickTarget(k)));
        ASSERT_TRUE(wintest::WaitUntil([&] { return QApplication::focusWidget() == Focus(k); }));
        TypeChars("a");
        if (way == Way::kTyped) {
          TypeChars(r.in);
        } else {
          QGuiApplication::clipboard()->setText(r.in);
          if (way == Way::kCtrlV) QTest::keyClick(window_->windowHandle(), Qt::Key_V, Qt::ControlModifier);
          else if (way == Way::kShiftInsert) QTest::keyClick(window_->windowHandle(), Qt::Key_Insert, Qt::ShiftModifier);
          else PasteByMenu(k);
        }
        TypeChars("b");
        QApplication::processEvents();
        const bool pasted = way != Way::kTyped;
        const QString missing = pasted ? r.pastedNamed : r.typedNamed;
        EXPECT_EQ(Shown(k), vxtyped::Shown(r, pasted));
        EXPECT_EQ(FromWin1252(ToWin1252(Shown(k))), Shown(k));
        if (missing.isEmpty()) {
          EXPECT_TRUE(!Win1252Notice() || !Win1252Notice()->isVisible());
        } else {
          // the notice stays up while typing goes on
          EXPECT_TRUE(NoticeNames(missing)) << (Win1252Notice() ? GetText(Win1252Notice()) : std::string("no notice"));
          EXPECT_EQ(QApplication::activeWindow(), window_.get());
          EXPECT_EQ(QApplication::focusWidget(), Focus(k));
        }
      }
}

// A paste over a selection that is refused leaves the selected text in place.
TEST_F(InputKeepsWin1252, ARefusedPasteOverASelectionKeepsTheSelectedText) {
  for (Kind k : {Kind::kLine, Kind::kPlain}) {
    SCOPED_TRACE(kKindName[static_cast<int>(k)]);
    ASSERT_TRUE(DriveWindow::Click(ClickTarget(k)));
    TypeChars("keep");
    QTest::keyClick(window_->windowHandle(), Qt::Key_A, Qt::ControlModifier);
    QGuiApplication::clipboard()->setText(QString::fromUtf8("Łukasz"));
    QTest::keyClick(window_->windowHandle(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(Shown(k), "keep");
    EXPECT_TRUE(NoticeNames(QString::fromUtf8("Ł")));
    QGuiApplication::clipboard()->setText(QStringLiteral("Lukasz"));
    QTest::keyClick(window_->windowHandle(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(Shown(k), "Lukasz");
  }
}

// While the notice is up it names every character refused in that edit, typed or pasted,
// each once; another edit, or the notice gone, starts anew.
TEST_F(InputKeepsWin1252, TheNoticeNamesEveryCharacterRefusedInTheEditWhileItIsUp) {
  struct Step {
    Kind kind;
    bool pasted;
    const char *in;
    const char *named;
    bool hideFirst = false;  // the notice's time ran out before
  };
  const Step steps[] = {
      {Kind::kLine, false, "\xC5\x81x", "\xC5\x81"},                                   // Łx
      {Kind::kLine, true, "\xE4\xB8\xADy", "\xC5\x81 \xE4\xB8\xAD"},                 // 中y pasted
      {Kind::kLine, false, "\xC5\x81\xC5\x81\xF0\x9F\x98\x80", "\xC5\x81 \xE4\xB8\xAD \xF0\x9F\x98\x80"},  // ŁŁ😀
      {Kind::kPlain, false, "\xC5\xBA", "\xC5\xBA"},                                  // ź in another edit
      {Kind::kPlain, false, "e\xCC\x81", "\xC5\xBA"},                                  // é joined, nothing new
      {Kind::kPlain, true, "\xC5\x81\xC3\xB3" "d\xC5\xBA", "\xC5\xBA \xC5\x81"},        // Łódź pasted
      {Kind::kPlain, false, "\xC5\x81", "\xC5\x81", true},
      {Kind::kLine, false, "\xE2\x82\xACq\xC5\xBA", "\xC5\xBA"},                      // €qź: back in the line
  };
  Kind at = Kind::kRich;
  for (const Step &st : steps) {
    SCOPED_TRACE(std::string(kKindName[static_cast<int>(st.kind)]) + ": " + st.in);
    if (st.hideFirst) vxtyped::HideNotice();
    if (st.kind != at) {
      ASSERT_TRUE(DriveWindow::Click(ClickTarget(st.kind)));
      ASSERT_TRUE(wintest::WaitUntil([&] { return QApplication::focusWidget() == Focus(st.kind); }));
      at = st.kind;
    }
    if (st.pasted) {
      QGuiApplication::clipboard()->setText(QString::fromUtf8(st.in));
      QTest::keyClick(window_->windowHandle(), Qt::Key_V, Qt::ControlModifier);
    } else {
      TypeChars(QString::fromUtf8(st.in));
    }
    EXPECT_TRUE(NoticeNames(QString::fromUtf8(st.named)))
        << (Win1252Notice() ? Win1252Notice()->property("text").toString().toStdString() : std::string("no notice"));
  }
  EXPECT_EQ(line_->text(), QString::fromUtf8("x€q"));
  EXPECT_EQ(plain_->toPlainText(), QString::fromUtf8("é"));
}

// Texts put into an edit by the program are not touched, and an edit given a validator of
// its own (digits) keeps it.
TEST_F(InputKeepsWin1252, TextsSetByTheProgramAndOwnValidatorsAreLeftAlone) {
  SetText(line_, "Caf\xE9 \x80");
  EXPECT_EQ(GetText(line_), "Caf\xE9 \x80");
  QLineEdit digits(window_.get());
  auto *own = new QIntValidator(0, 99, &digits);
  digits.setValidator(own);
  digits.show();
  QApplication::processEvents();
  EXPECT_EQ(digits.validator(), own);
}

// The notice of a dialog goes with the dialog: it speaks of a field no longer there.
TEST_F(InputKeepsWin1252, TheNoticeOfADialogGoesWithTheDialog) {
  QDialog box(window_.get());
  auto *edit = new QLineEdit(&box);
  (new QVBoxLayout(&box))->addWidget(edit);
  box.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
  box.activateWindow();
  ASSERT_TRUE(DriveWindow::Click(edit));
  ASSERT_TRUE(wintest::WaitUntil([&] { return QApplication::focusWidget() == edit; }));
  vxtyped::TypeChars(box.windowHandle(), QString::fromUtf8("aŁ"));
  ASSERT_TRUE(NoticeNames(QString::fromUtf8("Ł")));
  QTest::keyClick(box.windowHandle(), Qt::Key_Escape);
  ASSERT_TRUE(wintest::WaitUntil([&] { return !box.isVisible(); }));
  EXPECT_TRUE(!Win1252Notice() || !Win1252Notice()->isVisible());
}

// On a real desktop (Xvfb with openbox, the mouse through the X server) the notice lies over
// what is under the edit, here a button, and a click there reaches the button, also when the
// notice is shown again, wider, after it was hidden.
void AClickOnTheNoticeReachesWhatLiesUnderIt() {
  Language = 1;
  ASSERT_EQ(LoadMessageFile(VX_SOURCE_DIR "/data/VENDRIX2.MSG", kMessagesReset, 'E'), 0);
  QWidget window;
  auto *layout = new QVBoxLayout(&window);
  auto *edit = new QLineEdit(&window);
  auto *button = new QPushButton(QStringLiteral("Under"), &window);
  button->setMinimumHeight(40);
  layout->addWidget(edit);
  layout->addWidget(button);
  layout->addStretch();
  int clicks = 0;
  QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
  window.resize(420, 200);
  window.move(200, 200);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  window.activateWindow();
  ASSERT_TRUE(wintest::WaitUntil([&] { return QApplication::activeWindow() == &window; }, kMs));
  for (const char *typed : {"\xC5\x81", "\xC5\x81\xC5\xBA\xE4\xB8\xAD\xF0\x9F\x98\x80"}) {
    SCOPED_TRACE(typed);
    vxtyped::HideNotice();
    edit->setFocus();
    vxtyped::TypeChars(window.windowHandle(), QString::fromUtf8(typed));
    QWidget *notice = Win1252Notice();
    ASSERT_TRUE(notice && notice->isVisible());
    ASSERT_TRUE(wintest::WaitUntil([&] { return notice->windowHandle()->isExposed(); }, kMs));
    const QPoint at = notice->mapToGlobal(notice->rect().center());
    ASSERT_TRUE(button->rect().contains(button->mapFromGlobal(at))) << "the notice lies elsewhere";
    const int before = clicks;
    Xdo({"mousemove", N(at.x()), N(at.y())});
    Xdo({"click", "1"});
    EXPECT_TRUE(wintest::WaitUntil([&] { return clicks == before + 1; }, kMs)) << "the notice took the click";
    EXPECT_TRUE(edit->text().isEmpty());
  }
  ClearMessageTable();
  Language = 0;
}

TEST(Win1252NoticeOnDesktop, AClickOnTheNoticeReachesWhatLiesUnderItOnA1600x1200Desktop) {
  if (!OnDesktop())
    return ExpectPassOnDesktop(1600, 1200, "Win1252NoticeOnDesktop.AClickOnTheNoticeReachesWhatLiesUnderItOnA1600x1200Desktop");
  AClickOnTheNoticeReachesWhatLiesUnderIt();
}

TEST(Win1252NoticeOnDesktop, AClickOnTheNoticeReachesWhatLiesUnderItOnA1024x768Desktop) {
  if (!OnDesktop())
    return ExpectPassOnDesktop(1024, 768, "Win1252NoticeOnDesktop.AClickOnTheNoticeReachesWhatLiesUnderItOnA1024x768Desktop");
  AClickOnTheNoticeReachesWhatLiesUnderIt();
}

TEST(Text, MissingFromWin1252NamesEachCharacterOnce) {
  EXPECT_TRUE(MissingFromWin1252(FromWin1252(std::string("\x80\x9E\xFF abc", 6))).isEmpty());
  EXPECT_EQ(MissingFromWin1252(QString::fromUtf8("ŁaŁ😀中😀")), (QStringList{QString::fromUtf8("Ł"), QString::fromUtf8("😀"),
                                                                           QString::fromUtf8("中")}));
  EXPECT_EQ(MissingFromWin1252(QString::fromUtf8("a\u0301")), QStringList{QString::fromUtf8("\u25CC\u0301")});
  EXPECT_EQ(Composed(QString::fromUtf8("e\u0301A\u030A")), QString::fromUtf8("éÅ"));
}

}  // namespace
