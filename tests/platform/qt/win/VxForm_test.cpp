#include "platform/qt/VxForm.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include "platform/os/osend.h"
#include "platform/qt/VxKeyHold.h"
#include "platform/qt/VxModal.h"
#include "support/win/win_paced_keys.h"
#include "support/win/win_test_util.h"

#include <functional>
#include <optional>
#include <string>

namespace {
using wintest::DriveWindow;
using wintest::ModalAnswer;

// A form that records its closes and can refuse them.
class TProbe : public TForm {
 public:
  TProbe(QWidget *owner, CloseAction a) : TForm(owner, "TProbe"), action(a) {}
  CloseAction action;
  int closes = 0;
  std::vector<int> keys;
  bool eatKeys = false;

 protected:
  void FormClose(CloseAction &a) override {
    ++closes;
    a = action;
  }
  bool FormKey(QKeyEvent *e) override {
    keys.push_back(e->key());
    return eatKeys;
  }
};

void FlushDeletes() {
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QApplication::processEvents();
}

TEST(Form, NameAndOwner) {
  TForm owner(nullptr, "TOwner");
  auto *f = new TForm(&owner, "TErrorMes");
  EXPECT_EQ(f->objectName(), "TErrorMes");
  EXPECT_EQ(f->Owner(), &owner);
  EXPECT_EQ(f->parent(), nullptr);  // an owner is not a Qt parent
  f->SetBounds(10, 20, 300, 200);
  EXPECT_EQ(f->Left(), 10);
  EXPECT_EQ(f->Top(), 20);
  EXPECT_EQ(f->ClientWidth(), 300);
  EXPECT_EQ(f->ClientHeight(), 200);
  f->SetCaption("Gr\xF6\xDF" "e");
  EXPECT_EQ(f->windowTitle(), QString::fromUtf8("Größe"));
  EXPECT_EQ(f->Caption(), "Gr\xF6\xDF" "e");
  delete f;
}

TEST(Form, OwnedFormsDieWithTheirOwner) {
  auto *owner = new TForm(nullptr, "TOwner");
  QPointer<TForm> child = new TForm(owner, "TChild");
  QPointer<TForm> grandChild = new TForm(child, "TGrandChild");
  delete owner;
  EXPECT_TRUE(child.isNull());
  EXPECT_TRUE(grandChild.isNull());
}

TEST(Form, ModalResultFromButton) {
  auto *f = new TProbe(nullptr, CloseAction::Hide);
  auto *b = MakeControl<QPushButton>(f, "BtOK");
  f->SetButtonModalResult(b, mrYes);
  ModalAnswer a("TProbe", [&](QWidget *w) { w->findChild<QPushButton *>("BtOK")->click(); });
  EXPECT_EQ(f->ShowModal(), mrYes);
  EXPECT_EQ(f->closes, 1);
  EXPECT_FALSE(f->isVisible());
  EXPECT_FALSE(f->InModalLoop());
  delete f;
}

TEST(Form, ModalDialogWithCloseActionFreeFreesItself) {
  QPointer<TProbe> f = new TProbe(nullptr, CloseAction::Free);
  ModalAnswer a("TProbe", [&](QWidget *w) { static_cast<TForm *>(w)->SetModalResult(mrOk); });
  EXPECT_EQ(f->ShowModal(), mrOk);
  EXPECT_TRUE(f.isNull());
}

TEST(Form, CloseActionNoneKeepsTheModalLoop) {
  auto *f = new TProbe(nullptr, CloseAction::None);
  ModalAnswer a("TProbe", [&](QWidget *w) {
    auto *p = static_cast<TProbe *>(w);
    p->SetModalResult(mrOk);  // refused
    EXPECT_TRUE(p->isVisible());
    EXPECT_EQ(p->ModalResultValue(), mrNone);
    p->action = CloseAction::Hide;
    p->SetModalResult(mrAbort);
  });
  EXPECT_EQ(f->ShowModal(), mrAbort);
  EXPECT_EQ(f->closes, 2);
  delete f;
}

TEST(Form, EscClicksOnlyACancelButton) {
  auto *f = new TProbe(nullptr, CloseAction::Hide);
  auto *edit = MakeControl<QLineEdit>(f, "Edit1");
  auto *cancel = MakeControl<QPushButton>(f, "BtCancel");
  f->SetButtonModalResult(cancel, mrCancel);
  ModalAnswer a("TProbe", [&](QWidget *w) {
    QTest::keyClick(edit, Qt::Key_Escape);
    EXPECT_TRUE(w->isVisible());  // no cancel button yet
    f->SetCancelButton(cancel);
    QTest::keyClick(edit, Qt::Key_Escape);
  });
  EXPECT_EQ(f->ShowModal(), mrCancel);
  delete f;
}

// Esc held down over a dialog: its first press cancels the dialog; the keyboard's repeats reach
// the window under it (here a start screen whose cancel button is its Quit) and cancel nothing
// there, whether Qt marked them as repeats or not. Esc pressed twice, released between, is two
// presses: the second cancels the window under it.
TEST(Form, EscHeldDownCancelsOnlyTheWindowItsFirstPressReached) {
  const struct {
    const char *name;
    bool held;
    wintest::HeldKey::Repeats kind;
    int startCancels;
  } rows[] = {
      {"held, repeats marked", true, wintest::HeldKey::Repeats::kMarked, 0},
      {"held, repeats unmarked", true, wintest::HeldKey::Repeats::kUnmarked, 0},
      {"pressed twice", false, wintest::HeldKey::Repeats::kMarked, 1},
  };
  for (const auto &r : rows) {
    SCOPED_TRACE(r.name);
    wintest::QuitOnEsc start;
    ASSERT_TRUE(wintest::WaitUntil([&] { return QGuiApplication::focusWindow() == start.Form().windowHandle(); }));
    auto *f = new TProbe(&start.Form(), CloseAction::Hide);
    auto *cancel = MakeControl<QPushButton>(f, "BtCancel");
    f->SetButtonModalResult(cancel, mrCancel);
    f->SetCancelButton(cancel);
    std::unique_ptr<wintest::HeldKey> held;
    ModalAnswer a("TProbe", [&](QWidget *) {
      if (r.held) held = wintest::HeldEsc(20, r.kind);
      else QTest::keyClick(QGuiApplication::focusWindow(), Qt::Key_Escape);
    });
    EXPECT_EQ(f->ShowModal(), mrCancel);
    if (held) {
      ASSERT_TRUE(wintest::WaitUntil([&] { return held->Done(); }));
      EXPECT_EQ(held->Lost(), 0);
    } else {
      ASSERT_TRUE(wintest::WaitUntil([&] { return QGuiApplication::focusWindow() == start.Form().windowHandle(); }));
      QTest::keyClick(QGuiApplication::focusWindow(), Qt::Key_Escape);
    }
    QApplication::processEvents();
    EXPECT_EQ(start.Quits(), r.startCancels);
    delete f;
  }
}

TEST(Form, KeyPreviewSeesKeysBeforeTheControl) {
  TProbe f(nullptr, CloseAction::Hide);
  auto *edit = MakeControl<QLineEdit>(&f, "Edit1");
  f.show();
  QTest::keyClicks(edit, "ab");
  EXPECT_TRUE(f.keys.empty());  // key preview off
  f.SetKeyPreview(true);
  QTest::keyClicks(edit, "cd");
  EXPECT_EQ(f.keys, (std::vector<int>{Qt::Key_C, Qt::Key_D}));
  EXPECT_EQ(edit->text(), "abcd");
  f.eatKeys = true;
  QTest::keyClicks(edit, "ef");
  EXPECT_EQ(edit->text(), "abcd");
  // Keys of another window are not this form's.
  TProbe other(nullptr, CloseAction::Hide);
  auto *otherEdit = MakeControl<QLineEdit>(&other, "Edit1");
  other.show();
  QTest::keyClicks(otherEdit, "x");
  EXPECT_EQ(f.keys.size(), 4u);
}

// The modeless chain: the caller hides and disables itself; the new window's close
// shows and re-enables it and frees the new window.
TEST(Form, ChainShowsAndReenablesTheOwnerOnClose) {
  TForm start(nullptr, "TStart");
  start.show();
  QPointer<TForm> launcher = new TForm(&start, "TLauncher");
  launcher->ShowChained();
  EXPECT_FALSE(start.isVisible());
  EXPECT_FALSE(start.isEnabled());
  EXPECT_TRUE(launcher->isVisible());
  EXPECT_TRUE(launcher->isEnabled());  // disabling the owner leaves the window it opened alone

  QPointer<TForm> screen = new TForm(launcher, "TMainScreen");
  screen->ShowChained();
  EXPECT_FALSE(launcher->isVisible());
  EXPECT_TRUE(screen->isVisible());
  EXPECT_TRUE(screen->isEnabled());

  screen->close();  // as the window system closes it
  FlushDeletes();
  EXPECT_TRUE(screen.isNull());
  ASSERT_FALSE(launcher.isNull());
  EXPECT_TRUE(launcher->isVisible());
  EXPECT_TRUE(launcher->isEnabled());
  EXPECT_FALSE(start.isVisible());

  launcher->Close();
  FlushDeletes();
  EXPECT_TRUE(launcher.isNull());
  EXPECT_TRUE(start.isVisible());
  EXPECT_TRUE(start.isEnabled());
}

// Alt and a button's letter opens the button's window at once, in the handling of the key:
// the keys typed on right after it, while the window system still gives them to the window
// typed in, go into the new window's edit, not to the button. Each key goes to the window that
// has the keyboard then, as a desktop sends it: the new one has it at once or a while later.
TEST(Form, AltLetterOpensAtOnceAndTheWindowTakesTheKeysTypedOn) {
  keyhold::Install();
  TForm start(nullptr, "TStart");
  auto *open = new QPushButton(QStringLiteral("&Open"), &start);
  QPointer<TForm> opened;
  QPointer<QLineEdit> edit;
  QObject::connect(open, &QPushButton::clicked, &start, [&] {
    opened = new TForm(&start, "TOpened");
    edit = new QLineEdit(opened);
    opened->SetActiveControl(edit);
    opened->ShowChained();
  });
  for (const int lagMs : {0, 150, 400}) {
    SCOPED_TRACE("the keyboard comes " + std::to_string(lagMs) + " ms late");
    std::optional<wintest::KeyboardComesLate> desktop;
    if (lagMs > 0) desktop.emplace("TOpened", lagMs);
    const auto keyboard = [&] { return desktop ? desktop->Target() : QGuiApplication::focusWindow(); };
    start.show();
    start.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&start, vxtest::kWindowMs));
    QTest::keyClick(start.windowHandle(), Qt::Key_O, Qt::AltModifier);
    EXPECT_FALSE(opened.isNull());
    for (const char c : std::string("abc")) {
      QWindow *to = keyboard();
      ASSERT_NE(to, nullptr);
      QTest::keyClick(to, c);
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return edit && edit->text() == QStringLiteral("abc"); }, vxtest::kStateMs))
        << (edit ? edit->text().toStdString() : std::string("no window"));
    if (opened) opened->Close();
    FlushDeletes();
  }
}

