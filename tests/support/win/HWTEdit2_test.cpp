// The text editor window: keys, buttons, the close question, the status bar, placement and
// the settings it writes back.
#include "support/win/HWTEdit2.h"

#include <QCheckBox>
#include <QFontDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextBlock>
#include <QTimer>
#include <array>
#include <functional>

#include "commands/HDSettings.h"
#include "platform/os/osend.h"
#include "platform/qt/VxScreen.h"
#include "platform/qt/VxText.h"
#include "support/HSmes3.h"
#include "support/HSstr1.h"
#include "support/hserr2.h"
#include "support/win/HWChar2.h"
#include "support/win/HWhooks.h"
#include "support/win/HWpos.h"
#include "win_test_util.h"
#include "desktop/drag_on_desktop.h"
#include "common/vx_deadlines.h"

namespace {
using wintest::ModalAnswer;

// Works in both directions: a test sets answer before the editor asks, and the hook fills in the
// rest and counts the questions.
struct Asked {
  int count = 0;
  int32_t mask = 0;
  std::string caption, text;
  int32_t answer = kReqCancel;
};
// The hooks are lambdas without captures, so they reach the running fixture through these two
// pointers, which are set only between SetUp and TearDown.
Asked *g_asked = nullptr;
std::vector<int32_t> *g_errors = nullptr;

// What is left of an editor after it has closed. The reason stays 0 when the helper had to close
// the window, as it would tell nothing about the test's own action.
struct Outcome {
  bool saved = false;
  bool modified = false;
  bool stayedOpen = false;
  int reason = 0;
  EditLines lines;
};

class EditorWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    // The hooks come first: the request and error hooks set below replace entries that must
    // already be in place.
    InstallWindowHooks();
    CreateErrorStack();
    // The editor writes its size and position back on closing, so the global settings change in
    // nearly every test and have to be restored.
    savedSettings_ = {EditWindowWidth, EditWindowHeight, EditWindowPosX, EditWindowPosY};
    EditWindowWidth = 600;
    EditWindowHeight = 450;
    // A position of 0 means that the window is centred.
    EditWindowPosX = EditWindowPosY = 0;
    g_asked = &asked_;
    // Stands in for the request box: it notes the question and returns the prepared answer at
    // once, so no second modal window opens over the editor.
    ShowRequestHook_Set([](WindowHandle, const std::string &caption, const std::string &text, int32_t mask,
                           int32_t &answer, int32_t &ticked) {
      ++g_asked->count;
      g_asked->mask = mask;
      g_asked->caption = caption;
      g_asked->text = text;
      answer = g_asked->answer;
      ticked = 0;
    });
    g_errors = &errors_;
    savedErrorHook_ = ErrorDialogHook;
    ErrorDialogHook = [](void *, const std::string &, const std::string &, bool) {
      // Copies the numbers of all stacked errors, counting from slot 1 up to and including the
      // cursor.
      for (int i = 1; i <= ErrorCursor(); ++i) g_errors->push_back(ErrorSlot(i).id);
    };
  }
  void TearDown() override {
    EditWindowWidth = savedSettings_[0];
    EditWindowHeight = savedSettings_[1];
    EditWindowPosX = savedSettings_[2];
    EditWindowPosY = savedSettings_[3];
    // The old hook goes back before g_errors is cleared, so the test's hook can no longer run and
    // write through a null pointer.
    ErrorDialogHook = savedErrorHook_;
    g_errors = nullptr;
    g_asked = nullptr;
    ClearErrorStack();
    RemoveWindowHooks();
  }

  // Opens the editor on lines, runs act while it is shown and closes it with Button2 when
  // act left it open.
  Outcome Edit(const EditLines &in, bool editable, const std::function<void(TEditText *)> &act,
               int32_t captionMsg = 0, const std::string &caption = "NOTES") {
    // Closing does not delete the editor: its text and reason are read after ShowEditor returns,
    // and the delete below ends it.
    auto *ed = new TEditText(nullptr);
    ed->SetLines(in);
    // The flag works both ways: going in it says whether the text may be edited, coming out
    // whether it was saved.
    bool flag = editable;
    Outcome out;
    ModalAnswer a("TEditText", [&](QWidget *w) {
      auto *e = static_cast<TEditText *>(w);
      act(e);
      // When act leaves the window open, Button2 closes it without saving and without a question,
      // so ShowEditor can return. The question counts of the tests therefore cover only what act
      // did.
      if (e->isVisible()) {
        out.stayedOpen = true;
        e->Button2Click();
      }
    });
    ed->ShowEditor(captionMsg, flag, caption, nullptr, nullptr);
    EXPECT_TRUE(a.Done());
    out.saved = flag;
    out.modified = ed->Modified();
    out.lines = ed->Lines();
    if (!out.stayedOpen) out.reason = ed->closeReason;
    delete ed;
    return out;
  }

  // Keys go to the text field, not to the window, as they would while a person is typing.
  static void Key(TEditText *e, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QTest::keyClick(e->MemPrg, key, mods);
  }
  static void Ctrl(TEditText *e, Qt::Key key) { Key(e, key, Qt::ControlModifier); }
  // Block and column count from 0, while the status bar counts from 1: block 1, column 3 shows as
  // "L 2 C 4".
  static void Caret(TEditText *e, int block, int column) {
    QTextCursor c(e->MemPrg->document()->findBlockByNumber(block));
    c.setPosition(c.position() + column);
    e->MemPrg->setTextCursor(c);
  }

  std::array<int32_t, 4> savedSettings_{};
  ErrorDialogFn savedErrorHook_ = nullptr;
  Asked asked_;
  std::vector<int32_t> errors_;
};

