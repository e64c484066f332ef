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
#include <QTabWidget>
#include <QTimer>
#include <gtest/gtest.h>

#include "common/vx_small_screen.h"
#include "forms/win/HDForm6.h"
#include "platform/qt/VxScreen.h"
#include "platform/qt/VxText.h"

using namespace formwin;

namespace {

enum : int { oName = 2, oAmount = 4, oFound = 5, oAlive = 6, oKind = 7, oRef = 8, oColour = 9 };

class FormWindowOnScreen : public FormWindowTest {
 protected:
  void SetUp() override {
    FormWindowTest::SetUp();
    Language = 1;
    DateType = 1;
    FormSize = 3;  // the setting's default
    InstallFormWindowHooks();
    ASSERT_EQ(AddRecord({"M\x81ller", "2.25", "19991231", "T", "2", "42", "0000FF"}), 0);
  }
  void TearDown() override {
    if (s_.form) FreeFormDef(s_.form);
    FormWindowTest::TearDown();
  }
  void OpenSession() {
    buffer_.assign(static_cast<size_t>(area_->recordLength), ' ');
    s_.area = area_;
    s_.buffer = buffer_.data();
    ASSERT_EQ(LoadFormDef(area_, s_.form, nullptr, false, 0), 0);
    ASSERT_EQ(BuildFormLayout(s_.form, area_, s_.mode, ScreenWidth(), ScreenHeight(), 0, 0, nullptr, s_.layout), 0);
    ASSERT_EQ(ReadRecord(area_, 1, buffer_.data()), 0);
    ASSERT_EQ(s_.RecordToControls(), 0);
  }
  static QPoint At(QWidget *window, QWidget *control, QPoint inControl) { return control->mapTo(window, inControl); }
  static bool Near(QColor a, QColor b) {
    return std::abs(a.red() - b.red()) < 12 && std::abs(a.green() - b.green()) < 12 && std::abs(a.blue() - b.blue()) < 12;
  }
  static int DarkPixels(const QImage &img, QRect r) {
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
      for (int x = r.left(); x <= r.right(); ++x)
        if (img.valid(x, y) && qGray(img.pixel(x, y)) < 100) ++n;
    return n;
  }

  FormSession s_;
  std::vector<uint8_t> buffer_;
};

TEST_F(FormWindowOnScreen, WidgetsFollowTheirSpecifications) {
  OpenSession();
  TDBEdit w(nullptr, s_);
  w.show();
  QCoreApplication::processEvents();
  const FormGeometry &g = s_.layout.geo;
  EXPECT_EQ(w.width(), g.width);
  EXPECT_EQ(w.height(), g.height);
  EXPECT_EQ(g.sizeClass, 3);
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
    EXPECT_EQ(Tag(c), spec.object + 100);
    EXPECT_EQ(c->isHidden(), spec.hidden);
    EXPECT_EQ(s_.form->Obj(spec.object).Control, c);
  }
  auto *name = qobject_cast<QPlainTextEdit *>(w.ObjectControl(oName));
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(name->toPlainText(), QString::fromUtf8("M\xC3\xBCller"));
  auto *amount = qobject_cast<QPlainTextEdit *>(w.ObjectControl(oAmount));
  ASSERT_NE(amount, nullptr);
  EXPECT_EQ(amount->toPlainText(), "2.25");
  EXPECT_EQ(amount->document()->defaultTextOption().alignment() & Qt::AlignRight, Qt::AlignRight);
  EXPECT_EQ(GetText(w.ObjectControl(oFound)), DateText(DayNumber(31, 12, 1999)));
  auto *alive = qobject_cast<QCheckBox *>(w.ObjectControl(oAlive));
  ASSERT_NE(alive, nullptr);
  EXPECT_TRUE(alive->isChecked());
  EXPECT_EQ(GetText(alive), "Alive");
  auto *kind = qobject_cast<QComboBox *>(w.ObjectControl(oKind));
  ASSERT_NE(kind, nullptr);
  EXPECT_EQ(kind->count(), 4);
  EXPECT_EQ(kind->currentText(), "green");
  EXPECT_EQ(GetText(w.ObjectControl(1)), "Name");
  EXPECT_EQ(GetText(w.ObjectControl(3)), "Amount");
  EXPECT_EQ(GetText(w.ObjectControl(oRef)), "42");