TEST(Form, ChainWindowThatRefusesToCloseKeepsTheOwnerHidden) {
  TForm start(nullptr, "TStart");
  start.show();
  auto *w = new TProbe(&start, CloseAction::None);
  w->ShowChained();
  w->Close();
  EXPECT_TRUE(w->isVisible());
  EXPECT_FALSE(start.isVisible());
  w->action = CloseAction::Free;
  QPointer<TProbe> guard = w;
  w->Close();
  FlushDeletes();
  EXPECT_TRUE(guard.isNull());
  EXPECT_TRUE(start.isVisible());
  EXPECT_TRUE(start.isEnabled());
}

TEST(Form, HideActionKeepsAModelessForm) {
  TProbe f(nullptr, CloseAction::Hide);
  f.show();
  f.Close();
  FlushDeletes();
  EXPECT_FALSE(f.isVisible());
  EXPECT_EQ(f.closes, 1);
}

// A run that hides its window to run another one meanwhile goes on when the other one is
// done: hiding is no close.
TEST(Form, HidingAModalFormKeepsItsRun) {
  auto *f = new TProbe(nullptr, CloseAction::Hide);
  f->resize(300, 200);
  auto *run = MakeControl<QPushButton>(f, "BtRun");
  run->setGeometry(10, 10, 100, 30);
  auto *ok = MakeControl<QPushButton>(f, "BtOK");
  ok->setGeometry(10, 50, 100, 30);
  f->SetButtonModalResult(ok, mrOk);
  QObject::connect(run, &QPushButton::clicked, f, [f] {
    f->hide();
    auto *other = new TProbe(f, CloseAction::Free);
    auto *close = MakeControl<QPushButton>(other, "BtClose");
    other->SetButtonModalResult(close, mrCancel);
    other->ShowModal();
    f->show();
  });
  bool back = false, stillRunning = false;
  ModalAnswer a("TProbe", [&](QWidget *) {
    ModalAnswer b("TProbe", [&](QWidget *w) {
      EXPECT_NE(w, f);
      EXPECT_FALSE(f->isVisible());
      DriveWindow(w).Click("BtClose");
    });
    DriveWindow drive(f);
    ASSERT_TRUE(drive.Click("BtRun"));
    EXPECT_TRUE(b.Done());
    back = f->isVisible();
    stillRunning = f->InModalLoop();
    drive.Click("BtOK");
  });
  EXPECT_EQ(f->ShowModal(), mrOk);
  EXPECT_TRUE(a.Done());
  EXPECT_TRUE(back);
  EXPECT_TRUE(stillRunning);
  EXPECT_EQ(f->closes, 1);
  EXPECT_EQ(f->windowModality(), Qt::NonModal);  // shown again later, it is an ordinary window
  delete f;
}