TEST_F(EditorWindow, OpensWithItsCaptionsButtonsAndStatus) {
  Outcome o = Edit({"first", "second"}, true, [](TEditText *e) {
    EXPECT_EQ(e->Caption(), MsgText(230) + " : NOTES");
    EXPECT_EQ(GetText(e->Button1), MsgText(227));
    EXPECT_FALSE(e->Button1->isEnabled());
    EXPECT_EQ(GetText(e->Button2), MsgText(170));
    EXPECT_EQ(GetText(e->Button3), MsgText(1498));
    EXPECT_EQ(GetText(e->Panels[3]), "NOTES");
    EXPECT_EQ(GetText(e->Panels[1]), TodayText());
    EXPECT_EQ(GetText(e->Panels[0]), "L 1 C 1");
    EXPECT_FALSE(e->MemPrg->isReadOnly());
    // The window is never smaller than half the screen.
    EXPECT_GE(e->width(), ScreenWidth() / 2);
    EXPECT_GE(e->height(), ScreenHeight() / 2);
    Caret(e, 1, 3);
    e->UpdateStatus();
    EXPECT_EQ(GetText(e->Panels[0]), "L 2 C 4");
    EXPECT_EQ(e->Panels[0]->width(), e->width() / 5);
    // The last panel takes what three fifths leave, with the rounding: at a width of 803 the
    // others have 160 each and it has 323.
    EXPECT_EQ(e->Panels[3]->width(), e->width() - 3 * (e->width() / 5));
    e->Button2Click();
  }, 230);
  EXPECT_FALSE(o.saved);
  EXPECT_EQ(o.reason, TEditText::crClosed);
}

TEST_F(EditorWindow, ChangeEnablesSaveAndFirstKeyTurnsCloseIntoCancel) {
  Outcome o = Edit({"abc"}, true, [](TEditText *e) {
    Ctrl(e, Qt::Key_C);  // copying is no touch
    EXPECT_EQ(GetText(e->Button2), MsgText(170));
    // Moving the caret already counts as a touch and turns Close into Cancel, but Save stays
    // disabled until the text itself changes.
    Key(e, Qt::Key_End);
    EXPECT_EQ(GetText(e->Button2), MsgText(179));
    EXPECT_FALSE(e->Button1->isEnabled());
    QTest::keyClicks(e->MemPrg, "d");
    EXPECT_TRUE(e->Button1->isEnabled());
    e->Button1->click();
  });
  EXPECT_TRUE(o.saved);
  EXPECT_TRUE(o.modified);
  EXPECT_EQ(o.reason, TEditText::crSaved);
  EXPECT_EQ(o.lines, EditLines{"abcd"});
}