  // The grabbed pages: text where the name is, the reference colour and the field's colour.
  const QString shots = QString::fromStdString(std::string(VX_BIN_DIR) + "/../screenshots");
  QDir().mkpath(shots);
  const QString size = QString("%1x%2").arg(ScreenWidth()).arg(ScreenHeight());
  QImage page1 = w.grab().toImage();
  ASSERT_TRUE(page1.save(shots + "/form-window-page1-" + size + ".png"));
  EXPECT_GT(DarkPixels(page1, QRect(At(&w, name, QPoint(0, 0)), name->size())), 10);
  w.PC->setCurrentIndex(1);
  QCoreApplication::processEvents();
  QImage page2 = w.grab().toImage();
  ASSERT_TRUE(page2.save(shots + "/form-window-page2-" + size + ".png"));
  QWidget *ref = w.ObjectControl(oRef);
  const QColor refColour(SubFieldColor & 0xFF, (SubFieldColor >> 8) & 0xFF, (SubFieldColor >> 16) & 0xFF);
  EXPECT_TRUE(Near(page2.pixelColor(At(&w, ref, QPoint(ref->width() - 6, ref->height() / 2))), refColour));
  QWidget *colour = w.ObjectControl(oColour);
  EXPECT_TRUE(Near(page2.pixelColor(At(&w, colour, QPoint(colour->width() - 6, colour->height() / 2))), QColor(255, 0, 0)));
  EXPECT_GT(DarkPixels(page2, QRect(At(&w, ref, QPoint(0, 0)), ref->size())), 5);  // "42"
  w.hide();
}

// Save through the entry point writes what the user typed into the caller's buffer.
TEST_F(FormWindowOnScreen, SaveAndCancelThroughEditRecordWithForm) {
  std::vector<uint8_t> buf(static_cast<size_t>(area_->recordLength));
  ASSERT_EQ(ReadRecord(area_, 1, buf.data()), 0);
  QTimer::singleShot(0, [] {
    auto *w = qobject_cast<TDBEdit *>(QApplication::activeModalWidget());
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->BtBw->isHidden());
    SetText(w->ObjectControl(oName), "J\xE4ger");
    SetText(w->ObjectControl(oAmount), "1,5");
    w->BtSp->click();
  });
  int32_t result = -5;
  EXPECT_EQ(EditRecordWithForm(area_, buf.data(), nullptr, "", result, 1, true, false, false, true, false, 0, 0, 0,
                               nullptr),
            0);
  EXPECT_EQ(result, 1);
  std::string t;
  ASSERT_EQ(GetFieldText(area_, buf.data(), fName, t, 255), 0);
  EXPECT_EQ(t, "J\x84ger");
  ASSERT_EQ(GetFieldText(area_, buf.data(), fAmount, t, 255), 0);
  EXPECT_EQ(t, " 1.50");

  QTimer::singleShot(0, [] {
    auto *w = qobject_cast<TDBEdit *>(QApplication::activeModalWidget());
    ASSERT_NE(w, nullptr);
    w->BtAb->click();
  });
  EXPECT_EQ(EditRecordWithForm(area_, buf.data(), nullptr, "", result, 1, true, false, false, true, false, 0, 0, 0,
                               nullptr),
            0);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(TopError(), 31080405);
  ClearErrorStack();
}

// The window shows a graph field's picture in its image control and describes it.
TEST_F(FormWindowOnScreen, PictureShownInTheImageControl) {
  QImage img(4, 3, QImage::Format_RGB32);
  img.fill(Qt::green);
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
  form->Obj(5).Control = nullptr;
  FreeFormDef(form);
}

TEST(FormWindowSmallScreen, OnScreenCasesPassOn1024x768) {
  if (vxtest::InSmallScreenChild()) GTEST_SKIP() << "already the child";
  vxtest::ExpectPassOnSmallScreen("*OnScreen.*");
}

}  // namespace

namespace {

void SendKey(QWidget *w, int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
  QKeyEvent press(QEvent::KeyPress, key, mods);
  QApplication::sendEvent(w, &press);
}

QString Shots() {
  const QString shots = QString::fromStdString(std::string(VX_BIN_DIR) + "/../screenshots");
  QDir().mkpath(shots);
  return shots;
}

}  // namespace