// The application's end leaves every modal loop; each form closes as by its close button.
TEST(Form, ApplicationEndLeavesEveryModalRun) {
  auto *outer = new TProbe(nullptr, CloseAction::Hide);
  QPointer<TProbe> inner = new TProbe(outer, CloseAction::Free);
  int innerResult = -1;
  ModalAnswer a("TProbe", [&](QWidget *) {
    ModalAnswer b("TProbe", [](QWidget *) { QCoreApplication::exit(0); });
    innerResult = inner->ShowModal();
    EXPECT_TRUE(b.Done());
  });
  EXPECT_EQ(outer->ShowModal(), mrCancel);
  EXPECT_EQ(innerResult, mrCancel);
  EXPECT_TRUE(inner.isNull());  // its close action frees it
  EXPECT_EQ(outer->closes, 1);
  EXPECT_FALSE(outer->isVisible());
  // The test's own loops run again: an application loop clears the end request.
  QTimer::singleShot(0, qApp, &QCoreApplication::quit);
  QCoreApplication::exec();
  delete outer;
}

// A form whose owner goes while it waits for a window it opened leaves the screen at once
// and is freed once its handler has returned.
TEST(Form, BusyFormOfAGoneOwnerLivesUntilItsHandlerReturns) {
  auto *owner = new TForm(nullptr, "TOwner");
  QPointer<TForm> child = new TForm(owner, "TChild");
  child->show();
  QPointer<TProbe> box = new TProbe(child, CloseAction::Hide);
  bool hidden = false, aliveInRun = false;
  ModalAnswer a("TProbe", [&](QWidget *) {
    delete owner;
    hidden = !child->isVisible();
    FlushDeletes();
    aliveInRun = !child.isNull();
    box->SetModalResult(mrOk);
  });
  EXPECT_EQ(box->ShowModal(), mrOk);  // the child's handler would go on here
  EXPECT_TRUE(hidden);
  EXPECT_TRUE(aliveInRun);
  EXPECT_FALSE(child.isNull());
  FlushDeletes();
  EXPECT_TRUE(child.isNull());
  EXPECT_TRUE(box.isNull());  // it went with its owner
}