TEST_F(EditorWindow, ReadOnlyCannotChangeOrSave) {
  Outcome o = Edit({"fixed"}, false, [](TEditText *e) {
    EXPECT_TRUE(e->MemPrg->isReadOnly());
    // Plain letters, the replaced bar and the two deleting keys each take their own way into the
    // text, and all of them must be blocked.
    QTest::keyClicks(e->MemPrg, "x|");
    Ctrl(e, Qt::Key_Y);
    Ctrl(e, Qt::Key_T);
    EXPECT_FALSE(e->Button1->isEnabled());
    Key(e, Qt::Key_F10);  // closes as Button2
  });
  EXPECT_FALSE(o.saved);
  EXPECT_EQ(o.reason, TEditText::crClosed);
  EXPECT_EQ(o.lines, EditLines{"fixed"});
}

TEST_F(EditorWindow, EditingKeys) {
  struct Case {
    const char *name;
    EditLines in;
    // The caret's place before the keys are sent, counted from 0.
    int block, column;
    std::function<void(TEditText *)> keys;
    EditLines out;
  };
  // The column matters only for some keys: Ctrl+N puts an empty line above the caret's line even
  // from column 2, and Ctrl+Y removes the whole line, leaving no empty one behind at the end.
  // Ctrl+T at the start of "abc,def" takes the word with its comma, but before the c of "abcd"
  // just that letter.
  const Case cases[] = {
      {"Ctrl+N", {"one", "two"}, 1, 2, [](TEditText *e) { Ctrl(e, Qt::Key_N); }, {"one", "", "two"}},
      {"Ctrl+Y", {"one", "two", "three"}, 1, 1, [](TEditText *e) { Ctrl(e, Qt::Key_Y); }, {"one", "three"}},
      {"Ctrl+Y last", {"one", "two"}, 1, 0, [](TEditText *e) { Ctrl(e, Qt::Key_Y); }, {"one"}},
      {"Ctrl+T word", {"abc,def"}, 0, 0, [](TEditText *e) { Ctrl(e, Qt::Key_T); }, {"def"}},
      {"Ctrl+T end", {"abcd"}, 0, 2, [](TEditText *e) { Ctrl(e, Qt::Key_T); }, {"abd"}},
      {"Ctrl+Q Y", {"keep cut", "next"}, 0, 4,
       [](TEditText *e) {
         // Ctrl+Q only opens a two-key command and the next key completes it. With Y the text from
         // the caret to the line's end goes: "keep cut" at column 4 becomes "keep".
         Ctrl(e, Qt::Key_Q);
         Key(e, Qt::Key_Y);
       },
       {"keep", "next"}},
      {"Ctrl+Q X", {"abc"}, 0, 1,
       [](TEditText *e) {
         Ctrl(e, Qt::Key_Q);
         Key(e, Qt::Key_X);  // nothing happens and nothing is typed
         // An unknown second key must end the command as well; if it stayed pending, the next
         // letter typed would be swallowed.
         EXPECT_EQ(e->pendingKey, 0);
       },
       {"abc"}},
      {"Ctrl+Q C then R", {"ab", "cd"}, 0, 1,
       [](TEditText *e) {
         // Q and C go to the end of the text, Q and R to its start. The letters typed after each
         // jump show where the caret went: E lands behind "cd", S before "ab".
         Ctrl(e, Qt::Key_Q);
         Key(e, Qt::Key_C);
         QTest::keyClicks(e->MemPrg, "E");
         Ctrl(e, Qt::Key_Q);
         Key(e, Qt::Key_R);
         QTest::keyClicks(e->MemPrg, "S");
       },
       {"Sab", "cdE"}},
      {"bar", {"a"}, 0, 1, [](TEditText *e) { QTest::keyClicks(e->MemPrg, "|"); }, {"a\xA6"}},
  };
  for (const Case &c : cases) {
    Outcome o = Edit(c.in, true, [&](TEditText *e) {
      Caret(e, c.block, c.column);
      c.keys(e);
      // Calls the handler directly, not the button, so a row that changes nothing, such as Ctrl+Q
      // X, saves too and all rows can expect saved.
      e->Button1Click();
    });
    EXPECT_EQ(o.lines, c.out) << c.name;
    EXPECT_TRUE(o.saved) << c.name;
  }
}