// Typing enables Save and recaptions Cancel; the caption shows alias, record and count and
// "*" after F8; Esc after a change asks with three buttons and a check box; No writes nothing.
TEST_F(FormWindowOnScreen, TypingF8AndEscAsk) {
  ASSERT_EQ(AddRecord({"Zwei"}), 0);
  const int32_t keepRequest = RequestSave;
  RequestSave = 0;
  static std::string alias;
  alias = TranslatedCopy(TableAlias(area_), kOemToAnsi);
  static int asked;
  asked = 0;
  QTimer::singleShot(0, [] {
    auto *w = qobject_cast<TDBEdit *>(QApplication::activeModalWidget());
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), FromWin1252(alias + " : 1/2"));
    EXPECT_FALSE(w->BtSp->isEnabled());
    EXPECT_EQ(GetText(w->BtAb), MsgText(170));
    QWidget *name = w->ObjectControl(oName);
    name->setFocus();
    SetText(name, "Neu");
    EXPECT_TRUE(w->BtSp->isEnabled());
    EXPECT_EQ(GetText(w->BtAb), MsgText(179));
    SendKey(name, Qt::Key_F8);
    EXPECT_EQ(w->windowTitle(), FromWin1252(alias + " : 1/2*"));
    QCoreApplication::processEvents();
    EXPECT_TRUE(w->grab().toImage().save(Shots() + "/form-window-changed.png"));
    QTimer::singleShot(0, [] {
      auto *q = qobject_cast<TFormSub1 *>(QApplication::activeModalWidget());
      ASSERT_NE(q, nullptr);
      ++asked;
      EXPECT_EQ(q->windowTitle(), FromWin1252(MsgText(359)));
      EXPECT_EQ(GetText(q->Label1), MsgText(368) + " " + MsgText(373));
      EXPECT_EQ(GetText(q->Label2), MsgText(382));
      EXPECT_TRUE(q->cb1->isVisible());
      EXPECT_FALSE(q->cb1->isChecked());
      const std::vector<std::pair<QPushButton *, int>> buttons = {{q->Button1, 370}, {q->Button2, 371}, {q->Button3, 179}};
      for (const auto &[b, msg] : buttons) {
        EXPECT_TRUE(b->isVisible());
        EXPECT_EQ(GetText(b), MsgText(msg));
      }
      QCoreApplication::processEvents();
      const QImage shot = q->grab().toImage();
      EXPECT_TRUE(shot.save(Shots() + "/form-question.png"));
      EXPECT_GT(shot.width(), 200);
      q->Button2->click();
    });
    SendKey(name, Qt::Key_Escape);
  });
  EXPECT_FALSE(ShowTableForm(area_, 0, 0, "ALL", nullptr, false, "", nullptr, 0, 0));
  RequestSave = keepRequest;
  EXPECT_EQ(asked, 1);
  std::vector<uint8_t> b(static_cast<size_t>(area_->recordLength));
  ASSERT_EQ(ReadRecord(area_, 1, b.data()), 0);
  EXPECT_EQ(b[0], ' ');  // F8 was not saved
  std::string t;
  ASSERT_EQ(GetFieldText(area_, b.data(), fName, t, 255), 0);
  EXPECT_EQ(t, "M\x81ller");
}

// Next and Back page through the records in the window; Next on the last is disabled.
TEST_F(FormWindowOnScreen, NextAndBackInTheWindow) {
  ASSERT_EQ(AddRecord({"Zwei"}), 0);
  static std::vector<std::string> seen;
  seen.clear();
  QTimer::singleShot(0, [] {
    auto *w = qobject_cast<TDBEdit *>(QApplication::activeModalWidget());
    ASSERT_NE(w, nullptr);
    auto note = [w] {
      seen.push_back(ToWin1252(w->windowTitle()).substr(ToWin1252(w->windowTitle()).find(':')) + " " +
                     GetText(w->ObjectControl(oName)) + (w->BtFw->isEnabled() ? " n" : " -"));
    };
    note();
    w->BtFw->click();
    note();
    w->BtFw->click();
    note();
    SendKey(w->ObjectControl(oName), Qt::Key_PageUp);
    note();
    w->BtAb->click();
  });
  ShowTableForm(area_, 0, 0, "ALL", nullptr, false, "", nullptr, 0, 0);
  EXPECT_EQ(seen, (std::vector<std::string>{": 1/2 M\xFCller n", ": 2/2 Zwei n", ": 2/2 Zwei -", ": 1/2 M\xFCller n"}));
}