// A window that a modally running form opens takes clicks, as its own child would; a
// window of nobody's is blocked.
TEST(Form, AWindowOpenedByAModalFormTakesClicks) {
  auto *f = new TProbe(nullptr, CloseAction::Hide);
  int clicks = 0;
  std::string blocked;
  ModalAnswer a("TProbe", [&](QWidget *) {
    auto *box = new TForm(f, "TBox");
    box->setGeometry(400, 100, 200, 100);
    auto *b = MakeControl<QPushButton>(box, "BtApply");
    b->setGeometry(10, 10, 100, 30);
    QObject::connect(b, &QPushButton::clicked, [&] { ++clicks; });
    box->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(box, vxtest::kWindowMs));
    EXPECT_TRUE(DriveWindow(box).Click("BtApply"));
    QTest::qWait(20);
    TForm stray(nullptr, "TStray");
    stray.setGeometry(700, 100, 200, 100);
    stray.show();
    blocked = wintest::WhyNotClickable(&stray, QPoint(5, 5));
    f->SetModalResult(mrOk);
  });
  f->ShowModal();
  EXPECT_EQ(clicks, 1);
  EXPECT_NE(blocked.find("blocked by the modal window"), std::string::npos) << blocked;
  delete f;
}

// Key preview covers controls made after the form, and a key its control leaves to the
// parents reaches FormKey once.
TEST(Form, KeyPreviewSeesEachKeyOnceAlsoOfLaterControls) {
  TProbe f(nullptr, CloseAction::Hide);
  f.SetKeyPreview(true);
  f.resize(300, 200);
  auto *panel = new QWidget(&f);
  panel->setGeometry(0, 0, 300, 200);
  f.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&f, vxtest::kWindowMs));
  auto *later = MakeControl<QLineEdit>(panel, "EdLater");
  later->setGeometry(10, 10, 200, 24);
  later->show();
  DriveWindow drive(&f);
  ASSERT_TRUE(drive.ClickAndType("EdLater", "ab"));
  EXPECT_EQ(f.keys, (std::vector<int>{Qt::Key_A, Qt::Key_B}));
  f.keys.clear();
  drive.Key(Qt::Key_F5);  // the edit leaves it to its parents
  EXPECT_EQ(f.keys, (std::vector<int>{Qt::Key_F5}));
  EXPECT_EQ(later->text(), "ab");
}