TEST_F(EditorWindow, CtrlQTInsertsDateAndTimeAndCtrlASelectsAll) {
  Outcome o = Edit({""}, true, [](TEditText *e) {
    Ctrl(e, Qt::Key_Q);
    Key(e, Qt::Key_T);
    Ctrl(e, Qt::Key_A);
    EXPECT_EQ(e->MemPrg->textCursor().selectedText().size(), e->MemPrg->toPlainText().size());
    e->Button1Click();
  });
  ASSERT_EQ(o.lines.size(), 1u);
  // Only the date is compared, because the time moves on while the test runs; the length covers
  // the rest, 1 for the blank and 8 for the time.
  EXPECT_EQ(o.lines[0].substr(0, TodayText().size() + 1), TodayText() + " ");
  EXPECT_EQ(o.lines[0].size(), TodayText().size() + 9);  // blank and HH:MM:SS
}

TEST_F(EditorWindow, FunctionKeysSaveOrClose) {
  // Both keys save a changed text and close an unchanged one, and neither asks. The reason for a
  // save by key differs from the one for the Save button.
  for (Qt::Key key : {Qt::Key_F10, Qt::Key_F12}) {
    Outcome changed = Edit({"x"}, true, [key](TEditText *e) {
      QTest::keyClicks(e->MemPrg, "y");
      Key(e, key);
    });
    EXPECT_TRUE(changed.saved);
    EXPECT_EQ(changed.reason, TEditText::crSavedByKey);
    Outcome same = Edit({"x"}, true, [key](TEditText *e) { Key(e, key); });
    EXPECT_FALSE(same.saved);
    EXPECT_EQ(same.reason, TEditText::crClosed);
  }
  EXPECT_EQ(asked_.count, 0);
}

TEST_F(EditorWindow, EscAsksYesNoCancel) {
  // Without a change Esc closes at once.
  Outcome plain = Edit({"x"}, true, [](TEditText *e) { Key(e, Qt::Key_Escape); });
  EXPECT_FALSE(plain.saved);
  EXPECT_FALSE(plain.stayedOpen);
  // Told apart from OK, which a caller may take as done.
  EXPECT_EQ(plain.reason, TEditText::crEscape);
  EXPECT_EQ(asked_.count, 0);

  struct Case {
    int32_t answer;
    bool saved, stayedOpen;
  };
  for (const Case &c : {Case{kReqYes, true, false}, Case{kReqNo, false, false}, Case{kReqCancel, false, true}}) {
    // Starts the count again for each answer, so that one question is expected every time.
    asked_ = Asked{};
    asked_.answer = c.answer;
    Outcome o = Edit({"x"}, true, [](TEditText *e) {
      QTest::keyClicks(e->MemPrg, "y");
      Key(e, Qt::Key_Escape);
    });
    EXPECT_EQ(asked_.count, 1);
    EXPECT_EQ(asked_.mask, kReqYes | kReqNo | kReqCancel);
    EXPECT_EQ(asked_.caption, MsgText(359));
    EXPECT_EQ(asked_.text, MsgText(341));
    EXPECT_EQ(o.saved, c.saved) << c.answer;
    // Cancel keeps the window open, and the Edit helper then closes it through Button2; saved is
    // false there because of that close.
    EXPECT_EQ(o.stayedOpen, c.stayedOpen) << c.answer;
    if (c.answer == kReqNo) {
      EXPECT_EQ(o.reason, TEditText::crEscape);
    }
  }
}