// The choice list: its caption counts the entries; Enter without a selection does nothing,
// a double click chooses; Esc closes without a choice.
TEST_F(FormWindowOnScreen, ChoiceListShowsItsCount) {
  static std::string captured;
  QTimer::singleShot(0, [] {
    auto *list = qobject_cast<TSearchDB *>(QApplication::activeModalWidget());
    ASSERT_NE(list, nullptr);
    QCoreApplication::processEvents();
    captured = ToWin1252(list->windowTitle());
    EXPECT_EQ(GetText(list->Button1), MsgText(405));
    EXPECT_EQ(GetText(list->Button2), MsgText(170));
    EXPECT_EQ(list->ListBox1->count(), 3);
    EXPECT_EQ(list->ListBox1->item(1)->text(), QString::fromUtf8("M\xC3\xBCller"));
    const QImage shot = list->grab().toImage();
    EXPECT_TRUE(shot.save(Shots() + "/form-choice-list.png"));
    EXPECT_GT(DarkPixels(shot, QRect(QPoint(0, 0), list->ListBox1->geometry().bottomRight())), 20);
    list->ListBox1->setFocus();
    list->ListBox1->clearSelection();
    SendKey(list->ListBox1, Qt::Key_Return);
    EXPECT_TRUE(list->isVisible());
    list->ListBox1->setCurrentRow(1);
    SendKey(list->ListBox1, Qt::Key_Return);
  });
  EXPECT_EQ(ChoiceListHook({"Abel", "M\xFCller", "Zorn"}, nullptr), "M\xFCller");
  EXPECT_EQ(captured, MsgText(835) + " (3)");

  QTimer::singleShot(0, [] {
    auto *list = qobject_cast<TSearchDB *>(QApplication::activeModalWidget());
    ASSERT_NE(list, nullptr);
    list->ListBox1->setCurrentRow(0);
    SendKey(list->ListBox1, Qt::Key_Escape);
  });
  EXPECT_EQ(ChoiceListHook({"Abel"}, nullptr), "");
}

// Type-ahead on the reference field of the window goes to the selection hook with the
// typed character; Enter on a text field moves the focus on.
TEST_F(FormWindowOnScreen, TypeAheadOnTheReferenceField) {
  static std::string started;
  SelectReferenceHook = [](WorkArea *, int, const std::string &start, bool, void *) -> int32_t {
    started = start;
    return 7;
  };
  static bool moved;
  QTimer::singleShot(0, [] {
    auto *w = qobject_cast<TDBEdit *>(QApplication::activeModalWidget());
    ASSERT_NE(w, nullptr);
    QWidget *name = w->ObjectControl(oName);
    name->setFocus();
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
    QApplication::sendEvent(name, &enter);
    moved = !name->hasFocus() && GetText(name).find('\n') == std::string::npos;
    w->PC->setCurrentIndex(1);
    QWidget *ref = w->ObjectControl(oRef);
    ref->setFocus();
    QKeyEvent k(QEvent::KeyPress, Qt::Key_K, Qt::NoModifier, "k");
    QApplication::sendEvent(ref, &k);
    EXPECT_EQ(GetText(ref), "7");
    EXPECT_TRUE(w->BtSp->isEnabled());
    w->BtAb->click();
  });
  ShowTableForm(area_, 0, 0, "ALL", nullptr, false, "", nullptr, 0, 0);
  EXPECT_EQ(started, "k");
  EXPECT_TRUE(moved);
}

// Leaving a numeric field formats what was typed; a page shown focuses its first input
// object; Page Down on the second page shows the first page again and keeps the record.
TEST_F(FormWindowOnScreen, LeavingFieldsAndShowingPages) {
  ASSERT_EQ(AddRecord({"Zwei"}), 0);
  static std::string amount;
  static bool refFocused, nameFocused;
  static std::string title;
  QTimer::singleShot(0, [] {
    auto *w = qobject_cast<TDBEdit *>(QApplication::activeModalWidget());
    ASSERT_NE(w, nullptr);
    w->activateWindow();
    QWidget *amountControl = w->ObjectControl(oAmount);
    amountControl->setFocus();
    QCoreApplication::processEvents();
    SetText(amountControl, "1,5");
    w->ObjectControl(oName)->setFocus();
    QCoreApplication::processEvents();
    amount = GetText(amountControl);
    w->PC->setCurrentIndex(1);
    QCoreApplication::processEvents();
    refFocused = w->ObjectControl(oRef)->hasFocus();
    SendKey(w->ObjectControl(oRef), Qt::Key_PageDown);
    QCoreApplication::processEvents();
    title = ToWin1252(w->windowTitle());
    nameFocused = w->PC->currentIndex() == 0 && w->ObjectControl(oName)->hasFocus();
    w->BtAb->click();
  });
  ShowTableForm(area_, 0, 0, "ALL", nullptr, false, "", nullptr, 0, 0);
  EXPECT_EQ(amount, " 1.50");  // N(5,2)
  EXPECT_TRUE(refFocused);
  EXPECT_EQ(title.substr(title.find(':')), ": 1/2");
  EXPECT_TRUE(nameFocused);
}