// An edit that took the focus as its window opened and is left as it was ends no editing when
// the window hides or another edit takes the focus; a changed text ends it once.
TEST(Form, EditFocusedAsTheWindowOpensEndsEditingOnlyWhenChanged) {
  for (const bool typed : {false, true}) {
    SCOPED_TRACE(typed ? "typed" : "left as it was");
    TProbe f(nullptr, CloseAction::Hide);
    f.resize(300, 200);
    auto *edit = MakeControl<QLineEdit>(&f, "Edit1");
    edit->setGeometry(10, 10, 200, 24);
    edit->setText("T.MVQ");
    auto *other = MakeControl<QLineEdit>(&f, "Edit2");
    other->setGeometry(10, 50, 200, 24);
    int finished = 0;
    QObject::connect(edit, &QLineEdit::editingFinished, [&] { ++finished; });
    edit->setFocus();
    f.show();
    f.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f, vxtest::kWindowMs));
    ASSERT_EQ(QApplication::focusWidget(), edit);
    DriveWindow drive(&f);
    if (typed) {
      ASSERT_TRUE(drive.Key(Qt::Key_End));
      ASSERT_TRUE(drive.Type("X"));
      ASSERT_TRUE(drive.Click(other));
      EXPECT_EQ(finished, 1);
    } else {
      f.hide();
      QApplication::processEvents();
      EXPECT_EQ(finished, 0);
      f.show();
      f.activateWindow();
      ASSERT_TRUE(QTest::qWaitForWindowActive(&f, vxtest::kWindowMs));
      edit->setFocus();
      ASSERT_TRUE(drive.Click(other));
      EXPECT_EQ(finished, 0);
    }
  }
}