TEST_F(EditorWindow, EscCancelledThenFrameCloseStillAsks) {
  asked_.answer = kReqCancel;
  Outcome o = Edit({"x"}, true, [this](TEditText *e) {
    QTest::keyClicks(e->MemPrg, "y");
    Key(e, Qt::Key_Escape);
    EXPECT_TRUE(e->isVisible());
    // The answer is changed while the editor is still open, so Esc is cancelled and the frame
    // close that follows gets Yes. A cancelled Esc must leave nothing behind that lets the close
    // pass without a question.
    asked_.answer = kReqYes;
    e->close();
  });
  EXPECT_EQ(asked_.count, 2);
  EXPECT_EQ(asked_.mask, kReqYes | kReqNo);
  EXPECT_TRUE(o.saved);
  EXPECT_EQ(o.lines, EditLines{"yx"});
}

TEST_F(EditorWindow, FrameClose) {
  Outcome plain = Edit({"x"}, true, [](TEditText *e) { e->close(); });
  EXPECT_EQ(asked_.count, 0);  // nothing changed: nothing to ask
  EXPECT_FALSE(plain.saved);
  // A close by the frame has its own reason even when nothing changed, different from Button2 and
  // from Esc.
  EXPECT_EQ(plain.reason, TEditText::crFrame);

  for (int32_t answer : {kReqYes, kReqNo}) {
    asked_ = Asked{};
    asked_.answer = answer;
    Outcome o = Edit({"x"}, true, [](TEditText *e) {
      QTest::keyClicks(e->MemPrg, "z");
      e->close();
    });
    EXPECT_EQ(asked_.count, 1);
    EXPECT_EQ(asked_.mask, kReqYes | kReqNo);  // no Cancel once the window is closing
    EXPECT_EQ(o.saved, answer == kReqYes);
    EXPECT_FALSE(o.stayedOpen);
  }
}

// A stop's close (the end request closing the windows) is not the person's: typed text is
// not saved and nothing asks; an editor a stop finds still to be opened does not come up.
TEST_F(EditorWindow, AStopsCloseAsksNothingAndSavesNothing) {
  asked_.answer = kReqYes;  // what a person might answer: never asked
  Outcome o = Edit({"x"}, true, [](TEditText *e) {
    QTest::keyClicks(e->MemPrg, "typed");
    // The request has to be set before the close, since it is what tells a stop from a person
    // closing the window.
    RequestProgramEnd();  // what the SIGTERM and SIGINT handler does
    wintest::DriveWindow(e).CloseByFrame();
  });
  EXPECT_EQ(asked_.count, 0);
  EXPECT_FALSE(o.saved);
  EXPECT_FALSE(o.stayedOpen);
  EXPECT_EQ(o.reason, TEditText::crFrame);

  // Built by hand because the Edit helper expects its window to appear, and here it must not.
  auto *ed = new TEditText(nullptr);
  ed->SetLines({"x"});
  bool flag = true;
  QTimer watch;
  bool shown = false;
  watch.setInterval(2);
  // Looks every 2 ms whether the editor has come up after all, and closes it then. A failure is
  // thus reported and ShowEditor does not wait for ever.
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (ed->isVisible()) {
      shown = true;
      ed->Button2Click();
    }
  });
  watch.start();
  ed->ShowEditor(0, flag, "NOTES", nullptr, nullptr);
  // The end request is global and would keep later editors from opening, so it is cleared before
  // the checks.
  ClearProgramEndRequest();
  EXPECT_FALSE(shown);
  // The flag went in as true for editable; false now means that nothing was saved.
  EXPECT_FALSE(flag);
  delete ed;
}

