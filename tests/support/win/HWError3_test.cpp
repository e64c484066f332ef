#include "support/win/HWError3.h"

#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "platform/qt/VxScreen.h"
#include "platform/qt/VxText.h"
#include "support/hserr2.h"
#include "support/win/HWhooks.h"
#include "support/win/HWlinks.h"
#include "support/win/HWpos.h"
#include "win_test_util.h"

namespace {
using wintest::ModalAnswer;

struct ErrorDialog : ::testing::Test {
  void SetUp() override {
    InstallWindowHooks();
    ASSERT_TRUE(CreateErrorStack());
    savedShow_ = hwlink::ShowWarningErrors;
    hwlink::ProgramName = "Vendrix";
  }
  void TearDown() override {
    FreeErrorStack();
    hwlink::ShowWarningErrors = savedShow_;
  }
  uint8_t savedShow_ = 0;
};

template <class T>
T *Get(QWidget *w, const char *name) {
  T *c = w->findChild<T *>(name);
  EXPECT_NE(c, nullptr) << name;
  return c;
}

QColor HeadingColour(QWidget *w) { return Get<QLabel>(w, "Label1")->palette().color(QPalette::WindowText); }

TEST_F(ErrorDialog, ShowsMessageAndExtraInErrorStyle) {
  PushErr(2010103, 0, "ALPHA.DBF");
  ModalAnswer a("TErrorMes", [&](QWidget *w) {
    auto *f = static_cast<TForm *>(w);
    EXPECT_EQ(f->Caption(), hwlink::MsgText(172));
    EXPECT_EQ(GetText(Get<QLabel>(w, "Label1")), hwlink::MsgText(171));
    EXPECT_EQ(HeadingColour(w), QColor(Qt::red));
    EXPECT_EQ(GetText(Get<QLabel>(w, "Fehler")), hwlink::MsgText(166));
    EXPECT_EQ(GetText(Get<QLabel>(w, "Label2")), "File not found");
    EXPECT_EQ(GetText(Get<QLabel>(w, "Zusatz")), hwlink::MsgText(167));
    EXPECT_EQ(GetText(Get<QLabel>(w, "Label3")), "ALPHA.DBF");
    EXPECT_TRUE(Get<QLabel>(w, "Label3")->isVisible());
    EXPECT_EQ(GetText(Get<QPushButton>(w, "OKBut")), hwlink::MsgText(170));
    EXPECT_EQ(GetText(Get<QPushButton>(w, "DetailBut")), hwlink::MsgText(169));
    EXPECT_EQ(GetText(Get<QCheckBox>(w, "cb1")), hwlink::MsgText(739));
    EXPECT_FALSE(Get<QPlainTextEdit>(w, "DetailTxt")->isVisible());
    EXPECT_FALSE(Get<QPushButton>(w, "CloseBut")->isVisible());
    EXPECT_FALSE(Get<QPushButton>(w, "BtZW")->isVisible());
    EXPECT_TRUE(Get<QPushButton>(w, "DetailBut")->isDefault());
    // Layout: one step of 40 x DpiFactor between the lines, centred on the screen.
    const int step = ByDpi(40);
    EXPECT_EQ(f->Height(), ByDpi(275));
    EXPECT_EQ(Get<QLabel>(w, "Label1")->y(), 15);
    EXPECT_EQ(Get<QLabel>(w, "Label2")->y(), 15 + step);
    EXPECT_EQ(Get<QLabel>(w, "Label3")->y(), 15 + 2 * step);
    EXPECT_EQ(Get<QPushButton>(w, "OKBut")->y(), 15 + 3 * step);
    EXPECT_EQ(Get<QCheckBox>(w, "cb1")->y(), 15 + 4 * step + SystemFontSize);
    EXPECT_EQ(f->Left(), (ScreenWidth() - f->Width()) / 2);
    EXPECT_EQ(f->Top(), (ScreenHeight() - f->Height()) / 2);
    Get<QPushButton>(w, "OKBut")->click();
  });
  ShowErrorDialog(nullptr, "File not found", "ALPHA.DBF", false);
  EXPECT_TRUE(a.Done());
  EXPECT_FALSE(ErrorPending());  // OK clears the stack
}

TEST_F(ErrorDialog, InfoStyleAndNoExtra) {
  ModalAnswer a("TErrorMes", [&](QWidget *w) {
    EXPECT_EQ(static_cast<TForm *>(w)->Caption(), hwlink::MsgText(423));
    EXPECT_EQ(GetText(Get<QLabel>(w, "Label1")), hwlink::MsgText(258));
    EXPECT_EQ(HeadingColour(w), QColor(Qt::black));
    EXPECT_FALSE(Get<QLabel>(w, "Zusatz")->isVisible());
    EXPECT_FALSE(Get<QLabel>(w, "Label3")->isVisible());
    QTest::keyClick(w, Qt::Key_Escape);
  });
  ShowErrorDialog(nullptr, "Notice text", "", true);
  EXPECT_TRUE(a.Done());
}

TEST_F(ErrorDialog, EscClearsTheStack) {
  PushErr(2010103, 0, "A");
  ModalAnswer a("TErrorMes", [&](QWidget *w) {
    EXPECT_TRUE(ErrorPending());
    QTest::keyClick(Get<QPushButton>(w, "DetailBut"), Qt::Key_Escape);
  });
  ShowErrorDialog(nullptr, "x", "", false);
  EXPECT_FALSE(ErrorPending());
}

TEST_F(ErrorDialog, DetailsListingAndCopyToClipboard) {
  PushErr(2010103, 0, "ALPHA.DBF");
  PushErr(2010103, 24010100, "ALPHA");
  ClipboardSetText("before");
  std::string details, clip;
  ModalAnswer a("TErrorMes", [&](QWidget *w) {
    auto *f = static_cast<TForm *>(w);
    Get<QPushButton>(w, "DetailBut")->click();
    auto *memo = Get<QPlainTextEdit>(w, "DetailTxt");
    auto *close = Get<QPushButton>(w, "CloseBut");
    auto *zw = Get<QPushButton>(w, "BtZW");
    EXPECT_TRUE(memo->isVisible());
    EXPECT_TRUE(memo->isReadOnly());
    EXPECT_TRUE(close->isVisible());
    EXPECT_TRUE(zw->isVisible());
    EXPECT_EQ(GetText(zw), hwlink::MsgText(746));
    EXPECT_FALSE(Get<QPushButton>(w, "OKBut")->isEnabled());
    EXPECT_FALSE(Get<QPushButton>(w, "DetailBut")->isEnabled());
    // 600 high, or half of a screen of at least 1200 pixels.
    EXPECT_EQ(f->Height(), ScreenHeight() >= 1200 ? ScreenHeight() / 2 : 600);
    const int gap = ByDpi(10);
    EXPECT_EQ(memo->y(), BottomOf(Get<QCheckBox>(w, "cb1")) + gap);
    EXPECT_EQ(close->y(), f->ClientHeight() - close->height() - gap);
    EXPECT_EQ(BottomOf(memo), close->y() - gap);
    EXPECT_EQ(zw->y(), close->y());
    EXPECT_EQ(f->Top(), (ScreenHeight() - f->Height()) / 2);
    details = GetText(memo);
    EXPECT_FALSE(ErrorPending());  // the listing empties the stack
    wintest::SaveShot(w, "TErrorMes");
    zw->click();
    clip = ClipboardGetText();
    close->click();
  });
  ShowErrorDialog(nullptr, "File not found", "ALPHA.DBF", false);
  EXPECT_TRUE(a.Done());
  EXPECT_EQ(details.rfind("Vendrix V." + hwlink::VersionText(true) + " / " + hwlink::TodayText() + "\n", 0), 0u)
      << details;
  EXPECT_NE(details.find("CLASS  UNT PRC POS IOE ErrorMess"), std::string::npos) << details;
  EXPECT_EQ(clip, details);
}

TEST_F(ErrorDialog, LongProgramNameCutTo33WithVersionMark) {
  hwlink::ProgramName = std::string(40, 'P');
  std::string details;
  ModalAnswer a("TErrorMes", [&](QWidget *w) {
    Get<QPushButton>(w, "DetailBut")->click();
    details = GetText(Get<QPlainTextEdit>(w, "DetailTxt"));
    QTest::keyClick(w, Qt::Key_Escape);
  });
  ShowErrorDialog(nullptr, "x", "", false);
  EXPECT_EQ(details.rfind(std::string(33, 'P') + hwlink::VersionText(true), 0), 0u) << details;
}

TEST_F(ErrorDialog, CheckBoxEditsShowWarningErrors) {
  for (uint8_t start : {uint8_t(0), uint8_t(1)}) {
    hwlink::ShowWarningErrors = start;
    ModalAnswer a("TErrorMes", [&](QWidget *w) {
      auto *cb = Get<QCheckBox>(w, "cb1");
      EXPECT_EQ(cb->isChecked(), start != 0);
      QTest::mouseClick(cb, Qt::LeftButton, {}, QPoint(8, cb->height() / 2));
      EXPECT_EQ(hwlink::ShowWarningErrors, start ? 0 : 1);
      Get<QPushButton>(w, "OKBut")->click();
    });
    ShowErrorDialog(nullptr, "x", "", false);
    EXPECT_TRUE(a.Done());
  }
}
}  // namespace