// The value field a dialog focuses as it opens is entered whole, whichever way the form
// gives that focus: the first keys typed replace the value shown; a run again of the same
// dialog asks anew. Enter then presses the default button.
TEST(Form, FirstKeysInADialogJustOpenedReplaceTheValueShown) {
  enum class Given { FirstControl, ActiveControl, SetFocus };
  const struct {
    Given given;
    const char *typed;
  } rows[] = {{Given::FirstControl, "7"}, {Given::ActiveControl, "45"}, {Given::SetFocus, "x"}};
  for (const auto &r : rows) {
    SCOPED_TRACE(std::string("focus by ") +
                 (r.given == Given::FirstControl ? "none" : r.given == Given::ActiveControl ? "SetActiveControl" : "setFocus") +
                 ", typed " + r.typed);
    auto *f = new TProbe(nullptr, CloseAction::Hide);
    f->resize(300, 200);
    auto *edit = MakeControl<QLineEdit>(f, "Edit1");
    edit->setGeometry(10, 10, 200, 24);
    auto *other = MakeControl<QLineEdit>(f, "Edit2");
    other->setGeometry(10, 50, 200, 24);
    other->setText("12");
    auto *ok = MakeControl<QPushButton>(f, "BtOK");
    ok->setGeometry(10, 100, 100, 30);
    f->SetButtonModalResult(ok, mrOk);
    f->SetDefaultButton(ok);
    if (r.given == Given::ActiveControl) f->SetActiveControl(edit);
    if (r.given == Given::SetFocus) edit->setFocus();
    for (const char *shown : {"0", "-12"}) {
      SCOPED_TRACE(shown);
      edit->setText(shown);
      QString typedInto;
      bool focused = false;
      ModalAnswer a("TProbe", [&](QWidget *w) {
        // Active as a desktop makes it (the offscreen platform leaves the keyboard with a
        // window it hid, also when that window is shown again).
        QApplication::setActiveWindow(w);
        EXPECT_TRUE(QTest::qWaitForWindowActive(w, vxtest::kWindowMs));
        DriveWindow d(w);
        EXPECT_TRUE(d.Type(QString::fromLatin1(r.typed)));
        focused = QApplication::focusWidget() == edit;
        typedInto = edit->text();
        EXPECT_TRUE(d.Key(Qt::Key_Return));
        if (w->isVisible()) wintest::GiveUp(w);
      });
      EXPECT_EQ(f->ShowModal(), mrOk);
      EXPECT_TRUE(focused);
      EXPECT_EQ(typedInto, QString::fromLatin1(r.typed));
      EXPECT_EQ(other->text(), "12") << "only the field focused as the window opens is entered whole";
    }
    delete f;
  }
}

// Enter on a focused button presses that button, also one that never takes the default
// (a window of many buttons) and also beside a default button; Enter in an edit presses the
// default one.
TEST(Form, EnterPressesTheFocusedButton) {
  const struct {
    const char *focus;
    bool autoDefault;
    const char *pressed;
  } rows[] = {{"BtSearch", false, "BtSearch"}, {"BtSearch", true, "BtSearch"}, {"BtQuit", false, "BtQuit"},
              {"Edit1", false, "BtOK"}};
  for (const auto &r : rows) {
    SCOPED_TRACE(std::string(r.focus) + (r.autoDefault ? ", auto default" : ""));
    TProbe f(nullptr, CloseAction::Hide);
    f.resize(300, 200);
    auto *edit = MakeControl<QLineEdit>(&f, "Edit1");
    edit->setGeometry(10, 10, 200, 24);
    std::string pressed;
    int y = 50;
    for (const char *name : {"BtSearch", "BtQuit", "BtOK"}) {
      auto *b = MakeControl<QPushButton>(&f, name);
      b->setGeometry(10, y, 100, 28);
      y += 34;
      b->setAutoDefault(r.autoDefault);
      QObject::connect(b, &QPushButton::clicked, [&pressed, name] { pressed += name; });
      if (std::string(name) == "BtOK") f.SetDefaultButton(b);
    }
    f.SetActiveControl(f.findChild<QWidget *>(QString::fromLatin1(r.focus)));
    f.show();
    f.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f, vxtest::kWindowMs));
    ASSERT_EQ(QApplication::focusWidget()->objectName(), QString::fromLatin1(r.focus));
    ASSERT_TRUE(DriveWindow(&f).Key(Qt::Key_Return));
    EXPECT_EQ(pressed, r.pressed);
  }
}

// The edit line of a combo box keeps its history text unselected as the window opens: what
// is typed runs on after it.
TEST(Form, ComboLineFocusedAsTheWindowOpensKeepsItsText) {
  auto *f = new TProbe(nullptr, CloseAction::Hide);
  f->resize(300, 200);
  auto *combo = MakeControl<QComboBox>(f, "ComboBox1");
  combo->setEditable(true);
  combo->setGeometry(10, 10, 200, 24);
  combo->setEditText("USE SI");
  auto *ok = MakeControl<QPushButton>(f, "BtOK");
  ok->setGeometry(10, 100, 100, 30);
  f->SetButtonModalResult(ok, mrOk);
  f->SetActiveControl(combo);
  QString typedInto;
  ModalAnswer a("TProbe", [&](QWidget *w) {
    DriveWindow d(w);
    EXPECT_TRUE(d.Type("TES"));
    typedInto = combo->currentText();
    EXPECT_TRUE(DriveWindow::Click(ok));
  });
  EXPECT_EQ(f->ShowModal(), mrOk);
  EXPECT_EQ(typedInto, "USE SITES");
  delete f;
}

