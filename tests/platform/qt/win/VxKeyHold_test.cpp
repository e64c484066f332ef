// The keyboard hold: a dialog opened by a key gets the keys typed while the window system has
// not yet given it the keyboard, whole and in order, however late it comes.
#include "platform/qt/VxKeyHold.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/vx_deadlines.h"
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
  // Whether the key typed after F4 reached the edit while F4's handling still waited for it.
  bool KeyCameInWait() const { return keyCameInWait_; }
  bool InWait() const { return inWait_; }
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
    if (ev->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(ev)->key() == Qt::Key_F4) {
      // A loop of its own that waits for the next key, as a listing waits for its reader.
      QElapsedTimer t;
      t.start();
      inWait_ = true;
      while (edit_->text().isEmpty() && t.elapsed() < vxtest::kStateMs) QTest::qWait(5);
      inWait_ = false;
      keyCameInWait_ = !edit_->text().isEmpty();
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
  bool keyCameInWait_ = false;
  bool inWait_ = false;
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

// Keys typed while a dialog comes and goes reach the line later, each with the time it was
// typed, as the window system stamped it: an Esc typed while a command ran and given on only
// after it ended is still told from one typed after the end (which would be QUIT).
TEST(KeyHold, KeysGivenOnLaterKeepTheTimeTheyWereTyped) {
  keyhold::Install();
  Opener o(60000);
  o.TypedOnFirst(QStringLiteral("? "));
  ASSERT_TRUE(WaitFor([&] { return QApplication::focusWidget() == o.Edit(); }));
  struct Stamps : QObject {
    std::vector<std::pair<int, ulong>> got;  // key, time of each press reaching the edit
    bool eventFilter(QObject *, QEvent *ev) override {
      if (ev->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(ev);
        got.emplace_back(k->key(), k->timestamp());
      }
      return false;
    }
  } stamps;
  o.Edit()->installEventFilter(&stamps);
  QTimer::singleShot(0, &o, [&] {
    if (!WaitFor([&] { return o.DialogUp(); })) return;
    for (Qt::Key k : {Qt::Key_4, Qt::Key_Escape, Qt::Key_5}) {
      QTest::qWait(2);  // (each key its own time)
      QTest::keyClick(o.Window(), k);
    }
    WaitFor([&] { return keyhold::HeldCount() == 2 + 6; }, 10000);
    for (QWidget *w : QApplication::topLevelWidgets())
      if (qobject_cast<QDialog *>(w) && w->isVisible()) w->hide();
  });
  QTest::keyClick(o.Window(), Qt::Key_F2);
  ASSERT_TRUE(WaitFor([&] { return o.Done(); }));
  ASSERT_TRUE(WaitFor([&] { return keyhold::HeldCount() == 0 && stamps.got.size() >= 6; }));
  std::vector<int> keys;
  std::vector<ulong> typed;
  for (const auto &[key, time] : stamps.got) {
    keys.push_back(key);
    if (key == Qt::Key_4 || key == Qt::Key_Escape || key == Qt::Key_5) typed.push_back(time);
  }
  EXPECT_EQ(keys, (std::vector<int>{Qt::Key_F2, Qt::Key_Question, Qt::Key_Space, Qt::Key_4, Qt::Key_Escape, Qt::Key_5}));
  ASSERT_EQ(typed.size(), 3u);
  for (ulong t : typed) EXPECT_NE(t, 0u) << "a key given on lost the time it was typed";
  EXPECT_LT(typed[0], typed[1]);
  EXPECT_LT(typed[1], typed[2]);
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

// Keys held for a dialog close it (by Esc or Enter), and the next opens a wait of its own for
// a key (a listing that waits for its reader): the key typed with them, or typed once the wait
// has begun, reaches it while it waits.
TEST(KeyHold, HeldKeysReachAWaitThatAHeldKeyOpened) {
  keyhold::Install();
  struct Case {
    Qt::Key closes;
    bool typedInWait;
  };
  for (const Case c : {Case{Qt::Key_Escape, false}, Case{Qt::Key_Return, false}, Case{Qt::Key_Escape, true},
                       Case{Qt::Key_Return, true}}) {
    SCOPED_TRACE(testing::Message() << "closed by " << (c.closes == Qt::Key_Escape ? "Esc" : "Enter")
                                    << (c.typedInWait ? ", the key typed in the wait" : ", the key typed at once"));
    Opener o(60000);
    ASSERT_TRUE(WaitFor([&] { return QApplication::focusWidget() == o.Edit(); }));
    QTimer::singleShot(0, &o, [&] {
      if (!WaitFor([&] { return o.DialogUp(); })) return;
      for (Qt::Key k : {c.closes, Qt::Key_F4}) QTest::keyClick(o.Window(), k);
      if (!c.typedInWait) QTest::keyClick(o.Window(), Qt::Key_X);
      WaitFor([&] { return keyhold::HeldCount() == (c.typedInWait ? 4 : 6); }, 10000);
      o.InTime();
    });
    // The wait runs below whatever waits here: the key comes from a tick of its own.
    QTimer typer;
    bool typed = false;
    QObject::connect(&typer, &QTimer::timeout, [&] {
      if (!c.typedInWait || typed || !o.InWait()) return;
      typed = true;
      QTest::keyClick(KeyboardWindow(o.Window()), Qt::Key_X);
    });
    typer.start(5);
    QTest::keyClick(o.Window(), Qt::Key_F2);
    ASSERT_TRUE(WaitFor([&] { return o.Done(); }));
    EXPECT_TRUE(WaitFor([&] { return o.Edit()->text() == QStringLiteral("x"); }, 30000)) << o.Edit()->text().toStdString();
    EXPECT_TRUE(o.KeyCameInWait());
    EXPECT_TRUE(WaitFor([] { return keyhold::HeldCount() == 0; }));
  }
}

// A key as the window system sends it: held down, the keyboard repeats its press.
void Press(QWindow *w, Qt::Key key, Qt::KeyboardModifiers mods, const QString &text, bool repeat) {
  qt_handleKeyEvent(w, QEvent::KeyPress, key, mods, text, repeat);
}
void Release(QWindow *w, Qt::Key key, Qt::KeyboardModifiers mods, const QString &text) {
  qt_handleKeyEvent(w, QEvent::KeyRelease, key, mods, text);
}

// A window with an edit and a button of the letter N; the clicks are counted.
struct LetterWindow {
  QWidget window;
  QLineEdit *edit = new QLineEdit(&window);
  QPushButton *button;
  int clicks = 0;
  explicit LetterWindow(const QString &label) : button(new QPushButton(label, &window)) {
    auto *layout = new QVBoxLayout(&window);
    layout->addWidget(edit);
    layout->addWidget(button);
    QObject::connect(button, &QPushButton::clicked, &window, [this] { ++clicks; });
  }
  bool Up() {
    window.show();
    window.activateWindow();
    edit->setFocus();
    return WaitFor([&] { return QApplication::focusWidget() == edit && QGuiApplication::focusWindow() == window.windowHandle(); });
  }
};

// Alt and a letter types nothing into an edit, whether a button has the letter or not, and
// held down it clicks the button once; AltGr (no Alt to the program) and plain keys type.
TEST(KeyHold, AltLetterTypesNothingAndHeldDownClicksOnce) {
  keyhold::Install();
  const struct {
    const char *name;
    Qt::Key key;
    Qt::KeyboardModifiers mods;
    const char *text;
    int repeats;
    const char *typed;
    int clicks;
  } rows[] = {
      {"Alt+N, the button's letter", Qt::Key_N, Qt::AltModifier, "n", 0, "", 1},
      {"Alt+N held down", Qt::Key_N, Qt::AltModifier, "n", 12, "", 1},
      {"Alt+Shift+X held down", Qt::Key_X, Qt::AltModifier | Qt::ShiftModifier, "X", 5, "", 0},
      {"Alt+X, no button's letter", Qt::Key_X, Qt::AltModifier, "x", 0, "", 0},
      {"Alt+X held down", Qt::Key_X, Qt::AltModifier, "x", 8, "", 0},
      {"Alt+1", Qt::Key_1, Qt::AltModifier, "1", 0, "", 0},
      {"AltGr+Q of a German keyboard", Qt::Key_At, Qt::NoModifier, "@", 0, "@", 0},
      {"AltGr+E held down", static_cast<Qt::Key>(0x20ac), Qt::NoModifier, "\u20ac", 3, "\u20ac\u20ac\u20ac\u20ac", 0},
      {"Ctrl+Alt+Q as some keyboards send AltGr", Qt::Key_At, Qt::ControlModifier | Qt::AltModifier, "@", 0, "@", 0},
      {"x", Qt::Key_X, Qt::NoModifier, "x", 0, "x", 0},
  };
  for (const auto &r : rows) {
    SCOPED_TRACE(r.name);
    LetterWindow w(QStringLiteral("&Next"));
    ASSERT_TRUE(w.Up());
    QWindow *win = w.window.windowHandle();
    const QString text = QString::fromUtf8(r.text);
    Press(win, r.key, r.mods, text, false);
    for (int i = 0; i < r.repeats; ++i) Press(win, r.key, r.mods, text, true);
    Release(win, r.key, r.mods, text);
    // What typing follows lands behind what the key typed.
    QTest::keyClick(win, Qt::Key_Z);
    ASSERT_TRUE(WaitFor([&] { return w.edit->text().endsWith(QLatin1Char('z')); })) << w.edit->text().toStdString();
    EXPECT_EQ(w.edit->text().toStdString(), std::string(r.typed) + "z");
    EXPECT_EQ(w.clicks, r.clicks);
  }
}

// Alt+O held down opens the button's window once; the repeats reach that window's edit and
// its own button of the letter as nothing. The next Alt+O there clicks that button.
TEST(KeyHold, AltLetterHeldDownOpensOneWindowWhoseButtonTheRepeatsLeaveAlone) {
  keyhold::Install();
  LetterWindow start(QStringLiteral("&Open"));
  std::unique_ptr<LetterWindow> opened;
  int opens = 0;
  QObject::connect(start.button, &QPushButton::clicked, &start.window, [&] {
    ++opens;
    opened = std::make_unique<LetterWindow>(QStringLiteral("&Other"));
    opened->Up();
  });
  ASSERT_TRUE(start.Up());
  Press(start.window.windowHandle(), Qt::Key_O, Qt::AltModifier, QStringLiteral("o"), false);
  ASSERT_TRUE(opened);
  for (int i = 0; i < 10; ++i)
    Press(KeyboardWindow(start.window.windowHandle()), Qt::Key_O, Qt::AltModifier, QStringLiteral("o"), true);
  Release(KeyboardWindow(start.window.windowHandle()), Qt::Key_O, Qt::AltModifier, QStringLiteral("o"));
  ASSERT_TRUE(WaitFor([&] { return QGuiApplication::focusWindow() == opened->window.windowHandle(); }));
  QTest::keyClick(opened->window.windowHandle(), Qt::Key_Z);
  ASSERT_TRUE(WaitFor([&] { return opened->edit->text().endsWith(QLatin1Char('z')); }));
  EXPECT_EQ(opened->edit->text().toStdString(), "z");
  EXPECT_EQ(opens, 1);
  EXPECT_EQ(opened->clicks, 0);
  EXPECT_EQ(start.edit->text().toStdString(), "");
  QTest::keyClick(opened->window.windowHandle(), Qt::Key_O, Qt::AltModifier);
  EXPECT_EQ(opened->clicks, 1);
  EXPECT_EQ(opens, 1);
}

// Alt and a menu's letter typed while a dialog went, the Alt let go before the letter (as a
// quick hand does), given on to the window once the dialog has gone: the menu opens and stays
// open for its items, as it does for the same keys typed live. Each key given on has the
// modifiers it was typed with.
TEST(KeyHold, HeldAltAndAMenuLetterOpenTheMenuAndLeaveItOpen) {
  keyhold::Install();
  for (const bool held : {false, true}) {
    SCOPED_TRACE(held ? "held while the dialog went" : "typed live");
    Opener o(60000);
    auto *bar = new QMenuBar(o.Edit()->window());
    QMenu *file = bar->addMenu(QStringLiteral("&File"));
    file->addAction(QStringLiteral("&Save as"));
    QMenu *options = bar->addMenu(QStringLiteral("&Options"));
    options->addAction(QStringLiteral("&Map options"));
    bar->show();
    ASSERT_TRUE(WaitFor([&] { return QApplication::focusWidget() == o.Edit(); }));
    struct Mods : QObject {
      std::vector<std::pair<int, int>> got;  // key, modifiers() of each Alt or F reaching the window
      bool eventFilter(QObject *, QEvent *ev) override {
        if (ev->type() == QEvent::KeyPress || ev->type() == QEvent::KeyRelease) {
          auto *k = static_cast<QKeyEvent *>(ev);
          if (k->key() == Qt::Key_Alt || k->key() == Qt::Key_F) got.emplace_back(k->key(), int(k->modifiers()));
        }
        return false;
      }
    } mods;
    o.Edit()->installEventFilter(&mods);
    // As X gives them: the modifiers down before each key.
    const auto altF = [&](QWindow *w) {
      Press(w, Qt::Key_Alt, Qt::NoModifier, QString(), false);
      Press(w, Qt::Key_F, Qt::AltModifier, QStringLiteral("f"), false);
      Release(w, Qt::Key_Alt, Qt::AltModifier, QString());
      Release(w, Qt::Key_F, Qt::NoModifier, QStringLiteral("f"));
    };
    QTimer::singleShot(0, &o, [&] {
      if (!WaitFor([&] { return o.DialogUp(); })) return;
      QTest::keyClick(o.Window(), Qt::Key_Escape);
      if (held) altF(o.Window());
      WaitFor([&] { return keyhold::HeldCount() == (held ? 6 : 2); }, 10000);
      o.InTime();
    });
    QTest::keyClick(o.Window(), Qt::Key_F2);
    ASSERT_TRUE(WaitFor([&] { return o.Done(); }));
    if (!held) {
      ASSERT_TRUE(WaitFor([&] { return QGuiApplication::focusWindow() == o.Window(); }));
      altF(o.Window());
    }
    ASSERT_TRUE(WaitFor([&] { return file->isVisible(); }, 10000));
    EXPECT_TRUE(WaitFor([] { return keyhold::HeldCount() == 0; }));
    // The menu takes the letters typed on, not the menu bar.
    QWindow *menu = file->windowHandle();
    ASSERT_NE(menu, nullptr);
    QTest::keyClick(menu, Qt::Key_O);
    QApplication::processEvents();
    EXPECT_FALSE(options->isVisible()) << "the menu bar took the letter typed on";
    EXPECT_EQ(mods.got, (std::vector<std::pair<int, int>>{{Qt::Key_Alt, int(Qt::AltModifier)}}))
        << "(only the press of Alt reaches the edit: the menu takes the rest)";
    for (QWidget *w : {static_cast<QWidget *>(file), static_cast<QWidget *>(options)}) w->close();
  }
}

// A window with a menu bar: Alt and the menu's letter opens the menu, and the item's letter
// typed with Alt still held runs the item; nothing reaches the edit.
TEST(KeyHold, AltLetterStillOpensAMenuAndRunsItsItem) {
  keyhold::Install();
  for (const bool altHeld : {true, false}) {
    SCOPED_TRACE(altHeld ? "Alt held for the item" : "the item's letter alone");
    LetterWindow w(QStringLiteral("&Next"));
    auto *bar = new QMenuBar(&w.window);
    w.window.layout()->setMenuBar(bar);
    QMenu *file = bar->addMenu(QStringLiteral("&File"));
    int ran = 0;
    QObject::connect(file->addAction(QStringLiteral("E&xport")), &QAction::triggered, &w.window, [&] { ++ran; });
    ASSERT_TRUE(w.Up());
    QTest::keyClick(w.window.windowHandle(), Qt::Key_F, Qt::AltModifier);
    ASSERT_TRUE(WaitFor([&] { return file->isVisible(); }));
    QTest::keyClick(file->windowHandle(), Qt::Key_X, altHeld ? Qt::AltModifier : Qt::NoModifier);
    EXPECT_TRUE(WaitFor([&] { return ran == 1 && !file->isVisible(); }));
    EXPECT_EQ(w.edit->text().toStdString(), "");
    EXPECT_EQ(w.clicks, 0);
  }
}

}  // namespace
