// The keyboard hold: a dialog opened by a key gets the keys typed while the window system has
// not yet given it the keyboard, whole and in order, however late it comes.
#include "platform/qt/VxKeyHold.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QShortcut>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/qt/VxModal.h"

namespace {

// How long the window system leaves the keyboard with the window the person typed in after the
// dialog showed (it takes it back whenever the dialog is activated meanwhile), and the pace of
// the keys typed meanwhile.
struct Row {
  int lateMs;
  int paceMs;
};

constexpr const char *kTyped = "Abc 12x";

// A window with an edit: F2 in it opens a dialog with an edit and OK (Enter); what the dialog's
// edit holds when it is accepted is kept.
class Opener : public QObject {
 public:
  explicit Opener(int lateMs) : lateMs_(lateMs) {
    main_.resize(300, 100);
    edit_ = new QLineEdit(&main_);
    main_.show();
    main_.activateWindow();
    edit_->setFocus();
    edit_->installEventFilter(this);
    connect(qApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow *now) {
      // The window system is late: the keyboard stays with the window typed in.
      if (late_ && dialog_ && now == dialog_->windowHandle()) main_.windowHandle()->requestActivate();
    });
  }
  QWindow *Window() { return main_.windowHandle(); }
  QLineEdit *Edit() { return edit_; }
  bool Done() const { return done_; }
  const QString &Got() const { return got_; }
  bool DialogUp() const { return dialog_ && dialog_->isVisible(); }
  // Typing on into the window's edit has begun when F2 comes (a box passed these keys on).
  void TypedOnFirst(const QString &text) { typedOn_ = text; }
  // F3 in the edit opens a menu of these; the one chosen is kept.
  void Menu(const std::vector<std::string> &items) {
    menu_ = std::make_unique<QMenu>(&main_);
    for (const std::string &i : items) menu_->addAction(QString::fromStdString(i), [this, i] { chosen_ = i; });
  }
  const std::string &Chosen() const { return chosen_; }
  // Ctrl+K in the window: counted.
  void Shortcut() {
    auto *sc = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_K), &main_);
    connect(sc, &QShortcut::activated, this, [this] { ++shortcuts_; });
  }
  int Shortcuts() const { return shortcuts_; }
  // The keyboard goes to the dialog now.
  void InTime() {
    late_ = false;
    if (dialog_) dialog_->activateWindow();
  }

 protected:
  bool eventFilter(QObject *, QEvent *ev) override {
    if (ev->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(ev)->key() == Qt::Key_F3 && menu_) {
      menu_->popup(edit_->mapToGlobal(QPoint(0, edit_->height())));
      return true;
    }
    if (ev->type() != QEvent::KeyPress || static_cast<QKeyEvent *>(ev)->key() != Qt::Key_F2) return false;
    for (const QChar c : typedOn_) keyhold::PassOn(QKeyEvent(QEvent::KeyPress, c.unicode(), Qt::NoModifier, c), edit_);
    QDialog d(&main_);
    auto *lay = new QVBoxLayout(&d);
    auto *edit = new QLineEdit(&d);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &d);
    lay->addWidget(edit);
    lay->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, &d, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &d, &QDialog::reject);
    edit->setFocus();
    dialog_ = &d;
    late_ = lateMs_ > 0;
    if (late_) QTimer::singleShot(lateMs_, this, [this] { InTime(); });
    const bool ok = RunModal(d) == QDialog::Accepted;
    dialog_ = nullptr;
    late_ = false;
    if (ok) got_ = edit->text();
    done_ = true;
    return true;
  }

 private:
  QWidget main_;
  QLineEdit *edit_ = nullptr;
  QPointer<QDialog> dialog_;
  int lateMs_;
  bool late_ = false;
  bool done_ = false;
  QString got_;
  QString typedOn_;
  std::unique_ptr<QMenu> menu_;
  std::string chosen_;
  int shortcuts_ = 0;
};

// Waits (generously) for cond, running the event loop; false when it never came.
bool WaitFor(const std::function<bool()> &cond, int ms = 60000) {
  QElapsedTimer t;
  t.start();
  while (!cond() && t.elapsed() < ms) QTest::qWait(5);
  return cond();
}