TEST(Form, SoonRunsOnceAfterTheEvent) {
  TForm f(nullptr, "TSoon");
  int runs = 0;
  f.Soon(0, [&] { ++runs; });
  f.Soon(0, [&] { ++runs; });
  EXPECT_EQ(runs, 0);
  EXPECT_TRUE(wintest::WaitUntil([&] { return runs > 0; }, wintest::kStateMs));
  QTest::qWait(20);
  EXPECT_EQ(runs, 1);
  f.Soon(0, [&] { runs += 10; });
  EXPECT_TRUE(wintest::WaitUntil([&] { return runs == 11; }, wintest::kStateMs));
}

TEST(Form, TagsAndFonts) {
  TForm f(nullptr, "TTest");
  auto *b = MakeControl<QPushButton>(&f, "BtYes");
  EXPECT_EQ(Tag(b), 0);
  SetTag(b, 2);
  EXPECT_EQ(Tag(b), 2);
  SetFontNameSize(&f, "Liberation Sans", 9);
  EXPECT_EQ(f.font().family(), "Liberation Sans");
  EXPECT_EQ(f.font().pointSize(), 9);
  SetFontSize(b, 12);
  EXPECT_EQ(b->font().pointSize(), 12);
  b->setGeometry(10, 20, 30, 40);
  EXPECT_EQ(BottomOf(b), 60);
  EXPECT_EQ(RightOf(b), 40);
}
}  // namespace

namespace {

// A form whose keys go first to a handler of the test.
class TKeyed : public TForm {
 public:
  explicit TKeyed(const char *name) : TForm(nullptr, name) { SetKeyPreview(true); }
  std::function<bool(QKeyEvent *)> onKey;

 protected:
  bool FormKey(QKeyEvent *e) override { return onKey && onKey(e); }
};

// A modeless form with two line edits, the first holding a value; its editingFinished count.
struct EditsForm {
  EditsForm() : f("TEdits") {
    f.setGeometry(100, 100, 400, 200);
    a = MakeControl<QLineEdit>(&f, "EdA");
    a->setGeometry(10, 10, 200, 24);
    a->setText("1969");
    b = MakeControl<QLineEdit>(&f, "EdB");
    b->setGeometry(10, 50, 200, 24);
    b->setText("abc");
    QObject::connect(a, &QLineEdit::editingFinished, [this] { ++finished; });
    f.show();
    f.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&f, vxtest::kWindowMs));
  }
  // Hidden (as for running another window meanwhile) and shown again, active as a desktop
  // makes it (the offscreen platform leaves the keyboard with a window it hid).
  bool Reshow() {
    f.hide();
    QTest::qWait(10);
    f.show();
    QApplication::setActiveWindow(&f);
    return QTest::qWaitForWindowActive(&f, vxtest::kWindowMs) && QApplication::activeWindow() == &f;
  }
  TKeyed f;
  QLineEdit *a = nullptr, *b = nullptr;
  int finished = 0;
};

}  // namespace

// A modeless form as a person types in it: a hide and show is no leaving of an edit left as it
// was; a click anywhere in a value selects it whole, and what is typed replaces it; editing
// ends once, for a changed value.
TEST(Form, ModelessEditsEndOnlyForAChangedValue) {
  EditsForm e;
  DriveWindow d(&e.f);
  const int mid = e.a->width() / 2, y = e.a->height() / 2;
  ASSERT_TRUE(d.Click(e.a, Qt::LeftButton, {}, QPoint(mid, y)));
  EXPECT_EQ(e.a->selectedText(), "1969") << "a click in the middle selects the value whole";
  ASSERT_TRUE(e.Reshow());
  ASSERT_TRUE(d.Click(e.b));
  EXPECT_EQ(e.finished, 0) << "hidden and shown, the edit was not left with a change";
  ASSERT_TRUE(d.Click(e.a, Qt::LeftButton, {}, QPoint(4, y)));
  EXPECT_EQ(e.a->selectedText(), "1969");
  ASSERT_TRUE(d.Type("1970"));
  ASSERT_TRUE(d.Key(Qt::Key_Tab));
  EXPECT_EQ(e.a->text(), "1970");
  EXPECT_EQ(e.finished, 1);
  ASSERT_TRUE(e.Reshow());
  ASSERT_TRUE(d.Click(e.a));
  ASSERT_TRUE(d.Click(e.b));
  EXPECT_EQ(e.finished, 1);
}