TEST_F(EditorWindow, TooLongTextIsRefusedAndStaysOpen) {
  // Each line counts its 4 letters and 2 bytes for the line end: 20000 * 6 = 120,000.
  const EditLines many(20000, "abcd");  // 120,000 bytes stored
  Outcome o = Edit(many, true, [this](TEditText *e) {
    QTest::keyClicks(e->MemPrg, "x");
    e->Button1->click();
    EXPECT_TRUE(e->isVisible());
    // Stops here when no error came, because the next line reads the first entry.
    ASSERT_FALSE(errors_.empty());
    EXPECT_EQ(errors_[0], 34100101);
    EXPECT_EQ(e->MemPrg->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    // F10 saves a changed text, so it meets the same refusal as the button and must not close the
    // window either.
    Key(e, Qt::Key_F10);
    EXPECT_TRUE(e->isVisible());
  });
  EXPECT_TRUE(o.stayedOpen);
  EXPECT_FALSE(o.saved);
  EXPECT_EQ(o.lines.size(), 20000u);  // every line still there
}

TEST_F(EditorWindow, SettingsPlaceTheWindowAndAreWrittenBack) {
  const int sw = ScreenWidth(), sh = ScreenHeight();
  struct Case {
    int32_t posX, posY;
    bool centred;
  };
  for (const Case &c : {Case{0, 300, true}, Case{0, 0, true}, Case{100, 120, false}}) {
    // Set again in each round, since the round before wrote its own size and position back.
    EditWindowWidth = 900;
    EditWindowHeight = 700;
    EditWindowPosX = c.posX;
    EditWindowPosY = c.posY;
    int left = -1, top = -1;
    Outcome o = Edit({"x"}, true, [&](TEditText *e) {
      left = e->x();
      top = e->y();
      EXPECT_EQ(e->width(), 900);
      EXPECT_EQ(e->height(), 700);
      // Moved and resized while open, so the values written back can be told from those it opened
      // with: from 100, 120 the saved position becomes 110, 140.
      e->SetBounds(e->x() + 10, e->y() + 20, 1000, 720);
      e->Button2Click();
    });
    if (c.centred) {
      // A posX of 0 centres the window in both directions, even when posY is 300.
      EXPECT_EQ(left, (sw - 900) / 2) << c.posY;
      EXPECT_EQ(top, (sh - 700) / 2) << c.posY;
    } else {
      EXPECT_EQ(left, 100);
      EXPECT_EQ(top, 120);
    }
    EXPECT_EQ(EditWindowWidth, 1000);
    EXPECT_EQ(EditWindowHeight, 720);
    EXPECT_EQ(EditWindowPosX, left + 10);
    EXPECT_EQ(EditWindowPosY, top + 20);
  }
}

TEST_F(EditorWindow, LayoutFollowsTheSize) {
  EditWindowWidth = 1200;
  Edit({"x"}, true, [](TEditText *e) {
    EXPECT_TRUE(e->Button3->isVisible());
    EXPECT_EQ(e->MemPrg->x(), 20);
    EXPECT_EQ(e->MemPrg->width(), e->width() - 40);
    // A third of the free width would be (1200 - 80) / 3 = 373, so the button stops at 250. At 800
    // it is below that, (800 - 80) / 3 = 240.
    EXPECT_EQ(e->Button1->width(), 250);
    EXPECT_EQ(e->Button2->x(), RightOf(e->Button1) + 20);
    EXPECT_EQ(RightOf(e->Button3), RightOf(e->MemPrg));
    EXPECT_EQ(BottomOf(e->StatusBar), e->height());
    e->resize(800, e->height());
    // The narrower window hides the third button, while the other two keep the width of a third.
    EXPECT_FALSE(e->Button3->isVisible());
    EXPECT_EQ(e->Button1->width(), (800 - 40 - 40) / 3);
  });
}

TEST_F(EditorWindow, AddjustCentresOnTheOwnerWithinFrame) {
  // The fixture does not save this setting, so the test puts it back itself.
  const int32_t saved = OpenWithinFrame;
  auto *ed = new TEditText(nullptr);
  ed->ownerLeft = 100;
  ed->ownerTop = 50;
  ed->ownerWidth = 1400;
  ed->ownerHeight = 1100;
  // With 0 the call leaves the window alone; with 1 it centres it on the owner. An editor 600 wide
  // would get x = 100 + (1400 - 600) / 2 = 500.
  OpenWithinFrame = 0;
  const QPoint before = ed->pos();
  ed->Addjust();
  EXPECT_EQ(ed->pos(), before);
  OpenWithinFrame = 1;
  ed->Addjust();
  EXPECT_EQ(ed->x(), 100 + (1400 - ed->width()) / 2);
  EXPECT_EQ(ed->y(), 50 + (1100 - ed->height()) / 2);
  // An owner exactly as wide as the editor is the limit case: there is no room to centre in, and
  // the window keeps its place.
  ed->ownerWidth = ed->width();  // not narrower: stays
  ed->move(5, 5);
  ed->Addjust();
  EXPECT_EQ(ed->pos(), QPoint(5, 5));
  OpenWithinFrame = saved;
  delete ed;
}

TEST_F(EditorWindow, FindForwardWholeWord) {
  Edit({"Mull M\xFCller", "mull_x mull"}, true, [](TEditText *e) {
    // The search starts at the caret, so from column 1 the "Mull" at the start of the text is
    // already passed.
    Caret(e, 0, 1);
    Ctrl(e, Qt::Key_F);
    ASSERT_NE(e->FindDialog1, nullptr);
    EXPECT_TRUE(e->FindDialog1->isVisible());
    e->FindDialog1->findChild<QLineEdit *>("FindText")->setText("mull");
    e->FindDialog1->findChild<QCheckBox *>("WholeWord")->setChecked(true);
    auto *next = e->FindDialog1->findChild<QPushButton *>("FindNextButton");
    next->click();
    QTextCursor c = e->MemPrg->textCursor();
    // The first line has 11 characters and its end counts as one, so the second starts at 12;
    // "mull_x " is 7 more, which gives 19.
    EXPECT_EQ(c.selectionStart(), 19);  // the last word: "mull_x" is no whole word
    EXPECT_EQ(c.selectedText(), "mull");
    next->click();  // nothing further: the dialog closes
    EXPECT_FALSE(e->FindDialog1->isVisible());
    EXPECT_FALSE(e->FindNext("mull", true, false));
    Caret(e, 0, 0);
    // Capitals do not matter, accented letters included: \xDC is the capital of the \xFC in the
    // text. The match starts at 5, behind "Mull ".
    EXPECT_TRUE(e->FindNext("m\xDCLLER", false, true));
    EXPECT_EQ(e->MemPrg->textCursor().selectionStart(), 5);
  });
}

TEST_F(EditorWindow, F2InsertsFromTheCharacterMap) {
  Outcome o = Edit({"ab"}, true, [](TEditText *e) {
    Caret(e, 0, 1);
    // The map is modal inside the modal editor, so its answer is set up within the editor's and
    // before F2, which returns only after the map has closed.
    ModalAnswer map("TCharSet", [e](QWidget *w) {
      auto *m = static_cast<TCharSet *>(w);
      // At the editor's bottom right corner.
      EXPECT_EQ(m->x(), e->x() + e->width() - CharMapWidth);
      EXPECT_EQ(m->y(), e->y() + e->height() - CharMapHeight);
      // The table starts at character 32, the blank, so the character 0xE9 has the index 233 - 32
      // = 201.
      m->AnyClick(m->Chars[0xE9 - 32]);
    });
    Key(e, Qt::Key_F2);
    EXPECT_TRUE(map.Done());
    e->Button1Click();
  });
  // The literal is split because b is a hex digit and would otherwise be read as part of the
  // escape.
  EXPECT_EQ(o.lines, EditLines{"a\xE9" "b"});
}

TEST_F(EditorWindow, FontButtonWritesTheChoiceBack) {
  auto *ed = new TEditText(nullptr);
  ed->SetLines({"x"});
  std::string face = "Liberation Serif";
  int32_t size = 11;
  bool flag = true;
  // The editor is opened directly, since the Edit helper passes no font variables.
  ModalAnswer a("TEditText", [&](QWidget *) {
    EXPECT_EQ(ed->MemPrg->font().pointSize(), 11);
    ModalAnswer fonts("FontDialog1", [](QWidget *w) {
      auto *d = static_cast<QDialog *>(w);
      QFont f(QStringLiteral("Liberation Mono"));
      f.setPointSize(14);
      static_cast<QFontDialog *>(d)->setCurrentFont(f);
      d->accept();
    });
    ed->Button3Click();
    EXPECT_TRUE(fonts.Done());
    ed->Button2Click();
  });
  // The last number is the length of the caller's font name: "Liberation Mono" comes back as its
  // first 10 characters, "Liberation".
  ed->ShowEditor(0, flag, "F", &face, &size, 10);
  EXPECT_EQ(size, 14);
  EXPECT_LE(face.size(), 10u);  // cut to the variable's length
  EXPECT_EQ(face, std::string("Liberation Mono").substr(0, 10));
  delete ed;
}

TEST_F(EditorWindow, ScreenshotOfAMemoWithAccentedNames) {
  EditWindowWidth = 1000;
  EditWindowHeight = 640;
  Edit({"Art: Zyg\xE6na f\xFCssli M\xFCller 1874", "Fundort: Gen\xE8ve, \xC9tang de la Gru\xE8re",
        "Sammler: J. Pe\xF1" "a & A. \xD8stergaard"},
       true, [](TEditText *e) {
         // The caret starts at the beginning of the text, so the bar stands before "Art" and the
         // status shows column 2.
         QTest::keyClicks(e->MemPrg, "|");
         e->UpdateStatus();
         // What the user sees: the names as typed, the bar that '|' became, the status.
         const QString shown = e->MemPrg->toPlainText();
         EXPECT_TRUE(shown.contains(QStringLiteral("Zyg\u00E6na f\u00FCssli")));
         EXPECT_TRUE(shown.contains(QStringLiteral("Gen\u00E8ve, \u00C9tang")));
         EXPECT_TRUE(shown.startsWith(QStringLiteral("\u00A6Art")));
         EXPECT_EQ(GetText(e->Panels[0]), "L 1 C 2");
         EXPECT_TRUE(e->Button1->isEnabled());
         EXPECT_TRUE(e->Button3->isVisible());
         wintest::SaveShot(e, "TEditText");
       }, 0, "SPECIES: NOTES");
}


// On a desktop, resized by the mouse: the window lays itself out in every size the window
// manager gives it; under the maximise button it stays maximised and whole on the screen.
TEST_F(EditorWindow, ResizedByTheMouseOnADesktopStaysWhole) {
  if (!dragtest::OnDesktop()) {
    for (const QSize screen : {QSize(1600, 1200), QSize(1024, 768)}) {
      SCOPED_TRACE(screen.width());
      // The last argument is this test's own name, and it has to be changed along with the test.
      dragtest::ExpectPassOnDesktop(screen.width(), screen.height(), "EditorWindow.ResizedByTheMouseOnADesktopStaysWhole");
    }
    // The checks below run only on a desktop.
    return;
  }
  Edit({"a line"}, true, [](TEditText *e) {
    // The window has to be on the screen before the mouse can take hold of its frame.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(e, vxtest::kWindowMs));
    dragtest::WindowRows(e, [e](const std::string &) {
      // The same rules as for a resize from code: the status bar ends at the lower edge, and the
      // text keeps 20 pixels free on each side.
      EXPECT_EQ(BottomOf(e->StatusBar), e->height());
      EXPECT_EQ(e->MemPrg->width(), e->width() - 40);
    });
  });
}

}  // namespace