// The window the window system gives the keys to now.
QWindow *KeyboardWindow(QWindow *fallback) {
  QWindow *w = QGuiApplication::focusWindow();
  return w ? w : fallback;
}

// Types text as the window system delivers it (to the window that has the keyboard for it, the
// one typed in while it is late), a key every paceMs, then Enter.
void TypeAtPace(QWindow *typedIn, const std::string &text, int paceMs) {
  for (char c : text) {
    QTest::keyClick(KeyboardWindow(typedIn), c, QChar(c).isUpper() ? Qt::ShiftModifier : Qt::NoModifier);
    QTest::qWait(paceMs);
  }
  QTest::keyClick(KeyboardWindow(typedIn), Qt::Key_Return);
}

TEST(KeyHold, KeysTypedBeforeADialogHasTheKeyboardReachItWholeInOrder) {
  keyhold::Install();
  const Row rows[] = {{0, 0}, {0, 60}, {700, 60}, {1500, 120}, {3000, 250}, {5000, 60}};
  for (const Row &r : rows) {
    SCOPED_TRACE(testing::Message() << "late " << r.lateMs << " ms, a key every " << r.paceMs << " ms");
    Opener o(r.lateMs);
    ASSERT_TRUE(WaitFor([&] { return QApplication::focusWidget() == o.Edit(); }));
    // The key that opens the dialog (its modal run goes on inside it), and the rest typed on
    // at once into the window typed in.
    bool typed = false;
    int heldWhenTyped = -1;
    QTimer::singleShot(0, &o, [&] {
      if (WaitFor([&] { return o.DialogUp(); })) TypeAtPace(o.Window(), kTyped, r.paceMs);
      heldWhenTyped = keyhold::HeldCount();
      typed = true;
    });
    QTest::keyClick(o.Window(), Qt::Key_F2);
    ASSERT_TRUE(WaitFor([&] { return o.Done() && typed; }, 120000));
    EXPECT_EQ(o.Got().toStdString(), kTyped);
    // (Late rows: everything typed, Enter too, was still held when the typing ended.)
    if (r.lateMs > 0) EXPECT_GE(heldWhenTyped, 2 * (static_cast<int>(std::string(kTyped).size()) + 1));
    // The last releases wait for the handling of the key that opened the dialog to be over.
    EXPECT_TRUE(WaitFor([] { return keyhold::HeldCount() == 0; }));
    EXPECT_EQ(o.Edit()->text().toStdString(), "");  // nothing went to the window underneath
  }
}

// The dialog goes before the window system ever gave it the keyboard: the keys typed for it
// go nowhere, not into the window underneath.
TEST(KeyHold, KeysForADialogThatNeverHadTheKeyboardAreDropped) {
  keyhold::Install();
  Opener o(60000);
  ASSERT_TRUE(WaitFor([&] { return QApplication::focusWidget() == o.Edit(); }));
  int held = -1;
  QTimer::singleShot(0, &o, [&] {
    if (!WaitFor([&] { return o.DialogUp(); })) return;
    for (char c : std::string("abc")) QTest::keyClick(o.Window(), c);
    WaitFor([&] { return keyhold::HeldCount() == 6; }, 10000);
    held = keyhold::HeldCount();
    for (QWidget *w : QApplication::topLevelWidgets())
      if (qobject_cast<QDialog *>(w) && w->isVisible()) w->hide();
  });
  QTest::keyClick(o.Window(), Qt::Key_F2);
  ASSERT_TRUE(WaitFor([&] { return o.Done(); }));
  EXPECT_EQ(held, 6);  // each press and release, held for the dialog
  EXPECT_EQ(o.Got().toStdString(), "");
  EXPECT_TRUE(WaitFor([] { return keyhold::HeldCount() == 0; }));
  QTest::qWait(50);
  EXPECT_EQ(o.Edit()->text().toStdString(), "");
}