// A modal form opened over a modeless one (from the event loop or by a key typed in the
// modeless one), closed by a click or a key: the focus is back in the edit the person typed
// in, and typing goes on there.
TEST(Form, FocusComesBackToAModelessFormAfterAModalOne) {
  const struct {
    bool openedByKey, closedByKey;
  } rows[] = {{false, false}, {false, true}, {true, false}, {true, true}};
  for (const auto &r : rows) {
    SCOPED_TRACE(std::string(r.openedByKey ? "opened by F5" : "opened by a timer") +
                 (r.closedByKey ? ", closed by Enter" : ", closed by a click"));
    EditsForm e;
    DriveWindow d(&e.f);
    ASSERT_TRUE(d.Click(e.b));
    ASSERT_TRUE(d.Key(Qt::Key_End));
    TForm box(&e.f, "TBox");
    box.setGeometry(150, 150, 200, 100);
    auto *ok = MakeControl<QPushButton>(&box, "BtOk");
    ok->setGeometry(10, 10, 100, 30);
    box.SetButtonModalResult(ok, mrOk);
    box.SetDefaultButton(ok);
    ModalAnswer answer("TBox", [&](QWidget *w) {
      DriveWindow db(w);
      if (r.closedByKey) db.Key(Qt::Key_Return);
      else db.Click(ok);
      if (w->isVisible()) wintest::GiveUp(w);
    });
    e.f.onKey = [&](QKeyEvent *k) {
      if (k->key() != Qt::Key_F5) return false;
      box.ShowModal();
      return true;
    };
    if (r.openedByKey) ASSERT_TRUE(d.Key(Qt::Key_F5));
    else QTimer::singleShot(0, &box, [&] { box.ShowModal(); });
    ASSERT_TRUE(wintest::WaitUntil([&] { return answer.Done() && !box.isVisible(); }, wintest::kStateMs));
    QTest::qWait(20);
    EXPECT_EQ(QApplication::activeWindow(), &e.f);
    EXPECT_EQ(QApplication::focusWidget(), e.b);
    ASSERT_TRUE(d.Type("d"));
    EXPECT_EQ(e.b->text(), "abcd");
  }
}

// While a stop holds (the end request, a break of the run in progress) no question shows: a
// modal form closes at once through its close handler as not answered (mrCancel; one that
// frees itself is freed), a dialog is rejected. Once the stop is over they show again.
TEST(Form, NoModalWindowShowsWhileAStopHolds) {
  bool shown = false;
  QTimer watch;
  watch.setInterval(2);
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (QWidget *m = QApplication::activeModalWidget()) {
      shown = true;
      if (auto *f = qobject_cast<TForm *>(m)) f->SetModalResult(mrOk);
      else if (auto *d = qobject_cast<QDialog *>(m)) d->accept();
    }
  });
  watch.start();
  for (bool endRequest : {true, false}) {
    std::optional<StopScope> typed;
    if (endRequest) {
      RequestProgramEnd();
    } else {
      typed.emplace();
      ASSERT_TRUE(RequestBreak());
    }
    auto *kept = new TProbe(nullptr, CloseAction::Hide);
    EXPECT_EQ(kept->ShowModal(), mrCancel);
    EXPECT_EQ(kept->closes, 1);
    EXPECT_FALSE(kept->InModalLoop());
    delete kept;
    QPointer<TProbe> freed = new TProbe(nullptr, CloseAction::Free);
    EXPECT_EQ(freed->ShowModal(), mrCancel);
    EXPECT_TRUE(freed.isNull());
    QDialog box;
    EXPECT_EQ(RunModal(box), QDialog::Rejected);
    EXPECT_FALSE(shown);
    ClearProgramEndRequest();
    typed.reset();
    ASSERT_FALSE(StopRequested());
    auto *after = new TProbe(nullptr, CloseAction::Hide);
    EXPECT_EQ(after->ShowModal(), mrOk);
    EXPECT_TRUE(shown);
    delete after;
    shown = false;
  }
}