// Typing on into a line had begun when a dialog came up, and the dialog goes before the window
// system ever gave it the keyboard (a box closes at once on typing on): the keys typed
// meanwhile are the line's and follow the keys passed on before them.
TEST(KeyHold, KeysTypedOnWhileADialogComesAndGoesFollowTheLine) {
  keyhold::Install();
  Opener o(60000);
  o.TypedOnFirst(QStringLiteral("? "));
  ASSERT_TRUE(WaitFor([&] { return QApplication::focusWidget() == o.Edit(); }));
  int held = -1;
  QTimer::singleShot(0, &o, [&] {
    if (!WaitFor([&] { return o.DialogUp(); })) return;
    for (char c : std::string("4*4")) QTest::keyClick(o.Window(), c);
    WaitFor([&] { return keyhold::HeldCount() == 2 + 6; }, 10000);
    held = keyhold::HeldCount();
    for (QWidget *w : QApplication::topLevelWidgets())
      if (qobject_cast<QDialog *>(w) && w->isVisible()) w->hide();
  });
  QTest::keyClick(o.Window(), Qt::Key_F2);
  ASSERT_TRUE(WaitFor([&] { return o.Done(); }));
  EXPECT_EQ(held, 8);  // the two passed on, each press and release typed meanwhile
  EXPECT_TRUE(WaitFor([&] { return o.Edit()->text() == QStringLiteral("? 4*4"); })) << o.Edit()->text().toStdString();
  EXPECT_TRUE(WaitFor([] { return keyhold::HeldCount() == 0; }));
}

// Keys held for a dialog close it, and one of them opens a menu: the keys after it go to the
// menu, as typed ones do, not to the window under it.
TEST(KeyHold, HeldKeysAfterOneThatOpensAMenuGoToTheMenu) {
  keyhold::Install();
  Opener o(60000);
  o.Menu({"Redraw", "Frame", "Object types"});
  ASSERT_TRUE(WaitFor([&] { return QApplication::focusWidget() == o.Edit(); }));
  QTimer::singleShot(0, &o, [&] {
    if (!WaitFor([&] { return o.DialogUp(); })) return;
    for (Qt::Key k : {Qt::Key_Escape, Qt::Key_F3, Qt::Key_Down, Qt::Key_Down, Qt::Key_Return}) QTest::keyClick(o.Window(), k);
    WaitFor([&] { return keyhold::HeldCount() == 10; }, 10000);
    o.InTime();
  });
  QTest::keyClick(o.Window(), Qt::Key_F2);
  ASSERT_TRUE(WaitFor([&] { return o.Done(); }));
  EXPECT_TRUE(WaitFor([&] { return !o.Chosen().empty(); }, 10000));
  EXPECT_EQ(o.Chosen(), "Frame");  // (a menu opened so starts on no item: the first Down is on the first)
  // (The offscreen platform leaves no window active once a popup goes; a window system
  // gives the keyboard back to the window under it.)
  o.Edit()->window()->activateWindow();
  EXPECT_TRUE(WaitFor([] { return keyhold::HeldCount() == 0; })) << keyhold::HeldCount();
  EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
  EXPECT_EQ(o.Edit()->text().toStdString(), "");
}

// Keys held for a dialog close it, and the next is a shortcut of the window under it: it acts
// as typed, and the keys after it go on into the edit.
TEST(KeyHold, HeldKeysAfterADialogTakeTheShortcutsOfTheWindow) {
  keyhold::Install();
  Opener o(60000);
  o.Shortcut();
  ASSERT_TRUE(WaitFor([&] { return QApplication::focusWidget() == o.Edit(); }));
  QTimer::singleShot(0, &o, [&] {
    if (!WaitFor([&] { return o.DialogUp(); })) return;
    QTest::keyClick(o.Window(), Qt::Key_Escape);
    QTest::keyClick(o.Window(), Qt::Key_K, Qt::ControlModifier);
    QTest::keyClick(o.Window(), Qt::Key_A);
    WaitFor([&] { return keyhold::HeldCount() == 8; }, 10000);  // (Ctrl's own press and release too)
    o.InTime();
  });
  QTest::keyClick(o.Window(), Qt::Key_F2);
  ASSERT_TRUE(WaitFor([&] { return o.Done(); }));
  EXPECT_TRUE(WaitFor([&] { return o.Edit()->text() == QStringLiteral("a"); }, 10000)) << o.Edit()->text().toStdString();
  EXPECT_EQ(o.Shortcuts(), 1);
  EXPECT_TRUE(WaitFor([] { return keyhold::HeldCount() == 0; }));
}

}  // namespace
